// The stored blocks of "WCDMA Find Attenuation" (parameters 256 bytes, measurements 432 bytes) and the bits of "Selected Tests".
#pragma once
#include <cstddef>
#include <cstdint>

namespace wcdmalossfinder {

struct LossParams {
  int32_t OperatingBandIndex;  // 0 to 8: bands I to IX
  uint8_t pad4[4];
  double RfLevel;  // dBm
  double AichLevel;
  double DpdchLevel;
  double PccpchLevel;
  double CpichLevel;
  double PschLevel;
  double PichLevel;
  double SccpchLevel;
  double SschLevel;
  double DpcchDpdchOffset;
  double UeTargetPower;  // dBm
  uint32_t TargetPowerType;
  uint8_t pad100[4];
  double ManualLevel;  // dBm
  uint8_t Autoranging;
  uint8_t pad113[7];
  double AttenuationInStart;   // dB
  double AttenuationOutStart;  // dB
  char Description[40];
  uint32_t SelectedTests;
  uint32_t PowerAveraging;
  uint32_t ReportStartTick;  // ms
  uint32_t HoldoffTime;      // ms
  int32_t Connector;
  int32_t TpcAlgorithmMode;
  int32_t DownlinkChannel[3];  // low, middle, high
  uint8_t pad212[4];
  double CpichLowerLimit;
  double CpichUpperLimit;
  double MaxPowerLowerLimit;
  double MaxPowerUpperLimit;
  int32_t ClosedLoopStartTick;  // ms
  uint8_t pad252[4];
};
static_assert(sizeof(LossParams) == 256);
static_assert(offsetof(LossParams, RfLevel) == 8);
static_assert(offsetof(LossParams, UeTargetPower) == 88);
static_assert(offsetof(LossParams, TargetPowerType) == 96);
static_assert(offsetof(LossParams, ManualLevel) == 104);
static_assert(offsetof(LossParams, Autoranging) == 112);
static_assert(offsetof(LossParams, AttenuationInStart) == 120);
static_assert(offsetof(LossParams, Description) == 136);
static_assert(offsetof(LossParams, SelectedTests) == 176);
static_assert(offsetof(LossParams, HoldoffTime) == 188);
static_assert(offsetof(LossParams, Connector) == 192);
static_assert(offsetof(LossParams, DownlinkChannel) == 200);
static_assert(offsetof(LossParams, CpichLowerLimit) == 216);
static_assert(offsetof(LossParams, MaxPowerUpperLimit) == 240);
static_assert(offsetof(LossParams, ClosedLoopStartTick) == 248);

// One channel's measurements: the maximum power and the two values of the phone's seven reports.
struct ChannelMeas {
  double MaximumPowerRms;  // dBm
  double Report[7][2];     // minimum, maximum CPICH level, dBm
};
static_assert(sizeof(ChannelMeas) == 120);

struct LossMeas {
  double NominalMaxPower;  // dBm, of the phone's power class
  double reserved8;
  ChannelMeas Channel[3];     // low, middle, high
  double Calculated[3][2];    // per channel: attenuation out, attenuation in (dB)
  uint8_t Executed[3];
  uint8_t pad427[5];
};
static_assert(sizeof(LossMeas) == 432);
static_assert(offsetof(LossMeas, Channel) == 16);
static_assert(offsetof(LossMeas, Channel[1]) == 136);
static_assert(offsetof(LossMeas, Channel[2]) == 256);
static_assert(offsetof(LossMeas, Calculated) == 376);
static_assert(offsetof(LossMeas, Executed) == 424);

// "Selected Tests".
constexpr uint32_t kDeriveIn = 0x2000;
constexpr uint32_t kDeriveOut = 0x10000000;
constexpr uint32_t kSkipLevels = 0x20000000;
constexpr int kOut = 0, kIn = 1;  // second index of Calculated

}  // namespace wcdmalossfinder
