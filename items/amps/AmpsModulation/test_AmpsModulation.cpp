// "AMPS Modulation Test" through the item harness: group and call checks, the voice-channel preparation, the judged values at their edges and without numbers, the ST test, demo, report and dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kav/ItemSteps.h"
#include "AmpsModulationBlocks.h"
#include "AmpsItemTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Codepage.h"
#include "kav/Module.h"

namespace {

using ampsmodulation::ModulationMeas;
using ampsmodulation::ModulationParams;
using namespace kav::test::amps;

// The tests start from this block, change only the fields they are about and hand it back as bytes
// through BytesOf, so a check that names no limit rests on the defaults.
ModulationParams Defaults() { return kav::test::DefaultsAs<ModulationParams>(Item()); }

TEST(AmpsModulation, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS Modulation Test");
  // 160 is the size of ModulationParams. The filler 0xAB shows which bytes LoadDefaults leaves
  // alone: a field that still reads 0xABABABAB was not written, which a block of zeros could not
  // tell from a default of 0.
  std::vector<uint8_t> p(160, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  // Six results of 16 bytes each make 96.
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 96);
  const auto d = BlockAs<ModulationParams>(p);
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));  // the tester's, never reset
  EXPECT_STREQ(d.Description, "Enter your description here");
  // The default text counts as no description, so the item answers with a null pointer. The dialog
  // test at the end shows the other case, where a text of the user's own is returned.
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);

  const auto saved = kav::test::SavedParams(Item(), p);
  // The order matters as much as the names. "SAT_Peak_Deviation_Upper_Limit" stands at index 8 for
  // the SAT limit and again at index 11 for the ST lower limit, so only the position tells the two
  // apart.
  EXPECT_EQ(saved.tags,
            (std::vector<std::string>{"Voice_Channel", "Voice_Level", "Voice_MAC", "Include_ST",
                                      "Frequency_Error_Upper_Limit", "Peak_Deviation_Upper_Limit",
                                      "SAT_Frequency_Error_Upper_Limit", "SAT_Peak_Deviation_Lower_Limit",
                                      "SAT_Peak_Deviation_Upper_Limit", "ST_Frequency_Error_Upper_Limit",
                                      "ST_Peak_Deviation_Lower_Limit", "SAT_Peak_Deviation_Upper_Limit",
                                      "Attenuation_In", "Attenuation_Out", "Connector", "SCC",
                                      "ST_Tone_Test_Lead_Time", "Description"}));
  // Entry 10 carries the lower limit's key but holds the ST upper limit, 8.8 kHz; entry 11 holds
  // the ST lower limit, 7.2 kHz. Swapping the two fields to suit their keys would exchange the
  // limits of files already saved.
  EXPECT_EQ(saved.values[10], "8.800000");
  EXPECT_EQ(saved.values[11], "7.200000");
}

// The key written twice keeps both values through the parameter store: the n-th entry is the n-th field.
TEST(AmpsModulation, TheDuplicateKeyKeepsTheStLowerLimit) {
  // The three limits get values that differ from each other and from the defaults 2.2, 8.8 and
  // 7.2. Were entries matched by key alone, the SAT upper limit and the ST lower limit would come
  // back with the same number instead of 2.5 and 6.5.
  auto p = Defaults();
  p.SatPeakDeviationUpper = 2.5;
  p.StPeakDeviationUpper = 9.5;
  p.StPeakDeviationLower = 6.5;
  std::vector<uint8_t> bytes = BytesOf(p);
  // Only the voice channel is changed, so the limits must survive the way through the store
  // untouched.
  kav::test::SetParams(Item(), bytes, {{"Voice Channel", "333"}});
  const auto back = BlockAs<ModulationParams>(bytes);
  EXPECT_EQ(back.VoiceChannel, 333u);
  EXPECT_EQ(back.SatPeakDeviationUpper, 2.5);
  EXPECT_EQ(back.StPeakDeviationUpper, 9.5);
  EXPECT_EQ(back.StPeakDeviationLower, 6.5);
}

// Step 0 goes on only on the AMPS group; step 2 only in an established call. Nothing is measured otherwise.
TEST(AmpsModulation, RunsOnlyInAnAmpsCall) {
  // The lambda is this item's own part of the check: a state byte of 0 shows that the first result
  // was never stored.
  ExpectRunsOnlyInAnAmpsCall(
      Item(), BytesOf(Defaults()), "RF1", "REG",
      [](const std::vector<uint8_t>& meas) { EXPECT_EQ(BlockAs<ModulationMeas>(meas).FrequencyErrorExecuted, 0); });
}

