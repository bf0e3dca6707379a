// CMainFrame: the main window: menus, toolbar with the sequence list and the softkey, status bar, command gating and the user messages.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kav/Messages.h"
#include "kav/PathLossRecords.h"
#include "kav/app/KavroApp.h"
#include "kav/app/RunControl.h"
#include "kav/qt/QtMessagePort.h"
#include "kav/ui/MainFrameLayout.h"
#include "kav/ui/MessagesRules.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QShortcut;
class QTimer;
class QToolBar;

namespace kav::ui {

class ReportPrinter;
class ExportView;
class NonModalMessage;
class NonModalMessage2;
class BMPHintDialog;
class DemoScriptDialog;
class StatusNoticeLabel;

// What the frame needs of the report view, its central widget. The view implements it (or an
// adapter over the view does). Every call comes on the user-interface thread.
class ReportViewSeam {
public:
  virtual ~ReportViewSeam();
  virtual QWidget* ViewWidget() = 0;
  // Repaint the report; with `eraseBackground` the background is cleared first.
  virtual void RedrawReport(bool eraseBackground) = 0;
  // The view's own commands (print 57607, print without dialog 57608, print preview 57609, the
  // zoom commands 32794 to 32802, the return to the first line 139, ...): whether it has the
  // command, whether it is enabled now, and running it.
  virtual bool HasCommand(int id) const = 0;
  virtual bool IsCommandEnabled(int id) const = 0;
  virtual void OnCommand(int id) = 0;
  // The check mark of a command of the view (the fixed zoom entries); false: none.
  virtual bool IsCommandCheckable(int id) const;
  virtual bool IsCommandChecked(int id) const;
  // The printer and the export target of the work after a run; null: none.
  virtual ReportPrinter* Printer() = 0;
  virtual ExportView* ExportTarget() = 0;
};

// The phone database's lookup and editing (the path-loss messages). Every call comes on the
// user-interface thread while the item that asked waits.
class PhoneEntryUi {
public:
  virtual ~PhoneEntryUi();
  virtual void ApplyTacEntry(int tac, bool quiet) = 0;
  virtual void ApplyShortcutEntry(const std::string& shortcut, bool quiet) = 0;
  virtual void ApplyC2kShortcutEntry(const std::string& shortcut, bool quiet) = 0;
  virtual void EditTacEntry(int tac, TacAttenuationEntry entry) = 0;
};

}  // namespace kav::ui

// The main window. It installs its message port as the process's main-window port for as long
// as it lives and answers every user message there, on the user-interface thread. Commands
// from the menus, the toolbar and the accelerators all pass ExecuteCommand, which ignores a
// command that is disabled at that moment. The window never waits for the sequencer thread.
class CMainFrame : public QMainWindow, public kav::app::CommandUi {
  Q_OBJECT

public:
  // The menu and toolbar variant follows bit 0x4 of "Options" as it is now (resource 129 with
  // "Load Sequence" and "Save Sequence", else 128).
  explicit CMainFrame(CKavroApp& app, QWidget* parent = nullptr);
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  CKavroApp& App() { return app_; }
  kav::QtMessagePort& Port() { return *port_; }
  kav::app::RunControl& Commands() { return runControl_; }
  bool SequenceMenuVariant() const { return sequenceMenu_; }

  // ---- Commands
  struct Command {
    std::function<void()> run;                // empty: the command is disabled
    std::function<bool()> enabled;            // empty: enabled whenever it can run
    std::function<bool()> checked;            // empty: no check mark
    std::function<std::string()> text;        // the menu text (Windows-1252); empty result: the label
  };
  // Registers (or replaces) a command.
  void SetCommand(int id, Command command);
  // Sets how a command runs and keeps its gate, check mark and text.
  void SetCommandHandler(int id, std::function<void()> run);
  bool IsCommandEnabled(int id);
  bool IsCommandChecked(int id);
  // Whether something carries the command out: the window's own handler or the view's.
  bool CommandHasHandler(int id) const;
  // Runs the command when it is enabled now; false when it was ignored.
  bool ExecuteCommand(int id);
  // The action of a menu entry or toolbar button (one per command id); null for an unknown id.
  QAction* CommandAction(int id) const;
  // Enabling, check marks and texts of every action, as a menu shows them when it opens.
  void UpdateCommandStates();

