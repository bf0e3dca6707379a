// "Bluetooth BER Test" through the item harness: the commands of a run, rates judged against their limits, short
// and "NAN" answers, the walked scan, block sizes and keys, demo, report, graphs and the dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kav/ItemSteps.h"
#include "BtBerBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"

namespace {

using namespace btber;
using namespace kav::test::bt;

// Returns the defaults by value, so a test can change its own copy without affecting the next one.
BerParams Defaults() { return kav::test::DefaultsAs<BerParams>(Item()); }

// These two commands are what setting 0 sends in step 5. They are also part of kEnd, so they close
// a run whatever the dirty transmitter setting was.
const Script kDirtyOff = {Tester("12;CONF:MSIG:DTR:MIND OFF"), Tester("12;CONF:MSIG:DTR:FOFF OFF")};

// Steps 1 to 6 with the defaults' settings, `hopping`, and step 5's dirty transmitter commands.
Script SetupSteps(const char* hopping, bool single, const Script& dirty = kDirtyOff) {
  // The second argument of a Tester entry is the answer to a query. "CONN" lets the run past its
  // connection check, and the hopping command waits for the "1" of *OPC?. Level -30.0, DH1 with 27
  // bytes and 100 packets are the defaults, so a test that changes one of them cannot use this
  // script as it stands.
  Script s = {Tester("12;SIGN:STAT?", "CONN"),
              Tester("12;CONF:RXQ:BER:TSET1:LEV -30.0"),
              Tester("12;CONF:RXQ:BER:TSET1:PTYP DH1"),
              Tester("12;CONF:RXQ:BER:TSET1:LOTS:DH1P 27"),
              Tester(std::string("12;CONF:RXQ:BER:TSET1:HSCH ") + hopping + ";*OPC?", "1"),
              Tester("12;CONF:RXQ:BER:TSET1:DEL OFF"),
              Tester("12;CONF:RXQ:BER:TSET1:WHIT OFF"),
              Tester("12;CONF:RXQ:BER:TSET1:PATT SPRS")};
  // The dirty transmitter commands belong between the pattern and the repetition setting. An empty
  // `dirty` script means that nothing is sent at this place.
  s = s + dirty +
      Script{Tester("12;CONF:RXQ:BER:TSET1:CONT:REP SING,NONE,NONE"), Tester("12;CONF:RXQ:BER:TSET1:CONT:STAT 100"),
             Tester("12;CONF:RXQ:BER:TSET T1")};
  // Only the single channel pair needs this command, because only then does a FREQ command with
  // channel numbers follow.
  if (single) s.push_back(Tester("12;PROC:SIGN:FREQ:UNIT CH"));
  return s;
}
// The end of a run that got its rates: the measurement is aborted and the dirty transmitter
// switched off, even if step 5 had sent single values or nothing at all.
const Script kEnd = Script{Tester("12;ABOR:RXQ:BER")} + kDirtyOff;

// Pins defaults that other tests build on, such as the modulation index 0.32 in the report, and
// the block size for each kind of scan setting.
TEST(BtBer, NameDefaultsAndSizes) {
  EXPECT_EQ(Item().Name(), "Bluetooth BER Test");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 472);
  const auto p = Defaults();
  EXPECT_EQ(p.Scenario, 6);
  EXPECT_EQ(p.DtIndexSingle, 0.32);
  EXPECT_EQ(p.DtOffsetTable[1], 75.0);
  EXPECT_EQ(p.DtIndexTable[10], 0.35);
  EXPECT_EQ(p.DtSymbolTable[3], 20.0);
  EXPECT_STREQ(p.Description, "Enter your description here");
  // Element 0 of the user table holds no set: defaults over a used block leave it as it was.
  std::vector<uint8_t> used(sizeof(BerParams), 0x5A);
  // The block is filled with 0x5A beforehand, so a byte that still holds this value afterwards was
  // not written by the defaults.
  Item().Item()->LoadDefaults(used.data());
  for (size_t at : {offsetof(BerParams, DtOffsetTable), offsetof(BerParams, DtIndexTable),
                    offsetof(BerParams, DtSymbolTable)})
    EXPECT_EQ(std::vector<uint8_t>(used.begin() + at, used.begin() + at + 8), std::vector<uint8_t>(8, 0x5A)) << at;
  // The last element shows that the tables themselves were written and that element 0 alone was
  // left out.
  EXPECT_EQ(kav::test::BlockAs<BerParams>(used).DtOffsetTable[10], -75.0);
  // Each kept graph adds 8 bytes per channel, both ends included: 0 to 78 gives 79 * 8 = 632, and
  // 10 to 20 gives 11 * 8 = 88. Channels out of range or in the wrong order add nothing. Without
  // that rule, 5 - 9 in unsigned arithmetic would ask for a huge block.
  const struct {
    const char* name;
    bool scan, ber, per;
    uint32_t start, stop;
    int32_t size;
  } cases[] = {
      {"no scan", false, true, true, 0, 78, 1680},
      {"full scan, both graphs", true, true, true, 0, 78, 1680 + 2 * 632},
      {"scan, PER graph only", true, false, true, 10, 20, 1680 + 88},
      {"scan, no graph kept", true, false, false, 0, 78, 1680},
      {"stop outside the channels", true, true, true, 0, 79, 1680},
      {"start above the stop", true, true, true, 9, 5, 1680},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh copy of the defaults, so no setting leaks into the next one.
    auto q = p;
    q.ScanEnable = c.scan, q.BerSelected = c.ber, q.PerSelected = c.per, q.StartChannel = c.start,
    q.StopChannel = c.stop;
    EXPECT_EQ(Item().Item()->GetMeasDataSize(&q), c.size);
  }
}

