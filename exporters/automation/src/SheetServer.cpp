// The stand-in spreadsheet application ("Excel.Application"): workbooks, sheets, cells and fonts, saved as .xlsx.
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "Publish.h"
#include "Server.h"
#include "kav/Codepage.h"
#include "kav/Format.h"
#include "kav/Trace.h"
#include "kav/automation/Excel.h"

namespace kav::automation::detail {

namespace {

namespace id = excel::dispid;

// The sheet's limits, as the spreadsheet program has them.
constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxColumns = 16384;
// The longest text a cell holds.
constexpr size_t kMaxCellText = 32767;
// The longest number format the file format stores.
constexpr size_t kMaxNumberFormat = 255;

struct CellFont {
  std::string name = "Calibri";
  double size = 11.0;
  bool bold = false;
  bool italic = false;
  uint32_t color = 0;  // RGB; 0 is "automatic"

  auto Key() const { return std::tie(name, size, bold, italic, color); }
  bool operator<(const CellFont& other) const { return Key() < other.Key(); }
};

struct Cell {
  Variant value;      // Empty, Bool, a number or a String
  bool hasFont = false;
  CellFont font;
  std::string numberFormat;  // empty: the general format
};

// What a cell's style is made of; cells alike share one style of the file.
struct CellStyle {
  bool hasFont;
  CellFont font;
  std::string numberFormat;

  auto Key() const { return std::tie(hasFont, font, numberFormat); }
  bool operator<(const CellStyle& other) const { return Key() < other.Key(); }
};

struct SheetModel {
  std::string name;
  std::map<uint64_t, Cell> cells;  // by row << 16 | column, both from 0: row-major order

  static uint64_t Key(uint32_t row, uint32_t col) { return (static_cast<uint64_t>(row) << 16) | col; }
};

struct WorkbookModel {
  std::vector<std::shared_ptr<SheetModel>> sheets;
  bool presented = false;
};

struct CellRect {
  uint32_t row1, col1, row2, col2;  // from 0, inclusive
};

// "A1", "$B$12", optionally a whole "A1:C3" in the first argument.
bool ParseCell(const std::string& text, size_t& pos, uint32_t& row, uint32_t& col) {
  auto skipDollar = [&] {
    if (pos < text.size() && text[pos] == '$') ++pos;
  };
  skipDollar();
  uint64_t c = 0;
  size_t letters = 0;
  while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos])) && letters < 4) {
    c = c * 26 + static_cast<uint64_t>(std::toupper(static_cast<unsigned char>(text[pos])) - 'A' + 1);
    ++pos;
    ++letters;
  }
  skipDollar();
  uint64_t r = 0;
  size_t digits = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < 8) {
    r = r * 10 + static_cast<uint64_t>(text[pos] - '0');
    ++pos;
    ++digits;
  }
  if (letters == 0 || digits == 0 || c > kMaxColumns || r == 0 || r > kMaxRows) return false;
  row = static_cast<uint32_t>(r - 1);
  col = static_cast<uint32_t>(c - 1);
  return true;
}

CellRect ParseRange(const std::string& cell1, const std::string* cell2) {
  CellRect rect{};
  size_t pos = 0;
  bool ok = ParseCell(cell1, pos, rect.row1, rect.col1);
  rect.row2 = rect.row1;
  rect.col2 = rect.col1;
  if (ok && pos < cell1.size() && cell1[pos] == ':') {
    ++pos;
    ok = ParseCell(cell1, pos, rect.row2, rect.col2);
  }
  ok = ok && pos == cell1.size();
  if (ok && cell2 != nullptr) {
    uint32_t r = 0, c = 0;
    pos = 0;
    ok = ParseCell(*cell2, pos, r, c) && pos == cell2->size();
    rect.row2 = r;
    rect.col2 = c;
  }
  if (!ok) throw AutomationError(kDispException, "Method 'Range' of object '_Worksheet' failed");
  if (rect.row1 > rect.row2) std::swap(rect.row1, rect.row2);
  if (rect.col1 > rect.col2) std::swap(rect.col1, rect.col2);
  return rect;
}

