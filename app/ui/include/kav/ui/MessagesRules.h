// The rules behind the main window's user messages: arguments, the sequence list, returned texts, pictures, clipboard copies.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "kav/Messages.h"

struct ConfigRecord;

namespace kav::ui {

using StringList = std::vector<std::string>;

// Message and text ids of the main window's messages.
enum MessageString : int {
  IDS_EXPORT_WRITE_ERROR = 70,       // "Error while writing the export file !"
  IDS_CLIPBOARD_OPEN = 136,          // "Cannot open the clipboard !"
  IDS_CLIPBOARD_EMPTY = 137,         // "Cannot empty the clipboard !"
  IDS_CLIPBOARD_SET = 138,           // "Unable to set clipboard data !"
};

// The text shown for an unselected list in the sequence name ("- - -").
inline constexpr const char* kNoEntry = "- - -";

// ---- Texts handed back by address (UM_GET_PROGRAM_DIR, UM_GET_SEQUENCE_DIR, UM_GET_SCANNED_CODE).
// The window answers with the address of a copy, never of a settings field that a dialog may
// rewrite while the receiver still reads it. A copy is never changed once handed out and stays
// valid until kKept further distinct texts were handed out by the same holder; receivers copy
// the text at once. Any thread.
class ReturnedText {
public:
  static constexpr size_t kKept = 16;
  const char* Hand(const std::string& text);

private:
  std::mutex mutex_;
  std::deque<std::string> texts_;  // a deque keeps every element where it is while others come and go
};

// ---- Texts of the sequence list

// Upper case of a Windows-1252 text (ASCII and the accented letters).
std::string UpperCase1252(std::string text);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
// Every occurrence of `what` removed (`what` empty: unchanged).
std::string RemoveAll(std::string text, const std::string& what);

// The list name of a sequence file: its name upper-cased with every ".SEQ" removed ("abc.seq" → "ABC").
std::string SequenceListName(const std::string& fileName);
// The list names of the sequence files ("*.seq", any letter case) in `dir`; empty when it cannot be read.
StringList SequenceFileEntries(const std::string& dir);
// The path of file `name` in `dir`: the file of exactly that name, else one whose name differs
// only in letter case (the list shows names upper-cased, and sequence files come from systems
// that ignore case); `dir`/`name` when there is neither.
std::string FindFileNoCase(const std::string& dir, const std::string& name);
// "Shortcut.ini" in `dir`.
std::string ShortcutIniPath(const std::string& dir);
// "PHONELIST%i".
std::string PhoneListSectionName(int section);
// The keys of section "PHONELIST<section>" of `iniPath` in file order; empty without the file.
StringList ShortcutEntries(const std::string& iniPath, int section);
// The sequence a shortcut stands for (its value in the section, at most 259 characters); empty
// when the key is missing or has no value.
std::string ShortcutSequence(const std::string& iniPath, int section, const std::string& shortcut);

// The list position of the first entry that begins with `text` (any case); -1 when none does.
int FindEntryWithPrefix(const StringList& entries, const std::string& text);
// The list position of the first entry equal to `text` (exact case); -1 when none is.
int FindEntryExact(const StringList& entries, const std::string& text);
// Where a new entry goes in a list sorted without regard to case (after equal entries).
size_t SortedInsertPosition(const StringList& entries, const std::string& text);

// UM_SEQUENCE_CHANGED: the sequence's title (the path without the directory text, without the
// separator behind it, upper-cased, every ".SEQ" removed) and the list entry it stands for.
struct SequenceChange {
  std::string title;
  bool setSelection = false;  // the list's selection becomes `selection`
  int selection = -1;
  std::string entry;          // CurrentShortcut, and the part of SequenceName in "<>"
  std::string SequenceName() const { return title + " <" + entry + ">"; }
};
SequenceChange MakeSequenceChange(const std::string& path, const std::string& dir, int dropdownMode,
                                  const StringList& entries, int selected, kav::LPARAM keep);

// ---- Arguments of single messages

// UM_GET_ATTENUATION_MODE: 1 by TAC (bit 0x2 wins), 2 by shortcut (bit 0x10), else 0.
int AttenuationModeOf(int32_t options);
// UM_COUNT_YIELD: 1 counts a passed device, 0 a failed one, anything else nothing. True when counted.
bool CountYield(ConfigRecord& config, kav::WPARAM verdict);
// The picture file of UM_SHOW_NOTICE's picture number n (n > 0).
const char* NoticePictureFile(long n);

// UM_SHOW_PICTURE (wParam path or null, lParam in-view).
struct PictureRequest {
  bool inView = false;       // pictureShown: the report view shows the picture
  std::string path;          // picturePath (at most 259 characters)
  std::string windowPath;    // what the picture window loads; empty hides the window
  bool invalidate = false;   // the main window repaints, background included
};
PictureRequest MakePictureRequest(const char* path, kav::LPARAM lParam);

// A text of at most `maxChars` characters, cut at the first zero byte.
std::string BoundedText(const char* text, size_t maxChars);

// ---- Copying a list to the clipboard

// The clipboard as the copy needs it; the window implements it over the system's clipboard.
class ClipboardAccess {
public:
  virtual ~ClipboardAccess();
  virtual bool Open() = 0;
  virtual bool Empty() = 0;
  virtual bool SetText(const std::string& text) = 0;  // Windows-1252
  virtual void Close() = 0;
};
// The copied text: every line followed by CR LF.
std::string ClipboardText(const StringList& lines);
// Copies `lines` as one text. An empty list changes nothing. Returns 0, or the id of the failure's
// message (136, 137, 138) for the caller to show; the clipboard is closed again in every case.
int CopyLinesToClipboard(const StringList& lines, ClipboardAccess& clipboard);

}  // namespace kav::ui
