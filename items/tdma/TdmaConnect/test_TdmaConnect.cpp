// "TDMA IS136 Call Setup" through the item harness: the band's group at step 0, ports kept or set, registration, identity with "NAN" retries, the call's time limit across the wrap, demo, report, dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ItemTestKit.h"
#include "ItemHarness.h"
#include "TdmaItemTest.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"

#include "TdmaConnectBlocks.h"

namespace {

using namespace kav::test::tdma;
using tdmaconnect::ConnectMeas;
using tdmaconnect::ConnectParams;

// The block as the item itself fills it, so the expected commands below rest on the defaults in
// kParamFields, among them connector 1, which is RF2.
ConnectParams Defaults() { return kav::test::DefaultsAs<ConnectParams>(Item()); }

// Steps 2 to 6 on group `g` with the defaults' settings on connector `rf`; `fresh` sets ports and signalling.
std::vector<Exchange> SetupSteps(const std::string& g, int rf, bool fresh) {
  const std::string n = std::to_string(rf);
  std::vector<Exchange> s;
  // Only a fresh start switches the ports, and it does so before the losses are sent.
  if (fresh) s = {Tester(g + ";INP:STAT RF" + n), Tester(g + ";OUTP:STAT RF" + n)};
  // The connector number stands inside the command, so it replaces "%s": for RF2 the first one
  // becomes ";SENS:CORR:LOSS:INP2 0.0".
  for (const char* c : {";SENS:CORR:LOSS:INP%s 0.0", ";SENS:CORR:LOSS:OUTP%s 0.0"}) {
    std::string cmd = c;
    cmd.replace(cmd.find("%s"), 2, n);
    s.push_back(Tester(g + cmd));
  }
  // Follows the order in which ExecuteTest queues steps 2 to 5, with the default values written
  // out. C14 is the slot word for combination 0.
  for (const char* c : {";LEV:MODE AUT", ";LEV:ATT LNO", ";CONF:BSS:DCCH:CHAN 716", ";CONF:NETW:MS:DCCM 6",
                        ";CONF:BSS:DCCH:LEV -80.0", ";CONF:BSS:DTC:CHAN 1", ";CONF:NETW:MS:DTCM 6",
                        ";CONF:BSS:DTC:LEV -80.0", ";CONF:NETW:IDEN:SID 4", ";CONF:NETW:IDEN:SOC OFF",
                        ";CONF:NETW:SYST:CCSD 255", ";CONF:NETW:TIM:RPER 4", ";CONF:BSS:DTC:SLOT C14"})
    s.push_back(Tester(g + c));
  // The "1" answers *OPC?. On a kept registration step 6 sends nothing, so there is no exchange to
  // expect.
  if (fresh) s.push_back(Tester(g + ";PROC:SIGN:ACT SON;*OPC?", "1"));
  return s;
}

// Steps 7 to 15 answered at once: registered, identity, call from the tester established, ACELP.
std::vector<Exchange> Call(const std::string& g, const std::string& esn = "\"82ABCDEF\"") {
  // Several tests pick entries by position: 0 is the registration, 1 to 3 the identities, 4 the
  // power class, 5 the protocol version, 6 the call command, 7 the call state and 8 the coder. A
  // new entry has to keep these places or change those tests.
  return {Tester(g + ";SIGN:STAT?", "REG"),         Tester(g + ";MSS:MSID:TYPE?", "IMSI"),
          Tester(g + ";MSS:MSID:NUMB?", "\"3101500123\""), Tester(g + ";MSS:ESN?", esn),
          Tester(g + ";MSS:PCL?", "2"),             Tester(g + ";MSS:PVER?", "PV3"),
          Tester(g + ";PROC:SIGN:ACT CTM;*OPC?", "1"), Tester(g + ";SIGN:STAT?", "CEST"),
          Tester(g + ";MSSinfo:VCOD?", "ACEL")};
}

// Takes the first list by value, extends that copy and returns it, so the caller's list is
// unchanged.
std::vector<Exchange> Join(std::vector<Exchange> a, const std::vector<Exchange>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Block `p` run after a stage on the IS-136 800 group, on the clock's `ticks`, with the notices it shows.
struct ClockedRun {
  // The stage is added first because it makes the 800 MHz group current before step 0 of the item.
  // A run built this way therefore begins with the "INP:STAT?" query, and the answer a test gives
  // decides between a kept and a fresh registration.
  ClockedRun(std::vector<uint32_t> ticks, const ConnectParams& p) : clock(std::move(ticks)) {
    h.Add(&before, nullptr, {});
    item = h.Add(Item(), BytesOf(p));
  }
  ScriptedClock clock;
  Stage before{kIs800};
  // Declared after the stage it points to, so it is destroyed first; the recorder below needs its
  // port and so comes later still.
  SequenceHarness h;
  NoticeRecorder notices{h.Port()};
  // Position of the item in the sequence, used to pick out its steps and its measurement block.
  int item = -1;
};

// Pins what stored files depend on: the block sizes, the default values, and the keys with their
// order.
TEST(TdmaConnect, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "TDMA IS136 Call Setup");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 104);
  const ConnectParams d = Defaults();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(nullptr), 544);
  EXPECT_EQ(d.DCCHChannel, 716u);
  EXPECT_EQ(d.ColorCodeSATDVCC, 255u);
  EXPECT_EQ(d.Connector, 1);
  EXPECT_EQ(d.PeriodicForcedRegistrationActive, 1);
  EXPECT_EQ(d.ESNConversion, 0);

  const auto saved = kav::test::SavedParams(Item(), BytesOf(d));
  // The saved tags are the keys of kParamFields with spaces turned into underscores, in the order
  // of that table.
  EXPECT_EQ(saved.tags,
            (std::vector<std::string>{"Attenuation_In", "Attenuation_Out", "Coder_Type", "Network_Index", "DCCH_Channel",
                                      "DCCH_Level", "DCCH_MAC", "DTCH_Channel", "DTCH_Level", "DTCH_MAC",
                                      "DTCH_Slot_Combination", "Maximum_Time", "SID", "SOC", "SOC_Active",
                                      "Color_Code_SAT_DVCC", "Call_Direction", "Periodic_Forced_Registration_Interval",
                                      "Periodic_Forced_Registration_Active", "Connector", "Autoranging",
                                      "ESN_Conversion"}));
  ConnectMeas m{};
  // The two numbers probe the signs: -1 must be saved as a signed value, and 4000000000, which
  // lies above the largest int32_t, as an unsigned one.
  m.CoderType = -1;
  std::strcpy(m.SubscriberType, "IMSI");
  m.CallStartingTime = 4000000000u;
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(d), BytesOf(m));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"Coder_Type", "Call_Test_Passed", "Call_Test_Executed",
                                                 "Subscriber_Type", "Subscriber_Id", "Serial_Number", "Power_Class",
                                                 "Protocol_Version", "Call_Starting_Time"}));
  // The positions follow kMeasFields: the coder first, the subscriber type fourth, the start time
  // last.
  EXPECT_EQ(meas.values.front(), "-1");
  EXPECT_EQ(meas.values[3], "IMSI");
  EXPECT_EQ(meas.values.back(), "4000000000");
}

