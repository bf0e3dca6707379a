// "CDMAone Call Setup" through the item harness: group choice and reuse, the set-up's commands, synchronisation and call waits, identity, powers, demo, report and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"
#include "kav/Module.h"

#include "../common/CdmaTestSupport.h"
#include "CdmaConnectBlocks.h"

namespace {

using namespace cdma::test;
using namespace cdmaconnect;

ConnectParams Defaults() { return kav::test::DefaultsAs<ConnectParams>(Item()); }

const std::string kCell = "16;";
const char* const kIdentity = "IMSI,\"123456789012345\",\"9F1A2B3C\",23.0,7,6";

// Steps 2 to 6 of a new connection with the defaults (network 0, the Cell group).
Script NewCell(const std::string& p = kCell) {
  return Step(p, {"INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) +
         Step(p, {"CONF:NST U95", "CONF:BSS:SIGN:TCH 8", "CONF:BSS:SIGN:FOFF 0", "CONF:BSS:SIGN:RFCH 283",
                  "CONF:BSS:SIGN:PNOF 0", "CONF:BSS:SIGN:CMOD DL8", "CONF:BSS:SIGN:FRAT FULL",
                  "CONF:BSS:LEV -70.0,-14.0,-12.0,-16.0,-7.0"}) +
         Step(p, {"CONF:NETW:IDEN:SID 1", "CONF:NETW:IDEN:NID 1"}) + Step(p, {"PROC:SIGN:ACT SON;*OPC?"}, "1") +
         Step(p, {"SIGN:STAT?"}, "SYNC");
}

// Steps 7, 9 and 10 without power tests: identity, the tester's call, the traffic state.
Script Call(const std::string& p = kCell, const std::string& state = "TCES") {
  return Step(p, {"MSS?"}, kIdentity) + Step(p, {"PROC:SIGN:ACT CTM;*OPC?"}, "1") + Step(p, {"SIGN:STAT?"}, state);
}

using ItemRun = RunOn<ConnectParams, ConnectMeas>;

TEST(CdmaConnect, NameSizesDefaultsAndStore) {
  const auto d = NamedDefaults<ConnectParams>("CDMAone Call Setup", 120, 568);
  EXPECT_EQ(d.AlreadyInSynchronization, 0xAB);  // run state: defaults leave it
  EXPECT_EQ(d.RFChannel, 283u);
  EXPECT_EQ(d.RFLevel, -70.0);
  EXPECT_EQ(d.TrafficChannel, 8u);
  EXPECT_EQ(d.SID, 1u);
  EXPECT_EQ(d.NID, 1u);
  EXPECT_EQ(d.CallDirection, 1u);
  EXPECT_EQ(d.Connector, 1);
  EXPECT_EQ(d.MaximumTime, 30u);
  EXPECT_EQ(d.SelectedTests, 0u);

  // Common settings: 0 changes nothing, 2 only the connector.
  for (int32_t flags : {0, 2}) {
    auto q = Defaults();
    CommonSettingsBlock common{5.0, 6.0, 0, flags};
    Item().Item()->CommonSettings(&q, &common);
    EXPECT_EQ(q.Connector, flags == 2 ? 0 : 1);
    EXPECT_EQ(q.AttenuationIn, 0.0);
  }

  // The texts come back cut to their fields, the flags as 0 or 1.
  std::vector<uint8_t> params = BytesOf(Defaults());
  ConnectMeas m{};
  m.CallTestPassed = 1;
  std::vector<uint8_t> meas = BytesOf(m);
  SubModuleLink link;
  Item().Item()->SaveMeasdata(&link, params.data(), meas.data());
  ASSERT_EQ(link.ParamTags.size(), 14u);
  for (size_t i = 0; i < link.ParamTags.size(); ++i) {
    if (link.ParamTags[i] == "Subscriber_Type") link.ParamValues[i] = "IMSI-TOO-LONG-TYPE";
    if (link.ParamTags[i] == "Serial_Number") link.ParamValues[i] = std::string(300, '7');
  }
  std::vector<uint8_t> back(568, 0);
  Item().Item()->LoadMeasdata(&link, params.data(), back.data());
  const auto n = BlockAs<ConnectMeas>(back);
  EXPECT_STREQ(n.SubscriberType, "IMSI-TOO-LO");
  EXPECT_EQ(std::strlen(n.SerialNumber), 255u);
  EXPECT_EQ(n.CallTestPassed, 1);
}

// Step 0: the group of the network, the running connection when it is on that group, or a stop without command.
TEST(CdmaConnect, ChoosesTheGroupOfTheNetwork) {
  const GroupCase cases[] = {
      {"first item: network 5 takes the PCS group", 5, 0, {}, nullptr, kCdmaPcs, false},
      {"the Cell group again", 3, kCdmaCell, {}, nullptr, kCdmaCell, true},
      {"the PCS group again", 7, kCdmaPcs, {}, nullptr, kCdmaPcs, true},
      {"a PCS network on the Cell group", 6, kCdmaCell, {}, "Mismatch between network setting and current instrument state !", kCdmaCell, false},
      {"a Cell network on the PCS group", 0, kCdmaPcs, {}, "Mismatch between network setting and current instrument state !", kCdmaPcs, false},
      {"a GSM item before", 0, kGsm900, {}, "This testItem does not support the current instrument state!", kGsm900, false},
      {"a cdma2000 call before", 0, kC2kCell, {}, "This testItem does not support the current instrument state!", kC2kCell, false},
      {"-1 is no group while the tester lacks the Cell group", 0, -1, {SecAddrCDMACellSig}, "This testItem does not support the current instrument state!", -1, false},
      {"group not installed", 4, 0, {SecAddrCDMAPCSSig}, "This testitem requires an option, which was not installed on the Dorn!", 0, false},
      {"a network index from outside the list", 8, 0, {}, "Mismatch between network setting and current instrument state !", 0, false},
      {"a negative network index", -1, 0, {}, "Mismatch between network setting and current instrument state !", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.NetworkIndex = c.index;
    p.AlreadyInSynchronization = c.kept ? 0 : 1;  // step 0 must set it either way
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    StepZero(params, c, link);
    if (c.message != nullptr) continue;
    EXPECT_EQ(BlockAs<ConnectParams>(params).AlreadyInSynchronization, c.kept ? 1 : 0);
  }
}

// The whole item on a new connection with the defaults: the tester calls a test loopback, no answer notice.
TEST(CdmaConnect, SetsUpACallOnANewConnection) {
  ItemRun r(Defaults());
  ASSERT_TRUE(r.Go(NewCell() + Call()));
  const ConnectMeas m = r.Meas();
  EXPECT_EQ(m.CallTestPassed, 1);
  EXPECT_EQ(m.CallTestExecuted, 1);
  EXPECT_STREQ(m.SubscriberType, "IMSI");
  EXPECT_STREQ(m.SubscriberId, "123456789012345");
  EXPECT_STREQ(m.SerialNumber, "9F1A2B3C");
  EXPECT_EQ(m.PowerClass, 23.0);
  EXPECT_EQ(m.MSProtocolRevision, 6);
  EXPECT_EQ(m.StandbyPowerExecuted, 0);
  EXPECT_EQ(m.AccessProbePowerExecuted, 0);
  EXPECT_EQ(r.h.Link().MsSubscriberId, "123456789012345");
  EXPECT_EQ(r.h.Link().MsSerialNumber, "9F1A2B3C");
  EXPECT_EQ(r.h.Link().CurrentSecAddress, kCdmaCell);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
  EXPECT_EQ(r.Params().AlreadyInSynchronization, 0);
  EXPECT_EQ(StepNumbers(r.h, r.item), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_EQ(r.Notices().size(), 1u);
  EXPECT_EQ(r.Notices()[0], (std::pair<std::string, kav::LPARAM>{"Please switch your mobile on !", 1}));
  EXPECT_EQ(r.Hides(), 2);  // synchronised, then the call
}

// Which notice the call step shows, and whether the tester calls: by direction and call mode; an index from
// outside a list sends no word for it.
TEST(CdmaConnect, CallsByDirectionAndMode) {
  const struct {
    const char* name;
    uint32_t direction;
    int mode, rate;
    const char* modeCommand;  // null: none
    const char* rateCommand;
    const char* notice;       // the call step's notice, null for none
    kav::LPARAM picture;
  } cases[] = {
      {"voice loopback from the tester", 1, 3, 1, "CONF:BSS:SIGN:CMOD VL8E", "CONF:BSS:SIGN:FRAT HALF", "Please answer the call !", 3},
      {"13k voice loopback from the tester", 1, 4, 3, "CONF:BSS:SIGN:CMOD VL13", "CONF:BSS:SIGN:FRAT EIGH", "Please answer the call !", 3},
      {"test loopback from the tester", 1, 1, 2, "CONF:BSS:SIGN:CMOD DL13", "CONF:BSS:SIGN:FRAT QUAR", nullptr, 0},
      {"the phone originates", 0, 2, 0, "CONF:BSS:SIGN:CMOD VL8", "CONF:BSS:SIGN:FRAT FULL", "Please originate a call from mobile !", 2},
      {"call mode and frame rate from outside their lists", 1, 5, 4, nullptr, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.CallDirection = c.direction;
    p.CallModeIndex = c.mode;
    p.FrameRate = c.rate;
    ItemRun r(p);
    Script script = NewCell();
    for (Exchange& e : script) {
      if (e.command == kCell + "CONF:BSS:SIGN:CMOD DL8") e.command = c.modeCommand ? kCell + c.modeCommand : "";
      if (e.command == kCell + "CONF:BSS:SIGN:FRAT FULL") e.command = c.rateCommand ? kCell + c.rateCommand : "";
    }
    std::erase_if(script, [](const Exchange& e) { return e.command.empty(); });
    script = script + Step(kCell, {"MSS?"}, kIdentity);
    if (c.direction == 1) script = script + Step(kCell, {"PROC:SIGN:ACT CTM;*OPC?"}, "1");
    script = script + Step(kCell, {"SIGN:STAT?"}, "VCES");
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Meas().CallTestPassed, 1);
    ASSERT_EQ(r.Notices().size(), c.notice ? 2u : 1u);
    if (c.notice != nullptr) {
      EXPECT_EQ(r.Notices()[1], (std::pair<std::string, kav::LPARAM>{c.notice, c.picture}));
    }
  }
}

// A second run in the same group keeps the connection: no connector or SON commands, the channel and PN
// offset read back; an RF input other than the connector configures everything again.
TEST(CdmaConnect, KeepsTheConnectionOfTheSameGroup) {
  const std::string p = kCell;
  const Script cell = Step(p, {"CONF:NST U95", "CONF:BSS:SIGN:TCH 8", "CONF:BSS:SIGN:FOFF 0", "CONF:BSS:SIGN:CMOD DL8",
                               "CONF:BSS:SIGN:FRAT FULL", "CONF:BSS:LEV -70.0,-14.0,-12.0,-16.0,-7.0",
                               "CONF:BSS:SIGN:RFCH?;PNOF?"},
                          "777,12");
  const Script rest = Step(p, {"CONF:NETW:IDEN:SID 1", "CONF:NETW:IDEN:NID 1"}) + Step(p, {"SIGN:STAT?"}, "SYNC") + Call();
  {
    SCOPED_TRACE("kept");
    ItemRun r(Defaults(), kCdmaCell);
    ASSERT_TRUE(r.Go(Step(p, {"INP:STAT?"}, "RF2") + Step(p, {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) +
                     cell + rest));
    EXPECT_EQ(r.Params().RFChannel, 777u);
    EXPECT_EQ(r.Params().PNOffset, 12u);
    EXPECT_EQ(r.Params().AlreadyInSynchronization, 1);
    EXPECT_TRUE(r.Notices().empty());  // no switch-on notice
    EXPECT_EQ(r.Meas().CallTestPassed, 1);
  }
  {
    SCOPED_TRACE("a short read-back takes 0 for the missing part");
    ItemRun r(Defaults(), kCdmaCell);
    Script short_ = cell;
    short_.back().answer = "777";
    ASSERT_TRUE(r.Go(Step(p, {"INP:STAT?"}, "RF2") + Step(p, {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) +
                     short_ + rest));
    EXPECT_EQ(r.Params().RFChannel, 777u);
    EXPECT_EQ(r.Params().PNOffset, 0u);
  }
  for (int connector : {0, 1, 7}) {
    SCOPED_TRACE(connector == 1   ? "the input is RF1 while the connector is RF2"
                 : connector == 0 ? "the input is RF2 while the connector is RF1"
                                  : "a connector off RF1/RF2 agrees with no input: set up anew, on RF2");
    auto q = Defaults();
    q.Connector = connector;
    ItemRun r(q, kCdmaCell);
    Script script = Step(p, {"INP:STAT?"}, connector == 1 ? "RF1" : "RF2") + NewCell() + Call();
    if (connector == 0)
      for (Exchange& e : script) {
        const std::string::size_type at = e.command.find("RF2");
        if (at != std::string::npos && e.command.find("?") == std::string::npos) e.command.replace(at, 3, "RF1");
        if (e.command.find("LOSS:INP2") != std::string::npos) e.command = p + "SENS:CORR:LOSS:INP1 0.0";
        if (e.command.find("LOSS:OUTP2") != std::string::npos) e.command = p + "SENS:CORR:LOSS:OUTP1 0.0";
      }
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Params().AlreadyInSynchronization, 0);
    EXPECT_EQ(r.Params().RFChannel, 283u);
  }
}

// A phone that is not yet synchronised keeps the item asking in 100 ms steps; step 10 waits for the traffic
// state up to "Maximum Time" from the call's start.
TEST(CdmaConnect, WaitsForSynchronisationAndTheCall) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 1000;
  const struct {
    const char* name;
    uint32_t maximumTime;
    std::vector<uint32_t> ticks;  // step 9, then one per evaluation of step 10 that waits (the synchronisation
                                  // wait is given the first of them twice)
    Texts states;
    bool passed;
  } cases[] = {
      {"at once", 30, {1000}, {"TCES"}, true},
      {"at the limit the wait goes on", 2, {1000, 3000}, {"REG", "VCES"}, true},
      {"1 ms over fails", 2, {1000, 3000, 3001}, {"REG", "REG"}, false},
      {"across the wrap: 1 ms over", 2, {nearWrap, nearWrap + 2001}, {"REG"}, false},
      {"across the wrap: in time", 2, {nearWrap, nearWrap + 1500}, {"REG", "TCES"}, true},
      {"a limit of 0 s: the first wait fails", 0, {1000, 1001}, {"CEST"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.MaximumTime = c.maximumTime;
    ItemRun r(p);
    Script script = NewCell();
    script.back().answer = "REG";  // not yet synchronised: asked again
    script = script + Step(kCell, {"SIGN:STAT?"}, "SYNC") + Step(kCell, {"MSS?"}, kIdentity) +
             Step(kCell, {"PROC:SIGN:ACT CTM;*OPC?"}, "1");
    for (const std::string& s : c.states) script = script + Step(kCell, {"SIGN:STAT?"}, s);
    std::vector<uint32_t> ticks = {c.ticks.front(), c.ticks.front()};  // step 5, step 6's "REG"
    ticks.insert(ticks.end(), c.ticks.begin(), c.ticks.end());
    ScriptedClock clock(ticks);
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Meas().CallTestExecuted, 1);
    EXPECT_EQ(r.Meas().CallTestPassed, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(r.Hides(), c.passed ? 2 : 1);  // a failed call leaves the notice
    ExpectRepeatDelay(r.h, r.item, 100, {6, 10});
  }
}

// Step 6 waits for synchronisation up to "Maximum Time", 300 s at the least, from step 5; past it the item
// stops with string 64 and no call verdict, the switch-on notice left for the operator. The clock moves on
// by `perRead` at every read: step 5 takes the start, each state other than "SYNC" one more.
TEST(CdmaConnect, StopsWaitingForSynchronisationAfterTheMaximumTime) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 1000;
  const struct {
    const char* name;
    uint32_t maximumTime;
    uint32_t start;
    uint32_t perRead;
    Texts states;  // the answers to step 6 in order
    bool synchronised;
  } cases[] = {
      {"at once", 2, 1000, 5000, {"SYNC"}, true},
      // A "Maximum Time" below 300 s (30 s by default, 0 accepted) waits 300 s all the same.
      {"2 s: at the floor the wait goes on", 2, 1000, 150000, {"REG", "REG", "SYNC"}, true},
      {"2 s: 1 ms over the floor stops", 2, 1000, 300001, {"REG"}, false},
      {"0 s: at the floor the wait goes on", 0, 1000, 300000, {"REG", "SYNC"}, true},
      {"0 s: 1 ms over the floor stops", 0, 1000, 300001, {"REG"}, false},
      {"400 s: at the limit the wait goes on", 400, 1000, 400000, {"REG", "SYNC"}, true},
      {"400 s: 1 ms over stops", 400, 1000, 400001, {"REG"}, false},
      {"across the wrap: at the floor", 2, nearWrap, 300000, {"REG", "SYNC"}, true},
      {"across the wrap: 1 ms over the floor", 2, nearWrap, 300001, {"REG"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.MaximumTime = c.maximumTime;
    ItemRun r(p);
    Script script = NewCell();
    script.pop_back();
    for (const std::string& s : c.states) script = script + Step(kCell, {"SIGN:STAT?"}, s);
    if (c.synchronised) script = script + Call();
    kav::test::ManualClock clock(c.start, c.perRead);
    ASSERT_TRUE(r.Go(script));
    ASSERT_EQ(r.Notices().size(), 1u);
    EXPECT_EQ(r.Notices()[0].first, "Please switch your mobile on !");
    if (c.synchronised) {
      EXPECT_TRUE(r.Messages().empty());
      EXPECT_EQ(r.Meas().CallTestPassed, 1);
      EXPECT_EQ(r.Hides(), 2);
    } else {
      EXPECT_EQ(r.Messages(), Texts{"The telephone did not reach the signaling state SYNCHRONIZED.\\Please check "
                                    "the telephone setting!"});
      EXPECT_EQ(r.h.Steps().back().stepNumber, 6);
      EXPECT_EQ(r.h.Steps().back().stepResult, StepToTestEnd);
      EXPECT_EQ(r.Meas().CallTestExecuted, 0);
      EXPECT_EQ(r.h.Link().FailedCount, 0);
      EXPECT_EQ(r.Hides(), 0);
    }
  }
}

// The identity answer: decimal ESN, quotes removed, parts missing from a short answer read as empty or 0.
TEST(CdmaConnect, ReadsThePhonesIdentity) {
  const struct {
    const char* name;
    bool decimal;
    const char* answer;
    const char* type;
    const char* subscriber;
    const char* serial;
    double powerClass;
    int revision;
  } cases[] = {
      {"hexadecimal", false, kIdentity, "IMSI", "123456789012345", "9F1A2B3C", 23.0, 6},
      {"decimal", true, kIdentity, "IMSI", "123456789012345", "15901715004", 23.0, 6},
      {"a long type is cut", false, "MIN_AND_IMSI_X,\"1\",\"2\",1.5,0,3", "MIN_AND_IMS", "1", "2", 1.5, 3},
      // A power class the tester gave no number for (a missing part, an infinity, a code) is kept, and shown, as no
      // number: never as a class of 0 dBm, nor an infinity or a code written out.
      {"three parts", false, "IMSI,\"12\",\"AB\"", "IMSI", "12", "AB", kav::kNoNumber, 0},
      {"nothing", true, "", "", "", "", kav::kNoNumber, 0},
      {"an infinite power class", false, "IMSI,\"1\",\"2\",1e999,0,3", "IMSI", "1", "2", kav::kNoNumber, 3},
      {"a coded power class", false, "IMSI,\"1\",\"2\",9.91E37,0,3", "IMSI", "1", "2", kav::kNoNumber, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.ESNConversion = c.decimal ? 1 : 0;
    ItemRun r(p);
    Script script = NewCell() + Call();
    script[script.size() - 3].answer = c.answer;
    ASSERT_TRUE(r.Go(script));
    const ConnectMeas m = r.Meas();
    EXPECT_STREQ(m.SubscriberType, c.type);
    EXPECT_STREQ(m.SubscriberId, c.subscriber);
    EXPECT_STREQ(m.SerialNumber, c.serial);
    EXPECT_EQ(m.PowerClass, c.powerClass);
    EXPECT_EQ(m.MSProtocolRevision, c.revision);
    EXPECT_EQ(r.h.Link().MsSubscriberId, c.subscriber);
    EXPECT_EQ(r.h.Link().MsSerialNumber, c.serial);
    const std::string shown = kav::IsNoNumber(c.powerClass) ? "NAN" : kav::Format("%3.1f", c.powerClass);
    ExpectInOrder(ReportOf(r.Params(), r.Meas()), {"Power Class: " + shown + " dBm"});
  }
}

// Standby and access probe powers against their limits; a power the tester could not measure ("NAN", a text, a
// missing part, an overflowing number) fails. Both powers are kept, selected or not; one the tester did not give
// is kept, and shown, as no number.
TEST(CdmaConnect, JudgesThePowersAtTheirBounds) {
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    uint32_t tests;
    const char* answer;  // null: no command
    int standby, access;  // verdict, -1 not performed
    double standbyKept, accessKept;
    bool accessInvalid = false;
  } cases[] = {
      {"both at their lower limits", 3, "-90.0,-61.0", 1, 1, -90.0, -61.0},
      {"both at their upper limits", 3, "-61.0,10.0", 1, 1, -61.0, 10.0},
      {"just outside", 3, "-60.99,10.01", 0, 0, -60.99, 10.01},
      {"NAN is no 0.0", 3, "NAN,NAN", 0, 0, kNo, kNo},
      {"a missing access probe power fails", 3, "-70.0", 1, 0, -70.0, kNo},
      {"standby only", 1, "-70.0,NAN", 1, -1, -70.0, kNo},
      {"access probe only", 2, "NAN,0.0", -1, 1, kNo, 0.0},
      {"none selected: no command", 0, nullptr, -1, -1, 0.0, 0.0},
      {"a text is no power, even where 0.0 lies within the limits", 3, "ERR,ERR", 0, 0, kNo, kNo},
      {"empty parts are missing ones: both fail", 3, ",", 0, 0, kNo, kNo},
      {"an overflowing number fails", 3, "-70.0,1e999", 1, 0, -70.0, kNo},
      {"codes are no powers", 3, "-9.9E37,9.91E37", 0, 0, kNo, kNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.tests;
    ItemRun r(p);
    Script script = NewCell() + Step(kCell, {"MSS?"}, kIdentity);
    if (c.answer != nullptr) script = script + Step(kCell, {"READ:SAPP?"}, c.answer);
    ASSERT_TRUE(r.Go(script + Step(kCell, {"PROC:SIGN:ACT CTM;*OPC?"}, "1") + Step(kCell, {"SIGN:STAT?"}, "TCES")));
    const ConnectMeas m = r.Meas();
    EXPECT_EQ(m.StandbyPowerExecuted, c.standby >= 0 ? 1 : 0);
    EXPECT_EQ(m.AccessProbePowerExecuted, c.accessInvalid ? 0xFF : c.access >= 0 ? 1 : 0);
    if (c.standby >= 0) {
      EXPECT_EQ(m.StandbyPowerPassed, c.standby);
    }
    if (c.access >= 0) {
      EXPECT_EQ(m.AccessProbePowerPassed, c.access);
    }
    EXPECT_EQ(r.h.Link().FailedCount, (c.standby == 0 ? 1 : 0) + (c.access == 0 && !c.accessInvalid ? 1 : 0));
    EXPECT_EQ(r.h.Link().NanCount, c.accessInvalid ? 1 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, 1 + (c.standby == 1 ? 1 : 0) + (c.access == 1 ? 1 : 0));
    EXPECT_EQ(m.StandbyPower, c.standbyKept);
    EXPECT_EQ(m.AccessProbePower, c.accessKept);
    // The lines of the selected powers show no number for a power the tester did not give.
    const Texts texts = kav::test::ReportTexts(r.h.DrawReport());
    const long unreadShown = (c.standby >= 0 && kav::IsNoNumber(c.standbyKept) ? 1 : 0) +
                             (c.access >= 0 && kav::IsNoNumber(c.accessKept) ? 1 : 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "NAN"), unreadShown) << ::testing::PrintToString(texts);
  }
}

TEST(CdmaConnect, DemoInventsValuesWithinTheLimits) {
  auto p = Defaults();
  p.SelectedTests = kStandbyPower | kAccessProbePower;
  ItemRun r(p);
  r.h.SetDemo(true);
  ASSERT_TRUE(r.Go({}));
  const ConnectMeas m = r.Meas();
  EXPECT_GE(m.StandbyPower, -90.0);
  EXPECT_LE(m.StandbyPower, -61.0);
  EXPECT_GE(m.AccessProbePower, -61.0);
  EXPECT_LE(m.AccessProbePower, 10.0);
  EXPECT_EQ(m.StandbyPowerPassed, 1);
  EXPECT_EQ(m.CallTestPassed, 1);
  EXPECT_EQ(r.h.Link().PassedCount, 3);
  EXPECT_EQ(r.h.Link().MsSubscriberId, "123456789012345");
  EXPECT_EQ(r.h.Link().MsSerialNumber, "12345678");
  EXPECT_STREQ(m.SubscriberType, "IMSI");
}

// The report in both languages (its texts in Windows-1252): headings, the selected powers (standby first), the
// identity only after the call test, and "---" for an index from outside its list.
TEST(CdmaConnect, ReportLines) {
  EnglishAtEnd english;
  const struct {
    const char* name;
    kav::Language language;
    int network, mode, rate;
    uint32_t tests;
    bool executed;
    Texts expected;  // in order
    Texts absent;
  } cases[] = {
      {"never executed, no power test", kav::LangEnglish, 0, 4, 1, 0, false,
       {"RF Channel 283, RF Level -70.0 dBm, Traffic Channel 8, Frame Rate: Half Rate, Pref. Call Mode: Voice Loopback 13 k",
        "SID 1, NID 1, Frame Offset 0, PN Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB", "Call to Mobile:",
        "US Cellular IS95", "not performed"},
       {"Standby Power:", "Access Probe Power:", "IMSI: "}},
      {"executed, both powers", kav::LangEnglish, 7, 3, 0, 3, true,
       {"Voice Loopback 8k Enhanced", "Standby Power:", "Access Probe Power:",
        "IMSI: 1234,Serial Number: ABCD, Power Class: 25.0 dBm, Protocol Rev. 3", "Call to Mobile:", "Korea UBIS 95",
        "passed"},
       {}},
      {"indexes from outside the lists", kav::LangEnglish, 9, 7, -1, 0, false,
       {"Frame Rate: ---, Pref. Call Mode: ---", "Call to Mobile:", "---"}, {}},
      {"German", kav::LangGerman, 4, 0, 2, 1, true,
       {"HF Kanal 283, HF Pegel -70.0 dBm, Traffic Kanal 8, Framerate: Quarter Rate, Bevorzugter Rufmodus: Test Loopback 8k",
        "D\xE4mpfungen (Eing./Ausg.) 0.0 / 0.0 dB", "Standby Leistung:", "Seriennummer: ABCD, Lesitungsklasse: 25.0 dBm",
        "Ruf zum Mobile:", "US PCS JSTD008"},
       {"Access Probe Leistung:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Defaults();
    p.NetworkIndex = c.network;
    p.CallModeIndex = c.mode;
    p.FrameRate = c.rate;
    p.SelectedTests = c.tests;
    ConnectMeas m{};
    if (c.executed) {
      m.CallTestExecuted = 1;
      m.CallTestPassed = 1;
      m.StandbyPowerExecuted = m.AccessProbePowerExecuted = 1;
      std::strcpy(m.SubscriberType, "IMSI");
      std::strcpy(m.SubscriberId, "1234");
      std::strcpy(m.SerialNumber, "ABCD");
      m.PowerClass = 25.0;
      m.MSProtocolRevision = 3;
    }
    const std::string all = ReportOf(p, m);
    ExpectInOrder(all, c.expected);
    for (const std::string& a : c.absent) EXPECT_EQ(all.find(a), std::string::npos) << a;
  }
}

// The configuration dialog: the call direction follows the call mode, the limits dialog a Cancel drops, range
// refusals, the tests word made of its two boxes.
TEST(CdmaConnect, ConfigurationDialog) {
  ScopedDialogs host;
  {
    SCOPED_TRACE("a test loopback forces the tester's call; a voice loopback frees the choice");
    auto p = Defaults();
    p.CallModeIndex = 1;
    p.CallDirection = 0;
    p.SelectedTests = 0xF0;
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Call Setup Configuration");
      EXPECT_FALSE(s.IsEnabled(6000));
      EXPECT_EQ(s.GetSelection(6000), 1);
      s.Select(7002, 2);
      EXPECT_TRUE(s.IsEnabled(6000));
      EXPECT_EQ(s.GetSelection(6000), 1);  // kept
      s.Select(6000, 0);
      s.SetCheck(24001, true);
      s.Click(kav::IDOK);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(p);
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<ConnectParams>(block);
    EXPECT_EQ(q.CallModeIndex, 2);
    EXPECT_EQ(q.CallDirection, 0u);
    EXPECT_EQ(q.SelectedTests, kAccessProbePower);
  }
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "limits confirmed" : "limits, then the main dialog cancelled");
    auto p = Defaults();
    host->QueueDialog([confirm](kav::dlg::DialogSession& s) {
      s.Click(24002);
      s.Click(confirm ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Limits");
      EXPECT_EQ(s.GetText(9031), "30");
      s.SetText(9028, "-50");  // a lower limit above the upper one is taken
      s.SetText(9031, "45");
      s.Click(kav::IDOK);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(p);
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<ConnectParams>(block);
    EXPECT_EQ(q.StandbyPowerLowerLimit, confirm ? -50.0 : -90.0);
    EXPECT_EQ(q.MaximumTime, confirm ? 45u : 30u);
  }
  const struct {
    int id;
    const char* bad;
    const char* good;
  } ranges[] = {{7001, "0", "2047"}, {7001, "2048", "1"}, {7003, "0", "32767"}, {7004, "1", "63"},
                {7004, "64", "2"},   {7011, "512", "511"}, {7008, "16", "15"},  {7007, "65536", "65535"}};
  for (const auto& c : ranges) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.bad);
    std::vector<uint8_t> block = BytesOf(Defaults());
    host->QueueDialog([&c](kav::dlg::DialogSession& s) {
      s.SetText(c.id, c.bad);
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      EXPECT_EQ(s.Focus(), c.id);
      s.SetText(c.id, c.good);
      s.Click(kav::IDOK);
      EXPECT_TRUE(s.Ended());
      return s.Result();
    });
    Item().Item()->ConfigureTest(block.data());
    EXPECT_EQ(kav::test::SavedParams(Item(), block)[c.id == 7001 ? "RF Channel" : c.id == 7003 ? "SID" : c.id == 7004 ? "Traffic Channel" : c.id == 7011 ? "PN Offset" : c.id == 7008 ? "Frame Offset" : "NID"], c.good);
  }
}

// The operator's RF channel, SID and NID on a new connection; Cancel keeps the configured ones.
TEST(CdmaConnect, AsksTheOperatorForChannelSidAndNid) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    auto p = Defaults();
    p.UserInputActive = 1;
    ItemRun r(p);
    r.h.Dialogs().QueueDialog([confirm](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetText(7001), "283");
      s.SetText(7001, "300");
      s.SetText(7003, "5");
      s.SetText(7007, "9");
      s.Click(confirm ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    Script script = NewCell() + Call();
    if (confirm)
      for (Exchange& e : script) {
        if (e.command == kCell + "CONF:BSS:SIGN:RFCH 283") e.command = kCell + "CONF:BSS:SIGN:RFCH 300";
        if (e.command == kCell + "CONF:NETW:IDEN:SID 1") e.command = kCell + "CONF:NETW:IDEN:SID 5";
        if (e.command == kCell + "CONF:NETW:IDEN:NID 1") e.command = kCell + "CONF:NETW:IDEN:NID 9";
      }
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Params().RFChannel, confirm ? 300u : 283u);
  }
}

}  // namespace
