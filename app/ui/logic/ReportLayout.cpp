// The report view below the window: metrics, fonts, layout of parts and pages, zoom, scrolling, filter and drawing.
#include "kav/ui/ReportLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "kav/ExportData.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Numbers.h"
#include "kav/TestItems.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"

namespace kav::ui {

namespace {

// Lays out and draws a report whose parts are produced by the test items themselves. A layout pass
// calls the items with ExportMode set, records in the shared ReportCanvas how many lines each part
// took, and the drawing calls then use these records to pick the parts of a window or a printed
// page. Metrics come first, fonts depend on them, and the layout depends on both, so the preparing
// methods keep that order. Drawing goes through a viewport surface that shifts by the scroll
// offset and can cut at a band of lines. BeginPrinting must run before PrintPage, which reads the
// layout it left behind.
constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kLightGrey = Rgb(192, 192, 192);
constexpr int kTitleLines = 4;

int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Part lengths and break lines are stored in 16 bits, so a larger count saturates at 65535 and a
// negative one becomes 0 instead of wrapping.
uint16_t Clamp16(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

bool AnySwitch(const SubModuleLink& link) {
  return link.ExportDat || link.ExportWordDoc || link.ExportExcelSheet || link.ExportHtmlPage || link.ExportXmlFile;
}

bool HasDigit(std::string_view text) { return text.find_first_of("1234567890") != std::string_view::npos; }
int Number(std::string_view text) { return ParseInt(std::string(text).c_str()); }
// Reads the text as a real number and cuts the fraction towards zero, so "3.9" gives 3. The clamp
// comes before the cast because converting an out-of-range double to int is undefined; a value
// that is not finite gives 0.
int TruncatedNumber(std::string_view text) {
  const double value = ParseDouble(std::string(text).c_str());
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

// Tests the 1-based item number n against one piece of the filter. "3-5" takes 3 to 5, "-4" takes
// 1 to 4, "7-" takes everything from 7 up, and "5-3" matches nothing. The dash is looked for
// before the plus.
bool PieceMatches(std::string_view piece, int n) {
  if (const size_t dash = piece.find('-'); dash != std::string_view::npos) {
    const std::string_view a = piece.substr(0, dash), b = piece.substr(dash + 1);
    const int lo = HasDigit(a) ? Number(a) : 1;
    // An open upper end is set to at least n, which makes the upper test succeed and leaves the
    // decision to lo.
    const int hi = HasDigit(b) ? Number(b) : std::max(lo, n);
    return lo <= n && n <= hi;
  }
  if (const size_t plus = piece.find('+'); plus != std::string_view::npos) {
    const std::string_view a = piece.substr(0, plus), b = piece.substr(plus + 1);
    // With a number on one side only, that number serves for both ends, so "4+" and "+4" both
    // match item 4 alone.
    const int lo = HasDigit(a) ? Number(a) : HasDigit(b) ? TruncatedNumber(b) : 0;
    const int hi = HasDigit(b) ? Number(b) : lo;
    return n == lo && n == hi;
  }
  return Number(piece) == n;
}

// A text of the table with its "%i" (or "%d") places filled in order; the table's text
// is not used as a format, so a stray conversion in a translation cannot misread arguments.
std::string FillNumbers(const std::string& text, std::initializer_list<int> values) {
  std::string out;
  auto next = values.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    // Once the values are used up, further markers are copied as they stand. "page %i of %i" with
    // 2 and 7 gives "page 2 of 7".
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'i' || text[i + 1] == 'd') && next != values.end()) {
      out += std::to_string(*next++);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An empty table entry counts as missing and yields the fallback, so headings and titles keep a
// text when the table has none.
std::string Text(int id, const char* fallback) {
  std::string text = app::AppString(id);
  return text.empty() ? std::string(fallback) : text;
}

// A column heading centred between its rules at a and b, in `font` (selected on entry and
// again on return). A heading wider than its column, as some translations are in the bold
// heading font, would run over the rule into its neighbour: it is drawn in the largest
// smaller size of that font that leaves it `margin` clear of both rules.
void DrawHeading(ReportSurface& dc, const ReportFont* font, int a, int b, int margin, int y, const std::string& text) {
  const int room = b - a - 2 * margin;
  const int width = dc.GetTextExtent(text).cx;
  // Beyond this test width is greater than room and room is at least 1, so the division for the
  // smaller size cannot be by zero. Without a font to scale, or with no room at all, the heading
  // is drawn centred at its present size.
  if (font == nullptr || width <= room || room <= 0) {
    dc.TextOut(a + (b - a - width) / 2, y, text);
    return;
  }
  ReportFont smaller = *font;
  // The sign of the height is kept apart and put back on each try, because the report's fonts have
  // negative heights and only the magnitude may shrink.
  const int sign = font->height < 0 ? -1 : 1;
  // Sizes are whole units and widths do not scale exactly: start from the proportional
  // size and step down until the heading fits.
  const int64_t asked = std::abs(static_cast<int64_t>(font->height));
  // For a height of -20, a room of 90 and a width of 120 the first try is 20 * 90 / 120 = 15. The
  // lower bound of 1 also ends the loop below when even the smallest size does not fit.
  int size = static_cast<int>(std::clamp<int64_t>(asked * room / width, 1, std::numeric_limits<int>::max()));
  int fitted = width;
  for (;;) {
    smaller.height = sign * size;
    dc.SelectFont(&smaller);
    fitted = dc.GetTextExtent(text).cx;
    if (fitted <= room || size == 1) break;
    --size;
  }
  dc.TextOut(a + (b - a - fitted) / 2, y, text);
  // The smaller font is a local object, so the caller's font has to be selected again before it
  // goes out of scope.
  dc.SelectFont(font);
}

void DrawLine(ReportSurface& dc, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

// Clips the segment to y in [top, bottom]; false when nothing of it is left.
bool ClipSegment(int& x1, int& y1, int& x2, int& y2, int top, int bottom) {
  if ((y1 < top && y2 < top) || (y1 > bottom && y2 > bottom)) return false;
  // A horizontal segment never gets here: it was either rejected above or lies within the limits,
  // so the division by y2 - y1 is not by zero.
  auto at = [&](int y) {
    // x where the segment crosses the height y (y1 != y2 here).
    return x1 + static_cast<int>(std::lround(static_cast<double>(x2 - x1) * (y - y1) / (y2 - y1)));
  };
  // The new ends are collected in separate variables because the crossing is computed from x1, y1,
  // x2 and y2. Changing these in place would compute the second crossing from a segment that is
  // already cut.
  int nx1 = x1, ny1 = y1, nx2 = x2, ny2 = y2;
  if (y1 < top) { nx1 = at(top); ny1 = top; }
  if (y1 > bottom) { nx1 = at(bottom); ny1 = bottom; }
  if (y2 < top) { nx2 = at(top); ny2 = top; }
  if (y2 > bottom) { nx2 = at(bottom); ny2 = bottom; }
  x1 = nx1; y1 = ny1; x2 = nx2; y2 = ny2;
  return true;
}

Bitmap MakeBuiltInHeader() {
  // A plain banner: a blue gradient with a darker frame and a light stripe.
  Bitmap b;
  b.width = 878;
  b.height = 213;
  b.pixels.resize(static_cast<size_t>(b.width) * b.height);
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      // Integer arithmetic from (40, 70, 140) at the left edge; in the middle, x = 439, it gives
      // (100, 125, 190).
      uint32_t r = 40 + 120 * x / b.width, g = 70 + 110 * x / b.width, bl = 140 + 100 * x / b.width;
      if (y >= 150 && y < 160) r = g = bl = 235;
      // Set after the stripe, so the frame runs unbroken across the stripe's ends.
      if (x < 4 || y < 4 || x >= b.width - 4 || y >= b.height - 4) { r = 20; g = 30; bl = 80; }
      b.pixels[static_cast<size_t>(y) * b.width + x] = 0xFF000000u | (r << 16) | (g << 8) | bl;
    }
  }
  return b;
}

}  // namespace

// ---------------------------------------------------------------- arithmetic

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t product = static_cast<int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  product = product < 0 ? -product : product;
  const int64_t divisor = c < 0 ? -static_cast<int64_t>(c) : c;
  const int64_t result = (product + divisor / 2) / divisor;
  return ClampToInt(negative ? -result : result);
}

// ---------------------------------------------------------------- zoom

int ZoomIn(int zoom) { return std::min(kZoomMax, zoom * 11 / 10); }
int ZoomOut(int zoom) { return std::max(kZoomMin, zoom * 10 / 11); }

// Relies on the zoom commands having consecutive ids, with kCmdZoom200 the first and kCmdZoomOut
// the last. A new zoom command must be numbered between them.
bool IsZoomCommand(int command) { return command >= kCmdZoom200 && command <= kCmdZoomOut; }

namespace {
// Returns 0 for a command without a fixed percentage. No fixed zoom is 0, so callers use the
// result directly as a condition.
int FixedZoom(int command) {
  switch (command) {
    case kCmdZoom200: return 200;
    case kCmdZoom150: return 150;
    case kCmdZoom133: return 133;
    case kCmdZoomNormal: return 100;
    case kCmdZoom75: return 75;
    case kCmdZoom66: return 66;
    case kCmdZoom50: return 50;
    default: return 0;
  }
}
}  // namespace

int ZoomAfterCommand(int command, int zoom) {
  if (const int fixed = FixedZoom(command)) return fixed;
  if (command == kCmdZoomIn) return ZoomIn(zoom);
  if (command == kCmdZoomOut) return ZoomOut(zoom);
  return zoom;
}

// For a fixed zoom the two flags are opposites: the zoom in force cannot be chosen again and is
// marked as current. The stepwise commands switch off at the limits and are not marked.
CommandState ZoomCommandState(int command, int zoom) {
  if (const int fixed = FixedZoom(command)) return {fixed != zoom, fixed == zoom};
  if (command == kCmdZoomIn) return {zoom < kZoomMax, false};
  if (command == kCmdZoomOut) return {zoom > kZoomMin, false};
  return {};
}

// ---------------------------------------------------------------- scrolling

int ScrollTo(int position, ScrollCode code, bool vertical, int thumb, const ScrollExtent& extent) {
  int line = kScrollPercent;
  int page = (vertical ? 10 : 50) * kScrollPercent;
  if (extent.scrollable > 0 && extent.line > 0) {
    // On a long document a percent is many lines: never step over lines not yet seen.
    const auto units = [&](int64_t deviceUnits) {
      // Converts a distance on the surface to a share of the range, but at least 1, as a step
      // rounded to 0 would leave the view stuck on a very long document.
      return static_cast<int>(std::max<int64_t>(1, deviceUnits * kScrollRange / extent.scrollable));
    };
    // A line step moves three text lines at most. With 30000 scrollable units and lines of 20,
    // these are 60 units, or 1/500 of the range.
    line = std::min(line, units(3LL * extent.line));
    // A page step is a window less one line, so the last line seen stays in view, but it is not
    // allowed to fall below the line step. A window of 800 with lines of 20 moves 780 units.
    if (extent.window > extent.line) page = std::min(page, std::max(line, units(extent.window - extent.line)));
  }
  int next = position;
  switch (code) {
    case ScrollCode::LineUp: next = position - line; break;
    case ScrollCode::LineDown: next = position + line; break;
    case ScrollCode::PageUp: next = position - page; break;
    case ScrollCode::PageDown: next = position + page; break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: next = thumb; break;
    case ScrollCode::Top: next = 0; break;
    case ScrollCode::Bottom: next = kScrollRange; break;
    case ScrollCode::EndScroll: break;
  }
  // Steps beyond an end and thumb values out of range stop at the end. EndScroll leaves the
  // position as it was.
  return std::clamp(next, 0, kScrollRange);
}

// Position 0 gives offset 0, and kScrollRange gives the whole scrollable distance.
int ScrollOffset(int scrollable, int position) { return MulDiv(scrollable, position, kScrollRange); }

// The first flag of the request says whether to scroll, and follows the visibility of the bar
// concerned. Home and End move sideways here, not to the start or end of the report. Left and
// Right use the line codes with the vertical flag off.
ScrollRequest ScrollForKey(ViewKey key, bool hScrollShown, bool vScrollShown) {
  switch (key) {
    case ViewKey::PageUp: return {vScrollShown, true, ScrollCode::PageUp};
    case ViewKey::PageDown: return {vScrollShown, true, ScrollCode::PageDown};
    case ViewKey::Up: return {vScrollShown, true, ScrollCode::LineUp};
    case ViewKey::Down: return {vScrollShown, true, ScrollCode::LineDown};
    case ViewKey::End: return {hScrollShown, false, ScrollCode::Bottom};
    case ViewKey::Home: return {hScrollShown, false, ScrollCode::Top};
    case ViewKey::Left: return {hScrollShown, false, ScrollCode::LineUp};
    case ViewKey::Right: return {hScrollShown, false, ScrollCode::LineDown};
    case ViewKey::Other: break;
  }
  return {};
}

// A turn of up to 120, one notch of the usual wheel, scrolls by a line, and a larger one by a
// page. Positive values scroll up.
ScrollRequest ScrollForWheel(int delta, bool vScrollShown) {
  if (!vScrollShown || delta == 0) return {};
  if (delta < -120) return {true, true, ScrollCode::PageDown};
  if (delta < 0) return {true, true, ScrollCode::LineDown};
  if (delta <= 120) return {true, true, ScrollCode::LineUp};
  return {true, true, ScrollCode::PageUp};
}

// ---------------------------------------------------------------- filter

bool ItemPassesFilter(std::string_view filter, int index) {
  if (const size_t end = filter.find('\0'); end != std::string_view::npos) filter = filter.substr(0, end);
  if (filter.empty()) return true;
  const int n = index + 1;
  StringList pieces;
  SubModuleLink::SeparateParts(pieces, std::string(filter));
  return std::any_of(pieces.begin(), pieces.end(), [n](const std::string& piece) { return PieceMatches(piece, n); });
}

// Names are compared exactly, case included. ShowItemResult asks this before the filter, so such
// an item's results appear even when the filter leaves it out; ShowItemGraphic does not ask it.
bool AlwaysShown(std::string_view name, int viewMode) {
  if ((viewMode & ViewShowInit) && name == "Basic Initializing") return true;
  return (viewMode & ViewShowTestEnd) && (name == "Test End" || name == "Extended Test End");
}

// ---------------------------------------------------------------- metrics and fonts

void ComputeCanvasMetrics(ReportCanvas& c, const DeviceMetrics& device, int zoom) {
  // The printed page does not depend on the zoom chosen for the window.
  if (device.printing) zoom = 100;
  zoom = std::max(1, zoom);
  c.PixelsPerInch = device.pixelsPerInchX > 0 ? device.pixelsPerInchX : 96;
  c.PixelsPerInchY = device.pixelsPerInchY > 0 ? device.pixelsPerInchY : 96;
  c.PageWidth = static_cast<int32_t>(c.PixelsPerInch * 7.5);
  c.PageHeight = static_cast<int32_t>(c.PixelsPerInchY * 11.0);
  c.ZoomedPageWidth = MulDiv(c.PageWidth, zoom, 100);
  c.ClientWidth = device.clientWidth;
  c.ClientHeight = device.clientHeight;
  // Half as many units as a line, and negative; MakeReportFonts multiplies it, so all report fonts
  // have negative heights.
  c.MarkHeight = -MulDiv(zoom, c.PageHeight, 10000);
  // Never 0: every line position and the page length divide by it.
  c.LineHeight = std::max(1, MulDiv(zoom, c.PageHeight, 5000));
  c.LineOffset = c.LineHeight / 4;
  c.BitmapScale = 48000.0 / (static_cast<double>(c.PixelsPerInch) * zoom);
  c.HeaderNameX = MulDiv(c.ZoomedPageWidth, 7, 100);
  c.HeaderValueX = MulDiv(c.ZoomedPageWidth, 20, 100);
  // Percentages of the zoomed page width. The first is the end of the name column, and the last is
  // the right edge of the table, to which the header picture is also aligned.
  const int columns[5] = {55, 65, 75, 90, 95};
  for (int i = 0; i < 5; ++i) c.ResultColumnX[i] = MulDiv(c.ZoomedPageWidth, columns[i], 100);
  // A printable area too small for the title and the page number still gets one line per
  // page, so the page breaks stay finite.
  c.LinesPerPage = device.printing ? std::max(1, c.ClientHeight / c.LineHeight - 6) : -6;
}

// Fits the drawn part of the page, from the left edge of the names to the right edge of the table,
// into the frame and centres it. The metrics go to a temporary canvas, so the one in use is not
// disturbed.
PrintPlacement PlaceOnPrintedPage(const DeviceMetrics& frame) {
  PrintPlacement place;
  place.device = frame;
  place.device.printing = true;
  ReportCanvas page;
  ComputeCanvasMetrics(page, place.device, 100);
  const double left = page.HeaderNameX;
  const double drawn = page.ResultColumnX[4] - page.HeaderNameX;
  const double room = std::max(0, frame.clientWidth);
  // Only shrinks. At 96 pixels per inch the drawn width is 684 - 50 = 634, so a frame of 576 gives
  // a scale of about 0.909 and a dx of about -45.
  if (drawn > room && room > 0) place.scale = room / drawn;
  place.dx = (room - drawn * place.scale) / 2.0 - left * place.scale;
  // The client area is given in units before scaling, so a reduced page counts correspondingly
  // more lines: a height of 1056 at scale 0.909 becomes about 1162.
  place.device.clientWidth = static_cast<int>(room / place.scale);
  place.device.clientHeight = static_cast<int>(std::max(0, frame.clientHeight) / place.scale);
  return place;
}

// The order of the table is a contract, because fonts are picked by index: 2 for the page number,
// 4 for the column headings, 7 for the title. The factor multiplies the mark height, so the title
// at -11 becomes -44.
std::array<ReportFont, 8> MakeReportFonts(int markHeight) {
  struct FontKind {
    int factor;
    int weight;
    bool italic;
  };
  static constexpr FontKind kKinds[8] = {{1, 400, false}, {2, 400, false}, {1, 400, true}, {2, 400, true},
                                     {1, 700, false}, {2, 700, false}, {1, 700, true}, {4, 700, true}};
  std::array<ReportFont, 8> fonts;
  for (int i = 0; i < 8; ++i) {
    fonts[i].face.clear();  // no face name: a proportional sans-serif font
    fonts[i].height = kKinds[i].factor * markHeight;
    fonts[i].weight = kKinds[i].weight;
    fonts[i].italic = kKinds[i].italic;
    fonts[i].underline = false;
  }
  return fonts;
}

std::string SymbolName(bool passed, int symbol) {
  // A number outside 2 to 4 falls back to symbol 1, so a damaged or unset configuration still
  // yields one of the four names.
  if (symbol < 2 || symbol > 4) symbol = 1;
  return Format("%s%d.BMP", passed ? "PASSED" : "FAILED", symbol);
}

std::string SymbolPath(const std::string& programDir, bool passed, int symbol) {
  return JoinPath(programDir, SymbolName(passed, symbol));
}

// Looks in the program folder first, so a picture there takes precedence over the one in the
// library folder. If neither exists, the path in the program folder is returned, and it is left to
// the caller to find that it cannot be loaded.
std::string ProgramPicture(const CKavroApp& app, const std::string& name) {
  const std::string station = JoinPath(app.config ? app.config->programDir : std::string(), name);
  if (FileExists(station) || app.libraryDir.empty()) return station;
  const std::string installed = JoinPath(JoinPath(app.libraryDir, kProgramPictureFolder), name);
  return FileExists(installed) ? installed : station;
}

// ---------------------------------------------------------------- pages

int PageBreakPad(int start, int end, int linesPerPage) {
  if (linesPerPage <= 0 || start < 0 || start % linesPerPage == 0) return 0;
  const int64_t pageEnd = (static_cast<int64_t>(start) / linesPerPage + 1) * linesPerPage;
  return end > pageEnd ? static_cast<int>(pageEnd - start) : 0;
}

// Rounds up: 44 lines on pages of 44 make one page, 45 make two. An empty report still counts as
// one page.
int PageCountFor(int endLine, int linesPerPage) {
  if (linesPerPage <= 0 || endLine <= 0) return 1;
  return static_cast<int>((static_cast<int64_t>(endLine) + linesPerPage - 1) / linesPerPage);
}

// Pages count from 1. Returns the parts with lines on the page, including one that began earlier
// and runs on into it. If there are none, last is first - 1, so a loop from first to last does
// nothing.
PartRange PagePartRange(const ReportCanvas& c, int page) {
  const int64_t top = static_cast<int64_t>(page - 1) * c.LinesPerPage;
  const int64_t bottom = top + c.LinesPerPage;
  const int n = static_cast<int>(std::min(c.PartStartLine.size(), c.PartLines.size()));
  PartRange range{n, n - 1};
  for (int k = 0; k < n; ++k) {
    const int64_t start = c.PartStartLine[k];
    // A part that ends exactly at the top of the page belongs to the page before, hence the strict
    // comparison.
    if (start >= top || start + c.PartLines[k] > top) {
      range.first = k;
      break;
    }
  }
  range.last = range.first - 1;
  for (int k = range.first; k < n && c.PartStartLine[k] < bottom; ++k) range.last = k;
  return range;
}

// ---------------------------------------------------------------- pictures

PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight) {
  PicturePlacement p;
  // Handles one direction, so a picture may be cut in width and centred in height. With a client
  // size of 800, a picture of 1000 is taken from 100 on and fills the window; one of 300 is placed
  // whole at 250.
  auto axis = [](int picture, int client, int& src, int& dest, int& size) {
    if (picture > client) {
      src = (picture - client) / 2;
      dest = 0;
      size = std::max(0, client);
    } else {
      src = 0;
      dest = (client - picture) / 2;
      size = picture;
    }
  };
  axis(pictureWidth, clientWidth, p.srcX, p.destX, p.width);
  axis(pictureHeight, clientHeight, p.srcY, p.destY, p.height);
  return p;
}

