// "CDMA 2000 RX Spurious Emissions 1" through the item harness: keys, the two sweeps byte for byte, inclusive verdicts, reversed edges, missing answers, demo, report and the band-class presets of the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "C2kRxSpurBlocks.h"
#include "RxTestSupport.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2krxspur::RxSpurMeas;
using c2krxspur::RxSpurParams;
using P = RxSpurParams;
using M = RxSpurMeas;

// Drives the item through a harness that plays the analyzer from a script, and through direct
// calls where a single step matters. The helpers build the expected commands and canned answers,
// which the sweep cases combine with changed parameters and compare with the resulting block, the
// counters and the drawn report. Other tests call the item's methods on a hand-made link, or queue
// a callback that acts as the operator in the dialog. The script below has to follow the order in
// which the item queues its commands, so a change of order there must be repeated here.
const std::vector<Exchange> kPreamble = {
    Lumx("*rst"),         Lumx("rosc:sour int"), Lumx("syst:disp:upd on"), Lumx("input:att 0 dB"),
    Lumx("swe:poin 1001"), Lumx("swe:time 1s"),  Lumx("det:func rms"),     Lumx("inp:coup dc"),
    Lumx("init:cont off")};

// One band's sweep: its edges and resolution bandwidth as the analyzer reads them, then the sweep.
std::vector<Exchange> Band(const std::string& from, const std::string& to, const std::string& rbw) {
  // The numbers come in as text, so the expected command also fixes their rounding and trailing
  // zeros: "836.50000" is not the same as "836.5" here.
  return {Lumx("freq:star " + from + " MHz"), Lumx("freq:stop " + to + " MHz"), Lumx("bwidth:res " + rbw + " MHz"),
          Lumx("init;*wai")};
}
// 891.491 is the upper edge of the item's defaults, not the 893.985 of the BC0 preset.
const std::vector<Exchange> kRxDefault = Band("869.02500", "891.49100", "1.00000");
const std::vector<Exchange> kTxDefault = Band("824.02500", "848.98500", "1.00000");

// The whole run: preamble with the offset, both sweeps, the answers to the level and frequency queries.
std::vector<Exchange> Sweeps(const std::string& offset, const std::vector<Exchange>& rx, const std::vector<Exchange>& tx,
                             const std::string& rxLevel, const std::string& rxHz, const std::string& txLevel,
                             const std::string& txHz) {
  // The parts follow steps 1 to 7 of the item and add up to 25 exchanges: 9 of preamble, 2 for the
  // display, and for each band 4 of sweep and 3 at the marker. Only the level and frequency
  // queries carry an answer.
  return kPreamble +
         std::vector<Exchange>{Lumx("display:trace1:y:rlevel:offset " + offset + " dB"),
                               Lumx("display:trace:y:rlevel -50 dBm")} +
         rx + std::vector<Exchange>{Lumx("calc1:mark1:max"), Lumx("calc1:mark1:y?", rxLevel), Lumx("calc1:mark1:x?", rxHz)} +
         tx + std::vector<Exchange>{Lumx("calc1:mark1:max"), Lumx("calc1:mark1:y?", txLevel), Lumx("calc1:mark1:x?", txHz)};
}

