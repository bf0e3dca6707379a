// The AMPS and IS-136 items against the simulated tester through the real sequencer: the AMPS call with its
// modulation and its SINAD test, the handoff of an IS-136 call to AMPS (and of an AMPS call, which it refuses), the IS-136 call with
// its test set, MAC power test, handoff to 1900 MHz with fallback and release, answers shorter than the items read
// and calls the phone never takes; counters, blocks, report and transcript.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AmpsConnectBlocks.h"
#include "AmpsSinadBlocks.h"
#include "RunFixture.h"
#include "TdmaConnectBlocks.h"
#include "TdmaHandoverBlocks.h"
#include "TdmaOutputPowerBlocks.h"
#include "kav/ItemSteps.h"

namespace {

namespace fs = std::filesystem;

// A call the phone never takes is failed once the call setup's "Maximum Time" (30 s for AMPS, 20 s for IS-136) is
// over: such a run goes twenty times faster, so that it takes a second or two; the tester's time-out is raised with
// the scale.
constexpr uint32_t kTimeScale = 20;
constexpr int kScaledTimeoutSec = 60;

class AmpsTdmaRun : public runfix::RunFixture {
protected:
  // The simulator on the scenario files named (in the scenario folder, the first read first), the tester on the
  // GPIB stand-in; `scaled` runs the engine and the items on the faster clock.
  void Start(const char* prefix, const std::vector<std::string>& files, bool scaled = false) {
    if (scaled)
      ASSERT_NO_FATAL_FAILURE(PrepareScaled(prefix, kTimeScale));
    else
      ASSERT_NO_FATAL_FAILURE(Prepare(prefix));
    ASSERT_NO_FATAL_FAILURE(StartSimOn(files));
    ASSERT_NO_FATAL_FAILURE(UseGpib(scaled ? kScaledTimeoutSec : 5));
  }
  std::string Amps(const std::string& mark, const std::string& text) const {
    return GroupLine(SecAddrAMPSSig, "AMPSMS_Sig", mark, text);
  }
  std::string Tdma(const std::string& mark, const std::string& text) const {
    return GroupLine(SecAddrIS136800Sig, "IS136800MS_Sig", mark, text);
  }
  // The AMPS call setup at sequence index `at` calls the phone: the scenario answers the tester's call, not one
  // the operator dials on the phone.
  void CallTheMobile(size_t at) {
    reinterpret_cast<ampsconnect::ConnectParams*>(app_.sequenceParams[at].data())->CallDirection = 1;
  }
  // Runs the sequence with the jump to the test end on: `message` is the one an item stopped with.
  void RunStoppedWith(const std::string& message) {
    app_.config->jumpToEndOfTest = 1;
    ASSERT_NO_FATAL_FAILURE(Run());
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_EQ(dialogs_.Texts().front(), message);
  }
  void ExpectCounts(int passed, int failed) {
    EXPECT_EQ(app_.link->PassedCount.load(), passed);
    EXPECT_EQ(app_.link->FailedCount.load(), failed);
    EXPECT_EQ(app_.link->NanCount.load(), 0);
  }
  // A call the phone never took on function group `group` (named `name` in the transcript): the call setup polled
  // until its time was up; the item after it took the connector, read the call state and went no further.
  void ExpectUnansweredCall(int group, const char* name) {
    const auto line = [&](const std::string& mark, const std::string& text) { return GroupLine(group, name, mark, text); };
    EXPECT_GE(CountAfter(line(">>", "PROC:SIGN:ACT CTM;*OPC?"), line("<<", "REG")), 10);
    ExpectInOrder({{line(">>", "PROC:SIGN:ACT CTM;*OPC?")},
                   {line(">>", "SIGN:STAT?"), line("<<", "REG")},
                   {line(">>", "INP:STAT?"), line("<<", "RF2"), line(">>", "SIGN:STAT?"), line("<<", "REG")}});
    EXPECT_EQ(app_.link->CurrentSecAddress, app_.link->SecAddressTable[group]);
  }
  // No transcript line holds `text`.
  void ExpectNowhere(const std::vector<std::string>& texts) {
    for (const std::string& line : Transcript())
      for (const std::string& text : texts) EXPECT_EQ(line.find(text), std::string::npos) << line;
  }
  // How often `line` stands in the transcript after the first `after`.
  long CountAfter(const std::string& after, const std::string& line) const {
    const std::vector<std::string> lines = Transcript();
    const auto from = std::find(lines.begin(), lines.end(), after);
    return from == lines.end() ? 0 : static_cast<long>(std::count(from, lines.end(), line));
  }
};

class AmpsRun : public AmpsTdmaRun {};
class TdmaRun : public AmpsTdmaRun {};

// Call setup, modulation, test end: MIN and ESN name the report; the call and every modulation
// value pass.
TEST_F(AmpsRun, CallAndModulation) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_amps_run", {"amps-call.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"AmpsConnect.so", "AMPS Call Setup"},
                                    {"AmpsModulation.so", "AMPS Modulation Test"},
                                    {"EndOfTest.so", "Test End"}}));
  CallTheMobile(1);
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.MsSubscriberId, "0123456789");
  // The call setup's default keeps the ESN as the phone gives it.
  EXPECT_EQ(link.MsSerialNumber, "82ABCDEF");
  // The call and four modulation values.
  EXPECT_EQ(link.PassedCount.load(), 5);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  ExpectInOrder({{Amps(">>", "PROC:SIGN:ACT SON;*OPC?")},
                 {Amps(">>", "SIGN:STAT?"), Amps("<<", "REG")},
                 {Amps(">>", "MSS:MIN?"), Amps("<<", "\"0123456789\"")},
                 {Amps(">>", "MSS:SN?"), Amps("<<", "\"82ABCDEF\"")},
                 {Amps(">>", "PROC:SIGN:ACT CTM;*OPC?")},
                 {Amps(">>", "SIGN:STAT?"), Amps("<<", "CEST")},
                 {Amps(">>", "READ:TXT:MOD?")}});
  const auto& meas = *reinterpret_cast<const ampsconnect::ConnectMeas*>(app_.document->measBlocks[1].data());
  EXPECT_EQ(meas.CallTestPassed, 1);
  EXPECT_STREQ(meas.SubscriberId, "0123456789");
  EXPECT_STREQ(meas.SerialNumber, "82ABCDEF");
  EXPECT_EQ(meas.Mpci, 2u);
  EXPECT_EQ(meas.PowerClass, 3u);
  ExpectInReport({{"MIN: 0123456789, Serial Number: 82ABCDEF, Power Class: 3, MPCI: reserved"},
                  {"Call to Mobile:", "passed"},
                  {"Total Peak Deviation:", "14.00 kHz", "12.00 kHz"},
                  {"5 Tests passed / 0 Tests failed"}});
}

