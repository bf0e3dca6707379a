// "CDMA 2000 RX Spurious Emissions 2": the auxiliary analyzer sweeps a range outside the phone's bands in segments it can resolve, and the highest marker level is judged against an upper limit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "C2kRxSpur2Blocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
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

enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 9000, IDC_PICTURE = 9000, IDC_PREDEFINED = 26004, IDC_STATIC = -1 };
enum : int { IDC_LOWER = 7001, IDC_UPPER = 7002, IDC_RBW = 25005, IDC_LIMIT = 7010, IDC_LOSS = 7015, IDC_AUX = 7014,
             IDC_DESCRIPTION = 9019 };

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
  int32_t index;
  Range slot[kSlots - 1];
};
constexpr ExtraRanges kExtraRanges[] = {
    {11, {{888.9875, 893.0125}, {900.9875, 915.0125}, {888.9875, 893.0125}, {900.9875, 915.0125}}},
    {17, {{419.975, 450.0}, {459.99, 479.0}, {429.975, 460.0}, {469.99, 489.0}}},
    {33, {{823.975, 851.0}, {0.0, 0.0}, {900.975, 935.0}, {0.0, 0.0}}},
};

// The extra range of `slot` (1 to 4) for the predefined test, or null when the test has none there.
const Range* ExtraRange(int32_t index, int slot) {
  if (slot < 1 || slot >= kSlots) return nullptr;
  for (const ExtraRanges& e : kExtraRanges)
    if (e.index == index) return e.slot[slot - 1].to > 0.0 ? &e.slot[slot - 1] : nullptr;
  return nullptr;
}

// ---------------------------------------------------------------- analyzer answers

// The newest answer of the analyzer read as a number; false when there is none or it holds no number, so the
// step stores nothing rather than reading before the list or taking text for 0 dBm.
bool NewestAnalyzerNumber(const SubModuleLink& link, double& value) {
  const int32_t count = link.Aux1AnswerCount;
  if (count < 1 || static_cast<size_t>(count) > link.Aux1Answers.size()) return false;
  const std::string& answer = link.Aux1Answers[static_cast<size_t>(count) - 1];
  const kav::StringList parts{answer.substr(0, answer.find_first_of(",;"))};
  if (!meas::PartHoldsNumber(parts, 0)) return false;
  value = kav::PartNumber(parts, 0);
  return true;
}

// The identity's sweep points: the analyzer resolves so many points per segment.
int32_t SweepPointsOf(const std::string& identity) {
  if (identity.find("Lump") != std::string::npos) return 8000;
  if (identity.find("Lumk") != std::string::npos) return 32000;
  return 30000;
}

// ---------------------------------------------------------------- the dialog's predefined tests

enum class Edges { Upper, Lower, Both };
struct Preset {
  int textId;
  double lower, upper, rbw, limit;
  Edges compared;  // the edges that matching the typed values looks at
};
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
static_assert(std::size(kPresets) == 40);

constexpr long At(size_t offset) { return static_cast<long>(offset); }

// The first predefined test whose compared edges, resolution bandwidth and limit the typed values hold exactly;
// 0 (user defined) when none does.
int MatchingPreset(const DialogSession& s) {
  const double lower = s.WorkingField<double>(At(offsetof(P, LowerFrequency)));
  const double upper = s.WorkingField<double>(At(offsetof(P, UpperFrequency)));
  const double rbw = s.WorkingField<double>(At(offsetof(P, Rbw)));
  const double limit = s.WorkingField<double>(At(offsetof(P, Limit)));
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    const Preset& t = kPresets[i];
    const bool lowerOk = t.compared == Edges::Upper || lower == t.lower;
    const bool upperOk = t.compared == Edges::Lower || upper == t.upper;
    if (lowerOk && upperOk && rbw == t.rbw && limit == t.limit) return static_cast<int>(i) + 1;
  }
  return 0;
}
void SelectMatching(DialogSession& s) { s.Select(IDC_PREDEFINED, MatchingPreset(s)); }

// ---------------------------------------------------------------- the item

constexpr int kLoopStart = 8, kLoopEnd = 11, kLastStep = 16;

