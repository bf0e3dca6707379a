// Tests of the bounded, locale-independent formatting helpers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>

#include "kav/Format.h"

namespace {

// Checks the formatting helpers where plain snprintf depends on its surroundings: the decimal
// separator, which follows the locale, and the limits of the caller's buffer. Systems spell the
// German locale differently, so the locale tests try these names in turn and skip if none is
// installed. One test switches the whole process and the other only its own thread; both expect a
// point in the output and the locale unchanged afterwards. The buffer tests prefill memory with
// 'x', so that a byte written too far is seen.
const char* const kGermanNames[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro"};

// Restores the "C" process locale however a test ends.
struct ProcessLocaleGuard {
  // setlocale acts on the whole process, so a German locale left behind would reach the tests that
  // run later.
  ~ProcessLocaleGuard() { std::setlocale(LC_ALL, "C"); }
};

}  // namespace

TEST(FormatLocale, PointUnderGermanProcessLocale) {
  ProcessLocaleGuard guard;
  const char* set = nullptr;
  for (const char* name : kGermanNames) {
    if ((set = std::setlocale(LC_ALL, name)) != nullptr) break;
  }
  if (set == nullptr) GTEST_SKIP() << "no German locale installed";
  char raw[32];
  std::snprintf(raw, sizeof raw, "%3.1f", 2.25);
  // Proves the comma is really in force; otherwise the next check would pass without testing
  // anything. 2.25 is exact in binary and rounds to the even digit, hence 2,2.
  ASSERT_STREQ(raw, "2,2") << "the locale should make the plain C library use a comma";
  EXPECT_EQ(kav::Format("%3.1f", 2.25), "2.2");
  char buffer[16];
  kav::FormatTo(buffer, sizeof buffer, "%g;%.3e", 0.5, 1234.5);
  EXPECT_STREQ(buffer, "0.5;1.234e+03");
  // The process locale is left as it was.
  std::snprintf(raw, sizeof raw, "%3.1f", 2.25);
  EXPECT_STREQ(raw, "2,2");
}

TEST(FormatLocale, PointUnderGermanThreadLocale) {
  locale_t german = static_cast<locale_t>(0);
  for (const char* name : kGermanNames) {
    if ((german = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0))) != static_cast<locale_t>(0)) break;
  }
  if (german == static_cast<locale_t>(0)) GTEST_SKIP() << "no German locale installed";
  // newlocale only builds the object; this call makes it current for this thread and hands back
  // the one to reinstate.
  locale_t previous = uselocale(german);
  EXPECT_EQ(kav::Format("%3.1f", 2.25), "2.2");
  // The thread's own locale is restored afterwards.
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), german);
  // The earlier locale must be current again before the free, since a locale still in use must not
  // be freed.
  uselocale(previous);
  freelocale(german);
}

TEST(Format, BoundedBuffer) {
  char buffer[5];
  std::memset(buffer, 'x', sizeof buffer);
  // Returns the full length, 8 + 1 + 5 = 14, though only four characters and the NUL fit.
  EXPECT_EQ(kav::FormatTo(buffer, sizeof buffer, "%s-%d", "abcdefgh", 12345), 14);
  EXPECT_STREQ(buffer, "abcd");

  char guard[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  // A size of 1 has room for the NUL alone, so the second byte must stay 'x'.
  EXPECT_EQ(kav::FormatTo(guard, 1, "%s", "long text"), 9);
  EXPECT_EQ(guard[0], '\0');
  EXPECT_EQ(guard[1], 'x');
  // Size 0 with a null buffer only measures.
  EXPECT_EQ(kav::FormatTo(nullptr, 0, "%d", 123456), 6);
}

TEST(Format, LongResults) {
  std::string big(10000, 'k');
  EXPECT_EQ(kav::Format("%s!", big.c_str()), big + "!");
  std::string padded = kav::Format("%10000d", 7);
  ASSERT_EQ(padded.size(), 10000u);
  EXPECT_EQ(padded.back(), '7');
  EXPECT_EQ(kav::Format("%i;CONF:%s", 3, "X"), "3;CONF:X");
  EXPECT_EQ(kav::Format("%s", ""), "");
}

TEST(Format, CopyTextCutsAndTerminates) {
  struct Case {
    const char* text;
    size_t size;
    const char* expected;
  } cases[] = {
      {"hello", 10, "hello"}, {"hello", 6, "hello"}, {"hello", 5, "hell"},
      {"hello", 1, ""},       {"", 4, ""},           {nullptr, 4, ""},
  };
  for (const auto& c : cases) {
    char buffer[12];
    std::memset(buffer, 'x', sizeof buffer);
    kav::CopyText(buffer, c.size, c.text);
    EXPECT_STREQ(buffer, c.expected) << c.size;
    // buffer[c.size] is the first byte beyond the stated size; the array of 12 keeps it in range
    // for the largest size, 10.
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
  }
  char untouched = 'x';
  // With size 0 not even the NUL may be written.
  kav::CopyText(&untouched, 0, "abc");
  EXPECT_EQ(untouched, 'x');
}
