// The output RF spectrum as both GSM suites read and show it: answer parts to graph points, the report's offset lines, the bar labels, the modulation mask and the switching limits.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GsmOutputRf.ids.h"
#include "kav/ItemSteps.h"
#include "kav/SubModuleLink.h"

namespace kav::gsmmeas {

// A spectrum graph: 73 points, point i at −1.8 MHz + i × 50 kHz from the carrier (point 36).
constexpr size_t kSpectrumPoints = 73;
constexpr size_t kCarrierPoint = 36;
// The level of a point no part of the tester's array fills: the graph's floor. A point whose part holds no
// reading keeps the kit's no-number value instead, so a real −90 stays a measured level.
constexpr double kNoLevel = -90.0;

// Which answer part fills which point (-1: the part, the carrier of the modulation array, fills none).
constexpr int kModulationPoints[23] = {0, 4, 8, 12, 16, 20, 24, 28, 31, 32, 34, -1,
                                       38, 40, 41, 44, 48, 52, 56, 60, 64, 68, 72};
constexpr int kSwitchingPoints[9] = {0, 12, 24, 28, 36, 44, 48, 60, 72};

// A graph from `count` parts starting at `first`: points the tester gave no level for ("NAN", a text, an infinity,
// a code) hold no number, points without a part stay at −90; the carrier point holds `carrier` unless a part
// fills it. The caller has counted the parts.
std::vector<double> SpectrumTrace(const StringList& parts, size_t first, const int* points, size_t count, double carrier);

// Bits of the offset words ("Spectrum Modulation Offsets", "Spectrum Switching Offsets"): bit n is the n-th of
// 100, 200, 250, 400, 600, 800, 1000, 1200, 1400, 1600, 1800 kHz; switching knows only 400, 600, 1200 and 1800.
constexpr uint32_t kModulationOffsetMask = 0x7FF;
constexpr uint32_t kSwitchingOffsetMask = 0x8 | 0x10 | 0x80 | 0x400;
// The switching offsets in the order of the tester's switches MPO1 to MPO4.
constexpr uint32_t kSwitchingOffsetBits[] = {0x8, 0x10, 0x80, 0x400};

// One offset line of the report: the offset's bit, its label and the graph point it shows.
struct OffsetLine {
  uint32_t bit;
  int labelId;
  int point;
};
// The modulation lines below the carrier from −1.8 MHz inwards, then (after the reference line) those above it.
inline constexpr OffsetLine kModulationBelow[] = {
    {0x400, IDS_AT_M1800, 0}, {0x200, IDS_AT_M1600, 4}, {0x100, IDS_AT_M1400, 8}, {0x80, IDS_AT_M1200, 12},
    {0x40, IDS_AT_M1000, 16}, {0x20, IDS_AT_M800, 20},  {0x10, IDS_AT_M600, 24},  {0x8, IDS_AT_M400, 28},
    {0x4, IDS_AT_M250, 31},   {0x2, IDS_AT_M200, 32},   {0x1, IDS_AT_M100, 34},
};
inline constexpr OffsetLine kModulationAbove[] = {
    {0x1, IDS_AT_P100, 38},    {0x2, IDS_AT_P200, 40},    {0x4, IDS_AT_P250, 41},   {0x8, IDS_AT_P400, 44},
    {0x10, IDS_AT_P600, 48},   {0x20, IDS_AT_P800, 52},   {0x40, IDS_AT_P1000, 56}, {0x80, IDS_AT_P1200, 60},
    {0x100, IDS_AT_P1400, 64}, {0x200, IDS_AT_P1600, 68}, {0x400, IDS_AT_P1800, 72},
};
inline constexpr OffsetLine kSwitchingLines[] = {
    {0x400, IDS_AT_M1800, 0}, {0x80, IDS_AT_M1200, 12}, {0x10, IDS_AT_M600, 24}, {0x8, IDS_AT_M400, 28},
    {0x8, IDS_AT_P400, 44},   {0x10, IDS_AT_P600, 48},  {0x80, IDS_AT_P1200, 60}, {0x400, IDS_AT_P1800, 72},
};

// The spectrum summary's verdict from its match part, with the reference part's reading: the exact "NAN" there
// makes the verdict invalid whatever the match word; any other reference without a reading ("ERR", an empty
// part, an infinity, a code) fails a word that fails and makes a "MATC" invalid, as that pass would rest on a
// power the tester never gave.
void JudgeSpectrumMatch(SubModuleLink& link, const StringList& parts, size_t reference, size_t match,
                        uint8_t& passed, uint8_t& executed);
// The reference power the summary stores: its reading, or no number for a part without one.
double SpectrumReferencePower(const StringList& parts, size_t reference);
// A point's level (of the graph or a variable point): its reading, or no number for a part without one.
double SpectrumLevel(const StringList& parts, size_t k);
// The state of a report line that shows a graph point, a variable point or the reference power: a value without
// a number is no measurement, so such a line shows as invalid, never green; otherwise the state of the result.
uint8_t SpectrumPointState(double level, uint8_t state);
// The spectrum graphs' subtitle: PCL, channel and the reference power, which shows as the word for a value
// without a number where the tester gave none.
std::string SpectrumSubtitle(const std::string& format, int pcl, int channel, double reference);

// The 73 bar labels: the offset in MHz under every fourth bar.
StringList SpectrumBarLabels();

// The modulation spectrum's mask levels (dB) for a reference power R (dBm), from the carrier outwards:
// ±100 kHz, ±200 kHz, ±250 kHz, ±400 kHz, and ±600 kHz to ±1.8 MHz.
struct ModulationMask {
  double a, b, c, d, e;
};
inline ModulationMask ModulationMaskOf(double r) {
  // A reference without a number draws the mask of 0 dBm, as the block's 0 did before it kept none.
  if (IsNoNumber(r)) r = 0.0;
  return {std::max(0.5, -36 - r), std::max(-30.0, -36 - r), std::max(-33.0, -36 - r), std::max(-60.0, -36 - r),
          std::max(-60.0, -51 - r)};
}

// The switching spectrum's absolute limits (dBm) at 400, 600, 1200 and 1800 kHz, by "Network" (0 to 4) and PCL.
struct SwitchingLimits {
  double at400, at600, at1200, at1800;
};
inline SwitchingLimits SwitchingLimitsOf(int32_t network, uint32_t pcl) {
  if (network <= 2) {
    static constexpr SwitchingLimits kLow[] = {
        {-13, -21, -21, -24}, {-13, -21, -21, -24}, {-13, -21, -21, -24}, {-15, -21, -21, -24},
        {-17, -21, -21, -24}, {-19, -21, -21, -24}, {-21, -23, -23, -26}, {-23, -25, -25, -28},
        {-23, -26, -27, -30}, {-23, -26, -29, -32}, {-23, -26, -31, -34}};
    return pcl <= 10 ? kLow[pcl] : SwitchingLimits{-23, -26, -32, -36};
  }
  static constexpr SwitchingLimits kHigh[] = {
      {-22, -24, -24, -27}, {-23, -25, -26, -29}, {-23, -26, -28, -31}, {-23, -26, -30, -33}, {-23, -26, -31, -35}};
  if (pcl <= 4) return kHigh[pcl];
  if (network == 3 && pcl == 29) return {-16, -21, -21, -24};
  if (network == 3 && pcl == 30) return {-18, -21, -21, -24};
  if (pcl == 31) return {-20, -22, -22, -25};
  if (network == 4 && pcl == 30) return {-19, -22, -22, -25};
  return {-23, -26, -32, -36};
}

}  // namespace kav::gsmmeas
