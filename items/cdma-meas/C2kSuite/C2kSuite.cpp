// "CDMA 2000 Call Testset": on a running cdma2000 call, any selection of transmitter and receiver measurements (modulation, overview, FER, powers, time response, ACP, code domain power), judged, reported and drawn.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "C2kSuiteBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"

namespace {

using namespace c2ksuite;
using P = C2kSuiteParams;
using M = C2kSuiteMeas;
using kav::LimitTest;
using kav::cdmameas::QueueTester;
namespace meas = kav::cdmameas;
using kav::dlg::DialogSession;

// Control numbers repeat between the three dialogs (9042 is a number box in each of them), so an
// id has a meaning only together with its dialog. Within one dialog they have to stay unique.
enum : int {
  IDD_CONFIG = 9000, IDD_LIMITS2 = 9001, IDD_LIMITS1 = 9002,
  IDC_PICTURE = 7100, IDB_PICTURE = 7001, IDC_STATIC = -1, IDC_LIMITS2 = 3, IDC_LIMITS1 = 4,
};

// Past this number ExecuteTest returns without setting ItemDone to false, which lets the item end.
// A step added behind the last case needs this raised as well.
constexpr int kLastStep = 59;

// ---------------------------------------------------------------- stored keys

const kav::Field kParamFields[] = {
    KAV_FIELD(P, PnOffset, "PN Offset", 0),
    KAV_FIELD(P, RfChannel, "RF Channel", 283),
    KAV_FIELD(P, RfLevel, "RF Level", -70.0),
    KAV_FIELD(P, Fch, "FCH", 8),
    KAV_FIELD(P, FchLevel, "FCH Level", -14.0),
    KAV_FIELD(P, FchFrameOffset, "FCH Frame Offset", 0),
    KAV_FIELD(P, Sch0, "SCH0", 0).Keep(),
    KAV_FIELD(P, Sch0Level, "SCH0 Level", 0).Keep(),
    KAV_FIELD(P, Sch0FrameOffset, "SCH0 Frame Offset", 0).Keep(),
    KAV_FIELD(P, Sch0Qof, "SCH0 Qof", 0).Keep(),
    KAV_FIELD(P, PilotLevel, "Pilot Level", -7.0),
    KAV_FLAG(P, AwgnActive, "AWGN Active", false),
    KAV_FIELD(P, AwgnLevel, "AWGN Level", 1.0),
    KAV_FLAG(P, OcnsActive, "OCNS Active", true),
    KAV_FIELD(P, FrequencyOffset, "Frequency Offset", 0.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, SelectedTests, "Selected Tests", kDefaultTests),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, CarrierFeedthruUpperLimit, "Carrier Feedthru Upper Limit", -25.0),
    KAV_FIELD(P, CarrierFrequencyErrorUpperLimit, "Carrier Frequency Error Upper Limit", 300.0),
    KAV_FIELD(P, ClosedLoopBsLevel, "Closed Loop BS Level", 0).Keep(),
    KAV_FIELD(P, ClosedLoopDownRange, "Closed Loop Down Range", -24.0),
    KAV_FIELD(P, ClosedLoopUpRange, "Closed Loop Up Range", 24.0),
    KAV_FIELD(P, EvmPeakUpperLimit, "EVM Peak Upper Limit", 33.4),
    KAV_FIELD(P, EvmRmsUpperLimit, "EVM RMS Upper Limit", 23.6),
    KAV_FIELD(P, FerUpperLimit, "FER Upper Limit", 0.1),
    KAV_FIELD(P, IqImbalanceUpperLimit, "IQ Imbalance Upper Limit", -30.0),
    KAV_FIELD(P, PeakMagnitudeErrorUpperLimit, "Peak Magnitude Error Upper Limit", 33.4),
    KAV_FIELD(P, RmsMagnitudeErrorUpperLimit, "RMS Magnitude Error Upper Limit", 23.6),
    KAV_FIELD(P, MaximumPowerBsLevel, "Maximum Power BS Level", -105.0),
    KAV_FIELD(P, MaximumPowerLowerLimit, "Maximum Power Lower Limit", 23.0),
    KAV_FIELD(P, MaximumPowerUpperLimit, "Maximum Power Upper Limit", 30.0),
    KAV_FIELD(P, MinimumPowerBsLevel, "Minimum Power BS Level", -25.0),
    KAV_FIELD(P, MinimumPowerUpperLimit, "Minimum Power Upper Limit", -50.0),
    KAV_FIELD(P, OpenLoopBsLevel1, "Open Loop Power 1 BS Level", -25.0),
    KAV_FIELD(P, OpenLoopLowerLimit1, "Open Loop Power 1 Lower Limit", -57.5),
    KAV_FIELD(P, OpenLoopUpperLimit1, "Open Loop Power 1 Upper Limit", -38.5),
    KAV_FIELD(P, OpenLoopBsLevel2, "Open Loop Power 2 BS Level", -65.0),
    KAV_FIELD(P, OpenLoopLowerLimit2, "Open Loop Power 2 Lower Limit", -17.5),
    KAV_FIELD(P, OpenLoopUpperLimit2, "Open Loop Power 2 Upper Limit", 1.5),
    KAV_FIELD(P, OpenLoopBsLevel3, "Open Loop Power 3 BS Level", -93.5),
    KAV_FIELD(P, OpenLoopLowerLimit3, "Open Loop Power 3 Lower Limit", 11.5),
    KAV_FIELD(P, OpenLoopUpperLimit3, "Open Loop Power 3 Upper Limit", 29.5),
    KAV_FIELD(P, PeakPhaseErrorUpperLimit, "Peak Phase Error Upper Limit", 20.0),
    KAV_FIELD(P, RmsPhaseErrorUpperLimit, "RMS Phase Error Upper Limit", 10.0),
    KAV_FIELD(P, RxAveraging, "RX Averaging", 10),
    KAV_FIELD(P, TimingErrorUpperLimit, "Timing Error Upper Limit", 1.0),
    KAV_FIELD(P, TxAveraging, "TX Averaging", 10),
    KAV_FIELD(P, PowerAveraging, "Power Averaging", 10),
    KAV_FIELD(P, WaveformQualityLowerLimit, "Waveform Quality Lower Limit", 0.944),
    KAV_FIELD(P, SbFrequencyOffset, "SB Frequency Offset", 900.0),
    KAV_FIELD(P, SbLowFrequencyUpperLimit, "SB Low Frequency Upper Limit", -43.0),
    KAV_FIELD(P, SbHighFrequencyUpperLimit, "SB High Frequency Upper Limit", -43.0),
    KAV_FIELD(P, MeasurementMode, "Measurement Mode", 1),
    KAV_FIELD(P, Optimization, "Optimization", 0).Keep(),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, ConfidenceLevel, "Confidence Level", 95.0),
    KAV_FIELD(P, CdpResultOrder, "CDP Result Order", 0),
    KAV_FIELD(P, CdpAveraging, "CDP Averaging", 10),
    KAV_FIELD(P, CdpSpreadingFactor, "CDP Spreading Factor", 0),
    KAV_FIELD(P, CdpUpperLimit, "CDP Upper Limit", -23.0),
    KAV_FLAG(P, CheckLeakage, "Check Leakage", true),
    KAV_FIELD(P, AcpAveraging, "ACP Averaging", 100),
    KAV_ELEMENT(P, AcpOffset, 0, "ACP1 Offset", 870.0),
    KAV_ELEMENT(P, AcpOffset, 1, "ACP2 Offset", 885.0),
    KAV_ELEMENT(P, AcpOffset, 2, "ACP3 Offset", 900.0),
    KAV_ELEMENT(P, AcpOffset, 3, "ACP4 Offset", 1980.0),
    KAV_ELEMENT(P, AcpEnable, 0, "ACP1 Enable", true).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, AcpEnable, 1, "ACP2 Enable", true).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, AcpEnable, 2, "ACP3 Enable", true).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, AcpEnable, 3, "ACP4 Enable", true).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, AcpUpperLimit, 0, "ACP1 Upper Limit", -43.0),
    KAV_ELEMENT(P, AcpUpperLimit, 1, "ACP2 Upper Limit", -43.0),
    KAV_ELEMENT(P, AcpUpperLimit, 2, "ACP3 Upper Limit", -43.0),
    KAV_ELEMENT(P, AcpUpperLimit, 3, "ACP4 Upper Limit", -54.0),
    KAV_FLAG(P, OptimizeTrigger, "Optimize Trigger", false).Keep(),
    KAV_FIELD(P, ServiceOption, "Service Option", 0).Keep(),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
};

// A curve lies behind the block where the selection puts it, or is left out.
template <int Step>
size_t CurveRowAt(const void* params) {
  // Both helpers answer from the selected tests alone, so a block saved with one selection has to
  // be read with the same one. They also translate the block header's mark for a missing curve
  // into the one the field table understands.
  const size_t at = CurveAt(static_cast<const P*>(params)->SelectedTests, Step);
  return at == kAbsent ? kav::kNotPlaced : at;
}
template <int Signal>
size_t CdpRowAt(const void* params) {
  const size_t at = CdpCurveAt(static_cast<const P*>(params)->SelectedTests, Signal);
  return at == kAbsent ? kav::kNotPlaced : at;
}
int CurvePointCount(const void*) { return static_cast<int>(kCurvePoints); }
// The stored length is fixed. With spreading factor 16 the first 16 values are filled and the rest
// of the array is saved as zeros.
int CdpPointCount(const void*) { return static_cast<int>(kCdpPoints); }
// The placing function is handed nothing but the parameter block, so it cannot be told which curve
// is meant. The step is therefore a template argument, which gives each row a function of its own.
template <int Step>
constexpr kav::Field CurveRow(const char* key) {
  return kav::TailArray(key, kav::ParamType::Double).PlacedBy(&CurveRowAt<Step>).SizedBy(&CurvePointCount);
}
template <int Signal>
constexpr kav::Field CdpRow(const char* key) {
  return kav::TailArray(key, kav::ParamType::Double).PlacedBy(&CdpRowAt<Signal>).SizedBy(&CdpPointCount);
}

