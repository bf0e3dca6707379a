// Monotonic clocks standing in for the tick count and the performance counter.
#pragma once
#include <cstdint>
#include "kav/Export.h"

namespace kav {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the original's tick count.
KAV_API uint32_t GetTickCount();
// Nanoseconds of a monotonic clock; stands in for the high-resolution counter.
KAV_API uint64_t QueryPerformanceCounter();

}  // namespace kav
