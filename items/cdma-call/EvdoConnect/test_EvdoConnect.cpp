// "1xEVDO Call Setup" through the item harness: group check, the access network's commands, the waits for the open session and the call at their limits and across the tick wrap, path loss, lists outside their range, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"

#include "../common/CdmaTestSupport.h"
#include "EvdoConnectBlocks.h"

namespace {

using namespace cdma::test;
using evdoconnect::ConnectMeas;
using evdoconnect::ConnectParams;

// Each test takes this block and changes just the fields it is about. The literals in Configure()
// spell out the same defaults, so a changed default must be changed there too.
ConnectParams Defaults() { return kav::test::DefaultsAs<ConnectParams>(Item()); }

// Builds the exchanges of one step. "15;" goes in front of each command and the answer is attached
// to the last one, so a query that needs an answer must close the list: Step({"SIGN:STAT?"},
// "SOP") is the single exchange "15;SIGN:STAT?" answered by "SOP".
Script Step(const Texts& commands, const std::string& answer = {}) {
  Script s;
  for (const std::string& c : commands) s.push_back(Tester("15;" + c));
  // back() on an empty vector is undefined, so an empty command list has to skip the answer and
  // yield an empty script.
  if (!s.empty()) s.back().answer = answer;
  return s;
}

// Steps 1 to 3 with the defaults.
Script Configure() {
  // The values follow from the default block: band index 0 gives USC, packet activity 0 gives FPAC
  // 100, connector 1 gives RF2 with INP2 and OUTP2. Later tests find single lines by comparing the
  // whole text, the two blanks after R9K included. If a wording changes here and not there, their
  // replacement or removal matches nothing and the script keeps the default line.
  return Step({"LEV:MODE AUT", "CONF:NETW:STAN USC", "CONF:NETW:SYST:SID 1", "CONF:ANS:CHAN 283",
               "CONF:ANS:POW:EVDO -70.00", "CONF:ANS:PCB AUTO", "CONF:ANS:FPAC 100", "INP:STAT RF2",
               "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) +
         Step({"CONF:LAY:APPL:DTES:STR 1", "CONF:LAY:APPL:DTES:FTAP:ENAB ON", "CONF:LAY:APPL:DTES:FTAP:DRC:DRIN 1",
               "CONF:LAY:APPL:DTES:RTAP:ENAB OFF", "CONF:LAY:APPL:DTES:RTAP:DATA:RMIN:IND 1",
               "CONF:LAY:APPL:DTES:RTAP:DATA:RMAX:IND 1"}) +
         Step({"CONF:LAY:MAC:CCMP:DCCP:DRAT R384", "CONF:LAY:MAC:RTCP:DRCP:DATA:NOFF 0.00",
               "CONF:LAY:MAC:RTCP:DRCP:DATA:R9K  0.00", "CONF:LAY:MAC:RTCP:DRCP:DATA:R19K 0.00",
               "CONF:LAY:MAC:RTCP:DRCP:DATA:R38K 0.00", "CONF:LAY:MAC:RTCP:DRCP:DATA:R76K 0.00",
               "CONF:LAY:MAC:RTCP:DRCP:DATA:R15K 0.00"});
}

// The order and *OPC? travel in one line, so the exchange has an answer to read: "1" once the
// operation is complete.
Script SessionOn() { return Step({"PROC:SIGN:ACT SON;*OPC?"}, "1"); }
// One status query per answer, so the number of answers fixes how often the item has to poll.
// States({"SON", "SOP"}) expects two polls, the second of which ends the session wait.
Script States(const Texts& answers) {
  Script s;
  for (const std::string& a : answers) s = s + Step({"SIGN:STAT?"}, a);
  return s;
}
// Four support queries, then the call order in the same exchange form as SessionOn(). ETESt
// answers OFF and the call is still ordered, so a phone without that application does not stop the
// item.
Script Applications() {
  return Step({"SENSe:ATINfo:APPLication:DSIGnaling:SUPPort?"}, "ON") +
         Step({"SENSe:ATINfo:APPLication:DTESt:SUPPort?"}, "ON") +
         Step({"SENSe:ATINfo:APPLication:ETESt:SUPPort?"}, "OFF") +
         Step({"SENSe:ATINfo:APPLication:DPACket:SUPPort?"}, "ON") + Step({"PROC:SIGN:ACT CTM;*OPC?"}, "1");
}

using ItemRun = RunOn<ConnectParams, ConnectMeas, kEvdo>;

TEST(EvdoConnect, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "1xEVDO Call Setup");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 152);
  EXPECT_EQ(Item().Item()->GetDescription(nullptr), nullptr);
  // The fill of 0xAB shows which bytes LoadDefaults() writes: a field it leaves alone still reads
  // 0xAB afterwards, where a zeroed buffer could pass for a default of 0.
  std::vector<uint8_t> raw(152, 0xAB);
  Item().Item()->LoadDefaults(raw.data());
  const auto p = BlockAs<ConnectParams>(raw);
  // The start of the last wait stays; everything else takes its default.
  EXPECT_EQ(BytesOf(p.CallStartingTime), std::vector<uint8_t>(8, 0xAB));
  EXPECT_EQ(p.Connector, 1);
  EXPECT_EQ(p.ForwardTapActivated, 1);
  EXPECT_EQ(p.LoopbackActivated, 1);
  EXPECT_EQ(p.AnTxLevel, -70.0);
  EXPECT_EQ(p.MaximumTime, 30.0);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(raw.data()), 2);

