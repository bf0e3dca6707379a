// The stored blocks of "CDMAone Handoff" (parameters 152 bytes, measurements 8 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace cdmahandover {

struct HandoverParams {
  int32_t HandoffTarget;  // 0 AMPS, 1 AMPS with fallback, 2/3 cellular, 4/5 PCS (odd: with fallback)
  int32_t CallModeIndex;  // 0 DL8, 1 DL13, 2 VL8, 3 VL8E, 4 VL13
  int32_t FrameRate;      // 0 full to 3 eighth
  uint32_t NID;
  uint32_t SID;
  uint32_t PNOffset;
  uint32_t FrameOffset;
  uint32_t RFChannel;
  double RFLevel;  // dBm
  uint32_t TrafficChannel;
  uint8_t reserved1[4];
  double AttenuationIn;
  double AttenuationOut;
  uint32_t AMPSControlChannel;
  uint32_t AMPSControlMAC;
  double AMPSControlLevel;  // dBm
  uint32_t AMPSVoiceChannel;
  uint32_t AMPSVoiceMAC;
  double AMPSVoiceLevel;  // dBm
  uint32_t AMPSSCC;
  uint32_t AMPSSID1;
  uint8_t AMPSAutoranging;  // flag, stored only
  uint8_t reserved2[3];
  int32_t Connector;  // 0 RF1, 1 RF2 as the tester reports
  char Description[40];
};
static_assert(sizeof(HandoverParams) == 152);
static_assert(offsetof(HandoverParams, RFLevel) == 32);
static_assert(offsetof(HandoverParams, TrafficChannel) == 40);
static_assert(offsetof(HandoverParams, AttenuationIn) == 48);
static_assert(offsetof(HandoverParams, AMPSControlChannel) == 64);
static_assert(offsetof(HandoverParams, AMPSControlLevel) == 72);
static_assert(offsetof(HandoverParams, AMPSVoiceLevel) == 88);
static_assert(offsetof(HandoverParams, AMPSSCC) == 96);
static_assert(offsetof(HandoverParams, AMPSAutoranging) == 104);
static_assert(offsetof(HandoverParams, Connector) == 108);
static_assert(offsetof(HandoverParams, Description) == 112);

struct HandoverMeas {
  uint8_t HandoffExecuted;  // flag
  uint8_t HandoffPassed;    // flag
  uint8_t reserved[2];
  uint32_t CallStartingTime;  // tick count in ms when the handoff was ordered
};
static_assert(sizeof(HandoverMeas) == 8);
static_assert(offsetof(HandoverMeas, CallStartingTime) == 4);

}  // namespace cdmahandover
