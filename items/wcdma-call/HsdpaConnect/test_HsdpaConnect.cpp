// "HSDPA Call Setup" through the item harness: blocks and keys, function group and option, HSDPA commands, waits, open loop, report, dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../common/WcdmaCallTest.h"
#include "HsdpaConnectBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Secret.h"

namespace {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::SequenceHarness;
using kav::test::Tester;
using namespace hsdpaconnect;
using namespace kav::test::wcdmacall;

// Runs "HSDPA Call Setup" against scripted testers, clocks and dialogs and compares what it sends,
// stores, reports and shows with fixed expectations. Most tests take a fresh default block, change
// a few fields, and then run one step, the evaluation of one answer, a whole sequence or a
// scripted dialog. The step tests look at commands alone, while the full runs join the command
// scripts of the cell and of the attach into one exchange in which order matters. Two bit masks
// steer most cases: ExcludeCodeSetting, where 0x10 means a repeated call setup, and
// SelectedOpenLoopTests, where 0x10 enables the tests picked by the bits below it.
const char* const kWithHsdpa = "H21/H22,J71,J74,CPU(RTQ)";

// Returns a new block by value on each call, so a case can change fields without touching the next
// case.
HsdpaParams Defaults() { return kav::test::DefaultsAs<HsdpaParams>(Item()); }

const std::string kKey = DefaultKey();

// The sizes 440 and 600 and the tag counts 76 and 19 pin the layout of the blocks and the saved
// keys, so a field added or moved shows up here first.
TEST(HsdpaConnect, BlocksKeysAndDefaults) {
  EXPECT_EQ(Item().Name(), "HSDPA Call Setup");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 440);
  std::vector<uint8_t> p(440, 0);
  // The buffer starts as zeros, so the ImeiRequest of 0 checked below shows only that loading puts
  // no other value there; the second load, over a 1, shows that the field is left alone.
  Item().Item()->LoadDefaults(p.data());
  const HsdpaParams d = BlockAs<HsdpaParams>(p);
  EXPECT_EQ(d.ImeiRequest, 0);
  EXPECT_EQ(d.HsScchUeId, 0xAAAAu);
  // 47 is 0x2F: bits 0 to 3 and 5 are set and 0x10 is clear, so the defaults hold codes back but
  // are not a repeated call setup.
  EXPECT_EQ(d.ExcludeCodeSetting, 47u);
  EXPECT_STREQ(d.AuthenticationPart2, "C3E19B57A2D8E46F");
  p[offsetof(HsdpaParams, ImeiRequest)] = 1;
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(BlockAs<HsdpaParams>(p).ImeiRequest, 1) << "LoadDefaults keeps the IMEI request";
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 600);
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);

  const auto saved = kav::test::SavedParams(Item(), p);
  ASSERT_EQ(saved.tags.size(), 76u);
  // Positions 19 to 29 are eleven neighbouring tags, compared in order, so swapping two keys fails
  // even when the total stays 76. Tags carry underscores, while the lookups by key below use
  // spaces.
  EXPECT_EQ(std::vector<std::string>(saved.tags.begin() + 19, saved.tags.begin() + 30),
            (std::vector<std::string>{"HS_SCCH1_Code", "HS_SCCH1_Level", "HS_PDSCH_Level", "Downlink_Channel", "LAC",
                                      "MCC", "MNC", "Maximum_Time", "Primary_Scrambling_Code",
                                      "Secondary_Scrambling_Code", "HSDPA_Secondary_Scrambling_Code"}));
  // 43690 is 0xAAAA in decimal: the identity is saved as a plain number, although the tester
  // command and the dialog show it in hexadecimal.
  EXPECT_EQ(saved["HS SCCH UE1 ID"], "43690");
  EXPECT_EQ(saved.tags.back(), "delta_CQI");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(600, 0));
  ASSERT_EQ(meas.tags.size(), 19u);
  EXPECT_EQ(meas.tags[6], "Call_Starting_Time");
  EXPECT_EQ(meas.tags.back(), "Open_Loop_Power_during_Call_Executed");
  // Each open-loop result under its own keys.
  HsdpaMeas r{};
  // The three registrations get -41.5, -42.5 and -43.5 and the call -44.5, so that a value saved
  // under a neighbour's key cannot go unnoticed.
  for (int n = 0; n < 3; ++n) r.Registration[n].Value = -41.5 - n;
  r.Call.Value = -44.5;
  r.Registration[1].Passed = 1;
  // 0xFF has to come out as 255 and not as -1, and it goes with a Passed of 0, so the two flags
  // are told apart as well.
  r.Registration[2].Executed = 0xFF;
  r.Call.Executed = 1;
  const auto results = kav::test::SavedMeas(Item(), p, BytesOf(r));
  EXPECT_EQ(results["Open Loop Power during Registration 1"], "-41.500000");
  EXPECT_EQ(results["Open Loop Power during Registration 2"], "-42.500000");
  EXPECT_EQ(results["Open Loop Power during Registration 3"], "-43.500000");
  EXPECT_EQ(results["Open Loop Power during Call"], "-44.500000");
  EXPECT_EQ(results["Open Loop Power during Registration 2 Passed"], "1");
  EXPECT_EQ(results["Open Loop Power during Registration 3 Passed"], "0");
  EXPECT_EQ(results["Open Loop Power during Registration 3 Executed"], "255");
  EXPECT_EQ(results["Open Loop Power during Call Executed"], "1");

  kav::test::ExpectCommonSettingsTaken<HsdpaParams>();
}

// The commands of one step, by itself, for a block the case changes.
std::vector<std::string> StepCommands(int step, const std::function<void(HsdpaParams&)>& change) {
  // The full qualification is needed: inside this namespace the plain name finds the wrapper
  // itself, which hides the helper template brought in by the using directive.
  return kav::test::wcdmacall::StepCommands<HsdpaParams>(step, change);
}

