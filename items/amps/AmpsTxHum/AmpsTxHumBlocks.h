// The stored blocks of "AMPS TX Hum & Noise Test": parameters 232 bytes, eight results of 16 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ampstxhum {

// "Selected Tests"
constexpr uint32_t kAfVoltage = 0x01, kPeakDeviation = 0x02, kHumNoise = 0x04, kFrequencyError = 0x08,
                   kSatTests = 0x10, kRfPower = 0x20;
constexpr uint32_t kAllTests = 0x3F;

struct TxHumParams {
  uint32_t VoiceChannel;
  uint8_t reserved1[4];
  double VoiceLevel;  // dBm
  uint32_t VoiceMac;
  char Description[40];
  uint8_t reserved2[4];
  double ManualAfLevel;    // mV
  double StartAfLevel;     // mV
  double TargetDeviation;  // kHz
  double TargetTolerance;  // kHz
  int32_t BandPass;
  int32_t Weighting;
  double AfVoltageLower;         // mV
  double AfVoltageUpper;         // mV
  double PeakDeviationLower;     // in the tester's unit of the deviation read
  double PeakDeviationUpper;
  double HumNoiseLower;          // dB
  double FrequencyErrorUpper;    // kHz, either sign
  double SatFrequencyErrorUpper;  // Hz, either sign
  double SatPeakDeviationLower;   // kHz
  double SatPeakDeviationUpper;   // kHz
  double RfPowerLower;            // dBm
  double RfPowerUpper;            // dBm
  double AttenuationIn;           // dB
  double AttenuationOut;          // dB
  uint32_t SelectedTests;
  uint8_t SetManualAfLevel;
  uint8_t reserved3[3];
  int32_t Connector;      // the tester's, taken at every run
  uint32_t Optimization;  // the run's schedule, 0 to 9
  int32_t Scc;
  uint8_t reserved4[4];
};
static_assert(sizeof(TxHumParams) == 232);
static_assert(offsetof(TxHumParams, VoiceLevel) == 8);
static_assert(offsetof(TxHumParams, VoiceMac) == 16);
static_assert(offsetof(TxHumParams, Description) == 20);
static_assert(offsetof(TxHumParams, ManualAfLevel) == 64);
static_assert(offsetof(TxHumParams, BandPass) == 96);
static_assert(offsetof(TxHumParams, Weighting) == 100);
static_assert(offsetof(TxHumParams, AfVoltageLower) == 104);
static_assert(offsetof(TxHumParams, PeakDeviationLower) == 120);
static_assert(offsetof(TxHumParams, HumNoiseLower) == 136);
static_assert(offsetof(TxHumParams, FrequencyErrorUpper) == 144);
static_assert(offsetof(TxHumParams, SatPeakDeviationUpper) == 168);
static_assert(offsetof(TxHumParams, RfPowerUpper) == 184);
static_assert(offsetof(TxHumParams, AttenuationIn) == 192);
static_assert(offsetof(TxHumParams, SelectedTests) == 208);
static_assert(offsetof(TxHumParams, SetManualAfLevel) == 212);
static_assert(offsetof(TxHumParams, Connector) == 216);
static_assert(offsetof(TxHumParams, Optimization) == 220);
static_assert(offsetof(TxHumParams, Scc) == 224);

// Each result: the value, its verdict and its state byte, then padding; the search deviation has no verdict.
struct TxHumMeas {
  double Voltage;  // mV
  uint8_t VoltagePassed, VoltageExecuted, reserved1[6];
  double HumNoise;  // dB
  uint8_t HumNoisePassed, HumNoiseExecuted, reserved2[6];
  double FrequencyError;  // kHz
  uint8_t FrequencyErrorPassed, FrequencyErrorExecuted, reserved3[6];
  double SatFrequencyError;  // Hz
  uint8_t SatFrequencyErrorPassed, SatFrequencyErrorExecuted, reserved4[6];
  double SatPeakDeviation;  // kHz
  uint8_t SatPeakDeviationPassed, SatPeakDeviationExecuted, reserved5[6];
  double PeakDeviation;  // as the tester answers it
  uint8_t PeakDeviationPassed, PeakDeviationExecuted, reserved6[6];
  double SearchPeakDeviation;  // kHz
  uint8_t SearchPeakDeviationExecuted, reserved7[7];
  double RfPower;  // dBm
  uint8_t RfPowerPassed, RfPowerExecuted, reserved8[6];
};
static_assert(sizeof(TxHumMeas) == 128);
static_assert(offsetof(TxHumMeas, VoltageExecuted) == 9);
static_assert(offsetof(TxHumMeas, HumNoise) == 16);
static_assert(offsetof(TxHumMeas, FrequencyError) == 32);
static_assert(offsetof(TxHumMeas, SatFrequencyError) == 48);
static_assert(offsetof(TxHumMeas, SatPeakDeviation) == 64);
static_assert(offsetof(TxHumMeas, PeakDeviation) == 80);
static_assert(offsetof(TxHumMeas, PeakDeviationExecuted) == 89);
static_assert(offsetof(TxHumMeas, SearchPeakDeviationExecuted) == 104);
static_assert(offsetof(TxHumMeas, RfPower) == 112);
static_assert(offsetof(TxHumMeas, RfPowerExecuted) == 121);

}  // namespace ampstxhum
