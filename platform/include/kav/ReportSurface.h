// The report's drawing surface (the original's device context) and its headless backends.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "kav/Bitmap.h"
#include "kav/Export.h"

namespace kav {

// A colour as the original's COLORREF: 0x00BBGGRR.
using Color = uint32_t;
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct Size {
  int cx = 0;
  int cy = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A report font as the view creates it; the surface maps it to a real font.
struct ReportFont {
  std::string face = "Arial";
  int height = 12;     // cell height in device units
  int weight = 400;    // 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
};

enum class PenStyle { Solid, Dot, Null };
struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 1;
  Color color = 0;
};

class KAV_API ReportSurface {
public:
  virtual ~ReportSurface();
  // Each Select/Set returns what was selected before, so callers can restore it.
  virtual const ReportFont* SelectFont(const ReportFont* font) = 0;
  virtual Color SetTextColor(Color color) = 0;
  virtual Color SetBkColor(Color color) = 0;
  virtual Color GetBkColor() const = 0;
  virtual Pen SelectPen(const Pen& pen) = 0;
  virtual void TextOut(int x, int y, std::string_view text) = 0;  // text is Windows-1252, top-left at (x, y)
  virtual Size GetTextExtent(std::string_view text) = 0;          // in the selected font
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;                           // with the selected pen
  virtual void Rectangle(int left, int top, int right, int bottom, Color fill) = 0;  // outline: selected pen
  virtual void FillSolidRect(int left, int top, int width, int height, Color color) = 0;
  virtual void StretchBitmap(const Bitmap& bitmap, int x, int y, int width, int height) = 0;
};

// A surface without output: text extents from fixed metrics (every character half
// the font height wide, lines one font height high), used for layout and exports.
class KAV_API MeasuringSurface : public ReportSurface {
public:
  const ReportFont* SelectFont(const ReportFont* font) override;
  Color SetTextColor(Color color) override;
  Color SetBkColor(Color color) override;
  Color GetBkColor() const override;
  Pen SelectPen(const Pen& pen) override;
  void TextOut(int x, int y, std::string_view text) override;
  Size GetTextExtent(std::string_view text) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int left, int top, int right, int bottom, Color fill) override;
  void FillSolidRect(int left, int top, int width, int height, Color color) override;
  void StretchBitmap(const Bitmap& bitmap, int x, int y, int width, int height) override;

protected:
  const ReportFont* font_ = nullptr;
  Color textColor_ = 0;
  Color bkColor_ = Rgb(255, 255, 255);
  Pen pen_;
  int curX_ = 0, curY_ = 0;
};

// The measuring surface that also logs every drawing call as one line of text, for tests:
//   font <face> <height> <weight>   text <x> <y> <colour hex> "<text>"   pen solid|dot|null <w> <colour>
//   line <x1> <y1> <x2> <y2>   rect <l> <t> <r> <b> fill <colour>   fill <l> <t> <w> <h> <colour>
//   bitmap <x> <y> <w> <h> (<bitmap w>x<bitmap h>)   textcolor <colour>   bkcolor <colour>
class KAV_API RecordingSurface : public MeasuringSurface {
public:
  const ReportFont* SelectFont(const ReportFont* font) override;
  Color SetTextColor(Color color) override;
  Color SetBkColor(Color color) override;
  Pen SelectPen(const Pen& pen) override;
  void TextOut(int x, int y, std::string_view text) override;
  void LineTo(int x, int y) override;
  void Rectangle(int left, int top, int right, int bottom, Color fill) override;
  void FillSolidRect(int left, int top, int width, int height, Color color) override;
  void StretchBitmap(const Bitmap& bitmap, int x, int y, int width, int height) override;

  const std::vector<std::string>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // The lines of the log that start with `prefix` (e.g. "text ").
  std::vector<std::string> CallsStartingWith(std::string_view prefix) const;

private:
  std::vector<std::string> calls_;
};

}  // namespace kav
