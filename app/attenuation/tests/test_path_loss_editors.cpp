// Tests of the editors' logic without a display: band pages, the default tables, the TAC and shortcut databases, the save questions, the copy from TAC, the selection at Start and the menu commands.
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PathLossFixtures.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"
#include "kav/attenuation/AttenuationStrings.h"
#include "kav/attenuation/BandPages.h"
#include "kav/attenuation/EditorCommands.h"
#include "kav/attenuation/PathLossEditors.h"
#include "kav/attenuation/PathLossFiles.h"

namespace {

using namespace kav::attenuation;
using namespace pltest;
namespace dlgid = kav::attenuation::editordlg;

// ===== Band pages and fields

TEST(BandPages, EachFieldOfEachPageStoresItsBandRangeAndDirection) {
  // Each band's losses lie together, as Low, Mid and High with input before output: index = first
  // index of the band + 2 * range + direction. GSM900 starts at 10, so Mid input is 10 + 2 * 1 + 0
  // = 12. GSM400 and WCDMA VI have two ranges and take four values instead of six, which shifts
  // the bands after them.
  const struct {
    int page, row, range, direction;
    int index;  // -1: the field stores nothing on that page
  } rows[] = {
      {0, 0, 1, 0, 12},  // GSM900 Mid input
      {0, 0, 0, 1, 11},  // GSM900 Low output
      {0, 2, 2, 1, 27},  // GSM1900 High output
      {1, 0, 0, 0, 0},   // GSM400 Low input
      {1, 0, 1, 1, 3},   // GSM400 Mid output
      {1, 0, 2, 0, -1},  // GSM400 has no High range
      {1, 1, 2, 1, 9},   // GSM850 High output
      {1, 2, 0, 0, -1},  // page 1 has no third row
      {2, 0, 0, 1, 29},  // WCDMA I Low output ("WCDMA1_L_OUT")
      {3, 2, 1, 1, 61},  // WCDMA VI Mid output
      {3, 2, 2, 0, -1},  // WCDMA VI has no High range
      {4, 0, 1, 0, 64},  // WCDMA VII Mid input
      {4, 2, 2, 1, 79},  // WCDMA IX High output
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(kav::Format("page %d row %d range %d direction %d", r.page, r.row, r.range, r.direction));
    // A fresh object for each row, so that every loss starts at 0 and a value left by the row
    // before cannot hide a wrong index.
    BandPages pages;
    pages.SelectPage(r.page);
    EXPECT_EQ(pages.SetFieldValue(r.row, r.range, r.direction, 2.5), r.index >= 0);
    EXPECT_EQ(pages.FieldShown(r.row, r.range), r.index >= 0);
    // Going through all 80 losses shows that the value landed at the expected index and nowhere
    // else; with index -1 every loss must still be 0.
    for (int i = 0; i < kGsmWcdmaLosses; ++i) EXPECT_EQ(pages.Loss(i), i == r.index ? 2.5 : 0.0) << "loss " << i;
  }
}

TEST(BandPages, RowChecksAreTheBandFlagsAndEnableTheirRows) {
  BandPages pages;
  const double zeros[kGsmWcdmaLosses] = {};
  // 60 is 4 + 8 + 16 + 32, the flags 2 to 5: GSM900, GSM1800, GSM1900 and WCDMA I. GSM400 is flag
  // 0 and stays off, which the checks on page 1 rely on.
  pages.Load(zeros, 60);
  EXPECT_TRUE(pages.RowEnabled(0)) << "GSM900";
  pages.SelectPage(1);
  EXPECT_FALSE(pages.RowEnabled(0)) << "GSM400";
  EXPECT_FALSE(pages.RowShown(2));
  pages.SetRowCheck(0, true);
  EXPECT_TRUE(pages.Flag(0));
  EXPECT_TRUE(pages.RowEnabled(0));
  // 60 plus flag 0 for GSM400 gives 61. The row number counts on the page shown, so row 0 means
  // another band here than on page 0.
  EXPECT_EQ(pages.Mask(), 61);
  pages.SetRowCheck(0, false);
  pages.SetRowCheck(2, true);  // no row: nothing changes
  EXPECT_EQ(pages.Mask(), 60);
  pages.SelectPage(3);
  EXPECT_TRUE(pages.RowShown(2)) << "WCDMA VI with its check box";
  // The row exists but its High field does not: whether a row is shown and whether a field is
  // shown are separate questions.
  EXPECT_FALSE(pages.FieldShown(2, 2));
  // A cleared row keeps its values.
  pages.SelectPage(0);
  // The value is set while the row is checked and read back after the check is gone, so ticking
  // the band again would bring the old number back.
  pages.SetFieldValue(1, 0, 0, 7.5);
  pages.SetRowCheck(1, false);
  EXPECT_EQ(pages.FieldValue(1, 0, 0), 7.5);
  EXPECT_FALSE(pages.RowEnabled(1));
}

TEST(BandPages, LabelsFollowThePage) {
  EXPECT_STREQ(PageTitle(3), "WCDMA Band IV-VI");
  // Page 0 starts with band 2, GSM900; bands 0 and 1, GSM400 and GSM850, are on page 1. Band
  // numbers are therefore not page * 3 + row.
  EXPECT_EQ(BandOnPage(0, 0), 2);
  EXPECT_STREQ(RangeLabel(BandOnPage(0, 0), 0), "0-30/955-1023:");
  // WCDMA VI has no High range, so its label is empty just as its field is not shown.
  EXPECT_STREQ(RangeLabel(BandOnPage(3, 2), 2), "");
  // The language is a global setting that an earlier test may have changed, so it is set before a
  // text is compared.
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_EQ(AttString(BandHeaderStringId(BandOnPage(4, 2))), "WCDMA Band IX Channels");
  EXPECT_EQ(bandpage::ValueFieldId(2, 2, 1), 1174);
  EXPECT_EQ(bandpage::RangeLabelId(2, 0), 1186);
}

TEST(NumberFields, ReadDecimalNumbersAndShowThemWithoutTrailingZeros) {
  // Apart from spaces around it, the whole text must be one finite decimal number. A comma, a unit
  // behind the number, "nan" and hexadecimal are refused, and so is 1e999, which is too large for
  // a double.
  const struct {
    const char* text;
    bool ok;
    double value;
  } rows[] = {{"12.5", true, 12.5}, {" -3 ", true, -3.0}, {"1e2", true, 100.0}, {".5", true, 0.5},
              {"", false, 0}, {"-", false, 0}, {"12,5", false, 0}, {"7.5dB", false, 0}, {"nan", false, 0},
              {"1e999", false, 0}, {"0x10", false, 0}};
  for (const auto& r : rows) {
    double v = -1;
    EXPECT_EQ(ParseNumberField(r.text, v), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(v, r.value) << r.text;
    }
  }
  int32_t tac = 0;
  // The leading zero does not make the number octal: "035123456" is read as 35123456.
  EXPECT_TRUE(ParseIntegerField("035123456", tac));
  EXPECT_EQ(tac, 35123456);
  // One more than the largest 32-bit signed integer, 2147483647: refused instead of wrapped to a
  // negative TAC.
  EXPECT_FALSE(ParseIntegerField("2147483648", tac));
  EXPECT_FALSE(ParseIntegerField("1.5", tac));
  EXPECT_EQ(NumberFieldText(0.0), "0");
  // A negative zero would otherwise show as "-0", which the operator would take for another value.
  EXPECT_EQ(NumberFieldText(-0.0), "0");
  EXPECT_EQ(NumberFieldText(12.5), "12.5");
  // 0.1 + 0.2 is slightly more than 0.3 in binary; the field must not show that rounding noise.
  // The next line sets the other bound: twelve significant digits have to survive.
  EXPECT_EQ(NumberFieldText(0.1 + 0.2), "0.3");
  EXPECT_EQ(NumberFieldText(123456789.125), "123456789.125");
}

TEST(FolderFields, AFolderBelowTheProgramIsKeptRelative) {
  EXPECT_EQ(FolderFieldText("/opt/kavro/KnownTAC", "/opt/kavro"), "KnownTAC");
  EXPECT_EQ(FolderFieldText("/opt/kavro/KnownTAC", "/opt/kavro/"), "KnownTAC");
  // "/opt/kavro2" starts with the same letters as the program folder but is not below it. The
  // comparison must end at a folder boundary, or the field would keep a wrong relative path.
  EXPECT_EQ(FolderFieldText("/opt/kavro2/KnownTAC", "/opt/kavro"), "/opt/kavro2/KnownTAC");
  EXPECT_EQ(FolderFieldText("/mnt/tables", "/opt/kavro"), "/mnt/tables");
  EXPECT_EQ(FolderFieldText("/opt/Kavro/KnownTAC", "/opt/kavro"), "/opt/Kavro/KnownTAC") << "letter case counts";
}

TEST(AttenuationStrings, EveryTextExistsInBothLanguages) {
  // Goes by number from the first to the last id, so it counts on the ids being consecutive: a gap
  // in the numbering would fail here as a missing text.
  for (int id = IDS_ENTER_PATHLOSS; id <= IDS_SHORTCUT_SELECTION; ++id) {
    EXPECT_NE(kav::FindString(AttenuationModule(), id, kav::LangEnglish), nullptr) << id;
    EXPECT_NE(kav::FindString(AttenuationModule(), id, kav::LangGerman), nullptr) << id;
  }
  for (int id : {61452, 61453, 61454, 61464, 61465, 61466, 61467, 61468, 61471, 61472, 61474})
    EXPECT_NE(kav::FindString(AttenuationModule(), id, kav::LangGerman), nullptr) << id;
  kav::SetLanguage(kav::LangGerman);
  EXPECT_EQ(AttString(IDS_DEFINE_PHONE_TYPE), "Bitte zuerst den Telefontyp eingeben!");
  // The language outlives the test, so it is put back to English for the tests that compare
  // English texts.
  kav::SetLanguage(kav::LangEnglish);
}

// ===== A program folder with its tables

class EditorTest : public ::testing::Test {
protected:
  // The scripted host is set before a test opens an editor, so that message boxes and dialogs go
  // to its log and queue and no display is needed.
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    kav::SetDialogHost(&dialogs_);
    program_ = dir_.Path() / "program";
    fs::create_directories(program_);
    ConfigRecord& c = *app_.config;
    c.programDir = program_.string();
    // Relative folder names, which the editors resolve below the program folder. Tables() names
    // the same place; its folder is not created here, so a test that writes through an editor
    // makes it first.
    kav::CopyText(c.tacDatabaseDir, sizeof c.tacDatabaseDir, "KnownTAC");
    kav::CopyText(c.tacBitmapDir, sizeof c.tacBitmapDir, "Pics");
    c.phoneListSection = 1;
  }
  // The host is a member of the fixture and is destroyed with it; the global pointer must be
  // cleared before that.
  void TearDown() override { kav::SetDialogHost(nullptr); }

