// The stored blocks of "1xEVDO Generator" (parameters 392 bytes; the 1-byte measurement block is never used).
#pragma once
#include <cstddef>
#include <cstdint>

namespace evdosignal {

constexpr int kTerminals = 4;  // AT1 to AT4

struct EvdoSignalParams {
  uint8_t AwgnActivated;  // flags
  uint8_t SyncMessageActivated;
  uint8_t reserved0[2];
  int32_t GeneratorMode;   // 0 normal, 1 continuous pilot
  int32_t BandClassIndex;  // network standard, 0 to 11
  uint8_t reserved1[4];
  double AwgnLevel;  // dB
  uint32_t RxChannel;
  uint32_t TxChannel;
  double AttenuationIn;  // dB
  char LongCodeMaskLsbI[40];
  char LongCodeMaskLsbQ[40];
  char LongCodeMaskMsbI[40];
  char LongCodeMaskMsbQ[40];
  uint32_t FreeResources;  // other access terminals
  uint32_t PnOffset;
  double RabMacLevel;  // dB
  uint32_t RabOffset;
  int32_t RabState;
  uint32_t SyncPacketStartOffset;
  uint8_t reserved2[4];
  double AttenuationOut;  // dB
  double TxLevel;         // dBm
  int32_t Connector;      // 0 RF1, 1 RF2
  uint32_t RabLength;
  uint32_t SyncDataRateIndex;
  uint8_t AtEnabled[kTerminals];  // flags
  int32_t AtPowerControlBits[kTerminals];  // 0 hold, 1 all up, 2 all down
  uint32_t AtDrcLockLength[kTerminals];
  uint32_t AtDrcLockPeriod[kTerminals];
  uint8_t AtDrcLockState[kTerminals];  // flags
  int32_t AtDataRateIndex[kTerminals];  // list index: the DRI is one more
  uint8_t reserved3[4];
  double AtMacLevel[kTerminals];  // dB
  uint32_t AtMacIndex[kTerminals];
  uint8_t ShowHintWhenFinished;  // flag
  uint8_t reserved4[7];
};
static_assert(sizeof(EvdoSignalParams) == 392);
static_assert(offsetof(EvdoSignalParams, GeneratorMode) == 4);
static_assert(offsetof(EvdoSignalParams, AwgnLevel) == 16);
static_assert(offsetof(EvdoSignalParams, AttenuationIn) == 32);
static_assert(offsetof(EvdoSignalParams, LongCodeMaskLsbI) == 40);
static_assert(offsetof(EvdoSignalParams, LongCodeMaskMsbQ) == 160);
static_assert(offsetof(EvdoSignalParams, FreeResources) == 200);
static_assert(offsetof(EvdoSignalParams, RabMacLevel) == 208);
static_assert(offsetof(EvdoSignalParams, SyncPacketStartOffset) == 224);
static_assert(offsetof(EvdoSignalParams, AttenuationOut) == 232);
static_assert(offsetof(EvdoSignalParams, Connector) == 248);
static_assert(offsetof(EvdoSignalParams, SyncDataRateIndex) == 256);
static_assert(offsetof(EvdoSignalParams, AtEnabled) == 260);
static_assert(offsetof(EvdoSignalParams, AtPowerControlBits) == 264);
static_assert(offsetof(EvdoSignalParams, AtDrcLockLength) == 280);
static_assert(offsetof(EvdoSignalParams, AtDrcLockPeriod) == 296);
static_assert(offsetof(EvdoSignalParams, AtDrcLockState) == 312);
static_assert(offsetof(EvdoSignalParams, AtDataRateIndex) == 316);
static_assert(offsetof(EvdoSignalParams, AtMacLevel) == 336);
static_assert(offsetof(EvdoSignalParams, AtMacIndex) == 368);
static_assert(offsetof(EvdoSignalParams, ShowHintWhenFinished) == 384);

// The item measures nothing: its block is one unused byte.
struct EvdoSignalMeas {
  uint8_t unused;
};
static_assert(sizeof(EvdoSignalMeas) == 1);

}  // namespace evdosignal
