// The report-line operations of SubModuleLink: result, invalid, header, heading, test-name lines and rules.
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kav/Bitmap.h"
#include "kav/ExportData.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"

namespace {

using kav::Color;
using kav::Rgb;

constexpr Color kPassedColor = Rgb(0, 128, 0);
constexpr Color kFailedColor = Rgb(128, 0, 0);
constexpr Color kNoVerdictColor = Rgb(128, 128, 128);
constexpr Color kNotPerformedColor = Rgb(0, 0, 128);
constexpr Color kAbsentLimitFill = Rgb(192, 192, 192);
constexpr Color kWhite = Rgb(255, 255, 255);

constexpr int kFontResult = 4;     // result lines, test names, header-entry names
constexpr int kFontCondition = 2;  // test conditions, header-entry values, group headings

std::string Word(int id) { return kav::LoadString(kav::FrameworkModule(), id); }
const char* Text(const char* s) { return s ? s : ""; }

bool AnySwitch(const SubModuleLink& link) {
  return link.ExportDat || link.ExportWordDoc || link.ExportExcelSheet || link.ExportHtmlPage || link.ExportXmlFile;
}
// Only called while ExportMode is set.
bool Forwards(const SubModuleLink& link) { return AnySwitch(link) && link.ActiveExporter != nullptr; }
uint32_t Row(const SubModuleLink& link) { return static_cast<uint32_t>(link.Canvas.CurrentLine); }
int LineTop(const ReportCanvas& c) { return c.CurrentLine * c.LineHeight; }

// One limit column: a text to centre, or the grey box of a limit that does not exist.
struct LimitPiece {
  bool box = false;
  std::string text;
};

// The pieces are formatted at their full length: a long unit or text limit is
// simply drawn long (the columns are not clipped).
LimitPiece Limit(bool, const char*) { return {true, {}}; }
LimitPiece Limit(int limit, const char* unit) { return {false, kav::Format("%3i %s", limit, Text(unit))}; }
LimitPiece Limit(double limit, const char* unit) {
  if (kav::IsNoNumber(limit)) return {false, Word(IDS_NAN)};
  return {false, kav::Format("%1.2f %s", limit, Text(unit))};
}
LimitPiece Limit(const char* limit, const char* unit) { return {false, std::string(Text(limit)) + " " + Text(unit)}; }

// The value as the value column shows it when no verdict word replaces it; a
// boolean value never shows a number. A number that is none (an infinity, NaN, an SCPI code kept for a value
// the instrument did not give) shows as the invalid word does, in the colour of its verdict.
std::string Value(int value, const char* unit) { return kav::Format("%3i %s", value, Text(unit)); }
std::string Value(double value, const char* unit) {
  if (kav::IsNoNumber(value)) return Word(IDS_NAN);
  return kav::Format("%1.2f %s", value, Text(unit));
}
std::string Value(bool, const char*) { return {}; }

// One conversion of FormatReadings with the widths and precisions its '*' took.
template <class T>
std::string Conversion(const std::string& spec, const int (&stars)[2], int starCount, T value) {
  if (starCount == 2) return kav::Format(spec.c_str(), stars[0], stars[1], value);
  if (starCount == 1) return kav::Format(spec.c_str(), stars[0], value);
  return kav::Format(spec.c_str(), value);
}

enum class ValueKind { Number, Boolean, TextLimits };

void DrawCentred(kav::ReportSurface& dc, int a, int b, int y, const std::string& text) {
  const int width = dc.GetTextExtent(text).cx;
  dc.TextOut(a + (b - a - width) / 2, y, text);
}

void DrawBox(kav::ReportSurface& dc, const ReportCanvas& c, int column, int y) {
  dc.Rectangle(c.ResultColumnX[column] + 3, y, c.ResultColumnX[column + 1] - 2, y - c.MarkHeight, kAbsentLimitFill);
}

void DrawLimit(kav::ReportSurface& dc, const ReportCanvas& c, int column, int y, const LimitPiece& piece) {
  if (piece.box)
    DrawBox(dc, c, column, y);
  else
    DrawCentred(dc, c.ResultColumnX[column], c.ResultColumnX[column + 1], y, piece.text);
}

// The vertical rules of a result line, drawn after CurrentLine has moved on.
void DrawRules(kav::ReportSurface& dc, const ReportCanvas& c, int y, bool withLimits) {
  const int yEnd = LineTop(c) - c.LineOffset;
  for (int i = 0; i < 5; ++i) {
    if (!withLimits && i >= 1 && i <= 3) continue;
    dc.MoveTo(c.ResultColumnX[i], y - c.LineOffset);
    dc.LineTo(c.ResultColumnX[i], yEnd);
  }
}

// The passed or failed symbol, stretched by BitmapScale and centred in the verdict column.
void DrawSymbol(kav::ReportSurface& dc, const ReportCanvas& c, const std::string& path, int y) {
  kav::Bitmap bitmap;
  if (!kav::LoadBmpFile(path, bitmap)) return;
  // A scale of 0 (or garbage) would turn the size into an infinity: draw unscaled then.
  const double scale = (std::isfinite(c.BitmapScale) && c.BitmapScale > 0) ? c.BitmapScale : 1.0;
  const int width = static_cast<int>(bitmap.width / scale);
  const int height = static_cast<int>(bitmap.height / scale);
  const int left = c.ResultColumnX[3] + (c.ResultColumnX[4] - c.ResultColumnX[3] - width) / 2;
  dc.StretchBitmap(bitmap, left, y, width, height);
}

bool LimitsShown(int viewMode) { return (viewMode & (ViewVerdictsOnly | ViewNoLimits)) == 0; }

// The drawing half of every result line (the caller has decided it is visible and not exported).
void DrawResultLine(SubModuleLink& link, const LimitPiece& lo, const LimitPiece& hi, const std::string& valueText,
                    ValueKind kind, unsigned char verdict, unsigned char state) {
  ReportCanvas& c = link.Canvas;
  kav::ReportSurface* dc = c.ReportDC;
  if (!dc) {
    ++c.CurrentLine;
    return;
  }
  const int viewMode = link.ViewMode.load();
  const bool verdictsOnly = (viewMode & ViewVerdictsOnly) != 0;
  const int y = LineTop(c);
  const kav::ReportFont* oldFont = dc->SelectFont(c.Fonts[kFontResult]);

  if (LimitsShown(viewMode)) {
    DrawLimit(*dc, c, 0, y, lo);
    DrawLimit(*dc, c, 1, y, hi);
  }

  Color colour;
  std::string text;
  const std::string* symbol = nullptr;
  if (state == 0) {
    colour = kNotPerformedColor;
    text = Word(IDS_NOT_PERFORMED);
  } else if (state == 0xFF) {
    colour = kNotPerformedColor;
    text = Word(IDS_NAN);
  } else if (verdict == 1) {
    colour = kPassedColor;
    text = (verdictsOnly || kind == ValueKind::Boolean) ? Word(IDS_PASSED) : valueText;
    symbol = &c.PassedBitmapPath;
  } else if (verdict == 0) {
    colour = kFailedColor;
    text = (verdictsOnly || kind == ValueKind::Boolean) ? Word(IDS_FAILED) : valueText;
    symbol = &c.FailedBitmapPath;
  } else {
    colour = kind == ValueKind::TextLimits ? kNotPerformedColor : kNoVerdictColor;
    if (!verdictsOnly && kind != ValueKind::Boolean) text = valueText;
  }

  if (symbol) DrawSymbol(*dc, c, *symbol, y);
  const Color oldColour = dc->SetTextColor(colour);
  DrawCentred(*dc, c.ResultColumnX[2], c.ResultColumnX[3], y, text);
  dc->SetTextColor(oldColour);

  ++c.CurrentLine;
  DrawRules(*dc, c, y, LimitsShown(viewMode));
  dc->SelectFont(oldFont);
}

// Every drawing ShowResult overload: visibility, export forwarding, then the drawing.
template <class Lo, class Hi, class V>
void Result(SubModuleLink& link, Lo lo, Hi hi, V value, const char* unit, unsigned char verdict, unsigned char state,
            ValueKind kind) {
  const int viewMode = link.ViewMode.load();
  if (viewMode & ViewSummaryOnly) return;
  if ((viewMode & ViewFailedOnly) && verdict != 0) return;
  if (link.Canvas.ExportMode) {
    if (Forwards(link)) link.ActiveExporter->ShowResult(Row(link), lo, hi, value, unit, verdict, state);
    ++link.Canvas.CurrentLine;
    return;
  }
  DrawResultLine(link, Limit(lo, unit), Limit(hi, unit), Value(value, unit), kind, verdict, state);
}

unsigned char AsVerdict(bool verdict) { return verdict ? 1 : 0; }

}  // namespace

