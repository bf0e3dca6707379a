// Tests of the dialog renderer: every control kind driven through its widget, validation, enable rules, pages.
#include "kav/qt/DialogRenderer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FieldLabels.h"
#include "QtTestSupport.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/ModuleBitmaps.h"
#include "kav/ReportSurface.h"
#include "kav/qt/QtDialogHost.h"

namespace {

using kav::DialogRenderer;
using kav::dlg::Choice;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using kav::dlg::FieldType;

// The fields fill the struct without gaps: level starts at 24, flags at 36, key at 52, limit at
// 64, and the three bytes after active are named as pad. That lets the tests compare two blocks
// with memcmp; an unnamed hole would bring indeterminate bytes into the comparison. Keep that when
// adding a field, and give it a value in MakeBlock if its control needs one.
struct Block {
  char name[8];
  char secret[8];
  int32_t count;
  uint32_t total;
  double level;
  uint8_t active;
  uint8_t pad[3];
  uint32_t flags;
  int32_t mode;
  int32_t band;
  int32_t list;
  uint8_t key[4];
  char note[8];
  double limit;
};
// 8+8 for the two texts, 4+4 and 8 for count, total and level, 1+3 for active with its pad, four
// times 4 for flags, mode, band and list, then 4, 8 and 8 make 72. A size other than that means a
// hole has appeared or a field was added.
static_assert(sizeof(Block) == 72);

// The values run on from the first of each group, so kMode is 1008. Tests look up its radio
// buttons by the literal names "1008.0" to "1008.2"; a new id put in before kMode shifts it and
// those lookups then return null. Add new ids at the end of a group.
enum : int {
  kName = 1001, kSecret, kCount, kTotal, kLevel, kActive, kFast, kMode, kBand, kList, kSum, kKey, kNote, kSetCount,
  kLimit, kReset, kRetry,
  kNameLabel = 1100, kCountLabel, kGroup, kPicture, kPage2, kPage3,
  kCountSpin = 1200,
  kKeyByte1 = 1300, kKeyByte2, kKeyByte3,
};
// The key's four byte fields in their order.
constexpr int kKeyFields[4] = {kKey, kKeyByte1, kKeyByte2, kKeyByte3};

// Each entry is an id, the English text and the German text. "&Name" is the same in both, so a
// test of the language has to look at 101, 102 or 200, whose two texts differ.
const kav::StringEntry kStrings[] = {
    {100, "&Name", "&Name"}, {101, "Count", "Anzahl"}, {102, "Options", "Optionen"}, {200, "Test Dialog", "Testdialog"},
};
// The path is relative to the resource directory. The fixture writes a file under this same path
// in its temporary directory, so the two must be changed together. Id 5 is what the picture
// control and a button refer to; 77, used by another test, is deliberately absent here.
const kav::BitmapEntry kBitmaps[] = {{5, "res/QtTest/pic.bmp"}};
const kav::ModuleDescriptor kModule{"QtTest", {1, 0, 0, 0}, kStrings, std::size(kStrings), kBitmaps, 1, 0};

// Builds the starting values that the expectations of many tests are computed from: count 10 and
// total 100 give the sum 110, mode 10 is the first radio choice, band 1800 the second combo entry,
// list 1 the first row. Change a value here and those expectations change with it.
Block MakeBlock() {
  Block b;
  // Clearing the whole object first sets pad and the unused tails of the texts to zero. Two blocks
  // made here are then equal byte for byte, which the "unchanged" checks with memcmp need.
  std::memset(&b, 0, sizeof b);
  // Six bytes are the five letters and the terminating zero.
  std::memcpy(b.name, "PHONE", 6);
  std::memcpy(b.secret, "abc", 4);
  b.count = 10;
  b.total = 100;
  b.level = -12.5;
  // 0x81 has other bits set but not 0x4, the one the Fast box owns. Ticking the box must give
  // 0x85, which also shows that the neighbouring bits survive.
  b.flags = 0x81;
  b.mode = 10;
  b.band = 1800;
  b.list = 1;
  const uint8_t key[4] = {0x01, 0xAB, 0xFF, 0x00};
  std::memcpy(b.key, key, 4);
  std::memcpy(b.note, "n", 2);
  b.limit = 5;
  return b;
}

// A 2 x 2 picture in a 24-bit BMP file.
void WriteBmp(const QString& path) {
  // 14 bytes of file header, 40 of info header and two pixel rows. A row of two 24-bit pixels is 6
  // bytes, padded to the multiple of 4 that BMP demands, so 8; the file has 70 bytes in all.
  std::vector<uint8_t> bytes(14 + 40 + 2 * 8, 0);
  // The value is copied in the machine's byte order, which is the file's little-endian order on
  // the usual platforms. memcpy is needed because offsets such as 2 and 10 are not aligned for a
  // 32-bit store.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  // The pixels begin right after both headers: 14 + 40 = 54. The fill loop below starts at the
  // same offset.
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  put16(26, 1);
  put16(28, 24);
  for (size_t i = 54; i < bytes.size(); ++i) bytes[i] = 0x80;
  // QFile::open creates the file but not its directories, so res/QtTest has to exist first.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // ASSERT_TRUE leaves this function only, not the caller: after a failure here the fixture's
  // constructor still goes on and the test runs without its picture.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Counts the handlers the session runs for the choice controls: only the operator's changes run them.
struct Counters {
  // Raised by the handlers of the radio group, the combo box and the list alike, so it tells how
  // often a choice was reported but not by which control.
  int choiceChanges = 0;
};

// Declares one dialog over Block that most tests of the fixture share. The order of the calls is
// part of the meaning: a label goes with the field declared after it, a group takes in the
// controls that follow, and a page holds what is declared up to the next page. The handlers keep a
// reference to counters, so it must outlive the model.
void BuildModel(DialogModel& m, Counters& counters) {
  m.Label(kNameLabel, 100);
  m.Text(kName, offsetof(Block, name), sizeof(Block::name));
  // The size passed is that of the whole array, 8 bytes. One byte is for the terminating zero, so
  // the edit accepts 7 characters, as the password case checks.
  m.Text(kSecret, offsetof(Block, secret), sizeof(Block::secret)).password = true;
  m.Label(kCountLabel, 101);
  // The last two arguments are the lowest and highest value accepted, and they appear in the
  // message "between 1 and 100" that a refused OK shows.
  m.Int(kCount, offsetof(Block, count), FieldType::Int32, 1, 100);
  m.UInt(kTotal, offsetof(Block, total));
  m.Double(kLevel, offsetof(Block, level)).format = "%.2f";
  m.Group(kGroup, 102);
  m.Check(kActive, 0, offsetof(Block, active), FieldType::UInt8).text = "Active";
  // The mask 0x4 picks the single bit of the flags word that this box reads and writes; the rest
  // of the word is not its business.
  kav::dlg::Control& fast = m.Bit(kFast, 0, offsetof(Block, flags), FieldType::UInt32, 0x4);
  fast.text = "Fast";
  // The fast bit can only be set while the item is active.
  fast.enabled = [](const DialogSession& s) { return s.WorkingField<uint8_t>(offsetof(Block, active)) != 0; };
  // Here, as for the combo box and the list, an entry's third value is what goes into the block,
  // while Select and the widget names count entries from 0. Entry 1 of the radio group therefore
  // stores 20.
  m.Radio(kMode, offsetof(Block, mode), FieldType::Int32, {{0, "A", 10}, {0, "B", 20}, {0, "C", 30}})
      .onChange = [&counters](DialogSession&) { ++counters.choiceChanges; };
  m.Combo(kBand, offsetof(Block, band), FieldType::Int32, {{0, "900", 900}, {0, "1800", 1800}, {0, "1900", 1900}})
      .onChange = [&counters](DialogSession&) { ++counters.choiceChanges; };
  m.List(kList, offsetof(Block, list), FieldType::Int32, {{0, "One", 1}, {0, "Two", 2}, {0, "Three", 3}})
      .onChange = [&counters](DialogSession&) { ++counters.choiceChanges; };
  // The sum is computed from the working copy, so it follows typing before OK is pressed.
  m.Derived(kSum, [](const DialogSession& s) {
    // Without the widening cast, int32_t plus uint32_t is computed as uint32_t: count -1 and total
    // 0 would show as 4294967295 instead of -1.
    return kav::Format("%lld", static_cast<long long>(s.WorkingField<int32_t>(offsetof(Block, count))) +
                                   s.WorkingField<uint32_t>(offsetof(Block, total)));
  });
  // Four controls of one byte each, at offsets 52 to 55, and not one control for the whole key.
  // kKeyFields gives their ids in memory order, because the ids themselves are not consecutive:
  // kKey is 1012 and the others start at 1300.
  for (int i = 0; i < 4; ++i) m.HexBytes(kKeyFields[i], static_cast<long>(offsetof(Block, key)) + i);
  m.Picture(kPicture, 5);
  // The handler changes the control's text through the session and not the widget; the renderer
  // has to show the result in the edit by itself.
  m.Button(kSetCount, 0, 0, "Set").onClick = [](DialogSession& s) { s.SetText(kCount, "77"); };
  // Select takes the position of the entry, not its value: 2, 0 and 2 choose mode 30, band 900 and
  // list 3. All three differ from the values in MakeBlock, so each of the three controls really
  // has to move.
  m.Button(kReset, 0, 0, "Reset choices").onClick = [](DialogSession& s) {
    s.Select(kMode, 2);
    s.Select(kBand, 0);
    s.Select(kList, 2);
  };
  m.Page(kPage2, 0, "Second");
  m.Text(kNote, offsetof(Block, note), sizeof(Block::note));
  m.Page(kPage3, 0, "Third");
  m.Double(kLimit, offsetof(Block, limit), FieldType::Double, 0, 10);
  // The third argument is the code the dialog ends with. The Set and Reset buttons pass 0 there
  // and leave the dialog open; this one closes it with IDRETRY and, as a test checks, without
  // writing to the block.
  m.Button(kRetry, 0, kav::IDRETRY, "Retry");
  m.OkCancel();
}

// The renderer names a widget by its control's id in decimal, and findChild searches all levels
// below the dialog. The class has to match as well: a control drawn as another widget class is not
// found under its number. The result is null after a failed expectation, since ASSERT_NE cannot be
// used in a function that returns a value.
template <class T> T* Child(QWidget* dialog, int id) {
  T* widget = dialog->findChild<T*>(QString::number(id));
  EXPECT_NE(widget, nullptr) << "no widget for control " << id;
  return widget;
}

// Replaces the content by real key events, so that input filters, length limits and change signals
// act as they do for an operator; QLineEdit::setText would go past them. The events are sent to
// this edit directly, whichever widget has the focus, and the focus is not moved.
void Type(QWidget* dialog, int id, const QString& text) {
  QLineEdit* edit = Child<QLineEdit>(dialog, id);
  if (edit == nullptr) return;
  edit->selectAll();
  if (text.isEmpty()) {
    // keyClicks with an empty string sends nothing and would leave the old text, so the selected
    // text is deleted with a key.
    QTest::keyClick(edit, Qt::Key_Delete);
  } else {
    QTest::keyClicks(edit, text);
  }
}

// Keys as the operator types them: each goes to the widget that has the focus at that moment
// ('\b' is Backspace, '\x01' the End key).
void TypeKeys(QWidget* dialog, const std::string& keys) {
  for (char key : keys) {
    // Asked again for each key, because a key may move the focus: a completed byte field passes it
    // on, and the next digit has to arrive in the next field. The dialog's own focus widget is
    // used, which is known even while its window is not the active one.
    QWidget* target = dialog->focusWidget();
    ASSERT_NE(target, nullptr);
    if (key == '\b')
      QTest::keyClick(target, Qt::Key_Backspace);
    else if (key == '\x01')
      QTest::keyClick(target, Qt::Key_End);
    else
      QTest::keyClick(target, key);
  }
}

void Press(QWidget* dialog, int id) {
  // click() does nothing on a disabled button. It runs the handlers before it returns, so when the
  // button opens a message box or another dialog, this call comes back after that one has closed.
  if (QPushButton* button = Child<QPushButton>(dialog, id)) button->click();
}

// Gives each test a fresh model, counters and host, and a temporary resource directory with the
// module's picture in it. Tests either call Run, which uses the shared model, or build a model of
// their own and pass a session to host_. The host is also installed globally for code that opens
// dialogs through kav::dlg::RunDialog.
class QtRendererTest : public ::testing::Test {
protected:
  // The 200 is the string id of the title, "Test Dialog" or "Testdialog". The initializer needs no
  // other member; BuildModel runs in the body, when counters_ already exists.
  QtRendererTest() : model_(&kModule, 9100, 200) {
    BuildModel(model_, counters_);
    EXPECT_TRUE(dir_.isValid());
    WriteBmp(dir_.filePath("res/QtTest/pic.bmp"));
    // Must be the directory the picture was written under, because the path in kBitmaps is
    // appended to it.
    host_.SetResourceDir(dir_.path().toStdString());
    kav::SetDialogHost(&host_);
  }
  ~QtRendererTest() override {
    // The global pointer is cleared before host_ is destroyed, since members go after this body
    // has run. The language is global too: a test that switches to German would otherwise change
    // the captions the next tests see.
    kav::SetDialogHost(nullptr);
    kav::SetLanguage(kav::LangEnglish);
  }

  // Opens the dialog over `block` on this thread; `script` acts on it once shown.
  int Run(Block& block, std::function<void(DialogRenderer*)> script) {
    // The script has to be registered before the dialog opens, because RunModal does not return
    // until the dialog has ended.
    kavtest::WhenModal<DialogRenderer>(std::move(script));
    DialogSession session(model_, &block, sizeof block);
    return host_.RunModal(session);
  }

  // The order of these members matters. They are destroyed from the last to the first, so the
  // model with its handlers goes before the counters those handlers refer to, and the directory is
  // removed last.
  QTemporaryDir dir_;
  kav::QtDialogHost host_;
  Counters counters_;
  DialogModel model_;
};

// One row of the table test. act must end the dialog itself, or Run does not return; result is the
// code it should end with; check gets the block as it stands afterwards, both after a stored and
// after an abandoned dialog.
struct KindCase {
  const char* name;
  std::function<void(DialogRenderer*)> act;  // what the operator does before the dialog ends
  int result;
  std::function<void(const Block&)> check;
};

// One row per control kind: the operator works the widget, ends the dialog, and the block shows it.
TEST_F(QtRendererTest, EveryControlKindTakesTheOperatorsInput) {
  // The reference for rows that must leave the block alone. Their checks hold a reference to it,
  // so it has to live as long as the table.
  const Block original = MakeBlock();
  auto ok = [](DialogRenderer* d) { Press(d, kav::IDOK); };
  const std::vector<KindCase> cases = {
      {"text", [&](DialogRenderer* d) { Type(d, kName, "NEW"); ok(d); }, kav::IDOK,
       [](const Block& b) { EXPECT_STREQ(b.name, "NEW"); }},
      {"password",
       [&](DialogRenderer* d) {
         QLineEdit* edit = Child<QLineEdit>(d, kSecret);
         EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
         // Seven characters for an array of eight, with the last byte kept for the terminating
         // zero.
         EXPECT_EQ(edit->maxLength(), 7);
         Type(d, kSecret, "pw");
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_STREQ(b.secret, "pw"); }},
      {"int", [&](DialogRenderer* d) { Type(d, kCount, "42"); ok(d); }, kav::IDOK,
       [](const Block& b) { EXPECT_EQ(b.count, 42); }},
      {"uint", [&](DialogRenderer* d) { Type(d, kTotal, "7"); ok(d); }, kav::IDOK,
       [](const Block& b) { EXPECT_EQ(b.total, 7u); }},
      {"double",
       [&](DialogRenderer* d) {
         // -12.5 appears with two decimals because the control's format is "%.2f".
         EXPECT_EQ(Child<QLineEdit>(d, kLevel)->text(), QString("-12.50"));
         Type(d, kLevel, "1.5");
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(b.level, 1.5); }},
      {"check", [&](DialogRenderer* d) { Child<QCheckBox>(d, kActive)->click(); ok(d); }, kav::IDOK,
       [](const Block& b) { EXPECT_EQ(b.active, 1); }},
      {"bit",
       [&](DialogRenderer* d) {
         // Active has to be ticked first: MakeBlock leaves it at 0, the Fast box is disabled until
         // then, and a click on a disabled box is ignored. The flags would stay at 0x81.
         Child<QCheckBox>(d, kActive)->click();
         Child<QCheckBox>(d, kFast)->click();
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(b.flags, 0x85u); }},
      {"radio",
       [&](DialogRenderer* d) {
         // A radio group is several widgets, named by the control's id, a dot and the entry's
         // position. 1008 is kMode, and the block's mode 10 belongs to entry 0.
         EXPECT_TRUE(d->findChild<QRadioButton*>("1008.0")->isChecked());
         d->findChild<QRadioButton*>("1008.1")->click();
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(b.mode, 20); }},
      {"combo",
       [&](DialogRenderer* d) {
         QComboBox* combo = Child<QComboBox>(d, kBand);
         EXPECT_EQ(combo->currentText(), QString("1800"));
         // The arrow key moves from entry 1 to entry 2, from 1800 to 1900, without opening the
         // popup.
         QTest::keyClick(combo, Qt::Key_Down);
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(b.band, 1900); }},
      {"list",
       [&](DialogRenderer* d) {
         QListWidget* list = Child<QListWidget>(d, kList);
         EXPECT_EQ(list->currentRow(), 0);
         // The click goes to the viewport and not to the list, because visualItemRect gives
         // viewport coordinates and the items live there.
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(b.list, 3); }},
      {"derived",
       [&](DialogRenderer* d) {
         QLineEdit* sum = Child<QLineEdit>(d, kSum);
         EXPECT_TRUE(sum->isReadOnly());
         EXPECT_EQ(sum->text(), QString("110"));
         Type(d, kCount, "42");
         // 42 + 100 is already shown while the dialog is open: a derived field is computed anew
         // after a change and does not wait for OK.
         EXPECT_EQ(sum->text(), QString("142"));
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(b.count, 42); }},
      {"hex bytes",
       [&](DialogRenderer* d) {
         EXPECT_EQ(Child<QLineEdit>(d, kKey)->text(), QString("01"));
         EXPECT_EQ(Child<QLineEdit>(d, kKeyByte3)->text(), QString("00"));
         // Over the selected byte, then on from field to field as the digits come.
         QLineEdit* first = Child<QLineEdit>(d, kKey);
         // TypeKeys sends its keys to the widget with the focus, so the first field needs it
         // before the typing starts. Selecting the text makes the first digit replace the old byte
         // and not meet a full field.
         first->setFocus();
         first->selectAll();
         // Eight digits for four bytes, in mixed case and with a space after the first pair. The
         // space must not count as a digit or upset the move to the next field; the expected bytes
         // are 0A 0B 0C 0D.
         TypeKeys(d, "0A 0b0c0D");
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(std::memcmp(b.key, "\x0A\x0B\x0C\x0D", 4), 0); }},
      {"button",
       [&](DialogRenderer* d) {
         Press(d, kSetCount);
         EXPECT_EQ(Child<QLineEdit>(d, kCount)->text(), QString("77"));
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(b.count, 77); }},
      {"page",
       [&](DialogRenderer* d) {
         QTabWidget* tabs = d->findChild<QTabWidget*>();
         ASSERT_NE(tabs, nullptr);
         // The model declares two pages, and what comes before the first of them stays outside the
         // tabs. The tab positions are therefore 0 for "Second" and 1 for "Third".
         ASSERT_EQ(tabs->count(), 2);
         EXPECT_EQ(tabs->tabText(0), QString("Second"));
         EXPECT_TRUE(tabs->widget(0)->isAncestorOf(Child<QLineEdit>(d, kNote)));
         EXPECT_TRUE(tabs->widget(1)->isAncestorOf(Child<QLineEdit>(d, kLimit)));
         Type(d, kNote, "P2");
         ok(d);
       },
       kav::IDOK, [](const Block& b) { EXPECT_STREQ(b.note, "P2"); }},
      {"label, group and picture",
       [&](DialogRenderer* d) {
         EXPECT_EQ(d->windowTitle(), QString("Test Dialog"));
         QLabel* label = Child<QLabel>(d, kNameLabel);
         EXPECT_EQ(label->text(), QString("&Name"));
         // A label becomes the buddy of the field declared after it, so the Alt key shortcut from
         // "&Name" leads to the name edit.
         EXPECT_EQ(label->buddy(), Child<QLineEdit>(d, kName));
         EXPECT_EQ(Child<QLabel>(d, kCountLabel)->buddy(), Child<QLineEdit>(d, kCount));
         QGroupBox* group = Child<QGroupBox>(d, kGroup);
         EXPECT_EQ(group->title(), QString("Options"));
         EXPECT_TRUE(group->isAncestorOf(Child<QCheckBox>(d, kActive)));
         EXPECT_EQ(Child<QCheckBox>(d, kActive)->text(), QString("Active"));
         // 2 by 2 is the size WriteBmp put into the file, which shows that the bitmap id was
         // resolved through the module to the file on disk.
         EXPECT_EQ(Child<QLabel>(d, kPicture)->pixmap().size(), QSize(2, 2));
         // OK is pressed with nothing changed. The block must come back with identical bytes:
         // -12.5 survives its display as "-12.50", and the bits and pad bytes that no control owns
         // are left as they were.
         ok(d);
       },
       kav::IDOK, [&](const Block& b) { EXPECT_EQ(std::memcmp(&b, &original, sizeof b), 0); }},
      {"button with an end code",
       [&](DialogRenderer* d) {
         // An edit is made before Retry so that the memcmp proves something: without it the block
         // would be unchanged whether or not this button stores.
         Type(d, kName, "NEW");
         QPushButton* retry = Child<QPushButton>(d, kRetry);
         EXPECT_FALSE(retry->isDefault());
         EXPECT_TRUE(Child<QPushButton>(d, kav::IDOK)->isDefault());
         retry->click();
       },
       kav::IDRETRY, [&](const Block& b) { EXPECT_EQ(std::memcmp(&b, &original, sizeof b), 0); }},
      {"enter presses OK",
       [&](DialogRenderer* d) {
         Type(d, kCount, "33");
         // QLineEdit does not consume Return, so the key reaches the dialog, which presses its
         // default button. That is OK, as the row before this one checks.
         QTest::keyClick(Child<QLineEdit>(d, kCount), Qt::Key_Return);
       },
       kav::IDOK, [](const Block& b) { EXPECT_EQ(b.count, 33); }},
      {"cancel",
       [&](DialogRenderer* d) {
         Type(d, kName, "NEW");
         Press(d, kav::IDCANCEL);
       },
       kav::IDCANCEL, [&](const Block& b) { EXPECT_EQ(std::memcmp(&b, &original, sizeof b), 0); }},
      {"escape",
       [&](DialogRenderer* d) {
         Type(d, kName, "NEW");
         QTest::keyClick(d, Qt::Key_Escape);
       },
       kav::IDCANCEL, [&](const Block& b) { EXPECT_EQ(std::memcmp(&b, &original, sizeof b), 0); }},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new block for each row, because several rows compare with the initial values or rely on
    // them; the same model serves all the rows.
    Block block = MakeBlock();
    EXPECT_EQ(Run(block, c.act), c.result);
    c.check(block);
  }
}

TEST_F(QtRendererTest, ByteFieldsMoveTheFocusAsTheDigitsCome) {
  Block block = MakeBlock();
  EXPECT_EQ(Run(block,
                [](DialogRenderer* d) {
                  QLineEdit* fields[4];
                  for (int i = 0; i < 4; ++i) fields[i] = Child<QLineEdit>(d, kKeyFields[i]);
                  EXPECT_EQ(fields[0]->maxLength(), 2);
                  EXPECT_TRUE(QFontInfo(fields[0]->font()).fixedPitch());
                  // At the end of the full first field a digit begins the second byte.
                  fields[0]->setFocus();
                  // Position 2 is behind both digits of "01". There is no room here, so the next
                  // digit belongs to the following byte.
                  fields[0]->setCursorPosition(2);
                  TypeKeys(d, "7");
                  EXPECT_EQ(d->focusWidget(), fields[1]);
                  // The key's second byte was AB. The 7 replaces its first digit and leaves the B,
                  // with the cursor between the two.
                  EXPECT_EQ(fields[1]->text(), QString("7B"));
                  EXPECT_EQ(fields[1]->cursorPosition(), 1);
                  // Its second digit completes it and moves on, to the start of the third.
                  TypeKeys(d, "8");
                  EXPECT_EQ(d->focusWidget(), fields[2]);
                  EXPECT_EQ(fields[2]->cursorPosition(), 0);
                  // Backspace from the end of the third erases it, then goes on in the second.
                  TypeKeys(d, "\x01\b\b\b");
                  EXPECT_EQ(fields[2]->text(), QString());
                  EXPECT_EQ(d->focusWidget(), fields[1]);
                  EXPECT_EQ(fields[1]->text(), QString("7"));
                  TypeKeys(d, "ax");  // "x" is no digit
                  EXPECT_EQ(fields[1]->text(), QString("7A"));
                  EXPECT_EQ(d->focusWidget(), fields[2]);
                  EXPECT_EQ(fields[2]->text(), QString());
                  Press(d, kav::IDOK);
                }),
            kav::IDOK);
  // The empty third field holds no byte.
  EXPECT_EQ(std::memcmp(block.key, "\x01\x7A\xFF\x00", 4), 0);
}

// A hex editor's row: its offset, narrow byte fields, and its bytes as characters in a column
// wide enough for them.
TEST_F(QtRendererTest, AHexEditorRowStandsOnOneLine) {
  DialogModel model(&kModule, 9101, 0, "Row");
  model.Label(3001, 0, "0000:").y = 10;
  // The same y on all these controls is what puts them in one row; without it they would be laid
  // out one under another.
  for (int i = 0; i < 4; ++i) model.HexBytes(kKeyFields[i], static_cast<long>(offsetof(Block, key)) + i).y = 10;
  kav::dlg::Control& display = model.Derived(3002, [](const DialogSession&) { return std::string("AT?"); });
  display.monospace = true;
  display.y = 10;
  display.w = 64;
  model.OkCancel();
  Block block = MakeBlock();
  kavtest::WhenModal<DialogRenderer>([](DialogRenderer* d) {
    QLineEdit* shown = Child<QLineEdit>(d, 3002);
    EXPECT_TRUE(QFontInfo(shown->font()).fixedPitch());
    // Widths in the model are given in quarters of the average character width, so 64 stands for
    // 16 characters of the dialog's font. The division comes last to avoid losing the remainder
    // early.
    EXPECT_EQ(shown->minimumWidth(), 64 * d->fontMetrics().averageCharWidth() / 4);
    QLineEdit* first = Child<QLineEdit>(d, kKey);
    EXPECT_EQ(first->y(), Child<QLineEdit>(d, kKeyByte3)->y());
    EXPECT_EQ(first->y(), shown->y());
    // Two hexadecimal digits need little room; four wide letters are the upper limit that a field
    // of ordinary width would exceed.
    EXPECT_LT(first->width(), first->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")));
    Press(d, kav::IDCANCEL);
  });
  DialogSession session(model, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDCANCEL);
}

struct SmallBlock {
  int32_t count;
  char lines[32];
};

TEST_F(QtRendererTest, SpinArrowsStepTheirEditAndMultilineTextsKeepLineBreaks) {
  DialogModel m(&kModule, 9101, 200);
  m.Int(kCount, offsetof(SmallBlock, count), FieldType::Int32, 1, 100);
  // Ties the two arrows to the edit kCount. They take their limits from that edit's range, 1 to
  // 100, since none are given here.
  m.Spin(kCountSpin, kCount);
  m.Text(kNote, offsetof(SmallBlock, lines), sizeof(SmallBlock::lines)).multiline = true;
  m.OkCancel();
  SmallBlock block{};
  // One below the upper limit, so the first click upward still works and the second has to be
  // stopped.
  block.count = 99;
  kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
    // The two arrows are separate tool buttons, named by the spin control's id with ".up" and
    // ".down" behind it.
    QToolButton* up = d->findChild<QToolButton*>(QString::number(kCountSpin) + ".up");
    QToolButton* down = d->findChild<QToolButton*>(QString::number(kCountSpin) + ".down");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    up->click();
    up->click();  // the range ends at 100
    EXPECT_EQ(Child<QLineEdit>(d, kCount)->text(), QString("100"));
    // Back from 100 to 99. Had the second click upward counted to 101 inside, this step would end
    // at 100 and the check on the block would fail.
    down->click();
    QPlainTextEdit* lines = Child<QPlainTextEdit>(d, kNote);
    lines->setFocus();
    QTest::keyClicks(lines, "a");
    QTest::keyClick(lines, Qt::Key_Return);  // a line break, not OK
    QTest::keyClicks(lines, "b");
    Press(d, kav::IDOK);
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDOK);
  EXPECT_EQ(block.count, 99);
  // The line break is stored as the single character \n, so the text takes three bytes and its
  // terminating zero.
  EXPECT_STREQ(block.lines, "a\nb");
}

// A dialog that closes itself by its timer, fills its background by a rule and shows a
// picture the item computed.
TEST_F(QtRendererTest, TimerBackgroundAndComputedPicture) {
  DialogModel m(&kModule, 9102, 200);
  m.Picture(kPicture, 0).image = [](const DialogSession&) {
    kav::Bitmap b;
    b.width = 3;
    b.height = 2;
    // Six pixels for 3 by 2, row after row, in the form alpha, red, green, blue: opaque green. The
    // number of pixels has to agree with width times height.
    b.pixels.assign(6, 0xFF00FF00u);
    return b;
  };
  m.OkCancel();
  // The script below does not close the dialog, so this timer is what ends it, with autoCloseId as
  // the result. The script has to do its reading within these 30 milliseconds.
  m.autoCloseMs = 30;
  m.autoCloseId = kav::IDOK;
  m.background = [](const DialogSession&) { return std::optional<uint32_t>(kav::Rgb(0, 128, 0)); };
  SmallBlock block{};
  QSize pictureSize;
  QColor fill;
  kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
    // The values are copied into locals while the dialog is open and checked after it has ended,
    // when its widgets must no longer be touched.
    pictureSize = Child<QLabel>(d, kPicture)->pixmap().size();
    fill = d->palette().color(QPalette::Window);
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDOK);  // nobody pressed anything
  EXPECT_EQ(pictureSize, QSize(3, 2));
  EXPECT_EQ(fill, QColor(0, 128, 0));
}

// Counts an item shows after a run (over a result colour) are read-only and look it: the
// dialogs' face behind them, not a field's white, and the dialog opens with the focus on its
// button, not on the first count.
TEST_F(QtRendererTest, ComputedFieldsLookReadOnlyAndTakeNoFocusOnOpening) {
  DialogModel m(&kModule, 9103, 200);
  const int fields[] = {3001, 3002, 3003};
  for (int id : fields) {
    m.Label(0, 0).text = "Count:";
    // The text is computed from the id itself: 3001 shows "1", 3003 shows "3". The id is captured
    // by value, because the loop variable is gone when the dialog runs.
    m.Derived(id, [id](const DialogSession&) { return kav::Format("%i", id - 3000); });
  }
  m.Button(3010, 0, kav::IDOK, "Proceed").wide = true;
  m.background = [](const DialogSession&) { return std::optional<uint32_t>(kav::Rgb(0, 192, 0)); };
  const QColor face = QApplication::palette().color(QPalette::Window);
  // The checks below tell a read-only field by its background. In a style that paints fields and
  // dialogs alike they could not fail, so the test stops here with a message.
  ASSERT_NE(face, QApplication::palette().color(QPalette::Base)) << "the style draws fields like the dialog";
  kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
    for (int id : fields) {
      SCOPED_TRACE(id);
      QLineEdit* edit = Child<QLineEdit>(d, id);
      ASSERT_NE(edit, nullptr);
      EXPECT_TRUE(edit->isReadOnly());
      EXPECT_EQ(edit->palette().color(QPalette::Base), face);
      // Without the tab bit a field is skipped by the Tab key, and it is not chosen as the first
      // widget to get the focus when the dialog opens.
      EXPECT_EQ(edit->focusPolicy() & Qt::TabFocus, 0);
    }
    // The focus settles when the window becomes active, so the test waits for that before it asks
    // who has it.
    EXPECT_TRUE(kavtest::WaitActive(d));
    EXPECT_EQ(d->focusWidget(), Child<QPushButton>(d, 3010));
    Press(d, 3010);
  });
  // This model has no control bound to a field, so the session gets no block at all.
  DialogSession session(m, nullptr, 0);
  EXPECT_EQ(host_.RunModal(session), kav::IDOK);
}

