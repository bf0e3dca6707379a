// Offscreen tests of the sequence editor window: lists and columns, drags, keys, scrolling, files, OK and Cancel.
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../platform/qt/tests/QtTestSupport.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/ui/SequenceEditorDialog.h"

namespace {

using kav::ui::SequenceEditorDialog;
using Ids = kav::ui::SequenceEditorIds;

// Parameter block of a fake test item. The tests copy it byte by byte into and out of the
// application's blocks, so it must stay a plain struct with no pointers or owning members.
struct FakeParams {
  char Description[24];
  // Counts the ConfigureTest calls on this block. LoadDefaults leaves it alone, so a count is
  // exact only in a block that began zeroed, as SetAppSequence makes it.
  int32_t Configured;
  // SetAppSequence stores the entry's position from 0 here and LoadDefaults stores -1, so a block
  // tells which of the two filled it.
  int32_t Tag;
};

// A test item without a library behind it. Its texts derive from its name alone, so a test can
// predict what each list line must show.
class FakeItem : public TestItems {
public:
  explicit FakeItem(std::string name) : name_(std::move(name)) {}
  // Must equal the size of the blocks that SetAppSequence builds, since both describe the same
  // FakeParams.
  int32_t GetInitParamSize() override { return sizeof(FakeParams); }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  // Writes the same "about " text as SetAppSequence, so an entry added in the editor and one that
  // was there before look alike: item F gives "about F" either way.
  void LoadDefaults(void* initset) override {
    auto* p = static_cast<FakeParams*>(initset);
    kav::CopyText(p->Description, sizeof(p->Description), ("about " + name_).c_str());
    p->Tag = -1;
  }
  // Opens no window and only raises the counter, which lets a test see which entry's block was
  // configured and how often.
  void ConfigureTest(void* initset) override { ++static_cast<FakeParams*>(initset)->Configured; }
  // The returned pointer points into the caller's block and is good only as long as that block
  // stays where it is.
  const char* GetDescription(void* initset) override { return static_cast<FakeParams*>(initset)->Description; }

private:
  std::string name_;
};

// Gives each test an application with six items A to F, an empty folder, and a scripted dialog
// host and message port in place of the real ones. The editor window is made later by Open, once
// the test has chosen the sequence.
class SequenceEditorDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string; afterwards it holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro-seqdlg-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    app.config->programDir = dir;
    // Loaded out of alphabetical order on purpose: a sorted available list can then only come from
    // the dialog's own sorting.
    for (const char* name : {"E", "B", "F", "A", "D", "C"}) {
      items.push_back(std::make_unique<FakeItem>(name));
      // The fixture keeps ownership and the application gets a bare pointer. The item and its name
      // go in at the same index of the two vectors.
      app.loadedItems.push_back(items.back().get());
      app.itemNames.push_back(name);
    }
    // Host and port are process-wide, so the earlier ones are kept here for TearDown to put back.
    oldHost = kav::GetDialogHost();
    oldPort = kav::GetMainWindowPort();
    kav::SetDialogHost(&dialogs);
    kav::SetMainWindowPort(&port);
  }
  void TearDown() override {
    // The window goes first, while the application it refers to and the scripted host are still in
    // place.
    dialog.reset();
    // The scripted host and the port are members of this fixture and die with it, so the global
    // pointers must stop naming them before that.
    kav::SetDialogHost(oldHost);
    kav::SetMainWindowPort(oldPort);
    std::error_code error;
    // The overload with an error code does not throw, so a folder that can't be removed doesn't
    // fail the test.
    std::filesystem::remove_all(dir, error);
  }

  // Replaces the application's sequence directly, without the editor. Names and parameter blocks
  // are two parallel vectors, so each pass adds one element to both.
  void SetAppSequence(const std::vector<std::string>& idents) {
    app.ClearSequence();
    int32_t tag = 0;
    for (const std::string& ident : idents) {
      // The braces zero the whole block, which starts Configured at 0.
      FakeParams p{};
      kav::CopyText(p.Description, sizeof(p.Description), ("about " + ident).c_str());
      p.Tag = tag++;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
      app.sequenceIdents.push_back(ident);
      // Copies the bytes of the local struct into a block of its own; the struct ends with the
      // loop pass.
      app.sequenceParams.push_back(Block(bytes, bytes + sizeof(p)));
    }
  }
  // Sets the sequence before the dialog is constructed, since the dialog takes its content from
  // the application. A second call replaces the earlier window, so a reference from the first call
  // is then no longer usable.
  SequenceEditorDialog& Open(const std::vector<std::string>& idents) {
    SetAppSequence(idents);
    dialog = std::make_unique<SequenceEditorDialog>(app);
    dialog->show();
    // Clicks and width checks rely on item rectangles and viewport sizes, so the window has to be
    // on screen first.
    EXPECT_TRUE(kavtest::WaitExposed(dialog.get()));
    return *dialog;
  }
  static QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }
  // Walks the rows instead of asking for the selected items, so the result is in line order
  // however the lines were selected.
  static QStringList SelectedTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->isSelected()) texts << list->item(i)->text();
    }
    return texts;
  }
  // Gives the row in the sorted list, not the load order: F was loaded third but stands at row 5.
  // A name that isn't listed gives -1.
  int AvailableLine(const QString& name) const {
    const QList<QListWidgetItem*> found = dialog->AvailableList()->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? -1 : dialog->AvailableList()->row(found.first());
  }
  // The point is in viewport coordinates, which is why the mouse events go to the viewport and not
  // to the list. The row must exist.
  QPoint Center(QListWidget* list, int row) const { return list->visualItemRect(list->item(row)).center(); }
  void Click(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, Center(list, row));
  }
  // A drop as the window system delivers it: enter, move and drop over `row` of the sequence list.
  void DeliverDrop(const char* format, int row) {
    QListWidget* list = dialog->SequenceList();
    // A negative row picks a point two pixels above the bottom edge, which lies below the last
    // entry as long as the entries don't fill the list.
    const QPoint pos = row >= 0 ? Center(list, row) : QPoint(5, list->viewport()->height() - 2);
    QMimeData mime;
    // The format name tells the list what kind of drag arrives. Which entries are dragged was
    // settled before, by AvailableDragStarting or SequenceDragStarting, so one of them has to be
    // called first.
    mime.setData(QString::fromLatin1(format), QByteArray());
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    // A failed ASSERT leaves only this helper, not the test that called it; the test runs on and
    // fails again at its own list comparison.
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());
  }
  // Reads the application's sequence, not the window's, so a test can tell edits still pending in
  // the editor from those taken over.
  QStringList AppIdents() const {
    QStringList idents;
    for (const std::string& ident : app.sequenceIdents) idents << QString::fromStdString(ident);
    return idents;
  }

  std::string dir;
  // Declared before dialog and therefore destroyed after it; the dialog is constructed with a
  // reference to this object.
  CKavroApp app;
  std::vector<std::unique_ptr<FakeItem>> items;
  // Answers the editor's questions from a queue the test fills beforehand, and logs what was
  // shown.
  kav::ScriptedDialogHost dialogs;
  kav::HeadlessMessagePort port;
  kav::DialogHost* oldHost = nullptr;
  kav::MessagePort* oldPort = nullptr;
  std::unique_ptr<SequenceEditorDialog> dialog;
};

