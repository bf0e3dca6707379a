// Tables of the WCDMA cell rules: band edges and additional channels, coupling, snapping, frequencies, budget, open loop, AMR sets, the TPC mode the tester answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "WcdmaCall.h"
#include "WcdmaCell.h"

namespace {

using namespace kav::wcdma;

constexpr int kNoBand = -1;

// Picks which of the two validity functions a row is checked with, so one table can hold both
// directions.
enum Side { Down, Up };

struct ValidCase {
  int band;
  Side side;
  uint32_t channel;
  bool valid;
};

// Every band's range edges, one step outside them, and its additional channels and their gaps.
TEST(WcdmaChannels, BandEdgesAndAdditionalChannels) {
  const ValidCase cases[] = {
      {0, Down, 10561, false}, {0, Down, 10562, true}, {0, Down, 10838, true}, {0, Down, 10839, false},
      {0, Up, 9611, false},    {0, Up, 9612, true},    {0, Up, 9888, true},    {0, Up, 9889, false},
      {0, Up, 10562, false},   {0, Down, 9612, false},
      {1, Down, 9661, false},  {1, Down, 9662, true},  {1, Down, 9938, true},  {1, Down, 9939, false},
      {1, Down, 411, false},   {1, Down, 412, true},   {1, Down, 413, false},  {1, Down, 687, true},
      {1, Down, 712, false},   {1, Up, 12, true},      {1, Up, 287, true},     {1, Up, 288, false},
      {1, Up, 9262, true},     {1, Up, 9538, true},    {1, Up, 9539, false},   {1, Up, 412, false},
      {2, Down, 1161, false},  {2, Down, 1162, true},  {2, Down, 1513, true},  {2, Down, 1514, false},
      {2, Up, 936, false},     {2, Up, 937, true},     {2, Up, 1288, true},    {2, Up, 1289, false},
      {3, Down, 1536, false},  {3, Down, 1537, true},  {3, Down, 1738, true},  {3, Down, 1739, false},
      {3, Down, 1886, false},  {3, Down, 1887, true},  {3, Down, 1900, false}, {3, Down, 2087, true},
      {3, Down, 2088, false},  {3, Up, 1312, true},    {3, Up, 1513, true},    {3, Up, 1514, false},
      {3, Up, 1662, true},     {3, Up, 1862, true},    {3, Up, 1887, false},
      {4, Down, 4356, false},  {4, Down, 4357, true},  {4, Down, 4458, true},  {4, Down, 4459, false},
      {4, Down, 1007, true},   {4, Down, 1012, true},  {4, Down, 1087, true},  {4, Down, 1088, false},
      {4, Down, 1008, false},  {4, Up, 782, true},     {4, Up, 862, true},     {4, Up, 783, false},
      {4, Up, 4132, true},     {4, Up, 4233, true},    {4, Up, 4234, false},
      {5, Down, 4387, true},   {5, Down, 4413, true},  {5, Down, 4414, false}, {5, Down, 4386, false},
      {5, Down, 1037, true},   {5, Down, 1062, true},  {5, Down, 1007, false}, {5, Up, 812, true},
      {5, Up, 837, true},      {5, Up, 782, false},    {5, Up, 4162, true},    {5, Up, 4188, true},
      {6, Down, 2236, false},  {6, Down, 2237, true},  {6, Down, 2563, true},  {6, Down, 2564, false},
      {6, Down, 2587, true},   {6, Down, 2912, true},  {6, Down, 2913, false}, {6, Down, 2600, false},
      {6, Up, 2012, true},     {6, Up, 2338, true},    {6, Up, 2339, false},   {6, Up, 2350, false},
      {6, Up, 2362, true},     {6, Up, 2687, true},    {6, Up, 2712, false},
      {7, Down, 2937, true},   {7, Down, 3088, true},  {7, Down, 3089, false}, {7, Down, 2936, false},
      {7, Up, 2712, true},     {7, Up, 2863, true},    {7, Up, 2864, false},
      {8, Down, 9237, true},   {8, Down, 9387, true},  {8, Down, 9388, false}, {8, Up, 8762, true},
      {8, Up, 8912, true},     {8, Up, 8913, false},   {8, Up, 8761, false},
      {9, Down, 10562, false}, {kNoBand, Down, 10562, false}, {kNoBand, Up, 9612, false},
  };
  for (const ValidCase& c : cases) {
    // For a band outside 0 to 8 both functions answer false, unlike ChannelsValid below, which
    // then accepts the pair.
    const bool valid = c.side == Down ? DownlinkValid(c.band, c.channel) : UplinkValid(c.band, c.channel);
    EXPECT_EQ(valid, c.valid) << "band " << c.band << (c.side == Down ? " downlink " : " uplink ") << c.channel;
  }
  // A pair is valid only as a whole; without a band there is nothing to check against.
  EXPECT_TRUE(ChannelsValid(0, 10562, 9612));
  // The downlink 10562 is valid here, so the uplink 9611, one below the range, is what makes the
  // pair fail.
  EXPECT_FALSE(ChannelsValid(0, 10562, 9611));
  EXPECT_FALSE(ChannelsValid(1, 10562, 9613));
  // With no band these numbers pass, although neither would fit a real range. A caller must
  // therefore not read true as proof that the two channels exist.
  EXPECT_TRUE(ChannelsValid(kNoBand, 1, 2));
  EXPECT_TRUE(ChannelsValid(9, 1, 2));
}

// An empty `to` means that the channel has no partner, because it is invalid for the band or there
// is no band.
struct CoupleCase {
  int band;
  uint32_t from;
  std::optional<uint32_t> to;
};

// Coupling shifts a channel by a fixed distance per band: 950 in band I (10562 to 9612), 400 in
// band II (9938 to 9538) and 475 in band IX (9237 to 8762). In band II the additional channels use
// the same distance, 412 to 12.
TEST(WcdmaChannels, CoupledChannelsFollowOnlyValidOnes) {
  const CoupleCase downToUp[] = {
      {0, 10562, 9612u}, {0, 10700, 9750u}, {0, 10839, std::nullopt}, {1, 412, 12u},  {1, 9938, 9538u},
      {3, 1887, 1662u},  {6, 2587, 2362u},  {8, 9237, 8762u},         {2, 1162, 937u}, {kNoBand, 10562, std::nullopt},
  };
  // The whole optional is compared, so a row with nullopt fails if a number comes back, and a row
  // with a number fails if nothing does.
  for (const CoupleCase& c : downToUp) EXPECT_EQ(UplinkFromDownlink(c.band, c.from), c.to) << c.band << " " << c.from;
  const CoupleCase upToDown[] = {
      {0, 9888, 10838u}, {5, 812, 1037u}, {5, 4162, 4387u}, {6, 2339, std::nullopt}, {6, 2362, 2587u},
      {4, 782, 1007u},   {1, 13, std::nullopt}, {kNoBand, 9612, std::nullopt},
  };
  // The refused rows lie next to valid ones: 2339 is one past the band VII uplink range, and 13
  // falls between the additional band II channels 12 and 37.
  for (const CoupleCase& c : upToDown) EXPECT_EQ(DownlinkFromUplink(c.band, c.from), c.to) << c.band << " " << c.from;
}

// `to` is a plain number, not an optional, since snapping returns a channel in each case, even
// without a band.
struct SnapCase {
  int band;
  uint32_t from;
  uint32_t to;
};

// Valid channels stay (also the additional ones a plain clamp table would move), the rest
// goes to the nearest end, up across gaps, or down into the range just above it.
TEST(WcdmaChannels, SnappingKeepsValidChannelsAndMovesTheRest) {
  // Between additional channels the move is up, not to the nearest: in band II 420 becomes 437
  // although 412 is closer. In band IV, where the additional channels lie above the main range,
  // the gap between the two goes down: 1886 becomes 1738 although 1887 is one step away. In band V
  // they lie below it, so 1088 goes up to 4357.
  const SnapCase cases[] = {
      {0, 10000, 10562}, {0, 20000, 10838}, {0, 10700, 10700},
      {1, 10562, 9938},  {1, 700, 9662},    {1, 420, 437},     {1, 412, 412},   {1, 0, 412},    {1, 687, 687},
      {1, 688, 9662},    {1, 9661, 9662},
      {2, 0, 1162},      {2, 1514, 1513},
      {3, 1800, 1738},   {3, 1900, 1912},   {3, 1600, 1600},   {3, 1887, 1887}, {3, 1886, 1738}, {3, 1739, 1738},
      {3, 100, 1537},    {3, 3000, 2087},   {3, 2087, 2087},   {3, 2086, 2087},
      {4, 5000, 4458},   {4, 1007, 1007},   {4, 1008, 1012},   {4, 1063, 1087}, {4, 1088, 4357}, {4, 0, 1007},
      {5, 1037, 1037},   {5, 1038, 1062},   {5, 1063, 4387},   {5, 5000, 4413}, {5, 10, 1037},
      {6, 2570, 2563},   {6, 2586, 2563},   {6, 2588, 2612},   {6, 2912, 2912}, {6, 2236, 2237}, {6, 9999, 2912},
      {7, 0, 2937},      {7, 4000, 3088},   {8, 9000, 9237},   {8, 9999, 9387},
      {kNoBand, 5, 5},   {9, 5, 5},
  };
  // The two rows without a band expect 5 back unchanged, as there is no range to move it into.
  for (const SnapCase& c : cases) EXPECT_EQ(SnapDownlinkChannel(c.band, c.from), c.to) << c.band << " " << c.from;
}

struct FrequencyCase {
  int band;
  uint32_t downlink, uplink;
  double down, up, duplex;
};

TEST(WcdmaChannels, FrequenciesUseTheAdditionalOffsetForAdditionalChannels) {
  // In band II the main channel 9662 gives 9662 / 5 = 1932.4, while the additional channel 412
  // gives 412 / 5 + 1850.1 = 1932.5. The second row has an uplink that is not the partner of its
  // downlink: the frequencies differ by 189.8, yet the duplex distance stays 190, so it belongs to
  // the band and not to the pair.
  const FrequencyCase cases[] = {
      {0, 10562, 9612, 2112.4, 1922.4, 190.0}, {0, 10562, 9613, 2112.4, 1922.6, 190.0},
      {1, 412, 12, 1932.5, 1852.5, 80.0},      {1, 9662, 9262, 1932.4, 1852.4, 80.0},
      {2, 1162, 937, 1807.4, 1712.4, 95.0},    {3, 1537, 1312, 2112.4, 1712.4, 400.0},
      {3, 1887, 1662, 2112.5, 1712.5, 400.0},  {4, 1007, 782, 871.5, 826.5, 45.0},
      {4, 4357, 4132, 871.4, 826.4, 45.0},     {5, 1037, 812, 877.5, 832.5, 45.0},
      {6, 2237, 2012, 2622.4, 2502.4, 120.0},  {6, 2587, 2362, 2622.5, 2502.5, 120.0},
      {7, 2937, 2712, 927.4, 882.4, 45.0},     {8, 9237, 8762, 1847.4, 1752.4, 95.0},
      // An invalid channel still has a frequency (the dialog hides it).
      {0, 10839, 1, 2167.8, 0.2, 190.0},
  };
  for (const FrequencyCase& c : cases) {
    const auto f = Frequencies(c.band, c.downlink, c.uplink);
    // Stops the test before the optional is dereferenced below, which would be undefined behaviour
    // if it were empty.
    ASSERT_TRUE(f.has_value()) << c.band;
    EXPECT_NEAR(f->downlink, c.down, 1e-9) << c.band << " " << c.downlink;
    EXPECT_NEAR(f->uplink, c.up, 1e-9) << c.band << " " << c.uplink;
    // Compared exactly, unlike the two computed frequencies, which get a small tolerance for
    // rounding.
    EXPECT_EQ(f->duplex, c.duplex) << c.band;
  }
  // Without a band there is no result at all. That is a different answer from the one for an
  // invalid channel, which still yields numbers.
  EXPECT_FALSE(Frequencies(kNoBand, 10562, 9612).has_value());
  EXPECT_FALSE(Frequencies(9, 10562, 9612).has_value());
}

TEST(WcdmaChannels, BandNumerals) {
  const char* expected[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  // The loop indexes the expected numerals by band, so the array needs an entry for each index
  // below kBandCount.
  for (int band = 0; band < kBandCount; ++band) EXPECT_STREQ(BandNumeral(band), expected[band]);
  // An index out of range must give an empty string and not a null pointer: EXPECT_STREQ treats
  // the two as different.
  EXPECT_STREQ(BandNumeral(kNoBand), "");
  EXPECT_STREQ(BandNumeral(9), "");
}

// Levels in dB relative to the cell power. The order is that of the struct's members, with S-CCPCH
// fifth and AICH seventh.
constexpr ChannelLevels kDefaultLevels{-3.3, -8.3, -8.3, -5.3, -5.3, -8.3, -8.3, -10.3};

struct BudgetCase {
  const char* name;
  ChannelLevels levels;
  double share;  // < 0: not checked
  bool ok;
};

// A level in dB becomes the linear share 10^(level / 10), is multiplied by its channel's weight
// and added up. The sum may reach 1.0 but not exceed it.
TEST(WcdmaPowerBudget, WeightedShareOfTheCellPower) {
  // A step of 0.1 dB is enough to tip the budget: the P-CPICH share grows from 0.4677 to 0.4786,
  // which takes the sum from 0.998 to 1.009.
  ChannelLevels raisedCpich = kDefaultLevels;
  raisedCpich.pcpich = -3.2;
  ChannelLevels fullCpich = kDefaultLevels;
  fullCpich.pcpich = 0.0;
  // The two channels with weight 0 never count, however high.
  ChannelLevels loudUnweighted = kDefaultLevels;
  // At 30 dB either channel alone would be 1000 times the cell power, so even a tiny weight would
  // show in the result.
  loudUnweighted.aich = 30.0, loudUnweighted.sccpch = 30.0;
  // Exactly the whole power: the P-CPICH alone, every other weighted channel far below.
  const ChannelLevels exact{0.0, -1000.0, -1000.0, -1000.0, 0.0, -1000.0, 0.0, -1000.0};
  // 0.0001 dB is a factor of about 1.00002, so the row proves that the limit has no slack for
  // rounding.
  ChannelLevels overExact = exact;
  overExact.pcpich = 0.0001;
  // 10 to the power of 1e299 does not fit a double. The budget must still answer false for such an
  // overflow.
  ChannelLevels huge = kDefaultLevels;
  huge.dpdch = 1e300;
  // An HSDPA cell's defaults: its two HSDPA channels count with weight 1.
  ChannelLevels hsdpa{-5.23, -10.23, -10.23, -7.23, -7.23, -10.23, -10.23, -12.23};
  hsdpa.hspdsch = -5.23;
  hsdpa.hsscch1 = -12.23;
  ChannelLevels loudHsPdsch = hsdpa;
  loudHsPdsch.hspdsch = -5.2;
  // The smallest step in the table: -12.23 to -12.2 dB adds about 0.0004 to a sum of 0.9998, which
  // just passes 1.0.
  ChannelLevels loudHsScch = hsdpa;
  loudHsScch.hsscch1 = -12.2;
  const BudgetCase cases[] = {
      {"HSDPA defaults", hsdpa, 0.9998, true},
      {"HS-PDSCH -5.2 dB", loudHsPdsch, -1, false},
      {"HS-SCCH 1 -12.2 dB", loudHsScch, -1, false},
      {"defaults", kDefaultLevels, 0.998, true},
      {"P-CPICH -3.2 dB", raisedCpich, 1.009, false},
      {"P-CPICH 0 dB", fullCpich, -1, false},
      {"AICH and S-CCPCH do not count", loudUnweighted, 0.998, true},
      {"exactly 1.0 fits", exact, 1.0, true},
      {"just over 1.0", overExact, -1, false},
      {"a level too high to compute", huge, -1, false},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.share >= 0) {
      EXPECT_NEAR(PowerBudgetShare(c.levels), c.share, 0.0005);
    }
    EXPECT_EQ(PowerBudgetOk(c.levels), c.ok);
  }
  // Exact equality holds because -1000 dB is a share of 1e-100, which vanishes when added to 1.0
  // in a double.
  EXPECT_EQ(PowerBudgetShare(exact), 1.0);
}

// The offset is the plain sum of the three arguments: 31 - 80 - 29 = -78.
TEST(WcdmaOpenLoop, OffsetAndExpectedPowerPerCellLevel) {
  EXPECT_DOUBLE_EQ(DpcchPowerOffset(31.0, -80.0, -29.0), -78.0);
  struct Case {
    double ior, rscp, expected;
  };
  // The received pilot power is the cell level plus the P-CPICH level, -25 - 3.3 = -28.3, and the
  // expected phone power is the offset minus that, -78 + 28.3 = -49.7. A weaker cell thus asks for
  // a stronger phone, up to 20.3 at -95.
  const Case cases[] = {{-25.0, -28.3, -49.7}, {-60.0, -63.3, -14.7}, {-95.0, -98.3, 20.3}};
  for (const Case& c : cases) {
    const OpenLoopLine line = OpenLoopExpectation(31.0, -80.0, -29.0, c.ior, -3.3);
    EXPECT_NEAR(line.cpichRscp, c.rscp, 1e-9) << c.ior;
    EXPECT_NEAR(line.expected, c.expected, 1e-9) << c.ior;
  }
}

TEST(WcdmaAmr, RateSetsByLetter) {
  struct Case {
    int selection;
    const char* letter;
    uint8_t rates;
  };
  // Selections 0 to 7 hold one rate, 0x80 shifted right by the selection, so A is the highest rate
  // and H the lowest. Bit k stands for kAmrRateNames[k]: M is 0xA5, bits 0, 2, 5 and 7, which are
  // 4.75, 5.90, 7.95 and 12.20 kbps. Selections outside 0 to 8 give no letter and no rates.
  const Case cases[] = {{0, "A", 0x80}, {1, "B", 0x40}, {2, "C", 0x20}, {3, "D", 0x10}, {4, "E", 0x08},
                        {5, "F", 0x04}, {6, "G", 0x02}, {7, "H", 0x01}, {8, "M", 0xA5}, {-1, "", 0},
                        {9, "", 0}};
  for (const Case& c : cases) {
    EXPECT_STREQ(AmrSetLetter(c.selection), c.letter);
    EXPECT_EQ(AmrRates(c.selection), c.rates) << c.selection;
  }
  EXPECT_STREQ(kAmrRateNames[0], "4.75 kbps");
  EXPECT_STREQ(kAmrRateNames[7], "12.20 kbps");
}

// A key half goes into a quoted command: only 16 hexadecimal digits pass.
TEST(WcdmaKey, SixteenHexadecimalDigitsOnly) {
  // The rows separate the length check from the character check: 15 and 17 digits fail by length,
  // while the rows ending in ;* and G have 16 characters and fail by content. A quote must not
  // pass, since it would end the quoted text early.
  const struct {
    const char* key;
    bool ok;
  } cases[] = {{"5A7C19E3B4D2F86B", true}, {"5a7c19e3b4d2f86b", true}, {"5A7C19E3B4D2F86", false},
               {"5A7C19E3B4D2F86B0", false}, {"", false}, {"5A7C19E3B4D2F8','", false},
               {"5A7C19E3B4D2F8;*", false}, {"5A7C19E3B4D2F86G", false}};
  for (const auto& c : cases) EXPECT_EQ(IsHexKey(c.key), c.ok) << c.key;
}

}  // namespace

namespace {

// The TPC mode from the answer to the mode and step size query; missing parts read as empty.
TEST(WcdmaTpc, ModeFromTheTestersAnswer) {
  // ALG2 gives mode 3 whatever the step size; ALG1 gives 2 for step size 2 and otherwise 1. An
  // empty answer also ends in mode 1.
  const struct {
    kav::StringList parts;
    int32_t mode;
  } cases[] = {
      {{"ALG2", "1"}, 3}, {{"ALG2", "2"}, 3}, {{"ALG1", "2"}, 2}, {{"ALG1", "1"}, 1}, {{"ALG1"}, 1}, {{}, 1},
  };
  for (const auto& c : cases) {
    // The empty row has no first part to name it by, so the check must come before the index.
    SCOPED_TRACE(c.parts.empty() ? std::string("none") : c.parts[0]);
    EXPECT_EQ(TpcModeOf(c.parts), c.mode);
  }
}

}  // namespace
