// ExportWord: the Word exporter (library DocReport); collects the report and writes it into a new document at the end.
#pragma once
#include <cstdint>
#include <memory>

#include "kav/Export.h"
#include "kav/ExportData.h"

namespace kav {
class ReportRows;
struct ResultCells;
namespace automation {
class Host;
}
}  // namespace kav

class KAV_API ExportWord : public ExportData {
public:
  ExportWord();
  ~ExportWord() override;
  ExportWord(const ExportWord&) = delete;
  ExportWord& operator=(const ExportWord&) = delete;

  // Reaches the word processor (the running one or a new one), adds the document and its tab stops.
  void ExportStart(uint32_t flags) override;
  // Writes the collected rows into the document and lets go of the word processor.
  void ExportEnd() override;
  KAV_EXPORTDATA_SHOW_RESULTS
  void ShowInvalid(uint32_t row) override;
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override;
  void ShowTestSetHeader(uint32_t row, const char* text) override;
  void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) override;
  // Collects the title as row 0; returns 2, the view's next line.
  int ShowReportHeader(const char* headerBitmapPath) override;
  void ShowRowHeader(uint32_t row) override;

  // This library's automation servers: what tests steer and look at.
  static kav::automation::Host& Automation();

  // Row kinds of the collected table.
  enum RowKind : uint16_t { KindResult = 0, KindHeaderEntry = 2, KindTestSet = 3, KindTestNameCondition = 4, KindTitle = 5 };

private:
  bool AdjustArrays(uint32_t row);
  void CollectResult(uint32_t row, const kav::ResultCells& cells, const char* unit, unsigned char verdict, unsigned char state);

  std::unique_ptr<kav::ReportRows> rows_;
};