  fs::path Tables() const { return program_ / "KnownTAC"; }
  ConfigRecord& Config() { return *app_.config; }
  // The log mixes message boxes and dialogs in the order they came. This keeps the message texts,
  // while Dialogs() keeps the titles of the dialogs.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& s : dialogs_.Log())
      if (s.kind == "message") out.push_back(s.text);
    return out;
  }
  std::vector<std::string> Dialogs() const {
    std::vector<std::string> out;
    for (const auto& s : dialogs_.Log())
      if (s.kind == "dialog") out.push_back(s.text);
    return out;
  }
  // The operator's answer to the next modal dialog: a click on `button`.
  void Answer(int button) {
    // The answer is queued and runs later, when the dialog opens, so Answer must come before the
    // call that asks. `button` is captured by value because Answer has returned by then.
    dialogs_.QueueDialog([button](kav::dlg::DialogSession& s) {
      s.Click(button);
      return s.Result();
    });
  }
  std::string FileText(const std::string& name) const { return ReadText(Tables() / name); }
  // Empty lines are dropped, among them one after the last line ending. When the table has a
  // heading, it is element 0 and the first entry is element 1.
  std::vector<std::string> FileLines(const std::string& name) const {
    std::vector<std::string> lines;
    for (const std::string& line : kav::attenuation::SplitTableLines(FileText(name)))
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // Built by the same function as the lookup of a run uses, so the tests see the directories as a
  // run would pass them. A TAC of 0 stands for a call without a phone.
  TacEditorRequest TacRequest(int32_t tac = 0) const { return MakeTacEditorRequest(*app_.config, tac); }

  // Declared first and so destroyed last: the folder is removed after the application and the
  // dialog host are gone.
  ScratchDir dir_;
  fs::path program_;
  CKavroApp app_;
  kav::ScriptedDialogHost dialogs_;
};

// ===== Save questions

TEST_F(EditorTest, SaveQuestionsAnswerByTheirButtons) {
  Answer(dlgid::IDC_SAVE_ALL_TACS);
  EXPECT_EQ(AskMultipleTac(), MultipleTacAnswer::AllTacs);
  Answer(dlgid::IDC_SAVE_THIS_TAC);
  EXPECT_EQ(AskMultipleTac(), MultipleTacAnswer::ThisTac);
  Answer(kav::IDCANCEL);
  EXPECT_EQ(AskMultipleTac(), MultipleTacAnswer::Cancel);
  // Nothing is queued for this fourth call. A dialog that closes without an answer counts as
  // Cancel, so nothing is saved by accident.
  EXPECT_EQ(AskMultipleTac(), MultipleTacAnswer::Cancel) << "closed without an answer";
  Answer(kav::IDOK);
  EXPECT_TRUE(AskChangeValues());
  Answer(kav::IDCANCEL);
  EXPECT_FALSE(AskChangeValues());
  // Four questions of the first kind are logged, as the one that closed without an answer was also
  // shown.
  EXPECT_EQ(Dialogs(), std::vector<std::string>({"Multiple TAC", "Multiple TAC", "Multiple TAC", "Multiple TAC",
                                                 "Change Values", "Change Values"}));
}

// ===== Default tables

TEST_F(EditorTest, DefaultEditorWithoutATableShowsTheWarningAndWritesWhatIsTicked) {
  // The folder exists but holds no table: this separates the missing table from a missing folder,
  // which would make the write at OK fail for another reason.
  fs::create_directories(Tables());
  DefaultTacEditor editor(Config(), "KnownTAC");
  editor.Open();
  EXPECT_TRUE(editor.Warning());
  EXPECT_EQ(editor.Pages().Mask(), 0) << "every row disabled";
  for (int i = 0; i < kGsmWcdmaLosses; ++i) EXPECT_EQ(editor.Pages().Loss(i), 0.0);
  for (int row = 0; row < 3; ++row) editor.Pages().SetRowCheck(row, true);  // GSM900, 1800, 1900
  editor.Pages().SelectPage(2);
  editor.Pages().SetRowCheck(0, true);  // WCDMA I
  editor.Pages().SetFieldValue(0, 1, 0, 31.5);
  EXPECT_EQ(editor.Ok(), EditorEnd::Ok);
  TacAttenuationEntry read{};
  // The table is read from the disk again, so the checks see what OK wrote and not what the editor
  // still holds in memory.
  ASSERT_TRUE(ReadDefaultAttenuation(read, {program_.string(), "KnownTAC", program_.string()}));
  EXPECT_EQ(read.SelectedBands, 60);
  EXPECT_EQ(read.Loss[30], 31.5) << "WCDMA I Mid input";
  EXPECT_EQ(read.TAC, 0);
  EXPECT_STREQ(read.Mobiletype, "");
  // The missing table is told by the warning in the form alone; no message box interrupts the
  // operator.
  EXPECT_TRUE(dialogs_.Log().empty());
}

// The default table's picture name is no field of the dialog: whatever it holds, OK writes the
// values the operator typed and keeps the name as it was read.
TEST_F(EditorTest, DefaultEditorWritesWhatWasTypedWhateverThePictureName) {
  // One name has a folder with a backslash, the other has two dots in a row without being a step
  // to the parent folder. A strict check of file names at OK would refuse such names, although the
  // operator cannot change them here.
  for (const char* picture : {"phones\\d.bmp", "D..v2.bmp"}) {
    SCOPED_TRACE(picture);
    // Both rounds share one fixture, so the log is emptied to count only the messages of this
    // round.
    dialogs_.ClearLog();
    TacAttenuationEntry stored = MakeTac("Default", 0, 100);
    kav::CopyText(stored.Picturefile, sizeof stored.Picturefile, picture);
    // The line is written by hand and not through the editor, so the unusual name reaches the file
    // without passing a check of the code under test.
    WriteText(Tables() / "DEFAULT.TXT", TacHeaderLine() + "\r\n" + FormatTacEntryLine(stored, '.') + "\r\n");
    DefaultTacEditor editor(Config(), "KnownTAC");
    editor.Open();
    ASSERT_FALSE(editor.Warning());
    editor.Pages().SetLoss(12, 42.5);
    EXPECT_EQ(editor.Ok(), EditorEnd::Ok);
    EXPECT_TRUE(Messages().empty());
    TacAttenuationEntry read{};
    ASSERT_TRUE(ReadDefaultAttenuation(read, {program_.string(), "KnownTAC", program_.string()}));
    EXPECT_EQ(read.Loss[12], 42.5);
    EXPECT_STREQ(read.Picturefile, picture);
  }
}

TEST_F(EditorTest, DefaultEditorDirectoryChangesRereadAndStayInTheSettings) {
  TacAttenuationEntry stored = MakeTac("Default", 5, 100);
  fs::create_directories(program_ / "Elsewhere");
  // The table goes into a second folder, while the configured "KnownTAC" does not exist; the
  // editor therefore opens with the warning.
  ASSERT_TRUE(WriteDefaultAttenuation(stored, {program_.string(), "Elsewhere", program_.string()}));
  DefaultTacEditor editor(Config(), "KnownTAC");
  editor.Open();
  ASSERT_TRUE(editor.Warning());
  editor.Pages().SetLoss(12, 99.0);  // typed, then the directory changes
  // Typed letter by letter: the warning follows the directory.
  editor.SetDirectory("Else");
  // "Else" is a prefix of an existing folder but no folder itself. While it is typed the warning
  // must stay, and it goes once the name is complete.
  EXPECT_TRUE(editor.Warning());
  editor.SetDirectory("Elsewhere");
  EXPECT_FALSE(editor.Warning());
  // The table found in the new folder replaces the 99.0 typed before: MakeTac with 100 gives 100 +
  // 12 + 0.5 = 112.5.
  EXPECT_EQ(editor.Pages().Loss(12), stored.Loss[12]);
  EXPECT_STREQ(Config().tacDatabaseDir, "Elsewhere");
  editor.Pages().SetLoss(12, 99.0);
  editor.SetDirectory("Nowhere");
  // A directory without a table does not empty the form. It goes back to the last table read, so
  // the second 99.0 is dropped here as well.
  EXPECT_EQ(editor.Pages().Loss(12), stored.Loss[12]) << "the values of the last table read";
  // Closed without OK: the table is as it was, the setting keeps the new directory.
  EXPECT_STREQ(Config().tacDatabaseDir, "Nowhere");
  // Ok was not called, so the table must be unchanged, though the directory went into the settings
  // as soon as it was typed.
  TacAttenuationEntry read{};
  ASSERT_TRUE(ReadDefaultAttenuation(read, {program_.string(), "Elsewhere", program_.string()}));
  EXPECT_TRUE(Same(read, stored));
}

