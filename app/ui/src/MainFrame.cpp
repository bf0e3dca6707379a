// CMainFrame: the main window's menus, toolbar, status bar, command gating, closing rule and user messages.
#include "kav/ui/MainFrame.h"
#include "kav/ui/SelectionDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/SubModuleLink.h"
#include "kav/Tick.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/Sequencer.h"
#include "kav/attenuation/EditorCommands.h"
#include "kav/attenuation/PathLossDialogsQt.h"
#include "kav/attenuation/PhoneLookup.h"
#include "kav/qt/QtText.h"
#include "kav/ui/Autosave.h"
#include "kav/ui/ExportDispatch.h"
#include "kav/ui/MainFrameLayout.h"
#include "kav/ui/MainFrameStatus.h"
#include "kav/ui/NoticeWindows.h"
#include "kav/ui/PortDialogsQt.h"
#include "kav/ui/ReportDialogsQt.h"
#include "kav/ui/SequenceEditorDialog.h"
#include "kav/ui/StatusNotice.h"

namespace kav::ui {
// Lets a view be deleted through a pointer to this seam. CMainFrame doesn't delete the view: it
// keeps a plain pointer and hands the view's widget back in SetReportView and in its destructor.
ReportViewSeam::~ReportViewSeam() = default;
// CMainFrame::IsCommandChecked asks the view for a mark only when this returns true. A view that
// overrides neither function therefore leaves the check mark to the frame's own command table.
bool ReportViewSeam::IsCommandCheckable(int) const { return false; }
bool ReportViewSeam::IsCommandChecked(int) const { return false; }
PhoneEntryUi::~PhoneEntryUi() = default;
}  // namespace kav::ui

