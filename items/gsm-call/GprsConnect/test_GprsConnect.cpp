// "GPRS Call Setup" through the item harness: steps and waits, identity and serial number, slot read-back, demo, report, dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Messages.h"

#include "GprsConnectBlocks.h"
#include "GprsTestSupport.h"

namespace {

using kav::test::Exchange;
using kav::test::SequenceHarness;
using namespace gprs::test;

using gprsconnect::ConnectMeas;
using gprsconnect::ConnectParams;
using kav::test::BlockAs;
using kav::test::BytesOf;

// Returns a copy, so changing the struct does not reach the stored bytes. A test that wants
// changed bytes goes back through BytesOf.
ConnectParams ParamsOf(const std::vector<uint8_t>& p) { return BlockAs<ConnectParams>(p); }
ConnectMeas MeasOf(const std::vector<uint8_t>& m) { return BlockAs<ConnectMeas>(m); }
// The defaults, changed through the block's struct.
template <class Change>
std::vector<uint8_t> DefaultsWith(Change change) {
  // The change works on a typed copy of the defaults, so a test names just the fields it cares
  // about and the rest keep their default values. The lambda must take the struct by reference, or
  // its changes are lost.
  ConnectParams p = kav::test::DefaultsAs<ConnectParams>(Item());
  change(p);
  return BytesOf(p);
}
// 152 zero bytes: CallExecuted is 0 and the text fields are empty, which is also the state of a
// run that has not reached its verdict.
std::vector<uint8_t> NoMeas() { return std::vector<uint8_t>(sizeof(ConnectMeas), 0); }
// A text field up to its terminator or its end.
template <size_t N>
std::string Text(const char (&field)[N]) {
  // The length is bounded by the field, because a text that fills all 40 characters leaves no room
  // for a terminator and a plain string read would run into the next field.
  return std::string(field, strnlen(field, N));
}

// ---------------------------------------------------------------- a whole run, scripted

const std::string kUplinkSlots = "OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF,3,3,3,3,3,3,3,3";
// Both lists hold eight slot states and then eight values in slot order, with slot 3 on as the
// default main timeslot. Uplink values are whole gammas, downlink values are levels with one
// decimal.
const std::string kDownlinkSlots = "OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0";

// Step 2 with the defaults on GSM 900 (5): RF2, GPRS, CS1, PR9; a synchronised phone keeps its
// network support, BCCH channel, control-channel mode and identity.
std::vector<std::string> DefaultConfiguration(bool synchronised) {
  // The prefix 5 is the address of kGsm900. RF2 and the matching INP2 and OUTP2 loss commands
  // follow from the default Connector 1; Connector 0 would give RF1, INP1 and OUTP1.
  std::vector<std::string> c = {"5;INP:STAT RF2", "5;OUTP:STAT RF2", "5;SENS:CORR:LOSS:INP2 0.0",
                                "5;SENS:CORR:LOSS:OUTP2 0.0"};
  // The commands are inserted where the item sends them, not gathered at the end, so the list
  // keeps the sending order. In all 24 commands go out for a phone that is not synchronised and 18
  // for one that is.
  if (!synchronised) c.insert(c.end(), {"5;CONF:NETW:NSUP GGPR", "5;CONF:NETW:B52M MSUP"});
  c.push_back("5;CONF:BSS:PDAT:MSL:PZER 0");
  // The BCCH channel is left out for a synchronised phone, but the BCCH level that follows is sent
  // in both cases.
  if (!synchronised) c.push_back("5;CONF:BSS:CCH:CHAN 32");
  c.insert(c.end(), {"5;CONF:BSS:CCH:LEV -85.0", "5;CONF:BSS:PDAT:TCH:MSL:CHAN 62", "5;CONF:BSS:PDAT:TCH:MSL:MTIM 3",
                     "5;CONF:SIGN:PDAT:ASC:ENAB OFF", "5;CONF:MSS:PDAT:TCH:MSL:SCON " + kUplinkSlots,
                     "5;CONF:BSS:PDAT:TCH:MSL:SCON " + kDownlinkSlots, "5;CONF:NETW:PDAT:GPRS:CSCH CS1",
                     "5;CONF:NETW:PDAT:TWAC OFF"});
  if (!synchronised) c.push_back("5;CONF:BSS:CCH:MODE BATC");
  c.insert(c.end(), {"5;CONF:NETW:PDAT:RLCM UNAC", "5;CONF:NETW:PDAT:BITS PR9", "5;CONF:RXQ:PDAT:BITS PR9"});
  if (!synchronised) c.insert(c.end(), {"5;CONF:NETW:IDEN:MCC 1", "5;CONF:NETW:IDEN:MNC 1"});
  c.insert(c.end(), {"5;CONF:NETW:PDAT:PCMC BCCH", "5;CONF:NETW:PDAT:EDAL AUTO"});
  return c;
}

// The tester's answers for one run of the item. The initial values describe a run that passes; a
// test changes just the answers it is about. Every entry of a state list becomes one poll, so a
// list of three states makes the item run that step three times.
struct Script {
  bool synchronised = false;                       // step 1 answers "SYNC"
  // Ignored when synchronised is set, because the item then skips the poll of step 4.
  std::vector<std::string> syncStates = {"SYNC"};  // step 4, while not synchronised
  std::vector<std::string> attachStates = {"ATT"};  // step 5
  std::vector<std::string> testStates = {"TEST"};   // step 17
  // Differs from the configured slots on purpose: slot 2 is on with gamma 5, so a read-back that
  // did nothing would leave slot 2 off with gamma 3 and be noticed.
  std::string uplink = "OFF,OFF,ON,ON,OFF,OFF,OFF,OFF,3,3,5,3,3,3,3,3";
  // The fraction in -5.5 shows what the read-back does with decimals.
  std::string downlink = "OFF,OFF,ON,ON,OFF,OFF,OFF,OFF,0,0,-5.5,0,0,0,0,0";
  bool attachLimitHit = false;  // the script ends after step 5
};

// Lays out the whole conversation from step 1 to step 19; steps 0 and 20 exchange nothing with the
// tester. With the initial Script that is 44 exchanges: 2 in step 1, 24 settings, 2 activations, 1
// synchronisation poll, 1 attach poll, 10 identity queries, 1 test mode command, 1 test state poll
// and 2 slot queries. A synchronised phone needs 36.
std::vector<Exchange> Build(const Script& s) {
  std::vector<Exchange> x = {Tester("5;LEV:MODE PCL"), Tester("5;SIGN:STAT?", s.synchronised ? "SYNC" : "OFF")};
  for (const std::string& c : DefaultConfiguration(s.synchronised)) x.push_back(Tester(c));
  // Signalling is switched on just for a phone that is not yet synchronised; the packet data
  // activation after it is sent in both cases.
  if (!s.synchronised) x.push_back(Tester("5;PROC:SIGN:ACT SON"));
  // The appended *OPC? makes the tester answer 1 once the pending operation is complete, so this
  // activation carries an answer although it is a command.
  x.push_back(Tester("5;PROC:SIGN:PDAT:ACT SON;*OPC?", "1"));
  if (!s.synchronised)
    for (const std::string& state : s.syncStates) x.push_back(Tester("5;SIGN:STAT?", state));
  for (const std::string& state : s.attachStates) x.push_back(Tester("5;SIGN:PDAT:STAT?", state));
  // After a missed attach the item ends the test in step 5, so no identity query, test mode
  // command or slot query may follow in the script.
  if (s.attachLimitHit) return x;
  // Ten queries, one per step from 6 to 15. The order matters beyond the script: the subscriber
  // identity is put together at MSIN in step 8 and the serial number at SVN in step 12, from the
  // parts stored by the steps before.
  const char* identity[][2] = {{"5;MSS:IMSI:MCC?", "262"},   {"5;MSS:IMSI:MNC?", "1"},
                               {"5;MSS:IMSI:MSIN?", "1234567890"}, {"5;MSS:IMEI:FAC?", "78"},
                               {"5;MSS:IMEI:TAC?", "123456"}, {"5;MSS:IMEI:SNR?", "123456"},
                               {"5;MSS:IMEI:SVN?", "5"},      {"5;MSS:REV?", "\"PH2P\""},
                               {"5;MSS:POW:CLAS?", "4"},      {"5;MSS:MSCL:PDAT?", "10"}};
  for (const auto& q : identity) x.push_back(Tester(q[0], q[1]));
  // Step 16 with the default test mode A.
  x.push_back(Tester("5;PROC:SIGN:PDAT:ACT CTMA"));
  for (const std::string& state : s.testStates) x.push_back(Tester("5;SIGN:PDAT:STAT?", state));
  // Both slot queries are expected whatever the last test state was, because a call that failed in
  // step 17 still runs steps 18 and 19.
  x.push_back(Tester("5;CONF:MSS:PDAT:MSL:SCON?", s.uplink));
  x.push_back(Tester("5;CONF:BSS:PDAT:MSL:SCON?", s.downlink));
  return x;
}

struct Harness {
  // Current group 0 means that none is chosen yet, so step 0 of the item picks the one of its
  // band, kGsm900 with the defaults. Declared before the harness, which gets its address, so that
  // it is destroyed after it.
  Stage before{Groups(0)};
  SequenceHarness h;
  // Takes the harness's port, so it must stand after h.
  kav::test::NoticeRecorder notices{h.Port()};
  int item = 0;
  explicit Harness(std::vector<uint8_t> params) {
    h.Add(&before, nullptr, {});
    item = h.Add(Item(), std::move(params));
  }
};

// ---------------------------------------------------------------- block and keys

TEST(GprsConnect, NameSizesDefaultsAndCommonSettings) {
  // Three bytes longer than the name and filled with a marker, so that a terminator written by
  // GetName would replace the sixth character.
  char name[8];
  std::memset(name, '#', sizeof name);
  Item().Item()->GetName(name, 5);
  EXPECT_EQ(std::string(name, 6), "GPRS #");  // five characters, no terminator
  // The block starts as 0xAB instead of zero: a field that LoadDefaults skips keeps the pattern,
  // while a field it sets to 0 can be told apart from one it never touched.
  std::vector<uint8_t> bytes(sizeof(ConnectParams), 0xAB);
  Item().Item()->LoadDefaults(bytes.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 152);
  ConnectParams p = ParamsOf(bytes);
  EXPECT_EQ(p.Network, 2);
  EXPECT_EQ(p.BcchChannel, 32u);
  EXPECT_EQ(p.BcchLevel, -85.0);
  EXPECT_EQ(p.TchChannel, 62u);
  EXPECT_EQ(p.Connector, 1);
  EXPECT_EQ(p.MaximumTime, 5.0);
  EXPECT_EQ(p.GammaUplink[3], 3u);
  EXPECT_EQ(p.EnableDownlink[3], 1);
  EXPECT_EQ(p.EnableUplink[2], 0);
  EXPECT_EQ(p.Mcc, 1u);
  EXPECT_EQ(Text(p.Description), "Enter your description here");
  EXPECT_EQ(p.SynchronizationFlag, 0);
  EXPECT_EQ(p.IncludingCheckDigit, 1);
  EXPECT_EQ(p.IncludingSoftwareVersion, 0);
  EXPECT_EQ(p.MaximumTimeForAttach, 30);
  EXPECT_EQ(p.TimeAfterAttach, 5);
  // Not set: the run state "Call Starting Time" and "Call Passed", and the reserved bytes.
  const auto* stamp = reinterpret_cast<const uint8_t*>(&p.CallStartingTime);
  // Compared byte by byte, since the pattern is no meaningful double and the check is about
  // untouched memory, not about a value.
  EXPECT_EQ(std::vector<uint8_t>(stamp, stamp + 8), std::vector<uint8_t>(8, 0xAB));
  EXPECT_EQ(p.CallPassed, 0xAB);
  EXPECT_EQ(p.reserved1[0], 0xAB);
  EXPECT_EQ(p.reserved2[0], 0xAB);
  // The placeholder text counts as no description, so the caller gets a null pointer and not the
  // placeholder. Any caller has to be ready for null.
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  std::strcpy(p.Description, "Line 3");
  bytes = BytesOf(p);
  EXPECT_STREQ(Item().Item()->GetDescription(bytes.data()), "Line 3");

  // The flags are two independent bits. Bit 0 takes over both attenuations, bit 1 the connector: 1
  // turns 1.0/2.0 into 4.5/5.5 and keeps connector 1, 2 keeps the attenuations and sets connector
  // 0, 3 does both and 0 changes nothing.
  const struct {
    int32_t flags;
    double in, out;
    int32_t connector;
  } cases[] = {{0, 1.0, 2.0, 1}, {1, 4.5, 5.5, 1}, {2, 1.0, 2.0, 0}, {3, 4.5, 5.5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    std::vector<uint8_t> q = DefaultsWith([](ConnectParams& b) {
      b.AttenuationIn = 1.0;
      b.AttenuationOut = 2.0;
    });
    // The settings carry connector 0 while the block's default is 1, so a connector taken over
    // without its bit would show.
    CommonSettingsBlock settings{4.5, 5.5, 0, c.flags};
    Item().Item()->CommonSettings(q.data(), &settings);
    EXPECT_EQ(ParamsOf(q).AttenuationIn, c.in);
    EXPECT_EQ(ParamsOf(q).AttenuationOut, c.out);
    EXPECT_EQ(ParamsOf(q).Connector, c.connector);
  }
}

TEST(GprsConnect, StoresItsKeysInOrder) {
  SubModuleLink link;
  std::vector<uint8_t> p = Item().DefaultParams();
  Item().Item()->SaveParameter(&link, p.data());
  // The expected list is the stored order of the keys: 13 single keys, 32 slot keys and 20 more,
  // 65 in all. The whole list is compared, so a new, missing or moved key fails here.
  kav::StringList expected = {"Testmode_with_ACK", "Coding_Scheme", "Network", "Multislot_Mode", "Test_Mode",
                              "BCCH_Channel", "BCCH_Level", "Attenuation_In", "Attenuation_Out", "TCH_Channel",
                              "Main_Time_Slot", "Connector", "MaximumTime"};
  // The slot keys are stored group by group, slots 0 to 7 of one setting before the next setting
  // begins, as the arrays lie in the block.
  for (const char* key : {"Enable_Downlink_Slot_", "Enable_Uplink_Slot_", "Downlink_Level_Slot_", "Gamma_Uplink_Slot_"})
    for (int n = 0; n < 8; ++n) expected.push_back(key + std::to_string(n));
  const char* const rest[] = {"Acknowledge_RLC_Mode", "Network_Support", "MCC", "MNC", "Bit_Stream", "Use_AuxTx",
                              "Extended_Dynamic_Allocation", "PC_Measurement_Channel", "Description",
                              "Call_Starting_Time", "Synchronization_Flag", "Call_Passed", "Auto_Slot_Configuration",
                              "Including_Check_Digit", "Including_Software_Version_Number", "Skip_Positioning_Dialog",
                              "Autoranging", "Maximum_Time_for_Attach_Active", "Maximum_Time_for_Attach",
                              "Time_after_Attach"};
  for (const char* key : rest)
    expected.push_back(key);
  EXPECT_EQ(link.ParamTags, expected);
  std::vector<uint8_t> m = NoMeas();
  // The measurement keys are collected in the same list as the parameter keys, so it has to be
  // emptied between the two.
  link.ClearParams();
  Item().Item()->SaveMeasdata(&link, p.data(), m.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Call_Executed", "MCC", "MNC", "MSIN", "FAC", "TAC", "SNR", "SVN",
                                             "Revision", "Power_Class", "Multislot_Class"}));
}

