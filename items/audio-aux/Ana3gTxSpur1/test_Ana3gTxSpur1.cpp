// "WCDMA UE TX Spur. Emissions 1 (Lumx)" through the item harness: the ranges by band, the six sweeps, the closing count, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "../common/Rx3gTest.h"
#include "Ana3gTxSpur1Blocks.h"
#include "kav/ItemSteps.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using ana3gtxspur1::SpurMeas;
using ana3gtxspur1::SpurParams;

// Expected once at the head of each run, before the channel query; the per-range settings follow
// in Sweep.
const std::vector<Exchange> kPreamble = {Gen("*rst"), Gen("syst:disp:upd on"), Gen("swe:poin 10001"),
                                         Gen("det:func rms"), Gen("inp:coup dc"), Gen("swe:time 500ms")};
// Only the closing fetch carries an answer. Its fifth field is the power the item keeps:
// "0,0,0,0,23.0" has to end up as UlPower 23.0.
std::vector<Exchange> MaxPower(const std::string& answer) {
  return {Wcdma(" lev:mode aut"), Wcdma(" lev:max 35"), Wcdma(" conf:bss:tpc:ptyp all1"), Wcdma(" conf:pow:max:tpc aut"),
          Wcdma(" conf:pow:max:cont:stat 11"), Wcdma(" init:pow:max"), Wcdma(" fetch:pow:max?", answer)};
}
// One range's whole exchange, from its borders to its peak. The numbers come in as text because
// the commands are compared as text, so "0.00900" and "0.009" would differ.
std::vector<Exchange> Sweep(const char* start, const char* stop, const char* loss, const char* rbw, int points,
                            const char* limit, const std::string& fail, const std::string& peak) {
  const std::string s(start), e(stop), lim(limit);
  // The order matters: the old limit line is deleted before the new one is built, and "*wai" holds
  // back the fail query until the sweep has ended. The limit is sent twice because the line has
  // two points, one at each border, which makes it flat across the range.
  return {Gen("init:cont off"), Gen("freq:star " + s + " MHz"), Gen("freq:stop " + e + " MHz"),
          Gen(std::string("display:trace1:y:rlevel:offset ") + loss + " dB"), Gen("display:trace:y:rlevel 3.0 dBm"),
          Gen(std::string("bwidth:res ") + rbw + " MHz"), Gen("swe:poin " + std::to_string(points)),
          Gen("calc1:lim1:del"), Gen("calc1:lim1:name 'UpperLimit'"), Gen("calc1:lim1:cont:dom freq"),
          Gen("calc1:lim1:cont:unit hz"), Gen("calc1:lim1:cont:mode abs"), Gen("calc1:lim1:upp:stat on"),
          Gen("calc1:lim1:cont " + s + " MHz, " + e + " MHz"), Gen("calc1:lim1:cont:unit dbm"),
          Gen("calc1:lim1:upp:mode abs"), Gen("calc1:lim1:upp:stat on"), Gen("calc1:lim1:upp " + lim + ", " + lim),
          Gen("calc1:lim1:upp:stat on"), Gen("calc1:lim1:stat on"), Gen("init;*wai"), Gen("calc1:lim1:fail?", fail),
          Gen("calc1:mark1:max"), Gen("calc1:mark1:y?", peak)};
}

TEST(Ana3gTxSpur1, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA UE TX Spur. Emissions 1 (Lumx)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 296);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 64);
  // Tags are compared as an ordered list, so a renamed, missing or moved key fails here.
  const StoredValues saved = SavedParams(Item(), bytes);
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"DL_Frequency", "UL_Power", "Path_Losses", "Start_Frequencies",
                                                  "Stop_Frequencies", "RBWs", "Sweep_Points", "Limits", "Passed",
                                                  "Count", "DL_Channel", "Band"}));
  // Over a block that held other values: of the range borders only the four beside the carriers take defaults.
  std::vector<uint8_t> used(sizeof(SpurParams), 0x5A);
  Item().Item()->LoadDefaults(used.data());
  const SpurParams p = BlockAs<SpurParams>(used);
  // The double that eight 0x5A bytes form, read through the same struct so that it compares
  // exactly. The block is filled with one byte value, so another double field would give the same
  // number.
  const double held = BlockAs<SpurParams>(std::vector<uint8_t>(sizeof(SpurParams), 0x5A)).Rbws[0];
  const auto ranges = [](const double (&values)[ana3gtxspur1::kRanges]) {
    return std::vector<double>(std::begin(values), std::end(values));
  };
  EXPECT_EQ(ranges(p.Limits), (std::vector<double>{-36.0, -36.0, -36.0, -30.0, -30.0, -30.0}));
  // The borders lie 12.5 MHz to either side of a carrier: 2127.5 and 2152.5 around 2140, 2317.5
  // and 2342.5 around 2330. The other entries still hold the fill pattern, which shows that the
  // defaults left them alone.
  EXPECT_EQ(ranges(p.StartFrequencies), (std::vector<double>{held, held, held, held, 2152.5, 2342.5}));
  EXPECT_EQ(ranges(p.StopFrequencies), (std::vector<double>{held, held, held, 2127.5, 2317.5, held}));
  EXPECT_EQ(SavedMeas(Item(), bytes, BytesOf(SpurMeas{})).tags,
            (std::vector<std::string>{"Limits_Passed", "Peak_Values", "TX_Spurious_Executed"}));
}

