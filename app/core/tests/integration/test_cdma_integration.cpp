// Whole cdma2000 runs against the simulated tester through the real sequencer: call setup, band-class handoff and
// release; the FER test set and the call test set on the call; the receiver tests with their generator or analyzer
// on auxiliary GPIB ports; the counters, blocks, report and transcript.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "C2kConnectBlocks.h"
#include "C2kHandoverBlocks.h"
#include "C2kRxSpurBlocks.h"
#include "C2kSingleToneBlocks.h"
#include "C2kSuiteBlocks.h"
#include "RunFixture.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace {

using runfix::BlockAs;

std::string Cell(const std::string& text) { return "tester CDMA2KCellMS_Sig " + text; }
std::string Pcs(const std::string& text) { return "tester CDMA2KPCSMS_Sig " + text; }
std::string Genix(const std::string& text) { return "Genix - " + text; }
std::string Lumx(const std::string& text) { return "Lumx - " + text; }

class CdmaRun : public runfix::RunFixture {
protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Prepare("kav_cdma_run")); }
  // The cell, registration and call of cdma-call.scn, then the given files; each auxiliary instrument is served
  // on a port of its own and configured, by its name, on the auxiliary GPIB ports in turn.
  void StartTester(const std::vector<const char*>& more, const std::vector<const char*>& devices = {}) {
    std::vector<std::string> files{"cdma-call.scn"};
    files.insert(files.end(), more.begin(), more.end());
    // One bus address per instrument from 5 up, each port named after its instrument.
    std::vector<runfix::AuxPort> ports;
    for (size_t k = 0; k < devices.size(); ++k)
      ports.push_back({devices[k], devices[k], static_cast<uint16_t>(5 + k)});
    ASSERT_NO_FATAL_FAILURE(StartSimOn(files, DeviceArgs(ports)));
    ASSERT_NO_FATAL_FAILURE(UseGpibWithPorts(ports));
  }
  // No query went unanswered and nothing was refused.
  void ExpectEveryCommandKnown() {
    for (const std::string& line : Transcript()) {
      EXPECT_EQ(line.find("!! unknown"), std::string::npos) << line;
      EXPECT_EQ(line.find("!! reject"), std::string::npos) << line;
    }
  }
  // The call setup's identity from "MSS?": IMSI and the ESN as the phone reports it, in the block and on the link.
  void ExpectIdentity(size_t connectAt) {
    const auto m = BlockAs<c2kconnect::ConnectMeas>(app_.document->measBlocks[connectAt]);
    EXPECT_STREQ(m.SubscriberId, "310260123456789");
    EXPECT_STREQ(m.SerialNumber, "9F1A2B3C");
    EXPECT_EQ(m.MSProtocolRevision, 6);
    EXPECT_EQ(m.MobileCountryCode, 310);
    EXPECT_DOUBLE_EQ(m.PowerClass, 23.0);
    EXPECT_EQ(m.CallTestExecuted, 1);
    EXPECT_EQ(m.CallTestPassed, 1);
    EXPECT_EQ(m.OCNSMeasured, 1);
    EXPECT_DOUBLE_EQ(m.OCNSLevel, -1.7);
    EXPECT_EQ(app_.link->MsSubscriberId, "310260123456789");
    EXPECT_EQ(app_.link->MsSerialNumber, "9F1A2B3C");
  }
};

// The call comes up on band class 0 the way cdma-call.scn answers: signalling on, registration, the identity, the
// call to the phone (alerting, then established), its service option and radio configuration.
const std::vector<std::vector<std::string>> kCallSetup = {
    {"tester - !! assigned 26 CDMA2KCellMS_Sig"},
    {Cell(">> 26;INP:STAT RF2"), Cell(">> 26;OUTP:STAT RF2")},
    {Cell(">> 26;CONF:NETW:STAN USC")},
    {Cell(">> 26;CONF:BSS:CHAN 283")},
    {Cell(">> 26;PROC:SIGN:ACT SON;*OPC?")},
    {Cell(">> 26;SIGN:STAT?"), Cell("<< REG")},
    {Cell(">> 26;MSS?"), Cell("<< 6,\"310\",\"310260123456789\",\"9F1A2B3C\",23.0")},
    {Cell(">> 26;PROC:SIGN:ACT CTM;*OPC?")},
    {Cell(">> 26;SIGN:STAT?"), Cell("<< ALER")},
    {Cell(">> 26;SIGN:STAT?"), Cell("<< CEST")},
    {Cell(">> 26;CINF:SOPT?"), Cell("<< SPE,1")},
    {Cell(">> 26;CINF:FCH:RC?"), Cell("<< 1,1")}};

