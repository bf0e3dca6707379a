// "AMPS TX Modulation Limiting Test" through the item harness: the group check, the search answer, the capped limiting level, the deviations at their limit, "NAN" and short answers, the duplicate keys, demo, report and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AmpsTxDevLimitBlocks.h"
#include "AmpsItemTest.h"
#include "kav/ItemSteps.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using ampstxdevlimit::DevLimitMeas;
using ampstxdevlimit::DevLimitParams;
using namespace kav::test::amps;
namespace lim = ampstxdevlimit;


DevLimitParams Defaults() { return kav::test::DefaultsAs<DevLimitParams>(Item()); }

const Script kPrepared = Prepared() + Script{Tester("12;CONF:TXT:AFLS:FILT BP10,OFF,OFF,OFF"),
                                             Tester("12;CONF:TXT:MOD:FILT BP10,OFF,OFF,OFF")};
Script Search(const std::string& answer) { return LevelSearch("0.00020", "8000.00", "80.00", answer); }
Script Limiting(const std::string& level) {
  return {Tester("12;ABOR:TXT:AFLS"), Tester("12;SOUR:AFG:LEV " + level), Tester("12;INIT:AFG")};
}
// The seven tones of the range check, each answering `answer`.
Script Range(const std::string& answer) {
  Script s;
  for (const char* f : {"300", "800", "1300", "1800", "2300", "2800", "3000"})
    s = s + Script{Tester(std::string("12;SOUR:AFG:FREQ ") + f), Tester("12;READ:TXT:MOD:TAD?", answer)};
  return s;
}

TEST(AmpsTxDevLimit, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS TX Modulation Limiting Test");
  std::vector<uint8_t> p(200, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 208);
  const auto d = BlockAs<DevLimitParams>(p);
  EXPECT_EQ(d.SelectedTests, lim::kAfVoltage | lim::kFrequencyRange);
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));
  EXPECT_NE(d.ReferenceVoltage, 0.0);  // the run's, never reset
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(208, 0));
  ASSERT_EQ(meas.tags.size(), 37u);
  EXPECT_EQ(meas.tags[9], "Peak_Deviation_300_Hz");
  EXPECT_EQ(meas.tags[12], "Peak_Deviation_300_Hz");
  EXPECT_EQ(meas.tags[13], "Peak_Deviation_800_Hz_Passed");
  EXPECT_EQ(meas.tags[15], "Peak_Deviation_800_Hz");
}

// The keys written twice keep every value through the parameter store: the n-th entry is the n-th field.
TEST(AmpsTxDevLimit, TheDuplicateKeysKeepEveryDeviation) {
  const auto params = BytesOf(Defaults());
  DevLimitMeas m{};
  for (int k = 0; k < lim::kTones; ++k) m.Deviations[k].Value = 9.0 + 0.25 * k;
  const auto saved = kav::test::SavedMeas(Item(), params, BytesOf(m));
  SubModuleLink link;
  link.ParamTags = saved.tags;
  link.ParamValues = saved.values;
  std::vector<uint8_t> p = params, back(208, 0);
  Item().Item()->LoadMeasdata(&link, p.data(), back.data());
  const auto b = BlockAs<DevLimitMeas>(back);
  for (int k = 0; k < lim::kTones; ++k) EXPECT_EQ(b.Deviations[k].Value, 9.0 + 0.25 * k) << k;
}

// Step 0 goes on only on the AMPS group; step 2 only in an established call. Nothing is measured otherwise.
TEST(AmpsTxDevLimit, RunsOnlyInAnAmpsCall) {
  ExpectRunsOnlyInAnAmpsCall(Item(), BytesOf(Defaults()), "RF1", "REG", [](const std::vector<uint8_t>& meas) {
    EXPECT_EQ(BlockAs<DevLimitMeas>(meas).SearchPeakDeviationExecuted, 0);
  });
}

