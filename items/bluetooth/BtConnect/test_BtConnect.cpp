// "Bluetooth Call Setup" through the item harness: the group check, inquiry and paging, the identity answers, report and dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BtConnectBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"

namespace {

using btconnect::ConnectMeas;
using btconnect::ConnectParams;
using namespace kav::test::bt;

// Runs the item against scripted tester exchanges and a scripted clock, so that both the order of
// the commands and the step that ends the run are pinned. Defaults supplies the parameter block
// and Configuration the commands of steps 1 to 3; the run tests append the inquiry, paging and
// identity exchanges their case needs. The connector, report and dialog tests take a shorter way,
// calling the item directly or handing it a finished measurement block. Expected values sit beside
// the inputs in the case tables, so changed limits or commands have to be changed there too.
template <size_t N>
void PutText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// Built from the item's own field table and not from a second list; tests then change single
// fields on their copy.
ConnectParams Defaults() { return kav::test::DefaultsAs<ConnectParams>(Item()); }

// Steps 1 to 3 for the defaults on group 12 (RF2, R2, Europe/USA).
std::vector<Exchange> Configuration(const ConnectParams& p) {
  // Only the paging target is taken from p. The other values are literals for the defaults, so a
  // test that changes, say, the connector or TX level cannot use this script. InquirySelected and
  // ConnectionMode may differ, since steps 1 to 3 do not look at them.
  return {Tester("12;CONF:MISC:CCD ON"), Tester("12;LEV:MAX 5.0"), Tester("12;INP:STAT RF2"),
          Tester("12;OUTP:STAT RF2"), Tester("12;SENS:CORR:LOSS:INP2 0.0"), Tester("12;SENS:CORR:LOSS:OUTP2 0.0"),
          Tester("12;CONF:MSIG:PAG:HSCH EUSA"), Tester("12;CONF:MSIG:PAG:PSRM R2"), Tester("12;CONF:MSIG:TXL -30.0"),
          Tester("12;CONF:MSIG:PAG:TOUT 8192"), Tester("12;CONF:MSIG:SVT 8000"), Tester("12;CONF:MSIG:INQ:NOR 1"),
          Tester("12;CONF:MSIG:BDAD '123456123456'"),
          Tester(std::string("12;CONF:MSIG:PAG:TARG '") + p.DeviceToPage + "'"), Tester("12;CONF:NETW:TEST:RLS 100"),
          Tester("12;CONF:NETW:TEST:TCPC OFF"), Tester("12;CONF:NETW:TEST:SNB TEST"),
          Tester("12;CONF:DUT:PINC '8731'")};
}

TEST(BtConnect, NameSizesAndDefaults) {
  EXPECT_EQ(Item().Name(), "Bluetooth Call Setup");
  const ConnectParams p = Defaults();
  EXPECT_EQ(p.InquirySelected, 1);
  EXPECT_EQ(p.RepetitionMode, 2);
  EXPECT_EQ(p.ConnectionTimeout, 8096u);
  EXPECT_STREQ(p.DeviceToPage, "123456789012");
  EXPECT_EQ(p.TxLevel, -30.0);
  EXPECT_EQ(p.Connector, 1);
  EXPECT_EQ(p.MaximumTime, 10.0);
  EXPECT_STREQ(p.PinCode, "8731");
  // Saving turns the spaces of a field name into underscores, which the first and last tags show;
  // the lookup further down still uses the name as the item spells it.
  const auto stored = kav::test::SavedParams(Item(), BytesOf(p));
  EXPECT_EQ(stored.tags.front(), "Inquiry_Selected");
  EXPECT_EQ(stored.tags.back(), "Call_Passed");
  // One tag for each entry of the item's parameter table, run state included, so adding a field
  // changes this number.
  EXPECT_EQ(stored.tags.size(), 29u);
  EXPECT_EQ(stored["Connection Testmode/Normal"], "0");
}

// Step 0: a free tester (0) or the Bluetooth group is taken; another group, a tester without the group, or a text that
// would end its quoted command stops the item before anything is sent.
TEST(BtConnect, TakesOnlyTheBluetoothGroup) {
  // Each case sets up the groups the tester offers, the group it is on and the PIN. A group number
  // of -1 marks one that is not installed.
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> groups;
    int current;
    const char* pin;
    const char* refusal;  // null: the item goes on with step 1 on group 12
  } cases[] = {
      {"free tester", {{SecAddrBluetoothSig, kBt}}, 0, "8731", nullptr},
      {"already on the group", {{SecAddrBluetoothSig, kBt}}, kBt, "8731", nullptr},
      {"foreign group", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, 5}}, 5,"8731",
       "This testItem does not support the current instrument state!"},
      {"group not installed", {{SecAddrBluetoothSig, -1}}, 0, "8731",
       "This testitem requires an option, which was not installed on the Dorn!"},
      {"quote in the PIN", {{SecAddrBluetoothSig, kBt}}, 0, "87'31",
       "The device address, the Dorn address and the PIN code must not contain quotes, ';' or line breaks!"},
      {"semicolon in the PIN", {{SecAddrBluetoothSig, kBt}}, 0, "1;RST",
       "The device address, the Dorn address and the PIN code must not contain quotes, ';' or line breaks!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", c.groups, c.current);
    ConnectParams p = Defaults();
    // The PIN stands for the three quoted texts here; the device and master addresses keep their
    // valid defaults.
    PutText(p.PinCode, c.pin);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    // An accepted case scripts only the first command of step 1 and is run with the small count 4
    // to match. A refused case expects no command at all.
    if (c.refusal == nullptr) h.Expect({Tester("12;CONF:MISC:CCD ON")});
    else h.Expect({});
    h.Run(c.refusal == nullptr ? 4 : 100);
    const auto log = h.Dialogs().Log();
    if (c.refusal == nullptr) {
      EXPECT_EQ(h.Link().CurrentSecAddress, kBt);
      EXPECT_TRUE(log.empty());
      continue;
    }
    EXPECT_TRUE(h.Errors().empty());
    // Step 0 is the only step a refused item sees, and its result ends the test sequence with a
    // single message in the dialog log.
    EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.refusal);
  }
}

