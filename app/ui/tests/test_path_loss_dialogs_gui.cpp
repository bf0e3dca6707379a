// Offscreen tests of the path-loss dialogs: placement, the selection at Start, the database and default editors from the menu and during a run.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../platform/qt/tests/QtTestSupport.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/RunControl.h"
#include "kav/attenuation/PathLossDialogsQt.h"
#include "kav/attenuation/PathLossEditors.h"
#include "kav/attenuation/PathLossFiles.h"
#include "kav/attenuation/PhoneLookup.h"
#include "ItemTestKit.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtText.h"
#include "kav/ui/MainFrame.h"
#include "kav/ui/SelectionDialogs.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::attenuation;

// A table line: name or shortcut, then `count` losses `first` + i + 0.5, then the ending.
std::string Line(const std::string& key, int count, double first, const std::string& ending) {
  std::string line = key;
  // Each value tells its row and its place: the row that starts at 10 holds 10.5 at index 0, 20.5
  // at index 10 and 89.5 at index 79. The tests lean on this when they look for a single loss.
  for (int i = 0; i < count; ++i) line += kav::Format("\t%3.1f", first + i + 0.5);
  return line + ending + "\r\n";
}

// Binary mode keeps the "\r\n" endings as given. The stream is a temporary, so the file is flushed
// and closed before the function returns and the code under test can read it at once.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Takes the file byte for byte, line endings included. A file that can't be opened gives an empty
// string, so a later search for a row fails instead of crashing.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The assertion leaves this helper only; a failed save marks the test as failed, but its body goes
// on.
void WriteBitmap(const fs::path& path, int width, int height) {
  fs::create_directories(path.parent_path());
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "BMP"));
}

// Finds a control by type and by its number, which is its object name in decimal. Hidden and
// nested controls are found too, so tests can check that one is invisible. A missing control is
// reported without ending the test, and the null pointer goes back to the caller.
template <class T>
T* Child(QWidget* dialog, int id) {
  T* child = dialog->findChild<T*>(QString::number(id));
  EXPECT_NE(child, nullptr) << "control " << id;
  return child;
}

// Acts on the next modal dialog, which must be `id`; `except` is a dialog open below it.
void WhenDialog(int id, std::function<void(QDialog*)> act, QWidget* except = nullptr) {
  // Call this before the statement that opens the dialog: that statement blocks until the dialog
  // closes, so the actions must already be waiting.
  kavtest::WhenModal<QDialog>(
      [id, act = std::move(act)](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), QString::number(id));
        act(dialog);
        // Ends a dialog that the actions left open, for example when a failed ASSERT returned
        // early from them. Without it the blocked caller would not come back.
        if (dialog->isVisible()) dialog->reject();
      },
      except);
}