// Call setup with the ESN converted to decimal, SINAD test with all three values selected, test end: the decimal
// ESN names the report and the test end; the AF voltage on its upper limit passes, the SINAD under its lower limit
// fails, and the distortion the analyzer gave as "NAN" fails at 0 instead of passing as 0 %.
TEST_F(AmpsRun, CallAndSinadWithConvertedEsn) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_amps_sinad_run", {"run-amps-sinad.scn", "amps-call.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"AmpsConnect.so", "AMPS Call Setup"},
                                    {"AmpsSinad.so", "AMPS SINAD Test"},
                                    {"EndOfTest.so", "Test End"}}));
  CallTheMobile(1);
  reinterpret_cast<ampsconnect::ConnectParams*>(app_.sequenceParams[1].data())->EsnConversion = 1;
  reinterpret_cast<ampssinad::SinadParams*>(app_.sequenceParams[2].data())->SelectedTests = ampssinad::kAllTests;
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.MsSubscriberId, "0123456789");
  EXPECT_EQ(link.MsSerialNumber, "130011259375");
  // The call and the AF voltage passed; SINAD and distortion failed; a "NAN" part is no invalid value here.
  EXPECT_EQ(link.PassedCount.load(), 2);
  EXPECT_EQ(link.FailedCount.load(), 2);
  EXPECT_EQ(link.NanCount.load(), 0);
  const auto& call = *reinterpret_cast<const ampsconnect::ConnectMeas*>(app_.document->measBlocks[1].data());
  EXPECT_STREQ(call.SerialNumber, "130011259375");
  const auto& sinad = *reinterpret_cast<const ampssinad::SinadMeas*>(app_.document->measBlocks[2].data());
  EXPECT_DOUBLE_EQ(sinad.Voltage.Value, 0.4);
  EXPECT_EQ(sinad.Voltage.Passed, 1);
  EXPECT_DOUBLE_EQ(sinad.Sinad.Value, 11.5);
  EXPECT_EQ(sinad.Sinad.Passed, 0);
  EXPECT_TRUE(kav::IsNoNumber(sinad.Distortion.Value)) << sinad.Distortion.Value;
  EXPECT_EQ(sinad.Distortion.Passed, 0);
  EXPECT_EQ(sinad.Distortion.Executed, 1);
  // The call established, the voice channel checked, the generator running before the analyzer reads, both stopped.
  ExpectInOrder({{Amps(">>", "MSS:SN?"), Amps("<<", "\"82ABCDEF\"")},
                 {Amps(">>", "PROC:SIGN:ACT CTM;*OPC?")},
                 {Amps(">>", "SIGN:STAT?"), Amps("<<", "CEST")},
                 {Amps(">>", "PROC:SIGN:CHAN?"), Amps("<<", "1.0")},
                 {Amps(">>", "AFL:MAX 0.5"), Amps(">>", "AFL:MODE MAN"), Amps(">>", "CONF:RXT:AFAN:FILT BP10,CME")},
                 {Amps(">>", "SOUR:MODG:DEV 8000.0"), Amps(">>", "SOUR:MODG:FREQ 1004.0"),
                  Amps(">>", "INIT:MODG;*OPC?"), Amps("<<", "1"), Amps(">>", "READ:RXT:AFAN?"),
                  Amps("<<", "0.400000,11.5,NAN,1"), Amps(">>", "ABOR:RXT:AFAN"), Amps(">>", "ABOR:MODG")}});
  ExpectInReport({{"MIN: 0123456789, Serial Number: 130011259375, Power Class: 3, MPCI: reserved"},
                  {"Call to Mobile:", "passed"},
                  {"Analyzer Filters: Bandpass 50 Hz to 4000 Hz, Weighting: C-Message"},
                  {"AF Voltmeter", "0.20 V", "0.40 V", "0.40 V"},
                  {"AF SINAD:", "12.00 dB", "11.50 dB"},
                  {"AF Distortion:", "5.00 %", "NAN"},
                  {"MS Serial Number: 130011259375"},
                  {"2 Tests passed / 2 Tests failed"}});
}