// ---------------------------------------------------------------- call, handoff, release

struct HandoffCase {
  const char* name;
  bool fallback;
  const char* target;    // the handoff target command as the tester receives it
  const char* testName;  // the handoff's report line
  // The release after the handoff: the lines of the transcript after the release order. The signalling off that
  // ends the run has no answer to wait for: the run may end before the simulator notes it.
  std::vector<std::vector<std::string>> release;
};

class CdmaRunHandoff : public CdmaRun, public ::testing::WithParamInterface<HandoffCase> {};

// Call on BC0, handoff to BC1 (the PCS group), release by the tester with the resources freed: three verdicts, all
// passed. Without fallback the call is released on PCS and the PCS signalling goes off; with fallback the PCS
// signalling ends with the release, the phone is back on the cellular group, and that group is switched off.
TEST_P(CdmaRunHandoff, CallHandoffToPcsAndRelease) {
  const HandoffCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartTester({"run-cdma-handoff.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"C2kConnect.so", "CDMA 2000 Call Setup"},
                                    {"C2kHandover.so", "CDMA 2000 Handoff"},
                                    {"C2kHangup.so", "CDMA 2000 Call Release"}}));
  auto* handoff = reinterpret_cast<c2khandover::HandoverParams*>(app_.sequenceParams[2].data());
  handoff->HandoffTarget = 3;  // BC1 (North American PCS), channel 150 by default
  handoff->WithFallback = c.fallback ? 1 : 0;
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 3);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  // The release freed the tester: no group is current, and no way back is left over.
  EXPECT_EQ(link.CurrentSecAddress, 0);
  EXPECT_FALSE(link.SystemSwitched);
  ExpectIdentity(1);

  const auto h = BlockAs<c2khandover::HandoverMeas>(app_.document->measBlocks[2]);
  EXPECT_EQ(h.HandoffExecuted, 1);
  EXPECT_EQ(h.HandoffPassed, 1);
  EXPECT_EQ(h.OCNSMeasured, 1);
  EXPECT_DOUBLE_EQ(h.OCNSLevel, -2.3);
  EXPECT_EQ(h.ActiveServiceOptionKnown, 1);

  ExpectEveryCommandKnown();
  std::vector<std::vector<std::string>> wanted = kCallSetup;
  const std::vector<std::vector<std::string>> handover = {
      // The call is checked on its own group, the target configured on the PCS group before the order.
      {Cell(">> 26;INP:STAT?"), Cell("<< RF2")},
      {Cell(">> 26;SIGN:STAT?"), Cell("<< CEST")},
      {Pcs(">> 28;CONF:BSS:CHAN 150"), Pcs(">> 28;CONF:BSS:PROP:PNOF 0"), Pcs(">> 28;CONF:BSS:POW:CDMA -70.0")},
      {Pcs(">> 28;CONF:BSS:LEV:OCNS:VAL?"), Pcs("<< -2.3")},
      {Pcs(">> 28;CONF:NETW:STAN NAPC"), Pcs(">> 28;INP:STAT RF2"), Pcs(">> 28;OUTP:STAT RF2")},
      {Cell(std::string(">> 26;CONF:HAND:TARG ") + c.target), Cell(">> 26;PROC:SIGN:ACT HAND;*OPC?")},
      // The call on PCS comes up at the second poll.
      {Pcs(">> 28;SIGN:STAT?"), Pcs("<< SYNC"), Pcs(">> 28;SIGN:STAT?"), Pcs("<< CEST")},
      {Pcs(">> 28;CINF:SOPT?"), Pcs("<< SPE,1"), Pcs(">> 28;CINF:FCH:RC?"), Pcs("<< 1,1")},
      {Pcs(">> 28;SIGN:STAT?"), Pcs("<< CEST"), Pcs(">> 28;CINF:SOPT?")},
      {Pcs(">> 28;CINF:FCH:RC?"), Pcs("<< 1,1")},
      {Pcs(">> 28;SIGN:STAT?"), Pcs("<< CEST"), Pcs(">> 28;PROC:SIGN:ACT CREL")}};
  wanted.insert(wanted.end(), handover.begin(), handover.end());
  wanted.insert(wanted.end(), c.release.begin(), c.release.end());
  ExpectInOrder(wanted);

  ExpectInReport({{"RF Channel 283, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB,Sync Ch. "
                   "Level -16.0 dB, OCNS -1.7 dB"},
                  {"Connected Service Option: Speech Service 1, Forward Radio Conf. 1, Reverse Radio Conf. 1"},
                  {"MS Identification: 310260123456789,Serial Number: 9F1A2B3C, Power Class: 23.0 dBm, Protocol Rev. 6"},
                  {"Call to Mobile:"},
                  {"passed"},
                  {"RF Channel 150, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB,Sync Ch. "
                   "Level -16.0 dB, OCNS -2.3 dB"},
                  {"Connected Service Option: Speech Service 1, Forward Radio Conf. 1, Reverse Radio Conf. 1"},
                  {c.testName, "passed"},
                  {"Call Release Test:", "passed"}});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CdmaRunHandoff,
    ::testing::Values(
        HandoffCase{"WithoutFallback",
                    false,
                    "'CDMA2KPCSMS'",
                    "Handoff to BC1 (North American PCS):",
                    {{Pcs(">> 28;SIGN:STAT?"), Pcs("<< REG")}}},
        HandoffCase{"WithFallback",
                    true,
                    "'CDMA2KPCSMSFallback'",
                    "Handoff to BC1 (North American PCS) with Fallback:",
                    {{Pcs(">> 28;SIGN:STAT?"), Pcs("<< SOFF")},
                     {Cell(">> 26;SIGN:STAT?"), Cell("<< REG")}}}),
    [](const ::testing::TestParamInfo<HandoffCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- FER test set and call test set

// On the BC0 call the FER test set and the call test set with their defaults (selection 0x1E9FF: FER, modulation,
// gated power, minimum and maximum power, open loop time response): every judged value passes, and the release
// ends the call.
TEST_F(CdmaRun, FerAndCallTestSetsWithDefaults) {
  ASSERT_NO_FATAL_FAILURE(StartTester({"run-cdma-testset.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"C2kConnect.so", "CDMA 2000 Call Setup"},
                                    {"C2kFer.so", "CDMA 2000 FER Testset"},
                                    {"C2kSuite.so", "CDMA 2000 Call Testset"},
                                    {"C2kHangup.so", "CDMA 2000 Call Release"}}));
  ASSERT_EQ(reinterpret_cast<const c2ksuite::C2kSuiteParams*>(app_.sequenceParams[3].data())->SelectedTests,
            0x1E9FFu);
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  // The call; the FER test set's FER; of the call test set its FER, eleven modulation verdicts (EVM and
  // magnitude and phase error twice each), gated power, minimum and maximum power and four time-response steps;
  // the release.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 22);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  EXPECT_EQ(link.CurrentSecAddress, 0);
  ExpectIdentity(1);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 5u);
  {
    // The FER record of the FER test set: the rate, passed, executed; the OCNS level of the call.
    const Block& fer = doc.measBlocks[2];
    ASSERT_GE(fer.size(), 32u);
    double rate = 0;
    double ocns = 0;
    std::memcpy(&rate, fer.data(), sizeof rate);
    std::memcpy(&ocns, fer.data() + 16, sizeof ocns);
    EXPECT_DOUBLE_EQ(rate, 0.20);
    EXPECT_EQ(fer[8], 1);
    EXPECT_EQ(fer[9], 1);
    EXPECT_DOUBLE_EQ(ocns, -1.7);
    EXPECT_EQ(fer[24], 1);
  }
  {
    const auto m = BlockAs<c2ksuite::C2kSuiteMeas>(doc.measBlocks[3]);
    EXPECT_DOUBLE_EQ(m.Fer, 0.05);
    EXPECT_EQ(m.FerPassed, 1);
    // The maxima (the default measurement mode) of the modulation answer.
    EXPECT_DOUBLE_EQ(m.EvmPeak, 12.5);
    EXPECT_DOUBLE_EQ(m.EvmRms, 6.2);
    EXPECT_DOUBLE_EQ(m.MagnitudeErrorPeak, 9.8);
    EXPECT_DOUBLE_EQ(m.MagnitudeErrorRms, 4.1);
    EXPECT_DOUBLE_EQ(m.PeakPhaseError, 7.5);
    EXPECT_DOUBLE_EQ(m.RmsPhaseError, 3.2);
    EXPECT_DOUBLE_EQ(m.CarrierFeedthru, -35.0);
    EXPECT_DOUBLE_EQ(m.IqImbalance, -40.0);
    EXPECT_DOUBLE_EQ(m.CarrierFrequencyError, 45.0);
    EXPECT_DOUBLE_EQ(m.TimingError, 0.12);
    EXPECT_DOUBLE_EQ(m.WaveformQuality, 0.985);
    EXPECT_EQ(m.WaveformQualityPassed, 1);
    EXPECT_EQ(m.GatedPassed, 1);
    EXPECT_DOUBLE_EQ(m.MinimumPower, -62.5);
    EXPECT_EQ(m.MinimumPowerPassed, 1);
    EXPECT_DOUBLE_EQ(m.MaximumPower, 24.8);
    EXPECT_EQ(m.MaximumPowerPassed, 1);
    for (size_t k = 0; k < 8; k += 2) {
      EXPECT_EQ(m.TimeResponse[k], 1) << k;
      EXPECT_EQ(m.TimeResponse[k + 1], 1) << k;
    }
    // Not selected: neither run nor counted.
    EXPECT_EQ(m.AcpExecuted, 0);
    EXPECT_EQ(m.CdpExecuted, 0);
    EXPECT_EQ(m.OpenLoopPower1Executed, 0);
  }

  ExpectEveryCommandKnown();
  std::vector<std::vector<std::string>> wanted = kCallSetup;
  const std::vector<std::vector<std::string>> measurements = {
      // FER test set: the call holds the values, so every set step is passed over.
      {Cell(">> 26;INP:STAT?")},
      {Cell(">> 26;SIGN:STAT?"), Cell("<< CEST"), Cell(">> 26;PROC:BSS:CHAN?"), Cell("<< 283"),
       Cell(">> 26;PROC:BSS:CHAN:FFCH?"), Cell("<< 8"), Cell(">> 26;PROC:BSS:FROF:FFCH?"), Cell("<< 0"),
       Cell(">> 26;PROC:BSS:PROP:PNOF?"), Cell("<< 0"), Cell(">> 26;PROC:BSS:FROF:FFCH?"), Cell("<< 0"),
       Cell(">> 26;CONF:NETW:STAN?"), Cell("<< USC")},
      {Cell(">> 26;CONF:RXQ:FER:FSSC:TSET T1")},
      {Cell(">> 26;CONF:RXQ:FER:FCH:LIM:TSET1:MFER 0.50"), Cell(">> 26;CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 95.0"),
       Cell(">> 26;READ:RXQ:FER:FCH?"), Cell("<< 0.20,100,0.5,95")},
      // Call test set.
      {Cell(">> 26;CONF:ALL:ENV:ENAB OFF"), Cell(">> 26;INP:STAT?")},
      {Cell(">> 26;CINF:FCH:RC?"), Cell("<< 1,1")},
      {Cell(">> 26;CONF:SCON:SCL1:SERV?;:CONF:SCON:SCL1:LOOP:SOPT?"), Cell("<< SPE;S02D")},
      {Cell(">> 26;CONF:OVER:CQU:CAMM:LIM:MFER 0.10"), Cell(">> 26;CONF:OVER:CQU:CAMM:LIM:CLEV 95.0"),
       Cell(">> 26;READ:SCAL:OVER:CQU?"), Cell("<< 0,0.05")},
      {Cell(">> 26;CONF:MOD:OVER:CONT 10,SING,NONE,NONE"), Cell(">> 26;READ:SCAL:MOD:OVER?")},
      {Cell(">> 26;READ:SCAL:POW:GOUT?"), Cell("<< 0,OK")},
      {Cell(">> 26;CONF:BSS:PCB ADOW")},
      {Cell(">> 26;READ:NPOW?"), Cell("<< 0,OK,0,-62.5")},
      {Cell(">> 26;CONF:BSS:PCB AUP")},
      {Cell(">> 26;READ:NPOW?"), Cell("<< 0,OK,0,24.8")},
      {Cell(">> 26;CONF:POW:OLTR:IBSP -60.0"), Cell(">> 26;CONF:POW:OLTR:PSD UP")},
      {Cell(">> 26;READ:POW:OLTR?"), Cell("<< 0,0,0,MATC")},
      {Cell(">> 26;CONF:POW:OLTR:IBSP -80.0"), Cell(">> 26;CONF:POW:OLTR:PSD UP")},
      {Cell(">> 26;READ:POW:OLTR?"), Cell("<< 0,0,0,MATC"), Cell(">> 26;ABOR:POW:OLTR")},
      {Cell(">> 26;TRIG:SOUR INT")},
      // Release.
      {Cell(">> 26;SIGN:STAT?"), Cell("<< CEST"), Cell(">> 26;PROC:SIGN:ACT CREL")},
      {Cell(">> 26;SIGN:STAT?"), Cell("<< REG")}};
  wanted.insert(wanted.end(), measurements.begin(), measurements.end());
  ExpectInOrder(wanted);
  // The time response's curves are not selected: no array is fetched.
  const std::vector<std::string> transcript = Transcript();
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), Cell(">> 26;FETC:ARR:POW:OLTR?")), 0);
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), Cell(">> 26;READ:POW:OLTR?")), 4);

  ExpectInReport({{"Call to Mobile:"},
                  {"passed"},
                  {"RF Channel 283, RF Level -70.0 dBm, Traffic Channel 8, Traffic Level -14.0dB,Pilot Level -7.0 dBm"},
                  {"Frame Offset 0, PN Offset 0, Attenuation (In/Out) 0.0 / 0.0"},
                  {"TCH Demodulation FER:"},
                  {"Call Release Test:", "passed"}});
}

