// The GSM and GPRS call items against the simulated tester through the real sequencer (call, EDGE, handover to WCDMA; calls dialled on the phone's AT port, a pseudo-terminal; packet-data connection and release): the blocks, the counters, the report and the transcripts.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "EdgeBlocks.h"
#include "GsmConnectBlocks.h"
#include "HandoffBlocks.h"
#include "ItemTestKit.h"
#include "RunFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::app;

using runfix::BlockAs;

std::vector<double> DoublesAt(const Block& block, size_t offset, size_t count) {
  std::vector<double> values(count);
  if (offset + count * sizeof(double) <= block.size()) std::memcpy(values.data(), block.data() + offset, count * sizeof(double));
  return values;
}

// Transcript lines of the tester on a function group.
std::string Gsm(const std::string& text) { return "tester GSM900MS_Sig " + text; }
std::string Wcdma(const std::string& text) { return "tester WCDMA19UEFDD_Sig " + text; }

class GsmCallRun : public runfix::RunFixture {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Prepare("kav_gsm_call_run"));
    app_.config->debugLog = 1;
  }
  // The notices the items showed and hid. The sequencer thread records them while it sends; they are read only
  // once Run() has joined that thread, so the recording needs no lock of its own.
  std::vector<std::string> Notices() const { return notices_.Lines(); }

private:
  kav::test::NoticeRecorder notices_{port_};
};