// Scales the picture, keeping its proportions, into a box of 900 by 220 divided by BitmapScale,
// with its right side on the right edge of the table. An empty rectangle means that nothing can be
// drawn.
Rect HeaderPictureRect(int pictureWidth, int pictureHeight, const ReportCanvas& c) {
  if (!std::isfinite(c.BitmapScale) || c.BitmapScale <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
  const double boxW = std::trunc(900.0 / c.BitmapScale), boxH = std::trunc(220.0 / c.BitmapScale);
  // The upper bound keeps the 64-bit products below and the resulting coordinates from
  // overflowing.
  if (boxW < 1 || boxH < 1 || boxW > 1e7 || boxH > 1e7) return {};
  const int64_t w = static_cast<int64_t>(boxW), h = static_cast<int64_t>(boxH);
  // Divided by the larger of the two ratios, in whole numbers so that the limiting side
  // comes out exactly as long as the box.
  int64_t width = w, height = h;
  // With scale 5 the box is 180 by 44. For the built-in 878 by 213 picture, 878 * 44 = 38632 is
  // not less than 213 * 180 = 38340, so the width limits and the height becomes 38340 / 878 = 43.
  if (pictureWidth * h >= pictureHeight * w)
    height = pictureHeight * w / pictureWidth;
  else
    width = pictureWidth * h / pictureHeight;
  const int right = c.ResultColumnX[4];
  return Rect{right - static_cast<int>(width), 2, right, 2 + static_cast<int>(height)};
}

const Bitmap& BuiltInHeaderBitmap() {
  // Painted on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Bitmap bitmap = MakeBuiltInHeader();
  return bitmap;
}

Bitmap CropBitmap(const Bitmap& bitmap, int left, int top, int right, int bottom) {
  // Right and bottom are exclusive and are clamped from left and top upwards, so the size cannot
  // become negative; a rectangle outside the picture gives an empty one.
  left = std::clamp(left, 0, bitmap.width);
  right = std::clamp(right, left, bitmap.width);
  top = std::clamp(top, 0, bitmap.height);
  bottom = std::clamp(bottom, top, bitmap.height);
  Bitmap out;
  // The row iterators below are valid only if the pixel count matches the dimensions, so a
  // mismatch yields an empty bitmap.
  if (bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height)) return out;
  out.width = right - left;
  out.height = bottom - top;
  out.pixels.reserve(static_cast<size_t>(out.width) * out.height);
  for (int y = top; y < bottom; ++y) {
    const auto row = bitmap.pixels.begin() + static_cast<ptrdiff_t>(y) * bitmap.width;
    out.pixels.insert(out.pixels.end(), row + left, row + right);
  }
  return out;
}

