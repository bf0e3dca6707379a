// Tests of the print and autosave after a run: names, prefixes, folders, suffixes, the file in each form, the print variants.
#include <signal.h>
#include <sys/resource.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AutosaveFixture.h"
#include "ExportTestItems.h"
#include "kav/ui/Autosave.h"

namespace {

using namespace exporttest;
using kav::ui::AutosaveOutcome;
using kav::ui::RunFinishedResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ---- Pieces

TEST(AutosaveNames, SafeNamePartKeepsIdentitiesAndDefusesTheRest) {
  // SafeNamePart swaps each unwanted character for one '_', so the length stays the same:
  // "../../etc/passwd" turns into six underscores followed by "etc_passwd". A single dot is kept,
  // as in "a.b", while dots in a row are replaced, so ".." can't climb out of the autosave folder.
  // The byte 0xE9 passes through unchanged, and an empty part stays empty.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"356938035643809", "356938035643809"},
      {"12345678-123456-1", "12345678-123456-1"},
      {"262011234567890", "262011234567890"},
      {"a.b", "a.b"},
      {"a/b", "a_b"},
      {"a\\b", "a_b"},
      {"C:x", "C_x"},
      {"..", "__"},
      {"../../etc/passwd", "______etc_passwd"},
      {"a...b", "a___b"},
      {"x\ty\r\n", "x_y__"},
      {"\x7f", "_"},
      {"<>\"|?*", "______"},
      {"Caf\xe9", "Caf\xe9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kav::ui::SafeNamePart(c.in), c.out) << c.in;
  // An identity that is too long is cut to kMaxNamePartLength and not refused, so the save still
  // gets a name.
  EXPECT_EQ(kav::ui::SafeNamePart(std::string(300, '7')), std::string(kav::ui::kMaxNamePartLength, '7'));
}

// A relative setting is appended to programDir, and an empty one means the program folder itself.
// Backslashes become slashes and the result ends in exactly one slash, so a file name can be
// appended directly: "sub\dir\" gives "/prog/sub/dir/". A drive letter counts as absolute, so
// "D:\Reports" is not put below "/prog".
TEST(AutosaveNames, DirectoryIsAbsoluteOrBelowTheProgram) {
  struct Case {
    const char* setting;
    const char* dir;
  } cases[] = {{"AUTOSAVE", "/prog/AUTOSAVE/"},  {"/srv/reports", "/srv/reports/"},
               {"\\share\\rep", "/share/rep/"}, {"D:\\Reports", "D:/Reports/"},
               {"sub\\dir\\", "/prog/sub/dir/"}, {"", "/prog/"}};
  ConfigRecord config;
  config.programDir = "/prog";
  for (const Case& c : cases) {
    // The one record is reused, so each round overwrites the setting of the round before.
    kav::CopyText(config.autoSavePath, sizeof config.autoSavePath, c.setting);
    EXPECT_EQ(kav::ui::AutosaveDirectory(config), c.dir) << c.setting;
  }
}

// One failure is enough for the failed prefix. Results without a value count only if countNan is
// set: with 0 failures and 2 such results the prefix is "P_" without the flag and "F_" with it.
// The row with 3 failures and 2 such results gives "F_" even without the flag.
TEST(AutosaveNames, PrefixByFailuresAndResultsWithoutValue) {
  struct Case {
    int32_t failed, nan;
    bool countNan;
    const char* prefix;
  } cases[] = {{0, 0, false, "P_"}, {0, 0, true, "P_"}, {1, 0, false, "F_"}, {3, 2, false, "F_"},
               {0, 2, false, "P_"}, {0, 2, true, "F_"}};
  ConfigRecord config;
  kav::CopyText(config.autosavePassedPrefix, sizeof config.autosavePassedPrefix, "P_");
  kav::CopyText(config.autosaveFailedPrefix, sizeof config.autosaveFailedPrefix, "F_");
  for (const Case& c : cases) {
    EXPECT_EQ(kav::ui::AutosavePrefix(config, c.failed, c.nan, c.countNan), c.prefix) << c.failed << " " << c.nan;
  }
}

// Month and day are padded with zeros, so the folder names have a fixed width and sort by date.
// For the form, 0x10 wins over 0x400, as 0x430 gives ".TXT", and 0x400 wins over 0x800, as 0xC20
// gives ".XML". With none of the three bits the report file ".MRP" is written.
TEST(AutosaveNames, DailyFolderAndExtensions) {
  EXPECT_EQ(kav::ui::DailyFolderName({2024, 3, 5}), "20240305");
  EXPECT_EQ(kav::ui::DailyFolderName({1999, 12, 31}), "19991231");
  struct Case {
    int32_t setting;
    const char* extension;
  } cases[] = {{0x20, ".MRP"}, {0x30, ".TXT"}, {0x430, ".TXT"}, {0x420, ".XML"}, {0xC20, ".XML"}, {0x820, ".HTML"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(kav::ui::AutosaveExtension(kav::ui::AutosaveFormOf(c.setting)), c.extension) << c.setting;
  }
}

// The print keeps the upper part of the view mode and replaces its low bits: 0x125 becomes 0x120,
// plus 2 for 0x80, 1 for 0x100 or 4 for 0x200. If several of these bits are set they are taken in
// that order, so 0x100 | 0x200 gives 0x121. Printing needs 0x40, and with 0x100 but no 0x80 it
// needs at least one failure too.
TEST(AutosavePrint, ViewModeVariants) {
  struct Case {
    int32_t setting;
    int32_t failed;
    bool prints;
    int32_t viewMode;  // from 0x1 | 0x4 | 0x20 | 0x100
  } cases[] = {
      {0x40, 0, true, 0x120},
      {0x40 | 0x80, 0, true, 0x122},
      {0x40 | 0x80 | 0x100, 0, true, 0x122},  // summary wins, so no failure is needed
      {0x40 | 0x100, 1, true, 0x121},
      {0x40 | 0x100, 0, false, 0x121},
      {0x40 | 0x200, 0, true, 0x124},
      {0x40 | 0x100 | 0x200, 2, true, 0x121},
      {0x00, 0, false, 0x125},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kav::ui::PrintsAfterRun(c.setting, c.failed), c.prints) << c.setting;
    // Without 0x40 nothing is printed, so the view mode of such a row is not compared.
    if (c.setting & 0x40) {
      EXPECT_EQ(kav::ui::PrintViewMode(0x125, c.setting), c.viewMode) << c.setting;
    }
  }
}

// ---- The handler

TEST_F(AutosaveTest, NamesFromIdentityOrCounter) {
  // The bits 0x2 and 0x4 choose the subscriber or the serial number, and 0x2 wins when both are
  // set, as 0x26 shows. Without them the counter is raised first and then used, so 41 names the
  // file 00000042. INT32_MAX goes on to 0 instead of overflowing. A name taken from an identity
  // leaves the counter alone. A serial format of 1 drops the hyphens, and it does so for the
  // subscriber number too: "262-01" becomes "26201".
  struct Case {
    int32_t setting;
    const char* subscriber;
    const char* serial;
    int32_t serialFormat;
    int32_t failed, nan;
    bool countNan;
    int32_t counter;
    const char* file;
    int32_t counterAfter;
  } cases[] = {
      {0x20, "", "", 0, 0, 0, false, 0, "P_00000001.MRP", 1},
      {0x20, "", "", 0, 0, 0, false, 41, "P_00000042.MRP", 42},
      {0x20, "", "", 0, 0, 0, false, INT32_MAX, "P_00000000.MRP", 0},
      {0x24, "", "12345678-123456-1", 1, 1, 0, false, 5, "F_123456781234561.MRP", 5},
      {0x24, "", "12345678-123456-1", 0, 1, 0, false, 5, "F_12345678-123456-1.MRP", 5},
      {0x26, "262011234567890", "4711", 0, 0, 0, false, 5, "P_262011234567890.MRP", 5},
      {0x22, "262-01", "4711", 1, 0, 0, false, 5, "P_26201.MRP", 5},
      {0x20, "", "", 0, 0, 2, false, 0, "P_00000001.MRP", 1},
      {0x20, "", "", 0, 0, 2, true, 0, "F_00000001.MRP", 1},
      {0x24, "", "../x/y", 0, 0, 0, false, 0, "P____x_y.MRP", 0},
      {0x24, "", "35:69/38\n", 0, 0, 0, false, 0, "P_35_69_38_.MRP", 0},
  };
  for (const Case& c : cases) {
    // Several rows expect the same name, so a file left from an earlier row would push the next
    // one to a suffix. The folder is created again because the autosave does not create it.
    std::filesystem::remove_all(autosaveDir);
    std::filesystem::create_directory(autosaveDir);
    ConfigRecord& config = *app.config;
    config.reportSetting = c.setting;
    config.serialNoFormat = c.serialFormat;
    config.autoSaveCounter = c.counter;
    app.link->MsSubscriberId = c.subscriber;
    app.link->MsSerialNumber = c.serial;
    app.link->FailedCount = c.failed;
    app.link->NanCount = c.nan;
    app.link->CountNanAsFailed = c.countNan;
    const RunFinishedResult result = Run();
    EXPECT_EQ(result.autosave, AutosaveOutcome::Saved) << c.file;
    EXPECT_EQ(result.path, InAutosave(c.file));
    EXPECT_THAT(AutosaveFiles(), ElementsAre(c.file));
    EXPECT_EQ(config.autoSaveCounter, c.counterAfter) << c.file;
  }
  // No round clears the log, so this one check covers all the rows.
  EXPECT_TRUE(Messages().empty());
}

// The folder is not emptied between the forms, and the one counter numbers them all, so the files
// run from 1 to 4 whatever their extension. The second row sets 0x10 and 0x400 together and must
// come out as text.
TEST_F(AutosaveTest, EachFormWritesItsFile) {
  struct Case {
    int32_t setting;
    const char* file;
    const char* content;
  } cases[] = {
      {0x20, "P_00000001.MRP", "Q&N Pavix Meas___Report File"},
      {0x20 | 0x10 | 0x400, "P_00000002.TXT", "Measurement Report\r\n"},
      {0x20 | 0x400, "P_00000003.XML", "<?xml"},
      {0x20 | 0x800, "P_00000004.HTML", "<html>"},
  };
  for (const Case& c : cases) {
    app.config->reportSetting = c.setting;
    const RunFinishedResult result = Run();
    EXPECT_EQ(result.autosave, AutosaveOutcome::Saved) << c.file;
    EXPECT_EQ(result.path, InAutosave(c.file));
    EXPECT_THAT(Read(result.path), HasSubstr(c.content)) << c.file;
    // A target path left behind would send the next export into this report without asking.
    EXPECT_TRUE(app.exportTargetPath.empty());
  }
  EXPECT_EQ(SaveDialogs(), 0);
  EXPECT_TRUE(Messages().empty());
  // The report file reads back.
  CKavroDoc back;
  ASSERT_TRUE(back.Load(InAutosave("P_00000001.MRP"), app));
  EXPECT_EQ(back.idents, app.document->idents);
  EXPECT_EQ(back.measBlocks, app.document->measBlocks);
}

// The option changes what is inside the file, while the name and the extension ".MRP" stay the
// same.
TEST_F(AutosaveTest, XmlReportFilesWhenTheOptionSaysSo) {
  app.config->options = OptionXmlFiles;
  Run();
  EXPECT_THAT(Read(InAutosave("P_00000001.MRP")), HasSubstr("Tellmark KAVRo MeasReport XML File"));
}

// An export from the menu is refused in this run mode. The autosave has to get through, because
// the sequencer is waiting for it.
TEST_F(AutosaveTest, AutosaveDuringTheRunHandsThePathToTheExportOnce) {
  app.runMode = RunModeRunning;  // the sequencer waits in UM_RUN_FINISHED
  app.config->reportSetting = 0x20 | 0x10;
  const RunFinishedResult result = Run();
  EXPECT_EQ(result.autosave, AutosaveOutcome::Saved);
  EXPECT_TRUE(app.exportTargetPath.empty());
  // The next "To File" of the menu asks for the file.
  app.runMode = RunModeIdle;
  // The empty name ends the dialog without a file. What counts is that the dialog was opened at
  // all, as it would not be if the autosave's path were still set.
  host.QueueSaveFileName("");
  kav::ui::OnExportCommand(app, kav::ui::ID_EXPORT_FILE);
  EXPECT_EQ(SaveDialogs(), 1);
}

// The first report gets the bare name and the next ones "-1" and "-2". In the expected list the
// bare name comes last because '-' sorts before '.'.
TEST_F(AutosaveTest, SuffixKeepsEarlierReports) {
  app.config->reportSetting = 0x24;
  app.config->serialNoFormat = 1;
  app.link->MsSerialNumber = "12345678-123456-1";
  app.link->FailedCount = 1;
  for (int i = 0; i < 3; ++i) Run();
  EXPECT_THAT(AutosaveFiles(),
              ElementsAre("F_123456781234561-1.MRP", "F_123456781234561-2.MRP", "F_123456781234561.MRP"));
}

// With suffix type 1 the name is used again, so three successful saves leave a single file.
TEST_F(AutosaveTest, OtherSuffixTypeOverwrites) {
  app.config->reportSetting = 0x24 | 0x10;
  app.config->autosaveSuffixType = 1;
  app.link->MsSerialNumber = "4711";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Run().autosave, AutosaveOutcome::Saved);
  EXPECT_THAT(AutosaveFiles(), ElementsAre("P_4711.TXT"));
}

// A full disk while the report is written over its older namesake: the older file stays, and the
// save has failed, in every form.
TEST_F(AutosaveTest, AFailedOverwriteIsAFailedSave) {
  app.config->autosaveSuffixType = 1;
  app.link->MsSerialNumber = "4711";
  for (int32_t form : {0, 0x10, 0x400, 0x800}) {
    SCOPED_TRACE(form);
    // Boxes from the previous form must not be taken for this one's.
    host.ClearLog();
    app.config->reportSetting = 0x24 | form;
    const RunFinishedResult first = Run();
    ASSERT_EQ(first.autosave, AutosaveOutcome::Saved);
    const std::string older = Read(first.path);
    // The older report has to be longer than the limit set below. Otherwise the second one might
    // fit within it and the write would not fail.
    ASSERT_GT(older.size(), 64u);

    // Writing stops at 64 bytes (EFBIG, its signal ignored meanwhile).
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns
    // an error that the code can handle.
    const sighandler_t oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    rlimit small = old;
    small.rlim_cur = 64;
    // The limit holds for the whole process, so only the one Run() stands between setting it and
    // restoring it.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const RunFinishedResult second = Run();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(second.autosave, AutosaveOutcome::NotSaved);
    EXPECT_EQ(second.path, first.path);
    // Identical content shows that the new report was not written directly into the old file,
    // which would have cut it short.
    EXPECT_EQ(Read(first.path), older);
    const std::vector<std::string> boxes = Messages();
    ASSERT_FALSE(boxes.empty());
    EXPECT_THAT(boxes.back(), HasSubstr(first.path));
  }
}

// With numbered names, whatever holds a name takes it: a folder, a link that leads nowhere.
TEST_F(AutosaveTest, ANumberedNameHeldByAFolderOrALinkIsPassedOver) {
  // The bare name is a folder and "-1" is a link without a target. A check that follows links
  // would report "-1" as free, and the report would be written through the link.
  app.config->reportSetting = 0x24 | 0x10;
  app.link->MsSerialNumber = "4711";
  std::filesystem::create_directory(InAutosave("P_4711.TXT"));
  std::filesystem::create_symlink(InAutosave("nowhere"), InAutosave("P_4711-1.TXT"));
  const RunFinishedResult result = Run();
  EXPECT_EQ(result.autosave, AutosaveOutcome::Saved);
  EXPECT_EQ(result.path, InAutosave("P_4711-2.TXT"));
  EXPECT_THAT(Read(result.path), StartsWith("Measurement Report"));
  EXPECT_TRUE(std::filesystem::is_directory(InAutosave("P_4711.TXT")));
  // This file would exist if the report had been written through the link.
  EXPECT_FALSE(std::filesystem::exists(InAutosave("nowhere")));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AutosaveTest, SuffixSearchHasAnEnd) {
  app.config->reportSetting = 0x24;
  app.link->MsSerialNumber = "4711";
  // The search tries the bare name, "-1" and "-2" and then gives up. All three are taken below.
  context.maxSuffix = 2;
  for (const char* taken : {"P_4711.MRP", "P_4711-1.MRP", "P_4711-2.MRP"}) {
    ASSERT_TRUE(kav::WriteFileAtomic(InAutosave(taken), "old"));
  }
  const RunFinishedResult result = Run();
  EXPECT_EQ(result.autosave, AutosaveOutcome::NoFreeName);
  EXPECT_EQ(AutosaveFiles().size(), 3u);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_THAT(Messages()[0], HasSubstr("P_4711.MRP"));
  // Running out of names must not fall back to overwriting the oldest report.
  EXPECT_EQ(Read(InAutosave("P_4711.MRP")), "old");
}

// The folder name holds a fixed date, so the test relies on the fixture's date and not on today's.
// The counter goes on inside the daily folder.
TEST_F(AutosaveTest, DailyFolderBelowTheAutosaveDirectory) {
  app.config->options = OptionDailySubfolders;
  EXPECT_EQ(Run().autosave, AutosaveOutcome::Saved);
  EXPECT_THAT(AutosaveFiles(), ElementsAre("20240305/P_00000001.MRP"));
  Run();  // the folder exists by now
  EXPECT_THAT(AutosaveFiles(), ElementsAre("20240305/P_00000001.MRP", "20240305/P_00000002.MRP"));
}

// The option for daily folders creates a folder below the autosave directory, but it must not
// create the missing directory along with it. The four rounds pair each option with the report
// file and the text form, which are written by different code.
TEST_F(AutosaveTest, AMissingAutosaveDirectoryIsNotCreatedAndTheOperatorIsTold) {
  std::filesystem::remove_all(autosaveDir);
  for (int32_t options : {0, int32_t(OptionDailySubfolders)}) {
    for (int32_t form : {0, 0x10}) {
      host.ClearLog();
      port.ClearLog();
      app.config->options = options;
      app.config->reportSetting = 0x20 | form;
      const RunFinishedResult result = Run();
      EXPECT_EQ(result.autosave, AutosaveOutcome::NotSaved);
      EXPECT_FALSE(std::filesystem::exists(autosaveDir));
      // One box, whichever writer failed, names the file and why.
      const std::vector<std::string> boxes = Messages();
      ASSERT_EQ(boxes.size(), 1u) << options << " " << form;
      EXPECT_NE(boxes[0].find(result.path), std::string::npos);
      EXPECT_NE(boxes[0].find("The folder does not exist."), std::string::npos) << boxes[0];
    }
  }
}

// An empty identity does not fall back to the counter: the operator is asked for a file. The
// dialog offers "*.MRP", yet the form bit 0x10 still decides the content.
TEST_F(AutosaveTest, EmptyIdentityAsksForTheFile) {
  app.config->reportSetting = 0x24 | 0x10;
  app.link->MsSerialNumber.clear();
  const std::string chosen = kav::JoinPath(dir, "chosen.MRP");
  host.QueueSaveFileName(chosen);
  RunFinishedResult result = Run();
  EXPECT_EQ(result.autosave, AutosaveOutcome::Saved);
  EXPECT_EQ(result.path, chosen);
  EXPECT_THAT(Read(chosen), StartsWith("Measurement Report"));  // the format stays text
  ASSERT_EQ(host.Log().size(), 1u);
  EXPECT_EQ(host.Log()[0].text, "Measurement Report Files (*.mrp)||");
  EXPECT_EQ(host.Log()[0].caption, "*.MRP");
  // Cancelled: nothing saved.
  result = Run();
  // No second name was queued, and a dialog without a prepared answer counts as cancelled.
  EXPECT_EQ(result.autosave, AutosaveOutcome::Cancelled);
  EXPECT_TRUE(AutosaveFiles().empty());
}

TEST_F(AutosaveTest, NoDocumentIsNotLostSilently) {
  app.document.reset();
  EXPECT_EQ(Run().autosave, AutosaveOutcome::NotSaved);
  EXPECT_EQ(Messages().size(), 1u);
}

// 0x2 chooses an identity, but without 0x20 there is no autosave, and the counter must not be used
// up.
TEST_F(AutosaveTest, AutosaveOffSavesNothing) {
  app.config->reportSetting = 0x2;
  app.config->autoSaveCounter = 7;
  EXPECT_EQ(Run().autosave, AutosaveOutcome::Off);
  EXPECT_EQ(app.config->autoSaveCounter, 7);
  EXPECT_TRUE(AutosaveFiles().empty());
}

// The variant is in force only while the printer is called: the print sees 0x122, and the link
// shows 0x125 again afterwards. The save in the same run does not depend on the print.
TEST_F(AutosaveTest, PrintUsesTheVariantAndRestoresTheViewMode) {
  app.link->ViewMode = 0x125;
  app.config->reportSetting = 0x40 | 0x80 | 0x20;
  RunFinishedResult result = Run();
  EXPECT_TRUE(result.printed);
  ASSERT_EQ(printer.prints.size(), 1u);
  EXPECT_EQ(printer.prints[0].flags, 0x80);
  EXPECT_EQ(printer.prints[0].viewMode, 0x122);
  EXPECT_EQ(app.link->ViewMode.load(), 0x125);
  EXPECT_EQ(result.autosave, AutosaveOutcome::Saved);
}

// 0x100 holds back the print when nothing failed, while 0x20 saves regardless.
TEST_F(AutosaveTest, FailedOnlyWithoutFailureSkipsThePrintNotTheSave) {
  app.config->reportSetting = 0x40 | 0x100 | 0x20;
  app.link->FailedCount = 0;
  const RunFinishedResult result = Run();
  EXPECT_FALSE(result.printed);
  EXPECT_TRUE(printer.prints.empty());
  EXPECT_EQ(result.autosave, AutosaveOutcome::Saved);
}

}  // namespace
