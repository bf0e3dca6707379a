// Arithmetic on the wrapping 32-bit millisecond tick count, for the items that time a run.
#pragma once
#include <cstdint>

namespace kav::control {

// Milliseconds from tick `from` to tick `to`; right also when the counter wrapped in between.
constexpr uint32_t TickSpan(uint32_t from, uint32_t to) { return to - from; }

// Whether tick `mid` lies strictly after `from` and strictly before `to`, measured from
// `from`, so that a wrap of the counter between them changes nothing.
constexpr bool TickStrictlyBetween(uint32_t from, uint32_t mid, uint32_t to) {
  return TickSpan(from, mid) > 0 && TickSpan(from, mid) < TickSpan(from, to);
}

}  // namespace kav::control
