// "WCDMA UE TX Spur. Emissions 1 (Lumx)": the phone at maximum power, six ranges from 9 kHz to 12.75 GHz swept by the analyzer against a limit line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "Ana3gTxSpur1Blocks.h"
#include "Analyzer3g.h"
#include "AuxItem.h"
#include "ItemStrings.h"
#include "Rx3gFrame.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using ana3gtxspur1::kRanges;
using ana3gtxspur1::SpurMeas;
using ana3gtxspur1::SpurParams;
using P = SpurParams;
using M = SpurMeas;
namespace ana = kav::ana3g;

// The limits of the six ranges, and the borders of the ranges beside the carriers that defaults set (every run
// places all ranges anew).
constexpr double kRangeLimits[kRanges] = {-36.0, -36.0, -36.0, -30.0, -30.0, -30.0};
constexpr double kDefaultStarts4And5[] = {2152.5, 2342.5};
constexpr double kDefaultStops3And4[] = {2127.5, 2317.5};

const kav::Field kParamFields[] = {
    KAV_FIELD(P, DlFrequency, "DL Frequency", 2140.0),
    KAV_FIELD(P, UlPower, "UL Power", 33.0),
    KAV_FIELD(P, PathLosses, "Path Losses", 0.0),
    KAV_FIELD(P, StartFrequencies, "Start Frequencies", 0.0).Keep().ElementDefaults(kDefaultStarts4And5, 4),
    KAV_FIELD(P, StopFrequencies, "Stop Frequencies", 0.0).Keep().ElementDefaults(kDefaultStops3And4, 3),
    KAV_FIELD(P, Rbws, "RBWs", 0.0).Keep(),
    KAV_FIELD(P, SweepPoints, "Sweep Points", 0).Keep(),
    KAV_FIELD(P, Limits, "Limits", 0.0).ElementDefaults(kRangeLimits),
    KAV_FLAG(P, Passed, "Passed", 0).Keep(),
    KAV_FIELD(P, Count, "Count", 0).Keep(),
    KAV_FIELD(P, DlChannel, "DL Channel", 10700),
    KAV_FIELD(P, Band, "Band", 1),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, LimitsPassed, "Limits Passed", 0).As(kav::ParamType::Bool),
    KAV_FIELD(M, PeakValues, "Peak Values", 0),
    KAV_FIELD(M, Executed, "TX Spurious Executed", 0),
};

// The dialog's four rows: ranges 0 to 3.
constexpr double kGeneralLimits[4] = {-36.0, -36.0, -36.0, -30.0};
static_assert(std::equal(std::begin(kGeneralLimits), std::end(kGeneralLimits), std::begin(kRangeLimits)));
// Ranges 0 to 2 are fixed; 3 to 5 follow the call's carriers.
constexpr double kFixedStart[3] = {0.009, 0.15, 30.0};
constexpr double kFixedStop[3] = {0.15, 30.0, 1000.0};
constexpr double kFixedRbw[3] = {0.001, 0.01, 0.1};
constexpr int32_t kSweepPoints[kRanges] = {625, 10001, 30001, 5001, 5001, 30001};
constexpr int kLastStep = 6;

// The ranges beside the call's carriers: 12.5 MHz from the uplink and from the downlink. A band
// without a duplex distance keeps the borders on the transmit side.
void PlaceCarrierRanges(P& p) {
  const double f = p.DlFrequency;
  const double d = ana::DuplexDistance(p.Band);
  p.StartFrequencies[3] = 1000.0;
  if (d > 0) {
    p.StopFrequencies[3] = f - d - 12.5;
    p.StartFrequencies[4] = f - d + 12.5;
  }
  p.StopFrequencies[4] = f - 12.5;
  p.StartFrequencies[5] = f + 12.5;
  p.StopFrequencies[5] = 12750.0;
  for (int r = 3; r < kRanges; ++r) p.Rbws[r] = 1.0;
}

class myTestItem : public kav::audioaux::AuxItem<P, M, IDS_NAME> {
public:
  myTestItem() : AuxItem(kParamFields, kMeasFields) {}

  // Exported like every WCDMA item's own copy.
  double CalcRXFrequency(int band, int channel) { return kav::rx3g::CalcRXFrequency(band, channel); }

