// "WCDMA Phase Discontinutity": runs one phase discontinuity measurement on a running WCDMA call and judges its phase jumps, frequency error and EVM, with per-slot graphs.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ItemStrings.h"
#include "WcdmaMeasDialog.h"
#include "WcdmaMeasItem.h"
#include "WcdmaMeasSteps.h"
#include "WcdmaPhaseJumpBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"

namespace {

using namespace wcdmaphasejump;
using P = PhaseJumpParams;
using M = PhaseJumpMeas;
using kav::LimitTest;
using kav::wmeas::Queue;
namespace dlg = kav::dlg;

// The SelectedTests bits that have a check box in ConfigureTest, handed over there when the dialog
// runs. A test bit that gets its own check box belongs in this set too.
constexpr uint32_t kDialogBits = WithGraphics | SkipChannelSetup | PhdTest | FrequencyErrorTest | EvmTest;
// The degree sign in the report's code page.
constexpr const char* kDegree = "\xB0";
// The phase discontinuity fails only where jumps over the static limit lie at least this far apart.
constexpr int32_t kJudgedDistance = 5;
// The demo's UE power curve stays within what the tester can measure.
constexpr double kDemoPowerFloor = -55.0, kDemoPowerCeiling = 24.0;

// The quoted names are also the keys ConfigureTest passes to Bind, so a name changed here must be
// changed there as well. By default only the phase discontinuity test and the graphs are selected
// and the channel setup is skipped; EVM and frequency error have to be switched on.
const kav::Field kParamFields[] = {
    KAV_LONG(P, DownlinkChannel, "Downlink Channel", 10562),
    KAV_WMEAS_LEVEL_ROWS(P),
    KAV_FIELD(P, RfLevel, "RF Level", -50.6),
    KAV_FIELD(P, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, SelectedTests, "Selected Tests", WithGraphics | SkipChannelSetup | PhdTest),
    KAV_FIELD(P, OperatingBandIndex, "Operating Band Index", 0),
    KAV_FLAG(P, NoTargetPowerSelected, "No Target Power Selected", false),
    KAV_LONG(P, TargetPowerType, "Target Power Type", 0),
    KAV_FIELD(P, UeTargetPower, "UE Target Power", 0.0),
    KAV_FIELD(P, ManualLevel, "Manual Level", 10.0),
    KAV_FLAG(P, Autoranging, "Autoranging", true),
    KAV_FIELD(P, PhdDirection, "PHD Direction", 1),
    KAV_FIELD(P, DynamicPhdUpperLimit, "Dynamic PHD Upper Limit", 30.0),
    KAV_FIELD(P, StaticPhdUpperLimit, "Static PHD Upper Limit", 60.0),
    KAV_FIELD(P, EvmUpperLimit, "EVM Upper Limit", 17.5),
    KAV_FIELD(P, EvmThreshold, "EVM Threshold", -20.0),
    KAV_FIELD(P, FrequencyErrorUpperLimit, "Frequency Error Upper Limit", 200.0),
};
// A judged result takes three fields: the value, its state and its passed flag. The EVM below the
// threshold has a value and a state but no flag, because it is shown without a verdict.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, MaxPhaseDiscontinuity, "Maximum Phase Discuotinuity", 0),
    KAV_FIELD(M, MaxPhaseDiscontinuityState, "Maximum Phase Discuotinuity Executed", 0),
    KAV_FLAG(M, MaxPhaseDiscontinuityPassed, "Maximum Phase Discuotinuity Passed", 0),
    KAV_FIELD(M, MaxFrequencyError, "Maximum Frequency Error", 0),
    KAV_FIELD(M, MaxFrequencyErrorState, "Maximum Frequency Error Executed", 0),
    KAV_FLAG(M, MaxFrequencyErrorPassed, "Maximum Frequency Error Passed", 0),
    KAV_FIELD(M, MaxEvm, "Maximum EVM", 0),
    KAV_FIELD(M, MaxEvmBelowThreshold, "Maximum EVM (Lower Threshold)", 0),
    KAV_FIELD(M, MaxEvmState, "Maximum EVM Executed", 0),
    KAV_FIELD(M, MaxEvmBelowThresholdState, "Maximum EVM (Lower Threshold) Executed", 0),
    KAV_FLAG(M, MaxEvmPassed, "Maximum EVM Passed", 0),
    KAV_FIELD(M, PhdAboveStaticCount, "PHD Counter Higher Static Limit", 0),
    KAV_FIELD(M, PhdAboveDynamicCount, "PHD Counter Higher Dynamic Limit", 0),
    KAV_FIELD(M, PhdMinimumDistance, "PHD Minimum Distance", 0),
    KAV_FIELD(M, MaxUePower, "Maximum UE Power", 0),
    KAV_FIELD(M, MinUePower, "Minimum UE Power", 0),
    KAV_FIELD(M, UePowerCurve, "UE Power Graphic", 0),
    KAV_FIELD(M, PhdCurve, "PHD Power Graphic", 0),
    KAV_FIELD(M, EvmCurve, "EVM Power Graphic", 0),
    KAV_FIELD(M, FrequencyErrorCurve, "Frequency Error Graphic", 0),
    KAV_FLAG(M, CurvesDone, "Graphics Eexecuted", 0),
};

