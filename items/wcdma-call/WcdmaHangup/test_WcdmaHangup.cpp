// "WCDMA Call Release" and "HSDPA Call Release" (one source, two libraries) through the item harness: blocks, steps, waits, notices, report, dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../common/CallReleaseBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"

namespace {

using kav::test::Exchange;
using kav::test::LoadedItem;
using kav::test::SequenceHarness;
using kav::test::Tester;
using kav::wcdma::HsdpaReleaseParams;
using kav::wcdma::ReleaseMeas;
using kav::wcdma::WcdmaReleaseParams;

constexpr int kWcdma = 8;  // the WCDMA signalling group's address in these runs
constexpr int kGsm900 = 3;

const LoadedItem& Wcdma() { return kav::test::Item(); }
// Loaded from its own library by path, while the WCDMA item is the one the harness supplies by
// default.
const LoadedItem& Hsdpa() { return kav::test::RequireItem(kav::test::TestItemPath("HsdpaHangup")); }

// The parameter block of either library, by key through the item's own store.
std::vector<uint8_t> Params(const LoadedItem& item, bool freeResources, uint32_t maximumTime, int releaseType = 1) {
  std::vector<uint8_t> p = item.DefaultParams();
  std::vector<std::pair<std::string, std::string>> values = {{"Free Dorn Resources", freeResources ? "1" : "0"},
                                                             {"Maximum Time", std::to_string(maximumTime)}};
  // The item is recognised by its address, so callers must pass the very reference that Wcdma()
  // returns. The HSDPA block has no such key.
  if (&item == &Wcdma()) values.push_back({"Release Type", std::to_string(releaseType)});
  kav::test::SetParams(item, p, values);
  return p;
}

TEST(CallRelease, BlocksKeysAndDefaults) {
  const struct {
    const char* name;
    const LoadedItem& item;
    int paramSize;
    std::vector<std::string> tags, values;
  } cases[] = {
      {"WCDMA Call Release", Wcdma(), 12, {"Free_Dorn_Resources", "Release_Type", "Maximum_Time"}, {"1", "1", "20"}},
      {"HSDPA Call Release", Hsdpa(), 8, {"Free_Dorn_Resources", "Maximum_Time"}, {"1", "20"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.item.Name(), c.name);
    // Twelve bytes are the flag with its three-byte gap and two 4-byte values; without the release
    // type eight remain.
    EXPECT_EQ(c.item.Item()->GetInitParamSize(), c.paramSize);
    // The gap is not written: bytes 1 to 3 keep what the block held.
    std::vector<uint8_t> p(c.paramSize, 0xAB);
    c.item.Item()->LoadDefaults(p.data());
    EXPECT_EQ(p[1], 0xAB);
    const auto saved = kav::test::SavedParams(c.item, p);
    EXPECT_EQ(saved.tags, c.tags);
    EXPECT_EQ(saved.values, c.values);
    EXPECT_EQ(c.item.Item()->GetMeasDataSize(p.data()), 8);
    // The start tick is chosen above 2147483647, so that a key written as a signed number would
    // come out negative and fail the comparison below.
    ReleaseMeas m{1, 1, {0, 0}, 4000000000u};
    const auto meas = kav::test::SavedMeas(c.item, p, kav::test::BytesOf(m));
    EXPECT_EQ(meas.tags, (std::vector<std::string>{"Release_Passed", "Release_Executed", "Release_Start_Time"}));
    EXPECT_EQ(meas.values, (std::vector<std::string>{"1", "1", "4000000000"}));
    // Neither item has a description field, so null is the expected answer and not an empty
    // string.
    EXPECT_EQ(c.item.Item()->GetDescription(p.data()), nullptr);
  }
}

struct RunCase {
  const char* name;
  bool hsdpa;
  int current;                 // CurrentSecAddress the call set-up leaves
  // One case puts -1 both here and in the current address: the two are equal and the run is still
  // refused, so a match alone is not enough.
  int wcdmaGroup;              // the table's WCDMA signalling entry
  int releaseType;             // WCDMA only
  bool freeResources;
  uint32_t maximumTime;
  std::vector<uint32_t> ticks;  // the release start, then one per evaluation that reads the clock
  std::vector<Exchange> script;
  // A 3 that appears more than once is the wait polling again. A run refused at the group check
  // lists only 0, and one refused for lack of a call lists 0 and 1.
  std::vector<int> steps;
  // Both are 0 when the release was not started. A release that ended wrongly or took too long is
  // executed but not passed, and counts as one failure.
  std::vector<uint8_t> verdict;  // ReleasePassed, ReleaseExecuted
  int passed, failed;
  std::string message;               // the one message box, or none
  std::vector<int> notices;          // shown (picture) and hidden (-1), in order
  // 0 when the resources were freed, otherwise the address the set-up left.
  int endAddress;
};

// Repeats one query once for each answer, so the number of answers is also the number of polls the
// item is expected to make.
std::vector<Exchange> Polls(const std::string& query, std::vector<std::string> answers) {
  std::vector<Exchange> script;
  for (const std::string& a : answers) script.push_back(Tester(query, a));
  return script;
}

// A run after a stand-in call set-up: the group check, the state before, the release, the wait with its
// limit (1 ms over and across the tick wrap), the verdict word, and the signalling switched off or kept.
TEST(CallRelease, ReleasesAndWaitsForTheReleasedState) {
  const std::string w = std::to_string(kWcdma) + ";SIGN:STAT?";
  // The HSDPA item asks for the packet state instead. There PEST means connected and ATT released,
  // and the answers CEST and REG, which count for the WCDMA item, must not be accepted.
  const std::string hq = std::to_string(kWcdma) + ";SIGN:PSW:STAT?";
  const Exchange crel = Tester("8;PROC:SIGN:ACT CREL"), prel = Tester("8;PROC:SIGN:PSW:ACT PREL"),
                 soff = Tester("8;PROC:SIGN:ACT SOFF");
  // The start lies 1000 ms before the largest tick, so adding 1001 wraps to 0. The unsigned
  // difference 0 - nearWrap is still 1001, one more than the limit of one second, and the wait
  // must end.
  const uint32_t nearWrap = 0xFFFFFFFFu - 1000;
  const std::string wrongState = "This testitem does not support the current instrument state !";
  const std::string notInCall = "The Dorn must be in call state to perform this testitem !";
  // The limit itself still belongs to the wait: started at 1000 with 2 seconds allowed, tick 3000
  // (2000 ms gone) polls again and tick 3001 fails. The notice list shows that a timed-out wait
  // leaves the phone's notice on the screen, while an answer with another state hides it.
  const RunCase cases[] = {
      {"WCDMA from the tester, freed", false, kWcdma, kWcdma, 1, true, 20, {1000},
       Polls(w, {"CEST"}) + std::vector<Exchange>{crel} + Polls(w, {"REG"}) + std::vector<Exchange>{soff},
       {0, 1, 2, 3, 4}, {1, 1}, 1, 0, "", {-1}, 0},
      {"WCDMA kept: no SOFF, group stays", false, kWcdma, kWcdma, 1, false, 20, {1000},
       Polls(w, {"CEST"}) + std::vector<Exchange>{crel} + Polls(w, {"CEST", "CEST", "REG"}),
       {0, 1, 2, 3, 3, 3, 4}, {1, 1}, 1, 0, "", {-1}, kWcdma},
      {"WCDMA from the phone: notice 20 with picture 4, no command", false, kWcdma, kWcdma, 0, true, 20, {1000},
       Polls(w, {"CEST", "CEST", "REG"}) + std::vector<Exchange>{soff}, {0, 1, 2, 3, 3, 4}, {1, 1}, 1, 0, "",
       {4, -1}, 0},
      {"another end state fails", false, kWcdma, kWcdma, 1, false, 20, {1000},
       Polls(w, {"CEST"}) + std::vector<Exchange>{crel} + Polls(w, {"SYNC"}), {0, 1, 2, 3, 4}, {0, 1}, 0, 1, "",
       {-1}, kWcdma},
      {"at the limit the wait goes on", false, kWcdma, kWcdma, 1, false, 2, {1000, 3000, 3000},
       Polls(w, {"CEST"}) + std::vector<Exchange>{crel} + Polls(w, {"CEST", "CEST", "REG"}),
       {0, 1, 2, 3, 3, 3, 4}, {1, 1}, 1, 0, "", {-1}, kWcdma},
      {"1 ms over fails, the phone's notice stays, resources freed", false, kWcdma, kWcdma, 0, true, 2,
       {1000, 3000, 3001}, Polls(w, {"CEST", "CEST", "CEST"}) + std::vector<Exchange>{soff}, {0, 1, 2, 3, 3, 4},
       {0, 1}, 0, 1, "", {4}, 0},
      {"across the tick wrap: 1 ms over", false, kWcdma, kWcdma, 1, false, 1, {nearWrap, nearWrap + 1001},
       Polls(w, {"CEST"}) + std::vector<Exchange>{crel} + Polls(w, {"CEST"}), {0, 1, 2, 3, 4}, {0, 1}, 0, 1, "", {},
       kWcdma},
      {"Maximum Time 0 fails at the first connected answer", false, kWcdma, kWcdma, 1, false, 0, {1000, 1001},
       Polls(w, {"CEST"}) + std::vector<Exchange>{crel} + Polls(w, {"CEST"}), {0, 1, 2, 3, 4}, {0, 1}, 0, 1, "", {},
       kWcdma},
      // A wait of the longest time the dialog takes still ends: its milliseconds exceed 32 bits
      // as a product of 32-bit numbers, not as the limit compared here.
      {"the longest wait times out, not at once", false, kWcdma, kWcdma, 1, false, kav::wcdma::kMaxReleaseSeconds,
       {0, 1000000, 4294967001u}, Polls(w, {"CEST"}) + std::vector<Exchange>{crel} + Polls(w, {"CEST", "CEST"}),
       {0, 1, 2, 3, 3, 4}, {0, 1}, 0, 1, "", {}, kWcdma},
      {"WCDMA not in call", false, kWcdma, kWcdma, 1, true, 20, {}, Polls(w, {"REG"}), {0, 1}, {0, 0}, 0, 0,
       notInCall, {}, kWcdma},
      {"no call set up (0)", false, 0, kWcdma, 1, true, 20, {}, {}, {0}, {0, 0}, 0, 0, wrongState, {}, 0},
      {"a GSM group", false, kGsm900, kWcdma, 1, true, 20, {}, {}, {0}, {0, 0}, 0, 0, wrongState, {}, kGsm900},
      {"WCDMA group not installed, address -1", false, -1, -1, 1, true, 20, {}, {}, {0}, {0, 0}, 0, 0, wrongState,
       {}, -1},
      {"HSDPA released to ATT, freed", true, kWcdma, kWcdma, 1, true, 20, {1000},
       Polls(hq, {"PEST"}) + std::vector<Exchange>{prel} + Polls(hq, {"PEST", "ATT"}) + std::vector<Exchange>{soff},
       {0, 1, 2, 3, 3, 4}, {1, 1}, 1, 0, "", {-1}, 0},
      {"HSDPA: REG is no released state", true, kWcdma, kWcdma, 1, false, 20, {1000},
       Polls(hq, {"PEST"}) + std::vector<Exchange>{prel} + Polls(hq, {"REG"}), {0, 1, 2, 3, 4}, {0, 1}, 0, 1, "",
       {-1}, kWcdma},
      {"HSDPA: a voice call is no packet connection", true, kWcdma, kWcdma, 1, true, 20, {}, Polls(hq, {"CEST"}),
       {0, 1}, {0, 0}, 0, 0, notInCall, {}, kWcdma},
      {"HSDPA in a GSM group", true, kGsm900, kWcdma, 1, true, 20, {}, {}, {0}, {0, 0}, 0, 0, wrongState, {},
       kGsm900},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedItem& item = c.hsdpa ? Hsdpa() : Wcdma();
    // Runs that are refused before the release list no ticks, and the clock then holds a single
    // zero.
    kav::test::ScriptedClock clock(c.ticks.empty() ? std::vector<uint32_t>{0} : c.ticks);
    // Both groups are in the table, so the GSM case has an address that is installed and yet not
    // the one the item needs.
    auto setup = kav::test::GroupsStandIn("WCDMA Call Setup", {{SecAddrWCDMASig, c.wcdmaGroup}, {SecAddrGSM900Sig, kGsm900}},
                                          c.current);
    // Placed behind the item to show that the sequence gets to its end also after a stop message.
    kav::test::Marker end("Test End");
    SequenceHarness h;
    // Attached before the run, since it records the notices as they are shown and hidden.
    kav::test::NoticeRecorder notices(h.Port());
    h.Add(&setup, nullptr, {});
    const int index = h.Add(item, Params(item, c.freeResources, c.maximumTime, c.releaseType));
    h.Add(&end, nullptr, {});
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();

    EXPECT_EQ(kav::test::StepNumbers(h, index), c.steps);
    const auto m = kav::test::BlockAs<ReleaseMeas>(h.Meas(index));
    EXPECT_EQ((std::vector<uint8_t>{m.ReleasePassed, m.ReleaseExecuted}), c.verdict);
    // More than two steps means that step 2 was reached, which starts the release and stores the
    // first tick of the case.
    if (c.steps.size() > 2) {
      EXPECT_EQ(m.ReleaseStartTick, c.ticks.front());
    }
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    EXPECT_EQ(h.Link().FailedCount, c.failed);
    // Polls are recognised by their repeat result, and each one must ask for a pause of 100 ms.
    for (const auto& s : h.Steps())
      if (s.itemIndex == index && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 100);
      }
    const auto shown = h.Dialogs().Log();
    EXPECT_EQ(end.runs, 1);
    if (c.message.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.message);
      // A refused run must leave for the test end and not simply go on with its next step.
      EXPECT_EQ(kav::test::LastStepOf(h, item.Name()).stepResult, StepToTestEnd);
    }
    EXPECT_EQ(notices.events, c.notices);
    for (const std::string& t : notices.texts) EXPECT_EQ(t, "Please release the call on your phone !");
    EXPECT_EQ(h.Link().CurrentSecAddress, c.endAddress);
  }
}

