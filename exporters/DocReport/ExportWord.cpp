// ExportWord: the report is collected row by row and written into a new document, piece by piece, at the end.
#include "ExportWord.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/ReportRows.h"
#include "kav/Trace.h"
#include "kav/automation/Host.h"
#include "kav/automation/Registry.h"
#include "kav/automation/Word.h"

namespace {

using kav::Col;
using kav::ResultCells;
using kav::automation::DispatchPtr;
using kav::automation::Variant;
namespace word = kav::automation::word;

constexpr int IDS_EXPORT_STOPPED = 200;
constexpr const char* kProgId = "Word.Application";
constexpr const char* kCannotStart = "Couldn't start Word.";
// The five tab stops of the document, in points.
constexpr float kTabStops[] = {141.5f, 198.1f, 254.7f, 311.3f, 367.9f};
// The size of every piece of a row's text, in points.
constexpr double kRowTextSize = 8.0;
// The word processor's manual line break: a new line in the same paragraph.
constexpr char kLineBreak = '\x0B';

// The references of the library: one export at a time holds the application and the
// document from ExportStart to ExportEnd.
struct WordSession {
  word::Application app;
  word::Document doc;
  // A call the word processor rejected ends the export's traffic: one message only.
  bool stopped = false;
};

WordSession& Session() {
  // Never destroyed: letting go of the application at the process's exit would hand
  // documents over while the rest of the library is being torn down.
  static WordSession& session = *new WordSession;
  return session;
}

void Stop(WordSession& s, const char* why) noexcept {
  try {
    kav::automation::StopExportOnce(s.stopped, "DocReport", kav::LoadString(KavThisModule(), IDS_EXPORT_STOPPED), why);
  } catch (...) {
    s.stopped = true;
  }
}

// Runs a collecting or writing step; nothing it throws may reach the report view.
template <typename F>
void Guarded(F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    Stop(Session(), e.what());
  } catch (...) {
    Stop(Session(), "unknown error");
  }
}

// Doubles as "%4.2f" here, ints as "%i".
// A number that is none (an infinity, NaN, an SCPI code) is written as the invalid word.
std::string Num(double v) { return kav::IsNoNumber(v) ? std::string("NAN") : kav::Format("%4.2f", v); }
std::string Num(int v) { return kav::Format("%i", v); }
ResultCells CellsOf(const char* low, const char* high, double value) {
  return {std::string(kav::CellText(low)), std::string(kav::CellText(high)), Num(value)};
}
ResultCells CellsOf(bool, bool, bool) { return {std::nullopt, std::nullopt, std::string()}; }
ResultCells CellsOf(bool, bool, int value) { return {std::nullopt, std::nullopt, Num(value)}; }
ResultCells CellsOf(bool, bool, double value) { return {std::nullopt, std::nullopt, Num(value)}; }
ResultCells CellsOf(int low, bool, int value) { return {Num(low), std::nullopt, Num(value)}; }
ResultCells CellsOf(double low, bool, double value) { return {Num(low), std::nullopt, Num(value)}; }
ResultCells CellsOf(bool, int high, int value) { return {std::nullopt, Num(high), Num(value)}; }
ResultCells CellsOf(bool, double high, double value) { return {std::nullopt, Num(high), Num(value)}; }
ResultCells CellsOf(int low, int high, int value) { return {Num(low), Num(high), Num(value)}; }
ResultCells CellsOf(double low, double high, double value) { return {Num(low), Num(high), Num(value)}; }

// The advance of each Windows-1252 character from 0x20 on, in thousandths of the font size: the widest of the
// sans-serif faces a document's default font is shown in where it is missing (upright and italic), so that a
// text measured by it never runs wider on the screen of whoever opens the document.
constexpr uint16_t kAdvance[224] = {
    318,  401,  460,  838,  637,  951,  780,  275,  391,  391,  500,  838,  318,  361,  318,  337,   //
    637,  637,  637,  637,  637,  637,  637,  637,  637,  637,  337,  337,  838,  838,  838,  557,   //
    1016, 685,  687,  723,  771,  667,  611,  778,  752,  295,  500,  667,  558,  863,  749,  788,   //
    667,  788,  723,  667,  611,  732,  685,  989,  686,  667,  686,  391,  337,  391,  838,  557,   //
    500,  613,  635,  550,  635,  616,  353,  635,  634,  278,  278,  580,  278,  975,  634,  612,   //
    635,  635,  412,  521,  393,  634,  592,  818,  592,  592,  525,  637,  337,  637,  838,  1000,  //
    637,  1000, 318,  557,  519,  1000, 557,  557,  500,  1351, 667,  400,  1070, 1000, 686,  1000,  //
    1000, 318,  318,  519,  519,  590,  557,  1000, 500,  1000, 521,  400,  1028, 1000, 525,  667,   //
    318,  401,  637,  637,  637,  637,  337,  557,  500,  1000, 472,  618,  838,  361,  1000, 553,   //
    500,  838,  401,  401,  500,  637,  637,  333,  500,  401,  472,  618,  970,  970,  970,  611,   //
    685,  685,  685,  685,  685,  685,  1000, 723,  667,  667,  667,  667,  295,  295,  295,  295,   //
    775,  749,  788,  788,  788,  788,  788,  838,  788,  732,  732,  732,  732,  667,  667,  630,   //
    613,  613,  613,  613,  613,  613,  996,  550,  616,  616,  616,  616,  278,  278,  278,  278,   //
    612,  634,  612,  612,  612,  612,  612,  838,  612,  634,  634,  634,  634,  592,  635,  592,   //
};

