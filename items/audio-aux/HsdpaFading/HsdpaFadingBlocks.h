// The stored blocks of "HSDPA Enhanced, Type 1" (parameters 296 bytes, measurements 32 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace hsdpafading {

struct FadingParams {
  int32_t IddType;
  char Description[40];
  char AuxDeviceName[15];
  uint8_t reserved59[5];
  int32_t TestNumber;         // index into the test list
  uint8_t reserved68[4];
  double IorIoc;              // dB
  double AwgnLevel;           // Ioc, dBm
  double HsPdsch;             // the channel levels are Ec/Ior, dB
  double HsScch;
  double PCpich;
  double PCcpch;
  double Sch;
  double Pich;
  double Dpch;
  double Ocns;
  int32_t MaximumFrames;
  int32_t RfChannel;
  int32_t Band;               // index into the band list
  uint8_t reserved164[4];
  double DownlinkCableLoss;   // tester, dB
  double GeneratorCableLoss;  // generator downlink, dB
  double UplinkCableLoss;     // tester, dB
  uint8_t UserDefined;
  uint8_t NotANumber;         // set by a "NAN" result, never cleared
  uint8_t reserved194[6];
  double RfFrequency;         // MHz as configured, Hz after the tester's answer
  double InsertionLoss;
  double CrestFactor;
  double BasebandInputRms;    // dB
  double BasebandInputCrest;  // dB
  double BasebandInputPeak;   // dB
  double BasebandRms;         // dB
  uint8_t Calibration;
  uint8_t reserved257[3];
  int32_t Propagation;        // index into the propagation list
  double MinimumThroughput;   // kbps
  int32_t HSet;               // index 0..5 for H-Set 1 to 6
  uint8_t reserved276[4];
  double MaximumPem;          // %
  int32_t Mode;               // which of the H-Set's two reference channels
  uint8_t reserved292[4];
};
static_assert(sizeof(FadingParams) == 296);
static_assert(offsetof(FadingParams, Description) == 4);
static_assert(offsetof(FadingParams, AuxDeviceName) == 44);
static_assert(offsetof(FadingParams, TestNumber) == 64);
static_assert(offsetof(FadingParams, IorIoc) == 72);
static_assert(offsetof(FadingParams, HsPdsch) == 88);
static_assert(offsetof(FadingParams, Ocns) == 144);
static_assert(offsetof(FadingParams, MaximumFrames) == 152);
static_assert(offsetof(FadingParams, Band) == 160);
static_assert(offsetof(FadingParams, DownlinkCableLoss) == 168);
static_assert(offsetof(FadingParams, UplinkCableLoss) == 184);
static_assert(offsetof(FadingParams, UserDefined) == 192);
static_assert(offsetof(FadingParams, NotANumber) == 193);
static_assert(offsetof(FadingParams, RfFrequency) == 200);
static_assert(offsetof(FadingParams, BasebandInputRms) == 224);
static_assert(offsetof(FadingParams, BasebandInputCrest) == 232);
static_assert(offsetof(FadingParams, BasebandInputPeak) == 240);
static_assert(offsetof(FadingParams, BasebandRms) == 248);
static_assert(offsetof(FadingParams, Calibration) == 256);
static_assert(offsetof(FadingParams, Propagation) == 260);
static_assert(offsetof(FadingParams, MinimumThroughput) == 264);
static_assert(offsetof(FadingParams, HSet) == 272);
static_assert(offsetof(FadingParams, MaximumPem) == 280);
static_assert(offsetof(FadingParams, Mode) == 288);

struct FadingMeas {
  double Throughput;           // kbps
  uint8_t ThroughputPassed;
  uint8_t ThroughputExecuted;  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved10[6];
  double Pem;                  // %
  uint8_t PemPassed;
  uint8_t PemExecuted;
  uint8_t reserved26[2];
  int32_t Frames;
};
static_assert(sizeof(FadingMeas) == 32);
static_assert(offsetof(FadingMeas, ThroughputPassed) == 8);
static_assert(offsetof(FadingMeas, ThroughputExecuted) == 9);
static_assert(offsetof(FadingMeas, Pem) == 16);
static_assert(offsetof(FadingMeas, PemPassed) == 24);
static_assert(offsetof(FadingMeas, PemExecuted) == 25);
static_assert(offsetof(FadingMeas, Frames) == 28);

}  // namespace hsdpafading
