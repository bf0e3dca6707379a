// The stored blocks of "AMPS Handoff": the handoff parameters (144 bytes) the TDMA handoff shares, and the verdict with its start tick (8 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

#include "Handoff.h"

namespace ampshandover {

using HandoverParams = kav::amps::HandoffParams;

struct HandoverMeas {
  uint8_t HandoffExecuted;  // the state byte of the report line, a bool in the files
  uint8_t HandoffPassed;    // flag
  uint8_t reserved[2];
  uint32_t StartTime;  // tick count (ms) when the target group was configured
};
static_assert(sizeof(HandoverMeas) == 8);
static_assert(offsetof(HandoverMeas, HandoffPassed) == 1);
static_assert(offsetof(HandoverMeas, StartTime) == 4);

}  // namespace ampshandover
