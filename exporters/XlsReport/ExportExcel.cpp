// ExportExcel: every report line goes straight into the cells of the first sheet of a new workbook.
#include "ExportExcel.h"

#include <optional>
#include <string>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/ReportRows.h"
#include "kav/Trace.h"
#include "kav/automation/Excel.h"
#include "kav/automation/Host.h"
#include "kav/automation/Registry.h"

namespace {

using kav::automation::DispatchPtr;
using kav::automation::Variant;
namespace excel = kav::automation::excel;

constexpr int IDS_EXPORT_STOPPED = 200;
constexpr const char* kProgId = "Excel.Application";
constexpr const char* kCannotStart = "Couldn't start Excel.";

// The references of the library: one export at a time holds the application and the
// worksheet from ExportStart to ExportEnd.
struct ExcelSession {
  excel::Application app;
  excel::Worksheet sheet;
  // A call the application rejected ends the export's traffic: one message, not one per line.
  bool stopped = false;
};

ExcelSession& Session() {
  // Never destroyed: letting go of the application at the process's exit would hand
  // documents over while the rest of the library is being torn down.
  static ExcelSession& session = *new ExcelSession;
  return session;
}

void Stop(ExcelSession& s, const char* why) noexcept {
  try {
    kav::automation::StopExportOnce(s.stopped, "XlsReport", kav::LoadString(KavThisModule(), IDS_EXPORT_STOPPED), why);
  } catch (...) {
    s.stopped = true;
  }
}

// Runs `f` with the worksheet; nothing is written without one. Whatever the automation
// layer throws ends here: it must not reach the report view.
template <typename F>
void WithSheet(F&& f) noexcept {
  ExcelSession& s = Session();
  if (!s.sheet || s.stopped) return;
  try {
    f(s.sheet);
  } catch (const std::exception& e) {
    Stop(s, e.what());
  } catch (...) {
    Stop(s, "unknown error");
  }
}

// The sheet row of report line `row`: one further down, and row 1 for a sum of 0 or 1.
uint32_t SheetRow(uint32_t row) {
  const uint32_t n = row + 1u;  // wraps for the all-ones line, as the original's unsigned sum did
  return n <= 1u ? 1u : n;
}

std::string Address(char column, uint32_t row) { return kav::Format("%c%u", column, SheetRow(row)); }

// How the report draws a double, limit or value alike ("%1.2f"): a cell of one shows it so, while
// it keeps the whole number for whoever calculates with it.
constexpr const char* kReportNumberFormat = "###0.00";

void PutCell(const excel::Worksheet& sheet, const std::string& address, const Variant& value) {
  excel::Range range(sheet.GetRange(Variant(address), Variant(address)));
  range.SetValue(value);
  if (value.Type() == kav::automation::VarType::R8) range.SetNumberFormat(Variant(kReportNumberFormat));
}

void PutFont(const excel::Worksheet& sheet, const std::string& address, bool italic, int16_t size) {
  excel::Range range(sheet.GetRange(Variant(address), Variant(address)));
  excel::Font font(range.GetFont());
  if (italic) {
    font.SetItalic(Variant(int16_t{1}));
  } else {
    font.SetBold(Variant(int16_t{1}));
  }
  font.SetSize(Variant(size));
}

Variant Text(const char* text) { return Variant(std::string(kav::CellText(text))); }

// A number cell; a number that is none (an infinity, NaN, an SCPI code) is the invalid word as text.
Variant Number(double value) { return kav::IsNoNumber(value) ? Variant(std::string("NAN")) : Variant(value); }

// The cells one ShowResult form has: a bool in a limit place means no such limit, a
// bool value means no value cell.
struct XlsCells {
  std::optional<Variant> low;
  std::optional<Variant> high;
  std::optional<Variant> value;
};
XlsCells CellsOf(const char* low, const char* high, double value) { return {Text(low), Text(high), Number(value)}; }
XlsCells CellsOf(bool, bool, bool) { return {}; }
XlsCells CellsOf(bool, bool, int value) { return {std::nullopt, std::nullopt, Variant(int32_t{value})}; }
XlsCells CellsOf(bool, bool, double value) { return {std::nullopt, std::nullopt, Number(value)}; }
XlsCells CellsOf(int low, bool, int value) { return {Variant(int32_t{low}), std::nullopt, Variant(int32_t{value})}; }
XlsCells CellsOf(double low, bool, double value) { return {Number(low), std::nullopt, Number(value)}; }
XlsCells CellsOf(bool, int high, int value) { return {std::nullopt, Variant(int32_t{high}), Variant(int32_t{value})}; }
XlsCells CellsOf(bool, double high, double value) { return {std::nullopt, Number(high), Number(value)}; }
XlsCells CellsOf(int low, int high, int value) { return {Variant(int32_t{low}), Variant(int32_t{high}), Variant(int32_t{value})}; }
XlsCells CellsOf(double low, double high, double value) { return {Number(low), Number(high), Number(value)}; }

// Cells B, C, E, D, F of a result, in this order, as the flags allow.
void WriteResult(const ExportData& e, uint32_t row, const XlsCells& cells, const char* unit, unsigned char verdict,
                 unsigned char state) {
  WithSheet([&](const excel::Worksheet& sheet) {
    const uint32_t flags = e.ExportFlags;
    if ((flags & (ExportVerdictOnly | ExportNoLimits)) == 0) {
      if (cells.low) PutCell(sheet, Address('B', row), *cells.low);
      if (cells.high) PutCell(sheet, Address('C', row), *cells.high);
    }
    if ((flags & ExportVerdictOnly) == 0) PutCell(sheet, Address('E', row), Text(unit));
    if (state == 1) {
      if ((flags & ExportVerdictOnly) == 0 && cells.value) PutCell(sheet, Address('D', row), *cells.value);
      if (verdict == 1) {
        PutCell(sheet, Address('F', row), Variant(e.PassedWord));
      } else if (verdict == 0) {
        PutCell(sheet, Address('F', row), Variant(e.FailedWord));
      }
    } else {
      PutCell(sheet, Address('F', row), Variant(state == 0xFF ? e.NanWord : e.NotExecutedWord));
    }
  });
}

}  // namespace