// The handoff takes an IS-136 call only: after the AMPS call it stops at its first step with its message, sends
// nothing, and the run goes on to its end.
TEST_F(AmpsRun, HandoffRefusesAnAmpsCall) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_amps_ho_run", {"amps-call.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"AmpsConnect.so", "AMPS Call Setup"},
                                    {"AmpsModulation.so", "AMPS Modulation Test"},
                                    {"AmpsHandover.so", "AMPS Handoff"},
                                    {"EndOfTest.so", "Test End"}}));
  CallTheMobile(1);
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts().front(), "This testitem does not support the current instrument state !");
  for (const std::string& line : Transcript()) EXPECT_EQ(line.find("CONF:HAND:TARG"), std::string::npos) << line;
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.FailedCount.load(), 0);
  ExpectInReport({{"Call to Mobile:", "passed"}, {"Handoff to AMPS:"}});
}

// An IS-136 call handed to AMPS, then measured there: the handoff passes once the AMPS group reports the call,
// and the modulation test runs on that group.
TEST_F(AmpsRun, Is136CallHandedToAmps) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_amps_ho_run", {"tdma-call.scn", "amps-call.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"TdmaConnect.so", "TDMA IS136 Call Setup"},
                                    {"AmpsHandover.so", "AMPS Handoff"},
                                    {"AmpsModulation.so", "AMPS Modulation Test"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.CurrentSecAddress, link.SecAddressTable[SecAddrAMPSSig]);
  // The call, the handoff and four modulation values.
  EXPECT_EQ(link.PassedCount.load(), 6);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  ExpectInOrder({{Tdma(">>", "PROC:SIGN:ACT CTM;*OPC?")},
                 {Tdma(">>", "CONF:HAND:TARG 'AMPSMS'")},
                 {Tdma(">>", "PROC:SIGN:ACT HAND;*OPC?")},
                 {Amps(">>", "SIGN:STAT?"), Amps("<<", "CEST")},
                 {Amps(">>", "READ:TXT:MOD?")}});
  ExpectInReport({{"Call to Mobile:", "passed"},
                  {"Handoff to AMPS:", "passed"},
                  {"Frequency Error:", "-2.00 kHz", "2.00 kHz", "0.50 kHz"},
                  {"SAT Peak Deviation:", "1.80 kHz", "2.20 kHz", "2.00 kHz"},
                  {"6 Tests passed / 0 Tests failed"}});
}

