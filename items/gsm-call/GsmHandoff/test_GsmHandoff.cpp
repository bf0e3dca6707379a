// "GSM Handover" through the item harness: function groups, commands per step, the wait for the WCDMA call, keys, report, keys of the store.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "HandoffBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Secret.h"

namespace {

using kav::handoff::HandoffMeas;
using kav::handoff::HandoffParams;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Channel;
using kav::test::InstallGroups;
using kav::test::Item;
using kav::test::ManualClock;
using kav::test::Marker;
using kav::test::ReportTexts;
using kav::test::SequenceHarness;
using kav::test::StandIn;

// The four addresses differ from one another, so the number in front of a command tells which
// function group it went to. None of them is 0 or -1, as the group check uses those for "no group
// yet" and "not installed".
constexpr int kGsm900 = 5;   // secondary addresses the fake call setup hands out
constexpr int kGsm1800 = 6;
constexpr int kWcdma = 8;
constexpr int kCdma = 11;

// Typed copy of the item's own default block. Tests change single fields in it and hand it on,
// either through BytesOf or as the block itself, so an expected value that no test sets comes from
// the item's defaults.
HandoffParams Defaults() { return kav::test::DefaultsAs<HandoffParams>(Item()); }

// The tester's function groups as a run sets them up, with the current group of a GSM call setup.
void SetGroups(SubModuleLink& link, int current, int wcdma = kWcdma) {
  // Groups that are not installed hold -1, so the whole table is cleared before the four are
  // entered. Passing -1 for wcdma leaves that group in the same state, which is how the "WCDMA not
  // installed" case is made.
  for (int32_t& a : link.SecAddressTable) a = -1;
  InstallGroups(link,
                {{SecAddrGSM900Sig, kGsm900}, {SecAddrGSM1800Sig, kGsm1800}, {SecAddrCDMACellSig, kCdma},
                 {SecAddrWCDMASig, wcdma}},
                current);
}

// Stands in for the call setup before the handover: hands out the groups, leaves the call on one.
StandIn FakeCallSetup(int current, int wcdma) {
  // The lambda captures by value because it runs later, when the sequence reaches this entry and
  // the parameters of this function are gone. Tests add the setup first, so the item under test
  // sits at index 1 in Steps(), Params() and Meas().
  return StandIn("Fake Call Setup", [=](SubModuleLink& l) { SetGroups(l, current, wcdma); });
}

// The two halves are marked separately, with the quotes and the comma outside the marks. Masking
// then leaves the shape of the command readable. Comparisons with link.TesterCommands need the
// marks too, so a key sent without them fails there.
const std::string kKey = "'" + kav::MarkSecret("5AF56C587B825015") + "','" + kav::MarkSecret("C3DDB9D37E1E8134") + "'";

// Every command of a run with the defaults, GSM 900 on 5 and WCDMA on 8, step by step.
std::vector<kav::test::Exchange> DefaultScript(const char* firstState = "SYNC") {
  // Settings get no reply, hence the empty answer. The "8;" is kWcdma written out and has to
  // change with it. The last four entries are two polls of the call state and two identity
  // queries; CallThatNeverStandsFails removes one of them by its distance from the end, so their
  // order matters.
  auto w = [](const std::string& c) { return kav::test::Exchange{Channel::Tester, "8;" + c, ""}; };
  return {
      {Channel::Tester, "5;SENS:SIGN:STAT?", "CEST"},
      {Channel::Tester, "5;INP:STAT?", "RF1"},
      w("CONF:NETW:OBAN OB1"), w("CONF:NETW:PSW:DOM OFF"), w("CONF:BSS:DCH:TYPE RMC"),
      w("CONF:BSS:DCH:RMC:RTYP 12.2"), w("CONF:BSS:DCH:SRAB:SRB K2_5"), w("CONF:BSS:DCH:RMC:SDTC PR9"),
      w("CONF:BSS:DCH:RMC:TMOD MODE2"), w("CONF:BSS:DCH:RMC:UCRC OFF"), w("CONF:BSS:TPC:MODE ALG1"),
      w("CONF:BSS:TPC:SSIZ 1"),
      w("CONF:NETW:IDEN:MCC 1"), w("CONF:NETW:IDEN:MNC 1"), w("CONF:NETW:IDEN:LAC 1"), w("CONF:NETW:REQ:SEC ON"),
      w("CONF:NETW:REQ:AUTH ON"), w("CONF:NETW:REQ:SKEY " + kKey), w("CONF:NETW:REQ:TTIM 1"),
      w("CONF:NETW:REQ:T31T 3"), w("CONF:NETW:REQ:OST 4"), w("CONF:BSS:LREF OPOW"), w("CONF:BSS:OPOW -50.60"),
      w("CONF:BSS:PHYS:LEV:CPIC:PRIM -3.30"), w("CONF:BSS:PHYS:LEV:SCH:PRIM -8.30"),
      w("CONF:BSS:PHYS:LEV:SCH:SEC -8.30"), w("CONF:BSS:PHYS:LEV:CCPC:PRIM -5.30"),
      w("CONF:BSS:PHYS:LEV:CCPC:SEC -5.30"), w("CONF:BSS:PHYS:LEV:PICH -8.30"), w("CONF:BSS:PHYS:LEV:AICH -8.30"),
      w("CONF:BSS:PHYS:LEV:DPDC -10.30"), w("CONF:BSS:PHYS:DPCH:POFF 0.00"),
      w("CONF:BSS:CHAN 10562 CH"), w("CONF:BSS:SCOD:PRIM #H9"), w("CONF:BSS:SCOD:SEC #H0"), w("CONF:UES:SCOD:SEC #H0"),
      w("LEV:MODE AUT"), w("CONF:BSS:TPC:PTYP CLOP"),
      w("CONF:UES:PCON:OLPC:INT -80.00"),
      w("CONF:UES:PCON:OLPC:CVAL -29.00"),
      w("CONF:UES:PCON:OLPC:PCP:RPOW 31.00"),
      w("INP:STAT RF1"), w("OUTP:STAT RF1"), w("SENS:CORR:LOSS:INP1 0.0"), w("SENS:CORR:LOSS:OUTP1 0.0"),
      // The handover goes to the GSM group; from then on the call is asked for on the WCDMA group.
      {Channel::Tester, "5;CONF:HAND:TARG 'WCDMA1900UEFDD'", ""},
      {Channel::Tester, "5;PROC:SIGN:ACT HAND;*OPC?", "1"},
      {Channel::Tester, "8;SIGN:STAT?", firstState},
      {Channel::Tester, "8;SIGN:STAT?", "CEST"},
      {Channel::Tester, "8;SIGN:RITY?", "0"},
      {Channel::Tester, "8;SIGN:RID?", "0"},
  };
}

// The four settings headings without the verdict. A test of a complete run appends the title and
// "passed" or "failed" itself, so these texts depend on nothing but the parameters.
const std::vector<std::string> kDefaultReport = {
    "Operating Band I, Channel DL/UL 10562/9613, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
    "P-CPICH: -3.30 dB, P-SCH: -8.30 dB, S-SCH: -8.30 dB, P-CCPCH: -5.30 dB, S-CCPCH: -5.30 dB",
    "PICH: -8.30 dB, AICH -8.30 dB, DPDCH (Code 6): -10.30 dB, DPCCH/DPDCH Offset 0.00 dB",
    "MCC 1, MNC 1, LAC 1 CallType RMC 12.2 kbps DL/UL, Test Loop Mode 2",
};

TEST(GsmHandoff, NameSizesAndDefaults) {
  EXPECT_EQ(Item().Name(), "GSM Handover");
  // Other tests reach into the block by byte offset, for example 172 for "Keep RF Port", and
  // allocate 312 bytes on their own. A change of size or layout has to be carried through to them
  // as well.
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 312);
  std::vector<uint8_t> p = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 12);
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  // No appendix: the graphic part 0 ends it, any later part is refused.
  {
    SubModuleLink link;
    // Twelve zero bytes match the size that GetMeasDataSize has just returned; the item reads the
    // buffer through a plain pointer and cannot check its length.
    std::vector<uint8_t> m(12, 0);
    const struct {
      int part;
      bool result;
    } graphicParts[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& g : graphicParts)
      EXPECT_EQ(Item().Item()->DisplayGraphic(&link, p.data(), m.data(), g.part), g.result) << "part " << g.part;
  }
  const HandoffParams d = BlockAs<HandoffParams>(p);
  // An index into a list, not a code of the tester: 0 sends ALL0, 1 ALL1, 3 PR9 and 6 PR15. The
  // test mode in the next line works alike, with 0 for OFF, 1 for ON, 2 for MODE1 and 3 for MODE2.
  EXPECT_EQ(d.TrafficData, 3);
  EXPECT_EQ(d.RmcTestMode, 3);
  // Channel numbers are five times the carrier frequency in MHz, so 10562 stands for 2112.4 MHz
  // and the uplink 9613 for 1922.6 MHz. The dialog test expects just these two frequencies.
  EXPECT_EQ(d.DownlinkChannel, 10562u);
  EXPECT_EQ(d.UplinkChannel, 9613u);
  EXPECT_EQ(d.MaximumTime, 30u);
  EXPECT_EQ(d.PrimaryScramblingCode, 9u);
  EXPECT_EQ(d.Connector, 1);
  // A set of bits in which a set bit keeps the tester's own code. The value 2 belongs to the
  // DPDCH: 15 has it set and no code is sent, while 15 - 2 = 13 (0x0D) makes step 4 send
  // "CODE:DPDC".
  EXPECT_EQ(d.ExcludeCodeSetting, 15u);
  EXPECT_STREQ(d.AuthenticationPart1, "5AF56C587B825015");
  EXPECT_STREQ(d.AuthenticationPart2, "C3DDB9D37E1E8134");
  EXPECT_DOUBLE_EQ(d.RfLevel, -50.6);
  EXPECT_DOUBLE_EQ(d.ConstantValue, -29.0);
  EXPECT_EQ(d.T313, 3);
  EXPECT_EQ(d.OutOfSyncTime, 4);
  // The reserved bytes stay as the block was allocated.
  EXPECT_EQ(p[28], 0);
  EXPECT_EQ(p[262], 0);
  EXPECT_EQ(p[308], 0);
}

