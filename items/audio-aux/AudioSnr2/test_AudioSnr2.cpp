// "Audio S/N Test (Secondary Channel)" through the item harness: blocks and keys, the group check, signal and noise steps, the ratio and its verdict, short answers, demo, report, dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../common/AudioTest.h"
#include "AudioSnr2Blocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/ItemSteps.h"
#include "kav/DialogModel.h"

namespace {

using namespace kav::test;
using audiosnr2::SnrMeas;
using audiosnr2::SnrParams;

// Starts from the item's own defaults and replaces only the selection, so the cases below lean on
// the default limits: peak 1.1 to 1.7 V, RMS 0.8 to 1.2 V, DC -0.1 to 0.1 V, S/N at least 40 dB.
// Changing a default in the item changes the verdicts expected here.
SnrParams Params(uint32_t tests) {
  SnrParams p = DefaultsAs<SnrParams>(Item());
  p.SelectedTests = tests;
  return p;
}

// The exchanges of steps 1 and 2 in the order the item queues them. Frequency and level are
// written out as the defaults 1000 Hz and 1 V in the item's four-decimal format, so the script
// fits only parameters that leave the generator settings alone.
std::vector<Exchange> GeneratorOn(bool dc = false) {
  return {Audio("AFL:SEC:MODE AUT"),
          Audio(dc ? "CONF:AFAN:SEC:COUP DC" : "CONF:AFAN:SEC:COUP AC"),
          Audio(dc ? "CONF:AFAN:SEC:FILT:BPAS:DCC BP17" : "CONF:AFAN:SEC:FILT:BPAS:ACC BP16"),
          Audio("CONF:AFAN:SEC:FILT:WEIG OFF"),
          Audio("SOUR:AFG:SEC:FREQ 1000.0000"),
          Audio("SOUR:AFG:SEC:LEV 1.0000"),
          Audio("INIT:AFG:SEC;*OPC?", "1")};
}
// Step 3, sent when at least one test is selected. The answer goes in as raw text, so a case can
// supply words, overflowing numbers or too few parts as well as the output of Read.
std::vector<Exchange> Signal(const std::string& answer) {
  return {Audio("CONF:AFAN:SEC:CONT:REP SING,NONE,NONE"), Audio("CONF:AFAN:SEC:MTR EXPF,1000.0000"),
          Audio("READ:AFAN:SEC?", answer)};
}
// Step 4 sends this whatever the selection, so it belongs in the script of each run that gets past
// step 3, even one without a noise reading.
const Exchange kGeneratorOff = Audio("ABOR:AFG:SEC;*OPC?", "1");
// Step 5, sent only when the S/N test is selected. The space after "LOWF," comes from the item's
// format string; the EXPF command of the signal step has none.
std::vector<Exchange> Noise(const std::string& answer) {
  return {Audio("CONF:AFAN:SEC:CONT:REP SING,NONE,NONE"), Audio("CONF:AFAN:SEC:MTR LOWF, 1000.0000"),
          Audio("READ:AFAN:SEC?", answer)};
}
// An analyzer answer with peak, RMS and DC in the first three places.
std::string Read(double peak, double rms, double dc) { return kav::Format("%g,%g,%g,0,0,0,1000", peak, rms, dc); }

// ---------------------------------------------------------------- blocks and keys

TEST(AudioSnr2, DefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "Audio S/N Test (Secondary Channel)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 128);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 72);
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  // The tags follow the order of the item's field tables, not the order of the struct members, and
  // show each space of a key as an underscore. Lookups by key use the spelling with spaces.
  const StoredValues saved = SavedParams(Item(), bytes);
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"Selected_Tests", "Generator_Voltage", "Generator_Frequency",
                                                  "Path_Coupling_Mode", "Description", "AC_Volt_Peak_Upper_Limit",
                                                  "AC_Volt_Peak_Lower_Limit", "AC_Volt_RMS_Upper_Limit",
                                                  "AC_Volt_RMS_Lower_Limit", "DC_Volt_Upper_Limit",
                                                  "DC_Volt_Lower_Limit", "SN_Lower_Limit"}));
  // The selection is stored as one decimal number: RMS 0x2 and S/N 0x8 together give 10.
  EXPECT_EQ(saved["Selected Tests"], "10");
  EXPECT_EQ(saved["SN Lower Limit"], "40.000000");
  SnrMeas m{};
  // Only the executed flag is set, so the two checks at the end would notice if the executed and
  // passed keys were swapped.
  m.SnrExecuted = 1;
  const StoredValues meas = SavedMeas(Item(), bytes, BytesOf(m));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{
                           "Noise_Level", "S/N", "S/N_Executed", "S/N_Passed", "AC_Volt_Peak", "AC_Volt_Peak_Passed",
                           "AC_Volt_Peak_Executed", "AC_Volt_RMS", "AC_Volt_RMS_Passed", "AC_Volt_RMS_Executed",
                           "DC_Volt", "DC_Volt_Passed", "DC_Volt_Executed"}));
  EXPECT_EQ(meas["S/N Executed"], "1");
  EXPECT_EQ(meas["S/N Passed"], "0");
}