// Call setup, modulation, SINAD, handoff and test end on a phone whose answers fall short: the modulation answer with
// two of its four values judges those two and fails the SAT values it lacks at 0; the SINAD answer with two of its
// three values stops that test with its message before it stores anything (its aborts are not sent either), and
// the run goes on at the test end, past the handoff.
TEST_F(AmpsRun, ShortAnswers) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_amps_short_run", {"amps-call-short.scn", "amps-call.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"AmpsConnect.so", "AMPS Call Setup"},
                                    {"AmpsModulation.so", "AMPS Modulation Test"},
                                    {"AmpsSinad.so", "AMPS SINAD Test"},
                                    {"AmpsHandover.so", "AMPS Handoff"},
                                    {"EndOfTest.so", "Test End"}}));
  CallTheMobile(1);
  ASSERT_NO_FATAL_FAILURE(RunStoppedWith("The number of return values was unexpected low !"));
  // The call, the carrier frequency error and the total peak deviation passed; the two SAT values failed.
  ExpectCounts(3, 2);
  const auto& sinad = *reinterpret_cast<const ampssinad::SinadMeas*>(app_.document->measBlocks[3].data());
  for (const ampssinad::SinadResult* r : {&sinad.Voltage, &sinad.Sinad, &sinad.Distortion}) {
    EXPECT_EQ(r->Executed, 0);
    EXPECT_EQ(r->Passed, 0);
    EXPECT_DOUBLE_EQ(r->Value, 0.0);
  }
  ExpectInOrder({{Amps(">>", "READ:TXT:MOD?"), Amps("<<", "500,12000")},
                 {Amps(">>", "SOUR:MODG:DEV 8000.0"), Amps(">>", "SOUR:MODG:FREQ 1004.0"),
                  Amps(">>", "INIT:MODG;*OPC?"), Amps("<<", "1"), Amps(">>", "CONF:RXT:AFAN:VMS:CONT:MTIM 0.100"),
                  Amps(">>", "READ:RXT:AFAN:VMS?"), Amps("<<", "0.300000,20.0")}});
  ExpectNowhere({"ABOR:RXT", "ABOR:MODG", "CONF:HAND", "ACT HAND"});
  ExpectInReport({{"Call to Mobile:", "passed"},
                  {"Frequency Error:", "-2.00 kHz", "2.00 kHz", "0.50 kHz"},
                  {"Total Peak Deviation:", "14.00 kHz", "12.00 kHz"},
                  {"SAT Frequency Error:", "-1.00 Hz", "1.00 Hz", "NAN"},
                  {"SAT Peak Deviation:", "1.80 kHz", "2.20 kHz", "NAN"},
                  {"AF SINAD:", "12.00 dB", "not performed"},
                  {"Handoff to AMPS:", "not performed"},
                  {"3 Tests passed / 2 Tests failed"}});
}