// A judged value under its key, then its passed flag and executed byte under the key with " Passed" and " Executed".
#define C2KSUITE_RESULT_ROWS(member, key)            \
  KAV_FIELD(M, member, key, 0),                      \
      KAV_FLAG(M, member##Passed, key " Passed", 0), \
      KAV_FIELD(M, member##Executed, key " Executed", 0)

// The key texts are what a stored value is found by, so they have to stay letter for letter as
// they are. The executed bytes are plain fields and not flags, because besides 0 and 1 states they
// can hold kExecutedInvalid. In TimeResponse the even elements are the passed flags and the odd
// ones the executed bytes.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, OcnsLevel, "OCNS Level", 0),
    KAV_FLAG(M, OcnsLevelMeasured, "OCNS Level Measured", 0),
    C2KSUITE_RESULT_ROWS(CarrierFeedthru, "Carrier Feedthru"),
    C2KSUITE_RESULT_ROWS(CarrierFrequencyError, "Carrier Frequency Error"),
    C2KSUITE_RESULT_ROWS(ClosedLoopDownRange, "Closed Loop Power Down Range"),
    C2KSUITE_RESULT_ROWS(ClosedLoopUpRange, "Closed Loop Power Up Range"),
    C2KSUITE_RESULT_ROWS(EvmPeak, "EVM Peak"),
    C2KSUITE_RESULT_ROWS(EvmRms, "EVM RMS"),
    C2KSUITE_RESULT_ROWS(Fer, "FER"),
    C2KSUITE_RESULT_ROWS(IqImbalance, "IQ Imbalance"),
    C2KSUITE_RESULT_ROWS(MagnitudeErrorPeak, "Magnitude Error Peak"),
    C2KSUITE_RESULT_ROWS(MagnitudeErrorRms, "Magnitude Error RMS"),
    C2KSUITE_RESULT_ROWS(MaximumPower, "Maximum Power"),
    C2KSUITE_RESULT_ROWS(MinimumPower, "Minimum Power"),
    C2KSUITE_RESULT_ROWS(OpenLoopPower1, "Open Loop Power 1"),
    C2KSUITE_RESULT_ROWS(OpenLoopPower2, "Open Loop Power 2"),
    C2KSUITE_RESULT_ROWS(OpenLoopPower3, "Open Loop Power 3"),
    C2KSUITE_RESULT_ROWS(PeakPhaseError, "Peak Phase Error"),
    C2KSUITE_RESULT_ROWS(RmsPhaseError, "RMS Phase Error"),
    C2KSUITE_RESULT_ROWS(TimingError, "Timimg Error"),
    C2KSUITE_RESULT_ROWS(WaveformQuality, "Waveform Quality"),
    KAV_FLAG(M, GatedPassed, "Gated Power Passed", 0),
    KAV_FIELD(M, GatedExecuted, "Gated Power Executed", 0),
    KAV_ELEMENT(M, TimeResponse, 0, "Open Loop Time Response Step 1 Passed", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, TimeResponse, 1, "Open Loop Time Response Step 1 Executed", 0),
    KAV_ELEMENT(M, TimeResponse, 2, "Open Loop Time Response Step 2 Passed", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, TimeResponse, 3, "Open Loop Time Response Step 2 Executed", 0),
    KAV_ELEMENT(M, TimeResponse, 4, "Open Loop Time Response Step 3 Passed", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, TimeResponse, 5, "Open Loop Time Response Step 3 Executed", 0),
    KAV_ELEMENT(M, TimeResponse, 6, "Open Loop Time Response Step 4 Passed", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, TimeResponse, 7, "Open Loop Time Response Step 4 Executed", 0),
    C2KSUITE_RESULT_ROWS(SbLowerLevel, "SB Lower Frequency Level"),
    C2KSUITE_RESULT_ROWS(SbHigherLevel, "SB Higher Frequency Level"),
    KAV_FLAG(M, CurveRead1, "Open Loop Time Response Graph Step 1 Executed", 0),
    KAV_FLAG(M, CurveRead2, "Open Loop Time Response Graph Step 2 Executed", 0),
    KAV_FLAG(M, CurveRead3, "Open Loop Time Response Graph Step 3 Executed", 0),
    KAV_FLAG(M, CurveRead4, "Open Loop Time Response Graph Step 4 Executed", 0),
    KAV_FLAG(M, CdpIPassed, "CDP I Passed", 0),
    KAV_FLAG(M, CdpQPassed, "CDP Q Passed", 0),
    KAV_FLAG(M, CdpPassed, "CDP Passed", 0),
    KAV_FIELD(M, CdpExecuted, "CDP Executed", 0),
    KAV_FIELD(M, AcpChannelPower, "ACP Channel Power", 0),
    KAV_FIELD(M, AcpExecuted, "ACP Executed", 0),
    KAV_FLAG(M, AcpPassed, "ACP Passed", 0),
    KAV_FIELD(M, Acp, "ACP", 0),
    KAV_FIELD(M, AcpGraph, "ACP Graph", 0),
    CurveRow<0>("Open Loop Time Response Graph Step 1"),
    CurveRow<1>("Open Loop Time Response Graph Step 2"),
    CurveRow<2>("Open Loop Time Response Graph Step 3"),
    CurveRow<3>("Open Loop Time Response Graph Step 4"),
    CdpRow<0>("CDP Graph I"),
    CdpRow<1>("CDP Graph Q"),
};
#undef C2KSUITE_RESULT_ROWS

// ---------------------------------------------------------------- the selection and the mask

bool Any(uint32_t selected, uint32_t bits) { return (selected & bits) != 0; }

// Translates what the user selected into the tester measurements to run. EVM and frequency error
// together give the modulation and the overview bit; OverviewAlone is then false, and the
// frequency error is taken from the modulation measurement. The HPSK bit is not set here: step 15
// adds it once the tester has told the radio configuration.
int32_t MaskOf(uint32_t s) {
  int32_t mask = 0;
  if (Any(s, kFer)) mask |= kMaskFer;
  if (Any(s, kSideband)) mask |= kMaskSideband;
  if (Any(s, kFrequencyError | kWaveformQuality | kTimeError)) mask |= kMaskOverview;
  if (Any(s, kCarrierFeedthrough | kEvm | kIqImbalance | kMagnitudeError | kPhaseError)) mask |= kMaskModulation;
  return mask;
}
bool Hpsk(int32_t mask) { return (mask & kMaskHpsk) != 0; }
// The overview values come from the overview measurement only while the modulation measurement is not run.
bool OverviewAlone(int32_t mask) { return (mask & kMaskOverview) != 0 && (mask & kMaskModulation) == 0; }
// Sideband suppression or the overview values need the overview measurement of steps 19/20.
bool NeedsOverview(int32_t mask) { return (mask & kMaskSideband) != 0 || OverviewAlone(mask); }
// At most one of these three predicates holds for a mask. They decide between step 18, step 19 and
// the pair 20/21, and ExecuteTest, EvaluateResult and DemoResult all ask them, so an answer is
// evaluated under the condition under which it was requested.
bool FerAlone(int32_t mask) { return (mask & kMaskFer) != 0 && !NeedsOverview(mask); }
bool OverviewWithoutFer(int32_t mask) { return (mask & kMaskFer) == 0 && NeedsOverview(mask); }
bool OverviewWithFer(int32_t mask) { return (mask & kMaskFer) != 0 && NeedsOverview(mask); }

// The stored blocks never hold an address: the curve slots are 0 whatever an older block held.
void ClearSlots(M& m) {
  m.CurveSlot1 = m.CurveSlot2 = m.CurveSlot3 = m.CurveSlot4 = 0;
  m.CdpSlotI = m.CdpSlotQ = 0;
}

// Gives the flag of curve 0 to 3 as a reference, so callers can both read and set it. The index is
// not checked.
uint8_t& CurveRead(M& m, int step) {
  uint8_t* flags[] = {&m.CurveRead1, &m.CurveRead2, &m.CurveRead3, &m.CurveRead4};
  return *flags[step];
}

// A curve of the block copied in or out (the tail carries no alignment promise).
std::vector<double> CurveIn(const void* measset, size_t at, size_t points) {
  // A curve the selection leaves out comes back as zeros in the wanted length, so a caller can
  // draw or index it without asking first.
  std::vector<double> values(points, 0.0);
  if (at != kAbsent) std::memcpy(values.data(), static_cast<const uint8_t*>(measset) + at, points * sizeof(double));
  return values;
}
// Copies as many values as the vector holds. The caller has to size it to the room in the block,
// kCurvePoints or kCdpPoints, or it would run into the next curve. Without a place in the block
// nothing is written.
void StoreCurve(void* measset, size_t at, const std::vector<double>& values) {
  if (at != kAbsent) std::memcpy(static_cast<uint8_t*>(measset) + at, values.data(), values.size() * sizeof(double));
}

// The recorded step response the demo shows: a smooth rise from 0 dB to about 18.4 dB with a ripple of
// some tenths, its first values as recorded.
const std::vector<double>& DemoCurve() {
  // Built on first use and then shared; the returned reference stays valid for the rest of the
  // program.
  static const std::vector<double> curve = [] {
    std::vector<double> c(kCurvePoints);
    for (size_t i = 0; i < c.size(); ++i) {
      const double x = static_cast<double>(i);
      // The rise has a constant of 77.6 points: at point 78 the exponential part has reached about
      // 63 % of 18.5, near 11.7 dB, and the sine moves the value by at most 0.3 dB around it.
      c[i] = 18.5 * (1.0 - std::exp(-x / 77.6)) + 0.3 * std::sin(x * 0.7);
    }
    c[0] = 0.0;
    c[1] = -0.05;
    c[2] = 0.78;
    c[3] = 1.3;
    return c;
  }();
  return curve;
}

// The level steps of the time response: the tester's commands of each.
struct TimeResponseStep {
  const char* level;
  const char* direction;
};
// Each entry starts at the level where the previous one ended, given the 20 dB step that
// ExecuteTest sends with it: -60 up to -40, -40 down to -60, -60 down to -80, -80 up to -60. The
// order is the order of steps 46, 48, 50 and 52 and of the four stored curves.
constexpr TimeResponseStep kTimeSteps[] = {{"%i;CONF:POW:OLTR:IBSP -60.0", "%i;CONF:POW:OLTR:PSD UP"},
                                           {"%i;CONF:POW:OLTR:IBSP -40.0", "%i;CONF:POW:OLTR:PSD DOWN"},
                                           {"%i;CONF:POW:OLTR:IBSP -60.0", "%i;CONF:POW:OLTR:PSD DOWN"},
                                           {"%i;CONF:POW:OLTR:IBSP -80.0", "%i;CONF:POW:OLTR:PSD UP"}};

// The three open-loop power measurements: their selection bit and report name, the base station's level, the limits
// and where the result goes.
struct OpenLoop {
  uint32_t bit;
  int nameId;
  // Members are named by pointer, so one piece of code in the run, the evaluation, the demo and
  // the report serves all three measurements.
  double P::*bsLevel;
  double P::*lower;
  double P::*upper;
  double M::*power;
  uint8_t M::*passed;
  uint8_t M::*executed;
};
// The position fixes the steps: entry k sets its level in step 25 + 2k and is read in step 26 +
// 2k. Entries must keep their order, and another one would need steps of its own.
constexpr OpenLoop kOpenLoops[] = {
    {kOpenLoop1, IDS_OPEN_LOOP1, &P::OpenLoopBsLevel1, &P::OpenLoopLowerLimit1, &P::OpenLoopUpperLimit1,
     &M::OpenLoopPower1, &M::OpenLoopPower1Passed, &M::OpenLoopPower1Executed},
    {kOpenLoop2, IDS_OPEN_LOOP2, &P::OpenLoopBsLevel2, &P::OpenLoopLowerLimit2, &P::OpenLoopUpperLimit2,
     &M::OpenLoopPower2, &M::OpenLoopPower2Passed, &M::OpenLoopPower2Executed},
    {kOpenLoop3, IDS_OPEN_LOOP3, &P::OpenLoopBsLevel3, &P::OpenLoopLowerLimit3, &P::OpenLoopUpperLimit3,
     &M::OpenLoopPower3, &M::OpenLoopPower3Passed, &M::OpenLoopPower3Executed},
};

// ---------------------------------------------------------------- the item

class myTestItem : public meas::ItemFrame<P, M, meas::Takes::Attenuations> {
public:
  myTestItem() : ItemFrame(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  // The size depends on the selection because the curves lie behind the fixed block. StoreCurve
  // writes there, so the caller's buffer must have this size for the same selected tests. Without
  // parameters the fixed block alone is counted.
  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(M));
    return static_cast<int32_t>(MeasSizeOf(static_cast<const P*>(initset)->SelectedTests));
  }
  // The slots are cleared on both sides of the load: before it, so nothing old is passed on, and
  // after it, so they are 0 whatever the load leaves in the block.
  void LoadMeasdata(void* link, void* initset, void* measset) override {
    ClearSlots(*static_cast<M*>(measset));
    TableItem::LoadMeasdata(link, initset, measset);
    ClearSlots(*static_cast<M*>(measset));
  }
  void SaveMeasdata(void* link, void* initset, void* measset) override {
    ClearSlots(*static_cast<M*>(measset));
    TableItem::SaveMeasdata(link, initset, measset);
  }

  void ConfigureTest(void* initset) override;
  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;

private:
  template <class... Args>
  void Q(const char* format, Args... args) {
    // The first %i of each format is the number in front of the semicolon, as in "10;SIGN:STAT?".
    // QueueTester supplies it; callers pass just the values for the conversions after it.
    QueueTester(*Link, format, args...);
  }
  void Frun(const P& p) {
    // Free-running trigger is used only where step 17 found full-rate frames. Steps 16 and 17 set
    // the flag anew during a run, so it must not be asked before them.
    if (p.OptimizeTrigger != 0) Q("%i;TRIG:SOUR FRUN");
  }
  // Levels go out with one decimal, so a level of -93.54 is sent as -93.5.
  void BsLevel(double level) { Q("%i;PROC:BSS:POW:CDMA %3.1f", level); }
  void FerSetup(const P& p);
  void Overview(const P& p, bool hpsk);
  // Informs and lets the run go on, unlike StopItemWithMessage. It is used where a selected
  // measurement does not fit the modulation and is left out.
  void Message(int id) { kav::MessageBox(kav::LoadString(ModuleHandle, id), "Kavro", kav::MB_OK); }
  // The split answer, or a stop with string 4 when it has fewer than `least` parts.
  bool Parts(size_t least);
  // What the evaluation and the demo start from: the blocks (the measurement block's unused slots cleared), the
  // step, the selected tests and the optimisation mask.
  struct Entered {
    P& p;
    M& m;
    int step;
    uint32_t selected;
    // A copy taken on entry. When step 15 adds the HPSK bit to the parameters, this value does not
    // change; the next step sees it through its own Enter.
    int32_t mask;
  };
  Entered Enter(void* link, void* initset, void* measset) {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    ClearSlots(m);
    return {p, m, Link->StepNumber, p.SelectedTests, p.Optimization};
  }
  // A step whose answer says the phone is not synchronised: repeated, or once `most` tries were made, a stop with
  // string IDS_SYNC_LOST.
  void RepeatOrStop(int32_t most) {
    // RetryCount already includes the try being evaluated. With `most` = 2 the first bad answer
    // finds 1 and repeats, the second finds 2 and stops the item. In step 39 the repeats for a
    // level adjustment raise the count too.
    if (RetryCount >= most)
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_SYNC_LOST);
    else
      Link->StepResult = StepRepeat;
  }
  // Part k as the item keeps it: a value the tester did not give ("NAN", a text, no finite number) is kept, and
  // shown, as no number and remembered, with its rule reading, as unread for the judgement of this step.
  double Store(double& target, size_t k) {
    // The address of the target is the key under which RuleReading finds the value again. Judge
    // and IsUnread must therefore be given the same member of the block and not a copy of it.
    const std::optional<double> reading = kav::ReadPart(Link->AnswerParts, k);
    target = kav::KeptReading(reading);
    if (!reading) {
      if (UnreadCount < kMaxUnread)
        Unread[UnreadCount++] = {&target, kav::PartNumber(Link->AnswerParts, k)};
      else
        UnreadOverflow = true;
    }
    return target;
  }
  // A closed-loop range: the power the step reads plus 15 dB; a power kept as no number gives no range.
  static double PlusFifteen(double power) { return kav::IsNoNumber(power) ? power : power + 15.0; }
  // The maximum stands one part after its average. For the lower sideband, called with 15, mode 0
  // takes part 15 and any other mode part 16.
  double Field(double& target, const P& p, size_t average) {
    return Store(target, p.MeasurementMode == 0 ? average : average + 1);
  }
  // The rule's reading of an unread value (a text as 0, a number too large as its infinity), or none.
  const double* RuleReading(const double& value) const {
    // Addresses are compared, not values, so two fields holding the same number are kept apart.
    // The list covers one step: a value stored in an earlier step counts as read.
    for (size_t i = 0; i < UnreadCount; ++i)
      if (Unread[i].first == &value) return &Unread[i].second;
    // More unread values than the list holds: none of this step's may pass, judged as the text reads (0).
    if (UnreadOverflow) return &kNoReading;
    return nullptr;
  }
  bool IsUnread(const double& value) const { return RuleReading(value) != nullptr; }
  // The value as the rule reads it: the kept value, or for an unread one its rule reading.
  double AsRead(const double& value) const {
    const double* rule = RuleReading(value);
    return rule != nullptr ? *rule : value;
  }
  // A value the tester did not give is judged as the rule reads it where that fails (`offset` is what the rule
  // adds to the part), and is invalid where it would pass.
  void Judge(const double& value, LimitTest test, double lower, double upper, uint8_t& passed, uint8_t& executed,
             double offset = 0.0) {
    // Worked through: an FER answered "NAN" reads as 0, which would pass below 0.1, so the result
    // is invalid. A closed-loop up range answered the same way reads as 0 + 15 = 15, which misses
    // the lower limit of 24, so it is a plain fail.
    const double* rule = RuleReading(value);
    kav::JudgeReading(*Link, rule != nullptr ? std::nullopt : std::optional<double>(value),
                      rule != nullptr ? *rule + offset : value, test, lower, upper, passed, executed);
  }
  void EvaluateFer(const P& p, M& m);
  void EvaluateOverview(const P& p, M& m, int32_t mask);
  void EvaluateModulation(const P& p, M& m, int32_t mask);
  void JudgeFrequencyError(const P& p, M& m);
  void JudgeTimingAndWaveform(const P& p, M& m);
  void OverviewVerdicts(const P& p, M& m);
  void ModulationVerdicts(const P& p, M& m, int32_t mask);
  void EvaluateAcp(const P& p, M& m);
  void FillAcpGraph(const P& p, M& m);
  void Mask(kav::Rect& plot, graphaxis& x, graphaxis& y, const std::vector<std::pair<double, double>>& points);

  // Raised when step 36 or 39 is executed and cleared in steps 35 and 38, so the maximum power and
  // the closed loop each start from 0. It lives in the item and not in a block, as it has to
  // survive a repeated step.
  int32_t RetryCount = 0;
  // How often the closed loop moved the base station level before the phone sent -15 dBm.
  static constexpr int32_t kMaxLevelAdjustments = 10;
  // Counted apart from RetryCount, which is meant for answers without synchronisation. Step 38
  // clears both.
  int32_t LevelAdjustments = 0;
  // The values of the step being evaluated that the tester did not give.
  // A plain array: the item is freed without its destructor, so it holds nothing on the heap. No step reads
  // more parts than this.
  static constexpr size_t kMaxUnread = 128;
  // A member and not a literal, because RuleReading returns its address.
  static constexpr double kNoReading = 0.0;
  // Holds pointers into the measurement block of the current call. EvaluateResult resets the count
  // first, so pointers left from an earlier step are not looked at.
  std::pair<const double*, double> Unread[kMaxUnread] = {};
  size_t UnreadCount = 0;
  bool UnreadOverflow = false;
  // Whether the code domain power's I answer (step 58) was not given.
  bool CdpIUnread = false;
  bool CdpIFails = false;  // and whether its integer is other than 0
};

