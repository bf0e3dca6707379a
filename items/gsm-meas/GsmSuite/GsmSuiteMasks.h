// The limit lines "GSM Call Testset" draws over its graphs: the power/time template, the modulation mask and the switching limits.
#pragma once
#include <algorithm>
#include <cstdint>

namespace gsmsuite {

// The power/time template's levels (dB relative to the average burst power) of a low band (GSM400/850/900) or a
// high one (GSM1800/1900), for power level number n (the PCL, or 2 − Gamma on a packet data call).
struct TemplateLevels {
  double a, b, c, d;
};
inline TemplateLevels TemplateOf(bool highBand, bool powerMeasured, double power, int n) {
  TemplateLevels t{};
  // Without a measured power A and B rest on their floors and C on −30 dB.
  t.a = highBand ? -48.0 : -59.0;
  t.b = t.a;
  t.c = -30.0;
  if (powerMeasured) {
    t.a = highBand ? std::max(-48.0 - power, -48.0) : std::max(-36.0 - power, -59.0);
    t.b = highBand ? std::max(-48.0 - power, -48.0) : std::max(-54.0 - power, -59.0);
    t.c = highBand ? std::max(-20.0 - power, -30.0) : std::max(-17.0 - power, -30.0);
  }
  const int top = highBand ? 11 : 16;
  t.d = n < top ? -6.0 : n == top ? -4.0 : n == top + 1 ? -2.0 : -1.0;
  return t;
}

// The modulation spectrum's mask levels (dB) for a reference power R (dBm), from the carrier outwards.
struct ModulationMask {
  double a, b, c, d, e;
};
inline ModulationMask ModulationMaskOf(double r) {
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

}  // namespace gsmsuite
