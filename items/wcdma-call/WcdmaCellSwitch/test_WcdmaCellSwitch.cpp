// "WCDMA Handover" through the item harness: blocks and keys, groups, the GSM target cell, the handover wait, report and dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../common/WcdmaCallTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "WcdmaCellSwitchBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"

namespace {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::SequenceHarness;
using kav::test::Tester;
using namespace wcdmacellswitch;

// Checks the handover item at three levels: the commands of step 5 alone, whole sequences against
// a scripted tester, and the dialog driven by scripts. Each command starts with the address of its
// group, so "8;" marks the WCDMA side and "3;" or "6;" a GSM group, which shows where the item
// switches over. The cases start from the item's own defaults and change single fields. Expected
// commands are compared as complete lists, so an added, missing or moved command fails a test.
constexpr int kWcdma = 8;
constexpr int kGsm900 = 3, kGsm1800 = 4, kGsm400 = 6;

HandoverParams Defaults() { return kav::test::DefaultsAs<HandoverParams>(Item()); }

// Pins what saved files depend on: the block sizes, the keys with their order, and the defaults. A
// renamed or reordered row in the item's tables shows up here.
TEST(WcdmaCellSwitch, BlocksKeysAndDefaults) {
  EXPECT_EQ(Item().Name(), "WCDMA Handover");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 96);
  const HandoverParams d = Defaults();
  EXPECT_EQ(d.Network, 2);
  EXPECT_EQ(d.Connector, -1);
  EXPECT_EQ(d.ThreeDigitMnc, 1);
  // The calls below take the parameters as plain bytes, so the block is passed on as its 96-byte
  // image.
  std::vector<uint8_t> p = BytesOf(d);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 16);
  const auto saved = kav::test::SavedParams(Item(), p);
  ASSERT_EQ(saved.tags.size(), 21u);
  EXPECT_EQ(saved.tags.front(), "Network");
  EXPECT_EQ(saved.tags.back(), "MNC_Digits_Mode");
  EXPECT_EQ(saved["MCC"], "1");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(16, 0));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"Handover_Executed", "Handover_Passed", "Call_Starting_Time"}));
  // The common settings bring the attenuations only.
  const HandoverParams r = kav::test::AfterCommonSettings<HandoverParams>(p, 3, 1);
  EXPECT_EQ(r.AttenuationIn, 4.5);
  EXPECT_EQ(r.AttenuationOut, 5.5);
  EXPECT_EQ(r.Connector, -1);
}

// Step 5 by itself: the GSM cell on the target group.
std::vector<std::string> GsmCell(const std::function<void(HandoverParams&)>& change, const char* options) {
  // Calls the item directly on a bare link, without steps 0 to 4. "Connector" therefore keeps its
  // default of -1 unless the case changes it, and the losses then go to port 2.
  SubModuleLink link;
  kav::test::InstallGroups(link, {{SecAddrWCDMASig, kWcdma}, {SecAddrGSM900Sig, kGsm900}}, kWcdma);
  link.TesterOptions = options;
  HandoverParams p = Defaults();
  change(p);
  link.StepNumber = 5;
  Item().Item()->ExecuteTest(&link, &p);
  return link.TesterCommands;
}