  // The files hold the keys in their own order, not in memory order; "Acivated" as the system spells it.
  const auto saved = kav::test::SavedParams(Item(), BytesOf(Defaults()));
  // The comparison covers order as well as spelling. The block stores the 153.6 kbps offset first
  // and the 9.6 kbps one fifth, while the keys run upwards from 9.6; Attenuation_Out also comes
  // before RF_Channel. Saving the fields in memory order would fail here.
  const Texts tags = {"Forward_TAP_Activated", "Loopback_Activated", "Reverse_TAP_Activated",
                      "Control_Channel_Data_Rate", "Band_Class_Index", "Forward_TAP_Stream_Number",
                      "DRC_Data_Offset_for_9.6_kbps", "DRC_Data_Offset_for_19.2_kbps", "DRC_Data_Offset_for_38.4_kbps",
                      "DRC_Data_Offset_for_76.8_kbps", "DRC_Data_Offset_for_153.6_kbps", "DRC_Nominal_Data_Offset",
                      "Forward_TAP_Data_Rate", "Attenuation_In", "Attenuation_Out", "RF_Channel",
                      "Reverse_TAP_Maximum_Data_Rate", "Reverse_TAP_Minimum_Data_Rate", "AN_Tx_Level", "Connector",
                      "Packet_Activity", "Maximum_Time", "Maximum_Time_Acivated", "Call_Starting_Time", "SID",
                      "Skip_Positioning_Dialog"};
  EXPECT_EQ(saved.tags, tags);
  // The lookup takes the key with blanks, while the tag list above holds it with underscores.
  EXPECT_EQ(saved["RF Channel"], "283");
  EXPECT_EQ(saved["AN Tx Level"], "-70.000000");
  // The bytes {1, 0} mean executed but not passed. The file holds the passed flag first, so the
  // expected values are "0", "1"; two equal flags would not reveal a swap.
  const auto meas = kav::test::SavedMeas(Item(), BytesOf(Defaults()), {1, 0});
  EXPECT_EQ(meas.tags, (Texts{"Call_Test_Passed", "Call_Test_Executed"}));
  EXPECT_EQ(meas.values, (Texts{"0", "1"}));

  // Common settings: bit 0 the attenuations, bit 1 the connector.
  const struct {
    const char* name;
    int valid;
    double in;
    int32_t connector;
  } cases[] = {{"nothing valid", 0, 0.0, 1}, {"attenuations", 1, 5.0, 1}, {"connector", 2, 0.0, 0}, {"both", 3, 5.0, 0}};
  // The block offered holds 5.0 for the attenuation in and 0 for the connector, both different
  // from the defaults 0.0 and 1. A field whose bit is clear must keep its default: valid = 1 gives
  // 5.0 and connector 1, valid = 2 gives 0.0 and connector 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = Defaults();
    CommonSettingsBlock common{5.0, 6.0, 0, c.valid};
    Item().Item()->CommonSettings(&q, &common);
    EXPECT_EQ(q.AttenuationIn, c.in);
    EXPECT_EQ(q.Connector, c.connector);
  }
}