// The settings are sent only where the tester's differ; the losses follow the connector the tester names.
TEST(AmpsModulation, SendsOnlyTheSettingsThatDiffer) {
  // One row is one preparation: the parameters wanted, the tester's answers in the order they are
  // asked for, the step numbers that must run and the connector that must end up in the block.
  // Steps 4, 6 and 8 send channel, VMAC and SCC, and each is left out when the question in the
  // step before it found the wanted value. The level and the two losses are sent in every row.
  const struct {
    const char* name;
    uint32_t channel;
    int32_t vmac, scc;
    std::vector<Exchange> script;
    std::vector<int> steps;
    int32_t connector;
  } cases[] = {
      {"all match, read-back 333.9 is 333", 333, 2, 0,
       {Tester("12;INP:STAT?", "RF1"), Tester("12;SIGN:STAT?", "CEST"), Tester("12;PROC:SIGN:CHAN?", "333.9"),
        Tester("12;PROC:SIGN:MAC?", "2"), Tester("12;PROC:SIGN:SAT:SCC?", "0"), Tester("12;PROC:BSS:LEV -50.0"),
        Tester("12;SENS:CORR:LOSS:INP1 0.0"), Tester("12;SENS:CORR:LOSS:OUTP1 0.0")},
       {0, 1, 2, 3, 5, 7, 9, 10},
       0},
      {"all differ, RF2", 991, 5, 2,
       {Tester("12;INP:STAT?", "RF2"), Tester("12;SIGN:STAT?", "CEST"), Tester("12;PROC:SIGN:CHAN?", "990.0"),
        Tester("12;PROC:SIGN:CHAN 991"), Tester("12;PROC:SIGN:MAC?", "2"), Tester("12;PROC:SIGN:MAC 5"),
        Tester("12;PROC:SIGN:SAT:SCC?", "1"), Tester("12;PROC:SIGN:SAT:SCC 2"), Tester("12;PROC:BSS:LEV -50.0"),
        Tester("12;SENS:CORR:LOSS:INP2 0.0"), Tester("12;SENS:CORR:LOSS:OUTP2 0.0")},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       1},
      {"read-backs without numbers match nothing, 0 included", 0, 0, 0,
       {Tester("12;INP:STAT?", "RF1"), Tester("12;SIGN:STAT?", "CEST"), Tester("12;PROC:SIGN:CHAN?", "NAN"),
        Tester("12;PROC:SIGN:CHAN 0"), Tester("12;PROC:SIGN:MAC?", "NAN"), Tester("12;PROC:SIGN:MAC 0"),
        Tester("12;PROC:SIGN:SAT:SCC?", ""), Tester("12;PROC:SIGN:SAT:SCC 0"), Tester("12;PROC:BSS:LEV -50.0"),
        Tester("12;SENS:CORR:LOSS:INP1 0.0"), Tester("12;SENS:CORR:LOSS:OUTP1 0.0")},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       0},
  };
  // The rows show three ways of comparing. A read-back of 333.9 is cut to 333 and matches, 990.0
  // against 991 does not, and a read-back without a number must not pass for 0, or the wanted 0
  // would never be sent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.VoiceChannel = c.channel;
    p.VoiceMac = static_cast<uint32_t>(c.vmac);
    p.Scc = c.scc;
    // The block starts with the opposite connector, 1 where 0 is expected and 0 where 1 is, so the
    // check after the run can pass only if the run itself wrote the field.
    p.Connector = 1 - c.connector;
    AmpsRun run(BytesOf(p));
    // The row's script ends with the losses. The reading added here, with a SAT deviation of 2000
    // Hz or 2.0 kHz, lets the measurement finish.
    run.h.Expect(c.script + std::vector<Exchange>{Tester("12;READ:TXT:MOD?", "0,0,0,2000")});
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    // Comparing the whole list of steps also catches a setting step that ran without need, not
    // only one that was left out.
    EXPECT_EQ(StepNumbers(run.h, run.item), c.steps);
    EXPECT_EQ(BlockAs<ModulationParams>(run.h.Params(run.item)).Connector, c.connector);
  }
}

