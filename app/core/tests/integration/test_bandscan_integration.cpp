// "Basic Initializing" and a GSM 900 band scan against the simulated tester through the real sequencer: the blocks, the report and the transcript.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::app;

// The GSM 900 record of the band scan's measurement block: sets GSM450, GSM480 and GSM850 come first.
constexpr size_t kGsm900 = 1760, kChannels = 124;

double PowerAt(const Block& meas, size_t index) {
  double v;
  std::memcpy(&v, meas.data() + kGsm900 + 8 * index, sizeof v);
  return v;
}

using runfix::DrawnReport;
using runfix::DrawReport;
using runfix::Lines;

class BandScanRun : public runfix::RunFixture {
protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Prepare("kav_bandscan_run")); }

  // The simulator on a scenario file, the tester reached over the GPIB stand-in at address 20,96.
  void StartTester(const fs::path& scenario) {
    ASSERT_NO_FATAL_FAILURE(StartSimFile(scenario));
    ASSERT_NO_FATAL_FAILURE(UseGpib());
  }
};

TEST_F(BandScanRun, BasicInitializingThenGsm900Scan) {
  ASSERT_NO_FATAL_FAILURE(StartTester(fs::path(KAV_SCENARIO_DIR) / "bandscan-gsm900.scn"));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"BandScan.so", "Search for Occupied GSM Channels"}}));
  ASSERT_NO_FATAL_FAILURE(Run());
  EXPECT_TRUE(dialogs_.Log().empty()) << dialogs_.Log().front().text;
  EXPECT_EQ(app_.link->SecAddressTable[SecAddrRFNSig], 1);
  EXPECT_EQ(app_.link->CurrentSecAddress, 1);

  // The measurement block: every channel read, the levels as the tester gave them for each frequency.
  ASSERT_NE(app_.document, nullptr);
  const CKavroDoc& doc = *app_.document;
  ASSERT_EQ(doc.measBlocks.size(), 2u);
  const Block& meas = doc.measBlocks[1];
  ASSERT_EQ(meas.size(), 9392u);
  const std::vector<std::pair<size_t, double>> carriers = {{0, -71.25}, {36, -48.0}, {61, -31.75}, {99, -100.0}, {123, -99.5}};
  for (size_t i = 0; i < kChannels; ++i) {
    double expected = -112.5;
    for (const auto& [index, level] : carriers)
      if (index == i) expected = level;
    EXPECT_EQ(PowerAt(meas, i), expected) << "channel " << i + 1;
    const bool occupied = i == 0 || i == 36 || i == 61 || i == 123;
    EXPECT_EQ(meas[kGsm900 + 8 * kChannels + i], occupied ? 1 : 0) << "channel " << i + 1;
  }
  EXPECT_EQ(meas[kGsm900 + 9 * kChannels], 1);      // started
  EXPECT_EQ(meas[kGsm900 + 9 * kChannels + 1], 1);  // executed
  // After the overrange every later channel went back to the manual level: the run ends in that state.
  const Block& params = doc.paramBlocks[1];
  EXPECT_EQ(params[92], 0);
  EXPECT_EQ(params[93], 1);

  // The report: the initialisation's header, one ungraded line per occupied channel, the GSM 900 graph.
  const DrawnReport report = DrawReport(app_);
  const std::vector<std::string> expectedLines = {
      "GSM 900 Channel:", "1",  "-100.00 dBm", "-71.25 dBm", "GSM 900 Channel:", "37",  "-100.00 dBm", "-48.00 dBm",
      "GSM 900 Channel:", "62", "-100.00 dBm", "-31.75 dBm", "GSM 900 Channel:", "124", "-100.00 dBm", "-99.50 dBm"};
  const auto lines = std::search(report.texts.begin(), report.texts.end(), expectedLines.begin(), expectedLines.end());
  EXPECT_NE(lines, report.texts.end());
  EXPECT_EQ(std::count(report.texts.begin(), report.texts.end(), "GSM 900 Channel:"), 4);
  EXPECT_NE(std::find(report.texts.begin(), report.texts.end(), "Simulated Dorn60,1115.0008.60,100001,V4.20"),
            report.texts.end());
  EXPECT_EQ(std::count(report.texts.begin(), report.texts.end(), "GSM 900 Channel Scan"), 1);
  EXPECT_NE(std::find(report.texts.begin(), report.texts.end(), "Max. Inputlevel -70 dBm, Averaging 3"), report.texts.end());
  EXPECT_EQ(std::count(report.calls.begin(), report.calls.end(), "pen solid 1 800000"), 1) << "one curve";
  EXPECT_EQ(app_.link->PassedCount.load() + app_.link->FailedCount.load(), 0);

  // The transcript: the address assignment, 124 channels plus the one repeated after the overrange.
  const std::vector<std::string> transcript = Lines(runsim::ReadText(transcript_));
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "tester - !! assigned 1 RF_NSig"), transcript.end());
  const auto tuned = std::count_if(transcript.begin(), transcript.end(), [](const std::string& l) {
    return l.rfind("tester RF_NSig >> 1;RFAN:FREQ ", 0) == 0;
  });
  EXPECT_EQ(tuned, 125);
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "tester RF_NSig << 0,0,0,0,0,-31.75;NONE,IOV"), 1);
  const std::vector<std::string> overrange = {
      "tester RF_NSig >> 1;RFAN:FREQ 947.4 MHz",
      "tester RF_NSig >> 1;*CLS",
      "tester RF_NSig >> 1;READ:NPOW?;:STAT:OPER:SYMB?",
      "tester RF_NSig << 0,0,0,0,0,-31.75;NONE,IOV",
      "tester RF_NSig >> 1;LEV:MODE AUT",
      "tester RF_NSig >> 1;RFAN:FREQ 947.4 MHz",
      "tester RF_NSig >> 1;*CLS",
      "tester RF_NSig >> 1;READ:NPOW?;:STAT:OPER:SYMB?",
      "tester RF_NSig << 0,0,0,0,0,-31.75;NONE,NONE",
      "tester RF_NSig >> 1;LEV:MODE MAN",
      "tester RF_NSig >> 1;RFAN:FREQ 947.6 MHz",
  };
  EXPECT_NE(std::search(transcript.begin(), transcript.end(), overrange.begin(), overrange.end()), transcript.end())
      << runsim::ReadText(transcript_);
  EXPECT_EQ(std::count(transcript.begin(), transcript.end(), "tester RF_NSig >> 1;RFAN:FREQ 959.8 MHz"), 1);
  EXPECT_TRUE(std::none_of(transcript.begin(), transcript.end(),
                           [](const std::string& l) { return l.find("!! unknown") != std::string::npos; }));
}

