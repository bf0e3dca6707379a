// Run control: the run and option commands with their update handlers, the sequence selection at Start, the restart after a run, the run start.
#pragma once
#include <string>

#include "kav/Messages.h"
#include "kav/app/KavroApp.h"

struct ConfigRecord;

namespace kav::app {

// Menu commands whose logic lives below the window.
enum CommandId : int {
  ID_LOAD_SEQUENCE = 32773,
  ID_SAVE_SEQUENCE = 32774,
  ID_START = 32775,
  ID_STOP = 32776,
  ID_PAUSE = 32777,
  ID_SINGLE_STEP = 32778,
  ID_MEASUREMENT_REPORT = 32779,
  ID_CONFIGURE_TESTS = 32780,
  ID_REMOTE_PORT = 32781,
  ID_PASSWORD_SETTING = 32783,
  ID_AUX_GPIB_PORT1 = 32791,
  ID_AUX_RS232_PORT = 32792,
  ID_AUX_GPIB_PORT2 = 32793,
  ID_LOCAL_LOCKOUT = 32807,
  ID_INSTALLED_ITEMS = 32809,
  ID_VIEW_SUMMARY_ONLY = 32817,
  ID_VIEW_FAILED_ONLY = 32818,
  ID_VIEW_NO_ANNEX = 32819,
  ID_CONFIGURE_FILE_EXPORT = 32823,
  ID_VIEW_CONDENSED = 32824,
  ID_VIEW_NO_LIMITS = 32825,
  ID_VIEW_VERDICTS_ONLY = 32826,
  ID_PF_INDICATION = 32827,
  ID_DIRECTORIES = 32829,
  ID_BARCODE_READER = 32831,
  ID_AUX_GPIB_PORT3 = 32833,  // … ID_AUX_GPIB_PORT3 + 7 for port 10
  ID_AUX_GPIB_PORT10 = 32840,
  ID_SHOW_YIELD = 32848,
  ID_RESET_YIELD = 32849,
  ID_ATTENUATION_BY_TAC = 32851,
  ID_SOFTKEY = 32853,
  ID_SEQUENCE_LISTBOX = 32858,
  ID_SPECIFIC_ATT_GSM_WCDMA = 32861,
  ID_SPECIFIC_ATT_C2K = 32862,
  ID_DEFAULT_ATT_GSM_WCDMA = 32863,
  ID_DEFAULT_ATT_C2K = 32864,
  ID_ATTENUATION_BY_SHORTCUT = 32865,
  ID_XML_FILES = 32866,
  ID_VIEW_FILTER = 32867,
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_PRINT_SETUP = 57606,
  ID_FILE_MRU_FIRST = 57616,  // the recent files, up to
  ID_FILE_MRU_LAST = 57631,
};

// Message and text ids of run control and run start (the program's string table).
enum RunControlString : int {
  IDS_ALLOCATION_FAILED = 8,
  IDS_SEQUENCE_EMPTY = 41,
  IDS_NO_INITIALISATION = 42,
  IDS_INIT_NAME_PART = 43,  // "Initi": the first item's name must contain it
  IDS_UNTITLED = 105,
  IDS_DEFAULT_TABLE_LINES_UNREAD = 30580,  // the box at run start: lines, table
  IDS_DEFAULT_TABLE_NOTE = 30581,          // the report's note: table, lines
  IDS_MENU_AUX_RS232 = 130,
  IDS_MENU_AUX_GPIB1 = 131,
  IDS_MENU_AUX_GPIB2 = 132,
  IDS_MENU_AUX_GPIB3 = 140,  // … 147 for port 10
  IDS_MENU_FILTER = 152,
};

// What the commands need of the window: the dialogs of the selection at Start and a few
// notifications. The window implements it; tests script it. Every call comes on the
// user-interface thread.
class CommandUi {
public:
  virtual ~CommandUi();

  // ScannerInputDialog (9005) with caption `title`: the scanned code; false when cancelled.
  virtual bool AskScannedCode(const std::string& title, std::string& code) = 0;
  // TACNotFoundDialog (9013): true for "Proceed (as administrator)", false for "Stop the tests".
  virtual bool AskProceedAsAdministrator() = 0;
  // NonIniSequenceDialog (9016) for `sequenceDir`, showing `key` and `section`: the sequence
  // (file name without extension) to assign to the code; false when cancelled.
  virtual bool AskSequenceForCode(const std::string& sequenceDir, const std::string& key, int section,
                                  std::string& sequence) = 0;
  // ShortCutInputDialog (9025): the chosen entry of `entries`; false when cancelled.
  virtual bool AskShortcut(const std::string& databaseDir, const kav::StringList& entries, int selected,
                           const std::string& title, int fontSize, std::string& chosen) = 0;

