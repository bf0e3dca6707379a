// "GSM PowerPCL": the phone's power at each power control level on three or seven channels, judged by the tester's limit lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "GsmCallCommon.h"
#include "GsmMeasCommon.h"
#include "GsmPowerLevelsBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using powerpcl::kMaxValues;
using powerpcl::PowerPclHead;
using powerpcl::PowerPclMeas;
using powerpcl::PowerPclParams;
using P = PowerPclParams;
using M = PowerPclMeas;

enum : int { IDC_GRAPHICS = 1000, IDC_MODE = 7002, IDC_RF_LEVEL = 9022, IDC_TIMESLOT = 9027 };
constexpr int kChannelEdits[7] = {9004, 9005, 9006, 9007, 9009, 9010, 9011};
constexpr int kChannelLabels[7] = {IDS_CHANNEL_1, IDS_CHANNEL_2, IDS_CHANNEL_3, IDS_CHANNEL_4,
                                   IDS_CHANNEL_5, IDS_CHANNEL_6, IDS_CHANNEL_7};

// The dialog texts every GSM measurement item shows, from this library's table.
constexpr kav::gsmmeas::DialogTexts kDialogTexts{IDS_GROUP_ATTENUATIONS, IDS_INPUT, IDS_OUTPUT, IDS_GROUP_DESCRIPTION,
                                                 IDS_CANCEL};

const kav::Field kParamFields[] = {
    KAV_ELEMENT(P, TchChannel, 0, "TCH Channel 1", 1).As(kav::ParamType::ULong),
    KAV_ELEMENT(P, TchChannel, 1, "TCH Channel 2", 22).As(kav::ParamType::ULong),
    KAV_ELEMENT(P, TchChannel, 2, "TCH Channel 3", 42).As(kav::ParamType::ULong),
    KAV_ELEMENT(P, TchChannel, 3, "TCH Channel 4", 63).As(kav::ParamType::ULong),
    KAV_ELEMENT(P, TchChannel, 4, "TCH Channel 5", 83).As(kav::ParamType::ULong),
    KAV_ELEMENT(P, TchChannel, 5, "TCH Channel 6", 104).As(kav::ParamType::ULong),
    KAV_ELEMENT(P, TchChannel, 6, "TCH Channel 7", 124).As(kav::ParamType::ULong),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, TchLevel, "TCH Level", -90.0),
    KAV_LONG(P, TimeSlot, "Time Slot", 3),
    KAV_FIELD(P, SelectMode, "Select Mode", 0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FLAG(P, IncludeGraphics, "Include Graphics", false),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
};

// The values stand behind the head only in the block with graphics.
size_t PlaceValues(const void* params) {
  return static_cast<const P*>(params)->IncludeGraphics != 0 ? offsetof(M, PowerPclValues) : kav::kNotPlaced;
}

// "Power vs PCL Executed" is stored twice, the flag first and then the values: the store reads the
// n-th entry of a key into the n-th field, so both come back in their places.
const kav::Field kMeasFields[] = {
    KAV_FLAG(M, head.PowerPclPassed, "Power vs PCL Passed", 0),
    KAV_FIELD(M, head.PowerPclExecuted, "Power vs PCL Executed", 0),
    KAV_FIELD(M, PowerPclValues, "Power vs PCL Executed", 0).PlacedBy(PlaceValues),
    KAV_FLAG(M, head.PowerPclGraphicsExecuted, "Power vs PCL Graphics Executed", 0),
    KAV_LONG(M, head.ValueCount, "Size", 0),
};

// The block's size and the values in it: a block without graphics ends after the head.
size_t MeasSizeOf(const P& p) { return p.IncludeGraphics != 0 ? sizeof(M) : sizeof(PowerPclHead); }

