// Offscreen tests of the main window: menus and toolbar, command gating by key, closing, status bar, user messages, notice windows.
#include <stdlib.h>

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSizeGrip>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../core/tests/SequencerFakes.h"
#include "../../../platform/qt/tests/QtTestSupport.h"
#include "kav/Bitmap.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Messages.h"
#include "kav/SubModuleLink.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtText.h"
#include "kav/ui/Autosave.h"
#include "kav/ui/ExportDispatch.h"
#include "kav/ui/KavroView.h"
#include "kav/ui/MainFrame.h"
#include "kav/ui/MainFrameLayout.h"
#include "kav/ui/NoticeWindows.h"

namespace {

namespace app = kav::app;
namespace cmd = kav::ui::cmd;
using kav::LPARAM;
using kav::LRESULT;
using kav::WPARAM;

// A report view that records what the window asks of it.
class FakeView : public kav::ui::ReportViewSeam, public kav::ui::ReportPrinter, public kav::ui::ExportView {
public:
  // The view holds this widget by value and the frame only gets its address. A test therefore
  // calls SetReportView(nullptr) before its FakeView leaves scope, since the frame itself lives on
  // until TearDown.
  QWidget widget;
  // Ids given to OnCommand, in order of arrival. A printout asked for through PrintReport lands in
  // prints instead, so a test can tell a forwarded command from a direct print.
  std::vector<int> commands;
  std::vector<int> prints;
  int redraws = 0;
  int erasingRedraws = 0;

  QWidget* ViewWidget() override { return &widget; }
  // The flag picks the counter, so one call raises exactly one of the two. The tests use this to
  // tell messages apart: UM_REFRESH_MAIN_WINDOW has to raise erasingRedraws, UM_REDRAW_REPORT has
  // to raise redraws.
  void RedrawReport(bool erase) override { erase ? ++erasingRedraws : ++redraws; }
  // The view claims just these three commands. FilePrintDirect has to be among them for the "print
  // report" row below, which expects that id to arrive in commands.
  bool HasCommand(int id) const override {
    return id == cmd::FilePrintDirect || id == cmd::ResetScroll || id == cmd::ZoomIn;
  }
  bool IsCommandEnabled(int) const override { return true; }
  void OnCommand(int id) override { commands.push_back(id); }
  // One object plays the view, the printer and the export target, so whatever the frame reaches
  // through these two getters is recorded in the same place.
  kav::ui::ReportPrinter* Printer() override { return this; }
  kav::ui::ExportView* ExportTarget() override { return this; }
  void PrintReport(int32_t flags) override { prints.push_back(flags); }
  void SetExportRunning(bool) override {}
  void InvalidateReport() override {}
};

// The phone database: records the calls.
class FakePhones : public kav::ui::PhoneEntryUi {
public:
  // One line per call, the kind of database first and then the arguments. A row can so check with
  // a single comparison both where a request went and what it carried, and an empty vector means
  // that nothing was called.
  std::vector<std::string> calls;
  void ApplyTacEntry(int tac, bool quiet) override { calls.push_back(kav::Format("tac %d %d", tac, quiet ? 1 : 0)); }
  void ApplyShortcutEntry(const std::string& s, bool quiet) override {
    calls.push_back(kav::Format("shortcut %s %d", s.c_str(), quiet ? 1 : 0));
  }
  void ApplyC2kShortcutEntry(const std::string& s, bool quiet) override {
    calls.push_back(kav::Format("c2k %s %d", s.c_str(), quiet ? 1 : 0));
  }
  // The number passed beside the entry and the one inside it are written separately, so that a
  // mix-up of the two would show: "edit 35123456 Phone 35123456" has the argument first and the
  // entry's own field last.
  void EditTacEntry(int tac, TacAttenuationEntry entry) override {
    calls.push_back(kav::Format("edit %d %s %d", tac, entry.Mobiletype, entry.TAC));
  }
};

// A clipboard that fails where told.
class FakeClipboard : public kav::ui::ClipboardAccess {
public:
  // Each flag makes one step answer false. The step is recorded before it answers, so a failing
  // step still stands in calls: with setFails the log reads open, empty, set, close.
  bool openFails = false, emptyFails = false, setFails = false;
  std::vector<std::string> calls;
  bool Open() override {
    calls.push_back("open");
    return !openFails;
  }
  bool Empty() override {
    calls.push_back("empty");
    return !emptyFails;
  }
  // The whole text goes into the log, line ends included, so the expected calls also pin down the
  // exact format of what is copied.
  bool SetText(const std::string& text) override {
    calls.push_back("set " + text);
    return !setFails;
  }
  void Close() override { calls.push_back("close"); }
};

// Gives each test its own temporary program folder, application object and scripted dialog host.
// The window is not made in SetUp but by the first call of Frame(), so a test can write files and
// settings first and have the window start from them. Messages go through Send as items send them,
// and their effects are read back from the window, the configuration, the link and the dialog log.
class MainFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/kav_main_frame_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array and not a string literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The host is a process-wide pointer. The previous one is kept for TearDown to put back,
    // because dialogs_ is a member of the fixture and ends with it.
    oldHost_ = kav::GetDialogHost();
    kav::SetDialogHost(&dialogs_);
    app_ = std::make_unique<CKavroApp>();
    // The program folder is the temporary one, so the Kavro.ini, Shortcut.ini and sequence files a
    // test writes there are the ones the window finds, and reports with a relative autosave folder
    // land below it too.
    app_->config->programDir = dir_.string();
    app_->config->demoMode = 1;  // a run start opens no instrument
  }
  void TearDown() override {
    // The window goes first because it was built on a reference to the application. The run is
    // stopped next, and the application object goes only when the run's thread, which works on it,
    // has been joined.
    frame_.reset();
    if (app_->sequencer) {
      // The stop is requested before the wake, so that a thread woken from a pause finds the
      // request waiting. Joining without these two steps could wait for ever on a paused run.
      app::RequestStop(*app_);
      app_->sequencer->Wake();
      app_->sequencer->Join();
    }
    app_.reset();
    kav::SetDialogHost(oldHost_);
    std::filesystem::remove_all(dir_);
  }

  // Builds the window on first use and returns the same one afterwards. A test that needs another
  // menu variant, another language or a fresh start calls frame_.reset() and then Frame() again;
  // references taken before the reset are dead from then on.
  CMainFrame& Frame() {
    if (!frame_) {
      frame_ = std::make_unique<CMainFrame>(*app_);
      frame_->show();
      frame_->activateWindow();
      // Qt runs a window's shortcuts only while the window is active, so PressKey depends on this
      // wait. It is an EXPECT because the ASSERT macros return without a value and cannot stand in
      // a function that returns a reference.
      EXPECT_TRUE(kavtest::WaitActive(frame_.get()));
    }
    return *frame_;
  }
  // A reference to the live record and not a copy: writing through it changes what the window
  // reads next, without any message telling the window so.
  ConfigRecord& Config() { return *app_->config; }
  SubModuleLink& Link() { return *app_->link; }

  // A run of `items` items under way at item `index` (from 0), step `step`, with its counts.
  void RunAt(int items, int index, int step, int passed, int failed, int mode = RunModeRunning) {
    // Only the number of names matters here, as the total of the progress text. RunAt(4, 1, 3, 5,
    // 1) later reads "Item 2 of 4 (Step 3)", because the index counts from 0 and the text from 1.
    // No sequencer thread is started; the mode alone makes the window believe in a run.
    app_->document->idents.assign(static_cast<size_t>(items), "item");
    Link().ItemIndex = index;
    Link().StepNumber = step;
    Link().PassedCount = passed;
    Link().FailedCount = failed;
    app_->runMode = mode;
  }
  // Goes through Frame(), so sending a message also creates the window when there is none yet.
  // Files and settings the window should find at its start must be written before the first Send.
  LRESULT Send(unsigned message, WPARAM w = 0, LPARAM l = 0) { return Frame().Port().Send(message, w, l); }
  // Passes the address of a std::string, which is what messages such as UM_SHOW_NOTICE,
  // UM_SELECT_SEQUENCE and UM_LOAD_SEQUENCE_FILE are given here. UM_STATUS_TEXT, UM_SHOW_PICTURE
  // and UM_SEQUENCE_CHANGED are given a pointer to characters and use Send with c_str(). The casts
  // hide a mix-up from the compiler. The parameter is a copy that lives until the call has
  // returned.
  LRESULT SendText(unsigned message, std::string text, LPARAM l = 0) {
    return Send(message, reinterpret_cast<WPARAM>(&text), l);
  }
  // Keeps only the message boxes; file dialogs and the page setup are in the same log under other
  // kinds. The log grows through the whole test, so a test that expects an exact list calls
  // ClearLog first.
  std::vector<std::string> MessageBoxes() const {
    std::vector<std::string> out;
    for (const auto& shown : dialogs_.Log())
      if (shown.kind == "message") out.push_back(shown.text);
    return out;
  }
  // Replaces a file that is already there, which lets a test rewrite Shortcut.ini halfway through.
  // The stream closes on return, so the content is on disk before the next message is sent. A
  // folder in the name must exist beforehand.
  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << content;
  }
  kav::StringList ListEntries() {
    kav::StringList entries;
    // The message fills both the entries and the selected index. The start value -2 is none the
    // list itself would give, where -1 stands for no selection; the index is not used here, as
    // ListSelection asks the box directly.
    int selected = -2;
    Send(kav::UM_GET_SEQUENCE_LIST, reinterpret_cast<WPARAM>(&entries), reinterpret_cast<LPARAM>(&selected));
    return entries;
  }
  int ListSelection() { return Frame().SequenceList()->currentIndex(); }
  // The key is an int because the rows of the key tests keep it in an int field. The click goes to
  // the window as a whole, and Ctrl is the default since the run and export keys are all Ctrl with
  // a function key.
  void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(&Frame(), static_cast<Qt::Key>(key), modifiers);
  }

  std::filesystem::path dir_;
  kav::ScriptedDialogHost dialogs_;
  kav::DialogHost* oldHost_ = nullptr;
  std::unique_ptr<CKavroApp> app_;
  std::unique_ptr<CMainFrame> frame_;
};

// ===== Menus, toolbar and accelerators

std::vector<int> MenuIds(QMenu* menu) {
  // Walks the menu depth first and puts the entries of a submenu in the place where the submenu
  // stands, so the order is the one on the screen. The id is read from the action's object name; a
  // name that is no number would come out as 0.
  std::vector<int> ids;
  for (QAction* action : menu->actions()) {
    // An action that opens a submenu is not a command itself. Only what lies inside it is
    // collected.
    if (action->menu() != nullptr) {
      for (int id : MenuIds(action->menu())) ids.push_back(id);
    } else if (!action->isSeparator()) {
      ids.push_back(action->objectName().toInt());
    }
  }
  return ids;
}

TEST_F(MainFrameTest, MenusAndToolbarInBothVariants) {
  for (const bool sequenceMenu : {false, true}) {
    SCOPED_TRACE(sequenceMenu ? "variant 129" : "variant 128");
    // The old window has to go before the option changes: Frame() hands back an existing window as
    // it is, and the second round would then look at the first variant again.
    frame_.reset();
    Config().options = sequenceMenu ? OptionSequenceMenu : 0;
    CMainFrame& frame = Frame();
    EXPECT_EQ(frame.SequenceMenuVariant(), sequenceMenu);

    const QList<QAction*> bar = frame.menuBar()->actions();
    // An ASSERT, because bar[0] is read below; with a wrong count the test ends here instead of
    // reading past the list.
    ASSERT_EQ(bar.size(), 6);
    QStringList titles;
    for (QAction* a : bar) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "Measurements", "Configuration", "Window", "Options", "&Help"}));
    const std::vector<int> file = MenuIds(bar[0]->menu());
    const bool hasLoad = std::find(file.begin(), file.end(), int(app::ID_LOAD_SEQUENCE)) != file.end();
    const bool hasSave = std::find(file.begin(), file.end(), int(app::ID_SAVE_SEQUENCE)) != file.end();
    EXPECT_EQ(hasLoad, sequenceMenu);
    EXPECT_EQ(hasSave, sequenceMenu);
    EXPECT_EQ(file.back(), cmd::AppExit);

    // The toolbar is the same in both: 23 items, the list at 18 and the softkey at 22.
    const QList<QAction*> tools = frame.ToolBar()->actions();
    // Guards the fixed positions 3, 16, 18 and 22 used below.
    ASSERT_EQ(tools.size(), 23);
    // The cast decides nothing. Its result only goes into the failure text, to show whether the
    // item at 18 was a widget action at all.
    auto* list = dynamic_cast<QWidgetAction*>(tools[18]);
    EXPECT_EQ(frame.ToolBar()->widgetForAction(tools[18]), frame.SequenceList()) << (list != nullptr);
    EXPECT_EQ(frame.ToolBar()->widgetForAction(tools[22]), frame.SoftkeyButton());
    EXPECT_EQ(frame.SequenceList()->width(), 240);
    // The toolbar holds the very action that CommandAction returns and not one that looks like it,
    // so enabling or checking that action once also reaches the button.
    EXPECT_EQ(tools[3], frame.CommandAction(app::ID_START));
    EXPECT_EQ(tools[16], frame.CommandAction(cmd::DemoMode));
    int separators = 0;
    for (QAction* a : tools) separators += a->isSeparator() ? 1 : 0;
    // Of the 23 items 8 are separators, which leaves 15: the list, the softkey and 13 plain
    // command buttons.
    EXPECT_EQ(separators, 8);
  }
}

