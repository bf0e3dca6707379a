// "CDMA 2000 Call Release" through the item harness: group check, the release wait at its limit and across the tick wrap, notices, the return after a fallback handoff, freeing one or both systems, demo, report, dialog.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"

#include "../common/CdmaTestSupport.h"
#include "C2kHangupBlocks.h"

namespace {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::SequenceHarness;
using namespace cdma::test;

using c2khangup::HangupMeas;
using c2khangup::HangupParams;

std::vector<uint8_t> Params(int32_t releaseType, bool freeResources = false, uint32_t maximumTime = 5) {
  auto p = kav::test::DefaultsAs<HangupParams>(Item());
  p.ReleaseType = releaseType;
  p.FreeDornResources = freeResources ? 1 : 0;
  p.MaximumTime = maximumTime;
  return BytesOf(p);
}

std::string Prefixed(int address, const char* command) { return std::to_string(address) + ";" + command; }

// The notices the run showed (their picture) and hid (-1).
void RecordNotices(SequenceHarness& h, std::vector<int>& events) {
  h.Port().SetHandler(kav::UM_SHOW_NOTICE, [&events](kav::WPARAM w, kav::LPARAM l) {
    EXPECT_EQ(*reinterpret_cast<const std::string*>(w), "Please release the call on your phone !");
    events.push_back(static_cast<int>(l));
    return kav::LRESULT{0};
  });
  h.Port().SetHandler(kav::UM_HIDE_NOTICE, [&events](kav::WPARAM, kav::LPARAM) {
    events.push_back(-1);
    return kav::LRESULT{0};
  });
}

TEST(C2kHangup, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "CDMA 2000 Call Release");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 12);
  std::vector<uint8_t> p(12, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(p, (std::vector<uint8_t>{1, 0xAB, 0xAB, 0xAB, 1, 0, 0, 0, 20, 0, 0, 0}));
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 8);

  const auto saved = kav::test::SavedParams(Item(), Params(0, true, 7));
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"Free_Dorn_Resources", "Release_Type", "Maximum_Time"}));
  EXPECT_EQ(saved.values, (std::vector<std::string>{"1", "0", "7"}));
  HangupMeas m{};
  m.ReleaseExecuted = 1;
  m.ReleaseStartTime = 4000000000u;
  const auto meas = kav::test::SavedMeas(Item(), Params(1), BytesOf(m));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"Release_Passed", "Release_Executed", "Release_Start_Time"}));
  EXPECT_EQ(meas.values, (std::vector<std::string>{"0", "1", "4000000000"}));
}

// Step 0 runs only on a cdma2000 signalling group; -1 is no group even when the tester lacks one.
TEST(C2kHangup, RunsOnlyOnACdma2000Group) {
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    bool runs;
  } cases[] = {
      {"cellular", kC2kCell, {}, true},
      {"PCS", kC2kPcs, {}, true},
      {"450", kC2k450, {}, true},
      {"IMT-2000", kC2kImt, {}, true},
      {"no call set up", 0, {}, false},
      {"1xEV-DO", kEvdo, {}, false},
      {"GSM", kGsm900, {}, false},
      {"-1 while the tester lacks the 450 group", -1, {SecAddrCDMA2K450Sig}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(Groups(c.current, false, -1, c.missing));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(1));
    if (c.runs) h.Expect({Tester(Prefixed(c.current, "SIGN:STAT?"), "ALER")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.runs ? "The Dorn must be in call state to perform this testitem !"
                                  : "This testitem does not support the current instrument state !");
    EXPECT_EQ(StepNumbers(h, item), c.runs ? (std::vector<int>{0, 1}) : (std::vector<int>{0}));
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_EQ(BlockAs<HangupMeas>(h.Meas(item)).ReleaseExecuted, 0);
  }
}

