// Private-profile INI files with the semantics the stored settings rely on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "kav/Export.h"

namespace kav {

// An INI file held in memory. Section and key names compare without regard to
// letter case, the first match wins, lines that are not understood and the order
// of everything are kept, new keys go to the end of their section, new sections to
// the end of the file, lines end in CR LF when written. Save() writes atomically.
class KAV_API IniFile {
public:
  IniFile() = default;
  explicit IniFile(std::string path);

  // Loads the file; a missing file is an empty INI (returns false, no error).
  bool Load();
  bool Load(const std::string& path);
  // Writes the whole file through a temporary file and a rename. On failure the
  // old file is untouched and `error` says why.
  bool Save(std::string* error = nullptr) const;

  bool Get(const std::string& section, const std::string& key, std::string& value) const;
  std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
  int GetInt(const std::string& section, const std::string& key, int def) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  // Removes a key (first match), or a whole section when key is empty.
  void Remove(const std::string& section, const std::string& key);
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;

  const std::string& Path() const { return path_; }
  std::string Text() const;        // the file's contents as Save() writes them
  void SetText(const std::string& text);

private:
  enum class Kind : uint8_t { Other, Section, Key };
  // One line of the file: where its text lies in `text_` and what it is. Lines are chained
  // in file order through `next`, so that a key added to a section in the middle of a large
  // file moves no other line.
  struct Line {
    size_t at = 0;           // the line's text in text_, without its line end
    uint32_t size = 0;
    uint32_t nameAt = 0;     // the section or key name, from `at`
    uint32_t nameSize = 0;
    int32_t next = -1;
    int32_t link = -1;       // a key: the header of its section; a header: its last key (-1: none)
    Kind kind = Kind::Other;
    bool indexed = false;    // a header whose keys are in keys_; a short section is read line by line
  };
  // Name hashes to the first line that carries the name. Two names may share a hash: the
  // line found is always compared with the name, and a mismatch falls back to a scan.
  class NameTable {
  public:
    // An empty table with room for `names` names.
    void Reset(size_t names);
    int32_t Find(uint64_t hash) const;
    // Keeps the line already stored under `hash`: the first in file order wins.
    void Add(uint64_t hash, int32_t line);
    // Whether `names` more fit; when not, the owner rebuilds the table from its lines.
    bool HasRoom(size_t names) const { return (used_ + names) * 2 <= slots_.size(); }

  private:
    struct Slot {
      uint32_t tag;  // the high half of the hash (the low half chose the slot)
      int32_t line;  // -1: free
    };
    std::vector<Slot> slots_;
    size_t used_ = 0;
  };

  void Adopt(std::string text);
  std::string_view Raw(const Line& line) const { return std::string_view(text_).substr(line.at, line.size); }
  std::string_view Name(const Line& line) const { return Raw(line).substr(line.nameAt, line.nameSize); }
  const Line& At(int32_t index) const { return lines_[static_cast<size_t>(index)]; }
  Line& At(int32_t index) { return lines_[static_cast<size_t>(index)]; }
  Line NewLine(std::string_view raw);
  void Classify(Line& line, bool firstLine) const;
  int32_t Link(Line line, int32_t after);
  void Cut(int32_t first, int32_t count);
  void Reindex();
  void IndexLongSection(int32_t header);
  int32_t FindSection(std::string_view section) const;
  int32_t FindKey(std::string_view section, std::string_view key) const;
  int32_t FindKeyIn(int32_t header, std::string_view key) const;

  std::string path_;
  std::string text_;         // the file as read, then the text of every line changed or added
  std::vector<Line> lines_;  // in the order they were read or added; `head_` starts the file order
  int32_t head_ = -1;
  int32_t tail_ = -1;
  NameTable sections_;       // section name -> its first header
  NameTable keys_;           // (header, key name) -> the key's first line in a long section
};

// The Windows functions of the same names, over IniFile. Each call reads the file
// (and a write writes it back atomically), as the original did.
// GetPrivateProfileString copies at most size-1 characters and terminates; it returns
// the number of characters copied. A null key lists the keys of the section, a
// null section the sections, each terminated, the list ending in a second NUL.
KAV_API int GetPrivateProfileString(const char* section, const char* key, const char* def,
                                    char* buffer, int size, const char* path);
KAV_API int GetPrivateProfileInt(const char* section, const char* key, int def, const char* path);
// A null value removes the key, a null key the whole section. Returns false on a
// write failure.
KAV_API bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                                       const char* path);

}  // namespace kav
