// "CDMA 2000 Call Setup" through the item harness: group choice and reuse, the call's commands and waits, identity, powers, stairway, verdicts, path loss, report, graph and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/ItemSteps.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/PathLossRecords.h"

#include "../common/CdmaTestSupport.h"
#include "C2kConnectBlocks.h"

namespace {

using namespace cdma::test;
using namespace c2kconnect;

ConnectParams Defaults() { return kav::test::DefaultsAs<ConnectParams>(Item()); }

// Steps 2 to 5 of a new connection with the defaults of band 0 on the Cell group (address 10).
Script NewCell(const std::string& p = "10;") {
  return Step(p, {"INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) +
         Step(p, {"CONF:NETW:STAN USC", "CONF:BSS:POW:CDMA -70.0", "CONF:BSS:CHAN:FFCH 8", "CONF:BSS:LEV:FFCH -14.0",
                  "CONF:BSS:LEV:FPIC -7.0", "CONF:BSS:LEV:FSYN -16.0", "CONF:BSS:FROF:FFCH 0",
                  "CONF:BSS:LEV:OCNS:ENAB ON", "CONF:IMP:FOFF OFF", "CONF:IMP:LEV:AWGN OFF", "CONF:BSS:CHAN 283",
                  "CONF:BSS:PROP:PNOF 0", "CONF:BSS:PROP:CLDT 5.0", "CONF:SCON:SCL1:SERV SPE",
                  "CONF:SCON:SCL1:SPE:SOPT S01D", "CONF:SCON:SCL1:SPE:S01D:FCH:RC 1,1"}) +
         Step(p, {"CONF:NETW:SYST:SID 1", "CONF:NETW:IDEN:NID 1", "CONF:NETW:IDEN:MCC '1'", "CONF:MSS:MCC '1'",
                  "CONF:NETW:SYST:PREV 6", "CONF:BSS:PROP:PRT 5"}) +
         Step(p, {"PROC:SIGN:ACT SON;*OPC?"}, "1");
}

const char* const kIdentity = "6,\"310\",\"123456789012345\",\"9F1A2B3C\",23.0";

// Steps 12 to 20 of a call from the tester with the defaults: registered, identity, OCNS, the call.
Script Call(const std::string& p = "10;") {
  return Step(p, {"SIGN:STAT?"}, "REG") + Step(p, {"MSS?"}, kIdentity) +
         Step(p, {"CONF:BSS:LEV:OCNS:VAL?"}, "-1.5") + Step(p, {"PROC:SIGN:ACT CTM;*OPC?"}, "1") +
         Step(p, {"SIGN:STAT?"}, "CEST") + Step(p, {"CINF:SOPT?"}, "SPE,1") + Step(p, {"CINF:FCH:RC?"}, "1,1");
}

using ItemRun = RunOn<ConnectParams, ConnectMeas>;

TEST(C2kConnect, NameSizesDefaultsAndStore) {
  // The run-state fields keep what the block holds.
  const auto block = NamedDefaults<ConnectParams>("CDMA 2000 Call Setup", 488, 2944);
  EXPECT_EQ(block.AccLoopCount, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(block.ActiveServiceOption, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(block.RFChannel, 283u);

  // A file without "RF Channel" loads 0 while the store's defaults are on, and keeps the value otherwise.
  for (bool defaults : {true, false}) {
    SubModuleLink link;
    std::vector<uint8_t> q = BytesOf(Defaults());
    Item().Item()->SaveParameter(&link, q.data());
    ASSERT_EQ(link.ParamTags.size(), 112u);
    ASSERT_EQ(link.ParamTags[7], "RF_Channel");
    link.ParamTags.erase(link.ParamTags.begin() + 7);
    link.ParamValues.erase(link.ParamValues.begin() + 7);
    link.ParamDefaults = defaults;
    Item().Item()->LoadParameter(&link, q.data());
    EXPECT_EQ(BlockAs<ConnectParams>(q).RFChannel, defaults ? 0u : 283u);
  }

  // Common settings: bit 1 alone takes only the connector.
  auto q = Defaults();
  q.AttenuationIn = 1.0;
  CommonSettingsBlock common{5.0, 6.0, 0, 2};
  Item().Item()->CommonSettings(&q, &common);
  EXPECT_EQ(q.Connector, 0);
  EXPECT_EQ(q.AttenuationIn, 1.0);
}

// Step 0: the group of the band, the running connection when its group serves the band, or a stop.
TEST(C2kConnect, ChoosesTheGroupOfTheBand) {
  const GroupCase cases[] = {
      {"new connection on PCS", 2, 0, {}, nullptr, kC2kPcs, false},
      {"the Cell group serves band 0", 0, kC2kCell, {}, nullptr, kC2kCell, true},
      {"the Cell group does not serve PCS", 2, kC2kCell, {}, "Mismatch between network setting and current instrument state !", kC2kCell, false},
      {"a GSM group", 0, kGsm900, {}, "This testItem does not support the current instrument state!", kGsm900, false},
      {"the 1xEV-DO group", 0, kEvdo, {}, "This testItem does not support the current instrument state!", kEvdo, false},
      {"-1 is no group while the tester lacks the band's", 0, -1, {SecAddrCDMA2KCellSig}, "This testItem does not support the current instrument state!", -1, false},
      {"group not installed", 6, 0, {SecAddrCDMA2K450Sig}, "This testitem requires an option, which was not installed on the Dorn!", 0, false},
      {"BC8 belongs to PCS", 9, kC2kPcs, {}, nullptr, kC2kPcs, true},
      {"BC8 does not reuse the IMT-2000 group", 9, kC2kImt, {}, "Mismatch between network setting and current instrument state !", kC2kImt, false},
      {"a band index from outside the list", 12, 0, {}, "Mismatch between network setting and current instrument state !", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.BandClassIndex = c.index;
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    StepZero(params, c, link);
    if (c.message != nullptr) continue;
    // Step 1: a reuse asks for the RF input, a new connection asks nothing.
    EXPECT_EQ(link.StepResult, 0);
    link.StepNumber = 1;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.TesterCommands,
              c.kept ? (kav::StringList{std::to_string(c.address) + ";INP:STAT?"}) : kav::StringList{});
  }
}

// The whole item on a new connection: the set-up, the registration, the identity and the call from the tester.
TEST(C2kConnect, SetsUpACallFromTheTester) {
  ItemRun r(Defaults());
  ASSERT_TRUE(r.Go(NewCell() + Call()));
  const ConnectMeas m = r.Meas();
  EXPECT_EQ(m.CallTestPassed, 1);
  EXPECT_EQ(m.CallTestExecuted, 1);
  EXPECT_STREQ(m.SubscriberId, "123456789012345");
  EXPECT_STREQ(m.SerialNumber, "9F1A2B3C");
  EXPECT_EQ(m.MobileCountryCode, 310);
  EXPECT_EQ(m.MSProtocolRevision, 6);
  EXPECT_EQ(m.PowerClass, 23.0);
  EXPECT_EQ(m.OCNSLevel, -1.5);
  EXPECT_EQ(m.OCNSMeasured, 1);
  EXPECT_EQ(r.h.Link().MsSubscriberId, "123456789012345");
  EXPECT_EQ(r.h.Link().MsSerialNumber, "9F1A2B3C");
  EXPECT_EQ(r.h.Link().CurrentSecAddress, kC2kCell);
  EXPECT_EQ(r.h.Link().PassedCount, 1);
  EXPECT_EQ(r.Params().ActiveServiceOption, 1);
  EXPECT_EQ(StepNumbers(r.h, r.item).back(), 20);
  // Switch on, then answer (speech from the tester).
  ASSERT_EQ(r.Notices().size(), 2u);
  EXPECT_EQ(r.Notices()[0], (std::pair<std::string, kav::LPARAM>{"Please switch your mobile on !", 1}));
  EXPECT_EQ(r.Notices()[1], (std::pair<std::string, kav::LPARAM>{"Please answer the call !", 3}));
}

// The OCNS level is kept only when the tester gave a number; what it did not give is kept as no number and
// shows as no level.
TEST(C2kConnect, KeepsOnlyAGivenOcnsLevel) {
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* answer;
    bool measured;
    double level;
  } cases[] = {
      {"-2.5", true, -2.5}, {"0", true, 0.0},         {"NAN", false, kNo},
      {"ERR", false, kNo},  {"-1e999", false, kNo}, {"9.91E37", false, kNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ItemRun r(Defaults());
    Script script = NewCell() + Call();
    for (Exchange& e : script)
      if (e.command == "10;CONF:BSS:LEV:OCNS:VAL?") e.answer = c.answer;
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Meas().OCNSMeasured, c.measured ? 1 : 0);
    EXPECT_EQ(r.Meas().OCNSLevel, c.level);
    EXPECT_EQ(r.Meas().CallTestPassed, 1);
  }
}

// A reused connection skips the RF input, the standard, the channel and the signalling; the channel and PN offset
// come back from the tester. An RF input that is not the connector cancels the reuse.
TEST(C2kConnect, ReusesARunningConnectionOnTheConfiguredInput) {
  const std::string p = "10;";
  const Script cell = Step(p, {"CONF:BSS:POW:CDMA -70.0", "CONF:BSS:CHAN:FFCH 8", "CONF:BSS:LEV:FFCH -14.0",
                               "CONF:BSS:LEV:FPIC -7.0", "CONF:BSS:LEV:FSYN -16.0", "CONF:BSS:FROF:FFCH 0",
                               "CONF:BSS:LEV:OCNS:ENAB ON", "CONF:IMP:FOFF OFF", "CONF:IMP:LEV:AWGN OFF"});
  const Script service =
      Step(p, {"CONF:SCON:SCL1:SERV SPE", "CONF:SCON:SCL1:SPE:SOPT S01D", "CONF:SCON:SCL1:SPE:S01D:FCH:RC 1,1"});
  {
    SCOPED_TRACE("reused");
    ItemRun r(Defaults(), kC2kCell);
    Script script = Step(p, {"INP:STAT?"}, "RF2") +
                    Step(p, {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) + cell + service +
                    Step(p, {"CONF:BSS:CHAN?;PROP:PNOF?"}, "777,12") +
                    Step(p, {"CONF:NETW:SYST:SID 1", "CONF:NETW:IDEN:NID 1", "CONF:NETW:IDEN:MCC '1'",
                             "CONF:BSS:PROP:PRT 5"}) +
                    Call();
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Params().RFChannel, 777u);
    EXPECT_EQ(r.Params().PNOffset, 12u);
    EXPECT_TRUE(r.Notices().size() == 1u);  // no switch-on notice
  }
  {
    SCOPED_TRACE("the input is RF1 while the connector is RF2: a new set-up");
    ItemRun r(Defaults(), kC2kCell);
    ASSERT_TRUE(r.Go(Step(p, {"INP:STAT?"}, "RF1") + NewCell() + Call()));
    EXPECT_EQ(r.Meas().CallTestPassed, 1);
  }
  {
    SCOPED_TRACE("a short channel answer stops the item");
    ItemRun r(Defaults(), kC2kCell);
    ASSERT_TRUE(r.Go(Step(p, {"INP:STAT?"}, "RF2") +
                     Step(p, {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) + cell + service +
                     Step(p, {"CONF:BSS:CHAN?;PROP:PNOF?"}, "777")));
    EXPECT_EQ(r.Messages(), Texts{"The number of return values was unexpected low !"});
    EXPECT_EQ(r.Params().RFChannel, 283u);
  }
}

// Step 12 waits for the registration. On a reused connection no notice asks the operator to switch the
// phone on: the wait ends at the silent-wait bound (600 s from its first repeat) as a failed call; after the
// switch-on notice it has no bound.
TEST(C2kConnect, TheRegistrationWaitEndsWhenNoNoticeIsUp) {
  const std::string p = "10;";
  const Script reused =
      Step(p, {"INP:STAT?"}, "RF2") + Step(p, {"SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"}) +
      Step(p, {"CONF:BSS:POW:CDMA -70.0", "CONF:BSS:CHAN:FFCH 8", "CONF:BSS:LEV:FFCH -14.0", "CONF:BSS:LEV:FPIC -7.0",
               "CONF:BSS:LEV:FSYN -16.0", "CONF:BSS:FROF:FFCH 0", "CONF:BSS:LEV:OCNS:ENAB ON", "CONF:IMP:FOFF OFF",
               "CONF:IMP:LEV:AWGN OFF"}) +
      Step(p, {"CONF:SCON:SCL1:SERV SPE", "CONF:SCON:SCL1:SPE:SOPT S01D", "CONF:SCON:SCL1:SPE:S01D:FCH:RC 1,1"}) +
      Step(p, {"CONF:BSS:CHAN?;PROP:PNOF?"}, "283,0") +
      Step(p, {"CONF:NETW:SYST:SID 1", "CONF:NETW:IDEN:NID 1", "CONF:NETW:IDEN:MCC '1'", "CONF:BSS:PROP:PRT 5"});
  const struct {
    const char* name;
    bool reuse;
    std::vector<uint32_t> ticks;
    Texts states;  // step 12 before "REG"
    bool registered;
  } cases[] = {
      {"reused: at the bound the wait goes on", true, {1000, 601000}, {"IDLE", "IDLE"}, true},
      {"reused: 1 ms over fails", true, {1000, 601001}, {"IDLE", "IDLE"}, false},
      {"reused: unreadable answers, 1 ms over fails", true, {1000, 601001}, {"NAN", ""}, false},
      {"switch-on asked: no bound", false, {1000, 4000000000u}, {"IDLE", "IDLE"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    ItemRun r(Defaults(), kC2kCell);
    Script script = c.reuse ? reused : Step(p, {"INP:STAT?"}, "RF1") + NewCell();
    for (const std::string& s : c.states) script = script + Step(p, {"SIGN:STAT?"}, s);
    if (c.registered) script = script + Call();
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Meas().CallTestExecuted, 1);
    EXPECT_EQ(r.Meas().CallTestPassed, c.registered ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.registered ? 0 : 1);
    if (!c.registered) {
      EXPECT_EQ(StepNumbers(r.h, r.item).back(), 12);
    }
    ExpectRepeatDelay(r.h, r.item, 100, {12});
  }
}

// Step 17 waits for the established call in 100 ms steps up to "Maximum Time"; after it the call fails and the
// item ends without asking for the service option.
TEST(C2kConnect, WaitsForTheCallUpToTheLimit) {
  const uint32_t nearWrap = 0xFFFFFFFFu - 1000;
  const struct {
    const char* name;
    uint32_t maximumTime;
    std::vector<uint32_t> ticks;  // step 16, then one per evaluation of step 17 that waits
    Texts states;
    bool connected;
  } cases[] = {
      {"at once", 30, {1000}, {"CEST"}, true},
      {"at the limit the wait goes on", 2, {1000, 3000}, {"ALER", "CEST"}, true},
      {"1 ms over fails", 2, {1000, 3000, 3001}, {"ALER", "ALER"}, false},
      {"across the wrap: 1 ms over", 2, {nearWrap, nearWrap + 2001}, {"ALER"}, false},
      {"a limit of 0 s: the first wait fails", 0, {1000, 1001}, {"ALER"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    auto p = Defaults();
    p.MaximumTime = c.maximumTime;
    ItemRun r(p);
    const std::string q = "10;";
    Script script = NewCell() + Step(q, {"SIGN:STAT?"}, "REG") + Step(q, {"MSS?"}, kIdentity) +
                    Step(q, {"CONF:BSS:LEV:OCNS:VAL?"}, "-1.5") + Step(q, {"PROC:SIGN:ACT CTM;*OPC?"}, "1");
    for (const std::string& s : c.states) script = script + Step(q, {"SIGN:STAT?"}, s);
    if (c.connected) script = script + Step(q, {"CINF:SOPT?"}, "SPE,1") + Step(q, {"CINF:FCH:RC?"}, "1,1");
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Meas().CallTestExecuted, 1);
    EXPECT_EQ(r.Meas().CallTestPassed, c.connected ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.connected ? 0 : 1);
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), c.connected ? 20 : 17);
    ExpectRepeatDelay(r.h, r.item, 100, {17});
  }
}

// The identity: hidden ESN, decimal ESN, and an answer too short to hold it.
TEST(C2kConnect, ReadsThePhonesIdentity) {
  const struct {
    const char* name;
    uint32_t bits;
    bool decimal;
    const char* answer;
    const char* serial;  // null: the item stops
    double powerClass = 23.0;
  } cases[] = {
      {"hexadecimal", 0, false, kIdentity, "9F1A2B3C"},
      {"decimal", 0, true, "6,\"310\",\"1234\",\"9F1A2B3C\",23.0", "15901715004"},
      {"hidden", kHideEsn, true, kIdentity, ""},
      {"four parts", 0, false, "6,\"310\",\"1234\",\"9F1A2B3C\"", nullptr},
      // A power class the tester gave no number for is kept, and shown, as no number: never a class of 0 dBm, an
      // infinity or a code written out.
      {"an infinite power class", 0, false, "6,\"310\",\"1234\",\"9F1A2B3C\",1e999", "9F1A2B3C", kav::kNoNumber},
      {"a coded power class", 0, false, "6,\"310\",\"1234\",\"9F1A2B3C\",-9.9E37", "9F1A2B3C", kav::kNoNumber},
      {"a power class as text", 0, false, "6,\"310\",\"1234\",\"9F1A2B3C\",ERR", "9F1A2B3C", kav::kNoNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.bits;
    p.ESNConversion = c.decimal ? 1 : 0;
    ItemRun r(p);
    Script script = NewCell() + Step("10;", {"SIGN:STAT?"}, "REG") + Step("10;", {"MSS?"}, c.answer);
    if (c.serial != nullptr) {
      const Script rest = Call();
      script = script + Script(rest.begin() + 2, rest.end());
    }
    ASSERT_TRUE(r.Go(script));
    if (c.serial == nullptr) {
      EXPECT_EQ(r.Messages(), Texts{"The number of return values was unexpected low !"});
      EXPECT_TRUE(r.h.Link().MsSubscriberId.empty());
      continue;
    }
    EXPECT_STREQ(r.Meas().SerialNumber, c.serial);
    EXPECT_EQ(r.Meas().PowerClass, c.powerClass);
    // A hidden ESN leaves the serial number of the run as it was.
    EXPECT_EQ(r.h.Link().MsSerialNumber, c.serial);
    const std::string shown = kav::IsNoNumber(c.powerClass) ? "NAN" : kav::Format("%3.1f", c.powerClass);
    ExpectInOrder(ReportOf(r.Params(), r.Meas()), {"Power Class: " + shown + " dBm, Protocol Rev. 6"});
  }
}

// Standby and access probe powers against their limits; "NAN", a text and an overflowing number are no power and
// fail, even where 0.0 lies within the limits, and are kept as no number.
TEST(C2kConnect, JudgesThePowersAtTheirBounds) {
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    const char* answer;
    bool standby, access;
    double standbyKept, accessKept;
    bool accessInvalid = false;
  } cases[] = {
      {"both at their lower limits", "-90.0,-61.0", true, true, -90.0, -61.0},
      {"both at their upper limits", "-61.0,10.0", true, true, -61.0, 10.0},
      {"just outside", "-60.99,10.01", false, false, -60.99, 10.01},
      {"NAN is no 0.0", "NAN,NAN", false, false, kNo, kNo},
      {"standby measured, access probe not", "-70.0,NAN", true, false, -70.0, kNo},
      {"a text is no power, even where 0.0 lies within the limits", "ERR,ERR", false, false, kNo, kNo},
      {"an overflowing number fails", "-1e999,-70.0", false, false, kNo, -70.0},
      {"a code is no power", "9.91E37,-9.9E37", false, false, kNo, kNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = kStandbyPower | kAccessProbePower;
    p.OCNSActive = 0;
    ItemRun r(p);
    const std::string q = "10;";
    Script cell = NewCell();
    for (Exchange& e : cell)
      if (e.command == "10;CONF:BSS:LEV:OCNS:ENAB ON") e.command = "10;CONF:BSS:LEV:OCNS:ENAB OFF";
    ASSERT_TRUE(r.Go(cell + Step(q, {"SIGN:STAT?"}, "REG") + Step(q, {"MSS?"}, kIdentity) +
                     Step(q, {"READ:SAPP?"}, c.answer) + Step(q, {"PROC:SIGN:ACT CTM;*OPC?"}, "1") +
                     Step(q, {"SIGN:STAT?"}, "CEST") + Step(q, {"CINF:SOPT?"}, "SPE,1") +
                     Step(q, {"CINF:FCH:RC?"}, "1,1")));
    const ConnectMeas m = r.Meas();
    EXPECT_EQ(m.StandbyPowerPassed, c.standby);
    EXPECT_EQ(m.AccessProbePowerPassed, c.access);
    EXPECT_EQ(m.StandbyPower, c.standbyKept);
    EXPECT_EQ(m.AccessProbePower, c.accessKept);
    EXPECT_EQ(m.StandbyPowerExecuted, 1);
    EXPECT_EQ(m.AccessProbePowerExecuted, c.accessInvalid ? 0xFF : 1);
    EXPECT_EQ(r.h.Link().FailedCount, (c.standby ? 0 : 1) + (c.access || c.accessInvalid ? 0 : 1));
    EXPECT_EQ(r.h.Link().NanCount, c.accessInvalid ? 1 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, 1 + (c.standby ? 1 : 0) + (c.access ? 1 : 0));
  }
}

// The stairway: leading "NAN" readings are skipped while the budget lasts; none is recorded for 0 probes. An
// entry without a value is kept as no number and has no bar; entries past the readings stand at the floor.
TEST(C2kConnect, RecordsTheAccessProbeStairway) {
  const struct {
    const char* name;
    int probes, sequences, maxNan;
    Texts readings;
    std::vector<double> values;  // the entries in order, NAN as -999
  } cases[] = {
      {"two leading NAN skipped", 3, 1, 8, {"NAN", "nan", "-20.5", "NAN", "-18.0"}, {-20.5, -999, -18.0}},
      {"budget of 2: the second NAN is stored", 2, 1, 2, {"NAN", "NAN", "-20.5"}, {-999, -20.5}},
      {"only NAN is skipped: a text, an SCPI code or an overflow takes its entry without a value", 4, 1, 8,
       {"NAN", "ERR", "-20.5", "9.91E37", "-1e999"}, {-999, -20.5, -999, -999}},
      {"a single probe is recorded", 1, 1, 8, {"-21.5"}, {-21.5}},
      {"0 probes record nothing", 0, 1, 8, {}, {}},
      {"0 sequences record nothing", 3, 0, 8, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = kStairway;
    p.AccProbesPerSequence = c.probes;
    p.AccSequencesPerAttempt = c.sequences;
    p.AccMaximumNanResults = c.maxNan;
    ItemRun r(p);
    const std::string q = "10;";
    Script script = NewCell();
    if (!c.readings.empty()) {
      script = script + Step(q, {"CONF:NETW:APR:MODE IGN", "CONF:NETW:APR:NOFF 0", "CONF:NETW:APR:IOFF 0",
                                 "CONF:NETW:APR:PINC 3", "CONF:NETW:APR:PPS " + std::to_string(c.probes),
                                 "CONF:NETW:APR:SPAT " + std::to_string(c.sequences)});
      for (const std::string& reading : c.readings) script = script + Step(q, {"READ:SAPP?"}, "-50.0," + reading);
      script = script + Step(q, {"CONF:NETW:APR:MODE ACKN"});
    }
    ASSERT_TRUE(r.Go(script + Call()));
    const ConnectMeas m = r.Meas();
    EXPECT_EQ(m.AccessProbesStairwayExecuted, c.readings.empty() ? 0 : 1);
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(m.AccessProbesStairwayValid[i], c.values[i] == -999 ? 0 : 1) << i;
      EXPECT_EQ(m.AccessProbesStairway[i], c.values[i] == -999 ? kav::kNoNumber : c.values[i]) << i;
    }
    // One page: every entry of the readings with a value draws its bar, every one past them its floor bar.
    const int readings = c.probes * c.sequences;
    if (readings <= 0) continue;
    const long withoutValue = std::count(c.values.begin(), c.values.end(), -999.0) +
                              static_cast<long>(readings) - static_cast<long>(c.values.size());
    const int length = (60 + c.probes - 1) / c.probes * c.probes;
    long bars = 0;
    for (const std::string& call : r.h.DrawReport())
      bars += call.rfind("fill ", 0) == 0 && call.find(" 800000") != std::string::npos;
    EXPECT_EQ(bars, length - withoutValue);
  }
}

// The call verdict compares the connected service option and radio configuration unless bit 0x20 says not to.
// An option the tester did not give reads as 0, which the check lets pass: such a pass is invalid.
TEST(C2kConnect, ChecksTheConnectedServiceOption) {
  const struct {
    const char* name;
    uint32_t bits;
    const char* option;
    const char* rc;
    bool passed;
    bool invalid = false;
  } cases[] = {
      {"as configured", 0, "SPE,1", "1,1", true},
      {"another option", 0, "SPE,3", "1,1", false},
      {"another pair", 0, "SPE,1", "3,3", false},
      {"an option the items do not know passes", 0, "SPE,4", "1,1", true},
      {"not compared", kNoServiceCheck, "SPE,3", "3,3", true},
      {"an option that is no number", 0, "SPE,NAN", "1,1", false, true},
      {"an option that is a text", 0, "SPE,\"ERR\"", "1,1", false, true},
      {"no option, and another pair: failed", 0, "SPE,NAN", "3,3", false},
      {"a pair that is no number fails", 0, "SPE,1", "NAN,1", false},
      {"nothing read, nothing compared", kNoServiceCheck, "SPE,NAN", "NAN,NAN", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.SelectedTests = c.bits;
    ItemRun r(p);
    Script script = NewCell() + Call();
    script[script.size() - 2].answer = c.option;
    script[script.size() - 1].answer = c.rc;
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Meas().CallTestPassed, c.passed);
    EXPECT_EQ(r.Meas().CallTestExecuted, c.invalid ? 0xFF : 1);
    EXPECT_EQ(r.Messages().size(), c.passed || c.invalid ? 0u : 1u);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.passed || c.invalid ? 0 : 1);
    EXPECT_EQ(r.h.Link().NanCount, c.invalid ? 1 : 0);
  }
}

// A forced call needs no registration: the identity goes to the tester with the network, then the call is made in
// the configured direction and waited for in 1 s steps up to "Maximum Time". A speech call from the phone reports
// the number it dialled; the tester's call does not.
TEST(C2kConnect, ForcesTheCallInEitherDirection) {
  const std::string q = "10;";
  const Script identity = Step(q, {"MSS?"}, kIdentity) + Step(q, {"CONF:BSS:LEV:OCNS:VAL?"}, "-1.5");
  const Script service = Step(q, {"CINF:SOPT?"}, "SPE,1") + Step(q, {"CINF:FCH:RC?"}, "1,1");
  const struct {
    const char* name;
    bool force;
    int direction;
    std::vector<uint32_t> ticks;  // the call's start, then one per wait that is judged
    Script call;                  // from step 10 on
    bool passed;
    const char* dialed;
    int lastStep;
  } cases[] = {
      {"forced, the tester calls", true, 1, {1000, 1500, 2000},
       Step(q, {"PROC:SIGN:ACT CTM;:SIGN:STAT?"}, "IDLE") + Step(q, {"PROC:SIGN:ACT CTM;:SIGN:STAT?"}, "ALER") +
           Step(q, {"SIGN:STAT?"}, "CEST") + identity + service,
       true, "", 20},
      {"forced, the phone calls and dials", true, 0, {1000, 1500, 2000},
       Step(q, {"SIGN:STAT?"}, "ALER") + Step(q, {"SIGN:STAT?"}, "CEST") + identity + service +
           Step(q, {"CINF:DNUM?"}, "5551234"),
       true, "5551234", 20},
      {"forced, no call within the limit", true, 0, {1000, 3000, 3001},
       Step(q, {"SIGN:STAT?"}, "IDLE") + Step(q, {"SIGN:STAT?"}, "IDLE"), false, "", 11},
      {"not forced, the phone calls and dials", false, 0, {1000, 1500},
       Step(q, {"SIGN:STAT?"}, "REG") + identity + Step(q, {"SIGN:STAT?"}, "CEST") + service +
           Step(q, {"CINF:DNUM?"}, "0800123"),
       true, "0800123", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    auto p = Defaults();
    p.MaximumTime = 2;
    p.CallDirection = c.direction;
    if (c.force) p.SelectedTests |= kForceCall;
    std::memcpy(p.UseSubscriberId, "3101500123", sizeof "3101500123");
    ItemRun r(p);
    Script cell = NewCell();
    if (c.force) {
      for (auto it = cell.begin(); it != cell.end(); ++it)
        if (it->command == q + "CONF:BSS:PROP:PRT 5") {
          cell.insert(it, Tester(q + "CONF:MSS:ID '3101500123'"));
          break;
        }
    }
    ASSERT_TRUE(r.Go(cell + c.call));
    const ConnectMeas m = r.Meas();
    EXPECT_EQ(m.CallTestPassed, c.passed ? 1 : 0);
    EXPECT_EQ(m.CallTestExecuted, 1);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_STREQ(m.DialedNumber, c.dialed);
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), c.lastStep);
    if (c.force) ExpectRepeatDelay(r.h, r.item, 1000, {c.direction == 1 ? 10 : 11});
  }
}

// A frequency offset goes to the tester in Hz, a negative one too; none switches the impairment off. AWGN goes on
// with its level only when active.
TEST(C2kConnect, SendsTheFrequencyOffsetInHertz) {
  const struct {
    double kHz;
    const char* command;
    bool awgn = false;
    const char* awgnCommand = "CONF:IMP:LEV:AWGN OFF";
  } cases[] = {{0.0, "CONF:IMP:FOFF OFF"},
               {1.5, "CONF:IMP:FOFF ON;FOFF 1500.0"},
               {-0.25, "CONF:IMP:FOFF ON;FOFF -250.0", true, "CONF:IMP:LEV:AWGN ON;AWGN -3.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto p = Defaults();
    p.FrequencyOffset = c.kHz;
    p.AWGNActive = c.awgn ? 1 : 0;
    p.AWGNLevel = -3.5;
    ItemRun r(p);
    Script cell = NewCell();
    for (Exchange& e : cell) {
      if (e.command == "10;CONF:IMP:FOFF OFF") e.command = std::string("10;") + c.command;
      if (e.command == "10;CONF:IMP:LEV:AWGN OFF") e.command = std::string("10;") + c.awgnCommand;
    }
    ASSERT_TRUE(r.Go(cell + Call()));
    EXPECT_EQ(r.Meas().CallTestPassed, 1);
  }
}

// The service option line names the configured option, its radio configuration pair from the table of its rate
// set, the frame rate for the loopback options and the dialled number for a speech call from the phone; data and
// messaging options have no line.
TEST(C2kConnect, ReportsTheServiceOptionLine) {
  const struct {
    int32_t option, type1, type2, rate, direction;
    const char* line;  // null: no service line
    const char* dialed;  // null: no dialled number line
  } cases[] = {
      {0, 2, 0, 1, 1, "Connected Service Option: Loopback Service 2, Forward Radio Conf. 3, Reverse Radio Conf. 1, "
                      "Frame Rate: Half Rate", nullptr},
      {1, 0, 1, 3, 1, "Connected Service Option: Loopback Service 9, Forward Radio Conf. 2, Reverse Radio Conf. 4, "
                      "Frame Rate: Eighth Rate", nullptr},
      {6, 5, 0, 2, 1, "Connected Service Option: Loopback Service 55, Forward Radio Conf. 4, Reverse Radio Conf. 3, "
                      "Frame Rate: Quarter Rate", nullptr},
      {2, 3, 0, 0, 1, "Connected Service Option: Speech Service 1, Forward Radio Conf. 3, Reverse Radio Conf. 3",
       nullptr},
      {3, 4, 0, 0, 0, "Connected Service Option: Speech Service 3, Forward Radio Conf. 4, Reverse Radio Conf. 1",
       "Dialed Number: 0123"},
      {4, 0, 2, 0, 1, "Connected Service Option: Speech Service 17, Forward Radio Conf. 5, Reverse Radio Conf. 2",
       nullptr},
      {5, 0, 3, 0, 0, "Connected Service Option: Speech Service 0x8000, Forward Radio Conf. 5, Reverse Radio Conf. 4",
       "Dialed Number: 0123"},
      {2, 9, 0, 0, 1, "Connected Service Option: Speech Service 1, Forward Radio Conf. ---, Reverse Radio Conf. ---",
       nullptr},
      {7, 0, 0, 0, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    auto p = Defaults();
    p.CallModeIndex = c.option;
    p.RadioConfigType1 = c.type1;
    p.RadioConfigType2 = c.type2;
    p.FrameRate = c.rate;
    p.CallDirection = c.direction;
    ConnectMeas m{};
    std::strcpy(m.DialedNumber, "0123");
    SequenceHarness h;
    const int item = h.Add(Item(), BytesOf(p));
    h.Meas(item) = BytesOf(m);
    const Texts texts = kav::test::ReportTexts(h.DrawReport());
    Texts service, dialed;
    for (const std::string& t : texts) {
      if (t.rfind("Connected Service Option:", 0) == 0) service.push_back(t);
      if (t.rfind("Dialed Number:", 0) == 0) dialed.push_back(t);
    }
    EXPECT_EQ(service, c.line ? Texts{c.line} : Texts{});
    EXPECT_EQ(dialed, c.dialed ? Texts{c.dialed} : Texts{});
  }
}

// Path loss: only the phone table by shortcut gives values for the cdma2000 groups.
TEST(C2kConnect, TakesThePathLossOnlyFromTheShortcutTable) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    const auto q = PathLossRun<ConnectParams, ConnectMeas>(Defaults(), mode, NewCell() + Call(), "10;");
    EXPECT_EQ(q.AttenuationIn, mode == 2 ? 3.5 : 1.0);
  }
}

TEST(C2kConnect, DemoInventsValuesWithinTheLimits) {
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
  EXPECT_EQ(r.h.Link().PassedCount, 3);
  EXPECT_EQ(r.h.Link().MsSubscriberId, "123456789012345");
  EXPECT_EQ(r.Params().ActiveServiceOption, 1);
}

// Demo: the notice of the call is taken down once the call stands, in either direction, forced or not.
TEST(C2kConnect, DemoTakesDownTheCallNotice) {
  const struct {
    const char* name;
    bool force;
    int direction;
  } cases[] = {{"the phone calls", false, 0}, {"the tester calls", false, 1}, {"forced, the phone calls", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    p.CallDirection = c.direction;
    if (c.force) p.SelectedTests |= kForceCall;
    ItemRun r(p);
    r.h.SetDemo(true);
    ASSERT_TRUE(r.Go({}));
    const std::vector<std::string> lines = r.recorder.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "hide");
    EXPECT_EQ(r.Meas().CallTestPassed, 1);
  }
}

// The report: settings, identity and call lines; the stairway in pages of whole sequences, a bar above the floor
// only for a valid entry among the readings (a block from a longer run keeps valid entries past them).
TEST(C2kConnect, ReportAndStairwayPages) {
  auto p = Defaults();
  p.SelectedTests = kStairway;
  ConnectMeas m{};
  m.CallTestExecuted = 1;
  m.CallTestPassed = 1;
  std::strcpy(m.SubscriberId, "1234");
  std::strcpy(m.SerialNumber, "ABCD");
  m.AccessProbesStairway[0] = -20.5;
  m.AccessProbesStairwayValid[0] = 1;
  m.AccessProbesStairway[20] = -10.0;
  m.AccessProbesStairwayValid[20] = 1;
  const struct {
    const char* name;
    int probes, sequences;
    Texts subtitles;
    size_t bars;  // drawn above the floor
  } cases[] = {
      {"defaults: one page of 15 probes, entry 21 past the readings", 15, 1, {"to 15"}, 1},
      {"7 x 9: one page of 63", 7, 9, {"Access Probes 1 to 63"}, 2},
      {"15 x 15: four pages", 15, 15, {"1 to 60", "61 to 120", "121 to 180", "181 to 225"}, 2},
      {"0 probes: no graph", 0, 3, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p.AccProbesPerSequence = c.probes;
    p.AccSequencesPerAttempt = c.sequences;
    SequenceHarness h;
    const int item = h.Add(Item(), BytesOf(p));
    h.Meas(item) = BytesOf(m);
    const Texts calls = h.DrawReport();
    const Texts texts = kav::test::ReportTexts(calls);
    size_t bars = 0;
    for (const std::string& call : calls) {
      int left = 0, top = 0, width = 0, height = 0;
      char colour[7] = {};
      if (std::sscanf(call.c_str(), "fill %d %d %d %d %6s", &left, &top, &width, &height, colour) == 5 &&
          std::string(colour) == "800000" && height > 0)
        ++bars;
    }
    EXPECT_EQ(bars, c.bars);
    Texts subtitles;
    for (const std::string& t : texts)
      if (t.find("Access Probes ") != std::string::npos) subtitles.push_back(t);
    ASSERT_EQ(subtitles.size(), c.subtitles.size());
    for (size_t i = 0; i < subtitles.size(); ++i)
      EXPECT_NE(subtitles[i].find(c.subtitles[i]), std::string::npos) << subtitles[i];
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MS Identification: 1234,Serial Number: ABCD, Power Class: 0.0 dBm, Protocol Rev. 0"),
              texts.end());
  }
}

// The configuration dialog: mapped service option list, the lists and rules that follow it, defaults of the band,
// sub-dialogs that a Cancel drops, pattern edits, refusals.
TEST(C2kConnect, ConfigurationDialog) {
  ScopedDialogs host;
  {
    SCOPED_TRACE("messaging clears the forced call and shows its single list");
    auto p = Defaults();
    p.SelectedTests = kForceCall;
    p.CallDirection = 0;
    p.CallModeIndex = 6;
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetSelection(7002), 2);  // loopback 55 at position 2
      EXPECT_FALSE(s.IsEnabled(6000));
      EXPECT_EQ(s.GetSelection(6000), 1);  // loopback: the tester calls
      s.Select(7002, 9);
      EXPECT_FALSE(s.GetCheck(24003));
      EXPECT_TRUE(s.IsVisible(7024));
      EXPECT_FALSE(s.IsVisible(7012));
      EXPECT_FALSE(s.IsEnabled(19001));
      s.Select(7000, 6);
      s.Click(19000);
      EXPECT_EQ(s.GetText(7001), "243");
      EXPECT_EQ(s.GetText(7003), "98");
      s.Click(kav::IDOK);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(p);
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<ConnectParams>(block);
    EXPECT_EQ(q.CallModeIndex, 9);
    EXPECT_EQ(q.SelectedTests, 0u);
    EXPECT_EQ(q.CallDirection, 1u);
    EXPECT_EQ(q.RFChannel, 243u);
    EXPECT_EQ(q.SID, 98u);
  }
  {
    SCOPED_TRACE("test data settings: patterns by hexadecimal text, a Cancel of the main dialog drops them");
    for (bool confirm : {true, false}) {
      auto p = Defaults();
      p.CallModeIndex = 7;
      p.Sch[0].Data.ReverseMuxPdus = 3;
      host->QueueDialog([confirm](kav::dlg::DialogSession& s) {
        EXPECT_TRUE(s.IsVisible(7023));
        EXPECT_TRUE(s.IsEnabled(19001));
        s.Click(19001);
        if (confirm) s.Click(kav::IDOK);
        else s.Click(kav::IDCANCEL);
        return s.Result();
      });
      host->QueueDialog([](kav::dlg::DialogSession& s) {
        EXPECT_EQ(s.GetText(9043), "A5");
        EXPECT_FALSE(s.IsEnabled(19024));
        EXPECT_EQ(s.GetSelection(19024), 3);  // a count of 3 shows the last entry
        s.SetText(9043, "1");
        s.SetText(9043, "1G");
        EXPECT_EQ(s.GetText(9043), "1");  // the G goes back
        s.SetText(9032, "g5");
        EXPECT_EQ(s.GetText(9032), "A5");  // what is no number goes back
        s.SetText(9032, "3C");
        s.SetText(9032, "");  // an emptied pattern keeps what the block holds
        s.SetText(19006, "a5");
        s.SetCheck(19014, true);
        EXPECT_TRUE(s.IsEnabled(19024));
        // Both supplemental channels, each period its own value, so that a control bound to a neighbour shows.
        s.SetCheck(19020, true);
        for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
                 {9037, "11"}, {9038, "12"}, {9039, "13"}, {9040, "14"}, {9044, "21"}, {9045, "22"}, {9046, "23"},
                 {9047, "24"}, {19005, "31"}, {9035, "32"}, {19019, "41"}, {9042, "42"}})
          s.SetText(id, text);
        // Pattern generation: the reverse side fixed, the forward side left random.
        for (int id : {19007, 19017}) s.Select(id, 1);
        s.Click(kav::IDOK);
        return s.Result();
      });
      std::vector<uint8_t> block = BytesOf(p);
      Item().Item()->ConfigureTest(block.data());
      const auto q = BlockAs<ConnectParams>(block);
      EXPECT_EQ(q.Fch.ForwardPattern, confirm ? 1 : 165);
      EXPECT_EQ(q.Fch.ReversePattern, 165);
      EXPECT_EQ(q.Sch[0].Data.ForwardPattern, 165);
      EXPECT_EQ(q.Sch[0].ForwardEnable, confirm ? 1 : 0);
      EXPECT_EQ(q.Sch[0].Data.ReverseMuxPdus, confirm ? 8 : 3);
      if (confirm) {
        EXPECT_EQ(q.Sch[0].Data.ForwardTxOnPeriod, 11);
        EXPECT_EQ(q.Sch[0].Data.ReverseTxOnPeriod, 12);
        EXPECT_EQ(q.Sch[0].Data.ForwardTxOffPeriod, 13);
        EXPECT_EQ(q.Sch[0].Data.ReverseTxOffPeriod, 14);
        EXPECT_EQ(q.Sch[1].Data.ForwardTxOnPeriod, 21);
        EXPECT_EQ(q.Sch[1].Data.ReverseTxOnPeriod, 22);
        EXPECT_EQ(q.Sch[1].Data.ForwardTxOffPeriod, 23);
        EXPECT_EQ(q.Sch[1].Data.ReverseTxOffPeriod, 24);
        EXPECT_EQ(q.Sch[0].Data.ForwardCircularBufferFrames, 31);
        EXPECT_EQ(q.Sch[0].Data.ReverseCircularBufferFrames, 32);
        EXPECT_EQ(q.Sch[1].Data.ForwardCircularBufferFrames, 41);
        EXPECT_EQ(q.Sch[1].Data.ReverseCircularBufferFrames, 42);
        for (int n = 0; n < 2; ++n) {
          EXPECT_EQ(q.Sch[n].Data.ForwardPatternGeneration, 0) << n;
          EXPECT_EQ(q.Sch[n].Data.ReversePatternGeneration, 1) << n;
        }
      }
    }
  }
  {
    SCOPED_TRACE("packet data: addresses and the channel rule");
    auto p = Defaults();
    p.CallModeIndex = 8;
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.Click(19001);
      s.Click(kav::IDOK);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetText(19028), "192.168.1.1");
      EXPECT_EQ(s.GetText(19029), "192.168.1.2");
      EXPECT_FALSE(s.IsEnabled(19021));
      s.SetCheck(19020, true);
      EXPECT_TRUE(s.IsEnabled(19021));
      EXPECT_FALSE(s.IsEnabled(19023));
      s.SetText(19028, "192.168.1.7");
      s.Click(kav::IDOK);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(p);
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<ConnectParams>(block);
    EXPECT_EQ(q.MSIP[3], 7);
    EXPECT_EQ(q.PacketSch[1].ForwardEnable, 1);
  }
  {
    SCOPED_TRACE("refusals: a channel out of range");
    auto p = Defaults();
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      s.SetText(7001, "0");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(p);
    Item().Item()->ConfigureTest(block.data());
    EXPECT_EQ(BlockAs<ConnectParams>(block).RFChannel, 283u);
  }
  // The identity is sent, between quotes, only when the call is forced: digits then; unforced any text is kept
  // but one that would break a quoted command open.
  const struct {
    const char* name;
    bool force;
    const char* id;
    const char* refusal;  // null: stored
  } identities[] = {
      {"forced, digits", true, "3101500123", nullptr},
      {"forced, not digits", true, "12AB", "The mobile ID to force the call may hold digits only !"},
      {"forced, a quote", true, "12'3", "The mobile ID to force the call may hold digits only !"},
      {"unforced, not digits", false, "IMSI 12AB", nullptr},
      {"unforced, a ';'", false, "12;3", "The mobile ID must not hold quotes, ';' or line breaks !"},
      {"unforced, a quote", false, "12\"3", "The mobile ID must not hold quotes, ';' or line breaks !"},
  };
  for (const auto& c : identities) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    host->QueueDialog([&c](kav::dlg::DialogSession& s) {
      s.SetCheck(24003, c.force);
      s.SetText(7021, c.id);
      s.Click(kav::IDOK);
      if (c.refusal == nullptr) {
        EXPECT_TRUE(s.Ended());
      } else {
        EXPECT_FALSE(s.Ended());
        EXPECT_EQ(s.LastError(), c.refusal);
        s.Click(kav::IDCANCEL);
      }
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(p);
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<ConnectParams>(block);
    EXPECT_STREQ(q.UseSubscriberId, c.refusal == nullptr ? c.id : "000000000001");
    EXPECT_EQ((q.SelectedTests & kForceCall) != 0, c.refusal == nullptr && c.force);
  }
}

TEST(C2kConnect, OperatorPrompts) {
  {
    SCOPED_TRACE("messaging: the operator's No fails the call");
    auto p = Defaults();
    p.CallModeIndex = 9;
    ItemRun r(p);
    r.h.Dialogs().QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "User Input");
      EXPECT_EQ(s.GetText(kav::IDOK), "Yes");
      s.Click(kav::IDCANCEL);
      return s.Result();
    });
    Script cell = NewCell();
    // Messaging: the service class alone in step 3 (its last three commands before the seven of steps 4 and 5).
    cell[cell.size() - 10] = Tester("10;CONF:SCON:SCL1:SERV WMT");
    cell.erase(cell.end() - 9, cell.end() - 7);
    const std::string q = "10;";
    ASSERT_TRUE(r.Go(cell + Step(q, {"SIGN:STAT?"}, "REG") + Step(q, {"MSS?"}, kIdentity) +
                     Step(q, {"CONF:BSS:LEV:OCNS:VAL?"}, "NAN") + Step(q, {"PROC:SIGN:ACT SMES;*OPC?"}, "1")));
    EXPECT_EQ(r.Meas().CallTestPassed, 0);
    EXPECT_EQ(r.Meas().CallTestExecuted, 1);
    EXPECT_EQ(r.Meas().OCNSMeasured, 0);  // "NAN" is no level
    EXPECT_EQ(r.h.Link().FailedCount, 1);
  }
  {
    SCOPED_TRACE("user input: the operator's channel, SID and NID");
    auto p = Defaults();
    p.UserInputActive = 1;
    ItemRun r(p);
    r.h.Dialogs().QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.GetText(7001), "283");
      s.SetText(7003, "0");  // SID from 1 here
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(7003, "5");
      s.SetText(7001, "300");
      s.Click(kav::IDOK);
      return s.Result();
    });
    Script script = NewCell() + Call();
    for (Exchange& e : script) {
      if (e.command == "10;CONF:BSS:CHAN 283") e.command = "10;CONF:BSS:CHAN 300";
      if (e.command == "10;CONF:NETW:SYST:SID 1") e.command = "10;CONF:NETW:SYST:SID 5";
    }
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Params().RFChannel, 300u);
  }
}

}  // namespace
