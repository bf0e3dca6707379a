// The stored blocks of "TDMA IS136 Handoff": the handoff parameters (144 bytes, shared with the AMPS handoff, the handoff's start tick in their last four bytes) and the verdict (8 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

#include "Handoff.h"

namespace tdmahandover {

using HandoverParams = kav::amps::HandoffParams;

struct HandoverMeas {
  uint8_t HandoffExecuted;  // the state byte of the report line, a bool in the files
  uint8_t HandoffPassed;    // flag
  uint8_t reserved[6];
};
static_assert(sizeof(HandoverMeas) == 8);
static_assert(offsetof(HandoverMeas, HandoffPassed) == 1);

}  // namespace tdmahandover