// ---------------------------------------------------------------- dialogs

void myTestItem::ConfigureTest(void* initset) {
  using kav::dlg::DialogModel;
  const auto at = [](size_t offset) { return static_cast<long>(offset); };

  // The two limit dialogs are built before the main one, whose buttons hold references to them.
  // All three live until RunDialog returns at the end of this function; moving one into an inner
  // scope would leave a button with a dangling reference.
  DialogModel limits1(ModuleHandle, IDD_LIMITS1, IDS_LIMITS1_CAPTION);
  limits1.Picture(IDC_PICTURE, IDB_PICTURE);
  const auto number = [](DialogModel& d, int labelId, int id, const kav::dlg::Binding& field) {
    d.Label(IDC_STATIC, labelId);
    d.Double(id, field);
  };
  const auto whole = [](DialogModel& d, int labelId, int id, const kav::dlg::Binding& field) {
    d.Label(IDC_STATIC, labelId);
    d.UInt(id, field);
  };
  // Bind finds the field by its stored key, so the text here has to match a row of kParamFields
  // exactly.
  number(limits1, IDS_LIM_FREQ, 9027, Bind("Carrier Frequency Error Upper Limit"));
  number(limits1, IDS_LIM_WAVEFORM, 9028, Bind("Waveform Quality Lower Limit"));
  number(limits1, IDS_LIM_TIME, 9035, Bind("Timing Error Upper Limit"));
  limits1.Group(IDC_STATIC, IDS_CHK_SIDEBAND);
  number(limits1, IDS_LIM_SB_OFFSET, 9042, Bind("SB Frequency Offset"));
  number(limits1, IDS_LIM_SB_LOWER, 9038, Bind("SB Low Frequency Upper Limit"));
  number(limits1, IDS_LIM_SB_HIGHER, 9039, Bind("SB High Frequency Upper Limit"));
  // The ACP frame is a table: a row for each ACP under the column titles "Offset" and "Upper Limit".
  limits1.Group(IDC_STATIC, IDS_CHK_ACP);
  // An empty label fills the first cell of the title row, above the check boxes, so that the two
  // titles stand over the number columns.
  limits1.Label(IDC_STATIC, 0).y = 1;
  limits1.Label(IDC_STATIC, IDS_LIM_OFFSET).y = 1;
  limits1.Label(IDC_STATIC, IDS_LIM_UPPER).y = 1;
  // The control numbers of a row are not consecutive, so they are listed: position i of all three
  // arrays belongs to ACP i + 1.
  static constexpr int kAcpCheck[] = {5000, 9044, 5001, 9012};
  static constexpr int kAcpOffset[] = {9069, 9071, 9072, 9073};
  static constexpr int kAcpLimit[] = {9045, 9046, 9047, 9048};
  for (size_t i = 0; i < 4; ++i) {
    // Row 1 holds the titles, so ACP1 stands in row 2 and ACP4 in row 5.
    const int row = 2 + static_cast<int>(i);
    // Array elements are bound by offset: the enable flags are one byte apart, the offsets and
    // limits the size of a double. The limit box takes -80 to 0 dB.
    limits1.Check(kAcpCheck[i], IDS_LIM_ACP1 + static_cast<int>(i), BindAt(offsetof(P, AcpEnable) + i)).y = row;
    limits1.Double(kAcpOffset[i], BindAt(offsetof(P, AcpOffset) + i * sizeof(double))).y = row;
    limits1.Double(kAcpLimit[i], BindAt(offsetof(P, AcpUpperLimit) + i * sizeof(double)), -80.0, 0.0).y = row;
  }
  whole(limits1, IDS_LIM_ACP_AVERAGING, 24001, Bind("ACP Averaging"));
  // The modulation and FER limits stand outside the ACP frame.
  limits1.GroupEnd();
  number(limits1, IDS_LIM_IQ, 9037, Bind("IQ Imbalance Upper Limit"));
  number(limits1, IDS_LIM_FEEDTHROUGH, 9036, Bind("Carrier Feedthru Upper Limit"));
  number(limits1, IDS_LIM_MAG_RMS, 9033, Bind("RMS Magnitude Error Upper Limit"));
  number(limits1, IDS_LIM_MAG_PEAK, 9034, Bind("Peak Magnitude Error Upper Limit"));
  number(limits1, IDS_LIM_EVM_RMS, 9031, Bind("EVM RMS Upper Limit"));
  number(limits1, IDS_LIM_EVM_PEAK, 9032, Bind("EVM Peak Upper Limit"));
  number(limits1, IDS_LIM_PHASE_RMS, 9025, Bind("RMS Phase Error Upper Limit"));
  number(limits1, IDS_LIM_PHASE_PEAK, 9026, Bind("Peak Phase Error Upper Limit"));
  whole(limits1, IDS_LIM_TX_AVERAGING, 9043, Bind("TX Averaging"));
  // The stored number is what Field tests: 0 takes the average parts of the overview and
  // modulation answers, 1 the maximum parts.
  limits1.Radio(9029, Bind("Measurement Mode"), {{IDS_LIM_AVERAGE, {}, 0}, {IDS_LIM_MAXIMUM, {}, 1}});
  number(limits1, IDS_LIM_FER, 9024, Bind("FER Upper Limit"));
  limits1.Label(IDC_STATIC, IDS_LIM_CONFIDENCE);
  limits1.Double(9041, Bind("Confidence Level"), 85.0, 100.0);
  whole(limits1, IDS_LIM_RX_AVERAGING, 9040, Bind("RX Averaging"));
  limits1.Button(kav::IDOK, 0, kav::IDOK);

  DialogModel limits2(ModuleHandle, IDD_LIMITS2, IDS_LIMITS2_CAPTION);
  limits2.Picture(IDC_PICTURE, IDB_PICTURE);
  // The three ids and the three keys of an entry run in the same order: base station level, lower
  // limit, upper limit.
  const struct {
    int groupId;
    int ids[3];
    const char* keys[3];
  } kOpenLoop[] = {
      {IDS_GROUP_OPEN_LOOP1, {9039, 9052, 9043},
       {"Open Loop Power 1 BS Level", "Open Loop Power 1 Lower Limit", "Open Loop Power 1 Upper Limit"}},
      {IDS_GROUP_OPEN_LOOP2, {9040, 9054, 9053},
       {"Open Loop Power 2 BS Level", "Open Loop Power 2 Lower Limit", "Open Loop Power 2 Upper Limit"}},
      {IDS_GROUP_OPEN_LOOP3, {9038, 9042, 9041},
       {"Open Loop Power 3 BS Level", "Open Loop Power 3 Lower Limit", "Open Loop Power 3 Upper Limit"}},
  };
  for (const auto& g : kOpenLoop) {
    limits2.Group(IDC_STATIC, g.groupId);
    number(limits2, IDS_LIM_BS_POWER, g.ids[0], Bind(g.keys[0]));
    number(limits2, IDS_LIM_LOWER_DBM, g.ids[1], Bind(g.keys[1]));
    number(limits2, IDS_LIM_UPPER_DBM, g.ids[2], Bind(g.keys[2]));
  }
  whole(limits2, IDS_LIM_POWER_AVERAGING, 9049, Bind("Power Averaging"));
  limits2.Group(IDC_STATIC, IDS_GROUP_CLOSED_LOOP);
  number(limits2, IDS_LIM_UP_RANGE, 9050, Bind("Closed Loop Up Range"));
  number(limits2, IDS_LIM_DOWN_RANGE, 9051, Bind("Closed Loop Down Range"));
  limits2.Group(IDC_STATIC, IDS_GROUP_MAX_POWER);
  number(limits2, IDS_LIM_BS_POWER, 9044, Bind("Maximum Power BS Level"));
  number(limits2, IDS_LIM_LOWER_DBM, 9046, Bind("Maximum Power Lower Limit"));
  number(limits2, IDS_LIM_UPPER_DBM, 9045, Bind("Maximum Power Upper Limit"));
  limits2.Group(IDC_STATIC, IDS_GROUP_MIN_POWER);
  number(limits2, IDS_LIM_BS_POWER, 9047, Bind("Minimum Power BS Level"));
  number(limits2, IDS_LIM_UPPER_DBM, 9048, Bind("Minimum Power Upper Limit"));
  limits2.Group(IDC_STATIC, IDS_GROUP_CDP);
  limits2.Label(IDC_STATIC, IDS_LIM_RESULT_ORDER);
  limits2.Combo(7002, Bind("CDP Result Order"), {{IDS_HADAMARD, {}, 0}, {IDS_BIT_REVERSE, {}, 1}});
  limits2.Label(IDC_STATIC, IDS_LIM_SPREADING);
  // The stored value is a position and not the factor: 0 means 32 and 1 means 16. The run, the
  // evaluation and the graphs test it for 1 and take anything else as 32.
  limits2.Combo(7003, Bind("CDP Spreading Factor"), {{IDS_SF32, {}, 0}, {IDS_SF16, {}, 1}});
  whole(limits2, IDS_LIM_CDP_AVERAGING, 9055, Bind("CDP Averaging"));
  limits2.Check(24000, IDS_LIM_LEAKAGE, Bind("Check Leakage"));
  number(limits2, IDS_LIM_UPPER_DB, 9056, Bind("CDP Upper Limit"));
  limits2.Button(kav::IDOK, 0, kav::IDOK);

  DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_PARAMETER);
  whole(model, IDS_PN_OFFSET, 7011, Bind("PN Offset"));
  model.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
  whole(model, IDS_RF_CHANNEL, 7001, Bind("RF Channel"));
  number(model, IDS_LEVEL_DBM, 7006, Bind("RF Level"));
  model.Group(IDC_STATIC, IDS_GROUP_FUNDAMENTAL);
  whole(model, IDS_CHANNEL_LABEL, 7004, Bind("FCH"));
  number(model, IDS_LEVEL_DB, 7005, Bind("FCH Level"));
  whole(model, IDS_FRAME_OFFSET, 7008, Bind("FCH Frame Offset"));
  model.Group(IDC_STATIC, IDS_GROUP_PILOT);
  number(model, IDS_LEVEL_DB, 7012, Bind("Pilot Level"));
  model.Group(IDC_STATIC, IDS_GROUP_IMPAIRMENTS);
  number(model, IDS_FREQ_OFFSET, 9042, Bind("Frequency Offset"));
  model.Check(25000, IDS_AWGN_ACTIVE, Bind("AWGN Active"));
  model.Label(IDC_STATIC, IDS_AWGN_LEVEL);
  // The condition reads the dialog's working copy, so the box follows the AWGN check box while the
  // dialog is open, before anything is accepted.
  model.Double(7013, Bind("AWGN Level")).enabled = [at](const DialogSession& s) {
    return s.WorkingField<uint8_t>(at(offsetof(P, AwgnActive))) != 0;
  };
  model.Group(IDC_STATIC, IDS_GROUP_OCNS);
  model.Check(25001, IDS_OCNS_ACTIVE, Bind("OCNS Active"));

  // A dependent box (graphs of a measurement) is taken only with its measurement, and cleared without it.
  struct Box {
    int id, textId;
    // A bit of 0 marks no box at all but the start of a new frame. A master of 0 means that the
    // box depends on no other.
    uint32_t bit, master;
  };
  static constexpr Box kBoxes[] = {
      {0, 0, 0, 0},
      {9011, IDS_CHK_FREQ, kFrequencyError, 0},
      {9008, IDS_CHK_WAVEFORM, kWaveformQuality, 0},
      {9013, IDS_CHK_TIME, kTimeError, 0},
      {9025, IDS_CHK_SIDEBAND, kSideband, 0},
      {0, 0, 0, 0},
      {9005, IDS_CHK_MAGNITUDE, kMagnitudeError, 0},
      {9006, IDS_CHK_EVM, kEvm, 0},
      {9007, IDS_CHK_PHASE, kPhaseError, 0},
      {9015, IDS_CHK_IQ, kIqImbalance, 0},
      {9022, IDS_CHK_FEEDTHROUGH, kCarrierFeedthrough, 0},
      {9021, IDS_CHK_FER, kFer, 0},
      {9027, IDS_CHK_ACP, kAcp, 0},
      {9028, IDS_CHK_ACP_GRAPH, kAcpGraph, kAcp},
      {0, 0, 0, 0},
      {9010, IDS_CHK_GATED, kGatedPower, 0},
      {9012, IDS_CHK_OPEN_LOOP1, kOpenLoop1, 0},
      {9023, IDS_CHK_OPEN_LOOP2, kOpenLoop2, 0},
      {9024, IDS_CHK_OPEN_LOOP3, kOpenLoop3, 0},
      {9014, IDS_CHK_CLOSED_LOOP, kClosedLoop, 0},
      {9016, IDS_CHK_TIME_RESPONSE, kTimeResponse, 0},
      {9017, IDS_CHK_CURVES, kTimeResponseCurves, kTimeResponse},
      {0, 0, 0, 0},
      {9018, IDS_CHK_MIN_POWER, kMinimumPower, 0},
      {9020, IDS_CHK_MAX_POWER, kMaximumPower, 0},
      {9009, IDS_CHK_CDP, kCdp, 0},
      {9026, IDS_CHK_CDP_GRAPH, kCdpCurves, kCdp},
  };
  const long selected = at(offsetof(P, SelectedTests));
  uint32_t boxBits = 0;
  // Collects the bits that have a box, so that tidy can drop stored bits nobody could see or
  // switch off in the dialog.
  for (const Box& b : kBoxes) boxBits |= b.bit;
  // The box words keep only the bits their boxes show, with every dependent cleared while its master is not set.
  const auto tidy = [selected, boxBits](DialogSession& s) {
    // If the stored word has the ACP graph bit but not the ACP bit, the graph bit is cleared. One
    // pass is enough, whatever the order of the table, because none of the masters depends on
    // another box itself.
    uint32_t bits = s.WorkingField<uint32_t>(selected) & boxBits;
    for (const Box& b : kBoxes)
      if (b.master != 0 && !Any(bits, b.master)) bits &= ~b.bit;
    s.SetWorkingField<uint32_t>(selected, bits);
  };
  for (const Box& b : kBoxes) {
    if (b.bit == 0) {
      model.Group(IDC_STATIC, 0);
      continue;
    }
    // All boxes share one word and own a bit each. They are bound to the same key, and the bit
    // tells them apart.
    kav::dlg::Control& box = model.Bit(b.id, b.textId, Bind("Selected Tests"), b.bit);
    if (b.master != 0) {
      // Copied so that the condition keeps its own value; it is asked while the dialog runs, long
      // after this loop has ended.
      const uint32_t master = b.master;
      box.enabled = [selected, master](const DialogSession& s) { return Any(s.WorkingField<uint32_t>(selected), master); };
    }
    // Set on masters too, so unticking a measurement clears its graph box at once and not just
    // when the dialog is opened again.
    box.onClick = tidy;
  }
  // With attenuations from the table step 14 overwrites both fields, so typing them would have no
  // effect; the boxes are shown but disabled. The question is the same one step 14 asks.
  const bool fromTable = AttTakenFromTable(true);
  model.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  model.Label(IDC_STATIC, IDS_INPUT);
  model.Double(7009, Bind("Attenuation In")).enabled = [fromTable](const DialogSession&) { return !fromTable; };
  model.Label(IDC_STATIC, IDS_OUTPUT);
  model.Double(7010, Bind("Attenuation Out")).enabled = [fromTable](const DialogSession&) { return !fromTable; };
  model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  model.Text(9019, Bind("Description"));
  model.GroupEnd();
  model.Button(IDC_LIMITS1, IDS_LIMITS1_BUTTON, 0).onClick = [&limits1](DialogSession& s) { s.RunSubDialog(limits1); };
  model.Button(IDC_LIMITS2, IDS_LIMITS2_BUTTON, 0).onClick = [&limits2](DialogSession& s) { s.RunSubDialog(limits2); };
  model.Button(kav::IDOK, 0, kav::IDOK);
  model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  // Tidied on opening as well, so a stored selection with a graph but without its measurement is
  // put right before it is shown.
  model.onInit = tidy;
  kav::dlg::RunDialog(model, initset, sizeof(P));
}

