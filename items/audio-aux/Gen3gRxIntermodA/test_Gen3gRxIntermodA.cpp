// "WCDMA UE RX Intermod. (2 chan. Tavex)" through the item harness: keys, the two sides, the aborts, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "../common/Rx3gTest.h"
#include "Gen3gRxIntermodABlocks.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using gen3grxintermoda::IntermodMeas;
using gen3grxintermoda::IntermodParams;

// Runs the two-path intermodulation item against scripted instruments and checks its stored keys,
// commands, verdicts, notices, report and dialog. A full run is the channel answer for 2140.0 MHz,
// the set-up in kSetUp, and then for each side the move from kMoves followed by the case's call
// state and BER answer. The path losses of 2.5 and 1.0 differ from each other, so a mix-up of the
// two paths would show in the offsets, and the code 255 shows as #Hff.
IntermodParams Params() {
  IntermodParams p = DefaultsAs<IntermodParams>(Item());
  p.CwInterfererPathLoss = 2.5;
  p.WcdmaInterfererPathLoss = 1.0;
  p.ScramblingCode = 255;
  return p;
}

// The two-path generator's set-up for a call at 2140.0 MHz.
const std::vector<Exchange> kSetUp = {
    Gen("*rst"),
    Gen("SOUR:FREQ:CW 2130.0 MHz"),
    Gen("SOUR:POW:OFFS -2.5 dB"),
    Gen("SOUR:POW -46.0 dBm"),
    Gen("outp:stat on"),
    Gen("SOUR2:FREQ:CW 2120.0 MHz"),
    Gen("SOUR2:POW:OFFS -1.0 dB"),
    Gen("SOUR2:POW -46.0 dBm"),
    Gen("sour2:BB:W3GP:PRES"),
    Gen("sour2:BB:W3GP:SETT:TMOD:BST1 'Test_Model_1_16channels'"),
    Gen("sour2:BB:W3GP:BST1:SCOD #Hff"),
    Gen("sour2:BB:W3GP:State ON;*WAI"),
    Gen("outp2:stat on;*WAI"),
    Gen("SOUR2:POW -46.0 dBm"),
};
// The first entry is empty because the set-up already places both signals below the carrier. The
// second mirrors them: 2140 + 10 = 2150.0 and 2140 + 20 = 2160.0 MHz, with no new levels.
const std::vector<Exchange> kMoves[] = {{}, {Gen("SOUR:FREQ:CW 2150.0 MHz"), Gen("SOUR2:FREQ:CW 2160.0 MHz")}};

TEST(Gen3gRxIntermodA, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA UE RX Intermod. (2 chan. Tavex)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 96);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 24);
  const StoredValues saved = SavedParams(Item(), bytes);
  // The order counts as well as the names: a field moved in the item's table fails here.
  EXPECT_EQ(saved.tags, (std::vector<std::string>{
                            "Center_Frequency", "BER_Upper_Limit", "Dorn_Ior_Level", "UE_Power", "CW_Interferer_Level",
                            "WCDMA_Interferer_Level", "Interferer_Scrambling_Code", "Dorn_Path_Loss",
                            "CW_Interferer_Path_Loss", "WCDMA_Interferer_Path_Loss", "Number_of_Blocks",
                            "Call_Established_Flag", "NAN_Flag", "DL_Channel", "Band"}));
  EXPECT_EQ(saved["Dorn Ior Level"], "-114.000000");
  EXPECT_EQ(saved["CW Interferer Level"], "-46.000000");
  // The readings do not matter for the keys, so a zeroed block is stored.
  const StoredValues meas = SavedMeas(Item(), bytes, BytesOf(IntermodMeas{}));
  EXPECT_EQ(meas.tags.size(), 5u);
  for (const char* key : {"BER (Interferer -10 and -20 MHz)", "BER Passed (Interferer -10 and -20 MHz)",
                          "BER (Interferer +10 and +20 MHz)", "BER Passed (Interferer +10 and +20 MHz)",
                          "BER Executed"})
    EXPECT_TRUE(meas.Has(key)) << key;
}

