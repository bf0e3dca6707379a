// "Audio Test (Secondary Channel)" through the item harness: blocks and keys, the group check, stored list indexes, the steps by setting, the generator state, judging, demo, report parts, the limits dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/AudioTest.h"
#include "AudioCheck2Blocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/ItemSteps.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"

namespace {

using namespace kav::test;
using audiocheck2::Check2Meas;
using audiocheck2::Check2Params;

// Returns a fresh block by value, so a test can change its copy freely. The expectations below
// lean on these starting values: fixed filter index 15, Autoranging 1, generator active,
// LeaveGenerator 0, and selection 10, which is kAcRms (2) plus kDistortion (8).
Check2Params Defaults() { return DefaultsAs<Check2Params>(Item()); }

// The steps 1 to 3 of the defaults: fixed range by the manual level, band 16, no weighting.
std::vector<Exchange> DefaultSetup() {
  // The script stops just before the generator state query, so each case appends its own state
  // answer and whatever follows from it. It fits the fixed range only: with Autoranging 0 the
  // first two commands give way to a single AFL:SEC:MODE AUT, and those cases spell out their
  // whole list. Centre and bandwidth of the variable filter are sent whether or not that filter is
  // active.
  return {Audio("AFL:SEC:MAX 1.0"),
          Audio("AFL:SEC:MODE MAN"),
          Audio("CONF:AFAN:SEC:CONT:DIST 1000.0"),
          Audio("CONF:AFAN:SEC:COUP AC"),
          Audio("CONF:AFAN:SEC:FILT:BPAS:ACC BP16"),
          Audio("CONF:AFAN:SEC:FILT:WEIG OFF"),
          Audio("CONF:AFAN:SEC:FILT:VBP:CFR 1000.0"),
          Audio("CONF:AFAN:SEC:FILT:VBP:BWID 200.0"),
          Audio("SOUR:AFG:SEC:LEV 1.0"),
          Audio("SOUR:AFG:SEC:FREQ 1000.0")};
}
// Seven fields in the order peak, RMS, DC, distortion, peak and RMS through the variable filter,
// frequency. The two peak and RMS pairs differ (1.5 and 1.0 against 1.6 and 1.1), so reading the
// wrong pair shows up, and each value lies within the default limits.
const char* const kRead = "1.5,1.0,0.05,2.0,1.6,1.1,1000.0";

// ---------------------------------------------------------------- blocks and keys

TEST(AudioCheck2, DefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "Audio Test (Secondary Channel)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 200);
  std::vector<uint8_t> bytes = BytesOf(Defaults());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 80);
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  const StoredValues saved = SavedParams(Item(), bytes);
  // Compared as an ordered list, so a renamed, moved or dropped key fails. The order is that of
  // the fields in Check2Params, which is why the frequency limits come lower first while the other
  // pairs come upper first. Reserved bytes have no key.
  EXPECT_EQ(saved.tags,
            (std::vector<std::string>{
                "Generator_Voltage", "Generator_Frequency", "Generator_Active", "Path_Coupling_Mode", "Leave_Generator",
                "Variable_Filter_Active", "Filter_Center_Frequency", "Filter_Bandwidth", "Weighting_Mode",
                "Fixed_Filter_Mode", "Autoranging", "Manual_Level", "Analyzer_Frequency", "Description",
                "AC_Volt_Peak_Upper_Limit", "AC_Volt_Peak_Lower_Limit", "AC_Volt_RMS_Upper_Limit",
                "AC_Volt_RMS_Lower_Limit", "DC_Volt_Upper_Limit", "DC_Volt_Lower_Limit", "Distortion_Upper_Limit",
                "Frequency_Count_Lower_Limit", "Frequency_Count_Upper_Limit", "Selected_Tests"}));
  // The look-up takes the key with spaces, although the tag itself is stored with underscores.
  EXPECT_EQ(saved["Generator Active"], "1");
  // The stored number is the zero-based list index; with AC coupling index 15 is sent as BP16.
  EXPECT_EQ(saved["Fixed Filter Mode"], "15");
  EXPECT_EQ(saved["Autoranging"], "1");
  EXPECT_EQ(saved["DC Volt Lower Limit"], "-0.100000");
  // The bit mask is written in decimal: 0x2 + 0x8 = 10, RMS and distortion.
  EXPECT_EQ(saved["Selected Tests"], "10");
  // A block of zeros is enough here, as only the tags are compared: value, Passed and Executed for
  // each of the five tests, 15 in all.
  const StoredValues meas = SavedMeas(Item(), bytes, std::vector<uint8_t>(80, 0));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{
                           "AC_Volt_Peak", "AC_Volt_Peak_Passed", "AC_Volt_Peak_Executed", "AC_Volt_RMS",
                           "AC_Volt_RMS_Passed", "AC_Volt_RMS_Executed", "DC_Volt", "DC_Volt_Passed",
                           "DC_Volt_Executed", "Distortion", "Distortion_Passed", "Distortion_Executed",
                           "Frequency_Count", "Frequency_Count_Passed", "Frequency_Count_Executed"}));
}

