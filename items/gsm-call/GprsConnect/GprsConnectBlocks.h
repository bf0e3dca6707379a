// The stored blocks of "GPRS Call Setup" (parameters 280 bytes, measurements 152 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gprsconnect {

struct ConnectParams {
  uint8_t TestmodeWithAck;  // flag
  uint8_t reserved1[3];
  int32_t CodingScheme;  // 0 to 3 CS1 to CS4, 4 to 12 MCS1 to MCS9
  int32_t Network;       // 0 GSM400 … 4 GSM1900
  int32_t MultislotMode;
  int32_t TestMode;  // 0 A, 1 B, 2 BLER, 3 EGPRS loopback symmetric, 4 asymmetric, 5 BLER and uplink TBF
  uint32_t BcchChannel;
  double BcchLevel;
  double AttenuationIn;
  double AttenuationOut;
  uint32_t TchChannel;
  uint32_t MainTimeSlot;
  int32_t Connector;
  uint8_t reserved2[4];
  double MaximumTime;  // s, the wait for the test state
  uint8_t EnableDownlink[8];  // flags
  uint8_t EnableUplink[8];
  double DownlinkLevel[8];
  uint32_t GammaUplink[8];
  int32_t AcknowledgeRlcMode;
  int32_t NetworkSupport;  // 0 GPRS, 1 EGPRS
  uint32_t Mcc;
  uint32_t Mnc;
  int32_t BitStream;  // 0 PR9, 1 PR11, 2 PR15, 3 PR16
  uint8_t UseAuxTx;  // flag
  uint8_t reserved3[3];
  int32_t ExtendedDynamicAllocation;  // 0 Auto, 1 On, 2 Off
  int32_t PcMeasurementChannel;       // 0 BCCH, 1 PDCH
  char Description[40];
  double CallStartingTime;  // run state: tick count at which the current wait started
  uint8_t SynchronizationFlag;  // flag, run state: the phone was synchronised when the item started
  uint8_t CallPassed;           // flag, run state: the verdict
  uint8_t AutoSlotConfiguration;  // flags from here to MaximumTimeForAttachActive
  uint8_t IncludingCheckDigit;
  uint8_t IncludingSoftwareVersion;
  uint8_t SkipPositioningDialog;
  uint8_t Autoranging;
  uint8_t MaximumTimeForAttachActive;
  int32_t MaximumTimeForAttach;  // s
  int32_t TimeAfterAttach;       // s
};
static_assert(sizeof(ConnectParams) == 280);
static_assert(offsetof(ConnectParams, CodingScheme) == 4);
static_assert(offsetof(ConnectParams, Network) == 8);
static_assert(offsetof(ConnectParams, TestMode) == 16);
static_assert(offsetof(ConnectParams, BcchChannel) == 20);
static_assert(offsetof(ConnectParams, BcchLevel) == 24);
static_assert(offsetof(ConnectParams, AttenuationIn) == 32);
static_assert(offsetof(ConnectParams, TchChannel) == 48);
static_assert(offsetof(ConnectParams, Connector) == 56);
static_assert(offsetof(ConnectParams, MaximumTime) == 64);
static_assert(offsetof(ConnectParams, EnableDownlink) == 72);
static_assert(offsetof(ConnectParams, EnableUplink) == 80);
static_assert(offsetof(ConnectParams, DownlinkLevel) == 88);
static_assert(offsetof(ConnectParams, GammaUplink) == 152);
static_assert(offsetof(ConnectParams, AcknowledgeRlcMode) == 184);
static_assert(offsetof(ConnectParams, Mcc) == 192);
static_assert(offsetof(ConnectParams, BitStream) == 200);
static_assert(offsetof(ConnectParams, UseAuxTx) == 204);
static_assert(offsetof(ConnectParams, ExtendedDynamicAllocation) == 208);
static_assert(offsetof(ConnectParams, Description) == 216);
static_assert(offsetof(ConnectParams, CallStartingTime) == 256);
static_assert(offsetof(ConnectParams, SynchronizationFlag) == 264);
static_assert(offsetof(ConnectParams, CallPassed) == 265);
static_assert(offsetof(ConnectParams, AutoSlotConfiguration) == 266);
static_assert(offsetof(ConnectParams, MaximumTimeForAttachActive) == 271);
static_assert(offsetof(ConnectParams, MaximumTimeForAttach) == 272);
static_assert(offsetof(ConnectParams, TimeAfterAttach) == 276);

struct ConnectMeas {
  uint8_t CallExecuted;  // flag, the state byte of the result line
  uint8_t reserved[3];
  uint32_t Mcc;
  uint32_t Mnc;
  char Msin[40];
  uint32_t Fac;
  uint32_t Tac;
  uint32_t Snr;
  uint32_t Svn;
  char Revision[40];
  uint32_t PowerClass;
  char MultislotClass[40];
};
static_assert(sizeof(ConnectMeas) == 152);
static_assert(offsetof(ConnectMeas, Mcc) == 4);
static_assert(offsetof(ConnectMeas, Msin) == 12);
static_assert(offsetof(ConnectMeas, Fac) == 52);
static_assert(offsetof(ConnectMeas, Svn) == 64);
static_assert(offsetof(ConnectMeas, Revision) == 68);
static_assert(offsetof(ConnectMeas, PowerClass) == 108);
static_assert(offsetof(ConnectMeas, MultislotClass) == 112);

}  // namespace gprsconnect
