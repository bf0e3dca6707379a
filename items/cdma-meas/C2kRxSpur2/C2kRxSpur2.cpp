// "CDMA 2000 RX Spurious Emissions 2": the auxiliary analyzer sweeps a range outside the phone's bands in segments it can resolve, and the highest marker level is judged against an upper limit.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "C2kRxSpur2Blocks.h"
#include "CdmaMeas.h"
#include "LumxFrame.h"
#include "ItemStrings.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using c2krxspur2::kSlots;
using c2krxspur2::RxSpur2Meas;
using c2krxspur2::RxSpur2Params;
using P = RxSpur2Params;
using M = RxSpur2Meas;
using kav::dlg::DialogSession;
namespace meas = kav::cdmameas;
namespace lumx = kav::lumx;

// The dialog template, its picture and the picture's control share the number 9000; they are
// different kinds of resource, so the equal values do not collide.
enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 9000, IDC_PICTURE = 9000, IDC_PREDEFINED = 26004, IDC_STATIC = -1 };
enum : int { IDC_LOWER = 7001, IDC_UPPER = 7002, IDC_RBW = 25005, IDC_LIMIT = 7010, IDC_LOSS = 7015, IDC_AUX = 7014,
             IDC_DESCRIPTION = 9019 };

// The quoted names are the keys under which the parameters are stored, in this order, and the
// dialog rows and preset columns look fields up by the same text, so a renamed key has to change
// in all of these tables together. The default edges, bandwidth and limit equal the first row of
// kPresets, which is why a fresh item opens with test 1 selected.
const kav::Field kParamFields[] = {
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Lumx"),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, LowerFrequency, "Lower Frequency", 1.0),
    KAV_FIELD(P, UpperFrequency, "Upper Frequency", 824.025),
    KAV_FIELD(P, TemporaryStartFrequency, "Temporary Start Frequency", 0).Keep(),
    KAV_FIELD(P, TemporaryStopFrequency, "Temporary Stop Frequency", 0).Keep(),
    KAV_FIELD(P, MaximumSpan, "Maximum Span", 0).Keep(),
    KAV_FIELD(P, SweepPoints, "Sweep Points", 0).Keep(),
    KAV_FIELD(P, Rbw, "RBW", 0.03),
    KAV_FIELD(P, Limit, "Limit", -47.0),
    KAV_FLAG(P, LeaveLoop, "Leave Loop", 0).Keep(),
    KAV_FIELD(P, InsertionLoss, "Insertion Loss", 0.8),
    KAV_FIELD(P, PredefinedTestIndex, "Predefined Test Index", 0).Keep(),
};

// The first, third and fourth fields are arrays with one element per slot. Verdict flags are
// single bytes in the block, hence the explicit Bool type for the array of them.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, MaximumSpurious, "Maximum Spurious", 0),
    KAV_FIELD(M, TemporaryMaximumSpurious, "Temporary Maximum Spurious", 0),
    KAV_FIELD(M, MaximumSpuriousFrequencies, "Maximum Spurious Frequencies", 0),
    KAV_FIELD(M, LimitsPassed, "Limits Passed", 0).As(kav::ParamType::Bool),
    KAV_FLAG(M, SpuriousExecuted, "Spurious Executed", 0),
};

// ---------------------------------------------------------------- the ranges

struct Range {
  double from, to;  // MHz
};
// The ranges beside the main one that three predefined tests add (slots 1 to 4; to 0: none).
struct ExtraRanges {
  // Counts from 1 like the stored Predefined Test Index: 11 is the eleventh row of kPresets, and 0
  // stands for a user-defined range, which therefore has no extra ranges.
  int32_t index;
  // Element 0 belongs to slot 1, because slot 0 is the main range and takes its edges from the
  // parameters.
  Range slot[kSlots - 1];
};
// Inserting or moving a row in kPresets changes which test the numbers 11, 17 and 33 refer to. For
// test 33, slots 1 and 3 hold ranges, while the zero pairs at slots 2 and 4 make ExtraRange return
// null.
constexpr ExtraRanges kExtraRanges[] = {
    {11, {{888.9875, 893.0125}, {900.9875, 915.0125}, {888.9875, 893.0125}, {900.9875, 915.0125}}},
    {17, {{419.975, 450.0}, {459.99, 479.0}, {429.975, 460.0}, {469.99, 489.0}}},
    {33, {{823.975, 851.0}, {0.0, 0.0}, {900.975, 935.0}, {0.0, 0.0}}},
};

