// "Bluetooth Call Release" through the item harness: the group check, the standby wait at its limit, freeing the group,
// report and dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BtHangupBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"

namespace {

using bthangup::HangupMeas;
using bthangup::HangupParams;
using namespace kav::test::bt;

// Starts from the item's own defaults, so "Maximum Time" stays at 1.0 s in every run and the tick
// values below turn on 1000 ms.
std::vector<uint8_t> Params(bool freeResources) {
  auto p = kav::test::DefaultsAs<HangupParams>(Item());
  p.FreeResources = freeResources ? 1 : 0;
  return BytesOf(p);
}

TEST(BtHangup, NameSizesAndDefaults) {
  EXPECT_EQ(Item().Name(), "Bluetooth Call Release");
  // The 0xAB fill tells a field that LoadDefaults writes from one it leaves alone; a zeroed buffer
  // could not show that "Start Time" was skipped.
  std::vector<uint8_t> p(24, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  const auto block = BlockAs<HangupParams>(p);
  EXPECT_EQ(block.FreeResources, 0);
  EXPECT_EQ(block.MaximumTime, 1.0);
  // Read as an integer so that the raw bit pattern is compared, not a floating-point value.
  EXPECT_EQ(kav::test::Get<uint64_t>(p, offsetof(HangupParams, StartTime)), 0xABABABABABABABABull);  // run state stays
  const auto stored = kav::test::SavedParams(Item(), Params(true));
  // Keep() exempts "Start Time" from the defaults only: it is still saved, in field table order
  // like the others.
  EXPECT_EQ(stored.tags, (std::vector<std::string>{"Free_Resources", "Maximum_Time", "Start_Time"}));
}

// Only the Bluetooth signalling group itself is accepted: 0 (nothing set up), another group or a tester without the
// group stop the item before anything is sent.
TEST(BtHangup, RunsOnlyOnTheBluetoothGroup) {
  // In the last case the current address and the table entry are both -1, so a bare comparison of
  // the two would accept a tester without the group.
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> groups;
    int current;
    bool accepted;
  } cases[] = {
      {"own group", {{SecAddrBluetoothSig, kBt}}, kBt, true},
      {"no set-up before (0)", {{SecAddrBluetoothSig, kBt}}, 0, false},
      {"foreign group", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, 5}}, 5, false},
      {"group not installed", {{SecAddrBluetoothSig, -1}}, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", c.groups, c.current);
    SequenceHarness h;
    // The stage goes in ahead of the item because step 0 already looks at the current group.
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), Params(false));
    // "SBY" as the first answer settles step 2 before the time limit is looked at, so this test
    // needs no scripted clock. Refused cases expect no exchange at all.
    if (c.accepted) h.Expect({Tester("12;PROC:SIGN:ACT DET"), Tester("12;SIGN:STAT?", "SBY")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    if (c.accepted) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    // A refusal returns from step 0 without clearing ItemDone, so no later step runs.
    EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "This testItem does not support the current instrument state!");
    // No verdict was recorded, so the block stays all zero: neither passed nor executed.
    EXPECT_EQ(h.Meas(item), std::vector<uint8_t>(16, 0));
  }
}