namespace {

using kav::LPARAM;
using kav::LRESULT;
using kav::WPARAM;
namespace cmd = kav::ui::cmd;
namespace app = kav::app;

// Each tick also writes a waiting run identity and re-evaluates the gates of the actions, so this
// interval bounds how long a menu entry or button can lag behind a run that starts or ends by
// itself.
constexpr int kStatusIntervalMs = 200;
// Passed to BoundedText for both the words and the file path of UM_STATUS_TEXT, which arrive as
// plain character pointers without a length.
constexpr size_t kStatusTextMax = 1024;
constexpr int kProgressBarWidth = 100;
constexpr int kPanePadding = 8;  // the label's frame and margins around the measured text
// A filter is a label and a pattern separated by '|', and a double '|' ends the list.
constexpr const char* kReportFilter = "Kavro Files (*.mrp)|*.mrp||";
constexpr const char* kSequenceFilter = "Sequence Files (*.seq)||";
// The IDS numbers below are looked up in the string table. Each use has a built-in English text
// for the case that the table returns an empty string, so a missing entry doesn't lead to an empty
// message box.
constexpr int IDS_SEQUENCE_FILTER = 39;
constexpr int IDS_COMBO_FONT = 103;
constexpr int IDS_RECENT_FILE_MISSING = 30767;
constexpr int IDS_REPORT_UNSAVED_AT_EXIT = 30208;
constexpr const char* kIniName = "Kavro.ini";

// Commands whose gate is the run control's update handler.
bool RunControlGates(int id) {
  // RegisterCommands gives each id listed here runControl_.IsEnabled as its gate. An id without a
  // gate counts as enabled as soon as it has a run function, so a new command that must wait for
  // the end of a run has to be added here or be given a gate of its own.
  switch (id) {
    case app::ID_LOAD_SEQUENCE: case app::ID_SAVE_SEQUENCE: case app::ID_START: case app::ID_STOP:
    case app::ID_PAUSE: case app::ID_SINGLE_STEP: case app::ID_MEASUREMENT_REPORT: case app::ID_CONFIGURE_TESTS:
    case app::ID_REMOTE_PORT: case app::ID_PASSWORD_SETTING: case app::ID_AUX_GPIB_PORT1: case app::ID_AUX_RS232_PORT:
    case app::ID_AUX_GPIB_PORT2: case app::ID_LOCAL_LOCKOUT: case app::ID_INSTALLED_ITEMS: case app::ID_VIEW_SUMMARY_ONLY:
    case app::ID_VIEW_FAILED_ONLY: case app::ID_VIEW_NO_ANNEX: case app::ID_CONFIGURE_FILE_EXPORT: case app::ID_VIEW_CONDENSED:
    case app::ID_VIEW_NO_LIMITS: case app::ID_VIEW_VERDICTS_ONLY: case app::ID_PF_INDICATION: case app::ID_DIRECTORIES:
    case app::ID_BARCODE_READER: case app::ID_SHOW_YIELD: case app::ID_RESET_YIELD: case app::ID_ATTENUATION_BY_TAC:
    case app::ID_SOFTKEY: case app::ID_SEQUENCE_LISTBOX: case app::ID_SPECIFIC_ATT_GSM_WCDMA: case app::ID_SPECIFIC_ATT_C2K:
    case app::ID_DEFAULT_ATT_GSM_WCDMA: case app::ID_DEFAULT_ATT_C2K: case app::ID_ATTENUATION_BY_SHORTCUT:
    case app::ID_XML_FILES: case app::ID_VIEW_FILTER: case app::ID_FILE_NEW: case app::ID_FILE_OPEN:
    case app::ID_FILE_PRINT_SETUP:
      return true;
    default:
      // Auxiliary ports 3 to 10 and the recent files are tested as ranges, which relies on their
      // ids being consecutive. Ports 1 and 2 are listed singly above because they lie outside the
      // range of the other ports.
      return (id >= app::ID_AUX_GPIB_PORT3 && id <= app::ID_AUX_GPIB_PORT10) ||
             (id >= app::ID_FILE_MRU_FIRST && id <= app::ID_FILE_MRU_LAST);
  }
}

// Commands the run control carries out itself.
bool RunControlRuns(int id) {
  // The ids here also appear in RunControlGates, so the run control both allows and performs them.
  // Gated commands that are missing here, such as the port dialogs, get their run function further
  // down in RegisterCommands.
  switch (id) {
    case app::ID_START: case app::ID_STOP: case app::ID_PAUSE: case app::ID_SINGLE_STEP:
    case app::ID_LOCAL_LOCKOUT: case app::ID_ATTENUATION_BY_TAC: case app::ID_ATTENUATION_BY_SHORTCUT:
    case app::ID_XML_FILES: case app::ID_SHOW_YIELD: case app::ID_RESET_YIELD: case app::ID_VIEW_FAILED_ONLY:
    case app::ID_VIEW_SUMMARY_ONLY: case app::ID_VIEW_NO_ANNEX: case app::ID_VIEW_CONDENSED:
    case app::ID_VIEW_VERDICTS_ONLY: case app::ID_VIEW_NO_LIMITS:
      return true;
    default:
      return false;
  }
}

// Commands with a check mark that the run control knows.
bool RunControlChecks(int id) {
  // Being listed here is what makes an action checkable: UpdateAction looks at whether the entry
  // has a checked function, not at what it returns. The port commands are listed although their
  // run function opens a dialog, so their mark shows a state and is not a switch.
  switch (id) {
    case app::ID_AUX_RS232_PORT: case app::ID_LOCAL_LOCKOUT: case app::ID_ATTENUATION_BY_TAC:
    case app::ID_ATTENUATION_BY_SHORTCUT: case app::ID_XML_FILES: case app::ID_SHOW_YIELD: case app::ID_VIEW_FAILED_ONLY:
    case app::ID_VIEW_SUMMARY_ONLY: case app::ID_VIEW_NO_ANNEX: case app::ID_VIEW_CONDENSED:
    case app::ID_VIEW_VERDICTS_ONLY: case app::ID_VIEW_NO_LIMITS: case app::ID_AUX_GPIB_PORT1: case app::ID_AUX_GPIB_PORT2:
      return true;
    default:
      return id >= app::ID_AUX_GPIB_PORT3 && id <= app::ID_AUX_GPIB_PORT10;
  }
}

// Commands whose menu label is computed. UpdateAction asks runControl_.MenuText for the label at
// each refresh and falls back to the label from the menu layout when the answer is empty.
bool RunControlTexts(int id) {
  return id == app::ID_AUX_RS232_PORT || id == app::ID_AUX_GPIB_PORT1 || id == app::ID_AUX_GPIB_PORT2 ||
         (id >= app::ID_AUX_GPIB_PORT3 && id <= app::ID_AUX_GPIB_PORT10) || id == app::ID_VIEW_FILTER;
}


// An empty table entry counts as missing and gives the fallback. The fallback must not be null,
// since it is turned into a std::string.
std::string TableText(int id, const char* fallback) {
  std::string text = app::AppString(id);
  return text.empty() ? std::string(fallback) : text;
}

// A text that a menu shows literally: '&' would mark a mnemonic.
QString MenuLiteral(const std::string& text) { return kav::ToQString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The prompt (status bar) and the tooltip of a command: its string, split at the line break.
std::pair<QString, QString> PromptAndTip(int id) {
  const QString text = kav::ToQString(app::AppString(id));
  // For "Save it\nSave" the cut is at 7: the prompt becomes "Save it" and the tip "Save". Without
  // a line break the tip stays empty, and CreateActions then leaves the tooltip to Qt, which
  // derives it from the action's text.
  const qsizetype cut = text.indexOf(QLatin1Char('\n'));
  if (cut < 0) return {text, QString()};
  return {text.left(cut), text.mid(cut + 1)};
}

// A 20 × 20 button image with a short glyph, for the buttons that have no standard image.
QIcon GlyphIcon(const QString& glyph, const QColor& colour) {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setBold(true);
  // Two letters such as "DE" need the smaller size to fit into 20 pixels. The minus and plus signs
  // are one character each and take 16.
  font.setPixelSize(glyph.size() > 1 ? 10 : 16);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  return QIcon(pixmap);
}

// The phone database's lookup and editing on the window's dialogs: the path-loss messages of a run.
class PhoneDatabaseUi : public kav::ui::PhoneEntryUi {
public:
  // Dereferences app.config, so the configuration must exist before the frame is built. The window
  // is handed to the dialogs together with it, and the same dialogs object then serves each lookup
  // and edit.
  PhoneDatabaseUi(CKavroApp& app, QWidget* window) : app_(app), dialogs_(*app.config, window) {}
  void ApplyTacEntry(int tac, bool quiet) override { kav::attenuation::ApplyTacEntry(app_, tac, quiet, dialogs_); }
  void ApplyShortcutEntry(const std::string& shortcut, bool quiet) override {
    kav::attenuation::ApplyShortcutEntry(app_, shortcut, quiet, dialogs_);
  }
  void ApplyC2kShortcutEntry(const std::string& shortcut, bool quiet) override {
    kav::attenuation::ApplyC2kShortcutEntry(app_, shortcut, quiet, dialogs_);
  }
  void EditTacEntry(int tac, TacAttenuationEntry entry) override { kav::attenuation::EditTacEntry(app_, tac, entry, dialogs_); }

private:
  // A reference, not a share: the application object has to outlive the frame, which owns this
  // object through ownPhones_.
  CKavroApp& app_;
  kav::attenuation::QtPhoneHandlingUi dialogs_;
};

// CreateActions calls this for each command id, not just for those on the toolbar. An id without a
// case gets a null icon, and its menu entry then shows text alone.
QIcon ButtonIcon(QStyle* style, int id) {
  switch (id) {
    case 57601: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case cmd::FileSave: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case app::ID_START: return style->standardIcon(QStyle::SP_MediaPlay);
    case app::ID_STOP: return style->standardIcon(QStyle::SP_MediaStop);
    case app::ID_PAUSE: return style->standardIcon(QStyle::SP_MediaPause);
    case app::ID_SINGLE_STEP: return style->standardIcon(QStyle::SP_MediaSkipForward);
    case app::ID_CONFIGURE_TESTS: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case cmd::ZoomOut: return GlyphIcon(QStringLiteral("\u2212"), QColor(0, 0, 128));
    case cmd::ZoomIn: return GlyphIcon(QStringLiteral("+"), QColor(0, 0, 128));
    case cmd::FilePrint: return GlyphIcon(QStringLiteral("P"), QColor(40, 40, 40));
    case cmd::FilePrintPreview: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case cmd::DemoMode: return GlyphIcon(QStringLiteral("DE"), QColor(128, 0, 0));
    case cmd::AppAbout: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    default: return QIcon();
  }
}

}  // namespace

// ===== Construction

CMainFrame::CMainFrame(CKavroApp& app, QWidget* parent)
    : QMainWindow(parent),
      app_(app),
      sequenceMenu_((app.config->options.load() & OptionSequenceMenu) != 0),
      port_(std::make_unique<kav::QtMessagePort>()),
      runControl_(app, *this),
      ownPhones_(std::make_unique<PhoneDatabaseUi>(app, this)),
      phones_(ownPhones_.get()),
      mailbox_(std::make_shared<RestartMailbox>()) {
  // Set before a restart thread can exist, so no lock is needed here. Later the pointer is read
  // and cleared under the mailbox's mutex, because the waiting thread uses it to find out whether
  // the window is still there.
  mailbox_->frame = this;
  setObjectName("CMainFrame");
  setWindowTitle(kav::ToQString(TableText(app::IDS_UNTITLED, "Untitled") + " - Kavro"));
  resize(900, 650);

  // The handlers are in place before the port becomes the program's main window port, so a message
  // can't arrive at a port that doesn't know it. The widgets don't exist yet at this point;
  // handlers such as OnFillSequenceList return early on a null pointer.
  RegisterMessages();
  kav::SetMainWindowPort(port_.get());
  // The sequencer thread asks for repaints (after a step, at a pause, at the end of a run); a
  // posted refresh never makes it wait for this window.
  app::GetSequencer(app_).SetInvalidateHandler([] { kav::PostToMainWindow(kav::UM_REFRESH_MAIN_WINDOW, 0, 0); });

  if (!app_.document) app_.document = std::make_unique<CKavroDoc>();
  // Fills the centre while there is no report view. SetReportView and the destructor compare the
  // central widget with this pointer to tell the frame's own widget from one that belongs to the
  // view.
  placeholderView_ = new QWidget(this);
  placeholderView_->setAutoFillBackground(true);
  setCentralWidget(placeholderView_);

  // Without a program folder IniPath is empty and the list starts empty. Reading comes before the
  // first UpdateCommandStates, which decides how many recent entries are visible.
  if (!IniPath().empty()) recentFiles_.Read(IniPath());
  // The order matters. RegisterCommands walks the actions, and the menus and the toolbar look them
  // up and silently skip an id that has none. UpdateSoftkeyButton needs the button made by
  // CreateToolBar, and the first StatusTimerProc needs the panes made by CreateStatusBar.
  CreateActions();
  RegisterCommands();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  CreateAccelerators();
  UpdateSoftkeyButton();

  statusTimer_ = new QTimer(this);
  statusTimer_->setInterval(kStatusIntervalMs);
  // The identity is written before the gates are evaluated, so commands are judged by the current
  // names. Polling the gates here lets buttons follow a run's progress even when the operator
  // gives no command.
  connect(statusTimer_, &QTimer::timeout, this, [this] {
    StatusTimerProc(kav::GetTickCount());
    ApplyPendingRunIdentity();
    UpdateCommandStates();
  });
  statusTimer_->start();
  // The panes are filled at once, not only at the first tick.
  StatusTimerProc(0);
  UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
  if (statusTimer_ != nullptr) statusTimer_->stop();
  if (app_.sequencer) app_.sequencer->SetInvalidateHandler(nullptr);
  // Cleared only while it is still this frame's port. If another port has been registered in the
  // meantime, it has to stay.
  if (kav::GetMainWindowPort() == port_.get()) kav::SetMainWindowPort(nullptr);
  {
    // After this block the waiter either finds null and posts nothing, or has already posted its
    // call. Qt discards a queued call whose receiver is destroyed, so neither case reaches a dead
    // window.
    std::lock_guard<std::mutex> lock(mailbox_->mutex);
    mailbox_->frame = nullptr;
  }
  // Releases a sequencer thread that still waits for a sent message (it gets 0).
  port_.reset();
  // This join has to come after port_.reset(). The waiter ends when the sequencer thread ends, and
  // that thread may be waiting for an answer from this thread, which can't answer while it blocks
  // here.
  if (restartWaiter_.joinable()) {
    // The waiter ends with the run it waits for.
    if (app_.sequencer && app_.sequencer->Running()) {
      // The stop is requested before the wake, so a thread that was sleeping finds the request
      // when it continues.
      app::RequestStop(app_);
      app_.sequencer->Wake();
    }
    restartWaiter_.join();
  }
  // These windows are created on first use, and deleting a null pointer does nothing. The notice
  // and picture windows are made without passing a parent, so the frame has to delete them itself.
  delete noticeWindow_;
  delete pictureNoticeWindow_;
  delete commandListWindow_;
  delete pictureWindow_;
  // The view's widget belongs to the view.
  if (centralWidget() != placeholderView_) takeCentralWidget();
}

// ===== Commands

void CMainFrame::CreateActions() {
  // One action per id, owned by the frame and shared by menu and toolbar. Enabling, checking or
  // renaming it once in UpdateAction therefore shows in both places.
  for (int id : kav::ui::AllCommandIds(sequenceMenu_)) {
    auto* action = new QAction(this);
    action->setObjectName(QString::number(id));
    const auto [prompt, tip] = PromptAndTip(id);
    action->setStatusTip(prompt);
    if (!tip.isEmpty()) action->setToolTip(tip);
    action->setIcon(ButtonIcon(style(), id));
    // The lambda keeps just the id. What the command does is looked up in ExecuteCommand at the
    // click, so SetCommand and SetCommandHandler can replace it later without touching the action.
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    actions_[id] = action;
  }
}

void CMainFrame::RegisterCommands() {
  // First each action gets a default entry from the four RunControl functions; the rest of this
  // method completes or replaces entries. Assigning just .run keeps the default gate, mark and
  // text, while assigning a whole Command discards them, so such an entry must bring its own gate
  // if it needs one.
  for (const auto& [id, action] : actions_) {
    Command command;
    if (RunControlGates(id)) command.enabled = [this, id] { return runControl_.IsEnabled(id); };
    if (RunControlRuns(id)) command.run = [this, id] { runControl_.OnCommand(id); };
    if (RunControlChecks(id)) command.checked = [this, id] { return runControl_.IsChecked(id); };
    if (RunControlTexts(id)) command.text = [this, id] { return runControl_.MenuText(id); };
    commands_[id] = std::move(command);
  }
  // A restart waiting for the previous run's thread keeps Start and Step back: the restart
  // itself starts the next run.
  for (int id : {int(app::ID_START), int(app::ID_SINGLE_STEP)}) {
    // restartPending_ is true from StartRestartWait until FinishRestartWait. The run mode can
    // already be idle in that time while the old thread is still ending, so the run control's
    // answer alone would not be enough here.
    commands_[id].enabled = [this, id] { return !restartPending_ && runControl_.IsEnabled(id); };
  }

  // The demo switch is read by the sequencer thread at every step: it changes only between runs.
  commands_[cmd::DemoMode] = Command{[this] { ToggleDemoMode(); },
                                     [this] { return app_.config->passwordActive == 0 && runControl_.RunIdle(); },
                                     [this] { return app_.config->demoMode != 0; },
                                     {}};
  // The four fields are run, enabled, checked and text, in that order. An empty enabled function
  // means no gate, an empty checked function means no check mark, and an empty text function
  // leaves the label from the menu layout.
  commands_[cmd::ActionSoftkey] = Command{[this] { DoSoftkeyAction(); },
                                          [this] { return kav::ui::SoftkeyAppearance(*app_.config).entryEnabled; },
                                          [this] { return kav::ui::SoftkeyAppearance(*app_.config).checked; },
                                          [this] { return kav::ui::SoftkeyAppearance(*app_.config).caption; }};

  // The report document: new, open and save, only while no run writes into it.
  commands_[app::ID_FILE_NEW].run = [this] { NewReport(); };
  // Sets just the run function, so the gate from RunControlGates stays. An empty path means that
  // no file was chosen, and the current report stays as it is.
  commands_[app::ID_FILE_OPEN].run = [this] {
    const std::string path = kav::OpenFileDialog(kReportFilter, "mrp", "*.mrp");
    if (!path.empty()) OpenReport(path);
  };
  auto documentIdle = [this] { return runControl_.CanReplaceDocument(); };
  // Each entry keeps its position and not a path. The list is read when the gate, the text or the
  // command is called, so adding or removing a file needs no new registration. The size test comes
  // first: position 3 of a list with two files is disabled whatever the run control says.
  for (int i = 0; i < kav::ui::kRecentFileCount; ++i) {
    const int id = kav::ui::RecentFileList::CommandOf(i);
    commands_[id] = Command{[this, i] { OpenRecentFile(i); },
                            [this, i, id] {
                              return static_cast<size_t>(i) < recentFiles_.Files().size() && runControl_.IsEnabled(id);
                            },
                            {},
                            [this, i] { return recentFiles_.MenuText(static_cast<size_t>(i)); }};
  }
  // Both save commands are missing from RunControlGates and therefore bring a gate of their own.
  // The flag decides whether a name is asked for even when the report already has a path.
  commands_[cmd::FileSave] = Command{[this] { SaveReport(false); }, documentIdle, {}, {}};
  commands_[cmd::FileSaveAs] = Command{[this] { SaveReport(true); }, documentIdle, {}, {}};

  // Sequence files (menu variant 129).
  commands_[app::ID_LOAD_SEQUENCE].run = [this] {
    const std::string path = kav::OpenFileDialog(TableText(IDS_SEQUENCE_FILTER, kSequenceFilter), "SEQ", "*.SEQ");
    if (!path.empty()) app_.LoadSequence(path.c_str(), false);
  };
  commands_[app::ID_SAVE_SEQUENCE].run = [this] {
    const std::string path = kav::SaveFileDialog(TableText(IDS_SEQUENCE_FILTER, kSequenceFilter), "SEQ", "*.SEQ");
    if (!path.empty()) app_.SaveSequence(path.c_str(), nullptr);
  };

  // The exports of the report (the view may take them over).
  for (int id : {int(cmd::ExportFile), int(cmd::ExportExcel), int(cmd::ExportWord), int(cmd::ExportHtml),
                 int(cmd::ExportXml)}) {
    commands_[id] = Command{[this, id] {
                              kav::ui::ExportOptions options;
                              // Asked at each export, because SetReportView can change or remove
                              // the view at run time. Without a view the export gets a null
                              // target.
                              options.view = view_ != nullptr ? view_->ExportTarget() : nullptr;
                              options.status = [this](const std::string& text, const std::string& path) {
                                ShowStatusNotice(text, path);
                              };
                              kav::ui::OnExportCommand(app_, id, options);
                            },
                            // Always enabled: during a run the command itself says why it waits.
                            {},
                            {},
                            {}};
  }

  // The configuration dialogs. Each asks the password itself and stores on OK; what the
  // window does next follows here.
  commands_[app::ID_REMOTE_PORT].run = [this] { kav::ui::RunRemotePortDialog(app_, this); };
  commands_[app::ID_AUX_RS232_PORT].run = [this] { kav::ui::RunAuxPortDialog(app_, this); };
  for (int port = 1; port <= ConfigRecord::AuxGpibCount; ++port) {
    // Ports 1 and 2 have ids of their own; from port 3 on the id is counted from
    // ID_AUX_GPIB_PORT3. Port 5, for example, gives ID_AUX_GPIB_PORT3 + 2. RunControlGates relies
    // on the same consecutive ids.
    const int id = port == 1 ? app::ID_AUX_GPIB_PORT1 : port == 2 ? app::ID_AUX_GPIB_PORT2 : app::ID_AUX_GPIB_PORT3 + port - 3;
    commands_[id].run = [this, port] { kav::ui::RunAuxGpibPortDialog(app_, port, this); };
  }
  commands_[app::ID_MEASUREMENT_REPORT].run = [this] { kav::ui::RunReportSettingsDialog(app_, this); };
  commands_[app::ID_CONFIGURE_FILE_EXPORT].run = [this] { kav::ui::RunTextExportDialog(app_, this); };
  commands_[app::ID_DIRECTORIES].run = [this] {
    // A changed folder may hold other sequences, so the toolbar's list is read again. When the
    // dialog returns false, the list and its selection stay untouched.
    if (kav::ui::RunDirectoriesDialog(app_, this)) kav::SendToMainWindow(kav::UM_FILL_SEQUENCE_LIST, 0, 0);
  };
  commands_[app::ID_PF_INDICATION].run = [this] {
    if (kav::ui::RunPFIndicatorDialog(app_, this)) ResetAndRepaint();
  };
  commands_[app::ID_CONFIGURE_TESTS].run = [this] { kav::ui::RunSequenceEditor(app_, this); };
  commands_[app::ID_PASSWORD_SETTING].run = [this] { app_.OnPasswordSetting(); };

  // The path-loss tables: each command prepares its editor, asks the password, then runs it.
  using PathLossCommand = void (*)(CKavroApp&, kav::attenuation::PathLossEditorUi&);
  // Builds a run function around one of the four editor commands. The function pointer is copied
  // into the result, and the editor object is made anew for each call and lives until the command
  // returns.
  const auto pathLoss = [this](PathLossCommand command) {
    return [this, command] {
      kav::attenuation::QtPathLossEditorUi editors(*app_.config, this);
      command(app_, editors);
    };
  };
  commands_[app::ID_SPECIFIC_ATT_GSM_WCDMA].run = pathLoss(kav::attenuation::OnSpecificAttenuationGsmWcdma);
  commands_[app::ID_SPECIFIC_ATT_C2K].run = pathLoss(kav::attenuation::OnSpecificAttenuationC2k);
  commands_[app::ID_DEFAULT_ATT_GSM_WCDMA].run = pathLoss(kav::attenuation::OnDefaultAttenuationGsmWcdma);
  commands_[app::ID_DEFAULT_ATT_C2K].run = pathLoss(kav::attenuation::OnDefaultAttenuationC2k);

  commands_[cmd::AppAbout].run = [this] { ShowAbout(); };
  // Goes through closeEvent like the window's close button, so a run under way or an unsaved
  // report can still keep the window open.
  commands_[cmd::AppExit].run = [this] { close(); };
}

// Replaces the whole entry, including gate, check mark and text; a field left empty in the new
// entry is gone. The action itself follows at the next UpdateCommandStates.
void CMainFrame::SetCommand(int id, Command command) { commands_[id] = std::move(command); }

// Changes just what the command does. A gate registered earlier still decides whether it may run,
// and an id without an entry gets a new one without a gate.
void CMainFrame::SetCommandHandler(int id, std::function<void()> run) { commands_[id].run = std::move(run); }

bool CMainFrame::IsCommandEnabled(int id) {
  // The view answers for its own commands.
  if (view_ != nullptr && view_->HasCommand(id)) {
    const auto it = commands_.find(id);
    // For a view command, a missing entry or an empty gate counts as permission. The table can
    // thus add a restriction, such as waiting for the end of a run, but it can't enable what the
    // view itself disables.
    const bool gate = it == commands_.end() || !it->second.enabled || it->second.enabled();
    return gate && view_->IsCommandEnabled(id);
  }
  const auto it = commands_.find(id);
  // An entry without a run function is normal: RegisterCommands makes one for each action. Such a
  // command stays grey until SetCommandHandler or a view takes it over.
  if (it == commands_.end() || !it->second.run) return false;
  return !it->second.enabled || it->second.enabled();
}

// Tells whether someone would carry the command out, regardless of whether it is enabled at the
// moment. The gates are not called.
bool CMainFrame::CommandHasHandler(int id) const {
  if (view_ != nullptr && view_->HasCommand(id)) return true;
  const auto it = commands_.find(id);
  return it != commands_.end() && static_cast<bool>(it->second.run);
}

bool CMainFrame::IsCommandChecked(int id) {
  // The view answers for the mark only if it both has the command and calls it checkable.
  // Otherwise the table decides, and a command without a checked function is unchecked.
  if (view_ != nullptr && view_->HasCommand(id) && view_->IsCommandCheckable(id)) return view_->IsCommandChecked(id);
  const auto it = commands_.find(id);
  return it != commands_.end() && it->second.checked && it->second.checked();
}

// Menus, buttons and keys come through here. The return value true means that the command was
// enabled and was handed on to the password step; it doesn't tell whether the password was
// accepted or a dialog confirmed.
bool CMainFrame::ExecuteCommand(int id) {
  ApplyPendingRunIdentity();
  // A disabled command is ignored, whether it came from a menu, a button or a key.
  if (!IsCommandEnabled(id)) return false;
  // A configuration command asks the password before anything else, however it was given.
  if (view_ != nullptr && view_->HasCommand(id)) {
    kav::ui::RunBehindPassword(app_, id, [this, id] { view_->OnCommand(id); });
  } else {
    // A copy: the command may replace its own entry.
    const std::function<void()> run = commands_[id].run;
    kav::ui::RunBehindPassword(app_, id, run);
  }
  // Qt flips the mark of a checkable action by itself when it is clicked. This refresh sets it
  // back to the real state, for instance when the command was not carried out after all.
  UpdateCommandStates();
  // A dialog may have changed the setting the softkey shows (the report settings' autosave).
  ShowSoftkeyState();
  return true;
}

// Gives null for an id without an action, which callers must expect. The lookup uses find, so
// asking doesn't add an entry.
QAction* CMainFrame::CommandAction(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Brings one action in line with its gate, its mark, its visibility and, if withText is set, its
// label. An id without an action is skipped.
void CMainFrame::UpdateAction(int id, bool withText) {
  QAction* action = CommandAction(id);
  if (action == nullptr) return;
  action->setEnabled(IsCommandEnabled(id));
  const auto it = commands_.find(id);
  const bool checkable = (it != commands_.end() && it->second.checked) ||
                         (view_ != nullptr && view_->HasCommand(id) && view_->IsCommandCheckable(id));
  // An action shows a check state only while it is checkable, so that comes first. setChecked
  // emits toggled and not triggered, so setting the mark here doesn't carry the command out.
  action->setCheckable(checkable);
  if (checkable) action->setChecked(IsCommandChecked(id));
  // The recent files: one entry per file; without any, the first stands greyed for the list.
  const int recent = kav::ui::RecentFileList::IndexOf(id);
  if (recent >= 0) {
    const size_t count = recentFiles_.Files().size();
    // With no files the first entry is visible and the second hidden. With two files, entries 0
    // and 1 are visible and entry 2 is hidden.
    action->setVisible(static_cast<size_t>(recent) < count || (recent == 0 && count == 0));
  }
  if (withText && it != commands_.end() && it->second.text) {
    const std::string text = it->second.text();
    // The layout's label is kept in a property because setText overwrites it. It is needed again
    // whenever the computed text is empty, as for the first recent entry of an empty list.
    const QString base = action->property("kavLabel").toString();
    const QString key = action->property("kavKey").toString();
    // A recent file's text brings its own mnemonic and holds a path in the file system's encoding.
    const QString shown = text.empty() ? base : recent >= 0 ? QFile::decodeName(text.c_str()) : MenuLiteral(text);
    // Qt shows what follows the tab in the menu's shortcut column. It is text and binds no key;
    // the keys themselves are bound in CreateAccelerators.
    action->setText(key.isEmpty() ? shown : shown + QLatin1Char('\t') + key);
  }
}

void CMainFrame::UpdateCommandStates() {
  // Runs at each timer tick, when a menu opens and after each command. The gates, marks and texts
  // it calls must therefore be quick and must not open dialogs.
  for (const auto& entry : actions_) UpdateAction(entry.first, true);
}

// ===== Menus, toolbar, status bar, accelerators

void CMainFrame::CreateMenus() {
  const int language = kav::GetLanguage();
  // The layout is a flat list, and this stack holds the submenus not yet closed. In the sequence
  // Submenu A, Command, Submenu B, Command, End, End, menu B lands inside A, and the last End
  // leaves the stack empty, so the next Submenu goes into the menu bar.
  std::vector<QMenu*> open;
  for (const kav::ui::MenuNode& node : kav::ui::MenuLayout(sequenceMenu_)) {
    switch (node.kind) {
      case kav::ui::MenuNode::Submenu: {
        const QString title = kav::ToQString(kav::ui::MenuLabel(node, language));
        QMenu* menu = open.empty() ? menuBar()->addMenu(title) : open.back()->addMenu(title);
        // Refreshing on opening shows the state of this moment and not that of the last timer
        // tick.
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
        menus_.push_back(menu);
        open.push_back(menu);
        break;
      }
      case kav::ui::MenuNode::End:
        // The test keeps a surplus End from popping an empty vector, which would be undefined
        // behaviour.
        if (!open.empty()) open.pop_back();
        break;
      case kav::ui::MenuNode::Separator:
        if (!open.empty()) open.back()->addSeparator();
        break;
      case kav::ui::MenuNode::Command: {
        QAction* action = CommandAction(node.id);
        // An id without an action, or a command outside a submenu, is left out of the menu and
        // doesn't stop the layout.
        if (action == nullptr || open.empty()) break;
        const QString label = kav::ToQString(kav::ui::MenuLabel(node, language));
        // The accelerator table names the key, so the label shows the one that runs the command.
        const QString key = kav::ToQString(kav::ui::KeyLabel(node.id, language));
        // UpdateAction reads both properties back when it composes a new text, so they must be set
        // for an action whose label can change.
        action->setProperty("kavLabel", label);
        action->setProperty("kavKey", key);
        action->setText(key.isEmpty() ? label : label + QLatin1Char('\t') + key);
        open.back()->addAction(action);
        // The entry of the recent files stands for all of them.
        if (node.id == cmd::RecentFile) {
          // Starts at 1 because the first entry was added just above. The full number of entries
          // is put into the menu once; UpdateAction then shows as many as there are files, so the
          // menu is not rebuilt when the list changes.
          for (int i = 1; i < kav::ui::kRecentFileCount; ++i) {
            if (QAction* more = CommandAction(kav::ui::RecentFileList::CommandOf(i))) open.back()->addAction(more);
          }
        }
        break;
      }
    }
  }
}

void CMainFrame::CreateToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QString::number(kav::ui::kToolbarId));
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolBar_->setIconSize(QSize(20, 20));
  addToolBar(Qt::TopToolBarArea, toolBar_);