// The width of character `c` at the row text's size, in points; a control character takes none.
double Advance(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 ? 0.0 : kAdvance[u - 0x20] * kRowTextSize / 1000.0;
}

// The width of the characters [from, to) of `text`, in points.
double Width(const std::string& text, size_t from, size_t to) {
  double width = 0.0;
  for (size_t i = from; i < to; ++i) width += Advance(text[i]);
  return width;
}

// A column of a row ends at the next tab stop: a text that runs past it sends its tab on to the stop after,
// and every cell after it one column to the right, under the wrong heading. So a text too wide for its column is
// broken into lines that each end before the stop: at the last blank where there is one (the blank stays at the
// end of its line), inside a word that alone is too wide. Returns the positions of the characters that begin a
// new line.
std::vector<size_t> LineBreaks(const std::string& text, double room) {
  std::vector<size_t> breaks;
  size_t lineStart = 0;
  size_t afterBlank = std::string::npos;  // where the line may be broken
  double width = 0.0;
  for (size_t i = 0; i < text.size(); ++i) {
    const double advance = Advance(text[i]);
    if (width + advance > room && i > lineStart) {
      if (text[i] == ' ') {
        breaks.push_back(i + 1);  // the blank ends its line
        lineStart = i + 1;
        afterBlank = std::string::npos;
        width = 0.0;
        continue;
      }
      size_t at = i;
      if (afterBlank != std::string::npos && afterBlank > lineStart && Width(text, afterBlank, i + 1) <= room)
        at = afterBlank;
      breaks.push_back(at);
      lineStart = at;
      afterBlank = std::string::npos;
      width = Width(text, at, i);
    }
    width += advance;
    if (text[i] == ' ') afterBlank = i + 1;
  }
  return breaks;
}

// The room of a column: from its tab stop (the first column from the line's start) to the next stop, less a
// little, since a tab needs some width of its own to reach its stop.
double ColumnRoom(size_t column) {
  constexpr double kTabWidth = 2.0;
  return kTabStops[column] - (column == 0 ? 0.0 : kTabStops[column - 1]) - kTabWidth;
}

// The part [from, from + text.size()) of the first column, with a line break before each of its characters
// that `breaks` names. `last`: the part ends the column, so that a break after its end is its own.
std::string WithBreaks(const std::string& text, size_t from, const std::vector<size_t>& breaks, bool last) {
  std::string out;
  out.reserve(text.size() + breaks.size());
  size_t i = 0;
  for (const size_t at : breaks) {
    if (at < from || at > from + text.size() || (at == from + text.size() && !last)) continue;
    out.append(text, i, at - from - i);
    out += kLineBreak;
    i = at - from;
  }
  out.append(text, i, std::string::npos);
  return out;
}

// One piece of a line and the font properties set on it: italic, bold, size, in this
// order, unless the size comes first.
struct Piece {
  std::string text;
  bool italic = false;
  bool bold = false;
  float size = 8.0f;
  bool sizeFirst = false;
};

