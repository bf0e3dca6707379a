// "WCDMA Call Testset": modulation, power, ACLR, emission mask, BER, UE reports, code domain power and power control on a running WCDMA call.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ItemStrings.h"
#include "WcdmaMeasDialog.h"
#include "WcdmaMeasItem.h"
#include "WcdmaMeasSteps.h"
#include "WcdmaSuiteBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

using namespace wcdmasuite;
using P = SuiteParams;
using M = SuiteMeas;
using kav::LimitTest;
using kav::wmeas::Queue;

// One row per parameter: member, key text and default. ConfigureTest finds these rows by the same
// key text through Bind, so a key renamed here has to be renamed there too, and the compiler does
// not check it. The rows with Keep() include values the steps write during a run, such as
// TpcAlgorithmMode from step 8 and the two tick stamps. HoldoffTime is in milliseconds, although
// the dialog edits it in seconds.
const kav::Field kParamFields[] = {
    KAV_WMEAS_LEVEL_ROWS(P),
    KAV_FIELD(P, RfLevel, "RF Level", -50.6),
    KAV_FIELD(P, UeTargetPower, "UE Target Power", 0.0),
    KAV_FIELD(P, AclrLength, "ACLR Measurement Length", 1),
    KAV_FIELD(P, ModulationLength, "Modulation Measurement Length", 0),
    KAV_FIELD(P, DemodulationType, "Demodulation Type", 0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, AclrSlots, "ACLR Number of Slots", 10),
    KAV_LONG(P, ModulationSlots, "Modulation Measurement Number of Slots", 10),
    KAV_LONG(P, PowerSlots, "Power Measurement Number of Slots", 10),
    KAV_LONG(P, SelectedTests, "Selected Tests", kDefaultSelection),
    KAV_FIELD(P, CarrierFreqErrorUpper, "Carrier Frequency Error Upper Limit", 200.0),
    KAV_FIELD(P, CodePeakDomainErrorUpper, "Code Peak Domain Error Upper Limit", -15.0),
    KAV_FIELD(P, EvmPeakUpper, "EVM Peak Upper Limit", 50.0),
    KAV_FIELD(P, EvmRmsUpper, "EVM RMS Upper Limit", 17.5),
    KAV_FIELD(P, IqImbalanceUpper, "IQ Imbalance Upper Limit", -15.0),
    KAV_FIELD(P, PeakMagnitudeErrorUpper, "Peak Magnitude Error Upper Limit", 50.0),
    KAV_FIELD(P, RmsMagnitudeErrorUpper, "RMS Magnitude Error Upper Limit", 17.5),
    KAV_LONG(P, ModulationMode, "Modulation Measurement Mode", 0),
    KAV_FIELD(P, OriginOffsetUpper, "Origin Offset Upper Limit", -25.0),
    KAV_FIELD(P, PeakPhaseErrorUpper, "Peak Phase Error Upper Limit", 45.0),
    KAV_FIELD(P, RmsPhaseErrorUpper, "RMS Phase Error Upper Limit", 10.0),
    KAV_FIELD(P, WaveformQualityLower, "Waveform Quality Lower Limit", 0.944),
    KAV_FIELD(P, MaxPowerPeakLower, "Maximum Power Peak Lower Limit", 19.0),
    KAV_FIELD(P, MaxPowerPeakUpper, "Maximum Power Peak Upper Limit", 29.0),
    KAV_FIELD(P, MaxPowerRmsLower, "Maximum Power RMS Lower Limit", 19.0),
    KAV_FIELD(P, MaxPowerRmsUpper, "Maximum Power RMS Upper Limit", 23.0),
    KAV_FIELD(P, MinPowerPeakUpper, "Minimum Power Peak Upper Limit", -47.0),
    KAV_FIELD(P, MinPowerRmsUpper, "Minimum Power RMS Upper Limit", -50.0),
    KAV_FIELD(P, UePowerLower, "UE Power Lower Limit", -3.0),
    KAV_FIELD(P, UePowerUpper, "UE Power Upper Limit", 3.0),
    KAV_LONG(P, PowerMode, "Power Measurement Mode", 0),
    KAV_FIELD(P, AclrAbsPeakUpper, "ACLR Absolute Level Peak Upper Limit", -50.0),
    KAV_FIELD(P, AclrAbsRmsUpper, "ACLR Absolute Level RMS Upper Limit", -50.0),
    KAV_FIELD(P, AclrM1PeakUpper, "ACLR Channel -1 Peak Upper Limit", -33.0),
    KAV_FIELD(P, AclrM1RmsUpper, "ACLR Channel -1 RMS Upper Limit", -33.0),
    KAV_FIELD(P, AclrM2PeakUpper, "ACLR Channel -2 Peak Upper Limit", -43.0),
    KAV_FIELD(P, AclrM2RmsUpper, "ACLR Channel -2 RMS Upper Limit", -43.0),
    KAV_FIELD(P, AclrP1PeakUpper, "ACLR Channel +1 Peak Upper Limit", -33.0),
    KAV_FIELD(P, AclrP1RmsUpper, "ACLR Channel +1 RMS Upper Limit", -33.0),
    KAV_FIELD(P, AclrP2PeakUpper, "ACLR Channel +2 Peak Upper Limit", -43.0),
    KAV_FIELD(P, AclrP2RmsUpper, "ACLR Channel +2 RMS Upper Limit", -43.0),
    KAV_LONG(P, AclrMode, "ACLR Measurement Mode", 0),
    KAV_FIELD(P, OccupiedBwUpper, "Occupied Bandwidth Upper Limit", 5.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, CurrentUePower, "Current UE Power", 0).Keep(),
    KAV_FIELD(P, TpcAlgorithmMode, "TPC Algorithm Mode", 0).Keep(),
    KAV_FIELD(P, BerUpper, "BER Upper Limit", 0.1),
    KAV_FIELD(P, BlerUpper, "BLER Upper Limit", 1.0),
    KAV_FIELD(P, DblerUpper, "DBLER Upper Limit", 1.0),
    KAV_FLAG(P, NoTargetPowerSelected, "No Target Power Selected", false),
    KAV_FIELD(P, ManualLevel, "Manual Level", 10.0),
    KAV_FLAG(P, Autoranging, "Autoranging", true),
    KAV_LONG(P, BerBlocks, "BER Number of Blocks", 41),
    KAV_FIELD(P, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_LONG(P, TargetPowerType, "Target Power Type", 0),
    KAV_FIELD(P, TpcUpperThreshold, "Innerloop TPC Test Upper Threshold", 21.0),
    KAV_FIELD(P, TpcLowerThreshold, "Innerloop TPC Test Lower Threshold", -50.0),
    KAV_FIELD(P, Ilp0MaxUpper, "Innerloop TPC Test 0dB Steps Maximum Error Upper Limit", 0.2),
    KAV_FIELD(P, Ilp1MaxUpper, "Innerloop TPC Test 1dB Steps Maximum Error Upper Limit", 0.5),
    KAV_FIELD(P, Ilp2MaxUpper, "Innerloop TPC Test 2dB Steps Maximum Error Upper Limit", 1.0),
    KAV_FIELD(P, Ilp0AvgUpper, "Innerloop TPC Test 0dB Steps Average Error Upper Limit", 0.1),
    KAV_FIELD(P, Ilp1AvgUpper, "Innerloop TPC Test 1dB Steps Average Error Upper Limit", 0.2),
    KAV_FIELD(P, Ilp2AvgUpper, "Innerloop TPC Test 2dB Steps Average Error Upper Limit", 0.5),
    KAV_FIELD(P, FullRangeMaxUpper, "Full Range Test Maximum Error Upper Limit", 0.5),
    KAV_FIELD(P, FullRangeAvgUpper, "Full Range Test Average Error Upper Limit", 0.2),
    KAV_FIELD(P, CdpThreshold, "Code Domain Power Threshold", -10.0),
    KAV_FIELD(P, CdpUpper, "Code Domain Power Upper Limit", -34.0),
    KAV_FLAG(P, ExcludeIqLeakage, "Exclude IQ Leakage", true),
    KAV_LONG(P, DownlinkChannel, "Downlink Channel", 10562),
    KAV_FIELD(P, EcNoLower, "Ec/No Lower Limit", -4.5),
    KAV_FIELD(P, EcNoUpper, "Ec/No Upper Limit", -4.0),
    KAV_FIELD(P, RscpLower, "Received CPICH Level Lower Limit", -60.0),
    KAV_FIELD(P, RscpUpper, "Received CPICH Level Upper Limit", -50.0),
    KAV_LONG(P, UeReportStartTick, "Timestamp at UE Report Start", 0).Keep(),
    KAV_LONG(P, HoldoffTime, "Holdoff Time", 2000),
    KAV_FIELD(P, BerRfLevel, "RF Level at BER Measurement", -106.7),
    KAV_FLAG(P, UseExtraBerLevel, "Use Extra RF Level at BER Measurement", true),
    KAV_LONG(P, PowerControlStartTick, "Closed Loop Power Starting Time", 0).Keep(),
    KAV_FIELD(P, OperatingBandIndex, "Operating Band Index", 0),
    KAV_LONG(P, SelectedTests2, "Selected Tests 2", 0),
};

// A result group: its value, then its " Passed" and " Executed" bytes.
#define SUITE_RESULT(member, key)                                                           \
  KAV_FIELD(M, member.Value, key, 0), KAV_FLAG(M, member.Passed, key " Passed", 0), \
      KAV_FIELD(M, member.Executed, key " Executed", 0)

// Result rows of the measurement block. SUITE_RESULT expands to three rows (value, passed,
// executed), while fields without that grouping are written out one by one. The verdict bytes have
// rows of their own because the report needs to tell failed, invalid and not executed apart, which
// the value alone cannot show.
const kav::Field kMeasFields[] = {
    SUITE_RESULT(CarrierFreqError, "Carrier Frequency Error"),
    SUITE_RESULT(CodePeakDomainError, "Code Peak Domain Error"),
    SUITE_RESULT(EvmPeak, "EVM Peak"),
    SUITE_RESULT(EvmRms, "EVM RMS"),
    SUITE_RESULT(IqImbalance, "IQ Imbalance"),
    SUITE_RESULT(PeakMagnitudeError, "Peak Magnitude Error"),
    SUITE_RESULT(RmsMagnitudeError, "RMS Magnitude Error"),
    SUITE_RESULT(OriginOffset, "Origin Offset"),
    SUITE_RESULT(PeakPhaseError, "Peak Phase Error"),
    SUITE_RESULT(RmsPhaseError, "RMS Phase Error"),
    SUITE_RESULT(WaveformQuality, "Waveform Quality"),
    SUITE_RESULT(MaxPowerPeak, "Maximum Power Peak"),
    SUITE_RESULT(MaxPowerRms, "Maximum Power RMS"),
    SUITE_RESULT(MinPowerPeak, "Minimum Power Peak"),
    SUITE_RESULT(MinPowerRms, "Minimum Power RMS"),
    SUITE_RESULT(UePowerModulation, "UE Power at Modulation Measurement"),
    KAV_FIELD(M, AclrCenterPeak, "ACLR Center Peak", 0),
    KAV_FIELD(M, AclrCenterRms, "ACLR Center RMS", 0),
    SUITE_RESULT(AclrM1Peak, "ACLR Channel -1 Peak"),
    SUITE_RESULT(AclrM1Rms, "ACLR Channel -1 RMS"),
    SUITE_RESULT(AclrM2Peak, "ACLR Channel -2 Peak"),
    SUITE_RESULT(AclrM2Rms, "ACLR Channel -2 RMS"),
    SUITE_RESULT(AclrP1Peak, "ACLR Channel +1 Peak"),
    SUITE_RESULT(AclrP1Rms, "ACLR Channel +1 RMS"),
    SUITE_RESULT(AclrP2Peak, "ACLR Channel +2 Peak"),
    SUITE_RESULT(AclrP2Rms, "ACLR Channel +2 RMS"),
    SUITE_RESULT(OccupiedBw, "Occupied Bandwidth"),
    SUITE_RESULT(UePowerAclr, "UE Power at ACLR Measurement"),
    SUITE_RESULT(Ber, "BER"),
    SUITE_RESULT(Bler, "BLER"),
    SUITE_RESULT(Dbler, "DBLER"),
    KAV_FIELD(M, OcnsLevel, "OCNS Level", 0),
    KAV_FIELD(M, OcnsLevelMeasured, "OCNS Level Measured", 0),
    KAV_FLAG(M, EmissionMaskPassed, "Emission Mask Passed", 0),
    KAV_FIELD(M, EmissionMaskExecuted, "Emission Mask Executed", 0),
    KAV_FIELD(M, EmissionMaskGraphic, "Emission Mask Graphic", 0),
    KAV_FIELD(M, EmissionMaskGraphicExecuted, "Emission Mask Graphic Executed", 0),
    KAV_FIELD(M, CdpQValues, "Code Domain Power Q Values", 0),
    KAV_FIELD(M, CdpQSize, "Code Domain Power Q Size", 0),
    KAV_FIELD(M, CdpIValues, "Code Domain Power I Values", 0),
    KAV_FIELD(M, CdpISize, "Code Domain Power I Size", 0),
    KAV_FIELD(M, CdpMaximum, "Code Domain Power Maximum", 0),
    KAV_FLAG(M, CdpMaximumAtQ, "Code Domain Power Maximum at Q Branch", 0),
    KAV_FIELD(M, CdpMaximumChannel, "Code Domain Power Maimum at Channel", 0),
    KAV_FLAG(M, CdpErrorPassed, "Code Domain Power Error Passed", 0),
    KAV_FIELD(M, CdpErrorExecuted, "Code Domain Power Error Executed", 0),
    KAV_FIELD(M, IlpValues, "Innerloop TPC Test Values", 0),
    KAV_FIELD(M, IlpSteps, "Innerloop TPC Test Steps", 0),
    SUITE_RESULT(IlpAvgTpc1, "Innerloop TPC Test Average Step Error TPC1"),
    SUITE_RESULT(IlpAvgTpc0, "Innerloop TPC Test Average Step Error TPC0"),
    SUITE_RESULT(IlpMaxTpc1, "Innerloop TPC Test Maximum Step Error TPC1"),
    SUITE_RESULT(IlpMaxTpc0, "Innerloop TPC Test Maximum Step Error TPC0"),
    KAV_FIELD(M, StepDownValues, "Full Range Test Step Down Values", 0),
    KAV_FIELD(M, StepUpValues, "Full Range Test Step Up Values", 0),
    SUITE_RESULT(FullRangeMaxDown, "Full Range Maximum Step Down Error"),
    SUITE_RESULT(FullRangeAvgDown, "Full Range Average Step Down Error"),
    SUITE_RESULT(FullRangeMaxUp, "Full Range Maximum Step Up Error"),
    SUITE_RESULT(FullRangeAvgUp, "Full Range Average Step Up Error"),
    SUITE_RESULT(RscpMin, "Received Minimum CPICH Level"),
    SUITE_RESULT(RscpMax, "Received Maximum CPICH Level"),
    SUITE_RESULT(EcNoMin, "Minimum Ec/No"),
    SUITE_RESULT(EcNoMax, "Maximum Ec/No"),
    SUITE_RESULT(UeBlerMin, "Reported Minimum UE BLER"),
    SUITE_RESULT(UeBlerMax, "Reported Maximum UE BLER"),
    SUITE_RESULT(UeTxPowerMin, "Reported Minimum UE Tx Power"),
    KAV_FIELD(M, UeTxPowerMax, "Reported Maximum UE Tx Power", 0),
    KAV_FLAG(M, UeTxPowerMaxPassed, "Reported Maximum UE Tx Power Passed", 0),
    KAV_FIELD(M, UeTxPowerMaxExecuted, "Reported Maximum UE Tx Power Executed", 0),
    KAV_FIELD(M, TimingErrorMin, "Reported Minimum UE Timming Error", 0),
    KAV_FLAG(M, TimingErrorMinPassed, "Reported Minimum UE Timming Error Passed", 0),
    KAV_FIELD(M, TimingErrorMinExecuted, "Reported Minimum UE Timming Error Executed", 0),
    KAV_FIELD(M, TimingErrorMax, "Reported Maximum UE Timming Error", 0),
    KAV_FLAG(M, TimingErrorMaxPassed, "Reported Maximum UE Timming Error Passed", 0),
    KAV_FIELD(M, TimingErrorMaxExecuted, "Reported Maximum UE Timming Error Executed", 0),
    SUITE_RESULT(Pathloss, "Reported Pathloss"),
};
// Guards the row count: one SUITE_RESULT adds three to it, a single KAV_FIELD or KAV_FLAG adds
// one. A row added or lost by accident stops the build here, and a deliberate change has to adjust
// the number.
static_assert(std::size(kMeasFields) == 165);

// True when at least one of the given bits is set, not when all are. Has(p, AclrFilter | AclrFft)
// therefore holds with either method selected, and the group masks such as kModulationBits rely on
// this.
bool Has(const P& p, uint32_t bits) { return (p.SelectedTests & bits) != 0; }
bool Has2(const P& p, uint32_t bits) { return (p.SelectedTests2 & bits) != 0; }
// The RMS bit lives in SelectedTests and the peak bit in SelectedTests2. Testing a bit against the
// other word would read an unrelated selection, so the two calls cannot be merged into one mask.
bool AnyMaxPower(const P& p) { return Has(p, MaxPowerRms) || Has2(p, MaxPowerPeak); }
bool AnyMinPower(const P& p) { return Has(p, MinPowerRms) || Has2(p, MinPowerPeak); }
bool AnyAclr(const P& p) { return Has(p, AclrFilter | AclrFft); }
// Indexed by the stored AclrLength, so the order has to match the choices of the ACLR length radio
// in ConfigureTest: the default 1 gives "640". ModulationLength uses a different coding and must
// not index this table.
const char* const kChipLengths[4] = {"320", "640", "1280", "2560"};

// The ACLR ratios in judging order (-2, -1, +1, +2), with their limits.
struct AclrChannel {
  // Member pointers instead of values let one loop judge, invent or show each channel, whichever
  // block is handed in: m.*c.peak is the result and p.*c.peakLimit its limit.
  Result M::*peak;
  Result M::*rms;
  double P::*peakLimit;
  double P::*rmsLimit;
  int rmsName, peakName;
};
// The row order is part of the answer format: the evaluation adds the row index to the first part
// number. Row 2 (+1 channel), for example, takes its filter peak from part 14 + 2 = 16, so
// reordering the rows would judge a channel with another channel's number.
const AclrChannel kAclrChannels[4] = {
    {&M::AclrM2Peak, &M::AclrM2Rms, &P::AclrM2PeakUpper, &P::AclrM2RmsUpper, IDS_ACLR_M2_RMS, IDS_ACLR_M2_PEAK},
    {&M::AclrM1Peak, &M::AclrM1Rms, &P::AclrM1PeakUpper, &P::AclrM1RmsUpper, IDS_ACLR_M1_RMS, IDS_ACLR_M1_PEAK},
    {&M::AclrP1Peak, &M::AclrP1Rms, &P::AclrP1PeakUpper, &P::AclrP1RmsUpper, IDS_ACLR_P1_RMS, IDS_ACLR_P1_PEAK},
    {&M::AclrP2Peak, &M::AclrP2Rms, &P::AclrP2PeakUpper, &P::AclrP2RmsUpper, IDS_ACLR_P2_RMS, IDS_ACLR_P2_PEAK},
};

// The modulation quantities in judging order: bit, result, candidate parts (average/maximum mode), limit, test.
struct ModulationQuantity {
  // Several rows may share one selection bit. Evm, for example, switches both the peak and the RMS
  // row, so the user selects a quantity and gets both of its results.
  uint32_t bit;
  Result M::*result;
  // Zero-based part numbers in the tester's answer. ModulationMode 0 takes averagePart, any other
  // mode takes maximumPart.
  int averagePart, maximumPart;
  double P::*limit;
  LimitTest test;
  // The stored value keeps its sign; just the comparison uses the magnitude. An EVM peak of -60
  // against a limit of 50 fails, and the report shows -60 against the range -50 to 50.
  bool magnitude;  // |value| judged
};
// These part numbers hold for both demodulation types except the last row. The QPSK answer is
// required to have 31 parts, numbers 0 to 30, so parts 31 and 32 are used with WCDMA demodulation
// alone, and EvaluateModulation skips the row otherwise.
const ModulationQuantity kModulation[] = {
    {Evm, &M::EvmPeak, 1, 2, &P::EvmPeakUpper, LimitTest::Upper, true},
    {Evm, &M::EvmRms, 4, 5, &P::EvmRmsUpper, LimitTest::Upper, false},
    {MagnitudeError, &M::PeakMagnitudeError, 7, 8, &P::PeakMagnitudeErrorUpper, LimitTest::Upper, true},
    {MagnitudeError, &M::RmsMagnitudeError, 10, 11, &P::RmsMagnitudeErrorUpper, LimitTest::Upper, false},
    {PhaseError, &M::PeakPhaseError, 13, 14, &P::PeakPhaseErrorUpper, LimitTest::Upper, true},
    {PhaseError, &M::RmsPhaseError, 16, 17, &P::RmsPhaseErrorUpper, LimitTest::Upper, false},
    {IqOriginOffset, &M::OriginOffset, 19, 20, &P::OriginOffsetUpper, LimitTest::Upper, false},
    {IqImbalance, &M::IqImbalance, 22, 23, &P::IqImbalanceUpper, LimitTest::Upper, false},
    {CarrierFreqError, &M::CarrierFreqError, 25, 26, &P::CarrierFreqErrorUpper, LimitTest::Upper, true},
    {WaveformQuality, &M::WaveformQuality, 28, 29, &P::WaveformQualityLower, LimitTest::Lower, true},
    {PeakCodeDomainError, &M::CodePeakDomainError, 31, 32, &P::CodePeakDomainErrorUpper, LimitTest::Upper, false},
};

// Full-range level ladders: the level of each measurement start after the first.
const double kRampDownLevels[7] = {26.0, 15.0, 4.0, -7.0, -18.0, -29.0, -36.0};
// One entry fewer than the falling ladder. Both ramps have seven starts after the first, giving
// segments 0 to 6, and the last rising start sends no level, so 37.0 from segment 5 stays in
// force. The level of the first start comes from step 47 (37.0) or step 64 (-29.0).
const double kRampUpLevels[6] = {-18.0, -7.0, 4.0, 15.0, 26.0, 37.0};

// The demo's emission trace: a smooth spectrum through these points (index, dB).
struct TracePoint {
  // Position in the emission mask trace, the same index that DemoResult counts up in step 30.
  int index;
  double level;
};
// The indexes have to rise strictly. DemoTraceAt takes the first point not below the wanted index
// as the right-hand end, and divides by the distance between neighbours, which two equal indexes
// would make zero.
const TracePoint kDemoTrace[] = {{0, -58.25},   {200, -57.9},  {268, -44.7},  {300, -52.0},  {335, -57.72},
                                 {420, -40.0},  {469, -26.3},  {500, -21.9},  {536, -20.0},  {571, -17.5},
                                 {670, -18.86}, {835, -20.68}, {870, -20.0},  {938, -59.0},  {975, -62.88},
                                 {1005, -58.51}, {1339, -57.67}};

// Finds the pair of points around i and blends their levels. For i = 100 the pair is (0, -58.25)
// and (200, -57.9): t is 0.5, the weight is 0.5 and the level is -58.075. At i = 200 the weight
// reaches 1, so the curve passes exactly through the listed level.
double DemoTraceAt(int i) {
  for (size_t k = 1; k < std::size(kDemoTrace); ++k) {
    const TracePoint& a = kDemoTrace[k - 1];
    const TracePoint& b = kDemoTrace[k];
    if (i <= b.index) {
      // A cosine blend between neighbouring points keeps the trace smooth.
      const double t = static_cast<double>(i - a.index) / (b.index - a.index);
      const double w = (1.0 - std::cos(t * 3.14159265358979)) / 2.0;
      return a.level + (b.level - a.level) * w;
    }
  }
  // Beyond the last listed index the trace stays flat at the last level instead of reading past
  // the table.
  return kDemoTrace[std::size(kDemoTrace) - 1].level;
}

// The step number ties the methods together: ExecuteTest queues the commands of a step,
// EvaluateResult reads the answer under the same number into the measurement block, and DemoResult
// writes invented values to the same fields. Both display methods just read the blocks. Some state
// crosses steps: the TPC mode and tick stamps in the parameter block, and CodesUnread, CodeRule
// and RampRule in the object. Step 41 needs what step 40 stored, and step 81 needs the ramp reads
// before it, so renumbering a step means changing each of these methods.
class myTestItem : public kav::wmeas::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  void ConfigureTest(void* initset) override;
  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;

  // Shared by the opening steps: both QueueOpeningStep and EvaluateOpeningStep are given it, so
  // what one step finds out about the band is there for a later one.
  bool BandAlreadySet = false;
  // Whether a code power of the current code domain answers was not given (kept as no number).
  bool CodesUnread = false;
  // How the rule reads ramp points and code powers the tester did not give, which the block keeps as no number (a
  // text 0, "1e999" +inf, an SCPI code the number it is): the ramps' errors and the code search are reached as the
  // rule reaches them. Taken by this run's steps; a point without one is taken from the block.
  using RuleReadings = std::array<std::optional<double>, kRampPoints>;
  using CodeRuleReadings = std::array<std::optional<double>, kMaxCodes>;
  // An entry holds a number just where the tester gave none; an empty entry means that the value
  // in the block is the real reading. Filled by the ramp reads (steps 49 to 63 and 66 to 80), used
  // and emptied at step 81.
  RuleReadings RampRule[2];      // falling, rising
  // Filled by StoreCodes in steps 40 and 41 and consumed by SearchCodeDomain, with the code number
  // as the index, as in CdpIValues and CdpQValues.
  CodeRuleReadings CodeRule[2];  // I, Q
  // Called at step 1, since the object can outlive a run: a run that ended before step 41 or 81
  // would otherwise leave its readings to replace good values of the next one.
  void ForgetRuleReadings() {
    for (auto& ramp : RampRule) ramp.fill(std::nullopt);
    for (auto& codes : CodeRule) codes.fill(std::nullopt);
  }

private:
  kav::wmeas::Opening OpeningOf(const P& p) const { return {p.OperatingBandIndex, p.DownlinkChannel}; }
  // Asks for the stop but does not leave the calling method, so a caller with further commands to
  // queue has to return by itself, as steps 47 and 64 do.
  void Error(int text) { kav::StopItemWithMessage(*Link, ModuleHandle, text); }
  // Checks for the minimum number of parts before any of them is used. On false the caller leaves
  // the step with its results untouched, so they do not turn into passes. Steps 10, 40 and 41
  // accept any number of parts and call SplitNewestAnswer themselves.
  bool Need(size_t parts) { return kav::wmeas::HasParts(*Link, ModuleHandle, parts, IDS_TOO_FEW_VALUES); }
  const kav::StringList& Parts() const { return Link->AnswerParts; }
  // The tester's number in part k, or nothing where it gave none ("NAN", a text, a missing part, no finite number).
  std::optional<double> Reading(size_t k) const { return kav::ReadPart(Parts(), k); }
  // What the item stores of part k: a value the tester did not give is kept, and shown, as no number.
  double Kept(size_t k) const { return kav::KeptPart(Parts(), k); }
  // Narrower than Unreadable: it asks for the tester's "NAN" answer, whereas Unreadable also
  // covers texts, missing parts and numbers that are not finite.
  bool IsNan(size_t k) const { return kav::PartIsNan(Parts(), k); }
  bool Unreadable(size_t k) const { return !Reading(k).has_value(); }
  // How the item's rule takes part k: a text reads as 0, a number too large as the infinity it converts to.
  double AsJudged(size_t k) const { return kav::PartNumber(Parts(), k); }
  // An unread value is judged as the rule takes it: where that fails, the result fails; where it would pass, the
  // result is invalid, never passed.
  // Such a value is kept, and shown, as no number.
  void JudgePart(Result& r, size_t k, LimitTest test, double lower, double upper) {
    const std::optional<double> reading = Reading(k);
    r.Value = kav::KeptReading(reading);
    // Both forms of the part are handed over. With the BER limit 0.1, a text part has no reading
    // and is judged as 0, which would pass, so the result becomes invalid; "1e999" is judged as
    // infinity, which fails, so the result is failed.
    kav::JudgeReading(*Link, reading, AsJudged(k), test, lower, upper, r.Passed, r.Executed);
  }
  // The receiver results whose step asks for the tester's "NAN": that one is invalid, whatever the limits.
  void JudgeNanTested(Result& r, size_t k, LimitTest test, double lower, double upper) {
    // Everything except "NAN" goes the usual way through JudgePart, including other unreadable
    // parts, which may then still come out as failed.
    if (!IsNan(k)) return JudgePart(r, k, test, lower, upper);
    r.Value = kav::kNoNumber;
    // This overload takes no number to judge in place of the missing one, so "NAN" cannot end as a
    // fail the way an unreadable text can.
    kav::JudgeReading(*Link, std::nullopt, test, lower, upper, r.Passed, r.Executed);
  }
  // A UE report value is shown, never judged nor counted: without a number it is only marked invalid.
  void Report(uint8_t& executed, size_t k) { executed = Unreadable(k) ? kav::kExecutedInvalid : kav::kExecuted; }
  void Pass(Result& r) { MarkPassed(r.Passed, r.Executed); }
  // Goes through RecordVerdict like the real verdicts, so the demo sets the passed and executed
  // bytes in the same way as a measured run instead of writing them directly.
  void MarkPassed(uint8_t& passed, uint8_t& executed) { kav::RecordVerdict(*Link, true, passed, executed); }
  double R(double a, double b) { return Link->Randomize(a, b); }

  void QueueStep(P& p, int step);
  void EvaluateModulation(const P& p, M& m);
  void JudgeAclrRatio(Result& r, size_t ratioPart, double channelLimit, size_t centrePart, double absoluteLimit);
  void EvaluateAclrFilter(const P& p, M& m);
  void EvaluateAclrFft(const P& p, M& m);
  bool StoreCodes(double* values, int32_t& size, CodeRuleReadings& rule);
  void SearchCodeDomain(const P& p, M& m);
  void EvaluateInnerLoop(const P& p, M& m);
  void EvaluateFullRange(const P& p, M& m);
  void ReportMinMax(Result& minimum, Result& maximum);
  void DemoModulation(const P& p, M& m);

  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }
  void Header(const std::string& text) { Link->ShowTestSetHeader(text.c_str(), true); }
  void Name(int id, const char* condition = nullptr) { Link->ShowTestName(ModuleHandle, id, condition, nullptr); }
  // Mode 0 means average and anything else maximum, the same split that the evaluation uses to
  // choose its part numbers, so the heading names the statistic that was judged.
  std::string StatText(uint32_t mode) const { return Text(mode == 0 ? IDS_AVERAGE_VALUES : IDS_MAXIMUM_VALUES); }
  // Adds the stored length to the first string id, so the four chip-length strings need
  // consecutive ids in the order 320, 640, 1280, 2560. A length outside 0 to 3 gives an empty text
  // rather than some unrelated string.
  std::string LengthText(int32_t length) const {
    return length >= 0 && length < 4 ? Text(IDS_CHIPS_320 + length) : std::string();
  }

};