// Stored keys and block sizes are what saved settings depend on, so renaming a key or moving a
// field has to show up here.
TEST(C2kRxSpur, SizesDefaultsAndKeys) {
  // 256 and 40 are the sizes in bytes of the parameter and measurement blocks.
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 RX Spurious Emissions 1", 256, 40);
  // The tags are the keys of the field table with underscores for spaces, and the comparison
  // includes their order: 28 in all, three general ones and five for each of the five ranges.
  EXPECT_EQ(stored.tags,
            (std::vector<std::string>{
                "Band_Class", "AUX_Device_Name", "Description", "RX_Band_Lower_Band_Edge",
                "RX_Band_Upper_Band_EdgeDescription", "RX_Band_RBW", "RX_Band_Limit", "RX_Band_Insertion_Loss",
                "TX_Band_Lower_Band_Edge", "TX_Band_Upper_Band_Edge", "TX_Band_RBW", "TX_Band_Limit",
                "TX_Band_Insertion_Loss", "Out_of_Band_Lower_Band_Edge1", "Out_of_Band_Upper_Band_Edge1",
                "Out_of_Band_RBW1", "Out_of_Band_Limit1", "Out_of_Band_Insertion_Loss1", "Out_of_Band_Lower_Band_Edge2",
                "Out_of_Band_Upper_Band_Edge2", "Out_of_Band_RBW2", "Out_of_Band_Limit2", "Out_of_Band_Insertion_Loss2",
                "Add_Lower_Band_Edge", "Add_Upper_Band_Edge", "Add_RBW", "Add_Limit", "Add_Insertion_Loss"}));
  EXPECT_EQ(stored["AUX Device Name"], "Lumx");
  EXPECT_EQ(stored["Description"], "Enter your description here");
  // Numbers are stored with six decimals, so 891.491 becomes "891.491000".
  EXPECT_EQ(stored["RX Band Upper Band EdgeDescription"], "891.491000");
  EXPECT_EQ(stored["TX Band Insertion Loss"], "0.800000");
  // The block does hold the placeholder text checked above, but with it the item gives no
  // description.
  EXPECT_EQ(Item().Item()->GetDescription(Item().DefaultParams().data()), nullptr);
  // Only the tags of the measurements matter here, so a zeroed block of 40 bytes is enough.
  const StoredValues m = SavedMeas(Item(), Item().DefaultParams(), std::vector<uint8_t>(40, 0));
  EXPECT_EQ(m.tags, (std::vector<std::string>{"Maximum_RX_Spurious", "Maximum_TX_Spurious",
                                               "Maximum_RX_Spurious_Frequency", "Maximum_TX_Spurious_Frequency",
                                               "RX_Limit_Passed", "TX_Limit_Passed", "RX_Spurious_Executed",
                                               "TX_Spurious_Executed"}));
}

