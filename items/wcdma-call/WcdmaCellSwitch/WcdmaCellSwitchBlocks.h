// The stored blocks of "WCDMA Handover" (parameters 96 bytes, measurements 16 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace wcdmacellswitch {

struct HandoverParams {
  int32_t Network;  // 0 GSM 400, 1 GSM 850, 2 GSM 900, 3 GSM 1800, 4 GSM 1900
  uint32_t BcchChannel;
  double BcchLevel;  // dBm
  uint32_t TchChannel;
  uint8_t pad20[4];
  double TchLevel;        // dBm
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  uint32_t Pcl;
  uint32_t TimeSlot;
  int32_t MultislotMode;   // stored only
  int32_t NetworkSupport;  // 0 GSM, 1 GPRS, 2 EGPRS
  int32_t BitStream;       // 1 loop, 2 PR9, 3 PR11, 4 PR15, 5 PR16, 6 handset, other echo
  uint8_t UseAuxTx;
  uint8_t pad69[3];
  int32_t Connector;  // 0 RF1, 1 RF2, -1 the tester's
  int32_t StartingTime;
  int32_t CellSynchronizationMode;  // 0 finally, 1 none
  uint8_t Alerting;
  uint8_t pad85;
  uint16_t Mcc;
  uint16_t Mnc;
  uint16_t Lac;
  uint8_t ThreeDigitMnc;
  uint8_t pad93[3];
};
static_assert(sizeof(HandoverParams) == 96);
static_assert(offsetof(HandoverParams, BcchLevel) == 8);
static_assert(offsetof(HandoverParams, TchChannel) == 16);
static_assert(offsetof(HandoverParams, TchLevel) == 24);
static_assert(offsetof(HandoverParams, AttenuationIn) == 32);
static_assert(offsetof(HandoverParams, Pcl) == 48);
static_assert(offsetof(HandoverParams, BitStream) == 64);
static_assert(offsetof(HandoverParams, UseAuxTx) == 68);
static_assert(offsetof(HandoverParams, Connector) == 72);
static_assert(offsetof(HandoverParams, Alerting) == 84);
static_assert(offsetof(HandoverParams, Mcc) == 86);
static_assert(offsetof(HandoverParams, Lac) == 90);
static_assert(offsetof(HandoverParams, ThreeDigitMnc) == 92);

struct HandoverMeas {
  uint8_t HandoverExecuted;
  uint8_t HandoverPassed;
  uint8_t pad2[6];
  double CallStartingTime;  // tick count (ms)
};
static_assert(sizeof(HandoverMeas) == 16);
static_assert(offsetof(HandoverMeas, CallStartingTime) == 8);

}  // namespace wcdmacellswitch
