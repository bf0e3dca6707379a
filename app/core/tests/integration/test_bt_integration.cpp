// The Bluetooth items against the simulated tester through the real sequencer: the module paged into test mode,
// named by its name and address, the test set and the BER test on it, the detach; counters, blocks, report and
// transcript.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BtConnectBlocks.h"
#include "RunFixture.h"
#include "kav/Format.h"

namespace {

namespace fs = std::filesystem;

class BtRun : public runfix::RunFixture {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Prepare("kav_bt_run"));
    const fs::path scenarios(KAV_SCENARIO_DIR);
    ASSERT_NO_FATAL_FAILURE(
        StartSimFile(scenarios / "bt-call.scn", {"--scenario", (scenarios / "run-bt.scn").string()}));
    ASSERT_NO_FATAL_FAILURE(UseGpib());
  }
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
};

// Setup with inquiry, test set, BER test, release: the module's name and address name the report, every
// measurement passes, and the detach leaves the tester in standby.
TEST_F(BtRun, SetupTestSetBerAndRelease) {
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

}  // namespace
