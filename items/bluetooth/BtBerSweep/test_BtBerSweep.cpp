// "Bluetooth BER Search" through the item harness: the commands of a search, the "RDY" poll and its bound, the
// result's parts, a walked scan, block sizes, demo, report, graph and the dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kav/ItemSteps.h"
#include "BtBerSweepBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"

namespace {

using namespace btbersweep;
using namespace kav::test::bt;

SweepParams Defaults() { return kav::test::DefaultsAs<SweepParams>(Item()); }

// The traffic ahead of the first search with default parameters. A scan sends it once and repeats
// only the Search() part for each channel. The order matters beyond the script itself:
// SendsEachPacketTypesCommands replaces entries 2 and 3, the two packet type commands, by their
// index.
const Script kSetup = {Tester("12;SIGN:STAT?", "CONN"),
                       Tester("12;CONF:RXQ:SBER:LEV -90.0,-70.0"),
                       Tester("12;CONF:RXQ:SBER:LBAC:PTYP DH3"),
                       Tester("12;CONF:RXQ:SBER:LOTS:DH3P 183"),
                       Tester("12;CONF:RXQ:SBER:HSCH RXTX;*OPC?", "1"),
                       Tester("12;CONF:RXQ:SBER:DEL OFF"),
                       Tester("12;CONF:RXQ:SBER:WHIT OFF"),
                       Tester("12;CONF:RXQ:SBER:PATT SPRS"),
                       Tester("12;CONF:RXQ:SBER:CONT:STAT 20,0.1,41"),
                       Tester("12;PROC:SIGN:FREQ:UNIT CH")};

// One search on channel `rx`: the state polled through `states`, then `result`.
Script Search(int rx, const std::vector<std::string>& states, const std::string& result) {
  // The first channel of the pair stays at 0CH in these scripts; only the second follows `rx`, so
  // Search(21, ...) expects "0CH,21CH".
  Script s = {Tester("12;CONF:RXQ:SBER:FREQ 0CH," + std::to_string(rx) + "CH;*OPC?", "1"),
              Tester("12;INIT:RXQ:SBER")};
  // One status query is expected for each entry of `states`, so {"RUN", "RUN", "RDY"} makes three
  // polls.
  for (const auto& state : states) s.push_back(Tester("12;FETC:RXQ:SBER:STAT?", state));
  // An empty `result` leaves out the fetch, for a search that is abandoned before it is ready.
  if (!result.empty()) s.push_back(Tester("12;FETC:RXQ:SBER?", result));
  return s;
}

TEST(BtBerSweep, NameDefaultsAndSizes) {
  EXPECT_EQ(Item().Name(), "Bluetooth BER Search");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 152);
  const auto p = Defaults();
  EXPECT_EQ(p.PacketType, 1);
  EXPECT_EQ(p.SelectedTests, 7u);
  // The graph adds one double for each channel scanned, behind the fixed 2416 bytes: channels 0 to
  // 78 give 79 * 8 = 632. It needs both the scan and the search flag, and a stop channel of at
  // most 78; with 79 the size falls back to the bare block.
  const struct {
    const char* name;
    bool scan, search;
    uint32_t start, stop;
    int32_t size;
  } cases[] = {
      {"no scan", false, true, 0, 78, 2416},
      {"full scan", true, true, 0, 78, 2416 + 632},
      {"scan without the search graph", true, false, 0, 78, 2416},
      {"stop outside", true, true, 0, 79, 2416},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy, so the flags of one case don't reach the next.
    auto q = p;
    q.ScanEnable = c.scan, q.SearchSelected = c.search, q.StartChannel = c.start, q.StopChannel = c.stop;
    EXPECT_EQ(Item().Item()->GetMeasDataSize(&q), c.size);
  }
}

