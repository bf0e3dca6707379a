// "TDMA IS136 Call Release" through the item harness: group check, the release wait at its limit and across the tick wrap, notices, the return after a fallback handoff, freeing the tester, demo, report, dialog.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "ReleaseTest.h"
#include "TdmaItemTest.h"
#include "kav/DialogModel.h"

#include "TdmaHangupBlocks.h"

namespace {

using namespace kav::test::tdma;
using kav::test::release::Params;
using tdmahangup::HangupMeas;

// Stands in for the call setup and handoff before the release: the groups (those in `missing` -1), the call on
// `current`, a fallback recorded or not.
class ReleaseStage : public Stage {
public:
  explicit ReleaseStage(int current, bool switched = false, int saved = -1, std::vector<int> missing = {})
      : Stage(current, std::move(missing), [switched, saved](SubModuleLink& l) {
          l.SystemSwitched = switched;
          l.SavedSecAddress = saved;
        }) {}
};

TEST(TdmaHangup, NameSizesDefaultsAndKeys) { kav::test::release::ExpectBlocksAndKeys("TDMA IS136 Call Release"); }

// Step 0 runs only on an IS-136 signalling group: never on no group, AMPS after a handoff there, or -1.
TEST(TdmaHangup, RunsOnlyOnAnIs136Group) {
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    bool runs;
  } cases[] = {
      {"800 MHz group", kIs800, {}, true},
      {"1900 MHz group", kIs1900, {}, true},
      {"no call set up", 0, {}, false},
      {"AMPS after a handoff", kAmps, {}, false},
      {"-1 while the tester lacks both IS-136 groups", -1, {SecAddrIS136800Sig, SecAddrIS1361900Sig}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseStage before(c.current, false, -1, c.missing);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(1));
    // Any state but an established call stops the item at step 1.
    if (c.runs) h.Expect({Tester(std::to_string(c.current) + ";SIGN:STAT?", "REG")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.runs ? "The Dorn must be in call state to perform this testitem !"
                                  : "This testitem does not support the current instrument state !");
    EXPECT_EQ(StepNumbers(h, item), c.runs ? (std::vector<int>{0, 1}) : (std::vector<int>{0}));
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_EQ(BlockAs<HangupMeas>(h.Meas(item)).ReleaseExecuted, 0);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
  }
}

// "REG" passes; "CEST" waits in 100 ms steps until more than "Maximum Time" has passed since the release;
// any other state fails at once. The notice (picture 4, only when released on the phone) is hidden when the
// call is gone, and stays up when it never went.
TEST(TdmaHangup, WaitsForTheRegistrationUpToTheLimit) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 2000;
  ReleaseStage before(kIs800);
  kav::test::release::ExpectWaits(
      {
          {"tester: registered at once", 1, 5, {1000}, {"REG"}, true, {-1}},
          {"tester: at the limit the wait goes on", 1, 5, {1000, 3000, 6000}, {"CEST", "CEST", "REG"}, true, {-1}},
          {"tester: 1 ms over fails", 1, 5, {1000, 6001}, {"CEST"}, false, {}},
          {"tester: across the wrap at the limit", 1, 5, {nearWrap, nearWrap + 5000}, {"CEST", "REG"}, true, {-1}},
          {"tester: across the wrap 1 ms over", 1, 5, {nearWrap, nearWrap + 5001}, {"CEST"}, false, {}},
          {"tester: straight to signalling off fails", 1, 5, {1000}, {"SOFF"}, false, {-1}},
          {"tester: 0 s, 1 ms later fails", 1, 0, {1000, 1001}, {"CEST"}, false, {}},
          {"tester: 0 s, same millisecond waits", 1, 0, {1000, 1000}, {"CEST", "REG"}, true, {-1}},
          {"phone: notice until the call is gone", 0, 5, {1000, 2000}, {"CEST", "REG"}, true, {4, -1}},
          {"phone: gone to signalling off", 0, 5, {1000}, {"SOFF"}, false, {4, -1}},
          {"phone: never released, the notice stays", 0, 5, {1000, 6001}, {"CEST"}, false, {4}},
      },
      before, kIs800, [](int32_t type) { return type == 1; });
}

// After a handoff with fallback the release goes to the target group; the item waits there for the
// signalling off (up to the silent bound), goes back to the saved group and waits up to "Maximum Time" from the
// release for the registration there. Freeing the tester follows a failure too.
TEST(TdmaHangup, ReturnsToTheSavedGroupAfterAFallbackHandoff) {
  const std::vector<std::string> freed = {"21;PROC:SIGN:ACT SOFF"};
  ReleaseStage before(kIs1900, true, kIs800);
  kav::test::release::ExpectFallbacks(
      {
          {"registered back in the 800 MHz group", false, {1000}, {"SOFF"}, kIs800, {"REG"}, true, {}, kIs800, false},
          {"long wait for signalling off, then registered", false, {1000, 2000}, {"CEST", "REG", "REG", "SOFF"}, kIs800,
           {"SON", "REG"}, true, {}, kIs800, false},
          {"not registered in time, tester freed", true, {1000, 6001}, {"SOFF"}, kIs800, {"SON"}, false, freed, 0, false},
          {"registered, tester freed in the saved group", true, {1000}, {"SOFF"}, kIs800, {"REG"}, true, freed, 0, false},
      },
      before, kIs1900, kIs800);
}

