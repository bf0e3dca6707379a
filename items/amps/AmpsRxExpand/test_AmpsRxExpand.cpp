// "AMPS RX Expandor Test" through the item harness: group and call checks, refused sweeps, the sweep grids, each level against its switching tolerance, "NAN", zero and short answers, demo, report, graph and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AmpsRxExpandBlocks.h"
#include "AmpsItemTest.h"
#include "kav/ItemSteps.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"

namespace {

using ampsrxexpand::RxExpandMeas;
using ampsrxexpand::RxExpandParams;
using namespace kav::test::amps;

RxExpandParams Defaults() { return kav::test::DefaultsAs<RxExpandParams>(Item()); }

const Script kAutoRange = {Tester("12;AFL:MODE AUT"), Tester("12;CONF:RXT:AFAN:FILT BP10,CME")};
const Script kStop = {Tester("12;ABOR:MODG")};

Script Generator(double reference) {
  return {Tester("12;CONF:RXT:AFAN:VMS:CONT:MTIM 0.025"), Tester("12;SOUR:MODG:FREQ 1004.0"),
          Tester(kav::Format("12;SOUR:MODG:DEV %3.1f", reference)), Tester("12;INIT:MODG;*OPC?", "1")};
}
// The phone's 25 mV at the reference deviation.
const Script kReference = {Tester("12;READ:RXT:AFAN:VMS?", "0.025,45.2,0.8")};

// The voltage an ideal 1:2 expandor answers at gain g over a 25 mV reference, V.
std::string Ideal(double gain) { return kav::Format("%.9f", 0.025 * std::pow(10.0, 2.0 * gain / 20.0)); }

// The sweep over `count` levels from the maximum deviation down, the gains lowered as the item lowers them;
// the voltage of each answer from `answer`.
Script Sweep(double reference, double maximum, double step, int count,
             const std::function<std::string(double)>& answer) {
  Script s;
  double gain = 20.0 * std::log10(maximum / reference);
  for (int k = 0; k < count; ++k, gain -= step) {
    s.push_back(Tester(kav::Format("12;SOUR:MODG:DEV %3.1f", reference * std::pow(10.0, gain / 20.0))));
    s.push_back(Tester("12;READ:RXT:AFAN:VMS?", answer(gain) + ",40,1.0"));
  }
  return s;
}

TEST(AmpsRxExpand, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS RX Expandor Test");
  std::vector<uint8_t> p(168, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 424);
  const auto d = BlockAs<RxExpandParams>(p);
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(d.Index, static_cast<int32_t>(0xABABABAB));
  EXPECT_NE(d.CurrentGain, 0.0);
  EXPECT_EQ(d.Autoranging, 1);
  EXPECT_EQ(d.StepSize, 1.0);
  // Parameters through the store keep all four generator values.
  auto q = Defaults();
  q.ModGenFrequency = 1500.0;
  q.ReferenceDeviation = 3000.0;
  q.MaximumDeviation = 15000.0;
  q.MinimumDeviation = 500.0;
  const auto saved = kav::test::SavedParams(Item(), BytesOf(q));
  ASSERT_EQ(saved.tags.size(), 19u);
  EXPECT_EQ(saved.tags[5], "Mod_Gen_Reference_Deviation");
  EXPECT_EQ(saved["Mod Gen Minimum Deviation"], "500.000000");
  std::vector<uint8_t> back = BytesOf(Defaults());
  kav::test::SetParams(Item(), back,
                       {{"ModGen Frequency", "1500"}, {"Mod Gen Reference Deviation", "3000"},
                        {"Mod Gen Maximum Deviation", "15000"}, {"Mod Gen Minimum Deviation", "500"}});
  const auto r = BlockAs<RxExpandParams>(back);
  EXPECT_EQ(r.ModGenFrequency, 1500.0);
  EXPECT_EQ(r.ReferenceDeviation, 3000.0);
  EXPECT_EQ(r.MaximumDeviation, 15000.0);
  EXPECT_EQ(r.MinimumDeviation, 500.0);
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(Defaults()), std::vector<uint8_t>(424, 0));
  ASSERT_EQ(meas.tags.size(), 5u);
  EXPECT_EQ(meas.tags[1], "Reference_Votage_Exeuted");
  EXPECT_EQ(meas.tags[4], "Level_Executed");
}

