// The stored blocks of "GSM Call AMR" (parameters 304 bytes, measurements 504 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gsmamr {

// Both sweeps record into arrays of this many readings.
constexpr uint32_t kReadings = 100;

struct AmrParams {
  uint8_t codecModeRequested;  // flag
  char description[255];
  double stepSize;       // dB
  double lowerTchLevel;  // dBm
  double upperTchLevel;  // dBm, where the sweep starts
  uint32_t downlinkCodecMode;
  uint32_t uplinkCodecMode;
  uint32_t downCount;    // run state: index of the current level of the downward sweep
  uint32_t upCount;      // run state: the same for the upward sweep
  int32_t trafficMode;   // run state: 0 full rate, 1 half rate, -1 not read yet
  uint8_t reserved[4];
};
static_assert(sizeof(AmrParams) == 304);
static_assert(offsetof(AmrParams, description) == 1);
static_assert(offsetof(AmrParams, stepSize) == 256);
static_assert(offsetof(AmrParams, lowerTchLevel) == 264);
static_assert(offsetof(AmrParams, upperTchLevel) == 272);
static_assert(offsetof(AmrParams, downlinkCodecMode) == 280);
static_assert(offsetof(AmrParams, uplinkCodecMode) == 284);
static_assert(offsetof(AmrParams, downCount) == 288);
static_assert(offsetof(AmrParams, upCount) == 292);
static_assert(offsetof(AmrParams, trafficMode) == 296);

struct AmrMeas {
  int32_t requestedMode[kReadings];
  uint8_t requestedModeState[kReadings];  // 0 not measured, 1 measured, 0xFF invalid
  uint8_t downDone;  // flag
  uint8_t upDone;    // flag
  uint8_t reserved[2];
};
static_assert(sizeof(AmrMeas) == 504);
static_assert(offsetof(AmrMeas, requestedModeState) == 400);
static_assert(offsetof(AmrMeas, downDone) == 500);
static_assert(offsetof(AmrMeas, upDone) == 501);

}  // namespace gsmamr
