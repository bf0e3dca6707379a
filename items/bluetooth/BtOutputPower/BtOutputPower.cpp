// "Bluetooth Power": the average and peak power of the device on three channels against its power class, or the
// device's power-control steps down to its minimum and up to its maximum on each channel.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "BtCommon.h"
#include "BtOutputPowerBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using namespace btoutputpower;
using kav::Format;

// The tester's input may not be set above this level, whatever the device sends.
constexpr double kMaxLevelCap = 26.0;
constexpr int kStepDelayMs = 500;
constexpr int kStatusDelayMs = 100;
constexpr size_t kPowerParts = 10;  // average at 1, peak at 9

// The trace graph exists just for a power control run with graphics selected; in output power mode
// the flag alone places no graph and draws none.
bool GraphInUse(const PowerParams& p) { return p.GraphicsSelected != 0 && p.Mode == kPowerControl; }
// The graph is a tail behind the fixed results: at kGraphAt when in use, otherwise reported as not
// placed, so the field table does not reach for it.
size_t GraphPlace(const void* params) {
  return GraphInUse(*static_cast<const PowerParams*>(params)) ? kGraphAt : kav::kNotPlaced;
}
int GraphLength(const void*) { return kTraceSize; }

// The dialog binds its controls by these same key strings, so a renamed key must be changed in
// ConfigureTest too. Choice fields count from zero: the default Power Class 1 is class 2, judged
// from -6.0 to 4.0 dBm. The counters and done flags near the end are no settings; a run writes
// them and the report reads them back.
const kav::Field kParamFields[] = {
    KAV_FIELD(PowerParams, HoppingScheme, "Hopping Scheme", 0),
    KAV_FIELD(PowerParams, PacketType, "Packet Type", 2),
    KAV_FIELD(PowerParams, Scenario, "Scenario", 1),
    KAV_LONG(PowerParams, Bursts, "Bursts", 1),
    KAV_TEXT(PowerParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(PowerParams, Class1Upp, "Limit Class 1 Upp", 20.0),
    KAV_FIELD(PowerParams, Class1Low, "Limit Class 1 Low", 0.0),
    KAV_FIELD(PowerParams, Class2Low, "Limit Class 2 Low", -6.0),
    KAV_FIELD(PowerParams, Class2Upp, "Limit Class 2 Upp", 4.0),
    KAV_FIELD(PowerParams, Class3Upp, "Limit Class 3 Upp", 0.0),
    KAV_FIELD(PowerParams, ControlAverage, "Limit Control Average", 4.0),
    KAV_FIELD(PowerParams, PeakUpp, "Limit Peak Upp", 23.0),
    KAV_FIELD(PowerParams, StepLow, "Limit Step Low", 2.0),
    KAV_FIELD(PowerParams, StepUpp, "Limit Step Upp", 8.0),
    KAV_LONG(PowerParams, Rx1, "RX Frequency 1", 78),
    KAV_LONG(PowerParams, Rx2, "RX Frequency 2", 0),
    KAV_LONG(PowerParams, Rx3, "RX Frequency 3", 0),
    KAV_LONG(PowerParams, Tx1, "TX Frequency 1", 0),
    KAV_LONG(PowerParams, Tx2, "TX Frequency 2", 39),
    KAV_LONG(PowerParams, Tx3, "TX Frequency 3", 78),
    KAV_FIELD(PowerParams, TxLevel, "TX Level", -30.0),
    KAV_FIELD(PowerParams, PowerClass, "Power Class", 1),
    KAV_FIELD(PowerParams, Mode, "Output Power / Control", kOutputPower),
    KAV_FLAG(PowerParams, GraphicsSelected, "graphics Selected", false),
    KAV_LONG(PowerParams, StepCounter, "Step Counter", 0),
    KAV_FIELD(PowerParams, Counter1, "Channel 1 Counter", 0),
    KAV_FIELD(PowerParams, DownCounter1, "Channel 1 Down Counter", 0),
    KAV_FIELD(PowerParams, Counter2, "Channel 2 Counter", 0),
    KAV_FIELD(PowerParams, DownCounter2, "Channel 2 Down Counter", 0),
    KAV_FIELD(PowerParams, Counter3, "Channel 3 Counter", 0),
    KAV_FIELD(PowerParams, DownCounter3, "Channel 3 Down Counter", 0),
    KAV_FLAG(PowerParams, Done1, "Channel 1 Done", false).Keep(),
    KAV_FLAG(PowerParams, Done2, "Channel 2 Done", false).Keep(),
    KAV_FLAG(PowerParams, Done3, "Channel 3 Done", false).Keep(),
    KAV_FLAG(PowerParams, DownDone1, "Channel 1 Down Done", false).Keep(),
    KAV_FLAG(PowerParams, DownDone2, "Channel 2 Down Done", false).Keep(),
    KAV_FLAG(PowerParams, DownDone3, "Channel 3 Down Done", false).Keep(),
    KAV_FIELD(PowerParams, OldMaxLevel, "Old Max Level", 0).Keep(),
    KAV_FIELD(PowerParams, MaxLevelAdjust, "Max level Adjust", 0).Keep(),
    KAV_FLAG(PowerParams, LevelControl, "Level Control", false),
};
// A field added to or dropped from the table stops the build here until the count is changed on
// purpose.
static_assert(std::size(kParamFields) == 40);

// The graph is described as a tail array because its place depends on the parameters, while the
// other entries are plain members of PowerMeas.
const kav::Field kMeasFields[] = {
    KAV_FIELD(PowerMeas, Average, "Power Average", 0),
    KAV_FLAG(PowerMeas, AveragePassed, "Power Average Passed", 0),
    KAV_FIELD(PowerMeas, AverageExecuted, "Power Average Executed", 0),
    KAV_FIELD(PowerMeas, Peak, "Power Peak", 0),
    KAV_FLAG(PowerMeas, PeakPassed, "Power Peak Passed", 0),
    KAV_FIELD(PowerMeas, PeakExecuted, "Power Peak Executed", 0),
    KAV_FIELD(PowerMeas, Trace, "Power Control", 0),
    KAV_FIELD(PowerMeas, TraceExecuted, "Power Control Executed", 0),
    KAV_FIELD(PowerMeas, MinPower, "Power Min Step Class 1", 0),
    KAV_FLAG(PowerMeas, MinPassed, "Power Min Step Class 1 Passed", 0),
    KAV_FIELD(PowerMeas, MinExecuted, "Power Min Step Class 1 Executed", 0),
    KAV_FIELD(PowerMeas, Step, "Power Step", 0),
    KAV_FLAG(PowerMeas, StepPassed, "Power Step Passed", 0),
    KAV_FIELD(PowerMeas, StepExecuted, "Power Step Executed", 0),
    kav::TailArray("Power Graph", kav::ParamType::Double).PlacedBy(GraphPlace).SizedBy(GraphLength),
    KAV_FLAG(PowerMeas, GraphExecuted, "Power Graph Executed", false),
};

// The per-channel fields of the parameters.
struct ChannelRun {
  // The channel numbers are copies, but the four pointers lead into the parameter block: writing
  // through them changes what the report later reads, and they must not outlive that block.
  uint32_t tx, rx;
  int32_t *counter, *downCounter;
  uint8_t *done, *downDone;
};
// Channels count from 0 here; 2, like any other number, gives the third one.
ChannelRun ChannelOf(PowerParams& p, int c) {
  switch (c) {
    case 0: return {p.Tx1, p.Rx1, &p.Counter1, &p.DownCounter1, &p.Done1, &p.DownDone1};
    case 1: return {p.Tx2, p.Rx2, &p.Counter2, &p.DownCounter2, &p.Done2, &p.DownDone2};
    default: return {p.Tx3, p.Rx3, &p.Counter3, &p.DownCounter3, &p.Done3, &p.DownDone3};
  }
}

// ExecuteTest queues the commands of a step and EvaluateResult reads their answers. Steps 0 to 5
// set up both modes; output power then uses steps 7 to 11, power control steps 12 to 35 with eight
// per channel. EvaluateResult writes StepNumber to repeat or leave the step-down and step-up
// loops, so the two switch statements must keep the same numbering. The progress of a run lives in
// the parameter block, its readings as the tester gave them in the arrays at the end of the class.
class myTestItem : public kav::bt::DescribedItem<PowerParams, PowerMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, kMeasFields) {}

  // The size goes by the graphics flag alone, whatever the mode, and a null block gives the size
  // without the graph.
  int32_t GetMeasDataSize(void* initset) override {
    const auto* p = static_cast<const PowerParams*>(initset);
    return static_cast<int32_t>(p != nullptr && p->GraphicsSelected != 0 ? kMeasWithGraph : sizeof(PowerMeas));
  }
  void ConfigureTest(void* initset) override;

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<PowerParams*>(initset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    // Past the last step nothing is queued and ItemDone is left as it was; each step that gets to
    // the end of this method clears it.
    if (step > 35) return true;
    const bool control = p->Mode == kPowerControl;
    switch (step) {
      case 0:
        if (!OpenOnConnection(IDS_WRONG_GROUP)) return true;
        // Counters and flags are part of the stored parameters and may still hold the values of an
        // earlier run. Uncleared, the trace would start in the middle and the report would show
        // channels this run never reached.
        p->StepCounter = 0;
        p->Counter1 = p->DownCounter1 = p->Counter2 = p->DownCounter2 = p->Counter3 = p->DownCounter3 = 0;
        p->Done1 = p->Done2 = p->Done3 = p->DownDone1 = p->DownDone2 = p->DownDone3 = 0;
        // The answer is checked at step 0 of EvaluateResult, so a device without power control
        // ends the item before any setup is sent.
        if (control) Queue("SINF:FEAT:PCON?");
        break;
      case 1:
        Queue("SIGN:STAT?");
        break;
      case 2: case 3: case 4:
        // At step 2 the level query has to stay the last one queued, because EvaluateResult takes
        // the newest answer of that step as the level to restore.
        kav::bt::QueueTestModeStep(l, step, *p, "SPRS");
        // The tester's input range before the item changes it.
        if (step == 2) Queue("LEV:MAX?");
        break;
      case 5:
        Queue("CONF:POW:TIME:CONT:REP SING,NONE,NONE");
        Queue("CONF:POW:TIME:CONT:RMOD SCAL");
        Queue(Format("CONF:POW:TIME:CONT:STAT %i", static_cast<int>(p->Bursts)));
        Queue("CONF:POW:TIME:MMOD SING");
        Queue("CONF:POW:TIME:MFR:UNIT CH");
        // SwitchTo sends plain channel numbers, so the unit must be set to channels on both the
        // measurement and the signalling side before it is called.
        Queue("PROC:SIGN:FREQ:UNIT CH");
        SwitchTo(*p, 0);
        break;
      // Output power measures on steps 7, 9 and 11 and changes the channel on 8 and 10; the first
      // channel was already set at step 5.
      case 7: case 9: case 11:
        if (!control) Measure();
        break;
      case 8: case 10:
        if (!control) SwitchTo(*p, step == 8 ? 1 : 2);
        break;
      // These are the eighth steps of the first and second channel, 12 + 7 and 20 + 7. They are
      // listed apart from the default branch because they move on to the next channel.
      case 19: case 27:
        if (control) {
          // The level was last fitted to the channel being left, so the tester's own level is put
          // back before the next channel is measured.
          RestoreLevel(*p);
          SwitchTo(*p, step == 19 ? 1 : 2);
        }
        break;
      // Both modes end here: the measurement is stopped and the tester gets back the level read at
      // step 2.
      case 35:
        Queue("ABOR:POW:TIME");
        RestoreLevel(*p);
        break;
      default:
        if (control && step >= 12 && step <= 34) {
          // The eight steps of a channel are: 0 first power, 1 step down, 2 status, 3 power, 4
          // step up, 5 status, 6 power, 7 channel done. Step 22, for example, gives (22 - 12) % 8
          // = 2, the status after a step down on the second channel.
          switch ((step - 12) % 8) {
            case 0: case 3: case 6: Measure(); break;
            case 1: PowerStep(*p, "PROC:PCON:STEP DOWN"); break;
            case 4: PowerStep(*p, "PROC:PCON:STEP UP"); break;
            case 2: case 5:
              Queue("PCON:STAT?");
              l.StepDelay = kStatusDelayMs;
              break;
            default: break;
          }
        }
        break;
    }
    l.ItemDone = false;
    return true;
  }

  // Reads the answers of the step just run. For power control it also steers the loops: it sets
  // StepNumber to the step before the wanted one and relies on the number being advanced by one
  // afterwards.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<PowerParams*>(initset);
    auto* m = static_cast<PowerMeas*>(measset);
    SubModuleLink& l = *Link;
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    const int step = l.StepNumber;
    const bool control = p->Mode == kPowerControl;
    const std::string answer = kav::NewestAnswer(l);
    if (step == 0) {
      // Any answer but exactly "ON", an empty one included, stops a power control run; output
      // power does not ask the device.
      if (control && answer != "ON") kav::StopItemWithMessage(l, ModuleHandle, IDS_NO_POWER_CONTROL);
      return true;
    }
    if (step == 2) {
      // Kept in the parameters until RestoreLevel sends it back. Without this reading the tester
      // would be left at a level chosen for the device.
      p->OldMaxLevel = kav::PartNumber(kav::StringList{answer}, 0);
      return true;
    }
    if (!control) {
      // Steps 7, 9 and 11 map to channels 0, 1 and 2.
      if (step == 7 || step == 9 || step == 11) JudgeOutputPower(*p, *m, (step - 7) / 2);
      return true;
    }
    if (step < 12 || step > 35) return true;
    // Step 30, for example, gives c = 18 / 8 = 2 and base = 28, so it is offset 2 of the third
    // channel. The range check above keeps c within 0 to 2.
    const int c = (step - 12) / 8;
    const int base = 12 + 8 * c;
    switch (step - base) {
      case 0: {  // the channel's first power
        // The first channel starts at entry 0, where step 0 left the counter. Later channels move
        // on first, or they would overwrite the last power of the channel before.
        if (c > 0 && !NextEntry(*p)) return true;
        if (!PowerParts()) return true;
        const uint32_t k = p->StepCounter;
        TakePower(*m, k);
        // Sets the level that the first step down sends along: a power of 2.0 gives 7.0.
        AdjustLevel(*p, asRead_[k] + 5.0);
        break;
      }
      case 2:  // status after a step down
        // The device is at its minimum. No power is measured after this status, so the minimum is
        // the newest trace entry, taken one round earlier.
        if (answer == "RMIN") {
          const ChannelRun run = ChannelOf(*p, c);
          const uint32_t k = p->StepCounter;
          *run.downDone = 1;
          *run.downCounter = static_cast<int32_t>(k);
          m->MinPower[c] = m->Trace[k];
          // The verdict uses the power as atof reads it, since the trace may hold no number there.
          // It is made for each power class, though the report shows the limit for class 1 alone.
          // A NAN compares false and so gives 0.
          m->MinPassed[c] = asRead_[k] <= p->ControlAverage ? 1 : 0;
          // A minimum the tester did not give as a number passes nothing: it is invalid; failed, it stays failed.
          m->MinExecuted[c] =
              nan_[k] || (unread_[k] && m->MinPassed[c] != 0) ? kav::kExecutedInvalid : kav::kExecuted;
          // From here the power rises, so the margin above the last reading grows from 5 to 13: a
          // minimum of -8.0 gives a level of 5.0 for the first step up.
          AdjustLevel(*p, asRead_[k] + 13.0);
          // Skips the power measurement at base + 3 and goes on with the step up at base + 4.
          l.StepNumber = base + 3;
        }
        break;
      case 3:  // power after a step down
        // Back to base, so that base + 1 sends the next step down. On false the item has already
        // been stopped, and the step number stays as it is.
        if (TakeStep(*p, *m, true)) l.StepNumber = base;
        break;
      case 5:  // status after a step up
        // At the maximum the measurement at base + 6 is skipped and base + 7 closes the channel;
        // with any other status the power is measured and the loop goes on.
        if (answer == "RMAX") l.StepNumber = base + 6;
        break;
      case 6:  // power after a step up
        if (TakeStep(*p, *m, false)) l.StepNumber = base + 3;
        break;
      // The counter now holds the channel's last trace entry. SpanOf starts the next channel one
      // behind it.
      case 7: {  // the channel is done
        const ChannelRun run = ChannelOf(*p, c);
        *run.done = 1;
        *run.counter = static_cast<int32_t>(p->StepCounter);
        break;
      }
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;

private:
  // The measurement is set to single at step 5, so each fetch needs its own start; without it
  // there would be no new result to fetch.
  void Measure() {
    Queue("INIT:POW:TIME");
    Queue("FETC:POW:TIME?");
  }
  // The tester's measuring frequency and the device's channel are moved together, so that the
  // power is measured on the channel the device sends on.
  void SwitchTo(PowerParams& p, int c) {
    const ChannelRun run = ChannelOf(p, c);
    Queue(Format("CONF:POW:TIME:MFR %i", static_cast<int>(run.tx)));
    kav::bt::QueueDeviceChannel(*Link, p.Scenario, run.tx, run.rx);
  }
  // The level sent here comes from the powers evaluated before this step, so AdjustLevel must have
  // run first: offset 0 does it for the first step down, the RMIN branch for the first step up.
  void PowerStep(const PowerParams& p, const char* command) {
    Queue(command);
    if (p.LevelControl != 0) Queue(Format("LEV:MAX %3.1f", p.MaxLevelAdjust));
    Link->StepDelay = kStepDelayMs;
  }
  // With level control off the item has not changed the level, so there is nothing to put back.
  void RestoreLevel(const PowerParams& p) {
    if (p.LevelControl != 0) Queue(Format("LEV:MAX %3.1f", p.OldMaxLevel));
  }
  // The level follows the power as the answer reads it (an infinite or coded power gives the cap). A level below
  // every number (a power read as −inf or a negative code) is none the tester could take: the last one stays.
  static void AdjustLevel(PowerParams& p, double level) {
    // The first test catches a NAN power, which would otherwise pass through std::min and end up
    // in the command.
    if (std::isnan(level) || (kav::IsNoNumber(level) && level < 0)) return;
    // A power of 24.0 with a margin of 5.0 asks for 29.0 and gets 26.0.
    p.MaxLevelAdjust = std::min(level, kMaxLevelCap);
  }

  // The power answer holds at least ten parts; a shorter one is no measurement and ends the item.
  bool PowerParts() { return kav::bt::ReadResultParts(*Link, ModuleHandle, kPowerParts, IDS_TOO_FEW_VALUES); }
  // The trace holds 100 powers: a device that never reports its limit ends the item before it overruns them.
  bool NextEntry(PowerParams& p) {
    // The test comes before the increment: with 100 entries a counter of 98 may still move to 99,
    // while 99 stops the item and stays, so the counter is a valid index at any time.
    if (p.StepCounter + 1 >= static_cast<uint32_t>(kTraceSize)) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TRACE_FULL);
      return false;
    }
    ++p.StepCounter;
    return true;
  }

  // One answer gives two verdicts, average and peak. A short answer has already ended the item in
  // PowerParts, and this channel's results are left untouched.
  void JudgeOutputPower(const PowerParams& p, PowerMeas& m, int c) {
    SubModuleLink& l = *Link;
    if (!PowerParts()) return;
    const kav::StringList& parts = l.AnswerParts;
    // Judged as atof reads the parts; kept, and shown, as no number where the tester gave none.
    m.Average[c] = kav::PartNumber(parts, 1);
    m.Peak[c] = kav::PartNumber(parts, 9);
    // The class picks the limits for the average: classes 1 and 2 have a range, class 3 has an
    // upper limit alone. A class off the list leaves the average unjudged, and the report then
    // leaves its line out.
    switch (p.PowerClass) {
      case 0:
        kav::bt::JudgeResultValue(l, {1}, m.Average[c], kav::LimitTest::Range, p.Class1Low, p.Class1Upp,
                                  m.AveragePassed[c], m.AverageExecuted[c]);
        break;
      case 1:
        kav::bt::JudgeResultValue(l, {1}, m.Average[c], kav::LimitTest::Range, p.Class2Low, p.Class2Upp,
                                  m.AveragePassed[c], m.AverageExecuted[c]);
        break;
      case 2:
        kav::bt::JudgeResultValue(l, {1}, m.Average[c], kav::LimitTest::Upper, 0.0, p.Class3Upp, m.AveragePassed[c],
                                  m.AverageExecuted[c]);
        break;
      default:
        break;
    }
    // The peak limit is the same for all classes, so the peak is judged even when the class is
    // unknown.
    kav::bt::JudgeResultValue(l, {9}, m.Peak[c], kav::LimitTest::Upper, 0.0, p.PeakUpp, m.PeakPassed[c],
                              m.PeakExecuted[c]);
  }

  // One power after a step: its trace entry and the step size from the entry before. Returns whether the loop goes
  // on.
  bool TakeStep(PowerParams& p, PowerMeas& m, bool down) {
    SubModuleLink& l = *Link;
    // The entry is claimed before the answer is read, so a full trace stops the item first. As
    // NextEntry has counted up, k is at least 1 below and k - 1 is the power before this step.
    if (!NextEntry(p) || !PowerParts()) return false;
    const uint32_t k = p.StepCounter;
    TakePower(m, k);
    // A NAN gives no step to judge: the step is kept as no number and marked invalid, and it is
    // counted here because JudgeReading is not called for it.
    if (nan_[k]) {
      m.Step[k] = kav::kNoNumber;
      m.StepExecuted[k] = kav::kExecutedInvalid;
      l.NanCount += 2;
    } else {
      const double change = asRead_[k] - asRead_[k - 1];
      // A step down is kept by its size, so one pair of positive limits serves both directions:
      // 2.0 to -1.5 is stored as 3.5. A step up keeps its sign, so a power that falls instead of
      // rising gives a negative step and fails a positive lower limit.
      m.Step[k] = down ? std::fabs(change) : change;
      // A step from or to a power the tester did not give as a number ("NAN" before, text) is judged as those
      // read as atof reads them (a text 0.0, "1e999" +inf), but never passes; no step it did not give is kept as
      // a number.
      const bool read = !unread_[k] && !unread_[k - 1];
      kav::JudgeReading(l, read ? std::optional<double>(m.Step[k]) : std::nullopt, m.Step[k], kav::LimitTest::Range,
                        p.StepLow, p.StepUpp, m.StepPassed[k], m.StepExecuted[k]);
      // Must follow the judging, which still needs the computed step.
      if (!read) m.Step[k] = kav::kNoNumber;
    }
    // On the way down the level follows the power before the step, on the way up the newest one:
    // after 2.0 then -3.0 it is 7.0, after -8.0 then -4.0 it is 9.0. A NAN leaves the last level
    // in place.
    AdjustLevel(p, down ? asRead_[k - 1] + 5.0 : asRead_[k] + 13.0);
    return true;
  }

  // Which trace entries of this run the tester gave no number for, and how atof reads them: the steps and the
  // level are judged and steered by that reading.
  // A power of the trace as the tester gave it: stored and drawn as read (no number where it gave none, and then
  // shown invalid, never passed), judged as atof reads it.
  void TakePower(PowerMeas& m, uint32_t k) {
    // Part 1 is the average power, the same part that output power judges; the peak plays no role
    // in power control.
    const kav::StringList& parts = Link->AnswerParts;
    const std::optional<double> reading = kav::ReadPart(parts, 1);
    unread_[k] = !reading;
    nan_[k] = kav::PartIsNan(parts, 1);
    asRead_[k] = kav::PartNumber(parts, 1);
    m.Trace[k] = kav::KeptReading(reading);
    m.TraceExecuted[k] = reading ? kav::kExecuted : kav::kExecutedInvalid;
  }

  // These stand beside the measurement block because its trace drops what the tester sent when
  // that was no number. They need no clearing between runs: TakePower fills entry k before
  // anything reads it, and k - 1 was filled a step earlier in the same run.
  bool unread_[kTraceSize] = {};
  bool nan_[kTraceSize] = {};
  double asRead_[kTraceSize] = {};
};

