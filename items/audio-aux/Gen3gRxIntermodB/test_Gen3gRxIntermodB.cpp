// "WCDMA UE RX Intermod. (Tavex/Ordal+Rilon)" through the item harness: keys, both generators, the two sides, the aborts, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "../common/Rx3gTest.h"
#include "Gen3gRxIntermodBBlocks.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using gen3grxintermodb::IntermodMeas;
using gen3grxintermodb::IntermodParams;

IntermodParams Params() {
  IntermodParams p = DefaultsAs<IntermodParams>(Item());
  p.RilonPathLoss = 2.5;
  p.WcdmaPathLoss = 1.0;
  p.ScramblingCode = 255;
  return p;
}

// Both generators' set-up for a call at 1960.0 MHz: the CW generator, then the WCDMA generator of either model.
std::vector<Exchange> Generators(bool ordal) {
  // For the 1960.0 MHz carrier the CW interferer sits 10 MHz below at 1950.0 and the WCDMA
  // interferer 20 MHz below at 1940.0. The WCDMA generator gets its level twice, once before the
  // modulation is set up and again after its output is on and *WAI has let that finish.
  return Identity(ordal ? kOrdalIdentity : kTavexIdentity) +
         std::vector<Exchange>{Gen("*rst"), Gen("SOUR:FREQ:CW 1950.0 MHz"), Gen("SOUR:POW:OFFS -2.5 dB"),
                               Gen("SOUR:POW -46.0 dBm"), Gen("outp:stat on"), Gen("SOUR:FREQ:CW 1940.0 MHz"),
                               Gen("SOUR:POW:OFFS -1.0 dB"), Gen("SOUR:POW -46.0 dBm")} +
         Modulation(ordal, false) + std::vector<Exchange>{Gen("outp:stat on;*WAI"), Gen("SOUR:POW -46.0 dBm")};
}
// The WCDMA generator moves first, then the CW generator.
const std::vector<Exchange> kMoves[] = {{}, {Gen("SOUR:FREQ:CW 1980.0 MHz"), Gen("SOUR:FREQ:CW 1970.0 MHz")}};

// Pins the file format: 16 parameter keys and 5 measurement keys, the reserved bytes having none.
// A renamed or reordered key fails here.
TEST(Gen3gRxIntermodB, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA UE RX Intermod. (Tavex/Ordal+Rilon)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 104);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 24);
  const StoredValues saved = SavedParams(Item(), bytes);
  EXPECT_EQ(saved.tags.size(), 16u);
  const char* keys[] = {"Generator Type", "Center Frequency", "BER Upper Limit", "Dorn Ior Level", "UE Power",
                        "Rilon Level", "Tavex/Ordal Level", "Interferer Scrambling Code", "Dorn Path Loss",
                        "Rilon Path Loss", "Tavex/Ordal Path Loss", "Number of Blocks", "Call Established Flag",
                        "NAN Flag", "DL Channel", "Band"};
  // The count above is checked with EXPECT, which does not end the test, so the loop is bounded by
  // both lists and a short one is not read past its end.
  for (size_t i = 0; i < std::size(keys) && i < saved.tags.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_TRUE(saved.Has(keys[i]));
    // In file order: the key's value is the one stored at its place.
    EXPECT_EQ(saved[keys[i]], saved.values[i]);
  }
  EXPECT_EQ(saved["Generator Type"], "1");
  EXPECT_EQ(saved["Dorn Ior Level"], "-114.000000");
  EXPECT_EQ(saved["Rilon Level"], "-46.000000");
  const StoredValues meas = SavedMeas(Item(), bytes, BytesOf(IntermodMeas{}));
  EXPECT_EQ(meas.tags.size(), 5u);
  for (const char* key : {"BER (Interferer -10 and -20 MHz)", "BER Passed (Interferer -10 and -20 MHz)",
                          "BER (Interferer +10 and +20 MHz)", "BER Passed (Interferer +10 and +20 MHz)",
                          "BER Executed"})
    EXPECT_TRUE(meas.Has(key)) << key;
}