// The key list is compared in order as well as in content. The positions used further down count
// from 0 in this list: 22 is the maximum time, 25 the RF level, 29 "Keep_RF_Port" and 41 the first
// key half.
TEST(GsmHandoff, StoresItsFiftyKeysWithMaximumTimeAfterMnc) {
  std::vector<uint8_t> p = Item().DefaultParams();
  SubModuleLink link;
  link.ClearParams();
  Item().Item()->SaveParameter(&link, p.data());
  const kav::StringList tags = {
      "Uplink_CRC", "Operating_Band_Index", "Call_Mode", "Traffic_Data", "RMC_Test_Mode", "TPC_Algorithm_Mode",
      "AICH_Code", "AICH_Level", "DPCH_Code", "DPDCH_Level", "Primary_CCPCH_Level", "CPICH_Level",
      "Primary_SCH_Level", "PICH_Code", "PICH_Level", "Secondary_CCPCH_Code", "Secondary_CCPCH_Level",
      "Secondary_SCH_Level", "Downlink_Channel", "LAC", "MCC", "MNC", "Maximum_Time", "Primary_Scrambling_Code",
      "Secondary_Scrambling_Code", "RF_Level", "Uplink_Channel", "Uplink_Scrambling_Code", "Connector",
      "Keep_RF_Port", "Attenuation_In", "Attenuation_Out", "DPCCH_DPDCH_Offset", "AMR_Selection", "Manual_Level",
      "Autoranging", "Authentication_Active", "Security_Active", "Manual_Level_follows_Channel_Configuration",
      "Delay_Before_Calling", "Exclude_Code_Setting", "Authentication_Part_1", "Authentication_Part_2", "T3212",
      "Reported_CPICH_Power", "Uplink_Interference", "Constant_Value", "Packet_Data_Support", "T313",
      "Out_of_Sync_Time"};
  ASSERT_EQ(tags.size(), 50u);
  EXPECT_EQ(link.ParamTags, tags);
  EXPECT_EQ(link.ParamValues[22], "30");
  // Floating-point values are stored with six decimals, whereas the commands round the same level
  // to two and the report to one. Changing the format of one must not touch the others.
  EXPECT_EQ(link.ParamValues[25], "-50.600000");
  EXPECT_EQ(link.ParamValues[41], "5AF56C587B825015");

  // Read back into a block of other values: every key is taken.
  std::vector<uint8_t> back(312, 0xAB);
  Item().Item()->LoadParameter(&link, back.data());
  // Samples of four bytes from the start to near the end stand in for the whole block. Comparing
  // all 312 bytes would trip over the reserved ones, which have no key to replace the 0xAB
  // filling.
  for (size_t at : {size_t{0}, size_t{120}, size_t{152}, size_t{228}, size_t{245}, size_t{300}})
    EXPECT_EQ(0, std::memcmp(&back[at], &p[at], 4)) << at;

  // A store without "Keep RF Port" while defaults apply reads 0 (false), not the LoadDefaults true.
  SubModuleLink partial;
  partial.ClearParams();
  // Copies the store without position 29, "Keep_RF_Port", and keeps the order of the rest, so one
  // missing key is the single difference from the complete store.
  for (size_t i = 0; i < link.ParamTags.size(); ++i)
    if (i != 29) partial.AddParam(link.ParamTags[i], link.ParamValues[i]);
  // The store is told that defaults apply to missing keys. The block handed in already holds true
  // at byte 172, so the 0 expected below shows that the missing key was written as false and not
  // just skipped. Byte 168 must come back unchanged.
  partial.ParamDefaults = true;
  std::vector<uint8_t> loaded = Item().DefaultParams();
  Item().Item()->LoadParameter(&partial, loaded.data());
  EXPECT_EQ(loaded[172], 0);
  EXPECT_EQ(loaded[168], p[168]);
}

TEST(GsmHandoff, MeasurementKeys) {
  std::vector<uint8_t> p = Item().DefaultParams();
  HandoffMeas m{};
  m.HandoverTestPassed = true;
  m.HandoverTestExecuted = true;
  // Larger than 2147483647, the highest signed 32-bit number. A start time written or read as
  // signed would come out negative, and the round trip would fail.
  m.CallStartingTime = 4000000000u;
  SubModuleLink link;
  link.ClearParams();
  Item().Item()->SaveMeasdata(&link, p.data(), &m);
  EXPECT_EQ(link.ParamValues, (kav::StringList{"1", "1", "0", "4000000000"}));
  HandoffMeas back{};
  Item().Item()->LoadMeasdata(&link, p.data(), &back);
  EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);
}

TEST(GsmHandoff, CommonSettingsByValidFlags) {
  struct Case {
    int32_t flags;
    double in, out;
    int32_t connector;
  };
  // Bit 1 of the flags releases the two attenuations and bit 2 the connector, independently of
  // each other. With flags 2 the item takes connector 0 and keeps its attenuations of 0.0; with 3
  // it takes both parts.
  const Case cases[] = {{0, 0.0, 0.0, 1}, {1, 2.5, 3.5, 1}, {2, 0.0, 0.0, 0}, {3, 2.5, 3.5, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> p = Item().DefaultParams();
    // Each value differs from the item's default (0.0, 0.0 and connector 1), so a field taken over
    // without its flag, or left out in spite of it, shows up.
    CommonSettingsBlock block{2.5, 3.5, 0, c.flags};
    Item().Item()->CommonSettings(p.data(), &block);
    const HandoffParams q = BlockAs<HandoffParams>(p);
    EXPECT_EQ(q.AttenuationIn, c.in) << c.flags;
    EXPECT_EQ(q.AttenuationOut, c.out) << c.flags;
    EXPECT_EQ(q.Connector, c.connector) << c.flags;
  }
}

// One starting state for the item: current is the address the fake setup leaves in
// CurrentSecAddress, wcdma the address entered for WCDMA signalling, with -1 for not installed.
struct GroupCase {
  const char* name;
  int current;
  int wcdma;
  const char* message;  // null: the item runs
};

// Only a call on a GSM signalling group with WCDMA signalling installed is handed over.
TEST(GsmHandoff, FunctionGroupCheck) {
  // Addresses 5 and 6 pass, as both belong to GSM signalling groups; 0, 11 and 8 do not. The case
  // with -1 guards against a plain search of the table: entries of groups that are not installed
  // hold -1 too, so such a search would take it for a known group.
  const GroupCase cases[] = {
      {"no group yet", 0, kWcdma, "This testitem does not support the current instrument state !"},
      {"own group", kGsm900, kWcdma, nullptr},
      {"another GSM group", kGsm1800, kWcdma, nullptr},
      {"foreign group", kCdma, kWcdma, "This testitem does not support the current instrument state !"},
      {"the WCDMA group itself", kWcdma, kWcdma, "This testitem does not support the current instrument state !"},
      {"address -1, which groups not installed hold", -1, kWcdma, "This testitem does not support the current instrument state !"},
      {"WCDMA not installed", kGsm900, -1,
       "This testitem requires an option, which was not installed on the Dorn!"},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn setup = FakeCallSetup(c.current, c.wcdma);
    // Two counters behind the item tell a jump to the test end from a normal continuation: after a
    // refusal the body must not have run, but the end must have run once.
    Marker body("Body"), end("Test End");
    SequenceHarness h;
    h.Add(&setup, nullptr, {});
    h.Add(Item(), Item().DefaultParams());
    h.Add(&body, nullptr, {});
    h.Add(&end, nullptr, {});
    if (c.message) {
      // An empty script makes a command to the tester an error, so a successful run proves that
      // the refusal came before anything was sent.
      h.Expect({});
      ASSERT_TRUE(h.Run()) << h.Errors().front();
      // Three steps are the fake setup, the item's step 0 and the test end. A fourth would mean
      // that the body was entered or that the item went on after its message.
      ASSERT_EQ(h.Steps().size(), 3u);
      EXPECT_EQ(h.Steps()[1].channel, Channel::None);
      EXPECT_EQ(h.Steps()[1].stepResult, StepToTestEnd);
      EXPECT_EQ(body.runs, 0);
      EXPECT_EQ(end.runs, 1);
      const auto log = h.Dialogs().Log();
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.message);
      // A refused item leaves the current group alone, so the items at the test end still address
      // the group the call is on.
      EXPECT_EQ(h.Link().CurrentSecAddress, c.current);
      // No verdict: the report shows the handover as not performed.
      EXPECT_EQ(BlockAs<HandoffMeas>(h.Meas(1)).HandoverTestExecuted, false);
    } else {
      // CED and RF2 are the other valid answers, next to the CEST and RF1 of the default script.
      // The prefix has to be the current GSM group, 5 or 6, because the item has not moved to
      // WCDMA yet.
      h.Expect({{Channel::Tester, std::to_string(c.current) + ";SENS:SIGN:STAT?", "CED"},
                {Channel::Tester, std::to_string(c.current) + ";INP:STAT?", "RF2"}});
      // The script ends after step 2: the item went on to configure the WCDMA cell.
      EXPECT_FALSE(h.Run());
      ASSERT_EQ(h.Errors().size(), 1u);
      // rfind with start position 0 tests for a beginning: the result is 0 if the message starts
      // with this text. What the harness adds behind it stays open.
      EXPECT_EQ(h.Errors()[0].rfind("unexpected command on tester: \"8;CONF:NETW:OBAN OB1\"", 0), 0u) << h.Errors()[0];
      EXPECT_EQ(h.Steps()[1].stepResult, StepContinue);
      EXPECT_FALSE(h.Steps()[1].itemDone);
      EXPECT_TRUE(h.Dialogs().Log().empty());
    }
  }
}

