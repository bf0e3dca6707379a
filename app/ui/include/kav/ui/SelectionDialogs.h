// The sequence selection, shortcut, barcode reader and softkey dialogs, Shortcut.ini and Sequence.ini, and the dialogs Start asks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/RunControl.h"
#include "kav/ui/MessagesRules.h"

namespace kav::ui {

// Dialog and control ids. A radio group is one control named by the id of its first button
// (the renderer names the buttons "<id>.0", "<id>.1", ...).
namespace selectiondlg {
enum : int {
  IDD_SELECT_FILE = 167,
  IDD_SCANNER_INPUT = 9005,
  IDD_SCANNER_CONFIG = 9006,
  IDD_SOFTKEY = 9012,
  IDD_ADMINISTRATOR = 9013,
  IDD_NO_SEQUENCE = 9016,
  IDD_LISTBOX_CONFIG = 9018,
  IDD_SHORTCUT_INPUT = 9025,

  // 9018 (7017 and 1128 also in 9006, 7017 also in 9016)
  IDC_LIST_MODE = 1228,         // radios 1228 sequence files (0), 1229 shortcuts (1)
  IDC_SECTION = 7017,
  IDC_INPUT_TITLE = 1128,
  IDC_FONT_SIZE = 1257,         // radios 1257-1259: 0, 1, 2
  IDC_WAIT_FOR_INPUT = 1249,
  IDC_SHORTCUT_LIST = 1227,
  IDC_SHORTCUT_SEQUENCE = 7018,
  IDC_PICK_SEQUENCE = 1243,     // "..."
  IDC_NEW_SHORTCUT = 7019,
  IDC_UPDATE_SHORTCUT = 1239,   // "Update..."
  // 9006
  IDC_STRING_IS_SEQUENCE = 1092,
  IDC_SEQUENCE_IN_STRING = 1089,
  IDC_SEQUENCE_FROM_INI = 1091,
  IDC_STRING_IS_SHORTCUT = 1261,
  IDC_SHORTCUT_IN_STRING = 1093,
  IDC_START_POSITION = 7014,
  IDC_CHARACTER_COUNT = 1127,
  IDC_WAIT_FOR_BARCODE = 1090,
  // 9005
  IDC_SCANNED_TEXT = 1125,
  // 9016
  IDC_SCANNED_CODE = 1219,
  IDC_EXISTING_SEQUENCES = 1218,
  IDC_ACCEPT = 1190,
  // 167
  IDC_FILE_LIST = 1240,
  IDC_FILE_OK = 1191,
  // 9012
  IDC_SOFTKEY_PRESSED = 1203,
  IDC_SOFTKEY_RELEASED = 1204,
  IDC_SOFTKEY_OPTION = 1197,    // radios 1197-1202, 1205: options 0-6
  // 9025, the plain stand-in
  IDC_SHORTCUT_CHOICES = 1248,
  IDC_SHORTCUT_OK = 1136,
};
}  // namespace selectiondlg

// ---- Names stored in Shortcut.ini and Sequence.ini

// What Shortcut.ini may hold at most: a shortcut 39 characters, a sequence name 259.
inline constexpr int kShortcutChars = 39;
inline constexpr int kShortcutSequenceChars = 259;
// A value of Sequence.ini is read back through an 80-byte buffer: at most 79 characters.
inline constexpr int kCodeSequenceChars = 79;

// A key the profile files give back as it was written: not empty and free of '=', '[', ']',
// ';' and line breaks (blanks around it are dropped by the files).
bool IsStorableKey(const std::string& key);
// A sequence name that stays in the sequence folder: a file there or in a folder inside it
// ("GSM\ABC" or "GSM/ABC"), never from the root ('/' or '\' first) or through a ".." folder,
// and no control characters. The empty name is plain (it names no sequence).
bool IsPlainSequenceName(const std::string& name);
// Tells the operator (and the trace) that a sequence name leaves the sequence folder and no
// sequence was loaded from it.
std::string SequenceNameLeavesFolderMessage(const std::string& name);
void RefuseSequenceNameOutside(const std::string& name);
// The sequence file a name of the two files stands for, "<dir>/<name>.SEQ" (letter case as the
// folder has it); empty when the name is empty or would leave the folder.
std::string SequenceFileOf(const std::string& dir, const std::string& name);

enum class IniWrite { Written, BadKey, BadName, Failed };
// The message for a refused or failed write (empty for Written); `path` names the file.
std::string IniWriteMessage(IniWrite result, const std::string& path);

// ---- Shortcut.ini ("%s/Shortcut.ini" of the sequence directory, else of the program directory)

std::string ShortcutIniPathOf(const ConfigRecord& config);
// The shortcuts of section "PHONELIST<section>" in line order: each line's text before its first
// '=' without blanks at its end (a line without '=' gives an empty shortcut); comments and blank
// lines are left out. Empty when the file or the section is missing.
StringList ReadShortcutSection(const std::string& iniPath, int section);
// Writes `key`=`sequence` into the section (an existing key, in any letter case, gets the new
// value), refusing keys that are not storable and names that are not plain.
IniWrite WriteShortcut(const std::string& iniPath, int section, const std::string& key, const std::string& sequence);

// ---- Sequence.ini (beside Shortcut.ini; the active section of "Active INI File Section")

// The sequence of a scanned code; empty when the code has none or its name would leave the folder.
std::string ReadSequenceForCode(const ConfigRecord& config, const std::string& key);
// Assigns `sequence` (at most 79 characters, plain) to the code `key` (storable).
IniWrite WriteSequenceForCode(const ConfigRecord& config, const std::string& key, const std::string& sequence);

// ---- File lists (dialogs 167 and 9016)

struct SelectFileRequest {
  std::string directory;       // folder to list
  std::string extension;       // without the dot; empty lists names without an extension
  bool keepExtension = true;   // false: ".SEQ" is removed from the shown names
  std::string excludePrefix;   // names beginning with it (any case) are left out; empty: none
};
// The names dialog 167 shows: regular files of the folder with that extension (any letter
// case), upper case, sorted as the list box sorts them.
StringList SelectFileEntries(const SelectFileRequest& request);
// Dialog 167 through the dialog host: true and the chosen line when OK ends it with a line
// selected; false when cancelled or nothing was selected.
bool RunSelectFileDialog(const SelectFileRequest& request, std::string& selected);

// ---- Dialogs of the selection at Start

// Dialog 9005 "Scanner Code": the scanned text (at most 255 characters); `title`, when not
// empty, is the caption. False when cancelled.
bool RunScannerInputDialog(const std::string& title, std::string& code);
// Dialog 9016 "No Sequence found" for the sequence files ("*.seq") of `dir`: the chosen name
// (upper case, without ".SEQ"). "Accept" needs a chosen line; false when cancelled.
bool RunNonIniSequenceDialog(const std::string& dir, const std::string& code, int section, std::string& sequence);
// Dialog 9013 "Please call your administrator !": true for "Proceed (as administrator)".
bool RunAdministratorQuestion();
// Dialog 9025 without the phone picture: the entries in a sorted list, `selected` (an index of
// `entries`) preselected, `title` as the caption when not empty; OK gives the selected line
// (empty without one). False when closed without OK.
bool RunShortcutChoiceDialog(const StringList& entries, int selected, const std::string& title, std::string& chosen);

// RunControl's dialogs of the selection at Start, over the dialog host. The phone database's
// own shortcut dialog (with the phone's picture) and its administrator question can take the
// place of the plain ones here.
class DialogCommandUi : public kav::app::CommandUi {
public:
  using ShortcutDialog = std::function<bool(const std::string& databaseDir, const kav::StringList& entries, int selected,
                                            const std::string& title, int fontSize, std::string& chosen)>;
  using AdministratorDialog = std::function<bool()>;

