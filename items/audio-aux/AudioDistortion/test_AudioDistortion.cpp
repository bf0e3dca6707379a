// "Audio THD Test" through the item harness: blocks and keys, the group check, both measurement paths by frequency, short answers, THD and verdict, demo, report, bar graph, dialog rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../common/AudioTest.h"
#include "AudioDistortionBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/ExportData.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace {

using namespace kav::test;
using audiothd::HarmonicBit;
using audiothd::ThdMeas;
using audiothd::ThdParams;

ThdParams Params(double f, uint32_t harmonics = audiothd::kAllHarmonics, double limit = 0.1) {
  ThdParams p = DefaultsAs<ThdParams>(Item());
  p.GeneratorFrequency = f;
  p.SelectedHarmonics = harmonics;
  p.ThdUpperLimit = limit;
  return p;
}

// A multitone answer: 20 levels in dB relative to the generator level.
std::string Multitone(const std::vector<std::string>& first) {
  std::vector<std::string> values = first;
  values.resize(20, "-100.0");
  std::string answer;
  for (const auto& v : values) answer += (answer.empty() ? "" : ",") + v;
  return answer;
}
// An analyzer answer whose sixth value is the level in volts.
std::string Analyzer(const char* level) { return kav::Format("0.1,0.2,0.3,0.4,0.5,%s,1000.0", level); }

// The multitone set-up (step 1) at 1 V, AC coupling.
std::vector<Exchange> MultitoneSetup() {
  return {Audio("CONF:MULT:AF1C:COUP AC"), Audio("CONF:MULT:AF1C:FILT:BPAS:ACC BP16"),
          Audio("CONF:MULT:AF1C:FILT:WEIG OFF"), Audio("CONF:MULT:AF1C:RLEV 1.0000"), Audio("CONF:MULT:AF1C:RMOD RLEV")};
}
// The tone table (step 3) and the measurement (step 4).
std::vector<Exchange> MultitoneMeasure(double f, const std::string& answer) {
  std::vector<Exchange> tones = {Audio("CONF:MULT:AF1C:TDEF:MODE SEP"),
                                 Audio(kav::Format("CONF:MULT:AF1C:TDEF:TONE1 %5.4f,1.0000,ON", f)),
                                 Audio(kav::Format("CONF:MULT:AF1C:TDEF:TONE2 %5.4f,0.0,OFF", 2 * f))};
  for (int n = 3; n <= 20; ++n)
    tones.push_back(Audio(n <= 9 && n * f < 16000.0 ? kav::Format("CONF:MULT:AF1C:TDEF:TONE%i %5.4f,0.0,OFF", n, n * f)
                                                    : kav::Format("CONF:MULT:AF1C:TDEF:TONE%i 100.0,0.0,OFF", n)));
  return tones +
         std::vector<Exchange>{Audio("CONF:MULT:AF1C:CONT:REP SING,NONE,NONE"), Audio("READ:ARR:MULT:AF1C?", answer)};
}
std::vector<Exchange> MultitoneScript(double f, const std::string& answer) {
  return MultitoneSetup() + MultitoneMeasure(f, answer);
}
std::vector<Exchange> AnalyzerSetup() {
  return {Audio("AFL:MODE AUT"), Audio("CONF:AFAN:COUP AC"), Audio("CONF:AFAN:FILT:BPAS:ACC BP16"),
          Audio("CONF:AFAN:FILT:WEIG OFF"), Audio("CONF:AFAN:FILT:VBP:BWID MIN")};
}
std::vector<Exchange> Generator(double f) {
  return {Audio(kav::Format("SOUR:AFG:FREQ %5.4f", f)), Audio("SOUR:AFG:LEV 1.0000"), Audio("INIT:AFG;*OPC?", "1")};
}
std::vector<Exchange> AnalyzerRead(double at, const char* level) {
  return {Audio(kav::Format("CONF:AFAN:FILT:VBP:CFR %5.4f", at)), Audio(kav::Format("CONF:AFAN:MTR EXPF,%5.4f", at)),
          Audio("READ:AFAN?", Analyzer(level))};
}

// ---------------------------------------------------------------- blocks and keys