// ---------------------------------------------------------------- steps

struct GroupCase {
  const char* name;
  // The function group in use when the item starts; 0 stands for none.
  int current;
  int32_t network;
  const char* message;  // nullptr: the item goes on
  // On a refusal this equals the group at the start: the item must not leave a half-made switch
  // behind.
  int currentAfter;
};

// Runs step 0 by itself. The band picks a group from the address table: band 3 moves the call from
// group 5 to 7, a band whose address is -1 is refused, and a band number outside 0 to 4 leaves the
// current group alone. A group that is not one of the GSM bands is refused before that.
TEST(GprsConnect, FunctionGroupCheck) {
  const GroupCase cases[] = {
      {"no group yet: the band's", 0, 2, nullptr, kGsm900},
      {"own group", kGsm900, 3, nullptr, kGsm1800},
      {"foreign group", kWcdma, 2, "This testItem does not support the current instrument state!", kWcdma},
      {"band not installed", kGsm900, 4, "This testitem requires an option, which was not installed on the Dorn!",
       kGsm900},
      {"band outside the five keeps the group", kGsm1800, 7, nullptr, kGsm1800},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogs host;
    SubModuleLink link;
    Groups(c.current)(link);
    // Marks GSM 1900 as not installed, which the case with band 4 relies on.
    link.SecAddressTable[SecAddrGSM1900Sig] = -1;
    // Set beforehand, so the cases that go on also prove that the item clears it at its start.
    link.ItemDone = true;
    std::vector<uint8_t> p = DefaultsWith([&](ConnectParams& b) { b.Network = c.network; });
    Item().Item()->ExecuteTest(&link, p.data());
    // Holds for refused and accepted cases alike: step 0 sends nothing, and the first commands
    // come with step 1.
    EXPECT_TRUE(link.TesterCommands.empty());
    EXPECT_EQ(link.ItemDone, c.message != nullptr);
    // A refusal ends the whole test, not just this item.
    EXPECT_EQ(link.StepResult, c.message ? StepToTestEnd : 0);
    EXPECT_EQ(link.CurrentSecAddress, c.currentAfter);
    const auto log = host->Log();
    ASSERT_EQ(log.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(log[0].text, c.message);
    }
  }
}

