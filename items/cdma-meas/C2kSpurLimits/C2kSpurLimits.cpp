// "CDMA 2000 TX Spurious Emissions": a frequency range swept by the analyzer in windows sized by its sweep points, the highest maximum judged strictly below one constant limit.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "C2kSpurLimitsBlocks.h"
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

using c2kspurlimits::SpurLimitsMeas;
using c2kspurlimits::SpurLimitsParams;
using P = SpurLimitsParams;
using M = SpurLimitsMeas;
namespace lumx = kav::lumx;
namespace meas = kav::cdmameas;

enum : int { IDD_CONFIG = 9001, IDB_ANALYZER = 9000, IDC_PICTURE = 9002, IDC_RBW = 26004 };

const kav::Field kParamFields[] = {
    KAV_FIELD(P, SweepPoints, "Sweep Points", 8000),
    KAV_FLAG(P, LeaveLoop, "Leave Loop", 0).Keep(),
    KAV_FIELD(P, RfChannel, "RF Channel", 283),
    KAV_FIELD(P, BandClass, "Band Class", 0),
    KAV_FIELD(P, UePower, "UE Power", 0).Keep(),
    KAV_FIELD(P, UeTxFrequency, "UE Tx Frequency", 0).Keep(),
    KAV_FIELD(P, StartFrequency, "Start Frequency", 0.009),
    KAV_FIELD(P, StopFrequency, "Stop Frequency", 0.15),
    KAV_FIELD(P, MaximumSpan, "Maximum Span", 0).Keep(),
    KAV_FIELD(P, TempStartFrequency, "Temporary Start Frequency", 0).Keep(),
    KAV_FIELD(P, TempStopFrequency, "Temporary Stop Frequency", 0).Keep(),
    KAV_FIELD(P, RbwIndex, "RBW Index", 0),
    KAV_FIELD(P, Rbw, "RBW", 0.001),
    KAV_FIELD(P, SpuriousLimit, "Spurious Emission Limit:", -13.0),
    KAV_FIELD(P, LumxPathloss, "Lumx Pathloss", 16.8),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Lumx"),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, MaxSpurious, "Maximum Spurious", 0),
    KAV_FIELD(M, TempSpurious, "Temporary Spurious", 0),
    KAV_FIELD(M, MaxSpuriousFrequency, "Maximum Spurious Frequency", 0),
    KAV_FIELD(M, TempSpuriousFrequency, "Temporary Spurious Frequency", 0),
    KAV_FLAG(M, SpuriousExecuted, "Spurious Executed", 0),
    KAV_FLAG(M, SpuriousPassed, "Spurious Passed", 0),
};

// The resolution bandwidths of the list, in MHz, by list position.
constexpr double kRbwMhz[] = {0.001, 0.01, 0.03, 0.1, 0.3, 1.0};
constexpr const char* kRbwEntries[] = {"              1 kHz", "            10 kHz", "            30 kHz",
                                       "          100 kHz",   "          300 kHz",  "             1 MHz"};
static_assert(std::size(kRbwMhz) == std::size(kRbwEntries));

using lumx::Entry;
const lumx::DialogRow kRows[] = {
    {0, IDS_START, 7009, "Start Frequency", Entry::Number},
    {0, IDS_STOP, 7010, "Stop Frequency", Entry::Number},
    {0, IDS_RBW, IDC_RBW, "RBW Index", Entry::Choice, 0, false, false, false, 0, 0, kRbwEntries},
    {0, IDS_LIMIT, 7012, "Spurious Emission Limit:", Entry::Number},
    {0, IDS_PATHLOSS, 7011, "Lumx Pathloss", Entry::Number},
    {0, IDS_AUX_NAME, 7014, "AUX Device Name", Entry::Text, 9},
    {IDS_GROUP_DESCRIPTION, 0, 9019, "Description", Entry::Text, 39},
};
constexpr lumx::DialogSpec kDialog{IDD_CONFIG, IDS_CAPTION, IDC_PICTURE, IDB_ANALYZER, nullptr, kRows};

