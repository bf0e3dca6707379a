// Both out-of-band blocking builds through the item harness: the sweep, its stops, the kept failures, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kav/ItemSteps.h"
#include "CwBlockingBlocks.h"
#include "Rx3gTest.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using cwblocking::BlockingMeas;
using cwblocking::BlockingParams;

// The two builds: the library, the generator it names, the step that closes the sweep, and whether a report
// without result lines passes a clean sweep.
struct Build {
  const char* name;
  // A function and not a loaded item, so building the table loads no library; that waits until a
  // test calls it.
  const LoadedItem& (*item)();
  const char* generator;
  // The builds number their steps differently, so a test that looks at the last step must take the
  // number from here.
  int closeStep;
  // Applies to a report whose call flag is 0 although the sweep ran without failures: the first
  // build then says "passed", the second "failed".
  bool fallbackPassesClean;
};
// Has the same signature as Item, so that both fit the function pointer in Build.
const LoadedItem& Other() { return RequireItem(TestItemPath("CwBlockingB")); }
// The order counts: the tests for names and report labels address the builds by index.
const Build kBuilds[] = {
    {"CwBlockingA", &Item, "Rilon", 6, true},
    {"CwBlockingB", &Other, "Genix", 7, false},
};

// The build's own defaults with a given span. The path loss of 2.5 is what Sweep() expects as the
// generator offset of -2.5 dB, so the two must change together.
BlockingParams Params(const Build& b, int start, int stop) {
  BlockingParams p = DefaultsAs<BlockingParams>(b.item());
  p.StartFrequency = start;
  p.StopFrequency = stop;
  p.InterfererPathLoss = 2.5;
  return p;
}

// A sequence of call set-up, tested item and end marker. The harness is given pointers to `call`
// and `end`, which are members so that they last as long as it does; a copied SweepRun would still
// point into the original.
struct SweepRun {
  SequenceHarness h;
  // Stands in for the call set-up and gives the link the tester address that the item needs.
  StandIn call{"WCDMA Call Setup", [](SubModuleLink& l) { l.CurrentSecAddress = kWcdma; }};
  Marker end{"Test End"};
  int item = 0;
  SweepRun(const Build& b, const BlockingParams& p) {
    h.Add(&call, nullptr, {});
    // The returned index is the key to the item's parameter and measurement blocks after the run.
    item = h.Add(b.item(), BytesOf(p));
    h.Add(&end, nullptr, {});
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& shown : h.Dialogs().Log()) texts.push_back(shown.text);
    return texts;
  }
};

// The traffic of a sweep from `start`: one call check and BER answer per subtest, as far as the answers go.
std::vector<Exchange> Sweep(int start, const std::vector<std::string>& calls, const std::vector<std::string>& bers) {
  // The output is switched on last, after frequency, offset and level are set. A loss of 2.5 dB is
  // sent as a negative offset.
  std::vector<Exchange> s = {Gen("*rst"), Gen("SOUR:FREQ:CW " + std::to_string(start) + " MHz"),
                             Gen("SOUR:POW:OFFS -2.5 dB"), Gen("SOUR:POW -30.0 dBm"), Gen("outp:stat on")};
  // The BER set-up already contains the first call check, which is why the loop below adds one
  // only from the second subtest on.
  s = s + BerSetup(false, calls.at(0), "-114.00");
  for (size_t k = 0; k < calls.size(); ++k) {
    if (k > 0) s = s + CallCheck(calls[k]);
    // A lost call ends the script right after its check: no frequency and no BER query follow.
    if (calls[k] != "CEST") break;
    // Sent for the first subtest too, so the start frequency goes out twice, once in the set-up
    // and once here.
    s.push_back(Gen("SOUR:FREQ:CW " + std::to_string(start + static_cast<int>(k)) + " MHz"));
    s = s + Ber(calls[k], bers.at(k));
  }
  return s;
}

// Matched exactly, including the three line ends. The 25 is the default of MaxFailed.
const char* const kTooManyFailed = "25 subtests failed, measurements aborted.\n\n\n";

