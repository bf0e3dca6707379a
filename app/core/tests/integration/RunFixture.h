// What the whole-run tests share: a temporary program folder, the real sequencer and run control, the simulated tester over the GPIB stand-in, real items with their defaults, and the report as the view draws it.
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RunControlFakes.h"
#include "SimProcess.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"
#include "kav/Format.h"
#include "kav/ReportSurface.h"
#include "kav/Tick.h"
#include "kav/app/Channels.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"

namespace runfix {

namespace fs = std::filesystem;

inline std::vector<std::string> Lines(const std::string& text) {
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

// Whether each group of `wanted` occurs in `lines` as a run of adjacent lines, every group
// after the one before (other lines may come between groups); `missing` gets the first line of
// the first group that does not follow.
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::vector<std::string>>& wanted,
                    std::string* missing = nullptr) {
  auto at = lines.begin();
  for (const std::vector<std::string>& group : wanted) {
    at = std::search(at, lines.end(), group.begin(), group.end());
    if (at == lines.end()) {
      if (missing != nullptr) *missing = group.empty() ? std::string() : group.front();
      return false;
    }
    at += static_cast<std::ptrdiff_t>(group.size());
  }
  return true;
}

// Each group of `wanted` stands in `lines` as InOrder says; otherwise the first group missing and all the lines.
inline void ExpectGroupsInOrder(const std::vector<std::string>& lines,
                                const std::vector<std::vector<std::string>>& wanted) {
  std::string missing;
  if (InOrder(lines, wanted, &missing)) return;
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  ADD_FAILURE() << "not in order from: " << missing << "\n" << all;
}

// A copy of the block's leading bytes as T (zeros where the block is shorter, which fails the test).
template <class T>
T BlockAs(const Block& block) {
  T value{};
  EXPECT_GE(block.size(), sizeof value);
  std::memcpy(&value, block.data(), std::min(block.size(), sizeof value));
  return value;
}

// Time runs faster (ten times unless a run asks for more) for the engine and the items alike, for runs whose items
// wait seconds (settling, the paging limit, hold-offs, a call never taken): the simulator answers on loopback within
// milliseconds, far inside the waits and time-outs shortened with it. The scale is set before the run starts.
inline std::atomic<uint32_t> timeScale{10};
inline uint32_t ScaledTick() {
  static const auto start = std::chrono::steady_clock::now();
  const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return static_cast<uint32_t>(real.count() * timeScale.load());
}
class ScaledClock : public kav::app::SystemEngineClock {
public:
  bool WaitFor(uint32_t ms) override { return WaitForMicroseconds(ms * 1000 / timeScale.load()); }
  bool WaitForMicroseconds(uint32_t us) override {
    return SystemEngineClock::WaitForMicroseconds(std::max(us / timeScale.load(), 1u));
  }
};

// One auxiliary GPIB port as the settings give it: its name, the simulated device at its bus address (none: nobody
// listens there), and whether it is enabled.
struct AuxPort {
  const char* name;
  const char* device;
  uint16_t address;
  bool enabled = true;
};

// The report of the document as the view draws it (every item's parts, then the annex), as drawn texts and calls.
struct DrawnReport {
  std::vector<std::string> texts;
  std::vector<std::string> calls;
};
inline DrawnReport DrawReport(CKavroApp& app) {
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
  // Items that draw by the tester's state (the band of a graph) see the run's last one.
  std::copy(std::begin(app.link->SecAddressTable), std::end(app.link->SecAddressTable), std::begin(link.SecAddressTable));
  link.CurrentSecAddress = app.link->CurrentSecAddress;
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

// The curves drawn in solid pens of `colour` (as the recording surface writes it: "800000" the report's dark blue), in
// the order drawn: for each, the lines drawn until the next pen; a curve of n points draws n - 1.
inline std::vector<size_t> CurveLines(const std::vector<std::string>& calls, const std::string& colour) {
  std::vector<size_t> curves;
  bool inCurve = false;
  for (const std::string& call : calls) {
    if (call.rfind("pen ", 0) == 0) {
      inCurve = call.rfind("pen solid ", 0) == 0 && call.size() > colour.size() &&
                call.compare(call.size() - colour.size() - 1, std::string::npos, " " + colour) == 0;
      if (inCurve) curves.push_back(0);
    } else if (inCurve && call.rfind("line ", 0) == 0) {
      ++curves.back();
    }
  }
  return curves;
}

// Message boxes answered at once, with a signal for the test thread.
class SignallingDialogs : public kav::ScriptedDialogHost {
public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    const int result = ScriptedDialogHost::MessageBox(text, caption, type);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      texts_.push_back(text);
    }
    changed_.notify_all();
    return result;
  }
  bool WaitForMessages(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(runsim::kDueMs), [&] { return texts_.size() >= count; });
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

class RunFixture : public ::testing::Test {
protected:
  // A fresh program folder /tmp/<prefix>_XXXXXX, the headless window and dialogs, the step
  // engine (on `clock`, or the system clock).
  void Prepare(const char* prefix, std::unique_ptr<kav::app::EngineClock> clock = nullptr) {
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    oldPort_ = kav::GetMainWindowPort();
    kav::SetMainWindowPort(&port_);
    oldHost_ = kav::GetDialogHost();
    kav::SetDialogHost(&dialogs_);
    app_.libraryDir = KAV_BIN_DIR;
    ConfigRecord& config = *app_.config;
    config.programDir = dir_.string();
    // As the main window does: items that keep files of their own (the path-loss finder) ask for the folder.
    port_.SetHandler(kav::UM_GET_PROGRAM_DIR, [this](kav::WPARAM, kav::LPARAM) {
      return reinterpret_cast<kav::LRESULT>(app_.config->programDir.c_str());
    });
    config.jumpToEndOfTest = 0;
    config.onTheFlyUpdate = 0;
    app_.sequencer = std::make_shared<kav::app::Sequencer>(app_, std::move(clock));
  }
  // As Prepare, with the engine and the items on time `scale` times faster until the test ends.
  void PrepareScaled(const char* prefix, uint32_t scale = 10) {
    timeScale = scale;
    kav::SetTickSource(&ScaledTick);
    scaled_ = true;
    Prepare(prefix, std::make_unique<ScaledClock>());
  }
  void TearDown() override {
    if (app_.sequencer) {
      kav::app::RequestStop(app_);
      EXPECT_TRUE(EndsInTime());
      app_.sequencer.reset();
    }
    app_.channels.reset();
    sim_.Stop();
    kav::SetMainWindowPort(oldPort_);
    kav::SetDialogHost(oldHost_);
    unsetenv("KAV_GPIB_DEVICES");
    if (!dir_.empty()) fs::remove_all(dir_);
    if (scaled_) kav::SetTickSource(nullptr);
    scaled_ = false;
  }

