// Fakes for the run-control and run-start tests: a scripted CommandUi, fake GPIB entry points and a fixture over the step-engine fakes.
#pragma once
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SequencerFakes.h"
#include "kav/app/RunControl.h"

namespace runtest {

// Answers the dialogs of Start from queues (an empty queue cancels) and records every call.
class ScriptedUi : public kav::app::CommandUi {
public:
  struct ShortcutCall {
    std::string databaseDir;
    kav::StringList entries;
    int selected = 0;
    std::string title;
    int fontSize = 0;
  };

  std::deque<std::string> codes;        // AskScannedCode; "\x18" cancels
  std::deque<bool> administrator;       // AskProceedAsAdministrator
  std::deque<std::string> assignments;  // AskSequenceForCode; "\x18" cancels
  std::deque<std::string> shortcuts;    // AskShortcut; "\x18" cancels
  std::deque<bool> passwords;           // CheckPassword

  std::vector<std::string> calls;
  std::vector<std::string> scannerTitles;
  std::vector<std::string> assignmentKeys;
  std::vector<ShortcutCall> shortcutCalls;
  std::vector<std::string> titles;
  int invalidations = 0;
  int repaints = 0;
  std::vector<kav::WPARAM> restarts;

  bool AskScannedCode(const std::string& title, std::string& code) override {
    calls.push_back("scanner");
    scannerTitles.push_back(title);
    return Take(codes, code);
  }
  bool AskProceedAsAdministrator() override {
    calls.push_back("administrator");
    if (administrator.empty()) return false;
    const bool answer = administrator.front();
    administrator.pop_front();
    return answer;
  }
  bool AskSequenceForCode(const std::string&, const std::string& key, int, std::string& sequence) override {
    calls.push_back("assign");
    assignmentKeys.push_back(key);
    return Take(assignments, sequence);
  }
  bool AskShortcut(const std::string& databaseDir, const kav::StringList& entries, int selected, const std::string& title,
                   int fontSize, std::string& chosen) override {
    calls.push_back("shortcut");
    shortcutCalls.push_back({databaseDir, entries, selected, title, fontSize});
    return Take(shortcuts, chosen);
  }
  bool CheckPassword(CKavroApp&) override {
    calls.push_back("password");
    if (passwords.empty()) return false;
    const bool answer = passwords.front();
    passwords.pop_front();
    return answer;
  }
  void SetDocumentTitle(const std::string& title) override { titles.push_back(title); }
  void InvalidateMainWindow() override { ++invalidations; }
  void ResetAndRepaint() override { ++repaints; }
  void ScheduleRestart(kav::WPARAM attempt, unsigned) override { restarts.push_back(attempt); }

private:
  static bool Take(std::deque<std::string>& queue, std::string& out) {
    if (queue.empty()) return false;
    out = queue.front();
    queue.pop_front();
    return out != "\x18";
  }
};

// GPIB entry points that record their calls and fail where a test says so. One set per
// process: a test resets it in SetUp.
struct FakeGpib {
  struct Call {
    std::string name;
    int a = 0, b = 0, c = 0;
    std::string text;
  };
  static std::mutex mutex;
  static std::vector<Call> calls;
  static std::vector<int> failingPrimaries;  // ibdev fails for these primary addresses
  static thread_local int lastStatus;
  static std::atomic<int> nextHandle;

  static void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
    failingPrimaries.clear();
    nextHandle = 1;
  }
  static void Record(Call call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::move(call));
  }
  static std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  static int SendIFC(int board, const char* name) {
    Record({"SendIFC", board, 0, 0, name});
    return 0;
  }
  static int SetRWLS(int board, const uint16_t* list, const char* name) {
    std::string addresses;
    for (const uint16_t* p = list; *p != 0xFFFF; ++p) addresses += std::to_string(*p) + ",";
    Record({"SetRWLS", board, 0, 0, addresses + name});
    return 0;
  }
  static int ibdev(int board, int primary, int secondary, int timeout, int, int, const char* name) {
    Record({"ibdev", board, primary, secondary, std::to_string(timeout) + " " + name});
    bool fail = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (int p : failingPrimaries) fail = fail || p == primary;
    }
    lastStatus = fail ? GpibErr : 0;
    return fail ? -1 : nextHandle++;
  }
  static int ThreadIbsta() { return lastStatus; }
  static int ibconfig(int descriptor, int option, int value) {
    Record({"ibconfig", descriptor, option, value, ""});
    return 0;
  }
  static int ibonl(int descriptor, int value) {
    Record({"ibonl", descriptor, value, 0, ""});
    return 0;
  }
  static void Install(CKavroApp& app) {
    app.gpib = kav::GpibFunctions{};
    app.gpib.SendIFC = &SendIFC;
    app.gpib.SetRWLS = &SetRWLS;
    app.gpib.ibdev = &ibdev;
    app.gpib.ThreadIbsta = &ThreadIbsta;
    app.gpib.ibconfig = &ibconfig;
    app.gpib.ibonl = &ibonl;
  }
};
inline std::mutex FakeGpib::mutex;
inline std::vector<FakeGpib::Call> FakeGpib::calls;
inline std::vector<int> FakeGpib::failingPrimaries;
inline thread_local int FakeGpib::lastStatus = 0;
inline std::atomic<int> FakeGpib::nextHandle{1};

// The engine fixture with a program directory of its own, a scripted window and run control.
class RunFixture : public seqtest::EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    char pattern[] = "/tmp/kav_run_control_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    programDir_ = pattern;
    app_.config->programDir = programDir_.string();
    kav::CopyText(app_.config->tacDatabaseDir, sizeof app_.config->tacDatabaseDir, "KnownTAC");
    FakeGpib::Reset();
  }
  void TearDown() override {
    EngineFixture::TearDown();
    std::filesystem::remove_all(programDir_);
  }
  // The loaded sequence (not yet the run's document): one position per name, each parameter
  // block 8 bytes holding its position.
  void Load(const std::vector<std::string>& names) {
    app_.sequenceIdents.clear();
    app_.sequenceParams.clear();
    for (size_t i = 0; i < names.size(); ++i) {
      Item(names[i]);
      app_.sequenceIdents.push_back(names[i]);
      app_.sequenceParams.emplace_back(8, static_cast<uint8_t>(0x10 + i));
    }
  }
  // Records the text of every message that carries one, as the window would copy it, and
  // passes it to `onText`.
  void RecordTexts(std::initializer_list<unsigned> messages) {
    for (unsigned m : messages) {
      port_.SetHandler(m, [this, m](kav::WPARAM w, kav::LPARAM) -> kav::LRESULT {
        const std::string text = *reinterpret_cast<const std::string*>(w);
        textLog_.push_back(Name(m) + " " + text);
        if (onText) onText(m, text);
        return 0;
      });
    }
  }
  static std::string Name(unsigned message) {
    switch (message) {
      case kav::UM_SELECT_SEQUENCE: return "select";
      case kav::UM_LOAD_SHORTCUT_SEQUENCE: return "shortcut";
      case kav::UM_LOAD_SEQUENCE_FILE: return "file";
      default: return std::to_string(message);
    }
  }

  std::filesystem::path programDir_;
  ScriptedUi ui_;
  kav::app::RunControl control_{app_, ui_};
  std::vector<std::string> textLog_;
  std::function<void(unsigned, const std::string&)> onText;
};

}  // namespace runtest
