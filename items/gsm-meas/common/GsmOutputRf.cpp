// The spectrum graphs both GSM suites fill from the tester's arrays, and their bar labels.
#include "GsmOutputRf.h"

#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace kav::gsmmeas {

std::vector<double> SpectrumTrace(const StringList& parts, size_t first, const int* points, size_t count,
                                  double carrier) {
  std::vector<double> trace(kSpectrumPoints, kNoLevel);
  trace[kCarrierPoint] = carrier;
  for (size_t i = 0; i < count; ++i) {
    if (points[i] < 0) continue;
    trace[static_cast<size_t>(points[i])] = ReadPart(parts, first + i).value_or(kNoLevel);
  }
  return trace;
}

StringList SpectrumBarLabels() {
  StringList labels;
  constexpr int carrier = static_cast<int>(kCarrierPoint);
  for (int i = 0; i < static_cast<int>(kSpectrumPoints); ++i) {
    if (i % 4 != 0) labels.push_back("");
    else if (i == carrier) labels.push_back("0");
    else labels.push_back(Format("%.1f", (i - carrier) * 0.05));
  }
  return labels;
}

}  // namespace kav::gsmmeas
