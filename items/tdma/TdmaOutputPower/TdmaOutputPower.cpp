// "TDMA IS136 MAC Power Test": on a running IS-136 call sets the traffic channel, slots and level, then steps the phone through the selected MAC levels and judges its output power at each.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"

#include "ItemStrings.h"
#include "TdmaCall.h"
#include "TdmaOutputPowerBlocks.h"
#include "TdmaPowerLimits.h"

namespace {

using tdmaoutputpower::kLevels;
using tdmaoutputpower::LowerAt;
using tdmaoutputpower::PowerMeas;
using tdmaoutputpower::PowerParams;
using tdmaoutputpower::UpperAt;

// Dialog controls.
constexpr int IDC_CHANNEL = 7011, IDC_LEVEL = 7029, IDC_SLOT = 11000, IDC_AVERAGING = 7030, IDC_DELAY = 7033;
// The eleven level boxes take consecutive ids from IDC_FIRST_LEVEL, so MAC0 is 28002 and MAC10 is
// 28012; none of these ids may be reused in this dialog.
constexpr int IDC_ATT_IN = 7031, IDC_ATT_OUT = 7032, IDC_DESCRIPTION = 9019, IDC_FIRST_LEVEL = 28002;
constexpr int IDC_PICTURE = 9002, IDB_ITEM = 9001, IDC_STATIC = -1;

// Each level owns two steps from kFirstLevelStep on: the even one sets the MAC, the odd one reads
// the power. MAC0 has 10 and 11, MAC10 has 30 and 31, which puts kLastStep at 10 + 2 * 11 = 32.
constexpr int kChannelSet = 4, kSlotSet = 7, kFirstLevelStep = 10, kLastStep = kFirstLevelStep + 2 * kLevels;
constexpr size_t kPowerParts = 9;
// Zero-based index of the power in the split answer; kPowerParts is the least number of parts the
// answer must have before this one is read.
constexpr size_t kPowerPart = 2;
// Eleven low bits set, 0x7FF. ConfigureTest masks the selection with it.
constexpr uint32_t kAllLevels = (1u << kLevels) - 1;
// Indexed by level, so the order must stay MAC0 to MAC10.
const int kLevelNames[kLevels] = {IDS_MAC_0, IDS_MAC_1, IDS_MAC_2, IDS_MAC_3, IDS_MAC_4, IDS_MAC_5,
                                  IDS_MAC_6, IDS_MAC_7, IDS_MAC_8, IDS_MAC_9, IDS_MAC_10};

// What the dialog edits: the block and the list's selection, which is derived from the limits, never stored.
struct DialogValues {
  // The block must stay the first member: the offsets bound from the field table count from the
  // start of PowerParams, while the dialog works on the whole of DialogValues.
  PowerParams p;
  int32_t LimitSet;
};

bool Selected(const PowerParams& p, int level) { return (p.SelectedTests >> level & 1u) != 0; }

class myTestItem : public kav::tdma::CallItem<PowerParams, PowerMeas> {
public:
  myTestItem()
      : CallItem(tdmaoutputpower::kParamFields, tdmaoutputpower::kMeasFields, IDS_NAME,
                 tdmaoutputpower::kDefaultDescriptionId) {}

