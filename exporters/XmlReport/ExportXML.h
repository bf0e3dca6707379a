// ExportXML: the XML exporter (library XmlReport): the report as one UTF-8 XML document.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kav/Export.h"
#include "kav/ExportData.h"

namespace kav {
class ReportRows;
struct ResultCells;
}

class KAV_API ExportXML : public ExportData {
public:
  ExportXML();
  ~ExportXML() override;
  ExportXML(const ExportXML&) = delete;
  ExportXML& operator=(const ExportXML&) = delete;

  void ExportStart(uint32_t flags) override;
  // Writes the document to ExportPath, or to a file chosen in the save dialog.
  void ExportEnd() override;
  KAV_EXPORTDATA_SHOW_RESULTS
  void ShowInvalid(uint32_t row) override;
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override;
  void ShowTestSetHeader(uint32_t row, const char* text) override;
  void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) override;
  // Keeps the report title in row 0 (the document never shows it); returns 2.
  int ShowReportHeader(const char* headerBitmapPath) override;
  // The document has no column headings.
  void ShowRowHeader(uint32_t row) override;

private:
  bool AdjustArrays(uint32_t row);
  void CollectResult(uint32_t row, const kav::ResultCells& cells, const char* unit, unsigned char verdict, unsigned char state);
  // Escapes the five XML specials and recodes Windows-1252 to UTF-8; control bytes
  // other than TAB, CR and LF, which no XML document may hold, are dropped.
  void ConvertISOStrings(std::string& out, const std::string& in) const;
  // An escaped text made name-like: blanks, ':', '(', ')', '+', '-', '@' and the
  // escaped specials replaced or removed.
  void ConvertToTag(std::string& out, const std::string& in) const;
  std::string BuildDocument() const;

  std::unique_ptr<kav::ReportRows> rows_;
};