// Both graphs go under "Graphical BER"; a load puts each occurrence back into its own array.
TEST(BtBer, GraphKeysRoundTrip) {
  // Two channels with both graphs give four doubles, the smallest case in which a mix-up of the
  // two graphs or of their order becomes visible.
  auto p = Defaults();
  p.ScanEnable = 1;
  p.StartChannel = 3;
  p.StopChannel = 4;
  const auto params = BytesOf(p);
  // The size depends on the scan settings, so it is asked for after they have been set in p.
  std::vector<uint8_t> meas(Item().Item()->GetMeasDataSize(&p), 0);
  BerMeas m{};
  // The marks lie in fields of different types and in different places, so swapped or shifted rows
  // show up in the comparison at the end.
  m.Ber[3] = 0.25, m.Per[4] = 7.5, m.BerExecuted[3] = 1, m.BerMaxChannel = 3, m.PerMin = -1.5;
  std::memcpy(meas.data(), &m, sizeof m);
  // The first two values are the BER graph of channels 3 and 4, the last two the PER graph.
  const double graphs[4] = {0.25, 0.5, 6.0, 7.5};
  std::memcpy(meas.data() + sizeof(BerMeas), graphs, sizeof graphs);
  const auto stored = kav::test::SavedMeas(Item(), params, meas);
  // Entries 9 and 11 carry the same tag, with the BER flag between them. Only the order of
  // occurrence tells the graphs apart, so changing the order of the rows would load them into the
  // wrong arrays.
  ASSERT_EQ(stored.tags.size(), 21u);
  EXPECT_EQ(stored.tags[9], "Graphical_BER");
  EXPECT_EQ(stored.tags[10], "Graph_BER_Executed");
  EXPECT_EQ(stored.tags[11], "Graphical_BER");
  EXPECT_EQ(stored.values[11], "6.000000;7.500000");
  EXPECT_EQ(stored.tags[20], "Result_PER_Min_Channel");

  SubModuleLink link;
  Item().Item()->SaveMeasdata(&link, const_cast<uint8_t*>(params.data()), meas.data());
  // The lists are copied before the link is cleared and then added again in the same order, so the
  // load sees what the save wrote, repeated tag included.
  const kav::StringList tags = link.ParamTags, values = link.ParamValues;
  link.ClearParams();
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  link.ParamDefaults = true;
  std::vector<uint8_t> back(meas.size(), 0);
  Item().Item()->LoadMeasdata(&link, const_cast<uint8_t*>(params.data()), back.data());
  // The whole block is compared, graphs behind the fixed part included.
  EXPECT_EQ(back, meas);

  // A graph is stored only for its selected rate and only over a scan: a lone PER graph goes out once.
  const struct {
    const char* name;
    bool scan, ber, per;
    std::vector<std::string> graphs;
  } selections[] = {
      {"both rates", true, true, true, {"0.250000;0.500000", "6.000000;7.500000"}},
      {"BER only", true, true, false, {"0.250000;0.500000"}},
      {"PER only", true, false, true, {"0.250000;0.500000"}},
      {"no scan", false, true, true, {}},
  };
  for (const auto& c : selections) {
    SCOPED_TRACE(c.name);
    auto q = p;
    q.ScanEnable = c.scan, q.BerSelected = c.ber, q.PerSelected = c.per;
    std::vector<uint8_t> block(Item().Item()->GetMeasDataSize(&q), 0);
    // The block size decides how much is copied: 32 bytes for two graphs, 16 for one, none without
    // a scan. A lone PER graph therefore starts right behind the fixed part, and that is why its
    // case expects 0.25 and 0.5, the first two values.
    std::memcpy(block.data() + sizeof(BerMeas), graphs, block.size() - sizeof(BerMeas));
    const auto saved = kav::test::SavedMeas(Item(), BytesOf(q), block);
    // Gathers each occurrence in stored order, so a graph that went out twice would make the lists
    // differ.
    std::vector<std::string> found;
    for (size_t i = 0; i < saved.tags.size(); ++i)
      if (saved.tags[i] == "Graphical_BER") found.push_back(saved.values[i]);
    EXPECT_EQ(found, c.graphs);
  }
}