// Nothing is sent on another group, without a call, or when the stored deviations or step give no sweep.
TEST(AmpsRxExpand, RefusesWhatItCannotSweep) {
  const char* const kSweep = "The sweep settings give no sweep (step size, gains or deviations out of range) !";
  const auto sweep = [](double reference, double maximum, double minimum, double step) {
    auto p = Defaults();
    p.ReferenceDeviation = reference;
    p.MaximumDeviation = maximum;
    p.MinimumDeviation = minimum;
    p.StepSize = step;
    return BytesOf(p);
  };
  auto cases = CallStops(sweep(2900, 12000, 258, 1), "RF1", "SOFF");
  cases.insert(cases.end(), {{"step 0", kAmps, sweep(2900, 12000, 258, 0), {}, kSweep},
                             {"negative step", kAmps, sweep(2900, 12000, 258, -1), {}, kSweep},
                             {"reference deviation 0", kAmps, sweep(0, 12000, 258, 1), {}, kSweep},
                             {"minimum deviation 0", kAmps, sweep(2900, 12000, 0, 1), {}, kSweep},
                             {"maximum below minimum", kAmps, sweep(2900, 258, 12000, 1), {}, kSweep},
                             {"51 levels", kAmps, sweep(2900, 18000, 50, 1), {}, kSweep}});
  ExpectStops(Item(), cases,
              [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<RxExpandMeas>(meas).LevelsExecuted, 0); });
}