  // ---- Neighbours
  void SetReportView(kav::ui::ReportViewSeam* view);
  kav::ui::ReportViewSeam* ReportView() const { return view_; }
  // The phone database's lookup (by default the window's own dialogs; null restores them).
  void SetPhoneEntryUi(kav::ui::PhoneEntryUi* phones) { phones_ = phones != nullptr ? phones : ownPhones_.get(); }
  // The dialogs of the sequence selection at Start (ScannerInputDialog, TACNotFoundDialog,
  // NonIniSequenceDialog, ShortCutInputDialog); without them each is taken as cancelled.
  void SetSelectionUi(kav::app::CommandUi* selection) { selection_ = selection; }

  // ---- Status bar
  // One tick of the status timer (also run once at creation with time 0).
  void StatusTimerProc(uint32_t time);
  // The text of a status pane by its id (kClockPaneId, kProgressPaneId, ...), 0 for the message pane.
  QString PaneText(int paneId) const;
  int PaneWidth(int paneId) const;
  QProgressBar* ProgressBar() const { return progressBar_; }
  // The room of the command prompt or the notice the message pane shows now: the panes give way
  // where it does not fit beside them, and come back when it goes.
  void FitMessagePane();

  // ---- Toolbar controls
  QToolBar* ToolBar() const { return toolBar_; }
  QComboBox* SequenceList() const { return sequenceList_; }
  QCheckBox* SoftkeyButton() const { return softkeyButton_; }
  void DoSoftkeyAction();
  void UpdateSoftkeyButton();
  // The box's caption and check mark from the setting it shows (no refill of the list).
  void ShowSoftkeyState();

  // ---- The four modeless windows; null until first used.
  kav::ui::NonModalMessage* NoticeWindow() const { return noticeWindow_; }
  kav::ui::NonModalMessage2* PictureNoticeWindow() const { return pictureNoticeWindow_; }
  kav::ui::DemoScriptDialog* CommandListWindow() const { return commandListWindow_; }
  kav::ui::BMPHintDialog* PictureWindow() const { return pictureWindow_; }

  // ---- Report document commands (the report files)
  bool OpenReport(const std::string& path);
  const std::string& ReportPath() const { return reportPath_; }
  // The recent report files of the File menu, kept in Kavro.ini.
  const kav::ui::RecentFileList& RecentFiles() const { return recentFiles_; }

  // A message for the operator that must not wait for a click (the autosave during a run, where
  // an export went): it stays in the status bar's message pane until the next one or the next run.
  void ShowStatusNotice(const std::string& text);
  // The same for a message that names the file at `path`: where the pane is too narrow, the
  // file's name stays in sight and the whole path is the pane's tooltip.
  void ShowStatusNotice(const std::string& text, const std::string& path);
  // The message pane's label (what it shows may be shortened; PaneText(0) is the whole text).
  QLabel* MessagePane() const;

  // A restart after a run is waiting for the previous run's thread to end.
  bool RestartPending() const { return restartPending_; }

  // ---- CommandUi
  bool AskScannedCode(const std::string& title, std::string& code) override;
  bool AskProceedAsAdministrator() override;
  bool AskSequenceForCode(const std::string& sequenceDir, const std::string& key, int section,
                          std::string& sequence) override;
  bool AskShortcut(const std::string& databaseDir, const kav::StringList& entries, int selected,
                   const std::string& title, int fontSize, std::string& chosen) override;
  bool CheckPassword(CKavroApp& app) override;
  void SetDocumentTitle(const std::string& title) override;
  void NewReportDocument(const std::string& title) override;
  void InvalidateMainWindow() override;
  void ResetAndRepaint() override;
  void ScheduleRestart(kav::WPARAM attempt, unsigned delayMs) override;

signals:
  // The close was accepted: the program ends.
  void frameClosed();

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateAccelerators();
  void RegisterCommands();
  void RegisterMessages();
  void UpdateAction(int id, bool withText);