// Fills the same fields as a measured run with random values inside the limits. Each step is
// handled once, without loops, so a whole series of powers is written in a single step.
bool myTestItem::DemoResult(void* link, void* initset, void* measset) {
  Use(link);
  auto* p = static_cast<PowerParams*>(initset);
  auto* m = static_cast<PowerMeas*>(measset);
  SubModuleLink& l = *Link;
  const int step = l.StepNumber;
  const bool control = p->Mode == kPowerControl;
  // Drawing each change between the step limits makes the demo steps fit the limits they are shown
  // against.
  const auto r = [&] { return l.Randomize(p->StepLow, p->StepUpp); };
  if (step == 2) {
    p->OldMaxLevel = 5.0;
    p->MaxLevelAdjust = 0.0;
    return true;
  }
  if (!control) {
    if (step != 7 && step != 9 && step != 11) return true;
    const int c = (step - 7) / 2;
    bool written = true;
    switch (p->PowerClass) {
      case 0: m->Average[c] = l.Randomize(p->Class1Low, p->Class1Upp); break;
      case 1: m->Average[c] = l.Randomize(p->Class2Low, p->Class2Upp); break;
      // Class 3 has no lower limit in the parameters, so the draw needs a fixed lower end.
      case 2: m->Average[c] = l.Randomize(-6.0, p->Class3Upp); break;
      default: written = false; break;
    }
    // Left out for an unknown class, so the count of passed results matches the lines the report
    // shows.
    if (written) kav::RecordVerdict(l, true, m->AveragePassed[c], m->AverageExecuted[c]);
    m->Peak[c] = m->Average[c] + 0.1;
    kav::RecordVerdict(l, true, m->PeakPassed[c], m->PeakExecuted[c]);
    return true;
  }
  // Per channel: four powers down (trace base..base+3), four up (base+4..base+7), steps as the loops would count.
  static constexpr int kTraceBase[3] = {0, 8, 16}, kDownStep[3] = {1, 7, 13}, kUpStep[3] = {4, 10, 16};
  static constexpr int kDownCounter[3] = {3, 10, 16}, kCounter[3] = {6, 13, 18};
  if (step < 12 || step > 35) return true;
  const int c = (step - 12) / 8;
  const int t = kTraceBase[c];
  switch (step - 12 - 8 * c) {
    case 3:
      // The start power is drawn from the class 2 limits whatever class is selected; the next
      // three each lie one random step lower.
      m->Trace[t] = l.Randomize(p->Class2Low, p->Class2Upp);
      for (int k = 1; k < 4; ++k) m->Trace[t + k] = m->Trace[t + k - 1] - r();
      for (int k = 0; k < 4; ++k) m->TraceExecuted[t + k] = kav::kExecuted;
      for (int k = 0; k < 3; ++k) {
        m->Step[kDownStep[c] + k] = std::fabs(m->Trace[t + k + 1] - m->Trace[t + k]);
        kav::RecordVerdict(l, true, m->StepPassed[kDownStep[c] + k], m->StepExecuted[kDownStep[c] + k]);
      }
      break;
    case 4:
      m->MinPower[c] = m->Trace[t + 3];
      // As in a measured run, the minimum is judged but not counted.
      m->MinPassed[c] = 1;
      m->MinExecuted[c] = kav::kExecuted;
      break;
    case 6:
      // The way up starts from the minimum again, so the first rise is measured from the lowest
      // power.
      m->Trace[t + 4] = m->Trace[t + 3];
      for (int k = 5; k < 8; ++k) m->Trace[t + k] = m->Trace[t + k - 1] + r();
      for (int k = 4; k < 8; ++k) m->TraceExecuted[t + k] = kav::kExecuted;
      for (int k = 0; k < 3; ++k) {
        m->Step[kUpStep[c] + k] = m->Trace[t + 5 + k] - m->Trace[t + 4 + k];
        kav::RecordVerdict(l, true, m->StepPassed[kUpStep[c] + k], m->StepExecuted[kUpStep[c] + k]);
      }
      break;
    case 7: {
      // Without these flags and counters SpanOf would find no finished channel, and the report
      // would show headings without results.
      const ChannelRun run = ChannelOf(*p, c);
      *run.downDone = 1;
      *run.downCounter = kDownCounter[c];
      *run.done = 1;
      *run.counter = kCounter[c];
      break;
    }
    default:
      break;
  }
  return true;
}

