// Handing a finished document to the operator: a new file in the export folder, opened on the desktop.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kav::automation::detail {

// Fills the file at `tempPath` (already created, empty); false and `error` on failure.
using FileWriter = std::function<bool(const std::string& tempPath, std::string& error)>;

// Writes `data` into the file at `path`, replacing its contents.
bool WriteBytes(const std::string& path, std::string_view data, std::string& error);

enum class DocumentKind { Workbook, Document };

// Writes the document as "Report_YYYYMMDD_HHMMSS<ext>" (with "-1", "-2", … when the
// name is taken) into the export folder of DatReport.INI, atomically, records it
// with the host and opens it when the settings ask for it. A failure is shown to the
// operator in a message box, as the office program itself would; returns the path
// written, or empty.
std::string PresentDocument(DocumentKind kind, const char* extension, const FileWriter& write);

}  // namespace kav::automation::detail
