// The stored blocks of "GSM Call Testset" (parameters 400 bytes, measurements 536 bytes and the traces the selection asks for).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gsmsuite {

// Bits of "Selected Tests".
enum : uint32_t {
  kAvgPower = 0x1, kPeakPower = 0x2, kTemplate = 0x4, kTimingError = 0x8, kPowerGraph = 0x10,
  kPeakPhaseError = 0x20, kRmsPhaseError = 0x40, kOriginOffset = 0x80, kIqImbalance = 0x100,
  kFrequencyError = 0x200, kPhaseErrorGraph = 0x400, kRxQual = 0x800, kRxLev = 0x1000,
  kSpectrumSwitching = 0x2000, kSpectrumModulation = 0x4000, kModulationGraph = 0x8000,
  kSwitchingGraph = 0x10000, kAllTests = 0x1FFFF,
};

// Receiver tests of "Rx Test Mode".
enum : int32_t { kNoRxTest = 0, kRxBer = 1, kRxRfer = 2, kRxBbb = 3 };

struct GsmSuiteParams {
  int32_t Network;  // 0 GSM400 … 4 GSM1900
  uint32_t TchChannel;
  double TchLevel;  // dBm
  uint32_t Pcl;
  uint8_t reserved20[4];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  uint32_t SelectedTests;
  char Description[40];
  uint8_t reserved84[4];
  double FrequencyErrorUpperLimit;   // Hz
  double RmsPhaseErrorUpperLimit;    // degrees
  double PeakPhaseErrorUpperLimit;   // degrees
  double TimingErrorUpperLimit;      // bits
  double AvgBurstPowerUpperLimit;    // dBm
  double AvgBurstPowerLowerLimit;    // dBm
  double BerClassIIUpperLimit;       // %
  double BerClassIbUpperLimit;       // %
  double BerErasedFramesUpperLimit;  // %
  uint32_t RxLevUpperLimit;
  uint32_t RxLevLowerLimit;
  uint32_t RxQualUpperLimit;
  uint32_t ModPowerBursts;
  uint32_t BerFrames;
  uint32_t SpectrumModBursts;
  uint32_t SpectrumModOffsets;  // bit n: offset n of kModulationOffsetsKHz
  uint8_t reserved188[4];
  double IqImbalanceUpperLimit;  // dB
  double OriginOffsetUpperLimit;  // dB
  uint32_t SpectrumSwitchBursts;
  uint32_t SpectrumSwitchOffsets;  // bits 0x8, 0x10, 0x80, 0x400
  uint32_t AveragingType;          // 0 average, 1 maximum
  uint8_t IqImbalanceSelected;     // flag, written by the dialog only
  uint8_t OriginOffsetSelected;    // flag, written by the dialog only
  uint8_t PeakBurstPowerSelected;  // flag, nobody writes it
  uint8_t PeakPhaseErrorSelected;  // flag, nobody writes it
  uint8_t RmsPhaseErrorSelected;   // flag, nobody writes it
  uint8_t reserved225[3];
  uint32_t TimeSlot;
  double MaximumTime;  // s, the handover's wait
  int32_t RxTestMode;
  int32_t Optimization;           // derived at every step, read by nobody
  uint8_t PowerMeasFlag;          // derived flags, recomputed at every step
  uint8_t ModulationMeasFlag;
  uint8_t OnlyModulationMeasFlag;
  uint8_t PowerMprMeasFlag;
  uint32_t MeasSlot;
  uint8_t DecodeGuardTailBits;  // flag
  uint8_t reserved257[7];
  double BerSyncTime;  // s
  // Run state: what the tester reported during the run, and the handover's record.
  int32_t Connector;  // 0 RF1, 1 RF2
  uint8_t GprsOption;
  uint8_t PacketDataActive;
  uint8_t MultiSlotActive;
  uint8_t reserved279;
  double CallStartingTime;  // tick count (ms) of the handover
  uint8_t HandoverFlag;
  uint8_t reserved289[7];
  double ReportTimer1;  // tick count (ms), read by nobody
  double ReportTimer2;  // nobody writes it
  uint8_t VarOffsetActive[4];  // flags
  uint8_t reserved316[4];
  double VarOffsetFrequency[4];  // MHz
  int32_t SlotCount;
  uint8_t SpectrumMeasActivated;  // derived: both spectra in one measurement
  uint8_t VarOffsetAny;           // derived: some variable point in use
  uint8_t Confidence;             // flag
  uint8_t reserved359;
  int32_t ConfidenceFailed;  // list index
  int32_t ConfidencePassed;  // list index
  int32_t ResultWindow;      // list index
  uint8_t reserved372[4];
  double BadDut;  // shown, never sent
  double MinimumTestTime;  // s
  uint8_t Autoranging;  // run state: the tester's level mode was automatic
  uint8_t reserved393[7];
};
static_assert(sizeof(GsmSuiteParams) == 400);
static_assert(offsetof(GsmSuiteParams, TchLevel) == 8);
static_assert(offsetof(GsmSuiteParams, Pcl) == 16);
static_assert(offsetof(GsmSuiteParams, AttenuationIn) == 24);
static_assert(offsetof(GsmSuiteParams, SelectedTests) == 40);
static_assert(offsetof(GsmSuiteParams, Description) == 44);
static_assert(offsetof(GsmSuiteParams, FrequencyErrorUpperLimit) == 88);
static_assert(offsetof(GsmSuiteParams, BerErasedFramesUpperLimit) == 152);
static_assert(offsetof(GsmSuiteParams, RxLevUpperLimit) == 160);
static_assert(offsetof(GsmSuiteParams, SpectrumModOffsets) == 184);
static_assert(offsetof(GsmSuiteParams, IqImbalanceUpperLimit) == 192);
static_assert(offsetof(GsmSuiteParams, SpectrumSwitchBursts) == 208);
static_assert(offsetof(GsmSuiteParams, AveragingType) == 216);
static_assert(offsetof(GsmSuiteParams, IqImbalanceSelected) == 220);
static_assert(offsetof(GsmSuiteParams, RmsPhaseErrorSelected) == 224);
static_assert(offsetof(GsmSuiteParams, TimeSlot) == 228);
static_assert(offsetof(GsmSuiteParams, MaximumTime) == 232);
static_assert(offsetof(GsmSuiteParams, RxTestMode) == 240);
static_assert(offsetof(GsmSuiteParams, Optimization) == 244);
static_assert(offsetof(GsmSuiteParams, PowerMeasFlag) == 248);
static_assert(offsetof(GsmSuiteParams, PowerMprMeasFlag) == 251);
static_assert(offsetof(GsmSuiteParams, MeasSlot) == 252);
static_assert(offsetof(GsmSuiteParams, DecodeGuardTailBits) == 256);
static_assert(offsetof(GsmSuiteParams, BerSyncTime) == 264);
static_assert(offsetof(GsmSuiteParams, Connector) == 272);
static_assert(offsetof(GsmSuiteParams, GprsOption) == 276);
static_assert(offsetof(GsmSuiteParams, MultiSlotActive) == 278);
static_assert(offsetof(GsmSuiteParams, CallStartingTime) == 280);
static_assert(offsetof(GsmSuiteParams, HandoverFlag) == 288);
static_assert(offsetof(GsmSuiteParams, ReportTimer1) == 296);
static_assert(offsetof(GsmSuiteParams, ReportTimer2) == 304);
static_assert(offsetof(GsmSuiteParams, VarOffsetActive) == 312);
static_assert(offsetof(GsmSuiteParams, VarOffsetFrequency) == 320);
static_assert(offsetof(GsmSuiteParams, SlotCount) == 352);
static_assert(offsetof(GsmSuiteParams, SpectrumMeasActivated) == 356);
static_assert(offsetof(GsmSuiteParams, Confidence) == 358);
static_assert(offsetof(GsmSuiteParams, ConfidenceFailed) == 360);
static_assert(offsetof(GsmSuiteParams, ResultWindow) == 368);
static_assert(offsetof(GsmSuiteParams, BadDut) == 376);
static_assert(offsetof(GsmSuiteParams, MinimumTestTime) == 384);
static_assert(offsetof(GsmSuiteParams, Autoranging) == 392);