// A phone that registers but never takes the call: the call setup polls until its "Maximum Time" (30 s from the
// call start) is over and fails, keeping the identity it read. The run goes on with the next item: the modulation
// test finds no established call and stops with its message, so the run continues at the test end, past the SINAD
// test.
TEST_F(AmpsRun, CallNeverEstablished) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_amps_no_call_run", {"amps-call-no-cest.scn", "amps-call.scn"}, true));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"AmpsConnect.so", "AMPS Call Setup"},
                                    {"AmpsModulation.so", "AMPS Modulation Test"},
                                    {"AmpsSinad.so", "AMPS SINAD Test"},
                                    {"EndOfTest.so", "Test End"}}));
  CallTheMobile(1);
  ASSERT_NO_FATAL_FAILURE(RunStoppedWith("The Dorn must be in call state to perform this testitem !"));
  const uint32_t end = kav::GetTickCount();
  ExpectCounts(0, 1);
  EXPECT_EQ(app_.link->MsSubscriberId, "0123456789");
  EXPECT_EQ(app_.link->MsSerialNumber, "82ABCDEF");
  const auto& call = *reinterpret_cast<const ampsconnect::ConnectMeas*>(app_.document->measBlocks[1].data());
  EXPECT_EQ(call.CallTestExecuted, 1);
  EXPECT_EQ(call.CallTestPassed, 0);
  // Failed only once the time from the call start was over.
  EXPECT_GE(end - call.CallStartTime, 30000u);
  const auto& sinad = *reinterpret_cast<const ampssinad::SinadMeas*>(app_.document->measBlocks[3].data());
  EXPECT_EQ(sinad.Sinad.Executed, 0);
  ExpectUnansweredCall(SecAddrAMPSSig, "AMPSMS_Sig");
  ExpectNowhere({"PROC:SIGN:CHAN?", "READ:", "SOUR:MODG"});
  ExpectInReport({{"MIN: 0123456789, Serial Number: 82ABCDEF, Power Class: 3, MPCI: reserved"},
                  {"Call to Mobile:", "failed"},
                  {"Frequency Error:", "-2.00 kHz", "2.00 kHz", "not performed"},
                  {"SAT Peak Deviation:", "1.80 kHz", "2.20 kHz", "not performed"},
                  {"AF SINAD:", "12.00 dB", "not performed"},
                  {"0 Tests passed / 1 Tests failed"}});
}

// IS-136 call setup, test set at its defaults, release: the identity names the report, every judged value
// passes, and the release ends with the phone registered.
TEST_F(TdmaRun, CallTestsetAndRelease) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_tdma_run", {"tdma-call.scn", "tdma-testset.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"TdmaConnect.so", "TDMA IS136 Call Setup"},
                                    {"TdmaSuite.so", "TDMA IS136 Call Testset"},
                                    {"TdmaHangup.so", "TDMA IS136 Call Release"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.MsSubscriberId, "3101500123");
  // The call setup's default keeps the ESN as the phone gives it.
  EXPECT_EQ(link.MsSerialNumber, "82ABCDEF");
  EXPECT_EQ(link.PassedCount.load(), 21);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  const auto& meas = *reinterpret_cast<const tdmaconnect::ConnectMeas*>(app_.document->measBlocks[1].data());
  EXPECT_EQ(meas.CallTestPassed, 1);
  EXPECT_STREQ(meas.SubscriberType, "IMSI");
  EXPECT_EQ(meas.CoderType, 1);
  EXPECT_EQ(meas.PowerClass, 2);
  EXPECT_EQ(meas.ProtocolVersion, 3);
  ExpectInOrder({{Tdma(">>", "MSS:MSID:TYPE?"), Tdma("<<", "NAN")},
                 {Tdma(">>", "MSS:MSID:TYPE?"), Tdma("<<", "IMSI")},
                 {Tdma(">>", "PROC:SIGN:ACT CTM;*OPC?")},
                 {Tdma(">>", "READ:MOD?")},
                 {Tdma(">>", "RXQ:MAHO:CQU?"), Tdma("<<", "BER1,RS17")},
                 {Tdma(">>", "PROC:SIGN:ACT CREL")}});
  ExpectInReport({{"IMSI: 3101500123,Serial Number: 82ABCDEF, Power Class: 2, Protocol Version: Permanently reserved"},
                  {"Call to Mobile:", "passed"},
                  {"MS Power:", "8.00 dBm", "14.00 dBm", "9.20 dBm"},
                  // The maximum values at the default mode; the unit is the report's Windows-1252 degree sign.
                  {"Phase Error (RMS):", "5.00 \xB0", "1.20 \xB0"},
                  {"Phase Error (Peak):", "-12.00 \xB0", "12.00 \xB0", "3.10 \xB0"},
                  {"Magnitude Error (RMS):", "12.50 %", "1.80 %"},
                  {"ACP Channel +3 (RMS):", "-45.00 dBc", "-63.00 dBc"},
                  {"RSSI:", " 15 ", " 19 ", " 17 "},
                  {"Call Release Test:", "passed"}});
}