// An ideal expandor over each grid: the deviations from the maximum down, the curve lowest gain first,
// one passed count for the whole sweep; the manual range goes before its mode.
TEST(AmpsRxExpand, SweepsTheGrid) {
  const struct {
    const char* name;
    double reference, maximum, minimum, step;
    bool autoranging;
    int count;
    double lowest;
  } cases[] = {
      {"defaults", 2900, 12000, 258, 1, true, 35, -21.665},
      {"5 dB steps, one below the minimum", 2900, 12000, 258, 5, true, 8, -22.665},
      {"reference 6000 Hz, manual range", 6000, 6000, 1000, 5, false, 5, -20.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.ReferenceDeviation = c.reference;
    p.MaximumDeviation = c.maximum;
    p.MinimumDeviation = c.minimum;
    p.StepSize = c.step;
    p.Autoranging = c.autoranging ? 1 : 0;
    AmpsRun run(BytesOf(p));
    const Script range =
        c.autoranging ? kAutoRange
                      : Script{Tester("12;AFL:MAX 0.5"), Tester("12;AFL:MODE MAN"),
                               Tester("12;CONF:RXT:AFAN:FILT BP10,CME")};
    run.h.Expect(Prepared() + range + Generator(c.reference) + kReference +
                 Sweep(c.reference, c.maximum, c.step, c.count, Ideal) + kStop);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<RxExpandMeas>(run.h.Meas(run.item));
    EXPECT_EQ(m.ReferenceVoltage, 25.0);
    EXPECT_EQ(m.ReferenceExecuted, 1);
    EXPECT_EQ(m.LevelsExecuted, 1);
    EXPECT_EQ(m.LevelsPassed, 1);
    EXPECT_EQ(run.h.Link().PassedCount, 1);
    EXPECT_EQ(run.h.Link().FailedCount, 0);
    for (int j = 0; j < c.count; ++j) EXPECT_NEAR(m.Levels[j], 2.0 * (c.lowest + j * c.step), 2e-3) << j;
    for (int j = c.count; j < ampsrxexpand::kLevels; ++j) EXPECT_EQ(m.Levels[j], 0.0) << j;
    EXPECT_EQ(BlockAs<RxExpandParams>(run.h.Params(run.item)).Index, c.count - 1);
    EXPECT_EQ(StepNumbers(run.h, run.item).back(), 14);
  }
}

// One level off the ideal curve with a 6000 Hz reference (gains 0 … -20 dB, switch at -6.32 dB): ±1 dB
// above the switch, ±2 dB at and below it; 0 V gives -999.99 dB, no voltage or a reference without a number
// give a level kept as no number (its curve breaks there), and each fails; one failure fails the sweep once.
TEST(AmpsRxExpand, JudgesEachLevel) {
  const struct {
    const char* name;
    std::string reference;  // the reference answer's first part
    double gain;
    std::string voltage;  // the first part at that gain
    double stored;
    bool passed;
  } cases[] = {
      {"0 dB at +0.99 dB", "0.025", 0, Ideal(0.495), 0.99, true},
      {"-5 dB at -9.01 dB", "0.025", -5, Ideal(-4.505), -9.01, true},
      {"-5 dB at -11.01 dB", "0.025", -5, Ideal(-5.505), -11.01, false},
      {"-10 dB at -18.01 dB", "0.025", -10, Ideal(-9.005), -18.01, true},
      {"-10 dB at -21.99 dB", "0.025", -10, Ideal(-10.995), -21.99, true},
      {"-10 dB at -22.01 dB", "0.025", -10, Ideal(-11.005), -22.01, false},
      {"NAN voltage", "0.025", -15, "NAN", kav::kNoNumber, false},
      {"0 V", "0.025", -20, "0", kNoRatio, false},
      {"reference NAN", "NAN", 0, Ideal(0), kav::kNoNumber, false},
      {"a voltage beyond any number", "0.025", -10, "1e999", kav::kNoNumber, false},
      {"a reference as a code", "9.91E37", -5, Ideal(-2.5), kav::kNoNumber, false},
      {"a reference of 0 V", "0", -5, Ideal(-2.5), kNoRatio, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.ReferenceDeviation = 6000;
    p.MaximumDeviation = 6000;
    p.MinimumDeviation = 1000;
    p.StepSize = 5;
    AmpsRun run(BytesOf(p));
    run.h.Expect(Prepared() + kAutoRange + Generator(6000) +
                 Script{Tester("12;READ:RXT:AFAN:VMS?", c.reference + ",45,0.8")} +
                 Sweep(6000, 6000, 5, 5, [&](double g) { return std::abs(g - c.gain) < 1e-9 ? c.voltage : Ideal(g); }) +
                 kStop);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<RxExpandMeas>(run.h.Meas(run.item));
    EXPECT_NEAR(m.Levels[static_cast<int>(c.gain + 20) / 5], c.stored, 1e-5);
    // A reference the tester gave no number for is kept as none.
    EXPECT_EQ(m.ReferenceVoltage == kav::kNoNumber, !kav::ReadNumber(c.reference).has_value());
    EXPECT_EQ(m.LevelsExecuted, 1);
    EXPECT_EQ(m.LevelsPassed, c.passed ? 1 : 0);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(run.h.Link().FailedCount, c.passed ? 0 : 1);
  }
}

// Short answers of the reference or of a level stop the item with string 4; the sweep stays unfinished.
TEST(AmpsRxExpand, StopsOnShortAnswers) {
  const auto params = BytesOf(Defaults());
  const Script opening = Prepared() + kAutoRange + Generator(2900);
  const int referenceExecuted[] = {0, 1};
  ExpectStopsEach(
      Item(),
      {{"reference with two parts", kAmps, params, opening + Script{Tester("12;READ:RXT:AFAN:VMS?", "0.025,45")},
        kTooFew},
       {"second level with one part", kAmps, params,
        opening + kReference + Sweep(2900, 12000, 1, 1, Ideal) +
            Script{Tester("12;SOUR:MODG:DEV 10695.0"), Tester("12;READ:RXT:AFAN:VMS?", "0.1")},
        kTooFew}},
      [&](size_t k, const std::vector<uint8_t>& meas) {
        const auto m = BlockAs<RxExpandMeas>(meas);
        EXPECT_EQ(m.ReferenceExecuted, referenceExecuted[k]);
        EXPECT_EQ(m.LevelsExecuted, 0);
      });
}

// The demo's curve lies within the tolerance and counts one pass.
TEST(AmpsRxExpand, DemoSweepPasses) {
  AmpsRun demo(BytesOf(Defaults()), true);
  ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
  const auto m = BlockAs<RxExpandMeas>(demo.h.Meas(demo.item));
  EXPECT_GE(m.ReferenceVoltage, 20.0);
  EXPECT_LE(m.ReferenceVoltage, 40.0);
  EXPECT_EQ(m.LevelsExecuted, 1);
  EXPECT_EQ(m.LevelsPassed, 1);
  for (int j = 0; j < 35; ++j) {
    const double g = 20.0 * std::log10(12000.0 / 2900.0) - (34 - j);
    EXPECT_LE(std::abs(m.Levels[j] - 2 * g), g > 0 ? 0.5 : 1.0) << j;
  }
  EXPECT_EQ(demo.h.Link().PassedCount, 1);
  EXPECT_EQ(demo.h.Link().FailedCount, 0);
}

// The report part and the graph in both languages, run or not; the mask only on a drawn grid, never in an
// export; a file's deviations that give no sweep still draw a report.
// The axes step 5 dB only for a span over 25 dB, 2 dB up to it: levels from 0 down to -25 dB (5 dB apart) label
// every 2 dB, down to -30 dB every 5 dB.
TEST(AmpsRxExpand, TheAxisStepWidensOnlyBeyond25Db) {
  const struct {
    const char* name;
    double minimum;  // Hz, with reference and maximum 6000 Hz
    const char* label;
    bool labelled;
  } cases[] = {
      {"25 dB span", 535.0, "-23.0 dB", true},
      {"30 dB span", 301.0, "-28.0 dB", false},
      {"30 dB span, 5 dB labels", 301.0, "-25.0 dB", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.ReferenceDeviation = 6000.0;
    p.MaximumDeviation = 6000.0;
    p.MinimumDeviation = c.minimum;
    p.StepSize = 5.0;
    RxExpandMeas m{};
    m.ReferenceVoltage = 25.0;
    m.ReferenceExecuted = 1;
    m.LevelsExecuted = 1;
    m.LevelsPassed = 1;
    const auto [calls, texts] = DrawReport(kav::LangEnglish, BytesOf(p), BytesOf(m), {true, false}, {true, false}, false);
    EXPECT_EQ(Has(texts, c.label), c.labelled);
  }
}

TEST(AmpsRxExpand, ReportsAndDrawsTheCurve) {
  const struct {
    const char* name;
    int language;
    bool executed, exporting;
    double reference;
    std::vector<std::string> present;
    long maskLines;
  } cases[] = {
      {"English, measured", kav::LangEnglish, true, false, 2900,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: C-Message",
        "Reference Deviation 2900.0 Hz, Modulated Frequency 1004.0 Hz",
        "Start Level -21.7 dB (239.4 Hz Deviation), Stop Level 12.3 dB (12000.0 Hz Deviation)", "RX Expandor Test:",
        "RX Expandor Graphics",
        "Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Start 239.4 Hz, Stop 12000.0 Hz, Ref. 2900.0 Hz "
        "Deviation.",
        "-21.7 dB"},
       6},
      {"German, not run", kav::LangGerman, false, false, 2900,
       {"Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Referenz Hub 2900.0 Hz, Modulierte Frequenz 1004.0 Hz",
        "Start Pegel -21.7 dB (239.4 Hz Hub), Stop Pegel 12.3 dB (12000.0 Hz Hub)", "RX Expandor Test:",
        "RX Expandor Grafik"},
       6},
      {"export", kav::LangEnglish, true, true, 2900, {}, 0},
      {"reference 0 Hz from a file", kav::LangEnglish, true, false, 0, {"RX Expandor Test:"}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.ReferenceDeviation = c.reference;
    RxExpandMeas m{};
    m.ReferenceVoltage = 25.0;
    m.ReferenceExecuted = c.executed ? 1 : 0;
    m.LevelsExecuted = c.executed ? 1 : 0;
    m.LevelsPassed = 1;
    const auto [calls, texts] = DrawReport(c.language, BytesOf(p), BytesOf(m), {true, false}, {true, false}, c.exporting);
    for (const auto& want : c.present) EXPECT_TRUE(Has(texts, want)) << want;
    EXPECT_EQ(MaskLines(calls), c.maskLines);
  }
}

// The dialog: ranges refused, Cancel keeps the block, the step radios and the check box.
TEST(AmpsRxExpand, DialogRefusesRangesAndTakesTheStep) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  ExpectDialogRefuses(host, p, "RX Expandor Test Configuration",
                      {{"reference 999", 28001, "999"},
                       {"reference 6001", 28001, "6001"},
                       {"maximum 5999", 28002, "5999"},
                       {"maximum 18001", 28002, "18001"},
                       {"minimum 99", 28003, "99"},
                       {"minimum 1001", 28003, "1001"},
                       {"frequency 19", 7025, "19"},
                       {"manual level 31", 7006, "31"},
                       {"colour code 3", 28000, "3"}});

  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetSelection(28004), 0);
    s.Select(28004, 1);
    s.SetCheck(25001, false);
    EXPECT_TRUE(s.IsEnabled(7006));
    s.SetText(28001, "6000");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const auto q = BlockAs<RxExpandParams>(p);
  EXPECT_EQ(q.StepSize, 2.0);
  EXPECT_EQ(q.Autoranging, 0);
  EXPECT_EQ(q.ReferenceDeviation, 6000.0);
}

}  // namespace
