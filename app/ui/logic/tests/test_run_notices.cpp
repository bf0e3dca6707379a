// Tests of what the operator is told after an autosave and an office export: the box of a failed autosave, the status bar, the desktop.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include "kav/app/AppStrings.h"
#include "kav/ui/Autosave.h"
#include "kav/ui/ExportDispatch.h"

namespace {

using namespace exporttest;
using ::testing::HasSubstr;

// The autosave's fixture; the cases set the report settings and the folder they need.
using RunNoticeTest = AutosaveTest;

// The sequencer waits for the autosave at the end of a run: a message that needs no answer
// goes to the status bar then. An autosave that wrote nothing is never only such a note: one
// box the operator confirms, in a run or outside one, and a note in the status bar that stays.
TEST_F(RunNoticeTest, AutosaveMessagesInARunAndOutside) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* text;  // part of the one message
    bool saved;
  } cases[] = {
      {"no report document", [this] { app.document.reset(); }, "there is no report document", false},
      {"no report to export",
       [this] {
         app.config->reportSetting = ReportAutosave | ReportAutosaveText;
         app.document->idents.clear();
       },
       "There is no report to export.", false},
      {"no line passes the filter",
       [this] {
         app.config->reportSetting = ReportAutosave | ReportAutosaveHtml;
         kav::CopyText(app.link->ViewFilter, sizeof app.link->ViewFilter, "7");
       },
       "no report lines", true},
      {"no free name",
       [this] {
         app.config->reportSetting = ReportAutosave | ReportNameFromSerialNumber;
         app.link->MsSerialNumber = "4711";
         context.maxSuffix = 0;
         ASSERT_TRUE(kav::WriteFileAtomic(InAutosave("P_4711.MRP"), "old"));
       },
       "P_4711.MRP", false},
      {"the report file's writer fails", [this] { std::filesystem::remove_all(autosaveDir); }, "The folder does not exist.",
       false},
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
      context.status = [&notices](const std::string& text, const std::string&) { notices.push_back(text); };
      app.runMode = duringRun ? RunModeRunning : RunModeIdle;
      const kav::ui::RunFinishedResult result = Run();
      app.runMode = RunModeIdle;
      EXPECT_EQ(result.autosave == kav::ui::AutosaveOutcome::Saved, c.saved);
      if (c.saved) {
        const std::vector<std::string>& told = duringRun ? notices : Messages();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_THAT(told[0], HasSubstr(c.text));
        EXPECT_EQ((duringRun ? Messages() : notices).size(), 0u);
      } else {
        const std::vector<std::string> boxes = Messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_THAT(boxes[0], HasSubstr(c.text));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_THAT(notices[0], HasSubstr("Autosave failed: "));
      }
      // The program's own host is back in place.
      EXPECT_EQ(kav::GetDialogHost(), &host);
    }
  }
}

