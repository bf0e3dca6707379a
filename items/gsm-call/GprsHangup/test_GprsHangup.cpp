// "GPRS Call Release" through the item harness: both paths, the wait at its limit and across the tick wrap, report, dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"

#include "../GprsConnect/GprsTestSupport.h"
#include "GprsHangupBlocks.h"
#include "../common/GsmGroupCheckTest.h"

namespace {

using kav::test::Channel;
using kav::test::Exchange;
using kav::test::SequenceHarness;
using namespace gprs::test;

using gprshangup::HangupParams;
using kav::test::BlockAs;
using kav::test::BytesOf;

std::vector<uint8_t> Params(bool freeResources, uint32_t maximumTime = 5) {
  auto p = kav::test::DefaultsAs<HangupParams>(Item());
  p.FreeResources = freeResources ? 1 : 0;
  p.MaximumTime = maximumTime;
  return BytesOf(p);
}

// A release by `Params(freeResources)` on the clock's `ticks`, after a stage that switched from the GSM 900
// group to the current GSM 1800 one.
struct SwitchedRelease {
  SwitchedRelease(std::vector<uint32_t> ticks, bool freeResources, uint32_t maximumTime = 5)
      : clock(std::move(ticks)) {
    h.Add(&before, nullptr, {});
    item = h.Add(Item(), Params(freeResources, maximumTime));
  }
  ScriptedClock clock;
  Stage before{Groups(kGsm1800, true, kGsm900)};
  SequenceHarness h;
  int item = -1;
};

// The release of a context on the target group (address 7), then its states at step 10, `onTarget`.
std::vector<Exchange> ReleaseOnTheTarget(const std::vector<std::string>& onTarget) {
  std::vector<Exchange> script = {Tester("7;SIGN:PDAT:STAT?", "TEST"), Tester("7;PROC:SIGN:PDAT:ACT DISC")};
  for (const std::string& a : onTarget) script.push_back(Tester("7;SIGN:PDAT:STAT?", a));
  return script;
}

TEST(GprsHangup, NameSizesAndDefaults) {
  EXPECT_EQ(Item().Name(), "GPRS Call Release");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 12);
  std::vector<uint8_t> p(12, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  // Only the two settings: the run state and the reserved bytes stay.
  EXPECT_EQ(p, (std::vector<uint8_t>{0, 0xAB, 0xAB, 0xAB, 5, 0, 0, 0, 0xAB, 0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 2);
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
}

TEST(GprsHangup, StoresItsKeysInOrder) {
  SubModuleLink link;
  auto block = BlockAs<HangupParams>(Params(true, 7));
  block.ReleaseStartTime = 4000000000u;
  std::vector<uint8_t> p = BytesOf(block);
  Item().Item()->SaveParameter(&link, p.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Free_Dorn_Resources", "Maximum_Time", "Release_Start_Time"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"1", "7", "4000000000"}));
  std::vector<uint8_t> m = {1, 1};
  link.ClearParams();
  Item().Item()->SaveMeasdata(&link, p.data(), m.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Release_Passed", "Release_Executed"}));
}

// Step 0 accepts only a GSM signalling group the tester has; 0 (no call set up) is refused too, and
// a refused item has judged nothing.
TEST(GprsHangup, RunsOnlyOnAGsmSignallingGroup) {
  kav::test::ExpectRunsOnlyOnAGsmSignallingGroup(
      Item(), "SIGN:PDAT:STAT?", "This testitem does not support the current instrument state !",
      [](SequenceHarness& h) { EXPECT_EQ(h.Meas(1), (std::vector<uint8_t>{0, 0})); });
}

TEST(GprsHangup, RefusesAConnectionThatIsNotInTestState) {
  for (const char* state : {"ATT", "SYNC", "", "test"}) {
    SCOPED_TRACE(state);
    Stage before(Groups(kGsm900));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(true));
    h.Expect({Tester("5;SIGN:PDAT:STAT?", state)});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item), (std::vector<int>{0, 1}));
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "The Dorn must be in call state to perform this testitem !");
    EXPECT_EQ(h.Meas(item), (std::vector<uint8_t>{0, 0}));
  }
}

struct WaitCase {
  const char* name;
  std::vector<uint32_t> ticks;          // step 2, then one per evaluation that looks at the clock
  std::vector<std::string> afterRelease;  // the answers of step 3 in turn
  bool passed;
};

// The first path: "ATT" passes; "TEST"/"TED" wait in 100 ms steps until more than "Maximum Time"
// has passed since the release; anything else fails at once.
TEST(GprsHangup, WaitsForTheAttachedStateUpToTheLimit) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 2000;
  const WaitCase cases[] = {
      {"attached at once", {1000}, {"ATT"}, true},
      {"attached after a repeat", {1000, 1100}, {"TED", "ATT"}, true},
      {"at the limit the wait goes on", {1000, 3000, 6000}, {"TEST", "TEST", "ATT"}, true},
      {"1 ms over fails", {1000, 3000, 6000, 6001}, {"TEST", "TEST", "TEST"}, false},
      {"across the wrap: at the limit", {nearWrap, nearWrap + 4000, nearWrap + 5000}, {"TEST", "TEST", "ATT"}, true},
      {"across the wrap: 1 ms over", {nearWrap, nearWrap + 5000, nearWrap + 5001}, {"TEST", "TEST"}, false},
      {"signalling off is a failure at once", {1000}, {"SOFF"}, false},
      {"an empty answer is a failure at once", {1000}, {""}, false},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    Stage before(Groups(kGsm900));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(false));
    std::vector<Exchange> script = {Tester("5;SIGN:PDAT:STAT?", "TED"), Tester("5;PROC:SIGN:PDAT:ACT DISC")};
    for (const std::string& answer : c.afterRelease) script.push_back(Tester("5;SIGN:PDAT:STAT?", answer));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<int> steps = {0, 1, 2};
    for (size_t i = 0; i < c.afterRelease.size(); ++i) steps.push_back(3);
    steps.push_back(4);
    EXPECT_EQ(StepNumbers(h, item), steps);
    for (const auto& s : h.Steps())
      if (s.itemIndex == item && s.stepNumber == 3 && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 100);
      }
    EXPECT_EQ(h.Meas(item), (std::vector<uint8_t>{c.passed, 1}));
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(BlockAs<HangupParams>(h.Params(item)).ReleaseStartTime, c.ticks.front());
    EXPECT_EQ(h.Link().CurrentSecAddress, kGsm900);
  }
}

