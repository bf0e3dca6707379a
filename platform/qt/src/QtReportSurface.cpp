// The Qt report surface: report fonts, pens, text, lines, rectangles and bitmaps on a QPainter.
#include "kav/qt/QtReportSurface.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

#include "kav/qt/QtText.h"

namespace kav {

namespace {

// The colour of the paper and of the report view's background.
constexpr Color kPageColor = Rgb(255, 255, 255);

QColor ToQColor(Color color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

bool SameFont(const ReportFont& a, const ReportFont& b) {
  return a.face == b.face && a.height == b.height && a.weight == b.weight && a.italic == b.italic &&
         a.underline == b.underline;
}

// The rectangle between two corners in either order, as the device context takes them.
QRect Between(int x1, int y1, int x2, int y2) {
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QSize(std::abs(x2 - x1), std::abs(y2 - y1)));
}

// A device context's default font when the caller selected none.
const ReportFont kDefaultFont{};

// The report places its columns, its header picture and its line ends for the character
// widths of the families it names; a font of other widths in their place runs texts into
// each other and over the table's edge. So each named family (and the proportional Swiss
// family that a font without a name stands for) is asked for as the families of the same
// widths, in order of preference: the first one installed is drawn.
struct FamilyTwins {
  const char* face;  // as the report names it, compared without regard to case
  const char* twins[4];
};
constexpr FamilyTwins kFamilyTwins[] = {
    {"", {"Liberation Sans", "Arimo", "Arial", "Nimbus Sans"}},
    {"Arial", {"Liberation Sans", "Arimo", "Arial", "Nimbus Sans"}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "Times New Roman", "Nimbus Roman"}},
    {"Courier New", {"Liberation Mono", "Cousine", "Courier New", "Nimbus Mono PS"}},
};

QStringList FamiliesFor(const std::string& face) {
  const QString asked = ToQString(face);
  for (const FamilyTwins& entry : kFamilyTwins) {
    if (asked.compare(QLatin1String(entry.face), Qt::CaseInsensitive) != 0) continue;
    QStringList families;
    for (const char* twin : entry.twins) families << QString::fromLatin1(twin);
    return families;
  }
  return {asked};
}

}  // namespace

QFont MakeQtFont(const ReportFont& font, const QPaintDevice* device) {
  QFont out;
  out.setFamilies(FamiliesFor(font.face));
  out.setStyleHint(QFont::SansSerif);
  const int weight = font.weight <= 0 ? 400 : std::min(font.weight, 1000);
  out.setWeight(static_cast<QFont::Weight>(weight));
  out.setItalic(font.italic);
  out.setUnderline(font.underline);
  out.setKerning(false);  // widths add up character by character, as the report's layout assumes
  if (font.height < 0) {
    out.setPixelSize(std::max(1, -font.height));
    return out;
  }
  const int cell = font.height == 0 ? kDefaultFont.height : font.height;
  out.setPixelSize(cell);
  // Qt sizes a font by its em; the report asks for the whole cell, so scale by what the
  // font's ascent and descent add up to at that size.
  const QFontMetrics metrics(out, const_cast<QPaintDevice*>(device));
  const int measured = metrics.height();
  if (measured > 0 && measured != cell) {
    out.setPixelSize(std::max(1, static_cast<int>(std::lround(static_cast<double>(cell) * cell / measured))));
  }
  return out;
}

QtReportSurface::QtReportSurface(QPainter& painter) : painter_(painter) {}

QtReportSurface::~QtReportSurface() = default;

const QFont& QtReportSurface::CurrentFont() {
  const ReportFont& wanted = font_ != nullptr ? *font_ : kDefaultFont;
  for (const auto& [font, qfont] : fonts_) {
    if (SameFont(font, wanted)) return qfont;
  }
  fonts_.emplace_back(wanted, MakeQtFont(wanted, painter_.device()));
  return fonts_.back().second;
}

