// "CDMA 2000 Blocking Tests 5-7" through the item harness: keys, the frequency scan with its slots, stops and verdicts, demo, report and the dialog's predefined tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

#include "C2kBlocking2Blocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2kblocking2::Blocking2Meas;
using c2kblocking2::Blocking2Params;
using P = Blocking2Params;
using M = Blocking2Meas;

TEST(C2kBlocking2, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 Blocking Tests 5-7", 256, 416);
  // 18 shared receiver tags and 14 of this item; the indices below break if a row is inserted or
  // moved.
  EXPECT_EQ(stored.tags.size(), 32u);
  EXPECT_EQ(stored.tags[18], "Current_Frequency");
  EXPECT_EQ(stored.tags[27], "NAN");
  EXPECT_EQ(stored.tags.back(), "AUX_Device_Name");
  // Values are looked up by the key with spaces, while the tags carry underscores.
  EXPECT_EQ(stored["Maximum Number of Failed Sub Tests"], "25");
  EXPECT_EQ(stored["Stop Frequency"], "2095");
  // A zeroed block is enough, since only the tags are checked. Each 30-slot array appears as one
  // tag.
  const StoredValues m = SavedMeas(Item(), Item().DefaultParams(), std::vector<uint8_t>(416, 0));
  EXPECT_EQ(m.tags, (std::vector<std::string>{"FER", "FER_Passed", "Frequency_List", "FER_Executed", "OCNS_Level",
                                              "OCNS_Level_Measured"}));
}

// The exchanges before the first frequency, in the order the item sends them. The power is the
// default level plus the path loss, -56.0 + 16.8 = -39.20, and the FER setup carries the default
// limit and confidence, so changing one of these defaults breaks every scan case.
std::vector<Exchange> Prefix() {
  return std::vector<Exchange>{Genix("*rst")} + CallRows("RF1") + LossAndStandard("1", "6.8", "USC") +
         std::vector<Exchange>{Genix("POW -39.20"), Genix("OUTP ON"), Genix("*OPC?", "1")} + FerSetUp("10.00", "90.0");
}