// The reference run: the other runs differ from it by a few answers or settings. It follows the
// answers through to the measurement block, the link's identity texts, the changed parameters and
// the report.
TEST(GprsConnect, CallToMobileWithTheDefaults) {
  Harness r(Item().DefaultParams());
  r.h.Expect(Build(Script{}));
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  std::vector<int> steps;
  for (int s = 0; s <= 20; ++s) steps.push_back(s);
  // Steps 0 to 20 run once and in order, since each wait is answered at its first poll. A repeated
  // or skipped step would change the list.
  EXPECT_EQ(StepNumbers(r.h, r.item), steps);
  // The pause after the attach.
  EXPECT_EQ(r.h.Steps()[1 + 5].stepDelay, 5000);
  // The notice to switch the phone off and on, hidden when it synchronised.
  EXPECT_EQ(r.notices.events, (std::vector<int>{1, -1}));
  const ConnectMeas m = MeasOf(r.h.Meas(r.item));
  // CallExecuted says that a verdict was reached, CallPassed which one it was. They lie in
  // different blocks, and the report needs both.
  EXPECT_EQ(m.CallExecuted, 1);
  EXPECT_EQ(ParamsOf(r.h.Params(r.item)).CallPassed, 1);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
  EXPECT_EQ(r.h.Link().FailedCount, 0);
  EXPECT_EQ(m.Mcc, 262u);
  EXPECT_EQ(m.Mnc, 1u);
  EXPECT_EQ(Text(m.Msin), "1234567890");
  EXPECT_EQ(m.Fac, 78u);
  EXPECT_EQ(m.Tac, 123456u);
  EXPECT_EQ(m.Snr, 123456u);
  EXPECT_EQ(m.Svn, 5u);
  EXPECT_EQ(Text(m.Revision), "\"PH2P\"");  // as answered
  EXPECT_EQ(m.PowerClass, 4u);
  EXPECT_EQ(Text(m.MultislotClass), "10");
  // The MNC is filled up to two digits, so the answer 1 becomes 01.
  EXPECT_EQ(r.h.Link().MsSubscriberId, "262-01-1234567890");
  // TAC 123456 and FAC 78 form the first group, SNR the second. The last 8 is the computed check
  // digit, not the answered SVN 5, which is left out by default.
  EXPECT_EQ(r.h.Link().MsSerialNumber, "12345678-123456-8");
  // Steps 18 and 19 put the tester's slot configuration into the block; -5.5 is read as -5.
  const ConnectParams p = ParamsOf(r.h.Params(r.item));
  // The read-back overwrites the settings of the block, so the report further down shows slot 2 on
  // although the run was configured with slot 3 alone.
  EXPECT_EQ(std::vector<uint8_t>(p.EnableUplink, p.EnableUplink + 8), (std::vector<uint8_t>{0, 0, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(p.GammaUplink[2], 5u);
  EXPECT_EQ(p.EnableDownlink[2], 1);
  EXPECT_EQ(p.DownlinkLevel[2], -5.0);

  // The identity line pads its numbers with blanks, as in "262. 1", unlike the zero-filled texts
  // in the link.
  const auto texts = ReportTexts(r.h.DrawReport());
  EXPECT_EQ(
      texts,
      (std::vector<std::string>{
          "Network: GSM 900, BCCH Channel/Level: 32/-85.0 dBm, TCH Channel: 62, Ref. Level: -85.0,Support GPRS",
          "Main Timeslot: 3, Attenuation (In/Out): 0.0/0.0 dB, Bitstream: PR9, Aux TX: Off",
          "Multi Slot Mode: BCCH AND TCH, Testmode: A, Coding Scheme: CS1,  Acknowledge: Off, RLC Mode: Not ack",
          "Automatic Slot Configuration: Off",
          "Downlink (Slot 0..7: Enable, dB): OFF,OFF,ON,ON,OFF,OFF,OFF,OFF, 0.0, 0.0, -5.0, 0.0, 0.0, 0.0, 0.0, 0.0",
          "Uplink (Slot 0..7: Enable, Gamma): OFF,OFF,ON,ON,OFF,OFF,OFF,OFF, 3, 3, 5, 3, 3, 3, 3, 3",
          "Extended Dynamic Allocation: Auto, PC Meas Channel: BCCH",
          "IMSI: 262. 1.1234567890, IMEI: 123456.78.123456. 5, Revision: \"PH2P\",  Power Class: 4, Multi Slot "
          "Class: 10",
          "GPRS Call to Mobile:", "passed"}));
}

// A phone already synchronised: no network commands it is camped on, no notice, no wait.
TEST(GprsConnect, SynchronisedPhoneKeepsItsNetwork) {
  Harness r(Item().DefaultParams());
  Script s;
  s.synchronised = true;
  r.h.Expect(Build(s));
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_TRUE(r.notices.events.empty());
  // Step 1 stores the tester's answer here, and the later steps decide by this flag what to send
  // and whether to wait.
  EXPECT_EQ(ParamsOf(r.h.Params(r.item)).SynchronizationFlag, 1);
  // Step 4 still runs as a step but sends nothing.
  EXPECT_EQ(r.h.Steps()[1 + 4].channel, kav::test::Channel::None);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
}

// Every slot its own uplink gamma (n + 1) and downlink level (-n - 0.5 dB).
std::vector<std::pair<std::string, std::string>> EachSlotItsOwnValues() {
  // Slot 4, for example, gets gamma 5 and level -4.5. With eight different values a swapped or
  // shifted slot changes the command, which equal values would hide.
  std::vector<std::pair<std::string, std::string>> values;
  for (int n = 0; n < 8; ++n) {
    values.push_back({"Gamma Uplink Slot " + std::to_string(n), std::to_string(n + 1)});
    values.push_back({"Downlink Level Slot " + std::to_string(n), kav::Format("%3.1f", -n - 0.5)});
  }
  return values;
}

// The step-2 commands a setting chooses; a value outside its range sends nothing for it.
TEST(GprsConnect, ConfigurationCommandsFollowTheSettings) {
  // One setting is changed per row and the commands of step 2 are searched for it. Rows with a
  // value outside its range, such as connector 2 or coding scheme 13, have to find neither the
  // default's command nor a substitute.
  const struct {
    const char* name;
    const char* key;
    // The stored number. Coding schemes 0 to 3 are CS1 to CS4 and MCS1 starts at 4, so 8 means
    // MCS5 (8 - 3) and 12 means MCS9.
    int32_t value;
    // With the auxiliary transmitter this matters twice: a synchronised phone gets its level but
    // neither its channel type nor its channel number.
    bool synchronised;
    // The absent list catches the command of the other choice being sent as well, which a search
    // for the right one would miss.
    std::vector<std::string> present, absent;
    std::vector<std::pair<std::string, std::string>> alsoSet = {};
  } cases[] = {
      {"connector RF1", "Connector", 0, false,
       {"5;INP:STAT RF1", "5;OUTP:STAT RF1", "5;SENS:CORR:LOSS:INP1 0.0", "5;SENS:CORR:LOSS:OUTP1 0.0"},
       {"5;INP:STAT RF2"}},
      {"connector 2", "Connector", 2, false, {}, {"5;INP:STAT RF1", "5;INP:STAT RF2", "5;SENS:CORR:LOSS:INP2 0.0"}},
      {"EGPRS", "Network Support", 1, false, {"5;CONF:NETW:NSUP GEGP"}, {"5;CONF:NETW:NSUP GGPR"}},
      {"MCS5", "Coding Scheme", 8, false, {"5;CONF:NETW:PDAT:GPRS:CSCH MCS5"}, {}},
      {"MCS9", "Coding Scheme", 12, false, {"5;CONF:NETW:PDAT:GPRS:CSCH MCS9"}, {}},
      {"coding scheme 13", "Coding Scheme", 13, false, {}, {"5;CONF:NETW:PDAT:GPRS:CSCH CS1"}},
      {"BCCH or TCH", "Multislot Mode", 1, false, {"5;CONF:BSS:CCH:MODE BOTC"}, {"5;CONF:BSS:CCH:MODE BATC"}},
      {"multislot mode 2", "Multislot Mode", 2, false, {}, {"5;CONF:BSS:CCH:MODE BATC", "5;CONF:BSS:CCH:MODE BOTC"}},
      {"PR11", "Bit Stream", 1, false, {"5;CONF:NETW:PDAT:BITS PR11", "5;CONF:RXQ:PDAT:BITS PR11"}, {}},
      {"PR16", "Bit Stream", 3, false, {"5;CONF:NETW:PDAT:BITS PR16", "5;CONF:RXQ:PDAT:BITS PR16"}, {}},
      {"bit stream 4", "Bit Stream", 4, false, {}, {"5;CONF:NETW:PDAT:BITS PR9"}},
      {"RLC acknowledged", "Acknowledge RLC Mode", 2, false, {"5;CONF:NETW:PDAT:RLCM ACKN"},
       {"5;CONF:NETW:PDAT:RLCM UNAC"}},
      {"PDCH", "PC Measurement Channel", 1, false, {"5;CONF:NETW:PDAT:PCMC PDCH"}, {}},
      {"allocation off", "Extended Dynamic Allocation", 2, false, {"5;CONF:NETW:PDAT:EDAL OFF"}, {}},
      {"allocation 3", "Extended Dynamic Allocation", 3, false, {}, {"5;CONF:NETW:PDAT:EDAL AUTO"}},
      {"test mode with ACK", "Testmode with ACK", 1, false, {"5;CONF:NETW:PDAT:TWAC ON"},
       {"5;CONF:NETW:PDAT:TWAC OFF"}},
      {"auto slots", "Auto Slot Configuration", 1, false, {"5;CONF:SIGN:PDAT:ASC:ENAB ON"},
       {"5;CONF:MSS:PDAT:TCH:MSL:SCON " + kUplinkSlots, "5;CONF:BSS:PDAT:TCH:MSL:SCON " + kDownlinkSlots}},
      {"aux TX", "Use AuxTx", 1, false,
       {"5;CONF:BSS:CCH:AUXT:CHTY BCCH", "5;CONF:BSS:CCH:AUXT:CHAN 32", "5;CONF:BSS:CCH:AUXT:LEV -85.0"},
       {"5;CONF:BSS:CCH:CHAN 32", "5;CONF:BSS:CCH:LEV -85.0"}},
      {"aux TX, synchronised", "Use AuxTx", 1, true, {"5;CONF:BSS:CCH:AUXT:LEV -85.0"},
       {"5;CONF:BSS:CCH:AUXT:CHTY BCCH", "5;CONF:BSS:CCH:AUXT:CHAN 32", "5;CONF:NETW:IDEN:MCC 1"}},
      {"each slot its own values, in slot order", "Enable Uplink Slot 5", 1, false,
       {"5;CONF:MSS:PDAT:TCH:MSL:SCON OFF,OFF,OFF,ON,OFF,ON,OFF,OFF,1,2,3,4,5,6,7,8",
        "5;CONF:BSS:PDAT:TCH:MSL:SCON OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF,-0.5,-1.5,-2.5,-3.5,-4.5,-5.5,-6.5,-7.5"},
       {},
       EachSlotItsOwnValues()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> p = Item().DefaultParams();
    // The synchronisation state is written straight into the block, because step 1, which normally
    // finds it out, does not run here.
    std::vector<std::pair<std::string, std::string>> settings = {
        {c.key, std::to_string(c.value)}, {"Synchronization Flag", c.synchronised ? "1" : "0"}};
    settings.insert(settings.end(), c.alsoSet.begin(), c.alsoSet.end());
    kav::test::SetParams(Item(), p, settings);
    SubModuleLink link;
    // The group is given as already chosen, since step 0 is skipped too. Without it the commands
    // would not carry the prefix 5.
    Groups(kGsm900)(link);
    link.StepNumber = 2;
    Item().Item()->ExecuteTest(&link, p.data());
    // A value outside its range is passed over silently; it must not end the item.
    EXPECT_FALSE(link.ItemDone);
    for (const std::string& command : c.present)
      EXPECT_NE(std::find(link.TesterCommands.begin(), link.TesterCommands.end(), command), link.TesterCommands.end())
          << command;
    for (const std::string& command : c.absent)
      EXPECT_EQ(std::find(link.TesterCommands.begin(), link.TesterCommands.end(), command), link.TesterCommands.end())
          << command;
    // Step 2 just configures, so none of its commands may be a query whose answer would be
    // waiting.
    for (const std::string& command : link.TesterCommands) EXPECT_EQ(command.find('?'), std::string::npos) << command;
  }
}

TEST(GprsConnect, TestModeCommands) {
  // Indexed by the stored test mode. The null entry for 6, one past the last mode, means that
  // nothing is sent.
  const char* expected[] = {"5;PROC:SIGN:PDAT:ACT CTMA", "5;PROC:SIGN:PDAT:ACT CTMB", "5;PROC:SIGN:PDAT:ACT CBL",
                            "5;PROC:SIGN:PDAT:ACT CLBS", "5;PROC:SIGN:PDAT:ACT CLBA", "5;PROC:SIGN:PDAT:ACT CBUL",
                            nullptr};
  for (int32_t mode = 0; mode <= 6; ++mode) {
    SCOPED_TRACE(mode);
    std::vector<uint8_t> p = DefaultsWith([&](ConnectParams& b) { b.TestMode = mode; });
    SubModuleLink link;
    Groups(kGsm900)(link);
    link.StepNumber = 16;
    Item().Item()->ExecuteTest(&link, p.data());
    // The complete list is compared, so a second command next to the activation would fail as
    // well.
    EXPECT_EQ(link.TesterCommands, expected[mode] ? kav::StringList{expected[mode]} : kav::StringList{});
  }
}

// One timing case: what the tester answers, what the clock shows, and how the run must end.
struct WaitCase {
  const char* name;
  Script script;
  // Tick counts in milliseconds, in the order the item reads the clock. Step 4 stamps the start of
  // the attach wait, step 16 that of the test state wait; a poll that brings the awaited state
  // needs no reading.
  std::vector<uint32_t> ticks;
  // Switches the attach check on. The limit itself is 5 s in every case, so the unchecked cases
  // also prove that it is ignored then.
  bool attachLimit;
  bool passed;
  // Null when no dialog may appear. A missed attach brings a message, while a missed test state
  // just gives the verdict failed.
  const char* message;
};

// The waits: synchronisation without limit (a notice asks the operator), the attach within "Maximum Time
// for Attach" from the last step 4 when its check is on, else within the silent-wait bound, the test state within "MaximumTime" from step 16; at the limit the wait
// goes on, 1 ms over it ends, also when the 32-bit tick count wraps in between.
TEST(GprsConnect, WaitsAtTheirLimits) {
  // 1001 ticks before the 32-bit count starts again at 0. w + 5001 wraps to 4000, yet the unsigned
  // difference to w is still 5001 ms, one over the limit of 5 s.
  const uint32_t w = 0xFFFFFFFFu - 1000;
  auto script = [](std::vector<std::string> sync, std::vector<std::string> attach, std::vector<std::string> test) {
    Script s;
    s.syncStates = std::move(sync);
    s.attachStates = std::move(attach);
    s.testStates = std::move(test);
    return s;
  };
  // Two polls without ATT. The first is answered at the limit, where the item must go on, the
  // second 1 ms later, where it must end. With stamp 1000 the readings are 6000 (5000 ms waited)
  // and 6001.
  Script attachMissed = script({"SYNC"}, {"SYNC", "SYNC"}, {});
  attachMissed.attachLimitHit = true;
  const WaitCase cases[] = {
      // step 4 stamps at each run (3 runs here), step 16 once; step 5 reads only with its check on.
      {"synchronisation has no limit", script({"IDLE", "", "SYNC"}, {"ATT"}, {"TEST"}), {1, 2, 3, 100}, false, true,
       nullptr},
      {"attach unchecked: the wait goes on", script({"SYNC"}, {"SYNC", "IDLE", "ATT"}, {"TEST"}), {1000, 2000}, false,
       true, nullptr},
      // Unchecked, no notice is up: the wait still ends at the silent-wait bound (600 s).
      {"attach unchecked at the silent bound", script({"SYNC"}, {"IDLE", "ATT"}, {"TEST"}), {1000, 601000, 602000},
       false, true, nullptr},
      {"attach unchecked 1 ms over the silent bound", attachMissed, {1000, 601000, 601001}, false, false,
       "The telephone did not reach the signaling state ATTACH.\\Please check the telephone setting!"},
      {"attach at the limit", script({"SYNC"}, {"IDLE", "ATT"}, {"TEST"}), {1000, 6000, 7000}, true, true, nullptr},
      {"attach 1 ms over", attachMissed, {1000, 6000, 6001}, true, false,
       "The telephone did not reach the signaling state ATTACH.\\Please check the telephone setting!"},
      {"attach 1 ms over across the wrap", attachMissed, {w, w + 5000, w + 5001}, true, false,
       "The telephone did not reach the signaling state ATTACH.\\Please check the telephone setting!"},
      {"test state at the limit", script({"SYNC"}, {"ATT"}, {"ATT", "TEST"}), {1000, 2000, 7000}, false, true, nullptr},
      {"test state 1 ms over", script({"SYNC"}, {"ATT"}, {"ATT", "TED"}), {1000, 2000, 4000, 7001}, false, false,
       nullptr},
      {"test state across the wrap", script({"SYNC"}, {"ATT"}, {"ATT", "TEST"}), {1000, w, w + 5000}, false, true,
       nullptr},
      {"test state 1 ms over across the wrap", script({"SYNC"}, {"ATT"}, {"ATT", "ATT"}), {1000, w, w + 10, w + 5001},
       false, false, nullptr},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    std::vector<uint8_t> p = DefaultsWith([&](ConnectParams& b) {
      b.MaximumTimeForAttachActive = c.attachLimit ? 1 : 0;
      // Kept at 5 s even with the check off. In the unchecked cases the wait then lasts until
      // 601000 - 1000 = 600000 ms and ends at 600001.
      b.MaximumTimeForAttach = 5;
    });
    Harness r(p);
    r.h.Expect(Build(c.script));
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    for (const auto& s : r.h.Steps()) {
      // The pause between two polls is 200 ms in all three waits.
      if (s.itemIndex == r.item && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 200);
      }
    }
    const auto log = r.h.Dialogs().Log();
    // A missed attach: one message, step 5 as the last step, the test ended. CallExecuted stays 0,
    // so the report will show no result, neither passed nor failed.
    if (c.message) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.message);
      EXPECT_EQ(r.h.Steps().back().stepNumber, 5);
      EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
      EXPECT_EQ(MeasOf(r.h.Meas(r.item)).CallExecuted, 0);
      // The checks below are about a verdict, which such a run never reaches.
      continue;
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(MeasOf(r.h.Meas(r.item)).CallExecuted, 1);
    // For the test state the limit is MaximumTime, 5 s by default, counted from step 16. Stamped
    // at 2000, a poll at 7000 still waits and one at 7001 gives up with the verdict failed.
    EXPECT_EQ(ParamsOf(r.h.Params(r.item)).CallPassed, c.passed);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.passed ? 0 : 1);
    // A failed test state still reads back the slots.
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 20);
  }
}

