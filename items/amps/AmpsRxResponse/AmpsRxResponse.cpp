// "AMPS RX Frequency Response Test": multitone and single-tone response of the phone's receiver in an AMPS call, against the AF voltage at 1004 Hz.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "AmpsCommon.h"
#include "AmpsRxResponseBlocks.h"
#include "DialogParts.h"
#include "MeasItem.h"
#include "ItemStrings.h"
#include "ToneResponse.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using ampsrxresponse::RxResponseMeas;
using ampsrxresponse::RxResponseParams;
using P = RxResponseParams;
using M = RxResponseMeas;
using kav::amps::TonePlan;
namespace amps = kav::amps;
namespace rx = ampsrxresponse;

// Measures how an AMPS phone's receiver passes audio: twenty tones at once against a mask, and up
// to eight single tones as a dB ratio to the voltage at 1004 Hz. The step number drives it:
// RunStep queues the tester commands of a step, EvaluateStep judges that step's answer into the
// result block, and DemoStep fills the same results with drawn values. The reference of step 15 is
// kept in the result block and read back in steps 16 to 23, so it has to come before the tones.
// Report and graph take their values from the two blocks.
constexpr int IDC_STATIC = -1;

// Each single tone has its own step: 16 to 23 are tones 1 to 8. The closing step, 24, has no name
// here; it is whatever RunStep finds above kLastTone, so another tone means moving kLastTone too.
constexpr int kAnalyzer = 10, kGenerator = 11, kMultiTone = 12, kAbortMultiTone = 13, kStartGenerator = 14,
              kReference = 15, kFirstTone = 16, kLastTone = 23;

constexpr TonePlan kSingleDefaults[amps::kSingleTones] = {{300, 4.5, 11.5},   {800, -1.0, 3.0},   {1000, -3.0, 1.0},
                                                          {1300, -5.2, -1.2}, {1800, -8.1, -4.1}, {2300, -10.2, -6.2},
                                                          {2800, -14.9, -7.9}, {3000, -15.5, -8.5}};
// Rows are frequency, lower and upper limit. Tones 11 to 13 carry real lower limits that the
// evaluation passes over: tone 11 at -20 dB still passes although -15.8 is stored.
constexpr TonePlan kMultiDefaults[amps::kMultiTones] = {
    {240, -80.0, 13.4},  {500, 3.1, 7.1},     {750, -0.5, 3.5},    {1004, -3.0, 1.0},   {1300, -5.2, -1.2},
    {1600, -7.0, -3.0},  {1900, -8.5, -4.5},  {2200, -9.8, -5.8},  {2500, -13.9, -6.9}, {2800, -14.9, -7.9},
    {3100, -15.8, -8.8}, {3400, -16.6, -9.6}, {3700, -17.3, -10.3}, {4000, -80.0, -13.3}, {4300, -80.0, -17.0},
    {4600, -80.0, -20.6}, {4950, -80.0, -24.4}, {5300, -80.0, -27.9}, {5650, -80.0, -31.3}, {6000, -80.0, -34.4}};

// Loading defaults leaves a Keep row as it finds it, so the Connector already in the block
// survives. The default 255 sets the low eight bits, one for each single tone.
constexpr auto kParamHead = std::to_array<kav::Field>({
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, ModGenFrequency, "ModGen Frequency", 0).Keep(),
    KAV_FIELD(P, ModGenDeviation, "ModGen Deviation", 2900.0),
    KAV_FIELD(P, BandPass, "Analyzer Band Pass Mode", 15),
    KAV_FIELD(P, Weighting, "Analyzer Weighting Mode", 0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FLAG(P, Autoranging, "Autoranging", 0),
    KAV_FIELD(P, ManualLevel, "Manual Level", 0.5),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
    KAV_LONG(P, SelectedTests, "Selected Tests", rx::kMultiTone),
    KAV_LONG(P, SelectedSingleTones, "Selected Single Tones", 255),
});
// The row order is the order of the saved keys: the head takes 0 to 15, the single tones 16 to 39,
// the multitones 40 to 99.
constexpr auto kParamFields =
    kav::JoinRows(kParamHead, amps::PlanRows(offsetof(P, SingleTones), amps::kSinglePlanKeys, kSingleDefaults),
                  amps::PlanRows(offsetof(P, MultiTones), amps::kMultiPlanKeys, kMultiDefaults));
