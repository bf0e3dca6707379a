// "GSM Call Testset": moves the call to the configured band, channel, slot and PCL, then measures transmitter power, modulation, spectrum and one receiver test.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "GsmMeasCommon.h"
#include "GsmSuiteBlocks.h"
#include "GsmSuiteMasks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Numbers.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"

namespace {

using namespace gsmsuite;
using P = GsmSuiteParams;
using M = GsmSuiteMeas;
using kav::dlg::DialogSession;

// The ids of three dialogs share this enum, so a number may stand here twice: 9023 is
// IDC_PEAK_POWER in the main dialog and IDC_TX_AVERAGING in the first limits dialog. An id has to
// be unique only among the controls of its own dialog, so compare a new one with that dialog's
// ids, including those written as plain numbers in ConfigureTest.
enum : int {
  IDD_LIMITS1 = 9001, IDD_LIMITS2 = 9002,
  // Main dialog.
  IDC_NETWORK = 9000, IDC_PCL = 9003, IDC_CHANNEL = 9004, IDC_FREQ = 9005, IDC_PEAK_PHASE = 9006,
  IDC_PHASE_GRAPHIC = 9007, IDC_TIMING = 9008, IDC_AVG_POWER = 9009, IDC_BURST_GRAPHIC = 9010, IDC_TEMPLATE = 9011,
  IDC_MODULATION = 9012, IDC_SWITCHING = 9013, IDC_MOD_GRAPHIC = 9014, IDC_SWITCH_GRAPHIC = 9015, IDC_RXQUAL = 9017,
  IDC_RXLEV = 9018, IDC_RF_LEVEL = 9022, IDC_PEAK_POWER = 9023, IDC_RMS_PHASE = 9024, IDC_ORIGIN = 9025, IDC_IQ = 9026,
  IDC_TIMESLOT = 9027, IDC_MEAS_SLOT = 9028, IDC_RX_MODE = 9036, IDC_LIMITS1 = 9042, IDC_LIMITS2 = 9043,
  // Limits 1.
  IDC_TX_AVERAGING = 9023, IDC_MAX_FREQ = 9024, IDC_MAX_RMS = 9025, IDC_MAX_PEAK = 9026, IDC_POWER_UPPER = 9027,
  IDC_POWER_LOWER = 9028, IDC_AVERAGING = 9029, IDC_MAX_TIMING = 9035, IDC_MAX_ORIGIN = 9036, IDC_MAX_IQ = 9037,
  IDC_CLASS_II = 9038, IDC_CLASS_IB = 9039, IDC_ERASED = 9040, IDC_GUARD_TAIL = 9041, IDC_RXLEV_MAX = 9044,
  IDC_RXLEV_MIN = 9045, IDC_RXQUAL_MAX = 9046, IDC_RX_FRAMES = 9047, IDC_SYNC_TIME = 9048, IDC_AGC_HOLDOFF = 9049,
  IDC_BAD_DUT = 9066, IDC_MIN_TEST_TIME = 9070, IDC_CONF_FAIL = 7001, IDC_CONF_PASS = 7002, IDC_WINDOW = 7003,
  IDC_CONFIDENCE = 13000,
  // Limits 2.
  IDC_SLOT_COUNT = 9069, IDC_MOD_BURSTS = 9068, IDC_SWITCH_BURSTS = 9056,
};

// One set of string ids serves both AttenuationControls and DescriptionAndButtons in
// ConfigureTest, so the order of the ids here has to match the members of DialogTexts.
constexpr kav::gsmmeas::DialogTexts kDialogTexts{IDS_GROUP_ATTENUATIONS, IDS_INPUT, IDS_OUTPUT, IDS_GROUP_DESCRIPTION,
                                                 IDS_CANCEL};

// ---------------------------------------------------------------- stored keys

const kav::Field kParamFields[] = {
    KAV_FIELD(P, Network, "Network", 2),
    KAV_FIELD(P, TchChannel, "TCH Channel", 62),
    KAV_FIELD(P, TchLevel, "TCH Level", -85.0),
    KAV_FIELD(P, Pcl, "PCL", 5),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, SelectedTests, "Selected Tests", kAllTests),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, FrequencyErrorUpperLimit, "Frequency Error Upper Limit", 90.0),
    KAV_FIELD(P, RmsPhaseErrorUpperLimit, "RMS Phase Error Upper Limit", 5.0),
    KAV_FIELD(P, PeakPhaseErrorUpperLimit, "Peak Phase Error Upper Limit", 20.0),
    KAV_FIELD(P, TimingErrorUpperLimit, "Timing Error Upper Limit", 2.0),
    KAV_FIELD(P, AvgBurstPowerUpperLimit, "Average Burst Power Upper Limit", 35.0),
    KAV_FIELD(P, AvgBurstPowerLowerLimit, "Average Burst Power Lower Limit", 31.0),
    KAV_FIELD(P, BerClassIIUpperLimit, "BER Class II Upper Limit", 0.2),
    KAV_FIELD(P, BerClassIbUpperLimit, "BER Class Ib Upper Limit", 0.0),
    KAV_FIELD(P, BerErasedFramesUpperLimit, "BER Erased Frames Upper Limit", 0.0),
    KAV_LONG(P, RxLevUpperLimit, "RX Lev Upper Limit", 27),
    KAV_LONG(P, RxLevLowerLimit, "RX Lev Lower Limit", 23),
    KAV_LONG(P, RxQualUpperLimit, "RX Qual Upper Limit", 1),
    KAV_LONG(P, ModPowerBursts, "Modulation and Power Number of Bursts", 10),
    KAV_LONG(P, BerFrames, "BER Number of Frames", 88),
    KAV_LONG(P, SpectrumModBursts, "Spectrum due to Modulation Number of Bursts", 10),
    KAV_LONG(P, SpectrumModOffsets, "Spectrum Modulation Offsets", 0x18),
    KAV_FIELD(P, IqImbalanceUpperLimit, "IQ Imbalance Upper Limit", -20.0),
    KAV_FIELD(P, OriginOffsetUpperLimit, "Origin Offset Upper Limit", -20.0),
    KAV_LONG(P, SpectrumSwitchBursts, "Spectrum due to Switching Number of Bursts", 10),
    KAV_LONG(P, SpectrumSwitchOffsets, "Spectrum Switching Offsets", 0x18),
    KAV_LONG(P, AveragingType, "Averaging Type", 0),
    KAV_FLAG(P, IqImbalanceSelected, "IQ Imbalance Selected", false).Keep(),
    KAV_FLAG(P, OriginOffsetSelected, "Origin Offset Selected", false).Keep(),
    KAV_FLAG(P, PeakBurstPowerSelected, "Peak Burst Power Selected", false).Keep(),
    KAV_FLAG(P, PeakPhaseErrorSelected, "Peak Phase Error Selected", false).Keep(),
    KAV_FLAG(P, RmsPhaseErrorSelected, "RMS Phase Error Selected", false).Keep(),
    KAV_LONG(P, TimeSlot, "Time Slot", 3),
    KAV_FIELD(P, MaximumTime, "Maximum Time", 10.0),
    KAV_FIELD(P, RxTestMode, "Rx Test Mode", kRxBer),
    KAV_FIELD(P, Optimization, "Optimization", 0).Keep(),
    KAV_FLAG(P, PowerMeasFlag, "Power Measurement Flag", false).Keep(),
    KAV_FLAG(P, ModulationMeasFlag, "Modulation Measurement Flag", false).Keep(),
    KAV_FLAG(P, OnlyModulationMeasFlag, "Only Modulation Measurement Flag", false).Keep(),
    KAV_FLAG(P, PowerMprMeasFlag, "Power MPR Measurement Flag", false).Keep(),
    KAV_LONG(P, MeasSlot, "Meas Slot", 3),
    KAV_FLAG(P, DecodeGuardTailBits, "Decoding with Guard and Tailbits", false),
    KAV_FIELD(P, BerSyncTime, "BER Synchronisation Time", 0.2),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FLAG(P, GprsOption, "GPRS Option available", false).Keep(),
    KAV_FLAG(P, PacketDataActive, "Packet Data Active", false).Keep(),
    KAV_FLAG(P, MultiSlotActive, "Multi Slot Support Active", false).Keep(),
    KAV_FIELD(P, CallStartingTime, "Call Starting Time", 0.0).Keep(),
    KAV_FLAG(P, HandoverFlag, "Handover Flag", false).Keep(),
    KAV_FIELD(P, ReportTimer1, "Report Timer 1", 0.0).Keep(),
    KAV_FIELD(P, ReportTimer2, "Report Timer 2", 0.0).Keep(),
    KAV_ELEMENT(P, VarOffsetActive, 0, "Variable Offset 1 Active", false).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, VarOffsetActive, 1, "Variable Offset 2 Active", false).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, VarOffsetActive, 2, "Variable Offset 3 Active", false).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, VarOffsetActive, 3, "Variable Offset 4 Active", false).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, VarOffsetFrequency, 0, "Variable Offset 1 Frequency", 0.8),
    KAV_ELEMENT(P, VarOffsetFrequency, 1, "Variable Offset 2 Frequency", 1.0),
    KAV_ELEMENT(P, VarOffsetFrequency, 2, "Variable Offset 3 Frequency", 1.4),
    KAV_ELEMENT(P, VarOffsetFrequency, 3, "Variable Offset 4 Frequency", 1.6),
    KAV_FIELD(P, SlotCount, "Slot Count", 1),
    KAV_FLAG(P, SpectrumMeasActivated, "Spectrum Measurement Activated", false).Keep(),
    KAV_FLAG(P, VarOffsetAny, "Variable Offset Active", false).Keep(),
    KAV_FLAG(P, Confidence, "Confidence", false),
    KAV_FIELD(P, ConfidenceFailed, "Confidence Failed", 0),
    KAV_FIELD(P, ConfidencePassed, "Confidence Passed", 0),
    KAV_FIELD(P, ResultWindow, "Result Window", 0),
    KAV_FIELD(P, BadDut, "Bad DUT", 1.5),
    KAV_FIELD(P, MinimumTestTime, "Minimum Test Time", 0.0),
    KAV_FLAG(P, Autoranging, "Autoranging", false).Keep(),
};

// A trace lies where the selection of the parameters puts it, or is left out.
template <int T>
size_t TraceAt(const void* params) {
  // TraceOffset works out the position from the selected tests, so the same trace can start at
  // different offsets in two blocks. Its kAbsent is translated to the field table's own marker,
  // kNotPlaced; passing it on as an offset would send the store far outside the block.
  const size_t at = TraceOffset(static_cast<const P*>(params)->SelectedTests, T);
  return at == kAbsent ? kav::kNotPlaced : at;
}
// The parameter is ignored because a trace's length is fixed in kTraces; the selection decides
// only whether the trace is there and where it starts. The signature is the one SizedBy is given a
// pointer to.
template <int T>
int TracePoints(const void*) {
  return static_cast<int>(kTraces[T].points);
}
// The callbacks receive nothing but the parameter block, so the trace number has to be part of the
// function itself. TraceRow<kPowerTrace> therefore binds TraceAt<kPowerTrace> and
// TracePoints<kPowerTrace>, and a new trace needs only its number and a key.
template <int T>
constexpr kav::Field TraceRow(const char* key) {
  return kav::TailArray(key, kav::ParamType::Double).PlacedBy(&TraceAt<T>).SizedBy(&TracePoints<T>);
}