TEST(AudioDistortion, DefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "Audio THD Test");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 80);
  const ThdParams p = DefaultsAs<ThdParams>(Item());
  std::vector<uint8_t> bytes = BytesOf(p);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 88);
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  const StoredValues saved = SavedParams(Item(), bytes);
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"Generator_Voltage", "Generator_Frequency", "Path_Coupling_Mode",
                                                  "Description", "THD_Upper_Limit", "Selected_Tests",
                                                  "Selected_Harmonics"}));
  EXPECT_EQ(saved.values, (std::vector<std::string>{"1.000000", "1000.000000", "0", "Put in your description here",
                                                    "0.100000", "2", "255"}));
  ThdMeas m{};
  m.Levels[8] = 0.5;
  m.Thd = 3.0;
  m.Passed = 1;
  m.Executed = 1;
  const StoredValues meas = SavedMeas(Item(), bytes, BytesOf(m));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"THD_d_Values", "THD", "THD_Executed", "THD_Passed"}));
  EXPECT_EQ(meas["THD d Values"],
            "0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.000000;0.500000");
}

TEST(AudioDistortion, StopsWithoutTheAudioGroup) { ExpectStopsWithoutTheAudioGroup(); }

// ---------------------------------------------------------------- the two paths

struct PathCase {
  const char* name;
  ThdParams params;
  std::vector<Exchange> script;
  std::vector<double> levels;  // d1 to d9 afterwards
  double thd;
  kav::Verdict verdict;
};

