// The stored blocks of "WCDMA UE RX Intermod. (Tavex/Ordal+Rilon)" (parameters 104 bytes, measurements 24 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gen3grxintermodb {

// The interferers' sides in the order the item measures them: both below the carrier, then both above.
enum Side : int { kBelow, kAbove, kSides };

struct IntermodParams {
  int32_t GeneratorType;  // 0 the WCDMA generator is an "Ordal", 1 a "Tavex" (run state)
  uint8_t reserved4[4];
  double CenterFrequency;  // MHz (run state)
  double BerUpperLimit;    // %
  double DornIorLevel;     // dBm
  double UePower;          // dBm
  double RilonLevel;       // dBm, the CW interferer
  double WcdmaLevel;       // dBm, the WCDMA interferer
  uint32_t ScramblingCode;
  uint8_t reserved60[4];
  double DornPathLoss;   // dB, kept for the files only
  double RilonPathLoss;  // dB
  double WcdmaPathLoss;  // dB
  uint32_t NumberOfBlocks;
  uint8_t CallEstablished;  // run state
  uint8_t NanFlag;          // run state
  uint8_t reserved94[2];
  int32_t DlChannel;
  int32_t Band;
};
static_assert(sizeof(IntermodParams) == 104);
static_assert(offsetof(IntermodParams, CenterFrequency) == 8);
static_assert(offsetof(IntermodParams, BerUpperLimit) == 16);
static_assert(offsetof(IntermodParams, DornIorLevel) == 24);
static_assert(offsetof(IntermodParams, UePower) == 32);
static_assert(offsetof(IntermodParams, RilonLevel) == 40);
static_assert(offsetof(IntermodParams, WcdmaLevel) == 48);
static_assert(offsetof(IntermodParams, ScramblingCode) == 56);
static_assert(offsetof(IntermodParams, DornPathLoss) == 64);
static_assert(offsetof(IntermodParams, RilonPathLoss) == 72);
static_assert(offsetof(IntermodParams, WcdmaPathLoss) == 80);
static_assert(offsetof(IntermodParams, NumberOfBlocks) == 88);
static_assert(offsetof(IntermodParams, CallEstablished) == 92);
static_assert(offsetof(IntermodParams, NanFlag) == 93);
static_assert(offsetof(IntermodParams, DlChannel) == 96);
static_assert(offsetof(IntermodParams, Band) == 100);

struct IntermodMeas {
  double Ber[kSides];  // %
  uint8_t Passed[kSides];
  uint8_t Executed;  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved19[5];
};
static_assert(sizeof(IntermodMeas) == 24);
static_assert(offsetof(IntermodMeas, Passed) == 16);
static_assert(offsetof(IntermodMeas, Executed) == 18);

}  // namespace gen3grxintermodb