TEST(GprsConnect, AttachWaitOnTheDoubleStampOfAFile) {
  // The stamp stays a double in the block; one that is no tick count never makes a wait end early.
  ScriptedClock clock({100});
  // Three stamps that a 32-bit tick count cannot hold: below zero, far too large, and 2^32, one
  // above the largest count. Converting such a double directly to a 32-bit integer is undefined in
  // C++, so the item has to check the range first.
  for (double stamp : {-1.0, 1e300, 4294967296.0}) {
    SCOPED_TRACE(stamp);
    std::vector<uint8_t> p = DefaultsWith([&](ConnectParams& b) {
      // The check is on with a short limit, so a misread stamp would have a limit to exceed.
      b.MaximumTimeForAttachActive = 1;
      b.MaximumTimeForAttach = 5;
      b.CallStartingTime = stamp;
    });
    SubModuleLink link;
    std::vector<uint8_t> m = NoMeas();
    // Hands step 5 an answer without running the steps before it, so the stamp in the block is the
    // one set above and not one taken by step 4.
    EvaluateStep(Item(), link, 5, "IDLE", p, m);
    EXPECT_EQ(link.StepResult, StepRepeat);
  }
}

// Steps 18 and 19 take what the answer holds; missing parts leave their fields.
TEST(GprsConnect, SlotReadBackWithTooFewValues) {
  // The answer is read by position: parts 0 to 7 are the slot states, parts 8 to 15 the values.
  // Ten parts therefore set all states and the values of slots 0 and 1; a part that is no number,
  // such as x or NAN, gives 0, and -7.9 loses its fraction and gives -7.
  const struct {
    const char* name;
    int step;
    std::string answer;
    std::vector<uint8_t> enables;
    std::vector<double> values;  // gammas or levels
  } cases[] = {
      {"uplink complete", 18, "ON,OFF,OFF,OFF,OFF,OFF,OFF,ON,1,2,3,4,5,6,7,8",  //
       {1, 0, 0, 0, 0, 0, 0, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"uplink, three parts", 18, "ON,ON,OFF", {1, 1, 0, 1, 1, 1, 1, 1}, {9, 9, 9, 9, 9, 9, 9, 9}},
      {"uplink, ten parts", 18, "OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF,4,x",  //
       {0, 0, 0, 0, 0, 0, 0, 0}, {4, 0, 9, 9, 9, 9, 9, 9}},
      {"no answer", 18, "", {1, 1, 1, 1, 1, 1, 1, 1}, {9, 9, 9, 9, 9, 9, 9, 9}},
      {"downlink, nine parts", 19, "OFF,ON,OFF,ON,OFF,ON,OFF,ON,-7.9",  //
       {0, 1, 0, 1, 0, 1, 0, 1}, {-7, 9, 9, 9, 9, 9, 9, 9}},
      {"downlink, NAN", 19, "ON,ON,ON,ON,ON,ON,ON,ON,NAN,2", {1, 1, 1, 1, 1, 1, 1, 1}, {0, 2, 9, 9, 9, 9, 9, 9}},
      {"uplink, seventeen parts: the ninth pair is no slot", 18, "OFF,ON,OFF,ON,OFF,ON,OFF,ON,1,2,3,4,5,6,7,8,ON,77",
       {0, 1, 0, 1, 0, 1, 0, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"downlink, seventeen parts: the ninth pair is no slot", 19, "ON,OFF,ON,OFF,ON,OFF,ON,OFF,1,2,3,4,5,6,7,8,ON,77",
       {1, 0, 1, 0, 1, 0, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool uplink = c.step == 18;
    // All slots start with state 1 and value 9. Neither the 9 nor the kept 1 behind an OFF comes
    // from the answers, so what the item left alone can be recognised.
    std::vector<uint8_t> p = DefaultsWith([&](ConnectParams& b) {
      for (int n = 0; n < 8; ++n) {
        (uplink ? b.EnableUplink : b.EnableDownlink)[n] = 1;
        if (uplink) b.GammaUplink[n] = 9;
        else b.DownlinkLevel[n] = 9.0;
      }
    });
    SubModuleLink link;
    std::vector<uint8_t> m = NoMeas();
    // Taken before the step runs, to compare the fields that must not change.
    const ConnectParams before = ParamsOf(p);
    EvaluateStep(Item(), link, c.step, c.answer, p, m);
    const ConnectParams after = ParamsOf(p);
    // The other direction and what follows the slots stay as they were.
    EXPECT_EQ(std::memcmp(uplink ? before.EnableDownlink : before.EnableUplink,
                          uplink ? after.EnableDownlink : after.EnableUplink, 8), 0);
    if (uplink) {
      // The levels lie right behind the uplink states, so a ninth uplink state written by mistake
      // would land in the first of them.
      EXPECT_EQ(std::vector<double>(before.DownlinkLevel, before.DownlinkLevel + 8),
                std::vector<double>(after.DownlinkLevel, after.DownlinkLevel + 8));
    } else {
      // Here the neighbour is the gammas: eight doubles from offset 88 end at 152, where
      // GammaUplink begins. A ninth downlink level would overwrite the gammas of slots 0 and 1.
      EXPECT_EQ(std::vector<uint32_t>(before.GammaUplink, before.GammaUplink + 8),
                std::vector<uint32_t>(after.GammaUplink, after.GammaUplink + 8));
    }
    // The field right behind the gammas, at offset 184. A ninth gamma, as the overlong uplink
    // answer offers one, would end up here.
    EXPECT_EQ(after.AcknowledgeRlcMode, before.AcknowledgeRlcMode);
    const uint8_t* enables = uplink ? after.EnableUplink : after.EnableDownlink;
    EXPECT_EQ(std::vector<uint8_t>(enables, enables + 8), c.enables);
    for (int n = 0; n < 8; ++n) {
      // Gammas and levels are compared as double, which holds every 32-bit gamma exactly.
      const double value = uplink ? after.GammaUplink[n] : after.DownlinkLevel[n];
      EXPECT_EQ(value, c.values[n]) << n;
    }
  }
}

// The serial number in its four forms, and the subscriber identity.
TEST(GprsConnect, SerialNumberFromTheImei) {
  // The check digit follows the Luhn rule over the 14 digits of TAC, FAC and SNR. For
  // 12345678123456 the digits at even places, doubled and reduced to one digit, give 37 and the
  // others 25; 62 needs 8 to reach 70. For 12345678000001 the sum is 40, so the digit must be 0
  // and not 10.
  const struct {
    // Small numbers are filled with zeros before the digits are taken: TAC 35 and FAC 1 become
    // 00003501, SNR 42 becomes 000042. Without that the groups would shift and the check digit
    // would change.
    uint32_t tac, fac, snr, svn;
    bool withCheckDigit, withSvn;
    const char* serial;
  } cases[] = {
      {123456, 78, 123456, 5, true, true, "12345678-123456-8-05"},
      {123456, 78, 123456, 5, true, false, "12345678-123456-8"},
      {123456, 78, 123456, 5, false, true, "12345678-123456-05"},
      {123456, 78, 123456, 5, false, false, "12345678-123456"},
      {123456, 78, 0, 0, true, false, "12345678-000000-2"},
      {123456, 78, 1, 0, true, false, "12345678-000001-0"},
      {35, 1, 42, 12, true, true, "00003501-000042-6-12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    std::vector<uint8_t> p = DefaultsWith([&](ConnectParams& b) {
      b.IncludingCheckDigit = c.withCheckDigit ? 1 : 0;
      b.IncludingSoftwareVersion = c.withSvn ? 1 : 0;
    });
    ConnectMeas identity{};
    // TAC, FAC and SNR are set as steps 9 to 11 would have left them. The SVN is missing here
    // because it arrives as the answer to step 12.
    identity.Tac = c.tac;
    identity.Fac = c.fac;
    identity.Snr = c.snr;
    std::vector<uint8_t> m = BytesOf(identity);
    SubModuleLink link;
    EvaluateStep(Item(), link, 12, std::to_string(c.svn), p, m);
    EXPECT_EQ(link.MsSerialNumber, c.serial);
  }
  SubModuleLink link;
  std::vector<uint8_t> p = Item().DefaultParams();
  ConnectMeas subscriber{};
  subscriber.Mcc = 262;
  subscriber.Mnc = 1;
  std::vector<uint8_t> m = BytesOf(subscriber);
  // The leading zero of the MSIN must survive, which works because it is kept as text and not as a
  // number. MCC and MNC come from the block, as steps 6 and 7 would have stored them.
  EvaluateStep(Item(), link, 8, "0123456789", p, m);
  EXPECT_EQ(link.MsSubscriberId, "262-01-0123456789");
}

// By TAC the phone is looked up after its IMEI, and step 16 sends its path loss; by shortcut the
// lookup comes in step 2; without a table there is none.
TEST(GprsConnect, PathLossLookup) {
  const struct {
    const char* name;
    // The attenuation mode: 1 looks the phone up by its TAC, 2 by a shortcut, 0 uses no table.
    int mode;
    bool skipPositioning;
    unsigned message;
    // TAC and FAC joined to one number: 123456 * 100 + 78 = 12345678.
    kav::WPARAM tac;
    // By TAC the lookup has to wait until step 12, when the identity is known; a shortcut needs
    // nothing from the phone, so step 2 can do it.
    int atStep;
  } cases[] = {
      {"by TAC", 1, false, kav::UM_APPLY_PHONE_ENTRY, 12345678, 12},
      {"by TAC, quiet", 1, true, kav::UM_APPLY_PHONE_ENTRY_QUIET, 12345678, 12},
      {"by shortcut", 2, true, kav::UM_APPLY_PHONE_ENTRY_QUIET, 0, 2},
      {"no table", 0, false, 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> p =
        DefaultsWith([&](ConnectParams& b) { b.SkipPositioningDialog = c.skipPositioning ? 1 : 0; });
    Harness r(p);
    // A demo run needs no scripted answers, and its identity brings the TAC and FAC that the
    // lookup expects.
    r.h.SetDemo(true);
    r.h.SetAttenuationMode(c.mode);
    int lookupStep = -1;
    std::vector<std::pair<unsigned, kav::WPARAM>> lookups;
    for (unsigned message : {kav::UM_APPLY_PHONE_ENTRY, kav::UM_APPLY_PHONE_ENTRY_QUIET}) {
      // Both messages get a handler, so a lookup with the wrong one is recorded and not lost. The
      // message is captured by value because the loop variable changes; the rest by reference, as
      // the results are read after the run.
      r.h.Port().SetHandler(message, [&, message](kav::WPARAM w, kav::LPARAM) -> kav::LRESULT {
        // The argument is checked for the lookup by TAC alone; otherwise 0 is noted in its place.
        lookups.push_back({message, c.mode == 1 ? w : 0});
        lookupStep = r.h.Link().StepNumber;
        // The two table entries get different losses, 2.5 and 3.5, so the commands of step 16 show
        // which entry the item used.
        for (double& loss : r.h.Link().TacEntry.Loss) loss = 2.5;
        for (double& loss : r.h.Link().ShortcutEntry.Loss) loss = 3.5;
        return 0;
      });
    }
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    // Without a table there must be no lookup at all, and the checks below would have nothing to
    // look at.
    if (c.message == 0) {
      EXPECT_TRUE(lookups.empty());
      continue;
    }
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].first, c.message);
    EXPECT_EQ(lookups[0].second, c.tac);
    EXPECT_EQ(lookupStep, c.atStep);
    // The path loss found is sent before the test mode starts.
    const auto& step16 = r.h.Steps()[1 + 16].commands;
    const std::string loss = c.mode == 1 ? "2.5" : "3.5";
    // The order is part of the check: both losses first, the activation last.
    EXPECT_EQ(step16, (std::vector<std::string>{"5;SENS:CORR:LOSS:INP2 " + loss, "5;SENS:CORR:LOSS:OUTP2 " + loss,
                                                "5;PROC:SIGN:PDAT:ACT CTMA"}));
    // The loss found also replaces the attenuation in the block, so the report shows the value
    // that was used.
    EXPECT_EQ(ParamsOf(r.h.Params(r.item)).AttenuationIn, c.mode == 1 ? 2.5 : 3.5);
  }
}

TEST(GprsConnect, DemoRun) {
  Harness r(Item().DefaultParams());
  r.h.SetDemo(true);
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(r.h.Link().PassedCount, 1);
  EXPECT_EQ(r.h.Link().FailedCount, 0);
  // MCC and MNC stay 0 in a demo run and are written with three and two digits.
  EXPECT_EQ(r.h.Link().MsSubscriberId, "000-00-1000000095");
  // The check digit is computed for demo values too: SNR 000000 gives the sum 38 and therefore 2.
  EXPECT_EQ(r.h.Link().MsSerialNumber, "12345678-000000-2");
  const auto texts = ReportTexts(r.h.DrawReport());
  ASSERT_EQ(texts.size(), 10u);
  // Here the zeros show the difference in layout: the report pads with blanks where the link's
  // texts carry zeros.
  EXPECT_EQ(texts[7],
            "IMSI:   0. 0.1000000095, IMEI: 123456.78.     0. 0, Revision: PH2P,  Power Class: 4, Multi Slot Class: 8");
  EXPECT_EQ(texts[9], "passed");
}

// Each band and coding scheme is named in the report by its own word.
TEST(GprsConnect, ReportNamesEachBandAndCodingScheme) {
  // The schemes are picked at the borders of the two groups: 0 and 3 are the first and last CS, 4
  // and 12 the first and last MCS.
  const struct {
    int32_t network, scheme;
    const char *band, *word;
  } cases[] = {{0, 0, "GSM 400", "CS1"},  {1, 3, "GSM 850", "CS4"},   {2, 4, "GSM 900", "MCS1"},
               {3, 8, "GSM 1800", "MCS5"}, {4, 12, "GSM 1900", "MCS9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.band);
    std::vector<uint8_t> p = DefaultsWith([&](ConnectParams& b) {
      b.Network = c.network;
      b.CodingScheme = c.scheme;
    });
    SequenceHarness h;
    const int item = h.Add(Item(), p);
    // The report is drawn without a run, so the measurement block is supplied by hand.
    h.Meas(item) = NoMeas();
    const auto texts = ReportTexts(h.DrawReport());
    ASSERT_GE(texts.size(), 3u);
    // Searching backwards from position 0 finds a match only at the very start. The comma belongs
    // to the text looked for, so a longer band name cannot pass for a shorter one.
    EXPECT_EQ(texts[0].rfind(std::string("Network: ") + c.band + ",", 0), 0u) << texts[0];
    EXPECT_NE(texts[2].find(std::string("Coding Scheme: ") + c.word + ","), std::string::npos) << texts[2];
  }
}

// Values outside their ranges (a hand-edited file) show no text; an item that ended before its
// verdict shows no identity and a result not performed.
TEST(GprsConnect, ReportOfOddValuesAndOfAnUnfinishedRun) {
  std::vector<uint8_t> p = DefaultsWith([](ConnectParams& b) {
    b.Network = 7;
    b.CodingScheme = 13;
    b.BitStream = 4;
    b.TestMode = 6;
    b.MultislotMode = 2;
    b.ExtendedDynamicAllocation = 3;
    b.NetworkSupport = 1;
    b.AcknowledgeRlcMode = 1;
    b.UseAuxTx = 1;
    b.AutoSlotConfiguration = 1;
    // Contradicts the empty measurement block on purpose: with CallExecuted 0 the report must say
    // "not performed" and not trust a verdict left in the parameters.
    b.CallPassed = 1;
  });
  SequenceHarness h;
  const int item = h.Add(Item(), p);
  h.Meas(item) = NoMeas();  // as a run that ended before its verdict left it
  EXPECT_EQ(
      ReportTexts(h.DrawReport()),
      (std::vector<std::string>{
          "Network: , BCCH Channel/Level: 32/-85.0 dBm, TCH Channel: 62, Ref. Level: -85.0,Support EGPRS",
          "Main Timeslot: 3, Attenuation (In/Out): 0.0/0.0 dB, Bitstream: , Aux TX: BCCH",
          "Multi Slot Mode: , Testmode: , Coding Scheme: ,  Acknowledge: Off, RLC Mode: Ack",
          "Automatic Slot Configuration: Auto",
          "Downlink (Slot 0..7: Enable, dB): OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
          "Uplink (Slot 0..7: Enable, Gamma): OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF, 3, 3, 3, 3, 3, 3, 3, 3",
          "Extended Dynamic Allocation: , PC Meas Channel: BCCH", "GPRS Call to Mobile:", "not performed"}));
  // The language is a global setting. It is put back before the checks, because a failing ASSERT
  // leaves the function at once and the following tests would run in German.
  kav::SetLanguage(kav::LangGerman);
  const auto german = ReportTexts(h.DrawReport());
  kav::SetLanguage(kav::LangEnglish);
  // One line less than a finished run, as the identity line is missing.
  ASSERT_EQ(german.size(), 9u);
  EXPECT_EQ(german[2], "Multi Slot Modus: , Testmodus: , Kodierungs-Schema: ,  ACK: Aus,  RLC Modus: Ack");
  EXPECT_EQ(german[7], "GPRS Rufaufbau:");
}

// ---------------------------------------------------------------- dialogs

// The dialogs ask the main window for the attenuation mode.
class DialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The handler reads the member at the time of the call, so a test can change the mode after
    // the set-up has run.
    port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [this](kav::WPARAM, kav::LPARAM) { return mode; });
  }
  ScopedDialogs host;
  kav::test::ScopedPort port;
  // Starts as 0, no table, which leaves the attenuation fields editable.
  kav::LRESULT mode = 0;
};

