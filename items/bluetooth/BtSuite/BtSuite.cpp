// "Bluetooth Test Set": ten transmitter properties of the device in test mode from one multi-packet measurement,
// optionally over a channel scan and with the power and modulation traces.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "BtCommon.h"
#include "BtSuiteBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using namespace btsuite;
using kav::Format;

// Channels run from 0 to 78, and this is the highest index into the per-channel arrays. Channel
// numbers are unsigned, so comparing with this bound alone is enough to keep an index inside them.
constexpr uint32_t kLastChannel = kChannels - 1;
// Ten tests with four values each make 40, and the three counts of bursts out of tolerance follow
// at positions 40 to 42. TakeMultiPacket refuses an answer with fewer values.
constexpr size_t kMultiPacketValues = 43;

// Per test t: its limits and its "Enabled" byte.
struct TestInfo {
  // These are byte offsets into SuiteParams, which let one loop over the tests reach limits that
  // lie scattered over the block. Lower and Upper read a double at the offset and Enabled reads
  // one byte, so an entry must point to a field of that type.
  size_t lower, upper, enabled;
};
// The rows follow the test index t, which also selects the bit in SelectedTests, the record in the
// measurement block and the group of four values in the tester's answer. A row moved here alone
// would judge a test against the limits of another.
constexpr TestInfo kTestInfo[kTests] = {
    {offsetof(SuiteParams, NominalPowerLower), offsetof(SuiteParams, NominalPowerUpper), offsetof(SuiteParams, NominalPowerEnabled)},
    {offsetof(SuiteParams, LeakagePowerLower), offsetof(SuiteParams, LeakagePowerUpper), offsetof(SuiteParams, LeakagePowerEnabled)},
    {offsetof(SuiteParams, PeakPowerLower), offsetof(SuiteParams, PeakPowerUpper), offsetof(SuiteParams, PeakPowerEnabled)},
    {offsetof(SuiteParams, TimingErrorLower), offsetof(SuiteParams, TimingErrorUpper), offsetof(SuiteParams, PacketAlignmentEnabled)},
    {offsetof(SuiteParams, FrequencyAccuracyLower), offsetof(SuiteParams, FrequencyAccuracyUpper), offsetof(SuiteParams, FrequencyAccuracyEnabled)},
    {offsetof(SuiteParams, FrequencyDriftLower), offsetof(SuiteParams, FrequencyDriftUpper), offsetof(SuiteParams, FrequencyDriftEnabled)},
    {offsetof(SuiteParams, MaximumDriftRateLower), offsetof(SuiteParams, MaximumDriftRateUpper), offsetof(SuiteParams, MaximumDriftRateEnabled)},
    {offsetof(SuiteParams, AverageDeviationLower), offsetof(SuiteParams, AverageDeviationUpper), offsetof(SuiteParams, AverageDeviationEnabled)},
    {offsetof(SuiteParams, MinimumDeviationLower), offsetof(SuiteParams, MinimumDeviationUpper), offsetof(SuiteParams, MinimumDeviationEnabled)},
    {offsetof(SuiteParams, MaximumDeviationLower), offsetof(SuiteParams, MaximumDeviationUpper), offsetof(SuiteParams, MaximumDeviationEnabled)},
};
// Scan test i measures test kScanTest[i].
constexpr int kScanTest[kScanTests] = {kNominalPower, kPeakPower, kFrequencyAccuracy, kFrequencyDrift,
                                       kMaximumDriftRate, kAverageDeviation, kMinimumDeviation, kMaximumDeviation};

double Lower(const SuiteParams& p, int t) {
  return *reinterpret_cast<const double*>(reinterpret_cast<const uint8_t*>(&p) + kTestInfo[t].lower);
}
double Upper(const SuiteParams& p, int t) {
  return *reinterpret_cast<const double*>(reinterpret_cast<const uint8_t*>(&p) + kTestInfo[t].upper);
}
// This byte decides whether a scan test has room for curves in the measurement block. It is
// separate from the bit that Selected reads, which decides whether a test is judged and reported,
// and the configuration dialog edits only that bit.
bool Enabled(const SuiteParams& p, int t) { return reinterpret_cast<const uint8_t*>(&p)[kTestInfo[t].enabled] != 0; }
bool Selected(const SuiteParams& p, int t) { return (p.SelectedTests >> t) & 1u; }

// The channels the block names lie within 0 to 78 and the scan runs upwards: the measurement block holds no other.
bool ChannelsFit(const SuiteParams& p) {
  // Every channel is checked, even one that the chosen mode does not use, and start above stop is
  // refused also without a scan. Start needs no upper check of its own because it cannot exceed
  // stop, which is bounded.
  return p.StartChannel <= p.StopChannel && p.StopChannel <= kLastChannel && p.DisplayChannel <= kLastChannel &&
         p.TxFrequency <= kLastChannel && p.RxFrequency <= kLastChannel;
}
// Values per scan curve: none without a scan or with channels the block cannot hold.
uint32_t ScanLength(const SuiteParams& p) {
  // The order matters: the subtraction is unsigned, so start above stop would wrap to a huge
  // length if ChannelsFit had not turned it away. Channels 10 to 12 give 12 - 10 + 1 = 3 values,
  // and a scan of one channel gives 1.
  if (p.ChannelScanEnabled == 0 || !ChannelsFit(p)) return 0;
  return p.StopChannel - p.StartChannel + 1;
}
// Where scan curve (i, s) lies in the measurement block, or kNotPlaced.
size_t CurveAt(const SuiteParams& p, int i, int s) {
  const uint32_t n = ScanLength(p);
  if (n == 0 || !Enabled(p, kScanTest[i])) return kav::kNotPlaced;
  // The area behind the fixed block holds the traces first, if there are any, then three curves
  // for each enabled scan test. With three channels and both first tests enabled, curve (1, 2)
  // lies 3 * 3 * 8 = 72 bytes for test 0 plus 2 * 3 * 8 = 48 bytes for its own earlier curves
  // behind the start, at 120.
  size_t at = sizeof(SuiteMeas) + (p.IncludingGraphics != 0 ? kTraceArea : 0);
  for (int k = 0; k < i; ++k) {
    // A disabled test takes no room, so the curves behind it move up. MeasSizeOf must skip the
    // same tests, or the last curves would lie outside the block.
    if (Enabled(p, kScanTest[k])) at += kStatistics * n * sizeof(double);
  }
  return at + static_cast<size_t>(s) * n * sizeof(double);
}
size_t TraceAt(const SuiteParams& p, int trace) {
  if (p.IncludingGraphics == 0) return kav::kNotPlaced;
  // Both traces have the full room of kTracePoints, however few points a span yields, so the
  // second trace does not move when the span changes.
  return sizeof(SuiteMeas) + static_cast<size_t>(trace) * kTracePoints * sizeof(double);
}
size_t MeasSizeOf(const SuiteParams& p) {
  // This sum has to mirror CurveAt and TraceAt, since it gives the size of the block that they
  // index. Without a scan ScanLength is 0 and the loop adds nothing.
  size_t size = sizeof(SuiteMeas) + (p.IncludingGraphics != 0 ? kTraceArea : 0);
  for (int i = 0; i < kScanTests; ++i) {
    if (Enabled(p, kScanTest[i])) size += kStatistics * ScanLength(p) * sizeof(double);
  }
  return size;
}

#define BTS_FLAG(member, key, def) KAV_FLAG(SuiteParams, member, key, def)
#define BTS_FIELD(member, key, def) KAV_FIELD(SuiteParams, member, key, def)
#define BTS_ULONG(member, key, def) KAV_LONG(SuiteParams, member, key, def)

