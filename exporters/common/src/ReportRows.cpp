// The collected report rows and the cell rules of ShowResult and ShowRowHeader shared by the exporters.
#include "kav/ReportRows.h"

#include <cstring>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Trace.h"

namespace kav {

namespace {
// A number that is none (an infinity, NaN, an SCPI code kept for a value the instrument did not give) is written
// as the invalid word, never as digits.
std::string Num(double v) { return IsNoNumber(v) ? std::string("NAN") : Format("%3.2f", v); }
std::string Num(int v) { return Format("%i", v); }
}  // namespace

// A null limit becomes an empty string that is present, not an absent one, so StoreResult
// overwrites the cell with nothing instead of leaving it alone.
ResultCells CellsOf(const char* low, const char* high, double value) {
  return {std::string(CellText(low)), std::string(CellText(high)), Num(value)};
}
// A bool result has no printable value; its value text is empty and the verdict alone tells the
// outcome.
ResultCells CellsOf(bool, bool, bool) { return {std::nullopt, std::nullopt, std::string()}; }
ResultCells CellsOf(bool, bool, int value) { return {std::nullopt, std::nullopt, Num(value)}; }
ResultCells CellsOf(bool, bool, double value) { return {std::nullopt, std::nullopt, Num(value)}; }
// For example (-100, false, -62) gives low "-100", no high limit and value "-62".
ResultCells CellsOf(int low, bool, int value) { return {Num(low), std::nullopt, Num(value)}; }
ResultCells CellsOf(double low, bool, double value) { return {Num(low), std::nullopt, Num(value)}; }
ResultCells CellsOf(bool, int high, int value) { return {std::nullopt, Num(high), Num(value)}; }
ResultCells CellsOf(bool, double high, double value) { return {std::nullopt, Num(high), Num(value)}; }
ResultCells CellsOf(int low, int high, int value) { return {Num(low), Num(high), Num(value)}; }
ResultCells CellsOf(double low, double high, double value) { return {Num(low), Num(high), Num(value)}; }

// Label, text and condition do not count, so a row with only a test name has no values.
bool ReportRow::HasValues() const {
  return !(*this)[Col::LowLimit].empty() || !(*this)[Col::HighLimit].empty() || !(*this)[Col::Value].empty() ||
         !(*this)[Col::Unit].empty() || !(*this)[Col::Verdict].empty();
}

// Only ever grows the table: row 5 on an empty table makes six rows, while a lower row changes
// nothing. The last accepted row is 1048575. Growing may move the rows, so a ReportRow reference
// taken earlier must not be used after this call.
bool ReportRows::Adjust(uint32_t row) {
  if (row >= kMaxRows) {
    Trace("Export: report line %u dropped, beyond %u lines\n", row, kMaxRows);
    return false;
  }
  if (rows_.size() <= row) rows_.resize(static_cast<size_t>(row) + 1);
  return true;
}

bool ReportRows::StoreResult(uint32_t row, const ResultCells& cells, const char* unit, unsigned char verdict,
                             unsigned char state, uint32_t flags, const ExportData& words) {
  if (!Adjust(row)) return false;
  // Taken after Adjust, which may have moved the rows.
  ReportRow& r = rows_[row];
  if ((flags & (ExportVerdictOnly | ExportNoLimits)) == 0) {
    if (cells.low) r[Col::LowLimit] = *cells.low;
    if (cells.high) r[Col::HighLimit] = *cells.high;
    r[Col::Unit] = CellText(unit);
  }
  if (state == 1) {
    if ((flags & ExportVerdictOnly) == 0) r[Col::Value] = cells.value;
    // A verdict other than 0 or 1, such as 2 for a measurement without a judgement, leaves the
    // verdict cell as it was.
    if (verdict == 1) {
      r[Col::Verdict] = words.PassedWord;
    } else if (verdict == 0) {
      r[Col::Verdict] = words.FailedWord;
    }
  } else if (state == 0xFF) {
    // For this state and the one below the value cell is not written, so text already in it stays.
    r[Col::Verdict] = words.NanWord;
  } else {
    r[Col::Verdict] = words.NotExecutedWord;
  }
  return true;
}

// Overwrites just the cells whose headings the flags allow; the others keep their content. False
// means the row was beyond the limit and nothing was stored.
bool ReportRows::StoreRowHeader(uint32_t row, uint32_t flags, ModuleHandle strings, bool label) {
  if (!Adjust(row)) return false;
  ReportRow& r = rows_[row];
  r[Col::Text] = LoadString(strings, IDS_HEAD_NAME);
  if ((flags & (ExportVerdictOnly | ExportNoLimits)) == 0) {
    r[Col::LowLimit] = LoadString(strings, IDS_HEAD_LOW);
    r[Col::HighLimit] = LoadString(strings, IDS_HEAD_HIGH);
  }
  if ((flags & ExportVerdictOnly) == 0) {
    r[Col::Value] = LoadString(strings, IDS_HEAD_VALUE);
    r[Col::Unit] = LoadString(strings, IDS_HEAD_UNIT);
  }
  r[Col::Verdict] = LoadString(strings, IDS_HEAD_VERDICT);
  if (label) r[Col::Label].clear();
  return true;
}

// Copies whole runs between line feeds: "a\nb" becomes "a\r\nb". A CR already before the LF is
// kept, so "\r\n" comes out as "\r\r\n". Empty text adds nothing, and out is appended to, not
// cleared.
void AppendTextMode(std::string& out, std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const void* hit = std::memchr(text.data() + start, '\n', text.size() - start);
    if (hit == nullptr) {
      out.append(text.substr(start));
      return;
    }
    const size_t lf = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    out.append(text.substr(start, lf - start));
    out.append("\r\n");
    start = lf + 1;
  }
}

std::string ProgramDirectory() {
  // The main window answers with the address of its program directory text.
  const LRESULT answer = SendToMainWindow(UM_GET_PROGRAM_DIR, 0, 0);
  const char* dir = reinterpret_cast<const char*>(answer);
  // Copied at once, so the result does not depend on how long the window keeps its text.
  return dir != nullptr ? std::string(dir) : std::string();
}

std::string ChooseExportFile(const std::string& exportPath, ModuleHandle strings, int filterId,
                             const char* defaultExt, const char* proposedName) {
  // A preset path skips the dialog altogether, which lets an export run without an operator.
  if (!exportPath.empty()) return exportPath;
  return SaveFileDialog(LoadString(strings, filterId), defaultExt, proposedName);
}

// Sends no message to the main window; a caller that wants the failure shown there calls
// ReportExportWriteError itself.
bool WriteExportFile(const std::string& path, std::string_view data) {
  std::string error;
  if (WriteFileAtomic(path, data, &error)) return true;
  Trace("Export: cannot write %s: %s\n", path.c_str(), error.c_str());
  return false;
}

void ReportExportWriteError() { SendToMainWindow(UM_EXPORT_WRITE_ERROR, 0, 0); }

}  // namespace kav