// ---------------------------------------------------------------- steps

// The tester's numbers start, after blanks and a sign, with a digit or a point and a digit.
bool myTestItem::ExecuteTest(void* link, void* initset) {
  // Has to come first in each entry point: the helpers below work on Link, which is taken over
  // from the raw pointer here.
  Use(link);
  auto& p = *static_cast<P*>(initset);
  const int step = Link->StepNumber;
  // Numbers outside 0 to 81 belong to no step of this item. They return before ItemDone is
  // touched, so its value stays as the caller left it.
  if (step < 0 || step > 81) return true;
  Link->ItemDone = false;
  // The opening steps are shared with other items. When the helper reports the step as handled,
  // QueueStep must not run for it as well.
  if (kav::wmeas::QueueOpeningStep(*Link, ModuleHandle, step, OpeningOf(p), BandAlreadySet)) return true;
  QueueStep(p, step);
  return true;
}

// Queues the commands of a single step. Each case tests its own selection bits, so the step
// sequence is the same for every configuration and an unselected measurement simply queues
// nothing. The same bits are tested again in EvaluateResult; if the two conditions drift apart, a
// step reads an answer it never asked for.
void myTestItem::QueueStep(P& p, int step) {
  auto& link = *Link;
  auto q = [&link](const std::string& command) { Queue(link, command); };
  // Commands that pass through Format write the prefix as "%%i", which comes out as "%i"; commands
  // given straight to q write "%i" themselves. For example "%%i;LEV:MAX %3.1f" with 37.0 is queued
  // as "%i;LEV:MAX 37.0". A single percent sign here would consume the value as an argument.
  auto level = [&q](const char* format, double value) { q(kav::Format(format, value)); };
  // The prefix is an argument of "%s", so its "%i" is copied as it stands and needs no doubled
  // percent sign. A length outside the table queues no command at all, which leaves the tester's
  // own length in force.
  auto chips = [&q](const char* prefix, int32_t length) {
    if (length >= 0 && length < 4) q(kav::Format("%s %s", prefix, kChipLengths[length]));
  };
  const bool fullRange = Has(p, FullRangeUp | FullRangeDown);
  switch (step) {
    case 6:
      // When BER is selected with its extra level, that level applies from here up to step 21. The
      // modulation measurement of step 12 and the UE reports therefore run at the BER level too,
      // not at RfLevel.
      level("%%i;CONF:BSS:OPOW %3.2f", Has(p, Ber) && p.UseExtraBerLevel ? p.BerRfLevel : p.RfLevel);
      // Skipping the channel setup leaves out the code channel levels and the offset, but the
      // output power above is sent in either case.
      if (Has(p, SkipChannelSetup)) break;
      QueueCommonLevels(p);
      level("%%i;CONF:BSS:PHYS:LEV:DPDC %3.2f", p.DpdchLevel);
      level("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset);
      break;
    case 7:
      QueueLevelMode(p);
      QueueLoss(p);
      break;
    case 8:
      // Asks two questions in one command. Step 8 of the evaluation needs both answers to work out
      // TpcAlgorithmMode, on which the ramps and the inner loop limits depend later.
      q("%i;CONF:BSS:TPC:MODE?;SSIZ?");
      break;
    case 9:
      QueueTargetPower(p);
      break;
    case 10:
      if (!Has(p, Ber)) break;
      q(kav::Format("%%i;CONF:RXQ:BER:CONT:TBL %i", static_cast<int>(p.BerBlocks)));
      // Starts the BER measurement without waiting for it: it runs while steps 11 and 12 do their
      // work, and step 13 fetches the result. The OCNS query that follows supplies the answer this
      // step evaluates.
      q("%i;INIT:RXQ:BER");
      q("%i;CONF:BSS:OCNS?");
      break;
    case 11: {
      if (!Has(p, UeReport)) break;
      // Position k stands for report UER k + 1. Steps 14 to 19 use the same order to ask for the
      // values, so a change here has to be made there as well.
      const uint32_t reports[6] = {ReportRscp, ReportEcNo, ReportBler, ReportTxPower, ReportRxTxTimeDiff, ReportPathloss};
      // Each of the six reports is switched explicitly ON or OFF, so one left enabled by an
      // earlier test does not stay on.
      for (int k = 0; k < 6; ++k)
        q(kav::Format("%%i;CONF:RXQ:UER%i:ENAB %s", k + 1, Has(p, reports[k]) ? "ON" : "OFF"));
      q("%i;INIT:RXQ:UER");
      // Marks the start of the holdoff. Step 13 measures from this stamp, so the time taken by the
      // modulation measurement in between counts towards the wait.
      p.UeReportStartTick = kav::GetTickCount();
      break;
    }
    case 12:
      if (!Has(p, kModulationBits)) break;
      if (p.DemodulationType == 0) {
        q(kav::Format("%%i;CONF:MOD:OVER:WCDM:DPCH:CONT:STAT %i", static_cast<int>(p.ModulationSlots)));
        q("%i;READ:MOD:OVER:WCDM:DPCH?");
      } else {
        q(kav::Format("%%i;CONF:MOD:OVER:QPSK:CONT:STAT %i", static_cast<int>(p.ModulationSlots)));
        // This length has its own coding, 0 for 640 and 1 for 2560 chips, which is why the chips
        // helper is not used. Any other value leaves the tester's length unchanged.
        if (p.ModulationLength == 0) q("%i;CONF:MOD:OVER:QPSK:CONT:MLEN 640");
        if (p.ModulationLength == 1) q("%i;CONF:MOD:OVER:QPSK:CONT:MLEN 2560");
        q("%i;READ:MOD:OVER:QPSK?");
      }
      break;
    case 13:
      // Collects the measurement started in step 10. It is queued independently of the UE report
      // wait below, as each of the two can be selected without the other.
      if (Has(p, Ber)) q("%i;FETC:RXQ:BER?");
      if (Has(p, UeReport)) {
        // Unsigned arithmetic keeps the difference right when the tick counter wraps: a start at
        // 0xFFFFFF00 and a present time of 0x00000100 give 512 ms.
        const uint32_t elapsed = kav::GetTickCount() - p.UeReportStartTick;
        // Waits for the remainder of the holdoff alone. With 2000 ms configured and 1200 ms gone,
        // the delay is 800 ms; once the holdoff has passed, no delay is set.
        if (elapsed < p.HoldoffTime) link.StepDelay = static_cast<int32_t>(p.HoldoffTime - elapsed);
      }
      break;
    case 14: case 15: case 16: case 17: case 18: case 19: {
      const uint32_t reports[6] = {ReportRscp, ReportEcNo, ReportBler, ReportTxPower, ReportRxTxTimeDiff, ReportPathloss};
      // The table is indexed from 0 and the tester counts reports from 1: step 14 checks
      // reports[0] and asks for UER1, step 19 checks reports[5] and asks for UER6.
      if (Has(p, UeReport) && Has(p, reports[step - 14])) q(kav::Format("%%i;SENS:RXQ:UER%i?", step - 13));
      break;
    }
    case 20:
      // The reports were started in step 11 and would go on running, so they are ended once the
      // last value has been asked for.
      if (Has(p, UeReport)) q("%i;ABOR:RXQ:UER");
      break;
    case 21:
      // Goes back to the normal RF level after the receiver measurements, before the transmitter
      // measurements start.
      if (!Has(p, SkipChannelSetup)) level("%%i;CONF:BSS:OPOW %3.2f", p.RfLevel);
      // Asks for the signalling state. The evaluation expects exactly "CEST" and otherwise stops
      // the item, so the power measurements do not go on without a call.
      q("%i;SIGN:STAT?");
      break;
    case 22:
      // Prepares the maximum power measurement and both ACLR methods together: a fixed analyzer
      // range and "up" power commands. These settings stay in force through the steps that follow,
      // so the steps must keep their order.
      if (!AnyMaxPower(p) && !AnyAclr(p)) break;
      q("%i;LEV:MODE MAN");
      q("%i;LEV:MAX 35.0");
      q("%i;CONF:BSS:TPC:PTYP ALL1");
      break;
    case 23:
      if (!AnyMaxPower(p)) break;
      q("%i;CONF:POW:MAX:TPC MAN");
      q(kav::Format("%%i;CONF:POW:MAX:CONT:STAT %i", static_cast<int>(p.PowerSlots)));
      q("%i;READ:POW:MAX?");
      break;
    case 24:
      if (!Has(p, AclrFilter)) break;
      q(kav::Format("%%i;CONF:SPEC:MFIL:CONT:STAT %i", static_cast<int>(p.AclrSlots)));
      chips("%i;CONF:SPEC:MFIL:CONT:MLEN", p.AclrLength);
      q("%i;READ:SPEC:MFIL:REL?");
      break;
    case 25:
      // A step of its own, so that the abort is queued after the answer to the READ of step 24 has
      // been dealt with. The FFT method and the emission mask follow the same pattern in steps 27
      // and 31.
      if (Has(p, AclrFilter)) q("%i;ABOR:SPEC:MFIL");
      break;
    case 26:
      if (!Has(p, AclrFft)) break;
      q(kav::Format("%%i;CONF:SPEC:MFFT:CONT:STAT %i", static_cast<int>(p.AclrSlots)));
      chips("%i;CONF:SPEC:MFFT:CONT:MLEN", p.AclrLength);
      q("%i;READ:SPEC:MFFT:REL?");
      break;
    case 27:
      if (Has(p, AclrFft)) q("%i;ABOR:SPEC:MFFT");
      break;
    case 28:
      if (!Has(p, EmissionMask)) break;
      q(kav::Format("%%i;CONF:SPEC:EMASK:CONT:STAT %i", static_cast<int>(p.AclrSlots)));
      chips("%i;CONF:SPEC:EMASK:CONT:MLEN", p.AclrLength);
      q("%i;READ:SPEC:EMASK?");
      break;
    case 29:
      // Asks for the limit verdicts of the mask that step 28 has measured. It has to come before
      // the abort in step 31, as has the optional trace fetch in step 30.
      if (Has(p, EmissionMask)) q("%i;CALC:ARR:SPEC:EMAS:CURR:MATC:LIM?");
      break;
    case 30:
      if (Has(p, EmissionMask) && Has(p, EmissionMaskGraph)) q("%i;FETC:ARR:SPEC:EMAS:AVER?");
      break;
    case 31:
      if (Has(p, EmissionMask)) q("%i;ABOR:SPEC:EMASK");
      break;
    case 32:
      if (!AnyMinPower(p)) break;
      q("%i;LEV:MODE MAN");
      // The boundary is strict: 18.9 dB of input attenuation sends -35.0, while 19.0 dB already
      // lets the tester use its own minimum.
      q(p.AttenuationIn < 19.0 ? "%i;LEV:MAX -35.0" : "%i;LEV:MAX MIN");
      q("%i;CONF:BSS:TPC:PTYP ALL0");
      break;
    case 33:
      if (!AnyMinPower(p)) break;
      q("%i;CONF:POW:MIN:TPC MAN");
      q(kav::Format("%%i;CONF:POW:MIN:CONT:STAT %i", static_cast<int>(p.PowerSlots)));
      q("%i;READ:POW:MIN?");
      break;
    case 34:
      // Sent whatever is selected, so the UE is back under closed loop control after the forced up
      // or down commands. The "*OPC?" makes the tester answer once the change is complete.
      q("%i;CONF:BSS:TPC:PTYP CLOP;*OPC?");
      break;
    case 35:
      // The same selections that made step 22 or step 32 switch to a manual range. When neither
      // did, there is nothing to restore and the range is left alone.
      if (!AnyMaxPower(p) && !AnyMinPower(p) && !AnyAclr(p)) break;
      if (p.Autoranging) {
        q("%i;LEV:MODE AUT;*OPC?");
      } else {
        q("%i;LEV:MODE MAN");
        level("%%i;LEV:MAX %3.1f;*OPC?", p.ManualLevel);
      }
      break;
    case 36:
      // The wait for the power to settle, steps 36 and 37, is left out when a power control
      // measurement is selected. Step 38 restores the trigger source under the same condition, so
      // the three tests have to stay alike.
      if (Has(p, kPowerControlBits)) break;
      q("%i;TRIG:SOUR FRUN");
      q("%i;CONF:NPOW:CONT 1,SING,NONE,NONE");
      break;
    case 37:
      if (Has(p, kPowerControlBits)) break;
      // No request goes out when the bit is already set, so passing through this step again does
      // not refresh the main window each time.
      if ((link.ViewMode.load() & 0x40) == 0) {
        // The view mode belongs to the user-interface thread: the main window applies the bit there.
        ViewFilterRequest request{};
        std::memcpy(request.ViewFilter, link.ViewFilter, sizeof request.ViewFilter);
        // The copy above takes the whole array whether or not it contains a terminator, so the
        // last byte is forced to zero to keep the text bounded.
        request.ViewFilter[sizeof request.ViewFilter - 1] = '\0';
        request.ViewModeMask = 0x40;
        request.ViewModeBits = 0x40;
        // The request is a local object passed by address, so it exists no longer than this block:
        // the receiver must not hold on to the pointer.
        kav::SendToMainWindow(kav::UM_REFRESH_MAIN_WINDOW, reinterpret_cast<kav::WPARAM>(&request), 0);
      }
      q("%i;READ:NPOW?");
      break;
    case 38:
      if (!Has(p, kPowerControlBits)) q("%i;TRIG:SOUR SIGN");
      if (Has(p, CodeDomainPower)) q("%i;READ:CDP:AUT?");
      break;
    case 39:
      if (Has(p, CodeDomainPower)) q("%i;CONF:CDP:AUT:CONT:DSF?");
      break;
    case 40:
      if (Has(p, CodeDomainPower)) q("%i;FETC:ARR:CDP:AUT:ISIG:CURR?");
      break;
    case 41:
      if (Has(p, CodeDomainPower)) q("%i;FETC:ARR:CDP:AUT:QSIG:CURR?");
      break;
    case 42:
      if (!Has(p, InnerLoopPower)) break;
      q("%i;CONF:POW:ILTP:CONT:REP SING,NONE,NONE");
      q("%i;CONF:POW:ILTP:CONT:TPCP:ALG 0,0,0,0,0,0,0,0,0,0");
      // Ten "0" commands followed by ten "1" commands. That is why step 45 expects 20 step values,
      // and step 44 expects 22 powers: 11 for each half, its starting point included.
      q("%i;CONF:BSS:TPC:PATT '00000000001111111111'");
      q("%i;CONF:POW:ILTP:CONT:BSEC ON");
      q("%i;CONF:BSS:TPC:PTYP CPAT");
      q("%i;INIT:POW:ILTP;*OPC?");
      break;
    case 43:
      if (Has(p, InnerLoopPower)) q("%i;FETC:POW:ILTP:CURR?");
      break;
    case 44:
      if (Has(p, InnerLoopPower)) q("%i;FETC:ARR:POW:ILTP:UEP:CURR?");
      break;
    case 45:
      if (Has(p, InnerLoopPower)) q("%i;FETC:ARR:POW:ILTP:STEP:CURR?");
      break;
    case 46:
      // Returns from the custom pattern to closed loop control, so the pattern does not carry on
      // into the steps that come next.
      if (Has(p, InnerLoopPower)) q("%i;CONF:BSS:TPC:PTYP CLOP");
      break;
    case 47:
    case 64: {
      const bool down = step == 47;
      if (!Has(p, down ? FullRangeDown : FullRangeUp)) break;
      // The full range ramps are defined for mode 1 alone. The return keeps the rest of the setup
      // from being queued once the item has been told to stop.
      if (p.TpcAlgorithmMode != 1) {
        Error(IDS_ALGORITHM_1_ONLY);
        return;
      }
      // Selects the commands for the ramp's own direction: all 0 for falling, all 1 for rising.
      // The pattern text in the next command has to agree with it.
      q(down ? "%i;CONF:POW:ILTP:CONT:TPCP:ALG 0,0,0,0,0,0,0,0,0,0" : "%i;CONF:POW:ILTP:CONT:TPCP:ALG 1,1,1,1,1,1,1,1,1,1");
      q(down ? "%i;CONF:BSS:TPC:PATT '000000000000'" : "%i;CONF:BSS:TPC:PATT '111111111111'");
      q("%i;CONF:POW:ILTP:CONT:BSEC OFF");
      // Range for the first measurement of the ramp: 37.0 at the top for the falling one, -29.0 at
      // the bottom for the rising one. The later levels come from the two ladders.
      level("%%i;LEV:MAX %3.1f", down ? 37.0 : -29.0);
      q("%i;LEV:MODE MAN");
      // Drives the UE to the opposite end first: up commands before the falling ramp, down
      // commands before the rising one. The ramp itself starts in step 48 or 65, when the pattern
      // type changes to SPAL.
      q(down ? "%i;CONF:BSS:TPC:PTYP ALL1" : "%i;CONF:BSS:TPC:PTYP ALL0");
      link.StepDelay = 100;
      break;
    }
    case 81:
      // The ramps leave the analyzer on a manual range, so the configured mode is restored if
      // either ramp was selected. The closed loop command below does not depend on that condition.
      if (fullRange) {
        if (p.Autoranging) {
          q("%i;LEV:MODE AUT");
        } else {
          q("%i;LEV:MODE MAN");
          level("%%i;LEV:MAX %3.1f", p.ManualLevel);
        }
      }
      q("%i;CONF:BSS:TPC:PTYP CLOP");
      break;
    default: {
      // The ramps: 48 to 63 falling, 65 to 80 rising; a start on even (falling) or odd (rising) steps
      // after the first, a read on the others.
      const bool down = step >= 48 && step <= 63;
      const bool up = step >= 65 && step <= 80;
      // Step numbers without a case of their own also arrive here, and leave without queueing
      // anything.
      if (!(down && Has(p, FullRangeDown)) && !(up && Has(p, FullRangeUp))) break;
      const int offset = down ? step - 48 : step - 65;
      // The first step of a ramp switches the power commands to the pattern and takes the first
      // measurement at the range already set in step 47 or 64.
      if (offset == 0) {
        q("%i;CONF:BSS:TPC:PTYP SPAL");
        q("%i;INIT:POW:ILTP;*OPC?");
        link.StepDelay = 200;
      } else if (offset % 2 == 1) {
        // Odd offsets read the measurement started one step earlier. That makes steps 49, 51 up to
        // 63 and 66, 68 up to 80 the reads, the same numbers the evaluation tests for.
        q("%i;CONF:BSS:TPC:RPAT ON");
        q("%i;FETC:ARR:POW:ILTP:UEP:CURR?");
      } else {
        // Turns an even offset into a ladder index. Step 50 has offset 2 and segment 0, which is
        // 26.0 falling; step 62 has offset 14 and segment 6, which is -36.0.
        const int segment = offset / 2 - 1;
        if (down) level("%%i;LEV:MAX %3.1f", kRampDownLevels[segment]);
        // The rising ladder has six entries, so the bound keeps segment 6 at step 79 from reading
        // past its end.
        if (up && segment < 6) level("%%i;LEV:MAX %3.1f", kRampUpLevels[segment]);
        q("%i;INIT:POW:ILTP;*OPC?");
        link.StepDelay = 200;
      }
      break;
    }
  }
}

// ---------------------------------------------------------------- evaluation

bool myTestItem::EvaluateResult(void* link, void* initset, void* measset) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  auto& m = *static_cast<M*>(measset);
  const int step = Link->StepNumber;
  // The start of a run: leftovers from an earlier run are dropped before any step can add
  // readings.
  if (step == 1) ForgetRuleReadings();
  // Counterpart of QueueOpeningStep. Connector is handed over here as the place in the parameter
  // block where the opening steps can leave their result.
  if (step >= 1 && step <= 4) {
    kav::wmeas::EvaluateOpeningStep(*Link, ModuleHandle, step, OpeningOf(p), p.Connector, BandAlreadySet);
    return true;
  }
  switch (step) {
    case 8:
      if (!Need(2)) break;
      p.TpcAlgorithmMode = kav::wcdma::TpcModeOf(Parts());
      break;
    case 10:
      if (!Has(p, Ber)) break;
      // One number is expected and its absence is not an error, so the answer is split directly
      // instead of going through Need. A missing level just leaves OcnsLevelMeasured at 0, and the
      // report then uses the heading without it.
      kav::SplitNewestAnswer(*Link);
      m.OcnsLevel = Kept(0);
      // A level the tester did not give is never shown as the one it sends.
      m.OcnsLevelMeasured = Unreadable(0) ? 0 : 1;
      break;
    case 12:
      if (Has(p, kModulationBits)) EvaluateModulation(p, m);
      break;
    case 13:
      if (!Has(p, Ber) || !Need(3)) break;
      // BLER and DBLER are stored before the switches are looked at. With judging off, the value
      // is still in the block while its executed byte stays unset.
      m.Bler.Value = Kept(1);
      m.Dbler.Value = Kept(2);
      JudgeNanTested(m.Ber, 0, LimitTest::Upper, 0, p.BerUpper);
      // BlerOff and DblerOff are inverted bits: set means that the value is not judged. The limit
      // dialog shows them the other way round, as "judged".
      if (!Has(p, BlerOff)) JudgeNanTested(m.Bler, 1, LimitTest::Upper, 0, p.BlerUpper);
      if (!Has(p, DblerOff)) JudgeNanTested(m.Dbler, 2, LimitTest::Upper, 0, p.DblerUpper);
      break;
    case 14:
      if (!Has(p, UeReport) || !Has(p, ReportRscp) || !Need(2)) break;
      // The reported minimum is held against the lower limit and the reported maximum against the
      // upper one, so both passing means that the whole reported span lies inside the limits.
      JudgeNanTested(m.RscpMin, 0, LimitTest::Lower, p.RscpLower, 0);
      JudgeNanTested(m.RscpMax, 1, LimitTest::Upper, 0, p.RscpUpper);
      break;
    case 15:
      if (!Has(p, UeReport) || !Has(p, ReportEcNo) || !Need(2)) break;
      // The minimum is reported, never judged; the maximum stands on its own part.
      m.EcNoMin.Value = Kept(0);
      Report(m.EcNoMin.Executed, 0);
      // The minimum goes through no judging call that could count it, so a "NAN" is added to the
      // count by hand.
      if (IsNan(0)) Link->NanCount += 1;
      JudgePart(m.EcNoMax, 1, LimitTest::Upper, 0, p.EcNoUpper);
      break;
    case 16:
      if (Has(p, UeReport) && Has(p, ReportBler) && Need(2)) ReportMinMax(m.UeBlerMin, m.UeBlerMax);
      break;
    case 17:
      if (Has(p, UeReport) && Has(p, ReportTxPower) && Need(2)) {
        m.UeTxPowerMin.Value = Kept(0);
        Report(m.UeTxPowerMin.Executed, 0);
        m.UeTxPowerMax = Kept(1);
        Report(m.UeTxPowerMaxExecuted, 1);
      }
      break;
    case 18:
      if (Has(p, UeReport) && Has(p, ReportRxTxTimeDiff) && Need(2)) {
        // A whole field holds no "no number": an unread time is kept as 0 and only ever shown as '---'.
        m.TimingErrorMin = static_cast<int32_t>(kav::TruncatedUInt32(Reading(0).value_or(0.0)));
        Report(m.TimingErrorMinExecuted, 0);
        m.TimingErrorMax = static_cast<int32_t>(kav::TruncatedUInt32(Reading(1).value_or(0.0)));
        Report(m.TimingErrorMaxExecuted, 1);
      }
      break;
    case 19:
      if (Has(p, UeReport) && Has(p, ReportPathloss) && Need(1)) {
        m.Pathloss.Value = Kept(0);
        Report(m.Pathloss.Executed, 0);
      }
      break;
    case 21:
      // Compares the whole answer, so any other state, and an empty answer as well, counts as a
      // dropped call.
      if (kav::NewestAnswer(*Link) != "CEST") Error(IDS_CALL_DROPPED);
      break;
    case 23:
      if (!AnyMaxPower(p) || !Need(6)) break;
      // The peak sits in part 1 (average) or 2 (maximum) and the RMS in part 4 or 5. Both are
      // stored whichever of them is selected; the verdict bytes are set by the judging calls below
      // for the selected ones alone.
      m.MaxPowerPeak.Value = Kept(p.PowerMode == 0 ? 1 : 2);
      m.MaxPowerRms.Value = Kept(p.PowerMode == 0 ? 4 : 5);
      if (Has2(p, MaxPowerPeak))
        JudgePart(m.MaxPowerPeak, p.PowerMode == 0 ? 1 : 2, LimitTest::Range, p.MaxPowerPeakLower,
                  p.MaxPowerPeakUpper);
      if (Has(p, MaxPowerRms))
        JudgePart(m.MaxPowerRms, p.PowerMode == 0 ? 4 : 5, LimitTest::Range, p.MaxPowerRmsLower, p.MaxPowerRmsUpper);
      break;
    case 24:
      if (Has(p, AclrFilter)) EvaluateAclrFilter(p, m);
      break;
    case 26:
      if (Has(p, AclrFft)) EvaluateAclrFft(p, m);
      break;
    case 29: {
      if (!Has(p, EmissionMask) || !Need(8)) break;
      bool all = true;
      // Each of the eight verdicts has to read exactly "OK". The result is one verdict for the
      // whole mask, without telling which section failed.
      for (size_t k = 0; k < 8; ++k) all = all && kav::PartAt(Parts(), k) == "OK";
      kav::RecordVerdict(*Link, all, m.EmissionMaskPassed, m.EmissionMaskExecuted);
      break;
    }
    case 30:
      // The trace is taken in full or not at all. With too few points the graphic flag stays unset
      // and DisplayGraphic draws the grid without a curve.
      if (!Has(p, EmissionMask) || !Has(p, EmissionMaskGraph) || !Need(kMaskPoints)) break;
      for (int i = 0; i < kMaskPoints; ++i) m.EmissionMaskGraphic[i] = Kept(static_cast<size_t>(i));
      m.EmissionMaskGraphicExecuted = 1;
      break;
    case 33:
      // Nested rather than left early, so that the time stamp below is also taken when no minimum
      // power measurement is selected.
      if (AnyMinPower(p)) {
        if (!Need(6)) break;
        m.MinPowerPeak.Value = Kept(p.PowerMode == 0 ? 1 : 2);
        m.MinPowerRms.Value = Kept(p.PowerMode == 0 ? 4 : 5);
        if (Has2(p, MinPowerPeak)) JudgePart(m.MinPowerPeak, p.PowerMode == 0 ? 1 : 2, LimitTest::Upper, 0, p.MinPowerPeakUpper);
        if (Has(p, MinPowerRms)) JudgePart(m.MinPowerRms, p.PowerMode == 0 ? 4 : 5, LimitTest::Upper, 0, p.MinPowerRmsUpper);
      }
      // Starting point for the 3000 ms limit in step 37. It is taken just before step 34 switches
      // back to closed loop control.
      p.PowerControlStartTick = static_cast<int32_t>(kav::GetTickCount());
      break;
    case 37: {
      if (Has(p, kPowerControlBits) || !Need(6)) break;
      const uint32_t elapsed = kav::GetTickCount() - static_cast<uint32_t>(p.PowerControlStartTick);
      // A power not told has not settled, even toward a target of 0 dBm.
      const std::optional<double> power = Reading(0);
      // With a target of 0 dBm, a power of 7.2 dBm after 1200 ms sets StepResult to 1, while 4.0
      // dBm does not. From 3000 ms on the result is left alone even if the power is still off, so
      // the waiting has an end.
      if ((!power || std::fabs(*power - p.UeTargetPower) > 5.0) && elapsed < 3000) Link->StepResult = 1;
      break;
    }
    case 40:
      if (!Has(p, CodeDomainPower)) break;
      // The I branch comes first: it starts the record of codes the tester did not give.
      CodesUnread = false;
      StoreCodes(m.CdpIValues, m.CdpISize, CodeRule[0]);
      break;
    case 41:
      if (!Has(p, CodeDomainPower)) break;
      StoreCodes(m.CdpQValues, m.CdpQSize, CodeRule[1]);
      SearchCodeDomain(p, m);
      break;
    case 43:
      if (Has(p, InnerLoopPower)) EvaluateInnerLoop(p, m);
      break;
    case 44:
      if (!Has(p, InnerLoopPower) || !Need(22)) break;
      for (size_t i = 0; i < 22; ++i) m.IlpValues[i] = Kept(i);
      break;
    case 45:
      if (!Has(p, InnerLoopPower) || !Need(20)) break;
      for (size_t i = 0; i < 20; ++i) m.IlpSteps[i] = Kept(i);
      break;
    case 81:
      EvaluateFullRange(p, m);
      break;
    default: {
      // Picks the reading steps, which are odd for the falling ramp and even for the rising one.
      // The starting steps between them bring no values and fall through to the break.
      const bool down = step >= 49 && step <= 63 && (step - 49) % 2 == 0 && Has(p, FullRangeDown);
      const bool up = step >= 66 && step <= 80 && (step - 66) % 2 == 0 && Has(p, FullRangeUp);
      if ((!down && !up) || !Need(22)) break;
      double* ramp = down ? m.StepDownValues : m.StepUpValues;
      RuleReadings& rule = RampRule[down ? 0 : 1];
      // Number of the read within its ramp: 49 or 66 gives 0, and 63 or 80 gives 7.
      const int block = down ? (step - 49) / 2 : (step - 66) / 2;
      // Although 22 parts are required, the first 11 are taken, so the eight reads of a ramp fill
      // indexes 0 to 87 without gaps.
      for (size_t i = 0; i < 11; ++i) {
        // In step 53 the block is 2, so its part 4 goes to index 11 * 2 + 4 = 26.
        const size_t at = static_cast<size_t>(11 * block) + i;
        ramp[at] = Kept(i);
        rule[at] = Unreadable(i) ? std::optional<double>(AsJudged(i)) : std::nullopt;
        // The ramp's maximum is judged only at step 81; until then its invalid state marks a point the
        // tester did not measure (the block starts zeroed with the run).
        if (Unreadable(i)) (down ? m.FullRangeMaxDown : m.FullRangeMaxUp).Executed = kav::kExecutedInvalid;
      }
      break;
    }
  }
  return true;
}