  // The configuration password; the default asks the application (CKavroApp::CheckPassword).
  virtual bool CheckPassword(CKavroApp& app);
  // The report document's title; the default does nothing.
  virtual void SetDocumentTitle(const std::string& title);
  // The run start has emptied the report document: it is a new, unsaved document with the
  // title `title`, as after File > New (a window forgets the file it was opened from or saved
  // to). The default sets the title.
  virtual void NewReportDocument(const std::string& title);
  // Invalidates the main window with its background; the default sends UM_REFRESH_MAIN_WINDOW.
  virtual void InvalidateMainWindow();
  // Resets the report view's scroll position and repaints (after a view-mode change); the
  // default does what InvalidateMainWindow does.
  virtual void ResetAndRepaint();
  // Asks for UM_RESTART_SEQUENCE (wParam `attempt`) again after about `delayMs`, without
  // blocking. The default posts it at once; a window uses a single-shot timer.
  virtual void ScheduleRestart(kav::WPARAM attempt, unsigned delayMs);
};

// The run commands, the option and view toggles and the update handlers of every command
// of this file's table, for the window to call on the user-interface thread.
class RunControl {
public:
  // Retries of a restart that finds the previous run still ending, and their spacing.
  static constexpr unsigned kRestartRetryMs = 10;
  static constexpr kav::WPARAM kRestartAttempts = 3000;

  RunControl(CKavroApp& app, CommandUi& ui) : app_(app), ui_(ui) {}

  // ---- Update handlers
  bool IsEnabled(int command) const;
  bool IsChecked(int command) const;
  // The menu text of an auxiliary port entry or of "Filter:" as the update handler sets it;
  // empty for every other command.
  std::string MenuText(int command) const;
  // Open Report, New and the recent files replace the report document, which a run writes
  // into: only while no run is active.
  bool CanReplaceDocument() const;

  // ---- Commands. OnCommand runs a command of this object when it is enabled (a disabled
  // command is ignored, also from an accelerator); false when it was not run.
  bool OnCommand(int command);
  void OnStart();
  void OnStop();
  void OnPause();
  void OnSingleStep();
  // UM_RESTART_SEQUENCE: Start again once the run that asked has ended. Never blocks: while
  // that run is still ending, the request is scheduled again (wParam counts the attempts).
  void OnRestartSequence(kav::WPARAM attempt);

  // No run: run mode idle and the previous sequencer thread has ended.
  bool RunIdle() const;
  // Start is selecting its sequence (its dialogs are open).
  bool Selecting() const { return selecting_; }

private:
  enum class Selection { Start, Cancelled };
  Selection SelectSequence();
  Selection SelectByScannedCode();
  Selection SelectFromList();
  void EndSelection();
  bool ToggleOption(int32_t invert, int32_t clear);
  void ToggleViewMode(int32_t bit);

  CKavroApp& app_;
  CommandUi& ui_;
  bool selecting_ = false;
};

// ---- Run start (user-interface thread)

// Prepares a run and starts its sequencer thread: hides the notices, opens the instruments,
// resets the link's run fields, loads the default path-loss entries, copies the sequence into
// the report document. Called after the run mode became running (1) or single step (7).
// Returns true when the thread was started (also after an instrument failed to open, run mode
// 6: the thread then closes what opened and goes idle). A refused start leaves the run mode
// idle, the instruments closed and a message shown.
bool StartRun(CKavroApp& app, CommandUi& ui);

// Pieces of the run start, open for tests.
// The run fields of the link: lists, counters, indexes, report texts, address table, run identity.
void ResetRunFields(CKavroApp& app);
// TacEntry, ShortcutEntry and C2kEntry from the default tables. A table whose lines cannot all
// be read is told in a box (the table and its lines) and noted in front of the report's comment
// (ReportComment, after ResetRunFields); a missing table is not.
void LoadDefaultPathLoss(CKavroApp& app);

// ---- Common settings of the running report (UM_SET_ITEM_ATTENUATION, UM_SET_ITEM_RF_PORT)

// Hands the path loss (dB) or the connector (0 RF1, 1 RF2) to the item at `index` of the report
// document through its CommonSettings, with the document's parameter block: the change lasts
// for the current report only, the stored sequence stays as it is. An index outside the running
// sequence (below 0, from ItemCount on) or an ident without a loaded item changes nothing.
void SetItemAttenuation(CKavroApp& app, int index, double attenuationIn, double attenuationOut);
void SetItemConnector(CKavroApp& app, int index, int connector);

// ---- The sequence directory and Sequence.ini

// The sequence directory: "Sequence Default Directory" (below the program directory when
// relative), or the program directory when the setting is empty.
std::string SequenceDirectory(const ConfigRecord& config);
std::string SequenceIniPath(const ConfigRecord& config);
// "PHONELIST%i" of "Active INI File Section".
std::string PhoneListSection(const ConfigRecord& config);
// The part of a scanned code: from the zero-based `start`, at most `length` characters.
std::string CodePart(const std::string& code, int start, int length);
// The sequence name Sequence.ini gives `key` in the active section (at most 79 characters);
// empty when there is none.
std::string LookUpSequence(const ConfigRecord& config, const std::string& key);
// Stores `sequence` for `key` in the active section. False when the key cannot be stored
// faithfully (empty, or holding '=' or a line break) or the file cannot be written.
bool AssignSequence(const ConfigRecord& config, const std::string& key, const std::string& sequence);

}  // namespace kav::app