// Step 0 takes a fresh tester or its own group; another group or a tester without 1xEV-DO stops the item.
TEST(EvdoConnect, ClaimsTheSignallingGroupOnlyFromAFreshTesterOrItself) {
  const struct {
    const char* name;
    // The secondary address the link holds before the run. An item that stops must leave it as it
    // was, even at -1; one that runs on replaces it with its own.
    int current;
    std::vector<int> missing;
    const char* message;  // null: the item runs on
  } cases[] = {
      {"fresh tester", 0, {}, nullptr},
      {"own group", kEvdo, {}, nullptr},
      {"a cdma2000 call", kC2kCell, {}, "This testItem does not support the current instrument state!"},
      {"the non-signalling group", kEvdoNSig, {}, "This testItem does not support the current instrument state!"},
      {"group missing", 0, {SecAddrEVDOSig}, "This testitem requires an option, which was not installed on the Dorn!"},
      {"-1 while the group is missing", -1, {SecAddrEVDOSig},
       "This testitem requires an option, which was not installed on the Dorn!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun r(Defaults(), c.current, c.missing);
    // The cases that stop get no script, because step 0 has to end the item before the first
    // configuration command.
    if (c.message == nullptr)
      r.h.Expect(Configure() + SessionOn() + States({"SOP"}) + Applications() + States({"CEST"}));
    // A refused start is a regular end, so Run() has to succeed in those cases too. The streamed
    // text is evaluated only when the assertion fails, so front() is not reached on a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    if (c.message == nullptr) {
      EXPECT_TRUE(r.Messages().empty());
      EXPECT_EQ(r.h.Link().CurrentSecAddress, kEvdo);
      EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
      EXPECT_EQ(r.Meas().CallTestPassed, 1);
      EXPECT_EQ(r.h.Link().PassedCount, 1);
    } else {
      EXPECT_EQ(r.Messages(), Texts{c.message});
      EXPECT_EQ(StepNumbers(r.h, r.item), std::vector<int>{0});
      EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
      EXPECT_EQ(r.h.Link().CurrentSecAddress, c.current);
    }
  }
}

// Shared by the waits of step 5 and step 11. "checked" becomes MaximumTimeActivated and
// "maximumTime" is in seconds, while the ticks are in milliseconds.
struct WaitCase {
  const char* name;
  bool checked;
  double maximumTime;
  std::vector<uint32_t> ticks;  // the stamp, then one read per answer that is not the awaited one
  Texts answers;
  bool goesOn;  // the awaited state came in time
};

