// "WCDMA UE In-band Blocking (Tavex/Ordal)" through the item harness: channel frequencies, the call's channel and band, the four positions, the aborts, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../common/Rx3gTest.h"
#include "Gen3gBlockingBlocks.h"
#include "Rx3gFrame.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using gen3gblocking::BlockingMeas;
using gen3gblocking::BlockingParams;

// Drives the blocking item through a scripted harness and compares the commands it sends, the
// parameter block, the measurement block, the notices, the report and the dialog with expected
// values. The helpers here supply the parameter block and the expected exchanges: a full run
// answers the set-up from Start, then takes the generator's moves from kMoves position by
// position, with the call states and BER answers of the case in between. Other tests enter at a
// single step, so they fill in by hand what an earlier step would have left in the block. The path
// loss of 3.0 and the scrambling code of 255 differ from zero, so that both show in the commands.
BlockingParams Params() {
  BlockingParams p = DefaultsAs<BlockingParams>(Item());
  p.InterfererPathLoss = 3.0;
  p.ScramblingCode = 255;
  return p;
}

// Up to the first call check, for a call on channel 10700 in band I (2140.0 MHz).
std::vector<Exchange> Start(bool ordal) {
  // The first position lies 15 MHz below the carrier, 2140.0 - 15 = 2125.0 MHz, and the path loss
  // of 3.0 is sent as a negative offset. The channel answer must come first because the frequency
  // is derived from it, and the identity before the modulation because it chooses the command set.
  return ChannelQuery("10700,OB1") + Identity(ordal ? kOrdalIdentity : kTavexIdentity) +
         std::vector<Exchange>{Gen("SOUR:FREQ:CW 2125.0 MHz"), Gen("SOUR:POW:OFFS -3.0 dB"), Gen("SOUR:POW -44.0 dBm")} +
         Modulation(ordal, true) + std::vector<Exchange>{Gen("outp:stat on;*wai"), Gen("SOUR:POW -44.0 dBm")};
}
// The generator's move to a position after the first: only -10 and +15 MHz set a new level.
const std::vector<Exchange> kMoves[] = {
    {},
    {Gen("SOUR:FREQ:CW 2130.0 MHz"), Gen("SOUR:POW -56.0")},
    {Gen("SOUR:FREQ:CW 2150.0 MHz")},
    {Gen("SOUR:FREQ:CW 2155.0 MHz"), Gen("SOUR:POW -44.0")},
};

TEST(Gen3gBlocking, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA UE In-band Blocking (Tavex/Ordal)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 88);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 40);
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  // The tags are compared as an ordered list, so moving a field in the item's table fails here
  // even when its name and value stay the same.
  const StoredValues saved = SavedParams(Item(), bytes);
  EXPECT_EQ(saved.tags, (std::vector<std::string>{
                            "Generator_Type", "Center_Frequency", "BER_Upper_Limit", "Dorn_Ior_Level", "UE_Power",
                            "Interferer_Level_10_MHz_Offset", "Interferer_Level_15_MHz_Offset",
                            "Interferer_Scrambling_Code", "Interferer_Path_Loss", "Number_of_Blocks",
                            "Call_Established_Flag", "NAN_Flag", "DL_Channel", "Band"}));
  // Values are looked up by the label with its spaces, while the tags above carry underscores.
  // Doubles are stored with six decimals, integers without any.
  EXPECT_EQ(saved["Generator Type"], "1");
  EXPECT_EQ(saved["Dorn Ior Level"], "-103.700000");
  EXPECT_EQ(saved["Number of Blocks"], "50");
  EXPECT_EQ(saved["DL Channel"], "10562");
  EXPECT_EQ(saved["Band"], "1");
  // A zeroed block is enough here, since the names and their order are under test and not the
  // readings.
  const StoredValues meas = SavedMeas(Item(), bytes, BytesOf(BlockingMeas{}));
  // The store's tags: "(" and ")" become "_", "-" "_minus_" and "+" "_plus_".
  EXPECT_EQ(meas.tags, (std::vector<std::string>{
                           "BER__Interferer__minus_15_MHz_", "BER_Passed_Interferer__minus_15_MHz_",
                           "BER__Interferer__minus_10_MHz_", "BER_Passed_Interferer__minus_10_MHz_",
                           "BER__Interferer__plus_10_MHz_", "BER_Passed_Interferer__plus_10_MHz_",
                           "BER__Interferer__plus_15_MHz_", "BER_Passed_Interferer__plus_15_MHz_", "BER_Executed"}));
  // This label has no space before its bracket, unlike "BER (Interferer -15 MHz)". That is why its
  // tag has one underscore after "Passed" where the other has two after "BER".
  EXPECT_TRUE(meas.Has("BER Passed(Interferer -15 MHz)"));
}

