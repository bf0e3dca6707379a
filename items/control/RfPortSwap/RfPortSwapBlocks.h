// The stored blocks of "Toggle RF Port" (parameters 4 bytes, measurements 8 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace rfportswap {

// Which items a run switches.
enum : int32_t { ScopePrevious = 0, ScopeFromHere = 1, ScopeAll = 2 };

struct RfPortSwapParams {
  int32_t ToggleScope;
};
static_assert(sizeof(RfPortSwapParams) == 4);

struct RfPortSwapMeas {
  int32_t NewConnector;  // 0 RF1, 1 RF2
  uint8_t ToggleDone;    // a number in the files
  uint8_t reserved[3];
};
static_assert(sizeof(RfPortSwapMeas) == 8);
static_assert(offsetof(RfPortSwapMeas, ToggleDone) == 4);

}  // namespace rfportswap
