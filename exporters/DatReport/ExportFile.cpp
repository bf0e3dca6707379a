// ExportFile: collects the report rows and writes them as a delimited or fixed-column text file.
#include "ExportFile.h"

#include <cstdlib>
#include <exception>
#include <string_view>

#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Numbers.h"
#include "kav/ReportRows.h"
#include "kav/Trace.h"

using kav::Col;

namespace {

constexpr const char* kSection = "User specific export format";
constexpr const char* kKeyDelimiter = "Delimiter Character Hex";
constexpr const char* kKeyMonospaced = "Monospaced Printout Active";
constexpr const char* kKeyCharsPerLine = "Monospaced Printout Chars Per Line";
// Every value is read into a buffer of this size, as the settings dialog writes them.
constexpr int kValueBuffer = 80;

std::string ReadValue(const std::string& path, const char* key, const char* def) {
  char buffer[kValueBuffer];
  kav::GetPrivateProfileString(kSection, key, def, buffer, kValueBuffer, path.c_str());
  return buffer;
}

void Pad(std::string& line, size_t to) {
  if (line.size() < to) line.append(to - line.size(), ' ');
}

// Places `cell` in the column that ends before `end`: right-aligned with its last
// character at end − 2 (end − 1 when it fills the column), or straight after the line
// when the line already reaches past `limit` or the cell would not fit.
void PlaceRightAligned(std::string& line, const std::string& cell, size_t limit, size_t end) {
  if (line.size() > limit || line.size() + cell.size() > end) {
    line += cell;
    return;
  }
  if (line.size() + cell.size() + 1 < end) line.append(end - 1 - line.size() - cell.size(), ' ');
  line += cell;
}

}  // namespace

ExportFile::ExportFile() : rows_(std::make_unique<kav::ReportRows>()) {
  IniFilePath = kav::JoinPath(kav::ProgramDirectory(), "DatReport.INI");

  // Read like "%x": optional blanks, sign and 0x; the low 8 bits are the delimiter.
  // A value that is no hexadecimal number keeps the TAB.
  const std::string hex = ReadValue(IniFilePath, kKeyDelimiter, "09");
  char* end = nullptr;
  const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
  if (end != hex.c_str()) DelimiterChar = static_cast<char>(code & 0xFFu);

  MonospacedPrintout = kav::ParseInt(ReadValue(IniFilePath, kKeyMonospaced, "0").c_str()) != 0;
  CharsPerLine = kav::ParseInt(ReadValue(IniFilePath, kKeyCharsPerLine, "92").c_str());
  if (CharsPerLine < 80 || CharsPerLine > 255) MonospacedPrintout = false;

  // Computed in 64 bits: the stops exist even for a width the layout refuses.
  static constexpr int64_t kStopParts[7] = {20, 40, 62, 76, 90, 108, 114};
  for (size_t i = 0; i < ColumnStops.size(); ++i)
    ColumnStops[i] = static_cast<int32_t>(static_cast<int64_t>(CharsPerLine) * kStopParts[i] / 120);
}

ExportFile::~ExportFile() {
  // Taken as a signed byte, as the settings dialog reads it back: 0xE4 is "FFFFFFE4".
  const int code = static_cast<signed char>(DelimiterChar);
  const std::string text = kav::Format("%02X", static_cast<unsigned>(code));
  if (!kav::WritePrivateProfileString(kSection, kKeyDelimiter, text.c_str(), IniFilePath.c_str()))
    kav::Trace("DatReport: cannot write %s\n", IniFilePath.c_str());
}

bool ExportFile::AdjustArrays(uint32_t row) { return rows_->Adjust(row); }

void ExportFile::ExportStart(uint32_t flags) { ExportFlags = flags; }

void ExportFile::CollectResult(uint32_t row, const kav::ResultCells& cells, const char* unit, unsigned char verdict,
                               unsigned char state) {
  rows_->StoreResult(row, cells, unit, verdict, state, ExportFlags, *this);
}

KAV_COLLECTING_SHOW_RESULTS(ExportFile)

void ExportFile::ShowInvalid(uint32_t row) {
  if (!AdjustArrays(row)) return;
  (*rows_)[row][Col::Verdict] = InvalidWord;
}

