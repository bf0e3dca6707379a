// Test helpers the WCDMA call items' tests share: one evaluation by itself, and the check of one open-loop judgement.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"

namespace kav::test {

// One evaluation of the item under test by itself, with the answer given.
template <class Params, class Meas>
struct Evaluated {
  Params p;
  Meas m;
  SubModuleLink link;
};
template <class Params, class Meas>
void Evaluate(Evaluated<Params, Meas>& e, int step, const std::string& answer) {
  std::vector<uint8_t> p = BytesOf(e.p), m = BytesOf(e.m);
  EvaluateStep(Item(), e.link, step, answer, p, m);
  e.p = BlockAs<Params>(p);
  e.m = BlockAs<Meas>(m);
}

// An open-loop answer and what its judgement stores and counts; `stopped`: too few values, the item
// stops with its message.
struct OpenLoopJudgement {
  const char* answer;
  uint8_t passed, executed;
  int passedCount, failedCount, nanCount;
  bool stopped;
};
inline void ExpectOpenLoopJudged(const OpenLoopJudgement& c, uint8_t passed, uint8_t executed,
                                 const SubModuleLink& link, ScopedDialogs& host) {
  EXPECT_EQ(passed, c.passed);
  EXPECT_EQ(executed, c.executed);
  EXPECT_EQ(link.PassedCount, c.passedCount);
  EXPECT_EQ(link.FailedCount, c.failedCount);
  EXPECT_EQ(link.NanCount, c.nanCount);
  EXPECT_EQ(link.StepResult == StepToTestEnd, c.stopped);
  if (c.stopped) {
    ASSERT_EQ(host->Log().size(), 1u);
    EXPECT_EQ(host->Log()[0].text, "The number of return values was unexpected low !");
  }
}

}  // namespace kav::test