// Makes `folder` refuse new files, also to root (which write permissions do not stop): the
// immutable flag where the file system has it. False where neither works.
bool MakeReadOnly(const std::string& folder, bool on) {
  if (::geteuid() != 0) return ::chmod(folder.c_str(), on ? 0555 : 0755) == 0;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// Every form of the autosave, every folder that takes no file: the one box names the file and
// why, the status bar keeps a note, nothing is written, and the report stays.
TEST_F(RunNoticeTest, AFailedAutosaveNamesTheFileAndWhyInEveryForm) {
  struct Form {
    const char* name;
    int32_t bits;
    const char* extension;
  } forms[] = {
      {"report file", 0, ".MRP"},
      {"text", ReportAutosaveText, ".TXT"},
      {"XML", ReportAutosaveXml, ".XML"},
      {"HTML", ReportAutosaveHtml, ".HTML"},
  };
  struct Cause {
    const char* name;
    std::function<bool(const std::string& file)> arrange;  // false: not possible here
    const char* why;
  } causes[] = {
      {"missing folder", [this](const std::string&) { return std::filesystem::remove_all(autosaveDir) > 0; },
       "The folder does not exist."},
      {"a file in place of the folder",
       [this](const std::string&) {
         std::filesystem::remove_all(autosaveDir);
         return kav::WriteFileAtomic(autosaveDir, "not a folder");
       },
       "A part of the path is a file, not a folder."},
      {"a folder in place of the file",
       [this](const std::string& file) {
         app.config->autosaveSuffixType = 1;  // overwrite: the name is taken as it is
         return std::filesystem::create_directory(file);
       },
       "A folder of that name is in the way."},
      {"read-only folder", [this](const std::string&) { return MakeReadOnly(autosaveDir, true); },
       "Writing there is not permitted (read-only)."},
  };
  int refused = 0;
  for (const Form& f : forms) {
    for (const Cause& c : causes) {
      for (const bool duringRun : {true, false}) {
        SCOPED_TRACE(std::string(f.name) + ", " + c.name + (duringRun ? ", during a run" : ", outside a run"));
        std::filesystem::remove_all(autosaveDir);
        std::filesystem::create_directory(autosaveDir);
        app.config->reportSetting = ReportAutosave | f.bits;
        app.config->autoSaveCounter = 0;
        app.config->autosaveSuffixType = 0;
        host.ClearLog();
        const std::string file = InAutosave(std::string("P_00000001") + f.extension);
        if (!c.arrange(file)) {
          ++refused;
          continue;
        }
        std::vector<std::string> notices;
        std::vector<std::string> kept;
        context.notice = [&notices](const std::string& text) { notices.push_back(text); };
        context.status = [&](const std::string& text, const std::string& path) {
          notices.push_back(text);
          kept.push_back(path);
        };
        app.runMode = duringRun ? RunModeRunning : RunModeIdle;
        const kav::ui::RunFinishedResult result = Run();
        app.runMode = RunModeIdle;
        MakeReadOnly(autosaveDir, false);

        EXPECT_EQ(result.autosave, kav::ui::AutosaveOutcome::NotSaved);
        EXPECT_EQ(result.path, file);
        EXPECT_EQ(Messages(), std::vector<std::string>{"The report was not saved automatically to '" + file + "'.\n\n" +
                                                       c.why +
                                                       "\n\nThe report stays in the window until you confirm this "
                                                       "message. Please save it by hand before the next run replaces it."});
        // The status bar keeps the file's name in sight, its folder giving way first.
        EXPECT_EQ(notices, std::vector<std::string>{"Autosave failed: " + file});
        EXPECT_EQ(kept, std::vector<std::string>{file});
        EXPECT_FALSE(std::filesystem::is_regular_file(file));
        EXPECT_EQ(app.document->idents.size(), 3u);
      }
    }
  }
  // Only the read-only folder may be out of reach (root on a file system without the flag).
  EXPECT_LE(refused, 8);
}

TEST_F(RunNoticeTest, AFailedAutosaveInGerman) {
  std::filesystem::remove_all(autosaveDir);
  kav::SetLanguage(kav::LangGerman);
  std::vector<std::string> notices;
  context.status = [&notices](const std::string& text, const std::string&) { notices.push_back(text); };
  app.runMode = RunModeRunning;
  Run();
  app.runMode = RunModeIdle;
  kav::SetLanguage(kav::LangEnglish);
  const std::string file = InAutosave("P_00000001.MRP");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Der Bericht wurde nicht automatisch unter '" + file +
                                                 "' gespeichert.\n\nDer Ordner existiert nicht.\n\nDer Bericht bleibt im "
                                                 "Fenster, bis Sie diese Meldung best\xE4tigen. Bitte speichern Sie ihn von "
                                                 "Hand, bevor der n\xE4" "chste Lauf ihn ersetzt."});
  EXPECT_EQ(notices, std::vector<std::string>{"Nicht gespeichert: " + file});
}

TEST(RunNotices, WriteFailureReasonsInBothLanguages) {
  struct Case {
    int err;
    const char* english;
    const char* german;
  } cases[] = {
      {ENOENT, "The folder does not exist.", "Der Ordner existiert nicht."},
      {ENOTDIR, "A part of the path is a file, not a folder.", "Ein Teil des Pfades ist eine Datei, kein Ordner."},
      {EACCES, "Writing there is not permitted (read-only).", "Dort darf nicht geschrieben werden (schreibgesch\xFCtzt)."},
      {EROFS, "Writing there is not permitted (read-only).", "Dort darf nicht geschrieben werden (schreibgesch\xFCtzt)."},
      {ENOSPC, "The disk is full.", "Der Datentr\xE4ger ist voll."},
      {EDQUOT, "The disk is full.", "Der Datentr\xE4ger ist voll."},
      {EISDIR, "A folder of that name is in the way.", "Ein Ordner dieses Namens ist im Weg."},
      {EIO, "The system reports: Input/output error.", "Das System meldet: Input/output error."},
  };
  for (const Case& c : cases) {
    kav::SetLanguage(kav::LangGerman);
    EXPECT_EQ(kav::app::WriteFailureReason(c.err), c.german);
    kav::SetLanguage(kav::LangEnglish);
    EXPECT_EQ(kav::app::WriteFailureReason(c.err), c.english);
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
