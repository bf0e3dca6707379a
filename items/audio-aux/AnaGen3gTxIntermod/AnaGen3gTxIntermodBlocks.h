// The stored blocks of "WCDMA UE TX Intermod. (Tavex/Ordal+Lumx)" (parameters 88 bytes, measurements 48 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace anagen3gtxintermod {

// The sizes and offsets of this block are fixed, because it is stored as raw bytes; the asserts
// below stop the build when a member moves.
struct IntermodParams {
  int32_t GeneratorType;  // stored only
  int32_t DlChannel;
  int32_t UlChannel;
  // Names the four bytes after three 4-byte integers (12 + 4 = 16), so the doubles start on a
  // multiple of 8.
  uint8_t reserved12[4];
  double DlFrequency;        // MHz
  double UlPower;            // dBm
  double GeneratorPathloss;  // dB
  double AnalyzerPathLoss;   // dB
  double InterfererLevel;    // dBc
  // Relative to the carrier: at 22.5 dBm a limit of -31 puts the ceiling at -8.5 dBm, and the
  // tests expect a product exactly there to fail.
  double Limit5MHz;          // dBc
  double Limit10MHz;         // dBc
  int32_t Band;
  uint8_t reserved76[4];
  double DuplexSpace;  // MHz
};
static_assert(sizeof(IntermodParams) == 88);
static_assert(offsetof(IntermodParams, DlChannel) == 4);
static_assert(offsetof(IntermodParams, UlChannel) == 8);
static_assert(offsetof(IntermodParams, DlFrequency) == 16);
static_assert(offsetof(IntermodParams, UlPower) == 24);
static_assert(offsetof(IntermodParams, GeneratorPathloss) == 32);
static_assert(offsetof(IntermodParams, AnalyzerPathLoss) == 40);
static_assert(offsetof(IntermodParams, InterfererLevel) == 48);
static_assert(offsetof(IntermodParams, Limit5MHz) == 56);
static_assert(offsetof(IntermodParams, Limit10MHz) == 64);
static_assert(offsetof(IntermodParams, Band) == 72);
static_assert(offsetof(IntermodParams, DuplexSpace) == 80);

// Five doubles fill bytes 0 to 39, so the flags start at 40.
struct IntermodMeas {
  double Below5MHz;   // dBm
  double Above5MHz;   // dBm
  double Centre;      // stored only
  double Below10MHz;  // dBm
  double Above10MHz;  // dBm
  uint8_t Passed5Below;
  uint8_t Passed5Above;
  uint8_t Passed10Below;
  uint8_t Passed10Above;
  // The tests also expect 0xFF here, for a pass that would rest on a value the analyzer did not
  // give.
  uint8_t Executed;  // 0 not performed, 1 done
  uint8_t reserved45[3];
};
static_assert(sizeof(IntermodMeas) == 48);
static_assert(offsetof(IntermodMeas, Below10MHz) == 24);
static_assert(offsetof(IntermodMeas, Above10MHz) == 32);
static_assert(offsetof(IntermodMeas, Passed5Below) == 40);
static_assert(offsetof(IntermodMeas, Passed10Above) == 43);
static_assert(offsetof(IntermodMeas, Executed) == 44);

}  // namespace anagen3gtxintermod