  // An id of 0 stands for a separator, two special ids become the sequence list and the softkey,
  // and the others are looked up as actions. An id without an action is skipped.
  for (int id : kav::ui::ToolbarLayout()) {
    if (id == 0) {
      toolBar_->addSeparator();
    } else if (id == cmd::SequenceListPlaceholder) {
      sequenceList_ = new QComboBox(toolBar_);
      sequenceList_->setObjectName(QString::number(kav::ui::kSequenceListId));
      sequenceList_->setEditable(false);
      sequenceList_->setFixedWidth(kav::ui::kSequenceListWidth);
      sequenceList_->setFocusPolicy(Qt::StrongFocus);
      QFont font(kav::ToQString(TableText(IDS_COMBO_FONT, "MS Sans Serif")));
      font.setPixelSize(12);
      font.setBold(true);
      font.setFixedPitch(true);
      sequenceList_->setFont(font);
      toolBar_->addWidget(sequenceList_);
      // Only the operator's choice loads a sequence, not a selection made by a message.
      connect(sequenceList_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0) return;
        // The message carries the address of this local string. That works because the message is
        // sent and not posted: the handler has finished before the string goes out of scope.
        std::string text = kav::FromQString(sequenceList_->itemText(index));
        kav::SendToMainWindow(kav::UM_LOAD_SHORTCUT_SEQUENCE, reinterpret_cast<WPARAM>(&text), 0);
      });
      // Routes the list's events through eventFilter, where a press of the right button reads the
      // entries again.
      sequenceList_->installEventFilter(this);
      OnFillSequenceList();
    } else if (id == cmd::ActionSoftkey) {
      // The caption is a placeholder. UpdateSoftkeyButton, called at the end of the constructor,
      // sets the real one if the softkey is visible.
      softkeyButton_ = new QCheckBox(QStringLiteral("text"), toolBar_);
      softkeyButton_->setObjectName(QString::number(kav::ui::kSoftkeyButtonId));
      softkeyButton_->setFixedWidth(kav::ui::kSoftkeyWidth);
      softkeyButton_->setFont(QFont(kav::ToQString(TableText(IDS_COMBO_FONT, "MS Sans Serif")), -1, QFont::Normal));
      // A widget in a toolbar is shown and hidden through the action that addWidget returns, not
      // through the widget itself, so ShowSoftkeyState needs this pointer.
      softkeyAction_ = toolBar_->addWidget(softkeyButton_);
      // The signal clicked comes from the operator alone. ShowSoftkeyState calls setChecked, which
      // emits toggled; connected to that signal, the button would trigger its own action again.
      connect(softkeyButton_, &QCheckBox::clicked, this,
              [] { kav::SendToMainWindow(kav::UM_SOFTKEY_ACTION, 0, 0); });
    } else if (QAction* action = CommandAction(id)) {
      toolBar_->addAction(action);
    }
  }
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QString::number(kav::ui::kStatusBarId));
  // The message pane: command prompts over the idle text.
  readyLabel_ = new kav::ui::StatusNoticeLabel(kav::ToQString(TableText(kav::ui::IDS_READY, "Ready")), bar);
  // The stretch of 1 gives this label the width that the permanent panes on the right leave over.
  // FitMessagePane relies on that when it hides panes to make room.
  bar->addWidget(readyLabel_, 1);

  auto makePane = [bar](int id) {
    auto* label = new QLabel(QStringLiteral(" "), bar);
    label->setObjectName(QString::number(id));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
  };
  // Holds the progress text and, from the first StatusTimerProc on, the progress bar beside it.
  // Both are hidden and sized together as one pane.
  progressPane_ = new QWidget(bar);
  auto* layout = new QHBoxLayout(progressPane_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  panes_[kav::ui::kProgressPaneId] = makePane(kav::ui::kProgressPaneId);
  layout->addWidget(panes_[kav::ui::kProgressPaneId]);
  bar->addPermanentWidget(progressPane_);
  for (int id : {int(kav::ui::kCounterPaneId), int(kav::ui::kClockPaneId), int(kav::ui::kYieldPaneId)}) {
    panes_[id] = makePane(id);
    bar->addPermanentWidget(panes_[id]);
  }
  // A command prompt, and a notice's words and file, are read whole: the panes make room for them.
  connect(bar, &QStatusBar::messageChanged, this, [this] { FitMessagePane(); });
}