// Two keys are written twice: the store reads the n-th entry of a key into its n-th row, so the
// second entry of each carries a flag of its own and every flag comes back from the key list.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, AvgBurstPower, "Average Burst Power", 0),
    KAV_FLAG(M, AvgBurstPowerPassed, "Average Burst Power Passed", 0),
    KAV_FIELD(M, AvgBurstPowerExecuted, "Average Burst Power Executed", 0),
    KAV_FIELD(M, PeakBurstPower, "Peak Burst Power", 0),
    KAV_FLAG(M, PeakBurstPowerPassed, "Peak Burst Power Passed", 0),
    KAV_FIELD(M, PeakBurstPowerExecuted, "Peak Burst Power Executed", 0),
    KAV_TEXT(M, Template, "Template", nullptr),
    KAV_FLAG(M, TemplatePassed, "Template Passed", 0),
    KAV_FIELD(M, TemplateExecuted, "Template Executed", 0),
    KAV_FIELD(M, TimingError, "Timing Error", 0),
    KAV_FLAG(M, TimingErrorPassed, "Timing Error Passed", 0),
    KAV_FIELD(M, TimingErrorExecuted, "Timing Error Executed", 0),
    TraceRow<kPowerTrace>("Power Graph"),
    KAV_FLAG(M, PowerGraphExecuted, "Power Graph Executed", 0),
    KAV_FIELD(M, PeakPhaseError, "Peak Phase Error", 0),
    KAV_FLAG(M, PeakPhaseErrorPassed, "Peak Phase Error Passed", 0),
    KAV_FIELD(M, PeakPhaseErrorExecuted, "Peak Phase Error Executed", 0),
    KAV_FIELD(M, RmsPhaseError, "RMS Phase Error", 0),
    KAV_FLAG(M, RmsPhaseErrorPassed, "RMS Phase Error Passed", 0),
    KAV_FIELD(M, RmsPhaseErrorExecuted, "RMS Phase Error Executed", 0),
    KAV_FIELD(M, OriginOffset, "Origin Offset", 0),
    KAV_FLAG(M, OriginOffsetPassed, "Origin Offset Passed", 0),
    KAV_FIELD(M, OriginOffsetExecuted, "Origin Offset Executed", 0),
    KAV_FIELD(M, IqImbalance, "IQ Imbalance", 0),
    KAV_FLAG(M, IqImbalancePassed, "IQ Imbalance Passed", 0),
    KAV_FIELD(M, IqImbalanceExecuted, "IQ Imbalance Executed", 0),
    KAV_FIELD(M, FrequencyError, "Frequency Error", 0),
    KAV_FLAG(M, FrequencyErrorPassed, "Frequency Error Passed", 0),
    KAV_FIELD(M, FrequencyErrorExecuted, "Frequency Error Executed", 0),
    TraceRow<kPhaseErrorTrace>("Phase Error Graph"),
    KAV_FLAG(M, PhaseErrorGraphExecuted, "Power Graph Executed", 0),
    KAV_LONG(M, RxQual, "RX Qual", 0),
    KAV_FLAG(M, RxQualPassed, "RX Qual Passed", 0),
    KAV_FIELD(M, RxQualExecuted, "RX Qual Executed", 0),
    KAV_LONG(M, RxLev, "RX Lev", 0),
    KAV_FLAG(M, RxLevPassed, "RX Lev Passed", 0),
    KAV_FIELD(M, RxLevExecuted, "RX Lev Executed", 0),
    KAV_FIELD(M, SpectrumRefPower, "Spectrum Reference Power", 0),
    KAV_TEXT(M, Switching, "Spectrum due to Switching", nullptr),
    KAV_FLAG(M, SwitchingPassed, "Spectrum due to Switching Passed", 0),
    KAV_FIELD(M, SwitchingExecuted, "Spectrum due to Switching Executed", 0),
    KAV_TEXT(M, Modulation, "Spectrum due to Modulation", nullptr),
    KAV_FLAG(M, ModulationPassed, "Spectrum due to Modulation Passed", 0),
    KAV_FIELD(M, ModulationExecuted, "Spectrum due to Modulation Executed", 0),
    KAV_FIELD(M, BerClassII, "BER Class II", 0),
    KAV_FLAG(M, BerClassIIPassed, "BER Class II Passed", 0),
    KAV_FIELD(M, BerClassIIExecuted, "BER Class II Executed", 0),
    KAV_FIELD(M, BerErasedFrames, "BER Erased Frames", 0),
    KAV_FLAG(M, BerErasedFramesPassed, "BER Erased Frames Passed", 0),
    KAV_FIELD(M, BerErasedFramesExecuted, "BER Erased Frames Executed", 0),
    KAV_FIELD(M, BerClassIb, "BER Class Ib", 0),
    KAV_FLAG(M, BerClassIbPassed, "BER Class Ib Passed", 0),
    KAV_FIELD(M, BerClassIbExecuted, "BER Class Ib Executed", 0),
    KAV_FLAG(M, HandoverPassed, "Handover Passed", 0),
    KAV_FLAG(M, HandoverExecuted, "Handover Executed", 0),
    TraceRow<kModulationTrace>("Spectrum due to Modulation Graph"),
    KAV_FLAG(M, ModulationGraphExecuted, "Spectrum due to Modulation Graph Executed", 0),
    TraceRow<kSwitchingTrace>("Spectrum due to Switching Graph"),
    KAV_FLAG(M, SwitchingGraphExecuted, "Spectrum due to Modulation Graph Executed", 0),
    KAV_LONG(M, Gamma, "Gamma", 0),
    KAV_FIELD(M, VarPoints, "Spectrum due to Modulation Var Points", 0),
    KAV_TEXT(M, ConfidenceText, "Confidence Text", nullptr),
    KAV_FLAG(M, ConfidencePassed, "Confidence Passed", 0),
    KAV_FLAG(M, ConfidenceEarly, "Confidence Early", 0),
    KAV_FIELD(M, ConfidenceExecuted, "Confidence Executed", 0),
    KAV_LONG(M, MeasReportCounter, "Measurement Report Counter", 0),
};

// ---------------------------------------------------------------- the selection

bool Any(uint32_t selected, uint32_t bits) { return (selected & bits) != 0; }
// Stricter than a comparison with kNoRxTest: a stored mode beyond kRxBbb is not kNoRxTest either,
// yet names no mode. The tables indexed by the mode in ConfigureMeasurements and ReceiverResults
// have four entries, and this test keeps such a value from reading past them.
bool RxTest(const P& p) { return p.RxTestMode >= kRxBer && p.RxTestMode <= kRxBbb; }

// The flags every step recomputes from the selection, so they always match the block they are stored in.
void DeriveFlags(P& p) {
  const uint32_t s = p.SelectedTests;
  const bool power = Any(s, kAvgPower | kPeakPower | kTemplate | kTimingError);
  const bool modulation = Any(s, kPeakPhaseError | kRmsPhaseError | kFrequencyError);
  const bool onlyModulation = Any(s, kOriginOffset | kIqImbalance | kPhaseErrorGraph) || p.DecodeGuardTailBits != 0;
  // One combined measurement can replace the power and modulation steps only if both kinds are
  // wanted and nothing asks for what it does not deliver: origin offset, IQ imbalance, guard and
  // tail bit decoding or a curve. With average power and frequency error selected, step 18 does
  // both; adding the power graph turns this off, and steps 19 to 22 do the work instead.
  const bool mpr = power && modulation && !onlyModulation && !Any(s, kPowerGraph);
  p.PowerMeasFlag = power;
  p.ModulationMeasFlag = modulation;
  p.OnlyModulationMeasFlag = onlyModulation;
  p.PowerMprMeasFlag = mpr;
  // This needs both bits, hence the comparison with the pair instead of Any. Set, it moves the
  // spectrum work from steps 23 to 28 into the combined steps 29 to 31; with a single spectrum
  // selected the separate steps run.
  p.SpectrumMeasActivated = (s & (kSpectrumSwitching | kSpectrumModulation)) == (kSpectrumSwitching | kSpectrumModulation);
  p.VarOffsetAny = std::any_of(std::begin(p.VarOffsetActive), std::end(p.VarOffsetActive), [](uint8_t a) { return a != 0; });
  const bool rx = RxTest(p);
  // The order of the tests matters, because each branch relies on the earlier ones having failed.
  // A receiver test with average power alone gives 1, the same receiver test with nothing from the
  // transmitter groups gives 3, and average power without a receiver test gives 4.
  if (rx && mpr) p.Optimization = 0;
  else if (rx && (power || modulation || onlyModulation)) p.Optimization = 1;
  else if (!rx && mpr) p.Optimization = 2;
  else if (rx) p.Optimization = 3;
  else p.Optimization = 4;
}

// Mpr, Sma and Voa read what DeriveFlags wrote into the block at the start of ExecuteTest. The
// evaluation, demo and report methods do not derive them again, so they follow the decision the
// step was executed with.
bool Mpr(const P& p) { return p.PowerMprMeasFlag != 0; }
bool Sma(const P& p) { return p.SpectrumMeasActivated != 0; }
bool Voa(const P& p) { return p.VarOffsetAny != 0; }
// Pda and Msa come from the tester instead of the selection: step 5 records the multislot state
// and step 6 the packet data state. Steps after these branch on them, so the two queries have to
// stay ahead of the handover and the channel change.
bool Pda(const P& p) { return p.PacketDataActive != 0; }
bool Msa(const P& p) { return p.MultiSlotActive != 0; }
// The tester measures slots 0 to 7; any other value measures slot 3.
uint32_t MeasuredSlot(const P& p) { return p.MeasSlot <= 7 ? p.MeasSlot : 3; }

// ---------------------------------------------------------------- traces in the block

// A trace of the block, copied out (the block's bytes carry no alignment promise); empty when the selection has none.
std::vector<double> TraceIn(const P& p, const void* measset, int t) {
  const size_t at = TraceOffset(p.SelectedTests, t);
  if (at == kAbsent) return {};
  std::vector<double> values(kTraces[t].points);
  std::memcpy(values.data(), static_cast<const uint8_t*>(measset) + at, values.size() * sizeof(double));
  return values;
}
void StoreTrace(const P& p, void* measset, int t, const std::vector<double>& values) {
  const size_t at = TraceOffset(p.SelectedTests, t);
  // A vector of any other length than the table's is dropped whole. A longer one would run over
  // whatever follows the trace in the block, and a shorter one would leave old points behind its
  // end.
  if (at == kAbsent || values.size() != kTraces[t].points) return;
  std::memcpy(static_cast<uint8_t*>(measset) + at, values.data(), values.size() * sizeof(double));
}

// ---------------------------------------------------------------- spectrum tables

using kav::gsmmeas::kModulationOffsetMask;
using kav::gsmmeas::kModulationPoints;
using kav::gsmmeas::kNoLevel;
using kav::gsmmeas::kSwitchingOffsetBits;
using kav::gsmmeas::kSwitchingOffsetMask;
using kav::gsmmeas::kSwitchingPoints;
using kav::gsmmeas::OffsetLine;

// A spectrum trace from `count` parts starting at `first`; the modulation spectrum's carrier is 0.
std::vector<double> SpectrumTrace(const kav::StringList& parts, size_t first, const int* elements, size_t count,
                                  bool carrierZero) {
  return kav::gsmmeas::SpectrumTrace(parts, first, elements, count, carrierZero ? 0.0 : kNoLevel);
}

// ---------------------------------------------------------------- graphs

struct Point {
  // Coordinates in the units of the graph's axes, such as bits and dB; the polyline helper in
  // DisplayGraphic turns them into pixels.
  double x, y;
};

kav::StringList BarLabels() { return kav::gsmmeas::SpectrumBarLabels(); }

// ---------------------------------------------------------------- the item

class myTestItem : public kav::gsmmeas::MeasItem<GsmSuiteParams, GsmSuiteMeas> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  // The block grows with the selected traces, so its size depends on the same SelectedTests that
  // TraceOffset uses to place them. Without parameters there is no selection to go by, and the
  // size of the fixed part is returned.
  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(M));
    return static_cast<int32_t>(MeasSizeOf(static_cast<const P*>(initset)->SelectedTests));
  }

  void ConfigureTest(void* initset) override;
  // ExecuteTest queues the commands of the step in Link->StepNumber, and EvaluateResult reads the
  // answers under the same number. DemoResult fills the same fields with random passing values
  // instead. A change to a step's queries therefore usually needs a matching change in the other
  // two methods.
  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  // The two display methods write one part for each call and return true when no further part
  // follows: DisplayResult after part 7, DisplayGraphic at part 3. A part that has nothing to show
  // still has to return the right value, or the later parts would be lost.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;

private:
  // Bounds the wait for new measurement reports in step 33. It is kept in the item and not in a
  // block, so it has to be reset at the start of a run as well as when a wait ends.
  kav::gsmmeas::ReportWait reports_;
  bool reportsMissing_ = false;  // the wait for new reports ran out in this run

  // RX Qual or RX Lev from the phone's report, kept as the whole number the block stores and judged as that, an
  // unsigned one: the tester's "NAN", or a report that never came, is invalid unjudged; any other answer that is no
  // reading is judged as read (a text as 0; an infinity or an instrument's no-value code, which no 32-bit field
  // holds, above every limit) where that fails, and is invalid where it would pass.
  uint32_t JudgeReportValue(const std::string& answer, kav::LimitTest test, double lower, double upper,
                            uint8_t& passed, uint8_t& executed) {
    const double number = kav::PartNumber(kav::StringList{answer}, 0);
    const uint32_t value = kav::TruncatedUInt32(number);
    // Both bounds are open because the fraction is cut off before storing: -2147483648.5 still
    // becomes -2147483648, and 4294967295.9 still becomes 4294967295. The test covers what a
    // signed or an unsigned 32-bit number can hold; isfinite also rules out a value that is not a
    // number.
    const bool fits = std::isfinite(number) && number > -2147483649.0 && number < 4294967296.0;
    const double judged = fits ? static_cast<double>(value) : std::numeric_limits<double>::infinity();
    // The number above always exists, even for a text, so it cannot tell whether the answer was a
    // reading at all. This optional one can: when it is empty the judged value still decides
    // whether the result fails or is invalid.
    const std::optional<double> reading = kav::ReadNumber(answer);
    if (answer == "NAN" || reportsMissing_)
      kav::JudgeReading(*Link, std::nullopt, test, lower, upper, passed, executed);
    else
      kav::JudgeReading(*Link, reading ? std::optional<double>(judged) : std::nullopt, judged, test, lower, upper,
                        passed, executed);
    // The number is returned for storing whatever the verdict was, so the executed state has to be
    // consulted before the stored value is taken for a measurement.
    return value;
  }
  bool Handover(P& p);
  void ConfigureMeasurements(P& p);
  void HandoverCheck(const P& p, M& m, const char* word);
  void PowerResults(const P& p, M& m, bool combined);
  void ModulationResults(const P& p, M& m);
  void ReceiverResults(const P& p, M& m);
  bool ReadTrace(const P& p, void* measset, int t, uint8_t& executed);
  void ShowOffsetLines(const P& p, const M& m, void* measset, bool modulation);
  void ShowVariablePoints(const P& p, const M& m, bool modulation);
};

// ---------------------------------------------------------------- dialogs