// Every judged value passes at its limits and fails beyond, on both sides of a ± limit; a value that is "NAN",
// no number or missing is judged as 0: it fails where 0 fails and is invalid (never passed) where 0 lies
// between the limits. Verdicts: P passed, F failed, I invalid.
TEST(AmpsModulation, JudgesTheModulationAtItsLimits) {
  // The answer has four parts: frequency error, peak deviation, SAT frequency error and SAT peak
  // deviation. The first, second and fourth come in Hz and are stored in kHz, the third stays in
  // Hz: "-2000,14000,1.0,1800" becomes -2.0 kHz, 14.0 kHz, 1.0 Hz and 1.8 kHz. The verdict string
  // has one letter per part in the same order.
  const struct {
    const char* name;
    std::string answer;
    double values[4];
    const char* verdicts;
  } cases[] = {
      {"all at the edges", "-2000,14000,1.0,1800", {-2.0, 14.0, 1.0, 1.8}, "PPPP"},
      {"upper SAT deviation edge", "2000,-14000,-1.0,2200", {2.0, -14.0, -1.0, 2.2}, "PPPP"},
      {"just beyond", "2001,14001,1.01,1799", {2.001, 14.001, 1.01, 1.799}, "FFFF"},
      {"just beyond on the negative side", "-2001,-14001,-1.01,2201", {-2.001, -14.001, -1.01, 2.201}, "FFFF"},
      {"NAN parts", "NAN,NAN,NAN,NAN", {kav::kNoNumber, kav::kNoNumber, kav::kNoNumber, kav::kNoNumber}, "FFFF"},
      {"short answer", "100,5000", {0.1, 5.0, kav::kNoNumber, kav::kNoNumber}, "PPFF"},
      {"empty answer", "", {kav::kNoNumber, kav::kNoNumber, kav::kNoNumber, kav::kNoNumber}, "FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AmpsRun run(BytesOf(Defaults()));
    // Prepared() supplies the exchanges that come before the reading, so a row differs from the
    // others only in the answer it gives.
    run.h.Expect(Prepared() + std::vector<Exchange>{Tester("12;READ:TXT:MOD?", c.answer)});
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    const auto m = BlockAs<ModulationMeas>(run.h.Meas(run.item));
    // These three arrays must keep the order of the answer's parts, since one index picks the
    // value, its verdict and its letter in the loop below.
    const double values[] = {m.FrequencyError, m.PeakDeviation, m.SatFrequencyError, m.SatPeakDeviation};
    const uint8_t passed[] = {m.FrequencyErrorPassed, m.PeakDeviationPassed, m.SatFrequencyErrorPassed,
                              m.SatPeakDeviationPassed};
    const uint8_t executed[] = {m.FrequencyErrorExecuted, m.PeakDeviationExecuted, m.SatFrequencyErrorExecuted,
                                m.SatPeakDeviationExecuted};
    // The expected totals are counted from the letters, so the item's own counters are checked
    // against the same rows as its stored bytes.
    int counts[3] = {};  // passed, failed, invalid
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const char v = c.verdicts[i];
      // A value without a number is compared like the others, which works only because kNoNumber
      // is an ordinary number and not an IEEE NaN: a NaN is near nothing, not even itself.
      EXPECT_NEAR(values[i], c.values[i], 1e-9);
      EXPECT_EQ(passed[i], v == 'P' ? 1 : 0);
      // The state byte is 1 for a judged value and 0xFF for an invalid one; 0 is left for a result
      // that was not measured.
      EXPECT_EQ(executed[i], v == 'I' ? 0xFF : 1);
      ++counts[v == 'P' ? 0 : v == 'F' ? 1 : 2];
    }
    EXPECT_EQ(run.h.Link().PassedCount, counts[0]);
    EXPECT_EQ(run.h.Link().FailedCount, counts[1]);
    EXPECT_EQ(run.h.Link().NanCount, counts[2]);
    // The default parameters leave the ST test out, so both ST results must stay unmeasured.
    EXPECT_EQ(m.StFrequencyErrorExecuted, 0);
    EXPECT_EQ(m.StPeakDeviationExecuted, 0);
  }
}

