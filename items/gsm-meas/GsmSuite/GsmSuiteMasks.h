// The limit lines "GSM Call Testset" draws over its graphs: the power/time template, the modulation mask and the switching limits.
#pragma once
#include <algorithm>
#include <cstdint>

#include "../common/GsmOutputRf.h"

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

// The modulation spectrum's mask is the family's.
using kav::gsmmeas::ModulationMask;
using kav::gsmmeas::ModulationMaskOf;

// The switching spectrum's limits are the family's.
using kav::gsmmeas::SwitchingLimits;
using kav::gsmmeas::SwitchingLimitsOf;

}  // namespace gsmsuite
