// Tests of the parameter store: tags, value texts, reading with and without defaults, repeated keys, splitting.
#include <gtest/gtest.h>

#include <cmath>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kav/Format.h"
#include "kav/SubModuleLink.h"

namespace {

// ---------------------------------------------------------------- tags

struct TagCase {
  const char* name;
  const char* tag;
};

// TagRule cases run under the suite name Names/TagRule, while the plain TEST with the same name
// below is listed as TagRule, so a filter has to match both.
class TagRule : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagRule, ConvertsNameToTag) {
  // The old content shows that ConvertToTag must replace the string: a version that appended would
  // give "staleLevel" for "Level:".
  std::string tag = "stale";
  SubModuleLink::ConvertToTag(tag, GetParam().name);
  EXPECT_EQ(tag, GetParam().tag);
}

// Expected mapping: a blank, '(' and ')' each become one underscore, so "Time (s)" gives two in a
// row; a colon is dropped; '+', '-' and '@' become words between underscores. A leading 0, 2, 5 or
// 9 gets an underscore in front, but the leading 1 of "1st Carrier" does not. The five entities
// vanish with no replacement, and '/', '.', '%' and ',' stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Names, TagRule,
    ::testing::Values(TagCase{"Attenuation In", "Attenuation_In"}, TagCase{"Time (s)", "Time__s_"},
                      TagCase{"Level:", "Level"}, TagCase{"2nd Carrier", "_2nd_Carrier"},
                      TagCase{"1st Carrier", "1st_Carrier"}, TagCase{"0 dBm", "_0_dBm"},
                      TagCase{"9", "_9"}, TagCase{"-10 dB Offset", "_minus_10_dB_Offset"},
                      TagCase{"S+N", "S_plus_N"}, TagCase{"Tx@Rx", "Tx_at_Rx"}, TagCase{"A&amp;B", "AB"},
                      TagCase{"A&lt;&gt;&apos;&quot;B", "AB"}, TagCase{"C/I", "C/I"},
                      TagCase{"50.5%, max", "_50.5%,_max"}, TagCase{"(x)", "_x_"}, TagCase{"", ""},
                      // An entity that only appears once another was removed stays: one pass each.
                      TagCase{"&am&amp;p;", "&amp;"}));

// A null name must end as an empty tag, just like the empty name above, and must still overwrite
// what the string held.
TEST(TagRule, NullNameGivesEmptyTag) {
  std::string tag = "stale";
  SubModuleLink::ConvertToTag(tag, nullptr);
  EXPECT_EQ(tag, "");
}

// ---------------------------------------------------------------- value texts

// Writes one value into an empty store and returns the pair it appended.
template <class Write>
std::pair<std::string, std::string> Written(Write write) {
  // A new store for each call makes index 0 the pair that was just written.
  SubModuleLink link;
  write(link);
  EXPECT_EQ(link.ParamTags.size(), 1u);
  EXPECT_EQ(link.ParamValues.size(), 1u);
  // ASSERT_EQ cannot be used in a function that returns a value, so the sizes are tested once more
  // before indexing. The empty pair returned here then also fails the check for the tag "V".
  if (link.ParamTags.size() != 1u || link.ParamValues.size() != 1u) return {};
  return {link.ParamTags[0], link.ParamValues[0]};
}