TEST(AudioDistortion, MeasuresEachHarmonicOnItsPath) {
  const double r2 = std::sqrt(2.0);
  const PathCase cases[] = {
      // All tones below 16 kHz: only the multitone path; a "NAN" harmonic is kept as 0 V without an error, and
      // a pass that rests on it is invalid.
      {"1000 Hz: multitone only",
       Params(1000.0, audiothd::kAllHarmonics, 2.0),
       MultitoneScript(1000.0, Multitone({"0.0", "-40.0", "-40.0", "NAN", "NAN", "NAN", "NAN", "NAN", "NAN"})),
       {1.0, 0.01, 0.01, 0, 0, 0, 0, 0, 0},
       r2,
       kav::Verdict::Invalid},
      // Every harmonic has its own part: d9 (the last) counts with the rest.
      {"1000 Hz: d9 from its own part",
       Params(1000.0, audiothd::kAllHarmonics, 2.0),
       MultitoneScript(1000.0, Multitone({"0.0", "-100.0", "-100.0", "-100.0", "-100.0", "-100.0", "-100.0", "-100.0",
                                          "-40.0"})),
       {1.0, 1e-5, 1e-5, 1e-5, 1e-5, 1e-5, 1e-5, 1e-5, 0.01},
       std::sqrt(7e-10 + 1e-4) * 100.0,
       kav::Verdict::Passed},
      // Only d2 unread, its neighbours read: the pass rests on d2 and is invalid.
      {"1000 Hz: an unread d2 beside read neighbours",
       Params(1000.0, HarmonicBit(2) | HarmonicBit(3), 2.0),
       MultitoneScript(1000.0, Multitone({"0.0", "NAN", "-40.0"})),
       {1.0, 0, 0.01, 0, 0, 0, 0, 0, 0},
       1.0,
       kav::Verdict::Invalid},
      // Tones 8 and 9 (16 and 18 kHz) are parked at 100 Hz and measured by the analyzer instead.
      {"2000 Hz: both paths",
       Params(2000.0, audiothd::kAllHarmonics, 1.0),
       MultitoneSetup() + AnalyzerSetup() +
           MultitoneMeasure(2000.0, Multitone({"0.0", "-40.0", "NAN", "NAN", "NAN", "NAN", "NAN", "-20.0", "-20.0"})) +
           Generator(2000.0) + AnalyzerRead(16000.0, "0.0") +
           AnalyzerRead(18000.0, "0.01"),
       {1.0, 0.01, 0, 0, 0, 0, 0, 0.0, 0.01},
       r2,
       kav::Verdict::Failed},
      // Harmonic 7 at exactly 16 kHz belongs to the analyzer.
      {"16000/7 Hz: d7 through the analyzer",
       Params(16000.0 / 7, HarmonicBit(7), 100.0),
       MultitoneSetup() + AnalyzerSetup() +
           MultitoneMeasure(16000.0 / 7, Multitone({"0.0", "NAN", "NAN", "NAN", "NAN", "NAN", "-20.0"})) +
           Generator(16000.0 / 7) + AnalyzerRead(16000.0, "0.05"),
       {1.0, 0, 0, 0, 0, 0, 0.05, 0, 0},
       5.0,
       kav::Verdict::Passed},
      // No multitone: d1 stays 0 and THD is 100 %.
      {"9000 Hz: d2 through the analyzer only",
       Params(9000.0, audiothd::kAllHarmonics, 10.0),
       AnalyzerSetup() + Generator(9000.0) +
           std::vector<Exchange>{Audio("CONF:AFAN:CONT:REP SING,NONE,NONE")} + AnalyzerRead(18000.0, "0.2"),
       {0, 0.2, 0, 0, 0, 0, 0, 0, 0},
       100.0,
       kav::Verdict::Failed},
      // d2 alone decides the analyzer's path: at 9 kHz its 18 kHz tone goes through the analyzer.
      {"9000 Hz: only d2 selected",
       Params(9000.0, HarmonicBit(2), 10.0),
       AnalyzerSetup() + Generator(9000.0) +
           std::vector<Exchange>{Audio("CONF:AFAN:CONT:REP SING,NONE,NONE")} + AnalyzerRead(18000.0, "0.05"),
       {0, 0.05, 0, 0, 0, 0, 0, 0, 0},
       100.0,
       kav::Verdict::Failed},
      // 2f = 20 kHz is out of reach: nothing is measured (the analyzer is not even started), and a 100 % limit passes.
      {"10000 Hz: nothing measured",
       Params(10000.0, audiothd::kAllHarmonics, 100.0),
       AnalyzerSetup() + Generator(10000.0),
       {0, 0, 0, 0, 0, 0, 0, 0, 0},
       100.0,
       kav::Verdict::Passed},
      // An answer without a reading is judged as its number: a "-1e999" fundamental is no level (THD 100 %) and
      // fails; the level is kept as none, never as the generator's level its 0 dB would give. A distortion computed
      // from it is no measurement and is kept as none.
      {"1000 Hz: a -1e999 fundamental fails",
       Params(1000.0, HarmonicBit(2) | HarmonicBit(3), 2.0),
       MultitoneScript(1000.0, Multitone({"-1e999", "-40.0", "-40.0"})),
       {kav::kNoNumber, 0.01, 0.01, 0, 0, 0, 0, 0, 0},
       kav::kNoNumber,
       kav::Verdict::Failed},
      // A text fundamental reads as 0 dB: the pass rests on it and is invalid.
      {"1000 Hz: a text fundamental leaves no pass",
       Params(1000.0, HarmonicBit(2) | HarmonicBit(3), 2.0),
       MultitoneScript(1000.0, Multitone({"ERR", "-40.0", "-40.0"})),
       {kav::kNoNumber, 0.01, 0.01, 0, 0, 0, 0, 0, 0},
       kav::kNoNumber,
       kav::Verdict::Invalid},
      // An SCPI code as a harmonic is the huge level it reads as: failed, and no distortion is kept.
      {"1000 Hz: a 9.91E37 harmonic fails",
       Params(1000.0, HarmonicBit(2) | HarmonicBit(3), 2.0),
       MultitoneScript(1000.0, Multitone({"0.0", "9.91E37", "-40.0"})),
       {1.0, kav::kNoNumber, 0.01, 0, 0, 0, 0, 0, 0},
       kav::kNoNumber,
       kav::Verdict::Failed},
      {"1000 Hz: a 1e999 harmonic fails",
       Params(1000.0, HarmonicBit(2) | HarmonicBit(3), 2.0),
       MultitoneScript(1000.0, Multitone({"0.0", "1e999", "-40.0"})),
       {1.0, kav::kNoNumber, 0.01, 0, 0, 0, 0, 0, 0},
       kav::kNoNumber,
       kav::Verdict::Failed},
      // A "-1e999" harmonic from the analyzer is an infinite distortion, failed; kept as no level.
      {"16000/7 Hz: a -1e999 d7 from the analyzer fails",
       Params(16000.0 / 7, HarmonicBit(7), 100.0),
       MultitoneSetup() + AnalyzerSetup() +
           MultitoneMeasure(16000.0 / 7, Multitone({"0.0", "NAN", "NAN", "NAN", "NAN", "NAN", "-20.0"})) +
           Generator(16000.0 / 7) + AnalyzerRead(16000.0, "-1e999"),
       {1.0, 0, 0, 0, 0, 0, kav::kNoNumber, 0, 0},
       kav::kNoNumber,
       kav::Verdict::Failed},
      // The same harmonic as text reads 0 V: the pass rests on it and is invalid.
      {"16000/7 Hz: a text d7 from the analyzer is invalid",
       Params(16000.0 / 7, HarmonicBit(7), 100.0),
       MultitoneSetup() + AnalyzerSetup() +
           MultitoneMeasure(16000.0 / 7, Multitone({"0.0", "NAN", "NAN", "NAN", "NAN", "NAN", "-20.0"})) +
           Generator(16000.0 / 7) + AnalyzerRead(16000.0, "ERR"),
       {1.0, 0, 0, 0, 0, 0, kav::kNoNumber, 0, 0},
       kav::kNoNumber,
       kav::Verdict::Invalid},
      // A stored selection bit above d9 (a tenth tone would lie at 17 kHz) names no harmonic: THD is judged as without it.
      {"1700 Hz: a bit beyond d9 is no harmonic",
       Params(1700.0, HarmonicBit(2) | 0x100u, 2.0),
       MultitoneScript(1700.0, Multitone({"0.0", "-40.0"})),
       {1.0, 0.01, 0, 0, 0, 0, 0, 0, 0},
       1.0,
       kav::Verdict::Passed},
      // No harmonic selected: no analyzer step at all, and THD 0 % on a measured fundamental.
      {"no harmonic selected at 9000 Hz", Params(9000.0, 0, 0.1), {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 100.0,
       kav::Verdict::Failed},
      {"no harmonic selected at 1000 Hz",
       Params(1000.0, 0, 0.1),
       MultitoneScript(1000.0, Multitone({"0.0", "-40.0"})),
       {1.0, 0, 0, 0, 0, 0, 0, 0, 0},
       0.0,
       kav::Verdict::Passed},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    AudioRun r(BytesOf(c.params));
    r.h.Expect(c.script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const auto steps = StepNumbers(r.h, r.item);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), 14);
    EXPECT_EQ(steps.size(), 15u);
    EXPECT_TRUE(r.Messages().empty());
    const ThdMeas m = r.M<ThdMeas>();
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(m.Levels[k], c.levels[k], 1e-9) << "d" << k + 1;
    if (std::isinf(c.thd)) EXPECT_EQ(m.Thd, c.thd);
    else EXPECT_NEAR(m.Thd, c.thd, 1e-9);
    EXPECT_EQ(m.Passed, c.verdict == kav::Verdict::Passed ? 1 : 0);
    EXPECT_EQ(m.Executed, c.verdict == kav::Verdict::Invalid ? 0xFF : 1);
    EXPECT_EQ(r.h.Link().PassedCount, c.verdict == kav::Verdict::Passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.verdict == kav::Verdict::Failed ? 1 : 0);
    EXPECT_EQ(r.h.Link().NanCount, c.verdict == kav::Verdict::Invalid ? 1 : 0);
    EXPECT_EQ(r.h.Link().CurrentSecAddress, kGsmCall);
  }
}

