// "WCDMA UE TX Spur. Emissions 2 (Lumx)" through the item harness: marker readings in 0.2 MHz steps, the bands' ends, the limit line of the last band, the closing count, reload, demo, report and dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../common/Rx3gTest.h"
#include "Ana3gTxSpur2Blocks.h"
#include "kav/ItemSteps.h"

namespace {

using namespace kav::test;
using namespace kav::test::rx3g;
using ana3gtxspur2::SpurMeas;
using ana3gtxspur2::SpurParams;

const char* const kGeneralText =
    "General Spurious Limits exceeded, measurements in this frequency band aborted.\n"
    "Test will continue until all frequency bands are scanned.\n\n";
const char* const kAdditionalText =
    "Additional Spurious Limits exceeded for 6 tests now, measurements in this frequency band aborted.\n"
    "Test will continue until all frequency bands are scanned.\n\n";

const std::vector<Exchange> kPreamble = {Gen("*rst"), Gen("syst:disp:upd on"), Gen("input:att 0 dB"),
                                         Gen("swe:poin 10001"), Gen("det:func rms"), Gen("swe:time 500ms")};
const std::vector<Exchange> kMaxPower = {
    Wcdma(" lev:mode aut"),         Wcdma(" lev:max 35"),   Wcdma(" conf:bss:tpc:ptyp all1"),
    Wcdma(" conf:pow:max:tpc aut"), Wcdma(" conf:pow:max:cont:stat 11"), Wcdma(" init:pow:max"),
    Wcdma(" fetch:pow:max?", "0,0,0,0,24.0")};
std::vector<Exchange> Sweep(const std::string& start, const std::string& stop, const std::string& rbw) {
  return {Gen("init:cont off"), Gen("freq:star " + start + " MHz"), Gen("freq:stop " + stop + " MHz"),
          Gen("display:trace1:y:rlevel:offset 0.0 dB"), Gen("display:trace:y:rlevel -16.0 dBm"),
          Gen("bwidth:res " + rbw + " MHz")};
}
// A marker band: the sweep, then one reading per frequency the test names with its level.
std::vector<Exchange> MarkerBand(const std::string& start, const std::string& stop,
                                 const std::vector<std::pair<std::string, std::string>>& readings) {
  std::vector<Exchange> s = Sweep(start, stop, "0.10000") + std::vector<Exchange>{Gen("init;*wai")};
  for (const auto& [f, level] : readings) s = s + std::vector<Exchange>{Gen("calc1:mark1:x " + f + " MHz"), Gen("calc1:mark1:y?", level)};
  return s;
}
// `n` readings from `start` MHz in 0.2 MHz steps, all at `level` except where `at` names another.
std::vector<std::pair<std::string, std::string>> Readings(double start, int n, const std::string& level,
                                                          const std::vector<std::pair<int, std::string>>& at = {}) {
  std::vector<std::pair<std::string, std::string>> r;
  for (int k = 0; k < n; ++k) r.push_back({kav::Format("%3.1f", start + 0.2 * k), level});
  for (const auto& [k, v] : at) r[static_cast<size_t>(k)].second = v;
  return r;
}
std::vector<Exchange> LineBand(const std::string& fail, const std::string& frequency = "1900200000") {
  const std::string a = "1893.50000", b = "1919.60000";
  return Sweep(a, b, "0.30000") +
         std::vector<Exchange>{Gen("calc1:lim1:del"), Gen("calc1:lim1:name 'UpperLimit'"),
                               Gen("calc1:lim1:cont:dom freq"), Gen("calc1:lim1:cont:unit hz"),
                               Gen("calc1:lim1:cont:mode abs"), Gen("calc1:lim1:upp:stat on"),
                               Gen("calc1:lim1:cont " + a + " MHz, " + b + " MHz"), Gen("calc1:lim1:cont:unit dbm"),
                               Gen("calc1:lim1:upp:mode abs"), Gen("calc1:lim1:upp:stat on"),
                               Gen("calc1:lim1:upp -41.0, -41.0"), Gen("calc1:lim1:upp:stat on"),
                               Gen("calc1:lim1:stat on"), Gen("init;*wai"), Gen("calc1:lim1:fail?", fail),
                               Gen("calc1:mark1:max"), Gen("calc1:mark1:y?", "-55.5"),
                               Gen("calc1:mark1:x?", frequency)};
}

TEST(Ana3gTxSpur2, SizesDefaultsAndKeysInOrder) {
  EXPECT_EQ(Item().Name(), "WCDMA UE TX Spur. Emissions 2 (Lumx)");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 296);
  std::vector<uint8_t> bytes = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 464);
  EXPECT_EQ(SavedParams(Item(), bytes).tags,
            (std::vector<std::string>{"DL_Frequency", "UL_Power", "Path_Losses", "Start_Frequencies",
                                      "Stop_Frequencies", "Current_Frequency", "Last_Results", "RBWs", "Limits",
                                      "General_Spurious_Limits", "Count_Measurement_Sets", "Count_of_200kHz_Steps",
                                      "Number_of_Violated_Limits", "Number_of_Violated_General_Spurious_Limits",
                                      "Passed"}));
  const SpurParams p = BlockAs<SpurParams>(bytes);
  EXPECT_EQ(p.DlFrequency, 2140.0);
  EXPECT_EQ(p.UlPower, 33.0);
  EXPECT_EQ(p.Limits[1], -79.0);
  EXPECT_EQ(p.Limits[3], -41.0);
  EXPECT_EQ(p.GeneralLimits[2], -30.0);
  EXPECT_EQ(SavedMeas(Item(), bytes, BytesOf(SpurMeas{})).tags,
            (std::vector<std::string>{"TX_Spurious_Executed", "Results_1", "Results_2", "Results_3", "Results_4",
                                      "Maximum_Results", "Maximum_Results_Frequencies", "Frequency_List_1",
                                      "Frequency_List_2", "Frequency_List_3", "Frequency_List_4",
                                      "TX_Spurious_Executed"}));
}