// ---------------------------------------------------------------- viewport surface

void ViewportSurface::SetBand(int top, int bottom) {
  banded_ = true;
  bandTop_ = top;
  bandBottom_ = bottom;
}

// With no surface attached, this and the following calls do nothing and return neutral values, so
// an item that still draws after a paint does not reach a dead surface.
const ReportFont* ViewportSurface::SelectFont(const ReportFont* font) {
  return target_ ? target_->SelectFont(font) : nullptr;
}
Color ViewportSurface::SetTextColor(Color color) { return target_ ? target_->SetTextColor(color) : 0; }
Color ViewportSurface::SetBkColor(Color color) { return target_ ? target_->SetBkColor(color) : kWhite; }
Color ViewportSurface::GetBkColor() const { return target_ ? target_->GetBkColor() : kWhite; }
Pen ViewportSurface::SelectPen(const Pen& pen) { return target_ ? target_->SelectPen(pen) : Pen{}; }
Size ViewportSurface::GetTextExtent(std::string_view text) { return target_ ? target_->GetTextExtent(text) : Size{}; }

void ViewportSurface::TextOut(int x, int y, std::string_view text) {
  // Text is not cut but shown or left out whole, judged by its y alone. The bottom is exclusive,
  // so a line of text at the boundary appears on one page and not on both.
  if (!target_ || (banded_ && (y < bandTop_ || y >= bandBottom_))) return;
  target_->TextOut(x + dx_, y + dy_, text);
}

