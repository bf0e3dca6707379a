// The stored blocks of "1xEVDO Call Setup" (parameters 152 bytes, measurements 2 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace evdoconnect {

struct ConnectParams {
  uint8_t ForwardTapActivated;   // flag
  uint8_t LoopbackActivated;     // flag: follows the two TAP switches, only reported
  uint8_t ReverseTapActivated;   // flag
  uint8_t pad0;
  int32_t ControlChannelDataRate;  // 0 38400 bps, 1 76800 bps
  int32_t BandClassIndex;          // network standard, 0 to 11
  int32_t ForwardTapStreamNumber;  // 0 to 3
  double DrcOffset153k;            // dB
  double DrcOffset19k;
  double DrcOffset38k;
  double DrcOffset76k;
  double DrcOffset9k;
  double DrcNominalOffset;
  uint32_t ForwardTapDataRate;     // DRC rate index
  uint8_t pad1[4];
  double AttenuationIn;            // dB
  uint32_t RFChannel;
  uint32_t ReverseTapMaximumDataRate;
  uint32_t ReverseTapMinimumDataRate;
  uint8_t pad2[4];
  double AttenuationOut;           // dB
  double AnTxLevel;                // dBm
  int32_t Connector;               // 0 RF1, 1 RF2
  int32_t PacketActivity;          // 0 100 %, 1 50 %, 2 0 %
  uint8_t MaximumTimeActivated;    // flag: the session wait has a limit
  uint8_t pad3[7];
  double MaximumTime;              // s
  double CallStartingTime;         // tick count (ms) at the start of the running wait
  uint32_t SID;
  uint8_t SkipPositioningDialog;   // flag
  uint8_t pad4[3];
};
static_assert(sizeof(ConnectParams) == 152);
static_assert(offsetof(ConnectParams, ControlChannelDataRate) == 4);
static_assert(offsetof(ConnectParams, DrcOffset153k) == 16);
static_assert(offsetof(ConnectParams, DrcNominalOffset) == 56);
static_assert(offsetof(ConnectParams, ForwardTapDataRate) == 64);
static_assert(offsetof(ConnectParams, AttenuationIn) == 72);
static_assert(offsetof(ConnectParams, RFChannel) == 80);
static_assert(offsetof(ConnectParams, AttenuationOut) == 96);
static_assert(offsetof(ConnectParams, AnTxLevel) == 104);
static_assert(offsetof(ConnectParams, Connector) == 112);
static_assert(offsetof(ConnectParams, MaximumTimeActivated) == 120);
static_assert(offsetof(ConnectParams, MaximumTime) == 128);
static_assert(offsetof(ConnectParams, CallStartingTime) == 136);
static_assert(offsetof(ConnectParams, SID) == 144);
static_assert(offsetof(ConnectParams, SkipPositioningDialog) == 148);

struct ConnectMeas {
  uint8_t CallTestExecuted;  // the state byte of the report line, a bool in the files
  uint8_t CallTestPassed;    // flag
};
static_assert(sizeof(ConnectMeas) == 2);
static_assert(offsetof(ConnectMeas, CallTestPassed) == 1);

}  // namespace evdoconnect