void ExportFile::ShowHeaderEntry(uint32_t row, const char* name, const char* value) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  if (MonospacedPrintout) {
    // One plain text, the value at its stop, so the fixed-column writer keeps it whole.
    std::string text(kav::CellText(name));
    Pad(text, static_cast<size_t>(ColumnStops[1]));
    text += kav::CellText(value);
    r[Col::Text] = std::move(text);
  } else {
    r[Col::Text] = kav::CellText(name);
    r[Col::LowLimit] = kav::CellText(value);
  }
  r[Col::Label].clear();
}

void ExportFile::ShowTestSetHeader(uint32_t row, const char* text) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  r[Col::Text] = kav::CellText(text);
  r[Col::Label].clear();
}

void ExportFile::ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  std::string text(kav::CellText(name));
  if (condition != nullptr) {
    text += ' ';
    text += condition;
  }
  r[Col::Text] = std::move(text);
  r[Col::Label] = kav::CellText(label);
}

int ExportFile::ShowReportHeader(const char*) {
  if (AdjustArrays(0)) {
    (*rows_)[0][Col::Text] = kav::LoadString(KavThisModule(), kav::IDS_REPORT_TITLE);
    (*rows_)[0][Col::Label].clear();
  }
  return 2;
}

void ExportFile::ShowRowHeader(uint32_t row) { rows_->StoreRowHeader(row, ExportFlags, KavThisModule(), true); }

void ExportFile::AppendDelimitedRow(std::string& out, uint32_t row) const {
  const kav::ReportRow& r = (*rows_)[row];
  out += r[Col::Text];
  if (r.HasValues()) {
    for (Col c : {Col::LowLimit, Col::HighLimit, Col::Value, Col::Unit, Col::Verdict}) {
      out += DelimiterChar;
      out += r[c];
    }
    out += DelimiterChar;
  }
  out += '\n';
}

void ExportFile::AppendFixedRow(std::string& out, uint32_t row) const {
  const kav::ReportRow& r = (*rows_)[row];
  const auto stop = [this](size_t i) { return static_cast<size_t>(ColumnStops[i]); };
  std::string line = r[Col::Label];
  std::string continuation;
  Pad(line, stop(0));
  line += r[Col::Text];

  const bool hasValues = r.HasValues();
  if (hasValues && line.size() > stop(2)) {
    // Too long for the name column: cut at the first ':' and carry the rest to a
    // continuation line, or give the text a line of its own.
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      continuation = line.substr(colon + 1);
      line.erase(colon);
    } else {
      out += line;
      out += '\n';
      line.clear();
    }
  }
  if (hasValues) {
    Pad(line, stop(2));
    PlaceRightAligned(line, r[Col::LowLimit], stop(2), stop(3));
  }
  const bool high = !r[Col::HighLimit].empty(), value = !r[Col::Value].empty(), unit = !r[Col::Unit].empty(),
             verdict = !r[Col::Verdict].empty();
  if (high || value || unit || verdict) {
    Pad(line, stop(3));
    PlaceRightAligned(line, r[Col::HighLimit], stop(4), stop(4));
  }
  if (value || unit || verdict) {
    Pad(line, stop(4));
    PlaceRightAligned(line, r[Col::Value], stop(5), stop(5));
  }
  if (unit || verdict) {
    Pad(line, stop(5));
    line += r[Col::Unit];
  }
  if (verdict) {
    Pad(line, stop(6));
    line += r[Col::Verdict];
  }
  out += line;
  out += '\n';
  if (!continuation.empty()) {
    out.append(stop(0), ' ');
    out += continuation;
    out += '\n';
  }
}

std::string ExportFile::BuildText() const {
  std::string text, line;
  text.reserve(rows_->Size() * 64);
  for (uint32_t i = 0; i < rows_->Size(); ++i) {
    line.clear();
    if (MonospacedPrintout) {
      AppendFixedRow(line, i);
    } else {
      AppendDelimitedRow(line, i);
    }
    kav::AppendTextMode(text, line);
  }
  return text;
}

void ExportFile::ExportEnd() {
  const std::string path = kav::ChooseExportFile(ExportPath, KavThisModule(), kav::IDS_FILTER_TEXT, "TXT", "*.TXT");
  if (path.empty()) return;  // cancelled: nothing written, nothing reported
  bool written = false;
  try {
    written = kav::WriteExportFile(path, BuildText());
  } catch (const std::exception& e) {
    kav::Trace("DatReport: export failed: %s\n", e.what());
  }
  if (!written) kav::ReportExportWriteError();
  ExportPath.clear();
}
