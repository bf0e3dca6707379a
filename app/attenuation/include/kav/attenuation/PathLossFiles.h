// The phone databases: the three entry lists, reading a database with its second file, rewriting and extending it, writing the default tables.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kav/PathLossRecords.h"
#include "kav/attenuation/PathLossTables.h"

namespace kav::attenuation {

// A line of a phone database that could not be read as an entry (a number column without a
// number, a column count no layout has): the phone on it is not in the list, but the line is
// kept, so that a rewrite writes it back and the operator can be told which line it is.
struct UnreadLine {
  std::string path;   // the file as it was read
  size_t number = 0;  // its line number, counted from 1
  std::string text;   // the line as it stands in the file, without its line end
};

// One phone database in memory: entries by value, in the order of the file's lines. The
// editors find an entry by a linear scan and take the first match (FindTac, FindShortcut).
// An index outside 0 to count - 1 reads an empty entry and changes nothing.
template <typename E>
class AttenuationList {
public:
  using Entry = E;
  virtual ~AttenuationList() = default;

  int GetCount() const { return static_cast<int>(entries_.size()); }
  void RemoveAll() { entries_.clear(); }
  Entry GetAt(int index) const { return Valid(index) ? entries_[static_cast<size_t>(index)] : Entry{}; }
  void SetAt(int index, const Entry& entry) {
    if (Valid(index)) entries_[static_cast<size_t>(index)] = entry;
  }
  // Appends a copy; returns its index.
  int Add(const Entry& entry) {
    entries_.push_back(entry);
    return GetCount() - 1;
  }
  // Room for `count` entries, so that adding up to that many copies none of those held.
  void Reserve(int count) {
    if (count > 0) entries_.reserve(static_cast<size_t>(count));
  }
  // The entries behind `index` move up by one.
  void RemoveAt(int index) {
    if (Valid(index)) entries_.erase(entries_.begin() + index);
  }
  const std::vector<Entry>& Entries() const { return entries_; }