// 16 head rows + 8 x 3 + 20 x 3 = 100, so a dropped or doubled row stops the build.
static_assert(kParamFields.size() == 100);

// The twenty multitone values share one row and one key, which makes 5 rows here and 29 with the
// three for each single tone.
constexpr auto kMeasHead = std::to_array<kav::Field>({
    KAV_FIELD(M, AfSearchVoltage, "AF Search Voltage", 0),
    KAV_FLAG(M, AfSearchVoltageExecuted, "AF Search Voltage Executed", 0),
    KAV_FIELD(M, MultiTones, "Multi Tones", 0),
    KAV_FLAG(M, MultiTonePassed, "Multi Tone Passed", 0),
    KAV_FLAG(M, MultiToneExecuted, "Multi Tone Executed", 0),
});
constexpr auto kMeasFields = kav::JoinRows(kMeasHead, amps::SingleResultRows(offsetof(M, SingleTones)));

const amps::ReferenceTexts kReferenceTexts = {IDS_REFERENCE, IDS_NO_REFERENCE, IDS_GRAPH_REFERENCE,
                                              IDS_GRAPH_NO_REFERENCE};

// Row k belongs to single tone k+1 and bit k. The first id is the check box, the last the upper
// limit: clearing 24009 turns 0xFF into 0x7F, and 7045 writes SingleTones[3].Upper.
constexpr amps::ToneRowIds kToneRows[amps::kSingleTones] = {
    {24002, 7019, 7025, 7013}, {24003, 7020, 7026, 7014}, {24004, 7021, 7027, 7022}, {24005, 7044, 7028, 7045},
    {24006, 7029, 7046, 7031}, {24007, 7032, 7033, 7034}, {24008, 7035, 7036, 7037}, {24009, 7038, 7039, 7040}};

bool Selected(const P& p, uint32_t bit) { return (p.SelectedTests & bit) != 0; }
// Multitone 1 and 11 to 20 lie outside the voice band: only their upper limits count.
bool LowerJudged(int index) { return index >= 1 && index <= 9; }
// Gives the tone index for a step, or none if single tones are off or that tone's bit is clear:
// with 0x03, steps 16 and 17 give 0 and 1. EvaluateStep and DemoStep pass it any step they don't
// name, so steps outside 16 to 23 must give none.
std::optional<int> ToneOfStep(const P& p, int step) {
  return amps::SingleToneOfStep(step, kFirstTone, Selected(p, rx::kSingleTones), p.SelectedSingleTones);
}

