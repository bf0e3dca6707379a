// The WCDMA and HSDPA call items against the simulated tester through the real sequencer: cell, registration,
// identities and call or packet connection, the path-loss finder filing its values in Attenuation.INI, the
// release; the counters, the settings file, the report and the transcript.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunFixture.h"
#include "WcdmaConnectBlocks.h"

namespace {

namespace fs = std::filesystem;

std::string Wcdma(const std::string& text) { return "tester WCDMA19UEFDD_Sig " + text; }

class WcdmaCallRun : public runfix::RunFixture {
protected:
  // The finder lets the phone settle for seconds on every level and channel: on the scaled time the run takes
  // seconds, not a minute. The cell and call of one scenario, the finder's channels and reports of the other.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareScaled("kav_wcdma_call_run"));
    ASSERT_NO_FATAL_FAILURE(StartSimOn({"wcdma-call.scn", "wcdma-finder.scn"}));
    ASSERT_NO_FATAL_FAILURE(UseGpib());
  }
};

// Call, finder on the low, middle and high channel, release: the phone's IMEI (read at the second try) files
// the eight values in Attenuation.INI next to what the file held; every result passes.
TEST_F(WcdmaCallRun, CallFinderAndRelease) {
  const fs::path ini = dir_ / "Attenuation.INI";
  std::ofstream(ini, std::ios::binary) << "[35391805-000017-9]\nWCDMA2_L_IN=1.25\n[OTHER]\nWCDMA1_L_IN=7.00\n";
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"WcdmaConnect.so", "WCDMA Call Setup"},
                                    {"WcdmaLossFinder.so", "WCDMA Find Attenuation"},
                                    {"WcdmaHangup.so", "WCDMA Call Release"}}));
  reinterpret_cast<wcdmaconnect::ConnectParams*>(app_.sequenceParams[1].data())->ImeiRequest = 1;
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();

  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.MsSubscriberId, "IMSI-001010123456789");
  EXPECT_EQ(link.MsSerialNumber, "35391805-000017-9");
  // The call, six attenuations, the release.
  EXPECT_EQ(link.PassedCount.load(), 9);
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);

  ExpectInOrder({{Wcdma(">> 33;SENSE:SIGN:IMEI?"), Wcdma("<< NAN")},
                 {Wcdma(">> 33;SENSE:SIGN:IMEI?"), Wcdma("<< \"3539180500001793\"")},
                 {Wcdma(">> 33;PROC:SIGN:ACT CTM;*OPC?")},
                 {Wcdma(">> 33;READ:POW:MAX?")},
                 {Wcdma(">> 33;CONF:BSS:CHAN 10700 CH")},
                 {Wcdma(">> 33;CONF:BSS:CHAN 10838 CH")},
                 // The signalling off that follows has no answer to wait for: the run may end before the
                 // simulator notes it.
                 {Wcdma(">> 33;PROC:SIGN:ACT CREL"), Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< REG")}});

  // The phone's section holds its band I values beside the band II value it had; the other phone's is kept.
  std::vector<std::string> lines = runfix::Lines(runsim::ReadText(ini.string()));
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the file is written with CR LF
  runfix::ExpectGroupsInOrder(
      lines, {{"[35391805-000017-9]"},
              {"WCDMA2_L_IN=1.25"},
              {"WCDMA1_L_IN=2.50", "WCDMA1_L_OUT=0.90", "WCDMA1_M_IN=2.50", "WCDMA1_M_OUT=0.90", "WCDMA1_H_IN=2.50",
               "WCDMA1_H_OUT=0.90", "WCDMA1_TX_REFERENCE_POWER=24.00", "WCDMA1_RX_REFERENCE_CPICHLEVEL=-53.90"},
              {"[OTHER]", "WCDMA1_L_IN=7.00"}});

  ExpectInReport({{"IMSI: 001010123456789,Serial Number: 35391805-000017-9"},
                  {"Call to Mobile:", "passed"},
                  {"References: TX (Max Power): 24.00dBm, RX (CPICH): -53.90 dBm"},
                  {"Operating Band 1 Low Channel Attenuation In:", "2.50 dB"},
                  {"Operating Band 1 High Channel Attenuation Out:", "0.90 dB"},
                  {"Call Release Test:", "passed"}});
}

// The HSDPA connection is a packet connection: it stands once the packet state reads PEST, and its release
// waits for ATT before the signalling goes off.
TEST_F(WcdmaCallRun, HsdpaConnectionAndRelease) {
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"HsdpaConnect.so", "HSDPA Call Setup"},
                                    {"HsdpaHangup.so", "HSDPA Call Release"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  const SubModuleLink& link = *app_.link;
  EXPECT_EQ(link.MsSubscriberId, "IMSI-001010123456789");
  EXPECT_EQ(link.FailedCount.load(), 0);
  EXPECT_EQ(link.NanCount.load(), 0);
  EXPECT_GE(link.PassedCount.load(), 2);  // at least the connection and the release

  ExpectInOrder({{Wcdma(">> 33;PROC:SIGN:ACT SON;*OPC?")},
                 {Wcdma(">> 33;SIGN:STAT?"), Wcdma("<< REG")},
                 {Wcdma(">> 33;PROC:SIGN:PSW:ACT PCON;*OPC?")},
                 {Wcdma(">> 33;SIGN:PSW:STAT?"), Wcdma("<< PEST")},
                 {Wcdma(">> 33;PROC:SIGN:PSW:ACT PREL"), Wcdma(">> 33;SIGN:PSW:STAT?"), Wcdma("<< ATT")}});
  ExpectInReport({{"MCC 1, MNC 1, LAC 1 CallType SRB 3.4 kbps + HSDPA, Test Loop Mode 2"},
                  {"Call to Mobile:", "passed"},
                  {"Call Release Test:", "passed"}});
}

}  // namespace
