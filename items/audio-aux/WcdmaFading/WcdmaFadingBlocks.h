// The stored blocks of "WCDMA Fading Tavex" (parameters 256 bytes, measurements 16 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace wcdmafading {

struct FadingParams {
  int32_t IddType;
  int32_t TestNumber;          // index into the test list
  double AwgnLevel;            // Ioc, dBm
  double DpchEcIor;            // dB
  double BlerLimit;            // %
  double IorIoc;               // dB
  int32_t TransmittedBlocks;
  uint8_t NotANumber;          // set by a "NAN" result, never cleared
  uint8_t reserved45[3];
  double DemoBlerBound;        // %
  char Name[40];
  char DataRate[10];           // kbps, as text
  char DataCommand[10];        // reference measurement channel
  int32_t RfChannel;
  int32_t Band;                // index into the band list
  uint8_t reserved124[4];
  double RfFrequency;          // MHz as configured, Hz after the tester's answer
  double UplinkCableLoss;      // dB
  char Description[40];
  double InsertionLoss;
  double CrestFactor;
  double BasebandInputRms;     // dB
  double BasebandInputCrest;   // dB
  double BasebandRms;          // dB
  uint8_t Calibration;
  uint8_t reserved225[7];
  double DownlinkCableLoss;    // dB
  uint8_t UserDefined;
  char OldDataCommand[15];
};
static_assert(sizeof(FadingParams) == 256);
static_assert(offsetof(FadingParams, AwgnLevel) == 8);
static_assert(offsetof(FadingParams, TransmittedBlocks) == 40);
static_assert(offsetof(FadingParams, NotANumber) == 44);
static_assert(offsetof(FadingParams, DemoBlerBound) == 48);
static_assert(offsetof(FadingParams, Name) == 56);
static_assert(offsetof(FadingParams, DataRate) == 96);
static_assert(offsetof(FadingParams, DataCommand) == 106);
static_assert(offsetof(FadingParams, RfChannel) == 116);
static_assert(offsetof(FadingParams, Band) == 120);
static_assert(offsetof(FadingParams, RfFrequency) == 128);
static_assert(offsetof(FadingParams, Description) == 144);
static_assert(offsetof(FadingParams, InsertionLoss) == 184);
static_assert(offsetof(FadingParams, BasebandRms) == 216);
static_assert(offsetof(FadingParams, Calibration) == 224);
static_assert(offsetof(FadingParams, DownlinkCableLoss) == 232);
static_assert(offsetof(FadingParams, UserDefined) == 240);
static_assert(offsetof(FadingParams, OldDataCommand) == 241);

struct FadingMeas {
  double Bler;  // %
  uint8_t Passed;
  uint8_t Executed;  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved10[6];
};
static_assert(sizeof(FadingMeas) == 16);
static_assert(offsetof(FadingMeas, Passed) == 8);
static_assert(offsetof(FadingMeas, Executed) == 9);

}  // namespace wcdmafading