QPen QtReportSurface::CurrentPen() const {
  if (pen_.style == PenStyle::Null) return QPen(Qt::NoPen);
  QPen pen(ToQColor(pen_.color));
  const int width = std::max(1, pen_.width);
  pen.setWidth(width);
  // As on the device context, only a thin pen is dotted; a wide one draws solid, with round ends.
  if (width == 1) {
    pen.setStyle(pen_.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
  } else {
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

const ReportFont* QtReportSurface::SelectFont(const ReportFont* font) {
  const ReportFont* previous = font_;
  font_ = font;
  return previous;
}

Color QtReportSurface::SetTextColor(Color color) { return std::exchange(textColor_, color); }

Color QtReportSurface::SetBkColor(Color color) { return std::exchange(bkColor_, color); }

Color QtReportSurface::GetBkColor() const { return bkColor_; }

Pen QtReportSurface::SelectPen(const Pen& pen) { return std::exchange(pen_, pen); }

void QtReportSurface::TextOut(int x, int y, std::string_view text) {
  if (text.empty()) return;
  const QString qtext = ToQString(text);
  const QFont& font = CurrentFont();
  const QFontMetrics metrics(font, painter_.device());
  painter_.save();
  // The device context draws text opaque: its cell is filled with the background colour first.
  // On the page's own white that fill shows nothing and only erases what lies under the cell:
  // the descenders of a larger font on the line above (a line is often lower than the cell of
  // its text), so white text backgrounds are left out.
  if (bkColor_ != kPageColor)
    painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()), ToQColor(bkColor_));
  painter_.setFont(font);
  painter_.setPen(ToQColor(textColor_));
  // (x, y) is the top-left of the cell; Qt places text by its baseline.
  painter_.drawText(QPoint(x, y + metrics.ascent()), qtext);
  painter_.restore();
}

Size QtReportSurface::GetTextExtent(std::string_view text) {
  const QFontMetrics metrics(CurrentFont(), painter_.device());
  return Size{metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void QtReportSurface::MoveTo(int x, int y) { current_ = QPoint(x, y); }

void QtReportSurface::LineTo(int x, int y) {
  const QPoint to(x, y);
  if (pen_.style != PenStyle::Null) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(CurrentPen());
    painter_.drawLine(current_, to);
    painter_.restore();
  }
  current_ = to;
}

void QtReportSurface::Rectangle(int left, int top, int right, int bottom, Color fill) {
  const QRect area = Between(left, top, right, bottom);
  if (area.isEmpty()) return;
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  // Right and bottom edges are outside the figure; without a pen the fill is one unit smaller still.
  const QRect inner(area.topLeft(), QSize(area.width() - 1, area.height() - 1));
  if (pen_.style == PenStyle::Null) {
    if (!inner.isEmpty()) painter_.fillRect(inner, ToQColor(fill));
  } else {
    painter_.fillRect(area, ToQColor(fill));
    painter_.setPen(CurrentPen());
    painter_.setBrush(Qt::NoBrush);
    if (inner.isEmpty()) {
      // One unit wide or high: the outline is a single line.
      painter_.drawLine(area.topLeft(), area.topLeft() + QPoint(inner.width(), inner.height()));
    } else {
      painter_.drawRect(inner);
    }
  }
  painter_.restore();
}

void QtReportSurface::FillSolidRect(int left, int top, int width, int height, Color color) {
  painter_.fillRect(Between(left, top, left + width, top + height), ToQColor(color));
}

void QtReportSurface::StretchBitmap(const Bitmap& bitmap, int x, int y, int width, int height) {
  if (!bitmap.Valid() || width == 0 || height == 0) return;
  if (bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height)) return;
  // Stretching copies colours only, as the device context does: the alpha byte is not used. The
  // picture is a copy: a device that draws later (the print preview) must not read the caller's
  // pixels once the call has returned.
  QImage image = QImage(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                        static_cast<qsizetype>(bitmap.width) * 4, QImage::Format_RGB32)
                     .copy();
  // A negative extent mirrors the picture along that axis.
  if (width < 0 || height < 0) image = image.mirrored(width < 0, height < 0);
  const QRect target = Between(x, y, x + width, y + height);
  painter_.save();
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.drawImage(target, image);
  painter_.restore();
}

}  // namespace kav