TEST_F(MainFrameTest, MenuLabelsShowTheirKeysAndButtonsTheirTips) {
  CMainFrame& frame = Frame();
  frame.UpdateCommandStates();
  const struct {
    int id;
    const char* text;
  } rows[] = {
      {app::ID_START, "&Start\tCtrl+F5"},     {app::ID_STOP, "S&top\tCtrl+F6"},
      {app::ID_PAUSE, "&Pause\tCtrl+F7"},     {app::ID_SINGLE_STEP, "St&ep\tCtrl+F8"},
      {cmd::ExportXml, "To XML..."},          {cmd::ExportFile, "To File\tCtrl+F9"},
      {cmd::ExportHtml, "To HTML ..."},       {57601, "&Open Report...\tCtrl+O"},
  };
  // The part after the tab is what Qt draws at the right edge of a menu entry as its key. It is
  // text only and binds nothing; whether the key also works is checked by the next test.
  for (const auto& row : rows) EXPECT_EQ(frame.CommandAction(row.id)->text().toStdString(), row.text) << row.id;
  EXPECT_EQ(frame.CommandAction(app::ID_START)->toolTip().toStdString(), "Start");
  EXPECT_EQ(frame.CommandAction(app::ID_START)->statusTip().toStdString(), "Start a new measurement");
  EXPECT_EQ(frame.CommandAction(cmd::ZoomOut)->statusTip().toStdString(), "Shrink the output window size");
  EXPECT_EQ(frame.CommandAction(cmd::DemoMode)->toolTip().toStdString(), "Demo Mode");
}

// The same walk as MenuIds, but it returns the actions themselves, for tests that need the text or
// the state of an entry besides its id.
std::vector<QAction*> MenuActions(QMenu* menu) {
  std::vector<QAction*> actions;
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) {
      for (QAction* inner : MenuActions(action->menu())) actions.push_back(inner);
    } else if (!action->isSeparator()) {
      actions.push_back(action);
    }
  }
  return actions;
}

// The key a menu entry names is the key bound to its command, in both languages, and no key
// runs two commands.
TEST_F(MainFrameTest, EveryMenuKeyIsTheKeyThatRunsTheEntry) {
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    SCOPED_TRACE(language);
    // The language is switched before the window is built anew, so that its menus are made in that
    // language from the start.
    kav::SetLanguage(language);
    frame_.reset();
    CMainFrame& frame = Frame();
    frame.UpdateCommandStates();
    // Command id to the keys bound to it, read from the window's shortcuts, whose object names
    // carry the id. The labels are compared with this map in both directions: a key without a
    // label fails, and so does a label without a key.
    std::map<int, std::vector<QKeySequence>> bound;
    std::set<QString> keys;
    for (QShortcut* shortcut : frame.findChildren<QShortcut*>()) {
      bound[shortcut->objectName().toInt()].push_back(shortcut->key());
      // insert answers false for a key already in the set. Two shortcuts on one key would be
      // ambiguous to Qt, which then runs neither of them in the normal way.
      EXPECT_TRUE(keys.insert(shortcut->key().toString()).second) << shortcut->key().toString().toStdString();
    }
    int labelled = 0;
    for (QAction* bar : frame.menuBar()->actions()) {
      for (QAction* action : MenuActions(bar->menu())) {
        const int id = action->objectName().toInt();
        const QString text = action->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
          EXPECT_EQ(bound.count(id), 0u) << id << " runs by a key its entry does not name";
          continue;
        }
        ++labelled;
        // An ASSERT, because bound[id] would create an empty list for an unknown id, and front()
        // of an empty list is undefined.
        ASSERT_EQ(bound.count(id), 1u) << id << " names a key that runs nothing";
        // The label in the words of the language, the key as Qt reads it.
        QString label = text.mid(tab + 1);
        // QKeySequence reads the portable English names by default, so "Strg+F5" has to become
        // "Ctrl+F5" before it can be compared with the bound key.
        label.replace(QStringLiteral("Strg+"), QStringLiteral("Ctrl+"));
        EXPECT_EQ(QKeySequence::fromString(label), bound[id].front()) << id << " " << text.toStdString();
      }
    }
    EXPECT_EQ(labelled, 10);  // run 4, exports 3, open, save, print
  }
  // The language is global and outlives the fixture, so it is put back for the tests that follow.
  kav::SetLanguage(kav::LangEnglish);
}

// No entry of the menus is enabled without something behind it; "Print Setup..." and the
// recent files are among the enabled ones.
TEST_F(MainFrameTest, EveryEnabledMenuEntryHasAHandler) {
  {
    // Written before the window exists, since the window takes its recent files from here when it
    // starts. The braces close the stream and so put the text on disk. The report it names does
    // not exist; the entry is to be enabled all the same, as its absence is only told when it is
    // chosen.
    std::ofstream ini(dir_ / "Kavro.ini", std::ios::binary);
    ini << "[Recent File List]\r\nFile1=" << (dir_ / "old.mrp").string() << "\r\n";
  }
  for (const bool sequenceMenu : {false, true}) {
    SCOPED_TRACE(sequenceMenu ? "variant 129" : "variant 128");
    frame_.reset();
    Config().options = sequenceMenu ? OptionSequenceMenu : 0;
    CMainFrame& frame = Frame();
    CKavroView view(*app_);
    frame.SetReportView(&view);
    frame.UpdateCommandStates();
    int enabled = 0;
    for (QAction* bar : frame.menuBar()->actions()) {
      for (QAction* action : MenuActions(bar->menu())) {
        // Hidden entries are skipped as well as disabled ones: the places of the recent file list
        // that hold no file are not visible.
        if (!action->isVisible() || !action->isEnabled()) continue;
        ++enabled;
        EXPECT_TRUE(frame.CommandHasHandler(action->objectName().toInt())) << action->text().toStdString();
      }
    }
    // Without a lower bound the loop would also pass on menus that came out empty or disabled
    // throughout.
    EXPECT_GT(enabled, 40);
    EXPECT_TRUE(frame.CommandAction(cmd::PrintSetup)->isEnabled());
    EXPECT_TRUE(frame.CommandAction(cmd::RecentFile)->isEnabled());
    EXPECT_TRUE(frame.CommandAction(cmd::RecentFile)->text().endsWith(QStringLiteral("old.mrp")));
    // The view belongs to this round of the loop and is destroyed at its end, before the window
    // is, so the window has to let go of it first.
    frame.SetReportView(nullptr);
  }
}

// "Print Setup..." asks for the page once and every printout uses the answer; a cancel keeps it.
TEST_F(MainFrameTest, PrintSetupChoosesThePageOfThePrintouts) {
  CMainFrame& frame = Frame();
  CKavroView view(*app_);
  frame.SetReportView(&view);
  const kav::PageSetup letter{215.9, 279.4, true, 12.7, 12.7, 12.7, 12.7};
  // Two answers are queued, a page and then nullopt for a cancelled dialog. The second command
  // therefore has to leave the layout at the letter page of the first.
  dialogs_.QueuePageSetup(letter);
  dialogs_.QueuePageSetup(std::nullopt);
  EXPECT_TRUE(frame.ExecuteCommand(cmd::PrintSetup));
  EXPECT_EQ(view.PageLayout(), letter);
  EXPECT_TRUE(frame.ExecuteCommand(cmd::PrintSetup));
  EXPECT_EQ(view.PageLayout(), letter);
  int shown = 0;
  for (const auto& entry : dialogs_.Log()) shown += entry.kind == "page setup" ? 1 : 0;
  // Both commands must really have asked. Otherwise the second comparison would also hold for a
  // command that did nothing.
  EXPECT_EQ(shown, 2);
  frame.SetReportView(nullptr);
}

// Opened reports are remembered between starts, newest first; a report that has gone is
// dropped with a message when chosen.
TEST_F(MainFrameTest, RecentReportsOpenAgainOrAreDropped) {
  const std::string report = (dir_ / "kept.mrp").string();
  // The report is stored for real so that it can be opened again further down; the path in gone is
  // only named and no such file is written.
  app_->document = std::make_unique<CKavroDoc>();
  ASSERT_TRUE(app_->document->Store(report, *app_));
  const std::string gone = (dir_ / "gone.mrp").string();
  {
    std::ofstream ini(dir_ / "Kavro.ini", std::ios::binary);
    // The language line has nothing to do with recent files. It is there so that the end of the
    // test can check that writing the list back leaves the other sections of the file alone.
    ini << "[Application Settings]\r\nLanguage=1\r\n[Recent File List]\r\nFile1=" << gone << "\r\nFile2=" << report
        << "\r\n";
  }
  CMainFrame& frame = Frame();
  frame.UpdateCommandStates();
  // The ids from 57616 on are the places of the list. Two files fill 57616 and 57617, so 57618
  // stays hidden.
  EXPECT_EQ(frame.CommandAction(57616)->text().toStdString(), "&1 " + gone);
  EXPECT_TRUE(frame.CommandAction(57617)->isVisible());
  EXPECT_FALSE(frame.CommandAction(57618)->isVisible());

  // True although the report is gone: the command was carried out, and its outcome was the
  // message. The entry is then dropped and the one behind it moves up, so 57616 now stands for the
  // report that exists.
  EXPECT_TRUE(frame.ExecuteCommand(57616));
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].find(gone), std::string::npos);
  EXPECT_EQ(frame.RecentFiles().Files(), std::vector<std::string>{report});
  EXPECT_EQ(frame.CommandAction(57616)->text().toStdString(), "&1 " + report);
  EXPECT_FALSE(frame.CommandAction(57617)->isVisible());

  EXPECT_TRUE(frame.ExecuteCommand(57616));
  EXPECT_EQ(frame.ReportPath(), report);
  // Still the one message from before, so opening the report that exists said nothing.
  EXPECT_EQ(MessageBoxes().size(), 1u);

  // The next start finds the list as it was left, and the settings beside it.
  frame_.reset();
  // Read only after the window has gone, so it shows what a next start would find.
  kav::IniFile ini((dir_ / "Kavro.ini").string());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.GetString("Application Settings", "Language", ""), "1");
  EXPECT_EQ(ini.GetString("Recent File List", "File1", ""), report);
  // Getting the default back means that File2 is no longer in the file. The list shrank from two
  // entries to one, and a leftover second line would bring the dropped entry back at the next
  // start.
  EXPECT_EQ(ini.GetString("Recent File List", "File2", "none"), "none");
  EXPECT_EQ(Frame().RecentFiles().Files(), std::vector<std::string>{report});
}