// The keys are also the names by which the dialog binds its controls, so a spelling has to agree
// here, in kTestControls and in the Bind calls. The defaults select all ten tests (1023 sets bits
// 0 to 9) on all channels, without scan or graphics.
const kav::Field kParamFields[] = {
    BTS_FLAG(FrequencyAccuracyEnabled, "Frequency Accuracy Enabled", true),
    BTS_FLAG(FrequencyDriftEnabled, "Frequency Drift Enabled", true),
    BTS_FLAG(LeakagePowerEnabled, "Leakage Power Enabled", true),
    BTS_FLAG(MaximumDriftRateEnabled, "Maximum Drift Rate Enabled", true),
    BTS_FLAG(MaximumDeviationEnabled, "Maximum Frequency Deviation Enabled", true),
    BTS_FLAG(MinimumDeviationEnabled, "Minimum Frequency Deviation Enabled", true),
    BTS_FLAG(AverageDeviationEnabled, "Average Frequency Deviation Enabled", true),
    BTS_FLAG(NominalPowerEnabled, "Nominal Power Enabled", true),
    BTS_FLAG(PacketAlignmentEnabled, "Packet Alignment Enabled", true),
    BTS_FLAG(PeakPowerEnabled, "Peak Power Enabled", true),
    BTS_FIELD(HoppingSchemeIndex, "Hopping Scheme Index", 0),
    BTS_FIELD(PacketTypeIndex, "Packet Type Index", 0),
    BTS_FIELD(TestmodeTypeIndex, "Testmode Type Index", 15),
    KAV_TEXT(SuiteParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    BTS_ULONG(DisplayChannel, "Display Channel", 0),
    BTS_ULONG(SequenceTestLength, "Sequence Test Length", 27),
    BTS_ULONG(RxFrequency, "RX Frequency (Channel)", 78),
    BTS_ULONG(TxFrequency, "TX Frequency (Channel)", 0),
    BTS_FIELD(TxLevel, "TX Level", -30.0),
    BTS_FIELD(MeasureMode, "Measure Mode", 0),
    BTS_ULONG(SelectedTests, "Selected Tests", 1023),
    BTS_FLAG(IncludingGraphics, "Including Graphics", false),
    BTS_FIELD(FrequencyAccuracyLower, "Frequency Accuracy Lower Limit", -75.0),
    BTS_FIELD(FrequencyAccuracyUpper, "Frequency Accuracy Upper Limit", 75.0),
    BTS_FIELD(FrequencyDriftLower, "Frequency Drift Lower Limit", -25.0),
    BTS_FIELD(FrequencyDriftUpper, "Frequency Drift Upper Limit", 25.0),
    BTS_FIELD(LeakagePowerLower, "Leakage Power Lower Limit", -100.0),
    BTS_FIELD(LeakagePowerUpper, "Leakage Power Upper Limit", 100.0),
    BTS_FIELD(MaximumDriftRateLower, "Maximum Dift Rate Lower Limit", -20.0),
    BTS_FIELD(MaximumDriftRateUpper, "Maximum Dift Rate Upper Limit", 20.0),
    BTS_FIELD(AverageDeviationLower, "Average Frequency Deviation Lower Limit", 115.0),
    BTS_FIELD(AverageDeviationUpper, "Average Frequency Deviation Upper Limit", 175.0),
    BTS_FIELD(MaximumDeviationLower, "Maximum Frequency Deviation Lower Limit", -1000.0),
    BTS_FIELD(MaximumDeviationUpper, "Maximum Frequency Deviation Upper Limit", 1000.0),
    BTS_FIELD(MinimumDeviationLower, "Minimum Frequency Deviation Lower Limit", 115.0),
    BTS_FIELD(MinimumDeviationUpper, "Minimum Frequency Deviation Upper Limit", 175.0),
    BTS_ULONG(Averaging, "Averaging", 100),
    BTS_FIELD(NominalPowerLower, "Nominal Power Lower Limit", -6.0),
    BTS_FIELD(NominalPowerUpper, "Nominal Power Upper Limit", 4.0),
    BTS_FIELD(PeakPowerLower, "Peak Power Lower Limit", -100.0),
    BTS_FIELD(PeakPowerUpper, "Peak Power Upper Limit", 23.0),
    BTS_FIELD(TimingErrorLower, "Timing Error Lower Limit", -1000.0),
    BTS_FIELD(TimingErrorUpper, "Timing Error Upper Limit", 1000.0),
    BTS_FLAG(AverageIncluded, "Average Values Included", true),
    BTS_FLAG(MaximumIncluded, "Maximum Values Included", false),
    BTS_FLAG(MinimumIncluded, "Minimum Values Included", false),
    BTS_FIELD(StartPoint, "Start Point", 0),
    BTS_ULONG(ArrayLength, "Array Length", 625),
    BTS_FLAG(ChannelScanEnabled, "Channel Scan Enabled", false),
    BTS_ULONG(StartChannel, "Start Channel", 0),
    BTS_ULONG(StopChannel, "Stop Channel", 78),
    BTS_ULONG(ChannelCount, "Channel Count", 0),  // follows "Start Channel"
    BTS_FIELD(FilterType, "Filter Type", 0),
    BTS_FIELD(FrequencyDeviationAlgorithm, "Frequency Deviation Algorithm", 1),
    BTS_FIELD(DataPatternType, "Data Pattern Type", 2),
    BTS_FIELD(TestModeType, "Test Mode Type", 0),
    BTS_FIELD(SpanModulation, "Span Modulation (Slots)", 4),
    BTS_FIELD(SpanPower, "Span Power (Slots)", 4),
    BTS_FIELD(StartPointModulation, "Start Point Modulation Graphic (Bit)", -100.0),
    BTS_FIELD(StartPointPower, "Start Point Power Graphic (Bit)", -100.0),
    BTS_FLAG(PowerGraphicsFlag, "Power Graphics Flag", false),
    BTS_FLAG(ModulationGraphicsFlag, "Modulation Graphics Flag", false),
    BTS_FLAG(ShowDetailedValues, "Show Detailed Values", false),
};
// The count catches a row that is lost or added by accident, which would change what is stored for
// every parameter block.
static_assert(std::size(kParamFields) == 63);

// ---------------------------------------------------------------- commands

// Trace lengths by span index and packet type (power) or span index (modulation).
constexpr int kPowerPoints[7][3] = {{157, 79, 40},     {313, 157, 79},    {625, 313, 157},  {1249, 625, 313},
                                    {2500, 1251, 626}, {2500, 2500, 1876}, {2500, 2500, 2500}};
// The index is that of kSpanText, so entry 2 is a quarter slot with 625 points. No entry here or
// in the power table may exceed kTracePoints, because TakeTrace writes that many values into the
// room of one trace.
constexpr int kModulationPoints[5] = {157, 313, 625, 1249, 2500};
constexpr const char* kSpanText[7] = {"0.0625", "0.125", "0.25", "0.5", "1", "3", "5"};

// Points the power trace holds for these parameters, or 0 for a packet type or span no table lists.
int PowerPoints(const SuiteParams& p) {
  // Both indices come from a stored block and are checked before they reach the table. Span 2 with
  // packet type 1 gives 313 points. The 0 for an unknown index makes TakeTrace refuse the answer
  // and DisplayGraphic leave the curve out.
  if (p.SpanPower < 0 || p.SpanPower > 6 || p.PacketTypeIndex < 0 || p.PacketTypeIndex > 2) return 0;
  return kPowerPoints[p.SpanPower][p.PacketTypeIndex];
}
int ModulationPoints(const SuiteParams& p) {
  return p.SpanModulation >= 0 && p.SpanModulation <= 4 ? kModulationPoints[p.SpanModulation] : 0;
}

// ---------------------------------------------------------------- scan curves

// Where a scan graph's axis range and each curve's extremes start (per scan test): the first value beyond them
// replaces them.
constexpr double kAxisBound[kScanTests] = {50.0, 50.0, 200.0, 200.0, 100.0, 200.0, 200.0, 200.0};
// The bounds differ from those of the axis only for the drift rate, 200 against 100. The maximum
// starts at minus the bound and the minimum at plus the bound, so a first reading of -3.2 dBm
// against 50 replaces both.
constexpr double kRecordBound[kScanTests] = {50.0, 50.0, 200.0, 200.0, 200.0, 200.0, 200.0, 200.0};

// The lowest and the highest value of the three curves of a scan graph.
struct ValueRange {
  double min, max;
};

// Copies the per-channel values of scan test i into its average, minimum and maximum curve and finds each curve's
// extremes, kept in the block for the report lines and the stored data. Nothing is touched, and no range comes back,
// where the test has no curves or the scan's stop channel was not measured.
std::optional<ValueRange> FillScanCurves(const SuiteParams& p, SuiteMeas& m, int i) {
  const int t = kScanTest[i];
  // This test must come before any use of CurveAt, which gives kNotPlaced in just these cases;
  // adding that to the block's address would write far outside it.
  if (ScanLength(p) == 0 || !Enabled(p, t)) return std::nullopt;
  const uint32_t start = p.StartChannel, stop = p.StopChannel;
  // An invalid reading also leaves a state other than 0, so a stop channel that answered "NAN"
  // still counts as reached, and the curves of the other channels are kept.
  if (m.tests[t].executed[stop][kAverage] == 0) return std::nullopt;
  auto* block = reinterpret_cast<uint8_t*>(&m);
  // The range starts inverted, with the minimum above the maximum, so that the first number sets
  // both ends. The fallback at the end of the function undoes this when no number arrives.
  ValueRange range{kAxisBound[i], -kAxisBound[i]};
  bool anyRead = false;
  bool curveRead[kStatistics] = {};
  for (int s = 0; s < kStatistics; ++s) {
    m.extremes[i][s].maxValue = -kRecordBound[i];
    m.extremes[i][s].minValue = kRecordBound[i];
  }
  // The curves lie in the same block as the records they are copied from, but behind the fixed
  // part, so reading and writing do not overlap. Repeating the pass gives the same result, which
  // lets DisplayGraphic call it again for the axis range.
  for (uint32_t c = start; c <= stop; ++c) {
    for (int s = 0; s < kStatistics; ++s) {
      const double v = m.tests[t].value[c][s];
      // The curve starts at the scan's first channel, not at channel 0: with start 10, channel 12
      // goes to index 2. The value is copied before the test for a number so that a gap is kept at
      // its place in the curve.
      reinterpret_cast<double*>(block + CurveAt(p, i, s))[c - start] = v;
      // A channel the tester gave no number for breaks its curve and takes no part in the extremes: they are
      // those of the channels measured.
      if (kav::IsNoNumber(v)) continue;
      anyRead = curveRead[s] = true;
      range.max = std::max(range.max, v);
      range.min = std::min(range.min, v);
      CurveExtremes& e = m.extremes[i][s];
      // Strict: among equal extremes the lowest channel stays.
      if (v > e.maxValue) e.maxValue = v, e.maxChannel = c;
      if (v < e.minValue) e.minValue = v, e.minChannel = c;
    }
  }
  // A curve without one measured channel has no extremes; the start bounds would show as measured values.
  for (int s = 0; s < kStatistics; ++s) {
    if (curveRead[s]) continue;
    // Only the values are marked. The channel numbers beside them are not written in this case, so
    // they mean something only where the value is a number.
    m.extremes[i][s].maxValue = kav::kNoNumber;
    m.extremes[i][s].minValue = kav::kNoNumber;
  }
  // A graph without one measured value still needs an axis: the span its bounds start from.
  if (!anyRead) range = {-kAxisBound[i], kAxisBound[i]};
  return range;
}

// ---------------------------------------------------------------- the item

class myTestItem : public kav::bt::DescribedItem<SuiteParams, SuiteMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, {}) {}

  int32_t GetMeasDataSize(void* initset) override {
    // Without parameters only the fixed part can be given. With them the size follows graphics,
    // scan range and enabled tests, so a measurement block fits only the parameters it was sized
    // for.
    if (initset == nullptr) return static_cast<int32_t>(sizeof(SuiteMeas));
    return static_cast<int32_t>(MeasSizeOf(*static_cast<const SuiteParams*>(initset)));
  }
  void LoadDefaults(void* initset) override {
    TableItem::LoadDefaults(initset);
    auto* p = static_cast<SuiteParams*>(initset);
    // The table holds a fixed default for "Channel Count", and this line keeps it equal to the
    // start channel even if the default start is changed. SetChannel and TakeMultiPacket use it as
    // the current channel.
    p->ChannelCount = p->StartChannel;
  }

  // One call handles one step: it queues the step's commands, and clearing ItemDone at the end
  // lets the run go on. A case that returns early leaves ItemDone as it is, which is how steps 9
  // and 13 let the item finish. EvaluateResult handles the answers under the same step numbers.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<SuiteParams*>(initset);
    SubModuleLink& l = *Link;
    const bool txTest = p->TestModeType == 1;
    switch (l.StepNumber) {
      case 0:
        if (!kav::bt::InBluetoothGroup(l, ModuleHandle, IDS_WRONG_GROUP)) return true;
        // The check comes before any command and before any write to the measurement block, whose
        // per-channel arrays and curve area have no place for other channels.
        if (!ChannelsFit(*p)) {
          kav::StopItemWithMessage(l, ModuleHandle, IDS_CHANNELS_OUTSIDE);
          return true;
        }
        // The flags are cleared so that a trace of an earlier run is not drawn if this run stops
        // before it has taken its own; EvaluateResult sets each again after a complete trace.
        p->PowerGraphicsFlag = 0;
        p->ModulationGraphicsFlag = 0;
        // The counter is set also without a scan, because the single result is stored in the slot
        // it names. A run with start channel 0 keeps its values in slot 0, whichever channel was
        // measured.
        p->ChannelCount = p->StartChannel;
        break;
      case 1:
        Queue("SIGN:STAT?");
        break;
      case 2:
        Queue(Format("CONF:MSIG:TXL %3.1f", p->TxLevel));
        // The packet type is sent only when PacketWord knows the index; otherwise the level goes
        // out alone. Loopback and TX test have their own packet settings in the tester, hence the
        // two prefixes.
        if (const char* packet = kav::bt::PacketWord(p->PacketTypeIndex))
          Queue(Format("PROC:SSIG:TMOD:%s:PTYP %s", txTest ? "TXT" : "LBT", packet));
        break;
      case 3: {
        static const char* const kHopping[] = {"EUSA", "FRA", "RHOP", "RXTX"};
        // The index comes from a stored block, so one outside the four schemes sends nothing
        // rather than reading past the table.
        if (p->HoppingSchemeIndex >= 0 && p->HoppingSchemeIndex < 4)
          Queue(Format("PROC:SIGN:HSCH %s;*OPC?", kHopping[p->HoppingSchemeIndex]));
        break;
      }
      case 4: {
        static const char* const kPattern[] = {"ALL0", "ALL1", "P11", "P44", "SPRS", "DPRS"};
        const bool loopback = p->TestModeType == 0;
        // A dynamic pseudo-random pattern does not exist in TX test.
        const int patterns = loopback ? 6 : 5;
        if (p->DataPatternType >= 0 && p->DataPatternType < patterns)
          Queue(Format("PROC:SSIG:TMOD:%s:PATT %s", loopback ? "LBT" : "TXT", kPattern[p->DataPatternType]));
        // The pattern is set before the test mode is switched on, and the switch carries the *OPC?
        // query, so its answer arrives when the tester has finished.
        Queue(loopback ? "PROC:SSIG:TMOD:TMTY LBT;*OPC?" : "PROC:SSIG:TMOD:TMTY TXT;*OPC?");
        break;
      }
      case 5:
        // These settings hold for the whole run: one shot per start, the number of bursts, and
        // frequencies given as channel numbers. They are sent once, since a scan goes back only as
        // far as step 6, and there SetChannel replaces the mode ALL where one channel is to be
        // measured.
        Queue("CONF:POW:MPR:CONT:REP SING,NONE,NONE");
        Queue(Format("CONF:POW:MPR:CONT:STAT %i", static_cast<int>(p->Averaging)));
        Queue("PROC:SIGN:FREQ:UNIT CH");
        Queue("CONF:POW:MPR:MMOD ALL");
        break;
      case 6:
        SetChannel(*p);
        return true;  // the evaluation goes on in every case
      case 7:
        Queue("INIT:POW:MPR");
        Queue("FETC:POW:MPR?");
        break;
      case 8:
        Queue("ABOR:POW:MPR");
        break;
      case 9:
        // The item ends here without graphics. The multi-packet measurement has already been
        // aborted in step 8, so nothing is left running.
        if (p->IncludingGraphics == 0) return true;
        if (p->SpanPower >= 0 && p->SpanPower < 7)
          Queue(Format("CONF:POW:TIME:MRAN %f,", p->StartPointPower) + kSpanText[p->SpanPower]);
        Queue("READ:ARR:POW:TIME:CURR?");
        break;
      case 10:
        Queue("ABOR:POW:TIME");
        break;
      case 11:
        if (p->IncludingGraphics != 0) {
          Queue("CONF:MOD:DEV:CONT:REP SING,NONE,NONE");
          if (p->SpanModulation >= 0 && p->SpanModulation < 5)
            Queue(Format("CONF:MOD:DEV:MRAN %f,", p->StartPointModulation) + kSpanText[p->SpanModulation]);
        }
        break;
      case 12:
        if (p->IncludingGraphics != 0) Queue("READ:ARR:MOD:DEV:CURR?");
        break;
      case 13:
        Queue("ABOR:MOD:DEV");
        return true;
      default:
        return true;
    }
    l.ItemDone = false;
    return true;
  }

  // Only steps 7, 9 and 12 bring values to store; the others just keep the run going. OwnStep
  // comes first in every step, and when it returns false nothing is read from the answer.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<SuiteParams*>(initset);
    auto* m = static_cast<SuiteMeas*>(measset);
    SubModuleLink& l = *Link;
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    switch (l.StepNumber) {
      case 3: case 4: case 5: case 6: case 11:
        l.ItemDone = false;
        break;
      case 7:
        TakeMultiPacket(*p, *m);
        break;
      case 9:
        // The flag is set only when TakeTrace has stored the whole trace, and DisplayGraphic draws
        // a trace only with its flag set. Power points are kept as sent, hence the divisor 1.
        if (p->IncludingGraphics != 0 && TakeTrace(*p, *m, 0, PowerPoints(*p), 1.0)) p->PowerGraphicsFlag = 1;
        break;
      case 12:
        // Modulation points are divided by 1000, so 150000 is stored as 150 and fits the graph's
        // axis from -300 to 300.
        if (p->IncludingGraphics != 0 && TakeTrace(*p, *m, 1, ModulationPoints(*p), 1000.0))
          p->ModulationGraphicsFlag = 1;
        break;
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<SuiteParams*>(initset);
    auto* m = static_cast<SuiteMeas*>(measset);
    SubModuleLink& l = *Link;
    switch (l.StepNumber) {
      case 6: {
        const uint32_t c = p->ChannelCount;
        // The counter is read from the parameter block and used as an index, so a value above 78
        // leaves the arrays untouched.
        if (c > kLastChannel) break;
        for (int t = 0; t < kTests; ++t) {
          // The values are drawn between the limits of each test and get a passing verdict without
          // being compared. Every test gets values, but only the selected ones are counted and
          // marked as executed.
          for (int s = 0; s < kStatistics; ++s) m->tests[t].value[c][s] = l.Randomize(Lower(*p, t), Upper(*p, t));
        }
        m->burstsPower = l.Randomize(p->FrequencyAccuracyLower, p->FrequencyAccuracyUpper);
        m->burstsTiming = l.Randomize(p->FrequencyAccuracyLower, p->FrequencyAccuracyUpper);
        m->burstsModulation = l.Randomize(p->FrequencyAccuracyLower, p->FrequencyAccuracyUpper);
        for (int t = 0; t < kTests; ++t) {
          if (!Selected(*p, t)) continue;
          for (int s = 0; s < kStatistics; ++s)
            kav::RecordVerdict(l, true, m->tests[t].passed[c][s], m->tests[t].executed[c][s]);
        }
        // The demo measures only the first channel: a scan of that one channel is complete.
        if (p->ChannelScanEnabled != 0 && c == p->StopChannel) KeepScanCurves(*p, *m);
        l.ItemDone = false;
        break;
      }
      case 8:
        if (p->IncludingGraphics != 0) FillTrace(*p, *m, 0, -10.0);
        break;
      case 11:
        if (p->IncludingGraphics != 0) FillTrace(*p, *m, 1, 10.0);
        break;
      default:
        break;
    }
    return true;
  }

  void SaveMeasdata(void* link, void* initset, void* measset) override;
  void LoadMeasdata(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;
  void ConfigureTest(void* initset) override;

private:
  void SetChannel(const SuiteParams& p) {
    const bool scan = p.ChannelScanEnabled != 0;
    const uint32_t channel = p.ChannelCount;
    // Only the single-channel scheme fixes the frequencies itself. In a scan the transmit channel
    // is the one that moves: at channel 12 with receive channel 78 the tester gets "12,78" for
    // loopback and "12" for TX test, while the stored TX channel is not used.
    if (p.HoppingSchemeIndex == 3) {
      const uint32_t tx = scan ? channel : p.TxFrequency;
      Queue(Format("PROC:SSIG:LBT:FREQ %i,%i", static_cast<int>(tx), static_cast<int>(p.RxFrequency)));
      Queue(Format("PROC:SSIG:TXT:FREQ %i;*OPC?", static_cast<int>(tx)));
    }
    uint32_t measured = 0;
    // Three cases follow. Without a scan a measure mode other than 0 measures the display channel;
    // a scan on a hopping scheme measures the channel of the moment; everything else keeps the
    // mode ALL of step 5. A scan with the single-channel scheme belongs to the last case, because
    // its transmit channel has already been moved above.
    if (p.MeasureMode != 0 && !scan) measured = p.DisplayChannel;
    else if (scan && p.HoppingSchemeIndex != 3) measured = channel;
    else {
      // This path may have queued no command at all, so it clears ItemDone itself; otherwise the
      // item would not go on to the measurement in step 7.
      Link->ItemDone = false;
      return;
    }
    Queue("CONF:POW:MPR:MMOD SING");
    Queue("CONF:POW:MPR:MFR:UNIT CH");
    Queue(Format("CONF:POW:MPR:MFR %i;*OPC?", static_cast<int>(measured)));
  }

  // The 43 values of the multi-packet result go into the slot of "Channel Count"; a short answer stores nothing.
  void TakeMultiPacket(SuiteParams& p, SuiteMeas& m) {
    SubModuleLink& l = *Link;
    const uint32_t c = p.ChannelCount;
    // The split stands first in the condition because it also fills AnswerParts, which everything
    // below reads. More than 43 values are accepted and the surplus is ignored.
    if (kav::SplitNewestAnswer(l) < kMultiPacketValues || c > kLastChannel) {
      kav::StopItemWithMessage(l, ModuleHandle, IDS_TOO_FEW_VALUES);
      return;
    }
    const kav::StringList& parts = l.AnswerParts;
    // A value the tester did not give is kept, and shown, as no number.
    for (int t = 0; t < kTests; ++t) {
      // The answer holds four values per test, of which the first is not stored. Average, minimum
      // and maximum follow it: for test 3 the maximum is part 4 * 3 + 1 + 2 = 15. All tests are
      // stored, selected or not.
      for (int s = 0; s < kStatistics; ++s) m.tests[t].value[c][s] = kav::KeptPart(parts, 4 * t + 1 + s);
    }
    m.burstsPower = kav::KeptPart(parts, 40);
    m.burstsTiming = kav::KeptPart(parts, 41);
    m.burstsModulation = kav::KeptPart(parts, 42);
    const bool scan = p.ChannelScanEnabled != 0;
    const uint8_t included[kStatistics] = {p.AverageIncluded, p.MinimumIncluded, p.MaximumIncluded};
    for (int t = 0; t < kTests; ++t) {
      if (!Selected(p, t)) continue;
      TestRecord& r = m.tests[t];
      // An average of "NAN" stands for the whole test: all three statistics become invalid and
      // three are added to the count, also those not included in the report. A minimum or maximum
      // that is missing on its own is handled one by one below.
      if (kav::PartIsNan(parts, 4 * t + 1)) {
        for (int s = 0; s < kStatistics; ++s) r.executed[c][s] = kav::kExecutedInvalid;
        l.NanCount += kStatistics;
        continue;
      }
      for (int s = 0; s < kStatistics; ++s) {
        if (included[s] == 0) continue;
        // A statistic the tester did not give (a text, no finite number) is judged as atof reads it: it fails where
        // that fails and is invalid where it would pass.
        const std::optional<double> reading = kav::ReadPart(parts, static_cast<size_t>(4 * t + 1 + s));
        if (scan) {
          // A scan lists, it does not judge.
          r.executed[c][s] = reading ? kav::kExecuted : kav::kExecutedInvalid;
          continue;
        }
        kav::JudgeReading(l, reading, kav::PartNumber(parts, static_cast<size_t>(4 * t + 1 + s)), kav::LimitTest::Range, Lower(p, t), Upper(p, t), r.passed[c][s],
                          r.executed[c][s]);
      }
    }
    if (scan) {
      // After the last channel the counter is one above the stop channel, for example 79 after a
      // full scan. It is then no longer a slot to read, and step 0 sets it back before the next
      // run.
      ++p.ChannelCount;
      // The step number moves on by one between calls, so setting it to 5 makes step 6 the next:
      // it sets the new channel, and step 7 measures it. With start 0 and stop 2 steps 6 and 7 run
      // three times before step 8 aborts.
      if (p.ChannelCount <= p.StopChannel) l.StepNumber = 5;
      else KeepScanCurves(p, m);
    }
    l.ItemDone = false;
  }

  // The scan's last channel completes the curves and their extremes: the report lines, drawn before the graphs,
  // and a report exported or saved before any graph was drawn show the extremes of this run.
  static void KeepScanCurves(const SuiteParams& p, SuiteMeas& m) {
    // The returned ranges are not needed here; the call is made for the curves and extremes it
    // leaves in the block. DisplayGraphic asks for the range again when it draws.
    for (int i = 0; i < kScanTests; ++i) FillScanCurves(p, m, i);
  }

  // A trace of at least `points` values. Returns whether it was taken.
  bool TakeTrace(const SuiteParams& p, SuiteMeas& m, int trace, int points, double divisor) {
    SubModuleLink& l = *Link;
    const size_t at = TraceAt(p, trace);
    const size_t count = kav::SplitNewestAnswer(l);
    // All three conditions are tested before the first write: a span no table lists, a block
    // without room for traces, and a short answer. A refused answer leaves the previous contents
    // of the trace as they were.
    if (points <= 0 || at == kav::kNotPlaced || count < static_cast<size_t>(points)) {
      kav::StopItemWithMessage(l, ModuleHandle, IDS_TOO_FEW_VALUES);
      return false;
    }
    double* values = reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(&m) + at);
    // A point the tester gave no number for ("NAN" too, which a floor level would draw as measured) is kept as
    // none: the trace breaks there.
    for (int k = 0; k < points; ++k) {
      const std::optional<double> reading = kav::ReadPart(l.AnswerParts, static_cast<size_t>(k));
      values[k] = reading ? *reading / divisor : kav::kNoNumber;
    }
    l.ItemDone = false;
    return true;
  }

  void FillTrace(const SuiteParams& p, SuiteMeas& m, int trace, double value) {
    // The caller must have checked that graphics are included, since TraceAt gives no usable
    // offset without them. The whole room is filled, so any span draws a flat line.
    double* values = reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(&m) + TraceAt(p, trace));
    for (int k = 0; k < kTracePoints; ++k) values[k] = value;
    (trace == 0 ? m.powerTrace : m.modulationTrace).executed = 1;
    Link->ItemDone = false;
  }
};