// The ST test: the notice to accept the call, the lead time before the ST values are read, then a wait
// without limit for the call to come back; the notice is hidden only then.
TEST(AmpsModulation, TheStTestWaitsForTheCallToComeBack) {
  // The ST values are the fifth and sixth parts of the last reading. "-1.0,7200" is -1.0 Hz and
  // 7.2 kHz, at the lower edges of ±1.0 Hz and 7.2 to 8.8 kHz, while 8801 and 7199 lie 1 Hz
  // beyond. `states` lists the answers to the question for the call, one per poll.
  const struct {
    const char* name;
    uint32_t leadTime;
    std::string stAnswer;
    std::vector<std::string> states;
    const char* verdicts;  // P passed, F failed
  } cases[] = {
      {"at the ST edges, back at once", 200, "0,0,0,2000,-1.0,7200", {"CEST"}, "PP"},
      {"upper ST deviation edge, polled", 0, "0,0,0,2000,1.0,8800", {"REG", "SON", "CEST"}, "PP"},
      {"beyond", 3000, "0,0,0,2000,1.5,8801", {"CEST"}, "FF"},
      {"beyond on the negative side", 3000, "0,0,0,2000,-1.5,7199", {"CEST"}, "FF"},
      {"ST parts missing", 200, "0,0,0,2000", {"CEST"}, "FF"},
      {"ST NAN", 200, "0,0,0,2000,NAN,NAN", {"CEST"}, "FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.IncludeSt = 1;
    p.StLeadTime = c.leadTime;
    // A call setup runs ahead of the item in the same sequence, so the harness holds the steps of
    // two items and the loop below has to pick out this item's.
    auto before = CallSetup(kAmps);
    SequenceHarness h;
    kav::test::NoticeRecorder notices(h.Port());
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    // Three readings are scripted. The first gives the four ordinary values, the second comes
    // after the ST action and its answer is thrown away, and the third holds the ST values. The
    // word "ignored" has no numbers in it, so judging the second reading by mistake would change
    // the verdicts.
    std::vector<Exchange> script = Prepared() + std::vector<Exchange>{Tester("12;READ:TXT:MOD?", "0,0,0,2000"),
                                                                      Tester("12;PROC:SIGN:ACT FST"),
                                                                      Tester("12;READ:TXT:MOD?", "ignored"),
                                                                      Tester("12;READ:TXT:MOD?", c.stAnswer)};
    for (const auto& state : c.states) script.push_back(Tester("12;SIGN:STAT?", state));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    for (const auto& s : h.Steps()) {
      if (s.itemIndex != item) continue;
      // The lead time from the block must arrive unchanged as the delay of step 11, 0 included.
      if (s.stepNumber == 11) {
        EXPECT_EQ(s.stepDelay, static_cast<int>(c.leadTime));
      }
      // Only a repeated poll is checked for the delay of 100. A row whose first state is "CEST"
      // never repeats, while "REG", "SON", "CEST" repeats twice.
      if (s.stepNumber == 13 && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 100);
      }
    }
    // Exactly two events, however often the call is polled: the notice goes up once and is taken
    // down once.
    EXPECT_EQ(notices.events, (std::vector<int>{3, -1}));
    ASSERT_FALSE(notices.texts.empty());
    EXPECT_EQ(notices.texts[0], "Please accept the incoming call on your phone !");
    const auto m = BlockAs<ModulationMeas>(h.Meas(item));
    const uint8_t passed[] = {m.StFrequencyErrorPassed, m.StPeakDeviationPassed};
    const uint8_t executed[] = {m.StFrequencyErrorExecuted, m.StPeakDeviationExecuted};
    int counts[3] = {};  // passed, failed, invalid
    for (int i = 0; i < 2; ++i) {
      const char v = c.verdicts[i];
      EXPECT_EQ(passed[i], v == 'P' ? 1 : 0) << i;
      EXPECT_EQ(executed[i], v == 'I' ? 0xFF : 1) << i;
      ++counts[v == 'P' ? 0 : v == 'F' ? 1 : 2];
    }
    // The first reading passes in all four ordinary values. The sum 4 + counts[0] also shows that
    // the first four parts of the last reading, "0,0,0,2000" again, are not judged a second time.
    EXPECT_EQ(h.Link().PassedCount, 4 + counts[0]);
    EXPECT_EQ(h.Link().FailedCount, counts[1]);
    EXPECT_EQ(h.Link().NanCount, counts[2]);
    // The item must report itself done on the last step, or the wait for the call would never hand
    // on to the next item.
    EXPECT_TRUE(h.Steps().back().itemDone);
  }
}

