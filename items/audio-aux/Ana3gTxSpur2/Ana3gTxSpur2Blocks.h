// The stored blocks of "WCDMA UE TX Spur. Emissions 2 (Lumx)" (parameters 296 bytes, measurements 464 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace ana3gtxspur2 {

constexpr int kBands = 4;
// At most this many readings above a limit are recorded per band.
constexpr int kRecorded = 6;

struct SpurParams {
  double DlFrequency;  // MHz, stored only
  double UlPower;      // dBm
  double PathLosses[kBands];        // dB
  double StartFrequencies[kBands];  // MHz
  double StopFrequencies[kBands];   // MHz
  double CurrentFrequency;          // MHz: the next marker reading
  double LastResults[kBands];       // stored only
  double Rbws[kBands];              // MHz
  double Limits[kBands];            // dBm: additional requirements
  double GeneralLimits[kBands];     // dBm: general requirements
  int32_t Count;                    // band being measured
  int32_t Readings;                 // marker readings in the current band
  int32_t Violations[kBands];       // readings recorded above a limit
  int32_t GeneralViolations[kBands];
  uint8_t Passed;
  uint8_t reserved289[7];
};
static_assert(sizeof(SpurParams) == 296);
static_assert(offsetof(SpurParams, PathLosses) == 16);
static_assert(offsetof(SpurParams, StartFrequencies) == 48);
static_assert(offsetof(SpurParams, StopFrequencies) == 80);
static_assert(offsetof(SpurParams, CurrentFrequency) == 112);
static_assert(offsetof(SpurParams, LastResults) == 120);
static_assert(offsetof(SpurParams, Rbws) == 152);
static_assert(offsetof(SpurParams, Limits) == 184);
static_assert(offsetof(SpurParams, GeneralLimits) == 216);
static_assert(offsetof(SpurParams, Count) == 248);
static_assert(offsetof(SpurParams, Readings) == 252);
static_assert(offsetof(SpurParams, Violations) == 256);
static_assert(offsetof(SpurParams, GeneralViolations) == 272);
static_assert(offsetof(SpurParams, Passed) == 288);

struct SpurMeas {
  uint8_t BandPassed[kBands];
  uint8_t reserved4[4];
  double Results[kBands][kRecorded];  // dBm of the recorded readings
  double MaximumResults[kBands];      // dBm
  double MaximumFrequencies[kBands];  // MHz
  double Frequencies[kBands][kRecorded];  // MHz of the recorded readings
  uint8_t Executed;  // 0 not performed, 1 done
  uint8_t reserved457[7];
};
static_assert(sizeof(SpurMeas) == 464);
static_assert(offsetof(SpurMeas, Results) == 8);
static_assert(offsetof(SpurMeas, MaximumResults) == 200);
static_assert(offsetof(SpurMeas, MaximumFrequencies) == 232);
static_assert(offsetof(SpurMeas, Frequencies) == 264);
static_assert(offsetof(SpurMeas, Executed) == 456);

}  // namespace ana3gtxspur2