// The target is not moved yet: LineTo sends the start and end together, because clipping may shift
// the start.
void ViewportSurface::MoveTo(int x, int y) {
  curX_ = x;
  curY_ = y;
}

void ViewportSurface::LineTo(int x, int y) {
  int x1 = curX_, y1 = curY_, x2 = x, y2 = y;
  // The position advances before any return, so the next segment of a path starts in the right
  // place even if this one was clipped away.
  curX_ = x;
  curY_ = y;
  if (!target_ || (banded_ && !ClipSegment(x1, y1, x2, y2, bandTop_, bandBottom_))) return;
  target_->MoveTo(x1 + dx_, y1 + dy_);
  target_->LineTo(x2 + dx_, y2 + dy_);
}

void ViewportSurface::Rectangle(int left, int top, int right, int bottom, Color fill) {
  if (!target_) return;
  if (banded_) {
    if (top > bottom) std::swap(top, bottom);
    top = std::max(top, bandTop_);
    bottom = std::min(bottom, bandBottom_);
    if (top >= bottom) return;
  }
  target_->Rectangle(left + dx_, top + dy_, right + dx_, bottom + dy_, fill);
}

void ViewportSurface::FillSolidRect(int left, int top, int width, int height, Color color) {
  if (!target_) return;
  if (banded_) {
    // A negative height is turned into an ordered top and bottom before cutting, as the comparison
    // with the band needs top above bottom.
    int bottom = top + height;
    if (top > bottom) std::swap(top, bottom);
    top = std::max(top, bandTop_);
    bottom = std::min(bottom, bandBottom_);
    if (top >= bottom) return;
    height = bottom - top;
  }
  target_->FillSolidRect(left + dx_, top + dy_, width, height, color);
}

void ViewportSurface::StretchBitmap(const Bitmap& bitmap, int x, int y, int width, int height) {
  if (!target_) return;
  if (!banded_ || (y >= bandTop_ && y + height <= bandBottom_)) {
    target_->StretchBitmap(bitmap, x + dx_, y + dy_, width, height);
    return;
  }
  if (height <= 0 || !bitmap.Valid()) return;  // a mirrored picture is drawn only whole
  const int visibleTop = std::max(y, bandTop_), visibleBottom = std::min(y + height, bandBottom_);
  if (visibleTop >= visibleBottom) return;
  // Maps the visible strip back to rows of the picture. A picture of 50 rows drawn at y = 0 with
  // height 100 and visible from 30 to 60 uses rows 15 to 30.
  const int rowTop = static_cast<int>(static_cast<int64_t>(visibleTop - y) * bitmap.height / height);
  const int rowBottom = static_cast<int>(static_cast<int64_t>(visibleBottom - y) * bitmap.height / height);
  // An enlarged picture may show less than one row in the strip, so at least one row is taken.
  const Bitmap part = CropBitmap(bitmap, 0, rowTop, bitmap.width, std::max(rowBottom, rowTop + 1));
  target_->StretchBitmap(part, x + dx_, visibleTop + dy_, width, visibleBottom - visibleTop);
}