// Covers the branches of the cell setup: support by option and value, the bit stream words,
// auxiliary or normal BCCH, the port, alerting and synchronisation. Each case spells out only the
// parts that vary; the identity and the tail are shared.
TEST(WcdmaCellSwitch, GsmTargetCell) {
  // Sent in every case, right after the support command if there is one.
  const std::vector<std::string> identity = {"3;CONF:NETW:IDEN:MCC 1", "3;CONF:NETW:IDEN:MNC:DIG 3",
                                             "3;CONF:NETW:IDEN:MNC 1", "3;CONF:NETW:IDEN:LAC 1"};
  const std::vector<std::string> tail = {"3;CONF:BSS:CHAN 62", "3;CONF:BSS:MSL:MTIM 3", "3;CONF:BSS:CSW:TCH:SSL:TIM 3",
                                         "3;CONF:MSS:MS:PCL 15", "3;CONF:BSS:LEV:UTIM -85.0"};
  const struct {
    const char* name;
    const char* options;
    std::function<void(HandoverParams&)> change;
    // The varying commands. They are named in the order of sending, but identity comes between
    // support and stream, and tail between bcch and loss.
    std::vector<std::string> support, stream, bcch, loss, end;
  } cases[] = {
      {"defaults, no J71/J72: no support; PR9 twice; tester's connector RF2", "H21,J74", [](HandoverParams&) {}, {},
       {"3;CONF:NETW:SMOD:BITS PR9", "3;CONF:RXQ:BITS PR9"}, {"3;CONF:BSS:CCH:CHAN 30", "3;CONF:BSS:CCH:LEV -85.0"},
       {"3;SENS:CORR:LOSS:INP2 0.0", "3;SENS:CORR:LOSS:OUTP2 0.0"},
       {"3;CONF:HAND:ALER NONE", "3;CONF:NETW:SMOD:STIM 0", "3;CONF:HAND:CSYN FSYN"}},
      {"J71: GPRS; loop; AuxTx; RF1; alerting, no synchronisation", "J71",
       [](HandoverParams& p) {
         p.NetworkSupport = 1;
         p.BitStream = 1;
         p.UseAuxTx = 1;
         p.Connector = 0;
         p.Alerting = 1;
         p.CellSynchronizationMode = 1;
         p.StartingTime = 600;
       },
       {"3;CONF:NETW:NSUP GGPR"}, {"3;CONF:NETW:SMOD:BITS LOOP"},
       {"3;CONF:BSS:CCH:AUXT:CHTY BCCH", "3;CONF:BSS:CCH:AUXT:CHAN 30", "3;CONF:BSS:CCH:AUXT:LEV -85.0"},
       {"3;SENS:CORR:LOSS:INP1 0.0", "3;SENS:CORR:LOSS:OUTP1 0.0"},
       {"3;CONF:HAND:ALER WGSM", "3;CONF:NETW:SMOD:STIM 600", "3;CONF:HAND:CSYN NSYN"}},
      {"J72: EGPRS; handset stream", "J72", [](HandoverParams& p) { p.NetworkSupport = 2, p.BitStream = 6; },
       {"3;CONF:NETW:NSUP GEGP"}, {"3;CONF:NETW:SMOD:BITS HAND"},
       {"3;CONF:BSS:CCH:CHAN 30", "3;CONF:BSS:CCH:LEV -85.0"},
       {"3;SENS:CORR:LOSS:INP2 0.0", "3;SENS:CORR:LOSS:OUTP2 0.0"},
       {"3;CONF:HAND:ALER NONE", "3;CONF:NETW:SMOD:STIM 0", "3;CONF:HAND:CSYN FSYN"}},
      {"J71 with a support outside the list; stream 0 and 7 are echo", "J71",
       [](HandoverParams& p) { p.NetworkSupport = 3, p.BitStream = 0; }, {}, {"3;CONF:NETW:SMOD:BITS ECHO"},
       {"3;CONF:BSS:CCH:CHAN 30", "3;CONF:BSS:CCH:LEV -85.0"},
       {"3;SENS:CORR:LOSS:INP2 0.0", "3;SENS:CORR:LOSS:OUTP2 0.0"},
       {"3;CONF:HAND:ALER NONE", "3;CONF:NETW:SMOD:STIM 0", "3;CONF:HAND:CSYN FSYN"}},
      {"PR16 for the receiver too", "", [](HandoverParams& p) { p.BitStream = 5; }, {},
       {"3;CONF:NETW:SMOD:BITS PR16", "3;CONF:RXQ:BITS PR16"}, {"3;CONF:BSS:CCH:CHAN 30", "3;CONF:BSS:CCH:LEV -85.0"},
       {"3;SENS:CORR:LOSS:INP2 0.0", "3;SENS:CORR:LOSS:OUTP2 0.0"},
       {"3;CONF:HAND:ALER NONE", "3;CONF:NETW:SMOD:STIM 0", "3;CONF:HAND:CSYN FSYN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the parts together in the order the item queues them. The comparison is on whole
    // vectors, so the order counts as much as the text.
    std::vector<std::string> expected = c.support;
    for (const auto* part : {&identity, &c.stream, &c.bcch, &tail, &c.loss, &c.end})
      expected.insert(expected.end(), part->begin(), part->end());
    EXPECT_EQ(GsmCell(c.change, c.options), expected);
  }
  // Seven is the first value past the stream table. With no options there is no support command,
  // so the four identity commands take entries 0 to 3 and the stream is entry 4.
  std::vector<std::string> seven = GsmCell([](HandoverParams& p) { p.BitStream = 7; }, "");
  EXPECT_EQ(seven[4], "3;CONF:NETW:SMOD:BITS ECHO");
}

// One full run: the groups and parameters it starts from, the clock and the tester's answers while
// it runs, and the messages, verdict, address and connector it must leave behind.
struct RunCase {
  const char* name;
  // The address that is current when the item starts; the item accepts only that of the WCDMA
  // group.
  int current;
  std::vector<std::pair<int, int>> groups;
  std::function<void(HandoverParams&)> change;
  std::vector<uint32_t> ticks;  // the evaluation of step 5, then the polls of step 7
  std::vector<Exchange> script;
  std::vector<std::string> messages;
  // Both 0 when the item stopped with a message, 1 and 0 when the handover failed, both 1 when it
  // passed.
  uint8_t executed, passed;
  int endAddress;
  // The stored connector after the run: 0 or 1 once the tester was asked, but still -1 if the item
  // stopped in step 0.
  int32_t connector;
};

// An exchange with the WCDMA group, whose address 8 is written out here; it must agree with
// kWcdma.
Exchange W(const std::string& command, const std::string& answer = {}) { return Tester("8;" + command, answer); }

// The exchanges of a run from step 2 on, for default parameters apart from the port and the
// target. The connector query of step 1 is not included, so cases that leave the connector open
// put it in front. Each entry of gsmStates answers one poll of step 7.
std::vector<Exchange> Handover(const std::vector<std::string>& gsmStates, const char* port = "RF2",
                               const char* target = "GSM900MSInterCell", int g = kGsm900) {
  const std::string a = std::to_string(g) + ";";
  std::vector<Exchange> s = {W("SIGN:STAT?", "CEST"), W("CONF:BSS:TPC:PTYP CLOP"), W("CONF:BSS:TPC:PSET SET1"),
                             W("CONF:UES:PCON:TPOW:VAL?", "-10.0"), W("CONF:NPOW:CONT 1,SING,NONE,NONE"),
                             W("READ:NPOW?", "-10.3,0")};
  // The loss commands need only the digit of the port: port + 2 skips the letters, so "RF2" gives
  // "INP2" and "OUTP2".
  for (const std::string& c :
       {std::string("CONF:NETW:IDEN:MCC 1"), std::string("CONF:NETW:IDEN:MNC:DIG 3"), std::string("CONF:NETW:IDEN:MNC 1"),
        std::string("CONF:NETW:IDEN:LAC 1"), std::string("CONF:NETW:SMOD:BITS PR9"), std::string("CONF:RXQ:BITS PR9"),
        std::string("CONF:BSS:CCH:CHAN 30"), std::string("CONF:BSS:CCH:LEV -85.0"), std::string("CONF:BSS:CHAN 62"),
        std::string("CONF:BSS:MSL:MTIM 3"), std::string("CONF:BSS:CSW:TCH:SSL:TIM 3"), std::string("CONF:MSS:MS:PCL 15"),
        std::string("CONF:BSS:LEV:UTIM -85.0"), "SENS:CORR:LOSS:INP" + std::string(port + 2) + " 0.0",
        "SENS:CORR:LOSS:OUTP" + std::string(port + 2) + " 0.0", std::string("CONF:HAND:ALER NONE"),
        std::string("CONF:NETW:SMOD:STIM 0"), std::string("CONF:HAND:CSYN FSYN")})
    s.push_back(Tester(a + c));
  // Both commands still carry the WCDMA address although the GSM cell is already set up; only the
  // polls after them go to the GSM group.
  s.push_back(W(std::string("CONF:HAND:TARG '") + target + "'"));
  s.push_back(W("PROC:SIGN:ACT HAND"));
  for (const std::string& state : gsmStates) s.push_back(Tester(a + "SIGN:STAT?", state));
  return s;
}

TEST(WcdmaCellSwitch, Runs) {
  const std::string noOption = "This testitem requires an option, which was not installed on the Dorn!";
  const std::string wrong = "This testItem does not support the current instrument state!";
  // GSM 1800 is entered with -1, which means not installed; a case that picks network 3 with these
  // groups must stop with the option message.
  const std::vector<std::pair<int, int>> installed = {
      {SecAddrWCDMASig, kWcdma}, {SecAddrGSM900Sig, kGsm900}, {SecAddrGSM1800Sig, -1}, {SecAddrGSM400Sig, kGsm400}};
  // In the timed cases the wait starts at 1000 ms. At 21000 ms exactly 20 s have passed and the
  // item still polls again, so a "CEST" then passes; at 21001 ms a "SYNC" fails. The clock is not
  // read for a poll that answers "CEST", so the ticks can be fewer than the polls.
  const RunCase cases[] = {
      {"connected at once; the tester's connector read", kWcdma, installed, [](HandoverParams&) {}, {0},
       std::vector<Exchange>{W("INP:STAT?", "RF2")} + Handover({"CEST"}), {}, 1, 1, kGsm900, 1},
      {"connected at 20 s", kWcdma, installed, [](HandoverParams& p) { p.Connector = 0; }, {1000, 21000},
       Handover({"SYNC", "CEST"}, "RF1"), {}, 1, 1, kGsm900, 0},
      {"1 ms over 20 s: failed, the call stays in the GSM group", kWcdma, installed,
       [](HandoverParams& p) { p.Connector = 0; }, {1000, 21000, 21001}, Handover({"SYNC", "SYNC"}, "RF1"), {}, 1, 0,
       kGsm900, 0},
      {"RF1 read from the tester", kWcdma, installed, [](HandoverParams&) {}, {0},
       std::vector<Exchange>{W("INP:STAT?", "RF1")} + Handover({"CEST"}, "RF1"), {}, 1, 1, kGsm900, 0},
      {"GSM 400 has its target cell", kWcdma, installed, [](HandoverParams& p) { p.Network = 0, p.Connector = 1; },
       {0}, Handover({"CEST"}, "RF2", "GSM400MSInterCell", kGsm400), {}, 1, 1, kGsm400, 1},
      {"no call", kWcdma, installed, [](HandoverParams& p) { p.Connector = 1; }, {0},
       {W("SIGN:STAT?", "SYNC")}, {"The Dorn must be in call state to perform this testitem !"}, 0, 0, kWcdma, 1},
      {"a GSM group at address 0 is installed: the call goes there", kWcdma,
       {{SecAddrWCDMASig, kWcdma}, {SecAddrGSM1800Sig, 0}}, [](HandoverParams& p) { p.Network = 3, p.Connector = 1; },
       {0}, Handover({"CEST"}, "RF2", "GSM1800MSInterCell", 0), {}, 1, 1, 0, 1},
      {"the target group not installed", kWcdma, installed, [](HandoverParams& p) { p.Network = 3; }, {0}, {},
       {noOption}, 0, 0, kWcdma, -1},
      {"a network outside 0 to 4", kWcdma, installed, [](HandoverParams& p) { p.Network = 5; }, {0}, {}, {noOption}, 0,
       0, kWcdma, -1},
      {"not on the WCDMA call", kGsm900, installed, [](HandoverParams&) {}, {0}, {}, {wrong}, 0, 0, kGsm900, -1},
      {"a WCDMA group at address 0 is none, even with no group current", 0,
       {{SecAddrWCDMASig, 0}, {SecAddrGSM900Sig, kGsm900}}, [](HandoverParams&) {}, {0}, {}, {wrong}, 0, 0, 0, -1},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Supplies the listed ticks in place of real time, so the 20 s limit can be tested to the
    // millisecond without waiting.
    kav::test::ScriptedClock clock(c.ticks);
    auto init = kav::test::GroupsStandIn("Call Setup", c.groups, c.current);
    kav::test::Marker end("Test End");
    SequenceHarness h;
    h.Add(&init, nullptr, {});
    HandoverParams p = Defaults();
    c.change(p);
    const int index = h.Add(Item(), BytesOf(p));
    h.Add(&end, nullptr, {});
    // The commands must match this script. For the cases stopped in step 0 it is empty, which
    // means the item may not send anything.
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<std::string> messages;
    for (const auto& shown : h.Dialogs().Log()) messages.push_back(shown.text);
    EXPECT_EQ(messages, c.messages);
    const HandoverMeas m = BlockAs<HandoverMeas>(h.Meas(index));
    EXPECT_EQ(m.HandoverExecuted, c.executed);
    EXPECT_EQ(m.HandoverPassed, c.passed);
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    // One failure for a handover that was carried out but not passed (1 - 0), none for a pass (1 -
    // 1) or for an item that stopped without a verdict (0 - 0).
    EXPECT_EQ(h.Link().FailedCount, c.executed - c.passed);
    // After a handover, passed or failed, the GSM group is current; an item stopped earlier leaves
    // the address as it found it.
    EXPECT_EQ(h.Link().CurrentSecAddress, c.endAddress);
    EXPECT_EQ(BlockAs<HandoverParams>(h.Params(index)).Connector, c.connector);
    // The sequence reaches its end in each case, also after the item stopped itself with a
    // message.
    EXPECT_EQ(end.runs, 1);
  }
}

// In demo mode no exchange is scripted, yet the item passes. The report is then drawn from the
// same run and must hold the cell line, the test name and the verdict.
TEST(WcdmaCellSwitch, DemoAndReport) {
  auto init = kav::test::GroupsStandIn("Call Setup", {{SecAddrWCDMASig, kWcdma}, {SecAddrGSM900Sig, kGsm900}}, kWcdma);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&init, nullptr, {});
  const int index = h.Add(Item(), BytesOf(Defaults()));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(BlockAs<HandoverMeas>(h.Meas(index)).HandoverPassed, 1);
  EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()),
            (std::vector<std::string>{
                "Network: GSM 900, BCCH Channel / Level: 30 / -85.0 dBm, TCH Channel / Level: 62 / -85.0 dBm, "
                "Support GSM, PCL: 15",
                "Handover to GSM:", "passed"}));
}