void CMainFrame::FitMessagePane() {
  QStatusBar* bar = statusBar();
  if (bar == nullptr || progressPane_ == nullptr || readyLabel_ == nullptr) return;
  // The vectors panes, now and shown use the same order as this one, so a position means the same
  // pane in each of them. A pane added here also needs its width set in StatusTimerProc.
  const std::vector<QWidget*> widgets = {progressPane_, panes_[kav::ui::kCounterPaneId], panes_[kav::ui::kClockPaneId],
                                         panes_[kav::ui::kYieldPaneId]};
  std::vector<kav::ui::PaneRoom> panes;
  std::vector<bool> now;
  for (QWidget* w : widgets) {
    const auto* label = qobject_cast<QLabel*>(w);
    // The panes get their widths through setFixedWidth, which also sets the maximum width. That
    // value stays readable while a pane is hidden and has no place in the layout. The progress
    // pane is no QLabel and so counts as showing something even when its text is empty.
    panes.push_back({w->maximumWidth(), label == nullptr || !label->text().trimmed().isEmpty(),
                     w != panes_[kav::ui::kYieldPaneId] || !yieldHidden_});
    now.push_back(w->isVisible());
  }
  // The panes stand against the bar's right end (before its size grip), whichever of them are shown.
  bar->layout()->activate();
  int right = 0;
  for (QWidget* w : widgets) {
    if (w->isVisible()) right = std::max(right, w->x() + w->width());
  }
  // With all panes hidden the loop finds 0, and the last known edge is kept. Without it there
  // would be no way to work out whether the panes fit again.
  if (right > 0) paneRight_ = right;
  kav::ui::BarRoom room;
  room.right = paneRight_;
  room.spacing = 6;     // Qt's status bar between its widgets
  room.margin = 6 + 2;  // its prompt's left margin, and the room it leaves before the first pane
  // Starts from the panes that should be visible. This stays the result while the edge is still
  // unknown, as before the bar has been laid out with a visible pane.
  std::vector<bool> shown(panes.size());
  for (size_t i = 0; i < panes.size(); ++i) shown[i] = panes[i].shown;
  if (room.right > 0) {
    const QString prompt = bar->currentMessage();
    if (!prompt.isEmpty()) {
      // Shown while the operator points at a command: any pane makes room for it.
      shown = kav::ui::PanesBesideMessage(room, panes, bar->fontMetrics().horizontalAdvance(prompt));
    } else {
      // What the notice's label lacks of the room beside the panes shown now: its own margins.
      const int margins = kav::ui::MessageRoom(room, panes, now) - readyLabel_->contentsRect().width();
      // The label may use another font than the bar. The notice is therefore measured with the
      // label's metrics, while the prompt above is measured with those of the bar.
      const QFontMetrics metrics = readyLabel_->fontMetrics();
      // The panes that show nothing make room for the whole notice; the others for its words and its
      // file's name (its folder may give way).
      const int whole = metrics.horizontalAdvance(readyLabel_->Notice()) + margins;
      shown = kav::ui::PanesBesideMessage(room, panes, whole, panes.size());
      // Say the whole notice needs 400 pixels and its words with the file name 250. If the first
      // choice of panes leaves 420, it stands. If it leaves 300, the choice is made again for the
      // smaller need.
      if (kav::ui::MessageRoom(room, panes, shown) < whole) {
        const int width = kav::ui::NoticeWidth(readyLabel_->Notice(), readyLabel_->Path(), metrics);
        shown = kav::ui::PanesBesideMessage(room, panes, width + margins, 1);
      }
    }
  }
  // Each timer tick ends in this method. Returning when nothing changes avoids setting the
  // visibility and laying out the bar again several times a second.
  if (shown == now) return;
  for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->setVisible(shown[i]);
  // The notice is fitted to its new room at once.
  bar->layout()->activate();
}