// The whole handover with the defaults: every command byte for byte, the call asked for on the
// WCDMA group after "ACT HAND" until it stands, the verdict, and the groups left behind.
TEST(GsmHandoff, HandsTheCallOverAndWaitsForItOnTheWcdmaGroup) {
  StandIn setup = FakeCallSetup(kGsm900, kWcdma);
  SequenceHarness h;
  h.Add(&setup, nullptr, {});
  HandoffParams p = Defaults();
  p.KeepRfPort = true;
  // The opposite of what the answer "RF1" leads to, so the connector 0 found after the run can
  // only have come from the query at step 2.
  p.Connector = 1;
  h.Add(Item(), BytesOf(p));
  h.Expect(DefaultScript());
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  // Steps 0 to 15, step 12 twice: once waiting 50 ms, once with the call standing.
  ASSERT_EQ(h.Steps().size(), 1u + 17u);
  // Index 0 is the fake setup, so the item's step n sits at n + 1 up to the first repetition: step
  // 12 is at 13. The second poll follows at 14 and shifts the later steps by one more.
  const kav::test::StepRecord& waiting = h.Steps()[13];
  EXPECT_EQ(waiting.stepNumber, 12);
  EXPECT_EQ(waiting.stepResult, StepRepeat);
  EXPECT_EQ(waiting.stepDelay, 50);
  EXPECT_EQ(h.Steps()[14].stepNumber, 12);
  EXPECT_EQ(h.Steps()[14].stepResult, StepContinue);
  EXPECT_TRUE(h.Steps().back().itemDone);
  // The last step sends nothing; it just closes the item, after the identity queries of steps 13
  // and 14.
  EXPECT_EQ(h.Steps().back().channel, Channel::None);
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(h.Link().FailedCount, 0);
  // Items after this one talk to the group in CurrentSecAddress, so a successful handover has to
  // leave the WCDMA address there and not the GSM one it started on.
  EXPECT_EQ(h.Link().CurrentSecAddress, kWcdma);
  EXPECT_FALSE(h.Link().SystemSwitched);
  const HandoffMeas m = BlockAs<HandoffMeas>(h.Meas(1));
  EXPECT_TRUE(m.HandoverTestPassed);
  EXPECT_TRUE(m.HandoverTestExecuted);
  EXPECT_EQ(m.PowerClass, 0);
  // "RF1" at step 2 with "Keep RF Port": the run's block takes connector 0 (the script's RF1 commands).
  EXPECT_EQ(BlockAs<HandoffParams>(h.Params(1)).Connector, 0);
  EXPECT_TRUE(h.Dialogs().Log().empty());

  std::vector<std::string> report = kDefaultReport;
  report.push_back("Handover to WCDMA:");
  report.push_back("passed");
  EXPECT_EQ(ReportTexts(h.DrawReport()), report);
  // The settings are optional headings; the verdict stays in the condensed view.
  h.Link().ViewMode = ViewCondensed;
  EXPECT_EQ(ReportTexts(h.DrawReport()), (std::vector<std::string>{"Handover to WCDMA:", "passed"}));
}

// The key halves go out marked, so that the traffic log and the demo list show "****".
TEST(GsmHandoff, KeyHalvesAreMarkedSecret) {
  SubModuleLink link;
  SetGroups(link, kGsm900);
  // Step 4 is the one that carries the network identity, the security settings and the levels. The
  // step is run directly, without a sequence, because only the list of commands is of interest.
  link.StepNumber = 4;
  std::vector<uint8_t> p = Item().DefaultParams();
  Item().Item()->ExecuteTest(&link, p.data());
  // Three identities, security, authentication, the key, three timers, level reference, output
  // power, eight channel levels and the offset make 20. The key is the sixth, hence index 5 below.
  ASSERT_EQ(link.TesterCommands.size(), 20u);
  EXPECT_EQ(kav::MaskSecrets(link.TesterCommands[5]), "8;CONF:NETW:REQ:SKEY '****','****'");
  EXPECT_EQ(kav::StripSecretMarkers(link.TesterCommands[5]),
            "8;CONF:NETW:REQ:SKEY '5AF56C587B825015','C3DDB9D37E1E8134'");
  // Looks at each command and not just the one with the key, so that a key half slipping into
  // another command would be found as well.
  for (const std::string& c : link.TesterCommands) {
    const std::string shown = kav::MaskSecrets(c);
    EXPECT_EQ(shown.find("5AF56C587B825015"), std::string::npos) << shown;
  }
}

// A case starts from the defaults, applies change, runs one step and compares the complete list in
// order. An extra command fails just as a missing one does. The lambdas may not capture anything,
// as change is a plain function pointer.
struct StepCase {
  const char* name;
  void (*change)(HandoffParams&);
  int step;
  std::vector<std::string> commands;  // without the "8;" of the WCDMA group
};

// Puts the address of the WCDMA group in front of each command, so that the tables below stay
// readable. The 8 has to agree with kWcdma.
std::vector<std::string> Wcdma(const std::vector<std::string>& commands) {
  std::vector<std::string> out;
  for (const std::string& c : commands) out.push_back("8;" + c);
  return out;
}