// The generator goes the gain above the searched level, capped at 5 V from 5 V on with the gain recomputed;
// a level without a number gives 0 V. Deviations pass up to their limit, "NAN" fails.
TEST(AmpsTxDevLimit, LimitsAtTheGainAboveTheSearchedLevel) {
  const struct {
    const char* name;
    std::string search, level;
    double gain;
    std::string deviation;
    bool range;
    int passed, failed;
    int nans = 0;  // no result of the AMPS items is ever invalid
    // The level kept (V) and the deviation the search reached (kHz): none where the tester gave no number.
    double kept = 0.0, searchDeviation = 8.0;
  } cases[] = {
      {"0.4 V and 20 dB: 4 V", "0,0,8000,27,0.4", "4.00000", 20.0, "0,0,11000", true, 9, 0, 0, 0.4},
      {"0.6 V: capped, 18.4 dB", "0,0,8000,27,0.6", "5.00000", 20.0 * std::log10(5.0 / 0.6), "0,0,10000", false, 2,
       0, 0, 0.6},
      {"exactly 5 V is capped", "0,0,8000,27,0.5", "5.00000", 20.0, "0,0,11001", false, 1, 1, 0, 0.5},
      {"zero level", "0,0,8000,27,0", "0.00000", 20.0, "0,0,NAN", false, 0, 2, 0, 0.0},
      {"NAN level", "0,0,8000,27,NAN", "0.00000", 20.0, "0,0,5000", false, 1, 1, 0, kav::kNoNumber},
      // A level as a code is read as the number it is: the generator gets the cap, and neither the level nor the
      // gain over it is kept or shown as a number; one below every number sets no level at all.
      {"level as a code", "0,0,8000,27,9.91E37", "5.00000", kav::kNoNumber, "0,0,5000", false, 1, 1, 0,
       kav::kNoNumber},
      {"level beyond any number", "0,0,8000,27,1e999", "5.00000", kav::kNoNumber, "0,0,5000", false, 1, 1, 0,
       kav::kNoNumber},
      {"level of minus infinity", "0,0,8000,27,-9.9E37", "0.00000", 20.0, "0,0,5000", false, 1, 1, 0,
       kav::kNoNumber},
      {"deviation beyond any number", "0,0,1e999,27,0.4", "4.00000", 20.0, "0,0,5000", false, 2, 0, 0, 0.4,
       kav::kNoNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.range ? lim::kAfVoltage | lim::kFrequencyRange : lim::kAfVoltage;
    p.AfVoltageUpper = 30000.0;
    AmpsRun run(BytesOf(p));
    Script script = kPrepared + Search(c.search) + Limiting(c.level) +
                    Script{Tester("12;READ:TXT:MOD:TAD?", c.deviation)};
    if (c.range) script = script + Range(c.deviation);
    run.h.Expect(script);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto q = BlockAs<DevLimitParams>(run.h.Params(run.item));
    EXPECT_NEAR(q.RealLimitingFactor, c.gain, 1e-9);
    const auto m = BlockAs<DevLimitMeas>(run.h.Meas(run.item));
    EXPECT_EQ(m.AfSearchVoltageExecuted, 1);
    EXPECT_EQ(m.AfSearchVoltage, c.kept);
    EXPECT_EQ(m.SearchPeakDeviation, c.searchDeviation);
    const std::vector<std::string> texts =
        DrawReport(kav::LangEnglish, run.h.Params(run.item), run.h.Meas(run.item), {false, true}).texts;
    EXPECT_EQ(Has(texts, "@ Frequency 1004.0 Hz, --.- dB Gain"), kav::IsNoNumber(c.gain));
    for (const auto& t : texts) EXPECT_EQ(t.find("99100000"), std::string::npos) << t;
    EXPECT_EQ(m.Deviations[1].Executed, c.range ? 1 : 0);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, c.failed);
    EXPECT_EQ(run.h.Link().NanCount, c.nans);
    EXPECT_EQ(StepNumbers(run.h, run.item).back(), 20);
  }
}