// Every run mode against the four run keys and Ctrl+F12: a key whose command is disabled in
// that mode changes nothing; an enabled one does what its command does.
TEST_F(MainFrameTest, RunKeysFollowTheRunModeGate) {
  CMainFrame& frame = Frame();
  // No sequence is loaded in this test, so an attempt to start ends with this message and the mode
  // returns to idle. The mode alone could not tell such an attempt from a key that was ignored;
  // the message can.
  const std::string empty = "The selected sequence is empty !";  // what Start and Step say about no sequence
  struct Row {
    int mode;
    int key;
    int modeAfter;
    bool triesToStart;
  };
  const Row rows[] = {
      // Ctrl+F5 Start: only idle.
      {RunModeIdle, Qt::Key_F5, RunModeIdle, true},
      {RunModeRunning, Qt::Key_F5, RunModeRunning, false},
      {RunModePaused, Qt::Key_F5, RunModePaused, false},
      {RunModeStopRequested, Qt::Key_F5, RunModeStopRequested, false},
      // Ctrl+F6 Stop: a run, a pause, and a pause or step still pending.
      {RunModeIdle, Qt::Key_F6, RunModeIdle, false},
      {RunModeRunning, Qt::Key_F6, RunModeStopRequested, false},
      {RunModePaused, Qt::Key_F6, RunModeStopRequested, false},
      {RunModePauseRequested, Qt::Key_F6, RunModeStopRequested, false},
      {RunModeSingleStep, Qt::Key_F6, RunModeStopRequested, false},
      {RunModeInitFailed, Qt::Key_F6, RunModeInitFailed, false},
      // Ctrl+F7 Pause: running pauses, paused continues; nothing else.
      {RunModeIdle, Qt::Key_F7, RunModeIdle, false},
      {RunModeRunning, Qt::Key_F7, RunModePauseRequested, false},
      {RunModePaused, Qt::Key_F7, RunModeRunning, false},
      {RunModePauseRequested, Qt::Key_F7, RunModePauseRequested, false},
      {RunModeStopRequested, Qt::Key_F7, RunModeStopRequested, false},
      // Ctrl+F8 is Step (not the XML export its menu label names): idle starts, paused steps.
      {RunModeIdle, Qt::Key_F8, RunModeIdle, true},
      {RunModePaused, Qt::Key_F8, RunModeSingleStep, false},
      {RunModeRunning, Qt::Key_F8, RunModeRunning, false},
      // Ctrl+F12 runs nothing.
      {RunModeIdle, Qt::Key_F12, RunModeIdle, false},
      {RunModePaused, Qt::Key_F12, RunModePaused, false},
  };
  for (const Row& row : rows) {
    // Qt numbers the function keys one after the other, so Key_F5 - Key_F1 + 1 gives 5.
    SCOPED_TRACE(kav::Format("mode %d, Ctrl+F%d", row.mode, row.key - Qt::Key_F1 + 1));
    // The mode is changed without a call of UpdateCommandStates, so each key has to be judged by
    // the mode at the moment it is pressed.
    app_->runMode = row.mode;
    dialogs_.ClearLog();
    PressKey(row.key);
    EXPECT_EQ(app_->runMode.load(), row.modeAfter);
    const std::vector<std::string> shown = MessageBoxes();
    // Compared in both directions: a row that should start needs the message, and a row that
    // should not start fails when it appears. The check for an empty list comes first because
    // shown[0] would otherwise read past the end.
    EXPECT_EQ(!shown.empty() && shown[0] == empty, row.triesToStart);
  }
  app_->runMode = RunModeIdle;
  frame.UpdateCommandStates();
}

// The export commands stay enabled during a run; the command, from the menu or its key, says why it waits.
TEST_F(MainFrameTest, ExportDuringARunSaysWhyItWaits) {
  CMainFrame& frame = Frame();
  const std::string why =
      "An export is not possible while a run is in progress. Please export the report when the run has ended or is "
      "paused.";
  app_->runMode = RunModeRunning;
  frame.UpdateCommandStates();
  for (int id : {int(cmd::ExportFile), int(cmd::ExportExcel), int(cmd::ExportWord), int(cmd::ExportHtml),
                 int(cmd::ExportXml)})
    EXPECT_TRUE(frame.CommandAction(id)->isEnabled()) << id;
  // Only three of the five export commands have a key, so the loop over the keys is shorter than
  // the one over the actions above.
  for (int key : {Qt::Key_F9, Qt::Key_F10, Qt::Key_F11}) {
    SCOPED_TRACE(key - Qt::Key_F1 + 1);
    dialogs_.ClearLog();
    PressKey(key);
    // The exact list also rules out a second message, for example one from an export that went on
    // after the refusal.
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{why});
  }
  app_->runMode = RunModeIdle;
  frame.UpdateCommandStates();
}

// The gate is asked when the command comes, not when the action was last updated.
TEST_F(MainFrameTest, StaleEnabledActionsDoNothing) {
  CMainFrame& frame = Frame();
  frame.UpdateCommandStates();
  ASSERT_TRUE(frame.CommandAction(app::ID_START)->isEnabled());
  app_->runMode = RunModeRunning;  // no update of the actions since
  // Qt itself ignores trigger() on a disabled action. Since this one still counts as enabled, the
  // refusal can only come from the check made when the command arrives.
  frame.CommandAction(app::ID_START)->trigger();
  EXPECT_TRUE(MessageBoxes().empty());
  // False means that the command was refused. A start that is allowed but finds no sequence
  // answers true and shows a message instead.
  EXPECT_FALSE(frame.ExecuteCommand(app::ID_START));
  frame.UpdateCommandStates();
  EXPECT_FALSE(frame.CommandAction(app::ID_START)->isEnabled());
  EXPECT_TRUE(frame.CommandAction(app::ID_STOP)->isEnabled());
  app_->runMode = RunModeIdle;
}

TEST_F(MainFrameTest, DemoModeTogglesTheCommandListAndIsLockedByThePasswordAndRuns) {
  CMainFrame& frame = Frame();
  // SetUp switches demo mode on, so it is cleared here for the first command to be the one that
  // switches it on.
  Config().demoMode = 0;
  ASSERT_TRUE(frame.ExecuteCommand(cmd::DemoMode));
  EXPECT_EQ(Config().demoMode, 1);
  ASSERT_NE(frame.CommandListWindow(), nullptr);
  EXPECT_TRUE(frame.CommandListWindow()->isVisible());
  std::string line = "1;*IDN?";
  Send(kav::UM_DEMO_COMMAND, reinterpret_cast<WPARAM>(&line));
  // Off hides the window and keeps the lines; on shows them again.
  ASSERT_TRUE(frame.ExecuteCommand(cmd::DemoMode));
  EXPECT_EQ(Config().demoMode, 0);
  EXPECT_FALSE(frame.CommandListWindow()->isVisible());
  ASSERT_TRUE(frame.ExecuteCommand(cmd::DemoMode));
  EXPECT_TRUE(frame.CommandListWindow()->isVisible());
  EXPECT_EQ(frame.CommandListWindow()->Lines(), std::vector<std::string>{"1;*IDN?"});
  EXPECT_TRUE(frame.IsCommandChecked(cmd::DemoMode));

  // A password locks it; so does a run, whose thread reads the switch at every step.
  Config().passwordActive = 1;
  EXPECT_FALSE(frame.ExecuteCommand(cmd::DemoMode));
  Config().passwordActive = 0;
  // A paused run counts as a run, because its thread goes on reading the switch once it continues.
  app_->runMode = RunModePaused;
  EXPECT_FALSE(frame.ExecuteCommand(cmd::DemoMode));
  app_->runMode = RunModeIdle;
  // The switch stands at 1 since the third command above. The two refused commands must not have
  // touched it.
  EXPECT_EQ(Config().demoMode, 1);
  frame.UpdateCommandStates();
  EXPECT_TRUE(frame.CommandAction(cmd::DemoMode)->isChecked());
}

// ===== Closing

TEST_F(MainFrameTest, ClosingIsRefusedWhileARunIsActive) {
  CMainFrame& frame = Frame();
  QSignalSpy closed(&frame, &CMainFrame::frameClosed);
  // Each mode used in these tests except idle, including a failed initialisation and the requests
  // that are still pending.
  for (int mode : {RunModeRunning, RunModeStopRequested, RunModePauseRequested, RunModePaused, RunModeInitFailed,
                   RunModeSingleStep}) {
    app_->runMode = mode;
    // close() returns false when the window turns the close event down, so this checks the refusal
    // itself, and the line below checks that the window is still there.
    EXPECT_FALSE(frame.close()) << mode;
    EXPECT_TRUE(frame.isVisible()) << mode;
    // "Exit" asks the same.
    frame.ExecuteCommand(cmd::AppExit);
    EXPECT_TRUE(frame.isVisible()) << mode;
  }
  EXPECT_EQ(closed.count(), 0);
  // The refusal is silent: no question and no message, even after six modes with two attempts
  // each.
  EXPECT_TRUE(MessageBoxes().empty());
  app_->runMode = RunModeIdle;
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(closed.count(), 1);
}

// After a failed autosave the report is only in the window: closing asks first. Cancel, or a
// save that does not happen, keeps the window; a saved report, No, or a report saved before
// close without a word.
TEST_F(MainFrameTest, ClosingAfterAFailedAutosaveAsks) {
  CMainFrame& frame = Frame();
  QSignalSpy closed(&frame, &CMainFrame::frameClosed);
  const std::string question = app::AppString(30208);
  Config().reportSetting = ReportAutosave;
  // A relative folder is taken from the program folder. Nothing creates it before the last part of
  // the test, so each autosave until then fails.
  kav::CopyText(Config().autoSavePath, sizeof Config().autoSavePath, "missing-folder");
  Send(kav::UM_RUN_FINISHED);
  ASSERT_EQ(MessageBoxes().size(), 1u) << "the failed autosave";

  dialogs_.ClearLog();
  dialogs_.QueueAnswer(kav::IDCANCEL);
  EXPECT_FALSE(frame.close());
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{question});
  // Two answers are used up by one close: Yes to the question, then an empty name, which stands
  // for a cancelled save dialog. As nothing was saved, the window has to stay.
  dialogs_.QueueAnswer(kav::IDYES);
  dialogs_.QueueSaveFileName("");
  EXPECT_FALSE(frame.close()) << "the save dialog was cancelled";
  EXPECT_EQ(closed.count(), 0);

  const std::string kept = (dir_ / "kept.mrp").string();
  dialogs_.QueueAnswer(kav::IDYES);
  dialogs_.QueueSaveFileName(kept);
  EXPECT_TRUE(frame.close());
  EXPECT_TRUE(kav::FileExists(kept));
  EXPECT_EQ(closed.count(), 1);

  // Saved: the next close asks nothing; after the next failure No closes without saving.
  dialogs_.ClearLog();
  // Closing only hides the window, as the fixture still owns it, so it can be shown again for the
  // next case.
  frame.show();
  EXPECT_TRUE(frame.close());
  EXPECT_TRUE(MessageBoxes().empty());
  frame.show();
  Send(kav::UM_RUN_FINISHED);
  dialogs_.ClearLog();
  dialogs_.QueueAnswer(kav::IDNO);
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{question});

  // An autosave that worked leaves nothing to ask.
  frame.show();
  // The failure comes first on purpose, so that the success after it has something to clear.
  // Without it the last close would ask nothing even if a successful autosave cleared nothing.
  Send(kav::UM_RUN_FINISHED);  // fails again
  std::filesystem::create_directory(dir_ / "missing-folder");
  Send(kav::UM_RUN_FINISHED);  // this time it is saved
  dialogs_.ClearLog();
  EXPECT_TRUE(frame.close());
  EXPECT_TRUE(MessageBoxes().empty());
}

// The run start empties the report and titles it "Untitled", as File > New does: a Save then
// asks for a file and never writes over the report opened or saved before the run.
TEST_F(MainFrameTest, ARunStartForgetsTheReportFile) {
  CMainFrame& frame = Frame();
  const std::string report = (dir_ / "DEV1.MRP").string();
  ASSERT_TRUE(app_->document->Store(report, *app_));
  std::string before;
  // The bytes are kept to prove at the end that neither the start nor the save touched the file
  // that was open before.
  ASSERT_TRUE(kav::ReadFile(report, before));
  dialogs_.QueueOpenFileName(report);
  ASSERT_TRUE(frame.ExecuteCommand(app::ID_FILE_OPEN));
  ASSERT_EQ(frame.ReportPath(), report);

  // True although the start is refused: the command was allowed and ran up to the empty sequence.
  // By then the report had already been emptied and its path forgotten, which the next lines
  // check.
  ASSERT_TRUE(frame.ExecuteCommand(app::ID_START));  // refused with message 41: the sequence is empty
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{app::AppString(app::IDS_SEQUENCE_EMPTY)});
  EXPECT_EQ(frame.ReportPath(), "");
  EXPECT_EQ(frame.windowTitle().toStdString(), "Untitled - Kavro");

  dialogs_.ClearLog();
  // An empty name cancels the dialog. All that matters is that saving asks for a name at all,
  // because there is no path left to write to.
  dialogs_.QueueSaveFileName("");
  frame.ExecuteCommand(cmd::FileSave);
  ASSERT_EQ(dialogs_.Log().size(), 1u);
  EXPECT_EQ(dialogs_.Log()[0].kind, "save");
  std::string after;
  ASSERT_TRUE(kav::ReadFile(report, after));
  EXPECT_EQ(after, before);
}

// ===== Status bar