TEST(AudioCheck2, StopsWithoutTheAudioGroup) { ExpectStopsWithoutTheAudioGroup(); }

// A list index from a file outside its list ends the item at step 0, before anything is sent.
TEST(AudioCheck2, StoredListIndexOutsideItsListStopsUnsent) {
  // Each row spoils one index and keeps the other valid, so a missing check on either cannot hide
  // behind the other. The values sit directly outside the lists, 0 to 2 for the weighting and 0 to
  // 17 for the band; the fields are signed, so -1 needs a lower bound check of its own.
  const struct {
    const char* name;
    int32_t weighting, fixed;
  } cases[] = {{"weighting 3", 3, 15}, {"weighting -1", -1, 15}, {"band 18", 0, 18}, {"band -1", 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Check2Params p = Defaults();
    p.WeightingMode = c.weighting;
    p.FixedFilterMode = c.fixed;
    AudioRun r(BytesOf(p));
    // The empty script means that no exchange at all is expected, not even the first range
    // command.
    r.h.Expect({});
    // Run() still returns true when the item stops itself: the stop is a result of the item, not
    // an error of the harness. The text after << is evaluated only on failure, so front() is not
    // called on the empty error list of a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(StepNumbers(r.h, r.item), std::vector<int>{0});
    ASSERT_EQ(r.Messages().size(), 1u);
    EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, StepToTestEnd);
    // The report names no band or weighting it does not know.
    const auto report = ReportOf(r.h.Params(r.item), r.h.Meas(r.item));
    // Guards the access to report[2], the filter line, which carries both the band and the
    // weighting. One "?" there is enough, since each case has just one unknown index.
    ASSERT_GE(report.size(), 3u);
    EXPECT_NE(report[2].find("?"), std::string::npos);
  }
}

// ---------------------------------------------------------------- steps

struct StepCase {
  const char* name;
  Check2Params params;
  // The whole conversation of one run, from the first range command to the last exchange, not only
  // the part the case is about.
  std::vector<Exchange> script;
};

// Takes a plain function pointer, so only lambdas without captures can be passed. This keeps each
// change next to its script in the table below.
Check2Params With(void (*change)(Check2Params&)) {
  Check2Params p = Defaults();
  change(p);
  return p;
}

