// The stored blocks of "CDMA 2000 Call Testset" (parameters 576 bytes, measurements 552 bytes and the curves the selection adds) and its selection bits.
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2ksuite {

// "Selected Tests": one bit per sub-measurement, in the order of the dialog's boxes.
enum : uint32_t {
  // The bits are or-ed into one word that is stored as a plain number, so giving a bit another
  // value would change what blocks saved earlier select.
  kMagnitudeError = 0x1,
  kEvm = 0x2,
  kPhaseError = 0x4,
  kWaveformQuality = 0x8,
  kTimeError = 0x10,
  kCarrierFeedthrough = 0x20,
  kIqImbalance = 0x40,
  kNoTest = 0x80,  // set in the default, belongs to no box
  kGatedPower = 0x100,
  kSideband = 0x200,
  kClosedLoop = 0x400,
  kTimeResponse = 0x800,
  // Counts only together with kTimeResponse. Alone it selects no curve and adds no bytes to the
  // measurement block, and kCdpCurves depends on kCdp in the same way.
  kTimeResponseCurves = 0x1000,
  kMaximumPower = 0x2000,
  kMinimumPower = 0x4000,
  kFer = 0x8000,
  kFrequencyError = 0x10000,
  kOpenLoop1 = 0x20000,
  kOpenLoop2 = 0x40000,
  kOpenLoop3 = 0x80000,
  kCdp = 0x100000,
  kCdpCurves = 0x200000,
  kAcp = 0x400000,
  kAcpGraph = 0x800000,
};
// 0x1E9FF is 125439: the seven bits 0x1 to 0x40, the spare 0x80, gated power, time response,
// maximum and minimum power, frame error rate and frequency error. Sideband, closed loop, the open
// loops, both curve bits, code domain power and ACP start out clear.
constexpr uint32_t kDefaultTests = 0x1E9FF;

// "Optimization": which tester measurements the selection combines; 0x10 marks a mobile on HPSK.
enum : int32_t { kMaskFer = 0x1, kMaskSideband = 0x2, kMaskOverview = 0x4, kMaskModulation = 0x8, kMaskHpsk = 0x10 };

// The fields stand at fixed byte positions of a stored block. The reserved arrays spell out the
// gaps that alignment would otherwise create, so each double starts on a multiple of 8 and the
// gaps can be filled with known bytes.
struct C2kSuiteParams {
  uint32_t PnOffset;
  uint32_t RfChannel;
  double RfLevel;
  uint32_t Fch;
  uint8_t reserved0[4];
  double FchLevel;
  uint32_t FchFrameOffset;
  uint32_t Sch0;
  double Sch0Level;
  uint32_t Sch0FrameOffset;
  uint32_t Sch0Qof;
  double PilotLevel;
  uint8_t AwgnActive;  // flag
  uint8_t reserved1[7];
  double AwgnLevel;
  uint8_t OcnsActive;  // flag
  uint8_t reserved2[7];
  double FrequencyOffset;
  double AttenuationIn;
  double AttenuationOut;
  uint32_t SelectedTests;
  // The text takes bytes 116 to 155. The four reserved bytes after it bring the first limit to
  // 160, a multiple of 8, so a longer text would move the fields that follow.
  char Description[40];
  uint8_t reserved3[4];
  double CarrierFeedthruUpperLimit;
  double CarrierFrequencyErrorUpperLimit;
  double ClosedLoopBsLevel;
  double ClosedLoopDownRange;
  double ClosedLoopUpRange;
  double EvmPeakUpperLimit;
  double EvmRmsUpperLimit;
  double FerUpperLimit;
  double IqImbalanceUpperLimit;
  double PeakMagnitudeErrorUpperLimit;
  double RmsMagnitudeErrorUpperLimit;
  double MaximumPowerBsLevel;
  double MaximumPowerLowerLimit;
  double MaximumPowerUpperLimit;
  double MinimumPowerBsLevel;
  double MinimumPowerUpperLimit;
  double OpenLoopBsLevel1;
  double OpenLoopLowerLimit1;
  double OpenLoopUpperLimit1;
  double OpenLoopBsLevel2;
  double OpenLoopLowerLimit2;
  double OpenLoopUpperLimit2;
  double OpenLoopBsLevel3;
  double OpenLoopLowerLimit3;
  double OpenLoopUpperLimit3;
  double PeakPhaseErrorUpperLimit;
  double RmsPhaseErrorUpperLimit;
  uint32_t RxAveraging;
  uint8_t reserved4[4];
  double TimingErrorUpperLimit;
  uint32_t TxAveraging;
  uint32_t PowerAveraging;
  double WaveformQualityLowerLimit;
  double SbFrequencyOffset;
  double SbLowFrequencyUpperLimit;
  double SbHighFrequencyUpperLimit;
  int32_t MeasurementMode;
  // Holds the kMask bits. The run itself writes here: the answer about the radio configuration
  // adds kMaskHpsk, and later steps choose their commands by it.
  int32_t Optimization;
  int32_t Connector;
  uint8_t reserved5[4];
  double ConfidenceLevel;
  int32_t CdpResultOrder;
  uint32_t CdpAveraging;
  int32_t CdpSpreadingFactor;
  uint8_t reserved6[4];
  double CdpUpperLimit;
  uint8_t CheckLeakage;  // flag
  uint8_t reserved7[3];
  uint32_t AcpAveraging;
  double AcpOffset[4];
  uint8_t AcpEnable[4];  // flags
  uint8_t reserved8[4];
  double AcpUpperLimit[4];
  uint8_t OptimizeTrigger;  // flag
  uint8_t reserved9[3];
  int32_t ServiceOption;
  int32_t BandClass;
  uint8_t reserved10[4];
};
// These checks stop the build when an edit moves a field. A moved field would still compile
// elsewhere, but stored blocks would be read at the wrong bytes.
static_assert(sizeof(C2kSuiteParams) == 576);
static_assert(offsetof(C2kSuiteParams, FchLevel) == 24);
static_assert(offsetof(C2kSuiteParams, PilotLevel) == 56);
static_assert(offsetof(C2kSuiteParams, AwgnLevel) == 72);
static_assert(offsetof(C2kSuiteParams, FrequencyOffset) == 88);
static_assert(offsetof(C2kSuiteParams, SelectedTests) == 112);
static_assert(offsetof(C2kSuiteParams, Description) == 116);
static_assert(offsetof(C2kSuiteParams, CarrierFeedthruUpperLimit) == 160);
static_assert(offsetof(C2kSuiteParams, ClosedLoopBsLevel) == 176);
static_assert(offsetof(C2kSuiteParams, OpenLoopBsLevel1) == 288);
static_assert(offsetof(C2kSuiteParams, RxAveraging) == 376);
static_assert(offsetof(C2kSuiteParams, TimingErrorUpperLimit) == 384);
static_assert(offsetof(C2kSuiteParams, PowerAveraging) == 396);
static_assert(offsetof(C2kSuiteParams, MeasurementMode) == 432);
static_assert(offsetof(C2kSuiteParams, Connector) == 440);
static_assert(offsetof(C2kSuiteParams, ConfidenceLevel) == 448);
static_assert(offsetof(C2kSuiteParams, CdpUpperLimit) == 472);
static_assert(offsetof(C2kSuiteParams, CheckLeakage) == 480);
static_assert(offsetof(C2kSuiteParams, AcpAveraging) == 484);
static_assert(offsetof(C2kSuiteParams, AcpOffset) == 488);
static_assert(offsetof(C2kSuiteParams, AcpEnable) == 520);
static_assert(offsetof(C2kSuiteParams, AcpUpperLimit) == 528);
static_assert(offsetof(C2kSuiteParams, OptimizeTrigger) == 560);
static_assert(offsetof(C2kSuiteParams, ServiceOption) == 564);
static_assert(offsetof(C2kSuiteParams, BandClass) == 568);

// A judged value: the value, its passed flag and its executed byte (0 not performed, 1 measured, 0xFF "NAN").
#define C2KSUITE_RESULT(name) \
  double name;                \
  uint8_t name##Passed;       \
  uint8_t name##Executed;     \
  uint8_t name##Reserved[6]

// Each macro result takes 16 bytes: 8 for the value, two state bytes and six reserved. The 18
// results from byte 16 on therefore end at 16 + 18 * 16 = 304, where WaveformQuality starts; from
// there on the state bytes are packed by hand.
struct C2kSuiteMeas {
  double OcnsLevel;
  uint8_t OcnsLevelMeasured;  // flag
  uint8_t reserved0[7];
  C2KSUITE_RESULT(CarrierFeedthru);
  C2KSUITE_RESULT(CarrierFrequencyError);
  C2KSUITE_RESULT(ClosedLoopDownRange);
  C2KSUITE_RESULT(ClosedLoopUpRange);
  C2KSUITE_RESULT(EvmPeak);
  C2KSUITE_RESULT(EvmRms);
  C2KSUITE_RESULT(Fer);
  C2KSUITE_RESULT(IqImbalance);
  C2KSUITE_RESULT(MagnitudeErrorPeak);
  C2KSUITE_RESULT(MagnitudeErrorRms);
  C2KSUITE_RESULT(MaximumPower);
  C2KSUITE_RESULT(MinimumPower);
  C2KSUITE_RESULT(OpenLoopPower1);
  C2KSUITE_RESULT(OpenLoopPower2);
  C2KSUITE_RESULT(OpenLoopPower3);
  C2KSUITE_RESULT(PeakPhaseError);
  C2KSUITE_RESULT(RmsPhaseError);
  C2KSUITE_RESULT(TimingError);
  double WaveformQuality;
  uint8_t WaveformQualityPassed;
  uint8_t WaveformQualityExecuted;
  uint8_t GatedPassed;
  uint8_t GatedExecuted;
  // Step n (1 to 4) has its verdict at index 2 * (n - 1) and its state right after it, so step 3
  // uses bytes 4 and 5.
  uint8_t TimeResponse[8];  // passed, executed of steps 1 to 4
  uint8_t reserved1[4];
  C2KSUITE_RESULT(SbLowerLevel);
  double SbHigherLevel;
  uint8_t SbHigherLevelPassed;
  uint8_t SbHigherLevelExecuted;
  uint8_t reserved2[2];
  // The curve slots hold no address in a stored block: 0, the curves lie behind the block.
  uint32_t CurveSlot1;
  uint8_t CurveRead1;  // flag
  uint8_t reserved3[3];
  uint32_t CurveSlot2;
  uint8_t CurveRead2;
  uint8_t reserved4[3];
  uint32_t CurveSlot3;
  uint8_t CurveRead3;
  uint8_t reserved5[3];
  uint32_t CurveSlot4;
  uint8_t CurveRead4;
  uint8_t reserved6[3];
  uint32_t CdpSlotI;
  uint32_t CdpSlotQ;
  uint8_t CdpIPassed;
  uint8_t CdpQPassed;
  uint8_t CdpPassed;
  uint8_t CdpExecuted;
  double AcpChannelPower;
  uint8_t AcpExecuted;
  uint8_t AcpPassed;
  uint8_t reserved7[6];
  // The offsets mirror around the middle: for k from 0 to 3, the lower side of offset k + 1 is at
  // 3 - k and the upper side at 4 + k.
  double Acp[8];       // -ACP4, -ACP3, -ACP2, -ACP1, ACP1, ACP2, ACP3, ACP4
  // Because the carrier takes index 4, the lower side keeps its index while the upper side moves
  // up by one: Acp[7] appears at AcpGraph[8].
  double AcpGraph[9];  // the eight with the carrier (0.0) between -ACP1 and ACP1
};
#undef C2KSUITE_RESULT
// The curves start directly at sizeof(C2kSuiteMeas), so a change of this size would shift them as
// well as the fields.
static_assert(sizeof(C2kSuiteMeas) == 552);
static_assert(offsetof(C2kSuiteMeas, CarrierFeedthru) == 16);
static_assert(offsetof(C2kSuiteMeas, FerExecuted) == 121);
static_assert(offsetof(C2kSuiteMeas, TimingError) == 288);
static_assert(offsetof(C2kSuiteMeas, WaveformQualityExecuted) == 313);
static_assert(offsetof(C2kSuiteMeas, GatedExecuted) == 315);
static_assert(offsetof(C2kSuiteMeas, TimeResponse) == 316);
static_assert(offsetof(C2kSuiteMeas, SbLowerLevel) == 328);
static_assert(offsetof(C2kSuiteMeas, SbHigherLevelExecuted) == 353);
static_assert(offsetof(C2kSuiteMeas, CurveSlot1) == 356);
static_assert(offsetof(C2kSuiteMeas, CurveRead4) == 384);
static_assert(offsetof(C2kSuiteMeas, CdpSlotI) == 388);
static_assert(offsetof(C2kSuiteMeas, CdpExecuted) == 399);
static_assert(offsetof(C2kSuiteMeas, AcpChannelPower) == 400);
static_assert(offsetof(C2kSuiteMeas, AcpPassed) == 409);
static_assert(offsetof(C2kSuiteMeas, Acp) == 416);
static_assert(offsetof(C2kSuiteMeas, AcpGraph) == 480);

// The curves behind the block: four time-response curves, then the I and Q code domain curves.
constexpr size_t kCurvePoints = 320;
// Room for the larger spreading factor, 32. With factor 16 an answer fills half of each curve.
constexpr size_t kCdpPoints = 32;
constexpr size_t kCurvesSize = 4 * kCurvePoints * sizeof(double);  // 10240
constexpr size_t kCdpSize = 2 * kCdpPoints * sizeof(double);       // 512
// The largest size_t, which no real position reaches. Compare with it before adding the result to
// a pointer.
constexpr size_t kAbsent = static_cast<size_t>(-1);

// Both bits are required, hence the comparison with the whole pair and not with zero: 0x1800 gives
// true, 0x800 or 0x1000 alone gives false.
inline bool HasCurves(uint32_t selected) {
  return (selected & (kTimeResponse | kTimeResponseCurves)) == (kTimeResponse | kTimeResponseCurves);
}
inline bool HasCdpCurves(uint32_t selected) { return (selected & (kCdp | kCdpCurves)) == (kCdp | kCdpCurves); }
// Gives 552 without curves, 10792 with the time-response curves, 1064 with the code domain curves
// and 11304 with both. A buffer must be sized with the same selection that is later used to find
// the curves in it.
inline size_t MeasSizeOf(uint32_t selected) {
  return sizeof(C2kSuiteMeas) + (HasCurves(selected) ? kCurvesSize : 0) + (HasCdpCurves(selected) ? kCdpSize : 0);
}
// Where time-response curve `step` (0-3) lies, or kAbsent.
inline size_t CurveAt(uint32_t selected, int step) {
  // Each curve takes 320 * 8 = 2560 bytes, so step 2 lies at 552 + 5120 = 5672. The step is not
  // checked against its range here.
  return HasCurves(selected) ? sizeof(C2kSuiteMeas) + static_cast<size_t>(step) * kCurvePoints * sizeof(double)
                             : kAbsent;
}
// Where the I (0) or Q (1) code domain curve lies, or kAbsent.
inline size_t CdpCurveAt(uint32_t selected, int signal) {
  if (!HasCdpCurves(selected)) return kAbsent;
  // The code domain curves move back when the time-response curves are present: Q lies at 552 +
  // 256 = 808 without them and at 11048 with them.
  return sizeof(C2kSuiteMeas) + (HasCurves(selected) ? kCurvesSize : 0) +
         static_cast<size_t>(signal) * kCdpPoints * sizeof(double);
}

}  // namespace c2ksuite
