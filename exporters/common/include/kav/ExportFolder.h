// Where the office exports write, by their settings in DatReport.INI: one rule for the exporters and the start's clean-up.
#pragma once
#include <string>

namespace kav {

// The "Export Folder" of the "Office Export" section (default "Exports"), blanks trimmed, '\' read as '/'; a relative
// folder lies below `programDir`.
std::string OfficeExportFolder(const std::string& programDir);

}  // namespace kav
