// Tests of the Windows-1252 <-> UTF-8 conversion.
#include <gtest/gtest.h>

#include <string>

#include "kav/Codepage.h"

TEST(Codepage, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = kav::Cp1252ToUtf8(one);
    EXPECT_EQ(kav::Utf8ToCp1252(utf8), one) << "byte " << b;
  }
}

TEST(Codepage, KnownCharacters) {
  struct Case {
    const char* cp1252;
    const char* utf8;
  } cases[] = {
      {"\x80", "\xE2\x82\xAC"},          // euro sign
      {"\xFC", "\xC3\xBC"},              // u umlaut
      {"\x9F", "\xC5\xB8"},              // Y diaeresis
      {"\x99", "\xE2\x84\xA2"},          // trade mark
      {"\x81", "\xC2\x81"},              // undefined byte kept as its C1 control
      {"\xA0", "\xC2\xA0"},
      {"Gr\xFC\xDF" "e \x80", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kav::Cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(kav::Utf8ToCp1252(c.utf8), c.cp1252);
  }
  EXPECT_EQ(kav::Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Codepage, UnrepresentableAndInvalidBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string expected;
  } cases[] = {
      {"\xE4\xB8\xAD", "?"},                 // CJK character
      {"a\xF0\x9F\x98\x80z", "a?z"},         // emoji
      {"\xFF", "?"},
      {"a\xC3", "a?"},                       // cut two-byte sequence
      {"\xE2\x82", "?"},                     // cut euro sign
      {"\xE2\x82x", "?x"},
      {"\x80\xBF", "??"},                    // stray continuation bytes
      {"\xC0\xAF", "??"},                    // overlong '/'
      {"\xE0\x80\xAF", "???"},               // overlong three-byte form
      {"\xED\xA0\x80", "???"},               // surrogate
      {"\xF4\x90\x80\x80", "????"},          // above U+10FFFF
      {"\xC3\xBC\xC3", "\xFC?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kav::Utf8ToCp1252(c.utf8), c.expected) << testing::PrintToString(c.utf8);
  }
}
