// The stored blocks of "WCDMA Call Testset": the 704-byte parameter block, the 17392-byte measurement block and the selection bits.
#pragma once
#include <cstddef>
#include <cstdint>

namespace wcdmasuite {

// Bits of "Selected Tests".
enum : uint32_t {
  // Each enumerator is one bit of the stored SelectedTests word, so its value has to keep its
  // meaning for blocks already saved. The list uses all 32 bits from 0x1 to 0x80000000, so a
  // further test has to go into the second word. BlerOff works against the sense of a selection:
  // when set, the BLER value gets no verdict.
  AclrFft = 0x1, AclrFilter = 0x2, CarrierFreqError = 0x4, Evm = 0x8, IqImbalance = 0x10, MagnitudeError = 0x20,
  IqOriginOffset = 0x40, PhaseError = 0x80, WaveformQuality = 0x100, UePower = 0x200, PeakCodeDomainError = 0x400,
  AclrWithUePower = 0x800, AclrWithOccupiedBw = 0x1000, MaxPowerRms = 0x2000, MinPowerRms = 0x4000, Ber = 0x8000,
  InnerLoopPower = 0x10000, FullRangeUp = 0x20000, FullRangeDown = 0x40000, CodeDomainPower = 0x80000,
  EmissionMask = 0x100000, EmissionMaskGraph = 0x200000, ReportBler = 0x400000, ReportEcNo = 0x800000,
  ReportPathloss = 0x1000000, ReportRscp = 0x2000000, ReportRxTxTimeDiff = 0x4000000, ReportTxPower = 0x8000000,
  UeReport = 0x10000000, SkipChannelSetup = 0x20000000, BlerOff = 0x40000000, DblerOff = 0x80000000,
};
// Bits of "Selected Tests 2".
enum : uint32_t { MaxPowerPeak = 0x1, MinPowerPeak = 0x2 };
// The modulation quantities: one query measures them all.
constexpr uint32_t kModulationBits = CarrierFreqError | Evm | IqImbalance | MagnitudeError | IqOriginOffset |
                                     PhaseError | WaveformQuality | UePower | PeakCodeDomainError;
// The four bits add up to 0xF0000 and share none with the modulation mask, which adds up to 0x7FC.
constexpr uint32_t kPowerControlBits = CodeDomainPower | InnerLoopPower | FullRangeDown | FullRangeUp;
// Read bit by bit: ACLR by FFT, the modulation quantities up to UE power (0x3FC), occupied
// bandwidth, both RMS powers, BER and the six single reports. UeReport itself (0x10000000) is
// clear, and so is PeakCodeDomainError.
constexpr uint32_t kDefaultSelection = 0x0FC0F3FD;

// The block is stored byte for byte, so order, types and sizes are fixed. Each gap is a named
// reserved array carrying its own byte offset (reserved92 starts at byte 92), which keeps the
// layout visible and lets an insertion show up at once.
struct SuiteParams {
  double AichLevel, DpdchLevel, PccpchLevel, CpichLevel, PschLevel, PichLevel, SccpchLevel, SschLevel;
  double RfLevel;
  double UeTargetPower;
  // An index into the list of chip lengths, not a chip count: 0 is 320, 1 is 640 and 3 is 2560. An
  // index outside the list sends no length command and leaves the report heading without one.
  int32_t AclrLength;
  // Also an index, but into a different list, used with QPSK: 0 is 640 chips and 1 is 2560.
  // Another value sends no length command.
  int32_t ModulationLength;
  // 0 is WCDMA, whose answer has 37 parts, and 1 is QPSK, whose answer has 31 and no code domain
  // error.
  int32_t DemodulationType;
  uint8_t reserved92[4];
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  uint32_t AclrSlots;
  uint32_t ModulationSlots;
  uint32_t PowerSlots;
  uint32_t SelectedTests;
  double CarrierFreqErrorUpper, CodePeakDomainErrorUpper, EvmPeakUpper, EvmRmsUpper, IqImbalanceUpper,
      PeakMagnitudeErrorUpper, RmsMagnitudeErrorUpper;
  // 0 takes the average statistic and 1 the maximum, so the EVM peak comes from part 1 or part 2
  // of the same answer. PowerMode and AclrMode choose in the same way for their answers.
  uint32_t ModulationMode;
  uint8_t reserved228[4];
  double OriginOffsetUpper, PeakPhaseErrorUpper, RmsPhaseErrorUpper, WaveformQualityLower;
  uint8_t reserved264[8];
  double MaxPowerPeakLower, MaxPowerPeakUpper, MaxPowerRmsLower, MaxPowerRmsUpper;
  double MinPowerPeakUpper, MinPowerRmsUpper;
  double UePowerLower, UePowerUpper;
  uint32_t PowerMode;
  uint8_t reserved340[4];
  double AclrAbsPeakUpper, AclrAbsRmsUpper;
  double AclrM1PeakUpper, AclrM1RmsUpper, AclrM2PeakUpper, AclrM2RmsUpper;
  double AclrP1PeakUpper, AclrP1RmsUpper, AclrP2PeakUpper, AclrP2RmsUpper;
  uint32_t AclrMode;
  uint8_t reserved428[4];
  double OccupiedBwUpper;
  int32_t Connector;
  uint8_t reserved444[4];
  double CurrentUePower;
  uint8_t reserved456[4];
  // Written during the run from the tester's answer: ALG1 with step 1 gives 1, ALG1 with step 2
  // gives 2, ALG2 gives 3. The inner loop limits and the full range ramps depend on it, so it must
  // be set before they are reached.
  int32_t TpcAlgorithmMode;
  uint8_t reserved464[8];
  double BerUpper, BlerUpper, DblerUpper;
  uint8_t NoTargetPowerSelected;
  uint8_t reserved497[7];
  double ManualLevel;
  uint8_t Autoranging;
  uint8_t reserved513[3];
  uint32_t BerBlocks;
  double DpcchDpdchOffset;
  uint32_t TargetPowerType;
  uint8_t reserved532[4];
  double TpcUpperThreshold, TpcLowerThreshold;
  double Ilp0MaxUpper, Ilp1MaxUpper, Ilp2MaxUpper;
  double Ilp0AvgUpper, Ilp1AvgUpper, Ilp2AvgUpper;
  double FullRangeMaxUpper, FullRangeAvgUpper;
  double CdpThreshold, CdpUpper;
  uint8_t ExcludeIqLeakage;
  uint8_t reserved633[3];
  uint32_t DownlinkChannel;
  double EcNoLower, EcNoUpper;
  double RscpLower, RscpUpper;
  uint32_t UeReportStartTick;
  uint32_t HoldoffTime;
  // Replaces RfLevel only when UseExtraBerLevel is set and the BER test is selected; with one of
  // the two missing, RfLevel is sent.
  double BerRfLevel;
  uint8_t UseExtraBerLevel;
  uint8_t reserved689[3];
  // An unsigned millisecond tick kept in a signed field. Elapsed time has to be taken as an
  // unsigned difference, or a start just before the tick wraps would look far away.
  int32_t PowerControlStartTick;
  int32_t OperatingBandIndex;
  uint32_t SelectedTests2;
};
// A field that shifts stops the build here or in the offset checks below, before a stored block
// could be read at the wrong places.
static_assert(sizeof(SuiteParams) == 704);
static_assert(offsetof(SuiteParams, AttenuationIn) == 96);
static_assert(offsetof(SuiteParams, Description) == 112);
static_assert(offsetof(SuiteParams, SelectedTests) == 164);
static_assert(offsetof(SuiteParams, ModulationMode) == 224);
static_assert(offsetof(SuiteParams, OriginOffsetUpper) == 232);
static_assert(offsetof(SuiteParams, MaxPowerPeakLower) == 272);
static_assert(offsetof(SuiteParams, PowerMode) == 336);
static_assert(offsetof(SuiteParams, AclrAbsPeakUpper) == 344);
static_assert(offsetof(SuiteParams, AclrMode) == 424);
static_assert(offsetof(SuiteParams, Connector) == 440);
static_assert(offsetof(SuiteParams, CurrentUePower) == 448);
static_assert(offsetof(SuiteParams, TpcAlgorithmMode) == 460);
static_assert(offsetof(SuiteParams, BerUpper) == 472);
static_assert(offsetof(SuiteParams, NoTargetPowerSelected) == 496);
static_assert(offsetof(SuiteParams, ManualLevel) == 504);
static_assert(offsetof(SuiteParams, Autoranging) == 512);
static_assert(offsetof(SuiteParams, BerBlocks) == 516);
static_assert(offsetof(SuiteParams, TargetPowerType) == 528);
static_assert(offsetof(SuiteParams, TpcUpperThreshold) == 536);
static_assert(offsetof(SuiteParams, CdpUpper) == 624);
static_assert(offsetof(SuiteParams, ExcludeIqLeakage) == 632);
static_assert(offsetof(SuiteParams, DownlinkChannel) == 636);
static_assert(offsetof(SuiteParams, UeReportStartTick) == 672);
static_assert(offsetof(SuiteParams, BerRfLevel) == 680);
static_assert(offsetof(SuiteParams, UseExtraBerLevel) == 688);
static_assert(offsetof(SuiteParams, PowerControlStartTick) == 692);
static_assert(offsetof(SuiteParams, OperatingBandIndex) == 696);
static_assert(offsetof(SuiteParams, SelectedTests2) == 700);

// A value with its verdict byte and its state byte (0 not performed, 1 measured, 0xFF invalid).
struct Result {
  // Holds kNoNumber when the tester gave no number. A value can also be kept here while Executed
  // stays 0, when it was read but its test was not selected.
  double Value;
  uint8_t Passed;
  uint8_t Executed;
  uint8_t reserved[6];
};
static_assert(sizeof(Result) == 16);

constexpr int kMaskPoints = 1340;
constexpr int kMaxCodes = 256;
// Eight blocks of 11 points: block b fills points 11*b to 11*b+10, so the last block ends at point
// 87.
constexpr int kRampPoints = 88;

// A block of zero bytes means that nothing was performed, because each Executed byte is then 0.
// That is the state in which a run that stops at its opening steps leaves it.
struct SuiteMeas {
  Result CarrierFreqError, CodePeakDomainError, EvmPeak, EvmRms, IqImbalance, PeakMagnitudeError, RmsMagnitudeError,
      OriginOffset, PeakPhaseError, RmsPhaseError, WaveformQuality;
  Result MaxPowerPeak, MaxPowerRms, MinPowerPeak, MinPowerRms, UePowerModulation;
  // The centre powers carry no verdict. They serve the absolute ACLR rule, which compares centre
  // minus ratio with the absolute limit: -80 - (-30) = -50.
  double AclrCenterPeak, AclrCenterRms;
  Result AclrM1Peak, AclrM1Rms, AclrM2Peak, AclrM2Rms, AclrP1Peak, AclrP1Rms, AclrP2Peak, AclrP2Rms;
  Result OccupiedBw, UePowerAclr;
  Result Ber, Bler, Dbler;
  double OcnsLevel;
  uint8_t OcnsLevelMeasured;
  uint8_t EmissionMaskPassed;
  uint8_t EmissionMaskExecuted;
  uint8_t reserved491[5];
  double EmissionMaskGraphic[kMaskPoints];
  uint8_t EmissionMaskGraphicExecuted;
  uint8_t reserved11217[7];
  double CdpQValues[kMaxCodes];
  int32_t CdpQSize;
  uint8_t reserved13276[4];
  double CdpIValues[kMaxCodes];
  int32_t CdpISize;
  uint8_t reserved15332[4];
  double CdpMaximum;
  uint8_t CdpMaximumAtQ;
  uint8_t reserved15345[3];
  int32_t CdpMaximumChannel;
  uint8_t CdpErrorPassed;
  uint8_t CdpErrorExecuted;
  uint8_t reserved15354[6];
  double IlpValues[22];
  double IlpSteps[20];
  // The order follows the first four parts of the tester's answer: both averages, then both
  // maxima, with TPC_cmd 1 before TPC_cmd 0.
  Result IlpAvgTpc1, IlpAvgTpc0, IlpMaxTpc1, IlpMaxTpc0;
  double StepDownValues[kRampPoints];
  double StepUpValues[kRampPoints];
  Result FullRangeMaxDown, FullRangeAvgDown, FullRangeMaxUp, FullRangeAvgUp;
  Result RscpMin, RscpMax, EcNoMin, EcNoMax, UeBlerMin, UeBlerMax, UeTxPowerMin;
  // Value and flags stand apart here instead of in a Result, whose six trailing bytes would push
  // TimingErrorMin from 17356 to 17360.
  double UeTxPowerMax;
  uint8_t UeTxPowerMaxPassed;
  uint8_t UeTxPowerMaxExecuted;
  uint8_t reserved17354[2];
  // A whole number: a reported -3.7 is stored as -3.
  int32_t TimingErrorMin;
  uint8_t TimingErrorMinPassed;
  uint8_t TimingErrorMinExecuted;
  uint8_t reserved17362[2];
  int32_t TimingErrorMax;
  uint8_t TimingErrorMaxPassed;
  uint8_t TimingErrorMaxExecuted;
  uint8_t reserved17370[6];
  Result Pathloss;
};
static_assert(sizeof(SuiteMeas) == 17392);
static_assert(offsetof(SuiteMeas, AclrCenterPeak) == 256);
static_assert(offsetof(SuiteMeas, Ber) == 432);
static_assert(offsetof(SuiteMeas, OcnsLevel) == 480);
static_assert(offsetof(SuiteMeas, EmissionMaskGraphic) == 496);
static_assert(offsetof(SuiteMeas, EmissionMaskGraphicExecuted) == 11216);
static_assert(offsetof(SuiteMeas, CdpQValues) == 11224);
static_assert(offsetof(SuiteMeas, CdpQSize) == 13272);
static_assert(offsetof(SuiteMeas, CdpIValues) == 13280);
static_assert(offsetof(SuiteMeas, CdpISize) == 15328);
static_assert(offsetof(SuiteMeas, CdpMaximum) == 15336);
static_assert(offsetof(SuiteMeas, CdpMaximumChannel) == 15348);
static_assert(offsetof(SuiteMeas, CdpErrorPassed) == 15352);
static_assert(offsetof(SuiteMeas, IlpValues) == 15360);
static_assert(offsetof(SuiteMeas, IlpSteps) == 15536);
static_assert(offsetof(SuiteMeas, IlpAvgTpc1) == 15696);
static_assert(offsetof(SuiteMeas, StepDownValues) == 15760);
static_assert(offsetof(SuiteMeas, StepUpValues) == 16464);
static_assert(offsetof(SuiteMeas, FullRangeMaxDown) == 17168);
static_assert(offsetof(SuiteMeas, RscpMin) == 17232);
static_assert(offsetof(SuiteMeas, UeTxPowerMax) == 17344);
static_assert(offsetof(SuiteMeas, TimingErrorMin) == 17356);
static_assert(offsetof(SuiteMeas, TimingErrorMax) == 17364);
static_assert(offsetof(SuiteMeas, Pathloss) == 17376);

}  // namespace wcdmasuite