TEST(AudioCheck2, StepsFollowTheSettingsAndTheGeneratorState) {
  // The tail shared by the cases with at least one selected test. With SelectedTests 0 neither the
  // read nor the analyzer's abort is sent.
  const std::vector<Exchange> readAndStop = {Audio("READ:AFAN:SEC?", kRead), Audio("ABOR:AFAN:SEC")};
  // The answer to FETC:AFG:SEC:STAT? and GeneratorActive decide the switching. Active: RUN skips
  // INIT, other answers send it, and *OPC? follows either way. Not active: RUN sends ABOR:AFG:SEC
  // before the read, OFF sends nothing. The closing ABOR:AFG:SEC;*OPC? belongs to an active
  // generator with LeaveGenerator 0.
  const StepCase cases[] = {
      {"defaults: generator off, switched on", Defaults(),
       DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "OFF"), Audio("INIT:AFG:SEC"),
                                              Audio("*OPC?", "1")} +
           readAndStop + std::vector<Exchange>{Audio("ABOR:AFG:SEC;*OPC?", "1")}},
      {"already running: step 5 left out", Defaults(),
       DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "RUN"), Audio("*OPC?", "1")} + readAndStop +
           std::vector<Exchange>{Audio("ABOR:AFG:SEC;*OPC?", "1")}},
      {"an unknown state runs step 5", Defaults(),
       DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "INV"), Audio("INIT:AFG:SEC"),
                                              Audio("*OPC?", "1")} +
           readAndStop + std::vector<Exchange>{Audio("ABOR:AFG:SEC;*OPC?", "1")}},
      {"not active and off: nothing to switch", With([](Check2Params& p) { p.GeneratorActive = 0; }),
       DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "OFF")} + readAndStop},
      {"not active and running: switched off", With([](Check2Params& p) { p.GeneratorActive = 0; }),
       DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "RUN"), Audio("ABOR:AFG:SEC")} +
           readAndStop},
      {"leave the signal on", With([](Check2Params& p) { p.LeaveGenerator = 1; }),
       DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "RUN"), Audio("*OPC?", "1")} + readAndStop},
      {"no test: no read", With([](Check2Params& p) {
         // Clearing the selection drops only the read and its abort; settings and generator
         // switching stay. LeaveGenerator is set too, so that the script ends right after *OPC?.
         p.SelectedTests = 0;
         p.LeaveGenerator = 1;
       }),
       DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "RUN"), Audio("*OPC?", "1")}},
      {"automatic range, DC on index 0, C-message, one decimal", With([](Check2Params& p) {
         p.Autoranging = 0;
         p.Coupling = 1;
         // Index 0 shows the effect of the coupling on the band: DC sends BP02 under DCC, where AC
         // would send BP01 under ACC.
         p.FixedFilterMode = 0;
         p.WeightingMode = 2;
         // The level is sent with one decimal, so 0.05 goes out as 0.1. It is sent even though the
         // generator is not active in this case.
         p.GeneratorLevel = 0.05;
         p.GeneratorActive = 0;
         p.SelectedTests = 0;
       }),
       {Audio("AFL:SEC:MODE AUT"), Audio("CONF:AFAN:SEC:CONT:DIST 1000.0"), Audio("CONF:AFAN:SEC:COUP DC"),
        Audio("CONF:AFAN:SEC:FILT:BPAS:DCC BP02"), Audio("CONF:AFAN:SEC:FILT:WEIG CME"),
        Audio("CONF:AFAN:SEC:FILT:VBP:CFR 1000.0"), Audio("CONF:AFAN:SEC:FILT:VBP:BWID 200.0"),
        Audio("SOUR:AFG:SEC:LEV 0.1"), Audio("SOUR:AFG:SEC:FREQ 1000.0"), Audio("FETC:AFG:SEC:STAT?", "OFF")}},
      {"AC band 18, CCITT", With([](Check2Params& p) {
         p.Autoranging = 0;
         // The last valid index: 17 goes out as BP18.
         p.FixedFilterMode = 17;
         p.WeightingMode = 1;
         p.GeneratorActive = 0;
         p.SelectedTests = 0;
       }),
       {Audio("AFL:SEC:MODE AUT"), Audio("CONF:AFAN:SEC:CONT:DIST 1000.0"), Audio("CONF:AFAN:SEC:COUP AC"),
        Audio("CONF:AFAN:SEC:FILT:BPAS:ACC BP18"), Audio("CONF:AFAN:SEC:FILT:WEIG CCI"),
        Audio("CONF:AFAN:SEC:FILT:VBP:CFR 1000.0"), Audio("CONF:AFAN:SEC:FILT:VBP:BWID 200.0"),
        Audio("SOUR:AFG:SEC:LEV 1.0"), Audio("SOUR:AFG:SEC:FREQ 1000.0"), Audio("FETC:AFG:SEC:STAT?", "OFF")}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    AudioRun r(BytesOf(c.params));
    r.h.Expect(c.script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_TRUE(r.Messages().empty());
    EXPECT_TRUE(LastStepOf(r.h, Item().Name()).itemDone);
    EXPECT_EQ(r.h.ItemsRun().back(), "Test End");
    // Whichever path the steps took, the link's current secondary address must be kGsmCall once
    // the run is over.
    EXPECT_EQ(r.h.Link().CurrentSecAddress, kGsmCall);
  }
}

