// The stored blocks of "WCDMA UE TX Spur. Emissions 1 (Lumx)" (parameters 296 bytes, measurements 64 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace ana3gtxspur1 {

constexpr int kRanges = 6;

struct SpurParams {
  double DlFrequency;  // MHz
  double UlPower;      // dBm
  double PathLosses[kRanges];        // dB
  double StartFrequencies[kRanges];  // MHz
  double StopFrequencies[kRanges];   // MHz
  double Rbws[kRanges];              // MHz
  int32_t SweepPoints[kRanges];
  double Limits[kRanges];  // dBm
  uint8_t Passed;
  uint8_t reserved281[3];
  int32_t Count;  // range being measured
  int32_t DlChannel;
  int32_t Band;
};
static_assert(sizeof(SpurParams) == 296);
static_assert(offsetof(SpurParams, PathLosses) == 16);
static_assert(offsetof(SpurParams, StartFrequencies) == 64);
static_assert(offsetof(SpurParams, StopFrequencies) == 112);
static_assert(offsetof(SpurParams, Rbws) == 160);
static_assert(offsetof(SpurParams, SweepPoints) == 208);
static_assert(offsetof(SpurParams, Limits) == 232);
static_assert(offsetof(SpurParams, Passed) == 280);
static_assert(offsetof(SpurParams, Count) == 284);
static_assert(offsetof(SpurParams, DlChannel) == 288);
static_assert(offsetof(SpurParams, Band) == 292);

struct SpurMeas {
  uint8_t LimitsPassed[kRanges];
  uint8_t reserved6[2];
  double PeakValues[kRanges];  // dBm
  uint8_t Executed;  // 0 not performed, 1 done
  uint8_t reserved57[7];
};
static_assert(sizeof(SpurMeas) == 64);
static_assert(offsetof(SpurMeas, PeakValues) == 8);
static_assert(offsetof(SpurMeas, Executed) == 56);

}  // namespace ana3gtxspur1
