// The stored blocks of "GSM Call Change MultiSlot" (parameters 184 bytes, measurements 1 byte).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gsmslot {

struct SlotParams {
  int32_t enableDownlink[8];  // non-zero: the slot is in use
  int32_t enableUplink[8];
  double downlinkLevel[8];    // dB relative to the reference level
  uint32_t tch;
  uint32_t timeSlot;          // main timeslot
  uint32_t gammaUplink[8];    // PCL of each uplink slot
  double referenceLevel;      // dB, shown in the dialog only
  uint8_t bcchMode;           // flag, run state: the control channel is not "BATC", slots 0, 1 and 7 may carry traffic
  uint8_t reserved[7];
};
static_assert(sizeof(SlotParams) == 184);
static_assert(offsetof(SlotParams, enableUplink) == 32);
static_assert(offsetof(SlotParams, downlinkLevel) == 64);
static_assert(offsetof(SlotParams, tch) == 128);
static_assert(offsetof(SlotParams, timeSlot) == 132);
static_assert(offsetof(SlotParams, gammaUplink) == 136);
static_assert(offsetof(SlotParams, referenceLevel) == 168);
static_assert(offsetof(SlotParams, bcchMode) == 176);

struct SlotMeas {
  uint8_t unused;
};
static_assert(sizeof(SlotMeas) == 1);

}  // namespace gsmslot