// The extra range of `slot` (1 to 4) for the predefined test, or null when the test has none there.
const Range* ExtraRange(int32_t index, int slot) {
  // Slot 0 has to be turned away here, since it would index element -1 below.
  if (slot < 1 || slot >= kSlots) return nullptr;
  for (const ExtraRanges& e : kExtraRanges)
    if (e.index == index) return e.slot[slot - 1].to > 0.0 ? &e.slot[slot - 1] : nullptr;
  // Indices without an entry end here, so for them the extra steps queue and judge nothing.
  return nullptr;
}

// ---------------------------------------------------------------- analyzer answers

// The newest answer of the analyzer read as a number; false when there is none or it holds no number, so the
// step stores nothing rather than reading before the list or taking text for 0 dBm.
bool NewestAnalyzerNumber(const SubModuleLink& link, double& value) {
  std::string answer;
  if (!lumx::NewestAnalyzerAnswer(link, answer)) return false;
  // An answer may carry further values after a comma or semicolon: "-55.25,3.0E8" is read as
  // -55.25. Without a separator find_first_of gives npos, and substr then takes the whole answer.
  const std::optional<double> reading = kav::ReadNumber(answer.substr(0, answer.find_first_of(",;")));
  // The caller's variable is left untouched on failure. Texts such as "NAN" or "-1e999" count as
  // no number, so a comparison with the limit never sees a NaN or an infinity.
  if (!reading) return false;
  value = *reading;
  return true;
}

// This item also knows the model that names itself "Lumk", which resolves more points than the larger one.
constexpr lumx::ModelPoints kModels[] = {{"Lump", lumx::kSmallModelPoints}, {"Lumk", 32000}};

// ---------------------------------------------------------------- the dialog's predefined tests