// Step 4: signalling off only with the switch; the answer it sees is the one of step 3.
TEST(GprsHangup, FreesTheTesterAndReturnsOnlyAfterARecordedSwitch) {
  const struct {
    const char* name;
    bool freeResources;
    const char* lastState;
    int delayAfter;
  } cases[] = {
      {"attached, tester kept", false, "ATT", 100},
      {"attached, tester freed", true, "ATT", 100},
      {"signalling off without a recorded switch keeps the group", true, "SOFF", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(Groups(kGsm900, false, -1));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(c.freeResources));
    std::vector<Exchange> script = {Tester("5;SIGN:PDAT:STAT?", "TEST"), Tester("5;PROC:SIGN:PDAT:ACT DISC"),
                                    Tester("5;SIGN:PDAT:STAT?", c.lastState)};
    if (c.freeResources) script.push_back(Tester("5;PROC:SIGN:ACT SOFF"));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto& last = h.Steps().back();
    EXPECT_EQ(last.stepNumber, 4);
    EXPECT_TRUE(last.itemDone);
    EXPECT_EQ(last.stepDelay, c.delayAfter);
    EXPECT_EQ(h.Link().CurrentSecAddress, kGsm900);
    EXPECT_FALSE(h.Link().SystemSwitched);
    EXPECT_EQ(h.Link().SavedSecAddress, -1);
    EXPECT_EQ(StepNumbers(h, item).size(), 5u);
  }
}