// A computed picture is asked again after every change and shown anew.
TEST_F(QtRendererTest, AComputedPictureFollowsTheWorkingCopy) {
  DialogModel m(&kModule, 9103, 200);
  m.Picture(kPicture, 0).image = [](const DialogSession& s) {
    kav::Bitmap b;
    // The picture is asked for while the operator is typing, when the count can be any number. The
    // clamp keeps the width at 1 or more, and the size of the pixel vector small.
    b.width = std::clamp(s.WorkingField<int32_t>(offsetof(SmallBlock, count)), 1, 50);
    b.height = 2;
    b.pixels.assign(static_cast<size_t>(b.width) * 2, 0xFF00FF00u);
    return b;
  };
  m.Int(kCount, offsetof(SmallBlock, count));
  m.OkCancel();
  SmallBlock block{};
  block.count = 3;
  QSize before, after;
  kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
    before = Child<QLabel>(d, kPicture)->pixmap().size();
    // The 3 is replaced by a 7, and the next line reads the label at once: the picture is renewed
    // within the key event, with no event loop run in between.
    Type(d, kCount, "7");
    after = Child<QLabel>(d, kPicture)->pixmap().size();
    d->reject();
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDCANCEL);
  EXPECT_EQ(before, QSize(3, 2));
  EXPECT_EQ(after, QSize(7, 2));
}