  // Edits a copy and writes it back on OK alone, so Cancel leaves the caller's block as it was.
  void ConfigureTest(void* initset) override {
    using kav::dlg::DialogSession;
    auto* p = static_cast<PowerParams*>(initset);
    DialogValues v{*p, 0};
    auto at = [](const char* key) { return kav::Bind(tdmaoutputpower::kParamFields, key); };
    const long selected = at("Selected Tests").offset;

    kav::dlg::DialogModel m(ModuleHandle, IDD_POWER, IDD_POWER);
    m.Picture(IDC_PICTURE, IDB_ITEM);
    m.Group(IDC_STATIC, IDS_DTCH);
    m.Label(IDC_STATIC, IDS_CHANNEL);
    m.UInt(IDC_CHANNEL, at("DTCH Channel"));
    m.Label(IDC_STATIC, IDS_RF_LEVEL);
    m.Double(IDC_LEVEL, at("DTCH Level"));
    m.Radio(IDC_SLOT, at("DTCH Slot Combination"),
            {{IDS_SLOT_14, {}, 0}, {IDS_SLOT_25, {}, 1}, {IDS_SLOT_36, {}, 2}});
    kav::tdma::PowerLimitFields fields{};
    for (int n = 0; n < kLevels; ++n) {
      // LowerAt and UpperAt hide the swapped pair of MAC2: its lower limit is element 5, at 80 + 5
      // * 8 = 120, and its upper limit is element 4, at 112.
      fields.lower[n] = static_cast<long>(offsetof(PowerParams, Limits) + LowerAt(n) * sizeof(double));
      fields.upper[n] = static_cast<long>(offsetof(PowerParams, Limits) + UpperAt(n) * sizeof(double));
    }
    fields.selection = offsetof(DialogValues, LimitSet);
    kav::tdma::AddPowerLimitEditor(
        m, fields, IDS_PREDEFINED, IDS_LOWER, IDS_UPPER,
        [&m, &at](int level, int row) {
          m.Bit(IDC_FIRST_LEVEL + level, IDS_LEVEL_0 + level, at("Selected Tests"), 1u << level).y = row;
        },
        [selected](const DialogSession& s, int level) { return (s.WorkingField<uint32_t>(selected) >> level & 1u) != 0; });
    m.Label(IDC_STATIC, IDS_AVERAGING);
    m.UInt(IDC_AVERAGING, at("Averaging"));
    m.Label(IDC_STATIC, IDS_DELAY);
    m.UInt(IDC_DELAY, at("Delay"));
    m.Group(IDC_STATIC, IDS_ATTENUATIONS);
    m.Label(IDC_STATIC, IDS_INPUT);
    m.Double(IDC_ATT_IN, at("Attenuation In"));
    m.Label(IDC_STATIC, IDS_OUTPUT);
    m.Double(IDC_ATT_OUT, at("Attenuation Out"));
    m.Group(IDC_STATIC, IDS_DESCRIPTION);
    m.Text(IDC_DESCRIPTION, at("Description"));
    m.Button(kav::IDOK, 0, kav::IDOK);
    m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    if (kav::dlg::RunDialog(m, &v, sizeof v) != kav::IDOK) return;
    v.p.SelectedTests &= kAllLevels;  // the word is the eleven boxes, nothing else
    *p = v.p;
  }

  // Queues the commands of one step. Every step that gets past the checks clears ItemDone, except
  // the last, which returns before that line. A step of an unselected level queues nothing but
  // still runs, so the step numbers do not depend on the selection.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* p = static_cast<const PowerParams*>(initset);
    const int step = Link->StepNumber;
    if (step == 0) {
      if (kav::tdma::RefuseOffIs136Call(*Link, ModuleHandle, p->DTCHSlotCombination, IDS_WRONG_GROUP, IDS_BAD_SLOT))
        return true;
    } else if (step == 1) {
      Queue("%i;INP:STAT?");
    } else if (step == 2) {
      Queue("%i;SIGN:STAT?");
    } else if (step == 3) {
      Queue("%i;PROC:SIGN:CHAN?");
    } else if (step == kChannelSet) {
      Queue("%i;PROC:SIGN:CHAN %i", static_cast<int>(p->DTCHChannel));
    } else if (step == 5) {
      Queue("%i;PROC:SIGN:MAC?");
    } else if (step == 6) {
      Queue("%i;PROC:SIGN:SLOT?");
    } else if (step == kSlotSet) {
      Queue("%i;PROC:SIGN:SLOT %s", kav::tdma::SlotWord(p->DTCHSlotCombination));
    } else if (step == 8) {
      kav::tdma::QueueLossesAndLevel(*Link, p->Connector, p->AttenuationIn, p->AttenuationOut, p->DTCHLevel);
    } else if (step == 9) {
      Queue("%i;CONF:POW:CONT SCAL,%i", static_cast<int>(p->Averaging));
    } else if (step < kLastStep) {
      // Step 15 gives (15 - 10) / 2 = 2 with an odd remainder, so it reads the power of MAC2; step
      // 14 set that level.
      const int level = (step - kFirstLevelStep) / 2;
      const bool setStep = (step - kFirstLevelStep) % 2 == 0;
      if (Selected(*p, level)) {
        if (!setStep) {
          Queue("%i;READ:POW?");
        } else if (phoneMacLevel_ == level) {
          // The remembered level counts for the first selected level alone. With the phone at MAC5
          // and levels 0 and 5 selected, the command for MAC0 forgets the 5, so MAC5 gets its own
          // command later.
          phoneMacLevel_ = -1;  // the phone is there already
        } else {
          // "*OPC?" makes the tester answer once the change is complete; the delay set below then
          // gives the phone time to settle before the read step.
          Queue("%i;PROC:SIGN:MAC %i;*OPC?", level);
          Link->StepDelay = static_cast<int32_t>(p->Delay);
          phoneMacLevel_ = -1;
        }
      }
    } else {
      Queue("%i;ABOR:POW");
      return true;  // the last step
    }
    Link->ItemDone = false;
    return true;
  }

