// Monotonic clocks standing in for the tick count and the performance counter.
#pragma once
#include <cstdint>
#include "kav/Export.h"

namespace kav {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the original's tick count.
KAV_API uint32_t GetTickCount();
// Nanoseconds of a monotonic clock; stands in for the high-resolution counter.
KAV_API uint64_t QueryPerformanceCounter();

// Tests stand a clock of their own in for GetTickCount (null restores the real one), so
// that waits at their limit and across the wrap of the counter can be run without waiting.
using TickSource = uint32_t (*)();
KAV_API void SetTickSource(TickSource source);

}  // namespace kav