  DialogCommandUi() = default;
  DialogCommandUi(ShortcutDialog shortcut, AdministratorDialog administrator)
      : shortcutDialog_(std::move(shortcut)), administratorDialog_(std::move(administrator)) {}

  bool AskScannedCode(const std::string& title, std::string& code) override;
  bool AskProceedAsAdministrator() override;
  bool AskSequenceForCode(const std::string& sequenceDir, const std::string& key, int section,
                          std::string& sequence) override;
  bool AskShortcut(const std::string& databaseDir, const kav::StringList& entries, int selected,
                   const std::string& title, int fontSize, std::string& chosen) override;

private:
  ShortcutDialog shortcutDialog_;
  AdministratorDialog administratorDialog_;
};

// ---- Barcode reader settings (dialog 9006)

struct ScannerConfigValues {
  int32_t options = 0;           // the bits 0x1, 0x4, 0x8, 0x10, 0x20 of barcodeOptions
  uint8_t stringIsSequence = 0;  // "String defines the sequence": shown only, never stored
  int32_t section = 0;
  int32_t start = 0;
  int32_t length = 0;
  char title[ConfigRecord::DialogTitleSize] = {};
};
ScannerConfigValues LoadScannerConfig(const ConfigRecord& config);
// barcodeOptions rebuilt from the five bits; position, length, section and title. With "String
// defines a shortcut" the list mode becomes 1 (shortcuts); true then: the list is to be refilled.
bool StoreScannerConfig(const ScannerConfigValues& values, ConfigRecord& config);
kav::dlg::DialogModel ScannerConfigModel();

// ---- Softkey (dialog 9012)

struct SoftkeyValues {
  char pressed[ConfigRecord::SoftkeyTextSize] = {};
  char released[ConfigRecord::SoftkeyTextSize] = {};
  int32_t option = 0;  // 0-6
};
SoftkeyValues LoadSoftkey(const ConfigRecord& config);
void StoreSoftkey(const SoftkeyValues& values, ConfigRecord& config);
kav::dlg::DialogModel SoftkeyModel();

// ---- Sequence list and shortcuts (dialog 9018)

struct ListBoxConfigValues {
  int32_t mode = 0;              // dropdownMode: 0 sequence files, 1 shortcuts
  int32_t section = 0;           // phoneListSection
  char title[ConfigRecord::DialogTitleSize] = {};  // dialogTitle2
  int32_t fontSize = 0;          // dialogFontSize
  uint8_t waitForInput = 0;      // bit 0x40 of "Options"
  int32_t selected = -1;         // the list's line
  char newShortcut[kShortcutChars + 1] = {};
};

// Dialog 9018 over its values. Shortcut.ini changes are written at once by "Update..." and stay
// when the dialog is cancelled. The list's lines change while the dialog is open (another
// section, an update): the model's list control is kept equal to Shortcuts(), and
// `shortcutsChanged` tells a window that draws the list to take the new lines.
class ListBoxConfigDialog {
public:
  ListBoxConfigDialog(const ConfigRecord& config, std::string iniPath);
  ListBoxConfigDialog(const ListBoxConfigDialog&) = delete;
  ListBoxConfigDialog& operator=(const ListBoxConfigDialog&) = delete;

