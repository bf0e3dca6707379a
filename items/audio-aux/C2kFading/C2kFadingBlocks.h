// The stored blocks of "CDMA 2000 Fading Tavex" (parameters 232 bytes, measurements 32 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2kfading {

struct FadingParams {
  int32_t IddType;
  char Description[40];
  char AuxDeviceName[15];      // the generator's configured name
  uint8_t reserved59[5];
  int32_t TestNumber;          // index into the test list
  int32_t BandClass;           // index into the band list
  double IorIoc;               // dB
  double AwgnLevel;            // Ioc, dBm
  double PilotEcIor;           // dB
  double TrafficEcIor;         // dB
  double FerLimit;             // %
  int32_t MaxFrames;
  int32_t DataRate;            // index into the data rate list; the files keep it only byte for byte
  int32_t RfChannel;
  uint8_t reserved124[4];
  double DownlinkCableLoss;    // dB
  double UplinkCableLoss;      // dB
  uint8_t Calibration;
  uint8_t UserDefined;
  uint8_t reserved146[2];
  int32_t RadioConfiguration;  // index into the radio configuration list
  int32_t ChannelSimulator;    // index into the channel simulator list
  int32_t FpcMode;             // index into the FPC mode list
  uint8_t NotANumber;          // set by a "NAN" result, never cleared
  uint8_t reserved161[7];
  double RfFrequency;          // MHz, given to the fading simulator
  double InsertionLoss;
  double CrestFactor;
  double BasebandInputRms;     // dB
  double BasebandInputCrest;   // dB
  double BasebandRms;          // dB
  double Speed;                // km/h
  double MinConfidence;        // %
};
static_assert(sizeof(FadingParams) == 232);
static_assert(offsetof(FadingParams, Description) == 4);
static_assert(offsetof(FadingParams, AuxDeviceName) == 44);
static_assert(offsetof(FadingParams, TestNumber) == 64);
static_assert(offsetof(FadingParams, IorIoc) == 72);
static_assert(offsetof(FadingParams, FerLimit) == 104);
static_assert(offsetof(FadingParams, MaxFrames) == 112);
static_assert(offsetof(FadingParams, DataRate) == 116);
static_assert(offsetof(FadingParams, RfChannel) == 120);
static_assert(offsetof(FadingParams, DownlinkCableLoss) == 128);
static_assert(offsetof(FadingParams, Calibration) == 144);
static_assert(offsetof(FadingParams, UserDefined) == 145);
static_assert(offsetof(FadingParams, RadioConfiguration) == 148);
static_assert(offsetof(FadingParams, FpcMode) == 156);
static_assert(offsetof(FadingParams, NotANumber) == 160);
static_assert(offsetof(FadingParams, RfFrequency) == 168);
static_assert(offsetof(FadingParams, BasebandRms) == 208);
static_assert(offsetof(FadingParams, Speed) == 216);
static_assert(offsetof(FadingParams, MinConfidence) == 224);

struct FadingMeas {
  double Fer;  // %
  uint8_t Passed;
  uint8_t Executed;  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved10[6];
  double Confidence;  // %
  int32_t Frames;
  uint8_t reserved28[4];
};
static_assert(sizeof(FadingMeas) == 32);
static_assert(offsetof(FadingMeas, Executed) == 9);
static_assert(offsetof(FadingMeas, Confidence) == 16);
static_assert(offsetof(FadingMeas, Frames) == 24);

}  // namespace c2kfading
