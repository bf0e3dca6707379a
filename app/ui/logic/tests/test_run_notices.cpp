// Tests of what the operator is told after an autosave and an office export: no box that holds a run, the status bar, the desktop.
#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AutosaveFixture.h"
#include "ExportTestItems.h"
#include "kav/Desktop.h"
#include "kav/Ini.h"
#include "kav/ui/Autosave.h"
#include "kav/ui/ExportDispatch.h"

namespace {

using namespace exporttest;
using ::testing::HasSubstr;

// The autosave's fixture; the cases set the report settings and the folder they need.
using RunNoticeTest = AutosaveTest;

// The sequencer waits for the autosave at the end of a run: none of its messages, nor those
// of the writers it calls, may wait for a click then. A user's autosave outside a run keeps
// its message boxes.
TEST_F(RunNoticeTest, AutosaveDuringARunTellsTheStatusBarInsteadOfBoxes) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* text;  // part of the one message
  } cases[] = {
      {"no report document", [this] { app.document.reset(); }, "there is no report document"},
      {"no report to export",
       [this] {
         app.config->reportSetting = ReportAutosave | ReportAutosaveText;
         app.document->idents.clear();
       },
       "There is no report to export."},
      {"no line passes the filter",
       [this] {
         app.config->reportSetting = ReportAutosave | ReportAutosaveHtml;
         kav::CopyText(app.link->ViewFilter, sizeof app.link->ViewFilter, "7");
       },
       "no report lines"},
      {"no free name",
       [this] {
         app.config->reportSetting = ReportAutosave | ReportNameFromSerialNumber;
         app.link->MsSerialNumber = "4711";
         context.maxSuffix = 0;
         ASSERT_TRUE(kav::WriteFileAtomic(InAutosave("P_4711.MRP"), "old"));
       },
       "P_4711.MRP"},
      {"the report file's writer fails", [this] { std::filesystem::remove_all(autosaveDir); }, "AUTOSAVE"},
  };
  for (const bool duringRun : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (duringRun ? " during a run" : " outside a run"));
      // A fresh report and the settings of SetUp.
      app.document = std::make_unique<CKavroDoc>();
      Add(kInitName, 0, 1);
      Add(kPowerName, -3.5, 1);
      Add(kEndName, 0, 1);
      app.config->reportSetting = ReportAutosave;
      app.link->ViewFilter[0] = '\0';
      app.link->MsSerialNumber.clear();
      context.maxSuffix = kav::ui::kMaxAutosaveSuffix;
      std::filesystem::remove_all(autosaveDir);
      std::filesystem::create_directory(autosaveDir);
      host.ClearLog();
      c.arrange();
      std::vector<std::string> notices;
      context.notice = [&notices](const std::string& text) { notices.push_back(text); };
      app.runMode = duringRun ? RunModeRunning : RunModeIdle;
      Run();
      app.runMode = RunModeIdle;
      const std::vector<std::string>& told = duringRun ? notices : Messages();
      ASSERT_EQ(told.size(), 1u);
      EXPECT_THAT(told[0], HasSubstr(c.text));
      EXPECT_EQ((duringRun ? Messages() : notices).size(), 0u);
      // The program's own host is back in place.
      EXPECT_EQ(kav::GetDialogHost(), &host);
    }
  }
}


// Sets the variables the desktop check reads, and puts the old values back afterwards.
class DesktopEnvironment {
public:
  DesktopEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~DesktopEnvironment() {
    for (const auto& [name, value] : saved_) Put(name, value ? value->c_str() : nullptr);
    kav::SetDesktopOpener(nullptr);
  }
  DesktopEnvironment(const DesktopEnvironment&) = delete;
  DesktopEnvironment& operator=(const DesktopEnvironment&) = delete;
  static void Put(const char* name, const char* value) {
    if (value == nullptr)
      ::unsetenv(name);
    else
      ::setenv(name, value, 1);
  }

private:
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "CI", "PATH"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// "To Excel ..." and "To Winword ..." write a file of their own naming: the status bar says
// where it went, and the desktop opens it where there is one and the settings want it.
TEST_F(RunNoticeTest, OfficeExportsSayWhereTheFileWentAndOpenIt) {
  struct Case {
    const char* name;
    int command;
    const char* extension;
    const char* display;
    const char* openSetting;  // "Open Exported Document" in DatReport.INI; null: not there
    bool opened;
  } cases[] = {
      {"workbook on a desktop", kav::ui::ID_EXPORT_EXCEL, ".xlsx", ":0", nullptr, true},
      {"document on a desktop", kav::ui::ID_EXPORT_WORD, ".docx", ":0", "1", true},
      {"workbook without a display", kav::ui::ID_EXPORT_EXCEL, ".xlsx", nullptr, nullptr, false},
      {"document the settings keep closed", kav::ui::ID_EXPORT_WORD, ".docx", ":0", "0", false},
  };
  DesktopEnvironment environment;
  // The office exporters may start a viewer of their own: none is found here.
  DesktopEnvironment::Put("PATH", dir.c_str());
  DesktopEnvironment::Put("WAYLAND_DISPLAY", nullptr);
  DesktopEnvironment::Put("CI", nullptr);
  std::vector<std::string> opened;
  kav::SetDesktopOpener([&opened](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  const std::string exports = kav::JoinPath(dir, "Exports");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopEnvironment::Put("DISPLAY", c.display);
    kav::IniFile ini(kav::JoinPath(dir, "DatReport.INI"));
    ini.Load();
    if (c.openSetting != nullptr) ini.Set("Office Export", "Open Exported Document", c.openSetting);
    else ini.Remove("Office Export", "Open Exported Document");
    ASSERT_TRUE(ini.Save());
    opened.clear();
    std::vector<std::string> status;
    std::vector<std::string> named;
    kav::ui::ExportOptions options;
    options.status = [&status, &named](const std::string& text, const std::string& path) {
      status.push_back(text);
      named.push_back(path);
    };
    ASSERT_TRUE(kav::ui::OnExportCommand(app, c.command, options));

    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(exports))
      if (e.path().extension() == c.extension) written.push_back(e.path().string());
    std::sort(written.begin(), written.end());
    ASSERT_FALSE(written.empty());
    const std::string newest = written.back();
    EXPECT_EQ(status, std::vector<std::string>{"Report exported to " + newest});
    EXPECT_EQ(named, std::vector<std::string>{newest});
    EXPECT_EQ(opened, c.opened ? std::vector<std::string>{newest} : std::vector<std::string>{});
    EXPECT_TRUE(Messages().empty());
    std::filesystem::remove_all(exports);
  }

  // Nothing written, nothing said and nothing opened.
  DesktopEnvironment::Put("DISPLAY", ":0");
  app.document->idents.clear();
  opened.clear();
  std::vector<std::string> status;
  kav::ui::ExportOptions options;
  options.status = [&status](const std::string& text, const std::string&) { status.push_back(text); };
  kav::ui::OnExportCommand(app, kav::ui::ID_EXPORT_EXCEL, options);
  EXPECT_TRUE(status.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"There is no report to export."});
}

TEST(RunNotices, TheStatusTextInBothLanguages) {
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(kav::ui::ExportedToText("/p/Exports/Report_1.xlsx"), "Bericht exportiert nach /p/Exports/Report_1.xlsx");
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_EQ(kav::ui::ExportedToText("/p/Exports/Report_1.xlsx"), "Report exported to /p/Exports/Report_1.xlsx");
}

}  // namespace