TEST_F(QtRendererTest, ARangeErrorKeepsTheDialogOpenAndFocusesTheField) {
  Block block = MakeBlock();
  std::vector<std::string> told;
  bool stillOpen = false;
  QWidget* focused = nullptr;
  QString selected;
  int currentTab = -1;
  const int result = Run(block, [&](DialogRenderer* d) {
    // Closes a message box with its OK button after noting its text. It is registered twice, once
    // for each refusal expected, because a WhenModal call is made for each box.
    auto answer = [&](QMessageBox* box) {
      told.push_back(box->text().toStdString());
      EXPECT_EQ(box->windowTitle(), QString("Kavro"));
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      box->button(QMessageBox::Ok)->click();
    };
    Type(d, kCount, "999");
    // Has to stand before Press: the press does not return until the box is closed, so nothing
    // after it could answer the box.
    kavtest::WhenModal<QMessageBox>(answer);
    Press(d, kav::IDOK);
    stillOpen = d->isVisible();
    focused = d->focusWidget();
    EXPECT_EQ(focused, Child<QLineEdit>(d, kCount));
    // After the refusal the whole text is selected, so the operator can type the right value over
    // it without erasing the wrong one.
    selected = Child<QLineEdit>(d, kCount)->selectedText();

    // A field on a page not shown: its page comes to the front.
    Type(d, kCount, "50");
    Type(d, kLimit, "11");
    // The limit's edit is on the second tab. Putting the first tab in front makes sure that the
    // renderer has to change pages to show the faulty field; currentTab must then be 1.
    d->findChild<QTabWidget*>()->setCurrentIndex(0);
    kavtest::WhenModal<QMessageBox>(answer);
    Press(d, kav::IDOK);
    currentTab = d->findChild<QTabWidget*>()->currentIndex();
    EXPECT_EQ(d->focusWidget(), Child<QLineEdit>(d, kLimit));

    // 9.5 lies between 0 and 10. No answer is registered for this last OK, because no box should
    // appear.
    Type(d, kLimit, "9.5");
    Press(d, kav::IDOK);
  });
  EXPECT_EQ(result, kav::IDOK);
  EXPECT_TRUE(stillOpen);
  // Two refusals, one message each. The integer field says "integer" and the floating-point field
  // "number", and each names its own range.
  EXPECT_EQ(told, (std::vector<std::string>{"Please enter an integer between 1 and 100.",
                                            "Please enter a number between 0 and 10."}));
  EXPECT_EQ(selected, QString("999"));
  EXPECT_EQ(currentTab, 1);
  EXPECT_EQ(block.count, 50);
  EXPECT_EQ(block.limit, 9.5);
}

