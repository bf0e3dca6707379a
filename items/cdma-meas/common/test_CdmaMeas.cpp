// The shared pieces of the cdma2000 measurement items: band-class readers, carrier frequencies, number answers, the call check, what the item frame takes of the common settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CdmaMeas.h"
#include "LumxFrame.h"
#include "RxTest.h"
#include "kav/PathLossRecords.h"

namespace {

using namespace kav::cdmameas;

// The two readers differ on purpose: the test set takes any unknown word as band class 0, the
// receiver tests keep the band class they had and ignore the case.
TEST(CdmaMeas, ReadsBandClassesExactlyOrWithoutCase) {
  const struct {
    const char* word;
    int exact;
    int32_t caseless;  // from a stored 7
  } cases[] = {
      {"USC", 0, 0},  {"KCEL", 0, 0},  {"NAPC", 1, 1}, {"TACS", 2, 2},  {"JTAC", 3, 3}, {"KPCS", 4, 4},
      {"N45T", 5, 5}, {"IM2K", 6, 6},  {"NA7C", 7, 7}, {"B18M", 8, 8},  {"NA9C", 9, 9}, {"NA8S", 10, 10},
      {"napc", 0, 1}, {"Na8s", 0, 10}, {"XYZ", 0, 7},  {"", 0, 7},      {"NAPC ", 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(BandClassExact(c.word), c.exact);
    int32_t bandClass = 7;
    ReadBandClass(c.word, bandClass);
    EXPECT_EQ(bandClass, c.caseless);
  }
}

// Each formula at its edges; the gap channels of band classes 2 and 5 come out below the band, never wrapped.
TEST(CdmaMeas, ComputesTheCarrierOfEveryBandClass) {
  const struct {
    int bandClass;
    uint32_t channel;
    double mhz;
  } cases[] = {
      {0, 283, 878.49},      {1, 0, 1930.0},        {1, 1199, 1989.95},    {2, 1000, 959.9875},
      {2, 1001, 908.8125},   {2, 1327, 916.9625},   {2, 1328, 916.9875},   {3, 799, 869.9875},
      {3, 800, 843.0},       {3, 1039, 845.9875},   {3, 1040, 832.0},      {3, 1200, 838.0},
      {4, 10, 1840.5},       {5, 300, 467.5},       {5, 301, 415.725},     {5, 511, 420.975},
      {5, 512, 421.0},       {5, 872, 457.96},      {5, 1023, 460.98}, {5, 1474, 482.64},
      {3, 1199, 833.9875},   {5, 871, 429.975},     {5, 1473, 469.98},
      {6, 100, 2115.0},      {7, 20, 747.0},        {8, 1, 1805.05},       {9, 40, 927.0},
      {10, 719, 868.975},    {10, 720, 935.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bandClass) + "/" + std::to_string(c.channel));
    double mhz = -1.0;
    ASSERT_TRUE(CarrierFrequency(c.bandClass, c.channel, mhz));
    EXPECT_NEAR(mhz, c.mhz, 1e-9);
  }
  for (int outside : {-1, 11}) {
    double mhz = 123.0;
    EXPECT_FALSE(CarrierFrequency(outside, 283, mhz));
    EXPECT_EQ(mhz, 123.0);
  }
}

// The phone's transmit carrier on both sides of every edge between the formulas of a band class; the gap channels of
// band classes 2 and 5 lie below the band.
TEST(CdmaMeas, ComputesTheTransmitCarrierOfEveryBandClass) {
  const struct {
    int bandClass;
    uint32_t channel;
    double mhz;
  } cases[] = {
      {0, 283, 833.49},     {1, 1199, 1909.95},  {2, 1000, 914.9875}, {2, 1001, 863.8125}, {2, 1328, 871.9875},
      {3, 799, 924.9875},   {3, 800, 898.0},     {3, 1039, 900.9875}, {3, 1040, 887.0},    {3, 1199, 888.9875},
      {3, 1200, 893.0},     {4, 10, 1750.5},     {5, 300, 457.5},     {5, 301, 405.725},   {5, 871, 419.975},
      {5, 872, 447.96},     {5, 1473, 459.98},   {5, 1474, 472.64},   {6, 100, 1925.0},    {7, 20, 777.0},
      {8, 1, 1710.05},      {9, 40, 882.0},      {10, 719, 823.975},  {10, 720, 896.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bandClass) + "/" + std::to_string(c.channel));
    double mhz = -1.0;
    ASSERT_TRUE(kav::lumx::TransmitFrequency(c.bandClass, c.channel, mhz));
    EXPECT_NEAR(mhz, c.mhz, 1e-9);
  }
  for (int outside : {-1, 11}) {
    double mhz = 123.0;
    EXPECT_FALSE(kav::lumx::TransmitFrequency(outside, 283, mhz));
    EXPECT_EQ(mhz, 123.0);
  }
}

