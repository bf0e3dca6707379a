// Collected report rows: the in-memory table the text, HTML, XML and Word exporters fill and write at the end.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kav/ExportData.h"
#include "kav/Module.h"

// The descriptor of the library that contains the calling code (generated from the
// exporters' string table into every exporter library).
kav::ModuleHandle KavThisModule();

namespace kav {

// Main-program string ids the exporters load (their texts: exporters/common/strings.tsv).
enum ExportStringId : int {
  IDS_HEAD_NAME = 31,
  IDS_HEAD_LOW = 32,
  IDS_HEAD_HIGH = 33,
  IDS_HEAD_VALUE = 34,
  IDS_HEAD_VERDICT = 35,
  IDS_REPORT_TITLE = 36,
  IDS_HEAD_UNIT = 40,
  IDS_FILTER_TEXT = 47,
  IDS_FILTER_HTML = 67,
  IDS_FILTER_XML = 68,
};

// The cells one ShowResult form gives: a limit the form does not have (a bool in its
// place) is absent and leaves its cell untouched.
struct ResultCells {
  std::optional<std::string> low;
  std::optional<std::string> high;
  std::string value;
};
// One per form of (low, high, value); numbers as "%3.2f" (double) and "%i" (int).
ResultCells CellsOf(const char* low, const char* high, double value);
ResultCells CellsOf(bool low, bool high, bool value);
ResultCells CellsOf(bool low, bool high, int value);
ResultCells CellsOf(bool low, bool high, double value);
ResultCells CellsOf(int low, bool high, int value);
ResultCells CellsOf(double low, bool high, double value);
ResultCells CellsOf(bool low, int high, int value);
ResultCells CellsOf(bool low, double high, double value);
ResultCells CellsOf(int low, int high, int value);
ResultCells CellsOf(double low, double high, double value);

enum class Col : uint8_t { Label, Text, Condition, LowLimit, HighLimit, Value, Unit, Verdict };
constexpr size_t kColumnCount = 8;

struct ReportRow {
  std::array<std::string, kColumnCount> cells;
  uint16_t kind = 0;  // what the row is; each exporter has its own codes, 0 for a new row

  std::string& operator[](Col c) { return cells[static_cast<size_t>(c)]; }
  const std::string& operator[](Col c) const { return cells[static_cast<size_t>(c)]; }
  // Any of lower limit, upper limit, value, unit and verdict set.
  bool HasValues() const;
};

// The table: one row per report line, every column the same length because rows only
// come into being through Adjust.
class ReportRows {
public:
  // A report has some thousand lines; a row number far beyond (a wrapped line
  // counter) would need gigabytes, so such rows are dropped with a trace.
  static constexpr uint32_t kMaxRows = 1u << 20;

  // Makes rows 0 … row exist (new rows empty, kind 0). False for a row beyond kMaxRows.
  bool Adjust(uint32_t row);
  ReportRow& operator[](uint32_t row) { return rows_[row]; }
  const ReportRow& operator[](uint32_t row) const { return rows_[row]; }
  size_t Size() const { return rows_.size(); }
  const std::vector<ReportRow>& Rows() const { return rows_; }

  // The cells of a result (unsigned-char verdict), as the flags allow: limits and unit
  // only without ExportVerdictOnly and ExportNoLimits, the value only when measured
  // and without ExportVerdictOnly, then the verdict or state word. Adjusts first;
  // false when the row was dropped.
  bool StoreResult(uint32_t row, const ResultCells& cells, const char* unit, unsigned char verdict,
                   unsigned char state, uint32_t flags, const ExportData& words);
  // The column headings in the program's language; `label` also empties the label cell.
  bool StoreRowHeader(uint32_t row, uint32_t flags, ModuleHandle strings, bool label);

private:
  std::vector<ReportRow> rows_;
};

// A C string as a cell: null is empty.
inline std::string_view CellText(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

// Appends `text` as a text-mode stream writes it: every "\n" becomes CR LF.
void AppendTextMode(std::string& out, std::string_view text);

// The program directory as the main window answers UM_GET_PROGRAM_DIR; empty
// (the current directory) when no main window answers.
std::string ProgramDirectory();

// The output file of an export: `exportPath` when set, else the operator's choice in
// the save dialog (filter: string `filterId`). Empty when the dialog was cancelled.
std::string ChooseExportFile(const std::string& exportPath, ModuleHandle strings, int filterId,
                             const char* defaultExt, const char* proposedName);

// Writes an export file atomically; on failure traces why and returns false.
bool WriteExportFile(const std::string& path, std::string_view data);

// Tells the main window that writing the export file failed.
void ReportExportWriteError();

}  // namespace kav

// Defines the twenty ShowResult operations of an exporter class that collects rows
// through a member `void CollectResult(uint32_t, const kav::ResultCells&, const char*,
// unsigned char, unsigned char)`. The bool-verdict forms call the unsigned-char form
// of the same triple through the virtual table, as the interface prescribes.
#define KAV_COLLECTING_RESULT(Class, L, H, V)                                                              \
  void Class::ShowResult(uint32_t row, L low, H high, V value, const char* unit, unsigned char verdict,    \
                         unsigned char state) {                                                            \
    CollectResult(row, kav::CellsOf(low, high, value), unit, verdict, state);                              \
  }                                                                                                        \
  void Class::ShowResult(uint32_t row, L low, H high, V value, const char* unit, bool verdict,             \
                         unsigned char state) {                                                            \
    ShowResult(row, low, high, value, unit, static_cast<unsigned char>(verdict ? 1 : 0), state);           \
  }
#define KAV_COLLECTING_SHOW_RESULTS(Class)                      \
  KAV_COLLECTING_RESULT(Class, const char*, const char*, double) \
  KAV_COLLECTING_RESULT(Class, bool, bool, bool)                 \
  KAV_COLLECTING_RESULT(Class, bool, bool, int)                  \
  KAV_COLLECTING_RESULT(Class, bool, bool, double)               \
  KAV_COLLECTING_RESULT(Class, int, bool, int)                   \
  KAV_COLLECTING_RESULT(Class, double, bool, double)             \
  KAV_COLLECTING_RESULT(Class, bool, int, int)                   \
  KAV_COLLECTING_RESULT(Class, bool, double, double)             \
  KAV_COLLECTING_RESULT(Class, int, int, int)                    \
  KAV_COLLECTING_RESULT(Class, double, double, double)
