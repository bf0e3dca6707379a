// "AMPS TX Hum & Noise Test": hum and noise, AF level of the deviation search or deviation at an entered AF level, carrier and SAT frequency error, SAT peak deviation and RF power of the phone's transmitter in an AMPS call, read on the schedule the selected tests call for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "AmpsCommon.h"
#include "AmpsTxHumBlocks.h"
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

using ampstxhum::TxHumMeas;
using ampstxhum::TxHumParams;
using P = TxHumParams;
using M = TxHumMeas;
using kav::LimitTest;
namespace amps = kav::amps;
namespace hum = ampstxhum;

// The Windows id for controls that are never looked up again; the group box around the test boxes
// uses it.
constexpr int IDC_STATIC = -1;

// Step numbers compared with Link->StepNumber. The order matters: step 10 stores the schedule that
// steps 11, 12 and 14 consult, and the generator must be set by step 12 or 13 before anything is
// read. Step 15 is reached only under schedule 9.
constexpr int kSchedule = 10, kFilters = 11, kSearch = 12, kManualLevel = 13, kRead = 14, kDeviationRead = 15;

const kav::Field kParamFields[] = {
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, ManualAfLevel, "Manual AF Level", 0.2),
    KAV_FIELD(P, StartAfLevel, "Start AF Level", 0.2),
    KAV_FIELD(P, TargetDeviation, "Target Deviation", 8.0),
    KAV_FIELD(P, TargetTolerance, "Target Tolerance", 0.08),
    KAV_FIELD(P, BandPass, "Analyzer Band Pass Mode", 9),
    KAV_FIELD(P, Weighting, "Analyzer Weighting Mode", 2),
    KAV_FIELD(P, AfVoltageLower, "AF Voltage Lower Limit", 200.0),
    KAV_FIELD(P, AfVoltageUpper, "AF Voltage Upper Limit", 400.0),
    KAV_FIELD(P, PeakDeviationLower, "AF Peak Deviation Lower Limit", 7920.0),
    KAV_FIELD(P, PeakDeviationUpper, "AF Peak Deviation Upper Limit", 8080.0),
    KAV_FIELD(P, HumNoiseLower, "Hum & Noise Lower Limit", 32.0),
    KAV_FIELD(P, FrequencyErrorUpper, "Frequency Error Upper Limit", 2.0),
    KAV_FIELD(P, SatFrequencyErrorUpper, "SAT Frequency Error Upper Limit", 1.0),
    KAV_FIELD(P, SatPeakDeviationLower, "SAT Peak Deviation Lower Limit", 1.8),
    KAV_FIELD(P, SatPeakDeviationUpper, "SAT Peak Deviation Upper Limit", 2.2),
    KAV_FIELD(P, RfPowerLower, "RF Power Lower Limit", 24.0),
    KAV_FIELD(P, RfPowerUpper, "RF Power Upper Limit", 30.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, SelectedTests, "Selected Tests", hum::kAfVoltage | hum::kHumNoise),
    KAV_FLAG(P, SetManualAfLevel, "Set Manual AF Level", 0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_LONG(P, Optimization, "Optimization", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
};

// One value, verdict and executed key per result, in the order of the block. The search deviation
// has no verdict key because it is the level search's own reading and has no limits in the
// parameters.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, Voltage, "Voltage", 0),
    KAV_FLAG(M, VoltagePassed, "Voltage Passed", 0),
    KAV_FLAG(M, VoltageExecuted, "Voltage Executed", 0),
    KAV_FIELD(M, HumNoise, "Hum & Noise", 0),
    KAV_FLAG(M, HumNoisePassed, "Hum & Noise Passed", 0),
    KAV_FLAG(M, HumNoiseExecuted, "Hum & Noise Executed", 0),
    KAV_FIELD(M, FrequencyError, "Frequency Error", 0),
    KAV_FLAG(M, FrequencyErrorPassed, "Frequency Error Passed", 0),
    KAV_FLAG(M, FrequencyErrorExecuted, "Frequency Error Executed", 0),
    KAV_FIELD(M, SatFrequencyError, "SAT Frequency Error", 0),
    KAV_FLAG(M, SatFrequencyErrorPassed, "SAT Frequency Error Passed", 0),
    KAV_FLAG(M, SatFrequencyErrorExecuted, "SAT Frequency Error Executed", 0),
    KAV_FIELD(M, SatPeakDeviation, "SAT Peak Deviation", 0),
    KAV_FLAG(M, SatPeakDeviationPassed, "SAT Peak Deviation Passed", 0),
    KAV_FLAG(M, SatPeakDeviationExecuted, "SAT Peak Deviation Executed", 0),
    KAV_FIELD(M, PeakDeviation, "Peak Deviation", 0),
    KAV_FLAG(M, PeakDeviationPassed, "Peak Deviation Passed", 0),
    KAV_FLAG(M, PeakDeviationExecuted, "Peak Deviation Executed", 0),
    KAV_FIELD(M, SearchPeakDeviation, "Search Peak Deviation", 0),
    KAV_FLAG(M, SearchPeakDeviationExecuted, "Search Peak Deviation Executed", 0),
    KAV_FIELD(M, RfPower, "RF Power", 0),
    KAV_FLAG(M, RfPowerPassed, "RF Power Passed", 0),
    KAV_FLAG(M, RfPowerExecuted, "RF Power Executed", 0),
};

