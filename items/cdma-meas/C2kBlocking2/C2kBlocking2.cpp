// "CDMA 2000 Blocking Tests 5-7": a CW interferer from the auxiliary generator stepped in 1 MHz steps through an out-of-band range while the tester measures the FCH's frame error rate at every frequency.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "C2kBlocking2Blocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxDialog.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"

namespace {

using c2kblocking2::Blocking2Meas;
using c2kblocking2::Blocking2Params;
using c2kblocking2::kSlots;
using P = Blocking2Params;
using M = Blocking2Meas;
using kav::dlg::DialogSession;
namespace meas = kav::cdmameas;

enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 24000, IDC_PICTURE = 3002, IDC_STATIC = -1 };

// The shared receiver rows come first and the item's own 14 rows follow. Row order is the order of
// the saved tags, so with 18 shared rows "Current Frequency" lands at index 18 of 32. The loop
// counter, failure count and flags are stored beside the settings, which means a run can begin
// with values left in the block by an earlier one.
const std::vector<kav::Field> kParamFields = meas::RxParamRows<P>(IDS_DEFAULT_DESCRIPTION, {6.8, 10.0, 90.0}, {
    KAV_FIELD(P, CurrentFrequency, "Current Frequency", 2051),
    KAV_FIELD(P, GenixLevel, "Genix Level", -56.0),
    KAV_FIELD(P, StartFrequency, "Start Frequency", 2051),
    KAV_FIELD(P, StopFrequency, "Stop Frequency", 2095),
    KAV_FIELD(P, GenixAttenuation, "Genix Attenuation", 16.8),
    KAV_FIELD(P, Testmode, "Testmode", 0).Keep(),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_FIELD(P, LoopCounter, "Loop Counter", 0),
    KAV_FIELD(P, NoOfLoops, "No of Loops", 0),
    KAV_FLAG(P, Nan, "NAN", 0),
    KAV_FLAG(P, CallEstablished, "Call Established", 0).Keep(),
    KAV_FIELD(P, NumberOfFailedSubTests, "Number of Failed Sub Tests", 0),
    KAV_FIELD(P, MaximumNumberOfFailedSubTests, "Maximum Number of Failed Sub Tests", 25),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Genix"),
});

// One row covers a whole slot array: the 30 rates, verdicts and frequencies are saved under a
// single tag each.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Fer, "FER", 0),
    KAV_FLAG(M, FerPassed, "FER Passed", 0),
    KAV_FIELD(M, FrequencyList, "Frequency List", 0),
    KAV_FLAG(M, FerExecuted, "FER Executed", 0),
    KAV_FIELD(M, OcnsLevel, "OCNS Level", 0),
    KAV_FLAG(M, OcnsLevelMeasured, "OCNS Level Measured", 0),
};

// Steps below 15 belong to the shared receiver sequence, and step 16 is delegated to it as well.
// Steps 17 to 20 form the loop body, run once per frequency. ExecuteTest, EvaluateResult and
// DemoResult all switch on these numbers, so they have to move together.
constexpr int kGeneratorStep = 15, kFerSetupStep = 16, kCallCheckStep = 17, kToneStep = 18, kReadStep = 19,
              kLoopStep = 20;

