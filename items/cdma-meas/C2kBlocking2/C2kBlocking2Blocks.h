// The stored blocks of "CDMA 2000 Blocking Tests 5-7": parameters of 256 bytes with the scan's run fields, and the 30 result slots of 416 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RxTest.h"

namespace c2kblocking2 {

constexpr int kSlots = 30;

struct Blocking2Params {
  KAV_CDMA_RX_FIELDS;  // bytes 0 to 155, "PN Offset" to "Connector"
  int32_t CurrentFrequency;  // MHz, the interferer of the current measurement
  double GenixLevel;
  int32_t StartFrequency;
  int32_t StopFrequency;
  double GenixAttenuation;
  int32_t Testmode;
  int32_t BandClass;
  int32_t LoopCounter;
  int32_t NoOfLoops;
  uint8_t Nan;              // flag: an FER answer was "NAN"
  uint8_t CallEstablished;  // flag
  uint8_t reserved4[2];
  int32_t NumberOfFailedSubTests;  // also the slot of the next result
  int32_t MaximumNumberOfFailedSubTests;
  char AuxDeviceName[40];
  uint8_t reserved5[4];
};
static_assert(sizeof(Blocking2Params) == 256);
static_assert(offsetof(Blocking2Params, GenixLevel) == 160);
static_assert(offsetof(Blocking2Params, GenixAttenuation) == 176);
static_assert(offsetof(Blocking2Params, Nan) == 200);
static_assert(offsetof(Blocking2Params, NumberOfFailedSubTests) == 204);
static_assert(offsetof(Blocking2Params, AuxDeviceName) == 212);

struct Blocking2Meas {
  double Fer[kSlots];
  uint8_t FerPassed[kSlots];  // flags
  uint8_t reserved0[2];
  int32_t FrequencyList[kSlots];
  uint8_t FerExecuted;
  uint8_t reserved1[7];
  double OcnsLevel;
  uint8_t OcnsLevelMeasured;  // flag
  uint8_t reserved2[7];
};
static_assert(sizeof(Blocking2Meas) == 416);
static_assert(offsetof(Blocking2Meas, FerPassed) == 240);
static_assert(offsetof(Blocking2Meas, FrequencyList) == 272);
static_assert(offsetof(Blocking2Meas, FerExecuted) == 392);
static_assert(offsetof(Blocking2Meas, OcnsLevel) == 400);
static_assert(offsetof(Blocking2Meas, OcnsLevelMeasured) == 408);

}  // namespace c2kblocking2