// Each value type has its own text form: floating-point values get six decimals, bool gives 1 or
// 0, unsigned char is a number, but plain char is a character and is encoded like text. A NUL
// character, a null text and an array count of 0 or -1 all give an empty value, and the pair is
// still appended, because Written insists on exactly one.
TEST(WriteParam, ValueTexts) {
  const int ints[] = {4, 5, 6};
  const double doubles[] = {0.5, -1.0};
  const bool bools[] = {true, false, true};
  const unsigned char bytes[] = {0, 255};
  // 4294967295 is the largest value of a 32-bit unsigned long, so the expected text holds on
  // platforms where long has 32 bits and where it has 64.
  const unsigned long ulongs[] = {4294967295ul, 1};
  const float floats[] = {1.25f};
  struct Case {
    // The text in its stored, encoded form, so "a<b & c" is expected with its entities and not as
    // it reads back.
    std::string expected;
    std::pair<std::string, std::string> got;
  } cases[] = {
      {"0.125000", Written([](SubModuleLink& l) { l.WriteParam("V", 0.125); })},
      {"-3.000000", Written([](SubModuleLink& l) { l.WriteParam("V", -3.0); })},
      {"1.500000", Written([](SubModuleLink& l) { l.WriteParam("V", 1.5f); })},
      {"1", Written([](SubModuleLink& l) { l.WriteParam("V", true); })},
      {"0", Written([](SubModuleLink& l) { l.WriteParam("V", false); })},
      {"-42", Written([](SubModuleLink& l) { l.WriteParam("V", -42); })},
      {"4294967295", Written([](SubModuleLink& l) { l.WriteParam("V", 4294967295u); })},
      {"255", Written([](SubModuleLink& l) { l.WriteParam("V", static_cast<unsigned char>(255)); })},
      {"65535", Written([](SubModuleLink& l) { l.WriteParam("V", static_cast<unsigned short>(65535)); })},
      {"-7", Written([](SubModuleLink& l) { l.WriteParam("V", -7L); })},
      {"4294967295", Written([](SubModuleLink& l) { l.WriteParam("V", 4294967295ul); })},
      {"x", Written([](SubModuleLink& l) { l.WriteParam("V", 'x'); })},
      {"&lt;", Written([](SubModuleLink& l) { l.WriteParam("V", '<'); })},
      {"", Written([](SubModuleLink& l) { l.WriteParam("V", '\0'); })},
      {"a&lt;b &amp; c", Written([](SubModuleLink& l) { l.WriteParam("V", "a<b & c"); })},
      {"it&apos;s &quot;q&quot; &gt; &amp;lt;",
       Written([](SubModuleLink& l) { l.WriteParam("V", "it's \"q\" > &lt;"); })},
      {"l1&#13;&#10;l2", Written([](SubModuleLink& l) { l.WriteParam("V", "l1\r\nl2"); })},
      {"", Written([](SubModuleLink& l) { l.WriteParam("V", static_cast<const char*>(nullptr)); })},
      {"4;5;6", Written([&](SubModuleLink& l) { l.WriteParam("V", ints, 3); })},
      {"0.500000;-1.000000", Written([&](SubModuleLink& l) { l.WriteParam("V", doubles, 2); })},
      {"1;0;1", Written([&](SubModuleLink& l) { l.WriteParam("V", bools, 3); })},
      {"0;255", Written([&](SubModuleLink& l) { l.WriteParam("V", bytes, 2); })},
      {"4294967295;1", Written([&](SubModuleLink& l) { l.WriteParam("V", ulongs, 2); })},
      {"1.250000", Written([&](SubModuleLink& l) { l.WriteParam("V", floats, 1); })},
      {"", Written([&](SubModuleLink& l) { l.WriteParam("V", ints, 0); })},
      {"", Written([&](SubModuleLink& l) { l.WriteParam("V", ints, -1); })},
      // A number that is none is written as its SCPI code, which reads back as no number, never as 0.
      {kav::Format("%f", 9.9e37), Written([](SubModuleLink& l) { l.WriteParam("V", HUGE_VAL); })},
      {kav::Format("%f", -9.9e37), Written([](SubModuleLink& l) { l.WriteParam("V", -HUGE_VAL); })},
      {kav::Format("%f", 9.91e37), Written([](SubModuleLink& l) { l.WriteParam("V", std::nan("")); })},
      {kav::Format("%f", -9.9e37), Written([](SubModuleLink& l) { l.WriteParam("V", -HUGE_VALF); })},
      {kav::Format("%f;%f", 1.0, 9.9e37), Written([&](SubModuleLink& l) {
         // The replacement works per element: the finite 1.0 next to the infinity keeps its normal
         // text "1.000000".
         const double mixed[] = {1.0, HUGE_VAL};
         l.WriteParam("V", mixed, 2);
       })},
  };
  // The writes already happened while the table was being initialized, so a size failure inside
  // Written is reported without this loop's trace.
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Traced by index from 0, because several rows share the same expected text and the text would
    // not tell them apart.
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].got.first, "V");
    EXPECT_EQ(cases[i].got.second, cases[i].expected);
  }
}

// ParamTags and ParamValues are parallel lists: entry i of one belongs to entry i of the other.
// Writing "Attenuation In" twice leaves two pairs, at 0 and 2, which the tests of repeated keys
// rely on.
TEST(WriteParam, AppendsInWriteOrderAndNeverReplaces) {
  SubModuleLink link;
  link.WriteParam("Attenuation In", 1.0);
  link.WriteParam("Level:", 2);
  link.WriteParam("Attenuation In", 3.0);
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Attenuation_In", "Level", "Attenuation_In"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"1.000000", "2", "3.000000"}));
}