enum class Edges { Upper, Lower, Both };
// One row of the dialog's list: edges and bandwidth in MHz, limit in dBm.
struct Preset {
  int textId;
  double lower, upper, rbw, limit;
  Edges compared;  // the edges that matching the typed values looks at
};
// The position of a row is its meaning: row i is stored as index i + 1, in saved parameters as
// well as in kExtraRanges. New tests therefore belong at the end.
constexpr Preset kPresets[] = {
    {IDS_PRESET1, 1.0, 824.025, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET2, 848.985, 869.025, 0.03, -47.0, Edges::Both},
    {IDS_PRESET3, 893.985, 2600.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET4, 1.0, 1850.0, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET5, 1910.0, 1930.0, 0.03, -47.0, Edges::Both},
    {IDS_PRESET6, 1990.0, 6000.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET7, 1.0, 872.0125, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET8, 914.9875, 917.0125, 0.03, -47.0, Edges::Both},
    {IDS_PRESET9, 959.9875, 2600.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET10, 1.0, 832.0125, 0.03, -54.0, Edges::Upper},
    {IDS_PRESET11, 869.9875, 887.0125, 0.03, -54.0, Edges::Both},
    {IDS_PRESET12, 924.9875, 3000.0, 0.03, -54.0, Edges::Lower},
    {IDS_PRESET13, 1.0, 1750.0, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET14, 1780.0, 1840.0, 0.03, -47.0, Edges::Both},
    {IDS_PRESET15, 1870.0, 6000.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET16, 1.0, 411.675, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET17, 469.99, 479.0, 0.03, -47.0, Edges::Both},
    {IDS_PRESET18, 493.48, 2600.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET19, 30.0, 1000.0, 0.1, -57.0, Edges::Upper},
    {IDS_PRESET20, 1000.0, 1920.0, 1.0, -47.0, Edges::Both},
    {IDS_PRESET21, 1979.95, 2110.0, 1.0, -47.0, Edges::Both},
    {IDS_PRESET22, 2169.95, 12750.0, 1.0, -47.0, Edges::Lower},
    {IDS_PRESET23, 1.0, 776.0, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET24, 793.95, 746.0, 0.03, -47.0, Edges::Both},
    {IDS_PRESET25, 763.95, 2600.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET26, 1.0, 1710.0, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET27, 1784.95, 1805.0, 0.03, -47.0, Edges::Both},
    {IDS_PRESET28, 1879.95, 6000.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET29, 1.0, 880.0, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET30, 914.95, 925.0, 0.03, -47.0, Edges::Both},
    {IDS_PRESET31, 959.95, 2600.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET32, 1.0, 806.0, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET33, 868.975, 896.0, 0.03, -47.0, Edges::Both},
    {IDS_PRESET34, 939.975, 2600.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET35, 1.0, 410.0, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET36, 429.975, 450.0, 0.03, -47.0, Edges::Both},
    {IDS_PRESET37, 469.975, 2600.0, 0.03, -47.0, Edges::Lower},
    {IDS_PRESET38, 1.0, 870.0125, 0.03, -47.0, Edges::Upper},
    {IDS_PRESET39, 875.9875, 915.0125, 0.03, -47.0, Edges::Both},
    {IDS_PRESET40, 920.9875, 2600.0, 0.03, -47.0, Edges::Lower},
};
// Stops the build when the number of rows changes. It does not notice two rows changing places,
// which would silently give stored indices another test.
static_assert(std::size(kPresets) == 40);


// The frame's preset list takes the table column by column: every test writes all four fields, and the list
// matches the typed values on the test's compared edges, the resolution bandwidth and the limit.
constexpr const char* kPresetKeys[] = {"Lower Frequency", "Upper Frequency", "RBW", "Limit"};
// Bit k stands for kPresetKeys[k]: 1 and 2 are the edges, 4 and 8 the bandwidth and the limit. The
// bits must follow if the order of the keys changes.
constexpr uint8_t kLowerBit = 1, kUpperBit = 2, kRbwAndLimit = 4 | 8;
// This table and the two below are built at compile time from kPresets, so the columns cannot
// drift away from the rows.
constexpr auto kPresetTexts = [] {
  std::array<int, std::size(kPresets)> texts{};
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = kPresets[i].textId;
  return texts;
}();
constexpr auto kPresetValues = [] {
  // Flattened row by row with four values per test: value k of test i sits at i * 4 + k. The limit
  // of test 11 (i = 10, k = 3) is element 43, which is -54.0.
  std::array<double, std::size(kPresets) * std::size(kPresetKeys)> values{};
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    const Preset& t = kPresets[i];
    // The order must equal that of kPresetKeys, or a preset would write its values into the wrong
    // fields.
    const double row[] = {t.lower, t.upper, t.rbw, t.limit};
    for (size_t k = 0; k < std::size(row); ++k) values[i * std::size(kPresetKeys) + k] = row[k];
  }
  return values;
}();
constexpr auto kPresetCompared = [] {
  std::array<uint8_t, std::size(kPresets)> compared{};
  for (size_t i = 0; i < compared.size(); ++i) {
    const Edges e = kPresets[i].compared;
    // An edge's bit is set unless the test compares just the other one: Upper gives 4 + 8 + 2 =
    // 14, Lower gives 4 + 8 + 1 = 13 and Both gives 15. With 14, a typed lower edge of 5 still
    // matches test 1.
    compared[i] = static_cast<uint8_t>(kRbwAndLimit | (e != Edges::Upper ? kLowerBit : 0) |
                                       (e != Edges::Lower ? kUpperBit : 0));
  }
  return compared;
}();
constexpr lumx::PresetTable kPresetTable{IDC_PREDEFINED, IDS_GROUP_PREDEFINED, IDS_USER_DEFINED,
                                         kPresetTexts,   kPresetKeys,          kPresetValues,
                                         "Predefined Test Index", kPresetCompared};