// Step 0: no group yet takes the band's group; the band's own group keeps the registration; the other band,
// a group the tester lacks (-1), another system or a stored setting off its list stops before any command.
TEST(TdmaConnect, ChoosesTheBandsGroupAtStepZero) {
  // The entries of "missing" are set to -1 in the address table. In the case with current address
  // -1 the 800 MHz entry is -1 as well, which must not be taken for the band's own active group:
  // the item has to refuse it as another system. The two lists are checked before the current
  // group, so network index -1 is refused with the setting's message although a group is active.
  const struct {
    const char* name;
    int current;
    std::vector<int> missing;
    int32_t network, slot;
    const char* message;  // null: the item runs
    int group;
  } cases[] = {
      {"no group: 800 MHz", 0, {}, 0, 0, nullptr, kIs800},
      {"no group: 1900 MHz", 0, {}, 1, 0, nullptr, kIs1900},
      {"own group kept", kIs1900, {}, 1, 0, nullptr, kIs1900},
      {"the other band's group", kIs800, {}, 1, 0, "Mismatch between network setting and current instrument state !", kIs800},
      {"AMPS", kAmps, {}, 0, 0, "This testitem does not support the current instrument state !", kAmps},
      {"address -1 while the 800 MHz entry is -1", -1, {SecAddrIS136800Sig}, 0, 0,
       "This testitem does not support the current instrument state !", -1},
      {"band not installed", 0, {SecAddrIS1361900Sig}, 1, 0,
       "This testitem requires an option, which was not installed on the Dorn!", 0},
      {"network index 2", 0, {}, 2, 0, "A stored network or slot setting lies outside its list: the test item cannot run !", 0},
      {"network index -1", kIs800, {}, -1, 0, "A stored network or slot setting lies outside its list: the test item cannot run !", kIs800},
      {"slot combination 3", 0, {}, 0, 3, "A stored network or slot setting lies outside its list: the test item cannot run !", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the tester's current group and address table into the starting state before the item's
    // step 0 reads them.
    Stage before(c.current, c.missing);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    ConnectParams p = Defaults();
    p.NetworkIndex = c.network;
    p.DTCHSlotCombination = c.slot;
    const int item = h.Add(Item(), BytesOf(p));
    const std::string g = std::to_string(c.group);
    if (c.message == nullptr) {
      // An active group that passes step 0 means signalling is on, so the port query comes first.
      // The answer "RF2" matches the default connector, and the setup then goes without port and
      // signalling commands.
      const bool kept = c.current != 0;
      std::vector<Exchange> s;
      if (kept) s.push_back(Tester(g + ";INP:STAT?", "RF2"));
      h.Expect(Join(Join(s, SetupSteps(g, 2, !kept)), Call(g)));
    }
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Holds for refusals too: a stopped item must leave the address it found, such as 0 when the
    // band is not installed.
    EXPECT_EQ(h.Link().CurrentSecAddress, c.group);
    const auto log = h.Dialogs().Log();
    if (c.message == nullptr) {
      EXPECT_TRUE(log.empty());
      EXPECT_EQ(h.Link().PassedCount, 1);
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.message);
      // Nothing after step 0 may run. No exchange was expected either, as a refusal comes before
      // the first command.
      EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
      EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
      // A refusal is not a verdict on the phone, so it counts neither as passed nor as failed.
      EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
    }
  }
}

