// The stored blocks of "GSM Measure All": parameters (328 bytes) and measurements (5904 bytes: three channels and twenty PCLs).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gsmfullmeas {

// Bits of "Selected Tests".
enum : uint32_t {
  kAvgPower = 1u << 0, kTemplate = 1u << 2, kTimingError = 1u << 3, kPeakPhaseError = 1u << 4,
  kRmsPhaseError = 1u << 5, kFrequencyError = 1u << 6, kRxLev = 1u << 8, kSpectrumSwitching = 1u << 9,
  kSpectrumModulation = 1u << 10, kFastBer = 1u << 11,
  kPclAvgPower = 1u << 12, kPclTemplate = 1u << 13, kPclTimingError = 1u << 14, kPclPeakPhaseError = 1u << 15,
  kPclRmsPhaseError = 1u << 16, kPclFrequencyError = 1u << 17,
  kVarPoint1 = 1u << 18, kVarPoint2 = 1u << 19, kVarPoint3 = 1u << 20, kVarPoint4 = 1u << 21,
  kSpectrumGraphs = 1u << 22,
  // The six transmitter tests at the highest PCL, at the other PCLs, and the four variable points.
  kTxTests = 0x7D, kPclTests = 0x3F000, kVarPoints = 0x3C0000,
  // Every bit a control of the dialogs stands for.
  kKnownTests = 0x7FFF7D,
};

// Bits of "Features".
enum : uint32_t { kBerEarly = 0x1, kDroppedCallToTestEnd = 0x2 };

struct GsmFullMeasParams {
  int32_t Network;        // 0 GSM400 … 4 GSM1900
  int32_t BandIndicator;  // handover band indicator: 0 GSM 1800, 1 GSM 1900
  uint32_t TchLowChannel;
  uint8_t TchLowChannelEnable;
  uint8_t reserved13[3];
  uint32_t TchMidChannel;
  uint8_t TchMidChannelEnable;
  uint8_t reserved21[3];
  uint32_t TchHighChannel;
  uint8_t TchHighChannelEnable;
  uint8_t reserved29[3];
  uint32_t TimeSlot;
  uint8_t reserved36[4];
  double TchLevel;        // dBm
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  uint32_t SelectedTests;
  uint32_t SelectedPcls;  // bit n: PCL n
  char Description[40];
  double FrequencyErrorUpperLimit;  // Hz, ±
  double RmsPhaseErrorUpperLimit;   // degrees
  double PeakPhaseErrorUpperLimit;  // degrees, ±
  double TimingErrorUpperLimit;     // bits, ±
  double BerClassIIUpperLimit;      // %
  uint32_t ModPowerBursts;
  uint32_t ModPowerBurstsOtherPcls;
  uint32_t BerFrames;
  uint32_t SpectrumModBursts;
  uint32_t SpectrumModOffsets;     // bits 0-10: 100 … 1800 kHz
  uint32_t SpectrumSwitchBursts;
  uint32_t SpectrumSwitchOffsets;  // bits 3, 4, 7, 10
  uint32_t AveragingType;          // 0 average, 1 maximum
  uint8_t DecodeGuardTailBits;
  uint8_t reserved185[3];
  int32_t Connector;  // 0 RF1, 1 RF2, any other: no connector commands
  double ReportTimer1;
  double VarOffsetFrequency[4];  // MHz
  int32_t SlotCount;
  uint8_t reserved236[4];
  double RxLevUpperLimit;  // dB
  double HiPcl0PowerLimit;
  double HiPcl10to13PowerLimit;
  double HiPcl14to15PowerLimit;
  double HiPcl1to9PowerLimit;
  double LoPcl16to19PowerLimit;
  double LoPcl5PowerLimit;
  double LoPcl6to15PowerLimit;
  uint8_t HandoverFlag;       // run state: a band handover was made
  uint8_t reserved305[3];
  int32_t CallStartingTime;   // run state: tick of the handover, ms
  uint32_t MaximumTime;       // s
  uint32_t Features;
  uint8_t KeepTchLevel;       // run state: the tester's level already equals "TCH Level"
  uint8_t RxLevNanFlag;       // run state
  uint8_t Autoranging;        // run state: the tester's level mode is automatic
  uint8_t reserved323[5];
};
static_assert(sizeof(GsmFullMeasParams) == 328);
static_assert(offsetof(GsmFullMeasParams, TchMidChannel) == 16);
static_assert(offsetof(GsmFullMeasParams, TchLevel) == 40);
static_assert(offsetof(GsmFullMeasParams, SelectedTests) == 64);
static_assert(offsetof(GsmFullMeasParams, Description) == 72);
static_assert(offsetof(GsmFullMeasParams, FrequencyErrorUpperLimit) == 112);
static_assert(offsetof(GsmFullMeasParams, ModPowerBursts) == 152);
static_assert(offsetof(GsmFullMeasParams, DecodeGuardTailBits) == 184);
static_assert(offsetof(GsmFullMeasParams, Connector) == 188);
static_assert(offsetof(GsmFullMeasParams, VarOffsetFrequency) == 200);
static_assert(offsetof(GsmFullMeasParams, SlotCount) == 232);
static_assert(offsetof(GsmFullMeasParams, RxLevUpperLimit) == 240);
static_assert(offsetof(GsmFullMeasParams, HiPcl0PowerLimit) == 248);
static_assert(offsetof(GsmFullMeasParams, LoPcl6to15PowerLimit) == 296);
static_assert(offsetof(GsmFullMeasParams, HandoverFlag) == 304);
static_assert(offsetof(GsmFullMeasParams, CallStartingTime) == 308);
static_assert(offsetof(GsmFullMeasParams, MaximumTime) == 312);
static_assert(offsetof(GsmFullMeasParams, Features) == 316);
static_assert(offsetof(GsmFullMeasParams, KeepTchLevel) == 320);
static_assert(offsetof(GsmFullMeasParams, Autoranging) == 322);

