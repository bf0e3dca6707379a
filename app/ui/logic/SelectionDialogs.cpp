// The sequence selection, shortcut, barcode reader and softkey dialogs, Shortcut.ini and Sequence.ini, and the dialogs Start asks.
#include "kav/ui/SelectionDialogs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <utility>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Text.h"
#include "kav/Messages.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"

namespace kav::ui {

using kav::dlg::Choice;
using kav::dlg::Control;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using kav::dlg::FieldType;
using namespace selectiondlg;

namespace {

// Texts of the program's table.
enum : int {
  IDS_LISTBOX_CAPTION = 32600,
  IDS_SHOWS_FILE_NAMES = 32601,
  IDS_USES_LISTBOX_INI = 32602,
  IDS_SECTION = 32603,
  IDS_INPUT_TITLE = 32604,
  IDS_FONT_SIZE = 32605,
  IDS_FONT_NORMAL = 32606,
  IDS_FONT_MEDIUM = 32607,
  IDS_FONT_BIG = 32608,
  IDS_WAITS_FOR_INPUT = 32609,
  IDS_SHORTCUT_GROUP = 32610,
  IDS_UPDATE = 32612,
  IDS_SCANNER_CAPTION = 32615,
  IDS_STRING_IS_SEQUENCE = 32616,
  IDS_SEQUENCE_IN_STRING = 32617,
  IDS_SEQUENCE_FROM_INI = 32618,
  IDS_STRING_IS_SHORTCUT = 32619,
  IDS_SHORTCUT_IN_STRING = 32620,
  IDS_START_POSITION = 32621,
  IDS_CHARACTER_COUNT = 32622,
  IDS_WAITS_FOR_BARCODE = 32623,
  IDS_SCANNER_CODE = 32625,
  IDS_NO_SEQUENCE_FOUND = 32627,
  IDS_SCANNED_CODE = 32628,
  IDS_EXISTING_SEQUENCES = 32629,
  IDS_ACCEPT = 32630,
  IDS_SOFTKEY_CAPTION = 32632,
  IDS_SOFTKEY_PRESSED = 32633,
  IDS_SOFTKEY_RELEASED = 32634,
  IDS_SOFTKEY_NONE = 32635,  // … IDS_SOFTKEY_NONE + 6 for the section switch
  IDS_ADMINISTRATOR_CAPTION = 32643,
  IDS_NO_DATABASE_ENTRY = 32644,
  IDS_PROCEED_AS_ADMINISTRATOR = 32645,
  IDS_STOP_THE_TESTS = 32646,
  IDS_SHORTCUT_SELECTION = 32648,
  IDS_KEY_NOT_STORABLE = 32660,
  IDS_NAME_LEAVES_FOLDER = 32661,
  IDS_SEQUENCE_NAME_OUTSIDE = 32663,
  IDS_FILE_NOT_WRITTEN = 32662,
};

// LoadScannerConfig and StoreScannerConfig both mask with this set. Storing replaces the whole
// barcodeOptions field, so a bit outside the set is dropped from the record on OK. A new barcode
// option must be added here as well as to the dialog.
constexpr int32_t kBarcodeBits =
    BarcodeScanAtStart | BarcodeSequenceInString | BarcodeSequenceFromIni | BarcodeStringIsShortcut | BarcodeShortcutInString;
// The settings keep these numbers as 16-bit unsigned values: anything else would come back changed.
constexpr double kNumberMax = 65535;
// Upper case on purpose: SelectFileEntries takes this text out of names it has already
// upper-cased, where a lower-case form would not match.
constexpr const char* kSequenceExtension = ".SEQ";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns an owned string, so the result may outlive a temporary argument such as the text just
// fetched from a dialog field.
std::string TrimBlanks(const std::string& text) { return std::string(kav::TrimBlanks(text)); }


void ShowMessage(const std::string& text) { kav::MessageBox(text, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION); }

// Why a whole-number edit of 0 to kNumberMax refuses its text, in the class library's words;
// empty when it takes it (the dialog model's rules for an unsigned edit).
std::string WholeNumberError(const std::string& text) {
  // Going through c_str() cuts the text at its first NUL, so digits behind one are not looked at.
  const std::string s = TrimBlanks(std::string(text.c_str()));
  if (!s.empty() && s[0] == '-') return kav::dlg::MsgEnterPositiveInteger();
  // One leading plus sign is skipped. An empty text and a lone "+" both leave i at the end of the
  // string and are refused as no integer.
  size_t i = s.empty() || s[0] != '+' ? 0 : 1;
  if (i == s.size()) return kav::dlg::MsgEnterInteger();
  double value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return kav::dlg::MsgEnterInteger();
    // The cap keeps the value finite however many digits are typed, and 1e18 still lies far above
    // kNumberMax. "65535" passes, "70000" reaches the range message, and so does a string of 400
    // nines.
    value = std::min(value * 10 + (s[i] - '0'), 1e18);
  }
  if (value > kNumberMax) return kav::dlg::MsgIntegerRange(0, kNumberMax);
  return std::string();
}

// Counts bytes up to the first NUL. maxChars excludes the terminator, so a caller that starts from
// a buffer size passes that size less one.
std::string LengthError(const std::string& text, int maxChars) {
  return std::strlen(text.c_str()) > static_cast<size_t>(maxChars) ? kav::dlg::MsgMaxChars(maxChars) : std::string();
}

// Sorted as a sorted list box shows its lines: without regard to letter case.
void SortLines(StringList& lines) {
  // Lines that differ only in case compare as equal, and the stable sort leaves them in the order
  // they came in.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const std::string& a, const std::string& b) { return UpperCase1252(a) < UpperCase1252(b); });
}

// Each choice carries its own index as its value, so the number a dialog stores is a position in
// exactly this list. A caller must look the result up in the same list in the same order, not in
// an earlier or unsorted copy.
std::vector<Choice> ChoicesOf(const StringList& lines) {
  std::vector<Choice> choices;
  choices.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) choices.push_back({0, lines[i], static_cast<int32_t>(i)});
  return choices;
}