TEST_F(SequenceEditorDialogTest, ShowsTheSortedItemsTheSequenceAndItsColumns) {
  // The sequence is unsorted so that the two lists show different rules: the available items are
  // sorted, the sequence keeps its order.
  SequenceEditorDialog& d = Open({"C", "A", "B"});
  EXPECT_EQ(QStringList({"A", "B", "C", "D", "E", "F"}), Texts(d.AvailableList()));
  EXPECT_EQ(QStringList({"C", "A", "B"}), Texts(d.SequenceList()));
  // Numbers start at 1 and are padded to three characters, so row 0 shows two spaces and a 1.
  EXPECT_EQ(QStringList({"  1", "  2", "  3"}), Texts(d.NumberColumn()));
  EXPECT_EQ(QStringList({"about C", "about A", "about B"}), Texts(d.DescriptionColumn()));
  EXPECT_FALSE(d.NumberColumn()->isEnabled());
  EXPECT_FALSE(d.DescriptionColumn()->isEnabled());
  // Nothing is selected yet, so the buttons that need a selection are off. The second group works
  // without one and is on from the start.
  for (int id : {int(Ids::AddItem), int(Ids::RemoveItems), int(Ids::Properties), int(Ids::Duplicate),
                 int(Ids::AppendCopies), int(Ids::InsertSequence), int(Ids::SaveSelection)}) {
    EXPECT_FALSE(d.Button(id)->isEnabled()) << id;
  }
  for (int id : {int(Ids::RemoveAll), int(Ids::LoadSequence), int(Ids::SaveSequence), int(Ids::CommonSettings),
                 int(Ids::CopyList), int(Ids::Ok)}) {
    EXPECT_TRUE(d.Button(id)->isEnabled()) << id;
  }
}