// The poll goes on until "RDY"; the fifth part is the level; a short answer stops without storing.
TEST(BtBerSweep, SearchesOnce) {
  // With BER, PER and the search selected, a full answer counts three passes. A level of "NAN"
  // turns one of them into a NAN count and marks the executed byte 0xFF. With four parts nothing
  // is counted, and level and state keep their zeros.
  const struct {
    const char* name;
    std::vector<std::string> states;
    std::string result;
    double level;
    uint8_t levelState;
    int passes, nans;
    const char* message;
  } cases[] = {
      {"ready after two polls", {"RUN", "RUN", "RDY"}, "0.09,1.5,0,0,-84.5", -84.5, 1, 3, 0, nullptr},
      {"level NAN", {"RDY"}, "0.09,1.5,0,0,NAN", kav::kNoNumber, 0xFF, 2, 1, nullptr},
      {"four parts", {"RDY"}, "0.09,1.5,0,0", 0.0, 0, 0, 0, kShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Defaults()));
    Script s = kSetup + Search(78, c.states, c.result);
    // The abort is expected only after a complete answer; a short one ends the run right after the
    // fetch.
    if (c.message == nullptr) s.push_back(Tester("12;ABOR:RXQ:SBER"));
    h.Expect(s);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<SweepMeas>(h.Meas(item));
    // Without a scan the result goes to slot 0, although the channel searched is 78. The exact
    // comparison also covers the NAN case, so kNoNumber has to be a value that equals itself.
    EXPECT_EQ(m.Search[0], c.level);
    EXPECT_EQ(m.SearchExecuted[0], c.levelState);
    EXPECT_EQ(h.Link().PassedCount, c.passes);
    EXPECT_EQ(h.Link().NanCount, c.nans);
    ASSERT_EQ(h.Dialogs().Log().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(h.Dialogs().Log()[0].text, c.message);
    }
  }
}

// The poll is bounded: after 1201 "RUN" answers the item shows its message and ends the test. The
// script holds neither a result fetch nor an abort after them.
TEST(BtBerSweep, GivesUpOnASearchNeverReady) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  SequenceHarness h;
  h.Add(&stage, nullptr, {});
  h.Add(Item(), BytesOf(Defaults()));
  h.Expect(kSetup + Search(78, std::vector<std::string>(1201, "RUN"), ""));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
  ASSERT_EQ(h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(h.Dialogs().Log()[0].text, "The BER search did not become ready in time !");
}

// A scan searches every channel and the graph keeps the lower channel among equal extremes.
TEST(BtBerSweep, WalksTheScan) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  auto p = Defaults();
  p.ScanEnable = 1;
  p.StartChannel = 20;
  p.StopChannel = 22;
  // A leftover channel outside the range; the script below still begins at 20, so the scan has to
  // start from StartChannel and not from this value.
  p.ChannelCount = 70;
  SequenceHarness h;
  h.Add(&stage, nullptr, {});
  const int item = h.Add(Item(), BytesOf(p));
  h.Expect(kSetup + Search(20, {"RDY"}, "0,0,0,0,-80") + Search(21, {"RDY"}, "0,0,0,0,-75") +
           Search(22, {"RDY"}, "0,0,0,0,-75") + Script{Tester("12;ABOR:RXQ:SBER")});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  // Three channels with three verdicts each.
  EXPECT_EQ(h.Link().PassedCount, 9);
  // The report is drawn twice and the texts come from the second draw, so the extremes checked
  // below must also survive a repeated draw.
  h.DrawReport();
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  const auto m = BlockAs<SweepMeas>(h.Meas(item));
  EXPECT_EQ(m.ResultMax, -75.0);
  // Channels 21 and 22 both reach -75, and the maximum stays with 21; the minimum of -80 belongs
  // to 20 alone.
  EXPECT_EQ(m.ResultMaxChannel, 21u);
  EXPECT_EQ(m.ResultMinChannel, 20u);
  // The graph starts right behind the block and counts from the start channel, so its third
  // double, at 2416 + 16, belongs to channel 22.
  EXPECT_EQ(kav::test::Get<double>(h.Meas(item), sizeof(SweepMeas) + 2 * sizeof(double)), -75.0);
  std::string all;
  for (const auto& t : texts) all += t + "|";
  EXPECT_NE(all.find("Search Result (Tx Level) Maximum:|@ Channel: 21|-75.00 dBm|"), std::string::npos) << all;
  EXPECT_EQ(m.ResultMin, -80.0);
  EXPECT_NE(all.find("Search Result (Tx Level) Minimum:|@ Channel: 20|-80.00 dBm|"), std::string::npos) << all;
}

