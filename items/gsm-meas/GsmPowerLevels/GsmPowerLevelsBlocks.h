// The stored blocks of "GSM PowerPCL" (parameters 112 bytes, measurements 16 bytes, 1808 with the power values).
#pragma once
#include <cstddef>
#include <cstdint>

namespace powerpcl {

// Power values the block holds: 32 rows of seven channels or 74 rows of three.
constexpr uint32_t kMaxValues = 224;

struct PowerPclParams {
  uint32_t TchChannel[7];
  uint8_t reserved28[4];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  double TchLevel;        // dBm
  uint32_t TimeSlot;
  int32_t SelectMode;     // 1 seven channels, anything else three
  char Description[40];
  uint8_t IncludeGraphics;  // flag: keep the values and draw the bar graph
  uint8_t reserved105[3];
  int32_t Connector;        // run state: 0 RF1, 1 RF2
};
static_assert(sizeof(PowerPclParams) == 112);
static_assert(offsetof(PowerPclParams, AttenuationIn) == 32);
static_assert(offsetof(PowerPclParams, TchLevel) == 48);
static_assert(offsetof(PowerPclParams, TimeSlot) == 56);
static_assert(offsetof(PowerPclParams, SelectMode) == 60);
static_assert(offsetof(PowerPclParams, Description) == 64);
static_assert(offsetof(PowerPclParams, IncludeGraphics) == 104);
static_assert(offsetof(PowerPclParams, Connector) == 108);

// The block without graphics; with them the power values follow (PowerPclMeas).
struct PowerPclHead {
  uint8_t PowerPclPassed;    // flag: every limit result examined was "OK"
  uint8_t PowerPclExecuted;  // 1 measured, 0xFF invalid ("NAN" or no limit row), 0 not performed
  uint8_t reserved2[2];
  // The slot that held the values' address in the original layout: kept 0, the values lie behind the head.
  uint32_t PowerPclValueRef;
  uint8_t PowerPclGraphicsExecuted;  // flag, stored only
  uint8_t reserved9[3];
  uint32_t ValueCount;
};
static_assert(sizeof(PowerPclHead) == 16);
static_assert(offsetof(PowerPclHead, PowerPclValueRef) == 4);
static_assert(offsetof(PowerPclHead, PowerPclGraphicsExecuted) == 8);
static_assert(offsetof(PowerPclHead, ValueCount) == 12);

struct PowerPclMeas {
  PowerPclHead head;
  double PowerPclValues[kMaxValues];  // dBm, row by row, channel by channel
};
static_assert(sizeof(PowerPclMeas) == 1808);
static_assert(offsetof(PowerPclMeas, PowerPclValues) == 16);

// Channels per row and answer parts per row (the row's first part is not a value).
inline uint32_t ChannelsOf(const PowerPclParams& p) { return p.SelectMode == 1 ? 7 : 3; }
inline uint32_t PartsPerRow(const PowerPclParams& p) { return ChannelsOf(p) + 1; }

}  // namespace powerpcl