// ---------------------------------------------------------------- ReportLayout

ReportLayout::ReportLayout(CKavroApp& app) : app_(app) {
  for (auto& font : Canvas().Fonts) font = nullptr;
}

// The canvas belongs to the link and can outlive this object, so pointers into this object are
// removed. Fonts and surfaces set by others are left alone, and nothing is touched if the link is
// already gone.
ReportLayout::~ReportLayout() {
  if (app_.link == nullptr) return;
  ReportCanvas& c = Canvas();
  if (c.ReportDC == &measuring_ || c.ReportDC == &viewport_) c.ReportDC = nullptr;
  for (auto& font : c.Fonts) {
    if (font >= fonts_.data() && font < fonts_.data() + fonts_.size()) font = nullptr;
  }
}

// The link is not checked, so it must exist whenever a method other than the destructor runs, the
// constructor included.
SubModuleLink& ReportLayout::Link() const { return *app_.link; }
ReportCanvas& ReportLayout::Canvas() const { return app_.link->Canvas; }

int ReportLayout::ItemCount() const {
  // Entries of the appendix follow the items' entries: twice the count must stay an int.
  return app_.document ? static_cast<int>(std::min<size_t>(app_.document->idents.size(), 1u << 28)) : 0;
}

int ReportLayout::PartCount() const { return static_cast<int>(Canvas().PartLines.size()); }

// Painting and printing decline while this holds, because they share the canvas with the export
// pass and would change its line counter and ExportMode halfway.
bool ReportLayout::ExportInProgress() const { return exportRunning || Link().ActiveExporter != nullptr; }

// ---- commands

bool ReportLayout::OnZoomCommand(int command) {
  if (!IsZoomCommand(command)) return false;
  zoomPercent = ZoomAfterCommand(command, zoomPercent);
  DeleteFonts();
  return true;
}

void ReportLayout::ResetScroll() {
  hScrollPos = 0;
  vScrollPos = 0;
}

// The vertical extent uses the document height and metrics of the last preparation, so it follows
// a change of the document only after the next paint.
ScrollExtent ReportLayout::Extent(bool vertical) const {
  const ReportCanvas& c = Canvas();
  if (vertical) return {documentHeight - c.ClientHeight, c.ClientHeight, c.LineHeight};
  return {c.ZoomedPageWidth - c.ClientWidth, c.ClientWidth, c.LineHeight};
}

// Moves only the stored position and reports whether it changed; the offset in device units is
// worked out when the screen is next prepared.
bool ReportLayout::Scroll(bool vertical, ScrollCode code, int thumb) {
  int& position = vertical ? vScrollPos : hScrollPos;
  const int next = ScrollTo(position, code, vertical, thumb, Extent(vertical));
  if (next == position) return false;
  position = next;
  return true;
}

// ---- preparation

void ReportLayout::DeleteFonts() {
  for (auto& font : Canvas().Fonts) font = nullptr;
  fonts_ = {};
}

// Needs the MarkHeight of the current metrics, so it has to follow ComputeMetrics. The canvas
// holds pointers into fonts_, which is why DeleteFonts clears both together.
void ReportLayout::CreateFonts() {
  ReportCanvas& c = Canvas();
  fonts_ = MakeReportFonts(c.MarkHeight);
  for (size_t i = 0; i < fonts_.size(); ++i) c.Fonts[i] = &fonts_[i];
}

void ReportLayout::SetSymbolPaths() {
  ReportCanvas& c = Canvas();
  const ConfigRecord* config = app_.config;
  c.PassedBitmapPath = ProgramPicture(app_, SymbolName(true, config ? config->passedSymbol : 1));
  c.FailedBitmapPath = ProgramPicture(app_, SymbolName(false, config ? config->failedSymbol : 1));
}

void ReportLayout::ComputeMetrics(ReportSurface* dc, const DeviceMetrics& device) {
  Canvas().ReportDC = dc;
  ComputeCanvasMetrics(Canvas(), device, zoomPercent);
}

void ReportLayout::Attach(ReportSurface& surface) {
  viewport_.Attach(&surface);
  viewport_.SetOrigin(0, 0);
  viewport_.ClearBand();
}

void ReportLayout::ReleaseSurface() {
  // The paint's surface goes with the paint: later report calls land on the measuring surface.
  Canvas().ReportDC = &measuring_;
  viewport_.Attach(nullptr);
  viewport_.SetOrigin(0, 0);
  viewport_.ClearBand();
}

// Runs a full layout before each paint of a report, then turns the scroll positions into an origin
// and narrows the parts to those near the window. During an export, or without items, it stops
// after metrics, fonts and symbols.
void ReportLayout::PrepareScreen(ViewportSurface& viewport, const DeviceMetrics& device) {
  ReportCanvas& c = Canvas();
  viewport.SetOrigin(0, 0);
  viewport.ClearBand();
  DeleteFonts();
  ComputeMetrics(&viewport, device);
  CreateFonts();
  SetSymbolPaths();
  if (ExportInProgress() || device.printing || ItemCount() == 0) return;

  LayoutReport(false);
  // The six extra lines make room for the title and the column headings, which the layout pass
  // does not count. A report of 200 lines of 21 is 206 * 21 = 4326 high.
  documentHeight = ClampToInt((static_cast<int64_t>(c.CurrentLine) + 6) * c.LineHeight);
  c.FirstPart = 0;
  c.LastPart = PartCount();
  SelectScrollBars();
  // Must follow the document height, because the same position stands for a different offset when
  // the length changes.
  hScrollOffset = ScrollOffset(c.ZoomedPageWidth - c.ClientWidth, hScrollPos);
  vScrollOffset = ScrollOffset(documentHeight - c.ClientHeight, vScrollPos);
  viewport.SetOrigin(-hScrollOffset, -vScrollOffset);
  SelectVisibleParts();
}

// A bar also stays while its position is above 0, so that a view scrolled before the window grew
// can still be scrolled back.
void ReportLayout::SelectScrollBars() {
  const ReportCanvas& c = Canvas();
  hScrollShown = hScrollPos > 0 || c.ClientWidth < c.ZoomedPageWidth;
  vScrollShown = vScrollPos > 0 || c.ClientHeight < documentHeight;
}

void ReportLayout::SelectVisibleParts() {
  ReportCanvas& c = Canvas();
  const int n = static_cast<int>(c.PartStartLine.size());
  const int64_t lineHeight = c.LineHeight;
  for (int k = 1; k < n; ++k) {
    // Steps one part back from the last one that starts above the window. This margin is needed
    // because the column headings can push the parts after part 0 down by another line that is not
    // counted here.
    if ((static_cast<int64_t>(c.PartStartLine[k]) + kTitleLines) * lineHeight < vScrollOffset) c.FirstPart = k - 1;
  }
  const int64_t windowBottom = static_cast<int64_t>(vScrollOffset) + c.ClientHeight;
  for (int k = c.FirstPart; k < n; ++k) {
    // The title lines are left out, so the comparison errs towards drawing a little more below the
    // window.
    if (static_cast<int64_t>(c.PartStartLine[k]) * lineHeight > windowBottom) {
      c.LastPart = k;
      break;
    }
  }
}