// ---------------------------------------------------------------- stored measurement data

constexpr const char* kStatWord[kStatistics] = {"Average", "Minimum", "Maximum"};
constexpr const char* kChannelWord[kTests] = {
    "Nominal Power",   "Leakage Power",    "Peak Power",       "Packet Timing Error",      "Frequency Accuracy Error",
    "Frequency Drift", "Max. Drift Rate",  "Avg. Frequency Deviation", "Min. Frequency Deviation",
    "Max. Frequency Deviation"};
constexpr const char* kScanWord[kScanTests] = {"Nominal Power",   "Peak Power",      "Frequency Accuracy",
                                               "Frequency Drift", "Max. Drift Rate", "Avg. Frequency Deviation",
                                               "Min. Frequency Deviation", "Max. Frequency Deviation"};
constexpr const char* kExtremesWord[kScanTests] = {"Nominal Power",   "Peak Power",  "Frequency Accuracy",
                                                   "Frequency Drift", "Drift Rate",  "Avg. Frequency Deviation",
                                                   "Min. Frequency Deviation", "Max. Frequency Deviation"};

// Place rules of the rows behind the per-channel results: the traces with graphics, the scan curves and their
// extremes with the scan.
template <int trace>
size_t TracePlace(const void* params) { return TraceAt(*static_cast<const SuiteParams*>(params), trace); }
// The stored row always covers the full room of a trace, whatever number of points the span
// yields, so its length does not depend on the parameters.
int TraceLength(const void*) { return kTracePoints; }
// A row takes its place rule as a plain function that sees nothing but the parameters. The offset
// is therefore a template argument, and each offset gets a function of its own. The field lies in
// the fixed part, but its row is left out without graphics.
template <size_t offset>
size_t WithGraphics(const void* params) {
  return static_cast<const SuiteParams*>(params)->IncludingGraphics != 0 ? offset : kav::kNotPlaced;
}
// This rule asks only for the scan, not for the test's enabled byte. The state and the extremes of
// a disabled test are therefore still rows, while its curve has no place.
template <size_t offset>
size_t WithScan(const void* params) {
  return static_cast<const SuiteParams*>(params)->ChannelScanEnabled != 0 ? offset : kav::kNotPlaced;
}
template <int i, int s>
size_t CurvePlace(const void* params) { return CurveAt(*static_cast<const SuiteParams*>(params), i, s); }
// The length follows the scanned range: channels 10 to 12 store three values for each curve, and a
// length of 0 goes with the missing place when there is no scan.
int CurveLength(const void* params) { return static_cast<int>(ScanLength(*static_cast<const SuiteParams*>(params))); }

