// "1xEVDO Call Release" through the item harness: group check, the wait for the open session at its limit and across the tick wrap, the return to a saved group, report, dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"

#include "../common/CdmaTestSupport.h"
#include "EvdoHangupBlocks.h"

namespace {

using namespace cdma::test;

using evdohangup::HangupParams;

std::vector<uint8_t> Params(bool freeResources, uint32_t maximumTime = 5) {
  auto p = kav::test::DefaultsAs<HangupParams>(Item());
  p.FreeResources = freeResources ? 1 : 0;
  p.MaximumTime = maximumTime;
  return BytesOf(p);
}

TEST(EvdoHangup, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "1xEVDO Call Release");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 12);
  std::vector<uint8_t> p(12, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  // The two settings only: the start tick of the last run and the padding stay.
  EXPECT_EQ(p, (std::vector<uint8_t>{0, 0xAB, 0xAB, 0xAB, 5, 0, 0, 0, 0xAB, 0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 2);

  // The start tick is stored between the two settings, not in memory order.
  auto block = BlockAs<HangupParams>(Params(true, 7));
  block.ReleaseStartTime = 4000000000u;
  const auto saved = kav::test::SavedParams(Item(), BytesOf(block));
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"Free_Resources", "Release_Start_Time", "Maximum_Time"}));
  EXPECT_EQ(saved.values, (std::vector<std::string>{"1", "4000000000", "7"}));
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(block), {1, 0});
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"Release_Passed", "Release_Executed"}));
}

// Step 0 runs only on the 1xEV-DO signalling group; -1 is no group even when the tester lacks 1xEV-DO.
TEST(EvdoHangup, RunsOnlyOnThe1xEvdoSignallingGroup) {
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    bool runs;
  } cases[] = {
      {"on the 1xEV-DO group", kEvdo, {}, true},
      {"no call set up", 0, {}, false},
      {"the non-signalling group", kEvdoNSig, {}, false},
      {"a cdma2000 group", kC2kCell, {}, false},
      {"-1 while the tester lacks 1xEV-DO", -1, {SecAddrEVDOSig}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(Groups(c.current, false, -1, c.missing));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(false));
    if (c.runs) h.Expect({Tester("15;SIGN:STAT?", "SOFF")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.runs ? "The Dorn must be in call state to perform this testitem !"
                                  : "This testitem does not support the current instrument state !");
    EXPECT_EQ(StepNumbers(h, item), c.runs ? (std::vector<int>{0, 1}) : (std::vector<int>{0}));
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_EQ(h.Meas(item), (std::vector<uint8_t>{0, 0}));
  }
}

struct WaitCase {
  const char* name;
  std::vector<uint32_t> ticks;             // step 2, then one per evaluation that looks at the clock
  std::vector<std::string> afterRelease;  // the answers of step 3 in turn
  bool passed;
};

// "SOP" passes; "CEST" waits in 100 ms steps until more than "Maximum Time" has passed since the
// release; any other state fails at once.
TEST(EvdoHangup, WaitsForTheOpenSessionUpToTheLimit) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 2000;
  const WaitCase cases[] = {
      {"open session at once", {1000}, {"SOP"}, true},
      {"at the limit the wait goes on", {1000, 3000, 6000}, {"CEST", "CEST", "SOP"}, true},
      {"1 ms over fails", {1000, 3000, 6000, 6001}, {"CEST", "CEST", "CEST"}, false},
      {"across the wrap: at the limit", {nearWrap, nearWrap + 5000}, {"CEST", "SOP"}, true},
      {"across the wrap: 1 ms over", {nearWrap, nearWrap + 5001}, {"CEST"}, false},
      {"signalling on is a failure at once", {1000}, {"SON"}, false},
      {"an empty answer is a failure at once", {1000}, {""}, false},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    Stage before(Groups(kEvdo));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(false));
    std::vector<Exchange> script = {Tester("15;SIGN:STAT?", "CEST"), Tester("15;PROC:SIGN:ACT CREL")};
    for (const std::string& answer : c.afterRelease) script.push_back(Tester("15;SIGN:STAT?", answer));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<int> steps = {0, 1, 2};
    steps.insert(steps.end(), c.afterRelease.size(), 3);
    steps.push_back(4);
    EXPECT_EQ(StepNumbers(h, item), steps);
    ExpectRepeatDelay(h, item, 100, {3});
    EXPECT_EQ(h.Meas(item), (std::vector<uint8_t>{c.passed, 1}));
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(BlockAs<HangupParams>(h.Params(item)).ReleaseStartTime, c.ticks.front());
    EXPECT_TRUE(h.Dialogs().Log().empty());
  }
}

