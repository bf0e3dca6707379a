// Tests of the step routines items share: answers and parts, waits across the tick wrap, verdicts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/PathLossRecords.h"
#include "kav/Tick.h"

namespace {

// The time that FakeTick hands to the step routines. Nothing resets it between tests, so a test on
// the fake clock has to assign it before it takes a stamp or measures a wait.
uint32_t g_now = 0;
uint32_t FakeTick() { return g_now; }

// Puts FakeTick in as the tick source for the length of one test. The removal sits in TearDown
// because gtest runs that even after a fatal assertion has left the test body early, so g_now
// cannot drive a later test that does not use this fixture.
class FakeClock : public ::testing::Test {
protected:
  void SetUp() override { kav::SetTickSource(&FakeTick); }
  void TearDown() override { kav::SetTickSource(nullptr); }
};

TEST(NewestAnswer, TakesTheLastCountedAnswerAndNeverReadsOutsideTheList) {
  struct Case {
    kav::StringList answers;
    int32_t count;
    const char* newest;
  };
  const Case cases[] = {
      {{}, 0, ""},                 // no answer yet: the original read element -1
      {{"A", "B"}, 2, "B"},
      {{"A", "B"}, 1, "A"},        // a count behind the list: the counted one
      {{"A"}, 3, ""},              // a count beyond the list
      {{"A"}, -1, ""},
  };
  for (const Case& c : cases) {
    SubModuleLink link;
    link.TesterAnswers = c.answers;
    link.TesterAnswerCount = c.count;
    // The answer wanted is element count - 1, and only if that index lies in the list: count 1 of
    // two answers gives element 0, "A", while count 3 of one answer would be element 2 and gives
    // the empty text.
    EXPECT_EQ(kav::NewestAnswer(link), c.newest) << c.count;
  }
}

TEST(AnswerParts, SplitAtCommaAndSemicolonWithNumbersReadLikeAtof) {
  SubModuleLink link;
  // The count of 2 selects the second text, so "old" must not show up among the parts. The text
  // splits into -12.5, NAN, 7x, an empty part and "q" with its quotes. The two adjacent commas
  // keep their empty part, otherwise every later index would shift by one.
  link.TesterAnswers = {"old", "-12.5,NAN;7x,,\"q\""};
  link.TesterAnswerCount = 2;
  ASSERT_EQ(kav::SplitNewestAnswer(link), 5u);
  // A reference to the list that SplitNewestAnswer filled inside the link, not a copy, so another
  // split on the same link would change what p shows.
  const auto& p = link.AnswerParts;
  EXPECT_DOUBLE_EQ(kav::PartNumber(p, 0), -12.5);
  EXPECT_TRUE(kav::PartIsNan(p, 1));
  EXPECT_DOUBLE_EQ(kav::PartNumber(p, 1), 0.0);  // "NAN" holds no leading number
  // Reading stops at the first character that cannot belong to the number, so the trailing x is
  // dropped and 7 remains.
  EXPECT_EQ(kav::PartInt(p, 2), 7);
  EXPECT_EQ(kav::PartAt(p, 3), "");
  EXPECT_EQ(kav::WithoutQuotes(kav::PartAt(p, 4)), "q");
  // Beyond the parts: empty, no number, not "NAN".
  EXPECT_EQ(kav::PartAt(p, 9), "");
  EXPECT_DOUBLE_EQ(kav::PartNumber(p, 9), 0.0);
  EXPECT_FALSE(kav::PartIsNan(p, 9));
}

// A number may follow blanks and a sign and may start with the decimal point, but it needs at
// least one digit: "-.5e3" counts, "+." and "-.x" do not. What follows the number is ignored, as
// in "7x". The C function strtod also accepts INF and nan, so a test of whether strtod consumed
// something would get those rows wrong.
TEST(AnswerParts, OnlyATextStartingWithANumberIsAReading) {
  const struct {
    const char* text;
    bool holds;
  } cases[] = {
      {"12", true},     {"-3.5", true},  {"+7", true},   {" \t 42", true}, {".5", true},  {"-.5e3", true},
      {"7x", true},     {"0", true},     {"NAN", false}, {"INF", false},   {"nan", false}, {"", false},
      {"  ", false},    {"-", false},    {".", false},   {"+.", false},    {"-.x", false}, {"ERR", false},
      {"\"5\"", false}, {"e5", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kav::HoldsNumber(c.text), c.holds) << "'" << c.text << "'";
  const std::vector<std::string> parts = {"1.5", "NAN", ""};
  EXPECT_TRUE(kav::PartHoldsNumber(parts, 0));
  EXPECT_FALSE(kav::PartHoldsNumber(parts, 1));
  EXPECT_FALSE(kav::PartHoldsNumber(parts, 2));
  EXPECT_FALSE(kav::PartHoldsNumber(parts, 3));  // missing
}

// ReadNumber is stricter than HoldsNumber. "1e999" starts with a number, yet it overflows to
// infinity and so yields no value. The row with 9.8E37 keeps the exclusion of the special codes
// narrow: a large number just below them is still an ordinary reading.
TEST(AnswerParts, OnlyAFiniteNumberIsReadAsOne) {
  const struct {
    const char* text;
    bool readable;
    double value;
  } cases[] = {
      {"12", true, 12.0},    {"-3.5", true, -3.5},  {" 1.5E+01", true, 15.0}, {"7x", true, 7.0},
      {"NAN", false, 0},     {"nan", false, 0},     {"ERR", false, 0},        {"", false, 0},
      {"INF", false, 0},     {"-1e999", false, 0},  {"1e999", false, 0},      {"-", false, 0},
      // The codes of instruments speaking SCPI for a value they do not have.
      {"9.91E37", false, 0}, {"9.9E37", false, 0},  {"-9.9E37", false, 0},    {"+9.910000E+37", false, 0},
      {"9.8E37", true, 9.8e37},
  };
  for (const auto& c : cases) {
    const auto r = kav::ReadNumber(c.text);
    EXPECT_EQ(r.has_value(), c.readable) << "'" << c.text << "'";
    // A failed EXPECT_EQ does not end the loop pass, so this condition keeps an empty optional
    // from being dereferenced after a mismatch.
    if (r && c.readable) {
      EXPECT_DOUBLE_EQ(*r, c.value) << c.text;
    }
  }
  const std::vector<std::string> parts = {"-20.5", "NAN"};
  // If the part were wrongly unreadable, value_or would supply 0, which differs from -20.5. The
  // check then fails normally instead of dereferencing an empty optional.
  EXPECT_DOUBLE_EQ(kav::ReadPart(parts, 0).value_or(0), -20.5);
  EXPECT_FALSE(kav::ReadPart(parts, 1).has_value());
  EXPECT_FALSE(kav::ReadPart(parts, 2).has_value());  // missing
}

// The check that the kit counts no fewer failures than a plain atof reading switches the reader to that reading.
TEST(AnswerParts, TheAtofReadingTakesEveryTextButTheExactNan) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"12", 12.0},      {"ERR", 0.0},       {"", 0.0},          {"1e999", HUGE_VAL},
      {"-1e999", -HUGE_VAL}, {"9.91E37", 9.91e37}, {"NAN", std::nullopt}, {"nan", 0.0},
  };
  // The switch stays on for all later readings until it is set back. The checks in between are
  // EXPECT and not ASSERT, so a mismatch cannot leave the test before the switch is off again,
  // which would alter the results of other tests.
  kav::SetAtofReading(true);
  // Comparing optionals checks presence and value together. Only the upper-case "NAN" must come
  // back empty; "nan" and "ERR" must hold 0.0, and the overflowing texts must hold an infinity of
  // their sign.
  for (const auto& c : cases) EXPECT_EQ(kav::ReadNumber(c.text), c.value) << "'" << c.text << "'";
  EXPECT_EQ(kav::ReadPart({"1"}, 3), std::optional<double>(0.0));  // a missing part reads as 0
  kav::SetAtofReading(false);
  // Shows that the strict reading is back: the same text gave 0.0 while the switch was on.
  EXPECT_FALSE(kav::ReadNumber("ERR").has_value());
}