// IS-136 call setup on 800 MHz, test set, MAC power test, handoff to 1900 MHz with fallback, release: the power at
// MAC 10 the meter gave as "NAN" fails and shows as none; the release ends the call on 1900 MHz, waits for its
// signalling to go off and passes once the phone is registered back on 800 MHz.
TEST_F(TdmaRun, CallTestsetMacPowerFallbackHandoffAndRelease) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_tdma_fallback_run", {"run-tdma-fallback.scn", "tdma-call.scn", "tdma-testset.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"TdmaConnect.so", "TDMA IS136 Call Setup"},
                                    {"TdmaSuite.so", "TDMA IS136 Call Testset"},
                                    {"TdmaOutputPower.so", "TDMA IS136 MAC Power Test"},
                                    {"TdmaHandover.so", "TDMA IS136 Handoff"},
                                    {"TdmaHangup.so", "TDMA IS136 Call Release"}}));
  reinterpret_cast<tdmahandover::HandoverParams*>(app_.sequenceParams[4].data())->HandoffTarget =
      kav::amps::kTarget1900Fallback;
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  const SubModuleLink& link = *app_.link;
  // The call, the test set's nineteen values, MAC 2 to 9, the handoff and the release passed; MAC 10 failed.
  EXPECT_EQ(link.PassedCount.load(), 30);
  EXPECT_EQ(link.FailedCount.load(), 1);
  EXPECT_EQ(link.NanCount.load(), 0);
  // The release took the phone back from the target and freed the tester.
  EXPECT_FALSE(link.SystemSwitched);
  EXPECT_EQ(link.CurrentSecAddress, 0);

  const auto& power = *reinterpret_cast<const tdmaoutputpower::PowerMeas*>(app_.document->measBlocks[3].data());
  EXPECT_EQ(power.Mac[0].Executed, 0);
  EXPECT_EQ(power.Mac[1].Executed, 0);
  EXPECT_DOUBLE_EQ(power.Mac[2].Value, 25.1);
  EXPECT_EQ(power.Mac[2].Passed, 1);
  EXPECT_DOUBLE_EQ(power.Mac[9].Value, -3.0);
  EXPECT_EQ(power.Mac[9].Passed, 1);
  EXPECT_EQ(power.Mac[10].Value, kav::kNoNumber);
  EXPECT_EQ(power.Mac[10].Passed, 0);
  EXPECT_EQ(power.Mac[10].Executed, 1);
  const auto& handoff = *reinterpret_cast<const tdmahandover::HandoverMeas*>(app_.document->measBlocks[4].data());
  EXPECT_EQ(handoff.HandoffExecuted, 1);
  EXPECT_EQ(handoff.HandoffPassed, 1);

  const auto pcs = [this](const std::string& mark, const std::string& text) {
    return GroupLine(SecAddrIS1361900Sig, "IS1361900MS_Sig", mark, text);
  };
  // The MAC power test starts from the test set's MAC 6, so it sets MAC 2 first; the handoff configures the target
  // before ordering it on the serving group; the release orders it on the target, waits for its signalling to go
  // off, then finds the phone registered on the serving group, which it switches off.
  ExpectInOrder({{Tdma(">>", "PROC:SIGN:ACT CTM;*OPC?")},
                 {Tdma(">>", "RXQ:MAHO:CQU?"), Tdma("<<", "BER1,RS17")},
                 {Tdma(">>", "PROC:SIGN:MAC?"), Tdma("<<", "6")},
                 {Tdma(">>", "CONF:POW:CONT SCAL,1"), Tdma(">>", "PROC:SIGN:MAC 2;*OPC?"), Tdma("<<", "1"),
                  Tdma(">>", "READ:POW?"), Tdma("<<", "0.0,0.0,25.1,0,0,0,0,0,0")},
                 {Tdma(">>", "PROC:SIGN:MAC 10;*OPC?"), Tdma("<<", "1"), Tdma(">>", "READ:POW?"),
                  Tdma("<<", "0.0,0.0,NAN,0,0,0,0,0,0"), Tdma(">>", "ABOR:POW")},
                 {Tdma(">>", "SIGN:STAT?"), Tdma("<<", "CEST")},
                 {pcs(">>", "CONF:BSS:DTC:CHAN 2"), pcs(">>", "CONF:NETW:MS:DTCM 0"), pcs(">>", "CONF:BSS:DTC:LEV -80.0")},
                 {Tdma(">>", "CONF:HAND:TARG 'IS1361900MSFallback'"), Tdma(">>", "PROC:SIGN:ACT HAND;*OPC?")},
                 {pcs(">>", "SIGN:STAT?"), pcs("<<", "SYNC"), pcs(">>", "SIGN:STAT?"), pcs("<<", "CEST"),
                  pcs(">>", "SIGN:STAT?"), pcs("<<", "CEST"), pcs(">>", "PROC:SIGN:ACT CREL"), pcs(">>", "SIGN:STAT?"),
                  pcs("<<", "SOFF"), Tdma(">>", "SIGN:STAT?"), Tdma("<<", "REG"), Tdma(">>", "PROC:SIGN:ACT SOFF")}});
  ExpectInReport({{"Call to Mobile:", "passed"},
                  {"MS Power:", "8.00 dBm", "14.00 dBm", "9.20 dBm"},
                  {"DTCH Channel 1,  DTCH RF Level -80.0dBm, DTCH Slot 1&4, Attenuation (In/Out) 0.0 / 0.0 dB"},
                  {"Power at MAC2:", "24.00 dBm", "30.00 dBm", "25.10 dBm"},
                  {"Power at MAC9:", "-8.00 dBm", "0.00 dBm", "-3.00 dBm"},
                  {"Power at MAC10:", "-13.00 dBm", "-5.00 dBm", "NAN"},
                  {"DTCH Channel 2, DTCH MAC 0, DTCH RF Level -80.0dBm, DTCH Slot 1&4, Attenuation (In/Out) 0.0 / 0.0 dB"},
                  {"Handoff to TDMA IS136 PCS Band 1900 MHz with Fallback:", "passed"},
                  {"Call Release Test:", "passed"}});
}