// Lays the report out without a window, on the measuring surface and a page of 7.5 by 11 inches at
// the default resolution. False means that there are no items and no layout was made.
bool ReportLayout::PrepareLayout() {
  DeviceMetrics device;
  device.clientWidth = static_cast<int>(device.pixelsPerInchX * 7.5);
  device.clientHeight = static_cast<int>(device.pixelsPerInchY * 11.0);
  DeleteFonts();
  ComputeMetrics(&measuring_, device);
  CreateFonts();
  SetSymbolPaths();
  if (ItemCount() == 0) return false;
  // The layout of the screen, whatever export switch the caller has chosen already.
  SubModuleLink& link = Link();
  bool* switches[] = {&link.ExportDat, &link.ExportWordDoc, &link.ExportExcelSheet, &link.ExportHtmlPage,
                      &link.ExportXmlFile};
  // The switches influence what the items report; ShowItemResult, for one, leaves out items when
  // ExportXmlFile is set. They and the exporter are put back right after the layout.
  bool saved[5];
  for (int i = 0; i < 5; ++i) saved[i] = std::exchange(*switches[i], false);
  ExportData* exporter = std::exchange(link.ActiveExporter, nullptr);
  LayoutReport(false);
  link.ActiveExporter = exporter;
  for (int i = 0; i < 5; ++i) *switches[i] = saved[i];
  return true;
}

// Measures every part by calling the items and fills the tables that the drawing methods read.
// With printing set, it also inserts empty lines so that parts do not straddle page ends where
// that can be avoided.
void ReportLayout::LayoutReport(bool printing) {
  ReportCanvas& c = Canvas();
  c.PartLines.clear();
  c.PartBreakLines.clear();
  c.PartStartLine.clear();
  c.ItemPartCounts.clear();
  c.PageCount = 0;
  c.CurrentLine = 0;
  c.ExportMode = true;
  const int n = ItemCount();
  // Results of all items come first, then their graphics, so ItemPartCounts holds 2 * n entries
  // and the graphics of item i are entry n + i. The drawing methods depend on this order.
  for (const bool graphic : {false, true}) {
    for (int i = 0; i < n; ++i) {
      int k = 0;
      bool done = false;
      // Runs at least once, so an item that shows nothing still has one part of 0 lines, and
      // entries and items stay in step. The limit ends an item that never reports its last part.
      do {
        const int start = c.CurrentLine;
        int lines = 0;
        done = CallPart(graphic, i, k, lines);
        c.PartLines.push_back(Clamp16(lines));
        // The length is known only after the call, so the part is moved afterwards. With 44 lines
        // per page, a part of 7 lines measured at 40 gets a pad of 4; CurrentLine becomes 51 and
        // the recorded start 44.
        const int pad = printing ? PageBreakPad(start, c.CurrentLine, c.LinesPerPage) : 0;
        c.PartBreakLines.push_back(Clamp16(pad));
        c.CurrentLine += pad;
        c.PartStartLine.push_back(c.CurrentLine - lines);
        ++k;
      } while (!done && k < kMaxPartsPerEntry);
      c.ItemPartCounts.push_back(static_cast<uint16_t>(k));
    }
  }
  c.PageCount = printing ? PageCountFor(c.CurrentLine, c.LinesPerPage) : 1;
}

// ---- drawing

bool ReportLayout::Paint(ReportSurface& surface, const DeviceMetrics& device) {
  if (ExportInProgress()) return false;
  surface.FillSolidRect(0, 0, device.clientWidth, device.clientHeight, kWhite);
  ConfigRecord* config = app_.config;
  // The whole window is repainted every time, so a pending erase request is served.
  if (config) config->eraseBackground = 0;
  Attach(surface);
  PrepareScreen(viewport_, device);
  if (Canvas().PartLines.empty()) {
    // Pictures go straight to the surface and not through the viewport, so they stay centred in
    // the window whatever the scroll offset.
    DrawPicture(surface, ProgramPicture(app_, "STARTPIC.BMP"), device.clientWidth, device.clientHeight);
  } else if (config && config->pictureShown && !config->picturePath.empty()) {
    DrawPicture(surface, config->picturePath, device.clientWidth, device.clientHeight);
  } else {
    DrawReport(false);
  }
  ReleaseSurface();
  return true;
}

void ReportLayout::DrawPicture(ReportSurface& surface, const std::string& path, int clientWidth, int clientHeight) {
  Bitmap bitmap;
  // A missing or unreadable file leaves the white background as it is.
  if (path.empty() || !LoadBmpFile(path, bitmap)) return;
  const PicturePlacement p = PlacePicture(bitmap.width, bitmap.height, clientWidth, clientHeight);
  if (p.width <= 0 || p.height <= 0) return;
  if (p.width == bitmap.width && p.height == bitmap.height) {
    surface.StretchBitmap(bitmap, p.destX, p.destY, p.width, p.height);
  } else {
    const Bitmap part = CropBitmap(bitmap, p.srcX, p.srcY, p.srcX + p.width, p.srcY + p.height);
    surface.StretchBitmap(part, p.destX, p.destY, p.width, p.height);
  }
}

// Draws the title, part 0, the column headings and then the remaining parts in range. The items
// place themselves by CurrentLine, so each skipped part must be made up for by moving that
// counter.
void ReportLayout::DrawReport(bool printing) {
  ReportCanvas& c = Canvas();
  c.ExportMode = false;
  DrawReportHeader();
  c.CurrentLine = kTitleLines;
  const int parts = std::min(PartCount(), static_cast<int>(c.PartStartLine.size()));
  if (parts == 0) return;
  const int first = c.FirstPart;
  // On screen LastPart may equal the number of parts, so it is brought back to the last valid
  // index.
  const int last = std::min(c.LastPart, parts - 1);
  int lines = 0;
  // Part 0 opens the first page; on a later page it only appears when it is so long that
  // it runs on there, and is then cut like any other such part.
  const bool partZeroOnTop = first == 0 && (!printing || printTop_ == 0);
  if (partZeroOnTop) {
    ShowItemResult(0, 0, lines);
  } else if (!printing) {
    // Part 0 keeps its place above the window.
    c.CurrentLine += parts > 1 ? c.PartStartLine[1] - c.PartStartLine[0] : c.PartLines[0];
  }
  int entry = 0, partInEntry = 0;
  LocateReportLine(first, entry, partInEntry);
  // A page that starts within the graphics gets no column headings, as these describe the results
  // only.
  if (entry < ItemCount()) DrawRowHeader();

  const int from = partZeroOnTop ? 1 : std::max(printing ? 0 : 1, first);
  if (printing) {
    DrawPrintedParts(from, last);
    return;
  }
  // The parts above the window take the lines the layout pass gave them; those below it
  // would only be measured, and nothing follows them.
  if (from > 1 && from < parts) c.CurrentLine += c.PartStartLine[from] - c.PartStartLine[1];
  for (int k = from; k <= last; ++k) {
    LocateReportLine(k, entry, partInEntry);
    const int n = ItemCount();
    if (entry < n)
      ShowItemResult(entry, partInEntry, lines);
    else if (entry < 2 * n)
      ShowItemGraphic(entry - n, partInEntry, lines);
  }
}

