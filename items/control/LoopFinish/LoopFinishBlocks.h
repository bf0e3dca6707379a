// The stored blocks of "Loop End" (parameters 8 bytes, its counter 8 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace loopfinish {

struct LoopFinishParams {
  uint8_t ForeverFlag;  // flag
  uint8_t reserved[3];
  uint32_t Count;
};
static_assert(sizeof(LoopFinishParams) == 8);
static_assert(offsetof(LoopFinishParams, Count) == 4);

struct LoopFinishCounter {
  uint8_t CounterValid;  // flag
  uint8_t reserved[3];
  uint32_t Counter;
};
static_assert(sizeof(LoopFinishCounter) == 8);
static_assert(offsetof(LoopFinishCounter, Counter) == 4);

}  // namespace loopfinish
