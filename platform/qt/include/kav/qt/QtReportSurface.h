// The report surface on a QPainter: widget, printer, PDF writer or image alike.
#pragma once
#include <QFont>
#include <QPoint>
#include <utility>
#include <vector>

#include "kav/ReportSurface.h"

class QPainter;
class QPaintDevice;

namespace kav {

// The real font for a report font on `device`: a positive height is the cell height
// (ascent + descent), a negative one the character height, 0 the default height.
// An empty face asks for the proportional sans-serif font of Arial's widths; Arial,
// Times New Roman and Courier New are drawn in installed families of their widths.
QFont MakeQtFont(const ReportFont& font, const QPaintDevice* device);

// Draws on a painter the caller has begun (and keeps; its transform, e.g. the scroll
// offset, applies). Made for one paint: the fonts it creates live as long as it does,
// because report fonts are created afresh for every device the view prepares.
// Defaults as a fresh device context: black text on an opaque white background, a
// solid black pen of one unit, the current position at (0, 0).
class QtReportSurface : public ReportSurface {
public:
  explicit QtReportSurface(QPainter& painter);
  ~QtReportSurface() override;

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

private:
  const QFont& CurrentFont();
  QPen CurrentPen() const;

  QPainter& painter_;
  const ReportFont* font_ = nullptr;
  Color textColor_ = 0;
  Color bkColor_ = Rgb(255, 255, 255);
  Pen pen_;
  QPoint current_;
  // Fonts made on this surface, by the report font's contents (a caller may reuse one
  // ReportFont object with other values between selections).
  std::vector<std::pair<ReportFont, QFont>> fonts_;
};

}  // namespace kav
