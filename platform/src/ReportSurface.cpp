// The headless report surfaces: fixed-metric measuring for layout and exports, and a recording one for tests.
#include "kav/ReportSurface.h"

#include <algorithm>
#include "kav/Format.h"

namespace kav {

// Two surfaces that draw nothing: one keeps the selected font, colours, pen and current position
// and estimates text size from the font height, the other adds a line of text to calls_ for
// drawing and selection calls. The recording overrides of the state setters write their line first
// and then hand over to the measuring versions, so both surfaces track state alike. Setters return
// the previous value, which lets a caller restore it after drawing.
ReportSurface::~ReportSurface() = default;

// ---- MeasuringSurface

const ReportFont* MeasuringSurface::SelectFont(const ReportFont* font) {
  const ReportFont* previous = font_;
  // Only the pointer is stored, so the font must outlive its selection; null is allowed and makes
  // GetTextExtent use its default height.
  font_ = font;
  return previous;
}

Color MeasuringSurface::SetTextColor(Color color) {
  Color previous = textColor_;
  textColor_ = color;
  return previous;
}

Color MeasuringSurface::SetBkColor(Color color) {
  Color previous = bkColor_;
  bkColor_ = color;
  return previous;
}

Color MeasuringSurface::GetBkColor() const { return bkColor_; }

Pen MeasuringSurface::SelectPen(const Pen& pen) {
  Pen previous = pen_;
  pen_ = pen;
  return previous;
}

void MeasuringSurface::TextOut(int, int, std::string_view) {}

Size MeasuringSurface::GetTextExtent(std::string_view text) {
  // With no font selected the surface behaves as if a 12-unit font were.
  const int height = font_ ? font_->height : 12;
  // Every byte counts as half the font height wide, at least 1: five bytes at height 12 measure 30
  // by 12.
  const int charWidth = std::max(1, height / 2);
  return Size{static_cast<int>(text.size()) * charWidth, height};
}

// The current position is kept so that LineTo knows where a line starts.
void MeasuringSurface::MoveTo(int x, int y) {
  curX_ = x;
  curY_ = y;
}

void MeasuringSurface::LineTo(int x, int y) {
  curX_ = x;
  curY_ = y;
}

void MeasuringSurface::Rectangle(int, int, int, int, Color) {}
void MeasuringSurface::FillSolidRect(int, int, int, int, Color) {}
void MeasuringSurface::StretchBitmap(const Bitmap&, int, int, int, int) {}

// ---- RecordingSurface

namespace {
std::string Hex(Color color) { return Format("%06X", static_cast<unsigned>(color)); }

const char* PenStyleName(PenStyle style) {
  switch (style) {
    case PenStyle::Solid: return "solid";
    case PenStyle::Dot: return "dot";
    case PenStyle::Null: return "null";
  }
  // Reached only by a value outside the three enumerators, which is recorded as solid.
  return "solid";
}
}  // namespace

const ReportFont* RecordingSurface::SelectFont(const ReportFont* font) {
  if (font)
    calls_.push_back(Format("font %s %d %d", font->face.c_str(), font->height, font->weight));
  else
    calls_.push_back("font null");
  return MeasuringSurface::SelectFont(font);
}

Color RecordingSurface::SetTextColor(Color color) {
  calls_.push_back("textcolor " + Hex(color));
  return MeasuringSurface::SetTextColor(color);
}

Color RecordingSurface::SetBkColor(Color color) {
  calls_.push_back("bkcolor " + Hex(color));
  return MeasuringSurface::SetBkColor(color);
}

Pen RecordingSurface::SelectPen(const Pen& pen) {
  calls_.push_back(Format("pen %s %d ", PenStyleName(pen.style), pen.width) + Hex(pen.color));
  return MeasuringSurface::SelectPen(pen);
}

void RecordingSurface::TextOut(int x, int y, std::string_view text) {
  // The line carries the current text colour, so a test can check it without finding the earlier
  // "textcolor" entry.
  calls_.push_back(Format("text %d %d ", x, y) + Hex(textColor_) + " \"" + std::string(text) + "\"");
}

void RecordingSurface::LineTo(int x, int y) {
  // Must be recorded before the base call, which overwrites curX_ and curY_ with the end point.
  calls_.push_back(Format("line %d %d %d %d", curX_, curY_, x, y));
  MeasuringSurface::LineTo(x, y);
}

void RecordingSurface::Rectangle(int left, int top, int right, int bottom, Color fill) {
  calls_.push_back(Format("rect %d %d %d %d fill ", left, top, right, bottom) + Hex(fill));
}

void RecordingSurface::FillSolidRect(int left, int top, int width, int height, Color color) {
  calls_.push_back(Format("fill %d %d %d %d ", left, top, width, height) + Hex(color));
}

void RecordingSurface::StretchBitmap(const Bitmap& bitmap, int x, int y, int width, int height) {
  // The target rectangle comes first, then the bitmap's own size in parentheses, so scaling shows
  // in the log.
  calls_.push_back(Format("bitmap %d %d %d %d (%dx%d)", x, y, width, height, bitmap.width, bitmap.height));
}

// Returns copies in call order. The prefix "text" also matches "textcolor" lines, while "text "
// with the space picks only drawn text; an empty prefix returns everything.
std::vector<std::string> RecordingSurface::CallsStartingWith(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const std::string& call : calls_)
    if (std::string_view(call).substr(0, prefix.size()) == prefix) out.push_back(call);
  return out;
}

}  // namespace kav