TEST(AudioDistortion, DcCouplingAndLevelInTheCommands) {
  ThdParams p = Params(9000.0, HarmonicBit(2), 10.0);
  p.Coupling = 1;
  p.GeneratorLevel = 0.12345;
  AudioRun r(BytesOf(p));
  r.h.Expect(std::vector<Exchange>{Audio("AFL:MODE AUT"), Audio("CONF:AFAN:COUP DC"), Audio("CONF:AFAN:FILT:BPAS:DCC BP17"),
              Audio("CONF:AFAN:FILT:WEIG OFF"), Audio("CONF:AFAN:FILT:VBP:BWID MIN"),
              Audio("SOUR:AFG:FREQ 9000.0000"), Audio("SOUR:AFG:LEV 0.1235"), Audio("INIT:AFG;*OPC?", "1"),
              Audio("CONF:AFAN:CONT:REP SING,NONE,NONE")} +
             AnalyzerRead(18000.0, "0.1"));
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
}

// DC coupling on the multitone path: its coupling and its filter.
TEST(AudioDistortion, DcCouplingOnTheMultitone) {
  ThdParams p = Params(1000.0, HarmonicBit(2), 10.0);
  p.Coupling = 1;
  AudioRun r(BytesOf(p));
  const std::vector<Exchange> script =
      std::vector<Exchange>{Audio("CONF:MULT:AF1C:COUP DC"), Audio("CONF:MULT:AF1C:FILT:BPAS:DCC BP17"),
                            Audio("CONF:MULT:AF1C:FILT:WEIG OFF"), Audio("CONF:MULT:AF1C:RLEV 1.0000"),
                            Audio("CONF:MULT:AF1C:RMOD RLEV")} +
      MultitoneMeasure(1000.0, Multitone({"0.0", "-40.0"}));
  r.h.Expect(script);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(SentCommands(r.h, Item().Name()), CommandsIn(script));
  EXPECT_NEAR(r.M<ThdMeas>().Thd, 1.0, 1e-9);
}

