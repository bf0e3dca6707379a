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
  lines_.clear();
  std::string text;
  if (path_.empty() || !ReadFile(path_, text)) return false;
  SetText(text);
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

void IniFile::SetText(const std::string& text) {
  lines_.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > pos && text[stop - 1] == '\r') --stop;
    Line line;
    line.raw = text.substr(pos, stop - pos);
    std::string_view view(line.raw);
    // A byte-order mark written by some editors must not hide the first section.
    if (lines_.empty() && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    std::string trimmed = Trim(view);
    if (!trimmed.empty() && trimmed[0] == '[') {
      size_t close = trimmed.find(']');
      line.isSection = true;
      line.section = Trim(std::string_view(trimmed).substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#') {
      size_t eq = trimmed.find('=');
      if (eq != std::string::npos) {
        std::string key = Trim(std::string_view(trimmed).substr(0, eq));
        if (!key.empty()) {
          line.isKey = true;
          line.key = std::move(key);
          line.value = Trim(std::string_view(trimmed).substr(eq + 1));
        }
      }
    }
    lines_.push_back(std::move(line));
    pos = next;
  }
  // Keys are only meaningful inside a section; those before the first one are kept as text.
  std::string current;
  bool inSection = false;
  for (auto& line : lines_) {
    if (line.isSection) {
      inSection = true;
      current = line.section;
    } else if (line.isKey) {
      if (!inSection) {
        line.isKey = false;
        line.key.clear();
        line.value.clear();
      } else {
        line.section = current;
      }
    }
  }
}

std::string IniFile::Text() const {
  std::string out;
  for (const auto& line : lines_) {
    out += line.raw;
    out += "\r\n";
  }
  return out;
}

int IniFile::FindSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].isSection && EqualNoCase(lines_[i].section, section)) return static_cast<int>(i);
  }
  return -1;
}

int IniFile::FindKey(const std::string& section, const std::string& key) const {
  int s = FindSection(section);
  if (s < 0) return -1;
  for (size_t i = static_cast<size_t>(s) + 1; i < lines_.size() && !lines_[i].isSection; ++i) {
    if (lines_[i].isKey && EqualNoCase(lines_[i].key, key)) return static_cast<int>(i);
  }
  return -1;
}

bool IniFile::Get(const std::string& section, const std::string& key, std::string& value) const {
  int k = FindKey(section, key);
  if (k < 0) return false;
  value = Unquote(lines_[static_cast<size_t>(k)].value);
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

void IniFile::Set(const std::string& section, const std::string& keyIn, const std::string& valueIn) {
  if (!IsWritableName(section, keyIn)) return;
  const std::string sectionName = Trim(section);
  const std::string key = Trim(keyIn);
  const std::string value = CutAtLineBreak(valueIn);

  Line entry;
  entry.isKey = true;
  entry.section = sectionName;
  entry.key = key;
  entry.value = Trim(value);

  int k = FindKey(sectionName, key);
  if (k >= 0) {
    Line& line = lines_[static_cast<size_t>(k)];
    entry.section = line.section;
    entry.key = line.key;  // keep the spelling the file already has
    entry.raw = line.key + "=" + value;
    line = std::move(entry);
    return;
  }
  entry.raw = key + "=" + value;
  int s = FindSection(sectionName);
  if (s >= 0) {
    size_t at = static_cast<size_t>(s) + 1;
    entry.section = lines_[static_cast<size_t>(s)].section;
    for (size_t i = at; i < lines_.size() && !lines_[i].isSection; ++i) {
      if (lines_[i].isKey) at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return;
  }
  if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(Line{});
  Line header;
  header.isSection = true;
  header.section = sectionName;
  header.raw = "[" + sectionName + "]";
  lines_.push_back(std::move(header));
  lines_.push_back(std::move(entry));
}

void IniFile::Remove(const std::string& section, const std::string& key) {
  if (key.empty()) {
    int s = FindSection(section);
    if (s < 0) return;
    size_t end = static_cast<size_t>(s) + 1;
    while (end < lines_.size() && !lines_[end].isSection) ++end;
    lines_.erase(lines_.begin() + s, lines_.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
  int k = FindKey(section, key);
  if (k >= 0) lines_.erase(lines_.begin() + k);
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const auto& line : lines_) {
    if (!line.isSection) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || EqualNoCase(n, line.section);
    if (!seen) names.push_back(line.section);
  }
  return names;
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
  std::vector<std::string> names;
  int s = FindSection(section);
  if (s < 0) return names;
  for (size_t i = static_cast<size_t>(s) + 1; i < lines_.size() && !lines_[i].isSection; ++i) {
    if (!lines_[i].isKey) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || EqualNoCase(n, lines_[i].key);
    if (!seen) names.push_back(lines_[i].key);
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
