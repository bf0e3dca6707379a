// What the AMPS compressor and expandor items share: the grid of their level sweeps, its checks, the tolerance mask of their graphs and the step-size radios of their dialogs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kav/DialogModel.h"
#include "kav/Module.h"
#include "kav/ReportSurface.h"
#include "kav/SubModuleLink.h"

namespace kav::amps {

// The gains of a sweep from `highest` down in `step`s: `count` levels, the lowest at `lowest`.
// Element j of a stored curve belongs to gain lowest + j × step; the level measured while the run's
// index is k goes to element count − 1 − k.
struct SweepGrid {
  int count = 1;
  double lowest = 0.0;
  double highest = 0.0;
  double step = 1.0;
  double GainAt(int element) const { return lowest + element * step; }
};

// The grid from `high` down toward `low`, or nothing when it is no sweep a run can make: a step not
// above 0, a reversed span, a value that is no number, or more levels than the curve holds.
std::optional<SweepGrid> MakeSweepGrid(double high, double low, double step, int capacity);
// The grid a report draws whatever a file holds: the same, its count held to 1 … capacity.
SweepGrid ReportGrid(double high, double low, double step, int capacity);

// The element the level measured at `index` goes to, or nothing when the index lies off the grid.
std::optional<int> ElementOfIndex(const SweepGrid& grid, int index);

// At step 0, a sweep that would write past its curve or never end (no grid) stops the item with its message before
// anything is sent; true when it did.
bool RefuseBadSweep(SubModuleLink& link, ModuleHandle module, const std::optional<SweepGrid>& grid);

// The curve a sweep stores into: its levels (dB), its verdict and state bytes.
struct SweepCurve {
  double* levels;
  uint8_t& passed;
  uint8_t& executed;
};
// What comes after a level: the next lower one, or nothing (the curve's verdict is stored and counted, or the run's
// index lay off the grid and the item stopped with its message).
enum class SweepNext { Level, None };
// One level of the sweep, measured at the run's `index`, into its element: the value (without one, which fails,
// NoRatio(read): -999.99 dB where the tester gave the values it rests on, no number where it did not) passes within
// `tolerance` of `expected`. A failed level fails the curve for good; the index moves on while levels are left.
SweepNext StoreSweepLevel(SubModuleLink& link, ModuleHandle module, const std::optional<SweepGrid>& grid,
                          int32_t& index, std::optional<double> value, bool read, double expected, double tolerance,
                          SweepCurve curve);

// One corner of a tolerance mask, in the graph's units.
struct MaskPoint {
  double x, y;
};
// The two limit lines of a sweep graph, drawn with the dark red mask pen over the plot the grid
// returned; never during an export or without a surface.
void DrawMask(SubModuleLink& link, Rect& plot, graphaxis& x, graphaxis& y, std::span<const MaskPoint> upper,
              std::span<const MaskPoint> lower);

// The "Stepsize:" radios (1, 2 and 5 dB) over a double field: a stored 1.0, 2.0 or 5.0 selects its
// button, any other value none; OK stores the selected button's step and leaves the field alone when
// none is selected.
void StepSizeRadios(dlg::DialogModel& model, int radioId, long stepOffset);

}  // namespace kav::amps