void CMainFrame::CreateAccelerators() {
  // Keys are shortcuts of the window and are not set on the actions, whose labels merely show
  // them. If a key were bound in both places, Qt would treat it as ambiguous and run neither.
  for (const kav::ui::Accelerator& accelerator : kav::ui::AcceleratorTable()) {
    auto* shortcut = new QShortcut(QKeySequence::fromString(QString::fromLatin1(accelerator.key)), this);
    shortcut->setContext(Qt::WindowShortcut);
    const int id = accelerator.id;
    shortcut->setObjectName(QString::number(id));
    // The shortcut fires even when the command's action is grey. ExecuteCommand checks the gate
    // and ignores it then.
    connect(shortcut, &QShortcut::activated, this, [this, id] { ExecuteCommand(id); });
    shortcuts_.push_back(shortcut);
  }
}

// A right click on the list reads its entries again. The event is still passed on to the base
// class, so the list's own reaction to the mouse is not suppressed.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sequenceList_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    kav::SendToMainWindow(kav::UM_FILL_SEQUENCE_LIST, 0, 0);
  }
  return QMainWindow::eventFilter(watched, event);
}

// ===== Status bar

void CMainFrame::StatusTimerProc(uint32_t time) {
  if (statusBar() == nullptr || panes_.empty()) return;
  const QFontMetrics metrics(statusBar()->font());
  // The width follows the text at each call, because a fixed width would otherwise keep the size
  // of an earlier text. FitMessagePane reads the result back as the pane's maximum width.
  auto setPane = [&](int id, const QString& text, int width) {
    QLabel* pane = panes_[id];
    pane->setText(text);
    pane->setFixedWidth(width);
  };
  // A text of 42 pixels gives a pane of 50. An empty text gives 0, without padding, so an unused
  // pane takes no width of its own.
  auto textWidth = [&](const QString& text) { return text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + kPanePadding; };

  // The clock is rewritten only when ClockDue says so; the other panes are refreshed at each call.
  // The tick is stored so that the next call can measure from it.
  if (kav::ui::ClockDue(time, lastClockTick_)) {
    lastClockTick_ = time;
    const QLocale locale = QLocale::system();
    const std::string format = kav::ui::TwentyFourHourFormat(locale.timeFormat(QLocale::LongFormat).toStdString());
    const QString clock = locale.toString(QTime::currentTime(), QString::fromStdString(format));
    setPane(kav::ui::kClockPaneId, clock, textWidth(clock));
  }

  const ConfigRecord& config = *app_.config;
  kav::ui::StatusInput in;
  // Loaded once, so the test for a new run, the item count and the texts below are based on the
  // same mode even if another thread changes it meanwhile.
  in.runMode = app_.runMode.load();
  // A new run begins: the notices of the last one have been seen.
  if (lastRunMode_ == RunModeIdle && in.runMode != RunModeIdle && readyLabel_ != nullptr)
    readyLabel_->SetNotice(kav::ToQString(TableText(kav::ui::IDS_READY, "Ready")));
  lastRunMode_ = in.runMode;
  // The sequencer thread's own fields are read through what it publishes; the counters are atomics.
  if (app_.sequencer && app_.sequencer->Running()) {
    in.itemIndex = app_.sequencer->ItemIndex();
    in.stepNumber = app_.sequencer->StepNumber();
  } else {
    // Without a running thread nobody else is writing these fields, so they can be read from the
    // link directly.
    in.itemIndex = app_.link->ItemIndex;
    in.stepNumber = app_.link->StepNumber;
  }
  // In idle mode the count is 0 even though the document may still hold the items of the last run.
  in.itemCount = in.runMode != RunModeIdle && app_.document ? static_cast<int>(app_.document->idents.size()) : 0;
  in.passed = app_.link->PassedCount.load();
  in.failed = app_.link->FailedCount.load();
  in.yieldPassed = config.yieldPassed;
  in.yieldFailed = config.yieldFailed;
  in.yieldIndication = config.yieldIndication;
  const kav::ui::StatusTexts texts = kav::ui::MakeStatusTexts(in);

  const QString yield = kav::ToQString(texts.yield);
  setPane(kav::ui::kYieldPaneId, yield, texts.yieldHidden ? 0 : textWidth(yield));
  // Remembered for FitMessagePane, which must not bring the yield pane back just because there is
  // room for it.
  yieldHidden_ = texts.yieldHidden;

  const QString progress = kav::ToQString(texts.progress);
  setPane(kav::ui::kProgressPaneId, progress, textWidth(progress));
  // Made at the first call, which is the one at the end of the constructor, and reused afterwards.
  if (progressBar_ == nullptr) {
    progressBar_ = new QProgressBar(progressPane_);
    progressBar_->setObjectName(QString::number(kav::ui::kProgressBarId));
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedWidth(kProgressBarWidth);
    progressPane_->layout()->addWidget(progressBar_);
    progressBar_->show();
  }
  progressBar_->setValue(texts.percent);
  // The sum of the two parts: a text pane of 50 pixels and the bar of 100 give 150.
  progressPane_->setFixedWidth(textWidth(progress) + kProgressBarWidth);

  // The width is measured from a text of its own, countsWidth, and not from the counts shown, so
  // the two can differ.
  setPane(kav::ui::kCounterPaneId, kav::ToQString(texts.counts), textWidth(kav::ToQString(texts.countsWidth)));
  FitMessagePane();
}

QString CMainFrame::PaneText(int paneId) const {
  // Pane 0 is the message pane. A command prompt lies over the notice for a time, so the prompt is
  // returned while there is one and the notice otherwise.
  if (paneId == 0) {
    const QString message = statusBar()->currentMessage();
    return message.isEmpty() ? readyLabel_->Notice() : message;
  }
  const auto it = panes_.find(paneId);
  return it == panes_.end() ? QString() : it->second->text();
}

int CMainFrame::PaneWidth(int paneId) const {
  // The progress pane's entry in panes_ is just its text label, so the surrounding widget is
  // asked, which includes the bar. The maximum width is used because it also holds for a hidden
  // pane.
  if (paneId == kav::ui::kProgressPaneId) return progressPane_->maximumWidth();
  const auto it = panes_.find(paneId);
  return it == panes_.end() ? 0 : it->second->maximumWidth();
}

// ===== Softkey and demo mode

void CMainFrame::DoSoftkeyAction() {
  if (kav::ui::DoSoftkeyAction(*app_.config)) OnFillSequenceList();
  UpdateSoftkeyButton();
}

// May fill the sequence list anew, which also clears its selection. Callers that want just the
// button brought up to date use ShowSoftkeyState.
void CMainFrame::UpdateSoftkeyButton() {
  if (softkeyButton_ == nullptr) return;
  if (kav::ui::SoftkeyAppearance(*app_.config).visible && app_.config->softkeyOption == 6) OnFillSequenceList();
  ShowSoftkeyState();
}

void CMainFrame::ShowSoftkeyState() {
  if (softkeyButton_ == nullptr) return;
  const kav::ui::SoftkeyLook look = kav::ui::SoftkeyAppearance(*app_.config);
  if (softkeyAction_ != nullptr) softkeyAction_->setVisible(look.visible);
  if (!look.visible) return;
  // Text and mark are taken from the configuration each time. A check box flips itself when
  // clicked, so its own state is not relied upon. While the softkey is hidden both are left as
  // they were.
  softkeyButton_->setText(MenuLiteral(look.caption));
  softkeyButton_->setChecked(look.checked);
}

// The window is made on first need, by the demo switch or by the first demo message, and is kept
// afterwards so that its lines survive being hidden.
void CMainFrame::EnsureCommandListWindow() {
  if (commandListWindow_ == nullptr) commandListWindow_ = new kav::ui::DemoScriptDialog(this);
}

void CMainFrame::ToggleDemoMode() {
  ConfigRecord& config = *app_.config;
  config.demoMode = config.demoMode != 0 ? 0 : 1;
  EnsureCommandListWindow();
  // Hiding keeps the lines until the next demo run clears them.
  commandListWindow_->setVisible(config.demoMode != 0);
}

// ===== Report document

void CMainFrame::NewReport() {
  // Resets the document's content first; NewReportDocument then resets what the frame knows about
  // it.
  app_.document->OnNewDocument();
  NewReportDocument(TableText(app::IDS_UNTITLED, "Untitled"));
  Invalidate(true);
}

// Resets just the frame's record: path, unsaved mark and title. The document's content is not
// touched. With an empty path the next save asks for a name.
void CMainFrame::NewReportDocument(const std::string& title) {
  reportPath_.clear();
  reportUnsaved_ = false;
  SetDocumentTitle(title);
}

bool CMainFrame::OpenReport(const std::string& path) {
  // Path, unsaved mark, recent list and title change only after the load has succeeded, so after a
  // failure a later save still goes to the earlier path.
  if (!app_.document->Load(path, app_)) return false;
  reportPath_ = path;
  reportUnsaved_ = false;
  RememberReport(path);
  // Accepts both kinds of separator: "/data/r1.mrp" gives the title "r1.mrp". A path without a
  // separator is used whole.
  const size_t slash = path.find_last_of("/\\");
  SetDocumentTitle(slash == std::string::npos ? path : path.substr(slash + 1));
  app_.config->eraseBackground = 1;
  Invalidate(true);
  return true;
}

// Returns false when no name was chosen or the file was not written. closeEvent relies on this to
// keep the window open.
bool CMainFrame::SaveReport(bool askName) {
  // Works on a copy, so a cancelled or failed "save as" leaves reportPath_ pointing to the earlier
  // file.
  std::string path = reportPath_;
  if (askName || path.empty()) {
    path = kav::SaveFileDialog(kReportFilter, "mrp", "*.mrp");
    if (path.empty()) return false;
  }
  // Store tells the operator itself when the file cannot be written.
  if (!app_.document->Store(path, app_)) return false;
  reportPath_ = path;
  reportUnsaved_ = false;
  RememberReport(path);
  const size_t slash = path.find_last_of("/\\");
  SetDocumentTitle(slash == std::string::npos ? path : path.substr(slash + 1));
  return true;
}