// The demo draws every value within its limits and counts each as passed; no setting is skipped.
TEST(AmpsModulation, DemoValuesLieWithinTheirLimits) {
  for (int includeSt : {0, 1}) {
    SCOPED_TRACE(includeSt);
    auto p = Defaults();
    p.IncludeSt = includeSt;
    AmpsRun demo(BytesOf(p), true);
    ASSERT_TRUE(demo.h.Run()) << demo.h.Errors().front();
    // Without a tester there are no read-backs to match, so the setting steps 4, 6 and 8 run too.
    // The ST test adds steps 11 to 13.
    std::vector<int> steps = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    if (includeSt != 0) steps.insert(steps.end(), {11, 12, 13});
    EXPECT_EQ(StepNumbers(demo.h, demo.item), steps);
    const auto m = BlockAs<ModulationMeas>(demo.h.Meas(demo.item));
    // The demo names a connector as a real run does; 1 is the number that RF2 has in the settings
    // test above.
    EXPECT_EQ(BlockAs<ModulationParams>(demo.h.Params(demo.item)).Connector, 1);
    EXPECT_LE(std::abs(m.FrequencyError), 2.0);
    EXPECT_LE(std::abs(m.PeakDeviation), 14.0);
    EXPECT_LE(std::abs(m.SatFrequencyError), 1.0);
    EXPECT_GE(m.SatPeakDeviation, 1.8);
    EXPECT_LE(m.SatPeakDeviation, 2.2);
    if (includeSt != 0) {
      EXPECT_LE(std::abs(m.StFrequencyError), 1.0);
      EXPECT_GE(m.StPeakDeviation, 7.2);
      EXPECT_LE(m.StPeakDeviation, 8.8);
    }
    // Four results without the ST test and six with it, each counted once.
    EXPECT_EQ(demo.h.Link().PassedCount, includeSt != 0 ? 6 : 4);
    EXPECT_EQ(demo.h.Link().FailedCount, 0);
  }
}

