// The stored blocks of "CDMA 2000 Int.Spur.Resp.Atten.": parameters of 304 bytes with the two generators, and the receiver tests' FER record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RxTest.h"

namespace c2kimspur {

struct ImSpurParams {
  KAV_CDMA_RX_FIELDS;  // bytes 0 to 155, "PN Offset" to "Connector"
  int32_t BandClass;
  double CwOffset;     // kHz from the forward carrier, first generator
  double CwFrequency;  // MHz, the forward carrier of the last run
  double CwLevel;
  double GenixAttenuation;
  char AuxDeviceName[40];
  double CwOffset2;     // kHz from the forward carrier, second generator
  double CwFrequency2;  // stored only
  double CwLevel2;
  double GenixAttenuation2;
  char AuxDeviceName2[40];
};
static_assert(sizeof(ImSpurParams) == 304);
static_assert(offsetof(ImSpurParams, BandClass) == 156);
static_assert(offsetof(ImSpurParams, CwOffset) == 160);
static_assert(offsetof(ImSpurParams, AuxDeviceName) == 192);
static_assert(offsetof(ImSpurParams, CwOffset2) == 232);
static_assert(offsetof(ImSpurParams, AuxDeviceName2) == 264);

using ImSpurMeas = kav::cdmameas::FerRecord;

}  // namespace c2kimspur
