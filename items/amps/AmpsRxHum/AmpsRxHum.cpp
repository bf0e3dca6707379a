// "AMPS RX Hum & Noise Test": hum and noise of the phone's receiver audio in an AMPS call, with the tester's modulation generator on the voice channel.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AmpsCommon.h"
#include "AmpsRxHumBlocks.h"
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

using ampsrxhum::RxHumMeas;
using ampsrxhum::RxHumParams;
using P = RxHumParams;
using M = RxHumMeas;
using kav::LimitTest;
namespace amps = kav::amps;

constexpr int IDC_STATIC = -1;

// The item's own steps, in the order they run. kRead is the only one whose answer is evaluated,
// and kStop is the last.
constexpr int kAnalyzer = 10, kGenerator = 11, kRead = 12, kStop = 13;

// One table gives the defaults, the saved keys and their order, and the dialog bindings. Connector
// is marked Keep, so loading defaults leaves its bytes as they were.
const kav::Field kParamFields[] = {
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, ModGenFrequency, "ModGen Frequency", 1004.0),
    KAV_FIELD(P, ModGenDeviation, "ModGen Deviation", 8000.0),
    KAV_FIELD(P, BandPass, "Analyzer Band Pass Mode", 9),
    KAV_FIELD(P, Weighting, "Analyzer Weighting Mode", 2),
    KAV_FIELD(P, AfVoltageLower, "AF Voltage Lower Limit", 0.2),
    KAV_FIELD(P, AfVoltageUpper, "AF Voltage Upper Limit", 0.4),
    KAV_FIELD(P, HumNoiseLower, "Hum & Noise Lower Limit", 12.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FLAG(P, Autoranging, "Autoranging", 0),
    KAV_FIELD(P, ManualLevel, "Manual Level", 0.5),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
};

const kav::Field kMeasFields[] = {
    KAV_FIELD(M, HumNoise, "Hum & Noise", 0),
    KAV_FLAG(M, HumNoisePassed, "Hum & Noise Passed", 0),
    KAV_FLAG(M, HumNoiseExecuted, "Hum & Noise Executed", 0),
};

// RunStep queues the tester commands of a step, EvaluateStep judges the answer to kRead, and
// DemoStep fills the same three result fields without an answer. DisplayResult later reports from
// the stored blocks alone.
class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    // Built before the main dialog because DialogEnd ties it to the limits button. Cancelling the
    // main dialog also drops edits made here.
    dlg::DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
    amps::LimitColumns(limits, true);
    amps::AfVoltageRow<P>(limits, kParamFields, IDS_AF_VOLTAGE_ROW, 30);
    const int hum = amps::LimitRow(limits, IDS_HUM_NOISE_ROW);
    // The field sits on the row LimitRow has just placed. It takes 0 to 100 dB, so 101 is refused
    // and the dialog stays open.
    limits.Double(21001, KAV_BIND(P, HumNoiseLower), 0, 100).y = hum;
    limits.Button(kav::IDOK, 0, kav::IDOK);

    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    amps::PictureAndVoiceChannel<P>(model, kParamFields);
    amps::ModGenGroup<P>(model, kParamFields, {IDS_MODGEN_GROUP, IDS_MODGEN_FREQUENCY, IDS_MODGEN_DEVIATION});
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    amps::AnalyzerRange<P>(model, kParamFields, IDS_MANUAL_LEVEL, IDS_AUTO_RANGING);
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::DialogEnd<P>(model, kParamFields, limits, IDS_LIMITS_BUTTON);
    dlg::RunDialog(model, initset, sizeof(P));
  }

  void RunStep(P& p) override {
    switch (Link->StepNumber) {
      case kAnalyzer:
        // With autoranging off, the manual maximum goes out before the manual mode; with it on,
        // ManualLevel is not sent. The filters follow in both cases.
        amps::QueueRxAnalyzer(*Link, p.Autoranging != 0, p.ManualLevel, p.BandPass, p.Weighting);
        break;
      case kGenerator: amps::QueueModGen(*Link, p.ModGenFrequency, p.ModGenDeviation); break;
      case kRead: amps::Queue(*Link, "%i;READ:RXT:HNO?"); break;
      case kStop:
        amps::Queue(*Link, "%i;ABOR:RXT:HNO");
        amps::Queue(*Link, "%i;ABOR:MODG");
        return;
      default: return;
    }
    // Reached only by the steps that have a successor; kStop returns earlier and leaves ItemDone
    // as it was.
    Link->ItemDone = false;
  }

  void EvaluateStep(P& p, M& m) override {
    if (Link->StepNumber != kRead) return;
    // "40" and "12," both count as one part: the item stops with HumNoiseExecuted still 0 and
    // never gets to kStop.
    if (!Enough(2)) return;
    // Index 1 is the second part of the answer. The limit itself passes: with 12.0 dB, "99,12.0"
    // passes and "0,11.99" fails. The 0 for the upper limit plays no part under LimitTest::Lower,
    // so 80 dB passes too. "NAN" is stored as kNoNumber and fails.
    amps::JudgeResult(*Link, kav::ReadPart(Link->AnswerParts, 1), 1.0, LimitTest::Lower, p.HumNoiseLower, 0,
                      m.HumNoise, m.HumNoisePassed, m.HumNoiseExecuted);
  }

  void DemoStep(P& p, M& m) override {
    // The value falls between the limit and twice the limit, 12 to 24 dB by default, so the demo
    // passes.
    if (Link->StepNumber == kRead)
      amps::DemoResultWithin(*Link, p.HumNoiseLower, 2.0 * p.HumNoiseLower, m.HumNoise, m.HumNoisePassed,
                             m.HumNoiseExecuted);
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    // The report has a single part, number 0.
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    VoiceHeaders(p, IDS_VOICE_HEADING, amps::SccInHeading::No);
    Link->ShowTestName(ModuleHandle, IDS_HUM_NOISE, nullptr, nullptr);
    kav::ShowNumberAtLeast(*Link, p.HumNoiseLower, m.HumNoise, "dB", m.HumNoisePassed != 0, m.HumNoiseExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ampsrxhum::RxHumParams, ampsrxhum::RxHumMeas)