// Step 5: "SOP" hides the notice; with the check on the wait ends after "Maximum Time" with string 88 and no
// verdict; with it off the wait still ends, after five minutes at the least.
TEST(EvdoConnect, WaitsForTheOpenSessionUpToItsLimit) {
  // The stamp lies 1000 ms before the largest tick value. Adding 2000 wraps to 999, and the
  // unsigned difference is still 2000 ms, exactly the limit of 2.0 s. The stamp is kept as a
  // double; subtracting without going back to 32 bits would give a large negative time, and the
  // wait would not end 1 ms over the limit.
  const uint32_t nearWrap = 0xFFFFFFFFu - 1000;
  // The wait ends when the elapsed time exceeds the limit, not when it reaches it: 3000 - 1000 =
  // 2000 ms goes on, 3001 - 1000 = 2001 ms stops. With the check off the limit is the larger of
  // 300 s and the maximum time. So 301000 - 1000 goes on and 301001 - 1000 stops at 2.0 s, but at
  // 400.0 s the wait lasts through 401000 - 1000.
  const WaitCase cases[] = {
      {"open session at once", true, 30.0, {1000}, {"SOP"}, true},
      {"at the limit the wait goes on", true, 2.0, {1000, 2000, 3000}, {"SON", "REG", "SOP"}, true},
      {"1 ms over stops", true, 2.0, {1000, 2000, 3001}, {"SON", "SON"}, false},
      {"across the wrap: at the limit", true, 2.0, {nearWrap, nearWrap + 2000}, {"SON", "SOP"}, true},
      {"across the wrap: 1 ms over", true, 2.0, {nearWrap, nearWrap + 2001}, {"SON"}, false},
      {"0 s: the first other state stops", true, 0.0, {1000, 1001}, {"SON"}, false},
      {"check off: past the maximum time it waits on", false, 2.0, {1000, 3001, 200000}, {"SON", "SON", "SOP"}, true},
      {"check off: five minutes at the least", false, 2.0, {1000, 301000, 301001}, {"SON", "SON"}, false},
      {"check off: a longer maximum time counts", false, 400.0, {1000, 301001, 401000}, {"SON", "SON", "SOP"}, true},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    auto p = Defaults();
    p.MaximumTimeActivated = c.checked ? 1 : 0;
    p.MaximumTime = c.maximumTime;
    ItemRun r(p);
    Script script = Configure() + SessionOn() + States(c.answers);
    // After a timeout the script ends with the last poll: neither the support queries nor the call
    // order may follow.
    if (c.goesOn) script = script + Applications() + States({"CEST"});
    ASSERT_TRUE(r.Go(script));
    // Step 5 repeats for each poll, yet the notice must appear once, not once per repeat.
    ASSERT_EQ(r.Notices().size(), 1u);
    EXPECT_EQ(r.Notices()[0].first, "Please switch your mobile off and on again !");
    EXPECT_EQ(r.Notices()[0].second, 1);
    ExpectRepeatDelay(r.h, r.item, 200, {5});
    if (c.goesOn) {
      EXPECT_EQ(r.Hides(), 1);
      EXPECT_TRUE(r.Messages().empty());
    } else {
      // On a timeout the item does not hide the notice itself; it shows the message and goes to
      // the test end. Both flags of the verdict stay out of play: the call counts neither as
      // executed nor as failed.
      EXPECT_EQ(r.Hides(), 0);
      EXPECT_EQ(r.Messages(), Texts{"The telephone did not reach the signaling state SESSION OPEN.\\Please check "
                                    "the telephone setting!"});
      EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
      EXPECT_EQ(r.Meas().CallTestExecuted, 0);
      EXPECT_EQ(r.h.Link().FailedCount, 0);
    }
  }
}

// Step 11: "CEST" passes; any other state waits in 200 ms steps up to "Maximum Time" from the call order,
// whether the session check is on or not, then fails without a message.
TEST(EvdoConnect, WaitsForTheCallUpToTheMaximumTime) {
  // These cases hold two stamps: ticks[0] for the session wait, which "SOP" ends without another
  // read, and ticks[1] for the call order. The limit runs from the second: 8000 - 5000 = 3000 ms
  // goes on and 8001 - 5000 fails. Counted from the first stamp, 7000 - 1000 would already be
  // over. The five-minute minimum of step 5 does not apply here, as the cases with the check off
  // show.
  const uint32_t nearWrap = 0xFFFFFFFFu - 500;
  const WaitCase cases[] = {
      {"connected at once", false, 30.0, {1000, 5000}, {"CEST"}, true},
      {"at the limit the wait goes on", false, 3.0, {1000, 5000, 7000, 8000}, {"ALER", "SOP", "CEST"}, true},
      {"1 ms over fails", false, 3.0, {1000, 5000, 7000, 8001}, {"ALER", "ALER"}, false},
      {"1 ms over fails with the check on too", true, 3.0, {1000, 5000, 8001}, {"ALER"}, false},
      {"across the wrap: at the limit", false, 3.0, {1000, nearWrap, nearWrap + 3000}, {"ALER", "CEST"}, true},
      {"across the wrap: 1 ms over", false, 3.0, {1000, nearWrap, nearWrap + 3001}, {"ALER"}, false},
      {"0 s fails at the first other state", false, 0.0, {1000, 5000, 5001}, {"ALER"}, false},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    auto p = Defaults();
    p.MaximumTimeActivated = c.checked ? 1 : 0;
    p.MaximumTime = c.maximumTime;
    ItemRun r(p);
    ASSERT_TRUE(r.Go(Configure() + SessionOn() + States({"SOP"}) + Applications() + States(c.answers)));
    // Unlike a timeout in step 5, a call that does not connect counts as executed, so it gives a
    // failed verdict.
    EXPECT_EQ(r.Meas().CallTestExecuted, 1);
    EXPECT_EQ(r.Meas().CallTestPassed, c.goesOn ? 1 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, c.goesOn ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.goesOn ? 0 : 1);
    EXPECT_TRUE(r.Messages().empty());
    // The call order overwrites the stamp of the session wait in the same field. A double holds
    // any 32-bit tick exactly, so comparing for equality is sound.
    EXPECT_EQ(r.Params().CallStartingTime, static_cast<double>(c.ticks[1]));
    // Step 12 also runs after a failed call; step 11 does not jump to the test end.
    EXPECT_EQ(r.h.Steps().back().stepNumber, 12);
  }
}

