// The stored blocks of "CDMA 2000 Handoff" (parameters 360 bytes, measurements 24 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2khandover {

struct HandoverParams {
  int32_t HandoffTarget;  // 0 AMPS, 1 to 12 the band classes
  uint8_t WithFallback;   // flag
  uint8_t reserved1[3];
  int32_t RadioConfigurationIndex;  // stored only
  uint32_t PNOffset;
  uint32_t FCHFrameOffset;
  uint32_t FCH;
  double FCHLevel;  // dB
  uint32_t SCH0;    // stored only
  uint8_t reserved2[4];
  double SCH0Level;          // stored only
  uint32_t SCH0FrameOffset;  // stored only
  uint32_t SCH0Qof;          // stored only
  uint32_t RFChannel;
  uint8_t reserved3[4];
  double RFLevel;     // dBm
  double PilotLevel;  // dB
  double SyncLevel;   // dB
  uint8_t AWGNActive;  // flag
  uint8_t reserved4[7];
  double AWGNLevel;    // dB
  uint8_t OCNSActive;  // flag
  uint8_t reserved5[7];
  double FrequencyOffset;  // kHz, 0 off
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
  uint8_t AMPSAutoranging;  // flag
  uint8_t reserved6[3];
  int32_t Connector;  // 0 RF1, 1 RF2 as the tester reports
  char Description[40];
  int32_t ActiveServiceOption;  // run state: what the phone used when last asked
  int32_t CallModeIndex;        // the wanted service option
  int32_t FrameRate;
  int32_t RadioConfigType1;
  int32_t RadioConfigType2;
  int32_t InBandChange;     // run state: 0 none, 1 full, 2 loopback swap, 3 radio configuration
  uint8_t CheckFrameRate;   // run state flag
  uint8_t reserved7[3];
  int32_t RadioConfigType3;
  int32_t RadioConfigType4;
  uint8_t SCH0Enabled;  // flag, stored only as every test data setting below
  uint8_t reserved8[3];
  int32_t FCHForwardPatternGeneration;
  int32_t FCHReversePatternGeneration;
  int32_t SCH0ForwardPatternGeneration;
  int32_t SCH0ReversePatternGeneration;
  int32_t SCH0ReverseFrameType;
  int32_t FCHForwardCircularBufferFrames;
  int32_t FCHReverseCircularBufferFrames;
  int32_t SCH0ForwardCircularBufferFrames;
  int32_t SCH0ReverseCircularBufferFrames;
  int32_t FCHForwardPattern;
  int32_t FCHReversePattern;
  int32_t SCH0ForwardPattern;
  int32_t SCH0ReversePattern;
  int32_t FCHForwardTXOffPeriod;
  int32_t FCHForwardTXOnPeriod;
  int32_t FCHReverseTXOffPeriod;
  int32_t FCHReverseTXOnPeriod;
  int32_t SCH0ForwardTXOffPeriod;
  int32_t SCH0ForwardTXOnPeriod;
  int32_t SCH0ReverseTXOffPeriod;
  int32_t SCH0ReverseTXOnPeriod;
  int32_t SCH0ReverseMuxPDUs;
  uint8_t NoServiceOptionCheck;  // flag
  uint8_t NoInterbandHandoff;    // run state flag: the target's group is the one in use
  uint8_t reserved9[6];
};
static_assert(sizeof(HandoverParams) == 360);
static_assert(offsetof(HandoverParams, WithFallback) == 4);
static_assert(offsetof(HandoverParams, FCHLevel) == 24);
static_assert(offsetof(HandoverParams, SCH0Level) == 40);
static_assert(offsetof(HandoverParams, RFChannel) == 56);
static_assert(offsetof(HandoverParams, RFLevel) == 64);
static_assert(offsetof(HandoverParams, AWGNActive) == 88);
static_assert(offsetof(HandoverParams, AWGNLevel) == 96);
static_assert(offsetof(HandoverParams, OCNSActive) == 104);
static_assert(offsetof(HandoverParams, FrequencyOffset) == 112);
static_assert(offsetof(HandoverParams, AMPSControlChannel) == 136);
static_assert(offsetof(HandoverParams, AMPSControlLevel) == 144);
static_assert(offsetof(HandoverParams, AMPSVoiceLevel) == 160);
static_assert(offsetof(HandoverParams, AMPSAutoranging) == 176);
static_assert(offsetof(HandoverParams, Connector) == 180);
static_assert(offsetof(HandoverParams, Description) == 184);
static_assert(offsetof(HandoverParams, ActiveServiceOption) == 224);
static_assert(offsetof(HandoverParams, InBandChange) == 244);
static_assert(offsetof(HandoverParams, CheckFrameRate) == 248);
static_assert(offsetof(HandoverParams, RadioConfigType3) == 252);
static_assert(offsetof(HandoverParams, SCH0Enabled) == 260);
static_assert(offsetof(HandoverParams, FCHForwardPatternGeneration) == 264);
static_assert(offsetof(HandoverParams, FCHForwardPattern) == 300);
static_assert(offsetof(HandoverParams, SCH0ReverseMuxPDUs) == 348);
static_assert(offsetof(HandoverParams, NoServiceOptionCheck) == 352);
static_assert(offsetof(HandoverParams, NoInterbandHandoff) == 353);

struct HandoverMeas {
  uint8_t HandoffExecuted;  // flag
  uint8_t HandoffPassed;    // flag
  uint8_t reserved1[2];
  uint32_t CallStartingTime;  // tick count in ms when the handoff was ordered
  double OCNSLevel;           // dB
  uint8_t OCNSMeasured;       // flag
  uint8_t ActiveServiceOptionKnown;  // flag
  uint8_t reserved2[6];
};
static_assert(sizeof(HandoverMeas) == 24);
static_assert(offsetof(HandoverMeas, CallStartingTime) == 4);
static_assert(offsetof(HandoverMeas, OCNSLevel) == 8);
static_assert(offsetof(HandoverMeas, OCNSMeasured) == 16);
static_assert(offsetof(HandoverMeas, ActiveServiceOptionKnown) == 17);

}  // namespace c2khandover
