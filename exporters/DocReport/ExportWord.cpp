// ExportWord: the report is collected row by row and written into a new document, piece by piece, at the end.
#include "ExportWord.h"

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

// One piece of a line and the font properties set on it: italic, bold, size, in this
// order, unless the size comes first.
struct Piece {
  std::string text;
  bool italic = false;
  bool bold = false;
  float size = 8.0f;
  bool sizeFirst = false;
};

// The pieces of one collected row, by its kind.
void PiecesOf(const kav::ReportRow& r, std::vector<Piece>& pieces) {
  pieces.clear();
  auto cells = [&r] {
    return "\t" + r[Col::LowLimit] + "\t" + r[Col::HighLimit] + "\t" + r[Col::Value] + "\t" + r[Col::Unit] + "\t" +
           r[Col::Verdict] + "\n";
  };
  switch (r.kind) {
    case ExportWord::KindHeaderEntry: pieces.push_back({r[Col::Text] + "\t" + r[Col::LowLimit] + "\n"}); break;
    case ExportWord::KindTestSet: pieces.push_back({r[Col::Text] + "\n", true}); break;
    case ExportWord::KindTestNameCondition:
      pieces.push_back({r[Col::Text] + " "});
      pieces.push_back({r[Col::Condition], true, false, 8.0f, true});
      pieces.push_back({cells()});
      break;
    case ExportWord::KindTitle: pieces.push_back({r[Col::Text] + "\n", false, true, 20.0f}); break;
    default: pieces.push_back({r[Col::Text] + cells()}); break;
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