// The keys composed of test and statistic words live as long as the library.
const char* Key(std::string key) {
  // The rows keep only the pointer, so a string must not move once its key is handed out. A deque
  // leaves its elements in place when it grows at the end; a vector would move them, and with them
  // the characters of short strings.
  static std::deque<std::string> keys;
  return keys.emplace_back(std::move(key)).c_str();
}

template <int i, int s>
void AddScanRows(std::vector<kav::Field>& rows) {
  // For test 0 and statistic 1 this gives "Minimum Nominal Power Scan" for the curve and the same
  // name with " Executed" for its state.
  const std::string name = std::string(kStatWord[s]) + " " + kScanWord[i] + " Scan";
  rows.push_back(kav::TailArray(Key(name), kav::ParamType::Double).PlacedBy(CurvePlace<i, s>).SizedBy(CurveLength));
  rows.push_back(kav::Field{Key(name + " Executed"), 0, kav::ParamType::Bool, 0, 0.0, nullptr, nullptr, 0.0}
                     .PlacedBy(WithScan<offsetof(SuiteMeas, scan) + (i * kStatistics + s) * sizeof(CurveSlot) +
                                        offsetof(CurveSlot, executed)>));
}
template <int i, int s>
void AddExtremesRows(std::vector<kav::Field>& rows) {
  // The extremes lie as a table of scan tests by statistics, so entry (2, 1) is the 2 * 3 + 1 =
  // 7th after the first. The offset is a constant because it becomes a template argument below.
  constexpr size_t at = offsetof(SuiteMeas, extremes) + (i * kStatistics + s) * sizeof(CurveExtremes);
  const std::string name = std::string(kStatWord[s]) + " " + kExtremesWord[i] + " Curve ";
  const auto row = [&](const char* what, kav::ParamType type, size_t (*place)(const void*)) {
    rows.push_back(kav::Field{Key(name + what), 0, type, 0, 0.0, nullptr, nullptr, 0.0}.PlacedBy(place));
  };
  row("Maximum Value", kav::ParamType::Double, WithScan<at + offsetof(CurveExtremes, maxValue)>);
  row("Maximum Channel", kav::ParamType::ULong, WithScan<at + offsetof(CurveExtremes, maxChannel)>);
  row("Minimum Value", kav::ParamType::Double, WithScan<at + offsetof(CurveExtremes, minValue)>);
  row("Minimum Channel", kav::ParamType::ULong, WithScan<at + offsetof(CurveExtremes, minChannel)>);
}
// The index k runs over 8 * 3 = 24 curves and is taken apart again: k = 7 is scan test 2 with
// statistic 1, the minimum of the frequency accuracy. The folds expand from left to right, so all
// curves come before all extremes, and that is the stored order.
template <int... k>
void AddCurveRows(std::vector<kav::Field>& rows, std::integer_sequence<int, k...>) {
  (AddScanRows<k / kStatistics, k % kStatistics>(rows), ...);
  (AddExtremesRows<k / kStatistics, k % kStatistics>(rows), ...);
}