void SetOption(std::atomic<int32_t>& options, int32_t bit, bool on) {
  int32_t current = options.load();
  // A failed exchange reloads current, and the new value is worked out again from it. That way a
  // change another thread makes to a different bit in the meantime is kept, which a plain load
  // followed by a store could overwrite.
  while (!options.compare_exchange_weak(current, on ? (current | bit) : (current & ~bit))) {
  }
}

}  // namespace

// =============================================================================================
// Names stored in the two files

bool IsStorableKey(const std::string& key) {
  // The key is judged without its outer blanks, the form in which the two write functions store
  // it. The explicit length 7 puts the NUL into the refused set; without it the literal would end
  // before that character. An equals sign inside a key would end it early on reading, and a line
  // break would split the entry in two.
  const std::string k = TrimBlanks(key);
  // A leading '#' makes the line a comment to the profile reader.
  return !k.empty() && k.find_first_of(std::string("=[];\r\n\0", 7)) == std::string::npos && k[0] != '#';
}

// The cast matters where char is signed: a letter from 0x80 upwards would otherwise be negative
// and count as a control character. An empty name passes this function, so callers that need a
// name test for that themselves.
bool IsPlainSequenceName(const std::string& name) {
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) return false;
  // A folder inside the sequence folder is fine ("GSM\ABC"); a name that starts at the root
  // or climbs out through ".." is not.
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  // Walks the name piece by piece between slashes of either kind and refuses it when a whole piece
  // equals "..". "GSM\ABC" gives "GSM" and "ABC" and passes; "GSM\..\X" fails at its second piece,
  // although it would end up inside the folder again; "A..B" passes because the dots are only part
  // of a piece.
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string SequenceNameLeavesFolderMessage(const std::string& name) {
  return kav::Format(kav::app::AppString(IDS_SEQUENCE_NAME_OUTSIDE).c_str(), name.c_str());
}

// Only reports the refusal, in the trace and in a message box. Nothing is returned, so the caller
// has to stop using the name itself.
void RefuseSequenceNameOutside(const std::string& name) {
  kav::Trace("Kavro: the sequence name '%s' leaves the sequence folder\n", name.c_str());
  kav::MessageBox(SequenceNameLeavesFolderMessage(name), "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
}

// An empty or refused name gives an empty path without touching the disk. For an accepted one the
// extension is appended before the search, so "GSM\ABC" is looked for as "GSM\ABC.SEQ" below dir.
std::string SequenceFileOf(const std::string& dir, const std::string& name) {
  if (name.empty() || !IsPlainSequenceName(name)) return std::string();
  return FindFileNoCase(dir, name + kSequenceExtension);
}

std::string IniWriteMessage(IniWrite result, const std::string& path) {
  // An empty text stands for success. Failed leaves the switch and gets the message that names the
  // path, as would a value that matches no case.
  switch (result) {
    case IniWrite::Written: return std::string();
    case IniWrite::BadKey: return kav::app::AppString(IDS_KEY_NOT_STORABLE);
    case IniWrite::BadName: return kav::app::AppString(IDS_NAME_LEAVES_FOLDER);
    case IniWrite::Failed: break;
  }
  return kav::Format(kav::app::AppString(IDS_FILE_NOT_WRITTEN).c_str(), path.c_str());
}

// =============================================================================================
// Shortcut.ini

std::string ShortcutIniPathOf(const ConfigRecord& config) { return ShortcutIniPath(kav::app::SequenceDirectory(config)); }

// Returns the keys in file order with duplicates kept, so an index into the result matches a line
// of the list box. A file that cannot be read gives an empty list, the same as a missing section.
StringList ReadShortcutSection(const std::string& iniPath, int section) {
  StringList shortcuts;
  std::string text;
  if (!kav::ReadFile(iniPath, text)) return shortcuts;
  // A UTF-8 byte order mark would stay glued to the first line; a section header there would then
  // not begin with '[' and its entries would be passed over.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  const std::string wanted = PhoneListSectionName(section);
  bool inSection = false;
  bool found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack a line break. It then reaches to the end of the text, and setting pos
    // one past that ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // Once the wanted section has been found, the next header of whatever name ends the reading.
      // A second section with the same name is therefore not merged in.
      if (found) break;  // the first section of that name is the one read
      const size_t close = line.find(']');
      // The name is what stands between the brackets, without outer blanks: for "[ A ]" close is
      // 4, the three characters from index 1 are " A ", and "A" is compared. A header without its
      // closing bracket uses the rest of the line.
      const std::string name = TrimBlanks(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = UpperCase1252(name) == UpperCase1252(wanted);
      found = inSection;
      continue;
    }
    if (!inSection) continue;
    const size_t equals = line.find('=');
    // Only the key is kept here; OnShortcutSelected fetches the sequence later. "ABC = T1" gives
    // "ABC" after the blank before the equals sign is dropped. A line without an equals sign still
    // adds an empty entry, which takes up a line in the list and which OnUpdate declines to write.
    std::string shortcut = equals == std::string::npos ? std::string() : line.substr(0, equals);
    while (!shortcut.empty() && IsBlank(shortcut.back())) shortcut.pop_back();
    shortcuts.push_back(std::move(shortcut));
  }
  return shortcuts;
}