using lumx::Entry;
// The class library shows these numbers in its short form.
const lumx::DialogRow kRows[] = {
    {IDS_GROUP_SPURIOUS, IDS_FROM, IDC_LOWER, "Lower Frequency", Entry::Number, 0, false, true, false, 0, 0, {}, "%g"},
    {0, IDS_TO, IDC_UPPER, "Upper Frequency", Entry::Number, 0, false, true, false, 0, 0, {}, "%g"},
    {0, IDS_RBW, IDC_RBW, "RBW", Entry::Number, 0, false, true, false, 0, 0, {}, "%g"},
    {0, IDS_LIMIT, IDC_LIMIT, "Limit", Entry::Number, 0, false, true, true, -100.0, 10.0, {}, "%g"},
    {0, IDS_INPUT_ATTENUATION, IDC_LOSS, "Insertion Loss", Entry::Number, 0, false, false, false, 0, 0, {}, "%g"},
    {0, IDS_AUX_NAME, IDC_AUX, "AUX Device Name", Entry::Text},
    {IDS_GROUP_DESCRIPTION, 0, IDC_DESCRIPTION, "Description", Entry::Text},
};
constexpr lumx::DialogSpec kDialog{IDD_CONFIG, IDS_CAPTION, IDC_PICTURE, IDB_PICTURE, &kPresetTable, kRows, IDS_CANCEL};

// ---------------------------------------------------------------- the item

constexpr int kLoopStart = 8, kLoopEnd = 11, kLastStep = 16;

