// The stored blocks of "Audio Test (Secondary Channel)" (parameters 200 bytes, measurements 80 bytes) and the bits of its selection.
#pragma once
#include <cstddef>
#include <cstdint>

namespace audiocheck2 {

// "Selected Tests".
constexpr uint32_t kAcPeak = 0x1;
constexpr uint32_t kAcRms = 0x2;
constexpr uint32_t kDc = 0x4;
constexpr uint32_t kDistortion = 0x8;
constexpr uint32_t kFrequencyCount = 0x10;
constexpr uint32_t kAllTests = 0x1F;

struct Check2Params {
  double GeneratorLevel;      // V RMS
  double GeneratorFrequency;  // Hz
  uint8_t GeneratorActive;
  uint8_t reserved17[3];
  int32_t Coupling;  // 0 AC, 1 DC
  uint8_t LeaveGenerator;
  uint8_t VariableFilterActive;
  uint8_t reserved26[6];
  double FilterCenter;     // Hz
  double FilterBandwidth;  // Hz
  int32_t WeightingMode;   // 0 off, 1 CCITT, 2 C-message
  int32_t FixedFilterMode;  // band-pass index 0 to 17
  uint8_t Autoranging;      // set: the fixed range of ManualLevel
  uint8_t reserved57[7];
  double ManualLevel;        // V
  double AnalyzerFrequency;  // Hz, of the distortion meter
  char Description[40];
  double AcPeakUpper, AcPeakLower;  // V
  double AcRmsUpper, AcRmsLower;    // V
  double DcUpper, DcLower;          // V
  double DistortionUpper;           // percent
  double FrequencyLower, FrequencyUpper;  // Hz
  uint32_t SelectedTests;
  uint8_t reserved196[4];
};
static_assert(sizeof(Check2Params) == 200);
static_assert(offsetof(Check2Params, GeneratorActive) == 16);
static_assert(offsetof(Check2Params, Coupling) == 20);
static_assert(offsetof(Check2Params, LeaveGenerator) == 24);
static_assert(offsetof(Check2Params, VariableFilterActive) == 25);
static_assert(offsetof(Check2Params, FilterCenter) == 32);
static_assert(offsetof(Check2Params, FilterBandwidth) == 40);
static_assert(offsetof(Check2Params, WeightingMode) == 48);
static_assert(offsetof(Check2Params, FixedFilterMode) == 52);
static_assert(offsetof(Check2Params, Autoranging) == 56);
static_assert(offsetof(Check2Params, ManualLevel) == 64);
static_assert(offsetof(Check2Params, AnalyzerFrequency) == 72);
static_assert(offsetof(Check2Params, Description) == 80);
static_assert(offsetof(Check2Params, AcPeakUpper) == 120);
static_assert(offsetof(Check2Params, DcLower) == 160);
static_assert(offsetof(Check2Params, DistortionUpper) == 168);
static_assert(offsetof(Check2Params, FrequencyLower) == 176);
static_assert(offsetof(Check2Params, FrequencyUpper) == 184);
static_assert(offsetof(Check2Params, SelectedTests) == 192);

// One judged value: the value, its Passed byte and its Executed byte (0 not performed, 1 measured).
struct Result {
  double Value;
  uint8_t Passed;
  uint8_t Executed;
  uint8_t reserved[6];
};
static_assert(sizeof(Result) == 16);

struct Check2Meas {
  Result AcPeak;      // V
  Result AcRms;       // V
  Result Dc;          // V
  Result Distortion;  // percent
  double FrequencyCount;  // Hz
  uint8_t FrequencyPassed;
  uint8_t FrequencyExecuted;
  uint8_t reserved74[6];
};
static_assert(sizeof(Check2Meas) == 80);
static_assert(offsetof(Check2Meas, AcRms) == 16);
static_assert(offsetof(Check2Meas, Dc) == 32);
static_assert(offsetof(Check2Meas, Distortion) == 48);
static_assert(offsetof(Check2Meas, FrequencyCount) == 64);
static_assert(offsetof(Check2Meas, FrequencyPassed) == 72);
static_assert(offsetof(Check2Meas, FrequencyExecuted) == 73);

}  // namespace audiocheck2