TEST_F(DialogTest, ConfigurationDialog) {
  std::vector<uint8_t> p = DefaultsWith([](ConnectParams& b) {
    b.TestMode = 5;
    b.AcknowledgeRlcMode = 1;
  });
  // Just queued here: the function runs when ConfigureTest opens the dialog, so what it captures
  // has to live until then.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "GPRS Call Setup Configuration");
    // The buttons to the other dialogs stand below the attenuations' frame.
    EXPECT_EQ(kav::test::FramesOf(s),
              "7005:- 7000:Network 10002:Network 7001:BCCH 7006:BCCH 7004:TCH after call setup "
              "10004:TCH after call setup 7011:TCH after call setup 7012:TCH after call setup 7003:GPRS 10003:GPRS "
              "7007:GPRS 7008:GPRS 10000:GPRS 10001:GPRS 7009:Attenuations 7010:Attenuations 10038:Attenuations "
              "10044:Attenuations 3:- 4:-");
    EXPECT_EQ(s.GetText(7000), "GSM 900");
    EXPECT_EQ(s.GetText(7003), "BLER & UL TBF");
    EXPECT_TRUE(s.IsEnabled(7009));
    // The RLC mode belongs to test mode B only; its tick stays.
    EXPECT_FALSE(s.IsEnabled(10001));
    s.Select(7003, 1);
    EXPECT_TRUE(s.IsEnabled(10001));
    s.Select(7003, 0);
    EXPECT_FALSE(s.IsEnabled(10001));
    EXPECT_TRUE(s.GetCheck(10001));
    // The place in the list is not the stored number: entry 5 is the asymmetric loopback, stored
    // as 4, while the stored 5 was shown as "BLER & UL TBF" above. The dialog has to translate in
    // both directions.
    s.Select(7003, 5);
    EXPECT_EQ(s.GetText(7003), "EGPRS Loopb asym");
    // Picking a band proposes its channels over what was typed.
    s.SetText(7001, "99");
    s.Select(7000, 3);
    EXPECT_EQ(s.GetText(7001), "735");
    EXPECT_EQ(s.GetText(7004), "740");
    // The attach limit and the pause after it have their ranges.
    for (const auto& bad : {std::pair<int, const char*>{7011, "4"}, {7011, "61"}, {7012, "21"}, {7012, "-1"}}) {
      // The valid text is put back after every refusal, so that the next refusal comes from the
      // next bad value alone.
      const std::string good = s.GetText(bad.first);
      s.SetText(bad.first, bad.second);
      s.Click(kav::IDOK);
      // A refused OK keeps the dialog open and its other entries as they are.
      EXPECT_FALSE(s.Ended()) << bad.second;
      s.SetText(bad.first, good);
    }
    s.SetText(7011, "60");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const ConnectParams after = ParamsOf(p);
  EXPECT_EQ(after.TestMode, 4);
  // The tick is stored even though its field was disabled when the dialog ended.
  EXPECT_EQ(after.AcknowledgeRlcMode, 1);
  EXPECT_EQ(after.Network, 3);
  EXPECT_EQ(after.BcchChannel, 735u);
  EXPECT_EQ(after.TchChannel, 740u);
  EXPECT_EQ(after.MaximumTimeForAttach, 60);
  EXPECT_EQ(host->Log().size(), 5u);  // four refusals, then the dialog
}