// The size comes from the array type, since no length is passed. Eight bytes hold seven characters
// and the terminator, so "0123456789" is cut to "0123456".
TEST(CopyToField, CutsTerminatesAndClearsWhatAnOlderTextLeft) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  kav::CopyToField(field, "0123456789");
  EXPECT_STREQ(field, "0123456");
  kav::CopyToField(field, "ab");
  EXPECT_STREQ(field, "ab");
  // EXPECT_STREQ stops at the first zero byte and would miss the "3456" left behind by the longer
  // text, so the rest of the field is checked byte by byte.
  for (size_t i = 2; i < sizeof field; ++i) EXPECT_EQ(field[i], '\0') << i;
  EXPECT_EQ(kav::FieldText(field), "ab");
  // Without a terminator the reader has to stop at the array's size; a plain C string read would
  // run past the third byte.
  const char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(kav::FieldText(unterminated), "abc");
}

TEST(SendableText, QuotesSemicolonsAndLineEndsCannotGoInsideAQuotedCommand) {
  for (const char* ok : {"", "5A7C19E3B4D2F86B", "any text 123", "0x1F:2A"}) EXPECT_TRUE(kav::IsSendableText(ok)) << ok;
  // Each forbidden character is tried between harmless letters, and two of them also alone, so the
  // check may not depend on the position in the text.
  for (const char* bad : {"ab'cd", "ab\"cd", "ab;cd", "ab\rcd", "ab\ncd", ";", "'"})
    EXPECT_FALSE(kav::IsSendableText(bad)) << bad;
}

