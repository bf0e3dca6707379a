// The report graphs of SubModuleLink: grid with axes and labels, curves, value-to-point mapping and bar graphs.
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"

namespace {

using kav::Color;
using kav::Rgb;

constexpr Color kGridColor = Rgb(192, 192, 192);
constexpr Color kCurveColor = Rgb(0, 0, 128);
constexpr Color kBarColor = Rgb(0, 0, 128);
constexpr int kFontTickLabel = 0;
constexpr int kFontSubtitle = 2;
constexpr int kFontTitle = 4;
constexpr int kFontAnnex = 5;

// A step far below the range would ask for millions of grid lines; beyond this
// many they only paint the plot grey anyway.
constexpr double kMaxDivisions = 1000;

// Pixel positions cut toward zero: NaN gives 0, the rest stays within ±2^30 so that sums of positions keep fitting.
int Trunc(double v) { return kav::SaturatedInt<int>(v, -(1 << 30), 1 << 30); }

// The product divided with rounding to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  const int64_t q = ((p < 0) != (c < 0)) ? (p - half) / c : (p + half) / c;
  return static_cast<int>(q);
}

// The fraction of the axis range a value lies at: 0 at min, 1 at max. NaN when the
// axis has no usable range (max == min or not finite) or the value is NaN.
double Fraction(const graphaxis& axis, double v) {
  const double range = axis.max - axis.min;
  if (range == 0 || !std::isfinite(range)) return NAN;
  return (v - axis.min) / range;
}

// The tick-label format comes from the item: it is used only when it is one
// floating conversion (flags, width, precision, an optional 'l') among plain
// text and "%%"; anything else, "%n" or a second argument above all, falls back to "%g".
bool IsSafeDoubleFormat(const std::string& format) {
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
    int digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i, ++digits;
    if (digits > 3) return false;  // a width of millions would build a text of millions
    if (i < format.size() && format[i] == '.') {
      ++i;
      digits = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i, ++digits;
      if (digits > 3) return false;
    }
    if (i < format.size() && format[i] == 'l') ++i;
    if (i >= format.size() || std::string_view("feEgG").find(format[i]) == std::string_view::npos) return false;
    ++conversions;
  }
  return conversions == 1;
}

std::string AxisLabel(const graphaxis& axis, double value) {
  const char* format = IsSafeDoubleFormat(axis.format) ? axis.format.c_str() : "%g";
  return kav::Format(format, value);
}

// Grid divisions of one axis: the positions along it (offsets from its origin
// edge, in device units) and the values they stand for. Empty for a zero range.
struct Divisions {
  std::vector<int> offsets;
  std::vector<double> values;
};

Divisions AxisDivisions(const graphaxis& axis, int length) {
  Divisions d;
  const double range = std::fabs(axis.max - axis.min);
  if (!(range > 0) || !std::isfinite(range)) return d;
  // A step that is no number counts as zero: one division at min.
  const double step = std::isfinite(axis.step) ? axis.step : 0;
  double count = step != 0 ? std::fabs(std::trunc(range / step)) : 0;
  if (!(count <= kMaxDivisions)) count = kMaxDivisions;
  const int n = static_cast<int>(count);
  for (int i = 0; i <= n; ++i) {
    d.offsets.push_back(Trunc(std::fabs(step) * length * i / range));
    d.values.push_back(axis.min + i * step);
  }
  return d;
}

kav::Pen DottedPen(const ReportCanvas& c) { return kav::Pen{kav::PenStyle::Dot, c.PixelsPerInch / 90, kGridColor}; }

