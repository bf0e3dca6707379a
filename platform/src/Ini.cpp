// Private-profile INI files: an in-memory reader/writer with the Windows lookup rules, and the profile functions.
#include "kav/Ini.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "kav/Files.h"
#include "kav/Text.h"
#include "kav/Numbers.h"

namespace kav {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view s) { return std::string(kav::TrimBlanks(s)); }

using kav::EqualNoCase;
using kav::LowerAscii;
using kav::TrimBlanks;

// A value written as "text" is returned without its quotes, as the Windows function does.
std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

// A line break inside a name or value would split the line and plant foreign keys in
// the file; the reader would only ever see the text up to the break, so that is what is kept.
std::string CutAtLineBreak(const std::string& s) {
  size_t p = s.find_first_of("\r\n");
  return p == std::string::npos ? s : s.substr(0, p);
}

// Names that the reader could never find again are not written.
bool IsWritableName(const std::string& sectionIn, const std::string& keyIn) {
  if (sectionIn.find_first_of("\r\n") != std::string::npos || keyIn.find_first_of("\r\n") != std::string::npos)
    return false;
  const std::string section = Trim(sectionIn);
  const std::string key = Trim(keyIn);
  return !section.empty() && section.find(']') == std::string::npos && !key.empty() &&
         key.find('=') == std::string::npos && key[0] != '[' && key[0] != ';' && key[0] != '#';
}

// One lock for every profile function: their read-modify-write cycles on the same
// file would otherwise lose each other's changes when called from several threads.
std::mutex& ProfileMutex() {
  static std::mutex mutex;
  return mutex;
}

// Copies a list of names as the Windows functions return it: each name terminated, the
// list ended by a second NUL; when the buffer is too small the list is cut so that it
// still ends in two NULs, and size-2 is returned.
int CopyList(const std::vector<std::string>& names, char* buffer, int size) {
  std::string list;
  for (const auto& n : names) {
    list += n;
    list += '\0';
  }
  const size_t cap = static_cast<size_t>(size);
  if (list.size() + 1 <= cap) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<int>(list.size());
  }
  if (cap < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), cap - 2);
  buffer[cap - 2] = '\0';
  buffer[cap - 1] = '\0';
  return size - 2;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

bool IniFile::Load() {
  Adopt(std::string());
  std::string text;
  if (path_.empty() || !ReadFile(path_, text)) return false;
  Adopt(std::move(text));
  return true;
}

bool IniFile::Load(const std::string& path) {
  path_ = path;
  return Load();
}

bool IniFile::Save(std::string* error) const {
  if (path_.empty()) {
    if (error) *error = "no file name";
    return false;
  }
  return WriteFileAtomic(path_, Text(), error);
}

// ---------------------------------------------------------------- name tables

namespace {

// FNV-1a over the name folded to lower case, so that names equal without regard to case
// hash alike.
uint64_t FoldedHash(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(LowerAscii(c));
    h *= 1099511628211ull;
  }
  return h;
}

// A key's hash within the section that starts at line `header`.
uint64_t KeyHash(int32_t header, std::string_view key) {
  uint64_t h = FoldedHash(key) ^ (static_cast<uint64_t>(static_cast<uint32_t>(header)) * 0x9E3779B97F4A7C15ull);
  h ^= h >> 31;
  return h * 0xBF58476D1CE4E5B9ull;
}

}  // namespace

void IniFile::NameTable::Reset(size_t names) {
  size_t size = 16;
  while (size < names * 2 + 2) size *= 2;
  slots_.assign(size, Slot{0, -1});
  used_ = 0;
}

int32_t IniFile::NameTable::Find(uint64_t hash) const {
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  const auto tag = static_cast<uint32_t>(hash >> 32);
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    if (slots_[i].line < 0) return -1;
    if (slots_[i].tag == tag) return slots_[i].line;
  }
}

void IniFile::NameTable::Add(uint64_t hash, int32_t line) {
  const size_t mask = slots_.size() - 1;
  const auto tag = static_cast<uint32_t>(hash >> 32);
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    if (slots_[i].line < 0) {
      slots_[i] = Slot{tag, line};
      ++used_;
      return;
    }
    if (slots_[i].tag == tag) return;
  }
}