TEST(Gen3gBlocking, DownlinkFrequencyOfAChannel) {
  // The general rule is channel / 5, for example 10562 / 5 = 2112.4. Some bands add an offset:
  // band 3 gives 1200 / 5 + 1575 = 1815.0. Others have a second offset for certain channels: 412
  // in band 2 gives 82.4 + 1850.1 = 1932.5, while 9800 gives plain 1960.0. Channel 1007 shows that
  // the band decides as well: 871.5 in band 5, but 201.4 in band 6, where it gets no offset.
  const struct {
    int band, channel;
    double mhz;
  } cases[] = {{1, 10562, 2112.4}, {1, 10700, 2140.0}, {2, 9800, 1960.0}, {2, 412, 1932.5}, {3, 1200, 1815.0},
               {4, 1537, 2112.4},  {4, 1887, 2112.5},  {5, 1007, 871.5},  {6, 1037, 877.5},  {6, 1007, 201.4},
               {7, 2300, 2635.0},  {7, 2587, 2622.5},  {8, 3000, 940.0},  {9, 9300, 1860.0},
               // A band no table holds, as a loaded file may give it: the general rule, no offset.
               {0, 10700, 2140.0}, {10, 1200, 240.0}, {-3, 500, 100.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "band " << c.band << ", channel " << c.channel);
    // Offsets such as 1850.1 have no exact binary form, so the sum is compared with a tolerance.
    EXPECT_NEAR(kav::rx3g::CalcRXFrequency(c.band, c.channel), c.mhz, 1e-9);
  }
}