// Each conversion is formatted on its own, taking its argument by the type the conversion names, so that one of a
// double that is no number can give way to the word while every other keeps the form its format asks for.
std::string kav::FormatReadings(const char* fmt, ...) {
  std::string out;
  if (fmt == nullptr) return out;
  va_list args;
  va_start(args, fmt);
  const char* p = fmt;
  while (*p != '\0') {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    int stars[2] = {0, 0};
    int starCount = 0;
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) ++p;
    if (*p == '*') {
      stars[starCount++] = va_arg(args, int);
      ++p;
    }
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        stars[starCount++] = va_arg(args, int);
        ++p;
      }
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    // Length modifiers: how wide the argument is.
    int longs = 0;
    char size = 0;
    while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) {
      if (*p == 'l') ++longs;
      else size = *p;
      ++p;
    }
    const char conversion = *p;
    if (conversion == '\0') {
      out += start;  // a conversion cut off at the end stays as written
      break;
    }
    ++p;
    const std::string spec(start, p);
    switch (conversion) {
      case 'd': case 'i':
        if (size == 'j') out += Conversion(spec, stars, starCount, va_arg(args, intmax_t));
        else if (size == 'z') out += Conversion(spec, stars, starCount, va_arg(args, ptrdiff_t));
        else if (size == 't') out += Conversion(spec, stars, starCount, va_arg(args, ptrdiff_t));
        else if (longs >= 2 || size == 'q') out += Conversion(spec, stars, starCount, va_arg(args, long long));
        else if (longs == 1) out += Conversion(spec, stars, starCount, va_arg(args, long));
        else out += Conversion(spec, stars, starCount, va_arg(args, int));
        break;
      case 'u': case 'o': case 'x': case 'X':
        if (size == 'j') out += Conversion(spec, stars, starCount, va_arg(args, uintmax_t));
        else if (size == 'z') out += Conversion(spec, stars, starCount, va_arg(args, size_t));
        else if (size == 't') out += Conversion(spec, stars, starCount, va_arg(args, size_t));
        else if (longs >= 2 || size == 'q') out += Conversion(spec, stars, starCount, va_arg(args, unsigned long long));
        else if (longs == 1) out += Conversion(spec, stars, starCount, va_arg(args, unsigned long));
        else out += Conversion(spec, stars, starCount, va_arg(args, unsigned));
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (size == 'L') {
          const long double value = va_arg(args, long double);
          if (kav::IsNoNumber(static_cast<double>(value))) out += Word(IDS_NAN);
          else out += Conversion(spec, stars, starCount, value);
        } else {
          const double value = va_arg(args, double);
          if (kav::IsNoNumber(value)) out += Word(IDS_NAN);
          else out += Conversion(spec, stars, starCount, value);
        }
        break;
      case 'c':
        out += Conversion(spec, stars, starCount, va_arg(args, int));
        break;
      case 's':
        out += Conversion(spec, stars, starCount, va_arg(args, const char*));
        break;
      case 'p':
        out += Conversion(spec, stars, starCount, va_arg(args, void*));
        break;
      case 'n':
        (void)va_arg(args, void*);  // a text shows; it never writes back
        break;
      default:
        out += spec;  // no conversion printf knows: shown as written, no argument taken
        break;
    }
  }
  va_end(args);
  return out;
}

