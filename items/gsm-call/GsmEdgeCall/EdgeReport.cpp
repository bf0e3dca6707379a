// "GSM Call Edge": report lines of the eight result groups, and the three graphs with template and masks.
#include <algorithm>
#include <cstdint>
#include <string>

#include "EdgeBlocks.h"
#include "ItemStrings.h"
#include "kav/Format.h"

namespace edge {

namespace {

using P = EdgeParams;
using M = EdgeMeas;

// Prints the stored results as text lines and draws the three graphs, reading the parameter and
// measurement blocks without changing them. DisplayResult takes parts 0 to 5 from a table of
// result lines and passes parts 6 and 7 to ShowSpectrumPart. DisplayGraphic draws burst,
// modulation and switching as parts 0 to 2 and lays the template or mask over each. The arrays are
// found through the flags in the parameter block, so both blocks must belong together. The band
// for template and masks comes from the link instead, which is why it can be unknown for a stored
// result.
constexpr const char* kDegrees = "\xB0";

// ---------------------------------------------------------------- result lines

enum class Limits { Range, Magnitude, UpperOnly, None };

// The common form of a result for printing, since some results are stored as a Result and others
// as separate value, verdict and state fields.
struct Shown {
  double value;
  bool passed;
  uint8_t state;
};
// The verdict becomes a bool, but the state byte is passed on as it is, so that 0xFF stays
// distinct from 1.
Shown Of(const Result& r) { return {r.Value, r.Passed != 0, r.Executed}; }

// One printable result: the part it appears in, the flag that enables it, how its limit is read
// and how its value is fetched. A new result needs just a new row, as DisplayResult has no code
// for single results.
struct ResultLine {
  int part;
  int nameId;
  uint8_t P::*enabled;
  Limits limits;
  double P::*limit;  // the upper limit (Range takes the power limits)
  Shown (*shown)(const M&);
  const char* unit;
};

// Rows are printed in table order within their part. Peak power, template, timing error and
// frequency error build their Shown by hand because their fields do not form a Result.
const ResultLine kResultLines[] = {
    {0, IDS_AVG_POWER, &P::AvgPowerEnabled, Limits::Range, nullptr, [](const M& m) { return Of(m.AvgPower); }, "dBm"},
    {0, IDS_PEAK_POWER, &P::PeakPowerEnabled, Limits::Range, nullptr,
     [](const M& m) { return Shown{m.PeakPower, m.PeakPowerPassed != 0, m.PeakPowerExecuted}; }, "dBm"},
    {0, IDS_TEMPLATE, &P::TemplateEnabled, Limits::None, nullptr,
     [](const M& m) { return Shown{0.0, m.TemplatePassed != 0, m.TemplateExecuted}; }, ""},
    {0, IDS_TIMING_ERROR, &P::TimingErrorEnabled, Limits::Magnitude, &P::TimingErrorLimit,
     [](const M& m) { return Shown{m.TimingError, m.TimingErrorPassed != 0, m.TimingErrorExecuted}; }, "Bit"},
    {1, IDS_EVM_95, &P::Evm95Enabled, Limits::Magnitude, &P::Evm95Limit, [](const M& m) { return Of(m.Evm95); }, "%"},
    {1, IDS_MAG_ERROR_95, &P::MagError95Enabled, Limits::Magnitude, &P::MagError95Limit,
     [](const M& m) { return Of(m.MagError95); }, "%"},
    {1, IDS_PHASE_ERROR_95, &P::PhaseError95Enabled, Limits::Magnitude, &P::PhaseError95Limit,
     [](const M& m) { return Of(m.PhaseError95); }, kDegrees},
    {2, IDS_EVM_PEAK, &P::EvmPeakEnabled, Limits::Magnitude, &P::EvmPeakLimit, [](const M& m) { return Of(m.EvmPeak); },
     "%"},
    {2, IDS_EVM_RMS, &P::EvmRmsEnabled, Limits::Magnitude, &P::EvmRmsLimit, [](const M& m) { return Of(m.EvmRms); },
     "%"},
    {3, IDS_MAG_ERROR_PEAK, &P::PeakMagErrorEnabled, Limits::Magnitude, &P::PeakMagErrorLimit,
     [](const M& m) { return Of(m.PeakMagError); }, "%"},
    {3, IDS_MAG_ERROR_RMS, &P::RmsMagErrorEnabled, Limits::Magnitude, &P::RmsMagErrorLimit,
     [](const M& m) { return Of(m.RmsMagError); }, "%"},
    {4, IDS_PHASE_ERROR_PEAK, &P::PeakPhaseErrorEnabled, Limits::Magnitude, &P::PeakPhaseErrorLimit,
     [](const M& m) { return Of(m.PeakPhaseError); }, kDegrees},
    {4, IDS_PHASE_ERROR_RMS, &P::RmsPhaseErrorEnabled, Limits::Magnitude, &P::RmsPhaseErrorLimit,
     [](const M& m) { return Of(m.RmsPhaseError); }, kDegrees},
    {5, IDS_ORIGIN_OFFSET, &P::OriginOffsetEnabled, Limits::UpperOnly, &P::OriginOffsetLimit,
     [](const M& m) { return Of(m.OriginOffset); }, "dB"},
    {5, IDS_FREQUENCY_ERROR, &P::FreqErrorEnabled, Limits::Magnitude, &P::FreqErrorLimit,
     [](const M& m) { return Shown{m.FreqError, m.FreqErrorPassed != 0, m.FreqErrorExecuted}; }, "Hz"},
};

// Parts 0 to 5 come from kResultLines, 6 is the switching spectrum and 7 the modulation spectrum.
// DisplayResult returns true for this part alone.
constexpr int kLastPart = 7;

// ---------------------------------------------------------------- spectrum point lines

// One fixed offset of a spectrum part: the bit of the offset mask, its text and its grid index.
struct OffsetLine {
  int bit;  // -1: always (the reference power at the carrier)
  int textId;
  // Index into the 73-point array, 36 + offset / 50 kHz: −1200 kHz gives 36 − 24 = 12.
  int grid;
};
// Runs from −1800 to +1800 kHz. Both sides of an offset share one mask bit: bit 3 (400 kHz)
// selects indexes 28 and 44.
const OffsetLine kSwitchingLines[] = {
    {10, 53, 0}, {7, 56, 12}, {4, 59, 24}, {3, 60, 28}, {3, 63, 44}, {4, 64, 48}, {7, 67, 60}, {10, 70, 72},
};
// The 250 kHz rows sit at 31 and 41, five grid steps from the carrier. The carrier row has no grid
// index, as its value comes from SpecRefPower and not from the array.
const OffsetLine kModulationLines[] = {
    {10, 53, 0},  {9, 54, 4},   {8, 55, 8},   {7, 56, 12},  {6, 57, 16},  {5, 58, 20},  {4, 59, 24},  {3, 60, 28},
    {2, 73, 31},  {1, 61, 32},  {0, 72, 34},  {-1, IDS_AT_CARRIER, -1},   {0, 71, 38},  {1, 62, 40},  {2, 74, 41},
    {3, 63, 44},  {4, 64, 48},  {5, 65, 52},  {6, 66, 56},  {7, 67, 60},  {8, 68, 64},  {9, 69, 68},  {10, 70, 72},
};

// ---------------------------------------------------------------- graphs

enum class Band { None, Low, Gsm1800, Gsm1900 };

// The band of the current function group; none when it is no GSM signalling group (a report
// drawn after the tester moved on, or read from a file): then no template and no mask fits.
Band BandOf(const SubModuleLink& link) {
  // An entry below 0 never matches, even when the current address is the same negative number;
  // otherwise a group without an address could pass for the current one.
  const int a = link.CurrentSecAddress;
  auto is = [&](int group) { return link.SecAddressTable[group] >= 0 && link.SecAddressTable[group] == a; };
  if (is(SecAddrGSM400Sig) || is(SecAddrGSM850Sig) || is(SecAddrGSM900Sig)) return Band::Low;
  if (is(SecAddrGSM1800Sig)) return Band::Gsm1800;
  if (is(SecAddrGSM1900Sig)) return Band::Gsm1900;
  return Band::None;
}

// A point in axis units, turned into pixels only when Polyline draws it.
struct Point {
  double x, y;
};

// Draws an open line through the points in order. ReportDC is dereferenced without a test, so
// callers must run inside withMaskPen, which checks it and selects the pen.
void Polyline(SubModuleLink& link, kav::Rect& plot, graphaxis& x, graphaxis& y, const Point* points, size_t n) {
  kav::ReportSurface& dc = *link.Canvas.ReportDC;
  for (size_t i = 0; i < n; ++i) {
    int px = 0, py = 0;
    link.GetCoordinate(plot, points[i].x, points[i].y, px, py, &x, &y);
    if (i == 0)
      dc.MoveTo(px, py);
    else
      dc.LineTo(px, py);
  }
}

// The 8PSK power/time template: its three levels from the average power and the power level.
struct TemplateLevels {
  // Levels of the steps outside the burst, from the outermost (l1) to the one next to the burst
  // (l3).
  double l1, l2, l3;
};
// Without a measured average power l1 and l2 stay at −59. Otherwise an absolute limit in dBm is
// made relative by subtracting the power, with a fixed floor. In the low bands 33 dBm gives l1 =
// max(−69, −59) = −59 and l2 = max(−50, −30) = −30, while 10 dBm gives −46 and −27.
TemplateLevels TemplateOf(const P& p, const M& m, Band band) {
  const bool low = band == Band::Low;
  TemplateLevels t{-59.0, -59.0, 0.0};
  if (m.AvgPower.Executed != 0) {
    const double power = m.AvgPower.Value;
    t.l1 = low ? std::max(-36.0 - power, -59.0) : std::max(-48.0 - power, -48.0);
    t.l2 = low ? std::max(-17.0 - power, -30.0) : std::max(-20.0 - power, -30.0);
  }
  // The power level: 2 − Gamma taken as a signed number, or the PCL taken as an unsigned one.
  const int64_t n = p.PacketData != 0 ? static_cast<int64_t>(static_cast<int32_t>(2u - m.Gamma))
                                       : static_cast<int64_t>(p.Pcl);
  // The step beside the burst rises as the power level number passes the threshold. In the low
  // bands 15 gives −6, 16 gives 2, 17 gives 4 and 18 gives 5.
  const int64_t threshold = low ? 16 : 11;
  t.l3 = n < threshold ? -6.0 : n == threshold ? 2.0 : n == threshold + 1 ? 4.0 : 5.0;
  return t;
}

// Two points with the same x make a vertical step. Apart from the outer ends the corners mirror
// each other around x = 74 (−7.083 and 155.083, 0.5 and 147.5), so an edge moved on one side needs
// its partner moved too.
void DrawTemplate(SubModuleLink& link, kav::Rect& plot, graphaxis& x, graphaxis& y, const TemplateLevels& t) {
  const Point upper[] = {{-10.0, t.l1},   {-7.083, t.l1},  {-7.083, t.l2},  {-4.375, t.l2},  {-4.375, t.l3},
                         {-2.208, t.l3},  {-2.208, 4.0},   {0.5, 4.0},      {0.5, 2.4},      {1.5, 2.4},
                         {1.5, 4.0},      {146.5, 4.0},    {146.5, 2.4},    {147.5, 2.4},    {147.5, 4.0},
                         {150.208, 4.0},  {150.208, t.l3}, {152.375, t.l3}, {152.375, t.l2}, {155.083, t.l2},
                         {155.083, t.l1}, {157.083, t.l1}};
  const Point lower[] = {{0.5, -80.0},   {0.5, -2.0},   {1.0, -2.0},   {1.0, 0.0},   {1.5, 0.0},    {1.5, -20.0},
                         {146.5, -20.0}, {146.5, 0.0},  {147.0, 0.0},  {147.0, -2.0}, {147.5, -2.0}, {147.5, -80.0}};
  Polyline(link, plot, x, y, upper, std::size(upper));
  Polyline(link, plot, x, y, lower, std::size(lower));
}

// The limits are relative to the carrier, but never tighter than an absolute level: −36 dBm, or
// −51 dBm for e, less the reference power. At 30 dBm the fixed values hold, with d = −54; at 10
// dBm d rises to max(−54, −46) = −46. x counts 50 kHz steps, so ±2 is ±100 kHz, and nothing is
// drawn between them.
void DrawModulationMask(SubModuleLink& link, kav::Rect& plot, graphaxis& x, graphaxis& y, double reference) {
  const double a = std::max(0.5, -36.0 - reference), b = std::max(-30.0, -36.0 - reference),
               c = std::max(-33.0, -36.0 - reference), d = std::max(-54.0, -36.0 - reference),
               e = std::max(-60.0, -51.0 - reference);
  const Point left[] = {{-36, e}, {-12, e}, {-8, d}, {-5, c}, {-4, b}, {-2, a}};
  const Point right[] = {{2, a}, {4, b}, {5, c}, {8, d}, {12, e}, {36, e}};
  Polyline(link, plot, x, y, left, std::size(left));
  Polyline(link, plot, x, y, right, std::size(right));
}

// The switching mask levels at ±400, ±600, ±1200 and ±1800 kHz by the phone's power in dBm;
// a power level (PCL) is first turned into that power.
struct SwitchingLevels {
  // Matched exactly, without interpolation between neighbouring rows.
  int power;
  double s[4];
};
// Several levels may share a power: in the low bands PCL 0, 1 and 2 all mean 39 dBm.
struct PclPower {
  uint32_t pcl;
  int power;
};
struct SwitchingBand {
  Band band;
  int powerAtGammaZero;  // P = this − 2·Gamma in a packet-data connection
  std::vector<SwitchingLevels> levels;
  std::vector<PclPower> pcls;
};
// Both lists are searched by equality, so their order is free, but each power in pcls needs a row
// in levels. Low band PCL 5, for example, gives 33 dBm and the levels −19, −21, −21, −24.
const SwitchingBand kSwitchingBands[] = {
    {Band::Low, 39,
     {{39, {-13, -21, -21, -24}}, {37, {-15, -21, -21, -24}}, {35, {-17, -21, -21, -24}}, {33, {-19, -21, -21, -24}},
      {31, {-21, -23, -23, -26}}, {29, {-23, -25, -25, -28}}, {27, {-23, -26, -27, -30}}, {25, {-23, -26, -29, -32}},
      {23, {-23, -26, -31, -34}}},
     {{0, 39}, {1, 39}, {2, 39}, {3, 37}, {4, 35}, {5, 33}, {6, 31}, {7, 29}, {8, 27}, {9, 25}, {10, 23}}},
    {Band::Gsm1800, 36,
     {{36, {-16, -21, -21, -24}}, {34, {-18, -21, -21, -24}}, {32, {-20, -22, -22, -25}}, {30, {-22, -24, -24, -27}},
      {28, {-23, -25, -26, -29}}, {26, {-23, -26, -28, -31}}, {24, {-23, -26, -30, -33}}, {22, {-23, -26, -31, -35}}},
     {{29, 36}, {30, 34}, {31, 32}, {0, 30}, {1, 28}, {2, 26}, {3, 24}, {4, 22}}},
    {Band::Gsm1900, 33,
     {{33, {-19, -22, -22, -25}}, {32, {-20, -22, -22, -25}}, {30, {-22, -24, -24, -27}}, {28, {-23, -25, -26, -29}},
      {26, {-23, -26, -28, -31}}, {24, {-23, -26, -30, -33}}, {22, {-23, -26, -31, -35}}},
     {{30, 33}, {31, 32}, {0, 30}, {1, 28}, {2, 26}, {3, 24}, {4, 22}}},
};
// Used when no row fits, for example at low band PCL 15, which the list does not contain.
constexpr double kDefaultSwitching[4] = {-23.0, -26.0, -32.0, -36.0};

// Fills s in any case: the defaults go in first and are overwritten only if band and power both
// match a row.
void SwitchingMaskOf(const P& p, const M& m, Band band, double (&s)[4]) {
  std::copy(std::begin(kDefaultSwitching), std::end(kDefaultSwitching), s);
  for (const SwitchingBand& b : kSwitchingBands) {
    if (b.band != band) continue;
    // Matches no row, since all listed powers are positive; an unknown PCL therefore keeps the
    // defaults.
    int64_t power = -1;
    if (p.PacketData != 0) {
      // Widened to 64 bits before doubling, so a large Gamma gives a negative power that matches
      // nothing instead of wrapping round to a listed one.
      power = b.powerAtGammaZero - 2 * static_cast<int64_t>(m.Gamma);
    } else {
      for (const PclPower& entry : b.pcls)
        if (entry.pcl == p.Pcl) power = entry.power;
    }
    for (const SwitchingLevels& entry : b.levels)
      if (entry.power == power) std::copy(std::begin(entry.s), std::end(entry.s), s);
  }
}

// The levels are stored from the carrier outwards, so the left half takes them in reverse. x is in
// 50 kHz steps: 8, 12, 24 and 36 are 400, 600, 1200 and 1800 kHz.
void DrawSwitchingMask(SubModuleLink& link, kav::Rect& plot, graphaxis& x, graphaxis& y, const double (&s)[4]) {
  const Point left[] = {{-36, s[3]}, {-24, s[2]}, {-12, s[1]}, {-8, s[0]}};
  const Point right[] = {{8, s[0]}, {12, s[1]}, {24, s[2]}, {36, s[3]}};
  Polyline(link, plot, x, y, left, std::size(left));
  Polyline(link, plot, x, y, right, std::size(right));
}

// Labels under the bars of both spectrum graphs: every fourth grid point, 200 kHz apart.
kav::StringList BarLabels() {
  static const char* const kTexts[] = {"-1.8", "-1.6", "-1.4", "-1.2", "-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0",
                                       "0.2",  "0.4",  "0.6",  "0.8",  "1.0",  "1.2",  "1.4",  "1.6",  "1.8"};
  kav::StringList labels(kGridPoints);
  // Text 9 ("0") lands on index 36, the carrier, and text 18 on index 72, the last bar. The texts
  // are in MHz.
  for (size_t k = 0; k < std::size(kTexts); ++k) labels[k * 4] = kTexts[k];
  return labels;
}

}  // namespace

// ---------------------------------------------------------------- DisplayResult

bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  if (initset == nullptr || measset == nullptr || part < 0 || part > kLastPart) return false;
  const auto& p = *static_cast<const EdgeParams*>(initset);
  const auto& m = *static_cast<const EdgeMeas*>(measset);
  const Arrays arrays = ArraysOf(p, measset);
  // Part 6 is switching and 7 modulation. The result is true for 7 even if ShowSpectrumPart had
  // nothing to print.
  if (part >= 6) {
    ShowSpectrumPart(p, m, arrays, part == 7);
    return part == kLastPart;
  }
  const std::string bursts =
      kav::Format(kav::LoadString(ModuleHandle, IDS_BURSTS).c_str(), static_cast<int>(p.PowerModBursts));
  bool drawn = false;
  for (const ResultLine& line : kResultLines) {
    if (line.part != part || p.*line.enabled == 0) continue;
    const Shown r = line.shown(m);
    Link->ShowTestName(ModuleHandle, line.nameId, bursts.c_str(), nullptr);
    // Rows without a limit of their own get 0, which the Range and None cases never look at.
    const double limit = line.limit ? p.*line.limit : 0.0;
    switch (line.limits) {
      case Limits::Range:
        kav::ShowNumberInRange(*Link, p.PowerLowerLimit, p.PowerUpperLimit, r.value, line.unit, r.passed, r.state);
        break;
      // The stored limit is a magnitude: 5 allows −5 to 5.
      case Limits::Magnitude: kav::ShowNumberInRange(*Link, -limit, limit, r.value, line.unit, r.passed, r.state); break;
      case Limits::UpperOnly: kav::ShowNumberAtMost(*Link, limit, r.value, line.unit, r.passed, r.state); break;
      case Limits::None: kav::ShowVerdict(*Link, r.passed, r.state, line.unit); break;
    }
    drawn = true;
  }
  if (drawn) Link->ShowSingleLine();
  return false;
}

