// The stored blocks of "Bluetooth Call Release" (parameters 24 bytes, measurements 16 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace bthangup {

struct HangupParams {
  uint8_t FreeResources;  // flag
  uint8_t pad[7];
  double MaximumTime;     // s
  double StartTime;       // run state: tick count when the detach was sent
};
static_assert(sizeof(HangupParams) == 24);
static_assert(offsetof(HangupParams, MaximumTime) == 8);
static_assert(offsetof(HangupParams, StartTime) == 16);

struct HangupMeas {
  uint8_t ReleasePassed;    // flag
  uint8_t ReleaseExecuted;  // state byte of the report line, a bool in the files
  uint8_t pad[6];
  double ReleaseTime;       // stored and loaded only
};
static_assert(sizeof(HangupMeas) == 16);
static_assert(offsetof(HangupMeas, ReleaseExecuted) == 1);
static_assert(offsetof(HangupMeas, ReleaseTime) == 8);

}  // namespace bthangup