// Each packet type sends its own type and payload-length commands, DH1 without the loopback keyword; another type
// sends the level command alone.
TEST(BtBerSweep, SendsEachPacketTypesCommands) {
  const struct {
    int32_t packet;
    uint32_t length;
    std::vector<std::string> commands;
  } cases[] = {
      {0, 27, {"12;CONF:RXQ:SBER:PTYP DH1", "12;CONF:RXQ:SBER:LOTS:DH1P 27"}},
      {1, 183, {"12;CONF:RXQ:SBER:LBAC:PTYP DH3", "12;CONF:RXQ:SBER:LOTS:DH3P 183"}},
      {2, 339, {"12;CONF:RXQ:SBER:LBAC:PTYP DH5", "12;CONF:RXQ:SBER:LOTS:DH5P 339"}},
      {3, 100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packet);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    auto p = Defaults();
    p.PacketType = c.packet;
    p.TestLength = c.length;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    h.Add(Item(), BytesOf(p));
    // Keeps the connection query and the level command, puts the case's own commands in place of
    // entries 2 and 3, and takes the rest of kSetup from entry 4. For packet type 3 the hopping
    // scheme therefore follows the level directly.
    Script setup = {kSetup[0], kSetup[1]};
    for (const auto& command : c.commands) setup.push_back(Tester(command));
    setup.insert(setup.end(), kSetup.begin() + 4, kSetup.end());
    h.Expect(setup + Search(78, {"RDY"}, "0.09,1.5,0,0,-84.5") + Script{Tester("12;ABOR:RXQ:SBER")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
  }
}

TEST(BtBerSweep, DemoFillsEveryChannel) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  const int item = h.Add(Item(), BytesOf(Defaults()));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  // Demo mode fills all 79 slots with three passes each, 237 in total, even though the default
  // parameters search a single channel when run against the script.
  EXPECT_EQ(h.Link().PassedCount, 3 * 79);
  const auto m = BlockAs<SweepMeas>(h.Meas(item));
  EXPECT_GE(m.Search[40], -80.0);
  EXPECT_LE(m.Search[40], -70.0);
}

// The boxes edit their flags, never "Selected Tests"; the packet type sets the length; start above stop refused.
TEST(BtBerSweep, ConfigurationDialog) {
  ScopedDialogs host;
  auto p = Defaults();
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "BER Search Configuration");
    // The default length times packets times 8 bits: 183 * 20 * 8 = 29280.
    EXPECT_EQ(s.GetText(7015), std::to_string(183 * 20 * 8));
    s.SetCheck(9005, false);
    s.Select(7003, 2);
    EXPECT_EQ(s.GetText(7005), "339");
    s.SetCheck(7011, true);
    s.SetText(7012, "30");
    s.SetText(7013, "20");
    s.Click(kav::IDOK);
    // Start 30 lies above stop 20, so OK must leave the dialog open; once stop is 31 the same
    // click closes it.
    EXPECT_FALSE(s.Ended());
    s.SetText(7013, "31");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(&p);
  EXPECT_EQ(p.BerSelected, 0);
  // Clearing the BER box changed BerSelected alone; the bit mask still has all three bits set.
  EXPECT_EQ(p.SelectedTests, 7u);
  EXPECT_EQ(p.TestLength, 339u);
  // Accepting the dialog sets the channel being searched to the new start channel.
  EXPECT_EQ(p.ChannelCount, 30u);
}

}  // namespace