// The phone registers, is called, measured in 8PSK and handed over to WCDMA; every verdict passes.
TEST_F(GsmCallRun, SetupEdgeAndHandoverToWcdma) {
  ASSERT_NO_FATAL_FAILURE(StartSimFile(fs::path(KAV_SCENARIO_DIR) / "gsm-call.scn"));
  ASSERT_NO_FATAL_FAILURE(UseGpib());
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"GsmConnect.so", "GSM Call Setup"},
                                    {"GsmEdgeCall.so", "GSM Call Edge"},
                                    {"GsmHandoff.so", "GSM Handover"}}));
  // Both spectrum graphs and one variable point, so that the combined answers are read with all their parts.
  {
    edge::EdgeParams p = BlockAs<edge::EdgeParams>(app_.sequenceParams[2]);
    p.SpecModGraphEnabled = p.SpecSwGraphEnabled = p.VarOffset1Active = true;
    std::memcpy(app_.sequenceParams[2].data(), &p, sizeof p);
  }
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Log().empty()) << dialogs_.Log().front().text;

  // The context: the phone's identities name the report; the call went on to the WCDMA group.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.MsSubscriberId, "262-07-0123456789");
  EXPECT_EQ(link.MsSerialNumber, "35391805-000017-9");
  EXPECT_EQ(link.SecAddressTable[SecAddrGSM900Sig], 6);
  EXPECT_EQ(link.SecAddressTable[SecAddrWCDMASig], 33);
  EXPECT_EQ(link.CurrentSecAddress, 33);
  EXPECT_FALSE(link.SystemSwitched);
  // The call, 17 results of the EDGE item (four power, eleven modulation, two spectra), the handover.
  EXPECT_EQ(link.PassedCount.load(), 19);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);

  ASSERT_NE(app_.document, nullptr);
  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 4u);

  // "GSM Call Setup": identities as answered (quotes removed), the call established.
  {
    ASSERT_EQ(doc.measBlocks[1].size(), sizeof(gsmconnect::Meas));
    const auto m = BlockAs<gsmconnect::Meas>(doc.measBlocks[1]);
    const auto p = BlockAs<gsmconnect::Params>(doc.paramBlocks[1]);
    EXPECT_EQ(m.Mcc, 262u);
    EXPECT_EQ(m.Mnc, 7u);
    EXPECT_STREQ(m.Msin, "0123456789");
    EXPECT_EQ(m.Tac, 353918u);
    EXPECT_EQ(m.Fac, 5u);
    EXPECT_EQ(m.Snr, 17u);
    EXPECT_EQ(m.Svn, 3u);
    EXPECT_STREQ(m.Revision, "PH2P");
    EXPECT_STREQ(m.TrafficMode, "FRV1");
    EXPECT_EQ(m.PowerClass, 4u);
    EXPECT_STREQ(m.DialedNumber, "0987654321");
    EXPECT_TRUE(m.CallExecuted);
    EXPECT_TRUE(p.CallPassed);
    // A call to the phone compares no dialled number.
    EXPECT_FALSE(m.DialedNumberExecuted);
    EXPECT_TRUE(p.GprsOptionAvailable) << "J71 in the option list";
    EXPECT_FALSE(p.SynchronizationFlag) << "the phone was not synchronised before the signalling was switched on";
  }

  // "GSM Call Edge": every value from its part of the answer, each judged and passed.
  {
    const Block& block = doc.measBlocks[2];
    // The power graph is off: the modulation spectrum follows the fixed part, the switching spectrum after it.
    const size_t points = static_cast<size_t>(edge::kArrays[edge::kModArray].elements);
    ASSERT_EQ(block.size(), sizeof(edge::EdgeMeas) + 2 * points * sizeof(double));
    const auto m = BlockAs<edge::EdgeMeas>(block);
    struct Judged {
      const char* name;
      double value;
      uint8_t passed;
      uint8_t executed;
      double expected;
    };
    const Judged judged[] = {
        {"average power", m.AvgPower.Value, m.AvgPower.Passed, m.AvgPower.Executed, 32.15},
        {"peak power", m.PeakPower, m.PeakPowerPassed, m.PeakPowerExecuted, 32.87},
        {"timing error", m.TimingError, m.TimingErrorPassed, m.TimingErrorExecuted, -0.75},
        {"95% EVM", m.Evm95.Value, m.Evm95.Passed, m.Evm95.Executed, 4.10},
        {"95% magnitude error", m.MagError95.Value, m.MagError95.Passed, m.MagError95.Executed, 2.30},
        {"95% phase error", m.PhaseError95.Value, m.PhaseError95.Passed, m.PhaseError95.Executed, 1.80},
        {"EVM peak", m.EvmPeak.Value, m.EvmPeak.Passed, m.EvmPeak.Executed, 12.50},
        {"EVM RMS", m.EvmRms.Value, m.EvmRms.Passed, m.EvmRms.Executed, 3.20},
        {"magnitude error peak", m.PeakMagError.Value, m.PeakMagError.Passed, m.PeakMagError.Executed, 8.40},
        {"magnitude error RMS", m.RmsMagError.Value, m.RmsMagError.Passed, m.RmsMagError.Executed, 2.10},
        {"phase error peak", m.PeakPhaseError.Value, m.PeakPhaseError.Passed, m.PeakPhaseError.Executed, 6.30},
        {"phase error RMS", m.RmsPhaseError.Value, m.RmsPhaseError.Passed, m.RmsPhaseError.Executed, 1.50},
        {"origin offset", m.OriginOffset.Value, m.OriginOffset.Passed, m.OriginOffset.Executed, -42.50},
        {"frequency error", m.FreqError, m.FreqErrorPassed, m.FreqErrorExecuted, -18.00},
    };
    for (const Judged& j : judged) {
      EXPECT_EQ(j.value, j.expected) << j.name;
      EXPECT_EQ(j.passed, 1) << j.name;
      EXPECT_EQ(j.executed, kav::kExecuted) << j.name;
    }
    for (const auto& [word, passed, executed] : {std::tuple{m.Template, m.TemplatePassed, m.TemplateExecuted},
                                                 std::tuple{m.SpecMod, m.SpecModPassed, m.SpecModExecuted},
                                                 std::tuple{m.SpecSw, m.SpecSwPassed, m.SpecSwExecuted}}) {
      EXPECT_STREQ(word, "MATC");
      EXPECT_TRUE(passed);
      EXPECT_EQ(executed, kav::kExecuted);
    }
    EXPECT_EQ(m.SpecRefPower, 21.35);
    EXPECT_EQ(m.Gamma, 0u) << "no packet data";
    EXPECT_EQ(m.PowerGraphSlot, 0u);
    EXPECT_EQ(m.SpecModGraphSlot, 0u);
    EXPECT_EQ(m.SpecSwGraphSlot, 0u);
    EXPECT_TRUE(m.SpecModGraphExecuted);
    EXPECT_TRUE(m.SpecSwGraphExecuted);
    // The grid: index i lies (i - 36) x 50 kHz from the carrier; the points not measured read -90.
    const std::vector<double> mod = DoublesAt(block, sizeof(edge::EdgeMeas), points);
    const std::vector<double> sw = DoublesAt(block, sizeof(edge::EdgeMeas) + points * sizeof(double), points);
    const struct {
      const char* name;
      const std::vector<double>& array;
      size_t index;
      double expected;
    } grid[] = {
        {"modulation -1.8 MHz", mod, 0, -75.2}, {"modulation -0.4 MHz", mod, 28, -58.7},
        {"modulation -0.25 MHz", mod, 31, -40.1}, {"modulation carrier", mod, 36, 0.0},
        {"modulation +0.25 MHz", mod, 41, -39.8}, {"modulation +1.8 MHz", mod, 72, -76.1},
        {"modulation -1.75 MHz", mod, 1, -90.0},  {"switching -1.8 MHz", sw, 0, -36.0},
        {"switching carrier", sw, 36, 32.0},      {"switching +0.4 MHz", sw, 44, -25.0},
        {"switching +1.8 MHz", sw, 72, -36.5},    {"switching -1.0 MHz", sw, 16, -90.0},
    };
    for (const auto& g : grid) EXPECT_EQ(g.array[g.index], g.expected) << g.name;
    const double varPoints[16] = {-67.1, -66.5, -65.0, -61.2, -61.0, -64.8, -66.3, -67.0,
                                  -31.0, -30.5, -29.8, -27.4, -27.1, -29.5, -30.2, -30.9};
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(m.VarPoints[i], varPoints[i]) << "variable point " << i;
    // The state read from the tester: single slot, circuit switched, RF2.
    const auto p = BlockAs<edge::EdgeParams>(doc.paramBlocks[2]);
    EXPECT_FALSE(p.MultiSlot);
    EXPECT_FALSE(p.PacketData);
    EXPECT_TRUE(p.GprsOption);
    EXPECT_EQ(p.Connector, 1);
  }

  // "GSM Handover": established on the WCDMA group, the GSM call's connector kept.
  {
    const auto m = BlockAs<kav::handoff::HandoffMeas>(doc.measBlocks[3]);
    EXPECT_TRUE(m.HandoverTestPassed);
    EXPECT_TRUE(m.HandoverTestExecuted);
    EXPECT_EQ(BlockAs<kav::handoff::HandoffParams>(doc.paramBlocks[3]).Connector, 1);
  }

  // The operator's notices: switch the phone off and on until it is synchronised; answer the
  // call, shown again while the tester reports it ringing.
  EXPECT_TRUE(runfix::InOrder(Notices(), {{"show Please switch your mobile off and on again ! #1", "hide",
                                           "show Please answer the call! #3", "show Please answer the call! #3", "hide"}}))
      << ::testing::PrintToString(Notices());

  // The report: identities and call verdict, EDGE results with their limits, the spectrum
  // points, the handover, and the two spectrum graphs in the annex.
  const runfix::DrawnReport report = runfix::DrawReport(app_);
  std::string missing;
  EXPECT_TRUE(runfix::InOrder(
      report.texts,
      {{"Network: GSM 900, BCCH Channel/Level: 30/-85.0 dBm, TCH Channel: 62, TCH Level (dBm): -85.0, Support GSM, PCL: 15"},
       {"IMSI: 262. 7.0123456789,Serial: 35391805-000017-9, Revision: PH2P, Number: 0987654321, Traffic: FRV1, Power Class: 4",
        "Call to Mobile:", "passed"},
       {"Average Power (8PSK):", "100 Bursts", "31.00 dBm", "33.00 dBm", "32.15 dBm"},
       {"Timing Error (8PSK):", "100 Bursts", "-2.00 Bit", "2.00 Bit", "-0.75 Bit"},
       {"EVM Peak (8PSK):", "100 Bursts", "-30.00 %", "30.00 %", "12.50 %"},
       {"Origin Offset (8PSK):", "100 Bursts", "-30.00 dB", "-42.50 dB"},
       {"Frequency Errort (8PSK):", "100 Bursts", "-90.00 Hz", "90.00 Hz", "-18.00 Hz"},
       {"Spectrum due to Switching (8PSK):", "passed", "Spectrum Switching:  ", "@ - 0.6 MHz", "-29.00 dBm"},
       {"Spectrum Switching:  ", "@ 0.80 MHz", "-27.10 dBm"},
       {"Spectrum due to Modulation (8PSK):", "passed", "Spectrum Modulation:  ", "@ - 0.6 MHz", "-63.50 dBc"},
       {"Spectrum Reference Power:", "@ 0 MHz", "21.35 dBm"},
       {"Spectrum Modulation:  ", "@ -0.80 MHz", "-61.20 dBc"},
       {"Operating Band I, Channel DL/UL 10562/9613, RF Level -50.6 dBm, Attenuation (In/Out) 0.0 / 0.0 dB"},
       {"Handover to WCDMA:", "passed"},
       {"Spectrum due to Modulation", "PCL: 5,  Channel: 62, Avg. Burst Power: 21.4 dBm"},
       {"Spectrum due to Switching", "PCL: 5,  Channel: 62"}},
      &missing))
      << missing;

  // The transcript: the steps in order, each query answered by the scenario; the skipped
  // steps sent nothing.
  const std::vector<std::string> transcript = runfix::Lines(runsim::ReadText(transcript_));
  EXPECT_TRUE(runfix::InOrder(
      transcript,
      {{"tester - !! assigned 6 GSM900MS_Sig"},
       {"tester - !! assigned 33 WCDMA19UEFDD_Sig"},
       {Gsm(">> 6;LEV:MODE PCL"), Gsm(">> 6;SIGN:STAT?"), Gsm("<< SOFF"), Gsm(">> 6;CONF:NETW:NSUP GSM")},
       {Gsm(">> 6;PROC:SIGN:ACT SON;*OPC?"), Gsm("<< 1"), Gsm(">> 6;SIGN:STAT?"), Gsm("<< SYNC"),
        Gsm(">> 6;MSS:IMSI:MCC?"), Gsm("<< 262")},
       {Gsm(">> 6;MSS:IMEI:SVN?"), Gsm("<< 3")},
       {Gsm(">> 6;PROC:SIGN:ACT MTC;*OPC?"), Gsm("<< 1"), Gsm(">> 6;SIGN:STAT?"), Gsm("<< ALER"),
        Gsm(">> 6;SIGN:STAT?"), Gsm("<< CEST"), Gsm(">> 6;MSS:DNUM?"), Gsm("<< \"0987654321\""),
        Gsm(">> 6;SENS:SIGN:STAT?"), Gsm("<< CEST"), Gsm(">> 6;CONF:SIGN:SMOD?"), Gsm("<< SSL"),
        Gsm(">> 6;NETW:MSER?"), Gsm("<< CSW"), Gsm(">> 6;INP:STAT?"), Gsm("<< RF2"),
        Gsm(">> 6;SENS:CORR:LOSS:INP2 0.0"), Gsm(">> 6;SENS:CORR:LOSS:OUTP2 0.0"),
        Gsm(">> 6;PROC:BSS:TCH:LEV:UTIM -85.0"), Gsm(">> 6;PROC:SIGN:TCH:TIM?"), Gsm("<< 3"),
        Gsm(">> 6;PROC:SIGN:TCH:CHAN?"), Gsm("<< 62"), Gsm(">> 6;PROC:SIGN:MS:PCL?"), Gsm("<< 15"),
        Gsm(">> 6;PROC:SIGN:MS:PCL 5"), Gsm(">> 6;CONF:MCON:MSL:MESL 3")},
       {Gsm(">> 6;INIT:POW:EPSK"), Gsm(">> 6;FETC:POW:EPSK?")},
       {Gsm(">> 6;INIT:MOD:OVER:EPSK"), Gsm(">> 6;FETC:MOD:OVER:EPSK?")},
       {Gsm(">> 6;CONF:SPEC:SWIT:NOSL 1"), Gsm(">> 6;INIT:SPEC:MSW"), Gsm(">> 6;FETC:SPEC:MSW?"),
        Gsm("<< 21.35,0.00,MATC,MATC"), Gsm(">> 6;FETC:ARR:SPEC:MSW?")},
       {Gsm(">> 6;FETC:ARR:SPEC:MSW:VMP?")},
       {Gsm(">> 6;SENS:SIGN:STAT?"), Gsm("<< CEST"), Gsm(">> 6;INP:STAT?"), Gsm("<< RF2"),
        Wcdma(">> 33;CONF:NETW:OBAN OB1")},
       // The key reaches the tester; the program's own log shows it masked (below).
       {Wcdma(">> 33;CONF:NETW:REQ:AUTH ON"), Wcdma(">> 33;CONF:NETW:REQ:SKEY '5A7C19E3B4D2F86B','C3E19B57A2D8E46F'")},
       {Wcdma(">> 33;SENS:CORR:LOSS:OUTP2 0.0"), Gsm(">> 6;CONF:HAND:TARG 'WCDMA1900UEFDD'"),
        Gsm(">> 6;PROC:SIGN:ACT HAND;*OPC?"), Gsm("<< 1"), Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< CEST"),
        Wcdma(">> 33;SIGN:RITY?"), Wcdma("<< IMSI"), Wcdma(">> 33;SIGN:RID?"), Wcdma("<< \"262070123456789\"")}},
      &missing))
      << missing << "\n"
      << runsim::ReadText(transcript_);
  EXPECT_EQ(transcript.back(), Wcdma("<< \"262070123456789\"")) << "the handover item sends last";
  for (const char* skipped : {">> 6;SENS:SIGN:PDAT:STAT?", ">> 6;PROC:SIGN:PDAT:TCH:MSL:SCON?", ">> 6;PROC:SIGN:TCH:TIM 3",
                              ">> 6;PROC:SIGN:TCH:CHAN 62", ">> 6;FETC:ARR:POW:EPSK?", ">> 6;FETC:SPEC:MOD?"})
    EXPECT_EQ(std::count(transcript.begin(), transcript.end(), Gsm(skipped)), 0) << skipped;
  for (const std::string& line : transcript) {
    EXPECT_EQ(line.find("!! unknown"), std::string::npos) << line;
    EXPECT_EQ(line.find("!! reject"), std::string::npos) << line;
  }

  const std::string log = runsim::ReadText((dir_ / "KavDebug.txt").string());
  EXPECT_NE(log.find(">> 33;CONF:NETW:REQ:SKEY '****','****'"), std::string::npos) << log;
  EXPECT_EQ(log.find("5A7C19E3B4D2F86B"), std::string::npos);
  EXPECT_EQ(log.find("C3E19B57A2D8E46F"), std::string::npos);
}

