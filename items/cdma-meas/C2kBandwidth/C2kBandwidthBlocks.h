// The stored blocks of "CDMA 2000 Occupied Bandwidth" (parameters 200 bytes, measurements 16 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2kbandwidth {

struct BandwidthParams {
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t Connector;      // 0 RF1, else RF2; from the tester at run time
  int32_t BandClass;      // from the tester's network standard at run time
  uint32_t RfChannel;
  uint8_t reserved28[4];
  double TemporaryFrequency;  // run field: the phone's transmit carrier (MHz)
  uint32_t PnOffset;
  uint32_t FchFrameOffset;
  uint32_t Fch;
  uint8_t reserved52[4];
  double FchLevel;  // dB
  uint32_t Sch0;
  uint8_t reserved68[4];
  double Sch0Level;  // dB
  uint32_t Sch0FrameOffset;
  uint32_t Sch0Qof;
  double RfLevel;     // dBm
  double PilotLevel;  // dB
  char AuxDeviceName[40];
  char Description[40];
  double InsertionLoss;   // dB, phone to analyzer
  double ObwUpperLimit;   // MHz
};
static_assert(sizeof(BandwidthParams) == 200);
static_assert(offsetof(BandwidthParams, Connector) == 16);
static_assert(offsetof(BandwidthParams, RfChannel) == 24);
static_assert(offsetof(BandwidthParams, TemporaryFrequency) == 32);
static_assert(offsetof(BandwidthParams, Fch) == 48);
static_assert(offsetof(BandwidthParams, FchLevel) == 56);
static_assert(offsetof(BandwidthParams, Sch0) == 64);
static_assert(offsetof(BandwidthParams, Sch0Level) == 72);
static_assert(offsetof(BandwidthParams, Sch0Qof) == 84);
static_assert(offsetof(BandwidthParams, RfLevel) == 88);
static_assert(offsetof(BandwidthParams, AuxDeviceName) == 104);
static_assert(offsetof(BandwidthParams, Description) == 144);
static_assert(offsetof(BandwidthParams, InsertionLoss) == 184);
static_assert(offsetof(BandwidthParams, ObwUpperLimit) == 192);

struct BandwidthMeas {
  double Obw;  // MHz
  uint8_t ObwExecuted;  // 0 not performed, 1 measured, 0xFF "NAN"
  uint8_t ObwPassed;
  uint8_t reserved10[6];
};
static_assert(sizeof(BandwidthMeas) == 16);
static_assert(offsetof(BandwidthMeas, ObwExecuted) == 8);
static_assert(offsetof(BandwidthMeas, ObwPassed) == 9);

}  // namespace c2kbandwidth
