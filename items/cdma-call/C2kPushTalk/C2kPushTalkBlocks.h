// The stored blocks of "CDMA 2000 Push To Talk" (parameters 216 bytes, measurements 8 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

#include "CdmaCall.h"

namespace c2kpushtalk {

struct PushTalkParams {
  int32_t BandClassIndex;
  uint32_t NID;
  uint32_t SID;
  uint32_t PNOffset;
  uint32_t RFChannel;
  uint8_t reserved1[4];
  double RFLevel;  // dBm
  uint32_t FCH;
  uint8_t reserved2[4];
  double FCHLevel;  // dB
  uint32_t FCHFrameOffset;
  uint32_t SCH0;      // stored only
  double SCH0Level;   // stored only
  uint32_t SCH0FrameOffset;  // stored only
  uint32_t SCH0Qof;          // stored only
  double PilotLevel;
  double SyncLevel;
  double AttenuationIn;
  double AttenuationOut;
  int32_t Connector;  // 0 RF1, 1 RF2
  int32_t ProtocolRevision;
  uint32_t MCC;
  int32_t ActiveServiceOption;  // stored only
  int32_t RadioConfigType3;
  kav::cdma::SchPacketChannel PacketSch[2];
  uint8_t BSIP[4];
  uint8_t MSIP[4];
  int32_t AccInitialOffset;  // the ACC fields: stored only
  int32_t AccNominalOffset;
  int32_t AccProbeIncrement;
  int32_t AccProbesPerSequence;
  int32_t AccSequencesPerAttempt;
  int32_t AccLoopCount;
  int32_t AccMaximumNanResults;
  int32_t AccNanCounts;
  uint32_t MOCMaximumTime;   // s until the phone's call is established
  uint32_t CallMaximumTime;  // s until the phone is registered again
  uint8_t AlreadyInSynchronization;  // flag, run state
  uint8_t SkipPositioningDialog;     // flag
  uint8_t reserved3[2];
};
static_assert(sizeof(PushTalkParams) == 216);
static_assert(offsetof(PushTalkParams, RFLevel) == 24);
static_assert(offsetof(PushTalkParams, FCHLevel) == 40);
static_assert(offsetof(PushTalkParams, SCH0Level) == 56);
static_assert(offsetof(PushTalkParams, PilotLevel) == 72);
static_assert(offsetof(PushTalkParams, AttenuationIn) == 88);
static_assert(offsetof(PushTalkParams, Connector) == 104);
static_assert(offsetof(PushTalkParams, ActiveServiceOption) == 116);
static_assert(offsetof(PushTalkParams, RadioConfigType3) == 120);
static_assert(offsetof(PushTalkParams, PacketSch) == 124);
static_assert(offsetof(PushTalkParams, PacketSch[1]) == 144);
static_assert(offsetof(PushTalkParams, BSIP) == 164);
static_assert(offsetof(PushTalkParams, MSIP) == 168);
static_assert(offsetof(PushTalkParams, AccInitialOffset) == 172);
static_assert(offsetof(PushTalkParams, AccNanCounts) == 200);
static_assert(offsetof(PushTalkParams, MOCMaximumTime) == 204);
static_assert(offsetof(PushTalkParams, CallMaximumTime) == 208);
static_assert(offsetof(PushTalkParams, AlreadyInSynchronization) == 212);
static_assert(offsetof(PushTalkParams, SkipPositioningDialog) == 213);

struct PushTalkMeas {
  uint8_t Push2TalkTestPassed;    // flag
  uint8_t Push2TalkTestExecuted;  // flag
  uint8_t reserved[2];
  uint32_t CallStartingTime;  // tick count when the current wait started
};
static_assert(sizeof(PushTalkMeas) == 8);
static_assert(offsetof(PushTalkMeas, CallStartingTime) == 4);

}  // namespace c2kpushtalk