TEST_F(QtRendererTest, AnEnableRuleFollowsTheCheckBox) {
  Block block = MakeBlock();
  std::vector<bool> enabled;
  // Three readings: at the start with active 0, after ticking Active, and after unticking it. The
  // rule is applied within the click, in both directions.
  Run(block, [&](DialogRenderer* d) {
    QCheckBox* fast = Child<QCheckBox>(d, kFast);
    enabled.push_back(fast->isEnabled());
    Child<QCheckBox>(d, kActive)->click();
    enabled.push_back(fast->isEnabled());
    Child<QCheckBox>(d, kActive)->click();
    enabled.push_back(fast->isEnabled());
    Press(d, kav::IDCANCEL);
  });
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
}

// What the dialog's own code selects is shown without being taken for the operator's choice.
TEST_F(QtRendererTest, ShowingTheSessionsChangesRunsNoHandlers) {
  Block block = MakeBlock();
  Run(block, [&](DialogRenderer* d) {
    // This press changes three choice controls from code. Qt's widgets send change signals for
    // that as well, and the renderer must keep them from reaching the onChange handlers; otherwise
    // the counter would not stay at 0.
    Press(d, kReset);
    EXPECT_TRUE(d->findChild<QRadioButton*>("1008.2")->isChecked());
    EXPECT_EQ(Child<QComboBox>(d, kBand)->currentIndex(), 0);
    EXPECT_EQ(Child<QListWidget>(d, kList)->currentRow(), 2);
    Press(d, kav::IDOK);
  });
  EXPECT_EQ(counters_.choiceChanges, 0);
  // Entry 2 of the radio group stores 30, entry 0 of the combo box 900, entry 2 of the list 3. So
  // the block takes the session's choices although no handler ran.
  EXPECT_EQ(block.mode, 30);
  EXPECT_EQ(block.band, 900);
  EXPECT_EQ(block.list, 3);
}

TEST_F(QtRendererTest, CaptionsFollowTheLanguage) {
  // Set before the dialog is built, because the captions are looked up in the current language.
  // The fixture's destructor goes back to English.
  kav::SetLanguage(kav::LangGerman);
  Block block = MakeBlock();
  QString title, cancel, count;
  Run(block, [&](DialogRenderer* d) {
    title = d->windowTitle();
    cancel = Child<QPushButton>(d, kav::IDCANCEL)->text();
    count = Child<QLabel>(d, kCountLabel)->text();
    Press(d, kav::IDCANCEL);
  });
  EXPECT_EQ(title, QString("Testdialog"));
  // This caption is not in kStrings: the text of the Cancel button that OkCancel adds comes from
  // elsewhere than the test's module.
  EXPECT_EQ(cancel, QString("Abbrechen"));
  EXPECT_EQ(count, QString("Anzahl"));
}

// A button opens a second dialog over the working copy; its values come back into the first.
TEST_F(QtRendererTest, ASubDialogOpensOverTheDialogAndFeedsItsValuesBack) {
  DialogModel sub(&kModule, 9101, 0, "Limits");
  // Bound to the same offset as the count in the outer dialog. RunSubDialog gets a model but no
  // block, so this offset refers to the outer dialog's data.
  sub.Int(2001, offsetof(Block, count), FieldType::Int32, 1, 100);
  sub.OkCancel();
  DialogModel outer(&kModule, 9102, 0, "Outer");
  outer.Int(kCount, offsetof(Block, count));
  outer.Button(3001, 0, 0, "Limits...").onClick = [&sub](DialogSession& s) { s.RunSubDialog(sub); };
  outer.OkCancel();
  Block block = MakeBlock();
  QString shownAfter;
  kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
    // The wait for the second dialog is set up inside the script of the first, before the button
    // is pressed, because that press returns only after the second dialog has ended.
    kavtest::WhenModal<DialogRenderer>(
        [&](DialogRenderer* inner) {
          EXPECT_EQ(inner->parentWidget(), d);
          Type(inner, 2001, "55");
          Press(inner, kav::IDOK);
        },
        d);
    Press(d, 3001);
    // Read before the outer OK. The 55 must already be in the outer edit, not merely in the block
    // at the end.
    shownAfter = Child<QLineEdit>(d, kCount)->text();
    Press(d, kav::IDOK);
  });
  DialogSession session(outer, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDOK);
  EXPECT_EQ(shownAfter, QString("55"));
  EXPECT_EQ(block.count, 55);
}

// The sequencer thread opens an item's dialog: it is drawn on the UI thread while the worker waits.
TEST_F(QtRendererTest, RunModalFromAWorkerThread) {
  Block block = MakeBlock();
  QThread* dialogThread = nullptr;
  kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
    dialogThread = d->thread();
    Type(d, kCount, "64");
    Press(d, kav::IDOK);
  });
  int result = 0;
  // Goes through RunDialog and so through the globally installed host, as a module would, instead
  // of calling host_ directly. result is written on the worker and read after RunOnWorker has
  // returned.
  kavtest::RunOnWorker([&] { result = kav::dlg::RunDialog(model_, &block, sizeof block); });
  EXPECT_EQ(result, kav::IDOK);
  // The test runs on the UI thread, which is where Qt widgets have to live; the dialog must belong
  // to it although another thread asked for it.
  EXPECT_EQ(dialogThread, QThread::currentThread());
  EXPECT_EQ(block.count, 64);
}

TEST_F(QtRendererTest, ADialogEndedBeforeItShowsIsNotShown) {
  DialogModel model(&kModule, 9103, 0, "Gone");
  model.OkCancel();
  // The session is ended while it is being initialised. No script is registered for this test, so
  // nothing would close a dialog that did appear.
  model.onInit = [](DialogSession& s) { s.End(kav::IDRETRY); };
  Block block = MakeBlock();
  DialogSession session(model, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDRETRY);
}

struct BarBlock {
  int32_t pcl;
  uint8_t on;
  uint8_t pad[3];
  char number[8];
};

// The colour of the bar's pixel `fromBottom` rows above its bottom edge, in the middle of its width.
QColor BarPixel(QWidget* bar, int fromBottom) {
  const QImage image = bar->grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() - 1 - fromBottom);
}