// A result: its value, the Passed flag and the Executed byte (0 not performed, 1 measured, 0xFF invalid).
struct GsmSuiteMeas {
  double AvgBurstPower;  // dBm
  uint8_t AvgBurstPowerPassed;
  uint8_t AvgBurstPowerExecuted;
  uint8_t reserved10[6];
  double PeakBurstPower;  // dBm
  uint8_t PeakBurstPowerPassed;
  uint8_t PeakBurstPowerExecuted;
  char Template[40];  // the tester's word, "MATC" when it matched
  uint8_t TemplatePassed;
  uint8_t TemplateExecuted;
  uint8_t reserved68[4];
  double TimingError;  // bits
  uint8_t TimingErrorPassed;
  uint8_t TimingErrorExecuted;
  uint8_t reserved82[2];
  // Held the trace's address in the original layout: kept 0, the trace's place follows from the selection.
  uint32_t PowerGraphSlot;
  uint8_t PowerGraphExecuted;
  uint8_t reserved89[7];
  double PeakPhaseError;  // degrees
  uint8_t PeakPhaseErrorPassed;
  uint8_t PeakPhaseErrorExecuted;
  uint8_t reserved106[6];
  double RmsPhaseError;  // degrees
  uint8_t RmsPhaseErrorPassed;
  uint8_t RmsPhaseErrorExecuted;
  uint8_t reserved122[6];
  double OriginOffset;  // dB
  uint8_t OriginOffsetPassed;
  uint8_t OriginOffsetExecuted;
  uint8_t reserved138[6];
  double IqImbalance;  // dB
  uint8_t IqImbalancePassed;
  uint8_t IqImbalanceExecuted;
  uint8_t reserved154[6];
  double FrequencyError;  // Hz
  uint8_t FrequencyErrorPassed;
  uint8_t FrequencyErrorExecuted;
  uint8_t reserved170[2];
  uint32_t PhaseErrorGraphSlot;  // kept 0, as PowerGraphSlot
  uint8_t PhaseErrorGraphExecuted;
  uint8_t reserved177[3];
  uint32_t RxQual;
  uint8_t RxQualPassed;
  uint8_t RxQualExecuted;
  uint8_t reserved186[2];
  uint32_t RxLev;
  uint8_t RxLevPassed;
  uint8_t RxLevExecuted;
  char Switching[40];  // the tester's word for the spectrum due to switching
  uint8_t reserved234[6];
  double SpectrumRefPower;  // dBm
  uint8_t SwitchingPassed;
  uint8_t SwitchingExecuted;
  char Modulation[40];  // the tester's word for the spectrum due to modulation
  uint8_t ModulationPassed;
  uint8_t ModulationExecuted;
  uint8_t reserved292[4];
  double BerClassII;  // %
  uint8_t BerClassIIPassed;
  uint8_t BerClassIIExecuted;
  uint8_t reserved306[6];
  double BerErasedFrames;  // %
  uint8_t BerErasedFramesPassed;
  uint8_t BerErasedFramesExecuted;
  uint8_t reserved322[6];
  double BerClassIb;  // %
  uint8_t BerClassIbPassed;
  uint8_t BerClassIbExecuted;
  uint8_t HandoverPassed;
  uint8_t HandoverExecuted;
  uint32_t ModulationGraphSlot;  // kept 0, as PowerGraphSlot
  uint8_t ModulationGraphExecuted;
  uint8_t reserved345[3];
  uint32_t SwitchingGraphSlot;  // kept 0, as PowerGraphSlot
  uint8_t SwitchingGraphExecuted;
  uint8_t reserved353[3];
  uint32_t Gamma;
  // 0 to 7 the modulation spectrum, 8 to 15 the switching spectrum: −point 4 … −point 1, +point 1 … +point 4.
  double VarPoints[16];
  char ConfidenceText[40];
  uint8_t ConfidencePassed;
  uint8_t ConfidenceEarly;
  uint8_t ConfidenceExecuted;
  uint8_t reserved531;
  uint32_t MeasReportCounter;
};
static_assert(sizeof(GsmSuiteMeas) == 536);
static_assert(offsetof(GsmSuiteMeas, PeakBurstPower) == 16);
static_assert(offsetof(GsmSuiteMeas, Template) == 26);
static_assert(offsetof(GsmSuiteMeas, TemplatePassed) == 66);
static_assert(offsetof(GsmSuiteMeas, TimingError) == 72);
static_assert(offsetof(GsmSuiteMeas, PowerGraphSlot) == 84);
static_assert(offsetof(GsmSuiteMeas, PowerGraphExecuted) == 88);
static_assert(offsetof(GsmSuiteMeas, PeakPhaseError) == 96);
static_assert(offsetof(GsmSuiteMeas, RmsPhaseError) == 112);
static_assert(offsetof(GsmSuiteMeas, OriginOffset) == 128);
static_assert(offsetof(GsmSuiteMeas, IqImbalance) == 144);
static_assert(offsetof(GsmSuiteMeas, FrequencyError) == 160);
static_assert(offsetof(GsmSuiteMeas, PhaseErrorGraphSlot) == 172);
static_assert(offsetof(GsmSuiteMeas, PhaseErrorGraphExecuted) == 176);
static_assert(offsetof(GsmSuiteMeas, RxQual) == 180);
static_assert(offsetof(GsmSuiteMeas, RxLev) == 188);
static_assert(offsetof(GsmSuiteMeas, Switching) == 194);
static_assert(offsetof(GsmSuiteMeas, SpectrumRefPower) == 240);
static_assert(offsetof(GsmSuiteMeas, SwitchingPassed) == 248);
static_assert(offsetof(GsmSuiteMeas, Modulation) == 250);
static_assert(offsetof(GsmSuiteMeas, ModulationExecuted) == 291);
static_assert(offsetof(GsmSuiteMeas, BerClassII) == 296);
static_assert(offsetof(GsmSuiteMeas, BerErasedFrames) == 312);
static_assert(offsetof(GsmSuiteMeas, BerClassIb) == 328);
static_assert(offsetof(GsmSuiteMeas, HandoverPassed) == 338);
static_assert(offsetof(GsmSuiteMeas, ModulationGraphSlot) == 340);
static_assert(offsetof(GsmSuiteMeas, ModulationGraphExecuted) == 344);
static_assert(offsetof(GsmSuiteMeas, SwitchingGraphSlot) == 348);
static_assert(offsetof(GsmSuiteMeas, SwitchingGraphExecuted) == 352);
static_assert(offsetof(GsmSuiteMeas, Gamma) == 356);
static_assert(offsetof(GsmSuiteMeas, VarPoints) == 360);
static_assert(offsetof(GsmSuiteMeas, ConfidenceText) == 488);
static_assert(offsetof(GsmSuiteMeas, ConfidencePassed) == 528);
static_assert(offsetof(GsmSuiteMeas, ConfidenceExecuted) == 530);
static_assert(offsetof(GsmSuiteMeas, MeasReportCounter) == 532);