TEST(CwBlocking, SizesDefaultsAndKeysInOrder) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.name);
    std::vector<uint8_t> bytes = b.item().DefaultParams();
    EXPECT_EQ(b.item().Item()->GetInitParamSize(), 80);
    EXPECT_EQ(b.item().Item()->GetMeasDataSize(bytes.data()), 344);
    EXPECT_EQ(SavedParams(b.item(), bytes).tags,
              (std::vector<std::string>{"Dorn_Ior_Level", "UE_Power", "Interferer_Level", "Interferer_Path_Loss",
                                        "BER_Upper_Limit", "Number_of_Blocks", "Start_Frequency", "Stop_Frequency",
                                        "Current_Frequency", "Loop_Counter", "Number_of_Loops",
                                        "Number_of_Failed_Subtests", "Maximal_Number_of_Failed_Subtests",
                                        "Call_Established_Flag", "NAN_Flag"}));
    EXPECT_EQ(SavedMeas(b.item(), bytes, BytesOf(BlockingMeas{})).tags,
              (std::vector<std::string>{"BER_Results", "BER_Results_Passed", "Frequency_List", "BER_Executed"}));
    const auto d = BlockAs<BlockingParams>(bytes);
    EXPECT_EQ(d.DornIorLevel, -114.0);
    EXPECT_EQ(d.InterfererLevel, -30.0);
    EXPECT_EQ(d.NumberOfBlocks, 50u);
    EXPECT_EQ(d.StartFrequency, 2025);
    // The default span has 2050 - 2025 + 1 = 26 subtests, one more than the 25 failures that abort
    // the sweep.
    EXPECT_EQ(d.StopFrequency, 2050);
    EXPECT_EQ(d.MaxFailed, 25);
    // The item has no description of its own and says so with a null pointer, which a caller must
    // expect.
    EXPECT_EQ(b.item().Item()->GetDescription(bytes.data()), nullptr);
  }
  EXPECT_EQ(kBuilds[0].item().Name(), "WCDMA Out-of-band Blocking 2 (Rilon)");
  EXPECT_EQ(kBuilds[1].item().Name(), "WCDMA Out-of-band Blocking 1 (Tavex/Ordal)");
}

