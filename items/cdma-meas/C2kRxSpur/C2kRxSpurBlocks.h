// The stored blocks of "CDMA 2000 RX Spurious Emissions 1" (parameters 256 bytes, measurements 40 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2krxspur {

// One swept range: its edges and resolution bandwidth (MHz), its upper limit (dBm) and the loss to the analyzer (dB).
struct SpurRange {
  double LowerEdge;
  double UpperEdge;
  double Rbw;
  double Limit;
  double InsertionLoss;
};
static_assert(sizeof(SpurRange) == 40);

struct RxSpurParams {
  int32_t BandClass;
  char AuxDeviceName[10];
  char Description[40];
  uint8_t reserved54[2];
  SpurRange RxBand;
  SpurRange TxBand;
  SpurRange OutOfBand1;
  SpurRange OutOfBand2;
  SpurRange Add;
};
static_assert(sizeof(RxSpurParams) == 256);
static_assert(offsetof(RxSpurParams, AuxDeviceName) == 4);
static_assert(offsetof(RxSpurParams, Description) == 14);
static_assert(offsetof(RxSpurParams, RxBand) == 56);
static_assert(offsetof(RxSpurParams, TxBand) == 96);
static_assert(offsetof(RxSpurParams, OutOfBand1) == 136);
static_assert(offsetof(RxSpurParams, OutOfBand2) == 176);
static_assert(offsetof(RxSpurParams, Add) == 216);

struct RxSpurMeas {
  double MaxRxSpurious;           // dBm
  double MaxTxSpurious;           // dBm
  double MaxRxSpuriousFrequency;  // MHz
  double MaxTxSpuriousFrequency;  // MHz
  uint8_t RxLimitPassed;
  uint8_t TxLimitPassed;
  uint8_t RxSpuriousExecuted;
  uint8_t TxSpuriousExecuted;
  uint8_t reserved36[4];
};
static_assert(sizeof(RxSpurMeas) == 40);
static_assert(offsetof(RxSpurMeas, RxLimitPassed) == 32);
static_assert(offsetof(RxSpurMeas, TxSpuriousExecuted) == 35);

}  // namespace c2krxspur