  // Message handlers (user-interface thread).
  kav::LRESULT OnShowNotice(kav::WPARAM wParam, kav::LPARAM lParam);
  kav::LRESULT OnHideNotice();
  kav::LRESULT OnDemoCommand(kav::WPARAM wParam, bool clear);
  kav::LRESULT OnShowPicture(kav::WPARAM wParam, kav::LPARAM lParam);
  kav::LRESULT OnFillSequenceList();
  kav::LRESULT OnLoadSequenceFile(kav::WPARAM wParam);
  kav::LRESULT OnLoadShortcutSequence(kav::WPARAM wParam);
  kav::LRESULT OnSequenceChanged(kav::WPARAM wParam, kav::LPARAM lParam);
  kav::LRESULT OnResetSequenceSelection();
  kav::LRESULT OnRefreshMainWindow(kav::WPARAM wParam);
  kav::LRESULT OnApplyPhoneEntry(kav::WPARAM wParam, kav::LPARAM lParam, bool quiet);
  kav::LRESULT OnRestartSequence(kav::WPARAM attempt);
  kav::LRESULT OnRunFinished();

  // The sequence directory without a trailing separator.
  std::string SequenceDir() const;
  kav::StringList ListEntries() const;
  void SetListSelection(int index);
  void InsertSorted(const std::string& entry);
  // SequenceName and CurrentShortcut are read by the items on the sequencer thread: while its
  // thread runs, a change waits here until the run has ended.
  void SetRunIdentity(std::optional<std::string> sequenceName, std::optional<std::string> shortcut);
  void ApplyPendingRunIdentity();
  bool SequencerRunning() const;
  void StartRestartWait();
  void FinishRestartWait();
  void ToggleDemoMode();
  void EnsureCommandListWindow();
  void NewReport();
  // True when the report was written.
  bool SaveReport(bool askName);
  void ShowAbout();
  std::string IniPath() const;
  void RememberReport(const std::string& path);
  void OpenRecentFile(int index);
  void Invalidate(bool eraseBackground);

  CKavroApp& app_;
  const bool sequenceMenu_;
  std::unique_ptr<kav::QtMessagePort> port_;
  kav::app::RunControl runControl_;

  std::map<int, Command> commands_;
  std::map<int, QAction*> actions_;
  std::vector<QShortcut*> shortcuts_;
  std::vector<QMenu*> menus_;

  QToolBar* toolBar_ = nullptr;
  QComboBox* sequenceList_ = nullptr;
  QCheckBox* softkeyButton_ = nullptr;
  QWidget* placeholderView_ = nullptr;
  kav::ui::StatusNoticeLabel* readyLabel_ = nullptr;
  QAction* softkeyAction_ = nullptr;  // the toolbar's place of the softkey button
  std::map<int, QLabel*> panes_;
  QWidget* progressPane_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  bool yieldHidden_ = false;  // the yield pane is hidden by the setting, prompt or not
  int paneRight_ = 0;         // where the panes end, as last seen with one of them shown
  QTimer* statusTimer_ = nullptr;
  uint32_t lastClockTick_ = 0;

  kav::ui::NonModalMessage* noticeWindow_ = nullptr;
  kav::ui::NonModalMessage2* pictureNoticeWindow_ = nullptr;
  kav::ui::DemoScriptDialog* commandListWindow_ = nullptr;
  kav::ui::BMPHintDialog* pictureWindow_ = nullptr;

  kav::ui::ReportViewSeam* view_ = nullptr;
  std::unique_ptr<kav::ui::PhoneEntryUi> ownPhones_;
  kav::ui::PhoneEntryUi* phones_ = nullptr;
  kav::app::CommandUi* selection_ = nullptr;

  // Texts answered by address: copies, see ReturnedText.
  kav::ui::ReturnedText programDirText_;
  kav::ui::ReturnedText sequenceDirText_;
  kav::ui::ReturnedText scannedCodeText_;

  std::optional<std::string> pendingSequenceName_;
  std::optional<std::string> pendingShortcut_;

  // The restart after a run: a helper thread waits for the sequencer thread to end (it never
  // polls), then hands the restart back to this thread.
  bool restartPending_ = false;
  kav::WPARAM restartAttempt_ = 0;
  std::thread restartWaiter_;

  // How the waiter reaches this window; emptied before the window goes.
  struct RestartMailbox {
    std::mutex mutex;
    CMainFrame* frame = nullptr;
  };
  std::shared_ptr<RestartMailbox> mailbox_;

  std::string reportPath_;
  // The autosave of the report in the window failed: it is nowhere else, and Exit asks.
  bool reportUnsaved_ = false;
  kav::ui::RecentFileList recentFiles_;
  int lastRunMode_ = RunModeIdle;
};