// ---- Result lines with a verdict that may be absent

void SubModuleLink::ShowResult(const char* lo, const char* hi, double value, const char* unit, unsigned char verdict,
                               unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::TextLimits);
}
void SubModuleLink::ShowResult(bool lo, bool hi, bool value, const char* unit, unsigned char verdict, unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Boolean);
}
void SubModuleLink::ShowResult(bool lo, bool hi, int value, const char* unit, unsigned char verdict, unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Number);
}
void SubModuleLink::ShowResult(bool lo, bool hi, double value, const char* unit, unsigned char verdict, unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Number);
}
void SubModuleLink::ShowResult(int lo, bool hi, int value, const char* unit, unsigned char verdict, unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Number);
}
void SubModuleLink::ShowResult(double lo, bool hi, double value, const char* unit, unsigned char verdict, unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Number);
}
void SubModuleLink::ShowResult(bool lo, int hi, int value, const char* unit, unsigned char verdict, unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Number);
}
void SubModuleLink::ShowResult(bool lo, double hi, double value, const char* unit, unsigned char verdict, unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Number);
}
void SubModuleLink::ShowResult(int lo, int hi, int value, const char* unit, unsigned char verdict, unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Number);
}
void SubModuleLink::ShowResult(double lo, double hi, double value, const char* unit, unsigned char verdict,
                               unsigned char state) {
  Result(*this, lo, hi, value, unit, verdict, state, ValueKind::Number);
}