// True only if all the given bits are set, so Has(p, WithGraphics | EvmTest) is false when just
// one of the two is selected.
bool Has(const P& p, uint32_t bits) { return (p.SelectedTests & bits) == bits; }

// A tester count cut to a whole number that fits the field; one the tester did not give is kept as 0.
int32_t TruncatedCount(const kav::StringList& parts, size_t k) {
  return kav::SaturatedInt<int32_t>(kav::ReadPart(parts, k).value_or(0.0));
}

// An axis whose bounds are in order and apart: an empty range is widened by one step.
graphaxis OrderedAxis(double a, double b, double step, const char* format) {
  graphaxis axis{std::min(a, b), std::max(a, b), step, format};
  // The power graph can get here with swapped results: a minimum of 3 and a maximum of 1 give the
  // bounds 2 and 2 after the margin of one, and the axis becomes 2 to 4.
  if (!(axis.max > axis.min)) axis.max = axis.min + step;
  return axis;
}

// A result an axis is sized by: one the tester gave no number for sizes it as the 0 it reads as.
double AxisValue(double result) { return kav::IsNoNumber(result) ? 0.0 : result; }

// The axis of a signed curve: the narrowest of three symmetric ranges that holds the result's magnitude.
graphaxis SymmetricAxis(double magnitude, const double (&bounds)[3], const double (&steps)[3], const char* format) {
  // The comparisons are strict, so a result equal to a bound takes the next wider range: 15 with
  // the bounds 15, 30 and 90 gives -30 to 30. A result beyond the last bound still gets the last
  // range.
  const int k = magnitude < bounds[0] ? 0 : magnitude < bounds[1] ? 1 : 2;
  return graphaxis{-bounds[k], bounds[k], steps[k], format};
}

// The demo's power control pattern as offsets from its first slot: runs of falling and rising
// slots for the down pattern; the up pattern is its mirror.
double DownPatternOffset(int i) {
  // Each run gives sign * i + add up to and including its last slot. The add terms join the runs
  // without a jump: slot 5 gives -5, slot 6 gives 6 - 10 = -4, slot 9 gives -1 and slot 10 gives
  // -10 + 8 = -2. Five falling slots follow four rising ones, so the pattern drifts down by one
  // per cycle and is lowest at slot 41 with -9.
  static const struct {
    int last;
    int sign;
    double add;
  } kRuns[] = {{5, -1, 0.0},   {9, 1, -10.0},  {14, -1, 8.0},  {18, 1, -20.0}, {23, -1, 16.0},
               {27, 1, -30.0}, {32, -1, 24.0}, {36, 1, -40.0}, {41, -1, 32.0}, {45, 1, -50.0}};
  // The first run that reaches the slot wins, so the table must stay sorted by its last slot.
  for (const auto& run : kRuns)
    if (i <= run.last) return run.sign * i + run.add;
  return 0.0;
}

