// Demo values of SubModuleLink: invented measurements between two bounds for DemoResult.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kav/Random.h"
#include "kav/SubModuleLink.h"
#include "kav/Tick.h"

namespace {

// r × span / 32767 with truncation, exact for any 64-bit span: the product itself
// would overflow for wide spans, so the span is split into quotient and remainder.
uint64_t ScaledSpan(uint64_t span, uint64_t r) {
  constexpr uint64_t kMax = static_cast<uint64_t>(kav::kRand15Max);
  return (span / kMax) * r + ((span % kMax) * r) / kMax;
}

// The seeding never happens in practice (the program creates the link seeded), so
// the generator runs from its initial state as it always did.
int NextRandom(SubModuleLink& link) {
  const uint64_t counter = kav::QueryPerformanceCounter();
  if (!link.RandomSeeded) {
    kav::SRand15(static_cast<uint32_t>(counter));
    link.RandomSeeded = true;
  }
  return kav::Rand15();
}

}  // namespace

double SubModuleLink::Randomize(double a, double b) {
  const double r = NextRandom(*this);
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const double result = lo + r * std::fabs(b - a) / static_cast<double>(kav::kRand15Max);
  // Rounding of lo + span may land one step beyond the upper bound.
  return std::clamp(result, lo, hi);
}

int SubModuleLink::Randomize(int a, int b) {
  const auto r = static_cast<uint64_t>(NextRandom(*this));
  const int lo = a < b ? a : b;
  const int hi = a < b ? b : a;
  // The difference of two ints always fits in 32 unsigned bits; the sum wraps back
  // into range because the offset never exceeds the difference.
  const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
  const auto offset = static_cast<uint32_t>(ScaledSpan(span, r));
  return static_cast<int>(static_cast<uint32_t>(lo) + offset);
}

unsigned long SubModuleLink::Randomize(unsigned long a, unsigned long b) {
  const auto r = static_cast<uint64_t>(NextRandom(*this));
  const unsigned long lo = a < b ? a : b;
  const unsigned long hi = a < b ? b : a;
  return lo + static_cast<unsigned long>(ScaledSpan(hi - lo, r));
}