TEST(Gen3gRxIntermodA, MeasuresBelowThenAbove) {
  // The limit of 0.1 is inclusive, so 0.1 passes and 0.10001 fails. A complete run ends at step 9.
  // A NAN below the carrier ends it at step 5, before the generator moves, while one above it
  // still reaches step 9 but leaves the block invalid (0xFF). A call lost at the second check ends
  // the run at step 8 with the first verdict kept.
  const PositionCase cases[] = {
      {"BothPass", false, {"CEST", "CEST"}, {"0.1", "0.0"}, 9, 1, 0, 1, {1, 1}, {}},
      {"AboveTheLimitAbove", false, {"CEST", "CEST"}, {"0.0", "0.10001"}, 9, 0, 1, 1, {1, 0}, {}},
      {"NanBelowStopsBeforeTheMove", false, {"CEST"}, {"NAN"}, 5, 0, 1, 0xFF, {0, 0}, {kSyncLost}},
      {"NanAboveCountsOnceAndStaysInvalid", false, {"CEST", "CEST"}, {"0.0", "NAN"}, 9, 0, 1, 0xFF, {1, 0},
       {kSyncLost}},
      {"CallLostAbove", false, {"CEST", "CONN"}, {"0.0", ""}, 8, 0, 1, 0, {1, 0}, {kConnectionBroken}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiverRun r(BytesOf(Params()));
    ExpectPositionRun<IntermodMeas>(r, PositionScript(ChannelQuery("10700,OB1") + kSetUp, kMoves, true, "-114.00", c), c);
    // The set-up's notice goes at step 2, before the tester is set.
    const std::vector<std::string> notices = r.notices.Lines();
    // Just the first two notices are compared, because those after them depend on the case.
    EXPECT_EQ(std::vector<std::string>(notices.begin(), notices.begin() + 2),
              (std::vector<std::string>{"show Calculating interferer signals... #0", "hide"}));
    const auto lines = ReportOf(r.h.Params(r.item), r.h.Meas(r.item));
    // Two labelled results need a measured block and a standing call.
    // NanAboveCountsOnceAndStaysInvalid keeps its call but has 0xFF, so it too gets the single
    // line.
    const bool twoLines = c.executed == 1 && c.calls.back() == "CEST";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "UE RX Intermodulation:"), twoLines ? 2 : 1);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "  Interferer:  +10 MHz / +20 MHz") != lines.end(), twoLines);
  }
}

TEST(Gen3gRxIntermodA, GeneratorStepsNameTheGenerator) {
  IntermodParams p = Params();
  // Step 0 is not run here, so the frequency the commands are built from is set by hand.
  p.CenterFrequency = 2140.0;
  std::vector<uint8_t> params = BytesOf(p);
  for (int step : {1, 5}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(GeneratorStep(step, params).first, "Genix");
  }
  // The same list serves the full run and this single step, so both expect identical commands.
  EXPECT_EQ(GeneratorStep(5, params).second, CommandsIn(kMoves[1]));
  // Step 3 sets up the tester and sends the generator nothing, hence the empty name.
  EXPECT_EQ(GeneratorStep(3, params).first, "");
}

TEST(Gen3gRxIntermodA, DemoDrawsWithinTheLimit) {
  // Even with a limit of 0.005 the run must pass, which shows that the drawn BERs scale with the
  // limit.
  for (double limit : {0.1, 0.005}) {
    SCOPED_TRACE(limit);
    IntermodParams p = Params();
    p.BerUpperLimit = limit;
    ReceiverRun r(BytesOf(p));
    // The demo passes once, with no failure, and uses the fixed centre of 2140.0 MHz.
    ExpectDemoRun<IntermodParams, IntermodMeas>(r, 1, 0, 2140.0);
  }
  // Neither BER marks the block executed: the close does.
  EXPECT_EQ(DemoExecutedAt<IntermodMeas>(BytesOf(Params()), {4, 8}), (std::vector<uint8_t>{0, 0}));
}

TEST(Gen3gRxIntermodA, StandardValuesTouchOnlyTheirFields) {
  // Every field the button resets starts off its standard value. The two interferer levels also
  // differ from each other, so that swapped fields would show.
  IntermodParams p = Params();
  p.DornIorLevel = -80.0;
  p.CwInterfererLevel = -30.0;
  p.WcdmaInterfererLevel = -31.0;
  p.BerUpperLimit = 2.0;
  p.UePower = 12.0;
  p.NumberOfBlocks = 200;
  // The path losses, the phone's power and the number of blocks keep what the block holds.
  ExpectOnlyStandardValuesSet(p, {{offsetof(IntermodParams, DornIorLevel), -114.0},
                                  {offsetof(IntermodParams, CwInterfererLevel), -46.0},
                                  {offsetof(IntermodParams, WcdmaInterfererLevel), -46.0},
                                  {offsetof(IntermodParams, BerUpperLimit), 0.1}});
}

}  // namespace
