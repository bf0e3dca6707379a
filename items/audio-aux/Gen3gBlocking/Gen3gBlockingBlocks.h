// The stored blocks of "WCDMA UE In-band Blocking (Tavex/Ordal)" (parameters 88 bytes, measurements 40 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gen3gblocking {

// The interferer's positions in the order the item measures them.
enum Position : int { kMinus15, kMinus10, kPlus10, kPlus15, kPositions };

struct BlockingParams {
  int32_t GeneratorType;  // 0 the "Ordal" command set, 1 the "Tavex" set (run state)
  uint8_t reserved4[4];
  double CenterFrequency;     // MHz (run state)
  double BerUpperLimit;       // %
  double DornIorLevel;        // dBm
  double UePower;             // dBm
  double InterfererLevel10;   // dBm, at ±10 MHz
  double InterfererLevel15;   // dBm, at ±15 MHz
  uint32_t ScramblingCode;
  uint8_t reserved60[4];
  double InterfererPathLoss;  // dB
  uint32_t NumberOfBlocks;
  uint8_t CallEstablished;  // run state
  uint8_t NanFlag;          // run state
  uint8_t reserved78[2];
  int32_t DlChannel;
  int32_t Band;
};
static_assert(sizeof(BlockingParams) == 88);
static_assert(offsetof(BlockingParams, CenterFrequency) == 8);
static_assert(offsetof(BlockingParams, BerUpperLimit) == 16);
static_assert(offsetof(BlockingParams, DornIorLevel) == 24);
static_assert(offsetof(BlockingParams, UePower) == 32);
static_assert(offsetof(BlockingParams, InterfererLevel10) == 40);
static_assert(offsetof(BlockingParams, InterfererLevel15) == 48);
static_assert(offsetof(BlockingParams, ScramblingCode) == 56);
static_assert(offsetof(BlockingParams, InterfererPathLoss) == 64);
static_assert(offsetof(BlockingParams, NumberOfBlocks) == 72);
static_assert(offsetof(BlockingParams, CallEstablished) == 76);
static_assert(offsetof(BlockingParams, NanFlag) == 77);
static_assert(offsetof(BlockingParams, DlChannel) == 80);
static_assert(offsetof(BlockingParams, Band) == 84);

struct BlockingMeas {
  double Ber[kPositions];  // %
  uint8_t Passed[kPositions];
  uint8_t Executed;  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved37[3];
};
static_assert(sizeof(BlockingMeas) == 40);
static_assert(offsetof(BlockingMeas, Passed) == 32);
static_assert(offsetof(BlockingMeas, Executed) == 36);

}  // namespace gen3gblocking