IniWrite WriteShortcut(const std::string& iniPath, int section, const std::string& key, const std::string& sequence) {
  // Both checks come before the write, so a refused key or name leaves the file untouched and the
  // result says which of the two was at fault.
  const std::string shortcut = TrimBlanks(key);
  if (!IsStorableKey(shortcut)) return IniWrite::BadKey;
  if (!IsPlainSequenceName(sequence)) return IniWrite::BadName;
  // A sequence beyond the limit is cut and still counts as written, unlike in
  // WriteSequenceForCode, which refuses it. An empty sequence is accepted here too.
  const std::string value = sequence.substr(0, kShortcutSequenceChars);
  if (!kav::WritePrivateProfileString(PhoneListSectionName(section).c_str(), shortcut.c_str(), value.c_str(),
                                      iniPath.c_str())) {
    kav::Trace("Kavro: %s cannot be written\n", iniPath.c_str());
    return IniWrite::Failed;
  }
  return IniWrite::Written;
}

// =============================================================================================
// Sequence.ini

std::string ReadSequenceForCode(const ConfigRecord& config, const std::string& key) {
  // The name comes from a file that can be edited by hand, so it is checked again on reading and
  // not just when it is written. A refused name comes back as an empty string, which the caller
  // cannot tell from an empty name returned by the lookup; only the trace shows the difference.
  const std::string name = kav::app::LookUpSequence(config, TrimBlanks(key));
  if (!IsPlainSequenceName(name)) {
    kav::Trace("Kavro: Sequence.ini names '%s', which lies outside the sequence folder; ignored\n", name.c_str());
    return std::string();
  }
  return name;
}

IniWrite WriteSequenceForCode(const ConfigRecord& config, const std::string& key, const std::string& sequence) {
  // The trimmed code is both checked and stored, and ReadSequenceForCode trims its key as well, so
  // blanks around a scanned code do not matter on either side.
  const std::string code = TrimBlanks(key);
  if (!IsStorableKey(code)) return IniWrite::BadKey;
  // A longer name would be read back cut, naming another file.
  if (sequence.empty() || sequence.size() > static_cast<size_t>(kCodeSequenceChars) || !IsPlainSequenceName(sequence))
    return IniWrite::BadName;
  return kav::app::AssignSequence(config, code, sequence) ? IniWrite::Written : IniWrite::Failed;
}

// =============================================================================================
// File lists