void Line(kav::ReportSurface& dc, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

// The vertical axis of grids and bar graphs, one step at a time so the caller can
// interleave the horizontal parts in the drawing order the report has always had.
void HorizontalGridLines(kav::ReportSurface& dc, const kav::Rect& plot, const Divisions& y) {
  for (int offset : y.offsets) Line(dc, plot.left, plot.bottom - offset, plot.right, plot.bottom - offset);
}
void VerticalAxisTicks(kav::ReportSurface& dc, const ReportCanvas& c, const kav::Rect& plot, const Divisions& y) {
  for (int offset : y.offsets)
    Line(dc, plot.left - c.LineOffset, plot.bottom - offset, plot.left + c.LineOffset, plot.bottom - offset);
}
void VerticalAxisLabels(kav::ReportSurface& dc, const ReportCanvas& c, const kav::Rect& plot, const Divisions& y,
                        const graphaxis& axis) {
  for (size_t j = 0; j < y.offsets.size(); ++j) {
    const std::string label = AxisLabel(axis, y.values[j]);
    const kav::Size size = dc.GetTextExtent(label);
    dc.TextOut(plot.left - c.LineOffset - size.cx, plot.bottom - y.offsets[j] - size.cy / 2, label);
  }
}
void Axes(kav::ReportSurface& dc, const kav::Rect& plot) {
  Line(dc, plot.left, plot.bottom, plot.right, plot.bottom);
  Line(dc, plot.left, plot.bottom, plot.left, plot.top);
}

// A label centred under x, its top at the bottom edge plus LineOffset.
void LabelUnder(kav::ReportSurface& dc, const ReportCanvas& c, const kav::Rect& plot, int x, const std::string& label) {
  dc.TextOut(x - dc.GetTextExtent(label).cx / 2, plot.bottom + c.LineOffset, label);
}

// The common frame of a graph block. Returns the surface to draw on and the font
// to restore, or null when nothing is to be drawn (CurrentLine already moved on as needed).
kav::ReportSurface* BeginFrame(SubModuleLink& link, kav::Rect& plot, int lines, const char* title, const char* subtitle,
                               const kav::ReportFont*& oldFont) {
  ReportCanvas& c = link.Canvas;
  if (lines < 7) return nullptr;
  if (c.ExportMode || !c.ReportDC) {
    c.CurrentLine += lines;
    return nullptr;
  }
  kav::ReportSurface& dc = *c.ReportDC;
  const int line = c.CurrentLine;
  const int h = c.LineHeight;
  oldFont = dc.SelectFont(c.Fonts[kFontAnnex]);
  dc.TextOut(c.HeaderNameX, line * h + h / 2, kav::LoadString(kav::FrameworkModule(), IDS_ANNEX));
  if (title) {
    dc.SelectFont(c.Fonts[kFontTitle]);
    dc.TextOut(c.HeaderValueX, (line + 1) * h, title);
  }
  if (subtitle) {
    dc.SelectFont(c.Fonts[kFontSubtitle]);
    dc.TextOut(c.HeaderNameX, (line + 2) * h, subtitle);
  }
  Line(dc, c.HeaderNameX, (line + 2) * h - c.LineOffset, c.ResultColumnX[4], (line + 2) * h - c.LineOffset);
  plot = kav::Rect{c.HeaderValueX, (line + 4) * h, c.ResultColumnX[4], (line + lines - 1) * h};
  return &dc;
}

void EndFrame(SubModuleLink& link, kav::ReportSurface& dc, int lines, const kav::ReportFont* oldFont) {
  link.Canvas.CurrentLine += lines;
  dc.SelectFont(oldFont);
}

// One end of a curve segment. `x` is the end's own x, `other` its neighbour's; a
// value outside the range is pulled onto the edge at an x between the two that
// lies the closer to the neighbour the further the value is outside.
struct CurvePoint {
  int x, y;
};
CurvePoint SegmentEnd(const kav::Rect& plot, double f, int x, int other) {
  if (f >= 0 && f <= 1) return {x, plot.bottom - Trunc(plot.Height() * f)};
  const int span = x - other;  // signed: toward `x` from the neighbour
  // f < 0 makes 1 − f > 1 and f > 1 is itself > 1, so neither divisor can be 0 here;
  // ±inf gives a zero pull, which puts the point at the neighbour's x.
  const double divisor = f < 0 ? 1 - f : f;
  return {other + Trunc(span / divisor), f < 0 ? plot.bottom : plot.top};
}

}  // namespace

