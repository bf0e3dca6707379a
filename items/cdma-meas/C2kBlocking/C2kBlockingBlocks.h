// The stored blocks of "CDMA 2000 Blocking Tests 1-4": parameters of 240 bytes and the receiver tests' FER record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RxTest.h"

namespace c2kblocking {

struct BlockingParams {
  uint32_t PnOffset;
  uint32_t FchFrameOffset;
  uint32_t Fch;
  uint8_t reserved0[4];
  double FchLevel;
  uint32_t Sch0;
  uint8_t reserved1[4];
  double Sch0Level;
  uint32_t Sch0FrameOffset;
  uint32_t Sch0Qof;
  uint32_t RfChannel;
  uint8_t reserved2[4];
  double RfLevel;
  double PilotLevel;
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  double FerUpperLimit;
  uint32_t RxAveraging;
  uint8_t reserved3[4];
  double ConfidenceLevel;
  int32_t Connector;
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
static_assert(offsetof(BlockingParams, FchLevel) == 16);
static_assert(offsetof(BlockingParams, RfChannel) == 48);
static_assert(offsetof(BlockingParams, Description) == 88);
static_assert(offsetof(BlockingParams, FerUpperLimit) == 128);
static_assert(offsetof(BlockingParams, Connector) == 152);
static_assert(offsetof(BlockingParams, CwOffset) == 160);
static_assert(offsetof(BlockingParams, Testmode) == 192);
static_assert(offsetof(BlockingParams, BandClass) == 196);
static_assert(offsetof(BlockingParams, AuxDeviceName) == 200);

using BlockingMeas = kav::cdmameas::FerRecord;

}  // namespace c2kblocking