// ---------------------------------------------------------------- steps

void myTestItem::FerSetup(const P& p) {
  // Configures the frame error measurement without starting it; the caller queues READ or INIT
  // behind it. The tester gets the limit with two decimals (0.1 goes out as 0.10), while the
  // verdict in EvaluateFer compares with the unrounded parameter.
  Q("%i;CONF:OVER:CQU:CONT:REP SING,CLEX,NONE");
  Q("%i;CONF:OVER:CQU:CONT:FRAM %i", static_cast<int>(p.RxAveraging));
  Q("%i;CONF:OVER:CQU:CAMM:LIM:MFER %3.2f", p.FerUpperLimit);
  Q("%i;CONF:OVER:CQU:CAMM:LIM:CLEV %3.1f", p.ConfidenceLevel);
}

void myTestItem::Overview(const P& p, bool hpsk) {
  const int averaging = static_cast<int>(p.TxAveraging);
  // The parameter is in kHz and the tester takes Hz: 900.0 becomes 900000.0.
  const double offsetHz = p.SbFrequencyOffset * 1000.0;
  // HPSK has its own branch of commands, with the same averaging and sideband offset. The query
  // comes last in both, and its answer is what EvaluateOverview splits.
  if (hpsk) {
    Q("%i;CONF:OVER:OVER:HPSK:CONT %i,SING,NONE,NONE", averaging);
    Q("%i;CONF:OVER:OVER:HPSK:CONT:FOFF:SBS %3.1f", offsetHz);
    Q("%i;READ:SCAL:OVER:OVER:HPSK?");
  } else {
    Q("%i;CONF:OVER:OVER:CONT %i,SING,NONE,NONE", averaging);
    Q("%i;CONF:OVER:OVER:CONT:FOFF:SBS %3.1f", offsetHz);
    Q("%i;READ:SCAL:OVER:OVER?");
  }
}