void myTestItem::ConfigureTest(void* initset) {
  using kav::dlg::DialogModel;
  // Handlers reach a parameter by its byte offset in P, which hides its type from the compiler.
  // The type given to WorkingField and SetWorkingField has to match the member by hand: uint8_t
  // for flags, double for limits, uint32_t for bit words, int32_t for the network.
  const auto field = [](size_t offset) { return static_cast<long>(offset); };

  // The two limits dialogs are built before the main one because its buttons hold references to
  // them. They are locals of this method and have to outlive the RunDialog call at its end, so
  // they must not move into an inner scope.
  DialogModel limits1(ModuleHandle, IDD_LIMITS1, IDS_LIMITS1);
  limits1.Picture(IDC_PICTURE, IDB_PICTURE);
  limits1.Label(IDC_STATIC, IDS_TX_AVERAGING);
  limits1.UInt(IDC_TX_AVERAGING, KAV_BIND(P, ModPowerBursts), 1, 1000);
  limits1.Label(IDC_STATIC, IDS_POWER_UPPER);
  limits1.Double(IDC_POWER_UPPER, KAV_BIND(P, AvgBurstPowerUpperLimit), -20.0, 50.0);
  limits1.Label(IDC_STATIC, IDS_POWER_LOWER);
  limits1.Double(IDC_POWER_LOWER, KAV_BIND(P, AvgBurstPowerLowerLimit), -20.0, 50.0);
  limits1.Label(IDC_STATIC, IDS_MAX_TIMING);
  limits1.Double(IDC_MAX_TIMING, KAV_BIND(P, TimingErrorUpperLimit), -10.0, 10.0);
  limits1.Label(IDC_STATIC, IDS_MAX_FREQ);
  limits1.Double(IDC_MAX_FREQ, KAV_BIND(P, FrequencyErrorUpperLimit), 0.0, 500.0);
  limits1.Label(IDC_STATIC, IDS_MAX_RMS);
  limits1.Double(IDC_MAX_RMS, KAV_BIND(P, RmsPhaseErrorUpperLimit), 0.0, 50.0);
  limits1.Label(IDC_STATIC, IDS_MAX_PEAK);
  limits1.Double(IDC_MAX_PEAK, KAV_BIND(P, PeakPhaseErrorUpperLimit), 0.0, 50.0);
  // A limit of 0 marks the result as not wanted; the flag follows every edit of its limit.
  const auto selectedBy = [field](size_t limit, size_t flag) {
    // Everything is captured by value: the handler runs on a later edit, when the parameters of
    // selectedBy no longer exist. With the default limit of -20.0 the flag becomes 1, and with 0
    // it becomes 0.
    return [field, limit, flag](DialogSession& s) {
      s.SetWorkingField<uint8_t>(field(flag), s.WorkingField<double>(field(limit)) != 0.0 ? 1 : 0);
    };
  };
  limits1.Label(IDC_STATIC, IDS_MAX_ORIGIN);
  limits1.Double(IDC_MAX_ORIGIN, KAV_BIND(P, OriginOffsetUpperLimit)).onChange =
      selectedBy(offsetof(P, OriginOffsetUpperLimit), offsetof(P, OriginOffsetSelected));
  limits1.Label(IDC_STATIC, IDS_MAX_IQ);
  limits1.Double(IDC_MAX_IQ, KAV_BIND(P, IqImbalanceUpperLimit)).onChange =
      selectedBy(offsetof(P, IqImbalanceUpperLimit), offsetof(P, IqImbalanceSelected));
  limits1.Check(IDC_GUARD_TAIL, IDS_GUARD_TAIL_CHECK, KAV_BIND(P, DecodeGuardTailBits));
  // The stored 0 or 1 is more than a label: PowerResults and ModulationResults add it to the part
  // number to pick the average or the maximum of a value. A further choice would need a column at
  // that distance in the tester's answer.
  limits1.Radio(IDC_AVERAGING, KAV_BIND(P, AveragingType), {{IDS_AVERAGE, {}, 0}, {IDS_MAXIMUM, {}, 1}});
  limits1.Label(IDC_STATIC, IDS_RX_AVERAGING);
  limits1.UInt(IDC_RX_FRAMES, KAV_BIND(P, BerFrames), 1, 10000);
  limits1.Label(IDC_STATIC, IDS_SYNC_TIME);
  limits1.Double(IDC_SYNC_TIME, KAV_BIND(P, BerSyncTime));
  // The tester's AGC hold-off is not configurable here: the edit shows 0 and keeps nothing.
  limits1.Label(IDC_STATIC, IDS_AGC_HOLDOFF);
  limits1.Double(IDC_AGC_HOLDOFF, -1L);
  limits1.Label(IDC_STATIC, IDS_CLASS_II);
  limits1.Double(IDC_CLASS_II, KAV_BIND(P, BerClassIIUpperLimit), 0.0, 100.0);
  limits1.Label(IDC_STATIC, IDS_CLASS_IB);
  limits1.Double(IDC_CLASS_IB, KAV_BIND(P, BerClassIbUpperLimit), 0.0, 100.0);
  limits1.Label(IDC_STATIC, IDS_ERASED);
  limits1.Double(IDC_ERASED, KAV_BIND(P, BerErasedFramesUpperLimit), 0.0, 100.0);
  limits1.Group(IDC_STATIC, IDS_GROUP_CONFIDENCE);
  limits1.Check(IDC_CONFIDENCE, IDS_ENABLE_CONFIDENCE, KAV_BIND(P, Confidence));
  limits1.Label(IDC_STATIC, IDS_CONFIDENCE_FAIL);
  limits1.Combo(IDC_CONF_FAIL, KAV_BIND(P, ConfidenceFailed), kav::gsmmeas::ConfidenceLevelChoices());
  limits1.Label(IDC_STATIC, IDS_CONFIDENCE_PASS);
  limits1.Combo(IDC_CONF_PASS, KAV_BIND(P, ConfidencePassed), kav::gsmmeas::ConfidenceLevelChoices());
  limits1.Label(IDC_STATIC, IDS_BAD_DUT);
  // The value is shown but cannot be edited, so the block keeps the one it was opened with.
  // ConfigureMeasurements does not send it to the tester.
  limits1.Double(IDC_BAD_DUT, KAV_BIND(P, BadDut)).enabled = [](const DialogSession&) { return false; };
  limits1.Label(IDC_STATIC, IDS_RESULT_WINDOW);
  limits1.Combo(IDC_WINDOW, KAV_BIND(P, ResultWindow), kav::gsmmeas::ResultWindowChoices());
  limits1.Label(IDC_STATIC, IDS_MIN_TEST_TIME);
  limits1.Double(IDC_MIN_TEST_TIME, KAV_BIND(P, MinimumTestTime));
  limits1.Label(IDC_STATIC, IDS_RXLEV_MAX);
  // A phone reports its level in GSM as 0 to 63 and its quality as 0 to 7, which sets the ranges
  // of these limits. A higher quality number means more bit errors, so RX Qual has an upper limit
  // only, while RX Lev has to lie between two.
  limits1.UInt(IDC_RXLEV_MAX, KAV_BIND(P, RxLevUpperLimit), 0, 63);
  limits1.Label(IDC_STATIC, IDS_RXLEV_MIN);
  limits1.UInt(IDC_RXLEV_MIN, KAV_BIND(P, RxLevLowerLimit), 0, 63);
  limits1.Label(IDC_STATIC, IDS_RXQUAL_MAX);
  limits1.UInt(IDC_RXQUAL_MAX, KAV_BIND(P, RxQualUpperLimit), 0, 7);
  limits1.Button(kav::IDOK, 0, kav::IDOK);
  limits1.onInit = [](DialogSession& s) { s.SetText(IDC_AGC_HOLDOFF, "0"); };

  DialogModel limits2(ModuleHandle, IDD_LIMITS2, IDS_LIMITS2);
  limits2.Picture(IDC_PICTURE, IDB_PICTURE);
  limits2.Group(IDC_STATIC, IDS_GROUP_SPECTRUM);
  limits2.Label(IDC_STATIC, IDS_SLOT_COUNT);
  limits2.Int(IDC_SLOT_COUNT, KAV_BIND(P, SlotCount));
  static constexpr int kVarCheck[] = {9042, 9043, 9057, 9058};
  static constexpr int kVarEdit[] = {9059, 9062, 9063, 9065};
  // Row i of both id tables belongs to element i of the two parameter arrays. The flags are one
  // byte each and the frequencies eight, so the third row binds at +2 and +16 bytes. The four
  // check box texts have to keep consecutive ids from IDS_VAR_POINT1 on.
  for (size_t i = 0; i < 4; ++i) {
    limits2.Check(kVarCheck[i], IDS_VAR_POINT1 + static_cast<int>(i), BindAt(offsetof(P, VarOffsetActive) + i));
    limits2.Double(kVarEdit[i], BindAt(offsetof(P, VarOffsetFrequency) + i * sizeof(double)));
  }
  limits2.Group(IDC_STATIC, IDS_GROUP_SPEC_MOD);
  limits2.Label(IDC_STATIC, IDS_NO_OF_BURSTS);
  limits2.UInt(IDC_MOD_BURSTS, KAV_BIND(P, SpectrumModBursts));
  limits2.Label(IDC_STATIC, IDS_OFFSETS);
  static constexpr struct {
    int id;
    // The position in the table is the meaning of the bit: row i sets bit i, and
    // ConfigureMeasurements sends bit n-1 as measurement point n. The default word 0x18 has bits 3
    // and 4 set and so ticks 400 and 600. Reordering the rows would change what stored parameters
    // select.
    const char* khz;
  } kModOffsets[] = {{9031, "100"}, {9032, "200"}, {9033, "250"}, {9034, "400"}, {9049, "600"}, {9050, "800"},
                     {9051, "1000"}, {9052, "1200"}, {9053, "1400"}, {9054, "1600"}, {9055, "1800"}};
  for (size_t i = 0; i < std::size(kModOffsets); ++i)
    limits2.Bit(kModOffsets[i].id, 0, KAV_BIND(P, SpectrumModOffsets), 1u << i).text = kModOffsets[i].khz;
  limits2.Group(IDC_STATIC, IDS_GROUP_SPEC_SWITCH);
  limits2.Label(IDC_STATIC, IDS_NO_OF_BURSTS);
  limits2.UInt(IDC_SWITCH_BURSTS, KAV_BIND(P, SpectrumSwitchBursts));
  limits2.Label(IDC_STATIC, IDS_OFFSETS);
  // Unlike the modulation offsets, the bits here come from kSwitchingOffsetBits and not from the
  // row number. The ids, the texts and that table are matched by index, and ConfigureMeasurements
  // walks the same table when it switches the points on and off.
  static constexpr int kSwitchIds[] = {9060, 9061, 9064, 9067};
  static constexpr const char* kSwitchKhz[] = {"400", "600", "1200", "1800"};
  for (size_t i = 0; i < 4; ++i)
    limits2.Bit(kSwitchIds[i], 0, KAV_BIND(P, SpectrumSwitchOffsets), kSwitchingOffsetBits[i]).text = kSwitchKhz[i];
  limits2.Button(kav::IDOK, 0, kav::IDOK);

  DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_NETWORK);
  model.Combo(IDC_NETWORK, KAV_BIND(P, Network),
              {{0, "GSM 400", 0}, {0, "GSM 850", 1}, {0, "GSM 900", 2}, {0, "GSM1800", 3}, {0, "GSM1900", 4}})
      .onChange = [field](DialogSession& s) {
    // A new band makes the old channel number meaningless in general, so choosing a network also
    // proposes a traffic channel. It overwrites what the user had entered, but only on a change of
    // the network, and it can be edited afterwards.
    const kav::gsmcall::ProposedChannels channels =
        kav::gsmcall::ChannelsForBand(s.WorkingField<int32_t>(field(offsetof(P, Network))));
    // A negative proposal means there is none, and the entered channel stays. Cast to the unsigned
    // field it would become a number far above the 1023 the edit accepts.
    if (channels.tch >= 0)
      s.SetWorkingField<uint32_t>(field(offsetof(P, TchChannel)), static_cast<uint32_t>(channels.tch));
  };
  model.Group(IDC_STATIC, IDS_GROUP_TCH);
  model.Label(IDC_STATIC, IDS_RF_CHANNEL);
  model.UInt(IDC_CHANNEL, KAV_BIND(P, TchChannel), 0, 1023);
  model.Label(IDC_STATIC, IDS_PCL);
  model.UInt(IDC_PCL, KAV_BIND(P, Pcl), 0, 31);
  model.Label(IDC_STATIC, IDS_TIMESLOT);
  model.UInt(IDC_TIMESLOT, KAV_BIND(P, TimeSlot));
  model.Label(IDC_STATIC, IDS_MEAS_SLOT);
  model.UInt(IDC_MEAS_SLOT, KAV_BIND(P, MeasSlot));
  model.Group(IDC_STATIC, IDS_GROUP_BS_SIGNAL);
  model.Label(IDC_STATIC, IDS_RF_LEVEL);
  model.Double(IDC_RF_LEVEL, KAV_BIND(P, TchLevel));
  AttenuationControls(model, kDialogTexts, true, kav::gsmmeas::LossRange{-40.0, 50.0});
  // The measurements' four groups stand on their own: a box around boxes would show empty.
  static constexpr struct {
    int id, textId;
    // A bit of 0 marks a group heading, under which the following rows stand until the next
    // heading. The rows are added in table order, so moving one also moves its box on the dialog,
    // and a real test can never have the bit 0.
    uint32_t bit;
  } kTests[] = {
      {0, IDS_GROUP_POWER, 0},
      {IDC_AVG_POWER, IDS_CHK_AVG_POWER, kAvgPower},
      {IDC_PEAK_POWER, IDS_CHK_PEAK_POWER, kPeakPower},
      {IDC_TEMPLATE, IDS_CHK_TEMPLATE, kTemplate},
      {IDC_TIMING, IDS_CHK_TIMING, kTimingError},
      {IDC_BURST_GRAPHIC, IDS_CHK_BURST_GRAPHIC, kPowerGraph},
      {0, IDS_GROUP_MODULATION, 0},
      {IDC_PEAK_PHASE, IDS_CHK_PEAK_PHASE, kPeakPhaseError},
      {IDC_RMS_PHASE, IDS_CHK_RMS_PHASE, kRmsPhaseError},
      {IDC_ORIGIN, IDS_CHK_ORIGIN, kOriginOffset},
      {IDC_IQ, IDS_CHK_IQ, kIqImbalance},
      {IDC_FREQ, IDS_CHK_FREQ, kFrequencyError},
      {IDC_PHASE_GRAPHIC, IDS_CHK_PHASE_GRAPHIC, kPhaseErrorGraph},
      {0, IDS_GROUP_REPORTS, 0},
      {IDC_RXQUAL, IDS_CHK_RXQUAL, kRxQual},
      {IDC_RXLEV, IDS_CHK_RXLEV, kRxLev},
      {0, IDS_GROUP_SPECTRUM, 0},
      {IDC_MODULATION, IDS_CHK_MODULATION, kSpectrumModulation},
      {IDC_MOD_GRAPHIC, IDS_CHK_MOD_GRAPHIC, kModulationGraph},
      {IDC_SWITCHING, IDS_CHK_SWITCHING, kSpectrumSwitching},
      {IDC_SWITCH_GRAPHIC, IDS_CHK_SWITCH_GRAPHIC, kSwitchingGraph},
  };
  for (const auto& t : kTests) {
    if (t.bit == 0) model.Group(IDC_STATIC, t.textId);
    else model.Bit(t.id, t.textId, KAV_BIND(P, SelectedTests), t.bit);
  }
  model.Group(IDC_STATIC, IDS_GROUP_RX_QUALITY);
  model.Radio(IDC_RX_MODE, KAV_BIND(P, RxTestMode),
              {{IDS_NO_RX_TEST, {}, kNoRxTest}, {IDS_RX_BER, {}, kRxBer}, {IDS_RX_RFER, {}, kRxRfer},
               {IDS_RX_BBB, {}, kRxBbb}});
  DescriptionAndButtons(model, kDialogTexts, kav::gsmmeas::DescriptionEntry::UpToField, [&] {
    // Both limits dialogs are reachable in either language.
    model.Button(IDC_LIMITS1, IDS_LIMITS1, 0).onClick = [&limits1](DialogSession& s) { s.RunSubDialog(limits1); };
    model.Button(IDC_LIMITS2, IDS_LIMITS2, 0).onClick = [&limits2](DialogSession& s) { s.RunSubDialog(limits2); };
  });
  // The bit words keep only the bits their boxes show, and the two "Selected" flags follow their limits
  // also when the limits dialog is never opened.
  model.onInit = [field](DialogSession& s) {
    // Bits without a box could be neither seen nor cleared by the user, yet they would still steer
    // the steps, since DeriveFlags and ExecuteTest test the stored word. A word left by another
    // configuration is therefore cut down as soon as the dialog opens.
    const auto mask = [&s, field](size_t offset, uint32_t bits) {
      s.SetWorkingField<uint32_t>(field(offset), s.WorkingField<uint32_t>(field(offset)) & bits);
    };
    mask(offsetof(P, SelectedTests), kAllTests);
    mask(offsetof(P, SpectrumModOffsets), kModulationOffsetMask);
    mask(offsetof(P, SpectrumSwitchOffsets), kSwitchingOffsetMask);
    s.SetWorkingField<uint8_t>(field(offsetof(P, IqImbalanceSelected)),
                               s.WorkingField<double>(field(offsetof(P, IqImbalanceUpperLimit))) != 0.0 ? 1 : 0);
    s.SetWorkingField<uint8_t>(field(offsetof(P, OriginOffsetSelected)),
                               s.WorkingField<double>(field(offsetof(P, OriginOffsetUpperLimit))) != 0.0 ? 1 : 0);
  };
  // The handlers work on the dialog's working fields during this call. It has to stay the last
  // statement, when the model and both limits dialogs are complete.
  kav::dlg::RunDialog(model, initset, sizeof(P));
}