// ---- Result lines with a bool verdict: always passed or failed

void SubModuleLink::ShowResult(const char* lo, const char* hi, double value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(bool lo, bool hi, bool value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(bool lo, bool hi, int value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(bool lo, bool hi, double value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(int lo, bool hi, int value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(double lo, bool hi, double value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(bool lo, int hi, int value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(bool lo, double hi, double value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(int lo, int hi, int value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}
void SubModuleLink::ShowResult(double lo, double hi, double value, const char* unit, bool verdict, unsigned char state) {
  ShowResult(lo, hi, value, unit, AsVerdict(verdict), state);
}

// ---- The other lines

void SubModuleLink::ShowInvalid() {
  const int viewMode = ViewMode.load();
  if (viewMode & (ViewSummaryOnly | ViewFailedOnly)) return;
  if (Canvas.ExportMode) {
    if (Forwards(*this)) ActiveExporter->ShowInvalid(Row(*this));
    ++Canvas.CurrentLine;
    return;
  }
  kav::ReportSurface* dc = Canvas.ReportDC;
  if (!dc) {
    ++Canvas.CurrentLine;
    return;
  }
  const int y = LineTop(Canvas);
  const kav::ReportFont* oldFont = dc->SelectFont(Canvas.Fonts[kFontResult]);
  if (LimitsShown(viewMode)) {
    DrawBox(*dc, Canvas, 0, y);
    DrawBox(*dc, Canvas, 1, y);
  }
  const Color oldColour = dc->SetTextColor(kNotPerformedColor);
  if (!(viewMode & ViewVerdictsOnly)) DrawCentred(*dc, Canvas.ResultColumnX[2], Canvas.ResultColumnX[3], y, Word(IDS_INVALID));
  dc->SetTextColor(oldColour);
  ++Canvas.CurrentLine;
  DrawRules(*dc, Canvas, y, LimitsShown(viewMode));
  dc->SelectFont(oldFont);
}

void SubModuleLink::ShowHeaderEntry(const char* name, const char* value) {
  if (Canvas.ExportMode) {
    if (Forwards(*this)) ActiveExporter->ShowHeaderEntry(Row(*this), Text(name), Text(value));
    ++Canvas.CurrentLine;
    return;
  }
  if (kav::ReportSurface* dc = Canvas.ReportDC) {
    const int y = LineTop(Canvas);
    const kav::ReportFont* oldFont = dc->SelectFont(Canvas.Fonts[kFontResult]);
    dc->TextOut(Canvas.HeaderNameX, y, Text(name));
    dc->SelectFont(Canvas.Fonts[kFontCondition]);
    dc->TextOut(Canvas.HeaderValueX, y, Text(value));
    dc->SelectFont(oldFont);
  }
  ++Canvas.CurrentLine;
}

void SubModuleLink::ShowHeaderEntry(kav::ModuleHandle module, int id, const char* value) {
  const std::string name = kav::LoadString(module, id);
  ShowHeaderEntry(name.c_str(), value);
}

void SubModuleLink::ShowTestSetHeader(const char* text, bool optional) {
  const int viewMode = ViewMode.load();
  if (viewMode & (ViewSummaryOnly | ViewFailedOnly)) return;
  if (optional && (viewMode & (ViewCondensed | ViewVerdictsOnly | ViewNoLimits))) return;
  if (Canvas.ExportMode) {
    // An exported heading is followed by an empty row.
    if (AnySwitch(*this)) {
      if (ActiveExporter) ActiveExporter->ShowTestSetHeader(Row(*this), Text(text));
      Canvas.CurrentLine += 2;
    } else {
      Canvas.CurrentLine += 1;
    }
    return;
  }
  if (kav::ReportSurface* dc = Canvas.ReportDC) {
    const kav::ReportFont* oldFont = dc->SelectFont(Canvas.Fonts[kFontCondition]);
    dc->TextOut(Canvas.HeaderNameX, LineTop(Canvas), Text(text));
    dc->SelectFont(oldFont);
  }
  ++Canvas.CurrentLine;
}

void SubModuleLink::ShowTestName(const char* name, const char* condition, const char* label) {
  if (ViewMode.load() & ViewSummaryOnly) return;
  // The name shares its line with the result that follows: no advance here.
  if (Canvas.ExportMode) {
    if (Forwards(*this)) ActiveExporter->ShowTestName(Row(*this), Text(name), condition, label);
    return;
  }
  kav::ReportSurface* dc = Canvas.ReportDC;
  if (!dc) return;
  const int y = LineTop(Canvas);
  // Without failed results a test leaves its name on the line, where the next test's name is drawn: in the
  // failed-only view the line is cleared first, so only the name that a failed result follows is read there.
  if (ViewMode.load() & ViewFailedOnly)
    dc->FillSolidRect(Canvas.HeaderNameX, y, Canvas.ResultColumnX[4] - Canvas.HeaderNameX,
                      Canvas.LineHeight - Canvas.LineOffset, kWhite);
  const kav::ReportFont* oldFont = dc->SelectFont(Canvas.Fonts[kFontResult]);
  dc->TextOut(Canvas.HeaderNameX, y, Text(name));
  if (condition) {
    const int x = Canvas.HeaderNameX + dc->GetTextExtent(std::string(Text(name)) + " ").cx;
    dc->SelectFont(Canvas.Fonts[kFontCondition]);
    dc->TextOut(x, y, condition);
  }
  dc->SelectFont(oldFont);
}

void SubModuleLink::ShowTestName(kav::ModuleHandle module, int id, const char* condition, const char* label) {
  const std::string name = kav::LoadString(module, id);
  ShowTestName(name.c_str(), condition, label);
}

void SubModuleLink::ShowSingleLine() {
  if (Canvas.ExportMode || (ViewMode.load() & ViewSummaryOnly)) return;
  kav::ReportSurface* dc = Canvas.ReportDC;
  if (!dc) return;
  const int y = LineTop(Canvas) - Canvas.LineOffset;
  dc->MoveTo(Canvas.HeaderNameX, y);
  dc->LineTo(Canvas.ResultColumnX[4], y);
}
