// The path-loss table files: locating them, upgrading and parsing their lines, the default tables read at run start.
#include "kav/attenuation/PathLossTables.h"
#include "kav/Text.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Numbers.h"
#include "kav/Trace.h"

namespace kav::attenuation {

namespace {

constexpr const char* kDefaultTable = "DEFAULT.TXT";
constexpr const char* kDefaultC2kTable = "C2KDEFAULT.TXT";
// A default table holds a header and one entry; anything near this size is not a table.
constexpr size_t kLargestTable = 16u * 1024u * 1024u;
constexpr int32_t kDefaultBandMask = 60;

// The handling-flag words that mark a line of the layout before the band mask.
constexpr const char* kFlagWords[] = {"yes", "YES", "no", "NO", "REQUIRED", "required"};
// The loss columns of a GSM/WCDMA line today; older layouts had fewer, ending with an earlier band.
constexpr int kCurrentLossColumns = 80;
static_assert(std::size(TacAttenuationEntry{}.Loss) == kCurrentLossColumns);
static_assert(std::size(ShortcutAttenuationEntry{}.Loss) == kCurrentLossColumns);
// Any of these anywhere in the handling-flag field means true.
constexpr const char* kTrueMarks[] = {"1", "YES", "yes", "REQUIRED", "required"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using kav::EqualNoCase;

// The fields of a line, split at every tab, with ',' read as '.'.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    std::string field(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    std::replace(field.begin(), field.end(), ',', '.');
    fields.push_back(std::move(field));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// A number field is readable when it is empty (reads 0) or begins with a number after blanks
// and a sign; what follows the number ("7.5dB") is ignored, as the tables have always been read.
bool ReadableNumber(const std::string& field, bool integer) {
  size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  if (i == field.size()) return true;
  if (field[i] == '+' || field[i] == '-') ++i;
  if (i < field.size() && IsDigit(field[i])) return true;
  return !integer && i + 1 < field.size() && field[i] == '.' && IsDigit(field[i + 1]);
}

// An integer field whose leading number fits in 32 bits (an empty field reads 0). A longer
// number would wrap into some other TAC or mask.
bool ReadableInt32(const std::string& field) {
  if (!ReadableNumber(field, true)) return false;
  size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int64_t value = 0;
  for (; i < field.size() && IsDigit(field[i]); ++i) {
    value = value * 10 + (field[i] - '0');
    if (value > (negative ? 2147483648LL : 2147483647LL)) return false;
  }
  return true;
}

template <size_t N>
bool AllFinite(const double (&values)[N]) {
  return std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); });
}

bool ReadableNumbers(const std::vector<std::string>& fields, size_t first, size_t count, bool integer) {
  for (size_t i = first; i < first + count; ++i)
    if (!ReadableNumber(fields[i], integer)) return false;
  return true;
}

bool HandlingFlag(const std::string& field) {
  return std::any_of(std::begin(kTrueMarks), std::end(kTrueMarks),
                     [&](const char* mark) { return field.find(mark) != std::string::npos; });
}

template <size_t N>
void CopyField(char (&target)[N], const std::string& field) {
  kav::CopyText(target, N, field.c_str());
}

// Loss values, then position, picture and flag: the part every GSM/WCDMA and cdma2000 line shares.
template <typename Entry>
void FillCommon(Entry& entry, const std::vector<std::string>& fields, size_t firstLoss, size_t lossCount) {
  for (size_t i = 0; i < lossCount; ++i) entry.Loss[i] = kav::ParseDouble(fields[firstLoss + i].c_str());
  const size_t position = firstLoss + lossCount;
  CopyField(entry.Position, fields[position]);
  CopyField(entry.Picturefile, fields[position + 1]);
  entry.RequiresHandling = HandlingFlag(fields[position + 2]) ? 1 : 0;
}


