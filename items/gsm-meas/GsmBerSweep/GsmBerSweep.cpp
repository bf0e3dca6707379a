// "GSM BER Search": lowers the tester's downlink level in five phases until the phone's bit error rate reaches the search value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GsmBerSweepBlocks.h"
#include "GsmMeasCommon.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using bersweep::BerSweepMeas;
using bersweep::BerSweepParams;
using bersweep::kMaxMeasurements;
using P = BerSweepParams;
using M = BerSweepMeas;

enum : int {
  IDC_BER_TYPE = 9000, IDC_PCL = 9003, IDC_CHANNEL = 9004, IDC_TIMESLOT = 9027, IDC_FRAMES = 9047,
  IDC_SEARCH_VALUE = 9048,
};

// The dialog texts every GSM measurement item shows, from this library's table.
constexpr kav::gsmmeas::DialogTexts kDialogTexts{IDS_GROUP_ATTENUATIONS, IDS_INPUT, IDS_OUTPUT, IDS_GROUP_DESCRIPTION,
                                                 IDS_CANCEL};

// The first search step, the last one and the level the demo reports.
constexpr int kFirstSearchStep = 11, kFinalStep = 15;
constexpr double kDemoLevel = -102.0;

const kav::Field kParamFields[] = {
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, BerType, "BER Type", 0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, Frames, "Frames", 88),
    KAV_LONG(P, ActualFrames, "Actual Frames", 10),
    KAV_LONG(P, TchChannel, "TCH", 62),
    KAV_LONG(P, Pcl, "PCL", 5),
    KAV_LONG(P, TimeSlot, "Time Slot", 3),
    KAV_FIELD(P, SearchValue, "Search Value", 1.0),
    KAV_FIELD(P, CurrentBsRfLevel, "Current BS RF Level", -90.0),
    KAV_FIELD(P, Count, "Count", 0),
    KAV_FLAG(P, MultiSlotActive, "Multi Slot Support Active", false),
    KAV_LONG(P, MainTimeSlot, "Main Time Slot", 0),
};

const kav::Field kMeasFields[] = {
    KAV_FIELD(M, BerClassII, "BER Class II Values", 0),
    KAV_FIELD(M, BerClassIb, "BER Class Ib", 0),
    KAV_FIELD(M, Fer, "FER", 0),
    KAV_FIELD(M, Crc, "CRC", 0),
    KAV_FLAG(M, SearchExecuted, "Search Executed", 0),
    KAV_FLAG(M, SearchPassed, "Search Passed", 0),
};

// The frame setting of each BER type and the answer parts it reads (part 1 is always the class II BER).
struct BerKind {
  const char* command;
  int nameId;
  size_t parts;
};
const BerKind* KindOf(int32_t type) {
  static const BerKind kinds[] = {
      {"%i;CONF:RXQ:BER1:CONT BER,%i", IDS_TYPE_BER, 4},
      {"%i;CONF:RXQ:BER1:CONT RFER,%i", IDS_TYPE_RFER, 5},
      {"%i;CONF:RXQ:BER1:CONT BBB,%i", IDS_TYPE_BBB, 3},
  };
  return type >= 0 && type < 3 ? &kinds[type] : nullptr;
}

// One of the four refining phases (its threshold comes from Thresholds): down step, the next phase's
// step, upper bound, frame divisor and the repeat code that keeps the phase going.
struct Phase {
  double step, nextStep, upper;
  uint32_t divisor;
  int32_t repeatCode;
};
constexpr Phase kPhases[4] = {
    {5.0, 1.0, 10.0, 4, 8}, {1.0, 0.5, 6.0, 4, 9}, {0.5, 0.2, 4.0, 2, 10}, {0.2, 0.1, 2.2, 1, 11}};

// The thresholds of the four phases, added in the order the search has always added them.
void Thresholds(double searchValue, double (&t)[4]) {
  const double d = (searchValue - 0.4) / 6.0;
  const double d2 = 2.0 * d, d3 = 3.0 * d;
  t[0] = 0.2;
  t[1] = 0.2 + d;
  t[2] = (0.2 + d) + d2;
  t[3] = ((0.2 + d) + d2) + d3;
}

