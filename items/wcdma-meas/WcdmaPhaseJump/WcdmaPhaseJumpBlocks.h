// The stored blocks of "WCDMA Phase Discontinutity": the 240-byte parameter block and the 1536-byte result block.
#pragma once
#include <cstddef>
#include <cstdint>

namespace wcdmaphasejump {

// Bits of SelectedTests.
constexpr uint32_t WithGraphics = 0x01;
constexpr uint32_t SkipChannelSetup = 0x02;
constexpr uint32_t PhdTest = 0x04;
constexpr uint32_t FrequencyErrorTest = 0x10;
// 0x35 is 0x01 + 0x04 + 0x10 + 0x20: graphics and all three tests, with the channel setup not
// skipped.
constexpr uint32_t EvmTest = 0x20;

constexpr int kPowerPoints = 46;
// One fewer than the power points, so a 45-value answer is complete for phase, EVM or frequency
// error but one short for power.
constexpr int kSlotPoints = 45;

// The block is copied to and from raw bytes, so the order and width of the fields are the storage
// format. The reserved arrays spell out the alignment gaps; a field may use one only if every
// later offset stays where it is.
struct PhaseJumpParams {
  uint32_t DownlinkChannel;
  uint8_t reserved4[4];
  double AichLevel, DpdchLevel, PccpchLevel, CpichLevel, PschLevel, PichLevel, SccpchLevel, SschLevel;
  double RfLevel;
  double DpcchDpdchOffset;
  int32_t Connector;
  uint8_t reserved92[4];
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  uint32_t SelectedTests;
  int32_t OperatingBandIndex;
  double ManualLevel;
  uint8_t Autoranging;
  uint8_t reserved169[7];
  double UeTargetPower;
  uint8_t NoTargetPowerSelected;
  uint8_t reserved185[3];
  uint32_t TargetPowerType;
  // 1 selects the falling power pattern and 0 the rising one; the dialog stores -1 when no
  // direction is selected.
  int32_t PhdDirection;
  uint8_t reserved196[4];
  double DynamicPhdUpperLimit;
  double EvmUpperLimit;
  double FrequencyErrorUpperLimit;
  double StaticPhdUpperLimit;
  double EvmThreshold;
};
static_assert(sizeof(PhaseJumpParams) == 240);
static_assert(offsetof(PhaseJumpParams, AichLevel) == 8);
static_assert(offsetof(PhaseJumpParams, RfLevel) == 72);
static_assert(offsetof(PhaseJumpParams, Connector) == 88);
static_assert(offsetof(PhaseJumpParams, AttenuationIn) == 96);
static_assert(offsetof(PhaseJumpParams, Description) == 112);
static_assert(offsetof(PhaseJumpParams, SelectedTests) == 152);
static_assert(offsetof(PhaseJumpParams, ManualLevel) == 160);
static_assert(offsetof(PhaseJumpParams, Autoranging) == 168);
static_assert(offsetof(PhaseJumpParams, UeTargetPower) == 176);
static_assert(offsetof(PhaseJumpParams, NoTargetPowerSelected) == 184);
static_assert(offsetof(PhaseJumpParams, TargetPowerType) == 188);
static_assert(offsetof(PhaseJumpParams, PhdDirection) == 192);
static_assert(offsetof(PhaseJumpParams, DynamicPhdUpperLimit) == 200);
static_assert(offsetof(PhaseJumpParams, StaticPhdUpperLimit) == 224);
static_assert(offsetof(PhaseJumpParams, EvmThreshold) == 232);

struct PhaseJumpMeas {
  double MaxPhaseDiscontinuity;
  // State 0 means not judged, 1 judged and 0xFF no usable number, so a Passed of 0 is a failure
  // only where State is 1.
  uint8_t MaxPhaseDiscontinuityState;
  uint8_t MaxPhaseDiscontinuityPassed;
  uint8_t reserved10[6];
  double MaxFrequencyError;
  uint8_t MaxFrequencyErrorState;
  uint8_t MaxFrequencyErrorPassed;
  uint8_t reserved26[6];
  double MaxEvm;
  double MaxEvmBelowThreshold;
  uint8_t MaxEvmState;
  uint8_t MaxEvmBelowThresholdState;
  uint8_t MaxEvmPassed;
  uint8_t reserved51;
  int32_t PhdAboveStaticCount;
  int32_t PhdAboveDynamicCount;
  int32_t PhdMinimumDistance;
  double MaxUePower;
  double MinUePower;
  // 46 doubles take 368 bytes, which puts the next curve at 80 + 368 = 448; changing a point count
  // moves everything behind it.
  double UePowerCurve[kPowerPoints];
  double PhdCurve[kSlotPoints];
  double EvmCurve[kSlotPoints];
  // Kept in Hz although the tester answers in kHz, so numbers are multiplied by 1000 when stored.
  double FrequencyErrorCurve[kSlotPoints];
  // Raised by the last curve step; a run that stops at a short curve leaves it 0.
  uint8_t CurvesDone;
  uint8_t reserved1529[7];
};
static_assert(sizeof(PhaseJumpMeas) == 1536);
static_assert(offsetof(PhaseJumpMeas, MaxFrequencyError) == 16);
static_assert(offsetof(PhaseJumpMeas, MaxEvm) == 32);
static_assert(offsetof(PhaseJumpMeas, MaxEvmState) == 48);
static_assert(offsetof(PhaseJumpMeas, MaxEvmPassed) == 50);
static_assert(offsetof(PhaseJumpMeas, PhdAboveStaticCount) == 52);
static_assert(offsetof(PhaseJumpMeas, MaxUePower) == 64);
static_assert(offsetof(PhaseJumpMeas, UePowerCurve) == 80);
static_assert(offsetof(PhaseJumpMeas, PhdCurve) == 448);
static_assert(offsetof(PhaseJumpMeas, EvmCurve) == 808);
static_assert(offsetof(PhaseJumpMeas, FrequencyErrorCurve) == 1168);
static_assert(offsetof(PhaseJumpMeas, CurvesDone) == 1528);

}  // namespace wcdmaphasejump