// The verdict line depends on the enable flag, the point values on the array and its state byte. A
// part with only the graph switched on therefore still lists its points, without a verdict above
// them.
void myTestItem::ShowSpectrumPart(const EdgeParams& p, const EdgeMeas& m, const Arrays& arrays, bool modulation) {
  const bool enabled = (modulation ? p.SpecModEnabled : p.SpecSwEnabled) != 0;
  const bool passed = (modulation ? m.SpecModPassed : m.SpecSwPassed) != 0;
  const uint8_t state = modulation ? m.SpecModExecuted : m.SpecSwExecuted;
  if (enabled) {
    Link->ShowTestName(ModuleHandle, modulation ? IDS_SPECTRUM_MODULATION : IDS_SPECTRUM_SWITCHING, nullptr, nullptr);
    kav::ShowVerdict(*Link, passed, state);
  }
  const double* array = modulation ? arrays.mod : arrays.sw;
  const bool graph = (modulation ? m.SpecModGraphExecuted : m.SpecSwGraphExecuted) != 0;
  // This also leaves out the variable points, although they are stored in the fixed part of the
  // block.
  if (array == nullptr || !graph) return;

  const int nameId = modulation ? IDS_MODULATION_POINT : IDS_SWITCHING_POINT;
  const char* unit = modulation ? "dBc" : "dBm";
  const uint32_t mask = modulation ? p.SpecModOffsets : p.SpecSwOffsets;
  const OffsetLine* lines = modulation ? kModulationLines : kSwitchingLines;
  const size_t count = modulation ? std::size(kModulationLines) : std::size(kSwitchingLines);
  for (size_t i = 0; i < count; ++i) {
    const OffsetLine& line = lines[i];
    // Has to come before the mask test: shifting by −1 is undefined and grid −1 lies outside the
    // array. The reference power is thus printed whatever the mask holds.
    if (line.bit < 0) {
      const std::string carrier = kav::LoadString(ModuleHandle, line.textId);
      Link->ShowTestName(ModuleHandle, IDS_REFERENCE_POWER, carrier.c_str(), nullptr);
      kav::ShowNumber(*Link, m.SpecRefPower, "dBm", 1, state);
      continue;
    }
    // With mask 0x498, bit 7 gives 9, which is odd, so ±1200 kHz is shown; bit 5 gives 36, so ±800
    // kHz is not.
    if (((mask >> line.bit) & 1u) == 0) continue;
    Link->ShowTestName(ModuleHandle, nameId, kav::LoadString(ModuleHandle, line.textId).c_str(), nullptr);
    kav::ShowNumber(*Link, array[line.grid], unit, 1, state);
  }
  if (enabled) Link->ShowSingleLine();

  // The variable points: −f4 … −f1, then +f1 … +f4.
  const std::string format = kav::LoadString(ModuleHandle, IDS_AT_OFFSET);
  // VarPoints holds the eight modulation values first, then the eight switching values.
  const size_t first = modulation ? 0 : 8;
  bool drawn = false;
  for (int slot = 0; slot < 8; ++slot) {
    const int k = slot < 4 ? 3 - slot : slot - 4;  // point 4, 3, 2, 1, then 1, 2, 3, 4
    // The slot still advances for a point that is switched off, because each value has a fixed
    // place: for switching, +f2 is slot 5 and VarPoints[13] whichever others are active.
    if (p.*kVarActive[k] == 0) continue;
    const double offset = slot < 4 ? -(p.*kVarFreq[k]) : p.*kVarFreq[k];
    Link->ShowTestName(ModuleHandle, nameId, kav::Format(format.c_str(), offset).c_str(), nullptr);
    kav::ShowNumber(*Link, m.VarPoints[first + static_cast<size_t>(slot)], unit, 1, state);
    drawn = true;
  }
  if (drawn) Link->ShowSingleLine();
}

