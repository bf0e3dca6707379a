// Monotonic clocks in place of the tick count and the high-resolution counter.
#include "kav/Tick.h"

#include <atomic>
#include <ctime>

namespace kav {

namespace {
std::atomic<TickSource> g_tickSource{nullptr};
}

void SetTickSource(TickSource source) { g_tickSource.store(source); }

uint32_t GetTickCount() {
  if (TickSource source = g_tickSource.load()) return source();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Unsigned arithmetic wraps at 2^32 like the original counter; callers compare differences.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

uint64_t QueryPerformanceCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace kav
