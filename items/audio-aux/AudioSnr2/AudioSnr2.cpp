// "Audio S/N Test (Secondary Channel)": the signal of the secondary generator on the secondary analyzer, then the noise with the generator off, and their ratio.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "AudioFrame.h"
#include "AudioSnr2Blocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using audiosnr2::SnrMeas;
using audiosnr2::SnrParams;
using P = SnrParams;
using M = SnrMeas;
using kav::audio::IsDc;

enum : int {
  IDC_PEAK_LOWER = 7012, IDC_PEAK_UPPER = 7007, IDC_RMS_LOWER = 7013, IDC_RMS_UPPER = 7009, IDC_DC_LOWER = 7014,
  IDC_DC_UPPER = 7010, IDC_SNR_LOWER = 26001,
};
// Layout rows of controls that stand side by side.
constexpr int kTestsRow = 60, kMoreTestsRow = 72, kHeadingRow = 100, kRowStep = 12;

const kav::Field kParamFields[] = {
    KAV_LONG(P, SelectedTests, "Selected Tests", audiosnr2::kAcRms | audiosnr2::kSnr),
    KAV_FIELD(P, GeneratorLevel, "Generator Voltage", 1.0),
    KAV_FIELD(P, GeneratorFrequency, "Generator Frequency", 1000.0),
    KAV_FIELD(P, Coupling, "Path Coupling Mode", 0).As(kav::ParamType::ULong),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, AcPeakUpper, "AC Volt Peak Upper Limit", 1.7),
    KAV_FIELD(P, AcPeakLower, "AC Volt Peak Lower Limit", 1.1),
    KAV_FIELD(P, AcRmsUpper, "AC Volt RMS Upper Limit", 1.2),
    KAV_FIELD(P, AcRmsLower, "AC Volt RMS Lower Limit", 0.8),
    KAV_FIELD(P, DcUpper, "DC Volt Upper Limit", 0.1),
    KAV_FIELD(P, DcLower, "DC Volt Lower Limit", -0.1),
    KAV_FIELD(P, SnrLower, "SN Lower Limit", 40.0),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Noise, "Noise Level", 0),
    KAV_FIELD(M, Snr, "S/N", 0),
    KAV_FLAG(M, SnrExecuted, "S/N Executed", 0),
    KAV_FLAG(M, SnrPassed, "S/N Passed", 0),
    KAV_FIELD(M, AcPeak, "AC Volt Peak", 0),
    KAV_FLAG(M, AcPeakPassed, "AC Volt Peak Passed", 0),
    KAV_FLAG(M, AcPeakExecuted, "AC Volt Peak Executed", 0),
    KAV_FIELD(M, AcRms, "AC Volt RMS", 0),
    KAV_FLAG(M, AcRmsPassed, "AC Volt RMS Passed", 0),
    KAV_FLAG(M, AcRmsExecuted, "AC Volt RMS Executed", 0),
    KAV_FIELD(M, Dc, "DC Volt", 0),
    KAV_FLAG(M, DcPassed, "DC Volt Passed", 0),
    KAV_FLAG(M, DcExecuted, "DC Volt Executed", 0),
};

constexpr size_t kAnalyzerParts = 7;
// The ratio when no noise was left to measure.
constexpr double kNoNoiseSnr = 999.9;
// The ratio when the signal itself was 0 V or less: no signal is the worst ratio, not a number.
constexpr double kNoSignalSnr = -999.9;

bool Has(const P& p, uint32_t test) { return (p.SelectedTests & test) != 0; }
bool AnyTest(const P& p) { return (p.SelectedTests & audiosnr2::kAllTests) != 0; }

double SignalToNoise(double signal, double noise) {
  if (noise == 0.0) return kNoNoiseSnr;
  const double ratio = signal / noise;
  return ratio > 0.0 ? 20.0 * std::log10(ratio) : kNoSignalSnr;
}

class myTestItem : public kav::audio::AudioItem<P, M> {
public:
  myTestItem() : AudioItem(kParamFields, kMeasFields) {}