// Both sweeps byte for byte; a level at its band's limit passes and a hundredth above fails; the transmit
// band's own loss never reaches the analyzer.
TEST(C2kRxSpur, SweepsBothBandsAndJudgesEachMaximum) {
  // The levels are compared with EXPECT_EQ, so kNoNumber has to equal itself, which an IEEE NaN
  // would not. The report still writes it as "NAN".
  constexpr double kNo = kav::kNoNumber;
  // Each case gives the parameters to change, the full exchange, and then the expected levels,
  // frequencies, verdicts and counters. The members with defaults fit the common case of two
  // executed bands with numbers.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<Exchange> script;
    double rx, tx, rxMhz, txMhz;
    uint8_t rxPassed, txPassed;
    int passed, failed;
    uint8_t rxExecuted = 1, txExecuted = 1;
    // Invalid bands are counted apart from passed and failed ones: the case with two invalid
    // levels expects 0 passed, 0 failed and 2 here.
    int nan = 0;
    // What the report shows of the two bands' values, in order: levels and the conditions with the frequencies.
    std::vector<std::string> shown = {};
  } cases[] = {
      {"defaults, both below their limits", {},
       Sweeps("0.8", kRxDefault, kTxDefault,
              "-80.5", "880000000", "-70.25", "836520000"),
       -80.5, -70.25, 880.0, 836.52, 1, 1, 2, 0},
      {"each level at its limit passes", {},
       Sweeps("0.8", kRxDefault, kTxDefault,
              "-76.0", "869025000", "-61.0", "848985000"),
       -76.0, -61.0, 869.025, 848.985, 1, 1, 2, 0},
      {"a hundredth above fails", {},
       Sweeps("0.8", kRxDefault, kTxDefault,
              "-75.99", "870000000", "-60.99", "830000000"),
       -75.99, -60.99, 870.0, 830.0, 0, 0, 0, 2},
      {"a text for a level reads 0 and is judged", {},
       Sweeps("0.8", kRxDefault, kTxDefault,
              "INV", "870000000", "-70", "x"),
       kNo, -70.0, 870.0, kNo, 0, 1, 1, 1, 1, 1, 0,
       {"   Max. power at  870.000 MHz", "NAN", "   Max. power at  NAN MHz", "-70.00 dBm"}},
      {"the transmit band's loss changes nothing; equal edges sweep a zero span",
       {{"TX Band Insertion Loss", "9.5"}, {"RX Band Insertion Loss", "1.25"}, {"TX Band Lower Band Edge", "836.5"},
        {"TX Band Upper Band Edge", "836.5"}, {"TX Band RBW", "0.03"}},
       Sweeps("1.2", kRxDefault, Band("836.50000", "836.50000", "0.03000"),
              "-90", "880000000", "-62", "836500000"),
       -90.0, -62.0, 880.0, 836.5, 1, 1, 2, 0},
      {"no level where its reading would pass is invalid: NAN as 0 dBm under 3.5 dBm, -1e999 as -inf",
       {{"RX Band Limit", "3.5"}},
       Sweeps("0.8", kRxDefault, kTxDefault,
              "NAN", "871000000", "-1e999", "845000000"),
       kNo, kNo, 871.0, 845.0, 0, 0, 0, 0, kav::kExecutedInvalid, kav::kExecutedInvalid, 2},
      {"a level too large to hold or the SCPI no-value code fails as read, where 0 dBm would pass",
       {{"RX Band Limit", "3.5"}, {"TX Band Limit", "2"}},
       Sweeps("0.8", kRxDefault, kTxDefault,
              "1e999", "871000000", "9.91E37", "845000000"),
       kNo, kNo, 871.0, 845.0, 0, 0, 0, 2, 1, 1, 0,
       {"   Max. power at  871.000 MHz", "NAN", "   Max. power at  845.000 MHz", "NAN"}},
      {"frequencies as a code and empty", {},
       Sweeps("0.8", kRxDefault, kTxDefault,
              "-80.5", "-9.9E37", "-70.25", ""),
       -80.5, -70.25, kNo, kNo, 1, 1, 2, 0, 1, 1, 0,
       {"   Max. power at  NAN MHz", "-80.50 dBm", "   Max. power at  NAN MHz", "-70.25 dBm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from fresh defaults, so the changes of one case do not reach the next.
    std::vector<uint8_t> params = Item().DefaultParams();
    SetParams(Item(), params, c.set);
    SequenceHarness h;
    const int item = h.Add(Item(), params);
    // The script holds every command of the run, so the transmit loss of 9.5 dB would show as a
    // mismatch if it were sent. The receive loss of 1.25 dB is expected as "1.2", because the
    // command has one decimal.
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // All eight steps must run, also when a level fails or is missing; a verdict does not cut the
    // item short.
    EXPECT_EQ(StepNumbers(h, item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    const M m = BlockAs<M>(h.Meas(item));
    EXPECT_EQ(m.MaxRxSpurious, c.rx);
    EXPECT_EQ(m.MaxTxSpurious, c.tx);
    // Frequencies have been divided by 1e6, so they are compared with a tolerance of a few units
    // in the last place, while the levels above must match exactly.
    EXPECT_DOUBLE_EQ(m.MaxRxSpuriousFrequency, c.rxMhz);
    EXPECT_DOUBLE_EQ(m.MaxTxSpuriousFrequency, c.txMhz);
    EXPECT_EQ(m.RxLimitPassed, c.rxPassed);
    EXPECT_EQ(m.TxLimitPassed, c.txPassed);
    EXPECT_EQ(m.RxSpuriousExecuted, c.rxExecuted);
    EXPECT_EQ(m.TxSpuriousExecuted, c.txExecuted);
    // Each band adds one to a single counter. For "INV" and "-70" the receive level reads as 0,
    // above -76, and fails, while the transmit level passes, giving 1 and 1.
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    EXPECT_EQ(h.Link().FailedCount, c.failed);
    EXPECT_EQ(h.Link().NanCount, c.nan);
    // A missing or failing value is no reason for a message; only reversed edges bring one.
    EXPECT_TRUE(Messages(h).empty());
    // The report is drawn just for the cases that say what it should show.
    if (c.shown.empty()) continue;
    RecordingCanvas canvas;
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), h.Meas(item).data(), 0));
    // The texts after each band's test name, less its limit column.
    const P p = BlockAs<P>(params);
    // The limits are written the way the report writes them, such as "-76.00 dBm", so that their
    // column can be told from the measured levels.
    const std::string limits[] = {kav::Format("%1.2f dBm", p.RxBand.Limit), kav::Format("%1.2f dBm", p.TxBand.Limit)};
    std::vector<std::string> shown;
    // The filter goes by text alone, so a level that prints like one of the limits would be
    // dropped as well. A new case with shown texts needs levels that differ from both limits.
    for (const std::string& t : ReportTexts(canvas.surface.Calls()))
      if ((t.find("Max. power") != std::string::npos || t.find("dBm") != std::string::npos || t == "NAN") &&
          t != limits[0] && t != limits[1])
        shown.push_back(t);
    EXPECT_EQ(shown, c.shown);
    // A value the analyzer did not give is never green.
    for (const std::string& t : GreenTexts(canvas.surface.Calls())) EXPECT_EQ(t.find("NAN"), std::string::npos) << t;
  }
}

