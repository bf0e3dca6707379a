// "AMPS Call Setup" through the item harness: the group choice and the signalling flag, registration, identity with the ESN's decimal form, the call within its time at the limit and across the tick wrap, demo, report and dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AmpsConnectBlocks.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

namespace {

using ampsconnect::ConnectMeas;
using ampsconnect::ConnectParams;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::ScopedDialogs;
using kav::test::ScriptedClock;
using kav::test::SequenceHarness;
using kav::test::StepNumbers;
using kav::test::Tester;

constexpr int kAmps = 12, kIs800 = 21;

// Loading the defaults does not write SignallingActive, so a test to which that flag matters sets
// it after this call.
ConnectParams Defaults() { return kav::test::DefaultsAs<ConnectParams>(Item()); }

// Runs as the item ahead of the one under test and leaves the link with these addresses and with
// current as the selected group. An amps value of -1 gives a link without the AMPS group.
kav::test::StandIn Before(int current, int amps = kAmps) {
  return kav::test::GroupsStandIn("Basic Initializing", {{SecAddrAMPSSig, amps}, {SecAddrIS136800Sig, kIs800}},
                                  current);
}

// The configuration of the defaults (RF2), after the connector commands when the signalling must be set up; the
// level mode automatic, or following the VMAC without autoranging.
std::vector<Exchange> Configuration(bool full, bool autoranging = true) {
  // The leading 12 in the commands is kAmps, the address of the group. The values are those of the
  // defaults, so a changed default has to be changed here too. The loss commands address INP2 and
  // OUTP2 because the default connector is RF2.
  std::vector<Exchange> s;
  // Both directions are switched to the connector before anything else is configured. With the
  // signalling already running on the right connector these two commands are left out.
  if (full) s = {Tester("12;INP:STAT RF2"), Tester("12;OUTP:STAT RF2")};
  return s + std::vector<Exchange>{Tester("12;SENS:CORR:LOSS:INP2 0.0"), Tester("12;SENS:CORR:LOSS:OUTP2 0.0"),
                                   Tester(autoranging ? "12;LEV:MODE AUT" : "12;LEV:MODE VMAC"),
                                   Tester("12;CONF:BSS:ACC:CHAN 333"),
                                   Tester("12;CONF:BSS:ACC:LEV -50.0"), Tester("12;CONF:NETW:CMAC 0"),
                                   Tester("12;CONF:BSS:AVC:CHAN 1"),    Tester("12;CONF:BSS:AVC:LEV -50.0"),
                                   Tester("12;CONF:NETW:VMAC 2"),       Tester("12;CONF:BSS:SAT:SCC 0"),
                                   Tester("12;CONF:NETW:IDEN:SID1 0")};
}

// "REG" ends the registration wait, and the four identity queries follow in this order. The
// default serial number comes in quotes, as the tester sends it, so a plain run also passes
// through the quote removal.
std::vector<Exchange> Identity(const std::string& serial = "\"82ABCDEF\"") {
  return {Tester("12;SIGN:STAT?", "REG"), Tester("12;MSS:MPCI?", "2"), Tester("12;MSS:MIN?", "\"0123456789\""),
          Tester("12;MSS:SN?", serial), Tester("12;MSS:PCL?", "3")};
}

TEST(AmpsConnect, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "AMPS Call Setup");
  // The block is filled with 0xAB before the defaults are loaded, so that a byte the item leaves
  // alone can be told from one it sets to 0.
  std::vector<uint8_t> p(80, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 528);
  EXPECT_EQ(BlockAs<ConnectParams>(p).SignallingActive, 0xAB);  // run state, untouched
  const auto saved = kav::test::SavedParams(Item(), p);
  // The tags are compared literally, with spelling and order. SignallingActive is not among them:
  // the run state stays out of the saved parameters.
  EXPECT_EQ(saved.tags, (std::vector<std::string>{"Control_MAC", "Control_Channel", "Control_Level", "SCC",
                                                  "Voice_MAC", "Voice_Channel", "Voice_Level", "SID1",
                                                  "Maximum_Time", "Attenuation_In", "Attenuation_Out",
                                                  "Call_Direction", "Connector", "Autoranging", "ESN_Conversion"}));
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(528, 0));
  EXPECT_EQ(meas.tags, (std::vector<std::string>{"Call_Test_Passed", "Call_Test_Executed", "MPCI", "Subsriber_Id",
                                                 "Serial_Number", "Power_Class", "Call_Start_Time"}));
}

