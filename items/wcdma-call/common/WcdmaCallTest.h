// Test helpers the WCDMA call items' tests share: one evaluation by itself, the common settings, and the check of one open-loop judgement.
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

// The block after common settings of 4.5/5.5 dB and connector `connector`, valid by `flags`.
template <class Params>
Params AfterCommonSettings(std::vector<uint8_t> params, uint32_t flags, int32_t connector) {
  CommonSettingsBlock block{};
  block.AttenuationIn = 4.5;
  block.AttenuationOut = 5.5;
  block.Connector = connector;
  block.ValidFlags = flags;
  Item().Item()->CommonSettings(params.data(), &block);
  return BlockAs<Params>(params);
}

// The call setups take the attenuations by bit 0 and the connector by bit 1.
template <class Params>
void ExpectCommonSettingsTaken() {
  const struct {
    uint32_t flags;
    double in, out;
    int32_t connector;
  } common[] = {{1, 4.5, 5.5, 1}, {2, 0.0, 0.0, 0}, {0, 0.0, 0.0, 1}};
  for (const auto& c : common) {
    SCOPED_TRACE(c.flags);
    const Params r = AfterCommonSettings<Params>(Item().DefaultParams(), c.flags, 0);
    EXPECT_EQ(r.AttenuationIn, c.in);
    EXPECT_EQ(r.AttenuationOut, c.out);
    EXPECT_EQ(r.Connector, c.connector);
  }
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
