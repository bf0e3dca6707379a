// "CDMA 2000 RX Spurious Emissions 1": one analyzer sweep over the phone's receive band and one over its transmit band, each maximum judged against its band's limit.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "C2kRxSpurBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "LumxFrame.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Numbers.h"
#include "kav/ResultLines.h"

namespace {

using c2krxspur::RxSpurMeas;
using c2krxspur::RxSpurParams;
using c2krxspur::SpurRange;
using P = RxSpurParams;
using M = RxSpurMeas;
namespace lumx = kav::lumx;
namespace meas = kav::cdmameas;

// Finds the strongest emission in two bands with a spectrum analyzer and judges each against an
// upper limit. The tables tie stored keys to block fields, band-class presets and dialog rows. In
// a run, ExecuteTest queues the analyzer commands of the current step, and EvaluateResult takes
// the newest answer after each query step, first a band's level and then its frequency. DemoResult
// fills the same measurement block without an analyzer, and DisplayResult draws it. The steps must
// run in order, since the setup of step 1 serves both sweeps and each query reads the marker of
// the sweep before it.
enum : int { IDD_CONFIG = 9000, IDB_ANALYZER = 9000, IDC_PICTURE = 9000, IDC_PRESETS = 26004 };

const kav::Field kParamFields[] = {
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Lumx"),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, RxBand.LowerEdge, "RX Band Lower Band Edge", 869.025),
    KAV_FIELD(P, RxBand.UpperEdge, "RX Band Upper Band EdgeDescription", 891.491),
    KAV_FIELD(P, RxBand.Rbw, "RX Band RBW", 1.0),
    KAV_FIELD(P, RxBand.Limit, "RX Band Limit", -76.0),
    KAV_FIELD(P, RxBand.InsertionLoss, "RX Band Insertion Loss", 0.8),
    KAV_FIELD(P, TxBand.LowerEdge, "TX Band Lower Band Edge", 824.025),
    KAV_FIELD(P, TxBand.UpperEdge, "TX Band Upper Band Edge", 848.985),
    KAV_FIELD(P, TxBand.Rbw, "TX Band RBW", 1.0),
    KAV_FIELD(P, TxBand.Limit, "TX Band Limit", -61.0),
    KAV_FIELD(P, TxBand.InsertionLoss, "TX Band Insertion Loss", 0.8),
    KAV_FIELD(P, OutOfBand1.LowerEdge, "Out of Band Lower Band Edge1", 0).Keep(),
    KAV_FIELD(P, OutOfBand1.UpperEdge, "Out of Band Upper Band Edge1", 0).Keep(),
    KAV_FIELD(P, OutOfBand1.Rbw, "Out of Band RBW1", 0).Keep(),
    KAV_FIELD(P, OutOfBand1.Limit, "Out of Band Limit1", 0).Keep(),
    KAV_FIELD(P, OutOfBand1.InsertionLoss, "Out of Band Insertion Loss1", 0).Keep(),
    KAV_FIELD(P, OutOfBand2.LowerEdge, "Out of Band Lower Band Edge2", 0).Keep(),
    KAV_FIELD(P, OutOfBand2.UpperEdge, "Out of Band Upper Band Edge2", 0).Keep(),
    KAV_FIELD(P, OutOfBand2.Rbw, "Out of Band RBW2", 0).Keep(),
    KAV_FIELD(P, OutOfBand2.Limit, "Out of Band Limit2", 0).Keep(),
    KAV_FIELD(P, OutOfBand2.InsertionLoss, "Out of Band Insertion Loss2", 0).Keep(),
    KAV_FIELD(P, Add.LowerEdge, "Add Lower Band Edge", 0).Keep(),
    KAV_FIELD(P, Add.UpperEdge, "Add Upper Band Edge", 0).Keep(),
    KAV_FIELD(P, Add.Rbw, "Add RBW", 0).Keep(),
    KAV_FIELD(P, Add.Limit, "Add Limit", 0).Keep(),
    KAV_FIELD(P, Add.InsertionLoss, "Add Insertion Loss", 0).Keep(),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, MaxRxSpurious, "Maximum RX Spurious", 0),
    KAV_FIELD(M, MaxTxSpurious, "Maximum TX Spurious", 0),
    KAV_FIELD(M, MaxRxSpuriousFrequency, "Maximum RX Spurious Frequency", 0),
    KAV_FIELD(M, MaxTxSpuriousFrequency, "Maximum TX Spurious Frequency", 0),
    KAV_FLAG(M, RxLimitPassed, "RX Limit Passed", 0),
    KAV_FLAG(M, TxLimitPassed, "TX Limit Passed", 0),
    KAV_FLAG(M, RxSpuriousExecuted, "RX Spurious Executed", 0),
    KAV_FLAG(M, TxSpuriousExecuted, "TX Spurious Executed", 0),
};

