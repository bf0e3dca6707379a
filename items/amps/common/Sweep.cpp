// The AMPS compressor and expandor sweeps: grid, mask and step-size radios.
#include "Sweep.h"

#include <algorithm>
#include <cmath>

#include "Amps.ids.h"
#include "ToneResponse.h"
#include "kav/ItemSteps.h"

namespace kav::amps {

namespace {

// The count a span needs before any bound is applied; nothing for a step or span that gives none.
std::optional<double> RawCount(double high, double low, double step) {
  if (!std::isfinite(high) || !std::isfinite(low) || !std::isfinite(step) || !(step > 0.0)) return std::nullopt;
  // Rounds up so the grid reaches low or passes it: high 10, low 0, step 3 give 5 points. The
  // count stays a double so that a huge one can be compared with the capacity before conversion.
  return std::ceil((high - low) / step) + 1.0;
}

SweepGrid GridOf(double high, double step, int count) {
  // The grid is anchored at high, so its low end may lie below the requested one: 10 - 4 * 3 = -2.
  return SweepGrid{count, high - (count - 1) * step, high, step};
}

}  // namespace

std::optional<SweepGrid> MakeSweepGrid(double high, double low, double step, int capacity) {
  const std::optional<double> n = RawCount(high, low, step);
  // The count alone would let a slightly reversed span through: high 0, low 1, step 2 also give 1.
  if (!n || high < low || *n < 1.0 || *n > capacity) return std::nullopt;
  return GridOf(high, step, static_cast<int>(*n));
}

SweepGrid ReportGrid(double high, double low, double step, int capacity) {
  const std::optional<double> n = RawCount(high, low, step);
  // The report gets a grid even from unusable settings, here a single point.
  if (!n) return GridOf(std::isfinite(high) ? high : 0.0, 1.0, 1);
  return GridOf(high, step, kav::SaturatedInt<int>(*n, 1, capacity));
}

std::optional<int> ElementOfIndex(const SweepGrid& grid, int index) {
  if (index < 0 || index >= grid.count) return std::nullopt;
  // The sweep runs against the array's order: with 5 points index 0 fills element 4 and index 4
  // element 0.
  return grid.count - 1 - index;
}

bool RefuseBadSweep(SubModuleLink& link, ModuleHandle module, const std::optional<SweepGrid>& grid) {
  if (link.StepNumber != 0 || grid) return false;
  StopItemWithMessage(link, module, IDS_BAD_SWEEP);
  return true;
}

SweepNext StoreSweepLevel(SubModuleLink& link, ModuleHandle module, const std::optional<SweepGrid>& grid,
                          int32_t& index, std::optional<double> value, bool read, double expected, double tolerance,
                          SweepCurve curve) {
  const std::optional<int> element = grid ? ElementOfIndex(*grid, index) : std::nullopt;
  if (!element) {
    StopItemWithMessage(link, module, IDS_BAD_SWEEP);
    return SweepNext::None;
  }
  curve.levels[*element] = value ? *value : NoRatio(read);
  // The flag is only ever cleared here, so it must be set before the first level; one missing or
  // outlying level then fails the whole curve.
  if (!value || !WithinLimits(LimitTest::Range, *value, expected - tolerance, expected + tolerance)) curve.passed = 0;
  if (index + 1 < grid->count) {
    index += 1;
    return SweepNext::Level;
  }
  // Reached after the last level only, so a sweep counts one verdict, not one per level.
  curve.executed = kExecuted;
  CountVerdict(link, curve.passed != 0);
  return SweepNext::None;
}

void DrawMask(SubModuleLink& link, Rect& plot, graphaxis& x, graphaxis& y, std::span<const MaskPoint> upper,
              std::span<const MaskPoint> lower) {
  if (link.Canvas.ExportMode || link.Canvas.ReportDC == nullptr) return;
  ReportSurface& dc = *link.Canvas.ReportDC;
  const Pen old = dc.SelectPen(Pen{PenStyle::Solid, link.Canvas.PixelsPerInch / 90, Rgb(128, 0, 0)});
  for (const auto line : {upper, lower}) {
    for (size_t i = 0; i < line.size(); ++i) {
      int px = 0, py = 0;
      link.GetCoordinate(plot, line[i].x, line[i].y, px, py, &x, &y);
      // Each line starts with a move, which keeps the upper and lower masks unconnected.
      if (i == 0) dc.MoveTo(px, py);
      else dc.LineTo(px, py);
    }
  }
  dc.SelectPen(old);
}

void StepSizeRadios(dlg::DialogModel& model, int radioId, long stepOffset) {
  dlg::Binding step;
  // The offset must be that of a double in the settings block, as the binding's type says.
  step.offset = stepOffset;
  step.type = FieldType::Double;
  model.Radio(radioId, step, {{0, "1 dB", 1}, {0, "2 dB", 2}, {0, "5 dB", 5}});
}

}  // namespace kav::amps