TEST(CallRelease, DemoPassesAndHidesTheNotice) {
  for (const LoadedItem* item : {&Wcdma(), &Hsdpa()}) {
    SCOPED_TRACE(item->Name());
    auto setup = kav::test::GroupsStandIn("WCDMA Call Setup", {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&setup, nullptr, {});
    // Release type 0 is the one where the phone's user is asked to hang up, so the WCDMA run has a
    // notice that the demo must also take away. The HSDPA item ignores this argument.
    const int index = h.Add(*item, Params(*item, true, 20, 0));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = kav::test::BlockAs<ReleaseMeas>(h.Meas(index));
    EXPECT_EQ(m.ReleasePassed, 1);
    EXPECT_EQ(m.ReleaseExecuted, 1);
    EXPECT_EQ(h.Link().PassedCount, 1);
    EXPECT_EQ(kav::test::StepNumbers(h, index), (std::vector<int>{0, 1, 2, 3, 4}));
    int hides = 0;
    // The comparison adds 1 for each hide message in the log, and the expected total is exactly
    // one.
    for (const auto& r : h.Port().Log()) hides += r.message == kav::UM_HIDE_NOTICE;
    EXPECT_EQ(hides, 1);
  }
}

// The test name, one verdict line ("passed", "failed", "not performed") and a rule across the report.
TEST(CallRelease, ReportLine) {
  // The executed flag separates the last two cases: with ReleasePassed 0 in both, 1 gives "failed"
  // and 0 gives "not performed".
  const struct {
    const char* name;
    ReleaseMeas meas;
    const char* verdict;
  } cases[] = {
      {"passed", {1, 1, {}, 0}, "passed"},
      {"failed", {0, 1, {}, 0}, "failed"},
      {"not performed", {0, 0, {}, 0}, "not performed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const LoadedItem* item : {&Wcdma(), &Hsdpa()}) {
      SequenceHarness h;
      const int index = h.Add(*item, item->DefaultParams());
      // The result block is written directly without a run, so the report is tested on its own.
      h.Meas(index) = kav::test::BytesOf(c.meas);
      const auto calls = h.DrawReport();
      EXPECT_EQ(kav::test::ReportTexts(calls), (std::vector<std::string>{"Call Release Test:", c.verdict}));
      const auto lines = kav::test::ReportLines(calls);
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // last entry begins with "line ".
      EXPECT_EQ(lines.back().rfind("line ", 0), 0u) << lines.back();
    }
  }
}

// The dialog: radios (WCDMA only), the check box, the time typed with decimals and stored in whole seconds up
// to what the tick count can measure; OK stores, Cancel keeps; both languages.
TEST(CallRelease, Dialog) {
  {
    kav::test::ScopedDialogs host;
    std::vector<uint8_t> p = Params(Wcdma(), true, 20, 1);
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Call Release Configuration");
      EXPECT_EQ(s.GetSelection(6000), 1);
      EXPECT_TRUE(s.GetCheck(6002));
      EXPECT_EQ(s.GetText(9031), "20");
      EXPECT_EQ(s.GetText(kav::IDCANCEL), "Cancel");
      s.Select(6000, 0);
      s.SetCheck(6002, false);
      // The upper bound follows from the 32-bit tick difference, which ends at 4294967295 ms:
      // 4294967 seconds are 4294967000 ms and fit, while 4294968 would not. A refused value keeps
      // the dialog open, so the loop can go on to the next one.
      for (const char* refused : {"-1", "-0.5", "4294968", "x"}) {
        s.SetText(9031, refused);
        s.Click(kav::IDOK);
        EXPECT_FALSE(s.Ended()) << refused;
      }
      s.SetText(9031, "4294967.9");  // a fraction is cut toward zero
      s.Click(kav::IDOK);
      return s.Result();
    });
    Wcdma().Item()->ConfigureTest(p.data());
    const auto b = kav::test::BlockAs<WcdmaReleaseParams>(p);
    EXPECT_EQ(b.ReleaseType, 0);
    EXPECT_EQ(b.FreeResources, 0);
    EXPECT_EQ(b.MaximumTime, 4294967u);
  }
  {
    kav::test::ScopedDialogs host;
    std::vector<uint8_t> p = Params(Hsdpa(), false, 7);
    const std::vector<uint8_t> kept = p;
    // The language is global and must be set before the dialog is built. It goes back to English
    // after the dialog, because other tests compare English texts.
    kav::SetLanguage(kav::LangGerman);
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Konfiguration des Rufabbaus");
      // The radio group does not exist in the HSDPA dialog at all, as its block has no release
      // type to bind to.
      EXPECT_EQ(s.Model().Find(6000), nullptr);
      EXPECT_EQ(s.GetText(6002), "Alle Dorn Resourcen freigeben");
      EXPECT_EQ(s.GetText(kav::IDCANCEL), "Abbruch");
      s.SetCheck(6002, true);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Hsdpa().Item()->ConfigureTest(p.data());
    kav::SetLanguage(kav::LangEnglish);
    // The whole block is compared, so the check box changed before Cancel must not have reached
    // it.
    EXPECT_EQ(p, kept);
    EXPECT_EQ(kav::test::BlockAs<HsdpaReleaseParams>(p).MaximumTime, 7u);
  }
}

}  // namespace
