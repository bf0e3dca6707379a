// "WCDMA UE TX Spur. Emissions 2 (Lumx)": the phone at maximum power, four bands of additional requirements read by the analyzer's marker in 0.2 MHz steps or by its limit line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "Ana3gTxSpur2Blocks.h"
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

using ana3gtxspur2::kBands;
using ana3gtxspur2::kRecorded;
using ana3gtxspur2::SpurMeas;
using ana3gtxspur2::SpurParams;
using P = SpurParams;
using M = SpurMeas;
namespace ana = kav::ana3g;

constexpr double kAdditionalLimits[kBands] = {-67.0, -79.0, -71.0, -41.0};
constexpr double kGeneralLimits[kBands] = {-36.0, -36.0, -30.0, -30.0};

const kav::Field kParamFields[] = {
    KAV_FIELD(P, DlFrequency, "DL Frequency", 2140.0),
    KAV_FIELD(P, UlPower, "UL Power", 33.0),
    KAV_FIELD(P, PathLosses, "Path Losses", 0.0),
    KAV_FIELD(P, StartFrequencies, "Start Frequencies", 0.0).Keep(),
    KAV_FIELD(P, StopFrequencies, "Stop Frequencies", 0.0).Keep(),
    KAV_FIELD(P, CurrentFrequency, "Current Frequency", 0.0).Keep(),
    KAV_FIELD(P, LastResults, "Last Results", 0.0).Keep(),
    KAV_FIELD(P, Rbws, "RBWs", 0.0).Keep(),
    KAV_FIELD(P, Limits, "Limits", 0.0).ElementDefaults(kAdditionalLimits),
    KAV_FIELD(P, GeneralLimits, "General Spurious Limits", 0.0).ElementDefaults(kGeneralLimits),
    KAV_FIELD(P, Count, "Count Measurement Sets", 0).Keep(),
    KAV_FIELD(P, Readings, "Count of 200kHz Steps", 0).Keep(),
    KAV_FIELD(P, Violations, "Number of Violated Limits", 0).Keep(),
    KAV_FIELD(P, GeneralViolations, "Number of Violated General Spurious Limits", 0).Keep(),
    KAV_FLAG(P, Passed, "Passed", 0).Keep(),
};
// The band verdicts and the executed byte share one key; the store hands the n-th entry to the n-th read.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, BandPassed, "TX Spurious Executed", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Results, 0, "Results 1", 0),
    KAV_ELEMENT(M, Results, 1, "Results 2", 0),
    KAV_ELEMENT(M, Results, 2, "Results 3", 0),
    KAV_ELEMENT(M, Results, 3, "Results 4", 0),
    KAV_FIELD(M, MaximumResults, "Maximum Results", 0),
    KAV_FIELD(M, MaximumFrequencies, "Maximum Results Frequencies", 0),
    KAV_ELEMENT(M, Frequencies, 0, "Frequency List 1", 0),
    KAV_ELEMENT(M, Frequencies, 1, "Frequency List 2", 0),
    KAV_ELEMENT(M, Frequencies, 2, "Frequency List 3", 0),
    KAV_ELEMENT(M, Frequencies, 3, "Frequency List 4", 0),
    KAV_FIELD(M, Executed, "TX Spurious Executed", 0),
};

constexpr double kStart[kBands] = {925.0, 935.0, 1805.0, 1893.5};
constexpr double kStop[kBands] = {935.0, 960.0, 1880.0, 1919.6};
constexpr double kRbw[kBands] = {0.1, 0.1, 0.1, 0.3};
// The last band is judged by the analyzer's limit line, the others reading by reading.
constexpr int kLineBand = kBands - 1;
constexpr double kMarkerStep = 0.2;
constexpr int kLastStep = 7;

const char* const kGeneralExceeded =
    "General Spurious Limits exceeded, measurements in this frequency band aborted.\n"
    "Test will continue until all frequency bands are scanned.\n\n";
