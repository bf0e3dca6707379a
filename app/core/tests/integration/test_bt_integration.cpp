// The Bluetooth items against the simulated tester through the real sequencer: the module paged into test mode,
// named by its name and address, the test set, the BER test and the carrier drift on it, the detach, and a module
// that never answers the page; counters, blocks, report and transcript.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BtConnectBlocks.h"
#include "BtDriftBlocks.h"
#include "RunFixture.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Tick.h"

namespace {

namespace fs = std::filesystem;

// The page that never succeeds waits out the call setup's ten seconds: time runs ten times faster for the engine
// and the items alike, so that the run takes a second. The simulator answers on loopback within milliseconds.
constexpr uint32_t kTimeScale = 10;
uint32_t ScaledTick() {
  static const auto start = std::chrono::steady_clock::now();
  const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return static_cast<uint32_t>(real.count() * kTimeScale);
}
class ScaledClock : public kav::app::SystemEngineClock {
public:
  bool WaitFor(uint32_t ms) override { return WaitForMicroseconds(ms * 1000 / kTimeScale); }
  bool WaitForMicroseconds(uint32_t us) override {
    return SystemEngineClock::WaitForMicroseconds(std::max(us / kTimeScale, 1u));
  }
};

class BtRun : public runfix::RunFixture {
protected:
  // The simulator on the scenario files named (in the scenario folder, the first read first), the tester on the
  // GPIB stand-in; `scaled` runs the engine and the items on the faster clock.
  void Start(const char* prefix, const std::vector<std::string>& files, bool scaled = false) {
    if (scaled) {
      kav::SetTickSource(&ScaledTick);
      scaled_ = true;
    }
    ASSERT_NO_FATAL_FAILURE(Prepare(prefix, scaled ? std::make_unique<ScaledClock>() : nullptr));
    const fs::path scenarios(KAV_SCENARIO_DIR);
    std::vector<std::string> more;
    for (size_t i = 1; i < files.size(); ++i) {
      more.push_back("--scenario");
      more.push_back((scenarios / files[i]).string());
    }
    ASSERT_NO_FATAL_FAILURE(StartSimFile(scenarios / files.front(), more));
    ASSERT_NO_FATAL_FAILURE(UseGpib());
  }
  void TearDown() override {
    RunFixture::TearDown();
    if (scaled_) kav::SetTickSource(nullptr);
  }
  std::vector<std::string> Transcript() const { return runfix::Lines(runsim::ReadText(transcript_)); }
  // A transcript line of the Bluetooth signalling group, its commands with the address the run gave the group.
  std::string Bt(const std::string& mark, const std::string& text) const {
    const std::string prefix =
        mark == ">>" ? kav::Format("%i;", app_.link->SecAddressTable[SecAddrBluetoothSig]) : std::string();
    return "tester BLUETOOTH_Sig " + mark + " " + prefix + text;
  }
  void ExpectInOrder(const std::vector<std::vector<std::string>>& wanted) {
    std::string missing;
    EXPECT_TRUE(runfix::InOrder(runfix::Lines(runsim::ReadText(transcript_)), wanted, &missing))
        << missing << "\n" << runsim::ReadText(transcript_);
  }
  void ExpectInReport(const std::vector<std::vector<std::string>>& wanted) {
    std::string missing;
    const runfix::DrawnReport report = runfix::DrawReport(app_);
    std::string all;
    for (const std::string& text : report.texts) all += text + "\n";
    EXPECT_TRUE(runfix::InOrder(report.texts, wanted, &missing)) << missing << "\n" << all;
  }

private:
  bool scaled_ = false;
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

// A module that never answers the page: the call setup fails once "Maximum Time" is over and reads no identity;
// the drift finds no connection and stops the run, which goes on at the test end without the release.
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