bool SubModuleLink::ShowGraphicGrid(kav::Rect& plot, int lines, graphaxis* x, graphaxis* y, const char* title,
                                    const char* subtitle) {
  const kav::ReportFont* oldFont = nullptr;
  kav::ReportSurface* dc = BeginFrame(*this, plot, lines, title, subtitle, oldFont);
  if (!dc) return false;
  const Divisions dx = x ? AxisDivisions(*x, plot.Width()) : Divisions{};
  const Divisions dy = y ? AxisDivisions(*y, plot.Height()) : Divisions{};

  const kav::Pen oldPen = dc->SelectPen(DottedPen(Canvas));
  for (int offset : dx.offsets) Line(*dc, plot.left + offset, plot.bottom, plot.left + offset, plot.top);
  HorizontalGridLines(*dc, plot, dy);
  dc->SelectPen(oldPen);

  for (int offset : dx.offsets)
    Line(*dc, plot.left + offset, plot.bottom - Canvas.LineOffset, plot.left + offset, plot.bottom + Canvas.LineOffset);
  VerticalAxisTicks(*dc, Canvas, plot, dy);

  dc->SelectFont(Canvas.Fonts[kFontTickLabel]);
  for (size_t i = 0; i < dx.offsets.size(); ++i) LabelUnder(*dc, Canvas, plot, plot.left + dx.offsets[i], AxisLabel(*x, dx.values[i]));
  if (y) VerticalAxisLabels(*dc, Canvas, plot, dy, *y);

  Axes(*dc, plot);
  EndFrame(*this, *dc, lines, oldFont);
  return true;
}

void SubModuleLink::ShowGraphicCurve(kav::Rect& plot, const double* values, int n, graphaxis* y, kav::Color colour) {
  kav::ReportSurface* dc = Canvas.ReportDC;
  if (!dc || !values || !y || n < 2) return;
  // An axis without a usable range has no place for any value: no curve.
  if (std::isnan(Fraction(*y, 0))) return;
  const kav::Pen oldPen = dc->SelectPen(kav::Pen{kav::PenStyle::Solid, Canvas.PixelsPerInch / 90, colour});
  for (int i = 1; i < n; ++i) {
    // A missing value (NaN, or a number that is none: an infinity, an SCPI code) breaks the curve.
    if (kav::IsNoNumber(values[i - 1]) || kav::IsNoNumber(values[i])) continue;
    const double fa = Fraction(*y, values[i - 1]);
    const double fb = Fraction(*y, values[i]);
    if (std::isnan(fa) || std::isnan(fb)) continue;
    const int xa = plot.left + MulDiv(plot.Width(), i - 1, n - 1);
    const int xb = plot.left + MulDiv(plot.Width(), i, n - 1);
    const CurvePoint a = SegmentEnd(plot, fa, xa, xb);
    const CurvePoint b = SegmentEnd(plot, fb, xb, xa);
    Line(*dc, a.x, a.y, b.x, b.y);
  }
  dc->SelectPen(oldPen);
}

void SubModuleLink::ShowGraphicCurve(kav::Rect& plot, const double* values, int n, graphaxis* y) {
  ShowGraphicCurve(plot, values, n, y, kCurveColor);
}

void SubModuleLink::GetCoordinate(kav::Rect& plot, double x, double y, int& px, int& py, graphaxis* xaxis,
                                  graphaxis* yaxis) {
  // Without a usable range (or value) the point lies on the axis's origin edge.
  double fx = xaxis ? Fraction(*xaxis, x) : NAN;
  double fy = yaxis ? Fraction(*yaxis, y) : NAN;
  if (std::isnan(fx)) fx = 0;
  if (std::isnan(fy)) fy = 0;
  px = plot.left + Trunc(plot.Width() * fx);
  py = plot.bottom - Trunc(plot.Height() * fy);
}