const char* const kAdditionalExceeded =
    "Additional Spurious Limits exceeded for 6 tests now, measurements in this frequency band aborted.\n"
    "Test will continue until all frequency bands are scanned.\n\n";

bool InTable(int32_t band) { return band >= 0 && band < kBands; }
// How many readings a band recorded, as far as its lists reach (a loaded block may hold any count).
int RecordedOf(int32_t violations) { return std::clamp(violations, 0, kRecorded); }

class myTestItem : public kav::audioaux::AuxItem<P, M, IDS_NAME> {
public:
  myTestItem() : AuxItem(kParamFields, kMeasFields) {}

  void ConfigureTest(void* initset) override {
    const ana::LumxDialogText text{IDD_SETTINGS, IDS_INSTRUMENTS, IDS_GROUP, IDS_STD_LIMITS, IDS_LIMITS,
                                   IDS_PATH_LOSS, {IDS_ROW_1, IDS_ROW_2, IDS_ROW_3, IDS_ROW_4}, IDS_OK, IDS_CANCEL};
    const kav::dlg::Binding limits[4] = {BindAt(offsetof(P, Limits[0])), BindAt(offsetof(P, Limits[1])),
                                         BindAt(offsetof(P, Limits[2])), BindAt(offsetof(P, Limits[3]))};
    const kav::dlg::Binding losses[4] = {BindAt(offsetof(P, PathLosses[0])), BindAt(offsetof(P, PathLosses[1])),
                                         BindAt(offsetof(P, PathLosses[2])), BindAt(offsetof(P, PathLosses[3]))};
    kav::dlg::DialogModel model = ana::LumxDialog(ModuleHandle, text, limits, losses, kAdditionalLimits);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    l.Aux1DeviceName = ana::kAnalyzer;
    if (l.StepNumber == 6) NextReadingOrBand(l, p);
    l.ItemDone = false;
    const int b = p.Count;
    switch (l.StepNumber) {
      case 0:
        p.Count = 0, p.Readings = 0;
        std::fill(std::begin(p.Violations), std::end(p.Violations), 0);
        std::fill(std::begin(p.GeneralViolations), std::end(p.GeneralViolations), 0);
        std::copy(std::begin(kStart), std::end(kStart), p.StartFrequencies);
        std::copy(std::begin(kStop), std::end(kStop), p.StopFrequencies);
        std::copy(std::begin(kRbw), std::end(kRbw), p.Rbws);
        std::copy(std::begin(kGeneralLimits), std::end(kGeneralLimits), p.GeneralLimits);
        for (const char* c : {"*rst", "syst:disp:upd on", "input:att 0 dB", "swe:poin 10001", "det:func rms",
                              "swe:time 500ms"})
          ana::Analyzer(l, c);
        break;
      case 1: l.TesterCommands.push_back(kav::Format("%i; conf:bss:chan?", l.CurrentSecAddress)); break;
      case 2: ana::QueueMaxPower(l, 11); break;
      case 3:
        if (!InTable(b)) break;
        p.Readings = 0, p.Violations[b] = 0, p.GeneralViolations[b] = 0;
        p.CurrentFrequency = p.StartFrequencies[b];
        kav::rx3g::ShowNotice(kav::Format("Spurious emissions test running\n\nfrom %3.1f MHz to %3.1f MHz.\n",
                                          p.StartFrequencies[b], p.StopFrequencies[b]));
        ana::QueueSweepRange(l, p.StartFrequencies[b], p.StopFrequencies[b], p.PathLosses[b], p.UlPower - 40.0,
                             p.Rbws[b]);
        if (b == kLineBand) ana::QueueLimitLine(l, p.StartFrequencies[b], p.StopFrequencies[b], p.Limits[b]);
        else ana::Analyzer(l, "init;*wai");
        break;
      case 4:
        if (!InTable(b)) break;
        if (b == kLineBand) {
          ana::Analyzer(l, "calc1:mark1:max");
          p.CurrentFrequency = p.StopFrequencies[b] + 1.0;
        } else {
          ana::Analyzer(l, "calc1:mark1:x %3.1f MHz", p.CurrentFrequency);
        }
        ana::Analyzer(l, "calc1:mark1:y?");
        break;
      case 5:
        if (b == kLineBand) ana::Analyzer(l, "calc1:mark1:x?");
        break;
      case 6: break;
      default: l.ItemDone = true; break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    P& p = *static_cast<P*>(initset);
    M& m = *static_cast<M*>(measset);
    const int b = p.Count;
    switch (l.StepNumber) {
      case 0:
        p.Passed = 1;
        unread_ = false;
        break;
      case 2: p.UlPower = ana::MaxPowerOf(l); break;
      case 3:
        if (!InTable(b)) break;
        m.BandPassed[b] = 1;
        // The band's highest level comes from its readings only: until one is read, it has none, nor a frequency.
        m.MaximumResults[b] = kav::kNoNumber;
        m.MaximumFrequencies[b] = kav::kNoNumber;
        if (b == kLineBand) {
          // The analyzer's fail count: 0 passes the band. A count it did not give is judged as the number it
          // reads as: other than 0 ("1e999", an SCPI code) it fails the band; read as 0 ("NAN", a text,
          // nothing) it is no pass of the band.
          const std::optional<double> fails = ana::NewestAnalyzerReading(l);
          const double asRead = fails ? *fails : kav::PartNumber(l.AnswerParts, 0);
          if (asRead != 0) m.BandPassed[b] = 0, p.Passed = 0;
          else if (!fails) m.BandPassed[b] = kav::kNoVerdict, unread_ = true;
        }
        break;
      case 4:
        if (!InTable(b)) break;
        // A level the analyzer did not give is judged as the number it reads as (0 dBm for a text, −inf for
        // "-1e999"): a band it fails fails, one it would pass rests on it and has no verdict.
        if (const std::optional<double> level = ana::NewestAnalyzerReading(l); level) {
          Reading(l, p, m, *level, true);
        } else {
          unread_ = true;
          Reading(l, p, m, kav::PartNumber(l.AnswerParts, 0), false);
        }
        break;
      case 5:
        // A frequency the analyzer did not give is kept, and shown, as no number.
        if (b == kLineBand) {
          const std::optional<double> hz = ana::NewestAnalyzerReading(l);
          m.MaximumFrequencies[b] = hz ? *hz / 1e6 : kav::kNoNumber;
        }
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
    const int b = p.Count;
    switch (l.StepNumber) {
      case 0: p.Passed = 1; break;
      case 2: p.UlPower = 20.0; break;
      case 3:
        if (InTable(b)) m.BandPassed[b] = 1;
        break;
      case 4: {
        if (!InTable(b)) break;
        // Drawn within both of the band's limits, so the demo passes whatever limits are set.
        const double top = b == kLineBand ? p.Limits[b] : std::min(p.Limits[b], p.GeneralLimits[b]);
        m.Results[b][0] = l.Randomize(std::min(-92.0, top), top);
        m.MaximumResults[b] = l.Randomize(std::min(-87.7, top), top);
        m.MaximumFrequencies[b] = l.Randomize(p.StartFrequencies[b], p.StopFrequencies[b]);
        m.BandPassed[b] = 1;
        m.Frequencies[b][0] = p.StartFrequencies[b];
        p.CurrentFrequency += kMarkerStep;
        break;
      }
      case 5:
        if (b == kLineBand) m.MaximumFrequencies[b] = l.Randomize(p.StartFrequencies[b], p.StopFrequencies[b]);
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
    if (m.Executed != 1) {
      l.ShowTestName(ModuleHandle, IDS_LABEL, "", nullptr);
      kav::ShowVerdict(l, false, m.Executed);
      l.ShowSingleLine();
      return true;
    }
    for (int b = 0; b < kBands; ++b) {
      l.ShowTestSetHeader(kav::Format("Start Frequency: %3.1f MHz,   Stop Frequency: %3.1f MHz",
                                      p.StartFrequencies[b], p.StopFrequencies[b])
                              .c_str(),
                          true);
      const int recorded = RecordedOf(p.Violations[b]);
      if (recorded == 0) Line(l, p.Limits[b], m.MaximumFrequencies[b], m.MaximumResults[b], m.BandPassed[b], m.Executed);
      for (int k = 0; k < recorded; ++k)
        Line(l, p.Limits[b], m.Frequencies[b][k], m.Results[b][k], m.BandPassed[b], m.Executed);
      l.ShowSingleLine();
    }
    return true;
  }

private:
  // Step 6 goes on with the next reading while the marker lies in the band, then with the next band.
  static void NextReadingOrBand(SubModuleLink& l, P& p) {
    const int b = p.Count;
    if (!InTable(b)) return;
    if (p.CurrentFrequency <= p.StopFrequencies[b]) {
      l.StepNumber = 4;
    } else if (b < kLineBand) {
      p.Count = b + 1;
      l.StepNumber = 3;
    }
  }

  // One marker level `v` at the marker frequency of band b, as the rule reads it. A level the analyzer did not
  // give (`read` false) is kept as no number: it never becomes the band's highest level, and a pass of the
  // band over it has no verdict.
  static void Reading(SubModuleLink& l, P& p, M& m, double v, bool read) {
    const int b = p.Count;
    double& f = p.CurrentFrequency;
    const double kept = read ? v : kav::kNoNumber;
    if (read && (kav::IsNoNumber(m.MaximumResults[b]) || b == kLineBand || v > m.MaximumResults[b])) {
      m.MaximumResults[b] = kept;
      m.MaximumFrequencies[b] = f;
    }
    if (b != kLineBand) {
      const bool general = v > p.GeneralLimits[b];
      if (!read && !general && !(v > p.Limits[b]) && m.BandPassed[b] == 1) m.BandPassed[b] = kav::kNoVerdict;
      if (general || v > p.Limits[b]) {
        m.BandPassed[b] = 0;
        const int at = p.Violations[b];
        if (at >= 0 && at < kRecorded) m.Results[b][at] = kept, m.Frequencies[b][at] = f;
        p.Violations[b] = at + 1;
        if (general) {
          ++p.GeneralViolations[b];
          ++l.FailedCount;
        }
      }
      f += kMarkerStep;
    }
    ++p.Readings;
    if (p.GeneralViolations[b] != 0) {
      f = p.StopFrequencies[b] + 1.0;
      kav::MessageBox(kGeneralExceeded);
    }
    if (p.Violations[b] >= kRecorded) {
      f = p.StopFrequencies[b] + 1.0;
      kav::MessageBox(kAdditionalExceeded);
    }
  }

  // Every band counts, not only the one the limit line judged.
  static void Close(SubModuleLink& l, const P& p, M& m, bool unread) {
    bool passed = p.Passed != 0;
    // A band without a verdict would have passed on what the analyzer did not give.
    for (int b = 0; b < kBands; ++b) passed = passed && m.BandPassed[b] != 0;
    uint8_t verdict = 0;
    kav::RecordJudgement(l, passed, !unread, verdict, m.Executed);
    l.ItemDone = true;
  }
  // Whether a fail count or a level of this run was not given.
  bool unread_ = false;

  void Line(SubModuleLink& l, double limit, double frequency, double level, uint8_t passed, uint8_t executed) {
    l.ShowTestName(ModuleHandle, IDS_LABEL, kav::ReportText("%s%3.1f%s", "Power at ", frequency, " MHz").c_str(),
                   nullptr);
    kav::ShowNumberAtMost(l, limit, level, "dBm", passed, executed);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SpurParams, SpurMeas)
