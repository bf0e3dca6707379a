// The stored blocks of "WCDMA UE RX Intermod. (2 chan. Tavex)" (parameters 96 bytes, measurements 24 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gen3grxintermoda {

// The interferers' sides in the order the item measures them: both below the carrier, then both above.
enum Side : int { kBelow, kAbove, kSides };

struct IntermodParams {
  double CenterFrequency;       // MHz (run state)
  double BerUpperLimit;         // %
  double DornIorLevel;          // dBm
  double UePower;               // dBm
  double CwInterfererLevel;     // dBm, path 1
  double WcdmaInterfererLevel;  // dBm, path 2
  uint32_t ScramblingCode;
  uint8_t reserved52[4];
  double DornPathLoss;             // dB, kept for the files only
  double CwInterfererPathLoss;     // dB
  double WcdmaInterfererPathLoss;  // dB
  uint32_t NumberOfBlocks;
  uint8_t CallEstablished;  // run state
  uint8_t NanFlag;          // run state
  uint8_t reserved86[2];
  int32_t DlChannel;
  int32_t Band;
};
static_assert(sizeof(IntermodParams) == 96);
static_assert(offsetof(IntermodParams, BerUpperLimit) == 8);
static_assert(offsetof(IntermodParams, DornIorLevel) == 16);
static_assert(offsetof(IntermodParams, UePower) == 24);
static_assert(offsetof(IntermodParams, CwInterfererLevel) == 32);
static_assert(offsetof(IntermodParams, WcdmaInterfererLevel) == 40);
static_assert(offsetof(IntermodParams, ScramblingCode) == 48);
static_assert(offsetof(IntermodParams, DornPathLoss) == 56);
static_assert(offsetof(IntermodParams, CwInterfererPathLoss) == 64);
static_assert(offsetof(IntermodParams, WcdmaInterfererPathLoss) == 72);
static_assert(offsetof(IntermodParams, NumberOfBlocks) == 80);
static_assert(offsetof(IntermodParams, CallEstablished) == 84);
static_assert(offsetof(IntermodParams, NanFlag) == 85);
static_assert(offsetof(IntermodParams, DlChannel) == 88);
static_assert(offsetof(IntermodParams, Band) == 92);

struct IntermodMeas {
  double Ber[kSides];  // %
  uint8_t Passed[kSides];
  uint8_t Executed;  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved19[5];
};
static_assert(sizeof(IntermodMeas) == 24);
static_assert(offsetof(IntermodMeas, Passed) == 16);
static_assert(offsetof(IntermodMeas, Executed) == 18);

}  // namespace gen3grxintermoda