// Step 4 switches the signal off on request; the answer it looks at is the one of step 3, and only a
// switch recorded this run sends the item back to the saved group.
TEST(EvdoHangup, FreesTheTesterAndReturnsOnlyAfterARecordedSwitch) {
  const struct {
    const char* name;
    bool freeResources;
    const char* lastState;
    bool switched;
    int delayAfter;
    int endAddress;
  } cases[] = {
      {"open session, tester kept", false, "SOP", false, 100, kEvdo},
      {"open session, tester freed: still on the 1xEV-DO group", true, "SOP", false, 100, kEvdo},
      {"signalling off after a recorded switch", false, "SOFF", true, 0, kC2kCell},
      {"signalling off without a switch keeps the group", true, "SOFF", false, 0, kEvdo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(Groups(kEvdo, c.switched, c.switched ? kC2kCell : -1));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    h.Add(Item(), Params(c.freeResources));
    std::vector<Exchange> script = {Tester("15;SIGN:STAT?", "CEST"), Tester("15;PROC:SIGN:ACT CREL"),
                                    Tester("15;SIGN:STAT?", c.lastState)};
    if (c.freeResources) script.push_back(Tester("15;PROC:SIGN:ACT SOFF"));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto& last = h.Steps().back();
    EXPECT_EQ(last.stepNumber, 4);
    EXPECT_TRUE(last.itemDone);
    EXPECT_EQ(last.stepDelay, c.delayAfter);
    EXPECT_EQ(h.Link().CurrentSecAddress, c.endAddress);
    EXPECT_FALSE(h.Link().SystemSwitched);
  }
}

TEST(EvdoHangup, DemoPassesAndCountsOnce) {
  Stage before(Groups(kEvdo));
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), Params(true));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Meas(item), (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(h.Link().FailedCount, 0);
  EXPECT_EQ(StepNumbers(h, item), (std::vector<int>{0, 1, 2, 3, 4}));
}

// One verdict line under the item's test name, then a rule; the texts are the same in both languages.
TEST(EvdoHangup, ReportLineInBothLanguages) {
  const struct {
    const char* name;
    std::vector<uint8_t> meas;
    const char* verdictText;
  } cases[] = {
      {"passed", {1, 1}, "text 483 0 008000 \"passed\""},
      {"failed", {0, 1}, "text 483 0 000080 \"failed\""},
      {"not performed", {1, 0}, "text 452 0 800000 \"not performed\""},
  };
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SequenceHarness h;
      const int item = h.Add(Item(), Params(false));
      h.Meas(item) = c.meas;
      std::vector<std::string> lines;
      for (const std::string& call : h.DrawReport())
        if (call.rfind("text 10 ", 0) == 0 || call.rfind("text 4", 0) == 0 || call.rfind("line 10 ", 0) == 0)
          lines.push_back(call);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), "text 10 0 000000 \"1xEVDO Call Release Test:\"");
      EXPECT_EQ(lines.back(), "line 10 17 640 17");
      if (language == kav::LangEnglish) {
        EXPECT_EQ(lines[1], c.verdictText);
      }
    }
  }
  kav::SetLanguage(kav::LangEnglish);
}

TEST(EvdoHangup, DialogEditsOnlyTheFreeResourcesFlag) {
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    SCOPED_TRACE(language);
    kav::SetLanguage(language);
    ScopedDialogs host;
    std::vector<uint8_t> p = Params(false, 9);
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      // English texts in both languages.
      EXPECT_EQ(s.Model().Caption(), "Call Release Configuration");
      EXPECT_EQ(s.GetText(6002), "Free all Dorn resources");
      EXPECT_EQ(s.GetText(kav::IDCANCEL), "Cancel");
      EXPECT_FALSE(s.GetCheck(6002));
      s.SetCheck(6002, true);
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, Params(true, 9));

    const std::vector<uint8_t> kept = p;
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.SetCheck(6002, false);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, kept);
  }
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
