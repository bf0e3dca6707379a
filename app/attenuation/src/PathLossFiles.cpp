// The phone databases: reading with the second file, atomic rewrites with a backup, appends, the default-table writers, the save rules.
#include "kav/attenuation/PathLossFiles.h"
#include "kav/Text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_set>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"

namespace kav::attenuation {

namespace {

// Strings of the program's table.
constexpr int kMsgTableNotWritten = 30560;   // "The path-loss table %s could not be written; ..."
constexpr int kMsgEntryNotStored = 30561;    // "The path-loss entry '%s' cannot be stored: %s"
constexpr int kWhyTextCharacter = 30563;
constexpr int kWhyHeaderName = 30564;
constexpr int kWhyLossValue = 30565;
constexpr int kMsgUnreadLines = 30550;       // "These lines of the phone database cannot be read. ...%s"
constexpr int kUnreadLineItem = 30551;       // "%s, line %i"
constexpr int kUnreadLinesMore = 30552;      // "and %i more lines"
// The lines a message names one by one; a file damaged throughout is not listed whole.
constexpr size_t kUnreadLinesListed = 10;

// A database of tens of thousands of phones stays far below this; a larger file is no table.
constexpr size_t kLargestDatabase = 64u * 1024u * 1024u;
constexpr const char* kLineEnd = "\r\n";

struct Band {
  const char* name;
  int ranges;  // 2 (low, middle) or 3 (low, middle, high)
};
constexpr Band kGsmWcdmaBands[] = {{"GSM400", 2}, {"GSM850", 3}, {"GSM900", 3}, {"GSM1800", 3}, {"GSM1900", 3},
                                   {"WCDMA1", 3}, {"WCDMA2", 3}, {"WCDMA3", 3}, {"WCDMA4", 3}, {"WCDMA5", 3},
                                   {"WCDMA6", 2}, {"WCDMA7", 3}, {"WCDMA8", 3}, {"WCDMA9", 3}};
constexpr const char* kRanges[] = {"L", "M", "H"};
constexpr const char* kC2kHeader =
    "Shortcut\tNMT450_L_IN\tNMT450_L_OUT\tNMT450_M_IN\tNMT450_M_OUT\tNMT450_H_IN\tNMT450_H_OUT\tCELLULAR_L_IN\t"
    "CELLULAR_L_OUT\tCELLULAR_M_IN\tCELLULAR_M_OUT\tCELLULAR_H_IN\tCELLULAR_H_OUT\tPCS_L_IN\tPCS_L_OUT\tPCS_M_IN\t"
    "PCS_M_OUT\tPCS_H_IN\tPCS_H_OUT\tIMT2000_L_IN\tIMT2000_L_OUT\tIMT2000_M_IN\tIMT2000_M_OUT\tIMT2000_H_IN\t"
    "IMT2000_H_OUT\tPosition\tPicturefile\tRequiresHandling";

// The text of a fixed field: up to its terminator, at most size - 1 characters.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N - 1));
}

using kav::EqualNoCase;

std::string ReplaceFirst(std::string text, std::string_view what, std::string_view with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

void ShowMessage(const std::string& text) { kav::MessageBox(text, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION); }

void ReportNotWritten(const std::string& path, const std::string& why) {
  kav::Trace("Kavro: %s not written: %s\n", path.c_str(), why.c_str());
  ShowMessage(ReplaceFirst(kav::app::AppString(kMsgTableNotWritten), "%s", path));
}

// Key fields and losses, with the separator put into numbers and names alike.
template <size_t N>
std::string FirstPart(std::string keys, const double (&loss)[N], char separator) {
  for (double v : loss) keys += kav::Format("\t%3.1f", v);
  if (separator != '.') std::replace(keys.begin(), keys.end(), '.', separator);
  return keys;
}

template <typename Entry>
std::string Ending(const Entry& e) {
  return kav::Format("\t%.*s\t%.*s\t%s", static_cast<int>(FieldText(e.Position).size()), e.Position,
                     static_cast<int>(FieldText(e.Picturefile).size()), e.Picturefile, e.RequiresHandling ? "yes" : "no");
}

bool HoldsLineBreakOrTab(std::string_view text) { return text.find_first_of("\t\r\n") != std::string_view::npos; }
bool HoldsBadCharacter(std::string_view text) { return HoldsLineBreakOrTab(text) || text.find(',') != std::string_view::npos; }

// A typed name or position with a comma would read back with '.'; a shortcut is no typed text
// (it comes from Shortcut.ini or the run) and is looked up with ',' read as '.'.
enum class KeyComma { Refused, Allowed };

template <typename Entry>
StoreProblem CheckCommon(const Entry& e, std::string_view key, const char* headerWord, KeyComma comma) {
  for (double v : e.Loss)
    if (!std::isfinite(v)) return StoreProblem::LossValue;
  if ((comma == KeyComma::Refused ? HoldsBadCharacter(key) : HoldsLineBreakOrTab(key)) ||
      HoldsBadCharacter(FieldText(e.Position)) || HoldsBadCharacter(FieldText(e.Picturefile)))
    return StoreProblem::TextCharacter;
  if (key == headerWord) return StoreProblem::HeaderName;
  return StoreProblem::None;
}

template <typename Entry>
bool SameCommonValues(const Entry& a, const Entry& b) {
  return std::equal(std::begin(a.Loss), std::end(a.Loss), std::begin(b.Loss)) &&
         EqualNoCase(FieldText(a.Position), FieldText(b.Position)) &&
         EqualNoCase(FieldText(a.Picturefile), FieldText(b.Picturefile)) &&
         (a.RequiresHandling != 0) == (b.RequiresHandling != 0);
}

// ---- Per record kind: the file names, the line layout and the key.

struct TacKind {
  using Entry = TacAttenuationEntry;
  static constexpr const char* kBase = "PATHLOSS";
  static constexpr int kUpgradeTabs = kTacLineTabs;
  static constexpr size_t kShortestLine = 67;  // the 66 tabs of a layout with losses up to WCDMA band VI, a line end
  static LineKind Parse(std::string_view line, Entry& e) { return ParseTacEntryLine(line, e); }
  static std::string Header() { return TacHeaderLine(); }
  static std::string Line(const Entry& e, char separator) { return FormatTacEntryLine(e, separator); }
  // Second-file lines are merged by TAC value.
  using MergeKey = int32_t;
  static MergeKey KeyOf(const Entry& e) { return e.TAC; }
  static std::string Key(const Entry& e) { return std::string(FieldText(e.Mobiletype)); }
};

struct ShortcutKind {
  using Entry = ShortcutAttenuationEntry;
  static constexpr const char* kBase = "GSMWCDMAPATHLOSS";
  static constexpr int kUpgradeTabs = kShortcutLineTabs;
  static constexpr size_t kShortestLine = 66;
  static LineKind Parse(std::string_view line, Entry& e) { return ParseShortcutEntryLine(line, e); }
  static std::string Header() { return ShortcutHeaderLine(); }
  static std::string Line(const Entry& e, char separator) { return FormatShortcutEntryLine(e, separator); }
  // Second-file lines are merged by shortcut without regard to ASCII letter case.
  using MergeKey = std::string;
  static MergeKey KeyOf(const Entry& e) { return kav::LowerAscii(FieldText(e.Shortcut)); }
  static std::string Key(const Entry& e) { return std::string(FieldText(e.Shortcut)); }
};

struct C2kKind {
  using Entry = C2kAttenuationEntry;
  static constexpr const char* kBase = "C2KPATHLOSS";
  static constexpr int kUpgradeTabs = 0;  // cdma2000 lines have only ever had one layout
  static constexpr size_t kShortestLine = kC2kLineTabs + 1;
  static LineKind Parse(std::string_view line, Entry& e) { return ParseC2kEntryLine(line, e); }
  static std::string Header() { return C2kHeaderLine(); }
  static std::string Line(const Entry& e, char separator) { return FormatC2kEntryLine(e, separator); }
  // Second-file lines are merged by shortcut without regard to ASCII letter case.
  using MergeKey = std::string;
  static MergeKey KeyOf(const Entry& e) { return kav::LowerAscii(FieldText(e.Shortcut)); }
  static std::string Key(const Entry& e) { return std::string(FieldText(e.Shortcut)); }
};

// Reads the entry lines of one file; `accept` decides whether an entry joins the list.
// Returns false when the file cannot be read; `lines` gets its number of lines.
template <typename Kind, typename List, typename Accept, typename KeepUnread>
bool ReadEntries(const std::string& path, List& list, Accept accept, KeepUnread keepUnread, size_t& lines) {
  std::string content;
  lines = 0;
  if (!kav::ReadFile(path, content, kLargestDatabase)) return false;
  // Room for every line at once, so that a database of many thousand phones is not copied over
  // and over while it grows; never for more entries than lines of the usual layouts could fill
  // the file with (a file of shorter lines grows the list as it goes).
  const size_t lineCount = static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
  list.Reserve(list.GetCount() + static_cast<int>(std::min(lineCount, content.size() / Kind::kShortestLine + 1)));
  std::string line;  // one buffer for all lines: an upgrade changes its copy, never the content
  ForEachTableLine(content, [&](std::string_view text) {
    ++lines;
    if (text.empty()) return;
    line.assign(text);
    if (Kind::kUpgradeTabs > 0) UpgradeEntryLine(line, Kind::kUpgradeTabs);
    typename Kind::Entry work{};
    switch (Kind::Parse(line, work)) {
      case LineKind::Entry:
        if (accept(work)) list.Add(work);
        break;
      case LineKind::Header: break;
      case LineKind::Damaged:
        kav::Trace("Kavro: %s line %zu cannot be read; skipped\n", path.c_str(), lines);
        if (keepUnread(text)) list.AddUnreadLine(UnreadLine{path, lines, std::string(text)});
        break;
    }
  });
  return true;
}

template <typename Kind, typename List>
bool ReadDatabase(List& list, const TableLocation& where, ReadTraces traces) {
  const bool placement = traces == ReadTraces::Placement;
  const std::string mainName = std::string(Kind::kBase) + ".TXT";
  const std::string secondName = std::string(Kind::kBase) + "._XT";
  if (placement) kav::Trace("GetAttenuationList Begin\n");

  const std::string mainPath = LocateTableFile(mainName, where);
  list.RemoveAll();
  list.ClearUnreadLines();
  if (placement) kav::Trace("Database Filename: %s\n", mainPath.c_str());
  else kav::Trace("Start reading: %s\n", mainPath.c_str());
  size_t lines = 0;
  const auto always = [](const auto&) { return true; };
  const bool mainRead = ReadEntries<Kind>(mainPath, list, always, always, lines);
  if (placement) {
    if (mainRead) kav::Trace("Database Total Entries %i\n", static_cast<int>(lines) - 1);
    else kav::Trace("AttenuationList Read Error\n");
  } else if (mainRead) {
    kav::Trace("End reading %s\n", mainName.c_str());
  }

  // The second file only adds phones the list does not know: its lines never replace the
  // main file's, and of two equal keys within it the first stays.
  const std::string secondPath = LocateTableFile(secondName, where);
  if (placement) kav::Trace("Database 2 Filename: %s\n", secondPath.c_str());
  else kav::Trace("Start reading: %s\n", secondPath.c_str());
  // The keys read so far, so that a second file as large as the first is merged in one pass.
  std::unordered_set<typename Kind::MergeKey> known;
  known.reserve(list.Entries().size());
  for (const auto& e : list.Entries()) known.insert(Kind::KeyOf(e));
  const auto isNew = [&known](const typename Kind::Entry& e) { return known.insert(Kind::KeyOf(e)).second; };
  // An unread line the main file holds as it is was written there by a rewrite that could not
  // delete this file: it is kept once.
  std::unordered_set<std::string> unreadInMain;
  for (const UnreadLine& u : list.UnreadLines()) unreadInMain.insert(u.text);
  const auto notInMain = [&unreadInMain](std::string_view text) { return unreadInMain.count(std::string(text)) == 0; };
  const bool secondRead = ReadEntries<Kind>(secondPath, list, isNew, notInMain, lines);
  if (placement) {
    if (secondRead) kav::Trace("Database 2 Total Entries %i\n", static_cast<int>(lines) - 1);
    else kav::Trace("AttenuationList 2 Read Error\n");
  }

  const bool result = mainRead || secondRead;
  if (placement) kav::Trace(result ? "Database File Read End ok\n" : "Database File Read End Error\n");
  return result;
}

// The table a writer replaces: the one in the program directory when it is there, otherwise
// that of the setting resolved against the program directory.
struct WriteTarget {
  std::string dir;
  std::string path;
};

WriteTarget ChooseWriteTarget(const std::string& fileName, const TableLocation& where) {
  const TableLocation fromProgram{where.programDir, where.setting, where.programDir};
  WriteTarget t;
  t.path = LocateTableFile(fileName, fromProgram);
  const size_t slash = t.path.rfind('/');
  t.dir = slash == std::string::npos ? std::string() : t.path.substr(0, slash == 0 ? 1 : slash);
  return t;
}

template <typename Kind>
bool RefuseUnstorable(const typename Kind::Entry& e) {
  const StoreProblem problem = CheckEntryForStore(e);
  if (problem == StoreProblem::None) return false;
  kav::Trace("Kavro: path-loss entry '%s' refused (problem %d)\n", Kind::Key(e).c_str(), static_cast<int>(problem));
  ShowMessage(StoreProblemText(Kind::Key(e), problem));
  return true;
}

template <typename Kind, typename List>
bool RewriteDatabase(const List& list, const TableLocation& where) {
  const char separator = DecimalSeparator();
  // An entry read from a table always reads back; one that would not (a change made in memory)
  // is left out on its own, so that it cannot keep every other change from being stored.
  std::string content = Kind::Header() + kLineEnd;
  bool refused = false;
  for (const auto& e : list.Entries()) {
    if (RefuseUnstorable<Kind>(e)) {
      refused = true;
      continue;
    }
    content += Kind::Line(e, separator);
    content += kLineEnd;
  }
  // The lines no entry was read from go back as they were, behind the entries: the phone on
  // such a line is the operator's to mend, never the rewrite's to drop.
  for (const UnreadLine& u : list.UnreadLines()) {
    content += u.text;
    content += kLineEnd;
  }

  const WriteTarget target = ChooseWriteTarget(std::string(Kind::kBase) + ".TXT", where);
  // The previous table becomes the backup before anything replaces it; the table itself is
  // only ever replaced whole, so at every moment one complete version of it is on disk.
  if (kav::FileExists(target.path)) {
    std::string previous;
    if (!kav::ReadFile(target.path, previous, kLargestDatabase)) {
      ReportNotWritten(target.path, "the previous table cannot be read for its backup");
      return false;
    }
    const std::string backup = FindFileNoCase(target.dir, std::string(Kind::kBase) + ".BAK");
    std::string error;
    if (!kav::WriteFileAtomic(backup, previous, &error)) {
      ReportNotWritten(target.path, "backup " + backup + ": " + error);
      return false;
    }
  }
  kav::Trace("Start writing: %s\n", target.path.c_str());
  std::string error;
  if (!kav::WriteFileAtomic(target.path, content, &error)) {
    kav::Trace("writing end (error !)\n");
    ReportNotWritten(target.path, error);
    return false;
  }
  // Its entries are in the new table now (the list was read with them); until the table was
  // in place they lived only there. A refused entry may be one of them, and the backup holds
  // only the previous table: then the second file stays, and its other entries, being in the
  // table now, are not merged again.
  const std::string second = FindFileNoCase(target.dir, std::string(Kind::kBase) + "._XT");
  if (refused) {
    if (kav::FileExists(second)) kav::Trace("Kavro: %s kept: an entry was refused\n", second.c_str());
  } else if (kav::FileExists(second) && ::unlink(second.c_str()) != 0) {
    kav::Trace("Kavro: %s not deleted: %s\n", second.c_str(), std::strerror(errno));
  }
  kav::Trace("writing end (no error)\n");
  return true;
}

template <typename Kind>
bool AppendEntry(const typename Kind::Entry& e, const TableLocation& where) {
  if (RefuseUnstorable<Kind>(e)) return false;
  const WriteTarget target = ChooseWriteTarget(std::string(Kind::kBase) + ".TXT", where);
  std::string content;
  if (kav::FileExists(target.path) && !kav::ReadFile(target.path, content, kLargestDatabase)) {
    ReportNotWritten(target.path, "the table cannot be read");
    return false;
  }
  // A last line without its line end (a table edited by hand) must not swallow the new one.
  if (!content.empty() && content.back() != '\n') content += kLineEnd;
  content += Kind::Line(e, DecimalSeparator()) + kLineEnd;
  std::string error;
  if (!kav::WriteFileAtomic(target.path, content, &error)) {
    ReportNotWritten(target.path, error);
    return false;
  }
  return true;
}

template <typename Kind>
bool WriteDefaultTable(const char* fileName, const typename Kind::Entry& e, const TableLocation& where) {
  if (RefuseUnstorable<Kind>(e)) return false;
  const WriteTarget target = ChooseWriteTarget(fileName, where);
  std::string content = Kind::Header() + kLineEnd + Kind::Line(e, DecimalSeparator()) + kLineEnd;
  // The new entry replaces the readable ones; a line the reader could not use stays, after it, for
  // the operator to mend (the reader skips it as before).
  std::string old;
  if (kav::FileExists(target.path) && !kav::ReadFile(target.path, old, kLargestDatabase)) {
    ReportNotWritten(target.path, "the table cannot be read");
    return false;
  }
  std::string line;
  ForEachTableLine(old, [&](std::string_view text) {
    if (text.empty()) return;
    line.assign(text);
    if (Kind::kUpgradeTabs > 0) UpgradeEntryLine(line, Kind::kUpgradeTabs);
    typename Kind::Entry work{};
    if (Kind::Parse(line, work) == LineKind::Damaged) content += std::string(text) + kLineEnd;
  });
  std::string error;
  if (!kav::WriteFileAtomic(target.path, content, &error)) {
    ReportNotWritten(target.path, error);
    return false;
  }
  return true;
}

// A shortcut as the files read it back: every ',' is a '.'.
std::string AsRead(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

template <typename List>
int FindShortcutIn(const List& list, std::string_view shortcut) {
  // What the field can hold of the key: an entry stored under a longer shortcut kept this much.
  const std::string key = AsRead(shortcut.substr(0, sizeof(typename List::Entry{}.Shortcut) - 1));
  const auto& entries = list.Entries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (AsRead(FieldText(entries[i].Shortcut)) == key) return static_cast<int>(i);
  return -1;
}

// A table text with two "%s": the first takes `a`, the second `b` (texts are never scanned
// again, so a key holding "%s" stays as it is).
std::string FillTwo(const std::string& text, const std::string& a, const std::string& b) {
  const size_t first = text.find("%s");
  if (first == std::string::npos) return text;
  const std::string rest = text.substr(first + 2);
  return text.substr(0, first) + a + ReplaceFirst(rest, "%s", b);
}

}  // namespace

// ===== Lists

int FindTac(const TacAttenuationList& list, int32_t tac) {
  const auto& entries = list.Entries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].TAC == tac) return static_cast<int>(i);
  return -1;
}