TEST(Gen3gBlocking, ChannelAndBandOfTheCall) {
  // Each answer is judged against the band held before it, because a missing or unrecognised band
  // part leaves that band in force and the frequency then follows from it. "1200,ob1" with band 3
  // stays in band 3 and gives 1815.0; read as band 1 it would give 240.0.
  const struct {
    const char* name;
    int32_t bandBefore;
    const char* answer;
    int32_t channel, band;
    double centre;
  } cases[] = {
      {"BandI", 2, "10700,OB1", 10700, 1, 2140.0},
      {"BandII", 1, "9800,OB2", 9800, 2, 1960.0},
      {"LowerCaseBandKeepsTheBand", 3, "1200,ob1", 1200, 3, 1815.0},
      {"NoBandPartKeepsTheBand", 2, "412", 412, 2, 1932.5},
      {"EmptyAnswerKeepsChannelAndBand", 1, "", 10562, 1, 2112.4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockingParams p = Params();
    p.Band = c.bandBefore;
    // Set beforehand so that the check below proves step 0 clears it, even when the answer is
    // empty.
    p.NanFlag = 1;
    std::vector<uint8_t> params = BytesOf(p), meas(sizeof(BlockingMeas));
    SubModuleLink link;
    // Step 0 is evaluated alone, with the answer handed in directly, so no other step can touch
    // the block.
    EvaluateStep(Item(), link, 0, c.answer, params, meas);
    const auto after = BlockAs<BlockingParams>(params);
    EXPECT_EQ(after.DlChannel, c.channel);
    EXPECT_EQ(after.Band, c.band);
    EXPECT_NEAR(after.CenterFrequency, c.centre, 1e-9);
    EXPECT_EQ(after.NanFlag, 0);
  }
}

TEST(Gen3gBlocking, MeasuresTheFourPositions) {
  // A row holds the call states and BER answers to play back, then the step the run ends at, the
  // passed and failed counts, the executed byte, the verdict per position and the expected
  // notices. The limit is 0.1 and inclusive: 0.1 passes and 0.1001 fails. A NAN at the first
  // position ends the run at step 5, before the generator moves, whereas one at the last position
  // still ends at step 14. The code 9.91E37 reads as a number far above the limit, so it fails its
  // position and leaves the executed byte at 1.
  const PositionCase cases[] = {
      {"AllPassTavex", false, {"CEST", "CEST", "CEST", "CEST"}, {"0.05", "0.1", "0.0", "0.02"}, 14, 1, 0, 1,
       {1, 1, 1, 1}, {}},
      {"AllPassOrdal", true, {"CEST", "CEST", "CEST", "CEST"}, {"0.05", "0.1", "0.0", "0.02"}, 14, 1, 0, 1,
       {1, 1, 1, 1}, {}},
      {"AboveTheLimitAtPlus10", false, {"CEST", "CEST", "CEST", "CEST"}, {"0.05", "0.1", "0.1001", "0.02"}, 14, 0,
       1, 1, {1, 1, 0, 1}, {}},
      {"NanAtMinus15StopsBeforeTheGeneratorMoves", false, {"CEST"}, {"NAN"}, 5, 0, 1, 0xFF, {0, 0, 0, 0},
       {kSyncLost}},
      // An answer without a reading that the limit would pass as it reads (empty, "-1e999") leaves its position
      // not passed and the close invalid; the run goes on as after a reading, so a later failure still fails.
      {"EmptyBerAtMinus10IsInvalid", false, {"CEST", "CEST", "CEST", "CEST"}, {"0.05", "", "0.0", "0.02"}, 14, 0, 0,
       0xFF, {1, 0, 1, 1}, {}, 1},
      {"TextAtMinus15BeforeAFailureFails", false, {"CEST", "CEST", "CEST", "CEST"}, {"ERR", "0.1", "0.1001", "0.02"},
       14, 0, 1, 1, {0, 1, 0, 1}, {}},
      {"ScpiCodeAtMinus15Fails", false, {"CEST", "CEST", "CEST", "CEST"}, {"9.91E37", "0.1", "0.0", "0.02"}, 14, 0,
       1, 1, {0, 1, 1, 1}, {}},
      {"NanAtPlus15CountsOnceAndStaysInvalid", false, {"CEST", "CEST", "CEST", "CEST"},
       {"0.05", "0.1", "0.0", "NAN,0"}, 14, 0, 1, 0xFF, {1, 1, 1, 0}, {kSyncLost}},
      {"OutOfRangeBerAtMinus10IsInvalidNotPassed", false, {"CEST", "CEST", "CEST", "CEST"},
       {"0.05", "-1e999", "0.0", "0.02"}, 14, 0, 0, 0xFF, {1, 0, 1, 1}, {}, 1},
      {"LostCallEndsAtTheNextBerStep", false, {"CEST", "CONN"}, {"0.05", ""}, 7, 0, 1, 0, {1, 0, 0, 0},
       {kConnectionBroken}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh run for each case, so that flags and verdicts of one case cannot leak into the next.
    ReceiverRun r(BytesOf(Params()));
    ExpectPositionRun<BlockingMeas>(r, PositionScript(Start(c.ordal), kMoves, false, "-103.70", c), c);
    const auto p = r.P<BlockingParams>();
    // The type comes from the identity answer: 0 for Ordal, 1 for Tavex. As the default is already
    // 1, it is the Ordal case that proves the block is overwritten.
    EXPECT_EQ(p.GeneratorType, c.ordal ? 0 : 1);
    EXPECT_NEAR(p.CenterFrequency, 2140.0, 1e-9);
    // The flag follows the last call check made, so in the lost-call case the "CONN" of the second
    // check overrides the "CEST" of the first.
    EXPECT_EQ(p.CallEstablished, c.calls.back() == "CEST" ? 1 : 0);
    // The notice of the generator's set-up goes at the call check; each BER's at its evaluation.
    const std::vector<std::string> notices = r.notices.Lines();
    // at() throws when there are too few notices, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(notices.at(0), "show Calculating WCDMA interferer signal... #0");
    EXPECT_EQ(notices.at(1), "hide");
  }
}

TEST(Gen3gBlocking, EveryGeneratorStepNamesTheGenerator) {
  BlockingParams p = Params();
  // Step 0 does not run here, so the centre frequency it would derive is set by hand.
  p.CenterFrequency = 2140.0;
  std::vector<uint8_t> params = BytesOf(p);
  // Step 1 asks for the identity, step 2 sets the generator up, and 5, 8 and 11 move it to the
  // second, third and fourth position.
  for (int step : {1, 2, 5, 8, 11}) {
    SCOPED_TRACE(step);
    const auto [device, commands] = GeneratorStep(step, params);
    EXPECT_EQ(device, "Genix");
    EXPECT_FALSE(commands.empty());
  }
  // Steps that send the generator nothing must leave the device name empty.
  for (int step : {0, 3, 4, 6, 14}) {
    SCOPED_TRACE(step);
    EXPECT_EQ(GeneratorStep(step, params).first, "");
  }
  // A type no identity gives sends neither set's modulation.
  p.GeneratorType = 7;
  params = BytesOf(p);
  // Frequency, offset, level and output are still sent for an unknown type; just the modulation
  // between the first level and the output command drops out.
  EXPECT_EQ(GeneratorStep(2, params).second,
            (std::vector<std::string>{"SOUR:FREQ:CW 2125.0 MHz", "SOUR:POW:OFFS -3.0 dB", "SOUR:POW -44.0 dBm",
                                      "outp:stat on;*wai", "SOUR:POW -44.0 dBm"}));
}

TEST(Gen3gBlocking, DemoDrawsWithinTheLimit) {
  const struct {
    const char* name;
    double limit;
    int passedCount, failedCount;
  } cases[] = {{"StandardLimit", 0.1, 1, 0}, {"TightLimit", 0.01, 1, 0}, {"NoBerCanPass", -1.0, 0, 1}};
  // A limit of 0.01 still passes, so the drawn values follow the limit and not a fixed range. With
  // -1.0 nothing drawn can pass, and the run must count as failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockingParams p = Params();
    p.BerUpperLimit = c.limit;
    p.NanFlag = 1;  // left by an earlier run
    ReceiverRun r(BytesOf(p));
    // The demo has no call to ask, so the expected centre is the fixed 2140.0 MHz.
    ExpectDemoRun<BlockingParams, BlockingMeas>(r, c.passedCount, c.failedCount, 2140.0);
    EXPECT_EQ(r.LastStep(), 14);
  }
  // Every BER but the +15 MHz one marks the block executed.
  EXPECT_EQ(DemoExecutedAt<BlockingMeas>(BytesOf(Params()), {13, 10}), (std::vector<uint8_t>{0, 1}));
}

TEST(Gen3gBlocking, ReportLinesOrTheFallbackLine) {
  BlockingParams p = Params();
  // The full report needs both this flag and an executed byte of 1; the fallbacks below take away
  // one of the two at a time.
  p.CallEstablished = 1;
  BlockingMeas m{};
  m.Ber[0] = 0.05;
  m.Ber[1] = 0.1;
  // Above the limit of 0.1, and its verdict stays 0 from the zeroed block: a failed position must
  // still get its lines in the report.
  m.Ber[2] = 0.2;
  m.Ber[3] = 0.0;
  m.Passed[0] = m.Passed[1] = m.Passed[3] = 1;
  m.Executed = 1;
  const auto lines = ReportOf(BytesOf(p), BytesOf(m));
  for (const char* condition :
       {"  Interferer: -15 MHz", "  Interferer: -10 MHz", "  Interferer: +10 MHz", "  Interferer: +15 MHz"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), condition), lines.end()) << condition;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "In-band Blocking:"), 4);
  // Not measured, invalid, or measured without the call: one line, the label alone.
  const struct {
    const char* name;
    uint8_t executed, call;
  } fallbacks[] = {{"NotMeasured", 0, 1}, {"Invalid", 0xFF, 1}, {"CallLost", 1, 0}};
  for (const auto& f : fallbacks) {
    SCOPED_TRACE(f.name);
    // Both fields are set anew on each pass, while the readings stay in the block. The single line
    // therefore comes from the flags and not from missing values.
    p.CallEstablished = f.call;
    m.Executed = f.executed;
    const auto shown = ReportOf(BytesOf(p), BytesOf(m));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "In-band Blocking:"), 1);
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& t) { return t.find("Interferer") != std::string::npos; }),
              0);
  }
}