// Reads a default table: every readable entry line replaces `entry`.
template <typename Entry, typename Parse>
bool ReadDefaultTable(const char* fileName, Entry& entry, const TableLocation& where, int upgradeTabs, Parse parse,
                      UnreadableLines* unreadable) {
  const std::string path = LocateTableFile(fileName, where);
  if (unreadable != nullptr) *unreadable = UnreadableLines{path, {}};
  std::string content;
  if (!kav::ReadFile(path, content, kLargestTable)) return false;
  const std::vector<std::string> lines = SplitTableLines(content);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n];
    if (line.empty()) continue;
    if (upgradeTabs > 0) UpgradeEntryLine(line, upgradeTabs);
    Entry work{};
    switch (parse(line, work)) {
      case LineKind::Entry: entry = work; break;
      case LineKind::Header: break;
      case LineKind::Damaged:
        kav::Trace("Kavro: %s line %zu cannot be read; skipped\n", path.c_str(), n + 1);
        if (unreadable != nullptr) unreadable->lines.push_back(n + 1);
        break;
    }
  }
  return true;
}

}  // namespace

// The file named `name` in `dir`, or one whose name differs only in letter case.
std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  const std::string exact = kav::JoinPath(dir, name);
  if (kav::FileExists(exact)) return exact;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return exact;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      const std::string candidate = kav::JoinPath(dir, e->d_name);
      if (kav::FileExists(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  ::closedir(d);
  return found.empty() ? exact : found;
}


std::vector<std::string> SplitTableLines(const std::string& content) {
  std::vector<std::string> lines;
  ForEachTableLine(content, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string ResolveDirectorySetting(const std::string& setting, const std::string& base) {
  const bool absolute = setting.find(':') != std::string::npos ||
                        (!setting.empty() && (setting.front() == '\\' || setting.front() == '/'));
  if (absolute) return kav::JoinPath(setting, std::string());
  return kav::JoinPath(base, setting);
}

std::string LocateTableFile(const std::string& fileName, const TableLocation& where) {
  const std::string inProgramDir = FindFileNoCase(where.programDir, fileName);
  const bool there = kav::FileExists(inProgramDir);
  kav::Trace("Check for Application Path containing %s\n", fileName.c_str());
  if (there) return inProgramDir;
  return FindFileNoCase(ResolveDirectorySetting(where.setting, where.base), fileName);
}

void UpgradeEntryLine(std::string& line, int targetTabs) {
  int tabs = static_cast<int>(std::count(line.begin(), line.end(), '\t'));
  const size_t lastTab = line.rfind('\t');
  const std::string last(std::string_view(line).substr(lastTab == std::string::npos ? 0 : lastTab + 1));
  if (last == "RequiresHandling") {
    // A header of the layout before the band mask: recognised by its first column anyway.
    line += "\tSelectedBands";
    ++tabs;
  } else if (std::any_of(std::begin(kFlagWords), std::end(kFlagWords), [&](const char* w) { return last == w; })) {
    // An entry of the layout before the band mask ends in its handling flag.
    line += kav::Format("\t%i", static_cast<int>(kDefaultBandMask));
    ++tabs;
  }
  if (tabs >= targetTabs) return;
  // The key columns of this kind (the name and the TAC, or the shortcut), and the four columns
  // behind the losses. A line that lacks any of them has no layout to fill up: it is left for
  // the parser, which refuses it, and the reader keeps it as a line it could not read.
  const int keyColumns = targetTabs + 1 - kCurrentLossColumns - 4;
  if (tabs < keyColumns + 3) return;
  // The loss columns added since the line was written go in front of the position column, at
  // the end of the loss group: the fourth tab from the end.
  size_t cut = line.size();
  for (int seen = 0; seen < 4; ++seen) cut = line.rfind('\t', cut - 1);
  std::string filled(line, 0, cut);
  filled.reserve(line.size() + 4u * static_cast<size_t>(targetTabs - tabs));
  for (int i = tabs; i < targetTabs; ++i) filled += "\t0.0";
  filled.append(line, cut);
  line.swap(filled);
}

LineKind ParseTacEntryLine(std::string_view line, TacAttenuationEntry& entry) {
  const std::vector<std::string> fields = SplitFields(line);
  if (fields[0] == "Mobiletype") return LineKind::Header;
  if (fields.size() > 1 && fields[1] == "TAC") return LineKind::Header;
  constexpr size_t kLossCount = std::size(TacAttenuationEntry{}.Loss);
  if (fields.size() < kTacLineTabs + 1u) return LineKind::Damaged;
  if (!ReadableInt32(fields[1]) || !ReadableNumbers(fields, 2, kLossCount, false) ||
      !ReadableInt32(fields[2 + kLossCount + 3]))
    return LineKind::Damaged;
  TacAttenuationEntry work{};
  CopyField(work.Mobiletype, fields[0]);
  work.TAC = kav::ParseLong(fields[1].c_str());
  FillCommon(work, fields, 2, kLossCount);
  work.SelectedBands = kav::ParseLong(fields[2 + kLossCount + 3].c_str());
  if (!AllFinite(work.Loss)) return LineKind::Damaged;
  entry = work;
  return LineKind::Entry;
}

LineKind ParseShortcutEntryLine(std::string_view line, ShortcutAttenuationEntry& entry) {
  const std::vector<std::string> fields = SplitFields(line);
  if (fields[0] == "Shortcut") return LineKind::Header;
  constexpr size_t kLossCount = std::size(ShortcutAttenuationEntry{}.Loss);
  if (fields.size() < kShortcutLineTabs + 1u) return LineKind::Damaged;
  if (!ReadableNumbers(fields, 1, kLossCount, false) || !ReadableInt32(fields[1 + kLossCount + 3]))
    return LineKind::Damaged;
  ShortcutAttenuationEntry work{};
  CopyField(work.Shortcut, fields[0]);
  FillCommon(work, fields, 1, kLossCount);
  work.SelectedBands = kav::ParseLong(fields[1 + kLossCount + 3].c_str());
  if (!AllFinite(work.Loss)) return LineKind::Damaged;
  entry = work;
  return LineKind::Entry;
}

LineKind ParseC2kEntryLine(std::string_view line, C2kAttenuationEntry& entry) {
  const std::vector<std::string> fields = SplitFields(line);
  if (fields[0] == "Shortcut") return LineKind::Header;
  constexpr size_t kLossCount = std::size(C2kAttenuationEntry{}.Loss);
  if (fields.size() < kC2kLineTabs + 1u) return LineKind::Damaged;
  if (!ReadableNumbers(fields, 1, kLossCount, false)) return LineKind::Damaged;
  C2kAttenuationEntry work{};
  CopyField(work.Shortcut, fields[0]);
  FillCommon(work, fields, 1, kLossCount);
  if (!AllFinite(work.Loss)) return LineKind::Damaged;
  entry = work;
  return LineKind::Entry;
}

bool ReadDefaultAttenuation(TacAttenuationEntry& entry, const TableLocation& where, UnreadableLines* unreadable) {
  return ReadDefaultTable(kDefaultTable, entry, where, kTacLineTabs, ParseTacEntryLine, unreadable);
}

bool ReadDefaultC2kAttenuation(C2kAttenuationEntry& entry, const TableLocation& where, UnreadableLines* unreadable) {
  // cdma2000 lines have only ever had one layout: they are not upgraded.
  return ReadDefaultTable(kDefaultC2kTable, entry, where, 0, ParseC2kEntryLine, unreadable);
}

ShortcutAttenuationEntry TacToShortcutEntry(const TacAttenuationEntry& entry) {
  ShortcutAttenuationEntry out{};
  std::copy(std::begin(entry.Loss), std::end(entry.Loss), std::begin(out.Loss));
  std::memcpy(out.Position, entry.Position, sizeof out.Position);
  std::memcpy(out.Picturefile, entry.Picturefile, sizeof out.Picturefile);
  out.RequiresHandling = entry.RequiresHandling;
  out.SelectedBands = entry.SelectedBands;
  return out;
}

}  // namespace kav::attenuation