std::string CMainFrame::IniPath() const {
  // Without a program folder there is no settings file to keep the list in.
  return app_.config->programDir.empty() ? std::string() : kav::JoinPath(app_.config->programDir, kIniName);
}

void CMainFrame::RememberReport(const std::string& path) {
  // The list keeps full paths: a later start may have another working folder.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // Normalising makes different spellings of a path equal: "/work/a/../r.mrp" is stored as
  // "/work/r.mrp". If the absolute path can't be formed, the path is stored as given.
  recentFiles_.Add(error ? path : absolute.lexically_normal().string());
  if (!IniPath().empty() && !recentFiles_.Write(IniPath()))
    kav::Trace("Kavro: the recent files cannot be written to %s\n", IniPath().c_str());
}

void CMainFrame::OpenRecentFile(int index) {
  if (index < 0 || static_cast<size_t>(index) >= recentFiles_.Files().size()) return;
  // A copy, not a reference. Remove below and RememberReport after a successful open both change
  // the list that this text comes from.
  const std::string path = recentFiles_.Files()[static_cast<size_t>(index)];
  if (!kav::FileExists(path)) {
    recentFiles_.Remove(path);
    if (!IniPath().empty()) recentFiles_.Write(IniPath());
    std::string text = kav::AppStringWith(IDS_RECENT_FILE_MISSING, path);
    if (text.empty()) text = "The report " + path + " no longer exists. It has been removed from the list of recent files.";
    kav::MessageBox(text, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
    return;
  }
  OpenReport(path);
}

void CMainFrame::ShowStatusNotice(const std::string& text) { ShowStatusNotice(text, std::string()); }

void CMainFrame::ShowStatusNotice(const std::string& text, const std::string& path) {
  if (readyLabel_ == nullptr) return;
  // Told during a run's start: the start is seen, so the pane's next tick keeps the text.
  lastRunMode_ = app_.runMode.load();
  readyLabel_->SetNotice(kav::ToQString(text), kav::ToQString(path));
  FitMessagePane();
  // Shown at once, also while the sequencer waits for this thread.
  readyLabel_->repaint();
}

QLabel* CMainFrame::MessagePane() const { return readyLabel_; }

void CMainFrame::ShowAbout() {
  std::string text;
  for (const auto& [control, line] : app_.AboutTexts()) {
    // The entry of control 1096 is enclosed by both headings, so the entries that follow it read
    // as the list of DLLs. The order of AboutTexts therefore decides the layout of the box.
    if (control == 1096) {
      text += "Main Program:\n" + line + "\n\nSupport DLL's:\n";
    } else {
      text += line + "\n";
    }
  }
  kav::MessageBox(text, "About Kavro", kav::MB_OK | kav::MB_ICONINFORMATION);
}

// ===== Neighbours

void CMainFrame::SetReportView(kav::ui::ReportViewSeam* view) {
  // setCentralWidget deletes the widget it replaces. Taking the old one out first gives it back to
  // its view alive. The placeholder is left in place here and handled below.
  if (centralWidget() != placeholderView_) takeCentralWidget();
  view_ = view;
  QWidget* widget = view_ != nullptr ? view_->ViewWidget() : nullptr;
  if (widget != nullptr) {
    if (centralWidget() == placeholderView_) {
      // Taken out and hidden, not deleted, so that it can return when the view is removed.
      takeCentralWidget();
      placeholderView_->hide();
    }
    setCentralWidget(widget);
  } else if (centralWidget() == nullptr) {
    setCentralWidget(placeholderView_);
    placeholderView_->show();
  }
  // The view's commands come and go with it, so gates and check marks must be evaluated anew.
  UpdateCommandStates();
}

// The update calls schedule a repaint and don't paint at once, so several calls in a row cost one
// painting. The erase flag matters to the view alone.
void CMainFrame::Invalidate(bool eraseBackground) {
  if (view_ != nullptr) view_->RedrawReport(eraseBackground);
  if (QWidget* central = centralWidget()) central->update();
  update();
}

// ===== CommandUi

bool CMainFrame::AskScannedCode(const std::string& title, std::string& code) {
  // Without the selection dialogs the answer is the same as a cancelled dialog: false, with the
  // code left unchanged. The other questions below behave likewise, while CheckPassword falls back
  // to the application's own check.
  if (selection_ == nullptr) {
    kav::Trace("Kavro: no scanner input dialog; the start is cancelled\n");
    return false;
  }
  return selection_->AskScannedCode(title, code);
}

bool CMainFrame::AskProceedAsAdministrator() {
  if (selection_ == nullptr) return false;
  return selection_->AskProceedAsAdministrator();
}

bool CMainFrame::AskSequenceForCode(const std::string& sequenceDir, const std::string& key, int section,
                                    std::string& sequence) {
  if (selection_ == nullptr) return false;
  return selection_->AskSequenceForCode(sequenceDir, key, section, sequence);
}

bool CMainFrame::AskShortcut(const std::string& databaseDir, const kav::StringList& entries, int selected,
                             const std::string& title, int fontSize, std::string& chosen) {
  if (selection_ == nullptr) {
    kav::Trace("Kavro: no shortcut selection dialog; the start is cancelled\n");
    return false;
  }
  return selection_->AskShortcut(databaseDir, entries, selected, title, fontSize, chosen);
}

bool CMainFrame::CheckPassword(CKavroApp& app) {
  if (selection_ != nullptr) return selection_->CheckPassword(app);
  return app.CheckPassword();
}

void CMainFrame::SetDocumentTitle(const std::string& title) { setWindowTitle(kav::ToQString(title + " - Kavro")); }

void CMainFrame::InvalidateMainWindow() { Invalidate(true); }

void CMainFrame::ResetAndRepaint() {
  // The scroll position goes back before the repaint is asked for. A view without this command is
  // just repainted.
  if (view_ != nullptr && view_->HasCommand(cmd::ResetScroll)) view_->OnCommand(cmd::ResetScroll);
  Invalidate(true);
}

void CMainFrame::ScheduleRestart(kav::WPARAM attempt, unsigned) {
  // Stored before the wait because FinishRestartWait hands it to the run control. While a wait is
  // already under way, a further call replaces this number but starts no second wait.
  restartAttempt_ = attempt;
  StartRestartWait();
}

// ===== The restart after a run

bool CMainFrame::SequencerRunning() const { return app_.sequencer && app_.sequencer->Running(); }

void CMainFrame::StartRestartWait() {
  if (restartPending_) return;
  // The copy of the shared pointer goes into the waiting thread and keeps the sequencer alive
  // until its join has returned, even if the application lets go of it.
  std::shared_ptr<app::Sequencer> sequencer = app_.sequencer;
  if (!sequencer || !sequencer->Running()) {
    // No thread to wait for: the run mode will not become idle by itself.
    kav::Trace("Kavro: a restart waits for a run that has no thread; no restart\n");
    return;
  }
  if (restartWaiter_.joinable()) restartWaiter_.join();  // the previous waiter has handed back already
  // From here on Start and Step are disabled and further restart messages are ignored, until
  // FinishRestartWait clears the mark.
  restartPending_ = true;
  // The thread gets the shared mailbox and not this. The mailbox exists as long as one side holds
  // it, so the thread can look for the window even while that is being destroyed.
  std::shared_ptr<RestartMailbox> mailbox = mailbox_;
  restartWaiter_ = std::thread([sequencer, mailbox] {
    // Blocks on the thread's end (the run has made itself idle just before), not on a poll.
    sequencer->Join();
    // The lock is held until the call has been queued. The destructor needs the same lock to clear
    // the pointer, so the frame can't disappear between the test and the posting.
    std::lock_guard<std::mutex> lock(mailbox->mutex);
    if (CMainFrame* frame = mailbox->frame) {
      QMetaObject::invokeMethod(frame, [frame] { frame->FinishRestartWait(); }, Qt::QueuedConnection);
    }
  });
}

void CMainFrame::FinishRestartWait() {
  if (!restartPending_) return;
  // Cleared, and the thread joined, before the run control is called. That call may schedule a
  // further restart, and StartRestartWait would ignore it while the mark is still set.
  restartPending_ = false;
  if (restartWaiter_.joinable()) restartWaiter_.join();  // it has just handed back
  // The old thread has ended, so names held back during the run can now be written. This comes
  // before the restart, so the next run starts with them.
  ApplyPendingRunIdentity();
  runControl_.OnRestartSequence(restartAttempt_);
  UpdateCommandStates();
}

LRESULT CMainFrame::OnRestartSequence(WPARAM attempt) {
  // One restart at a time: a wait under way starts the next run once.
  if (restartPending_) return 0;
  ApplyPendingRunIdentity();
  runControl_.OnRestartSequence(attempt);
  UpdateCommandStates();
  return 0;
}

// ===== Closing

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A run (or a pause, a pending stop, a Start selecting its sequence) keeps the window open,
  // without a message.
  if (app_.runMode.load() != RunModeIdle) {
    event->ignore();
    return;
  }
  if (reportUnsaved_) {
    const int answer = kav::MessageBox(TableText(IDS_REPORT_UNSAVED_AT_EXIT, "The report was not saved. Save it now?"),
                                       "Kavro", kav::MB_YESNOCANCEL | kav::MB_ICONEXCLAMATION);
    // Cancel keeps the window open, and so does Yes when the save is cancelled or fails. No falls
    // through, and the window closes without saving.
    if (answer == kav::IDCANCEL || (answer == kav::IDYES && !SaveReport(false))) {
      event->ignore();
      return;
    }
  }
  // Closing hides the window but doesn't destroy the object, so the timer would go on ticking
  // until the destructor.
  statusTimer_->stop();
  event->accept();
  emit frameClosed();
}

// ===== The run identity of the link

void CMainFrame::SetRunIdentity(std::optional<std::string> sequenceName, std::optional<std::string> shortcut) {
  // An absent value leaves an earlier waiting one in place, while an empty string is a value and
  // clears the name. Several calls during a run collapse into the last one for each field.
  if (sequenceName) pendingSequenceName_ = std::move(sequenceName);
  if (shortcut) pendingShortcut_ = std::move(shortcut);
  ApplyPendingRunIdentity();
}

