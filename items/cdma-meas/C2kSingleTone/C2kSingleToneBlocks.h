// The stored blocks of "CDMA 2000 1-Tone Desensitization": parameters of 240 bytes and the receiver tests' FER record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RxTest.h"

namespace c2ksingletone {

struct SingleToneParams {
  KAV_CDMA_RX_FIELDS;  // bytes 0 to 155, "PN Offset" to "Connector"
  uint8_t reserved4[4];
  double CwOffset;     // kHz from the forward carrier
  double CwFrequency;  // MHz, the carrier of the last run
  double CwLevel;
  double GenixAttenuation;
  int32_t BandClass;
  char AuxDeviceName[40];
  uint8_t reserved5[4];
};
static_assert(sizeof(SingleToneParams) == 240);
static_assert(offsetof(SingleToneParams, CwOffset) == 160);
static_assert(offsetof(SingleToneParams, BandClass) == 192);
static_assert(offsetof(SingleToneParams, AuxDeviceName) == 196);

using SingleToneMeas = kav::cdmameas::FerRecord;

}  // namespace c2ksingletone
