// The main window's menus, toolbar, accelerators and status panes (resources 128 and 129), and the commands behind the password.
#include "kav/ui/MainFrameLayout.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "kav/Codepage.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/app/KavroApp.h"
#include "kav/app/RunControl.h"

namespace kav::ui {

namespace {

using K = MenuNode::Kind;

// The layout is a flat list, not a tree: Sub opens a level, End closes the innermost open one, and
// what stands between them belongs to that submenu. A Sub without its End would push all later
// nodes one level deeper. Item alone carries a command id; the other kinds pass 0, and
// AllCommandIds leaves them out by their kind.
MenuNode Item(int id, const char* en, const char* de) { return {K::Command, id, en, de}; }
MenuNode Sub(const char* en, const char* de) { return {K::Submenu, 0, en, de}; }
MenuNode Sep() { return {K::Separator, 0, "", ""}; }
MenuNode End() { return {K::End, 0, "", ""}; }

// Appends the nodes in display order. Labels are written in UTF-8, with '&' before the mnemonic
// letter, and are converted later by MenuLabel. sequenceMenu decides only over the sequence
// entries in File; the rest of the list is the same for both values.
std::vector<MenuNode> BuildMenu(bool sequenceMenu) {
  std::vector<MenuNode> m;
  auto add = [&m](std::initializer_list<MenuNode> nodes) { m.insert(m.end(), nodes); };

  // Export Data is nested in File: its End closes that level alone, and the separator after it
  // belongs to File again. File itself stays open over the next statements, until the End behind
  // Exit.
  add({Sub("&File", "&Datei"),
       Item(57601, "&Open Report...", "Bericht &öffnen..."),
       Item(cmd::FileSave, "&Save Report", "Bericht &speichern"),
       Item(cmd::FileSaveAs, "Save Report &As...", "Bericht speichern &unter..."),
       Sep(),
       Item(cmd::FilePrint, "&Print...", "&Drucken..."),
       Item(cmd::FilePrintPreview, "Print Pre&view", "&Seitenansicht"),
       Item(cmd::PrintSetup, "P&rint Setup...", "Drucker&einrichtung..."),
       Sep(),
       Item(cmd::RecentFile, "Recent File", "Zuletzt geöffnete Datei"),
       Sep(),
       Sub("Export Data", "Daten exportieren"),
       Item(cmd::ExportXml, "To XML...", "Nach XML..."),
       Item(cmd::ExportFile, "To File", "In Datei"),
       Item(cmd::ExportExcel, "To Excel ...", "Nach Excel ..."),
       Item(cmd::ExportWord, "To Winword ...", "Nach Winword ..."),
       Item(cmd::ExportHtml, "To HTML ...", "Nach HTML ..."),
       Sep(),
       Item(32823, "Configure File Export ...", "Dateiexport einstellen ..."),
       End(),
       Sep()});
  // Must run while File is still open. The trailing separator comes and goes with the two entries,
  // so that without them Exit does not follow two separators in a row.
  if (sequenceMenu) {
    add({Item(32773, "Load Sequence", "Sequenz laden"), Item(32774, "Save Sequence", "Sequenz speichern"), Sep()});
  }
  add({Item(cmd::AppExit, "E&xit", "&Beenden"), End()});

  add({Sub("Measurements", "Messungen"),
       Item(32775, "&Start", "&Start"),
       Item(32776, "S&top", "S&topp"),
       Sep(),
       Item(32777, "&Pause", "&Pause"),
       Item(32778, "St&ep", "&Einzelschritt"),
       Sep(),
       Item(cmd::DemoMode, "Demo Mode", "Demomodus"),
       Sep(),
       Item(32848, "Show Yield", "Ausbeute anzeigen"),
       Item(32849, "Reset Yield", "Ausbeute zurücksetzen"),
       End()});

  // Both attenuation submenus show the labels GSM/WCDMA and CDMA 2000, so only the ids tell their
  // entries apart (32861 and 32862 against 32863 and 32864). Ids do not follow the display order
  // either: GPIB port 1 is 32791, listed below the RS232 port with 32792.
  add({Sub("Configuration", "Konfiguration"),
       Item(32779, "&Measurement Report", "&Messbericht"),
       Sep(),
       Item(32851, "TAC Dependent Attenuation", "TAC-abhängige Dämpfung"),
       Item(32865, "Shortcut Dependent Attenuation", "Kürzelabhängige Dämpfung"),
       Sub("Specific Attenuation Table", "Spezifische Dämpfungstabelle"),
       Item(32861, "GSM/WCDMA", "GSM/WCDMA"),
       Sep(),
       Item(32862, "CDMA 2000", "CDMA 2000"),
       End(),
       Sub("Default Attenuation Table", "Standard-Dämpfungstabelle"),
       Item(32863, "GSM/WCDMA", "GSM/WCDMA"),
       Sep(),
       Item(32864, "CDMA 2000", "CDMA 2000"),
       End(),
       Sep(),
       Item(32780, "Configure &Tests", "&Tests konfigurieren"),
       Sep(),
       Item(32781, "&Remote Port", "&Fernsteuerschnittstelle"),
       Sep(),
       Item(32792, "Auxiliary RS232 Port", "Zusätzliche RS232-Schnittstelle"),
       Item(32791, "Auxiliary GPIB Port 1", "Zusätzliche GPIB-Schnittstelle 1"),
       Item(32793, "Auxiliary GPIB Port 2", "Zusätzliche GPIB-Schnittstelle 2"),
       Item(32833, "Auxiliary GPIB Port 3", "Zusätzliche GPIB-Schnittstelle 3"),
       Item(32834, "Auxiliary GPIB Port 4", "Zusätzliche GPIB-Schnittstelle 4"),
       Item(32835, "Auxiliary GPIB Port 5", "Zusätzliche GPIB-Schnittstelle 5"),
       Item(32836, "Auxiliary GPIB Port 6", "Zusätzliche GPIB-Schnittstelle 6"),
       Item(32837, "Auxiliary GPIB Port 7", "Zusätzliche GPIB-Schnittstelle 7"),
       Item(32838, "Auxiliary GPIB Port 8", "Zusätzliche GPIB-Schnittstelle 8"),
       Item(32839, "Auxiliary GPIB Port 9", "Zusätzliche GPIB-Schnittstelle 9"),
       Item(32840, "Auxiliary GPIB Port 10", "Zusätzliche GPIB-Schnittstelle 10"),
       Sep(),
       Item(32807, "Send Local Lockout to GPIB Devices", "Local Lockout an GPIB-Geräte senden"),
       End()});

  add({Sub("Window", "Fenster"),
       Item(cmd::Zoom200, "Zoom 200%", "Zoom 200%"),
       Item(cmd::Zoom150, "Zoom 150%", "Zoom 150%"),
       Item(cmd::Zoom133, "Zoom 133%", "Zoom 133%"),
       Sep(),
       Item(cmd::ZoomNormal, "Normal", "Normal"),
       Sep(),
       Item(cmd::Zoom75, "Zoom 75%", "Zoom 75%"),
       Item(cmd::Zoom66, "Zoom 66%", "Zoom 66%"),
       Item(cmd::Zoom50, "Zoom 50%", "Zoom 50%"),
       Sep(),
       Item(cmd::ZoomIn, "Zoom In", "Vergrößern"),
       Item(cmd::ZoomOut, "Zoom Out", "Verkleinern"),
       Sep(),
       Item(32817, "Only Summary", "Nur Zusammenfassung"),
       Item(32818, "Only Failed Tests", "Nur fehlgeschlagene Tests"),
       Item(32824, "Compressed View", "Kompakte Ansicht"),
       Item(32825, "Without Limitvalues", "Ohne Grenzwerte"),
       Item(32826, "Only P/F Indication", "Nur P/F-Anzeige"),
       Item(32819, "Without Annex", "Ohne Anhang"),
       Sep(),
       Item(32867, "Filter:", "Filter:"),
       Sep(),
       Item(32827, "P/F Indication", "P/F-Anzeige"),
       End()});

  add({Sub("Options", "Optionen"),
       Item(32853, "Softkey...", "Softkey..."),
       Item(cmd::ActionSoftkey, "Action Softkey", "Softkey auslösen"),
       Sep(),
       Item(32829, "Directories....", "Verzeichnisse...."),
       Sep(),
       Item(32783, "&Password Setting", "&Passwort einstellen"),
       Item(32831, "Barcode Reader Setting", "Barcodeleser einstellen"),
       Item(32858, "Sequence Listbox / Shortcuts", "Sequenzliste / Kürzel"),
       Item(32866, "Save Configuration and Report as XML File", "Konfiguration und Bericht als XML-Datei speichern"),
       End()});

  add({Sub("&Help", "&Hilfe"),
       Item(cmd::AppAbout, "&About Kavro...", "&Info über Kavro..."),
       Item(32809, "Installed TestItems", "Installierte Testelemente"),
       End()});
  return m;
}

}  // namespace

// Both variants are built on the first call, whichever is asked for, and live until the program
// ends, so a caller may keep the reference. The language is no parameter because each node carries
// both labels: changing it needs other labels, not another layout.
const std::vector<MenuNode>& MenuLayout(bool sequenceMenu) {
  static const std::vector<MenuNode> plain = BuildMenu(false);
  static const std::vector<MenuNode> withSequence = BuildMenu(true);
  return sequenceMenu ? withSequence : plain;
}

// German is used only where the node has a German text; an empty one, and any other language code,
// gives the English label.
std::string MenuLabel(const MenuNode& node, int language) {
  return kav::Utf8ToCp1252(language == kav::LangGerman && node.german[0] != '\0' ? node.german : node.english);
}

// 0 marks a gap between groups of buttons and is no command, which is why AllCommandIds skips it.
const std::vector<int>& ToolbarLayout() {
  static const std::vector<int> layout = {57601, cmd::FileSave, 0, 32775, 32776, 32777, 32778, 0, 32780, 0,
                                          cmd::ZoomOut, cmd::ZoomIn, 0, cmd::FilePrint, cmd::FilePrintPreview, 0,
                                          cmd::DemoMode, 0, cmd::SequenceListPlaceholder, 0, cmd::AppAbout, 0,
                                          cmd::ActionSoftkey};
  return layout;
}

// Several keys may lead to one command, and KeyLabel shows the first row it finds for an id. The
// order therefore matters: Ctrl+C stands before Ctrl+Ins, so the copy command is labelled Ctrl+C
// while both keys work. The names are the English ones; KeyLabel translates them.
const std::vector<Accelerator>& AcceleratorTable() {
  // The keys operators use: Start to Step on Ctrl+F5 to Ctrl+F8, the text, Excel and Word
  // exports on Ctrl+F9 to Ctrl+F11. The XML and HTML exports have none.
  static const std::vector<Accelerator> table = {
      {"Ctrl+F5", 32775},           {"Ctrl+F6", 32776},         {"Ctrl+F7", 32777},
      {"Ctrl+F8", 32778},           {"Ctrl+F9", cmd::ExportFile}, {"Ctrl+F10", cmd::ExportExcel},
      {"Ctrl+F11", cmd::ExportWord}, {"Ctrl+N", 57600},           {"Ctrl+O", 57601},
      {"Ctrl+S", cmd::FileSave},    {"Ctrl+P", cmd::FilePrint},  {"Ctrl+C", cmd::EditCopy},
      {"Ctrl+Ins", cmd::EditCopy},  {"Ctrl+X", cmd::EditCut},    {"Shift+Del", cmd::EditCut},
      {"Ctrl+V", cmd::EditPaste},   {"Shift+Ins", cmd::EditPaste}, {"Ctrl+Z", cmd::EditUndo},
      {"Alt+Backspace", cmd::EditUndo}, {"F6", cmd::NextPane},    {"Shift+F6", cmd::PreviousPane},
  };
  return table;
}

// The first matching row decides, and a command without a key gets an empty text.
std::string KeyLabel(int id, int language) {
  for (const Accelerator& a : AcceleratorTable()) {
    if (a.id != id) continue;
    std::string key = a.key;
    if (language == kav::LangGerman) {
      static const std::pair<const char*, const char*> names[] = {
          {"Ctrl+", "Strg+"}, {"Shift+", "Umschalt+"}, {"Ins", "Einfg"}, {"Del", "Entf"}, {"Backspace", "Rücktaste"}};
      // All pairs are tried, as one key can hold two of the names: "Ctrl+Ins" becomes "Strg+Ins"
      // and then "Strg+Einfg". Letters, function keys and "Alt+" match no pair and stay as they
      // are.
      for (const auto& [english, german] : names) {
        const size_t at = key.find(english);
        if (at != std::string::npos) key.replace(at, std::strlen(english), german);
      }
    }
    return kav::Utf8ToCp1252(key);
  }
  return {};
}

// Replaces the list by the file's entries. Blank and repeated paths are dropped and the rest move
// up, so an empty File1 followed by a path in File2 puts that path first. The numbers in the file
// are thus not kept as positions.
void RecentFileList::Read(const std::string& iniPath) {
  kav::IniFile ini(iniPath);
  ini.Load();
  files_.clear();
  for (int i = 1; i <= kRecentFileCount; ++i) {
    const std::string path = ini.GetString(kRecentFileSection, "File" + std::to_string(i), "");
    if (!path.empty() && std::find(files_.begin(), files_.end(), path) == files_.end()) files_.push_back(path);
  }
}

// Loads before it changes anything, so that Save works on the existing settings and not on an
// empty set. Keys beyond the end of the list are removed; otherwise a path taken out of a
// shortened list would return with the next Read.
bool RecentFileList::Write(const std::string& iniPath) const {
  kav::IniFile ini(iniPath);
  ini.Load();
  for (int i = 1; i <= kRecentFileCount; ++i) {
    const size_t index = static_cast<size_t>(i - 1);
    const std::string key = "File" + std::to_string(i);
    if (index < files_.size())
      ini.Set(kRecentFileSection, key, files_[index]);
    else
      ini.Remove(kRecentFileSection, key);
  }
  return ini.Save();
}

// Puts the path first. An earlier occurrence is removed beforehand, so opening a listed file again
// moves it up instead of doubling it, and the oldest entry drops out only when the list really
// grows past its limit.
void RecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  Remove(path);
  files_.insert(files_.begin(), path);
  if (files_.size() > static_cast<size_t>(kRecentFileCount)) files_.resize(kRecentFileCount);
}