template <typename F>
void ForEachCell(SheetModel& sheet, const CellRect& rect, F&& f) {
  for (uint32_t r = rect.row1; r <= rect.row2; ++r) {
    for (uint32_t c = rect.col1; c <= rect.col2; ++c) f(sheet.cells[SheetModel::Key(r, c)]);
  }
}

// ---- the .xlsx file ----

std::string CellTextUtf8(const std::string& text) {
  return Cp1252ToUtf8(text.size() > kMaxCellText ? std::string_view(text).substr(0, kMaxCellText) : text);
}

// Column widths are in the sheet's own unit, the width of a digit of the default font (11 points):
// a column the report leaves alone keeps the default of 8.43 and cuts a heading such as "Lower Limit".
constexpr double kDefaultFontSize = 11.0;
constexpr double kMaxColumnWidth = 255.0;  // the widest column the file format allows
constexpr double kCellPadding = 1.0;       // the margins either side of a cell's text

// The width of one character in digits of the default font: narrow letters and punctuation
// take about half a digit, capitals and the wide letters more than one.
double CharacterWidth(unsigned char c) {
  if (std::strchr(" .,:;'|!iljtfrI()[]", c) != nullptr && c != '\0') return 0.6;
  if (std::strchr("MWmw@%", c) != nullptr && c != '\0') return 1.5;
  if (std::isupper(c)) return 1.2;
  return 1.0;
}

// The decimals a fixed-point number format shows ("0.00", "###0.00", "#,##0.0": 2, 2, 1), or -1 for
// any other format, which is taken as the general one.
int FixedDecimals(const std::string& format) {
  if (format.empty() || format.find_first_not_of("#0,.") != std::string::npos) return -1;
  const size_t point = format.find('.');
  if (point == std::string::npos) return 0;
  if (format.find('.', point + 1) != std::string::npos) return -1;
  return static_cast<int>(format.size() - point - 1 -
                          static_cast<size_t>(std::count(format.begin() + static_cast<std::ptrdiff_t>(point), format.end(), ',')));
}

// What the cell shows, as text: numbers in their number format, or in the general format, which shows at
// most 11 characters.
std::string ShownText(const Variant& v, const std::string& numberFormat) {
  switch (v.Type()) {
    case VarType::String: return v.Text().size() > kMaxCellText ? v.Text().substr(0, kMaxCellText) : v.Text();
    case VarType::Bool: return v.Bool() ? "TRUE" : "FALSE";
    case VarType::I2:
    case VarType::I4:
    case VarType::R4:
    case VarType::R8: {
      const double d = v.ToDouble();
      if (!std::isfinite(d)) return Format("%3.2f", d);
      const int decimals = FixedDecimals(numberFormat);
      if (decimals >= 0) return Format("%.*f", std::min(decimals, 30), d);
      std::string text = Format("%.10g", d);
      if (text.size() > 11) text.resize(11);
      return text;
    }
    default: return {};
  }
}

// The column width `cell` needs to show its value whole.
double NeededWidth(const Cell& cell) {
  double width = 0.0;
  for (const char c : ShownText(cell.value, cell.numberFormat)) width += CharacterWidth(static_cast<unsigned char>(c));
  if (width == 0.0) return 0.0;
  if (cell.hasFont) width *= cell.font.size / kDefaultFontSize * (cell.font.bold ? 1.1 : 1.0);
  return width + kCellPadding;
}

// Each column as wide as the widest value it has to show itself. A text runs on over the empty
// cells to its right up to the next value, and to the end of the row when none follows (the
// report's title, a section heading); only what does not fit there, and every number, widens
// its column. No column gets narrower than the default.
std::map<uint32_t, double> ColumnWidths(const SheetModel& sheet) {
  std::map<uint32_t, double> widths;
  for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
    const Cell& cell = it->second;
    if (cell.value.Type() == VarType::Empty) continue;
    const auto row = static_cast<uint32_t>(it->first >> 16);
    const auto col = static_cast<uint32_t>(it->first & 0xFFFF);
    double needed = NeededWidth(cell);
    if (cell.value.Type() == VarType::String) {
      auto next = std::next(it);
      while (next != sheet.cells.end() && (next->first >> 16) == row && next->second.value.Type() == VarType::Empty) ++next;
      if (next == sheet.cells.end() || (next->first >> 16) != row) continue;
      const auto emptyColumns = static_cast<uint32_t>(next->first & 0xFFFF) - col - 1;
      needed -= emptyColumns * LXW_DEF_COL_WIDTH;
    }
    needed = std::min(needed, kMaxColumnWidth);
    if (needed > LXW_DEF_COL_WIDTH && needed > widths[col]) widths[col] = needed;
  }
  return widths;
}