// ---------------------------------------------------------------- scalar reads

class StoreTest : public ::testing::Test {
protected:
  // A store holding one pair, as the program fills it from a file.
  SubModuleLink& With(const std::string& tag, const std::string& value) {
    // Clearing first keeps a pair of an earlier call from being found instead, as a second pair
    // with the same tag would be added behind it. The value has to be given in encoded form:
    // "&gt;x" is stored as it stands and reads as '>'.
    link.ClearParams();
    link.AddParam(tag, value);
    // Returning the store lets a test load and read in one expression.
    return link;
  }
  // GoogleTest builds a new fixture for each test, so every test starts with an empty store of its
  // own.
  SubModuleLink link;
};

// The ten keys differ even when case is ignored, which they must, since lookup ignores it. Every
// start value and every default differs from the value written, so a read that finds nothing
// cannot pass by accident.
TEST_F(StoreTest, ScalarRoundTrips) {
  link.WriteParam("u", 4294967295u);
  link.WriteParam("ul", 4294967295ul);
  // INT_MIN is used instead of LONG_MIN so that the value fits a long of 32 bits as well as one of
  // 64.
  link.WriteParam("l", static_cast<long>(INT_MIN));
  link.WriteParam("i", INT_MIN);
  link.WriteParam("c", '&');
  // -3.25 and 0.5 are exact in binary and need no more than six decimals, so the text loses
  // nothing and the results can be compared with EXPECT_EQ.
  link.WriteParam("d", -3.25);
  link.WriteParam("f", 0.5f);
  link.WriteParam("us", static_cast<unsigned short>(65535));
  link.WriteParam("uc", static_cast<unsigned char>(200));
  link.WriteParam("b", true);

  unsigned u = 0;
  unsigned long ul = 0;
  long l = 0;
  int i = 0;
  char c = 0;
  double d = 0;
  float f = 0;
  unsigned short us = 0;
  unsigned char uc = 0;
  bool b = false;
  link.ReadParam("u", u, 1u);
  link.ReadParam("ul", ul, 1ul);
  link.ReadParam("l", l, 1L);
  link.ReadParam("i", i, 1);
  link.ReadParam("c", c, 'z');
  link.ReadParam("d", d, 1.0);
  link.ReadParam("f", f, 1.0f);
  link.ReadParam("us", us, static_cast<unsigned short>(1));
  link.ReadParam("uc", uc, static_cast<unsigned char>(1));
  link.ReadParam("b", b, false);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(ul, 4294967295ul);
  EXPECT_EQ(l, static_cast<long>(INT_MIN));
  EXPECT_EQ(i, INT_MIN);
  EXPECT_EQ(c, '&');
  EXPECT_EQ(d, -3.25);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(us, 65535);
  EXPECT_EQ(uc, 200);
  EXPECT_TRUE(b);
}