  void ConfigureTest(void* initset) override {
    const ana::LumxDialogText text{IDD_SETTINGS, IDS_INSTRUMENTS, IDS_GROUP, IDS_STD_LIMITS, IDS_LIMITS,
                                   IDS_PATH_LOSS, {IDS_ROW_1, IDS_ROW_2, IDS_ROW_3, IDS_ROW_4}, IDS_OK, IDS_CANCEL};
    const kav::dlg::Binding limits[4] = {BindAt(offsetof(P, Limits[0])), BindAt(offsetof(P, Limits[1])),
                                         BindAt(offsetof(P, Limits[2])), BindAt(offsetof(P, Limits[3]))};
    const kav::dlg::Binding losses[4] = {BindAt(offsetof(P, PathLosses[0])), BindAt(offsetof(P, PathLosses[1])),
                                         BindAt(offsetof(P, PathLosses[2])), BindAt(offsetof(P, PathLosses[3]))};
    kav::dlg::DialogModel model = ana::LumxDialog(ModuleHandle, text, limits, losses, kGeneralLimits);
    P working;
    std::memcpy(&working, initset, sizeof working);
    if (kav::dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
    // The fourth row stands for all three ranges above 1 GHz.
    for (int r = 4; r < kRanges; ++r) {
      working.Limits[r] = working.Limits[3];
      working.PathLosses[r] = working.PathLosses[3];
    }
    std::memcpy(initset, &working, sizeof working);
  }

  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    l.Aux1DeviceName = ana::kAnalyzer;
    if (l.StepNumber == 5 && p.Count < kRanges) l.StepNumber = 3;
    l.ItemDone = false;
    switch (l.StepNumber) {
      case 0:
        p.Count = 0;
        for (int r = 0; r < 3; ++r) {
          p.StartFrequencies[r] = kFixedStart[r];
          p.StopFrequencies[r] = kFixedStop[r];
          p.Rbws[r] = kFixedRbw[r];
        }
        std::copy(std::begin(kSweepPoints), std::end(kSweepPoints), p.SweepPoints);
        for (const char* c : {"*rst", "syst:disp:upd on", "swe:poin 10001", "det:func rms", "inp:coup dc", "swe:time 500ms"})
          ana::Analyzer(l, c);
        break;
      case 1: kav::rx3g::QueueChannelQuery(l); break;
      case 2: ana::QueueMaxPower(l, 11); break;
      case 3: {
        // A range index from a damaged block measures nothing.
        const int r = p.Count;
        if (r < 0 || r >= kRanges) break;
        ana::QueueSweepRange(l, p.StartFrequencies[r], p.StopFrequencies[r], p.PathLosses[r], p.UlPower - 20.0,
                             p.Rbws[r]);
        ana::Analyzer(l, "swe:poin %d", p.SweepPoints[r]);
        ana::QueueLimitLine(l, p.StartFrequencies[r], p.StopFrequencies[r], p.Limits[r]);
        break;
      }
      case 4:
        if (p.Count < 0 || p.Count >= kRanges) break;
        ana::Analyzer(l, "calc1:mark1:max");
        ana::Analyzer(l, "calc1:mark1:y?");
        break;
      case 5: break;
      default: l.ItemDone = true; break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    const int r = p.Count;
    const bool inTable = r >= 0 && r < kRanges;
    switch (l.StepNumber) {
      case 0:
        p.Passed = 1;
        unread_ = false;
        break;
      case 1:
        kav::rx3g::ReadChannelAndBand(l, p.DlChannel, p.Band, p.DlFrequency);
        PlaceCarrierRanges(p);
        break;
      case 2: p.UlPower = ana::MaxPowerOf(l); break;
      case 3:
        if (!inTable) break;
        // The analyzer's fail count: 0 passes the range. A count it did not give ("NAN", a text, nothing, a
        // "1e999" or an SCPI code) is judged as the number it reads as: other than 0 it fails the range; read
        // as 0 it is no pass: the range is not passed, and the item, unless another range failed, is invalid.
        if (const std::optional<double> fails = ana::NewestAnalyzerReading(l); !fails) {
          m.LimitsPassed[r] = 0;
          if (kav::PartNumber(l.AnswerParts, 0) == 0.0) unread_ = true;
          else p.Passed = 0;
        } else if (*fails == 0) {
          m.LimitsPassed[r] = 1;
        } else {
          m.LimitsPassed[r] = 0;
          p.Passed = 0;
        }
        break;
      case 4:
        if (!inTable) break;
        m.PeakValues[r] = ana::NewestAnalyzerKept(l);
        p.Count = r + 1;
        break;
      case kLastStep: Close(l, p, m, unread_); break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    const int r = p.Count;
    const bool inTable = r >= 0 && r < kRanges;
    switch (l.StepNumber) {
      case 0: p.Passed = 1; break;
      case 1:
        p.DlFrequency = 2140.0, p.DlChannel = 10700, p.Band = 1;
        PlaceCarrierRanges(p);
        break;
      case 2: p.UlPower = 20.0; break;
      case 3:
        if (inTable) m.LimitsPassed[r] = 1;
        break;
      case 4:
        if (!inTable) break;
        // Drawn within the range's limit, so the demo passes whatever limit is set.
        m.PeakValues[r] = l.Randomize(std::min(-92.0, p.Limits[r]), std::min(-36.0, p.Limits[r]));
        p.Count = r + 1;
        break;
      case kLastStep: Close(l, p, m, false); break;
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    SubModuleLink& l = *Use(link);
    if (part != 0) return false;
    const P& p = *static_cast<const P*>(initset);
    const M& m = *static_cast<const M*>(measset);
    const std::string conditions[kRanges] = {
        "  9 kHz < f < 150 kHz", "  150 kHz < f < 30 MHz", "  30 MHz < f < 1 GHz",
        kav::Format("%s%3.1f%s", "  1 GHz < f < ", p.StopFrequencies[3], " MHz"),
        kav::Format("%s%3.1f%s%3.1f%s", "  ", p.StartFrequencies[4], " MHz < f < ", p.StopFrequencies[4], " MHz"),
        kav::Format("%s%3.1f%s", "  ", p.StartFrequencies[5], " MHz < f < 12.75 GHz")};
    for (int r = 0; r < kRanges; ++r) {
      l.ShowTestName(ModuleHandle, IDS_LABEL, conditions[r].c_str(), nullptr);
      // A range the limit line passed whose peak the analyzer gave no number for shows none, and not as a passed
      // value: the range's pass stands in the item's verdict.
      const bool passedWithoutPeak = m.LimitsPassed[r] != 0 && kav::IsNoNumber(m.PeakValues[r]);
      kav::ShowNumberAtMost(l, p.Limits[r], m.PeakValues[r], "dBm",
                            passedWithoutPeak ? kav::kNoVerdict : m.LimitsPassed[r], m.Executed);
    }
    l.ShowSingleLine();
    return true;
  }

private:
  static void Close(SubModuleLink& l, const P& p, M& m, bool unread) {
    uint8_t passed = p.Passed;
    kav::RecordJudgement(l, p.Passed != 0, !unread, passed, m.Executed);
    l.ItemDone = true;
  }
  // Whether a range's fail count of this run was not given.
  bool unread_ = false;
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SpurParams, SpurMeas)