// Lists read from a file may hold values outside them: their command is left out and the report says "---".
TEST(EvdoConnect, ValuesOutsideTheirListsSendNothingAndReportDashes) {
  const struct {
    const char* name;
    // Each case puts one index just outside its list and leaves the others at their defaults: 12
    // and -1 around bands 0 to 11, 3 after activities 0 to 2, 2 after connectors 0 and 1.
    // Connector 2 drops four commands because both path switches and both losses name the
    // connector.
    int32_t band, activity, connector;
    Texts missing;  // commands of step 1 left out
    const char* networkLine;
    const char* rfLine;
  } cases[] = {
      {"band above the list", 12, 0, 1, {"CONF:NETW:STAN USC"},
       "Network: ---, RF Channel/Level: 283 / -70.0 dBm, Forward Packet Activity 100 %", nullptr},
      {"negative band", -1, 0, 1, {"CONF:NETW:STAN USC"},
       "Network: ---, RF Channel/Level: 283 / -70.0 dBm, Forward Packet Activity 100 %", nullptr},
      {"packet activity 3", 0, 3, 1, {"CONF:ANS:FPAC 100"},
       "Network: US Cellular, RF Channel/Level: 283 / -70.0 dBm, Forward Packet Activity ---", nullptr},
      {"connector 2", 0, 0, 2,
       {"INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}, nullptr,
       "Connector: ---, Attenuation (In/Out): 0.0/0.0 dB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.BandClassIndex = c.band;
    p.PacketActivity = c.activity;
    p.Connector = c.connector;
    ItemRun r(p);
    Script script = Configure() + SessionOn() + States({"SOP"}) + Applications() + States({"CEST"});
    // Takes the left-out commands from the full script, so the remaining ones are still expected
    // in their usual order.
    std::erase_if(script, [&](const Exchange& e) {
      for (const std::string& m : c.missing)
        if (e.command == "15;" + m) return true;
      return false;
    });
    ASSERT_TRUE(r.Go(script));
    const auto lines = kav::test::ReportTexts(r.h.DrawReport());
    // A null line means that the case does not look at that heading; the dashes are checked where
    // the bad index is printed.
    if (c.networkLine) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.networkLine), lines.end());
    }
    if (c.rfLine) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.rfLine), lines.end());
    }
  }
}

// The RF path of either connector, each with its own attenuations in and out.
TEST(EvdoConnect, SetsTheRfPathOfEitherConnector) {
  const struct {
    int32_t connector;
    Texts path;
  } cases[] = {
      {0, {"INP:STAT RF1", "OUTP:STAT RF1", "SENS:CORR:LOSS:INP1 1.5", "SENS:CORR:LOSS:OUTP1 2.5"}},
      {1, {"INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 1.5", "SENS:CORR:LOSS:OUTP2 2.5"}},
  };
  // Paired by index with "path" of each case, so both lists must keep the same order. Replacing in
  // place leaves the order of the script untouched. The differing losses 1.5 and 2.5 would reveal
  // in and out being swapped.
  const Texts standard = {"INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connector);
    auto p = Defaults();
    p.Connector = c.connector;
    p.AttenuationIn = 1.5;
    p.AttenuationOut = 2.5;
    ItemRun r(p);
    Script script = Configure() + SessionOn() + States({"SOP"}) + Applications() + States({"CEST"});
    for (Exchange& e : script)
      for (size_t i = 0; i < standard.size(); ++i)
        if (e.command == "15;" + standard[i]) e.command = "15;" + c.path[i];
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Meas().CallTestPassed, 1);
  }
}