TEST(Ana3gTxSpur1, SweepsTheSixRangesAndCountsOnce) {
  // Each row gives the tester's answer, the band already in the block, and the borders that must
  // follow. Band I, channel 10700: 10700 / 5 = 2140 MHz, so 2127.5 and 2152.5; 190 MHz lower lies
  // 1950, so 1937.5 and 1962.5. Band IX, channel 9300: 1860 gives 1847.5 and 1872.5, and 95 MHz
  // lower 1752.5 and 1777.5.
  const struct {
    const char* name;
    const char* channelAnswer;
    // Differs from the answered band wherever the answer should win, so a run that ignored the
    // answer would get other borders.
    int32_t storedBand;
    // The digit in these names is the range's index from 0: stop3 closes the fourth range and
    // start5 opens the sixth.
    const char* stop3;
    const char* start4;
    const char* stop4;
    const char* start5;
    std::vector<std::string> fails;
    // The link's counters after the run. Exactly one of the three is 1 in each row, since six
    // ranges make one judgement.
    int passed, failed, nan = 0;
    const char* peak3 = nullptr;  // range 3's peak, where the analyzer gives none
  } cases[] = {
      {"BandI", "10700,OB1", 2, "1937.50000", "1962.50000", "2127.50000", "2152.50000",
       {"0", "0", "0", "0", "0", "0"}, 1, 0},
      {"BandIvDuplex400", "1537,OB4", 1, "1699.90000", "1724.90000", "2099.90000", "2124.90000",
       {"0", "0", "0", "0", "0", "1"}, 0, 1},
      // An unmatched band keeps the stored band (I) for the carrier and its duplex distance.
      {"UnmatchedBandKeepsTheStoredOne", "10700,XB1", 1, "1937.50000", "1962.50000", "2127.50000", "2152.50000",
       {"1", "0", "1", "0", "0", "0"}, 0, 1},
      {"BandIx", "9300,OB9", 1, "1752.50000", "1777.50000", "1847.50000", "1872.50000",
       {"0", "0", "0", "0", "0", "0"}, 1, 0},
      // Bands go up to IX: "OB10" names none and keeps the stored band too.
      {"BandTenKeepsTheStoredOne", "10700,OB10", 1, "1937.50000", "1962.50000", "2127.50000", "2152.50000",
       {"0", "0", "0", "0", "0", "0"}, 1, 0},
      // No band at all (0 from a file, the answer unmatched) has no duplex distance: the two borders on the
      // receive side stay as the block held them.
      {"NoBandKeepsTheReceiveSideBorders", "10700,XB1", 0, "1500.00000", "1600.00000", "2127.50000", "2152.50000",
       {"0", "0", "0", "0", "0", "0"}, 1, 0},
      // A fail count the analyzer did not give is no 0: the range is not passed and the item is invalid, unless
      // another range failed.
      {"FailCountNanOrTextIsNoPass", "10700,OB1", 2, "1937.50000", "1962.50000", "2127.50000", "2152.50000",
       {"0", "NAN", "0", "ERR", "0", "0"}, 0, 0, 1},
      // Judged as the numbers they read as, an infinite count and the SCPI codes are no 0: failed, not invalid.
      {"FailCountInfiniteOrScpiCodeFails", "10700,OB1", 2, "1937.50000", "1962.50000", "2127.50000", "2152.50000",
       {"0", "1e999", "-1e999", "9.91E37", "-9.9E37", "0"}, 0, 1, 0},
      {"AFailedRangeBesideAnUnreadOneFails", "10700,OB1", 2, "1937.50000", "1962.50000", "2127.50000",
       "2152.50000", {"0", "NAN", "2", "0", "0", "0"}, 0, 1, 0},
      // A peak the analyzer did not give is kept, and shown, as no number, never as a 0 dBm peak.
      {"APeakAsTextIsKeptAsNone", "10700,OB1", 2, "1937.50000", "1962.50000", "2127.50000", "2152.50000",
       {"0", "0", "0", "0", "0", "0"}, 1, 0, 0, "ERR"},
      {"APeakAsAnScpiCodeIsKeptAsNone", "10700,OB1", 2, "1937.50000", "1962.50000", "2127.50000", "2152.50000",
       {"0", "0", "0", "0", "0", "0"}, 1, 0, 0, "9.91E37"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpurParams p = DefaultsAs<SpurParams>(Item());
    p.Band = c.storedBand;
    // The only loss that is not 0, so a loss taken from the wrong range shows up in the offset
    // command.
    p.PathLosses[3] = 1.5;
    p.StopFrequencies[3] = 1500.0;  // what a band with a duplex distance replaces
    p.StartFrequencies[4] = 1600.0;
    SequenceHarness h;
    // Runs ahead of the item to set the secondary address that the item's tester commands are
    // expected to carry.
    StandIn call("WCDMA Call Setup", [](SubModuleLink& l) { l.CurrentSecAddress = kWcdma; });
    h.Add(&call, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> script = kPreamble + std::vector<Exchange>{Wcdma(" CONF:BSS:CHAN?;:CONF:NETW:OBAN?", c.channelAnswer)} +
                                   MaxPower("0,0,0,0,23.0");
    // Only four borders depend on the carrier: the stops of ranges 3 and 4 and the starts of
    // ranges 4 and 5. The rest are fixed.
    const char* starts[6] = {"0.00900", "0.15000", "30.00000", "1000.00000", c.start4, c.start5};
    const char* stops[6] = {"0.15000", "30.00000", "1000.00000", c.stop3, c.stop4, "12750.00000"};
    const char* rbws[6] = {"0.00100", "0.01000", "0.10000", "1.00000", "1.00000", "1.00000"};
    const int points[6] = {625, 10001, 30001, 5001, 5001, 30001};
    const char* limits[6] = {"-36.0", "-36.0", "-36.0", "-30.0", "-30.0", "-30.0"};
    // Peaks run from -50 to -55, a different one for each range, so a peak stored under the wrong
    // index is noticed.
    for (int r = 0; r < 6; ++r)
      script = script + Sweep(starts[r], stops[r], r == 3 ? "1.5" : "0.0", rbws[r], points[r], limits[r], c.fails[r],
                              r == 3 && c.peak3 != nullptr ? std::string(c.peak3) : std::to_string(-50 - r));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Compares the complete list of commands, so an extra, missing or reordered one fails even if
    // every answer was found.
    EXPECT_EQ(SentCommands(h, Item().Name()), CommandsIn(script));
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    EXPECT_EQ(h.Link().FailedCount, c.failed);
    EXPECT_EQ(h.Link().NanCount, c.nan);
    EXPECT_EQ(StepNumbers(h, item).back(), 6);
    const auto m = BlockAs<SpurMeas>(h.Meas(item));
    // 0xFF marks a run that could not be judged. A failed run still stores 1, because it was
    // carried out.
    EXPECT_EQ(m.Executed, c.nan != 0 ? 0xFF : 1);
    for (int r = 0; r < 6; ++r) {
      // Only a plain "0" passes a range. "NAN" and "ERR" leave 0 here just like a real failure;
      // the difference shows in Executed and the counters.
      EXPECT_EQ(m.LimitsPassed[r], c.fails[r] == "0" ? 1 : 0) << r;
      EXPECT_EQ(m.PeakValues[r], r == 3 && c.peak3 != nullptr ? kav::kNoNumber : -50.0 - r) << r;
    }
    if (c.peak3 != nullptr) {
      std::vector<uint8_t> params = h.Params(item), meas = h.Meas(item);
      RecordingCanvas canvas;
      Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0);
      const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
      // Exactly one, for range 3: the other five peaks must still be printed as numbers.
      EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("NAN")), 1);
      EXPECT_EQ(std::find(texts.begin(), texts.end(), std::string("0.00 dBm")), texts.end());
      // The range did pass its limit line, yet its missing peak must not appear in the colour of a
      // good value.
      for (const std::string& t : GreenTexts(canvas.surface.Calls())) EXPECT_NE(t, "NAN");
    }
    // The power read from the tester replaces the default in the parameter block.
    EXPECT_NEAR(BlockAs<SpurParams>(h.Params(item)).UlPower, 23.0, 1e-9);
  }
}