// One row per new control kind or rule: a level bar drawn by its state, a visibility rule, the OK guard.
TEST_F(QtRendererTest, LevelBarsVisibilityRulesAndTheOkGuard) {
  enum : int { kPcl = 3001, kOn, kBar, kHiddenLabel, kNumber };
  DialogModel m(&kModule, 9104, 0, "Slots");
  m.Int(kPcl, offsetof(BarBlock, pcl)).y = 10;
  kav::dlg::Control& on = m.Check(kOn, 0, offsetof(BarBlock, on), FieldType::UInt8);
  on.text = "On";
  on.y = 10;
  // The last two arguments are the ends of the scale. A level of 50 fills half the bar, 100 all of
  // it, 0 nothing.
  kav::dlg::Control& bar = m.LevelBar(kBar, 0, 100);
  bar.level = [](const DialogSession& s) { return s.WorkingField<int32_t>(offsetof(BarBlock, pcl)); };
  // The colour depends on the check box and the level on the edit, so the bar has to be painted
  // anew after a change to either one.
  bar.barColor = [](const DialogSession& s) {
    return s.WorkingField<uint8_t>(offsetof(BarBlock, on)) != 0 ? kav::Rgb(0, 96, 0) : kav::dlg::kNoBar;
  };
  // The label has no visibility rule of its own. It belongs to the edit declared next and is
  // expected to appear and vanish with it.
  m.Label(kHiddenLabel, 0, "Number:");
  m.Text(kNumber, offsetof(BarBlock, number), sizeof(BarBlock::number)).visible = [](const DialogSession& s) {
    return s.WorkingField<uint8_t>(offsetof(BarBlock, on)) != 0;
  };
  // Runs when OK is pressed and looks at the text as typed. A refusal carries the message and the
  // control that should get the focus; an empty optional lets the dialog end.
  m.okGuard = [](const DialogSession& s) -> std::optional<kav::dlg::Refusal> {
    if (s.GetText(kNumber).find(';') != std::string::npos) return kav::dlg::Refusal{"No ';' in the number!", kNumber};
    return std::nullopt;
  };
  m.OkCancel();
  BarBlock block{};
  block.pcl = 50;

  // The rows share one open dialog and run in order, each starting from what the one before left.
  // The third ticks On, the fifth unticks it and ticks it again, and the last leaves "123" in the
  // number; moving a row changes what the others find.
  struct Row {
    const char* what;
    std::function<void(DialogRenderer*)> check;
  };
  std::vector<std::string> told;
  const std::vector<Row> rows = {
      {"controls with the same row hint stand side by side",
       [](DialogRenderer* d) {
         QWidget* pcl = Child<QLineEdit>(d, kPcl);
         QWidget* box = Child<QCheckBox>(d, kOn);
         // Controls with a common row hint get a container of their own, so their positions can be
         // compared directly. The bar has no hint and therefore another parent.
         EXPECT_EQ(pcl->parentWidget(), box->parentWidget());
         EXPECT_LT(pcl->geometry().right(), box->geometry().left());
         EXPECT_NE(pcl->parentWidget(), Child<QWidget>(d, kBar)->parentWidget());
       }},
      {"a bar without colour shows only its middle line",
       [](DialogRenderer* d) {
         QWidget* w = Child<QWidget>(d, kBar);
         EXPECT_NE(BarPixel(w, 2), QColor(0, 96, 0));
         // The line in the middle of the bar is black and is drawn even when the bar has no
         // colour.
         EXPECT_EQ(w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2), QColor(Qt::black));
       }},
      {"the bar fills its share of the height in its colour",
       [](DialogRenderer* d) {
         Child<QCheckBox>(d, kOn)->click();
         QWidget* w = Child<QWidget>(d, kBar);
         const int h = w->height();
         EXPECT_EQ(BarPixel(w, 2), QColor(0, 96, 0));
         // At level 50 the colour reaches half the height. The test looks three pixels below that
         // point, to stay off the middle line, and near the top, where there must be none.
         EXPECT_EQ(BarPixel(w, h / 2 - 3), QColor(0, 96, 0));
         EXPECT_NE(BarPixel(w, h - 2), QColor(0, 96, 0));
       }},
      {"the bar follows its edit",
       [](DialogRenderer* d) {
         Type(d, kPcl, "100");
         QWidget* w = Child<QWidget>(d, kBar);
         EXPECT_EQ(BarPixel(w, w->height() - 2), QColor(0, 96, 0));
         Type(d, kPcl, "0");
         EXPECT_NE(BarPixel(w, 1), QColor(0, 96, 0));
         // Puts the level back to 50, so the block ends with the value it started from.
         Type(d, kPcl, "50");
       }},
      {"a hidden edit and its label are shown by their rule",
       [](DialogRenderer* d) {
         EXPECT_TRUE(Child<QLineEdit>(d, kNumber)->isVisible());
         EXPECT_TRUE(Child<QLabel>(d, kHiddenLabel)->isVisible());
         Child<QCheckBox>(d, kOn)->click();
         EXPECT_FALSE(Child<QLineEdit>(d, kNumber)->isVisible());
         EXPECT_FALSE(Child<QLabel>(d, kHiddenLabel)->isVisible());
         Child<QCheckBox>(d, kOn)->click();
         EXPECT_TRUE(Child<QLineEdit>(d, kNumber)->isVisible());
       }},
      {"the OK guard refuses with its message and focuses the field",
       [&told](DialogRenderer* d) {
         Type(d, kNumber, "12;3");
         kavtest::WhenModal<QMessageBox>([&told](QMessageBox* box) {
           told.push_back(box->text().toStdString());
           box->button(QMessageBox::Ok)->click();
         });
         Press(d, kav::IDOK);
         EXPECT_TRUE(d->isVisible());
         EXPECT_EQ(d->focusWidget(), Child<QLineEdit>(d, kNumber));
         // Removes the semicolon, so that the OK pressed after the last row gets past the guard.
         Type(d, kNumber, "123");
       }},
  };
  kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      row.check(d);
    }
    Press(d, kav::IDOK);
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDOK);
  EXPECT_EQ(told, (std::vector<std::string>{"No ';' in the number!"}));
  EXPECT_STREQ(block.number, "123");
  EXPECT_EQ(block.on, 1);
}

// However many controls a dialog has, it opens within the screen's free area with its OK and
// Cancel in view: the body scrolls, no control is squeezed, and a list shows its longest line whole.
TEST_F(QtRendererTest, ADialogFitsTheScreenItOpensOn) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    int edits;
    const char* longLine;
    bool framed;  // the edits in one frame, which no column break divides
    bool scrolls;
  };
  // Every edit's row is more than ten pixels high, and less than thirty.
  const int tooMany = screen.height() / 10 + 10;
  // On the same screen 50 edits, under 1500 pixels together: two columns of the screen's height
  // hold them, so nothing has to scroll.
  const int twoColumns = screen.height() / 20;
  const Case cases[] = {
      {"a short dialog is shown whole", 3, "Two", false, false},
      {"a frame taller than the screen scrolls", tooMany, "Two", true, true},
      {"loose controls taller than the screen stand in columns", twoColumns, "Two", false, false},
      {"a list is as wide as its longest line", 3, "Compare IMEI to Scanned IMEI and Serial Number\t1.2.3.4", false, false},
  };
  constexpr int kFirstEdit = 4000;
  constexpr int kLongList = 3999;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogModel m(&kModule, 9105, 0, "Fit");
    // Columns are broken between controls but not within a frame. The same kind of edits, once
    // framed, therefore has to scroll.
    if (c.framed) m.Group(3998, 0, "Edits");
    // All the edits may share one offset, because this test looks at the layout and leaves with
    // Cancel; no value is stored.
    for (int i = 0; i < c.edits; ++i) m.Int(kFirstEdit + i, offsetof(BarBlock, pcl));
    if (c.framed) m.GroupEnd();
    m.List(kLongList, offsetof(BarBlock, pcl), FieldType::Int32, {{0, "One", 1}, {0, c.longLine, 2}});
    m.OkCancel();
    BarBlock block{};
    kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
      EXPECT_TRUE(screen.contains(d->frameGeometry())) << d->frameGeometry().height() << " px high";
      for (int id : {kav::IDOK, kav::IDCANCEL}) {
        QPushButton* button = Child<QPushButton>(d, id);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        // The button's own position is relative to its parent, so its corner is mapped to global
        // coordinates before it is compared with the screen.
        EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
      }
      auto* body = d->findChild<QScrollArea*>(QStringLiteral("body"));
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(body->verticalScrollBar()->isVisible(), c.scrolls);
      // It is never narrower than its controls.
      EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
      // The keys go to the first control, as in any dialog, not to the area that scrolls.
      EXPECT_TRUE(kavtest::WaitActive(d));
      EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(d, kFirstEdit));
      for (int i = 0; i < c.edits; ++i) {
        QLineEdit* edit = Child<QLineEdit>(d, kFirstEdit + i);
        EXPECT_GE(edit->height(), edit->minimumSizeHint().height());
      }
      QListWidget* list = Child<QListWidget>(d, kLongList);
      const QString longest = QString::fromLatin1(c.longLine);
      // The viewport is what is left of the list inside its frame and beside a scroll bar, so this
      // compares the width in which a line is really drawn.
      EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(longest)) << longest.toStdString();
      Press(d, kav::IDCANCEL);
    });
    DialogSession session(m, &block, sizeof block);
    EXPECT_EQ(host_.RunModal(session), kav::IDCANCEL);
  }
}

// The composite forms drawn for real: a hexadecimal edit that puts back what it cannot store, an
// address of four parts, a frame inside a frame, and an edit that runs its hook when the focus leaves it.
TEST_F(QtRendererTest, CompositeFormsTakeTheOperatorsInput) {
  struct Forms {
    uint32_t code;
    uint8_t ip[4];
    int32_t count;
    int32_t left;
  };
  enum : int { kHex = 50, kIp, kOuter, kInner, kLeaving, kNext };
  DialogModel m(&kModule, 9200, 0, "forms");
  m.Group(kOuter, 0, "Measurements");
  // 0x1FF is the largest value accepted: 1A0, typed below, is 416 and lies under 511.
  m.Hex(kHex, {static_cast<long>(offsetof(Forms, code)), FieldType::UInt32, 0, 1}, 3, 0x1FF);
  // nesting = 1 puts this frame inside the one opened before it. The hexadecimal edit was declared
  // earlier and so stays in the outer frame only.
  m.Group(kInner, 0, "Limits").nesting = 1;
  // Each part of the address has a binding of its own, to one of four consecutive bytes. The
  // widgets are named by the control's id and the part's position, from 0 to 3.
  m.IpAddress(kIp, {static_cast<long>(offsetof(Forms, ip)), FieldType::UInt8, 0, 1},
              {static_cast<long>(offsetof(Forms, ip) + 1), FieldType::UInt8, 0, 1},
              {static_cast<long>(offsetof(Forms, ip) + 2), FieldType::UInt8, 0, 1},
              {static_cast<long>(offsetof(Forms, ip) + 3), FieldType::UInt8, 0, 1});
  // The hook writes another field than the one being edited: 41 in count gives 42 in left. The
  // edit kNext shows left, which makes the moment the hook runs visible.
  m.Int(kLeaving, offsetof(Forms, count), FieldType::Int32).onLeave = [](DialogSession& s) {
    s.SetWorkingField<int32_t>(offsetof(Forms, left), s.WorkingField<int32_t>(offsetof(Forms, count)) + 1);
  };
  m.Int(kNext, offsetof(Forms, left), FieldType::Int32);
  m.OkCancel();
  Forms block{0x1F, {10, 0, 0, 1}, 3, 0};
  kavtest::WhenModal<DialogRenderer>([](DialogRenderer* d) {
    auto* outer = Child<QGroupBox>(d, kOuter);
    auto* inner = Child<QGroupBox>(d, kInner);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(outer->isAncestorOf(inner)) << "the inner frame stands inside the outer one";
    EXPECT_TRUE(inner->isAncestorOf(Child<QWidget>(d, kIp)));
    EXPECT_FALSE(inner->isAncestorOf(Child<QLineEdit>(d, kHex)));

    auto* hex = Child<QLineEdit>(d, kHex);
    EXPECT_EQ(hex->text(), QStringLiteral("1F"));
    Type(d, kHex, QStringLiteral("1G"));
    EXPECT_EQ(hex->text(), QStringLiteral("1")) << "the G goes back";
    Type(d, kHex, QStringLiteral("1A0"));
    EXPECT_EQ(hex->text(), QStringLiteral("1A0"));

    auto* part2 = d->findChild<QLineEdit*>(QStringLiteral("%1.2").arg(kIp));
    ASSERT_NE(part2, nullptr);
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("%1.0").arg(kIp))->text(), QStringLiteral("10"));
    part2->setFocus();
    part2->selectAll();
    QTest::keyClicks(part2, QStringLiteral("168"));

    // Qt tells where the focus goes only within the active window.
    d->activateWindow();
    ASSERT_TRUE(kavtest::WaitActive(d));
    auto* leaving = Child<QLineEdit>(d, kLeaving);
    // The focus is given before typing, because Type does not move it and an edit that never had
    // the focus cannot lose it.
    leaving->setFocus();
    Type(d, kLeaving, QStringLiteral("41"));
    EXPECT_EQ(Child<QLineEdit>(d, kNext)->text(), QStringLiteral("0")) << "typing is no leaving";
    Child<QLineEdit>(d, kNext)->setFocus();
    EXPECT_EQ(Child<QLineEdit>(d, kNext)->text(), QStringLiteral("42")) << "the hook ran when the focus left";
    Press(d, kav::IDOK);
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDOK);
  EXPECT_EQ(block.code, 0x1A0u);
  EXPECT_EQ(std::vector<uint8_t>(block.ip, block.ip + 4), (std::vector<uint8_t>{10, 0, 168, 1}));
  EXPECT_EQ(block.left, 42);
}

