// "WCDMA Testpatterns A..H": lets the tester drive the phone's power with the TPC patterns A to H and judges how closely it follows, with the maximum and minimum power.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "ItemStrings.h"
#include "WcdmaMeasDialog.h"
#include "WcdmaMeasItem.h"
#include "WcdmaMeasSteps.h"
#include "WcdmaPatternsBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"

namespace {

using namespace wcdmapatterns;
using P = PatternsParams;
using M = PatternsMeas;
using kav::wmeas::Queue;
using kav::ParamType;
namespace dlg = kav::dlg;

constexpr uint32_t kDialogBits = 0xFFF;
constexpr int kLastStep = 84;

// The result part type of pattern K.
template <int K>
using ResultOf = std::conditional_t<K == 0, ResultA,
                                    std::conditional_t<(K < 3), ResultBC, std::conditional_t<(K < 6), ResultDEF, ResultGH>>>;

// Where a field of pattern K's result part lies, from the selection; a pattern not selected has none.
template <int K, size_t Offset>
size_t ResultField(const void* params) {
  const size_t at = ResultAt(static_cast<const P*>(params)->SelectedTests, K);
  return at != 0 ? at + Offset : kav::kNotPlaced;
}
template <int N>
int Elements(const void*) {
  return N;
}

const kav::Field kParamFields[] = {
    KAV_LONG(P, DownlinkChannel, "Downlink Channel", 10562),
    KAV_WMEAS_LEVEL_ROWS(P),
    KAV_FIELD(P, RfLevel, "RF Level", -50.6),
    KAV_FIELD(P, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, SelectedTests, "Selected Tests", 0xFFF),
    KAV_FIELD(P, MaxPowerLowerLimit, "Maximum Power Lower Limit", 19.0),
    KAV_FIELD(P, MaxPowerUpperLimit, "Maximum Power Upper Limit", 23.0),
    KAV_FIELD(P, MinPowerUpperLimit, "Minimum Power Upper Limit", -50.0),
    KAV_FIELD(P, StepTol0dB1, "Limit Stepsize 0dB 1 Step", 0.5),
    KAV_FIELD(P, StepTol0dB10, "Limit Stepsize 0dB 10 Steps", 1.0),
    KAV_FIELD(P, StepTol1dB1, "Limit Stepsize 1dB 1 Steps", 0.5),
    KAV_FIELD(P, StepTol1dB10, "Limit Stepsize 1dB 10 Steps", 2.0),
    KAV_FIELD(P, StepTol2dB1, "Limit Stepsize 2dB 1 Step", 1.0),
    KAV_FIELD(P, StepTol2dB10, "Limit Stepsize 2dB 10 Steps", 4.0),
    KAV_FIELD(P, StepTol2dB50, "Limit Stepsize 2dB 50 Steps", 4.0),
    KAV_FIELD(P, OperatingBandIndex, "Operating Band Index", 0),
};

#define KAV_PATTERN_ROWS(K, L)                                                                                        \
  kav::TailArray("Test Pattern " L " Absolute Values", ParamType::Double)                                             \
      .PlacedBy(ResultField<K, offsetof(ResultOf<K>, Absolute)>)                                                      \
      .SizedBy(Elements<kPoints[K]>),                                                                                 \
      kav::TailArray("Test Pattern " L " Relative Values", ParamType::Double)                                         \
          .PlacedBy(ResultField<K, offsetof(ResultOf<K>, Relative)>)                                                  \
          .SizedBy(Elements<kPoints[K] - 1>),                                                                         \
      kav::TailArray("Test Pattern " L " Limit Check", (K) < 3 ? ParamType::Bool : ParamType::Double)                 \
          .PlacedBy(ResultField<K, offsetof(ResultOf<K>, LimitCheck)>)                                                \
          .SizedBy(Elements<kPoints[K]>),                                                                             \
      kav::TailArray("Test Pattern " L " Maximum Accumulation Error", ParamType::Double)                              \
          .PlacedBy(ResultField<K, offsetof(ResultOf<K>, MaxAccError)>),                                              \
      kav::TailArray("Test Pattern " L " Maximum Accumulation Index", ParamType::Int32)                               \
          .PlacedBy(ResultField<K, offsetof(ResultOf<K>, MaxAccIndex)>),                                              \
      kav::TailArray("Test Pattern " L " Maximum Accumulation Passed", ParamType::Bool)                               \
          .PlacedBy(ResultField<K, offsetof(ResultOf<K>, MaxAccPassed)>),                                             \
      kav::TailArray("Test Pattern " L " Relative Error Passed", ParamType::Bool)                                     \
          .PlacedBy(ResultField<K, offsetof(ResultOf<K>, RelativePassed)>),                                           \
      kav::TailArray("Test Pattern " L " Absolutes Contains NAN", ParamType::Bool)                                    \
          .PlacedBy(ResultField<K, offsetof(ResultOf<K>, AbsoluteHasNan)>),                                           \
      kav::TailArray("Test Pattern " L " Relatives Contains NAN", ParamType::Bool)                                    \
          .PlacedBy(ResultField<K, offsetof(ResultOf<K>, RelativeHasNan)>),                                           \
      KAV_FLAG(M, Entries[K].Passed, "Test Pattern " L " Passed", 0),                                                 \
      KAV_FIELD(M, Entries[K].Executed, "Test Pattern " L " Executed", 0)

const kav::Field kMeasFields[] = {
    KAV_PATTERN_ROWS(0, "A"), KAV_PATTERN_ROWS(1, "B"), KAV_PATTERN_ROWS(2, "C"), KAV_PATTERN_ROWS(3, "D"),
    KAV_PATTERN_ROWS(4, "E"), KAV_PATTERN_ROWS(5, "F"), KAV_PATTERN_ROWS(6, "G"), KAV_PATTERN_ROWS(7, "H"),
    KAV_FIELD(M, MaxPower, "Maximum Power", 0),
    KAV_FLAG(M, MaxPowerPassed, "Maximum Power Passed", 0),
    KAV_FIELD(M, MaxPowerExecuted, "Maximum Power Executed", 0),
    KAV_FIELD(M, MinPower, "Minimum Power", 0),
    KAV_FLAG(M, MinPowerPassed, "Minimum Power Passed", 0),
    KAV_FIELD(M, MinPowerExecuted, "Minimum Power Executed", 0),
};
#undef KAV_PATTERN_ROWS

// What each pattern needs: its first step, its preparation, its texts and its graphs' scales.
struct Pattern {
  int firstStep;
  int prepStep;            // the preparation's first step
  const char* prepTarget;  // the target power the preparation sets; null: only the power control type
  const char* setCommand;
  int nameId, absTitleId, relTitleId;
  int absLines;
  double absMin, absMax, absStep, relLimit, relStep;
};
constexpr Pattern kPattern[kPatterns] = {
    {10, 8, "%i;CONF:UES:PCON:TPOW:VAL -10.0", "%i;CONF:BSS:TPC:PSET TA", IDS_PATTERN_A, IDS_GRAPH_A_ABS,
     IDS_GRAPH_A_REL, 17, -20, 0, 2, 2, 0.5},
    {18, -1, nullptr, "%i;CONF:BSS:TPC:PSET TB", IDS_PATTERN_B, IDS_GRAPH_B_ABS, IDS_GRAPH_B_REL, 21, -20, 10, 2, 2, 0.5},
    {28, 26, "%i;CONF:UES:PCON:TPOW:VAL 0.0", "%i;CONF:BSS:TPC:PSET TC", IDS_PATTERN_C, IDS_GRAPH_C_ABS,
     IDS_GRAPH_C_REL, 17, -20, 10, 2, 2, 0.5},
    {38, 36, "%i;CONF:UES:PCON:TPOW:VAL -10.0", "%i;CONF:BSS:TPC:PSET TD", IDS_PATTERN_D, IDS_GRAPH_D_ABS,
     IDS_GRAPH_D_REL, 17, -20, 30, 5, 2, 0.5},
    {48, 46, "%i;CONF:UES:PCON:TPOW:VAL MAX", "%i;CONF:BSS:TPC:PSET TE", IDS_PATTERN_E, IDS_GRAPH_E_ABS,
     IDS_GRAPH_E_REL, 21, -60, 30, 5, 2, 0.5},
    {57, 56, nullptr, "%i;CONF:BSS:TPC:PSET TF", IDS_PATTERN_F, IDS_GRAPH_F_ABS, IDS_GRAPH_F_REL, 21, -60, 30, 5, 2, 0.5},
    {67, 65, "%i;CONF:UES:PCON:TPOW:VAL 25.0", "%i;CONF:BSS:TPC:PSET TG", IDS_PATTERN_G, IDS_GRAPH_G_ABS,
     IDS_GRAPH_G_REL, 21, -60, 30, 5, 4, 1},
    {76, 75, nullptr, "%i;CONF:BSS:TPC:PSET TH", IDS_PATTERN_H, IDS_GRAPH_H_ABS, IDS_GRAPH_H_REL, 21, -60, 30, 5, 4, 1},
};

// The points of a result part type.
template <class R>
constexpr int PointsOf = static_cast<int>(std::extent_v<decltype(R::Absolute)>);

bool Selected(const P& p, int k) { return (p.SelectedTests & (1u << k)) != 0; }

// Runs `f` on pattern k's result part when the pattern is selected.
template <class F>
void WithResult(const P& p, void* measset, int k, F&& f) {
  const size_t at = ResultAt(p.SelectedTests, k);
  if (at == 0) return;
  uint8_t* base = static_cast<uint8_t*>(measset) + at;
  switch (k) {
    case 0: f(*reinterpret_cast<ResultA*>(base)); break;
    case 1:
    case 2: f(*reinterpret_cast<ResultBC*>(base)); break;
    case 3:
    case 4:
    case 5: f(*reinterpret_cast<ResultDEF*>(base)); break;
    default: f(*reinterpret_cast<ResultGH*>(base)); break;
  }
}

// The pattern whose steps `step` belongs to (its offset in `offset`), or -1.
int PatternOfStep(int step, int& offset) {
  for (int k = 0; k < kPatterns; ++k)
    if (step >= kPattern[k].firstStep && step < kPattern[k].firstStep + 8) {
      offset = step - kPattern[k].firstStep;
      return k;
    }
  return -1;
}

// The demo's absolute powers of pattern k: a level that moves along the pattern, each point spread around it.
template <class R>
void DemoAbsolute(SubModuleLink& l, int k, R& r) {
  constexpr int n = PointsOf<R>;
  const struct {
    double start, spread, change, bound;
  } kGen[kPatterns] = {{0, 0, 0, 0},        {-10.0, 0.05, 1.0, 0},  {0.0, 0.05, -1.0, 0},  {-10.0, 0.2, 1.0, 22.0},
                       {22.0, 0.2, -1.0, -58.0}, {-58.0, 0.2, 1.0, 22.0}, {22.0, 0.2, -2.0, -58.0}, {-58.0, 0.2, 2.0, 22.0}};
  const auto& g = kGen[k];
  double v = g.start;
  for (int i = 0; i < n; ++i) {
    if (k == 0) {
      r.Absolute[i] = l.Randomize(-10.2, -9.8);
      continue;
    }
    r.Absolute[i] = l.Randomize(v - g.spread, v + g.spread);
    if (k < 3) {
      if (i % 5 == 4) v += g.change;
    } else if (g.change > 0 ? v < g.bound : v > g.bound) {
      v += g.change;
    }
  }
}

class myTestItem : public kav::wmeas::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(M));
    return static_cast<int32_t>(wcdmapatterns::MeasSize(static_cast<const P*>(initset)->SelectedTests));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& l = *Link;
    const int step = l.StepNumber;
    if (step < 0 || step > kLastStep) return true;
    l.ItemDone = false;
    if (kav::wmeas::QueueOpeningStep(l, ModuleHandle, step, {p.OperatingBandIndex, p.DownlinkChannel}, BandAlreadySet))
      return true;
    auto level = [&l](const char* format, double value) { Queue(l, kav::Format(format, value)); };
    if (step == 6) {
      if (!(p.SelectedTests & SkipChannelSetup)) {
        Queue(l, "%i;CONF:UES:PCON:TPOW:REF TPOW");
        QueueCommonLevels(p);
        level("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset);
        level("%%i;CONF:BSS:PHYS:LEV:DPDC %3.2f", p.DpdchLevel);
      }
      level("%%i;CONF:BSS:OPOW %3.2f", p.RfLevel);
      return true;
    }
    if (step == 7) {
      Queue(l, "%i;LEV:MODE AUT");
      QueueLoss(p);
      Queue(l, kav::Format("%%i;CONF:POW:XSL:STEP:DELT:LIM:SYMM:VAL %3.2f,%3.2f,%3.2f,%3.2f,%3.2f,%3.2f,%3.2f",
                           p.StepTol0dB1, p.StepTol1dB1, p.StepTol2dB1, p.StepTol0dB10, p.StepTol1dB10, p.StepTol2dB10,
                           p.StepTol2dB50));
      return true;
    }
    if (step == kLastStep) {
      Queue(l, "%i;CONF:BSS:TPC:PTYP CLOP");
      Queue(l, "%i;CONF:BSS:TPC:PSET SET1");
      l.ItemDone = true;
      return true;
    }
    for (int k = 0; k < kPatterns; ++k) {
      const Pattern& pat = kPattern[k];
      // A preparation of the power control type alone takes one step, a target power two.
      const int prepSteps = pat.prepTarget == nullptr ? 1 : 2;
      if (pat.prepStep < 0 || step < pat.prepStep || step >= pat.prepStep + prepSteps) continue;
      // A pattern starts from where its predecessor left the phone; without it, the start is set here.
      const bool needed = k == 0 ? (Selected(p, 0) || Selected(p, 1)) : (Selected(p, k) && !Selected(p, k - 1));
      if (!needed) return true;
      if (pat.prepTarget == nullptr) {
        Queue(l, "%i;CONF:BSS:TPC:PTYP ALL0");
      } else if (step == pat.prepStep) {
        Queue(l, pat.prepTarget);
        Queue(l, "%i;CONF:UES:PCON:TPOW:REF TPOW");
        Queue(l, "%i;CONF:BSS:TPC:PTYP CLOP");
        Queue(l, "%i;CONF:BSS:TPC:PSET SET1");
      } else {
        Queue(l, "%i;CONF:NPOW:CONT 1,SING,NONE,NONE");
        Queue(l, "%i;READ:NPOW?");
      }
      return true;
    }
    int offset = 0;
    const int k = PatternOfStep(step, offset);
    if (k < 0 || !Selected(p, k)) return true;
    static const char* const kPatternCommands[8] = {nullptr,
                                                    "%i;CONF:BSS:TPC:RPAT ON",
                                                    "%i;FETC:POW:XSL:ABS?",
                                                    "%i;FETC:POW:XSL:DELT?",
                                                    "%i;FETC:POW:XSL:MAER?",
                                                    "%i;CALC:POW:XSL:DELT:MATC:LIM?",
                                                    "%i;CALC:ARR:POW:XSL:DELT:MATC:LIM?",
                                                    "%i;CALC:POW:XSL:MAER:MATC:LIM?"};
    if (offset == 0) {
      Queue(l, kPattern[k].setCommand);
      Queue(l, "%i;INIT:POW:XSL;*OPC?");
    } else {
      Queue(l, kPatternCommands[offset]);
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    auto& l = *Link;
    const int step = l.StepNumber;
    ClearLocations(m);
    if (step == 1) ForgetRuleReadings();
    if (kav::wmeas::EvaluateOpeningStep(l, ModuleHandle, step, {p.OperatingBandIndex, p.DownlinkChannel}, p.Connector,
                                        BandAlreadySet))
      return true;
    if (step == kLastStep) {
      Powers(p, m, false);
      return true;
    }
    int offset = 0;
    const int k = PatternOfStep(step, offset);
    if (k < 0) return true;
    WithResult(p, measset, k, [&](auto& r) { Evaluate(m.Entries[k], r, offset, ruleReadings_[k]); });
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    auto& l = *Link;
    const int step = l.StepNumber;
    ClearLocations(m);
    if (step == 1) p.Connector = 1;
    if (step == 3) BandAlreadySet = false;
    if (step == kLastStep) Powers(p, m, true);
    int offset = 0;
    const int k = PatternOfStep(step, offset);
    if (k < 0) return true;
    WithResult(p, measset, k, [&](auto& r) {
      constexpr int n = PointsOf<std::remove_cvref_t<decltype(r)>>;
      PatternEntry& e = m.Entries[k];
      switch (offset) {
        case 2: DemoAbsolute(l, k, r); break;
        case 3:
          for (int i = 1; i < n; ++i) r.Relative[i - 1] = r.Absolute[i] - r.Absolute[i - 1];
          break;
        case 4:
          r.MaxAccError = l.Randomize(0.2, 0.7);
          r.MaxAccIndex = 0;
          break;
        case 5: r.RelativePassed = 1; break;
        case 6:
          for (int i = 1; i < n; ++i) r.LimitCheck[i - 1] = 1;
          break;
        case 7:
          r.MaxAccPassed = 1;
          kav::RecordVerdict(l, true, e.Passed, e.Executed);
          break;
        default: break;
      }
    });
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    auto& l = *Link;
    auto text = [this](int id) { return kav::LoadString(ModuleHandle, id); };
    const std::string header = kav::Format(text(IDS_HEADER).c_str(), p.AttenuationIn, p.AttenuationOut);
    if (part >= 0 && part < kPatterns) {
      const int k = part;
      WithResult(p, measset, k, [&](auto& r) {
        constexpr int n = PointsOf<std::remove_cvref_t<decltype(r)>>;
        const PatternEntry& e = m.Entries[k];
        l.ShowTestSetHeader(header.c_str(), true);
        l.ShowTestName(ModuleHandle, kPattern[k].nameId, nullptr, nullptr);
        kav::ShowVerdict(l, e.Passed != 0, e.Executed);
        const std::string at = e.Executed == kav::kExecuted ? kav::Format(text(IDS_AT_INDEX).c_str(), r.MaxAccIndex) : "";
        l.ShowTestName(ModuleHandle, IDS_MAX_ACC_ERROR, at.c_str(), nullptr);
        kav::ShowNumber(l, r.MaxAccError, "dB", kav::kNoVerdict, e.Executed);
        if (e.Executed == kav::kExecuted) {
          for (int i = 0; i < n - 1; ++i) {
            if (r.LimitCheck[i] != 0) continue;
            const std::string range = kav::Format(text(IDS_INDEX_RANGE).c_str(), i, i + 1);
            l.ShowTestName(ModuleHandle, IDS_LEVEL_STEP, range.c_str(), nullptr);
            kav::ShowNumber(l, r.Relative[i], "dB", kav::kNoVerdict, e.Executed);
          }
        }
        l.ShowSingleLine();
      });
      return false;
    }
    if (part == kPatterns) {
      if (p.SelectedTests & MaxPowerTest) {
        l.ShowTestSetHeader(header.c_str(), true);
        l.ShowTestName(ModuleHandle, IDS_MAX_POWER, nullptr, nullptr);
        kav::ShowNumberInRange(l, p.MaxPowerLowerLimit, p.MaxPowerUpperLimit, m.MaxPower, "dBm", m.MaxPowerPassed,
                               m.MaxPowerExecuted);
        l.ShowSingleLine();
      }
      if (p.SelectedTests & MinPowerTest) {
        l.ShowTestSetHeader(header.c_str(), true);
        l.ShowTestName(ModuleHandle, IDS_MIN_POWER, nullptr, nullptr);
        kav::ShowNumberAtMost(l, p.MinPowerUpperLimit, m.MinPower, "dBm", m.MinPowerPassed, m.MinPowerExecuted);
        l.ShowSingleLine();
      }
    }
    // Parts past the last end the report as the last one does.
    return true;
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part < 0 || part >= kPatterns) return true;
    const int k = part;
    if (!(p.SelectedTests & WithGraphics)) return k == kPatterns - 1;
    WithResult(p, measset, k, [&](auto& r) {
      constexpr int n = PointsOf<std::remove_cvref_t<decltype(r)>>;
      const Pattern& pat = kPattern[k];
      const std::string subtitle =
          kav::Format(kav::LoadString(ModuleHandle, IDS_GRAPH_CONDITION).c_str(), static_cast<int>(p.DownlinkChannel),
                      p.AttenuationIn, p.AttenuationOut);
      const bool measured = m.Entries[k].Executed != 0;
      auto graph = [&](int titleId, int lines, double xMax, graphaxis y, const double* values, int count) {
        graphaxis x{0.0, xMax, 10.0, "%2.0f"};
        const std::string title = kav::LoadString(ModuleHandle, titleId);
        kav::Rect area;
        if (Link->ShowGraphicGrid(area, lines, &x, &y, title.c_str(), subtitle.c_str()) && measured)
          Link->ShowGraphicCurve(area, values, count, &y);
      };
      graph(pat.absTitleId, pat.absLines, n, graphaxis{pat.absMin, pat.absMax, pat.absStep, "%3.1f dB"}, r.Absolute, n);
      graph(pat.relTitleId, 11, n - 1, graphaxis{-pat.relLimit, pat.relLimit, pat.relStep, "%3.1f dB"}, r.Relative, n - 1);
    });
    return k == kPatterns - 1;
  }

  void ConfigureTest(void* initset) override {
    auto* block = static_cast<P*>(initset);
    P working = *block;
    working.OperatingBandIndex = kav::wmeas::BandForList(working.OperatingBandIndex);
    const dlg::Binding tests = Bind("Selected Tests");

    dlg::DialogModel tolerances(ModuleHandle, IDD_TOLERANCES, IDD_TOLERANCES);
    tolerances.Picture(-1, kav::wmeas::IDB_PICTURE);
    // Two tables: each limit under the head of its column, on the row of its label.
    const auto table = [&tolerances](int group, std::initializer_list<int> heads) {
      tolerances.Group(-1, group);
      const int row = tolerances.Row();
      tolerances.Gap(row);
      for (int head : heads) tolerances.Label(-1, head).y = row;
    };
    // A row of limits, the columns it has no edit in (id 0) left empty.
    const auto limits = [this, &tolerances](int label, std::initializer_list<std::pair<int, const char*>> cells) {
      const int row = tolerances.Row();
      tolerances.Label(-1, label).y = row;
      for (const auto& [id, key] : cells) {
        if (id == 0) tolerances.Gap(row);
        else tolerances.Double(id, Bind(key)).y = row;
      }
    };
    table(IDS_LBL_AVERAGE_TOLERANCES, {IDS_LBL_0DB, IDS_LBL_1DB, IDS_LBL_2DB});
    limits(IDS_LBL_SINGLE_STEP, {{133, "Limit Stepsize 0dB 1 Step"}, {140, "Limit Stepsize 1dB 1 Steps"},
                                 {141, "Limit Stepsize 2dB 1 Step"}});
    limits(IDS_LBL_10_STEPS, {{134, "Limit Stepsize 0dB 10 Steps"}, {142, "Limit Stepsize 1dB 10 Steps"},
                              {143, "Limit Stepsize 2dB 10 Steps"}});
    limits(IDS_LBL_50_STEPS, {{0, nullptr}, {0, nullptr}, {144, "Limit Stepsize 2dB 50 Steps"}});
    table(IDS_LBL_POWER_TOLERANCES, {IDS_LBL_LOWER_LIMIT, IDS_LBL_UPPER_LIMIT});
    limits(IDS_LBL_MAX_POWER, {{5014, "Maximum Power Lower Limit"}, {5015, "Maximum Power Upper Limit"}});
    limits(IDS_LBL_MIN_POWER, {{0, nullptr}, {5016, "Minimum Power Upper Limit"}});
    tolerances.Button(kav::IDOK, IDS_LBL_OK, kav::IDOK);

    dlg::DialogModel model(ModuleHandle, IDD_CONFIGURATION, IDD_CONFIGURATION);
    kav::wmeas::MeasDialogRoutines routines(model, Cell(), kav::wmeas::kFamilyWeights, AttTakenFromTable(false));
    routines.SignalGroup(IDS_LBL_BS_SIGNAL, IDS_LBL_RF_CHANNEL);
    model.Label(-1, IDS_LBL_RF_LEVEL);
    model.Double(7006, Bind("RF Level"));
    routines.ChannelLevels(IDS_LBL_CHANNEL_CONFIGURATION, IDS_LBL_SKIP, tests, SkipChannelSetup);
    routines.OffsetAndBudget(IDS_LBL_DPCCH_OFFSET, Bind("DPCCH DPDCH Offset"));
    const struct {
      int id, text;
    } patterns[kPatterns] = {{5000, IDS_LBL_PATTERN_A}, {5001, IDS_LBL_PATTERN_B}, {5002, IDS_LBL_PATTERN_C},
                             {5004, IDS_LBL_PATTERN_D}, {5003, IDS_LBL_PATTERN_E}, {5006, IDS_LBL_PATTERN_F},
                             {5005, IDS_LBL_PATTERN_G}, {5007, IDS_LBL_PATTERN_H}};
    // The patterns with their limits, and the power tests, stand apart from the channel levels, each
    // in a frame of their own.
    model.Group(-1, 0, "");
    for (int k = 0; k < kPatterns; ++k) model.Bit(patterns[k].id, patterns[k].text, tests, 1u << k);
    model.Button(5013, IDS_LBL_LIMITS, 0).onClick = [&tolerances](dlg::DialogSession& s) { s.RunSubDialog(tolerances); };
    model.Group(-1, 0, "");
    model.Bit(5009, IDS_LBL_MAX_POWER_TEST, tests, MaxPowerTest);
    model.Bit(5010, IDS_LBL_MIN_POWER_TEST, tests, MinPowerTest);
    model.Bit(5011, IDS_LBL_GRAPHICS, tests, WithGraphics);
    routines.Closing({IDS_LBL_ATTENUATIONS, IDS_LBL_ATTENUATION_IN, IDS_LBL_ATTENUATION_OUT, IDS_LBL_DESCRIPTION,
                      IDS_LBL_OK, IDS_LBL_CANCEL},
                     Bind("Attenuation In"), Bind("Attenuation Out"), Bind("Description"));
    kav::wmeas::RunOverCopy(model, working, *block, kDialogBits);
  }

  bool BandAlreadySet = false;