// The pieces of one collected row, by its kind. A text only needs to end before its stop when something follows
// it on the line: one with nothing but empty cells after it runs on, as the report's own lines of text do.
void PiecesOf(const kav::ReportRow& r, std::vector<Piece>& pieces) {
  pieces.clear();
  const std::string* after[5] = {&r[Col::LowLimit], &r[Col::HighLimit], &r[Col::Value], &r[Col::Unit], &r[Col::Verdict]};
  auto followed = [&after](size_t column) {  // by a cell to the right of `column` (0: the first column)
    for (size_t k = column; k < 5; ++k) {
      if (!after[k]->empty()) return true;
    }
    return false;
  };
  auto breaks = [&](const std::string& text, size_t column) {
    return followed(column) ? LineBreaks(text, ColumnRoom(column)) : std::vector<size_t>();
  };
  // The first column's lines end with the last one (the cells follow it); a limit, value or unit too wide for its
  // column goes on below it, on lines that reach its stop with tabs. The verdict, last, has the rest of the line.
  auto cells = [&] {
    std::vector<std::string> lines[4];
    size_t depth = 1;
    for (size_t k = 0; k < 4; ++k) {
      const std::string& text = *after[k];
      size_t from = 0;
      for (const size_t at : breaks(text, k + 1)) {
        lines[k].push_back(text.substr(from, at - from));
        from = at;
      }
      lines[k].push_back(text.substr(from));
      depth = std::max(depth, lines[k].size());
    }
    std::string out;
    for (size_t line = 0; line < depth; ++line) {
      size_t columns = 4;
      if (line > 0) {
        out += kLineBreak;
        while (columns > 0 && lines[columns - 1].size() <= line) --columns;
      }
      for (size_t k = 0; k < columns; ++k) out += "\t" + (line < lines[k].size() ? lines[k][line] : std::string());
      if (line == 0) out += "\t" + r[Col::Verdict];
    }
    return out + "\n";
  };
  switch (r.kind) {
    case ExportWord::KindHeaderEntry: {
      const std::string& name = r[Col::Text];
      const std::vector<size_t> at = r[Col::LowLimit].empty() ? std::vector<size_t>() : LineBreaks(name, ColumnRoom(0));
      pieces.push_back({WithBreaks(name, 0, at, true) + "\t" + r[Col::LowLimit] + "\n"});
      break;
    }
    case ExportWord::KindTestSet: pieces.push_back({r[Col::Text] + "\n", true}); break;
    case ExportWord::KindTestNameCondition: {
      // The name and its condition share the column: they are broken as one text.
      const std::string name = r[Col::Text] + " ";
      const std::vector<size_t> at = breaks(name + r[Col::Condition], 0);
      pieces.push_back({WithBreaks(name, 0, at, false)});
      pieces.push_back({WithBreaks(r[Col::Condition], name.size(), at, true), true, false, 8.0f, true});
      pieces.push_back({cells()});
      break;
    }
    case ExportWord::KindTitle: pieces.push_back({r[Col::Text] + "\n", false, true, 20.0f}); break;
    default: pieces.push_back({WithBreaks(r[Col::Text], 0, breaks(r[Col::Text], 0), true) + cells()}); break;
  }
}

// Writes one piece behind the text written so far and sets its font.
void WritePiece(const word::Document& doc, word::Range& range, const Piece& piece) {
  const int32_t p = range.GetEnd();
  range = word::Range(doc.GetRange(p, p));
  range.SetText(piece.text.c_str());
  word::Font font(range.GetFont());
  if (piece.sizeFirst) font.SetSize(piece.size);
  if (piece.italic) font.SetItalic(1);
  if (piece.bold) font.SetBold(1);
  if (!piece.sizeFirst) font.SetSize(piece.size);
}

}  // namespace

ExportWord::ExportWord() : rows_(std::make_unique<kav::ReportRows>()) {}
ExportWord::~ExportWord() = default;

kav::automation::Host& ExportWord::Automation() { return kav::automation::ThisHost(); }

bool ExportWord::AdjustArrays(uint32_t row) { return rows_->Adjust(row); }

void ExportWord::ExportStart(uint32_t flags) {
  ExportFlags = flags;
  WordSession& s = Session();
  Guarded([&] {
    s = WordSession{};  // an export that never ended lets go of its references here
    kav::automation::ClassId clsid;
    if (!kav::automation::ClassIdFromProgId(kProgId, clsid)) {
      kav::MessageBox(kCannotStart, "Kavro", kav::MB_OK);
      return;
    }
    // The operator's running word processor is used as it is; its open documents stay untouched.
    if (DispatchPtr active = kav::automation::GetActiveObject(clsid)) s.app.AttachDispatch(active);
    if (!s.app && !s.app.CreateDispatch(clsid)) {
      kav::MessageBox(kCannotStart, "Kavro", kav::MB_OK);
      return;
    }
    s.app.SetVisible(true);
    word::Documents docs(s.app.GetDocuments());
    s.doc.AttachDispatch(docs.Add(Variant::Missing(), Variant::Missing()));
    word::Paragraphs paragraphs(s.doc.GetParagraphs());
    word::TabStops tabs(paragraphs.GetTabStops());
    for (float position : kTabStops) tabs.Add(position, Variant::Missing(), Variant::Missing());
  });
}