// ---------------------------------------------------------------- receiver tests with auxiliary instruments

struct DesenseCase {
  const char* name;
  double rfLevel;
  const char* level;   // as the FER set-up sends it
  const char* answer;  // the tester's FER answer at that level
  double fer;
  uint8_t passed, executed;
  int passedCount, failedCount, nanCount;
  const char* value;   // as the report shows the FER
  const char* counts;  // the test end's report line
};

class CdmaRunDesense : public CdmaRun, public ::testing::WithParamInterface<DesenseCase> {};

// Call, single tone desensitisation with the generator "Genix" on an auxiliary GPIB port, test end: the tone goes
// 900 kHz above the 878.49 MHz carrier at -30 dBm behind 16.8 dB, and the FER the tester reports follows the
// forward power the item set. A FER at the limit passes; "NAN" is an invalid result, neither passed nor failed.
TEST_P(CdmaRunDesense, SingleToneWithTheGeneratorOnTheCall) {
  const DesenseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartTester({"run-cdma-rx-desense.scn"}, {"Genix"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"C2kConnect.so", "CDMA 2000 Call Setup"},
                                    {"C2kSingleTone.so", "CDMA 2000 1-Tone Desensitization"},
                                    {"EndOfTest.so", "Test End"}}));
  auto* tone = reinterpret_cast<c2ksingletone::SingleToneParams*>(app_.sequenceParams[2].data());
  tone->RfLevel = c.rfLevel;
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  // The call and the FER.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), c.passedCount);
  EXPECT_EQ(link.FailedCount.load(), c.failedCount);
  EXPECT_EQ(link.NanCount.load(), c.nanCount);
  ExpectIdentity(1);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 4u);
  // The run fills the connector, the band class and the carrier of the tone.
  const auto p = BlockAs<c2ksingletone::SingleToneParams>(doc.paramBlocks[2]);
  EXPECT_EQ(p.Connector, 1);
  EXPECT_EQ(p.BandClass, 0);
  EXPECT_NEAR(p.CwFrequency, 878.49, 1e-9);
  const auto m = BlockAs<c2ksingletone::SingleToneMeas>(doc.measBlocks[2]);
  EXPECT_DOUBLE_EQ(m.Fer, c.fer);
  EXPECT_EQ(m.FerPassed, c.passed);
  EXPECT_EQ(m.FerExecuted, c.executed);
  // The tester's OCNS answer is awaited, not kept.
  EXPECT_EQ(m.OcnsLevelMeasured, 0);

  ExpectEveryCommandKnown();
  std::vector<std::vector<std::string>> wanted = kCallSetup;
  const std::vector<std::vector<std::string>> measurement = {
      {Cell(">> 26;INP:STAT?"), Cell("<< RF2")},
      // The call holds the item's values: every set command is passed over.
      {Cell(">> 26;SIGN:STAT?"), Cell("<< CEST"), Cell(">> 26;PROC:BSS:CHAN?"), Cell("<< 283"),
       Cell(">> 26;PROC:BSS:CHAN:FFCH?"), Cell("<< 8"), Cell(">> 26;PROC:BSS:FROF:FFCH?"), Cell("<< 0"),
       Cell(">> 26;PROC:BSS:PROP:PNOF?"), Cell("<< 0"), Cell(">> 26;PROC:BSS:FROF:FFCH?"), Cell("<< 0"),
       Cell(">> 26;SENS:CORR:LOSS:INP2 6.8"), Cell(">> 26;SENS:CORR:LOSS:OUTP2 6.8"),
       Cell(">> 26;CONF:BSS:LEV:OCNS:ENAB ON"), Cell(">> 26;CONF:BSS:LEV:OCNS:VAL?"), Cell("<< -1.7"),
       Cell(">> 26;CONF:NETW:STAN?"), Cell("<< USC")},
      {Genix(">> SOUR:FREQ 879.39000 MHz"), Genix(">> POW -13.20"), Genix(">> OUTP ON"), Genix(">> *OPC?"),
       Genix("<< 1")},
      {Cell(">> 26;CONF:RXQ:FER:FSSC:TSET T1"), Cell(">> 26;CONF:RXQ:FER:FSSC:TSET1:ENV:ENAB ON"),
       Cell(std::string(">> 26;CONF:RXQ:FER:FSSC:CONT:TSET1:POW:CDMA ") + c.level),
       Cell(">> 26;CONF:RXQ:FER:FSSC:CONT:TSET1:LEV -7.0,-15.6,-13.5"),
       Cell(">> 26;CONF:RXQ:FER:FCH:CONT:TSET1:FRAM 100"),
       Cell(">> 26;CONF:RXQ:FER:FCH:CONT:TSET1:REP SING,CLEX,NONE"),
       Cell(">> 26;CONF:RXQ:FER:FCH:LIM:TSET1:MFER 1.00"), Cell(">> 26;CONF:RXQ:FER:FCH:LIM:TSET1:CLEV 95.0"),
       Cell(">> 26;READ:RXQ:FER:FCH?"), Cell(std::string("<< ") + c.answer)}};
  wanted.insert(wanted.end(), measurement.begin(), measurement.end());
  ExpectInOrder(wanted);
  // The generator on its own: reset as the item starts (on its own connection, so its place among the tester's
  // lines is not fixed), then the tone, set once.
  std::vector<std::string> generator;
  for (const std::string& line : Transcript())
    if (line.rfind("Genix ", 0) == 0) generator.push_back(line);
  EXPECT_EQ(generator, (std::vector<std::string>{Genix(">> *rst"), Genix(">> SOUR:FREQ 879.39000 MHz"),
                                                 Genix(">> POW -13.20"), Genix(">> OUTP ON"), Genix(">> *OPC?"),
                                                 Genix("<< 1")}));

  ExpectInReport({{"Call to Mobile:"},
                  {"passed"},
                  {"RF Channel 283, RF Level " + kav::Format("%3.1f", c.rfLevel) +
                       " dBm, Traffic Channel 8, Traffic Level -15.6dB,Pilot Level -7.0 dB",
                   "Frame Offset 0, PN Offset 0, Attenuation (In/Out) 6.8 / 6.8",
                   "CW Offset: 900.00 kHz, CW Level: -30.00 dBm, CW Pathloss 16.80 dB"},
                  {"CDMA2000  Single Tone Desensitization   FER: ", "(100 Frames)", "1.00 %", c.value},
                  {c.counts}});
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CdmaRunDesense,
    ::testing::Values(
        DesenseCase{"Defaults", -101.0, "-101.0", "0.40,PASS", 0.40, 1, 1, 2, 0, 0, "0.40 %",
                    "2 Tests passed / 0 Tests failed"},
        DesenseCase{"AtTheLimit", -98.0, "-98.0", "1.00,PASS", 1.00, 1, 1, 2, 0, 0, "1.00 %",
                    "2 Tests passed / 0 Tests failed"},
        DesenseCase{"OverTheLimit", -105.0, "-105.0", "2.50,FAIL", 2.50, 0, 1, 1, 1, 0, "2.50 %",
                    "1 Tests passed / 1 Tests failed"},
        DesenseCase{"Nan", -110.0, "-110.0", "NAN,NAN", kav::kNoNumber, 0, 0xFF, 1, 0, 1, "NAN",
                    "1 Tests passed / 0 failed / 1 with NAN"}),
    [](const ::testing::TestParamInfo<DesenseCase>& info) { return std::string(info.param.name); });

