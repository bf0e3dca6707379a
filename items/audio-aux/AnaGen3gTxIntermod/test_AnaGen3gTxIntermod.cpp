// "WCDMA UE TX Intermod. (Tavex/Ordal+Lumx)" through the item harness: the carrier from the call's band, the interferer at 5 and 10 MHz, the products against the carrier, demo, report parts and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "../common/Rx3gTest.h"
#include "AnaGen3gTxIntermodBlocks.h"
#include "kav/ItemSteps.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using anagen3gtxintermod::IntermodMeas;
using anagen3gtxintermod::IntermodParams;

std::vector<Exchange> MaxPower(const std::string& answer) {
  return {Wcdma(" lev:mode aut"), Wcdma(" lev:max 35"), Wcdma(" conf:bss:tpc:ptyp all1"), Wcdma(" conf:pow:max:tpc aut"),
          Wcdma(" conf:pow:max:cont:stat 10"), Wcdma(" init:pow:max"), Wcdma(" fetch:pow:max?", answer)};
}

TEST(AnaGen3gTxIntermod, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA UE TX Intermod. (Tavex/Ordal+Lumx)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 88);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 48);
  EXPECT_EQ(SavedParams(Item(), bytes).tags,
            (std::vector<std::string>{"GeneratorType", "DL_Channel", "UL_Channel", "DL_Frequency", "UL_Power",
                                      "Generator_Pathloss", "Analyzer_PathLoss", "Interferer_Level",
                                      "Limit_5_MHz_Offset", "Limit_10_MHz_Offset", "Band", "Duplex_Space"}));
  const auto p = BlockAs<IntermodParams>(bytes);
  EXPECT_EQ(p.GeneratorType, 1);
  EXPECT_EQ(p.UlChannel, 9750);
  EXPECT_EQ(p.InterfererLevel, -40.0);
  EXPECT_EQ(p.Limit10MHz, -41.0);
  EXPECT_EQ(p.DuplexSpace, 190.0);
  EXPECT_EQ(SavedMeas(Item(), bytes, BytesOf(IntermodMeas{})).tags,
            (std::vector<std::string>{"Below_5_MHz", "Above_5_MHz", "Centre", "Below_10_MHz", "Above_10_MHz",
                                      "Passed_5_MHz_Below", "Passed_5_MHz_Above", "Passed_10_MHz_Below",
                                      "Passed_10_MHz_Above", "ACLR_Executed"}));
}