TEST_F(EditorTest, DefaultC2kEditorReadsItsFieldsAtOk) {
  const C2kAttenuationEntry stored = MakeC2k("", 10);
  fs::create_directories(Tables());
  ASSERT_TRUE(WriteDefaultC2kAttenuation(stored, {program_.string(), "KnownTAC", program_.string()}));
  DefaultC2kEditor editor(Config(), "KnownTAC");
  editor.Open();
  EXPECT_FALSE(editor.Warning());
  // MakeC2k steps by two: 10 + 2 * 18 + 0.5 = 46.5, compared as the text the field shows.
  EXPECT_EQ(editor.ValueText(18), NumberFieldText(stored.Loss[18]));
  editor.SetValueText(18, "3.5");
  editor.SetValueText(19, "4.5x");
  EXPECT_TRUE(editor.FieldInvalid(19));
  // The bad field does not keep the form open: the operator is told once, the good value 3.5 is
  // written and field 19 keeps its 48.5.
  EXPECT_EQ(editor.Ok(), EditorEnd::Ok);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter a number."});
  C2kAttenuationEntry read{};
  ASSERT_TRUE(ReadDefaultC2kAttenuation(read, {program_.string(), "KnownTAC", program_.string()}));
  EXPECT_EQ(read.Loss[18], 3.5);
  EXPECT_EQ(read.Loss[19], stored.Loss[19]) << "a field without a number keeps its value";
  // The control ids do not follow the loss index one by one: loss 18 has 1230, loss 19 has 1233.
  // Code must ask C2kFieldId and not add the index to a base.
  EXPECT_EQ(dlgid::C2kFieldId(18), 1230);
  EXPECT_EQ(dlgid::C2kFieldId(19), 1233);
}

// ===== The TAC database editor

class TacEditorTest : public EditorTest {
protected:
  void SetUp() override {
    // The base comes first, since it sets program_, from which Tables() is built.
    EditorTest::SetUp();
    // File order differs from the editor's order (type without regard to case, then TAC).
    WriteText(Tables() / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + TacLine("zeta", "300", 30) + "\r\n" +
                                             TacLine("Alpha", "20", 10) + "\r\n" + TacLine("alpha", "10", 20) + "\r\n" +
                                             TacLine("Alpha", "15", 40) + "\r\n");
  }
  // Goes through the entries in the editor's sorted order, so it can be compared with TypeItems()
  // line by line.
  std::vector<int32_t> Tacs(const TacDatabaseEditor& editor) const {
    std::vector<int32_t> tacs;
    for (const auto& e : editor.AllEntries().Entries()) tacs.push_back(e.TAC);
    return tacs;
  }
  // Reads the files anew at each call and returns the entries in file order, not in the editor's
  // order; indexes of the two must not be mixed.
  TacAttenuationList Stored() const {
    TacAttenuationList list;
    GetAttenuationList(list, {program_.string(), "KnownTAC", program_.string()});
    return list;
  }
};

TEST_F(TacEditorTest, PlainFormListsEveryTacByTypeAndTac) {
  // No TAC and no given entry leads to the plain form, in which the operator maintains the whole
  // database.
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  EXPECT_EQ(editor.GetForm(), TacDatabaseEditor::Form::Plain);
  // "alpha" and "Alpha" are one type for sorting, so the TAC decides among them: 10, 15, 20. The
  // spelling of each line is kept.
  EXPECT_EQ(editor.TypeItems(), std::vector<std::string>({"alpha", "Alpha", "Alpha", "zeta"}));
  EXPECT_EQ(Tacs(editor), std::vector<int32_t>({10, 15, 20, 300}));
  EXPECT_EQ(editor.TypeSelection(), 0);
  EXPECT_EQ(editor.Tac(), 10);
  EXPECT_EQ(editor.Counter(), "Entry 1/4");
  EXPECT_EQ(editor.TacLabel(), "TAC:");
  EXPECT_FALSE(editor.Warning());
  EXPECT_TRUE(editor.TacEnabled() && editor.NavigationShown() && editor.UpdateShown() && editor.DeleteShown());
  EXPECT_FALSE(editor.OkShown());
  EXPECT_EQ(editor.Fields().position, "P1");
  EXPECT_EQ(editor.Pictures().phone, (program_ / "Pics" / "pic.bmp").string());
  // The position picture is found by its name: the phone's picture name with "Pos_" in front, in
  // the same folder.
  EXPECT_EQ(editor.Pictures().position, (program_ / "Pics" / "Pos_pic.bmp").string());
  editor.SelectType(3);
  EXPECT_EQ(editor.Tac(), 300);
  // Entry 3 is zeta with TAC 300, the first line of the file; its losses start at 30, so loss 0 is
  // 30.5.
  EXPECT_EQ(editor.Pages().Loss(0), 30.5);
}

TEST_F(TacEditorTest, NextAndPreviousGoByPhoneType) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  editor.SelectType(1);  // Alpha 15
  // From TAC 15 the step passes over TAC 20, which has the same type, and goes to zeta. The arrows
  // move by type and not by entry.
  editor.Next();
  EXPECT_EQ(editor.Tac(), 300) << "first entry of the following type";
  editor.Next();
  EXPECT_EQ(editor.Tac(), 300) << "no type after the last";
  editor.Previous();
  // Backwards the step ends on the last entry of the type, TAC 20, and not on the 15 the test
  // started from.
  EXPECT_EQ(editor.Tac(), 20) << "last entry of the preceding type";
  editor.Previous();
  EXPECT_EQ(editor.Tac(), 20) << "nothing before the first type";
  // With a TAC that no entry has there is no place to step from, so the arrow leaves the typed
  // number alone.
  editor.SetTacText("4711");
  editor.Next();
  EXPECT_EQ(editor.Tac(), 4711) << "a TAC that is not stored";
}

TEST_F(TacEditorTest, UpdateOfANewTacNeedsAPhoneType) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  // Without a selection and without a typed name the new TAC has no phone type, so the update must
  // refuse before it touches the file.
  editor.SelectType(-1);
  editor.SetTacText("555");
  const std::string before = FileText("PATHLOSS.TXT");
  EXPECT_EQ(editor.Update(), EditorEnd::Stay);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please define a phone type first!"});
  EXPECT_EQ(FileText("PATHLOSS.TXT"), before);
  EXPECT_EQ(editor.Tac(), 555) << "nothing reloaded";

  editor.SetNewType("Beta");
  editor.Pages().SetLoss(12, 4.26);
  EXPECT_EQ(editor.Update(), EditorEnd::Stay);
  EXPECT_EQ(editor.NewType(), "");
  // The new line goes to the end of the file, after the others, while the list shows Beta between
  // Alpha and zeta. The nine characters are "Beta", a tab, "555" and a tab.
  EXPECT_EQ(FileLines("PATHLOSS.TXT").back().substr(0, 9), "Beta\t555\t") << "appended";
  EXPECT_EQ(editor.TypeItems()[static_cast<size_t>(editor.TypeSelection())], "Beta");
  EXPECT_EQ(editor.Tac(), 555);
  // 4.26 was typed, and the form shows 4.3, because the values are read back from the file after
  // the update.
  EXPECT_EQ(editor.Pages().Loss(12), 4.3) << "the file keeps one decimal";
}

TEST_F(TacEditorTest, UpdateOfAStoredTacChecksTheName) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  const std::string before = FileText("PATHLOSS.TXT");
  editor.SelectType(3);  // zeta 300
  editor.SetNewType("Gamma");
  editor.Update();
  // The typed name is cleared first, so that the second attempt takes its type from the list
  // selection. Both ways of naming a type must meet the same check.
  editor.SetNewType("");
  editor.SelectType(0);  // alpha, then the TAC of zeta
  editor.SetTacText("300");
  editor.Update();
  // A TAC belongs to one phone type. Both attempts name zeta as the holder, and neither moves the
  // TAC to another type.
  EXPECT_EQ(Messages(), std::vector<std::string>(2, "The TAC is already defined for another phone name ('zeta')!"));
  EXPECT_EQ(FileText("PATHLOSS.TXT"), before);
  EXPECT_EQ(editor.Tac(), 300) << "the stored entry of the TAC is selected";
  EXPECT_EQ(editor.TypeItems()[static_cast<size_t>(editor.TypeSelection())], "zeta");
}