bool SubModuleLink::ShowBarGraphic(kav::Rect& plot, int lines, graphaxis* y, const double* values, int n,
                                   const kav::StringList* labels, const char* title, const char* subtitle) {
  const kav::ReportFont* oldFont = nullptr;
  kav::ReportSurface* dc = BeginFrame(*this, plot, lines, title, subtitle, oldFont);
  if (!dc) return false;
  if (n < 1 || !values) n = 0;
  const int width = plot.Width();
  const Divisions dy = y ? AxisDivisions(*y, plot.Height()) : Divisions{};
  std::vector<int> centres;
  for (int i = 0; i < n; ++i) centres.push_back(plot.left + Trunc(width * (i + 0.5) / n));

  const kav::Pen oldPen = dc->SelectPen(DottedPen(Canvas));
  for (int cx : centres) Line(*dc, cx, plot.bottom, cx, plot.top);
  HorizontalGridLines(*dc, plot, dy);
  dc->SelectPen(oldPen);

  for (int cx : centres) Line(*dc, cx, plot.bottom - Canvas.LineOffset, cx, plot.bottom + Canvas.LineOffset);
  VerticalAxisTicks(*dc, Canvas, plot, dy);

  dc->SelectFont(Canvas.Fonts[kFontTickLabel]);
  for (int i = 0; i < n; ++i) {
    // Labels are texts, not formats: a percent sign stays as it is.
    const std::string label = (labels && static_cast<size_t>(i) < labels->size()) ? (*labels)[i] : std::string();
    LabelUnder(*dc, Canvas, plot, centres[i], label);
  }
  if (y) VerticalAxisLabels(*dc, Canvas, plot, dy, *y);

  if (n > 0 && y) {
    const int w = width / (4 * n);
    const Color oldBk = dc->GetBkColor();
    for (int i = 0; i < n; ++i) {
      const double f = Fraction(*y, values[i]);
      if (!(f >= 0 && f <= 1)) continue;  // outside the range, NaN, or an axis without range
      const int left = plot.left + Trunc(width * (i + 0.5) / n - w);
      const int top = plot.bottom - Trunc(plot.Height() * (values[i] - y->min) / (y->max - y->min));
      dc->FillSolidRect(left, top, Trunc(2.0 * w), plot.bottom - top, kBarColor);
    }
    dc->SetBkColor(oldBk);
  }

  Axes(*dc, plot);
  EndFrame(*this, *dc, lines, oldFont);
  return true;
}

void kav::ShowGraphicPath(SubModuleLink& link, kav::Rect& plot, const double* x, const double* y, int n,
                          graphaxis* xAxis, graphaxis* yAxis) {
  kav::ReportSurface* dc = link.Canvas.ReportDC;
  if (dc == nullptr || x == nullptr || y == nullptr || yAxis == nullptr || n < 1) return;
  // The axis's range in order, so that a reversed one still holds the points.
  const double lo = std::fmin(yAxis->min, yAxis->max), hi = std::fmax(yAxis->min, yAxis->max);
  const auto numbered = [&](int i) { return !kav::IsNoNumber(x[i]) && !kav::IsNoNumber(y[i]); };
  int px = 0, py = 0;
  // The pen starts at the first point as it stands, and the curve is drawn from there through every point, the
  // first one again, as the searches' graphs have always been drawn.
  bool from = numbered(0);
  if (from) {
    link.GetCoordinate(plot, x[0], y[0], px, py, xAxis, yAxis);
    dc->MoveTo(px, py);
  }
  for (int i = 0; i < n; ++i) {
    if (!numbered(i)) {
      from = false;
      continue;
    }
    const double held = std::isnan(lo) || std::isnan(hi) ? y[i] : std::fmin(std::fmax(y[i], lo), hi);
    link.GetCoordinate(plot, x[i], held, px, py, xAxis, yAxis);
    if (from) dc->LineTo(px, py);
    else dc->MoveTo(px, py);
    from = true;
  }
}
