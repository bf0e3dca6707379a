// The stored blocks of "AMPS RX Hum & Noise Test": parameters 152 bytes, one result of 16 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ampsrxhum {

struct RxHumParams {
  uint32_t VoiceChannel;
  uint8_t reserved1[4];
  double VoiceLevel;  // dBm
  uint32_t VoiceMac;
  char Description[40];
  uint8_t reserved2[4];
  double ModGenFrequency;  // Hz
  double ModGenDeviation;  // Hz
  int32_t BandPass;
  int32_t Weighting;
  double AfVoltageLower;  // V, edited and kept, never judged
  double AfVoltageUpper;  // V
  double HumNoiseLower;   // dB
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  uint8_t Autoranging;
  uint8_t reserved3[7];
  double ManualLevel;  // V, the analyzer's range without autoranging
  int32_t Connector;   // the tester's, taken at every run
  int32_t Scc;
};
static_assert(sizeof(RxHumParams) == 152);
static_assert(offsetof(RxHumParams, VoiceLevel) == 8);
static_assert(offsetof(RxHumParams, VoiceMac) == 16);
static_assert(offsetof(RxHumParams, Description) == 20);
static_assert(offsetof(RxHumParams, ModGenFrequency) == 64);
static_assert(offsetof(RxHumParams, BandPass) == 80);
static_assert(offsetof(RxHumParams, Weighting) == 84);
static_assert(offsetof(RxHumParams, AfVoltageLower) == 88);
static_assert(offsetof(RxHumParams, HumNoiseLower) == 104);
static_assert(offsetof(RxHumParams, AttenuationIn) == 112);
static_assert(offsetof(RxHumParams, Autoranging) == 128);
static_assert(offsetof(RxHumParams, ManualLevel) == 136);
static_assert(offsetof(RxHumParams, Connector) == 144);
static_assert(offsetof(RxHumParams, Scc) == 148);

struct RxHumMeas {
  double HumNoise;  // dB
  uint8_t HumNoisePassed, HumNoiseExecuted, reserved[6];
};
static_assert(sizeof(RxHumMeas) == 16);
static_assert(offsetof(RxHumMeas, HumNoiseExecuted) == 9);

}  // namespace ampsrxhum
