// The stored blocks of "CDMA 2000 TX Spurious Emissions" (parameters 184 bytes, measurements 40 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2kspurlimits {

struct SpurLimitsParams {
  int32_t SweepPoints;  // run field: from the analyzer's identity
  uint8_t LeaveLoop;    // run field: the last window has been queued
  uint8_t reserved5[3];
  int32_t RfChannel;
  int32_t BandClass;
  double UePower;
  double UeTxFrequency;
  double StartFrequency;  // MHz
  double StopFrequency;   // MHz
  double MaximumSpan;     // run field: width of one window (MHz)
  double TempStartFrequency;  // run field: the current window (MHz)
  double TempStopFrequency;
  int32_t RbwIndex;
  uint8_t reserved76[4];
  double Rbw;  // run field: MHz, from RbwIndex
  double SpuriousLimit;  // dBm
  double LumxPathloss;   // dB
  char AuxDeviceName[40];
  char Description[40];
};
static_assert(sizeof(SpurLimitsParams) == 184);
static_assert(offsetof(SpurLimitsParams, LeaveLoop) == 4);
static_assert(offsetof(SpurLimitsParams, RfChannel) == 8);
static_assert(offsetof(SpurLimitsParams, UePower) == 16);
static_assert(offsetof(SpurLimitsParams, StartFrequency) == 32);
static_assert(offsetof(SpurLimitsParams, TempStopFrequency) == 64);
static_assert(offsetof(SpurLimitsParams, RbwIndex) == 72);
static_assert(offsetof(SpurLimitsParams, Rbw) == 80);
static_assert(offsetof(SpurLimitsParams, SpuriousLimit) == 88);
static_assert(offsetof(SpurLimitsParams, AuxDeviceName) == 104);
static_assert(offsetof(SpurLimitsParams, Description) == 144);

struct SpurLimitsMeas {
  double MaxSpurious;            // dBm, over all windows
  double TempSpurious;           // dBm, the latest window
  double MaxSpuriousFrequency;   // MHz
  double TempSpuriousFrequency;  // MHz
  uint8_t SpuriousExecuted;
  uint8_t SpuriousPassed;
  uint8_t reserved34[6];
};
static_assert(sizeof(SpurLimitsMeas) == 40);
static_assert(offsetof(SpurLimitsMeas, SpuriousExecuted) == 32);
static_assert(offsetof(SpurLimitsMeas, SpuriousPassed) == 33);

}  // namespace c2kspurlimits