// Each frequency: the call state, the tone, the FER. Failures take slots in the order found, a pass keeps the
// slot for the next result; the scan stops at 25 failures, at a lost call, on "NAN", and when the slots are full.
TEST(C2kBlocking2, ScansTheInterfererThroughItsRange) {
  // Well above the default limit of 10.0, so each such answer takes a slot.
  const std::string fail = "50.0,FAIL";
  const struct {
    const char* name;
    int32_t start, stop;       // stop below start keeps the stored scan below
    // These matter only when stop is below start. In the other cases step 0 replaces them, which
    // is why they can be 0.
    int32_t storedLoops, storedMax, storedFrequency;
    std::vector<std::string> states;  // the call state at each frequency
    std::vector<std::string> fers;    // the FER at each frequency (fewer when the call is lost)
    int32_t failed;                   // k afterwards
    std::vector<int32_t> frequencies;  // slots 0 to k
    // Verdicts of the item, not of single frequencies: a scan with 25 failures counts one. A "NAN"
    // counts two, one when the answer is read and one at the loop step.
    int passedCount, failedCount;
    std::vector<std::string> messages;
    std::vector<std::pair<double, uint8_t>> results = {};  // FER and verdict of slots 0 to k, where named
  } cases[] = {
      {"all pass, the last stays in slot 0", 2051, 2053, 0, 0, 0, {"CEST", "CEST", "CEST"},
       {"1.0,OK", "10.0,OK", "3.0,OK"}, 0, {2053}, 1, 0, {}},
      {"one failure in the middle", 2051, 2053, 0, 0, 0, {"CEST", "CEST", "CEST"}, {"1.0,OK", "10.01,FAIL", "2.0,OK"},
       1, {2052, 2053}, 0, 1, {}},
      {"NAN ends with the sync message", 2051, 2053, 0, 0, 0, {"CEST"}, {"NAN,NAN"}, 1, {0}, 0, 2,
       {"  FER synchronization lost, test aborted.\nUE input sensitivity might be not sufficient."}, {{0.0, 0}}},
      {"NAN after a pass: the pass's slot shows no rate, failed", 2051, 2053, 0, 0, 0, {"CEST", "CEST"},
       {"1.5,OK", "NAN,NAN"}, 1, {0}, 0, 2,
       {"  FER synchronization lost, test aborted.\nUE input sensitivity might be not sufficient."}, {{0.0, 0}}},
      {"NAN after a failure takes the next slot", 2051, 2053, 0, 0, 0, {"CEST", "CEST"}, {"12.5,FAIL", "NAN,NAN"}, 2,
       {2051, 0}, 0, 2,
       {"  FER synchronization lost, test aborted.\nUE input sensitivity might be not sufficient."},
       {{12.5, 0}, {0.0, 0}}},
      {"text counts as NAN", 2051, 2053, 0, 0, 0, {"CEST"}, {"INV,INV"}, 1, {0}, 0, 2,
       {"  FER synchronization lost, test aborted.\nUE input sensitivity might be not sufficient."}},
      {"a rate that is no finite number counts as NAN", 2051, 2053, 0, 0, 0, {"CEST"}, {"-1e999,OK"}, 1, {0}, 0, 2,
       {"  FER synchronization lost, test aborted.\nUE input sensitivity might be not sufficient."}, {{0.0, 0}}},
      {"a lost call ends the item", 2051, 2053, 0, 0, 0, {"CEST", "REG"}, {"1.0,OK"}, 1, {2051}, 0, 1,
       {"Connection broken, test aborted."}},
      {"25 failures stop the scan", 2051, 2100, 0, 0, 0, std::vector<std::string>(25, "CEST"),
       std::vector<std::string>(25, fail), 25, {2051, 2060, 2075}, 0, 1,
       {"25 subtests failed, measurements aborted.\n\n\n"}},
      {"a stored maximum past the slots stops when they are full", 2100, 2051, 40, 40, 100,
       std::vector<std::string>(30, "CEST"), std::vector<std::string>(30, fail), 30, {100, 129}, 0, 1, {}},
      // Stored frequencies whose span no count holds: the scan takes the most loops, not a wrapped negative count.
      {"a span past the count's range still scans", -2, INT32_MAX, 0, 0, 0, std::vector<std::string>(25, "CEST"),
       std::vector<std::string>(25, fail), 25, {-2, 7, 22}, 0, 1, {"25 subtests failed, measurements aborted.\n\n\n"}},
      {"a scan up to the largest frequency", INT32_MAX - 2, INT32_MAX, 0, 0, 0, {"CEST", "CEST", "CEST"},
       {"1.0,OK", "10.0,OK", "3.0,OK"}, 0, {INT32_MAX}, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.StartFrequency = c.start;
    p.StopFrequency = c.stop;
    p.NoOfLoops = c.storedLoops;
    p.MaximumNumberOfFailedSubTests = c.storedMax;
    p.CurrentFrequency = c.storedFrequency;
    SequenceHarness h;
    // The stage runs ahead of the item and supplies the cell groups it needs, so the item's blocks
    // are read by the index that Add returned.
    Stage before(Groups(kC2kCell));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> script = Prefix();
    // A scan with stop below start is not prepared anew, so its first tone is the stored
    // frequency: 100 in the case that fills all slots.
    const int32_t first = c.stop >= c.start ? c.start : c.storedFrequency;
    for (size_t i = 0; i < c.states.size(); ++i) {
      script.push_back(Tester(At("SIGN:STAT?"), c.states[i]));
      // When the call is lost there is one FER answer fewer than states. The script then ends at
      // the state query, because the item sends no tone after it.
      if (i >= c.fers.size()) break;
      script.push_back(Genix("SOUR:FREQ " + std::to_string(first + static_cast<int32_t>(i)) + " MHz"));
      script.push_back(Tester(At("READ:RXQ:FER:FCH?"), c.fers[i]));
    }
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const P after = BlockAs<P>(h.Params(item));
    const M m = BlockAs<M>(h.Meas(item));
    EXPECT_EQ(after.NumberOfFailedSubTests, c.failed);
    // The length of the list picks the check: exactly three entries are taken as slots 0, 9 and
    // 24. For the scan from 2051 these are 2051, 2060 and 2075. A new case that lists three
    // consecutive slots would be compared with the wrong ones.
    if (c.frequencies.size() == 3) {  // first, tenth and last failure
      EXPECT_EQ(m.FrequencyList[0], c.frequencies[0]);
      EXPECT_EQ(m.FrequencyList[9], c.frequencies[1]);
      EXPECT_EQ(m.FrequencyList[24], c.frequencies[2]);
    } else if (c.failed == 30) {
      EXPECT_EQ(m.FrequencyList[0], c.frequencies[0]);
      EXPECT_EQ(m.FrequencyList[29], c.frequencies[1]);
    } else {
      // Elsewhere entry i belongs to slot i. After a pass the last entry is slot k itself, which
      // holds the latest passed frequency and is not counted as a failure.
      for (size_t i = 0; i < c.frequencies.size(); ++i) EXPECT_EQ(m.FrequencyList[i], c.frequencies[i]) << i;
    }
    // Checked only for cases that name results; they show that a "NAN" clears the rate and the
    // verdict a pass had left in the slot.
    for (size_t i = 0; i < c.results.size(); ++i) {
      EXPECT_EQ(m.Fer[i], c.results[i].first) << i;
      EXPECT_EQ(m.FerPassed[i], c.results[i].second) << i;
    }
    // Holds for every ending, a lost call included, as the report needs the flag to show a
    // failure.
    EXPECT_EQ(m.FerExecuted, 1);
    EXPECT_EQ(h.Link().PassedCount, c.passedCount);
    EXPECT_EQ(h.Link().FailedCount, c.failedCount);
    EXPECT_EQ(Messages(h), c.messages);
  }
}

// The report lists the failed frequencies, or the last passed one, or one failed line without a measurement.
TEST(C2kBlocking2, ReportsTheFailedFrequencies) {
  const struct {
    const char* name;
    uint8_t executed, call;
    int32_t failed;
    std::vector<std::string> lines;
    // The number of FER lines expected in total, so surplus lines are caught and not just absent
    // ones.
    size_t results;
  } cases[] = {
      {"never run", 0, 0, 0, {"CDMA2000  Receiver Blocking Test"}, 0},
      {"all passed", 1, 1, 0, {"   FER  at  2051 MHz:"}, 1},
      {"two failed", 1, 1, 2, {"   FER  at  2051 MHz:", "   FER  at  2052 MHz:"}, 2},
      {"a stored count past the slots", 1, 1, 99, {"   FER  at  2080 MHz:"}, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.CallEstablished = c.call;
    p.NumberOfFailedSubTests = c.failed;
    // The zeroed block leaves each slot's verdict at failed; the cases check the lines' text and
    // number, not their verdicts.
    M m{};
    m.FerExecuted = c.executed;
    // A different frequency in each slot shows which slot a line came from: 2080 can only be slot
    // 29.
    for (int i = 0; i < c2kblocking2::kSlots; ++i) m.FrequencyList[i] = 2051 + i;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    RecordingCanvas canvas;
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    // The report has a single part. Asking for part 1 must return false and draw nothing, or the
    // line count below would be off.
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    const auto has = [&texts](const std::string& t) { return Has(texts, t); };
    // Built from the defaults and expected in every case, since the header is shown even when
    // nothing was measured.
    EXPECT_TRUE(has("Start-Frequency: 2051 MHz, Stop-Frequency: 2095 MHz, Interferer-Level: -56.0 dBm, "
                    "Interferer-Pathloss 16.8 dB"));
    for (const auto& line : c.lines) EXPECT_TRUE(has(line)) << line;
    // Counts by the start of the text, because the frequency after it varies. A stored count of 99
    // must give 30 lines.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.rfind("   FER  at  ", 0) == 0; }),
              static_cast<long>(c.results));
  }
}

// A demo with a stored scan still ends, passed within the limit.
TEST(C2kBlocking2, DemoEnds) {
  P p = DefaultsAs<P>(Item());
  // DemoResult works out no loop count of its own, so with 45 stored the item ends only because
  // the read step raises the loop counter to 45.
  p.NoOfLoops = 45;
  SequenceHarness h;
  Stage before(Groups(kC2kCell));
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const M m = BlockAs<M>(h.Meas(item));
  EXPECT_LE(m.Fer[0], 10.0);
  EXPECT_EQ(m.FerPassed[0], 1);
  // Ending on 20 shows that the loop step was reached and did not turn back to the call check.
  EXPECT_EQ(StepNumbers(h, item).back(), 20);
  EXPECT_EQ(h.Link().FailedCount, 0);
}

TEST(C2kBlocking2, DialogMatchesThePredefinedTests) {
  const struct {
    const char* name;
    // A value of -1 leaves the list as it opened, and an id of 0 means that nothing is typed.
    int choose;
    int id;
    const char* text;
    // Read before OK, so it shows how the list reacts to the edit itself. Typing -20.6 turns test
    // 1 into test 2 because the two differ only in the FCH level, while the averaging is not
    // compared and keeps test 1.
    int selection;
    int32_t start, stop;
  } cases[] = {
      {"defaults match no test", -1, 0, "", 0, 2051, 2095},
      {"test 6 SR1 upper range", 7, 0, "", 7, 2231, 2255},
      {"-20.6 in the FCH level of test 1 is test 2", 1, 7005, "-20.6", 2, 2051, 2095},
      {"the averaging keeps the test", 1, 7015, "50", 1, 2051, 2095},
      {"a lone minus waits", 1, 25001, "-", 1, 2051, 2095},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    int selection = -1;
    WorkDialog(Item(), params, [&](kav::dlg::DialogSession& s) {
      if (c.choose >= 0) s.Select(26004, c.choose);
      if (c.id != 0) s.SetText(c.id, c.text);
      selection = s.GetSelection(26004);
      // The lone minus is no complete number. It is finished to -44, the level of test 1, before
      // the dialog is closed with OK.
      if (c.id == 25001) s.SetText(25001, "-44");
      s.Click(kav::IDOK);
      return s.Result();
    });
    EXPECT_EQ(selection, c.selection);
    const P p = BlockAs<P>(params);
    // Choosing a test must reach the stored block: entry 7 replaces the default range with 2231 to
    // 2255.
    EXPECT_EQ(p.StartFrequency, c.start);
    EXPECT_EQ(p.StopFrequency, c.stop);
  }
}

// The PN offset is a whole number; a device name of 40 characters keeps the 39 that fit before its terminator,
// while the description takes at most 39.
TEST(C2kBlocking2, DialogStoresTypedEntries) {
  CheckDialogEntries<P>(Item(), {kPnWhole, kNameCut, kDescriptionUpToField});
}

}  // namespace