// Drives both builds through the same table. A sweep gives at most one verdict however many
// subtests it has, and keeps its failures in the measurement slots.
TEST(CwBlocking, SweepsKeepsTheFailuresAndClosesOnce) {
  const std::vector<std::string> allPass(5, "0.05");
  // More calls than the abort cases use: their 25 BER answers cut the list to 25 before the script
  // is built.
  std::vector<std::string> thirty(30, "CEST");
  const struct {
    const char* name;
    int start, stop;
    // One entry per subtest. The limit of 0.1 includes its end: 0.1 passes and 0.101 fails, as the
    // row with two failures shows.
    std::vector<std::string> calls, bers;
    // `passed` and `failed` count the verdict on the whole sweep, `failedSubtests` the single
    // frequencies: 25 bad subtests are still one failure.
    int passed, failed, failedSubtests;
    uint8_t executed;
    std::vector<int> failedFrequencies;
    // After a clean sweep slot 0 holds the last frequency, 2027 for 2025 to 2027. With failures it
    // holds the first failed one, 2030 when 2030 and 2032 fail.
    int slot0Frequency;
    std::vector<std::string> messages;
    // False where the call or the synchronisation is lost: the item then ends without reaching its
    // closing step.
    bool closes;
    // 1 where no subtest fails but a reading is missing, so the sweep is neither passed nor
    // failed. One real failure outweighs this and leaves it at 0.
    int nanCount = 0;
    bool slot0Unread = false;  // the BER kept in slot 0 had no reading: kept as no number, never as 0 %
  } cases[] = {
      {"AllPassShowsTheLast", 2025, 2027, {"CEST", "CEST", "CEST"}, {"0.05", "0.02", "0.1"}, 1, 0, 0, 1, {}, 2027, {},
       true},
      {"StartEqualsStop", 2040, 2040, {"CEST"}, {"0.01"}, 1, 0, 0, 1, {}, 2040, {}, true},
      {"TwoFailuresKeptInOrder", 2028, 2032, {"CEST", "CEST", "CEST", "CEST", "CEST"},
       {"0.05", "0.05", "0.2", "0.1", "0.101"}, 0, 1, 2, 1, {2030, 2032}, 2030, {}, true},
      {"NanAtTheLastFrequencyLosesTheSync", 2025, 2026, {"CEST", "CEST"}, {"0.05", "NAN"}, 0, 1, 1, 0xFF, {}, 2025,
       {kSyncLost}, false},
      // An answer without a reading is judged as it reads: a text, an empty answer or "-1e999" passes the subtest
      // as the sweep reads it (kept as 0 %, not passed), the sweep goes on and the close is invalid, unless a
      // subtest fails; an SCPI code fails.
      {"TextAtTheLastFrequencyIsInvalidNotPassed", 2025, 2026, {"CEST", "CEST"}, {"0.05", "ERR"}, 0, 0, 0, 0xFF, {},
       2026, {}, true, 1, true},
      {"EmptyAndMinusInfinityAreInvalid", 2025, 2026, {"CEST", "CEST"}, {"", "-1e999"}, 0, 0, 0, 0xFF, {}, 2026, {},
       true, 1, true},
      {"TextBeforeAFailureKeepsTheFailure", 2025, 2027, {"CEST", "CEST", "CEST"}, {"ERR", "0.2", "0.05"}, 0, 1, 1, 1,
       {2026}, 2026, {}, true},
      {"ScpiCodeFails", 2040, 2040, {"CEST"}, {"9.91E37"}, 0, 1, 1, 1, {2040}, 2040, {}, true},
      {"CallLostAtTheSecondSubtest", 2025, 2030, {"CEST", "CONN"}, {"0.05", ""}, 0, 1, 1, 0, {}, 2025,
       {kConnectionBroken}, false},
      {"TheTwentyFifthFailureStops", 2000, 2029, thirty, std::vector<std::string>(25, "5.0"), 0, 1, 25, 1, {}, 2000,
       {kTooManyFailed}, true},
      // Stored frequencies whose span no count holds: the most loops, not a wrapped negative count that ends at once.
      {"ASpanPastTheCountStillSweeps", -2, INT32_MAX, thirty, std::vector<std::string>(25, "5.0"), 0, 1, 25, 1, {}, -2,
       {kTooManyFailed}, true},
      {"UpToTheLargestFrequency", INT32_MAX - 2, INT32_MAX, {"CEST", "CEST", "CEST"}, {"0.05", "0.02", "0.1"}, 1, 0, 0,
       1, {}, INT32_MAX, {}, true},
  };
  for (const Build& b : kBuilds)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(b.name) + " " + c.name);
      // A copy, because the table row is constant and serves the second build as well.
      std::vector<std::string> calls = c.calls;
      if (calls.size() > c.bers.size()) calls.resize(c.bers.size());
      SweepRun r(b, Params(b, c.start, c.stop));
      const std::vector<Exchange> script = Sweep(c.start, calls, c.bers);
      r.h.Expect(script);
      ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
      EXPECT_EQ(SentCommands(r.h, b.item().Name()), CommandsIn(script));
      EXPECT_EQ(r.h.ItemsRun().back(), "Test End");
      EXPECT_EQ(r.Messages(), c.messages);
      const StepRecord& last = LastStepOf(r.h, b.item().Name());
      EXPECT_EQ(last.stepResult, 0);
      EXPECT_TRUE(last.itemDone);
      // In the other rows the number of the last step is left open.
      if (c.closes) {
        EXPECT_EQ(last.stepNumber, b.closeStep);
      }
      EXPECT_EQ(r.h.Link().PassedCount, c.passed);
      EXPECT_EQ(r.h.Link().FailedCount, c.failed);
      EXPECT_EQ(r.h.Link().NanCount, c.nanCount);
      const auto p = BlockAs<BlockingParams>(r.h.Params(r.item));
      const auto m = BlockAs<BlockingMeas>(r.h.Meas(r.item));
      EXPECT_EQ(p.NumberOfFailed, c.failedSubtests);
      // Computed in 64 bits, because from -2 to INT32_MAX there are 2147483650 frequencies, more
      // than an int32_t holds; the count is then capped at 2147483647. It is the planned number,
      // so an abort after 25 of 30 still leaves 30.
      EXPECT_EQ(p.NumberOfLoops, std::min<int64_t>(int64_t{c.stop} - c.start + 1, INT32_MAX));
      EXPECT_EQ(m.Executed, c.executed);
      // Failures fill the slots from 0 without gaps, in the order of the sweep, so slot k is the
      // k-th failure and not the k-th frequency.
      for (size_t k = 0; k < c.failedFrequencies.size(); ++k) {
        EXPECT_EQ(m.Frequency[k], c.failedFrequencies[k]);
        EXPECT_EQ(m.Passed[k], 0);
      }
      EXPECT_EQ(m.Frequency[0], c.slot0Frequency);
      if (c.slot0Unread) {
        EXPECT_EQ(m.Ber[0], kav::kNoNumber);
      }
    }
}

