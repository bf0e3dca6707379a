// "AMPS TX Compressor Test": the 2:1 compressor of an AMPS phone's transmitter, swept from the AF level that the deviation search found, one verdict for the curve and a graph with its tolerance mask.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "AmpsCommon.h"
#include "AmpsTxCompressBlocks.h"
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

using ampstxcompress::TxCompressMeas;
using ampstxcompress::TxCompressParams;
using P = TxCompressParams;
using M = TxCompressMeas;
namespace amps = kav::amps;

constexpr int IDC_STATIC = -1;

// The numbers must stay consecutive, because the loop relies on the sequencer's advance by one:
// StoreLevel sets the step back to kStart, and the next step is then kSetLevel, without the sweep
// being initialised again.
constexpr int kFilters = 10, kSearch = 11, kStart = 12, kSetLevel = 13, kReadLevel = 14, kStop = 15;
// The deviation the curve is relative to, Hz.
constexpr double kReferenceDeviation = 2900.0;
// The mask spans the gains the compressor is specified for, dB.
constexpr double kMaskLow = -30.0, kMaskHigh = 20.0;

// The defaults sweep from 20 dB down to -30 dB in steps of 2 dB, which is 26 levels. Connector,
// Index, ReferenceVoltage and CurrentGain carry Keep(); the last three are run state, which the
// search and start steps write before the sweep uses it.
const kav::Field kParamFields[] = {
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, StartAfLevel, "Start AF Level", 0.02),
    KAV_FIELD(P, TargetDeviation, "Target Deviation", 2.9),
    KAV_FIELD(P, TargetTolerance, "Target Tolerance", 0.029),
    KAV_FIELD(P, BandPass, "Analyzer Band Pass Mode", 9),
    KAV_FIELD(P, Weighting, "Analyzer Weighting Mode", 0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
    KAV_FIELD(P, StartGain, "Start Gain", -30.0),
    KAV_FIELD(P, StopGain, "Stop Gain", 20.0),
    KAV_FIELD(P, StepSize, "Step Size", 2.0),
    KAV_FIELD(P, Index, "Index", 0).Keep(),
    KAV_FIELD(P, ReferenceVoltage, "Reference Voltage", 0.0).Keep(),
    KAV_FIELD(P, CurrentGain, "Current Gain", 0.0).Keep(),
    KAV_LONG(P, LeadDelay, "Lead Delay", 100),
};

// One pair of flags covers the whole curve, so a single level has no verdict of its own in the
// stored block.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, SearchPeakDeviation, "AF Search Peak Deviation", 0),
    KAV_FLAG(M, SearchPeakDeviationExecuted, "AF Search Peak Deviation Executed", 0),
    KAV_FIELD(M, SearchVoltage, "AF Search Voltage", 0),
    KAV_FLAG(M, SearchVoltageExecuted, "AF Search Voltage Executed", 0),
    KAV_FIELD(M, Levels, "Levels", 0),
    KAV_FLAG(M, LevelsExecuted, "Levels Executed", 0),
    KAV_FLAG(M, LevelsPassed, "Levels Passed", 0),
};

// The highest gain goes first, since StopGain is where the sweep begins and StartGain is where it
// ends. The result is optional, and both the check at the start and the storing of each level use
// this same grid.
std::optional<amps::SweepGrid> GridOf(const P& p) {
  return amps::MakeSweepGrid(p.StopGain, p.StartGain, p.StepSize, ampstxcompress::kLevels);
}

// A 2:1 compressor answers g dB more input with g/2 dB more deviation; the tolerance widens below the reference.
double Tolerance(double gain) { return gain >= 0.0 ? 0.5 : 1.0; }

