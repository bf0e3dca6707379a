// "WCDMA UE RX Adj. Chan. Sel. (Tavex/Ordal)" through the item harness: keys, the two positions, the aborts, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/Rx3gTest.h"
#include "Gen3gAcsBlocks.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using gen3gacs::AcsMeas;
using gen3gacs::AcsParams;

// Runs the item against scripted exchanges and checks both what it sends and what it leaves in its
// two blocks. Params supplies the settings, Start the expected exchanges up to the generator's
// set-up, and kMoves the commands between the positions; PositionScript joins them with the
// replies of each case. The other tests look at single steps, the demo run, the stored keys and
// the settings dialog.
AcsParams Params() {
  AcsParams p = DefaultsAs<AcsParams>(Item());
  // Differs from the default of 0.0, so the script can check the negated offset of -2.5 dB and the
  // dialog test can see that the standard values leave this field alone.
  p.AdjacentChannelPathLoss = 2.5;
  p.ScramblingCode = 255;
  return p;
}

// Up to the tester's set-up, for a call on channel 9800 in band II (1960.0 MHz).
std::vector<Exchange> Start(bool ordal) {
  // The carrier of 1960.0 MHz puts the first position at 1955.0 MHz. The level is expected twice,
  // before the modulation and again after the output is switched on.
  return ChannelQuery("9800,OB2") + Identity(ordal ? kOrdalIdentity : kTavexIdentity) +
         std::vector<Exchange>{Gen("SOUR:FREQ:CW 1955.0 MHz"), Gen("SOUR:POW:OFFS -2.5 dB"), Gen("SOUR:POW -52.0 dBm")} +
         Modulation(ordal, false) + std::vector<Exchange>{Gen("outp:stat on;*WAI"), Gen("SOUR:POW -52.0 dBm")};
}
// The generator's move to +5 MHz.
const std::vector<Exchange> kMoves[] = {{}, {Gen("SOUR:FREQ:CW 1965.0 MHz")}};

TEST(Gen3gAcs, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA UE RX Adj. Chan. Sel. (Tavex/Ordal)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 88);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 24);
  const StoredValues saved = SavedParams(Item(), bytes);
  // The tags are the field names with underscores for the spaces, in the order of the item's
  // parameter table.
  EXPECT_EQ(saved.tags,
            (std::vector<std::string>{"Generator_Type", "Center_Frequency", "BER_Upper_Limit", "Dorn_Ior_Level",
                                      "UE_Power", "Adjacent_Channel_Level", "Adjacent_Channel_Scrambling_Code",
                                      "Dorn_Path_Loss", "Adjacent_Channel_Path_Loss", "Number_of_Blocks",
                                      "Call_Established_Flag", "NAN_Flag", "DL_Channel", "Band"}));
  EXPECT_EQ(saved["Dorn Ior Level"], "-92.700000");
  EXPECT_EQ(saved["Adjacent Channel Level"], "-52.000000");
  const StoredValues meas = SavedMeas(Item(), bytes, BytesOf(AcsMeas{}));
  EXPECT_EQ(meas.tags.size(), 5u);
  for (const char* key : {"BER Interferer -5MHz", "BER Interferer -5MHz Passed", "BER Interferer +5MHz",
                          "BER Interferer +5MHz Passed", "BER Interferer Executed"})
    EXPECT_TRUE(meas.Has(key)) << key;
  // The tester's path loss has no control and no step, but the files keep it.
  SetParams(Item(), bytes, {{"Dorn Path Loss", "4.25"}});
  EXPECT_EQ(BlockAs<AcsParams>(bytes).DornPathLoss, 4.25);
  // Loading the defaults over a changed block must not reset this field, which the item marks as
  // kept.
  Item().Item()->LoadDefaults(bytes.data());
  EXPECT_EQ(BlockAs<AcsParams>(bytes).DornPathLoss, 4.25);
}