// Queues the commands of one step; the answer is handled afterwards by EvaluateResult, or
// DemoResult in a demo. A step whose measurement is not selected queues nothing and still returns
// with ItemDone false, so the numbering is the same for any selection. Steps 13 to 17 find out
// about the call, 18 to 23 measure modulation, overview, FER and gating, 24 to 45 powers, 46 to 54
// the time response, 55 ACP and 56 to 59 code domain power.
bool myTestItem::ExecuteTest(void* link, void* initset) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  const int step = Link->StepNumber;
  if (step < 0 || step > kLastStep) return true;
  if (step == 0) {
    if (!kav::cdmameas::OnCdma2000Call(*Link)) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
      return true;
    }
    Link->ItemDone = false;
    // Rebuilt from the selection at each start, which also drops the HPSK bit a former run left in
    // the parameters. The later steps of ExecuteTest and the evaluation take the mask from here,
    // so it must be set before step 15 adds to it.
    p.Optimization = MaskOf(p.SelectedTests);
    return true;
  }
  Link->ItemDone = false;
  const uint32_t s = p.SelectedTests;
  const int32_t mask = p.Optimization;
  const bool hpsk = Hpsk(mask);
  const int powerAveraging = static_cast<int>(p.PowerAveraging);
  // Handed to the shared call steps in the default branch, which set up or check the call with
  // these values.
  const kav::cdmameas::CallValues call{p.RfChannel, p.Fch, p.FchFrameOffset, p.PnOffset};
  switch (step) {
    case 1:
      Q("%i;CONF:ALL:ENV:ENAB OFF");
      Q("%i;INP:STAT?");
      break;
    // The band class has to be known before step 14, where it selects the entry of the attenuation
    // table.
    case 13: Q("%i;CONF:NETW:STAN?"); break;
    case 14: {
      // The table values replace the entered ones in the parameters, so the report's header shows
      // the attenuations that were really used.
      if (AttTakenFromTable(true)) {
        const int channel = static_cast<int>(p.RfChannel);
        p.AttenuationIn = Link->GetCurrentAttIn(channel, Link->CurrentSecAddress, p.BandClass);
        p.AttenuationOut = Link->GetCurrentAttOut(channel, Link->CurrentSecAddress, p.BandClass);
      }
      // The connector was found while the call steps were evaluated. Input and output loss both go
      // to that connector, 1 for a stored 0 and 2 for anything else.
      const bool rf1 = p.Connector == 0;
      Q(rf1 ? "%i;SENS:CORR:LOSS:INP1 %3.1f" : "%i;SENS:CORR:LOSS:INP2 %3.1f", p.AttenuationIn);
      Q(rf1 ? "%i;SENS:CORR:LOSS:OUTP1 %3.1f" : "%i;SENS:CORR:LOSS:OUTP2 %3.1f", p.AttenuationOut);
      // The level is asked only while OCNS is on, and EvaluateResult expects an answer under the
      // same condition. The two tests have to stay alike.
      if (p.OcnsActive != 0) {
        Q("%i;CONF:BSS:LEV:OCNS:ENAB ON");
        Q("%i;CONF:BSS:LEV:OCNS:VAL?");
      } else {
        Q("%i;CONF:BSS:LEV:OCNS:ENAB OFF");
      }
      break;
    }
    case 15: Q("%i;CINF:FCH:RC?"); break;
    case 16:
      BsLevel(p.RfLevel);
      Q("%i;PROC:BSS:LEV:FFCH %3.1f", p.FchLevel);
      Q("%i;PROC:BSS:LEV:FPCH %3.1f", p.PilotLevel);
      // An offset of 0 is sent as OFF and not left out, and the same goes for inactive noise
      // below: a setting made by an earlier item would otherwise stay in the tester.
      if (p.FrequencyOffset != 0.0) Q("%i;CONF:IMP:FOFF %3.1f", p.FrequencyOffset);
      else Q("%i;CONF:IMP:FOFF OFF");
      if (p.AwgnActive != 0) Q("%i;CONF:IMP:LEV:AWGN %3.1f", p.AwgnLevel);
      else Q("%i;CONF:IMP:LEV:AWGN OFF");
      // Two queries in one command line, so one answer comes back with both parts, such as
      // "LOOP;S02D". Step 16 compares it as a whole.
      Q("%i;CONF:SCON:SCL1:SERV?;:CONF:SCON:SCL1:LOOP:SOPT?");
      break;
    case 17:
      // The query differs by service option. For any other option the evaluation of step 16 has
      // already moved past this step.
      if (p.ServiceOption == 2) Q("%i;CONF:SCON:SCL1:LOOP:S02D:FCH:FRAT?");
      else if (p.ServiceOption == 9) Q("%i;CONF:SCON:SCL1:LOOP:S09D:FCH:FRAT?");
      else if (p.ServiceOption == 55) Q("%i;CONF:SCON:SCL1:LOOP:S55D:FCH:FRAT?");
      break;
    case 18:
      if (!FerAlone(mask)) break;
      Frun(p);
      FerSetup(p);
      Q("%i;READ:SCAL:OVER:CQU?");
      break;
    case 19:
      if (!OverviewWithoutFer(mask)) break;
      // The free-running trigger is not requested for HPSK, here and in steps 20 and 22.
      if (!hpsk) Frun(p);
      Overview(p, hpsk);
      break;
    case 20:
      if (!OverviewWithFer(mask)) break;
      if (!hpsk) Frun(p);
      FerSetup(p);
      // The frame error measurement is started and not waited for; it runs while the overview is
      // read. The one answer of this step is the overview's, and step 21 fetches the frame error
      // rate.
      Q("%i;INIT:OVER:CQU");
      Overview(p, hpsk);
      break;
    case 21:
      if (OverviewWithFer(mask)) Q("%i;FETC:SCAL:OVER:CQU?");
      break;
    case 22:
      if ((mask & kMaskModulation) == 0) break;
      if (hpsk) {
        Q("%i;CONF:MOD:OVER:HPSK:CONT %i,SING,NONE,NONE", static_cast<int>(p.TxAveraging));
        Q("%i;READ:SCAL:MOD:OVER:HPSK?");
      } else {
        Frun(p);
        Q("%i;CONF:MOD:OVER:CONT %i,SING,NONE,NONE", static_cast<int>(p.TxAveraging));
        Q("%i;READ:SCAL:MOD:OVER?");
      }
      break;
    case 23:
      if (!Any(s, kGatedPower)) break;
      // Gated power is not measured on HPSK: the user is told, nothing is queued, and the
      // evaluation skips the step on the same condition. The result stays not executed and the run
      // goes on.
      if (hpsk) {
        Message(IDS_NO_GATED);
        break;
      }
      Q("%i;TRIG:SOUR INT");
      Q("%i;CONF:POW:GOUT:CONT SCAL,%i,SING,NONE,NONE", powerAveraging);
      Q("%i;READ:SCAL:POW:GOUT?");
      break;
    case 24:
      if (!Any(s, kOpenLoop1 | kOpenLoop2 | kOpenLoop3)) break;
      Frun(p);
      Q("%i;PROC:BSS:LEV:FFCH %3.1f", p.FchLevel);
      Q("%i;PROC:BSS:LEV:FPCH %3.1f", p.PilotLevel);
      Q("%i;CONF:NPOW:CONT %i,SING,NONE,NONE", powerAveraging);
      // Power control is held for the open-loop steps, so the phone's power follows the base
      // station level alone. Step 31 sets it back to AUTO and restores the RF level.
      Q("%i;CONF:BSS:PCB HOLD");
      Q("%i;INIT:NPOW");
      break;
    case 25:
    case 27:
    case 29: {
      // Steps 25, 27 and 29 give entries 0, 1 and 2.
      const OpenLoop& o = kOpenLoops[(step - 25) / 2];
      if (!Any(s, o.bit)) break;
      BsLevel(p.*o.bsLevel);
      Q("%i;INIT:NPOW");
      // The pause lies between the new level and the reading in the next step; without it the
      // phone could be measured while it is still moving.
      Link->StepDelay = 500;
      break;
    }
    case 26:
    case 28:
    case 30:
      if (Any(s, kOpenLoops[(step - 26) / 2].bit)) Q("%i;READ:NPOW?");
      break;
    case 31:
      if (!Any(s, kOpenLoop1 | kOpenLoop2 | kOpenLoop3)) break;
      Q("%i;CONF:BSS:PCB AUTO");
      BsLevel(p.RfLevel);
      Q("%i;INIT:NPOW");
      Link->StepDelay = 500;
      break;
    case 32:
    case 35: {
      // Minimum and maximum share their sequence and differ in the expected level, the base
      // station level and the direction of the power control bits. The level range is set by hand
      // here, and steps 34 and 37 return it to automatic.
      const bool minimum = step == 32;
      if (!Any(s, minimum ? kMinimumPower : kMaximumPower)) break;
      Frun(p);
      Q("%i;LEV:MODE MAN");
      Q(minimum ? "%i;LEV:MAX -40.0" : "%i;LEV:MAX 30.0");
      Q("%i;CONF:NPOW:CONT %i,SING,NONE,NONE", powerAveraging);
      Q("%i;INIT:NPOW");
      BsLevel(minimum ? p.MinimumPowerBsLevel : p.MaximumPowerBsLevel);
      Q(minimum ? "%i;CONF:BSS:PCB ADOW" : "%i;CONF:BSS:PCB AUP");
      // The reading of the maximum power in step 36 is repeated without synchronisation, while
      // step 33 is not; the count is needed for the maximum alone.
      if (!minimum) RetryCount = 0;
      Link->StepDelay = 100;
      break;
    }
    case 33:
    case 36:
      if (!Any(s, step == 33 ? kMinimumPower : kMaximumPower)) break;
      Q("%i;READ:NPOW?");
      if (step == 36) ++RetryCount;
      break;
    case 34:
    case 37:
      if (!Any(s, step == 34 ? kMinimumPower : kMaximumPower)) break;
      Q("%i;LEV:MODE AUT");
      Q("%i;CONF:BSS:PCB AUTO");
      BsLevel(p.RfLevel);
      // The expected phone power falls as the base station level rises: with an RF level of -70 it
      // is -73 + 70 = -3 dBm, with -93.5 it is 20.5 dBm.
      Q("%i;LEV:MAX %3.1f", -73.0 - p.RfLevel);
      Link->StepDelay = 100;
      break;
    case 38:
      // The search starts at the level for which the relation of step 34 gives the wanted power:
      // -73 + 58 = -15 dBm. Step 39 then corrects it from what the phone really sends.
      if (Any(s, kClosedLoop)) p.ClosedLoopBsLevel = -58.0;
      RetryCount = 0;
      LevelAdjustments = 0;
      break;
    case 39:
      if (!Any(s, kClosedLoop)) break;
      // One frame is enough here, as the answer is used to adjust the level and not as a result.
      // The step runs again with the corrected level until the phone sends about -15 dBm.
      Q("%i;CONF:OVER:OVER:CONT 1,SING,NONE,NONE");
      BsLevel(p.ClosedLoopBsLevel);
      if (hpsk) {
        Q("%i;TRIG:SOUR INT");
        Q("%i;READ:SCAL:OVER:OVER:HPSK?");
      } else {
        Frun(p);
        Q("%i;READ:SCAL:OVER:OVER?");
      }
      ++RetryCount;
      break;
    case 40:
      if (!Any(s, kClosedLoop)) break;
      // Step 39 set the internal trigger for HPSK; the power readings that follow go back to free
      // run.
      if (hpsk) Q("%i;TRIG:SOUR FRUN");
      BsLevel(p.ClosedLoopBsLevel);
      Q("%i;INIT:NPOW");
      Q("%i;LEV:MODE MAN");
      Q("%i;LEV:MAX -40.0");
      // From about -15 dBm the phone is told to go down all the way. Step 41 reads where it ends,
      // and that power plus 15 is the down range.
      Q("%i;CONF:BSS:PCB ADOW");
      Link->StepDelay = 100;
      break;
    case 41:
    case 44:
      if (!Any(s, kClosedLoop)) break;
      Q("%i;CONF:NPOW:CONT %i,SING,NONE,NONE", powerAveraging);
      Q("%i;READ:NPOW?");
      break;
    case 42:
      if (!Any(s, kClosedLoop)) break;
      // Between the two ranges the phone is brought back under automatic control with -15 dBm
      // expected, so the up range starts from the same power as the down range.
      Q("%i;CONF:BSS:PCB AUTO");
      Q("%i;LEV:MAX -15.0");
      Link->StepDelay = 100;
      break;
    case 43:
      if (!Any(s, kClosedLoop)) break;
      Q("%i;LEV:MODE MAN");
      Q("%i;LEV:MAX 30.0");
      Q("%i;CONF:BSS:PCB AUP");
      Link->StepDelay = 100;
      break;
    case 45:
      if (!Any(s, kClosedLoop)) break;
      // Restores level, power control and range for the steps behind. Step 39 also jumps here when
      // the phone does not settle, so nothing that belongs to a measurement may be put into this
      // step.
      BsLevel(p.RfLevel);
      Q("%i;CONF:BSS:PCB AUTO");
      Q("%i;LEV:MODE AUT");
      break;
    case 46:
    case 48:
    case 50:
    case 52: {
      if (!Any(s, kTimeResponse)) break;
      const TimeResponseStep& t = kTimeSteps[(step - 46) / 2];
      // Trigger and envelope are set once for all four level steps.
      if (step == 46) {
        Q("%i;TRIG:SOUR INT");
        Q("%i;CONF:POW:OLTR:ENV:ENAB ON");
      }
      // Start level and direction go out before the step size and the query. Like all of this
      // table's strings they hold no conversion but the leading number.
      Q(t.level);
      Q(t.direction);
      Q("%i;CONF:POW:OLTR:PST 20.0");
      Q("%i;READ:POW:OLTR?");
      break;
    }
    case 47:
    case 49:
    case 51:
    case 53:
      // Fetches the curve of the level step measured just before. It has to happen before the next
      // READ replaces that result, which is why curve steps alternate with measuring steps.
      if (HasCurves(s)) Q("%i;FETC:ARR:POW:OLTR?");
      break;
    case 54:
      if (Any(s, kTimeResponse)) Q("%i;ABOR:POW:OLTR");
      break;
    case 55: {
      if (!Any(s, kAcp)) break;
      Frun(p);
      Q("%i;CONF:SPEC:ACP:CONT:REP SING,NONE,NONE");
      Q("%i;CONF:SPEC:ACP:CONT:STAT %i", static_cast<int>(p.AcpAveraging));
      static constexpr const char* kOn[] = {
          "%i;CONF:SPEC:ACP:CONT:FOFF:ACP1 %4.2f", "%i;CONF:SPEC:ACP:CONT:FOFF:ACP2 %4.2f",
          "%i;CONF:SPEC:ACP:CONT:FOFF:ACP3 %4.2f", "%i;CONF:SPEC:ACP:CONT:FOFF:ACP4 %4.2f"};
      static constexpr const char* kOff[] = {
          "%i;CONF:SPEC:ACP:CONT:FOFF:ACP1 OFF", "%i;CONF:SPEC:ACP:CONT:FOFF:ACP2 OFF",
          "%i;CONF:SPEC:ACP:CONT:FOFF:ACP3 OFF", "%i;CONF:SPEC:ACP:CONT:FOFF:ACP4 OFF"};
      // An ACP that is not enabled is switched off explicitly, so the tester does not keep an
      // offset from an earlier setup. Offsets are entered in kHz and sent in Hz: 885 becomes
      // 885000.00.
      for (size_t k = 0; k < 4; ++k) {
        if (p.AcpEnable[k] != 0) Q(kOn[k], p.AcpOffset[k] * 1000.0);
        else Q(kOff[k]);
      }
      Q("%i;READ:SPEC:ACP?");
      break;
    }
    case 56:
      // Sent before the selection is looked at: it ends the free-running trigger the earlier steps
      // may have set, whether or not code domain power is measured.
      Q("%i;TRIG:SOUR INT");
      if (!Any(s, kCdp)) break;
      // Code domain power is measured on HPSK alone. Otherwise a message tells so, and steps 57 to
      // 59 and the evaluation leave it out on the same condition.
      if (!hpsk) {
        Message(IDS_NO_CDP);
        break;
      }
      Q("%i;CONF:CDP:CPCC:ENV:ENAB OFF");
      Q("%i;CONF:CDP:CDPW:CONT:REP SING,NONE,NONE");
      Q("%i;CONF:CDP:CDPW:CONT:STAT %i", static_cast<int>(p.CdpAveraging));
      Q(p.CdpResultOrder == 1 ? "%i;CONF:CDP:CDPW:CONT:RORD BITR" : "%i;CONF:CDP:CDPW:CONT:RORD HAD");
      Q(p.CdpSpreadingFactor == 1 ? "%i;CONF:CDP:CDPW:CONT:SFAC 16" : "%i;CONF:CDP:CDPW:CONT:SFAC 32");
      Q(p.CheckLeakage != 0 ? "%i;CONF:CDP:CDPW:LIM:IQLC ON" : "%i;CONF:CDP:CDPW:LIM:IQLC OFF");
      Q("%i;CONF:CDP:CDPW:AVER:LIM:ASYM %3.1f", p.CdpUpperLimit);
      Q("%i;INIT:CDP:CDPW");
      Q("%i;FETC:ARR:CDP:CDPW:ISIG:AVER?");
      break;
    case 57:
    case 58:
    case 59: {
      if (!Any(s, kCdp) || !hpsk) break;
      static constexpr const char* kQueries[] = {"%i;FETC:ARR:CDP:CDPW:QSIG:AVER?",
                                                 "%i;CALC:ARR:CDP:CDPW:ISIG:AVER:MATC:LIM?",
                                                 "%i;CALC:ARR:CDP:CDPW:QSIG:AVER:MATC:LIM?"};
      Q(kQueries[step - 57]);
      break;
    }
    default:
      // Steps 2 to 12 arrive here, the shared sequence that the call items have in common.
      kav::cdmameas::QueueCallRow(*Link, step, call);
      break;
  }
  return true;
}

// ---------------------------------------------------------------- evaluation

bool myTestItem::Parts(size_t least) {
  // The split also fills Link->AnswerParts, which Store, PartIsNan and the others read, so this
  // has to succeed before any part is used. A short answer stops the whole item; callers just
  // leave the step.
  if (kav::SplitNewestAnswer(*Link) >= least) return true;
  kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
  return false;
}

// "NAN" or a field that holds no number is no frame error rate of 0 %: it counts as invalid.
void myTestItem::EvaluateFer(const P& p, M& m) {
  // The rate stands in part 1. The limit is the entered one, and a rate equal to what the demo may
  // draw, 0 up to the limit, has to count as good.
  if (!Parts(2)) return;
  Store(m.Fer, 1);
  Judge(m.Fer, LimitTest::Upper, 0.0, p.FerUpperLimit, m.FerPassed, m.FerExecuted);
}

// The frequency error, the timing error and the waveform quality: the overview and the modulation measurement both
// give them and judge them alike.
void myTestItem::JudgeFrequencyError(const P& p, M& m) {
  const uint32_t s = p.SelectedTests;
  // The error may lie on either side, so its magnitude is compared: a limit of 300 accepts -300 to
  // 300 Hz, the same range the report prints.
  if (Any(s, kFrequencyError))
    Judge(m.CarrierFrequencyError, LimitTest::Magnitude, 0.0, p.CarrierFrequencyErrorUpperLimit,
          m.CarrierFrequencyErrorPassed, m.CarrierFrequencyErrorExecuted);
}

void myTestItem::JudgeTimingAndWaveform(const P& p, M& m) {
  const uint32_t s = p.SelectedTests;
  if (Any(s, kTimeError))
    Judge(m.TimingError, LimitTest::Magnitude, 0.0, p.TimingErrorUpperLimit, m.TimingErrorPassed,
          m.TimingErrorExecuted);
  if (Any(s, kWaveformQuality))
    Judge(m.WaveformQuality, LimitTest::Lower, p.WaveformQualityLowerLimit, 0.0, m.WaveformQualityPassed,
          m.WaveformQualityExecuted);
}

void myTestItem::OverviewVerdicts(const P& p, M& m) {
  JudgeFrequencyError(p, m);
  JudgeTimingAndWaveform(p, m);
}

void myTestItem::EvaluateOverview(const P& p, M& m, int32_t mask) {
  // Part 19 is the highest one read, the maximum of the upper sideband (18 + 1), hence 20 parts.
  if (!Parts(20)) return;
  if ((mask & kMaskSideband) != 0) {
    Field(m.SbLowerLevel, p, 15);
    Field(m.SbHigherLevel, p, 18);
    Judge(m.SbLowerLevel, LimitTest::Upper, 0.0, p.SbLowFrequencyUpperLimit, m.SbLowerLevelPassed,
          m.SbLowerLevelExecuted);
    Judge(m.SbHigherLevel, LimitTest::Upper, 0.0, p.SbHighFrequencyUpperLimit, m.SbHigherLevelPassed,
          m.SbHigherLevelExecuted);
  }
  // When the modulation measurement runs as well, step 22 delivers these three values. Judging
  // them here too would count the verdicts twice.
  if (OverviewAlone(mask)) {
    Field(m.CarrierFrequencyError, p, 6);
    Field(m.WaveformQuality, p, 12);
    Field(m.TimingError, p, 9);
    OverviewVerdicts(p, m);
  }
}

void myTestItem::ModulationVerdicts(const P& p, M& m, int32_t mask) {
  const uint32_t s = p.SelectedTests;
  if (Any(s, kCarrierFeedthrough))
    Judge(m.CarrierFeedthru, LimitTest::Upper, 0.0, p.CarrierFeedthruUpperLimit, m.CarrierFeedthruPassed,
          m.CarrierFeedthruExecuted);
  JudgeFrequencyError(p, m);
  if (Any(s, kEvm)) {
    // Peak values can have either sign and are judged by magnitude; the RMS values are not
    // negative and need an upper limit alone. Magnitude and phase error below follow the same
    // pattern.
    Judge(m.EvmPeak, LimitTest::Magnitude, 0.0, p.EvmPeakUpperLimit, m.EvmPeakPassed, m.EvmPeakExecuted);
    Judge(m.EvmRms, LimitTest::Upper, 0.0, p.EvmRmsUpperLimit, m.EvmRmsPassed, m.EvmRmsExecuted);
  }
  // The tester's I/Q imbalance of an HPSK signal is stored, not judged.
  if (Any(s, kIqImbalance) && !Hpsk(mask))
    Judge(m.IqImbalance, LimitTest::Upper, 0.0, p.IqImbalanceUpperLimit, m.IqImbalancePassed, m.IqImbalanceExecuted);
  if (Any(s, kMagnitudeError)) {
    Judge(m.MagnitudeErrorPeak, LimitTest::Magnitude, 0.0, p.PeakMagnitudeErrorUpperLimit, m.MagnitudeErrorPeakPassed,
          m.MagnitudeErrorPeakExecuted);
    Judge(m.MagnitudeErrorRms, LimitTest::Upper, 0.0, p.RmsMagnitudeErrorUpperLimit, m.MagnitudeErrorRmsPassed,
          m.MagnitudeErrorRmsExecuted);
  }
  if (Any(s, kPhaseError)) {
    Judge(m.PeakPhaseError, LimitTest::Magnitude, 0.0, p.PeakPhaseErrorUpperLimit, m.PeakPhaseErrorPassed,
          m.PeakPhaseErrorExecuted);
    Judge(m.RmsPhaseError, LimitTest::Upper, 0.0, p.RmsPhaseErrorUpperLimit, m.RmsPhaseErrorPassed,
          m.RmsPhaseErrorExecuted);
  }
  JudgeTimingAndWaveform(p, m);
}

