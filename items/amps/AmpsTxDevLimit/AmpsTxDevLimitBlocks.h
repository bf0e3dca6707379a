// The stored blocks of "AMPS TX Modulation Limiting Test": parameters 200 bytes, thirteen results of 16 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ToneResponse.h"

namespace ampstxdevlimit {

using kav::amps::ToneResult;

// "Selected Tests"
constexpr uint32_t kAfVoltage = 0x01, kFrequencyError = 0x02, kRfPower = 0x04, kFrequencyRange = 0x08;
constexpr uint32_t kAllTests = 0x0F;

// The tones of the limiting deviations: 1004 Hz first, then the frequency range.
constexpr int kTones = 8;
constexpr double kToneFrequencies[kTones] = {1004.0, 300.0, 800.0, 1300.0, 1800.0, 2300.0, 2800.0, 3000.0};

struct DevLimitParams {
  uint32_t VoiceChannel;
  uint8_t reserved1[4];
  double VoiceLevel;  // dBm
  uint32_t VoiceMac;
  char Description[40];
  uint8_t reserved2[4];
  double StartAfLevel;     // mV
  double TargetDeviation;  // kHz
  double TargetTolerance;  // kHz
  int32_t BandPass;
  int32_t Weighting;
  double AfVoltageLower;       // mV
  double AfVoltageUpper;       // mV
  double PeakDeviationUpper;   // kHz, every limiting deviation
  double FrequencyErrorUpper;  // kHz, either sign
  double RfPowerLower;         // dBm
  double RfPowerUpper;         // dBm
  double AttenuationIn;        // dB
  double AttenuationOut;       // dB
  uint32_t SelectedTests;
  uint8_t SetManualAfLevel;  // kept, never used
  uint8_t reserved3[3];
  int32_t Connector;  // the tester's, taken at every run
  int32_t Scc;
  double LimitingFactor;      // dB over the reference
  double ReferenceVoltage;    // V, the search's level of the run
  double RealLimitingFactor;  // dB, the gain the run applied
};
static_assert(sizeof(DevLimitParams) == 200);
static_assert(offsetof(DevLimitParams, VoiceMac) == 16);
static_assert(offsetof(DevLimitParams, Description) == 20);
static_assert(offsetof(DevLimitParams, StartAfLevel) == 64);
static_assert(offsetof(DevLimitParams, BandPass) == 88);
static_assert(offsetof(DevLimitParams, AfVoltageLower) == 96);
static_assert(offsetof(DevLimitParams, PeakDeviationUpper) == 112);
static_assert(offsetof(DevLimitParams, RfPowerUpper) == 136);
static_assert(offsetof(DevLimitParams, AttenuationIn) == 144);
static_assert(offsetof(DevLimitParams, SelectedTests) == 160);
static_assert(offsetof(DevLimitParams, SetManualAfLevel) == 164);
static_assert(offsetof(DevLimitParams, Connector) == 168);
static_assert(offsetof(DevLimitParams, Scc) == 172);
static_assert(offsetof(DevLimitParams, LimitingFactor) == 176);
static_assert(offsetof(DevLimitParams, ReferenceVoltage) == 184);
static_assert(offsetof(DevLimitParams, RealLimitingFactor) == 192);

struct DevLimitMeas {
  double Voltage;  // mV
  uint8_t VoltagePassed, VoltageExecuted, reserved1[6];
  double FrequencyError;  // kHz
  uint8_t FrequencyErrorPassed, FrequencyErrorExecuted, reserved2[6];
  ToneResult Deviations[kTones];  // kHz, in the order of kToneFrequencies
  double SearchPeakDeviation;     // kHz
  uint8_t SearchPeakDeviationExecuted, reserved3[7];
  double AfSearchVoltage;  // V
  uint8_t AfSearchVoltageExecuted, reserved4[7];
  double RfPower;  // dBm
  uint8_t RfPowerPassed, RfPowerExecuted, reserved5[6];
};
static_assert(sizeof(DevLimitMeas) == 208);
static_assert(offsetof(DevLimitMeas, FrequencyError) == 16);
static_assert(offsetof(DevLimitMeas, Deviations) == 32);
static_assert(offsetof(DevLimitMeas, SearchPeakDeviation) == 160);
static_assert(offsetof(DevLimitMeas, SearchPeakDeviationExecuted) == 168);
static_assert(offsetof(DevLimitMeas, AfSearchVoltageExecuted) == 184);
static_assert(offsetof(DevLimitMeas, RfPower) == 192);
static_assert(offsetof(DevLimitMeas, RfPowerExecuted) == 201);

}  // namespace ampstxdevlimit