private:
  // The address slots of the head are not kept: the parts' places follow from the selection.
  static void ClearLocations(M& m) {
    for (PatternEntry& e : m.Entries) e.Location = 0;
  }

  // What the pattern's rule reads beyond what the block keeps, where a value had no reading (the block keeps no
  // number): whether one of them was the tester's "NAN", which the rule itself marks invalid and leaves out of the
  // powers, and the last point as the rule reads it (a text 0, "1e999" +inf, an SCPI code the number it is). Taken by the
  // pattern's own fetches of this run; a pattern without them is judged from its block alone.
  struct RuleReading {
    bool absoluteNan = false, relativeNan = false;
    double last = 0.0;
  };
  std::optional<RuleReading> ruleReadings_[kPatterns];

  void ForgetRuleReadings() {
    for (auto& r : ruleReadings_) r.reset();
  }

  // One answer of a pattern's steps into its result part; a short answer stops the item and stores nothing.
  template <class R>
  void Evaluate(PatternEntry& e, R& r, int offset, std::optional<RuleReading>& rule) {
    constexpr int n = PointsOf<R>;
    auto& l = *Link;
    auto enough = [this, &l](size_t needed) { return kav::wmeas::HasParts(l, ModuleHandle, needed, IDS_TOO_FEW_VALUES); };
    const auto& parts = l.AnswerParts;
    // A value the tester did not give ("NAN", a text, no finite number) is kept as no number and marks the part.
    auto take = [&parts](int from, int to, double* into, uint8_t& unread, bool& nan) {
      unread = 0;
      nan = false;
      for (int i = from; i < to; ++i) {
        const std::optional<double> value = kav::ReadPart(parts, static_cast<size_t>(i));
        if (!value) unread = 1;
        if (kav::PartIsNan(parts, static_cast<size_t>(i))) nan = true;
        into[i - from] = kav::KeptReading(value);
      }
    };
    switch (offset) {
      case 2:
        if (!enough(n)) return;
        if (!rule) rule.emplace();
        take(0, n, r.Absolute, r.AbsoluteHasNan, rule->absoluteNan);
        rule->last = kav::PartNumber(parts, n - 1);
        break;
      case 3:
        if (!enough(n)) return;
        if (!rule) rule.emplace();
        take(1, n, r.Relative, r.RelativeHasNan, rule->relativeNan);
        break;
      case 4:
        if (!enough(2)) return;
        r.MaxAccError = kav::KeptPart(parts, 0);
        r.MaxAccIndex = kav::PartInt(parts, 1);
        break;
      case 5: r.RelativePassed = kav::NewestAnswer(l) == "OK" ? 1 : 0; break;
      case 6:
        if (!enough(n)) return;
        for (int i = 1; i < n; ++i) r.LimitCheck[i - 1] = kav::PartAt(parts, i) == "OK" ? 1 : 0;
        break;
      case 7: {
        r.MaxAccPassed = kav::NewestAnswer(l) == "OK" ? 1 : 0;
        const bool passed = r.MaxAccPassed && r.RelativePassed;
        const bool allRead = !(r.AbsoluteHasNan || r.RelativeHasNan);
        // The tester's pass over values it did not give is invalid, never passed; its fail stays failed, and is
        // marked invalid as well where the tester said "NAN".
        const bool nan = rule ? rule->absoluteNan || rule->relativeNan : !allRead;
        if (kav::RecordJudgement(l, passed, allRead, e.Passed, e.Executed) == kav::Verdict::Failed && nan) {
          e.Executed = kav::kExecutedInvalid;
          l.NanCount += 1;
        }
        break;
      }
      default: break;
    }
  }

  // The maximum power from the last points of D, F and H, the minimum from those of E and G, and their verdicts.
  // A pattern with the tester's "NAN" is left out and marks the power invalid, as the rule does; any other value
  // without a reading is taken as the rule reads it: a fail stays failed, a pass that rests on it is invalid.
  void Powers(const P& p, M& m, bool demo) {
    auto& l = *Link;
    m.MaxPower = -99.9;
    m.MinPower = 99.9;
    // The extremes as the rule reads the last points, and whether a pattern they are taken over had values the
    // tester did not give: the extreme of the others may then miss the true one.
    double maxJudged = m.MaxPower, minJudged = m.MinPower;
    bool maxUnread = false, minUnread = false;
    auto last = [&](int k, bool higher) {
      WithResult(p, &m, k, [&](auto& r) {
        constexpr int n = PointsOf<std::remove_cvref_t<decltype(r)>>;
        const std::optional<RuleReading>& rule = ruleReadings_[k];
        double& value = higher ? m.MaxPower : m.MinPower;
        double& judged = higher ? maxJudged : minJudged;
        uint8_t& executed = higher ? m.MaxPowerExecuted : m.MinPowerExecuted;
        if (!demo && (rule ? rule->absoluteNan : r.AbsoluteHasNan != 0)) {
          executed = kav::kExecutedInvalid;
          (higher ? maxUnread : minUnread) = true;
          return;
        }
        // D and E set the extreme, the later patterns only push it further. The extreme shown is taken over the last
        // points the tester gave only: one without a number is no power, and with none the extreme has none.
        const bool first = k == 3 || k == 4;
        const double end = r.Absolute[n - 1];
        if (kav::IsNoNumber(end)) {
          if (first) value = kav::kNoNumber;
        } else if (first || kav::IsNoNumber(value) || (higher ? end > value : end < value)) {
          value = end;
        }
        const double endJudged = !demo && rule ? rule->last : end;
        if (first || (higher ? endJudged > judged : endJudged < judged)) judged = endJudged;
        if (!demo && r.AbsoluteHasNan) (higher ? maxUnread : minUnread) = true;
        executed = kav::kExecuted;
      });
    };
    last(3, true);
    last(5, true);
    last(7, true);
    last(4, false);
    last(6, false);
    if (p.SelectedTests & MaxPowerTest) {
      const bool passed = p.MaxPowerLowerLimit <= maxJudged && maxJudged <= p.MaxPowerUpperLimit;
      if (demo) {
        m.MaxPowerPassed = passed ? 1 : 0;
        m.MaxPowerExecuted = kav::kExecuted;
      } else if (m.MaxPowerExecuted == kav::kExecuted) {
        kav::RecordJudgement(l, passed, !maxUnread, m.MaxPowerPassed, m.MaxPowerExecuted);
      } else {
        l.NanCount += 1;
      }
    }
    if (p.SelectedTests & MinPowerTest) {
      const bool passed = minJudged <= p.MinPowerUpperLimit;
      if (demo) {
        m.MinPowerPassed = passed ? 1 : 0;
        m.MinPowerExecuted = kav::kExecuted;
      } else if (m.MinPowerExecuted == kav::kExecuted) {
        kav::RecordJudgement(l, passed, !minUnread, m.MinPowerPassed, m.MinPowerExecuted);
      } else {
        l.NanCount += 1;
      }
    }
    if (!demo) ForgetRuleReadings();
  }

};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, PatternsParams, PatternsDefaultMeas)
