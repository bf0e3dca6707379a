// Where the office exports write.
#include "kav/ExportFolder.h"

#include <algorithm>

#include "kav/Files.h"
#include "kav/Ini.h"

namespace kav {

// Reads the setting anew on each call and falls back to "Exports" when only blanks remain, so
// front() has a character to test. Slashes are converted first, so "\data" counts as absolute
// while "out" goes below programDir.
std::string OfficeExportFolder(const std::string& programDir) {
  IniFile ini(JoinPath(programDir, "DatReport.INI"));
  ini.Load();
  std::string folder = ini.GetString("Office Export", "Export Folder", "Exports");
  const size_t first = folder.find_first_not_of(" \t");
  const size_t last = folder.find_last_not_of(" \t");
  folder = first == std::string::npos ? std::string() : folder.substr(first, last - first + 1);
  if (folder.empty()) folder = "Exports";
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder.front() == '/' ? folder : JoinPath(programDir, folder);
}

}  // namespace kav