TEST_F(MainFrameTest, StatusPanesWhileIdleAndDuringARun) {
  CMainFrame& frame = Frame();
  // The timer's procedure is called directly with a time of the test's choosing, so nothing here
  // waits for a real timer. The panes are only as fresh as the last such call.
  frame.StatusTimerProc(0);
  EXPECT_EQ(frame.PaneText(kav::ui::kProgressPaneId).toStdString(), "IDLE");
  ASSERT_NE(frame.ProgressBar(), nullptr);
  EXPECT_EQ(frame.ProgressBar()->value(), 0);
  EXPECT_EQ(frame.PaneText(kav::ui::kCounterPaneId).toStdString(), "");
  EXPECT_GT(frame.PaneWidth(kav::ui::kCounterPaneId), 0) << "as wide as the counts filled with 1 and 1";
  // Nothing has been counted yet, so there is no total to divide by, and the pane shows dashes in
  // place of a percentage.
  EXPECT_EQ(frame.PaneText(kav::ui::kYieldPaneId).toStdString(), "Yield --- % ( --- / --- )");
  EXPECT_EQ(frame.PaneText(0).toStdString(), "Ready");

  // A run of 4 items in its second item, step 3, 2 devices passed and 1 failed.
  RunAt(4, 1, 3, 5, 1, RunModePaused);
  // 2 passed and 1 failed make 3 devices, and 2 of 3 is 66.67 percent, shown as 66: the value is
  // cut and not rounded.
  Config().yieldPassed = 2;
  Config().yieldFailed = 1;
  frame.StatusTimerProc(0);
  EXPECT_EQ(frame.PaneText(kav::ui::kProgressPaneId).toStdString(), "Item 2 of 4 (Step 3)");
  // The second of four items gives 2 * 100 / 4 = 50.
  EXPECT_EQ(frame.ProgressBar()->value(), 50);
  EXPECT_EQ(frame.PaneText(kav::ui::kCounterPaneId).toStdString(), "   5 passed /    1 failed");
  EXPECT_EQ(frame.PaneText(kav::ui::kYieldPaneId).toStdString(), "Yield  66% (   2/   3)");

  Config().yieldIndication = 1;
  frame.StatusTimerProc(0);
  EXPECT_EQ(frame.PaneText(kav::ui::kYieldPaneId).toStdString(), "");
  EXPECT_EQ(frame.PaneWidth(kav::ui::kYieldPaneId), 0);
  app_->runMode = RunModeIdle;

  // The clock is written once a second of timer time has passed, not before.
  frame.StatusTimerProc(999);
  // Trimmed, because a pane may hold blanks while it shows nothing.
  EXPECT_TRUE(frame.PaneText(kav::ui::kClockPaneId).trimmed().isEmpty());
  frame.StatusTimerProc(1000);
  EXPECT_FALSE(frame.PaneText(kav::ui::kClockPaneId).trimmed().isEmpty());
}

// The German prompts in the program's own 900-pixel window, idle and during a run: each stands whole
// in the message pane (the panes make room for it) and the panes come back when it goes.
TEST_F(MainFrameTest, EveryPromptIsReadWholeInTheStatusBar) {
  kav::SetLanguage(kav::LangGerman);
  CMainFrame& frame = Frame();
  frame.resize(900, 650);
  QStatusBar* bar = frame.statusBar();
  // A resize may take effect only when events are handled, so the test waits until the window
  // really has the width.
  ASSERT_TRUE(kavtest::WaitUntil([&] { return frame.width() == 900; }));
  const std::vector<int> paneIds = {kav::ui::kCounterPaneId, kav::ui::kClockPaneId, kav::ui::kYieldPaneId};
  // The widget that carries the id sits inside the pane, so the parent is the one whose position
  // and visibility count.
  const QWidget* progress = frame.findChild<QWidget*>(QString::number(kav::ui::kProgressPaneId))->parentWidget();
  // Where Qt draws the prompt: from 6 pixels in to 2 pixels before the first pane shown.
  const auto room = [&] {
    // Changes of the panes only mark the layout as out of date. Activating it brings the positions
    // up to date before they are read.
    bar->layout()->activate();
    int right = bar->width() - 12;
    // A visible size grip ends the room at its left edge; without one 12 pixels are kept free at
    // the right.
    if (const auto* grip = bar->findChild<QSizeGrip*>(); grip != nullptr && grip->isVisible()) right = grip->x();
    std::vector<const QWidget*> panes = {progress};
    for (int id : paneIds) panes.push_back(frame.findChild<QWidget*>(QString::number(id)));
    for (const QWidget* pane : panes) {
      // The panes are listed from left to right, so the first visible one ends the room. With a
      // pane at 400 the prompt has 400 - 2 - 6 = 392 pixels.
      if (pane->isVisible()) return std::min(right, pane->x() - 2) - 6;
    }
    return right - 6;
  };
  int prompts = 0;
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "during a run" : "idle");
    if (running) {
      // Large numbers make the counter, yield and progress texts long, which is the tightest case
      // for a prompt.
      RunAt(12, 10, 12, 123, 45);
      Config().yieldPassed = 1234;
      Config().yieldFailed = 56;
    }
    frame.StatusTimerProc(1000);
    // Taken before a prompt is shown, once for the idle state and once for the run, as the panes
    // differ in width between the two.
    const int idleRoom = room();
    for (int id : kav::ui::AllCommandIds(false)) {
      QAction* action = frame.CommandAction(id);
      if (action == nullptr || action->statusTip().isEmpty()) continue;
      const QString prompt = action->statusTip();
      SCOPED_TRACE(prompt.toStdString());
      const int width = bar->fontMetrics().horizontalAdvance(prompt);
      if (width > bar->width() - 20) continue;  // no window this narrow shows it whole
      ++prompts;
      // Sends the same status tip event that pointing at the menu entry does, so the prompt takes
      // its normal way into the status bar.
      action->showStatusText(&frame);
      EXPECT_EQ(bar->currentMessage(), prompt);
      EXPECT_LE(width, room());
      // The next tick keeps the room.
      frame.StatusTimerProc(1000);
      EXPECT_LE(width, room());
      bar->clearMessage();
      EXPECT_EQ(room(), idleRoom) << "the panes are back";
      EXPECT_TRUE(progress->isVisible());
    }
  }
  app_->runMode = RunModeIdle;
  kav::SetLanguage(kav::LangEnglish);
  // Prompts too wide for the bar and commands without one are skipped. This bound makes sure that
  // enough of them were really measured.
  EXPECT_GT(prompts, 50);
}

// An autosave that writes nothing is confirmed by the operator, in a run too (the sequencer
// waits meanwhile, the report stays); the status bar keeps a note of it after the run, until
// the next run begins.
TEST_F(MainFrameTest, AFailedAutosaveIsConfirmedAndNotedInTheStatusBar) {
  CMainFrame& frame = Frame();
  Config().reportSetting = ReportAutosave;
  kav::CopyText(Config().autoSavePath, sizeof Config().autoSavePath, "missing-folder");
  const std::string file = Config().programDir + "/missing-folder/00000001.MRP";  // no prefixes set here
  // Only the mode says that a run is on and no thread exists, so the handler can be called
  // straight from the test.
  app_->runMode = RunModeRunning;
  Send(kav::UM_RUN_FINISHED);
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].find(file), std::string::npos) << MessageBoxes()[0];
  EXPECT_NE(MessageBoxes()[0].find("The folder does not exist."), std::string::npos);
  EXPECT_EQ(frame.PaneText(0).toStdString(), "Autosave failed: " + file);
  // Whatever is used to show the question during a run, the dialog host must be the same one
  // afterwards.
  EXPECT_EQ(kav::GetDialogHost(), &dialogs_);

  // It stays after the run, and goes when the next one begins.
  app_->runMode = RunModeIdle;
  frame.StatusTimerProc(0);
  EXPECT_EQ(frame.PaneText(0).toStdString(), "Autosave failed: " + file);
  app_->runMode = RunModeRunning;
  frame.StatusTimerProc(0);
  EXPECT_EQ(frame.PaneText(0).toStdString(), "Ready");
  app_->runMode = RunModeIdle;

  // Outside a run the same.
  dialogs_.ClearLog();
  Send(kav::UM_RUN_FINISHED);
  ASSERT_EQ(MessageBoxes().size(), 1u);
  // The number went up although nothing was written: the first failure named 00000001 and this one
  // names 00000002.
  EXPECT_NE(MessageBoxes()[0].find("/00000002.MRP"), std::string::npos);

  // A text told during a run's start stays for that run.
  app_->runMode = RunModeRunning;
  const std::string told = "The traffic log cannot be written.";
  Send(kav::UM_STATUS_TEXT, reinterpret_cast<kav::WPARAM>(told.c_str()));
  // This tick must leave the text alone, unlike the tick above that removed the autosave note at
  // the beginning of a run.
  frame.StatusTimerProc(0);
  EXPECT_EQ(frame.PaneText(0).toStdString(), told);
  app_->runMode = RunModeIdle;
}

// The notes that name a file, in German in the program's own 900-pixel window during a run: the failed
// autosave and the traffic log that cannot be written keep what happened, why, and the file's name in
// sight, the folder giving way first; the yield, the clock and then the counts make room for them, the
// run's progress stays. The whole text is the tooltip where words of it gave way.
TEST_F(MainFrameTest, NotesOfAFileKeepItsNameInTheNarrowWindowDuringARun) {
  kav::SetLanguage(kav::LangGerman);
  CMainFrame& frame = Frame();
  frame.resize(900, 650);
  ASSERT_TRUE(kavtest::WaitUntil([&] { return frame.width() == 900; }));
  RunAt(12, 10, 12, 123, 45);
  frame.StatusTimerProc(1000);
  QLabel* pane = frame.MessagePane();
  // Lets pending layout work finish, then checks three things: that the text fits the pane, that
  // it still begins with what happened, and that it still ends with the file's name. Whatever gave
  // way must lie between the two.
  const auto shows = [&](const QString& start, const QString& name) {
    QApplication::processEvents();
    const QString shown = pane->text();
    EXPECT_LE(pane->fontMetrics().horizontalAdvance(shown), pane->contentsRect().width()) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(start)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(name)) << shown.toStdString();
  };

  std::string folder = "stations/line-4/autosave-of-the-station";
  Config().reportSetting = ReportAutosave | ReportNameFromSerialNumber;
  Link().MsSerialNumber = "35391805-000017-9";
  kav::CopyText(Config().autoSavePath, sizeof Config().autoSavePath, folder.c_str());
  Send(kav::UM_RUN_FINISHED);
  ASSERT_EQ(MessageBoxes().size(), 1u);
  shows(QStringLiteral("Nicht gespeichert: "), QStringLiteral("35391805-000017-9.MRP"));
  // The folder may be shortened in the pane, so the tooltip has to hold it in full.
  EXPECT_NE(pane->toolTip().toStdString().find(Config().programDir + "/" + folder + "/"), std::string::npos);

  // After the run the empty counter pane makes room for the whole of a note of a short path.
  app_->runMode = RunModeIdle;
  frame.StatusTimerProc(1000);
  const std::string shortPath = Config().programDir + "/AUTOSAVE/P_00000001.MRP";
  // The path is passed beside the text because FitNotice looks for it there: only the part up to
  // its last slash may be shortened first, and that cannot be told from the text alone.
  frame.ShowStatusNotice("Nicht gespeichert: " + shortPath, shortPath);
  EXPECT_EQ(pane->text().toStdString(), "Nicht gespeichert: " + shortPath);
  EXPECT_FALSE(frame.findChild<QWidget*>(QString::number(kav::ui::kCounterPaneId))->isVisible());
  app_->runMode = RunModeRunning;
  frame.StatusTimerProc(1000);

  const std::string log = Config().programDir + "/a-file-where-a-folder-should-be/KavDebug.txt";
  const std::string told =
      "Verkehrsprotokoll nicht geschrieben: Ein Teil des Pfades ist eine Datei, kein Ordner. Datei: " + log;
  // Both arguments point to characters, and the path is also the end of the text, as the fitting
  // needs to find it there.
  Send(kav::UM_STATUS_TEXT, reinterpret_cast<kav::WPARAM>(told.c_str()), reinterpret_cast<kav::LPARAM>(log.c_str()));
  shows(QStringLiteral("Verkehrsprotokoll nicht geschrieben: Ein Teil des Pfades ist eine Datei"),
        QStringLiteral("/KavDebug.txt"));
  // StatusNoticeLabel::Fit gives the path alone as the tooltip while the words before it are
  // whole. Here the end of those words was cut too, so the tooltip has to be the complete note.
  EXPECT_EQ(pane->toolTip(), kav::ToQString(told)) << "words gave way: the whole note";
  const QWidget* progress = frame.findChild<QWidget*>(QString::number(kav::ui::kProgressPaneId))->parentWidget();
  EXPECT_TRUE(progress->isVisible());
  // The next run's start clears the note; the panes are back.
  app_->runMode = RunModeIdle;
  frame.StatusTimerProc(1000);
  app_->runMode = RunModeRunning;
  frame.StatusTimerProc(1000);
  EXPECT_EQ(frame.PaneText(0).toStdString(), "Bereit");
  for (int id : {kav::ui::kCounterPaneId, kav::ui::kClockPaneId, kav::ui::kYieldPaneId})
    EXPECT_TRUE(frame.findChild<QWidget*>(QString::number(id))->isVisible()) << id;
  app_->runMode = RunModeIdle;
  kav::SetLanguage(kav::LangEnglish);
}