// Each fixed band-pass by list index sends the tester's own band number, with AC and with DC coupling.
TEST(AudioCheck2, EachFixedBandSendsItsTesterBand) {
  // With AC the band is the index plus one. With DC the numbers 1, 4, 8, 12 and 16 are replaced by
  // the next one up, so two neighbouring indexes can send the same band: indexes 3 and 4 both give
  // 5. The mapping is not a plain offset and has to be kept as a table.
  const struct {
    int index, acBand, dcBand;
  } bands[] = {{0, 1, 2},    {1, 2, 2},    {2, 3, 3},    {3, 4, 5},    {4, 5, 5},    {5, 6, 6},
               {6, 7, 7},    {7, 8, 9},    {8, 9, 9},    {9, 10, 10},  {10, 11, 11}, {11, 12, 13},
               {12, 13, 13}, {13, 14, 14}, {14, 15, 15}, {15, 16, 17}, {16, 17, 17}, {17, 18, 18}};
  for (const auto& b : bands) {
    for (const bool dc : {false, true}) {
      SCOPED_TRACE(std::to_string(b.index) + (dc ? " DC" : " AC"));
      Check2Params p = Defaults();
      // Automatic range, inactive generator and no selected test cut the run down to ten
      // exchanges, so the band and the coupling are all that varies between the 36 runs.
      p.Autoranging = 0;
      p.Coupling = dc ? 1 : 0;
      p.FixedFilterMode = b.index;
      p.GeneratorActive = 0;
      p.SelectedTests = 0;
      AudioRun r(BytesOf(p));
      // The band number is padded to two digits, so band 2 must appear as BP02.
      r.h.Expect({Audio("AFL:SEC:MODE AUT"), Audio("CONF:AFAN:SEC:CONT:DIST 1000.0"),
                  Audio(dc ? "CONF:AFAN:SEC:COUP DC" : "CONF:AFAN:SEC:COUP AC"),
                  Audio(kav::Format("CONF:AFAN:SEC:FILT:BPAS:%s BP%02i", dc ? "DCC" : "ACC", dc ? b.dcBand : b.acBand)),
                  Audio("CONF:AFAN:SEC:FILT:WEIG OFF"), Audio("CONF:AFAN:SEC:FILT:VBP:CFR 1000.0"),
                  Audio("CONF:AFAN:SEC:FILT:VBP:BWID 200.0"), Audio("SOUR:AFG:SEC:LEV 1.0"),
                  Audio("SOUR:AFG:SEC:FREQ 1000.0"), Audio("FETC:AFG:SEC:STAT?", "OFF")});
      ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    }
  }
}