// For values that are reported without limits. Neither the passed bytes nor the verdict of the
// item are touched; a missing number just marks its own side as invalid.
void myTestItem::ReportMinMax(Result& minimum, Result& maximum) {
  minimum.Value = Kept(0);
  Report(minimum.Executed, 0);
  maximum.Value = Kept(1);
  Report(maximum.Executed, 1);
}

void myTestItem::EvaluateModulation(const P& p, M& m) {
  const bool wcdma = p.DemodulationType == 0;
  // The two answers differ in length: 37 parts with WCDMA demodulation, 31 with QPSK.
  if (!Need(wcdma ? 37 : 31)) return;
  for (const ModulationQuantity& q : kModulation) {
    if (!Has(p, q.bit)) continue;
    if (q.bit == PeakCodeDomainError && !wcdma) continue;
    Result& r = m.*q.result;
    const size_t part = static_cast<size_t>(p.ModulationMode == 0 ? q.averagePart : q.maximumPart);
    std::optional<double> reading = Reading(part);
    r.Value = kav::KeptReading(reading);
    // The sign is removed after r.Value has been stored, so the report still shows the direction
    // of the error while the judgement sees its size.
    if (reading && q.magnitude) reading = std::fabs(*reading);
    const double limit = p.*q.limit;
    const double asJudged = q.magnitude ? std::fabs(AsJudged(part)) : AsJudged(part);
    // The one limit is passed as both lower and upper bound. The row's test decides which side
    // counts: Upper for the error quantities, Lower for the waveform quality.
    kav::JudgeReading(*Link, reading, asJudged, q.test, limit, limit, r.Passed, r.Executed);
  }
  // The UE power is the last part of either answer, 36 of 37 or 30 of 31, and so cannot share a
  // fixed part number like the rows of the table.
  if (Has(p, UePower))
    JudgePart(m.UePowerModulation, wcdma ? 36 : 30, LimitTest::Range, p.UePowerLower, p.UePowerUpper);
}