// THD exactly at the limit passes; the verdict is the percent limit's even with only the dB line.
TEST(AudioDistortion, ThdAtTheLimitPasses) {
  AudioRun r(BytesOf(Params(1000.0, HarmonicBit(2), 1.0)));
  r.h.Expect(MultitoneScript(1000.0, Multitone({"0.0", "-40.0"})));
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_NEAR(r.M<ThdMeas>().Thd, 1.0, 1e-12);
  EXPECT_EQ(r.M<ThdMeas>().Passed, 1);
}

TEST(AudioDistortion, ShortAnswersStopTheItem) {
  const struct {
    const char* name;
    ThdParams params;
    std::vector<Exchange> script;
    double d1;
  } cases[] = {
      {"19 multitone values", Params(1000.0), MultitoneScript(1000.0, std::string(18, ',')), 0.0},
      {"6 analyzer values", Params(9000.0, HarmonicBit(2)),
       AnalyzerSetup() + Generator(9000.0) +
           std::vector<Exchange>{Audio("CONF:AFAN:CONT:REP SING,NONE,NONE"),
                                 Audio("CONF:AFAN:FILT:VBP:CFR 18000.0000"), Audio("CONF:AFAN:MTR EXPF,18000.0000"),
                                 Audio("READ:AFAN?", "1,2,3,4,5,6")},
       0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioRun r(BytesOf(c.params));
    r.h.Expect(c.script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.Messages(), std::vector<std::string>{kTooFew});
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, StepToTestEnd);
    EXPECT_EQ(r.h.ItemsRun().back(), "Test End");
    EXPECT_EQ(r.M<ThdMeas>().Executed, 0);
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount, 0);
  }
}

TEST(AudioDistortion, DemoPassesWithinTheLimit) {
  AudioRun r(BytesOf(Params(1000.0, audiothd::kAllHarmonics, 0.5)));
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  const ThdMeas m = r.M<ThdMeas>();
  EXPECT_GE(m.Thd, 0.0);
  EXPECT_LE(m.Thd, 0.5);
  EXPECT_EQ(m.Passed, 1);
  EXPECT_EQ(m.Executed, 1);
  EXPECT_EQ(m.Levels[0], 0.0);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
}

// ---------------------------------------------------------------- report