// The path loss comes from the phone table only by shortcut, for the band class of the network standard.
TEST(EvdoConnect, TakesThePathLossFromTheShortcutTableByBandClass) {
  // Modes 0 and 1 send the block's own 1.0 and 2.0. Mode 2 ignores them: it sends the table's pair
  // for band and channel, or 0.0 when the channel or the band fits no column, so the block's
  // values are no fallback.
  const struct {
    const char* name;
    int mode;
    int32_t band;
    uint32_t channel;
    bool skipPositioning;
    const char* in;
    const char* out;
  } cases[] = {
      {"no table", 0, 0, 283, false, "SENS:CORR:LOSS:INP2 1.0", "SENS:CORR:LOSS:OUTP2 2.0"},
      {"by TAC", 1, 0, 283, false, "SENS:CORR:LOSS:INP2 1.0", "SENS:CORR:LOSS:OUTP2 2.0"},
      {"by shortcut, US cellular middle", 2, 0, 283, false, "SENS:CORR:LOSS:INP2 3.0", "SENS:CORR:LOSS:OUTP2 4.0"},
      {"by shortcut, quiet", 2, 0, 283, true, "SENS:CORR:LOSS:INP2 3.0", "SENS:CORR:LOSS:OUTP2 4.0"},
      {"NMT 450 takes band class 5", 2, 6, 600, false, "SENS:CORR:LOSS:INP2 5.0", "SENS:CORR:LOSS:OUTP2 6.0"},
      {"Korean cellular takes band class 0", 2, 1, 100, false, "SENS:CORR:LOSS:INP2 7.0", "SENS:CORR:LOSS:OUTP2 8.0"},
      {"a channel outside the ranges", 2, 0, 900, false, "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"},
      {"a band outside the list", 2, 12, 283, false, "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"},
  };
  // Indexed by BandClassIndex and filled for 0 to 6. A higher band gets an empty command below,
  // which is then removed; that suits 12, for which nothing is sent, but a new case with band 7 to
  // 11 needs its word added here.
  static const char* const kWords[] = {"USC", "KCEL", "NAPC", "TACS", "JTAC", "KPCS", "N45T"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.AttenuationIn = 1.0;
    p.AttenuationOut = 2.0;
    p.BandClassIndex = c.band;
    p.RFChannel = c.channel;
    p.SkipPositioningDialog = c.skipPositioning ? 1 : 0;
    ItemRun r(p);
    r.h.SetAttenuationMode(c.mode);
    int asked = 0, askedQuietly = 0;
    // Columns: NMT450, CELLULAR, PCS, IMT2000; each L, M, H; each IN, OUT.
    auto fill = [&r](kav::WPARAM, kav::LPARAM) {
      // The index is 6 * column + 2 * range + (0 for IN, 1 for OUT): CELLULAR M is 6 + 2 = 8 and
      // 9. The remaining entries hold 99.0, so a wrong column or range shows up in the command
      // sent.
      auto& loss = r.h.Link().C2kEntry.Loss;
      for (double& v : loss) v = 99.0;
      loss[0] = 5.0, loss[1] = 6.0;        // NMT450 L
      loss[6] = 7.0, loss[7] = 8.0;        // CELLULAR L
      loss[8] = 3.0, loss[9] = 4.0;        // CELLULAR M
      return kav::LRESULT{0};
    };
    r.h.Port().SetHandler(kav::UM_APPLY_PHONE_ENTRY, [&](kav::WPARAM w, kav::LPARAM l) { ++asked; return fill(w, l); });
    r.h.Port().SetHandler(kav::UM_APPLY_PHONE_ENTRY_QUIET, [&](kav::WPARAM w, kav::LPARAM l) {
      ++askedQuietly;
      return fill(w, l);
    });
    Script script = Configure() + SessionOn() + States({"SOP"}) + Applications() + States({"CEST"});
    for (Exchange& e : script) {
      if (e.command == "15;SENS:CORR:LOSS:INP2 0.0") e.command = std::string("15;") + c.in;
      else if (e.command == "15;SENS:CORR:LOSS:OUTP2 0.0") e.command = std::string("15;") + c.out;
      else if (e.command == "15;CONF:ANS:CHAN 283") e.command = "15;CONF:ANS:CHAN " + std::to_string(c.channel);
      else if (e.command == "15;CONF:NETW:STAN USC") e.command = c.band < 7 ? std::string("15;CONF:NETW:STAN ") + kWords[c.band] : "";
    }
    std::erase_if(script, [](const Exchange& e) { return e.command.empty(); });
    ASSERT_TRUE(r.Go(script));
    // Mode 2 asks for the entry once, and SkipPositioningDialog selects which of the two messages
    // is used. The other modes must send neither.
    EXPECT_EQ(asked, c.mode == 2 && !c.skipPositioning ? 1 : 0);
    EXPECT_EQ(askedQuietly, c.mode == 2 && c.skipPositioning ? 1 : 0);
  }
}