bool WriteXlsx(const WorkbookModel& book, const std::string& path, std::string& error) {
  lxw_workbook_options options{};
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  if (wb == nullptr) {
    error = "out of memory";
    return false;
  }
  std::map<CellStyle, lxw_format*> formats;
  auto formatOf = [&](const Cell& cell) -> lxw_format* {
    if (!cell.hasFont && cell.numberFormat.empty()) return nullptr;
    CellStyle style{cell.hasFont, cell.hasFont ? cell.font : CellFont{}, cell.numberFormat};
    auto [it, added] = formats.try_emplace(std::move(style), nullptr);
    if (added) {
      lxw_format* f = workbook_add_format(wb);
      if (cell.hasFont) {
        format_set_font_name(f, cell.font.name.c_str());
        format_set_font_size(f, cell.font.size);
        if (cell.font.bold) format_set_bold(f);
        if (cell.font.italic) format_set_italic(f);
        if (cell.font.color != 0) format_set_font_color(f, cell.font.color);
      }
      if (!cell.numberFormat.empty()) format_set_num_format(f, Cp1252ToUtf8(cell.numberFormat).c_str());
      it->second = f;
    }
    return it->second;
  };
  lxw_error failure = LXW_NO_ERROR;
  for (const auto& sheet : book.sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, Cp1252ToUtf8(sheet->name).c_str());
    if (ws == nullptr) {
      failure = LXW_ERROR_MEMORY_MALLOC_FAILED;
      break;
    }
    for (const auto& [key, cell] : sheet->cells) {
      const auto row = static_cast<lxw_row_t>(key >> 16);
      const auto col = static_cast<lxw_col_t>(key & 0xFFFF);
      lxw_format* format = formatOf(cell);
      const Variant& v = cell.value;
      lxw_error e = LXW_NO_ERROR;
      switch (v.Type()) {
        case VarType::String: e = worksheet_write_string(ws, row, col, CellTextUtf8(v.Text()).c_str(), format); break;
        case VarType::Bool: e = worksheet_write_boolean(ws, row, col, v.Bool() ? 1 : 0, format); break;
        case VarType::I2:
        case VarType::I4:
        case VarType::R4:
        case VarType::R8:
          if (std::isfinite(v.ToDouble())) {
            e = worksheet_write_number(ws, row, col, v.ToDouble(), format);
          } else {
            // The file format has no such numbers; keep what the report said, as text.
            e = worksheet_write_string(ws, row, col, Format("%3.2f", v.ToDouble()).c_str(), format);
          }
          break;
        default:
          if (format != nullptr) e = worksheet_write_blank(ws, row, col, format);
          break;
      }
      if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = e;
    }
    for (const auto& [col, width] : ColumnWidths(*sheet)) {
      const auto c = static_cast<lxw_col_t>(col);
      const lxw_error e = worksheet_set_column(ws, c, c, width, nullptr);
      if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = e;
    }
  }
  const lxw_error closed = workbook_close(wb);  // writes the file and frees the workbook
  if (failure == LXW_NO_ERROR) failure = closed;
  if (failure != LXW_NO_ERROR) {
    error = path + ": " + lxw_strerror(failure);
    return false;
  }
  return true;
}

// ---- the objects ----