// Compares byte for byte: the same path in another letter case is another entry. A path that is
// not listed changes nothing.
void RecentFileList::Remove(const std::string& path) { std::erase(files_, path); }

// Turns a command id back into a list position. The entries use kRecentFileCount consecutive ids
// from cmd::RecentFile on, so RecentFile + 2 gives 2; ids outside that block give -1.
int RecentFileList::IndexOf(int command) {
  const int index = command - cmd::RecentFile;
  return index >= 0 && index < kRecentFileCount ? index : -1;
}

std::string RecentFileList::MenuText(size_t index) const {
  if (index >= files_.size()) return {};
  // Long paths keep their first folder and the file name, as the entry must stay readable.
  constexpr size_t kLongPath = 60;
  std::string path = files_[index];
  if (path.size() > kLongPath) {
    const size_t name = path.find_last_of('/');
    // A leading '/' is skipped, or the first folder would be empty. A long "/data/a/b/report.xml"
    // is shown as "/data/.../report.xml". When no folder lies between the first and the last
    // separator, nothing can be left out and the path stays whole, however long it is.
    const size_t first = path.find('/', path[0] == '/' ? 1 : 0);
    if (name != std::string::npos && first != std::string::npos && first < name)
      path = path.substr(0, first + 1) + "..." + path.substr(name);
  }
  std::string text;
  for (char c : path) {
    if (c == '&') text += '&';  // shown as it is, not as a mnemonic
    text += c;
  }
  // The number counts from 1 and is the mnemonic: index 0 gives "&1 " and the path. The path's own
  // ampersands were doubled above, so they cannot compete with it.
  return "&" + std::to_string(index + 1) + " " + text;
}