void ExportWord::ExportEnd() {
  WordSession& s = Session();
  if (s.doc && !s.stopped) {
    Guarded([&] {
      word::Range range(s.doc.GetRange(0, 0));
      std::vector<Piece> pieces;
      for (const kav::ReportRow& row : rows_->Rows()) {
        PiecesOf(row, pieces);
        for (const Piece& piece : pieces) WritePiece(s.doc, range, piece);
      }
    });
  }
  s.app.ReleaseDispatch();
  s.doc.ReleaseDispatch();
  s.stopped = false;
}

void ExportWord::CollectResult(uint32_t row, const ResultCells& cells, const char* unit, unsigned char verdict,
                               unsigned char state) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  if ((ExportFlags & (ExportVerdictOnly | ExportNoLimits)) == 0) {
    if (cells.low) r[Col::LowLimit] = *cells.low;
    if (cells.high) r[Col::HighLimit] = *cells.high;
  }
  if ((ExportFlags & ExportVerdictOnly) == 0) r[Col::Unit] = kav::CellText(unit);
  if (state == 1) {
    if ((ExportFlags & ExportVerdictOnly) == 0) r[Col::Value] = cells.value;
    if (verdict == 1) {
      r[Col::Verdict] = PassedWord;
    } else if (verdict == 0) {
      r[Col::Verdict] = FailedWord;
    }
  } else {
    r[Col::Verdict] = state == 0xFF ? NanWord : NotExecutedWord;
  }
}

#define KAV_DOC_RESULT(L, H, V)                                                                                  \
  void ExportWord::ShowResult(uint32_t row, L low, H high, V value, const char* unit, unsigned char verdict,     \
                              unsigned char state) {                                                             \
    Guarded([&] { CollectResult(row, CellsOf(low, high, value), unit, verdict, state); });                       \
  }                                                                                                              \
  void ExportWord::ShowResult(uint32_t row, L low, H high, V value, const char* unit, bool verdict,              \
                              unsigned char state) {                                                             \
    ShowResult(row, low, high, value, unit, static_cast<unsigned char>(verdict ? 1 : 0), state);                 \
  }
KAV_DOC_RESULT(const char*, const char*, double)
KAV_DOC_RESULT(bool, bool, bool)
KAV_DOC_RESULT(bool, bool, int)
KAV_DOC_RESULT(bool, bool, double)
KAV_DOC_RESULT(int, bool, int)
KAV_DOC_RESULT(double, bool, double)
KAV_DOC_RESULT(bool, int, int)
KAV_DOC_RESULT(bool, double, double)
KAV_DOC_RESULT(int, int, int)
KAV_DOC_RESULT(double, double, double)
#undef KAV_DOC_RESULT

void ExportWord::ShowInvalid(uint32_t row) {
  Guarded([&] {
    if (AdjustArrays(row)) (*rows_)[row][Col::Verdict] = InvalidWord;
  });
}

void ExportWord::ShowHeaderEntry(uint32_t row, const char* name, const char* value) {
  Guarded([&] {
    if (!AdjustArrays(row)) return;
    kav::ReportRow& r = (*rows_)[row];
    r[Col::Text] = kav::CellText(name);
    r[Col::LowLimit] = kav::CellText(value);
    r.kind = KindHeaderEntry;
  });
}

void ExportWord::ShowTestSetHeader(uint32_t row, const char* text) {
  Guarded([&] {
    if (!AdjustArrays(row)) return;
    kav::ReportRow& r = (*rows_)[row];
    r[Col::Text] = kav::CellText(text);
    r.kind = KindTestSet;
  });
}

void ExportWord::ShowTestName(uint32_t row, const char* name, const char* condition, const char*) {
  Guarded([&] {
    if (!AdjustArrays(row)) return;
    kav::ReportRow& r = (*rows_)[row];
    r[Col::Text] = kav::CellText(name);
    if (condition != nullptr) {
      r[Col::Condition] = condition;
      r.kind = KindTestNameCondition;
    }
  });
}

int ExportWord::ShowReportHeader(const char*) {
  Guarded([&] {
    AdjustArrays(0);
    kav::ReportRow& r = (*rows_)[0];
    r[Col::Text] = kav::LoadString(KavThisModule(), kav::IDS_REPORT_TITLE);
    r.kind = KindTitle;
  });
  return 2;
}

void ExportWord::ShowRowHeader(uint32_t row) {
  Guarded([&] { rows_->StoreRowHeader(row, ExportFlags, KavThisModule(), false); });
}