class SheetFont final : public ServerObject {
public:
  SheetFont(std::shared_ptr<SheetModel> sheet, CellRect rect)
      : ServerObject("Font", kMembers, std::size(kMembers)), sheet_(std::move(sheet)), rect_(rect) {}

protected:
  Variant Call(int32_t dispId, InvokeKind, const std::vector<Variant>& args) override {
    CheckCount(args, 1, 1);
    switch (dispId) {
      case id::Bold: {
        const bool on = ArgBool(args[0]);
        Apply([on](CellFont& f) { f.bold = on; });
        break;
      }
      case id::Italic: {
        const bool on = ArgBool(args[0]);
        Apply([on](CellFont& f) { f.italic = on; });
        break;
      }
      case id::Size: {
        const double size = ArgReal(args[0]);
        if (size < 1.0 || size > 409.0) throw AutomationError(kDispException, "Unable to set the Size property of the Font class");
        Apply([size](CellFont& f) { f.size = size; });
        break;
      }
    }
    return {};
  }

private:
  static constexpr Member kMembers[] = {
      {id::Bold, kPropertyPut, "Bold"}, {id::Italic, kPropertyPut, "Italic"}, {id::Size, kPropertyPut, "Size"}};
  template <typename F>
  void Apply(F&& set) {
    ForEachCell(*sheet_, rect_, [&](Cell& cell) {
      cell.hasFont = true;
      set(cell.font);
    });
  }
  std::shared_ptr<SheetModel> sheet_;
  CellRect rect_;
};

class SheetRange final : public ServerObject {
public:
  SheetRange(std::shared_ptr<SheetModel> sheet, CellRect rect)
      : ServerObject("Range", kMembers, std::size(kMembers)), sheet_(std::move(sheet)), rect_(rect) {}

protected:
  Variant Call(int32_t dispId, InvokeKind, const std::vector<Variant>& args) override {
    if (dispId == id::Font) {
      CheckCount(args, 0, 0);
      return Variant(DispatchPtr(std::make_shared<SheetFont>(sheet_, rect_)));
    }
    CheckCount(args, 1, 1);
    if (dispId == id::NumberFormat) {
      const std::string& format = ArgText(args[0]);
      if (format.empty() || format.size() > kMaxNumberFormat)
        throw AutomationError(kDispException, "Unable to set the NumberFormat property of the Range class");
      // "General" is the format every cell starts with.
      const bool general = format.size() == 7 && std::equal(format.begin(), format.end(), "general", [](char a, char b) {
                             return std::tolower(static_cast<unsigned char>(a)) == b;
                           });
      ForEachCell(*sheet_, rect_, [&](Cell& cell) { cell.numberFormat = general ? std::string() : format; });
      return {};
    }
    const Variant& v = args[0];
    if (v.Type() == VarType::Object || v.Type() == VarType::Missing) throw AutomationError(kDispTypeMismatch, "Type mismatch.");
    // An empty text empties the cell, as typing nothing into it does.
    const Variant stored = v.Type() == VarType::String && v.Text().empty() ? Variant() : v;
    ForEachCell(*sheet_, rect_, [&](Cell& cell) { cell.value = stored; });
    return {};
  }

private:
  static constexpr Member kMembers[] = {{id::Value, kPropertyPut, "Value"},
                                        {id::NumberFormat, kPropertyPut, "NumberFormat"},
                                        {id::Font, kPropertyGet, "Font"}};
  std::shared_ptr<SheetModel> sheet_;
  CellRect rect_;
};

class Worksheet final : public ServerObject {
public:
  explicit Worksheet(std::shared_ptr<SheetModel> sheet)
      : ServerObject("Worksheet", kMembers, std::size(kMembers)), sheet_(std::move(sheet)) {}

protected:
  Variant Call(int32_t, InvokeKind, const std::vector<Variant>& args) override {
    CheckCount(args, 1, 2);
    const CellRect rect = ParseRange(ArgText(args[0]), Given(args, 1) ? &ArgText(args[1]) : nullptr);
    return Variant(DispatchPtr(std::make_shared<SheetRange>(sheet_, rect)));
  }

private:
  static constexpr Member kMembers[] = {{id::Range, kPropertyGet, "Range"}};
  std::shared_ptr<SheetModel> sheet_;
};

class Sheets final : public ServerObject {
public:
  explicit Sheets(std::shared_ptr<WorkbookModel> book)
      : ServerObject("Sheets", kMembers, std::size(kMembers)), book_(std::move(book)) {}

protected:
  Variant Call(int32_t, InvokeKind, const std::vector<Variant>& args) override {
    CheckCount(args, 1, 1);
    if (args[0].Type() == VarType::String) {
      for (const auto& sheet : book_->sheets) {
        if (sheet->name == args[0].Text()) return Variant(DispatchPtr(std::make_shared<Worksheet>(sheet)));
      }
      throw AutomationError(kDispBadIndex, "Invalid index.");
    }
    const int32_t index = ArgInt(args[0]);
    if (index < 1 || static_cast<size_t>(index) > book_->sheets.size()) throw AutomationError(kDispBadIndex, "Invalid index.");
    return Variant(DispatchPtr(std::make_shared<Worksheet>(book_->sheets[static_cast<size_t>(index) - 1])));
  }

private:
  static constexpr Member kMembers[] = {{id::Item, kPropertyGet | kMethod, "Item"}};
  std::shared_ptr<WorkbookModel> book_;
};