// ---------------------------------------------------------------- lines

IniFile::Line IniFile::NewLine(std::string_view raw) {
  Line line;
  line.at = text_.size();
  line.size = static_cast<uint32_t>(raw.size());
  text_.append(raw);
  Classify(line, false);
  return line;
}

void IniFile::Classify(Line& line, bool firstLine) const {
  line.kind = Kind::Other;
  line.nameAt = line.nameSize = 0;
  const std::string_view raw = Raw(line);
  std::string_view view = raw;
  // A byte-order mark written by some editors must not hide the first section.
  if (firstLine && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  const std::string_view trimmed = TrimBlanks(view);
  std::string_view name;
  if (!trimmed.empty() && trimmed[0] == '[') {
    const size_t close = trimmed.find(']');
    name = TrimBlanks(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    line.kind = Kind::Section;
  } else if (!trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#') {
    const size_t eq = trimmed.find('=');
    if (eq != std::string_view::npos) {
      name = TrimBlanks(trimmed.substr(0, eq));
      if (!name.empty()) line.kind = Kind::Key;
    }
  }
  if (line.kind != Kind::Other && !name.empty()) {
    line.nameAt = static_cast<uint32_t>(name.data() - raw.data());
    line.nameSize = static_cast<uint32_t>(name.size());
  }
}

// Links a line into the file order after line `after` (-1: at the start).
int32_t IniFile::Link(Line line, int32_t after) {
  const auto index = static_cast<int32_t>(lines_.size());
  line.next = after < 0 ? head_ : At(after).next;
  lines_.push_back(line);
  if (after < 0) head_ = index;
  else At(after).next = index;
  if (line.next < 0) tail_ = index;
  return index;
}

// Takes `count` lines from line `first` on out of the file order; their slots stay unused
// until the next load. The caller reindexes.
void IniFile::Cut(int32_t first, int32_t count) {
  int32_t before = -1;
  for (int32_t i = head_; i != first; i = At(i).next) before = i;
  int32_t after = first;
  for (int32_t n = 0; n < count; ++n) {
    const int32_t next = At(after).next;
    At(after) = Line{};
    after = next;
  }
  if (before < 0) head_ = after;
  else At(before).next = after;
  if (after < 0) tail_ = before;
}

// Sections longer than this are found through keys_; shorter ones are read line by line,
// which costs no more than the table and spares a large file a table of every key.
constexpr int kLongSection = 64;

// Rebuilds the sections' links and the name tables from the lines in file order.
void IniFile::Reindex() {
  size_t sections = 0;
  size_t indexedKeys = 0;
  int32_t header = -1;
  int blockLines = 0;
  int blockKeys = 0;
  const auto endBlock = [&]() {
    if (header < 0) return;
    At(header).indexed = blockLines > kLongSection;
    if (At(header).indexed) indexedKeys += static_cast<size_t>(blockKeys);
  };
  for (int32_t i = head_; i >= 0; i = At(i).next) {
    Line& line = At(i);
    if (line.kind == Kind::Section) {
      endBlock();
      header = i;
      line.link = -1;
      blockLines = blockKeys = 0;
      ++sections;
      continue;
    }
    ++blockLines;
    if (line.kind != Kind::Key) continue;
    // Keys are only meaningful inside a section; those before the first one are kept as text.
    if (header < 0) {
      line.kind = Kind::Other;
      continue;
    }
    line.link = header;
    At(header).link = i;
    ++blockKeys;
  }
  endBlock();
  // Room to add half as many again before the next rebuild.
  sections_.Reset(sections + sections / 2 + 8);
  keys_.Reset(indexedKeys + indexedKeys / 2 + 8);
  for (int32_t i = head_; i >= 0; i = At(i).next) {
    const Line& line = At(i);
    if (line.kind == Kind::Section) sections_.Add(FoldedHash(Name(line)), i);
    else if (line.kind == Kind::Key && At(line.link).indexed) keys_.Add(KeyHash(line.link, Name(line)), i);
  }
}

// A section that has grown long goes into keys_.
void IniFile::IndexLongSection(int32_t header) {
  if (At(header).indexed) return;
  int lines = 0;
  size_t keys = 0;
  for (int32_t i = At(header).next; i >= 0 && At(i).kind != Kind::Section; i = At(i).next) {
    ++lines;
    keys += At(i).kind == Kind::Key ? 1 : 0;
  }
  if (lines <= kLongSection) return;
  if (!keys_.HasRoom(keys)) {
    Reindex();
    return;
  }
  At(header).indexed = true;
  for (int32_t i = At(header).next; i >= 0 && At(i).kind != Kind::Section; i = At(i).next) {
    if (At(i).kind == Kind::Key) keys_.Add(KeyHash(header, Name(At(i))), i);
  }
}

void IniFile::Adopt(std::string text) {
  text_ = std::move(text);
  lines_.clear();
  head_ = tail_ = -1;
  lines_.reserve(static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
  size_t pos = 0;
  while (pos < text_.size()) {
    size_t end = text_.find('\n', pos);
    const size_t next = end == std::string::npos ? text_.size() : end + 1;
    if (end == std::string::npos) end = text_.size();
    size_t stop = end;
    if (stop > pos && text_[stop - 1] == '\r') --stop;
    Line line;
    line.at = pos;
    line.size = static_cast<uint32_t>(stop - pos);
    Classify(line, lines_.empty());
    Link(line, tail_);
    pos = next;
  }
  Reindex();
}

void IniFile::SetText(const std::string& text) { Adopt(text); }

std::string IniFile::Text() const {
  size_t size = 0;
  for (int32_t i = head_; i >= 0; i = At(i).next) size += At(i).size + 2;
  std::string out;
  out.reserve(size);
  for (int32_t i = head_; i >= 0; i = At(i).next) {
    out += Raw(At(i));
    out += "\r\n";
  }
  return out;
}

// ---------------------------------------------------------------- lookups

int32_t IniFile::FindSection(std::string_view section) const {
  const int32_t found = sections_.Find(FoldedHash(section));
  if (found < 0) return -1;
  if (EqualNoCase(Name(At(found)), section)) return found;
  // Another name with the same hash: the first matching header the long way.
  for (int32_t i = head_; i >= 0; i = At(i).next) {
    if (At(i).kind == Kind::Section && EqualNoCase(Name(At(i)), section)) return i;
  }
  return -1;
}

int32_t IniFile::FindKeyIn(int32_t header, std::string_view key) const {
  if (At(header).indexed) {
    const int32_t found = keys_.Find(KeyHash(header, key));
    if (found < 0) return -1;
    if (EqualNoCase(Name(At(found)), key) && At(found).link == header) return found;
    // Another name with the same hash: the section line by line.
  }
  for (int32_t i = At(header).next; i >= 0 && At(i).kind != Kind::Section; i = At(i).next) {
    if (At(i).kind == Kind::Key && EqualNoCase(Name(At(i)), key)) return i;
  }
  return -1;
}

int32_t IniFile::FindKey(std::string_view section, std::string_view key) const {
  const int32_t s = FindSection(section);
  return s < 0 ? -1 : FindKeyIn(s, key);
}

bool IniFile::Get(const std::string& section, const std::string& key, std::string& value) const {
  const int32_t k = FindKey(section, key);
  if (k < 0) return false;
  // The value follows the first '='; a key holds none.
  const std::string_view raw = Raw(At(k));
  value = Unquote(std::string(TrimBlanks(raw.substr(raw.find('=') + 1))));
  return true;
}

std::string IniFile::GetString(const std::string& section, const std::string& key, const std::string& def) const {
  std::string value;
  return Get(section, key, value) ? value : def;
}

int IniFile::GetInt(const std::string& section, const std::string& key, int def) const {
  std::string value;
  return Get(section, key, value) ? ParseInt(value.c_str()) : def;
}

// ---------------------------------------------------------------- changes

void IniFile::Set(const std::string& section, const std::string& keyIn, const std::string& valueIn) {
  if (!IsWritableName(section, keyIn)) return;
  const std::string sectionName = Trim(section);
  const std::string key = Trim(keyIn);
  const std::string value = CutAtLineBreak(valueIn);

  int32_t s = FindSection(sectionName);
  const int32_t k = s < 0 ? -1 : FindKeyIn(s, key);
  if (k >= 0) {
    // Keep the spelling the file already has; the name, and with it every link, stays.
    const std::string raw = std::string(Name(At(k))) + "=" + value;
    const Line changed = NewLine(raw);
    Line& line = At(k);
    line.at = changed.at;
    line.size = changed.size;
    line.nameAt = changed.nameAt;
    return;
  }
  if (s < 0) {
    if (tail_ >= 0 && !TrimBlanks(Raw(At(tail_))).empty()) Link(NewLine(""), tail_);
    s = Link(NewLine("[" + sectionName + "]"), tail_);
    if (sections_.HasRoom(1)) sections_.Add(FoldedHash(sectionName), s);
    else Reindex();
  }
  // After the section's last key, so that blank lines and comments closing it stay behind.
  const int32_t last = At(s).link;
  Line entry = NewLine(key + "=" + value);
  entry.link = s;
  const int32_t added = Link(entry, last >= 0 ? last : s);
  At(s).link = added;
  if (!At(s).indexed) IndexLongSection(s);
  else if (keys_.HasRoom(1)) keys_.Add(KeyHash(s, key), added);
  else Reindex();
}

void IniFile::Remove(const std::string& section, const std::string& key) {
  const int32_t s = FindSection(section);
  if (s < 0) return;
  if (key.empty()) {
    int32_t count = 1;
    for (int32_t i = At(s).next; i >= 0 && At(i).kind != Kind::Section; i = At(i).next) ++count;
    Cut(s, count);
  } else {
    const int32_t k = FindKeyIn(s, key);
    if (k < 0) return;
    Cut(k, 1);
  }
  // A later section or key of the same name may now come first.
  Reindex();
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (int32_t i = head_; i >= 0; i = At(i).next) {
    if (At(i).kind == Kind::Section && FindSection(Name(At(i))) == i) names.emplace_back(Name(At(i)));
  }
  return names;
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
  std::vector<std::string> names;
  const int32_t s = FindSection(section);
  if (s < 0) return names;
  for (int32_t i = At(s).next; i >= 0 && At(i).kind != Kind::Section; i = At(i).next) {
    if (At(i).kind == Kind::Key && FindKeyIn(s, Name(At(i))) == i) names.emplace_back(Name(At(i)));
  }
  return names;
}

int GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer, int size,
                            const char* path) {
  if (buffer == nullptr || size <= 0) return 0;
  try {
    IniFile ini;
    {
      std::lock_guard<std::mutex> lock(ProfileMutex());
      ini.Load(path ? path : "");
    }
    if (section == nullptr) return CopyList(ini.Sections(), buffer, size);
    if (key == nullptr) return CopyList(ini.Keys(section), buffer, size);
    std::string value;
    if (!ini.Get(section, key, value)) {
      // The Windows function drops trailing blanks of the default.
      value = def ? def : "";
      while (!value.empty() && IsSpace(value.back())) value.pop_back();
    }
    size_t n = std::min(value.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  } catch (...) {
    buffer[0] = '\0';
    return 0;
  }
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const char* path) {
  if (section == nullptr || key == nullptr || path == nullptr) return def;
  try {
    IniFile ini;
    {
      std::lock_guard<std::mutex> lock(ProfileMutex());
      ini.Load(path);
    }
    return ini.GetInt(section, key, def);
  } catch (...) {
    return def;
  }
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
  if (path == nullptr || *path == '\0') return false;
  // All null only asks to flush a cache; there is none.
  if (section == nullptr) return key == nullptr && value == nullptr;
  try {
    std::lock_guard<std::mutex> lock(ProfileMutex());
    IniFile ini(path);
    if (!ini.Load() && ::access(path, F_OK) == 0) {
      // The file exists but cannot be read: writing now would throw its contents away.
      return false;
    }
    const std::string before = ini.Text();
    if (key == nullptr) {
      ini.Remove(section, std::string());
    } else if (value == nullptr) {
      if (*key != '\0') ini.Remove(section, key);
    } else {
      if (!IsWritableName(section, key)) return false;
      ini.Set(section, key, value);
    }
    if (ini.Text() == before) return true;
    return ini.Save();
  } catch (...) {
    return false;
  }
}

}  // namespace kav