// The band-class presets: both bands' edges, resolution bandwidths and limits. The list's first entry holds
// the operator's own values and is neither written nor matched.
constexpr const char* kPresetKeys[] = {"RX Band Lower Band Edge", "RX Band Upper Band EdgeDescription", "RX Band RBW",
                                       "RX Band Limit",           "TX Band Lower Band Edge",
                                       "TX Band Upper Band Edge", "TX Band RBW",
                                       "TX Band Limit"};
// One title for each row of kPresetValues, in the same order; a row inserted there needs its title
// at the same place here.
constexpr int kPresetTexts[] = {IDS_PRESET1,  IDS_PRESET2,  IDS_PRESET3,  IDS_PRESET4,  IDS_PRESET5,
                                IDS_PRESET6,  IDS_PRESET7,  IDS_PRESET8,  IDS_PRESET9,  IDS_PRESET10,
                                IDS_PRESET11, IDS_PRESET12, IDS_PRESET13, IDS_PRESET14, IDS_PRESET15,
                                IDS_PRESET16, IDS_PRESET17, IDS_PRESET18, IDS_PRESET19};
// Each row follows the order of kPresetKeys: receive from, to, RBW and limit, then the same four
// for transmit. Frequencies are in MHz and limits in dBm. Insertion losses are not part of a row,
// so picking a preset leaves them as they were.
constexpr double kPresetValues[] = {
    869.025,  893.985,  1.0, -76, 824.025,  848.985,  1.0, -61,  // BC0
    1930,     1990,     1.0, -76, 1850,     1910,     1.0, -61,  // BC1
    917.0125, 959.9875, 1.0, -76, 872.0125, 914.9875, 1.0, -61,  // BC2
    832.0125, 833.9875, 1.0, -81, 887.0125, 888.9875, 1.0, -61,  // BC3 low
    838.0125, 845.9875, 1.0, -81, 893.0125, 900.9875, 1.0, -61,  // BC3 middle
    860.0125, 869.9875, 1.0, -81, 915.0125, 924.9875, 1.0, -61,  // BC3 high
    1840,     1870,     1.0, -76, 1750,     1780,     1.0, -61,  // BC4
    421.675,  429.975,  1.0, -76, 411.675,  419.975,  1.0, -61,  // BC5 low
    460,      469.99,   1.0, -76, 450,      459.99,   1.0, -61,  // BC5 middle
    489,      493.48,   1.0, -76, 479,      483.48,   1.0, -61,  // BC5 high
    2110,     2169.95,  1.0, -76, 1920,     1979.95,  1.0, -61,  // BC6
    746,      763.95,   1.0, -76, 776,      793.95,   1.0, -61,  // BC7
    1805,     1879.95,  1.0, -76, 1710,     1784.95,  1.0, -61,  // BC8
    925,      959.95,   1.0, -76, 880,      914.95,   1.0, -61,  // BC9
    806,      823.975,  1.0, -76, 851,      868.975,  1.0, -61,  // BC10 low
    896,      900.975,  1.0, -76, 935,      939.975,  1.0, -61,  // BC10 high
    410,      419.975,  1.0, -76, 420,      429.975,  1.0, -61,  // BC11 low
    450,      459.975,  1.0, -76, 460,      469.975,  1.0, -61,  // BC11 high
    915.0125, 920.9875, 1.0, -76, 870.0125, 875.9875, 1.0, -61,  // BC12
};
// 19 titles times 8 keys make 152 values. This catches a missing or extra value, but not two
// values in the wrong order.
static_assert(std::size(kPresetValues) == std::size(kPresetTexts) * std::size(kPresetKeys));
// Entry 0 of the list is the user-defined one, so entry n takes row n of the values counted from
// 1: entry 5 gives BC3 middle with 838.0125 MHz as its lower receive edge.
constexpr lumx::PresetTable kPresets{IDC_PRESETS, IDS_GROUP_PREDEFINED, IDS_USER_DEFINED,
                                     kPresetTexts, kPresetKeys,         kPresetValues};

