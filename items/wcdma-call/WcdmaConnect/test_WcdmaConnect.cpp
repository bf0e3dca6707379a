// "WCDMA Call Setup" through the item harness: blocks and keys, function groups, commands per step, waits, identities, path loss, open loop, report, dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../common/WcdmaCallTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "WcdmaConnectBlocks.h"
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
using namespace wcdmaconnect;
using namespace kav::test::wcdmacall;

ConnectParams Defaults() { return kav::test::DefaultsAs<ConnectParams>(Item()); }

const std::string kKey = DefaultKey();

// Steps 2 to 6 with the defaults from no function group (connector RF2, band already OB1).
std::vector<Exchange> CellScript() {
  return ConnectorAndLossScript() + std::vector<Exchange>{
          W("CONF:NETW:PSW:DOM OFF"), W("CONF:BSS:DCH:TYPE RMC"), W("CONF:BSS:DCH:RMC:RTYP 12.2"),
          W("CONF:BSS:DCH:SRAB:SRB K2_5"), W("CONF:BSS:DCH:RMC:SDTC PR9"), W("CONF:BSS:DCH:RMC:TMOD MODE2"),
          W("CONF:BSS:DCH:RMC:UCRC OFF"), W("CONF:BSS:TPC:MODE ALG1"), W("CONF:BSS:TPC:SSIZ 1"),
          W("CONF:NETW:IDEN:MCC 1"), W("CONF:NETW:IDEN:MNC 1"), W("CONF:NETW:IDEN:LAC 1"), W("CONF:NETW:REQ:SEC ON"),
          W("CONF:NETW:REQ:AUTH ON"), W("CONF:NETW:REQ:SKEY " + kKey), W("CONF:NETW:REQ:TTIM 1"),
          W("CONF:NETW:REQ:T31T 3"), W("CONF:NETW:REQ:OST 4"), W("CONF:NETW:REQ:IMEI OFF"),
          W("CONF:NETW:REQ:RRCC OFF"), W("CONF:NETW:RAC:DRXC 6"), W("CONF:BSS:LREF OPOW"), W("CONF:BSS:OPOW -50.60"),
          W("CONF:BSS:PHYS:LEV:CPIC:PRIM -3.30"), W("CONF:BSS:PHYS:LEV:SCH:PRIM -8.30"),
          W("CONF:BSS:PHYS:LEV:SCH:SEC -8.30"), W("CONF:BSS:PHYS:LEV:CCPC:PRIM -5.30"),
          W("CONF:BSS:PHYS:LEV:CCPC:SEC -5.30"), W("CONF:BSS:PHYS:LEV:PICH -8.30"), W("CONF:BSS:PHYS:LEV:AICH -8.30"),
          W("CONF:BSS:PHYS:LEV:DPDC -10.30"), W("CONF:BSS:PHYS:DPCH:POFF 0.00"),
          W("CONF:BSS:CHAN 10562 CH"), W("CONF:BSS:SCOD:PRIM #H9"), W("CONF:BSS:SCOD:SEC #H0"),
          W("CONF:UES:SCOD:SEC #H0"), W("LEV:MODE AUT"), W("CONF:BSS:TPC:PTYP CLOP")};
}

// Steps 7 to 14 (and 15 to 27 with registration test 1): the tester already holds the block's open-loop
// values, then the cell goes on.
std::vector<Exchange> OpenLoopAndSignallingOn(bool registrationTest = false) {
  std::vector<Exchange> s = OpenLoopValuesHeld();
  if (registrationTest)
    s = s + std::vector<Exchange>{W("CONF:NETW:RAC:PRE:MCYC MAX"), W("CONF:NETW:RAC:PRE:SSIZ MIN"),
                                  W("CONF:NETW:RAC:PRE:MRET MAX"), W("CONF:NETW:RAC:PRE:ACK NEG")};
  s.push_back(W("PROC:SIGN:ACT SON;*OPC?", "1"));
  if (registrationTest)
    s = s + std::vector<Exchange>{W("CONF:BSS:OPOW -25.00;*OPC?", "1"), W("INIT:OLP"),
                                  W("FETC:OLP:STAT?", "RUN"), W("FETC:OLP:STAT?", "RUN"),
                                  W("FETC:OLP:STAT?", "RDY"), W("FETC:OLP?", "-40.70,0"),
                                  W("CONF:BSS:OPOW -50.60"), W("CONF:NETW:RAC:PRE:ACK POS;*OPC?", "1")};
  return s;
}

// Steps 28 to 38 with the defaults: registered after one poll, identity, call test, call to the phone.
std::vector<Exchange> RegistrationAndCall(std::vector<std::string> callStates = {"CEST"}, bool callTest = true) {
  std::vector<Exchange> s = RegisteredAndIdentified();
  if (callTest) s.push_back(W("INIT:OLP;*OPC?", "1"));
  s.push_back(W("PROC:SIGN:ACT CTM;*OPC?", "1"));
  for (const std::string& state : callStates) s.push_back(W("SIGN:STAT?", state));
  if (callTest) s.push_back(W("FETC:OLP?", "-20.50,0"));
  s.push_back(W("SIGN:DNUM?", "\"\""));
  s.push_back(W("SIGN:CNUM?", "0"));
  return s;
}

