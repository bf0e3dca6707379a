// "CDMA 2000 RX Spurious Emissions 2" through the item harness: keys, the segment sweep with its extra ranges, stops, unanswered steps, demo, report and the dialog's predefined tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "C2kRxSpur2Blocks.h"
#include "RxTestSupport.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2krxspur2::RxSpur2Meas;
using c2krxspur2::RxSpur2Params;
using P = RxSpur2Params;
using M = RxSpur2Meas;

// The exchanges of steps 0 and 1. The offset of 0.8 dB is the default insertion loss, and points
// is the number sent to the analyzer, one more than the SweepPoints kept in the block.
std::vector<Exchange> Preamble(const std::string& identity, const std::string& points) {
  return {Lumx("*rst"),
          Lumx("*idn?", identity),
          Lumx("rosc:sour int"),
          Lumx("syst:disp:upd on"),
          Lumx("display:trace1:y:rlevel:offset 0.8 dB"),
          Lumx("display:trace:y:rlevel -30 dBm"),
          Lumx("swe:poin " + points),
          Lumx("det:func rms"),
          Lumx("inp:coup dc"),
          Lumx("init:cont off")};
}
// One swept range and what the marker finds in it.
struct Segment {
  // Kept as text because the edges must match the sent commands digit by digit, while level and hz
  // are the raw answers the item has to parse.
  std::string from, to, level, hz;
};
// Covers three steps: the sweep, the level query and the frequency query. Main segments and extra
// ranges send the same seven commands, so one helper scripts both.
std::vector<Exchange> Sweep(const Segment& s, const std::string& rbw) {
  return {Lumx("freq:star " + s.from + " MHz"), Lumx("freq:stop " + s.to + " MHz"),
          Lumx("bwidth:res " + rbw + " MHz"),   Lumx("init;*wai"),
          Lumx("calc1:mark1:max"),              Lumx("calc1:mark1:y?", s.level),
          Lumx("calc1:mark1:x?", s.hz)};
}

// Pins the stored form: block sizes, key names and their order, and the defaults. Saved files
// depend on these, so a failure here means that existing files would be read differently.
TEST(C2kRxSpur2, SizesDefaultsAndKeysInOrder) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 RX Spurious Emissions 2", 144, 96);
  std::vector<uint8_t> params = Item().DefaultParams();
  EXPECT_EQ(stored.tags,
            (std::vector<std::string>{"AUX_Device_Name", "Description", "Lower_Frequency", "Upper_Frequency",
                                      "Temporary_Start_Frequency", "Temporary_Stop_Frequency", "Maximum_Span",
                                      "Sweep_Points", "RBW", "Limit", "Leave_Loop", "Insertion_Loss",
                                      "Predefined_Test_Index"}));
  EXPECT_EQ(stored["AUX Device Name"], "Lumx");
  EXPECT_EQ(stored["Description"], "Enter your description here");
  EXPECT_EQ(stored["Predefined Test Index"], "0");
  const P p = BlockAs<P>(params);
  EXPECT_EQ(p.LowerFrequency, 1.0);
  EXPECT_EQ(p.UpperFrequency, 824.025);
  EXPECT_EQ(p.Rbw, 0.03);
  EXPECT_EQ(p.Limit, -47.0);
  EXPECT_EQ(p.InsertionLoss, 0.8);
  EXPECT_EQ(p.SweepPoints, 0);
  // An untouched default description counts as no description.
  EXPECT_EQ(Item().Item()->GetDescription(params.data()), nullptr);
  EXPECT_EQ(SavedMeas(Item(), params, BytesOf(M{})).tags,
            (std::vector<std::string>{"Maximum_Spurious", "Temporary_Maximum_Spurious", "Maximum_Spurious_Frequencies",
                                      "Limits_Passed", "Spurious_Executed"}));

  // A device name from a file longer than the field keeps what fits before the terminator.
  SetParams(Item(), params, {{"AUX Device Name", "LumxAnalyzer7"}});
  // The field has 10 bytes, so nine characters and the terminator remain of the thirteen given.
  EXPECT_EQ(TextAt(params, offsetof(P, AuxDeviceName), sizeof(P::AuxDeviceName)), "LumxAnaly");
}