// The rows after the per-channel results, in stored order.
std::span<const kav::Field> TailRows() {
  // The list is built at the first call and kept, so the span returned stays valid and the
  // composed keys are made only once.
  static const std::vector<kav::Field> rows = [] {
    std::vector<kav::Field> r = {
        KAV_FIELD(SuiteMeas, burstsPower, "Bursts out of Tolerance (Power)", 0),
        KAV_FIELD(SuiteMeas, burstsTiming, "Bursts out of Tolerance (Timing)", 0),
        KAV_FIELD(SuiteMeas, burstsModulation, "Bursts out of Tolerance (Modulation)", 0),
        kav::TailArray("Power Graphics", kav::ParamType::Double).PlacedBy(TracePlace<0>).SizedBy(TraceLength),
        kav::Field{"Power Graphics Executed", 0, kav::ParamType::Bool, 0, 0.0, nullptr, nullptr, 0.0}.PlacedBy(
            WithGraphics<offsetof(SuiteMeas, powerTrace) + offsetof(CurveSlot, executed)>),
        kav::TailArray("Modulation Graphics", kav::ParamType::Double).PlacedBy(TracePlace<1>).SizedBy(TraceLength),
        kav::Field{"Modulation Graphics Executed", 0, kav::ParamType::Bool, 0, 0.0, nullptr, nullptr, 0.0}.PlacedBy(
            WithGraphics<offsetof(SuiteMeas, modulationTrace) + offsetof(CurveSlot, executed)>),
    };
    AddCurveRows(r, std::make_integer_sequence<int, kScanTests * kStatistics>{});
    return r;
  }();
  return rows;
}

// Every stored row in order: the per-channel results first, which lie interleaved in their records (channel by
// channel, three statistics each) while the files keep one array of 79 per test and statistic, then the rest.
std::span<const kav::Field> MeasRows() {
  static const std::vector<kav::Field> rows = [] {
    std::vector<kav::Field> r;
    for (int t = 0; t < kTests; ++t) {
      // Records lie one behind the other, so the base of test t is a plain multiple. Each of the
      // 10 * 3 pairs of test and statistic adds three rows, which puts 90 rows in front of the
      // tail.
      const size_t record = offsetof(SuiteMeas, tests) + static_cast<size_t>(t) * sizeof(TestRecord);
      for (int s = 0; s < kStatistics; ++s) {
        const std::string key = std::string(kStatWord[s]) + " " + kChannelWord[t] + " versus Channel";
        const auto row = [&](const std::string& name, size_t at, kav::ParamType type, size_t element) {
          // The first element is that of channel 0, and the stride jumps over the other
          // statistics. For the maximum of a double the row starts 16 bytes into the array and
          // goes on in steps of 3 * 8 = 24, so channel 1 is read at 40.
          r.push_back(kav::Field{Key(name), record + at + static_cast<size_t>(s) * element, type, kChannels, 0.0,
                                 nullptr, nullptr, 0.0}
                          .Strided(kStatistics * element));
        };
        row(key, offsetof(TestRecord, value), kav::ParamType::Double, sizeof(double));
        row(key + " Passed", offsetof(TestRecord, passed), kav::ParamType::UInt8, 1);
        row(key + " Executed", offsetof(TestRecord, executed), kav::ParamType::UInt8, 1);
      }
    }
    const std::span<const kav::Field> tail = TailRows();
    r.insert(r.end(), tail.begin(), tail.end());
    return r;
  }();
  return rows;
}

void myTestItem::SaveMeasdata(void* link, void* initset, void* measset) {
  Use(link);
  // The parameters go along because they decide which rows have a place and how long the curves
  // are. Loading needs the same settings as saving, or the curves would be looked for at other
  // offsets.
  kav::SaveFields(Link, MeasRows(), measset, initset, MeasSize(initset));
}

void myTestItem::LoadMeasdata(void* link, void* initset, void* measset) {
  Use(link);
  kav::LoadFields(Link, MeasRows(), measset, initset, MeasSize(initset));
}

// ---------------------------------------------------------------- report lines

constexpr int kNameId[kTests] = {IDS_NOMINAL_POWER, IDS_LEAKAGE_POWER, IDS_PEAK_POWER, IDS_PACKET_ALIGNMENT,
                                 IDS_FREQUENCY_ACCURACY, IDS_FREQUENCY_DRIFT, IDS_MAXIMUM_DRIFT_RATE,
                                 IDS_AVERAGE_DEVIATION, IDS_MINIMUM_DEVIATION, IDS_MAXIMUM_DEVIATION};
constexpr const char* kUnit[kTests] = {"dBm", "dBm", "dBm", "us", "kHz", "kHz", "kHz", "kHz", "kHz", "kHz"};
// Summary names (maximum, minimum) of the scan tests.
constexpr int kSummaryId[kScanTests][2] = {
    {IDS_NOMINAL_MAX, IDS_NOMINAL_MIN},     {IDS_PEAK_MAX, IDS_PEAK_MIN},
    {IDS_ACCURACY_MAX, IDS_ACCURACY_MIN},   {IDS_DRIFT_MAX, IDS_DRIFT_MIN},
    {IDS_DRIFT_RATE_MAX, IDS_DRIFT_RATE_MIN}, {IDS_AVG_DEVIATION_MAX, IDS_AVG_DEVIATION_MIN},
    {IDS_MIN_DEVIATION_MAX, IDS_MIN_DEVIATION_MIN}, {IDS_MAX_DEVIATION_MAX, IDS_MAX_DEVIATION_MIN}};
// The tests listed channel by channel (parts 2 to 43, six parts each): the scan tests but peak power.
constexpr int kListScan[7] = {0, 2, 3, 4, 5, 6, 7};