// Where a workbook or document went: a path longer than the message pane gives way in the middle
// of its folder, so that the file's name stays in sight beside the run's panes, in both languages;
// the whole path is the pane's tooltip, and the pane fits the text anew when the window narrows.
TEST_F(MainFrameTest, AnExportsFileNameStaysInSightInTheStatusBar) {
  CMainFrame& frame = Frame();
  frame.StatusTimerProc(0);
  const std::string name = "Report_20261218_051733.xlsx";
  std::string folder = "/home/operator";
  while (folder.size() < 300) folder += "/measurements/line-4/station-2";
  // The loop adds 30 characters at a time to the 14 of the first folder until 300 are reached,
  // which gives 314. That is too long for the message pane at both widths used here.
  const std::string path = folder + "/Exports/" + name;
  const QWidget* progress = frame.findChild<QWidget*>(QString::number(kav::ui::kProgressPaneId))->parentWidget();
  QLabel* pane = frame.MessagePane();
  ASSERT_NE(pane, nullptr);
  frame.resize(1366, 700);
  ASSERT_TRUE(kavtest::WaitUntil([&] { return frame.width() == 1366 && pane->width() > 500; }));
  auto fits = [&] {
    const QString shown = pane->text();
    EXPECT_LE(pane->fontMetrics().horizontalAdvance(shown), pane->contentsRect().width()) << shown.toStdString();
    EXPECT_LT(pane->geometry().right(), progress->geometry().left());
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(name))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // The words before the path stay whole in both languages, so Fit chooses the path as the
    // tooltip and not the entire note.
    EXPECT_EQ(pane->toolTip().toStdString(), path);
  };
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    SCOPED_TRACE(language);
    kav::SetLanguage(language);
    const std::string text = kav::ui::ExportedToText(path);
    frame.ShowStatusNotice(text, path);
    // PaneText answers the notice as it was set, while the label's own text is the shortened one.
    EXPECT_EQ(frame.PaneText(0).toStdString(), text);
    EXPECT_TRUE(pane->text().startsWith(kav::ToQString(text.substr(0, text.find('/'))))) << pane->text().toStdString();
    fits();
  }
  kav::SetLanguage(kav::LangEnglish);

  const QString wide = pane->text();
  frame.resize(1000, 700);
  // The notice is not sent again. The new text can only come from the label's resizeEvent, which
  // fits the stored notice to the new width.
  ASSERT_TRUE(kavtest::WaitUntil([&] { return pane->text() != wide; }));
  fits();

  // A short path fits as it is, and says so in full.
  frame.ShowStatusNotice(kav::ui::ExportedToText("/p/" + name), "/p/" + name);
  EXPECT_EQ(pane->text().toStdString(), "Report exported to /p/" + name);
}

// ===== User messages: one row per message and argument, with its effect

// An item that records the common settings it is given.
class CommonItem : public TestItems {
public:
  // One line per call: the address of the item's parameter block, the flags that say which values
  // are valid, both attenuations and the connector. The address proves that the block of the right
  // item was handed over.
  std::vector<std::string> settings;
  int32_t GetInitParamSize() override { return 8; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), "Common"); }
  void CommonSettings(void* initset, void* block) override {
    const auto* b = static_cast<const CommonSettingsBlock*>(block);
    settings.push_back(kav::Format("%p %d %.1f %.1f %d", initset, b->ValidFlags, b->AttenuationIn, b->AttenuationOut,
                                   b->Connector));
  }
};