// A ratio passes on its channel limit or, failing that, when the centre power less the ratio stays within the
// absolute limit. A value the tester did not give is taken as the rule takes it: a fail stays failed, a pass that
// rests on it is invalid.
void myTestItem::JudgeAclrRatio(Result& r, size_t ratioPart, double channelLimit, size_t centrePart,
                                double absoluteLimit) {
  const std::optional<double> ratio = Reading(ratioPart);
  const std::optional<double> centre = Reading(centrePart);
  r.Value = kav::KeptReading(ratio);
  const double x = AsJudged(ratioPart);
  // The channel limit is tried first because meeting it settles the matter: the centre power then
  // has no influence on the verdict.
  const bool onChannel = x <= channelLimit;
  const bool passed = onChannel || AsJudged(centrePart) - x <= absoluteLimit;
  // The centre power has to be readable just where the verdict rests on it. A ratio of -45 against
  // a limit of -43 stays a valid pass even when the centre part reads "NAN".
  const bool allRead = ratio.has_value() && (onChannel || centre.has_value());
  kav::RecordJudgement(*Link, passed, allRead, r.Passed, r.Executed);
}

void myTestItem::EvaluateAclrFilter(const P& p, M& m) {
  const bool withPower = Has(p, AclrWithUePower);
  // The UE power adds one part at the end, number 22, so the required count depends on whether it
  // was selected.
  if (!Need(withPower ? 23 : 22)) return;
  m.AclrCenterPeak = Kept(0);
  m.AclrCenterRms = Kept(1);
  for (size_t k = 0; k < 4; ++k) {
    const AclrChannel& c = kAclrChannels[k];
    // The peaks are in parts 14 to 17 whichever statistic is selected, and are judged against the
    // centre peak in part 0.
    JudgeAclrRatio(m.*c.peak, 14 + k, p.*c.peakLimit, 0, p.AclrAbsPeakUpper);
  }
  // First RMS part: 10 to 13 hold the averages, 18 to 21 the maxima. AclrMode moves this group
  // alone. The RMS ratios refer to the centre RMS in part 1.
  const size_t rmsFirst = p.AclrMode == 0 ? 10 : 18;
  for (size_t k = 0; k < 4; ++k) {
    const AclrChannel& c = kAclrChannels[k];
    JudgeAclrRatio(m.*c.rms, rmsFirst + k, p.*c.rmsLimit, 1, p.AclrAbsRmsUpper);
  }
  if (withPower) {
    JudgePart(m.UePowerAclr, 22, LimitTest::Range, p.UePowerLower, p.UePowerUpper);
  }
}

void myTestItem::EvaluateAclrFft(const P& p, M& m) {
  if (!Need(19)) return;
  m.AclrCenterPeak = Kept(0);
  m.AclrCenterRms = Kept(1);
  // The FFT answer has its own layout, with RMS ratios in parts 6 to 9 (average) or 10 to 13
  // (maximum). No channel peaks are judged here, which is why the report leaves the peak rows out
  // for this method.
  const size_t rmsFirst = p.AclrMode == 0 ? 6 : 10;
  for (size_t k = 0; k < 4; ++k) {
    const AclrChannel& c = kAclrChannels[k];
    JudgeAclrRatio(m.*c.rms, rmsFirst + k, p.*c.rmsLimit, 1, p.AclrAbsRmsUpper);
  }
  if (Has(p, AclrWithOccupiedBw)) {
    // The occupied bandwidth is also present per statistic: part 15 for the average and part 16
    // for the maximum.
    JudgePart(m.OccupiedBw, p.AclrMode == 0 ? 15 : 16, LimitTest::Upper, 0, p.OccupiedBwUpper);
  }
}

// A branch holds at most 256 codes; further values are dropped.
bool myTestItem::StoreCodes(double* values, int32_t& size, CodeRuleReadings& rule) {
  const size_t parts = kav::SplitNewestAnswer(*Link);
  // The tester decides how many codes it sends, so the count is capped before it is used to write
  // into the fixed array.
  const size_t kept = std::min(parts, static_cast<size_t>(kMaxCodes));
  // Cleared in full and not just up to the new size, so a shorter answer does not leave readings
  // of an earlier one behind it.
  rule.fill(std::nullopt);
  for (size_t i = 0; i < kept; ++i) {
    values[i] = Kept(i);
    if (Unreadable(i)) {
      CodesUnread = true;
      rule[i] = AsJudged(i);
    }
  }
  size = static_cast<int32_t>(kept);
  return true;
}