TEST(Gen3gBlocking, StandardValuesTouchOnlyTheirFields) {
  // All the fields the button resets start away from their standard values, as do the power and
  // the block count, which it must leave alone. A button that did too little or too much would
  // show either way.
  BlockingParams p = Params();
  p.DornIorLevel = -90.0;
  p.InterfererLevel10 = -30.0;
  p.InterfererLevel15 = -20.0;
  p.BerUpperLimit = 1.0;
  p.UePower = 10.0;
  p.NumberOfBlocks = 100;
  const auto after = BlockAs<BlockingParams>(RunItemDialog(BytesOf(p), [](kav::dlg::DialogSession& s) {
    s.SetText(7005, "4.5");  // typed before the button: the button keeps it
    s.Click(kav::rx3g::IDC_STD_VALUES);
    // The edit fields change at once: the level shows its standard value, while the power still
    // shows the 10 from the block.
    EXPECT_EQ(s.GetText(7009), "-103.7");
    EXPECT_EQ(s.GetText(7011), "10");
    s.Click(kav::IDOK);
  }));
  EXPECT_EQ(after.DornIorLevel, -103.7);
  EXPECT_EQ(after.InterfererLevel10, -56.0);
  EXPECT_EQ(after.InterfererLevel15, -44.0);
  EXPECT_EQ(after.BerUpperLimit, 0.1);
  EXPECT_EQ(after.UePower, 10.0);
  EXPECT_EQ(after.InterfererPathLoss, 4.5);
  EXPECT_EQ(after.ScramblingCode, 255u);
  EXPECT_EQ(after.NumberOfBlocks, 100u);
  // Cancel after the button keeps the block as it was.
  const auto cancelled = RunItemDialog(BytesOf(p), [](kav::dlg::DialogSession& s) {
    s.Click(kav::rx3g::IDC_STD_VALUES);
    s.Click(kav::IDCANCEL);
  });
  // The whole block is compared byte by byte, so a change to any field would show, not just to
  // those the button sets.
  EXPECT_EQ(cancelled, BytesOf(p));
}

}  // namespace