// Call setup, test set, MAC power test, release and test end on a phone whose ACP answer is one value short: the
// test set keeps the power and modulation verdicts it gave before, stops with its message and stores nothing of the
// ACP answer; the run goes on at the test end, past the MAC power test and the release.
TEST_F(TdmaRun, ShortAcpAnswer) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_tdma_short_run", {"tdma-short.scn", "tdma-call.scn", "tdma-testset.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"TdmaConnect.so", "TDMA IS136 Call Setup"},
                                    {"TdmaSuite.so", "TDMA IS136 Call Testset"},
                                    {"TdmaOutputPower.so", "TDMA IS136 MAC Power Test"},
                                    {"TdmaHangup.so", "TDMA IS136 Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(RunStoppedWith("The number of return values was unexpected low !"));
  // The call, MS power and the ten modulation values passed; no ACP channel and no MAHO value was judged, and the
  // run cut short by the test set counts the phone failed.
  ExpectCounts(12, 1);
  const auto& power = *reinterpret_cast<const tdmaoutputpower::PowerMeas*>(app_.document->measBlocks[3].data());
  for (const tdmaoutputpower::PowerRecord& level : power.Mac) EXPECT_EQ(level.Executed, 0);

  ExpectInOrder({{Tdma(">>", "READ:MOD?")},
                 {Tdma(">>", "CONF:SPEC:CONT SCAL,10"), Tdma(">>", "CONF:SPEC:CONT:ACH 2"), Tdma(">>", "READ:SPEC?")}});
  ExpectNowhere({"ABOR:SPEC", "RXQ:MAHO", "READ:POW?", "ACT CREL"});
  ExpectInReport({{"Call to Mobile:", "passed"},
                  {"MS Power:", "8.00 dBm", "14.00 dBm", "9.20 dBm"},
                  {"10 Frames, (Maximum Values)"},
                  {"ACP Channel -3 (RMS):", "-45.00 dBc", "not performed"},
                  {"ACP Channel +3 (RMS):", "-45.00 dBc", "not performed"},
                  {"RSSI:", " 15 ", " 19 ", "not performed"},
                  {"Power at MAC2:", "24.00 dBm", "30.00 dBm", "not performed"},
                  {"Call Release Test:", "not performed"},
                  {"12 Tests passed / 1 Tests failed"},
                  {"Run ended early at test 3: the test stopped on an error"}});
}