// Each selected value from its place in the answer (the variable filter's places for AC), judged on its limits.
TEST(AudioCheck2, JudgesEachSelectedValue) {
  // This value goes through EXPECT_DOUBLE_EQ below, which never accepts a NaN, so the marker for a
  // missing value has to be a number equal to itself.
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    uint32_t tests;
    // Chooses the source of peak and RMS: fields 1 and 2 of the answer, or 5 and 6 when set. DC,
    // distortion and frequency keep their places.
    bool variable;
    const char* answer;
    // A test that is not selected keeps the value 0 even when the answer holds a reading for it,
    // as in the row with the defaults, where the peak field is 1.5.
    std::vector<double> values;  // peak, RMS, DC, distortion, frequency
    std::vector<int> passed;     // -1: not executed, 2: invalid
  } cases[] = {
      {"all, fixed filter", audiocheck2::kAllTests, false, kRead, {1.5, 1.0, 0.05, 2.0, 1000.0}, {1, 1, 1, 1, 1}},
      {"all, variable filter", audiocheck2::kAllTests, true, kRead, {1.6, 1.1, 0.05, 2.0, 1000.0}, {1, 1, 1, 1, 1}},
      // Each limit met exactly passes.
      {"at the limits", audiocheck2::kAllTests, false, "1.7,0.8,-0.1,5.0,0,0,1050.0",
       {1.7, 0.8, -0.1, 5.0, 1050.0}, {1, 1, 1, 1, 1}},
      {"just outside", audiocheck2::kAllTests, false, "1.0999,1.2001,0.1001,5.0001,0,0,949.9",
       {1.0999, 1.2001, 0.1001, 5.0001, 949.9}, {0, 0, 0, 0, 0}},
      {"defaults: RMS and distortion only", audiocheck2::kAcRms | audiocheck2::kDistortion, false, kRead,
       {0, 1.0, 0, 2.0, 0}, {-1, 1, -1, 1, -1}},
      // A value the analyzer did not give is judged as 0: it fails where 0 fails, and is invalid where 0 would
      // pass. It is kept as no number.
      {"NAN DC, 0 V within the range: invalid", audiocheck2::kDc, false, "1,1,NAN,1,1,1,1", {0, 0, kNo, 0, 0},
       {-1, -1, 2, -1, -1}},
      {"NAN RMS, 0 V under the range: failed", audiocheck2::kAcRms, false, "1,NAN,0,1,1,1,1", {0, kNo, 0, 0, 0},
       {-1, 0, -1, -1, -1}},
      {"distortion as text: invalid", audiocheck2::kDistortion, false, "1,1,0,ERR,1,1,1", {0, 0, 0, kNo, 0},
       {-1, -1, -1, 2, -1}},
      {"frequency not finite: failed as 0 Hz", audiocheck2::kFrequencyCount, false, "1,1,0,1,1,1,-1e999",
       {0, 0, 0, 0, kNo}, {-1, -1, -1, -1, 0}},
      {"RMS as a code: failed", audiocheck2::kAcRms, false, "1,9.91E37,0,1,1,1,1", {0, kNo, 0, 0, 0},
       {-1, 0, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Check2Params p = Defaults();
    p.SelectedTests = c.tests;
    p.VariableFilterActive = c.variable;
    // Together with the answer RUN this removes INIT and the closing abort, so one script serves
    // each row and only the READ answer differs.
    p.LeaveGenerator = 1;
    AudioRun r(BytesOf(p));
    r.h.Expect(DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "RUN"), Audio("*OPC?", "1"),
                                                      Audio("READ:AFAN:SEC?", c.answer), Audio("ABOR:AFAN:SEC")});
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const Check2Meas m = r.M<Check2Meas>();
    // The frequency is not a Result but three separate fields at the end of the block, so the loop
    // takes it apart as k == 4.
    const audiocheck2::Result* results[] = {&m.AcPeak, &m.AcRms, &m.Dc, &m.Distortion};
    int passed = 0, failed = 0, invalid = 0;
    for (int k = 0; k < 5; ++k) {
      const double value = k < 4 ? results[k]->Value : m.FrequencyCount;
      const uint8_t pass = k < 4 ? results[k]->Passed : m.FrequencyPassed;
      const uint8_t executed = k < 4 ? results[k]->Executed : m.FrequencyExecuted;
      EXPECT_DOUBLE_EQ(value, c.values[k]) << k;
      // Executed has three states: 0 not selected, 1 judged (passed or failed), 0xFF invalid. With
      // DC limits of -0.1 to 0.1 a missing value counts as 0 and would pass, so it becomes 0xFF;
      // with RMS limits of 0.8 to 1.2 the same 0 fails and Executed stays 1.
      EXPECT_EQ(executed, c.passed[k] < 0 ? 0 : c.passed[k] == 2 ? 0xFF : 1) << k;
      // Passed is checked only for selected tests. An invalid value must have Passed 0, so that a
      // reader who ignores Executed does not take it for a pass.
      if (c.passed[k] >= 0) {
        EXPECT_EQ(pass, c.passed[k] == 1 ? 1 : 0) << k;
      }
      passed += c.passed[k] == 1;
      failed += c.passed[k] == 0;
      invalid += c.passed[k] == 2;
    }
    // Each selected value raises exactly one of the three counters. An invalid one goes to
    // NanCount and not to FailedCount: the row with the NAN DC ends with 0 passed, 0 failed, 1
    // invalid.
    EXPECT_EQ(r.h.Link().PassedCount, passed);
    EXPECT_EQ(r.h.Link().FailedCount, failed);
    EXPECT_EQ(r.h.Link().NanCount, invalid);
  }
}

TEST(AudioCheck2, ShortAnswerStopsWithTheResultsAsTheyWere) {
  AudioRun r(BytesOf(Defaults()));
  // Six fields where seven are needed. The analyzer is still aborted after the read, but the
  // generator's closing abort is not part of this script, because the item ends at step 8.
  r.h.Expect(DefaultSetup() + std::vector<Exchange>{Audio("FETC:AFG:SEC:STAT?", "RUN"), Audio("*OPC?", "1"),
                                                    Audio("READ:AFAN:SEC?", "1,2,3,4,5,6"), Audio("ABOR:AFAN:SEC")});
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(r.Messages(), std::vector<std::string>{kTooFew});
  EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepNumber, 8);
  EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, StepToTestEnd);
  // The fields that did arrive are not stored either: the length is checked before any result is
  // written, so the block stays all zero.
  EXPECT_EQ(r.h.Meas(r.item), std::vector<uint8_t>(80, 0));
}