class myTestItem : public kav::gsmmeas::MeasItem<PowerPclParams, PowerPclMeas> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(PowerPclHead));
    return static_cast<int32_t>(MeasSizeOf(*static_cast<const P*>(initset)));
  }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Radio(IDC_MODE, KAV_BIND(P, SelectMode), {{IDS_THREE_CHANNELS, {}, 0}, {IDS_SEVEN_CHANNELS, {}, 1}});
    model.Label(IDC_STATIC, IDS_TIMESLOT);
    model.UInt(IDC_TIMESLOT, KAV_BIND(P, TimeSlot));
    model.Group(IDC_STATIC, IDS_GROUP_BS_SIGNAL);
    model.Label(IDC_STATIC, IDS_RF_LEVEL);
    model.Double(IDC_RF_LEVEL, KAV_BIND(P, TchLevel));
    AttenuationControls(model, kDialogTexts, false);
    model.Group(IDC_STATIC, IDS_GROUP_CHANNELS);
    for (int k = 0; k < 7; ++k) {
      model.Label(IDC_STATIC, kChannelLabels[k]);
      model.UInt(kChannelEdits[k], BindAt(offsetof(P, TchChannel) + static_cast<size_t>(k) * sizeof(uint32_t)));
    }
    model.Check(IDC_GRAPHICS, IDS_GRAPHICS, KAV_BIND(P, IncludeGraphics));
    DescriptionAndButtons(model, kDialogTexts, kav::gsmmeas::DescriptionEntry::CutToField);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    switch (Link->StepNumber) {
      case 0:
        if (!kav::gsmmeas::AcceptRun(*Link, ModuleHandle)) return true;
        break;
      case 1: Queue("%i;CONF:SIGN:SMOD?"); break;
      case 2: Queue("%i;SENS:SIGN:STAT?"); break;
      case 3: Queue("%i;INP:STAT?"); break;
      case 4:
        kav::gsmcall::QueueLossCorrection(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
        Queue("%i;PROC:BSS:TCH:LEV:UTIM?");
        break;
      case 5: Add(kav::Format("%i;PROC:BSS:TCH:LEV:UTIM %3.1f", Address(), p.TchLevel)); break;
      case 6: Queue("%i;PROC:SIGN:TCH:TIM?"); break;
      case 7: Add(kav::Format("%i;PROC:SIGN:TCH:TIM %i", Address(), static_cast<int>(p.TimeSlot))); break;
      case 8: {
        Queue("%i;CONF:POW:PCL:CONT:REP SING,NONE,NONE");
        const auto ch = [&](int k) { return static_cast<int>(p.TchChannel[k]); };
        if (p.SelectMode == 1) {
          Queue("%i;CONF:POW:PCL:CCO C7");
          Add(kav::Format("%i;CONF:POW:PCL:CHAN %i,%i,%i,%i,%i,%i,%i", Address(), ch(0), ch(1), ch(2), ch(3), ch(4),
                          ch(5), ch(6)));
        } else {
          Queue("%i;CONF:POW:PCL:CCO C3");
          Add(kav::Format("%i;CONF:POW:PCL:CHAN %i,%i,%i", Address(), ch(0), ch(1), ch(2)));
        }
        break;
      }
      case 9:
        Queue("%i;INIT:POW:PCL");
        Queue("%i;FETC:POW:PCL?");
        break;
      case 10: Queue("%i;CALC:POW:PCL:LIM:MATC?"); break;
      default:
        return true;  // 11: the item ends
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        if (answer != "SSL") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_SINGLE_SLOT);
        break;
      case 2:
        kav::gsmmeas::RequireCall(*Link, ModuleHandle, answer);
        break;
      case 3: p.Connector = kav::gsmmeas::ConnectorOf(answer); break;
      case 4:
        if (AnswerReadsBack(p.TchLevel)) ++Link->StepNumber;
        break;
      case 6:
        if (AnswerReadsBackInt(p.TimeSlot)) ++Link->StepNumber;
        break;
      case 9: StorePowers(p, measset); break;
      case 10: JudgeLimits(p, *static_cast<PowerPclHead*>(measset)); break;
      default: break;
    }
    return true;
  }

  // Only steps 3, 9 and 10 are evaluated in demo mode; step 10 ends the item.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& head = *static_cast<PowerPclHead*>(measset);
    switch (Link->StepNumber) {
      case 3: p.Connector = 1; break;
      case 9:
        head.PowerPclExecuted = kav::kExecuted;
        head.ValueCount = 10;
        if (p.IncludeGraphics != 0) {
          auto& m = *static_cast<M*>(measset);
          for (int i = 0; i < 10; ++i) m.PowerPclValues[i] = Link->Randomize(0.0, 35.0);
        }
        break;
      case 10:
        head.PowerPclPassed = 1;
        kav::CountVerdict(*Link, true);
        Link->ItemDone = true;
        break;
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& head = *static_cast<const PowerPclHead*>(measset);
    if (part == 0) {
      const std::string line = kav::Format(Text(IDS_CONDITIONS).c_str(), static_cast<int>(p.TimeSlot), p.TchLevel,
                                           p.AttenuationIn, p.AttenuationOut);
      Link->ShowTestSetHeader(line.c_str(), true);
      return false;
    }
    Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    kav::ShowVerdict(*Link, head.PowerPclPassed != 0, head.PowerPclExecuted);
    return true;
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    if (p.IncludeGraphics == 0) return true;
    const auto& m = *static_cast<const M*>(measset);
    // A count from a file is held to the values the block has.
    const int n = static_cast<int>(std::min(m.head.ValueCount, kMaxValues));
    const kav::StringList labels(static_cast<size_t>(n));
    graphaxis y{-5.0, 45.0, 5.0, "%3.1f"};
    const auto ch = [&](int k) { return static_cast<int>(p.TchChannel[k]); };
    const std::string subtitle =
        p.SelectMode == 1
            ? kav::Format(Text(IDS_SUBTITLE_SEVEN).c_str(), ch(0), ch(1), ch(2), ch(3), ch(4), ch(5), ch(6))
            : kav::Format(Text(IDS_SUBTITLE_THREE).c_str(), ch(0), ch(1), ch(2));
    kav::Rect plot;
    Link->ShowBarGraphic(plot, 21, &y, m.PowerPclValues, n, &labels, Text(IDS_GRAPH_TITLE).c_str(), subtitle.c_str());
    return true;
  }