TEST(AudioSnr2, StopsWithoutTheAudioGroup) { ExpectStopsWithoutTheAudioGroup(); }

// ---------------------------------------------------------------- runs

TEST(AudioSnr2, SignalNoiseAndTheirRatio) {
  constexpr double kNo = kav::kNoNumber;
  // The last three numbers are the link's counters after the run, covering all judged values and
  // not just the ratio. In "voltages without S/N" the 1.8 V peak exceeds 1.7 V and fails, while
  // 1.0 V RMS and 0.1 V DC, exactly on its upper limit, pass: 2 passed, 1 failed.
  const struct {
    const char* name;
    uint32_t tests;
    std::vector<Exchange> script;
    double rms, noise, snr;
    int snrPassed;  // -1: not executed, 2: invalid
    int passed, failed, nan;
  } cases[] = {
      // Defaults: RMS and S/N; 1 V over 10 mV is 40 dB, at the limit: passed.
      {"defaults, S/N at the limit", audiosnr2::kAcRms | audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(1.5, 1.0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise(Read(0, 0.01, 0)), 1.0,
       0.01, 40.0, 1, 2, 0, 0},
      {"S/N just short", audiosnr2::kAcRms | audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(1.5, 1.0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise(Read(0, 0.0101, 0)), 1.0,
       0.0101, 20.0 * std::log10(1.0 / 0.0101), 0, 1, 1, 0},
      // Without the RMS test the signal is still read for the ratio, but not judged or counted.
      {"S/N alone", audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(1.5, 2.0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise(Read(0, 0.002, 0)), 2.0,
       0.002, 60.0, 1, 1, 0, 0},
      {"no noise left: 999.9 dB", audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(1.5, 1.0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise(Read(0, 0, 0)), 1.0, 0.0,
       999.9, 1, 1, 0, 0},
      // No signal has no finite ratio: it fails as the worst one.
      {"no signal: fails", audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(0, 0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise(Read(0, 0.01, 0)), 0.0, 0.01,
       -999.9, 0, 0, 1, 0},
      {"no test: generator on and off only", 0, GeneratorOn() + std::vector<Exchange>{kGeneratorOff}, 0, 0, 0, -1, 0, 0, 0},
      {"voltages without S/N: no noise step", audiosnr2::kAcRms | audiosnr2::kAcPeak | audiosnr2::kDc,
       GeneratorOn() + Signal(Read(1.8, 1.0, 0.1)) + std::vector<Exchange>{kGeneratorOff}, 1.0, 0, 0, -1, 2, 1, 0},
      // A value the analyzer did not give is judged as 0: a noise of 0 would be the best ratio there is (invalid,
      // not passed), a signal of 0 the worst (failed). Such a voltage is kept, and shown, as no number.
      {"noise NAN: 999.9 dB on it is invalid", audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(1.5, 1.0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise("0,NAN,0,0,0,0,1000"),
       1.0, kNo, kav::kNoNumber, 2, 0, 0, 1},
      {"signal NAN: no signal fails", audiosnr2::kSnr,
       GeneratorOn() + Signal("1.5,NAN,0,0,0,0,1000") + std::vector<Exchange>{kGeneratorOff} + Noise(Read(0, 0.01, 0)),
       kNo, 0.01, kav::kNoNumber, 0, 0, 1, 0},
      {"signal and noise as text: invalid", audiosnr2::kSnr,
       GeneratorOn() + Signal("ERR,ERR,ERR,0,0,0,1000") + std::vector<Exchange>{kGeneratorOff} +
           Noise("ERR,ERR,ERR,0,0,0,1000"),
       kNo, kNo, kav::kNoNumber, 2, 0, 0, 1},
      // A "1e999" noise is judged as the infinite noise it reads as: no ratio, failed (kept as no number).
      {"noise 1e999: fails", audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(1.5, 1.0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise("0,1e999,0,0,0,0,1000"),
       1.0, kNo, kav::kNoNumber, 0, 0, 1, 0},
      {"signal and noise 1e999: fails", audiosnr2::kSnr,
       GeneratorOn() + Signal("1.5,1e999,0,0,0,0,1000") + std::vector<Exchange>{kGeneratorOff} +
           Noise("0,1e999,0,0,0,0,1000"),
       kNo, kNo, kav::kNoNumber, 0, 0, 1, 0},
      // A "-1e999" noise gives a ratio below 0: failed, not the 999.9 dB of a noise kept as 0.
      {"noise -1e999: fails", audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(1.5, 1.0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise("0,-1e999,0,0,0,0,1000"),
       1.0, kNo, kav::kNoNumber, 0, 0, 1, 0},
      // An SCPI code is the number it reads as: a coded signal over 10 mV would pass (invalid), a coded noise
      // below 0 V fails; neither ratio is kept as a number.
      {"signal 9.91E37: invalid, no ratio kept", audiosnr2::kSnr,
       GeneratorOn() + Signal("1.5,9.91E37,0,0,0,0,1000") + std::vector<Exchange>{kGeneratorOff} +
           Noise(Read(0, 0.01, 0)),
       kNo, 0.01, kav::kNoNumber, 2, 0, 0, 1},
      {"noise -9.9E37: fails, no ratio kept", audiosnr2::kSnr,
       GeneratorOn() + Signal(Read(1.5, 1.0, 0.0)) + std::vector<Exchange>{kGeneratorOff} + Noise("0,-9.9E37,0,0,0,0,1000"),
       1.0, kNo, kav::kNoNumber, 0, 0, 1, 0},
      {"voltages NAN: the peak fails as 0 V, the DC within a range holding 0 V is invalid",
       audiosnr2::kAcPeak | audiosnr2::kDc,
       GeneratorOn() + Signal("NAN,1.0,NAN,0,0,0,1000") + std::vector<Exchange>{kGeneratorOff}, 0, 0, 0, -1, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioRun r(BytesOf(Params(c.tests)));
    r.h.Expect(c.script);
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty error list after a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // The step sequence does not depend on the selection: the item reports itself done only in
    // step 5, and steps without a selected test simply queue nothing.
    EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(r.Messages().empty());
    const SnrMeas m = r.M<SnrMeas>();
    // The RMS is expected even where only S/N is selected, because step 3 stores it as the
    // numerator of the ratio. Comparing against kNoNumber works only because that value equals
    // itself, which a NaN would not.
    EXPECT_DOUBLE_EQ(m.AcRms, c.rms);
    EXPECT_DOUBLE_EQ(m.Noise, c.noise);
    EXPECT_NEAR(m.Snr, c.snr, 1e-9);
    // The executed flag has three states: 0 for not run, 1 for judged, and 0xFF for an invalid
    // judgement, which also leaves the passed flag at 0.
    EXPECT_EQ(m.SnrExecuted, c.snrPassed < 0 ? 0 : c.snrPassed == 2 ? 0xFF : 1);
    if (c.snrPassed >= 0) {
      EXPECT_EQ(m.SnrPassed, c.snrPassed == 1 ? 1 : 0);
    }
    // Follows the RMS bit alone, since a signal read just for the ratio is not judged. This holds
    // while each case that selects the RMS test gives it a readable value; an invalid one would
    // need its own expectation.
    EXPECT_EQ(m.AcRmsExecuted, (c.tests & audiosnr2::kAcRms) ? 1 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed);
    EXPECT_EQ(r.h.Link().FailedCount, c.failed);
    EXPECT_EQ(r.h.Link().NanCount, c.nan);
    EXPECT_EQ(r.h.Link().CurrentSecAddress, kGsmCall);
  }
}

// With no test selected, steps 3 and 5 send nothing, which leaves just the setup and the generator
// commands to compare. Numbers go out rounded to four decimals: 997.123456 becomes 997.1235 and
// 0.05 becomes 0.0500.
TEST(AudioSnr2, DcCouplingAndFivePlaces) {
  SnrParams p = Params(0);
  p.Coupling = 1;
  p.GeneratorLevel = 0.05;
  p.GeneratorFrequency = 997.123456;
  AudioRun r(BytesOf(p));
  r.h.Expect({Audio("AFL:SEC:MODE AUT"), Audio("CONF:AFAN:SEC:COUP DC"), Audio("CONF:AFAN:SEC:FILT:BPAS:DCC BP17"),
              Audio("CONF:AFAN:SEC:FILT:WEIG OFF"), Audio("SOUR:AFG:SEC:FREQ 997.1235"),
              Audio("SOUR:AFG:SEC:LEV 0.0500"), Audio("INIT:AFG:SEC;*OPC?", "1"), kGeneratorOff});
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
}

// A short answer ends the item where it stands: after the signal read the generator stays on.
TEST(AudioSnr2, ShortAnswersStopTheItem) {
  // The item needs seven parts in an analyzer answer, so six are already too few, although the
  // three values it uses are all present.
  const struct {
    const char* name;
    std::vector<Exchange> script;
    int lastStep;
  } cases[] = {
      {"signal", GeneratorOn() + Signal("1,2,3,4,5,6"), 3},
      {"noise", GeneratorOn() + Signal(Read(1.5, 1.0, 0)) + std::vector<Exchange>{kGeneratorOff} + Noise("1,2"), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioRun r(BytesOf(Params(audiosnr2::kAcRms | audiosnr2::kSnr)));
    r.h.Expect(c.script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.Messages(), std::vector<std::string>{kTooFew});
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepNumber, c.lastStep);
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, StepToTestEnd);
    // The part count is checked before anything is judged, so the ratio stays unexecuted in both
    // cases, even when the signal was read and judged in step 3.
    EXPECT_EQ(r.M<SnrMeas>().SnrExecuted, 0);
  }
}

TEST(AudioSnr2, DemoDrawsWithinTheLimits) {
  // The two selections take different paths for the noise: with the RMS test there is a drawn
  // signal to derive it from, with S/N alone there is none and the noise stays 0.
  for (uint32_t tests : {audiosnr2::kAllTests, audiosnr2::kSnr}) {
    SCOPED_TRACE(tests);
    AudioRun r(BytesOf(Params(tests)));
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const SnrMeas m = r.M<SnrMeas>();
    // The demo ratio is drawn between the lower limit and 20 dB above it, here 40 to 60 dB.
    EXPECT_GE(m.Snr, 40.0);
    EXPECT_LE(m.Snr, 60.0);
    EXPECT_EQ(m.SnrPassed, 1);
    if (tests == audiosnr2::kSnr) {
      EXPECT_EQ(m.Noise, 0.0);
      EXPECT_EQ(r.h.Link().PassedCount, 1);
      continue;
    }
    EXPECT_GE(m.AcRms, 0.8);
    EXPECT_LE(m.AcRms, 1.2);
    // The demo draws the ratio first and computes the noise back from it, so the three stored
    // values must agree: 1.0 V at 40 dB, for example, gives 0.01 V of noise.
    EXPECT_NEAR(20.0 * std::log10(m.AcRms / m.Noise), m.Snr, 1e-9);
    // Peak, RMS and DC pass in step 3 and the ratio in step 5, one count each.
    EXPECT_EQ(r.h.Link().PassedCount, 4);
  }
}

// ---------------------------------------------------------------- report and dialog

TEST(AudioSnr2, ReportLines) {
  // Peak and DC keep an executed flag of 0, so their lines print the limits followed by "not
  // performed".
  SnrMeas m{};
  m.AcRms = 1.0;
  m.AcRmsPassed = 1;
  m.AcRmsExecuted = 1;
  m.Snr = 45.0;
  m.SnrPassed = 1;
  m.SnrExecuted = 1;
  EXPECT_EQ(ReportOf(BytesOf(Params(audiosnr2::kAllTests)), BytesOf(m)),
            (std::vector<std::string>{"Second Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V",
                                      "Analyzer Setting: AC Coupled", "AC Voltage (Peak):", "1.10 V", "1.70 V",
                                      "not performed", "AC Voltage (RMS):", "0.80 V", "1.20 V", "1.00 V",
                                      "DC Voltage:", "-0.10 V", "0.10 V", "not performed", "S/N:", "40.00 dB",
                                      "45.00 dB"}));
  // The same measurements with an empty selection leave only the two heading lines: the selection
  // decides which lines appear, not the executed flags.
  EXPECT_EQ(ReportOf(BytesOf(Params(0)), BytesOf(m)),
            (std::vector<std::string>{"Second Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V",
                                      "Analyzer Setting: AC Coupled"}));
}

TEST(AudioSnr2, DialogEditsLimitsAndTests) {
  // The raw numbers are control ids: 26001 is the S/N limit, 7014 the lower DC limit and 7007 the
  // upper peak limit. Of the checkboxes, 9025 is RMS, 9012 is S/N and 9023 is the peak, as the
  // selection expected at the end shows.
  std::vector<uint8_t> block = RunItemDialog(Item().DefaultParams(), [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetText(26001), "40");
    EXPECT_TRUE(s.GetCheck(9025));
    EXPECT_TRUE(s.GetCheck(9012));
    s.SetCheck(9023, true);
    s.SetCheck(9012, false);
    s.SetText(26001, "55.5");
    s.SetText(7014, "-0.3");
    // 31 lies above the 30 V maximum, so the first OK is refused and the dialog stays open with
    // the earlier edits intact. The -0.3 is accepted because the DC row alone allows values down
    // to -30.
    s.SetText(7007, "31");
    s.Click(kav::IDOK);
    EXPECT_EQ(s.LastError(), "Please enter a number between 0 and 30.");
    s.SetText(7007, "2.5");
    s.Click(kav::IDOK);
  });
  const SnrParams p = BlockAs<SnrParams>(block);
  EXPECT_EQ(p.SelectedTests, audiosnr2::kAcPeak | audiosnr2::kAcRms);
  EXPECT_EQ(p.SnrLower, 55.5);
  EXPECT_EQ(p.DcLower, -0.3);
  EXPECT_EQ(p.AcPeakUpper, 2.5);
  const std::vector<uint8_t> before = Item().DefaultParams();
  // The session ends without OK, so the item returns before copying its working block back and the
  // edited limit is dropped; the parameters must match byte for byte.
  EXPECT_EQ(RunItemDialog(before, [](kav::dlg::DialogSession& s) { s.SetText(26001, "10"); }), before);
}

}  // namespace