TEST(AnaGen3gTxIntermod, InterfererAndProductsFollowTheCallsBand) {
  const struct {
    const char* name;
    const char* channelAnswer;
    int32_t storedBand;
    double storedDuplex;
    const char *cw5, *cw10, *centre;
    int32_t ulChannel;
    double duplex;
    const char* first;   // interferer at +5 MHz: parts 3 and 6 are the products, 4 the carrier
    const char* second;  // interferer at +10 MHz: parts 2 and 8
    double below5, above10;
    std::vector<uint8_t> passed;
    int passedCount, failedCount;
    double ulPower = 22.5;
    uint8_t executed = 1;
    int nanCount = 0;
  } cases[] = {
      {"BandI", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-45,22.5,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-56", -45, -56, {1, 1, 1, 1}, 1, 0},
      // A product exactly at the carrier plus the limit fails, and one failure counts once.
      {"EqualToTheLimitFails", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-8.5,22.5,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-56", -8.5, -56, {0, 1, 1, 1}, 0, 1},
      {"BandIvDuplex400", "1537,OB4", 1, 190.0, "1717.4", "1722.4", "1712.4", 1312, 400.0,
       "-70,-60,-55,-45,22.5,-45,-46,-60,-70", "-70,-60,-18.4,-45,22.5,-45,-46,-60,-56", -45, -56, {1, 1, 0, 1}, 0, 1},
      // Each 10 MHz product against the 10 MHz limit (carrier - 41 dB), which the 5 MHz limit (- 31 dB) would pass.
      {"Above10MHzAgainstItsOwnLimit", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-45,22.5,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-18.4", -45, -18.4, {1, 1, 1, 0}, 0,
       1},
      // An unmatched band keeps the stored band and duplex distance.
      {"UnmatchedBandKeepsBoth", "10700,XB1", 2, 123.0, "2022.0", "2027.0", "2017.0", 10300, 123.0,
       "-70,-60,-55,-45,22.5,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-56", -45, -56, {1, 1, 1, 1}, 1, 0},
      // A stored band beyond the nine (a block from elsewhere) has no uplink offset: the uplink channel stays.
      {"StoredBandBeyondTheTableKeepsTheUplink", "10700,XB1", 10, 123.0, "2022.0", "2027.0", "2017.0", 9750, 123.0,
       "-70,-60,-55,-45,22.5,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-56", -45, -56, {1, 1, 1, 1}, 1, 0},
      // Values the analyzer did not give read as 0 and are kept as no number: a pass resting on one is invalid, a fail
      // stays failed.
      // A product's own line is never passed on a value the analyzer did not give, its own or the carrier's.
      {"UnreadCarrierLeavesNoPass", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-45,NAN,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-56", -45, -56, {0, 0, 0, 0}, 0, 0,
       kav::kNoNumber, 0xFF, 1},
      {"TextProductThatWouldPassIsInvalid", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,ERR,40,-45,-46,-60,-70", "-70,-60,-30,-45,22.5,-45,-46,-60,-56", kav::kNoNumber, -56, {0, 1, 1, 1},
       0, 0,
       40.0, 0xFF, 1},
      {"OutOfRangeProductThatWouldPassIsInvalid", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-45,22.5,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-1e999", -45, kav::kNoNumber,
       {1, 1, 1, 0}, 0, 0, 22.5, 0xFF, 1},
      // Beside a product that fails, the item fails; a product that would pass on a value not given is still no
      // passed line: the code's own, or an infinite carrier's ceiling.
      {"UnreadProductBesideAFailIsNoPassedLine", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-9.9E37,22.5,-45,-8.5,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-56", kav::kNoNumber, -56,
       {0, 0, 1, 1}, 0, 1},
      {"InfiniteCarrierBesideAFailIsNoPassedLine", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-56",
       kav::kNoNumber, -56, {0, 0, 0, 0}, 0, 1, kav::kNoNumber},
      // The SCPI codes are judged as the numbers they are and kept as no number: a product of 9.91E37 fails; a
      // carrier of -9.9E37 puts every ceiling below every product.
      {"ScpiCodeProductFailsKeptAsNone", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-45,22.5,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,9.91E37", -45, kav::kNoNumber,
       {1, 1, 1, 0}, 0, 1},
      {"ScpiCodeCarrierFailsEveryProduct", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-45,-9.9E37,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,-56", -45, -56, {0, 0, 0, 0},
       0, 1, kav::kNoNumber},
      {"UnreadProductThatFailsStaysFailed", "10700,OB1", 1, 190.0, "1955.0", "1960.0", "1950.0", 9750, 190.0,
       "-70,-60,-55,-45,22.5,-45,-46,-60,-70", "-70,-60,-55.5,-45,22.5,-45,-46,-60,NAN", -45, kav::kNoNumber,
       {1, 1, 1, 0}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntermodParams p = DefaultsAs<IntermodParams>(Item());
    p.Band = c.storedBand, p.DuplexSpace = c.storedDuplex;
    p.GeneratorPathloss = 1.5, p.AnalyzerPathLoss = 2.0;
    ReceiverRun run(BytesOf(p));
    const std::string centre = std::string("freq:cent ") + c.centre + " MHz";
    const auto script =
        ChannelQuery(c.channelAnswer) + MaxPower("0,0,0,0,23.0") +
        std::vector<Exchange>{Gen("*rst"), Gen(std::string("SOUR:FREQ:CW ") + c.cw5 + " MHz"),
                              Gen("SOUR:POW:OFFS -1.5 dB"), Gen("SOUR:POW -17.0 dBm"), Gen("outp:stat on"),
                              Gen("*rst"), Gen("init:cont off"), Gen(centre),
                              Gen("display:trace1:y:rlevel:offset 2.0 dB"), Gen("display:trace:y:rlevel 23.0 dBm"),
                              Gen("syst:disp:upd on"), Gen("sens:pow:ach:pres mcac"),
                              Gen("calc:mark:func:pow:sel mcac"), Gen("calc:mark:func:pow:pres rw3g"),
                              Gen("sens:pow:ach:txch:coun 9"), Gen("sens:pow:ach:acp 0"),
                              Gen("sens:pow:ach:pres mcac"), Gen("swe:time 1s"), Gen("init;*wai"),
                              Gen("calc:mark:func:pow:res? mcac", c.first),
                              Gen(std::string("SOUR:FREQ:CW ") + c.cw10 + " MHz"), Gen("outp:stat on"),
                              Gen("init:cont off"), Gen(centre), Gen("init;*wai"),
                              Gen("calc:mark:func:pow:res? mcac", c.second)};
    run.h.Expect(script);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    EXPECT_EQ(SentCommands(run.h, Item().Name()), CommandsIn(script));
    EXPECT_EQ(run.h.Link().PassedCount, c.passedCount);
    EXPECT_EQ(run.h.Link().FailedCount, c.failedCount);
    EXPECT_EQ(run.LastStep(), 6);
    const auto after = run.P<IntermodParams>();
    const auto m = run.M<IntermodMeas>();
    EXPECT_EQ(after.UlChannel, c.ulChannel);
    EXPECT_EQ(after.DuplexSpace, c.duplex);
    EXPECT_EQ(after.UlPower, c.ulPower) << "the analyzer's carrier replaces the tester's reading";
    EXPECT_EQ(m.Below5MHz, c.below5);
    EXPECT_EQ(m.Above10MHz, c.above10);
    EXPECT_EQ((std::vector<uint8_t>{m.Passed5Below, m.Passed5Above, m.Passed10Below, m.Passed10Above}), c.passed);
    EXPECT_EQ(m.Executed, c.executed);
    EXPECT_EQ(run.h.Link().NanCount, c.nanCount);
    EXPECT_TRUE(run.Messages().empty());
  }
}

TEST(AnaGen3gTxIntermod, EachStepNamesItsInstrument) {
  std::vector<uint8_t> params = Item().DefaultParams();
  const struct {
    int step;
    const char* device;
  } cases[] = {{0, ""}, {1, ""}, {2, "Genix"}, {3, "Lumx"}, {4, "Genix"}, {5, "Lumx"}, {6, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(GeneratorStep(c.step, params).first, c.device);
  }
}

TEST(AnaGen3gTxIntermod, DemoPassesWithinEveryLimit) {
  IntermodParams p = DefaultsAs<IntermodParams>(Item());
  p.Limit5MHz = -150.0, p.Limit10MHz = -160.0;
  SequenceHarness h;
  h.SetDemo(true);
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run());
  const auto m = BlockAs<IntermodMeas>(h.Meas(item));
  const auto after = BlockAs<IntermodParams>(h.Params(item));
  EXPECT_LT(m.Below5MHz, after.UlPower - 150.0);
  EXPECT_LT(m.Above5MHz, after.UlPower - 150.0);
  EXPECT_LT(m.Below10MHz, after.UlPower - 160.0);
  EXPECT_LT(m.Above10MHz, after.UlPower - 160.0);
  EXPECT_EQ(after.DlFrequency, 2140.0);
  EXPECT_EQ(after.UlChannel, 9750);
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(m.Executed, 1);
}

TEST(AnaGen3gTxIntermod, ReportDrawsItsFourPartsAgainstTheCarrier) {
  IntermodParams p = DefaultsAs<IntermodParams>(Item());
  p.UlChannel = 9612, p.UlPower = 22.5;
  IntermodMeas m{};
  m.Below5MHz = -45.0, m.Above5MHz = -46.25, m.Below10MHz = -60.0, m.Above10MHz = -61.0;
  m.Passed5Below = m.Passed5Above = m.Passed10Below = m.Passed10Above = 1;
  m.Executed = 1;
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
  for (int part = 0; part < 7; ++part) {
    RecordingCanvas canvas;
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part)) << part;
    const bool draws = part == 3 || part == 4 || part == 6;
    EXPECT_EQ(!canvas.surface.Calls().empty(), draws) << part;
  }
  const auto lines = ReportOf(params, meas);
  const std::string all = testing::PrintToString(lines);
  for (const char* text : {"Frequency Offset 5 MHz:      UE at chan 9612, interferer at chan 9637",
                           "  3rd order IP at chan 9587", "  3rd order IP at chan 9662",
                           "Frequency Offset 10 MHz:    UE at chan 9612, interferer at chan 9662",
                           "  3rd order IP at chan 9562", "  3rd order IP at chan 9712", "-67.5", "-68.75", "dBc"})
    EXPECT_NE(all.find(text), std::string::npos) << text;
  // A carrier or a product the analyzer gave no number for gives no ratio: never the 0 dBc of one such value less
  // another, nor a product's level as a ratio.
  IntermodParams unreadCarrier = p;
  unreadCarrier.UlPower = kav::kNoNumber;
  IntermodMeas unreadProduct = m;
  unreadProduct.Below5MHz = kav::kNoNumber;
  unreadProduct.Passed5Below = unreadProduct.Passed5Above = unreadProduct.Passed10Below = unreadProduct.Passed10Above = 0;
  for (const auto& [carrier, nans] : {std::pair{p, 1}, std::pair{unreadCarrier, 4}}) {
    const auto shown = ReportOf(BytesOf(carrier), BytesOf(unreadProduct));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string("NAN")), nans);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), std::string("0.00 dBc")), shown.end());
  }
}