// A frame's end drawn: what follows it stands below the frame, in the frame outside it or in
// the dialog itself, and a button there works as anywhere.
TEST_F(QtRendererTest, ControlsAfterTheEndOfAFrameStandBelowIt) {
  struct Values {
    int32_t target;
    int32_t inner;
    int32_t outer;
    int32_t clicks;
  };
  enum : int { kTarget = 60, kFrame, kOuter, kInner, kInInner, kAfterInner, kButton };
  DialogModel m(&kModule, 9201, 0, "ends");
  m.Group(kFrame, 0, "Target Network");
  m.Combo(kTarget, offsetof(Values, target), FieldType::Int32, {{0, "AMPS", 0}, {0, "TDMA", 1}});
  m.Group(kOuter, 0, "Measurements");
  m.Group(kInner, 0, "Limits").nesting = 1;
  m.Int(kInInner, offsetof(Values, inner), FieldType::Int32);
  // The argument is the depth of the frame that ends: 1 closes the inner frame and leaves the
  // outer one open for the next edit. The call without an argument further down closes the outer
  // one. The first frame needs no such call, since a new frame at the same depth follows it.
  m.GroupEnd(1);
  m.Int(kAfterInner, offsetof(Values, outer), FieldType::Int32);
  m.GroupEnd();
  m.Button(kButton, 0, 0, "Target Parameter ...").onClick = [](DialogSession& s) {
    s.SetWorkingField<int32_t>(offsetof(Values, clicks), s.WorkingField<int32_t>(offsetof(Values, clicks)) + 1);
  };
  m.OkCancel();
  Values block{1, 2, 3, 0};
  kavtest::WhenModal<DialogRenderer>([](DialogRenderer* d) {
    auto* frame = Child<QGroupBox>(d, kFrame);
    auto* outer = Child<QGroupBox>(d, kOuter);
    auto* inner = Child<QGroupBox>(d, kInner);
    auto* after = Child<QLineEdit>(d, kAfterInner);
    auto* button = Child<QPushButton>(d, kButton);
    ASSERT_TRUE(frame != nullptr && outer != nullptr && inner != nullptr && after != nullptr && button != nullptr);
    EXPECT_TRUE(frame->isAncestorOf(Child<QComboBox>(d, kTarget)));
    EXPECT_TRUE(inner->isAncestorOf(Child<QLineEdit>(d, kInInner)));
    EXPECT_TRUE(outer->isAncestorOf(after)) << "back in the outer frame";
    EXPECT_FALSE(inner->isAncestorOf(after));
    // The widgets have different parents, so their positions are mapped to the dialog before they
    // are compared.
    const auto bottom = [d](QWidget* box) { return box->mapTo(d, QPoint(0, box->height())).y(); };
    EXPECT_GT(after->mapTo(d, QPoint(0, 0)).y(), bottom(inner)) << "below the inner frame";
    for (QGroupBox* box : {frame, outer, inner}) EXPECT_FALSE(box->isAncestorOf(button)) << box->title().toStdString();
    EXPECT_GT(button->mapTo(d, QPoint(0, 0)).y(), bottom(outer)) << "below the frames";
    Press(d, kButton);
    Press(d, kav::IDOK);
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDOK);
  // The handler changed the working copy; the count reaches the block with OK.
  EXPECT_EQ(block.clicks, 1);
}

// A text longer than its field shows its beginning when the dialog opens, as an edit given its text does.
TEST_F(QtRendererTest, ALongTextShowsItsBeginning) {
  struct Values {
    char description[40];
  };
  constexpr int kDescription = 70;
  DialogModel m(&kModule, 9202, 0, "long text");
  m.Text(kDescription, offsetof(Values, description), sizeof(Values::description));
  m.OkCancel();
  Values block{};
  // The text has 38 characters and the array 40 bytes, so it fits whole with its terminating zero
  // while being longer than the edit is expected to show.
  std::snprintf(block.description, sizeof block.description, "%s", "Enter your description here, at length");
  kavtest::WhenModal<DialogRenderer>([](DialogRenderer* d) {
    auto* edit = Child<QLineEdit>(d, kDescription);
    ASSERT_NE(edit, nullptr);
    // QLineEdit::setText leaves the cursor at the end and scrolls a long text to it. Position 0
    // shows that the cursor was put back, and with it the view.
    EXPECT_EQ(edit->cursorPosition(), 0);
    Press(d, kav::IDCANCEL);
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDCANCEL);
}

// A wide button fills a row of its own across the dialog, under everything else; an ordinary
// closing button keeps its place in the button row.
TEST_F(QtRendererTest, AWideButtonSpansTheDialogBelowTheOtherControls) {
  struct WideCase {
    const char* name;
    bool okWide;
    bool withCancel;
  };
  const WideCase cases[] = {
      {"a prompt's only button, wide", true, false},
      {"a wide OK under a Cancel", true, true},
      {"an ordinary OK", false, false},
      {"ordinary OK and Cancel", false, true},
  };
  enum : int { kText = 70 };
  for (const WideCase& row : cases) {
    SCOPED_TRACE(row.name);
    DialogModel m(&kModule, 9202, 0, "wide");
    // Wide enough that a button the width of its caption is plainly narrower than the dialog.
    kav::dlg::Control& text = m.Label(kText, 0, "Close the lid of the box, then go on.");
    text.y = 1;
    text.w = 240;
    // The id and the end code are the same number, and no caption is given. Only the wide flag
    // changes between the rows of the table.
    m.Button(kav::IDOK, 0, kav::IDOK).wide = row.okWide;
    if (row.withCancel) m.Button(kav::IDCANCEL, 0, kav::IDCANCEL);
    kavtest::WhenModal<DialogRenderer>([&row](DialogRenderer* d) {
      auto* body = d->findChild<QScrollArea*>(QStringLiteral("body"));
      auto* ok = Child<QPushButton>(d, kav::IDOK);
      ASSERT_TRUE(body != nullptr && ok != nullptr);
      // Button and body are children of different widgets, so both rectangles are expressed in the
      // dialog's coordinates.
      const QRect okRect(ok->mapTo(d, QPoint(0, 0)), ok->size());
      const QRect bodyRect(body->mapTo(d, QPoint(0, 0)), body->size());
      EXPECT_TRUE(ok->isDefault());
      if (row.okWide) {
        // Left edge and width equal to the body's, and the top below its bottom: the button has a
        // row to itself outside the part that scrolls.
        EXPECT_EQ(okRect.left(), bodyRect.left());
        EXPECT_EQ(okRect.width(), bodyRect.width()) << "as wide as the dialog's content";
        EXPECT_GT(okRect.top(), bodyRect.bottom());
      } else {
        EXPECT_LT(okRect.width(), bodyRect.width() / 2) << "as wide as its caption";
      }
      if (row.withCancel) {
        auto* cancel = Child<QPushButton>(d, kav::IDCANCEL);
        ASSERT_NE(cancel, nullptr);
        const QRect cancelRect(cancel->mapTo(d, QPoint(0, 0)), cancel->size());
        if (row.okWide) EXPECT_GT(okRect.top(), cancelRect.bottom()) << "below the row of closing buttons";
        else EXPECT_EQ(okRect.top(), cancelRect.top()) << "beside Cancel";
      }
      Press(d, kav::IDOK);
    });
    DialogSession session(m, nullptr, 0);
    EXPECT_EQ(host_.RunModal(session), kav::IDOK);
  }
}

// Frames taller together than the screen stand in columns side by side, each whole, read (and
// tabbed through) down a column, then the next; a dialog that fits stays one column.
TEST_F(QtRendererTest, FramesStandInColumnsInReadingOrder) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct ColumnCase {
    const char* name;
    // The second case divides the screen's height by 130: a height of 1040 gives 8 frames, and at
    // some 200 pixels each they need about 1600, more than one column can hold.
    int frames;
    bool columns;
  };
  // A frame of six edits is some 200 pixels high: half of them stand in a column of the screen's height.
  const ColumnCase cases[] = {
      {"two frames fit one above the other", 2, false},
      {"frames half again as high as the screen", screen.height() / 130, true},
  };
  constexpr int kEditsPerFrame = 6;
  constexpr int kFirstFrame = 5000;
  constexpr int kFirstEdit = 5100;
  for (const ColumnCase& row : cases) {
    SCOPED_TRACE(row.name);
    DialogModel m(&kModule, 9203, 0, "Columns");
    std::vector<int> edits;
    for (int f = 0; f < row.frames; ++f) {
      m.Group(kFirstFrame + f, 0, "Frame " + std::to_string(f));
      for (int e = 0; e < kEditsPerFrame; ++e) {
        // Numbers the edits without gaps across the frames: edit 3 of frame 2 is 5100 + 2 * 6 + 3
        // = 5115. The ids are collected in the order declared, for comparison with the Tab order.
        const int id = kFirstEdit + f * kEditsPerFrame + e;
        m.Label(-1, 0, "Level " + std::to_string(e) + ":");
        m.Int(id, offsetof(BarBlock, pcl));
        edits.push_back(id);
      }
    }
    m.OkCancel();
    BarBlock block{};
    kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
      EXPECT_TRUE(screen.contains(d->frameGeometry())) << d->frameGeometry().width() << " x " << d->frameGeometry().height();
      auto* body = d->findChild<QScrollArea*>(QStringLiteral("body"));
      ASSERT_NE(body, nullptr);
      EXPECT_FALSE(body->verticalScrollBar()->isVisible());
      EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
      int columns = 1;
      for (int f = 1; f < row.frames; ++f) {
        auto* before = Child<QGroupBox>(d, kFirstFrame + f - 1);
        auto* frame = Child<QGroupBox>(d, kFirstFrame + f);
        ASSERT_TRUE(before != nullptr && frame != nullptr);
        const QRect a(before->mapTo(d, QPoint(0, 0)), before->size());
        const QRect b(frame->mapTo(d, QPoint(0, 0)), frame->size());
        // Neighbouring frames are compared in pairs. An equal left edge means the same column, and
        // the later frame must be lower; any other left edge must be a new column that starts
        // further right and higher up.
        if (b.left() == a.left()) {
          EXPECT_GT(b.top(), a.bottom()) << "below the frame before it, in its column";
        } else {
          EXPECT_GT(b.left(), a.right()) << "at the top of the next column";
          EXPECT_LT(b.top(), a.top());
          ++columns;
        }
      }
      if (row.columns) EXPECT_GT(columns, 1);
      else EXPECT_EQ(columns, 1);
      // The Tab key goes through the edits as they were declared.
      std::vector<int> tabbed;
      QWidget* w = Child<QLineEdit>(d, edits.front());
      ASSERT_NE(w, nullptr);
      // The focus chain is a ring that also passes widgets other than edits, which are skipped.
      // The first condition ends the walk after four steps per edit, so a missing edit makes the
      // comparison fail and does not loop for ever.
      for (size_t k = 0; k < 4 * edits.size() && tabbed.size() < edits.size(); ++k, w = w->nextInFocusChain()) {
        if (qobject_cast<QLineEdit*>(w) != nullptr) tabbed.push_back(w->objectName().toInt());
      }
      EXPECT_EQ(tabbed, edits);
      Press(d, kav::IDCANCEL);
    });
    DialogSession session(m, &block, sizeof block);
    EXPECT_EQ(host_.RunModal(session), kav::IDCANCEL);
  }
}

}  // namespace