// The analyzer's path loss is the item's own insertion loss: nothing of the tester's settings applies.
class myTestItem : public lumx::AnalyzerItem<P, M, meas::Takes::Nothing> {
public:
  myTestItem() : AnalyzerItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION, kDialog) {}

  // Runs one step per call. Step 0 checks the parameters and asks for the identity, step 1 sets
  // the analyzer up, 2 to 4 and 5 to 7 measure the extra ranges before the main one, 8 to 10
  // repeat for its segments, and 11 to 13 and 14 to 16 measure the extra ranges after it.
  // EvaluateResult handles the same step number afterwards and reads the answer the step asked
  // for.
  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    lumx::NameAnalyzer(l, kav::FieldText(p.AuxDeviceName));
    // Must come before the switch: arriving at step 11 with segments left turns the call into
    // another step 8. EvaluateResult then sees 8 as well, so its step 11, which counts the main
    // verdict, is reached once, after the last segment.
    if (l.StepNumber == kLoopEnd && !p.LeaveLoop) l.StepNumber = kLoopStart;
    const int step = l.StepNumber;
    // Cleared on entry so that a flag left from earlier cannot end the item; step 16 and unknown
    // steps set it again.
    l.ItemDone = false;
    switch (step) {
      case 0:
        // A NaN or endless edge from a file is no range either.
        if (!(p.LowerFrequency <= p.UpperFrequency) || !std::isfinite(p.LowerFrequency) ||
            !std::isfinite(p.UpperFrequency)) {
          // Returning here leaves the analyzer without any command. The step result becomes 4, by
          // which EvaluateResult recognises the stop and leaves the measurements alone.
          kav::StopItemWithMessage(l, ModuleHandle, IDS_EDGES_REVERSED);
          return true;
        }
        // A segment's width follows the bandwidth: without one the sweep would never reach the upper edge.
        if (!(p.Rbw > 0.0) || !std::isfinite(p.Rbw)) {
          kav::StopItemWithMessage(l, ModuleHandle, IDS_NO_RBW);
          return true;
        }
        // The flag lives in the parameter block and is still 1 after a finished run; without this
        // reset a repeated run would leave the loop after its first segment.
        p.LeaveLoop = 0;
        Queue(l, "*rst");
        // The answer is turned into SweepPoints when step 0 is evaluated, which has to happen
        // before step 1 sends the point count and step 7 computes the span.
        Queue(l, "*idn?");
        break;
      case 1:
        Queue(l, "rosc:sour int");
        Queue(l, "syst:disp:upd on");
        // One decimal is sent: 0.8 becomes "0.8 dB", and finer digits of the loss are rounded
        // away.
        Queue(l, kav::Format("display:trace1:y:rlevel:offset %3.1f dB", p.InsertionLoss));
        Queue(l, "display:trace:y:rlevel -30 dBm");
        // SweepPoints counts the intervals, and n intervals need n + 1 points: 30000 is sent as
        // 30001.
        Queue(l, kav::Format("swe:poin %d", p.SweepPoints + 1));
        Queue(l, "det:func rms");
        Queue(l, "inp:coup dc");
        // With continuous sweeping off, the "init" in Sweep starts a single sweep, and the marker
        // works on a trace that no longer changes.
        Queue(l, "init:cont off");
        break;
      case 2: SweepExtra(l, p, 1); break;
      case 3: MarkerLevel(l, p, 1); break;
      // Level and frequency are asked for in separate steps because the evaluation reads just the
      // newest answer; two queries in one step would hide the level behind the frequency.
      case 4: MarkerFrequency(l, p, 1); break;
      case 5: SweepExtra(l, p, 2); break;
      case 6: MarkerLevel(l, p, 2); break;
      case 7:
        MarkerFrequency(l, p, 2);
        // Keeps neighbouring points a quarter of the resolution bandwidth apart, so no signal
        // falls between them. 30000 intervals at 0.03 MHz give 225 MHz per segment, 8000 give 60
        // MHz and 32000 give 240 MHz.
        p.MaximumSpan = p.SweepPoints * p.Rbw / 4.0;
        // Placed after the extra ranges of steps 2 and 5, which use the same two temporary fields.
        // From 1 to 824.025 MHz with a 225 MHz span the first window is 1 to 226; a range narrower
        // than the span is one window.
        lumx::FirstWindow(p.LowerFrequency, p.UpperFrequency, p.MaximumSpan, p.TemporaryStartFrequency,
                          p.TemporaryStopFrequency);
        break;
      case kLoopStart:
        // The window is swept before it is moved on, so from here the block already holds the next
        // segment. With 225 MHz the passes are 1 to 226, 226 to 451, 451 to 676 and 676 to
        // 824.025, and the fourth sets LeaveLoop.
        Sweep(l, p, p.TemporaryStartFrequency, p.TemporaryStopFrequency);
        // A span too small to move the stop (a zero-point analyzer, a tiny bandwidth against a high edge) would
        // sweep the same segment for ever: the rest of the range is then the last segment.
        if (lumx::AdvanceWindow(p.UpperFrequency, p.MaximumSpan, p.TemporaryStartFrequency, p.TemporaryStopFrequency,
                                lumx::StuckWindow::TakesTheRest))
          p.LeaveLoop = 1;
        break;
      case 9:
        Queue(l, "calc1:mark1:max");
        Queue(l, "calc1:mark1:y?");
        break;
      case 10: Queue(l, "calc1:mark1:x?"); break;
      // Reached when the loop is over, so SweepExtra may overwrite the temporary window.
      case kLoopEnd: SweepExtra(l, p, 3); break;
      case 12: MarkerLevel(l, p, 3); break;
      case 13: MarkerFrequency(l, p, 3); break;
      case 14: SweepExtra(l, p, 4); break;
      case 15: MarkerLevel(l, p, 4); break;
      case kLastStep:
        MarkerFrequency(l, p, 4);
        l.ItemDone = true;
        break;
      default: l.ItemDone = true; break;
    }
    return true;
  }

  // Stores and judges what the step just executed has asked for. The verdict of an extra range is
  // counted at its level step, that of the main range once at step 11, after all its segments have
  // been seen.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    switch (l.StepNumber) {
      case 0: {
        if (l.StepResult == 4) break;  // stopped before the analyzer was asked
        // A start value far below real levels, so the first readable segment replaces it in step
        // 10.
        m.MaximumSpurious[0] = -400.0;
        // Starts as passed; a segment above the limit or without a level clears the flag, and no
        // later segment sets it again.
        m.LimitsPassed[0] = 1;
        std::string identity;
        if (!lumx::NewestAnalyzerAnswer(l, identity)) identity.clear();
        // "Lump" gives 8000 intervals and "Lumk" 32000, while other identities get 30000.
        p.SweepPoints = lumx::SweepPointsOf(identity, kModels);
        break;
      }
      case 3: JudgeExtra(l, p, m, 1); break;
      case 4: ReadExtraFrequency(l, p, m, 1); break;
      case 6: JudgeExtra(l, p, m, 2); break;
      case 7: ReadExtraFrequency(l, p, m, 2); break;
      case 9: {
        double level = 0.0;
        if (NewestAnalyzerNumber(l, level)) {
          // Kept for step 10, which decides with the frequency at hand whether this segment is the
          // new maximum.
          m.TemporaryMaximumSpurious = level;
          // A level equal to the limit passes, as it does in JudgeExtra.
          if (level > p.Limit) m.LimitsPassed[0] = 0;
        } else {
          // A segment without a level is not known to stay below the limit.
          m.LimitsPassed[0] = 0;
        }
        break;
      }
      case 10: {
        double hz = 0.0;
        // The strict comparison keeps the first of equal maxima. Level and frequency are stored
        // together or not at all, so the reported frequency belongs to the reported level.
        if (m.TemporaryMaximumSpurious > m.MaximumSpurious[0] && NewestAnalyzerNumber(l, hz)) {
          m.MaximumSpurious[0] = m.TemporaryMaximumSpurious;
          // The marker answers in Hz and the block holds MHz: 3.0E8 becomes 300.
          m.MaximumSpuriousFrequencies[0] = hz / 1000000.0;
        }
        break;
      }
      case kLoopEnd: kav::CountVerdict(l, m.LimitsPassed[0] != 0); break;
      case 12: JudgeExtra(l, p, m, 3); break;
      case 13: ReadExtraFrequency(l, p, m, 3); break;
      case 15: JudgeExtra(l, p, m, 4); break;
      case kLastStep:
        ReadExtraFrequency(l, p, m, 4);
        // Set at the very end, so an item stopped earlier is reported as not performed.
        m.SpuriousExecuted = 1;
        break;
      default: break;
    }
    return true;
  }

  // Replaces EvaluateResult's readings in a demo run, while the steps still pass through the
  // segments. Results are written at step 11, once the loop is over.
  bool DemoResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    M& m = *static_cast<M*>(measset);
    if (l.StepNumber == 0) {
      // Stands in for the identity answer. Without a point count the span computed in step 7 would
      // be 0.
      static_cast<P*>(initset)->SweepPoints = 32000;
    } else if (l.StepNumber == kLoopEnd) {
      // Fills and counts all five slots whatever test is selected, so a demo run adds five passes
      // even for a user-defined range.
      for (int s = 0; s < kSlots; ++s) {
        m.MaximumSpurious[s] = lumx::DemoBelow(l, -92.0, -72.0, p.Limit, false);
        m.MaximumSpuriousFrequencies[s] = l.Randomize(p.LowerFrequency, p.UpperFrequency);
        m.LimitsPassed[s] = 1;
        kav::CountVerdict(l, true);
      }
      m.SpuriousExecuted = 1;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    SubModuleLink& l = *Use(link);
    if (part != 0) return false;
    const P& p = *static_cast<const P*>(initset);
    const M& m = *static_cast<const M*>(measset);
    const Range main{p.LowerFrequency, p.UpperFrequency};
    // The order in which the ranges are measured: two before the main one, the main one, two
    // after. Slot 0 needs its own branch below because ExtraRange returns null for it.
    for (const int slot : {1, 2, 0, 3, 4}) {
      const Range* r = slot == 0 ? &main : ExtraRange(p.PredefinedTestIndex, slot);
      if (r == nullptr) continue;
      l.ShowTestSetHeader(kav::Format("From  %5.3f MHz  to  %5.3f MHz", r->from, r->to).c_str(), true);
      const std::string condition =
          kav::Format("%s%5.3f%s", "   Max. power at  ", m.MaximumSpuriousFrequencies[slot], " MHz");
      l.ShowTestName(ModuleHandle, IDS_TEST_NAME, condition.c_str(), nullptr);
      kav::ShowNumberAtMost(l, p.Limit, m.MaximumSpurious[slot], "dBm", m.LimitsPassed[slot], m.SpuriousExecuted);
      l.ShowSingleLine();
    }
    return true;
  }