TEST_F(TacEditorTest, UpdateWithoutAChangeAsksNothing) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  editor.SelectType(3);
  // The file holds "pic.bmp". Names that differ in letter case alone count as equal, so the update
  // neither asks nor writes.
  editor.SetPicture("PIC.BMP");  // letter case alone is no change
  const std::string before = FileText("PATHLOSS.TXT");
  EXPECT_EQ(editor.Update(), EditorEnd::Stay);
  EXPECT_TRUE(dialogs_.Log().empty());
  EXPECT_EQ(FileText("PATHLOSS.TXT"), before);
}

TEST_F(TacEditorTest, AChangedTypeWithSeveralTacsAsksForWhichOnes) {
  const struct {
    int answer;
    // The losses before the answer are 32.5 for TAC 10, 52.5 for 15, 22.5 for 20 and 42.5 for
    // zeta's 300. Each line's own start value plus 12.5 gives them, so a wrongly changed entry
    // shows at once.
    std::map<int32_t, double> gsm900Mid;  // Loss[12] after the answer, by TAC
  } rows[] = {
      {dlgid::IDC_SAVE_ALL_TACS, {{10, 8.5}, {15, 8.5}, {20, 8.5}, {300, 42.5}}},
      {dlgid::IDC_SAVE_THIS_TAC, {{10, 32.5}, {15, 8.5}, {20, 22.5}, {300, 42.5}}},
      {kav::IDCANCEL, {{10, 32.5}, {15, 52.5}, {20, 22.5}, {300, 42.5}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer);
    // Run again in each round to write the table anew: an earlier answer has changed the file, and
    // each answer must start from the same entries.
    SetUp();
    TacDatabaseEditor editor(Config(), TacRequest());
    editor.Open();
    editor.SelectType(1);  // Alpha 15
    editor.Pages().SetLoss(12, 8.5);
    editor.SetHandling(false);
    // Queued before Update, which opens the question while it runs.
    Answer(r.answer);
    editor.Update();
    EXPECT_EQ(Dialogs(), std::vector<std::string>{"Multiple TAC"});
    dialogs_.ClearLog();
    const TacAttenuationList stored = Stored();
    for (const auto& e : stored.Entries()) EXPECT_EQ(e.Loss[12], r.gsm900Mid.at(e.TAC)) << e.TAC;
    if (r.answer == dlgid::IDC_SAVE_ALL_TACS) {
      // Saving for every TAC of the type takes over the handling mark too, not just the changed
      // loss. TAC 300 is another type and is left out.
      for (const auto& e : stored.Entries())
        if (e.TAC != 300) {
          EXPECT_EQ(e.RequiresHandling, 0) << e.TAC;
        }
      EXPECT_TRUE(fs::exists(Tables() / "PATHLOSS.BAK"));
    }
    // The form is loaded again after each answer. After Cancel it shows the stored 52.5 once more
    // and not the typed 8.5.
    EXPECT_EQ(editor.Tac(), 15) << "the stored values come back into the form";
    EXPECT_EQ(editor.Pages().Loss(12), r.gsm900Mid.at(15));
  }
}

TEST_F(TacEditorTest, AChangedTypeWithOneTacAsksChangeValues) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  editor.SelectType(3);
  editor.SetPosition("Corner");
  // zeta has a single TAC, so there is no choice between TACs to offer and the simpler question is
  // asked.
  Answer(kav::IDOK);
  editor.Update();
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"Change Values"});
  const TacAttenuationList stored = Stored();
  EXPECT_STREQ(stored.GetAt(FindTac(stored, 300)).Position, "Corner");
  // Still four entries: the stored one was replaced, not added a second time.
  EXPECT_EQ(stored.GetCount(), 4);
}

// A picture name is stored as typed; a folder below the picture folder is shown, a name that
// would leave it never is.
TEST_F(TacEditorTest, AnyPictureNameIsStoredAndOnlyOneInsideItsFolderIsShown) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  editor.SelectType(3);
  editor.SetPicture("../secret.bmp");
  // The step to the parent folder leaves the picture folder, so both paths stay empty. The name is
  // data and is stored as typed; only the display is held back.
  EXPECT_TRUE(editor.Pictures().phone.empty()) << "not shown";
  EXPECT_TRUE(editor.Pictures().position.empty());
  Answer(kav::IDOK);
  EXPECT_EQ(editor.Update(), EditorEnd::Stay);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"Change Values"});
  EXPECT_STREQ(Stored().GetAt(FindTac(Stored(), 300)).Picturefile, "../secret.bmp");
  const std::string folder = (program_ / "Pics").string();
  const struct {
    const char* name;
    std::string phone, position;
  } cases[] = {
      {"a/b.bmp", folder + "/a/b.bmp", folder + "/a/Pos_b.bmp"},
      {"a\\b.bmp", folder + "/a/b.bmp", folder + "/a/Pos_b.bmp"},
      {"..bmp", folder + "/..bmp", folder + "/Pos_..bmp"},
      {"C:\\x.bmp", "", ""},
  };
  int32_t tac = 777;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is typed again in each round, since an update empties the field for a new type.
    editor.SetNewType("X");
    // Each round takes a new TAC, from 778 on, so the update appends an entry and asks no
    // question.
    editor.SetTacText(std::to_string(++tac));
    editor.SetPicture(c.name);
    EXPECT_EQ(editor.Pictures().phone, c.phone);
    EXPECT_EQ(editor.Pictures().position, c.position);
    EXPECT_EQ(editor.Update(), EditorEnd::Stay);
    EXPECT_STREQ(Stored().GetAt(FindTac(Stored(), tac)).Picturefile, c.name);
  }
  EXPECT_TRUE(Messages().empty());
}

// Updating or deleting one phone writes back every other as it was read: picture names with a
// folder or two dots, and the lines that could not be read, from the second file too.
TEST_F(TacEditorTest, UpdateAndDeleteKeepEveryOtherPhoneAndLine) {
  // "n/a" is no number, so the line cannot become an entry. It is the fourth line of the file,
  // with the heading counted as the first.
  const std::string naLine = TacLine("Unread", "n/a");
  WriteText(Tables() / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + TacLine("zeta", "300", 30) + "\r\n" +
                                           TacLine("B", "20", 10, "\tP\tphones\\b.bmp\tno\t60") + "\r\n" +
                                           naLine + "\r\n" + TacLine("Nokia", "15", 40, "\tP\tNokia..v2.bmp\tyes\t60") + "\r\n");
  WriteText(Tables() / "PATHLOSS._XT", TacLine("Second", "40", 50) + "\r\n" + "Second unread\t41\tn/a\r\n");
  WriteText(program_ / "Pics" / "phones" / "b.bmp", "BM");
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  // Told once, at opening, which line of which file could not be read.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find((Tables() / "PATHLOSS.TXT").string() + ", line 4"), std::string::npos) << Messages()[0];
  EXPECT_NE(Messages()[0].find((Tables() / "PATHLOSS._XT").string() + ", line 2"), std::string::npos) << Messages()[0];
  ASSERT_EQ(editor.TypeItems(), (std::vector<std::string>{"B", "Nokia", "Second", "zeta"}));
  editor.SelectType(0);
  EXPECT_EQ(editor.Pictures().phone, (program_ / "Pics" / "phones" / "b.bmp").string());
  dialogs_.ClearLog();

  // Second (from the second file) is deleted: it does not come back, and nothing else goes.
  editor.SelectType(2);
  editor.DeleteEntry();
  EXPECT_TRUE(Messages().empty());
  // The rewrite puts the entries and unread lines of both files into the first and removes the
  // second. If the second stayed, the deleted phone would be read from it again.
  EXPECT_FALSE(fs::exists(Tables() / "PATHLOSS._XT"));
  EXPECT_EQ(editor.TypeItems(), (std::vector<std::string>{"B", "Nokia", "zeta"}));
  const std::vector<std::string> lines = FileLines("PATHLOSS.TXT");
  // Heading, B, Nokia, zeta, then the two unread lines. Readable entries come first in sorted
  // order and unread lines follow at the end, as they were.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[1].find("\tphones\\b.bmp\t"), std::string::npos);
  EXPECT_NE(lines[2].find("\tNokia..v2.bmp\t"), std::string::npos);
  EXPECT_EQ(lines[4], naLine);
  EXPECT_EQ(lines[5], "Second unread\t41\tn/a");

  // An update of zeta keeps them all again.
  editor.SelectType(2);
  editor.SetPosition("Moved");
  Answer(kav::IDOK);
  editor.Update();
  EXPECT_TRUE(Messages().empty());
  const std::vector<std::string> after = FileLines("PATHLOSS.TXT");
  ASSERT_EQ(after.size(), 6u);
  EXPECT_EQ(after[1], lines[1]);
  EXPECT_EQ(after[2], lines[2]);
  EXPECT_NE(after[3].find("\tMoved\t"), std::string::npos);
  EXPECT_EQ(after[4], naLine);
  EXPECT_EQ(after[5], "Second unread\t41\tn/a");
}

TEST_F(TacEditorTest, AFailedRewriteSaysSoAndKeepsTheDatabase) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  editor.SelectType(3);
  editor.SetPosition("Moved");
  const std::string before = FileText("PATHLOSS.TXT");
  // A folder where the backup belongs: the backup, and so the rewrite, cannot be made (also as root).
  WriteText(Tables() / "PATHLOSS.BAK" / "keep", "x");
  Answer(kav::IDOK);
  editor.Update();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("could not be written"), std::string::npos) << Messages()[0];
  EXPECT_EQ(FileText("PATHLOSS.TXT"), before);
  // The typed "Moved" is not kept in the form, so the operator does not take a value for stored
  // that the file does not have.
  EXPECT_EQ(editor.Fields().position, "P1") << "the reload shows what the file holds";
}