bool Selected(const P& p, uint32_t bit) { return (p.SelectedTests & bit) != 0; }
// This flag splits the schedules: 0 to 3 let the search find the generator level, 4 to 9 use the
// entered one. It also decides which of steps 12 and 13 queues commands, and whether the report
// shows voltage or deviation.
bool Manual(const P& p) { return p.SetManualAfLevel != 0; }

// Which reads serve the selected tests: one tester read answers several results, so the item picks the
// fewest that cover them.
uint32_t ScheduleOf(const P& p) {
  // SAT is asked about first because its five-part HNO answer also carries carrier error, hum and
  // RF power. With the manual level, only the peak deviation is then left over, which is why
  // schedule 9 adds a second read.
  const bool sat = Selected(p, hum::kSatTests), noise = Selected(p, hum::kHumNoise);
  const bool deviation = Selected(p, hum::kPeakDeviation), error = Selected(p, hum::kFrequencyError);
  // Example with the search: tests 0x05 (AF level, hum) give 3, and adding SAT (0x15) gives 2.
  // Carrier error or AF level alone gives 1, since the search answer already holds them. RF power
  // alone gives 0, and it too is judged from the search.
  if (!Manual(p)) {
    if (sat) return 2;
    if (noise) return 3;
    if (error || Selected(p, hum::kAfVoltage)) return 1;
    return 0;
  }
  if (sat) return deviation ? 9 : 4;
  if (noise) return 5;
  // The full MOD answer holds deviation, carrier error and power together, so one read does for
  // the mix. Tests 0x0A give 8, while 0x02 alone gives 7 with the shorter answer.
  if (deviation && (error || Selected(p, hum::kRfPower))) return 8;
  if (deviation) return 7;
  return 6;
}

const amps::SearchTexts kSearchTexts = {IDS_GENERATOR_GROUP, IDS_START_LEVEL, IDS_TARGET,
                                        IDS_TOLERANCE,       IDS_LEVEL,       IDS_MANUAL_ENTRY};

// The search judges the carrier too, except on the schedule whose HNO read takes it.
amps::SearchJudged SearchJudgedOf(const P& p) {
  // Schedule 2 gets carrier error and power from parts 0 and 4 of its HNO answer; judging them at
  // the search as well would judge the same results twice in one run. Schedule 3 reads only hum
  // afterwards, so there the search has to supply them. Needs Optimization from step 10.
  const bool carrier = p.Optimization != 2;
  return {carrier && Selected(p, hum::kFrequencyError), carrier && Selected(p, hum::kRfPower),
          Selected(p, hum::kAfVoltage)};
}

// What the read of step 14 is under each schedule, and how many parts its answer needs.
struct Read {
  const char* command;
  size_t parts;
};
// Schedules 0 and 1 have no read: the search has delivered everything, so step 14 queues nothing
// and evaluates nothing. A new schedule needs matching cases in ScheduleOf, here, in the filter
// step, in EvaluateStep and in DemoStep. The part count must exceed the highest index EvaluateStep
// uses.
std::optional<Read> ReadOf(uint32_t schedule) {
  switch (schedule) {
    case 2:
    case 4:
    case 9: return Read{"%i;READ:TXT:HNO?", 5};
    case 3:
    case 5: return Read{"%i;READ:TXT:HNO:FHN?", 1};
    case 6: return Read{"%i;READ:TXT:MOD:CPOW?", 2};
    case 7: return Read{"%i;READ:TXT:MOD:TAD?", 3};
    case 8: return Read{"%i;READ:TXT:MOD?", 11};
    default: return std::nullopt;
  }
}