// Step 3: the band, the HSDPA cell per channel type, H-Set, CQI test, and the words of each list;
// a value outside its list sends nothing of its kind.
TEST(HsdpaConnect, HsdpaConfigurationCommands) {
  // These follow the head of each case in this order. They stay the same when the bearer or the
  // H-Set has no entry, so a missing word drops one command and does not end the step.
  const std::vector<std::string> rest = {
      "CONF:BSS:HSDS:FNAC OFF",         "CONF:BSS:HSDS:CFCY C4",        "CONF:BSS:HSDS:UEC 12",
      "CONF:BSS:PHYS:HSSC:UEID #HAAAA", "CONF:BSS:PHYS:HSSC:USUB TDU",  "CONF:BSS:PHYS:HSPD:USUB DDAT",
      "CONF:BSS:PHYS:HSPD:MPOF 0.00",   "CONF:BSS:DCH:RMC:SDTC PR9",    "CONF:BSS:DCH:RMC:TMOD MODE2",
      "CONF:BSS:DCH:RMC:UCRC OFF",      "CONF:BSS:TPC:MODE ALG1",       "CONF:BSS:TPC:SSIZ 1"};
  // Sent after the type word whatever the mode is, so they are expected even for mode 4, which has
  // no type word.
  const std::vector<std::string> cqi = {"CONF:BSS:HSDS:CQIC:TIND:FIX 16", "CONF:BSS:HSDS:CQIC:TIND:SEQ 1,30",
                                        "CONF:BSS:HSDS:CQIC:TIND:CTSV 16", "CONF:BSS:HSDS:CQIC:HARQ 6"};
  const struct {
    const char* name;
    std::function<void(HsdpaParams&)> change;
    std::vector<std::string> head;  // after the band, the domain and the HSDPA switch
    std::vector<std::string> tail;  // in place of `rest` when not empty
  } cases[] = {
      {"defaults: H-Set 5", [](HsdpaParams&) {},
       {"CONF:BSS:PSW:DCH:PDAT:RATE PD64_384", "CONF:BSS:PSW:DCH:HSTM:RBS HSRB", "CONF:BSS:HSDS:TYPE FRCH",
        "CONF:BSS:HSDS:FRCH:HSET S5QP"}, {}},
      {"H-Set 1 16QAM, RMC bearer, 64 kbps",
       [](HsdpaParams& p) {
         // Mode 1 gives S1Q, bearer 1 gives HRMC and data rate 0 gives PD64, against S5QP, HSRB
         // and PD64_384 with the defaults: all three lists are read by index.
         p.HSetMode = 1;
         p.CallMode = 1;
         p.PswDatarateMode = 0;
       },
       {"CONF:BSS:PSW:DCH:PDAT:RATE PD64", "CONF:BSS:PSW:DCH:HSTM:RBS HRMC", "CONF:BSS:HSDS:TYPE FRCH",
        "CONF:BSS:HSDS:FRCH:HSET S1Q"}, {}},
      {"a bearer and H-Set outside their lists",
       [](HsdpaParams& p) {
         // Neither the RBS nor the HSET command may appear, but TYPE FRCH still does, because the
         // channel type is chosen apart from the H-Set.
         p.HSetMode = 9;
         p.CallMode = 2;
       },
       {"CONF:BSS:PSW:DCH:PDAT:RATE PD64_384", "CONF:BSS:HSDS:TYPE FRCH"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = {"8;CONF:NETW:OBAN OB1", "8;CONF:NETW:PSW:DOM ON",
                                         "8;CONF:BSS:HSDP:SIGN:ENAB ON"};
    for (const auto& s : c.head) expected.push_back("8;" + s);
    for (const auto& s : rest) expected.push_back("8;" + s);
    // Whole lists are compared, so an extra, missing or reordered command fails. The cases further
    // down that only search for a command do not notice this.
    EXPECT_EQ(StepCommands(3, c.change), expected);
  }
  // The CQI test: its type word per mode (the conformance test as the tester spells it), then always its values.
  const struct {
    int mode;
    const char* type;
  } modes[] = {{0, "CONF:BSS:HSDS:CQIC:TIND:TYPE FULC"}, {1, "CONF:BSS:HSDS:CQICh:TIND:TYPE CONF"},
               {2, "CONF:BSS:HSDS:CQIC:TIND:TYPE SEQ"},  {3, "CONF:BSS:HSDS:CQIC:TIND:TYPE FIX"}, {4, nullptr}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    const auto sent = StepCommands(3, [&](HsdpaParams& p) {
      // Channel type 1 swaps the fixed reference channel commands for the CQI test, which is why
      // the search below starts at TYPE CQIC.
      p.ChannelConfigType = 1;
      p.CqiMode = m.mode;
    });
    std::vector<std::string> expected = {"8;CONF:BSS:HSDS:TYPE CQIC"};
    // Without a type word the list goes straight from TYPE CQIC to the FIX 16 command. As the
    // compared stretch has no gaps, a type word sent for mode 4 would fail here.
    if (m.type != nullptr) expected.push_back(std::string("8;") + m.type);
    for (const auto& s : cqi) expected.push_back("8;" + s);
    const auto from = std::find(sent.begin(), sent.end(), "8;CONF:BSS:HSDS:TYPE CQIC");
    // Stops the test when the start command was not sent, since the comparison below counts
    // forward from this position.
    ASSERT_NE(from, sent.end());
    EXPECT_EQ(std::vector<std::string>(from, from + static_cast<long>(expected.size())), expected);
  }
  // The words of the remaining lists, first and last entry, and one beyond.
  const struct {
    const char* name;
    std::function<void(HsdpaParams&)> change;
    // Both lists are looked up by exact text anywhere in the step's commands; their position is
    // not checked.
    std::vector<std::string> has, hasNot;
  } words[] = {
      {"NACK 100 %, cycle 160 ms", [](HsdpaParams& p) { p.ForceNackMode = 10, p.CqiFeedbackCycle = 8; },
       {"8;CONF:BSS:HSDS:FNAC P100", "8;CONF:BSS:HSDS:CFCY C160"}, {}},
      {"NACK and cycle outside", [](HsdpaParams& p) { p.ForceNackMode = 11, p.CqiFeedbackCycle = -1; }, {},
       {"8;CONF:BSS:HSDS:FNAC OFF", "8;CONF:BSS:HSDS:CFCY OFF"}},
      {"DTX in both, UE identity in capitals",
       [](HsdpaParams& p) { p.HsScchUnscheduledMode = 1, p.HsPdschUnscheduledMode = 1, p.HsScchUeId = 0x1ab; },
       {"8;CONF:BSS:PHYS:HSSC:USUB DTX", "8;CONF:BSS:PHYS:HSPD:USUB DTX", "8;CONF:BSS:PHYS:HSSC:UEID #H1AB"}, {}},
      {"algorithm 1 in 2 dB steps", [](HsdpaParams& p) { p.TpcAlgorithmMode = 1; },
       {"8;CONF:BSS:TPC:MODE ALG1", "8;CONF:BSS:TPC:SSIZ 2"}, {"8;CONF:BSS:TPC:SSIZ 1"}},
      {"algorithm 2, CRC on", [](HsdpaParams& p) { p.TpcAlgorithmMode = 2, p.UplinkCrc = 5; },
       {"8;CONF:BSS:TPC:MODE ALG2", "8;CONF:BSS:DCH:RMC:UCRC ON"}, {"8;CONF:BSS:TPC:SSIZ 1"}},
      {"band IX", [](HsdpaParams& p) { p.OperatingBandIndex = 8; }, {"8;CONF:NETW:OBAN OB9"}, {}},
      {"no band outside I to IX", [](HsdpaParams& p) { p.OperatingBandIndex = 9; }, {}, {"8;CONF:NETW:OBAN OB10"}},
  };
  // The lists count from 0: band index 8 gives OB9, NACK 10 gives P100 and cycle 8 gives C160. A
  // cycle of -1 must not fall back to the first entry, OFF. The algorithm index covers two
  // settings: 0 is ALG1 with step 1, 1 is ALG1 with step 2, and 2 is ALG2. An UplinkCrc of 5
  // already counts as ON.
  for (const auto& c : words) {
    SCOPED_TRACE(c.name);
    const auto sent = StepCommands(3, c.change);
    for (const auto& h : c.has) EXPECT_NE(std::find(sent.begin(), sent.end(), h), sent.end()) << h;
    for (const auto& h : c.hasNot) EXPECT_EQ(std::find(sent.begin(), sent.end(), h), sent.end()) << h;
  }
}

TEST(HsdpaConnect, NetworkLevelsAndCodes) {
  // The test mask reads from bit 0: 0x11, 0x12 and 0x14 are registration tests 1 to 3, 0x18 is the
  // call test, and 0xF picks all four without enabling them. Each registration test has its own
  // steps: test 1 sets its power in step 15 and test 2 in step 19, while test 3 starts in step 24
  // and fetches in step 26.
  const struct {
    const char* name;
    int step;
    std::function<void(HsdpaParams&)> change;
    std::vector<std::string> has, hasNot;
  } cases[] = {
      {"defaults: the key, no codes", 4, [](HsdpaParams&) {},
       {"8;CONF:NETW:REQ:SKEY " + kKey, "8;CONF:BSS:PHYS:LEV:HSSC1 -12.23", "8;CONF:BSS:PHYS:LEV:HSPD -5.23",
        "8;CONF:BSS:PHYS:DPCH:TOFF 0"},
       {"8;CONF:BSS:PHYS:CODE:DPDC 6", "8;CONF:BSS:PHYS:CODE:HSSC1 12"}},
      {"codes sent without their default bits", 4, [](HsdpaParams& p) { p.ExcludeCodeSetting = 0; },
       {"8;CONF:BSS:PHYS:CODE:DPDC 6", "8;CONF:BSS:PHYS:CODE:HSSC1 12"}, {}},
      {"repeated call setup: no network settings", 4, [](HsdpaParams& p) { p.ExcludeCodeSetting = 0x10; },
       {"8;CONF:NETW:REQ:IMEI OFF", "8;CONF:BSS:PHYS:LEV:DPDC -12.23", "8;CONF:BSS:PHYS:CODE:HSSC1 12"},
       {"8;CONF:NETW:IDEN:MCC 1", "8;CONF:NETW:REQ:SKEY " + kKey, "8;CONF:BSS:PHYS:LEV:PICH -10.23",
        "8;CONF:NETW:RAC:DRXC 6"}},
      {"scrambling codes and gain factors", 5, [](HsdpaParams& p) { p.PrimaryScramblingCode = 0x1FF; },
       {"8;CONF:BSS:CHAN 10562 CH", "8;CONF:BSS:SCOD:PRIM #H1ff", "8;CONF:BSS:HSDP:SSC #H0",
        "8;CONF:UES:GFAC:HSTM 11,15,5,5,2"},
       {}},
      {"repeated call setup: the channel only", 5, [](HsdpaParams& p) { p.ExcludeCodeSetting = 0x10; },
       {"8;CONF:BSS:CHAN 10562 CH"}, {"8;CONF:BSS:SCOD:PRIM #H9", "8;CONF:UES:GFAC:HSTM 11,15,5,5,2"}},
      {"manual level from the cell", 6, [](HsdpaParams& p) { p.Autoranging = 0; }, {"8;LEV:MAX 0.8"}, {}},
      {"no open-loop test without the enable bit", 13, [](HsdpaParams& p) { p.SelectedOpenLoopTests = 0xF; }, {},
       {"8;CONF:NETW:RAC:PRE:ACK NEG"}},
      {"registration test 2 at its own base station power", 19,
       [](HsdpaParams& p) {
         // 0x12 is the enable bit and test 2. The power must come from index 1 of the array, so
         // taking the wrong entry would not give -33.50.
         p.SelectedOpenLoopTests = 0x12;
         p.OpenLoopBsPower[1] = -33.5;
       },
       {"8;CONF:BSS:OPOW -33.50;*OPC?"}, {}},
      {"registration test 3 started", 24, [](HsdpaParams& p) { p.SelectedOpenLoopTests = 0x14; },
       {"8;INIT:OLP"}, {}},
      {"registration test 3 fetched", 26, [](HsdpaParams& p) { p.SelectedOpenLoopTests = 0x14; }, {"8;FETC:OLP?"},
       {}},
      {"registration test 1 not selected", 15, [](HsdpaParams& p) { p.SelectedOpenLoopTests = 0x16; }, {},
       {"8;CONF:BSS:OPOW -25.00;*OPC?"}},
      {"no registration test under a repeated call setup", 15,
       [](HsdpaParams& p) {
         // The registration test is selected and enabled here, so only the repeated call setup can
         // be what suppresses it: the phone is not registered again.
         p.SelectedOpenLoopTests = 0x11;
         p.ExcludeCodeSetting = 0x10;
       },
       {}, {"8;CONF:BSS:OPOW -25.00;*OPC?"}},
      {"the tester's uplink interference replaced", 8, [](HsdpaParams& p) { p.UplinkInterference = -85.5; },
       {"8;CONF:UES:PCON:OLPC:INT -85.50"}, {}},
      {"the tester's constant value replaced", 10, [](HsdpaParams& p) { p.ConstantValue = -27.5; },
       {"8;CONF:UES:PCON:OLPC:CVAL -27.50"}, {}},
      {"the tester's reported CPICH power replaced", 12, [](HsdpaParams& p) { p.ReportedCpichPower = 28.0; },
       {"8;CONF:UES:PCON:OLPC:PCP:RPOW 28.00"}, {}},
      {"repeated call setup: the tester's constant value kept", 10, [](HsdpaParams& p) { p.ExcludeCodeSetting = 0x10; },
       {}, {"8;CONF:UES:PCON:OLPC:CVAL -29.00"}},
      {"call test without the enable bit", 33, [](HsdpaParams& p) { p.SelectedOpenLoopTests = 0xF; }, {},
       {"8;INIT:OLP;*OPC?"}},
      {"call test under a repeated call setup", 33,
       [](HsdpaParams& p) {
         // Counterpart of the registration case: the call test still starts under a repeated call
         // setup, because that setup does make a call.
         p.SelectedOpenLoopTests = 0x18;
         p.ExcludeCodeSetting = 0x10;
       },
       {"8;INIT:OLP;*OPC?"}, {}},
      {"no connection request for another bearer", 34, [](HsdpaParams& p) { p.CallMode = 2; }, {},
       {"8;PROC:SIGN:PSW:ACT PCON;*OPC?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sent = StepCommands(c.step, c.change);
    // Scrambling codes are expected in lower-case hexadecimal (0x1FF gives #H1ff), unlike the UE
    // identity of step 3, which is sent in capitals.
    for (const auto& h : c.has) EXPECT_NE(std::find(sent.begin(), sent.end(), h), sent.end()) << h;
    for (const auto& h : c.hasNot) EXPECT_EQ(std::find(sent.begin(), sent.end(), h), sent.end()) << h;
  }
}

// Steps 2 to 14 with the defaults from no function group: connector RF2, band already OB1, the
// tester already holding the open-loop values.
std::vector<Exchange> CellScript() {
  // No channelisation code and no band command is listed: the default mask 47 holds the codes
  // back, and the tester is taken to be on OB1 already. A default that changes here has to be
  // followed in this list.
  std::vector<Exchange> s = ConnectorAndLossScript();
  for (const char* c : {"CONF:NETW:PSW:DOM ON", "CONF:BSS:HSDP:SIGN:ENAB ON", "CONF:BSS:PSW:DCH:PDAT:RATE PD64_384",
                        "CONF:BSS:PSW:DCH:HSTM:RBS HSRB", "CONF:BSS:HSDS:TYPE FRCH", "CONF:BSS:HSDS:FRCH:HSET S5QP",
                        "CONF:BSS:HSDS:FNAC OFF", "CONF:BSS:HSDS:CFCY C4", "CONF:BSS:HSDS:UEC 12",
                        "CONF:BSS:PHYS:HSSC:UEID #HAAAA", "CONF:BSS:PHYS:HSSC:USUB TDU",
                        "CONF:BSS:PHYS:HSPD:USUB DDAT", "CONF:BSS:PHYS:HSPD:MPOF 0.00", "CONF:BSS:DCH:RMC:SDTC PR9",
                        "CONF:BSS:DCH:RMC:TMOD MODE2", "CONF:BSS:DCH:RMC:UCRC OFF", "CONF:BSS:TPC:MODE ALG1",
                        "CONF:BSS:TPC:SSIZ 1", "CONF:NETW:IDEN:MCC 1", "CONF:NETW:IDEN:MNC 1",
                        "CONF:NETW:IDEN:LAC 1", "CONF:NETW:REQ:SEC ON", "CONF:NETW:REQ:AUTH ON"})
    s.push_back(W(c));
  // Stands between the two loops because it is put together at run time, while they hold plain
  // literals. The place counts: the key goes out after AUTH and before TTIM.
  s.push_back(W("CONF:NETW:REQ:SKEY " + kKey));
  for (const char* c :
       {"CONF:NETW:REQ:TTIM 1", "CONF:NETW:REQ:IMEI OFF", "CONF:NETW:RAC:DRXC 6", "CONF:BSS:LREF OPOW",
        "CONF:BSS:OPOW -50.60", "CONF:BSS:PHYS:LEV:CPIC:PRIM -5.23", "CONF:BSS:PHYS:LEV:SCH:PRIM -10.23",
        "CONF:BSS:PHYS:LEV:SCH:SEC -10.23", "CONF:BSS:PHYS:LEV:CCPC:PRIM -7.23", "CONF:BSS:PHYS:LEV:CCPC:SEC -7.23",
        "CONF:BSS:PHYS:LEV:PICH -10.23", "CONF:BSS:PHYS:LEV:AICH -10.23", "CONF:BSS:PHYS:LEV:DPDC -12.23",
        "CONF:BSS:PHYS:LEV:HSSC1 -12.23", "CONF:BSS:PHYS:LEV:HSPD -5.23", "CONF:BSS:PHYS:DPCH:POFF 0.00",
        "CONF:BSS:PHYS:DPCH:TOFF 0", "CONF:BSS:CHAN 10562 CH", "CONF:BSS:SCOD:PRIM #H9", "CONF:BSS:SCOD:SEC #H0",
        "CONF:BSS:HSDP:SSC #H0", "CONF:UES:SCOD:SEC #H0", "CONF:UES:GFAC:HSTM 11,15,5,5,2", "LEV:MODE AUT",
        "CONF:BSS:TPC:PTYP CLOP"})
    s.push_back(W(c));
  // As the tester answers with the values the block already has, the setting steps 8, 10 and 12
  // drop out, and switching the signalling on comes directly after the queries.
  return s + OpenLoopValuesHeld() + std::vector<Exchange>{W("PROC:SIGN:ACT SON;*OPC?", "1")};
}

// Steps 28 to 36: registered after one poll, identity, attached after one poll, the call test, the connection.
std::vector<Exchange> AttachAndConnect(std::vector<std::string> packetStates = {"PEST"}) {
  // REG keeps the attach waiting and ATT ends it. The open-loop measurement is started before the
  // connection request, so that it is already running when the phone sends its preamble.
  std::vector<Exchange> s =
      RegisteredAndIdentified() + std::vector<Exchange>{W("SIGN:PSW:STAT?", "REG"), W("SIGN:PSW:STAT?", "ATT"),
                                                        W("INIT:OLP;*OPC?", "1"),
                                                        W("PROC:SIGN:PSW:ACT PCON;*OPC?", "1")};
  // One poll of step 35 per entry: {"ATT", "PEST"} is a connection made on the second poll.
  for (const std::string& state : packetStates) s.push_back(W("SIGN:PSW:STAT?", state));
  // Expected after the last poll however it ended, because a connection that timed out still has
  // its open-loop result fetched.
  s.push_back(W("FETC:OLP?", "-30.50,0"));
  return s;
}

// A set-up before the item: the function groups and the tester's options.
kav::test::StandIn Initialisation(int wcdmaGroup, int current, const char* options) {
  return kav::test::StandIn("Initialisation", [=](SubModuleLink& link) {
    // The GSM 900 group is installed every time, so a case can make it the current, foreign one. A
    // current address of 0 stands for no group.
    kav::test::InstallGroups(link, {{SecAddrWCDMASig, wcdmaGroup}, {SecAddrGSM900Sig, kGsm900}}, current);
    link.TesterOptions = options;
  });
}

TEST(HsdpaConnect, Runs) {
  const struct {
    const char* name;
    int current, wcdmaGroup;
    const char* options;
    std::function<void(HsdpaParams&)> change;
    std::vector<uint32_t> ticks;  // the identity query (step 30), the call start (33), the polls of 35
    std::vector<Exchange> script;
    std::vector<std::string> messages;
    uint8_t callPassed, callExecuted;
    // The connection and the open-loop result of the call are counted one by one: 2 and 0 when
    // both are good, 1 and 1 when the connection times out but the power lies in its window.
    int passed, failed;
  } cases[] = {
      {"defaults from no group", 0, kWcdma, kWithHsdpa, [](HsdpaParams&) {}, {0, 1000},
       CellScript() + AttachAndConnect(), {}, 1, 1, 2, 0},
      {"connected at the limit", 0, kWcdma, kWithHsdpa, [](HsdpaParams& p) { p.MaximumTime = 2; }, {0, 1000, 3000},
       CellScript() + AttachAndConnect({"ATT", "PEST"}), {}, 1, 1, 2, 0},
      {"1 ms over the limit: failed, the item goes on to its last step", 0, kWcdma, kWithHsdpa,
       [](HsdpaParams& p) { p.MaximumTime = 2; }, {0, 1000, 3000, 3001},
       CellScript() + AttachAndConnect({"ATT", "ATT"}), {}, 0, 1, 1, 1},
      {"no J74 option", 0, kWcdma, "H21/H22,J71", [](HsdpaParams&) {}, {}, {}, {kNoOption}, 0, 0, 0, 0},
      {"no options at all", 0, kWcdma, nullptr, [](HsdpaParams&) {}, {}, {}, {kNoOption}, 0, 0, 0, 0},
      {"no WCDMA signalling group", 0, -1, kWithHsdpa, [](HsdpaParams&) {}, {}, {}, {kNoOption}, 0, 0, 0, 0},
      {"a foreign group", kGsm900, kWcdma, kWithHsdpa, [](HsdpaParams&) {}, {}, {}, {kMismatch, kWrongState}, 0, 0, 0, 0},
      {"a foreign group, no option", kGsm900, kWcdma, "J71", [](HsdpaParams&) {}, {}, {}, {kMismatch, kNoOption}, 0, 0,
       0, 0},
      {"a stored key that is no hexadecimal number is never sent", 0, kWcdma, kWithHsdpa,
       [](HsdpaParams& p) { kav::CopyToField(p.AuthenticationPart1, "0','1';*RST;'"); }, {}, {},
       {kBadKey}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The attach's first repeat ("REG") reads the clock between the identity's tick and the call's.
    std::vector<uint32_t> ticks = c.ticks;
    // Turns {0, 1000, 3000} into {0, 1000, 1000, 3000}. Without the doubled tick, the attach poll
    // would use up the call's start time and shift each later reading by one. The limit is
    // inclusive: with 2 s from tick 1000, a poll at 3000 still goes on and one at 3001 fails.
    if (ticks.size() >= 2) ticks.insert(ticks.begin() + 1, ticks[1]);
    // Refused cases list no ticks; the clock then gets a single 0 so that it is not built from an
    // empty list.
    kav::test::ScriptedClock clock(ticks.empty() ? std::vector<uint32_t>{0} : ticks);
    kav::test::StandIn init = Initialisation(c.wcdmaGroup, c.current, c.options);
    kav::test::Marker end("Test End");
    SequenceHarness h;
    HsdpaParams p = Defaults();
    // Enables the call test alone, which is why the script holds no open-loop exchange before the
    // registration. It is set before the case's change, so a case could still override it.
    p.SelectedOpenLoopTests = 0x18;
    c.change(p);
    const int index = RunCallSetup<HsdpaMeas>(h, init, end, BytesOf(p), c.script,
                                              {c.messages, c.callPassed, c.callExecuted, c.passed, c.failed});
    // The checks below read results and c.ticks[1]. The refused cases have an empty tick list, so
    // they must not get that far.
    if (index < 0) continue;
    const HsdpaMeas m = BlockAs<HsdpaMeas>(h.Meas(index));
    EXPECT_EQ(h.Link().CurrentSecAddress, kWcdma);
    EXPECT_EQ(h.Link().MsSubscriberId, "IMSI-001010123456789");
    // The IMEI is not requested and no serial number was known before, which leaves the
    // placeholder. A number that is already known would be kept, as the evaluation of step 31
    // shows.
    EXPECT_EQ(h.Link().MsSerialNumber, "NAN");
    const auto steps = kav::test::StepNumbers(h, index);
    for (int skipped : {8, 10, 12}) EXPECT_EQ(std::count(steps.begin(), steps.end(), skipped), 0) << skipped;
    // Also holds for the connection that timed out: the failure is counted, but the sequence still
    // reaches the fetch.
    EXPECT_EQ(steps.back(), 36);
    // Compares with the case's own list, not the padded copy, so the start must be the second
    // tick, 1000.
    EXPECT_EQ(m.CallStartTick, c.ticks[1]);
    // The expected power is 31 - 80 - 29 - (-50.6 - 5.23) = -22.17 dBm, and the window reaches 9
    // dB to either side of it.
    EXPECT_EQ(m.Call.Executed, 1);  // -30.5 dBm lies in -31.17 ... -13.17
  }
}

// Step 0 by the address of the WCDMA signalling group: any address above 0 is a group the call setup runs on.
TEST(HsdpaConnect, TheWcdmaGroupAtItsLowestAddresses) {
  const struct {
    int32_t address;
    int stepResult;
  } cases[] = {{1, 0}, {0, StepToTestEnd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    kav::test::ScopedDialogs host;
    HsdpaParams p = Defaults();
    SubModuleLink link;
    // The same address serves as the WCDMA group and as the current group, so the case with 0 is
    // refused for the address itself and not for a mismatch.
    kav::test::InstallGroups(link, {{SecAddrWCDMASig, c.address}}, c.address);
    link.TesterOptions = kWithHsdpa;
    link.StepNumber = 0;
    // The call returns true in both cases; a refusal shows only in StepResult, which sends the
    // sequence to its end.
    EXPECT_TRUE(Item().Item()->ExecuteTest(&link, &p));
    EXPECT_EQ(link.StepResult, c.stepResult);
  }
}

using Evaluated = kav::test::Evaluated<HsdpaParams, HsdpaMeas>;

// A step past the last one does nothing: no command, and the item stays done.
TEST(HsdpaConnect, AStepPastTheLastDoesNothing) {
  // 36 is the last step, so 37 is the nearest number beyond it, and 100 is one far off.
  for (int step : {37, 100}) {
    SCOPED_TRACE(step);
    HsdpaParams p = Defaults();
    SubModuleLink link;
    kav::test::InstallGroups(link, {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    link.StepNumber = step;
    // Set beforehand, so the last check proves that such a step does not clear the flag; starting
    // from false would not show that.
    link.ItemDone = true;
    EXPECT_TRUE(Item().Item()->ExecuteTest(&link, &p));
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_TRUE(link.ItemDone);
  }
}

// Test 1 with a P-CPICH of -5 dB: expected 31 - 80 - 29 - (-25 - 5) = -48 dBm, window -57 ... -39 dBm,
// both ends included.
TEST(HsdpaConnect, JudgesOpenLoopPower) {
  // The ends are tried 0.01 dB apart: -57 and -39 pass, -57.01 and -38.99 fail. An answer of a
  // single field, such as "-47", gets no verdict at all, even though the number lies inside the
  // window. ERR reads as 0, far outside this window, and so fails.
  const kav::test::OpenLoopJudgement cases[] = {
      {"-57,0", 1, 1, 1, 0, 0, false},    {"-39,0", 1, 1, 1, 0, 0, false},  {"-57.01,0", 0, 1, 0, 1, 0, false},
      {"-38.99,0", 0, 1, 0, 1, 0, false}, {"NAN,0", 0, 0xFF, 0, 0, 1, false}, {"NAN", 0, 0, 0, 0, 0, true},
      {"-47", 0, 0, 0, 0, 0, true},       {"ERR,0", 0, 1, 0, 1, 0, false},  {"-1e999,0", 0, 1, 0, 1, 0, false},
  };
  HsdpaParams p = Defaults();
  p.SelectedOpenLoopTests = 0x11;
  p.CpichLevel = -5.0;
  kav::test::ExpectRegistrationJudged<HsdpaParams, HsdpaMeas>(cases, p);
  // At -73 dBm the window is -9 to 9 dBm: a text judged as the 0 it reads as lies within, yet was never measured;
  // an infinity or an SCPI code lies outside and fails, as it reads.
  const kav::test::OpenLoopJudgement aroundZero[] = {
      {"0,0", 1, 1, 1, 0, 0, false},
      {"ERR,0", 0, 0xFF, 0, 0, 1, false},
      {",0", 0, 0xFF, 0, 0, 1, false},
      {"-1e999,0", 0, 1, 0, 1, 0, false},
      {"1e999,0", 0, 1, 0, 1, 0, false},
      {"9.91E37,0", 0, 1, 0, 1, 0, false},
      {"-9.9E37,0", 0, 1, 0, 1, 0, false},
      {"NAN,0", 0, 0xFF, 0, 0, 1, false},
  };
  // Moves the expectation to 31 - 80 - 29 - (-73 - 5) = 0 dBm, the one place where a text read as
  // 0 would pass. The block keeps this power for the stored values checked below.
  p.OpenLoopBsPower[0] = -73.0;
  kav::test::ExpectRegistrationJudged<HsdpaParams, HsdpaMeas>(aroundZero, p);
  // A text or an infinity is judged as the 0 it reads as and stored as no number; "NAN" leaves the value.
  const struct {
    const char* answer;
    double value;
  } stored[] = {{"ERR,0", kav::kNoNumber}, {"-1e999,0", kav::kNoNumber}, {"9.91E37,0", kav::kNoNumber}, {"NAN,0", -47.0}};
  for (const auto& c : stored) {
    SCOPED_TRACE(c.answer);
    Evaluated e{p, {}, {}};
    // A recognisable value set beforehand: it tells an answer that leaves the field alone from one
    // that stores something.
    e.m.Registration[0].Value = -47.0;
    Evaluate(e, 18, c.answer);
    // kNoNumber is compared with plain equality, so it has to be an ordinary value that equals
    // itself and not a floating-point NaN.
    EXPECT_EQ(e.m.Registration[0].Value, c.value);
  }
}

// The single evaluations: read-backs, connector, band, waits, identities.
TEST(HsdpaConnect, Evaluations) {
  const struct {
    const char* name;
    int step;
    std::function<void(HsdpaParams&)> change;
    const char* answer;
    std::function<void(const Evaluated&)> check;
  } cases[] = {
      {"equal interference skips step 8", 7, [](HsdpaParams&) {}, "-80",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepNumber, 8); }},
      {"different: step 8 sets it", 7, [](HsdpaParams&) {}, "-85.5",
       [](const Evaluated& e) {
         // The sequence goes on with the number after StepNumber. Leaving 7 leads to step 8, which
         // sends the block's value, while the 8 expected for equal values leads straight to step
         // 9.
         EXPECT_EQ(e.link.StepNumber, 7);
         EXPECT_EQ(e.p.UplinkInterference, -80.0);
       }},
      {"repeated call setup takes the cell's value", 7, [](HsdpaParams& p) { p.ExcludeCodeSetting = 0x10; }, "-85.5",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.StepNumber, 8);
         // Under a repeated call setup the cell stays as it is, so the block adopts the tester's
         // -85.5 in place of its own -80, and the setting step is skipped. The later window then
         // rests on what the tester really uses.
         EXPECT_EQ(e.p.UplinkInterference, -85.5);
       }},
      {"a text is no 0: step 8 sets it", 7, [](HsdpaParams& p) { p.UplinkInterference = 0.0; }, "ERR",
       [](const Evaluated& e) {
         // The block holds 0.0 and ERR reads as 0, so comparing the numbers alone would call them
         // equal and skip the setting step. The answer has to be recognised as a text first.
         EXPECT_EQ(e.link.StepNumber, 7);
         EXPECT_EQ(e.p.UplinkInterference, 0.0);
       }},
      {"repeated call setup keeps its value for a text", 9, [](HsdpaParams& p) { p.ExcludeCodeSetting = 0x10; }, "ERR",
       [](const Evaluated& e) {
         // Skips the setting step just as for a good answer, but without adopting the 0 that the
         // text reads as.
         EXPECT_EQ(e.link.StepNumber, 10);
         EXPECT_EQ(e.p.ConstantValue, -29.0);
       }},
      {"repeated call setup keeps its value for no number", 11, [](HsdpaParams& p) { p.ExcludeCodeSetting = 0x10; },
       "NAN",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.StepNumber, 12);
         EXPECT_EQ(e.p.ReportedCpichPower, 31.0);
       }},
      {"the tester on the band: no band command", 2, [](HsdpaParams&) {}, "OB1",
       [](const Evaluated&) { EXPECT_EQ(StepCommands(3, [](HsdpaParams&) {})[0], "8;CONF:NETW:PSW:DOM ON"); }},
      {"the tester on another band", 2, [](HsdpaParams&) {}, "OB2",
       [](const Evaluated&) { EXPECT_EQ(StepCommands(3, [](HsdpaParams&) {})[0], "8;CONF:NETW:OBAN OB1"); }},
      {"not registered: polled", 28, [](HsdpaParams&) {}, "SYNC",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.StepResult, StepRepeat);
         EXPECT_EQ(e.link.StepDelay, 100);
       }},
      {"not attached: polled", 32, [](HsdpaParams&) {}, "REG",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepResult, StepRepeat); }},
      {"attached", 32, [](HsdpaParams&) {}, "ATT", [](const Evaluated& e) { EXPECT_EQ(e.link.StepResult, 0); }},
      {"measurement not ready: repeated", 17, [](HsdpaParams& p) { p.SelectedOpenLoopTests = 0x11; }, "RUN",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepResult, StepRepeat); }},
      {"ready", 17, [](HsdpaParams& p) { p.SelectedOpenLoopTests = 0x11; }, "OLP RDY",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepResult, 0); }},
      {"IMEI not requested keeps an earlier serial number", 31, [](HsdpaParams&) {}, "",
       [](const Evaluated& e) {
         // The results of this run get the placeholder, while the link keeps the number an earlier
         // item found: the two are written separately.
         EXPECT_STREQ(e.m.SerialNumber, "NAN");
         EXPECT_EQ(e.link.MsSerialNumber, "35391805-000017");
       }},
      {"IMEI as answered", 31, [](HsdpaParams& p) { p.ImeiRequest = 1; }, "\"353918050000179\"",
       [](const Evaluated& e) {
         // The tester's answer comes in quotes; they must be gone in both places.
         EXPECT_STREQ(e.m.SerialNumber, "353918050000179");
         EXPECT_EQ(e.link.MsSerialNumber, "353918050000179");
       }},
      {"a subscriber type cut to 11 characters", 29, [](HsdpaParams&) {}, "\"IMSI-IMSI-IMSI\"",
       [](const Evaluated& e) { EXPECT_STREQ(e.m.SubscriberType, "IMSI-IMSI-I"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScriptedClock clock({0, 10});
    Evaluated e{Defaults(), {}, {}};
    // Set for each case before the evaluation, so that step 31 has an earlier serial number it
    // could wrongly overwrite.
    e.link.MsSerialNumber = "35391805-000017";
    c.change(e.p);
    // The band answered in step 2 is kept outside `e`: the two band cases then call StepCommands,
    // which is not given `e`, and still find the band command dropped for OB1 and sent for OB2.
    Evaluate(e, c.step, c.answer);
    c.check(e);
  }
}

TEST(HsdpaConnect, Demo) {
  kav::test::StandIn init = Initialisation(kWcdma, 0, kWithHsdpa);
  HsdpaParams p = Defaults();
  p.ImeiRequest = 1;
  // All five bits: the enable bit, the three registration tests and the call test, so each result
  // checked below must have been filled.
  p.SelectedOpenLoopTests = 0x1F;
  const HsdpaMeas m = RunDemoCallSetup<HsdpaMeas>(init, BytesOf(p), "12345678");
  EXPECT_EQ(m.CallTestPassed, 1);
  for (const auto& r : m.Registration) EXPECT_EQ(r.Executed, 1);
  EXPECT_EQ(m.Call.Executed, 1);
  // The demo value has to lie in the same window as a real answer at the default levels, -22.17
  // dBm with 9 dB to either side.
  EXPECT_GE(m.Call.Value, -31.17);
  EXPECT_LE(m.Call.Value, -13.17);
}

TEST(HsdpaConnect, Report) {
  // These three lines open the report in each case, run or not, and also under a repeated call
  // setup that did not send the levels itself.
  const std::vector<std::string> cell = {
      "Operating Band I, Channel DL/UL 10562/9613, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
      "P-CPICH: -5.23 dB, P-SCH: -10.23 dB, S-SCH: -10.23 dB, P-CCPCH: -7.23 dB, S-CCPCH: -7.23 dB",
      "PICH: -10.23 dB, AICH -10.23 dB, DPDCH (Code 6): -12.23 dB, DPCCH/DPDCH Offset 0.00 dB"};
  const struct {
    const char* name;
    std::function<void(HsdpaParams&, HsdpaMeas&)> change;
    std::vector<std::string> texts;  // after the three cell lines
  } cases[] = {
      {"defaults, not run", [](HsdpaParams&, HsdpaMeas&) {},
       {"MCC 1, MNC 1, LAC 1 CallType SRB 3.4 kbps + HSDPA, Test Loop Mode 2", "Call to Mobile:", "not performed",
        "Reported CPICH Power: 31.00 dBm, UL Interference: -80.00 dB, Constant Value: -29.00 dB",
        "Open Loop Power (Call Process):", "@ -50.60 dBm", "-31.17 dBm", "-13.17 dBm", "not performed"}},
      {"repeated call setup: the call line alone; a timed-out connection with a long identity",
       [](HsdpaParams& p, HsdpaMeas& m) {
         p.ExcludeCodeSetting = 0x10;
         p.CallMode = 1;
         p.UplinkCrc = 1;
         // Selects the registration tests too, yet only the call's lines are expected, since a
         // repeated call setup does not perform them. The line with the reported CPICH power drops
         // out as well.
         p.SelectedOpenLoopTests = 0x1F;
         // Executed but not passed, as the block starts from zeros: this is what prints "failed"
         // in place of "not performed".
         m.CallTestExecuted = 1;
         kav::CopyToField(m.SubscriberType, "IMSI");
         // The line is cut at 254 characters: "IMSI: " takes 6, which leaves room for 248 of the
         // 255 digits.
         kav::CopyToField(m.SubscriberId, std::string(255, '1'));
         // The placeholder must not be printed, so the expected texts have no serial number line.
         kav::CopyToField(m.SerialNumber, "NAN");
         m.Call = {-20.0, 1, 1, {}};
       },
       {"MCC 1, MNC 1, LAC 1 CallType RMC 12.2 kbps + HSPA, Test Loop Mode 2, Uplink CRC",
        "IMSI: " + std::string(248, '1'), "Call to Mobile:", "failed", "Open Loop Power (Call Process):",
        "@ -50.60 dBm", "-31.17 dBm", "-13.17 dBm", "-20.00 dBm"}},
      {"a bearer outside the list names none", [](HsdpaParams& p, HsdpaMeas&) {
         // The line still appears with its "CallType " label, followed by neither a bearer nor the
         // test loop.
         p.CallMode = 5;
         p.SelectedOpenLoopTests = 0;
       },
       {"MCC 1, MNC 1, LAC 1 CallType ", "Call to Mobile:", "not performed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HsdpaParams p = Defaults();
    HsdpaMeas m{};
    c.change(p, m);
    SequenceHarness h;
    const int index = h.Add(Item(), BytesOf(p));
    // The results are written into the harness directly and no step is run, so the report is
    // judged on exactly this block.
    h.Meas(index) = BytesOf(m);
    std::vector<std::string> expected = cell;
    expected.insert(expected.end(), c.texts.begin(), c.texts.end());
    EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), expected);
  }
}

// The dialogs, scripted: each case runs dialog 7011 and the sub-dialogs its script opens.
TEST(HsdpaConnect, Dialogs) {
  using Script = std::function<int(kav::dlg::DialogSession&)>;
  const struct {
    const char* name;
    // One script per dialog, in the order the dialogs open. A click that opens a sub-dialog runs
    // the next script before the first one goes on.
    std::vector<Script> scripts;
    std::function<void(HsdpaParams&)> expect;  // null: the block stays as it was
  } cases[] = {
      {"defaults pass: frequencies, the two HSDPA bearers, masks rebuilt",
       {[](kav::dlg::DialogSession& s) {
         // The channel number counts in steps of 0.2 MHz: 10562 / 5 = 2112.4.
         EXPECT_EQ(s.GetText(7015), "2112.4");
         EXPECT_EQ(s.GetSelection(1002), 0);
         EXPECT_EQ(s.GetText(1002), "SRB 3.4 kbps + HSDPA");
         EXPECT_FALSE(s.IsEnabled(20025));
         EXPECT_FALSE(s.IsEnabled(1017));
         s.Select(1002, 1);
         // 1010 is the OK button of the main dialog; the sub-dialogs close with the usual IDOK.
         s.Click(1010);
         return s.Result();
       }},
       [](HsdpaParams& p) { p.CallMode = 1; }},
      {"HS-PDSCH over the budget refuses OK until lowered",
       {[](kav::dlg::DialogSession& s) {
         // Only 0.03 dB above the default of -5.23, which OK accepts in the case above: the levels
         // leave almost no room.
         s.SetText(20026, "-5.2");
         EXPECT_TRUE(s.IsVisible(1012));
         s.Click(1010);
         // OK does nothing while the warning shows, so the dialog is still open for the
         // correction.
         EXPECT_FALSE(s.Ended());
         s.SetText(20026, "-5.");
         EXPECT_TRUE(s.IsVisible(1012)) << "a number being typed is not checked";
         s.SetText(20026, "-6");
         EXPECT_FALSE(s.IsVisible(1012));
         s.Click(1010);
         return s.Result();
       }},
       [](HsdpaParams& p) { p.HsPdschLevel = -6.0; }},
      {"code and level enabling",
       {[](kav::dlg::DialogSession& s) {
         s.SetCheck(1026, false);
         EXPECT_TRUE(s.IsEnabled(20025));
         EXPECT_FALSE(s.IsEnabled(7030));
         s.SetCheck(1024, false);
         EXPECT_TRUE(s.IsEnabled(7030));
         // Confirms that the field is free before 1025 is ticked, so that the lock checked
         // afterwards is due to that box.
         EXPECT_TRUE(s.IsEnabled(7025));
         // 1025 is the box for the repeated call setup. It locks levels whose own boxes would
         // leave them free.
         s.SetCheck(1025, true);
         EXPECT_FALSE(s.IsEnabled(7025));
         EXPECT_FALSE(s.IsEnabled(7027));
         EXPECT_FALSE(s.IsEnabled(1020));
         s.SetCheck(1018, false);
         s.SetCheck(1022, false);
         EXPECT_TRUE(s.IsEnabled(1017));
         // Cancel must undo all the ticks above: with no expectation given, the block is compared
         // unchanged, its extra mask bits included.
         s.Click(kav::IDCANCEL);
         return s.Result();
       }},
       nullptr},
      {"the UE identity: AAAA, a fifth digit, a letter beyond F, emptied refuses OK, 1ab stored",
       {[](kav::dlg::DialogSession& s) {
          s.Click(20008);
          s.Click(1010);
          return s.Result();
        },
        [](kav::dlg::DialogSession& s) {
          // The channel and gain frames its resource names; the CQI settings stand between them, in none.
          EXPECT_EQ(kav::test::FramesOf(s),
                    "20022:HS-SCCH 20016:HS-SCCH 20021:HS-PDSCH 20023:HS-PDSCH 20001:- 20004:- 20000:- 20005:- "
                    "20002:- 20003:- 20008:- 20007:- 20006:- 20009:- 20010:- 20015:Gain Factors "
                    "20017:Gain Factors 20018:Gain Factors 20019:Gain Factors 20020:Gain Factors");
          EXPECT_EQ(s.GetText(20022), "AAAA");
          // An edit that breaks a rule puts the whole previous text back; it does not trim the new
          // one.
          s.SetText(20022, "AAAAB");
          EXPECT_EQ(s.GetText(20022), "AAAA");
          s.SetText(20022, "AAG");
          EXPECT_EQ(s.GetText(20022), "AAAA");
          // Emptying the field is allowed while typing, as it may be the start of a new entry;
          // only OK insists on a value.
          s.SetText(20022, "");
          s.Click(kav::IDOK);
          EXPECT_FALSE(s.Ended());
          // Small letters are accepted, and the text is read as hexadecimal: 1ab is stored as
          // 0x1AB.
          s.SetText(20022, "1ab");
          s.Select(20007, 10);
          s.Click(kav::IDOK);
          return s.Result();
        }},
       [](HsdpaParams& p) {
         p.HsScchUeId = 0x1AB;
         p.ForceNackMode = 10;
       }},
      {"the primary scrambling code stays within 1FF; locked with a repeated call setup",
       {[](kav::dlg::DialogSession& s) {
          s.Click(1016);
          s.SetCheck(1025, true);
          // Opens the same sub-dialog a second time, now with the box ticked but not yet stored,
          // so the lock has to follow the running dialog and not the block.
          s.Click(1016);
          s.Click(1010);
          return s.Result();
        },
        [](kav::dlg::DialogSession& s) {
          EXPECT_TRUE(s.IsEnabled(7019));
          s.SetText(7019, "1FF");
          // 200 is one above the highest code 1FF, so the edit goes back to 1FF at once.
          s.SetText(7019, "200");
          EXPECT_EQ(s.GetText(7019), "1FF");
          // Control numbers belong to their dialog: here 7025 is the HSDPA scrambling code, while
          // in the main dialog the same number is a field the check boxes lock.
          s.SetText(7025, "F");
          // Unlike the scrambling code, a country code that is too large may be typed; it is OK
          // that refuses 1000 and accepts 999.
          s.SetText(1003, "1000");
          s.Click(kav::IDOK);
          EXPECT_FALSE(s.Ended());
          s.SetText(1003, "999");
          s.Click(kav::IDOK);
          return s.Result();
        },
        [](kav::dlg::DialogSession& s) {
          for (int id : {1005, 1003, 1004, 7019, 7024, 7031, 1006, 1007, 1014, 1013, 1008})
            EXPECT_FALSE(s.IsEnabled(id)) << id;
          for (int id : {7025, 25002, 7012, 7004, 7008, 1016}) EXPECT_TRUE(s.IsEnabled(id)) << id;
          s.Click(kav::IDOK);
          return s.Result();
        }},
       [](HsdpaParams& p) {
         p.PrimaryScramblingCode = 0x1FF;
         p.HsdpaSecondaryScramblingCode = 0xF;
         p.Mcc = 999;
         // The default 0x2F plus 0x10 from the ticked box.
         p.ExcludeCodeSetting = 0x3F;
       }},
      {"Cancel after a sub-dialog change keeps the block",
       {[](kav::dlg::DialogSession& s) {
          s.Click(1016);
          s.Click(kav::IDCANCEL);
          return s.Result();
        },
        [](kav::dlg::DialogSession& s) {
          // Sixteen valid digits, so the sub-dialog does accept its OK; the change is then lost
          // only through the Cancel of the main dialog.
          s.SetText(1007, "ABCDEF0123456789");
          s.SetText(7025, "3");
          s.Click(kav::IDOK);
          return s.Result();
        }},
       nullptr},
      {"a key half that is no hexadecimal number is refused",
       {[](kav::dlg::DialogSession& s) {
          s.Click(1016);
          s.Click(kav::IDCANCEL);
          return s.Result();
        },
        [](kav::dlg::DialogSession& s) {
          // The edit takes the text as typed, and the check comes with OK. A full run refuses the
          // same text in a stored block, so it does not reach the tester from there either.
          s.SetText(1006, "0','1';*RST;'");
          s.Click(kav::IDOK);
          EXPECT_FALSE(s.Ended());
          s.Click(kav::IDCANCEL);
          return s.Result();
        }},
       nullptr},
      {"the open-loop dialog shows test 1's expectation",
       {[](kav::dlg::DialogSession& s) {
          s.Click(1027);
          s.Click(kav::IDCANCEL);
          return s.Result();
        },
        [](kav::dlg::DialogSession& s) {
          // Test 1 uses its own power of -25 dBm: 31 - 80 - 29 - (-25 - 5.23) = -47.77 dBm.
          EXPECT_EQ(s.GetText(1012), "-47.77");
          // The pilot power alone: -25 dBm less 5.23 dB.
          EXPECT_EQ(s.GetText(1014), "-30.23");
          s.SetText(19005, "50.1");
          EXPECT_TRUE(s.IsVisible(1021));
          s.Click(kav::IDCANCEL);
          return s.Result();
        }},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs host;
    HsdpaParams p = Defaults();
    // Bits no box edits: OK rebuilds the masks without them.
    p.SelectedOpenLoopTests |= 0x100;
    p.ExcludeCodeSetting |= 0x40;
    // Copied after the extra bits are added, so a cancelled dialog has to leave them in place as
    // well.
    HsdpaParams expected = p;
    // Queued before the item is configured, because ConfigureTest runs the dialogs to their end
    // before it returns.
    for (const Script& script : c.scripts) host->QueueDialog(script);
    Item().Item()->ConfigureTest(&p);
    if (c.expect) {
      // Only cases that end with OK expect the masks cut down to the bits that have a box: 0x1F
      // for the tests, 0x3F for the codes. The case's own change comes after this and may set such
      // bits again.
      expected.SelectedOpenLoopTests &= 0x1F;
      expected.ExcludeCodeSetting &= 0x3F;
      c.expect(expected);
    }
    // Compares the complete block, so a field changed by accident fails the case even if its
    // script never looks at it.
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
  }
}

// Two lists whose stored value has no entry show none; OK stores their last entry.
TEST(HsdpaConnect, ListsWithoutAnEntryStoreTheirLast) {
  // The valid entries are 0 to 10 and 0 to 8. Values on both sides of each range must end at the
  // last entry, while {10, 8} and {0, 0} come back as they were.
  const struct {
    int32_t nack, cycle;
    int32_t storedNack, storedCycle;
  } cases[] = {{11, -1, 10, 8}, {-1, 9, 10, 8}, {10, 8, 10, 8}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nack << "," << c.cycle);
    kav::test::ScopedDialogs host;
    HsdpaParams p = Defaults();
    p.ForceNackMode = c.nack;
    p.CqiFeedbackCycle = c.cycle;
    // Only confirms the dialog without touching a list, so each changed value comes from showing
    // and storing alone.
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.ForceNackMode, c.storedNack);
    EXPECT_EQ(p.CqiFeedbackCycle, c.storedCycle);
  }
}

