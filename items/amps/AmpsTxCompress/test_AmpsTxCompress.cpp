// "AMPS TX Compressor Test" through the item harness: group and call checks, refused sweeps, the sweep grids, each level against its mask, "NAN", zero and short answers, demo, report, graph and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AmpsTxCompressBlocks.h"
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

using ampstxcompress::TxCompressMeas;
using ampstxcompress::TxCompressParams;
using namespace kav::test::amps;

TxCompressParams Defaults() { return kav::test::DefaultsAs<TxCompressParams>(Item()); }

const Script kPrepared = Prepared() + Script{Tester("12;CONF:TXT:AFLS:FILT BP10,OFF,OFF,OFF"),
                                             Tester("12;CONF:TXT:MOD:FILT BP10,OFF,OFF,OFF")};
const Script kSearchCommands = LevelSearchCommands("0.00002", "2900.00", "29.00");
// The search found 50 mV: every level is 50 mV times its gain.
const Script kSearch = kSearchCommands + Script{Tester("12;READ:TXT:AFLS?", "0.1,3,2912.5,27.2,0.05")};
const Script kStart = {Tester("12;SOUR:AFG:FREQ 1004"), Tester("12;ABOR:TXT:AFLS"), Tester("12;INIT:AFG;*OPC?", "1")};
const Script kStop = {Tester("12;ABOR:AFG")};

// The deviation an ideal 2:1 compressor answers at gain g, as the tester writes it.
std::string Ideal(double gain) { return kav::Format("%.6f", 2900.0 * std::pow(10.0, gain / 40.0)); }

// The sweep from `high` down in `step`s over `count` levels, the deviation part of each answer from `answer`.
Script Sweep(double high, double step, int count, const std::function<std::string(double)>& answer) {
  Script s;
  for (int k = 0; k < count; ++k) {
    const double gain = high - k * step;
    s.push_back(Tester(kav::Format("12;SOUR:AFG:LEV %6.5f;*OPC?", 0.05 * std::pow(10.0, gain / 20.0)), "1"));
    s.push_back(Tester("12;READ:TXT:MOD:TAD?", "0,0," + answer(gain)));
  }
  return s;
}

TEST(AmpsTxCompress, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS TX Compressor Test");
  std::vector<uint8_t> p(176, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 608);
  const auto d = BlockAs<TxCompressParams>(p);
  // Run state and the tester's connector survive the defaults.
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(d.Index, static_cast<int32_t>(0xABABABAB));
  EXPECT_NE(d.CurrentGain, 0.0);
  EXPECT_EQ(d.StepSize, 2.0);
  EXPECT_EQ(d.LeadDelay, 100u);
  const auto saved = kav::test::SavedParams(Item(), BytesOf(Defaults()));
  ASSERT_EQ(saved.tags.size(), 20u);
  EXPECT_EQ(saved.tags[11], "Connector");
  EXPECT_EQ(saved.tags[19], "Lead_Delay");
  EXPECT_EQ(saved["Lead Delay"], "100");
  TxCompressMeas m{};
  m.Levels[70] = 1.5;
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(Defaults()), BytesOf(m));
  ASSERT_EQ(meas.tags.size(), 7u);
  EXPECT_EQ(meas.tags[4], "Levels");
  const std::string levels = meas["Levels"];
  EXPECT_EQ(std::count(levels.begin(), levels.end(), ';'), 70);
  EXPECT_EQ(levels.substr(levels.rfind(';') + 1), "1.500000");
  EXPECT_EQ(meas.tags[5], "Levels_Executed");
  EXPECT_EQ(meas.tags[6], "Levels_Passed");
}

// Nothing is sent on another group, without a call, or when the stored sweep would write past the curve
// or never end.
TEST(AmpsTxCompress, RefusesWhatItCannotSweep) {
  const char* const kSweep = "The sweep settings give no sweep (step size, gains or deviations out of range) !";
  const auto sweep = [](double start, double stop, double step) {
    auto p = Defaults();
    p.StartGain = start;
    p.StopGain = stop;
    p.StepSize = step;
    return BytesOf(p);
  };
  auto cases = CallStops(sweep(-30, 20, 2), "RF1", "REG");
  cases.insert(cases.end(), {{"step 0", kAmps, sweep(-30, 20, 0), {}, kSweep},
                             {"step 0 over an empty span", kAmps, sweep(20, 20, 0), {}, kSweep},
                             {"negative step", kAmps, sweep(-30, 20, -2), {}, kSweep},
                             {"step no number", kAmps, sweep(-30, 20, NAN), {}, kSweep},
                             {"reversed span", kAmps, sweep(20, -30, 2), {}, kSweep},
                             {"72 levels", kAmps, sweep(-41, 30, 1), {}, kSweep},
                             // the settings are checked before anything else, the group included
                             {"step 0 on another group", kIs800, sweep(-30, 20, 0), {}, kSweep}});
  ExpectStops(Item(), cases,
              [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<TxCompressMeas>(meas).LevelsExecuted, 0); });
}