TEST_F(TacEditorTest, DeleteRewritesWithoutAQuestion) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  editor.SelectType(3);
  editor.DeleteEntry();
  // Deleting neither asks nor tells; a caller that wants a question must ask it before.
  EXPECT_TRUE(dialogs_.Log().empty());
  EXPECT_EQ(editor.TypeItems(), std::vector<std::string>({"alpha", "Alpha", "Alpha"}));
  EXPECT_EQ(editor.TypeSelection(), 0);
  EXPECT_EQ(Stored().GetCount(), 3);
}

TEST_F(TacEditorTest, DirectoriesGoToTheSettingsAtOnce) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  // A folder that does not exist yet, as it appears while the longer name is being typed.
  editor.SetDatabaseDir("Known");
  EXPECT_TRUE(editor.Warning());
  EXPECT_TRUE(editor.TypeItems().empty());
  EXPECT_EQ(editor.Counter(), "Entry 0/0");
  EXPECT_EQ(editor.Tac(), 0) << "form cleared";
  // The setting changes with the field, without OK or Update, also when the folder holds no
  // database.
  EXPECT_STREQ(Config().tacDatabaseDir, "Known");
  editor.FolderChosen(true, (program_ / "KnownTAC").string());
  // The chosen absolute path lies below the program folder and comes back as the relative name, by
  // the same rule as FolderFieldText.
  EXPECT_EQ(editor.DatabaseDir(), "KnownTAC");
  EXPECT_FALSE(editor.Warning());
  editor.FolderChosen(false, std::nullopt);  // cancelled: stored all the same
  editor.SetBitmapDir("/pictures");
  EXPECT_STREQ(Config().tacBitmapDir, "/pictures");
  EXPECT_EQ(editor.PictureFolder(), "/pictures");
}

TEST_F(TacEditorTest, PictureBrowserOffersThePhonePicturesOnly) {
  for (const char* name : {"phone1.bmp", "Pos_phone1.bmp", "notes.txt"}) WriteText(program_ / "Pics" / name, "BM");
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  std::vector<std::string> offered;
  // The lambda runs inside BrowsePicture and fills `offered` by reference: it notes the list,
  // selects the first line and closes the dialog.
  dialogs_.QueueDialog([&offered](kav::dlg::DialogSession& s) {
    for (const auto& c : s.Model().Find(1240)->choices) offered.push_back(c.text);
    s.Select(1240, 0);
    s.Click(1191);
    return s.Result();
  });
  editor.BrowsePicture();
  // The text file is left out, and so is the "Pos_" picture, which belongs to phone1.bmp and is
  // found through it.
  EXPECT_EQ(offered, std::vector<std::string>{"PHONE1.BMP"});
  EXPECT_EQ(editor.Fields().picture, "PHONE1.BMP");
  // The list gives the name in capitals while the disk has small letters. The lookup must ignore
  // letter case, as the file system here does not.
  EXPECT_EQ(editor.Pictures().phone, (program_ / "Pics" / "phone1.bmp").string()) << "found in any letter case";
  EXPECT_EQ(editor.Pictures().position, (program_ / "Pics" / "Pos_phone1.bmp").string());
}

TEST_F(TacEditorTest, NewPhoneFormOffersEachTypeOnceAndAppendsUnderTheGivenTac) {
  // A TAC without a given entry opens the form a run uses for a missing phone: the TAC is fixed
  // and the form ends with Ok.
  TacDatabaseEditor editor(Config(), TacRequest(4242));
  editor.Open();
  EXPECT_EQ(editor.GetForm(), TacDatabaseEditor::Form::NewPhone);
  EXPECT_EQ(editor.TypeItems(), std::vector<std::string>({"alpha", "zeta"}));
  EXPECT_EQ(editor.TypeSelection(), 0);
  EXPECT_EQ(editor.TacLabel(), "Found TAC:");
  EXPECT_EQ(editor.Tac(), 4242);
  // TAC 10 is the smallest of the type; its line starts at 20, so loss 0 is 20.5. TAC 20 comes
  // earlier in the file but does not count.
  EXPECT_EQ(editor.Pages().Loss(0), 20.5) << "the values of alpha's smallest TAC";
  EXPECT_TRUE(editor.OkShown());
  EXPECT_FALSE(editor.UpdateShown() || editor.DeleteShown() || editor.TacEnabled() || editor.NavigationShown());
  editor.SelectType(1);
  // Selecting a type fills in values only. The TAC must stay the one the run found, unlike in the
  // plain form, where the selection brings its own TAC.
  EXPECT_EQ(editor.Tac(), 4242) << "the type's values for the new TAC";
  EXPECT_EQ(editor.Pages().Loss(0), 30.5);
  EXPECT_EQ(editor.Ok(), EditorEnd::Ok);
  EXPECT_EQ(editor.ResultEntry().TAC, 4242);
  EXPECT_STREQ(editor.ResultEntry().Mobiletype, "zeta");
  const TacAttenuationList stored = Stored();
  // Four entries were stored, so the new one is the fifth, at index 4. It must equal the result
  // entry, which is what the run goes on with.
  ASSERT_EQ(stored.GetCount(), 5);
  EXPECT_TRUE(Same(stored.GetAt(4), editor.ResultEntry()));
}

TEST_F(TacEditorTest, NewPhoneFormWithoutANameEndsAsCancelled) {
  TacDatabaseEditor editor(Config(), TacRequest(4242));
  editor.Open();
  editor.SelectType(-1);
  const std::string before = FileText("PATHLOSS.TXT");
  // No type is selected or typed, so there is nothing to store: the form ends as cancelled,
  // without a message, and the lookup gets no entry.
  EXPECT_EQ(editor.Ok(), EditorEnd::Cancel);
  EXPECT_EQ(FileText("PATHLOSS.TXT"), before);
  EXPECT_TRUE(dialogs_.Log().empty());
  // A typed name joins that type without a check.
  editor.SetNewType("ZETA");
  EXPECT_FALSE(editor.TypeListEnabled());
  EXPECT_EQ(editor.Ok(), EditorEnd::Ok);
  // The typed spelling is kept, though "zeta" is stored in small letters; the type comparison
  // ignores letter case.
  EXPECT_STREQ(editor.ResultEntry().Mobiletype, "ZETA");
}

TEST_F(TacEditorTest, GivenEntryFormLaysTheGivenBandsOverTheStoredEntry) {
  TacAttenuationEntry given = MakeTac("ignored", 20, 500);
  // 1 << 2 is 4, the flag of GSM900. The given losses start at 500, far from the stored ones, so
  // each value shows where it came from.
  given.SelectedBands = 1 << 2;  // GSM900 only
  // The pointer to the given entry selects this form; without it the TAC of 20 would open the one
  // for a new phone.
  TacDatabaseEditor editor(Config(), TacRequest(20), &given);
  editor.Open();
  EXPECT_EQ(editor.GetForm(), TacDatabaseEditor::Form::GivenEntry);
  EXPECT_EQ(editor.TypeItems(), std::vector<std::string>({"alpha", "zeta"}));
  EXPECT_EQ(editor.TypeSelection(), 0);
  // The mask is the given entry's 4 and not a union with the 61 stored for TAC 20.
  EXPECT_EQ(editor.Pages().Mask(), 4);
  EXPECT_EQ(editor.Pages().Loss(12), 512.5) << "GSM900 from the given entry";
  // GSM1800 starts at index 16 and is not among the given bands, so the stored line counts: 10 +
  // 16 + 0.5 = 26.5.
  EXPECT_EQ(editor.Pages().Loss(16), 26.5) << "GSM1800 as stored for TAC 20";
  EXPECT_TRUE(editor.UpdateShown());
  EXPECT_FALSE(editor.OkShown() || editor.DeleteShown());
  Answer(kav::IDCANCEL);
  EXPECT_EQ(editor.Update(), EditorEnd::Ok) << "closes whatever the answer";
  // The list shows alpha once, but three TACs have this type, so the question for several TACs is
  // asked.
  EXPECT_EQ(Dialogs(), std::vector<std::string>{"Multiple TAC"});
}

TEST_F(TacEditorTest, GivenEntryFormWithAnUnknownTacNeedsAType) {
  TacAttenuationEntry given = MakeTac("ignored", 999, 500);
  TacDatabaseEditor editor(Config(), TacRequest(999), &given);
  editor.Open();
  // TAC 999 is not stored. The name "ignored" in the given entry does not select a type, and the
  // counter shows 0 of the two types.
  EXPECT_EQ(editor.TypeSelection(), -1);
  EXPECT_EQ(editor.Counter(), "Entry 0/2");
  // Closing after an update holds only once a type is known; without one the form stays open so
  // that the operator can name it.
  EXPECT_EQ(editor.Update(), EditorEnd::Stay);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please define a phone type first!"});
  editor.SetNewType("Fresh");
  EXPECT_EQ(editor.Update(), EditorEnd::Ok);
  EXPECT_GE(FindTac(Stored(), 999), 0);
}