TEST(WcdmaConnect, BlocksKeysAndDefaults) {
  EXPECT_EQ(Item().Name(), "WCDMA Call Setup");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 392);
  std::vector<uint8_t> p(392, 0);
  p[offsetof(ConnectParams, ImeiRequest)] = 1;
  Item().Item()->LoadDefaults(p.data());
  const ConnectParams d = BlockAs<ConnectParams>(p);
  EXPECT_EQ(d.ImeiRequest, 1) << "LoadDefaults keeps the IMEI request";
  EXPECT_STREQ(d.AuthenticationPart1, "5A7C19E3B4D2F86B");
  EXPECT_STREQ(d.AuthenticationPart2, "C3E19B57A2D8E46F");
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 640);
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);

  const auto saved = kav::test::SavedParams(Item(), p);
  ASSERT_EQ(saved.tags.size(), 59u);
  EXPECT_EQ(std::vector<std::string>(saved.tags.begin() + 18, saved.tags.begin() + 24),
            (std::vector<std::string>{"Downlink_Channel", "LAC", "MCC", "MNC", "Maximum_Time",
                                      "Primary_Scrambling_Code"}));
  EXPECT_EQ(saved["Exclude Code Setting"], "15");
  EXPECT_EQ(saved["Selected Open Loop Measurements"], "24");
  EXPECT_EQ(saved.tags.back(), "Out_of_Sync_Time");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(640, 0));
  ASSERT_EQ(meas.tags.size(), 22u);
  EXPECT_EQ(meas.tags[7], "Open_Loop_Power_during_Registration_1");
  EXPECT_EQ(meas.tags[9], "Open_Loop_Power_during_Registration_1_Executed");
  EXPECT_EQ(meas.tags.back(), "Dialed_Number_Comparision_Executed");
  // Each registration test's power under its own key.
  ConnectMeas m{};
  for (int n = 0; n < 3; ++n) m.Registration[n].Value = -40.5 - n;
  m.CallOpenLoopPower = -45.5;
  const auto powers = kav::test::SavedMeas(Item(), p, BytesOf(m));
  EXPECT_EQ(powers["Open Loop Power during Registration 1"].substr(0, 5), "-40.5");
  EXPECT_EQ(powers["Open Loop Power during Registration 2"].substr(0, 5), "-41.5");
  EXPECT_EQ(powers["Open Loop Power during Registration 3"].substr(0, 5), "-42.5");
  EXPECT_EQ(powers["Open Loop Power during Call"].substr(0, 5), "-45.5");

  kav::test::ExpectCommonSettingsTaken<ConnectParams>();
}

// The commands of one step, by itself, for a block the case changes.
std::vector<std::string> StepCommands(int step, const std::function<void(ConnectParams&)>& change,
                                      int current = kWcdma) {
  return kav::test::wcdmacall::StepCommands<ConnectParams>(step, change, current);
}