const std::vector<int>& StatusPanes() {
  static const std::vector<int> panes = {0, kProgressPaneId, kCounterPaneId, kClockPaneId, kYieldPaneId};
  return panes;
}

// Collects what the menu, the toolbar and the keys can trigger. The set merges ids that occur in
// more than one of them and puts the result in ascending order.
std::vector<int> AllCommandIds(bool sequenceMenu) {
  std::set<int> ids;
  for (const MenuNode& node : MenuLayout(sequenceMenu))
    if (node.kind == MenuNode::Command) ids.insert(node.id);
  for (int id : ToolbarLayout())
    if (id != 0) ids.insert(id);
  for (const Accelerator& a : AcceleratorTable()) ids.insert(a.id);
  // The menu layout holds a single entry for recent files, so the ids of the further ones come
  // from here.
  for (int i = 0; i < kRecentFileCount; ++i) ids.insert(RecentFileList::CommandOf(i));
  return std::vector<int>(ids.begin(), ids.end());
}

// A command missing here runs through RunBehindPassword without any question, so a new protected
// command must be added to this list.
bool CommandNeedsPassword(int id) {
  using namespace kav::app;
  switch (id) {
    case ID_REMOTE_PORT:
    case ID_PASSWORD_SETTING:
    case ID_AUX_RS232_PORT:
    case ID_AUX_GPIB_PORT1:
    case ID_AUX_GPIB_PORT2:
    case ID_CONFIGURE_TESTS:
    case ID_CONFIGURE_FILE_EXPORT:
    case ID_PF_INDICATION:
    case ID_DIRECTORIES:
    case ID_BARCODE_READER:
    case ID_SOFTKEY:
    case ID_SEQUENCE_LISTBOX:
      return true;
    default:
      // GPIB ports 3 to 10 have consecutive ids, 32833 to 32840 in the menu, and are covered by a
      // range. Ports 1 and 2, 32791 and 32793 there, lie apart and need their own cases.
      return id >= ID_AUX_GPIB_PORT3 && id <= ID_AUX_GPIB_PORT10;
  }
}

// False means that the password check refused and run was not called. True means that run was
// called; it says nothing about what the command achieved.
bool RunBehindPassword(CKavroApp& app, int id, const std::function<void()>& run) {
  if (!CommandNeedsPassword(id)) {
    run();
    return true;
  }
  if (!app.CheckPassword()) return false;
  // Passed for this command only: its own check inside does not ask again. passwordEntered
  // stays as the check left it, so "Keep Password Protected" never unlocks the program, not
  // even while the command's dialog is open.
  struct PassedForCommand {
    // exchange returns the earlier value, so set is true only for the guard that raised the flag.
    // A protected command started from inside another one finds the flag raised and leaves the
    // clearing to the outer guard.
    explicit PassedForCommand(CKavroApp& a) : app(a), set(!a.passwordPassedForCommand.exchange(true)) {}
    // Runs on each way out of the function, also when run throws, so the pass cannot outlast its
    // command.
    ~PassedForCommand() {
      if (set) app.passwordPassedForCommand = false;
    }
    PassedForCommand(const PassedForCommand&) = delete;
    PassedForCommand& operator=(const PassedForCommand&) = delete;
    CKavroApp& app;
    const bool set;
  } passed(app);
  run();
  return true;
}

}  // namespace kav::ui