// One scripted run: the tester's answers grouped by the step that asks for them, followed by what
// the blocks and the run's identity must hold at the end.
struct RunCase {
  const char* name;
  bool inquiry;
  int mode;                          // "Connection Testmode/Normal"
  std::vector<uint32_t> ticks;       // step 8, then one per state answer that is no connection
  // Answers to the state query in step 5, step 6 and step 9. All but the last in each list
  // normally cause a repeat; in the failing cases the last "states" answer is the one that meets
  // the expired time.
  std::vector<std::string> inquiry5, inquiry6, states;
  std::string nameAnswer, versionAnswer, addressAnswer;
  bool passed;
  // The address may contain a space for legibility, which is removed before comparing.
  std::string deviceName, bdAddress;
  int lmp, company;
  std::string version;
};

TEST(BtConnect, PagesAndReadsTheIdentity) {
  // Puts the start 3000 ticks below the top of the 32-bit counter. Adding 10001 wraps to 7000, yet
  // the elapsed time is still 10001 ms, so the wait must fail just as it does without the wrap.
  const uint32_t nearWrap = 0xFFFFFFFFu - 3000;
  // The limit is 10 s: a start at 1000 with a poll at 11000 goes on, and a poll at 11001 fails.
  // The address answers also cover padding, as "xx12AB" fills up to 0012AB, and missing parts, as
  // "0x1" alone gives eleven zeros and a 1.
  const RunCase cases[] = {
      {"inquiry, test mode at once", true, 0, {1000}, {"SBY", "INQ"}, {"INQ", "INQ", "SBY"}, {"TEST"},
       "\"My Phone\"", "3,10,0x1F3", "xx12AB,xx1,xx5", true, "My Phone", "000105 0012AB", 3, 10, "0x1F3"},
      {"paged, normal connection after a wait", false, 1, {1000, 5000}, {}, {}, {"PAG", "CONN"},
       "Phone", "1,2,7;9", "0x9E8B33,0x0002,0x5B", true, "Phone", "00025B9E8B33", 1, 2, "7"},
      {"at the limit the wait goes on", false, 0, {1000, 11000}, {}, {}, {"PAG", "TEST"},
       "A", "0", "0x1", true, "A", "000000000001", 0, 0, ""},
      {"1 ms over fails", false, 0, {1000, 11001}, {}, {}, {"PAG"}, "", "", "", false, "", "", 0, 0, ""},
      {"across the wrap: 1 ms over fails", false, 0, {nearWrap, nearWrap + 10001}, {}, {}, {"conn"}, "", "", "",
       false, "", "", 0, 0, ""},
      {"\"CONN \" is no connection", false, 0, {1000, 12000}, {}, {}, {"CONN "}, "", "", "", false, "", "", 0, 0,
       ""},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    // Runs ahead of the item to install the Bluetooth group and to leave a subscriber ID behind,
    // so that the end of the test can tell an untouched ID from an overwritten one.
    kav::test::StandIn stage("Stage", [](SubModuleLink& l) {
      kav::test::InstallGroups(l, {{SecAddrBluetoothSig, kBt}}, 0);
      l.MsSubscriberId = "before";
    });
    ConnectParams p = Defaults();
    p.InquirySelected = c.inquiry ? 1 : 0;
    p.ConnectionMode = c.mode;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> script = Configuration(p);
    // Without an inquiry nothing is added here, so any command sent in steps 4 to 7 would break
    // the script.
    if (c.inquiry) {
      script.push_back(Tester("12;PROC:SIGN:ACT INQ"));
      // In the first case "SBY" repeats step 5 and "INQ" ends it; step 6 then repeats on two "INQ"
      // answers and ends on "SBY", five queries in all.
      for (const auto& a : c.inquiry5) script.push_back(Tester("12;SIGN:XST?", a));
      for (const auto& a : c.inquiry6) script.push_back(Tester("12;SIGN:XST?", a));
      script.push_back(Tester("12;CONF:SIGN:PTAR BD01"));
    }
    script.push_back(Tester(c.mode == 1 ? "12;PROC:SIGN:ACT PAGE" : "12;PROC:SIGN:ACT TEST"));
    for (const auto& a : c.states) script.push_back(Tester("12;SIGN:XST?", a));
    // A failed call must not ask for name, version or address, so its script ends with the last
    // state query.
    if (c.passed)
      script = script + std::vector<Exchange>{Tester("12;SINF:NAME?", c.nameAnswer),
                                              Tester("12;SINF:VERS?", c.versionAnswer),
                                              Tester("12;SINFo:BDAD?", c.addressAnswer)};
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    for (const auto& s : h.Steps()) {
      // A repeated step is one more poll, and each has to wait the 200 ms of the poll interval.
      if (s.itemIndex == item && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 200);
      }
    }
    const ConnectMeas m = BlockAs<ConnectMeas>(h.Meas(item));
    const ConnectParams after = BlockAs<ConnectParams>(h.Params(item));
    EXPECT_EQ(m.CallExecuted, 1);
    EXPECT_EQ(m.CallPassed, c.passed ? 1 : 0);
    EXPECT_EQ(after.CallPassed, c.passed ? 1 : 0);
    // The stamp belongs to the paging command of step 8, and later polls must not move it.
    EXPECT_EQ(after.StartTime, static_cast<double>(c.ticks.front()));
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(h.Link().CurrentSecAddress, kBt);
    // A connected run finishes with the address in step 12. A failed one is judged in step 9 but
    // stops only in step 10, where no query is sent.
    EXPECT_EQ(StepNumbers(h, item).back(), c.passed ? 12 : 10);
    if (!c.passed) {
      // The ID left by the stage survives, since a failed call has read no name.
      EXPECT_EQ(h.Link().MsSubscriberId, "before");
      continue;
    }
    std::string address = c.bdAddress;
    std::erase(address, ' ');
    EXPECT_STREQ(m.DeviceName, c.deviceName.c_str());
    EXPECT_EQ(h.Link().MsSubscriberId, c.deviceName);
    EXPECT_EQ(m.LmpVersion, c.lmp);
    EXPECT_EQ(m.CompanyId, c.company);
    EXPECT_STREQ(m.DeviceVersion, c.version.c_str());
    EXPECT_STREQ(m.BdAddress, address.c_str());
    EXPECT_EQ(h.Link().MsSerialNumber, address);
  }
}