namespace {

// A button the model gives a picture shows the picture in place of its caption, which names it in
// its tooltip; the picture is asked again after a change; a bitmap the module lacks leaves the caption.
// The system's icons (an exclamation mark beside a question) come from the style, not from a module.
TEST_F(QtRendererTest, AStandardIconShowsWithoutAModuleBitmap) {
  DialogModel m(&kModule, 9007, 0, "Kavro");
  m.Picture(61, kav::IDI_EXCLAMATION);
  m.Picture(62, kav::IDI_QUESTION);
  m.OkCancel();
  SmallBlock block{};
  DialogSession session(m, &block, sizeof block);
  // The dialog is built but neither shown nor run: the pictures are already set when the
  // constructor returns, so no host or script is needed.
  DialogRenderer dialog(session, dir_.path().toStdString());
  for (int id : {61, 62}) {
    auto* picture = dialog.findChild<QLabel*>(QString::number(id));
    ASSERT_NE(picture, nullptr) << id;
    EXPECT_FALSE(picture->pixmap().isNull()) << id;
  }
}

TEST_F(QtRendererTest, AButtonShowsThePictureItsModelGives) {
  enum : int { kDrawn = 80, kFromModule, kMissing, kPlain };
  DialogModel m(&kModule, 9204, 0, "pictures");
  m.Int(kCount, offsetof(SmallBlock, count));
  m.Button(kDrawn, 0, 0, "...").image = [](const DialogSession& s) {
    kav::Bitmap b;
    // The width follows the edit and is read during typing: on the way to 24 the value is 2 for a
    // moment. The clamp keeps the bitmap from having no width at all.
    b.width = std::clamp(s.WorkingField<int32_t>(offsetof(SmallBlock, count)), 1, 40);
    b.height = 16;
    b.pixels.assign(static_cast<size_t>(b.width) * 16, 0xFF102030u);
    b.pixels[0] = 0x00000000u;  // a transparent corner
    return b;
  };
  m.Button(kFromModule, 0, 0, "Open").bitmapId = 5;
  // The module has no bitmap with this id, its one entry is 5, so the button has to fall back to
  // its caption.
  m.Button(kMissing, 0, 0, "Browse...").bitmapId = 77;
  m.Button(kPlain, 0, 0, "Plain");
  m.OkCancel();
  SmallBlock block{};
  block.count = 16;
  kavtest::WhenModal<DialogRenderer>([](DialogRenderer* d) {
    auto* drawn = Child<QPushButton>(d, kDrawn);
    auto* fromModule = Child<QPushButton>(d, kFromModule);
    auto* missing = Child<QPushButton>(d, kMissing);
    auto* plain = Child<QPushButton>(d, kPlain);
    ASSERT_TRUE(drawn != nullptr && fromModule != nullptr && missing != nullptr && plain != nullptr);
    ASSERT_FALSE(drawn->icon().isNull());
    EXPECT_TRUE(drawn->text().isEmpty());
    EXPECT_EQ(drawn->toolTip(), QStringLiteral("..."));
    EXPECT_EQ(drawn->iconSize(), QSize(16, 16));
    // The icon is rendered at the size the button uses, so that the pixel positions are those of
    // the bitmap: (0, 0) is the transparent corner and (5, 5) lies in the filled part.
    const QImage image = drawn->icon().pixmap(drawn->iconSize()).toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner stays transparent";
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0x10, 0x20, 0x30));
    Type(d, kCount, "24");
    EXPECT_EQ(drawn->iconSize(), QSize(24, 16)) << "drawn anew after the change";
    EXPECT_FALSE(fromModule->icon().isNull()) << "the module's bitmap 5";
    EXPECT_TRUE(fromModule->text().isEmpty());
    EXPECT_TRUE(missing->icon().isNull());
    EXPECT_EQ(missing->text(), QStringLiteral("Browse..."));
    EXPECT_TRUE(plain->icon().isNull());
    EXPECT_EQ(plain->text(), QStringLiteral("Plain"));
    Press(d, kav::IDCANCEL);
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDCANCEL);
}

// OK, Cancel and the other closing buttons stand in the order the platform's button box gives their
// roles, whatever order the dialog declares them in; their captions stay the dialog's.
TEST_F(QtRendererTest, ClosingButtonsStandInTheOrderOfTheirRoles) {
  struct OrderCase {
    const char* name;
    std::vector<std::pair<int, const char*>> declared;  // end code and caption, in the order declared
  };
  const OrderCase cases[] = {
      {"OK first", {{kav::IDOK, "OK"}, {kav::IDCANCEL, "Abbrechen"}}},
      {"Cancel first", {{kav::IDCANCEL, "Abbruch"}, {kav::IDOK, "OK"}}},
      {"no before yes", {{kav::IDNO, "&Nein"}, {kav::IDYES, "&Ja"}}},
  };
  for (const OrderCase& row : cases) {
    SCOPED_TRACE(row.name);
    DialogModel m(&kModule, 9205, 0, "order");
    m.Label(-1, 0, "Go on?");
    // The end code is used as the id too, which lets the script find a button by its code.
    for (const auto& [code, caption] : row.declared) m.Button(code, 0, code, caption);
    // The platform's own order of the same roles.
    QDialogButtonBox reference;
    std::vector<QString> expected;
    for (const auto& [code, caption] : row.declared) {
      // Any code other than OK, Yes and No counts as a rejection; in this table that is Cancel.
      const QDialogButtonBox::ButtonRole role = code == kav::IDOK    ? QDialogButtonBox::AcceptRole
                                                : code == kav::IDYES ? QDialogButtonBox::YesRole
                                                : code == kav::IDNO  ? QDialogButtonBox::NoRole
                                                                     : QDialogButtonBox::RejectRole;
      reference.addButton(QString::fromLatin1(caption), role);
    }
    // The box has to be shown and its events handled before its buttons have positions; until the
    // layout has run, sorting by x would say nothing.
    reference.show();
    QApplication::processEvents();
    const QList<QAbstractButton*> referenceButtons = reference.buttons();
    std::vector<QAbstractButton*> shownInOrder(referenceButtons.begin(), referenceButtons.end());
    std::sort(shownInOrder.begin(), shownInOrder.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    // The order expected is read from Qt at run time, so the test holds on platforms that put OK
    // first and on those that put it last.
    for (QAbstractButton* b : shownInOrder) expected.push_back(b->text());
    reference.hide();
    std::vector<QString> shown;
    kavtest::WhenModal<DialogRenderer>([&](DialogRenderer* d) {
      std::vector<QPushButton*> buttons;
      for (const auto& [code, caption] : row.declared) buttons.push_back(Child<QPushButton>(d, code));
      // The positions are taken relative to the dialog, which makes them comparable even if the
      // buttons do not share a parent.
      std::sort(buttons.begin(), buttons.end(),
                [d](QPushButton* a, QPushButton* b) { return a->mapTo(d, QPoint(0, 0)).x() < b->mapTo(d, QPoint(0, 0)).x(); });
      for (QPushButton* b : buttons) shown.push_back(b->text());
      d->reject();
    });
    DialogSession session(m, nullptr, 0);
    host_.RunModal(session);
    EXPECT_EQ(shown, expected);
  }
}

// An edit is as wide as what it holds, beside a table that makes the dialog wide; the button that
// acts on a field stands at its right, and a button of its own row is as wide as its caption.
TEST_F(QtRendererTest, FieldsAreAsWideAsWhatTheyHold) {
  struct Wide {
    int32_t slot;
    int32_t channel;
    uint8_t small;
    uint8_t pad[3];
    double level;
    char path[64];
    int32_t cells[8];
  };
  enum : int { kSlot = 90, kChannel, kSmall, kLevel, kPath, kPick, kOptions, kCell = 100 };
  DialogModel m(&kModule, 9206, 0, "widths");
  m.Label(-1, 0, "Main Timeslot");
  m.Int(kSlot, offsetof(Wide, slot), FieldType::Int32, 0, 7);
  m.Label(-1, 0, "Traffic channel");
  m.Int(kChannel, offsetof(Wide, channel), FieldType::Int32);
  m.Label(-1, 0, "Count");
  m.UInt(kSmall, offsetof(Wide, small), FieldType::UInt8);
  m.Label(-1, 0, "Level");
  m.Double(kLevel, offsetof(Wide, level), FieldType::Double, -130, 30);
  m.Label(-1, 0, "Path:");
  m.Text(kPath, offsetof(Wide, path), sizeof(Wide::path));
  // A button declared right after an edit is set at its right. The next one follows a button and
  // not a field, so it gets a row of its own.
  m.Button(kPick, 0, 0, "...");
  m.Button(kOptions, 0, 0, "Options...");
  // A table whose cells make the dialog some 650 pixels wide.
  for (int k = 0; k < 8; ++k) {
    // Eight edits in one row, at offsets four bytes apart. Their common y and fixed width make the
    // table that widens the dialog.
    kav::dlg::Control& cell = m.Int(kCell + k, static_cast<long>(offsetof(Wide, cells) + 4 * k));
    cell.y = 10;
    cell.w = 50;
  }
  m.OkCancel();
  Wide block{};
  block.channel = 62;
  kavtest::WhenModal<DialogRenderer>([](DialogRenderer* d) {
    auto* body = d->findChild<QScrollArea*>(QStringLiteral("body"));
    ASSERT_NE(body, nullptr);
    // The conditions for the rest of the test: in a narrow dialog a field stretched to the full
    // width could pass for one of the right size.
    ASSERT_GT(body->width(), 600);
    ASSERT_FALSE(body->horizontalScrollBar()->isVisible());
    const auto digits = [d](int count) { return count * d->fontMetrics().horizontalAdvance(QLatin1Char('0')); };
    struct Held {
      int id;
      int characters;  // what the edit must show whole
    };
    // The characters come from the value range: 0 to 7 needs one digit, a 32-bit integer up to
    // eleven characters with its sign (-2147483648), an 8-bit count three (255).
    for (const Held& held : {Held{kSlot, 1}, Held{kChannel, 11}, Held{kSmall, 3}, Held{kLevel, 8}}) {
      SCOPED_TRACE(held.id);
      auto* edit = Child<QLineEdit>(d, held.id);
      ASSERT_NE(edit, nullptr);
      EXPECT_GE(edit->width(), digits(held.characters));
      // Short fields may be as wide as four digits, and 40 pixels are left for the frame and
      // margins, which depend on the style.
      EXPECT_LT(edit->width(), digits(std::max(held.characters, 4)) + 40) << "no wider than what it holds";
    }
    auto* path = Child<QLineEdit>(d, kPath);
    auto* pick = Child<QPushButton>(d, kPick);
    auto* options = Child<QPushButton>(d, kOptions);
    ASSERT_TRUE(path != nullptr && pick != nullptr && options != nullptr);
    // 63 characters are what an array of 64 bytes holds beside its terminating zero.
    EXPECT_GE(path->width(), 63 * d->fontMetrics().averageCharWidth()) << "a path shows what its field holds";
    const QRect pathRect(path->mapTo(d, QPoint(0, 0)), path->size());
    const QRect pickRect(pick->mapTo(d, QPoint(0, 0)), pick->size());
    EXPECT_GT(pickRect.left(), pathRect.right()) << "at the field's right";
    EXPECT_LT(pickRect.left() - pathRect.right(), 20);
    // The centres are compared and not the top edges, because a button and an edit may differ in
    // height.
    EXPECT_LE(std::abs(pickRect.center().y() - pathRect.center().y()), 2) << "on the field's row";
    EXPECT_LT(options->width(), body->width() / 4) << "as wide as its caption";
    Press(d, kav::IDCANCEL);
  });
  DialogSession session(m, &block, sizeof block);
  EXPECT_EQ(host_.RunModal(session), kav::IDCANCEL);
}

}  // namespace