TEST_F(TacEditorTest, ANumberFieldWithoutANumberIsReportedAndKeepsItsValue) {
  TacDatabaseEditor editor(Config(), TacRequest());
  editor.Open();
  editor.SelectType(3);
  editor.SetTacText("30x");
  EXPECT_TRUE(editor.Errors().Has(dlgid::IDC_TAC));
  // The bad text marks the field but does not reach the value: the TAC is still the stored 300,
  // not the 30 in front of the letter.
  EXPECT_EQ(editor.Tac(), 300);
  editor.Update();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter an integer."});
  EXPECT_TRUE(Dialogs().empty()) << "the stored TAC, unchanged: nothing to ask";
}

// ===== The shortcut database editors

class ShortcutEditorTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The file order is mid, Abc, zed, so the lists can be seen to sort. The losses start at 10,
    // 20 and 30 to tell the entries apart.
    WriteText(Tables() / "GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine() + "\r\n" + ShortcutLine("mid", 10) + "\r\n" +
                                                     ShortcutLine("Abc", 20) + "\r\n" + ShortcutLine("zed", 30) + "\r\n");
    WriteText(Tables() / "C2KPATHLOSS.TXT", C2kHeaderLine() + "\r\n" + C2kLine("mid", 10) + "\r\n");
    // Section 1 has one key equal to a stored shortcut, one that differs in letter case and one of
    // 45 characters, longer than the entry's field. Section 2 shows what a change of section does.
    WriteText(program_ / "Shortcut.ini", "[PHONELIST1]\r\nNEW1=SEQ1\r\nabc=SEQ2\r\nmid=SEQ3\r\n" + std::string(45, 'L') +
                                             "=SEQ4\r\n[PHONELIST2]\r\nTWO=SEQ5\r\n");
  }
  ShortcutEditorRequest Request(const std::string& shortcut = std::string()) const {
    return MakeShortcutEditorRequest(*app_.config, shortcut);
  }
  ShortcutAttenuationList Stored() const {
    ShortcutAttenuationList list;
    ReadShortcutDatabase(list, {program_.string(), "KnownTAC", program_.string()});
    return list;
  }
};

TEST_F(ShortcutEditorTest, ListsShowTheDatabaseAndTheKeysItLacks) {
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  EXPECT_EQ(editor.DefinedItems(), std::vector<std::string>({"Abc", "mid", "zed"}));
  // Of the four keys only "mid" is stored exactly so. The rest is offered in the order of the
  // file, not sorted.
  EXPECT_EQ(editor.UndefinedItems(), std::vector<std::string>({"NEW1", "abc", std::string(45, 'L')}))
      << "a key in other letter case is not the stored shortcut";
  EXPECT_EQ(editor.DefinedSelection(), 0);
  EXPECT_EQ(editor.CurrentShortcut(), "Abc");
  EXPECT_EQ(editor.Counter(), "Entry 1/3");
  editor.SelectUndefined(0);
  // The two lists share one selection: choosing in one clears the other, so the current shortcut
  // is never in doubt.
  EXPECT_EQ(editor.DefinedSelection(), -1);
  EXPECT_EQ(editor.CurrentShortcut(), "NEW1");
  EXPECT_EQ(editor.GetValues().Mask(), 60);
  EXPECT_EQ(editor.GetValues().Loss(3), 0.0);
  EXPECT_TRUE(editor.Pictures().phone.empty());
  editor.SetSectionText("2");
  // This editor reads the keys again as soon as the section changes; the cdma2000 editor waits for
  // its next refresh.
  EXPECT_EQ(editor.UndefinedItems(), std::vector<std::string>{"TWO"});
  EXPECT_EQ(editor.CurrentShortcut(), "") << "no selection after the new section";
}

TEST_F(ShortcutEditorTest, UpdateAppendsAnUndefinedShortcutAndSelectsIt) {
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  editor.SelectUndefined(0);
  editor.GetValues().SetLoss(12, 3.5);
  EXPECT_EQ(editor.Update(), EditorEnd::Stay);
  EXPECT_EQ(FileLines("GSMWCDMAPATHLOSS.TXT").back().substr(0, 5), "NEW1\t") << "appended at the end";
  // Once stored, the key leaves the list of undefined shortcuts and appears, selected, among the
  // defined ones.
  EXPECT_EQ(editor.UndefinedItems(), std::vector<std::string>({"abc", std::string(45, 'L')}));
  ASSERT_GE(editor.DefinedSelection(), 0);
  EXPECT_EQ(editor.DefinedItems()[static_cast<size_t>(editor.DefinedSelection())], "NEW1");
  EXPECT_EQ(editor.GetValues().Loss(12), 3.5);
}

TEST_F(ShortcutEditorTest, UpdateOfADefinedShortcutAsksOnlyWhenSomethingChanged) {
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  const std::string before = FileText("GSMWCDMAPATHLOSS.TXT");
  editor.Update();
  EXPECT_TRUE(dialogs_.Log().empty());
  EXPECT_EQ(FileText("GSMWCDMAPATHLOSS.TXT"), before);

  // The stored lines say "no", so this is a real change and the question comes.
  editor.SetHandling(true);
  Answer(kav::IDCANCEL);
  editor.Update();
  EXPECT_EQ(FileText("GSMWCDMAPATHLOSS.TXT"), before);
  EXPECT_FALSE(editor.Fields().handling) << "the stored values come back";

  // Index 2 is zed in the sorted list. The reload after the cancelled question has dropped the
  // earlier change, so this update carries the new band alone.
  editor.SelectDefined(2);
  editor.GetValues().SelectPage(1);
  editor.GetValues().SetRowCheck(0, true);  // GSM400
  Answer(kav::IDOK);
  editor.Update();
  EXPECT_EQ(Dialogs(), std::vector<std::string>(2, "Change Values"));
  // Rewritten sorted by shortcut without regard to case.
  const std::vector<std::string> lines = FileLines("GSMWCDMAPATHLOSS.TXT");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(0, 4), "Abc\t");
  EXPECT_EQ(lines[3].substr(0, 4), "zed\t");
  // The lines of ShortcutLine hold mask 12 (GSM900 and GSM1800); GSM400 is flag 0, so the result
  // is 13.
  EXPECT_EQ(Stored().GetAt(2).SelectedBands, 12 | 1);
  EXPECT_EQ(editor.DefinedSelection(), 2);
}

