// The Bluetooth items against the simulated tester through the real sequencer: the module paged into test mode,
// named by its name and address, the test set, the BER test and the carrier drift on it, the detach, a whole run on
// the Wexel tester with the test set's channel scan and traces, and a module that never answers the page; counters,
// blocks, report and transcript.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BtConnectBlocks.h"
#include "BtDriftBlocks.h"
#include "BtSuiteBlocks.h"
#include "RunFixture.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace {

class BtRun : public runfix::RunFixture {
protected:
  // The simulator on the scenario files named (the first read first), the tester on the GPIB stand-in; `scaled`
  // runs the engine and the items on the scaled time.
  void Start(const char* prefix, const std::vector<std::string>& files, bool scaled = false) {
    if (scaled) {
      ASSERT_NO_FATAL_FAILURE(PrepareScaled(prefix));
    } else {
      ASSERT_NO_FATAL_FAILURE(Prepare(prefix));
    }
    ASSERT_NO_FATAL_FAILURE(StartSimOn(files));
    ASSERT_NO_FATAL_FAILURE(UseGpib());
  }
  // A transcript line of the Bluetooth signalling group, its commands with the address the run gave the group.
  std::string Bt(const std::string& mark, const std::string& text) const {
    return GroupLine(SecAddrBluetoothSig, "BLUETOOTH_Sig", mark, text);
  }
};

// Setup with inquiry, test set, BER test, release: the module's name and address name the report, every
// measurement passes, and the detach leaves the tester in standby.
TEST_F(BtRun, SetupTestSetBerAndRelease) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_bt_run", {"bt-call.scn", "run-bt.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"BtConnect.so", "Bluetooth Call Setup"},
                                    {"BtSuite.so", "Bluetooth Test Set"},
                                    {"BtBer.so", "Bluetooth BER Test"},
                                    {"BtHangup.so", "Bluetooth Call Release"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  const SubModuleLink& link = *app_.link;
  ASSERT_GT(link.SecAddressTable[SecAddrBluetoothSig], 0);
  EXPECT_EQ(link.MsSubscriberId, "Simulated Headset");
  EXPECT_EQ(link.MsSerialNumber, "00025B9E8B33");
  // The connection, the ten averages of the test set, BER and PER, the release.
  EXPECT_EQ(link.PassedCount.load(), 14);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);

  const auto& meas = *reinterpret_cast<const btconnect::ConnectMeas*>(app_.document->measBlocks[1].data());
  EXPECT_EQ(meas.CallPassed, 1);
  EXPECT_EQ(meas.CallExecuted, 1);
  EXPECT_STREQ(meas.DeviceName, "Simulated Headset");
  EXPECT_EQ(meas.LmpVersion, 3);
  EXPECT_EQ(meas.CompanyId, 10);
  EXPECT_STREQ(meas.DeviceVersion, "0x01F3");
  EXPECT_STREQ(meas.BdAddress, "00025B9E8B33");

  ExpectInOrder({{Bt(">>", "PROC:SIGN:ACT INQ")},
                 {Bt(">>", "SIGN:XST?"), Bt("<<", "INQ")},
                 {Bt(">>", "SIGN:XST?"), Bt("<<", "SBY")},
                 {Bt(">>", "PROC:SIGN:ACT TEST")},
                 {Bt(">>", "SIGN:XST?"), Bt("<<", "PAG")},
                 {Bt(">>", "SIGN:XST?"), Bt("<<", "TEST")},
                 {Bt(">>", "SINF:NAME?"), Bt("<<", "\"Simulated Headset\"")},
                 {Bt(">>", "SINFo:BDAD?")},
                 {Bt(">>", "SIGN:STAT?"), Bt("<<", "CONN")},
                 {Bt(">>", "PROC:SSIG:TMOD:TMTY LBT;*OPC?")},
                 {Bt(">>", "INIT:POW:MPR"), Bt(">>", "FETC:POW:MPR?")},
                 {Bt(">>", "ABOR:POW:MPR")},
                 {Bt(">>", "SIGN:STAT?"), Bt("<<", "CONN")},
                 {Bt(">>", "READ:RXQ:BER?"), Bt("<<", "0.02,1.5")},
                 {Bt(">>", "ABOR:RXQ:BER")},
                 {Bt(">>", "PROC:SIGN:ACT DET")},
                 {Bt(">>", "SIGN:STAT?"), Bt("<<", "SBY")}});
  ExpectInReport({{"Default Device Address: 123456789012, Inquiry: Done, Page Scan Repition Mode: R2"},
                  {"Name: Simulated Headset, LMP Version: 2.0, Company ID: Cambridge Silicon Radio, Version: 0x01F3, "
                   "BD Address: 00025B9E8B33",
                   "Connection to Device:", "passed"},
                  {"Testmode Type: Loopback,  Pattern: 10101010"},
                  {"Nominal Power:", "Average", "-6.00 dBm", "4.00 dBm", "0.50 dBm"},
                  {"Frequency Accuracy", "Average", "-75.00 kHz", "75.00 kHz", "12.50 kHz"},
                  {"Maximum Frequency Deviation", "Average", "-1000.00 kHz", "1000.00 kHz", "170.00 kHz"},
                  {"BER:", "", "0.10 %", "0.02 %"},
                  {"PER:", "", "100.00 %", "1.50 %"},
                  {"Detach device:", "passed"}});
}

