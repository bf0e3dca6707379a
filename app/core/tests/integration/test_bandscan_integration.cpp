// "Basic Initializing" and a GSM 900 band scan against the simulated tester through the real sequencer: the blocks, the report and the transcript.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunControlFakes.h"
#include "SimProcess.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"
#include "kav/ReportSurface.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"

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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The report of the document as the view draws it (every item's parts, then the annex), as drawn texts and pens.
struct DrawnReport {
  std::vector<std::string> texts;
  std::vector<std::string> calls;
};
DrawnReport DrawReport(CKavroApp& app) {
  SubModuleLink link;
  kav::RecordingSurface surface;
  kav::ReportFont fonts[8];
  ReportCanvas& c = link.Canvas;
  for (int i = 0; i < 8; ++i) {
    fonts[i].height = 10 + 2 * i;
    c.Fonts[i] = &fonts[i];
  }
  c.ReportDC = &surface;
  c.LineHeight = 20;
  c.LineOffset = 3;
  c.HeaderNameX = 10;
  c.HeaderValueX = 200;
  const int columns[5] = {300, 380, 460, 560, 640};
  std::copy(std::begin(columns), std::end(columns), c.ResultColumnX);
  CKavroDoc& doc = *app.document;
  for (bool annex : {false, true}) {
    for (size_t i = 0; i < doc.idents.size(); ++i) {
      TestItems* item = app.FindTestItem(doc.idents[i]);
      if (item == nullptr) continue;
      for (int part = 0; part < 1000; ++part) {
        void* params = doc.paramBlocks[i].data();
        void* meas = doc.measBlocks[i].data();
        if (annex ? item->DisplayGraphic(&link, params, meas, part) : item->DisplayResult(&link, params, meas, part)) break;
      }
    }
  }
  DrawnReport report;
  report.calls = surface.Calls();
  for (const std::string& call : report.calls) {
    if (call.rfind("text ", 0) != 0) continue;
    const size_t open = call.find('"');
    report.texts.push_back(open == std::string::npos ? std::string() : call.substr(open + 1, call.size() - open - 2));
  }
  return report;
}

class BandScanRun : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/kav_bandscan_run_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldPort_ = kav::GetMainWindowPort();
    kav::SetMainWindowPort(&port_);
    oldHost_ = kav::GetDialogHost();
    kav::SetDialogHost(&dialogs_);
    app_.libraryDir = KAV_BIN_DIR;
    ConfigRecord& config = *app_.config;
    config.programDir = dir_.string();
    config.jumpToEndOfTest = 0;
    config.onTheFlyUpdate = 0;
    app_.sequencer = std::make_shared<Sequencer>(app_);
  }
  void TearDown() override {
    if (app_.sequencer) {
      RequestStop(app_);
      EXPECT_TRUE(EndsInTime());
      app_.sequencer.reset();
    }
    app_.channels.reset();
    sim_.Stop();
    kav::SetMainWindowPort(oldPort_);
    kav::SetDialogHost(oldHost_);
    unsetenv("KAV_GPIB_DEVICES");
    fs::remove_all(dir_);
  }

  // The simulator on a scenario file, the tester reached over the GPIB stand-in at address 20,96.
  void StartTester(const fs::path& scenario) {
    transcript_ = (dir_ / "transcript.log").string();
    std::string error;
    ASSERT_TRUE(sim_.Start({"--scenario", scenario.string(), "--transcript", transcript_, "--stdin-lifetime"}, error))
        << error;
    const fs::path devices = dir_ / "GpibDevices.ini";
    std::ofstream(devices, std::ios::binary) << "[Board 0]\r\nAddress 20,96=127.0.0.1:" << sim_.Port() << "\r\n";
    setenv("KAV_GPIB_DEVICES", devices.c_str(), 1);
    ASSERT_TRUE(app_.BindGpibLibrary("GpibAccess"));
    ConfigRecord& config = *app_.config;
    config.gpibActive = 1;
    config.gpibUsePolling = 1;
    config.testerGpib.primaryAddress = 20;
    config.testerGpib.secondaryAddress = 96;
    config.testerGpib.eotMode = 1;
    config.testerGpib.timeoutSec = 5;
  }
  // A sequence of the named items with their default parameters.
  void Sequence(const std::vector<std::pair<const char*, const char*>>& items) {
    app_.sequenceIdents.clear();
    app_.sequenceParams.clear();
    for (const auto& [library, name] : items) {
      ASSERT_TRUE(app_.LoadTestItemDll(library)) << library;
      TestItems* item = app_.FindTestItem(name);
      ASSERT_NE(item, nullptr) << name;
      Block params(static_cast<size_t>(item->GetInitParamSize()), 0);
      item->LoadDefaults(params.data());
      app_.sequenceIdents.push_back(name);
      app_.sequenceParams.push_back(std::move(params));
    }
  }
  bool EndsInTime() {
    auto joined = std::async(std::launch::async, [this] { app_.sequencer->Join(); });
    if (joined.wait_for(std::chrono::milliseconds(runsim::kDueMs)) == std::future_status::ready) return true;
    RequestStop(app_);
    joined.wait();
    return false;
  }

  fs::path dir_;
  std::string transcript_;
  CKavroApp app_;
  kav::HeadlessMessagePort port_;
  kav::ScriptedDialogHost dialogs_;
  runsim::SimProcess sim_;
  runtest::ScriptedUi ui_;
  RunControl control_{app_, ui_};

private:
  kav::MessagePort* oldPort_ = nullptr;
  kav::DialogHost* oldHost_ = nullptr;
};

TEST_F(BandScanRun, BasicInitializingThenGsm900Scan) {
  ASSERT_NO_FATAL_FAILURE(StartTester(fs::path(KAV_SCENARIO_DIR) / "bandscan-gsm900.scn"));
  ASSERT_NO_FATAL_FAILURE(Sequence({{"StartupInit.so", "Basic Initializing"},
                                    {"BandScan.so", "Search for Occupied GSM Channels"}}));
  ASSERT_TRUE(control_.OnCommand(ID_START));
  ASSERT_TRUE(EndsInTime());
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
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
