// The stored blocks of "Amvo2 Supply" (parameters 48 bytes, measurements 1 byte).
#pragma once
#include <cstddef>
#include <cstdint>

namespace powersupply {

// LimiterA/LimiterB: this value switches the channel off at the limit, any other limits the current.
constexpr int32_t kLimiterSwitchOff = 1;

struct AmvoParams {
  uint8_t EnableA;  // flags
  uint8_t EnableB;
  uint8_t reserved[6];  // never written: they only align the doubles
  double MaxCurrentA;   // mA
  double MaxCurrentB;
  double VoltageA;      // V
  double VoltageB;
  int32_t LimiterA;
  int32_t LimiterB;
};
static_assert(sizeof(AmvoParams) == 48);
static_assert(offsetof(AmvoParams, EnableB) == 1);
static_assert(offsetof(AmvoParams, MaxCurrentA) == 8);
static_assert(offsetof(AmvoParams, MaxCurrentB) == 16);
static_assert(offsetof(AmvoParams, VoltageA) == 24);
static_assert(offsetof(AmvoParams, VoltageB) == 32);
static_assert(offsetof(AmvoParams, LimiterA) == 40);
static_assert(offsetof(AmvoParams, LimiterB) == 44);

struct AmvoMeas {
  uint8_t unused;
};
static_assert(sizeof(AmvoMeas) == 1);

}  // namespace powersupply