// The results of one channel (mid, low, high).
struct ChannelResults {
  double AvgBurstPower;  // dBm
  uint8_t AvgBurstPowerPassed, AvgBurstPowerExecuted;
  uint8_t TemplatePassed, TemplateExecuted;
  uint8_t reserved12[4];
  double TimingError;  // bits
  uint8_t TimingErrorPassed, TimingErrorExecuted;
  uint8_t reserved26[6];
  double PeakPhaseError;  // degrees
  uint8_t PeakPhaseErrorPassed, PeakPhaseErrorExecuted;
  uint8_t reserved42[6];
  double RmsPhaseError;  // degrees
  uint8_t RmsPhaseErrorPassed, RmsPhaseErrorExecuted;
  uint8_t reserved58[6];
  double FrequencyError;  // Hz
  uint8_t FrequencyErrorPassed, FrequencyErrorExecuted;
  uint8_t reserved74[2];
  uint32_t RxLev;
  uint8_t RxLevPassed, RxLevExecuted, RxLevDroppedCall;
  uint8_t reserved83[5];
  double SpectrumRefPower;  // dBm
  uint8_t SwitchingPassed, SwitchingExecuted, ModulationPassed, ModulationExecuted;
  uint8_t reserved100[4];
  double BerClassII;  // %
  uint8_t BerClassIIPassed, BerClassIIExecuted;
  uint8_t reserved114[6];
  double ModulationGraph[73];
  uint8_t ModulationGraphExecuted;
  uint8_t reserved705[7];
  double SwitchingGraph[73];
  uint8_t SwitchingGraphExecuted;
  uint8_t reserved1297[7];
  double VarPoints[16];  // 0-7 modulation, 8-15 switching
};
static_assert(sizeof(ChannelResults) == 1432);
static_assert(offsetof(ChannelResults, RxLev) == 76);
static_assert(offsetof(ChannelResults, SpectrumRefPower) == 88);
static_assert(offsetof(ChannelResults, BerClassII) == 104);
static_assert(offsetof(ChannelResults, ModulationGraph) == 120);
static_assert(offsetof(ChannelResults, ModulationGraphExecuted) == 704);
static_assert(offsetof(ChannelResults, SwitchingGraph) == 712);
static_assert(offsetof(ChannelResults, SwitchingGraphExecuted) == 1296);
static_assert(offsetof(ChannelResults, VarPoints) == 1304);

// The results at one PCL on the mid channel.
struct PclResults {
  double AvgBurstPower;
  uint8_t AvgBurstPowerPassed, AvgBurstPowerExecuted;
  uint8_t TemplatePassed, TemplateExecuted;
  uint8_t reserved12[4];
  double TimingError;
  uint8_t TimingErrorPassed, TimingErrorExecuted;
  uint8_t reserved26[6];
  double PeakPhaseError;
  uint8_t PeakPhaseErrorPassed, PeakPhaseErrorExecuted;
  uint8_t reserved42[6];
  double RmsPhaseError;
  uint8_t RmsPhaseErrorPassed, RmsPhaseErrorExecuted;
  uint8_t reserved58[6];
  double FrequencyError;
  uint8_t FrequencyErrorPassed, FrequencyErrorExecuted;
  uint8_t reserved74[6];
};
static_assert(sizeof(PclResults) == 80);
static_assert(offsetof(PclResults, FrequencyErrorExecuted) == 73);

// The channels in the order the block, the run and the report take them.
enum Channel : int { kMid = 0, kLow = 1, kHigh = 2 };

struct GsmFullMeasMeas {
  uint8_t HandoverPassed, HandoverExecuted;
  uint8_t reserved2[2];
  int32_t RxLevStartCount;
  ChannelResults Channels[3];  // mid, low, high
  PclResults Pcl[20];
};
static_assert(sizeof(GsmFullMeasMeas) == 5904);
static_assert(offsetof(GsmFullMeasMeas, Channels) == 8);
static_assert(offsetof(GsmFullMeasMeas, Channels[1]) == 1440);
static_assert(offsetof(GsmFullMeasMeas, Channels[2]) == 2872);
static_assert(offsetof(GsmFullMeasMeas, Pcl) == 4304);

}  // namespace gsmfullmeas