TEST(WcdmaConnect, ConnectionCommandsPerCallMode) {
  const struct {
    int mode;
    std::vector<std::string> connection;
  } cases[] = {
      {0, {"TYPE RMC", "RMC:RTYP 12.2", "SRAB:SRB K2_5"}},
      {1, {"TYPE RMC", "RMC:RTYP 64", "SRAB:SRB K2_5"}},
      {2, {"TYPE VOIC", "SRAB:SRB K3_4", "VOIC:ACS M"}},
      {3, {"TYPE SRAB", "SRAB:SRB K2_5"}},
      {4, {"TYPE SRAB", "SRAB:SRB K3_4"}},
      {5, {"TYPE SRAB", "SRAB:SRB K13_6"}},
      {6, {"TYPE RMC", "RMC:RTYP 144", "SRAB:SRB K2_5"}},
      {7, {"TYPE RMC", "RMC:RTYP 64", "SRAB:SRB K2_5"}},
      {8, {"TYPE SRAB", "SRAB:SRB K1_7"}},
      {9, {"TYPE SRF", "SRAB:SRB K1_7"}},
      {10, {"TYPE SRF", "SRAB:SRB K2_5"}},
      {11, {"TYPE SRF", "SRAB:SRB K3_4"}},
      {12, {"TYPE SRF", "SRAB:SRB K13_6"}},
      {13, {"TYPE VID", "SRAB:SRB K3_4"}},
      {14, {}},
      {-1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto sent = StepCommands(3, [&](ConnectParams& p) {
      p.CallMode = c.mode;
      p.AmrSelection = 8;
    });
    std::vector<std::string> expected = {"8;CONF:NETW:OBAN OB1", "8;CONF:NETW:PSW:DOM OFF"};
    for (const std::string& s : c.connection) expected.push_back("8;CONF:BSS:DCH:" + s);
    for (const char* s : {"RMC:SDTC PR9", "RMC:TMOD MODE2", "RMC:UCRC OFF"}) expected.push_back(std::string("8;CONF:BSS:DCH:") + s);
    expected.push_back("8;CONF:BSS:TPC:MODE ALG1");
    expected.push_back("8;CONF:BSS:TPC:SSIZ 1");
    EXPECT_EQ(sent, expected);
  }
}

// Step 34 pages the phone in every mode but asks the operator to answer only where the phone rings;
// RMC 144 (6, 7) pages it like the other RMC modes.
TEST(WcdmaConnect, CallSetupPerDirectionAndMode) {
  const struct {
    const char* name;
    int direction, mode;
    const char* reference;
    std::vector<std::string> commands;
    std::vector<std::string> notices;  // "show <text> #<picture>" / "hide"
  } cases[] = {
      {"to the phone, RMC 12.2", 1, 0, "", {"8;PROC:SIGN:ACT CTM;*OPC?"}, {}},
      {"to the phone, RMC 144", 1, 6, "", {"8;PROC:SIGN:ACT CTM;*OPC?"}, {}},
      {"to the phone, RMC 144/64", 1, 7, "", {"8;PROC:SIGN:ACT CTM;*OPC?"}, {}},
      {"to the phone, voice", 1, 2, "", {"8;PROC:SIGN:ACT CTM;*OPC?"}, {"show Please answer the call ! #3"}},
      {"to the phone, video (the last mode)", 1, 13, "", {"8;PROC:SIGN:ACT CTM;*OPC?"},
       {"show Please answer the call ! #3"}},
      {"to the phone, a mode no list holds: not paged", 1, 14, "", {}, {}},
      {"from the phone", 0, 2, "", {}, {"show Please originate a call from mobile ! #2"}},
      {"from the phone, a number to dial", 0, 0, "0123", {}, {"show Please originate a call from mobile !\n'0123' #2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedPort port;
    kav::test::NoticeRecorder notices(*port);
    const auto sent = StepCommands(34, [&](ConnectParams& p) {
      p.CallDirection = c.direction;
      p.CallMode = c.mode;
      kav::CopyToField(p.DialedNumberReference, c.reference);
    });
    EXPECT_EQ(sent, c.commands);
    EXPECT_EQ(notices.Lines(), c.notices);
  }
}

TEST(WcdmaConnect, NetworkLevelsAndAnalyzerCommands) {
  const struct {
    const char* name;
    int step;
    std::function<void(ConnectParams&)> change;
    std::vector<std::string> has, hasNot;
  } cases[] = {
      {"defaults: no DPDCH code", 4, [](ConnectParams&) {}, {"8;CONF:NETW:REQ:SKEY " + kKey},
       {"8;CONF:BSS:PHYS:CODE:DPDC 6"}},
      {"DPDCH code sent without its exclude bit", 4, [](ConnectParams& p) { p.ExcludeCodeSetting = 0; },
       {"8;CONF:BSS:PHYS:CODE:DPDC 6"}, {}},
      {"additional call setup: no network settings", 4, [](ConnectParams& p) { p.ExcludeCodeSetting = 0x1F; },
       {"8;CONF:NETW:REQ:OST 4", "8;CONF:NETW:REQ:IMEI OFF", "8;CONF:BSS:LREF OPOW", "8;CONF:BSS:PHYS:DPCH:POFF 0.00"},
       {"8;CONF:NETW:IDEN:MCC 1", "8;CONF:NETW:REQ:AUTH ON", "8;CONF:NETW:REQ:SKEY " + kKey,
        "8;CONF:BSS:PHYS:LEV:PICH -8.30", "8;CONF:NETW:RAC:DRXC 6", "8;CONF:BSS:PHYS:CODE:DPDC 6"}},
      {"no authentication", 4, [](ConnectParams& p) { p.AuthenticationActive = 0; }, {"8;CONF:NETW:REQ:AUTH OFF"},
       {"8;CONF:NETW:REQ:SKEY " + kKey}},
      {"scrambling codes in hexadecimal", 5, [](ConnectParams& p) { p.PrimaryScramblingCode = 255; },
       {"8;CONF:BSS:SCOD:PRIM #Hff"}, {}},
      {"additional call setup: channel only", 5, [](ConnectParams& p) { p.ExcludeCodeSetting = 0x10; },
       {"8;CONF:BSS:CHAN 10562 CH"}, {"8;CONF:BSS:SCOD:PRIM #H9"}},
      {"manual level from the cell", 6, [](ConnectParams& p) { p.Autoranging = 0; },
       {"8;LEV:MODE MAN", "8;LEV:MAX -1.1"}, {}},
      {"manual level as set", 6,
       [](ConnectParams& p) {
         p.Autoranging = 0;
         p.ManualLevelFollows = 0;
         p.ManualLevel = 12.34;
       },
       {"8;LEV:MAX 12.3"}, {}},
      {"band IX", 3, [](ConnectParams& p) { p.OperatingBandIndex = 8; }, {"8;CONF:NETW:OBAN OB9"}, {}},
      {"a band outside I to IX sends no band", 3, [](ConnectParams& p) { p.OperatingBandIndex = 9; }, {},
       {"8;CONF:NETW:OBAN OB10"}},
      {"registration tests: preamble", 13, [](ConnectParams& p) { p.SelectedOpenLoop = 0x11; },
       {"8;CONF:NETW:RAC:PRE:ACK NEG"}, {}},
      {"no registration test under an additional call setup", 13,
       [](ConnectParams& p) {
         p.SelectedOpenLoop = 0x11;
         p.ExcludeCodeSetting = 0x10;
       },
       {}, {"8;CONF:NETW:RAC:PRE:ACK NEG"}},
      {"offset pending", 13, [](ConnectParams& p) { p.SelectedOpenLoop = 0x38; },
       {"8;CONF:UES:PCON:OLPC:DPCC:POFF -78.00"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sent = StepCommands(c.step, c.change);
    for (const std::string& h : c.has) EXPECT_NE(std::find(sent.begin(), sent.end(), h), sent.end()) << h;
    for (const std::string& h : c.hasNot) EXPECT_EQ(std::find(sent.begin(), sent.end(), h), sent.end()) << h;
  }
}

struct RunCase {
  const char* name;
  int current, wcdmaGroup;
  std::function<void(ConnectParams&)> change;
  std::vector<uint32_t> ticks;  // the identity query (step 30), the call start (33), the polls of 35
  std::vector<Exchange> script;
  std::vector<std::string> messages;
  uint8_t callPassed, callExecuted;
  int passed, failed;
  std::string subscriber;
  int endAddress;
};

// Whole runs after a stand-in initialisation: the group check, the cell, the registration wait, the
// identity, the call test and its time limit.
TEST(WcdmaConnect, Runs) {
  const RunCase cases[] = {
      {"defaults from no group", 0, kWcdma, [](ConnectParams&) {}, {0, 1000},
       CellScript() + OpenLoopAndSignallingOn() + RegistrationAndCall(), {}, 1, 1, 2, 0, "IMSI-001010123456789", kWcdma},
      {"the call at the limit, then connected", 0, kWcdma, [](ConnectParams& p) { p.MaximumTime = 2; },
       {0, 1000, 3000}, CellScript() + OpenLoopAndSignallingOn() + RegistrationAndCall({"ALER", "CEST"}), {}, 1, 1,
       2, 0, "IMSI-001010123456789", kWcdma},
      {"the call 1 ms over the limit fails, the item goes on", 0, kWcdma, [](ConnectParams& p) { p.MaximumTime = 2; },
       {0, 1000, 3000, 3001}, CellScript() + OpenLoopAndSignallingOn() + RegistrationAndCall({"ALER", "ALER"}), {}, 0, 1,
       1, 1, "IMSI-001010123456789", kWcdma},
      // Registration test 1 alone: the access preamble, the measurement at -25 dBm once it is ready,
      // the cell back at its level; no call test.
      {"registration test 1", 0, kWcdma, [](ConnectParams& p) { p.SelectedOpenLoop = 0x11; }, {0, 1000},
       CellScript() + OpenLoopAndSignallingOn(true) + RegistrationAndCall({"CEST"}, false), {}, 1, 1, 2, 0,
       "IMSI-001010123456789", kWcdma},
      {"a foreign group", kGsm900, kWcdma, [](ConnectParams&) {}, {}, {}, {kMismatch, kWrongState}, 0, 0, 0, 0, "", kGsm900},
      {"no WCDMA signalling group", 0, -1, [](ConnectParams&) {}, {}, {}, {kNoOption}, 0, 0, 0, 0, "", 0},
      {"a foreign group and none installed", kGsm900, -1, [](ConnectParams&) {}, {}, {}, {kMismatch, kNoOption}, 0, 0, 0,
       0, "", kGsm900},
      {"a stored key that is no hexadecimal number is never sent", 0, kWcdma,
       [](ConnectParams& p) { kav::CopyToField(p.AuthenticationPart2, "0','1';*RST;'"); }, {}, {},
       {kBadKey}, 0, 0, 0, 0, "", 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScriptedClock clock(c.ticks.empty() ? std::vector<uint32_t>{0} : c.ticks);
    auto init = kav::test::GroupsStandIn("Initialisation", {{SecAddrWCDMASig, c.wcdmaGroup}, {SecAddrGSM900Sig, kGsm900}},
                                         c.current);
    kav::test::Marker end("Test End");
    SequenceHarness h;
    ConnectParams p = Defaults();
    c.change(p);
    const int index = RunCallSetup<ConnectMeas>(h, init, end, BytesOf(p), c.script,
                                                {c.messages, c.callPassed, c.callExecuted, c.passed, c.failed});
    EXPECT_EQ(h.Link().MsSubscriberId, c.subscriber);
    EXPECT_EQ(h.Link().CurrentSecAddress, c.endAddress);
    if (index < 0) continue;
    const ConnectMeas m = BlockAs<ConnectMeas>(h.Meas(index));
    const auto steps = kav::test::StepNumbers(h, index);
    // The open-loop settings the tester already holds are not sent again.
    for (int skipped : {8, 10, 12}) EXPECT_EQ(std::count(steps.begin(), steps.end(), skipped), 0) << skipped;
    EXPECT_EQ(steps.back(), 38);
    EXPECT_STREQ(m.SerialNumber, "NAN");
    EXPECT_EQ(h.Link().MsSerialNumber, "NAN");
    EXPECT_EQ(m.CallOpenLoopExecuted, (p.SelectedOpenLoop & kOpenLoopCallTest) != 0 ? 1 : 0);
    EXPECT_EQ(m.Registration[0].Executed, (p.SelectedOpenLoop & kRegistrationTest[0]) != 0 ? 1 : 0);
    EXPECT_EQ(m.CallStartingTime, c.ticks[1]);  // the first tick is the identity query's
  }
}

using Evaluated = kav::test::Evaluated<ConnectParams, ConnectMeas>;

// The waits for the phone that no notice announces end by themselves: with the signalling on before the
// item (no switch-on notice) the registration (step 28) and the registration test's measurement (step 17)
// end 600 s after their first repeat as a failed call; while the switch-on notice asks the operator to
// act, they have no bound.
TEST(WcdmaConnect, WaitsNoNoticeAnnouncesEndAtTheSilentBound) {
  ConnectParams p = Defaults();
  p.SelectedOpenLoop = 0x11;  // registration test 1
  kav::test::ExpectSilentWaitsBounded<ConnectParams, ConnectMeas>(kav::test::RegistrationSilentWaits(), p, "");
}

// The open-loop window with the defaults at -25 dBm is -58.7 to -40.7 dBm, both included; "NAN" is
// invalid; one part only is too few values.
TEST(WcdmaConnect, JudgesRegistrationOpenLoopPower) {
  const kav::test::OpenLoopJudgement cases[] = {
      {"-58.7,0", 1, 1, 1, 0, 0, false}, {"-40.7,0", 1, 1, 1, 0, 0, false}, {"-58.8,0", 0, 1, 0, 1, 0, false},
      {"-40.6,0", 0, 1, 0, 1, 0, false}, {"NAN,0", 0, 0xFF, 0, 0, 1, false}, {"NAN", 0, 0, 0, 0, 0, true},
      {"-50", 0, 0, 0, 0, 0, true},        {"ERR,0", 0, 1, 0, 1, 0, false}, {"-1e999,0", 0, 1, 0, 1, 0, false},
  };
  ConnectParams p = Defaults();
  p.SelectedOpenLoop = 0x11;
  kav::test::ExpectRegistrationJudged<ConnectParams, ConnectMeas>(cases, p);
  // At -74.7 dBm the window is -9 to 9 dBm: a text judged as the 0 it reads as lies within, yet was never measured;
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
  p.OpenLoopBsPower[0] = -74.7;
  kav::test::ExpectRegistrationJudged<ConnectParams, ConnectMeas>(aroundZero, p);
  // What is stored for a value not measured is no number, never the 0 it is judged as nor an infinity.
  for (const char* answer : {"ERR,0", "-1e999,0", "9.91E37,0", "NAN,0"}) {
    SCOPED_TRACE(answer);
    Evaluated e{p, {}, {}};
    e.m.Registration[0].Value = -47.0;
    Evaluate(e, 18, answer);
    EXPECT_EQ(e.m.Registration[0].Value, kav::kNoNumber);
  }
}

// A step outside the item's (a jump, a damaged step number) sends nothing and leaves the item ended as it was.
TEST(WcdmaConnect, StepsOutsideTheItemSendNothing) {
  for (int step : {-1, 39, 1000}) {
    SCOPED_TRACE(step);
    ConnectParams p = Defaults();
    SubModuleLink link;
    kav::test::InstallGroups(link, {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    link.StepNumber = step;
    link.ItemDone = true;
    Item().Item()->ExecuteTest(&link, &p);
    EXPECT_TRUE(link.ItemDone);
    EXPECT_TRUE(link.TesterCommands.empty());
  }
}

// The key is checked only where it is sent: with authentication off, or on an additional call setup, a stored key
// that is no hexadecimal number stops nothing, and the dialog takes it.
TEST(WcdmaConnect, ChecksTheKeyOnlyWhereItIsSent) {
  const struct {
    const char* name;
    uint8_t authentication;
    bool additional;
    bool stops;
  } cases[] = {
      {"authentication on", 1, false, true},
      {"authentication off", 0, false, false},
      {"an additional call setup", 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedPort port;
    kav::test::ScopedDialogs host;
    ConnectParams p = Defaults();
    p.AuthenticationActive = c.authentication;
    if (c.additional) p.ExcludeCodeSetting |= 0x10;
    kav::CopyToField(p.AuthenticationPart2, "0','1';*RST;'");
    SubModuleLink link;
    kav::test::InstallGroups(link, {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    link.StepNumber = 0;
    Item().Item()->ExecuteTest(&link, &p);
    bool badKey = false;
    for (const auto& shown : host->Log()) badKey = badKey || shown.text == kBadKey;
    EXPECT_EQ(badKey, c.stops);
    // The dialog's OK refuses the same key exactly where the run would stop.
    bool closed = false;
    host->QueueDialog([&closed](kav::dlg::DialogSession& s) {
      s.Click(kav::IDOK);
      closed = s.Ended();
      if (!closed) s.Click(kav::IDCANCEL);
      return s.Result();
    });
    ConnectParams edited = p;
    Item().Item()->ConfigureTest(&edited);
    EXPECT_EQ(closed, !c.stops);
  }
}

// Steps 7, 9, 11: an equal value skips the setting step, an additional call setup takes the tester's.
TEST(WcdmaConnect, OpenLoopParametersFromTheTester) {
  const struct {
    const char* name;
    uint32_t exclude;
    double configured;
    const char* answer;
    int stepAfter;
    double interference;
    bool pending;
  } cases[] = {
      {"equal: step 8 skipped", 15, -80.0, "-80", 8, -80.0, false},
      {"different: set, offset pending", 15, -80.0, "-85.5", 7, -80.0, true},
      {"additional call setup takes it over", 0x1F, -80.0, "-85.5", 8, -85.5, false},
      {"NAN is no 0: set, offset pending", 15, 0.0, "NAN", 7, 0.0, true},
      {"a text is no 0: set, offset pending", 15, 0.0, "ERR", 7, 0.0, true},
      {"additional call setup keeps its value for NAN", 0x1F, -80.0, "NAN", 8, -80.0, false},
      {"additional call setup keeps its value for a text", 0x1F, -80.0, "ERR", 8, -80.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Evaluated e{Defaults(), {}, {}};
    e.p.ExcludeCodeSetting = c.exclude;
    e.p.UplinkInterference = c.configured;
    Evaluate(e, 7, c.answer);
    EXPECT_EQ(e.link.StepNumber, c.stepAfter);
    EXPECT_EQ(e.p.UplinkInterference, c.interference);
    EXPECT_EQ((e.p.SelectedOpenLoop & kOffsetPending) != 0, c.pending);
  }
}

// Step 37: the number dialled on the phone against the reference, only for a call from the phone.
TEST(WcdmaConnect, ComparesTheDialledNumber) {
  const struct {
    const char* name;
    int direction;
    const char* reference;
    const char* answer;
    std::string dialed;
    uint8_t passed, executed;
    int passedCount, failedCount;
  } cases[] = {
      {"equal", 0, "0987654321", "\"0987654321\"", "0987654321", 1, 1, 1, 0},
      {"different", 0, "0987654321", "\"0987654320\"", "0987654320", 0, 1, 0, 1},
      {"a prefix is not equal", 0, "0987654321", "\"098765432\"", "098765432", 0, 1, 0, 1},
      {"no reference", 0, "", "\"0987654321\"", "0987654321", 0, 0, 0, 0},
      {"the tester called", 1, "0987654321", "\"0987654321\"", "0987654321", 0, 0, 0, 0},
      {"cut to 39 characters", 1, "", "\"01234567890123456789012345678901234567890123\"",
       "012345678901234567890123456789012345678", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Evaluated e{Defaults(), {}, {}};
    e.p.CallDirection = c.direction;
    kav::CopyToField(e.p.DialedNumberReference, c.reference);
    Evaluate(e, 37, c.answer);
    EXPECT_EQ(std::string(e.m.DialedNumber), c.dialed);
    EXPECT_EQ(e.m.DialedNumberPassed, c.passed);
    EXPECT_EQ(e.m.DialedNumberExecuted, c.executed);
    EXPECT_EQ(e.link.PassedCount, c.passedCount);
    EXPECT_EQ(e.link.FailedCount, c.failedCount);
  }
}

// Step 31: quotes removed, TAC-SNR with check digit and software version as Options say, the retry
// while the tester still answers "NAN", and the lookup by TAC only for an IMEI that was read.
TEST(WcdmaConnect, ReadsTheImei) {
  const struct {
    const char* name;
    uint8_t request;
    uint32_t options;
    std::vector<uint32_t> ticks;  // the identity query, then the evaluation
    const char* answer;
    std::string serial;
    bool repeated;
    std::vector<kav::WPARAM> lookups;  // TACs asked for in attenuation mode 1
  } cases[] = {
      {"options 3", 1, 3, {0, 10}, "\"3539180500001799\"", "35391805-000017-9-99", false, {35391805}},
      {"options 1", 1, 1, {0, 10}, "\"353918050000179\"", "35391805-000017-9", false, {35391805}},
      {"options 0", 1, 0, {0, 10}, "353918050000179", "35391805-000017", false, {35391805}},
      {"skip positioning: quiet", 1, 5, {0, 10}, "353918050000179", "35391805-000017-9", false, {35391805}},
      {"NAN within 7000 ms: repeated", 1, 1, {0, 6999}, "NAN", "", true, {}},
      {"NAN after 7000 ms: no TAC to look up", 1, 1, {0, 7000}, "NAN", "NAN", false, {}},
      {"too short", 1, 1, {0, 10}, "\"12345\"", "NAN", false, {}},
      // No check digit is made from a text, and no phone looked up by part of one.
      {"a letter in the SNR", 1, 1, {0, 10}, "\"35391805000A179\"", "NAN", false, {}},
      {"a letter in the TAC", 1, 1, {0, 10}, "\"3539A8050000179\"", "NAN", false, {}},
      {"not requested", 0, 1, {0, 10}, "whatever", "NAN", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScriptedClock clock(c.ticks);
    kav::test::ScopedPort port;
    port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [](kav::WPARAM, kav::LPARAM) { return kav::LRESULT{1}; });
    Evaluated e{Defaults(), {}, {}};
    e.p.ImeiRequest = c.request;
    e.p.Options = c.options;
    e.link.CurrentSecAddress = kWcdma;
    // Step 30 takes the identity tick.
    e.link.StepNumber = 30;
    std::vector<uint8_t> pb = BytesOf(e.p);
    Item().Item()->ExecuteTest(&e.link, pb.data());
    e.link.TesterCommands.clear();
    Evaluate(e, 31, c.answer);
    EXPECT_EQ(e.link.StepResult == StepRepeat, c.repeated);
    EXPECT_EQ(std::string(e.m.SerialNumber), c.serial);
    std::vector<kav::WPARAM> lookups;
    for (const auto& r : port->Log())
      if (r.message == kav::UM_APPLY_PHONE_ENTRY || r.message == kav::UM_APPLY_PHONE_ENTRY_QUIET) {
        lookups.push_back(r.wParam);
        EXPECT_EQ(r.message == kav::UM_APPLY_PHONE_ENTRY_QUIET, (c.options & kSkipPositioning) != 0);
      }
    EXPECT_EQ(lookups, c.lookups);
  }
}

// Step 2 in attenuation mode 2 asks for the shortcut's entry, quiet exactly when the positioning
// dialog is to be skipped.
TEST(WcdmaConnect, ShortcutLookupAtStepTwo) {
  for (uint32_t options : {1u, 5u}) {
    SCOPED_TRACE(options);
    kav::test::ScopedPort port;
    port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [](kav::WPARAM, kav::LPARAM) { return kav::LRESULT{2}; });
    StepCommands(2, [&](ConnectParams& p) { p.Options = options; });
    int loud = 0, quiet = 0;
    for (const auto& r : port->Log()) {
      loud += r.message == kav::UM_APPLY_PHONE_ENTRY;
      quiet += r.message == kav::UM_APPLY_PHONE_ENTRY_QUIET;
    }
    EXPECT_EQ(quiet, options == 5u ? 1 : 0);
    EXPECT_EQ(loud, options == 5u ? 0 : 1);
  }
}

// Demo: identity IMSI-12345678, serial 12345678-123456-8, every value within its limits.
TEST(WcdmaConnect, Demo) {
  auto init = kav::test::GroupsStandIn("Initialisation", {{SecAddrWCDMASig, kWcdma}}, 0);
  ConnectParams p = Defaults();
  p.ImeiRequest = 1;
  p.SelectedOpenLoop = 0x1F;
  const ConnectMeas m = RunDemoCallSetup<ConnectMeas>(init, BytesOf(p), "12345678-123456-8");
  for (const auto& r : m.Registration) {
    EXPECT_EQ(r.Executed, 1);
    EXPECT_EQ(r.Passed, 1);
  }
  EXPECT_EQ(m.CallOpenLoopExecuted, 1);
  EXPECT_GE(m.CallOpenLoopPower, -33.1);
  EXPECT_LE(m.CallOpenLoopPower, -15.1);
}

// The report of the default cell whose call type reads `callType`, the call not run, no open-loop test.
std::vector<std::string> DefaultCellNotRun(const std::string& callType) {
  return {"Operating Band I, Channel DL/UL 10562/9613, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
          "P-CPICH: -3.30 dB, P-SCH: -8.30 dB, S-SCH: -8.30 dB, P-CCPCH: -5.30 dB, S-CCPCH: -5.30 dB",
          "PICH: -8.30 dB, AICH -8.30 dB, DPDCH (Code 6): -10.30 dB, DPCCH/DPDCH Offset 0.00 dB",
          "MCC 1, MNC 1, LAC 1 CallType " + callType, "Call to Mobile:", "not performed"};
}

TEST(WcdmaConnect, Report) {
  const struct {
    const char* name;
    std::function<void(ConnectParams&, ConnectMeas&)> change;
    std::vector<std::string> texts;
  } cases[] = {
      {"defaults, not run", [](ConnectParams&, ConnectMeas&) {},
       {"Operating Band I, Channel DL/UL 10562/9613, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
        "P-CPICH: -3.30 dB, P-SCH: -8.30 dB, S-SCH: -8.30 dB, P-CCPCH: -5.30 dB, S-CCPCH: -5.30 dB",
        "PICH: -8.30 dB, AICH -8.30 dB, DPDCH (Code 6): -10.30 dB, DPCCH/DPDCH Offset 0.00 dB",
        "MCC 1, MNC 1, LAC 1 CallType RMC 12.2 kbps DL/UL, Test Loop Mode 2", "Call to Mobile:", "not performed",
        "Reported CPICH Power: 31.00 dBm, UL Interference: -80.00 dB, Constant Value: -29.00 dB",
        "Open Loop Power (Call Process):", "@ -50.60 dBm", "-33.10 dBm", "-15.10 dBm", "not performed"}},
      // The limits follow the open-loop values the run took over from the tester.
      {"additional call setup: the call line alone, its window from the taken values",
       [](ConnectParams& p, ConnectMeas& m) {
         p.ExcludeCodeSetting = 0x10;
         p.UplinkInterference = -90.0;
         p.SelectedOpenLoop = 0x1F;
         m.CallOpenLoopExecuted = 1;
         m.CallOpenLoopPassed = 1;
         m.CallOpenLoopPower = -30.0;
       },
       {"Operating Band I, Channel DL/UL 10562/9613, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
        "P-CPICH: -3.30 dB, P-SCH: -8.30 dB, S-SCH: -8.30 dB, P-CCPCH: -5.30 dB, S-CCPCH: -5.30 dB",
        "PICH: -8.30 dB, AICH -8.30 dB, DPDCH (Code 6): -10.30 dB, DPCCH/DPDCH Offset 0.00 dB",
        "MCC 1, MNC 1, LAC 1 CallType RMC 12.2 kbps DL/UL, Test Loop Mode 2", "Call to Mobile:", "not performed",
        "Open Loop Power (Call Process):", "@ -50.60 dBm", "-43.10 dBm", "-25.10 dBm", "-30.00 dBm"}},
      {"voice with set M, keypad test, an identity of 300 characters is cut", [](ConnectParams& p, ConnectMeas& m) {
         p.CallMode = 2;
         p.AmrSelection = 8;
         p.CallDirection = 0;
         p.SelectedOpenLoop = 0;
         kav::CopyToField(p.DialedNumberReference, "0123");
         m.CallTestExecuted = 1;
         m.CallTestPassed = 1;
         kav::CopyToField(m.SubscriberType, "IMSI");
         kav::CopyToField(m.SubscriberId, std::string(255, '1'));
         kav::CopyToField(m.SerialNumber, std::string(255, '2'));
         kav::CopyToField(m.DialedNumber, "0123");
         m.DialedNumberExecuted = 1;
         m.DialedNumberPassed = 1;
       },
       {"Operating Band I, Channel DL/UL 10562/9613, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
        "P-CPICH: -3.30 dB, P-SCH: -8.30 dB, S-SCH: -8.30 dB, P-CCPCH: -5.30 dB, S-CCPCH: -5.30 dB",
        "PICH: -8.30 dB, AICH -8.30 dB, DPDCH (Code 6): -10.30 dB, DPCCH/DPDCH Offset 0.00 dB",
        "MCC 1, MNC 1, LAC 1 CallType Voice, AMR Profile M",
        ("IMSI: " + std::string(248, '1')), "Call from Mobile:", "passed", "Keypad Test:", "(Ref.: 0123)", "passed"}},
      {"a video call names its type", [](ConnectParams& p, ConnectMeas&) { p.CallMode = 13, p.SelectedOpenLoop = 0; },
       DefaultCellNotRun("Video Echo")},
      {"a call mode past the list names none",
       [](ConnectParams& p, ConnectMeas&) { p.CallMode = 14, p.SelectedOpenLoop = 0; }, DefaultCellNotRun("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectParams p = Defaults();
    ConnectMeas m{};
    c.change(p, m);
    SequenceHarness h;
    const int index = h.Add(Item(), BytesOf(p));
    h.Meas(index) = BytesOf(m);
    EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), c.texts);
  }
}

// The dialog: the defaults pass, the budget and the key refuse OK, Cancel after a sub-dialog keeps the
// block, OK clears the run state of the open-loop mask.
TEST(WcdmaConnect, Dialog) {
  const struct {
    const char* name;
    std::function<void(kav::dlg::DialogSession&)> script;
    bool changed;
  } cases[] = {
      {"defaults pass, the run state bit is cleared",
       [](kav::dlg::DialogSession& s) {
         EXPECT_EQ(s.GetText(7015), "2112.4");
         EXPECT_EQ(s.GetText(7016), "1922.6");
         s.Click(1010);
         EXPECT_TRUE(s.Ended());
       },
       true},
      {"P-CPICH 0 dB exceeds the budget",
       [](kav::dlg::DialogSession& s) {
         s.SetText(1006, "0");
         EXPECT_TRUE(s.IsVisible(1012));
         s.Click(1010);
         EXPECT_FALSE(s.Ended());
         s.Click(kav::IDCANCEL);
       },
       false},
      {"a wait of 11 s is refused",
       [](kav::dlg::DialogSession& s) {
         s.SetText(9032, "11");
         s.Click(1010);
         EXPECT_FALSE(s.Ended());
         s.Click(kav::IDCANCEL);
       },
       false},
      {"with 1026 ticked 19000 is disabled",
       [](kav::dlg::DialogSession& s) {
         EXPECT_FALSE(s.IsEnabled(1026));
         s.SetCheck(19000, false);
         EXPECT_TRUE(s.IsEnabled(1026));
         s.SetCheck(1026, true);
         EXPECT_FALSE(s.IsEnabled(19000));
         s.Click(kav::IDCANCEL);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectParams p = Defaults();
    p.SelectedOpenLoop |= kOffsetPending;
    const ConnectParams before = p;
    ConfigureWithScript(p, c.script);
    if (c.changed) {
      EXPECT_EQ(p.SelectedOpenLoop, 24u);
    } else {
      EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    }
  }
}

// Cancel after a change in the AMR dialog keeps the block; a key that is no hexadecimal number is
// refused by the additional settings.
TEST(WcdmaConnect, SubDialogs) {
  {
    kav::test::ScopedDialogs host;
    ConnectParams p = Defaults();
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.Click(1015);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.Select(1020, 8);
      EXPECT_TRUE(s.GetCheck(1021));
      EXPECT_TRUE(s.GetCheck(1028));
      EXPECT_FALSE(s.GetCheck(1022));
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.AmrSelection, 0u);
  }
  {
    kav::test::ScopedDialogs host;
    ConnectParams p = Defaults();
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.Click(1016);
      s.Click(1010);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_TRUE(s.IsEnabled(1003));
      s.SetText(1007, "0','1';*RST;'");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(1007, "ABCDEF0123456789");
      s.SetText(1009, "16");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(1009, "15");
      s.SetText(1003, "1000");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(1003, "999");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    EXPECT_STREQ(p.AuthenticationPart2, "ABCDEF0123456789");
    EXPECT_EQ(p.T313, 15);
    EXPECT_EQ(p.Mcc, 999u);
  }
}

// The additional settings opened with "Additional Call Setup" ticked lock what such a setup does not send:
// identity, timers, security, authentication, scrambling codes and both key halves; the out-of-sync time
// and the settings it does send stay editable. Unticked, all of them are editable.
TEST(WcdmaConnect, AdditionalCallSetupLocksTheNetworkSettings) {
  const std::vector<int> locked = {1003, 1004, 1005, 1008, 1009, 1013, 1014, 7019, 7024, 7031, 1006, 1007};
  const std::vector<int> open = {1010, 1016, 1017, 7008, 7004, 7012, 7020, 7021, 7022, 25002};
  for (bool additional : {false, true}) {
    SCOPED_TRACE(additional);
    kav::test::ScopedDialogs host;
    ConnectParams p = Defaults();
    host->QueueDialog([additional](kav::dlg::DialogSession& s) {
      s.SetCheck(1025, additional);
      s.Click(1016);
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      for (int id : locked) EXPECT_EQ(s.IsEnabled(id), !additional) << id;
      for (int id : open) EXPECT_TRUE(s.IsEnabled(id)) << id;
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
  }
}

// Dialog 7014 from the call setup dialog: the lines of the defaults, the shared warning of the three
// broadcast values, a lone minus changes nothing, and its values reach the block only by the main OK.
TEST(WcdmaConnect, OpenLoopDialog) {
  const struct {
    const char* name;
    std::function<void(kav::dlg::DialogSession&)> script;
    bool mainOk;
    double reportedCpich, bsPower1;
  } cases[] = {
      {"defaults", [](kav::dlg::DialogSession& s) {
         EXPECT_EQ(s.GetText(19011), "-78");
         EXPECT_EQ(s.GetText(1012), "-49.7");
         EXPECT_EQ(s.GetText(1014), "-28.3");
         EXPECT_EQ(s.GetText(1018), "20.3");
         EXPECT_EQ(s.GetText(1020), "-98.3");
         EXPECT_EQ(s.GetText(1010), "-50.6");
         EXPECT_EQ(s.GetText(19008), "-24.1");
         EXPECT_FALSE(s.IsVisible(1021));
         s.Click(kav::IDOK);
       }, true, 31.0, -25.0},
      {"the ends of a range are in range", [](kav::dlg::DialogSession& s) {
         s.SetText(19006, "-110");
         EXPECT_FALSE(s.IsVisible(1021));
         s.SetText(19006, "-110.1");
         EXPECT_TRUE(s.IsVisible(1021));
         s.SetText(19006, "-70");
         EXPECT_FALSE(s.IsVisible(1021));
         s.SetText(19006, "-69.9");
         EXPECT_TRUE(s.IsVisible(1021));
         s.SetText(19006, "-80");
         s.Click(kav::IDOK);
       }, true, 31.0, -25.0},
      {"60 dBm out of range: icon, lines kept, OK refused", [](kav::dlg::DialogSession& s) {
         s.SetText(19005, "60");
         EXPECT_TRUE(s.IsVisible(1021));
         EXPECT_EQ(s.GetText(1012), "-49.7");
         s.Click(kav::IDOK);
         EXPECT_FALSE(s.Ended());
         // A valid entry in another input hides the icon while 60 still stands.
         s.SetText(19006, "-81");
         EXPECT_FALSE(s.IsVisible(1021));
         s.SetText(19005, "32");
         s.SetText(1013, "-");
         EXPECT_EQ(s.GetText(1012), "-49.7");
         s.SetText(1013, "-30");
         EXPECT_EQ(s.GetText(1012), "-44.7");
         s.Click(kav::IDOK);
       }, true, 32.0, -30.0},
      {"the main dialog cancelled", [](kav::dlg::DialogSession& s) {
         s.SetText(19005, "32");
         s.Click(kav::IDOK);
       }, false, 31.0, -25.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs host;
    ConnectParams p = Defaults();
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      s.Click(1027);
      s.Click(c.mainOk ? 1010 : kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      c.script(s);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.ReportedCpichPower, c.reportedCpich);
    EXPECT_EQ(p.OpenLoopBsPower[0], c.bsPower1);
  }
}

}  // namespace