// Plays complete runs against a scripted analyzer and compares the commands sent as well as the
// stored results. The cases vary the model, which sets the segment width, and the predefined test,
// which decides about extra ranges.
TEST(C2kRxSpur2, SweepsTheRangeInSegmentsAndTheExtraRanges) {
  const struct {
    const char* name;
    int32_t index;
    double lower, upper, limit, rbw;
    std::string identity, points, rbwText;
    // Ranges in the order they are swept: extra ranges in slots 1 and 2, the segments of the main
    // range, then extra ranges in slots 3 and 4.
    std::vector<Segment> before, main, after;
    // The expected maximum of the main range and its frequency in MHz. In the first case two
    // segments answer -55.25, and the earlier one at 300 MHz has to remain.
    double level0, mhz0;
    // By slot, with the main range first. A slot the test does not use keeps the 0 of the empty
    // block, so 0 there does not mean a failure.
    uint8_t passed[5];
    // One verdict for the main range, however many segments it has, plus one per extra range. For
    // test 11, -53.9 exceeds the limit of -54 while -54.0 meets it, which makes four passes and
    // one failure.
    int passedCount, failedCount;
  } cases[] = {
      {"another analyzer sweeps 225 MHz segments; of equal maxima the first stays",
       0, 1.0, 824.025, -47.0, 0.03, "Maker,Model 9,1,1.0", "30001", "0.03000", {},
       {{"1.00000", "226.00000", "-60.5", "1.5e8"},
        {"226.00000", "451.00000", "-55.25", "3.0E8"},
        {"451.00000", "676.00000", "-58", "5.0e8"},
        {"676.00000", "824.02500", "-55.25", "7.0e8"}},
       {}, -55.25, 300.0, {1, 0, 0, 0, 0}, 1, 0},
      {"a Lump sweeps the gap of test 2 in one segment; the limit itself passes",
       0, 848.985, 869.025, -47.0, 0.03, "Maker,Lump 3,1,2", "8001", "0.03000", {},
       {{"848.98500", "869.02500", "-47.0", "8.6e8"}}, {}, -47.0, 860.0, {1, 0, 0, 0, 0}, 1, 0},
      {"a Lumk with test 11 adds two ranges before and two after",
       11, 869.9875, 887.0125, -54.0, 0.03, "Maker,Lumk 40,1,2", "32001", "0.03000",
       {{"888.98750", "893.01250", "-60", "8.9e8"}, {"900.98750", "915.01250", "-53.9", "9.1e8"}},
       {{"869.98750", "887.01250", "-70", "8.75e8"}},
       {{"888.98750", "893.01250", "-54.0", "8.9e8"}, {"900.98750", "915.01250", "-80", "9.05e8"}},
       -70.0, 875.0, {1, 1, 0, 1, 1}, 4, 1},
      {"test 33 adds one range on each side; a segment above the limit fails the main range",
       33, 868.975, 896.0, -47.0, 0.03, "Maker,Other", "30001", "0.03000",
       {{"823.97500", "851.00000", "-50", "8.3e8"}}, {{"868.97500", "896.00000", "-40", "8.8e8"}},
       {{"900.97500", "935.00000", "-50", "9.2e8"}}, -40.0, 880.0, {0, 1, 0, 1, 0}, 2, 1},
      {"a bandwidth too small to move the stop still ends: the rest is the last segment",
       0, 1.0, 2.0, -47.0, 1e-300, "Maker,Other", "30001", "0.00000", {},
       {{"1.00000", "1.00000", "-90", "1e6"}, {"1.00000", "2.00000", "-91", "2e6"}}, {}, -90.0, 1.0,
       {1, 0, 0, 0, 0}, 1, 0},
  };
  // Segment edges follow from intervals times bandwidth over four: 30000 * 0.03 / 4 = 225 MHz, so
  // 824.025 MHz is reached in the fourth segment. With a bandwidth of 1e-300 the span is lost when
  // added to 1.0, so the first segment runs from 1 to 1 and the second takes the rest.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.PredefinedTestIndex = c.index;
    p.LowerFrequency = c.lower, p.UpperFrequency = c.upper, p.Limit = c.limit, p.Rbw = c.rbw;
    // The script is put together in step order, since the harness expects the exchanges in the
    // order the item makes them.
    std::vector<Exchange> script = Preamble(c.identity, c.points);
    for (const auto& s : c.before) script = script + Sweep(s, c.rbwText);
    for (const auto& s : c.main) script = script + Sweep(s, c.rbwText);
    for (const auto& s : c.after) script = script + Sweep(s, c.rbwText);
    SequenceHarness h;
    const int item = h.Add(Item(), BytesOf(p));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Compares the whole command list, so an extra, missing or reordered command fails even if the
    // results come out right.
    EXPECT_EQ(SentCommands(h, Item().Name(), Channel::Aux1), CommandsIn(script));
    EXPECT_EQ(h.Link().PassedCount, c.passedCount);
    EXPECT_EQ(h.Link().FailedCount, c.failedCount);
    // Step 16 is the last one in every case, also where the extra steps have nothing to do.
    EXPECT_EQ(StepNumbers(h, item).back(), 16);
    const M m = BlockAs<M>(h.Meas(item));
    EXPECT_EQ(m.SpuriousExecuted, 1);
    EXPECT_EQ(m.MaximumSpurious[0], c.level0);
    EXPECT_DOUBLE_EQ(m.MaximumSpuriousFrequencies[0], c.mhz0);
    // Holds the level of the last segment, not the maximum: -91 in the tiny-bandwidth case, whose
    // maximum is -90.
    EXPECT_EQ(m.TemporaryMaximumSpurious, std::stod(c.main.back().level));
    for (int s = 0; s < 5; ++s) EXPECT_EQ(m.LimitsPassed[s], c.passed[s]) << "slot " << s;
    const int slots[4] = {1, 2, 3, 4};
    // Slots 1 and 2 take the first and second range of before, slots 3 and 4 those of after; k % 2
    // below picks the position within the side.
    const std::vector<Segment>* sides[4] = {&c.before, &c.before, &c.after, &c.after};
    for (int k = 0; k < 4; ++k) {
      const size_t at = k % 2;
      // Skips slots the case does not use: test 33 has one range on either side, so slots 2 and 4
      // are passed over.
      if (sides[k]->size() <= at) continue;
      EXPECT_EQ(m.MaximumSpurious[slots[k]], std::stod((*sides[k])[at].level)) << "slot " << slots[k];
      EXPECT_DOUBLE_EQ(m.MaximumSpuriousFrequencies[slots[k]], std::stod((*sides[k])[at].hz) / 1e6);
    }
    const P after = BlockAs<P>(h.Params(item));
    // The flag stays set in the block after a run, which is why the item clears it in step 0.
    EXPECT_EQ(after.LeaveLoop, 1);
    EXPECT_EQ(after.SweepPoints, std::stoi(c.points) - 1);
  }
}

