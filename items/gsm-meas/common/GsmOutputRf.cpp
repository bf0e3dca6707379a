// The spectrum graphs both GSM suites fill from the tester's arrays, and their bar labels.
#include "GsmOutputRf.h"

#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/TestItems.h"

namespace kav::gsmmeas {

// Builds the spectrum graphs from the tester's answer parts and settles how a missing reading is
// judged and shown. SpectrumLevel turns such a part into the no-number value, which
// SpectrumPointState later shows as invalid. The functions keep no state; only JudgeSpectrumMatch
// changes the link, through its counts.
std::vector<double> SpectrumTrace(const StringList& parts, size_t first, const int* points, size_t count,
                                  double carrier) {
  std::vector<double> trace(kSpectrumPoints, kNoLevel);
  // Set before the loop, so a part mapped to point 36, as in the switching array, replaces it.
  trace[kCarrierPoint] = carrier;
  for (size_t i = 0; i < count; ++i) {
    // A skipped part still uses up its index: in the modulation array part 11 fills nothing and
    // part 12 goes to point 38.
    if (points[i] < 0) continue;
    trace[static_cast<size_t>(points[i])] = SpectrumLevel(parts, first + i);
  }
  return trace;
}

void JudgeSpectrumMatch(SubModuleLink& link, const StringList& parts, size_t reference, size_t match,
                        uint8_t& passed, uint8_t& executed) {
  if (PartIsNan(parts, reference)) {
    executed = kExecutedInvalid;
    ++link.NanCount;
    return;
  }
  RecordJudgement(link, PartAt(parts, match) == "MATC", ReadPart(parts, reference).has_value(), passed, executed);
}

double SpectrumReferencePower(const StringList& parts, size_t reference) {
  return ReadPart(parts, reference).value_or(kNoNumber);
}

double SpectrumLevel(const StringList& parts, size_t k) { return ReadPart(parts, k).value_or(kNoNumber); }

uint8_t SpectrumPointState(double level, uint8_t state) {
  // State 0 passes unchanged even without a number; only a line that has a result turns invalid.
  return state != 0 && IsNoNumber(level) ? kExecutedInvalid : state;
}

std::string SpectrumSubtitle(const std::string& format, int pcl, int channel, double reference) {
  return ReportText(format.c_str(), pcl, channel, reference);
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
