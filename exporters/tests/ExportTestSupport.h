// Test support for the exporters: a program folder, the main window's port and dialog host, golden-file checks.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Messages.h"
#include "kav/Module.h"

namespace kav::test {

// A fresh temporary folder, removed with everything in it.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kav_export_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::string path_;
};

// The main window as the exporters see it: UM_GET_PROGRAM_DIR answers the address of
// the program folder's text, every message is logged; save dialogs answer from a
// script (cancelled unless a name is queued). English unless a test says otherwise.
class ExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    programDir_ = folder_.Path();
    port_.SetHandler(UM_GET_PROGRAM_DIR,
                     [this](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(programDir_.c_str()); });
    oldPort_ = GetMainWindowPort();
    oldHost_ = GetDialogHost();
    SetMainWindowPort(&port_);
    SetDialogHost(&dialogs_);
    SetLanguage(LangEnglish);
  }
  void TearDown() override {
    SetMainWindowPort(oldPort_);
    SetDialogHost(oldHost_);
    SetLanguage(LangEnglish);
  }

  // How often a message reached the main window (each with wParam 0 and lParam 0).
  int Sent(unsigned message) const {
    int n = 0;
    for (const auto& r : port_.Log()) {
      if (r.message == message) {
        EXPECT_EQ(r.wParam, 0u);
        EXPECT_EQ(r.lParam, 0);
        EXPECT_FALSE(r.posted);
        ++n;
      }
    }
    return n;
  }

  static std::string Read(const std::string& path) {
    std::string data;
    EXPECT_TRUE(ReadFile(path, data)) << path;
    return data;
  }

  TempFolder folder_;
  std::string programDir_;
  HeadlessMessagePort port_;
  ScriptedDialogHost dialogs_;
  MessagePort* oldPort_ = nullptr;
  DialogHost* oldHost_ = nullptr;
};

// Compares `actual` with golden/<name> byte for byte and names the first difference.
// With KAV_UPDATE_GOLDEN=1 in the environment the golden file is written instead.
inline void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(KAV_EXPORT_GOLDEN_DIR) + "/" + name;
  const char* update = std::getenv("KAV_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(WriteFileAtomic(path, actual)) << path;
    return;
  }
  std::string expected;
  ASSERT_TRUE(ReadFile(path, expected)) << "missing golden file " << path;
  if (expected == actual) return;
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const size_t from = at > 60 ? at - 60 : 0;
  ADD_FAILURE() << name << " differs at byte " << at << " (expected " << expected.size() << " bytes, got "
                << actual.size() << ")\n  expected: ..." << expected.substr(from, 120) << "\n  actual:   ..."
                << actual.substr(from, 120);
}

}  // namespace kav::test
