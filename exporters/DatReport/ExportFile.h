// ExportFile: the text exporter (library DatReport), delimited or fixed-column, settings in DatReport.INI.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kav/Export.h"
#include "kav/ExportData.h"

namespace kav {
class ReportRows;
struct ResultCells;
}

class KAV_API ExportFile : public ExportData {
public:
  // Reads DatReport.INI in the program directory (asked of the main window).
  ExportFile();
  // Writes the delimiter back to DatReport.INI.
  ~ExportFile() override;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  void ExportStart(uint32_t flags) override;
  // Writes the collected rows to ExportPath, or to a file chosen in the save dialog.
  void ExportEnd() override;
  KAV_EXPORTDATA_SHOW_RESULTS
  void ShowInvalid(uint32_t row) override;
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override;
  void ShowTestSetHeader(uint32_t row, const char* text) override;
  void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) override;
  // Writes the report title into row 0; returns 2, the view's next line.
  int ShowReportHeader(const char* headerBitmapPath) override;
  void ShowRowHeader(uint32_t row) override;

  // Settings of DatReport.INI, section "User specific export format".
  char DelimiterChar = '\t';
  std::string IniFilePath;
  bool MonospacedPrintout = false;
  int32_t CharsPerLine = 92;
  std::array<int32_t, 7> ColumnStops{};

private:
  bool AdjustArrays(uint32_t row);
  void CollectResult(uint32_t row, const kav::ResultCells& cells, const char* unit, unsigned char verdict, unsigned char state);
  // The whole file as the text-mode stream would have written it.
  std::string BuildText() const;
  void AppendDelimitedRow(std::string& out, uint32_t row) const;
  void AppendFixedRow(std::string& out, uint32_t row) const;

  std::unique_ptr<kav::ReportRows> rows_;
};
