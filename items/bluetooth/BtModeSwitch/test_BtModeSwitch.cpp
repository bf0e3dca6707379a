// "Bluetooth SubMode" through the item harness: the checks of steps 0 to 3, each sub-mode's path, the fixed wait, the
// notices, report and dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BtModeSwitchBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"

namespace {

using namespace btmodeswitch;
using namespace kav::test::bt;

// Any group number other than -1 stands for an installed audio option; the cases that go without
// it give -1 instead.
constexpr int kAudioGroup = 21;

ModeParams Defaults() { return kav::test::DefaultsAs<ModeParams>(Item()); }

// Steps 2 and 3 both stop with this text, so the message alone does not tell them apart; lastStep
// does.
const char* const kNotInCall = "The Wexel must be in call state to perform this testitem !";

// Stops before any sub-mode command: the audio option, the group, the call state and the connection state.
TEST(BtModeSwitch, StopsWithoutAConnection) {
  // The script lists the exchanges due before the stop. It is empty for steps 0 and 1, which
  // decide without asking the tester. The "conn" row pins that the call state is compared with
  // case: only "CONN" leads on to the SIGN:XST? query of step 3.
  const struct {
    const char* name;
    int32_t submode, bitStream;
    int audioGroup, current;
    std::vector<Exchange> script;
    int lastStep;
    const char* message;
  } cases[] = {
      {"analog audio without the audio group", kAudio, 0, -1, kBt, {}, 0,
       "This testitem requires an option, which was not installed on the Wexel!"},
      {"no set-up before (0)", kTest, 0, kAudioGroup, 0, {}, 1,
       "This testitem does not support the current instrument state !"},
      {"foreign group", kHold, 0, kAudioGroup, 5, {}, 1,
       "This testitem does not support the current instrument state !"},
      {"state TEST is no call", kTest, 0, kAudioGroup, kBt, {Tester("12;SIGN:STAT?", "TEST")}, 2, kNotInCall},
      {"state conn is no call", kTest, 0, kAudioGroup, kBt, {Tester("12;SIGN:STAT?", "conn")}, 2, kNotInCall},
      {"standby", kTest, 0, kAudioGroup, kBt, {Tester("12;SIGN:STAT?", "CONN"), Tester("12;SIGN:XST?", "SBY")}, 3,
       kNotInCall},
      {"still paging", kTest, 0, kAudioGroup, kBt, {Tester("12;SIGN:STAT?", "CONN"), Tester("12;SIGN:XST?", "PAG")},
       3, kNotInCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stage runs ahead of the item and supplies the groups and the current one. Current 5 is
    // the GSM entry of this list, so that row has a known group that is still not Bluetooth.
    auto stage = kav::test::GroupsStandIn(
        "Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrAudioNSig, c.audioGroup}, {SecAddrGSM900Sig, 5}}, c.current);
    ModeParams p = Defaults();
    p.Submode = c.submode;
    p.BitStream = c.bitStream;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    h.Expect(c.script);
    // The message after ASSERT_TRUE is evaluated only when the run failed, so front() is not
    // called on the empty error list of a good run.
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    const auto log = h.Dialogs().Log();
    // An assertion rather than an expectation, because the next line reads the first entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
    // A stop before the first sub-mode command leaves no verdict behind: the state byte keeps 0,
    // unlike a switch that was tried and failed, which sets it to 1.
    EXPECT_EQ(BlockAs<ModeMeas>(h.Meas(item)).SubmodeExecuted, 0);
  }
}

// One row of the path table: what the tester answers, what the clock shows, and what must be left
// in the blocks, counters, notices and step delays afterwards.
struct PathCase {
  const char* name;
  int32_t submode;
  const char* detected;
  std::vector<Exchange> path;    // after steps 2 and 3
  // Times are in ms. With the command at 1000, a look at 6000 is exactly 5000 ms later and the
  // wait goes on, while 6001 is over the limit and fails the switch.
  std::vector<uint32_t> ticks;   // the sub-mode commands and the waits that look at the clock
  bool passed;
  bool endsAtTestEnd;
  std::vector<std::string> notices;  // "show <text> #<picture>" / "hide"
  // Seconds left in the parameter block after the run, which differ from the default 4.0 only
  // where the time-out cut them.
  double parkSniffTime;
  // The same time in ms, so 2.0 s gives 2000.
  int sniffDelay;                    // the delay after the sniff or park state was reached (0: none)
  uint32_t timeout;                  // the supervision time-out kept, in slots
};

// The state found in step 3 decides the first command: AUD is left with SAUD, TEST with STES and
// SNIF with SSN, while CONN and HOLD need none. Then follow the command for the wanted sub-mode
// and the queries until its state is answered.
TEST(BtModeSwitch, EachSubmodeItsOwnPath) {
  // 3200 slots of 625 µs are 2.0 s, shorter than the default 4.0 s, so this answer cuts a sniff
  // time to 2.0. Sub-modes other than sniff and park ask for it last and leave the time alone.
  const Exchange svt = Tester("12;CONF:MSIG:SVT?", "3200");
  // In the last row the time-out is read but park is never reached, and the time stays 4.0: the
  // cut is made only once the state has been reached. An answer of 4800 slots gives 3.0 s.
  const PathCase cases[] = {
      {"test, from the plain connection, after a wait",
       kTest, "CONN",
       {Tester("12;PROC:SIGN:ACT TEST;*OPC?", "1"), Tester("12;PROC:SIGN:ACT TEST;*OPC?", "1"),
        Tester("12;SIGN:XST?", "CONN"), Tester("12;SIGN:XST?", "TEST"), svt},
       {1000, 1000, 6000}, true, false, {}, 4.0, 0, 3200},
      {"test, 1 ms over the fixed 5000 ms",
       kTest, "AUD",
       {Tester("12;PROC:SIGN:ACT SAUD;*OPC?", "1"), Tester("12;PROC:SIGN:ACT TEST;*OPC?", "1"),
        Tester("12;PROC:SIGN:ACT TEST;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN"), Tester("12;SIGN:XST?", "AUD")},
       {1000, 1000, 5999, 6001}, false, true, {}, 4.0, 0, 0},
      {"audio, echo, A-law, HV3, crosstalk; leaves sniff first",
       kAudio, "SNIF",
       {Tester("12;PROC:SIGN:ACT SSN;*OPC?", "1"), Tester("12;CONF:NETW:AUD:AIRC ALAW"),
        Tester("12;CONF:NETW:AUD:BITS ECHO"), Tester("12;CONF:NETW:AUD:PTYP HV3"), Tester("12;ROUT:SPEN GEN"),
        Tester("12;ROUT:SPD ANAL"), Tester("12;PROC:SIGN:ACT AUD;*OPC?", "1"), Tester("12;SIGN:XST?", "AUD"), svt},
       {1000}, true, false, {}, 4.0, 0, 3200},
      {"normal, from audio",
       kNormal, "AUD",
       {Tester("12;PROC:SIGN:ACT SAUD;*OPC?", "1"), Tester("12;SIGN:XST?", "AUD"),
        Tester("12;PROC:SIGN:ACT SAUD;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN"), svt},
       {1000}, true, false, {}, 4.0, 0, 3200},
      {"normal, from test mode",
       kNormal, "TEST",
       {Tester("12;PROC:SIGN:ACT STES;*OPC?", "1"), Tester("12;SIGN:XST?", "TEST"),
        Tester("12;PROC:SIGN:ACT STES;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN"), svt},
       {1000}, true, false, {}, 4.0, 0, 3200},
      {"hold, from audio: notices until the connection is back",
       kHold, "AUD",
       {Tester("12;PROC:SIGN:ACT SAUD;*OPC?", "1"), Tester("12;CONF:NETW:HOLD:INT 5000"),
        Tester("12;PROC:SIGN:ACT HOLD;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN"), Tester("12;SIGN:XST?", "HOLD"),
        Tester("12;SIGN:XST?", "HOLD"), Tester("12;SIGN:XST?", "CONN"), svt},
       {1000, 2000}, true, false, {"show Hold mode #0", "hide"}, 4.0, 0, 3200},
      {"hold reached at the first query: no notice to show",
       kHold, "CONN",
       {Tester("12;CONF:NETW:HOLD:INT 5000"), Tester("12;PROC:SIGN:ACT HOLD;*OPC?", "1"),
        Tester("12;SIGN:XST?", "HOLD"), Tester("12;SIGN:XST?", "CONN"), svt},
       {1000}, true, false, {"hide"}, 4.0, 0, 3200},
      {"sniff, from test mode: the time cut to the supervision time-out",
       kSniff, "TEST",
       {Tester("12;PROC:SIGN:ACT STES;*OPC?", "1"), svt, Tester("12;PROC:SIGN:ACT SNIF;*OPC?", "1"),
        Tester("12;SIGN:XST?", "SNIF"), Tester("12;PROC:SIGN:ACT SSN;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN")},
       {1000, 3000}, true, false, {"show Sniff mode #0", "hide"}, 2.0, 2000, 3200},
      {"sniff: a time-out the tester did not give cuts nothing",
       kSniff, "CONN",
       {Tester("12;CONF:MSIG:SVT?", "NAN"), Tester("12;PROC:SIGN:ACT SNIF;*OPC?", "1"), Tester("12;SIGN:XST?", "SNIF"),
        Tester("12;PROC:SIGN:ACT SSN;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN")},
       {1000, 3000}, true, false, {"show Sniff mode #0", "hide"}, 4.0, 4000, 0},
      {"park: a time-out beyond any number cuts nothing either",
       kPark, "CONN",
       {Tester("12;CONF:MSIG:SVT?", "1e999"), Tester("12;PROC:SIGN:ACT PARK;*OPC?", "1"), Tester("12;SIGN:XST?", "PARK"),
        Tester("12;PROC:SIGN:ACT SPAR;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN")},
       {1000, 3000}, true, false, {"show Park mode #0", "hide"}, 4.0, 4000, 0},
      {"park: a time-out the tester gave cuts the time",
       kPark, "CONN",
       {Tester("12;CONF:MSIG:SVT?", "4800"), Tester("12;PROC:SIGN:ACT PARK;*OPC?", "1"), Tester("12;SIGN:XST?", "PARK"),
        Tester("12;PROC:SIGN:ACT SPAR;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN")},
       {1000, 3000}, true, false, {"show Park mode #0", "hide"}, 3.0, 3000, 4800},
      {"park, from hold: never parked",
       kPark, "HOLD",
       {svt, Tester("12;PROC:SIGN:ACT PARK;*OPC?", "1"), Tester("12;SIGN:XST?", "CONN")},
       {1000, 6001}, false, true, {}, 4.0, 0, 3200},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    // No audio group here, yet the audio row must run: the option is needed for the analog bit
    // stream, not for echo.
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrAudioNSig, -1}}, kBt);
    ModeParams p = Defaults();
    p.Submode = c.submode;
    // The audio settings are given to every row but may show only in the audio one, as ECHO, ALAW,
    // HV3 and the two ROUT commands for crosstalk. In other rows an audio command would not match
    // the script.
    p.BitStream = 1;
    p.AirCoding = 2;
    p.PacketType = 2;
    p.AudioSetting = 2;
    SequenceHarness h;
    // Attached to the port before the run, so that the first notice is caught as well.
    kav::test::NoticeRecorder notices(h.Port());
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    // The answers to steps 2 and 3 are the same for all rows except for the detected state, so
    // they are put in front of each path here.
    h.Expect(std::vector<Exchange>{Tester("12;SIGN:STAT?", "CONN"), Tester("12;SIGN:XST?", c.detected)} + c.path);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // A switch that fails is reported through the verdict and the counters, not through a message
    // as in the stops before it.
    EXPECT_TRUE(h.Dialogs().Log().empty());
    const auto m = BlockAs<ModeMeas>(h.Meas(item));
    EXPECT_EQ(m.SubmodeExecuted, 1);
    EXPECT_EQ(m.SubmodePassed, c.passed ? 1 : 0);
    // Exactly one verdict per run: however often a state is polled, only the final outcome is
    // counted.
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(h.Steps().back().stepResult, c.endsAtTestEnd ? StepToTestEnd : StepContinue);
    // A failed switch goes straight to the test end, so the last step and the kept time-out are
    // compared only for runs that went through.
    if (!c.endsAtTestEnd) {
      EXPECT_EQ(StepNumbers(h, item).back(), 24);
      EXPECT_EQ(m.Timeout, c.timeout);
    }
    EXPECT_EQ(notices.Lines(), c.notices);
    // Read back from the harness, since the run changes its own copy of the block and not p.
    const auto after = BlockAs<ModeParams>(h.Params(item));
    EXPECT_EQ(after.ParkSniffTime, c.parkSniffTime);
    for (const auto& s : h.Steps()) {
      if (s.itemIndex != item) continue;
      // Repeats come first: while the state is still polled, steps 17 and 21 also wait 200 ms.
      // Only their final pass carries the sniff or park time. The -1 matches no step, which leaves
      // the other sub-modes out of the delay check.
      if (s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 200);
      } else if (s.stepNumber == (c.submode == kSniff ? 17 : c.submode == kPark ? 21 : -1)) {
        EXPECT_EQ(s.stepDelay, c.sniffDelay);
      }
    }
  }
}