// No notice asks for the switch-off on the target system, and "Maximum Time" (5 s here) bounds only the
// registration: a switch-off after it still lets a registration pass. The silent bound (600 s from the release), or
// a longer "Maximum Time", ends the wait: a failed release, after which the item goes back to the saved group and
// on to its normal end, freeing the tester where the block asks for it.
TEST(TdmaHangup, TheWaitForSignallingOffEndsAtTheSilentBound) {
  const struct {
    const char* name;
    std::vector<uint32_t> ticks;
    std::vector<std::string> switched;  // step 10
    bool passed;
    uint32_t maximumTime = 5;
    bool freeResources = false;
  } cases[] = {
      {"past the release's limit the wait goes on", {1000, 6001}, {"CEST", "SOFF"}, true},
      {"at the bound the wait goes on", {1000, 601000}, {"CEST", "SOFF"}, true},
      {"1 ms over fails", {1000, 601001}, {"CEST"}, false},
      {"unreadable answers, 1 ms over fails", {1000, 2000, 601001}, {"NAN", ""}, false},
      {"across the tick wrap, 1 ms over fails", {0xFFFFFF00u, 599745}, {"CEST"}, false},
      {"1 ms over fails and frees the tester", {1000, 601001}, {"CEST"}, false, 5, true},
      // A "Maximum Time" beyond the silent bound is the bound.
      {"past the silent bound within a longer limit the wait goes on", {1000, 601001, 901000}, {"CEST", "CEST", "SOFF"},
       true, 900},
      {"1 ms over a longer limit fails", {1000, 601001, 901001}, {"CEST", "CEST"}, false, 900},
  };
  const std::string target = std::to_string(kIs1900) + ";", saved = std::to_string(kIs800) + ";";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseStage before(kIs1900, true, kIs800);
    kav::test::release::ReleaseRun r(c.ticks, before, Params(1, c.freeResources, c.maximumTime));
    std::vector<kav::test::Exchange> script = {Tester(target + "SIGN:STAT?", "CEST"), Tester(target + "PROC:SIGN:ACT CREL")};
    for (const std::string& answer : c.switched) script.push_back(Tester(target + "SIGN:STAT?", answer));
    if (c.passed) script.push_back(Tester(saved + "SIGN:STAT?", "REG"));
    if (c.freeResources) script.push_back(Tester(saved + "PROC:SIGN:ACT SOFF"));
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    std::vector<int> steps = {0, 1, 2};
    steps.insert(steps.end(), c.switched.size(), 10);
    if (c.passed) steps.push_back(11);
    steps.push_back(12);
    EXPECT_EQ(StepNumbers(r.h, r.item), steps);
    kav::test::release::ExpectOneVerdict(r.h, r.item, c.passed, c.ticks.front());
    EXPECT_EQ(r.h.Link().CurrentSecAddress, c.freeResources ? 0 : kIs800);
    EXPECT_FALSE(r.h.Link().SystemSwitched);
    EXPECT_EQ(r.notices.events, c.passed ? std::vector<int>{-1} : std::vector<int>{});
  }
}

// Freeing the tester switches the signalling off in the group of the call and leaves no group current;
// without it the group stays.
TEST(TdmaHangup, FreesTheTesterOnlyWhenAsked) {
  for (bool freeResources : {false, true}) {
    SCOPED_TRACE(freeResources ? "freed" : "kept");
    ScriptedClock clock({1000});
    ReleaseStage before(kIs1900);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    h.Add(Item(), Params(1, freeResources));
    std::vector<Exchange> script = {Tester("22;SIGN:STAT?", "CEST"), Tester("22;PROC:SIGN:ACT CREL"),
                                    Tester("22;SIGN:STAT?", "REG")};
    if (freeResources) script.push_back(Tester("22;PROC:SIGN:ACT SOFF"));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(h.Link().CurrentSecAddress, freeResources ? 0 : kIs1900);
    EXPECT_TRUE(h.Steps().back().itemDone);
  }
}

// The demo passes once on either path; after a fallback it returns to the saved group as a run would.
TEST(TdmaHangup, DemoPassesOnceOnEitherPath) {
  ReleaseStage straight(kIs800);
  ReleaseStage switched(kIs1900, true, kIs800);
  kav::test::release::ExpectDemoPassesOnce(straight, switched, Params(0, false), kIs800);
}

// One verdict line under "Call Release Test:" in the item's language, then a rule.
TEST(TdmaHangup, ReportLineInBothLanguages) { kav::test::release::ExpectReportLine(); }

// The release type, the flag and the time typed with decimals, stored in whole seconds; Cancel and a
// refused negative time change nothing.
TEST(TdmaHangup, DialogEditsTheThreeSettings) {
  const struct {
    const char* name;
    int language;
    const char* caption;
    const char* fromMobile;
  } languages[] = {{"English", kav::LangEnglish, "Call Release Configuration", "Release from Mobile"},
                   {"German", kav::LangGerman, "Konfiguration des Rufabbaus", "Rufabbau vom Mobile"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.name);
    kav::SetLanguage(l.language);
    ScopedDialogs host;
    std::vector<uint8_t> p = Params(1, false, 20);
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), l.caption);
      EXPECT_EQ(s.GetSelection(6000), 1);
      EXPECT_FALSE(s.GetCheck(6002));
      EXPECT_EQ(s.GetText(9031), "20");
      s.Select(6000, 0);
      EXPECT_EQ(s.GetText(6000), l.fromMobile);
      s.SetCheck(6002, true);
      s.SetText(9031, "2.9");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, Params(0, true, 2));

    const std::vector<uint8_t> kept = p;
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.SetText(9031, "-1");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      EXPECT_FALSE(s.LastError().empty());
      s.Select(6000, 1);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(p, kept);
  }
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