ExportExcel::ExportExcel() = default;
ExportExcel::~ExportExcel() = default;

kav::automation::Host& ExportExcel::Automation() { return kav::automation::ThisHost(); }

void ExportExcel::ExportStart(uint32_t flags) {
  ExportFlags = flags;
  ExcelSession& s = Session();
  try {
    s = ExcelSession{};  // an export that never ended lets go of its references here
    kav::automation::ClassId clsid;
    if (!kav::automation::ClassIdFromProgId(kProgId, clsid)) {
      kav::MessageBox(kCannotStart, "Kavro", kav::MB_OK);
      return;
    }
    // The operator's running application is used as it is; its open workbooks stay untouched.
    if (DispatchPtr active = kav::automation::GetActiveObject(clsid)) s.app.AttachDispatch(active);
    if (!s.app && !s.app.CreateDispatch(clsid)) {
      kav::MessageBox(kCannotStart, "Kavro", kav::MB_OK);
      return;
    }
    s.app.SetVisible(true);
    excel::Workbooks books(s.app.GetWorkbooks());
    excel::Workbook book(books.Add(Variant::Missing()));
    excel::Sheets sheets(book.GetSheets());
    s.sheet.AttachDispatch(sheets.GetItem(Variant(int16_t{1})));
  } catch (const std::exception& e) {
    Stop(s, e.what());
  } catch (...) {
    Stop(s, "unknown error");
  }
}

void ExportExcel::ExportEnd() {
  ExcelSession& s = Session();
  try {
    if (s.app) s.app.SetUserControl(true);
  } catch (const std::exception& e) {
    Stop(s, e.what());
  } catch (...) {
    Stop(s, "unknown error");
  }
  s.app.ReleaseDispatch();
  s.sheet.ReleaseDispatch();
  s.stopped = false;
}

