// The main window's menus, toolbar, accelerators and status panes as data, in both menu variants, and the commands behind the password.
#pragma once
#include <functional>
#include <string>
#include <vector>

class CKavroApp;

namespace kav::ui {

// Command ids of the main window that have no name in the run-control header
// (kav/app/RunControl.h names the run, configuration and option commands).
namespace cmd {
enum : int {
  FileSave = 57603,
  FileSaveAs = 57604,
  FilePrint = 57607,
  FilePrintDirect = 57608,  // print without the dialog (UM_PRINT_REPORT)
  FilePrintPreview = 57609,
  RecentFile = 57616,  // the first of the recent files; the others follow
  PrintSetup = 57606,
  AppAbout = 57664,
  AppExit = 57665,
  EditCopy = 57634,
  EditCut = 57635,
  EditPaste = 57637,
  EditUndo = 57643,
  NextPane = 57680,
  PreviousPane = 57681,
  ExportFile = 32803,
  ExportExcel = 32804,
  ExportWord = 32805,
  ExportHtml = 32843,
  ExportXml = 32845,
  Zoom200 = 32794,
  Zoom150 = 32795,
  Zoom133 = 32796,
  ZoomNormal = 32797,
  Zoom75 = 32798,
  Zoom66 = 32799,
  Zoom50 = 32800,
  ZoomIn = 32801,
  ZoomOut = 32802,
  DemoMode = 32812,
  SequenceListPlaceholder = 32814,
  ActionSoftkey = 32855,
  ResetScroll = 139,  // the report view returns to its first line
};
}  // namespace cmd

// Control ids inside the toolbar and the status bar.
enum : int {
  kToolbarId = 59392,
  kStatusBarId = 59393,
  kSequenceListId = 102,
  kSoftkeyButtonId = 104,
  kProgressBarId = 2007,
  kClockPaneId = 2005,
  kProgressPaneId = 2006,
  kCounterPaneId = 2008,
  kYieldPaneId = 2009,
};

// One node of a menu bar, flattened: a Submenu opens a level that its End closes.
struct MenuNode {
  enum Kind { Command, Separator, Submenu, End };
  Kind kind = Command;
  int id = 0;                    // Command: the command id
  const char* english = "";      // the label, '&' before the mnemonic (UTF-8 in the table)
  const char* german = "";
};

// The menu bar of resource 128, or of 129 (`sequenceMenu`: "Load Sequence" and "Save Sequence" in the File menu).
const std::vector<MenuNode>& MenuLayout(bool sequenceMenu);
// The label in Windows-1252: German for language 2, else English.
std::string MenuLabel(const MenuNode& node, int language);

// The toolbar's 23 items (identical for 128 and 129): command ids, 0 for a separator. The
// placeholders SequenceListPlaceholder and ActionSoftkey become the sequence list (240 pixels)
// and the softkey check box (150 pixels).
const std::vector<int>& ToolbarLayout();
inline constexpr int kSequenceListWidth = 240;
inline constexpr int kSequenceListDropHeight = 200;
inline constexpr int kSoftkeyWidth = 150;

// The accelerator table (identical for 128 and 129). Keys are written as "Ctrl+F5",
// "Shift+Del", "F6". The keys shown in the menus are taken from this table too, so a label
// never names a key that does something else.
struct Accelerator {
  const char* key;
  int id;
};
const std::vector<Accelerator>& AcceleratorTable();
// The key a menu entry shows beside command `id`: its first key in the accelerator table, with
// the modifiers named as the language names them ("Strg+F5" in German); empty when no key runs it.
std::string KeyLabel(int id, int language);

// ---- The recent report files (menu entries 57616 and on), kept in Kavro.ini between starts.
inline constexpr int kRecentFileCount = 4;
inline constexpr const char* kRecentFileSection = "Recent File List";

class RecentFileList {
public:
  // The newest first; at most kRecentFileCount.
  const std::vector<std::string>& Files() const { return files_; }
  // Reads "File1" to "File4" of the section; empty and repeated entries are left out.
  void Read(const std::string& iniPath);
  // Writes the section anew (other sections stay as they are); false when the file cannot be written.
  bool Write(const std::string& iniPath) const;
  // A report just opened or saved: it moves to the front; the oldest falls off the end.
  void Add(const std::string& path);
  void Remove(const std::string& path);
  // The command of entry `index` (0 = newest), and the index of a command (-1: none).
  static int CommandOf(int index) { return cmd::RecentFile + index; }
  static int IndexOf(int command);
  // The entry's menu text: "&1 " and the path, its middle left out when the path is long.
  std::string MenuText(size_t index) const;

private:
  std::vector<std::string> files_;
};

// The status bar's panes from left to right: 0 for the message pane, then the pane ids.
const std::vector<int>& StatusPanes();

// Every command id of the menus, the toolbar and the accelerator table, once each, sorted.
std::vector<int> AllCommandIds(bool sequenceMenu);

// The configuration commands that ask the configuration password before they open their dialog.
bool CommandNeedsPassword(int id);
// Runs command `id` behind the configuration password: a command that needs it runs only when
// the application's password check agrees, and counts as entered while it runs, so that its own
// dialogs do not ask a second time ("Keep Password Protected" unlocks the command at hand only).
// Any other command runs at once. Returns whether `run` was called.
bool RunBehindPassword(CKavroApp& app, int id, const std::function<void()>& run);

}  // namespace kav::ui