// Elapsed time is the unsigned difference of two 32-bit ticks, which stays right across the wrap.
// 0xFFFFF000 is 4096 below the wrap, so 5000 ms later the counter shows 904, and 904 - 0xFFFFF000
// modulo 2^32 is 5000 again. Comparing the ticks directly would see time running backwards. The
// limit itself is not yet over, so 5000 ms goes on and 5001 ms ends the wait.
TEST_F(FakeClock, WaitEndsOneMillisecondAfterItsLimitAlsoAcrossTheWrap) {
  struct Case {
    uint32_t start;
    uint32_t now;
    double seconds;
    bool over;
  };
  const Case cases[] = {
      {1000, 6000, 5.0, false},              // at the limit the wait goes on
      {1000, 6001, 5.0, true},               // 1 ms over
      {0xFFFFF000u, 0xFFFFF000u + 5000u, 5.0, false},  // wraps to 904: still at the limit
      {0xFFFFF000u, 0xFFFFF000u + 5001u, 5.0, true},
      {0xFFFFFFFFu, 0u, 0.0, true},          // one tick across the wrap
  };
  for (const Case& c : cases) {
    g_now = c.start;
    // The stamp must be taken while the clock still shows the start, before g_now moves on. It is
    // a double, which holds every 32-bit tick count exactly, so no milliseconds are lost.
    const double stamp = kav::TickStamp();
    g_now = c.now;
    EXPECT_EQ(kav::WaitOver(stamp, c.seconds), c.over) << c.start << " -> " << c.now;
  }
}