TEST(AnaGen3gTxIntermod, DialogStandardValuesTouchOnlyTheirFields) {
  const auto defaults = Item().DefaultParams();
  const auto after = BlockAs<IntermodParams>(RunItemDialog(defaults, [](kav::dlg::DialogSession& s) {
    s.SetText(7006, "1.5");
    s.SetText(7011, "2.5");
    s.SetText(7003, "-30");
    s.SetText(7007, "-20");
    s.SetText(7008, "-25");
    s.Click(3);
    EXPECT_EQ(s.GetText(7003), "-40");
    EXPECT_EQ(s.GetText(7007), "-31");
    EXPECT_EQ(s.GetText(7008), "-41");
    EXPECT_EQ(s.GetText(7006), "1.5");
    EXPECT_EQ(s.GetText(7011), "2.5");
    s.Click(kav::IDOK);
  }));
  EXPECT_EQ(after.GeneratorPathloss, 1.5);
  EXPECT_EQ(after.AnalyzerPathLoss, 2.5);
  EXPECT_EQ(after.InterfererLevel, -40.0);
  const auto cancelled = RunItemDialog(defaults, [](kav::dlg::DialogSession& s) { s.SetText(7006, "9"); });
  EXPECT_EQ(cancelled, defaults);
}

}  // namespace