using lumx::Entry;
// The eight rows that end in true carry exactly the keys of kPresetKeys, so the two must change
// together. The text lengths 9 and 39 are one less than the arrays of 10 and 40 characters in the
// block, which leaves room for the terminating zero.
const lumx::DialogRow kRows[] = {
    {IDS_GROUP_RX, IDS_FROM, 7001, "RX Band Lower Band Edge", Entry::Number, 0, false, true},
    {0, IDS_TO, 7002, "RX Band Upper Band EdgeDescription", Entry::Number, 0, false, true},
    {0, IDS_RBW, 25005, "RX Band RBW", Entry::Number, 0, false, true},
    {0, IDS_LIMIT_RX, 7010, "RX Band Limit", Entry::Number, 0, false, true},
    {0, IDS_ANALYZER_ATTENUATION, 7015, "RX Band Insertion Loss", Entry::Number},
    {IDS_GROUP_TX, IDS_FROM, 7003, "TX Band Lower Band Edge", Entry::Number, 0, false, true},
    {0, IDS_TO, 7004, "TX Band Upper Band Edge", Entry::Number, 0, false, true},
    {0, IDS_RBW, 25012, "TX Band RBW", Entry::Number, 0, false, true},
    {0, IDS_LIMIT_TX, 7020, "TX Band Limit", Entry::Number, 0, false, true},
    {0, IDS_ANALYZER_ATTENUATION, 7021, "TX Band Insertion Loss", Entry::Number},
    {0, IDS_AUX_NAME, 7014, "AUX Device Name", Entry::Text, 9},
    {IDS_GROUP_DESCRIPTION, 0, 9019, "Description", Entry::Text, 39},
};
constexpr lumx::DialogSpec kDialog{IDD_CONFIG, IDS_CAPTION, IDC_PICTURE, IDB_ANALYZER, &kPresets, kRows};

// A new step has to be fitted into the switch of ExecuteTest, the step lists of EvaluateResult and
// this number together, because it also decides when the item is done and when the demo delivers
// its values.
constexpr int kLastStep = 7;

