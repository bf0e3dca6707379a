// The stored blocks of "Audio S/N Test (Secondary Channel)" (parameters 128 bytes, measurements 72 bytes) and the bits of its selection.
#pragma once
#include <cstddef>
#include <cstdint>

namespace audiosnr2 {

// "Selected Tests".
constexpr uint32_t kAcPeak = 0x1;
constexpr uint32_t kAcRms = 0x2;
constexpr uint32_t kDc = 0x4;
constexpr uint32_t kSnr = 0x8;
constexpr uint32_t kAllTests = 0xF;

struct SnrParams {
  double GeneratorLevel;      // V RMS
  double GeneratorFrequency;  // Hz
  int32_t Coupling;           // 0 AC, 1 DC
  char Description[40];
  uint8_t reserved60[4];
  double AcPeakUpper, AcPeakLower;  // V
  double AcRmsUpper, AcRmsLower;    // V
  double DcUpper, DcLower;          // V
  double SnrLower;                  // dB
  uint32_t SelectedTests;
  uint8_t reserved124[4];
};
static_assert(sizeof(SnrParams) == 128);
static_assert(offsetof(SnrParams, Coupling) == 16);
static_assert(offsetof(SnrParams, Description) == 20);
static_assert(offsetof(SnrParams, AcPeakUpper) == 64);
static_assert(offsetof(SnrParams, AcRmsUpper) == 80);
static_assert(offsetof(SnrParams, DcUpper) == 96);
static_assert(offsetof(SnrParams, DcLower) == 104);
static_assert(offsetof(SnrParams, SnrLower) == 112);
static_assert(offsetof(SnrParams, SelectedTests) == 120);

struct SnrMeas {
  double AcPeak;  // V
  uint8_t AcPeakPassed;
  uint8_t AcPeakExecuted;
  uint8_t reserved10[6];
  double Dc;  // V
  uint8_t DcPassed;
  uint8_t DcExecuted;
  uint8_t reserved26[6];
  double AcRms;  // V, of the signal
  uint8_t AcRmsPassed;
  uint8_t AcRmsExecuted;
  uint8_t reserved42[6];
  double Noise;  // V RMS with the generator off
  double Snr;    // dB
  uint8_t SnrPassed;
  uint8_t SnrExecuted;
  uint8_t reserved66[6];
};
static_assert(sizeof(SnrMeas) == 72);
static_assert(offsetof(SnrMeas, AcPeakExecuted) == 9);
static_assert(offsetof(SnrMeas, Dc) == 16);
static_assert(offsetof(SnrMeas, DcExecuted) == 25);
static_assert(offsetof(SnrMeas, AcRms) == 32);
static_assert(offsetof(SnrMeas, AcRmsExecuted) == 41);
static_assert(offsetof(SnrMeas, Noise) == 48);
static_assert(offsetof(SnrMeas, Snr) == 56);
static_assert(offsetof(SnrMeas, SnrPassed) == 64);
static_assert(offsetof(SnrMeas, SnrExecuted) == 65);

}  // namespace audiosnr2