// The IS-98 out-of-band tests the dialog offers; every one also sets the shared values below.
struct Preset {
  // The position in kPresets is the list position less one, because entry 0 of the list stands for
  // no matching test.
  int textId;
  double fchLevel, level;
  // Both ends in MHz are part of the scan: 2051 to 2095 gives 45 frequencies.
  int32_t start, stop;
};
// Rows come in pairs that differ only in the FCH level, and each pair has its own range, so a set
// of values can match one row at most.
constexpr Preset kPresets[] = {
    {IDS_PRESET1, -15.6, -44.0, 2051, 2095},  {IDS_PRESET2, -20.6, -44.0, 2051, 2095},
    {IDS_PRESET3, -15.6, -44.0, 2185, 2230},  {IDS_PRESET4, -20.6, -44.0, 2185, 2230},
    {IDS_PRESET5, -15.6, -30.0, 2026, 2050},  {IDS_PRESET6, -20.6, -30.0, 2026, 2050},
    {IDS_PRESET7, -15.6, -30.0, 2231, 2255},  {IDS_PRESET8, -20.6, -30.0, 2231, 2255},
    {IDS_PRESET9, -15.6, -15.0, 1, 2025},     {IDS_PRESET10, -20.6, -15.0, 1, 2025},
    {IDS_PRESET11, -15.6, -15.0, 2255, 12750}, {IDS_PRESET12, -20.6, -15.0, 2255, 12750},
};
// These take part in the matching too: a pilot level other than -7.0 leaves no preset selected.
constexpr double kPresetRfLevel = -101.0, kPresetPilot = -7.0, kPresetFer = 10.0, kPresetConfidence = 90.0;

constexpr long At(size_t offset) { return static_cast<long>(offset); }

// Returns the 1-based list entry whose values all equal the dialog's working values, or 0. The
// doubles are compared exactly, which works because choosing a preset writes these same constants.
// The default level of -56.0 is in no row, so the defaults give 0. Fields that are not compared,
// such as the averaging, can change without losing the match.
int MatchingPreset(const DialogSession& s) {
  const auto d = [&s](size_t offset) { return s.WorkingField<double>(At(offset)); };
  const auto i32 = [&s](size_t offset) { return s.WorkingField<int32_t>(At(offset)); };
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    const Preset& t = kPresets[i];
    if (d(offsetof(P, RfLevel)) == kPresetRfLevel && d(offsetof(P, FchLevel)) == t.fchLevel &&
        d(offsetof(P, PilotLevel)) == kPresetPilot && i32(offsetof(P, StartFrequency)) == t.start &&
        i32(offsetof(P, StopFrequency)) == t.stop && d(offsetof(P, ConfidenceLevel)) == kPresetConfidence &&
        d(offsetof(P, FerUpperLimit)) == kPresetFer && d(offsetof(P, GenixLevel)) == t.level)
      return static_cast<int>(i) + 1;
  }
  return 0;
}
// Entry 0 is harmless here, since the list's change handler returns early for it and leaves the
// typed values alone.
void SelectMatching(DialogSession& s) { s.Select(meas::kPredefinedList, MatchingPreset(s)); }

// A result slot the measurement block has; a stored count outside them ends the scan.
bool SlotFree(int32_t k) { return k >= 0 && k < kSlots; }
// Moves on by one slot but stays within 0 to kSlots: 24 becomes 25, 30 stays 30, and a stored -5
// becomes 1. A result of kSlots means that no slot is left.
int32_t NextSlot(int32_t k) { return std::min<int32_t>(std::max<int32_t>(k, 0) + 1, kSlots); }

