// The stored blocks of "WCDMA Call Release" (parameters 12 bytes) and "HSDPA Call Release" (8 bytes); both measure into 8 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kav::wcdma {

struct WcdmaReleaseParams {
  uint8_t FreeResources;  // flag
  uint8_t gap[3];
  int32_t ReleaseType;   // 0 the operator hangs up on the phone, 1 the tester releases
  uint32_t MaximumTime;  // s
};
static_assert(sizeof(WcdmaReleaseParams) == 12);
static_assert(offsetof(WcdmaReleaseParams, ReleaseType) == 4);
static_assert(offsetof(WcdmaReleaseParams, MaximumTime) == 8);

// The packet connection is always released by the tester: no release type.
struct HsdpaReleaseParams {
  uint8_t FreeResources;  // flag
  uint8_t gap[3];
  uint32_t MaximumTime;  // s
};
static_assert(sizeof(HsdpaReleaseParams) == 8);
static_assert(offsetof(HsdpaReleaseParams, MaximumTime) == 4);

struct ReleaseMeas {
  uint8_t ReleasePassed;    // verdict byte
  uint8_t ReleaseExecuted;  // state byte: 0 not performed, 1 measured
  uint8_t gap[2];
  uint32_t ReleaseStartTick;  // tick count when the wait for the release began
};
static_assert(sizeof(ReleaseMeas) == 8);
static_assert(offsetof(ReleaseMeas, ReleaseExecuted) == 1);
static_assert(offsetof(ReleaseMeas, ReleaseStartTick) == 4);

// The longest wait the dialog takes: its milliseconds must fit the 32-bit tick difference the
// wait is measured with, or the wait could never end.
constexpr uint32_t kMaxReleaseSeconds = 4294967;

}  // namespace kav::wcdma