// The report is drawn part by part, and only part 47 returns true. Part 0 is the header, parts 1,
// 44 and 45 are the scan's summary, 2 to 43 its detailed list, and 46 and 47 the judged results
// without a scan. Parts that do not apply draw nothing.
bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto* p = static_cast<const SuiteParams*>(initset);
  const auto* m = static_cast<const SuiteMeas*>(measset);
  SubModuleLink& l = *Link;
  const bool scan = p->ChannelScanEnabled != 0;
  const uint8_t included[kStatistics] = {p->AverageIncluded, p->MinimumIncluded, p->MaximumIncluded};
  // The report reads no channel slot outside the block.
  const bool fits = ChannelsFit(*p);
  const uint32_t stop = p->StopChannel;

  if (part == 0) {
    const std::string hop = Pick(p->HoppingSchemeIndex, {IDS_HOP_EUSA, IDS_HOP_FRANCE, IDS_HOP_REDUCED, IDS_HOP_SINGLE});
    const std::string packet = Pick(p->PacketTypeIndex, {IDS_DH1, IDS_DH3, IDS_DH5});
    const std::string testMode = Text(p->TestModeType == 0 ? IDS_LOOPBACK : IDS_TX_TEST);
    const std::string pattern = Pick(p->DataPatternType, {IDS_PATTERN_0, IDS_PATTERN_1, IDS_PATTERN_2, IDS_PATTERN_3,
                                                          IDS_PATTERN_SPRS, IDS_PATTERN_DPRS});
    const std::string mode = scan ? std::string("---") : Pick(p->MeasureMode, {IDS_MODE_ALL, IDS_MODE_SINGLE});
    std::string line1;
    const int tx = static_cast<int>(p->TxFrequency), rx = static_cast<int>(p->RxFrequency);
    // The header names channels only where they are fixed. Other schemes hop, so none is shown,
    // and in a scan the transmit channel is left out because it changes from one measurement to
    // the next.
    if (p->HoppingSchemeIndex != 3) line1 = Format(Text(IDS_HEADER_HOP).c_str(), hop.c_str(), packet.c_str());
    else if (p->TestmodeTypeIndex < 6)
      line1 = scan ? Format(Text(IDS_HEADER_HOP).c_str(), hop.c_str(), packet.c_str())
                   : Format(Text(IDS_HEADER_HOP_TX).c_str(), hop.c_str(), packet.c_str(), tx);
    else
      line1 = scan ? Format(Text(IDS_HEADER_HOP_RX).c_str(), hop.c_str(), packet.c_str(), rx)
                   : Format(Text(IDS_HEADER_HOP_TX_RX).c_str(), hop.c_str(), packet.c_str(), tx, rx);
    const std::string bursts = Format(Text(IDS_BURSTS).c_str(), static_cast<int>(p->Averaging));
    const std::string line2 =
        p->MeasureMode == 1 ? Format(Text(IDS_HEADER_LEVEL_CHANNEL).c_str(), p->TxLevel, bursts.c_str(), mode.c_str(),
                                     static_cast<int>(p->DisplayChannel))
                            : Format(Text(IDS_HEADER_LEVEL).c_str(), p->TxLevel, bursts.c_str(), mode.c_str());
    const std::string line3 = Format(Text(IDS_HEADER_TESTMODE).c_str(), testMode.c_str(), pattern.c_str());
    l.ShowTestSetHeader(line1.c_str(), true);
    l.ShowTestSetHeader(line2.c_str(), true);
    l.ShowTestSetHeader(line3.c_str(), true);
    l.ShowSingleLine();
    return false;
  }

  if (part >= 2 && part <= 43) {
    if (!scan) return false;
    // Seven tests with three statistics and two halves make the 42 parts. Part 16 gives pair 7 and
    // half 0: 7 / 3 = 2 picks scan test 3, the frequency drift, and 7 % 3 = 1 its minimum.
    const int pair = (part - 2) / 2, half = (part - 2) % 2;
    const int t = kScanTest[kListScan[pair / kStatistics]];
    const int s = pair % kStatistics;
    if (fits && p->ShowDetailedValues != 0 && m->tests[t].executed[stop][s] != 0 && Selected(*p, t) &&
        included[s] != 0) {
      const uint32_t start = p->StartChannel, span = stop - start;
      uint32_t first = start, last = stop;
      // A long list is split over two parts. Channels 0 to 78 have span 78 and middle 39, so the
      // first part lists 0 to 39 and the second 40 to 78. Up to 40 channels stay together in the
      // first part.
      if (span >= 40) {
        const uint32_t middle = start + span / 2;
        if (half == 0) last = middle;
        else first = middle + 1;
      } else if (half == 1) {
        // A first channel above the last makes the loop below run zero times.
        first = 1, last = 0;  // the first part listed them all
      }
      static constexpr int kHeading[kStatistics] = {IDS_ROW_AVERAGE, IDS_ROW_MINIMUM, IDS_ROW_MAXIMUM};
      static constexpr int kRateHeading[kStatistics] = {IDS_ROW_AVERAGE_RATE, IDS_ROW_MINIMUM_RATE,
                                                        IDS_ROW_MAXIMUM_RATE};
      const std::string heading = Text(t == kMaximumDriftRate ? kRateHeading[s] : kHeading[s]);
      for (uint32_t c = first; c <= last; ++c) {
        l.ShowTestName(ModuleHandle, kNameId[t], Format(heading.c_str(), static_cast<int>(c)).c_str(), nullptr);
        kav::ShowNumber(l, m->tests[t].value[c][s], kUnit[t], kav::kNoVerdict, m->tests[t].executed[c][s]);
      }
    }
    l.ShowSingleLine();
    return false;
  }

  if (part == 1 || part == 44 || part == 45) {
    // The summary and the detailed list exclude each other through the same setting, so a scan is
    // reported in one form or the other.
    if (!scan || p->ShowDetailedValues != 0 || !fits) return false;
    static constexpr int kFirst[] = {0, 2, 5}, kLast[] = {1, 4, 7};
    // Part 1 maps to group 0, part 44 to 1 and part 45 to 2. The groups cover scan tests 0 to 1
    // (power), 2 to 4 (frequency and drift) and 5 to 7 (deviation).
    const int which = part == 1 ? 0 : part - 43;
    bool wrote = false;
    for (int i = kFirst[which]; i <= kLast[which]; ++i) {
      const int t = kScanTest[i];
      const uint8_t state = m->tests[t].executed[stop][kAverage];
      if (state == 0 || !Selected(*p, t)) continue;
      for (int s = 0; s < kStatistics; ++s) {
        if (included[s] == 0) continue;
        const CurveExtremes& e = m->extremes[i][s];
        // The sum relies on the string numbers of the three words being consecutive, in the order
        // average, minimum, maximum.
        const std::string word = Text(IDS_WORD_AVERAGE + s);
        for (int row = 0; row < 2; ++row) {
          const uint32_t channel = row == 0 ? e.maxChannel : e.minChannel;
          std::string condition = Format(Text(IDS_AT_CHANNEL).c_str(), static_cast<int>(channel), word.c_str());
          if (t == kMaximumDriftRate) condition = Format(Text(IDS_PER_50US_SUMMARY).c_str(), condition.c_str());
          l.ShowTestName(ModuleHandle, kSummaryId[i][row], condition.c_str(), nullptr);
          // An extreme over no measured channel is shown as one the tester did not give, never as passed.
          const double value = row == 0 ? e.maxValue : e.minValue;
          kav::ShowNumber(l, value, kUnit[t], 1, kav::IsNoNumber(value) ? kav::kExecutedInvalid : state);
          wrote = true;
        }
      }
    }
    if (wrote) l.ShowSingleLine();
    return false;
  }

  if (part == 46 || part == 47) {
    // Without a scan the counter still holds the start channel from step 0, and TakeMultiPacket
    // stored the results in that slot. The bound is checked because the counter is read from the
    // parameter block.
    const uint32_t c = p->ChannelCount;
    if (!scan && c <= kLastChannel) {
      bool wrote = false;
      // The first four tests go into part 46 and the other six into part 47, the same division
      // that the dialog makes between power and modulation.
      for (int t = part == 46 ? 0 : 4; t < (part == 46 ? 4 : kTests); ++t) {
        if (!Selected(*p, t)) continue;
        for (int s = 0; s < kStatistics; ++s) {
          if (included[s] == 0) continue;
          const std::string word = Text(IDS_WORD_AVERAGE + s);
          const std::string condition =
              t == kMaximumDriftRate ? Format(Text(IDS_PER_50US).c_str(), word.c_str()) : word;
          l.ShowTestName(ModuleHandle, kNameId[t], condition.c_str(), nullptr);
          kav::ShowNumberInRange(l, Lower(*p, t), Upper(*p, t), m->tests[t].value[c][s], kUnit[t],
                                 m->tests[t].passed[c][s], m->tests[t].executed[c][s]);
          wrote = true;
        }
      }
      if (wrote) l.ShowSingleLine();
    }
    return part == 47;
  }
  return false;
}

// ---------------------------------------------------------------- report graphs

constexpr int kGraphLines = 21;
// The widths are 625 times the spans in kSpanText: 0.0625 gives 39.06, held as 39, and 3 gives
// 1875. They are the extent of the x axis, not the number of points, which PowerPoints supplies.
constexpr int kPowerSpan[7] = {39, 78, 156, 312, 625, 1875, 3125};
constexpr int kModulationSpan[5] = {39, 78, 156, 313, 625};
constexpr const char* kScanFormat[kScanTests] = {"%3.2f dBm", "%3.2f dBm", "%3.2f kHz", "%3.2f kHz",
                                                 "%3.2f kHz/50us", "%3.2f kHz", "%3.2f kHz", "%3.2f kHz"};
constexpr kav::Color kDarkGreen = kav::Rgb(0, 128, 0);
constexpr kav::Color kDarkRed = kav::Rgb(128, 0, 0);