namespace {

// Five doubles, two bytes and six bytes of pad: the size is a multiple of 8, and the initializers
// that end in {} set the pad to zero.
struct LimitsBlock {
  double peakLower, peakUpper, minUpper, bler, timeout;
  uint8_t judged, timeoutOn;
  uint8_t pad[6];
};

// What the label walk reads in a limits dialog drawn as it is declared: names of the faults, in order.
std::vector<std::string> Faults(DialogModel& model) {
  std::vector<std::string> names;
  LimitsBlock block{19, 29, -47, 1, 30, 1, 1, {}};
  kavtest::WhenModal<DialogRenderer>([&names](DialogRenderer* d) {
    for (const kavtest::LabelFault& fault : kavtest::FieldsWithoutLabels(d))
      names.push_back(fault.name + (fault.inRow ? " on its row" : ""));
    Press(d, kav::IDCANCEL);
  });
  DialogSession session(model, &block, sizeof block);
  // The tests that use this function have no fixture, so it brings its own host and passes the
  // session to it directly.
  kav::QtDialogHost host;
  host.RunModal(session);
  return names;
}

}  // namespace

// A label whose text is missing (a translation left empty) is no label: the field beside it, first in a titled
// frame, stands without one, declared beside its label or in a row with it; with the text it stands by it.
TEST(QtRendererLabels, ALabelWithoutItsTextNamesNoField) {
  for (const bool inRow : {false, true}) {
    for (const char* text : {"Band:", "", " "}) {
      SCOPED_TRACE(std::string(inRow ? "in a row" : "beside") + " \"" + text + "\"");
      DialogModel model(&kModule, 9303, 0, "Handover");
      model.Group(-1, 0, "Network");
      kav::dlg::Control& label = model.Label(-1, 0, text);
      kav::dlg::Control& field = model.Double(11, offsetof(LimitsBlock, peakLower), FieldType::Double);
      // Row() hands out a new row number, and both controls get the same one. Without it they are
      // laid out as a label with the field that follows.
      if (inRow) label.y = field.y = model.Row();
      // The second field keeps its label in all six cases, so the list expected can name no field
      // but 11.
      model.Label(-1, 0, "MNC:");
      model.Double(12, offsetof(LimitsBlock, peakUpper), FieldType::Double);
      model.GroupEnd();
      model.OkCancel();
      // The first letter tells the one real text, "Band:", from the empty one and the single
      // blank. A blank label counts as none, so field 11 is expected in both of those cases.
      EXPECT_EQ(Faults(model), *text == 'B' ? std::vector<std::string>{} : std::vector<std::string>{"11"});
    }
  }
}

// Limits declared as a label and two edits in no row, under heads stacked over nothing, put the upper limit alone on
// the line under the lower one: the walk names the lone edits and the heads. Declared as table rows, with an empty
// cell where a value has only its upper limit, every limit stands under its head on its label's row; a switch
// without a caption beside the limit it switches is for the walk's table to excuse, and one before its label stands
// right next to it.
TEST(QtRendererLabels, LimitTablesKeepEveryLimitUnderItsHead) {
  DialogModel loose(&kModule, 9301, 0, "Limits");
  loose.Label(-1, 0, "Lower Limit (dBm):");
  loose.Label(-1, 0, "Upper Limit (dBm):");
  loose.Label(-1, 0, "Max. Power Peak (dBm):");
  loose.Double(11, offsetof(LimitsBlock, peakLower), FieldType::Double);
  loose.Double(12, offsetof(LimitsBlock, peakUpper), FieldType::Double);
  loose.Label(-1, 0, "Min. Power Peak (dBm):");
  loose.Double(13, offsetof(LimitsBlock, minUpper), FieldType::Double);
  loose.OkCancel();
  // Edit 13 is not in the list, because it follows a label of its own; edit 12 comes after another
  // edit and is left without one.
  EXPECT_EQ(Faults(loose), (std::vector<std::string>{"12", "Lower Limit (dBm):"}));

  DialogModel table(&kModule, 9302, 0, "Limits");
  const int heads = table.Row();
  // The empty cell stands over the column of row labels, so the two heads move on to the columns
  // of the lower and the upper limits.
  table.Gap(heads);
  table.Label(-1, 0, "Lower Limit (dBm):").y = heads;
  table.Label(-1, 0, "Upper Limit (dBm):").y = heads;
  const int peak = table.Row();
  table.Label(-1, 0, "Max. Power Peak (dBm):").y = peak;
  table.Double(11, offsetof(LimitsBlock, peakLower), FieldType::Double).y = peak;
  table.Double(12, offsetof(LimitsBlock, peakUpper), FieldType::Double).y = peak;
  const int min = table.Row();
  table.Label(-1, 0, "Min. Power Peak (dBm):").y = min;
  // Keeps the lower limit's column empty. Without this cell edit 13 would slide to the left and
  // stand under the wrong head.
  table.Gap(min);
  table.Double(13, offsetof(LimitsBlock, minUpper), FieldType::Double).y = min;
  table.Label(-1, 0, "Block errors");  // in no row: the table ends above it
  const int bler = table.Row();
  table.Label(-1, 0, "BLER (%):").y = bler;
  table.Double(14, offsetof(LimitsBlock, bler), FieldType::Double).y = bler;
  // This switch has no caption and comes after its edit, which is why it is the one fault expected
  // from the whole table, reported as "15 on its row".
  table.Check(15, 0, offsetof(LimitsBlock, judged), FieldType::UInt8).y = bler;
  table.Label(-1, 0, "Waiting");
  const int timeout = table.Row();
  // Here the switch comes before the label and is not expected among the faults, although it has
  // no caption either.
  table.Check(16, 0, offsetof(LimitsBlock, timeoutOn), FieldType::UInt8).y = timeout;
  table.Label(17, 0, "Time-out (s):").y = timeout;
  table.Double(18, offsetof(LimitsBlock, timeout), FieldType::Double).y = timeout;
  // A wide line below makes the dialog, and so the rows, wider than what they hold.
  table.Label(-1, 0, "Remarks");
  const int remark = table.Row();
  table.Label(-1, 0, "Remark:").y = remark;
  kav::dlg::Control& wide = table.Derived(19, [](const DialogSession&) { return std::string("-"); });
  wide.y = remark;
  wide.w = 400;
  table.OkCancel();
  EXPECT_EQ(Faults(table), (std::vector<std::string>{"15 on its row"}));

  LimitsBlock block{19, 29, -47, 1, 30, 1, 1, {}};
  kavtest::WhenModal<DialogRenderer>([](DialogRenderer* d) {
    QLineEdit* lower = Child<QLineEdit>(d, 11);
    QLineEdit* upper = Child<QLineEdit>(d, 12);
    QLineEdit* minimum = Child<QLineEdit>(d, 13);
    ASSERT_TRUE(lower && upper && minimum);
    EXPECT_EQ(lower->y(), upper->y());
    // Edits of different rows can be compared by x because the rows of a table line up in columns;
    // this is the effect of the gap in the third row.
    EXPECT_EQ(minimum->x(), upper->x());  // the upper limit's column, not the lower one's
    EXPECT_GT(minimum->y(), upper->y());
    // A switch without a caption takes no column's share of its row: the label it goes with follows it closely.
    auto* on = Child<QCheckBox>(d, 16);
    auto* label = Child<QLabel>(d, 17);
    ASSERT_TRUE(on && label);
    // A check box and a label differ in height, so their middles are compared, with two pixels
    // allowed for rounding.
    EXPECT_NEAR(on->y() + on->height() / 2, label->y() + label->height() / 2, 2);
    // Measured from the left edge of the switch to that of the label: the width of the box itself
    // and about two characters. A column's share of this wide row would be far more.
    EXPECT_LT(label->x() - on->x(), on->sizeHint().width() + 2 * d->fontMetrics().averageCharWidth());
    Press(d, kav::IDCANCEL);
  });
  DialogSession session(table, &block, sizeof block);
  kav::QtDialogHost host;
  EXPECT_EQ(host.RunModal(session), kav::IDCANCEL);
}