StringList SelectFileEntries(const SelectFileRequest& request) {
  StringList entries;
  // The extension in the request comes without its dot: "seq" becomes ".SEQ". With no extension
  // the suffix stays empty, and the filter below then takes just the files whose names contain no
  // dot.
  const std::string suffix = request.extension.empty() ? std::string() : "." + UpperCase1252(request.extension);
  std::error_code error;
  // An empty directory means the current one. The error code overload does not throw for a folder
  // that cannot be opened; error is set, the loop is not entered, and the list is empty.
  std::filesystem::directory_iterator it(request.directory.empty() ? std::string(".") : request.directory, error);
  // An error while stepping on also ends the loop, and the names gathered up to then are still
  // returned.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code kind;
    // A separate error code is used so that one entry whose type cannot be read is skipped without
    // ending the whole listing.
    if (!it->is_regular_file(kind)) continue;
    const std::string name = it->path().filename().string();
    const std::string upper = UpperCase1252(name);
    // A name must be longer than the suffix, so a file called just ".SEQ" is left out. For
    // "abc.seq" the upper-case form has 7 characters and the 4 from index 3 are compared with
    // ".SEQ".
    if (suffix.empty() ? name.find('.') != std::string::npos
                       : upper.size() <= suffix.size() || upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    if (!request.excludePrefix.empty() && StartsWithNoCase(name, request.excludePrefix)) continue;
    // Entries are upper case whatever the file's own spelling, so "abc.seq" is listed as "ABC".
    // Opening such a file later needs a search that ignores case, as SequenceFileOf does.
    entries.push_back(request.keepExtension ? upper : RemoveAll(upper, kSequenceExtension));
  }
  // Sorting has to come first, because std::unique drops only equal neighbours.
  SortLines(entries);
  // Names that differ only in letter case show as one line.
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

namespace {
// The value block the choice dialogs exchange: an index into the list given to ChoicesOf, with -1
// for no line chosen.
struct ChoiceBlock {
  int32_t selected = -1;
};
}  // namespace

// On false, selected keeps the value it had. The entries are read once, before the dialog opens,
// so the index stays right even if the folder changes while it is showing.
bool RunSelectFileDialog(const SelectFileRequest& request, std::string& selected) {
  const StringList entries = SelectFileEntries(request);
  DialogModel m(KavThisModule(), IDD_SELECT_FILE, 0);
  m.List(IDC_FILE_LIST, offsetof(ChoiceBlock, selected), FieldType::Int32, ChoicesOf(entries));
  // Without a line "OK" ends the dialog as cancelled.
  m.Button(IDC_FILE_OK, 0, 0, "OK").onClick = [](DialogSession& s) {
    if (s.GetSelection(IDC_FILE_LIST) >= 0) {
      s.Ok();
    } else {
      s.End(kav::IDCANCEL);
    }
  };
  m.Button(kav::IDCANCEL, 0, kav::IDCANCEL);
  ChoiceBlock block;
  if (kav::dlg::RunDialog(m, &block, sizeof block) != kav::IDOK) return false;
  // Checked even after OK, because -1 turned into size_t would become a huge index.
  if (block.selected < 0 || static_cast<size_t>(block.selected) >= entries.size()) return false;
  selected = entries[static_cast<size_t>(block.selected)];
  return true;
}

// =============================================================================================
// Dialogs of the selection at Start

namespace {
// As large as the scanned code field of the settings record, so the edit takes no more than that
// field can hold.
struct ScannerInputBlock {
  char code[ConfigRecord::ScannedCodeSize] = {};
};
}  // namespace

bool RunScannerInputDialog(const std::string& title, std::string& code) {
  // The caption comes from the text table only when the caller gives no title; otherwise the id is
  // 0 and the title itself is passed.
  DialogModel m(KavThisModule(), IDD_SCANNER_INPUT, title.empty() ? IDS_SCANNER_CODE : 0, title);
  m.Text(IDC_SCANNED_TEXT, offsetof(ScannerInputBlock, code), sizeof ScannerInputBlock::code);
  m.Button(kav::IDOK, 0, kav::IDOK);
  ScannerInputBlock block;
  if (kav::dlg::RunDialog(m, &block, sizeof block) != kav::IDOK) return false;
  code = FieldText(block.code, sizeof block.code);
  return true;
}

bool RunNonIniSequenceDialog(const std::string& dir, const std::string& code, int section, std::string& sequence) {
  const StringList entries = SelectFileEntries({dir, "SEQ", false, std::string()});
  // Code and section are shown for information only; this predicate keeps both fields disabled
  // throughout.
  const auto never = [](const DialogSession&) { return false; };
  DialogModel m(KavThisModule(), IDD_NO_SEQUENCE, IDS_NO_SEQUENCE_FOUND);
  m.Label(-1, IDS_SCANNED_CODE);
  m.Derived(IDC_SCANNED_CODE, [code](const DialogSession&) { return code; }).enabled = never;
  m.Label(-1, IDS_SECTION);
  m.Derived(IDC_SECTION, [section](const DialogSession&) { return kav::Format("%i", section); }).enabled = never;
  m.Label(-1, IDS_EXISTING_SEQUENCES);
  // The combo stores an index into entries, not the name, so entries must stay unchanged until the
  // index is looked up after the dialog.
  m.Combo(IDC_EXISTING_SEQUENCES, offsetof(ChoiceBlock, selected), FieldType::Int32, ChoicesOf(entries));
  // Nothing to assign without a chosen sequence.
  m.Button(IDC_ACCEPT, IDS_ACCEPT, kav::IDOK).enabled = [](const DialogSession& s) {
    return s.GetSelection(IDC_EXISTING_SEQUENCES) >= 0;
  };
  m.Button(kav::IDCANCEL, 0, kav::IDCANCEL);
  ChoiceBlock block;
  if (kav::dlg::RunDialog(m, &block, sizeof block) != kav::IDOK) return false;
  if (block.selected < 0 || static_cast<size_t>(block.selected) >= entries.size()) return false;
  sequence = entries[static_cast<size_t>(block.selected)];
  return true;
}

bool RunAdministratorQuestion() {
  DialogModel m(KavThisModule(), IDD_ADMINISTRATOR, IDS_ADMINISTRATOR_CAPTION);
  m.Picture(-1, kav::app::kStandardPicture);
  m.Label(-1, IDS_NO_DATABASE_ENTRY);
  m.Button(kav::IDOK, IDS_PROCEED_AS_ADMINISTRATOR, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_STOP_THE_TESTS, kav::IDCANCEL);
  // No control is bound to a value, so the dialog runs without a block. Every result other than
  // IDOK counts as a wish to stop.
  return kav::dlg::RunDialog(m, nullptr, 0) == kav::IDOK;
}

bool RunShortcutChoiceDialog(const StringList& entries, int selected, const std::string& title, std::string& chosen) {
  StringList lines = entries;
  SortLines(lines);
  ChoiceBlock block;
  // The caller's index refers to the unsorted entries, so it is carried over by text. With entries
  // "b", "A" and selected 0, the sorted lines are "A", "b" and the preselected line becomes 1.
  // Among identical texts the first is taken, and an index out of range preselects nothing.
  if (selected >= 0 && static_cast<size_t>(selected) < entries.size()) {
    const auto at = std::find(lines.begin(), lines.end(), entries[static_cast<size_t>(selected)]);
    block.selected = static_cast<int32_t>(at - lines.begin());
  }
  DialogModel m(KavThisModule(), IDD_SHORTCUT_INPUT, title.empty() ? IDS_SHORTCUT_SELECTION : 0, title);
  m.List(IDC_SHORTCUT_CHOICES, offsetof(ChoiceBlock, selected), FieldType::Int32, ChoicesOf(lines));
  m.Button(IDC_SHORTCUT_OK, 0, kav::IDOK, "OK");
  if (kav::dlg::RunDialog(m, &block, sizeof block) != kav::IDOK) return false;
  // OK without a line still returns true, with chosen emptied, so the caller has to allow for an
  // empty shortcut. RunSelectFileDialog treats the same case as cancelled.
  chosen = block.selected >= 0 && static_cast<size_t>(block.selected) < lines.size() ? lines[static_cast<size_t>(block.selected)]
                                                                                     : std::string();
  return true;
}

bool DialogCommandUi::AskScannedCode(const std::string& title, std::string& code) {
  return RunScannerInputDialog(title, code);
}

// A dialog function that has been set takes the place of the built-in question.
bool DialogCommandUi::AskProceedAsAdministrator() {
  return administratorDialog_ ? administratorDialog_() : RunAdministratorQuestion();
}

bool DialogCommandUi::AskSequenceForCode(const std::string& sequenceDir, const std::string& key, int section,
                                         std::string& sequence) {
  return RunNonIniSequenceDialog(sequenceDir, key, section, sequence);
}

bool DialogCommandUi::AskShortcut(const std::string& databaseDir, const kav::StringList& entries, int selected,
                                  const std::string& title, int fontSize, std::string& chosen) {
  // databaseDir and fontSize reach only a replacement dialog; the built-in one does without them.
  if (shortcutDialog_) return shortcutDialog_(databaseDir, entries, selected, title, fontSize, chosen);
  return RunShortcutChoiceDialog(entries, selected, title, chosen);
}

// =============================================================================================
// Barcode reader settings (dialog 9006)

ScannerConfigValues LoadScannerConfig(const ConfigRecord& config) {
  ScannerConfigValues v;
  v.options = config.barcodeOptions & kBarcodeBits;
  // This flag has no field of its own in the record. It is the opposite of the shortcut bit and
  // exists for the first check box, which is why StoreScannerConfig does not write it back.
  v.stringIsSequence = (v.options & BarcodeStringIsShortcut) == 0 ? 1 : 0;
  v.section = config.phoneListSection;
  v.start = config.barcodeStart;
  v.length = config.barcodeLength;
  kav::CopyText(v.title, sizeof v.title, FieldText(config.dialogTitle, sizeof config.dialogTitle).c_str());
  return v;
}

bool StoreScannerConfig(const ScannerConfigValues& values, ConfigRecord& config) {
  config.barcodeOptions = values.options & kBarcodeBits;
  config.barcodeStart = values.start;
  config.barcodeLength = values.length;
  config.phoneListSection = values.section;
  kav::CopyText(config.dialogTitle, sizeof config.dialogTitle, FieldText(values.title, sizeof values.title).c_str());
  // The result tells ScannerConfigCommand whether to have the sequence list refilled. Only
  // shortcut reading forces dropdownMode to 1, the choice the list box dialog labels
  // IDS_USES_LISTBOX_INI; otherwise the mode is left as it was.
  if ((values.options & BarcodeStringIsShortcut) == 0) return false;
  config.dropdownMode = 1;
  return true;
}

DialogModel ScannerConfigModel() {
  using V = ScannerConfigValues;
  // These two opposite conditions enable the options that belong to the chosen way of reading. A
  // disabled option is not cleared by this model, so its bit can still be set in the stored value.
  const auto shortcut = [](const DialogSession& s) { return s.GetCheck(IDC_STRING_IS_SHORTCUT); };
  const auto notShortcut = [](const DialogSession& s) { return !s.GetCheck(IDC_STRING_IS_SHORTCUT); };
  DialogModel m(KavThisModule(), IDD_SCANNER_CONFIG, IDS_SCANNER_CAPTION);
  // The two ways of reading the string exclude each other: each click sets the other one.
  m.Check(IDC_STRING_IS_SEQUENCE, IDS_STRING_IS_SEQUENCE, offsetof(V, stringIsSequence), FieldType::UInt8).onClick =
      [](DialogSession& s) { s.SetCheck(IDC_STRING_IS_SHORTCUT, !s.GetCheck(IDC_STRING_IS_SEQUENCE)); };
  // The Bit controls share the one options field, each bound to its own bit, so a new one needs a
  // bit that no other control uses.
  m.Bit(IDC_SEQUENCE_IN_STRING, IDS_SEQUENCE_IN_STRING, offsetof(V, options), FieldType::Int32, BarcodeSequenceInString)
      .enabled = notShortcut;
  m.Bit(IDC_SEQUENCE_FROM_INI, IDS_SEQUENCE_FROM_INI, offsetof(V, options), FieldType::Int32, BarcodeSequenceFromIni)
      .enabled = notShortcut;
  m.Label(-1, IDS_SECTION);
  // Bound to the same record field, phoneListSection, as the section in the list box dialog, so a
  // change stored by either shows up in the other.
  m.UInt(IDC_SECTION, offsetof(V, section), FieldType::Int32, 0, kNumberMax);
  m.Bit(IDC_STRING_IS_SHORTCUT, IDS_STRING_IS_SHORTCUT, offsetof(V, options), FieldType::Int32, BarcodeStringIsShortcut)
      .onClick = [](DialogSession& s) { s.SetCheck(IDC_STRING_IS_SEQUENCE, !s.GetCheck(IDC_STRING_IS_SHORTCUT)); };
  m.Bit(IDC_SHORTCUT_IN_STRING, IDS_SHORTCUT_IN_STRING, offsetof(V, options), FieldType::Int32, BarcodeShortcutInString)
      .enabled = shortcut;
  m.Label(-1, IDS_START_POSITION);
  m.UInt(IDC_START_POSITION, offsetof(V, start), FieldType::Int32, 0, kNumberMax);
  m.Label(-1, IDS_CHARACTER_COUNT);
  m.UInt(IDC_CHARACTER_COUNT, offsetof(V, length), FieldType::Int32, 0, kNumberMax);
  m.Bit(IDC_WAIT_FOR_BARCODE, IDS_WAITS_FOR_BARCODE, offsetof(V, options), FieldType::Int32, BarcodeScanAtStart);
  m.Group(-1, IDS_INPUT_TITLE);
  m.Text(IDC_INPUT_TITLE, offsetof(V, title), sizeof V::title);
  m.OkCancel();
  // The shortcut bit decides at the start, so the pair of check boxes opens as opposites, the
  // state each later click keeps up.
  m.onInit = [](DialogSession& s) { s.SetCheck(IDC_STRING_IS_SEQUENCE, !s.GetCheck(IDC_STRING_IS_SHORTCUT)); };
  return m;
}

// =============================================================================================
// Softkey (dialog 9012)

SoftkeyValues LoadSoftkey(const ConfigRecord& config) {
  SoftkeyValues v;
  kav::CopyText(v.pressed, sizeof v.pressed, FieldText(config.softkeyPressedText, sizeof config.softkeyPressedText).c_str());
  kav::CopyText(v.released, sizeof v.released,
                FieldText(config.softkeyReleasedText, sizeof config.softkeyReleasedText).c_str());
  v.option = config.softkeyOption;
  return v;
}

// Texts and option are copied back together after OK; until then the dialog works on its own
// SoftkeyValues and the record stays as it was.
void StoreSoftkey(const SoftkeyValues& values, ConfigRecord& config) {
  kav::CopyText(config.softkeyPressedText, sizeof config.softkeyPressedText,
                FieldText(values.pressed, sizeof values.pressed).c_str());
  kav::CopyText(config.softkeyReleasedText, sizeof config.softkeyReleasedText,
                FieldText(values.released, sizeof values.released).c_str());
  config.softkeyOption = values.option;
}

DialogModel SoftkeyModel() {
  using V = SoftkeyValues;
  DialogModel m(KavThisModule(), IDD_SOFTKEY, IDS_SOFTKEY_CAPTION);
  m.Label(-1, IDS_SOFTKEY_PRESSED);
  m.Text(IDC_SOFTKEY_PRESSED, offsetof(V, pressed), sizeof V::pressed);
  m.Label(-1, IDS_SOFTKEY_RELEASED);
  m.Text(IDC_SOFTKEY_RELEASED, offsetof(V, released), sizeof V::released);
  std::vector<Choice> options;
  // The label ids must be consecutive in the text table, because the id is computed from the
  // option: option 3 gets 32635 + 3 = 32638. The stored number is the option, not the id.
  for (int32_t option = 0; option <= 6; ++option) options.push_back({IDS_SOFTKEY_NONE + option, std::string(), option});
  m.Radio(IDC_SOFTKEY_OPTION, offsetof(V, option), FieldType::Int32, std::move(options));
  m.OkCancel();
  return m;
}

// =============================================================================================
// Sequence list and shortcuts (dialog 9018)

ListBoxConfigDialog::ListBoxConfigDialog(const ConfigRecord& config, std::string iniPath)
    : iniPath_(std::move(iniPath)),
      sequenceDir_(kav::app::SequenceDirectory(config)),
      model_(KavThisModule(), IDD_LISTBOX_CONFIG, IDS_LISTBOX_CAPTION) {
  using V = ListBoxConfigValues;
  // The fields start from the record, but the dialog works on this copy. Cancelling therefore
  // leaves the record alone, and Store is the one step that writes to it.
  values.mode = config.dropdownMode;
  values.section = config.phoneListSection;
  kav::CopyText(values.title, sizeof values.title, FieldText(config.dialogTitle2, sizeof config.dialogTitle2).c_str());
  values.fontSize = config.dialogFontSize;
  values.waitForInput = (config.options.load() & OptionSelectionAtStart) != 0 ? 1 : 0;

  // The shortcut list and its sequence field are enabled only while the second list mode is
  // picked; the condition reads the radio buttons and not the stored mode.
  const auto listMode = [](const DialogSession& s) { return s.GetSelection(IDC_LIST_MODE) == 1; };
  DialogModel& m = model_;
  m.Radio(IDC_LIST_MODE, offsetof(V, mode), FieldType::Int32,
          {{IDS_SHOWS_FILE_NAMES, {}, 0}, {IDS_USES_LISTBOX_INI, {}, 1}});
  m.Label(-1, IDS_SECTION);
  // This handler and those below hold this, so the dialog object must stay alive, and at the same
  // address, for as long as its model is in use.
  m.UInt(IDC_SECTION, offsetof(V, section), FieldType::Int32, 0, kNumberMax).onChange = [this](DialogSession& s) {
    OnSectionChange(s);
  };
  m.Label(-1, IDS_FONT_SIZE);
  m.Radio(IDC_FONT_SIZE, offsetof(V, fontSize), FieldType::Int32,
          {{IDS_FONT_NORMAL, {}, 0}, {IDS_FONT_MEDIUM, {}, 1}, {IDS_FONT_BIG, {}, 2}});
  m.Check(IDC_WAIT_FOR_INPUT, IDS_WAITS_FOR_INPUT, offsetof(V, waitForInput), FieldType::UInt8);
  m.Group(-1, IDS_INPUT_TITLE);
  m.Text(IDC_INPUT_TITLE, offsetof(V, title), sizeof V::title);
  m.Group(-1, IDS_SHORTCUT_GROUP);
  Control& list = m.List(IDC_SHORTCUT_LIST, offsetof(V, selected), FieldType::Int32, {});
  list.enabled = listMode;
  list.onChange = [this](DialogSession& s) { OnShortcutSelected(s); };
  // The sequence field is bound to nothing: "Update..." cuts it to what the file keeps.
  m.Text(IDC_SHORTCUT_SEQUENCE, -1, 0).enabled = listMode;
  m.Button(IDC_PICK_SEQUENCE, 0, 0, "...").onClick = [this](DialogSession& s) { OnPickSequence(s); };
  m.Text(IDC_NEW_SHORTCUT, offsetof(V, newShortcut), sizeof V::newShortcut);
  m.Button(IDC_UPDATE_SHORTCUT, IDS_UPDATE, 0).onClick = [this](DialogSession& s) { OnUpdate(s); };
  m.Button(kav::IDOK, 0, kav::IDOK);

  // Must come after the list control has been added: ReadShortcuts looks it up in the model, and
  // without it the lines would be read but not shown.
  ReadShortcuts(values.section);
}

// Shortcuts are not part of this step; OnUpdate has already written them to the file. The new
// shortcut text and the selected line have no place in the record and are dropped.
void ListBoxConfigDialog::Store(ConfigRecord& config) const {
  config.dropdownMode = values.mode;
  config.phoneListSection = values.section;
  kav::CopyText(config.dialogTitle2, sizeof config.dialogTitle2, FieldText(values.title, sizeof values.title).c_str());
  config.dialogFontSize = values.fontSize;
  SetOption(config.options, OptionSelectionAtStart, values.waitForInput != 0);
}

void ListBoxConfigDialog::ReadShortcuts(int section) {
  shortcuts_ = ReadShortcutSection(iniPath_, section);
  // Remembers which section the lines came from, so that a later lookup uses that one even if the
  // section field has been edited since without a reload.
  listSection_ = section;
  // The model is this dialog's own; its list control shows the lines just read. The session
  // reads the choices from the model whenever it needs them.
  auto* list = const_cast<kav::dlg::Control*>(model_.Find(IDC_SHORTCUT_LIST));
  if (list != nullptr) list->choices = ChoicesOf(shortcuts_);
}

// The class library's exchange of the dialog's values before an action: a field it refuses is
// named in a message and nothing else happens.
bool ListBoxConfigDialog::TakeValues(DialogSession& s) const {
  // The first error found is the one shown, and the later fields are not checked then. Refresh
  // runs only when the three texts are acceptable, and callers read the section through
  // WorkingField right after it.
  std::string error = WholeNumberError(s.GetText(IDC_SECTION));
  if (error.empty()) error = LengthError(s.GetText(IDC_INPUT_TITLE), ConfigRecord::DialogTitleSize - 1);
  if (error.empty()) error = LengthError(s.GetText(IDC_NEW_SHORTCUT), kShortcutChars);
  if (!error.empty()) {
    ShowMessage(error);
    return false;
  }
  s.Refresh();
  return true;
}

void ListBoxConfigDialog::ShowNewList(DialogSession& s, int section) {
  // The old selection is an index into the previous lines, so it is cleared once the new ones are
  // in place. The callback is optional and runs last, when list and selection already agree.
  ReadShortcuts(section);
  s.Select(IDC_SHORTCUT_LIST, -1);
  if (shortcutsChanged) shortcutsChanged();
}

void ListBoxConfigDialog::OnSectionChange(DialogSession& s) {
  // The field is empty for a moment while a number is being retyped. Leaving quietly here avoids
  // an error message at that point, and the old list stays until there is a number.
  if (TrimBlanks(s.GetText(IDC_SECTION)).empty()) return;
  if (!TakeValues(s)) return;
  ShowNewList(s, s.WorkingField<int32_t>(offsetof(ListBoxConfigValues, section)));
}

void ListBoxConfigDialog::OnShortcutSelected(DialogSession& s) {
  const int line = s.GetSelection(IDC_SHORTCUT_LIST);
  // Guards against no selection and against an index that no longer fits the lines last read.
  if (line < 0 || static_cast<size_t>(line) >= shortcuts_.size()) return;
  s.SetText(IDC_SHORTCUT_SEQUENCE, ShortcutSequence(iniPath_, listSection_, shortcuts_[static_cast<size_t>(line)]));
}

void ListBoxConfigDialog::OnPickSequence(DialogSession& s) {
  std::string dir = sequenceDir_;
  // The main window may answer with the address of a folder name, which is copied into dir at
  // once, with 4096 as the limit. An answer of 0 keeps the folder taken from the settings when the
  // dialog was built.
  if (const kav::LRESULT answer = kav::SendToMainWindow(kav::UM_GET_SEQUENCE_DIR, 0, 0); answer != 0)
    dir = BoundedText(reinterpret_cast<const char*>(answer), 4096);
  std::string chosen;
  if (RunSelectFileDialog({dir, "SEQ", false, std::string()}, chosen)) s.SetText(IDC_SHORTCUT_SEQUENCE, chosen);
}

void ListBoxConfigDialog::OnUpdate(DialogSession& s) {
  if (!TakeValues(s)) return;
  std::string key = TrimBlanks(s.GetText(IDC_NEW_SHORTCUT));
  // With no new shortcut typed, the update applies to the selected line and gives that existing
  // key another sequence. If neither is there, or the line has no key, nothing is written and no
  // message appears.
  if (key.empty()) {
    const int line = s.GetSelection(IDC_SHORTCUT_LIST);
    if (line < 0 || static_cast<size_t>(line) >= shortcuts_.size()) return;
    key = shortcuts_[static_cast<size_t>(line)];
    if (key.empty()) return;
  }
  const std::string sequence = s.GetText(IDC_SHORTCUT_SEQUENCE).substr(0, kShortcutSequenceChars);
  // The entry goes into the section now in the field, and that section is shown afterwards. The
  // file is changed at once, so cancelling the dialog later does not undo it.
  const int section = s.WorkingField<int32_t>(offsetof(ListBoxConfigValues, section));
  const IniWrite result = WriteShortcut(iniPath_, section, key, sequence);
  if (result != IniWrite::Written) {
    ShowMessage(IniWriteMessage(result, iniPath_));
    return;
  }
  // Reached only after a successful write. When the write is refused, the typed shortcut stays in
  // its field and can be corrected.
  ShowNewList(s, section);
  s.SetText(IDC_NEW_SHORTCUT, std::string());
}

SelectionDialogUi::~SelectionDialogUi() = default;

int SelectionDialogUi::RunListBoxConfig(ListBoxConfigDialog& dialog) {
  // The model's offsets were taken from ListBoxConfigValues, so the block handed over must be the
  // dialog's own values; Store reads the result from there.
  return kav::dlg::RunDialog(dialog.Model(), &dialog.values, sizeof dialog.values);
}

// =============================================================================================
// The configuration commands

bool ListBoxConfigCommand(CKavroApp& app, SelectionDialogUi& ui) {
  if (!app.CheckPassword()) return false;
  ConfigRecord& config = *app.config;
  bool stored = false;
  {
    ListBoxConfigDialog dialog(config, ShortcutIniPathOf(config));
    // Any result other than IDOK skips Store, so the return value speaks of the settings record
    // and not of Shortcut.ini.
    if (ui.RunListBoxConfig(dialog) == kav::IDOK) {
      dialog.Store(config);
      stored = true;
    }
  }
  // Shortcut.ini may have changed even when the dialog was cancelled.
  kav::SendToMainWindow(kav::UM_FILL_SEQUENCE_LIST, 0, 0);
  return stored;
}

bool ScannerConfigCommand(CKavroApp& app) {
  if (!app.CheckPassword()) return false;
  ConfigRecord& config = *app.config;
  ScannerConfigValues values = LoadScannerConfig(config);
  const DialogModel model = ScannerConfigModel();
  if (kav::dlg::RunDialog(model, &values, sizeof values) != kav::IDOK) return false;
  // The record has been updated by the time the message is sent. The command returns true after
  // every OK, whether or not the list needed refilling.
  if (StoreScannerConfig(values, config)) kav::SendToMainWindow(kav::UM_FILL_SEQUENCE_LIST, 0, 0);
  return true;
}

bool SoftkeyCommand(CKavroApp& app) {
  if (!app.CheckPassword()) return false;
  ConfigRecord& config = *app.config;
  SoftkeyValues values = LoadSoftkey(config);
  const DialogModel model = SoftkeyModel();
  const bool stored = kav::dlg::RunDialog(model, &values, sizeof values) == kav::IDOK;
  if (stored) StoreSoftkey(values, config);
  // Sent after OK and cancel alike, but after the store, so the main window refreshes with the new
  // texts in the record. A failed password check returns earlier and sends nothing.
  kav::SendToMainWindow(kav::UM_SOFTKEY_REFRESH, 0, 0);
  return stored;
}

}  // namespace kav::ui
