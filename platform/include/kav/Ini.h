// Private-profile INI files with the semantics the stored settings rely on.
#pragma once
#include <cstddef>
#include <string>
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
  struct Line {
    std::string raw;       // the line as read, without its line end
    std::string section;   // set for a section header
    std::string key;       // set for a key=value line
    std::string value;
    bool isSection = false;
    bool isKey = false;
  };
  int FindSection(const std::string& section) const;
  int FindKey(const std::string& section, const std::string& key) const;
  std::string path_;
  std::vector<Line> lines_;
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