int FindShortcut(const ShortcutAttenuationList& list, std::string_view shortcut) { return FindShortcutIn(list, shortcut); }

int FindShortcut(const C2kAttenuationList& list, std::string_view shortcut) { return FindShortcutIn(list, shortcut); }

char DecimalSeparator() { return kav::GetLanguage() == kav::LangGerman ? ',' : '.'; }

// ===== Lines

std::string TacHeaderLine() {
  std::string h = "Mobiletype\tTAC";
  for (const Band& b : kGsmWcdmaBands)
    for (int r = 0; r < b.ranges; ++r) h += kav::Format("\t%s_%s_IN\t%s_%s_OUT", b.name, kRanges[r], b.name, kRanges[r]);
  return h + "\tPosition\tPicturefile\tRequiresHandling\tSelectedBands";
}

std::string ShortcutHeaderLine() { return "Shortcut" + TacHeaderLine().substr(std::strlen("Mobiletype\tTAC")); }

std::string C2kHeaderLine() { return kC2kHeader; }

std::string FormatTacEntryLine(const TacAttenuationEntry& e, char separator) {
  const std::string_view name = FieldText(e.Mobiletype);
  std::string keys = kav::Format("%.*s\t%li", static_cast<int>(name.size()), name.data(), static_cast<long>(e.TAC));
  return FirstPart(std::move(keys), e.Loss, separator) + Ending(e) +
         kav::Format("\t%li", static_cast<long>(e.SelectedBands));
}