  // The simulator on a scenario file, its transcript in the program folder.
  void StartSimFile(const fs::path& scenario, const std::vector<std::string>& extra = {}) {
    transcript_ = (dir_ / "transcript.log").string();
    std::vector<std::string> args{"--scenario", scenario.string(), "--transcript", transcript_, "--stdin-lifetime"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string error;
    ASSERT_TRUE(sim_.Start(args, error)) << error;
  }
  // The simulator on the files of the scenario folder, read in the order given, and `extra` arguments.
  void StartSimOn(const std::vector<std::string>& files, const std::vector<std::string>& extra = {}) {
    ASSERT_FALSE(files.empty());
    const fs::path scenarios(KAV_SCENARIO_DIR);
    std::vector<std::string> args;
    for (size_t i = 1; i < files.size(); ++i) args.insert(args.end(), {"--scenario", (scenarios / files[i]).string()});
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_NO_FATAL_FAILURE(StartSimFile(scenarios / files.front(), args));
  }
  // The simulator on a scenario given as text.
  void StartSim(const std::string& scenario, const std::vector<std::string>& extra = {}) {
    const fs::path path = dir_ / "tester.scn";
    std::ofstream(path, std::ios::binary) << scenario;
    StartSimFile(path, extra);
  }
  // The tester on the GPIB stand-in: address 20,96 is the simulator's TCP port.
  void UseGpib(int timeoutSec = 5, bool polling = true) {
    const fs::path devices = dir_ / "GpibDevices.ini";
    std::ofstream(devices, std::ios::binary) << "[Board 0]\r\nAddress 20,96=127.0.0.1:" << sim_.Port() << "\r\n";
    setenv("KAV_GPIB_DEVICES", devices.c_str(), 1);
    ASSERT_TRUE(app_.BindGpibLibrary("GpibAccess"));
    ConfigRecord& config = *app_.config;
    config.gpibActive = 1;
    config.gpibUsePolling = polling ? 1 : 0;
    config.testerGpib.primaryAddress = 20;
    config.testerGpib.secondaryAddress = 96;
    config.testerGpib.eotMode = 1;
    config.testerGpib.timeoutSec = static_cast<uint16_t>(timeoutSec);
    kav::CopyText(config.siclInterface, sizeof config.siclInterface, "hpib");
  }
  // The simulator's arguments that serve the device of every port that has one, each on a port of its own.
  static std::vector<std::string> DeviceArgs(const std::vector<AuxPort>& ports) {
    std::vector<std::string> args;
    for (const AuxPort& port : ports)
      if (port.device != nullptr) args.insert(args.end(), {"--device", std::string(port.device) + "=0"});
    return args;
  }
  // The tester as UseGpib sets it up, and the auxiliary GPIB ports 1, 2, ... in the order given, each device at its
  // bus address on the simulator's port for it.
  void UseGpibWithPorts(const std::vector<AuxPort>& ports, uint16_t auxTimeoutSec = 5) {
    ASSERT_NO_FATAL_FAILURE(UseGpib());
    std::ofstream ini(dir_ / "GpibDevices.ini", std::ios::binary);
    ini << "[Board 0]\r\nAddress 20,96=127.0.0.1:" << sim_.Port() << "\r\n";
    for (const AuxPort& port : ports) {
      if (port.device == nullptr) continue;
      const std::string endpoint = sim_.Endpoint(std::string("listening ") + port.device);
      ASSERT_FALSE(endpoint.empty()) << port.device;
      ini << "Address " << port.address << "=" << endpoint << "\r\n";
    }
    ConfigRecord& config = *app_.config;
    ASSERT_LE(ports.size(), static_cast<size_t>(ConfigRecord::AuxGpibCount));
    for (size_t k = 0; k < ports.size(); ++k) {
      GpibDeviceConfig& aux = config.auxGpib[k];
      kav::CopyText(aux.deviceName, sizeof aux.deviceName, ports[k].name);
      aux.enabled = ports[k].enabled ? 1 : 0;
      aux.primaryAddress = ports[k].address;
      aux.eotMode = 1;
      aux.timeoutSec = auxTimeoutSec;
    }
  }
  // A sequence of real items (library, item name) with their default parameters.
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
  // The transcript's lines so far.
  std::vector<std::string> Transcript() const { return Lines(runsim::ReadText(transcript_)); }
  // A transcript line of the tester's function group `group` (its entry in the address table, `name` in the
  // transcript); a command (">>") carries the address the run gave the group.
  std::string GroupLine(int group, const char* name, const std::string& mark, const std::string& text) const {
    const std::string prefix = mark == ">>" ? kav::Format("%i;", app_.link->SecAddressTable[group]) : std::string();
    return "tester " + std::string(name) + " " + mark + " " + prefix + text;
  }
  // Each group of `wanted` stands in the transcript, or in the report as the view draws it now, as InOrder says.
  // The simulator writes a command into the transcript once it has read it, which can be after the run that sent it
  // has ended: the transcript is given until the deadline to catch up.
  void ExpectInOrder(const std::vector<std::vector<std::string>>& wanted) const {
    runsim::WaitForFile(transcript_, [&](const std::string& text) { return InOrder(Lines(text), wanted); });
    ExpectGroupsInOrder(Transcript(), wanted);
  }
  void ExpectInReport(const std::vector<std::vector<std::string>>& wanted) {
    ExpectGroupsInOrder(DrawReport(app_).texts, wanted);
  }
  bool EndsInTime() {
    auto joined = std::async(std::launch::async, [this] { app_.sequencer->Join(); });
    if (joined.wait_for(std::chrono::milliseconds(runsim::kDueMs)) == std::future_status::ready) return true;
    kav::app::RequestStop(app_);
    joined.wait();
    return false;
  }
  // Starts a run through the Start command and waits for its end.
  void Run() {
    ASSERT_TRUE(control_.OnCommand(kav::app::ID_START));
    ASSERT_TRUE(EndsInTime());
    EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  }

  fs::path dir_;
  std::string transcript_;
  CKavroApp app_;
  kav::HeadlessMessagePort port_;
  SignallingDialogs dialogs_;
  runsim::SimProcess sim_;
  runtest::ScriptedUi ui_;
  kav::app::RunControl control_{app_, ui_};

private:
  bool scaled_ = false;
  kav::MessagePort* oldPort_ = nullptr;
  kav::DialogHost* oldHost_ = nullptr;
};

}  // namespace runfix