void myTestItem::EvaluateModulation(const P& p, M& m, int32_t mask) {
  if (!Parts(38)) return;
  // Each value stands three parts after the one before, its average first and its maximum next, from part 1 on.
  static constexpr double M::*kValues[] = {
      &M::EvmPeak,        &M::EvmRms,          &M::MagnitudeErrorPeak, &M::MagnitudeErrorRms,
      &M::PeakPhaseError, &M::RmsPhaseError,   &M::CarrierFeedthru,    &M::IqImbalance,
      &M::CarrierFrequencyError, &M::TimingError, &M::WaveformQuality,
  };
  // Entry k is read from part 1 + 3k, or the part behind it for the maximum: the carrier frequency
  // error, k = 8, comes from part 25 or 26. The list therefore has to keep the order of the
  // answer, including values that are not selected. All values are stored before the first is
  // judged.
  for (size_t k = 0; k < std::size(kValues); ++k) Field(m.*kValues[k], p, 1 + 3 * k);
  ModulationVerdicts(p, m, mask);
}

void myTestItem::FillAcpGraph(const P& p, M& m) {
  if (!Any(p.SelectedTests, kAcpGraph)) return;
  // Moves the eight levels into nine bars: elements 0 to 3 are the lower side from ACP4 to ACP1,
  // elements 4 to 7 the upper side from ACP1 to ACP4 and go to bars 5 to 8. Bar 4 is the carrier
  // itself, 0 dB by definition.
  for (size_t i = 0; i < 4; ++i) {
    m.AcpGraph[i] = m.Acp[i];
    m.AcpGraph[i + 5] = m.Acp[i + 4];
  }
  m.AcpGraph[4] = 0.0;
}

void myTestItem::EvaluateAcp(const P& p, M& m) {
  if (!Parts(27)) return;
  const kav::StringList& parts = Link->AnswerParts;
  Store(m.AcpChannelPower, 25);
  // Parts 8 to 15 in the tester's order, from the farthest lower offset across the carrier to the
  // farthest upper one. The channel power stands apart in part 25.
  for (size_t i = 0; i < 8; ++i) Store(m.Acp[i], 8 + i);
  m.AcpPassed = 1;
  FillAcpGraph(p, m);
  // With "NAN" as channel power the relative levels have nothing to refer to: the result is marked
  // as not executed, no verdict is counted, and the graph is drawn without bars.
  if (kav::PartIsNan(parts, 25)) {
    m.AcpExecuted = 0;
    return;
  }
  // A channel power without a reading in another form than "NAN" gives no pass either: one over it is invalid.
  bool passed = true, allRead = !IsUnread(m.AcpChannelPower);
  // An ACP fails if either side lies above its limit; a level equal to the limit passes. ACP1 (k =
  // 0) is elements 3 and 4, ACP4 is elements 0 and 7. With the default -43 a level of -42.5 in
  // element 3 fails the result. ACPs that are not enabled are ignored, unread ones too.
  for (size_t k = 0; k < 4; ++k) {
    if (p.AcpEnable[k] == 0) continue;
    // ACPk lies at 3 - k below the carrier and at 4 + k above it; an unread value is judged as it reads.
    if (p.AcpUpperLimit[k] < AsRead(m.Acp[3 - k]) || p.AcpUpperLimit[k] < AsRead(m.Acp[4 + k])) passed = false;
    allRead = allRead && !IsUnread(m.Acp[3 - k]) && !IsUnread(m.Acp[4 + k]);
  }
  // A value the tester did not give may hide a failing one: a pass over it is invalid, and not passed.
  m.AcpPassed = 0;
  kav::RecordJudgement(*Link, passed, allRead, m.AcpPassed, m.AcpExecuted);
}

bool myTestItem::EvaluateResult(void* link, void* initset, void* measset) {
  const auto [p, m, step, s, mask] = Enter(link, initset, measset);
  // The list belongs to one step. Without this reset an unread value of an earlier step would
  // still be found and judged as unread.
  UnreadCount = 0;
  UnreadOverflow = false;
  const std::string answer = kav::NewestAnswer(*Link);
  // The answer as a single part, for the steps whose answer is one value; the part functions can
  // then be used without splitting.
  const kav::StringList whole{answer};
  const kav::cdmameas::CallValues call{p.RfChannel, p.Fch, p.FchFrameOffset, p.PnOffset};
  switch (step) {
    case 13: p.BandClass = kav::cdmameas::BandClassExact(answer); break;
    case 14:
      // Only a number is a measured level: "NAN" or no answer leaves the level unmeasured, kept as no number.
      if (p.OcnsActive != 0) {
        const std::optional<double> level = kav::ReadPart(whole, 0);
        m.OcnsLevel = kav::KeptReading(level);
        m.OcnsLevelMeasured = level ? 1 : 0;
      }
      break;
    case 15:
      // Without the reverse configuration in its second field the answer tells nothing about the modulation.
      if (!Parts(2)) break;
      // Radio configurations 3 and 4 use HPSK on the reverse link. The bit goes into the
      // parameters and is seen from step 16 on; it changes the commands of most later
      // measurements.
      if (const int32_t rc = kav::PartInt(Link->AnswerParts, 1); rc == 3 || rc == 4) p.Optimization |= kMaskHpsk;
      break;
    case 16:
      if (answer == "LOOP;S02D") p.ServiceOption = 2;
      else if (answer == "LOOP;S09D") p.ServiceOption = 9;
      else if (answer == "LOOP;S55D") p.ServiceOption = 55;
      else {
        // Any other service gives no frame rate to ask for. The trigger optimisation is switched
        // off and the step number raised, so step 17 is left out.
        p.OptimizeTrigger = 0;
        p.ServiceOption = -1;
        ++Link->StepNumber;
      }
      break;
    // Only full-rate frames allow the free-running trigger; another answer, or none, keeps it off.
    case 17: p.OptimizeTrigger = answer == "FULL" ? 1 : 0; break;
    case 18:
      // These conditions repeat those of ExecuteTest. If one were looser here, a step that asked
      // nothing would reach Parts without an answer and stop the item.
      if (FerAlone(mask)) EvaluateFer(p, m);
      break;
    case 19:
      if (OverviewWithoutFer(mask)) EvaluateOverview(p, m, mask);
      break;
    case 20:
      if (OverviewWithFer(mask)) EvaluateOverview(p, m, mask);
      break;
    case 21:
      if (OverviewWithFer(mask)) EvaluateFer(p, m);
      break;
    case 22:
      if ((mask & kMaskModulation) != 0) EvaluateModulation(p, m, mask);
      break;
    case 23:
      // Judged by a word and not by a number: part 1 has to be exactly "OK".
      if (Any(s, kGatedPower) && !Hpsk(mask) && Parts(2))
        kav::RecordVerdict(*Link, kav::PartAt(Link->AnswerParts, 1) == "OK", m.GatedPassed, m.GatedExecuted);
      break;
    case 26:
    case 28:
    case 30: {
      const OpenLoop& o = kOpenLoops[(step - 26) / 2];
      // The power stands in part 3, as in the other readings of this query below, and is judged
      // against both limits.
      if (!Any(s, o.bit) || !Parts(6)) break;
      Store(m.*o.power, 3);
      Judge(m.*o.power, LimitTest::Range, p.*o.lower, p.*o.upper, m.*o.passed, m.*o.executed);
      break;
    }
    case 33:
      if (!Any(s, kMinimumPower) || !Parts(4)) break;
      Store(m.MinimumPower, 3);
      Judge(m.MinimumPower, LimitTest::Upper, 0.0, p.MinimumPowerUpperLimit, m.MinimumPowerPassed,
            m.MinimumPowerExecuted);
      break;
    case 36:
      if (!Any(s, kMaximumPower) || !Parts(4)) break;
      // "NAN" in part 1 is taken as a phone without synchronisation. Nothing is stored then, and
      // step 36 is tried once more before the item stops.
      if (!kav::PartIsNan(Link->AnswerParts, 1)) {
        Store(m.MaximumPower, 3);
        Judge(m.MaximumPower, LimitTest::Range, p.MaximumPowerLowerLimit, p.MaximumPowerUpperLimit,
              m.MaximumPowerPassed, m.MaximumPowerExecuted);
      } else {
        RepeatOrStop(2);
      }
      break;
    case 39:
      if (!Any(s, kClosedLoop) || !Parts(4)) break;
      if (!kav::PartIsNan(Link->AnswerParts, 1)) {
        const double power = kav::ReadPart(Link->AnswerParts, 0).value_or(0.0);
        // The phone is accepted within 0.2 dB of -15 dBm. Outside, the level moves by the
        // difference: at -58 dBm and a phone sending -12 it becomes -58 - 12 + 15 = -55, and the
        // stronger signal makes the phone send less. A power that is no number counts as 0.
        if (power < -15.2 || power > -14.8) {
          if (LevelAdjustments >= kMaxLevelAdjustments) {
            // A phone that never settles at -15 dBm would hold the run here forever: both ranges are
            // invalid, and the run goes on with the restoring step after the measurements.
            kav::JudgeValue(*Link, true, 0.0, LimitTest::Upper, 0.0, p.ClosedLoopDownRange,
                            m.ClosedLoopDownRangePassed, m.ClosedLoopDownRangeExecuted);
            kav::JudgeValue(*Link, true, 0.0, LimitTest::Lower, p.ClosedLoopUpRange, 0.0, m.ClosedLoopUpRangePassed,
                            m.ClosedLoopUpRangeExecuted);
            // The number is raised before the next step, so 45 follows: the two range measurements
            // are skipped and the level and power control are still restored.
            Link->StepNumber = 44;
            break;
          }
          ++LevelAdjustments;
          p.ClosedLoopBsLevel = p.ClosedLoopBsLevel + power + 15.0;
          Link->StepResult = StepRepeat;
        }
      } else {
        RepeatOrStop(3);
      }
      break;
    case 41:
      if (!Any(s, kClosedLoop) || !Parts(4)) break;
      // A phone that goes down to -50 dBm gives -50 + 15 = -35 dB, which is below the limit of -24
      // and passes. The 15.0 handed to Judge applies the same shift to an unread answer, which
      // then reads as 15 and fails.
      m.ClosedLoopDownRange = PlusFifteen(Store(m.ClosedLoopDownRange, 3));
      Judge(m.ClosedLoopDownRange, LimitTest::Upper, 0.0, p.ClosedLoopDownRange, m.ClosedLoopDownRangePassed,
            m.ClosedLoopDownRangeExecuted, 15.0);
      break;
    case 44:
      if (!Any(s, kClosedLoop) || !Parts(4)) break;
      // The mirror of step 41: 23 dBm gives 23 + 15 = 38 dB, at least the required 24.
      m.ClosedLoopUpRange = PlusFifteen(Store(m.ClosedLoopUpRange, 3));
      Judge(m.ClosedLoopUpRange, LimitTest::Lower, p.ClosedLoopUpRange, 0.0, m.ClosedLoopUpRangePassed,
            m.ClosedLoopUpRangeExecuted, 15.0);
      break;
    case 46:
    case 48:
    case 50:
    case 52: {
      if (!Any(s, kTimeResponse) || !Parts(4)) break;
      // Steps 46, 48, 50 and 52 give 0, 2, 4 and 6: the passed flag is stored there and the
      // executed byte one behind.
      const size_t k = static_cast<size_t>(step - 46);
      const std::string& word = kav::PartAt(Link->AnswerParts, 3);
      kav::RecordVerdict(*Link, word == "MATC" || word == "OK", m.TimeResponse[k], m.TimeResponse[k + 1]);
      break;
    }
    case 47:
    case 49:
    case 51:
    case 53: {
      if (!HasCurves(s) || !Parts(kCurvePoints)) break;
      const int t = (step - 47) / 2;
      std::vector<double> curve(kCurvePoints);
      bool allRead = true;
      // All points are converted even after one without a number, so the stored curve is complete
      // and marks its gaps.
      for (size_t i = 0; i < kCurvePoints; ++i) {
        const std::optional<double> point = kav::ReadPart(Link->AnswerParts, i);
        curve[i] = kav::KeptReading(point);
        allRead = allRead && point.has_value();
      }
      StoreCurve(measset, CurveAt(s, t), curve);
      // A point the tester did not give is kept as no number; such a curve is not shown.
      CurveRead(m, t) = allRead ? 1 : 0;
      break;
    }
    case 55:
      if (Any(s, kAcp)) EvaluateAcp(p, m);
      break;
    case 56:
    case 57: {
      if (!Any(s, kCdp) || !Hpsk(mask)) break;
      // The number of parts demanded follows the spreading factor, not the stored length. The
      // length is checked before asking whether curves are kept, so a short answer stops the item
      // in both cases.
      const size_t points = p.CdpSpreadingFactor == 1 ? 16 : 32;
      if (!Parts(points) || !HasCdpCurves(s)) break;
      std::vector<double> curve(kCdpPoints, 0.0);
      // A code power the tester did not give is kept as no number: it has no bar.
      for (size_t i = 0; i < points; ++i) curve[i] = kav::KeptPart(Link->AnswerParts, i);
      StoreCurve(measset, CdpCurveAt(s, step - 56), curve);
      break;
    }
    case 58:
      if (Any(s, kCdp) && Hpsk(mask)) {
        // The I answer counts as an integer, the Q answer as a number; one the tester did not give is no 0 and
        // fails where its integer is none ("1e999" reads 1).
        CdpIUnread = !kav::ReadPart(whole, 0);
        CdpIFails = kav::PartInt(whole, 0) != 0;
        m.CdpIPassed = !CdpIUnread && !CdpIFails ? 1 : 0;
      }
      break;
    case 59: {
      if (!Any(s, kCdp) || !Hpsk(mask)) break;
      const std::optional<double> q = kav::ReadPart(whole, 0);
      const bool qFails = kav::PartNumber(whole, 0) != 0.0;
      m.CdpQPassed = q && !qFails ? 1 : 0;
      // Each answer is judged as it reads (a text 0, "1e999" +inf, an SCPI code as its number): where that fails,
      // the result fails; an unread answer that would pass leaves it invalid (never counted, as no code domain
      // verdict is).
      const bool failed = CdpIFails || qFails;
      const bool unread = CdpIUnread || !q;
      m.CdpPassed = !failed && !unread ? 1 : 0;
      m.CdpExecuted = unread && !failed ? kav::kExecutedInvalid : kav::kExecuted;
      break;
    }
    default:
      // The default branch is also reached by later steps that only set something, such as 24 or
      // 38. They have nothing to evaluate, so the call check is kept to steps 1 to 12.
      if (step >= 1 && step <= 12)
        kav::cdmameas::EvaluateCallRow(*Link, ModuleHandle, step, call, IDS_NOT_IN_VOICE_CALL, p.Connector);
      break;
  }
  return true;
}