// An ideal compressor over each grid: the levels from the highest gain down, the lead delay after each
// setting, the curve lowest gain first, one passed count for the whole sweep.
TEST(AmpsTxCompress, SweepsTheGrid) {
  const struct {
    const char* name;
    double start, stop, step;
    int count;
    double lowest;
  } cases[] = {
      {"defaults", -30, 20, 2, 26, -30},
      {"every element", -40, 30, 1, 71, -40},
      {"one step below the start", -29, 20, 2, 26, -30},
      {"7, 2, -3, -8", -7, 7, 5, 4, -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.StartGain = c.start;
    p.StopGain = c.stop;
    p.StepSize = c.step;
    p.LeadDelay = 250;
    AmpsRun run(BytesOf(p));
    run.h.Expect(kPrepared + kSearch + kStart + Sweep(c.stop, c.step, c.count, Ideal) + kStop);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<TxCompressMeas>(run.h.Meas(run.item));
    EXPECT_EQ(m.LevelsExecuted, 1);
    EXPECT_EQ(m.LevelsPassed, 1);
    EXPECT_EQ(run.h.Link().PassedCount, 1);
    EXPECT_EQ(run.h.Link().FailedCount, 0);
    for (int j = 0; j < c.count; ++j) EXPECT_NEAR(m.Levels[j], (c.lowest + j * c.step) * 0.5, 1e-5) << j;
    for (int j = c.count; j < ampstxcompress::kLevels; ++j) EXPECT_EQ(m.Levels[j], 0.0) << j;
    EXPECT_NEAR(m.SearchPeakDeviation, 2.9125, 1e-12);
    EXPECT_EQ(m.SearchVoltage, 0.05);
    const auto q = BlockAs<TxCompressParams>(run.h.Params(run.item));
    EXPECT_EQ(q.Index, c.count - 1);
    EXPECT_EQ(q.ReferenceVoltage, 0.05);
    int delayed = 0;
    for (const auto& s : run.h.Steps())
      if (s.itemIndex == run.item && s.stepNumber == 13) delayed += s.stepDelay == 250 ? 1 : 0;
    EXPECT_EQ(delayed, c.count);
    EXPECT_EQ(StepNumbers(run.h, run.item).back(), 15);
  }
}

// One level off the ideal curve at the defaults: the tolerance is ±0.5 dB from 0 dB up and ±1 dB below;
// a level of 0 Hz is stored as -999.99 dB and fails, one without a deviation is kept as no number (its curve breaks
// there) and fails; one failure fails the whole sweep once; a short answer stops the item with the sweep
// unfinished.
TEST(AmpsTxCompress, JudgesEachLevel) {
  const struct {
    const char* name;
    double gain;
    std::string deviation;  // the answer's third part at that gain
    double stored;
    bool passed;
  } cases[] = {
      {"+10 dB at 5.49 dB", 10, Ideal(10.98), 5.49, true},
      {"+10 dB at 5.51 dB", 10, Ideal(11.02), 5.51, false},
      {"0 dB at -0.49 dB", 0, Ideal(-0.98), -0.49, true},
      {"0 dB at -0.51 dB", 0, Ideal(-1.02), -0.51, false},
      {"-10 dB at -5.99 dB", -10, Ideal(-11.98), -5.99, true},
      {"-10 dB at -4.01 dB", -10, Ideal(-8.02), -4.01, true},
      {"-10 dB at -6.01 dB", -10, Ideal(-12.02), -6.01, false},
      {"NAN", -10, "NAN", kav::kNoNumber, false},
      {"0 Hz", -10, "0", kNoRatio, false},
      {"no number", 20, "x", kav::kNoNumber, false},
      {"beyond any number", 0, "1e999", kav::kNoNumber, false},
      {"a code", -30, "9.91E37", kav::kNoNumber, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AmpsRun run(BytesOf(Defaults()));
    run.h.Expect(kPrepared + kSearch + kStart +
                 Sweep(20, 2, 26, [&](double g) { return g == c.gain ? c.deviation : Ideal(g); }) + kStop);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<TxCompressMeas>(run.h.Meas(run.item));
    EXPECT_NEAR(m.Levels[static_cast<int>(c.gain + 30) / 2], c.stored, 1e-5);
    EXPECT_EQ(m.LevelsExecuted, 1);
    EXPECT_EQ(m.LevelsPassed, c.passed ? 1 : 0);
    EXPECT_EQ(run.h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(run.h.Link().FailedCount, c.passed ? 0 : 1);
  }
}

// A search whose level or deviation the tester gave no number for: the generator is set from the level as its
// answer reads (0 V, never a code), the sweep still runs, and neither value is kept or shown as a number.
TEST(AmpsTxCompress, AnUnreadSearchIsKeptAsNone) {
  const struct {
    const char* name;
    std::string search;
    bool levelRead, deviationRead;
  } cases[] = {
      {"level as text", "0.1,3,2912.5,27.2,ERR", false, true},
      {"level beyond any number", "0.1,3,2912.5,27.2,1e999", false, true},
      {"level as a code", "0.1,3,2912.5,27.2,9.91E37", false, true},
      {"deviation NAN", "0.1,3,NAN,27.2,0.05", true, false},
      {"deviation empty", "0.1,3,,27.2,0.05", true, false},
      {"deviation of minus infinity", "0.1,3,-1e999,27.2,0.05", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.StartGain = 20.0;
    p.StopGain = 20.0;
    AmpsRun run(BytesOf(p));
    run.h.Expect(kPrepared + kSearchCommands + Script{Tester("12;READ:TXT:AFLS?", c.search)} + kStart +
                 Script{Tester(c.levelRead ? "12;SOUR:AFG:LEV 0.50000;*OPC?" : "12;SOUR:AFG:LEV 0.00000;*OPC?", "1"),
                        Tester("12;READ:TXT:MOD:TAD?", "0,0," + Ideal(20))} +
                 kStop);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<TxCompressMeas>(run.h.Meas(run.item));
    EXPECT_EQ(m.SearchVoltage, c.levelRead ? 0.05 : kav::kNoNumber);
    EXPECT_EQ(m.SearchPeakDeviation, c.deviationRead ? 2.9125 : kav::kNoNumber);
    EXPECT_EQ(BlockAs<TxCompressParams>(run.h.Params(run.item)).ReferenceVoltage, c.levelRead ? 0.05 : 0.0);
    EXPECT_EQ(m.LevelsExecuted, 1);
    const auto [calls, texts] =
        DrawReport(kav::LangEnglish, run.h.Params(run.item), run.h.Meas(run.item), {true, false}, {true, false});
    EXPECT_EQ(Has(texts, "Audio Peak Deviation: Target 2.90 kHz, Tolerance 0.029 kHz, Measured 2.91 kHz"),
              c.deviationRead);
    EXPECT_EQ(Has(texts, "Audio Peak Deviation: Target 2.90 kHz, Tolerance 0.029 kHz"), !c.deviationRead);
    EXPECT_EQ(Has(texts, "Voicechannel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Start 20.0 dB, Stop 20.0 dB, "
                         "Ref.: -.-- mV  (@1004Hz)"),
              !c.levelRead);
    for (const auto& t : texts) EXPECT_EQ(t.find("99100000"), std::string::npos) << t;
  }
}

// Short answers of the search or of a level stop the item with string 4; what was measured stays.
TEST(AmpsTxCompress, StopsOnShortAnswers) {
  const auto params = BytesOf(Defaults());
  const int searchExecuted[] = {0, 1};
  ExpectStopsEach(
      Item(),
      {{"search with four parts", kAmps, params,
        kPrepared + kSearchCommands + Script{Tester("12;READ:TXT:AFLS?", "0,3,2900,27")}, kTooFew},
       {"second level with two parts", kAmps, params,
        kPrepared + kSearch + kStart + Sweep(20, 2, 1, Ideal) +
            Script{Tester("12;SOUR:AFG:LEV 0.39716;*OPC?", "1"), Tester("12;READ:TXT:MOD:TAD?", "0,2900")},
        kTooFew}},
      [&](size_t k, const std::vector<uint8_t>& meas) {
        const auto m = BlockAs<TxCompressMeas>(meas);
        EXPECT_EQ(m.SearchVoltageExecuted, searchExecuted[k]);
        EXPECT_EQ(m.LevelsExecuted, 0);
      });
}

// The demo's curve lies within the mask and counts one pass.
TEST(AmpsTxCompress, DemoSweepPasses) {
  AmpsRun demo(BytesOf(Defaults()), true);
  ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
  const auto m = BlockAs<TxCompressMeas>(demo.h.Meas(demo.item));
  EXPECT_EQ(m.LevelsExecuted, 1);
  EXPECT_EQ(m.LevelsPassed, 1);
  for (int j = 0; j < 26; ++j) {
    const double g = -30 + 2 * j;
    EXPECT_LE(std::abs(m.Levels[j] - g * 0.5), g >= 0 ? 0.25 : 0.5) << j;
  }
  EXPECT_EQ(demo.h.Link().PassedCount, 1);
  EXPECT_EQ(demo.h.Link().FailedCount, 0);
  EXPECT_EQ(BlockAs<TxCompressParams>(demo.h.Params(demo.item)).Connector, 1);
}

// The report part and the graph in both languages, run or not; the mask only on a drawn grid, never in an
// export; a file's sweep of more levels than the curve holds draws at most the curve; the level axis in steps of
// 1 dB up to a span of 25 dB, of 2 dB above.
TEST(AmpsTxCompress, ReportsAndDrawsTheCurve) {
  const struct {
    const char* name;
    int language;
    bool executed, exporting;
    double step;
    std::vector<std::string> present;
    long maskLines;
    double start = -30.0, stop = 20.0;
    std::vector<std::string> absent = {};
  } cases[] = {
      {"English, measured", kav::LangEnglish, true, false, 2,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: off",
        "Audio Peak Deviation: Target 2.90 kHz, Tolerance 0.029 kHz, Measured 2.91 kHz", "RX Compressor Test:",
        "TX Compressor Graphic",
        "Voicechannel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Start 20.0 dB, Stop -30.0 dB, Ref.: 50.0 mV  "
        "(@1004 Hz)",
        "-30.0 dB", "20.0 dB", "-16.0 dB"},
       6},
      {"German, not run", kav::LangGerman, false, false, 2,
       {"Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Analysatorfilter: Bandpass 50 Hz bis 4000 Hz, Gewichtung: aus",
        "Audio Modulationshub (Peak): Ziel 2.90 kHz, Toleranz 0.029 kHz", "RX Kompressor Test:",
        "TX Kompressor Grafik",
        "Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, SAT SCC 0, Start 20.0 dB, Stop -30.0 dB, Ref.: -.-- mV (@1004 "
        "Hz)"},
       6},
      {"export", kav::LangEnglish, true, true, 2, {"RX Compressor Test:"}, 0},
      {"a step of 0.1 dB from a file", kav::LangEnglish, true, false, 0.1, {"RX Compressor Test:"}, 6},
      {"a span of 25 dB", kav::LangEnglish, true, false, 1, {"-4.0 dB", "-3.0 dB", "10.0 dB"}, 6, -6.0, 19.0},
      {"a span of 26 dB", kav::LangEnglish, true, false, 1, {"-4.0 dB", "10.0 dB"}, 6, -6.0, 20.0, {"-3.0 dB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.StepSize = c.step;
    p.StartGain = c.start;
    p.StopGain = c.stop;
    TxCompressMeas m{};
    m.SearchPeakDeviation = 2.9125;
    m.SearchPeakDeviationExecuted = c.executed ? 1 : 0;
    m.SearchVoltage = 0.05;
    m.SearchVoltageExecuted = c.executed ? 1 : 0;
    m.LevelsExecuted = c.executed ? 1 : 0;
    m.LevelsPassed = 1;
    const auto [calls, texts] = DrawReport(c.language, BytesOf(p), BytesOf(m), {true, false}, {true, false}, c.exporting);
    if (!c.exporting) {
      for (const auto& want : c.present) EXPECT_TRUE(Has(texts, want)) << want;
      for (const auto& unwanted : c.absent) EXPECT_FALSE(Has(texts, unwanted)) << unwanted;
    }
    EXPECT_EQ(MaskLines(calls), c.maskLines);
    const bool curve = std::any_of(calls.begin(), calls.end(), [](const std::string& s) {
      return s.rfind("pen solid", 0) == 0 && s.find("800000") != std::string::npos;
    });
    EXPECT_EQ(curve, c.executed && !c.exporting);
  }
}

// The dialog: ranges refused, Cancel keeps the block, the step radios.
TEST(AmpsTxCompress, DialogRefusesRangesAndTakesTheStep) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  ExpectDialogRefuses(host, p, "TX Compressor Test Configuration",
                      {{"start gain -41", 1000, "-41"},
                       {"start gain -5", 1000, "-5"},
                       {"stop gain 5", 23006, "5"},
                       {"stop gain 31", 23006, "31"},
                       {"lead delay 1001", 23007, "1001"},
                       {"AF start level 5001", 23001, "5001"},
                       {"colour code 3", 28000, "3"}});

  const struct {
    const char* name;
    double stored;
    int opens, select;
    double after;
  } steps[] = {{"2 dB shows its button, 5 dB taken", 2.0, 1, 2, 5.0},
               {"1 dB taken", 5.0, 2, 0, 1.0},
               {"3 dB from a file shows none and stays", 3.0, -1, -1, 3.0}};
  for (const auto& c : steps) {
    SCOPED_TRACE(c.name);
    auto stored = Defaults();
    stored.StepSize = c.stored;
    p = BytesOf(stored);
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetSelection(28004), c.opens);
      if (c.select >= 0) s.Select(28004, c.select);
      s.SetText(23007, "1000");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    const auto q = BlockAs<TxCompressParams>(p);
    EXPECT_EQ(q.StepSize, c.after);
    EXPECT_EQ(q.LeadDelay, 1000u);
  }
}

}  // namespace