// ---------------------------------------------------------------- steps

bool myTestItem::ExecuteTest(void* link, void* initset) {
  // Use takes over the link that Link, Queue, Add and Address work with, so it comes first here
  // and in the other methods that receive a link.
  Use(link);
  auto& p = *static_cast<P*>(initset);
  // The flags are derived before every step and not just in step 0, because the switch below and
  // the later evaluation both branch on them. This writes into the parameter block, so the
  // parameters are not read-only during a run.
  DeriveFlags(p);
  const uint32_t s = p.SelectedTests;
  const int step = Link->StepNumber;
  // A case that ends with break reaches ItemDone = false at the bottom and so asks for the next
  // step, even if it queued nothing. A case that returns by itself leaves ItemDone alone, and the
  // item ends there. Steps that do not apply must therefore break.
  switch (step) {
    case 0:
      // An earlier run may have ended in the middle of a wait for reports. Both members are
      // cleared here so that its elapsed time and its verdict do not reach into this run.
      reports_.Reset();
      reportsMissing_ = false;
      if (!kav::gsmmeas::AcceptRun(*Link, ModuleHandle, p.Network)) return true;
      break;
    case 1: break;
    case 2:
      // These three are raised later but not lowered again in the run: the option in the
      // evaluation of this step, packet data in step 6 only if the option exists, the handover
      // flag in step 9 only if the band changes. Without clearing, a value from an earlier pass
      // would survive.
      p.GprsOption = 0;
      p.PacketDataActive = 0;
      p.HandoverFlag = 0;
      // Queue is handed the command with its leading %i still open. Commands that carry further
      // values are formatted first, with Address() filled in for that %i, and go through Add.
      Queue("%i;LEV:MODE?");
      break;
    case 3: Queue("%i;SENS:SIGN:STAT?"); break;
    case 4: Queue("%i;SENS:SIGN:PDAT:STAT?"); break;
    case 5: Queue("%i;CONF:SIGN:SMOD?"); break;
    case 6:
      // The query belongs to the packet option, so it is sent only to a tester that has it.
      // Without it PacketDataActive keeps the 0 from step 2, and the item takes the
      // circuit-switched path.
      if (p.GprsOption != 0) Queue("%i;NETW:MSER?");
      break;
    case 7:
      if (Pda(p)) Queue("%i;PROC:SIGN:PDAT:TCH:MSL:SCON?");
      break;
    case 8: Queue("%i;INP:STAT?"); break;
    case 9:
      if (!Handover(p)) return true;
      break;
    case 10:
      // After a handover the state of the call is asked again, by this step for a circuit-switched
      // call and by step 11 for a packet connection. Only one of the two applies, so a handover
      // gets a single verdict.
      if (!Pda(p) && p.HandoverFlag != 0) Queue("%i;SENS:SIGN:STAT?");
      break;
    case 11:
      if (Pda(p) && p.HandoverFlag != 0) Queue("%i;SENS:SIGN:PDAT:STAT?");
      break;
    case 12:
      // The connector used here was read in step 8 and the band may have changed in step 9, so the
      // losses cannot be taken any earlier.
      TakeChannelLosses(p, p.TchChannel, p.Connector);
      Add(kav::Format("%i;CONF:RXQ:CONT:HTIM 0,%3.2f", Address(), p.BerSyncTime));
      Queue("%i;CONF:RXQ:BER1:CONT:REP NONE,NONE");
      // The level query goes last because the evaluation compares the answer with TchLevel. If the
      // tester already uses that level, step 13 is passed over and the running call is not
      // disturbed.
      if (!Pda(p)) Queue("%i;PROC:BSS:TCH:LEV:UTIM?");
      break;
    case 13:
      if (!Pda(p) && !Msa(p)) Add(kav::Format("%i;PROC:BSS:TCH:LEV:UTIM %3.1f", Address(), p.TchLevel));
      break;
    case 14:
      if (!Pda(p) && !Msa(p)) Queue("%i;PROC:SIGN:CHCC?");
      break;
    case 15:
      // Channel, slot and PCL change together in one command on the running call. The *OPC? behind
      // it is answered only when the change is complete, which keeps the measurements from
      // starting on the old channel. The evaluation of step 14 skips this when all three already
      // match.
      if (!Pda(p) && !Msa(p))
        Add(kav::Format("%i;PROC:SIGN:CHCC %i,%i,%i;*OPC?", Address(), static_cast<int>(p.TchChannel),
                        static_cast<int>(p.TimeSlot), static_cast<int>(p.Pcl)));
      break;
    case 16: ConfigureMeasurements(p); break;
    case 17:
      // The receiver test is started here and fetched only in step 32, so it can run while the
      // transmitter is measured in between. Moving this start down to the fetch would add its
      // whole duration to the item.
      if (p.RxTestMode != kNoRxTest) Queue("%i;INIT:RXQ:BER");
      break;
    case 18:
      // Step 18 and steps 19 to 22 exclude each other through Mpr. The combined measurement gives
      // single values only, and DeriveFlags therefore refuses it as soon as a curve is selected.
      if (Mpr(p)) {
        Queue("%i;INIT:POW:MPR");
        Queue("%i;FETC:POW:MPR?");
      }
      break;
    case 19:
      if (!Mpr(p) && p.PowerMeasFlag != 0) {
        Queue("%i;INIT:POW");
        Queue("%i;FETC:POW?");
      }
      break;
    case 20:
      // The curve belongs to the measurement that step 19 has just started and fetched, so this
      // query starts none of its own. The same holds for the phase error curve in step 22 after
      // step 21.
      if (!Mpr(p) && Any(s, kPowerGraph)) Queue("%i;FETC:ARR:POW?");
      break;
    case 21:
      if (!Mpr(p) && p.ModulationMeasFlag != 0) {
        Queue("%i;INIT:MOD:XPER");
        Queue("%i;FETC:MOD:XPER?");
      }
      break;
    case 22:
      if (!Mpr(p) && Any(s, kPhaseErrorGraph)) Queue("%i;FETC:ARR:MOD:XPER?");
      break;
    case 23:
      // Steps 23 to 25 take the modulation spectrum and steps 26 to 28 the switching spectrum,
      // each in the order start and result, curve, variable points. When both are selected all six
      // are idle and steps 29 to 31 follow the same order with one shared measurement.
      if (Any(s, kSpectrumModulation) && !Sma(p)) {
        Queue("%i;INIT:SPEC:MOD");
        Queue("%i;FETC:SPEC:MOD?");
      }
      break;
    case 24:
      if (Any(s, kSpectrumModulation) && Any(s, kModulationGraph) && !Sma(p)) Queue("%i;FETC:ARR:SPEC:MOD?");
      break;
    case 25:
      if (Any(s, kSpectrumModulation) && !Sma(p) && Voa(p)) Queue("%i;FETC:ARR:SPEC:MOD:VMP?");
      break;
    case 26:
      if (Any(s, kSpectrumSwitching) && !Sma(p)) {
        Queue("%i;INIT:SPEC:SWIT");
        Queue("%i;FETC:SPEC:SWIT?");
      }
      break;
    case 27:
      if (Any(s, kSpectrumSwitching) && Any(s, kSwitchingGraph) && !Sma(p)) Queue("%i;FETC:ARR:SPEC:SWIT?");
      break;
    case 28:
      if (Any(s, kSpectrumSwitching) && !Sma(p) && Voa(p)) Queue("%i;FETC:ARR:SPEC:SWIT:VMP?");
      break;
    case 29:
      if (Sma(p)) {
        Queue("%i;INIT:SPEC:MSW");
        Queue("%i;FETC:SPEC:MSW?");
      }
      break;
    case 30:
      // One query returns both curves in a single answer, so either graph bit is enough to send
      // it. The evaluation then stores only the selected ones.
      if (Sma(p) && Any(s, kModulationGraph | kSwitchingGraph)) Queue("%i;FETC:ARR:SPEC:MSW?");
      break;
    case 31:
      if (Sma(p) && Voa(p)) Queue("%i;FETC:ARR:SPEC:MSW:VMP?");
      break;
    case 32:
      if (p.RxTestMode != kNoRxTest) Queue("%i;FETC:RXQ:BER?");
      break;
    case 33:
      // The counter is asked before the report values themselves: RX Qual and RX Lev are worth
      // reading only once the phone has sent new reports since step 16. The evaluation may repeat
      // this step until that is so.
      if (Any(s, kRxQual | kRxLev)) Queue("%i;RREP:COUN?");
      break;
    case 34:
      if (Any(s, kRxQual)) Queue("%i;RREP:RXQ?");
      break;
    case 35:
      if (Any(s, kRxLev)) Queue("%i;RREP:RXL?");
      // Returning here without clearing ItemDone makes step 35 the last one, whether or not RX Lev
      // was selected. A step added after it would need a break here.
      return true;
    default:
      return true;  // past the last step: the item ends
  }
  Link->ItemDone = false;
  return true;
}

