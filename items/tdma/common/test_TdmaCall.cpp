// The ESN's decimal form: the forms the tester sends and the texts at and past their edges; the read-backs of the
// traffic channel's settings; the slot pairs, the call's network and the predefined power limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "TdmaCall.h"
#include "TdmaPowerLimits.h"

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

// The slot pairs the call offers, and nothing past them.
TEST(TdmaCall, SlotPairsAndNothingPastThem) {
  const struct {
    int32_t combination;
    const char *word, *text;
  } cases[] = {{-1, nullptr, "---"}, {0, "C14", "1&4"}, {1, "C25", "2&5"}, {2, "C36", "3&6"}, {3, nullptr, "---"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combination);
    const char* word = kav::tdma::SlotWord(c.combination);
    EXPECT_EQ(word == nullptr ? std::string("(none)") : std::string(word),
              c.word == nullptr ? std::string("(none)") : std::string(c.word));
    EXPECT_EQ(std::string(kav::tdma::SlotText(c.combination)), c.text);
  }
}

// The current group is one of the two IS-136 signalling groups only when it is installed there: no group (0), a
// group not installed (its table entry 0) and any other group are none.
TEST(TdmaCall, TheCallsNetworkIsTheCurrentIs136Group) {
  const struct {
    const char* name;
    int32_t current, cellular, pcs;
    int network;
  } cases[] = {
      {"cellular", 5, 5, 6, 0},
      {"PCS", 6, 5, 6, 1},
      {"another group", 7, 5, 6, -1},
      {"no group current, neither installed", 0, 0, 0, -1},
      {"no group current, cellular installed", 0, 5, 0, -1},
      {"a negative address", -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SubModuleLink link;
    link.CurrentSecAddress = c.current;
    link.SecAddressTable[SecAddrIS136800Sig] = c.cellular;
    link.SecAddressTable[SecAddrIS1361900Sig] = c.pcs;
    EXPECT_EQ(kav::tdma::Is136Network(link), c.network);
    EXPECT_EQ(kav::tdma::OnIs136Group(link), c.network >= 0);
  }
}

// The six predefined sets of nominal powers by power class and band, MAC0 to MAC10: limits 4 dB below (6 dB from
// MAC8) and 2 dB above. Outside the sets and levels there is no limit.
TEST(TdmaPowerLimits, PredefinedSetsByPowerClassAndBand) {
  const int nominal[6][11] = {
      {36, 32, 28, 24, 20, 16, 12, 8, 8, 8, 8},  {32, 32, 28, 24, 20, 16, 12, 8, 8, 8, 8},
      {28, 28, 28, 24, 20, 16, 12, 8, 8, 8, 8},  {28, 28, 28, 24, 20, 16, 12, 8, 3, -2, -7},
      {30, 30, 28, 24, 20, 16, 12, 8, 2, -3, -8}, {28, 28, 28, 24, 20, 16, 12, 8, 2, -3, -8},
  };
  for (int set = 1; set <= 6; ++set) {
    for (int level = 0; level < 11; ++level) {
      SCOPED_TRACE(::testing::Message() << "set " << set << " MAC" << level);
      const double n = nominal[set - 1][level];
      EXPECT_EQ(kav::tdma::PredefinedLimit(set, level, false), n - (level >= 8 ? 6.0 : 4.0));
      EXPECT_EQ(kav::tdma::PredefinedLimit(set, level, true), n + 2.0);
    }
  }
  // The example of set 4: MAC0 24 … 30, MAC7 4 … 10, MAC8 −3 … 5, MAC10 −13 … −5.
  EXPECT_EQ(kav::tdma::PredefinedLimit(4, 8, false), -3.0);
  EXPECT_EQ(kav::tdma::PredefinedLimit(4, 10, true), -5.0);
  for (const auto& [set, level] : {std::pair{0, 0}, std::pair{7, 0}, std::pair{1, -1}, std::pair{1, 11}})
    EXPECT_EQ(kav::tdma::PredefinedLimit(set, level, true), 0.0) << set << " " << level;
}

}  // namespace
