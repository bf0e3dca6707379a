// The stored blocks of "WCDMA Echotest": the 208-byte parameter block and the 2-byte verdict.
#pragma once
#include <cstddef>
#include <cstdint>

namespace wcdmaecho {

// Fixes the byte layout of two blocks that are handled as raw memory: the settings of an echo test
// run and its two-byte result. Bytes without a named use are spelled out as reserved arrays, so
// that the place of a field can be read here and is checked at compile time below.
struct EchoParams {
  double AichLevel, DpdchLevel, PccpchLevel, CpichLevel, PschLevel, PichLevel, SccpchLevel, SschLevel;
  double RfLevel;
  double UeTargetPower;
  uint32_t DownlinkChannel;
  uint8_t reserved84[4];
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  int32_t Connector;
  uint8_t reserved148[4];
  double CurrentUePower;
  uint8_t reserved160[4];
  uint8_t NoTargetPowerSelected;
  uint8_t reserved165[3];
  double ManualLevel;
  uint8_t Autoranging;
  uint8_t reserved177[7];
  double DpcchDpdchOffset;
  uint32_t TargetPowerType;
  int32_t TpcAlgorithmMode;
  int32_t OperatingBandIndex;
  uint8_t reserved204[4];
};
// A field that changes size or place must fail here, since the blocks are copied as bytes.
// DownlinkChannel, for instance, starts at 80 and ends at 84, and the four reserved bytes bring
// AttenuationIn to 88.
static_assert(sizeof(EchoParams) == 208);
static_assert(offsetof(EchoParams, DownlinkChannel) == 80);
static_assert(offsetof(EchoParams, AttenuationIn) == 88);
static_assert(offsetof(EchoParams, Description) == 104);
static_assert(offsetof(EchoParams, Connector) == 144);
static_assert(offsetof(EchoParams, CurrentUePower) == 152);
static_assert(offsetof(EchoParams, NoTargetPowerSelected) == 164);
static_assert(offsetof(EchoParams, ManualLevel) == 168);
static_assert(offsetof(EchoParams, Autoranging) == 176);
static_assert(offsetof(EchoParams, DpcchDpdchOffset) == 184);
static_assert(offsetof(EchoParams, TargetPowerType) == 192);
static_assert(offsetof(EchoParams, TpcAlgorithmMode) == 196);
static_assert(offsetof(EchoParams, OperatingBandIndex) == 200);

// EchoPassed 0 alone is not a failed echo: the runs expect state 1 beside it when the operator
// refuses, and 0 in both when the run stopped before the question.
struct EchoResult {
  uint8_t EchoPassed;
  uint8_t EchoState;
};
static_assert(sizeof(EchoResult) == 2);

}  // namespace wcdmaecho