// The longest names of the installed libraries show whole, in the available list and in the
// sequence, at the size the window opens with.
TEST_F(SequenceEditorDialogTest, NoItemNameIsCutAtTheDefaultSize) {
  const std::vector<std::string> longNames = {"Overwrite Seq. Attenuation Settings", "Search for Occupied WCDMA Channels",
                                              "Compare IMEI to Scanner"};
  // The items are added before Open creates the window, so that its lists and its opening size can
  // take them into account.
  for (const std::string& name : longNames) {
    items.push_back(std::make_unique<FakeItem>(name));
    app.loadedItems.push_back(items.back().get());
    app.itemNames.push_back(name);
  }
  SequenceEditorDialog& d = Open({"A", longNames[0], longNames[1], longNames[2]});
  for (const QListWidget* list : {d.AvailableList(), d.SequenceList()}) {
    SCOPED_TRACE(list->objectName().toStdString());
    // The item view keeps a margin either side of a line's text.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int row = 0; row < list->count(); ++row) {
      const QString text = list->item(row)->text();
      // With a style margin of 2 pixels, margins is 2 * (2 + 1) = 6, so a text 200 pixels wide
      // needs a viewport of at least 206.
      EXPECT_LE(list->fontMetrics().horizontalAdvance(text) + margins, list->viewport()->width()) << text.toStdString();
    }
  }
}

// Every caption stands clear of its button's frame, in both languages: at least one average
// character either side of the text.
TEST_F(SequenceEditorDialogTest, ButtonCaptionsKeepAMarginInBothLanguages) {
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    SCOPED_TRACE(language);
    // The language has to be set before Open, so that the window is built with the captions being
    // measured.
    kav::SetLanguage(language);
    SequenceEditorDialog& d = Open({"A"});
    for (const QPushButton* button : d.findChildren<QPushButton*>()) {
      const QFontMetrics metrics = button->fontMetrics();
      // Checks the room left over in total: with an average character of 7 pixels, the button must
      // be at least 14 pixels wider than its caption.
      EXPECT_GE(button->width() - metrics.horizontalAdvance(button->text()), 2 * metrics.averageCharWidth())
          << button->text().toStdString();
    }
    dialog.reset();
  }
  kav::SetLanguage(kav::LangEnglish);
}