// By main timeslot: the slot whose level the BER test takes as its 0 dB reference.
const char* kLevelCommands[8] = {
    "%i;CONF:RXQ:BER1:CONT:LEV:ZERO 0.0", "%i;CONF:RXQ:BER1:CONT:LEV:ONE 0.0",   "%i;CONF:RXQ:BER1:CONT:LEV:TWO 0.0",
    "%i;CONF:RXQ:BER1:CONT:LEV:THREE 0.0", "%i;CONF:RXQ:BER1:CONT:LEV:FOUR 0.0", "%i;CONF:RXQ:BER1:CONT:LEV:FIVE 0.0",
    "%i;CONF:RXQ:BER1:CONT:LEV:SIX 0.0",  "%i;CONF:RXQ:BER1:CONT:LEV:SEVEN 0.0"};

class myTestItem : public kav::gsmmeas::MeasItem<BerSweepParams, BerSweepMeas> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_TCH);
    model.Label(IDC_STATIC, IDS_RF_CHANNEL);
    model.UInt(IDC_CHANNEL, KAV_BIND(P, TchChannel));
    model.Label(IDC_STATIC, IDS_PCL);
    model.UInt(IDC_PCL, KAV_BIND(P, Pcl));
    model.Label(IDC_STATIC, IDS_TIMESLOT);
    model.UInt(IDC_TIMESLOT, KAV_BIND(P, TimeSlot));
    AttenuationControls(model, kDialogTexts, true);
    model.Group(IDC_STATIC, IDS_GROUP_MEASUREMENTS);
    model.Label(IDC_STATIC, IDS_BER_LABEL);
    model.Combo(IDC_BER_TYPE, KAV_BIND(P, BerType), {{0, "BER", 0}, {0, "RFER", 1}, {0, "BBB / Fast BER", 2}});
    model.Label(IDC_STATIC, IDS_RX_AVERAGING);
    model.UInt(IDC_FRAMES, KAV_BIND(P, Frames));
    model.Label(IDC_STATIC, IDS_SEARCH_VALUE);
    model.Double(IDC_SEARCH_VALUE, KAV_BIND(P, SearchValue));
    DescriptionAndButtons(model, kDialogTexts, kav::gsmmeas::DescriptionEntry::CutToField);
    if (kav::dlg::RunDialog(model, initset, sizeof(P)) != kav::IDOK) return;
    StartSearch(*static_cast<P*>(initset));
  }

  // Every search starts from -90 dBm with no measurement taken, also on a loop's later passes,
  // which run over the same copy of the block the earlier pass left at its end level.
  static void StartSearch(P& p) {
    p.ActualFrames = p.Frames / 8;
    p.CurrentBsRfLevel = -90.0;
    p.Count = 0;
  }

  // Steps 1 to 10 bring the call to the configured channel, timeslot and PCL (single slot only) and
  // prepare the BER test; 11 to 14 are the search phases, each repeated while it steps down; 15 is
  // the final measurement.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const bool single = p.MultiSlotActive == 0;
    const int step = Link->StepNumber;
    switch (step) {
      case 0:
        if (!kav::gsmmeas::AcceptRun(*Link, ModuleHandle)) return true;
        p.MultiSlotActive = 0;
        StartSearch(p);
        unreadBer_ = false;
        break;
      case 1:
        p.MultiSlotActive = 0;
        Queue("%i;SENS:SIGN:STAT?");
        break;
      case 2: Queue("%i;CONF:SIGN:SMOD?"); break;
      case 3: Queue("%i;CONF:BSS:MSL:MTIM?"); break;
      case 4:
        // The item has no connector setting of its own and asks the tester for none: the losses always go to
        // the second connector ("INP2", "OUTP2").
        TakeChannelLosses(p, p.TchChannel, 1);
        Queue("%i;PROC:SIGN:TCH:TIM?");
        break;
      case 5:
        if (single) Add(kav::Format("%i;PROC:SIGN:TCH:TIM %i", Address(), static_cast<int>(p.TimeSlot)));
        break;
      case 6: Queue("%i;PROC:SIGN:TCH:CHAN?"); break;
      case 7:
        if (single) Add(kav::Format("%i;PROC:SIGN:TCH:CHAN %i", Address(), static_cast<int>(p.TchChannel)));
        break;
      case 8: Queue("%i;PROC:SIGN:MS:PCL?"); break;
      case 9:
        if (single) Add(kav::Format("%i;PROC:SIGN:MS:PCL %i", Address(), static_cast<int>(p.Pcl)));
        break;
      case 10:
        Queue("%i;CONF:RXQ:BER:TSET T1");
        Queue("%i;CONF:RXQ:BER1:CONT:REP NONE,NONE");
        Queue("%i;CONF:RXQ:BER1:CONT:MSL:LEV:IND -20.0,-20.0,-20.0,-20.0,-20.0,-20.0,-20.0,-20.0");
        if (p.MainTimeSlot < 8) Queue(kLevelCommands[p.MainTimeSlot]);
        break;
      case 11:
      case 12:
      case 13:
      case 14:
      case kFinalStep:
        if (step == kFirstSearchStep && p.Frames > 39) p.ActualFrames = 10;
        // A search that has taken all the values the block holds measures no more; its evaluation ends it.
        if (p.Count >= 0 && p.Count < kMaxMeasurements) QueueMeasurement(p, step == kFinalStep);
        if (step == kFinalStep) return true;
        break;
      default:
        return true;
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const int step = Link->StepNumber;
    switch (step) {
      case 1:
        kav::gsmmeas::RequireCall(*Link, ModuleHandle, kav::NewestAnswer(*Link));
        break;
      case 2: p.MultiSlotActive = kav::NewestAnswer(*Link) != "SSL" ? 1 : 0; break;
      case 3:
        if (kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 1))
          p.MainTimeSlot = static_cast<uint32_t>(kav::PartInt(Link->AnswerParts, 0));
        break;
      case 4:
        if (kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 1) &&
            kav::gsmcall::ReadsBackInt(Link->AnswerParts, 0, p.TimeSlot))
          ++Link->StepNumber;
        break;
      case 6:
        if (kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 1) &&
            kav::gsmcall::ReadsBack(Link->AnswerParts, 0, p.TchChannel))
          ++Link->StepNumber;
        break;
      case 8:
        if (kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 1) &&
            kav::gsmcall::ReadsBackInt(Link->AnswerParts, 0, p.Pcl))
          ++Link->StepNumber;
        break;
      case 11:
      case 12:
      case 13:
      case 14:
      case kFinalStep: Search(p, m, step); break;
      default: break;
    }
    return true;
  }

  // Every step runs once in demo mode; the search "arrives" at -102 dBm.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    switch (Link->StepNumber) {
      case 2: p.MultiSlotActive = 0; break;
      case 3: p.MainTimeSlot = 3; break;
      case kFirstSearchStep: m.SearchExecuted = 1; break;
      case kFinalStep:
        p.CurrentBsRfLevel = kDemoLevel;
        m.SearchPassed = 1;
        break;
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part == 0) {
      const BerKind* kind = KindOf(p.BerType);
      const std::string type = kind != nullptr ? Text(kind->nameId) : std::string();
      const std::string line =
          p.MultiSlotActive == 0
              ? kav::Format(Text(IDS_CONDITIONS).c_str(), static_cast<int>(p.TchChannel), static_cast<int>(p.Pcl),
                            static_cast<int>(p.TimeSlot), p.AttenuationIn, p.AttenuationOut, p.SearchValue, type.c_str())
              : kav::Format(Text(IDS_CONDITIONS_MULTISLOT).c_str(), static_cast<int>(p.TchChannel), p.AttenuationIn,
                            p.AttenuationOut, p.SearchValue, type.c_str());
      Link->ShowTestSetHeader(line.c_str(), true);
      return false;
    }
    const std::string frames = kav::Format(Text(IDS_FRAMES).c_str(), static_cast<int>(p.Frames));
    Link->ShowTestName(ModuleHandle, IDS_SEARCH, frames.c_str(), nullptr);
    kav::ShowNumber(*Link, p.CurrentBsRfLevel, "dBm", m.SearchPassed != 0 ? 1 : 0, m.SearchExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  // A BER of this run's search came as something the tester did not measure ("NAN", a text, no finite number).
  bool unreadBer_ = false;

  void QueueMeasurement(const P& p, bool final) {
    if (const BerKind* kind = KindOf(p.BerType))
      Add(kav::Format(kind->command, Address(), static_cast<int>(final ? p.Frames : p.ActualFrames)));
    Add(kav::Format("%i;CONF:RXQ:BER1:CONT:LEV:UTIM %3.1f", Address(), p.CurrentBsRfLevel));
    Add(kav::Format("%i;CONF:RXQ:BER1:CONT:MSL:RLEV %3.1f", Address(), p.CurrentBsRfLevel));
    Queue("%i;READ:RXQ:BER?");
  }

  // The search ends without a level it could stand by: failed, counted, and the item ends.
  void EndSearch(M& m) {
    m.SearchPassed = 0;
    kav::RecordVerdict(*Link, false, m.SearchPassed, m.SearchExecuted);
    Link->ItemDone = true;
    Link->StepResult = 0;
  }

  void Search(P& p, M& m, int step) {
    if (step == kFirstSearchStep) m.SearchExecuted = 1;
    if (p.Count < 0 || p.Count >= kMaxMeasurements) {
      EndSearch(m);
      return;
    }
    const BerKind* kind = KindOf(p.BerType);
    double b = m.BerClassII[p.Count];
    if (kind != nullptr) {
      if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, kind->parts)) return;
      const kav::StringList& parts = Link->AnswerParts;
      // A BER the tester did not measure steers the search as the rule reads it (a text as 0 %, "1e999" as
      // +inf); a level the search then arrives at rests on it and is no pass, while running out of
      // measurements stays a failure.
      // The block keeps such a rate as none, never as the number it steers by.
      if (!kav::ReadPart(parts, 1)) unreadBer_ = true;
      b = kav::PartNumber(parts, 1);
      m.BerClassII[p.Count] = kav::KeptPart(parts, 1);
      if (p.BerType == 2) {
        m.Crc = kav::KeptPart(parts, 2);
      } else {
        m.BerClassIb = kav::KeptPart(parts, 2);
        if (p.BerType == 1) m.Fer = kav::KeptPart(parts, 3);
        m.Crc = kav::KeptPart(parts, p.BerType == 1 ? 4 : 3);
      }
    }
    if (step == kFinalStep) {
      if (!(b > p.SearchValue)) {
        p.CurrentBsRfLevel = p.CurrentBsRfLevel - 0.1;
        ++p.Count;
      }
      if (unreadBer_) {
        m.SearchExecuted = kav::kExecutedInvalid;
        ++Link->NanCount;
      } else {
        m.SearchPassed = 1;
      }
      return;
    }
    double t[4];
    Thresholds(p.SearchValue, t);
    const int index = step - kFirstSearchStep;
    const Phase& phase = kPhases[index];
    double& level = p.CurrentBsRfLevel;
    if (!(b > t[index])) {
      level = level - phase.step;
      Link->StepResult = phase.repeatCode;
    } else if (b < phase.upper) {
      level = b > p.SearchValue ? (level + phase.step) - phase.nextStep : level - phase.nextStep;
      p.ActualFrames = p.Frames / phase.divisor;
    } else {
      level = (level + phase.step) - phase.nextStep;
    }
    ++p.Count;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, bersweep::BerSweepParams, bersweep::BerSweepMeas)
