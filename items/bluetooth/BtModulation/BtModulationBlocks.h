// The stored blocks of "Bluetooth Modulation Characteristics" (parameters 152 bytes, measurements 144 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btmodulation {

constexpr int kSets = 3;

struct ModulationParams {
  int32_t HoppingScheme;
  int32_t PacketType;
  int32_t Scenario;
  uint32_t Bursts;
  double DeltaLimit;  // 16: least delta F2 average / delta F1 average
  char Description[40];
  double F1Low;       // 64, kHz
  double F2Threshold; // 72: "Limit F2", kHz, sent to the tester
  double F1Upp;       // 80
  uint32_t TestSequenceLength;  // 88
  uint32_t Rx1, Rx2, Rx3;       // 92
  uint32_t Tx1, Tx2, Tx3;       // 104
  uint8_t pad0[4];
  double TxLevel;     // 120
  int32_t Filter;     // 128: stored only
  uint8_t pad1[4];
  double Threshold;   // 136: least share of delta F2 above "Limit F2", percent
  int32_t DeviationAlgorithm;  // 144: stored only
  uint8_t pad2[4];
};
static_assert(sizeof(ModulationParams) == 152);
static_assert(offsetof(ModulationParams, DeltaLimit) == 16);
static_assert(offsetof(ModulationParams, Description) == 24);
static_assert(offsetof(ModulationParams, F1Low) == 64);
static_assert(offsetof(ModulationParams, TestSequenceLength) == 88);
static_assert(offsetof(ModulationParams, Rx1) == 92);
static_assert(offsetof(ModulationParams, Tx1) == 104);
static_assert(offsetof(ModulationParams, TxLevel) == 120);
static_assert(offsetof(ModulationParams, Filter) == 128);
static_assert(offsetof(ModulationParams, Threshold) == 136);
static_assert(offsetof(ModulationParams, DeviationAlgorithm) == 144);

struct ModulationResult {
  double value;
  uint8_t passed;
  uint8_t executed;
  uint8_t pad[6];
};
static_assert(sizeof(ModulationResult) == 16);
static_assert(offsetof(ModulationResult, passed) == 8);
static_assert(offsetof(ModulationResult, executed) == 9);

// Per channel set: delta F1 average, delta F2 average (its bytes judge the ratio), delta F2 max (percent).
struct ModulationSet {
  ModulationResult f1Average, f2Average, f2Max;
};
struct ModulationMeas {
  ModulationSet set[kSets];
};
static_assert(sizeof(ModulationMeas) == 144);

}  // namespace btmodulation