TEST_F(ShortcutEditorTest, UpdateWithoutAShortcutNeedsOne) {
  // An empty table and an empty ini leave both lists without a line, so there is no shortcut that
  // Update could store.
  WriteText(Tables() / "GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine() + "\r\n");
  WriteText(program_ / "Shortcut.ini", "");
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  EXPECT_TRUE(editor.DefinedItems().empty() && editor.UndefinedItems().empty());
  EXPECT_EQ(editor.GetValues().Mask(), 60);
  editor.Update();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please define a phone type first!"});
}

TEST_F(ShortcutEditorTest, ALongKeyIsStoredByWhatTheFieldHoldsAndFoundAgain) {
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  // Index 2 is the key of 45 letters, after NEW1 and abc.
  editor.SelectUndefined(2);
  editor.Update();
  // The entry's field holds 39 characters and the terminator. The search with the full key must
  // find the shortened name, or the phone would be missing in each run and appended again.
  EXPECT_EQ(Stored().GetAt(FindShortcut(Stored(), std::string(45, 'L'))).Shortcut, std::string(39, 'L'));
  EXPECT_EQ(editor.UndefinedItems(), std::vector<std::string>({"NEW1", "abc"})) << "the run finds the phone now";
  ASSERT_GE(editor.DefinedSelection(), 0);
  // A second update changes that entry instead of adding one nobody could reach.
  editor.SetPosition("Again");
  Answer(kav::IDOK);
  editor.Update();
  // Three entries from the table and one for the long key: the second update replaced the entry it
  // found.
  EXPECT_EQ(Stored().GetCount(), 4);
}

TEST_F(ShortcutEditorTest, DeleteAndTheArrows) {
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  editor.Previous();
  EXPECT_EQ(editor.DefinedSelection(), 0);
  // Three steps from index 0 in a list of three: the last one has nowhere to go and stays on index
  // 2.
  editor.Next();
  editor.Next();
  editor.Next();
  EXPECT_EQ(editor.DefinedSelection(), 2);
  // This clears the selection among the defined shortcuts, which is the case the next step starts
  // from.
  editor.SelectUndefined(1);
  editor.Next();
  EXPECT_EQ(editor.DefinedSelection(), 0) << "from no selection to the first";
  EXPECT_EQ(editor.UndefinedSelection(), -1);
  editor.SelectDefined(1);
  editor.DeleteEntry();
  EXPECT_TRUE(dialogs_.Log().empty());
  EXPECT_EQ(editor.DefinedItems(), std::vector<std::string>({"Abc", "zed"}));
  EXPECT_EQ(editor.DefinedSelection(), 0);
  // A deleted shortcut that the ini still names becomes undefined again and takes its place in the
  // order of the file.
  EXPECT_EQ(editor.UndefinedItems(), std::vector<std::string>({"NEW1", "abc", "mid", std::string(45, 'L')}));
}

TEST_F(ShortcutEditorTest, NewPhoneFormAppendsTheGivenShortcutEvenWhenStored) {
  for (const std::string& shortcut : {std::string("mid"), std::string()}) {
    SCOPED_TRACE(shortcut);
    // The last argument opens the form for a phone missing in a run: the shortcut is fixed and the
    // lists are disabled.
    GsmWcdmaShortcutEditor editor(Config(), Request(shortcut), true);
    editor.Open();
    EXPECT_FALSE(editor.ListsEnabled());
    EXPECT_TRUE(editor.ImportEnabled());
    EXPECT_EQ(editor.DefinedSelection(), -1);
    EXPECT_EQ(editor.CurrentShortcut(), shortcut);
    // In this form the confirm key ends as cancelled and Update does nothing, so Ok is the one
    // step here that appends.
    EXPECT_EQ(editor.ConfirmKey(), EditorEnd::Cancel);
    EXPECT_EQ(editor.Update(), EditorEnd::Stay);
    // Counted after Update and inside the loop, as the first round leaves its own appended line in
    // the file.
    const size_t lines = FileLines("GSMWCDMAPATHLOSS.TXT").size();
    EXPECT_EQ(editor.Ok(), EditorEnd::Ok);
    EXPECT_EQ(FileLines("GSMWCDMAPATHLOSS.TXT").size(), lines + 1);
    EXPECT_EQ(FileLines("GSMWCDMAPATHLOSS.TXT").back().substr(0, shortcut.size() + 1), shortcut + "\t");
    EXPECT_STREQ(editor.ResultEntry().Shortcut, shortcut.c_str());
  }
}

// A shortcut the run gave reaches the phone with the values the operator typed: one with a
// comma is stored (read back with '.', and found again so); one no line can hold is not stored,
// and the operator is told that the run goes on with the values all the same.
TEST_F(ShortcutEditorTest, NewPhoneFormGivesTheRunItsValuesWhateverTheGivenShortcut) {
  const std::string notKept = "The run goes on with the values entered for this phone; the database does not keep them.";
  const struct {
    std::string shortcut;
    bool stored;
  } cases[] = {{"A,B", true}, {"Shortcut", false}, {"Shortcut,2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortcut);
    dialogs_.ClearLog();
    const std::string before = FileText("GSMWCDMAPATHLOSS.TXT");
    GsmWcdmaShortcutEditor editor(Config(), Request(c.shortcut), true);
    editor.Open();
    EXPECT_EQ(editor.CurrentShortcut(), c.shortcut);
    editor.GetValues().SetLoss(12, 7.5);
    EXPECT_EQ(editor.Ok(), EditorEnd::Ok);
    // The result keeps the comma as the run gave it, though the table reads it back with a point.
    EXPECT_STREQ(editor.ResultEntry().Shortcut, c.shortcut.c_str());
    EXPECT_EQ(editor.ResultEntry().Loss[12], 7.5);
    if (c.stored) {
      EXPECT_TRUE(Messages().empty());
      const ShortcutAttenuationList stored = Stored();
      // The search takes the comma form and finds the entry stored with a point; both must be
      // brought to one form, or the next run would ask for the phone again.
      const int found = FindShortcut(stored, c.shortcut);
      ASSERT_GE(found, 0) << "the next run finds the phone";
      EXPECT_EQ(stored.GetAt(found).Loss[12], 7.5);
    } else {
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0], "The path-loss entry 'Shortcut' cannot be stored: its name is the heading of the table's "
                               "first column.\n" + notKept);
      // The refused entry must not change the table at all, but Ok has still ended with Ok and the
      // values are in the result.
      EXPECT_EQ(FileText("GSMWCDMAPATHLOSS.TXT"), before);
    }
  }
  // The cdma2000 editor alike.
  dialogs_.ClearLog();
  C2kShortcutEditor c2k(Config(), Request("Shortcut"), true);
  c2k.Open();
  EXPECT_EQ(c2k.Ok(), EditorEnd::Ok);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(notKept), std::string::npos);
  C2kShortcutEditor comma(Config(), Request("C,1"), true);
  comma.Open();
  EXPECT_EQ(comma.Ok(), EditorEnd::Ok);
  C2kAttenuationList c2kStored;
  ReadC2kDatabase(c2kStored, {program_.string(), "KnownTAC", program_.string()});
  EXPECT_GE(FindShortcut(c2kStored, "C,1"), 0);
  // What the operator typed can be mended: a comma in the position keeps the form open.
  dialogs_.ClearLog();
  GsmWcdmaShortcutEditor typed(Config(), Request("Q"), true);
  typed.Open();
  typed.SetPosition("1,5");
  // The shortcut comes from the run and the operator cannot change it here, so Ok goes on without
  // storing. The position is typed in this form, so it waits for a correction instead.
  EXPECT_EQ(typed.Ok(), EditorEnd::Stay);
  EXPECT_EQ(Messages().size(), 1u);
}

// A defined shortcut with a comma from Shortcut.ini is the stored one: not offered as undefined.
TEST_F(ShortcutEditorTest, ShortcutsOfTheIniWithACommaAreFoundAsStored) {
  WriteText(program_ / "Shortcut.ini", "[PHONELIST1]\r\nX,1=SEQ1\r\n");
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  ASSERT_EQ(editor.UndefinedItems(), std::vector<std::string>{"X,1"});
  editor.SelectUndefined(0);
  // Stored as "X.1", the entry matches the ini key "X,1" after the refresh, and the key is no
  // longer offered.
  EXPECT_EQ(editor.Update(), EditorEnd::Stay);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(editor.UndefinedItems().empty());
  ASSERT_GE(editor.DefinedSelection(), 0);
  EXPECT_EQ(editor.DefinedItems()[static_cast<size_t>(editor.DefinedSelection())], "X.1");
}

TEST_F(ShortcutEditorTest, TheEditorsTellTheLinesTheyCannotReadAndKeepThem) {
  // 40 numbers, "n/a" and 39 more make the full 80 loss columns. The line has the right length,
  // and it is the one value without a number that makes it unreadable.
  const std::string unread = "Broken" + Losses(40) + "\tn/a" + Losses(39) + "\tP\tp.bmp\tno\t60";
  WriteText(Tables() / "GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine() + "\r\n" + ShortcutLine("mid", 10) + "\r\n" + unread +
                                                   "\r\n" + ShortcutLine("zed", 30) + "\r\n");
  // The first entry line has far too few columns, which is the other way a line can fail.
  WriteText(Tables() / "C2KPATHLOSS.TXT", C2kHeaderLine() + "\r\n" + "cut\t1.5\r\n" + C2kLine("mid", 10) + "\r\n");
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    dialogs_.ClearLog();
    GsmWcdmaShortcutEditor editor(Config(), Request(), false);
    editor.Open();
    ASSERT_EQ(Messages().size(), 1u);
    const std::string where = (Tables() / "GSMWCDMAPATHLOSS.TXT").string() + (language == kav::LangGerman ? ", Zeile 3" : ", line 3");
    EXPECT_NE(Messages()[0].find(where), std::string::npos) << Messages()[0];
    C2kShortcutEditor c2k(Config(), Request(), false);
    c2k.Open();
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_NE(Messages()[1].find((Tables() / "C2KPATHLOSS.TXT").string()), std::string::npos);
  }
  kav::SetLanguage(kav::LangEnglish);
  dialogs_.ClearLog();
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  editor.SelectDefined(1);  // zed
  editor.DeleteEntry();
  // The deleted zed is gone, and the unread line has moved behind the readable entries without a
  // change to its text.
  EXPECT_EQ(FileLines("GSMWCDMAPATHLOSS.TXT"), (std::vector<std::string>{ShortcutHeaderLine(), FormatShortcutEntryLine(
                                                                             Stored().GetAt(0), '.'), unread}));
  EXPECT_EQ(editor.DefinedItems(), std::vector<std::string>{"mid"});
  EXPECT_EQ(Messages().size(), 1u) << "told at opening only";
}

TEST_F(ShortcutEditorTest, ImportTakesATacPhoneTypesValuesButNotItsKey) {
  TacAttenuationEntry tac = MakeTac("Phone", 35, 70);
  // 7 is 1 + 2 + 4: GSM400, GSM850 and GSM900. It differs from the 60 of a new shortcut, so the
  // mask is seen to come from the import.
  tac.SelectedBands = 7;
  GsmWcdmaShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  editor.SelectUndefined(0);
  std::string askedDir;
  // Stands in for the dialog that lists the TAC phones. It notes the directory it was given and
  // returns true, as if a phone had been chosen.
  editor.chooseTacPhone = [&](const std::string&, const std::string& databaseDir, TacAttenuationEntry& chosen) {
    askedDir = databaseDir;
    chosen = tac;
    return true;
  };
  editor.ImportValues();
  EXPECT_EQ(askedDir, "KnownTAC");
  // The import fills the form, but the key stays the selected shortcut: neither the TAC nor the
  // type name of the source is taken over.
  EXPECT_EQ(editor.CurrentShortcut(), "NEW1");
  EXPECT_EQ(editor.UndefinedSelection(), 0);
  EXPECT_EQ(editor.GetValues().Mask(), 7);
  // 70 + 79 + 0.5 = 149.5, the last loss, so the copy covers the whole range.
  EXPECT_EQ(editor.GetValues().Loss(79), tac.Loss[79]);
  EXPECT_EQ(editor.Fields().position, "Left 2.5");
  EXPECT_TRUE(editor.Fields().handling);
  EXPECT_EQ(Stored().GetCount(), 3) << "nothing written";
  // With no shortcut selected there is no entry the imported values could belong to.
  editor.SelectDefined(-1);
  EXPECT_FALSE(editor.ImportEnabled());
}