class myTestItem : public kav::TableItem<P, M> {
public:
  myTestItem() : TableItem(kParamFields, kMeasFields) {}

  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }
  const char* GetDescription(void* initset) override {
    return kav::DescriptionForEditor(ModuleHandle, IDS_DEFAULT_DESCRIPTION, static_cast<const P*>(initset)->Description,
                                     description_);
  }
  // The analyzer's path loss is the item's own insertion loss: nothing of the tester's settings applies.
  void CommonSettings(void*, void*) override {}

  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    l.Aux1DeviceName = kav::FieldText(p.AuxDeviceName);
    if (l.StepNumber == kLoopEnd && !p.LeaveLoop) l.StepNumber = kLoopStart;
    const int step = l.StepNumber;
    l.ItemDone = false;
    switch (step) {
      case 0:
        // A NaN or endless edge from a file is no range either.
        if (!(p.LowerFrequency <= p.UpperFrequency) || !std::isfinite(p.LowerFrequency) ||
            !std::isfinite(p.UpperFrequency)) {
          kav::StopItemWithMessage(l, ModuleHandle, IDS_EDGES_REVERSED);
          return true;
        }
        // A segment's width follows the bandwidth: without one the sweep would never reach the upper edge.
        if (!(p.Rbw > 0.0) || !std::isfinite(p.Rbw)) {
          kav::StopItemWithMessage(l, ModuleHandle, IDS_NO_RBW);
          return true;
        }
        p.LeaveLoop = 0;
        Queue(l, "*rst");
        Queue(l, "*idn?");
        break;
      case 1:
        Queue(l, "rosc:sour int");
        Queue(l, "syst:disp:upd on");
        Queue(l, kav::Format("display:trace1:y:rlevel:offset %3.1f dB", p.InsertionLoss));
        Queue(l, "display:trace:y:rlevel -30 dBm");
        Queue(l, kav::Format("swe:poin %d", p.SweepPoints + 1));
        Queue(l, "det:func rms");
        Queue(l, "inp:coup dc");
        Queue(l, "init:cont off");
        break;
      case 2: SweepExtra(l, p, 1); break;
      case 3: MarkerLevel(l, p, 1); break;
      case 4: MarkerFrequency(l, p, 1); break;
      case 5: SweepExtra(l, p, 2); break;
      case 6: MarkerLevel(l, p, 2); break;
      case 7:
        MarkerFrequency(l, p, 2);
        p.TemporaryStartFrequency = p.LowerFrequency;
        p.MaximumSpan = p.SweepPoints * p.Rbw / 4.0;
        p.TemporaryStopFrequency = std::min(p.TemporaryStartFrequency + p.MaximumSpan, p.UpperFrequency);
        break;
      case kLoopStart:
        Sweep(l, p, p.TemporaryStartFrequency, p.TemporaryStopFrequency);
        if (p.TemporaryStopFrequency == p.UpperFrequency) {
          p.LeaveLoop = 1;
        } else {
          // A span too small to move the stop (a zero-point analyzer, a tiny bandwidth against a high edge) would
          // sweep the same segment for ever: the rest of the range is then the last segment.
          const double next = std::min(p.TemporaryStopFrequency + p.MaximumSpan, p.UpperFrequency);
          p.TemporaryStartFrequency = p.TemporaryStopFrequency;
          p.TemporaryStopFrequency = next > p.TemporaryStopFrequency ? next : p.UpperFrequency;
        }
        break;
      case 9:
        Queue(l, "calc1:mark1:max");
        Queue(l, "calc1:mark1:y?");
        break;
      case 10: Queue(l, "calc1:mark1:x?"); break;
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

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    switch (l.StepNumber) {
      case 0: {
        if (l.StepResult == 4) break;  // stopped before the analyzer was asked
        m.MaximumSpurious[0] = -400.0;
        m.LimitsPassed[0] = 1;
        const int32_t count = l.Aux1AnswerCount;
        const bool answered = count >= 1 && static_cast<size_t>(count) <= l.Aux1Answers.size();
        p.SweepPoints = SweepPointsOf(answered ? l.Aux1Answers[static_cast<size_t>(count) - 1] : std::string());
        break;
      }
      case 3: JudgeExtra(l, p, m, 1); break;
      case 4: ReadExtraFrequency(l, p, m, 1); break;
      case 6: JudgeExtra(l, p, m, 2); break;
      case 7: ReadExtraFrequency(l, p, m, 2); break;
      case 9: {
        double level = 0.0;
        if (NewestAnalyzerNumber(l, level)) {
          m.TemporaryMaximumSpurious = level;
          if (level > p.Limit) m.LimitsPassed[0] = 0;
        } else {
          // A segment without a level is not known to stay below the limit.
          m.LimitsPassed[0] = 0;
        }
        break;
      }
      case 10: {
        double hz = 0.0;
        if (m.TemporaryMaximumSpurious > m.MaximumSpurious[0] && NewestAnalyzerNumber(l, hz)) {
          m.MaximumSpurious[0] = m.TemporaryMaximumSpurious;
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
        m.SpuriousExecuted = 1;
        break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    M& m = *static_cast<M*>(measset);
    if (l.StepNumber == 0) {
      static_cast<P*>(initset)->SweepPoints = 32000;
    } else if (l.StepNumber == kLoopEnd) {
      for (int s = 0; s < kSlots; ++s) {
        // Drawn below the limit, so the demo passes whatever limit is set.
        m.MaximumSpurious[s] = l.Randomize(std::min(-92.0, p.Limit), std::min(-72.0, p.Limit));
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

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_PREDEFINED);
    std::vector<kav::dlg::Choice> choices{{IDS_USER_DEFINED, {}, 0}};
    for (size_t i = 0; i < std::size(kPresets); ++i)
      choices.push_back({kPresets[i].textId, {}, static_cast<int32_t>(i) + 1});
    model.Combo(IDC_PREDEFINED, Bind("Predefined Test Index"), choices).onChange = [](DialogSession& s) {
      const int entry = s.GetSelection(IDC_PREDEFINED);
      if (entry < 1 || entry > static_cast<int>(std::size(kPresets))) return;
      const Preset& t = kPresets[entry - 1];
      s.SetWorkingField<double>(At(offsetof(P, LowerFrequency)), t.lower);
      s.SetWorkingField<double>(At(offsetof(P, UpperFrequency)), t.upper);
      s.SetWorkingField<double>(At(offsetof(P, Rbw)), t.rbw);
      s.SetWorkingField<double>(At(offsetof(P, Limit)), t.limit);
    };
    // The list follows the typed values once a number is complete (12.0 may still become 12.05).
    const auto matched = [](int id) {
      return [id](DialogSession& s) {
        if (meas::CompleteNumber(s.GetText(id))) SelectMatching(s);
      };
    };
    model.Group(IDC_STATIC, IDS_GROUP_SPURIOUS);
    model.Label(IDC_STATIC, IDS_FROM);
    model.Double(IDC_LOWER, Bind("Lower Frequency")).onChange = matched(IDC_LOWER);
    model.Label(IDC_STATIC, IDS_TO);
    model.Double(IDC_UPPER, Bind("Upper Frequency")).onChange = matched(IDC_UPPER);
    model.Label(IDC_STATIC, IDS_RBW);
    model.Double(IDC_RBW, Bind("RBW")).onChange = matched(IDC_RBW);
    model.Label(IDC_STATIC, IDS_LIMIT);
    model.Double(IDC_LIMIT, Bind("Limit"), -100.0, 10.0).onChange = matched(IDC_LIMIT);
    model.Label(IDC_STATIC, IDS_INPUT_ATTENUATION);
    model.Double(IDC_LOSS, Bind("Insertion Loss"));
    model.Label(IDC_STATIC, IDS_AUX_NAME);
    model.Text(IDC_AUX, Bind("AUX Device Name"));
    model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    model.Text(IDC_DESCRIPTION, Bind("Description"));
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    model.onInit = SelectMatching;
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  static void Queue(SubModuleLink& l, const std::string& command) { l.Aux1Commands.push_back(command); }

  // A sweep ends without a query, so it is evaluated at once; the analyzer finishes it before the next answer.
  static void Sweep(SubModuleLink& l, double from, double to, double rbw) {
    Queue(l, kav::Format("freq:star %5.5f MHz", from));
    Queue(l, kav::Format("freq:stop %5.5f MHz", to));
    Queue(l, kav::Format("bwidth:res %5.5f MHz", rbw));
    Queue(l, "init;*wai");
  }
  static void Sweep(SubModuleLink& l, const P& p, double from, double to) { Sweep(l, from, to, p.Rbw); }
  static void SweepExtra(SubModuleLink& l, P& p, int slot) {
    const Range* r = ExtraRange(p.PredefinedTestIndex, slot);
    if (r == nullptr) return;
    p.TemporaryStartFrequency = r->from;
    p.TemporaryStopFrequency = r->to;
    Sweep(l, p, r->from, r->to);
  }
  static void MarkerLevel(SubModuleLink& l, const P& p, int slot) {
    if (ExtraRange(p.PredefinedTestIndex, slot) == nullptr) return;
    Queue(l, "calc1:mark1:max");
    Queue(l, "calc1:mark1:y?");
  }
  static void MarkerFrequency(SubModuleLink& l, const P& p, int slot) {
    if (ExtraRange(p.PredefinedTestIndex, slot) != nullptr) Queue(l, "calc1:mark1:x?");
  }

  // An extra range's level and verdict; one without a readable level fails.
  static void JudgeExtra(SubModuleLink& l, const P& p, M& m, int slot) {
    if (ExtraRange(p.PredefinedTestIndex, slot) == nullptr) return;
    double level = 0.0;
    const bool read = NewestAnalyzerNumber(l, level);
    if (read) m.MaximumSpurious[slot] = level;
    const bool passed = read && level <= p.Limit;
    m.LimitsPassed[slot] = passed ? 1 : 0;
    kav::CountVerdict(l, passed);
  }
  static void ReadExtraFrequency(SubModuleLink& l, const P& p, M& m, int slot) {
    if (ExtraRange(p.PredefinedTestIndex, slot) == nullptr) return;
    double hz = 0.0;
    if (NewestAnalyzerNumber(l, hz)) m.MaximumSpuriousFrequencies[slot] = hz / 1000000.0;
  }

  char description_[sizeof(P::Description) + 1] = {};
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2krxspur2::RxSpur2Params, c2krxspur2::RxSpur2Meas)