TEST(CdmaMeas, TellsNumbersFromOtherAnswers) {
  const kav::StringList parts{"0.25", "NAN", "-1.5E+001", " +3", ".5", "-", "OK", "", "-.", "12abc"};
  const bool number[] = {true, false, true, true, true, false, false, false, false, true};
  for (size_t k = 0; k < parts.size(); ++k) {
    SCOPED_TRACE(parts[k]);
    EXPECT_EQ(PartHoldsNumber(parts, k), number[k]);
  }
  EXPECT_FALSE(PartHoldsNumber(parts, parts.size()));
}

// The receiver dialogs match their predefined tests only on a complete number: more digits may follow the others.
TEST(CdmaMeas, TellsCompleteNumbersWhileTyping) {
  const struct {
    const char* text;
    bool complete;
  } cases[] = {{"", false},   {"-", false},    {"12.", false},  {"12.0", false}, {"12.00", false}, {"12", true},
               {"12.5", true}, {"-7", true},   {"-7.05", true}, {".", false},    {"-.5", true},    {"1.2.0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CompleteNumber(c.text), c.complete);
  }
}

// Only a current group that is one of the four cdma2000 signalling entries is a call; -1 and 0 never are.
TEST(CdmaMeas, FindsTheCallOnTheFourCdma2000Groups) {
  SubModuleLink link;
  for (int& entry : link.SecAddressTable) entry = -1;
  link.SecAddressTable[SecAddrCDMA2KCellSig] = 10;
  link.SecAddressTable[SecAddrCDMA2KPCSSig] = 11;
  link.SecAddressTable[SecAddrCDMA2K450Sig] = 12;
  link.SecAddressTable[SecAddrCDMA2KIMT2KSig] = 13;
  link.SecAddressTable[SecAddrEVDOSig] = 15;
  const struct {
    int current;
    bool call;
  } cases[] = {{10, true}, {11, true}, {12, true}, {13, true}, {15, false}, {0, false}, {-1, false}, {14, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    link.CurrentSecAddress = c.current;
    EXPECT_EQ(OnCdma2000Call(link), c.call);
  }
  link.SecAddressTable[SecAddrCDMA2K450Sig] = -1;
  link.CurrentSecAddress = -1;
  EXPECT_FALSE(OnCdma2000Call(link));
}

// A block with the fields the frame reads, and one item of each kind of taking.
struct FrameBlock {
  double AttenuationIn, AttenuationOut;
  int32_t Connector;
  char Description[40];
};
template <Takes takes>
struct FrameItem : ItemFrame<FrameBlock, FrameBlock, takes> {
  FrameItem() : ItemFrame<FrameBlock, FrameBlock, takes>({}, {}, 1, 2) {}
};

// Each kind takes what it names of the settings marked valid, and nothing else.
TEST(CdmaMeas, ItemFrameTakesWhatItsKindNames) {
  FrameItem<Takes::Nothing> nothing;
  FrameItem<Takes::Attenuations> attenuations;
  FrameItem<Takes::AttenuationsAndConnector> both;
  const struct {
    const char* name;
    TestItems* item;
    int32_t valid;
    double in, out;
    int32_t connector;
  } cases[] = {
      {"nothing", &nothing, 0x3, 1.0, 2.0, 0},
      {"attenuations", &attenuations, 0x3, 2.5, 4.5, 0},
      {"attenuations not valid", &attenuations, 0x2, 1.0, 2.0, 0},
      {"attenuations and connector", &both, 0x3, 2.5, 4.5, 1},
      {"connector only valid", &both, 0x2, 1.0, 2.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameBlock p{1.0, 2.0, 0, {}};
    CommonSettingsBlock block{2.5, 4.5, 1, c.valid};
    c.item->CommonSettings(&p, &block);
    EXPECT_EQ(p.AttenuationIn, c.in);
    EXPECT_EQ(p.AttenuationOut, c.out);
    EXPECT_EQ(p.Connector, c.connector);
  }
}

}  // namespace