  const kav::dlg::DialogModel& Model() const { return model_; }
  const StringList& Shortcuts() const { return shortcuts_; }
  const std::string& IniPath() const { return iniPath_; }
  // The values OK leaves in the settings.
  void Store(ConfigRecord& config) const;

  ListBoxConfigValues values;
  std::function<void()> shortcutsChanged;

private:
  void ReadShortcuts(int section);
  bool TakeValues(kav::dlg::DialogSession& session) const;
  void OnSectionChange(kav::dlg::DialogSession& session);
  void OnShortcutSelected(kav::dlg::DialogSession& session);
  void OnPickSequence(kav::dlg::DialogSession& session);
  void OnUpdate(kav::dlg::DialogSession& session);
  void ShowNewList(kav::dlg::DialogSession& session, int section);

  std::string iniPath_;
  std::string sequenceDir_;  // the picker's folder when the window does not answer
  StringList shortcuts_;
  int listSection_ = 0;      // the section the list shows
  kav::dlg::DialogModel model_;
};

// How dialog 9018 runs; the default goes through the dialog host. A window that draws it
// keeps its list equal to dialog.Shortcuts() whenever shortcutsChanged is called.
class SelectionDialogUi {
public:
  virtual ~SelectionDialogUi();
  virtual int RunListBoxConfig(ListBoxConfigDialog& dialog);
};

// ---- The configuration commands
//
// Each asks the password first (declined: nothing happens) and stores the values only on OK;
// true when OK stored them. They notify the main window themselves, as the commands do:
// 32858 sends UM_FILL_SEQUENCE_LIST after OK or Cancel, 32831 sends it after an OK that made
// the list show shortcuts, 32853 sends UM_SOFTKEY_REFRESH after OK or Cancel.

// Command 32858 "Sequence Listbox / Shortcuts".
bool ListBoxConfigCommand(CKavroApp& app, SelectionDialogUi& ui);
// Command 32831 "Barcode Reader Setting".
bool ScannerConfigCommand(CKavroApp& app);
// Command 32853 "Softkey...".
bool SoftkeyCommand(CKavroApp& app);

}  // namespace kav::ui