class Workbook final : public ServerObject {
public:
  explicit Workbook(std::shared_ptr<WorkbookModel> book)
      : ServerObject("Workbook", kMembers, std::size(kMembers)), book_(std::move(book)) {}

protected:
  Variant Call(int32_t, InvokeKind, const std::vector<Variant>& args) override {
    CheckCount(args, 0, 0);
    return Variant(DispatchPtr(std::make_shared<Sheets>(book_)));
  }

private:
  static constexpr Member kMembers[] = {{id::Sheets, kPropertyGet, "Sheets"}};
  std::shared_ptr<WorkbookModel> book_;
};

class SheetApplication;

class Workbooks final : public ServerObject {
public:
  explicit Workbooks(std::shared_ptr<SheetApplication> app)
      : ServerObject("Workbooks", kMembers, std::size(kMembers)), app_(std::move(app)) {}

protected:
  Variant Call(int32_t, InvokeKind, const std::vector<Variant>& args) override;

private:
  static constexpr Member kMembers[] = {{id::Add, kMethod, "Add"}};
  std::shared_ptr<SheetApplication> app_;
};

class SheetApplication final : public ServerObject, public std::enable_shared_from_this<SheetApplication> {
public:
  SheetApplication() : ServerObject("Application", kMembers, std::size(kMembers)) {}

  void AddRef() noexcept override { ++clients_; }
  // The last client letting go hands the new workbooks to the operator: each one
  // becomes a file in the export folder and is opened on the desktop.
  void Release() noexcept override {
    if (clients_ > 0 && --clients_ == 0) PresentNewWorkbooks();
  }

  std::shared_ptr<WorkbookModel> AddWorkbook() {
    auto book = std::make_shared<WorkbookModel>();
    book->sheets.push_back(std::make_shared<SheetModel>(SheetModel{"Sheet1", {}}));
    books_.push_back(book);
    return book;
  }

protected:
  Variant Call(int32_t dispId, InvokeKind, const std::vector<Variant>& args) override {
    switch (dispId) {
      case id::Visible:
        CheckCount(args, 1, 1);
        visible_ = ArgBool(args[0]);
        return {};
      case id::UserControl:
        CheckCount(args, 1, 1);
        userControl_ = ArgBool(args[0]);
        return {};
      default:
        CheckCount(args, 0, 0);
        return Variant(DispatchPtr(std::make_shared<Workbooks>(shared_from_this())));
    }
  }

private:
  static constexpr Member kMembers[] = {{id::Visible, kPropertyPut, "Visible"},
                                        {id::Workbooks, kPropertyGet, "Workbooks"},
                                        {id::UserControl, kPropertyPut, "UserControl"}};

  void PresentNewWorkbooks() noexcept {
    for (auto& book : books_) {
      if (book->presented) continue;
      book->presented = true;
      try {
        PresentDocument(DocumentKind::Workbook, ".xlsx",
                        [&book](const std::string& path, std::string& error) { return WriteXlsx(*book, path, error); });
      } catch (const std::exception& e) {
        Trace("Office export: workbook not saved: %s\n", e.what());
      }
      // The workbook now lives in its file; the running program keeps no copy.
      book->sheets.clear();
    }
  }

  uint32_t clients_ = 0;
  bool visible_ = false;
  bool userControl_ = false;
  std::vector<std::shared_ptr<WorkbookModel>> books_;
};

Variant Workbooks::Call(int32_t, InvokeKind, const std::vector<Variant>& args) {
  CheckCount(args, 0, 1);
  return Variant(DispatchPtr(std::make_shared<Workbook>(app_->AddWorkbook())));
}

}  // namespace

DispatchPtr NewSpreadsheetApplication() { return std::make_shared<SheetApplication>(); }

}  // namespace kav::automation::detail