// Demo mode: step 4 is not evaluated, so the generator is always switched; every selected value lies within its limits.
TEST(AudioCheck2, DemoDrawsWithinTheLimits) {
  Check2Params p = Defaults();
  p.SelectedTests = audiocheck2::kAllTests;
  AudioRun r(BytesOf(p));
  // No script is set for this run: the values come from the demo mode and not from answers.
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  const Check2Meas m = r.M<Check2Meas>();
  EXPECT_GE(m.AcPeak.Value, 1.1);
  EXPECT_LE(m.AcPeak.Value, 1.7);
  EXPECT_GE(m.Dc.Value, -0.1);
  EXPECT_LE(m.Dc.Value, 0.1);
  EXPECT_LE(m.Distortion.Value, 5.0);
  EXPECT_GE(m.FrequencyCount, 950.0);
  EXPECT_EQ(m.FrequencyExecuted, 1);
  // RMS and the upper frequency limit are not compared above; the count of five passes covers
  // them.
  EXPECT_EQ(r.h.Link().PassedCount, 5);
}

// ---------------------------------------------------------------- report

TEST(AudioCheck2, ReportParts) {
  Check2Params p = Defaults();
  p.SelectedTests = audiocheck2::kAllTests;
  p.Coupling = 1;
  p.FixedFilterMode = 0;
  p.VariableFilterActive = 1;
  // Starts from zero, so Executed is 0 for RMS, DC and frequency, and the report prints "not
  // performed" for them. The initializers below follow the field order value, Passed, Executed,
  // reserved.
  Check2Meas m{};
  m.AcPeak = {1.5, 1, 1, {}};
  m.Distortion = {2.0, 1, 1, {}};
  const std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
  // The parts come from the two blocks alone, without a run. Each selected test gives its title,
  // lower limit, upper limit and value; distortion has the analyzer frequency in place of a lower
  // limit.
  EXPECT_EQ(ReportOf(params, meas),
            (std::vector<std::string>{
                "Secondary Audio Generator: Frequency 1000.0 Hz, RMS Level 1.0 V",
                "Secondary Analyzer Setting: DC Coupled",
                "Secondary Analyzer Filters: Fixed Bandpass 6 Hz to 250 Hz, Weighting: off, Variable: Center 1000.0 "
                "Hz, Bandwidth 200.0 Hz",
                "AC Voltage (Peak):", "1.10 V", "1.70 V", "1.50 V", "AC Voltage (RMS):", "0.80 V", "1.20 V",
                "not performed", "DC Voltage:", "-0.10 V", "0.10 V", "not performed", "Distortion:",
                "(at Frequency 1000.0 Hz)", "5.00 %", "2.00 %", "Frequency Count:", "950.00 Hz", "1050.00 Hz",
                "not performed"}));
  p.GeneratorActive = 0;
  p.VariableFilterActive = 0;
  // The measurement block still holds an executed peak and distortion. Their lines must vanish all
  // the same, because the selection decides which tests are reported.
  p.SelectedTests = 0;
  EXPECT_EQ(ReportOf(BytesOf(p), meas),
            (std::vector<std::string>{"Secondary Audio Generator: off", "Secondary Analyzer Setting: DC Coupled",
                                      "Secondary Analyzer Filters: Fixed Bandpass 6 Hz to 250 Hz, Weighting: off, "
                                      "Variable: off"}));
}

// ---------------------------------------------------------------- dialogs