// The hold notice only names the mode: the return to the connection (step 14) ends at the silent-wait
// bound, 600 s from the hold's activation, and the switch that reached hold fails after all.
TEST(BtModeSwitch, TheReturnFromHoldEndsAtTheSilentBound) {
  // Measured from the activation at 1000, the look at 601000 is exactly 600000 ms later and still
  // waits; 601001 is over. "CONN" takes no tick, and "NAN" or an empty answer counts as not yet
  // back, so it uses one tick each.
  const struct {
    const char* name;
    std::vector<uint32_t> ticks;  // the hold's activation, then one per answer of step 14 that is not "CONN"
    std::vector<std::string> returns;
    bool back;
  } cases[] = {
      {"at the bound the wait goes on", {1000, 601000}, {"HOLD", "CONN"}, true},
      {"1 ms over fails", {1000, 601001}, {"HOLD"}, false},
      {"unreadable answers, 1 ms over fails", {1000, 2000, 601001}, {"NAN", ""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrAudioNSig, -1}}, kBt);
    ModeParams p = Defaults();
    p.Submode = kHold;
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(p));
    // Starting from CONN means no command to leave another state, and HOLD at the first query
    // means no tick between the activation and step 14.
    std::vector<Exchange> script = {Tester("12;SIGN:STAT?", "CONN"), Tester("12;SIGN:XST?", "CONN"),
                                    Tester("12;CONF:NETW:HOLD:INT 5000"), Tester("12;PROC:SIGN:ACT HOLD;*OPC?", "1"),
                                    Tester("12;SIGN:XST?", "HOLD")};
    for (const auto& a : c.returns) script.push_back(Tester("12;SIGN:XST?", a));
    // The supervision time-out is asked for only after the connection is back, so a failed return
    // must not send this query.
    if (c.back) script.push_back(Tester("12;CONF:MSIG:SVT?", "3200"));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto m = BlockAs<ModeMeas>(h.Meas(item));
    EXPECT_EQ(m.SubmodeExecuted, 1);
    // The pass written on reaching hold is overwritten when the return fails. The counters keep
    // both events: one passed and one failed.
    EXPECT_EQ(m.SubmodePassed, c.back ? 1 : 0);
    EXPECT_EQ(h.Link().PassedCount, 1);  // reaching hold counted
    EXPECT_EQ(h.Link().FailedCount, c.back ? 0 : 1);
    EXPECT_EQ(h.Steps().back().stepResult, c.back ? StepContinue : StepToTestEnd);
    EXPECT_EQ(StepNumbers(h, item).back(), c.back ? 24 : 14);
  }
}