// A read skips leading blanks and tabs, takes the longest number at the front and ignores the
// rest: "\t-2.75dB" gives -2 as int and -2.75 as double. For "1e3" the int stops at the 'e' and
// gives 1, while the double gives 1000. A text without a number gives 0 and not the default 5,
// because the key exists. "0x1F", "NAN" and "INF" also have to give 0, although the standard
// strtod would accept them.
TEST_F(StoreTest, NumberConversionsOfOddTexts) {
  struct Case {
    const char* text;
    int asInt;
    double asDouble;
    // True for every number other than zero, so "2" and "-2.75dB" are true and not just "1".
    bool asBool;
  } cases[] = {
      {" 12abc", 12, 12.0, true}, {"abc", 0, 0.0, false}, {"NAN", 0, 0.0, false}, {"INF", 0, 0.0, false},
      {"0x1F", 0, 0.0, false},    {"-", 0, 0.0, false},   {"+7", 7, 7.0, true},   {"\t-2.75dB", -2, -2.75, true},
      {"2", 2, 2.0, true},        {"0", 0, 0.0, false},   {"", 0, 0.0, false},    {"1e3", 1, 1000.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // 99 and the default 5 appear nowhere among the expected results, so a variable left alone or
    // filled with the default is noticed. For bool the opposite of the expected value does the
    // same job.
    int i = 99;
    double d = 99;
    bool b = !c.asBool;
    With("v", c.text).ReadParam("v", i, 5);
    With("v", c.text).ReadParam("v", d, 5.0);
    With("v", c.text).ReadParam("v", b, !c.asBool);
    EXPECT_EQ(i, c.asInt);
    EXPECT_EQ(d, c.asDouble);
    EXPECT_EQ(b, c.asBool);
  }
  char ch = 'z';
  // An empty value for an existing key gives NUL, not the default 'y'.
  With("v", "").ReadParam("v", ch, 'y');
  EXPECT_EQ(ch, '\0');
  // The entity is decoded before the first character is taken; otherwise the result would be '&'.
  // The rest, "x", is ignored.
  With("v", "&gt;x").ReadParam("v", ch, 'y');
  EXPECT_EQ(ch, '>');
}

// ParamDefaults decides what a missing key does: when false the caller's variable keeps its 5,
// when true it takes the 7 passed in.
TEST_F(StoreTest, MissingKeyKeepsOrTakesDefault) {
  // An unrelated pair makes sure the key is missing from a store that has content, not merely from
  // an empty one.
  link.WriteParam("Other", 1);
  int i = 5;
  double d = 5;
  link.ParamDefaults = false;
  link.ReadParam("Missing", i, 7);
  link.ReadParam("Missing", d, 7.0);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(d, 5.0);
  link.ParamDefaults = true;
  link.ReadParam("Missing", i, 7);
  link.ReadParam("Missing", d, 7.0);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(d, 7.0);
}

TEST_F(StoreTest, LookupIgnoresLetterCase) {
  // The stored tag is all lower case. The name is first turned into a tag, "Attenuation_In", and
  // then compared without regard to case; GetString has to follow the same two steps.
  With("attenuation_in", "3.5");
  double d = 0;
  link.ReadParam("Attenuation In", d, 0.0);
  EXPECT_EQ(d, 3.5);
  std::string text;
  EXPECT_TRUE(link.GetString(text, "ATTENUATION IN"));
  EXPECT_EQ(text, "3.5");
}

// ---------------------------------------------------------------- text reads

TEST_F(StoreTest, TextCutToBuffer) {
  link.WriteParam("T", "a<b & c");
  // One byte longer than the length passed below, so that the last '#' shows a write past the end.
  char buffer[6];
  std::memset(buffer, '#', sizeof(buffer));
  // The length includes the terminator: 5 leaves room for the four characters "a<b " and a NUL.
  // They are counted after decoding; cutting the stored text to its first five characters,
  // "a&lt;", would leave only "a<".
  link.ReadParam("T", buffer, 5, '\0');
  // Both strings are built with a length, since a plain const char* comparison would stop at the
  // NUL and not check it.
  EXPECT_EQ(std::string(buffer, 5), std::string("a<b \0", 5));
  EXPECT_EQ(buffer[5], '#');  // nothing beyond the given length
}

TEST_F(StoreTest, TextShorterThanBufferIsPaddedWithNuls) {
  With("T", "ab");
  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  // Two characters are followed by four NULs up to the given length, so no old byte survives
  // inside it, while byte 6 lies outside and keeps its '#'.
  link.ReadParam("T", buffer, 6, '\0');
  EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(buffer[6], '#');
}

// Decoding must not look again at its own output: "&amp;lt;" becomes "&lt;" and not "<". An
// unknown entity, a lone '&' and an unfinished "&am" pass through unchanged.
TEST_F(StoreTest, EntitiesDecodeOnceLeftToRight) {
  struct Case {
    const char* stored;
    const char* read;
  } cases[] = {
      {"&amp;lt;", "&lt;"},
      {"&amp;#10;", "&#10;"},
      {"&lt;&gt;&apos;&quot;&amp;", "<>'\"&"},
      {"x&#13;&#10;y", "x\r\ny"},
      {"&unknown; & &am", "&unknown; & &am"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    char buffer[32] = {};
    With("T", c.stored).ReadParam("T", buffer, sizeof(buffer), '\0');
    EXPECT_STREQ(buffer, c.read);
  }
}

TEST_F(StoreTest, TextRoundTripsThroughTheStore) {
  // The second and third text already look encoded. They survive only if writing encodes their '&'
  // and reading decodes exactly once.
  const char* texts[] = {"line one\r\nline two\n", "&#10; stays text", "&lt;tag&gt; & 'q' \"dq\"", ""};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    link.ClearParams();
    link.WriteParam("T", text);
    // Line breaks and angle brackets must not appear raw in a stored value. Index 0 is the pair
    // just written, because the store was cleared before.
    EXPECT_EQ(link.ParamValues[0].find_first_of("\r\n<>"), std::string::npos);
    char buffer[64];
    std::memset(buffer, '#', sizeof(buffer));
    link.ReadParam("T", buffer, sizeof(buffer), '\0');
    EXPECT_STREQ(buffer, text);
  }
}

TEST_F(StoreTest, EmptyOrNullBufferIsNeverWritten) {
  With("T", "abc");
  // The array has no terminator, so the checks below build their strings with an explicit length
  // of 4.
  char buffer[4] = {'#', '#', '#', '#'};
  link.ReadParam("T", buffer, 0, '\0');
  link.ReadParam("T", buffer, -3, '\0');
  EXPECT_EQ(std::string(buffer, 4), "####");
  link.ParamDefaults = true;
  // The length also limits the fill with a default: with 0 not a single '*' may be written.
  link.ReadParam("Missing", buffer, 0, '*');
  EXPECT_EQ(std::string(buffer, 4), "####");
  link.ReadParam("T", nullptr, 4, '\0');  // must not crash
  // A length of 1 leaves room for the terminator only, so "abc" becomes an empty text and the
  // other three bytes stay.
  link.ReadParam("T", buffer, 1, '\0');
  EXPECT_EQ(std::string(buffer, 4), std::string("\0###", 4));
}

TEST_F(StoreTest, MissingTextKeyFillsOrKeeps) {
  link.WriteParam("Other", "x");
  char buffer[6];
  std::memset(buffer, '#', sizeof(buffer));
  link.ParamDefaults = false;
  link.ReadParam("Missing", buffer, 5, '*');
  EXPECT_EQ(std::string(buffer, 6), "######");
  link.ParamDefaults = true;
  // The default character fills all five bytes and no terminator follows. A caller that wants a C
  // string for a missing key therefore has to pass '\0' as the default.
  link.ReadParam("Missing", buffer, 5, '*');
  EXPECT_EQ(std::string(buffer, 6), "*****#");
}

// ---------------------------------------------------------------- array reads

TEST_F(StoreTest, ArrayShortTextTakesDefaults) {
  int values[4] = {0, 0, 0, 0};
  // Only two parts exist for four elements, so the last two take the default 9. ParamDefaults is
  // not touched here, and the text uses a comma although WriteParam joins with semicolons.
  With("A", "7,8").ReadParam("A", values, 4, 9);
  EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{7, 8, 9, 9}));
}

