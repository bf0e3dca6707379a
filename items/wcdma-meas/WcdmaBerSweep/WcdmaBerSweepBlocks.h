// The stored blocks of "WCDMA BER Search": the 256-byte parameter block and the 1008-byte search record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace wcdmabersweep {

// Bit in SelectedTests. When it is set, step 6 sends only the start level and resets the search
// state, leaving the channel levels and the DPCCH/DPDCH offset as they are on the tester.
constexpr uint32_t SkipChannelSetup = 0x20000000;
// Once the fine search's index reaches 39, Search drops the oldest point and steps back to 38, so
// long searches keep their newest points.
constexpr int kPoints = 40;

// The reserved arrays spell out the alignment padding, each named after its byte offset, so a new
// field must take its bytes from one of them.
struct BerSweepParams {
  uint32_t DownlinkChannel;
  uint8_t reserved4[4];
  double AichLevel, DpdchLevel, PccpchLevel, CpichLevel, PschLevel, PichLevel, SccpchLevel, SschLevel;
  double StartRfLevel;
  double UeTargetPower;
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  uint32_t SelectedTests;
  int32_t Connector;
  double CurrentUePower;
  int32_t TpcAlgorithmMode;
  uint8_t NoTargetPowerSelected;
  uint8_t reserved165[3];
  double ManualLevel;
  uint8_t Autoranging;
  uint8_t reserved177[3];
  uint32_t BerAveraging;
  // With BerAveraging 82, the coarse step 12 uses 10 and step 13 restores 82.
  uint32_t ActualBerAveraging;
  uint8_t reserved188[4];
  double DpcchDpdchOffset;
  uint32_t TargetPowerType;
  int32_t ClosedLoopPowerStartingTime;
  double SearchValue;
  double TxLevel;
  // In step 12 this is a flag instead: 1 once a zero BER was seen, so the next nonzero one ends
  // the coarse walk.
  int32_t PointIndex;
  int32_t OperatingBandIndex;
  // With 0.1 and target 1.0, step 13 lowers the level 0.2 at BER 0.1 but raises it 0.2 at 1.5.
  double TargetResolution;
  double RfLevelUpperLimit;
  // Affects the display only; the verdict compares against RfLevelUpperLimit either way.
  uint8_t IncludingLimitCheck;
  uint8_t reserved249[7];
};
static_assert(sizeof(BerSweepParams) == 256);
static_assert(offsetof(BerSweepParams, AichLevel) == 8);
static_assert(offsetof(BerSweepParams, StartRfLevel) == 72);
static_assert(offsetof(BerSweepParams, Description) == 104);
static_assert(offsetof(BerSweepParams, SelectedTests) == 144);
static_assert(offsetof(BerSweepParams, CurrentUePower) == 152);
static_assert(offsetof(BerSweepParams, TpcAlgorithmMode) == 160);
static_assert(offsetof(BerSweepParams, ManualLevel) == 168);
static_assert(offsetof(BerSweepParams, BerAveraging) == 180);
static_assert(offsetof(BerSweepParams, DpcchDpdchOffset) == 192);
static_assert(offsetof(BerSweepParams, SearchValue) == 208);
static_assert(offsetof(BerSweepParams, PointIndex) == 224);
static_assert(offsetof(BerSweepParams, TargetResolution) == 232);
static_assert(offsetof(BerSweepParams, IncludingLimitCheck) == 248);

struct BerSweepMeas {
  double OcnsLevel;
  uint8_t OcnsLevelMeasured;
  uint8_t reserved9[7];
  double BerValues[kPoints];
  double Bler;
  double Dbler;
  uint8_t SearchExecuted;
  uint8_t SearchPassed;
  uint8_t reserved354[6];
  double UsedRfLevels[kPoints];
  // An index, not a count: the graph draws one point more. Written only when the target is
  // reached.
  int32_t LastPointIndex;
  uint8_t reserved684[324];
};
static_assert(sizeof(BerSweepMeas) == 1008);
static_assert(offsetof(BerSweepMeas, BerValues) == 16);
static_assert(offsetof(BerSweepMeas, Bler) == 336);
static_assert(offsetof(BerSweepMeas, SearchExecuted) == 352);
static_assert(offsetof(BerSweepMeas, UsedRfLevels) == 360);
static_assert(offsetof(BerSweepMeas, LastPointIndex) == 680);

}  // namespace wcdmabersweep