// Converting a negative, too large or non-finite double to an unsigned integer is undefined in
// C++, so such a stamp has to be recognised before the conversion. Taken as 0, it gives 100 - 0 =
// 100 ms for every row.
TEST_F(FakeClock, AStampThatIsNoTickCountIsTakenAsZero) {
  g_now = 100;
  for (double stamp : {-5.0, 1e20, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(kav::MsSinceStamp(stamp), 100u) << stamp;
}

// All bounds are inclusive. Range uses both, Magnitude compares the absolute value with the upper
// bound alone, and Upper and Lower each ignore the other bound: -100 passes Upper although the
// row's lower is 0, and 5.0 passes Lower although its upper is 0. A negative upper bound lets no
// magnitude pass, not even 0.
TEST(Verdicts, LimitTestsAtTheirEdges) {
  using kav::LimitTest;
  struct Case {
    LimitTest test;
    double value, lower, upper;
    bool within;
  };
  const Case cases[] = {
      {LimitTest::Range, 1.0, 1.0, 2.0, true},     {LimitTest::Range, 2.0, 1.0, 2.0, true},
      {LimitTest::Range, 2.0001, 1.0, 2.0, false}, {LimitTest::Range, 0.9999, 1.0, 2.0, false},
      {LimitTest::Magnitude, -3.0, 0, 3.0, true},  {LimitTest::Magnitude, 3.0, 0, 3.0, true},
      {LimitTest::Magnitude, -3.1, 0, 3.0, false}, {LimitTest::Magnitude, 0.0, 0, -1.0, false},
      {LimitTest::Upper, -100.0, 0, 5.0, true},    {LimitTest::Upper, 5.1, 0, 5.0, false},
      {LimitTest::Lower, 5.0, 5.0, 0, true},       {LimitTest::Lower, 4.9, 5.0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kav::WithinLimits(c.test, c.value, c.lower, c.upper), c.within)
        << static_cast<int>(c.test) << " " << c.value;
}

TEST(Verdicts, JudgedValuesCountOnceAndNanMarksTheResultInvalid) {
  SubModuleLink link;
  // The byte starts at 7, which is neither verdict, so a byte that was never written can be told
  // from a written 0 or 1.
  uint8_t passed = 7, executed = 0;
  EXPECT_TRUE(kav::JudgeValue(link, false, 1.5, kav::LimitTest::Range, 1.0, 2.0, passed, executed));
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(executed, kav::kExecuted);
  EXPECT_FALSE(kav::JudgeValue(link, false, 2.5, kav::LimitTest::Range, 1.0, 2.0, passed, executed));
  EXPECT_EQ(passed, 0);
  passed = 9;
  // The value 1.5 lies within 1 to 2 and would pass. The flag in the second argument decides
  // before the limits are looked at.
  EXPECT_FALSE(kav::JudgeValue(link, true, 1.5, kav::LimitTest::Range, 1.0, 2.0, passed, executed));
  EXPECT_EQ(passed, 9);  // an invalid result leaves the Passed byte
  EXPECT_EQ(executed, kav::kExecutedInvalid);
  // One link served all three calls, so a total of one in each counter shows that a call raises
  // exactly one of them.
  EXPECT_EQ(link.PassedCount.load(), 1);
  EXPECT_EQ(link.FailedCount.load(), 1);
  EXPECT_EQ(link.NanCount.load(), 1);
}

// An unreadable value never passes: it fails where the item's rule (judging it as `asJudged`) fails it,
// and is invalid where that rule would pass it.
TEST(Verdicts, AValueNeverMeasuredNeverPasses) {
  using kav::LimitTest;
  using kav::Verdict;
  struct Case {
    const char* name;
    std::optional<double> reading;
    // The number that stands in for a missing reading when the limits are applied. It has no
    // effect when there is a reading: 1.5 passes the range 1 to 2 although 0 would fail it.
    double asJudged;
    LimitTest test;
    double lower, upper;
    Verdict verdict;
    // The expected bytes after the call. A 7 in passedByte is the starting value and means that an
    // invalid result has left the byte alone.
    uint8_t passedByte, executedByte;
  };
  const Case cases[] = {
      {"reading within", 1.5, 0.0, LimitTest::Range, 1.0, 2.0, Verdict::Passed, 1, kav::kExecuted},
      {"reading outside", 2.5, 0.0, LimitTest::Range, 1.0, 2.0, Verdict::Failed, 0, kav::kExecuted},
      {"none, 0 fails the range", std::nullopt, 0.0, LimitTest::Range, 1.0, 2.0, Verdict::Failed, 0, kav::kExecuted},
      {"none, 0 passes the upper", std::nullopt, 0.0, LimitTest::Upper, 0, 2.0, Verdict::Invalid, 7,
       kav::kExecutedInvalid},
      {"none, 0 at the lower edge", std::nullopt, 0.0, LimitTest::Lower, 0.0, 0, Verdict::Invalid, 7,
       kav::kExecutedInvalid},
      {"none, 0 below the lower", std::nullopt, 0.0, LimitTest::Lower, 0.001, 0, Verdict::Failed, 0, kav::kExecuted},
      {"none, judged as -999", std::nullopt, -999.0, LimitTest::Magnitude, 0, 5.0, Verdict::Failed, 0,
       kav::kExecuted},
      // An item whose rule fails every unread value: failed under every kind of limit, never invalid.
      {"none, failing rule, range", std::nullopt, kav::kUnreadFails, LimitTest::Range, -1e300, 1e300, Verdict::Failed,
       0, kav::kExecuted},
      {"none, failing rule, magnitude", std::nullopt, kav::kUnreadFails, LimitTest::Magnitude, 0, 1e300,
       Verdict::Failed, 0, kav::kExecuted},
      {"none, failing rule, upper", std::nullopt, kav::kUnreadFails, LimitTest::Upper, 0, 1e300, Verdict::Failed, 0,
       kav::kExecuted},
      {"none, failing rule, lower", std::nullopt, kav::kUnreadFails, LimitTest::Lower, -1e300, 0, Verdict::Failed, 0,
       kav::kExecuted},
      {"reading, failing rule", 1.5, kav::kUnreadFails, LimitTest::Range, 1.0, 2.0, Verdict::Passed, 1,
       kav::kExecuted},
  };
  for (const Case& c : cases) {
    SubModuleLink link;
    uint8_t passed = 7, executed = 0;
    EXPECT_EQ(kav::JudgeReading(link, c.reading, c.asJudged, c.test, c.lower, c.upper, passed, executed), c.verdict)
        << c.name;
    EXPECT_EQ(passed, c.passedByte) << c.name;
    EXPECT_EQ(executed, c.executedByte) << c.name;
    EXPECT_EQ(link.PassedCount.load(), c.verdict == Verdict::Passed ? 1 : 0) << c.name;
    EXPECT_EQ(link.FailedCount.load(), c.verdict == Verdict::Failed ? 1 : 0) << c.name;
    EXPECT_EQ(link.NanCount.load(), c.verdict == Verdict::Invalid ? 1 : 0) << c.name;
  }
  // Where the rule does not judge a missing value at all, it is invalid whatever the limits.
  SubModuleLink link;
  uint8_t passed = 7, executed = 0;
  EXPECT_EQ(kav::JudgeReading(link, std::nullopt, LimitTest::Range, 1.0, 2.0, passed, executed), Verdict::Invalid);
  EXPECT_EQ(executed, kav::kExecutedInvalid);
  EXPECT_EQ(link.NanCount.load(), 1);
  EXPECT_EQ(link.FailedCount.load() + link.PassedCount.load(), 0);
}

// A part judged as the rule reads it: no reading is failed where atof's value fails, invalid where it would pass.
TEST(Verdicts, APartWithoutAReadingIsJudgedAsAtofReadsIt) {
  using kav::LimitTest;
  using kav::Verdict;
  const struct {
    const char* part;
    LimitTest test;
    double lower, upper;
    Verdict verdict;
  } cases[] = {
      {"1.5", LimitTest::Range, 1.0, 2.0, Verdict::Passed},
      {"ERR", LimitTest::Range, 1.0, 2.0, Verdict::Failed},       // 0 below the range
      {"ERR", LimitTest::Upper, 0, 5.0, Verdict::Invalid},        // 0 would pass
      {"", LimitTest::Lower, -3.0, 0, Verdict::Invalid},
      {"1e999", LimitTest::Upper, 0, 5.0, Verdict::Failed},       // +inf over every upper limit
      {"1e999", LimitTest::Lower, -3.0, 0, Verdict::Invalid},
      {"-1e999", LimitTest::Lower, -3.0, 0, Verdict::Failed},     // −inf under every lower limit
      {"-1e999", LimitTest::Upper, 0, 5.0, Verdict::Invalid},
      {"9.91E37", LimitTest::Upper, 0, 5.0, Verdict::Failed},
      {"9.91E37", LimitTest::Lower, -3.0, 0, Verdict::Invalid},
      {"-9.9E37", LimitTest::Magnitude, 0, 5.0, Verdict::Failed},
      {"NAN", LimitTest::Upper, 0, 5.0, Verdict::Invalid},
  };
  for (const auto& c : cases) {
    SubModuleLink link;
    uint8_t passed = 7, executed = 0;
    // The part under test is at index 1, behind a dummy "x", so an index that is off by one would
    // be noticed. "9.91E37" is no reading, yet it is judged with its numeric size: above an upper
    // limit of 5 it is Failed, while above a lower limit of -3 it would pass and is therefore
    // Invalid.
    EXPECT_EQ(kav::JudgePart(link, {"x", c.part}, 1, c.test, c.lower, c.upper, passed, executed), c.verdict)
        << c.part << " " << static_cast<int>(c.test);
    EXPECT_EQ(link.FailedCount.load(), c.verdict == Verdict::Failed ? 1 : 0) << c.part;
    EXPECT_EQ(link.NanCount.load(), c.verdict == Verdict::Invalid ? 1 : 0) << c.part;
  }
  SubModuleLink link;
  uint8_t passed = 7, executed = 0;
  // Index 1 is one past the only part. Falling back to "1.5" would give Passed; the missing part
  // is judged as 0, which the upper limit 5 would accept, hence Invalid.
  EXPECT_EQ(kav::JudgePart(link, {"1.5"}, 1, LimitTest::Upper, 0, 5.0, passed, executed), Verdict::Invalid)
      << "a missing part reads as 0";
}

// The value kept beside a verdict is the reading, or no number where the part holds none; the verdict is the
// part's as JudgePart gives it (a text as 0, "-1e999" as −inf).
TEST(Verdicts, TheKeptValueOfAnUnreadPartIsNoNumber) {
  using kav::Verdict;
  using kav::LimitTest;
  const struct {
    const char* part;
    LimitTest test;
    double lower, upper;
    // The same for every unread part, whatever its verdict: "ERR" is Invalid in 0 to 5 and Failed
    // in 1 to 5, but keeps kNoNumber both times.
    double kept;
    Verdict verdict;
  } cases[] = {
      {"2.5", LimitTest::Range, 0.0, 5.0, 2.5, Verdict::Passed},
      {"7.5", LimitTest::Range, 0.0, 5.0, 7.5, Verdict::Failed},
      {"ERR", LimitTest::Range, 0.0, 5.0, kav::kNoNumber, Verdict::Invalid},
      {"ERR", LimitTest::Range, 1.0, 5.0, kav::kNoNumber, Verdict::Failed},
      {"NAN", LimitTest::Upper, 0.0, 5.0, kav::kNoNumber, Verdict::Invalid},
      {"", LimitTest::Lower, 1.0, 0.0, kav::kNoNumber, Verdict::Failed},
      {"-1e999", LimitTest::Upper, 0.0, 5.0, kav::kNoNumber, Verdict::Invalid},
      {"-1e999", LimitTest::Lower, 1.0, 0.0, kav::kNoNumber, Verdict::Failed},
      {"9.91E37", LimitTest::Upper, 0.0, 5.0, kav::kNoNumber, Verdict::Failed},
      {"-9.9E37", LimitTest::Range, -5.0, 5.0, kav::kNoNumber, Verdict::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " " + std::to_string(static_cast<int>(c.test)));
    SubModuleLink link;
    uint8_t passed = 7, executed = 0;
    // Starts as an ordinary number that is none of the readings in the table, so a call that
    // forgets to store the kept value is caught.
    double value = 1.0;
    EXPECT_EQ(kav::KeepAndJudgePart(link, {"x", c.part}, 1, c.test, c.lower, c.upper, value, passed, executed),
              c.verdict);
    // Plain equality works only because kNoNumber equals itself, which a NaN would not. Making the
    // constant a NaN would break this check and any other code comparing with it.
    EXPECT_EQ(value, c.kept);
    EXPECT_EQ(kav::KeptPart({"x", c.part}, 1), c.kept);
    EXPECT_EQ(link.NanCount.load(), c.verdict == Verdict::Invalid ? 1 : 0);
  }
  EXPECT_EQ(kav::KeptPart({"1.5"}, 1), kav::kNoNumber) << "a missing part";
}

// A rule over several values: a fail stays failed whatever was read; a pass needs every value read.
TEST(Verdicts, AJudgementOverUnreadValuesNeverPasses) {
  using kav::Verdict;
  const struct {
    const char* name;
    // The first flag is the rule's own outcome, the second tells whether every value behind it was
    // really read. The second matters only when the first is true, because missing values can
    // withdraw a pass but not a fail.
    bool passed, allRead;
    Verdict verdict;
    uint8_t passedByte, executedByte;
  } cases[] = {
      {"passed on readings", true, true, Verdict::Passed, 1, kav::kExecuted},
      {"failed on readings", false, true, Verdict::Failed, 0, kav::kExecuted},
      {"failed with an unread value", false, false, Verdict::Failed, 0, kav::kExecuted},
      {"passed on an unread value", true, false, Verdict::Invalid, 7, kav::kExecutedInvalid},
  };
  for (const auto& c : cases) {
    SubModuleLink link;
    uint8_t passed = 7, executed = 0;
    EXPECT_EQ(kav::RecordJudgement(link, c.passed, c.allRead, passed, executed), c.verdict) << c.name;
    EXPECT_EQ(passed, c.passedByte) << c.name;
    EXPECT_EQ(executed, c.executedByte) << c.name;
    EXPECT_EQ(link.PassedCount.load(), c.verdict == Verdict::Passed ? 1 : 0) << c.name;
    EXPECT_EQ(link.FailedCount.load(), c.verdict == Verdict::Failed ? 1 : 0) << c.name;
    EXPECT_EQ(link.NanCount.load(), c.verdict == Verdict::Invalid ? 1 : 0) << c.name;
  }
}

TEST(Verdicts, OnlyTheExactMatchingWordPasses) {
  struct Case {
    const char* word;
    bool passed;
  };
  // "MATCH" begins with the right four letters and must still fail, so the whole word is compared
  // and not a prefix. The empty word is a fail too, not an invalid result.
  const Case cases[] = {{"MATC", true}, {"NMAT", false}, {"matc", false}, {"MATCH", false}, {"", false}};
  SubModuleLink link;
  int passedCount = 0, failedCount = 0;
  for (const Case& c : cases) {
    char field[8];
    // Filled with a visible character so that any byte MatchWord does not write shows up in the
    // comparison of the full field.
    std::memset(field, '#', sizeof field);
    uint8_t passed = 7;
    uint8_t executed = 0;
    EXPECT_EQ(kav::MatchWord(link, c.word, field, passed, executed), c.passed) << c.word;
    EXPECT_EQ(passed, c.passed ? 1 : 0) << c.word;
    EXPECT_EQ(executed, kav::kExecuted);
    // Compares all eight bytes, for "MATC" four letters and four zeros. The word is stored whether
    // or not it passes.
    EXPECT_EQ(std::string(field, sizeof field), std::string(c.word) + std::string(sizeof field - strlen(c.word), '\0'));
    ++(c.passed ? passedCount : failedCount);
  }
  EXPECT_EQ(link.PassedCount.load(), passedCount);
  EXPECT_EQ(link.FailedCount.load(), failedCount);
  EXPECT_EQ(link.NanCount.load(), 0);
}

// A verdict without a value: both bytes overwritten whatever they held, one count per verdict; a poll
// repeats the step after its delay.
TEST(Verdicts, AVerdictWithoutAValueSetsBothBytesAndCountsOnce) {
  const struct {
    bool passed;
    uint8_t before;
    // Only a start value that differs from the result proves a write: a fail over 0 would look
    // right even if nothing were stored, so the 0xFF rows are the ones that show it for a fail.
    uint8_t passedByte;
  } cases[] = {{true, 0, 1}, {false, 0, 0}, {true, 0xFF, 1}, {false, 0xFF, 0}};
  SubModuleLink link;
  int passedCount = 0, failedCount = 0;
  for (const auto& c : cases) {
    uint8_t passed = c.before, executed = c.before;
    kav::RecordVerdict(link, c.passed, passed, executed);
    EXPECT_EQ(passed, c.passedByte);
    EXPECT_EQ(executed, kav::kExecuted);
    ++(c.passed ? passedCount : failedCount);
    // The totals are compared after every call and not just at the end, so a verdict counted twice
    // is reported at the row that caused it.
    EXPECT_EQ(link.PassedCount.load(), passedCount);
    EXPECT_EQ(link.FailedCount.load(), failedCount);
  }
  EXPECT_EQ(link.NanCount.load(), 0);

  for (int delay : {0, 100, 1000}) {
    // Put back before each delay, otherwise the StepRepeat from the previous pass would satisfy
    // the check without PollAgain setting anything.
    link.StepResult = StepContinue;
    kav::PollAgain(link, delay);
    EXPECT_EQ(link.StepResult, StepRepeat);
    EXPECT_EQ(link.StepDelay, delay);
  }
}

// The fraction is cut first and the range checked on the result, which may fit either a signed or
// an unsigned 32-bit integer. So -2147483648.9 becomes -2147483648 and is stored as 0x80000000,
// while -2147483649.0 fits neither and gives 0. Going through the signed type matters for
// negatives, because converting a negative double such as -1.5 straight to unsigned is undefined.
TEST(Numbers, AWholeNumberCutTowardZeroIntoA32BitField) {
  struct Case {
    double value;
    uint32_t stored;
  };
  const Case cases[] = {
      {3.9, 3u},
      {-0.9, 0u},
      {-1.5, 0xFFFFFFFFu},                        // a negative number wraps as its signed value
      {-2147483648.9, 0x80000000u},
      {-2147483649.0, 0u},                        // below any 32-bit field
      {4294967295.5, 0xFFFFFFFFu},
      {4294967296.0, 0u},                         // beyond any 32-bit field
      {std::numeric_limits<double>::quiet_NaN(), 0u},
      {std::numeric_limits<double>::infinity(), 0u},
      {-std::numeric_limits<double>::infinity(), 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(kav::TruncatedUInt32(c.value), c.stored) << c.value;
}

// A value outside the bounds ends at the nearer bound instead of wrapping, and a fraction is cut
// toward zero. With bounds 1 to 100, 100.5 gives 100 and 0.5 gives 1. NaN has no nearer bound, so
// it needs a rule of its own.
TEST(Numbers, AStoredNumberSaturatesIntoTheIntegerTheCodeUses) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    double value;
    int32_t whole;    // over int32_t's whole range, NaN as 0
    int32_t ranged;   // within 1 ... 100, NaN as 1 (the bound nearest 0)
    int32_t stated;   // within -5 ... 5, NaN as -1
  };
  const Case cases[] = {
      {"a fraction cut toward zero", 3.9, 3, 3, 3},
      {"a negative fraction cut toward zero", -3.9, -3, 1, -3},
      {"a whole number", 42.0, 42, 42, 5},
      {"NaN", kNan, 0, 1, -1},
      {"a negative NaN", -kNan, 0, 1, -1},
      {"infinity", kInf, kMax, 100, 5},
      {"minus infinity", -kInf, kMin, 1, -5},
      {"just below the top", 2147483646.9, 2147483646, 100, 5},
      {"the top", 2147483647.0, kMax, 100, 5},
      {"past the top", 2147483648.0, kMax, 100, 5},
      {"the bottom", -2147483648.0, kMin, 1, -5},
      {"past the bottom", -2147483649.5, kMin, 1, -5},
      {"a huge number", 1e300, kMax, 100, 5},
      {"the upper bound", 100.0, 100, 100, 5},
      {"just past the upper bound", 100.5, 100, 100, 5},
      {"the lower bound", 1.0, 1, 1, 1},
      {"just below the lower bound", 0.5, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kav::SaturatedInt<int32_t>(c.value), c.whole);
    EXPECT_EQ(kav::SaturatedInt<int32_t>(c.value, 1, 100), c.ranged);
    // The fourth argument is the result for NaN. It has to be given here, since the default for a
    // range that contains 0 would be 0 and not -1.
    EXPECT_EQ(kav::SaturatedInt<int32_t>(c.value, -5, 5, -1), c.stated);
  }

  // Integers: a stored field narrowed, and a sum of stored fields taken wider and brought back.
  struct IntCase {
    const char* name;
    // Wide enough to hold sums beyond int32_t: kMax + 36 worked out in int32_t would already have
    // overflowed, which is undefined, before SaturatedInt could see it.
    int64_t value;
    int32_t whole;
    uint8_t narrow;  // within 0 ... 255
  };
  const IntCase ints[] = {
      {"a channel plus its offset past the top", int64_t{kMax} + 36, kMax, 255},
      {"a difference past the bottom", int64_t{kMin} - 1, kMin, 0},
      {"in range", 200, 200, 200},
      {"negative", -1, -1, 0},
      {"past a byte", 256, 256, 255},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kav::SaturatedInt<int32_t>(c.value), c.whole);
    // The same input narrowed to a byte: 256 must stop at 255, where a plain cast would wrap to 0,
    // and -1 must give 0, where a cast would give 255.
    EXPECT_EQ(kav::SaturatedInt<uint8_t>(c.value), c.narrow);
  }
  EXPECT_EQ(kav::SaturatedInt<uint32_t>(-1), 0u);                    // a signed stored field into an unsigned count
  EXPECT_EQ(kav::SaturatedInt<int32_t>(uint32_t{0xFFFFFFFFu}), kMax);  // and the other way
  EXPECT_EQ(kav::SaturatedInt<size_t>(-kInf), 0u);
  EXPECT_EQ(kav::SaturatedInt<int64_t>(kInf), std::numeric_limits<int64_t>::max());
  // 9.3e18 is just above 2^63, about 9.22e18, and the 1.9e19 below is just above 2^64, about
  // 1.84e19. The largest 64-bit integers have no exact double and round up to those powers, so the
  // range check has to treat the power itself as too large.
  EXPECT_EQ(kav::SaturatedInt<int64_t>(9.3e18), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(kav::SaturatedInt<uint64_t>(1.9e19), std::numeric_limits<uint64_t>::max());
  // Being evaluated by the compiler, this also requires the function to stay constexpr and free of
  // out-of-range conversions, which are errors in a constant expression.
  static_assert(kav::SaturatedInt<int16_t>(1e9) == 32767);
}

TEST(FunctionGroups, GsmSignallingGroupsAndAddresses) {
  EXPECT_EQ(kav::GsmSignallingGroup(0), SecAddrGSM400Sig);
  EXPECT_EQ(kav::GsmSignallingGroup(2), SecAddrGSM900Sig);
  EXPECT_EQ(kav::GsmSignallingGroup(4), SecAddrGSM1900Sig);
  EXPECT_EQ(kav::GsmSignallingGroup(5), -1);
  EXPECT_EQ(kav::GsmSignallingGroup(-1), -1);

  SubModuleLink link;
  // An entry of -1 stands for a group that is not installed. The whole table is set to it so that
  // only the two groups entered below have an address.
  for (int& entry : link.SecAddressTable) entry = -1;
  link.SecAddressTable[SecAddrGSM900Sig] = 5;
  link.SecAddressTable[SecAddrWCDMASig] = 7;
  // Address 0 is in no table entry and is accepted by default; passing false as the third argument
  // withdraws that.
  EXPECT_TRUE(kav::IsGsmSignallingAddress(link, 0));
  EXPECT_FALSE(kav::IsGsmSignallingAddress(link, 0, false));
  EXPECT_TRUE(kav::IsGsmSignallingAddress(link, 5));
  // 7 is a valid address in the table, but it belongs to the WCDMA group, so finding an address
  // somewhere in the table is not enough.
  EXPECT_FALSE(kav::IsGsmSignallingAddress(link, 7));
  EXPECT_FALSE(kav::IsGsmSignallingAddress(link, -1));  // an uninstalled group's -1 is no address
}

TEST(CommonSettings, OnlyWhatTheBlockMarksValidIsTaken) {
  struct Case {
    int32_t validFlags;
    bool withConnector;
    double in, out;
    int32_t connector;
  };
  const Case cases[] = {
      {0x0, true, 1.0, 2.0, 7},   {0x1, true, 3.5, -4.5, 7}, {0x2, true, 1.0, 2.0, 1},
      {0x3, true, 3.5, -4.5, 1},  {0x3, false, 3.5, -4.5, 7},
  };
  for (const Case& c : cases) {
    // The block as it arrives: a byte buffer, here deliberately at an odd address.
    CommonSettingsBlock settings{3.5, -4.5, 1, c.validFlags};
    unsigned char bytes[sizeof settings + 1];
    // The block starts one byte into the buffer, so TakeCommonSettings has to copy it out; reading
    // doubles through a cast pointer would need an aligned address.
    std::memcpy(bytes + 1, &settings, sizeof settings);
    double in = 1.0, out = 2.0;
    int32_t connector = 7;
    // A null connector pointer means that the caller does not want that value, even when its bit
    // is set; the last row expects 7 to survive.
    kav::TakeCommonSettings(bytes + 1, in, out, c.withConnector ? &connector : nullptr);
    EXPECT_EQ(in, c.in) << c.validFlags;
    EXPECT_EQ(out, c.out) << c.validFlags;
    EXPECT_EQ(connector, c.connector) << c.validFlags << c.withConnector;
  }
  double in = 1.0, out = 2.0;
  // Without a block there are no flags to read, and the caller's values must stay as they are.
  kav::TakeCommonSettings(nullptr, in, out);
  EXPECT_EQ(in, 1.0);
}

TEST(Stops, AnItemOnARunningCallStopsOutsideAGsmSignallingGroup) {
  const kav::StringEntry strings[] = {{20, "Wrong function group", nullptr}};
  const kav::ModuleDescriptor module{"Item", {1, 0, 0, 0}, strings, 1, nullptr, 0, 0};
  kav::ScriptedDialogHost host;
  // The host is a local object registered for the whole program, so the earlier one is kept and
  // put back before this function ends. Otherwise the registered pointer would outlive its object.
  kav::DialogHost* previous = kav::GetDialogHost();
  kav::SetDialogHost(&host);
  SubModuleLink link;
  for (int& entry : link.SecAddressTable) entry = -1;
  link.SecAddressTable[SecAddrGSM1800Sig] = 4;
  link.ItemDone = false;
  link.CurrentSecAddress = 4;
  EXPECT_TRUE(kav::InGsmSignallingGroup(link, &module, 20));
  EXPECT_FALSE(link.ItemDone);
  // Address 0 is refused here although IsGsmSignallingAddress accepts it by default, and 9 is in
  // no table entry.
  for (const int address : {0, 9}) {
    link.CurrentSecAddress = address;
    EXPECT_FALSE(kav::InGsmSignallingGroup(link, &module, 20)) << address;
    EXPECT_TRUE(link.ItemDone);
    EXPECT_EQ(link.StepResult, StepToTestEnd);
    // Cleared so that the next address has to set it again; a leftover true would hide a stop that
    // did not happen.
    link.ItemDone = false;
  }
  // Has to come before the ASSERT below, which leaves the function when it fails and would skip
  // the restore.
  kav::SetDialogHost(previous);
  // One message for each of the two refused addresses; the accepted address 4 must have shown
  // none.
  ASSERT_EQ(host.Log().size(), 2u);
  EXPECT_EQ(host.Log()[0].text, "Wrong function group");
}

TEST(Stops, AnItemStopsWithItsMessageAndGoesOnAtTheTestEnd) {
  kav::ScriptedDialogHost host;
  kav::DialogHost* previous = kav::GetDialogHost();
  kav::SetDialogHost(&host);
  SubModuleLink link;
  link.ItemDone = false;
  // Here the text is handed over directly, where InGsmSignallingGroup finds its text in the
  // module's string table by number.
  kav::StopItemWithText(link, "The number of return values was unexpected low !");
  kav::SetDialogHost(previous);
  EXPECT_TRUE(link.ItemDone);
  EXPECT_EQ(link.StepResult, StepToTestEnd);
  // ASSERT is needed because element 0 is read next, and with an empty log that would be out of
  // range.
  ASSERT_EQ(host.Log().size(), 1u);
  EXPECT_EQ(host.Log()[0].text, "The number of return values was unexpected low !");
}

}  // namespace
