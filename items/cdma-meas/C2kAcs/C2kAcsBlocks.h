// The stored blocks of "CDMA 2000 Adj. Chan. Selectivity": parameters of 240 bytes and the receiver tests' FER record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RxTest.h"

namespace c2kacs {

struct AcsParams {
  double PnOffset;  // a whole number held as a real one
  uint32_t FchFrameOffset;
  uint32_t Fch;
  double FchLevel;
  double PilotLevel;
  uint32_t Sch0;
  uint8_t reserved0[4];
  double Sch0Level;
  uint32_t Sch0FrameOffset;
  uint32_t Sch0Qof;
  uint32_t RfChannel;
  uint8_t reserved1[4];
  double RfLevel;
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  double FerUpperLimit;
  uint32_t RxAveraging;
  uint8_t reserved2[4];
  double ConfidenceLevel;
  int32_t Connector;
  uint8_t reserved3[4];
  double InterfererOffset;     // MHz from the forward carrier
  double InterfererFrequency;  // MHz, the forward carrier of the last run
  double InterfererLevel;
  double GenixAttenuation;
  int32_t BandClass;
  char AuxDeviceName[40];
  uint8_t reserved4[4];
};
static_assert(sizeof(AcsParams) == 240);
static_assert(offsetof(AcsParams, PilotLevel) == 24);
static_assert(offsetof(AcsParams, Sch0Level) == 40);
static_assert(offsetof(AcsParams, RfChannel) == 56);
static_assert(offsetof(AcsParams, Description) == 88);
static_assert(offsetof(AcsParams, RxAveraging) == 136);
static_assert(offsetof(AcsParams, ConfidenceLevel) == 144);
static_assert(offsetof(AcsParams, InterfererOffset) == 160);
static_assert(offsetof(AcsParams, BandClass) == 192);
static_assert(offsetof(AcsParams, AuxDeviceName) == 196);

using AcsMeas = kav::cdmameas::FerRecord;

}  // namespace c2kacs