// The heading names the band and the support of each list's first and last entry, and none outside the lists.
TEST(WcdmaCellSwitch, TheHeadingNamesBandAndSupport) {
  // The first two columns are the stored values, the last two the texts expected for them. Both
  // values outside their lists, below and above, must leave an empty name while the rest of the
  // line stays.
  const struct {
    int32_t network, support;
    const char *band, *named;
  } cases[] = {{0, 2, "GSM 400", "EGPRS"}, {4, 0, "GSM 1900", "GSM"}, {1, 1, "GSM 850", "GPRS"},
               {-1, -1, "", ""},            {5, 3, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.network);
    HandoverParams p = Defaults();
    p.Network = c.network;
    p.NetworkSupport = c.support;
    SequenceHarness h;
    const int index = h.Add(Item(), BytesOf(p));
    // The item is not run here. An all-zero measurement block is put in its place, as the heading
    // depends on the parameters alone.
    h.Meas(index) = BytesOf(HandoverMeas{});
    const auto texts = kav::test::ReportTexts(h.DrawReport());
    ASSERT_FALSE(texts.empty());
    // Only the first text is compared; what follows belongs to the verdict.
    EXPECT_EQ(texts[0], std::string("Network: ") + c.band +
                            ", BCCH Channel / Level: 30 / -85.0 dBm, TCH Channel / Level: 62 / -85.0 dBm, Support " +
                            c.named + ", PCL: 15");
  }
}

