// "AMPS TX Modulation Limiting Test": the phone's transmitter deviation with the AF generator a set gain above the level the deviation search found, at 1004 Hz and optionally across the voice band, with the search's AF level, carrier frequency error and RF power.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "AmpsCommon.h"
#include "AmpsTxDevLimitBlocks.h"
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

using ampstxdevlimit::DevLimitMeas;
using ampstxdevlimit::DevLimitParams;
using P = DevLimitParams;
using M = DevLimitMeas;
using kav::LimitTest;
namespace amps = kav::amps;
namespace lim = ampstxdevlimit;

constexpr int IDC_STATIC = -1;

constexpr int kFilters = 10, kSearch = 11, kLimiting = 12, kFirstTone = 13, kLastTone = 20;
// The generator's highest level, V.
constexpr double kMaxLevel = 5.0;

#define KAV_DEVIATION_ROWS(i, key, passedKey, executedKey)                                            \
  KAV_FIELD(M, Deviations[i].Value, key, 0), KAV_FLAG(M, Deviations[i].Passed, passedKey, 0),        \
      KAV_FLAG(M, Deviations[i].Executed, executedKey, 0)

const kav::Field kParamFields[] = {
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, StartAfLevel, "Start AF Level", 0.2),
    KAV_FIELD(P, TargetDeviation, "Target Deviation", 8.0),
    KAV_FIELD(P, TargetTolerance, "Target Tolerance", 0.08),
    KAV_FIELD(P, BandPass, "Analyzer Band Pass Mode", 9),
    KAV_FIELD(P, Weighting, "Analyzer Weighting Mode", 0),
    KAV_FIELD(P, AfVoltageLower, "AF Voltage Lower Limit", 200.0),
    KAV_FIELD(P, AfVoltageUpper, "AF Voltage Upper Limit", 400.0),
    KAV_FIELD(P, PeakDeviationUpper, "AF Peak Deviation Upper Limit", 11.0),
    KAV_FIELD(P, FrequencyErrorUpper, "Frequency Error Upper Limit", 2.0),
    KAV_FIELD(P, RfPowerLower, "RF Power Lower Limit", 24.0),
    KAV_FIELD(P, RfPowerUpper, "RF Power Upper Limit", 30.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, SelectedTests, "Selected Tests", lim::kAfVoltage | lim::kFrequencyRange),
    KAV_FLAG(P, SetManualAfLevel, "Set Manual AF Level", 0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
    KAV_FIELD(P, LimitingFactor, "Limiting Factor", 20.0),
    KAV_FIELD(P, ReferenceVoltage, "Reference Voltage", 0.0).Keep(),
    KAV_FIELD(P, RealLimitingFactor, "Real Limiting Factor", 0.0).Keep(),
};

// The files store the value at 800 Hz under the 300 Hz key and the one at 1300 Hz under the 800 Hz key;
// the store gives the n-th entry of a key to its n-th field.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Voltage, "Voltage", 0),
    KAV_FLAG(M, VoltagePassed, "Voltage Passed", 0),
    KAV_FLAG(M, VoltageExecuted, "Voltage Executed", 0),
    KAV_FIELD(M, FrequencyError, "Frequency Error", 0),
    KAV_FLAG(M, FrequencyErrorPassed, "Frequency Error Passed", 0),
    KAV_FLAG(M, FrequencyErrorExecuted, "Frequency Error Executed", 0),
    KAV_DEVIATION_ROWS(0, "Peak Deviation 1004 Hz", "Peak Deviation 1004 Hz Passed", "Peak Deviation 1004 Hz Executed"),
    KAV_DEVIATION_ROWS(1, "Peak Deviation 300 Hz", "Peak Deviation 300 Hz Passed", "Peak Deviation 300 Hz Executed"),
    KAV_DEVIATION_ROWS(2, "Peak Deviation 300 Hz", "Peak Deviation 800 Hz Passed", "Peak Deviation 800 Hz Executed"),
    KAV_DEVIATION_ROWS(3, "Peak Deviation 800 Hz", "Peak Deviation 1300 Hz Passed", "Peak Deviation 1300 Hz Executed"),
    KAV_DEVIATION_ROWS(4, "Peak Deviation 1800 Hz", "Peak Deviation 1800 Hz Passed", "Peak Deviation 1800 Hz Executed"),
    KAV_DEVIATION_ROWS(5, "Peak Deviation 2300 Hz", "Peak Deviation 2300 Hz Passed", "Peak Deviation 2300 Hz Executed"),
    KAV_DEVIATION_ROWS(6, "Peak Deviation 2800 Hz", "Peak Deviation 2800 Hz Passed", "Peak Deviation 2800 Hz Executed"),
    KAV_DEVIATION_ROWS(7, "Peak Deviation 3000 Hz", "Peak Deviation 3000 Hz Passed", "Peak Deviation 3000 Hz Executed"),
    KAV_FIELD(M, SearchPeakDeviation, "Search Peak Deviation", 0),
    KAV_FLAG(M, SearchPeakDeviationExecuted, "Search Peak Deviation Executed", 0),
    KAV_FIELD(M, AfSearchVoltage, "AF Search Voltage", 0),
    KAV_FLAG(M, AfSearchVoltageExecuted, "AF Search Voltage Executed", 0),
    KAV_FIELD(M, RfPower, "RF Power", 0),
    KAV_FLAG(M, RfPowerPassed, "RF Power Passed", 0),
    KAV_FLAG(M, RfPowerExecuted, "RF Power Executed", 0),
};
#undef KAV_DEVIATION_ROWS