// "REG" passes; "CEST" waits in 100 ms steps until more than "Maximum Time" has passed since the release;
// any other state fails at once. Every verdict hides the notice.
TEST(C2kHangup, WaitsForTheRegistrationUpToTheLimit) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 2000;
  const struct {
    const char* name;
    int32_t releaseType;
    uint32_t maximumTime;
    std::vector<uint32_t> ticks;  // the release, then one per "CEST" judged
    std::vector<std::string> answers;
    bool passed;
  } cases[] = {
      {"tester: registered at once", 1, 5, {1000}, {"REG"}, true},
      {"tester: at the limit the wait goes on", 1, 5, {1000, 3000, 6000}, {"CEST", "CEST", "REG"}, true},
      {"tester: 1 ms over fails", 1, 5, {1000, 6001}, {"CEST"}, false},
      {"tester: across the wrap at the limit", 1, 5, {nearWrap, nearWrap + 5000}, {"CEST", "REG"}, true},
      {"tester: across the wrap 1 ms over", 1, 5, {nearWrap, nearWrap + 5001}, {"CEST"}, false},
      {"tester: signalling on is no registration", 1, 5, {1000}, {"SON"}, false},
      {"tester: 0 s, 1 ms later fails", 1, 0, {1000, 1001}, {"CEST"}, false},
      {"phone: registered after a wait", 0, 5, {1000, 2000}, {"CEST", "REG"}, true},
      {"phone: never released", 0, 5, {1000, 6001}, {"CEST"}, false},
      {"another release type is the tester's", 7, 5, {1000}, {"REG"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    Stage before(Groups(kC2kCell));
    SequenceHarness h;
    std::vector<int> notices;
    RecordNotices(h, notices);
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(c.releaseType, false, c.maximumTime));
    std::vector<Exchange> script = {Tester("10;SIGN:STAT?", "CEST")};
    if (c.releaseType != 0) script.push_back(Tester("10;PROC:SIGN:ACT CREL"));
    for (const std::string& answer : c.answers) script.push_back(Tester("10;SIGN:STAT?", answer));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<int> steps = {0, 1, 2};
    steps.insert(steps.end(), c.answers.size(), 3);
    steps.push_back(4);
    EXPECT_EQ(StepNumbers(h, item), steps);
    for (const auto& s : h.Steps())
      if (s.itemIndex == item && s.stepNumber == 3 && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 100);
      }
    const auto m = BlockAs<HangupMeas>(h.Meas(item));
    EXPECT_EQ(m.ReleasePassed, c.passed ? 1 : 0);
    EXPECT_EQ(m.ReleaseExecuted, 1);
    EXPECT_EQ(m.ReleaseStartTime, c.ticks.front());
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(notices, c.releaseType == 0 ? (std::vector<int>{4, -1}) : (std::vector<int>{-1}));
    EXPECT_EQ(h.Link().CurrentSecAddress, kC2kCell);
  }
}

// After a handoff with fallback: the release goes to the switched system, which has until "Maximum Time"
// to report its signalling off; then "REG" or "SON" in the saved group passes within the same limit.
// Freeing the tester switches off the switched system too when it never reported, then the saved group.
TEST(C2kHangup, ReturnsToTheSavedGroupAfterAFallbackHandoff) {
  const struct {
    const char* name;
    bool freeResources;
    std::vector<uint32_t> ticks;  // the start at step 9, then one per state judged against the limit
    std::vector<std::string> switched;
    int judgedAt;  // the group step 11 asks
    std::vector<std::string> saved;
    bool passed;
    std::vector<std::string> freeing;
    int endAddress;
    bool endSwitched;
  } cases[] = {
      {"registered in the saved group", false, {1000}, {"SOFF"}, kC2kCell, {"REG"}, true, {}, kC2kCell, false},
      {"signalling on counts as back", true, {1000, 2000}, {"CEST", "SOFF"}, kC2kCell, {"SON"}, true,
       {"10;PROC:SIGN:ACT SOFF"}, 0, false},
      {"not registered in time", false, {1000, 6001}, {"SOFF"}, kC2kCell, {"ALER"}, false, {}, kC2kCell, false},
      {"no signalling off in time, kept", false, {1000, 6001, 6001}, {"CEST"}, kC2kPcs, {"CEST"}, false, {},
       kC2kPcs, true},
      {"no signalling off in time, both freed", true, {1000, 6001, 6001}, {"CEST"}, kC2kPcs, {"CEST"}, false,
       {"11;PROC:SIGN:ACT SOFF", "10;PROC:SIGN:ACT SOFF"}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    Stage before(Groups(kC2kPcs, true, kC2kCell));
    SequenceHarness h;
    std::vector<int> notices;
    RecordNotices(h, notices);
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(1, c.freeResources));
    std::vector<Exchange> script = {Tester("11;SIGN:STAT?", "CEST"), Tester("11;PROC:SIGN:ACT CREL")};
    for (const std::string& answer : c.switched) script.push_back(Tester("11;SIGN:STAT?", answer));
    for (const std::string& answer : c.saved) script.push_back(Tester(Prefixed(c.judgedAt, "SIGN:STAT?"), answer));
    for (const std::string& command : c.freeing) script.push_back(Tester(command));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<int> steps = {0, 1, 2};
    steps.insert(steps.end(), c.switched.size(), 10);
    steps.insert(steps.end(), c.saved.size(), 11);
    steps.push_back(12);
    EXPECT_EQ(StepNumbers(h, item), steps);
    const auto m = BlockAs<HangupMeas>(h.Meas(item));
    EXPECT_EQ(m.ReleasePassed, c.passed ? 1 : 0);
    EXPECT_EQ(m.ReleaseExecuted, 1);
    EXPECT_EQ(m.ReleaseStartTime, c.ticks.front());
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(h.Link().CurrentSecAddress, c.endAddress);
    EXPECT_EQ(h.Link().SystemSwitched, c.endSwitched);
    EXPECT_EQ(h.Link().SavedSecAddress, kC2kCell);
    EXPECT_EQ(notices, (std::vector<int>{-1}));
    EXPECT_TRUE(h.Steps().back().itemDone);
  }
}

