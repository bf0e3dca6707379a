// The stored blocks of "AMPS RX Expandor Test": parameters 168 bytes, the reference and a curve of 50 levels in 424 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ampsrxexpand {

// The levels "Levels" holds; the dialog's bounds keep a sweep within them.
constexpr int kLevels = 50;

struct RxExpandParams {
  uint32_t VoiceChannel;
  uint8_t reserved1[4];
  double VoiceLevel;  // dBm
  uint32_t VoiceMac;
  char Description[40];
  uint8_t reserved2[4];
  double ModGenFrequency;     // Hz
  double ReferenceDeviation;  // Hz
  double MaximumDeviation;    // Hz, the first (highest) level
  double MinimumDeviation;    // Hz, the lowest level
  double CurrentGain;         // run state: dB, the next level to set
  double StepSize;            // dB
  int32_t Index;              // run state: levels measured so far
  int32_t BandPass;
  int32_t Weighting;
  uint8_t reserved3[4];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  uint8_t Autoranging;
  uint8_t reserved4[7];
  double ManualLevel;  // V, the analyzer's range without autoranging
  int32_t Connector;   // the tester's, taken at every run
  int32_t Scc;
};
static_assert(sizeof(RxExpandParams) == 168);
static_assert(offsetof(RxExpandParams, VoiceLevel) == 8);
static_assert(offsetof(RxExpandParams, VoiceMac) == 16);
static_assert(offsetof(RxExpandParams, Description) == 20);
static_assert(offsetof(RxExpandParams, ModGenFrequency) == 64);
static_assert(offsetof(RxExpandParams, MinimumDeviation) == 88);
static_assert(offsetof(RxExpandParams, CurrentGain) == 96);
static_assert(offsetof(RxExpandParams, StepSize) == 104);
static_assert(offsetof(RxExpandParams, Index) == 112);
static_assert(offsetof(RxExpandParams, BandPass) == 116);
static_assert(offsetof(RxExpandParams, Weighting) == 120);
static_assert(offsetof(RxExpandParams, AttenuationIn) == 128);
static_assert(offsetof(RxExpandParams, Autoranging) == 144);
static_assert(offsetof(RxExpandParams, ManualLevel) == 152);
static_assert(offsetof(RxExpandParams, Connector) == 160);
static_assert(offsetof(RxExpandParams, Scc) == 164);

struct RxExpandMeas {
  double ReferenceVoltage;  // mV
  uint8_t ReferenceExecuted;
  uint8_t reserved1[7];
  double Levels[kLevels];  // dB relative to the reference, lowest gain first
  uint8_t LevelsPassed;
  uint8_t LevelsExecuted;
  uint8_t reserved2[6];
};
static_assert(sizeof(RxExpandMeas) == 424);
static_assert(offsetof(RxExpandMeas, ReferenceExecuted) == 8);
static_assert(offsetof(RxExpandMeas, Levels) == 16);
static_assert(offsetof(RxExpandMeas, LevelsPassed) == 416);
static_assert(offsetof(RxExpandMeas, LevelsExecuted) == 417);

}  // namespace ampsrxexpand