// The waits for the phone that no notice announces end by themselves: with the signalling on before the
// item (no switch-on notice) the registration (step 28) and the registration test's measurement (step 17)
// end 600 s after their first repeat as a failed call; while the switch-on notice asks the operator to
// act, they have no bound.
TEST(HsdpaConnect, WaitsNoNoticeAnnouncesEndAtTheSilentBound) {
  std::vector<kav::test::SilentWait> cases = kav::test::RegistrationSilentWaits();
  // The time runs from the first repeat at 1000: 601000 is exactly 600 s and still waits, 601001
  // is over. The attach has this bound after a freshly switched-on cell too.
  cases.insert(cases.end(), {
      {"attach: at the bound the wait goes on", true, 32, "DET", {1000, 601000}, false},
      {"attach: 1 ms over fails", true, 32, "NAN", {1000, 601001}, true},
      {"attach after a fresh cell: 1 ms over fails", false, 32, "DET", {1000, 601001}, true},
  });
  HsdpaParams p = Defaults();
  // Needed for the measurement wait of step 17, which is part of registration test 1.
  p.SelectedOpenLoopTests = 0x11;  // registration test 1
  kav::test::ExpectSilentWaitsBounded<HsdpaParams, HsdpaMeas>(cases, p, "J74");
}

}  // namespace