TEST(AudioDistortion, ReportLines) {
  const struct {
    const char* name;
    uint32_t tests;
    double limit, thd;
    int32_t coupling;
    std::vector<std::string> texts;
  } cases[] = {
      {"percent only", audiothd::kThdInPercent, 2.0, 1.0, 0,
       {"Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V", "Analyzer Setting: AC Coupled", "THD (%):", "2.00 %",
        "1.00 %"}},
      {"dB only, DC", audiothd::kThdInDb, 1.0, 1.0, 1,
       {"Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V", "Analyzer Setting: DC Coupled", "THD (dB):",
        "-40.00 dB", "-40.00 dB"}},
      // A limit or a THD of 0 % has no finite dB value: both show -9999.99.
      {"zero limit and THD in dB", audiothd::kThdInDb, 0.0, 0.0, 0,
       {"Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V", "Analyzer Setting: AC Coupled", "THD (dB):",
        "-9999.99 dB", "-9999.99 dB"}},
      // A distortion kept as none shows as a value without a number, in % and in dB.
      {"no number", audiothd::kThdInPercent | audiothd::kThdInDb, 2.0, kav::kNoNumber, 0,
       {"Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V", "Analyzer Setting: AC Coupled", "THD (%):", "2.00 %",
        "NAN", "THD (dB):", "-33.98 dB", "NAN"}},
      {"no line: headings only", audiothd::kBarGraph, 1.0, 1.0, 0,
       {"Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V", "Analyzer Setting: AC Coupled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ThdParams p = Params(1000.0, audiothd::kAllHarmonics, c.limit);
    p.SelectedTests = c.tests;
    p.Coupling = c.coupling;
    ThdMeas m{};
    m.Thd = c.thd;
    m.Passed = 1;
    m.Executed = 1;
    EXPECT_EQ(ReportOf(BytesOf(p), BytesOf(m)), c.texts);
  }
}

// 36 bars in nine groups, labelled d1 and the selected harmonics; levels relative to d1 only while d1 is above 0.
TEST(AudioDistortion, BarGraphOfTheHarmonics) {
  const struct {
    const char* name;
    double d1;
    uint8_t executed;
    const char* subtitle;
    bool harmonicBars;
  } cases[] = {
      {"measured", 1.0, 1, "Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V, Level (d1): 1.000 V", true},
      {"d1 of 0", 0.0, 1, "Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V, Level (d1): 0.000 V", false},
      {"not executed", 1.0, 0, "Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V", false},
      // A fundamental the tester gave no number for is named as none, and no bar stands for it.
      {"d1 without a number", kav::kNoNumber, 1, "Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V, Level (d1): NAN V",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ThdParams p = Params(1000.0, HarmonicBit(2) | HarmonicBit(9));
    p.SelectedTests = audiothd::kThdInPercent | audiothd::kBarGraph;
    ThdMeas m{};
    m.Levels[0] = c.d1;
    m.Levels[1] = 0.01;
    m.Levels[8] = 0.001;
    m.Executed = c.executed;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    const auto texts = ReportTexts(canvas.surface.Calls());
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "THD Graphics") != texts.end());
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), c.subtitle) != texts.end());
    for (const char* label : {"d1", "d2", "d9", "-160.0", "20.0"})
      EXPECT_TRUE(std::find(texts.begin(), texts.end(), label) != texts.end()) << label;
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "d3") == texts.end());
    // Bars above the axis's floor: d1's own and those of the harmonics, only over a fundamental measured above 0.
    size_t bars = 0;
    for (const std::string& call : canvas.surface.Calls()) {
      int left = 0, top = 0, width = 0, height = 0;
      if (std::sscanf(call.c_str(), "fill %d %d %d %d", &left, &top, &width, &height) == 4 && height > 0) ++bars;
    }
    EXPECT_EQ(bars, c.executed == 0 || kav::IsNoNumber(c.d1) ? 0u : c.harmonicBars ? 3u : 1u);
    // No finite level may reach the drawing: a bar of 20·log10(x/0) would be drawn off the plot.
    for (const std::string& call : canvas.surface.Calls()) {
      EXPECT_EQ(call.find("nan"), std::string::npos) << call;
      EXPECT_EQ(call.find("inf"), std::string::npos) << call;
    }
  }
  // Without the graph selected nothing is drawn.
  std::vector<uint8_t> params = BytesOf(Params(1000.0)), meas(88, 0);
  RecordingCanvas canvas;
  EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
  EXPECT_TRUE(canvas.surface.Calls().empty());
}