void CMainFrame::ApplyPendingRunIdentity() {
  // The sequencer thread uses the link while it runs, and these strings are not protected against
  // a write at the same time. The values wait until a timer tick, a command or a restart finds the
  // thread ended.
  if (SequencerRunning()) return;
  if (pendingSequenceName_) app_.link->SequenceName = std::move(*pendingSequenceName_);
  if (pendingShortcut_) app_.link->CurrentShortcut = std::move(*pendingShortcut_);
  // An optional that has been moved from still counts as set. Without the reset the next call
  // would write the left-over content into the link.
  pendingSequenceName_.reset();
  pendingShortcut_.reset();
}

// ===== User messages

void CMainFrame::RegisterMessages() {
  // Pointers travel through the two integer parameters. Some messages carry a std::string, others
  // a plain character array, and the cast in each handler is the sole record of which. Sender and
  // handler have to be changed together.
  kav::QtMessagePort& port = *port_;
  // Several handlers keep this reference, so app_.config must go on pointing to the same object as
  // long as the port exists.
  ConfigRecord& config = *app_.config;

  port.SetHandler(kav::UM_SHOW_NOTICE, [this](WPARAM w, LPARAM l) { return OnShowNotice(w, l); });
  port.SetHandler(kav::UM_HIDE_NOTICE, [this](WPARAM, LPARAM) { return OnHideNotice(); });
  port.SetHandler(kav::UM_RUN_FINISHED, [this](WPARAM, LPARAM) { return OnRunFinished(); });
  // Redraws just the report without erasing it, unlike UM_REFRESH_MAIN_WINDOW, which invalidates
  // the whole window. Without a view the central widget is updated instead.
  port.SetHandler(kav::UM_REDRAW_REPORT, [this](WPARAM, LPARAM) -> LRESULT {
    if (view_ != nullptr) view_->RedrawReport(false);
    else if (QWidget* central = centralWidget()) central->update();
    return 0;
  });
  port.SetHandler(kav::UM_DEMO_COMMAND, [this](WPARAM w, LPARAM) { return OnDemoCommand(w, false); });
  port.SetHandler(kav::UM_DEMO_CLEAR, [this](WPARAM w, LPARAM) { return OnDemoCommand(w, true); });
  port.SetHandler(kav::UM_SHOW_PICTURE, [this](WPARAM w, LPARAM l) { return OnShowPicture(w, l); });
  port.SetHandler(kav::UM_LOAD_SEQUENCE_FILE, [this](WPARAM w, LPARAM) { return OnLoadSequenceFile(w); });
  port.SetHandler(kav::UM_FILL_SEQUENCE_LIST, [this](WPARAM, LPARAM) { return OnFillSequenceList(); });
  port.SetHandler(kav::UM_RESET_SEQUENCE_SELECTION, [this](WPARAM, LPARAM) { return OnResetSequenceSelection(); });
  port.SetHandler(kav::UM_SEQUENCE_CHANGED, [this](WPARAM w, LPARAM l) { return OnSequenceChanged(w, l); });
  port.SetHandler(kav::UM_PRINT_REPORT, [this](WPARAM, LPARAM) -> LRESULT {
    ExecuteCommand(cmd::FilePrintDirect);
    return 0;
  });
  // The answer is an address, so the text is handed over to a member that outlives the handler.
  // The address of a local string would be dead on arrival. The next two messages work the same
  // way.
  port.SetHandler(kav::UM_GET_PROGRAM_DIR, [this, &config](WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(programDirText_.Hand(config.programDir));
  });
  port.SetHandler(kav::UM_GET_SEQUENCE_DIR, [this](WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(sequenceDirText_.Hand(SequenceDir()));
  });
  port.SetHandler(kav::UM_GET_SCANNED_CODE, [this, &config](WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(scannedCodeText_.Hand(kav::FieldText(config.scannedCode, sizeof config.scannedCode)));
  });
  port.SetHandler(kav::UM_SET_AUTOSAVE_PATH, [&config](WPARAM w, LPARAM) -> LRESULT {
    if (w == 0) return 0;
    // PathSize - 1 leaves room for the terminating zero in the fixed field of the configuration.
    const std::string path = kav::ui::BoundedText(reinterpret_cast<const char*>(w), ConfigRecord::PathSize - 1);
    kav::CopyText(config.autoSavePath, sizeof config.autoSavePath, path.c_str());
    return 0;
  });
  port.SetHandler(kav::UM_SET_REPORT_SETTINGS, [this, &config](WPARAM w, LPARAM) -> LRESULT {
    config.reportSetting.store(static_cast<int32_t>(w));
    ShowSoftkeyState();
    return 0;
  });
  port.SetHandler(kav::UM_SET_ITEM_ATTENUATION, [this](WPARAM w, LPARAM) -> LRESULT {
    if (w == 0) return 0;
    const ItemAttenuationRequest request = *reinterpret_cast<const ItemAttenuationRequest*>(w);
    app::SetItemAttenuation(app_, request.ItemIndex, request.AttenuationIn, request.AttenuationOut);
    return 0;
  });
  // Mind the order: the item's index comes in the second parameter of the message and the
  // connector in the first, so they are swapped in the call.
  port.SetHandler(kav::UM_SET_ITEM_RF_PORT, [this](WPARAM w, LPARAM l) -> LRESULT {
    app::SetItemConnector(app_, static_cast<int>(l), static_cast<int>(w));
    return 0;
  });
  port.SetHandler(kav::UM_RESTART_SEQUENCE, [this](WPARAM w, LPARAM) { return OnRestartSequence(w); });
  port.SetHandler(kav::UM_REFRESH_MAIN_WINDOW, [this](WPARAM w, LPARAM) { return OnRefreshMainWindow(w); });
  port.SetHandler(kav::UM_COUNT_YIELD, [&config](WPARAM w, LPARAM) -> LRESULT {
    kav::ui::CountYield(config, w);
    return 0;
  });
  port.SetHandler(kav::UM_GET_ATTENUATION_MODE, [&config](WPARAM, LPARAM) -> LRESULT {
    return kav::ui::AttenuationModeOf(config.options.load());
  });
  port.SetHandler(kav::UM_APPLY_PHONE_ENTRY, [this](WPARAM w, LPARAM l) { return OnApplyPhoneEntry(w, l, false); });
  port.SetHandler(kav::UM_APPLY_PHONE_ENTRY_QUIET, [this](WPARAM w, LPARAM l) { return OnApplyPhoneEntry(w, l, true); });
  port.SetHandler(kav::UM_SOFTKEY_ACTION, [this](WPARAM, LPARAM) -> LRESULT {
    DoSoftkeyAction();
    return 0;
  });
  port.SetHandler(kav::UM_SOFTKEY_REFRESH, [this](WPARAM, LPARAM) -> LRESULT {
    UpdateSoftkeyButton();
    return 0;
  });
  port.SetHandler(kav::UM_STATUS_TEXT, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (w == 0) return 0;
    const std::string path = l != 0 ? kav::ui::BoundedText(reinterpret_cast<const char*>(l), kStatusTextMax) : std::string();
    ShowStatusNotice(kav::ui::BoundedText(reinterpret_cast<const char*>(w), kStatusTextMax), path);
    return 0;
  });
  port.SetHandler(kav::UM_EXPORT_WRITE_ERROR, [](WPARAM, LPARAM) -> LRESULT {
    kav::MessageBox(TableText(kav::ui::IDS_EXPORT_WRITE_ERROR, "Error while writing the export file !"), "Kavro", kav::MB_OK);
    return 0;
  });
  port.SetHandler(kav::UM_EDIT_TAC_ENTRY, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (l == 0) return 0;
    const TacAttenuationEntry entry = *reinterpret_cast<const TacAttenuationEntry*>(l);
    if (phones_ != nullptr) phones_->EditTacEntry(static_cast<int>(w), entry);
    else kav::Trace("Kavro: no phone database editor\n");
    return 0;
  });
  // Either pointer may be null, and then that part of the answer is left out. Without a list the
  // entries are empty and the index is -1.
  port.SetHandler(kav::UM_GET_SEQUENCE_LIST, [this](WPARAM w, LPARAM l) -> LRESULT {
    if (auto* list = reinterpret_cast<kav::StringList*>(w)) *list = ListEntries();
    if (auto* index = reinterpret_cast<int*>(l)) *index = sequenceList_ != nullptr ? sequenceList_->currentIndex() : -1;
    return 0;
  });
  port.SetHandler(kav::UM_GET_SEQUENCE_SELECTION, [this](WPARAM w, LPARAM l) -> LRESULT {
    const int selected = sequenceList_ != nullptr ? sequenceList_->currentIndex() : -1;
    if (auto* text = reinterpret_cast<std::string*>(w))
      *text = selected >= 0 ? kav::FromQString(sequenceList_->itemText(selected)) : std::string();
    if (auto* index = reinterpret_cast<int*>(l)) *index = selected;
    return 0;
  });
  // A missing text clears the selection. Selecting here emits no activated signal, so it doesn't
  // load the sequence as the operator's choice would.
  port.SetHandler(kav::UM_SELECT_SEQUENCE, [this](WPARAM w, LPARAM) -> LRESULT {
    const auto* text = reinterpret_cast<const std::string*>(w);
    SetListSelection(text != nullptr ? kav::ui::FindEntryWithPrefix(ListEntries(), *text) : -1);
    return 0;
  });
  port.SetHandler(kav::UM_LOAD_SHORTCUT_SEQUENCE, [this](WPARAM w, LPARAM) { return OnLoadShortcutSequence(w); });
}

LRESULT CMainFrame::OnShowNotice(WPARAM wParam, LPARAM lParam) {
  if (lParam < 0) return 0;
  const auto* given = reinterpret_cast<const std::string*>(wParam);
  const std::string text = given != nullptr ? *given : std::string();
  // The second parameter chooses the window: 0 is the plain notice, a positive value is the
  // picture number of the other one, and a negative value was ignored above. A missing text is
  // shown as an empty one.
  if (lParam == 0) {
    if (noticeWindow_ == nullptr) noticeWindow_ = new kav::ui::NonModalMessage();
    noticeWindow_->SetNoticeText(text);
    noticeWindow_->show();
    noticeWindow_->raise();
    return 0;
  }
  if (pictureNoticeWindow_ == nullptr) pictureNoticeWindow_ = new kav::ui::NonModalMessage2();
  // Capped before the cast, so a large value can't overflow the int: 5000 becomes 1000.
  pictureNoticeWindow_->SetPicture(static_cast<int>(std::min<LPARAM>(lParam, 1000)));
  pictureNoticeWindow_->SetNoticeText(text);
  pictureNoticeWindow_->show();
  pictureNoticeWindow_->raise();
  return 0;
}

