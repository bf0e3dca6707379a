// "CDMA 2000 Occupied Bandwidth" through the item harness: keys, the call's settings with their skips, the transmit carrier by band class, the analyzer's measurement, the inclusive verdict with "NAN" as invalid, checks, demo, report and the presets of the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kav/ItemSteps.h"
#include "../../cdma-call/common/CdmaTestSupport.h"
#include "C2kBandwidthBlocks.h"
#include "RxTestSupport.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2kbandwidth::BandwidthMeas;
using c2kbandwidth::BandwidthParams;
using P = BandwidthParams;
using M = BandwidthMeas;

// What the tester answers to the queries of the call's settings; a query that finds the value skips its set step.
struct TesterState {
  // The defaults equal what the item asks for with its default parameters, so an untouched state
  // needs no set command. The cases fill these members by position and all are strings, so a
  // changed order would still compile and shift the answers.
  std::string input = "RF1", channel = "283", fch = "8", frameOffset = "0", pnOffset = "0", standard = "USC";
};

// Builds the exchanges of one complete run in the order the item must produce them. The sets list
// is taken by value because each match is removed from it; loss and frequency must already carry
// the exact digits of the command text.
std::vector<Exchange> Script(const TesterState& t, std::vector<std::string> sets, const std::string& loss,
                             const std::string& frequency, bool wide, const std::string& obw) {
  std::vector<Exchange> s = {Lumx("*rst"), Lumx("rosc:sour int"), Lumx("syst:disp:upd on"),
                             Tester(At("INP:STAT?"), t.input), Tester(At("SIGN:STAT?"), "CEST"),
                             Tester(At("PROC:BSS:CHAN?"), t.channel)};
  // The next set command of that kind, when the case has one.
  const auto set = [&s, &sets](const char* prefix) {
    // Matches at the start of the command only. The blank that ends each prefix matters: without
    // it "PROC:BSS:CHAN" would also pick "PROC:BSS:CHAN:FFCH 8".
    const auto it = std::find_if(sets.begin(), sets.end(), [prefix](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    // No entry of that kind means the tester already holds the value, so the next query follows
    // directly.
    if (it == sets.end()) return;
    s.push_back(Tester(At(*it)));
    // Removing the used entry lets a second call with the same prefix find the next one, as the
    // frame offset needs. The push comes first because erase invalidates the iterator.
    sets.erase(it);
  };
  set("PROC:BSS:CHAN ");
  s.push_back(Tester(At("PROC:BSS:CHAN:FFCH?"), t.fch));
  set("PROC:BSS:CHAN:FFCH ");
  s.push_back(Tester(At("PROC:BSS:FROF:FFCH?"), t.frameOffset));
  set("PROC:BSS:FROF:FFCH ");
  s.push_back(Tester(At("PROC:BSS:PROP:PNOF?"), t.pnOffset));
  set("PROC:BSS:PROP:PNOF ");
  // The frame offset is queried again after the PN offset, and the scripted tester still gives its
  // old answer. A case whose tester holds 3 therefore lists "PROC:BSS:FROF:FFCH 0" twice.
  s.push_back(Tester(At("PROC:BSS:FROF:FFCH?"), t.frameOffset));
  set("PROC:BSS:FROF:FFCH ");
  const std::string port = t.input == "RF1" ? "1" : "2";
  // Input and output expect the same loss text, so a case that changes one attenuation must change
  // the other to the same value, as the 2.5 dB case does.
  s.push_back(Tester(At("SENS:CORR:LOSS:INP" + port + " " + loss)));
  s.push_back(Tester(At("SENS:CORR:LOSS:OUTP" + port + " " + loss)));
  s.push_back(Tester(At("CONF:BSS:LEV:OCNS:ENAB ON")));
  s.push_back(Tester(At("CONF:BSS:LEV:OCNS:VAL?"), "-10.0"));
  // The standard must be known before the center frequency: it selects the band class, which
  // together with the channel gives the carrier. "USC" with channel 283 leads to 833.49000 MHz,
  // "napc" with channel 25 to 1851.25000 MHz.
  s.push_back(Tester(At("CONF:NETW:STAN?"), t.standard));
  s.push_back(Lumx("FREQ:CENT " + frequency + " MHz"));
  // 16.8 dB is the default insertion loss. It is fixed here, so a case with another loss would
  // need this text to follow it.
  s.push_back(Lumx("display:trace1:y:rlevel:offset 16.8 dB"));
  s.push_back(Lumx("INST:SEL MC2K"));
  s.push_back(Lumx("CONF:CDP:MEAS OBAN"));
  if (wide) s.push_back(Lumx("freq:span 15MHz"));
  // Continuous sweeping is switched off so that INIT starts a single sweep, and *WAI holds later
  // commands until it is complete. The 90 percent bandwidth is in force during the sweep; 99
  // percent is set afterwards, just before the result is read.
  for (const char* c : {"SENS:POW:BWID 90PCT;*WAI", "SENS:POW:PRES OBW", "SWE:TIME 0.5s", "SENS:POW:ACH:PRES:RLEV;*WAI",
                        "INIT:CONT OFF", "INIT;*WAI", "SENS:POW:BWID 99PCT;*WAI"})
    s.push_back(Lumx(c));
  // The analyzer answers in Hz and the item stores MHz from the first value: "1230000,0" becomes
  // 1.23.
  s.push_back(Lumx("CALC:MARK:FUNC:POW:RES? OBAN", obw));
  return s;
}

// Pins the stored form of the item: block sizes, key names, key order and default texts. A change
// to any of these affects how saved values are found again.
TEST(C2kBandwidth, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 Occupied Bandwidth", 200, 16);
  // Tags are the keys with blanks and the bracket turned into underscores, so two blanks give two
  // underscores. Description comes before the device name here although it lies behind it in the
  // block: key order is not memory order.
  EXPECT_EQ(stored.tags, (std::vector<std::string>{
                             "Attenuation_In", "Attenuation_Out", "Connector", "Band_Class", "RF_Channel",
                             "Temporary_Frequency", "PN_Offset", "FCH_Frame_Offset", "FCH", "FCH_Level", "SCH0",
                             "SCH0_Level", "SCH0_Frame_Offset", "SCH0_Qof", "RF_Level", "Pilot_Level", "Description",
                             "AUX_Device_Name", "Insertion_Loss_", "OBW__Upper_Limit"}));
  // Lookups take the key as it is spelled in the table, including the closing bracket here and the
  // double blank in the limit's key.
  EXPECT_EQ(stored["Insertion Loss)"], "16.800000");
  EXPECT_EQ(stored["OBW  Upper Limit"], "1.480000");
  EXPECT_EQ(stored["SCH0"], "36");
  EXPECT_EQ(stored["AUX Device Name"], "Lumx");
  EXPECT_EQ(stored["Description"], "Enter your description here.");
  const StoredValues m = SavedMeas(Item(), Item().DefaultParams(), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(m.tags, (std::vector<std::string>{"OBW", "OBW_Executed", "OBW_Passed"}));
}

// The whole run: set steps only where the tester holds another value, the connector's path-loss commands, the
// carrier of the band class the tester names, the wide span for limits above 2 MHz, and the inclusive verdict.
TEST(C2kBandwidth, MeasuresAtTheTransmitCarrierOfTheNamedBand) {
  // In each case "set" changes the item's parameters before the run, while "sets" lists the
  // commands the tester must then receive. The carriers can be checked by hand: 825 + 0.03 x 283 =
  // 833.49 for band class 0, and 1850 + 0.05 x 283 = 1864.15 for band class 1.
  const struct {
    const char* name;
    TesterState tester;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> sets;
    const char* frequency;
    bool wide;
    std::string obw;
    int32_t band, connector;
    double mhz;
    uint8_t passed;
  } cases[] = {
      {"defaults, nothing to set", {}, {}, {}, "833.49000", false, "1230000,0", 0, 0, 1.23, 1},
      {"every value to set, second connector",
       {"RF2", "100", "9", "3", "5", "USC"},
       {{"Attenuation In", "2.5"}, {"Attenuation Out", "2.5"}},
       {"PROC:BSS:CHAN 283", "PROC:BSS:CHAN:FFCH 8", "PROC:BSS:FROF:FFCH 0", "PROC:BSS:PROP:PNOF 0",
        "PROC:BSS:FROF:FFCH 0"},
       "833.49000", false, "1480000", 0, 1, 1.48, 1},
      {"PCS named in lower case, channel 25", {"RF1", "25", "8", "0", "0", "napc"}, {{"RF Channel", "25"}}, {},
       "1851.25000", false, "1490000", 1, 0, 1.49, 0},
      {"band class 3 channel 1040", {"RF1", "1040", "8", "0", "0", "JTAC"}, {{"RF Channel", "1040"}}, {},
       "887.00000", false, "1000000", 3, 0, 1.0, 1},
      {"band class 3 channel 1039", {"RF1", "1039", "8", "0", "0", "JTAC"}, {{"RF Channel", "1039"}}, {},
       "900.98750", false, "1000000", 3, 0, 1.0, 1},
      {"spreading rate 3 limit: the wide span", {}, {{"OBW  Upper Limit", "4.6"}}, {}, "833.49000", true, "4600000", 0,
       0, 4.6, 1},
      {"band class 5 gap channel lies below the band, not wrapped", {"RF1", "400", "8", "0", "0", "N45T"},
       {{"RF Channel", "400"}}, {}, "408.20000", false, "1000000", 5, 0, 1.0, 1},
      {"an unknown standard keeps the stored band class", {"RF1", "283", "8", "0", "0", "XYZ"}, {{"Band Class", "1"}},
       {}, "1864.15000", false, "1000000", 1, 0, 1.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    SetParams(Item(), params, c.set);
    const std::string loss = kav::Format("%3.1f", BlockAs<P>(params).AttenuationIn);
    SequenceHarness h;
    // This stage runs ahead of the item and makes the cdma2000 call group current; without it the
    // item would end at step 0.
    Stage before(Groups(kC2kCell));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), params);
    h.Expect(Script(c.tester, c.sets, loss, c.frequency, c.wide, c.obw));
    // The error text is read only when the run fails, so front() is not called on an empty list
    // after a good run.
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Connector and band class are written during the run, so they are read back from the harness
    // and not from the vector prepared above.
    const P p = BlockAs<P>(h.Params(item));
    EXPECT_EQ(p.BandClass, c.band);
    EXPECT_EQ(p.Connector, c.connector);
    const M m = BlockAs<M>(h.Meas(item));
    EXPECT_DOUBLE_EQ(m.Obw, c.mhz);
    EXPECT_EQ(m.ObwPassed, c.passed);
    EXPECT_EQ(m.ObwExecuted, 1);
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    EXPECT_EQ(h.Link().FailedCount, 1 - c.passed);
    EXPECT_TRUE(Messages(h).empty());
  }
}

// The bandwidth answer: at the limit passes, above fails; "NAN" or a text is an invalid result that never passes;
// no answer stores nothing.
TEST(C2kBandwidth, JudgesTheBandwidthAnswer) {
  // The limit is only an upper one, so unusable answers split by direction. Huge values count as
  // measured and fail, while hugely negative ones would slip under the limit and are therefore
  // marked invalid with 0xFF. Both store kNoNumber as the bandwidth.
  const struct {
    const char* name;
    std::vector<std::string> answers;
    double obw;
    uint8_t passed, executed;
    int passedCount, failedCount, nanCount;
  } cases[] = {
      {"at the limit", {"1480000,1"}, 1.48, 1, 1, 1, 0, 0},
      {"above", {"1480001;1"}, 1.480001, 0, 1, 0, 1, 0},
      {"NAN", {"NAN,NAN"}, kav::kNoNumber, 0, 0xFF, 0, 0, 1},
      {"not a number", {"INV"}, kav::kNoNumber, 0, 0xFF, 0, 0, 1},
      {"not finite (as -inf it would pass)", {"-1e999"}, kav::kNoNumber, 0, 0xFF, 0, 0, 1},
      {"empty answer", {""}, kav::kNoNumber, 0, 0xFF, 0, 0, 1},
      {"too large to hold (as +inf it fails)", {"1e999"}, kav::kNoNumber, 0, 1, 0, 1, 0},
      {"SCPI code for no value (as the number it fails)", {"9.91E37,1"}, kav::kNoNumber, 0, 1, 0, 1, 0},
      {"SCPI code for minus infinity (as the number it would pass)", {"-9.9E37"}, kav::kNoNumber, 0, 0xFF, 0, 0, 1},
      {"no answer", {}, 0.0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    std::vector<uint8_t> meas(16, 0);
    SubModuleLink link;
    for (const std::string& a : c.answers) link.Aux1Answers.push_back(a);
    // The count separates an empty answer from none: {""} gives one answer and an invalid result,
    // {} gives zero answers and leaves the block and all counters untouched.
    link.Aux1AnswerCount = static_cast<int32_t>(c.answers.size());
    // 16 is the item's last step, the one whose answer holds the bandwidth.
    link.StepNumber = 16;
    Item().Item()->EvaluateResult(&link, params.data(), meas.data());
    const M m = BlockAs<M>(meas);
    // kNoNumber has to be an ordinary number for this comparison, since NaN is not equal even to
    // itself.
    EXPECT_DOUBLE_EQ(m.Obw, c.obw);
    EXPECT_EQ(m.ObwPassed, c.passed);
    EXPECT_EQ(m.ObwExecuted, c.executed);
    EXPECT_EQ(link.PassedCount, c.passedCount);
    EXPECT_EQ(link.FailedCount, c.failedCount);
    EXPECT_EQ(link.NanCount, c.nanCount);
  }
}

// No cdma2000 call group, or no call: the message, the item ends, the result is not performed.
TEST(C2kBandwidth, StopsOnAWrongGroupOrWithoutACall) {
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    std::vector<Exchange> script;
    const char* message;
    int lastStep;
  } cases[] = {
      {"IS-95 group", cdma::test::kCdmaCell, {}, {}, "This testitem does not support the current instrument state !", 0},
      {"group not installed", -1, {SecAddrCDMA2KCellSig}, {},
       "This testitem does not support the current instrument state !", 0},
      {"not in call", kC2kCell, {},
       {Lumx("*rst"), Lumx("rosc:sour int"), Lumx("syst:disp:upd on"), Tester(At("INP:STAT?"), "RF1"),
        Tester(At("SIGN:STAT?"), "REG")},
       "The Dorn must be in call state to perform this testitem !", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    Stage before(Groups(c.current, false, -1, c.missing));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Item().DefaultParams());
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Comparing the whole list proves that nothing is sent after the stop; with a wrong or absent
    // group not even the analyzer's reset goes out.
    EXPECT_EQ(SentCommands(h), CommandsIn(c.script));
    const StepRecord& last = LastStepOf(h, Item().Name());
    EXPECT_EQ(last.stepNumber, c.lastStep);
    EXPECT_EQ(last.stepResult, StepToTestEnd);
    EXPECT_EQ(Messages(h), (std::vector<std::string>{c.message}));
    EXPECT_EQ(BlockAs<M>(h.Meas(item)).ObwExecuted, 0);
  }
}

// Every step that talks to the analyzer names it.
TEST(C2kBandwidth, NamesTheAnalyzerOnItsSteps) {
  P p = DefaultsAs<P>(Item());
  std::strcpy(p.AuxDeviceName, "SpecAn2");
  for (int step : {0, 15, 16}) {
    SCOPED_TRACE(step);
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    // The table entry and the current address hold the same value, so the item takes the cdma2000
    // group as current and does not stop at step 0.
    link.SecAddressTable[SecAddrCDMA2KCellSig] = 10;
    link.CurrentSecAddress = 10;
    link.StepNumber = step;
    // Starts as true to show that steps 0 and 15 clear it themselves and that step 16 leaves it
    // set.
    link.ItemDone = true;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.Aux1DeviceName, "SpecAn2");
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_EQ(link.ItemDone, step == 16);
  }
}

// The demo measures band class 0, lists every setting step and passes within the configured limit.
TEST(C2kBandwidth, DemoPassesWithinTheLimit) {
  // The second limit shows that the demo value follows the configured limit: a fixed 1.23 MHz
  // would pass at 1.48 but fail at 0.5.
  for (double limit : {1.48, 0.5}) {
    SCOPED_TRACE(limit);
    P p = DefaultsAs<P>(Item());
    p.ObwUpperLimit = limit;
    // A stored class other than 0 shows that the demo does not use it: 833.49 MHz below is channel
    // 283 in band class 0.
    p.BandClass = 4;
    SequenceHarness h;
    h.SetDemo(true);
    Stage before(Groups(kC2kCell));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    ASSERT_TRUE(h.Run());
    // Steps 0 to 16 make 17, so none is skipped in the demo.
    EXPECT_EQ(StepNumbers(h, item).size(), 17u);
    const P after = BlockAs<P>(h.Params(item));
    EXPECT_DOUBLE_EQ(after.TemporaryFrequency, 833.49);
    const M m = BlockAs<M>(h.Meas(item));
    EXPECT_GE(m.Obw, 0.0);
    EXPECT_LE(m.Obw, limit);
    EXPECT_EQ(m.ObwPassed, 1);
    EXPECT_EQ(h.Link().PassedCount, 1);
  }
}

TEST(C2kBandwidth, ReportShowsTheConditionsAndTheBandwidth) {
  M measured{};
  measured.Obw = 1.23, measured.ObwExecuted = 1, measured.ObwPassed = 1;
  RecordingCanvas canvas;
  std::vector<uint8_t> params = Item().DefaultParams(), meas = BytesOf(measured);
  // The report is drawn over two calls, and only the second returns true. The texts are collected
  // after both.
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
  const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
  for (const char* t : {"RF Channel 283, RF Level -101.0 dBm, Traffic Channel 8, Traffic Level -15.6 dB, Pilot Level -7.0 dB",
                        "Frame Offset 0, PN Offset 0, Lumx Input Attenuation 16.8 dB", "CDMA2000  Occupied Bandwidth:"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
}

// The presets set the limit and the three levels; only the limit re-matches while typed; a limit outside
// 0.001 to 10 cannot be confirmed.
TEST(C2kBandwidth, DialogPresetsAndTheLimitsRange) {
  constexpr int kList = 26004;
  // A pick or edit of 0 means that the action is left out. In the refused cases the expected limit
  // and level are the defaults, because nothing may reach the block.
  const struct {
    const char* name;
    int pick, edit;
    std::string text;
    int selection;
    bool accepted;
    double limit, rfLevel;
  } cases[] = {
      {"SR3 preset", 2, 0, "", 2, true, 4.6, -104.0},
      {"limit typed back to SR1", 2, 25001, "1.48", 1, true, 1.48, -104.0},
      {"4.60 typed matches SR3 again", 2, 25001, "4.60", 2, true, 4.6, -104.0},
      {"RF level typed does not re-match", 2, 7006, "-90", 2, true, 4.6, -90.0},
      {"limit 0 refused", 0, 25001, "0", 0, false, 1.48, -101.0},
      {"limit 11 refused", 0, 25001, "11", 0, false, 1.48, -101.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    // Starting at -1 exposes a dialog that never opened, since the first check expects selection
    // 0.
    int selection = -1, opened = -1;
    bool ended = false;
    {
      ScopedDialogs host;
      host->QueueDialog([&](kav::dlg::DialogSession& s) {
        opened = s.GetSelection(kList);
        // The preset is chosen before the typing, so the typed value replaces the preset's: SR3
        // followed by 1.48 moves the list back to SR1 but keeps the -104 dBm of SR3.
        if (c.pick != 0) s.Select(kList, c.pick);
        if (c.edit != 0) s.SetText(c.edit, c.text);
        selection = s.GetSelection(kList);
        s.Click(kav::IDOK);
        ended = s.Ended();
        // A refused OK leaves the dialog open, so it is cancelled to let ConfigureTest return.
        if (!ended) s.Cancel();
        return s.Result();
      });
      Item().Item()->ConfigureTest(params.data());
    }
    // The defaults hold the limit of SR1 but not its levels.
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(selection, c.selection);
    EXPECT_EQ(ended, c.accepted);
    const P p = BlockAs<P>(params);
    EXPECT_EQ(p.ObwUpperLimit, c.limit);
    EXPECT_EQ(p.RfLevel, c.rfLevel);
  }
}

}  // namespace