// No script is set, and the port log must stay empty: the demo verdict comes without any exchange
// with the tester. The detected sub-mode is 0 (kTest) even though hold was chosen.
TEST(BtModeSwitch, DemoPassesAfterStep4) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  ModeParams p = Defaults();
  p.Submode = kHold;
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(BlockAs<ModeMeas>(h.Meas(item)).SubmodePassed, 1);
  EXPECT_EQ(BlockAs<ModeParams>(h.Params(item)).DetectedSubmode, kTest);
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_TRUE(h.Port().Log().empty());
}

// The report is drawn from blocks filled by hand, without a run. All values are set in each row,
// so a heading that showed a setting foreign to its sub-mode would fail. Hold prints the raw slot
// count and not a time, and the unknown sub-mode 9 leaves the name empty.
TEST(BtModeSwitch, ReportHeadingBySubmode) {
  const struct {
    int32_t submode;
    const char* heading;
  } cases[] = {
      {kTest, "Mode: Test"},
      {kNormal, "Mode: Normal"},
      {kAudio, "Mode: Audio, Bit Stream: Echo, Air Coding: u-Law, Packet Type: HV2"},
      {kSniff, "Mode: Sniff for 2.5 seconds"},
      {kPark, "Mode: Park for 2.5 seconds"},
      {kHold, "Mode: Hold for 640 slots"},
      {9, "Mode: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    SequenceHarness h;
    ModeParams p = Defaults();
    p.Submode = c.submode;
    p.BitStream = 1;
    p.AirCoding = 1;
    p.PacketType = 1;
    p.ParkSniffTime = 2.5;
    p.HoldSlots = 640;
    const int item = h.Add(Item(), BytesOf(p));
    ModeMeas m{};
    m.SubmodePassed = 1;
    m.SubmodeExecuted = 1;
    h.Meas(item) = BytesOf(m);
    // The test name carries an empty condition text.
    EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()),
              (std::vector<std::string>{c.heading, "Submode Test:", "", "passed"}));
  }
}