// Step 9: the call moves to the configured band's group when it runs on another one. False when the item stops.
bool myTestItem::Handover(P& p) {
  // A network outside the known bands names no target. The call is then left where it is and the
  // item goes on without a handover.
  const kav::gsmmeas::GsmBand* band = kav::gsmmeas::BandOf(p.Network);
  if (band == nullptr) return true;
  const int target = kav::gsmcall::GsmSignallingAddress(*Link, p.Network);
  // The call is already on the right group, so nothing is sent and HandoverFlag keeps its 0. Steps
  // 10 and 11 and the handover line of the report are all skipped by that.
  if (target == Link->CurrentSecAddress) return true;
  // A band whose signalling group the tester lacks cannot take the call.
  if (target < 0) {
    kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_OPTION);
    return false;
  }
  p.HandoverFlag = 1;
  // This has to be compared before the next line overwrites the saved address. If the saved
  // address is 1 and the target 2, the system counts as switched; if an earlier switch left 2
  // there, going back to 2 does not.
  Link->SystemSwitched = Link->SavedSecAddress != target;
  Link->SavedSecAddress = Link->CurrentSecAddress;
  Link->CurrentSecAddress = target;
  // The losses of a cable depend on the frequency, so values from the table are looked up for the
  // target channel before they are sent with the port. Losses typed in by hand stay as they are.
  if (AttTakenFromTable(false)) {
    p.AttenuationIn = Link->GetCurrentAttIn(static_cast<int>(p.TchChannel));
    p.AttenuationOut = Link->GetCurrentAttOut(static_cast<int>(p.TchChannel));
  }
  kav::gsmcall::QueuePortAndLoss(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
  // The target group gets its level, slot, channel and power control level before the call
  // arrives, so that the phone lands on the configured channel. These are single-slot settings and
  // are left out for a multislot connection.
  if (!Msa(p)) {
    Add(kav::Format("%i;CONF:BSS:TCH:LEV:UTIM %3.1f", Address(), p.TchLevel));
    Add(kav::Format("%i;CONF:BSS:TCH:TIM %i", Address(), static_cast<int>(p.TimeSlot)));
    Add(kav::Format("%i;CONF:BSS:TCH:CHAN %i", Address(), static_cast<int>(p.TchChannel)));
    Add(kav::Format("%i;CONF:NETW:MS:POW %i", Address(), static_cast<int>(p.Pcl)));
  }
  // The level mode was read from the old group in step 2 and is carried over, so the target group
  // measures with the same one.
  Queue(p.Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE PCL");
  // The handover itself is ordered on the group that still carries the call.
  Link->CurrentSecAddress = Link->SavedSecAddress;
  Add(kav::Format("%i;CONF:HAND:TARG %s", Address(), band->dualBandName));
  Queue(Pda(p) ? "%i;PROC:SIGN:PDAT:ACT HAND;*OPC?" : "%i;PROC:SIGN:ACT HAND;*OPC?");
  // The switch back was needed only for the two handover commands. From here on the commands go to
  // the target group, beginning with the state query of step 10 or 11.
  Link->CurrentSecAddress = target;
  // Taken after the handover has been queued; HandoverCheck counts its waiting time from this
  // stamp.
  p.CallStartingTime = kav::TickStamp();
  return true;
}

// Step 16: every selected measurement is configured at once.
void myTestItem::ConfigureMeasurements(P& p) {
  const uint32_t s = p.SelectedTests;
  // MeasuredSlot is used instead of the raw parameter so that the tester is set to the same slot
  // whose entry step 7 picked. A stored 9, for example, measures slot 3 in both places.
  Add(kav::Format("%i;CONF:MCON:MSL:MESL %i", Address(), static_cast<int>(MeasuredSlot(p))));
  p.ReportTimer1 = kav::TickStamp();
  if (p.RxTestMode != kNoRxTest) {
    // Confidence mode lets the tester decide early from statistics, so it needs a minimum test
    // time, the class II limit and the confidence levels. The other branch sends the plain
    // repetition mode explicitly, because the tester would otherwise keep the confidence mode of
    // an earlier item.
    if (p.Confidence != 0) {
      Queue("%i;CONF:RXQ:BER1:CONT:REP CLEV,NONE");
      Add(kav::Format("%i;CONF:RXQ:CONT:CONF:MTT %3.1f", Address(), p.MinimumTestTime));
      Add(kav::Format("%i;CONF:RXQ:BER1:LIM:CLII %3.1f", Address(), p.BerClassIIUpperLimit));
      kav::gsmmeas::QueueConfidenceLevels(*Link, p.ConfidenceFailed, p.ConfidencePassed, p.ResultWindow);
    } else {
      Queue("%i;CONF:RXQ:BER1:CONT:REP NONE,NONE");
    }
    // The entries stand in the order of the mode values. The first belongs to the mode without a
    // test, and the RxTest guard keeps both it and any value past the end out of the format call.
    static constexpr const char* kModes[] = {nullptr, "BER", "RFER", "BBB"};
    if (RxTest(p))
      Add(kav::Format("%i;CONF:RXQ:BER1:CONT %s,%i", Address(), kModes[p.RxTestMode], static_cast<int>(p.BerFrames)));
    Add(kav::Format("%i;CONF:RXQ:BER1:CONT:LEV:UTIM %3.1f", Address(), p.TchLevel));
    Queue("%i;CONF:RXQ:BER:TSET T1");
  }
  const int bursts = static_cast<int>(p.ModPowerBursts);
  // The combined measurement is set to scalar results and the separate ones to arrays. Steps 20
  // and 22 can fetch their curves only because of the ARR setting, which is another reason why a
  // selected curve rules out the combined way.
  if (Mpr(p)) {
    Queue("%i;CONF:POW:MPR:CONT:REP SING,NONE,NONE");
    Add(kav::Format("%i;CONF:POW:MPR:CONT SCAL,%i", Address(), bursts));
  } else {
    if (p.PowerMeasFlag != 0) {
      Queue("%i;CONF:POW:CONT:REP SING,NONE,NONE");
      Add(kav::Format("%i;CONF:POW:CONT ARR,%i", Address(), bursts));
    }
    if (p.ModulationMeasFlag != 0) {
      Queue("%i;CONF:MOD:XPER:CONT:REP SING,NONE,NONE");
      Add(kav::Format("%i;CONF:MOD:XPER:CONT ARR,%i", Address(), bursts));
      // Both settings are sent, so the decoding of an earlier item does not stay in force. The
      // combined branch has no such command; that is why DeriveFlags turns the combined
      // measurement off when guard and tail bits are wanted.
      Queue(p.DecodeGuardTailBits != 0 ? "%i;CONF:MOD:XPER:TIME:DEC GTB" : "%i;CONF:MOD:XPER:TIME:DEC STAN");
    }
  }
  // The format receives the address, the point number counted from 1 and the frequency. With only
  // the first point active at its default of 0.8, the modulation command ends in VMP1 0.80.
  // Inactive points are not sent.
  const auto variablePoints = [&](const char* format) {
    for (int i = 0; i < 4; ++i)
      if (p.VarOffsetActive[i] != 0) Add(kav::Format(format, Address(), i + 1, p.VarOffsetFrequency[i]));
  };
  if (Any(s, kSpectrumModulation)) {
    // All eleven points are sent, on or off, so none stays on from an earlier configuration. With
    // the word 0x18 the points 4 and 5 are switched on and the other nine off.
    for (int n = 1; n <= 11; ++n)
      Add(kav::Format("%i;CONF:SPEC:MOD:CONT:MPO%i:ENAB %s", Address(), n,
                      Any(p.SpectrumModOffsets, 1u << (n - 1)) ? "ON" : "OFF"));
    variablePoints("%i;CONF:SPEC:MOD:CONT:VMP%i %4.2f");
    Add(kav::Format("%i;CONF:SPEC:MOD:CONT ARR,%i", Address(), static_cast<int>(p.SpectrumModBursts)));
    Queue("%i;CONF:SPEC:MOD:CONT:REP SING,NONE,NONE");
    // The combined spectrum measurement is configured in this branch only. That is enough, because
    // Sma requires both spectra and thus also the modulation bit tested above.
    Queue("%i;CONF:SPEC:MSW:CONT ARR");
    Queue("%i;CONF:SPEC:MSW:CONT:REP SING,NONE,NONE");
  }
  if (Any(s, kSpectrumSwitching)) {
    for (int n = 1; n <= 4; ++n)
      Add(kav::Format("%i;CONF:SPEC:SWIT:CONT:MPO%i:ENAB %s", Address(), n,
                      Any(p.SpectrumSwitchOffsets, kSwitchingOffsetBits[n - 1]) ? "ON" : "OFF"));
    variablePoints("%i;CONF:SPEC:SWIT:CONT:VMP%i %4.2f");
    Add(kav::Format("%i;CONF:SPEC:SWIT:CONT ARR,%i", Address(), static_cast<int>(p.SpectrumSwitchBursts)));
    Queue("%i;CONF:SPEC:SWIT:CONT:REP SING,NONE,NONE");
    Add(kav::Format("%i;CONF:SPEC:SWIT:NOSL %i", Address(), static_cast<int>(p.SlotCount)));
  }
  // This query has to stay the last of the step: the evaluation takes the newest answer as the
  // report count at the start, against which step 33 later measures progress.
  Queue("%i;RREP:COUNT?");
}

// ---------------------------------------------------------------- evaluation

bool myTestItem::EvaluateResult(void* link, void* initset, void* measset) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  auto& m = *static_cast<M*>(measset);
  const uint32_t s = p.SelectedTests;
  const std::string answer = kav::NewestAnswer(*Link);
  // The parts of an answer are read by index, so each case first asks for one part more than its
  // highest index. When the answer is shorter the helper stops the item and the case leaves its
  // results as they were.
  const auto enough = [this](size_t parts) { return kav::gsmmeas::EnoughParts(*Link, ModuleHandle, parts); };
  switch (Link->StepNumber) {
    case 2:
      p.Autoranging = answer == "AUT" ? 1 : 0;
      if (kav::gsmcall::HasGprsOption(*Link)) p.GprsOption = 1;
      break;
    case 3:
      // StepNumber still names the step being evaluated, and the run goes on with the one after
      // it. Writing 4 therefore passes over step 4, the packet state query, because a
      // circuit-switched call is already up. The increments in steps 12 and 14 skip one step in
      // the same way.
      if (kav::gsmmeas::InCallState(answer)) Link->StepNumber = 4;
      break;
    case 4: kav::gsmmeas::RequirePacketTestMode(*Link, ModuleHandle, answer); break;
    // The call's state is recorded both ways on every pass, so a loop never runs on a stale one.
    case 5: p.MultiSlotActive = answer != "SSL" ? 1 : 0; break;
    case 6:
      if (p.GprsOption != 0) p.PacketDataActive = answer != "CSW" ? 1 : 0;
      break;
    case 7:
      // The values of the eight slots stand one after the other from part 25 on. Slot 3 is read
      // from part 28 and needs an answer of at least 29 parts, which is the 26 + 3 asked for here.
      if (Pda(p) && enough(26 + MeasuredSlot(p)))
        m.Gamma = kav::TruncatedUInt32(kav::PartNumber(Link->AnswerParts, 25 + MeasuredSlot(p)));
      break;
    case 8: p.Connector = kav::gsmmeas::ConnectorOf(answer); break;
    case 10:
      if (p.HandoverFlag != 0 && !Pda(p)) HandoverCheck(p, m, "CED");
      break;
    case 11:
      if (p.HandoverFlag != 0 && Pda(p)) HandoverCheck(p, m, "TED");
      break;
    case 12:
      if (!Pda(p) && !Msa(p) && AnswerReadsBack(p.TchLevel)) ++Link->StepNumber;
      break;
    case 14:
      if (!Pda(p) && !Msa(p) && enough(3)) {
        const kav::StringList& parts = Link->AnswerParts;
        // The step that changes the call is skipped only if channel, slot and PCL all match. A
        // single difference sends all three again, since they share one command.
        if (kav::gsmcall::ReadsBack(parts, 0, p.TchChannel) && kav::gsmcall::ReadsBackInt(parts, 1, p.TimeSlot) &&
            kav::gsmcall::ReadsBackInt(parts, 2, p.Pcl))
          ++Link->StepNumber;
      }
      break;
    case 16: m.MeasReportCounter = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
    case 18:
      if (Mpr(p)) PowerResults(p, m, true);
      break;
    case 19:
      if (!Mpr(p) && p.PowerMeasFlag != 0) PowerResults(p, m, false);
      break;
    case 20:
      if (!Mpr(p) && p.PowerMeasFlag != 0 && Any(s, kPowerGraph))
        ReadTrace(p, measset, kPowerTrace, m.PowerGraphExecuted);
      break;
    case 21:
      if (!Mpr(p) && p.ModulationMeasFlag != 0) ModulationResults(p, m);
      break;
    case 22:
      if (!Mpr(p) && p.ModulationMeasFlag != 0 && Any(s, kPhaseErrorGraph))
        ReadTrace(p, measset, kPhaseErrorTrace, m.PhaseErrorGraphExecuted);
      break;
    case 23:
      // The answer starts with the reference power, followed by the tester's match word. Both are
      // stored for the report before the word is judged, so they are there even when the verdict
      // is a failure.
      if (Any(s, kSpectrumModulation) && !Sma(p) && enough(2)) {
        m.SpectrumRefPower = kav::gsmmeas::SpectrumReferencePower(Link->AnswerParts, 0);
        kav::CopyToField(m.Modulation, kav::PartAt(Link->AnswerParts, 1));
        kav::gsmmeas::JudgeSpectrumMatch(*Link, Link->AnswerParts, 0, 1, m.ModulationPassed, m.ModulationExecuted);
      }
      break;
    case 24:
      if (Any(s, kSpectrumModulation) && Any(s, kModulationGraph) && !Sma(p))
        ReadTrace(p, measset, kModulationTrace, m.ModulationGraphExecuted);
      break;
    // The variable points are read only from their own query's answer.
    case 25:
      // The first eight entries of VarPoints belong to the modulation spectrum and the last eight
      // to the switching spectrum, which step 28 fills from index 8. ShowVariablePoints relies on
      // this split.
      if (Any(s, kSpectrumModulation) && !Sma(p) && Voa(p) && enough(8))
        for (size_t i = 0; i < 8; ++i) m.VarPoints[i] = kav::gsmmeas::SpectrumLevel(Link->AnswerParts, i);
      break;
    case 26:
      if (Any(s, kSpectrumSwitching) && !Sma(p) && enough(2)) {
        kav::CopyToField(m.Switching, kav::PartAt(Link->AnswerParts, 1));
        kav::gsmmeas::JudgeSpectrumMatch(*Link, Link->AnswerParts, 0, 1, m.SwitchingPassed, m.SwitchingExecuted);
      }
      break;
    case 27:
      if (Any(s, kSpectrumSwitching) && Any(s, kSwitchingGraph) && !Sma(p))
        ReadTrace(p, measset, kSwitchingTrace, m.SwitchingGraphExecuted);
      break;
    case 28:
      if (Any(s, kSpectrumSwitching) && !Sma(p) && Voa(p) && enough(8))
        for (size_t i = 0; i < 8; ++i) m.VarPoints[8 + i] = kav::gsmmeas::SpectrumLevel(Link->AnswerParts, i);
      break;
    case 29:
      // The combined answer carries one reference power for both spectra and a match word for
      // each, at parts 2 and 3. Both verdicts are judged against part 0, so a missing reference
      // power makes both invalid. Part 1 is not read.
      if (Sma(p) && enough(4)) {
        const kav::StringList& parts = Link->AnswerParts;
        m.SpectrumRefPower = kav::gsmmeas::SpectrumReferencePower(parts, 0);
        kav::CopyToField(m.Modulation, kav::PartAt(parts, 2));
        kav::CopyToField(m.Switching, kav::PartAt(parts, 3));
        kav::gsmmeas::JudgeSpectrumMatch(*Link, parts, 0, 2, m.ModulationPassed, m.ModulationExecuted);
        kav::gsmmeas::JudgeSpectrumMatch(*Link, parts, 0, 3, m.SwitchingPassed, m.SwitchingExecuted);
      }
      break;
    case 30:
      // The 32 parts are the 23 modulation values followed by the 9 switching values. The answer
      // has this form even if just one graph is selected, so the full count is asked for and the
      // switching values always start at part 23.
      if (Sma(p) && Any(s, kModulationGraph | kSwitchingGraph) && enough(32)) {
        const kav::StringList& parts = Link->AnswerParts;
        if (Any(s, kModulationGraph)) {
          StoreTrace(p, measset, kModulationTrace, SpectrumTrace(parts, 0, kModulationPoints, 23, true));
          m.ModulationGraphExecuted = 1;
        }
        if (Any(s, kSwitchingGraph)) {
          StoreTrace(p, measset, kSwitchingTrace, SpectrumTrace(parts, 23, kSwitchingPoints, 9, false));
          m.SwitchingGraphExecuted = 1;
        }
      }
      break;
    case 31:
      // The combined query returns the points of both spectra in the order VarPoints keeps them,
      // modulation first, so one loop fills both halves.
      if (Sma(p) && Voa(p) && enough(16))
        for (size_t i = 0; i < 16; ++i) m.VarPoints[i] = kav::gsmmeas::SpectrumLevel(Link->AnswerParts, i);
      break;
    case 32:
      if (p.RxTestMode != kNoRxTest) ReceiverResults(p, m);
      break;
    case 33:
      // A counter the tester did not give reads 0: no new reports, and the wait goes on to its bound.
      if (Any(s, kRxQual | kRxLev) && static_cast<uint32_t>(kav::ParseInt(answer.c_str())) < m.MeasReportCounter + 3) {
        // Three further reports since step 16 are required: with a count of 40 then, the wait ends
        // at 43. Until that or the bound of reports_, the step is polled again, and the break
        // leaves reports_ running so that the bound covers all the polls together.
        if (!reports_.Over(Link->StepNumber)) {
          kav::PollAgain(*Link, 10);
          break;
        }
        // Without new reports the phone's RX Qual and RX Lev are not what it measured now.
        reportsMissing_ = true;
      }
      // Reached both when enough reports came and when the wait ran out. The timer is cleared in
      // either case so that the next wait starts with its full time.
      reports_.Reset();
      break;
    case 34:
      if (Any(s, kRxQual)) {
        m.RxQual = JudgeReportValue(answer, kav::LimitTest::Upper, 0.0, p.RxQualUpperLimit, m.RxQualPassed,
                                    m.RxQualExecuted);
      }
      break;
    case 35:
      if (Any(s, kRxLev)) {
        m.RxLev = JudgeReportValue(answer, kav::LimitTest::Range, p.RxLevLowerLimit, p.RxLevUpperLimit,
                                   m.RxLevPassed, m.RxLevExecuted);
      }
      // Both RX Qual and RX Lev have used the flag by now. Clearing it already in step 34 would
      // let step 35 judge a stale RX Lev as if it were new.
      reportsMissing_ = false;
      break;
    default: break;
  }
  return true;
}