bool Selected(const P& p, uint32_t bit) { return (p.SelectedTests & bit) != 0; }
// The tone a deviation step reads (0 is 1004 Hz), when it reads one.
int ToneOfStep(const P& p, int step) {
  if (step == kFirstTone) return 0;
  if (step > kFirstTone && step <= kLastTone && Selected(p, lim::kFrequencyRange)) return step - kFirstTone;
  return -1;
}

// The generator level the gain asks for, capped at the generator's highest level; the gain then applied.
// A reference that is not finite or not above 0 gives no level; one kept as no number (the search gave a level
// beyond any number) gives the cap, and the gain applied to it is none either.
double LimitingLevel(P& p) {
  double level = p.ReferenceVoltage * std::pow(10.0, p.LimitingFactor / 20.0);
  if (!std::isfinite(level) || level < 0.0) level = 0.0;
  if (level >= kMaxLevel && p.ReferenceVoltage > 0.0) {
    p.RealLimitingFactor =
        kav::IsNoNumber(p.ReferenceVoltage) ? kav::kNoNumber : 20.0 * std::log10(kMaxLevel / p.ReferenceVoltage);
    return kMaxLevel;
  }
  p.RealLimitingFactor = p.LimitingFactor;
  return level;
}

class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    dlg::DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
    // Each frame is a table of its own, with the heads of the columns it has.
    amps::LimitColumns(limits, true, false);
    limits.Group(IDC_STATIC, IDS_SEARCH_GROUP);
    amps::LimitHeads(limits);
    amps::AfVoltageRow<P>(limits, kParamFields, IDS_AF_VOLTAGE_ROW, 30000);
    limits.Group(IDC_STATIC, IDS_LIMITING_GROUP);
    amps::LimitHeads(limits, false);
    const int deviation = amps::LimitRow(limits, IDS_DEVIATION_ROW);
    limits.Double(7011, KAV_BIND(P, PeakDeviationUpper)).y = deviation;
    limits.Group(IDC_STATIC, 0);
    amps::LimitHeads(limits);
    amps::CarrierRows<P>(limits, kParamFields, IDS_FREQUENCY_ERROR_ROW, IDS_RF_POWER_ROW);
    limits.Button(kav::IDOK, 0, kav::IDOK);

    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    amps::PictureAndVoiceChannel<P>(model, kParamFields);
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::SearchGroup<P>(model, kParamFields, {IDS_GENERATOR_GROUP, IDS_START_LEVEL, IDS_TARGET, IDS_TOLERANCE});
    model.Label(IDC_STATIC, IDS_GAIN);
    model.Double(23004, KAV_BIND(P, LimitingFactor), 3, 30);
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    model.Group(IDC_STATIC, IDS_SELECTED_TESTS);
    model.Bit(9023, IDS_TEST_AF_LEVEL, KAV_BIND(P, SelectedTests), lim::kAfVoltage);
    model.Bit(23005, IDS_TEST_FREQUENCY_ERROR, KAV_BIND(P, SelectedTests), lim::kFrequencyError);
    model.Bit(23007, IDS_TEST_RF_POWER, KAV_BIND(P, SelectedTests), lim::kRfPower);
    model.Bit(9024, IDS_TEST_RANGE, KAV_BIND(P, SelectedTests), lim::kFrequencyRange);
    amps::DialogEnd<P>(model, kParamFields, limits, IDS_LIMITS_BUTTON);
    amps::KeepBoxedBits(model, {{offsetof(P, SelectedTests), lim::kAllTests}});
    dlg::RunDialog(model, initset, sizeof(P));
  }

  void RunStep(P& p) override {
    const int step = Link->StepNumber;
    if (step == kFilters) {
      amps::QueueTxFilters(*Link, p.BandPass, p.Weighting);
    } else if (step == kSearch) {
      QueueSearch(p);
    } else if (step == kLimiting) {
      const double level = LimitingLevel(p);
      amps::Queue(*Link, "%i;ABOR:TXT:AFLS");
      amps::Queue(*Link, "%i;SOUR:AFG:LEV %6.5f", level);
      amps::Queue(*Link, "%i;INIT:AFG");
    } else if (step == kFirstTone) {
      amps::Queue(*Link, "%i;READ:TXT:MOD:TAD?");
    } else if (step <= kLastTone) {
      const int k = ToneOfStep(p, step);
      if (k > 0) {
        amps::Queue(*Link, "%i;SOUR:AFG:FREQ %i", static_cast<int>(lim::kToneFrequencies[k]));
        amps::Queue(*Link, "%i;READ:TXT:MOD:TAD?");
      }
      if (step == kLastTone) return;
    } else {
      return;
    }
    Link->ItemDone = false;
  }

  void EvaluateStep(P& p, M& m) override {
    const int step = Link->StepNumber;
    const auto& parts = Link->AnswerParts;
    if (step == kSearch) {
      if (!Enough(amps::kSearchParts)) return;
      JudgeSearch(p, m, {Selected(p, lim::kFrequencyError), Selected(p, lim::kRfPower), Selected(p, lim::kAfVoltage)});
      // A level without a number is kept as none. The generator follows the level as its answer reads, capped as
      // every level is: a text or "NAN" gives 0 V, one beyond any number the cap (kept as no number, which a report
      // file holds where an infinity would come back as 0), one below every number none a generator takes, 0 V.
      m.AfSearchVoltage = kav::KeptPart(parts, amps::kSearchLevel);
      const double asRead = kav::PartNumber(parts, amps::kSearchLevel);
      p.ReferenceVoltage = !kav::IsNoNumber(asRead) ? asRead : asRead > 0.0 ? kav::kNoNumber : 0.0;
    } else if (step == kLimiting) {
      m.AfSearchVoltageExecuted = kav::kExecuted;
    } else if (const int k = ToneOfStep(p, step); k >= 0) {
      if (!Enough(3)) return;
      auto& tone = m.Deviations[k];
      amps::JudgeResult(*Link, kav::ReadPart(parts, 2), 1e-3, LimitTest::Upper, 0, p.PeakDeviationUpper,
                        tone.Value, tone.Passed, tone.Executed);
    }
  }

  void DemoStep(P& p, M& m) override {
    const int step = Link->StepNumber;
    if (step == kSearch) {
      DemoSearch(p, m, {Selected(p, lim::kFrequencyError), Selected(p, lim::kRfPower), Selected(p, lim::kAfVoltage)});
    } else if (const int k = ToneOfStep(p, step); k >= 0) {
      // Only the tones the run reads are invented and counted.
      auto& tone = m.Deviations[k];
      amps::DemoResultWithin(*Link, p.PeakDeviationUpper - 2.0, p.PeakDeviationUpper, tone.Value, tone.Passed,
                             tone.Executed);
    }
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part == 0) {
      VoiceHeaders(p, IDS_VOICE_HEADING, amps::SccInHeading::Yes);
      SearchHeader(p, m, IDS_SEARCH_TARGET, IDS_SEARCH_MEASURED);
      if (Selected(p, lim::kAfVoltage)) {
        Name(IDS_AF_VOLTMETER, nullptr);
        kav::ShowNumberInRange(*Link, p.AfVoltageLower, p.AfVoltageUpper, m.Voltage, "mV", m.VoltagePassed != 0,
                               m.VoltageExecuted);
      }
      ToneLine(p, m, 0);
      Link->ShowSingleLine();
      if (Selected(p, lim::kFrequencyRange)) {
        for (int k = 1; k < lim::kTones; ++k) ToneLine(p, m, k);
        Link->ShowSingleLine();
      }
      return false;
    }
    if (part == 1) {
      if (CarrierLines(p, m, Selected(p, lim::kRfPower), Selected(p, lim::kFrequencyError), IDS_RF_POWER,
                       IDS_FREQUENCY_ERROR))
        Link->ShowSingleLine();
      return true;
    }
    return false;
  }

private:
  void Name(int id, const char* condition) { Link->ShowTestName(ModuleHandle, id, condition, nullptr); }

  // A limiting line names the gain the run applied, once the run set the generator.
  void ToneLine(const P& p, const M& m, int k) {
    // A gain applied to a reference the tester gave no number for shows as none.
    const std::string condition =
        m.AfSearchVoltageExecuted != 0 && !kav::IsNoNumber(p.RealLimitingFactor)
            ? kav::Format(Text(IDS_AT_GAIN).c_str(), lim::kToneFrequencies[k], p.RealLimitingFactor)
            : kav::Format(Text(IDS_AT_NO_GAIN).c_str(), lim::kToneFrequencies[k]);
    Name(IDS_LIMITING_DEVIATION, condition.c_str());
    const auto& tone = m.Deviations[k];
    kav::ShowNumberAtMost(*Link, p.PeakDeviationUpper, tone.Value, "kHz", tone.Passed != 0, tone.Executed);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ampstxdevlimit::DevLimitParams, ampstxdevlimit::DevLimitMeas)
