// Tests of the report settings dialogs: setting bits, restricted mode, folders, header picture, DatReport.INI and symbols.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kav/Bitmap.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"
#include "kav/ui/ReportDialogs.h"
#include "kav/ui/ReportLayout.h"

namespace {

namespace fs = std::filesystem;
using kav::dlg::DialogSession;
using namespace kav::ui;

// ---------------------------------------------------------------------------------------------
// Pure rules

TEST(ReportDialogsRules, SettingBitsToChoices) {
  // Each row gives a setting word and the two choices read from it. When several bits of a group
  // are set, the lowest file form bit wins (0x10 before 0x400 before 0x800), but among the print
  // variants the highest wins (0x200 before 0x100 before 0x80). So 0xC00 reads as form 2 and 0x380
  // as variant 3. A group without a set bit reads as choice 0.
  struct Case {
    int32_t bits;
    int fileForm;
    int printVariant;
  };
  const Case cases[] = {
      {0x0, 0, 0},       {0x10, 1, 0},      {0x400, 2, 0},      {0x800, 3, 0},
      {0x410, 1, 0},     {0xC00, 2, 0},     {0x80, 0, 1},       {0x100, 0, 2},
      {0x200, 0, 3},     {0x280, 0, 3},     {0x180, 0, 2},      {0x380, 0, 3},
      {0x7FFFFFFF, 1, 3},
  };
  for (const Case& c : cases) {
    // The trace shows the word in hex, as the table writes it; without it a failure would name
    // only the two choices, not the row.
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    EXPECT_EQ(FileFormOf(c.bits), c.fileForm);
    EXPECT_EQ(PrintVariantOf(c.bits), c.printVariant);
  }
}

// Loading and storing is not a plain round trip. The word starts as 0x1EAB and comes back as
// 0x62A: 0x80 loses to 0x200, 0x800 loses to 0x400, and 0x1 and 0x1000 have no control that could
// carry them through.
TEST(ReportDialogsRules, SettingWordIsRebuiltFromTheControls) {
  ConfigRecord config;
  config.reportSetting = 0x1 | 0x2 | 0x8 | 0x20 | 0x80 | 0x200 | 0x400 | 0x800 | 0x1000;
  const ReportSettingsValues v = LoadReportSettings(config);
  EXPECT_EQ(v.printVariant, 3);
  EXPECT_EQ(v.fileForm, 2);
  // The print variant keeps only its last bit; bits the dialog does not show are gone.
  EXPECT_EQ(ReportSettingOf(v), 0x2 | 0x8 | 0x20 | 0x200 | 0x400);

  // Each setter changes one field of otherwise default values, so a row ties a single control to a
  // single bit. The first row changes nothing and fixes that the defaults give an empty word.
  struct Case {
    std::function<void(ReportSettingsValues&)> set;
    int32_t bits;
  };
  const Case cases[] = {
      {[](ReportSettingsValues&) {}, 0},
      {[](ReportSettingsValues& x) { x.stopOnFail = 1; }, 0x8},
      {[](ReportSettingsValues& x) { x.nameFromSubscriber = 1; }, 0x2},
      {[](ReportSettingsValues& x) { x.nameFromSerial = 1; }, 0x4},
      {[](ReportSettingsValues& x) { x.print = 1; }, 0x40},
      {[](ReportSettingsValues& x) { x.autosave = 1; }, 0x20},
      {[](ReportSettingsValues& x) { x.fileForm = 1; }, 0x10},
      {[](ReportSettingsValues& x) { x.fileForm = 2; }, 0x400},
      {[](ReportSettingsValues& x) { x.fileForm = 3; }, 0x800},
      {[](ReportSettingsValues& x) { x.printVariant = 1; }, 0x80},
      {[](ReportSettingsValues& x) { x.printVariant = 2; }, 0x100},
      {[](ReportSettingsValues& x) { x.printVariant = 3; }, 0x200},
  };
  for (const Case& c : cases) {
    // The values are built anew for each row; a shared object would collect the bits of the rows
    // before it.
    ReportSettingsValues x;
    c.set(x);
    EXPECT_EQ(ReportSettingOf(x), c.bits);
  }
}

// In these rows `locked` is true exactly when the mode is not restricted, so it tells whether the
// lockable controls are enabled. The other two results also need their own check box: autosave on
// for the file name parts, print on for the variants. Restriction beats both, as {true, true,
// true} gives false three times.
TEST(ReportDialogsRules, EnableRules) {
  struct Case {
    bool restricted, autosave, print;
    bool locked, autosaveParts, printVariants;
  };
  const Case cases[] = {
      {false, false, false, true, false, false}, {false, true, false, true, true, false},
      {false, false, true, true, false, true},   {false, true, true, true, true, true},
      {true, true, true, false, false, false},   {true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    const ReportEnables e = ReportEnableRules(c.restricted, c.autosave, c.print);
    EXPECT_EQ(e.locked, c.locked);
    EXPECT_EQ(e.autosaveParts, c.autosaveParts);
    EXPECT_EQ(e.printVariants, c.printVariants);
  }
}

TEST(ReportDialogsRules, FolderInsideTheProgramDirectoryIsStoredRelative) {
  // A chosen folder loses the program directory only when a separator follows the matching
  // beginning. That is what keeps "/opt/kavro2/AUTOSAVE" whole although it begins with
  // "/opt/kavro".
  struct Case {
    std::string programDir;
    std::string chosen;
    std::string stored;
  };
  // A separator at the end of the program directory makes no difference, and a backslash counts as
  // a separator too. The empty program directory must match nothing: otherwise the leading slash
  // of "/srv/reports" would pass for the separator and "srv/reports" would be stored.
  const Case cases[] = {
      {"/opt/kavro", "/opt/kavro/AUTOSAVE", "AUTOSAVE"},
      {"/opt/kavro", "/opt/kavro/reports/2024", "reports/2024"},
      {"/opt/kavro/", "/opt/kavro/AUTOSAVE", "AUTOSAVE"},
      {"/opt/kavro", "/opt/kavro", "/opt/kavro"},            // the program directory itself
      {"/opt/kavro", "/opt/kavro2/AUTOSAVE", "/opt/kavro2/AUTOSAVE"},  // only a common beginning
      {"/opt/kavro", "/OPT/KAVRO/AUTOSAVE", "/OPT/KAVRO/AUTOSAVE"},    // byte-wise
      {"/opt/kavro", "/srv/reports", "/srv/reports"},
      {"C:\\Kavro", "C:\\Kavro\\AUTOSAVE", "AUTOSAVE"},
      {"", "/srv/reports", "/srv/reports"},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredFolder(c.chosen, c.programDir), c.stored) << c.chosen;

  // The way back from the stored text: empty stands for the program directory itself, a relative
  // folder is joined to it, and an absolute one is taken as it is.
  EXPECT_EQ(FolderOfSetting("", "/opt/kavro"), "/opt/kavro");
  EXPECT_EQ(FolderOfSetting("AUTOSAVE", "/opt/kavro"), "/opt/kavro/AUTOSAVE");
  EXPECT_EQ(FolderOfSetting("/srv/reports", "/opt/kavro"), "/srv/reports");
  // An empty header path stays empty, unlike an empty folder setting, because here it means that
  // no picture was chosen.
  EXPECT_EQ(HeaderPreviewFile("", "/opt/kavro"), "");
  EXPECT_EQ(HeaderPreviewFile("logo.bmp", "/opt/kavro"), "/opt/kavro/logo.bmp");
  EXPECT_EQ(HeaderPreviewFile("/pics/logo.bmp", "/opt/kavro"), "/pics/logo.bmp");
}

TEST(ReportDialogsRules, SymbolChoicesAndFiles) {
  // Stored symbols count from 1, list positions from 0. A number outside 1 to 4 falls back to the
  // first position, so a stored 5 is shown as position 0, and storing that position gives 1.
  const std::pair<int32_t, int> stored[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 0}, {5, 0}, {-1, 0}};
  for (const auto& [symbol, index] : stored) EXPECT_EQ(SymbolIndex(symbol), index) << symbol;
  for (int index = 0; index < 4; ++index) EXPECT_EQ(SymbolOfIndex(index), index + 1);
  // The file takes the list position, not the stored number: position 0 leads to PASSED1 and
  // position 3 to FAILED4.
  EXPECT_EQ(SymbolFile("/opt/kavro", true, 0), "/opt/kavro/PASSED1.BMP");
  EXPECT_EQ(SymbolFile("/opt/kavro", false, 3), "/opt/kavro/FAILED4.BMP");
}

TEST(ReportDialogsRules, DelimiterTexts) {
  // The hex text has two upper-case digits at least, padded with a zero, and an "h" behind them:
  // 182 is 11 * 16 + 6, so "B6h".
  EXPECT_EQ(DelimiterHexText(182), "B6h");
  EXPECT_EQ(DelimiterHexText(9), "09h");
  EXPECT_EQ(DelimiterHexText(0), "00h");
  // The character is a single raw byte, not UTF-8. Code 0 gives an empty text, since a zero byte
  // could not be shown in an edit field.
  EXPECT_EQ(DelimiterCharText(182), "\xB6");
  EXPECT_EQ(DelimiterCharText(59), ";");
  EXPECT_EQ(DelimiterCharText(0), "");
}

// ---------------------------------------------------------------------------------------------
// The dialogs through the scripted dialog host

// A picture of 2 x 1 pixels, 24 bits each.
std::string TwoPixelBmp() {
  // The sizes must agree with what is appended: 14 bytes of file header and 40 of info header put
  // the pixels at offset 54, and the 8 bytes of pixels make the file 62 bytes long.
  std::string b;
  // Appends the low byte first, because BMP numbers are little-endian; u32 builds on this and
  // sends its low half first for the same reason.
  auto u16 = [&b](uint16_t v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(static_cast<uint16_t>(v & 0xFFFF)), u16(static_cast<uint16_t>(v >> 16)); };
  b += "BM";
  u32(62), u32(0), u32(54);                       // file header
  u32(40), u32(2), u32(1), u16(1), u16(24);       // info header: size, width, height, planes, bits
  u32(0), u32(8), u32(0), u32(0), u32(0), u32(0);  // no compression, image size, no palette
  // The length is passed explicitly because the bytes contain zeros; built from the bare literal,
  // the string would end after the first byte. Two pixels take 6 bytes, and 2 more pad the row to
  // a multiple of 4.
  b += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8);  // one row, padded to 4 bytes
  return b;
}