// Steps 10 and 11: the call must reach the expected state within "Maximum Time" of the handover.
void myTestItem::HandoverCheck(const P& p, M& m, const char* word) {
  // The three outcomes are tested in this order so that a call which arrives just as the time runs
  // out still passes. The word is compared exactly; any other state counts as not there yet.
  if (kav::NewestAnswer(*Link) == word) {
    kav::RecordVerdict(*Link, true, m.HandoverPassed, m.HandoverExecuted);
    return;
  }
  if (!kav::WaitOver(p.CallStartingTime, p.MaximumTime)) {
    // No verdict is recorded while the step is repeated, so however often it polls, the handover
    // counts once.
    kav::PollAgain(*Link, 200);
    return;
  }
  // Running out of time records a failed handover but does not stop the item here; the
  // measurements that follow still run.
  kav::RecordVerdict(*Link, false, m.HandoverPassed, m.HandoverExecuted);
}

// Steps 18 and 19: every value of the answer is stored (one the tester gave no number for as none), then each
// selected result judged in its order.
void myTestItem::PowerResults(const P& p, M& m, bool combined) {
  const size_t a = p.AveragingType;
  // The highest index read is 12 + a in the combined answer and 5 in the other. That makes 13
  // parts for the average, 14 for the maximum and 6 for a plain power answer.
  if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, combined ? 13 + a : 6)) return;
  const kav::StringList& parts = Link->AnswerParts;
  const uint32_t s = p.SelectedTests;
  m.AvgBurstPower = kav::KeptPart(parts, 0);
  m.PeakBurstPower = kav::KeptPart(parts, 1);
  m.TimingError = kav::KeptPart(parts, 3);
  kav::CopyToField(m.Template, kav::PartAt(parts, 5));
  // The modulation values stand in groups of three from part 6 on, with the average first and the
  // maximum second. For the maximum, peak phase, RMS phase and frequency error are thus read from
  // parts 7, 10 and 13. The power values before them have no such columns.
  if (combined) {
    m.PeakPhaseError = kav::KeptPart(parts, 6 + a);
    m.RmsPhaseError = kav::KeptPart(parts, 9 + a);
    m.FrequencyError = kav::KeptPart(parts, 12 + a);
  }
  const double lower = p.AvgBurstPowerLowerLimit, upper = p.AvgBurstPowerUpperLimit;
  const auto judge = [&](uint32_t bit, size_t part, double /*value*/, kav::LimitTest test, double lo, double hi,
                         uint8_t& passed, uint8_t& executed) {
    if (Any(s, bit)) JudgeAnswerPart(part, part, test, lo, hi, passed, executed);
  };
  judge(kAvgPower, 0, m.AvgBurstPower, kav::LimitTest::Range, lower, upper, m.AvgBurstPowerPassed,
        m.AvgBurstPowerExecuted);
  judge(kPeakPower, 1, m.PeakBurstPower, kav::LimitTest::Range, lower, upper, m.PeakBurstPowerPassed,
        m.PeakBurstPowerExecuted);
  // The limit applies to the size of the error and not to its sign: with a limit of 2.0, a timing
  // error of -1.5 passes and one of -2.5 fails. DisplayResult accordingly prints the range from
  // minus to plus the limit.
  judge(kTimingError, 3, m.TimingError, kav::LimitTest::Magnitude, 0.0, p.TimingErrorUpperLimit, m.TimingErrorPassed,
        m.TimingErrorExecuted);
  if (Any(s, kTemplate)) {
    // The missing result has to be caught before the word is compared, where it would count as a
    // failed template. Here it is marked as invalid and added to the count of missing values
    // instead.
    if (kav::PartIsNan(parts, 5)) {
      m.TemplateExecuted = kav::kExecutedInvalid;
      ++Link->NanCount;
    } else {
      kav::MatchWord(*Link, kav::PartAt(parts, 5), m.Template, m.TemplatePassed, m.TemplateExecuted);
    }
  }
  if (!combined) return;
  judge(kPeakPhaseError, 6 + a, m.PeakPhaseError, kav::LimitTest::Magnitude, 0.0, p.PeakPhaseErrorUpperLimit,
        m.PeakPhaseErrorPassed, m.PeakPhaseErrorExecuted);
  judge(kRmsPhaseError, 9 + a, m.RmsPhaseError, kav::LimitTest::Magnitude, 0.0, p.RmsPhaseErrorUpperLimit,
        m.RmsPhaseErrorPassed, m.RmsPhaseErrorExecuted);
  judge(kFrequencyError, 12 + a, m.FrequencyError, kav::LimitTest::Magnitude, 0.0, p.FrequencyErrorUpperLimit,
        m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
}

// Step 21.
void myTestItem::ModulationResults(const P& p, M& m) {
  const size_t a = p.AveragingType;
  // The values stand in groups of three as in the combined answer, but they start at part 1 and
  // include origin offset and IQ imbalance. The maximum is read from parts 2, 5, 8, 11 and 14,
  // which takes 15 parts.
  if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 14 + a)) return;
  const kav::StringList& parts = Link->AnswerParts;
  const uint32_t s = p.SelectedTests;
  m.PeakPhaseError = kav::KeptPart(parts, 1 + a);
  m.RmsPhaseError = kav::KeptPart(parts, 4 + a);
  m.OriginOffset = kav::KeptPart(parts, 7 + a);
  m.IqImbalance = kav::KeptPart(parts, 10 + a);
  m.FrequencyError = kav::KeptPart(parts, 13 + a);
  const auto judge = [&](uint32_t bit, size_t part, double /*value*/, kav::LimitTest test, double limit, uint8_t& passed,
                         uint8_t& executed) {
    if (Any(s, bit)) JudgeAnswerPart(part, part, test, 0.0, limit, passed, executed);
  };
  judge(kPeakPhaseError, 1 + a, m.PeakPhaseError, kav::LimitTest::Magnitude, p.PeakPhaseErrorUpperLimit,
        m.PeakPhaseErrorPassed, m.PeakPhaseErrorExecuted);
  judge(kRmsPhaseError, 4 + a, m.RmsPhaseError, kav::LimitTest::Magnitude, p.RmsPhaseErrorUpperLimit,
        m.RmsPhaseErrorPassed, m.RmsPhaseErrorExecuted);
  // Origin offset and IQ imbalance are levels in dB below the carrier, where more negative is
  // better. They are tested against an upper limit with their sign: with -20.0 a value of -30
  // passes, while a test of the magnitude would reject it.
  judge(kOriginOffset, 7 + a, m.OriginOffset, kav::LimitTest::Upper, p.OriginOffsetUpperLimit, m.OriginOffsetPassed,
        m.OriginOffsetExecuted);
  judge(kIqImbalance, 10 + a, m.IqImbalance, kav::LimitTest::Upper, p.IqImbalanceUpperLimit, m.IqImbalancePassed,
        m.IqImbalanceExecuted);
  judge(kFrequencyError, 13 + a, m.FrequencyError, kav::LimitTest::Magnitude, p.FrequencyErrorUpperLimit,
        m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
}

// Steps 20, 22, 24 and 27: a complete trace or none (a short answer stops the item and leaves the trace as it was).
bool myTestItem::ReadTrace(const P& p, void* measset, int t, uint8_t& executed) {
  // These are the parts expected in the answer, indexed by the trace number. For the two spectra
  // they differ from the stored length, because SpectrumTrace spreads 23 or 9 values over the bar
  // positions of a longer trace.
  static constexpr size_t kParts[kTraceCount] = {668, 588, 23, 9};
  if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, kParts[t])) return false;
  const kav::StringList& parts = Link->AnswerParts;
  std::vector<double> values;
  if (t == kModulationTrace) {
    values = SpectrumTrace(parts, 0, kModulationPoints, 23, true);
  } else if (t == kSwitchingTrace) {
    values = SpectrumTrace(parts, 0, kSwitchingPoints, 9, false);
  } else {
    values.resize(kTraces[t].points);
    // A point the tester gave no number for is none: the curve breaks there instead of passing through 0.
    for (size_t i = 0; i < values.size(); ++i) values[i] = kav::KeptPart(parts, i);
  }
  StoreTrace(p, measset, t, values);
  // Set only after the whole answer was there and has been handed over for storing. The report
  // prints offset lines only for a trace with this flag.
  executed = 1;
  return true;
}

// A spectrum's verdict is the tester's match word; a "NAN" reference power makes it invalid whatever the word.
// Step 32: the bit error rates of the mode, then the confidence word.
void myTestItem::ReceiverResults(const P& p, M& m) {
  if (!RxTest(p)) return;
  static constexpr size_t kValues[] = {0, 3, 4, 2};          // parts 0 to n−1 hold the mode's rates
  static constexpr size_t kConfidenceWord[] = {0, 5, 6, 4};  // the part of the confidence word
  const bool confidence = p.Confidence != 0;
  const size_t word = kConfidenceWord[p.RxTestMode];
  // With confidence the word is the last part needed, otherwise the last rate is. The RFER mode
  // asks for 7 parts with confidence, because its word is part 6, and for 4 parts without.
  if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, confidence ? word + 1 : kValues[p.RxTestMode])) return;
  const kav::StringList& parts = Link->AnswerParts;
  m.BerClassII = kav::KeptPart(parts, 1);
  // The fields a mode does not deliver are left alone, and the same conditions guard the judging
  // below and the lines in DisplayResult. A new mode has to be added in all three places.
  if (p.RxTestMode != kRxBbb) m.BerClassIb = kav::KeptPart(parts, 2);
  if (p.RxTestMode == kRxRfer) m.BerErasedFrames = kav::KeptPart(parts, 3);
  // The stored text is cut to four characters to suit the field. The judging further down gets the
  // uncut word, so it does not depend on what fits into the block.
  if (confidence) kav::CopyToField(m.ConfidenceText, std::string_view(kav::PartAt(parts, word)).substr(0, 4));
  JudgeAnswerPart(1, 1, kav::LimitTest::Upper, 0.0, p.BerClassIIUpperLimit, m.BerClassIIPassed,
                  m.BerClassIIExecuted);
  if (p.RxTestMode != kRxBbb)
    JudgeAnswerPart(2, 2, kav::LimitTest::Upper, 0.0, p.BerClassIbUpperLimit, m.BerClassIbPassed,
                    m.BerClassIbExecuted);
  if (p.RxTestMode == kRxRfer)
    JudgeAnswerPart(3, 3, kav::LimitTest::Upper, 0.0, p.BerErasedFramesUpperLimit, m.BerErasedFramesPassed,
                    m.BerErasedFramesExecuted);
  if (confidence)
    kav::gsmmeas::JudgeConfidenceWord(*Link, kav::PartAt(parts, word), m.ConfidencePassed, m.ConfidenceEarly,
                                      m.ConfidenceExecuted, kav::gsmmeas::UnknownConfidenceWord::CountAsInvalid);
}

// ---------------------------------------------------------------- demo

