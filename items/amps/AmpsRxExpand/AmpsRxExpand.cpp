// "AMPS RX Expandor Test": the 1:2 expandor of an AMPS phone's receiver, the tester's deviation swept down from its maximum against the audio voltage at the reference deviation, one verdict for the curve and a graph with its tolerance mask.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "AmpsCommon.h"
#include "AmpsRxExpandBlocks.h"
#include "DialogParts.h"
#include "MeasItem.h"
#include "ItemStrings.h"
#include "Sweep.h"
#include "ToneResponse.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using ampsrxexpand::RxExpandMeas;
using ampsrxexpand::RxExpandParams;
using P = RxExpandParams;
using M = RxExpandMeas;
namespace amps = kav::amps;

constexpr int IDC_STATIC = -1;

// The item's own steps, in the order they run. kLevel repeats once for each level of the sweep,
// and kStop then switches the generator off.
constexpr int kAnalyzer = 10, kGenerator = 11, kReference = 12, kLevel = 13, kStop = 14;
// The deviations the expandor is specified between and the one its tolerance switches at, Hz.
constexpr double kMaskLowDeviation = 258.0, kMaskHighDeviation = 12000.0, kSwitchDeviation = 2900.0;

// One table serves the defaults, the store and the dialog. CurrentGain and Index are not settings
// but the running state of the sweep: kReference sets both anew in each run, so what a file holds
// in them has no effect.
const kav::Field kParamFields[] = {
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, ModGenFrequency, "ModGen Frequency", 1004.0),
    KAV_FIELD(P, ReferenceDeviation, "Mod Gen Reference Deviation", 2900.0),
    KAV_FIELD(P, MaximumDeviation, "Mod Gen Maximum Deviation", 12000.0),
    KAV_FIELD(P, MinimumDeviation, "Mod Gen Minimum Deviation", 258.0),
    KAV_FIELD(P, CurrentGain, "Current Gain", 0.0).Keep(),
    KAV_FIELD(P, StepSize, "Step Size", 1.0),
    KAV_FIELD(P, Index, "Index", 0).Keep(),
    KAV_FIELD(P, BandPass, "Analyzer Band Pass Mode", 9),
    KAV_FIELD(P, Weighting, "Analyzer Weighting Mode", 2),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FLAG(P, Autoranging, "Autoranging", 1),
    KAV_FIELD(P, ManualLevel, "Manual Level", 0.5),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
};

const kav::Field kMeasFields[] = {
    KAV_FIELD(M, ReferenceVoltage, "Reference Voltage", 0),
    KAV_FLAG(M, ReferenceExecuted, "Reference Votage Exeuted", 0),
    KAV_FIELD(M, Levels, "Levels", 0),
    KAV_FLAG(M, LevelsPassed, "Levels Passed", 0),
    KAV_FLAG(M, LevelsExecuted, "Level Executed", 0),
};

// A deviation as a gain over the reference deviation, dB (no number when either is not above 0).
double GainOf(double deviation, const P& p) { return 20.0 * std::log10(deviation / p.ReferenceDeviation); }
// The inverse of GainOf, used to turn a level of the sweep back into the deviation to send. With
// the reference at 2900 Hz, 12000 Hz is about 12.34 dB and 258 Hz about -21.02 dB.
double DeviationOf(double gain, const P& p) { return p.ReferenceDeviation * std::pow(10.0, gain / 20.0); }

// The sweep is even in dB, not in Hz, and kLevels bounds the number of levels to what the result
// block can hold. Written as !(x > 0), the test also refuses a NaN, and it must come before the
// logarithms are taken.
std::optional<amps::SweepGrid> GridOf(const P& p) {
  if (!(p.ReferenceDeviation > 0.0) || !(p.MaximumDeviation > 0.0) || !(p.MinimumDeviation > 0.0))
    return std::nullopt;
  return amps::MakeSweepGrid(GainOf(p.MaximumDeviation, p), GainOf(p.MinimumDeviation, p), p.StepSize,
                             ampsrxexpand::kLevels);
}

// The gain of 2900 Hz deviation: above it the tolerance is ±1 dB, at and below it ±2 dB.
double SwitchGain(const P& p) { return GainOf(kSwitchDeviation, p); }
// With the reference at 2900 Hz the switch lies at 0 dB, so 0.34 dB is held to ±1 dB and -0.66 dB
// to ±2 dB. With a reference of 1450 Hz it moves to about 6.02 dB.
double Tolerance(const P& p, double gain) { return gain > SwitchGain(p) ? 1.0 : 2.0; }