// A run before any window was read starts below every level the analyzer reports.
constexpr double kNoLevel = -400.0;
constexpr int kWindowStep = 8;
constexpr int kLastStep = 11;

class myTestItem : public lumx::AnalyzerItem<P, M, meas::Takes::Nothing> {
public:
  myTestItem() : AnalyzerItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION, kDialog) {}

  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    // The next window, until the last one has been queued.
    if (l.StepNumber == kLastStep && p.LeaveLoop == 0) l.StepNumber = kWindowStep;
    const int step = l.StepNumber;
    if (step < 0 || step >= kLastStep) return true;
    l.ItemDone = false;
    const std::string analyzer = kav::FieldText(p.AuxDeviceName);
    switch (step) {
      case 0:
        p.LeaveLoop = 0;
        lumx::NameAnalyzer(l, analyzer);
        for (const char* c : {"*rst", "rosc:sour int", "syst:disp:upd on", "*idn?"}) lumx::Analyzer(l, c);
        break;
      case 1:
        if (!meas::OnCdma2000Call(l)) kav::StopItemWithMessage(l, ModuleHandle, IDS_WRONG_STATE);
        break;
      case 3: meas::QueueTester(l, "%i;SIGN:STAT?"); break;
      case 4:
        lumx::NameAnalyzer(l, analyzer);
        lumx::Analyzer(l, "INIT:CONT OFF");
        break;
      case 7: FirstWindow(l, p); break;
      case kWindowStep:
        lumx::NameAnalyzer(l, analyzer);
        lumx::Analyzer(l, "freq:star %5.5f MHz", p.TempStartFrequency);
        lumx::Analyzer(l, "freq:stop %5.5f MHz", p.TempStopFrequency);
        lumx::Analyzer(l, "bwidth:res %5.5f MHz", p.Rbw);
        lumx::Analyzer(l, "init;*wai");
        if (lumx::AdvanceWindow(p.StopFrequency, p.MaximumSpan, p.TempStartFrequency, p.TempStopFrequency))
          p.LeaveLoop = 1;
        break;
      case 9:
        lumx::NameAnalyzer(l, analyzer);
        lumx::Analyzer(l, "calc1:mark1:max");
        lumx::Analyzer(l, "calc1:mark1:y?");
        break;
      case 10:
        lumx::NameAnalyzer(l, analyzer);
        lumx::Analyzer(l, "calc1:mark1:x?");
        break;
      default: break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    std::string answer;
    switch (l.StepNumber) {
      case 0: {
        m.SpuriousExecuted = m.SpuriousPassed = 0;
        m.MaxSpurious = m.TempSpurious = kNoLevel;
        unreadLevel_ = readLevel_ = false;
        ruleTemp_ = ruleMax_ = kNoLevel;
        // No identity at all counts as the larger model, as any other identity does.
        if (!lumx::NewestAnalyzerAnswer(l, answer)) answer.clear();
        p.SweepPoints = lumx::SweepPointsOf(answer);
        if (p.RbwIndex >= 0 && p.RbwIndex < static_cast<int32_t>(std::size(kRbwMhz))) p.Rbw = kRbwMhz[p.RbwIndex];
        break;
      }
      case 3:
        if (kav::NewestAnswer(l) != "CEST") kav::StopItemWithMessage(l, ModuleHandle, IDS_NOT_IN_CALL);
        break;
      case 9:
        if (lumx::NewestAnalyzerAnswer(l, answer)) {
          // A text reads as 0 dBm, as the analyzer's reading is taken; the maximum then rests on no measurement.
          // Such a level is kept as no number.
          const std::optional<double> level = kav::ReadNumber(answer);
          m.TempSpurious = kav::KeptReading(level);
          if (!level) unreadLevel_ = true;
          else readLevel_ = true;
          ruleTemp_ = kav::ParseDouble(answer.c_str());
        }
        break;
      case 10:
        if (!lumx::NewestAnalyzerAnswer(l, answer)) break;
        if (const std::optional<double> hz = kav::ReadNumber(answer)) m.TempSpuriousFrequency = *hz / 1e6;
        else m.TempSpuriousFrequency = kav::kNoNumber;
        // On equal levels the earlier window's maximum stays. The maximum shown comes from the levels the analyzer
        // gave; the verdict's from every level as it reads.
        if (ruleTemp_ > ruleMax_) ruleMax_ = ruleTemp_;
        if (!kav::IsNoNumber(m.TempSpurious) && m.TempSpurious > m.MaxSpurious) {
          m.MaxSpurious = m.TempSpurious;
          m.MaxSpuriousFrequency = m.TempSpuriousFrequency;
        }
        break;
      case kLastStep:
        // Without a level given in any window there is no maximum to show, only the start mark.
        if (!readLevel_) m.MaxSpurious = m.MaxSpuriousFrequency = kav::kNoNumber;
        // A maximum at the limit fails. The verdict is the maximum's as the levels read (a text 0 dBm, "1e999"
        // above every limit, "-1e999" below the start); a pass over a window whose level was not given is invalid.
        kav::RecordJudgement(l, ruleMax_ < p.SpuriousLimit, !unreadLevel_, m.SpuriousPassed,
                             m.SpuriousExecuted);
        break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    if (l.StepNumber == 0) {
      p.BandClass = 0;
      p.Rbw = 0.03;
      p.RbwIndex = 2;
      p.SweepPoints = lumx::kLargeModelPoints;
    } else if (l.StepNumber == kLastStep) {
      // Drawn below the limit, so the demo's passed verdict holds whatever limit is set.
      m.MaxSpurious = lumx::DemoBelow(l, -74.0, -32.2, p.SpuriousLimit, true);
      m.MaxSpuriousFrequency = l.Randomize(p.StartFrequency, p.StopFrequency);
      kav::RecordVerdict(l, true, m.SpuriousPassed, m.SpuriousExecuted);
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    SubModuleLink& l = *Use(link);
    if (part != 0) return true;
    const P& p = *static_cast<const P*>(initset);
    const M& m = *static_cast<const M*>(measset);
    const std::string condition = kav::ReportText("%s%5.3f%s", " Max. power at  ", m.MaxSpuriousFrequency, " MHz");
    l.ShowTestName(ModuleHandle, IDS_TEST_NAME, condition.c_str(), nullptr);
    kav::ShowNumberAtMost(l, p.SpuriousLimit, m.MaxSpurious, " dBm", m.SpuriousPassed, m.SpuriousExecuted);
    l.ShowSingleLine();
    return false;
  }

private:
  // The range check and the first window: a range in the wrong order, or one the windows cannot cover (a
  // resolution bandwidth that is not positive, or windows too narrow for the range), is refused before a sweep.
  void FirstWindow(SubModuleLink& l, P& p) {
    if (p.StopFrequency < p.StartFrequency) {
      kav::StopItemWithMessage(l, ModuleHandle, IDS_EDGES);
      return;
    }
    p.MaximumSpan = p.SweepPoints * p.Rbw / 4.0;
    if (!lumx::WindowsFit(p.StartFrequency, p.StopFrequency, p.MaximumSpan)) {
      kav::StopItemWithMessage(l, ModuleHandle, IDS_WINDOWS);
      return;
    }
    lumx::FirstWindow(p.StartFrequency, p.StopFrequency, p.MaximumSpan, p.TempStartFrequency, p.TempStopFrequency);
  }
  // A window of this run whose level the analyzer did not give, and one whose level it gave.
  bool unreadLevel_ = false;
  bool readLevel_ = false;
  // The latest window's level and the maximum as the levels read, unread ones included.
  double ruleTemp_ = kNoLevel;
  double ruleMax_ = kNoLevel;
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SpurLimitsParams, SpurLimitsMeas)