// An input overrange on every reading repeats the first channel without end: the item keeps no
// time limit, and the operator's Stop ends the run.
TEST_F(BandScanRun, StopEndsARepeatedOverrange) {
  const fs::path scenario = dir_ / "overrange.scn";
  std::ofstream(scenario, std::ios::binary) << "RF_NSig: READ:NPOW? => 0,0,0,0,0,-20.00\n"
                                            << "RF_NSig: :STAT:OPER:SYMB? => NONE,IOV\n";
  ASSERT_NO_FATAL_FAILURE(StartTester(scenario));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"BandScan.so", "Search for Occupied GSM Channels"}}));
  ASSERT_TRUE(control_.OnCommand(ID_START));
  // The second overrange of channel 1 has been read with automatic level.
  ASSERT_TRUE(runsim::WaitForFileText(transcript_, "IOV\ntester RF_NSig >> 1;LEV:MODE AUT\n"
                                                   "tester RF_NSig >> 1;RFAN:FREQ 935.2 MHz\n"
                                                   "tester RF_NSig >> 1;*CLS\n"
                                                   "tester RF_NSig >> 1;READ:NPOW?;:STAT:OPER:SYMB?\n"
                                                   "tester RF_NSig << 0,0,0,0,0,-20.00;NONE,IOV\n"
                                                   "tester RF_NSig >> 1;LEV:MODE AUT"));
  ASSERT_TRUE(control_.OnCommand(ID_STOP));
  ASSERT_TRUE(EndsInTime());
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  EXPECT_TRUE(dialogs_.Log().empty());
  const std::string transcript = runsim::ReadText(transcript_);
  EXPECT_EQ(transcript.find("RFAN:FREQ 935.4 MHz"), std::string::npos);
  const Block& meas = app_.document->measBlocks[1];
  EXPECT_EQ(PowerAt(meas, 0), 0.0);
  EXPECT_EQ(meas[kGsm900 + 9 * kChannels + 1], 0);  // not executed
}

}  // namespace