void myTestItem::SearchCodeDomain(const P& p, M& m) {
  // Starting value well below the levels to be compared, so the first code that qualifies replaces
  // it.
  m.CdpMaximum = -999.9;
  // Branches of different or no length give nothing to compare: the result is invalid, not passed.
  if (m.CdpQSize != m.CdpISize || m.CdpQSize <= 0 || m.CdpQSize > kMaxCodes) {
    m.CdpErrorExecuted = kav::kExecutedInvalid;
    // This way out makes no judging call, so the invalid result is counted by hand.
    Link->NanCount += 1;
    return;
  }
  const double t = p.CdpThreshold;
  // Whether the maximum found is a code the tester gave no power for, taken as the rule reads it.
  bool maximumUnread = false;
  for (int i = 0; i < m.CdpQSize; ++i) {
    const size_t at = static_cast<size_t>(i);
    // Where the tester gave no power, the number kept by StoreCodes takes the place of the mark in
    // the block, which could not be compared sensibly.
    const double q = CodeRule[1][at].value_or(m.CdpQValues[i]);
    const double iv = CodeRule[0][at].value_or(m.CdpIValues[i]);
    if (p.ExcludeIqLeakage && !(q < t && iv < t)) continue;
    if ((p.ExcludeIqLeakage || q < t) && q > m.CdpMaximum) {
      m.CdpMaximum = q;
      m.CdpMaximumChannel = i;
      m.CdpMaximumAtQ = 1;
      // Assigned at each new maximum, also back to false: what counts is whether the final maximum
      // was read, not whether some earlier candidate was.
      maximumUnread = CodeRule[1][at].has_value();
    }
    if ((p.ExcludeIqLeakage || iv < t) && iv > m.CdpMaximum) {
      m.CdpMaximum = iv;
      m.CdpMaximumChannel = i;
      m.CdpMaximumAtQ = 0;
      maximumUnread = CodeRule[0][at].has_value();
    }
  }
  // An unread code may have hidden the real maximum: a pass over it is invalid.
  kav::RecordJudgement(*Link, kav::WithinLimits(LimitTest::Upper, m.CdpMaximum, 0, p.CdpUpper), !CodesUnread,
                       m.CdpErrorPassed, m.CdpErrorExecuted);
  // A maximum that is such a code was never measured: it fails as read, and shows as no number.
  if (maximumUnread) m.CdpMaximum = kav::kNoNumber;
  // The readings belong to this one measurement. Emptying them lets a later search that has just
  // the block to work on, such as the one in the demo, use the block's values.
  for (auto& codes : CodeRule) codes.fill(std::nullopt);
}

void myTestItem::EvaluateInnerLoop(const P& p, M& m) {
  // Eight parts are required and the first four used. All four values are stored before the mode
  // is looked at, so the report has something to show even when none of them is judged.
  if (!Need(8)) return;
  m.IlpAvgTpc1.Value = Kept(0);
  m.IlpAvgTpc0.Value = Kept(1);
  m.IlpMaxTpc1.Value = Kept(2);
  m.IlpMaxTpc0.Value = Kept(3);
  // Magnitude lets a step error count the same in both directions; the report shows the matching
  // range from minus to plus the limit.
  auto judge = [this](Result& r, size_t part, double limit) { JudgePart(r, part, LimitTest::Magnitude, 0, limit); };
  // The mode chooses the limits: 1 takes the 1 dB pair, 2 the 2 dB pair, and 3 judges the TPC0
  // results too. In any other mode nothing is judged and the executed bytes stay unset, a state
  // DisplayResult recognizes and shows without limits.
  switch (p.TpcAlgorithmMode) {
    case 1:
      judge(m.IlpAvgTpc1, 0, p.Ilp1AvgUpper);
      judge(m.IlpMaxTpc1, 2, p.Ilp1MaxUpper);
      break;
    case 2:
      judge(m.IlpAvgTpc1, 0, p.Ilp2AvgUpper);
      judge(m.IlpMaxTpc1, 2, p.Ilp2MaxUpper);
      break;
    case 3:
      // Algorithm 2 steps TPC_cmd 1 by 1 dB: the 1 dB pair judges it, as the report shows.
      judge(m.IlpAvgTpc1, 0, p.Ilp1AvgUpper);
      judge(m.IlpAvgTpc0, 1, p.Ilp0AvgUpper);
      judge(m.IlpMaxTpc1, 2, p.Ilp1MaxUpper);
      judge(m.IlpMaxTpc0, 3, p.Ilp0MaxUpper);
      break;
    default:
      break;
  }
}

// One ramp's step errors: the largest deviation of a neighbouring pair from the nominal 1 dB step,
// and the average step between the highest and the lowest point inside the thresholds.
struct RampErrors {
  double maximum = 0.0;
  // Stays false when no pair lies inside the thresholds. EvaluateFullRange then does not take the
  // 0.0 in average for a measured result.
  bool averaged = false;
  double average = 0.0;
};

RampErrors RampStepErrors(const double* v, bool rising, double lo, double hi) {
  RampErrors e;
  // Starting from the opposite thresholds, any point strictly inside them replaces both starting
  // values, so no special case is needed for the first pair.
  double high = lo, low = hi;
  int highIndex = -1, lowIndex = -1;
  for (int i = 0; i + 1 < kRampPoints; ++i) {
    const double a = v[i], b = v[i + 1];
    // Both points have to lie strictly between the thresholds. With an upper threshold of 21, the
    // pair 21.4 and 20.4 is left out entirely, which keeps the ends of the power range, where the
    // UE no longer follows, out of the errors.
    if (!(lo < a && a < hi && lo < b && b < hi)) continue;
    // The nominal difference a - b is +1 on a falling ramp and -1 on a rising one. Rising from
    // -40.0 to -39.2 gives -0.8 + 1.0, an error of 0.2.
    e.maximum = std::max(e.maximum, std::fabs(rising ? a - b + 1.0 : a - b - 1.0));
    // Takes the upper point of a pair from the direction of the ramp rather than from the values
    // themselves.
    const int hiAt = rising ? i + 1 : i;
    const int loAt = rising ? i : i + 1;
    if (v[hiAt] > high) {
      high = v[hiAt];
      highIndex = hiAt;
    }
    if (v[loAt] < low) {
      low = v[loAt];
      lowIndex = loAt;
    }
  }
  // Number of steps between the two extremes, counted in the direction of the ramp. It is the
  // divisor of the average, so a span of zero has to be ruled out before the division.
  const int span = rising ? highIndex - lowIndex : lowIndex - highIndex;
  if (highIndex >= 0 && lowIndex >= 0 && span != 0) {
    e.averaged = true;
    e.average = rising ? std::fabs(1.0 - (high - low) / span) : std::fabs((high - low) / span - 1.0);
  }
  return e;
}

void myTestItem::EvaluateFullRange(const P& p, M& m) {
  const double lo = p.TpcLowerThreshold, hi = p.TpcUpperThreshold;
  // Each ramp is judged only when it was measured.
  const struct {
    uint32_t bit;
    const double* values;
    bool rising;
    Result M::*average;
    Result M::*maximum;
  } ramps[] = {{FullRangeDown, m.StepDownValues, false, &M::FullRangeAvgDown, &M::FullRangeMaxDown},
               {FullRangeUp, m.StepUpValues, true, &M::FullRangeAvgUp, &M::FullRangeMaxUp}};
  for (const auto& r : ramps) {
    if (!Has(p, r.bit)) continue;
    double judged[kRampPoints];
    const RuleReadings& rule = RampRule[r.rising ? 1 : 0];
    // Works on a copy: where the tester gave no value, the number the rule uses takes its place,
    // while the block keeps its own mark for the graphic.
    for (size_t i = 0; i < static_cast<size_t>(kRampPoints); ++i) judged[i] = rule[i].value_or(r.values[i]);
    const RampErrors e = RampStepErrors(judged, r.rising, lo, hi);
    Result& average = m.*r.average;
    // The maximum's executed byte doubles as the sign that a point is missing. It is read into a
    // flag before the first judgement, because judging overwrites the same byte.
    Result& maximum = m.*r.maximum;
    // A point the tester did not give is taken as the rule reads it: errors that fail with it fail; a pass
    // resting on it is invalid.
    const bool unreadable = maximum.Executed == kav::kExecutedInvalid;
    // Errors the rule computed over such a point (one it reads inside the thresholds) were never measured: they
    // are kept, and shown, as no number. A point it reads outside them takes part in no pair.
    bool unreadInside = false;
    // A text that reads as 0 lies inside thresholds of -50 and 21, so it entered the errors and
    // they are shown as no number. An infinite reading lies outside, drops out with its pairs, and
    // the errors of the remaining points keep their values.
    for (const std::optional<double>& point : rule) unreadInside = unreadInside || (point && lo < *point && *point < hi);
    // Within this lambda, r is the result passed in and not the ramp row of the loop around it.
    // The number is judged first and r.Value set afterwards, so hiding the value does not change
    // the verdict.
    const auto judge = [&](Result& r, double value, double limit) {
      kav::JudgeReading(*Link, unreadable ? std::nullopt : std::optional<double>(value), value, LimitTest::Upper, 0,
                        limit, r.Passed, r.Executed);
      r.Value = unreadInside ? kav::kNoNumber : value;
    };
    // Without any usable pair the average is normally not judged. If a point was missing it is
    // judged nevertheless, so that the result is marked instead of looking as if it had never been
    // selected.
    if (e.averaged || unreadable) judge(average, e.average, p.FullRangeAvgUpper);
    judge(maximum, e.maximum, p.FullRangeMaxUpper);
  }
  for (auto& ramp : RampRule) ramp.fill(std::nullopt);
}

// ---------------------------------------------------------------- demo

void myTestItem::DemoModulation(const P& p, M& m) {
  for (const ModulationQuantity& q : kModulation) {
    if (!Has(p, q.bit)) continue;
    // Same exception as in EvaluateModulation, so the demo shows no code domain error for QPSK
    // either.
    if (q.bit == PeakCodeDomainError && p.DemodulationType != 0) continue;
    Result& r = m.*q.result;
    const double limit = p.*q.limit;
    // The carrier error may have either sign and is drawn from both sides of zero. Waveform
    // quality has a lower limit and is drawn above it. The rest come from the 10 units below their
    // upper limit, for example 7.5 to 17.5 for an EVM RMS limit of 17.5.
    if (q.bit == CarrierFreqError) {
      r.Value = R(-limit, limit);
    } else if (q.bit == WaveformQuality) {
      r.Value = R(limit, 0.99);
    } else {
      r.Value = R(limit - 10.0, limit);
    }
    Pass(r);
  }
  if (Has(p, UePower)) {
    m.UePowerModulation.Value = R(p.UePowerLower, p.UePowerUpper);
    Pass(m.UePowerModulation);
  }
}

