// The rules behind the main window's user messages: arguments, sequence list texts, returned texts, pictures, clipboard copies.
#include "kav/ui/MessagesRules.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/app/ConfigRecord.h"

namespace kav::ui {

namespace {

// Works out what the main window does with its messages and returns the answers as plain values,
// leaving the windows to the caller. Names for the sequence list and the title of a chosen
// sequence go through the same steps, upper case and then no extension, so that an exact
// comparison finds one among the other. The caseless comparisons all rest on one Windows-1252
// table. Files are looked up on disk in any letter case, and the clipboard is reached through an
// interface. Lasting state is small: the returned texts, kept under a lock, and the yield counters
// in the configuration.
constexpr const char* kSequenceExtension = ".SEQ";
// PathSize counts the terminator too, so the characters themselves get one less.
constexpr size_t kPathChars = ConfigRecord::PathSize - 1;

// Done by hand so that the result does not depend on the process locale. Accented letters lie 0x20
// above their capitals, as ASCII letters do, except for the four cases in the switch. 0xF7 is the
// division sign, which the subtraction would turn into the multiplication sign. Bytes without a
// capital in the code page, such as 0xDF, stay.
unsigned char Upper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

// Orders by the upper-case byte values, not by dictionary rules: an umlaut such as 0xC4 sorts
// behind Z.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return Upper1252(static_cast<unsigned char>(x)) < Upper1252(static_cast<unsigned char>(y));
  });
}

}  // namespace

// ===== Returned texts

const char* ReturnedText::Hand(const std::string& text) {
  // The pointer leads into the stored copy and holds until the text is dropped, after kKept
  // further texts were added. Adding and dropping at the ends does not move the others. Handing
  // out the latest text again takes no new place, so repeated queries do not push older texts out.
  std::lock_guard<std::mutex> lock(mutex_);
  if (texts_.empty() || texts_.back() != text) {
    texts_.push_back(text);
    if (texts_.size() > kKept) texts_.pop_front();
  }
  return texts_.back().c_str();
}

// ===== Texts of the sequence list

std::string UpperCase1252(std::string text) {
  for (char& c : text) c = static_cast<char>(Upper1252(static_cast<unsigned char>(c)));
  return text;
}

// An empty prefix matches every text, so FindEntryWithPrefix answers 0 for an empty input as long
// as the list has entries.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  return UpperCase1252(text.substr(0, prefix.size())) == UpperCase1252(prefix);
}

std::string RemoveAll(std::string text, const std::string& what) {
  // An empty search text is found at every position and erases nothing, so the loop would not end.
  if (what.empty()) return text;
  // The search goes on at the place of the cut, not at the start. A match formed with characters
  // before it stays: removing "ab" from "aabb" leaves "ab".
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) text.erase(pos, what.size());
  return text;
}

std::string SequenceListName(const std::string& fileName) { return RemoveAll(UpperCase1252(fileName), kSequenceExtension); }

// A directory that cannot be read gives an empty list, and an error on the way ends the list there
// without an exception. The entries come in the order the directory yields them, unsorted.
StringList SequenceFileEntries(const std::string& dir) {
  StringList entries;
  std::error_code error;
  std::filesystem::directory_iterator it(dir.empty() ? std::string(".") : dir, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    // "*.seq" in any letter case: sequence files come from systems that ignore it.
    if (name.size() < 4 || UpperCase1252(name.substr(name.size() - 4)) != kSequenceExtension) continue;
    std::error_code kind;
    if (it->is_directory(kind)) continue;
    entries.push_back(SequenceListName(name));
  }
  return entries;
}

namespace {

// The entry of `dir` whose name is `name` in any letter case (a folder or a file, as asked);
// empty when there is none.
std::string EntryNoCase(const std::string& dir, const std::string& name, bool folder) {
  const std::string wanted = UpperCase1252(name);
  std::error_code error;
  std::filesystem::directory_iterator it(dir.empty() ? std::string(".") : dir, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    std::error_code kind;
    if (UpperCase1252(candidate) == wanted && it->is_directory(kind) == folder) return candidate;
  }
  return std::string();
}

}  // namespace

// Tries the name as given first and walks the disk only when that fails. "Sub\a.seq" is split at
// either kind of slash, and the folder found for one part is where the next is searched. If a part
// is missing, the path as asked for comes back, so the result may name a file that does not exist.
std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  const std::string exact = kav::JoinPath(dir, name);
  if (kav::FileExists(exact)) return exact;
  // Each folder of the name, then the file, in whatever case the disk has them.
  std::string folder = dir;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const bool last = end == std::string::npos;
    if (!part.empty()) {
      const std::string found = EntryNoCase(folder, part, !last);
      if (found.empty()) return exact;
      folder = kav::JoinPath(folder, found);
    }
    if (last) return folder == dir ? exact : folder;
    start = end + 1;
  }
}

std::string ShortcutIniPath(const std::string& dir) { return kav::JoinPath(dir, "Shortcut.ini"); }

std::string PhoneListSectionName(int section) { return kav::Format("PHONELIST%i", section); }

StringList ShortcutEntries(const std::string& iniPath, int section) {
  kav::IniFile ini(iniPath);
  if (!ini.Load()) return {};
  return ini.Keys(PhoneListSectionName(section));
}