// Short answers stop the item with the message; what was judged before stays.
TEST(AmpsTxDevLimit, StopsOnShortAnswers) {
  const struct {
    const char* name;
    Script tail;
    int passed;
  } cases[] = {
      {"search of four parts", Search("0,0,8000,27"), 0},
      {"deviation of two parts", Search("0,0,8000,27,0.3") + Limiting("3.00000") +
                                      Script{Tester("12;READ:TXT:MOD:TAD?", "0,0")},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AmpsRun run(BytesOf(Defaults()));
    run.h.Expect(kPrepared + c.tail);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    ASSERT_EQ(run.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(run.h.Dialogs().Log()[0].text, kTooFew);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(BlockAs<DevLimitMeas>(run.h.Meas(run.item)).Deviations[0].Executed, 0);
  }
}

// The demo invents and counts the range tones only when the range check is selected.
TEST(AmpsTxDevLimit, DemoCountsOnlyTheTonesItReads) {
  const struct {
    uint32_t tests;
    int passed;
  } cases[] = {{lim::kAfVoltage, 2}, {lim::kAfVoltage | lim::kFrequencyRange, 9}, {0x07, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tests);
    auto p = Defaults();
    p.SelectedTests = c.tests;
    AmpsRun demo(BytesOf(p), true);
    ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
    EXPECT_EQ(demo.h.Link().PassedCount, c.passed);
    const auto m = BlockAs<DevLimitMeas>(demo.h.Meas(demo.item));
    for (int k = 0; k < lim::kTones; ++k) {
      if (m.Deviations[k].Executed == 0) continue;
      EXPECT_GE(m.Deviations[k].Value, 9.0);
      EXPECT_LE(m.Deviations[k].Value, 11.0);
    }
    EXPECT_EQ(m.Deviations[1].Executed, (c.tests & lim::kFrequencyRange) ? 1 : 0);
    EXPECT_EQ(m.AfSearchVoltageExecuted, 0);
  }
}

// The report in both languages: the gain applied once the generator was set, "--.-" before.
TEST(AmpsTxDevLimit, ReportsTheGainApplied) {
  const struct {
    const char* name;
    int language;
    uint8_t executed;
    uint32_t tests;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"English, capped",
       kav::LangEnglish,
       1,
       0x0F,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: off", "TX Limiting Deviation:",
        "@ Frequency 1004.0 Hz, 18.4 dB Gain", "@ Frequency 3000.0 Hz, 18.4 dB Gain", "AF Voltmeter", "RF Power:",
        "Carrier Frequency Error:"},
       {}},
      {"German, not run, no range",
       kav::LangGerman,
       0,
       lim::kAfVoltage,
       {"TX Modulationshub bei Begrenzung:", "@ Frequenz 1004.0 Hz, --.- dB Verstärkung",
        "Audio Modulationshub (Peak): Ziel 8.00 kHz, Toleranz 0.080 kHz"},
       {"@ Frequenz 300.0 Hz, --.- dB Verstärkung", "HF Leistung:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.tests;
    p.RealLimitingFactor = 20.0 * std::log10(5.0 / 0.6);
    DevLimitMeas m{};
    m.AfSearchVoltageExecuted = c.executed;
    const auto texts = DrawReport(c.language, BytesOf(p), BytesOf(m), {false, true}).texts;
    for (const auto& want : c.present) EXPECT_TRUE(Has(texts, want)) << want;
    for (const auto& not_wanted : c.absent) EXPECT_FALSE(Has(texts, not_wanted)) << not_wanted;
  }
}

// The dialogs: the gain and levels refused out of their ranges, reversed AF limits swapped.
TEST(AmpsTxDevLimit, DialogsSwapAndRefuse) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  ExpectDialogRefuses(host, p, "TX Modulation Limiting Test Configuration",
                      {{"gain 2.9", 23004, "2.9"}, {"gain 31", 23004, "31"}, {"start level 5001", 23001, "5001"}});
  ConfigureWithLimits(
      host, p,
      [](kav::dlg::DialogSession& s) {
        s.SetText(7015, "500");
        s.Click(kav::IDOK);
      },
      [](kav::dlg::DialogSession& s) { s.SetCheck(23007, true); });
  const auto q = BlockAs<DevLimitParams>(p);
  EXPECT_EQ(q.AfVoltageLower, 400.0);
  EXPECT_EQ(q.AfVoltageUpper, 500.0);
  EXPECT_EQ(q.SelectedTests, lim::kAfVoltage | lim::kRfPower | lim::kFrequencyRange);
}

}  // namespace