bool myTestItem::DemoResult(void* link, void* initset, void* measset) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  auto& m = *static_cast<M*>(measset);
  switch (Link->StepNumber) {
    case 1:
      p.Connector = 1;
      break;
    case 3:
      BandAlreadySet = false;
      break;
    case 8:
      // Mode 1 is the one the full range steps accept, and it makes the report use the 1 dB limits
      // and the inner loop graph its matching scale.
      p.TpcAlgorithmMode = 1;
      break;
    case 10:
      if (!Has(p, Ber)) break;
      m.OcnsLevel = -6.0;
      m.OcnsLevelMeasured = 1;
      break;
    case 12:
      if (Has(p, kModulationBits)) DemoModulation(p, m);
      break;
    case 13:
      if (!Has(p, Ber)) break;
      m.Ber.Value = R(0, p.BerUpper);
      m.Bler.Value = R(0, p.BlerUpper);
      m.Dbler.Value = R(0, p.DblerUpper);
      Pass(m.Ber);
      if (!Has(p, BlerOff)) Pass(m.Bler);
      if (!Has(p, DblerOff)) Pass(m.Dbler);
      break;
    case 14:
      if (!Has(p, UeReport) || !Has(p, ReportRscp)) break;
      // Gives two neighbouring whole numbers around the expected level. With an RF level of -50.6
      // and a CPICH level of -3.3 the sum less 0.5 is -54.4, so the minimum is -55 and the maximum
      // -54.
      m.RscpMin.Value = std::floor(p.RfLevel + p.CpichLevel - 0.5);
      m.RscpMax.Value = m.RscpMin.Value + 1.0;
      Pass(m.RscpMin);
      Pass(m.RscpMax);
      break;
    case 15:
      if (!Has(p, UeReport) || !Has(p, ReportEcNo)) break;
      m.EcNoMax.Value = R(p.EcNoUpper - 4.0, p.EcNoUpper);
      m.EcNoMin.Value = m.EcNoMax.Value - 1.0;
      Pass(m.EcNoMax);
      break;
    case 16:
      // No value is invented here: the invalid mark makes the report print '---'. UE transmit
      // power and path loss are treated alike in steps 17 and 19.
      if (Has(p, UeReport) && Has(p, ReportBler)) m.UeBlerMin.Executed = kav::kExecutedInvalid;
      break;
    case 17:
      if (Has(p, UeReport) && Has(p, ReportTxPower)) m.UeTxPowerMin.Executed = kav::kExecutedInvalid;
      break;
    case 18:
      if (!Has(p, UeReport) || !Has(p, ReportRxTxTimeDiff)) break;
      m.TimingErrorMin = 1023;
      m.TimingErrorMax = 1024;
      m.TimingErrorMinExecuted = kav::kExecuted;
      break;
    case 19:
      if (Has(p, UeReport) && Has(p, ReportPathloss)) m.Pathloss.Executed = kav::kExecutedInvalid;
      break;
    case 23: {
      // Upper end for the RMS draw. If a peak is drawn first it takes over this role, so the demo
      // does not show an RMS power above its own peak. The minimum power in step 33 works in the
      // same way.
      double peak = p.MaxPowerRmsUpper;
      if (Has2(p, MaxPowerPeak)) {
        peak = m.MaxPowerPeak.Value = R(p.MaxPowerPeakLower, p.MaxPowerPeakUpper);
        Pass(m.MaxPowerPeak);
      }
      if (Has(p, MaxPowerRms)) {
        m.MaxPowerRms.Value = R(p.MaxPowerRmsLower, peak);
        Pass(m.MaxPowerRms);
      }
      break;
    }
    case 24:
      if (!Has(p, AclrFilter)) break;
      m.AclrCenterPeak = 0;
      m.AclrCenterRms = 0;
      // Each ratio is drawn from the 10 dB below its own limit, for instance -43 to -33 for the
      // adjacent channels, so edited limits move the demo values with them.
      for (const AclrChannel& c : kAclrChannels) (m.*c.peak).Value = R(p.*c.peakLimit - 10.0, p.*c.peakLimit);
      for (const AclrChannel& c : kAclrChannels) (m.*c.rms).Value = R(p.*c.rmsLimit - 10.0, p.*c.rmsLimit);
      for (const AclrChannel& c : kAclrChannels) Pass(m.*c.peak);
      for (const AclrChannel& c : kAclrChannels) Pass(m.*c.rms);
      if (Has(p, AclrWithUePower)) {
        m.UePowerAclr.Value = R(p.UePowerLower, p.UePowerUpper);
        Pass(m.UePowerAclr);
      }
      break;
    case 26:
      if (!Has(p, AclrFft)) break;
      m.AclrCenterPeak = 0;
      m.AclrCenterRms = 0;
      for (const AclrChannel& c : kAclrChannels) {
        (m.*c.rms).Value = R(p.*c.rmsLimit - 10.0, p.*c.rmsLimit);
        Pass(m.*c.rms);
      }
      if (Has(p, AclrWithOccupiedBw)) {
        m.OccupiedBw.Value = R(p.OccupiedBwUpper - 1.0, p.OccupiedBwUpper);
        Pass(m.OccupiedBw);
      }
      break;
    case 29:
      // Sets the one verdict of the mask; the trace is filled separately in step 30, if the graph
      // is selected.
      if (Has(p, EmissionMask)) MarkPassed(m.EmissionMaskPassed, m.EmissionMaskExecuted);
      break;
    case 30:
      if (!Has(p, EmissionMask) || !Has(p, EmissionMaskGraph)) break;
      for (int i = 0; i < kMaskPoints; ++i) m.EmissionMaskGraphic[i] = DemoTraceAt(i);
      m.EmissionMaskGraphicExecuted = 1;
      break;
    case 33: {
      double peak = p.MinPowerRmsUpper;
      if (Has2(p, MinPowerPeak)) {
        peak = m.MinPowerPeak.Value = R(p.MinPowerPeakUpper - 10.0, p.MinPowerPeakUpper);
        Pass(m.MinPowerPeak);
      }
      if (Has(p, MinPowerRms)) {
        m.MinPowerRms.Value = R(p.MinPowerRmsUpper - 10.0, peak);
        Pass(m.MinPowerRms);
      }
      break;
    }
    case 40:
    case 41: {
      if (!Has(p, CodeDomainPower)) break;
      const bool iBranch = Link->StepNumber == 40;
      double* values = iBranch ? m.CdpIValues : m.CdpQValues;
      const int strong = iBranch ? 16 : 0;
      for (int i = 0; i < 64; ++i)
        values[i] = i == strong ? R(-3.0, -1.0) : R(p.CdpThreshold - 40.0, p.CdpThreshold - 30.0);
      (iBranch ? m.CdpISize : m.CdpQSize) = 64;
      // Runs the real search, so maximum, channel and verdict come from the drawn values. It has
      // to wait for the Q branch, since differing sizes would make the result invalid.
      if (!iBranch) SearchCodeDomain(p, m);
      break;
    }
    case 43:
      if (!Has(p, InnerLoopPower)) break;
      m.IlpAvgTpc1.Value = R(0, 0.2);
      m.IlpAvgTpc0.Value = R(0, 0.2);
      m.IlpMaxTpc1.Value = R(0, 0.4);
      m.IlpMaxTpc0.Value = R(0, 0.4);
      // Just the TPC1 pair is marked as passed, as the evaluation does in mode 1, which the demo
      // sets in step 8.
      Pass(m.IlpAvgTpc1);
      Pass(m.IlpMaxTpc1);
      break;
    case 44:
      if (!Has(p, InnerLoopPower)) break;
      for (int i = 0; i < 22; ++i) {
        // Ten steps down and ten up: fall is 0 at i = 0, 10 at both i = 10 and i = 11, and back to
        // 0 at i = 21. The two equal points in the middle are the end of one half and the start of
        // the other.
        const double fall = i <= 10 ? i : 21 - i;
        m.IlpValues[i] = R(p.UeTargetPower - 0.2 - fall, p.UeTargetPower + 0.2 - fall);
      }
      break;
    case 45:
      if (!Has(p, InnerLoopPower)) break;
      // Differences of the powers from step 44, which must have been filled before. From i = 10 on
      // the index moves up by one, so the join between points 10 and 11 is not counted as a step:
      // entry 9 is v[10] - v[9], entry 10 is v[12] - v[11].
      for (int i = 0; i < 20; ++i) m.IlpSteps[i] = i < 10 ? m.IlpValues[i + 1] - m.IlpValues[i] : m.IlpValues[i + 2] - m.IlpValues[i + 1];
      break;
    case 81:
      // Each ramp under its own selection, as the evaluation judges them.
      if (Has(p, FullRangeDown)) {
        // Falls by 1 dB per point from about 23 to about -56 at index 79, then stays near -57,
        // like a UE that has reached its lowest power. The rising ramp mirrors this and levels out
        // near 23.
        for (int i = 0; i < kRampPoints; ++i) m.StepDownValues[i] = i < 80 ? 23.0 - R(i - 0.2, i + 0.2) : R(-57.2, -56.8);
        // Average and maximum are set to 0 directly rather than worked out from the drawn points,
        // whose spread would otherwise show up as step errors.
        for (Result M::*r : {&M::FullRangeAvgDown, &M::FullRangeMaxDown}) {
          (m.*r).Value = 0;
          Pass(m.*r);
        }
      }
      if (Has(p, FullRangeUp)) {
        for (int i = 0; i < kRampPoints; ++i) m.StepUpValues[i] = i < 80 ? R(i - 0.2, i + 0.2) - 57.0 : R(22.8, 23.2);
        for (Result M::*r : {&M::FullRangeAvgUp, &M::FullRangeMaxUp}) {
          (m.*r).Value = 0;
          Pass(m.*r);
        }
      }
      break;
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------- report

bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  const auto& m = *static_cast<const M*>(measset);
  auto& l = *Link;
  const int channel = static_cast<int>(p.DownlinkChannel);
  auto fmt = [this](int id) { return Text(id); };
  // The heading shared by the parts that state an averaging count. The caller supplies slots or
  // blocks, according to the measurement.
  auto averaging = [&](uint32_t count) {
    Header(kav::Format(fmt(IDS_HEAD_AVG).c_str(), channel, p.AttenuationIn, p.AttenuationOut, static_cast<int>(count)));
  };
  auto targetHeader = [&] {
    Header(kav::Format(fmt(IDS_HEAD_TARGET).c_str(), channel, p.AttenuationIn, p.AttenuationOut, p.UeTargetPower));
  };
  // The name goes out before the value, as both belong to one report line; these helpers keep that
  // order in one place.
  auto atMost = [&](int name, double limit, const Result& r, const char* unit, const char* condition = nullptr) {
    Name(name, condition);
    kav::ShowNumberAtMost(l, limit, r.Value, unit, r.Passed, r.Executed);
  };
  auto within = [&](int name, double lower, double upper, const Result& r, const char* unit, const char* condition = nullptr) {
    Name(name, condition);
    kav::ShowNumberInRange(l, lower, upper, r.Value, unit, r.Passed, r.Executed);
  };
  const double reportedRf = p.UseExtraBerLevel ? p.BerRfLevel : p.RfLevel;
  // The degree sign as a single Latin-1 byte, not as UTF-8. The phase error labels of the limit
  // dialog use the same byte.
  static const char kDegree[] = "\xB0";
  // Each call writes one part. An unselected part writes nothing and still leads to the common
  // return, so the caller goes on to the next one.
  switch (part) {
    case 0:
      if (AnyMaxPower(p)) {
        averaging(p.PowerSlots);
        if (Has(p, MaxPowerRms)) within(IDS_MAX_RMS_POWER, p.MaxPowerRmsLower, p.MaxPowerRmsUpper, m.MaxPowerRms, "dBm");
        if (Has2(p, MaxPowerPeak))
          within(IDS_MAX_PEAK_POWER, p.MaxPowerPeakLower, p.MaxPowerPeakUpper, m.MaxPowerPeak, "dBm");
        l.ShowSingleLine();
      }
      if (AnyMinPower(p)) {
        averaging(p.PowerSlots);
        if (Has(p, MinPowerRms)) atMost(IDS_MIN_RMS_POWER, p.MinPowerRmsUpper, m.MinPowerRms, "dBm");
        if (Has2(p, MinPowerPeak)) atMost(IDS_MIN_PEAK_POWER, p.MinPowerPeakUpper, m.MinPowerPeak, "dBm");
        l.ShowSingleLine();
      }
      break;
    case 1: {
      if (!Has(p, kModulationBits)) break;
      Header(kav::Format(fmt(IDS_HEAD_AVG_TARGET).c_str(), channel, p.AttenuationIn, p.AttenuationOut,
                         static_cast<int>(p.ModulationSlots), p.UeTargetPower));
      const std::string stats = StatText(p.ModulationMode);
      if (p.DemodulationType == 0) {
        Header(kav::Format(fmt(IDS_WCDMA_DEMODULATION).c_str(), stats.c_str()));
      } else {
        const std::string length = Text(p.ModulationLength == 0 ? IDS_CHIPS_640 : IDS_CHIPS_2560);
        Header(kav::Format(fmt(IDS_QPSK_DEMODULATION).c_str(), length.c_str(), stats.c_str()));
      }
      // Quantities judged by magnitude are shown with a range from minus to plus the limit, which
      // states the same condition for the signed value.
      if (Has(p, CarrierFreqError))
        within(IDS_CARRIER_FREQ_ERROR, -p.CarrierFreqErrorUpper, p.CarrierFreqErrorUpper, m.CarrierFreqError, "Hz");
      if (Has(p, IqImbalance)) atMost(IDS_IQ_IMBALANCE, p.IqImbalanceUpper, m.IqImbalance, "dB");
      if (Has(p, IqOriginOffset)) atMost(IDS_ORIGIN_OFFSET, p.OriginOffsetUpper, m.OriginOffset, "dB");
      if (Has(p, MagnitudeError)) {
        atMost(IDS_MAG_ERROR_RMS, p.RmsMagnitudeErrorUpper, m.RmsMagnitudeError, "%");
        within(IDS_MAG_ERROR_PEAK, -p.PeakMagnitudeErrorUpper, p.PeakMagnitudeErrorUpper, m.PeakMagnitudeError, "%");
      }
      if (Has(p, Evm)) {
        atMost(IDS_EVM_RMS, p.EvmRmsUpper, m.EvmRms, "%");
        within(IDS_EVM_PEAK, -p.EvmPeakUpper, p.EvmPeakUpper, m.EvmPeak, "%");
      }
      if (Has(p, PhaseError)) {
        atMost(IDS_PHASE_ERROR_RMS, p.RmsPhaseErrorUpper, m.RmsPhaseError, kDegree);
        within(IDS_PHASE_ERROR_PEAK, -p.PeakPhaseErrorUpper, p.PeakPhaseErrorUpper, m.PeakPhaseError, kDegree);
      }
      if (p.DemodulationType == 0 && Has(p, PeakCodeDomainError))
        atMost(IDS_CODE_PEAK_DOMAIN_ERROR, p.CodePeakDomainErrorUpper, m.CodePeakDomainError, "dB");
      if (Has(p, WaveformQuality)) {
        // Judged against a lower limit, so neither of the two helpers above fits and the line is
        // written out here.
        Name(IDS_WAVEFORM_QUALITY);
        kav::ShowNumberAtLeast(l, p.WaveformQualityLower, m.WaveformQuality.Value, "", m.WaveformQuality.Passed,
                               m.WaveformQuality.Executed);
      }
      if (Has(p, UePower)) within(IDS_UE_POWER, p.UePowerLower, p.UePowerUpper, m.UePowerModulation, "dBm");
      l.ShowSingleLine();
      break;
    }
    case 2:
    case 3: {
      // In the report the FFT method comes first, as part 2, although the filter method is
      // measured first.
      const bool fft = part == 2;
      if (!Has(p, fft ? AclrFft : AclrFilter)) break;
      averaging(p.AclrSlots);
      Header(kav::Format(fmt(fft ? IDS_ACLR_FFT : IDS_ACLR_FILTER).c_str(), LengthText(p.AclrLength).c_str(),
                         StatText(p.AclrMode).c_str()));
      for (const AclrChannel& c : kAclrChannels) {
        atMost(c.rmsName, p.*c.rmsLimit, m.*c.rms, "dBc");
        if (!fft) atMost(c.peakName, p.*c.peakLimit, m.*c.peak, "dBc");
      }
      if (fft && Has(p, AclrWithOccupiedBw)) atMost(IDS_OCCUPIED_BW, p.OccupiedBwUpper, m.OccupiedBw, "MHz");
      if (!fft && Has(p, AclrWithUePower)) within(IDS_UE_POWER, p.UePowerLower, p.UePowerUpper, m.UePowerAclr, "dBm");
      l.ShowSingleLine();
      break;
    }
    case 4:
      if (!Has(p, EmissionMask)) break;
      Header(kav::Format(fmt(IDS_HEAD_AVG_TEXT).c_str(), channel, p.AttenuationIn, p.AttenuationOut,
                         static_cast<int>(p.AclrSlots), LengthText(p.AclrLength).c_str()));
      Name(IDS_EMISSION_MASK);
      kav::ShowVerdict(l, m.EmissionMaskPassed != 0, m.EmissionMaskExecuted);
      l.ShowSingleLine();
      break;
    case 5: {
      if (!Has(p, UeReport)) break;
      Header(kav::Format(fmt(IDS_HEAD_RF_LEVEL).c_str(), channel, p.AttenuationIn, p.AttenuationOut, reportedRf));
      // Anything but a regular execution prints '---', whether the value was invalid or its report
      // was never asked for. The stored number, such as the 0 kept for an unread time, does not
      // appear then.
      auto shown = [](double value, uint8_t executed) {
        return executed == kav::kExecuted ? kav::Format("%3.1f", value) : std::string("'---'");
      };
      const std::string blerMin = shown(m.UeBlerMin.Value, m.UeBlerMin.Executed);
      const std::string blerMax = shown(m.UeBlerMax.Value, m.UeBlerMax.Executed);
      const std::string txMin = shown(m.UeTxPowerMin.Value, m.UeTxPowerMin.Executed);
      const std::string txMax = shown(m.UeTxPowerMax, m.UeTxPowerMaxExecuted);
      Header(kav::Format(fmt(IDS_REPORT_BLER_TX).c_str(), blerMin.c_str(), blerMax.c_str(), txMin.c_str(), txMax.c_str()));
      const std::string timeMin = shown(static_cast<double>(m.TimingErrorMin), m.TimingErrorMinExecuted);
      const std::string timeMax = shown(static_cast<double>(m.TimingErrorMax), m.TimingErrorMaxExecuted);
      const std::string pathloss = shown(m.Pathloss.Value, m.Pathloss.Executed);
      Header(kav::Format(fmt(IDS_REPORT_TIMING).c_str(), timeMin.c_str(), timeMax.c_str(), pathloss.c_str()));
      if (Has(p, ReportRscp)) {
        Name(IDS_RSCP_MIN);
        kav::ShowNumberAtLeast(l, p.RscpLower, m.RscpMin.Value, "dBm", m.RscpMin.Passed, m.RscpMin.Executed);
        atMost(IDS_RSCP_MAX, p.RscpUpper, m.RscpMax, "dBm");
      }
      if (Has(p, ReportEcNo)) atMost(IDS_ECNO_MAX, p.EcNoUpper, m.EcNoMax, "dB");
      l.ShowSingleLine();
      break;
    }
    case 6:
      if (!Has(p, Ber)) break;
      averaging(p.BerBlocks);
      if (m.OcnsLevelMeasured != 0) {
        Header(kav::Format(fmt(IDS_HEAD_OCNS).c_str(), reportedRf, p.CpichLevel, p.DpdchLevel, m.OcnsLevel));
      } else {
        Header(kav::Format(fmt(IDS_HEAD_LEVELS).c_str(), p.RfLevel, p.CpichLevel, p.DpdchLevel));
      }
      atMost(IDS_BER, p.BerUpper, m.Ber, "%");
      if (!Has(p, BlerOff)) atMost(IDS_BLER, p.BlerUpper, m.Bler, "%");
      if (!Has(p, DblerOff)) atMost(IDS_DBLER, p.DblerUpper, m.Dbler, "%");
      l.ShowSingleLine();
      break;
    case 7: {
      if (!Has(p, CodeDomainPower)) break;
      targetHeader();
      std::string condition;
      // The channel is named for a valid or failed result alone; after an invalid one the channel
      // in the block need not belong to the value shown.
      if (m.CdpErrorExecuted == kav::kExecuted)
        condition = kav::Format(fmt(IDS_AT_CHANNEL).c_str(), m.CdpMaximumAtQ ? 'Q' : 'I', static_cast<int>(m.CdpMaximumChannel));
      Name(IDS_CODE_DOMAIN_POWER, condition.empty() ? nullptr : condition.c_str());
      kav::ShowNumberAtMost(l, p.CdpUpper, m.CdpMaximum, "dB", m.CdpErrorPassed, m.CdpErrorExecuted);
      l.ShowSingleLine();
      break;
    }
    case 8: {
      if (!Has(p, InnerLoopPower)) break;
      targetHeader();
      // No verdict was given, because the TPC mode has no limits of its own or step 43 brought no
      // result. The values are then shown without limits instead of being set against a pair that
      // was not applied.
      if (m.IlpAvgTpc1.Executed == 0) {
        Name(IDS_ILP_TPC1_MAX);
        kav::ShowNumber(l, m.IlpMaxTpc1.Value, "dB", m.IlpMaxTpc1.Passed, m.IlpMaxTpc1.Executed);
        Name(IDS_ILP_TPC1_AVG);
        kav::ShowNumber(l, m.IlpAvgTpc1.Value, "dB", m.IlpAvgTpc1.Passed, m.IlpAvgTpc1.Executed);
        l.ShowSingleLine();
        break;
      }
      const int mode = p.TpcAlgorithmMode;
      const std::string algorithm = Text(mode == 1 ? IDS_ALG1_1DB : mode == 2 ? IDS_ALG1_2DB : IDS_ALG2);
      const char* c = algorithm.c_str();
      if (mode != 1 && mode != 2) {
        within(IDS_ILP_TPC0_MAX, -p.Ilp0MaxUpper, p.Ilp0MaxUpper, m.IlpMaxTpc0, "dB", c);
        within(IDS_ILP_TPC0_AVG, -p.Ilp0AvgUpper, p.Ilp0AvgUpper, m.IlpAvgTpc0, "dB", c);
      }
      // Has to choose the same limits as EvaluateInnerLoop, or the report would print a limit next
      // to a verdict that came from another one.
      const double maxLimit = mode == 2 ? p.Ilp2MaxUpper : p.Ilp1MaxUpper;
      const double avgLimit = mode == 2 ? p.Ilp2AvgUpper : p.Ilp1AvgUpper;
      within(IDS_ILP_TPC1_MAX, -maxLimit, maxLimit, m.IlpMaxTpc1, "dB", c);
      within(IDS_ILP_TPC1_AVG, -avgLimit, avgLimit, m.IlpAvgTpc1, "dB", c);
      l.ShowSingleLine();
      break;
    }
    case 9:
    case 10: {
      const bool down = part == 9;
      if (!Has(p, down ? FullRangeDown : FullRangeUp)) break;
      targetHeader();
      atMost(down ? IDS_FR_DOWN_MAX : IDS_FR_UP_MAX, p.FullRangeMaxUpper, down ? m.FullRangeMaxDown : m.FullRangeMaxUp, "dB");
      atMost(down ? IDS_FR_DOWN_AVG : IDS_FR_UP_AVG, p.FullRangeAvgUpper, down ? m.FullRangeAvgDown : m.FullRangeAvgUp, "dB");
      l.ShowSingleLine();
      break;
    }
    default:
      return false;
  }
  // True just for the last part, so a further part needs its case above and a new number here.
  return part == 10;
}

// Labels under every `every`th bar.
kav::StringList BarLabels(int count, int every) {
  kav::StringList labels;
  // The list has as many entries as there are bars, empty ones included, so the labels stay
  // aligned. For 64 bars and a distance of 5, the bars 0, 5, 10 up to 60 carry a number.
  for (int i = 0; i < count; ++i) labels.push_back(i % every == 0 ? kav::Format("%i", i) : std::string());
  return labels;
}