TEST_F(StoreTest, ArraySurplusPartsAreIgnored) {
  int values[4] = {0, 0, 0, -1};  // the last element guards against a write beyond n
  With("A", "1;2;3;4;5").ReadParam("A", values, 3, 9);
  EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{1, 2, 3, -1}));
}

// An empty part is not a missing one: the middle of "1.5;;-2" reads as 0.0 and not as the default
// 9.0, which is kept for elements beyond the last part.
TEST_F(StoreTest, ArrayEmptyPartReadsZero) {
  double values[3] = {5, 5, 5};
  With("A", "1.5;;-2").ReadParam("A", values, 3, 9.0);
  EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{1.5, 0.0, -2.0}));
}

TEST_F(StoreTest, ArrayRoundTripsPerType) {
  const unsigned int u[] = {4294967295u, 0, 7};
  // The smallest 32-bit value is written as a subtraction because 2147483648L does not fit a long
  // of 32 bits, and the minus sign would only be applied afterwards.
  const long l[] = {-2147483647L - 1, 2147483647L};
  const bool b[] = {true, false};
  const unsigned short us[] = {65535, 1};
  link.WriteParam("u", u, 3);
  link.WriteParam("l", l, 2);
  link.WriteParam("b", b, 2);
  link.WriteParam("us", us, 2);
  unsigned int u2[3] = {};
  long l2[2] = {};
  bool b2[2] = {};
  unsigned short us2[2] = {};
  link.ReadParam("u", u2, 3, 0u);
  link.ReadParam("l", l2, 2, 0L);
  link.ReadParam("b", b2, 2, false);
  link.ReadParam("us", us2, 2, static_cast<unsigned short>(0));
  EXPECT_EQ(std::vector<unsigned>(u2, u2 + 3), std::vector<unsigned>(u, u + 3));
  EXPECT_EQ(std::vector<long>(l2, l2 + 2), std::vector<long>(l, l + 2));
  EXPECT_EQ(std::vector<bool>(b2, b2 + 2), std::vector<bool>(b, b + 2));
  EXPECT_EQ(std::vector<unsigned short>(us2, us2 + 2), std::vector<unsigned short>(us, us + 2));
}

