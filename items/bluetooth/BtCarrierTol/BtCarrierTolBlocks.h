// The stored blocks of "Bluetooth ICFT" (parameters 112 bytes, measurements 48 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btcarriertol {

// Fixes the byte layout of the parameter and result blocks, with asserts that stop the build when
// a checked size or offset moves.
constexpr int kSets = 3;

// Description ends at 16 + 40 = 56, a multiple of 8, so the doubles follow without padding.
struct ToleranceParams {
  int32_t Filter;  // stored only
  int32_t HoppingScheme;
  int32_t Scenario;
  uint32_t Bursts;
  char Description[40];
  double LimitLow, LimitUpp;  // 56: kHz
  uint32_t Rx1, Rx2, Rx3;     // 72
  uint32_t Tx1, Tx2, Tx3;     // 84
  double TxLevel;             // 96
  int32_t PacketType;         // 104
  int32_t DeviationAlgorithm; // 108: stored only
};
static_assert(sizeof(ToleranceParams) == 112);
static_assert(offsetof(ToleranceParams, Description) == 16);
static_assert(offsetof(ToleranceParams, LimitLow) == 56);
static_assert(offsetof(ToleranceParams, Rx1) == 72);
static_assert(offsetof(ToleranceParams, Tx1) == 84);
static_assert(offsetof(ToleranceParams, TxLevel) == 96);
static_assert(offsetof(ToleranceParams, PacketType) == 104);

// The pad fills 8 + 1 + 1 bytes up to 16, so set s starts at 16 * s.
struct ToleranceResult {
  double value;  // kHz
  uint8_t passed;
  uint8_t executed;
  uint8_t pad[6];
};
static_assert(sizeof(ToleranceResult) == 16);
static_assert(offsetof(ToleranceResult, executed) == 9);

// Slots follow the order of measurement: Tx1 with Rx1 first.
struct ToleranceMeas {
  ToleranceResult set[kSets];
};
static_assert(sizeof(ToleranceMeas) == 48);

}  // namespace btcarriertol