// Takes the place of the window side of the dialogs. A test sets `folder` as the answer of the
// next folder browser and afterwards reads from the lists whether the browser opened, with which
// title and at which folder.
class FakeReportUi : public ReportDialogUi {
public:
  std::string PickFolder(const std::string& title, const std::string& start) override {
    titles.push_back(title);
    starts.push_back(start);
    return folder;
  }
  void HeaderPreviewChanged() override { ++previewChanges; }
  std::string folder;  // "" cancels
  std::vector<std::string> titles;
  std::vector<std::string> starts;
  int previewChanges = 0;
};

// Every test gets an application whose program directory is a fresh temporary folder, and a
// scripted host that plays the user. A test queues its scripts first and then runs the command,
// because the dialogs open and close inside that call.
class ReportDialogsCommand : public testing::Test {
protected:
  void SetUp() override {
    // A writable array is needed: mkdtemp replaces the six X in place with the name it has found.
    char tmpl[] = "/tmp/kav_report_dialogs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The tests compare error messages and titles word for word, so the language must be fixed.
    kav::SetLanguage(kav::LangEnglish);
    kav::SetDialogHost(&host_);
    app_ = std::make_unique<CKavroApp>();
    // The directory is set before the settings are loaded, so that loading already works with the
    // test's own folder.
    app_->config->programDir = dir_;
    app_->LoadSettings();
  }
  void TearDown() override {
    // The host is registered through a global pointer to a member of this fixture, so it must be
    // taken back before the fixture goes away. The application is then destroyed before its
    // program directory is deleted.
    kav::SetDialogHost(nullptr);
    app_.reset();
    fs::remove_all(dir_);
  }
  ConfigRecord& Config() { return *app_->config; }
  // Scripts are used in the order in which dialogs open, so the outer dialog is queued before the
  // one its button opens. The id check reports a script that meets the wrong dialog. Id and script
  // are captured by value because they run after this call has returned.
  void Queue(int dialogId, std::function<int(DialogSession&)> script) {
    host_.QueueDialog([dialogId, script](DialogSession& s) {
      EXPECT_EQ(s.Model().DialogId(), dialogId);
      return script(s);
    });
  }
  // With a password active, `entered` decides the mode: false leaves the report settings
  // restricted, true lifts the restriction. The hash is stored, not the text.
  void SetPassword(bool entered) {
    std::string form;
    ASSERT_TRUE(kav::app::HashPassword("SECRET", form));
    kav::CopyText(Config().password, sizeof Config().password, form.c_str());
    Config().passwordActive = 1;
    app_->passwordEntered = entered;
  }
  // Binary mode keeps "\r\n" as it stands, which the comparison with the whole INI text relies on.
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& path, const std::string& text) const {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  std::string dir_;
  kav::ScriptedDialogHost host_;
  std::unique_ptr<CKavroApp> app_;
  FakeReportUi ui_;
};

