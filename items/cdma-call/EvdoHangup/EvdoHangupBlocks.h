// The stored blocks of "1xEVDO Call Release" (parameters 12 bytes, measurements 2 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace evdohangup {

struct HangupParams {
  uint8_t FreeResources;  // flag: signalling off after the release
  uint8_t reserved[3];
  uint32_t MaximumTime;       // s
  uint32_t ReleaseStartTime;  // tick count when the release was ordered (stored with the block)
};
static_assert(sizeof(HangupParams) == 12);
static_assert(offsetof(HangupParams, MaximumTime) == 4);
static_assert(offsetof(HangupParams, ReleaseStartTime) == 8);

struct HangupMeas {
  uint8_t ReleasePassed;    // flag
  uint8_t ReleaseExecuted;  // the state byte of the report line, a bool in the files
};
static_assert(sizeof(HangupMeas) == 2);
static_assert(offsetof(HangupMeas, ReleaseExecuted) == 1);

}  // namespace evdohangup