// A packet-data test connection: attached, in test mode A, released back to attached.
TEST_F(GsmCallRun, GprsTestConnectionAndRelease) {
  ASSERT_NO_FATAL_FAILURE(StartSimFile(fs::path(KAV_SCENARIO_DIR) / "gsm-call.scn"));
  ASSERT_NO_FATAL_FAILURE(UseGpib());
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"GprsConnect.so", "GPRS Call Setup"},
                                    {"GprsHangup.so", "GPRS Call Release"}}));
  // No pause after the attach ("Time after Attach", an int32 at offset 276 of the block).
  const int32_t noPause = 0;
  ASSERT_GE(app_.sequenceParams[1].size(), 280u);
  std::memcpy(app_.sequenceParams[1].data() + 276, &noPause, sizeof noPause);
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Log().empty()) << dialogs_.Log().front().text;

  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 2) << "test connection and release";
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.CurrentSecAddress, 6) << "the release leaves the group without \"Free Dorn Resources\"";
  EXPECT_EQ(link.MsSerialNumber, "35391805-000017-9");

  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 3u);
  const Block& connect = doc.measBlocks[1];
  ASSERT_EQ(connect.size(), 152u);
  EXPECT_EQ(connect[0], 1) << "call executed";
  // The GPRS item keeps the MSIN as answered.
  EXPECT_STREQ(reinterpret_cast<const char*>(connect.data() + 12), "\"0123456789\"");
  EXPECT_STREQ(reinterpret_cast<const char*>(connect.data() + 112), "10") << "multislot class";
  const Block& release = doc.measBlocks[2];
  ASSERT_EQ(release.size(), 2u);
  EXPECT_EQ(release[0], 1) << "release passed";
  EXPECT_EQ(release[1], 1) << "release executed";

  const std::vector<std::string> transcript = runfix::Lines(runsim::ReadText(transcript_));
  std::string missing;
  EXPECT_TRUE(runfix::InOrder(
      transcript,
      {{Gsm(">> 6;PROC:SIGN:ACT SON"), Gsm(">> 6;PROC:SIGN:PDAT:ACT SON;*OPC?"), Gsm("<< 1"), Gsm(">> 6;SIGN:STAT?"),
        Gsm("<< SYNC"), Gsm(">> 6;SIGN:PDAT:STAT?"), Gsm("<< ATT"), Gsm(">> 6;MSS:IMSI:MCC?")},
       {Gsm(">> 6;MSS:MSCL:PDAT?"), Gsm("<< 10"), Gsm(">> 6;PROC:SIGN:PDAT:ACT CTMA"), Gsm(">> 6;SIGN:PDAT:STAT?"),
        Gsm("<< TEST"), Gsm(">> 6;CONF:MSS:PDAT:MSL:SCON?")},
       {Gsm(">> 6;SIGN:PDAT:STAT?"), Gsm("<< TEST"), Gsm(">> 6;PROC:SIGN:PDAT:ACT DISC"), Gsm(">> 6;SIGN:PDAT:STAT?"),
        Gsm("<< ATT")}},
      &missing))
      << missing << "\n"
      << runsim::ReadText(transcript_);
  for (const std::string& line : transcript) EXPECT_EQ(line.find("!! unknown"), std::string::npos) << line;
}