// A missing array follows ParamDefaults like a scalar: it is left alone or filled with the
// default. The fill stops at the given count, so 2 leaves the third element at 3 and 0 changes
// nothing.
TEST_F(StoreTest, MissingArrayKeepsOrTakesDefault) {
  link.WriteParam("Other", 1);
  int values[3] = {1, 2, 3};
  link.ParamDefaults = false;
  link.ReadParam("Missing", values, 3, 9);
  EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{1, 2, 3}));
  link.ParamDefaults = true;
  link.ReadParam("Missing", values, 2, 9);
  EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{9, 9, 3}));
  link.ReadParam("Missing", values, 0, 8);
  EXPECT_EQ(std::vector<int>(values, values + 3), (std::vector<int>{9, 9, 3}));
}

// ---------------------------------------------------------------- repeated keys

TEST_F(StoreTest, RepeatedKeyReadsPairsInOrderAfterAReload) {
  // An item that writes one key for two fields, saved and reloaded as from a file.
  link.WriteParam("Level", 1);
  // A pair between the two "Level" pairs shows that the reads go by tag and not by position in the
  // lists.
  link.WriteParam("Name", "n");
  link.WriteParam("Level", 2);
  // Copies are needed here because ClearParams empties the store's own lists before the pairs are
  // added back.
  const kav::StringList tags = link.ParamTags, values = link.ParamValues;
  link.ClearParams();
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);

  int first = 0, second = 0, third = 0;
  // Each read of a repeated tag moves on to its next pair, so an item has to read its fields in
  // the order it wrote them.
  link.ReadParam("Level", first, 0);
  link.ReadParam("LEVEL", second, 0);  // counted per tag whatever its case
  link.ReadParam("level", third, 0);   // more reads than pairs: the first pair
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(third, 1);

  std::string text;
  EXPECT_TRUE(link.GetString(text, "Level"));
  EXPECT_EQ(text, "1");

  // A new block starts the count again.
  link.ClearParams();
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  link.ReadParam("Level", first, 0);
  EXPECT_EQ(first, 1);
}

// With a single pair the second read falls back to the first pair, so reading a key twice is
// harmless.
TEST_F(StoreTest, SingleKeyReadTwiceGivesTheSameValue) {
  With("Level", "4");
  int a = 0, b = 0;
  link.ReadParam("Level", a, 0);
  link.ReadParam("Level", b, 0);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 4);
}

// GetString does not decode: "a<b" comes back as "a&lt;b". For a missing key it returns false and
// leaves the caller's string as it was.
TEST_F(StoreTest, GetStringGivesRawTextOrFalse) {
  link.WriteParam("T", "a<b");
  std::string text = "unchanged";
  EXPECT_FALSE(link.GetString(text, "Missing"));
  EXPECT_EQ(text, "unchanged");
  EXPECT_TRUE(link.GetString(text, "T"));
  EXPECT_EQ(text, "a&lt;b");
}

// ---------------------------------------------------------------- splitting

struct SplitCase {
  const char* text;
  std::vector<std::string> parts;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsAtCommasAndSemicolons) {
  // The old entry must be gone afterwards, so SeparateParts replaces the list instead of adding to
  // it.
  kav::StringList parts = {"old"};
  SubModuleLink::SeparateParts(parts, GetParam().text);
  EXPECT_EQ(parts, GetParam().parts);
}

// Each separator ends a part, even an empty one, and text after the last separator counts only if
// there is some. So ";" gives one empty part, "a;" gives just "a", and ",a,," gives three parts
// for its three separators. Blanks are kept.
INSTANTIATE_TEST_SUITE_P(Texts, Split,
                         ::testing::Values(SplitCase{"a,b;;c", {"a", "b", "", "c"}}, SplitCase{"a;b", {"a", "b"}},
                                           SplitCase{"", {}}, SplitCase{"a;", {"a"}}, SplitCase{";", {""}},
                                           SplitCase{",a,,", {"", "a", ""}}, SplitCase{" x ", {" x "}}));

}  // namespace
