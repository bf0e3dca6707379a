// The AMPS items' shared filter lists and the judging of the tester's values.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "AmpsCommon.h"
#include "Sweep.h"
#include "kav/SubModuleLink.h"

namespace {

using kav::LimitTest;

// Indexes from a file may lie off the lists: no token, no text, never a read outside them.
TEST(AmpsCommon, FilterListsGiveTokensOnlyForTheirIndexes) {
  const struct {
    int32_t index;
    const char* bandPass;
    int bandPassText;
    const char* weighting;
    int weightingText;
  } cases[] = {
      {-1, "", 0, "", 0},       {0, "BP01", 34, "OFF", 52}, {1, "BP02", 35, "CCI", 53},
      {2, "BP03", 36, "CME", 54}, {3, "BP04", 37, "", 0},     {17, "BP18", 51, "", 0},
      {18, "", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(kav::amps::BandPassToken(c.index), c.bandPass);
    EXPECT_EQ(kav::amps::BandPassTextId(c.index), c.bandPassText);
    EXPECT_EQ(kav::amps::WeightingToken(c.index), c.weighting);
    EXPECT_EQ(kav::amps::WeightingTextId(c.index), c.weightingText);
  }
}

// A part that is missing, "NAN" or no number is no value: it is stored as 0 and fails, even where 0 lies
// within the limits (the AMPS items have no invalid results); a number passes by its limits, both edges included.
TEST(AmpsCommon, JudgesOnlyNumbersAndCountsEveryVerdict) {
  using kav::Verdict;
  // A value without a number is kept as none.
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    std::string answer;
    size_t part;
    LimitTest test;
    double lower, upper;
    double value;
    Verdict verdict;
  } cases[] = {
      {"within", "-1500,0", 0, LimitTest::Magnitude, 0, 2.0, -1.5, Verdict::Passed},
      {"at the lower edge", "-2000", 0, LimitTest::Magnitude, 0, 2.0, -2.0, Verdict::Passed},
      {"just over", "2001", 0, LimitTest::Magnitude, 0, 2.0, 2.001, Verdict::Failed},
      {"just under the negative edge", "-2001", 0, LimitTest::Magnitude, 0, 2.0, -2.001, Verdict::Failed},
      {"range upper edge", "0,2200", 1, LimitTest::Range, 1.8, 2.2, 2.2, Verdict::Passed},
      {"range lower edge", "0,1800", 1, LimitTest::Range, 1.8, 2.2, 1.8, Verdict::Passed},
      {"NAN", "NAN,1", 0, LimitTest::Magnitude, 0, 2.0, kNo, Verdict::Failed},
      {"lower-case nan", "nan", 0, LimitTest::Magnitude, 0, 2.0, kNo, Verdict::Failed},
      {"no number", "abc", 0, LimitTest::Magnitude, 0, 2.0, kNo, Verdict::Failed},
      {"empty part", "1,,3", 1, LimitTest::Magnitude, 0, 2.0, kNo, Verdict::Failed},
      {"missing part", "1,2", 3, LimitTest::Magnitude, 0, 2.0, kNo, Verdict::Failed},
      {"infinity", "INF", 0, LimitTest::Magnitude, 0, 2.0, kNo, Verdict::Failed},
      {"NAN where 0 fails the range", "0,NAN", 1, LimitTest::Range, 1.8, 2.2, kNo, Verdict::Failed},
      {"text where 0 fails the lower limit", "ERR", 0, LimitTest::Lower, 0.012, 0, kNo, Verdict::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SubModuleLink link;
    link.TesterAnswers.push_back(c.answer);
    link.TesterAnswerCount = 1;
    kav::SplitNewestAnswer(link);
    double value = 99.0;
    uint8_t passed = 7, executed = 0;
    EXPECT_EQ(kav::amps::JudgeResult(link, kav::ReadPart(link.AnswerParts, c.part), 1.0 / 1000.0, c.test,
                                     c.lower, c.upper, value, passed, executed),
              c.verdict == Verdict::Passed);
    EXPECT_NEAR(value, c.value, 1e-12);
    EXPECT_EQ(passed, c.verdict == Verdict::Passed ? 1 : c.verdict == Verdict::Failed ? 0 : 7);
    EXPECT_EQ(executed, c.verdict == Verdict::Invalid ? kav::kExecutedInvalid : kav::kExecuted);
    EXPECT_EQ(link.PassedCount, c.verdict == Verdict::Passed ? 1 : 0);
    EXPECT_EQ(link.FailedCount, c.verdict == Verdict::Failed ? 1 : 0);
    EXPECT_EQ(link.NanCount, c.verdict == Verdict::Invalid ? 1 : 0);
  }
}

// A sweep grid counts the levels from the top down to the bottom, the top included; a span of one level is a grid,
// while a step that is no step, a reversed span or more levels than the curve holds is none.
TEST(AmpsCommon, SweepGridsOnlyForSweepsARunCanMake) {
  const struct {
    const char* name;
    double high, low, step;
    int count;  // 0: no grid
    double lowest;
  } cases[] = {
      {"one level", 10.0, 10.0, 1.0, 1, 10.0},
      {"five levels, filling the curve", 10.0, 0.0, 2.5, 5, 0.0},
      {"a step that does not meet the bottom ends below it", 10.0, 2.0, 3.0, 4, 1.0},
      {"six levels where five fit", 10.0, 0.0, 2.0, 0, 0.0},
      {"reversed", 0.0, 10.0, 1.0, 0, 0.0},
      {"no step", 10.0, 0.0, 0.0, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grid = kav::amps::MakeSweepGrid(c.high, c.low, c.step, 5);
    ASSERT_EQ(grid.has_value(), c.count != 0);
    if (!grid) continue;
    EXPECT_EQ(grid->count, c.count);
    EXPECT_EQ(grid->highest, c.high);
    EXPECT_DOUBLE_EQ(grid->lowest, c.lowest);
  }
}

}  // namespace