// Setup, carrier drift on three channels with DH1, DH3 and DH5, release, test end: of the eighteen judged values the
// DH5 drift on channel 78 fails, the DH3 drift on channel 39 with a "NAN" reading is invalid, the rate on its limit
// passes; the test end counts them with the call and the detach.
TEST_F(BtRun, SetupDriftReleaseAndTestEnd) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_bt_drift_run", {"bt-call.scn", "run-bt-drift.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"BtConnect.so", "Bluetooth Call Setup"},
                                    {"BtDrift.so", "Bluetooth Carrier Frequency Drift"},
                                    {"BtHangup.so", "Bluetooth Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.MsSerialNumber, "00025B9E8B33");
  // The call, sixteen drift values and the detach passed.
  EXPECT_EQ(link.PassedCount.load(), 18);
  EXPECT_EQ(link.FailedCount.load(), 1);
  EXPECT_EQ(link.NanCount.load(), 1);

  using btdrift::RecordOf;
  const auto& meas = *reinterpret_cast<const btdrift::DriftMeas*>(app_.document->measBlocks[2].data());
  const btdrift::DriftResult& plain = meas.drift[RecordOf(0, 0)];
  EXPECT_DOUBLE_EQ(plain.value, -12.5);
  EXPECT_EQ(plain.passed, 1);
  EXPECT_EQ(plain.executed, kav::kExecuted);
  EXPECT_EQ(meas.drift[RecordOf(1, 1)].executed, kav::kExecutedInvalid);
  EXPECT_EQ(meas.rate[RecordOf(1, 1)].passed, 1);
  const btdrift::DriftResult& over = meas.drift[RecordOf(2, 2)];
  EXPECT_DOUBLE_EQ(over.value, -41.5);
  EXPECT_EQ(over.passed, 0);
  EXPECT_EQ(over.executed, kav::kExecuted);
  const btdrift::DriftResult& edge = meas.rate[RecordOf(2, 2)];
  EXPECT_DOUBLE_EQ(edge.value, 20.0);
  EXPECT_EQ(edge.passed, 1);

  // Each channel set tuned before its three packet types; the DH5 answer on channel 78 the last before the abort.
  ExpectInOrder({{Bt(">>", "SIGN:XST?"), Bt("<<", "TEST")},
                 {Bt(">>", "SIGN:STAT?"), Bt("<<", "CONN")},
                 {Bt(">>", "PROC:SSIG:TMOD:TMTY LBT"), Bt(">>", "PROC:SSIG:TMOD:LBT:PATT P11"),
                  Bt(">>", "PROC:SSIG:TMOD:LBT:WHIT OFF;*OPC?"), Bt("<<", "1")},
                 {Bt(">>", "PROC:SSIG:LBT:FREQ 0,78;*OPC?")},
                 {Bt(">>", "PROC:SSIG:TMOD:LBT:PTYP DH1"), Bt(">>", "PROC:SSIG:TMOD:LBT:LOTS:DH1P 27"),
                  Bt(">>", "INIT:MOD:DEV"), Bt(">>", "FETC:MOD:DEV?")},
                 {Bt(">>", "PROC:SSIG:TMOD:LBT:LOTS:DH5P 339")},
                 {Bt(">>", "CONF:MOD:DEV:MFR 39"), Bt(">>", "PROC:SSIG:LBT:FREQ 39,0;*OPC?")},
                 {Bt(">>", "PROC:SSIG:TMOD:LBT:PTYP DH3")},
                 {Bt(">>", "FETC:MOD:DEV?"), Bt("<<", "1,1,1,1,1,1,-12.5,NAN,1,1,6.5,-7.25")},
                 {Bt(">>", "CONF:MOD:DEV:MFR 78"), Bt(">>", "PROC:SSIG:LBT:FREQ 78,0;*OPC?")},
                 {Bt(">>", "PROC:SSIG:TMOD:LBT:PTYP DH5")},
                 {Bt(">>", "FETC:MOD:DEV?"), Bt("<<", "1,1,1,1,1,1,30.0,-41.5,1,1,19.0,20.0"),
                  Bt(">>", "ABOR:MOD:DEV")},
                 {Bt(">>", "PROC:SIGN:ACT DET")},
                 {Bt(">>", "SIGN:STAT?"), Bt("<<", "SBY")}});
  ExpectInReport({{"Connection to Device:", "passed"},
                  {"Hopping Scheme: Europe/USA, Testmode: Loopback, Tx Level: -30.0 dBm"},
                  {"Channel:  0"},
                  {"Max. Drift (DH1)", "", "-25.00 kHz", "25.00 kHz", "-12.50 kHz"},
                  {"Max. Drift Rate (DH1)", "( / 50 us)", "-20.00 kHz", "20.00 kHz", "-7.25 kHz"},
                  {"Channel:  39"},
                  {"Max. Drift (DH3)", "", "-40.00 kHz", "40.00 kHz", "NAN"},
                  {"Channel:  78"},
                  {"Max. Drift (DH5)", "", "-40.00 kHz", "40.00 kHz", "-41.50 kHz"},
                  {"Max. Drift Rate (DH5)", "( / 50 us)", "-20.00 kHz", "20.00 kHz", "20.00 kHz"},
                  {"Detach device:", "passed"},
                  {"MS Serial Number: 00025B9E8B33"},
                  {"18 Tests passed / 1 failed / 1 with NAN"}});
}

