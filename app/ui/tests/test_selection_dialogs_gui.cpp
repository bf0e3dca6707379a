// Offscreen tests of the dialogs whose Qt side does more than the renderer: the changing shortcut list and the installed items' copy.
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QStyleOptionViewItem>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../../platform/qt/tests/QtTestSupport.h"
#include "kav/Dialogs.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/ui/SelectionDialogsQt.h"
#include "kav/ui/SmallDialogsQt.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::ui;

using kavtest::WhenShown;

// Returns the row texts from top to bottom, so that one comparison checks content, order and
// number of rows.
QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// Gives each test its own temporary folder as the program folder, and a scripted host that takes
// the place of real message boxes.
class SelectionDialogsGui : public testing::Test {
protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the folder's real name over the X characters.
    char pattern[] = "/tmp/kav_selection_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    kav::SetLanguage(kav::LangEnglish);
    kav::SetDialogHost(&host_);
    app_ = std::make_unique<CKavroApp>();
    app_->config->programDir = dir_.string();
    app_->config->phoneListSection = 1;
    app_->config->dropdownMode = 1;
  }
  void TearDown() override {
    // The host is registered by address, so it is taken out while host_ still exists; the folder
    // goes last, after the application that was set up on it.
    kav::SetDialogHost(nullptr);
    app_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  kav::ScriptedDialogHost host_;  // answers any message box; none is expected
  std::unique_ptr<CKavroApp> app_;
};

TEST_F(SelectionDialogsGui, ShortcutListFollowsTheSectionAndUpdates) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // dialog reads the file.
  std::ofstream(dir_ / "Shortcut.ini", std::ios::binary)
      << "[PHONELIST1]\r\nABC=TEST1\r\nXYZ=Other\r\n[PHONELIST2]\r\nSECOND=Two\r\n";
  bool checked = false;
  // Set up before the dialog is run, since the steps have to happen while that call is still
  // waiting for the dialog to close.
  WhenShown("9018", [&checked](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>("1227");
    auto* section = dialog->findChild<QLineEdit*>("7017");
    auto* sequence = dialog->findChild<QLineEdit*>("7018");
    auto* shortcut = dialog->findChild<QLineEdit*>("7019");
    auto* update = dialog->findChild<QPushButton*>("1239");
    ASSERT_TRUE(list && section && sequence && shortcut && update);
    EXPECT_EQ(Lines(list), QStringList({"ABC", "XYZ"}));

    // With the old number selected, the typed 2 replaces it instead of being added to it.
    section->selectAll();
    QTest::keyClicks(section, "2");
    EXPECT_EQ(Lines(list), QStringList({"SECOND"}));
    // Choosing SECOND also supplies the sequence for the new entry below: only the shortcut is
    // typed, so NEW is stored with "Two".
    list->setCurrentRow(0);
    EXPECT_EQ(sequence->text(), "Two");

    QTest::keyClicks(shortcut, "NEW");
    update->click();
    EXPECT_EQ(Lines(list), QStringList({"SECOND", "NEW"}));
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(shortcut->text(), "");
    checked = true;
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  // Escape makes the call return false, yet NEW is in the file afterwards: the update button
  // stores it, not the closing of the dialog.
  EXPECT_FALSE(RunListBoxConfigDialog(*app_, nullptr));
  // Fails if the steps never ran or an ASSERT left them early, as that ends only the lambda.
  EXPECT_TRUE(checked);
  char value[80] = {};
  kav::GetPrivateProfileString("PHONELIST2", "NEW", "", value, sizeof value, (dir_ / "Shortcut.ini").c_str());
  EXPECT_STREQ(value, "Two");
  EXPECT_TRUE(host_.Log().empty());
}

TEST_F(SelectionDialogsGui, InstalledItemsLineUpAtTheTabAndCopy) {
  app_->itemNames = {"Loop Start", "A rather long test item name"};
  app_->itemVersions = {"1.0.0", "2.0.0"};
  // Text left from before must not be able to satisfy the check at the end.
  QGuiApplication::clipboard()->clear();
  bool checked = false;
  WhenShown("149", [&checked](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>("1066");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    // Every line is wider than its name: the versions start behind the longest name.
    const QFontMetrics metrics(list->font());
    const int longest = metrics.horizontalAdvance("A rather long test item name");
    // Row 0 is the telling one: "Loop Start" is far shorter than the other name, so its row
    // exceeds that width only if the tab position is counted in.
    for (int row = 0; row < 2; ++row) {
      const QSize size = list->itemDelegate()->sizeHint(QStyleOptionViewItem(), list->model()->index(row, 0));
      EXPECT_GT(size.width(), longest) << row;
    }
    dialog->findChild<QPushButton*>("1089")->click();
    checked = true;
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  RunInstalledItemsDialog(*app_, nullptr);
  EXPECT_TRUE(checked);
  // Name and version are paired by index, parted by a tab, and the last line ends in CR LF too.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Loop Start\t1.0.0\r\nA rather long test item name\t2.0.0\r\n");
}

}  // namespace
