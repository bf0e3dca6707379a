// The stored blocks of "WCDMA UE RX Adj. Chan. Sel. (Tavex/Ordal)" (parameters 88 bytes, measurements 24 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gen3gacs {

// The interferer's positions in the order the item measures them.
enum Position : int { kMinus5, kPlus5, kPositions };

struct AcsParams {
  int32_t GeneratorType;  // 0 the "Ordal" command set, 1 the "Tavex" set (run state)
  uint8_t reserved4[4];
  double CenterFrequency;       // MHz (run state)
  double BerUpperLimit;         // %
  double DornIorLevel;          // dBm
  double UePower;               // dBm
  double AdjacentChannelLevel;  // dBm
  uint32_t ScramblingCode;
  uint8_t reserved52[4];
  double DornPathLoss;             // dB, kept for the files only
  double AdjacentChannelPathLoss;  // dB
  uint32_t NumberOfBlocks;
  uint8_t CallEstablished;  // run state
  uint8_t NanFlag;          // run state
  uint8_t reserved78[2];
  int32_t DlChannel;
  int32_t Band;
};
static_assert(sizeof(AcsParams) == 88);
static_assert(offsetof(AcsParams, CenterFrequency) == 8);
static_assert(offsetof(AcsParams, BerUpperLimit) == 16);
static_assert(offsetof(AcsParams, DornIorLevel) == 24);
static_assert(offsetof(AcsParams, UePower) == 32);
static_assert(offsetof(AcsParams, AdjacentChannelLevel) == 40);
static_assert(offsetof(AcsParams, ScramblingCode) == 48);
static_assert(offsetof(AcsParams, DornPathLoss) == 56);
static_assert(offsetof(AcsParams, AdjacentChannelPathLoss) == 64);
static_assert(offsetof(AcsParams, NumberOfBlocks) == 72);
static_assert(offsetof(AcsParams, CallEstablished) == 76);
static_assert(offsetof(AcsParams, NanFlag) == 77);
static_assert(offsetof(AcsParams, DlChannel) == 80);
static_assert(offsetof(AcsParams, Band) == 84);

struct AcsMeas {
  double Ber[kPositions];  // %
  uint8_t Passed[kPositions];
  uint8_t Executed;  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved19[5];
};
static_assert(sizeof(AcsMeas) == 24);
static_assert(offsetof(AcsMeas, Passed) == 16);
static_assert(offsetof(AcsMeas, Executed) == 18);

}  // namespace gen3gacs