// The ranges the item only keeps come back from their own keys into their own fields.
TEST(C2kRxSpur, KeepsTheUnsweptRangesFieldByField) {
  std::vector<uint8_t> params = Item().DefaultParams();
  // All fifteen values differ, so two keys that were swapped, or bound to the same field, could
  // not go unnoticed.
  SetParams(Item(), params,
            {{"Out of Band Lower Band Edge1", "1.5"}, {"Out of Band Upper Band Edge1", "2.5"},
             {"Out of Band RBW1", "0.03"},           {"Out of Band Limit1", "-41"},
             {"Out of Band Insertion Loss1", "1.1"}, {"Out of Band Lower Band Edge2", "3.5"},
             {"Out of Band Upper Band Edge2", "4.5"}, {"Out of Band RBW2", "0.1"},
             {"Out of Band Limit2", "-42"},          {"Out of Band Insertion Loss2", "1.2"},
             {"Add Lower Band Edge", "5.5"},         {"Add Upper Band Edge", "6.5"},
             {"Add RBW", "0.3"},                     {"Add Limit", "-43"},
             {"Add Insertion Loss", "1.3"}});
  const P p = BlockAs<P>(params);
  const c2krxspur::SpurRange* ranges[] = {&p.OutOfBand1, &p.OutOfBand2, &p.Add};
  // The columns follow SpurRange: lower edge, upper edge, RBW, limit, insertion loss.
  const double expected[3][5] = {{1.5, 2.5, 0.03, -41, 1.1}, {3.5, 4.5, 0.1, -42, 1.2}, {5.5, 6.5, 0.3, -43, 1.3}};
  for (size_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(ranges[r]->LowerEdge, expected[r][0]);
    EXPECT_EQ(ranges[r]->UpperEdge, expected[r][1]);
    EXPECT_EQ(ranges[r]->Rbw, expected[r][2]);
    EXPECT_EQ(ranges[r]->Limit, expected[r][3]);
    EXPECT_EQ(ranges[r]->InsertionLoss, expected[r][4]);
  }
}