// Parts 0 and 1 draw the power and modulation traces, parts 2 to 9 one graph for each scan test.
// Only part 9 returns true, also when it has nothing to draw, so the end is reported in every
// configuration.
bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto* p = static_cast<const SuiteParams*>(initset);
  // The block is not const here because FillScanCurves writes the curves and extremes again before
  // they are drawn.
  auto* m = static_cast<SuiteMeas*>(measset);
  SubModuleLink& l = *Link;
  auto* block = reinterpret_cast<uint8_t*>(measset);
  const bool last = part == 9;
  if (part < 0 || part > 9) return false;
  if (p->IncludingGraphics == 0 && p->ChannelScanEnabled == 0) return last;
  const std::string mode =
      p->MeasureMode == 0 ? Text(IDS_MODE_ALL) : p->MeasureMode == 1 ? Text(IDS_MODE_SINGLE) : std::string();
  const std::string subtitle =
      p->MeasureMode == 1
          ? Format(Text(IDS_GRAPH_MODE_CHANNEL).c_str(), mode.c_str(), static_cast<int>(p->DisplayChannel))
          : Format(Text(IDS_GRAPH_MODE).c_str(), mode.c_str(), "---");

  if (part == 0 || part == 1) {
    const bool power = part == 0;
    if (p->IncludingGraphics == 0 || (power ? p->PowerGraphicsFlag : p->ModulationGraphicsFlag) == 0) return false;
    int span = 0, points = 0;
    if (power && p->SpanPower >= 0 && p->SpanPower < 7) span = kPowerSpan[p->SpanPower], points = PowerPoints(*p);
    if (!power && p->SpanModulation >= 0 && p->SpanModulation < 5)
      span = kModulationSpan[p->SpanModulation], points = ModulationPoints(*p);
    graphaxis x, y;
    x.min = power ? p->StartPointPower : p->StartPointModulation;
    x.max = x.min + span;
    // The division is done in integers on purpose of a whole step: a span of 625 gives 62 and a
    // span of 39 gives 3.
    x.step = static_cast<double>(span / 10);
    x.format = "%2.0f";
    if (power) y.min = -80.0, y.max = 10.0, y.step = 10.0, y.format = "%3.2f dB";
    else y.min = -300.0, y.max = 300.0, y.step = 50.0, y.format = "%3.2f";
    kav::Rect plot{};
    const std::string title = Text(power ? IDS_POWER_GRAPHIC : IDS_MODULATION_GRAPHIC);
    // A span no table lists draws the grid without a trace.
    if (l.ShowGraphicGrid(plot, kGraphLines, &x, &y, title.c_str(), subtitle.c_str()) && points > 0)
      l.ShowGraphicCurve(plot, reinterpret_cast<const double*>(block + TraceAt(*p, power ? 0 : 1)), points, &y);
    return false;
  }

  const int i = part - 2;
  // No range means that the test has no curves in the block, and the function leaves before
  // CurveAt is used to form pointers into it.
  const std::optional<ValueRange> range = FillScanCurves(*p, *m, i);
  if (!range) return last;
  const uint32_t start = p->StartChannel, stop = p->StopChannel, n = ScanLength(*p);
  const int t = kScanTest[i];
  const double* curve[kStatistics];
  for (int s = 0; s < kStatistics; ++s) curve[s] = reinterpret_cast<const double*>(block + CurveAt(*p, i, s));
  graphaxis x, y;
  x.min = start;
  x.max = stop;
  // The step keeps the labels of the channel axis readable: up to 11 channels are marked one by
  // one, up to 50 every second one, and a full scan from 0 to 78 every tenth.
  x.step = stop - start < 11 ? 1.0 : stop - start < 50 ? 2.0 : 10.0;
  x.format = "%2.0f";
  // Both ends are rounded up to a tenth after 0.1 has been taken off or added, so the curve stays
  // inside. Values from -3.24 to -2.51 give -3.3 and -2.4.
  y.min = std::ceil((range->min - 0.1) * 10) / 10;
  y.max = std::ceil((range->max + 0.1) * 10) / 10;
  const double r = y.max - y.min;
  // The step grows with the range so that the grid does not become too dense: the range of 0.9
  // from -3.3 to -2.4 gets 0.05, and a range of 20 or more gets 5.
  y.step = r < 0.5 ? 0.02 : r < 1.0 ? 0.05 : r < 10.0 ? 0.5 : r < 20.0 ? 1.0 : 5.0;
  y.format = kScanFormat[i];
  const std::string title = Text(kNameId[t]);
  const std::string sub = Format(Text(IDS_GRAPH_SCAN).c_str(), static_cast<int>(start), static_cast<int>(stop));
  kav::Rect plot{};
  if (l.ShowGraphicGrid(plot, kGraphLines, &x, &y, title.c_str(), sub.c_str())) {
    const int count = static_cast<int>(n);
    // Statistics that are not included are only left undrawn. The range was taken over all three
    // curves, so the axis does not change when one of them is switched off.
    if (p->AverageIncluded != 0) l.ShowGraphicCurve(plot, curve[kAverage], count, &y);
    if (p->MinimumIncluded != 0) l.ShowGraphicCurve(plot, curve[kMinimum], count, &y, kDarkGreen);
    if (p->MaximumIncluded != 0) l.ShowGraphicCurve(plot, curve[kMaximum], count, &y, kDarkRed);
  }
  return last;
}

// ---------------------------------------------------------------- configuration

enum : int {
  IDC_STATIC = -1, IDC_PICTURE = 9002, IDB_PICTURE = 9001, IDC_LIMITS = 3, IDC_TEST_MODE = 2003,
  IDC_HOPPING = 7002, IDC_PACKET = 7003, IDC_MEASURE_MODE = 7004, IDC_PATTERN = 7005, IDC_TX_CHANNEL = 7007,
  IDC_RX_CHANNEL = 7008, IDC_START = 7009, IDC_STOP = 7010, IDC_TX_LEVEL = 7011, IDC_DISPLAY = 7012,
  IDC_SCAN = 9009, IDC_DETAILS = 1004, IDC_BURSTS = 9043, IDC_AVERAGE = 2000, IDC_MINIMUM = 2001, IDC_MAXIMUM = 2002,
  IDC_GRAPHICS = 1003, IDC_DESCRIPTION = 9019, IDC_POWER_START = 9053, IDC_POWER_SPAN = 2006,
  // The modulation span has the same number as the pattern box. They belong to different dialogs,
  // the limits dialog and the main one, so the two do not meet.
  IDC_MODULATION_START = 2004, IDC_MODULATION_SPAN = 7005,
};

// The test boxes in dialog order with their limits rows.
struct TestControls {
  // The test index selects the bit of the box, while the two keys bind the limits and must be
  // spelled as in kParamFields. The box belongs to the main dialog, the row text and the two edit
  // fields to the limits dialog.
  int test, box, textId, rowTextId, lower, upper;
  const char *lowerKey, *upperKey;
};
// The loops in ConfigureTest open the power group at entry 0 and the modulation group at entry 4,
// so the four power tests have to stay in front.
constexpr TestControls kTestControls[kTests] = {
    {kNominalPower, 9005, IDS_BOX_NOMINAL, IDS_ROW_NOMINAL, 9036, 9037, "Nominal Power Lower Limit", "Nominal Power Upper Limit"},
    {kLeakagePower, 9006, IDS_BOX_LEAKAGE, IDS_ROW_LEAKAGE, 9033, 9032, "Leakage Power Lower Limit", "Leakage Power Upper Limit"},
    {kPeakPower, 9007, IDS_BOX_PEAK, IDS_ROW_PEAK, 9034, 9025, "Peak Power Lower Limit", "Peak Power Upper Limit"},
    {kPacketAlignment, 9015, IDS_BOX_ALIGNMENT, IDS_ROW_TIMING, 9031, 9026, "Timing Error Lower Limit", "Timing Error Upper Limit"},
    {kFrequencyAccuracy, 9011, IDS_BOX_ACCURACY, IDS_ROW_ACCURACY, 9041, 9040, "Frequency Accuracy Lower Limit", "Frequency Accuracy Upper Limit"},
    {kFrequencyDrift, 9008, IDS_BOX_DRIFT, IDS_ROW_DRIFT, 9042, 9046, "Frequency Drift Lower Limit", "Frequency Drift Upper Limit"},
    {kMaximumDriftRate, 9013, IDS_BOX_DRIFT_RATE, IDS_ROW_DRIFT_RATE, 9044, 9027, "Maximum Dift Rate Lower Limit", "Maximum Dift Rate Upper Limit"},
    {kAverageDeviation, 9010, IDS_BOX_AVG_DEVIATION, IDS_ROW_AVG_DEVIATION, 9045, 9028, "Average Frequency Deviation Lower Limit", "Average Frequency Deviation Upper Limit"},
    {kMinimumDeviation, 9012, IDS_BOX_MIN_DEVIATION, IDS_ROW_MIN_DEVIATION, 9049, 9050, "Minimum Frequency Deviation Lower Limit", "Minimum Frequency Deviation Upper Limit"},
    {kMaximumDeviation, 9014, IDS_BOX_MAX_DEVIATION, IDS_ROW_MAX_DEVIATION, 9051, 9052, "Maximum Frequency Deviation Lower Limit", "Maximum Frequency Deviation Upper Limit"},
};