// Work is split by Link->StepNumber: ExecuteTest queues the tester commands of a step and
// EvaluateResult reads the answer under the same number, so the two switches must stay paired.
// Step 11 brings the scalar results, steps 12 to 15 the four curves, and step 16 closes the item.
// DemoResult fills the same fields with random values under the same numbers. DisplayResult and
// DisplayGraphic only read the parameter and result blocks, and use the same SelectedTests bits to
// decide what to show.
class myTestItem : public kav::wmeas::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}


  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& l = *Link;
    const int step = l.StepNumber;
    // Leaves before ItemDone is cleared, so a step past the last one does not undo the flag that
    // step 16 has set.
    if (step < 0 || step > 16) return true;
    l.ItemDone = false;
    // The shared opening steps come first; when they have handled the step, the switch below is
    // not reached. EvaluateResult passes the same band, channel and BandAlreadySet to its
    // counterpart, and the two calls must agree.
    if (kav::wmeas::QueueOpeningStep(l, ModuleHandle, step, {p.OperatingBandIndex, p.DownlinkChannel}, BandAlreadySet))
      return true;
    // The text goes through Format once before it is queued, so the tester placeholder is written
    // as %%i here and comes out as the %i that the plain Queue calls contain. An RfLevel of -50.6
    // becomes "%i;CONF:BSS:OPOW -50.60".
    auto level = [&l](const char* format, double value) { Queue(l, kav::Format(format, value)); };
    switch (step) {
      case 6:
        // Skipping the channel setup leaves out the reference, the common levels, the DPCH offset
        // and the DPDCH level. The output power below is sent in either case.
        if (!(p.SelectedTests & SkipChannelSetup)) {
          Queue(l, "%i;CONF:UES:PCON:TPOW:REF TPOW");
          QueueCommonLevels(p);
          level("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset);
          level("%%i;CONF:BSS:PHYS:LEV:DPDC %3.2f", p.DpdchLevel);
        }
        level("%%i;CONF:BSS:OPOW %3.2f", p.RfLevel);
        break;
      case 7:
        QueueTargetPower(p);
        break;
      case 8:
        QueueLevelMode(p);
        QueueLoss(p);
        break;
      case 9:
        Queue(l, p.NoTargetPowerSelected ? "%i;CONF:BSS:TPC:PCON MAN" : "%i;CONF:BSS:TPC:PCON AUTO");
        Queue(l, "%i;CONF:BSS:TPC:PSET SET1");
        // Direction 0 selects the PUP pattern, and every other value selects PDOW.
        Queue(l, p.PhdDirection == 0 ? "%i;CONF:BSS:TPC:PSET PUP" : "%i;CONF:BSS:TPC:PSET PDOW");
        Queue(l, "%i;CONF:MOD:PHD:CONT:REP SING,NONE,NONE");
        // The measurement is started before step 10 switches the power control pattern on, so it
        // is already initiated when the power steps begin. With the two steps swapped, the first
        // jumps could pass unmeasured.
        Queue(l, "%i;INIT:MOD:PHD;*OPC?");
        l.StepDelay = 50;
        break;
      case 10: Queue(l, "%i;CONF:BSS:TPC:RPAT ON"); break;
      case 11: Queue(l, "%i;FETC:MOD:PHD?"); break;
      case 12:
        // Steps 12 to 15 send no query for a curve that is not selected. The conditions are
        // repeated in EvaluateResult, which must not look for values in an answer that was never
        // requested.
        if (Has(p, WithGraphics)) Queue(l, "%i;FETC:ARR:MOD:PHD:UEP?");
        break;
      case 13:
        if (Has(p, WithGraphics | PhdTest)) Queue(l, "%i;FETC:ARR:MOD:PHD:PHD?");
        break;
      case 14:
        if (Has(p, WithGraphics | EvmTest)) Queue(l, "%i;FETC:ARR:MOD:PHD:EVM?");
        break;
      case 15:
        if (Has(p, WithGraphics | FrequencyErrorTest)) Queue(l, "%i;FETC:ARR:MOD:PHD:CFER?");
        break;
      case 16:
        // Sent only if the item worked with a target power; otherwise this step queues nothing and
        // just ends the item.
        if (!p.NoTargetPowerSelected) Queue(l, "%i;CONF:BSS:TPC:PTYP ALT");
        l.ItemDone = true;
        break;
      default:
        break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    auto& l = *Link;
    const int step = l.StepNumber;
    if (kav::wmeas::EvaluateOpeningStep(l, ModuleHandle, step, {p.OperatingBandIndex, p.DownlinkChannel}, p.Connector,
                                        BandAlreadySet))
      return true;
    switch (step) {
      // Reads the answer to the FETC:MOD:PHD? query of step 11; the cases after it each fill one
      // curve.
      case 11: Results(p, m); break;
      case 12:
        if (Has(p, WithGraphics)) Curve(m.UePowerCurve, 1.0);
        break;
      case 13:
        if (Has(p, WithGraphics | PhdTest)) Curve(m.PhdCurve, 1.0);
        break;
      case 14:
        if (Has(p, WithGraphics | EvmTest)) Curve(m.EvmCurve, 1.0);
        break;
      case 15:
        // The tester gives the frequency error per slot in kHz.
        if (Has(p, WithGraphics | FrequencyErrorTest) && !Curve(m.FrequencyErrorCurve, 1000.0)) break;
        // Set in the last curve step even if the frequency error is not selected, because
        // DisplayGraphic needs it for all four graphs. If the frequency error answer is too short,
        // the break above leaves it unset and no curve is drawn.
        if (Has(p, WithGraphics)) m.CurvesDone = 1;
        break;
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    auto& l = *Link;
    // Draws a value between -limit and +limit, so signed results such as the frequency error come
    // out on both sides of zero.
    auto spread = [&l](double limit) { return l.Randomize(-limit, limit); };
    switch (l.StepNumber) {
      case 1: p.Connector = 1; break;
      case 3: BandAlreadySet = false; break;
      case 11: {
        m.MaxPhaseDiscontinuity = spread(p.DynamicPhdUpperLimit);
        m.MaxFrequencyError = spread(p.FrequencyErrorUpperLimit);
        m.MaxEvm = spread(p.EvmUpperLimit);
        m.MaxEvmBelowThreshold = spread(p.EvmUpperLimit);
        m.PhdAboveStaticCount = m.PhdAboveDynamicCount = m.PhdMinimumDistance = 0;
        // The pattern direction decides which end of the power range is drawn at random: going
        // down starts from the maximum, going up from the minimum, and the other end lies 8 dB
        // away.
        if (p.PhdDirection == 1) {
          m.MaxUePower = spread(p.UeTargetPower);
          m.MinUePower = m.MaxUePower - 8.0;
        } else {
          m.MinUePower = spread(p.UeTargetPower);
          m.MaxUePower = m.MinUePower + 8.0;
        }
        // Follows the drawn power: with a threshold of -20, a maximum power of -25 makes this EVM
        // invalid, while one of -10 marks it executed.
        m.MaxEvmBelowThresholdState = m.MaxUePower < p.EvmThreshold ? kav::kExecutedInvalid : kav::kExecuted;
        // The demo records a pass for each selected test without comparing anything; the verdicts
        // do not come from Results.
        auto pass = [&l](uint8_t& passed, uint8_t& state) { kav::RecordVerdict(l, true, passed, state); };
        if (Has(p, PhdTest)) pass(m.MaxPhaseDiscontinuityPassed, m.MaxPhaseDiscontinuityState);
        if (Has(p, EvmTest)) pass(m.MaxEvmPassed, m.MaxEvmState);
        if (Has(p, FrequencyErrorTest)) pass(m.MaxFrequencyErrorPassed, m.MaxFrequencyErrorState);
        break;
      }
      case 12:
        if (!Has(p, WithGraphics)) break;
        {
          const bool down = p.PhdDirection == 1;
          // The curve starts at the end of the range the pattern moves away from. From a maximum
          // of 10 the down pattern gives 5 at slot 5 and 6 at slot 6; from a minimum of 2 the up
          // pattern takes the negated offsets and gives 7 and 6.
          const double base = down ? m.MaxUePower : m.MinUePower;
          m.UePowerCurve[0] = base;
          for (int i = 1; i < kPowerPoints; ++i) {
            const double offset = DownPatternOffset(i);
            m.UePowerCurve[i] = std::clamp(base + (down ? offset : -offset), kDemoPowerFloor, kDemoPowerCeiling);
          }
        }
        break;
      case 13:
        if (Has(p, WithGraphics | PhdTest))
          for (double& v : m.PhdCurve) v = spread(p.DynamicPhdUpperLimit);
        break;
      case 14:
        if (Has(p, WithGraphics | EvmTest))
          for (double& v : m.EvmCurve) v = spread(p.EvmUpperLimit);
        break;
      case 15:
        if (Has(p, WithGraphics | FrequencyErrorTest))
          for (double& v : m.FrequencyErrorCurve) v = spread(p.FrequencyErrorUpperLimit);
        // Same rule as in EvaluateResult: without this flag DisplayGraphic shows empty grids.
        if (Has(p, WithGraphics)) m.CurvesDone = 1;
        break;
      default:
        break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    // All scalar results belong to part 0; false tells that there is no other part to show.
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    auto& l = *Link;
    // The header text from the resources is itself the format string, so it must keep two
    // floating-point placeholders, attenuation in first and attenuation out second.
    const std::string header =
        kav::Format(kav::LoadString(ModuleHandle, IDS_HEADER).c_str(), p.AttenuationIn, p.AttenuationOut);
    l.ShowTestSetHeader(header.c_str(), true);
    // Starts a result row; the value shown right after it belongs to this name, so the two calls
    // must stay together.
    auto name = [this, &l](int id) { l.ShowTestName(ModuleHandle, id, nullptr, nullptr); };
    if (Has(p, PhdTest)) {
      name(IDS_PHD);
      // The limit shown is the static one, but the verdict also depends on the distance between
      // jumps. A value of 65 against a limit of 60 can therefore appear as passed when the minimum
      // distance is below five.
      kav::ShowNumberAtMost(l, p.StaticPhdUpperLimit, m.MaxPhaseDiscontinuity, kDegree, m.MaxPhaseDiscontinuityPassed,
                            m.MaxPhaseDiscontinuityState);
      // These three counts explain the verdict above but have none of their own. They come from
      // the same answer, so they share the state of the discontinuity.
      const struct {
        int id;
        int32_t value;
      } counts[] = {{IDS_PHD_STATIC, m.PhdAboveStaticCount},
                    {IDS_PHD_DYNAMIC, m.PhdAboveDynamicCount},
                    {IDS_PHD_DISTANCE, m.PhdMinimumDistance}};
      for (const auto& c : counts) {
        name(c.id);
        kav::ShowWhole(l, c.value, "", kav::kNoVerdict, m.MaxPhaseDiscontinuityState);
      }
    }
    if (Has(p, EvmTest)) {
      name(IDS_EVM);
      kav::ShowNumberAtMost(l, p.EvmUpperLimit, m.MaxEvm, "%", m.MaxEvmPassed, m.MaxEvmState);
      name(IDS_EVM_BELOW);
      // Has its own state, since this value can be missing from the answer while the maximum EVM
      // is present.
      kav::ShowNumber(l, m.MaxEvmBelowThreshold, "%", kav::kNoVerdict, m.MaxEvmBelowThresholdState);
    }
    if (Has(p, FrequencyErrorTest)) {
      name(IDS_FREQUENCY_ERROR);
      kav::ShowNumberAtMost(l, p.FrequencyErrorUpperLimit, m.MaxFrequencyError, "Hz", m.MaxFrequencyErrorPassed,
                            m.MaxFrequencyErrorState);
    }
    name(IDS_MAX_UE_POWER);
    kav::ShowNumber(l, m.MaxUePower, "dBm", kav::kNoVerdict, m.MaxPhaseDiscontinuityState);
    name(IDS_MIN_UE_POWER);
    kav::ShowNumber(l, m.MinUePower, "dBm", kav::kNoVerdict, m.MaxPhaseDiscontinuityState);
    l.ShowSingleLine();
    return true;
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    // Parts past the last graph end the drawing as the last one does.
    if (part < 0 || part > 3) return true;
    // Each case below changes only what differs for its graph: the y axis, the title, the values
    // and the test bit it needs. The grid and the curve are then drawn by the common code after
    // the switch.
    graphaxis x{1.0, 45.0, 5.0, "%2.0f"};
    graphaxis y;
    uint32_t bits = WithGraphics;
    int title = IDS_GRAPH_POWER;
    const double* values = m.UePowerCurve;
    int count = kSlotPoints;
    switch (part) {
      case 0:
        x.max = 46.0;
        // Leaves at least one dB free on both sides: powers from -12.3 to -4.2 give an axis from
        // -14 to -3.
        y = OrderedAxis(std::floor(AxisValue(m.MinUePower)) - 1.0, std::ceil(AxisValue(m.MaxUePower)) + 1.0, 2.0,
                        "%3.1f dB");
        count = kPowerPoints;
        break;
      case 1:
        bits |= PhdTest;
        title = IDS_GRAPH_PHD;
        y = SymmetricAxis(std::fabs(AxisValue(m.MaxPhaseDiscontinuity)), {15.0, 30.0, 90.0}, {3.0, 5.0, 10.0},
                          "%3.1f \xB0");
        values = m.PhdCurve;
        break;
      case 2:
        bits |= EvmTest;
        title = IDS_GRAPH_EVM;
        // The EVM axis is fixed and does not follow the measured maximum.
        y = graphaxis{0.0, 25.0, 2.0, "%3.1f %%"};
        values = m.EvmCurve;
        break;
      default:
        bits |= FrequencyErrorTest;
        title = IDS_GRAPH_FREQUENCY_ERROR;
        y = SymmetricAxis(std::fabs(AxisValue(m.MaxFrequencyError)), {50.0, 100.0, 400.0}, {10.0, 20.0, 50.0},
                          "%3.1f Hz");
        values = m.FrequencyErrorCurve;
        break;
    }
    // The graph of an unselected test draws nothing, but the part still counts, so the later
    // graphs keep their numbers.
    if (Has(p, bits)) {
      const std::string heading = kav::LoadString(ModuleHandle, title);
      const std::string condition =
          kav::Format(kav::LoadString(ModuleHandle, IDS_GRAPH_CONDITION).c_str(), static_cast<int>(p.DownlinkChannel),
                      p.AttenuationIn, p.AttenuationOut);
      kav::Rect area;
      // The grid appears as soon as the graph is selected; the curve follows only once CurvesDone
      // says that the arrays were filled.
      if (Link->ShowGraphicGrid(area, 17, &x, &y, heading.c_str(), condition.c_str()) && m.CurvesDone)
        Link->ShowGraphicCurve(area, values, count, &y);
    }
    // True ends the drawing, which happens after the frequency error graph whether or not it was
    // drawn.
    return part == 3;
  }

  void ConfigureTest(void* initset) override {
    auto* block = static_cast<P*>(initset);
    // The dialog edits this copy. The caller's block is only handed to RunOverCopy at the end, so
    // the adjustments made below are not written to it directly.
    P working = *block;
    working.OperatingBandIndex = kav::wmeas::BandForList(working.OperatingBandIndex);
    // Any direction other than up or down becomes -1, which matches neither entry of the combo
    // box.
    if (working.PhdDirection != 0 && working.PhdDirection != 1) working.PhdDirection = -1;
    dlg::DialogModel model(ModuleHandle, IDD_CONFIGURATION, IDD_CONFIGURATION);
    kav::wmeas::MeasDialogRoutines routines(model, Cell(), kav::wmeas::kFamilyWeights, AttTakenFromTable(false));
    // One binding serves the skip box and the four test boxes; each of them edits its own bit of
    // the same SelectedTests field.
    const dlg::Binding tests = Bind("Selected Tests");
    routines.SignalGroup(IDS_LBL_BS_SIGNAL, IDS_LBL_RF_CHANNEL);
    model.Label(-1, IDS_LBL_RF_LEVEL);
    model.Double(7006, Bind("RF Level"));
    routines.ChannelLevels(IDS_LBL_CHANNEL_CONFIGURATION, IDS_LBL_SKIP, tests, SkipChannelSetup);
    routines.OffsetAndBudget(IDS_LBL_DPCCH_OFFSET, Bind("DPCCH DPDCH Offset"));
    model.Group(-1, IDS_LBL_ANALYZER_SETTINGS);
    model.Label(-1, IDS_LBL_MANUAL_LEVEL);
    // The lambda keeps the field offset by value, as it is called later with the dialog session.
    // It reads the flag as one byte from the working copy, so the manual level is open for input
    // only while autoranging is off.
    const long autoranging = Bind("Autoranging").offset;
    model.Double(1017, Bind("Manual Level")).enabled = [autoranging](const dlg::DialogSession& s) {
      return s.WorkingField<uint8_t>(autoranging) == 0;
    };
    model.Check(1018, IDS_LBL_AUTORANGING, Bind("Autoranging"));
    model.Group(-1, IDS_LBL_UE_SETTINGS);
    model.Label(-1, IDS_LBL_RF_TARGET_LEVEL);
    model.Double(2001, Bind("UE Target Power"));
    model.Check(2003, IDS_LBL_LEAVE_LEVEL, Bind("No Target Power Selected"));
    // The values 0 and 1 are the directions that ExecuteTest and DemoResult test for.
    model.Combo(1001, Bind("PHD Direction"), {{IDS_LBL_PHD_UP, "", 0}, {IDS_LBL_PHD_DOWN, "", 1}});
    model.Bit(5013, IDS_LBL_PHD, tests, PhdTest);
    model.Bit(5014, IDS_LBL_FREQUENCY_ERROR, tests, FrequencyErrorTest);
    model.Bit(5015, IDS_LBL_EVM, tests, EvmTest);
    model.Bit(5011, IDS_LBL_GRAPHICS, tests, WithGraphics);
    model.Label(-1, IDS_LBL_UPPER_LIMIT);
    // Each key must match a name in kParamFields exactly, since Bind finds the field by it.
    const struct {
      int id, label;
      const char* key;
    } limits[] = {{5016, IDS_LBL_STATIC_LIMIT, "Static PHD Upper Limit"},
                  {5017, IDS_LBL_DYNAMIC_LIMIT, "Dynamic PHD Upper Limit"},
                  {5018, IDS_LBL_FREQUENCY_LIMIT, "Frequency Error Upper Limit"},
                  {5019, IDS_LBL_EVM_LIMIT, "EVM Upper Limit"},
                  {5020, IDS_LBL_EVM_THRESHOLD, "EVM Threshold"}};
    for (const auto& limit : limits) {
      model.Label(-1, limit.label);
      model.Double(limit.id, Bind(limit.key));
    }
    routines.Closing({IDS_LBL_ATTENUATIONS, IDS_LBL_ATTENUATION_IN, IDS_LBL_ATTENUATION_OUT, IDS_LBL_DESCRIPTION,
                      IDS_LBL_OK, IDS_LBL_CANCEL},
                     Bind("Attenuation In"), Bind("Attenuation Out"), Bind("Description"));
    // Has to come last: the dialog runs on the finished model, with every control and binding in
    // place.
    kav::wmeas::RunOverCopy(model, working, *block, kDialogBits);
  }

  // Shared by the opening steps of ExecuteTest and EvaluateResult, so it has to outlive a single
  // step. DemoResult clears it in step 3.
  bool BandAlreadySet = false;

private:
  // The scalar results of the measurement and their verdicts, each judged only when selected.
  void Results(const P& p, M& m) {
    auto& l = *Link;
    // Nine values are needed, in this order: discontinuity, frequency error, EVM, EVM below the
    // threshold, jumps over the static limit, jumps over the dynamic limit, minimum distance,
    // maximum power, minimum power. With fewer, the method leaves before anything is stored or
    // judged.
    if (!kav::wmeas::HasParts(l, ModuleHandle, 9, IDS_TOO_FEW_VALUES)) return;
    const auto& parts = l.AnswerParts;
    // A value the tester did not give ("NAN", a text, no finite number) is kept, and shown, as no number.
    auto number = [&parts](size_t k) { return kav::KeptPart(parts, k); };
    auto unread = [&parts](size_t k) { return !kav::ReadPart(parts, k).has_value(); };
    m.MaxPhaseDiscontinuity = number(0);
    m.MaxFrequencyError = number(1);
    m.MaxEvm = number(2);
    m.MaxEvmBelowThreshold = number(3);
    m.PhdAboveStaticCount = TruncatedCount(parts, 4);
    m.PhdAboveDynamicCount = TruncatedCount(parts, 5);
    m.PhdMinimumDistance = TruncatedCount(parts, 6);
    m.MaxUePower = number(7);
    m.MinUePower = number(8);
    // No limit applies to this value, so its state depends only on whether the tester gave a
    // number.
    m.MaxEvmBelowThresholdState = unread(3) ? kav::kExecutedInvalid : kav::kExecuted;
    // The tester's "NAN" is invalid whatever the limit; any other unread value is judged as the text reads (0 for a
    // word), and where that would pass it is invalid: a value never measured never passes.
    auto judge = [&](size_t k, LimitTest test, double upper, uint8_t& passedByte, uint8_t& state) {
      // Here the missing reading is passed without a fallback number, so the limit plays no part
      // in the result.
      if (kav::PartIsNan(parts, k)) {
        kav::JudgeReading(l, std::nullopt, test, 0.0, upper, passedByte, state);
        return;
      }
      kav::JudgeReading(l, kav::ReadPart(parts, k), kav::PartNumber(parts, k), test, 0.0, upper, passedByte, state);
    };
    if (Has(p, PhdTest)) {
      // The discontinuity fails only over the limit with a minimum distance of five or more, so a pass over the
      // limit rests on the distance too.
      const bool over = std::fabs(kav::PartNumber(parts, 0)) > p.StaticPhdUpperLimit;
      const int32_t distance = kav::SaturatedInt<int32_t>(kav::PartNumber(parts, 6));
      // Below the limit the distance does not matter, so an unread distance leaves the verdict
      // valid. Over the limit it does: an unread distance counts as 0, which would pass, and must
      // not be taken as a real reading.
      const bool read = !unread(0) && (!over || !unread(6));
      if (kav::PartIsNan(parts, 0)) {
        kav::RecordJudgement(l, true, false, m.MaxPhaseDiscontinuityPassed, m.MaxPhaseDiscontinuityState);
      } else {
        // With a limit of 60, a jump of -72 counts as over because its magnitude is compared. A
        // distance of 7 then fails, and a distance of 3 passes.
        kav::RecordJudgement(l, !(over && distance >= kJudgedDistance), read, m.MaxPhaseDiscontinuityPassed,
                             m.MaxPhaseDiscontinuityState);
      }
    }
    if (Has(p, EvmTest)) judge(2, LimitTest::Upper, p.EvmUpperLimit, m.MaxEvmPassed, m.MaxEvmState);
    // The frequency error is judged by magnitude, since it can have either sign: -250 Hz fails a
    // limit of 200 just as +250 Hz does. The EVM above has a plain upper limit.
    if (Has(p, FrequencyErrorTest))
      judge(1, LimitTest::Magnitude, p.FrequencyErrorUpperLimit, m.MaxFrequencyErrorPassed, m.MaxFrequencyErrorState);
  }

  // One per-slot curve from the answer, scaled; a short answer stops the item and stores nothing.
  template <size_t N>
  bool Curve(double (&curve)[N], double scale) {
    // N is taken from the array itself, so each curve demands as many values as it has points. The
    // check comes before the loop, so a curve is never partly overwritten.
    if (!kav::wmeas::HasParts(*Link, ModuleHandle, N, IDS_TOO_FEW_VALUES)) return false;
    // A point the tester did not give is kept as no number: the curve breaks there.
    for (size_t i = 0; i < N; ++i) {
      const std::optional<double> point = kav::ReadPart(Link->AnswerParts, i);
      // Only real points are scaled: 0.12 kHz with a scale of 1000 is stored as 120 Hz, while the
      // no-number marker is stored unchanged so that it is still recognised.
      curve[i] = point ? *point * scale : kav::kNoNumber;
    }
    return true;
  }

};

}  // namespace

// The two block types named here must stay the ones that P and M stand for, because the methods
// cast initset and measset to them unchecked.
KAV_ITEM_LIBRARY(myTestItem, PhaseJumpParams, PhaseJumpMeas)