// A call the phone makes on AT commands: its AT-command port is the simulator's pseudo-terminal
// device "Phone", reached through "Device Path" of "Auxilary RS232 Port" and read as a modem
// (answers end with a result line such as "OK\r").
struct AtCall {
  const char* name;
  uint32_t procedure;
  // What the phone is sent, in order: step, command, and whether the sequencer waits for its "OK".
  struct Line {
    int step;
    const char* command;
    bool awaited;
  };
  std::vector<Line> phone;
};

void PrintTo(const AtCall& c, std::ostream* os) { *os << c.name << " (call procedure " << c.procedure << ")"; }

std::string Phone(const std::string& text) { return "Phone - " + text; }
const char kPhoneOk[] = "<< \\r\\nOK\\r\\n";  // the verbose result line as the transcript escapes it

class GsmCallAtRun : public GsmCallRun, public ::testing::WithParamInterface<AtCall> {
protected:
  // The tester on the GPIB stand-in, the phone's port as the settings file names it.
  void UsePhone() {
    const std::string pty = sim_.Endpoint("pty Phone");
    ASSERT_FALSE(pty.empty());
    std::ofstream(dir_ / "Kavro.ini", std::ios::binary)
        << "[Remote]\r\nDebug=1\r\n[Application Settings]\r\nJump To EndOfTest=0\r\nOntheFly Update of Reports=0\r\n"
        << "[Auxilary RS232 Port]\r\nEnable=1\r\nName=Phone\r\nSerial Port=2\r\nBaudrate=115200\r\nProtocol=0\r\n"
        << "Termination Character=65535\r\nTimeout=5\r\nDevice Path=" << pty << "\r\n";
    app_.LoadSettings();
    const ConfigRecord& config = *app_.config;
    ASSERT_EQ(config.auxSerialDevice, pty);
    ASSERT_EQ(config.auxSerial.enabled, 1);
    ASSERT_EQ(config.auxSerial.termination, TerminationModem);
    ASSERT_EQ(config.jumpToEndOfTest.load(), 0) << "a time-out must pause the run, not hide in the test end";
    ASSERT_NO_FATAL_FAILURE(UseGpib());
  }
};