TEST_F(SequenceEditorDialogTest, ClicksSelectAndEnableTheButtons) {
  SequenceEditorDialog& d = Open({"A", "B", "C", "D"});
  Click(d.SequenceList(), 1);
  EXPECT_EQ(QStringList({"B"}), SelectedTexts(d.SequenceList()));
  EXPECT_TRUE(d.Button(Ids::Duplicate)->isEnabled());
  // Shift extends from the line clicked last, row 1, to row 3, and so takes in C as well.
  Click(d.SequenceList(), 3, Qt::ShiftModifier);
  EXPECT_EQ(QStringList({"B", "C", "D"}), SelectedTexts(d.SequenceList()));
  // Duplicate was on with one entry selected and goes off with three, while removing works for
  // several at once.
  EXPECT_FALSE(d.Button(Ids::Duplicate)->isEnabled());
  EXPECT_TRUE(d.Button(Ids::RemoveItems)->isEnabled());
  // Control toggles one line and leaves the others alone, so only C drops out.
  Click(d.SequenceList(), 2, Qt::ControlModifier);
  EXPECT_EQ(QStringList({"B", "D"}), SelectedTexts(d.SequenceList()));
  // Selecting an available item clears the sequence's selection.
  Click(d.AvailableList(), AvailableLine("E"));
  EXPECT_TRUE(SelectedTexts(d.SequenceList()).isEmpty());
  EXPECT_TRUE(d.Button(Ids::AddItem)->isEnabled());
  EXPECT_FALSE(d.Button(Ids::RemoveItems)->isEnabled());
  // The click on E left no selection in the sequence, and the added entry goes to the end.
  QTest::mouseClick(d.Button(Ids::AddItem), Qt::LeftButton);
  EXPECT_EQ(QStringList({"A", "B", "C", "D", "E"}), Texts(d.SequenceList()));
}

TEST_F(SequenceEditorDialogTest, DragFromTheAvailableListThenOkReplacesTheApplicationsSequence) {
  SequenceEditorDialog& d = Open({"A", "B", "C"});
  // The steps of the drag are called one by one, because a real drag can't be held open offscreen.
  // Starting it adds an empty line at the end as a place to drop on, so three entries show as four
  // lines.
  ASSERT_TRUE(d.AvailableDragStarting(AvailableLine("F")));
  EXPECT_EQ(QStringList({"A", "B", "C", ""}), Texts(d.SequenceList()));  // the drop line
  EXPECT_EQ(4, d.NumberColumn()->count());
  // Row 1 holds B at this moment. The dropped item takes that place and pushes B down.
  DeliverDrop(kav::ui::kAvailableItemMime, 1);
  d.AvailableDragFinished();
  EXPECT_EQ(QStringList({"A", "F", "B", "C"}), Texts(d.SequenceList()));
  EXPECT_EQ(QStringList({"about A", "about F", "about B", "about C"}), Texts(d.DescriptionColumn()));
  // The editor works on its own copy: until OK is clicked the application still has the old three
  // entries.
  EXPECT_EQ(QStringList({"A", "B", "C"}), AppIdents());
  QTest::mouseClick(d.Button(Ids::Ok), Qt::LeftButton);
  EXPECT_EQ(QDialog::Accepted, d.result());
  EXPECT_EQ(QStringList({"A", "F", "B", "C"}), AppIdents());
}

