// ExportExcel: the Excel exporter (library XlsReport); writes every report line at once into a new workbook.
#pragma once
#include <cstdint>

#include "kav/Export.h"
#include "kav/ExportData.h"

namespace kav::automation {
class Host;
}

class KAV_API ExportExcel : public ExportData {
public:
  ExportExcel();
  ~ExportExcel() override;
  ExportExcel(const ExportExcel&) = default;
  ExportExcel& operator=(const ExportExcel&) = default;

  // Reaches the spreadsheet application (the running one or a new one) and adds the workbook.
  void ExportStart(uint32_t flags) override;
  // Hands the application to the operator and lets go of it.
  void ExportEnd() override;
  KAV_EXPORTDATA_SHOW_RESULTS
  void ShowInvalid(uint32_t row) override;
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override;
  void ShowTestSetHeader(uint32_t row, const char* text) override;
  void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) override;
  // Writes the title into A1; returns 0, so the first report line lands in sheet row 2.
  int ShowReportHeader(const char* headerBitmapPath) override;
  void ShowRowHeader(uint32_t row) override;

  // This library's automation servers: what tests steer and look at.
  static kav::automation::Host& Automation();
};
