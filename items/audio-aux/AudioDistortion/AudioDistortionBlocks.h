// The stored blocks of "Audio THD Test" (parameters 80 bytes, measurements 88 bytes) and the bits of its selections.
#pragma once
#include <cstddef>
#include <cstdint>

namespace audiothd {

// "Selected Tests".
constexpr uint32_t kThdInDb = 0x1;
constexpr uint32_t kThdInPercent = 0x2;
constexpr uint32_t kBarGraph = 0x4;
// "Selected Harmonics": bit n - 2 selects harmonic n (2 to 9).
constexpr uint32_t HarmonicBit(int n) { return 1u << (n - 2); }
constexpr uint32_t kAllHarmonics = 0xFF;

struct ThdParams {
  double GeneratorLevel;      // V RMS
  double GeneratorFrequency;  // Hz
  int32_t Coupling;           // 0 AC, 1 DC
  char Description[40];
  uint8_t reserved60[4];
  double ThdUpperLimit;  // percent
  uint32_t SelectedTests;
  uint32_t SelectedHarmonics;
};
static_assert(sizeof(ThdParams) == 80);
static_assert(offsetof(ThdParams, GeneratorFrequency) == 8);
static_assert(offsetof(ThdParams, Coupling) == 16);
static_assert(offsetof(ThdParams, Description) == 20);
static_assert(offsetof(ThdParams, ThdUpperLimit) == 64);
static_assert(offsetof(ThdParams, SelectedTests) == 72);
static_assert(offsetof(ThdParams, SelectedHarmonics) == 76);

struct ThdMeas {
  double Levels[9];  // V: d1 (the fundamental), then the harmonics 2 to 9
  double Thd;        // percent
  uint8_t Passed;
  uint8_t Executed;  // 0 not performed, 1 measured
  uint8_t reserved82[6];
};
static_assert(sizeof(ThdMeas) == 88);
static_assert(offsetof(ThdMeas, Thd) == 72);
static_assert(offsetof(ThdMeas, Passed) == 80);
static_assert(offsetof(ThdMeas, Executed) == 81);

}  // namespace audiothd