std::string FormatShortcutEntryLine(const ShortcutAttenuationEntry& e, char separator) {
  return FirstPart(std::string(FieldText(e.Shortcut)), e.Loss, separator) + Ending(e) +
         kav::Format("\t%li", static_cast<long>(e.SelectedBands));
}

std::string FormatC2kEntryLine(const C2kAttenuationEntry& e, char separator) {
  return FirstPart(std::string(FieldText(e.Shortcut)), e.Loss, separator) + Ending(e);
}

// ===== Store checks

bool PictureStaysInFolder(std::string_view name) {
  if (name.empty()) return true;
  if (name.front() == '/' || name.front() == '\\' || name.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    if (name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

StoreProblem CheckShortcutKey(std::string_view shortcut) {
  if (HoldsLineBreakOrTab(shortcut)) return StoreProblem::TextCharacter;
  if (shortcut == "Shortcut") return StoreProblem::HeaderName;
  return StoreProblem::None;
}

StoreProblem CheckEntryForStore(const TacAttenuationEntry& e) {
  return CheckCommon(e, FieldText(e.Mobiletype), "Mobiletype", KeyComma::Refused);
}

StoreProblem CheckEntryForStore(const ShortcutAttenuationEntry& e) {
  return CheckCommon(e, FieldText(e.Shortcut), "Shortcut", KeyComma::Allowed);
}

StoreProblem CheckEntryForStore(const C2kAttenuationEntry& e) {
  return CheckCommon(e, FieldText(e.Shortcut), "Shortcut", KeyComma::Allowed);
}

std::string StoreProblemText(const std::string& key, StoreProblem problem) {
  int why = 0;
  switch (problem) {
    case StoreProblem::None: return std::string();
    case StoreProblem::TextCharacter: why = kWhyTextCharacter; break;
    case StoreProblem::HeaderName: why = kWhyHeaderName; break;
    case StoreProblem::LossValue: why = kWhyLossValue; break;
  }
  return FillTwo(kav::app::AppString(kMsgEntryNotStored), key, kav::app::AppString(why));
}

std::string UnreadLinesText(const std::vector<UnreadLine>& lines) {
  if (lines.empty()) return std::string();
  std::string list;
  for (size_t i = 0; i < lines.size() && i < kUnreadLinesListed; ++i) {
    std::string item = ReplaceFirst(kav::app::AppString(kUnreadLineItem), "%s", "\x01");
    item = ReplaceFirst(item, "%i", kav::Format("%zu", lines[i].number));
    list += "\n" + ReplaceFirst(item, "\x01", lines[i].path);
  }
  if (lines.size() > kUnreadLinesListed)
    list += "\n" + ReplaceFirst(kav::app::AppString(kUnreadLinesMore), "%i", kav::Format("%zu", lines.size() - kUnreadLinesListed));
  return ReplaceFirst(kav::app::AppString(kMsgUnreadLines), "%s", "\n" + list);
}

void TellUnreadLines(const std::vector<UnreadLine>& lines) {
  if (lines.empty()) return;
  for (const UnreadLine& u : lines) kav::Trace("Kavro: told: %s line %zu cannot be read\n", u.path.c_str(), u.number);
  ShowMessage(UnreadLinesText(lines));
}

std::string PicturePathInFolder(const std::string& folder, std::string_view pictureFile) {
  if (pictureFile.empty()) return std::string();
  if (!PictureStaysInFolder(pictureFile)) {
    kav::Trace("Kavro: picture file name '%.*s' leaves the picture folder; no picture\n",
               static_cast<int>(pictureFile.size()), pictureFile.data());
    return std::string();
  }
  // The folders of the name as they are, its file name in any letter case.
  const size_t cut = pictureFile.find_last_of("/\\");
  if (cut == std::string_view::npos) return FindFileNoCase(folder, std::string(pictureFile));
  return FindFileNoCase(kav::JoinPath(folder, std::string(pictureFile.substr(0, cut))), std::string(pictureFile.substr(cut + 1)));
}

std::string PositionPictureName(std::string_view pictureFile) {
  const size_t cut = pictureFile.find_last_of("/\\");
  const size_t at = cut == std::string_view::npos ? 0 : cut + 1;
  return std::string(pictureFile.substr(0, at)) + "Pos_" + std::string(pictureFile.substr(at));
}

std::string PlacementPicturePath(const std::string& bitmapSetting, const std::string& programDir,
                                 std::string_view pictureFile) {
  if (pictureFile.empty()) return std::string();
  return PicturePathInFolder(ResolveDirectorySetting(bitmapSetting, programDir), PositionPictureName(pictureFile));
}

// ===== Reading and writing

bool GetAttenuationList(TacAttenuationList& list, const TableLocation& where, ReadTraces traces) {
  return ReadDatabase<TacKind>(list, where, traces);
}
bool ReadShortcutDatabase(ShortcutAttenuationList& list, const TableLocation& where) {
  return ReadDatabase<ShortcutKind>(list, where, ReadTraces::Editor);
}
bool ReadC2kDatabase(C2kAttenuationList& list, const TableLocation& where) {
  return ReadDatabase<C2kKind>(list, where, ReadTraces::Editor);
}

bool WriteTacDatabase(const TacAttenuationList& list, const TableLocation& where) {
  return RewriteDatabase<TacKind>(list, where);
}
bool WriteShortcutDatabase(const ShortcutAttenuationList& list, const TableLocation& where) {
  return RewriteDatabase<ShortcutKind>(list, where);
}
bool WriteC2kDatabase(const C2kAttenuationList& list, const TableLocation& where) {
  return RewriteDatabase<C2kKind>(list, where);
}

bool AppendTacEntry(const TacAttenuationEntry& entry, const TableLocation& where) {
  return AppendEntry<TacKind>(entry, where);
}
bool AppendShortcutEntry(const ShortcutAttenuationEntry& entry, const TableLocation& where) {
  return AppendEntry<ShortcutKind>(entry, where);
}
bool AppendC2kEntry(const C2kAttenuationEntry& entry, const TableLocation& where) {
  return AppendEntry<C2kKind>(entry, where);
}

bool WriteDefaultAttenuation(const TacAttenuationEntry& entry, const TableLocation& where) {
  return WriteDefaultTable<TacKind>("DEFAULT.TXT", entry, where);
}
bool WriteDefaultC2kAttenuation(const C2kAttenuationEntry& entry, const TableLocation& where) {
  return WriteDefaultTable<C2kKind>("C2KDEFAULT.TXT", entry, where);
}

// ===== Save rules

bool EntriesEqual(const TacAttenuationEntry& a, const TacAttenuationEntry& b) {
  return SameCommonValues(a, b) && a.SelectedBands == b.SelectedBands;
}
bool EntriesEqual(const ShortcutAttenuationEntry& a, const ShortcutAttenuationEntry& b) {
  return SameCommonValues(a, b) && a.SelectedBands == b.SelectedBands;
}
bool EntriesEqual(const C2kAttenuationEntry& a, const C2kAttenuationEntry& b) { return SameCommonValues(a, b); }

int ApplyTacChange(TacAttenuationList& list, int index, const TacAttenuationEntry& changed, bool forAllTacs) {
  if (index < 0 || index >= list.GetCount()) return 0;
  if (!forAllTacs) {
    list.SetAt(index, changed);
    return 1;
  }
  int count = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    TacAttenuationEntry e = list.GetAt(i);
    if (!EqualNoCase(FieldText(e.Mobiletype), FieldText(changed.Mobiletype))) continue;
    const int32_t tac = e.TAC;
    e = changed;
    e.TAC = tac;
    list.SetAt(i, e);
    ++count;
  }
  return count;
}

}  // namespace kav::attenuation