// ---------------------------------------------------------------- DisplayGraphic

bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  if (initset == nullptr || measset == nullptr) return true;
  const auto& p = *static_cast<const EdgeParams*>(initset);
  const auto& m = *static_cast<const EdgeMeas*>(measset);
  const Arrays arrays = ArraysOf(p, measset);
  // With no array at all the answer is true at once, for any part number. Otherwise only part 2
  // returns true, whether or not its graph could be drawn.
  if (arrays.burst == nullptr && arrays.mod == nullptr && arrays.sw == nullptr) return true;
  if (part < 0 || part > 2) return false;

  const kav::Pen maskPen{kav::PenStyle::Solid, Link->Canvas.PixelsPerInch / 90, kav::Rgb(128, 0, 0)};
  const Band band = BandOf(*Link);
  // Chooses between Gamma and PCL in the subtitles; TemplateOf and SwitchingMaskOf test the same
  // flag, so text and mask agree.
  const bool gamma = p.PacketData != 0;
  const int level = gamma ? static_cast<int>(m.Gamma) : static_cast<int>(p.Pcl);
  const int channel = static_cast<int>(p.Tch);
  auto text = [&](int id) { return kav::LoadString(ModuleHandle, id); };
  // Template and masks go on top of what the framework drew, with their own pen.
  auto withMaskPen = [&](auto draw) {
    // Skips just the overlay: with an unknown band the curve or bars are still shown.
    if (band == Band::None || Link->Canvas.ReportDC == nullptr) return;
    const kav::Pen old = Link->Canvas.ReportDC->SelectPen(maskPen);
    draw();
    Link->Canvas.ReportDC->SelectPen(old);
  };

  kav::Rect plot;
  if (part == 0) {
    // False and not true, because the spectrum graphs may still follow.
    if (arrays.burst == nullptr || m.PowerGraphExecuted == 0) return false;
    graphaxis x{-10.0, 157.0, 10.0, "%2.0f"};
    graphaxis y{-80.0, 10.0, 10.0, "%3.1f dB"};
    const std::string subtitle =
        kav::Format(text(gamma ? IDS_POWER_SUB_GAMMA : IDS_POWER_SUB_PCL).c_str(), level, channel, m.AvgPower.Value);
    // The call supplies the plot area that curve and template are placed in, so both depend on its
    // success. The template comes last and lies on top of the curve.
    if (Link->ShowGraphicGrid(plot, 21, &x, &y, text(IDS_POWER_GRAPH).c_str(), subtitle.c_str())) {
      Link->ShowGraphicCurve(plot, arrays.burst, kArrays[kBurstArray].elements, &y);
      withMaskPen([&] { DrawTemplate(*Link, plot, x, y, TemplateOf(p, m, band)); });
    }
    return false;
  }

  const bool modulation = part == 1;
  const double* array = modulation ? arrays.mod : arrays.sw;
  if (array == nullptr || (modulation ? m.SpecModExecuted : m.SpecSwExecuted) == 0) return part == 2;
  // Not passed to ShowBarGraphic; it only places the masks. Its range of −36 to 36 is the grid
  // index less 36, which keeps the masks in line with the bars.
  graphaxis x{-36.0, 36.0, 4.0, ""};
  // Modulation is relative to the carrier and ends at 10, while switching is absolute in dBm and
  // needs room up to 40. The lower end equals kNoMeasurement.
  graphaxis y{-90.0, modulation ? 10.0 : 40.0, 10.0, "%3.1f"};
  const kav::StringList labels = BarLabels();
  const std::string subtitle =
      modulation ? kav::Format(text(gamma ? IDS_POWER_SUB_GAMMA : IDS_POWER_SUB_PCL).c_str(), level, channel,
                               m.SpecRefPower)
                 : kav::Format(text(gamma ? IDS_SUB_GAMMA : IDS_SUB_PCL).c_str(), level, channel);
  const std::string title = text(modulation ? IDS_MODULATION_GRAPH : IDS_SWITCHING_GRAPH);
  if (Link->ShowBarGraphic(plot, 21, &y, array, kGridPoints, &labels, title.c_str(), subtitle.c_str())) {
    if (modulation) {
      withMaskPen([&] { DrawModulationMask(*Link, plot, x, y, m.SpecRefPower); });
    } else {
      double s[4];
      SwitchingMaskOf(p, m, band, s);
      withMaskPen([&] { DrawSwitchingMask(*Link, plot, x, y, s); });
    }
  }
  return part == 2;
}

}  // namespace edge