// A stored audio setting outside its list names nothing, at either end of the list.
TEST(BtModeSwitch, AudioHeadingNamesNoSettingOutsideItsList) {
  // The bit stream list has two names, so 2 is the first index past it; air coding and packet type
  // have three each, so there it is 3. A bad index empties its own name only, and the rest of the
  // heading stays.
  const struct {
    int32_t bitStream, airCoding, packetType;
    const char* heading;
  } cases[] = {
      {2, 1, 1, "Mode: Audio, Bit Stream: , Air Coding: u-Law, Packet Type: HV2"},
      {-1, 1, 1, "Mode: Audio, Bit Stream: , Air Coding: u-Law, Packet Type: HV2"},
      {1, 3, 1, "Mode: Audio, Bit Stream: Echo, Air Coding: , Packet Type: HV2"},
      {1, 1, 3, "Mode: Audio, Bit Stream: Echo, Air Coding: u-Law, Packet Type: "},
      {0, 2, 2, "Mode: Audio, Bit Stream: Analog In/Out, Air Coding: A-Law, Packet Type: HV3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    SequenceHarness h;
    ModeParams p = Defaults();
    p.Submode = kAudio;
    p.BitStream = c.bitStream;
    p.AirCoding = c.airCoding;
    p.PacketType = c.packetType;
    const int item = h.Add(Item(), BytesOf(p));
    ModeMeas m{};
    m.SubmodePassed = 1;
    m.SubmodeExecuted = 1;
    h.Meas(item) = BytesOf(m);
    EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()).front(), c.heading);
  }
}