// Draws the parts of one page, setting a band only if the first began on an earlier page or the
// last runs past the end of this one.
void ReportLayout::DrawPrintedParts(int from, int last) {
  ReportCanvas& c = Canvas();
  if (from > last) return;
  // A part longer than a page runs on over the next pages: each page shows the lines of
  // the part that belong to it, cut at the edges of the page's band of lines.
  const int64_t firstStart = c.PartStartLine[from];
  const int64_t lastEnd = static_cast<int64_t>(c.PartStartLine[last]) + c.PartLines[last];
  const bool continued = firstStart < printTop_;
  const bool runsOn = lastEnd > printBottom_;
  if (continued || runsOn) {
    const int bandTopLine = c.CurrentLine;
    const int64_t shownFrom = std::max<int64_t>(firstStart, printTop_);
    const int64_t bandBottomLine = bandTopLine + (printBottom_ - shownFrom);
    if (continued) c.CurrentLine -= static_cast<int>(printTop_ - firstStart);
    // Both edges are raised by LineOffset because rules are drawn that much above the text line
    // they belong to, as in DrawRowHeader.
    viewport_.SetBand(ClampToInt(static_cast<int64_t>(bandTopLine) * c.LineHeight - c.LineOffset),
                      ClampToInt(bandBottomLine * c.LineHeight - c.LineOffset));
  }
  int entry = 0, partInEntry = 0, lines = 0;
  const int n = ItemCount();
  for (int k = from; k <= last; ++k) {
    LocateReportLine(k, entry, partInEntry);
    if (entry < n)
      ShowItemResult(entry, partInEntry, lines);
    else if (entry < 2 * n)
      ShowItemGraphic(entry - n, partInEntry, lines);
  }
  viewport_.ClearBand();
}

// ---- printing

int ReportLayout::BeginPrinting(ReportSurface& surface, const DeviceMetrics& device) {
  if (ExportInProgress()) return 0;
  DeviceMetrics printer = device;
  printer.printing = true;
  Attach(surface);
  DeleteFonts();
  ComputeMetrics(&viewport_, printer);
  CreateFonts();
  SetSymbolPaths();
  LayoutReport(true);
  ReleaseSurface();
  return Canvas().PageCount;
}

// Recomputes the metrics but not the layout, so device must be the one given to BeginPrinting;
// otherwise LinesPerPage would not match the recorded breaks.
void ReportLayout::PrintPage(ReportSurface& surface, const DeviceMetrics& device, int page, int pageCount) {
  if (ExportInProgress()) return;
  DeviceMetrics printer = device;
  printer.printing = true;
  ReportCanvas& c = Canvas();
  Attach(surface);
  DeleteFonts();
  ComputeMetrics(&viewport_, printer);
  CreateFonts();
  SetSymbolPaths();
  const PartRange range = PagePartRange(c, page);
  c.FirstPart = range.first;
  c.LastPart = range.last;
  // The page's lines as a half-open range: page 2 with 44 lines per page covers 44 up to, but not
  // including, 88.
  printTop_ = (page - 1) * c.LinesPerPage;
  printBottom_ = printTop_ + c.LinesPerPage;
  DrawPageNumber(page, pageCount);
  // A picture requested for the window does not replace the printed report.
  if (!c.PartLines.empty()) DrawReport(true);
  ReleaseSurface();
}

void ReportLayout::DrawPageNumber(int page, int pageCount) {
  ReportCanvas& c = Canvas();
  ReportSurface* dc = c.ReportDC;
  if (!dc) return;
  const std::string text = FillNumbers(Text(kStrPageNumber, "page %i of %i"), {page, pageCount});
  const ReportFont* old = dc->SelectFont(c.Fonts[2]);
  const int width = dc->GetTextExtent(text).cx;
  dc->TextOut((c.PageWidth - width) / 2, (c.LinesPerPage + 5) * c.LineHeight, text);
  dc->SelectFont(old);
}

// ---- operations of the application object

const ReportLayout::ResolvedItem* ReportLayout::Resolve(int index) {
  const CKavroDoc* doc = app_.document.get();
  if (!doc || index < 0 || static_cast<size_t>(index) >= doc->idents.size()) return nullptr;
  if (resolved_.size() != doc->idents.size()) resolved_.resize(doc->idents.size());
  ResolvedItem& r = resolved_[static_cast<size_t>(index)];
  const std::string& ident = doc->idents[static_cast<size_t>(index)];
  // An entry is refreshed when the ident at its index has changed, and an item that was not found
  // is looked up again on the next call.
  if (r.item == nullptr || r.ident != ident) {
    r.ident = ident;
    r.item = app_.FindTestItem(ident);
    r.name.clear();
    if (r.item) {
      // The spare zero byte and the bounded length keep the name within 80 characters even if
      // GetName fills the buffer without an end mark.
      char name[81] = {};
      r.item->GetName(name, 80);
      r.name.assign(name, strnlen(name, 80));
    }
  }
  return &r;
}

bool ReportLayout::CallPart(bool graphic, int item, int part, int& lines) {
  return graphic ? ShowItemGraphic(item, part, lines) : ShowItemResult(item, part, lines);
}

namespace {
// One report call into an item: an exception from a plug-in ends the item's parts.
template <class Call>
bool ItemCall(SubModuleLink& link, int& lines, Call call) {
  const int before = link.Canvas.CurrentLine;
  bool done = true;
  try {
    done = call();
  } catch (...) {
    done = true;
  }
  lines = link.Canvas.CurrentLine - before;
  return done;
}
}  // namespace

// True means that the entry has no further parts. An item that is unknown, filtered out or without
// data also returns true with 0 lines, which ends the callers' loops.
bool ReportLayout::ShowItemResult(int item, int part, int& lines) {
  lines = 0;
  const ResolvedItem* r = Resolve(item);
  const CKavroDoc* doc = app_.document.get();
  // A result from Resolve implies that there is a document, so doc may be used after the first
  // test. The block lists can be shorter than the list of idents and are checked separately.
  if (!r || !r->item || static_cast<size_t>(item) >= doc->paramBlocks.size() ||
      static_cast<size_t>(item) >= doc->measBlocks.size())
    return true;
  SubModuleLink& link = Link();
  if (!AlwaysShown(r->name, link.ViewMode.load()) && !IsInViewFilter(item)) return true;
  // Item 0 is exempt, so the export to XML keeps the first item even if its name contains this
  // text.
  if (item >= 1 && link.ExportXmlFile) {
    const std::string initi = Text(kStrInitItem, "Initi");
    if (r->name.find(initi) != std::string::npos) return true;
  }
  // The item receives pointers into the document's own blocks, not copies, so anything it writes
  // there changes the document.
  void* params = const_cast<uint8_t*>(doc->paramBlocks[static_cast<size_t>(item)].data());
  void* meas = const_cast<uint8_t*>(doc->measBlocks[static_cast<size_t>(item)].data());
  TestItems* object = r->item;
  return ItemCall(link, lines, [&] { return object->DisplayResult(&link, params, meas, part); });
}