// ---------------------------------------------------------------- traces

// The four traces behind the fixed part, each present when its bit is selected, packed in this order.
enum Trace : int { kPowerTrace, kPhaseErrorTrace, kModulationTrace, kSwitchingTrace, kTraceCount };
struct TraceKind {
  uint32_t bit;
  uint32_t points;
};
constexpr TraceKind kTraces[kTraceCount] = {{kPowerGraph, 668}, {kPhaseErrorGraph, 588}, {kModulationGraph, 73},
                                            {kSwitchingGraph, 73}};
// The spectrum traces: element i stands for the offset (i − 36) × 50 kHz.
constexpr uint32_t kSpectrumPoints = 73;
constexpr uint32_t kCarrier = 36;

// Where trace `t` lies in a block of this selection (bytes from the block's start), or kAbsent.
constexpr size_t kAbsent = static_cast<size_t>(-1);
constexpr size_t TraceOffset(uint32_t selected, int t) {
  if ((selected & kTraces[t].bit) == 0) return kAbsent;
  size_t at = sizeof(GsmSuiteMeas);
  for (int before = 0; before < t; ++before)
    if ((selected & kTraces[before].bit) != 0) at += kTraces[before].points * sizeof(double);
  return at;
}
// The block's size: the fixed part and the selected traces.
constexpr size_t MeasSizeOf(uint32_t selected) {
  size_t size = sizeof(GsmSuiteMeas);
  for (const TraceKind& t : kTraces)
    if ((selected & t.bit) != 0) size += t.points * sizeof(double);
  return size;
}
static_assert(MeasSizeOf(0) == 536);
static_assert(MeasSizeOf(kPowerGraph) == 5880);
static_assert(MeasSizeOf(kPhaseErrorGraph | kSwitchingGraph) == 5824);
static_assert(MeasSizeOf(kAllTests) == 11752);
static_assert(TraceOffset(kPhaseErrorGraph, kPhaseErrorTrace) == 536);
static_assert(TraceOffset(kAllTests, kSwitchingTrace) == 536 + (668 + 588 + 73) * 8);

// The measurement block of the defaults (all seventeen tests, so all four traces), as the library declares it.
struct GsmSuiteDefaultMeas {
  GsmSuiteMeas fixed;
  double PowerGraph[668];
  double PhaseErrorGraph[588];
  double ModulationGraph[73];
  double SwitchingGraph[73];
};
static_assert(sizeof(GsmSuiteDefaultMeas) == MeasSizeOf(kAllTests));

}  // namespace gsmsuite