// The inquiry (steps 5 and 6) has no notice and no limit of its own ("Maximum Time" is the paging's): each
// of its waits ends at the silent-wait bound, 600 s from its first repeat, as a failed connection. A tester
// still in standby 10 s after the inquiry command has run the inquiry already (a phone ready from a run just
// stopped answers at once): step 5 goes on, and step 6 finds the inquiry ended.
TEST(BtConnect, TheInquiryEndsAtTheSilentBound) {
  // The ticks are the clock readings the polls take, so a single pair is enough to place a wait
  // exactly on its limit or 1 ms beyond it.
  const struct {
    const char* name;
    // In the last case the polls come at 1000, 5000 and 11001. Standby first shows at 5000, but
    // the 10 s count from 1000, so 11001 is 10001 ms in and step 5 is left.
    std::vector<uint32_t> ticks;
    std::vector<std::string> inquiry5, inquiry6;
    bool passed;
    // A failed inquiry ends in the very step that timed out, 5 or 6, unlike a failed paging, which
    // still enters step 10.
    int lastStep;
  } cases[] = {
      {"at the bound the wait goes on", {1000, 601000}, {"NAN", "PAG", "INQ"}, {"SBY"}, true, 12},
      {"step 5: 1 ms over fails", {1000, 601001}, {"NAN", ""}, {}, false, 5},
      {"step 6: 1 ms over fails", {1000, 601001}, {"INQ"}, {"INQ", "NAN"}, false, 6},
      {"step 5: standby at 10 s still waits for the start", {1000, 11000}, {"SBY", "SBY", "INQ"}, {"SBY"}, true, 12},
      {"step 5: standby 1 ms past 10 s: the inquiry already ended", {1000, 11001}, {"SBY", "SBY"}, {"SBY"}, true,
       12},
      {"step 5: standby after other states counts from the first repeat", {1000, 5000, 11001}, {"NAN", "SBY", "SBY"},
       {"SBY"}, true, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    kav::test::StandIn stage("Stage", [](SubModuleLink& l) { kav::test::InstallGroups(l, {{SecAddrBluetoothSig, kBt}}, 0); });
    ConnectParams p = Defaults();
    p.InquirySelected = 1;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> script = Configuration(p);
    script.push_back(Tester("12;PROC:SIGN:ACT INQ"));
    for (const auto& a : c.inquiry5) script.push_back(Tester("12;SIGN:XST?", a));
    for (const auto& a : c.inquiry6) script.push_back(Tester("12;SIGN:XST?", a));
    // Only a surviving inquiry is followed by the target selection and the paging; a failed case
    // has no further exchange, so sending either would be an error.
    if (c.passed)
      script = script + std::vector<Exchange>{Tester("12;CONF:SIGN:PTAR BD01"), Tester("12;PROC:SIGN:ACT TEST"),
                                              Tester("12;SIGN:XST?", "TEST"), Tester("12;SINF:NAME?", "A"),
                                              Tester("12;SINF:VERS?", "0"), Tester("12;SINFo:BDAD?", "0x1")};
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    for (const auto& st : h.Steps())
      if (st.itemIndex == item && st.stepResult == StepRepeat) {
        // The inquiry polls at the same interval as the paging.
        EXPECT_EQ(st.stepDelay, 200);
      }
    const ConnectMeas m = BlockAs<ConnectMeas>(h.Meas(item));
    // Running out of time counts as a performed but failed call, not as one that was never made.
    EXPECT_EQ(m.CallExecuted, 1);
    EXPECT_EQ(m.CallPassed, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
  }
}

// A run stored with "Call Passed" set starts clear: step 1 clears it before the connection is judged again.
TEST(BtConnect, ConnectorAndSchemeCommandsFollowTheBlock) {
  // Calls ExecuteTest directly for steps 1 and 2, since only the queued commands matter here and
  // no answers are needed.
  const struct {
    const char* name;
    int connector, country, repetition;
    std::vector<std::string> expected;
  } cases[] = {
      {"RF1, France, R0", 0, 1, 0,
       {"12;INP:STAT RF1", "12;OUTP:STAT RF1", "12;SENS:CORR:LOSS:INP1 1.5", "12;SENS:CORR:LOSS:OUTP1 2.5",
        "12;CONF:MSIG:PAG:HSCH FRA", "12;CONF:MSIG:PAG:PSRM R0"}},
      {"RF4 in, RF3 out, R1", 2, 0, 1,
       {"12;INP:STAT RF4", "12;OUTP:STAT RF3", "12;SENS:CORR:LOSS:INP4 1.5", "12;SENS:CORR:LOSS:OUTP3 2.5",
        "12;CONF:MSIG:PAG:HSCH EUSA", "12;CONF:MSIG:PAG:PSRM R1"}},
      {"values outside their lists send nothing", 3, 2, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectParams p = Defaults();
    p.Connector = c.connector;
    p.Country = c.country;
    p.RepetitionMode = c.repetition;
    p.AttenuationIn = 1.5;
    p.AttenuationOut = 2.5;
    // Set on purpose, so that the check at the end proves step 1 cleared it and did not just find
    // it at zero.
    p.CallPassed = 1;
    SubModuleLink link;
    // Supplies the group number that prefixes the queued commands as "12;".
    link.CurrentSecAddress = kBt;
    std::vector<std::string> sent;
    for (int step : {1, 2}) {
      link.StepNumber = step;
      // Cleared before each step, or the commands of step 1 would be collected a second time with
      // those of step 2.
      link.TesterCommands.clear();
      Item().Item()->ExecuteTest(&link, &p);
      // Keeps just the connector, loss, hop scheme and repetition commands, so a case lists only
      // what its three settings influence. For 3, 2 and 3, all out of range, nothing may remain.
      for (const auto& command : link.TesterCommands)
        if (command.find("STAT RF") != std::string::npos || command.find("LOSS") != std::string::npos ||
            command.find("HSCH") != std::string::npos || command.find("PSRM") != std::string::npos)
          sent.push_back(command);
    }
    EXPECT_EQ(sent, c.expected);
    EXPECT_EQ(p.CallPassed, 0);
  }
}

TEST(BtConnect, DemoConnects) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, 0);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  const int item = h.Add(Item(), BytesOf(Defaults()));
  // No exchanges are scripted, because the demo results take the place of the tester's answers.
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const ConnectMeas m = BlockAs<ConnectMeas>(h.Meas(item));
  EXPECT_EQ(m.CallPassed, 1);
  EXPECT_STREQ(m.DeviceName, "Demo");
  EXPECT_STREQ(m.BdAddress, "1234567890");
  EXPECT_EQ(h.Link().MsSubscriberId, "Demo");
  EXPECT_EQ(h.Link().MsSerialNumber, "1234567890");
  EXPECT_EQ(h.Link().PassedCount, 1);
  // The demo does not end the item in step 12 as a real answer does, so one more step follows and
  // finishes it.
  EXPECT_EQ(StepNumbers(h, item).back(), 13);
}

// The report: the settings headings, the device heading with its version and company texts, the verdict.
TEST(BtConnect, ReportTexts) {
  // The numbers probe both edges of the lookup tables: 60 is the last company with a text and 61
  // the first without, while version -1 and version 7 lie on either side of the known ones.
  const struct {
    const char* name;
    int lmp, company;
    bool executed, passed;
    std::string deviceLine;  // empty: no device heading
  } cases[] = {
      {"version 2.0, company 0", 3, 0, true, true,
       "Name: Dev, LMP Version: 2.0, Company ID: Ericsson Technology Licensing, Version: 9, BD Address: 00025B9E8B33"},
      {"version 7 and company 61 are unassigned", 7, 61, true, true,
       "Name: Dev, LMP Version: unassigned, Company ID: unassigned, Version: 9, BD Address: 00025B9E8B33"},
      {"company -1, last company 60", -1, 60, true, true,
       "Name: Dev, LMP Version: unassigned, Company ID: Research In Motion, Version: 9, BD Address: 00025B9E8B33"},
      {"not performed: no device heading", 1, 1, false, true, ""},
      // Without a connection nothing was read: zeroed fields would read as version 1.0 of company 0.
      {"failed: no device heading", 1, 0, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    ConnectParams p = Defaults();
    p.InquirySelected = 0;
    const int item = h.Add(Item(), BytesOf(p));
    ConnectMeas m{};
    m.CallExecuted = c.executed ? 1 : 0;
    m.CallPassed = c.passed ? 1 : 0;
    m.LmpVersion = c.lmp;
    m.CompanyId = c.company;
    PutText(m.DeviceName, "Dev");
    PutText(m.DeviceVersion, "9");
    PutText(m.BdAddress, "00025B9E8B33");
    // Placed straight into the measurement block, so the report is drawn without a run and can
    // show combinations a run would not produce, such as passed but not executed.
    h.Meas(item) = BytesOf(m);
    std::vector<std::string> expected = {
        "Hopping Scheme Europe/USA, Tx Level: -30.0 dBm,  Attenuation (In/Out): 0.0/0.0 dB, Max. Level: 5.0",
        "Default Device Address: 123456789012, Inquiry: Not Done, Page Scan Repition Mode: R2",
        "BD Address (Master): 123456123456"};
    // The device heading belongs between the three settings lines and the verdict; the whole list
    // is compared, so an extra or misplaced line fails too.
    if (!c.deviceLine.empty()) expected.push_back(c.deviceLine);
    expected.push_back("Connection to Device:");
    // The order of the conditions matters: a call that was not executed reads "not performed" even
    // with its passed flag set.
    expected.push_back(!c.executed ? "not performed" : c.passed ? "passed" : "failed");
    EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), expected);
  }
}