  // The lines of the files the list was read from that hold no entry it could read. The
  // entry operations leave them alone; every read starts them anew.
  const std::vector<UnreadLine>& UnreadLines() const { return unread_; }
  void AddUnreadLine(UnreadLine line) { unread_.push_back(std::move(line)); }
  void ClearUnreadLines() { unread_.clear(); }

private:
  bool Valid(int index) const { return index >= 0 && index < GetCount(); }
  std::vector<Entry> entries_;
  std::vector<UnreadLine> unread_;
};

class TacAttenuationList : public AttenuationList<TacAttenuationEntry> {};
class ShortcutAttenuationList : public AttenuationList<ShortcutAttenuationEntry> {};
class C2kAttenuationList : public AttenuationList<C2kAttenuationEntry> {};

// Index of the first entry with `tac`, or -1.
int FindTac(const TacAttenuationList& list, int32_t tac);
// Index of the first entry whose shortcut equals `shortcut` exactly (letter case counts),
// or -1; ',' and '.' count as one character, as the files read them (a shortcut "A,B" is
// stored and read back as "A.B"). A key longer than the field compares by the part the field
// can hold, so a phone stored under a long shortcut is found again.
int FindShortcut(const ShortcutAttenuationList& list, std::string_view shortcut);
int FindShortcut(const C2kAttenuationList& list, std::string_view shortcut);

// The decimal separator the writers use: that of the program's language (kav::GetLanguage),
// ',' for German and '.' for English. The readers take either.
char DecimalSeparator();

// ---- Lines as the writers build them (without the line end)

std::string TacHeaderLine();       // "PATHLOSS.TXT", "DEFAULT.TXT"
std::string ShortcutHeaderLine();  // "GSMWCDMAPATHLOSS.TXT"
std::string C2kHeaderLine();       // "C2KPATHLOSS.TXT", "C2KDEFAULT.TXT"
// Key fields and losses ("%3.1f") with every '.' turned into `separator`, then position,
// picture file, "yes"/"no" and (but for cdma2000) the band mask. Texts are taken up to their
// terminator or the field's size - 1 characters.
std::string FormatTacEntryLine(const TacAttenuationEntry& entry, char separator);
std::string FormatShortcutEntryLine(const ShortcutAttenuationEntry& entry, char separator);
std::string FormatC2kEntryLine(const C2kAttenuationEntry& entry, char separator);

// ---- What an entry must be to be stored

// Why an entry would not read back from its table as it was stored. What a picture name
// names is no such reason: any name is stored as it is, and refused only where the picture is
// opened (PictureStaysInFolder).
enum class StoreProblem {
  None,
  TextCharacter,  // a text holds a tab or a line break, or a name or position a comma (read back as '.')
  HeaderName,     // the name or shortcut is the first column heading ("Mobiletype", "Shortcut")
  LossValue,      // a loss is not a finite number
};
// Whether a picture name, taken below the picture folder, stays in it: a name with folders
// ("phones\b.bmp") does, and so does one with two dots in a name ("Nokia..v2.bmp"); an
// absolute name, a drive letter or a ".." folder leaves it. Empty stays.
bool PictureStaysInFolder(std::string_view name);
// The shortcut key alone: a comma in a shortcut is no problem (it reads back as '.', and the
// lookup reads ',' as '.'), while a tab, a line break or the heading word cannot be stored.
StoreProblem CheckShortcutKey(std::string_view shortcut);
StoreProblem CheckEntryForStore(const TacAttenuationEntry& entry);
StoreProblem CheckEntryForStore(const ShortcutAttenuationEntry& entry);
StoreProblem CheckEntryForStore(const C2kAttenuationEntry& entry);
// The operator's text for a refused entry (program string table, current language).
std::string StoreProblemText(const std::string& key, StoreProblem problem);

// The file a picture name names below `folder`: its folders as they are, its file name also
// in other letter case. Empty for an empty name or one that would leave the folder (traced).
std::string PicturePathInFolder(const std::string& folder, std::string_view pictureFile);
// The name of a picture's position picture: "Pos_" put in front of the file name, behind the
// last folder of the name ("phones\Pos_b.bmp").
std::string PositionPictureName(std::string_view pictureFile);

// The placement picture of an entry: the picture folder (`bitmapSetting` resolved against
// `programDir`) and the picture name with "Pos_" put before its file name (behind its last
// folder), found also when the file name's letter case differs. Empty when the entry names no
// picture or one that would leave the folder.
std::string PlacementPicturePath(const std::string& bitmapSetting, const std::string& programDir,
                                 std::string_view pictureFile);

// ---- Reading a database: the main file, then its second file ("._XT"), whose entries are
// added only for keys the list does not hold yet (TAC by value, shortcuts without regard to
// letter case). The list is emptied first. Headers are skipped; a line that cannot be read
// is traced and kept in the list's UnreadLines (of the second file only those the main file
// does not hold as they are). False only when neither file could be read. `where.base`
// resolves a relative setting.

// Which traces a TAC database read writes: those of the editors, or those of the placement dialog.
enum class ReadTraces { Editor, Placement };
bool GetAttenuationList(TacAttenuationList& list, const TableLocation& where, ReadTraces traces = ReadTraces::Editor);
bool ReadShortcutDatabase(ShortcutAttenuationList& list, const TableLocation& where);
bool ReadC2kDatabase(C2kAttenuationList& list, const TableLocation& where);

// The operator's text for lines that could not be read: each file and line number (the first
// few, then how many more), what that means for the phones on them and that the lines stay.
// Empty for none.
std::string UnreadLinesText(const std::vector<UnreadLine>& lines);
// Shows that text in a message box; nothing for none.
void TellUnreadLines(const std::vector<UnreadLine>& lines);

// ---- Writing. The file is the one in the program directory when it is there, otherwise the
// one in the setting's directory resolved against the program directory (`where.base` is not
// used). Every write goes through a temporary file that replaces the table only when it is
// complete, so a table is never left half written. An entry that would not read back as it is
// (CheckEntryForStore) is refused with its message (StoreProblemText). A failure shows its
// message and returns false; the table keeps its previous contents.

// Rewrites the database from `list` in list order, then the list's unread lines as they were
// read (so those of the second file live on in the table): the previous table becomes ".BAK",
// and the second file ("._XT"), whose entries and lines the list was read with, is deleted once
// the new table is in place. A refused entry is left out alone (each with its message) and the others are
// written; the second file then stays, since the refused entry may have come from it (its
// entries that were deleted from the list come back with the next read until no entry is
// refused). True when the table was written.
bool WriteTacDatabase(const TacAttenuationList& list, const TableLocation& where);
bool WriteShortcutDatabase(const ShortcutAttenuationList& list, const TableLocation& where);
bool WriteC2kDatabase(const C2kAttenuationList& list, const TableLocation& where);
// Adds one line at the end; a missing table is created with that line alone (no header). No
// backup; the second file stays. A refused entry leaves the table untouched.
bool AppendTacEntry(const TacAttenuationEntry& entry, const TableLocation& where);
bool AppendShortcutEntry(const ShortcutAttenuationEntry& entry, const TableLocation& where);
bool AppendC2kEntry(const C2kAttenuationEntry& entry, const TableLocation& where);
// "DEFAULT.TXT" / "C2KDEFAULT.TXT": the header and the entry, replacing the table, no backup.
bool WriteDefaultAttenuation(const TacAttenuationEntry& entry, const TableLocation& where);
bool WriteDefaultC2kAttenuation(const C2kAttenuationEntry& entry, const TableLocation& where);

// ---- The save questions of the editors

// True when storing `b` over `a` would change nothing: all losses exactly equal, position and
// picture file equal without regard to letter case, handling flag and band mask equal. Keys
// and phone type names are not compared.
bool EntriesEqual(const TacAttenuationEntry& a, const TacAttenuationEntry& b);
bool EntriesEqual(const ShortcutAttenuationEntry& a, const ShortcutAttenuationEntry& b);
bool EntriesEqual(const C2kAttenuationEntry& a, const C2kAttenuationEntry& b);
// The answer to "Multiple TAC" (or "Change Values"): with `forAllTacs` every entry whose phone
// type equals that of `changed` (without regard to ASCII letter case) takes its values and keeps
// its own TAC; otherwise only the entry at `index` is replaced. Returns the entries changed.
int ApplyTacChange(TacAttenuationList& list, int index, const TacAttenuationEntry& changed, bool forAllTacs);

}  // namespace kav::attenuation