// The report: the voice-channel heading, four lines and the two ST lines only with the ST test, in
// both languages, measured or not.
TEST(AmpsModulation, ReportsTheResultsUnderTheirNames) {
  const struct {
    const char* name;
    int language;
    int32_t includeSt;
    uint8_t executed;
    std::vector<std::string> texts;
  } cases[] = {
      {"English without ST", kav::LangEnglish, 0, 1,
       {"Voice Channel 1, VMAC 2, AVC RF Level -50.0 dBm, SAT SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Frequency Error:", "Total Peak Deviation:", "SAT Frequency Error:", "SAT Peak Deviation:"}},
      {"German with ST, not measured", kav::LangGerman, 1, 0,
       {"Sprachkanal 1, VMAC 2, AVC HF Pegel -50.0 dBm, SAT SCC 0, Dämpfungen (Eing./Ausg.) 0.0 / 0.0 dB",
        "Frequenzfehler:", "Modulationshub gesamt (Peak):", "SAT Frequenzfehler:", "SAT Modulationshub (Peak):",
        "ST Frequenzfehler:", "STModulationshub (Peak):"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.IncludeSt = c.includeSt;
    // The block starts as zeros, so results that are not set here count as not measured, yet their
    // lines must still be drawn.
    ModulationMeas m{};
    m.FrequencyError = -1.25;
    m.FrequencyErrorPassed = 1;
    m.FrequencyErrorExecuted = c.executed;
    const auto texts = DrawReport(c.language, BytesOf(p), BytesOf(m), {true, false}).texts;
    std::vector<std::string> names;
    // The texts are gathered in the order they are drawn, so the comparison checks order and
    // repeats too. The report is in code page 1252 while these literals are UTF-8: "Dämpfungen"
    // has one byte for its ä in the report and two here, hence the second comparison.
    for (const auto& t : texts)
      for (const auto& want : c.texts)
        if (t == want || kav::Cp1252ToUtf8(t) == want) names.push_back(want);
    EXPECT_EQ(names, c.texts);
  }
}

// Each result line is drawn in its own verdict's colour (green passed, red failed); the others, not measured,
// in neither.
TEST(AmpsModulation, ReportsEachResultInItsVerdictsColour) {
  using Bytes = uint8_t ModulationMeas::*;
  // Pointers to members let one loop set the verdict and state byte of each result in turn. A line
  // drawn from its neighbour's bytes would then show no colour, because the neighbour is not
  // measured.
  const std::pair<Bytes, Bytes> results[] = {
      {&ModulationMeas::FrequencyErrorPassed, &ModulationMeas::FrequencyErrorExecuted},
      {&ModulationMeas::PeakDeviationPassed, &ModulationMeas::PeakDeviationExecuted},
      {&ModulationMeas::SatFrequencyErrorPassed, &ModulationMeas::SatFrequencyErrorExecuted},
      {&ModulationMeas::SatPeakDeviationPassed, &ModulationMeas::SatPeakDeviationExecuted},
      {&ModulationMeas::StFrequencyErrorPassed, &ModulationMeas::StFrequencyErrorExecuted},
      {&ModulationMeas::StPeakDeviationPassed, &ModulationMeas::StPeakDeviationExecuted}};
  for (size_t k = 0; k < std::size(results); ++k) {
    for (const uint8_t passed : {uint8_t{1}, uint8_t{0}}) {
      SCOPED_TRACE(testing::Message() << "result " << k << " passed " << static_cast<int>(passed));
      auto p = Defaults();
      p.IncludeSt = 1;
      ModulationMeas m{};
      m.*results[k].first = passed;
      m.*results[k].second = 1;
      int green = 0, red = 0;
      // The ST test is on, so all six results have a line, and only one of them is measured. A
      // colour is written blue, green, red, which makes 008000 green and 000080 red.
      for (const auto& call : DrawReport(kav::LangEnglish, BytesOf(p), BytesOf(m), {true, false}).calls) {
        if (call.rfind("text ", 0) != 0) continue;
        if (call.find(" 008000 ") != std::string::npos) ++green;
        if (call.find(" 000080 ") != std::string::npos) ++red;
      }
      // The count need only be above 0, since a line may be drawn as several texts in the same
      // colour.
      EXPECT_EQ(green > 0, passed == 1);
      EXPECT_EQ(red > 0, passed == 0);
    }
  }
}

// The dialog: the ST fields only with the ST test, the colour code and lead time ranges, Cancel keeps the block.
TEST(AmpsModulation, DialogEnablesTheStFieldsAndRefusesRanges) {
  ScopedDialogs host;
  const auto defaults = BytesOf(Defaults());
  // Cancel after changes keeps the block.
  std::vector<uint8_t> p = defaults;
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    // This runs while ConfigureTest has the dialog open. The default block has no ST test, so the
    // four fields must be disabled at first and follow the check box 28009 at once, without
    // closing the dialog.
    EXPECT_EQ(s.Model().Caption(), "Modulation Test Configuration");
    for (int id : {7028, 7027, 7029, 7031}) EXPECT_FALSE(s.IsEnabled(id)) << id;
    s.SetCheck(28009, true);
    for (int id : {7028, 7027, 7029, 7031}) EXPECT_TRUE(s.IsEnabled(id)) << id;
    s.SetText(7005, "333");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  // The whole block is compared byte for byte, so neither the check box nor the typed text may
  // have reached it.
  EXPECT_EQ(p, defaults);

  // The ST box is ticked before each refusal because the lead time field 7031 is disabled without
  // it. The description holds 40 bytes with its closing zero, which leaves 39 characters.
  ExpectDialogRefuses(host, p, nullptr,
                      {{"colour code 3", 28000, "3", "Please enter an integer between 0 and 2."},
                       {"lead time 3001", 7031, "3001", "Please enter an integer between 0 and 3000."},
                       {"description of 40 characters", 9019, "0123456789012345678901234567890123456789",
                        "Please enter no more than 39 characters."}},
                      [](kav::dlg::DialogSession& s, const Refusal&) { s.SetCheck(28009, true); });

  // OK takes the ST limits into their own fields, the lower one at its own place.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    // The limits 7.0 and 9.0 differ from the defaults 7.2 and 8.8, so the checks below can pass
    // only if the dialog wrote both fields.
    s.SetCheck(28009, true);
    s.SetText(7027, "7.0");
    s.SetText(7029, "9.0");
    s.SetText(9019, "ST check");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const auto q = BlockAs<ModulationParams>(p);
  EXPECT_EQ(q.IncludeSt, 1);
  EXPECT_EQ(q.StPeakDeviationLower, 7.0);
  EXPECT_EQ(q.StPeakDeviationUpper, 9.0);
  // The ST lower limit shares its stored key with this SAT limit, so changing the one must leave
  // the other at its default.
  EXPECT_EQ(q.SatPeakDeviationUpper, 2.2);
  EXPECT_STREQ(Item().Item()->GetDescription(p.data()), "ST check");
}

}  // namespace
