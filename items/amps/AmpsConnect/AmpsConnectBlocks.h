// The stored blocks of "AMPS Call Setup": parameters 80 bytes with the signalling run state, measurements 528 bytes with the phone's identity.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ampsconnect {

struct ConnectParams {
  uint32_t ControlMac;
  uint32_t ControlChannel;
  double ControlLevel;  // dBm
  uint32_t Scc;
  uint32_t VoiceMac;
  uint32_t VoiceChannel;
  uint8_t reserved1[4];
  double VoiceLevel;  // dBm
  uint32_t Sid1;
  uint32_t MaximumTime;  // s from the call start to the established call
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  uint32_t CallDirection;  // 0 the phone calls, 1 the tester pages
  int32_t Connector;       // 0 RF1, any other RF2
  uint8_t Autoranging;     // flag
  uint8_t EsnConversion;   // flag
  uint8_t SignallingActive;  // run state: AMPS signalling already on with the right connector
  uint8_t reserved2[5];
};
static_assert(sizeof(ConnectParams) == 80);
static_assert(offsetof(ConnectParams, ControlChannel) == 4);
static_assert(offsetof(ConnectParams, ControlLevel) == 8);
static_assert(offsetof(ConnectParams, Scc) == 16);
static_assert(offsetof(ConnectParams, VoiceChannel) == 24);
static_assert(offsetof(ConnectParams, VoiceLevel) == 32);
static_assert(offsetof(ConnectParams, Sid1) == 40);
static_assert(offsetof(ConnectParams, MaximumTime) == 44);
static_assert(offsetof(ConnectParams, AttenuationIn) == 48);
static_assert(offsetof(ConnectParams, CallDirection) == 64);
static_assert(offsetof(ConnectParams, Connector) == 68);
static_assert(offsetof(ConnectParams, Autoranging) == 72);
static_assert(offsetof(ConnectParams, EsnConversion) == 73);
static_assert(offsetof(ConnectParams, SignallingActive) == 74);

struct ConnectMeas {
  uint8_t CallTestPassed;    // flag
  uint8_t CallTestExecuted;  // the state byte of the report line, a bool in the files
  uint8_t reserved[2];
  uint32_t Mpci;
  char SubscriberId[256];  // the MIN
  char SerialNumber[256];  // the ESN, decimal when converted
  uint32_t PowerClass;
  uint32_t CallStartTime;  // tick count (ms)
};
static_assert(sizeof(ConnectMeas) == 528);
static_assert(offsetof(ConnectMeas, Mpci) == 4);
static_assert(offsetof(ConnectMeas, SubscriberId) == 8);
static_assert(offsetof(ConnectMeas, SerialNumber) == 264);
static_assert(offsetof(ConnectMeas, PowerClass) == 520);
static_assert(offsetof(ConnectMeas, CallStartTime) == 524);

}  // namespace ampsconnect