TEST_F(MainFrameTest, EveryMessageHasItsEffect) {
  CMainFrame& frame = Frame();
  FakeView view;
  frame.SetReportView(&view);
  CommonItem item;
  // The application keeps only a pointer to this local item, which is why the list is emptied at
  // the end of the test.
  app_->loadedItems.push_back(&item);
  app_->itemNames.push_back("Common");
  app_->document->idents = {"Common"};
  app_->document->paramBlocks = {Block(8, 0)};
  app_->document->measBlocks = {Block(8, 0)};
  Link().ItemCount = 1;
  const std::string block = kav::Format("%p", static_cast<void*>(app_->document->paramBlocks[0].data()));

  // These three outlive each Send, because the messages carry only their addresses. A row fills
  // them in its arrange or wParam function just before it is sent.
  std::string text;
  ItemAttenuationRequest attenuation{};
  ViewFilterRequest filter{};
  // One message with its preparation, its arguments and its check. The rows run from top to bottom
  // against one window and some build on the row before: "autosave path null" expects the path set
  // just above it, and "yield 2 counts nothing" expects the sum of the two earlier counts.
  struct Row {
    const char* name;
    std::function<void()> arrange;
    unsigned message;
    // A function and not a value, so that it is worked out only after arrange has run.
    std::function<WPARAM()> wParam;
    LPARAM lParam;
    std::function<void(LRESULT)> verify;
  };
  auto none = [] { return WPARAM(0); };
  auto textArg = [&text](std::string value) {
    return [&text, value] {
      text = value;
      return reinterpret_cast<WPARAM>(text.c_str());
    };
  };
  auto result = [](LRESULT expected) { return [expected](LRESULT r) { EXPECT_EQ(r, expected); }; };
  // The expected text comes from a function that is called in the check itself. The ASSERT ends
  // the check before a null answer would be read as text.
  auto returnsText = [](std::function<std::string()> expected) {
    return [expected](LRESULT r) {
      ASSERT_NE(r, 0);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r)), expected());
    };
  };
  const std::string programDir = dir_.string();
  // 300 characters are more than the setting holds. The row that sends them expects the first 259,
  // which with the closing zero fill 260.
  const std::string longPath(300, 'p');

  // The item rows work with one item, so index 0 is the only one in range: index 1 for the
  // attenuation and -1 for the port must both leave the item's record as it was.
  const Row rows[] = {
      {"program dir", [] {}, kav::UM_GET_PROGRAM_DIR, none, 0, returnsText([&] { return programDir; })},
      {"sequence dir without setting", [] {}, kav::UM_GET_SEQUENCE_DIR, none, 0, returnsText([&] { return programDir; })},
      {"sequence dir set", [&] { kav::CopyText(Config().sequenceDir, sizeof Config().sequenceDir, "/data/seq"); },
       kav::UM_GET_SEQUENCE_DIR, none, 0, returnsText([] { return std::string("/data/seq"); })},
      {"scanned code", [&] { kav::CopyText(Config().scannedCode, sizeof Config().scannedCode, "35123456789"); },
       kav::UM_GET_SCANNED_CODE, none, 0, returnsText([] { return std::string("35123456789"); })},
      {"autosave path", [] {}, kav::UM_SET_AUTOSAVE_PATH, textArg("D:\\Reports"), 0,
       [&](LRESULT) { EXPECT_STREQ(Config().autoSavePath, "D:\\Reports"); }},
      {"autosave path null", [] {}, kav::UM_SET_AUTOSAVE_PATH, none, 0,
       [&](LRESULT) { EXPECT_STREQ(Config().autoSavePath, "D:\\Reports"); }},
      {"autosave path too long", [] {}, kav::UM_SET_AUTOSAVE_PATH, textArg(longPath), 0,
       [&](LRESULT) { EXPECT_EQ(std::string(Config().autoSavePath), longPath.substr(0, 259)); }},
      {"report settings", [] {}, kav::UM_SET_REPORT_SETTINGS, [] { return WPARAM(0x460); }, 0,
       [&](LRESULT) { EXPECT_EQ(Config().reportSetting.load(), 0x460); }},
      {"yield passed", [&] { Config().yieldPassed = Config().yieldFailed = 0; }, kav::UM_COUNT_YIELD,
       [] { return WPARAM(1); }, 0, [&](LRESULT) { EXPECT_EQ(Config().yieldPassed, 1); }},
      {"yield failed", [] {}, kav::UM_COUNT_YIELD, [] { return WPARAM(0); }, 0,
       [&](LRESULT) { EXPECT_EQ(Config().yieldFailed, 1); }},
      {"yield 2 counts nothing", [] {}, kav::UM_COUNT_YIELD, [] { return WPARAM(2); }, 0,
       [&](LRESULT) { EXPECT_EQ(Config().yieldPassed + Config().yieldFailed, 2); }},
      {"attenuation none", [&] { Config().options = 0; }, kav::UM_GET_ATTENUATION_MODE, none, 0, result(0)},
      {"attenuation by TAC", [&] { Config().options = OptionAttenuationByTac; }, kav::UM_GET_ATTENUATION_MODE, none, 0,
       result(1)},
      {"attenuation by shortcut", [&] { Config().options = OptionAttenuationByShortcut; }, kav::UM_GET_ATTENUATION_MODE,
       none, 0, result(2)},
      {"attenuation TAC wins", [&] { Config().options = OptionAttenuationByShortcut | OptionAttenuationByTac; },
       kav::UM_GET_ATTENUATION_MODE, none, 0, result(1)},
      {"item attenuation", [&] { attenuation = ItemAttenuationRequest{0, 1.5, 2.5}; }, kav::UM_SET_ITEM_ATTENUATION,
       [&] { return reinterpret_cast<WPARAM>(&attenuation); }, 0,
       [&](LRESULT) { EXPECT_EQ(item.settings, std::vector<std::string>{block + " 1 1.5 2.5 0"}); }},
      {"item attenuation beyond the run", [&] { attenuation = ItemAttenuationRequest{1, 9, 9}; },
       kav::UM_SET_ITEM_ATTENUATION, [&] { return reinterpret_cast<WPARAM>(&attenuation); }, 0,
       [&](LRESULT) { EXPECT_EQ(item.settings.size(), 1u); }},
      {"item RF port", [] {}, kav::UM_SET_ITEM_RF_PORT, [] { return WPARAM(1); }, 0,
       [&](LRESULT) { EXPECT_EQ(item.settings.back(), block + " 2 0.0 0.0 1"); }},
      {"item RF port below the run", [] {}, kav::UM_SET_ITEM_RF_PORT, [] { return WPARAM(1); }, -1,
       [&](LRESULT) { EXPECT_EQ(item.settings.size(), 2u); }},
      {"refresh", [&] { view.erasingRedraws = 0; }, kav::UM_REFRESH_MAIN_WINDOW, none, 0,
       [&](LRESULT) { EXPECT_EQ(view.erasingRedraws, 1); }},
      {"refresh with a view filter",
       [&] {
         // The mask names the bits to change and the second field their new values. TestEnd is in
         // the mask but not in the values and is cleared, Init is in both and is set, and
         // Condensed lies outside the mask and stays. From TestEnd and Condensed this gives Init
         // and Condensed.
         kav::CopyText(filter.ViewFilter, sizeof filter.ViewFilter, "1;3;6-9");
         filter.ViewModeMask = ViewShowInit | ViewShowTestEnd;
         filter.ViewModeBits = ViewShowInit;
         Link().ViewMode = ViewShowTestEnd | ViewCondensed;
       },
       kav::UM_REFRESH_MAIN_WINDOW, [&] { return reinterpret_cast<WPARAM>(&filter); }, 0,
       [&](LRESULT) {
         EXPECT_STREQ(Link().ViewFilter, "1;3;6-9");
         EXPECT_EQ(Link().ViewMode.load(), ViewShowInit | ViewCondensed);
       }},
      {"redraw report", [&] { view.redraws = 0; }, kav::UM_REDRAW_REPORT, none, 0,
       [&](LRESULT) { EXPECT_EQ(view.redraws, 1); }},
      {"print report", [&] { view.commands.clear(); }, kav::UM_PRINT_REPORT, none, 0,
       [&](LRESULT) { EXPECT_EQ(view.commands, std::vector<int>{cmd::FilePrintDirect}); }},
      {"run finished prints", [&] { Config().reportSetting = ReportPrint; }, kav::UM_RUN_FINISHED, none, 0,
       [&](LRESULT) { EXPECT_EQ(view.prints, std::vector<int>{0}); }},
      {"export write error", [&] { dialogs_.ClearLog(); }, kav::UM_EXPORT_WRITE_ERROR, none, 0,
       [&](LRESULT) { EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Error while writing the export file !"}); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    // The order matters: wParam() may read what arrange() has just set up.
    row.verify(Send(row.message, row.wParam(), row.lParam));
  }
  frame.SetReportView(nullptr);
  app_->loadedItems.clear();
}

// Texts handed back are copies: a dialog replacing the setting meanwhile leaves them as they were.
TEST_F(MainFrameTest, ReturnedTextsAreCopiesThatStay) {
  Frame();
  kav::CopyText(Config().scannedCode, sizeof Config().scannedCode, "FIRST");
  const auto* first = reinterpret_cast<const char*>(Send(kav::UM_GET_SCANNED_CODE));
  // Another address than the setting's own buffer shows that a copy was handed out.
  EXPECT_NE(first, Config().scannedCode);
  kav::CopyText(Config().scannedCode, sizeof Config().scannedCode, "SECOND");
  const auto* second = reinterpret_cast<const char*>(Send(kav::UM_GET_SCANNED_CODE));
  // Checked after the second request, so the copies must also be separate from each other: a
  // single buffer used again for each answer would now read SECOND.
  EXPECT_STREQ(first, "FIRST");
  EXPECT_STREQ(second, "SECOND");
  const auto* dir = reinterpret_cast<const char*>(Send(kav::UM_GET_PROGRAM_DIR));
  EXPECT_NE(dir, Config().programDir.c_str());
  Config().programDir = "/elsewhere";
  EXPECT_EQ(std::string(dir), dir_.string());
}

// ===== The sequence list

TEST_F(MainFrameTest, SequenceListFromFilesAndShortcuts) {
  // The files cover three spellings of the extension, one other extension and a folder with a
  // matching name. They are written before the window is built, which fills its list at the start.
  WriteFile("abc.seq", "");
  WriteFile("Xyz.SEQ", "");
  WriteFile("abd.Seq", "");
  WriteFile("notes.txt", "");
  std::filesystem::create_directory(dir_ / "folder.seq");
  CMainFrame& frame = Frame();
  // The names come out in capitals, without extension and sorted, and neither the text file nor
  // the folder is among them.
  EXPECT_EQ(ListEntries(), (kav::StringList{"ABC", "ABD", "XYZ"}));
  EXPECT_EQ(ListSelection(), -1);

  // Selecting by the beginning of an entry, in any case.
  SendText(kav::UM_SELECT_SEQUENCE, "ab");
  // Both ABC and ABD begin with these letters, and the first of them is taken.
  EXPECT_EQ(ListSelection(), 0);
  SendText(kav::UM_SELECT_SEQUENCE, "xY");
  EXPECT_EQ(ListSelection(), 2);
  // Start values that the answer cannot contain, so the checks fail if the message leaves one of
  // them unwritten.
  std::string selectedText = "?";
  int selected = -2;
  Send(kav::UM_GET_SEQUENCE_SELECTION, reinterpret_cast<WPARAM>(&selectedText), reinterpret_cast<LPARAM>(&selected));
  EXPECT_EQ(selectedText, "XYZ");
  EXPECT_EQ(selected, 2);
  SendText(kav::UM_SELECT_SEQUENCE, "q");
  // A text that fits no entry clears the selection and does not keep the old one.
  EXPECT_EQ(ListSelection(), -1);
  Send(kav::UM_GET_SEQUENCE_SELECTION, reinterpret_cast<WPARAM>(&selectedText), reinterpret_cast<LPARAM>(&selected));
  EXPECT_EQ(selectedText, "");
  EXPECT_EQ(selected, -1);

  // Shortcut mode lists the keys of the active section of Shortcut.ini.
  WriteFile("Shortcut.ini", "[PHONELIST1]\r\nzeta=ABC\r\nalpha=XYZ\r\n[PHONELIST2]\r\nother=ABD\r\n");
  Config().dropdownMode = 1;
  Config().phoneListSection = 1;
  Send(kav::UM_FILL_SEQUENCE_LIST);
  // The file has zeta before alpha, so the list is sorted here too, but the keys keep the case
  // they were written in.
  EXPECT_EQ(ListEntries(), (kav::StringList{"alpha", "zeta"}));
  Config().dropdownMode = 2;
  Send(kav::UM_FILL_SEQUENCE_LIST);
  EXPECT_TRUE(ListEntries().empty());
  (void)frame;
}

TEST_F(MainFrameTest, SequenceChangedNamesTheSequenceAndResetsTheYield) {
  WriteFile("abc.seq", "");
  Frame();
  const std::string inside = (dir_ / "abc.seq").string();
  struct Row {
    const char* name;
    int dropdownMode;
    std::string path;
    // Sent as lParam. In shortcut mode 1 keeps the selected entry and its name, and 0 clears the
    // selection.
    LPARAM keep;
    int selectedBefore;
    std::string sequenceName;
    std::string shortcut;
    int selectedAfter;
  };
  // A path outside the sequence folder keeps its folders in the name, written in capitals without
  // the leading slash and the extension: OTHER/PLACE/X.
  const std::string outside = "/other/place/x.seq";
  // The name is built as the sequence followed by the entry in angle brackets, with "- - -" when
  // no entry belongs to it. The list still holds the files, as it is not filled again when the
  // mode changes here, so entry 0 is ABC in each row.
  const Row rows[] = {
      {"file list, known file", 0, inside, 0, -1, "ABC <ABC>", "ABC", 0},
      {"file list, file elsewhere", 0, outside, 0, 0, "OTHER/PLACE/X <- - ->", "- - -", -1},
      {"shortcut list without keep", 1, inside, 0, 0, "ABC <- - ->", "- - -", -1},
      {"shortcut list keeps the selection", 1, inside, 1, 0, "ABC <ABC>", "ABC", 0},
      {"no list", 2, inside, 0, 0, "ABC <>", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Config().dropdownMode = row.dropdownMode;
    Frame().SequenceList()->setCurrentIndex(row.selectedBefore);
    // Set before each row so that the final sum of 0 shows a reset in every mode.
    Config().yieldPassed = 4;
    Config().yieldFailed = 2;
    Send(kav::UM_SEQUENCE_CHANGED, reinterpret_cast<WPARAM>(row.path.c_str()), row.keep);
    EXPECT_EQ(Link().SequenceName, row.sequenceName);
    EXPECT_EQ(Link().CurrentShortcut, row.shortcut);
    EXPECT_EQ(ListSelection(), row.selectedAfter);
    EXPECT_EQ(Config().yieldPassed + Config().yieldFailed, 0);
  }

  Config().yieldPassed = 3;
  Send(kav::UM_RESET_SEQUENCE_SELECTION);
  EXPECT_EQ(ListSelection(), -1);
  EXPECT_EQ(Link().SequenceName, "");
  EXPECT_EQ(Config().yieldPassed, 0);
}

// A sequence named in the list is found whatever the case of its file; a shortcut that
// Shortcut.ini does not know is a missing sequence, not the file ".SEQ".
TEST_F(MainFrameTest, LoadingSequencesByNameAndByShortcut) {
  // A file that can be opened but is no sequence. The read error it causes is the sign that the
  // right file was found, which the test needs in place of a real sequence.
  const std::string unreadable = "<?xml version=\"1.0\"?>\n<root>\n<header>no sequence</header>\n";
  const std::string readError = "Error while reading the sequence file !";
  WriteFile("abc.seq", unreadable);
  // Placed as a trap: an unknown shortcut gives an empty name, and with the extension added that
  // would be exactly this file.
  WriteFile(".SEQ", unreadable);
  WriteFile("Shortcut.ini", "[PHONELIST1]\r\nphone=abc\r\n");
  Frame();

  SendText(kav::UM_LOAD_SEQUENCE_FILE, "ABC.SEQ");
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{readError}) << "abc.seq was read";
  // The name is set even though the file could not be read.
  EXPECT_EQ(Link().SequenceName, "ABC <ABC>");

  Config().dropdownMode = 1;
  Config().phoneListSection = 1;
  Send(kav::UM_FILL_SEQUENCE_LIST);
  dialogs_.ClearLog();
  SendText(kav::UM_SELECT_SEQUENCE, "phone");
  SendText(kav::UM_LOAD_SHORTCUT_SEQUENCE, "phone");
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{readError});
  // The sequence comes from Shortcut.ini, the part in brackets from the entry selected in the
  // list.
  EXPECT_EQ(Link().SequenceName, "ABC <phone>");

  dialogs_.ClearLog();
  // Left over from an earlier sequence. It has to go when loading fails, or the next start would
  // run a sequence that is no longer the chosen one.
  app_->sequenceIdents = {"Stale"};
  app_->sequenceParams = {Block(8, 0)};
  SendText(kav::UM_LOAD_SHORTCUT_SEQUENCE, "unknown");
  EXPECT_TRUE(MessageBoxes().empty()) << "the file .SEQ must not be read";
  EXPECT_TRUE(app_->sequenceIdents.empty());
  EXPECT_TRUE(app_->sequenceParams.empty());

  // A name with a folder inside the sequence folder is loaded (a scanned code, Sequence.ini or
  // Shortcut.ini); one that leaves the folder is refused and said.
  std::filesystem::create_directories(dir_ / "Gsm");
  WriteFile("Gsm/def.seq", unreadable);
  WriteFile("Shortcut.ini", "[PHONELIST1]\r\nphone=abc\r\nsub=gsm\\DEF\r\nout=..\\abc\r\n");
  Config().dropdownMode = 0;
  dialogs_.ClearLog();
  // Both the backslash and the case differ from the folder and file on disk, and the file still
  // has to be found.
  SendText(kav::UM_LOAD_SEQUENCE_FILE, "GSM\\DEF.SEQ");
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{readError}) << "Gsm/def.seq was read";
  Config().dropdownMode = 1;
  dialogs_.ClearLog();
  SendText(kav::UM_LOAD_SHORTCUT_SEQUENCE, "sub");
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{readError});
  for (const bool shortcut : {false, true}) {
    SCOPED_TRACE(shortcut);
    dialogs_.ClearLog();
    app_->sequenceIdents = {"Stale"};
    app_->sequenceParams = {Block(8, 0)};
    if (shortcut) SendText(kav::UM_LOAD_SHORTCUT_SEQUENCE, "out");
    else SendText(kav::UM_LOAD_SEQUENCE_FILE, "../abc.SEQ");
    // The message repeats the name as it was given, so the shortcut's text keeps its backslash and
    // has no extension.
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{std::string("The sequence name '") +
                                                       (shortcut ? "..\\abc" : "../abc.SEQ") +
                                                       "' leads out of the sequence folder; no sequence was loaded."});
    EXPECT_TRUE(app_->sequenceIdents.empty());
  }
}

// While the sequencer thread runs, items read the run's name: a change waits for the run's end.
TEST_F(MainFrameTest, RunIdentityChangesWaitForTheRunsEnd) {
  seqtest::EventLog events;
  auto clock = std::make_unique<seqtest::FakeClock>();
  // The clock moves into the sequencer two lines down. This pointer stays valid for as long as the
  // sequencer does.
  seqtest::FakeClock* clockPtr = clock.get();
  app_->sequencer = std::make_shared<app::Sequencer>(*app_, std::move(clock));
  app_->channels = std::make_shared<seqtest::FakeChannels>(*app_, events);
  seqtest::ScriptedItem first("Initialize", events);
  seqtest::ScriptedItem second("Second", events);
  seqtest::Eval pause;
  // This result makes the run pause after the first item, which holds it at a known place while
  // the test sends its message.
  pause.result = StepPause;
  first.evals.push_back(pause);
  for (auto* item : {&first, &second}) {
    app_->loadedItems.push_back(item);
    app_->itemNames.push_back(item->Name());
  }
  app_->sequenceIdents = {"Initialize", "Second"};
  app_->sequenceParams = {Block(8, 0), Block(8, 0)};
  // The run needs no demo mode here, since its channels are fakes and open no instrument.
  Config().demoMode = 0;
  CMainFrame& frame = Frame();
  Link().SequenceName = "OLD <x>";

  ASSERT_TRUE(frame.ExecuteCommand(app::ID_START));
  // Waits until the sequencer's thread is blocked in the clock, so the mode can be read without a
  // race and without a fixed delay.
  clockPtr->AwaitBlockedWaits(1);  // paused after the first item
  ASSERT_EQ(app_->runMode.load(), RunModePaused);
  const std::string path = (dir_ / "new.seq").string();
  Send(kav::UM_SEQUENCE_CHANGED, reinterpret_cast<WPARAM>(path.c_str()), 0);
  EXPECT_EQ(Link().SequenceName, "OLD <x>");

  ASSERT_TRUE(frame.ExecuteCommand(app::ID_STOP));
  // The ending run sends its last messages to this thread: wait with the event loop running.
  kavtest::RunOnWorker([this] { app_->sequencer->Join(); });
  frame.StatusTimerProc(0);
  frame.ExecuteCommand(cmd::AppAbout);  // any command applies what waited
  // new.seq is not in the list, so its entry is shown as "- - -".
  EXPECT_EQ(Link().SequenceName, "NEW <- - ->");
}

// ===== Notices, pictures and the demo command list