// The second path: after a band switch the item waits for "SOFF", goes back to the
// saved group and waits there for "ATT" against the limit counted from the release.
TEST(GprsHangup, SwitchedPathReturnsToTheSavedGroup) {
  const struct {
    const char* name;
    bool freeResources;
    std::vector<uint32_t> ticks;
    std::vector<std::string> onTarget;  // step 10
    std::vector<std::string> onSaved;   // step 11
    bool passed;
    int endAddress;
  } cases[] = {
      {"off, then attached", false, {1000}, {"TEST", "TEST", "SOFF"}, {"ATT"}, true, kGsm900},
      {"freed: no group afterwards", true, {1000}, {"SOFF"}, {"ATT"}, true, 0},
      // The wait for "SOFF" counts against the limit too; any answer but "ATT" keeps waiting.
      {"attach too late", false, {1000, 5999, 6001}, {"SOFF"}, {"SOFF", "TEST"}, false, kGsm900},
      {"at the limit", false, {1000, 6000}, {"SOFF"}, {"SYNC", "ATT"}, true, kGsm900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchedRelease run(c.ticks, c.freeResources);
    SequenceHarness& h = run.h;
    const int item = run.item;
    std::vector<Exchange> script = ReleaseOnTheTarget(c.onTarget);
    for (const std::string& a : c.onSaved) script.push_back(Tester("5;SIGN:PDAT:STAT?", a));
    if (c.freeResources) script.push_back(Tester("5;PROC:SIGN:ACT SOFF"));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<int> steps = {0, 1, 2};  // step 2 sets the step number to 9: 10 follows
    steps.insert(steps.end(), c.onTarget.size(), 10);
    steps.insert(steps.end(), c.onSaved.size(), 11);
    steps.push_back(12);
    EXPECT_EQ(StepNumbers(h, item), steps);
    EXPECT_EQ(h.Meas(item), (std::vector<uint8_t>{c.passed, 1}));
    EXPECT_EQ(h.Link().CurrentSecAddress, c.endAddress);
    EXPECT_FALSE(h.Link().SystemSwitched);
  }
}

// No notice asks for the switch-off on the target group, and a tester may take long for it: the release's own
// limit (5 s) does not end that wait, the silent bound does (600 s from the release, or a longer limit). Then the
// release failed and the tester is left as a normal end leaves it: on the saved group, freed where asked.
TEST(GprsHangup, TheWaitForSignallingOffEndsAtTheSilentBound) {
  const struct {
    const char* name;
    std::vector<uint32_t> ticks;
    std::vector<std::string> onTarget;  // step 10
    bool freeResources;
    uint32_t maximumTime;
    bool passed;
  } cases[] = {
      {"past the release's limit the wait goes on", {1000, 6001, 300000}, {"TEST", "TEST", "SOFF"}, false, 5, true},
      {"at the bound the wait goes on", {1000, 601000}, {"TEST", "SOFF"}, false, 5, true},
      {"1 ms over fails on the saved group", {1000, 601001}, {"TEST"}, false, 5, false},
      {"freed after the failure", {1000, 3000, 601001}, {"NAN", ""}, true, 5, false},
      {"a longer limit holds the wait", {1000, 601001, 701000, 701001}, {"TEST", "TEST", "9.91E37"}, false, 700,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchedRelease run(c.ticks, c.freeResources, c.maximumTime);
    SequenceHarness& h = run.h;
    const int item = run.item;
    std::vector<Exchange> script = ReleaseOnTheTarget(c.onTarget);
    if (c.passed) script.push_back(Tester("5;SIGN:PDAT:STAT?", "ATT"));
    if (c.freeResources) script.push_back(Tester("5;PROC:SIGN:ACT SOFF"));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<int> steps = {0, 1, 2};
    steps.insert(steps.end(), c.onTarget.size(), 10);
    if (c.passed) steps.push_back(11);
    steps.push_back(12);
    EXPECT_EQ(StepNumbers(h, item), steps);
    EXPECT_EQ(h.Meas(item), (std::vector<uint8_t>{c.passed, 1}));
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(h.Link().CurrentSecAddress, c.freeResources ? 0 : kGsm900);
    EXPECT_FALSE(h.Link().SystemSwitched);
  }
}

TEST(GprsHangup, DemoPassesOnEitherPath) {
  for (bool switched : {false, true}) {
    SCOPED_TRACE(switched);
    Stage before(Groups(kGsm1800, switched, kGsm900));
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(true));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(h.Meas(item), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(h.Link().PassedCount, 1);
    EXPECT_EQ(h.Link().FailedCount, 0);
    // Demo mode does not wait for "SOFF", so it does not go back either.
    EXPECT_EQ(h.Link().SystemSwitched, switched);
    EXPECT_EQ(StepNumbers(h, item).back(), switched ? 12 : 4);
  }
}

// One verdict line under the item's test name, then a rule across the report.
TEST(GprsHangup, ReportLine) {
  const struct {
    const char* name;
    std::vector<uint8_t> meas;
    const char* verdictText;
  } cases[] = {
      {"passed", {1, 1}, "text 483 0 008000 \"passed\""},
      {"failed", {0, 1}, "text 483 0 000080 \"failed\""},
      {"not performed", {1, 0}, "text 452 0 800000 \"not performed\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    const int item = h.Add(Item(), Params(false));
    h.Meas(item) = c.meas;
    std::vector<std::string> lines;
    for (const std::string& call : h.DrawReport())
      if (call.rfind("text ", 0) == 0 || call.rfind("line 10 ", 0) == 0) lines.push_back(call);
    EXPECT_EQ(lines, (std::vector<std::string>{"text 10 0 000000 \"GPRS Call Release Test:\"", c.verdictText,
                                               "line 10 17 640 17"}));
  }
}

TEST(GprsHangup, DialogEditsOnlyTheFreeResourcesFlag) {
  ScopedDialogs host;
  std::vector<uint8_t> p = Params(false, 9);
  std::string caption;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_FALSE(s.GetCheck(6002));
    s.SetCheck(6002, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(caption, "Call Release Configuration");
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

// The dialog's texts in both languages; its Cancel button reads "Abbruch", not the standard German text.
TEST(GprsHangup, DialogTextsInBothLanguages) {
  const struct {
    int language;
    const char *caption, *check, *ok, *cancel;
  } cases[] = {
      {kav::LangEnglish, "Call Release Configuration", "Free all Dorn resources", "OK", "Cancel"},
      {kav::LangGerman, "Rufabbau Konfiguration", "Alle Dorn Ressourcen freigeben", "OK", "Abbruch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    ScopedDialogs host;
    kav::SetLanguage(c.language);
    std::vector<uint8_t> p = Params(false);
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), c.caption);
      EXPECT_EQ(s.GetText(6002), c.check);
      EXPECT_EQ(s.GetText(kav::IDOK), c.ok);
      EXPECT_EQ(s.GetText(kav::IDCANCEL), c.cancel);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    kav::SetLanguage(kav::LangEnglish);
  }
}

}  // namespace