// The whole run on the Wexel tester, which has only the Bluetooth option: the initialisation gives RF 1, Bluetooth
// signalling 2 and Bluetooth non-signalling 3 and no other group, and every item's commands go to address 2. Setup,
// the carrier drift (its one fail and one "NAN" as on the Dorn), the test set over a scan of all 79 channels with its
// graphics, release and test end: the scan judges nothing, lists the extremes of its curves (a tie keeps the lower
// channel) and draws its eight graphs behind the two traces of 2500 values.
TEST_F(BtRun, WexelSetupDriftScannedTestSetReleaseAndTestEnd) {
  ASSERT_NO_FATAL_FAILURE(
      Start("kav_bt_wexel_run", {"bt-call.scn", "run-bt-drift.scn", "run-bt-wexel.scn", "startup_wexel.scn"}));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"BtConnect.so", "Bluetooth Call Setup"},
                                    {"BtDrift.so", "Bluetooth Carrier Frequency Drift"},
                                    {"BtSuite.so", "Bluetooth Test Set"},
                                    {"BtHangup.so", "Bluetooth Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  {
    auto* p = reinterpret_cast<btsuite::SuiteParams*>(app_.sequenceParams[3].data());
    p->IncludingGraphics = 1;
    p->ChannelScanEnabled = 1;  // channels 0 to 78 by default
    p->MinimumIncluded = 1;
    p->MaximumIncluded = 1;
  }
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.SecAddressTable[SecAddrRFNSig], 1);
  EXPECT_EQ(link.SecAddressTable[SecAddrBluetoothSig], 2);
  EXPECT_EQ(link.SecAddressTable[SecAddrBluetoothNSig], 3);
  EXPECT_EQ(link.MsSerialNumber, "00025B9E8B33");
  // The call, sixteen drift values and the detach passed; the scan gives no verdict.
  EXPECT_EQ(link.PassedCount.load(), 18);
  EXPECT_EQ(link.FailedCount.load(), 1);
  EXPECT_EQ(link.NanCount.load(), 1);

  using namespace btsuite;
  const Block& block = app_.document->measBlocks[3];
  ASSERT_EQ(block.size(), 119928u) << "a full scan with graphics";
  const auto m = runfix::BlockAs<SuiteMeas>(block);
  const auto at = [&block](size_t offset) {
    double v = 0;
    std::memcpy(&v, block.data() + offset, sizeof v);
    return v;
  };
  const TestRecord& nominal = m.tests[kNominalPower];
  for (uint32_t c : {0u, 20u, 40u, 61u, 78u}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(nominal.executed[c][kAverage], kav::kExecuted);
    EXPECT_EQ(nominal.executed[c][kMaximum], kav::kExecuted);
    EXPECT_EQ(nominal.passed[c][kAverage], 0);
  }
  EXPECT_DOUBLE_EQ(nominal.value[40][kAverage], -3.27);
  EXPECT_DOUBLE_EQ(nominal.value[61][kMinimum], 0.9);
  // The extremes of the nominal power's curves, in the block before any graph was drawn.
  const CurveExtremes& average = m.extremes[0][kAverage];
  EXPECT_DOUBLE_EQ(average.maxValue, 1.02);
  EXPECT_EQ(average.maxChannel, 20u);
  EXPECT_DOUBLE_EQ(average.minValue, -3.27);
  EXPECT_EQ(average.minChannel, 40u);
  EXPECT_EQ(m.extremes[0][kMinimum].maxChannel, 61u);
  EXPECT_EQ(m.extremes[0][kMaximum].maxChannel, 20u);
  // The traces: the power as answered, the modulation in kHz.
  constexpr size_t kPower = sizeof(SuiteMeas), kModulation = kPower + kTracePoints * sizeof(double);
  EXPECT_DOUBLE_EQ(at(kPower), -60.0);
  EXPECT_DOUBLE_EQ(at(kPower + 100 * sizeof(double)), 0.5);
  EXPECT_DOUBLE_EQ(at(kPower + 2499 * sizeof(double)), -58.9);
  EXPECT_DOUBLE_EQ(at(kModulation), -160.0);
  EXPECT_DOUBLE_EQ(at(kModulation + 1250 * sizeof(double)), 160.0);
  EXPECT_DOUBLE_EQ(at(kModulation + 2499 * sizeof(double)), -159.744);
  const auto p = runfix::BlockAs<SuiteParams>(app_.document->paramBlocks[3]);
  EXPECT_EQ(p.PowerGraphicsFlag, 1);
  EXPECT_EQ(p.ModulationGraphicsFlag, 1);
  EXPECT_EQ(p.ChannelCount, 79u);

  // The Wexel's three groups only; every item on address 2, the scan measuring each channel in turn.
  const std::vector<std::string> lines = Transcript();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(" !! assigned ") != std::string::npos; }),
            3);
  for (const std::string& line : lines) EXPECT_EQ(line.find("!! unknown"), std::string::npos) << line;
  const auto wexel = [](const std::string& text) { return "tester BLUETOOTH_Sig " + text; };
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.rfind("tester BLUETOOTH_Sig >> 2;CONF:POW:MPR:MFR ", 0) == 0;
                          }),
            79);
  ExpectInOrder({{"tester - !! assigned 1 RF_NSig"},
                 {"tester - !! assigned 2 BLUETOOTH_Sig"},
                 {"tester - !! assigned 3 BLUETOOTH_NSig"},
                 {wexel(">> 2;PROC:SIGN:ACT INQ")},
                 {wexel(">> 2;PROC:SIGN:ACT TEST")},
                 {wexel(">> 2;SIGN:XST?"), wexel("<< TEST")},
                 {wexel(">> 2;FETC:MOD:DEV?"), wexel("<< 1,1,1,1,1,1,30.0,-41.5,1,1,19.0,20.0"),
                  wexel(">> 2;ABOR:MOD:DEV")},
                 {wexel(">> 2;SIGN:STAT?"), wexel("<< CONN")},
                 {wexel(">> 2;CONF:POW:MPR:MFR 0;*OPC?")},
                 {wexel(">> 2;CONF:POW:MPR:MFR 20;*OPC?"), wexel("<< 1"), wexel(">> 2;INIT:POW:MPR"),
                  wexel(">> 2;FETC:POW:MPR?")},
                 {wexel(">> 2;CONF:POW:MPR:MFR 78;*OPC?")},
                 {wexel(">> 2;ABOR:POW:MPR"), wexel(">> 2;CONF:POW:TIME:MRAN -100.000000,1"),
                  wexel(">> 2;READ:ARR:POW:TIME:CURR?")},
                 {wexel(">> 2;ABOR:POW:TIME"), wexel(">> 2;CONF:MOD:DEV:CONT:REP SING,NONE,NONE"),
                  wexel(">> 2;CONF:MOD:DEV:MRAN -100.000000,1"), wexel(">> 2;READ:ARR:MOD:DEV:CURR?")},
                 {wexel(">> 2;ABOR:MOD:DEV")},
                 {wexel(">> 2;PROC:SIGN:ACT DET")},
                 {wexel(">> 2;SIGN:STAT?"), wexel("<< SBY")}});
  // Each trace answered in one line of 2500 values, cut in the transcript.
  for (const char* query : {">> 2;READ:ARR:POW:TIME:CURR?", ">> 2;READ:ARR:MOD:DEV:CURR?"}) {
    const auto asked = std::find(lines.begin(), lines.end(), wexel(query));
    ASSERT_NE(asked, lines.end()) << query;
    ASSERT_NE(asked + 1, lines.end()) << query;
    const std::string& answer = *(asked + 1);
    EXPECT_EQ(answer.rfind(wexel("<< -"), 0), 0u) << answer;
    EXPECT_NE(answer.find("... ("), std::string::npos) << answer;
  }

  // The report: the Wexel in the header, the scan's extremes, the traces and eight scan graphs of three curves each.
  const runfix::DrawnReport report = runfix::DrawReport(app_);
  runfix::ExpectGroupsInOrder(
      report.texts,
      {{"Tellmark,Wexel 200,1149.0007.02,100123,V2.10"},
       {"Connection to Device:", "passed"},
       {"Max. Drift (DH5)", "", "-40.00 kHz", "40.00 kHz", "-41.50 kHz"},
       {"Hop Scheme: Hopping Europe/USA, Packet Type: DH1", "Tx Level: -30.0 dBm,  100 Bursts , Mode: ---"},
       {"Nominal Power Maximum:", "@ Channel: 20, Average", "1.02 dBm"},
       {"Nominal Power Minimum:", "@ Channel: 40, Average", "-3.27 dBm"},
       {"Nominal Power Maximum:", "@ Channel: 61, Minimum", "0.90 dBm"},
       {"Nominal Power Minimum:", "@ Channel: 40, Minimum", "-3.50 dBm"},
       {"Nominal Power Maximum:", "@ Channel: 20, Maximum", "1.30 dBm"},
       {"Frequency Accuracy Maximum:", "@ Channel: 0, Average", "12.50 kHz"},
       {"Detach device:", "passed"},
       {"18 Tests passed / 1 failed / 1 with NAN"},
       {"Power Graphic"},
       {"Mode: All, Display Channel: ---"},
       {"Modulation Graphic"},
       {"Nominal Power:"},
       {"Start Channel: 0,  Stop Channel: 78, Average: blue, Min: green, Max: red"},
       {"Maximum Frequency Deviation"}});
  const std::vector<size_t> scanCurves(8, 78);
  std::vector<size_t> blue = {2499, 2499};
  blue.insert(blue.end(), scanCurves.begin(), scanCurves.end());
  EXPECT_EQ(runfix::CurveLines(report.calls, "800000"), blue);
  EXPECT_EQ(runfix::CurveLines(report.calls, "008000"), scanCurves);
  EXPECT_EQ(runfix::CurveLines(report.calls, "000080"), scanCurves);
}