TEST_F(ShortcutEditorTest, C2kEditorKeepsItsSectionUntilTheNextRefresh) {
  C2kShortcutEditor editor(Config(), Request(), false);
  editor.Open();
  EXPECT_EQ(editor.DefinedItems(), std::vector<std::string>{"mid"});
  EXPECT_EQ(editor.UndefinedItems(), std::vector<std::string>({"NEW1", "abc", std::string(45, 'L')}));
  // C2kLine steps by one: 10 + 18 + 0.5 = 28.5.
  EXPECT_EQ(editor.GetValues().Loss(18), 28.5);
  editor.SetSectionText("2");
  EXPECT_EQ(editor.UndefinedItems().size(), 3u) << "no action on the section field";
  editor.SelectDefined(0);
  editor.GetValues().SetLoss(18, 3.5);
  editor.GetValues().SetLoss(19, 4.5);
  Answer(kav::IDOK);
  editor.Update();
  // The update reads the lists again and now uses section 2, although the number was typed before
  // the change of values.
  EXPECT_EQ(editor.UndefinedItems(), std::vector<std::string>{"TWO"});
  C2kAttenuationList stored;
  ReadC2kDatabase(stored, {program_.string(), "KnownTAC", program_.string()});
  EXPECT_EQ(stored.GetAt(0).Loss[18], 3.5);
  EXPECT_EQ(stored.GetAt(0).Loss[19], 4.5);
  EXPECT_EQ(editor.Section(), 2);
}

// ===== Copy from the TAC database

TEST_F(EditorTest, TacPhoneChoiceListsEachTypeOnceInFileOrder) {
  // The picture of Zeta is named here so that its path can be told from the default "pic.bmp" of
  // the other lines.
  WriteText(Tables() / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + TacLine("Zeta", "30", 30, "\tP\tz.bmp\tno\t60") + "\r\n" +
                                           TacLine("alpha", "20", 10) + "\r\n" + TacLine("ALPHA", "10", 20) + "\r\n");
  WriteText(Tables() / "PATHLOSS._XT", TacLine("New", "40", 40) + "\r\n" + TacLine("zeta", "50", 50) + "\r\n");
  TacPhoneChoice choice(program_.string(), "KnownTAC");
  choice.Open();
  // A type that differs in letter case alone is listed once, in the spelling met first: ALPHA
  // joins alpha, and zeta of the second file joins Zeta. Nothing is sorted.
  EXPECT_EQ(choice.Items(), std::vector<std::string>({"Zeta", "alpha", "New"}));
  TacAttenuationEntry chosen{};
  ASSERT_TRUE(choice.Choose(1, chosen));
  // alpha has TAC 20 first and TAC 10 later. File order decides here, while the form for a new
  // phone takes the smallest TAC.
  EXPECT_EQ(chosen.TAC, 20) << "the first entry of the type in the files";
  EXPECT_FALSE(choice.Choose(-1, chosen));
  // This dialog looks in the database folder and not in the picture folder of the settings.
  EXPECT_EQ(choice.PicturePath(0), (Tables() / "z.bmp").string()) << "in the database folder";
  EXPECT_EQ(choice.PicturePath(3), "");
}

// ===== The selection at Start

TEST_F(EditorTest, ShortcutChoiceShowsThePictureOfTheSelectedPhone) {
  // "abc" is in both databases with different pictures, which shows the order of the search; the
  // picture of "bad" would leave the folder.
  WriteText(Tables() / "C2KPATHLOSS.TXT", C2kLine("abc", 1, "\tP\tc2k.bmp\tno") + "\r\n" + C2kLine("bad", 1, "\tP\t../x.bmp\tno") + "\r\n");
  WriteText(Tables() / "GSMWCDMAPATHLOSS.TXT", ShortcutLine("ABC", 1) + "\r\n" + ShortcutLine("gsm", 1) + "\r\n");
  ShortcutChoice choice(program_.string(), "KnownTAC", {"gsm", "abc", "Bad", "none"}, 1, 1);
  choice.Open();
  // Sorted without regard to letter case. The indexes used below count in this order and not in
  // the one given to the constructor.
  EXPECT_EQ(choice.Lines(), std::vector<std::string>({"abc", "Bad", "gsm", "none"}));
  EXPECT_EQ(choice.Preselected(), 0);
  std::string path;
  EXPECT_EQ(choice.Picture(0, path), ShortcutChoice::PictureKind::File);
  EXPECT_EQ(path, (Tables() / "c2k.bmp").string()) << "cdma2000 first, no Pos_";
  EXPECT_EQ(choice.Picture(2, path), ShortcutChoice::PictureKind::File);
  // Index 2 is gsm, which only the GSM/WCDMA table has; its picture is the default of
  // ShortcutLine.
  EXPECT_EQ(path, (Tables() / "sc.bmp").string());
  EXPECT_EQ(choice.Picture(1, path), ShortcutChoice::PictureKind::Hidden) << "a name leaving its folder";
  // "none" is in neither database; the picture is hidden, as for a name that is refused and for no
  // selection.
  EXPECT_EQ(choice.Picture(3, path), ShortcutChoice::PictureKind::Hidden);
  EXPECT_EQ(choice.Picture(-1, path), ShortcutChoice::PictureKind::Hidden);
  EXPECT_EQ(choice.Result(-1), "");

  ShortcutChoice files(program_.string(), "KnownTAC", {"B.SEQ", "A.SEQ"}, 7, 0);
  files.Open();
  // There are two lines and the number given is 7, so no line is preselected.
  EXPECT_EQ(files.Preselected(), -1);
  EXPECT_EQ(files.Picture(0, path), ShortcutChoice::PictureKind::BuiltIn);
}

// ===== The menu commands

class ScriptedEditors : public PathLossEditorUi {
public:
  bool password = true;
  bool shortcutOk = true;
  int32_t newSection = 9;
  std::vector<std::string> calls;
  bool CheckPassword(CKavroApp&) override {
    calls.push_back("password");
    return password;
  }
  void RunTacDatabaseEditor(const TacEditorRequest& r) override {
    calls.push_back(kav::Format("tac %d %s %s", r.tac, r.databaseDir.c_str(), r.bitmapDir.c_str()));
  }
  bool RunShortcutDatabaseEditor(const ShortcutEditorRequest& r, int32_t& section) override {
    calls.push_back(kav::Format("shortcut %d [%s]", section, r.shortcut.c_str()));
    // Set also when the editor is about to report a cancel. That lets the test see that the
    // command takes the new section over only after OK.
    section = newSection;
    return shortcutOk;
  }
  bool RunC2kDatabaseEditor(const ShortcutEditorRequest& r, int32_t& section) override {
    calls.push_back(kav::Format("c2k %d [%s]", section, r.shortcut.c_str()));
    section = newSection;
    return shortcutOk;
  }
  void RunDefaultEditor(const std::string& d) override { calls.push_back("default " + d); }
  void RunDefaultC2kEditor(const std::string& d) override { calls.push_back("default c2k " + d); }
};

TEST_F(EditorTest, MenuCommandsOpenTheEditorOfTheModeAfterThePassword) {
  const struct {
    int32_t options;
    void (*command)(CKavroApp&, PathLossEditorUi&);
    bool password;
    bool ok;
    std::vector<std::string> calls;
    int32_t section;
  } rows[] = {
      {OptionAttenuationByTac, OnSpecificAttenuationGsmWcdma, true, true, {"password", "tac 0 KnownTAC Pics"}, 1},
      {OptionAttenuationByTac | OptionAttenuationByShortcut, OnSpecificAttenuationGsmWcdma, true, true,
       {"password", "tac 0 KnownTAC Pics"}, 1},
      {OptionAttenuationByTac, OnSpecificAttenuationGsmWcdma, false, true, {"password"}, 1},
      {OptionAttenuationByShortcut, OnSpecificAttenuationGsmWcdma, true, true, {"password", "shortcut 1 []"}, 9},
      {OptionAttenuationByShortcut, OnSpecificAttenuationGsmWcdma, true, false, {"password", "shortcut 1 []"}, 1},
      {OptionAttenuationByShortcut, OnSpecificAttenuationGsmWcdma, false, true, {"password"}, 1},
      {0, OnSpecificAttenuationGsmWcdma, true, true, {}, 1},
      {OptionAttenuationByShortcut, OnSpecificAttenuationC2k, true, true, {"password", "c2k 1 []"}, 9},
      {OptionAttenuationByShortcut, OnSpecificAttenuationC2k, true, false, {"password", "c2k 1 []"}, 1},
      {OptionAttenuationByTac, OnDefaultAttenuationGsmWcdma, true, true, {"password", "default KnownTAC"}, 1},
      {OptionAttenuationByShortcut, OnDefaultAttenuationC2k, true, true, {"password", "default c2k KnownTAC"}, 1},
      {OptionAttenuationByShortcut, OnDefaultAttenuationC2k, false, true, {"password"}, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(kav::Format("options %d, password %d, ok %d", r.options, r.password, r.ok));
    Config().options = r.options;
    // Set back in each round, because a row that ended with OK has left section 9 in the settings.
    Config().phoneListSection = 1;
    ScriptedEditors ui;
    ui.password = r.password;
    ui.shortcutOk = r.ok;
    r.command(app_, ui);
    // The whole list is compared, which also proves the order: the password comes first, and after
    // a refusal no editor call follows.
    EXPECT_EQ(ui.calls, r.calls);
    EXPECT_EQ(Config().phoneListSection, r.section);
  }
}

}  // namespace