TEST_F(ReportDialogsCommand, OkStoresEverySetting) {
  // Two variant bits are set on purpose, to see which one the dialog shows, and 0x1 belongs to no
  // control and must be gone after OK.
  Config().reportSetting = 0x1 | 0x80 | 0x200;
  // Bit 0x4 is foreign to both dialogs. Unlike the report setting, which is rebuilt from the
  // controls, the options word must keep such bits.
  Config().options = 0x4;
  Queue(IDD_REPORT_SETTINGS, [](DialogSession& d) {
    EXPECT_EQ(d.GetSelection(IDC_PRINT_VARIANT), 3) << "without annex wins over the summary";
    d.SetText(IDC_OPERATOR, "Lumx");
    d.SetText(IDC_COMMENT, "line 4");
    d.SetText(IDC_AUTOSAVE_PATH, "/srv/reports");
    // Autosave is checked before the name and file form controls are touched, because they are
    // enabled only while it is on.
    d.SetCheck(IDC_AUTOSAVE, true);
    d.SetCheck(IDC_NAME_FROM_SERIAL, true);
    d.SetCheck(IDC_NAME_FROM_SUBSCRIBER, false);
    d.Select(IDC_FILE_FORM, 3);
    d.SetCheck(IDC_PRINT, true);
    d.SetCheck(IDC_STOP_ON_FAIL, true);
    d.SetCheck(IDC_JUMP_TO_END, false);
    d.SetCheck(IDC_ON_THE_FLY, false);
    // The click opens the options dialog, whose own script runs to its end before this one goes
    // on.
    d.Click(IDC_OPTIONS);
    return kav::IDOK;
  });
  Queue(IDD_AUTOSAVE_OPTIONS, [](DialogSession& d) {
    EXPECT_EQ(d.GetText(IDC_PASSED_PREFIX), "P_");
    d.SetText(IDC_PASSED_PREFIX, "OK-");
    d.SetText(IDC_FAILED_PREFIX, "NOK-");
    d.Select(IDC_SERIAL_FORMAT, 1);
    d.Select(IDC_SUFFIX_TYPE, 1);
    d.SetCheck(IDC_DAILY_FOLDERS, true);
    return kav::IDOK;
  });
  EXPECT_TRUE(ReportSettingsCommand(*app_, ui_));
  const ConfigRecord& c = Config();
  EXPECT_STREQ(c.operatorName, "Lumx");
  EXPECT_STREQ(c.comment, "line 4");
  EXPECT_STREQ(c.autoSavePath, "/srv/reports");
  // Together 0xA6C: the bits of the checks and of file form 3 set by the script, plus 0x200 from
  // the untouched print variant. The starting bits 0x1 and 0x80 are dropped.
  EXPECT_EQ(c.reportSetting, 0x20 | 0x4 | 0x800 | 0x40 | 0x8 | 0x200);
  EXPECT_EQ(c.jumpToEndOfTest, 0);
  EXPECT_EQ(c.onTheFlyUpdate, 0);
  EXPECT_STREQ(c.autosavePassedPrefix, "OK-");
  EXPECT_STREQ(c.autosaveFailedPrefix, "NOK-");
  EXPECT_EQ(c.serialNoFormat, 1);
  EXPECT_EQ(c.autosaveSuffixType, 1);
  EXPECT_EQ(c.options, 0x4 | 0x80) << "only the daily folder bit changed";
}