// The three dialogs are built here in full: the limits, the notice about the pattern, and the main
// dialog that opens both. The handlers read and write working fields by byte offset, and RunDialog
// is given the parameter block only at the end, when all controls and rules are in place.
void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  using dlg::DialogSession;
  const auto at = [](size_t offset) { return static_cast<long>(offset); };
  const long modeAt = at(offsetof(SuiteParams, MeasureMode)), hopAt = at(offsetof(SuiteParams, HoppingSchemeIndex));
  const long scanAt = at(offsetof(SuiteParams, ChannelScanEnabled)), testModeAt = at(offsetof(SuiteParams, TestModeType));
  const long patternAt = at(offsetof(SuiteParams, DataPatternType)), selectedAt = at(offsetof(SuiteParams, SelectedTests));
  const long startAt = at(offsetof(SuiteParams, StartChannel)), stopAt = at(offsetof(SuiteParams, StopChannel));
  const long countAt = at(offsetof(SuiteParams, ChannelCount));
  const auto scanOn = [scanAt](const DialogSession& s) { return s.WorkingField<uint8_t>(scanAt) != 0; };
  // The channels can be edited only when they are fixed by hand, that is with the single-channel
  // scheme and no scan. In a scan SetChannel takes the transmit channel from the counter.
  const auto single = [scanOn, hopAt](const DialogSession& s) {
    return !scanOn(s) && s.WorkingField<int32_t>(hopAt) >= 3;
  };

  // The button handler of the main dialog holds this model by reference. It must therefore live
  // until RunDialog returns, which it does as a local of the same function.
  dlg::DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
  limits.Picture(IDC_PICTURE, IDB_PICTURE);
  for (int k = 0; k < kTests; ++k) {
    const TestControls& c = kTestControls[k];
    if (k == 0 || k == 4) {
      limits.Group(IDC_STATIC, k == 0 ? IDS_GROUP_POWER : IDS_GROUP_MODULATION);
      // Controls with the same y form one line. The headers use 100 and 104 and the rows 200 to
      // 209, so no header shares a line with a row and each row keeps its label and both limits
      // together.
      const int header = 100 + k;
      limits.Label(IDC_STATIC, 0).y = header;
      limits.Label(IDC_STATIC, IDS_LOWER).y = header;
      limits.Label(IDC_STATIC, IDS_UPPER).y = header;
    }
    const int row = 200 + k;
    limits.Label(IDC_STATIC, c.rowTextId).y = row;
    limits.Double(c.lower, Bind(c.lowerKey)).y = row;
    limits.Double(c.upper, Bind(c.upperKey)).y = row;
  }
  limits.Group(IDC_STATIC, IDS_GROUP_GRAPHICS);
  limits.Label(IDC_STATIC, IDS_POWER_START);
  limits.Double(IDC_POWER_START, Bind("Start Point Power Graphic (Bit)"));
  limits.Label(IDC_STATIC, IDS_POWER_SPAN);
  limits.Combo(IDC_POWER_SPAN, Bind("Span Power (Slots)"),
               {{0, "1 / 16", 0}, {0, "1 /  8", 1}, {0, "1 /  4", 2}, {0, "1 /  2", 3}, {0, "1", 4}, {0, "3", 5},
                {0, "5", 6}});
  limits.Label(IDC_STATIC, IDS_MODULATION_START);
  limits.Double(IDC_MODULATION_START, Bind("Start Point Modulation Graphic (Bit)"));
  limits.Label(IDC_STATIC, IDS_MODULATION_SPAN);
  limits.Combo(IDC_MODULATION_SPAN, Bind("Span Modulation (Slots)"),
               {{0, "1 / 16", 0}, {0, "1 /  8", 1}, {0, "1 /  4", 2}, {0, "1 /  2", 3}, {0, "1", 4}});
  limits.Button(kav::IDOK, 0, kav::IDOK);

  dlg::DialogModel wrongPattern(ModuleHandle, IDD_WRONG_PATTERN, IDD_WRONG_PATTERN);
  wrongPattern.Label(IDC_STATIC, IDS_WRONG_PATTERN);
  wrongPattern.Button(kav::IDOK, 0, kav::IDOK);
  // TX test sends no dynamic pseudo-random pattern: the static one takes its place, and the operator is told.
  const auto staticPatternInTxTest = [testModeAt, patternAt, &wrongPattern](DialogSession& s) {
    // Both the mode box and the pattern box call this, because either change can create the pair.
    // Step 4 of the run would send no pattern for it, and the tester would keep the one it had.
    if (s.WorkingField<int32_t>(testModeAt) != 1 || s.WorkingField<int32_t>(patternAt) != 5) return;
    s.SetWorkingField<int32_t>(patternAt, 4);
    s.RunSubDialog(wrongPattern);
  };

  dlg::DialogModel m(ModuleHandle, IDD_TEST_SET, IDD_TEST_SET);
  m.Picture(IDC_PICTURE, IDB_PICTURE);
  m.Label(IDC_STATIC, IDS_LABEL_TEST_MODE);
  m.Combo(IDC_TEST_MODE, Bind("Test Mode Type"), {{IDS_LOOPBACK_ENTRY, {}, 0}, {IDS_TX_TEST_ENTRY, {}, 1}}).onChange =
      staticPatternInTxTest;
  m.Label(IDC_STATIC, IDS_LABEL_HOPPING);
  m.Combo(IDC_HOPPING, Bind("Hopping Scheme Index"),
          {{0, "Europe/USA", 0}, {0, "France", 1}, {0, "Reduced Hopping", 2}, {0, "RX/TX on single", 3}});
  m.Label(IDC_STATIC, IDS_LABEL_PACKET);
  m.Combo(IDC_PACKET, Bind("Packet Type Index"), {{0, "DH1", 0}, {0, "DH3", 1}, {0, "DH5", 2}});
  m.Label(IDC_STATIC, IDS_LABEL_PATTERN);
  m.Combo(IDC_PATTERN, Bind("Data Pattern Type"),
          {{0, "00000000", 0}, {0, "11111111", 1}, {0, "10101010", 2}, {0, "11110000", 3}, {0, "Static PRBS", 4},
           {0, "Dynamic PRBS", 5}})
      .onChange = staticPatternInTxTest;
  m.Label(IDC_STATIC, IDS_LABEL_TX_CHANNEL);
  m.UInt(IDC_TX_CHANNEL, Bind("TX Frequency (Channel)"), 0, kLastChannel).enabled = single;
  m.Label(IDC_STATIC, IDS_LABEL_RX_CHANNEL);
  // The receive channel has one more condition than the transmit channel: in TX test it is not
  // part of the command that sets the frequency.
  m.UInt(IDC_RX_CHANNEL, Bind("RX Frequency (Channel)"), 0, kLastChannel).enabled =
      [single, testModeAt](const DialogSession& s) { return single(s) && s.WorkingField<int32_t>(testModeAt) != 1; };
  m.Label(IDC_STATIC, IDS_LABEL_TX_LEVEL);
  m.Double(IDC_TX_LEVEL, Bind("TX Level"));
  m.Group(IDC_STATIC, IDS_GROUP_SCAN);
  m.Check(IDC_SCAN, IDS_ENABLE, Bind("Channel Scan Enabled"));
  const auto followStart = [startAt, countAt](DialogSession& s) {
    // The counter is moved together with the start channel so that the stored parameters agree
    // even before a run; the report reads the results without a scan from the slot it names.
    s.SetWorkingField<uint32_t>(countAt, s.WorkingField<uint32_t>(startAt));
  };
  m.Label(IDC_STATIC, IDS_LABEL_START);
  dlg::Control& start = m.UInt(IDC_START, Bind("Start Channel"), 0, kLastChannel);
  start.enabled = scanOn;
  start.onChange = followStart;
  m.Label(IDC_STATIC, IDS_LABEL_STOP);
  m.UInt(IDC_STOP, Bind("Stop Channel"), 0, kLastChannel).enabled = scanOn;
  m.Check(IDC_DETAILS, IDS_DETAILS, Bind("Show Detailed Values"));
  m.Label(IDC_STATIC, IDS_LABEL_BURSTS);
  m.UInt(IDC_BURSTS, Bind("Averaging"));
  m.Check(IDC_AVERAGE, IDS_AVERAGE_VALUES, Bind("Average Values Included"));
  m.Check(IDC_MINIMUM, IDS_MINIMUM_VALUES, Bind("Minimum Values Included"));
  m.Check(IDC_MAXIMUM, IDS_MAXIMUM_VALUES, Bind("Maximum Values Included"));
  for (int k = 0; k < kTests; ++k) {
    if (k == 0 || k == 4) m.Group(IDC_STATIC, k == 0 ? IDS_GROUP_POWER : IDS_GROUP_MODULATION);
    const TestControls& c = kTestControls[k];
    // All ten boxes share one parameter, and each changes only its own bit. The mask is taken from
    // the test index and not from the position in the dialog, so the boxes may be reordered within
    // their group.
    m.Bit(c.box, c.textId, Bind("Selected Tests"), 1u << c.test);
  }
  m.Label(IDC_STATIC, IDS_LABEL_MEASURE_MODE);
  m.Combo(IDC_MEASURE_MODE, Bind("Measure Mode"), {{IDS_ALL_CHANNELS, {}, 0}, {IDS_SINGLE, {}, 1}});
  m.Label(IDC_STATIC, IDS_LABEL_DISPLAY);
  // The display channel matters only when a single channel is measured, so the field opens with a
  // measure mode of 1 or more.
  m.UInt(IDC_DISPLAY, Bind("Display Channel"), 0, kLastChannel).enabled = [modeAt](const DialogSession& s) {
    return s.WorkingField<int32_t>(modeAt) >= 1;
  };
  m.Check(IDC_GRAPHICS, IDS_GRAPHICS, Bind("Including Graphics"));
  m.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  m.Text(IDC_DESCRIPTION, Bind("Description"));
  m.GroupEnd();
  // The limits dialog runs inside the session of the main one, so its changes belong to the same
  // set of working fields.
  m.Button(IDC_LIMITS, IDS_LIMITS_BUTTON, 0).onClick = [&limits](DialogSession& s) { s.RunSubDialog(limits); };
  m.Button(kav::IDOK, 0, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  // Only the ten tests exist; the scan's first slot follows its start channel; a stored block may pair TX test
  // with the dynamic pattern.
  m.onInit = [selectedAt, followStart, staticPatternInTxTest](DialogSession& s) {
    // The mask is (1 << 10) - 1 = 1023. Higher bits in a stored block have no box that could clear
    // them, so they are dropped when the dialog opens.
    s.SetWorkingField<uint32_t>(selectedAt, s.WorkingField<uint32_t>(selectedAt) & ((1u << kTests) - 1));
    // The order lets the silent corrections come first; the pattern check is last because it may
    // open the notice and wait for the operator.
    followStart(s);
    staticPatternInTxTest(s);
  };
  m.okGuard = [this, startAt, stopAt](const DialogSession& s) -> std::optional<dlg::Refusal> {
    // The check applies also with the scan switched off, as ChannelsFit in step 0 does: a start of
    // 40 with a stop of 20 would stop every run. The refusal names the start field as the one to
    // correct.
    if (s.WorkingField<uint32_t>(startAt) > s.WorkingField<uint32_t>(stopAt))
      return dlg::Refusal{Text(IDS_START_ABOVE_STOP), IDC_START};
    return std::nullopt;
  };
  dlg::RunDialog(m, initset, sizeof(SuiteParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SuiteParams, SuiteMeas)
