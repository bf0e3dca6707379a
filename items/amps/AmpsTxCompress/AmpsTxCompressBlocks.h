// The stored blocks of "AMPS TX Compressor Test": parameters 176 bytes, the level search and a curve of 71 levels in 608 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ampstxcompress {

// The levels "Levels" holds; the dialog's bounds keep a sweep within them.
constexpr int kLevels = 71;

struct TxCompressParams {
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
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t Connector;      // the tester's, taken at every run
  int32_t Scc;
  double StartGain;  // dB, the lowest gain
  double StopGain;   // dB, the highest gain, where the sweep starts
  double StepSize;   // dB
  int32_t Index;     // run state: levels measured so far
  uint8_t reserved3[4];
  double ReferenceVoltage;  // run state: V, what the level search found
  double CurrentGain;       // run state: dB, the next level to set
  uint32_t LeadDelay;       // ms
  uint8_t reserved4[4];
};
static_assert(sizeof(TxCompressParams) == 176);
static_assert(offsetof(TxCompressParams, VoiceLevel) == 8);
static_assert(offsetof(TxCompressParams, VoiceMac) == 16);
static_assert(offsetof(TxCompressParams, Description) == 20);
static_assert(offsetof(TxCompressParams, StartAfLevel) == 64);
static_assert(offsetof(TxCompressParams, BandPass) == 88);
static_assert(offsetof(TxCompressParams, AttenuationIn) == 96);
static_assert(offsetof(TxCompressParams, Connector) == 112);
static_assert(offsetof(TxCompressParams, Scc) == 116);
static_assert(offsetof(TxCompressParams, StartGain) == 120);
static_assert(offsetof(TxCompressParams, StepSize) == 136);
static_assert(offsetof(TxCompressParams, Index) == 144);
static_assert(offsetof(TxCompressParams, ReferenceVoltage) == 152);
static_assert(offsetof(TxCompressParams, CurrentGain) == 160);
static_assert(offsetof(TxCompressParams, LeadDelay) == 168);

struct TxCompressMeas {
  double SearchPeakDeviation;  // kHz
  uint8_t SearchPeakDeviationExecuted;
  uint8_t reserved1[7];
  double SearchVoltage;  // V
  uint8_t SearchVoltageExecuted;
  uint8_t reserved2[7];
  double Levels[kLevels];  // dB relative to 2900 Hz, lowest gain first
  uint8_t LevelsExecuted;
  uint8_t LevelsPassed;
  uint8_t reserved3[6];
};
static_assert(sizeof(TxCompressMeas) == 608);
static_assert(offsetof(TxCompressMeas, SearchVoltage) == 16);
static_assert(offsetof(TxCompressMeas, SearchVoltageExecuted) == 24);
static_assert(offsetof(TxCompressMeas, Levels) == 32);
static_assert(offsetof(TxCompressMeas, LevelsExecuted) == 600);
static_assert(offsetof(TxCompressMeas, LevelsPassed) == 601);

}  // namespace ampstxcompress
