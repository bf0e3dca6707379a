// ExportHTML: the HTML exporter (library HtmlReport): the report page and the writers of a framed presentation.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "kav/Export.h"
#include "kav/ExportData.h"

namespace kav {
class ReportRows;
struct ResultCells;
}

// The format of writeRTIAnker: anchor index, visible number, text.
extern KAV_API const char RTIAnkerFormat[];

class KAV_API ExportHTML : public ExportData {
public:
  ExportHTML();
  ~ExportHTML() override;
  ExportHTML(const ExportHTML&) = delete;
  ExportHTML& operator=(const ExportHTML&) = delete;

  void ExportStart(uint32_t flags) override;
  // Writes the page to ExportPath, or to a file chosen in the save dialog.
  void ExportEnd() override;
  KAV_EXPORTDATA_SHOW_RESULTS
  void ShowInvalid(uint32_t row) override;
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override;
  void ShowTestSetHeader(uint32_t row, const char* text) override;
  void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) override;
  // Writes the report title into row 0; returns 2, the view's next line.
  int ShowReportHeader(const char* headerBitmapPath) override;
  void ShowRowHeader(uint32_t row) override;

  // The report page; `directory` and `title` are not used. Texts of the report are
  // escaped for HTML.
  void writeReportFile(const std::string& path, const std::string& directory, const std::string& title);
  // Pages of a framed presentation (nothing in the system calls them): the frameset
  // over directory\name_toc.htm and directory\name_rep.htm, a header page, an empty
  // table of contents and a picture viewer. Only the frameset uses directory and name.
  void writeFrameFile(const std::string& path, const std::string& directory, const std::string& name);
  void writeHeaderFile(const std::string& path, const std::string& directory, const std::string& name);
  void writeContentFile(const std::string& path, const std::string& directory, const std::string& name);
  void writeShowAnnexFile(const std::string& path, const std::string& directory, const std::string& name);
  // One numbered anchor heading into a page the caller is writing: anchor RTI_<index>,
  // visible number index + 1.
  void writeRTIAnker(std::ostream* out, int index, const std::string& text);

private:
  bool AdjustArrays(uint32_t row);
  void CollectResult(uint32_t row, const kav::ResultCells& cells, const char* unit, unsigned char verdict, unsigned char state);
  std::string BuildPage() const;

  std::unique_ptr<kav::ReportRows> rows_;
};