private:
  // A row is a leading part and one power per channel. Only complete rows count, at most as many as the
  // block holds; a power the tester did not give ("NAN", a text) in any complete row makes the measurement
  // invalid: the tester's limit words may pass a row whose power it never measured.
  void StorePowers(const P& p, void* measset) {
    const size_t perRow = powerpcl::PartsPerRow(p), channels = powerpcl::ChannelsOf(p);
    if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, perRow)) return;
    auto& head = *static_cast<PowerPclHead*>(measset);
    const kav::StringList& parts = Link->AnswerParts;
    const size_t rows = parts.size() / perRow;
    const size_t keptRows = std::min(rows, kMaxValues / channels);
    head.ValueCount = static_cast<uint32_t>(keptRows * channels);
    head.PowerPclExecuted = kav::kExecuted;
    for (size_t r = 0; r < rows; ++r) {
      for (size_t k = 0; k < channels; ++k) {
        const size_t part = r * perRow + 1 + k;
        const std::optional<double> power = kav::ReadPart(parts, part);
        if (!power) {
          head.PowerPclExecuted = kav::kExecutedInvalid;
        } else if (p.IncludeGraphics != 0 && r < keptRows) {
          static_cast<M*>(measset)->PowerPclValues[r * channels + k] = *power;
        }
      }
    }
  }

  // Every complete row of the tester's limit matching is examined; an answer without one stops the item.
  // The verdict is counted: a failing row fails whatever the powers were; a pass over a power the tester did not
  // give is invalid.
  void JudgeLimits(const P& p, PowerPclHead& head) {
    const size_t perRow = powerpcl::PartsPerRow(p);
    if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, perRow)) {
      head.PowerPclExecuted = kav::kExecutedInvalid;
      ++Link->NanCount;
      return;
    }
    const kav::StringList& parts = Link->AnswerParts;
    const size_t rows = parts.size() / perRow;
    bool passed = true;
    for (size_t r = 0; r < rows; ++r)
      for (size_t k = 1; k < perRow; ++k)
        if (parts[r * perRow + k] != "OK") passed = false;
    head.PowerPclPassed = passed ? 1 : 0;
    kav::RecordJudgement(*Link, passed, head.PowerPclExecuted == kav::kExecuted, head.PowerPclPassed,
                         head.PowerPclExecuted);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, powerpcl::PowerPclParams, powerpcl::PowerPclHead)