  // Handles the answer to the step ExecuteTest has just run. The settings steps 3 and 6 raise
  // StepNumber when the tester already has the wanted value, which passes over the set command in
  // the step after them.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<PowerParams*>(initset);
    auto* m = static_cast<PowerMeas*>(measset);
    const int step = Link->StepNumber;
    const std::string answer = kav::NewestAnswer(*Link);
    if (step == 1) {
      // Any answer other than "RF1" selects the second connector; step 8 uses the choice for the
      // loss commands.
      p->Connector = answer == "RF1" ? 0 : 1;
    } else if (step == 2) {
      if (answer != "CEST") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_VOICE_CALL);
    } else if (step == kChannelSet - 1) {
      if (kav::tdma::ChannelMatches(answer, p->DTCHChannel)) ++Link->StepNumber;
    } else if (step == 5) {
      // A level that cannot be read becomes -1, which equals no level, so the first selected level
      // gets its MAC command as well.
      phoneMacLevel_ = kav::tdma::ReadBackInt(answer).value_or(-1);
    } else if (step == kSlotSet - 1) {
      if (kav::tdma::SlotMatches(answer, p->DTCHSlotCombination)) ++Link->StepNumber;
    } else if (step > kFirstLevelStep && step < kLastStep && (step - kFirstLevelStep) % 2 == 1) {
      const int level = (step - kFirstLevelStep) / 2;
      if (Selected(*p, level)) JudgePower(*p, m->Mac[level], level);
    }
    return true;
  }

  // Stands in for EvaluateResult when there is no tester: it picks RF2, forgets the phone's level
  // so that no MAC command is left out, and draws each selected power between its own limits, so
  // the verdict is a pass.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<PowerParams*>(initset);
    auto* m = static_cast<PowerMeas*>(measset);
    const int step = Link->StepNumber;
    if (step == 1) p->Connector = 1;
    if (step == 5) phoneMacLevel_ = -1;
    if (step > kFirstLevelStep && step < kLastStep && (step - kFirstLevelStep) % 2 == 1) {
      const int level = (step - kFirstLevelStep) / 2;
      if (Selected(*p, level)) {
        auto& r = m->Mac[level];
        r.Value = Link->Randomize(p->Limits[LowerAt(level)], p->Limits[UpperAt(level)]);
        kav::RecordVerdict(*Link, true, r.Passed, r.Executed);
      }
    }
    return true;
  }

  // The whole report is part 0; any other part draws nothing and returns false.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto* p = static_cast<const PowerParams*>(initset);
    const auto* m = static_cast<const PowerMeas*>(measset);
    char line[256];
    kav::FormatTo(line, sizeof line, kav::LoadString(ModuleHandle, IDS_HEADING).c_str(), static_cast<int>(p->DTCHChannel),
                  p->DTCHLevel, kav::tdma::SlotText(p->DTCHSlotCombination), p->AttenuationIn, p->AttenuationOut);
    Link->ShowTestSetHeader(line, true);
    for (int n = 0; n < kLevels; ++n) {
      // Only selected levels get a line. One that was selected but not measured is still listed,
      // with its Executed byte telling the difference.
      if (!Selected(*p, n)) continue;
      Link->ShowTestName(ModuleHandle, kLevelNames[n], nullptr, nullptr);
      kav::ShowNumberInRange(*Link, p->Limits[LowerAt(n)], p->Limits[UpperAt(n)], m->Mac[n].Value, "dBm",
                             m->Mac[n].Passed, m->Mac[n].Executed);
    }
    Link->ShowSingleLine();
    return true;
  }

private:
  // An answer with too few parts stops the item before the record is touched, so this level stays
  // unexecuted and the levels judged earlier keep their results.
  void JudgePower(const PowerParams& p, tdmaoutputpower::PowerRecord& r, int level) {
    if (kav::SplitNewestAnswer(*Link) < kPowerParts) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
      return;
    }
    // "NAN" or a part without a number is no power: it fails, and is kept and shown as none, never as 0 dBm.
    const std::optional<double> power = kav::ReadPart(Link->AnswerParts, kPowerPart);
    // The stored value and the judged one part ways here: the block gets a double that can stand
    // for no number, while the verdict below works on the optional itself.
    r.Value = kav::KeptReading(power);
    kav::JudgeReading(*Link, power, kav::kUnreadFails, kav::LimitTest::Range, p.Limits[LowerAt(level)], p.Limits[UpperAt(level)],
                      r.Passed, r.Executed);
  }

  // MAC level the phone reported in step 5, or -1 when it is unknown or already used up. It
  // carries over from one step to the next within a run.
  int phoneMacLevel_ = -1;
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, PowerParams, PowerMeas)