// The class adds no fields of its own. What must last from one step to the next, such as the
// invalid mark set with a level and respected with its frequency, lives in the measurement block.
class myTestItem : public lumx::AnalyzerItem<P, M, meas::Takes::Nothing> {
public:
  myTestItem() : AnalyzerItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION, kDialog) {}

  // The analyzer is named before the step is checked, so even a step outside the range leaves the
  // link with the configured name. The method only queues commands; their answers are taken in
  // EvaluateResult.
  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    lumx::NameAnalyzer(l, kav::FieldText(p.AuxDeviceName));
    const int step = l.StepNumber;
    if (step < 0 || step > kLastStep) return true;
    // Steps 0 to 6 clear the mark and step 7 sets it. A step outside 0 to 7 has already returned
    // and leaves it as it was.
    l.ItemDone = step == kLastStep;
    switch (step) {
      // The edges of both bands are checked before anything is sent, so a reversed transmit band
      // also stops the item before the receive sweep.
      case 0:
        // Equal edges sweep a zero span, which the analyzer takes.
        if (p.RxBand.LowerEdge > p.RxBand.UpperEdge || p.TxBand.LowerEdge > p.TxBand.UpperEdge)
          kav::StopItemWithMessage(l, ModuleHandle, IDS_EDGES);
        break;
      case 1:
        // "*rst" has to come first, as it would undo the settings after it. "init:cont off" ends
        // free running, so that the "init" of QueueSweep starts one single sweep. With 1 s for
        // 1001 points, the rms detector has about 1 ms for each point.
        for (const char* c : {"*rst", "rosc:sour int", "syst:disp:upd on", "input:att 0 dB", "swe:poin 1001",
                              "swe:time 1s", "det:func rms", "inp:coup dc", "init:cont off"})
          lumx::Analyzer(l, c);
        // The offset stays in force for the transmit band too.
        lumx::Analyzer(l, "display:trace1:y:rlevel:offset %3.1f dB", p.RxBand.InsertionLoss);
        lumx::Analyzer(l, "display:trace:y:rlevel -50 dBm");
        break;
      case 2: QueueSweep(l, p.RxBand); break;
      case 5: QueueSweep(l, p.TxBand); break;
      // The marker is moved to the maximum before its level is asked for. It stays there for the
      // frequency query of the next step, which must therefore come before another sweep.
      case 3:
      case 6:
        lumx::Analyzer(l, "calc1:mark1:max");
        lumx::Analyzer(l, "calc1:mark1:y?");
        break;
      // The frequency has a step of its own because EvaluateResult takes just one answer, the
      // newest, for each step.
      case 4:
      case 7: lumx::Analyzer(l, "calc1:mark1:x?"); break;
      default: break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    M& m = *static_cast<M*>(measset);
    const int step = l.StepNumber;
    if (step != 3 && step != 4 && step != 6 && step != 7) return true;
    std::string answer;
    // Without an answer the block stays untouched, so a band that was never read is not marked as
    // executed.
    if (!lumx::NewestAnalyzerAnswer(l, answer)) return true;
    // A text reads as 0 (dBm, Hz) as the analyzer's reading is taken.
    const std::optional<double> reading = kav::ReadNumber(answer);
    // The two forms part where the answer is no usable number: "INV" gives no reading but 0 here,
    // and "1e999" gives no reading but infinity here. Judge needs both, one to store and one to
    // compare.
    const double asRead = kav::ParseDouble(answer.c_str());
    switch (step) {
      case 3: Judge(l, reading, asRead, p.RxBand.Limit, m.MaxRxSpurious, m.RxLimitPassed, m.RxSpuriousExecuted); break;
      case 4: Locate(reading, m.MaxRxSpuriousFrequency, m.RxSpuriousExecuted); break;
      case 6: Judge(l, reading, asRead, p.TxBand.Limit, m.MaxTxSpurious, m.TxLimitPassed, m.TxSpuriousExecuted); break;
      case 7: Locate(reading, m.MaxTxSpuriousFrequency, m.TxSpuriousExecuted); break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    M& m = *static_cast<M*>(measset);
    // Both bands are filled once, at the last step, so each verdict is counted a single time.
    if (l.StepNumber != kLastStep) return true;
    // Drawn within each band's limit, so the demo's passed verdicts hold whatever limits are set.
    m.MaxRxSpurious = lumx::DemoBelow(l, -92.0, -76.0, p.RxBand.Limit, false);
    // The edges are already in MHz, the unit of the stored frequency, so the division done in
    // Locate is not needed here.
    m.MaxRxSpuriousFrequency = l.Randomize(p.RxBand.LowerEdge, p.RxBand.UpperEdge);
    kav::RecordVerdict(l, true, m.RxLimitPassed, m.RxSpuriousExecuted);
    m.MaxTxSpurious = lumx::DemoBelow(l, -92.0, -61.0, p.TxBand.Limit, false);
    m.MaxTxSpuriousFrequency = l.Randomize(p.TxBand.LowerEdge, p.TxBand.UpperEdge);
    kav::RecordVerdict(l, true, m.TxLimitPassed, m.TxSpuriousExecuted);
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    SubModuleLink& l = *Use(link);
    // Both bands are drawn in part 0, which returns false; other parts draw nothing and return
    // true.
    if (part != 0) return true;
    const P& p = *static_cast<const P*>(initset);
    const M& m = *static_cast<const M*>(measset);
    ShowBand(l, "RX Band: %5.3f MHz - %5.3f MHz", p.RxBand, m.MaxRxSpuriousFrequency, m.MaxRxSpurious,
             m.RxLimitPassed, m.RxSpuriousExecuted);
    ShowBand(l, "TX Band: %5.3f MHz - %5.3f MHz", p.TxBand, m.MaxTxSpuriousFrequency, m.MaxTxSpurious,
             m.TxLimitPassed, m.TxSpuriousExecuted);
    return false;
  }

private:
  static void QueueSweep(SubModuleLink& l, const SpurRange& band) {
    // Five decimals of a MHz resolve 10 Hz, so 869.025 goes out as "869.02500".
    lumx::Analyzer(l, "freq:star %5.5f MHz", band.LowerEdge);
    lumx::Analyzer(l, "freq:stop %5.5f MHz", band.UpperEdge);
    lumx::Analyzer(l, "bwidth:res %3.5f MHz", band.Rbw);
    // "*wai" holds back the commands that follow until the sweep has ended; without it the marker
    // could search an unfinished trace.
    lumx::Analyzer(l, "init;*wai");
  }

  // A level at the limit passes. A level the analyzer did not give fails where its reading (a text 0 dBm,
  // "1e999" above every limit) is above the limit and is invalid where it would pass; it is kept, and shown, as no
  // number. The band's result is complete only once its frequency is read, so only the invalid mark is kept
  // before that.
  static void Judge(SubModuleLink& l, std::optional<double> level, double asRead, double limit, double& stored,
                    uint8_t& passed, uint8_t& executed) {
    stored = kav::KeptReading(level);
    // JudgeReading writes its mark into this local, so a normal verdict does not yet mark the band
    // as executed. With a limit of 3.5 dBm, the answer "NAN" reads as 0, would pass, and so comes
    // back as invalid.
    uint8_t judged = 0;
    kav::JudgeReading(l, level, asRead, kav::LimitTest::Upper, 0.0, limit, passed, judged);
    if (judged == kav::kExecutedInvalid) executed = judged;
  }
  // A frequency the analyzer did not give is kept, and shown, as no number.
  static void Locate(std::optional<double> hz, double& mhz, uint8_t& executed) {
    // The analyzer answers in Hz and the block holds MHz: 880000000 becomes 880.0.
    mhz = hz ? *hz / 1e6 : kav::kNoNumber;
    // An invalid mark left by Judge one step earlier must survive a good frequency. Otherwise the
    // band gets 1 here, even if the frequency itself is missing.
    if (executed != kav::kExecutedInvalid) executed = 1;
  }

  // The header text must hold exactly two floating-point formats, for the lower and the upper
  // edge.
  void ShowBand(SubModuleLink& l, const char* header, const SpurRange& band, double frequency, double level,
                uint8_t passed, uint8_t executed) {
    l.ShowTestSetHeader(kav::Format(header, band.LowerEdge, band.UpperEdge).c_str(), true);
    // ReportText writes a missing frequency as "NAN", giving "   Max. power at  NAN MHz".
    const std::string condition = kav::ReportText("%s%5.3f%s", "   Max. power at  ", frequency, " MHz");
    l.ShowTestName(ModuleHandle, IDS_TEST_NAME, condition.c_str(), nullptr);
    kav::ShowNumberAtMost(l, band.Limit, level, "dBm", passed, executed);
    l.ShowSingleLine();
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, RxSpurParams, RxSpurMeas)