class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    amps::PictureAndVoiceChannel<P>(model, kParamFields);
    model.Group(IDC_STATIC, IDS_MODGEN_GROUP);
    model.Label(IDC_STATIC, IDS_DEVIATION);
    model.Double(7047, KAV_BIND(P, ModGenDeviation), 0, 20000);
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    amps::AnalyzerRange<P>(model, kParamFields, IDS_MANUAL_LEVEL, IDS_AUTORANGING);
    amps::AttenuationGroup<P>(model, kParamFields);
    model.Group(IDC_STATIC, IDS_SELECTED_TESTS);
    // Both boxes write bits of the same word. A stored 0xF2 with this box left ticked and 24001
    // ticked as well becomes 0x03 on OK.
    model.Bit(24000, IDS_MULTI_TONE_TEST, KAV_BIND(P, SelectedTests), rx::kMultiTone);
    model.Bit(24001, IDS_SINGLE_TONE_TESTS, KAV_BIND(P, SelectedTests), rx::kSingleTones);
    amps::SingleToneBlock(model, kParamFields, offsetof(P, SingleTones), offsetof(P, SelectedSingleTones), kToneRows);
    amps::DialogEnd<P>(model, kParamFields);
    // The dialog writes only its two tests and eight tones: other bits of a stored block go on OK.
    amps::KeepBoxedBits(model, {{offsetof(P, SelectedTests), rx::kSingleTones | rx::kMultiTone},
                                {offsetof(P, SelectedSingleTones), 0xFFu}});
    dlg::RunDialog(model, initset, sizeof(P));
  }

  // Deselected tests keep their steps and merely queue nothing, so the numbering stays fixed
  // whatever is chosen. Queue fills the leading %i itself; callers pass just the remaining
  // arguments.
  void RunStep(P& p) override {
    const bool multi = Selected(p, rx::kMultiTone), single = Selected(p, rx::kSingleTones);
    const int step = Link->StepNumber;
    const std::string bandPass = amps::BandPassToken(p.BandPass), weighting = amps::WeightingToken(p.Weighting);
    if (step == kAnalyzer) {
      amps::QueueAnalyzerRange(*Link, p.Autoranging != 0, p.ManualLevel);
      // The multitone and single-tone measurements have separate filter settings, so each selected
      // one gets its own command.
      if (multi) amps::Queue(*Link, "%i;CONF:RXAF:FILT %s,%s", bandPass.c_str(), weighting.c_str());
      if (single) amps::Queue(*Link, "%i;CONF:RXT:AFAN:FILT %s,%s", bandPass.c_str(), weighting.c_str());
    } else if (step == kGenerator) {
      if (multi) {
        amps::Queue(*Link, "%i;CONF:RXAF:MODG:FDEV:FDM TDEV");
        amps::Queue(*Link, "%i;CONF:RXAF:MODG:FDEV:TFD %3.1f", p.ModGenDeviation);
      }
      if (single) amps::Queue(*Link, "%i;SOUR:MODG:DEV %3.1f", p.ModGenDeviation);
    } else if (step == kMultiTone) {
      if (multi) amps::Queue(*Link, "%i;READ:ARR:RXAF?");
    } else if (step == kAbortMultiTone) {
      // Sent without asking for the multitone bit, so a run with single tones alone sends it too.
      amps::Queue(*Link, "%i;ABOR:RXAF");
    } else if (step == kStartGenerator) {
      if (single) {
        amps::Queue(*Link, "%i;CONF:RXT:AFAN:VMS:CONT:MTIM 0.025");
        amps::Queue(*Link, "%i;SOUR:MODG:FREQ 1004");
        // *OPC? answers once the generator start is complete, so the reference in the next step
        // isn't read too early.
        amps::Queue(*Link, "%i;INIT:MODG;*OPC?");
      }
    } else if (step == kReference) {
      if (single) amps::Queue(*Link, "%i;READ:RXT:AFAN:VMS?");
    } else if (step <= kLastTone) {
      if (const auto k = ToneOfStep(p, step)) {
        // The frequency must be queued ahead of the reading, or the voltage would belong to the
        // previous tone.
        amps::Queue(*Link, "%i;SOUR:MODG:FREQ %3.1f", p.SingleTones[*k].Frequency);
        amps::Queue(*Link, "%i;READ:RXT:AFAN:VMS?");
      }
    } else {
      if (single) amps::Queue(*Link, "%i;ABOR:MODG");
      return;  // the last step: the item ends
    }
    // Clearing ItemDone asks for a further step; the last branch returns before this line, which
    // lets the item finish.
    Link->ItemDone = false;
  }

  void EvaluateStep(P& p, M& m) override {
    const int step = Link->StepNumber;
    const auto& parts = Link->AnswerParts;
    if (step == kMultiTone) {
      // All twenty values are needed, and nineteen stop the item unjudged. The mask gives one
      // verdict for all tones: tone 14 at -13.0 against -13.3 fails the whole test.
      if (Selected(p, rx::kMultiTone) && Enough(amps::kMultiTones))
        amps::JudgeMultiTones(*Link, parts, p.MultiTones, m.MultiTones, m.MultiTonePassed, m.MultiToneExecuted,
                              LowerJudged);
    } else if (step == kReference) {
      // The voltmeter answer needs three parts, of which the first is used. The factor 1000 turns
      // volts into mV: 0.030 is stored as 30.0.
      if (Selected(p, rx::kSingleTones) && Enough(3)) {
        // A reference without a number is kept, and shown, as none: every tone measured against it then fails.
        m.AfSearchVoltage = kav::KeptReading(amps::PartValue(parts, 0, 1000.0));
        m.AfSearchVoltageExecuted = kav::kExecuted;
      }
    } else if (const auto k = ToneOfStep(p, step)) {
      if (Enough(3)) {
        // Voltage and reference are both in mV, so the scale cancels: 60 against 30 gives 6.02 dB,
        // which passes tone 1 (4.5 to 11.5) and fails tone 2 (upper 3.0). A zero on either side is
        // stored as -999.99 dB, a missing number as no number; both fail.
        const double reference = m.AfSearchVoltageExecuted != 0 ? m.AfSearchVoltage : 0.0;
        const std::optional<double> voltage = amps::PartValue(parts, 0, 1000.0);
        amps::JudgeTone(*Link, amps::DbRatio(voltage, reference), voltage.has_value() && !kav::IsNoNumber(reference),
                        p.SingleTones[*k], m.SingleTones[*k]);
      }
    }
  }

  void DemoStep(P& p, M& m) override {
    const int step = Link->StepNumber;
    if (step == kMultiTone) {
      if (Selected(p, rx::kMultiTone)) {
        // Within the mask the evaluation judges: the out-of-band tones only below their upper limits.
        for (int i = 0; i < amps::kMultiTones; ++i) {
          const auto& tone = p.MultiTones[i];
          // Tone 14 with its upper limit of -13.3 is drawn from -33.3 to -13.3, tone 2 from 3.1 to
          // 7.1.
          m.MultiTones[i] = i >= 1 && i <= 10 ? Link->Randomize(tone.Lower, tone.Upper)
                                              : Link->Randomize(tone.Upper - 20.0, tone.Upper);
        }
        // The verdict is set to passed without judging, which holds only while the ranges above
        // stay inside the mask.
        kav::RecordVerdict(*Link, true, m.MultiTonePassed, m.MultiToneExecuted);
      }
    } else if (step == kReference) {
      if (Selected(p, rx::kSingleTones)) {
        // The demo tones are drawn directly in dB and don't depend on this value.
        m.AfSearchVoltage = Link->Randomize(20.0, 40.0);
        m.AfSearchVoltageExecuted = kav::kExecuted;
      }
    } else if (const auto k = ToneOfStep(p, step)) {
      amps::DemoTone(*Link, p.SingleTones[*k], m.SingleTones[*k]);
    }
  }

  // Part 0 is the whole report; other parts return false. Use(link) comes first because the
  // drawing below goes through Link.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    VoiceHeaders(p, IDS_VOICE_HEADING, amps::SccInHeading::No);
    if (Selected(p, rx::kMultiTone)) {
      Link->ShowTestName(ModuleHandle, IDS_MULTI_TONE, nullptr, nullptr);
      // The report gives the multitone verdict without the twenty values; those appear in the
      // graph.
      kav::ShowVerdict(*Link, m.MultiTonePassed != 0, m.MultiToneExecuted);
    }
    Link->ShowSingleLine();
    if (Selected(p, rx::kSingleTones)) {
      // A reference that was executed but has no number is shown as --.-, like one not measured.
      Header(amps::ReferenceHeading(ModuleHandle, kReferenceTexts, m.AfSearchVoltageExecuted != 0, m.AfSearchVoltage));
      if (amps::SingleToneLines(*Link, ModuleHandle, p.SelectedSingleTones, p.SingleTones, m.SingleTones,
                                IDS_SINGLE_TONE1, IDS_AT_FREQUENCY_CONDITION))
        Link->ShowSingleLine();
    }
    return true;
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    // Without the multitone test there is nothing to draw, yet the part still counts as handled.
    if (!Selected(p, rx::kMultiTone)) return true;
    const std::string subtitle = amps::ResponseSubtitle(ModuleHandle, kReferenceTexts, amps::VoiceOf(p),
                                                        m.AfSearchVoltageExecuted != 0, m.AfSearchVoltage);
    // The last four numbers are index ranges: the upper staircase runs over 0 to 19, the lower
    // over 1 to 10. With a riser between neighbouring tones that makes 39 and 19 lines.
    amps::ShowResponseGraph(*Link, {-40.0, 20.0, Text(IDS_GRAPH_TITLE), subtitle, m.MultiTones, p.MultiTones, 0,
                                    amps::kMultiTones - 1, 1, 10});
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ampsrxresponse::RxResponseParams, ampsrxresponse::RxResponseMeas)
