// What the tests of the TDMA and cdma2000 call release items share: their blocks and keys, the release wait, the return after a fallback handoff, the demo and the report line, each run from a table of cases.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "TdmaRelease.h"

namespace kav::test::release {

inline constexpr char kReleaseNotice[] = "Please release the call on your phone !";

// A block of the item under test.
inline std::vector<uint8_t> Params(int32_t releaseType, bool freeResources = false, uint32_t maximumTime = 5) {
  auto p = DefaultsAs<tdma::ReleaseParams>(Item());
  p.ReleaseType = releaseType;
  p.FreeDornResources = freeResources ? 1 : 0;
  p.MaximumTime = maximumTime;
  return BytesOf(p);
}

// The item's name, the block sizes, the defaults (the gap left as it was) and the keys of both blocks.
inline void ExpectBlocksAndKeys(const char* name) {
  EXPECT_EQ(Item().Name(), name);
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 12);
  std::vector<uint8_t> p(12, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(p, (std::vector<uint8_t>{1, 0xAB, 0xAB, 0xAB, 1, 0, 0, 0, 20, 0, 0, 0}));
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 8);

  const auto saved = SavedParams(Item(), Params(0, true, 7));
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"Free_Dorn_Resources", "Release_Type", "Maximum_Time"}));
  EXPECT_EQ(saved.values, (std::vector<std::string>{"1", "0", "7"}));
  for (const uint8_t passed : {0, 1}) {
    tdma::ReleaseMeas m{};
    m.ReleasePassed = passed;
    m.ReleaseExecuted = 1;
    m.ReleaseStartTime = 4000000000u;
    const auto meas = SavedMeas(Item(), Params(1), BytesOf(m));
    EXPECT_EQ(meas.tags, (std::vector<std::string>{"Release_Passed", "Release_Executed", "Release_Start_Time"}));
    EXPECT_EQ(meas.values, (std::vector<std::string>{std::to_string(passed), "1", "4000000000"}));
  }
}

// One release run: the clock's counts, the item on `params` after `before`, the notices it shows and hides.
struct ReleaseRun {
  ReleaseRun(const std::vector<uint32_t>& ticks, TestItems& before, std::vector<uint8_t> params)
      : clock(ticks), notices(h.Port()) {
    h.Add(&before, nullptr, {});
    item = h.Add(Item(), std::move(params));
  }
  ScriptedClock clock;
  SequenceHarness h;
  NoticeRecorder notices;
  int item = 0;
};

// The one verdict of the run's item at `item`, counted once, and the release's start.
inline void ExpectOneVerdict(SequenceHarness& h, int item, bool passed, uint32_t start) {
  const auto m = BlockAs<tdma::ReleaseMeas>(h.Meas(item));
  EXPECT_EQ(m.ReleasePassed, passed ? 1 : 0);
  EXPECT_EQ(m.ReleaseExecuted, 1);
  EXPECT_EQ(m.ReleaseStartTime, start);
  EXPECT_EQ(h.Link().PassedCount, passed ? 1 : 0);
  EXPECT_EQ(h.Link().FailedCount, passed ? 0 : 1);
}

// A release straight from the call: the type and time, the clock's counts (the release, then one per "CEST"
// judged), the states after the release, the verdict and the notices shown (picture) and hidden (-1).
struct WaitCase {
  const char* name;
  int32_t releaseType;
  uint32_t maximumTime;
  std::vector<uint32_t> ticks;
  std::vector<std::string> answers;
  bool passed;
  std::vector<int> notices;
};

// Runs each case after `before`, which leaves the call on `group`; the tester is told to release for the types
// `byTester` names. Polls wait 100 ms, the start is the release's tick, one verdict, the group kept, no message.
inline void ExpectWaits(const std::vector<WaitCase>& cases, TestItems& before, int group,
                        const std::function<bool(int32_t)>& byTester) {
  const std::string prefix = std::to_string(group) + ";";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseRun r(c.ticks, before, Params(c.releaseType, false, c.maximumTime));
    std::vector<Exchange> script = {Tester(prefix + "SIGN:STAT?", "CEST")};
    if (byTester(c.releaseType)) script.push_back(Tester(prefix + "PROC:SIGN:ACT CREL"));
    for (const std::string& answer : c.answers) script.push_back(Tester(prefix + "SIGN:STAT?", answer));
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    std::vector<int> steps = {0, 1, 2};
    steps.insert(steps.end(), c.answers.size(), 3);
    steps.push_back(4);
    EXPECT_EQ(StepNumbers(r.h, r.item), steps);
    for (const auto& s : r.h.Steps())
      if (s.itemIndex == r.item && s.stepNumber == 3 && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 100);
      }
    ExpectOneVerdict(r.h, r.item, c.passed, c.ticks.front());
    EXPECT_EQ(r.notices.events, c.notices);
    for (const std::string& text : r.notices.texts) EXPECT_EQ(text, kReleaseNotice);
    EXPECT_EQ(r.h.Link().CurrentSecAddress, group);
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
  }
}