TEST_F(SequenceEditorDialogTest, DragOfTheSelectionWithinTheSequence) {
  SequenceEditorDialog& d = Open({"A", "B", "C", "D", "E", "F"});
  Click(d.SequenceList(), 1);
  Click(d.SequenceList(), 2, Qt::ControlModifier);
  // Presses on an entry that is already selected and doesn't release. Both B and C must stay
  // selected, since the whole selection is to be dragged.
  QTest::mousePress(d.SequenceList()->viewport(), Qt::LeftButton, Qt::NoModifier, Center(d.SequenceList(), 1));
  ASSERT_TRUE(d.SequenceDragStarting());
  // Row 4 is E, and the dragged entries land before it. With B and C taken out from above, E moves
  // up to index 2, so they end at rows 2 and 3.
  DeliverDrop(kav::ui::kSequenceEntriesMime, 4);
  d.SequenceDragFinished();
  EXPECT_EQ(QStringList({"A", "D", "B", "C", "E", "F"}), Texts(d.SequenceList()));
  // The selection follows the moved entries, which lets the next drag take the same two without
  // another click.
  EXPECT_EQ(QStringList({"B", "C"}), SelectedTexts(d.SequenceList()));
  // Below the last entry: to the end.
  ASSERT_TRUE(d.SequenceDragStarting());
  DeliverDrop(kav::ui::kSequenceEntriesMime, -1);
  d.SequenceDragFinished();
  EXPECT_EQ(QStringList({"A", "D", "E", "F", "B", "C"}), Texts(d.SequenceList()));
  // Esc and the title bar's close ask before the moves are dropped; No keeps the editor open.
  dialogs.QueueAnswer(kav::IDNO);
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_TRUE(d.isVisible());
  dialogs.QueueAnswer(kav::IDNO);
  // close() returns false when the window refuses to close, which is what the answer No must
  // cause.
  EXPECT_FALSE(d.close());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(QStringList({"A", "D", "E", "F", "B", "C"}), Texts(d.SequenceList()));
  dialogs.QueueAnswer(kav::IDYES);
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(QDialog::Rejected, d.result());
  // The answer Yes drops both moves: the application still has the order the test began with.
  EXPECT_EQ(QStringList({"A", "B", "C", "D", "E", "F"}), AppIdents());
  int questions = 0;
  // Counts only message entries of the log. Two refused attempts and one confirmed make three, so
  // each attempt asked exactly once.
  for (const auto& shown : dialogs.Log()) questions += shown.kind == "message" ? 1 : 0;
  EXPECT_EQ(3, questions);
}