bool myTestItem::DemoResult(void* link, void* initset, void* measset) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  auto& m = *static_cast<M*>(measset);
  const uint32_t s = p.SelectedTests;
  const auto random = [this](double a, double b) { return Link->Randomize(a, b); };
  // A bit of 0 means that the caller has already checked its condition and the verdict is to be
  // recorded in any case. With a real bit the verdict depends on the selection, so unselected
  // results are not counted.
  const auto pass = [this, s](uint32_t bit, uint8_t& passed, uint8_t& executed) {
    if (bit != 0 && !Any(s, bit)) return;
    kav::RecordVerdict(*Link, true, passed, executed);
  };
  // Values and verdicts are two separate helpers so that step 18 can fill in its modulation values
  // between them. Step 19 uses the same pair for power alone.
  const auto powerValues = [&] {
    m.AvgBurstPower = random(p.AvgBurstPowerLowerLimit, p.AvgBurstPowerUpperLimit);
    m.PeakBurstPower = random(p.AvgBurstPowerLowerLimit, p.AvgBurstPowerUpperLimit);
    m.TimingError = random(-p.TimingErrorUpperLimit, p.TimingErrorUpperLimit);
    kav::CopyToField(m.Template, "MATC");
  };
  const auto powerCounts = [&] {
    pass(kAvgPower, m.AvgBurstPowerPassed, m.AvgBurstPowerExecuted);
    pass(kPeakPower, m.PeakBurstPowerPassed, m.PeakBurstPowerExecuted);
    pass(kTimingError, m.TimingErrorPassed, m.TimingErrorExecuted);
    pass(kTemplate, m.TemplatePassed, m.TemplateExecuted);
  };
  switch (Link->StepNumber) {
    case 2: p.Autoranging = 0; break;
    case 3: p.Connector = 1; break;
    case 5: p.MultiSlotActive = 0; break;
    case 6: p.PacketDataActive = 0; break;
    case 7: m.Gamma = 3; break;
    case 11:
      // The verdict is recorded in step 11 only, whichever kind of call is simulated. Steps 10 and
      // 11 are alternatives in a real run, and recording in both would count the handover twice.
      if (p.HandoverFlag != 0) pass(0, m.HandoverPassed, m.HandoverExecuted);
      break;
    case 18:
      if (!Mpr(p)) break;
      powerValues();
      m.PeakPhaseError = random(-p.PeakPhaseErrorUpperLimit, p.PeakPhaseErrorUpperLimit);
      m.RmsPhaseError = random(-p.RmsPhaseErrorUpperLimit, p.RmsPhaseErrorUpperLimit);
      m.FrequencyError = random(-p.FrequencyErrorUpperLimit, p.FrequencyErrorUpperLimit);
      powerCounts();
      pass(kPeakPhaseError, m.PeakPhaseErrorPassed, m.PeakPhaseErrorExecuted);
      pass(kRmsPhaseError, m.RmsPhaseErrorPassed, m.RmsPhaseErrorExecuted);
      pass(kFrequencyError, m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
      break;
    case 19:
      if (Mpr(p) || p.PowerMeasFlag == 0) break;
      powerValues();
      powerCounts();
      break;
    case 20:
      if (Mpr(p) || p.PowerMeasFlag == 0 || !Any(s, kPowerGraph)) break;
      {
        std::vector<double> trace(kTraces[kPowerTrace].points);
        // The curve has four points per bit and starts at bit -10, so the points 36 to 632 cover
        // bit -1 to bit 148: the burst itself, near 0 dB. The points outside lie between -78 and
        // -74, just above the lower edge of the graph at -80.
        for (size_t i = 0; i < trace.size(); ++i)
          trace[i] = i >= 36 && i <= 632 ? random(-0.2, 0.2) : random(-78.0, -74.0);
        StoreTrace(p, measset, kPowerTrace, trace);
        m.PowerGraphExecuted = 1;
      }
      break;
    case 21:
      if (Mpr(p) || p.ModulationMeasFlag == 0) break;
      m.PeakPhaseError = random(-p.PeakPhaseErrorUpperLimit, p.PeakPhaseErrorUpperLimit);
      m.RmsPhaseError = random(-p.RmsPhaseErrorUpperLimit, p.RmsPhaseErrorUpperLimit);
      // Origin offset and IQ imbalance lie below their (negative) upper limits, where they pass.
      m.OriginOffset = random(p.OriginOffsetUpperLimit - 10.0, p.OriginOffsetUpperLimit);
      m.IqImbalance = random(p.IqImbalanceUpperLimit - 10.0, p.IqImbalanceUpperLimit);
      m.FrequencyError = random(-p.FrequencyErrorUpperLimit, p.FrequencyErrorUpperLimit);
      pass(kPeakPhaseError, m.PeakPhaseErrorPassed, m.PeakPhaseErrorExecuted);
      pass(kRmsPhaseError, m.RmsPhaseErrorPassed, m.RmsPhaseErrorExecuted);
      pass(kFrequencyError, m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
      pass(kOriginOffset, m.OriginOffsetPassed, m.OriginOffsetExecuted);
      pass(kIqImbalance, m.IqImbalancePassed, m.IqImbalanceExecuted);
      break;
    case 22:
      if (Mpr(p) || p.ModulationMeasFlag == 0 || !Any(s, kPhaseErrorGraph)) break;
      {
        // A third of the limit keeps the curve well between the two limit lines that
        // DisplayGraphic draws. With the default of 20 the points stay within about 6.7 degrees.
        const double l = p.PeakPhaseErrorUpperLimit / 3.0;
        std::vector<double> trace(kTraces[kPhaseErrorTrace].points);
        for (double& v : trace) v = random(-l, l);
        StoreTrace(p, measset, kPhaseErrorTrace, trace);
        m.PhaseErrorGraphExecuted = 1;
      }
      break;
    case 23:
      // Steps 23, 24, 26 and 27 of the demo do not look at Sma. They also fill in what the
      // combined steps 29 and 30 would measure, for which this switch has no cases of its own.
      if (!Any(s, kSpectrumModulation)) break;
      m.SpectrumRefPower = 20.0;
      kav::CopyToField(m.Modulation, "MATC");
      pass(0, m.ModulationPassed, m.ModulationExecuted);
      break;
    case 24:
      if (!Any(s, kSpectrumModulation) || !Any(s, kModulationGraph)) break;
      {
        std::vector<double> trace(kSpectrumPoints, kNoLevel);
        // A negative entry stands for an answer part that has no bar in the trace, so it must not
        // be used as an index. Positions that no entry names keep kNoLevel and show as not
        // measured.
        for (int e : kModulationPoints)
          if (e >= 0) trace[static_cast<size_t>(e)] = random(-90.0, 0.0);
        // The modulation spectrum is given relative to its carrier, so the carrier itself is 0 and
        // overwrites whatever the loop put there. The switching spectrum is absolute, and its
        // carrier gets a level between 0 and 10 instead.
        trace[kCarrier] = 0.0;
        StoreTrace(p, measset, kModulationTrace, trace);
        m.ModulationGraphExecuted = 1;
      }
      break;
    case 25:
      if (Any(s, kSpectrumModulation) && Any(s, kModulationGraph) && !Sma(p))
        for (size_t i = 0; i < 8; ++i) m.VarPoints[i] = random(-90.0, 0.0);
      break;
    case 26:
      if (!Any(s, kSpectrumSwitching)) break;
      kav::CopyToField(m.Switching, "MATC");
      pass(0, m.SwitchingPassed, m.SwitchingExecuted);
      break;
    case 27:
      if (!Any(s, kSpectrumSwitching) || !Any(s, kSwitchingGraph)) break;
      {
        std::vector<double> trace(kSpectrumPoints, kNoLevel);
        for (int e : kSwitchingPoints) trace[static_cast<size_t>(e)] = random(-90.0, 0.0);
        trace[kCarrier] = random(0.0, 10.0);
        StoreTrace(p, measset, kSwitchingTrace, trace);
        m.SwitchingGraphExecuted = 1;
      }
      break;
    case 28:
      if (Any(s, kSpectrumSwitching) && Any(s, kSwitchingGraph) && !Sma(p))
        for (size_t i = 8; i < 16; ++i) m.VarPoints[i] = random(-90.0, 0.0);
      break;
    case 32:
      if (p.RxTestMode == kNoRxTest) break;
      kav::CopyToField(m.ConfidenceText, "EPAS");
      m.ConfidenceEarly = 1;
      pass(0, m.ConfidencePassed, m.ConfidenceExecuted);
      if (!RxTest(p)) break;
      m.BerClassII = random(0.0, p.BerClassIIUpperLimit);
      pass(0, m.BerClassIIPassed, m.BerClassIIExecuted);
      // The modes are peeled off one after the other: BBB stops after class II, BER after class
      // Ib, and only RFER goes on to the erased frames. This matches what ReceiverResults stores
      // for each mode.
      if (p.RxTestMode == kRxBbb) break;
      m.BerClassIb = random(0.0, p.BerClassIbUpperLimit);
      pass(0, m.BerClassIbPassed, m.BerClassIbExecuted);
      if (p.RxTestMode != kRxRfer) break;
      m.BerErasedFrames = random(0.0, p.BerErasedFramesUpperLimit);
      pass(0, m.BerErasedFramesPassed, m.BerErasedFramesExecuted);
      break;
    case 34:
      if (!Any(s, kRxQual)) break;
      // The unsigned long arguments choose the whole-number form of Randomize. With doubles a
      // fraction would be drawn and then cut off, which would hardly ever give the upper limit
      // itself.
      m.RxQual = static_cast<uint32_t>(Link->Randomize(0ul, static_cast<unsigned long>(p.RxQualUpperLimit)));
      pass(0, m.RxQualPassed, m.RxQualExecuted);
      break;
    case 35:
      if (!Any(s, kRxLev)) break;
      m.RxLev = static_cast<uint32_t>(Link->Randomize(static_cast<unsigned long>(p.RxLevLowerLimit),
                                                      static_cast<unsigned long>(p.RxLevUpperLimit)));
      pass(0, m.RxLevPassed, m.RxLevExecuted);
      break;
    default: break;
  }
  return true;
}

// ---------------------------------------------------------------- report lines

bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  const auto& m = *static_cast<const M*>(measset);
  const uint32_t s = p.SelectedTests;
  switch (part) {
    case 0: {
      // A band outside the five is shown as none rather than as a number.
      const int band = kav::gsmcall::GsmBandNumber(p.Network);
      std::string heading = Text(Msa(p) ? IDS_HEADING_MULTISLOT : IDS_HEADING);
      // The band is the first %i of the heading. Once it is replaced by dashes, the format takes
      // one argument less, which is why each call below exists in two forms. Passing the band
      // anyway would shift every later value by one place.
      if (band == 0) heading.replace(heading.find("%i"), 2, "---");
      std::string line;
      if (Msa(p)) {
        line = band == 0 ? kav::Format(heading.c_str(), static_cast<int>(p.TchChannel), p.AttenuationIn,
                                       p.AttenuationOut, static_cast<int>(p.MeasSlot))
                         : kav::Format(heading.c_str(), band, static_cast<int>(p.TchChannel), p.AttenuationIn,
                                       p.AttenuationOut, static_cast<int>(p.MeasSlot));
      } else {
        line = band == 0 ? kav::Format(heading.c_str(), static_cast<int>(p.TchChannel), static_cast<int>(p.Pcl),
                                       static_cast<int>(p.TimeSlot), p.TchLevel, p.AttenuationIn, p.AttenuationOut,
                                       static_cast<int>(p.MeasSlot))
                         : kav::Format(heading.c_str(), band, static_cast<int>(p.TchChannel), static_cast<int>(p.Pcl),
                                       static_cast<int>(p.TimeSlot), p.TchLevel, p.AttenuationIn, p.AttenuationOut,
                                       static_cast<int>(p.MeasSlot));
      }
      Link->ShowTestSetHeader(line.c_str(), true);
      const std::string decoding = Text(p.DecodeGuardTailBits != 0 ? IDS_GUARD_TAIL : IDS_STANDARD);
      Link->ShowTestSetHeader(kav::Format(Text(IDS_DECODING).c_str(), decoding.c_str(), p.BerSyncTime).c_str(), true);
      return false;
    }
    case 1:
      if (p.HandoverFlag != 0) {
        Link->ShowTestName(ModuleHandle, IDS_HANDOVER, nullptr, nullptr);
        kav::ShowVerdict(*Link, m.HandoverPassed != 0, m.HandoverExecuted);
        Link->ShowSingleLine();
      }
      return false;
    case 2:
    case 3:
    case 4: {
      const std::string bursts = kav::Format(Text(IDS_BURSTS).c_str(), static_cast<int>(p.ModPowerBursts));
      // Power and modulation results are averaged over the configured bursts and name that number
      // as their condition. The report values of part 4 come from the phone and have no such
      // number.
      const char* condition = part == 4 ? nullptr : bursts.c_str();
      bool written = false;
      // Prints the name only for a selected result and tells the caller whether a value has to
      // follow. It also notes that something was written, so that a part without any selected
      // result leaves no stray rule behind.
      const auto name = [&](uint32_t bit, int id) {
        if (!Any(s, bit)) return false;
        Link->ShowTestName(ModuleHandle, id, condition, nullptr);
        written = true;
        return true;
      };
      if (part == 2) {
        if (name(kAvgPower, IDS_AVG_POWER))
          kav::ShowNumberInRange(*Link, p.AvgBurstPowerLowerLimit, p.AvgBurstPowerUpperLimit, m.AvgBurstPower, "dBm",
                                 m.AvgBurstPowerPassed, m.AvgBurstPowerExecuted);
        if (name(kPeakPower, IDS_PEAK_POWER))
          kav::ShowNumberInRange(*Link, p.AvgBurstPowerLowerLimit, p.AvgBurstPowerUpperLimit, m.PeakBurstPower, "dBm",
                                 m.PeakBurstPowerPassed, m.PeakBurstPowerExecuted);
        if (name(kTemplate, IDS_TEMPLATE))
          Link->ShowResult(false, false, true, "", m.TemplatePassed, m.TemplateExecuted);
        if (name(kTimingError, IDS_TIMING_ERROR))
          kav::ShowNumberInRange(*Link, -p.TimingErrorUpperLimit, p.TimingErrorUpperLimit, m.TimingError, "Bit",
                                 m.TimingErrorPassed, m.TimingErrorExecuted);
      } else if (part == 3) {
        // The degree sign as a single byte of the Windows Latin code page, not as UTF-8.
        static constexpr const char* kDegrees = "\xB0";
        if (name(kPeakPhaseError, IDS_PEAK_PHASE))
          kav::ShowNumberInRange(*Link, -p.PeakPhaseErrorUpperLimit, p.PeakPhaseErrorUpperLimit, m.PeakPhaseError,
                                 kDegrees, m.PeakPhaseErrorPassed, m.PeakPhaseErrorExecuted);
        if (name(kRmsPhaseError, IDS_RMS_PHASE))
          kav::ShowNumberAtMost(*Link, p.RmsPhaseErrorUpperLimit, m.RmsPhaseError, kDegrees, m.RmsPhaseErrorPassed,
                                m.RmsPhaseErrorExecuted);
        if (name(kOriginOffset, IDS_ORIGIN_OFFSET))
          kav::ShowNumberAtMost(*Link, p.OriginOffsetUpperLimit, m.OriginOffset, "dB", m.OriginOffsetPassed,
                                m.OriginOffsetExecuted);
        if (name(kIqImbalance, IDS_IQ_IMBALANCE))
          kav::ShowNumberAtMost(*Link, p.IqImbalanceUpperLimit, m.IqImbalance, "dB", m.IqImbalancePassed,
                                m.IqImbalanceExecuted);
        if (name(kFrequencyError, IDS_FREQ_ERROR))
          kav::ShowNumberInRange(*Link, -p.FrequencyErrorUpperLimit, p.FrequencyErrorUpperLimit, m.FrequencyError, "Hz",
                                 m.FrequencyErrorPassed, m.FrequencyErrorExecuted);
      } else {
        if (name(kRxQual, IDS_RX_QUAL))
          kav::ShowWholeAtMost(*Link, static_cast<int32_t>(p.RxQualUpperLimit), static_cast<int32_t>(m.RxQual), "",
                               m.RxQualPassed, m.RxQualExecuted);
        if (name(kRxLev, IDS_RX_LEV))
          kav::ShowWholeInRange(*Link, static_cast<int32_t>(p.RxLevLowerLimit), static_cast<int32_t>(p.RxLevUpperLimit),
                                static_cast<int32_t>(m.RxLev), "", m.RxLevPassed, m.RxLevExecuted);
      }
      if (written) Link->ShowSingleLine();
      return false;
    }
    case 5:
    case 6: {
      const bool modulation = part == 6;
      const bool summary = Any(s, modulation ? kSpectrumModulation : kSpectrumSwitching);
      if (summary) {
        Link->ShowTestName(ModuleHandle, modulation ? IDS_MODULATION : IDS_SWITCHING, nullptr, nullptr);
        if (modulation) kav::ShowVerdict(*Link, m.ModulationPassed != 0, m.ModulationExecuted);
        else kav::ShowVerdict(*Link, m.SwitchingPassed != 0, m.SwitchingExecuted);
      }
      // Both conditions are needed. The flag says that a curve was measured, and the selection
      // says that the block has room for it; without the room TraceIn returns an empty vector,
      // which ShowOffsetLines would index past its end.
      const bool traced = (modulation ? m.ModulationGraphExecuted : m.SwitchingGraphExecuted) != 0 &&
                          Any(s, modulation ? kModulationGraph : kSwitchingGraph);
      if (traced) ShowOffsetLines(p, m, measset, modulation);
      // The rule closes the verdict and the fixed offsets, so the variable points printed after it
      // stand as a block of their own with their own closing rule.
      if (summary) Link->ShowSingleLine();
      if (traced) ShowVariablePoints(p, m, modulation);
      return false;
    }
    case 7: {
      if (!RxTest(p)) return true;
      const std::string frames = Text(IDS_FRAMES);
      // Declared outside the lambda on purpose: the text of the last rate line is still in it when
      // the confidence line is printed. An early decision replaces it with the class II limit,
      // because the frame count was then not the condition that ended the test.
      std::string condition;
      const auto line = [&](int nameId, const char* word, double limit, double value, uint8_t passed, uint8_t executed) {
        condition = kav::Format(frames.c_str(), word, static_cast<int>(p.BerFrames));
        Link->ShowTestName(ModuleHandle, nameId, condition.c_str(), nullptr);
        kav::ShowNumberAtMost(*Link, limit, value, "%", passed, executed);
      };
      if (p.RxTestMode == kRxBbb) {
        line(IDS_BBB, "", p.BerClassIIUpperLimit, m.BerClassII, m.BerClassIIPassed, m.BerClassIIExecuted);
      } else {
        const int nameId = p.RxTestMode == kRxBer ? IDS_BER : IDS_RBER;
        line(nameId, "Class Ib", p.BerClassIbUpperLimit, m.BerClassIb, m.BerClassIbPassed, m.BerClassIbExecuted);
        line(nameId, "Class II", p.BerClassIIUpperLimit, m.BerClassII, m.BerClassIIPassed, m.BerClassIIExecuted);
        if (p.RxTestMode == kRxRfer)
          line(nameId, "FER", p.BerErasedFramesUpperLimit, m.BerErasedFrames, m.BerErasedFramesPassed,
               m.BerErasedFramesExecuted);
      }
      if (p.Confidence != 0) {
        if (m.ConfidenceEarly != 0) condition = kav::Format(Text(IDS_EARLY).c_str(), p.BerClassIIUpperLimit);
        Link->ShowTestName(ModuleHandle, IDS_CONFIDENCE, condition.c_str(), nullptr);
        Link->ShowResult(false, false, true, "", m.ConfidencePassed, m.ConfidenceExecuted);
      }
      Link->ShowSingleLine();
      return true;
    }
    default: return false;
  }
}

