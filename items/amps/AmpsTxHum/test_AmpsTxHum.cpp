// "AMPS TX Hum & Noise Test" through the item harness: the group and call checks, the ten read schedules, results at their limits, "NAN" and short answers, demo, report and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kav/ItemSteps.h"
#include "AmpsTxHumBlocks.h"
#include "AmpsItemTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using ampstxhum::TxHumMeas;
using ampstxhum::TxHumParams;
using namespace kav::test::amps;
namespace hum = ampstxhum;


TxHumParams Defaults() { return kav::test::DefaultsAs<TxHumParams>(Item()); }

Script Search(const std::string& answer) { return LevelSearch("0.00020", "8000.00", "80.00", answer); }
const Script kManualLevel = {Tester("12;SOUR:AFG:LEV 0.00020"), Tester("12;SOUR:AFG:FREQ 1004"),
                             Tester("12;INIT:AFG")};
const Exchange kAflsFilter = Tester("12;CONF:TXT:AFLS:FILT BP10,OFF,OFF,CME");
const Exchange kHnoFilter = Tester("12;CONF:TXT:HNO:FILT BP10,ON,ON,CME");
const Exchange kModFilter = Tester("12;CONF:TXT:MOD:FILT BP10,ON,ON,CME");
// Within every default limit: error 1 kHz, power 27 dBm, SAT error 0.5 Hz and deviation 2 kHz, hum 40 dB.
const char* const kSearchAnswer = "1000,0,8010,27,0.300";
const char* const kHnoAnswer = "1000,0.5,2000,40,27";

TEST(AmpsTxHum, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS TX Hum & Noise Test");
  std::vector<uint8_t> p(232, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 128);
  const auto d = BlockAs<TxHumParams>(p);
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));  // the tester's, never reset
  EXPECT_EQ(d.Optimization, 0xABABABABu);                     // the run's, never reset
  EXPECT_EQ(d.SelectedTests, hum::kAfVoltage | hum::kHumNoise);
  EXPECT_EQ(d.PeakDeviationLower, 7920.0);
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  const auto saved = kav::test::SavedParams(Item(), p);
  ASSERT_EQ(saved.tags.size(), 28u);
  EXPECT_EQ(saved.tags[3], "Description");
  EXPECT_EQ(saved.tags[14], "Hum_&_Noise_Lower_Limit");
  EXPECT_EQ(saved.tags[26], "Optimization");
  EXPECT_EQ(saved.tags[27], "SCC");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(128, 0));
  ASSERT_EQ(meas.tags.size(), 23u);
  EXPECT_EQ(meas.tags[19], "Search_Peak_Deviation_Executed");
  EXPECT_EQ(meas.tags[22], "RF_Power_Executed");
}

// Step 0 goes on only on the AMPS group; step 2 only in an established call. Nothing is measured otherwise.
TEST(AmpsTxHum, RunsOnlyInAnAmpsCall) {
  ExpectRunsOnlyInAnAmpsCall(
      Item(), BytesOf(Defaults()), "RF2", "REG",
      [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<TxHumMeas>(meas).SearchPeakDeviationExecuted, 0); });
}