// OK in the options dialog only hands its values to the settings dialog. They reach the
// configuration together with the others when the outer dialog ends with OK, so the outer Cancel
// discards them too.
TEST_F(ReportDialogsCommand, CancelStoresNothingNotEvenTheOptionsDialog) {
  const int32_t before = Config().reportSetting;
  Queue(IDD_REPORT_SETTINGS, [](DialogSession& d) {
    d.SetText(IDC_OPERATOR, "Other");
    d.Click(IDC_OPTIONS);
    return kav::IDCANCEL;
  });
  Queue(IDD_AUTOSAVE_OPTIONS, [](DialogSession& d) {
    d.SetText(IDC_PASSED_PREFIX, "X_");
    return kav::IDOK;
  });
  EXPECT_FALSE(ReportSettingsCommand(*app_, ui_));
  EXPECT_STREQ(Config().operatorName, "noname");
  EXPECT_STREQ(Config().autosavePassedPrefix, "P_");
  EXPECT_EQ(Config().reportSetting, before);
}

// The outer dialog ends with OK here, so the prefix would be stored if the options dialog had
// handed it over. The unchanged "P_" shows that Escape kept it back.
TEST_F(ReportDialogsCommand, OptionsDialogEscapeKeepsItsValuesOut) {
  Queue(IDD_REPORT_SETTINGS, [](DialogSession& d) {
    d.Click(IDC_OPTIONS);
    return kav::IDOK;
  });
  Queue(IDD_AUTOSAVE_OPTIONS, [](DialogSession& d) {
    d.SetText(IDC_PASSED_PREFIX, "X_");
    d.Click(kav::IDCANCEL);  // Escape: the dialog has no Cancel button of its own
    EXPECT_TRUE(d.Ended());
    return kav::IDCANCEL;
  });
  EXPECT_TRUE(ReportSettingsCommand(*app_, ui_));
  EXPECT_STREQ(Config().autosavePassedPrefix, "P_");
}