// A range count from a damaged block (below 0, or at or past the six ranges) names no range: the sweep and the
// peak steps send nothing and keep the block.
TEST(Ana3gTxSpur1, ARangeCountOutsideTheSixMeasuresNothing) {
  const struct {
    int32_t count;
    // Step 3 is the sweep and step 4 the peak. The counts sit right at the borders of the valid
    // indices 0 to 5: -1, 6 and 7.
    int step;
  } cases[] = {{-1, 3}, {-1, 4}, {6, 3}, {6, 4}, {7, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " step " << c.step);
    SpurParams p = DefaultsAs<SpurParams>(Item());
    p.Count = c.count;
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(SpurMeas{});
    SubModuleLink link;
    ScopedPort port;
    link.StepNumber = c.step;
    // A waiting "0" would read as a pass at step 3 or as a 0 dBm peak at step 4, so an evaluation
    // that went ahead would alter the block.
    link.Aux1Answers.push_back("0");
    link.Aux1AnswerCount = 1;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_TRUE(link.Aux1Commands.empty());
    Item().Item()->EvaluateResult(&link, params.data(), meas.data());
    // Both blocks are compared byte for byte, which also catches a changed Count or a write just
    // outside the arrays but inside the block.
    EXPECT_EQ(params, BytesOf(p));
    EXPECT_EQ(meas, BytesOf(SpurMeas{}));
  }
}