// The band verdicts and the executed byte share a key: a report whose first band failed reloads as executed.
TEST(Ana3gTxSpur2, ReloadKeepsTheExecutedByteApartFromTheBandVerdicts) {
  const auto params = Item().DefaultParams();
  SpurMeas m{};
  m.BandPassed[0] = 0, m.BandPassed[1] = 1, m.BandPassed[2] = 1, m.BandPassed[3] = 1;
  m.Executed = 1;
  m.Results[2][5] = -44.5;
  const auto saved = SavedMeas(Item(), params, BytesOf(m));
  SubModuleLink link;
  link.ParamTags = saved.tags;
  link.ParamValues = saved.values;
  std::vector<uint8_t> p = params, back(sizeof(SpurMeas), 0);
  Item().Item()->LoadMeasdata(&link, p.data(), back.data());
  const auto b = BlockAs<SpurMeas>(back);
  EXPECT_EQ(b.Executed, 1);
  EXPECT_EQ(b.BandPassed[0], 0);
  EXPECT_EQ(b.BandPassed[3], 1);
  EXPECT_EQ(b.Results[2][5], -44.5);
}

TEST(Ana3gTxSpur2, ReadsTheBandsAndCountsEveryFailedBand) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> band0, band1, band2;
    const char* lineFail;
    std::vector<std::string> messages;
    int passed, failed;
    std::vector<uint8_t> bandPassed;
    std::vector<int32_t> violations, generalViolations;
    int nan = 0;
    const char* lineFrequency = "1900200000";  // the marker's frequency in the line band, in Hz
  } cases[] = {
      // 50 readings in the first band, the last at 934.8 MHz, as the accumulated frequency runs.
      {"AllBelowTheLimits", Readings(925.0, 50, "-90", {{7, "-80.5"}}), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "0", {}, 1, 0, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // Above the general limit: counted at once, the band ends, the others are still read; the close fails too.
      // The band's first reading is its highest: the lower ones after it leave it the maximum.
      {"FirstReadingHighest", Readings(925.0, 50, "-90", {{0, "-80.5"}}), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "0", {}, 1, 0, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"GeneralLimitEndsTheFirstBand", Readings(925.0, 3, "-90", {{2, "-30"}}), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "0", {kGeneralText}, 0, 2, {0, 1, 1, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}},
      // A reading at the general limit is within it: only its additional limit is violated.
      {"AtTheGeneralLimitOnlyTheAdditionalFails", Readings(925.0, 50, "-90", {{2, "-36"}}), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "0", {}, 0, 1, {0, 1, 1, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}},
      // Six readings above the additional limit end the band; only the close counts.
      {"SixAdditionalViolationsEndTheSecondBand", Readings(925.0, 50, "-90"),
       Readings(935.0, 10, "-90", {{1, "-70"}, {2, "-70"}, {4, "-60"}, {5, "-70"}, {8, "-70"}, {9, "-70"}}),
       Readings(1805.0, 375, "-90"), "0", {kAdditionalText}, 0, 1, {1, 0, 1, 1}, {0, 6, 0, 0}, {0, 0, 0, 0}},
      // A failed band before the last fails the item though the limit line passes.
      {"OneAdditionalViolationFailsTheItem", Readings(925.0, 50, "-90"), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90", {{374, "-70.9"}}), "0", {}, 0, 1, {1, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}},
      {"LimitLineFailsTheLastBand", Readings(925.0, 50, "-90"), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "1", {}, 0, 1, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // A fail count the analyzer did not give is no 0: the band has no verdict and the item is invalid.
      {"LimitLineNanIsNoPass", Readings(925.0, 50, "-90"), Readings(935.0, 125, "-90"), Readings(1805.0, 375, "-90"),
       "NAN", {}, 0, 0, {1, 1, 1, 0xFF}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
      // An infinite count or an SCPI code is no 0: the band fails.
      {"LimitLineInfiniteFails", Readings(925.0, 50, "-90"), Readings(935.0, 125, "-90"), Readings(1805.0, 375, "-90"),
       "1e999", {}, 0, 1, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"LimitLineScpiCodeFails", Readings(925.0, 50, "-90"), Readings(935.0, 125, "-90"), Readings(1805.0, 375, "-90"),
       "9.91E37", {}, 0, 1, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // A "-1e999" level reads as no power at all: within both limits, so the pass rests on it and is invalid.
      {"ALevelMinusInfiniteIsNoPass", Readings(925.0, 50, "-90", {{2, "-1e999"}}), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "0", {}, 0, 0, {0xFF, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
      // An unread first level never becomes the band's highest: the real maximum stays, and the band that would
      // pass on it has no verdict, also where another band fails the item.
      {"AnUnreadFirstLevelKeepsTheRealMaximum", Readings(925.0, 50, "-90", {{0, "-1e999"}, {7, "-80.5"}}),
       Readings(935.0, 125, "-90"), Readings(1805.0, 375, "-90", {{374, "-70.9"}}), "0", {}, 0, 1,
       {0xFF, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}},
      {"AnUnreadCodedLevelKeepsTheRealMaximum", Readings(925.0, 50, "-90", {{0, "-9.9E37"}, {7, "-80.5"}}),
       Readings(935.0, 125, "-90"), Readings(1805.0, 375, "-90", {{374, "-70.9"}}), "0", {}, 0, 1,
       {0xFF, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0}},
      // An SCPI code as a level is the huge number it is: over the general limit, failed.
      {"ALevelScpiCodeFails", Readings(925.0, 3, "-90", {{2, "9.91E37"}}), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "0", {kGeneralText}, 0, 2, {0, 1, 1, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}},
      // A level the analyzer did not give, kept as 0 dBm, is over the general limit: that stays a failure.
      {"ALevelNanFailsAsZeroDbm", Readings(925.0, 3, "-90", {{2, "NAN"}}), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "0", {kGeneralText}, 0, 2, {0, 1, 1, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}},
      // A marker frequency the analyzer did not give names none: never "Power at 0.0 MHz"; the level stays.
      {"ALineFrequencyNotGivenIsNone", Readings(925.0, 50, "-90"), Readings(935.0, 125, "-90"),
       Readings(1805.0, 375, "-90"), "0", {}, 1, 0, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, "ERR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiverRun run(Item().DefaultParams());
    const auto script = kPreamble + std::vector<Exchange>{Wcdma(" conf:bss:chan?", "10700")} + kMaxPower +
                        MarkerBand("925.00000", "935.00000", c.band0) +
                        MarkerBand("935.00000", "960.00000", c.band1) +
                        MarkerBand("1805.00000", "1880.00000", c.band2) + LineBand(c.lineFail, c.lineFrequency);
    run.h.Expect(script);
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    EXPECT_EQ(SentCommands(run.h, Item().Name()), CommandsIn(script));
    EXPECT_EQ(run.h.Link().PassedCount, c.passed);
    EXPECT_EQ(run.h.Link().FailedCount, c.failed);
    EXPECT_EQ(run.h.Link().NanCount, c.nan);
    EXPECT_EQ(run.LastStep(), 7);
    EXPECT_EQ(run.P<SpurParams>().Count, 3);  // the scan ends on the last band
    EXPECT_EQ(run.Messages(), c.messages);
    EXPECT_EQ(run.notices.events, std::vector<int>(4, 0));  // four shown, none hidden
    EXPECT_EQ(run.notices.texts,
              (std::vector<std::string>{"Spurious emissions test running\n\nfrom 925.0 MHz to 935.0 MHz.\n",
                                        "Spurious emissions test running\n\nfrom 935.0 MHz to 960.0 MHz.\n",
                                        "Spurious emissions test running\n\nfrom 1805.0 MHz to 1880.0 MHz.\n",
                                        "Spurious emissions test running\n\nfrom 1893.5 MHz to 1919.6 MHz.\n"}));
    const auto m = run.M<SpurMeas>();
    const auto p = run.P<SpurParams>();
    EXPECT_EQ(m.Executed, c.nan != 0 ? 0xFF : 1);
    EXPECT_NEAR(p.UlPower, 24.0, 1e-9);
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(m.BandPassed[b], c.bandPassed[b]) << b;
      EXPECT_EQ(p.Violations[b], c.violations[b]) << b;
      EXPECT_EQ(p.GeneralViolations[b], c.generalViolations[b]) << b;
    }
    EXPECT_EQ(m.MaximumResults[3], -55.5);
    if (std::string(c.lineFrequency) == "ERR") {
      EXPECT_EQ(m.MaximumFrequencies[3], kav::kNoNumber);
      const auto lines = ReportOf(BytesOf(p), BytesOf(m));
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.find("Power at NAN MHz") != std::string::npos; }),
                1);
      for (const auto& l : lines) EXPECT_EQ(l.find("Power at 0.0 MHz"), std::string::npos) << l;
    } else {
      EXPECT_NEAR(m.MaximumFrequencies[3], 1900.2, 1e-9);
    }
    if (std::string(c.name) == "AllBelowTheLimits") {
      EXPECT_EQ(m.MaximumResults[0], -80.5);
      EXPECT_NEAR(m.MaximumFrequencies[0], 926.4, 1e-9);
    }
    if (std::string(c.name) == "FirstReadingHighest") {
      EXPECT_EQ(m.MaximumResults[0], -80.5);
      EXPECT_NEAR(m.MaximumFrequencies[0], 925.0, 1e-9);
    }
    if (std::string(c.name) == "ALevelScpiCodeFails") {
      EXPECT_TRUE(kav::IsNoNumber(m.Results[0][0])) << "a code is kept as no number, never as a level";
      EXPECT_EQ(m.MaximumResults[0], -90.0);
    }
    if (std::string(c.name).find("KeepsTheRealMaximum") != std::string::npos) {
      EXPECT_EQ(m.MaximumResults[0], -80.5);
      EXPECT_NEAR(m.MaximumFrequencies[0], 926.4, 1e-9);
      // The band's line shows the real maximum, not green: the band has no verdict.
      std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
      RecordingCanvas canvas;
      Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0);
      const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
      EXPECT_NE(std::find(texts.begin(), texts.end(), "-80.50 dBm"), texts.end());
      for (const std::string& t : GreenTexts(canvas.surface.Calls())) EXPECT_NE(t, "-80.50 dBm");
      EXPECT_EQ(std::find(texts.begin(), texts.end(), "0.00 dBm"), texts.end());
    }
    if (std::string(c.name) == "SixAdditionalViolationsEndTheSecondBand") {
      EXPECT_EQ(m.Results[1][2], -60.0);
      EXPECT_NEAR(m.Frequencies[1][2], 935.8, 1e-9);
      EXPECT_NEAR(m.Frequencies[1][5], 936.8, 1e-9);
      EXPECT_EQ(m.MaximumResults[1], -60.0);
    }
  }
}

TEST(Ana3gTxSpur2, DemoPassesWithinEveryLimit) {
  SpurParams p = DefaultsAs<SpurParams>(Item());
  for (double& l : p.Limits) l = -95.0;
  SequenceHarness h;
  h.SetDemo(true);
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run());
  const auto m = BlockAs<SpurMeas>(h.Meas(item));
  const auto after = BlockAs<SpurParams>(h.Params(item));
  for (int b = 0; b < 4; ++b) {
    EXPECT_LE(m.MaximumResults[b], -95.0) << b;
    EXPECT_LE(m.Results[b][0], -95.0) << b;
    EXPECT_GE(m.MaximumFrequencies[b], after.StartFrequencies[b]) << b;
    EXPECT_LE(m.MaximumFrequencies[b], after.StopFrequencies[b]) << b;
  }
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(h.Link().FailedCount, 0);
  EXPECT_EQ(m.Executed, 1);
}

TEST(Ana3gTxSpur2, ReportShowsTheHighestLevelOrTheRecordedReadings) {
  SpurParams p = DefaultsAs<SpurParams>(Item());
  const double starts[4] = {925.0, 935.0, 1805.0, 1893.5}, stops[4] = {935.0, 960.0, 1880.0, 1919.6};
  for (int b = 0; b < 4; ++b) p.StartFrequencies[b] = starts[b], p.StopFrequencies[b] = stops[b];
  SpurMeas m{};
  m.Executed = 1;
  m.MaximumFrequencies[0] = 927.4;
  // A stored count past the six slots shows the six.
  p.Violations[1] = 9;
  for (int k = 0; k < 6; ++k) m.Frequencies[1][k] = 940.0 + k;
  p.Violations[2] = 2;
  m.Frequencies[2][0] = 1810.2, m.Frequencies[2][1] = 1811.4;
  m.Frequencies[2][2] = 1999.9;
  const auto lines = ReportOf(BytesOf(p), BytesOf(m));
  const auto count = [&lines](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(),
                         [&text](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count("Start Frequency: 925.0 MHz,   Stop Frequency: 935.0 MHz"), 1);
  EXPECT_EQ(count("Start Frequency: 1893.5 MHz,   Stop Frequency: 1919.6 MHz"), 1);
  EXPECT_EQ(count("Power at 927.4 MHz"), 1);
  EXPECT_EQ(count("Power at 94"), 6);
  EXPECT_EQ(count("Power at 1810.2 MHz"), 1);
  EXPECT_EQ(count("Power at 1811.4 MHz"), 1);
  EXPECT_EQ(count("Power at 1999.9 MHz"), 0);
  EXPECT_EQ(count("Power at"), 10);

  m.Executed = 0;
  const auto notRun = ReportOf(BytesOf(p), BytesOf(m));
  EXPECT_EQ(std::count(notRun.begin(), notRun.end(), "UE TX Spur. Emissions 2:"), 1);
  EXPECT_EQ(std::count_if(notRun.begin(), notRun.end(),
                          [](const std::string& l) { return l.find("Frequency") != std::string::npos; }),
            0);
}

// Each row's two edits hold their own band's limit and path loss.
TEST(Ana3gTxSpur2, DialogRowsBindTheirOwnBand) {
  const struct {
    int limitEdit, lossEdit;
    const char *limitText, *lossText;
    double limit, loss;
  } rows[] = {{7007, 7005, "-51", "1.25", -51.0, 1.25},
              {7008, 7006, "-52", "2.5", -52.0, 2.5},
              {7009, 7015, "-53", "3.75", -53.0, 3.75},
              {7010, 7016, "-54", "5", -54.0, 5.0}};
  const auto after = BlockAs<SpurParams>(RunItemDialog(Item().DefaultParams(), [&](kav::dlg::DialogSession& s) {
    for (const auto& r : rows) s.SetText(r.limitEdit, r.limitText), s.SetText(r.lossEdit, r.lossText);
    s.Click(kav::IDOK);
  }));
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(after.Limits[b], rows[b].limit) << b;
    EXPECT_EQ(after.PathLosses[b], rows[b].loss) << b;
  }
}

TEST(Ana3gTxSpur2, DialogStandardLimitsAndCancel) {
  const auto defaults = Item().DefaultParams();
  const auto after = BlockAs<SpurParams>(RunItemDialog(defaults, [](kav::dlg::DialogSession& s) {
    s.SetText(7007, "-50");
    s.SetText(7016, "3.5");
    s.Click(3);
    EXPECT_EQ(s.GetText(7007), "-67") << "the standard limits replace the typed ones";
    EXPECT_EQ(s.GetText(7016), "3.5") << "path losses stay";
    s.SetText(7010, "-45");
    s.Click(kav::IDOK);
  }));
  EXPECT_EQ(after.Limits[0], -67.0);
  EXPECT_EQ(after.Limits[3], -45.0);
  EXPECT_EQ(after.PathLosses[3], 3.5);
  const auto cancelled = RunItemDialog(defaults, [](kav::dlg::DialogSession& s) { s.SetText(7007, "-10"); });
  EXPECT_EQ(cancelled, defaults);
}

}  // namespace