LRESULT CMainFrame::OnHideNotice() {
  if (noticeWindow_ == nullptr) noticeWindow_ = new kav::ui::NonModalMessage();
  if (pictureNoticeWindow_ == nullptr) pictureNoticeWindow_ = new kav::ui::NonModalMessage2();
  noticeWindow_->hide();
  pictureNoticeWindow_->hide();
  return 0;
}

LRESULT CMainFrame::OnDemoCommand(WPARAM wParam, bool clear) {
  EnsureCommandListWindow();
  commandListWindow_->show();
  // Clearing takes precedence and ignores the text. A null pointer without clearing just brings
  // the window up.
  if (clear) {
    commandListWindow_->Clear();
  } else if (const auto* text = reinterpret_cast<const std::string*>(wParam)) {
    commandListWindow_->AddLine(*text);
  }
  return 0;
}

LRESULT CMainFrame::OnShowPicture(WPARAM wParam, LPARAM lParam) {
  ConfigRecord& config = *app_.config;
  const kav::ui::PictureRequest request = kav::ui::MakePictureRequest(reinterpret_cast<const char*>(wParam), lParam);
  // Read before the flag is overwritten below. Going from a picture back to the report needs a
  // repaint even when the new request itself asks for none.
  const bool wasInView = config.pictureShown != 0;
  config.pictureShown = request.inView ? 1 : 0;
  config.picturePath = request.path;
  // The view shows the picture, or returns from it to the report.
  if (request.invalidate || wasInView) Invalidate(true);
  if (pictureWindow_ == nullptr) {
    pictureWindow_ = new kav::ui::BMPHintDialog(request.windowPath);
  } else {
    pictureWindow_->SetPath(request.windowPath);
  }
  // The picture is loaded before the window is shown, so the previous one doesn't appear first. An
  // empty path hides the window but keeps it for the next request.
  pictureWindow_->UpdatePicture();
  pictureWindow_->setVisible(!request.windowPath.empty());
  return 0;
}

std::string CMainFrame::SequenceDir() const {
  // Trailing slashes are removed so that callers can append "/" and a name: "/seq//" becomes
  // "/seq", while a lone "/" stays.
  std::string dir = app::SequenceDirectory(*app_.config);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

kav::StringList CMainFrame::ListEntries() const {
  kav::StringList entries;
  if (sequenceList_ == nullptr) return entries;
  // The entries keep the order of the list, so a position found in the result can be used as the
  // list's index.
  for (int i = 0; i < sequenceList_->count(); ++i) entries.push_back(kav::FromQString(sequenceList_->itemText(i)));
  return entries;
}

void CMainFrame::SetListSelection(int index) {
  if (sequenceList_ == nullptr) return;
  // An index outside the list clears the selection, so a failed search can be passed on as -1.
  sequenceList_->setCurrentIndex(index >= 0 && index < sequenceList_->count() ? index : -1);
}

void CMainFrame::InsertSorted(const std::string& entry) {
  // The position is worked out from the entries already present, so the list stays sorted after
  // each insertion. sequenceList_ must exist; OnFillSequenceList checks that before calling.
  const size_t at = kav::ui::SortedInsertPosition(ListEntries(), entry);
  sequenceList_->insertItem(static_cast<int>(at), kav::ToQString(entry));
}

LRESULT CMainFrame::OnFillSequenceList() {
  if (sequenceList_ == nullptr) return 0;
  const ConfigRecord& config = *app_.config;
  sequenceList_->clear();
  const std::string dir = SequenceDir();
  kav::StringList entries;
  // Mode 0 lists the files of the folder and mode 1 the shortcuts of the configured section. In
  // another mode the list stays empty.
  if (config.dropdownMode == 0) entries = kav::ui::SequenceFileEntries(dir);
  else if (config.dropdownMode == 1) entries = kav::ui::ShortcutEntries(kav::ui::ShortcutIniPath(dir), config.phoneListSection);
  for (const std::string& entry : entries) InsertSorted(entry);
  // A combo box selects its first item by itself when one is added to an empty list. Without this
  // line a sequence would appear chosen that nobody has loaded.
  sequenceList_->setCurrentIndex(-1);
  Invalidate(true);
  return 0;
}

LRESULT CMainFrame::OnLoadSequenceFile(WPARAM wParam) {
  const auto* name = reinterpret_cast<const std::string*>(wParam);
  if (name == nullptr) return 0;
  // A scanned code may name the file: it must not reach outside the sequence folder.
  if (!kav::ui::IsPlainSequenceName(*name)) {
    kav::ui::RefuseSequenceNameOutside(*name);
    // The sequence loaded before must not stay active in place of the refused one.
    app_.ClearSequence();
    return 0;
  }
  // The name is used with the extension it came with, whereas OnLoadShortcutSequence appends
  // ".SEQ" to its name.
  const std::string path = kav::ui::FindFileNoCase(SequenceDir(), *name);
  app_.LoadSequence(path.c_str(), false);
  return 0;
}

LRESULT CMainFrame::OnLoadShortcutSequence(WPARAM wParam) {
  const auto* given = reinterpret_cast<const std::string*>(wParam);
  if (given == nullptr) return 0;
  const ConfigRecord& config = *app_.config;
  const std::string dir = SequenceDir();
  std::string name = *given;
  // In mode 1 the list entry is a shortcut and has to be translated: "A12" may stand for "Phone1",
  // which leads to "Phone1.SEQ". In the other modes the entry is already the file's name without
  // its extension.
  if (config.dropdownMode == 1) {
    name = kav::ui::ShortcutSequence(kav::ui::ShortcutIniPath(dir), config.phoneListSection, name);
    if (name.empty()) {
      // A shortcut that Shortcut.ini does not know names no file: the sequence is missing, as
      // a file that does not exist would leave it.
      kav::Trace("Kavro: the shortcut '%s' names no sequence\n", given->c_str());
      app_.ClearSequence();
      const std::string none = dir + "/.SEQ";
      // Called directly and not through a message, so the local path text is still alive while it
      // is read.
      OnSequenceChanged(reinterpret_cast<WPARAM>(none.c_str()), 1);
      return 0;
    }
  }
  if (!kav::ui::IsPlainSequenceName(name)) {
    // Names taken from Shortcut.ini must not reach outside the sequence folder.
    kav::ui::RefuseSequenceNameOutside(name);
    app_.ClearSequence();
    return 0;
  }
  const std::string path = kav::ui::FindFileNoCase(dir, name + ".SEQ");
  app_.LoadSequence(path.c_str(), true);
  return 0;
}

LRESULT CMainFrame::OnSequenceChanged(WPARAM wParam, LPARAM lParam) {
  ConfigRecord& config = *app_.config;
  const std::string path = kav::ui::BoundedText(reinterpret_cast<const char*>(wParam), 4096);
  // Read before the selection is changed below, because the change is worked out from the entry
  // selected at this moment.
  const int selected = sequenceList_ != nullptr ? sequenceList_->currentIndex() : -1;
  const kav::ui::SequenceChange change =
      kav::ui::MakeSequenceChange(path, SequenceDir(), config.dropdownMode, ListEntries(), selected, lParam);
  if (change.setSelection) SetListSelection(change.selection);
  // During a run the names are held back and reach the link when the thread has ended. The yield
  // counters below restart at once, since they count for one sequence.
  SetRunIdentity(change.SequenceName(), change.entry);
  config.yieldPassed = 0;
  config.yieldFailed = 0;
  return 0;
}

LRESULT CMainFrame::OnResetSequenceSelection() {
  SetListSelection(-1);
  // The empty string clears the sequence name, while the absent second value leaves the shortcut
  // as it is.
  SetRunIdentity(std::string(), std::nullopt);
  app_.config->yieldPassed = 0;
  app_.config->yieldFailed = 0;
  return 0;
}

LRESULT CMainFrame::OnRefreshMainWindow(WPARAM wParam) {
  // An item's new view filter, applied here on the thread that draws with it.
  if (const auto* request = reinterpret_cast<const ViewFilterRequest*>(wParam)) request->ApplyTo(*app_.link);
  Invalidate(true);
  return 0;
}

LRESULT CMainFrame::OnApplyPhoneEntry(WPARAM wParam, LPARAM lParam, bool quiet) {
  // Loaded once, so both tests below judge the same set of options.
  const int32_t options = app_.config->options.load();
  if (phones_ == nullptr) {
    kav::Trace("Kavro: no phone database; the path loss of the run start stays\n");
    return 0;
  }
  // A message carries a TAC only when the lookup is by TAC and it is no cdma2000 request; then
  // wParam is a number and never read as a text.
  if ((options & OptionAttenuationByTac) && lParam == 0) {
    // The cast keeps the low 32 bits of the parameter as a signed number. With the lookup by TAC
    // active, a request with a nonzero second parameter doesn't come here; it goes on to the
    // shortcut test.
    phones_->ApplyTacEntry(static_cast<int>(static_cast<int32_t>(wParam)), quiet);
    return 0;
  }
  if (options & OptionAttenuationByShortcut) {
    const std::string shortcut = kav::ui::BoundedText(reinterpret_cast<const char*>(wParam), ConfigRecord::PathSize - 1);
    if (lParam == 0) phones_->ApplyShortcutEntry(shortcut, quiet);
    else phones_->ApplyC2kShortcutEntry(shortcut, quiet);
  }
  return 0;
}

LRESULT CMainFrame::OnRunFinished() {
  kav::ui::RunFinishedContext context;
  // Both callbacks lead to the status bar. They capture this and are used within the call below,
  // which receives the context.
  context.notice = [this](const std::string& text) { ShowStatusNotice(text); };
  context.status = [this](const std::string& text, const std::string& path) { ShowStatusNotice(text, path); };
  if (view_ != nullptr) {
    context.printer = view_->Printer();
    context.view = view_->ExportTarget();
  }
  const kav::ui::RunFinishedResult result = kav::ui::OnRunFinished(app_, context);
  // The mark decides whether closeEvent asks about saving. An outcome other than these three
  // leaves it as it was, so an earlier unsaved report is not forgotten.
  if (result.autosave == kav::ui::AutosaveOutcome::NotSaved || result.autosave == kav::ui::AutosaveOutcome::NoFreeName)
    reportUnsaved_ = true;
  else if (result.autosave == kav::ui::AutosaveOutcome::Saved)
    reportUnsaved_ = false;
  return 0;
}