// Each case opens the dialog on the defaults with the given connector, plays its script, and
// compares the block with what the script should have changed. The controls are addressed by their
// numeric ids, which must agree with the constants in the item.
TEST(WcdmaCellSwitch, Dialog) {
  const struct {
    const char* name;
    int32_t connector;
    std::function<void(kav::dlg::DialogSession&)> script;
    std::function<void(HandoverParams&)> expect;  // null: unchanged
  } cases[] = {
      {"keep the connector, then RF2", -1,
       [](kav::dlg::DialogSession& s) {
         // A stored -1 opens with the box ticked and the radio buttons disabled; they can be
         // chosen from only after unticking it.
         EXPECT_TRUE(s.GetCheck(13000));
         EXPECT_FALSE(s.IsEnabled(11007));
         s.SetCheck(13000, false);
         EXPECT_TRUE(s.IsEnabled(11007));
         s.Select(11007, 1);
         s.Click(kav::IDOK);
       },
       [](HandoverParams& p) { p.Connector = 1; }},
      {"RF1 kept as the tester's", 0,
       [](kav::dlg::DialogSession& s) {
         EXPECT_FALSE(s.GetCheck(13000));
         // Ticking the box must replace the stored RF1 by -1, although no radio button was
         // touched.
         s.SetCheck(13000, true);
         s.Click(kav::IDOK);
       },
       [](HandoverParams& p) { p.Connector = -1; }},
      {"ranges: channel 1024, level -34.9, MCC 1000, LAC 65536 refused; the limits taken", 1,
       [](kav::dlg::DialogSession& s) {
         EXPECT_EQ(s.GetText(7000), "GSM 900");
         // Each entry is a control, a value just outside its range or well beyond it, and the
         // limit that must be taken. The 65537 for the MNC would become 1 if cut to 16 bits and
         // then look valid, so its refusal shows that the full number is checked; the same holds
         // for 65536 and the LAC.
         for (const auto& [id, bad, good] : {std::tuple{7001, "1024", "1023"}, std::tuple{7006, "-34.9", "-35"},
                                             std::tuple{7008, "-150.1", "-150"}, std::tuple{10041, "1000", "999"},
                                             std::tuple{10040, "65537", "999"}, std::tuple{10042, "65536", "65535"},
                                             std::tuple{7003, "601", "600"}, std::tuple{7009, "50.1", "50"}}) {
           s.SetText(id, bad);
           // OK must leave the dialog open. The fields before this one have already been put
           // right, so the refusal can only come from the current one.
           s.Click(kav::IDOK);
           EXPECT_FALSE(s.Ended()) << id;
           s.SetText(id, good);
         }
         // Entry 3 of the list is GSM1800, and its value is 3 as well.
         s.Select(7000, 3);
         s.Click(kav::IDOK);
       },
       [](HandoverParams& p) {
         p.BcchChannel = 1023, p.BcchLevel = -35.0, p.TchLevel = -150.0, p.Mcc = 999, p.Mnc = 999, p.Lac = 65535;
         p.StartingTime = 600, p.AttenuationIn = 50.0, p.Network = 3;
       }},
      {"Cancel", 1,
       [](kav::dlg::DialogSession& s) {
         // A valid channel is typed first, so the test shows that Cancel drops even an edit that
         // OK would have taken.
         s.SetText(7001, "5");
         s.Click(kav::IDCANCEL);
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandoverParams p = Defaults();
    p.Connector = c.connector;
    // Copied after the connector is set, so a case without an expect function demands the block
    // exactly as it went in.
    HandoverParams expected = p;
    if (c.expect) c.expect(expected);
    kav::test::wcdmacall::ConfigureWithScript(p, c.script);
    // Compares all 96 bytes, padding members included, so a control that writes to a wrong offset
    // or beyond its member is noticed too.
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
  }
}

}  // namespace
