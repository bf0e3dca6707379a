// The stored blocks of "AMPS SINAD Test": parameters 160 bytes, three results of 16 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ampssinad {

// "Selected Tests"
constexpr uint32_t kAfVoltage = 0x1, kSinad = 0x2, kDistortion = 0x4;
constexpr uint32_t kAllTests = 0x7;

struct SinadParams {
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
  double AfVoltageLower;    // V
  double AfVoltageUpper;    // V
  double SinadLower;        // dB
  double DistortionUpper;   // %
  double AttenuationIn;     // dB
  double AttenuationOut;    // dB
  uint32_t SelectedTests;
  uint8_t Autoranging;
  uint8_t reserved3[3];
  double ManualLevel;  // V, the analyzer's range without autoranging
  int32_t Connector;   // the tester's, taken at every run
  int32_t Scc;
};
static_assert(sizeof(SinadParams) == 160);
static_assert(offsetof(SinadParams, VoiceLevel) == 8);
static_assert(offsetof(SinadParams, VoiceMac) == 16);
static_assert(offsetof(SinadParams, Description) == 20);
static_assert(offsetof(SinadParams, ModGenFrequency) == 64);
static_assert(offsetof(SinadParams, BandPass) == 80);
static_assert(offsetof(SinadParams, AfVoltageLower) == 88);
static_assert(offsetof(SinadParams, SinadLower) == 104);
static_assert(offsetof(SinadParams, DistortionUpper) == 112);
static_assert(offsetof(SinadParams, AttenuationIn) == 120);
static_assert(offsetof(SinadParams, SelectedTests) == 136);
static_assert(offsetof(SinadParams, Autoranging) == 140);
static_assert(offsetof(SinadParams, ManualLevel) == 144);
static_assert(offsetof(SinadParams, Connector) == 152);
static_assert(offsetof(SinadParams, Scc) == 156);

// One judged result: value, verdict, state.
struct SinadResult {
  double Value;
  uint8_t Passed;
  uint8_t Executed;
  uint8_t reserved[6];
};

struct SinadMeas {
  SinadResult Voltage;     // V
  SinadResult Sinad;       // dB
  SinadResult Distortion;  // %
};
static_assert(sizeof(SinadResult) == 16);
static_assert(offsetof(SinadResult, Executed) == 9);
static_assert(sizeof(SinadMeas) == 48);
static_assert(offsetof(SinadMeas, Sinad) == 16);
static_assert(offsetof(SinadMeas, Distortion) == 32);

}  // namespace ampssinad