// ExecuteTest queues the commands of a step and EvaluateResult judges the answers of that step,
// both keyed on Link->StepNumber. Steps 0 to 16 set up the scan, the call, the generator and the
// FER measurement. Then each frequency passes through call check, tone and read, and the loop step
// either turns back to the call check or ends the item with one verdict on the whole scan. The
// scan's state lives in the parameter block and its results in the measurement block, not in
// members of this class.
class myTestItem : public meas::ItemFrame<P, M, meas::Takes::Attenuations> {
public:
  myTestItem() : ItemFrame(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const meas::RxView v = meas::RxViewOf(p);
    int step = Link->StepNumber;
    if (step == kLoopStep) {
      // Leaving the step number at 20 is what lets EvaluateResult reach its loop case. While the
      // scan goes on the number is set back to 17 below, so that case is not run between
      // frequencies.
      if (p.LoopCounter >= p.NoOfLoops) return true;  // ItemDone: the final verdict follows
      // A "NAN" does not advance LoopCounter, so even at the last frequency the counter check
      // above lets control through to this message.
      if (p.Nan) {
        kav::MessageBox("  FER synchronization lost, test aborted.\nUE input sensitivity might be not sufficient.");
        return true;
      }
      // Both copies must change: the switch below uses the local one, while EvaluateResult reads
      // the one in Link.
      Link->StepNumber = step = kCallCheckStep;
    }
    if (step < kGeneratorStep) {
      meas::QueueRxStep(*Link, ModuleHandle, step, v, IDS_WRONG_STATE);
      return true;
    }
    Link->ItemDone = false;
    switch (step) {
      case kGeneratorStep:
        meas::NameGenerator(*Link, v.auxName);
        // The path loss is added so that the wanted level arrives behind it: -56.0 + 16.8 is sent
        // as "POW -39.20".
        Link->Aux1Commands.push_back(kav::Format("POW %3.2f", p.GenixLevel + p.GenixAttenuation));
        Link->Aux1Commands.push_back("OUTP ON");
        // The standard SCPI query is answered once pending operations are complete, so the output
        // has settled into its setting before the FER setup.
        Link->Aux1Commands.push_back("*OPC?");
        break;
      case kFerSetupStep: meas::QueueRxStep(*Link, ModuleHandle, step, v, IDS_WRONG_STATE); break;
      case kCallCheckStep: meas::QueueTester(*Link, "%i;SIGN:STAT?"); break;
      case kToneStep:
        // The flag comes from the call check just evaluated, which has already counted the failed
        // verdict. Ending the item here therefore adds no second one.
        if (!p.CallEstablished) {
          kav::MessageBox("Connection broken, test aborted.");
          Link->ItemDone = true;
          break;
        }
        meas::NameGenerator(*Link, v.auxName);
        Link->Aux1Commands.push_back(kav::Format("SOUR:FREQ %i MHz", p.CurrentFrequency));
        break;
      case kReadStep: meas::QueueTester(*Link, "%i;READ:RXQ:FER:FCH?"); break;
      default: Link->ItemDone = true; break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const int step = Link->StepNumber;
    int32_t& k = p.NumberOfFailedSubTests;
    switch (step) {
      case 0:
        p.LoopCounter = 0;
        // With the stop at or above the start, a fresh scan is prepared: 2051 to 2095 gives 2095 -
        // 2051 + 1 = 45 loops. With the stop below the start, only LoopCounter is reset, and the
        // stored loop count, frequency, failure count and maximum stay in force.
        if (p.StopFrequency >= p.StartFrequency) {
          // A span of stored frequencies that overflows takes the most loops a count holds.
          p.NoOfLoops = kav::SaturatedInt<int32_t>(int64_t{p.StopFrequency} - p.StartFrequency + 1);
          p.CurrentFrequency = p.StartFrequency;
          p.Nan = 0;
          k = 0;
          p.MaximumNumberOfFailedSubTests = 25;
        }
        break;
      case kCallCheckStep:
        p.CallEstablished = kav::NewestAnswer(*Link) == "CEST" ? 1 : 0;
        if (!p.CallEstablished) {
          // The lost call counts as a failure but writes no rate, so the slot keeps what it held.
          // The report does not read it, because DisplayResult shows a single failed line when the
          // call is gone.
          k = NextSlot(k);
          m.FerExecuted = 1;
          kav::CountVerdict(*Link, false);
        }
        break;
      case kReadStep: EvaluateFer(p, m); break;
      case kLoopStep:
        m.FerExecuted = 1;
        // The whole scan passes only if no frequency took a failure slot.
        kav::CountVerdict(*Link, k < 1);
        break;
      default:
        if (step >= 1 && step < kGeneratorStep) {
          // The shared evaluation needs a single FER record, which this item's 30 slots do not
          // provide, so it gets a throwaway one.
          meas::FerRecord unused{};
          meas::EvaluateRxStep(*Link, ModuleHandle, step, meas::RxViewOf(p), unused, IDS_NOT_IN_CALL, IDS_TOO_FEW_VALUES);
          // Without the flag, an item that ended at step 2 would be reported as not executed
          // instead of failed.
          if (step == 2 && Link->ItemDone) m.FerExecuted = 1;
        }
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    switch (Link->StepNumber) {
      case 1: p.Connector = 1; break;
      case 13:
        m.OcnsLevel = 0.0;
        m.OcnsLevelMeasured = 1;
        break;
      case 14: p.BandClass = 0; break;
      case kCallCheckStep: p.CallEstablished = 1; break;
      case kReadStep:
        // All slots are filled although the failure count is left alone; with a count of 0 the
        // report shows slot 0.
        for (int i = 0; i < kSlots; ++i) {
          m.Fer[i] = Link->Randomize(0.0, p.FerUpperLimit);
          m.FrequencyList[i] = Link->Randomize(p.StartFrequency, p.StopFrequency);
          m.FerPassed[i] = 1;
        }
        p.CallEstablished = 1;
        m.FerExecuted = 1;
        // The verdict is counted here because the demo has no case for the loop step.
        kav::CountVerdict(*Link, true);
        // The demo moves no frequency on: the loop ends here rather than never.
        p.LoopCounter = std::max(p.LoopCounter, p.NoOfLoops);
        break;
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part != 0) return false;
    meas::ShowRxHeaders(*Link, ModuleHandle, meas::RxViewOf(p),
                        {kav::Format(Text(IDS_GENERATOR_LINE).c_str(), p.StartFrequency, p.StopFrequency, p.GenixLevel,
                                     p.GenixAttenuation)});
    if (!m.FerExecuted || !p.CallEstablished) {
      Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, "", nullptr);
      kav::ShowVerdict(*Link, false, m.FerExecuted);
    } else {
      // The count comes from a stored block and may exceed the array, so it is limited before it
      // is used as an index: 99 gives 30 lines, the last from slot 29.
      const int32_t failed = std::clamp<int32_t>(p.NumberOfFailedSubTests, 0, kSlots);
      // With no failure, one line is still shown: slot 0, which holds the last passed frequency.
      // With failures, a pass waiting in the slot after them is not shown.
      for (int32_t i = 0; i < std::max<int32_t>(failed, 1); ++i) {
        const std::string at = kav::Format("%s%i%s", "   FER  at  ", m.FrequencyList[i], " MHz:");
        Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, at.c_str(), nullptr);
        kav::ShowNumberAtMost(*Link, p.FerUpperLimit, m.Fer[i], "%", m.FerPassed[i], m.FerExecuted);
      }
    }
    Link->ShowSingleLine();
    return true;
  }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    meas::RxDialog d(model, kParamFields, SelectMatching);
    d.Opening(IDC_PICTURE, IDB_PICTURE);
    d.List(meas::PresetTexts(kPresets)).onChange = [](DialogSession& s) {
      const int entry = s.GetSelection(meas::kPredefinedList);
      if (entry < 1 || entry > static_cast<int>(std::size(kPresets))) return;
      const Preset& t = kPresets[entry - 1];
      s.SetWorkingField<double>(At(offsetof(P, RfLevel)), kPresetRfLevel);
      s.SetWorkingField<double>(At(offsetof(P, PilotLevel)), kPresetPilot);
      s.SetWorkingField<double>(At(offsetof(P, FerUpperLimit)), kPresetFer);
      s.SetWorkingField<double>(At(offsetof(P, ConfidenceLevel)), kPresetConfidence);
      s.SetWorkingField<double>(At(offsetof(P, FchLevel)), t.fchLevel);
      s.SetWorkingField<double>(At(offsetof(P, GenixLevel)), t.level);
      s.SetWorkingField<int32_t>(At(offsetof(P, StartFrequency)), t.start);
      s.SetWorkingField<int32_t>(At(offsetof(P, StopFrequency)), t.stop);
    };
    d.Channels();
    d.Pilot();
    d.PnOffset(meas::PnEntry::Whole);
    d.Limits(99.5);
    model.Group(IDC_STATIC, IDS_GROUP_GENERATOR);
    model.Label(IDC_STATIC, IDS_START);
    // Start and stop are both compared by MatchingPreset, so an edit to either has to update the
    // selected entry.
    model.Int(3000, Bind("Start Frequency")).onChange = d.Matched(3000);
    model.Label(IDC_STATIC, IDS_STOP);
    model.Int(25002, Bind("Stop Frequency")).onChange = d.Matched(25002);
    d.Number(IDS_INTERFERER_LEVEL, 25001, "Genix Level", true);
    // A device name that fills the field keeps what fits before its terminator.
    d.Generator(7013, "Genix Attenuation", 7014, "AUX Device Name", meas::TextEntry::CutToField);
    d.Closing(meas::TextEntry::UpToField);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  // The FER of the current frequency: a failure takes the next slot, a pass keeps its slot for the next result.
  void EvaluateFer(P& p, M& m) {
    kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0);
    // An empty answer stops the item before any slot or counter is touched.
    if (kav::SplitNewestAnswer(*Link) < 1) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
      return;
    }
    int32_t& k = p.NumberOfFailedSubTests;
    // A fresh scan starts at slot 0, so this catches a count kept from the stored block when the
    // stop lies below the start.
    if (!SlotFree(k)) {
      // Every slot holds a result: the scan ends here.
      p.LoopCounter = p.NoOfLoops;
      return;
    }
    // Text (or a rate that is no finite number) where the rate should be is no rate of 0 %: it counts as the
    // tester's "NAN". Its slot shows no rate at no frequency, failed, whatever a passed frequency left in it before.
    const std::optional<double> fer = kav::ReadPart(Link->AnswerParts, 0);
    if (!fer) {
      m.Fer[k] = 0.0;
      m.FerPassed[k] = 0;
      m.FrequencyList[k] = 0;
      p.Nan = 1;
      m.FerExecuted = 1;
      k = NextSlot(k);
      kav::CountVerdict(*Link, false);
      return;
    }
    m.Fer[k] = *fer;
    m.FrequencyList[k] = p.CurrentFrequency;
    // The limit is inclusive, and only the rate decides: with a limit of 10.0, 10.0 passes and
    // 10.01 fails, whatever the tester's own verdict says.
    m.FerPassed[k] = m.Fer[k] <= p.FerUpperLimit ? 1 : 0;
    // A pass is overwritten by the next result. For rates 1.0, 10.01 and 2.0 at 2051 to 2053, slot
    // 0 ends with 2052 as the failure and slot 1 with 2053.
    if (!m.FerPassed[k]) k = NextSlot(k);
    // A fresh scan stops here at 25, before the slots run out. A larger stored maximum, such as
    // 40, is never reached, and the branch below ends the scan at 30.
    if (k == p.MaximumNumberOfFailedSubTests) {
      p.LoopCounter = kav::SaturatedInt<int32_t>(int64_t{p.NoOfLoops} + 1);
      kav::MessageBox("25 subtests failed, measurements aborted.\n\n\n");
    } else if (k >= kSlots) {
      p.LoopCounter = p.NoOfLoops;
    } else {
      // Saturating keeps a scan that ends at the largest int32_t from overflowing after its last
      // measurement.
      p.CurrentFrequency = kav::SaturatedInt<int32_t>(int64_t{p.CurrentFrequency} + 1);
      p.LoopCounter = kav::SaturatedInt<int32_t>(int64_t{p.LoopCounter} + 1);
    }
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2kblocking2::Blocking2Params, c2kblocking2::Blocking2Meas)
