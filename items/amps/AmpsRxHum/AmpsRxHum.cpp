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

constexpr int IDC_STATIC = -1, IDC_PICTURE = 9007, IDB_PICTURE = 9001;
constexpr int IDC_LIMITS = 4;

constexpr int kAnalyzer = 10, kGenerator = 11, kRead = 12, kStop = 13;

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

class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    dlg::DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
    limits.Picture(IDC_PICTURE, IDB_PICTURE);
    limits.Label(IDC_STATIC, IDS_LOWER_LIMIT);
    limits.Label(IDC_STATIC, IDS_UPPER_LIMIT);
    limits.Label(IDC_STATIC, IDS_AF_VOLTAGE_ROW);
    limits.Double(7015, KAV_BIND(P, AfVoltageLower), 0, 30);
    limits.Double(7009, KAV_BIND(P, AfVoltageUpper), 0, 30);
    limits.Label(IDC_STATIC, IDS_HUM_NOISE_ROW);
    limits.Double(21001, KAV_BIND(P, HumNoiseLower), 0, 100);
    limits.Button(kav::IDOK, 0, kav::IDOK);

    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    amps::VoiceChannelGroup<P>(model, kParamFields);
    model.Group(IDC_STATIC, IDS_MODGEN_GROUP);
    model.Label(IDC_STATIC, IDS_MODGEN_FREQUENCY);
    model.Double(7025, KAV_BIND(P, ModGenFrequency), 20, 15999);
    model.Label(IDC_STATIC, IDS_MODGEN_DEVIATION);
    model.Double(7026, KAV_BIND(P, ModGenDeviation), 0, 20000);
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    model.Label(IDC_STATIC, IDS_MANUAL_LEVEL);
    model.Double(7006, KAV_BIND(P, ManualLevel), 0, 30);
    model.Check(25001, IDS_AUTO_RANGING, KAV_BIND(P, Autoranging));
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::DescriptionGroup<P>(model, kParamFields);
    model.Button(IDC_LIMITS, IDS_LIMITS_BUTTON, 0).onClick = [&limits](dlg::DialogSession& s) {
      if (s.RunSubDialog(limits) == kav::IDOK)
        amps::SwapReversedLimits(s, offsetof(P, AfVoltageLower), offsetof(P, AfVoltageUpper));
    };
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    dlg::RunDialog(model, initset, sizeof(P));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    if (amps::PrepareExecute(*Link, ModuleHandle, amps::VoiceOf(p), p.Connector)) return true;
    switch (Link->StepNumber) {
      case kAnalyzer:
        amps::QueueRxAnalyzer(*Link, p.Autoranging != 0, p.ManualLevel, p.BandPass, p.Weighting);
        break;
      case kGenerator:
        amps::Queue(*Link, "%i;SOUR:MODG:DEV %3.1f", p.ModGenDeviation);
        amps::Queue(*Link, "%i;SOUR:MODG:FREQ %3.1f", p.ModGenFrequency);
        // The read of the next step must find the generator running.
        amps::Queue(*Link, "%i;INIT:MODG;*OPC?");
        break;
      case kRead: amps::Queue(*Link, "%i;READ:RXT:HNO?"); break;
      case kStop:
        amps::Queue(*Link, "%i;ABOR:RXT:HNO");
        amps::Queue(*Link, "%i;ABOR:MODG");
        return true;
      default: return true;
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    if (amps::PrepareEvaluate(*Link, ModuleHandle, amps::VoiceOf(p), p.Connector)) return true;
    if (Link->StepNumber != kRead) return true;
    if (!Enough(2)) return true;
    amps::JudgeResult(*Link, amps::PartValue(Link->AnswerParts, 1), 1.0, LimitTest::Lower, p.HumNoiseLower, 0,
                      m.HumNoise, m.HumNoisePassed, m.HumNoiseExecuted);
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    if (amps::PrepareDemo(*Link, p.Connector)) return true;
    if (Link->StepNumber == kRead)
      amps::DemoResultWithin(*Link, p.HumNoiseLower, 2.0 * p.HumNoiseLower, m.HumNoise, m.HumNoisePassed,
                             m.HumNoiseExecuted);
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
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