// Edges in the wrong order in either band: the message, no command at all, both results not performed.
TEST(C2kRxSpur, ReversedEdgesSendNothing) {
  // One band is reversed at a time while the other keeps its valid defaults, so each half of the
  // item's edge check is shown to work alone.
  const struct {
    const char* name;
    const char* lowerKey;
    const char* upperKey;
  } cases[] = {
      {"receive band", "RX Band Lower Band Edge", "RX Band Upper Band EdgeDescription"},
      {"transmit band", "TX Band Lower Band Edge", "TX Band Upper Band Edge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    // 850 to 849 is wrong by 1 MHz. Equal edges would not do here, as the item accepts them.
    SetParams(Item(), params, {{c.lowerKey, "850"}, {c.upperKey, "849"}});
    SequenceHarness h;
    const int item = h.Add(Item(), params);
    // The script is empty because the item must stop before the analyzer is reset.
    h.Expect({});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_TRUE(SentCommands(h).empty());
    // Only step 0 runs, and its result sends the sequence to the end of the test.
    ASSERT_EQ(h.Steps().size(), 1u);
    EXPECT_EQ(h.Steps()[0].stepResult, StepToTestEnd);
    EXPECT_EQ(Messages(h), (std::vector<std::string>{"The lower band edge is not below the upper band edge !"}));
    const M m = BlockAs<M>(h.Meas(item));
    // The executed marks stay 0, which tells a band that was not measured from one that failed.
    EXPECT_EQ(m.RxSpuriousExecuted, 0);
    EXPECT_EQ(m.TxSpuriousExecuted, 0);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
  }
}

// The sequencer forgets the device name after each step: every step names the configured analyzer again.
TEST(C2kRxSpur, NamesTheAnalyzerOnEveryStep) {
  std::vector<uint8_t> params = Item().DefaultParams();
  SetParams(Item(), params, {{"AUX Device Name", "SpecAn2"}});
  // Step 8 lies one past the last step and shows what the item does outside its range.
  for (int step = 0; step <= 8; ++step) {
    SCOPED_TRACE(step);
    // A new link for each step makes sure that the name was set by this very call and not left
    // from the step before.
    SubModuleLink link;
    link.StepNumber = step;
    // The mark starts as true so that both effects can be seen: steps 0 to 6 have to clear it,
    // while step 8 must leave it alone.
    link.ItemDone = true;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.Aux1DeviceName, "SpecAn2");
    // All commands belong to the auxiliary device; none may go to the tester.
    EXPECT_TRUE(link.TesterCommands.empty());
    // Step 0 only checks the edges and step 8 is out of range, so these two queue no command.
    EXPECT_EQ(link.Aux1Commands.empty(), step == 0 || step == 8);
    EXPECT_EQ(link.ItemDone, step >= 7);
  }
}

// A query step evaluated with no answer in the list stores and counts nothing.
TEST(C2kRxSpur, AStepWithoutAnAnswerStoresNothing) {
  // These are the four query steps, the level and frequency of the receive band and then of the
  // transmit band; the item evaluates no others.
  for (int step : {3, 4, 6, 7}) {
    SCOPED_TRACE(step);
    std::vector<uint8_t> params = Item().DefaultParams();
    std::vector<uint8_t> meas(40, 0);
    // A fresh link holds no answer, which is the condition under test.
    SubModuleLink link;
    link.StepNumber = step;
    Item().Item()->EvaluateResult(&link, params.data(), meas.data());
    // The whole block is compared, so a stray write to any field would be seen, not just one to
    // the field of this step.
    EXPECT_EQ(meas, std::vector<uint8_t>(40, 0));
    EXPECT_EQ(link.PassedCount + link.FailedCount, 0);
  }
}