// The counters of the three channels as the report reads them: each within the trace and after the one before;
// a run that stopped early leaves later channels out.
struct ChannelSpan {
  int first, down, last;
  bool downDone, done;
};
// Walks from the first channel up to c, because a channel's start is known just from the end of
// the one before. False means a counter of a finished part does not fit the trace, and the span
// must then not be used as an index.
bool SpanOf(PowerParams& p, int c, ChannelSpan& span) {
  // Makes the first channel start at entry 0.
  int previous = -1;
  for (int k = 0; k <= c; ++k) {
    const ChannelRun run = ChannelOf(p, k);
    // With last entries 6 and 13, the second channel covers entries 7 to 13.
    span = {previous + 1, *run.downCounter, *run.counter, *run.downDone != 0, *run.done != 0};
    // The counters come from a stored block, so they are checked before the report indexes the
    // trace with them. A part not marked done is not checked, and the report must look at the flag
    // before it uses the counter.
    if (span.downDone && (span.down < span.first || span.down >= kTraceSize)) return false;
    if (span.done && (span.last < span.down || span.last >= kTraceSize)) return false;
    previous = span.last;
  }
  return true;
}

// Part 0 draws the headings, parts 1 to 3 the channels for output power, parts 4 to 6 the same
// channels for power control. True is returned for part 6 and for no other.
bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  auto* p = static_cast<PowerParams*>(initset);
  const auto* m = static_cast<const PowerMeas*>(measset);
  SubModuleLink& l = *Link;
  const bool control = p->Mode == kPowerControl;
  if (part == 0) {
    const std::string hop = Pick(p->HoppingScheme, {IDS_EUROPE_USA, IDS_SINGLE_FREQUENCY});
    const std::string mode = Pick(p->Scenario, {IDS_TX_TEST, IDS_LOOPBACK});
    const std::string packet = Pick(p->PacketType, {IDS_DH1, IDS_DH3, IDS_DH5});
    const std::string cls = Pick(p->PowerClass, {IDS_CLASS_1, IDS_CLASS_2, IDS_CLASS_3});
    const std::string level = Text(p->LevelControl != 0 ? IDS_ON : IDS_OFF);
    l.ShowTestSetHeader(Format(Text(IDS_HEADER_1).c_str(), hop.c_str(), mode.c_str(), p->TxLevel).c_str(), true);
    l.ShowTestSetHeader(Format(Text(IDS_HEADER_2).c_str(), static_cast<int>(p->Bursts), packet.c_str(), cls.c_str(),
                               level.c_str())
                            .c_str(),
                        true);
    return false;
  }
  if (part < 1 || part > 6) return false;
  const int c = (part - 1) % 3;
  const ChannelRun run = ChannelOf(*p, c);
  // Skips the parts of the mode that was not run: in power control, part 2 gives true == true and
  // is left out. Part 6 must return true even when skipped, as it closes the report.
  if ((part <= 3) == control) return part == 6;
  l.ShowTestSetHeader(Format(Text(IDS_CHANNEL).c_str(), static_cast<int>(run.tx)).c_str(), true);
  if (part <= 3) {
    const bool classKnown = p->PowerClass >= 0 && p->PowerClass <= 2;
    if (classKnown) {
      l.ShowTestName(ModuleHandle, IDS_AVERAGE_POWER, "", nullptr);
      if (p->PowerClass == 2)
        kav::ShowNumberAtMost(l, p->Class3Upp, m->Average[c], "dBm", m->AveragePassed[c], m->AverageExecuted[c]);
      else
        kav::ShowNumberInRange(l, p->PowerClass == 0 ? p->Class1Low : p->Class2Low,
                               p->PowerClass == 0 ? p->Class1Upp : p->Class2Upp, m->Average[c], "dBm",
                               m->AveragePassed[c], m->AverageExecuted[c]);
    }
    l.ShowTestName(ModuleHandle, IDS_PEAK_POWER, "", nullptr);
    kav::ShowNumberAtMost(l, p->PeakUpp, m->Peak[c], "dBm", m->PeakPassed[c], m->PeakExecuted[c]);
    if (part == 3) l.ShowSingleLine();
    return false;
  }
  ChannelSpan span{};
  // With counters that do not fit, the channel keeps its heading but gets no lines.
  if (SpanOf(*p, c, span)) {
    const std::string down = Text(IDS_DOWN), up = Text(IDS_UP);
    const auto stepLine = [&](int i, const std::string& condition) {
      l.ShowTestName(ModuleHandle, IDS_POWER_STEP, condition.c_str(), nullptr);
      kav::ShowNumberInRange(l, p->StepLow, p->StepUpp, m->Step[i], "dB", m->StepPassed[i], m->StepExecuted[i]);
    };
    // The two flags are tested apart, so a run that stopped on the way up still shows its steps
    // down and its minimum.
    if (span.downDone) {
      l.ShowTestName(ModuleHandle, IDS_POWER_AT_MAXIMUM, "", nullptr);
      kav::ShowNumber(l, m->Trace[span.first], "dBm", 1, m->TraceExecuted[span.first]);
      // The first entry has no power before it on this channel, so steps start one later. With
      // first 0, down 3 and last 6, entries 1 to 3 are steps down and 4 to 6 steps up.
      for (int i = span.first + 1; i <= span.down; ++i) stepLine(i, down);
      l.ShowTestName(ModuleHandle, IDS_POWER_AT_MINIMUM, "", nullptr);
      // The limit is shown for class 1, the class for which the dialog lets it be edited.
      if (p->PowerClass == 0)
        kav::ShowNumberAtMost(l, p->ControlAverage, m->MinPower[c], "dBm", m->MinPassed[c], m->MinExecuted[c]);
      else
        kav::ShowNumber(l, m->MinPower[c], "dBm", m->MinPassed[c], m->MinExecuted[c]);
    }
    if (span.done) {
      for (int i = span.down + 1; i <= span.last; ++i) stepLine(i, up);
      l.ShowTestName(ModuleHandle, IDS_POWER_AT_MAXIMUM, "", nullptr);
      kav::ShowNumber(l, m->Trace[span.last], "dBm", 1, m->TraceExecuted[span.last]);
    }
  }
  if (part == 6) l.ShowSingleLine();
  return part == 6;
}