// The offset lines of a measured spectrum trace (parts 5 and 6).
void myTestItem::ShowOffsetLines(const P& p, const M& m, void* measset, bool modulation) {
  const std::vector<double> trace = TraceIn(p, measset, modulation ? kModulationTrace : kSwitchingTrace);
  const uint32_t offsets = modulation ? p.SpectrumModOffsets : p.SpectrumSwitchOffsets;
  const uint8_t state = modulation ? m.ModulationExecuted : m.SwitchingExecuted;
  const int nameId = modulation ? IDS_SPECTRUM_MODULATION : IDS_SPECTRUM_SWITCHING;
  const char* unit = modulation ? "dBc" : "dBm";
  // An offset is printed only if its bit is set. Its line entry also names the position in the
  // trace, so the bits, the labels and the bar positions all come from the same table. The state
  // of the whole spectrum and the level together decide how the value is shown.
  const auto show = [&](const OffsetLine& l) {
    if (!Any(offsets, l.bit)) return;
    Link->ShowTestName(ModuleHandle, nameId, Text(l.labelId).c_str(), nullptr);
    const double level = trace[static_cast<size_t>(l.point)];
    kav::ShowNumber(*Link, level, unit, 1, kav::gsmmeas::SpectrumPointState(level, state));
  };
  if (modulation) {
    // The lines go up in frequency: the offsets below the carrier, the reference power at the
    // carrier, then the offsets above. The reference is taken from its own field, because the
    // trace holds just 0 at the carrier.
    for (const OffsetLine& l : kav::gsmmeas::kModulationBelow) show(l);
    Link->ShowTestName(ModuleHandle, IDS_REFERENCE_POWER, Text(IDS_AT_CARRIER).c_str(), nullptr);
    kav::ShowNumber(*Link, m.SpectrumRefPower, "dBm", 1, kav::gsmmeas::SpectrumPointState(m.SpectrumRefPower, state));
    for (const OffsetLine& l : kav::gsmmeas::kModulationAbove) show(l);
  } else {
    for (const OffsetLine& l : kav::gsmmeas::kSwitchingLines) show(l);
  }
}

// The variable points of a spectrum: −point 4 … −point 1, +point 1 … +point 4; a rule closes them when point 1 is on.
void myTestItem::ShowVariablePoints(const P& p, const M& m, bool modulation) {
  const size_t first = modulation ? 0 : 8;
  const int nameId = modulation ? IDS_SPECTRUM_MODULATION : IDS_SPECTRUM_SWITCHING;
  const uint8_t state = modulation ? m.ModulationExecuted : m.SwitchingExecuted;
  const std::string format = Text(IDS_AT_VARIABLE);
  for (int slot = 0; slot < 8; ++slot) {
    // The eight stored levels run from the lowest frequency to the highest. Slot 0 belongs to
    // point 4 below the carrier, slot 3 to point 1 below, slot 4 to point 1 above and slot 7 to
    // point 4 above. With the default frequencies that is -1.6, -0.8, +0.8 and +1.6.
    const int k = slot < 4 ? 3 - slot : slot - 4;
    if (p.VarOffsetActive[k] == 0) continue;
    const double offset = slot < 4 ? -p.VarOffsetFrequency[k] : p.VarOffsetFrequency[k];
    Link->ShowTestName(ModuleHandle, nameId, kav::Format(format.c_str(), offset).c_str(), nullptr);
    // The index follows the slot and not the number of lines printed so far, so skipping an
    // inactive point does not shift the levels of the others.
    const double level = m.VarPoints[first + static_cast<size_t>(slot)];
    kav::ShowNumber(*Link, level, "dBm", 1, kav::gsmmeas::SpectrumPointState(level, state));
  }
  if (p.VarOffsetActive[0] != 0) Link->ShowSingleLine();
}

// ---------------------------------------------------------------- graphs

bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  const auto& m = *static_cast<const M*>(measset);
  const uint32_t s = p.SelectedTests;
  const bool last = part == 3;
  static constexpr int kGraphOfPart[] = {kPowerTrace, kPhaseErrorTrace, kModulationTrace, kSwitchingTrace};
  // The range is tested before the part is used as an index. An unselected graph is skipped by
  // returning last, so a missing fourth graph still ends the sequence.
  if (part < 0 || part > 3 || !Any(s, kTraces[kGraphOfPart[part]].bit)) return last;
  const std::vector<double> trace = TraceIn(p, measset, kGraphOfPart[part]);
  // A band outside the five has no template and no mask.
  const kav::gsmmeas::GsmBand* band = kav::gsmmeas::BandOf(p.Network);
  const bool highBand = band != nullptr && band->bandClass == kav::gsmmeas::BandClass::High;
  const auto polyline = [this](kav::Rect& plot, graphaxis& x, graphaxis& y, std::initializer_list<Point> points) {
    kav::ReportSurface* dc = Link->Canvas.ReportDC;
    if (dc == nullptr) return;
    // The width follows the resolution so that the line looks equally thick on screen and on
    // paper: 1 pixel at 96 dots per inch, 6 at 600. The former pen is put back at the end, as
    // later drawing on the same surface relies on it.
    const kav::Pen old = dc->SelectPen(kav::Pen{kav::PenStyle::Solid, Link->Canvas.PixelsPerInch / 90, kav::Rgb(128, 0, 0)});
    bool first = true;
    for (const Point& pt : points) {
      int px = 0, py = 0;
      Link->GetCoordinate(plot, pt.x, pt.y, px, py, &x, &y);
      if (first) dc->MoveTo(px, py);
      else dc->LineTo(px, py);
      first = false;
    }
    dc->SelectPen(old);
  };
  const int pcl = static_cast<int>(p.Pcl), channel = static_cast<int>(p.TchChannel);
  kav::Rect plot;
  if (part <= 1) {
    const bool power = part == 0;
    // The power curve covers 167 bits, from before the burst until after it, and the phase curve
    // just the 147 bits of the burst. The limit lines further down use the same bit positions, so
    // an axis cannot be changed without them.
    graphaxis x = power ? graphaxis{-10.0, 157.0, 10.0, "%2.0f"} : graphaxis{0.0, 147.0, 10.0, "%2.0f"};
    graphaxis y = power ? graphaxis{-80.0, 10.0, 10.0, "%3.1f dB"} : graphaxis{-20.0, 20.0, 5.0, "%3.1f"};
    // The traces are relative to the measured burst: its average power is their reference (none where the tester
    // gave no number for it).
    const std::string subtitle = kav::ReportText(Text(IDS_GRAPH_SUBTITLE).c_str(), pcl, channel, m.AvgBurstPower);
    if (!Link->ShowGraphicGrid(plot, 21, &x, &y, Text(power ? IDS_POWER_GRAPH : IDS_PHASE_GRAPH).c_str(),
                               subtitle.c_str()))
      return last;
    Link->ShowGraphicCurve(plot, trace.data(), static_cast<int>(trace.size()), &y);
    if (power && band != nullptr) {
      // Gamma is stored unsigned and has to become signed before the subtraction: a Gamma of 5
      // then gives -3 instead of a huge positive number. In a packet connection this takes the
      // place of the PCL, which applies to circuit-switched calls.
      const int n = Pda(p) ? 2 - static_cast<int>(static_cast<int32_t>(m.Gamma)) : static_cast<int>(p.Pcl);
      const TemplateLevels t =
          TemplateOf(highBand, m.AvgBurstPowerExecuted == kav::kExecuted, m.AvgBurstPower, n);
      // The upper edge of the power template, in bits and in dB relative to the burst. Two points
      // with the same bit position draw a vertical step. The outer levels depend on band and
      // power, and those over the burst itself are fixed at 4 and 1 dB.
      polyline(plot, x, y,
               {{-10, t.a}, {-7.083, t.a}, {-7.083, t.c}, {-4.375, t.c}, {-4.375, t.d}, {-2.208, t.d}, {-2.208, 4},
                {0.5, 4}, {0.5, 1}, {150.208, 1}, {150.208, t.d}, {152.375, t.d}, {152.375, t.c}, {155.083, t.c},
                {155.083, t.b}, {157, t.b}});
      // The lower edge exists only during the useful part of the burst, from bit 0.5 to 147.5 at
      // -1 dB. The two sides run down to -80, the bottom of the graph.
      polyline(plot, x, y, {{0.5, -80}, {0.5, -1}, {147.5, -1}, {147.5, -80}});
    } else if (!power) {
      const double l = p.PeakPhaseErrorUpperLimit;
      polyline(plot, x, y, {{0, l}, {147, l}});
      polyline(plot, x, y, {{0, -l}, {147, -l}});
    }
    return last;
  }
  const bool modulation = part == 2;
  graphaxis x{-36.0, 36.0, 4.0, ""};
  // The modulation spectrum is relative to its carrier at 0, so 10 leaves enough room above it.
  // The switching spectrum is in absolute dBm and needs a scale up to 40.
  graphaxis y{-90.0, modulation ? 10.0 : 40.0, 10.0, "%3.1f"};
  const kav::StringList labels = BarLabels();
  const std::string subtitle = kav::gsmmeas::SpectrumSubtitle(Text(IDS_GRAPH_SUBTITLE), pcl, channel, m.SpectrumRefPower);
  // The bars are drawn first and the mask over them. For an unknown band the graph stays without
  // limit lines, since both masks need a known band or power class.
  if (!Link->ShowBarGraphic(plot, 21, &y, trace.data(), static_cast<int>(trace.size()), &labels,
                            Text(modulation ? IDS_MODULATION_GRAPH : IDS_SWITCHING_GRAPH).c_str(), subtitle.c_str()) ||
      band == nullptr)
    return last;
  if (modulation) {
    const ModulationMask mask = ModulationMaskOf(m.SpectrumRefPower);
    const double a = mask.a, b = mask.b, c = mask.c, d = mask.d, e = mask.e;
    // One unit of the horizontal axis is 50 kHz, so 2, 4, 5, 8 and 12 stand for offsets of 100,
    // 200, 250, 400 and 600 kHz. The mask is drawn as two mirrored halves that leave the carrier
    // between them open; beyond 600 kHz it stays level.
    polyline(plot, x, y, {{-36, e}, {-12, e}, {-8, d}, {-5, c}, {-4, b}, {-2, a}});
    polyline(plot, x, y, {{2, a}, {4, b}, {5, c}, {8, d}, {12, e}, {36, e}});
  } else {
    // The switching limits follow from the band and the PCL and not from the measured power. Each
    // is drawn at its offset on the 50 kHz scale, so the 400 kHz limit lies at 8 and the 1800 kHz
    // limit at 36.
    const SwitchingLimits l = SwitchingLimitsOf(p.Network, p.Pcl);
    polyline(plot, x, y, {{-36, l.at1800}, {-24, l.at1200}, {-12, l.at600}, {-8, l.at400}});
    polyline(plot, x, y, {{8, l.at400}, {12, l.at600}, {24, l.at1200}, {36, l.at1800}});
  }
  return last;
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, gsmsuite::GsmSuiteParams, gsmsuite::GsmSuiteDefaultMeas)
