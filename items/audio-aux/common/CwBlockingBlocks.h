// The stored blocks of the out-of-band blocking items with a CW interferer (parameters 80 bytes, measurements 344 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace cwblocking {

// Result slots: the failed subtests that stop the sweep, and the one the last passed subtest takes.
constexpr int kSlots = 26;
constexpr int32_t kMaxFailed = 25;

struct BlockingParams {
  double DornIorLevel;        // dBm
  double UePower;             // dBm
  double InterfererLevel;     // dBm
  double InterfererPathLoss;  // dB
  double BerUpperLimit;       // %
  uint32_t NumberOfBlocks;
  int32_t StartFrequency;     // MHz
  int32_t StopFrequency;      // MHz
  int32_t CurrentFrequency;   // MHz, the running subtest's
  int32_t LoopCounter;        // subtests done
  int32_t NumberOfLoops;      // subtests planned
  int32_t NumberOfFailed;     // failed subtests so far
  int32_t MaxFailed;          // failed subtests that stop the sweep
  uint8_t CallEstablished;
  uint8_t NanFlag;
  uint8_t reserved74[6];
};
static_assert(sizeof(BlockingParams) == 80);
static_assert(offsetof(BlockingParams, BerUpperLimit) == 32);
static_assert(offsetof(BlockingParams, NumberOfBlocks) == 40);
static_assert(offsetof(BlockingParams, StartFrequency) == 44);
static_assert(offsetof(BlockingParams, CurrentFrequency) == 52);
static_assert(offsetof(BlockingParams, NumberOfFailed) == 64);
static_assert(offsetof(BlockingParams, MaxFailed) == 68);
static_assert(offsetof(BlockingParams, CallEstablished) == 72);
static_assert(offsetof(BlockingParams, NanFlag) == 73);

struct BlockingMeas {
  double Ber[kSlots];  // %
  uint8_t Passed[kSlots];
  uint8_t reserved234[2];
  int32_t Frequency[kSlots];  // MHz
  uint8_t Executed;           // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved341[3];
};
static_assert(sizeof(BlockingMeas) == 344);
static_assert(offsetof(BlockingMeas, Passed) == 208);
static_assert(offsetof(BlockingMeas, Frequency) == 236);
static_assert(offsetof(BlockingMeas, Executed) == 340);

}  // namespace cwblocking