bool ReportLayout::ShowItemGraphic(int item, int part, int& lines) {
  lines = 0;
  SubModuleLink& link = Link();
  // Any one of these view modes removes the graphics of all items; they then take 0 lines in the
  // layout.
  constexpr int kRestrictions =
      ViewFailedOnly | ViewSummaryOnly | ViewNoAnnex | ViewCondensed | ViewVerdictsOnly | ViewNoLimits;
  if (link.ViewMode.load() & kRestrictions) return true;
  const ResolvedItem* r = Resolve(item);
  const CKavroDoc* doc = app_.document.get();
  if (!r) return true;
  if (!IsInViewFilter(item)) return true;
  if (!r->item || static_cast<size_t>(item) >= doc->paramBlocks.size() ||
      static_cast<size_t>(item) >= doc->measBlocks.size())
    return true;
  void* params = const_cast<uint8_t*>(doc->paramBlocks[static_cast<size_t>(item)].data());
  void* meas = const_cast<uint8_t*>(doc->measBlocks[static_cast<size_t>(item)].data());
  TestItems* object = r->item;
  return ItemCall(link, lines, [&] { return object->DisplayGraphic(&link, params, meas, part); });
}

// The argument is the index of a part, not of a line. With counts 1, 3 and 2, index 2 is entry 1,
// part 1. An index past the end gives entry equal to the number of entries, which callers must
// test for.
void ReportLayout::LocateReportLine(int partIndex, int& entry, int& partInEntry) const {
  const auto& counts = Canvas().ItemPartCounts;
  int64_t total = 0;
  entry = 0;
  for (; static_cast<size_t>(entry) < counts.size(); ++entry) {
    if (total + counts[static_cast<size_t>(entry)] > partIndex) break;
    total += counts[static_cast<size_t>(entry)];
  }
  partInEntry = static_cast<int>(partIndex - total);
}

bool ReportLayout::IsInViewFilter(int item) const {
  const char* filter = Link().ViewFilter;
  // The filter is a fixed array that may be full to its last byte, so the length is bounded by its
  // size.
  return ItemPassesFilter(std::string_view(filter, strnlen(filter, sizeof Link().ViewFilter)), item);
}

void ReportLayout::DrawReportHeader() {
  SubModuleLink& link = Link();
  ReportCanvas& c = link.Canvas;
  const std::string headerPath(link.HeaderBitmapPath, strnlen(link.HeaderBitmapPath, sizeof link.HeaderBitmapPath));
  if (c.ExportMode) {
    // The exporter returns the line at which the report continues. In a layout pass without an
    // exporter the header takes no lines.
    if (AnySwitch(link) && link.ActiveExporter) c.CurrentLine = link.ActiveExporter->ShowReportHeader(headerPath.c_str());
    return;
  }
  ReportSurface* dc = c.ReportDC;
  if (!dc) return;
  const ReportFont* old = dc->SelectFont(c.Fonts[7]);
  dc->TextOut(c.HeaderNameX, 0, Text(kStrReportTitle, "Measurement Report"));
  dc->SelectFont(old);

  Bitmap loaded;
  const Bitmap* picture = &BuiltInHeaderBitmap();
  // A header file that cannot be loaded falls back to the built-in picture.
  if (!headerPath.empty() && LoadBmpFile(headerPath, loaded)) picture = &loaded;
  const Rect box = HeaderPictureRect(picture->width, picture->height, c);
  if (box.Width() > 0 && box.Height() > 0) dc->StretchBitmap(*picture, box.left, box.top, box.Width(), box.Height());

  dc->Rectangle(c.HeaderNameX, 3 * c.LineHeight - c.LineOffset, c.ResultColumnX[4], 3 * c.LineHeight, kLightGrey);
}

void ReportLayout::DrawRowHeader() {
  SubModuleLink& link = Link();
  ReportCanvas& c = link.Canvas;
  const int viewMode = link.ViewMode.load();
  // Takes no line either, so the parts that follow move up.
  if (viewMode & ViewSummaryOnly) return;
  if (c.ExportMode) {
    if (AnySwitch(link)) {
      // With an export switch set, the headings take three lines in total, and the exporter is
      // given the middle one; without a switch only one line is counted.
      ++c.CurrentLine;
      if (link.ActiveExporter) link.ActiveExporter->ShowRowHeader(static_cast<uint32_t>(c.CurrentLine));
      ++c.CurrentLine;
    }
    ++c.CurrentLine;
    return;
  }
  ReportSurface* dc = c.ReportDC;
  if (!dc) return;
  const bool limits = (viewMode & (ViewVerdictsOnly | ViewNoLimits)) == 0;
  const int y = c.CurrentLine * c.LineHeight;
  const ReportFont* old = dc->SelectFont(c.Fonts[4]);
  const int* x = c.ResultColumnX;
  const auto heading = [&](int a, int b, const std::string& text) {
    // A sixth of a line clear of each rule, so that "Untere Grenze" does not touch them.
    DrawHeading(*dc, c.Fonts[4], a, b, std::max(1, c.LineHeight / 6), y, text);
  };
  heading(c.HeaderNameX, x[0], Text(kStrTestNameHeading, "Test Name and Condition"));
  if (limits) {
    heading(x[0], x[1], Text(kStrLowerLimit, "Lower Limit"));
    heading(x[1], x[2], Text(kStrUpperLimit, "Upper Limit"));
  }
  heading(x[2], x[3],
          (viewMode & ViewVerdictsOnly) ? Text(kStrResult, "Result") : Text(kStrMeasuredValue, "Measured Value"));
  heading(x[3], x[4], Text(kStrPassFail, "P/F"));
  ++c.CurrentLine;
  const int top = y - c.LineOffset;
  const int bottom = c.CurrentLine * c.LineHeight - c.LineOffset;
  for (int i = 0; i < 5; ++i) {
    // Without limits the rules around those two columns go as well, which leaves the rule after
    // the names and the one at the right edge.
    if (!limits && i >= 1 && i <= 3) continue;
    DrawLine(*dc, x[i], top, x[i], bottom);
  }
  DrawLine(*dc, c.HeaderNameX, bottom, x[4], bottom);
  dc->SelectFont(old);
}

// Sends the report through the items in reading order: header, first part of item 0, column
// headings, then the parts of the other items. The caller must have set the switch and the
// exporter beforehand, since the header and headings reach the exporter only through them.
// Graphics are not requested here.
void ReportLayout::RunExportPass() {
  ReportCanvas& c = Canvas();
  c.ExportMode = true;
  c.CurrentLine = 0;
  DrawReportHeader();
  c.CurrentLine += 1;
  int lines = 0;
  // Only part 0 is asked for, as in the drawn report, where it stands above the column headings.
  ShowItemResult(0, 0, lines);
  DrawRowHeader();
  const int n = ItemCount();
  for (int i = 1; i < n; ++i) {
    // The same limit as in the layout pass ends an item that never reports its last part.
    for (int k = 0; k < kMaxPartsPerEntry; ++k) {
      if (ShowItemResult(i, k, lines)) break;
    }
  }
}

}  // namespace kav::ui