// A second run on its own group keeps ports and registration only while the tester's input is the configured
// connector; otherwise it sets the ports and switches signalling on again with the power-cycle notice.
TEST(TdmaConnect, KeepsTheRegistrationOnlyOnTheConfiguredConnector) {
  // The flag "fresh" states the expected outcome. "NAN" with connector 0 is not "RF1", so it
  // counts as the other port and leads to a fresh start.
  const struct {
    const char* name;
    int32_t connector;
    const char* input;
    bool fresh;
  } cases[] = {
      {"RF2 on RF2", 1, "RF2", false},
      {"RF1 on RF1", 0, "RF1", false},
      {"RF1 read while RF2 is set", 1, "RF1", true},
      {"RF2 read while RF1 is set", 0, "RF2", true},
      {"another answer while RF1 is set", 0, "NAN", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(kIs800);
    SequenceHarness h;
    // Attached before the run, so that it also sees the notice shown in step 6.
    NoticeRecorder notices(h.Port());
    h.Add(&before, nullptr, {});
    ConnectParams p = Defaults();
    p.Connector = c.connector;
    h.Add(Item(), BytesOf(p));
    // Connector 0 stands for RF1 and 1 for RF2, hence the added one for the socket number.
    h.Expect(Join(Join({Tester("21;INP:STAT?", c.input)}, SetupSteps("21", c.connector + 1, c.fresh)), Call("21")));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Shown: power cycle (only when fresh), then the call to answer; each hidden once its state is read.
    const std::vector<int> expected = c.fresh ? std::vector<int>{1, -1, 3, -1} : std::vector<int>{-1, 3, -1};
    // A positive number is the picture sent with a shown notice and -1 is a hide. The kept case
    // starts with -1 because step 7 hides on "REG" even when nothing was shown.
    EXPECT_EQ(notices.events, expected);
    if (c.fresh) {
      EXPECT_EQ(notices.texts.front(), "Please switch your mobile off and on again !");
    }
    EXPECT_EQ(notices.texts.back(), "Please answer the call !");
  }
}

// The whole set-up from no group: registration polled without a limit (a notice asks for the power cycle), identity stored and handed to the
// context (ESN converted when asked), "PV" stripped, the coder read, one verdict.
TEST(TdmaConnect, RegistersReadsTheIdentityAndSetsUpTheCall) {
  // The serial numbers show how the conversion splits the text. In "0A123456" the first two digits
  // give 10 and the other six give 1193046, padded to eight digits as 01193046, so the result is
  // 1001193046. This answer also comes without quotes, which must make no difference. The "NAN"
  // for the power class is read as 0 without a retry, and an unreadable coder does not spoil the
  // passed call.
  const struct {
    const char* name;
    bool conversion;
    std::vector<std::string> registration;  // states before "REG"
    const char* esn;
    const char* serial;
    const char* pcl;
    int32_t powerClass;
    const char* coder;
    int32_t coderType;
  } cases[] = {
      {"registered at once, converted", true, {}, "\"82ABCDEF\"", "130011259375", "2", 2, "ACEL", 1},
      {"polls until registered", false, {"SOFF", "IDLE", "SOFF"}, "\"82ABCDEF\"", "82ABCDEF", "3", 3, "VCEL", 0},
      {"leading zeros, converted", true, {}, "0A123456", "1001193046", "NAN", 0, "NAN", -1},
      {"an empty ESN stays empty", true, {}, "\"\"", "", "4", 4, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With no group active the item makes a fresh start, so the states before "REG" are polled
    // under the power-cycle notice.
    Stage before(0);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    ConnectParams p = Defaults();
    p.ESNConversion = c.conversion ? 1 : 0;
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> s = SetupSteps("21", 2, true);
    for (const auto& state : c.registration) s.push_back(Tester("21;SIGN:STAT?", state));
    std::vector<Exchange> call = Call("21", c.esn);
    // Replaces the answers for the power class and the coder by their positions in Call.
    call[4] = Tester("21;MSS:PCL?", c.pcl);
    call[8] = Tester("21;MSSinfo:VCOD?", c.coder);
    h.Expect(Join(s, call));
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<int> steps = {0, 1, 2, 3, 4, 5, 6};
    // Step 7 runs once for each state before "REG" and once for "REG" itself, so three such states
    // give four runs. The identity, call and coder steps then follow once each.
    steps.insert(steps.end(), c.registration.size() + 1, 7);
    for (int n = 8; n <= 15; ++n) steps.push_back(n);
    EXPECT_EQ(StepNumbers(h, item), steps);
    for (const auto& st : h.Steps())
      if (st.itemIndex == item && st.stepResult == StepRepeat) {
        // A repeat must wait the polling delay, so that the tester is not flooded with queries.
        EXPECT_EQ(st.stepDelay, 100);
      }
    const auto m = BlockAs<ConnectMeas>(h.Meas(item));
    EXPECT_STREQ(m.SubscriberType, "IMSI");
    EXPECT_STREQ(m.SubscriberId, "3101500123");
    EXPECT_STREQ(m.SerialNumber, c.serial);
    // Later items read the identity from the context, so it must equal the stored text, including
    // the conversion and the empty serial number.
    EXPECT_EQ(h.Link().MsSubscriberId, "3101500123");
    EXPECT_EQ(h.Link().MsSerialNumber, c.serial);
    EXPECT_EQ(m.PowerClass, c.powerClass);
    // The answer was "PV3", so this checks that the letters are removed before the number is read.
    EXPECT_EQ(m.ProtocolVersion, 3);
    EXPECT_EQ(m.CoderType, c.coderType);
    // One verdict is recorded however often step 7 was repeated.
    EXPECT_EQ(m.CallTestPassed, 1);
    EXPECT_EQ(m.CallTestExecuted, 1);
    EXPECT_EQ(h.Link().PassedCount, 1);
    EXPECT_EQ(h.Link().FailedCount, 0);
  }
}

// With the registration kept on the connector no notice asks the operator for anything: the wait for
// "REG" ends at the silent-wait bound (600 s from its first repeat) as a failed call; after the power-cycle
// notice it has no bound.
TEST(TdmaConnect, TheRegistrationWaitEndsWhenNoNoticeIsUp) {
  // The first unregistered answer starts the wait at tick 1000. At 601000 exactly 600000 ms have
  // passed and the item goes on; at 601001 it ends. Unreadable answers count like any state that
  // is not "REG". In the last case the later tick lies far beyond the bound and must have no
  // effect.
  const struct {
    const char* name;
    bool fresh;
    std::vector<uint32_t> ticks;
    std::vector<std::string> registration;  // states before "REG"
    bool registered;
  } cases[] = {
      {"kept: at the bound the wait goes on", false, {1000, 601000}, {"SOFF", "IDLE"}, true},
      {"kept: 1 ms over fails", false, {1000, 601001}, {"SOFF", "IDLE"}, false},
      {"kept: unreadable answers, 1 ms over fails", false, {1000, 601001}, {"NAN", ""}, false},
      {"power cycle asked: no bound", true, {1000, 4000000000u}, {"SOFF", "IDLE"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectParams p = Defaults();
    p.Connector = 1;
    ClockedRun run(c.ticks, p);
    SequenceHarness& h = run.h;
    const int item = run.item;
    // The run starts on an active group in both variants, so the port query is always sent.
    // Answering "RF1" while RF2 is configured forces the fresh start that brings up the notice.
    std::vector<Exchange> s = Join({Tester("21;INP:STAT?", c.fresh ? "RF1" : "RF2")}, SetupSteps("21", 2, c.fresh));
    for (const auto& state : c.registration) s.push_back(Tester("21;SIGN:STAT?", state));
    // After a failed wait no further exchange is expected: the item must send nothing for the
    // identity or the call.
    if (c.registered) s = Join(s, Call("21"));
    h.Expect(s);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<ConnectMeas>(h.Meas(item));
    // The check shared with other items takes the number of the waiting step, here 7, and the
    // recorded notices along with the verdict.
    kav::test::ExpectRegistrationWaitEnd(h, item, m.CallTestPassed, m.CallTestExecuted, c.registered, 7,
                                         run.notices);
  }
}

// The network identity as chosen: the SOC and the forced registration period sent only while their boxes are
// ticked, "OFF" otherwise.
TEST(TdmaConnect, SendsTheNetworkIdentityAsChosen) {
  // The code 77 is stored in both cases, which shows that the box alone decides whether it is
  // sent.
  const struct {
    const char* name;
    uint8_t socActive;
    uint32_t soc;
    uint8_t periodic;
    const char* socCommand;
    const char* periodCommand;
  } cases[] = {
      {"SOC off, period on", 0, 77, 1, "21;CONF:NETW:IDEN:SOC OFF", "21;CONF:NETW:TIM:RPER 4"},
      {"SOC 77, period off", 1, 77, 0, "21;CONF:NETW:IDEN:SOC 77", "21;CONF:NETW:TIM:RPER OFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectParams p = Defaults();
    p.Connector = 1;
    p.SOCActive = c.socActive;
    p.SOC = c.soc;
    p.PeriodicForcedRegistrationActive = c.periodic;
    // One tick is enough here: the phone is registered and the call established at the first
    // query, so only the start of the call needs the time.
    ClockedRun run({1000}, p);
    std::vector<Exchange> setup;
    // Swaps the two commands in place, so the test also checks that their position among the
    // others does not change.
    for (const Exchange& e : SetupSteps("21", 2, false)) {
      if (e.command == "21;CONF:NETW:IDEN:SOC OFF") setup.push_back(Tester(c.socCommand));
      else if (e.command == "21;CONF:NETW:TIM:RPER 4") setup.push_back(Tester(c.periodCommand));
      else setup.push_back(e);
    }
    run.h.Expect(Join(Join({Tester("21;INP:STAT?", "RF2")}, setup), Call("21")));
    ASSERT_TRUE(run.h.Run()) << run.h.Errors().front();
    EXPECT_EQ(run.h.Link().PassedCount, 1);
  }
}

// An identity with "NAN" is asked again up to three times, 100 ms apart, then taken as it came; the count
// starts afresh for the next identity.
TEST(TdmaConnect, RetriesAnIdentityWithNanThrice) {
  // The third case checks the counter between identities: the type uses up all three retries, and
  // the number then begins with "NAN" and must still be asked again. In the last case "1NAN" shows
  // that the marker is found inside a text, and that the accepted fourth answer is stored without
  // its quotes.
  const struct {
    const char* name;
    std::vector<std::string> types;
    std::vector<std::string> numbers;
    const char* type;
    const char* id;
  } cases[] = {
      {"clean", {"IMSI"}, {"123"}, "IMSI", "123"},
      {"NAN once", {"NAN", "IMSI"}, {"123"}, "IMSI", "123"},
      {"NAN thrice, then good", {"NAN", "NAN", "NAN", "MIN"}, {"NAN", "123"}, "MIN", "123"},
      {"NAN four times is taken", {"NAN", "NAN", "NAN", "NAN"}, {"\"1NAN\"", "\"1NAN\"", "\"1NAN\"", "\"1NAN\""}, "NAN", "1NAN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(0);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Defaults()));
    std::vector<Exchange> s = SetupSteps("21", 2, true);
    s.push_back(Tester("21;SIGN:STAT?", "REG"));
    // Each listed answer costs one query, so the length of the list fixes how often the item may
    // ask.
    for (const auto& a : c.types) s.push_back(Tester("21;MSS:MSID:TYPE?", a));
    for (const auto& a : c.numbers) s.push_back(Tester("21;MSS:MSID:NUMB?", a));
    const std::vector<Exchange> call = Call("21");
    // Leaves out the first three entries of Call, registration, type and number, because they were
    // just added with this case's answers.
    s.insert(s.end(), call.begin() + 3, call.end());
    h.Expect(s);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<ConnectMeas>(h.Meas(item));
    EXPECT_STREQ(m.SubscriberType, c.type);
    EXPECT_STREQ(m.SubscriberId, c.id);
    // Unconverted, since the conversion is off in the defaults.
    EXPECT_STREQ(m.SerialNumber, "82ABCDEF");
  }
}

// The call must be established within more than "Maximum Time" of the request: at the limit the wait goes
// on, 1 ms over fails with coder -1 and ends the item with the notice still shown; the same across the wrap.
TEST(TdmaConnect, WaitsForTheCallUpToTheLimit) {
  // 2001 ms before the 32-bit tick count returns to 0. Adding 5000 gives 2999, and unsigned
  // subtraction still yields 5000 elapsed, which is exactly the limit of 5 s; adding 5001 gives
  // 3000 and is over it.
  const uint32_t nearWrap = 0xFFFFFFFFu - 2000;
  // The limit is given in seconds and the ticks in milliseconds. In the second case the checks at
  // 3000 and 6000 see 2000 and 5000 ms elapsed, and both go on waiting. With a limit of 0 the same
  // millisecond is still allowed, so an unestablished first answer does not fail by itself.
  const struct {
    const char* name;
    uint32_t maximumTime;
    uint32_t callDirection;
    std::vector<uint32_t> ticks;  // the request, then one per state that is not "CEST"
    std::vector<std::string> states;
    bool passed;
  } cases[] = {
      {"established at once", 5, 1, {1000}, {"CEST"}, true},
      {"at the limit the wait goes on", 5, 1, {1000, 3000, 6000}, {"REG", "REG", "CEST"}, true},
      {"1 ms over fails", 5, 1, {1000, 6001}, {"REG"}, false},
      {"across the wrap at the limit", 5, 0, {nearWrap, nearWrap + 5000}, {"REG", "CEST"}, true},
      {"across the wrap 1 ms over", 5, 0, {nearWrap, nearWrap + 5001}, {"REG"}, false},
      {"0 s: the same millisecond waits", 0, 0, {1000, 1000}, {"REG", "CEST"}, true},
      {"0 s: 1 ms later fails", 0, 1, {1000, 1001}, {"REG"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectParams p = Defaults();
    p.MaximumTime = c.maximumTime;
    p.CallDirection = c.callDirection;
    ClockedRun run(c.ticks, p);
    SequenceHarness& h = run.h;
    const int item = run.item;
    // The registration is kept, so the only notices in this test are those of the call.
    std::vector<Exchange> s = Join({Tester("21;INP:STAT?", "RF2")}, SetupSteps("21", 2, false));
    std::vector<Exchange> call = Call("21");
    // Keeps registration, identity, power class and protocol version, steps 7 to 12. What follows
    // depends on the direction and on the states of the case.
    call.resize(6);
    s = Join(s, call);
    // A call from the phone has no command of its own: the item shows the notice and starts asking
    // for the state.
    if (c.callDirection == 1) s.push_back(Tester("21;PROC:SIGN:ACT CTM;*OPC?", "1"));
    for (const auto& state : c.states) s.push_back(Tester("21;SIGN:STAT?", state));
    if (c.passed) s.push_back(Tester("21;MSSinfo:VCOD?", "ACEL"));
    h.Expect(s);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<ConnectMeas>(h.Meas(item));
    // The first scripted tick belongs to step 13, which shows that the earlier steps have not used
    // the clock in a kept registration answered at once.
    EXPECT_EQ(m.CallStartingTime, c.ticks.front());
    EXPECT_EQ(m.CallTestPassed, c.passed ? 1 : 0);
    EXPECT_EQ(m.CallTestExecuted, 1);
    // The -1 must be written on failure, because step 15, which reads the coder, is not reached.
    EXPECT_EQ(m.CoderType, c.passed ? 1 : -1);
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(StepNumbers(h, item).back(), c.passed ? 15 : 14);
    // A failed call ends this item only; the sequence itself carries on.
    EXPECT_EQ(h.Steps().back().stepResult, StepContinue);
    const int picture = c.callDirection == 1 ? 3 : 2;
    // The first -1 comes from the registration. A failed call lacks the last one, as its notice
    // stays on the screen.
    EXPECT_EQ(run.notices.events, c.passed ? (std::vector<int>{-1, picture, -1}) : (std::vector<int>{-1, picture}));
    EXPECT_EQ(run.notices.texts.back(),
              c.callDirection == 1 ? "Please answer the call !" : "Please originate a call from mobile !");
  }
}

// The demo's fixed identity and a passed call, counted once, with no command sent.
TEST(TdmaConnect, DemoGivesTheFixedIdentityAndAPassedCall) {
  // Starts with no group active, the state in which a real run would have to set up everything.
  Stage before(0);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  ConnectParams p = Defaults();
  // Set to show that DemoResult does not pass its serial number through the conversion.
  p.ESNConversion = 1;  // the demo's serial number is never converted
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const auto m = BlockAs<ConnectMeas>(h.Meas(item));
  EXPECT_STREQ(m.SubscriberType, "IMSI");
  EXPECT_STREQ(m.SubscriberId, "12345678");
  EXPECT_STREQ(m.SerialNumber, "12345678");
  // The demo must fill the context as a real run does, for items that read the identity later.
  EXPECT_EQ(h.Link().MsSerialNumber, "12345678");
  EXPECT_EQ(m.PowerClass, 4);
  EXPECT_EQ(m.ProtocolVersion, 1);
  EXPECT_EQ(m.CoderType, 1);
  EXPECT_EQ(m.CallTestPassed, 1);
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(h.Link().FailedCount, 0);
  // The demo goes through the same steps to the end, so step 15 can supply the coder.
  EXPECT_EQ(StepNumbers(h, item).back(), 15);
}

// Three settings headings, the identity heading only after the call test, the call line; texts off their
// tables show "---" for the slot and nothing for coder and protocol; an identity too long for the line is cut.
TEST(TdmaConnect, ReportInBothLanguages) {
  // The German case uses slot 7, coder -1 and protocol 9, values that have no text. The last case
  // gives an identity of 255 characters, the most the 256-byte field holds with its terminator.
  // The line has room for 255 characters in all, and "IMSI: " takes six of them, so 249 digits
  // remain and the serial number is lost from the line.
  const struct {
    const char* name;
    int language;
    int32_t slot, coder, protocol;
    uint32_t direction;
    uint8_t executed;
    std::string id;
    std::vector<std::string> headings;
    const char* testName;
  } cases[] = {
      {"English, executed", kav::LangEnglish, 1, 1, 3, 1, 1, "3101500123",
       {"DCCH Channel 716, DCCH MAC 6, DCCH RF Level -80.0 dBm",
        "DTCH Channel 1, DTCH MAC 6, DTCH RF Level -80.0dBm, DTCH Slot 2&5",
        "SID 4, Voice Coder Type: ACELP, Attenuation (In/Out) 0.0 / 0.0 dB",
        "IMSI: 3101500123,Serial Number: 130011259375, Power Class: 2, Protocol Version: Permanently reserved"},
       "Call to Mobile:"},
      {"German, off the tables", kav::LangGerman, 7, -1, 9, 0, 1, "1",
       {"DCCH Kanal 716, DCCH MAC 6, DCCH HF Pegel -80.0 dBm", "DTCH Kanal 1, DTCH MAC 6, DTCH HF Pegel -80.0dBm, DTCH Slot ---",
        "SID 4, Sprachcoder: , Dämpfung (Ein/Aus) 0.0 / 0.0 dB",
        "IMSI: 1,Seriennummer: 130011259375, Leistungsklasse: 2, Protokollversion: "},
       "Ruf vom Mobile:"},
      {"protocol 0", kav::LangEnglish, 0, 0, 0, 1, 1, "3101500123",
       {"IMSI: 3101500123,Serial Number: 130011259375, Power Class: 2, Protocol Version: EIA-553 or IS-54-A"},
       "Call to Mobile:"},
      {"not executed: no identity", kav::LangEnglish, 0, 0, 0, 0, 0, "1",
       {"DCCH Channel 716, DCCH MAC 6, DCCH RF Level -80.0 dBm",
        "DTCH Channel 1, DTCH MAC 6, DTCH RF Level -80.0dBm, DTCH Slot 1&4",
        "SID 4, Voice Coder Type: VCELP, Attenuation (In/Out) 0.0 / 0.0 dB"},
       "Call from Mobile:"},
      {"a long identity is cut to the line", kav::LangEnglish, 0, 0, 0, 1, 1, std::string(255, '9'),
       {"DCCH Channel 716, DCCH MAC 6, DCCH RF Level -80.0 dBm",
        "DTCH Channel 1, DTCH MAC 6, DTCH RF Level -80.0dBm, DTCH Slot 1&4",
        "SID 4, Voice Coder Type: VCELP, Attenuation (In/Out) 0.0 / 0.0 dB",
        "IMSI: " + std::string(249, '9')},
       "Call to Mobile:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    SequenceHarness h;
    ConnectParams p = Defaults();
    p.DTCHSlotCombination = c.slot;
    p.CallDirection = c.direction;
    const int item = h.Add(Item(), BytesOf(p));
    // The block is filled by hand and no step is run, so the report can be tested with values that
    // a run would not give.
    ConnectMeas m{};
    m.CoderType = c.coder;
    m.ProtocolVersion = c.protocol;
    m.PowerClass = 2;
    m.CallTestPassed = 1;
    m.CallTestExecuted = c.executed;
    std::strcpy(m.SubscriberType, "IMSI");
    // Copies one character less than the field holds; the block was zeroed above, so the last byte
    // stays the terminator.
    std::strncpy(m.SubscriberId, c.id.c_str(), sizeof m.SubscriberId - 1);
    std::strcpy(m.SerialNumber, "130011259375");
    h.Meas(item) = BytesOf(m);
    std::vector<std::string> texts;
    // The report comes back as a log of drawing calls, and only those that begin with "text "
    // matter. The text runs from the first quote to the closing one: text "AB" has nine characters
    // with the quote at index 5, so 9 - 5 - 2 = 2 characters are taken.
    for (const std::string& call : h.DrawReport())
      if (call.rfind("text ", 0) == 0) {
        const size_t open = call.find('"');
        texts.push_back(call.substr(open + 1, call.size() - open - 2));
      }
    // The report is written in code page 1252 and the expected headings in UTF-8, so the drawn
    // text is converted before the comparison; otherwise the German umlaut would not match.
    auto has = [&](const std::string& t) {
      for (const auto& x : texts)
        if (kav::Cp1252ToUtf8(x) == t) return true;
      return false;
    };
    for (const auto& heading : c.headings) EXPECT_TRUE(has(heading)) << heading;
    // The block does hold a type and a number here, so this shows that the executed flag alone
    // suppresses the identity.
    if (c.executed == 0) {
      for (const auto& x : texts) EXPECT_EQ(x.find("IMSI"), std::string::npos);
    }
    EXPECT_TRUE(has(c.testName));
  }
  // The language is a global setting, so it is put back for the tests that follow.
  kav::SetLanguage(kav::LangEnglish);
}

// The dialog edits every setting; SOC is editable only while its box is ticked; the colour code and the
// registration period are range-checked whatever their boxes say; Cancel changes nothing.
TEST(TdmaConnect, DialogEditsTheSettings) {
  // The coder text belongs to the third entry, which the dialog script selects below.
  const struct {
    const char* name;
    int language;
    const char* caption;
    const char* coder;
  } languages[] = {{"English", kav::LangEnglish, "Call Setup Configuration", "Mobile selected Voice Coder"},
                   {"German", kav::LangGerman, "Konfiguration des Rufaufbaus", "Mobilespezifischer Sprachcoder"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.name);
    kav::SetLanguage(l.language);
    ScopedDialogs host;
    ConnectParams p = Defaults();
    // Only queued at this point: the script runs when ConfigureTest opens the dialog further down,
    // and the checks on the block come after that.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), l.caption);
      // These are the defaults as list positions: 800 MHz, ACELP and RF2.
      EXPECT_EQ(s.GetSelection(7000), 0);
      EXPECT_EQ(s.GetSelection(7002), 1);
      EXPECT_EQ(s.GetSelection(11007), 1);
      // The flag is off by default. Ticking the box must enable the field within the open dialog,
      // before anything is stored.
      EXPECT_FALSE(s.IsEnabled(7004));
      s.SetCheck(28002, true);
      EXPECT_TRUE(s.IsEnabled(7004));
      s.SetText(7004, "77");
      s.Select(7000, 1);
      s.Select(7002, 2);
      EXPECT_EQ(s.GetText(7002), l.coder);
      s.Select(11000, 2);
      s.Select(6000, 0);
      s.Select(11007, 0);
      s.SetCheck(28003, false);
      // Unlike the SOC, the registration period stays editable when its box is unticked, which is
      // why its range is still checked below.
      EXPECT_TRUE(s.IsEnabled(7013));
      // Each bad value lies one step outside its range, 0 to 255 for the colour code and 4 to 3600
      // for the period. OK must then leave the dialog open. The good value put in afterwards lies
      // on a bound, which shows that the bounds belong to the range and clears the way for the
      // next entry.
      for (const auto& [id, bad, good] : {std::tuple{7005, "256", "0"}, std::tuple{7013, "3", "3600"},
                                          std::tuple{7013, "3601", "3600"}}) {
        s.SetText(id, bad);
        s.Click(kav::IDOK);
        EXPECT_FALSE(s.Ended()) << id << " " << bad;
        s.SetText(id, good);
      }
      s.SetText(9031, "45");
      s.SetText(7011, "-65.5");
      s.SetCheck(27000, true);
      // All the entries are now within their ranges, so this OK closes the dialog and stores them.
      s.Click(kav::IDOK);
      EXPECT_TRUE(s.Ended());
      return s.Result();
    });
    // Writes the accepted values straight into the caller's block, which the following lines read
    // field by field.
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.SOCActive, 1);
    EXPECT_EQ(p.SOC, 77u);
    EXPECT_EQ(p.NetworkIndex, 1);
    EXPECT_EQ(p.CoderType, 2);
    EXPECT_EQ(p.DTCHSlotCombination, 2);
    EXPECT_EQ(p.CallDirection, 0u);
    EXPECT_EQ(p.Connector, 0);
    EXPECT_EQ(p.PeriodicForcedRegistrationActive, 0);
    EXPECT_EQ(p.PeriodicForcedRegistrationInterval, 3600u);
    // Shows that the lower bound of the colour code is stored and not taken for an empty entry.
    EXPECT_EQ(p.ColorCodeSATDVCC, 0u);
    EXPECT_EQ(p.MaximumTime, 45u);
    EXPECT_EQ(p.DCCHLevel, -65.5);
    EXPECT_EQ(p.ESNConversion, 1);

    // Opens the dialog once more with the block just stored, changes the SID and cancels; the
    // block must come out unchanged.
    ExpectCancelKeeps(host, p, [](kav::dlg::DialogSession& s) { s.SetText(7003, "99"); });
  }
  kav::SetLanguage(kav::LangEnglish);
}

// Each control stands in the frame its resource names; the losses, the connector and the ranging
// stand below the channel frames, in none.
TEST(TdmaConnect, DialogControlsStandInTheirFrames) {
  ScopedDialogs host;
  std::string frames;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    // Read while the dialog is open, as the session exists only for the duration of the script.
    frames = kav::test::FramesOf(s);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  ConnectParams p = Defaults();
  Item().Item()->ConfigureTest(&p);
  // Each entry is a control id and the caption of its frame, "-" for none, in the order in which
  // ConfigureTest adds the controls. The picture is added before the first group and so has no
  // frame. Moving a control in ConfigureTest past a Group or GroupEnd call changes this text.
  EXPECT_EQ(frames,
            "9000:- 7000:Network 7002:Voice Coder Type 6000:Call Setup 9031:Call Setup 27000:Call Setup "
            "7003:Parameter 7004:Parameter 28002:Parameter 7005:Parameter 7013:Parameter 28003:Parameter "
            "7001:Control Channel (DCCH) 7006:Control Channel (DCCH) 7011:Control Channel (DCCH) "
            "7007:Traffic Channel (DTCH) 7012:Traffic Channel (DTCH) 7008:Traffic Channel (DTCH) "
            "11000:Traffic Channel (DTCH) 7009:- 7010:- 11007:- 25001:-");
}

}  // namespace