private:
  static void Queue(SubModuleLink& l, const std::string& command) { lumx::Analyzer(l, command.c_str()); }

  // A sweep ends without a query, so it is evaluated at once; the analyzer finishes it before the next answer.
  static void Sweep(SubModuleLink& l, double from, double to, double rbw) {
    Queue(l, kav::Format("freq:star %5.5f MHz", from));
    Queue(l, kav::Format("freq:stop %5.5f MHz", to));
    Queue(l, kav::Format("bwidth:res %5.5f MHz", rbw));
    Queue(l, "init;*wai");
  }
  static void Sweep(SubModuleLink& l, const P& p, double from, double to) { Sweep(l, from, to, p.Rbw); }
  // Does nothing when the test has no range in this slot; the step then passes without a command,
  // and the matching evaluation applies the same check.
  static void SweepExtra(SubModuleLink& l, P& p, int slot) {
    const Range* r = ExtraRange(p.PredefinedTestIndex, slot);
    if (r == nullptr) return;
    p.TemporaryStartFrequency = r->from;
    p.TemporaryStopFrequency = r->to;
    Sweep(l, p, r->from, r->to);
  }
  static void MarkerLevel(SubModuleLink& l, const P& p, int slot) {
    if (ExtraRange(p.PredefinedTestIndex, slot) == nullptr) return;
    // The marker must be moved to the peak first, since the level query here and the frequency
    // query of the next step read wherever it stands.
    Queue(l, "calc1:mark1:max");
    Queue(l, "calc1:mark1:y?");
  }
  static void MarkerFrequency(SubModuleLink& l, const P& p, int slot) {
    if (ExtraRange(p.PredefinedTestIndex, slot) != nullptr) Queue(l, "calc1:mark1:x?");
  }

  // An extra range's level and verdict; one without a readable level fails.
  static void JudgeExtra(SubModuleLink& l, const P& p, M& m, int slot) {
    // Needed although nothing was asked in that case: the newest answer would be one from an
    // earlier step, and it would be judged as this range's level.
    if (ExtraRange(p.PredefinedTestIndex, slot) == nullptr) return;
    double level = 0.0;
    const bool read = NewestAnalyzerNumber(l, level);
    if (read) m.MaximumSpurious[slot] = level;
    // Testing read first keeps the 0.0 start value of an unanswered query from being compared with
    // the limit.
    const bool passed = read && level <= p.Limit;
    m.LimitsPassed[slot] = passed ? 1 : 0;
    kav::CountVerdict(l, passed);
  }
  static void ReadExtraFrequency(SubModuleLink& l, const P& p, M& m, int slot) {
    if (ExtraRange(p.PredefinedTestIndex, slot) == nullptr) return;
    double hz = 0.0;
    // An unreadable answer leaves the stored frequency as it was and does not touch the verdict,
    // which has already been counted.
    if (NewestAnalyzerNumber(l, hz)) m.MaximumSpuriousFrequencies[slot] = hz / 1000000.0;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2krxspur2::RxSpur2Params, c2krxspur2::RxSpur2Meas)