TEST(Ana3gTxSpur1, DemoPassesWithinEveryLimit) {
  SpurParams p = DefaultsAs<SpurParams>(Item());
  // Far below the standard -36 and -30 dBm, so demo peaks drawn without regard to the set limits
  // would be likely to exceed them.
  for (double& l : p.Limits) l = -95.0;
  SequenceHarness h;
  h.SetDemo(true);
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run());
  const auto m = BlockAs<SpurMeas>(h.Meas(item));
  for (int r = 0; r < 6; ++r) EXPECT_LE(m.PeakValues[r], -95.0) << r;
  EXPECT_EQ(h.Link().PassedCount, 1);
}

TEST(Ana3gTxSpur1, ReportShowsTheRangesWithTheirEdges) {
  SpurParams p = DefaultsAs<SpurParams>(Item());
  p.StopFrequencies[3] = 1937.5, p.StartFrequencies[4] = 1962.5, p.StopFrequencies[4] = 2127.5;
  p.StartFrequencies[5] = 2152.5;
  // The measurement block is all zero, so Executed says not performed; the range lines must be
  // printed even then.
  const auto lines = ReportOf(BytesOf(p), BytesOf(SpurMeas{}));
  const std::string all = testing::PrintToString(lines);
  // Round borders appear in GHz (1000 as "1 GHz", 12750 as "12.75 GHz"), the carrier borders in
  // MHz without trailing zeros.
  for (const char* text : {"  1 GHz < f < 1937.5 MHz", "  1962.5 MHz < f < 2127.5 MHz", "  2152.5 MHz < f < 12.75 GHz"})
    EXPECT_NE(all.find(text), std::string::npos) << text;
}

TEST(Ana3gTxSpur1, DialogCopiesTheFourthRowAboveOneGigahertz) {
  SpurParams p = DefaultsAs<SpurParams>(Item());
  const auto after = BlockAs<SpurParams>(RunItemDialog(BytesOf(p), [](kav::dlg::DialogSession& s) {
    // 7010 and 7016 are the fourth row's limit and path loss, 7007 the first row's limit, as the
    // stored block shows afterwards.
    s.SetText(7010, "-25");
    s.SetText(7016, "2.5");
    s.SetText(7007, "-40");
    s.Click(3);
    EXPECT_EQ(s.GetText(7007), "-36") << "the standard limits replace the typed ones";
    EXPECT_EQ(s.GetText(7016), "2.5") << "path losses stay";
    // Typed again because the standard limits have just overwritten it; the block must receive
    // what the fields hold when OK is clicked.
    s.SetText(7010, "-25");
    s.Click(kav::IDOK);
  }));
  // The dialog has one row for the three ranges from 1 GHz up, so its values must reach indices 3,
  // 4 and 5 alike.
  for (int r = 3; r < 6; ++r) {
    EXPECT_EQ(after.Limits[r], -25.0) << r;
    EXPECT_EQ(after.PathLosses[r], 2.5) << r;
  }
  // The typed -40 is gone and the fourth row's -25 has not spilled into the first range.
  EXPECT_EQ(after.Limits[0], -36.0);
}

}  // namespace