// Each harmonic's bar stands at its own level relative to d1 on the −160 … 20 dB axis: d1 at 0 dB, d2 at −20 dB,
// d3 at −40 dB, so the bars' heights go 160 : 140 : 120.
TEST(AudioDistortion, EachBarStandsAtItsOwnHarmonicsLevel) {
  ThdParams p = Params(1000.0, HarmonicBit(2) | HarmonicBit(3));
  p.SelectedTests = audiothd::kThdInPercent | audiothd::kBarGraph;
  ThdMeas m{};
  m.Levels[0] = 1.0;
  m.Levels[1] = 0.1;
  m.Levels[2] = 0.01;
  m.Levels[3] = 0.5;  // d4, not selected: no bar
  m.Executed = 1;
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
  RecordingCanvas canvas;
  EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
  std::vector<std::pair<int, int>> bars;  // left, height of every bar drawn above the axis
  for (const std::string& call : canvas.surface.Calls()) {
    int left = 0, top = 0, width = 0, height = 0;
    char colour[7] = {};
    if (std::sscanf(call.c_str(), "fill %d %d %d %d %6s", &left, &top, &width, &height, colour) == 5 &&
        std::string(colour) == "800000" && height > 0)
      bars.emplace_back(left, height);
  }
  std::sort(bars.begin(), bars.end());
  ASSERT_EQ(bars.size(), 3u);
  const double d1 = bars[0].second;
  EXPECT_NEAR(bars[1].second, d1 * 140.0 / 160.0, 1.5);
  EXPECT_NEAR(bars[2].second, d1 * 120.0 / 160.0, 1.5);
  EXPECT_LT(bars[0].first, bars[1].first);
}

// An exporter that records the rows it receives.
class RowRecorder : public ExportData {
public:
  void ShowTestSetHeader(uint32_t row, const char* text) override { rows.push_back(kav::Format("%u head %s", row, text)); }
  void ShowTestName(uint32_t row, const char* name, const char*, const char*) override {
    rows.push_back(kav::Format("%u name %s", row, name));
  }
  void ShowResult(uint32_t row, bool, double high, double value, const char* unit, unsigned char verdict,
                  unsigned char state) override {
    rows.push_back(kav::Format("%u value %g %g %s %u %u", row, high, value, unit, verdict, state));
  }
  std::vector<std::string> rows;
};

// During an export the lines go to the exporter at their rows, and the graph only takes its 21 rows.
TEST(AudioDistortion, ExportsTheLinesAtTheirRows) {
  ThdParams p = Params(1000.0, audiothd::kAllHarmonics, 1.0);
  p.SelectedTests = audiothd::kThdInPercent | audiothd::kThdInDb | audiothd::kBarGraph;
  ThdMeas m{};
  m.Levels[0] = 1.0;
  m.Thd = 10.0;
  m.Executed = 1;
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
  RecordingCanvas canvas;
  RowRecorder recorder;
  canvas.link.Canvas.ExportMode = true;
  canvas.link.ExportXmlFile = true;
  canvas.link.ActiveExporter = &recorder;
  canvas.link.Canvas.CurrentLine = 3;
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
  EXPECT_EQ(recorder.rows, (std::vector<std::string>{
                               "3 head Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V",
                               "5 head Analyzer Setting: AC Coupled", "7 name THD (%):", "7 value 1 10 % 0 1",
                               "8 name THD (dB):", "8 value -40 -20 dB 0 1"}));
  const int32_t before = canvas.link.Canvas.CurrentLine;
  EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
  EXPECT_EQ(canvas.link.Canvas.CurrentLine, before + 21);
  EXPECT_TRUE(canvas.surface.Calls().empty());
}

// ---------------------------------------------------------------- dialog