// The level search finds the AF voltage for the target deviation, and that voltage becomes 0 dB
// gain. The sweep then loops over setting a level and reading its deviation, from the highest gain
// to the lowest. RunStep queues the commands, EvaluateStep takes the answers and DemoStep supplies
// values in their place; the last two share StoreLevel, which judges each level and drives the
// loop. Progress lives in the parameter block, in Index, CurrentGain and ReferenceVoltage.
class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    amps::PictureAndVoiceChannel<P>(model, kParamFields);
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::SearchGroup<P>(model, kParamFields, {IDS_GENERATOR_GROUP, IDS_START_LEVEL, IDS_TARGET, IDS_TOLERANCE});
    model.Label(IDC_STATIC, IDS_START_GAIN);
    // The bounds keep 0 dB inside every sweep set here, with at least 6 dB on either side. The
    // widest range, -40 to 30 dB, is 70 dB, which at 1 dB per step gives 71 levels and just fills
    // Levels.
    model.Double(1000, KAV_BIND(P, StartGain), -40, -6);
    model.Label(IDC_STATIC, IDS_STOP_GAIN);
    model.Double(23006, KAV_BIND(P, StopGain), 6, 30);
    model.Label(IDC_STATIC, IDS_LEAD_DELAY);
    model.UInt(23007, KAV_BIND(P, LeadDelay), 0, 1000);
    model.Label(IDC_STATIC, IDS_STEPSIZE);
    amps::StepSizeRadios(model, 28004, offsetof(P, StepSize));
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    amps::DialogEnd<P>(model, kParamFields);
    dlg::RunDialog(model, initset, sizeof(P));
  }

  // The grid is checked again here because the stored parameters need not have come through the
  // dialog.
  bool RefusedAtStart(const P& p) override { return amps::RefuseBadSweep(*Link, ModuleHandle, GridOf(p)); }

  void RunStep(P& p) override {
    switch (Link->StepNumber) {
      case kFilters: amps::QueueTxFilters(*Link, p.BandPass, p.Weighting); break;
      case kSearch: QueueSearch(p); break;
      case kStart:
        p.Index = 0;
        // The sweep runs downwards, so the first level is the loudest.
        p.CurrentGain = p.StopGain;
        amps::Queue(*Link, "%i;SOUR:AFG:FREQ 1004");
        amps::Queue(*Link, "%i;ABOR:TXT:AFLS");
        amps::Queue(*Link, "%i;INIT:AFG;*OPC?");
        break;
      case kSetLevel:
        // Gain in dB becomes a voltage factor on the reference. With 0.02 V found, 20 dB gives 0.2
        // V and -30 dB gives about 0.00063 V, near the end of the five decimals sent.
        amps::Queue(*Link, "%i;SOUR:AFG:LEV %6.5f;*OPC?", p.ReferenceVoltage * std::pow(10.0, p.CurrentGain / 20.0));
        Link->StepDelay = static_cast<int>(p.LeadDelay);
        break;
      case kReadLevel:
        amps::Queue(*Link, "%i;READ:TXT:MOD:TAD?");
        // The gain already moves on when the reading is queued, so evaluation has to add StepSize
        // back: after the reading at 20 dB it holds 18, and 18 + 2 gives 20 again. Moving this
        // line means changing EvaluateStep and DemoStep too.
        p.CurrentGain -= p.StepSize;
        break;
      case kStop: amps::Queue(*Link, "%i;ABOR:AFG"); return;
      default: return;
    }
    // The stop step and unknown steps return before this line and leave ItemDone as they found it.
    Link->ItemDone = false;
  }

  void EvaluateStep(P& p, M& m) override {
    const auto& parts = Link->AnswerParts;
    switch (Link->StepNumber) {
      case kSearch:
        if (!Enough(amps::kSearchParts)) return;
        // The search is not judged; a level without a number leaves no reference, kept and shown as none, and the
        // generator gets 0 V, as its answer reads.
        TakeSearchDeviation(m);
        m.SearchVoltage = kav::KeptPart(parts, amps::kSearchLevel);
        m.SearchVoltageExecuted = kav::kExecuted;
        p.ReferenceVoltage = kav::ReadPart(parts, amps::kSearchLevel).value_or(0.0);
        break;
      // The curve's verdict starts as passed before the first level, and DemoStep does the same.
      case kStart: m.LevelsPassed = 1; break;
      case kReadLevel: {
        // The deviation is the third part, so a shorter answer leaves before any level is stored.
        if (!Enough(3)) return;
        const double gain = p.CurrentGain + p.StepSize;
        const std::optional<double> deviation = kav::ReadPart(parts, 2);
        // Zero dB is fixed at 2900 Hz, whatever target the search was given. A reading of 1450 Hz
        // is about -6.02 dB; at -12 dB gain, -6 dB is expected with 1 dB of tolerance, so it lies
        // within.
        StoreLevel(p, m, amps::DbRatio(deviation, kReferenceDeviation), deviation.has_value(), gain);
        break;
      }
      default: break;
    }
  }

  void DemoStep(P& p, M& m) override {
    switch (Link->StepNumber) {
      case kSearch:
        DemoSearchDeviation(p, m);
        m.SearchVoltage = 20.0 * std::pow(10.0, p.TargetDeviation / 20.0);
        m.SearchVoltageExecuted = kav::kExecuted;
        p.ReferenceVoltage = m.SearchVoltage;
        break;
      case kStart: m.LevelsPassed = 1; break;
      case kReadLevel: {
        const double gain = p.CurrentGain + p.StepSize;
        const double r = Tolerance(gain) / 2.0;
        // The random value stays within half the tolerance of the ideal line: 9.75 to 10.25 dB at
        // 20 dB gain, -15.5 to -14.5 dB at -30 dB.
        StoreLevel(p, m, Link->Randomize(gain * 0.5 - r, gain * 0.5 + r), true, gain);
        break;
      }
      default: break;
    }
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    VoiceHeaders(p, IDS_VOICE_HEADING, amps::SccInHeading::No);
    SearchHeader(p, m, IDS_SEARCH_TARGET, IDS_SEARCH_MEASURED);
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
    const amps::SweepGrid grid = amps::ReportGrid(p.StopGain, p.StartGain, p.StepSize, ampstxcompress::kLevels);
    const double low = grid.lowest, high = grid.highest, span = high - low;
    graphaxis x{low, high, span > 50 ? 10.0 : span > 25 ? 5.0 : 2.0, "%3.1f dB"};
    // The ideal curve has slope one half, and the extra 1 dB at each end makes room for the mask.
    // The default sweep gives -16 to 11 dB.
    graphaxis y{low * 0.5 - 1.0, high * 0.5 + 1.0, span > 25 ? 2.0 : 1.0, "%3.1f dB"};
    const std::string title = Text(IDS_GRAPH_TITLE);
    // A reference the tester gave no number for shows as none measured.
    const std::string subtitle =
        m.SearchVoltageExecuted != 0 && !kav::IsNoNumber(m.SearchVoltage)
            ? kav::Format(Text(IDS_GRAPH_REFERENCE).c_str(), static_cast<int>(p.VoiceChannel),
                          static_cast<int>(p.VoiceMac), p.VoiceLevel, static_cast<int>(p.Scc), high, low,
                          m.SearchVoltage * 1000.0)
            : kav::Format(Text(IDS_GRAPH_NO_REFERENCE).c_str(), static_cast<int>(p.VoiceChannel),
                          static_cast<int>(p.VoiceMac), p.VoiceLevel, static_cast<int>(p.Scc), high, low);
    kav::Rect plot;
    // Without a grid there is nothing to draw on, yet the part still counts as handled.
    if (!Link->ShowGraphicGrid(plot, 21, &x, &y, title.c_str(), subtitle.c_str())) return true;
    if (m.LevelsExecuted != 0) Link->ShowGraphicCurve(plot, m.Levels, grid.count, &y);
    // The mask is cut to the overlap of the sweep and the specified gains, so a sweep from -40 to
    // 30 dB still gets a mask from -30 to 20 dB.
    const double lo = low > kMaskLow ? low : kMaskLow, hi = high < kMaskHigh ? high : kMaskHigh;
    // Two points at 0 dB gain make the vertical step where the tolerance changes from 1 to 0.5 dB.
    // These offsets repeat the values in Tolerance, and both must change together or the drawing
    // no longer matches the verdict.
    const amps::MaskPoint upper[] = {{lo, lo * 0.5 + 1.0}, {0.0, 1.0}, {0.0, 0.5}, {hi, hi * 0.5 + 0.5}};
    const amps::MaskPoint lower[] = {{lo, lo * 0.5 - 1.0}, {0.0, -1.0}, {0.0, -0.5}, {hi, hi * 0.5 - 0.5}};
    amps::DrawMask(*Link, plot, x, y, upper, lower);
    return true;
  }

private:
  // One level at `gain` into the curve (`read`: whether the tester gave the deviation it rests on); the sequencer's
  // advance makes the next level's setting the next step.
  void StoreLevel(P& p, M& m, std::optional<double> value, bool read, double gain) {
    // The expected value is half the gain. Only while levels remain is the step set back;
    // otherwise the sequencer goes on from kReadLevel to kStop.
    if (amps::StoreSweepLevel(*Link, ModuleHandle, GridOf(p), p.Index, value, read, gain * 0.5, Tolerance(gain),
                              {m.Levels, m.LevelsPassed, m.LevelsExecuted}) == amps::SweepNext::Level)
      Link->StepNumber = kStart;
  }
};

}  // namespace

// The block types named here must be the ones behind P and M, since the item casts the raw
// parameter and result blocks to them.
KAV_ITEM_LIBRARY(myTestItem, ampstxcompress::TxCompressParams, ampstxcompress::TxCompressMeas)
