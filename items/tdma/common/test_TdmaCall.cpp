// The ESN's decimal form: the forms the tester sends and the texts at and past their edges; the read-backs of the
// traffic channel's settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TdmaCall.h"

namespace {

TEST(TdmaCall, Hex2DecGivesManufacturerZeroSerial) {
  const std::string f63(63, 'F');
  const std::string z64(64, '0');
  const struct {
    const char* name;
    std::string text;
    const char* decimal;
  } cases[] = {
      {"manufacturer 130, serial 11259375", "82ABCDEF", "130011259375"},
      {"all-ones serial", "82FFFFFF", "130016777215"},
      {"leading zeros dropped", "0A123456", "1001193046"},
      {"zero ESN", "00000000", "000"},
      {"lower case skipped without a place", "82abCDEF", "130052719"},
      {"other characters skipped, even in the code", "8-2 AB", "80683"},
      {"manufacturer code only", "A5", "16500"},
      {"one character has no manufacturer code", "A", ""},
      {"empty", "", ""},
      {"longer serial keeps its low 32 bits unsigned", "82FFFFFFFFF", "13004294967295"},
      {"ninth serial digit falls out of 32 bits", "82100000000", "13000"},
      {"63 characters still convert", f63, "25504294967295"},
      {"64 characters give nothing", z64, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kav::tdma::Hex2Dec(c.text), c.decimal);
  }
}

// A read-back matches only a number the tester sent: no number never stands for channel or MAC 0.
TEST(TdmaCall, ReadBacksMatchOnlyANumber) {
  const struct {
    const char* answer;
    uint32_t value;
    bool channel, mac;
    int readBack;  // -1 for none
  } cases[] = {
      {"12", 12, true, true, 12},     {"12.0", 12, true, true, 12},   {"12.9", 12, true, true, 12},
      {" +6", 6, true, true, 6},      {".5", 0, true, true, 0},      {"0", 0, true, true, 0},
      {"5", 6, false, false, 5},      {"NAN", 0, false, false, -1},  {"", 0, false, false, -1},
      {"ERR", 0, false, false, -1},   {"INF", 0, false, false, -1},  {"-", 0, false, false, -1},
      {"-1", 4294967295u, false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(kav::tdma::ChannelMatches(c.answer, c.value), c.channel);
    EXPECT_EQ(kav::tdma::MacMatches(c.answer, c.value), c.mac);
    EXPECT_EQ(kav::tdma::ReadBackInt(c.answer).value_or(-1), c.readBack);
  }
}

}  // namespace