// Draws one bar per trace entry over all three channels. It writes into the measurement block,
// since the graph tail is filled here and not during the run.
bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  auto* p = static_cast<PowerParams*>(initset);
  auto* m = static_cast<PowerMeas*>(measset);
  if (part != 0) return false;
  ChannelSpan span{};
  // Must come before the graph pointer is used: without graphics selected the block ends before
  // that tail. A run that did not finish its third channel draws nothing, and the return value is
  // still true.
  if (!GraphInUse(*p) || p->Done3 == 0 || !SpanOf(*p, 2, span)) return true;
  double* graph = reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(measset) + kGraphAt);
  // As the highest value starts at 0.0, the axis reaches just above zero even when all powers are
  // negative.
  double lowest = 47.0, highest = 0.0;
  kav::StringList labels;
  const int counters[3] = {p->Counter1, p->Counter2, p->Counter3};
  for (int k = 0; k <= span.last; ++k) {
    graph[k] = m->Trace[k];
    // A power the tester gave no number for draws no bar and stretches no axis.
    if (!kav::IsNoNumber(graph[k])) {
      lowest = std::min(lowest, graph[k]);
      highest = std::max(highest, graph[k]);
    }
    // With counters 6 and 13, entries 0 to 6 are labelled "1", 7 to 13 "2" and the rest "3".
    labels.push_back(k <= counters[0] ? "1" : k <= counters[1] ? "2" : "3");
  }
  graphaxis axis;
  // Both ends get a margin of 0.1 and are rounded up to a tenth. A lowest power of -7.33 gives
  // -7.4, still below the bar, and a highest of 2.04 gives 2.2.
  axis.min = std::ceil((lowest - 0.1) * 10) / 10;
  axis.max = std::ceil((highest + 0.1) * 10) / 10;
  axis.step = 5.0;
  axis.format = "%3.2f dB";
  const std::string title = Text(IDS_GRAPH_TITLE);
  const std::string subtitle = Format(Text(IDS_GRAPH_CHANNELS).c_str(), static_cast<int>(p->Tx1),
                                      static_cast<int>(p->Tx2), static_cast<int>(p->Tx3));
  kav::Rect area{};
  // The channels lie one behind another in the trace, so the last entry of the third plus one is
  // the number of bars.
  Link->ShowBarGraphic(area, 21, &axis, graph, span.last + 1, &labels, title.c_str(), subtitle.c_str());
  return true;
}