// A 24-bit bitmap file of one colour.
void WriteBmp(const std::filesystem::path& path, int width, int height, uint8_t red) {
  // Rows of a bitmap file are filled up to a multiple of 4 bytes. A width of 10 takes 30 bytes of
  // pixels and is stored in (30 + 3) / 4 * 4 = 32.
  const int row = (width * 3 + 3) / 4 * 4;
  // 54 bytes of headers stand before the pixels. The 10 by 20 picture of the notice test comes to
  // 54 + 32 * 20 = 694 bytes.
  const uint32_t size = 54 + static_cast<uint32_t>(row * height);
  std::string data(size, '\0');
  // Writes the lowest byte first, as the bitmap format asks, whatever the byte order of the
  // machine.
  auto put32 = [&data](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  data[0] = 'B';
  data[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  data[26] = 1;
  data[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) data[54 + static_cast<size_t>(y * row + x * 3 + 2)] = static_cast<char>(red);
  std::ofstream(path, std::ios::binary) << data;
}

TEST_F(MainFrameTest, NoticesShowTheirTextAndPicture) {
  WriteBmp(dir_ / "mobile_mtc.bmp", 10, 20, 200);
  CMainFrame& frame = Frame();
  // The number -1 asks for no window at all: neither is shown, and neither is even created.
  SendText(kav::UM_SHOW_NOTICE, "Switch the phone on", -1);
  EXPECT_EQ(frame.NoticeWindow(), nullptr);
  EXPECT_EQ(frame.PictureNoticeWindow(), nullptr);

  SendText(kav::UM_SHOW_NOTICE, "Switch the phone on", 0);
  ASSERT_NE(frame.NoticeWindow(), nullptr);
  EXPECT_TRUE(frame.NoticeWindow()->isVisible());
  EXPECT_EQ(frame.NoticeWindow()->NoticeText(), "Switch the phone on");
  EXPECT_EQ(frame.PictureNoticeWindow(), nullptr);
  // A null text is taken as an empty one and replaces the text shown before.
  Send(kav::UM_SHOW_NOTICE, 0, 0);
  EXPECT_EQ(frame.NoticeWindow()->NoticeText(), "");

  // 2: mobile_mtc.bmp, stretched to the picture's size; 3 without its file and 7: built in.
  const struct {
    LPARAM number;
    std::string file;
  } pictures[] = {{2, "mobile_mtc.bmp"}, {3, ""}, {7, ""}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.number);
    SendText(kav::UM_SHOW_NOTICE, "Call the tester", p.number);
    kav::ui::NonModalMessage2* window = frame.PictureNoticeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->PictureNumber(), p.number);
    EXPECT_EQ(window->PictureFile(), p.file.empty() ? std::string() : kav::JoinPath(dir_.string(), p.file));
    EXPECT_EQ(window->Picture().size(), QSize(kav::ui::kDevicePictureWidth, kav::ui::kDevicePictureHeight));
    if (!p.file.empty()) {
      // The file is one colour, so stretching and smoothing leave its red at 200. The built-in
      // picture has a background of 236, so this pixel tells the two apart.
      EXPECT_EQ(qRed(window->Picture().pixel(5, 5)), 200);
    }
  }
  // The two windows are independent; hiding hides both; OK only hides.
  EXPECT_TRUE(frame.NoticeWindow()->isVisible());
  Send(kav::UM_HIDE_NOTICE);
  EXPECT_FALSE(frame.NoticeWindow()->isVisible());
  EXPECT_FALSE(frame.PictureNoticeWindow()->isVisible());
  SendText(kav::UM_SHOW_NOTICE, "again", 0);
  // The button's object name is "1". Its click ends in NonModalMessage::accept, which only hides
  // the window, so the pointer stays valid afterwards.
  QTest::mouseClick(frame.NoticeWindow()->findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_FALSE(frame.NoticeWindow()->isVisible());
  EXPECT_NE(frame.NoticeWindow(), nullptr);
}

TEST_F(MainFrameTest, HideNoticeCreatesBothWindowsHidden) {
  CMainFrame& frame = Frame();
  // Unlike a notice with the number -1, hiding creates the windows when they do not exist yet, so
  // both pointers are set although nothing was ever shown.
  Send(kav::UM_HIDE_NOTICE);
  ASSERT_NE(frame.NoticeWindow(), nullptr);
  ASSERT_NE(frame.PictureNoticeWindow(), nullptr);
  EXPECT_FALSE(frame.NoticeWindow()->isVisible());
  EXPECT_FALSE(frame.PictureNoticeWindow()->isVisible());
}

TEST_F(MainFrameTest, PicturesInTheWindowOrInTheView) {
  const std::string picture = (dir_ / "place.bmp").string();
  WriteBmp(picture, 30, 10, 90);
  CMainFrame& frame = Frame();
  FakeView view;
  frame.SetReportView(&view);

  // A path with lParam 0: the picture window shows it, the view keeps the report.
  Send(kav::UM_SHOW_PICTURE, reinterpret_cast<WPARAM>(picture.c_str()), 0);
  ASSERT_NE(frame.PictureWindow(), nullptr);
  EXPECT_TRUE(frame.PictureWindow()->isVisible());
  EXPECT_TRUE(frame.PictureWindow()->ShowsFile());
  // This flag speaks of the view only. It stays 0 while the picture is in its own window, although
  // the path is set.
  EXPECT_EQ(Config().pictureShown, 0);
  EXPECT_EQ(Config().picturePath, picture);
  EXPECT_EQ(view.erasingRedraws, 0);

  // lParam 1: the view shows it, the window hides.
  Send(kav::UM_SHOW_PICTURE, reinterpret_cast<WPARAM>(picture.c_str()), 1);
  EXPECT_FALSE(frame.PictureWindow()->isVisible());
  EXPECT_EQ(Config().pictureShown, 1);
  EXPECT_EQ(Config().picturePath, picture);
  EXPECT_EQ(view.erasingRedraws, 1);

  // No path: both back to normal, and the view repaints the report.
  Send(kav::UM_SHOW_PICTURE, 0, 1);
  EXPECT_FALSE(frame.PictureWindow()->isVisible());
  EXPECT_EQ(Config().pictureShown, 0);
  EXPECT_EQ(Config().picturePath, "");
  // The count runs on: one redraw for showing the picture in the view and one for bringing the
  // report back.
  EXPECT_EQ(view.erasingRedraws, 2);

  // A missing file shows the built-in picture.
  const std::string missing = (dir_ / "missing.bmp").string();
  Send(kav::UM_SHOW_PICTURE, reinterpret_cast<WPARAM>(missing.c_str()), 0);
  EXPECT_TRUE(frame.PictureWindow()->isVisible());
  EXPECT_FALSE(frame.PictureWindow()->ShowsFile());
  frame.SetReportView(nullptr);
}

TEST_F(MainFrameTest, DemoCommandsAndTheirCopy) {
  CMainFrame& frame = Frame();
  std::string first = "1;*RST";
  std::string second = "2;CONF:BSS:CHAN 62";
  Send(kav::UM_DEMO_COMMAND, reinterpret_cast<WPARAM>(&first));
  Send(kav::UM_DEMO_COMMAND, reinterpret_cast<WPARAM>(&second));
  kav::ui::DemoScriptDialog* list = frame.CommandListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->Lines(), (std::vector<std::string>{first, second}));

  // Puts another text on the clipboard first, so that the check below can only pass when the
  // button replaced it.
  QGuiApplication::clipboard()->setText("before");
  QTest::mouseClick(list->CopyButton(), Qt::LeftButton);
  // Each line ends with CR LF, the last one too.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1;*RST\r\n2;CONF:BSS:CHAN 62\r\n");

  // Failures: the message, and the clipboard closed again once it was open.
  struct Row {
    // Which of the three steps fails in this row. The expected calls stop at that step, followed
    // by close only if the clipboard had been opened.
    bool open, empty, set;
    std::string message;
    std::vector<std::string> calls;
  };
  const std::string text = "1;*RST\r\n2;CONF:BSS:CHAN 62\r\n";
  const Row rows[] = {
      {true, false, false, "Cannot open the clipboard !", {"open"}},
      {false, true, false, "Cannot empty the clipboard !", {"open", "empty", "close"}},
      {false, false, true, "Unable to set clipboard data !", {"open", "empty", "set " + text, "close"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    FakeClipboard clipboard;
    clipboard.openFails = row.open;
    clipboard.emptyFails = row.empty;
    clipboard.setFails = row.set;
    // The dialog keeps only the address of this round's clipboard. The next round sets its own,
    // and the null at the end of the test sends copies to the system clipboard again.
    list->SetClipboard(&clipboard);
    dialogs_.ClearLog();
    list->CopyToClipboard();
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{row.message});
    EXPECT_EQ(clipboard.calls, row.calls);
  }

  // Cleared, the list copies nothing at all.
  Send(kav::UM_DEMO_CLEAR);
  EXPECT_TRUE(list->Lines().empty());
  EXPECT_EQ(list->CommandList()->count(), 0);
  FakeClipboard untouched;
  list->SetClipboard(&untouched);
  list->CopyToClipboard();
  EXPECT_TRUE(untouched.calls.empty());
  list->SetClipboard(nullptr);
}

TEST_F(MainFrameTest, TheWindowDeletesItsModelessWindows) {
  CMainFrame& frame = Frame();
  SendText(kav::UM_SHOW_NOTICE, "a", 0);
  SendText(kav::UM_SHOW_NOTICE, "b", 1);
  // Emptying the command list also creates its window, and the picture message below creates its
  // window even without a path. That way all four exist without a real command or picture.
  Send(kav::UM_DEMO_CLEAR);
  Send(kav::UM_SHOW_PICTURE, 0, 0);
  // A QPointer turns null when its object is destroyed, so the windows can be checked after the
  // frame has gone without touching freed memory.
  const QPointer<QWidget> windows[] = {frame.NoticeWindow(), frame.PictureNoticeWindow(), frame.CommandListWindow(),
                                       frame.PictureWindow()};
  for (const auto& w : windows) {
    ASSERT_FALSE(w.isNull());
    // Without a parent Qt does not delete these windows along with the frame. The frame has to do
    // it itself, and that is what the second loop checks.
    EXPECT_EQ(w->parentWidget(), nullptr) << "created without a parent window";
  }
  frame_.reset();
  for (const auto& w : windows) EXPECT_TRUE(w.isNull());
  EXPECT_EQ(kav::GetMainWindowPort(), nullptr);
}

// ===== Path loss, softkey

TEST_F(MainFrameTest, PhoneEntryRequestsGoToTheDatabaseOfTheMode) {
  CMainFrame& frame = Frame();
  FakePhones phones;
  frame.SetPhoneEntryUi(&phones);
  std::string shortcut = "NOKIA";
  // The same argument carries a number or a pointer to characters, depending on the mode and
  // lParam. A number read as a pointer would crash, which is why the rows with both option bits
  // matter.
  const WPARAM text = reinterpret_cast<WPARAM>(shortcut.c_str());
  const struct {
    // With the TAC option alone a request with lParam 1 goes nowhere, and with no option nothing
    // is called. With the shortcut option lParam chooses between the shortcut database, 0, and the
    // cdma2000 one, 1. The quiet message differs only in the last digit of the call.
    int32_t options;
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<std::string> calls;
  } rows[] = {
      {0, kav::UM_APPLY_PHONE_ENTRY, 35123456, 0, {}},
      {OptionAttenuationByTac, kav::UM_APPLY_PHONE_ENTRY, 35123456, 0, {"tac 35123456 0"}},
      {OptionAttenuationByTac, kav::UM_APPLY_PHONE_ENTRY_QUIET, 35123456, 0, {"tac 35123456 1"}},
      {OptionAttenuationByTac, kav::UM_APPLY_PHONE_ENTRY, text, 1, {}},
      {OptionAttenuationByShortcut, kav::UM_APPLY_PHONE_ENTRY, text, 0, {"shortcut NOKIA 0"}},
      {OptionAttenuationByShortcut, kav::UM_APPLY_PHONE_ENTRY_QUIET, text, 1, {"c2k NOKIA 1"}},
      // Both bits (only a hand-edited Kavro.ini has them): a TAC is never read as a text.
      {OptionAttenuationByTac | OptionAttenuationByShortcut, kav::UM_APPLY_PHONE_ENTRY, 35123456, 0, {"tac 35123456 0"}},
      {OptionAttenuationByTac | OptionAttenuationByShortcut, kav::UM_APPLY_PHONE_ENTRY, text, 1, {"c2k NOKIA 0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(kav::Format("options %d, lParam %ld", row.options, static_cast<long>(row.lParam)));
    Config().options = row.options;
    phones.calls.clear();
    EXPECT_EQ(Send(row.message, row.wParam, row.lParam), 0);
    EXPECT_EQ(phones.calls, row.calls);
  }

  TacAttenuationEntry entry{};
  kav::CopyText(entry.Mobiletype, sizeof entry.Mobiletype, "Phone");
  entry.TAC = 35123456;
  phones.calls.clear();
  Send(kav::UM_EDIT_TAC_ENTRY, 35123456, reinterpret_cast<LPARAM>(&entry));
  // Without an entry there is nothing to edit, so only the first of the two messages may show up
  // in the calls.
  Send(kav::UM_EDIT_TAC_ENTRY, 1, 0);
  EXPECT_EQ(phones.calls, std::vector<std::string>{"edit 35123456 Phone 35123456"});
  frame.SetPhoneEntryUi(nullptr);
}

TEST_F(MainFrameTest, SoftkeyStatesAndActions) {
  CMainFrame& frame = Frame();
  kav::CopyText(Config().softkeyPressedText, sizeof Config().softkeyPressedText, "Analyze");
  kav::CopyText(Config().softkeyReleasedText, sizeof Config().softkeyReleasedText, "Endtest");
  // Puts the button's and the menu entry's visibility, check mark and text into one string, so
  // that a row compares the whole state at once. It updates the commands first, because the menu
  // entry takes its state from there.
  auto look = [&] {
    frame.UpdateCommandStates();
    QAction* entry = frame.CommandAction(cmd::ActionSoftkey);
    return kav::Format("%s %s %s | %s %s %s", frame.ToolBar()->actions()[22]->isVisible() ? "shown" : "hidden",
                       frame.SoftkeyButton()->isChecked() ? "on" : "off",
                       frame.SoftkeyButton()->text().toStdString().c_str(), entry->isEnabled() ? "enabled" : "disabled",
                       entry->isChecked() ? "checked" : "-", entry->text().toStdString().c_str());
  };
  struct Row {
    int option;
    std::function<void()> arrange;
    std::string before;
    std::function<void()> check;  // after one action
    std::string after;
  };
  // Each row shows the state before and after one action. With option 1 autosave starts set and
  // the box is on; the click clears the setting and the box goes off with the released text.
  // Option 6 takes the phone list section from 5 to 1, and option 7 looks the same before and
  // after.
  const Row rows[] = {
      {0, [] {}, "hidden off text | disabled - Inactive Softkey", [] {}, "hidden off text | disabled - Inactive Softkey"},
      {1, [&] { Config().reportSetting = ReportAutosave; }, "shown on Analyze | enabled checked Analyze",
       [&] { EXPECT_EQ(Config().reportSetting.load(), 0); }, "shown off Endtest | enabled - Endtest"},
      {3, [&] { Config().reportSetting = 0; }, "shown off Endtest | enabled - Endtest",
       [&] { EXPECT_EQ(Config().reportSetting.load(), ReportStopOnFail); }, "shown on Analyze | enabled checked Analyze"},
      {4, [&] { Config().jumpToEndOfTest = 1; }, "shown on Analyze | enabled checked Analyze",
       [&] { EXPECT_EQ(Config().jumpToEndOfTest.load(), 0); }, "shown off Endtest | enabled - Endtest"},
      {6, [&] { Config().phoneListSection = 5; }, "shown on Analyze | enabled checked Analyze",
       [&] { EXPECT_EQ(Config().phoneListSection, 1); }, "shown off Endtest | enabled - Endtest"},
      {7, [] {}, "shown on Analyze | enabled checked Analyze", [] {}, "shown on Analyze | enabled checked Analyze"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    Config().softkeyOption = row.option;
    row.arrange();
    Send(kav::UM_SOFTKEY_REFRESH);
    EXPECT_EQ(look(), row.before);
    // The click on the box sends UM_SOFTKEY_ACTION; the box then shows the state, not its own toggle.
    if (row.option != 0) {
      // The click goes 6 pixels from the left edge at half height, onto the box itself.
      QTest::mouseClick(frame.SoftkeyButton(), Qt::LeftButton, {}, QPoint(6, frame.SoftkeyButton()->height() / 2));
    } else {
      // The button is hidden in this row and cannot be clicked, so the command is tried directly
      // and must be refused.
      EXPECT_FALSE(frame.ExecuteCommand(cmd::ActionSoftkey));
    }
    row.check();
    EXPECT_EQ(look(), row.after);
  }
}

// The box follows its setting wherever it changes: a configuration dialog, an item's report-settings message.
TEST_F(MainFrameTest, SoftkeyBoxFollowsItsSettingChangedElsewhere) {
  CMainFrame& frame = Frame();
  kav::CopyText(Config().softkeyPressedText, sizeof Config().softkeyPressedText, "Save on");
  kav::CopyText(Config().softkeyReleasedText, sizeof Config().softkeyReleasedText, "Save off");
  Config().softkeyOption = 1;
  Config().reportSetting = ReportAutosave;
  Send(kav::UM_SOFTKEY_REFRESH);
  ASSERT_TRUE(frame.SoftkeyButton()->isChecked());
  // What the report settings dialog does on OK with autosave cleared.
  frame.SetCommandHandler(app::ID_MEASUREMENT_REPORT, [&] { Config().reportSetting = 0; });
  ASSERT_TRUE(frame.ExecuteCommand(app::ID_MEASUREMENT_REPORT));
  EXPECT_FALSE(frame.SoftkeyButton()->isChecked());
  EXPECT_EQ(frame.SoftkeyButton()->text(), QStringLiteral("Save off"));
  // ReportPrint comes along to show that the box follows the autosave bit within a larger value.
  Send(kav::UM_SET_REPORT_SETTINGS, ReportAutosave | ReportPrint);
  EXPECT_TRUE(frame.SoftkeyButton()->isChecked());
  EXPECT_EQ(frame.SoftkeyButton()->text(), QStringLiteral("Save on"));
}

// ===== Threads

// A user message from another thread is handled while a modal dialog is open on this one.
TEST_F(MainFrameTest, WorkerMessagesDuringAModalDialog) {
  CMainFrame& frame = Frame();
  kav::QtDialogHost host;
  host.SetParentWidget(&frame);
  // The scripted host answers at once and never opens a window. A real host is needed here,
  // because the test is about the event loop that a real message box runs.
  kav::SetDialogHost(&host);
  std::thread worker;
  std::atomic<bool> done{false};
  std::string dir;
  // Registered before the box opens, since the call of MessageBox below does not return until the
  // box is closed. The thread is started only once the box is there.
  kavtest::WhenModal<QMessageBox>([&](QMessageBox* box) {
    worker = std::thread([&, box] {
      std::string notice = "from the run";
      // Each of these calls returns only when this thread has handled the message. If the open box
      // held messages back, the worker would hang here and the box would stay open, as only the
      // worker closes it.
      kav::SendToMainWindow(kav::UM_COUNT_YIELD, 1, 0);
      kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<WPARAM>(&notice), 0);
      dir = reinterpret_cast<const char*>(kav::SendToMainWindow(kav::UM_GET_PROGRAM_DIR, 0, 0));
      done = true;
      // Widgets may be touched only on their own thread, so the worker queues the closing of the
      // box instead of calling it.
      QMetaObject::invokeMethod(box, [box] { box->accept(); }, Qt::QueuedConnection);
    });
  });
  kav::MessageBox("A modal question", "Kavro", kav::MB_OK);
  worker.join();
  // The local host ends with this test, so the fixture's host is put back before that.
  kav::SetDialogHost(&dialogs_);
  EXPECT_TRUE(done);
  EXPECT_EQ(Config().yieldPassed, 1);
  ASSERT_NE(frame.NoticeWindow(), nullptr);
  EXPECT_EQ(frame.NoticeWindow()->NoticeText(), "from the run");
  EXPECT_EQ(dir, dir_.string());
}

// The restart after a run waits for the run's thread to end without holding this thread; Start
// stays back meanwhile, and the restart then starts the next run.
TEST_F(MainFrameTest, RestartWaitsForTheRunsEndOnItsSignal) {
  seqtest::EventLog events;
  auto clock = std::make_unique<seqtest::FakeClock>();
  seqtest::FakeClock* clockPtr = clock.get();
  app_->sequencer = std::make_shared<app::Sequencer>(*app_, std::move(clock));
  app_->channels = std::make_shared<seqtest::FakeChannels>(*app_, events);
  seqtest::ScriptedItem first("Initialize", events);
  seqtest::ScriptedItem second("Second", events);
  seqtest::Eval pause;
  pause.result = StepPause;
  first.evals.push_back(pause);
  // Raised on the sequencer's thread and read on this one, hence atomic.
  std::atomic<int> runs{0};
  first.onExecute = [&](SubModuleLink&) {
    ++runs;
    // The wait for the second run sits in this thread's event loop. The wake makes it look at the
    // counter again.
    kavtest::WakeUi();
  };
  for (auto* item : {&first, &second}) {
    app_->loadedItems.push_back(item);
    app_->itemNames.push_back(item->Name());
  }
  app_->sequenceIdents = {"Initialize", "Second"};
  app_->sequenceParams = {Block(8, 0), Block(8, 0)};
  Config().demoMode = 0;
  CMainFrame& frame = Frame();

  ASSERT_TRUE(frame.ExecuteCommand(app::ID_START));
  // The first run is now held in its pause, so the restart is asked for while a run is certainly
  // still there.
  clockPtr->AwaitBlockedWaits(1);
  frame.ScheduleRestart(1, 10);
  EXPECT_TRUE(frame.RestartPending());
  EXPECT_FALSE(frame.IsCommandEnabled(app::ID_START));
  // Another request meanwhile changes nothing: one restart follows.
  frame.Port().Post(kav::UM_RESTART_SEQUENCE, 0, 0);

  ASSERT_TRUE(frame.ExecuteCommand(app::ID_STOP));
  // The stop ends the first run, and its end sets off the waiting restart. The first item then
  // executes a second time, which is how the new run is noticed.
  ASSERT_TRUE(kavtest::WaitUntil([&] { return runs.load() == 2; })) << "no restart";
  EXPECT_FALSE(frame.RestartPending());
  kavtest::RunOnWorker([this] { app_->sequencer->Join(); });
  // Counted again after the thread has ended: still 2, so the extra request posted above did not
  // bring a third run.
  EXPECT_EQ(runs.load(), 2);
  EXPECT_EQ(app_->runMode.load(), RunModeIdle);
}

// The selection at Start chooses from the list; only the shortcut dialog is scripted.
class ChoosingUi : public kav::app::CommandUi {
public:
  // Answers for the shortcut dialog, used from the front. When they run out the dialog counts as
  // cancelled, which is how a test ends a chain of restarts.
  std::deque<std::string> answers;
  int calls = 0;
  bool AskScannedCode(const std::string&, std::string&) override { return false; }
  bool AskProceedAsAdministrator() override { return false; }
  bool AskSequenceForCode(const std::string&, const std::string&, int, std::string&) override { return false; }
  bool AskShortcut(const std::string&, const kav::StringList&, int, const std::string&, int, std::string& chosen) override {
    // Counted before the answers are looked at, so a cancelled question counts as well.
    ++calls;
    if (answers.empty()) return false;
    chosen = answers.front();
    answers.pop_front();
    return true;
  }
};

// With the selection at Start, the end of a run asks for the next sequence again.
TEST_F(MainFrameTest, ARunEndsWithTheRestartOfTheSelection) {
  seqtest::EventLog events;
  app_->sequencer = std::make_shared<app::Sequencer>(*app_, std::make_unique<seqtest::FakeClock>());
  app_->channels = std::make_shared<seqtest::FakeChannels>(*app_, events);
  seqtest::ScriptedItem first("Initialize", events);
  seqtest::ScriptedItem second("Second", events);
  for (auto* item : {&first, &second}) {
    app_->loadedItems.push_back(item);
    app_->itemNames.push_back(item->Name());
  }
  Config().demoMode = 0;
  CMainFrame& frame = Frame();
  app_->sequenceIdents = {"Initialize", "Second"};
  app_->sequenceParams = {Block(8, 0), Block(8, 0)};
  // The sequence is written to a file and then cleared from memory, so the run can only get its
  // items by loading the chosen LINE1.
  app_->SaveSequence((dir_ / "LINE1.SEQ").string().c_str(), nullptr);
  app_->sequenceIdents.clear();
  app_->sequenceParams.clear();
  Config().options = OptionSelectionAtStart;

  ChoosingUi selection;
  // One answer for two questions: the first start runs LINE1, and the question after that run
  // finds no answer and is cancelled.
  selection.answers = {"LINE1"};
  frame.SetSelectionUi(&selection);
  ASSERT_TRUE(frame.ExecuteCommand(app::ID_START));
  ASSERT_TRUE(kavtest::WaitUntil([&] { return selection.calls >= 2; })) << "no restart after the run";
  EXPECT_EQ(selection.calls, 2);
  // The second item ran once, so the second question did not lead to another run.
  EXPECT_EQ(events.Count("Second0"), 1) << "one run";
  EXPECT_EQ(app_->runMode.load(), RunModeIdle) << "the cancelled selection leaves the program idle";
  EXPECT_EQ(Link().SequenceName, "LINE1 <LINE1>");
  // The selection is a local object and ends before the window does.
  frame.SetSelectionUi(nullptr);
}

}  // namespace