TEST(Gen3gAcs, MeasuresBothPositions) {
  // A reading of 0.1 against the limit of 0.1 passes, so the limit itself is still good. The step
  // expected at the end is one past the step that aborted: a missing call in step 4 gives 5, NAN
  // in step 5 gives 6, and a call lost in step 8 gives 9. That lost call leaves Executed at 0
  // although the first position has passed. 9.91E37 is read as a number far above the limit, so it
  // fails the position instead of making it invalid.
  const PositionCase cases[] = {
      {"BothPassTavex", false, {"CEST", "CEST"}, {"0.1", "0.0"}, 10, 1, 0, 1, {1, 1}, {}},
      {"BothPassOrdal", true, {"CEST", "CEST"}, {"0.03", "0.07"}, 10, 1, 0, 1, {1, 1}, {}},
      {"AboveTheLimitAtMinus5", false, {"CEST", "CEST"}, {"0.5", "0.0"}, 10, 0, 1, 1, {0, 1}, {}},
      {"NanAtMinus5StopsBeforeTheMove", false, {"CEST"}, {"NAN"}, 6, 0, 1, 0xFF, {0, 0}, {kSyncLost}},
      {"NanAtPlus5CountsOnceAndStaysInvalid", false, {"CEST", "CEST"}, {"0.0", "NAN"}, 10, 0, 1, 0xFF, {1, 0},
       {kSyncLost}},
      // A text reads as 0, which the limit would pass: the position is not passed, the run goes on as after a
      // reading, and the close is invalid without a failure, unless another position fails.
      {"TextAtPlus5IsInvalidNotPassed", false, {"CEST", "CEST"}, {"0.0", "ERR"}, 10, 0, 0, 0xFF, {1, 0}, {}, 1},
      {"TextAtMinus5BeforeAFailureFails", false, {"CEST", "CEST"}, {"ERR", "0.5"}, 10, 0, 1, 1, {0, 0}, {}},
      {"ScpiCodeAtMinus5Fails", false, {"CEST", "CEST"}, {"9.91E37", "0.0"}, 10, 0, 1, 1, {0, 1}, {}},
      {"NoCallAtTheStart", false, {"CONN"}, {""}, 5, 0, 1, 0, {0, 0}, {kConnectionBroken}},
      {"CallLostBeforePlus5", false, {"CEST", "IDLE"}, {"0.0", ""}, 9, 0, 1, 0, {1, 0}, {kConnectionBroken}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiverRun r(BytesOf(Params()));
    ExpectPositionRun<AcsMeas>(r, PositionScript(Start(c.ordal), kMoves, true, "-92.70", c), c);
    // Holds for the aborted cases too, because the identity is evaluated in step 1, before the
    // first call check.
    EXPECT_EQ(r.P<AcsParams>().GeneratorType, c.ordal ? 0 : 1);
    EXPECT_NEAR(r.P<AcsParams>().CenterFrequency, 1960.0, 1e-9);
  }
}

TEST(Gen3gAcs, StepsThreeAndSevenPauseWithoutCommands) {
  AcsParams p = Params();
  std::vector<uint8_t> params = BytesOf(p);
  for (int step : {3, 7}) {
    SCOPED_TRACE(step);
    SubModuleLink link;
    link.StepNumber = step;
    // Set beforehand so that the check below proves the step clears it, and does not just find it
    // false from the start.
    link.ItemDone = true;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_FALSE(link.ItemDone);
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_TRUE(link.Aux1Commands.empty());
  }
  // These steps do send something to the generator, and it has to go out under this name.
  for (int step : {1, 2, 6}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(GeneratorStep(step, params).first, "Genix");
  }
}

TEST(Gen3gAcs, DemoCentreAndDrawsWithinTheLimit) {
  // The limit of 0.0 is the edge case: a drawn BER passes there only if it is exactly 0.
  for (double limit : {0.1, 0.02, 0.0}) {
    SCOPED_TRACE(limit);
    AcsParams p = Params();
    p.BerUpperLimit = limit;
    ReceiverRun r(BytesOf(p));
    ExpectDemoRun<AcsParams, AcsMeas>(r, 1, 0, 1240.0);
    const auto lines = ReportOf(r.h.Params(r.item), r.h.Meas(r.item));
    // The heading is printed once for each of the two positions.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "UE RX Adj. Chan. Selectivity:"), 2);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Interferer: -5 MHz"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Interferer: +5 MHz"), lines.end());
  }
  // The -5 MHz BER marks the block executed, the +5 MHz one leaves that to the close.
  EXPECT_EQ(DemoExecutedAt<AcsMeas>(BytesOf(Params()), {9, 5}), (std::vector<uint8_t>{0, 1}));
}

TEST(Gen3gAcs, StandardValuesTouchOnlyTheirFields) {
  AcsParams p = Params();
  p.DornIorLevel = -80.0;
  p.AdjacentChannelLevel = -30.0;
  p.BerUpperLimit = 2.0;
  // Differs from the default of 18.0, so a reset of this field by the standard values would show.
  p.UePower = 12.0;
  const auto after = BlockAs<AcsParams>(RunItemDialog(BytesOf(p), [](kav::dlg::DialogSession& s) {
    s.SetText(7008, "511");
    // Presses the button for the standard values after the scrambling code was typed; the typed
    // 511 must survive it.
    s.Click(3);
    // The control shows the restored level at once and without trailing zeros, before OK stores
    // the block.
    EXPECT_EQ(s.GetText(7007), "-52");
    s.Click(kav::IDOK);
  }));
  EXPECT_EQ(after.DornIorLevel, -92.7);
  EXPECT_EQ(after.AdjacentChannelLevel, -52.0);
  EXPECT_EQ(after.BerUpperLimit, 0.1);
  EXPECT_EQ(after.UePower, 12.0);
  EXPECT_EQ(after.ScramblingCode, 511u);
  EXPECT_EQ(after.AdjacentChannelPathLoss, 2.5);
}

}  // namespace