// The enable rule follows the sub-mode and the bit stream; the seconds field follows the slots.
TEST(BtModeSwitch, DialogEnablesBySubmode) {
  ScopedDialogs host;
  std::vector<uint8_t> p = BytesOf(Defaults());
  // Queued ahead, because the session runs inside the ConfigureTest call below, which edits the
  // bytes of p in place.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "Bluetooth Submode");
    const struct {
      int mode;
      bool slots, time, audio, setting;
    } rules[] = {
        {kTest, false, false, false, false}, {kAudio, false, false, true, true}, {kSniff, false, true, false, false},
        {kHold, true, false, false, false},  {kPark, false, true, false, false}, {kNormal, false, false, false, false},
    };
    // One session walks through all sub-modes, so a field enabled by one row must also be disabled
    // again by the next, such as the slots when going from hold to park. The sub-mode values serve
    // directly as list indices.
    for (const auto& r : rules) {
      SCOPED_TRACE(r.mode);
      s.Select(7001, r.mode);
      EXPECT_EQ(s.IsEnabled(7007), r.slots);
      EXPECT_EQ(s.IsEnabled(7008), r.time);
      EXPECT_EQ(s.IsEnabled(7002), r.audio);
      EXPECT_EQ(s.IsEnabled(7004), r.audio);
      EXPECT_EQ(s.IsEnabled(7005), r.setting);
      // The seconds are only a display derived from the slots, so no sub-mode opens them for
      // input.
      EXPECT_FALSE(s.IsEnabled(7009));
    }
    // Echo closes the audio setting although audio itself is still selected, so this field depends
    // on both lists.
    s.Select(7001, kAudio);
    s.Select(7003, 1);
    EXPECT_FALSE(s.IsEnabled(7005));
    s.Select(7001, kHold);
    // 3200 slots × 625 µs = 2 s.
    s.SetText(7007, "3200");
    EXPECT_EQ(s.GetText(7009), "2");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  const auto after = BlockAs<ModeParams>(p);
  EXPECT_EQ(after.Submode, kHold);
  EXPECT_EQ(after.HoldSlots, 3200u);
  // The bit stream chosen under audio is stored even though hold has its control disabled:
  // disabling a field does not reset its value.
  EXPECT_EQ(after.BitStream, 1);
}