// The empty script means that no command may reach the tester, although all thirteen steps still
// run and the pass is counted.
TEST(EvdoConnect, DemoPassesWithoutValuesAndHidesTheNotice) {
  ItemRun r(Defaults());
  r.h.SetDemo(true);
  ASSERT_TRUE(r.Go({}));
  EXPECT_EQ(r.Meas().CallTestExecuted, 1);
  EXPECT_EQ(r.Meas().CallTestPassed, 1);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
  EXPECT_EQ(r.Hides(), 1);
  EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Five optional headings, then the verdict under the test name; the same English texts in both languages.
TEST(EvdoConnect, ReportInBothLanguages) {
  // The values differ from the defaults so that a heading printing the wrong field is noticed.
  // 1.25 is exact in binary and is expected as "1.2", the tie going to the even digit; a formatter
  // rounding ties upwards would print 1.3.
  auto p = Defaults();
  p.BandClassIndex = 6;
  p.PacketActivity = 1;
  p.Connector = 0;
  p.AttenuationIn = 1.25;
  p.ReverseTapActivated = 1;
  p.LoopbackActivated = 0;
  p.ReverseTapMaximumDataRate = 7;
  p.DrcOffset9k = -1.5;
  const Texts headings = {
      "Network: NMT-450, RF Channel/Level: 283 / -70.0 dBm, Forward Packet Activity 50 %",
      "Connector: RF1, Attenuation (In/Out): 1.2/0.0 dB",
      "Forward TAP: Enabled, DRC Rate Index: 1, Loopback: Disabled",
      "Reverse TAP: Enabled, Min Rate Index: 1, Max Rate Index: 7",
      "Data (dB)::  Offset Norm: 0.00, 9.6 kbps: -1.50, 19.2 kbps: 0.00, 38.4 kbps: 0.00, 76.8 kbps: 0.00, 153.6 "
      "kbps: 0.00",
  };
  // The measurement bytes are executed, then passed, so {1, 0} is a failure and {0, 0} a test that
  // did not run. In the German text \xfc is a single byte, the u umlaut in Latin-1; the escape
  // ends there because "h" is no hex digit.
  const struct {
    const char* name;
    std::vector<uint8_t> meas;
    const char* verdict;
    const char* german;  // the framework's own words
  } cases[] = {{"passed", {1, 1}, "passed", "bestanden"},
               {"failed", {1, 0}, "failed", "nicht bestanden"},
               {"never ran", {0, 0}, "not performed", "nicht durchgef\xfchrt"}};
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SequenceHarness h;
      const int item = h.Add(Item(), BytesOf(p));
      // The verdict is written straight into the measurement block, so the report is drawn without
      // running the item.
      h.Meas(item) = c.meas;
      Texts expected = headings;
      expected.push_back("1xEVDO Call to Mobile:");
      expected.push_back(language == kav::LangEnglish ? c.verdict : c.german);
      EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), expected);
    }
  }
  // The language is global state and would carry over into the tests that follow. The loop uses
  // EXPECT and not ASSERT, so this line is reached even after a mismatch.
  kav::SetLanguage(kav::LangEnglish);
}