// One measurement without a scan: the rates land under the start channel and are judged as selected.
TEST(BtBer, JudgesTheRatesOfOneMeasurement) {
  // With the default limits, 0.1 and 100 still pass, so a rate equal to its limit is accepted. An
  // answer that is no number gets state 0xFF and counts as NAN, not as failed. A deselected rate
  // keeps its value but has state 0 and adds to no counter. A semicolon separates parts as a comma
  // does, so "0.05;3,7,8" gives BER 0.05 and PER 3.
  const struct {
    const char* name;
    uint32_t selected;
    std::string answer;
    double ber, per;
    uint8_t berPassed, berState, perPassed, perState;
    int passes, fails, nans;
  } cases[] = {
      {"both at their limits", 3, "0.1,100", 0.1, 100, 1, 1, 1, 1, 2, 0, 0},
      {"BER above its limit", 3, "0.2,5", 0.2, 5, 0, 1, 1, 1, 1, 1, 0},
      {"BER NAN", 3, "NAN,5", kav::kNoNumber, 5, 0, 0xFF, 1, 1, 1, 0, 1},
      {"BER as text: no rate, invalid", 3, "ERR,5", kav::kNoNumber, 5, 0, 0xFF, 1, 1, 1, 0, 1},
      {"BER deselected still stored", 2, "0.5,NAN", 0.5, kav::kNoNumber, 0, 0, 0, 0xFF, 0, 0, 1},
      {"extra parts ignored", 1, "0.05;3,7,8", 0.05, 3, 1, 1, 0, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.selected;
    // Start channel 5 and the stale 60 differ on purpose: the results are looked up in element 5,
    // so a run that kept the old channel would fail here.
    p.StartChannel = 5;
    p.ChannelCount = 60;  // left over from an earlier pass
    Bench r(p);
    r.h.Expect(SetupSteps("EUSA", false) + Script{Tester("12;READ:RXQ:BER?", c.answer)} + kEnd);
    // The message behind ASSERT_TRUE is evaluated only when the run failed, so front() is not
    // called on the empty list of a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const auto m = BlockAs<BerMeas>(r.h.Meas(r.item));
    // Comparing with kNoNumber works because it is an ordinary value; a floating-point NaN is
    // unequal to itself and would fail this check.
    EXPECT_EQ(m.Ber[5], c.ber);
    EXPECT_EQ(m.Per[5], c.per);
    EXPECT_EQ(m.BerPassed[5], c.berPassed);
    EXPECT_EQ(m.BerExecuted[5], c.berState);
    EXPECT_EQ(m.PerPassed[5], c.perPassed);
    EXPECT_EQ(m.PerExecuted[5], c.perState);
    EXPECT_EQ(r.h.Link().PassedCount, c.passes);
    EXPECT_EQ(r.h.Link().FailedCount, c.fails);
    EXPECT_EQ(r.h.Link().NanCount, c.nans);
    // An invalid rate is recorded without a message to the operator.
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
  }
}

// Step 5 switches the dirty transmitter off, sends its single values, or leaves the tester's for a table setting.
TEST(BtBer, DirtyTransmitterBySetting) {
  // The modes differ only in what step 5 sends. All three runs end with kEnd, so the switch-off
  // commands appear at the end for modes 1 and 2 as well.
  const struct {
    int32_t mode;
    Script dirty;
  } cases[] = {
      {0, kDirtyOff},
      {1, {Tester("12;CONF:MSIG:DTR:MIND 0.31"), Tester("12;CONF:MSIG:DTR:FOFF -12.50")}},
      {2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto p = Defaults();
    p.DirtyWexel = c.mode;
    // The single values are set for every mode, so modes 0 and 2 also prove that they are not sent
    // there. The offset goes out with two decimals: -12.5 becomes "-12.50".
    p.DtIndexSingle = 0.31;
    p.DtOffsetSingle = -12.5;
    Bench r(p);
    r.h.Expect(SetupSteps("EUSA", false, c.dirty) + Script{Tester("12;READ:RXQ:BER?", "0.1,100")} + kEnd);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    EXPECT_EQ(r.h.Link().PassedCount, 2);
  }
}

// Stops at steps 0, 1 and 8, each with its message and nothing measured.
TEST(BtBer, Stops) {
  // An empty script means that the run has to stop before it sends anything. The TX channel is
  // checked although the default hopping scheme does not use it, and the call state is compared
  // with regard to case. The short answer ends the run at its query, so none of the commands of
  // kEnd follow.
  const struct {
    const char* name;
    int current;
    uint32_t start, stop, tx;
    Script script;
    const char* message;
  } cases[] = {
      {"no group chosen", 0, 0, 78, 0, {}, kWrongGroup},
      {"another group", 5, 0, 78, 0, {}, kWrongGroup},
      {"stop channel 79", kBt, 0, 79, 0, {},
       "The channels must lie between 0 and 78, the start channel not above the stop channel !"},
      {"start above stop", kBt, 9, 5, 0, {},
       "The channels must lie between 0 and 78, the start channel not above the stop channel !"},
      {"TX channel 80", kBt, 0, 78, 80, {},
       "The channels must lie between 0 and 78, the start channel not above the stop channel !"},
      {"test-mode state", kBt, 0, 78, 0, {Tester("12;SIGN:STAT?", "TEST")},
       kNoCall},
      {"lower-case state", kBt, 0, 78, 0, {Tester("12;SIGN:STAT?", "conn")},
       kNoCall},
      {"one part", kBt, 0, 78, 0, SetupSteps("EUSA", false) + Script{Tester("12;READ:RXQ:BER?", "0.1")},
       kShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.StartChannel = c.start, p.StopChannel = c.stop, p.TxFrequency = c.tx;
    Bench r(p, c.current);
    r.h.Expect(c.script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // The step result is what ends the whole test; exactly one message goes with it.
    EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, c.message);
    const auto m = BlockAs<BerMeas>(r.h.Meas(r.item));
    EXPECT_EQ(m.BerExecuted[0], 0);
    // A stopped run leaves all three counters at zero, so it is neither passed nor failed by them.
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount + r.h.Link().NanCount, 0);
  }
}

// With hopping scheme 2 the channel pair is set; a scan walks every channel from start to stop.
TEST(BtBer, WalksTheScanOnTheSinglePair) {
  // The FREQ command names the transmit channel first, so 7 stays in front while the receive
  // channel behind it changes.
  auto p = Defaults();
  p.HoppingScheme = 2;
  p.TxFrequency = 7;
  Script single = SetupSteps("RXTX", true) + Script{Tester("12;CONF:RXQ:BER:TSET1:FREQ 7CH,78CH;*OPC?", "1"),
                                               Tester("12;READ:RXQ:BER?", "0,0")} + kEnd;
  {
    Bench r(p);
    r.h.Expect(single);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // Without a scan the tester is set to receive channel 78, yet the result is stored under the
    // start channel, here element 0.
    EXPECT_EQ(BlockAs<BerMeas>(r.h.Meas(r.item)).BerExecuted[0], 1);
  }
  p.ScanEnable = 1;
  p.StartChannel = 76;
  p.StopChannel = 78;
  // Left at 78, the stop channel, this value would end the scan after one measurement if the run
  // did not start again from 76.
  p.ChannelCount = 78;  // left over from an earlier pass
  Script scan = SetupSteps("RXTX", true);
  // The setup is sent once, and each channel repeats only the frequency command and the reading.
  // The BER answer is the channel minus 75, so channels 76 to 78 give 1, 2 and 3 and each value
  // shows where it came from.
  for (int c = 76; c <= 78; ++c) {
    scan = scan + Script{Tester("12;CONF:RXQ:BER:TSET1:FREQ 7CH," + std::to_string(c) + "CH;*OPC?", "1"),
                         Tester("12;READ:RXQ:BER?", std::to_string(c - 75) + ",0.5")};
  }
  Bench r(p);
  r.h.Expect(scan + kEnd);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  const auto m = BlockAs<BerMeas>(r.h.Meas(r.item));
  EXPECT_EQ(m.Ber[76], 1.0);
  EXPECT_EQ(m.Ber[78], 3.0);
  EXPECT_EQ(m.BerExecuted[75], 0);
  // The PER of 0.5 passes on all three channels, while BER values of 1 to 3 lie above the limit:
  // three passes and three fails.
  EXPECT_EQ(r.h.Link().PassedCount, 3);
  EXPECT_EQ(r.h.Link().FailedCount, 3);
  // The run leaves the scan's extremes in its block (equal PER values keep the lowest channel), so the first report
  // after it shows them before any graph was drawn.
  EXPECT_EQ(m.BerMax, 3.0);
  EXPECT_EQ(m.BerMaxChannel, 78u);
  EXPECT_EQ(m.BerMin, 1.0);
  EXPECT_EQ(m.BerMinChannel, 76u);
  EXPECT_EQ(m.PerMaxChannel, 76u);
  EXPECT_EQ(m.PerMin, 0.5);
  // The texts are joined with a separator, so one search covers the label, the channel and the
  // value in their order.
  std::string report;
  for (const auto& t : kav::test::ReportTexts(r.h.DrawReport(false))) report += t + "|";
  EXPECT_NE(report.find("BER Maximum:|@ Channel: 78|3.00 %"), std::string::npos) << report;
  EXPECT_NE(report.find("BER Minimum:|@ Channel: 76|1.00 %"), std::string::npos) << report;
}

TEST(BtBer, DemoScanPassesEveryChannel) {
  auto p = Defaults();
  p.HoppingScheme = 2;
  p.ScanEnable = 1;
  p.StartChannel = 10;
  p.StopChannel = 14;
  p.SelectedTests = 1;
  Bench r(p);
  // A demo run needs no script; the values are made up by the item.
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  // Ten passes on five channels mean two per channel, although only the BER bit is selected.
  // PerExecuted is 1 as well, so the demo marks both rates.
  EXPECT_EQ(r.h.Link().PassedCount, 10);
  // The measuring step takes each channel's values, then the scan goes on with the next one: no release in between.
  EXPECT_EQ(StepNumbers(r.h, r.item),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 6, 7, 8, 6, 7, 8, 6, 7, 8, 6, 7, 8, 9}));
  const auto m = BlockAs<BerMeas>(r.h.Meas(r.item));
  for (int c = 10; c <= 14; ++c) {
    EXPECT_GE(m.Ber[c], 0.0);
    EXPECT_LE(m.Ber[c], 0.1);
    EXPECT_LE(m.Per[c], 100.0);
    EXPECT_EQ(m.PerExecuted[c], 1);
  }
  // The channel behind the stop must stay untouched.
  EXPECT_EQ(m.BerExecuted[15], 0);
}