// The item runs as a chain of steps. RunStep queues the tester commands of a step, EvaluateStep
// judges the split answer of that same step, and DemoStep fills in results without an answer. All
// three branch on p.Optimization and on the manual flag, so their cases must stay in line. Results
// land in the measurement block, from which DisplayResult later draws the report without using the
// run's answers.
class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    // The limits model is built first because DialogEnd below attaches it to the main dialog's
    // limits button.
    dlg::DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
    amps::LimitColumns(limits, true);
    amps::AfVoltageRow<P>(limits, kParamFields, IDS_AF_VOLTAGE_ROW, 30000);
    // LimitRow returns the row's vertical position, which is then given to both edit fields so
    // that they line up with their label.
    const int deviation = amps::LimitRow(limits, IDS_DEVIATION_ROW);
    limits.Double(7017, KAV_BIND(P, PeakDeviationLower)).y = deviation;
    limits.Double(7011, KAV_BIND(P, PeakDeviationUpper)).y = deviation;
    const int hum = amps::LimitRow(limits, IDS_HUM_NOISE_ROW);
    // Hum and noise has only a lower limit, so its row gets a single field, held between 0 and 100
    // dB.
    limits.Double(21001, KAV_BIND(P, HumNoiseLower), 0, 100).y = hum;
    amps::CarrierRows<P>(limits, kParamFields, IDS_FREQUENCY_ERROR_ROW, IDS_RF_POWER_ROW);
    const int satError = amps::LimitRow(limits, IDS_SAT_ERROR_ROW, true);
    limits.Double(7008, KAV_BIND(P, SatFrequencyErrorUpper)).y = satError;
    const int satDeviation = amps::LimitRow(limits, IDS_SAT_DEVIATION_ROW);
    limits.Double(7016, KAV_BIND(P, SatPeakDeviationLower)).y = satDeviation;
    limits.Double(7010, KAV_BIND(P, SatPeakDeviationUpper)).y = satDeviation;
    limits.Button(kav::IDOK, 0, kav::IDOK);

    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    amps::PictureAndVoiceChannel<P>(model, kParamFields);
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::SearchOrManualGroup<P>(model, kParamFields, kSearchTexts);
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    model.Group(IDC_STATIC, IDS_SELECTED_TESTS);
    // AF level is a result of the search and peak deviation a result of the entered level, so
    // these two boxes are enabled by opposite conditions. The other four tests are possible either
    // way.
    model.Bit(9023, IDS_TEST_AF_LEVEL, KAV_BIND(P, SelectedTests), hum::kAfVoltage).enabled = amps::SearchChecked;
    model.Bit(9024, IDS_TEST_DEVIATION, KAV_BIND(P, SelectedTests), hum::kPeakDeviation).enabled = amps::ManualChecked;
    model.Bit(21000, IDS_TEST_HUM_NOISE, KAV_BIND(P, SelectedTests), hum::kHumNoise);
    model.Bit(23005, IDS_TEST_FREQUENCY_ERROR, KAV_BIND(P, SelectedTests), hum::kFrequencyError);
    model.Bit(23006, IDS_TEST_SAT, KAV_BIND(P, SelectedTests), hum::kSatTests);
    model.Bit(23007, IDS_TEST_RF_POWER, KAV_BIND(P, SelectedTests), hum::kRfPower);
    amps::DialogEnd<P>(model, kParamFields, limits, IDS_LIMITS_BUTTON);
    // kAllTests is 0x3F, exactly the six bits that have a box above; a new test bit needs both a
    // box and a place in this mask.
    amps::KeepBoxedBits(model, {{offsetof(P, SelectedTests), hum::kAllTests}});
    dlg::RunDialog(model, initset, sizeof(P));
  }

  void RunStep(P& p) override {
    // These strings own the text behind b and w, so they have to live until the last Queue call of
    // the step.
    const std::string bandPass = amps::BandPassToken(p.BandPass), weighting = amps::WeightingToken(p.Weighting);
    const char* b = bandPass.c_str();
    const char* w = weighting.c_str();
    switch (Link->StepNumber) {
      // Kept in the parameter block because every later step is a separate call and must see the
      // same choice.
      case kSchedule: p.Optimization = ScheduleOf(p); break;
      case kFilters:
        // Each measurement has its own filter setting: AFLS for the level search, HNO for the hum
        // reads, MOD for the modulation reads. Schedules 2 and 3 search and then read HNO, and
        // schedule 9 reads HNO and then MOD, so these set two.
        switch (p.Optimization) {
          case 1: amps::Queue(*Link, "%i;CONF:TXT:AFLS:FILT %s,OFF,OFF,%s", b, w); break;
          case 2:
          case 3:
            amps::Queue(*Link, "%i;CONF:TXT:AFLS:FILT %s,OFF,OFF,%s", b, w);
            amps::Queue(*Link, "%i;CONF:TXT:HNO:FILT %s,ON,ON,%s", b, w);
            break;
          case 4:
          case 5: amps::Queue(*Link, "%i;CONF:TXT:HNO:FILT %s,ON,ON,%s", b, w); break;
          case 6:
          case 7:
          case 8: amps::Queue(*Link, "%i;CONF:TXT:MOD:FILT %s,ON,ON,%s", b, w); break;
          case 9:
            amps::Queue(*Link, "%i;CONF:TXT:HNO:FILT %s,ON,ON,%s", b, w);
            amps::Queue(*Link, "%i;CONF:TXT:MOD:FILT %s,ON,ON,%s", b, w);
            break;
          default: break;
        }
        break;
      case kSearch:
        // With an entered level nothing is queued here, but the step still has to go on to step
        // 13.
        if (!Manual(p)) QueueSearch(p);
        break;
      case kManualLevel:
        if (Manual(p)) {
          // The level is entered in mV and sent in volts: 0.2 mV becomes 0.00020. Level and the
          // 1004 Hz tone are set before INIT starts the generator.
          amps::Queue(*Link, "%i;SOUR:AFG:LEV %6.5f", p.ManualAfLevel / 1000.0);
          amps::Queue(*Link, "%i;SOUR:AFG:FREQ 1004");
          amps::Queue(*Link, "%i;INIT:AFG");
        }
        break;
      case kRead:
        // The command's %i is left for Queue to fill, as in the other commands.
        if (const auto read = ReadOf(p.Optimization)) amps::Queue(*Link, read->command);
        // Only the schedule with two reads goes on; every other one ends here.
        if (p.Optimization == 9) break;
        return;
      case kDeviationRead: amps::Queue(*Link, "%i;READ:TXT:MOD:TAD?"); return;
      default: return;
    }
    // Reached by every break above and keeps the item running. The returns skip it, so a step that
    // should be followed by another must break.
    Link->ItemDone = false;
  }

  void EvaluateStep(P& p, M& m) override {
    const int step = Link->StepNumber;
    // Same condition as in RunStep: with an entered level no search was queued, so there is no
    // answer to judge.
    if (step == kSearch && !Manual(p)) {
      if (Enough(amps::kSearchParts)) JudgeSearch(p, m, SearchJudgedOf(p));
    } else if (step == kRead) {
      const auto read = ReadOf(p.Optimization);
      // The length is checked before any part is read; on a short answer nothing of this step is
      // judged and earlier results stay.
      if (!read || !Enough(read->parts)) return;
      switch (p.Optimization) {
        case 2:
        case 4:
        case 9:
          // Parts of the HNO answer: 0 carrier error, 1 SAT frequency error, 2 SAT peak deviation,
          // 3 hum and noise, 4 RF power.
          JudgeCarrier(p, m, Selected(p, hum::kFrequencyError), 0, Selected(p, hum::kRfPower), 4);
          // Judged by size whatever the sign: with the default limit of 1.0 Hz, -0.8 passes and
          // -1.2 fails. The lower limit of 0 is only a filler.
          Judge(p, hum::kSatTests, 1, 1.0, LimitTest::Magnitude, 0, p.SatFrequencyErrorUpper, m.SatFrequencyError,
                m.SatFrequencyErrorPassed, m.SatFrequencyErrorExecuted);
          // The factor 1e-3 brings the answer to the kHz of the limits: 2000 becomes 2.0, inside
          // the default 1.8 to 2.2.
          Judge(p, hum::kSatTests, 2, 1e-3, LimitTest::Range, p.SatPeakDeviationLower, p.SatPeakDeviationUpper,
                m.SatPeakDeviation, m.SatPeakDeviationPassed, m.SatPeakDeviationExecuted);
          JudgeHumNoise(p, m, 3);
          break;
        case 3:
        case 5: JudgeHumNoise(p, m, 0); break;
        case 6:
          JudgeCarrier(p, m, Selected(p, hum::kFrequencyError), 0, Selected(p, hum::kRfPower), 1);
          break;
        // The third of the three parts is the deviation: 8000 lies inside the default 7920 to
        // 8080.
        case 7: JudgeDeviation(p, m, 2); break;
        case 8:
          // In the long MOD answer the deviation is part 7 and the power part 9.
          JudgeCarrier(p, m, Selected(p, hum::kFrequencyError), 0, Selected(p, hum::kRfPower), 9);
          JudgeDeviation(p, m, 7);
          break;
        default: break;
      }
    } else if (step == kDeviationRead) {
      if (Enough(3)) JudgeDeviation(p, m, 2);
    }
  }

  // Follows the branches of EvaluateStep, so a demo run fills the same results as a real one
  // would. It depends on step 10 having set the schedule too.
  void DemoStep(P& p, M& m) override {
    const int step = Link->StepNumber;
    if (step == kSearch && !Manual(p)) {
      DemoSearch(p, m, SearchJudgedOf(p));
    } else if (step == kRead) {
      const uint32_t code = p.Optimization;
      if (code == 2 || code == 4 || code == 9) {
        DemoCarrier(p, m, Selected(p, hum::kFrequencyError), Selected(p, hum::kRfPower));
        if (Selected(p, hum::kSatTests)) {
          amps::DemoResultWithin(*Link, -p.SatFrequencyErrorUpper, p.SatFrequencyErrorUpper, m.SatFrequencyError,
                                 m.SatFrequencyErrorPassed, m.SatFrequencyErrorExecuted);
          amps::DemoResultWithin(*Link, p.SatPeakDeviationLower, p.SatPeakDeviationUpper, m.SatPeakDeviation,
                                 m.SatPeakDeviationPassed, m.SatPeakDeviationExecuted);
        }
        DemoHumNoise(p, m);
      } else if (code == 3 || code == 5) {
        DemoHumNoise(p, m);
      } else if (code == 6) {
        DemoCarrier(p, m, Selected(p, hum::kFrequencyError), Selected(p, hum::kRfPower));
      } else if (code == 7) {
        DemoDeviation(p, m);
      } else if (code == 8) {
        DemoCarrier(p, m, Selected(p, hum::kFrequencyError), Selected(p, hum::kRfPower));
        DemoDeviation(p, m);
      }
    } else if (step == kDeviationRead) {
      DemoDeviation(p, m);
    }
  }

  // Part 0 draws the headers with the audio results, part 1 the carrier and SAT results; only part
  // 1 returns true. Lines appear for selected tests even if they never ran, with the executed byte
  // passed along to tell the two apart.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    // Has to come first, since all the drawing below goes through Link.
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part == 0) {
      VoiceHeaders(p, IDS_VOICE_HEADING, amps::SccInHeading::Yes);
      LevelHeader(p, m, IDS_MANUAL_LEVEL, IDS_SEARCH_TARGET, IDS_SEARCH_MEASURED);
      bool lines = false;
      // Both bits may be set at once, so the manual flag decides which line belongs to this run.
      if (Manual(p) && Selected(p, hum::kPeakDeviation)) {
        Name(IDS_AUDIO_DEVIATION);
        kav::ShowNumberInRange(*Link, p.PeakDeviationLower, p.PeakDeviationUpper, m.PeakDeviation, "kHz",
                               m.PeakDeviationPassed != 0, m.PeakDeviationExecuted);
        lines = true;
      } else if (!Manual(p) && Selected(p, hum::kAfVoltage)) {
        Name(IDS_AF_VOLTMETER);
        kav::ShowNumberInRange(*Link, p.AfVoltageLower, p.AfVoltageUpper, m.Voltage, "mV", m.VoltagePassed != 0,
                               m.VoltageExecuted);
        lines = true;
      }
      if (Selected(p, hum::kHumNoise)) {
        Name(IDS_HUM_NOISE);
        kav::ShowNumberAtLeast(*Link, p.HumNoiseLower, m.HumNoise, "dB", m.HumNoisePassed != 0, m.HumNoiseExecuted);
        lines = true;
      }
      // The closing line is drawn only if some result stood above it.
      if (lines) Link->ShowSingleLine();
      return false;
    }
    if (part == 1) {
      // CarrierLines takes power before frequency error, the reverse of JudgeCarrier and
      // DemoCarrier. All are plain bools, so the compiler would not notice a swap.
      bool lines = CarrierLines(p, m, Selected(p, hum::kRfPower), Selected(p, hum::kFrequencyError), IDS_RF_POWER,
                                IDS_FREQUENCY_ERROR);
      if (Selected(p, hum::kSatTests)) {
        Name(IDS_SAT_FREQUENCY_ERROR);
        // One stored limit serves both signs, so the range shown is mirrored: -1.0 to 1.0 Hz by
        // default.
        kav::ShowNumberInRange(*Link, -p.SatFrequencyErrorUpper, p.SatFrequencyErrorUpper, m.SatFrequencyError, "Hz",
                               m.SatFrequencyErrorPassed != 0, m.SatFrequencyErrorExecuted);
        Name(IDS_SAT_PEAK_DEVIATION);
        kav::ShowNumberInRange(*Link, p.SatPeakDeviationLower, p.SatPeakDeviationUpper, m.SatPeakDeviation, "kHz",
                               m.SatPeakDeviationPassed != 0, m.SatPeakDeviationExecuted);
        lines = true;
      }
      if (lines) Link->ShowSingleLine();
      return true;
    }
    return false;
  }