// Keeps the labels from running into each other as the number of codes grows. Up to 16 codes each
// bar is labelled; sizes not listed, 256 among them, get a label at every 20th bar.
int CodeLabelStep(int size) {
  if (size == 4 || size == 8 || size == 16) return 1;
  if (size == 32 || size == 64) return 5;
  if (size == 128) return 10;
  return 20;
}

bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  const auto& m = *static_cast<const M*>(measset);
  auto& l = *Link;
  kav::Rect area;
  const std::string target = kav::Format(Text(IDS_HEAD_TARGET).c_str(), static_cast<int>(p.DownlinkChannel),
                                         p.AttenuationIn, p.AttenuationOut, p.UeTargetPower);
  switch (part) {
    case 0: {
      if (!Has(p, EmissionMask) || !Has(p, EmissionMaskGraph)) break;
      graphaxis x{-12.0, 12.0, 2.0, "%3.1f"};
      graphaxis y{-90.0, 0.0, 5.0, "%3.1f"};
      const std::string condition = kav::Format(Text(IDS_HEAD_AVG_TEXT).c_str(), static_cast<int>(p.DownlinkChannel),
                                                p.AttenuationIn, p.AttenuationOut, static_cast<int>(p.AclrSlots),
                                                LengthText(p.AclrLength).c_str());
      const std::string title = Text(IDS_GRAPH_EMISSION_MASK);
      // The grid is drawn even without a stored trace. Its return value is checked because the
      // curve needs the area that this call has set up.
      if (l.ShowGraphicGrid(area, 21, &x, &y, title.c_str(), condition.c_str()) && m.EmissionMaskGraphicExecuted != 0)
        l.ShowGraphicCurve(area, m.EmissionMaskGraphic, kMaskPoints, &y);
      break;
    }
    case 1:
    case 2: {
      if (!Has(p, CodeDomainPower)) break;
      const bool iBranch = part == 1;
      // A damaged block's size is held to what the branch can hold.
      const int size = std::clamp(static_cast<int>(iBranch ? m.CdpISize : m.CdpQSize), 0, kMaxCodes);
      graphaxis y{-60.0, 0.0, 5.0, "%3.1f"};
      const kav::StringList labels = BarLabels(size, CodeLabelStep(size));
      const std::string title = Text(iBranch ? IDS_GRAPH_CDP_I : IDS_GRAPH_CDP_Q);
      l.ShowBarGraphic(area, 21, &y, iBranch ? m.CdpIValues : m.CdpQValues, size, &labels, title.c_str(), target.c_str());
      break;
    }
    case 3:
    case 4: {
      if (!Has(p, InnerLoopPower)) break;
      const bool values = part == 3;
      const int count = values ? 22 : 20;
      const int mode = p.TpcAlgorithmMode;
      graphaxis y;
      if (values) {
        // Lower end of the scale: ten steps of 1 dB need 10 dB and ten of 2 dB need 20 dB, with 4
        // dB to spare. A target of 0 dBm in mode 1 gives a scale from -14 to 4.
        const double below = mode == 1 ? 14.0 : mode == 2 ? 24.0 : 6.0;
        y = {p.UeTargetPower - below, p.UeTargetPower + 4.0, 1.0, "%3.1f"};
      } else {
        y = mode == 2 ? graphaxis{-4.0, 4.0, 0.5, "%3.1f"} : graphaxis{-2.0, 2.0, 0.5, "%3.1f"};
      }
      double placeholder[22];
      const double* data = values ? m.IlpValues : m.IlpSteps;
      // When neither average was judged, all bars are put at the bottom of the scale, so the graph
      // appears empty rather than showing zeros from the block as powers.
      if (m.IlpAvgTpc1.Executed == 0 && m.IlpAvgTpc0.Executed == 0) {
        std::fill(std::begin(placeholder), std::end(placeholder), y.min);
        data = placeholder;
      }
      const kav::StringList labels = BarLabels(count, 5);
      const std::string title = Text(values ? IDS_GRAPH_ILP : IDS_GRAPH_ILP_STEPS);
      l.ShowBarGraphic(area, values ? 21 : 11, &y, data, count, &labels, title.c_str(), target.c_str());
      break;
    }
    case 5:
    case 6: {
      const bool down = part == 5;
      if (!Has(p, down ? FullRangeDown : FullRangeUp)) break;
      // The right end is the number of points per ramp, eight reads of 11 values each.
      graphaxis x{0.0, 88.0, 10.0, "%3.0f"};
      graphaxis y{-60.0, 25.0, 5.0, "%3.1f dBm"};
      const std::string condition = kav::Format(Text(IDS_HEAD_THRESHOLDS).c_str(), p.AttenuationIn, p.AttenuationOut,
                                                p.TpcLowerThreshold, p.TpcUpperThreshold);
      const std::string title = Text(down ? IDS_GRAPH_FR_DOWN : IDS_GRAPH_FR_UP);
      if (l.ShowGraphicGrid(area, 21, &x, &y, title.c_str(), condition.c_str()))
        l.ShowGraphicCurve(area, down ? m.StepDownValues : m.StepUpValues, kRampPoints, &y);
      break;
    }
    default:
      return false;
  }
  // Part 6 is the last graphic; the flag has its own end, independent of the part count of the
  // text report.
  return part == 6;
}

// ---------------------------------------------------------------- configuration

// What the dialogs edit: the block, and the few controls that show a field in another form (the
// holdoff in seconds, the ACLR method as one choice, the BLER and DBLER boxes as "judged").
struct Working {
  // Has to stay the first member. Bind gives offsets within the parameter block, while the dialogs
  // work on a whole Working, so the two agree just as long as p starts at offset 0.
  P p;
  double holdoffSeconds;
  int32_t aclrMethod;  // 0 filter, 1 FFT, 2 none
  uint8_t blerJudged;
  uint8_t dblerJudged;
};
const kav::Field kWorkingRows[] = {
    KAV_FIELD(Working, holdoffSeconds, "Holdoff Seconds", 0),
    KAV_FIELD(Working, aclrMethod, "ACLR Method", 0),
    KAV_FLAG(Working, blerJudged, "BLER Judged", 0),
    KAV_FLAG(Working, dblerJudged, "DBLER Judged", 0),
};
// Finds the helper fields in their own table, whose offsets already count from the start of
// Working. Fields of the parameter block go through the item's Bind instead.
kav::dlg::Binding WorkingBind(const char* key) { return kav::Bind(kWorkingRows, key); }

// An id has to be unique within its dialog alone. 7012, for instance, is the modulation averaging
// here and the lower peak power limit in the power dialog.
enum : int {
  IDC_RF_LEVEL = 7006, IDC_BER_RF_LEVEL = 7008, IDC_EXTRA_BER_LEVEL = 2012, IDC_SKIP = 5012, IDC_TARGET = 2001,
  IDC_LEAVE_LEVEL = 2003, IDC_MANUAL_LEVEL = 1017, IDC_AUTORANGING = 1018, IDC_ACLR_METHOD = 6009,
  IDC_ACLR_UE_POWER = 9018, IDC_ACLR_OBW = 9020, IDC_ACLR_LENGTH = 6003, IDC_EMISSION_MASK = 9021,
  IDC_EMISSION_GRAPH = 9023, IDC_ACLR_AVERAGING = 7018, IDC_BER = 2004, IDC_BER_BLOCKS = 2010, IDC_UE_REPORT = 2009,
  IDC_MAGNITUDE = 9006, IDC_EVM = 9007, IDC_PHASE = 9008, IDC_IQ_IMBALANCE = 9015, IDC_IQ_OFFSET = 9022,
  IDC_FREQ_ERROR = 9011, IDC_WAVEFORM = 9009, IDC_CODE_ERROR = 9017, IDC_UE_POWER = 9013, IDC_DEMODULATION = 6007,
  IDC_MOD_LENGTH = 6005, IDC_MOD_AVERAGING = 7012, IDC_MAX_RMS = 2006, IDC_MAX_PEAK = 2013, IDC_MIN_RMS = 2005,
  IDC_MIN_PEAK = 2014, IDC_POWER_AVERAGING = 7011, IDC_CDP = 2007, IDC_INNER_LOOP = 2008, IDC_RANGE_DOWN = 2019,
  IDC_RANGE_UP = 2011, IDC_DESCRIPTION = 9019, IDC_STATISTICS = 9029,
  IDB_MODULATION_LIMITS = 5, IDB_POWER_LIMITS = 4, IDB_ACLR_LIMITS = 6, IDB_BER_LIMITS = 7, IDB_OTHER_LIMITS = 8,
  IDB_REPORT_LIMITS = 2021,
};

namespace dlg = kav::dlg;

// Returns the same control, so a call can be followed directly by .enabled or .onClick.
dlg::Control& Labelled(dlg::Control& c, const char* text) {
  c.text = text;
  return c;
}

// The code stored for a choice is its position in the list, starting at 0. Reordering the texts
// therefore changes what saved settings mean.
std::vector<dlg::Choice> Choices(std::initializer_list<const char*> texts) {
  std::vector<dlg::Choice> choices;
  int32_t code = 0;
  for (const char* t : texts) choices.push_back({0, t, code++});
  return choices;
}

void AddStatistics(dlg::DialogModel& m, const dlg::Binding& mode) {
  // Average comes first and is stored as 0, the value the evaluation tests for when it selects its
  // parts.
  m.Radio(IDC_STATISTICS, mode, Choices({"Average Values", "Maximum Values"}));
}

// The limit tables: a head row over two columns of limits, then a row per value with its label first. A value with
// only the second limit leaves the first column empty, so that each limit stands under its own head.
void LimitHeads(dlg::DialogModel& m, const char* first, const char* second) {
  // The row is taken once and then given to each control. Without the explicit y, the controls
  // would not be held on one line.
  const int row = m.Row();
  // Fills the place above the label column, so the first head stands over the first column of
  // edits.
  m.Gap(row);
  m.Label(-1, 0, first).y = row;
  if (second != nullptr) m.Label(-1, 0, second).y = row;
}

void LimitPair(dlg::DialogModel& m, const char* label, int lowerId, const dlg::Binding& lower, int upperId,
               const dlg::Binding& upper) {
  // The parameters are named lower and upper but simply mean first and second column: the ACLR
  // dialog puts RMS and peak there, the other limits dialog average and maximum.
  const int row = m.Row();
  m.Label(-1, 0, label).y = row;
  m.Double(lowerId, lower).y = row;
  m.Double(upperId, upper).y = row;
}

// The row of a value with only its second limit: its label and the empty first column; the edit declared next takes
// the row returned.
int SecondColumnRow(dlg::DialogModel& m, const char* label) {
  const int row = m.Row();
  m.Label(-1, 0, label).y = row;
  m.Gap(row);
  return row;
}

// For tables with a single limit: no row is set, and label and edit follow one another in the
// normal layout.
void LimitEdit(dlg::DialogModel& m, const char* label, int id, const dlg::Binding& field) {
  m.Label(-1, 0, label);
  m.Double(id, field);
}