// Each selection gets its schedule: the filters, the search or the entered level, and the reads that
// cover the selected tests; only those tests are judged, each once.
TEST(AmpsTxHum, ReadsOnTheScheduleOfTheSelection) {
  const struct {
    const char* name;
    uint32_t tests;
    bool manual;
    uint32_t code;
    Script tail;
    int passed, lastStep;
  } cases[] = {
      {"0: nothing selected still searches", 0, false, 0, Search(kSearchAnswer), 0, 14},
      {"1: frequency error from the search", hum::kFrequencyError, false, 1,
       Script{kAflsFilter} + Search(kSearchAnswer), 1, 14},
      {"2: SAT tests read everything but the level from HNO", 0x3D, false, 2,
       Script{kAflsFilter, kHnoFilter} + Search(kSearchAnswer) + Script{Tester("12;READ:TXT:HNO?", kHnoAnswer)}, 6,
       14},
      {"3: defaults, hum and noise alone", hum::kAfVoltage | hum::kHumNoise, false, 3,
       Script{kAflsFilter, kHnoFilter} + Search(kSearchAnswer) + Script{Tester("12;READ:TXT:HNO:FHN?", "40")}, 2, 14},
      {"4: entered level, SAT tests", hum::kSatTests | hum::kRfPower, true, 4,
       Script{kHnoFilter} + kManualLevel + Script{Tester("12;READ:TXT:HNO?", kHnoAnswer)}, 3, 14},
      {"5: entered level, hum and noise leaves the error unread", hum::kHumNoise | hum::kFrequencyError, true, 5,
       Script{kHnoFilter} + kManualLevel + Script{Tester("12;READ:TXT:HNO:FHN?", "40")}, 1, 14},
      {"6: entered level, RF power alone", hum::kRfPower, true, 6,
       Script{kModFilter} + kManualLevel + Script{Tester("12;READ:TXT:MOD:CPOW?", "1000,27")}, 1, 14},
      {"7: entered level, deviation alone", hum::kPeakDeviation, true, 7,
       Script{kModFilter} + kManualLevel + Script{Tester("12;READ:TXT:MOD:TAD?", "0,0,8000")}, 1, 14},
      {"8: deviation with the carrier", 0x2A, true, 8,
       Script{kModFilter} + kManualLevel +
           Script{Tester("12;READ:TXT:MOD?", "1000,0,0,0,0,0,0,8000,0,27,0")},
       3, 14},
      {"9: SAT tests and the deviation, two reads", hum::kSatTests | hum::kPeakDeviation, true, 9,
       Script{kHnoFilter, kModFilter} + kManualLevel +
           Script{Tester("12;READ:TXT:HNO?", kHnoAnswer), Tester("12;READ:TXT:MOD:TAD?", "0,0,8000")},
       3, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.tests;
    p.SetManualAfLevel = c.manual ? 1 : 0;
    AmpsRun run(BytesOf(p));
    run.h.Expect(Prepared() + c.tail);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    EXPECT_TRUE(run.h.Dialogs().Log().empty());
    EXPECT_EQ(BlockAs<TxHumParams>(run.h.Params(run.item)).Optimization, c.code);
    EXPECT_EQ(StepNumbers(run.h, run.item).back(), c.lastStep);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, 0);
    const auto m = BlockAs<TxHumMeas>(run.h.Meas(run.item));
    // A result is measured exactly when its test is selected and its schedule reads it.
    const bool fromSearch = !c.manual && c.code != 2;
    const bool fromHno = c.code == 2 || c.code == 4 || c.code == 9;
    EXPECT_EQ(m.VoltageExecuted, !c.manual && (c.tests & hum::kAfVoltage) ? 1 : 0);
    EXPECT_EQ(m.HumNoiseExecuted, (c.tests & hum::kHumNoise) ? 1 : 0);
    EXPECT_EQ(m.SatFrequencyErrorExecuted, (c.tests & hum::kSatTests) ? 1 : 0);
    EXPECT_EQ(m.PeakDeviationExecuted, c.manual && (c.tests & hum::kPeakDeviation) ? 1 : 0);
    EXPECT_EQ(m.FrequencyErrorExecuted,
              (c.tests & hum::kFrequencyError) && (fromSearch || fromHno || c.code >= 6) ? 1 : 0);
    EXPECT_EQ(m.SearchPeakDeviationExecuted, c.manual ? 0 : 1);
  }
}