private:
  void Name(int id) { Link->ShowTestName(ModuleHandle, id, nullptr, nullptr); }

  // One result of the split answer, taken only when its test is selected.
  void Judge(const P& p, uint32_t bit, size_t part, double scale, LimitTest test, double lower, double upper,
             double& value, uint8_t& passed, uint8_t& executed) {
    // An unselected test leaves value, verdict and executed byte as they were. Callers check the
    // number of parts with Enough beforehand.
    if (Selected(p, bit))
      amps::JudgeResult(*Link, kav::ReadPart(Link->AnswerParts, part), scale, test, lower, upper, value, passed,
                        executed);
  }
  void JudgeHumNoise(const P& p, M& m, size_t part) {
    // Only the lower limit counts, the 0 fills the unused upper one: with 32 dB, an answer of 35
    // passes and 30 fails.
    Judge(p, hum::kHumNoise, part, 1.0, LimitTest::Lower, p.HumNoiseLower, 0, m.HumNoise, m.HumNoisePassed,
          m.HumNoiseExecuted);
  }
  // The deviation at the entered level stays in the tester's unit, like its limits.
  void JudgeDeviation(const P& p, M& m, size_t part) {
    Judge(p, hum::kPeakDeviation, part, 1.0, LimitTest::Range, p.PeakDeviationLower, p.PeakDeviationUpper,
          m.PeakDeviation, m.PeakDeviationPassed, m.PeakDeviationExecuted);
  }

  void DemoHumNoise(const P& p, M& m) {
    // With no upper limit to draw from, the demo range ends 20 dB above the lower one, 32 to 52 dB
    // by default.
    if (Selected(p, hum::kHumNoise))
      amps::DemoResultWithin(*Link, p.HumNoiseLower, p.HumNoiseLower + 20.0, m.HumNoise, m.HumNoisePassed,
                             m.HumNoiseExecuted);
  }
  void DemoDeviation(const P& p, M& m) {
    if (Selected(p, hum::kPeakDeviation))
      amps::DemoResultWithin(*Link, p.PeakDeviationLower, p.PeakDeviationUpper, m.PeakDeviation,
                             m.PeakDeviationPassed, m.PeakDeviationExecuted);
  }
};

}  // namespace

// The two block types must be the same P and M the class is built on, as the steps and the report
// cast the raw blocks to them.
KAV_ITEM_LIBRARY(myTestItem, ampstxhum::TxHumParams, ampstxhum::TxHumMeas)