// The demo passes both bands, its levels within the configured limits even where these lie below its ranges.
TEST(C2kRxSpur, DemoStaysWithinTheLimits) {
  // The second case puts both limits below -92 dBm, the lower end of the demo's own range, where a
  // plain draw from that range would break the limit.
  const struct {
    const char* name;
    double rxLimit, txLimit;
  } cases[] = {{"defaults", -76.0, -61.0}, {"limits below the demo's ranges", -100.0, -95.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P p = DefaultsAs<P>(Item());
    p.RxBand.Limit = c.rxLimit;
    p.TxBand.Limit = c.txLimit;
    // The demo values are random, so one run could meet the bounds by chance; each case is
    // repeated 20 times.
    for (int run = 0; run < 20; ++run) {
      SequenceHarness h;
      // No script is given, since the demo makes its values without any answer from an analyzer.
      h.SetDemo(true);
      const int item = h.Add(Item(), BytesOf(p));
      ASSERT_TRUE(h.Run());
      const M m = BlockAs<M>(h.Meas(item));
      EXPECT_EQ(h.Link().PassedCount, 2);
      EXPECT_EQ(h.Link().FailedCount, 0);
      EXPECT_LE(m.MaxRxSpurious, c.rxLimit);
      // With the default limit the level lies between -92 and -76. With a limit of -100 the
      // smaller value is -100 itself, so together with the line above the level must be exactly
      // -100.
      EXPECT_GE(m.MaxRxSpurious, std::min(-92.0, c.rxLimit));
      EXPECT_LE(m.MaxTxSpurious, c.txLimit);
      EXPECT_GE(m.MaxRxSpuriousFrequency, p.RxBand.LowerEdge);
      EXPECT_LE(m.MaxRxSpuriousFrequency, p.RxBand.UpperEdge);
      EXPECT_GE(m.MaxTxSpuriousFrequency, p.TxBand.LowerEdge);
      EXPECT_LE(m.MaxTxSpuriousFrequency, p.TxBand.UpperEdge);
      // Two verdicts and two executed marks, each 1, add up to 4.
      EXPECT_EQ(m.RxLimitPassed + m.TxLimitPassed + m.RxSpuriousExecuted + m.TxSpuriousExecuted, 4);
    }
  }
}

// The report is drawn from hand-made blocks without a run, so it depends on nothing but the stored
// parameters and measurements.
TEST(C2kRxSpur, ReportShowsBothBandsWithTheirMaxima) {
  M measured{};
  // 836.52 MHz lies outside the receive band of 869.025 to 891.491. The report prints the stored
  // frequency as it is and does not check it against the band.
  measured.MaxRxSpurious = -80.0, measured.MaxRxSpuriousFrequency = 836.52, measured.RxLimitPassed = 1;
  measured.RxSpuriousExecuted = 1;
  // TxLimitPassed stays 0, which fits -55.5 dBm being above the limit of -61, so the block holds
  // one passed and one failed band.
  measured.MaxTxSpurious = -55.5, measured.MaxTxSpuriousFrequency = 848.0, measured.TxSpuriousExecuted = 1;
  const struct {
    const char* name;
    M meas;
    std::vector<std::string> has;
  } cases[] = {
      {"measured", measured,
       {"RX Band: 869.025 MHz - 891.491 MHz", "   Max. power at  836.520 MHz", "TX Band: 824.025 MHz - 848.985 MHz",
        "   Max. power at  848.000 MHz"}},
      {"not performed", M{}, {"RX Band: 869.025 MHz - 891.491 MHz", "   Max. power at  0.000 MHz"}},
  };
  // The second case is an all-zero block: a band that was not performed still gets its header,
  // with 0.000 MHz as its frequency.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCanvas canvas;
    std::vector<uint8_t> params = Item().DefaultParams(), meas = BytesOf(c.meas);
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    // Part 1 draws on the same canvas on purpose. If it drew a band too, the count of test names
    // at the end would rise above 2.
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    for (const std::string& t : c.has) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    // One test name for each band, with its two trailing spaces.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Conducted Spurious Emissions:  "), 2);
  }
}