// The dialog: the paging target only without inquiry, the DUT button only in test mode, its child edits the test-mode
// fields, and OK refuses texts that would end their quoted commands.
TEST(BtConnect, DialogRulesAndGuard) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "Call Setup Configuration");
    // The default block has the inquiry selected, so the paging target starts out disabled and
    // becomes editable once the check box is cleared.
    EXPECT_FALSE(s.IsEnabled(7010));
    s.SetCheck(24003, false);
    EXPECT_TRUE(s.IsEnabled(7010));
    EXPECT_TRUE(s.IsEnabled(3));
    // Opens the child dialog, which is served by the second queued function before this one
    // continues.
    s.Click(3);
    // Selects the normal connection, for which the test-mode settings behind the button do not
    // apply.
    s.Select(1011, 1);
    EXPECT_FALSE(s.IsEnabled(3));
    s.SetText(7018, "12\"34");
    s.Click(kav::IDOK);
    // The refused OK leaves the session open, so the text can be corrected and OK pressed again
    // below.
    EXPECT_FALSE(s.Ended());
    EXPECT_EQ(s.LastError(),
              "The device address, the Dorn address and the PIN code must not contain quotes, ';' or line breaks!");
    // Thirteen characters is the full length of the PIN field, and the control must keep them all.
    s.SetText(7018, "1234567890123");
    EXPECT_EQ(s.GetText(7018).size(), 13u);
    s.SetText(7018, "4321");
    s.Click(kav::IDOK);
    return s.Result();
  });
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "DUT Characteristics");
    // 1012 and 1013 are the SEQN and TestCtrl lists. In this dialog 1011 is the settling time, not
    // the connection choice it stands for in the main one.
    s.Select(1012, 1);
    s.Select(1013, 1);
    s.SetText(1011, "150");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const ConnectParams after = BlockAs<ConnectParams>(p);
  EXPECT_EQ(after.InquirySelected, 0);
  EXPECT_EQ(after.ConnectionMode, 1);
  EXPECT_STREQ(after.PinCode, "4321");
  // The child's values reach the block only because the main dialog was closed with OK afterwards.
  EXPECT_EQ(after.SeqnBehaviour, 1);
  EXPECT_EQ(after.TestCtrlOnPacketChange, 1);
  EXPECT_EQ(after.RxSettlingTime, 150u);

  // Cancel keeps the block, also what the child dialog changed.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    // The block now holds the normal connection from the first half, so test mode has to be chosen
    // again before button 3 can be clicked.
    s.Select(1011, 0);
    s.Click(3);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(1011, "20");
    // The child is confirmed while its parent is then cancelled, which shows that the child writes
    // to the parent's working copy and not to the block.
    s.Click(kav::IDOK);
    return s.Result();
  });
  const std::vector<uint8_t> kept = p;
  Item().Item()->ConfigureTest(p.data());
  // Compares all bytes of the block, so a changed field or padding byte would be noticed.
  EXPECT_EQ(p, kept);
}

}  // namespace
