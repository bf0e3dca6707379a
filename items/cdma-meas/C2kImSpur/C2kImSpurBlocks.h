// The stored blocks of "CDMA 2000 Int.Spur.Resp.Atten.": parameters of 304 bytes with the two generators, and the receiver tests' FER record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RxTest.h"

namespace c2kimspur {

struct ImSpurParams {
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
static_assert(offsetof(ImSpurParams, FchLevel) == 16);
static_assert(offsetof(ImSpurParams, Sch0Level) == 32);
static_assert(offsetof(ImSpurParams, RfChannel) == 48);
static_assert(offsetof(ImSpurParams, RfLevel) == 56);
static_assert(offsetof(ImSpurParams, Description) == 88);
static_assert(offsetof(ImSpurParams, FerUpperLimit) == 128);
static_assert(offsetof(ImSpurParams, ConfidenceLevel) == 144);
static_assert(offsetof(ImSpurParams, Connector) == 152);
static_assert(offsetof(ImSpurParams, BandClass) == 156);
static_assert(offsetof(ImSpurParams, CwOffset) == 160);
static_assert(offsetof(ImSpurParams, AuxDeviceName) == 192);
static_assert(offsetof(ImSpurParams, CwOffset2) == 232);
static_assert(offsetof(ImSpurParams, AuxDeviceName2) == 264);

using ImSpurMeas = kav::cdmameas::FerRecord;

}  // namespace c2kimspur