// Edits a copy of the block and writes it back on OK alone, so Cancel leaves the block as it was.
// Selections stored in a form the controls cannot show directly are converted before the dialog
// opens and converted back in onOk.
void myTestItem::ConfigureTest(void* initset) {
  auto* block = static_cast<P*>(initset);
  Working w{};
  w.p = *block;
  // Milliseconds to seconds for the edit field: 2000 is shown as 2.0.
  w.holdoffSeconds = w.p.HoldoffTime / 1000.0;
  // If both method bits are set the filter is shown, because the radio holds one choice; onOk then
  // leaves one bit at most.
  w.aclrMethod = Has(w.p, AclrFilter) ? 0 : Has(w.p, AclrFft) ? 1 : 2;
  // Turns the stored "off" bit into a check box that means "judged".
  w.blerJudged = Has(w.p, BlerOff) ? 0 : 1;
  w.dblerJudged = Has(w.p, DblerOff) ? 0 : 1;
  // A band outside the list shows no selection.
  w.p.OperatingBandIndex = kav::wmeas::BandForList(w.p.OperatingBandIndex);
  const dlg::Binding tests = Bind("Selected Tests");
  const dlg::Binding tests2 = Bind("Selected Tests 2");

  // The six limit dialogs.
  dlg::DialogModel modulation(ModuleHandle, IDD_MODULATION_LIMITS, IDD_MODULATION_LIMITS);
  modulation.Picture(-1, kav::wmeas::IDB_PICTURE);
  LimitEdit(modulation, "Carrier Frequency Error (Hz):", 9027, Bind("Carrier Frequency Error Upper Limit"));
  LimitEdit(modulation, "I/Q Imbalance (dB):", 9037, Bind("IQ Imbalance Upper Limit"));
  LimitEdit(modulation, "IQ Origin Offset (dB):", 9036, Bind("Origin Offset Upper Limit"));
  LimitEdit(modulation, "Magnitude Error RMS (%):", 9033, Bind("RMS Magnitude Error Upper Limit"));
  LimitEdit(modulation, "Magnitude Error Peak (%):", 9034, Bind("Peak Magnitude Error Upper Limit"));
  LimitEdit(modulation, "EVM RMS (%)", 9031, Bind("EVM RMS Upper Limit"));
  LimitEdit(modulation, "EVM Peak (%):", 9032, Bind("EVM Peak Upper Limit"));
  LimitEdit(modulation, "Phase Error RMS (\xB0):", 9025, Bind("RMS Phase Error Upper Limit"));
  LimitEdit(modulation, "Phase Error Peak (\xB0):", 9026, Bind("Peak Phase Error Upper Limit"));
  LimitEdit(modulation, "Code Peak Domain Error (dB) :", 9035, Bind("Code Peak Domain Error Upper Limit"));
  LimitEdit(modulation, "Waveform Qualiy (Min):", 9028, Bind("Waveform Quality Lower Limit"));
  AddStatistics(modulation, Bind("Modulation Measurement Mode"));
  modulation.Button(kav::IDOK, 0, kav::IDOK);

  dlg::DialogModel power(ModuleHandle, IDD_POWER_LIMITS, IDD_POWER_LIMITS);
  power.Picture(-1, kav::wmeas::IDB_PICTURE);
  LimitHeads(power, "Lower Limit (dBm):", "Upper Limit (dBm):");
  LimitPair(power, "Max. Power Peak (dBm):", 7012, Bind("Maximum Power Peak Lower Limit"), 7006,
            Bind("Maximum Power Peak Upper Limit"));
  LimitPair(power, "Max. Power RMS (dBm):", 7013, Bind("Maximum Power RMS Lower Limit"), 7007,
            Bind("Maximum Power RMS Upper Limit"));
  const int minPeakRow = SecondColumnRow(power, "Min. Power Peak (dBm):");
  power.Double(7008, Bind("Minimum Power Peak Upper Limit")).y = minPeakRow;
  const int minRmsRow = SecondColumnRow(power, "Min. Power RMS (dBm):");
  power.Double(7009, Bind("Minimum Power RMS Upper Limit")).y = minRmsRow;
  LimitPair(power, "UE Power (dBm):", 7014, Bind("UE Power Lower Limit"), 7011, Bind("UE Power Upper Limit"));
  AddStatistics(power, Bind("Power Measurement Mode"));
  power.Button(kav::IDOK, 0, kav::IDOK);

  dlg::DialogModel aclr(ModuleHandle, IDD_ACLR_LIMITS, IDD_ACLR_LIMITS);
  aclr.Picture(-1, kav::wmeas::IDB_PICTURE);
  // In this table the columns are RMS and peak instead of lower and upper, so the first binding of
  // each pair below is the RMS limit.
  LimitHeads(aclr, "RMS", "Peak");
  LimitPair(aclr, "Channel -2 (dBc):", 13001, Bind("ACLR Channel -2 RMS Upper Limit"), 13010,
            Bind("ACLR Channel -2 Peak Upper Limit"));
  LimitPair(aclr, "Channel -1 (dBc):", 13002, Bind("ACLR Channel -1 RMS Upper Limit"), 13009,
            Bind("ACLR Channel -1 Peak Upper Limit"));
  LimitPair(aclr, "Channel +1 (dBc):", 13003, Bind("ACLR Channel +1 RMS Upper Limit"), 13008,
            Bind("ACLR Channel +1 Peak Upper Limit"));
  LimitPair(aclr, "Channel +2 (dBc):", 13004, Bind("ACLR Channel +2 RMS Upper Limit"), 13007,
            Bind("ACLR Channel +2 Peak Upper Limit"));
  LimitPair(aclr, "Absolute Level (dBm):", 13006, Bind("ACLR Absolute Level RMS Upper Limit"), 13011,
            Bind("ACLR Absolute Level Peak Upper Limit"));
  LimitEdit(aclr, "Occupied Bandwidth (MHz):", 13012, Bind("Occupied Bandwidth Upper Limit"));
  AddStatistics(aclr, Bind("ACLR Measurement Mode"));
  aclr.Button(kav::IDOK, 0, kav::IDOK);

  dlg::DialogModel ber(ModuleHandle, IDD_BER_LIMITS, IDD_BER_LIMITS);
  ber.Picture(-1, kav::wmeas::IDB_PICTURE);
  // Each check stands on the row of the limit it switches.
  const int berRow = ber.Row();
  ber.Label(-1, 0, "BER (%):").y = berRow;
  // The rates are percentages, so the input is held between 0 and 100.
  ber.Double(2007, Bind("BER Upper Limit"), 0.0, 100.0).y = berRow;
  const int blerRow = ber.Row();
  ber.Label(-1, 0, "BLER (%):").y = blerRow;
  ber.Double(2008, Bind("BLER Upper Limit"), 0.0, 100.0).y = blerRow;
  // Bound to the helper field and not to the BlerOff bit, whose meaning is the reverse; onOk
  // carries the choice over into SelectedTests.
  ber.Check(2024, 0, WorkingBind("BLER Judged")).y = blerRow;
  const int dblerRow = ber.Row();
  ber.Label(-1, 0, "DBLER (%):").y = dblerRow;
  ber.Double(2009, Bind("DBLER Upper Limit"), 0.0, 100.0).y = dblerRow;
  ber.Check(2035, 0, WorkingBind("DBLER Judged")).y = dblerRow;
  ber.Button(kav::IDOK, 0, kav::IDOK);

  dlg::DialogModel other(ModuleHandle, IDD_OTHER_LIMITS, IDD_OTHER_LIMITS);
  other.Picture(-1, kav::wmeas::IDB_PICTURE);
  other.Group(-1, 0, "Code Domain Power");
  LimitEdit(other, "Threshold  (dBm):", 2012, Bind("Code Domain Power Threshold"));
  // One head alone, since this value has a single limit; the null second head leaves the other
  // column empty.
  LimitHeads(other, "Upper Limit (dBm):", nullptr);
  {
    const int row = other.Row();
    other.Label(-1, 0, "Power at inactive Channels:").y = row;
    other.Double(2013, Bind("Code Domain Power Upper Limit")).y = row;
  }
  Labelled(other.Check(2011, 0, Bind("Exclude IQ Leakage")), "Including IQ Leakage");
  other.Group(-1, 0, "Thresholds");
  LimitEdit(other, "Upper Theshold (dBm):", 2017, Bind("Innerloop TPC Test Upper Threshold"));
  LimitEdit(other, "Lower Threshold (dBm):", 2018, Bind("Innerloop TPC Test Lower Threshold"));
  other.Group(-1, 0, "Fullrange Test");
  LimitHeads(other, "Upper Limit Avg. (dB):", "Upper Limit Max.(dB):");
  LimitPair(other, "Step Error:", 2015, Bind("Full Range Test Average Error Upper Limit"), 2014,
            Bind("Full Range Test Maximum Error Upper Limit"));
  other.Group(-1, 0, "Innerloop TPC Test");
  LimitHeads(other, "Upper Limit Avg. (dB):", "Upper Limit Max.(dB):");
  LimitPair(other, "Step Error (0dB Steps):", 7012, Bind("Innerloop TPC Test 0dB Steps Average Error Upper Limit"), 7010,
            Bind("Innerloop TPC Test 0dB Steps Maximum Error Upper Limit"));
  LimitPair(other, "Step Error (1dB Steps):", 7013, Bind("Innerloop TPC Test 1dB Steps Average Error Upper Limit"), 7011,
            Bind("Innerloop TPC Test 1dB Steps Maximum Error Upper Limit"));
  LimitPair(other, "Step Error (2dB Steps):", 2019, Bind("Innerloop TPC Test 2dB Steps Average Error Upper Limit"), 2016,
            Bind("Innerloop TPC Test 2dB Steps Maximum Error Upper Limit"));
  other.Button(kav::IDOK, 0, kav::IDOK);

  dlg::DialogModel report(ModuleHandle, IDD_REPORT_LIMITS, IDD_REPORT_LIMITS);
  report.Picture(-1, kav::wmeas::IDB_PICTURE);
  LimitHeads(report, "Lower Limit (dBm):", "Upper Limit (dBm):");
  LimitPair(report, "CPICH RSCP (dBm):", 2028, Bind("Received CPICH Level Lower Limit"), 2029,
            Bind("Received CPICH Level Upper Limit"));
  const int ecNoRow = SecondColumnRow(report, "CPICH Ec/No (dB):");
  report.Double(2034, Bind("Ec/No Upper Limit"), -50.0, 0.0).y = ecNoRow;
  report.Label(-1, 0, "Holdoff Time (sec.) ");
  // The range of 1 to 10 seconds also keeps the later conversion to milliseconds far away from any
  // overflow.
  report.Double(2033, WorkingBind("Holdoff Seconds"), 1.0, 10.0);
  // These check boxes switch the same six bits that steps 11 and 14 to 19 test. They act together
  // with the UE Report selection of the main dialog, without which none of the reports is
  // measured.
  Labelled(report.Bit(2022, 0, tests, ReportRscp), "CPICH RSCP");
  Labelled(report.Bit(2023, 0, tests, ReportEcNo), "CPICH Ec/No");
  Labelled(report.Bit(2024, 0, tests, ReportBler), "Log10 (Transport Channel BLER)");
  Labelled(report.Bit(2025, 0, tests, ReportTxPower), "UE Transmitted Power");
  Labelled(report.Bit(2026, 0, tests, ReportRxTxTimeDiff), "UE Rx/Tx Time Difference");
  Labelled(report.Bit(2027, 0, tests, ReportPathloss), "Pathloss");
  report.Button(kav::IDOK, 0, kav::IDOK);

  // The configuration dialog.
  dlg::DialogModel model(ModuleHandle, IDD_CONFIGURATION, IDD_CONFIGURATION);
  kav::wmeas::MeasDialogRoutines routines(model, Cell(), kav::wmeas::kFamilyWeights, AttTakenFromTable(false));
  auto bit = [&model](int id, const char* text, const dlg::Binding& word, uint32_t mask) -> dlg::Control& {
    return Labelled(model.Bit(id, 0, word, mask), text);
  };
  // Opens a limit dialog from within the running session. The model is captured by reference, so
  // the six limit models are declared in this method and have to live until RunDialog returns.
  auto sub = [](dlg::DialogModel& limits) { return [&limits](dlg::DialogSession& s) { s.RunSubDialog(limits); }; };
  model.Picture(7005, kav::wmeas::IDB_PICTURE);
  model.Group(-1, 0, "BS Signal");
  routines.BandList();
  model.Label(-1, 0, "RF Channel:");
  routines.Channel();
  routines.ChannelIcon();
  model.Label(-1, 0, "RF Level (dBm):");
  model.Double(IDC_RF_LEVEL, Bind("RF Level"));
  model.Label(-1, 0, "RF Level @ BER (dBm):");
  model.Double(IDC_BER_RF_LEVEL, Bind("RF Level at BER Measurement"));
  Labelled(model.Check(IDC_EXTRA_BER_LEVEL, 0, Bind("Use Extra RF Level at BER Measurement")), "Extra RF Level during BER");
  model.Group(-1, 0, "Channel Configuration");
  routines.Skip(IDC_SKIP, 0, tests, SkipChannelSetup).text = "Skip";
  routines.Levels();
  model.Label(-1, 0, "DPCCH/ DPDCH Offset:");
  // The offset is one of the settings that step 6 leaves out when the channel setup is skipped, so
  // the edit follows the Skip box.
  routines.SkipDisables(model.Double(kav::wmeas::IDC_DPCCH_OFFSET, Bind("DPCCH DPDCH Offset")));
  routines.BudgetIcon();
  model.Group(-1, 0, "UE Settings");
  model.Label(-1, 0, "RF Target Level (dBm):");
  model.Double(IDC_TARGET, Bind("UE Target Power"));
  Labelled(model.Check(IDC_LEAVE_LEVEL, 0, Bind("No Target Power Selected")), "Leave level unchanged");
  model.Group(-1, 0, "Analyzer Settings");
  model.Label(-1, 0, "Manual Level (dBm):");
  // The condition below reads the working copy by offset at the time it is asked, so the edit
  // follows the check box while the dialog is open. The flag is one byte wide and has to be read
  // with that width.
  const long autoranging = Bind("Autoranging").offset;
  model.Double(IDC_MANUAL_LEVEL, Bind("Manual Level")).enabled = [autoranging](const dlg::DialogSession& s) {
    return s.WorkingField<uint8_t>(autoranging) == 0;
  };
  Labelled(model.Check(IDC_AUTORANGING, 0, Bind("Autoranging")), "Autoranging");
  model.Group(-1, 0, "Allenuations");
  model.Label(-1, 0, "Input Attenuation (dB):");
  routines.Attenuation(kav::wmeas::IDC_ATTENUATION_IN, Bind("Attenuation In"));
  model.Label(-1, 0, "Output Attenuation (dB):");
  routines.Attenuation(kav::wmeas::IDC_ATTENUATION_OUT, Bind("Attenuation Out"));
  // Each measurement's selections and its limit button stand together in a frame of their own,
  // apart from the attenuations above them.
  model.Group(-1, 0, "");
  const long method = WorkingBind("ACLR Method").offset;
  model.Radio(IDC_ACLR_METHOD, WorkingBind("ACLR Method"), Choices({"ACLR Filter", "ACLR FFT", "None"}));
  // The UE power comes with the filter answer and the occupied bandwidth with the FFT answer, so
  // each box is available for its own method alone.
  bit(IDC_ACLR_UE_POWER, "incl. UE Power", tests, AclrWithUePower).enabled = [method](const dlg::DialogSession& s) {
    return s.WorkingField<int32_t>(method) == 0;
  };
  bit(IDC_ACLR_OBW, "incl. occupied BW", tests, AclrWithOccupiedBw).enabled = [method](const dlg::DialogSession& s) {
    return s.WorkingField<int32_t>(method) == 1;
  };
  // The order has to match kChipLengths and the chip-length strings, as the position is what gets
  // stored.
  model.Radio(IDC_ACLR_LENGTH, Bind("ACLR Measurement Length"), Choices({"320 Chips", "640 Chips", "1280 Chips", "2560 Chips"}));
  bit(IDC_EMISSION_MASK, "ACLR Emission Mask", tests, EmissionMask);
  bit(IDC_EMISSION_GRAPH, "incl. Graph", tests, EmissionMaskGraph);
  Labelled(model.Button(IDB_ACLR_LIMITS, 0, 0), "ACLR Limits...").onClick = sub(aclr);
  model.Label(-1, 0, "Averaging:");
  model.UInt(IDC_ACLR_AVERAGING, Bind("ACLR Number of Slots"));

  model.Group(-1, 0, "");
  bit(IDC_BER, "BER", tests, Ber);
  Labelled(model.Button(IDB_BER_LIMITS, 0, 0), "BER Limits...").onClick = sub(ber);
  model.Label(-1, 0, "Averaging:");
  model.UInt(IDC_BER_BLOCKS, Bind("BER Number of Blocks"));
  model.Group(-1, 0, "");
  bit(IDC_UE_REPORT, "UE Report", tests, UeReport);
  Labelled(model.Button(IDB_REPORT_LIMITS, 0, 0), "Report Limits...").onClick = sub(report);

  const long demodulation = Bind("Demodulation Type").offset;
  auto qpsk = [demodulation](const dlg::DialogSession& s) { return s.WorkingField<int32_t>(demodulation) == 1; };
  model.Group(-1, 0, "");
  bit(IDC_MAGNITUDE, "Magnitude Error", tests, MagnitudeError);
  bit(IDC_EVM, "Error Vector Magnitude", tests, Evm);
  bit(IDC_PHASE, "Phase Error", tests, PhaseError);
  bit(IDC_IQ_IMBALANCE, "IQ Imbalance", tests, IqImbalance);
  bit(IDC_IQ_OFFSET, "IQ Origin Offset", tests, IqOriginOffset);
  bit(IDC_FREQ_ERROR, "Carrier Frequency Error:", tests, CarrierFreqError);
  bit(IDC_WAVEFORM, "Waveform Quality", tests, WaveformQuality);
  // Disabled for QPSK, where the evaluation has no such part. The bit itself is not cleared, so
  // the choice returns with WCDMA demodulation.
  bit(IDC_CODE_ERROR, "Peak Code Domain Error", tests, PeakCodeDomainError).enabled =
      [qpsk](const dlg::DialogSession& s) { return !qpsk(s); };
  bit(IDC_UE_POWER, "UE Power", tests, UePower);
  model.Radio(IDC_DEMODULATION, Bind("Demodulation Type"), Choices({"WCDMA Demodulation", "QPSK Demodulation"}));
  // QPSK offers two lengths, stored as 0 and 1, the coding that step 12 and the report expect.
  model.Radio(IDC_MOD_LENGTH, Bind("Modulation Measurement Length"), Choices({"640 Chips", "2560 Chips"})).enabled = qpsk;
  Labelled(model.Button(IDB_MODULATION_LIMITS, 0, 0), "Modulation Limits").onClick = sub(modulation);
  model.Label(-1, 0, "Averaging:");
  model.UInt(IDC_MOD_AVERAGING, Bind("Modulation Measurement Number of Slots"));

  model.Group(-1, 0, "");
  bit(IDC_MAX_RMS, "Max. Power RMS", tests, MaxPowerRms);
  // The peak selections are kept in the second word, so they need tests2; bound to tests, the same
  // mask would switch something else.
  bit(IDC_MAX_PEAK, "Max. Power Peak", tests2, MaxPowerPeak);
  bit(IDC_MIN_RMS, "Min. Power RMS", tests, MinPowerRms);
  bit(IDC_MIN_PEAK, "Min. Power Peak", tests2, MinPowerPeak);
  Labelled(model.Button(IDB_POWER_LIMITS, 0, 0), "Power Limits...").onClick = sub(power);
  model.Label(-1, 0, "Averaging:");
  model.UInt(IDC_POWER_AVERAGING, Bind("Power Measurement Number of Slots"));
  model.Group(-1, 0, "");
  bit(IDC_CDP, "CDPower", tests, CodeDomainPower);
  bit(IDC_INNER_LOOP, "Innerloop Power", tests, InnerLoopPower);
  bit(IDC_RANGE_DOWN, "Full Range Power Down", tests, FullRangeDown);
  bit(IDC_RANGE_UP, "Full Range Power Up", tests, FullRangeUp);
  Labelled(model.Button(IDB_OTHER_LIMITS, 0, 0), "Other Limits...").onClick = sub(other);
  model.Group(-1, 0, "Description");
  model.Text(IDC_DESCRIPTION, Bind("Description"));
  routines.InstallOkAndInit();
  // The selection words take exactly what the controls show; a band the list could not show
  // keeps the block's own; the holdoff is kept in whole seconds.
  model.onOk = [previousBand = block->OperatingBandIndex](dlg::DialogSession& s) {
    Working w;
    // Takes the complete working state from the session, so the uninitialized local is filled
    // entirely before it is read. After the changes it goes back the same way through
    // WriteWorking.
    std::memcpy(&w, s.Working(), sizeof w);
    // The four bits are cleared first and then set from the controls; otherwise a method or switch
    // that was turned off would keep its old bit.
    w.p.SelectedTests &= ~(AclrFft | AclrFilter | BlerOff | DblerOff);
    if (w.aclrMethod == 0) w.p.SelectedTests |= AclrFilter;
    if (w.aclrMethod == 1) w.p.SelectedTests |= AclrFft;
    if (w.blerJudged == 0) w.p.SelectedTests |= BlerOff;
    if (w.dblerJudged == 0) w.p.SelectedTests |= DblerOff;
    // Keeps the two peak power bits and drops whatever else the second word contained.
    w.p.SelectedTests2 &= MaxPowerPeak | MinPowerPeak;
    w.p.OperatingBandIndex = kav::wmeas::BandAfterOk(w.p.OperatingBandIndex, previousBand);
    // The conversion to a whole number comes before the multiplication, so the stored time is a
    // multiple of 1000 ms; 2.0 seconds gives 2000.
    w.p.HoldoffTime = kav::SaturatedInt<uint32_t>(w.holdoffSeconds) * 1000u;
    // The three power pairs are checked here because both of their ends can be edited; the minimum
    // power has an upper limit alone.
    kav::wmeas::CheckUL_Limits(w.p.MaxPowerPeakLower, w.p.MaxPowerPeakUpper);
    kav::wmeas::CheckUL_Limits(w.p.MaxPowerRmsLower, w.p.MaxPowerRmsUpper);
    kav::wmeas::CheckUL_Limits(w.p.UePowerLower, w.p.UePowerUpper);
    s.WriteWorking(0, &w, sizeof w);
  };
  model.Button(kav::wmeas::IDC_OK, 0, kav::IDOK, "OK");
  model.Button(kav::IDCANCEL, 0, kav::IDCANCEL, "Cancel");

  // Copies the whole block back. As w.p began as a copy of it, fields that no control shows keep
  // their values.
  if (dlg::RunDialog(model, &w, sizeof w) == kav::IDOK) *block = w.p;
}

}  // namespace

// Names the item class together with its two block types. They are the types that each entry point
// casts its untyped pointers to, so the three have to change together.
KAV_ITEM_LIBRARY(myTestItem, SuiteParams, SuiteMeas)
