// The stored blocks of the FER items: "CDMA 2000 FER Testset", "CDMAone FER Testset" and "CDMA 2000 FER Search".
#pragma once
#include <cstddef>
#include <cstdint>

#include "RxTest.h"

namespace kav::cdmafer {

struct C2kFerParams {
  int32_t FrameRate;  // 0 full, 1 half, 2 quarter, 3 eighth
  uint32_t PnOffset;
  uint32_t FchFrameOffset;
  uint32_t Fch;
  double FchLevel;
  uint32_t Sch0;
  uint8_t reserved0[4];
  double Sch0Level;
  uint32_t Sch0FrameOffset;
  uint32_t Sch0Qof;
  uint32_t RfChannel;
  uint8_t reserved1[4];
  double RfLevel;
  double PilotLevel;
  uint8_t AwgnActive;  // flag
  uint8_t reserved2[7];
  double AwgnLevel;
  uint8_t OcnsActive;  // flag
  uint8_t reserved3[7];
  double FrequencyOffset;  // kHz, 0.0 off
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  double FerUpperLimit;
  uint32_t FerAveraging;
  uint8_t reserved4[4];
  double ConfidenceLevel;
  int32_t Connector;
  int32_t BandClass;
};
static_assert(sizeof(C2kFerParams) == 192);
static_assert(offsetof(C2kFerParams, FchLevel) == 16);
static_assert(offsetof(C2kFerParams, Sch0Level) == 32);
static_assert(offsetof(C2kFerParams, RfChannel) == 48);
static_assert(offsetof(C2kFerParams, AwgnActive) == 72);
static_assert(offsetof(C2kFerParams, OcnsActive) == 88);
static_assert(offsetof(C2kFerParams, Description) == 120);
static_assert(offsetof(C2kFerParams, FerUpperLimit) == 160);
static_assert(offsetof(C2kFerParams, ConfidenceLevel) == 176);
static_assert(offsetof(C2kFerParams, BandClass) == 188);

using C2kFerMeas = kav::cdmameas::FerRecord;

struct CdmaFerParams {
  int32_t FrameRate;
  uint32_t PnOffset;
  uint32_t FrameOffset;
  uint32_t RfChannel;
  double RfLevel;
  uint32_t TrafficChannel;
  uint8_t reserved0[4];
  double TrafficLevel;
  double PilotLevel;
  uint8_t AwgnActive;  // flag
  uint8_t reserved1[7];
  double AwgnLevel;
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  double FerUpperLimit;
  uint32_t FerAveraging;
  uint8_t reserved2[4];
  double ConfidenceLevel;
  int32_t Connector;
  uint8_t reserved3[4];
};
static_assert(sizeof(CdmaFerParams) == 152);
static_assert(offsetof(CdmaFerParams, TrafficChannel) == 24);
static_assert(offsetof(CdmaFerParams, AwgnActive) == 48);
static_assert(offsetof(CdmaFerParams, Description) == 80);
static_assert(offsetof(CdmaFerParams, FerUpperLimit) == 120);
static_assert(offsetof(CdmaFerParams, ConfidenceLevel) == 136);
static_assert(offsetof(CdmaFerParams, Connector) == 144);

// The first three values of the FER record.
struct CdmaFerMeas {
  double Fer;
  uint8_t FerPassed;    // flag
  uint8_t FerExecuted;  // 0 not performed, 1 measured, 0xFF "NAN"
  uint8_t reserved[6];
};
static_assert(sizeof(CdmaFerMeas) == 16);
static_assert(offsetof(CdmaFerMeas, FerExecuted) == offsetof(kav::cdmameas::FerRecord, FerExecuted));

struct FerSearchParams {
  int32_t FrameRate;
  uint32_t PnOffset;
  uint32_t FchFrameOffset;
  uint32_t Fch;
  double FchLevel;
  uint32_t Sch0;
  uint8_t reserved0[4];
  double Sch0Level;
  uint32_t Sch0FrameOffset;
  uint32_t Sch0Qof;
  uint32_t RfChannel;
  uint8_t reserved1[4];
  double PilotLevel;
  uint8_t AwgnActive;  // flag
  uint8_t reserved2[7];
  double AwgnLevel;
  uint8_t OcnsActive;  // flag
  uint8_t reserved3[7];
  double FrequencyOffset;
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  double ConfidenceLevel;
  int32_t Connector;
  uint32_t Measurements;  // run state in reserved bytes: measurements of this search so far
  double TargetResolution;  // dB, the search's step R
  double RfLevelUpperLimit;
  uint8_t IncludingLimitCheck;  // flag
  uint8_t reserved5[7];
  double StartRfLevel;
  double SearchValue;  // %, the target FER T
  double TxLevel;      // the level of the next measurement; after a search the level found
  int32_t Count;       // the search's working index
  uint32_t FerAveraging;
  uint32_t ActualFerAveraging;
  int32_t BandClass;
};
static_assert(sizeof(FerSearchParams) == 232);
static_assert(offsetof(FerSearchParams, PilotLevel) == 56);
static_assert(offsetof(FerSearchParams, AwgnActive) == 64);
static_assert(offsetof(FerSearchParams, Description) == 112);
static_assert(offsetof(FerSearchParams, ConfidenceLevel) == 152);
static_assert(offsetof(FerSearchParams, Connector) == 160);
static_assert(offsetof(FerSearchParams, TargetResolution) == 168);
static_assert(offsetof(FerSearchParams, StartRfLevel) == 192);
static_assert(offsetof(FerSearchParams, TxLevel) == 208);
static_assert(offsetof(FerSearchParams, Count) == 216);
static_assert(offsetof(FerSearchParams, BandClass) == 228);

constexpr int kSearchPoints = 40;

struct FerSearchMeas {
  double FerValues[kSearchPoints];
  uint8_t SearchExecuted;  // flag
  uint8_t SearchPassed;    // flag
  uint8_t reserved0[6];
  double UsedRfLevels[kSearchPoints];
  int32_t NumberOfMeasuredPoints;  // index of the last point
  uint8_t reserved1[4];
  double OcnsLevel;
  uint8_t OcnsLevelMeasured;  // flag
  uint8_t reserved2[7];
};
static_assert(sizeof(FerSearchMeas) == 672);
static_assert(offsetof(FerSearchMeas, SearchExecuted) == 320);
static_assert(offsetof(FerSearchMeas, UsedRfLevels) == 328);
static_assert(offsetof(FerSearchMeas, NumberOfMeasuredPoints) == 648);
static_assert(offsetof(FerSearchMeas, OcnsLevel) == 656);
static_assert(offsetof(FerSearchMeas, OcnsLevelMeasured) == 664);

// A search that has not reached its target after this many measurements gives up.
constexpr uint32_t kMaxSearchMeasurements = 500;

}  // namespace kav::cdmafer
