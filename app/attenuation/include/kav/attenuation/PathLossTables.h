// The path-loss table files: locating them, upgrading and parsing their lines, the default tables read at run start.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kav/PathLossRecords.h"

namespace kav::attenuation {

// Tabs of a complete line of each kind (one less than its columns).
inline constexpr int kTacLineTabs = 85;       // "PATHLOSS.TXT", "DEFAULT.TXT"
inline constexpr int kShortcutLineTabs = 84;  // "GSMWCDMAPATHLOSS.TXT"
inline constexpr int kC2kLineTabs = 27;       // "C2KPATHLOSS.TXT", "C2KDEFAULT.TXT"

// Where a table file is looked for: a file of that name in `programDir` wins; otherwise it
// lies in the directory the setting names ("TAC Dependent Attentuation Database Directory"),
// which is taken as it stands when it is absolute and otherwise lies below `base`.
struct TableLocation {
  std::string programDir;
  std::string setting;
  std::string base;
};

// The directory a setting names: unchanged when it holds ':' or begins with '\' or '/',
// else below `base`. Backslashes become '/'.
std::string ResolveDirectorySetting(const std::string& setting, const std::string& base);

// The path of table `fileName` as the readers open it (see TableLocation). Names differing
// only in letter case are accepted, since tables are often copied from systems that ignore it.
std::string LocateTableFile(const std::string& fileName, const TableLocation& where);

// The file `name` in `dir`, or one whose name differs from it only in letter case; the exact
// path when neither exists.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// Calls `each(line)` for every line of a table file's content, each without its line feed and
// carriage return; a line end at the very end starts no further line.
template <typename Each>
void ForEachTableLine(std::string_view content, Each each) {
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(line);
    start = end + 1;
  }
}

// The lines of a table file's content, as ForEachTableLine cuts them.
std::vector<std::string> SplitTableLines(const std::string& content);

// Brings a line of an older layout to `targetTabs` tabs (kTacLineTabs or kShortcutLineTabs):
// an old header gets "SelectedBands"; an entry that ends in its handling flag (the layout
// before the band mask) gets the band mask 60; then a line with fewer tabs than the current
// layout gets the loss columns added since as "0.0" in front of its position column, so the
// values it has keep their columns and the highest losses read 0.0. A line too short to hold
// the key columns, position, picture, flag and band mask is left as it is (the parser refuses it).
void UpgradeEntryLine(std::string& line, int targetTabs);

// What one line of a table is.
enum class LineKind {
  Entry,    // the entry was filled
  Header,   // a header line, skipped
  Damaged,  // too few columns or a number column that holds no number: skipped, entry untouched
};

// Parse one line (without its line end, after UpgradeEntryLine for TAC and shortcut lines).
// ',' is read as '.' in every field, so files written with either decimal separator read the
// same. An empty number field reads 0; integers are decimal, leading zeros included. A TAC or
// band mask beyond 32 bits and a loss that is no finite number make the line Damaged. On
// Damaged the entry is left as it was.
LineKind ParseTacEntryLine(std::string_view line, TacAttenuationEntry& entry);
LineKind ParseShortcutEntryLine(std::string_view line, ShortcutAttenuationEntry& entry);
LineKind ParseC2kEntryLine(std::string_view line, C2kAttenuationEntry& entry);

// The lines of a default table that could not be read, numbered from 1, and the table's path.
struct UnreadableLines {
  std::string path;
  std::vector<size_t> lines;
};

// The default tables: every readable entry line of the file replaces `entry` whole, so the
// last one counts; headers and damaged lines (traced, and listed in `unreadable` when given)
// are skipped. False when the file cannot be read; `entry` is then unchanged.
bool ReadDefaultAttenuation(TacAttenuationEntry& entry, const TableLocation& where, UnreadableLines* unreadable = nullptr);
bool ReadDefaultC2kAttenuation(C2kAttenuationEntry& entry, const TableLocation& where,
                               UnreadableLines* unreadable = nullptr);

// The same losses, position, picture, handling flag and band mask as a shortcut entry, whose
// shortcut stays empty.
ShortcutAttenuationEntry TacToShortcutEntry(const TacAttenuationEntry& entry);

}  // namespace kav::attenuation
