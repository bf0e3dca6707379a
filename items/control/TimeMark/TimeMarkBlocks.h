// The stored blocks of "Get Time Stamp" (parameters 84 bytes, its stamp 12 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace timemark {

// The lines a stamp reports, bits of TimeMarkParams::SelectedItems.
constexpr uint32_t kSinceStart = 0x1;
constexpr uint32_t kSinceLastStamp = 0x2;

struct TimeMarkParams {
  char Remark[80];
  uint32_t SelectedItems;  // kSinceStart | kSinceLastStamp
};
static_assert(sizeof(TimeMarkParams) == 84);
static_assert(offsetof(TimeMarkParams, SelectedItems) == 80);

struct TimeMarkResult {
  uint32_t ElapsedTime;        // ms since the run start
  uint32_t BlockTime;          // ms since the previous time stamp
  uint8_t BlockTimeAvailable;  // flag
  uint8_t StampExecuted;
  uint8_t reserved[2];
};
static_assert(sizeof(TimeMarkResult) == 12);
static_assert(offsetof(TimeMarkResult, BlockTime) == 4);
static_assert(offsetof(TimeMarkResult, BlockTimeAvailable) == 8);
static_assert(offsetof(TimeMarkResult, StampExecuted) == 9);

}  // namespace timemark