// Step 0 takes the AMPS group over; the signalling is left as it is only when the AMPS group was current
// and the tester's connector matches. Another group never keeps a stale flag. Without the AMPS group the
// item stops with nothing sent.
TEST(AmpsConnect, SetsUpTheSignallingUnlessItAlreadyRuns) {
  // The first three columns after the name set the scene, and full is the expected outcome: true
  // when the connector commands and the signalling start must be sent, false when the
  // configuration alone is enough.
  const struct {
    const char* name;
    int current, amps;
    uint8_t staleFlag;
    const char* connector;  // the tester's answer, empty when not asked
    bool full;
    uint8_t autoranging = 1;
  } cases[] = {
      {"first AMPS item (0)", 0, kAmps, 1, "", true},
      {"first AMPS item, level following the VMAC", 0, kAmps, 1, "", true, 0},
      {"AMPS current, connector matches", kAmps, kAmps, 0, "RF2", false},
      {"AMPS current, connector differs", kAmps, kAmps, 0, "RF1", true},
      {"another group with a stale flag", kIs800, kAmps, 1, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One tick is enough here. Registration answers "REG" to the first query and the call is up at
    // the first poll, so the clock is needed just for the call start.
    ScriptedClock clock({1000});
    auto before = Before(c.current, c.amps);
    auto p = Defaults();
    // The flag starts at 1 where AMPS is not current and at 0 where it is. An item that trusted
    // the stored value would skip the setup in the first cases and repeat it in the matching one,
    // and the script would not fit.
    p.SignallingActive = c.staleFlag;
    p.Autoranging = c.autoranging;
    SequenceHarness h;
    kav::test::NoticeRecorder n(h.Port());
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> script;
    // The connector is queried only when the AMPS group was current before the item; after any
    // other group the setup is due whatever the connector.
    if (*c.connector != 0) script.push_back(Tester("12;INP:STAT?", c.connector));
    script = script + Configuration(c.full, c.autoranging != 0);
    // The signalling starts after the configuration, so that it comes up with the new channels and
    // levels. The *OPC? in the same line is answered once the tester has completed the command.
    if (c.full) script.push_back(Tester("12;PROC:SIGN:ACT SON;*OPC?", "1"));
    h.Expect(script + Identity() + std::vector<Exchange>{Tester("12;SIGN:STAT?", "CEST")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(h.Link().CurrentSecAddress, kAmps);
    // A positive event is the picture of a notice being shown, -1 a notice being taken down. A
    // full setup begins with picture 1, the request to switch the phone on; otherwise the first
    // event is the -1 after registration. Picture 2 then asks for the call.
    EXPECT_EQ(n.events, c.full ? (std::vector<int>{1, -1, 2, -1}) : (std::vector<int>{-1, 2, -1}));
    EXPECT_EQ(BlockAs<ConnectMeas>(h.Meas(item)).CallTestPassed, 1);
  }
  // With -1 the AMPS group is absent. The item shows the option message, asks for the end of the
  // test in step 0 and leaves the current address at 0; the empty script proves that no command
  // went out.
  auto before = Before(0, -1);
  SequenceHarness h;
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), BytesOf(Defaults()));
  h.Expect({});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(StepNumbers(h, item), std::vector<int>{0});
  EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
  EXPECT_EQ(h.Dialogs().Log().at(0).text, "This testitem requires an option, which was not installed on the Dorn!");
  EXPECT_EQ(h.Link().CurrentSecAddress, 0);
}

// The registration: with the signalling already running no notice asks for anything, so the wait ends
// at the silent-wait bound (600 s from its first repeat) as a failed call; asked to switch the phone on,
// the operator ends it.
TEST(AmpsConnect, TheRegistrationWaitEndsWhenNoNoticeIsUp) {
  const struct {
    const char* name;
    int current;
    // The first repeat fixes the start at 1000. At 601000 exactly 600000 ms have passed and the
    // wait goes on; at 601001 it is over. The last case jumps to 4000000000, about 46 days, to
    // show that no bound applies while a notice is up.
    std::vector<uint32_t> ticks;
    std::vector<std::string> states;  // step 7 before "REG"
    bool registered;
  } cases[] = {
      {"signalling on: at the bound the wait goes on", kAmps, {1000, 601000}, {"SON", "SON"}, true},
      {"signalling on: 1 ms over fails", kAmps, {1000, 601001}, {"SON", "SON"}, false},
      {"signalling on: unreadable answers, 1 ms over fails", kAmps, {1000, 601001}, {"NAN", ""}, false},
      {"asked to switch on: no bound", 0, {1000, 4000000000u}, {"SON", "SON"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    auto before = Before(c.current);
    SequenceHarness h;
    kav::test::NoticeRecorder n(h.Port());
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Defaults()));
    // The scripted connector answer is RF2, the same as in the defaults, so the current group
    // alone decides whether the full setup runs.
    const bool full = c.current != kAmps;
    std::vector<Exchange> script;
    if (!full) script.push_back(Tester("12;INP:STAT?", "RF2"));
    script = script + Configuration(full);
    if (full) script.push_back(Tester("12;PROC:SIGN:ACT SON;*OPC?", "1"));
    for (const auto& state : c.states) script.push_back(Tester("12;SIGN:STAT?", state));
    // After a failed registration the item asks for neither the identity nor the call, so the
    // script ends with the last poll.
    if (c.registered) script = script + Identity() + std::vector<Exchange>{Tester("12;SIGN:STAT?", "CEST")};
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<ConnectMeas>(h.Meas(item));
    kav::test::ExpectRegistrationWaitEnd(h, item, m.CallTestPassed, m.CallTestExecuted, c.registered, 7, n);
  }
}

// The identity: quotes removed, the ESN converted only when asked (a one-character ESN becomes empty).
TEST(AmpsConnect, ReadsTheIdentity) {
  // The decimal form is the first two hex digits, a literal 0 and the other six digits, without
  // padding. "82ABCDEF" gives 130, 0 and 11259375, joined to "130011259375"; "0A123456" gives 10,
  // 0 and 1193046. In "82abcdef" the lower-case digits are skipped, the second number is 0 and the
  // result is "13000".
  const struct {
    const char* name;
    bool convert;
    std::string answer;
    const char* serial;
  } cases[] = {
      {"hexadecimal kept", false, "\"82ABCDEF\"", "82ABCDEF"},
      {"converted", true, "\"82ABCDEF\"", "130011259375"},
      {"leading zeros dropped", true, "0A123456", "1001193046"},
      {"lower case skipped", true, "82abcdef", "13000"},
      {"one character", true, "8", ""},
      {"empty", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock({1000});
    auto before = Before(kAmps);
    auto p = Defaults();
    p.EsnConversion = c.convert ? 1 : 0;
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    h.Expect(std::vector<Exchange>{Tester("12;INP:STAT?", "RF2")} + Configuration(false) + Identity(c.answer) +
             std::vector<Exchange>{Tester("12;SIGN:STAT?", "CEST")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<ConnectMeas>(h.Meas(item));
    EXPECT_STREQ(m.SerialNumber, c.serial);
    // The link receives the serial number in the same form as the block, so a converted number is
    // converted in both places.
    EXPECT_EQ(h.Link().MsSerialNumber, c.serial);
    EXPECT_STREQ(m.SubscriberId, "0123456789");
    EXPECT_EQ(h.Link().MsSubscriberId, "0123456789");
    EXPECT_EQ(m.Mpci, 2u);
    EXPECT_EQ(m.PowerClass, 3u);
  }
}

// Registration is polled without a limit; the call from its start up to "Maximum Time": at the limit the
// wait goes on, 1 ms later it fails with the notice left up; "CEST" passes however late.
TEST(AmpsConnect, WaitsForTheCallUpToTheLimit) {
  // The start is 4294966295. Adding 5000 wraps to 3999, and the unsigned difference of the two
  // ticks is again 5000, exactly the 5 s limit.
  const uint32_t nearWrap = 0xFFFFFFFFu - 1000;
  // In the last case 4294967 s make 4294967000 ms, the largest whole number of seconds that still
  // fits 32 bits. The elapsed 4294966000 ms lie below it, so the wait goes on and "CEST" passes.
  const struct {
    const char* name;
    uint32_t direction, maximumTime;
    std::vector<uint32_t> ticks;  // the call start, then one per state that is not "CEST"
    std::vector<std::string> states;
    bool passed;
  } cases[] = {
      {"from the phone at once", 0, 30, {1000}, {"CEST"}, true},
      {"to the phone at the limit", 1, 5, {1000, 6000}, {"REG", "CEST"}, true},
      {"1 ms over fails", 1, 5, {1000, 6001}, {"REG"}, false},
      {"across the wrap at the limit", 0, 5, {nearWrap, nearWrap + 5000}, {"REG", "CEST"}, true},
      {"across the wrap 1 ms over", 0, 5, {nearWrap, nearWrap + 5001}, {"REG"}, false},
      {"0 s, 1 ms later fails", 0, 0, {1000, 1001}, {"REG"}, false},
      {"huge limit never wraps", 0, 4294967, {1000, 4294967000u}, {"REG", "CEST"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The signalling runs already: the registration's first repeat ("SON") reads the clock first.
    std::vector<uint32_t> ticks = c.ticks;
    // The inserted tick repeats the first one, so CallStartTime can still be compared with
    // c.ticks.front().
    ticks.insert(ticks.begin(), c.ticks.front());
    ScriptedClock clock(ticks);
    auto before = Before(kAmps);
    auto p = Defaults();
    p.CallDirection = c.direction;
    p.MaximumTime = c.maximumTime;
    SequenceHarness h;
    kav::test::NoticeRecorder n(h.Port());
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    std::vector<Exchange> script = std::vector<Exchange>{Tester("12;INP:STAT?", "RF2")} + Configuration(false);
    script.push_back(Tester("12;SIGN:STAT?", "SON"));
    script = script + Identity();
    // Only a call to the phone needs a command. For a call from the phone the item shows its
    // notice and starts polling.
    if (c.direction == 1) script.push_back(Tester("12;PROC:SIGN:ACT CTM;*OPC?", "1"));
    for (const auto& s : c.states) script.push_back(Tester("12;SIGN:STAT?", s));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Both waits, for the registration and for the call, poll at the same pace of 100.
    for (const auto& s : h.Steps())
      if (s.itemIndex == item && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 100);
      }
    const auto m = BlockAs<ConnectMeas>(h.Meas(item));
    // A call that timed out counts as executed too; just the verdict and the counter it raises
    // differ.
    EXPECT_EQ(m.CallTestExecuted, 1);
    EXPECT_EQ(m.CallTestPassed, c.passed ? 1 : 0);
    EXPECT_EQ(m.CallStartTime, c.ticks.front());
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    const int picture = c.direction == 1 ? 3 : 2;
    // On success the call notice is taken down by the final -1. After a timeout that event is
    // missing, because the notice stays up.
    EXPECT_EQ(n.events, c.passed ? (std::vector<int>{-1, picture, -1}) : (std::vector<int>{-1, picture}));
    EXPECT_EQ(n.texts.back(), c.direction == 1 ? "Please answer the call !" : "Please originate a call from mobile !");
  }
}

TEST(AmpsConnect, DemoGivesTheFixedIdentityAndPasses) {
  auto before = Before(0);
  SequenceHarness h;
  // In demo mode the test scripts no exchange and no clock. The expected identity differs from the
  // one in Identity(), so the two cannot be mixed up.
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), BytesOf(Defaults()));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  const auto m = BlockAs<ConnectMeas>(h.Meas(item));
  EXPECT_EQ(m.Mpci, 3u);
  EXPECT_EQ(m.PowerClass, 4u);
  EXPECT_STREQ(m.SubscriberId, "12345678");
  EXPECT_EQ(h.Link().MsSerialNumber, "12345678");
  EXPECT_EQ(m.CallTestPassed, 1);
  EXPECT_EQ(h.Link().PassedCount, 1);
}

// The report: settings headings, the identity only after a run, the test name by direction; an MPCI
// off the list shows no protocol.
TEST(AmpsConnect, ReportsIdentityAndVerdict) {
  const struct {
    const char* name;
    int language;
    uint32_t direction, mpci;
    uint8_t executed;
    std::vector<std::string> texts;
  } cases[] = {
      {"English, to the phone", kav::LangEnglish, 1, 3, 1,
       {"Control Channel 333,  CC MAC 0,  CC RF Level -50.0 dBm", "Voice Channel 1, VC MAC 2, VC RF Level -50.0dBm",
        "SID1: 0, SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB",
        "MIN: 0123, Serial Number: 82ABCDEF, Power Class: 4, MPCI: TIA/EIA-136", "Call to Mobile:"}},
      {"German, MPCI off the list", kav::LangGerman, 0, 9, 1,
       {"MIN: 0123, Seriennummer: 82ABCDEF, Leistungsklasse: 4, MPCI: ", "Rufaufbau vom Mobile:"}},
      {"not run", kav::LangEnglish, 0, 0, 0, {"Call from Mobile:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Defaults();
    p.CallDirection = c.direction;
    // The identity is filled in for the case that did not run as well, so its absence from that
    // report can only come from CallTestExecuted being 0.
    ConnectMeas m{};
    m.CallTestExecuted = c.executed;
    m.Mpci = c.mpci;
    m.PowerClass = 4;
    std::strcpy(m.SubscriberId, "0123");
    std::strcpy(m.SerialNumber, "82ABCDEF");
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(m);
    kav::test::RecordingCanvas canvas;
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    // The language outlives the loop, and other tests look for English texts, so it is set back
    // after the drawing.
    kav::SetLanguage(kav::LangEnglish);
    const auto texts = kav::test::ReportTexts(canvas.surface.Calls());
    std::vector<std::string> found;
    // A text may match as drawn or after conversion from code page 1252. Matches are collected in
    // drawing order, so a wrong order or a line drawn twice fails the comparison as well.
    for (const auto& t : texts)
      for (const auto& want : c.texts)
        if (t == want || kav::Cp1252ToUtf8(t) == want) found.push_back(want);
    EXPECT_EQ(found, c.texts);
    bool identity = false;
    for (const auto& t : texts) identity = identity || t.rfind("MIN:", 0) == 0;
    EXPECT_EQ(identity, c.executed != 0);
  }
}

TEST(AmpsConnect, DialogRefusesAColourCodeAboveTwo) {
  ScopedDialogs host;
  const auto defaults = BytesOf(Defaults());
  std::vector<uint8_t> p = defaults;
  // A refused value keeps the dialog open with a message. Cancelling afterwards must leave the
  // block byte for byte as it was, which is checked after the call.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "Call Setup Configuration");
    s.SetText(28000, "3");
    s.Click(kav::IDOK);
    EXPECT_FALSE(s.Ended());
    EXPECT_EQ(s.LastError(), "Please enter an integer between 0 and 2.");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(p, defaults);
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(28000, "2");
    // Entry 1 of the direction list is the call to the phone, entry 0 of the connector list is
    // RF1. Both differ from the defaults, so the check sees that OK stores them.
    s.Select(6000, 1);
    s.Select(11007, 0);
    s.SetCheck(27000, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const auto q = BlockAs<ConnectParams>(p);
  EXPECT_EQ(q.Scc, 2u);
  EXPECT_EQ(q.CallDirection, 1u);
  EXPECT_EQ(q.Connector, 0);
  EXPECT_EQ(q.EsnConversion, 1);
}

}  // namespace