std::string ShortcutSequence(const std::string& iniPath, int section, const std::string& shortcut) {
  // An empty key would list the section's keys instead of naming one.
  if (shortcut.empty()) return std::string();
  // Longer values are cut to the buffer, and a missing file, section or key gives the empty
  // default.
  char value[ConfigRecord::PathSize] = {};
  kav::GetPrivateProfileString(PhoneListSectionName(section).c_str(), shortcut.c_str(), "", value, sizeof value,
                               iniPath.c_str());
  return value;
}

int FindEntryWithPrefix(const StringList& entries, const std::string& text) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (StartsWithNoCase(entries[i], text)) return static_cast<int>(i);
  return -1;
}

int FindEntryExact(const StringList& entries, const std::string& text) {
  const auto it = std::find(entries.begin(), entries.end(), text);
  return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

// The entries must already be in the order of LessNoCase. Equal names go behind the existing ones:
// "b" in the list A, B gets position 2.
size_t SortedInsertPosition(const StringList& entries, const std::string& text) {
  return static_cast<size_t>(std::upper_bound(entries.begin(), entries.end(), text, LessNoCase) - entries.begin());
}

// With dir "C:/seq", the path "C:/seq/Band1.seq" loses the directory, then the separator, and ends
// as the title "BAND1". dir must come without a trailing separator, as the first character left
// over is dropped whatever it is.
SequenceChange MakeSequenceChange(const std::string& path, const std::string& dir, int dropdownMode,
                                  const StringList& entries, int selected, kav::LPARAM keep) {
  SequenceChange change;
  std::string title = RemoveAll(path, dir);
  if (!title.empty()) title.erase(0, 1);  // the separator behind the directory
  change.title = RemoveAll(UpperCase1252(title), kSequenceExtension);

  switch (dropdownMode) {
    case 0:
      change.setSelection = true;
      change.selection = FindEntryExact(entries, change.title);
      change.entry = change.selection >= 0 ? entries[static_cast<size_t>(change.selection)] : kNoEntry;
      break;
    case 1:
      // keep equal to 1 leaves the operator's selection alone. Otherwise the selection is cleared,
      // and selected with it, so that the entry text below becomes kNoEntry as well.
      if (keep != 1) {
        change.setSelection = true;
        change.selection = -1;
        selected = -1;
      }
      change.entry = selected >= 0 && static_cast<size_t>(selected) < entries.size() ? entries[static_cast<size_t>(selected)]
                                                                                       : kNoEntry;
      break;
    default:
      break;
  }
  return change;
}

// ===== Arguments of single messages

int AttenuationModeOf(int32_t options) {
  // When both options are set, the TAC wins.
  if (options & OptionAttenuationByTac) return 1;
  if (options & OptionAttenuationByShortcut) return 2;
  return 0;
}

// Verdicts other than 0 and 1 count as neither, and the false result tells the caller that no
// counter changed.
bool CountYield(ConfigRecord& config, kav::WPARAM verdict) {
  if (verdict == 1) {
    ++config.yieldPassed;
    return true;
  }
  if (verdict == 0) {
    ++config.yieldFailed;
    return true;
  }
  return false;
}

const char* NoticePictureFile(long n) {
  switch (n) {
    case 1: return "mobile_power.bmp";
    case 2: return "mobile_mtc.bmp";
    case 3: return "mobile_rings.bmp";
    case 4: return "mobile_mir.bmp";
    default: return "mobile.bmp";
  }
}

// The text needs no terminator within maxChars, and a null pointer counts as empty.
std::string BoundedText(const char* text, size_t maxChars) {
  if (text == nullptr) return std::string();
  return std::string(text, strnlen(text, maxChars));
}

// A picture goes either into the view or into its own window: windowPath is filled only when
// inView is false. Without a path the view is not touched, whatever lParam says.
PictureRequest MakePictureRequest(const char* path, kav::LPARAM lParam) {
  PictureRequest request;
  request.inView = lParam != 0;
  if (path == nullptr) request.inView = false;
  request.path = BoundedText(path, kPathChars);
  request.windowPath = request.inView ? std::string() : request.path;
  request.invalidate = request.inView;
  return request;
}

// ===== Clipboard

ClipboardAccess::~ClipboardAccess() = default;

std::string ClipboardText(const StringList& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// 0 stands for success and also for an empty list, which returns before the clipboard is opened
// and so leaves its contents in place. Any other value is the id of the message to show.
int CopyLinesToClipboard(const StringList& lines, ClipboardAccess& clipboard) {
  if (lines.empty()) return 0;
  if (!clipboard.Open()) return IDS_CLIPBOARD_OPEN;
  int failure = 0;
  if (!clipboard.Empty()) {
    failure = IDS_CLIPBOARD_EMPTY;
  } else {
    // Building the text can run out of memory. Caught here, it still reaches Close below; an
    // exception leaving the function would keep the clipboard open.
    try {
      if (!clipboard.SetText(ClipboardText(lines))) failure = IDS_CLIPBOARD_SET;
    } catch (const std::bad_alloc&) {
      failure = IDS_CLIPBOARD_SET;
    }
  }
  clipboard.Close();
  return failure;
}

}  // namespace kav::ui