TEST(Gen3gRxIntermodB, MeasuresBelowThenAbove) {
  // The cases fix the limit as inclusive: with 0.1 % a BER of 0.1 passes and 0.10001 fails. A NAN
  // answer leaves the block at 0xFF, a lost call leaves it at 0, and in both a pass already stored
  // for the lower side stays.
  const PositionCase cases[] = {
      {"BothPassTavex", false, {"CEST", "CEST"}, {"0.1", "0.0"}, 10, 1, 0, 1, {1, 1}, {}},
      {"BothPassOrdal", true, {"CEST", "CEST"}, {"0.1", "0.0"}, 10, 1, 0, 1, {1, 1}, {}},
      {"AboveTheLimitAbove", false, {"CEST", "CEST"}, {"0.0", "0.10001"}, 10, 0, 1, 1, {1, 0}, {}},
      {"NanBelowStopsBeforeTheMove", false, {"CEST"}, {"NAN"}, 6, 0, 1, 0xFF, {0, 0}, {kSyncLost}},
      {"NanAboveCountsOnceAndStaysInvalid", false, {"CEST", "CEST"}, {"0.0", "NAN"}, 10, 0, 1, 0xFF, {1, 0},
       {kSyncLost}},
      {"CallLostAbove", false, {"CEST", "CONN"}, {"0.0", ""}, 9, 0, 1, 0, {1, 0}, {kConnectionBroken}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiverRun r(BytesOf(Params()));
    // Channel 9800 is five times the carrier in MHz, hence 1960.0. The first side has an empty
    // move because the set-up already leaves both generators below the carrier.
    ExpectPositionRun<IntermodMeas>(r, PositionScript(ChannelQuery("9800,OB2") + Generators(c.ordal), kMoves, true, "-114.00", c), c);
    // The default type is 1, so the Ordal cases show that the run overwrites it from the
    // generator's identity.
    EXPECT_EQ(r.P<IntermodParams>().GeneratorType, c.ordal ? 0 : 1);
    // The WCDMA generator's notice goes in its own step, before the tester is set.
    const std::vector<std::string> notices = r.notices.Lines();
    EXPECT_EQ(std::vector<std::string>(notices.begin(), notices.begin() + 2),
              (std::vector<std::string>{"show Calculating WCDMA interferer signal... #0", "hide"}));
    const auto lines = ReportOf(r.h.Params(r.item), r.h.Meas(r.item));
    // The second report block needs a valid measurement on both sides. NAN above has an
    // established call but Executed 0xFF, so one heading is expected there.
    const bool twoLines = c.executed == 1 && c.calls.back() == "CEST";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "UE RX Intermodulation:"), twoLines ? 2 : 1);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "  Interferer:  +10 MHz / +20 MHz") != lines.end(), twoLines);
  }
}

TEST(Gen3gRxIntermodB, GeneratorStepsNameTheGenerator) {
  IntermodParams p = Params();
  // The carrier is run state that a full run would fill in; here single steps are called without
  // one, so it is set by hand.
  p.CenterFrequency = 1960.0;
  std::vector<uint8_t> params = BytesOf(p);
  const struct {
    int step;
    const char* device;
  } steps[] = {{0, ""}, {1, "Genix"}, {2, "Rilon"}, {3, "Genix"}, {4, ""}, {6, "Genix"}, {7, "Rilon"}, {8, ""}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    EXPECT_EQ(GeneratorStep(s.step, params).first, s.device);
  }
  // The upper positions mirror the lower ones: 1960.0 + 20 for the WCDMA generator and, one step
  // later, 1960.0 + 10 for the CW generator.
  EXPECT_EQ(GeneratorStep(6, params).second, std::vector<std::string>{"SOUR:FREQ:CW 1980.0 MHz"});
  EXPECT_EQ(GeneratorStep(7, params).second, std::vector<std::string>{"SOUR:FREQ:CW 1970.0 MHz"});
}

TEST(Gen3gRxIntermodB, DemoDrawsWithinTheLimit) {
  // 0.005 is a twentieth of the standard limit, so a draw that fits 0.1 need not fit it.
  for (double limit : {0.1, 0.005}) {
    SCOPED_TRACE(limit);
    IntermodParams p = Params();
    p.BerUpperLimit = limit;
    ReceiverRun r(BytesOf(p));
    ExpectDemoRun<IntermodParams, IntermodMeas>(r, 1, 0, 2140.0);
    // Every notice shown is hidden again in the same step.
    EXPECT_EQ(r.notices.events.back(), -1);
  }
  // Neither BER marks the block executed: the close does.
  EXPECT_EQ(DemoExecutedAt<IntermodMeas>(BytesOf(Params()), {5, 9}), (std::vector<uint8_t>{0, 0}));
}

TEST(Gen3gRxIntermodB, StandardValuesTouchOnlyTheirFields) {
  // The four levels and limits start away from their standard values, so a field that was not
  // reset would show; UePower and NumberOfBlocks are changed to prove that they survive.
  IntermodParams p = Params();
  p.DornIorLevel = -80.0;
  p.RilonLevel = -30.0;
  p.WcdmaLevel = -31.0;
  p.BerUpperLimit = 2.0;
  p.UePower = 12.0;
  p.NumberOfBlocks = 200;
  // The path losses, the phone's power and the number of blocks keep what the block holds.
  ExpectOnlyStandardValuesSet(p, {{offsetof(IntermodParams, DornIorLevel), -114.0},
                                  {offsetof(IntermodParams, RilonLevel), -46.0},
                                  {offsetof(IntermodParams, WcdmaLevel), -46.0},
                                  {offsetof(IntermodParams, BerUpperLimit), 0.1}});
}

}  // namespace