// Ranges that cannot be swept end the item at its first step with a message, before the analyzer hears anything.
TEST(C2kRxSpur2, RefusesRangesItCannotSweep) {
  // The cases cover both checks of step 0: edges that are reversed or NaN, and a bandwidth that is
  // zero or negative.
  const struct {
    const char* name;
    double lower, upper, rbw;
    const char* message;
  } cases[] = {
      {"test 24 stores the lower edge above the upper", 793.95, 746.0, 0.03,
       "The lower band edge is not below the upper band edge !"},
      {"no edge at all", std::nan(""), 746.0, 0.03, "The lower band edge is not below the upper band edge !"},
      {"a bandwidth of 0 would never reach the upper edge", 1.0, 824.025, 0.0,
       "The resolution bandwidth must be above 0 MHz !"},
      {"a negative bandwidth sweeps downwards for ever", 1.0, 824.025, -0.03,
       "The resolution bandwidth must be above 0 MHz !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.LowerFrequency = c.lower, p.UpperFrequency = c.upper, p.Rbw = c.rbw;
    SequenceHarness h;
    // A second item after the tested one shows that the stop ends just this item and the sequence
    // goes on.
    Marker end("Test End");
    const int item = h.Add(Item(), BytesOf(p));
    h.Add(&end, nullptr, {});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_TRUE(SentCommands(h).empty());
    EXPECT_EQ(Messages(h), std::vector<std::string>{c.message});
    // Step 0 is the only one executed; the item must not continue to the setup commands.
    EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
    // The value EvaluateResult looks for at step 0 before it fills in its start values.
    EXPECT_EQ(LastStepOf(h, Item().Name()).stepResult, 4);
    EXPECT_EQ(end.runs, 1);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
    // Nothing is judged: no level, no passed limit, and the analyzer's sweep points stay as stored.
    const M m = BlockAs<M>(h.Meas(item));
    // The three zeros are those of the empty block. Had step 0 been evaluated normally, the level
    // would be -400 and the main flag 1.
    EXPECT_EQ(m.SpuriousExecuted, 0);
    EXPECT_EQ(m.MaximumSpurious[0], 0.0);
    EXPECT_EQ(m.LimitsPassed[0], 0);
    EXPECT_EQ(BlockAs<P>(h.Params(item)).SweepPoints, p.SweepPoints);
  }
}

// The analyzer is named by the item's own text at every step, also at steps that queue nothing.
TEST(C2kRxSpur2, NamesItsAnalyzerAtEveryStep) {
  P p = DefaultsAs<P>(Item());
  std::strcpy(p.AuxDeviceName, "SA2");
  // Calls the steps directly without a harness. With the default index 0 there are no extra
  // ranges, so steps 2 and 14 queue no command, yet the analyzer must still be named.
  for (int step : {0, 1, 2, 7, 9, 14}) {
    SCOPED_TRACE(step);
    SubModuleLink link;
    link.StepNumber = step;
    Item().Item()->ExecuteTest(&link, &p);
    EXPECT_EQ(link.Aux1DeviceName, "SA2");
    // The item talks to the auxiliary analyzer alone; nothing may end up in the tester's queue.
    EXPECT_TRUE(link.TesterCommands.empty());
  }
}

// A marker step evaluated without a readable answer stores no level or frequency, and the range is not passed.
TEST(C2kRxSpur2, StoresNothingFromAMissingAnswer) {
  // Evaluates single steps on a prepared block. Steps 3 and 4 read the first extra range, 9 and 10
  // a segment of the main range.
  const struct {
    const char* name;
    int step;
    std::vector<std::string> answers;
    // Expected flags of slot 1 and slot 0 afterwards. Both start as 1, so a 0 shows that the step
    // itself has withdrawn the pass.
    uint8_t passed1, passed0;
    int failed;
  } cases[] = {
      {"no answer to an extra range's level", 3, {}, 0, 1, 1},
      {"the analyzer's NAN is no level", 3, {"NAN\n"}, 0, 1, 1},
      {"an infinite level is no level either", 3, {"-1e999"}, 0, 1, 1},
      {"nor is an infinite segment level", 9, {"-1e999"}, 1, 0, 0},
      {"no answer to an extra range's frequency", 4, {}, 1, 1, 0},
      {"no answer to a segment's level", 9, {}, 1, 0, 0},
      {"no answer to a segment's frequency", 10, {}, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    // Test 11 has a range in slot 1; with index 0, steps 3 and 4 would return before looking at
    // the answer.
    p.PredefinedTestIndex = 11;
    M m{};
    // The pending segment level of -60 is above the stored maximum of -70, so at step 10 the
    // missing frequency alone keeps the old pair in place.
    m.MaximumSpurious[0] = -70.0, m.MaximumSpurious[1] = -66.0, m.TemporaryMaximumSpurious = -60.0;
    m.MaximumSpuriousFrequencies[0] = 870.0, m.MaximumSpuriousFrequencies[1] = 890.0;
    m.LimitsPassed[0] = 1, m.LimitsPassed[1] = 1;
    SubModuleLink link;
    link.StepNumber = c.step;
    link.Aux1Answers = c.answers;
    // The link holds the number of answers separately from the list, so both have to be set.
    link.Aux1AnswerCount = static_cast<int32_t>(c.answers.size());
    Item().Item()->EvaluateResult(&link, &p, &m);
    EXPECT_EQ(m.MaximumSpurious[1], -66.0);
    EXPECT_EQ(m.MaximumSpuriousFrequencies[1], 890.0);
    EXPECT_EQ(m.MaximumSpurious[0], -70.0);
    EXPECT_EQ(m.MaximumSpuriousFrequencies[0], 870.0);
    EXPECT_EQ(m.TemporaryMaximumSpurious, -60.0);
    EXPECT_EQ(m.LimitsPassed[1], c.passed1);
    EXPECT_EQ(m.LimitsPassed[0], c.passed0);
    // A failed segment at step 9 clears the main flag but counts nothing yet, because the main
    // verdict is counted at step 11. The extra range is counted at once.
    EXPECT_EQ(link.FailedCount, c.failed);
    EXPECT_EQ(link.PassedCount, 0);
  }
}

// Runs the demo with the default limit and with one of -100, which lies below the -92 to -72 dBm
// the item asks for, so the made-up level has to follow the limit.
TEST(C2kRxSpur2, DemoPassesEverySlotWithinTheLimit) {
  for (const double limit : {-47.0, -100.0}) {
    SCOPED_TRACE(limit);
    P p = DefaultsAs<P>(Item());
    p.Limit = limit;
    SequenceHarness h;
    h.SetDemo(true);
    const int item = h.Add(Item(), BytesOf(p));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const M m = BlockAs<M>(h.Meas(item));
    for (int s = 0; s < 5; ++s) {
      EXPECT_LE(m.MaximumSpurious[s], limit) << s;
      // The bounds are the default edges: the demo draws frequencies from the main range for the
      // extra slots as well.
      EXPECT_GE(m.MaximumSpuriousFrequencies[s], 1.0) << s;
      EXPECT_LE(m.MaximumSpuriousFrequencies[s], 824.025) << s;
      EXPECT_EQ(m.LimitsPassed[s], 1) << s;
    }
    EXPECT_EQ(m.SpuriousExecuted, 1);
    // Five passes although the default index 0 has no extra ranges, because the demo fills every
    // slot.
    EXPECT_EQ(h.Link().PassedCount, 5);
    EXPECT_EQ(h.Link().FailedCount, 0);
    // The demo passes through the segments as a real run does: four of 240 MHz for the default range.
    const std::vector<int> steps = StepNumbers(h, item);
    // Step 9 runs once per segment. 32000 intervals at 0.03 MHz give 240 MHz, and the 823.025 MHz
    // of the default range need three full segments and a shorter fourth.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 9), 4);
    EXPECT_EQ(BlockAs<P>(h.Params(item)).SweepPoints, 32000);
  }
}

// Draws the report from a prepared block without a run and checks which ranges appear, in which
// order and with which texts.
TEST(C2kRxSpur2, ReportShowsEveryRangeInFrequencyOrder) {
  const struct {
    const char* name;
    int32_t index;
    uint8_t executed;
    // 1 is English and 2 is German. The texts counted below are expected to be the same in both.
    int language;
    std::vector<std::string> headers;
  } cases[] = {
      {"test 17 in English", 17, 1, 1,
       {"From  419.975 MHz  to  450.000 MHz", "From  459.990 MHz  to  479.000 MHz",
        "From  469.990 MHz  to  479.000 MHz", "From  429.975 MHz  to  460.000 MHz",
        "From  469.990 MHz  to  489.000 MHz"}},
      {"test 33 in German", 33, 1, 2,
       {"From  823.975 MHz  to  851.000 MHz", "From  469.990 MHz  to  479.000 MHz",
        "From  900.975 MHz  to  935.000 MHz"}},
      {"a user range not run", 0, 0, 1, {"From  469.990 MHz  to  479.000 MHz"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    P p = DefaultsAs<P>(Item());
    p.PredefinedTestIndex = c.index;
    // The main range is the same in all cases, so its header shows where slot 0 stands among the
    // extra ranges: third for test 17, second for test 33.
    p.LowerFrequency = 469.99, p.UpperFrequency = 479.0;
    M m{};
    m.SpuriousExecuted = c.executed;
    // Different values per slot make a mix-up visible: 470.000 MHz and -60.00 dBm can come from
    // slot 0 alone.
    for (int s = 0; s < 5; ++s) m.MaximumSpurious[s] = -60.0 - s, m.MaximumSpuriousFrequencies[s] = 470.0 + s;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    // The report has a single part, so asking for part 1 returns false.
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    // The language is a global setting; it is put back before the checks so that later cases and
    // tests start in English.
    kav::SetLanguage(1);
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    std::vector<std::string> headers;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(headers),
                 [](const std::string& t) { return t.rfind("From  ", 0) == 0; });
    // Compares contents and order, so an unused slot that printed a header would fail as well.
    EXPECT_EQ(headers, c.headers);
    const auto count = [&texts](const std::string& t) { return std::count(texts.begin(), texts.end(), t); };
    EXPECT_EQ(count("Conducted Spurious Emissions:  "), static_cast<long>(c.headers.size()));
    EXPECT_EQ(count("   Max. power at  470.000 MHz"), 1);
    // The limit is printed once per range shown.
    EXPECT_EQ(count("-47.00 dBm"), static_cast<long>(c.headers.size()));
    EXPECT_EQ(count("not performed"), c.executed ? 0 : 1);
    if (c.executed) {
      EXPECT_EQ(count("-60.00 dBm"), 1);
    }
  }
}

// Drives the dialog as a user would and checks the selected test both in the list and in the
// stored block.
TEST(C2kRxSpur2, DialogMatchesThePredefinedTests) {
  const struct {
    const char* name;
    // The list entry to pick before typing, or -1 to leave the list alone; entry 0 is the
    // user-defined one.
    int choose;
    // Control id and text, typed in this order. The ids are those of the dialog: 7001 and 7002 for
    // the edges, 7010 for the limit, 7014 for the device name and 7015 for the insertion loss.
    std::vector<std::pair<int, std::string>> edits;
    // Follows from the compared columns: test 1 ignores the lower edge, so typing 5 there keeps it
    // selected, while an upper edge of 12.5 fits no test and gives 0.
    int selection;
    double lower, upper, rbw, limit;
  } cases[] = {
      {"the defaults are test 1", -1, {}, 1, 1.0, 824.025, 0.03, -47.0},
      {"a lower edge of 5 keeps test 1, which compares only the upper edge", -1, {{7001, "5"}}, 1, 5.0, 824.025, 0.03,
       -47.0},
      {"test 24 fills a lower edge above the upper and OK takes it", 24, {}, 24, 793.95, 746.0, 0.03, -47.0},
      {"the values of test 40 select it", -1, {{7001, "920.9875"}, {7002, "2600"}}, 40, 920.9875, 2600.0, 0.03, -47.0},
      {"a typed 12. and 12.0 wait for more", -1, {{7002, "12."}, {7002, "12.0"}}, 1, 1.0, 12.0, 0.03, -47.0},
      {"12.5 is complete and matches no test", -1, {{7002, "12.5"}}, 0, 1.0, 12.5, 0.03, -47.0},
      {"the input attenuation and the device name keep the test", 5, {{7015, "3.5"}, {7014, "SA"}}, 5, 1910.0, 1930.0,
       0.03, -47.0},
      {"user defined changes nothing", 0, {}, 0, 1.0, 824.025, 0.03, -47.0},
      {"a limit of -54 with test 11's edges is test 11", -1,
       {{7001, "869.9875"}, {7002, "887.0125"}, {7010, "-54"}}, 11, 869.9875, 887.0125, 0.03, -54.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    // No case expects -1, so a dialog that never ran the callback would be noticed.
    int selection = -1;
    {
      ScopedDialogs host;
      // The callback plays the user while ConfigureTest below runs the dialog, so it has to be
      // queued first.
      host->QueueDialog([&](kav::dlg::DialogSession& s) {
        if (c.choose >= 0) s.Select(26004, c.choose);
        for (const auto& [id, text] : c.edits) s.SetText(id, text);
        // Read before OK is clicked, so it shows how the list reacted to the typing itself.
        selection = s.GetSelection(26004);
        s.Click(kav::IDOK);
        return s.Result();
      });
      Item().Item()->ConfigureTest(params.data());
    }
    EXPECT_EQ(selection, c.selection);
    const P p = BlockAs<P>(params);
    // The stored index equals the list position, which is what the item later uses to find the
    // extra ranges.
    EXPECT_EQ(p.PredefinedTestIndex, c.selection);
    EXPECT_EQ(p.LowerFrequency, c.lower);
    EXPECT_EQ(p.UpperFrequency, c.upper);
    EXPECT_EQ(p.Rbw, c.rbw);
    EXPECT_EQ(p.Limit, c.limit);
  }
}

TEST(C2kRxSpur2, DialogRefusesALimitOutOfRangeAndCancelKeepsTheBlock) {
  std::vector<uint8_t> params = Item().DefaultParams();
  const std::vector<uint8_t> before = params;
  std::string error;
  // Starts as true so that the check below fails if the callback is never run.
  bool endedOnOk = true;
  {
    ScopedDialogs host;
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      // Picking test 7 changes the upper edge in the dialog, which gives Cancel something to
      // discard besides the limit.
      s.Select(26004, 7);
      s.SetText(7010, "-120");
      s.Click(kav::IDOK);
      // Taken between OK and Cancel, because Cancel ends the dialog in any case.
      endedOnOk = s.Ended();
      error = s.LastError();
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(params.data());
  }
  EXPECT_FALSE(endedOnOk);
  EXPECT_EQ(error, kav::dlg::MsgNumberRange(-100.0, 10.0));
  // Compares the whole block byte by byte: neither the preset nor the refused limit may have
  // reached it.
  EXPECT_EQ(params, before);
}

}  // namespace