// Each value at its limits, one step beyond, "NAN" or missing: judged, counted, never passed without a
// number (judged as 0: failed where 0 fails, invalid where 0 would pass); an answer short of parts stops the item with nothing of it stored.
TEST(AmpsTxHum, JudgesEveryValueAtItsLimits) {
  const struct {
    const char* name;
    std::string hno;
    double error, satError, satDeviation, noise, power;
    int passed, failed;
    bool stopped;
    int nans = 0;
  } cases[] = {
      {"all at their edges", "-2000,1.0,1800,32,30", -2.0, 1.0, 1.8, 32.0, 30.0, 5, 0, false},
      {"other edges", "2000,-1.0,2200,32,24", 2.0, -1.0, 2.2, 32.0, 24.0, 5, 0, false},
      {"all just beyond", "2001,1.01,2201,31.99,23.99", 2.001, 1.01, 2.201, 31.99, 23.99, 0, 5, false},
      {"just beyond on the negative side", "-2001,-1.01,1799,31.99,23.99", -2.001, -1.01, 1.799, 31.99, 23.99, 0, 5,
       false},
      {"NAN fails everywhere, even where 0 would pass", "NAN,NAN,NAN,NAN,NAN", kav::kNoNumber, kav::kNoNumber, kav::kNoNumber, kav::kNoNumber, kav::kNoNumber, 0, 5, false},
      {"empty parts fail, even where 0 would pass", "0,,2000,,27", 0, kav::kNoNumber, 2.0, kav::kNoNumber, 27, 3, 2, false},
      {"four parts stop", "0,0,2000,40", 0, 0, 0, 0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = 0x3C;
    p.SatFrequencyErrorUpper = 1.0;
    AmpsRun run(BytesOf(p));
    run.h.Expect(Prepared() + Script{kAflsFilter, kHnoFilter} + Search(kSearchAnswer) +
                 Script{Tester("12;READ:TXT:HNO?", c.hno)});
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<TxHumMeas>(run.h.Meas(run.item));
    EXPECT_NEAR(m.FrequencyError, c.error, 1e-9);
    EXPECT_NEAR(m.SatFrequencyError, c.satError, 1e-9);
    EXPECT_NEAR(m.SatPeakDeviation, c.satDeviation, 1e-9);
    EXPECT_NEAR(m.HumNoise, c.noise, 1e-9);
    EXPECT_NEAR(m.RfPower, c.power, 1e-9);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, c.failed);
    EXPECT_EQ(run.h.Link().NanCount, c.nans);
    EXPECT_EQ(m.HumNoiseExecuted, c.stopped ? 0 : 1);
    EXPECT_EQ(m.SearchPeakDeviationExecuted, 1);  // the search before the read stays
    if (c.stopped) {
      ASSERT_EQ(run.h.Dialogs().Log().size(), 1u);
      EXPECT_EQ(run.h.Dialogs().Log()[0].text, kTooFew);
      EXPECT_EQ(run.h.Steps().back().stepResult, StepToTestEnd);
    }
  }
}

// The search answer: the level (V to mV) and, unless SAT tests take them from the later read, error and
// power; the reached deviation is never judged; too few parts stop before anything is stored.
TEST(AmpsTxHum, TakesTheSearchAnswer) {
  const struct {
    const char* name;
    uint32_t tests;
    std::string answer;
    double voltage, searchDeviation;
    int passed, failed;
    bool stopped;
  } cases[] = {
      {"level at its lower edge", hum::kAfVoltage, "0,0,8000,0,0.200", 200.0, 8.0, 1, 0, false},
      {"level at its upper edge, error and power", 0x29, "2000,0,7900,24,0.400", 400.0, 7.9, 3, 0, false},
      {"level NAN fails, deviation NAN unjudged", hum::kAfVoltage, "0,0,NAN,0,NAN", kav::kNoNumber, kav::kNoNumber, 0, 1,
       false},
      {"level beyond", hum::kAfVoltage, "0,0,8000,0,0.4001", 400.1, 8.0, 0, 1, false},
      {"four parts stop", hum::kAfVoltage, "0,0,8000,0", 0.0, 0.0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.tests;
    AmpsRun run(BytesOf(p));
    run.h.Expect(Prepared() + Script{kAflsFilter} + Search(c.answer));
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<TxHumMeas>(run.h.Meas(run.item));
    EXPECT_NEAR(m.Voltage, c.voltage, 1e-9);
    EXPECT_NEAR(m.SearchPeakDeviation, c.searchDeviation, 1e-12);
    EXPECT_EQ(m.SearchPeakDeviationExecuted, c.stopped ? 0 : 1);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, c.failed);
    EXPECT_EQ(run.h.Dialogs().Log().size(), c.stopped ? 1u : 0u);
  }
}