TEST(AudioCheck2, LimitsDialogSwapsPairsAndCancelKeepsTheBlock) {
  const std::vector<uint8_t> before = BytesOf(Defaults());
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ScopedDialogs host;
    std::vector<uint8_t> block = before;
    // Dialogs are served in the order they are queued: first the item's dialog, then the limits
    // dialog that Click(4) opens from inside it. Both must be queued before ConfigureTest runs,
    // and Click(4) returns only when the inner dialog has closed.
    host->QueueDialog([ok](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetText(26007), "    0 Hz to   21000 Hz");
      s.Click(4);
      // The limits dialog's values are back in the working copy, each pair the right way round.
      EXPECT_EQ(s.WorkingField<double>(offsetof(Check2Params, AcPeakLower)), 1.1);
      EXPECT_EQ(s.WorkingField<double>(offsetof(Check2Params, AcPeakUpper)), 3.0);
      EXPECT_EQ(s.WorkingField<double>(offsetof(Check2Params, DcLower)), -0.5);
      EXPECT_EQ(s.WorkingField<double>(offsetof(Check2Params, DcUpper)), 0.2);
      EXPECT_EQ(s.WorkingField<double>(offsetof(Check2Params, FrequencyLower)), 900.0);
      EXPECT_EQ(s.WorkingField<double>(offsetof(Check2Params, FrequencyUpper)), 2000.0);
      s.Click(ok ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Limits (Secondary Channel)");
      // Only the upper peak limit is changed, so the pair 1.1 and 3.0 is already in order and must
      // not be swapped.
      s.SetText(7007, "3.0");
      s.SetText(7014, "0.2");  // DC lower above its upper: swapped
      s.SetText(7010, "-0.5");
      s.SetText(7015, "2000");  // frequency lower above its upper: swapped
      s.SetText(7008, "900");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(block.data());
    // OK in the limits dialog reaches only the working copy of the outer dialog. Cancelling the
    // outer one must therefore leave all 200 bytes of the caller's block as they were.
    if (!ok) {
      EXPECT_EQ(block, before);
      continue;
    }
    const Check2Params p = BlockAs<Check2Params>(block);
    EXPECT_EQ(p.AcPeakUpper, 3.0);
    EXPECT_EQ(p.DcLower, -0.5);
    EXPECT_EQ(p.DcUpper, 0.2);
    EXPECT_EQ(p.FrequencyLower, 900.0);
    EXPECT_EQ(p.FrequencyUpper, 2000.0);
  }
}

TEST(AudioCheck2, LimitsDialogRanges) {
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {7007, "30.1", "Please enter a number between 0 and 30."},
      {7014, "-30.1", "Please enter a number between -30 and 30."},
      {7016, "101", "Please enter a number between 0 and 100."},
      {7008, "9", "Please enter a number between 10 and 204800."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ScopedDialogs host;
    std::vector<uint8_t> block = BytesOf(Defaults());
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.Click(4);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([&c](kav::dlg::DialogSession& s) {
      s.SetText(c.id, c.text);
      s.Click(kav::IDOK);
      // A refused OK leaves the dialog open with the message set. The handler then has to end it
      // itself, so that the outer handler can go on to its own Cancel.
      EXPECT_FALSE(s.Ended());
      EXPECT_EQ(s.LastError(), c.message);
      s.End(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(block.data());
  }
}

TEST(AudioCheck2, DialogEditsTheSettings) {
  std::vector<uint8_t> block = RunItemDialog(BytesOf(Defaults()), [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetSelection(26007), 15);
    EXPECT_EQ(s.GetText(26004), "OFF");
    s.Select(26007, 3);
    s.Select(26004, 2);
    s.Select(30000, 1);
    s.SetCheck(9014, true);
    s.SetCheck(25001, false);
    s.SetText(7012, "300");   // the variable filter's bandwidth in this dialog
    s.SetText(7009, "1001");  // its centre: out of range
    // The centre of 1001 makes this OK fail, but the dialog stays open with the earlier entries.
    // Correcting that one field and clicking OK again must store the other edits too, such as the
    // bandwidth of 300.
    s.Click(kav::IDOK);
    EXPECT_EQ(s.LastError(), "Please enter a number between 10 and 1000.");
    s.SetText(7009, "500");
    s.Click(kav::IDOK);
  });
  const Check2Params p = BlockAs<Check2Params>(block);
  EXPECT_EQ(p.FixedFilterMode, 3);
  EXPECT_EQ(p.WeightingMode, 2);
  EXPECT_EQ(p.Coupling, 1);
  // Check box 9014 adds its bit to the default selection instead of replacing it: 0x2 + 0x8 + 0x10
  // = 0x1A.
  EXPECT_EQ(p.SelectedTests, audiocheck2::kAcRms | audiocheck2::kDistortion | audiocheck2::kFrequencyCount);
  EXPECT_EQ(p.Autoranging, 0);
  EXPECT_EQ(p.FilterBandwidth, 300.0);
  EXPECT_EQ(p.FilterCenter, 500.0);
}

}  // namespace
