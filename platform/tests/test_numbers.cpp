// Tests of the number conversions the stored files rely on.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>

#include "kav/Numbers.h"

// Leading white space and one sign are accepted, then decimal digits up to the first other
// character; without digits the result is 0. Values beyond 32 bits wrap instead of saturating:
// 4294967295 becomes -1, 4294967296 becomes 0 and 2147483648 becomes INT32_MIN.
TEST(Numbers, ParseIntTable) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"  -12abc", -12}, {"+7", 7},        {"", 0},           {"abc", 0},
      {"NAN", 0},        {"INF", 0},       {"0x1A", 0},       {"4294967295", -1},
      {"-1", -1},        {" \t\n\v\f\r5", 5}, {"- 5", 0},      {"+-5", 0},
      {"12.9", 12},      {"2147483647", 2147483647},          {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},          {"4294967296", 0}, {"00042", 42},
      {"-", 0},          {"1e3", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kav::ParseInt(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(kav::ParseLong(c.text), c.expected) << '"' << c.text << '"';
  }
  // An unsigned field stored as a 32-bit long reads back whole.
  EXPECT_EQ(static_cast<uint32_t>(kav::ParseLong("4294967295")), 4294967295u);
  EXPECT_EQ(kav::ParseInt(nullptr), 0);
}

// Read as ParseInt reads, but a number beyond the range takes the nearer bound whatever its length.
TEST(Numbers, ParseClampedTable) {
  // The bounds also apply when there are no digits: "abc" reads as 0 and is raised to 1 in the
  // range 1 to 65535. "4294967296" in the range 0 to 1 gives 1, where a wrapped value would give
  // 0. The longest numbers do not even fit in 64 bits and still reach the right bound.
  struct Case {
    const char* text;
    int64_t lo, hi, expected;
  } cases[] = {
      {"  -12abc", -100, 100, -12}, {"abc", 1, 65535, 1},       {"", -5, 5, 0},
      {"-5", 1, 65535, 1},          {"65536", 0, 65535, 65535}, {"99999999999999999999", 0, 30, 30},
      {"-99999999999999999999999", INT32_MIN, INT32_MAX, INT32_MIN},
      {"99999999999999", 0, INT32_MAX, INT32_MAX},          {"4294967296", 0, 1, 1},
      {"0x1A", 0, 9, 0},            {"30", 0, 30, 30},        {"31", 0, 30, 30},
  };
  for (const auto& c : cases) EXPECT_EQ(kav::ParseClamped(c.text, c.lo, c.hi), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(kav::ParseClamped(nullptr, 3, 9), 3);
}

TEST(Numbers, ParseDoubleTable) {
  // Unlike strtod, the parser takes no hexadecimal, infinity or NaN spellings. An exponent counts
  // only if digits follow, so "1e+" is 1, and a point needs a digit on at least one side. A comma
  // ends the number.
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"  -12abc", -12.0}, {"+7", 7.0},    {"", 0.0},        {"abc", 0.0},     {"NAN", 0.0},
      {"nan", 0.0},        {"INF", 0.0},   {"infinity", 0.0}, {"0x1A", 0.0},   {"1e3", 1000.0},
      {"1e", 1.0},         {"1e+", 1.0},   {"1E-2", 0.01},   {" .5", 0.5},     {"-.5e-1", -0.05},
      {"12.5.3", 12.5},    {".", 0.0},     {"-.e5", 0.0},    {"5.", 5.0},      {"1,5", 1.0},
      {"\t-0", 0.0},       {"3.14159", 3.14159},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(kav::ParseDouble(c.text), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(kav::ParseDouble("1e400"), HUGE_VAL);
  EXPECT_EQ(kav::ParseDouble("-1e400"), -HUGE_VAL);
  EXPECT_EQ(kav::ParseDouble(nullptr), 0.0);
  // -0.0 compares equal to 0.0, so only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(kav::ParseDouble("-0.0")));
}

TEST(Numbers, IndependentOfProcessLocale) {
  const char* set = nullptr;
  // The name of the German locale differs between systems, so several spellings are tried;
  // setlocale returns null for one that is not installed.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if ((set = std::setlocale(LC_ALL, name)) != nullptr) break;
  }
  if (set == nullptr) GTEST_SKIP() << "no German locale installed";
  double point = kav::ParseDouble("1.5");
  double comma = kav::ParseDouble("1,5");
  std::string text = kav::DoubleToText(2.5);
  // The results are collected first and the locale is put back before the checks, so that later
  // tests do not run under the German one.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(point, 1.5);
  EXPECT_EQ(comma, 1.0);
  EXPECT_EQ(text, "2.500000");
}

TEST(Numbers, DoubleToText) {
  EXPECT_EQ(kav::DoubleToText(2.5), "2.500000");
  // 2.25 is exact in binary, so this is a true tie, and it goes to the even digit: 2.2, not 2.3.
  EXPECT_EQ(kav::DoubleToText(2.25, "%3.1f"), "2.2");
  EXPECT_EQ(kav::DoubleToText(-0.001, "%g"), "-0.001");
  // An integer conversion gets a whole number, not a double it cannot take.
  EXPECT_EQ(kav::DoubleToText(3.7, "%i"), "3");
  // The fraction is cut towards zero, giving -3 rather than -4, and the text after the conversion
  // is kept.
  EXPECT_EQ(kav::DoubleToText(-3.7, "%d dB"), "-3 dB");
  // The value is limited to the int range first, because converting an out-of-range double to int
  // is undefined.
  EXPECT_EQ(kav::DoubleToText(1e30, "%i"), "2147483647");
  // A format that is not one number conversion falls back to "%f" instead of misreading the argument.
  EXPECT_EQ(kav::DoubleToText(1.5, "%s"), "1.500000");
  EXPECT_EQ(kav::DoubleToText(1.5, "%f %f"), "1.500000");
  // "%%" does not count as a conversion, so this format still has exactly one.
  EXPECT_EQ(kav::DoubleToText(1.5, "100%% %.1f"), "100% 1.5");
}
