// The stored blocks of "CDMA 2000 Blocking Tests 1-4": parameters of 240 bytes and the receiver tests' FER record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RxTest.h"

namespace c2kblocking {

struct BlockingParams {
  KAV_CDMA_RX_FIELDS;  // bytes 0 to 155, "PN Offset" to "Connector"
  uint8_t reserved4[4];
  double CwOffset;     // kHz from the forward carrier
  double CwFrequency;  // MHz: the carrier of the last run in band, the tone itself out of band
  double CwLevel;
  double GenixAttenuation;
  int32_t Testmode;  // 0 in band (at the offset from the carrier), else out of band (at CwFrequency)
  int32_t BandClass;
  char AuxDeviceName[40];
};
static_assert(sizeof(BlockingParams) == 240);
static_assert(offsetof(BlockingParams, CwOffset) == 160);
static_assert(offsetof(BlockingParams, Testmode) == 192);
static_assert(offsetof(BlockingParams, BandClass) == 196);
static_assert(offsetof(BlockingParams, AuxDeviceName) == 200);

using BlockingMeas = kav::cdmameas::FerRecord;

}  // namespace c2kblocking