TEST_F(DialogTest, AttenuationsComeFromTheTable) {
  for (kav::LRESULT m : {1, 2}) {
    mode = m;
    std::vector<uint8_t> p = Item().DefaultParams();
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      // With a table the losses come from its entry, so the operator may see the fields but not
      // edit them, in both table modes.
      EXPECT_FALSE(s.IsEnabled(7009));
      EXPECT_FALSE(s.IsEnabled(7010));
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
  }
}

// The Multi Slot and additional dialogs keep their values until the configuration dialog ends:
// its OK stores them, its Cancel leaves every byte of the block.
TEST_F(DialogTest, SubDialogsReachTheBlockOnlyThroughOk) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    std::vector<uint8_t> p = DefaultsWith([](ConnectParams& b) {
      // Different from the reference of -85 that the Multi Slot dialog shows, so the two levels
      // cannot be mistaken for each other.
      b.BcchLevel = -60.0;
      b.EnableDownlink[6] = 0x55;  // a stray flag byte
    });
    const std::vector<uint8_t> before = p;
    std::vector<std::string> shownReference;
    // The queued functions are used up in the order the dialogs open: this one, then one for each
    // of the three buttons it clicks. Another order of clicks would hand a function the wrong
    // dialog.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      s.Click(3);  // Slot Configuration
      s.Click(3);  // again: the values confirmed before are shown
      s.Click(4);  // Configure...
      s.Click(ok ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Multi Slot");
      shownReference.push_back(s.GetText(10037));
      EXPECT_EQ(s.GetText(7002), "BCCH AND TCH");
      // In "BCCH AND TCH" slots 0, 1 and 7 cannot be edited; downlink slot 0 carries the BCCH.
      EXPECT_FALSE(s.IsEnabled(10004));
      EXPECT_EQ(s.GetLevelBar(10020).color, 0x00800000u);
      EXPECT_EQ(s.GetLevelBar(10028).color, kav::dlg::kNoBar);
      // Gamma 3 on the main timeslot: 33 dBm.
      EXPECT_EQ(s.GetLevelBar(10031).position, 92);
      // Must come before the entries below, since slot 1 cannot be edited in the mode set before.
      s.Select(7002, 1);
      EXPECT_TRUE(s.IsEnabled(10004));
      s.SetCheck(10005, true);
      s.SetText(9025, "-4");
      s.SetCheck(10013, true);
      s.SetText(9028, "2");
      // Control numbers belong to their dialog: 7012 is the main timeslot here and the pause after
      // the attach in the configuration dialog.
      s.SetText(7012, "4");
      s.Click(kav::IDOK);
      return s.Result();
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      shownReference.push_back(s.GetText(10037));
      // The second opening shows -4 although the block still holds the old level: the values pass
      // from one opening to the next without being stored.
      EXPECT_EQ(s.GetText(9025), "-4");
      EXPECT_EQ(s.GetText(7002), "BCCH OR TCH");
      s.Click(kav::IDOK);
      return s.Result();
    });
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "GPRS Call Setup Additional Configuration");
      // The switches after the serial number's stand in no frame.
      EXPECT_EQ(kav::test::FramesOf(s),
                "7005:- 10040:- 10041:- 10043:- 7019:Display of serial number 7020:Display of serial number 7021:- "
                "10044:- 10045:- 9019:Description");
      EXPECT_EQ(s.GetText(10043), "PR  9");
      s.SetText(10040, "7");
      s.Select(10043, 2);
      s.SetCheck(7020, true);
      s.Select(10044, 1);
      s.SetText(9019, "Phone A");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(p.data());
    EXPECT_EQ(shownReference, (std::vector<std::string>{"-85", "-85"}));
    if (!ok) {
      // Compared over all bytes, so even the stray 0x55 has to survive a Cancel after confirmed
      // sub-dialogs.
      EXPECT_EQ(p, before);
      continue;
    }
    const ConnectParams after = ParamsOf(p);
    EXPECT_EQ(after.MultislotMode, 1);
    EXPECT_EQ(after.EnableDownlink[1], 1);
    EXPECT_EQ(after.DownlinkLevel[1], -4.0);
    EXPECT_EQ(after.EnableUplink[1], 1);
    EXPECT_EQ(after.GammaUplink[1], 2u);
    EXPECT_EQ(after.MainTimeSlot, 4u);
    // The main timeslot is on in both directions.
    EXPECT_EQ(after.EnableDownlink[4], 1);
    EXPECT_EQ(after.EnableUplink[4], 1);
    // OK writes the flags as 0 or 1, so the stray 0x55 becomes 1; the slot counts as on for any
    // value but 0.
    EXPECT_EQ(after.EnableDownlink[6], 1);
    EXPECT_EQ(after.Mnc, 7u);
    EXPECT_EQ(after.BitStream, 2);
    EXPECT_EQ(after.IncludingSoftwareVersion, 1);
    EXPECT_EQ(after.ExtendedDynamicAllocation, 1);
    EXPECT_EQ(Text(after.Description), "Phone A");
    // The sub-dialogs leave the BCCH level alone.
    EXPECT_EQ(after.BcchLevel, -60.0);
  }
}

}  // namespace