// "SBY" passes; anything else is asked again after the shortest pause until more than "Maximum Time" has passed since
// the detach.
// Step 3 frees the group whatever the verdict.
TEST(BtHangup, WaitsForStandbyUpToTheLimit) {
  // Adding 1001 to this start passes 2^32 and gives tick 500. The elapsed time must still come out
  // as 1001 ms, or the wait would not end there.
  const uint32_t nearWrap = 0xFFFFFFFFu - 500;
  const struct {
    const char* name;
    bool freeResources;
    // An "SBY" answer takes no tick because it is matched before the clock is read. With 1000,
    // 1500, 2001 the first answer comes after 500 ms and is asked again, the second after 1001 ms
    // and fails. Lower-case "sby" does not count as standby.
    std::vector<uint32_t> ticks;  // step 1, then one per answer that is not "SBY"
    std::vector<std::string> answers;
    bool passed;
  } cases[] = {
      {"standby at once", false, {1000}, {"SBY"}, true},
      {"at the limit the wait goes on", true, {1000, 2000}, {"CONN", "SBY"}, true},
      {"1 ms over fails", false, {1000, 1500, 2001}, {"CONN", "sby"}, false},
      {"across the wrap: 1 ms over fails, group freed", true, {nearWrap, nearWrap + 1001}, {"TEST"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), Params(c.freeResources));
    std::vector<Exchange> script = {Tester("12;PROC:SIGN:ACT DET")};
    // The detach is scripted once and the query once per answer, since only step 2 repeats.
    for (const auto& a : c.answers) script.push_back(Tester("12;SIGN:STAT?", a));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Two answers give 0, 1, 2, 2, 3; step 3 follows a failed wait as well.
    std::vector<int> steps = {0, 1};
    steps.insert(steps.end(), c.answers.size(), 2);
    steps.push_back(3);
    EXPECT_EQ(StepNumbers(h, item), steps);
    for (const auto& s : h.Steps()) {
      if (s.itemIndex == item && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, kav::kMinPollPauseMs);  // asked again after the shortest pause, never at once
      }
    }
    const auto m = BlockAs<HangupMeas>(h.Meas(item));
    EXPECT_EQ(m.ReleaseExecuted, 1);
    EXPECT_EQ(m.ReleasePassed, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    // Still the tick of step 1: polling again must not restart the wait, or the limit would never
    // be reached.
    EXPECT_EQ(BlockAs<HangupParams>(h.Params(item)).StartTime, static_cast<double>(c.ticks.front()));
    EXPECT_EQ(h.Link().CurrentSecAddress, c.freeResources ? 0 : kBt);
    EXPECT_EQ(h.Steps().back().stepResult, StepContinue);  // a failed release does not jump to the test end
  }
}

// Nothing is scripted for the tester here; the verdict comes from DemoResult at step 2. The steps
// themselves still execute, which is why the stage is needed and why step 3 sets the address to 0.
TEST(BtHangup, DemoPasses) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  const int item = h.Add(Item(), Params(true));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(BlockAs<HangupMeas>(h.Meas(item)).ReleasePassed, 1);
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(h.Link().CurrentSecAddress, 0);
}

TEST(BtHangup, ReportLine) {
  const struct {
    const char* name;
    uint8_t passed, executed;
    const char* verdict;
  } cases[] = {
      {"passed", 1, 1, "passed"},
      {"failed", 0, 1, "failed"},
      {"not performed", 1, 0, "not performed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    const int item = h.Add(Item(), Params(false));
    HangupMeas m{};
    m.ReleasePassed = c.passed;
    m.ReleaseExecuted = c.executed;
    // The block is written straight into the harness and drawn without a run, so the report
    // depends on these two flags alone.
    h.Meas(item) = BytesOf(m);
    EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), (std::vector<std::string>{" ", "Detach device:", c.verdict}));
  }
}

// The box shows the stored choice but cannot be changed; the texts in both languages.
TEST(BtHangup, DialogShowsTheStoredChoiceOnly) {
  const struct {
    int language;
    const char *caption, *check, *cancel;
  } cases[] = {
      {kav::LangEnglish, "Call Release Configuration", "Free all Wexel resources", "Cancel"},
      {kav::LangGerman, "Call Release Konfiguration", "alle Wexel-Ressoursen freigeben", "Abbruch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    ScopedDialogs host;
    kav::SetLanguage(c.language);
    std::vector<uint8_t> p = Params(true);
    // Queued before ConfigureTest is called, as the callback plays the operator while the dialog
    // is open.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), c.caption);
      EXPECT_EQ(s.GetText(6002), c.check);
      EXPECT_EQ(s.GetText(kav::IDCANCEL), c.cancel);
      EXPECT_TRUE(s.GetCheck(6002));
      EXPECT_FALSE(s.IsEnabled(6002));
      // Tries to clear the disabled box and then confirms with OK, so a change that got through
      // would reach the block.
      s.SetCheck(6002, false);
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    // The language is set outside the dialog host, so it is put back before later tests compare
    // English texts.
    kav::SetLanguage(kav::LangEnglish);
    // Compares all 24 bytes, so a stray write to another field would show too.
    EXPECT_EQ(p, Params(true));
  }
}

}  // namespace
