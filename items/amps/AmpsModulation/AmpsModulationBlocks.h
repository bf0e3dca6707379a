// The stored blocks of "AMPS Modulation Test": parameters 160 bytes, six results of 16 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ampsmodulation {

struct ModulationParams {
  uint32_t VoiceChannel;
  uint8_t reserved1[4];
  double VoiceLevel;  // dBm
  uint32_t VoiceMac;
  int32_t IncludeSt;             // 0 without the ST test
  double FrequencyErrorUpper;    // kHz, either sign
  double PeakDeviationUpper;     // kHz, either sign
  double SatFrequencyErrorUpper;  // Hz, either sign
  double SatPeakDeviationLower;   // kHz
  double SatPeakDeviationUpper;   // kHz
  double StFrequencyErrorUpper;   // Hz, either sign
  double StPeakDeviationUpper;    // kHz, stored under the lower limit's key
  double StPeakDeviationLower;    // kHz, stored a second time under the SAT upper limit's key
  char Description[40];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t Connector;      // the tester's, taken at every run
  int32_t Scc;
  uint32_t StLeadTime;  // ms
  uint8_t reserved2[4];
};
static_assert(sizeof(ModulationParams) == 160);
static_assert(offsetof(ModulationParams, VoiceLevel) == 8);
static_assert(offsetof(ModulationParams, VoiceMac) == 16);
static_assert(offsetof(ModulationParams, IncludeSt) == 20);
static_assert(offsetof(ModulationParams, FrequencyErrorUpper) == 24);
static_assert(offsetof(ModulationParams, SatPeakDeviationLower) == 48);
static_assert(offsetof(ModulationParams, StPeakDeviationUpper) == 72);
static_assert(offsetof(ModulationParams, StPeakDeviationLower) == 80);
static_assert(offsetof(ModulationParams, Description) == 88);
static_assert(offsetof(ModulationParams, AttenuationIn) == 128);
static_assert(offsetof(ModulationParams, Connector) == 144);
static_assert(offsetof(ModulationParams, Scc) == 148);
static_assert(offsetof(ModulationParams, StLeadTime) == 152);

// Each result: the value, its verdict and its state byte, then padding.
struct ModulationMeas {
  double FrequencyError;  // kHz
  uint8_t FrequencyErrorPassed, FrequencyErrorExecuted, reserved1[6];
  double PeakDeviation;  // kHz
  uint8_t PeakDeviationPassed, PeakDeviationExecuted, reserved2[6];
  double SatFrequencyError;  // Hz
  uint8_t SatFrequencyErrorPassed, SatFrequencyErrorExecuted, reserved3[6];
  double SatPeakDeviation;  // kHz
  uint8_t SatPeakDeviationPassed, SatPeakDeviationExecuted, reserved4[6];
  double StFrequencyError;  // Hz
  uint8_t StFrequencyErrorPassed, StFrequencyErrorExecuted, reserved5[6];
  double StPeakDeviation;  // kHz
  uint8_t StPeakDeviationPassed, StPeakDeviationExecuted, reserved6[6];
};
static_assert(sizeof(ModulationMeas) == 96);
static_assert(offsetof(ModulationMeas, FrequencyErrorExecuted) == 9);
static_assert(offsetof(ModulationMeas, PeakDeviation) == 16);
static_assert(offsetof(ModulationMeas, SatFrequencyError) == 32);
static_assert(offsetof(ModulationMeas, SatPeakDeviation) == 48);
static_assert(offsetof(ModulationMeas, StFrequencyError) == 64);
static_assert(offsetof(ModulationMeas, StPeakDeviation) == 80);
static_assert(offsetof(ModulationMeas, StPeakDeviationExecuted) == 89);

}  // namespace ampsmodulation