struct RxSpurCase {
  const char* name;
  std::vector<const char*> scenarios;  // after cdma-call.scn
  const char* rxLevel;                 // the analyzer's answers at the receive band's peak
  const char* rxFrequency;
  const char* txLevel;  // and at the transmit band's
  const char* txFrequency;
  double rxMax, rxAt, txMax, txAt;
  uint8_t rxPassed, txPassed;
  int passedCount, failedCount;
  const char* rxCondition;  // the report's conditions and values
  const char* rxValue;
  const char* txCondition;
  const char* txValue;
  const char* counts;
};

class CdmaRunRxSpur : public CdmaRun, public ::testing::WithParamInterface<RxSpurCase> {};

// Call, receiver spurious emissions with the analyzer "Lumx" on an auxiliary GPIB port, test end: the item talks to
// the analyzer only, one sweep over each band with a peak search, each peak judged against its band's limit
// inclusively. A level the analyzer cannot read is judged as 0 dBm and fails the band; it shows as no number.
TEST_P(CdmaRunRxSpur, BothBandsWithTheAnalyzer) {
  const RxSpurCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartTester(c.scenarios, {"Lumx"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"C2kConnect.so", "CDMA 2000 Call Setup"},
                                    {"C2kRxSpur.so", "CDMA 2000 RX Spurious Emissions 1"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  // The call and the two bands.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), c.passedCount);
  EXPECT_EQ(link.FailedCount.load(), c.failedCount);
  EXPECT_EQ(link.NanCount.load(), 0);
  ExpectIdentity(1);

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 4u);
  const auto m = BlockAs<c2krxspur::RxSpurMeas>(doc.measBlocks[2]);
  EXPECT_DOUBLE_EQ(m.MaxRxSpurious, c.rxMax);
  EXPECT_DOUBLE_EQ(m.MaxRxSpuriousFrequency, c.rxAt);
  EXPECT_EQ(m.RxLimitPassed, c.rxPassed);
  EXPECT_EQ(m.RxSpuriousExecuted, 1);
  EXPECT_DOUBLE_EQ(m.MaxTxSpurious, c.txMax);
  EXPECT_DOUBLE_EQ(m.MaxTxSpuriousFrequency, c.txAt);
  EXPECT_EQ(m.TxLimitPassed, c.txPassed);
  EXPECT_EQ(m.TxSpuriousExecuted, 1);

  ExpectEveryCommandKnown();
  std::vector<std::vector<std::string>> wanted = kCallSetup;
  const std::vector<std::vector<std::string>> measurement = {
      {Lumx(">> *rst"), Lumx(">> rosc:sour int"), Lumx(">> syst:disp:upd on"), Lumx(">> input:att 0 dB"),
       Lumx(">> swe:poin 1001"), Lumx(">> swe:time 1s"), Lumx(">> det:func rms"), Lumx(">> inp:coup dc"),
       Lumx(">> init:cont off"), Lumx(">> display:trace1:y:rlevel:offset 0.8 dB"),
       Lumx(">> display:trace:y:rlevel -50 dBm")},
      {Lumx(">> freq:star 869.02500 MHz"), Lumx(">> freq:stop 891.49100 MHz"), Lumx(">> bwidth:res 1.00000 MHz"),
       Lumx(">> init;*wai"), Lumx(">> calc1:mark1:max"), Lumx(">> calc1:mark1:y?"),
       Lumx(std::string("<< ") + c.rxLevel), Lumx(">> calc1:mark1:x?"), Lumx(std::string("<< ") + c.rxFrequency)},
      // The transmit band keeps the receive band's reference offset.
      {Lumx(">> freq:star 824.02500 MHz"), Lumx(">> freq:stop 848.98500 MHz"), Lumx(">> bwidth:res 1.00000 MHz"),
       Lumx(">> init;*wai"), Lumx(">> calc1:mark1:max"), Lumx(">> calc1:mark1:y?"),
       Lumx(std::string("<< ") + c.txLevel), Lumx(">> calc1:mark1:x?"), Lumx(std::string("<< ") + c.txFrequency)}};
  wanted.insert(wanted.end(), measurement.begin(), measurement.end());
  ExpectInOrder(wanted);
  // From the analyzer's reset on, the tester hears nothing.
  const std::vector<std::string> transcript = Transcript();
  const auto reset = std::find(transcript.begin(), transcript.end(), Lumx(">> *rst"));
  ASSERT_NE(reset, transcript.end());
  for (auto line = reset; line != transcript.end(); ++line) EXPECT_NE(line->rfind("tester ", 0), 0u) << *line;

  ExpectInReport({{"Call to Mobile:"},
                  {"passed"},
                  {"RX Band: 869.025 MHz - 891.491 MHz", "Conducted Spurious Emissions:  ", c.rxCondition,
                   "-76.00 dBm", c.rxValue},
                  {"TX Band: 824.025 MHz - 848.985 MHz", "Conducted Spurious Emissions:  ", c.txCondition,
                   "-61.00 dBm", c.txValue},
                  {c.counts}});
}

INSTANTIATE_TEST_SUITE_P(
    Peaks, CdmaRunRxSpur,
    ::testing::Values(
        RxSpurCase{"WithinTheLimits", {"cdma-meas-lumx.scn"}, "-81.30", "880400000", "-66.70", "836500000", -81.3,
                   880.4, -66.7, 836.5, 1, 1, 3, 0, "   Max. power at  880.400 MHz", "-81.30 dBm",
                   "   Max. power at  836.500 MHz", "-66.70 dBm",
                   "3 Tests passed / 0 Tests failed"},
        RxSpurCase{"AtTheLimitAndUnreadable", {"run-cdma-rx-spur-edges.scn", "cdma-meas-lumx.scn"}, "-76.00",
                   "870100000", "NAN", "830000000", -76.0, 870.1, kav::kNoNumber, 830.0, 1, 0, 2, 1,
                   "   Max. power at  870.100 MHz", "-76.00 dBm", "   Max. power at  830.000 MHz", "NAN",
                   "2 Tests passed / 1 Tests failed"}),
    [](const ::testing::TestParamInfo<RxSpurCase>& info) { return std::string(info.param.name); });

}  // namespace