TEST(AudioDistortion, DialogClearsHarmonicsAbove20kHz) {
  // Opened at 3000 Hz: d7 to d9 (21, 24, 27 kHz) are cleared at once.
  std::vector<uint8_t> block = RunItemDialog(BytesOf(Params(3000.0)), [](kav::dlg::DialogSession& s) {
    EXPECT_TRUE(s.GetCheck(24006));  // d6 at 18 kHz
    EXPECT_FALSE(s.GetCheck(24007));
    EXPECT_FALSE(s.GetCheck(24009));
    // A new frequency alone clears nothing until a harmonic box is clicked ...
    s.SetText(7011, "5000");
    EXPECT_TRUE(s.GetCheck(24005));
    s.SetCheck(24002, true);
    EXPECT_FALSE(s.GetCheck(24005));  // d5 at 25 kHz
    EXPECT_TRUE(s.GetCheck(24004));   // d4 at exactly 20 kHz stays
    // ... or OK is pressed.
    s.SetCheck(24004, true);
    s.SetText(7011, "9000");
    s.Click(24012);
  });
  EXPECT_EQ(BlockAs<ThdParams>(block).GeneratorFrequency, 9000.0);
  EXPECT_EQ(BlockAs<ThdParams>(block).SelectedHarmonics, HarmonicBit(2));
}

// d2 is the last box the dialog clears: at 10 kHz its tone lies at 20 kHz and stays; a block from a file with a
// higher frequency opens with d2 cleared (the frequency edit then refuses OK, so the block stays as it was).
TEST(AudioDistortion, DialogClearsD2AboveTenKilohertz) {
  const struct {
    double frequency;
    bool d2;
  } cases[] = {{10000.0, true}, {10000.5, false}, {12000.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    const std::vector<uint8_t> before = BytesOf(Params(c.frequency, HarmonicBit(2)));
    const std::vector<uint8_t> block = RunItemDialog(before, [&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetCheck(24002), c.d2);
      s.Click(kav::IDOK);
    });
    EXPECT_EQ(BlockAs<ThdParams>(block).SelectedHarmonics, HarmonicBit(2));
  }
}

TEST(AudioDistortion, DialogKeepsOneThdLineAndShowsTheLimitInDb) {
  std::vector<uint8_t> block = RunItemDialog(BytesOf(Params(1000.0)), [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(7017), "-60");
    EXPECT_FALSE(s.IsEnabled(7017));
    EXPECT_TRUE(s.GetCheck(24000));
    EXPECT_FALSE(s.GetCheck(24001));
    s.SetCheck(24000, false);  // percent off while dB is off: dB comes on
    EXPECT_TRUE(s.GetCheck(24001));
    s.SetCheck(24000, true);
    s.SetCheck(24001, false);  // the other one is still on: nothing changes
    EXPECT_TRUE(s.GetCheck(24000));
    s.SetCheck(24000, false);
    EXPECT_TRUE(s.GetCheck(24001));
    s.SetText(24011, "10");
    EXPECT_EQ(s.GetText(7017), "-20");
    s.SetCheck(24010, true);
    s.Click(24012);
  });
  const ThdParams p = BlockAs<ThdParams>(block);
  EXPECT_EQ(p.SelectedTests, audiothd::kThdInDb | audiothd::kBarGraph);
  EXPECT_EQ(p.ThdUpperLimit, 10.0);
}

TEST(AudioDistortion, DialogRangesAndCancel) {
  const std::vector<uint8_t> before = BytesOf(Params(1000.0));
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {7011, "10001", "Please enter a number between 20 and 10000."},
      {7008, "5.1", "Please enter a number between 0 and 5."},
      {24011, "0", "Please enter a number between 0.001 and 100."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<uint8_t> block = RunItemDialog(before, [&c](kav::dlg::DialogSession& s) {
      s.SetText(c.id, c.text);
      s.Click(24012);
      EXPECT_FALSE(s.Ended());
      EXPECT_EQ(s.LastError(), c.message);
    });
    EXPECT_EQ(block, before);
  }
}

TEST(AudioDistortion, DialogCaptionsInBothLanguages) {
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    const ScopedLanguage scoped(language);
    RunItemDialog(BytesOf(Params(1000.0)), [language](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(),
                language == kav::LangEnglish ? "Audio THD Test Configuration" : "Konfiguration Audio-THD-Test");
    });
  }
}

}  // namespace