// Call setup, MAC power test, release and test end on a phone whose power answer at MAC 5 is one value short: the
// levels measured before keep their results, the test stops with its message at MAC 5 and measures no further
// level; the run goes on at the test end, past the release.
TEST_F(TdmaRun, ShortPowerAnswer) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_tdma_short_power_run", {"tdma-short.scn", "tdma-call.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"TdmaConnect.so", "TDMA IS136 Call Setup"},
                                    {"TdmaOutputPower.so", "TDMA IS136 MAC Power Test"},
                                    {"TdmaHangup.so", "TDMA IS136 Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(RunStoppedWith("The number of return values was unexpected low !"));
  // The call and MAC 2 to 4 passed; the run cut short by the power test counts the phone failed.
  ExpectCounts(4, 1);
  const auto& power = *reinterpret_cast<const tdmaoutputpower::PowerMeas*>(app_.document->measBlocks[2].data());
  EXPECT_DOUBLE_EQ(power.Mac[4].Value, 17.0);
  EXPECT_EQ(power.Mac[4].Executed, 1);
  EXPECT_EQ(power.Mac[4].Passed, 1);
  for (int level = 5; level < tdmaoutputpower::kLevels; ++level) {
    EXPECT_EQ(power.Mac[level].Executed, 0) << level;
    EXPECT_DOUBLE_EQ(power.Mac[level].Value, 0.0) << level;
  }

  ExpectInOrder({{Tdma(">>", "PROC:SIGN:MAC 5;*OPC?"), Tdma("<<", "1"), Tdma(">>", "READ:POW?"),
                  Tdma("<<", "0.0,0.0,13.1,0,0,0,0,0")}});
  ExpectNowhere({"PROC:SIGN:MAC 6", "ABOR:POW", "ACT CREL"});
  ExpectInReport({{"Power at MAC4:", "16.00 dBm", "22.00 dBm", "17.00 dBm"},
                  {"Power at MAC5:", "12.00 dBm", "18.00 dBm", "not performed"},
                  {"Power at MAC10:", "-13.00 dBm", "-5.00 dBm", "not performed"},
                  {"Call Release Test:", "not performed"},
                  {"4 Tests passed / 1 Tests failed"},
                  {"Run ended early at test 3: the test stopped on an error"}});
}

// A phone that registers but never takes the call: the call setup polls until its "Maximum Time" (20 s from the
// call start) is over and fails, keeping the identity it read and reading no coder. The run goes on with the next
// item: the test set finds no voice call and stops with its message, so the run continues at the test end, past
// the release.
TEST_F(TdmaRun, CallNeverEstablished) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_tdma_no_call_run", {"tdma-call-no-cest.scn", "tdma-call.scn"}, true));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"TdmaConnect.so", "TDMA IS136 Call Setup"},
                                    {"TdmaSuite.so", "TDMA IS136 Call Testset"},
                                    {"TdmaHangup.so", "TDMA IS136 Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(RunStoppedWith("The Dorn must be in voice call state to perform this testitem !"));
  const uint32_t end = kav::GetTickCount();
  ExpectCounts(0, 1);
  EXPECT_EQ(app_.link->MsSubscriberId, "3101500123");
  EXPECT_EQ(app_.link->MsSerialNumber, "82ABCDEF");
  const auto& call = *reinterpret_cast<const tdmaconnect::ConnectMeas*>(app_.document->measBlocks[1].data());
  EXPECT_EQ(call.CallTestExecuted, 1);
  EXPECT_EQ(call.CallTestPassed, 0);
  EXPECT_EQ(call.CoderType, -1);
  // Failed only once the time from the call start was over.
  EXPECT_GE(end - call.CallStartingTime, 20000u);
  ExpectUnansweredCall(SecAddrIS136800Sig, "IS136800MS_Sig");
  ExpectNowhere({"MSSinfo:VCOD?", "PROC:SIGN:CHAN?", "READ:", "ACT CREL"});
  ExpectInReport({{"SID 4, Voice Coder Type: , Attenuation (In/Out) 0.0 / 0.0 dB"},
                  {"IMSI: 3101500123,Serial Number: 82ABCDEF, Power Class: 2, Protocol Version: Permanently reserved"},
                  {"Call to Mobile:", "failed"},
                  {"MS Power:", "8.00 dBm", "14.00 dBm", "not performed"},
                  {"Call Release Test:", "not performed"},
                  {"0 Tests passed / 1 Tests failed"}});
}

}  // namespace