// Short answers of the other reads stop the item with the message.
TEST(AmpsTxHum, StopsOnShortReads) {
  const struct {
    const char* name;
    uint32_t tests;
    Script tail;
  } cases[] = {
      {"FHN empty", hum::kHumNoise,
       Script{kHnoFilter} + kManualLevel + Script{Tester("12;READ:TXT:HNO:FHN?", "")}},
      {"CPOW one part", hum::kRfPower, Script{kModFilter} + kManualLevel + Script{Tester("12;READ:TXT:MOD:CPOW?", "1")}},
      {"TAD two parts", hum::kPeakDeviation,
       Script{kModFilter} + kManualLevel + Script{Tester("12;READ:TXT:MOD:TAD?", "0,0")}},
      {"MOD ten parts", 0x22, Script{kModFilter} + kManualLevel + Script{Tester("12;READ:TXT:MOD?", "0,0,0,0,0,0,0,0,0,0")}},
      {"second TAD short", hum::kSatTests | hum::kPeakDeviation,
       Script{kHnoFilter, kModFilter} + kManualLevel +
           Script{Tester("12;READ:TXT:HNO?", kHnoAnswer), Tester("12;READ:TXT:MOD:TAD?", "1,2")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.tests;
    p.SetManualAfLevel = 1;
    AmpsRun run(BytesOf(p));
    run.h.Expect(Prepared() + c.tail);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    ASSERT_EQ(run.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(run.h.Dialogs().Log()[0].text, kTooFew);
    EXPECT_EQ(run.h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_EQ(BlockAs<TxHumMeas>(run.h.Meas(run.item)).PeakDeviationExecuted, 0);
  }
}

// The demo draws every selected value within its limits (hum and noise up to 20 dB above its limit) and
// counts each as passed, on either side of the entered level.
TEST(AmpsTxHum, DemoValuesLieWithinTheirLimits) {
  const struct {
    const char* name;
    uint32_t tests;
    bool manual;
    int passed;
  } cases[] = {
      {"search, all", 0x3F, false, 6},
      {"search, defaults", 0x05, false, 2},
      {"entered level, SAT and deviation", 0x3F, true, 6},
      {"entered level, deviation with carrier", 0x2A, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.tests;
    p.SetManualAfLevel = c.manual ? 1 : 0;
    AmpsRun demo(BytesOf(p), true);
    ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
    const auto m = BlockAs<TxHumMeas>(demo.h.Meas(demo.item));
    EXPECT_EQ(demo.h.Link().PassedCount, c.passed);
    EXPECT_EQ(demo.h.Link().FailedCount, 0);
    if (m.HumNoiseExecuted) {
      EXPECT_GE(m.HumNoise, 32.0);
      EXPECT_LE(m.HumNoise, 52.0);
    }
    if (m.VoltageExecuted) {
      EXPECT_GE(m.Voltage, 200.0);
      EXPECT_LE(m.Voltage, 400.0);
    }
    if (m.PeakDeviationExecuted) {
      EXPECT_GE(m.PeakDeviation, 7920.0);
      EXPECT_LE(m.PeakDeviation, 8080.0);
    }
    if (m.FrequencyErrorExecuted) {
      EXPECT_LE(std::abs(m.FrequencyError), 2.0);
    }
    if (m.RfPowerExecuted) {
      EXPECT_GE(m.RfPower, 24.0);
      EXPECT_LE(m.RfPower, 30.0);
    }
    if (m.SatPeakDeviationExecuted) {
      EXPECT_GE(m.SatPeakDeviation, 1.8);
      EXPECT_LE(m.SatPeakDeviation, 2.2);
    }
    EXPECT_EQ(m.SearchPeakDeviationExecuted, c.manual ? 0 : 1);
    EXPECT_EQ(BlockAs<TxHumParams>(demo.h.Params(demo.item)).Connector, 1);
  }
}

// The two report parts in both languages, measured or not; the level line follows the AF mode.
TEST(AmpsTxHum, ReportsItsTwoParts) {
  const struct {
    const char* name;
    int language;
    bool manual, executed;
    int bandPass;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"English, searched",
       kav::LangEnglish,
       false,
       true,
       9,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: C-Message",
        "Audio Peak Deviation: Target 8.00 kHz, Tolerance 0.080 kHz, Measured 8.01 kHz", "AF Voltmeter",
        "TX Hum & Noise:", "RF Power:", "Carrier Frequency Error:", "SAT Frequency Error:", "SAT Peak Deviation:"},
       {"Audio Peak Deviation:"}},
      {"English, not searched, band-pass off its list",
       kav::LangEnglish,
       false,
       false,
       18,
       {"Audio Peak Deviation: Target 8.00 kHz, Tolerance 0.080 kHz", "Analyzer Filters: Bandpass , Weighting: C-Message"},
       {}},
      {"German, entered level",
       kav::LangGerman,
       true,
       false,
       9,
       {"Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, SAT SCC 0, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Analysatorfilter: Bandpass 50 Hz bis 4000 Hz, Gewichtung: C-Message", "NF Spannung: 0.20 mV",
        "Audio Modulationshub:", "HF Leistung:", "Träger Frequenzfehler:", "SAT Modulationshub (Peak):"},
       {"NF Spannung"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = 0x3F;
    p.SetManualAfLevel = c.manual ? 1 : 0;
    p.BandPass = c.bandPass;
    TxHumMeas m{};
    m.SearchPeakDeviation = 8.01;
    m.SearchPeakDeviationExecuted = c.executed ? 1 : 0;
    const auto texts = DrawReport(c.language, BytesOf(p), BytesOf(m), {false, true}).texts;
    for (const auto& want : c.present) EXPECT_TRUE(Has(texts, want)) << want;
    for (const auto& not_wanted : c.absent) EXPECT_FALSE(Has(texts, not_wanted)) << not_wanted;
  }
}

// Each result line shows its own limits beside its value: the entered level's audio deviation or the searched
// level's AF voltage, hum and noise, RF power, carrier and SAT frequency errors, SAT deviation.
TEST(AmpsTxHum, ReportsEachResultWithItsOwnLimits) {
  const struct {
    bool manual;
    const char* first;  // the line of part 0 that depends on the level's source
  } cases[] = {{true, "Audio Peak Deviation:|7.90 kHz|8.10 kHz|8.01 kHz|"},
               {false, "AF Voltmeter|210.00 mV|390.00 mV|250.00 mV|"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manual);
    auto p = Defaults();
    p.SelectedTests = 0x3F;
    p.SetManualAfLevel = c.manual ? 1 : 0;
    p.AfVoltageLower = 210.0, p.AfVoltageUpper = 390.0;
    p.PeakDeviationLower = 7.9, p.PeakDeviationUpper = 8.1;
    p.HumNoiseLower = 33.0;
    p.SatFrequencyErrorUpper = 1.5;
    p.SatPeakDeviationLower = 1.7, p.SatPeakDeviationUpper = 2.3;
    p.RfPowerLower = 23.0, p.RfPowerUpper = 31.0;
    p.FrequencyErrorUpper = 2.5;
    TxHumMeas m{};
    m.PeakDeviation = 8.01, m.PeakDeviationExecuted = 1;
    m.Voltage = 250.0, m.VoltageExecuted = 1;
    m.HumNoise = 40.0, m.HumNoiseExecuted = 1;
    m.RfPower = 27.0, m.RfPowerExecuted = 1;
    m.FrequencyError = 1.0, m.FrequencyErrorExecuted = 1;
    m.SatFrequencyError = 0.5, m.SatFrequencyErrorExecuted = 1;
    m.SatPeakDeviation = 2.0, m.SatPeakDeviationExecuted = 1;
    std::string all;
    for (const auto& t : DrawReport(kav::LangEnglish, BytesOf(p), BytesOf(m), {false, true}).texts) all += t + "|";
    for (const char* line : {c.first, "TX Hum & Noise:|33.00 dB|40.00 dB|", "RF Power:|23.00 dBm|31.00 dBm|27.00 dBm|",
                             "Carrier Frequency Error:|-2.50 kHz|2.50 kHz|1.00 kHz|",
                             "SAT Frequency Error:|-1.50 Hz|1.50 Hz|0.50 Hz|",
                             "SAT Peak Deviation:|1.70 kHz|2.30 kHz|2.00 kHz|"})
      EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
  }
}

// The audio deviation at the entered level is drawn in its own verdict's colour: green passed, red failed.
TEST(AmpsTxHum, ReportsTheDeviationInItsVerdictsColour) {
  for (const uint8_t passed : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(passed));
    auto p = Defaults();
    p.SelectedTests = 0x3F;
    p.SetManualAfLevel = 1;
    TxHumMeas m{};
    m.PeakDeviation = 8.2;
    m.PeakDeviationPassed = passed;
    m.PeakDeviationExecuted = 1;
    int green = 0, red = 0;
    for (const auto& call : DrawReport(kav::LangEnglish, BytesOf(p), BytesOf(m), {false, true}).calls) {
      if (call.rfind("text ", 0) != 0) continue;
      if (call.find(" 008000 ") != std::string::npos) ++green;
      if (call.find(" 000080 ") != std::string::npos) ++red;
    }
    EXPECT_EQ(green > 0, passed == 1);
    EXPECT_EQ(red > 0, passed == 0);
  }
}

// The RF power and carrier frequency error lines each in their own verdict's colour (green passed, the failed
// colour otherwise), whatever the other says.
TEST(AmpsTxHum, ReportsPowerAndFrequencyErrorInTheirOwnVerdictsColours) {
  const struct {
    uint8_t powerPassed, errorPassed;
  } cases[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.powerPassed) + std::to_string(c.errorPassed));
    auto p = Defaults();
    p.SelectedTests = 0x3F;
    TxHumMeas m{};
    m.RfPower = 4.56;
    m.RfPowerPassed = c.powerPassed;
    m.RfPowerExecuted = 1;
    m.FrequencyError = 1.23;
    m.FrequencyErrorPassed = c.errorPassed;
    m.FrequencyErrorExecuted = 1;
    const auto colourOf = [](const std::vector<std::string>& calls, const std::string& value) {
      for (const auto& call : calls)
        if (call.rfind("text ", 0) == 0 && call.find("\"" + value + "\"") != std::string::npos)
          return call.find(" 008000 ") != std::string::npos ? std::string("green") : std::string("other");
      return std::string("missing");
    };
    const auto calls = DrawReport(kav::LangEnglish, BytesOf(p), BytesOf(m), {false, true}).calls;
    EXPECT_EQ(colourOf(calls, "4.56 dBm"), c.powerPassed ? "green" : "other");
    EXPECT_EQ(colourOf(calls, "1.23 kHz"), c.errorPassed ? "green" : "other");
  }
}

// The dialogs: the manual entry switches six controls, the limits dialog swaps reversed AF limits, ranges
// are refused, Cancel drops everything, and the six boxes rebuild the selection.
TEST(AmpsTxHum, DialogsEnableSwapAndRefuse) {
  ScopedDialogs host;
  auto start = Defaults();
  start.SelectedTests = 0xC5;  // bits no box edits
  std::vector<uint8_t> p = BytesOf(start);
  ExpectCancelDropsLimits(
      host, p,
      [](kav::dlg::DialogSession& s) {
        s.SetText(21001, "50");
        s.Click(kav::IDOK);
      },
      [](kav::dlg::DialogSession& s) {
        EXPECT_EQ(s.Model().Caption(), "TX Hum & Noise Test Configuration");
        for (int id : {23000, 9024}) EXPECT_FALSE(s.IsEnabled(id)) << id;
        for (int id : {23001, 23002, 23003, 9023}) EXPECT_TRUE(s.IsEnabled(id)) << id;
        s.SetCheck(23004, true);
        for (int id : {23000, 9024}) EXPECT_TRUE(s.IsEnabled(id)) << id;
        for (int id : {23001, 23002, 23003, 9023}) EXPECT_FALSE(s.IsEnabled(id)) << id;
        EXPECT_TRUE(s.GetCheck(9023));  // a disabled box keeps its state
      });
  ExpectDialogRefuses(host, p, nullptr,
                      {{"level 5001", 23000, "5001"}, {"start level -1", 23001, "-1"}, {"colour code 3", 28000, "3"}},
                      [](kav::dlg::DialogSession& s, const Refusal& c) { s.SetCheck(23004, c.id == 23000); });
  {
    SCOPED_TRACE("hum limit 101");
    ExpectCancelDropsLimits(host, p, [](kav::dlg::DialogSession& s) {
      s.SetText(21001, "101");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      EXPECT_FALSE(s.LastError().empty());
      s.SetText(21001, "40");
      s.Click(kav::IDOK);
    });
  }

  // Lower 500 above upper 400: swapped on the limits dialog's OK; the boxes rebuild the selection.
  ConfigureWithLimits(
      host, p,
      [](kav::dlg::DialogSession& s) {
        s.SetText(7015, "500");
        s.Click(kav::IDOK);
      },
      [](kav::dlg::DialogSession& s) {
        s.SetCheck(23006, true);
        s.SetCheck(23004, true);
      });
  const auto q = BlockAs<TxHumParams>(p);
  EXPECT_EQ(q.AfVoltageLower, 400.0);
  EXPECT_EQ(q.AfVoltageUpper, 500.0);
  EXPECT_EQ(q.SelectedTests, hum::kAfVoltage | hum::kHumNoise | hum::kSatTests);
  EXPECT_EQ(q.SetManualAfLevel, 1);
}

}  // namespace