// The dialog: Loopback follows the two TAP boxes, the table decides which path-loss controls take input,
// SID stays within 0 to 32767, and only OK stores.
TEST(EvdoConnect, DialogFollowsTheTapsAndThePathLossSource) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ScopedDialogs host;
    kav::test::ScopedPort port;
    port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [mode](kav::WPARAM, kav::LPARAM) { return kav::LRESULT(mode); });
    auto p = Defaults();
    // The function plays the user. It is queued first and runs when ConfigureTest() opens the
    // dialog, which is why the block is checked after that call.
    host->QueueDialog([mode](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "1 x EVDO Call Setup");
      EXPECT_EQ(s.GetText(7000), "US Cellular");
      EXPECT_EQ(s.GetText(7012), "100 %");
      EXPECT_EQ(s.GetText(7015), "38400 bps (MAC3)");
      EXPECT_EQ(s.GetText(7013), "1");
      // In mode 2 the table supplies the path loss, so 7009 and 7004 are locked and 7028, the box
      // behind SkipPositioningDialog, is released. Modes 0 and 1 have it the other way round.
      EXPECT_EQ(s.IsEnabled(7009), mode != 2);
      EXPECT_EQ(s.IsEnabled(7004), mode != 2);
      EXPECT_EQ(s.IsEnabled(7028), mode == 2);
      // Loopback is on when forward is on and reverse is off, and the user cannot set it. From
      // forward 1, reverse 0 the steps below give 1, then 0 with reverse on, 1 with it off again,
      // and 0 with forward off.
      EXPECT_FALSE(s.IsEnabled(24004));
      EXPECT_TRUE(s.GetCheck(24004));
      s.SetCheck(24006, true);  // reverse on: no loopback
      EXPECT_FALSE(s.GetCheck(24004));
      s.SetCheck(24006, false);
      EXPECT_TRUE(s.GetCheck(24004));
      s.SetCheck(24005, false);  // forward off: no loopback
      EXPECT_FALSE(s.GetCheck(24004));
      // One above the range: OK must keep the dialog open and put the focus on the field, and the
      // next OK with 32767 closes it.
      s.SetText(7003, "32768");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      EXPECT_EQ(s.Focus(), 7003);
      s.SetText(7003, "32767");
      s.Select(7000, 6);
      s.Select(7012, 2);
      // The box is disabled in the other modes, so it is ticked only where a user could reach it.
      if (mode == 2) s.SetCheck(7028, true);
      s.Click(kav::IDOK);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    EXPECT_EQ(p.SID, 32767u);
    EXPECT_EQ(p.BandClassIndex, 6);
    EXPECT_EQ(p.PacketActivity, 2);
    EXPECT_EQ(p.ForwardTapActivated, 0);
    EXPECT_EQ(p.LoopbackActivated, 0);
    EXPECT_EQ(p.SkipPositioningDialog, mode == 2 ? 1 : 0);

    // Opened again: what OK stored is shown; Cancel keeps the block.
    const auto kept = BytesOf(p);
    host->QueueDialog([mode](kav::dlg::DialogSession& s) {
      // The dialog has its own list texts: "NMT 450" where the report prints "NMT-450", and a
      // percentage padded with blanks.
      EXPECT_EQ(s.GetCheck(7028), mode == 2);
      EXPECT_EQ(s.GetText(7000), "NMT 450");
      EXPECT_EQ(s.GetText(7012), "    0 %");
      // 5 is within the range, so it is Cancel and not the range check that keeps it out of the
      // block.
      s.SetText(7003, "5");
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    // Comparing the raw bytes covers the whole block, padding included, and not just the SID that
    // was typed over.
    EXPECT_EQ(BytesOf(p), kept);
  }
}

}  // namespace