// The demo passes once on either path (the TDMA release's demo); after a fallback it returns to the saved group.
TEST(C2kHangup, DemoPassesOnceOnEitherPath) {
  for (bool switched : {false, true}) {
    SCOPED_TRACE(switched ? "after a fallback handoff" : "straight");
    Stage before(Groups(switched ? kC2kPcs : kC2kCell, switched, switched ? kC2kCell : -1));
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(1, true));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<HangupMeas>(h.Meas(item));
    EXPECT_EQ(m.ReleasePassed, 1);
    EXPECT_EQ(m.ReleaseExecuted, 1);
    EXPECT_EQ(h.Link().PassedCount, 1);
    EXPECT_EQ(h.Link().FailedCount, 0);
    EXPECT_EQ(h.Link().CurrentSecAddress, 0);
    EXPECT_FALSE(h.Link().SystemSwitched);
    EXPECT_EQ(StepNumbers(h, item), switched ? (std::vector<int>{0, 1, 2, 10, 11, 12}) : (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

// The report is the TDMA release's, with "Call Release Test:" from this library's own table.
TEST(C2kHangup, ReportLineInBothLanguages) {
  for (const auto& [language, title] : {std::pair{kav::LangEnglish, "Call Release Test:"},
                                        std::pair{kav::LangGerman, "Rufabbau Test:"}}) {
    kav::SetLanguage(language);
    for (uint8_t executed : {0, 1}) {
      SCOPED_TRACE(executed);
      SequenceHarness h;
      const int item = h.Add(Item(), Params(1));
      HangupMeas m{};
      m.ReleasePassed = 0;
      m.ReleaseExecuted = executed;
      h.Meas(item) = BytesOf(m);
      std::vector<std::string> lines;
      for (const std::string& call : h.DrawReport())
        if (call.rfind("text 10 ", 0) == 0 || call.rfind("text 4", 0) == 0 || call.rfind("line 10 ", 0) == 0)
          lines.push_back(call);
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines.front(), std::string("text 10 0 000000 \"") + title + "\"");
      EXPECT_EQ(lines.back(), "line 10 17 640 17");
      if (language == kav::LangEnglish) {
        EXPECT_EQ(lines[1], executed ? "text 483 0 000080 \"failed\"" : "text 452 0 800000 \"not performed\"");
      }
    }
  }
  kav::SetLanguage(kav::LangEnglish);
}

// The three settings, "Maximum Time" as a whole number; a text that is none keeps the dialog open, and
// Cancel changes nothing.
TEST(C2kHangup, DialogEditsTheThreeSettings) {
  const struct {
    const char* name;
    int language;
    const char* caption;
    const char* fromTester;
  } languages[] = {{"English", kav::LangEnglish, "Call Release Configuration", "Release from Testset Dorn"},
                   {"German", kav::LangGerman, "Konfiguration des Rufabbaus", "Rufabbau vom Dorn"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.name);
    kav::SetLanguage(l.language);
    ScopedDialogs host;
    std::vector<uint8_t> p = Params(0, true, 20);
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), l.caption);
      EXPECT_EQ(s.GetSelection(6000), 0);
      EXPECT_TRUE(s.GetCheck(6002));
      s.Select(6000, 1);
      EXPECT_EQ(s.GetText(6000), l.fromTester);
      s.SetCheck(6002, false);
      s.SetText(9031, "2.5");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(9031, "45");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, Params(1, false, 45));

    const std::vector<uint8_t> kept = p;
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.SetText(9031, "3");
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, kept);
  }
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