  void ConfigureTest(void* initset) override {
    using kav::audio::IDC_STATIC;
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    model.Picture(kav::audio::IDC_PICTURE, kav::audio::IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_GENERATOR);
    model.Label(IDC_STATIC, IDS_RMS_LEVEL);
    model.Double(kav::audio::IDC_LEVEL, KAV_BIND(P, GeneratorLevel), 0.0, 5.0);
    model.Label(IDC_STATIC, IDS_FREQUENCY);
    model.Double(kav::audio::IDC_FREQUENCY, KAV_BIND(P, GeneratorFrequency), 20.0, 20000.0);
    model.Group(IDC_STATIC, IDS_GROUP_COUPLING);
    kav::audio::CouplingRadio(model, KAV_BIND(P, Coupling), IDS_AC, IDS_DC);
    model.Group(IDC_STATIC, IDS_GROUP_TESTS);
    model.Bit(IDC_AC_PEAK, IDC_AC_PEAK, KAV_BIND(P, SelectedTests), audiosnr2::kAcPeak).y = kTestsRow;
    model.Bit(IDC_AC_RMS, IDC_AC_RMS, KAV_BIND(P, SelectedTests), audiosnr2::kAcRms).y = kTestsRow;
    model.Bit(IDC_DC, IDC_DC, KAV_BIND(P, SelectedTests), audiosnr2::kDc).y = kMoreTestsRow;
    model.Bit(IDC_SNR, IDC_SNR, KAV_BIND(P, SelectedTests), audiosnr2::kSnr).y = kMoreTestsRow;
    // The limits as a table: a row per value under the two column headings.
    model.Group(IDC_STATIC, IDS_GROUP_LIMITS);
    model.Label(IDC_STATIC, 0).y = kHeadingRow;
    model.Label(IDC_STATIC, IDS_LOWER_COLUMN).y = kHeadingRow;
    model.Label(IDC_STATIC, IDS_UPPER_COLUMN).y = kHeadingRow;
    const struct {
      int label, lowerId, upperId;
      const char *lowerKey, *upperKey;
      double min;
    } rows[] = {
        {IDS_AC_PEAK, IDC_PEAK_LOWER, IDC_PEAK_UPPER, "AC Volt Peak Lower Limit", "AC Volt Peak Upper Limit", 0.0},
        {IDS_AC_RMS, IDC_RMS_LOWER, IDC_RMS_UPPER, "AC Volt RMS Lower Limit", "AC Volt RMS Upper Limit", 0.0},
        {IDS_DC_VOLTAGE, IDC_DC_LOWER, IDC_DC_UPPER, "DC Volt Lower Limit", "DC Volt Upper Limit", -30.0},
    };
    int y = kHeadingRow;
    for (const auto& row : rows) {
      y += kRowStep;
      model.Label(IDC_STATIC, row.label).y = y;
      model.Double(row.lowerId, Bind(row.lowerKey), row.min, 30.0).y = y;
      model.Double(row.upperId, Bind(row.upperKey), row.min, 30.0).y = y;
    }
    // The S/N limit stands in the upper-limit column, but it is a lower limit.
    y += kRowStep;
    model.Label(IDC_STATIC, IDS_SNR_ROW).y = y;
    model.Label(IDC_STATIC, 0).y = y;
    model.Double(IDC_SNR_LOWER, KAV_BIND(P, SnrLower), -200.0, 200.0).y = y;
    model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    model.Text(kav::audio::IDC_DESCRIPTION, KAV_BIND(P, Description));
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    P working;
    std::memcpy(&working, initset, sizeof working);
    if (kav::dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
    working.SelectedTests &= audiosnr2::kAllTests;  // only the four boxes make the word
    std::memcpy(initset, &working, sizeof working);
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    switch (Link->StepNumber) {
      case 0: kav::audio::AcceptAudioGroup(*Link, ModuleHandle); return true;
      case 1:
        Queue("%i;AFL:SEC:MODE AUT");
        if (IsDc(p.Coupling)) {
          Queue("%i;CONF:AFAN:SEC:COUP DC");
          Queue("%i;CONF:AFAN:SEC:FILT:BPAS:DCC BP17");
        } else {
          Queue("%i;CONF:AFAN:SEC:COUP AC");
          Queue("%i;CONF:AFAN:SEC:FILT:BPAS:ACC BP16");
        }
        Queue("%i;CONF:AFAN:SEC:FILT:WEIG OFF");
        break;
      case 2:
        Queue("%i;SOUR:AFG:SEC:FREQ %5.4f", p.GeneratorFrequency);
        Queue("%i;SOUR:AFG:SEC:LEV %5.4f", p.GeneratorLevel);
        Queue("%i;INIT:AFG:SEC;*OPC?");
        break;
      case 3:
        if (!AnyTest(p)) break;
        Queue("%i;CONF:AFAN:SEC:CONT:REP SING,NONE,NONE");
        Queue("%i;CONF:AFAN:SEC:MTR EXPF,%5.4f", p.GeneratorFrequency);
        Queue("%i;READ:AFAN:SEC?");
        break;
      case 4: Queue("%i;ABOR:AFG:SEC;*OPC?"); break;  // the generator off: what remains is noise
      default:
        if (Has(p, audiosnr2::kSnr)) {
          Queue("%i;CONF:AFAN:SEC:CONT:REP SING,NONE,NONE");
          Queue("%i;CONF:AFAN:SEC:MTR LOWF, %5.4f", p.GeneratorFrequency);
          Queue("%i;READ:AFAN:SEC?");
        }
        Link->ItemDone = true;
        return true;
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    using kav::LimitTest;
    if (Link->StepNumber == 3 && AnyTest(p)) {
      if (!Parts(kAnalyzerParts)) return true;
      if (Has(p, audiosnr2::kAcPeak)) Judge(m.AcPeak, m.AcPeakPassed, m.AcPeakExecuted, 0, p.AcPeakLower, p.AcPeakUpper);
      // The signal's RMS is the ratio's numerator too; it is judged only as a test of its own.
      if (Has(p, audiosnr2::kAcRms) || Has(p, audiosnr2::kSnr)) {
        m.AcRms = kav::KeptPart(Link->AnswerParts, 1);
        signalRead_ = Reading(1).has_value();
        signalAsRead_ = kav::PartNumber(Link->AnswerParts, 1);
      }
      if (Has(p, audiosnr2::kAcRms)) Judge(m.AcRms, m.AcRmsPassed, m.AcRmsExecuted, 1, p.AcRmsLower, p.AcRmsUpper);
      if (Has(p, audiosnr2::kDc)) Judge(m.Dc, m.DcPassed, m.DcExecuted, 2, p.DcLower, p.DcUpper);
    } else if (Link->StepNumber == 5 && Has(p, audiosnr2::kSnr)) {
      if (!Parts(kAnalyzerParts)) return true;
      m.Noise = kav::KeptPart(Link->AnswerParts, 1);
      // The ratio is judged, and kept, on the two voltages as the answers read as numbers give them: a "-1e999"
      // signal or a "1e999" noise fails as no ratio at all. A pass that rests on a voltage the analyzer did not
      // give (a text noise read as 0, the best ratio there is) is invalid; a ratio that fails so fails.
      m.Snr = SignalToNoise(signalAsRead_, kav::PartNumber(Link->AnswerParts, 1));
      const bool bothRead = signalRead_ && Reading(1).has_value();
      kav::RecordJudgement(*Link, kav::WithinLimits(LimitTest::Lower, m.Snr, p.SnrLower, 0.0), bothRead, m.SnrPassed,
                           m.SnrExecuted);
      // A ratio computed from a voltage the analyzer did not give is no measurement: kept, and shown, as none.
      if (!bothRead) m.Snr = kav::kNoNumber;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    if (Link->StepNumber == 3) {
      if (Has(p, audiosnr2::kAcPeak)) Pass(m.AcPeak, m.AcPeakPassed, m.AcPeakExecuted, p.AcPeakLower, p.AcPeakUpper);
      if (Has(p, audiosnr2::kAcRms)) Pass(m.AcRms, m.AcRmsPassed, m.AcRmsExecuted, p.AcRmsLower, p.AcRmsUpper);
      if (Has(p, audiosnr2::kDc)) Pass(m.Dc, m.DcPassed, m.DcExecuted, p.DcLower, p.DcUpper);
    } else if (Link->StepNumber == 5 && Has(p, audiosnr2::kSnr)) {
      Pass(m.Snr, m.SnrPassed, m.SnrExecuted, p.SnrLower, p.SnrLower + 20.0);
      // The noise that gives the drawn ratio (none without a drawn signal).
      m.Noise = Has(p, audiosnr2::kAcRms) ? m.AcRms / std::pow(10.0, m.Snr / 20.0) : 0.0;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    Headings(p);
    if (Has(p, audiosnr2::kAcPeak))
      VoltageLine(IDS_AC_PEAK, p.AcPeakLower, p.AcPeakUpper, m.AcPeak, m.AcPeakPassed, m.AcPeakExecuted);
    if (Has(p, audiosnr2::kAcRms))
      VoltageLine(IDS_AC_RMS, p.AcRmsLower, p.AcRmsUpper, m.AcRms, m.AcRmsPassed, m.AcRmsExecuted);
    if (Has(p, audiosnr2::kDc)) VoltageLine(IDS_DC_VOLTAGE, p.DcLower, p.DcUpper, m.Dc, m.DcPassed, m.DcExecuted);
    if (Has(p, audiosnr2::kSnr)) {
      Link->ShowTestName(ModuleHandle, IDS_SNR, nullptr, nullptr);
      kav::ShowNumberAtLeast(*Link, p.SnrLower, m.Snr, "dB", m.SnrPassed != 0, m.SnrExecuted);
    }
    Link->ShowSingleLine();
    return true;
  }

private:
  // A voltage the analyzer did not give is kept as 0: it fails where 0 fails, and is invalid where 0 would pass.
  // A voltage the analyzer did not give is judged as its answer reads and kept, and shown, as no number.
  void Judge(double& value, uint8_t& passed, uint8_t& executed, size_t part, double lower, double upper) {
    kav::KeepAndJudgePart(*Link, Link->AnswerParts, part, kav::LimitTest::Range, lower, upper, value, passed, executed);
  }
  // Whether the signal's RMS of step 3, the ratio's numerator, was given, and the number its answer gave.
  bool signalRead_ = false;
  double signalAsRead_ = 0.0;
  void Pass(double& value, uint8_t& passed, uint8_t& executed, double lower, double upper) {
    value = Link->Randomize(lower, upper);
    kav::RecordVerdict(*Link, true, passed, executed);
  }
  void VoltageLine(int nameId, double lower, double upper, double value, uint8_t passed, uint8_t executed) {
    Link->ShowTestName(ModuleHandle, nameId, nullptr, nullptr);
    kav::ShowNumberInRange(*Link, lower, upper, value, "V", passed != 0, executed);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, audiosnr2::SnrParams, audiosnr2::SnrMeas)