// The graphs fill their arrays and the extremes the report shows, each rate its own; among equal largest values
// the lower channel stays.
TEST(BtBer, ScanReportAndGraphs) {
  auto p = Defaults();
  p.HoppingScheme = 2;
  p.ScanEnable = 1;
  p.StartChannel = 3;
  p.StopChannel = 6;
  SequenceHarness h;
  const int item = h.Add(Item(), BytesOf(p));
  std::vector<uint8_t> meas(Item().Item()->GetMeasDataSize(&p), 0);
  BerMeas m{};
  // BER has its largest value on channels 4 and 5 and PER on channels 3 and 5, so both check that
  // the lower channel wins. The smallest values lie on channels 6 and 4, which keeps the two rates
  // distinguishable.
  const double ber[] = {0.5, 2.5, 2.5, 0.25}, per[] = {1, 0.5, 1, 0.75};
  for (int k = 0; k < 4; ++k) {
    m.Ber[3 + k] = ber[k], m.Per[3 + k] = per[k];
    m.BerPassed[3 + k] = ber[k] < 1;
    m.BerExecuted[3 + k] = m.PerExecuted[3 + k] = 1;
  }
  // The extremes in this block are still zero, so the values expected below can only come from
  // drawing.
  std::memcpy(meas.data(), &m, sizeof m);
  h.Meas(item) = meas;
  // This first drawing stores the extremes; the second one then has them for its text lines.
  h.DrawReport();
  // The lines show the extremes the graphs stored when they were last drawn.
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  const auto after = BlockAs<BerMeas>(h.Meas(item));
  EXPECT_EQ(after.BerMax, 2.5);
  EXPECT_EQ(after.BerMaxChannel, 4u);
  EXPECT_EQ(after.BerMin, 0.25);
  EXPECT_EQ(after.BerMinChannel, 6u);
  EXPECT_EQ(after.PerMax, 1.0);
  EXPECT_EQ(after.PerMaxChannel, 3u);
  EXPECT_EQ(after.PerMin, 0.5);
  EXPECT_EQ(after.PerMinChannel, 4u);
  // The BER graph holds four points, so index 3 is channel 6 and index 4 is already the first PER
  // point, channel 3.
  EXPECT_EQ(kav::test::Get<double>(h.Meas(item), sizeof(BerMeas) + 3 * sizeof(double)), 0.25);
  EXPECT_EQ(kav::test::Get<double>(h.Meas(item), sizeof(BerMeas) + 4 * sizeof(double)), 1.0);
  const std::vector<std::string> expected = {
      "Hop Scheme: RX/TX single frequency, Packet Type: DH1, Length of Testsequence: 27, TX Frequency: 0",
      "Tx Level: -30.0 dBm, 100 Packets, Pattern: SPRS, Whitening: Off",
      "Loopback Delay: Off, Dirty Transmitter: Off",
  };
  // The size is asserted first because the loop indexes the texts by the expected count.
  ASSERT_GE(texts.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(texts[k], expected[k]);
  const std::string all = [&] {
    std::string joined;
    for (const auto& t : texts) joined += t + "|";
    return joined;
  }();
  EXPECT_NE(all.find("BER Maximum:|@ Channel: 4|"), std::string::npos) << all;
  EXPECT_NE(all.find("BER Minimum:|@ Channel: 6|"), std::string::npos) << all;
  EXPECT_NE(all.find("PER Maximum:|@ Channel: 3|"), std::string::npos) << all;
  EXPECT_NE(all.find("PER Minimum:|@ Channel: 4|"), std::string::npos) << all;
  EXPECT_NE(all.find("Start Channel: 3,  Stop Channel: 6"), std::string::npos) << all;

  // A scan up to the last channel graphs that channel too.
  p.StartChannel = 76;
  p.StopChannel = 78;
  SequenceHarness last;
  const int top = last.Add(Item(), BytesOf(p));
  BerMeas edge{};
  // Only channel 78 has a value. It has to appear at index 78 - 76 = 2, the last point of the
  // graph, which a loop that stops one channel early would miss.
  edge.Ber[78] = 1.75, edge.BerExecuted[78] = edge.PerExecuted[78] = 1;
  std::vector<uint8_t> edgeMeas(Item().Item()->GetMeasDataSize(&p), 0);
  std::memcpy(edgeMeas.data(), &edge, sizeof edge);
  last.Meas(top) = edgeMeas;
  last.DrawReport();
  EXPECT_EQ(kav::test::Get<double>(last.Meas(top), sizeof(BerMeas) + 2 * sizeof(double)), 1.75);
}

TEST(BtBer, ReportOfOneMeasurement) {
  auto p = Defaults();
  // Single values add two lines to the header, a title and the numbers. The index 0.32 comes from
  // the defaults, and the offset is printed with its sign.
  p.DirtyWexel = 1;
  p.DtOffsetSingle = 12.5;
  SequenceHarness h;
  const int item = h.Add(Item(), BytesOf(p));
  BerMeas m{};
  m.Ber[0] = 0.05, m.BerPassed[0] = 1, m.BerExecuted[0] = 1;
  // Without a scan the block has no graphs behind it, so the bare structure is the full
  // measurement block.
  h.Meas(item) = BytesOf(m);
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  // Unlike the scan on a single pair, hopping over Europe/USA shows no TX frequency in the first
  // line.
  const std::vector<std::string> expected = {
      "Hop Scheme: Europe/USA, Packet Type: DH1, Length of Testsequence: 27",
      "Tx Level: -30.0 dBm, 100 Packets, Pattern: SPRS, Whitening: Off",
      "Loopback Delay: Off, Dirty Transmitter: Single Values",
      "Frequency Offset      Modulation Index      Symb Time Error",
      "+12.5,  0.32, 0.00",
      "BER:",
  };
  ASSERT_GE(texts.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(texts[k], expected[k]);
}

// The packet type sets the length, "Number of Bit" follows, the channel rules, the start refused above the stop,
// the current channel follows the start, only the two test bits stay, and the single values edit the block.
TEST(BtBer, ConfigurationDialog) {
  // Both languages must give the same behaviour. The language is set globally, so it goes back to
  // English after the loop for the tests that follow.
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    SCOPED_TRACE(language);
    ScopedDialogs host;
    kav::SetLanguage(language);
    auto p = Defaults();
    // 0xF1 has bit 0 and four foreign bits set; after the dialog only 1 may remain.
    p.SelectedTests = 0xF1;
    p.ChannelCount = 50;
    // Dialogs are answered in the order they are queued. The second handler serves the dialog that
    // opens on the click on 7022, while the first dialog is still open.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      // The number of bits is bytes * 8 * packets: 27 * 8 * 100 = 21600. With 183 bytes and 10
      // packets it becomes 183 * 8 * 10 = 14640, so a change of either input has to update it.
      EXPECT_EQ(s.GetText(7015), "21600");
      s.Select(7003, 1);
      EXPECT_EQ(s.GetText(7005), "183");
      s.SetText(7014, "10");
      EXPECT_EQ(s.GetText(7015), "14640");
      EXPECT_FALSE(s.IsEnabled(7009));
      EXPECT_FALSE(s.IsEnabled(7011));
      // Scheme 2 unlocks the channel fields. The scan then locks 7010 again and opens 7012, since
      // a scan takes its channels from the range.
      s.Select(7002, 2);
      EXPECT_TRUE(s.IsEnabled(7010));
      s.SetCheck(7011, true);
      EXPECT_FALSE(s.IsEnabled(7010));
      EXPECT_TRUE(s.IsEnabled(7012));
      EXPECT_FALSE(s.IsEnabled(7022));
      EXPECT_FALSE(s.IsEnabled(7021));
      s.Select(7020, 1);
      EXPECT_TRUE(s.IsEnabled(7022));
      EXPECT_FALSE(s.IsEnabled(7021));
      s.SetText(7012, "40");
      s.SetText(7013, "30");
      // Start 40 above stop 30 is refused: the dialog stays open with an error, and the same
      // session can go on once the stop is 45.
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      EXPECT_FALSE(s.LastError().empty());
      s.SetText(7013, "45");
      s.Click(7022);
      s.Click(kav::IDOK);
      return s.Result();
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_FALSE(s.IsEnabled(7023));
      EXPECT_FALSE(s.IsEnabled(7024));
      s.SetText(7025, "0.4");
      s.Click(kav::IDOK);
      return s.Result();
    });
    // The handlers run inside this call, and the results are read back from p afterwards, because
    // the dialog edits the block it was given.
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.PacketType, 1);
    EXPECT_EQ(p.TestLength, 183u);
    EXPECT_EQ(p.Packets, 10u);
    EXPECT_EQ(p.StartChannel, 40u);
    EXPECT_EQ(p.StopChannel, 45u);
    EXPECT_EQ(p.ChannelCount, 40u);
    EXPECT_EQ(p.SelectedTests, 1u);
    EXPECT_EQ(p.DirtyWexel, 1);
    // The value typed in the second dialog reaches the same block once both dialogs are closed
    // with OK.
    EXPECT_EQ(p.DtIndexSingle, 0.4);
  }
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