void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  using dlg::DialogSession;
  constexpr int IDC_STATIC = -1;
  const long classAt = static_cast<long>(offsetof(PowerParams, PowerClass));
  // Reads the class from the dialog's working values, so the limit rows follow the radio button
  // while the dialog is open and not the stored block.
  const auto classIs = [classAt](int32_t which) {
    return [classAt, which](const DialogSession& s) { return s.WorkingField<int32_t>(classAt) == which; };
  };
  dlg::DialogModel m(ModuleHandle, IDD_POWER, IDD_POWER);
  m.Picture(9100, 9001);
  m.Group(IDC_STATIC, IDS_GROUP_TEST_MODE);
  m.Label(IDC_STATIC, IDS_LABEL_TEST_MODE);
  // The stored numbers must stay in the order of the lists DisplayResult picks its texts from: 0
  // is the TX test and 1 loopback, and likewise for hopping and packet type.
  m.Combo(7001, Bind("Scenario"), {{0, "TX Test", 0}, {0, "Loopback", 1}});
  m.Label(IDC_STATIC, IDS_LABEL_HOPPING);
  m.Combo(7002, Bind("Hopping Scheme"), {{0, "Europe/USA", 0}, {0, "RX/TX on single", 1}});
  m.Label(IDC_STATIC, IDS_LABEL_PACKET);
  m.Combo(7003, Bind("Packet Type"), {{0, "DH1 ( 27 byte )", 0}, {0, "DH3 ( 183 byte )", 1}, {0, "DH5 ( 339 byte )", 2}});
  const struct {
    int label, id;
    const char* key;
  } channels[] = {{IDS_LABEL_TX1, 7007, "TX Frequency 1"}, {IDS_LABEL_RX1, 7008, "RX Frequency 1"},
                  {IDS_LABEL_TX2, 7009, "TX Frequency 2"}, {IDS_LABEL_RX2, 7010, "RX Frequency 2"},
                  {IDS_LABEL_TX3, 7013, "TX Frequency 3"}, {IDS_LABEL_RX3, 7014, "RX Frequency 3"}};
  // Transmit and receive channels share one range, 0 to 78.
  for (const auto& c : channels) {
    m.Label(IDC_STATIC, c.label);
    m.UInt(c.id, Bind(c.key), 0, 78);
  }
  m.Label(IDC_STATIC, IDS_LABEL_TX_LEVEL);
  m.Double(7011, Bind("TX Level"));
  m.Group(IDC_STATIC, IDS_GROUP_MEASUREMENTS);
  m.Radio(1008, Bind("Output Power / Control"), {{IDS_OUTPUT_POWER, {}, kOutputPower}, {IDS_POWER_CONTROL, {}, kPowerControl}});
  m.Label(IDC_STATIC, IDS_LABEL_BURSTS);
  m.UInt(9043, Bind("Bursts"));
  // "Limits" stands inside "Measurements" and holds the output power and power control rows in frames of their own.
  m.Group(IDC_STATIC, IDS_GROUP_LIMITS).nesting = 1;
  // Row 1 holds the column headings; the limit rows below take 2 to 7, across both inner frames.
  constexpr int kHeader = 1;
  m.Label(IDC_STATIC, 0).y = kHeader;
  m.Label(IDC_STATIC, IDS_LOWER).y = kHeader;
  m.Label(IDC_STATIC, IDS_UPPER).y = kHeader;
  m.Group(IDC_STATIC, IDS_GROUP_OUTPUT_POWER).nesting = 2;
  m.Radio(1010, Bind("Power Class"), {{IDS_CLASS_1_ROW, {}, 0}, {IDS_CLASS_2_ROW, {}, 1}, {IDS_CLASS_3_ROW, {}, 2}});
  // Builds one limit row: label, lower limit, upper limit. A lowerId of 0 means there is no lower
  // limit, and an empty label then fills that column so that the upper field stays under its
  // heading.
  const auto row = [&](int y, int label, int lowerId, const char* lowerKey, int upperId, const char* upperKey,
                       std::function<bool(const DialogSession&)> enabled) {
    m.Label(IDC_STATIC, label).y = y;
    if (lowerId != 0) {
      dlg::Control& lower = m.Double(lowerId, Bind(lowerKey));
      lower.y = y;
      lower.enabled = enabled;
    } else {
      m.Label(IDC_STATIC, 0).y = y;
    }
    dlg::Control& upper = m.Double(upperId, Bind(upperKey));
    upper.y = y;
    upper.enabled = enabled;
  };
  const auto always = [](const DialogSession&) { return true; };
  // Just the limits of the chosen class can be edited, matching the choice in JudgeOutputPower;
  // peak and step limits hold for all classes and stay open.
  row(2, IDS_CLASS_1_ROW, 9036, "Limit Class 1 Low", 9037, "Limit Class 1 Upp", classIs(0));
  row(3, IDS_CLASS_2_ROW, 9042, "Limit Class 2 Low", 9044, "Limit Class 2 Upp", classIs(1));
  row(4, IDS_CLASS_3_ROW, 0, nullptr, 9046, "Limit Class 3 Upp", classIs(2));
  row(5, IDS_PEAK_ROW, 0, nullptr, 9050, "Limit Peak Upp", always);
  m.Group(IDC_STATIC, IDS_GROUP_POWER_CONTROL).nesting = 2;
  row(6, IDS_STEP_ROW, 9047, "Limit Step Low", 9048, "Limit Step Upp", always);
  row(7, IDS_MIN_ROW, 0, nullptr, 9038, "Limit Control Average", classIs(0));
  m.Check(6000, IDS_GRAPHICS, Bind("graphics Selected"));
  m.Check(6001, IDS_LEVEL_CONTROL, Bind("Level Control"));
  m.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  m.Text(9019, Bind("Description"));
  m.Button(kav::IDOK, 0, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  dlg::RunDialog(m, initset, sizeof(PowerParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, PowerParams, PowerMeas)