TEST(CwBlocking, StopBelowStartSendsNothingAndIsNotPerformed) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.name);
    // One below the start gives 2049 - 2050 + 1 = 0 subtests, the nearest span with nothing to
    // measure.
    SweepRun r(b, Params(b, 2050, 2049));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_TRUE(SentCommands(r.h, b.item().Name()).empty());
    // The item is done in its first step, before the generator is even reset.
    EXPECT_EQ(LastStepOf(r.h, b.item().Name()).stepNumber, 0);
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount, 0);
    const auto m = BlockAs<BlockingMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.Executed, 0);
    RecordingCanvas canvas;
    // Copies, because DisplayResult takes pointers to bytes that it may change.
    std::vector<uint8_t> params = r.h.Params(r.item), meas = r.h.Meas(r.item);
    b.item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0);
    const std::vector<std::string> report = ReportTexts(canvas.surface.Calls());
    EXPECT_NE(std::find(report.begin(), report.end(), "not performed"), report.end());
  }
}

TEST(CwBlocking, EveryStepNamesTheBuildsGenerator) {
  for (const Build& b : kBuilds)
    for (int step : {0, 1, 2, 3, 5}) {
      SCOPED_TRACE(std::string(b.name) + " step " + std::to_string(step));
      BlockingParams p = Params(b, 2025, 2026);
      // The steps are entered directly, without the earlier ones that would have recorded the
      // call.
      p.CallEstablished = 1;
      std::vector<uint8_t> bytes = BytesOf(p);
      // A new link for each step, so a generator name found afterwards was set by that step and
      // not left over from an earlier one.
      SubModuleLink link;
      ScopedPort port;
      link.CurrentSecAddress = kWcdma;
      link.StepNumber = step;
      b.item().Item()->ExecuteTest(&link, bytes.data());
      EXPECT_EQ(link.Aux1DeviceName, b.generator);
    }
}

TEST(CwBlocking, DemoStaysWithinTheLimitAndReportsOneLine) {
  for (const Build& b : kBuilds)
    for (double limit : {0.1, 0.02}) {
      SCOPED_TRACE(std::string(b.name) + " " + std::to_string(limit));
      BlockingParams p = Params(b, 2025, 2030);
      // The second limit is lower than the default, which shows that the demo value follows the
      // limit set and is not a fixed number.
      p.BerUpperLimit = limit;
      SweepRun r(b, p);
      r.h.SetDemo(true);
      ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
      const auto m = BlockAs<BlockingMeas>(r.h.Meas(r.item));
      EXPECT_EQ(m.Executed, 1);
      EXPECT_EQ(m.Passed[0], 1);
      EXPECT_LE(m.Ber[0], limit);
      EXPECT_EQ(m.Ber[1], 0.0);  // the demo's one slot is the first
      // The demo picks a frequency of its own, so the check is for the span and not for one value.
      EXPECT_GE(m.Frequency[0], 2025);
      EXPECT_LE(m.Frequency[0], 2030);
      EXPECT_EQ(r.h.Link().PassedCount, 1);
      EXPECT_EQ(r.h.Link().FailedCount, 0);
      // The counter ends at the full number of subtests, 2030 - 2025 + 1 = 6, although the demo
      // fills one slot.
      EXPECT_EQ(BlockAs<BlockingParams>(r.h.Params(r.item)).LoopCounter, 6);
    }
}

// Counts the report's lines that carry the label.
int LabelLines(const std::vector<std::string>& report, const std::string& label) {
  return static_cast<int>(std::count(report.begin(), report.end(), label));
}