// A release after a handoff with fallback, by the tester: the clock's counts (the start, then one per state judged
// against the limit), the states of the switched system, the group asked at step 11 and its states, the verdict,
// the commands that free the tester, and where the link ends.
struct FallbackCase {
  const char* name;
  bool freeResources;
  std::vector<uint32_t> ticks;
  std::vector<std::string> switched;
  int judgedAt;
  std::vector<std::string> saved;
  bool passed;
  std::vector<std::string> freeing;
  int endAddress;
  bool endSwitched;
};

// Runs each case after `before`, which leaves the call on the switched system `target` and `saved` as the group to
// return to: the release goes to the target, the notice is hidden once, the item ends at step 12.
inline void ExpectFallbacks(const std::vector<FallbackCase>& cases, TestItems& before, int target, int saved) {
  const std::string prefix = std::to_string(target) + ";";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseRun r(c.ticks, before, Params(1, c.freeResources));
    std::vector<Exchange> script = {Tester(prefix + "SIGN:STAT?", "CEST"), Tester(prefix + "PROC:SIGN:ACT CREL")};
    for (const std::string& answer : c.switched) script.push_back(Tester(prefix + "SIGN:STAT?", answer));
    for (const std::string& answer : c.saved)
      script.push_back(Tester(std::to_string(c.judgedAt) + ";SIGN:STAT?", answer));
    for (const std::string& command : c.freeing) script.push_back(Tester(command));
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    std::vector<int> steps = {0, 1, 2};
    steps.insert(steps.end(), c.switched.size(), 10);
    steps.insert(steps.end(), c.saved.size(), 11);
    steps.push_back(12);
    EXPECT_EQ(StepNumbers(r.h, r.item), steps);
    ExpectOneVerdict(r.h, r.item, c.passed, c.ticks.front());
    EXPECT_EQ(r.h.Link().CurrentSecAddress, c.endAddress);
    EXPECT_EQ(r.h.Link().SystemSwitched, c.endSwitched);
    EXPECT_EQ(r.h.Link().SavedSecAddress, saved);
    EXPECT_EQ(r.notices.events, (std::vector<int>{-1}));
    EXPECT_TRUE(r.h.Steps().back().itemDone);
  }
}

// The demo with block `params` passes once, after `straight` on steps 0 to 4, after `switched` (a fallback
// recorded) on the return path, which leaves the fallback behind; the call ends on `endAddress`. Either path keeps
// the release's start.
inline void ExpectDemoPassesOnce(TestItems& straight, TestItems& switched, std::vector<uint8_t> params,
                                 int endAddress) {
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback ? "after a fallback handoff" : "straight");
    ManualClock clock(123456);
    SequenceHarness h;
    h.SetDemo(true);
    h.Add(fallback ? &switched : &straight, nullptr, {});
    const int item = h.Add(Item(), params);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<tdma::ReleaseMeas>(h.Meas(item));
    EXPECT_EQ(m.ReleasePassed, 1);
    EXPECT_EQ(m.ReleaseExecuted, 1);
    EXPECT_EQ(m.ReleaseStartTime, 123456u);  // taken when the release was ordered, on either path
    EXPECT_EQ(h.Link().PassedCount, 1);
    EXPECT_EQ(h.Link().FailedCount, 0);
    EXPECT_EQ(h.Link().CurrentSecAddress, endAddress);
    EXPECT_FALSE(h.Link().SystemSwitched);
    EXPECT_EQ(StepNumbers(h, item),
              fallback ? (std::vector<int>{0, 1, 2, 10, 11, 12}) : (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

// One verdict line under "Call Release Test:" in the item's language, then a rule.
inline void ExpectReportLine() {
  const struct {
    const char* name;
    uint8_t passed, executed;
    const char* verdictText;
  } cases[] = {
      {"passed", 1, 1, "text 483 0 008000 \"passed\""},
      {"failed", 0, 1, "text 483 0 000080 \"failed\""},
      {"not performed", 1, 0, "text 452 0 800000 \"not performed\""},
  };
  for (const auto& [language, title] : {std::pair{LangEnglish, "Call Release Test:"},
                                        std::pair{LangGerman, "Rufabbau Test:"}}) {
    SetLanguage(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SequenceHarness h;
      const int item = h.Add(Item(), Params(1));
      tdma::ReleaseMeas m{};
      m.ReleasePassed = c.passed;
      m.ReleaseExecuted = c.executed;
      h.Meas(item) = BytesOf(m);
      std::vector<std::string> lines;
      for (const std::string& call : h.DrawReport())
        if (call.rfind("text 10 ", 0) == 0 || call.rfind("text 4", 0) == 0 || call.rfind("line 10 ", 0) == 0)
          lines.push_back(call);
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines.front(), std::string("text 10 0 000000 \"") + title + "\"");
      EXPECT_EQ(lines.back(), "line 10 17 640 17");
      if (language == LangEnglish) {
        EXPECT_EQ(lines[1], c.verdictText);
      }
    }
  }
  SetLanguage(LangEnglish);
}

}  // namespace kav::test::release