// A module that never answers the page: the call setup fails once "Maximum Time" is over and reads no identity;
// the drift finds no connection and stops the run, which goes on at the test end without the release. The page
// waits out the call setup's ten seconds: on the scaled time the run takes a second.
TEST_F(BtRun, PagingFails) {
  ASSERT_NO_FATAL_FAILURE(Start("kav_bt_page_run", {"bt-page-fails.scn"}, true));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"BtConnect.so", "Bluetooth Call Setup"},
                                    {"BtDrift.so", "Bluetooth Carrier Frequency Drift"},
                                    {"BtHangup.so", "Bluetooth Call Release"},
                                    {"EndOfTest.so", "Test End"}}));
  app_.config->jumpToEndOfTest = 1;
  ASSERT_NO_FATAL_FAILURE(Run());
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts().front(), "The Dorn must be in call state to perform this testitem !");
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.PassedCount.load(), 0);
  EXPECT_EQ(link.FailedCount.load(), 1);
  EXPECT_EQ(link.NanCount.load(), 0);
  EXPECT_EQ(link.MsSubscriberId, "");
  EXPECT_EQ(link.MsSerialNumber, "");
  const auto& meas = *reinterpret_cast<const btconnect::ConnectMeas*>(app_.document->measBlocks[1].data());
  EXPECT_EQ(meas.CallExecuted, 1);
  EXPECT_EQ(meas.CallPassed, 0);
  EXPECT_STREQ(meas.DeviceName, "");

  // Polled until the wait ran out, no identity asked for, the drift's state check answered in standby, and
  // neither a measurement nor the detach sent.
  const std::vector<std::string> lines = Transcript();
  const auto paging = std::find(lines.begin(), lines.end(), Bt(">>", "PROC:SIGN:ACT TEST"));
  ASSERT_NE(paging, lines.end());
  EXPECT_GE(std::count(paging, lines.end(), Bt("<<", "PAG")), 10);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("SINF"), std::string::npos) << line;
    EXPECT_EQ(line.find("MOD:DEV"), std::string::npos) << line;
    EXPECT_EQ(line.find("ACT DET"), std::string::npos) << line;
  }
  ExpectInOrder({{Bt(">>", "PROC:SIGN:ACT TEST")},
                 {Bt(">>", "SIGN:XST?"), Bt("<<", "PAG"), Bt(">>", "SIGN:STAT?"), Bt("<<", "SBY")}});
  ExpectInReport({{"Connection to Device:", "failed"},
                  {"Max. Drift (DH1)", "", "-25.00 kHz", "25.00 kHz", "not performed"},
                  {"Detach device:", "not performed"},
                  {"0 Tests passed / 1 Tests failed"}});
}

}  // namespace