TEST(CwBlocking, ReportListsTheFailedSlotsOrTheFallbackLine) {
  const char* const labels[] = {"Out-of-band Blocking (Rilon):", "Out-of-band Blocking:"};
  const struct {
    const char* name;
    // The count comes from the stored block and can exceed the slots: 40 must give 26 lines and no
    // read past the last slot.
    int32_t failed;
    uint8_t executed, call;
    int lines;          // result lines with a frequency
    bool fallback;      // the one line without one
  } cases[] = {
      {"CleanSweepOneLine", 0, 1, 1, 1, false},
      {"TwoFailures", 2, 1, 1, 2, false},
      {"StoredCountBeyondTheSlots", 40, 1, 1, 26, false},
      {"NoCall", 0, 1, 0, 0, true},
      {"Invalid", 1, 0xFF, 1, 0, true},
  };
  // The index pairs a build with its label, so both arrays must keep the same order.
  for (size_t v = 0; v < 2; ++v)
    for (const auto& c : cases) {
      const Build& b = kBuilds[v];
      SCOPED_TRACE(std::string(b.name) + " " + c.name);
      BlockingParams p = Params(b, 2025, 2050);
      p.NumberOfFailed = c.failed;
      p.CallEstablished = c.call;
      BlockingMeas m{};
      // Fills the slots with 2025 to 2050, one frequency each, so a line in the report can be
      // traced to its slot.
      for (int k = 0; k < cwblocking::kSlots; ++k) {
        m.Frequency[k] = 2025 + k;
        m.Ber[k] = 0.5;
      }
      m.Executed = c.executed;
      RecordingCanvas canvas;
      std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
      EXPECT_TRUE(b.item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
      // Index 0 draws the report; index 1 returns false, as there is nothing further to show.
      EXPECT_FALSE(b.item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
      const std::vector<std::string> report = ReportTexts(canvas.surface.Calls());
      // The fallback line carries the label too, so it is added to the lines that show a
      // frequency.
      EXPECT_EQ(LabelLines(report, labels[v]), c.lines + (c.fallback ? 1 : 0));
      EXPECT_NE(std::find(report.begin(), report.end(),
                          "Start Frequency: 2025 MHz,   Stop Frequency: 2050 MHz,   Interferer Level: -30.0 dBm,   "
                          "Dorn60 Level: -114.0 dBm"),
                report.end());
      if (c.lines > 0) {
        EXPECT_NE(std::find(report.begin(), report.end(), "  2025 MHz, BER:"), report.end());
        // 2051 would be the slot after the last one, 2025 + 26.
        EXPECT_EQ(std::find(report.begin(), report.end(), "  2051 MHz, BER:"), report.end());
      }
    }
  // Only the Rilon build passes a clean sweep whose call flag a file lost.
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.name);
    BlockingParams p = Params(b, 2025, 2050);
    BlockingMeas m{};
    m.Executed = 1;
    RecordingCanvas canvas;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    b.item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0);
    const std::vector<std::string> report = ReportTexts(canvas.surface.Calls());
    EXPECT_EQ(std::find(report.begin(), report.end(), "passed") != report.end(), b.fallbackPassesClean);
    // The opposite of the line above, so the report must contain exactly one of the two words.
    EXPECT_EQ(std::find(report.begin(), report.end(), "failed") != report.end(), !b.fallbackPassesClean);
  }
}

TEST(CwBlocking, DialogTakesTheSweepAsTyped) {
  const BlockingParams p = Params(kBuilds[0], 2025, 2050);
  const std::vector<uint8_t> out = RunItemDialog(BytesOf(p), [](kav::dlg::DialogSession& s) {
    s.SetText(7015, "2100");
    // A stop below the start is accepted here; the run itself then ends without sending anything.
    s.SetText(7016, "2090");
    s.SetText(7006, "-25.5");
    s.SetText(7018, "120");
    s.Click(kav::IDOK);
    EXPECT_TRUE(s.Ended());
  });
  const auto after = BlockAs<BlockingParams>(out);
  EXPECT_EQ(after.StartFrequency, 2100);
  EXPECT_EQ(after.StopFrequency, 2090);
  EXPECT_EQ(after.InterfererLevel, -25.5);
  EXPECT_EQ(after.NumberOfBlocks, 120u);
  // Cancel has to hand back the block as it went in, even though a field was changed before.
  const std::vector<uint8_t> cancelled = RunItemDialog(BytesOf(p), [](kav::dlg::DialogSession& s) {
    s.SetText(7015, "2100");
    s.Click(kav::IDCANCEL);
  });
  EXPECT_EQ(BlockAs<BlockingParams>(cancelled).StartFrequency, 2025);
}

}  // namespace