// The number, the two AT lines of a data call (an empty line between them) and the three lines
// for after the location update go to the phone as the call procedure says; the tester then
// reports the call established.
TEST_P(GsmCallAtRun, DialsThroughThePhonesAtPort) {
  const AtCall& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartSimFile(fs::path(KAV_SCENARIO_DIR) / "gsm-call-at.scn", {"--device", "Phone=pty:none"}));
  ASSERT_NO_FATAL_FAILURE(UsePhone());
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"}, {"GsmConnect.so", "GSM Call Setup"}}));
  {
    auto p = BlockAs<gsmconnect::Params>(app_.sequenceParams[1]);
    p.CallProcedure = c.procedure;
    kav::CopyText(p.DialedNumberReference, sizeof p.DialedNumberReference, "0987654321");
    kav::CopyText(p.AtCommand, sizeof p.AtCommand, "AT+CBST=7,0,1\r\n\r\nAT+CRC=1");
    kav::CopyText(p.AtCommandAfterLocationUpdate, sizeof p.AtCommandAfterLocationUpdate,
                  "AT+CMEE=1\r\nAT+CREG=2\r\nAT+CGREG=1");
    std::memcpy(app_.sequenceParams[1].data(), &p, sizeof p);
  }
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Log().empty()) << dialogs_.Log().front().text;

  // The run went on to the call verdict and the dialled number; the number is not compared
  // when the phone was told what to dial.
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 1);
  EXPECT_EQ(link.FailedCount.load(), 0);
  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 2u);
  ASSERT_EQ(doc.measBlocks[1].size(), sizeof(gsmconnect::Meas));
  const auto m = BlockAs<gsmconnect::Meas>(doc.measBlocks[1]);
  EXPECT_TRUE(m.CallExecuted);
  EXPECT_TRUE(BlockAs<gsmconnect::Params>(doc.paramBlocks[1]).CallPassed);
  EXPECT_STREQ(m.DialedNumber, "0987654321");
  EXPECT_FALSE(m.DialedNumberExecuted);
  for (const std::string& notice : Notices()) {
    EXPECT_EQ(notice.find("originate"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("answer the call"), std::string::npos) << notice;
  }
  std::string missing;
  EXPECT_TRUE(runfix::InOrder(runfix::DrawReport(app_).texts, {{"Call from Mobile:", "passed"}}, &missing)) << missing;

  // The phone hears exactly these lines (the further location-update lines never), each
  // answered but the data call's dial command.
  const std::vector<std::string> transcript = runfix::Lines(runsim::ReadText(transcript_));
  std::vector<std::string> phoneHeard, phoneExpected;
  for (const std::string& line : transcript) {
    if (line.rfind(Phone(""), 0) == 0) phoneHeard.push_back(line);
    EXPECT_EQ(line.find("!! unknown"), std::string::npos) << line;
  }
  for (const AtCall::Line& l : c.phone) {
    phoneExpected.push_back(Phone(std::string(">> ") + l.command));
    phoneExpected.push_back(Phone(l.awaited ? kPhoneOk : "!! never"));
  }
  EXPECT_EQ(phoneHeard, phoneExpected);

  // Across both instruments: the location-update line right after the signalling was switched
  // on and before the wait for synchronisation; the call's lines after the last identity query;
  // the call established after the last of them.
  std::vector<std::vector<std::string>> order{
      {Gsm(">> 6;PROC:SIGN:ACT SON;*OPC?"), Gsm("<< 1"), Phone(">> AT+CMEE=1"), Phone(kPhoneOk), Gsm(">> 6;SIGN:STAT?"),
       Gsm("<< SYNC")},
      {Gsm(">> 6;MSS:POW:CLAS?"), Gsm("<< 4"), Phone(std::string(">> ") + c.phone[1].command)}};
  for (size_t i = 2; i < c.phone.size(); ++i) order.push_back({Phone(std::string(">> ") + c.phone[i].command)});
  order.push_back({Gsm(">> 6;SIGN:STAT?"), Gsm("<< CEST"), Gsm(">> 6;MSS:DNUM?"), Gsm("<< \"0987654321\"")});
  EXPECT_TRUE(runfix::InOrder(transcript, order, &missing)) << missing << "\n" << runsim::ReadText(transcript_);

  // The program's own log: an answer read for every line but the one sent with no answer awaited.
  const std::string log = runsim::ReadText((dir_ / "KavDebug.txt").string());
  for (const AtCall::Line& l : c.phone) {
    const std::string step = " - 1 (" + std::to_string(l.step) + ") RS232 - AUX:  ";
    EXPECT_NE(log.find(step + ">> " + l.command + "\n"), std::string::npos) << step << l.command << "\n" << log;
    EXPECT_EQ(log.find(step + "<< ") != std::string::npos, l.awaited) << step << l.command << "\n" << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CallProcedures, GsmCallAtRun,
    ::testing::Values(
        // A data call: the AT lines in steps 19 and 20, the dial command in step 29 with no answer awaited.
        AtCall{"DataCall",
               3,
               {{5, "AT+CMEE=1", true}, {19, "AT+CBST=7,0,1", true}, {20, "AT+CRC=1", true}, {29, "ATD0987654321", false}}},
        // A voice call: the dial command in step 19, answered; the AT lines of a data call are not sent.
        AtCall{"VoiceCall", 2, {{5, "AT+CMEE=1", true}, {19, "ATD 0987654321;", true}}}),
    [](const ::testing::TestParamInfo<AtCall>& info) { return std::string(info.param.name); });

}  // namespace