// Offscreen the window system ends a drag at once, as if it was dropped nowhere: the real
// mouse drags must then leave both lists as they were.
TEST_F(SequenceEditorDialogTest, RealMouseDragsThatEndNowhereChangeNothing) {
  SequenceEditorDialog& d = Open({"A", "B", "C"});
  QListWidget* available = d.AvailableList();
  const QPoint from = Center(available, AvailableLine("D"));
  QTest::mousePress(available->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  // Three times the start distance is surely past the threshold: at 10 pixels, the mouse moves 30
  // and a drag begins.
  QTest::mouseMove(available->viewport(), from + QPoint(0, 3 * QApplication::startDragDistance()));
  QTest::mouseRelease(available->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  EXPECT_EQ(QStringList({"A", "B", "C"}), Texts(d.SequenceList()));
  // The editor must also have left its drag state. The equal texts above show that the extra drop
  // line is gone as well.
  EXPECT_FALSE(d.Editor().AvailableDragActive());

  QListWidget* sequence = d.SequenceList();
  const QPoint start = Center(sequence, 0);
  QTest::mousePress(sequence->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(sequence->viewport(), start + QPoint(0, 3 * QApplication::startDragDistance()));
  QTest::mouseRelease(sequence->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  EXPECT_EQ(QStringList({"A", "B", "C"}), Texts(sequence));
  EXPECT_FALSE(d.Editor().SequenceDragActive());
}

TEST_F(SequenceEditorDialogTest, KeysMoveTheSelectionWhateverHasTheFocus) {
  SequenceEditorDialog& d = Open({"A", "B", "C"});
  Click(d.SequenceList(), 0);
  QTest::keyClick(d.SequenceList(), Qt::Key_Down);
  EXPECT_EQ(QStringList({"B"}), SelectedTexts(d.SequenceList()));
  // The key goes to a button, which by itself would use an arrow key to move the focus; the dialog
  // has to catch it first and move the selection.
  QTest::keyClick(d.Button(Ids::CopyList), Qt::Key_Down);
  EXPECT_EQ(QStringList({"C"}), SelectedTexts(d.SequenceList()));
  QTest::keyClick(d.SequenceList(), Qt::Key_Up);
  EXPECT_EQ(QStringList({"B"}), SelectedTexts(d.SequenceList()));
}

TEST_F(SequenceEditorDialogTest, TheColumnsScrollTogether) {
  std::vector<std::string> many;
  // The remainder by 6 repeats A to F, so all 40 entries name loaded items.
  for (int i = 0; i < 40; ++i) many.push_back(std::string(1, static_cast<char>('A' + i % 6)));
  SequenceEditorDialog& d = Open(many);
  const int visible = d.Editor().VisibleLines();
  // These two checks guard the rest of the test: if all 40 lines fitted, nothing could scroll and
  // the values below would mean nothing.
  ASSERT_GT(visible, 1);
  ASSERT_LT(visible, 40);
  QScrollBar* bar = d.ColumnScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  bar->setValue(7);
  // The bar counts lines, not pixels, so the value 7 puts the entry with index 7 at the top.
  EXPECT_EQ(7, d.Editor().TopIndex());
  for (QListWidget* list : {d.SequenceList(), d.NumberColumn(), d.DescriptionColumn()}) {
    EXPECT_EQ(7, list->verticalScrollBar()->value());
    EXPECT_EQ(7, list->row(list->itemAt(QPoint(2, 2))));  // the top line
  }
  // The sequence list scrolled by itself (the wheel) takes the columns and the bar along.
  d.SequenceList()->verticalScrollBar()->setValue(3);
  EXPECT_EQ(3, d.NumberColumn()->verticalScrollBar()->value());
  EXPECT_EQ(3, d.DescriptionColumn()->verticalScrollBar()->value());
  EXPECT_EQ(3, bar->value());
}

// Esc after a load keeps the loaded file as the current sequence, and asks nothing: nothing else changed.
TEST_F(SequenceEditorDialogTest, LoadThenCancelOrOkKeepsTheFile) {
  // Fills the application only to write a file with D and E. Open then sets A and B, so D and E
  // can later come only from the loaded file.
  SetAppSequence({"D", "E"});
  app.SaveSequence((dir + "/other.SEQ").c_str(), nullptr);
  for (bool ok : {false, true}) {
    SequenceEditorDialog& d = Open({"A", "B"});
    QString offeredDir;
    // Takes the place of the file dialog, so no window opens. It refers to this pass's local
    // variables, so it may be called only within the pass, as the click below does.
    d.fileDialog = [&](bool save, const QString& initialDir, const QString&) {
      EXPECT_FALSE(save);
      offeredDir = initialDir;
      return QString::fromStdString(dir + "/other.SEQ");
    };
    QTest::mouseClick(d.Button(Ids::LoadSequence), Qt::LeftButton);
    EXPECT_EQ(QString::fromStdString(dir), offeredDir);
    EXPECT_EQ(QStringList({"D", "E"}), Texts(d.SequenceList()));
    EXPECT_EQ(QStringLiteral("other.SEQ"), d.FileNameLine()->text());
    if (ok) QTest::mouseClick(d.Button(Ids::Ok), Qt::LeftButton);
    else QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(QStringList({"D", "E"}), AppIdents()) << ok;
    EXPECT_TRUE(dialogs.Log().empty()) << ok;
  }
}

TEST_F(SequenceEditorDialogTest, CopyListPutsTheListingOnTheClipboard) {
  SequenceEditorDialog& d = Open({"A", "B", "C"});
  QTest::mouseClick(d.Button(Ids::CopyList), Qt::LeftButton);
  // One line per entry: padded number, tab, name, tab, description. Each line ends with CR and LF,
  // the last one too.
  EXPECT_EQ(QStringLiteral("  1\tA\tabout A\r\n  2\tB\tabout B\r\n  3\tC\tabout C\r\n"),
            QGuiApplication::clipboard()->text());
}

TEST_F(SequenceEditorDialogTest, DoubleClickOpensTheEntrysProperties) {
  SequenceEditorDialog& d = Open({"A", "B"});
  Click(d.SequenceList(), 1);
  QTest::mouseDClick(d.SequenceList()->viewport(), Qt::LeftButton, Qt::NoModifier, Center(d.SequenceList(), 1));
  FakeParams p{};
  // The block is raw bytes, so it is copied into a struct instead of being read through a cast
  // pointer.
  std::memcpy(&p, d.Editor().BlockOf(1).data(), sizeof(p));
  EXPECT_EQ(1, p.Configured);
  // The first entry must keep its 0: the double click may configure only the entry under the
  // mouse.
  std::memcpy(&p, d.Editor().BlockOf(0).data(), sizeof(p));
  EXPECT_EQ(0, p.Configured);
}

TEST_F(SequenceEditorDialogTest, RunSequenceEditorEndsWithTheButtonsResult) {
  SetAppSequence({"A"});
  bool clicked = false;
  // Has to be set up before RunSequenceEditor, which runs the window modally and returns only once
  // it is closed.
  kavtest::WhenModal<SequenceEditorDialog>([&](SequenceEditorDialog* running) {
    running->Editor().SelectAvailable(0);
    running->Editor().OnAdd();
    clicked = true;
    QTest::mouseClick(running->Button(Ids::Ok), Qt::LeftButton);
  });
  EXPECT_EQ(kav::IDOK, kav::ui::RunSequenceEditor(app, nullptr));
  // Shows that the callback really ran, so the result above came from its click on OK.
  EXPECT_TRUE(clicked);
  EXPECT_EQ(QStringList({"A", "A"}), AppIdents());
}

TEST_F(SequenceEditorDialogTest, FileDialogsShowSequenceFilesOfEitherLetterCase) {
  for (const char* name : {"lower.seq", "UPPER.SEQ", "Mixed.Seq", "other.txt"}) {
    ASSERT_TRUE(kav::WriteFileAtomic(dir + "/" + name, "x"));
  }
  QFileDialog fileDialog;
  // Only Qt's own file dialog has child widgets that can be searched; a native one would give no
  // list view below.
  fileDialog.setOption(QFileDialog::DontUseNativeDialog, true);
  kav::ui::ConfigureSequenceFileDialog(fileDialog, false, QString::fromStdString(dir), QStringLiteral("*.SEQ"));
  EXPECT_EQ(QFileDialog::ExistingFile, fileDialog.fileMode());
  EXPECT_EQ(QStringLiteral("SEQ"), fileDialog.defaultSuffix());
  auto* view = fileDialog.findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(view, nullptr);
  // The folder is read in the background; its files arrive as inserted rows.
  EXPECT_TRUE(kavtest::WaitUntil([&] { return view->model()->rowCount(view->rootIndex()) >= 3; }));
  QStringList shown;
  const QModelIndex root = view->rootIndex();
  for (int i = 0; i < view->model()->rowCount(root); ++i) shown << view->model()->index(i, 0, root).data().toString();
  // The sort compares character codes and puts capitals before small letters, hence Mixed, UPPER,
  // lower.
  shown.sort();
  EXPECT_EQ(QStringList({"Mixed.Seq", "UPPER.SEQ", "lower.seq"}), shown);

  QFileDialog saveDialog;
  saveDialog.setOption(QFileDialog::DontUseNativeDialog, true);
  kav::ui::ConfigureSequenceFileDialog(saveDialog, true, QString::fromStdString(dir), QStringLiteral("mine.seq"));
  EXPECT_TRUE(saveDialog.testOption(QFileDialog::DontConfirmOverwrite));  // the editor asks itself
  EXPECT_EQ(QFileDialog::AcceptSave, saveDialog.acceptMode());
}

}  // namespace