// ---------------------------------------------------------------- demo

bool myTestItem::DemoResult(void* link, void* initset, void* measset) {
  // Takes the place of EvaluateResult when no instruments answer. It follows the same step numbers
  // and conditions but draws values inside the limits and records passes, so the report and the
  // graphs look like those of a real run.
  const auto [p, m, step, s, mask] = Enter(link, initset, measset);
  const auto random = [this](double a, double b) { return Link->Randomize(a, b); };
  const auto pass = [this](uint8_t& passed, uint8_t& executed) { kav::RecordVerdict(*Link, true, passed, executed); };
  const auto fer = [&] {
    m.Fer = random(0.0, p.FerUpperLimit);
    pass(m.FerPassed, m.FerExecuted);
  };
  // Shared by steps 19, 20 and 22, like the judging functions of the real evaluation. The values
  // are drawn for all three, the verdicts are left to the caller, which gives them for selected
  // tests alone.
  const auto overviewValues = [&] {
    m.CarrierFrequencyError = random(-p.CarrierFrequencyErrorUpperLimit, p.CarrierFrequencyErrorUpperLimit);
    m.WaveformQuality = random(p.WaveformQualityLowerLimit, 0.9999);
    m.TimingError = random(-p.TimingErrorUpperLimit, p.TimingErrorUpperLimit);
  };
  switch (step) {
    case 1: p.Connector = 1; break;
    case 13: p.BandClass = 0; break;
    case 14:
      m.OcnsLevel = -1.9;
      m.OcnsLevelMeasured = 1;
      break;
    case 15:
      // There is no answer to tell the modulation, so the user is asked. Without HPSK the demo has
      // no code domain power, with it no gated power and no I/Q imbalance verdict.
      if (kav::MessageBox(Text(IDS_ASK_HPSK), "Kavro", kav::MB_YESNO) == kav::IDYES) p.Optimization |= kMaskHpsk;
      break;
    case 16:
      p.OptimizeTrigger = 0;
      // Leaves out step 17, as the real evaluation does for a service without a frame rate.
      ++Link->StepNumber;
      break;
    case 18:
      if (FerAlone(mask)) fer();
      break;
    case 21:
      if (OverviewWithFer(mask)) fer();
      break;
    case 19:
    case 20:
      if (!(step == 19 ? OverviewWithoutFer(mask) : OverviewWithFer(mask))) break;
      if ((mask & kMaskSideband) != 0) {
        // Drawn from the limit down to 10 dB below it: with -43 between -53 and -43.
        m.SbLowerLevel = random(p.SbLowFrequencyUpperLimit, p.SbLowFrequencyUpperLimit - 10.0);
        m.SbHigherLevel = random(p.SbHighFrequencyUpperLimit, p.SbHighFrequencyUpperLimit - 10.0);
        pass(m.SbLowerLevelPassed, m.SbLowerLevelExecuted);
        pass(m.SbHigherLevelPassed, m.SbHigherLevelExecuted);
      }
      if (OverviewAlone(mask)) {
        overviewValues();
        if (Any(s, kFrequencyError)) pass(m.CarrierFrequencyErrorPassed, m.CarrierFrequencyErrorExecuted);
        if (Any(s, kTimeError)) pass(m.TimingErrorPassed, m.TimingErrorExecuted);
        if (Any(s, kWaveformQuality)) pass(m.WaveformQualityPassed, m.WaveformQualityExecuted);
      }
      break;
    case 22:
      if ((mask & kMaskModulation) == 0) break;
      // All values are filled, also those of tests that are not selected; just the verdicts below
      // depend on the selection.
      m.IqImbalance = random(p.IqImbalanceUpperLimit - 10.0, p.IqImbalanceUpperLimit);
      m.CarrierFeedthru = random(p.CarrierFeedthruUpperLimit - 10.0, p.CarrierFeedthruUpperLimit);
      m.MagnitudeErrorRms = random(0.0, p.RmsMagnitudeErrorUpperLimit);
      m.MagnitudeErrorPeak = random(-p.PeakMagnitudeErrorUpperLimit, p.PeakMagnitudeErrorUpperLimit);
      m.EvmRms = random(0.0, p.EvmRmsUpperLimit);
      m.EvmPeak = random(-p.EvmPeakUpperLimit, p.EvmPeakUpperLimit);
      m.RmsPhaseError = random(0.0, p.RmsPhaseErrorUpperLimit);
      m.PeakPhaseError = random(-p.PeakPhaseErrorUpperLimit, p.PeakPhaseErrorUpperLimit);
      overviewValues();
      if (Any(s, kCarrierFeedthrough)) pass(m.CarrierFeedthruPassed, m.CarrierFeedthruExecuted);
      if (Any(s, kFrequencyError)) pass(m.CarrierFrequencyErrorPassed, m.CarrierFrequencyErrorExecuted);
      if (Any(s, kEvm)) {
        pass(m.EvmPeakPassed, m.EvmPeakExecuted);
        pass(m.EvmRmsPassed, m.EvmRmsExecuted);
      }
      if (Any(s, kIqImbalance) && !Hpsk(mask)) pass(m.IqImbalancePassed, m.IqImbalanceExecuted);
      if (Any(s, kMagnitudeError)) {
        pass(m.MagnitudeErrorPeakPassed, m.MagnitudeErrorPeakExecuted);
        pass(m.MagnitudeErrorRmsPassed, m.MagnitudeErrorRmsExecuted);
      }
      if (Any(s, kPhaseError)) {
        pass(m.PeakPhaseErrorPassed, m.PeakPhaseErrorExecuted);
        pass(m.RmsPhaseErrorPassed, m.RmsPhaseErrorExecuted);
      }
      if (Any(s, kTimeError)) pass(m.TimingErrorPassed, m.TimingErrorExecuted);
      if (Any(s, kWaveformQuality)) pass(m.WaveformQualityPassed, m.WaveformQualityExecuted);
      break;
    case 23:
      if (Any(s, kGatedPower) && !Hpsk(mask)) pass(m.GatedPassed, m.GatedExecuted);
      break;
    case 26:
    case 28:
    case 30: {
      const OpenLoop& o = kOpenLoops[(step - 26) / 2];
      if (!Any(s, o.bit)) break;
      m.*o.power = random(p.*o.lower, p.*o.upper);
      pass(m.*o.passed, m.*o.executed);
      break;
    }
    case 33:
      if (!Any(s, kMinimumPower)) break;
      m.MinimumPower = random(p.MinimumPowerUpperLimit - 10.0, p.MinimumPowerUpperLimit);
      pass(m.MinimumPowerPassed, m.MinimumPowerExecuted);
      break;
    case 36:
      if (!Any(s, kMaximumPower)) break;
      m.MaximumPower = random(p.MaximumPowerLowerLimit, p.MaximumPowerUpperLimit);
      pass(m.MaximumPowerPassed, m.MaximumPowerExecuted);
      break;
    case 41:
      if (!Any(s, kClosedLoop)) break;
      // The stored value is the range itself, so no 15 dB are added here: with the limit of -24 it
      // lies between -34 and -24.
      m.ClosedLoopDownRange = random(p.ClosedLoopDownRange - 10.0, p.ClosedLoopDownRange);
      pass(m.ClosedLoopDownRangePassed, m.ClosedLoopDownRangeExecuted);
      break;
    case 44:
      if (!Any(s, kClosedLoop)) break;
      m.ClosedLoopUpRange = random(p.ClosedLoopUpRange, p.ClosedLoopUpRange + 10.0);
      pass(m.ClosedLoopUpRangePassed, m.ClosedLoopUpRangeExecuted);
      break;
    case 46:
    case 48:
    case 50:
    case 52:
      if (Any(s, kTimeResponse)) {
        const size_t k = static_cast<size_t>(step - 46);
        pass(m.TimeResponse[k], m.TimeResponse[k + 1]);
      }
      break;
    case 47:
    case 49:
    case 51:
    case 53:
      if (HasCurves(s)) {
        const int t = (step - 47) / 2;
        // Each of the four steps shows the same recorded response; its length of kCurvePoints
        // matches the room in the block.
        StoreCurve(measset, CurveAt(s, t), DemoCurve());
        CurveRead(m, t) = 1;
      }
      break;
    case 55:
      if (!Any(s, kAcp)) break;
      m.AcpChannelPower = random(0.0, 20.0);
      for (size_t k = 0; k < 4; ++k) {
        // Both sides of ACP k + 1 are drawn against its own limit, with the indices of
        // EvaluateAcp. The graph is filled after the values, since it copies them.
        m.Acp[3 - k] = random(-90.0, p.AcpUpperLimit[k]);
        m.Acp[4 + k] = random(-90.0, p.AcpUpperLimit[k]);
      }
      pass(m.AcpPassed, m.AcpExecuted);
      FillAcpGraph(p, m);
      break;
    case 56:
    case 57:
      if (Any(s, kCdp) && Hpsk(mask) && HasCdpCurves(s)) {
        const size_t points = p.CdpSpreadingFactor == 1 ? 16 : 32;
        std::vector<double> curve(kCdpPoints, 0.0);
        for (size_t i = 0; i < points; ++i) curve[i] = random(p.CdpUpperLimit, p.CdpUpperLimit - 10.0);
        StoreCurve(measset, CdpCurveAt(s, step - 56), curve);
      }
      break;
    case 58:
      if (Any(s, kCdp) && Hpsk(mask)) m.CdpIPassed = 1;
      break;
    case 59:
      if (!Any(s, kCdp) || !Hpsk(mask)) break;
      m.CdpQPassed = 1;
      // The flag of step 58 is taken from the block, so the joint result passes when both signals
      // were passed.
      m.CdpPassed = m.CdpIPassed != 0 && m.CdpQPassed != 0 ? 1 : 0;
      m.CdpExecuted = kav::kExecuted;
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
  auto& m = *static_cast<M*>(measset);
  ClearSlots(m);
  const uint32_t s = p.SelectedTests;
  // One byte, the degree sign of the Latin-1 code page, as unit of the phase errors.
  const char* deg = "\xB0";
  const auto name = [this](int id, const std::string& condition) {
    Link->ShowTestName(ModuleHandle, id, condition.empty() ? nullptr : condition.c_str(), nullptr);
  };
  const auto frames = [this](uint32_t n) { return kav::Format(Text(IDS_FRAMES).c_str(), static_cast<int>(n)); };
  const std::string none = Text(IDS_NONE);
  // A measurement the report gives by its verdict alone, under its name and averaging, on a line of its own.
  const auto verdict = [&](uint32_t bit, int id, uint32_t averaging, uint8_t passed, uint8_t executed) {
    // Nothing is printed for a measurement that is not selected, not even the empty line.
    if (!Any(s, bit)) return;
    name(id, frames(averaging));
    kav::ShowVerdict(*Link, passed != 0, executed);
    Link->ShowSingleLine();
  };
  // The report is asked part by part. Part 10 is the last and returns true even when code domain
  // power is not selected; the others return false so that the next one is fetched.
  switch (part) {
    case 0: {
      // A level that was asked but not answered with a number is printed as none and not as a
      // value, which is why the measured flag is tested besides the setting.
      const std::string ocns =
          p.OcnsActive != 0 && m.OcnsLevelMeasured != 0 ? kav::Format("%3.1f dB", m.OcnsLevel) : none;
      Link->ShowTestSetHeader(kav::Format(Text(IDS_HEADER1).c_str(), static_cast<int>(p.RfChannel), p.RfLevel,
                                          static_cast<int>(p.Fch), p.FchLevel, p.PilotLevel, ocns.c_str())
                                  .c_str(),
                              true);
      const std::string awgn = p.AwgnActive != 0 ? kav::Format("%3.1f dB", p.AwgnLevel) : none;
      const std::string offset = p.FrequencyOffset != 0.0 ? kav::Format("%3.1f kHz", p.FrequencyOffset) : none;
      Link->ShowTestSetHeader(kav::Format(Text(IDS_HEADER2).c_str(), static_cast<int>(p.PnOffset),
                                          static_cast<int>(p.FchFrameOffset), p.AttenuationIn, p.AttenuationOut,
                                          awgn.c_str(), offset.c_str())
                                  .c_str(),
                              true);
      Link->ShowSingleLine();
      if (Any(s, kFrequencyError)) {
        name(IDS_FREQ_ERROR, "");
        const double l = p.CarrierFrequencyErrorUpperLimit;
        kav::ShowNumberInRange(*Link, -l, l, m.CarrierFrequencyError, "Hz", m.CarrierFrequencyErrorPassed,
                               m.CarrierFrequencyErrorExecuted);
      }
      if (Any(s, kWaveformQuality)) {
        name(IDS_WAVEFORM, "");
        kav::ShowNumberAtLeast(*Link, p.WaveformQualityLowerLimit, m.WaveformQuality, "", m.WaveformQualityPassed,
                               m.WaveformQualityExecuted);
      }
      if (Any(s, kTimeError)) {
        name(IDS_TIME_ERROR, "");
        const double l = p.TimingErrorUpperLimit;
        kav::ShowNumberInRange(*Link, -l, l, m.TimingError, "us", m.TimingErrorPassed, m.TimingErrorExecuted);
      }
      if (Any(s, kSideband)) {
        // One text serves both sidebands; the sign of the offset tells the lower from the upper
        // one.
        const std::string at = Text(IDS_AT_OFFSET);
        name(IDS_SB_LOWER, kav::Format(at.c_str(), -p.SbFrequencyOffset));
        kav::ShowNumberAtMost(*Link, p.SbLowFrequencyUpperLimit, m.SbLowerLevel, "dBm", m.SbLowerLevelPassed,
                              m.SbLowerLevelExecuted);
        name(IDS_SB_HIGHER, kav::Format(at.c_str(), p.SbFrequencyOffset));
        kav::ShowNumberAtMost(*Link, p.SbHighFrequencyUpperLimit, m.SbHigherLevel, "dBm", m.SbHigherLevelPassed,
                              m.SbHigherLevelExecuted);
      }
      // The separating line is printed once, and only if this part had a row above it.
      if (Any(s, kFrequencyError | kWaveformQuality | kTimeError | kSideband)) Link->ShowSingleLine();
      return false;
    }
    case 1: {
      const std::string tx = frames(p.TxAveraging);
      bool any = false;
      // The range 8 to 15 holds exactly the masks with the bit of value 8 set and no higher one.
      // It is written as numbers, so a change of the mask constants has to be followed here.
      if (Any(s, kIqImbalance) && p.Optimization >= 8 && p.Optimization <= 15) {
        name(IDS_IQ, tx);
        kav::ShowNumberAtMost(*Link, p.IqImbalanceUpperLimit, m.IqImbalance, "dB", m.IqImbalancePassed,
                              m.IqImbalanceExecuted);
        any = true;
      }
      if (Any(s, kCarrierFeedthrough)) {
        name(IDS_FEEDTHROUGH, tx);
        kav::ShowNumberAtMost(*Link, p.CarrierFeedthruUpperLimit, m.CarrierFeedthru, "dB", m.CarrierFeedthruPassed,
                              m.CarrierFeedthruExecuted);
        any = true;
      }
      // Prints an RMS value against its upper limit and the peak against plus and minus its own,
      // the same tests as in ModulationVerdicts. It also notes that a row was printed, which
      // decides on the closing line.
      const auto pair = [&](int rmsId, double rmsLimit, double rms, uint8_t rmsPassed, uint8_t rmsExecuted,
                            int peakId, double peakLimit, double peak, uint8_t peakPassed, uint8_t peakExecuted,
                            const char* unit) {
        name(rmsId, tx);
        kav::ShowNumberAtMost(*Link, rmsLimit, rms, unit, rmsPassed, rmsExecuted);
        name(peakId, tx);
        kav::ShowNumberInRange(*Link, -peakLimit, peakLimit, peak, unit, peakPassed, peakExecuted);
        any = true;
      };
      if (Any(s, kMagnitudeError))
        pair(IDS_MAG_RMS, p.RmsMagnitudeErrorUpperLimit, m.MagnitudeErrorRms, m.MagnitudeErrorRmsPassed,
             m.MagnitudeErrorRmsExecuted, IDS_MAG_PEAK, p.PeakMagnitudeErrorUpperLimit, m.MagnitudeErrorPeak,
             m.MagnitudeErrorPeakPassed, m.MagnitudeErrorPeakExecuted, "%");
      if (Any(s, kEvm))
        pair(IDS_EVM_RMS, p.EvmRmsUpperLimit, m.EvmRms, m.EvmRmsPassed, m.EvmRmsExecuted, IDS_EVM_PEAK,
             p.EvmPeakUpperLimit, m.EvmPeak, m.EvmPeakPassed, m.EvmPeakExecuted, "%");
      if (Any(s, kPhaseError))
        pair(IDS_PHASE_RMS, p.RmsPhaseErrorUpperLimit, m.RmsPhaseError, m.RmsPhaseErrorPassed,
             m.RmsPhaseErrorExecuted, IDS_PHASE_PEAK, p.PeakPhaseErrorUpperLimit, m.PeakPhaseError,
             m.PeakPhaseErrorPassed, m.PeakPhaseErrorExecuted, deg);
      if (any) Link->ShowSingleLine();
      return false;
    }
    case 2:
      if (Any(s, kFer)) {
        name(IDS_FER, frames(p.RxAveraging));
        kav::ShowNumberAtMost(*Link, p.FerUpperLimit, m.Fer, "%", m.FerPassed, m.FerExecuted);
        Link->ShowSingleLine();
      }
      return false;
    case 3: verdict(kGatedPower, IDS_GATED, p.PowerAveraging, m.GatedPassed, m.GatedExecuted); return false;
    case 4:
      if (Any(s, kMinimumPower)) {
        name(IDS_MIN_POWER, kav::Format(Text(IDS_BS_POWER_FRAMES2).c_str(), p.MinimumPowerBsLevel,
                                        static_cast<int>(p.PowerAveraging)));
        kav::ShowNumberAtMost(*Link, p.MinimumPowerUpperLimit, m.MinimumPower, "dBm", m.MinimumPowerPassed,
                              m.MinimumPowerExecuted);
        Link->ShowSingleLine();
      }
      return false;
    case 5:
      if (Any(s, kMaximumPower)) {
        name(IDS_MAX_POWER, kav::Format(Text(IDS_BS_POWER_FRAMES).c_str(), p.MaximumPowerBsLevel,
                                        static_cast<int>(p.PowerAveraging)));
        kav::ShowNumberInRange(*Link, p.MaximumPowerLowerLimit, p.MaximumPowerUpperLimit, m.MaximumPower, "dBm",
                               m.MaximumPowerPassed, m.MaximumPowerExecuted);
        Link->ShowSingleLine();
      }
      return false;
    case 6: {
      bool any = false;
      for (const OpenLoop& o : kOpenLoops) {
        if (!Any(s, o.bit)) continue;
        name(o.nameId, kav::Format(Text(IDS_BS_POWER).c_str(), p.*o.bsLevel));
        kav::ShowNumberInRange(*Link, p.*o.lower, p.*o.upper, m.*o.power, "dBm", m.*o.passed, m.*o.executed);
        Link->ShowSingleLine();
        any = true;
      }
      // Each row already ended its own line; this one separates the group from the next part.
      if (any) Link->ShowSingleLine();
      return false;
    }
    case 7:
      if (Any(s, kClosedLoop)) {
        const std::string condition = frames(p.PowerAveraging);
        name(IDS_UP_RANGE, condition);
        kav::ShowNumberAtLeast(*Link, p.ClosedLoopUpRange, m.ClosedLoopUpRange, "dB", m.ClosedLoopUpRangePassed,
                               m.ClosedLoopUpRangeExecuted);
        name(IDS_DOWN_RANGE, condition);
        kav::ShowNumberAtMost(*Link, p.ClosedLoopDownRange, m.ClosedLoopDownRange, "dB", m.ClosedLoopDownRangePassed,
                              m.ClosedLoopDownRangeExecuted);
        Link->ShowSingleLine();
      }
      return false;
    case 8:
      if (Any(s, kTimeResponse)) {
        for (int k = 0; k < 4; ++k) {
          // The four names are taken by adding k to the first id, so those strings must stay
          // consecutive. The flags are read in pairs: k = 2 uses elements 4 and 5.
          name(IDS_TIME_RESPONSE, Text(IDS_STEP1 + k));
          kav::ShowVerdict(*Link, m.TimeResponse[2 * k] != 0, m.TimeResponse[2 * k + 1]);
        }
        Link->ShowSingleLine();
      }
      return false;
    case 9: verdict(kAcp, IDS_ACP, p.AcpAveraging, m.AcpPassed, m.AcpExecuted); return false;
    case 10: verdict(kCdp, IDS_CDP, p.CdpAveraging, m.CdpPassed, m.CdpExecuted); return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- graphs

void myTestItem::Mask(kav::Rect& plot, graphaxis& x, graphaxis& y,
                      const std::vector<std::pair<double, double>>& points) {
  kav::ReportSurface* dc = Link->Canvas.ReportDC;
  // Without a surface, or in export mode, there is nothing to draw the lines on and the limit mask
  // is left out.
  if (dc == nullptr || Link->Canvas.ExportMode) return;
  // The line grows with the resolution: 1 pixel at 96 pixels per inch, 6 at 600.
  const int width = Link->Canvas.PixelsPerInch / 90;
  const kav::Pen old = dc->SelectPen(kav::Pen{kav::PenStyle::Solid, width, kav::Rgb(128, 0, 0)});
  bool first = true;
  for (const auto& [px, py] : points) {
    int cx = 0, cy = 0;
    // Turns axis values into pixels, so the axes given here have to be those the graph was drawn
    // with, or the mask would not lie over the curve.
    Link->GetCoordinate(plot, px, py, cx, cy, &x, &y);
    if (first) dc->MoveTo(cx, cy);
    else dc->LineTo(cx, cy);
    first = false;
  }
  // The former pen is put back so that later drawing on the same surface keeps its own style.
  dc->SelectPen(old);
}

bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  auto& m = *static_cast<M*>(measset);
  ClearSlots(m);
  const uint32_t s = p.SelectedTests;
  // Part 6, the Q curve, ends the graphs. Every early return hands back this value and not a fixed
  // one, so a graph that is left out neither ends the sequence too soon nor keeps it going.
  const bool last = part == 6;
  kav::Rect plot;
  if (part >= 0 && part <= 3) {
    if (!HasCurves(s)) return last;
    graphaxis x{0.0, 100.0, 10.0, "%2.0f"};
    graphaxis y{-5.0, 30.0, 5.0, "%3.1f dB"};
    // The condition names a pilot channel the block does not hold: the pilot is always Walsh code 0.
    const std::string condition = kav::Format(Text(IDS_GRAPH_CONDITION1 + part).c_str(), static_cast<int>(p.RfChannel),
                                              static_cast<int>(p.Fch), p.FchLevel, 0);
    // The grid call also fills `plot`, which the curve and the masks need. The empty grid
    // therefore appears even when the curve was not fully read and the next line leaves.
    if (!Link->ShowGraphicGrid(plot, 21, &x, &y, Text(IDS_GRAPH1 + part).c_str(), condition.c_str())) return last;
    if (CurveRead(m, part) == 0) return last;
    const std::vector<double> curve = CurveIn(measset, CurveAt(s, part), kCurvePoints);
    Link->ShowGraphicCurve(plot, curve.data(), static_cast<int>(curve.size()), &y);
    std::vector<std::pair<double, double>> lower{{0.0, -1.0}};
    for (int i = 0; i <= 100; ++i) {
      const double xi = i;
      // The lower limit follows an exponential with a constant of 36, cut off at -1 dB. Up to x =
      // 6 the term stays below 0 and the line runs at -1; at 7 it is about -0.64 and at 100 about
      // 11.97 dB.
      lower.emplace_back(xi, std::max(0.0, (1.0 - std::exp((1.25 - xi) / 36.0)) * 16.0 - 2.0) - 1.0);
    }
    Mask(plot, x, y, lower);
    // The upper limit rises in a straight line from 3.5 to 25.5 dB over the first 24 units and
    // stays there.
    Mask(plot, x, y, {{0.0, 3.5}, {24.0, 25.5}, {100.0, 25.5}});
    return last;
  }
  if (part == 4) {
    if (!Any(s, kAcpGraph)) return last;
    graphaxis y{-90.0, 10.0, 10.0, "%3.1f"};
    const kav::StringList labels{"-ACP4", "-ACP3", "-ACP2", "-ACP1", Text(IDS_CHANNEL), "ACP1", "ACP2", "ACP3", "ACP4"};
    const std::string condition = kav::ReportText(Text(IDS_ACP_CONDITION).c_str(), m.AcpChannelPower, p.AcpOffset[0],
                                                  p.AcpOffset[1], p.AcpOffset[2], p.AcpOffset[3]);
    // A count of 0 draws the frame and labels without bars, for a measurement that was not
    // executed.
    const int count = m.AcpExecuted != 0 ? 9 : 0;
    if (!Link->ShowBarGraphic(plot, 21, &y, m.AcpGraph, count, &labels, Text(IDS_ACP_GRAPH).c_str(),
                              condition.c_str()))
      return last;
    // This axis serves the mask alone. The nine bars are one unit wide with the carrier at 0, so
    // the bar of -ACP4 reaches from -4.5 to -3.5 and gets the limit l[3].
    graphaxis x{-4.5, 4.5, 1.0, ""};
    const double* l = p.AcpUpperLimit;
    Mask(plot, x, y,
         {{-4.5, l[3]}, {-3.5, l[3]}, {-3.5, l[2]}, {-2.5, l[2]}, {-2.5, l[1]}, {-1.5, l[1]}, {-1.5, l[0]},
          {-0.5, l[0]}});
    // The right half mirrors the left. They are two separate lines so that none is drawn over the
    // carrier between -0.5 and 0.5, which has no limit.
    Mask(plot, x, y,
         {{0.5, l[0]}, {1.5, l[0]}, {1.5, l[1]}, {2.5, l[1]}, {2.5, l[2]}, {3.5, l[2]}, {3.5, l[3]}, {4.5, l[3]}});
    return last;
  }
  if (part == 5 || part == 6) {
    if (!HasCdpCurves(s)) return last;
    const int signal = part - 5;
    const bool sf16 = p.CdpSpreadingFactor == 1;
    const int points = sf16 ? 16 : 32;
    graphaxis y{-70.0, 0.0, 10.0, "%3.1f"};
    kav::StringList labels;
    for (int i = 0; i < points; ++i) labels.push_back(std::to_string(i));
    const std::string order = Text(p.CdpResultOrder == 1 ? IDS_BIT_REVERSE : IDS_HADAMARD);
    const std::string factor = Text(sf16 ? IDS_SF16 : IDS_SF32);
    const std::string condition =
        kav::Format(Text(signal == 0 ? IDS_CDP_I : IDS_CDP_Q).c_str(), order.c_str(), factor.c_str());
    // The full stored length is read, but just the first 16 or 32 values are drawn, so the zeros
    // behind a spreading factor of 16 do not show up as bars.
    const std::vector<double> curve = CurveIn(measset, CdpCurveAt(s, signal), kCdpPoints);
    Link->ShowBarGraphic(plot, 21, &y, curve.data(), m.CdpExecuted != 0 ? points : 0, &labels,
                         Text(IDS_CDP_GRAPH).c_str(), condition.c_str());
    return last;
  }
  return last;
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2ksuite::C2kSuiteParams, c2ksuite::C2kSuiteMeas)