TEST_F(ReportDialogsCommand, PrefixesLongerThanElevenCharactersAreRefused) {
  Queue(IDD_REPORT_SETTINGS, [](DialogSession& d) {
    d.Click(IDC_OPTIONS);
    return kav::IDOK;
  });
  Queue(IDD_AUTOSAVE_OPTIONS, [](DialogSession& d) {
    // Twelve characters, one more than allowed. A refused Ok() leaves the dialog open with the
    // message set, so the script can correct the text and finish with exactly eleven.
    d.SetText(IDC_PASSED_PREFIX, "ABCDEFGHIJKL");
    EXPECT_FALSE(d.Ok());
    EXPECT_EQ(d.LastError(), "Please enter no more than 11 characters.");
    d.SetText(IDC_PASSED_PREFIX, "ABCDEFGHIJK");
    return kav::IDOK;
  });
  EXPECT_TRUE(ReportSettingsCommand(*app_, ui_));
  EXPECT_STREQ(Config().autosavePassedPrefix, "ABCDEFGHIJK");
}

TEST_F(ReportDialogsCommand, EnablingFollowsTheAutosaveAndPrintChecks) {
  // A zero word starts the dialog with autosave and print both off, so the four dependent controls
  // must be disabled at first.
  Config().reportSetting = 0;
  Queue(IDD_REPORT_SETTINGS, [](DialogSession& d) {
    for (const int id : std::initializer_list<int>{IDC_NAME_FROM_SERIAL, IDC_NAME_FROM_SUBSCRIBER, IDC_FILE_FORM, IDC_PRINT_VARIANT}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    d.SetCheck(IDC_AUTOSAVE, true);
    EXPECT_TRUE(d.IsEnabled(IDC_NAME_FROM_SERIAL));
    EXPECT_TRUE(d.IsEnabled(IDC_NAME_FROM_SUBSCRIBER));
    EXPECT_TRUE(d.IsEnabled(IDC_FILE_FORM));
    EXPECT_FALSE(d.IsEnabled(IDC_PRINT_VARIANT));
    d.SetCheck(IDC_PRINT, true);
    EXPECT_TRUE(d.IsEnabled(IDC_PRINT_VARIANT));
    // The rule works in both directions: taking the check away disables the file form again.
    d.SetCheck(IDC_AUTOSAVE, false);
    EXPECT_FALSE(d.IsEnabled(IDC_FILE_FORM));
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(ReportSettingsCommand(*app_, ui_));
}

TEST_F(ReportDialogsCommand, RestrictedModeLetsOnlyOperatorCommentAndOptionsChange) {
  SetPassword(false);
  // Autosave and print are both on, so the dependent controls would be enabled in normal mode.
  // That they are disabled below comes from the restriction alone.
  Config().reportSetting = 0x20 | 0x40 | 0x10;
  kav::CopyText(Config().autoSavePath, sizeof Config().autoSavePath, "AUTOSAVE");
  Queue(IDD_REPORT_SETTINGS, [](DialogSession& d) {
    for (const int id : std::initializer_list<int>{IDC_AUTOSAVE_PATH, IDC_PICK_AUTOSAVE_FOLDER, IDC_BROWSE_BITMAP, IDC_USER_BITMAP,
                         IDC_HEADER_PREVIEW, IDC_AUTOSAVE, IDC_PRINT, IDC_STOP_ON_FAIL, IDC_JUMP_TO_END, IDC_ON_THE_FLY,
                         IDC_NAME_FROM_SERIAL, IDC_NAME_FROM_SUBSCRIBER, IDC_FILE_FORM, IDC_PRINT_VARIANT}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    for (const int id : {int{IDC_OPERATOR}, int{IDC_COMMENT}, int{IDC_OPTIONS}, int{kav::IDOK}, int{kav::IDCANCEL}}) {
      EXPECT_TRUE(d.IsEnabled(id)) << id;
    }
    // What the operator cannot reach stays as it was.
    d.SetText(IDC_AUTOSAVE_PATH, "/tmp/elsewhere");
    // Had these two changes been accepted, the stored word would gain 0x8 and carry 0x400 instead
    // of 0x10. The check after the command expects the starting word unchanged.
    d.SetCheck(IDC_STOP_ON_FAIL, true);
    d.Select(IDC_FILE_FORM, 2);
    d.Click(IDC_PICK_AUTOSAVE_FOLDER);
    d.Click(IDC_BROWSE_BITMAP);
    d.SetText(IDC_OPERATOR, "Night shift");
    d.SetText(IDC_COMMENT, "batch 7");
    d.Click(IDC_OPTIONS);
    return kav::IDOK;
  });
  Queue(IDD_AUTOSAVE_OPTIONS, [](DialogSession& d) {
    d.SetText(IDC_FAILED_PREFIX, "BAD_");
    d.SetCheck(IDC_DAILY_FOLDERS, true);
    return kav::IDOK;
  });
  // A folder is ready as an answer, so a browser that opened in spite of the disabled button would
  // leave a title in the list.
  ui_.folder = "/tmp/picked";
  EXPECT_TRUE(ReportSettingsCommand(*app_, ui_));
  EXPECT_TRUE(ui_.titles.empty()) << "the folder browser did not open";
  for (const auto& shown : host_.Log()) EXPECT_NE(shown.kind, "open") << "the file dialog did not open";
  EXPECT_STREQ(Config().operatorName, "Night shift");
  EXPECT_STREQ(Config().comment, "batch 7");
  EXPECT_STREQ(Config().autoSavePath, "AUTOSAVE");
  EXPECT_EQ(Config().reportSetting, 0x20 | 0x40 | 0x10);
  EXPECT_STREQ(Config().autosaveFailedPrefix, "BAD_");
  EXPECT_NE(Config().options & 0x80, 0);
}

// Same password as in restricted mode, but already entered: the path and the autosave check, both
// disabled there, can be used again.
TEST_F(ReportDialogsCommand, EnteredPasswordLiftsTheRestriction) {
  SetPassword(true);
  Queue(IDD_REPORT_SETTINGS, [](DialogSession& d) {
    EXPECT_TRUE(d.IsEnabled(IDC_AUTOSAVE_PATH));
    EXPECT_TRUE(d.IsEnabled(IDC_AUTOSAVE));
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(ReportSettingsCommand(*app_, ui_));
  // The report settings never ask for the password themselves.
  for (const auto& shown : host_.Log()) EXPECT_NE(shown.text, "Enter Password");
}

TEST_F(ReportDialogsCommand, AutosaveFolderIsStoredRelativeInsideTheProgramDirectory) {
  struct Case {
    std::string picked;
    std::string stored;
  };
  const Case cases[] = {
      {dir_ + "/AUTOSAVE", "AUTOSAVE"},
      {"/srv/reports", "/srv/reports"},
      {"", "OLD"},  // cancelled: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    // The path is set back for each case, because the case before may have stored another one and
    // the start folder is expected to be "OLD" every time.
    kav::CopyText(Config().autoSavePath, sizeof Config().autoSavePath, "OLD");
    ui_.folder = c.picked;
    ui_.titles.clear();
    ui_.starts.clear();
    Queue(IDD_REPORT_SETTINGS, [](DialogSession& d) {
      d.Click(IDC_PICK_AUTOSAVE_FOLDER);
      return kav::IDOK;
    });
    EXPECT_TRUE(ReportSettingsCommand(*app_, ui_));
    EXPECT_STREQ(Config().autoSavePath, c.stored.c_str());
    // Asserted, not just expected: the next lines read element 0.
    ASSERT_EQ(ui_.titles.size(), 1u);
    EXPECT_EQ(ui_.titles[0], "Pick a folder, any folder:");
    EXPECT_EQ(ui_.starts[0], dir_ + "/OLD") << "the browser opens at the current folder";
  }
}

TEST_F(ReportDialogsCommand, HeaderPictureFollowsBrowseAndItsCheckBox) {
  const std::string picture = dir_ + "/logo.bmp";
  Write(picture, TwoPixelBmp());

  host_.QueueOpenFileName(picture);
  // The file names are handed out in the order of the clicks, and an empty one stands for a
  // cancelled file dialog.
  host_.QueueOpenFileName("");  // the second "Browse..." is cancelled
  Queue(IDD_REPORT_SETTINGS, [&](DialogSession& d) {
    EXPECT_FALSE(d.GetCheck(IDC_USER_BITMAP));
    // Without a path the check cannot stay on: the box follows whether a picture is chosen, so it
    // drops back at once.
    d.SetCheck(IDC_USER_BITMAP, true);
    EXPECT_FALSE(d.GetCheck(IDC_USER_BITMAP)) << "no picture to use";

    d.Click(IDC_BROWSE_BITMAP);
    EXPECT_EQ(d.GetText(IDC_HEADER_PATH), picture);
    EXPECT_TRUE(d.GetCheck(IDC_USER_BITMAP));
    const kav::dlg::Control* preview = d.Model().Find(IDC_HEADER_PREVIEW);
    const kav::Bitmap shown = preview->image(d);
    EXPECT_EQ(shown.width, 2);
    EXPECT_EQ(shown.height, 1);

    d.Click(IDC_BROWSE_BITMAP);
    EXPECT_EQ(d.GetText(IDC_HEADER_PATH), "") << "cancel empties the path";
    EXPECT_FALSE(d.GetCheck(IDC_USER_BITMAP));
    const kav::Bitmap builtIn = preview->image(d);
    EXPECT_EQ(builtIn.width, kav::ui::BuiltInHeaderBitmap().width) << "the report's own header picture";
    EXPECT_EQ(builtIn.height, kav::ui::BuiltInHeaderBitmap().height);
    EXPECT_EQ(builtIn.pixels, kav::ui::BuiltInHeaderBitmap().pixels);
    return kav::IDOK;
  });
  EXPECT_TRUE(ReportSettingsCommand(*app_, ui_));
  EXPECT_STREQ(Config().headerBitmap, "");
  // Three notifications for a script that touches the picture three times: the refused check, the
  // picked file and the cancelled browse.
  EXPECT_EQ(ui_.previewChanges, 3);
  // The flag proves that a file dialog was logged; the checks inside the loop would pass unnoticed
  // on a log without one.
  bool filterShown = false;
  for (const auto& shown : host_.Log()) {
    if (shown.kind == "open") {
      filterShown = true;
      EXPECT_EQ(shown.text, "Bitmap Files (*.bmp)||");
      EXPECT_EQ(shown.caption, "*.BMP");
    }
  }
  EXPECT_TRUE(filterShown);

  // Clearing the check box empties a stored path.
  kav::CopyText(Config().headerBitmap, sizeof Config().headerBitmap, picture.c_str());
  Queue(IDD_REPORT_SETTINGS, [&](DialogSession& d) {
    EXPECT_TRUE(d.GetCheck(IDC_USER_BITMAP));
    d.SetCheck(IDC_USER_BITMAP, false);
    EXPECT_EQ(d.GetText(IDC_HEADER_PATH), "");
    return kav::IDOK;
  });
  EXPECT_TRUE(ReportSettingsCommand(*app_, ui_));
  EXPECT_STREQ(Config().headerBitmap, "");
}

TEST_F(ReportDialogsCommand, TextExportReadsAndWritesDatReportIni) {
  const std::string ini = dir_ + "/DatReport.INI";
  struct Case {
    std::string delimiter;  // as stored; "" for no key
    std::string decimal;
    std::string hex;
    std::string character;
  };
  // The key is read as hex and only its low byte counts: FFFFFFE4 gives E4, which is 228. A
  // leading "0x" is accepted. Without the key, or with a text that is no hex number such as "zz",
  // the delimiter is 9, the tab.
  const Case cases[] = {
      {"", "9", "09h", "\t"},
      {"B6", "182", "B6h", "\xB6"},
      {"FFFFFFE4", "228", "E4h", "\xE4"},  // the text exporter writes codes above 7F so
      {"0x2C", "44", "2Ch", ","},
      {"zz", "9", "09h", "\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delimiter);
    // The file of the previous case is removed, so that the first kind of case, without a key,
    // really starts without a file.
    fs::remove(ini);
    if (!c.delimiter.empty()) Write(ini, "[User specific export format]\r\nDelimiter Character Hex=" + c.delimiter + "\r\n");
    Queue(IDD_TEXT_EXPORT, [c](DialogSession& d) {
      EXPECT_EQ(d.GetText(IDC_DELIMITER_DECIMAL), c.decimal);
      EXPECT_EQ(d.GetText(IDC_DELIMITER_HEX), c.hex);
      EXPECT_EQ(d.GetText(IDC_DELIMITER_CHAR), c.character);
      // The INI text of these cases never holds the two printout keys, so their defaults appear:
      // not monospaced, 92 characters per line.
      EXPECT_EQ(d.GetSelection(IDC_MONOSPACED), 0);
      EXPECT_EQ(d.GetText(IDC_CHARS_PER_LINE), "92");
      return kav::IDCANCEL;
    });
    EXPECT_FALSE(TextExportCommand(*app_, ui_));
  }

  // OK writes the three keys and keeps everything else in the file.
  Write(ini, "; exporter settings\r\n[User specific export format]\r\nDelimiter Character Hex=09\r\nOther=1\r\n[HTML]\r\nStyle=x\r\n");
  Queue(IDD_TEXT_EXPORT, [](DialogSession& d) {
    // The decimal field drives the hex field beside it, and a value that is not a byte is replaced
    // at once, before OK is pressed.
    d.SetText(IDC_DELIMITER_DECIMAL, "300");
    EXPECT_EQ(d.GetText(IDC_DELIMITER_DECIMAL), "0") << "above 255 turns into 0";
    EXPECT_EQ(d.GetText(IDC_DELIMITER_HEX), "00h");
    d.Click(IDC_TAB);
    EXPECT_EQ(d.GetText(IDC_DELIMITER_DECIMAL), "9");
    d.SetText(IDC_DELIMITER_DECIMAL, "182");
    EXPECT_EQ(d.GetText(IDC_DELIMITER_HEX), "B6h");
    d.Select(IDC_MONOSPACED, 1);
    // The limits are tried from just outside, 49 and 251; each time the dialog stays open, and 120
    // is then accepted.
    d.SetText(IDC_CHARS_PER_LINE, "49");
    EXPECT_FALSE(d.Ok());
    EXPECT_EQ(d.LastError(), "Please enter an integer between 50 and 250.");
    d.SetText(IDC_CHARS_PER_LINE, "251");
    EXPECT_FALSE(d.Ok());
    d.SetText(IDC_CHARS_PER_LINE, "120");
    return kav::IDOK;
  });
  EXPECT_TRUE(TextExportCommand(*app_, ui_));
  // The existing key is replaced in its place, and the two new keys go to the end of their
  // section, ahead of [HTML]. The comment line, the unknown key and the other section stay as they
  // were.
  EXPECT_EQ(Read(ini),
            "; exporter settings\r\n[User specific export format]\r\nDelimiter Character Hex=B6\r\nOther=1\r\n"
            "Monospaced Printout Active=1\r\nMonospaced Printout Chars Per Line=120\r\n[HTML]\r\nStyle=x\r\n");

  // Read back: a non-zero flag selects the fixed columns.
  Write(ini, "[User specific export format]\r\nMonospaced Printout Active=7\r\nMonospaced Printout Chars Per Line=80\r\n");
  const TextExportValues v = ReadTextExportSettings(ini);
  EXPECT_EQ(v.monospaced, 1);
  EXPECT_EQ(v.charsPerLine, 80);
  EXPECT_EQ(v.delimiter, 9);
}

TEST_F(ReportDialogsCommand, TextExportReportsAFileThatCannotBeWritten) {
  app_->config->programDir = dir_ + "/missing";  // no such folder: the write fails
  // The defaults of the dialog are valid, so OK is accepted and the command gets as far as
  // writing. It returns false all the same, and the user is told by a message.
  Queue(IDD_TEXT_EXPORT, [](DialogSession&) { return kav::IDOK; });
  EXPECT_FALSE(TextExportCommand(*app_, ui_));
  bool told = false;
  for (const auto& shown : host_.Log()) {
    if (shown.kind == "message") {
      told = true;
      EXPECT_NE(shown.text.find("could not be written"), std::string::npos) << shown.text;
    }
  }
  EXPECT_TRUE(told);
}

TEST_F(ReportDialogsCommand, DirectoriesDialogStoresTheSequenceFolder) {
  ui_.folder = dir_ + "/SEQ";
  Queue(IDD_DIRECTORIES, [](DialogSession& d) {
    // In this dialog the same control id belongs to the button that picks the sequence folder. The
    // picked folder is shown relative already, before OK.
    d.Click(IDC_BROWSE_BITMAP);
    EXPECT_EQ(d.GetText(IDC_SEQUENCE_DIR), "SEQ");
    return kav::IDOK;
  });
  EXPECT_TRUE(DirectoriesCommand(*app_, ui_));
  EXPECT_STREQ(Config().sequenceDir, "SEQ");

  Queue(IDD_DIRECTORIES, [](DialogSession& d) {
    // One character above the limit of 259.
    d.SetText(IDC_SEQUENCE_DIR, std::string(260, 'a'));
    EXPECT_FALSE(d.Ok()) << "a path is refused, not cut";
    EXPECT_EQ(d.LastError(), "Please enter no more than 259 characters.");
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(DirectoriesCommand(*app_, ui_));
  EXPECT_STREQ(Config().sequenceDir, "SEQ");
}

TEST_F(ReportDialogsCommand, PasswordGuardsTextExportAndDirectories) {
  SetPassword(false);
  // No script is queued for either command, and both return false.
  EXPECT_FALSE(TextExportCommand(*app_, ui_));
  EXPECT_FALSE(DirectoriesCommand(*app_, ui_));
  // The log may hold password dialogs only; an entry of another title would mean that a guarded
  // dialog was opened without the password.
  for (const auto& shown : host_.Log()) {
    if (shown.kind == "dialog") {
      EXPECT_EQ(shown.text, "Enter Password");
    }
  }
}

}  // namespace