// The list opens on the preset the block holds, writes a picked preset's eight values, and follows what is
// typed into a compared field once the text is a complete number.
TEST(C2kRxSpur, DialogAppliesAndMatchesTheBandClassPresets) {
  constexpr int kList = 26004;
  // The last four columns are enough to tell the presets used here from the defaults: the upper
  // receive edge is 891.491 by default, 893.985 for BC0 and 845.9875 for BC3 middle.
  const struct {
    const char* name;
    int pick;           // entry picked first (0: none)
    int edit;           // control typed into (0: none)
    std::string text;
    int openedOn, selection;
    double rxTo, rxRbw, rxLimit, txFrom;
  } cases[] = {
      {"defaults open on user defined", 0, 0, "", 0, 0, 891.491, 1.0, -76, 824.025},
      {"BC0 sets the upper edge of its band", 1, 0, "", 0, 1, 893.985, 1.0, -76, 824.025},
      {"BC3 middle", 5, 0, "", 0, 5, 845.9875, 1.0, -81, 893.0125},
      {"1.0 typed keeps the preset", 1, 25005, "1.0", 0, 1, 893.985, 1.0, -76, 824.025},
      {"1. typed keeps the preset", 1, 25005, "1.", 0, 1, 893.985, 1.0, -76, 824.025},
      {"1.05 typed leaves it", 1, 25005, "1.05", 0, 0, 893.985, 1.05, -76, 824.025},
      {"a lone minus keeps it", 1, 7010, "-", 0, 1, 893.985, 1.0, -76, 824.025},
      {"-81 typed leaves it", 1, 7010, "-81", 0, 0, 893.985, 1.0, -81, 824.025},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    // -1 is no valid entry, so a dialog that never opened would fail the checks below.
    int opened = -1, selection = -1;
    {
      ScopedDialogs host;
      // The callback plays the operator and runs when ConfigureTest opens the dialog, so it has to
      // be queued first.
      host->QueueDialog([&](kav::dlg::DialogSession& s) {
        // The selection is read before anything is touched, as it shows what the dialog found in
        // the block.
        opened = s.GetSelection(kList);
        if (c.pick != 0) s.Select(kList, c.pick);
        if (c.edit != 0) s.SetText(c.edit, c.text);
        // This must be read before the lone minus is replaced below, or the case would no longer
        // test an unfinished number.
        selection = s.GetSelection(kList);
        // A lone "-" is no number: OK would be refused, so the test puts the preset's value back.
        if (c.text == "-") s.SetText(c.edit, "-76");
        s.Click(kav::IDOK);
        return s.Result();
      });
      Item().Item()->ConfigureTest(params.data());
    }
    EXPECT_EQ(opened, c.openedOn);
    EXPECT_EQ(selection, c.selection);
    const P p = BlockAs<P>(params);
    EXPECT_EQ(p.RxBand.UpperEdge, c.rxTo);
    // Typed text is compared as a number: "1.0" and "1." both equal the preset's 1.0, while "1.05"
    // differs and is stored as 1.05.
    EXPECT_EQ(p.RxBand.Rbw, c.rxRbw);
    EXPECT_EQ(p.RxBand.Limit, c.rxLimit);
    EXPECT_EQ(p.TxBand.LowerEdge, c.txFrom);
    // Both losses keep their default of 0.8 after every pick, because the presets do not contain
    // them.
    EXPECT_EQ(p.RxBand.InsertionLoss, 0.8);
    EXPECT_EQ(p.TxBand.InsertionLoss, 0.8);
  }
}

// A preset chosen once is found again when the dialog opens; Cancel keeps the block; the name takes 9 characters.
TEST(C2kRxSpur, DialogReopensOnThePresetAndKeepsTheNameShort) {
  constexpr int kList = 26004;
  std::vector<uint8_t> params = Item().DefaultParams();
  ScopedDialogs host;
  bool refused = false;
  // The first dialog picks BC3 middle, tries a name that is too long, then corrects it and
  // accepts.
  host->QueueDialog([&refused](kav::dlg::DialogSession& s) {
    s.Select(kList, 5);
    // Ten characters would fill the whole array of the block and leave no place for the
    // terminating zero.
    s.SetText(7014, "Analyzer12");
    s.Click(kav::IDOK);
    // A dialog still open after OK means that the name was refused, so the next lines can go on in
    // the same session.
    refused = !s.Ended();
    s.SetText(7014, "Analyzer1");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  // This copy is the state that the cancelled second dialog must leave as it is.
  const std::vector<uint8_t> accepted = params;
  int reopened = -1;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    reopened = s.GetSelection(kList);
    // A different preset is picked before Cancel; without a change, the comparison of the blocks
    // would prove nothing.
    s.Select(kList, 1);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  // The list entry is found again from the eight stored values.
  EXPECT_EQ(reopened, 5);
  EXPECT_EQ(params, accepted);
  const P p = BlockAs<P>(params);
  // The first and the sixth value of the BC3 middle row, one from each band, show that both halves
  // of the preset were written.
  EXPECT_EQ(p.RxBand.LowerEdge, 838.0125);
  EXPECT_EQ(p.TxBand.UpperEdge, 900.9875);
  EXPECT_TRUE(refused);
  EXPECT_EQ(std::string(p.AuxDeviceName), "Analyzer1");
}

}  // namespace