// RunStep queues a step's commands, then EvaluateStep takes the tester's answer or DemoStep makes
// one up. Both end in StoreLevel, which decides whether kLevel runs again. The two Display methods
// work from the stored blocks alone and build the grid anew.
class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    amps::PictureAndVoiceChannel<P>(model, kParamFields);
    model.Group(IDC_STATIC, IDS_MODGEN_GROUP);
    model.Label(IDC_STATIC, IDS_MODGEN_FREQUENCY);
    model.Double(7025, KAV_BIND(P, ModGenFrequency), 20, 15999);
    model.Label(IDC_STATIC, IDS_REFERENCE_LABEL);
    // The three ranges meet but do not overlap: minimum up to 1000 Hz, reference 1000 to 6000 Hz,
    // maximum from 6000 Hz. Whatever is entered, the sweep therefore starts at or above 0 dB and
    // ends at or below it.
    model.Double(28001, KAV_BIND(P, ReferenceDeviation), 1000, 6000);
    model.Label(IDC_STATIC, IDS_MAXIMUM_LABEL);
    model.Double(28002, KAV_BIND(P, MaximumDeviation), 6000, 18000);
    model.Label(IDC_STATIC, IDS_MINIMUM_LABEL);
    model.Double(28003, KAV_BIND(P, MinimumDeviation), 100, 1000);
    model.Label(IDC_STATIC, IDS_STEPSIZE);
    amps::StepSizeRadios(model, 28004, offsetof(P, StepSize));
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    amps::AnalyzerRange<P>(model, kParamFields, IDS_MANUAL_LEVEL, IDS_AUTO_RANGING);
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::DialogEnd<P>(model, kParamFields);
    dlg::RunDialog(model, initset, sizeof(P));
  }

  // A block need not come from the dialog, so its deviations and step size are checked before the
  // run; later steps rely on GridOf giving a grid.
  bool RefusedAtStart(const P& p) override { return amps::RefuseBadSweep(*Link, ModuleHandle, GridOf(p)); }

  void RunStep(P& p) override {
    switch (Link->StepNumber) {
      case kAnalyzer:
        amps::QueueRxAnalyzer(*Link, p.Autoranging != 0, p.ManualLevel, p.BandPass, p.Weighting);
        break;
      case kGenerator:
        // Queue fills in the leading %i itself; callers pass only the values after it.
        amps::Queue(*Link, "%i;CONF:RXT:AFAN:VMS:CONT:MTIM 0.025");
        amps::Queue(*Link, "%i;SOUR:MODG:FREQ %3.1f", p.ModGenFrequency);
        amps::Queue(*Link, "%i;SOUR:MODG:DEV %3.1f", p.ReferenceDeviation);
        // *OPC? is answered only when the pending operations are complete, so the answer marks the
        // generator as ready before the reference is read.
        amps::Queue(*Link, "%i;INIT:MODG;*OPC?");
        break;
      case kReference:
        // The generator still stands at the reference deviation from the step before. The sweep's
        // start is set here and not in kLevel, because kLevel repeats and would begin again each
        // time.
        amps::Queue(*Link, "%i;READ:RXT:AFAN:VMS?");
        p.CurrentGain = GainOf(p.MaximumDeviation, p);
        p.Index = 0;
        break;
      case kLevel:
        amps::Queue(*Link, "%i;SOUR:MODG:DEV %3.1f", DeviationOf(p.CurrentGain, p));
        amps::Queue(*Link, "%i;READ:RXT:AFAN:VMS?");
        // The gain moves on as soon as the commands are queued, before the answer is judged.
        // Evaluation and demo must therefore add StepSize back: with 1 dB steps, the level sent at
        // 12.34 dB is judged while CurrentGain already reads 11.34.
        p.CurrentGain -= p.StepSize;
        break;
      // Returning here skips the line below that keeps the item running, so the item ends with
      // this step.
      case kStop: amps::Queue(*Link, "%i;ABOR:MODG"); return;
      default: return;
    }
    Link->ItemDone = false;
  }

  void EvaluateStep(P& p, M& m) override {
    const auto& parts = Link->AnswerParts;
    if (Link->StepNumber == kReference) {
      // An answer with fewer than three parts stores nothing, although only the first part is
      // used.
      if (!Enough(3)) return;
      // The reference is not judged; without a number it is kept as none and leaves every level without a ratio.
      m.ReferenceVoltage = kav::KeptReading(amps::PartValue(parts, 0, 1000.0));
      m.ReferenceExecuted = kav::kExecuted;
      // One verdict covers the whole curve, so it starts as passed before the first level is
      // judged.
      m.LevelsPassed = 1;
    } else if (Link->StepNumber == kLevel) {
      if (!Enough(3)) return;
      // The factor 1000 is the same as for the reference, so it cancels out in the ratio.
      const std::optional<double> voltage = amps::PartValue(parts, 0, 1000.0);
      // A level counts as read only when both its own voltage and the reference are numbers; a
      // ratio to a missing reference says nothing about the phone.
      StoreLevel(p, m, amps::DbRatio(voltage, m.ReferenceVoltage),
                 voltage.has_value() && m.ReferenceExecuted != 0 && !kav::IsNoNumber(m.ReferenceVoltage));
    }
  }

  void DemoStep(P& p, M& m) override {
    if (Link->StepNumber == kReference) {
      m.ReferenceVoltage = Link->Randomize(20.0, 40.0);
      m.ReferenceExecuted = kav::kExecuted;
      m.LevelsPassed = 1;
    } else if (Link->StepNumber == kLevel) {
      const double gain = p.CurrentGain + p.StepSize;
      // Half the tolerance keeps the made-up level well inside: at a gain of 5 dB with a tolerance
      // of 1 dB it lies between 9.5 and 10.5 dB, where 9 to 11 would pass.
      const double r = Tolerance(p, gain) / 2.0;
      StoreLevel(p, m, Link->Randomize(2.0 * gain - r, 2.0 * gain + r), true);
    }
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    // The grid comes from the parameters and not from the results, so the report can be drawn
    // before a run as well.
    const amps::SweepGrid grid = ReportGridOf(p);
    VoiceHeaders(p, IDS_VOICE_HEADING, amps::SccInHeading::No);
    Header(kav::Format(Text(IDS_REFERENCE_DEVIATION).c_str(), p.ReferenceDeviation, p.ModGenFrequency));
    Header(kav::Format(Text(IDS_LEVEL_SPAN).c_str(), grid.lowest, DeviationOf(grid.lowest, p), grid.highest,
                       p.MaximumDeviation));
    Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    kav::ShowVerdict(*Link, m.LevelsPassed != 0, m.LevelsExecuted);
    Link->ShowSingleLine();
    return true;
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    const amps::SweepGrid grid = ReportGridOf(p);
    const double low = grid.lowest, high = grid.highest;
    // Above a span of 25 dB the grid lines stand 5 dB apart. The default sweep spans about 33 dB.
    const double step = high - low > 25 ? 5.0 : 2.0;
    graphaxis x{low, high, step, "%3.1f dB"};
    // The expandor doubles every change in dB, so the y axis covers twice the x range, with 2 dB
    // more at both ends for the widest tolerance: -20 to 12 dB gives -42 to 26 dB.
    graphaxis y{2.0 * low - 2.0, 2.0 * high + 2.0, step, "%3.1f dB"};
    const std::string title = Text(IDS_GRAPH_TITLE);
    const std::string subtitle = kav::Format(
        Text(IDS_GRAPH_SUBTITLE).c_str(), static_cast<int>(p.VoiceChannel), static_cast<int>(p.VoiceMac),
        p.VoiceLevel, static_cast<int>(p.Scc), DeviationOf(low, p), p.MaximumDeviation, p.ReferenceDeviation);
    kav::Rect plot;
    if (!Link->ShowGraphicGrid(plot, 21, &x, &y, title.c_str(), subtitle.c_str())) return true;
    // Only the curve waits for a measurement; grid and mask are drawn in any case.
    if (m.LevelsExecuted != 0) Link->ShowGraphicCurve(plot, m.Levels, grid.count, &y);
    const double maskLow = GainOf(kMaskLowDeviation, p), maskHigh = GainOf(kMaskHighDeviation, p);
    // The mask covers only what is both swept and specified. With a maximum of 18000 Hz and a
    // reference of 2900 Hz the curve runs to about 15.86 dB, but the mask ends at 12.34 dB.
    const double lo = maskLow > low ? maskLow : low, hi = maskHigh < high ? maskHigh : high, b = SwitchGain(p);
    // Two points at the same gain b make the upright step where the tolerance changes. With b at 0
    // dB the upper line drops from 2 to 1 dB there.
    const amps::MaskPoint upper[] = {{lo, 2 * lo + 2}, {b, 2 * b + 2}, {b, 2 * b + 1}, {hi, 2 * hi + 1}};
    const amps::MaskPoint lower[] = {{lo, 2 * lo - 2}, {b, 2 * b - 2}, {b, 2 * b - 1}, {hi, 2 * hi - 1}};
    amps::DrawMask(*Link, plot, x, y, upper, lower);
    return true;
  }

private:
  // The grid a report draws: a file's deviations that give none draw one level at 0 dB.
  static amps::SweepGrid ReportGridOf(const P& p) {
    return amps::ReportGrid(GainOf(p.MaximumDeviation, p), GainOf(p.MinimumDeviation, p), p.StepSize,
                            ampsrxexpand::kLevels);
  }

  // One level, at the gain the run just left, into the curve; the same step again sets the next lower deviation.
  // `read`: whether the tester gave the voltages the level rests on.
  void StoreLevel(P& p, M& m, std::optional<double> value, bool read) {
    // This is the gain that was sent, since RunStep has already taken the step off. The nominal
    // level is twice as much: 6.02 dB more deviation, a doubling, should give 12.04 dB more
    // voltage, four times as much.
    const double gain = p.CurrentGain + p.StepSize;
    if (amps::StoreSweepLevel(*Link, ModuleHandle, GridOf(p), p.Index, value, read, 2.0 * gain, Tolerance(p, gain),
                              {m.Levels, m.LevelsPassed, m.LevelsExecuted}) == amps::SweepNext::Level)
      Link->StepResult = 1;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ampsrxexpand::RxExpandParams, ampsrxexpand::RxExpandMeas)