// The settings' variants, one step each: what is sent, and what an out-of-range value leaves out.
TEST(GsmHandoff, CommandsFollowTheSettings) {
  const std::vector<std::string> levels = {
      "CONF:BSS:PHYS:LEV:CPIC:PRIM -3.30", "CONF:BSS:PHYS:LEV:SCH:PRIM -8.30", "CONF:BSS:PHYS:LEV:SCH:SEC -8.30",
      "CONF:BSS:PHYS:LEV:CCPC:PRIM -5.30", "CONF:BSS:PHYS:LEV:CCPC:SEC -5.30", "CONF:BSS:PHYS:LEV:PICH -8.30",
      "CONF:BSS:PHYS:LEV:AICH -8.30", "CONF:BSS:PHYS:LEV:DPDC -10.30"};
  // Step 4 with two openings: the security commands go between the identities and the timers, the
  // channel codes between the levels and the offset. MCC is 262 here because the loop below sets
  // it for this step.
  auto step4 = [&](std::vector<std::string> security, std::vector<std::string> code) {
    std::vector<std::string> out = {"CONF:NETW:IDEN:MCC 262", "CONF:NETW:IDEN:MNC 1", "CONF:NETW:IDEN:LAC 1"};
    out.insert(out.end(), security.begin(), security.end());
    for (const char* c : {"CONF:NETW:REQ:TTIM 1", "CONF:NETW:REQ:T31T 3", "CONF:NETW:REQ:OST 4", "CONF:BSS:LREF OPOW",
                          "CONF:BSS:OPOW -50.60"})
      out.push_back(c);
    out.insert(out.end(), levels.begin(), levels.end());
    out.insert(out.end(), code.begin(), code.end());
    out.push_back("CONF:BSS:PHYS:DPCH:POFF 0.00");
    return out;
  };
  // The end of step 3 as the defaults give it. Most cases change the band or the call type alone,
  // so this part has to stay the same for them.
  const std::vector<std::string> tail = {"CONF:BSS:DCH:RMC:SDTC PR9", "CONF:BSS:DCH:RMC:TMOD MODE2",
                                         "CONF:BSS:DCH:RMC:UCRC OFF", "CONF:BSS:TPC:MODE ALG1", "CONF:BSS:TPC:SSIZ 1"};
  // A null band stands for an index outside the list: the OBAN command is then left out, and the
  // rest of the step still goes out. An empty type does the same for an unknown call mode.
  auto step3 = [&](const char* band, std::vector<std::string> type, std::vector<std::string> rest) {
    std::vector<std::string> out;
    if (band) out.push_back(band);
    out.push_back("CONF:NETW:PSW:DOM OFF");
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  };
  // Band indexes count from 0, so 8 sends OB9 and 9 lies past the end. The TPC mode is a combined
  // value: 0 gives algorithm 1 with step 1, 1 the same with step 2, 2 algorithm 2 without a step
  // size, and 3 sends neither. Connector 0 is RF1, and the 7 in the last case shows that another
  // value means RF2.
  const StepCase cases[] = {
      {"band IX", [](HandoffParams& p) { p.OperatingBandIndex = 8; }, 3,
       step3("CONF:NETW:OBAN OB9", {"CONF:BSS:DCH:TYPE RMC", "CONF:BSS:DCH:RMC:RTYP 12.2", "CONF:BSS:DCH:SRAB:SRB K2_5"}, tail)},
      {"no band", [](HandoffParams& p) { p.OperatingBandIndex = 9; }, 3,
       step3(nullptr, {"CONF:BSS:DCH:TYPE RMC", "CONF:BSS:DCH:RMC:RTYP 12.2", "CONF:BSS:DCH:SRAB:SRB K2_5"}, tail)},
      {"RMC 144/64 sends what RMC 64 sends", [](HandoffParams& p) { p.CallMode = 7; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE RMC", "CONF:BSS:DCH:RMC:RTYP 64", "CONF:BSS:DCH:SRAB:SRB K2_5"}, tail)},
      {"RMC 144", [](HandoffParams& p) { p.CallMode = 6; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE RMC", "CONF:BSS:DCH:RMC:RTYP 144", "CONF:BSS:DCH:SRAB:SRB K2_5"}, tail)},
      {"voice with set M", [](HandoffParams& p) { p.CallMode = 2, p.AmrSelection = 8; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE VOIC", "CONF:BSS:DCH:SRAB:SRB K3_4", "CONF:BSS:DCH:VOIC:ACS M"}, tail)},
      {"voice without a set", [](HandoffParams& p) { p.CallMode = 2, p.AmrSelection = 9; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE VOIC", "CONF:BSS:DCH:SRAB:SRB K3_4"}, tail)},
      {"SRB DCH 13.6", [](HandoffParams& p) { p.CallMode = 5; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE SRAB", "CONF:BSS:DCH:SRAB:SRB K13_6"}, tail)},
      {"SRB DCH 1.7", [](HandoffParams& p) { p.CallMode = 8; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE SRAB", "CONF:BSS:DCH:SRAB:SRB K1_7"}, tail)},
      {"SRB FACH 1.7", [](HandoffParams& p) { p.CallMode = 9; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE SRF", "CONF:BSS:DCH:SRAB:SRB K1_7"}, tail)},
      {"SRB FACH 13.6", [](HandoffParams& p) { p.CallMode = 12; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE SRF", "CONF:BSS:DCH:SRAB:SRB K13_6"}, tail)},
      {"video", [](HandoffParams& p) { p.CallMode = 13; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE VID", "CONF:BSS:DCH:SRAB:SRB K3_4"}, tail)},
      {"unknown call mode", [](HandoffParams& p) { p.CallMode = 14; }, 3, step3("CONF:NETW:OBAN OB1", {}, tail)},
      {"packet data, all one, test mode on, CRC, TPC 2 dB",
       [](HandoffParams& p) { p.PacketDataSupport = true, p.TrafficData = 1, p.RmcTestMode = 1, p.UplinkCrc = 5, p.TpcAlgorithmMode = 1; },
       3,
       {"CONF:NETW:OBAN OB1", "CONF:NETW:PSW:DOM ON", "CONF:BSS:DCH:TYPE RMC", "CONF:BSS:DCH:RMC:RTYP 12.2",
        "CONF:BSS:DCH:SRAB:SRB K2_5", "CONF:BSS:DCH:RMC:SDTC ALL1", "CONF:BSS:DCH:RMC:TMOD ON",
        "CONF:BSS:DCH:RMC:UCRC ON", "CONF:BSS:TPC:MODE ALG1", "CONF:BSS:TPC:SSIZ 2"}},
      {"out-of-range lists send nothing; algorithm 2",
       [](HandoffParams& p) { p.TrafficData = 7, p.RmcTestMode = -1, p.TpcAlgorithmMode = 2; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE RMC", "CONF:BSS:DCH:RMC:RTYP 12.2", "CONF:BSS:DCH:SRAB:SRB K2_5"},
             {"CONF:BSS:DCH:RMC:UCRC OFF", "CONF:BSS:TPC:MODE ALG2"})},
      {"all zeros, test mode off, no TPC", [](HandoffParams& p) { p.TrafficData = 0, p.RmcTestMode = 0, p.TpcAlgorithmMode = 3; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE RMC", "CONF:BSS:DCH:RMC:RTYP 12.2", "CONF:BSS:DCH:SRAB:SRB K2_5"},
             {"CONF:BSS:DCH:RMC:SDTC ALL0", "CONF:BSS:DCH:RMC:TMOD OFF", "CONF:BSS:DCH:RMC:UCRC OFF"})},
      {"PRBS15, loop mode 1, no TPC", [](HandoffParams& p) { p.TrafficData = 6, p.RmcTestMode = 2, p.TpcAlgorithmMode = 3; }, 3,
       step3("CONF:NETW:OBAN OB1", {"CONF:BSS:DCH:TYPE RMC", "CONF:BSS:DCH:RMC:RTYP 12.2", "CONF:BSS:DCH:SRAB:SRB K2_5"},
             {"CONF:BSS:DCH:RMC:SDTC PR15", "CONF:BSS:DCH:RMC:TMOD MODE1", "CONF:BSS:DCH:RMC:UCRC OFF"})},
      {"no authentication: no key; security off; DPDCH code set",
       [](HandoffParams& p) { p.AuthenticationActive = false, p.SecurityActive = false, p.ExcludeCodeSetting = 0x0D; }, 4,
       step4({"CONF:NETW:REQ:SEC OFF", "CONF:NETW:REQ:AUTH OFF"}, {"CONF:BSS:PHYS:CODE:DPDC 6"})},
      {"no code but the DPDCH's, whatever the bits", [](HandoffParams& p) { p.ExcludeCodeSetting = 0; }, 4,
       step4({"CONF:NETW:REQ:SEC ON", "CONF:NETW:REQ:AUTH ON", "CONF:NETW:REQ:SKEY " + kKey},
             {"CONF:BSS:PHYS:CODE:DPDC 6"})},
      {"scrambling codes in hexadecimal", [](HandoffParams& p) { p.PrimaryScramblingCode = 511, p.SecondaryScramblingCode = 10, p.UplinkScramblingCode = 0xFFFFFF; }, 5,
       {"CONF:BSS:CHAN 10562 CH", "CONF:BSS:SCOD:PRIM #H1ff", "CONF:BSS:SCOD:SEC #Ha", "CONF:UES:SCOD:SEC #Hffffff"}},
      {"manual level from the cell levels", [](HandoffParams& p) { p.Autoranging = false; }, 6,
       {"LEV:MODE MAN", "LEV:MAX -1.1", "CONF:BSS:TPC:PTYP CLOP"}},
      {"manual level as set", [](HandoffParams& p) { p.Autoranging = false, p.ManualLevelFollows = false, p.ManualLevel = 12.34; }, 6,
       {"LEV:MODE MAN", "LEV:MAX 12.3", "CONF:BSS:TPC:PTYP CLOP"}},
      {"connector RF2 and the configured losses", [](HandoffParams& p) { p.Connector = 7, p.AttenuationIn = 1.26, p.AttenuationOut = -2.0; }, 10,
       {"INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 1.3", "SENS:CORR:LOSS:OUTP2 -2.0"}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    HandoffParams p = Defaults();
    // The default MCC equals MNC and LAC, all being 1. With 262 a mix-up of the three fields
    // becomes visible.
    p.Mcc = c.step == 4 ? 262 : p.Mcc;
    c.change(p);
    SequenceHarness h;  // the main window answers the attenuation mode (0)
    SubModuleLink& link = h.Link();
    SetGroups(link, kGsm900);
    link.StepNumber = c.step;
    // Set beforehand so that the check after the call proves that ExecuteTest clears the flag
    // itself and does not just find it cleared.
    link.ItemDone = true;
    Item().Item()->ExecuteTest(&link, &p);
    EXPECT_FALSE(link.ItemDone);
    EXPECT_EQ(link.TesterCommands, Wcdma(c.commands));
  }
}

// Path loss from the phone database: the entry the context holds, for the WCDMA band of the cell.
TEST(GsmHandoff, PathLossFromThePhoneDatabase) {
  struct Case {
    int attenuationMode;
    int32_t band;
    const char* in;
    const char* out;
  };
  // Mode 1 reads TacEntry, mode 2 ShortcutEntry and mode 0 the attenuations of the block. With
  // band -1 there is no entry to look up, and the loss is 0.0; it does not fall back to the
  // configured 1.0 and 2.0.
  const Case cases[] = {{1, 0, "4.5", "5.5"}, {2, 0, "6.5", "7.5"}, {1, -1, "0.0", "0.0"}, {0, 0, "1.0", "2.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attenuationMode);
    SequenceHarness h;
    h.SetAttenuationMode(c.attenuationMode);
    SubModuleLink& link = h.Link();
    // Even positions hold the input loss and odd ones the output loss. The pairs are alike
    // throughout, so the test proves the source and the order within a pair, but not which pair
    // belongs to the band.
    for (int i = 0; i < 80; ++i) {
      link.TacEntry.Loss[i] = i % 2 == 0 ? 4.5 : 5.5;
      link.ShortcutEntry.Loss[i] = i % 2 == 0 ? 6.5 : 7.5;
    }
    SetGroups(link, kGsm900);
    link.StepNumber = 10;
    HandoffParams p = Defaults();
    p.OperatingBandIndex = c.band;
    p.AttenuationIn = 1.0, p.AttenuationOut = 2.0;
    p.Connector = 0;
    Item().Item()->ExecuteTest(&link, &p);
    EXPECT_EQ(link.TesterCommands, Wcdma({"INP:STAT RF1", "OUTP:STAT RF1", std::string("SENS:CORR:LOSS:INP1 ") + c.in,
                                          std::string("SENS:CORR:LOSS:OUTP1 ") + c.out}));
  }
}

// One answer of the tester given straight to EvaluateResult, without a run. The step selects the
// question it belongs to: 1 is the state of the GSM call, 2 the RF input in use.
struct AnswerCase {
  int step;
  const char* answer;
  bool keepRfPort;
  int connector;    // afterwards
  bool stops;       // message 19, test end
};

TEST(GsmHandoff, CallStateAndConnectorAnswers) {
  // Answers are compared exactly, with upper and lower case: "cest" stops the item, and "rf1" does
  // not count as RF1. At step 2 the connector becomes 0 for "RF1" only while "Keep RF Port" is
  // set; without it the configured connector stays.
  const AnswerCase cases[] = {
      {1, "CEST", true, 1, false}, {1, "CED", true, 1, false},  {1, "cest", true, 1, true},
      {1, "SYNC", true, 1, true},  {1, "", true, 1, true},      {2, "RF1", true, 0, false},
      {2, "RF2", true, 1, false},  {2, "rf1", true, 1, false},  {2, "RF1", false, 1, false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " " + c.answer);
    SequenceHarness h;
    SubModuleLink& link = h.Link();
    link.StepNumber = c.step;
    link.ItemDone = false;
    link.TesterAnswers = {c.answer};
    // The number of answers is held apart from the list and has to be set along with it; the
    // harness would do this in a run.
    link.TesterAnswerCount = 1;
    HandoffParams p = Defaults();
    p.KeepRfPort = c.keepRfPort;
    HandoffMeas m{};
    Item().Item()->EvaluateResult(&link, &p, &m);
    EXPECT_EQ(p.Connector, c.connector);
    EXPECT_EQ(link.ItemDone, c.stops);
    EXPECT_EQ(link.StepResult, c.stops ? StepToTestEnd : StepContinue);
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), c.stops ? 1u : 0u);
    if (c.stops) {
      EXPECT_EQ(log[0].text, "The Dorn must be in call state to perform this testitem !");
    }
  }
}

// One poll at step 12. The stamp and now are tick counts in milliseconds, the limit is in seconds.
// While the item goes on waiting, both flags stay false.
struct WaitCase {
  const char* name;
  uint32_t stamp;
  uint32_t now;
  uint32_t maximumTime;  // s
  int answers;           // 0: no answer in the list at all
  const char* answer;
  int stepResult;
  bool executed, passed;
};

// Step 12: polls every 50 ms while the call does not stand, up to "Maximum Time" seconds
// after step 10 (at the limit it still waits), across the wrap of the tick count too.
TEST(GsmHandoff, WaitForTheWcdmaCall) {
  // About ten seconds before the 32-bit tick count starts again at 0. Adding 30000 gives 19999, a
  // smaller number than the stamp, yet the unsigned difference is still 30000. Comparing the two
  // times directly would go wrong here.
  const uint32_t nearWrap = 0xFFFFFFFFu - 10000;
  // The answer comes before the clock: a standing call passes even at 900000. Otherwise the limit
  // is exceeded only above 30 * 1000 ms, so 31000 - 1000 still waits and 31001 fails. In the case
  // with 4294968 s the limit is 4294968000 ms; cut to 32 bits it would shrink to 704 ms and end
  // the wait at once.
  const WaitCase cases[] = {
      {"call stands", 1000, 1000, 30, 1, "CEST", StepContinue, true, true},
      {"call stands after the limit", 1000, 900000, 30, 1, "CEST", StepContinue, true, true},
      {"at the limit", 1000, 31000, 30, 1, "SYNC", StepRepeat, false, false},
      {"1 ms over", 1000, 31001, 30, 1, "SYNC", StepContinue, true, false},
      {"at the limit across the wrap", nearWrap, nearWrap + 30000, 30, 1, "SYNC", StepRepeat, false, false},
      {"1 ms over across the wrap", nearWrap, nearWrap + 30001, 30, 1, "SYNC", StepContinue, true, false},
      {"CED is no call on WCDMA", 1000, 1000, 30, 1, "CED", StepRepeat, false, false},
      {"no time at all", 1000, 1001, 0, 1, "SYNC", StepContinue, true, false},
      {"a limit beyond 32-bit milliseconds", 0, 0xFFFFFFFFu, 4294968, 1, "SYNC", StepRepeat, false, false},
      {"empty answer list", 1000, 1000, 30, 0, "", StepRepeat, false, false},
  };
  // Takes the place of the tick count for as long as it exists, so it is created before the loop
  // and set anew for each case, and it still serves the check of step 10 at the end.
  ManualClock clock;
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SubModuleLink link;
    link.StepNumber = 12;
    link.ItemDone = false;
    // The state is the last answer; the one in front is a decoy. If the item looked at the first
    // entry, the cases with SYNC or CED would pass with "CEST".
    if (c.answers > 0) link.TesterAnswers = {"CEST", c.answer};
    link.TesterAnswerCount = static_cast<int32_t>(link.TesterAnswers.size());
    HandoffParams p = Defaults();
    p.MaximumTime = c.maximumTime;
    HandoffMeas m{};
    m.CallStartingTime = c.stamp;
    clock.Set(c.now);
    Item().Item()->EvaluateResult(&link, &p, &m);
    EXPECT_EQ(link.StepResult, c.stepResult);
    // The delay belongs to the repetition. Once there is a verdict the next step follows without a
    // pause.
    EXPECT_EQ(link.StepDelay, c.stepResult == StepRepeat ? 50 : 0);
    EXPECT_EQ(m.HandoverTestExecuted, c.executed);
    EXPECT_EQ(m.HandoverTestPassed, c.passed);
    // The counters move together with the verdict. A poll that keeps waiting must leave both at 0,
    // or one handover would be counted several times.
    EXPECT_EQ(link.PassedCount, c.executed && c.passed ? 1 : 0);
    EXPECT_EQ(link.FailedCount, c.executed && !c.passed ? 1 : 0);
    // Polling must not renew the start time. If it did, the elapsed time would begin again at each
    // poll and the limit would never be reached.
    EXPECT_EQ(m.CallStartingTime, c.stamp);
  }
  // Step 10 takes the start of the wait.
  SubModuleLink link;
  // Step 10 comes before the step that triggers the handover, so the time the command itself takes
  // counts towards the limit as well.
  link.StepNumber = 10;
  HandoffParams p = Defaults();
  HandoffMeas m{};
  clock.Set(nearWrap);
  Item().Item()->EvaluateResult(&link, &p, &m);
  EXPECT_EQ(m.CallStartingTime, nearWrap);
}

// A call that never stands on the WCDMA side: failed, no message, and the item still reads
// the identities on steps 13 and 14.
TEST(GsmHandoff, CallThatNeverStandsFails) {
  StandIn setup = FakeCallSetup(kGsm900, kWcdma);
  SequenceHarness h;
  h.Add(&setup, nullptr, {});
  HandoffParams p = Defaults();
  p.MaximumTime = 0;
  h.Add(Item(), BytesOf(p));
  std::vector<kav::test::Exchange> script = DefaultScript("SYNC");
  // From the end the script holds the RID query, the RITY query and the second poll with "CEST".
  // Removing that third entry leaves the poll answered with SYNC as the last word on the call.
  script.erase(script.end() - 3);  // one query of the state: the time is over at once
  h.Expect(script);
  // Every reading of the clock is a millisecond later: a wait of 0 s is over at the first poll.
  ManualClock clock(5000, 1);
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const HandoffMeas m = BlockAs<HandoffMeas>(h.Meas(1));
  EXPECT_TRUE(m.HandoverTestExecuted);
  EXPECT_FALSE(m.HandoverTestPassed);
  EXPECT_EQ(h.Link().FailedCount, 1);
  EXPECT_EQ(h.Link().PassedCount, 0);
  EXPECT_TRUE(h.Dialogs().Log().empty());
  EXPECT_EQ(ReportTexts(h.DrawReport()).back(), "failed");
}

// A block from a file whose key would end the quoted command: the item ends with a message
// before anything is sent. Without authentication the key is never sent and the item runs.
TEST(GsmHandoff, RefusesKeysThatWouldBreakTheCommand) {
  // Each of these texts contains one character that could close the quoted argument or split the
  // command line: a single or double quote, a semicolon, a carriage return or a line feed.
  for (const char* bad : {"12'34", "12\"34", "12;*RST", "12\r34", "12\n34"}) {
    for (int part = 0; part < 2; ++part) {
      SCOPED_TRACE(std::string(bad) + " in part " + std::to_string(part + 1));
      StandIn setup = FakeCallSetup(kGsm900, kWcdma);
      Marker end("Test End");
      SequenceHarness h;
      h.Add(&setup, nullptr, {});
      HandoffParams p = Defaults();
      // The field has 17 bytes, for 16 characters and the terminator. Clearing it first leaves
      // nothing of the longer default key behind the short text.
      std::memset(part == 0 ? p.AuthenticationPart1 : p.AuthenticationPart2, 0, 17);
      std::strcpy(part == 0 ? p.AuthenticationPart1 : p.AuthenticationPart2, bad);
      h.Add(Item(), BytesOf(p));
      h.Add(&end, nullptr, {});
      h.Expect({});
      ASSERT_TRUE(h.Run()) << h.Errors().front();
      EXPECT_EQ(h.Steps()[1].stepResult, StepToTestEnd);
      EXPECT_EQ(end.runs, 1);
      const auto log = h.Dialogs().Log();
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text,
                "The authentication key may not hold a quote, ';' or a line break; nothing was sent to the Dorn !");
      // The message names the rule and not the text that broke it, as a key must not appear in a
      // dialog.
      EXPECT_EQ(log[0].text.find(bad), std::string::npos);

      p.AuthenticationActive = false;
      // The same block with the bad key still in it, but with authentication off. It needs a
      // harness of its own, because the first run has ended with the refusal.
      SequenceHarness off;
      off.Add(&setup, nullptr, {});
      off.Add(Item(), BytesOf(p));
      // The script covers nothing but the state query, so the run is bound to stop with an error
      // at the next command. What counts is that step 0 went on instead of jumping to the test
      // end.
      off.Expect({{Channel::Tester, "5;SENS:SIGN:STAT?", "CEST"}});
      EXPECT_FALSE(off.Run(4));
      EXPECT_EQ(off.Steps()[1].stepResult, StepContinue);
    }
  }
  // A key half that fills its field without a terminator is read only up to the field's end.
  SubModuleLink link;
  SetGroups(link, kGsm900);
  link.StepNumber = 4;
  HandoffParams p = Defaults();
  std::memset(p.AuthenticationPart1, 'A', 17);
  Item().Item()->ExecuteTest(&link, &p);
  EXPECT_EQ(kav::StripSecretMarkers(link.TesterCommands[5]),
            "8;CONF:NETW:REQ:SKEY 'AAAAAAAAAAAAAAAAA','C3DDB9D37E1E8134'");
}

// In demo mode no script is given and the answers come from the item's own demo data. The call
// stands at the first poll, so the 16 steps from 0 to 15 run once each.
TEST(GsmHandoff, DemoRun) {
  StandIn setup = FakeCallSetup(kGsm900, kWcdma);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&setup, nullptr, {});
  HandoffParams p = Defaults();
  // Connector 0 is RF1, so the 1 found afterwards, and the "RF2" in the command of step 10 at
  // index 11, show that the demo answer to the query was really evaluated.
  p.Connector = 0;
  h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.Steps().size(), 1u + 16u);
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(h.Link().CurrentSecAddress, kWcdma);
  const HandoffMeas m = BlockAs<HandoffMeas>(h.Meas(1));
  EXPECT_TRUE(m.HandoverTestPassed && m.HandoverTestExecuted);
  EXPECT_EQ(BlockAs<HandoffParams>(h.Params(1)).Connector, 1);  // "Keep RF Port" takes RF2 in demo mode
  EXPECT_EQ(h.Steps()[11].commands[0], "8;INP:STAT RF2");
}

// A null text leaves that line unchecked, so a case states just the heading it is about.
struct ReportCase {
  const char* name;
  void (*change)(HandoffParams&);
  const char* first;
  const char* network;
};

TEST(GsmHandoff, ReportHeadingsByCallType) {
  // The CRC note appears only for RMC with a known test mode: mode 4 is past the list and hides
  // it, and voice calls never show it although the setting is on. Call mode 7 is the one here with
  // different rates, 144 down and 64 up.
  const ReportCase cases[] = {
      {"RMC 144/64 with CRC", [](HandoffParams& p) { p.CallMode = 7, p.RmcTestMode = 0, p.UplinkCrc = 1; }, nullptr,
       "MCC 1, MNC 1, LAC 1 CallType RMC 144 kbps DL/ 64 kbps UL, Test Mode: OFF, Uplink CRC"},
      {"RMC without a test mode shows no CRC", [](HandoffParams& p) { p.CallMode = 6, p.RmcTestMode = 4, p.UplinkCrc = 1; },
       nullptr, "MCC 1, MNC 1, LAC 1 CallType RMC 144 kbps DL/UL"},
      {"voice with set M", [](HandoffParams& p) { p.CallMode = 2, p.AmrSelection = 8, p.UplinkCrc = 1; }, nullptr,
       "MCC 1, MNC 1, LAC 1 CallType Voice, AMR Profile M"},
      {"voice without a set", [](HandoffParams& p) { p.CallMode = 2, p.AmrSelection = 9; }, nullptr,
       "MCC 1, MNC 1, LAC 1 CallType Voice"},
      {"SRB FACH 3.4", [](HandoffParams& p) { p.CallMode = 11; }, nullptr,
       "MCC 1, MNC 1, LAC 1 CallType Signalling RAB Cell FACH 3.4 kbps"},
      {"unknown call mode and band", [](HandoffParams& p) { p.CallMode = -1, p.OperatingBandIndex = 9, p.Mcc = 262, p.Mnc = 3; },
       "Operating Band , Channel DL/UL 10562/9613, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB",
       "MCC 262, MNC 3, LAC 1 CallType "},
      {"band VIII", [](HandoffParams& p) { p.OperatingBandIndex = 7, p.DownlinkChannel = 3000, p.UplinkChannel = 2775; },
       "Operating Band VIII, Channel DL/UL 3000/2775, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB", nullptr},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    HandoffParams p = Defaults();
    c.change(p);
    h.Add(Item(), BytesOf(p));
    // The report is drawn without a run, so the result block has to be given its 12 bytes by hand.
    // Zeros mean that the handover was not performed.
    h.Meas(0).assign(12, 0);
    const auto texts = ReportTexts(h.DrawReport());
    // Four headings, the title and the verdict line. The number is asserted first because the
    // indexes below would otherwise reach past the end.
    ASSERT_EQ(texts.size(), 6u);
    if (c.first) {
      EXPECT_EQ(texts[0], c.first);
    }
    if (c.network) {
      EXPECT_EQ(texts[3], c.network);
    }
    EXPECT_EQ(texts[4], "Handover to WCDMA:");
  }
  // The key is never part of the report.
  SequenceHarness h;
  h.Add(Item(), Item().DefaultParams());
  h.Meas(0).assign(12, 0);
  // Goes through the raw drawing calls and not just the texts, and looks for the first eight
  // characters of each half, so that a shortened key would be noticed too.
  for (const std::string& call : h.DrawReport()) {
    EXPECT_EQ(call.find("5A7C19E3"), std::string::npos) << call;
    EXPECT_EQ(call.find("C3E19B57"), std::string::npos) << call;
  }
}


// ------------------------------------------------------------------ dialogs

using kav::dlg::DialogSession;

// Control ids of the dialogs.
enum : int {
  // Ids are unique within one dialog only. 1006 is the P-CPICH level in the main dialog and the
  // first key half in the call setup, and 1021 is the open-loop warning there but a rate box in
  // the AMR dialog. Use a constant only in the session of the dialog it belongs to.
  kBand = 1000, kDownlink = 1001, kDownlinkFrequency = 7015, kUplink = 7013, kUplinkFrequency = 7016,
  kDuplex = 7014, kRfLevel = 7006, kChannelWarning = 1011, kCallType = 1002, kMaximumTime = 9031, kAmrButton = 1015,
  kAttIn = 7009, kAttOut = 7010, kConnector = 11007, kKeepConnector = 1025, kPcpich = 1006, kPsch = 1007,
  kSccpchDefault = 1023, kSccpchCode = 7023, kDpdchDefault = 1024, kDpdchCode = 7030, kBudgetWarning = 1012,
  kAdditional = 1016, kManualLevel = 1017, kLevelFollows = 1022, kAutoranging = 1018, kOk = 1010,
  // 7013
  kMcc = 1003, kT313 = 1009, kKeyPart1 = 1006, kKeyPart2 = 1007, kReportedCpich = 19005, kOffset = 19011,
  kOlpcWarning = 1021, kTrafficData = 7012,
  // 7012
  kAmrSet = 1020,
};

// A block as a sequence file may hold it: the defaults, and reserved bytes nobody wrote.
std::vector<uint8_t> StoredBlock() {
  std::vector<uint8_t> p = Item().DefaultParams();
  // These positions belong to no field; 173 to 175, for example, follow the single byte of "Keep
  // RF Port" at 172. The value 0xA5 is neither 0 nor a likely default, so a block that is rebuilt
  // instead of edited gives itself away.
  for (size_t at : {28, 44, 84, 100, 148, 173, 174, 175, 204, 262, 263, 268, 297, 308}) p[at] = 0xA5;
  return p;
}

TEST(GsmHandoffDialog, ShowsTheBlockAndCancelLeavesItByteIdentical) {
  SequenceHarness h;
  std::vector<uint8_t> p = StoredBlock();
  const std::vector<uint8_t> before = p;
  // Filled inside the handlers and compared after the dialogs have closed, which also shows that
  // the three handlers were reached by the dialogs meant for them.
  std::string caption, amrCaption, setupCaption;
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(s.GetText(kBand), "Operating Band I");
    EXPECT_EQ(s.GetText(kDownlink), "10562");
    EXPECT_EQ(s.GetText(kUplink), "9613");
    EXPECT_EQ(s.GetText(kDownlinkFrequency), "2112.4");
    EXPECT_EQ(s.GetText(kUplinkFrequency), "1922.6");
    EXPECT_EQ(s.GetText(kDuplex), "190");
    EXPECT_EQ(s.GetText(kRfLevel), "-50.6");
    EXPECT_EQ(s.GetText(kCallType), "RMC 12.2 kbps DL/UL");
    EXPECT_EQ(s.GetText(kMaximumTime), "30");
    EXPECT_EQ(s.GetText(kConnector), "RF2");
    EXPECT_FALSE(s.IsVisible(kChannelWarning));
    EXPECT_FALSE(s.IsVisible(kBudgetWarning));
    // The tester keeps its own codes for S-CCPCH, PICH and AICH: box and code cannot be changed.
    EXPECT_TRUE(s.GetCheck(kSccpchDefault));
    EXPECT_FALSE(s.IsEnabled(kSccpchDefault));
    EXPECT_FALSE(s.IsEnabled(kSccpchCode));
    EXPECT_TRUE(s.GetCheck(kDpdchDefault));
    EXPECT_TRUE(s.IsEnabled(kDpdchDefault));
    EXPECT_FALSE(s.IsEnabled(kDpdchCode));
    // Unticking the box releases the code field at once, in the open dialog and not just after OK.
    s.SetCheck(kDpdchDefault, false);
    EXPECT_TRUE(s.IsEnabled(kDpdchCode));
    // Keep the connector: the RF buttons rest; autoranging or a level from the cell: no manual level.
    EXPECT_FALSE(s.IsEnabled(kConnector));
    s.SetCheck(kKeepConnector, false);
    EXPECT_TRUE(s.IsEnabled(kConnector));
    EXPECT_FALSE(s.IsEnabled(kManualLevel));
    s.SetCheck(kAutoranging, false);
    EXPECT_FALSE(s.IsEnabled(kManualLevel));
    s.SetCheck(kLevelFollows, false);
    EXPECT_TRUE(s.IsEnabled(kManualLevel));
    s.SetCheck(kAutoranging, true);
    EXPECT_FALSE(s.IsEnabled(kManualLevel));
    EXPECT_TRUE(s.IsEnabled(kAttIn));
    EXPECT_TRUE(s.IsEnabled(kAttOut));

    // Changes everywhere, the sub-dialogs confirmed, then Cancel.
    s.Select(kBand, 1);
    s.Select(kCallType, 4);
    s.SetText(kRfLevel, "-60");
    s.SetText(kMaximumTime, "12");
    s.Select(kConnector, 0);
    // A click opens the sub-dialog and runs the next handler in the queue before it returns. The
    // AMR button must therefore come first, as its handler was queued before the one for the call
    // setup.
    s.Click(kAmrButton);
    s.Click(kAdditional);
    // Confirming the sub-dialogs must not load the block into the main dialog again: the channel
    // is still the one that the change to band II brought.
    EXPECT_EQ(s.GetText(kDownlink), "9938");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    amrCaption = s.Model().Caption();
    s.Select(kAmrSet, 8);
    s.Click(kav::IDOK);
    return s.Result();
  });
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    setupCaption = s.Model().Caption();
    s.SetText(kMcc, "262");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(caption, "Target Network Configuration");
  EXPECT_EQ(amrCaption, "AMR Configuration");
  EXPECT_EQ(setupCaption, "Call Setup Configuration");
  // Compares the reserved bytes along with the fields, so Cancel may not even write back the same
  // values with cleaned gaps.
  EXPECT_EQ(p, before);
}


// The channel rules in the dialog: coupling, the band change, and OK refused while a channel
// does not fit; what OK stores.
TEST(GsmHandoffDialog, ChannelsFollowTheBandAndOkStoresTheControls) {
  SequenceHarness h;
  std::vector<uint8_t> p = StoredBlock();
  HandoffParams q = BlockAs<HandoffParams>(p);
  q.DelayBeforeCalling = 1001;  // no control: OK must keep it to the millisecond
  q.ExcludeCodeSetting = 15;
  p = BytesOf(q);
  // Written again after the trip through the struct, so that the comparison at the end starts from
  // known bytes.
  for (size_t at : {28, 262, 308}) p[at] = 0xA5;
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    s.SetText(kUplink, "9888");
    EXPECT_EQ(s.GetText(kDownlink), "10838");
    s.SetText(kDownlink, "10839");  // not in band I: the uplink stays, the frequency hides
    EXPECT_EQ(s.GetText(kUplink), "9888");
    EXPECT_FALSE(s.IsVisible(kDownlinkFrequency));
    EXPECT_TRUE(s.IsVisible(kChannelWarning));
    s.Click(kOk);
    EXPECT_FALSE(s.Ended());
    s.SetText(kDownlink, "10562");
    EXPECT_EQ(s.GetText(kUplink), "9612");
    s.Select(kBand, 1);  // band II: the pair moves onto it
    EXPECT_EQ(s.GetText(kDownlink), "9938");
    EXPECT_EQ(s.GetText(kUplink), "9538");
    EXPECT_EQ(s.GetText(kDownlinkFrequency), "1987.6");
    EXPECT_EQ(s.GetText(kDuplex), "80");
    EXPECT_FALSE(s.IsVisible(kChannelWarning));
    s.Select(kCallType, 3);
    s.SetText(kAttIn, "1.5");
    // The connector list is locked while the connector is kept, so this box has to be cleared
    // before RF1 can be chosen.
    s.SetCheck(kKeepConnector, false);
    s.Select(kConnector, 0);
    s.SetCheck(kDpdchDefault, false);
    s.SetText(kDpdchCode, "9");
    s.Click(kOk);
    EXPECT_TRUE(s.Ended());
    EXPECT_TRUE(h.Dialogs().Log().empty());  // a refused OK says nothing: the icon shows why
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const HandoffParams after = BlockAs<HandoffParams>(p);
  EXPECT_EQ(after.OperatingBandIndex, 1);
  EXPECT_EQ(after.DownlinkChannel, 9938u);
  EXPECT_EQ(after.UplinkChannel, 9538u);
  // The list of call types has an order of its own, so position and stored value differ: entry 3
  // is mode 7. The second dialog below checks the way back.
  EXPECT_EQ(after.CallMode, 7);  // list entry 3
  EXPECT_EQ(after.AttenuationIn, 1.5);
  EXPECT_EQ(after.Connector, 0);
  EXPECT_EQ(p[172], 0);
  // Clearing the DPDCH default takes the 2 out of 15 and leaves the bits of the other channels
  // set.
  EXPECT_EQ(after.ExcludeCodeSetting, 13u);
  EXPECT_EQ(after.DpchCode, 9u);
  EXPECT_EQ(after.DelayBeforeCalling, 1001u);
  EXPECT_DOUBLE_EQ(after.RfLevel, -50.6);
  for (size_t at : {28, 262, 308}) EXPECT_EQ(p[at], 0xA5) << at;

  // Call Mode 7 shows as list entry 3.
  h.Dialogs().QueueDialog([](DialogSession& s) {
    EXPECT_EQ(s.GetSelection(kCallType), 3);
    return kav::IDCANCEL;
  });
  Item().Item()->ConfigureTest(p.data());
}

// Levels: a number still being typed is not checked; a finished one over the budget shows
// icon 1012 and OK is refused until it fits.
TEST(GsmHandoffDialog, PowerBudgetRefusesOk) {
  SequenceHarness h;
  std::vector<uint8_t> p = StoredBlock();
  const std::vector<uint8_t> before = p;
  h.Dialogs().QueueDialog([](DialogSession& s) {
    s.SetText(kPcpich, "-");
    EXPECT_FALSE(s.IsVisible(kBudgetWarning));
    // The defaults use up the budget almost completely: -3.3 dB fits, and 0.1 dB more for this one
    // channel is already too much.
    s.SetText(kPcpich, "-3.2");
    EXPECT_TRUE(s.IsVisible(kBudgetWarning));
    s.Click(kOk);
    EXPECT_FALSE(s.Ended());
    // An unfinished number leaves the icon as the last complete check set it. Here it stays
    // visible, while the same "-" at the start left it hidden.
    s.SetText(kPcpich, "-");
    EXPECT_TRUE(s.IsVisible(kBudgetWarning));
    s.SetText(kPcpich, "-3.3");
    EXPECT_FALSE(s.IsVisible(kBudgetWarning));
    s.SetText(kPsch, "0.");  // being typed: no check, but OK checks
    EXPECT_FALSE(s.IsVisible(kBudgetWarning));
    // OK does not wait for the number to be finished: "0." is read as it stands, found too high,
    // and the icon appears now.
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    EXPECT_TRUE(s.IsVisible(kBudgetWarning));
    return kav::IDCANCEL;
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_TRUE(h.Dialogs().Log().size() == 1u);  // only the dialog itself
  EXPECT_EQ(p, before);
}

TEST(GsmHandoffDialog, AttenuationsFromThePhoneDatabaseAreShownOnly) {
  SequenceHarness h;
  // In mode 1 the losses come from the phone database, so the two fields are locked. They go on
  // showing the values of the block, and OK stores these unchanged instead of the database's.
  h.SetAttenuationMode(1);
  HandoffParams q = Defaults();
  q.AttenuationIn = 2.5;
  q.AttenuationOut = 3.5;
  std::vector<uint8_t> p = BytesOf(q);
  h.Dialogs().QueueDialog([](DialogSession& s) {
    EXPECT_FALSE(s.IsEnabled(kAttIn));
    EXPECT_FALSE(s.IsEnabled(kAttOut));
    EXPECT_EQ(s.GetText(kAttIn), "2.5");
    EXPECT_EQ(s.GetText(kAttOut), "3.5");
    s.SetText(kAttIn, "9");
    EXPECT_EQ(s.GetText(kAttIn), "2.5");
    s.Click(kOk);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(BlockAs<HandoffParams>(p).AttenuationIn, 2.5);
}

// The sub-dialogs work on the dialog's copy: a cancelled 7013 keeps the earlier values, a
// confirmed one reaches the block only with OK of 23000.
TEST(GsmHandoffDialog, SubDialogsReachTheBlockOnlyThroughOk) {
  SequenceHarness h;
  std::vector<uint8_t> p = StoredBlock();
  // Counts the sub-dialog handlers that ran. A button that opened nothing would leave its handler
  // in the queue with its checks unexecuted, and the count would stay below 3.
  int step = 0;
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    s.Click(kAdditional);  // cancelled
    s.Click(kAdditional);  // confirmed
    s.Click(kAmrButton);   // confirmed
    s.Click(kOk);
    return s.Result();
  });
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    ++step;
    EXPECT_EQ(s.GetText(kMcc), "1");
    s.SetText(kMcc, "999");
    return kav::IDCANCEL;
  });
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    ++step;
    EXPECT_EQ(s.GetText(kMcc), "1");  // the cancelled change is gone
    EXPECT_TRUE(s.IsEnabled(kMcc));   // opened from 23000 the network settings are never locked
    EXPECT_EQ(s.GetText(kTrafficData), "PRBS9");
    s.SetText(kMcc, "262");
    // Unlike the call types, this list stores its position directly: entry 3 is PRBS9, as shown
    // above, and entry 6 arrives in the block as 6.
    s.Select(kTrafficData, 6);
    s.Click(kav::IDOK);
    return s.Result();
  });
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    ++step;
    EXPECT_EQ(s.GetText(kAmrSet), "AMR Selection A");
    EXPECT_TRUE(s.GetCheck(1028));  // 12.20 kbps
    EXPECT_FALSE(s.GetCheck(1021));
    // The boxes only display the rates of the chosen set. Set A has 12.2 kbps, while set M ticks
    // four boxes and clears the other four. The ids from 1021 to 1028 are those of this dialog.
    s.Select(kAmrSet, 8);
    for (int id : {1021, 1023, 1026, 1028}) EXPECT_TRUE(s.GetCheck(id)) << id;
    for (int id : {1022, 1024, 1025, 1027}) EXPECT_FALSE(s.GetCheck(id)) << id;
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(step, 3);
  const HandoffParams after = BlockAs<HandoffParams>(p);
  EXPECT_EQ(after.Mcc, 262u);
  EXPECT_EQ(after.TrafficData, 6);
  EXPECT_EQ(after.AmrSelection, 8u);
}

// Dialog 7013: range checks on OK, the key masked and refused when it could not be sent,
// the open-loop warning and offset.
TEST(GsmHandoffDialog, CallSetupDialogChecks) {
  SequenceHarness h;
  std::vector<uint8_t> p = StoredBlock();
  std::vector<std::string> messages;
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    s.Click(kAdditional);
    s.Click(kOk);
    return s.Result();
  });
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    for (int id : {kKeyPart1, kKeyPart2}) {
      const kav::dlg::Control* key = s.Model().Find(id);
      EXPECT_TRUE(key != nullptr && key->password) << id;
    }
    // The offset is the sum of constant value, uplink interference and reported CPICH power: -29 -
    // 80 + 31 = -78. With 30 in place of 31 it becomes -79.
    EXPECT_EQ(s.GetText(kOffset), "-78");
    EXPECT_FALSE(s.IsVisible(kOlpcWarning));
    // 60 is above the limit of 50. The warning appears and the offset keeps its last valid result,
    // instead of showing one that rests on a refused value.
    s.SetText(kReportedCpich, "60");
    EXPECT_TRUE(s.IsVisible(kOlpcWarning));
    EXPECT_EQ(s.GetText(kOffset), "-78");
    s.SetText(kReportedCpich, "3.");  // being typed
    EXPECT_TRUE(s.IsVisible(kOlpcWarning));
    s.SetText(kReportedCpich, "30");
    EXPECT_FALSE(s.IsVisible(kOlpcWarning));
    EXPECT_EQ(s.GetText(kOffset), "-79");

    const struct {
      int id;
      const char* text;
    } refused[] = {{kT313, "16"}, {kReportedCpich, "50.5"}, {kKeyPart1, "0123456789ABCDEF0"},
                   {kKeyPart1, "12'34"}, {kKeyPart2, "12;34"}, {kKeyPart2, "12\r\n"}};
    for (const auto& r : refused) {
      // The good value is put back after each case. A bad one left behind would make the next OK
      // fail for the wrong field.
      const std::string good = s.GetText(r.id);
      const size_t shown = h.Dialogs().Log().size();
      s.SetText(r.id, r.text);
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended()) << r.text;
      EXPECT_EQ(s.Focus(), r.id) << r.text;
      const auto log = h.Dialogs().Log();
      // A text is kept only if OK raised exactly one message. Two messages, or none, leave a gap
      // that the comparison of the whole list then reports.
      if (log.size() == shown + 1) messages.push_back(log.back().text);
      s.SetText(r.id, good);
    }
    // The highest value allowed, right below the refused 16. The key in the next line likewise has
    // exactly the 16 characters that still fit.
    s.SetText(kT313, "15");
    s.SetText(kKeyPart1, "0123456789ABCDEF");
    s.Click(kav::IDOK);
    EXPECT_TRUE(s.Ended());
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const std::string badKey = "The authentication key may not hold a quote, ';' or a line break.";
  EXPECT_EQ(messages, (std::vector<std::string>{"Please enter an integer between 0 and 15.",
                                                "Please enter a number between -10 and 50.",
                                                "Please enter no more than 16 characters.", badKey, badKey, badKey}));
  // No message shows the key.
  for (const auto& shown : h.Dialogs().Log()) EXPECT_EQ(shown.text.find("0123456789ABCDEF"), std::string::npos);
  const HandoffParams after = BlockAs<HandoffParams>(p);
  EXPECT_EQ(after.T313, 15);
  EXPECT_DOUBLE_EQ(after.ReportedCpichPower, 30.0);
  EXPECT_STREQ(after.AuthenticationPart1, "0123456789ABCDEF");
  EXPECT_STREQ(after.AuthenticationPart2, "C3DDB9D37E1E8134");
}

// A key from a file that could not be sent is refused by OK of 23000 as well, until 7013 corrects it.
TEST(GsmHandoffDialog, TargetNetworkOkRefusesAStoredKeyThatCannotBeSent) {
  SequenceHarness h;
  HandoffParams q = Defaults();
  std::strcpy(q.AuthenticationPart2, "AB\"CD");
  std::vector<uint8_t> p = BytesOf(q);
  h.Dialogs().QueueDialog([&](DialogSession& s) {
    s.Click(kOk);
    EXPECT_FALSE(s.Ended());
    // The main dialog has no field for the key, so the focus goes to the button that opens the
    // dialog where it can be corrected.
    EXPECT_EQ(s.Focus(), kAdditional);
    s.Click(kAdditional);
    s.Click(kOk);
    return s.Result();
  });
  h.Dialogs().QueueDialog([](DialogSession& s) {
    s.SetText(kKeyPart2, "ABCD");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const auto log = h.Dialogs().Log();
  // The log holds the message of the refused OK first, followed by one entry for each dialog when
  // it closes: the call setup and then the main dialog. A second message would make it four.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, "The authentication key may not hold a quote, ';' or a line break.");
  EXPECT_STREQ(BlockAs<HandoffParams>(p).AuthenticationPart2, "ABCD");
}

}  // namespace