// Selecting everything first makes the typed text replace the old one. The keys arrive one by one,
// so the dialog also sees each stage: "30x" passes through "3" and "30".
void Type(QWidget* dialog, int id, const QString& text) {
  auto* edit = Child<QLineEdit>(dialog, id);
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// Looks for the common button base class, so it serves push buttons and check boxes alike. On a
// disabled button, click() has no effect.
void Click(QWidget* dialog, int id) { Child<QAbstractButton>(dialog, id)->click(); }

// An operator's choice in a drop-down list.
void Choose(QWidget* dialog, int id, int index) {
  // Setting the index in code does not emit activated(), which Qt keeps for a user's choice. It is
  // emitted by hand so that handlers connected to it run as well.
  auto* combo = Child<QComboBox>(dialog, id);
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

QStringList Items(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// Gives each test its own temporary program folder with small loss tables, an application set up
// for it and a scripted dialog host. Dialogs built from Qt widgets are driven with WhenDialog,
// while questions and messages asked through the host are answered and logged by host_.
class PathLossDialogsGui : public testing::Test {
protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place with the name
    // it created.
    char pattern[] = "/tmp/kav_path_loss_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    kav::SetLanguage(kav::LangEnglish);
    kav::SetDialogHost(&host_);
    app_ = std::make_unique<CKavroApp>();
    ConfigRecord& c = *app_->config;
    c.programDir = dir_.string();
    c.demoMode = 1;
    kav::CopyText(c.tacDatabaseDir, sizeof c.tacDatabaseDir, "KnownTAC");
    kav::CopyText(c.tacBitmapDir, sizeof c.tacBitmapDir, "Pics");
    c.phoneListSection = 1;
    // zeta stands before alpha on purpose for the checks: a list in file order starts with zeta, a
    // sorted one with alpha. The losses run from 30.5 for zeta and from 10.5 for alpha.
    Write(Tables() / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + Line("zeta\t300", 80, 30, "\tSlot 3\tz.bmp\tno\t60") +
                                         Line("alpha\t10", 80, 10, "\tSlot 1\ta.bmp\tyes\t60"));
    Write(Tables() / "GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine() + "\r\n" + Line("mid", 80, 20, "\tTop\tm.bmp\tno\t60"));
    Write(Tables() / "C2KPATHLOSS.TXT", C2kHeaderLine() + "\r\n" + Line("abc", 24, 40, "\tRight\tc.bmp\tno"));
    // In the first section NEW1 has no row in the shortcut table while mid has one, so just NEW1
    // counts as undefined. TWO plays that part in the second section.
    Write(dir_ / "Shortcut.ini", "[PHONELIST1]\r\nNEW1=SEQ1\r\nmid=SEQ2\r\n[PHONELIST2]\r\nTWO=SEQ3\r\n");
  }
  // The window goes first because it was built on a reference to the application. The global host
  // pointer is cleared before host_ itself is destroyed with the fixture.
  void TearDown() override {
    frame_.reset();
    app_.reset();
    kav::SetDialogHost(nullptr);
    fs::remove_all(dir_);
  }

  fs::path Tables() const { return dir_ / "KnownTAC"; }
  ConfigRecord& Config() { return *app_->config; }
  // Creates the main window at the first call and returns the same one afterwards. Tests set their
  // options before that call, so the window starts with them.
  CMainFrame& Frame() {
    if (!frame_) {
      frame_ = std::make_unique<CMainFrame>(*app_);
      frame_->show();
    }
    return *frame_;
  }
  // Filters the host's log by kind and keeps its order. For "dialog" the texts are the captions,
  // for "message" the message itself.
  std::vector<std::string> Shown(const char* kind) const {
    std::vector<std::string> out;
    for (const auto& s : host_.Log())
      if (s.kind == kind) out.push_back(s.text);
    return out;
  }

  fs::path dir_;
  kav::ScriptedDialogHost host_;  // the questions, messages and file lists the editors ask through it
  // Declared before frame_, so that it also outlives the window when members are destroyed in
  // reverse order.
  std::unique_ptr<CKavroApp> app_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(PathLossDialogsGui, PlacementShowsThePhoneWhereItBelongs) {
  WriteBitmap(dir_ / "Pics" / "Pos_a.bmp", 40, 60);
  PlacementView view{kDlgHandlingTac, "10", "Slot 1", (dir_ / "Pics" / "Pos_a.bmp").string()};
  WhenDialog(kDlgHandlingTac, [](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Please place the mobile like shown !");
    auto* picture = Child<QLabel>(dialog, 1073);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->pixmap().size(), QSize(40, 60));
    auto* position = Child<QLabel>(dialog, 9018);
    EXPECT_EQ(position->text(), "Slot 1");
    // The position text must be large: its pixel size has to exceed twice the line height of the
    // application's font.
    EXPECT_GT(position->font().pixelSize(), 2 * QFontMetrics(QApplication::font()).height());
    Click(dialog, kav::IDOK);
  });
  EXPECT_TRUE(RunPlacementDialog(view));

  // Same view, but the path now names a file that does not exist. The dialog must still open, with
  // its picture label hidden, and Escape must come back as false.
  view.picturePath = (dir_ / "Pics" / "missing.bmp").string();
  WhenDialog(kDlgHandlingTac, [](QDialog* dialog) {
    EXPECT_FALSE(Child<QLabel>(dialog, 1073)->isVisible()) << "no file: no picture";
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_FALSE(RunPlacementDialog(view));
}

TEST_F(PathLossDialogsGui, SelectionAtStartShowsThePictureOfTheChosenPhone) {
  // The cdma2000 row for abc names c.bmp, so this file is the picture that choosing abc should
  // bring up. ZZ has no row in a table.
  WriteBitmap(Tables() / "c.bmp", 20, 30);
  std::string chosen;
  WhenDialog(kDlgShortcutInput, [](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Shortcut Selection");
    auto* list = Child<QListWidget>(dialog, 1248);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "abc");
    // The preselection 0 counts in the caller's order, {"ZZ", "abc"}. Sorting moves ZZ to row 1,
    // so the index must be translated and not applied to the sorted list directly.
    EXPECT_EQ(list->currentRow(), 1) << "the preselected entry, in sorted place";
    EXPECT_EQ(list->font().pixelSize(), 18);
    EXPECT_TRUE(list->font().bold());
    auto* picture = Child<QLabel>(dialog, 1073);
    EXPECT_FALSE(picture->isVisible()) << "no entry for ZZ";
    list->setCurrentRow(0);
    EXPECT_TRUE(picture->isVisible());
    Click(dialog, 1136);
  });
  EXPECT_TRUE(RunShortcutInputDialog(dir_.string(), "KnownTAC", {"ZZ", "abc"}, 0, "", 18, 1, chosen));
  EXPECT_EQ(chosen, "abc");

  WhenDialog(kDlgShortcutInput, [](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Line 3");
    EXPECT_TRUE(Child<QLabel>(dialog, 1073)->isVisible()) << "sequence files: the built-in picture";
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_FALSE(RunShortcutInputDialog(dir_.string(), "KnownTAC", {"A.SEQ"}, 0, "Line 3", 12, 0, chosen));

  // As Start asks it: the program's directory and list mode from the settings.
  Config().dropdownMode = 1;
  // The list mode is set in the configuration before the dialog function is made from it, so it
  // holds however early the function reads it.
  kav::ui::DialogCommandUi start(ShortcutInputDialogFor(Config()), kav::ui::RunAdministratorQuestion);
  WhenDialog(kDlgShortcutInput, [](QDialog* dialog) {
    EXPECT_FALSE(Child<QLabel>(dialog, 1073)->isVisible()) << "no entry for ZZ";
    Click(dialog, 1136);
  });
  // Accepted without touching the selection, so the result is the preselected entry 0 of the
  // caller's list.
  EXPECT_TRUE(start.AskShortcut("KnownTAC", {"ZZ", "abc"}, 0, "", 24, chosen));
  EXPECT_EQ(chosen, "ZZ");
}

// The editor opens for a TAC that no row has. The number is fixed, and the operator copies a known
// type's values and adjusts them before storing.
TEST_F(PathLossDialogsGui, NewPhoneEditorTakesATypesValuesForTheMissingTac) {
  QtPhoneHandlingUi ui(Config());
  TacAttenuationEntry entry{};
  WhenDialog(9009, [](QDialog* dialog) {
    EXPECT_EQ(Child<QLabel>(dialog, 1194)->text(), "Found TAC:");
    auto* tac = Child<QLineEdit>(dialog, 1196);
    EXPECT_EQ(tac->text(), "4242");
    EXPECT_FALSE(tac->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dialog, 1127)->isVisible()) << "Update";
    EXPECT_FALSE(Child<QPushButton>(dialog, 1128)->isVisible()) << "Delete Entry";
    EXPECT_TRUE(Child<QPushButton>(dialog, 1191)->isVisible()) << "OK";
    EXPECT_EQ(Items(Child<QComboBox>(dialog, 9012)), QStringList({"alpha", "zeta"}));
    // Index 1 of the sorted list is zeta. Its values are taken over, but its own TAC 300 must not
    // replace 4242.
    Choose(dialog, 9012, 1);
    EXPECT_EQ(Child<QLineEdit>(dialog, 9017)->text(), "Slot 3");
    EXPECT_EQ(tac->text(), "4242") << "the type's values for the new TAC";
    // The GSM400/850 page: GSM400 has no High range and there is no third row.
    Child<QTabBar>(dialog, 1156)->setCurrentIndex(1);
    EXPECT_FALSE(Child<QLineEdit>(dialog, 1161)->isVisible());
    EXPECT_FALSE(Child<QCheckBox>(dialog, 1247)->isVisible());
    EXPECT_FALSE(Child<QLineEdit>(dialog, 1157)->isEnabled()) << "GSM400 not ticked";
    // The loss fields of a band are disabled until its box is ticked, so the tick has to come
    // before typing.
    Click(dialog, 1245);
    EXPECT_TRUE(Child<QLineEdit>(dialog, 1157)->isEnabled());
    Type(dialog, 1157, "2.5");
    Click(dialog, 1191);
  });
  ASSERT_TRUE(ui.EnterTacPhone(MakeTacEditorRequest(Config(), 4242), entry));
  EXPECT_EQ(entry.TAC, 4242);
  EXPECT_STREQ(entry.Mobiletype, "zeta");
  // Control 1157 serves several pages: on this one it fills Loss[0], on the editor's opening page
  // Loss[10]. Which page is in front decides where a typed value goes.
  EXPECT_EQ(entry.Loss[0], 2.5);
  // zeta's row ends in 60, and ticking GSM400 adds 1.
  EXPECT_EQ(entry.SelectedBands, 61);
  EXPECT_NE(Read(Tables() / "PATHLOSS.TXT").find("zeta\t4242\t2.5\t"), std::string::npos);
}

TEST_F(PathLossDialogsGui, TacDatabaseFromTheMenuWritesAChangeAfterTheQuestion) {
  Config().options = OptionAttenuationByTac;
  CMainFrame& frame = Frame();
  ASSERT_TRUE(frame.IsCommandEnabled(kav::app::ID_SPECIFIC_ATT_GSM_WCDMA));
  EXPECT_FALSE(frame.IsCommandEnabled(kav::app::ID_SPECIFIC_ATT_C2K)) << "cdma2000 only by shortcut";
  // Queued before the command runs, because the editor asks this question in the middle of its own
  // modal loop. It goes through the host, so WhenDialog does not see it.
  host_.QueueDialog([](kav::dlg::DialogSession& s) {  // "Change Values"
    s.Click(kav::IDOK);
    return s.Result();
  });
  WhenDialog(9009, [this](QDialog* dialog) {
    EXPECT_EQ(Child<QLabel>(dialog, 1194)->text(), "TAC:");
    EXPECT_EQ(Child<QLabel>(dialog, 1129)->text(), "Entry 1/2");
    EXPECT_FALSE(Child<QPushButton>(dialog, 1191)->isVisible());
    auto* tac = Child<QLineEdit>(dialog, 1196);
    Type(dialog, 1196, "30x");
    EXPECT_TRUE(tac->property("kavInvalid").toBool()) << "marked, keeps its value";
    EXPECT_EQ(tac->text(), "30x");
    // 10 is alpha's TAC, so the change that follows belongs to alpha's row.
    Type(dialog, 1196, "10");
    EXPECT_FALSE(tac->property("kavInvalid").toBool());
    Type(dialog, 1159, "8.5");  // GSM900 Mid input
    // Update asks the queued question and writes the table at once. The Cancel at the end closes
    // the editor without taking this back.
    Click(dialog, 1127);
    EXPECT_EQ(Child<QLineEdit>(dialog, 1159)->text(), "8.5");
    // A directory typed letter by letter: the setting follows, the warning shows.
    Type(dialog, 7008, "X");
    EXPECT_STREQ(Config().tacDatabaseDir, "X");
    EXPECT_TRUE(Child<QLabel>(dialog, 1133)->isVisible());
    // Spelling out the name again passes through folders that don't exist, such as "K" and "Kn".
    // The warning has to be gone once the full name is there.
    Type(dialog, 7008, "KnownTAC");
    EXPECT_FALSE(Child<QLabel>(dialog, 1133)->isVisible());
    Click(dialog, kav::IDCANCEL);
  });
  EXPECT_TRUE(frame.ExecuteCommand(kav::app::ID_SPECIFIC_ATT_GSM_WCDMA));
  EXPECT_EQ(Shown("dialog"), std::vector<std::string>{"Change Values"});
  TacAttenuationList stored;
  ASSERT_TRUE(GetAttenuationList(stored, {dir_.string(), "KnownTAC", dir_.string()}));
  // Read back from disk, not from the editor. alpha's old value here was 10 + 12 + 0.5 = 22.5.
  EXPECT_EQ(stored.GetAt(FindTac(stored, 10)).Loss[12], 8.5);
  EXPECT_TRUE(fs::exists(Tables() / "PATHLOSS.BAK"));
}

TEST_F(PathLossDialogsGui, ShortcutDatabaseFromTheMenuKeepsTheSectionOfItsOk) {
  Config().options = OptionAttenuationByShortcut;
  CMainFrame& frame = Frame();
  WhenDialog(9021, [](QDialog* dialog) {
    auto* undefined = Child<QComboBox>(dialog, 9013);
    EXPECT_EQ(Items(undefined), QStringList({"NEW1"}));
    EXPECT_EQ(Items(Child<QComboBox>(dialog, 1237)), QStringList({"mid"}));
    // Choosing an undefined shortcut fills the name field and clears the selection among the
    // stored ones, since it has no row yet. Update then moves it from one list to the other.
    Choose(dialog, 9013, 0);
    EXPECT_EQ(Child<QLineEdit>(dialog, 1201)->text(), "NEW1");
    EXPECT_EQ(Child<QComboBox>(dialog, 1237)->currentIndex(), -1);
    Click(dialog, 1127);
    EXPECT_EQ(Items(Child<QComboBox>(dialog, 1237)), QStringList({"mid", "NEW1"}));
    EXPECT_EQ(Child<QComboBox>(dialog, 1237)->currentIndex(), 1);
    EXPECT_EQ(undefined->count(), 0);
    // Changing the section number refills the undefined list from that section of Shortcut.ini,
    // here with TWO alone.
    Type(dialog, 7017, "2");
    EXPECT_EQ(Items(undefined), QStringList({"TWO"}));
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible()) << "the confirm key closes the plain form with OK";
  });
  EXPECT_TRUE(frame.ExecuteCommand(kav::app::ID_SPECIFIC_ATT_GSM_WCDMA));
  // The section typed in the dialog reaches the settings because Return closed it with OK.
  EXPECT_EQ(Config().phoneListSection, 2);
  // The leading line break and the trailing tab tie the match to a whole key at the start of a
  // row.
  EXPECT_NE(Read(Tables() / "GSMWCDMAPATHLOSS.TXT").find("\r\nNEW1\t"), std::string::npos);
}

TEST_F(PathLossDialogsGui, NewShortcutPhoneImportsTheValuesOfATacPhoneType) {
  QtPhoneHandlingUi ui(Config());
  ShortcutAttenuationEntry entry{};
  WhenDialog(9021, [](QDialog* editor) {
    EXPECT_FALSE(Child<QComboBox>(editor, 1237)->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(editor, 7008)->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(editor, 1201)->text(), "XYZ");
    // The choice opens on top of the editor, so the editor is passed as the dialog to skip. This
    // must be set up before the import button is clicked, as that click blocks until the choice
    // closes.
    WhenDialog(
        editordlg::IDD_SELECT_TAC_PHONE,
        [](QDialog* choice) {
          auto* list = Child<QListWidget>(choice, 9012);
          ASSERT_EQ(list->count(), 2);
          EXPECT_EQ(list->item(0)->text(), "zeta") << "file order";
          list->setCurrentRow(1);
          Click(choice, 1191);
        },
        editor);
    Click(editor, 1238);
    // alpha's row starts at 10, so index 10 holds 10 + 10 + 0.5 = 20.5. The import brings the
    // values, while the shortcut XYZ stays as asked for.
    EXPECT_EQ(Child<QLineEdit>(editor, 1157)->text(), "20.5") << "alpha's GSM900 Low input";
    EXPECT_EQ(Child<QLineEdit>(editor, 9017)->text(), "Slot 1");
    EXPECT_EQ(Child<QLineEdit>(editor, 1201)->text(), "XYZ");
    Click(editor, 1191);
  });
  ASSERT_TRUE(ui.EnterShortcutPhone(MakeShortcutEditorRequest(Config(), "XYZ"), entry));
  EXPECT_STREQ(entry.Shortcut, "XYZ");
  EXPECT_EQ(entry.Loss[10], 20.5);
  // Comes from the "yes" in alpha's row; the other rows in the fixture's tables say "no".
  EXPECT_TRUE(entry.RequiresHandling);
}

TEST_F(PathLossDialogsGui, NewC2kPhoneStoresItsFieldsOrNothingOnTheConfirmKey) {
  QtPhoneHandlingUi ui(Config());
  C2kAttenuationEntry entry{};
  WhenDialog(9019, [](QDialog* dialog) {
    Type(dialog, 1230, "3.5");
    Type(dialog, 1233, "4.5");
    Click(dialog, 1191);
  });
  ASSERT_TRUE(ui.EnterC2kPhone(MakeShortcutEditorRequest(Config(), "new"), entry));
  EXPECT_EQ(entry.Loss[18], 3.5);
  EXPECT_EQ(entry.Loss[19], 4.5);
  const std::string after = Read(Tables() / "C2KPATHLOSS.TXT");
  EXPECT_NE(after.find("\r\nnew\t"), std::string::npos);

  WhenDialog(9019, [](QDialog* dialog) {
    Type(dialog, 1230, "7");
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  // In this form Return closes without storing, although a value was typed, unlike the shortcut
  // editor opened from the menu, where Return means OK. The file must stay identical to its state
  // after the first entry.
  EXPECT_FALSE(ui.EnterC2kPhone(MakeShortcutEditorRequest(Config(), "other"), entry));
  EXPECT_EQ(Read(Tables() / "C2KPATHLOSS.TXT"), after);
}

TEST_F(PathLossDialogsGui, DefaultTablesFromTheMenu) {
  Config().options = OptionAttenuationByShortcut;
  CMainFrame& frame = Frame();
  WhenDialog(editordlg::IDD_DEFAULT_GSM_WCDMA, [](QDialog* dialog) {
    EXPECT_TRUE(Child<QLabel>(dialog, 1133)->isVisible()) << "no DEFAULT.TXT";
    EXPECT_FALSE(Child<QLineEdit>(dialog, 1157)->isEnabled());
    // All three boxes are ticked before typing, because the loss fields start disabled when there
    // is no table to load.
    for (int check : {1245, 1246, 1247}) Click(dialog, check);
    Type(dialog, 1159, "31.5");
    Click(dialog, 1191);
  });
  EXPECT_TRUE(frame.ExecuteCommand(kav::app::ID_DEFAULT_ATT_GSM_WCDMA));
  TacAttenuationEntry defaults{};
  ASSERT_TRUE(ReadDefaultAttenuation(defaults, {dir_.string(), "KnownTAC", dir_.string()}));
  // The three ticks on the opening page add up to 4 + 8 + 16 = 28.
  EXPECT_EQ(defaults.SelectedBands, 28);
  EXPECT_EQ(defaults.Loss[12], 31.5);

  WhenDialog(editordlg::IDD_DEFAULT_C2K, [](QDialog* dialog) {
    Type(dialog, 1230, "3.5");
    // A field that is not a number is marked while typing. OK then reports it through the host,
    // stores the valid 3.5 and leaves 0.0 for this one.
    Type(dialog, 1233, "x");
    EXPECT_TRUE(Child<QLineEdit>(dialog, 1233)->property("kavInvalid").toBool());
    Click(dialog, 1191);
  });
  EXPECT_TRUE(frame.ExecuteCommand(kav::app::ID_DEFAULT_ATT_C2K));
  EXPECT_EQ(Shown("message"), std::vector<std::string>{"Please enter a number."});
  C2kAttenuationEntry c2k{};
  ASSERT_TRUE(ReadDefaultC2kAttenuation(c2k, {dir_.string(), "KnownTAC", dir_.string()}));
  EXPECT_EQ(c2k.Loss[18], 3.5);
  EXPECT_EQ(c2k.Loss[19], 0.0);
}

TEST_F(PathLossDialogsGui, TheWindowLooksThePhoneUpWhenAnItemAsks) {
  Config().options = OptionAttenuationByTac;
  CMainFrame& frame = Frame();
  SubModuleLink& link = *app_->link;
  link.TacEntry = TacAttenuationEntry{};
  // The first message parameter is the TAC. No dialog handler is waiting here, so a modal window
  // would block the test at this point.
  frame.Port().Send(kav::UM_APPLY_PHONE_ENTRY_QUIET, 10, 0);
  EXPECT_STREQ(link.TacEntry.Mobiletype, "alpha") << "quiet: stored without a window";

  // Emptied again so that alpha's data from the quiet lookup can't pass for a result of the next
  // one.
  link.TacEntry = TacAttenuationEntry{};
  WhenDialog(kDlgHandlingTac, [](QDialog* dialog) {
    EXPECT_EQ(Child<QLabel>(dialog, 9018)->text(), "Slot 3");
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  frame.Port().Send(kav::UM_APPLY_PHONE_ENTRY, 300, 0);
  EXPECT_STREQ(link.TacEntry.Mobiletype, "") << "declined: the entry stays";

  WhenDialog(kDlgHandlingTac, [](QDialog* dialog) { Click(dialog, kav::IDOK); });
  frame.Port().Send(kav::UM_APPLY_PHONE_ENTRY, 300, 0);
  EXPECT_STREQ(link.TacEntry.Mobiletype, "zeta");
  // zeta's row starts at 30, so its first loss is 30.5.
  EXPECT_EQ(link.TacEntry.Loss[0], 30.5);
}

}  // namespace

namespace {

// The program's standard picture (bitmap 137, installed with the program) at the top left of the five editors, in
// both languages, and of the questions they and the lookup ask.
TEST_F(PathLossDialogsGui, TheEditorsAndTheirQuestionsShowTheProgramsPictureAtTheTopLeft) {
  // Replaces the scripted host while the editors are open, with the program's folder as its source
  // of pictures. It is a local object, so host_ has to be installed again before the test ends.
  kav::QtDialogHost qtHost;
  qtHost.SetResourceDir(KAV_BIN_DIR);
  kav::SetDialogHost(&qtHost);
  QtPathLossEditorUi menu(Config());
  int32_t section = 0;
  // Pairs each dialog number with the call that opens it. The calls block until their dialog
  // closes and use menu and section by reference, so both must outlive this list's use.
  const std::vector<std::pair<int, std::function<void()>>> editors = {
      {editordlg::IDD_ENTER_TAC, [&] { menu.RunTacDatabaseEditor(MakeTacEditorRequest(Config(), 0)); }},
      {editordlg::IDD_ENTER_GSM_WCDMA,
       [&] { menu.RunShortcutDatabaseEditor(MakeShortcutEditorRequest(Config(), std::string()), section); }},
      {editordlg::IDD_ENTER_C2K, [&] { menu.RunC2kDatabaseEditor(MakeShortcutEditorRequest(Config(), std::string()), section); }},
      {editordlg::IDD_DEFAULT_GSM_WCDMA, [&] { menu.RunDefaultEditor("KnownTAC"); }},
      {editordlg::IDD_DEFAULT_C2K, [&] { menu.RunDefaultC2kEditor("KnownTAC"); }},
  };
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    for (const auto& [id, open] : editors) {
      SCOPED_TRACE(testing::Message() << "dialog " << id << ", language " << language);
      // Proves that the dialog really opened; otherwise the checks inside the handler would be
      // skipped unnoticed.
      bool shown = false;
      WhenDialog(id, [&shown](QDialog* dialog) {
        shown = true;
        auto* picture = Child<QLabel>(dialog, editordlg::IDC_STANDARD_PICTURE);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->isVisible());
        EXPECT_EQ(picture->pixmap().size(), QSize(172, 105));
        // Converted to the dialog's coordinates, since the picture may sit inside another widget.
        const QRect at(picture->mapTo(dialog, QPoint(0, 0)), picture->size());
        for (const QWidget* other : dialog->findChildren<QWidget*>()) {
          // Direct children alone are compared, because x() and y() count from the parent and
          // would not match the dialog's coordinates for deeper widgets.
          if (other == picture || !other->isVisible() || other->parentWidget() != dialog) continue;
          EXPECT_LE(at.left(), other->x()) << other->objectName().toStdString();
          // Compared with the neighbour's vertical middle, which leaves room for small offsets:
          // for a control 20 high at y = 5, a picture top of up to 15 passes.
          EXPECT_LE(at.top(), other->y() + other->height() / 2) << other->objectName().toStdString();
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
      });
      open();
      EXPECT_TRUE(shown);
    }
  }
  // The captions checked at the end are the English ones, and the loop finished in German.
  kav::SetLanguage(kav::LangEnglish);
  kav::SetDialogHost(&host_);

  // The questions: the picture first, from the program's folder.
  const auto pictureFirst = [](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Controls().front().kind, kav::dlg::ControlKind::Picture) << s.Model().Caption();
    EXPECT_EQ(s.Model().Controls().front().bitmapId, 137) << s.Model().Caption();
    EXPECT_EQ(kav::test::MissingPictures(s.Model(), KAV_BIN_DIR), std::vector<std::string>{});
    return kav::IDCANCEL;
  };
  // One handler for each of the three questions below. Each checks the picture and then answers
  // Cancel, which the callers must turn into their own refusal.
  for (int i = 0; i < 3; ++i) host_.QueueDialog(pictureFirst);
  EXPECT_EQ(AskMultipleTac(), MultipleTacAnswer::Cancel);
  EXPECT_FALSE(AskChangeValues());
  EXPECT_FALSE(kav::ui::RunAdministratorQuestion());
  EXPECT_EQ(Shown("dialog"), (std::vector<std::string>{"Multiple TAC", "Change Values", "Please call your administrator !"}));
}

}  // namespace
