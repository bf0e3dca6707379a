// The stored blocks of "1xEVDO Handoff" (parameters 72 bytes, measurements 2 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace evdohandover {

struct HandoverParams {
  int32_t HandoffTarget;  // target network standard, 0 to 11
  uint32_t RFChannel;     // channel in the target network
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t Connector;      // 0 RF1, 1 RF2: the tester's, read at every run
  char Description[40];
  uint8_t pad0[4];
};
static_assert(sizeof(HandoverParams) == 72);
static_assert(offsetof(HandoverParams, RFChannel) == 4);
static_assert(offsetof(HandoverParams, AttenuationIn) == 8);
static_assert(offsetof(HandoverParams, AttenuationOut) == 16);
static_assert(offsetof(HandoverParams, Connector) == 24);
static_assert(offsetof(HandoverParams, Description) == 28);

struct HandoverMeas {
  uint8_t HandoffExecuted;  // the state byte of the report line, a bool in the files
  uint8_t HandoffPassed;    // flag
};
static_assert(sizeof(HandoverMeas) == 2);
static_assert(offsetof(HandoverMeas, HandoffPassed) == 1);

}  // namespace evdohandover