// The default description means none.
TEST(BtModeSwitch, DefaultDescriptionIsNone) {
  std::vector<uint8_t> p = BytesOf(Defaults());
  // The untouched default text is reported as a null pointer, so callers must expect null and not
  // an empty string.
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  ModeParams own = Defaults();
  std::snprintf(own.Description, sizeof own.Description, "%s", "Hold check");
  std::vector<uint8_t> q = BytesOf(own);
  EXPECT_STREQ(Item().Item()->GetDescription(q.data()), "Hold check");
}

// The default description is English only: German defaults hold an empty one, which then means none, while
// the English text stands as a description of its own.
TEST(BtModeSwitch, DefaultDescriptionPerLanguage) {
  // Each row uses the other language's default as its own text. In English an empty description is
  // therefore a real one, returned as "" and not as null.
  const struct {
    const char* name;
    int language;
    const char* defaults;
    const char* other;  // a description that is not the language's default
  } cases[] = {
      {"English", kav::LangEnglish, "Enter your description here", ""},
      {"German", kav::LangGerman, "", "Enter your description here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the defaults are built, since their description text depends on the current
    // language.
    kav::SetLanguage(c.language);
    std::vector<uint8_t> p = Item().DefaultParams();
    EXPECT_STREQ(BlockAs<ModeParams>(p).Description, c.defaults);
    EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
    ModeParams own = BlockAs<ModeParams>(p);
    std::snprintf(own.Description, sizeof own.Description, "%s", c.other);
    std::vector<uint8_t> q = BytesOf(own);
    const char* shown = Item().Item()->GetDescription(q.data());
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown, c.other);
    kav::SetLanguage(kav::LangEnglish);
  }
}

}  // namespace