#define KAV_XLS_RESULT(L, H, V)                                                                                  \
  void ExportExcel::ShowResult(uint32_t row, L low, H high, V value, const char* unit, unsigned char verdict,    \
                               unsigned char state) {                                                            \
    WriteResult(*this, row, CellsOf(low, high, value), unit, verdict, state);                                    \
  }                                                                                                              \
  void ExportExcel::ShowResult(uint32_t row, L low, H high, V value, const char* unit, bool verdict,             \
                               unsigned char state) {                                                            \
    ShowResult(row, low, high, value, unit, static_cast<unsigned char>(verdict ? 1 : 0), state);                 \
  }
KAV_XLS_RESULT(const char*, const char*, double)
KAV_XLS_RESULT(bool, bool, bool)
KAV_XLS_RESULT(bool, bool, int)
KAV_XLS_RESULT(bool, bool, double)
KAV_XLS_RESULT(int, bool, int)
KAV_XLS_RESULT(double, bool, double)
KAV_XLS_RESULT(bool, int, int)
KAV_XLS_RESULT(bool, double, double)
KAV_XLS_RESULT(int, int, int)
KAV_XLS_RESULT(double, double, double)
#undef KAV_XLS_RESULT

void ExportExcel::ShowInvalid(uint32_t row) {
  WithSheet([&](const excel::Worksheet& sheet) { PutCell(sheet, Address('F', row), Variant(InvalidWord)); });
}

void ExportExcel::ShowHeaderEntry(uint32_t row, const char* name, const char* value) {
  WithSheet([&](const excel::Worksheet& sheet) {
    PutCell(sheet, Address('A', row), Text(name));
    PutCell(sheet, Address('B', row), Text(value));
  });
}

void ExportExcel::ShowTestSetHeader(uint32_t row, const char* text) {
  WithSheet([&](const excel::Worksheet& sheet) {
    const std::string cell = Address('A', row);
    PutCell(sheet, cell, Text(text));
    PutFont(sheet, cell, true, 8);
  });
}

void ExportExcel::ShowTestName(uint32_t row, const char* name, const char* condition, const char*) {
  WithSheet([&](const excel::Worksheet& sheet) {
    std::string text(kav::CellText(name));
    if (condition != nullptr) text = text + " " + condition;
    PutCell(sheet, Address('A', row), Variant(text));
  });
}

int ExportExcel::ShowReportHeader(const char*) {
  WithSheet([&](const excel::Worksheet& sheet) {
    PutCell(sheet, "A1", Variant(kav::LoadString(KavThisModule(), kav::IDS_REPORT_TITLE)));
    PutFont(sheet, "A1", false, 20);
  });
  return 0;
}

void ExportExcel::ShowRowHeader(uint32_t row) {
  WithSheet([&](const excel::Worksheet& sheet) {
    const kav::ModuleHandle strings = KavThisModule();
    PutCell(sheet, Address('A', row), Variant(kav::LoadString(strings, kav::IDS_HEAD_NAME)));
    if ((ExportFlags & (ExportVerdictOnly | ExportNoLimits)) == 0) {
      PutCell(sheet, Address('B', row), Variant(kav::LoadString(strings, kav::IDS_HEAD_LOW)));
      PutCell(sheet, Address('C', row), Variant(kav::LoadString(strings, kav::IDS_HEAD_HIGH)));
    }
    if ((ExportFlags & ExportVerdictOnly) == 0) {
      PutCell(sheet, Address('D', row), Variant(kav::LoadString(strings, kav::IDS_HEAD_VALUE)));
      PutCell(sheet, Address('E', row), Variant(kav::LoadString(strings, kav::IDS_HEAD_UNIT)));
    }
    PutCell(sheet, Address('F', row), Variant(kav::LoadString(strings, kav::IDS_HEAD_VERDICT)));
  });
}
