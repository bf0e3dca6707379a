// "HSDPA CDP versus Time": the phone's uplink code domain power over time on an HSDPA connection, with summaries and one graph per trace.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "HsdpaCdpTraceBlocks.h"
#include "ItemStrings.h"
#include "WcdmaMeasDialog.h"
#include "WcdmaMeasItem.h"
#include "WcdmaMeasSteps.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"

namespace {

using namespace hsdpacdptrace;
using P = CdpTraceParams;
using M = CdpTraceMeas;
using kav::ParamType;
using kav::wmeas::Queue;
namespace dlg = kav::dlg;

// The low 20 bits, which RunOverCopy gets together with the edited copy. The default selection
// 0xE0E0F lies inside them.
constexpr uint32_t kDialogBits = 0xFFFFF;
// Must stay one past the last trace step: 17 traces from step 9 on take steps 9 to 25, and step 26
// puts the trigger back.
constexpr int kLastStep = 26;
constexpr int kFirstTraceStep = 9;
// A summary bound sizes its graph's axis as it reads: one the tester gave no number for as 0.
double AxisValue(double bound) { return kav::IsNoNumber(bound) ? 0.0 : bound; }
// The HSDPA channels count fully in the downlink budget.
constexpr double kHsWeight = 1.0;
// A damaged summary must not ask for a graph taller than a page.
constexpr int kMaxGraphLines = 60;
constexpr kav::Color kGreen = 0x008000;
constexpr kav::Color kDarkRed = 0x000080;

// Tells a trace row where its array lies in a result block made for these parameters. It is a
// template because the row takes a function that gets the parameters alone, so the trace number
// has to be part of the function itself.
template <int T>
size_t TraceField(const void* params) {
  // TraceAt answers 0 for a trace that is not selected. No trace can start there, as the head of
  // the block does, so 0 is free to mean absent and is turned into the marker the field rows
  // understand.
  const size_t at = TraceAt(static_cast<const P*>(params)->SelectedTests, T);
  return at != 0 ? at : kav::kNotPlaced;
}
// A placed trace has the same length whatever the parameters are.
int TracePointCount(const void*) { return kTracePoints; }

// The names are also keys: ConfigureTest binds its controls by these strings, so renaming a row
// means renaming it there too.
const kav::Field kParamFields[] = {
    KAV_LONG(P, DownlinkChannel, "Downlink Channel", 10562),
    KAV_FIELD(P, AichLevel, "AICH Level", -10.23),
    KAV_FIELD(P, DpdchLevel, "DPDCH Level", -12.23),
    KAV_FIELD(P, PccpchLevel, "Primary CCPCH Level", -7.23),
    KAV_FIELD(P, CpichLevel, "CPICH Level", -5.23),
    KAV_FIELD(P, PschLevel, "Primary SCH Level", -10.23),
    KAV_FIELD(P, PichLevel, "PICH Level", -10.23),
    KAV_FIELD(P, SccpchLevel, "Secondary CCPCH Level", -7.23),
    KAV_FIELD(P, SschLevel, "Secondary SCH Level", -10.23),
    KAV_FIELD(P, RfLevel, "RF Level", -50.6),
    KAV_FIELD(P, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, SelectedTests, "Selected Tests", 0xE0E0F),
    KAV_FIELD(P, UeTargetLevel, "UE Target RF Level", 0.0),
    KAV_FLAG(P, NoTargetPowerSelected, "No Target Power Selected", false).Keep(),
    KAV_FIELD(P, HsScch1Level, "HS SCCH1 Level", -12.23),
    KAV_FIELD(P, HsPdschLevel, "HS PDSCH Level", -5.23),
    KAV_FIELD(P, OperatingBandIndex, "Operating Band Index", 0),
};

// Makes the three rows of one summary entry. NAME must be a string literal, because it is joined
// to the words around it at compile time.
#define KAV_SUMMARY_ROWS(K, NAME)                                                                               \
  KAV_FIELD(M, Summary[K].Max, "Maximum " NAME, 0), KAV_FIELD(M, Summary[K].Min, "Minimum " NAME, 0),          \
      KAV_FIELD(M, Summary[K].State, NAME " Executed", 0)
#define KAV_TRACE_ROW(T, KEY) \
  kav::TailArray(KEY, ParamType::Double).PlacedBy(TraceField<T>).SizedBy(TracePointCount)

// Summaries and traces share one numbering: 0 is the UE power, 1 to 8 are the code powers and 9 to
// 16 the gain factors, each of these two groups running DPCCH, DPDCH1 to DPDCH6, HS DPCCH. Entry
// 16 has no place in the Summary array and uses the three Last fields instead.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, CdpExecuted, "CDP Measurement Executed", 0),
    KAV_SUMMARY_ROWS(0, "UE Power"),
    KAV_SUMMARY_ROWS(1, "DPCCH Code Power"),
    KAV_SUMMARY_ROWS(2, "DPDCH1 Code Power"),
    KAV_SUMMARY_ROWS(3, "DPDCH2 Code Power"),
    KAV_SUMMARY_ROWS(4, "DPDCH3 Code Power"),
    KAV_SUMMARY_ROWS(5, "DPDCH4 Code Power"),
    KAV_SUMMARY_ROWS(6, "DPDCH5 Code Power"),
    KAV_SUMMARY_ROWS(7, "DPDCH6 Code Power"),
    KAV_SUMMARY_ROWS(8, "HS DPCCH Code Power"),
    KAV_SUMMARY_ROWS(9, "DPCCH Gain Factor"),
    KAV_SUMMARY_ROWS(10, "DPDCH1 Gain Factor"),
    KAV_SUMMARY_ROWS(11, "DPDCH2 Gain Factor"),
    KAV_SUMMARY_ROWS(12, "DPDCH3 Gain Factor"),
    KAV_SUMMARY_ROWS(13, "DPDCH4 Gain Factor"),
    KAV_SUMMARY_ROWS(14, "DPDCH5 Gain Factor"),
    KAV_SUMMARY_ROWS(15, "DPDCH6 Gain Factor"),
    KAV_FIELD(M, LastMax, "Maximum HS DPCCH Gain Factor", 0),
    KAV_FIELD(M, LastMin, "Minimum HS DPCCH Gain Factor", 0),
    KAV_FIELD(M, LastState, "HS DPCCH Gain Factor Executed", 0),
    KAV_TRACE_ROW(0, "UE Power Graph"),
    KAV_TRACE_ROW(1, "DPCCH Power Graph"),
    KAV_TRACE_ROW(2, "DPDCH1 Power Graph"),
    KAV_TRACE_ROW(3, "DPDCH2 Power Graph"),
    KAV_TRACE_ROW(4, "DPDCH3 Power Graph"),
    KAV_TRACE_ROW(5, "DPDCH4 Power Graph"),
    KAV_TRACE_ROW(6, "DPDCH5 Power Graph"),
    KAV_TRACE_ROW(7, "DPDCH6 Power Graph"),
    KAV_TRACE_ROW(8, "HS DPCCH Power Graph"),
    KAV_TRACE_ROW(9, "DPCCH Gain Factor Graph"),
    KAV_TRACE_ROW(10, "DPDCH1 Gain Factor Graph"),
    KAV_TRACE_ROW(11, "DPDCH2 Gain Factor Graph"),
    KAV_TRACE_ROW(12, "DPDCH3 Gain Factor Graph"),
    KAV_TRACE_ROW(13, "DPDCH4 Gain Factor Graph"),
    KAV_TRACE_ROW(14, "DPDCH5 Gain Factor Graph"),
    KAV_TRACE_ROW(15, "DPDCH6 Gain Factor Graph"),
    KAV_TRACE_ROW(16, "HS DPCCH Gain Factor Graph"),
};
#undef KAV_SUMMARY_ROWS
#undef KAV_TRACE_ROW

// One summary entry, whichever part of the head holds it.
struct Summary {
  // The members are references into the result block, so assigning to them writes the block. An
  // entry must not be used after its block is gone.
  double& Max;
  double& Min;
  uint8_t& State;
};
// Hides the split of the head: 0 to 15 come from the array and 16 from the Last fields. There is
// no range check, so k must be 0 to kTraces - 1.
Summary EntryOf(M& m, int k) {
  if (k < kTraces - 1) return {m.Summary[k].Max, m.Summary[k].Min, m.Summary[k].State};
  return {m.LastMax, m.LastMin, m.LastState};
}

// The fetch command of each trace, in trace order.
const char* const kTraceFetch[kTraces] = {
    "%i;FETC:ARR:CDP:TIME:UEP?",        "%i;FETC:ARR:CDP:TIME:DPCC:CPOW?",  "%i;FETC:ARR:CDP:TIME:DPDC1:CPOW?",
    "%i;FETC:ARR:CDP:TIME:DPDC2:CPOW?", "%i;FETC:ARR:CDP:TIME:DPDC3:CPOW?", "%i;FETC:ARR:CDP:TIME:DPDC4:CPOW?",
    "%i;FETC:ARR:CDP:TIME:DPDC5:CPOW?", "%i;FETC:ARR:CDP:TIME:DPDC6:CPOW?", "%i;FETC:ARR:CDP:TIME:HSDP:CPOW?",
    "%i;FETC:ARR:CDP:TIME:DPCC:BFAC?",  "%i;FETC:ARR:CDP:TIME:DPDC1:BFAC?", "%i;FETC:ARR:CDP:TIME:DPDC2:BFAC?",
    "%i;FETC:ARR:CDP:TIME:DPDC3:BFAC?", "%i;FETC:ARR:CDP:TIME:DPDC4:BFAC?", "%i;FETC:ARR:CDP:TIME:DPDC5:BFAC?",
    "%i;FETC:ARR:CDP:TIME:DPDC6:BFAC?", "%i;FETC:ARR:CDP:TIME:HSDP:BFAC?"};

bool TraceSelected(const P& p, int t) { return (p.SelectedTests & TraceBit(t)) != 0; }

// A trace's array in the block (copied: the block's bytes carry no alignment promise).
void ReadTrace(const void* measset, size_t at, double* values) {
  std::memcpy(values, static_cast<const uint8_t*>(measset) + at, kTraceBytes);
}
// The offset must be a nonzero result of TraceAt for the same selection the block was sized with;
// otherwise the copy would overwrite the head or run past the end.
void WriteTrace(void* measset, size_t at, const double* values) {
  std::memcpy(static_cast<uint8_t*>(measset) + at, values, kTraceBytes);
}

// The lines a graph takes, from a value the summary gave, never more than a page (none for no number).
int Lines(double lines) { return kav::SaturatedInt<int>(lines, 0, kMaxGraphLines); }

// The step number ties the methods together: ExecuteTest queues the commands of a step, and
// EvaluateResult or DemoResult stores the values for that same step. Steps 0 to 3 open the test, 4
// to 6 set the tester up, 7 and 8 read the summaries, 9 to 25 fetch one trace each and 26 restores
// the trigger. Changing a step's number means changing it in all three methods.
class myTestItem : public kav::wmeas::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  // The size depends on the selection, since unselected traces take no room. Without parameters it
  // is the head alone.
  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(M));
    return static_cast<int32_t>(hsdpacdptrace::MeasSize(static_cast<const P*>(initset)->SelectedTests));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& l = *Link;
    const int step = l.StepNumber;
    // A step outside the sequence queues nothing and leaves ItemDone as it was.
    if (step < 0 || step > kLastStep) return true;
    l.ItemDone = false;
    // The text is formatted twice, so the leading %%i survives this first pass as %i, the form the
    // plain commands have. With -50.6, "%%i;CONF:BSS:OPOW %3.2f" becomes "%i;CONF:BSS:OPOW
    // -50.60".
    auto level = [&l](const char* format, double value) { Queue(l, kav::Format(format, value)); };
    switch (step) {
      case 0:
      case 1:
      case 2:
        kav::wmeas::QueueOpeningStep(l, ModuleHandle, step, Opening(p), BandAlreadySet);
        break;
      case 3:
        Queue(l, "%i;CONF:UES:PCON:TPOW:REF TPOW");
        // With this flag set, neither the power control pattern nor a target value is sent here,
        // so the tester keeps the target it has.
        if (!p.NoTargetPowerSelected) {
          Queue(l, "%i;CONF:BSS:TPC:PTYP CLOP");
          level("%%i;CONF:UES:PCON:TPOW:VAL %3.1f", p.UeTargetLevel);
        }
        // The band is asked for one step before it may be set: step 3's evaluation gets
        // BandAlreadySet, and step 4 decides by it.
        Queue(l, "%i;CONF:NETW:OBAN?");
        break;
      case 4:
        // The stored index is 0-based and the command counts from 1, so index 0 is sent as OB1. An
        // index outside the list sends no band.
        if (!BandAlreadySet && p.OperatingBandIndex >= 0 && p.OperatingBandIndex < kav::wmeas::kBandCount)
          Queue(l, kav::Format("%%i;CONF:NETW:OBAN OB%i", p.OperatingBandIndex + 1));
        // The skip bit covers the channel levels and the offset, but not the cell's RF level
        // below, which is sent either way.
        if (!(p.SelectedTests & SkipChannelSetup)) {
          QueueCommonLevels(p);
          level("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset);
          level("%%i;CONF:BSS:PHYS:LEV:DPDC %3.2f", p.DpdchLevel);
          level("%%i;CONF:BSS:PHYS:LEV:HSSC1 %3.2f", p.HsScch1Level);
          level("%%i;CONF:BSS:PHYS:LEV:HSPD %3.2f", p.HsPdschLevel);
        }
        level("%%i;CONF:BSS:OPOW %3.2f", p.RfLevel);
        break;
      case 5:
        // The trigger stays on the HSDPA source for the whole measurement; the last step sets it
        // back to signalling.
        Queue(l, "%i;TRIG:SOUR HSDP");
        Queue(l, "%i;LEV:MODE AUT");
        QueueLoss(p);
        break;
      case 6:
        // Sent regardless of NoTargetPowerSelected, so closed loop control is requested here even
        // when step 3 left it out.
        Queue(l, "%i;CONF:BSS:TPC:PTYP CLOP");
        Queue(l, "%i;CONF:BSS:TPC:PSET SET1");
        break;
      // READ starts the measurement, and the FETC queries of the later steps take their values
      // from it without starting another. This step must therefore come before them.
      case 7: Queue(l, "%i;READ:CDP:TIME:CPOW?"); break;
      case 8:
        // Without the bit the step passes with no command, and EvaluateResult tests the same bit
        // so that it does not look for an answer.
        if (p.SelectedTests & GainFactorSummary) Queue(l, "%i;FETC:CDP:TIME:BFAC?");
        break;
      case kLastStep:
        Queue(l, "%i;TRIG:SOUR SIGN");
        l.ItemDone = true;
        break;
      default: {
        // The earlier cases and the range check leave steps 9 to 25 here, so t runs from 0 to 16
        // and fits the command table. An unselected trace uses up its step without a command.
        const int t = step - kFirstTraceStep;
        if (TraceSelected(p, t)) Queue(l, kTraceFetch[t]);
        break;
      }
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    auto& l = *Link;
    const int step = l.StepNumber;
    ClearSlots(m);
    if (step >= 1 && step <= 3) {
      kav::wmeas::EvaluateOpeningStep(l, ModuleHandle, step, Opening(p), p.Connector, BandAlreadySet);
      // Checked once, at step 1: the item stops with a message if there is no WCDMA signalling
      // address or the option text does not contain J74.
      if (step == 1 && (l.SecAddressTable[SecAddrWCDMASig] == -1 || std::strstr(l.TesterOptions, "J74") == nullptr))
        kav::StopItemWithMessage(l, ModuleHandle, IDS_NO_OPTION);
      return true;
    }
    if (step == 7 || (step == 8 && (p.SelectedTests & GainFactorSummary))) {
      // Nine pairs of maximum and minimum make 18 parts. A shorter answer leaves the summaries of
      // this step untouched.
      if (!kav::wmeas::HasParts(l, ModuleHandle, 18, IDS_TOO_FEW_VALUES)) return true;
      const auto& parts = l.AnswerParts;
      // Step 7 fills entries 0 to 8 from pairs 0 to 8. Step 8 starts at pair 1, since the gain
      // factors have no UE power and their first pair is not used: k = 1 reads parts 2 and 3 into
      // entry 9, and k = 8 reads parts 16 and 17 into entry 16.
      for (int k = step == 7 ? 0 : 1; k <= 8; ++k) {
        Summary e = EntryOf(m, step == 7 ? k : 8 + k);
        // A bound the tester did not give is kept, and shown, as no number and marks the summary as not measured.
        const std::optional<double> max = kav::ReadPart(parts, 2 * k), min = kav::ReadPart(parts, 2 * k + 1);
        e.Max = kav::KeptReading(max);
        e.Min = kav::KeptReading(min);
        // Both bounds are needed for a valid summary; one missing bound marks the entry invalid,
        // though the other is still stored.
        e.State = max && min ? kav::kExecuted : kav::kExecutedInvalid;
      }
      return true;
    }
    if (step >= kFirstTraceStep && step < kFirstTraceStep + kTraces) {
      const int t = step - kFirstTraceStep;
      const size_t at = TraceAt(p.SelectedTests, t);
      // An unselected trace has no room in the block and had no query, so there is nothing to read
      // or write.
      if (at != 0) {
        if (!kav::wmeas::HasParts(l, ModuleHandle, kTracePoints, IDS_TOO_FEW_VALUES)) return true;
        // A point the tester did not measure is no point of the curve, never one at a placeholder level.
        double values[kTracePoints];
        for (int i = 0; i < kTracePoints; ++i) values[i] = kav::KeptPart(l.AnswerParts, i);
        WriteTrace(measset, at, values);
      }
      // Set at the last trace step even if that trace is not selected, so a run with summaries
      // alone is marked as well. Both display methods depend on this mark.
      if (t == kTraces - 1) m.CdpExecuted = 1;
    }
    return true;
  }

  // Fills the same fields as EvaluateResult, step by step, with made-up values, so the display
  // methods need no special case for a demo.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    auto& l = *Link;
    const int step = l.StepNumber;
    ClearSlots(m);
    auto R = [&l](double a, double b) { return l.Randomize(a, b); };
    auto set = [&m](int k, double max, double min) {
      Summary e = EntryOf(m, k);
      e.Max = max;
      e.Min = min;
      e.State = kav::kExecuted;
    };
    // Writes to the parameter block itself, not to the results.
    if (step == 1) p.Connector = 1;
    if (step == 3) BandAlreadySet = false;
    if (step == 7) {
      // The target is the highest minimum and the lowest maximum drawn, so the two bounds cannot
      // cross.
      const double u = p.UeTargetLevel;
      set(0, R(u, u + 2.0), R(u - 2.0, u));
      set(1, R(0.01, 0.05), R(-1.2, -1.0));
      set(2, R(-40.0, -35.0), R(-55.0, -50.0));
      // DPDCH2 to DPDCH6 are marked as not measured, which makes DisplayResult leave them out. The
      // gain factor entries 11 to 15 below get the same mark.
      for (int k = 3; k <= 7; ++k) EntryOf(m, k).State = kav::kExecutedInvalid;
      set(8, R(-6.5, -6.4), R(-6.6, -6.5));
    }
    if (step == 8 && (p.SelectedTests & GainFactorSummary)) {
      set(9, 15.0, 15.0);
      set(10, R(0.2, 0.6), R(0.0, 0.1));
      for (int k = 11; k <= 15; ++k) EntryOf(m, k).State = kav::kExecutedInvalid;
      set(16, R(8.0, 8.3), R(0.0, 0.1));
    }
    if (step >= kFirstTraceStep && step < kFirstTraceStep + kTraces) {
      const int t = step - kFirstTraceStep;
      const size_t at = TraceAt(p.SelectedTests, t);
      if (at != 0) {
        double values[kTracePoints];
        // The curve repeats a pattern of 60 points, so point 75 looks like point 15 and falls into
        // a burst.
        for (int i = 0; i < kTracePoints; ++i) values[i] = DemoPoint(t, i % 60);
        WriteTrace(measset, at, values);
      }
      if (t == kTraces - 1) m.CdpExecuted = 1;
    }
    return true;
  }

  // Part 0 shows the UE power, part 1 the code powers and part 2 the gain factors. A part whose
  // selection bit is off prints nothing, not even the header.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    auto& l = *Link;
    // Parts 0 and 1 share one bit, because both come from the answer of step 7.
    const uint32_t bit = part == 2 ? GainFactorSummary : CodePowerSummary;
    if (part >= 0 && part <= 2 && (p.SelectedTests & bit)) {
      const std::string header =
          kav::Format(kav::LoadString(ModuleHandle, IDS_HEADER).c_str(), static_cast<int>(p.DownlinkChannel),
                      p.AttenuationIn, p.AttenuationOut, p.UeTargetLevel);
      l.ShowTestSetHeader(header.c_str(), true);
      const int first = part == 0 ? 0 : part == 1 ? 1 : 9;
      const int last = part == 0 ? 0 : part == 1 ? 8 : 16;
      const char* unit = part == 0 ? "dbm" : part == 1 ? "db" : "";
      for (int t = first; t <= last; ++t) {
        Summary e = EntryOf(m, t);
        // A summary the tester could not give is left out; the UE power always shows.
        if (t != 0 && e.State == kav::kExecutedInvalid) continue;
        // The name is found by arithmetic, so the string ids must alternate minimum and maximum in
        // entry order: entry t lies 2 * t past the first of its kind, up to 32 for entry 16.
        l.ShowTestName(ModuleHandle, IDS_UE_POWER_MIN + 2 * t, nullptr, nullptr);
        kav::ShowNumber(l, e.Min, unit, kav::kNoVerdict, m.CdpExecuted);
        l.ShowTestName(ModuleHandle, IDS_UE_POWER_MAX + 2 * t, nullptr, nullptr);
        kav::ShowNumber(l, e.Max, unit, kav::kNoVerdict, m.CdpExecuted);
      }
      l.ShowSingleLine();
    }
    // Parts past the last end the report as the last one does.
    return part >= 2;
  }

  // Each part is one trace, and the result is true from the last trace on. An unselected trace
  // draws nothing but still answers by its number, so the traces after it get their turn.
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    if (part < 0 || part >= kTraces) return true;
    const int t = part;
    const size_t at = TraceAt(p.SelectedTests, t);
    if (at == 0) return t == kTraces - 1;
    Summary e = EntryOf(m, t);
    graphaxis x{0.0, 47.0, 10.0, "%2.0f"};
    graphaxis y;
    int lines = 21;
    if (t <= 8) {
      // Both bounds are widened to multiples of 5: -53.2 to -36.4 becomes -55 to -35.
      double low = std::floor(AxisValue(e.Min) / 5.0) * 5.0, high = std::ceil(AxisValue(e.Max) / 5.0) * 5.0;
      // The bounds can come out reversed when one is missing and reads as 0: a missing minimum
      // with a maximum of -36.4 gives 0 and -35.
      if (low > high) std::swap(low, high);
      // Equal bounds, such as two missing ones at 0, would leave an axis without height.
      if (!(high > low)) high = low + 1.0;
      y = graphaxis{low, high, 1.0, "%3.1f dB"};
      if (t > 0) {
        // One line per dB plus five: -10 to 0 takes 15 lines. Beyond 21 the axis changes to steps
        // of 2 dB, so -55 to -35 would need 25 lines and gets 20 / 2 + 5 = 15. The UE power graph
        // keeps its fixed 21 lines.
        lines = Lines(std::trunc(high) - low + 5.0);
        if (lines > 21) {
          lines = Lines(std::trunc((high - low) / 2.0) + 5.0);
          y.step = 2.0;
        }
      }
    } else {
      // Gain factors start at 0 and get one unit of headroom: a maximum of 8.2 gives an axis up to
      // 9.2 and 9 + 7 = 16 lines. A missing maximum still leaves an axis of height 1.
      const double high = std::max(AxisValue(e.Max) + 1.0, 1.0);
      y = graphaxis{0.0, high, 1.0, "%2.0f"};
      lines = Lines(std::trunc(high) + 7.0);
    }
    // The title ids must run in trace order within two groups, the code powers 1 to 8 and the gain
    // factors 10 to 16; traces 0 and 9 have ids of their own.
    const int titleId = t == 0 ? IDS_GRAPH_UE_POWER : t <= 8 ? IDS_GRAPH_DPCCH_CODE + (t - 1)
                                                      : t == 9 ? IDS_GRAPH_DPCCH_GAIN : IDS_GRAPH_DPDCH1_GAIN + (t - 10);
    const int subtitleId = t == 0 ? IDS_SUBTITLE_UE_POWER : t <= 8 ? IDS_SUBTITLE_CODE_POWER : IDS_SUBTITLE_GAIN;
    const std::string title = kav::LoadString(ModuleHandle, titleId);
    const std::string subtitle =
        kav::Format(kav::LoadString(ModuleHandle, subtitleId).c_str(), static_cast<int>(p.DownlinkChannel),
                    p.AttenuationIn, p.AttenuationOut, p.UeTargetLevel);
    kav::Rect area;
    // The grid call stands first so that the empty graph appears even when nothing was measured.
    // The curve needs both a drawn grid and the executed mark.
    if (Link->ShowGraphicGrid(area, lines, &x, &y, title.c_str(), subtitle.c_str()) && m.CdpExecuted != 0) {
      double values[kTracePoints];
      ReadTrace(measset, at, values);
      // DPCCH is green and HS DPCCH dark red in its power graph and its gain graph alike; the
      // remaining traces keep the default colour.
      if (t == 1 || t == 9) {
        Link->ShowGraphicCurve(area, values, kTracePoints, &y, kGreen);
      } else if (t == 8 || t == 16) {
        Link->ShowGraphicCurve(area, values, kTracePoints, &y, kDarkRed);
      } else {
        Link->ShowGraphicCurve(area, values, kTracePoints, &y);
      }
    }
    return t == kTraces - 1;
  }

  void ConfigureTest(void* initset) override {
    auto* block = static_cast<P*>(initset);
    // The band index is adjusted for the list control in the copy, so opening the dialog does not
    // by itself change the caller's block.
    P working = *block;
    working.OperatingBandIndex = kav::wmeas::BandForList(working.OperatingBandIndex);
    // One binding serves all the check boxes of the selection; they differ in the bit they switch.
    const dlg::Binding tests = Bind("Selected Tests");
    dlg::DialogModel model(ModuleHandle, IDD_CONFIGURATION, IDD_CONFIGURATION);
    kav::wmeas::MeasDialogRoutines routines(model, Cell(), kav::wmeas::kFamilyWeights, AttTakenFromTable(false));
    routines.SignalGroup(IDS_LBL_BS_SIGNAL, IDS_LBL_RF_CHANNEL);
    model.Label(-1, IDS_LBL_RF_LEVEL);
    model.Double(7006, Bind("RF Level"));
    model.Group(-1, IDS_LBL_UE_SETTINGS);
    model.Label(-1, IDS_LBL_RF_TARGET_LEVEL);
    model.Double(2001, Bind("UE Target RF Level"));
    model.Check(2003, IDS_LBL_LEAVE_LEVEL, Bind("No Target Power Selected"));
    routines.ChannelLevels(IDS_LBL_CHANNEL_CONFIGURATION, IDS_LBL_SKIP, tests, SkipChannelSetup);
    routines.ExtraLevel(20024, IDS_LBL_HSSCCH1, Bind("HS SCCH1 Level"), kHsWeight);
    routines.ExtraLevel(20026, IDS_LBL_HSPDSCH, Bind("HS PDSCH Level"), kHsWeight);
    routines.OffsetAndBudget(IDS_LBL_DPCCH_OFFSET, Bind("DPCCH DPDCH Offset"));
    model.Group(-1, 0);
    model.Bit(5000, IDS_LBL_CODE_SUMMARY, tests, CodePowerSummary);
    model.Bit(5001, IDS_LBL_GAIN_SUMMARY, tests, GainFactorSummary);
    model.Bit(5007, IDS_LBL_CELL_POWER, tests, TraceBit(0));
    // The position in the array decides the label and the trace, not the control id. The ids for
    // DPDCH5 and DPDCH6 run against the count, 5018 before 5017 and below 5026 before 5025, so
    // sorting them would swap the two boxes.
    const int codeIds[8] = {5009, 5013, 5014, 5015, 5016, 5018, 5017, 5019};
    const int gainIds[8] = {5020, 5021, 5022, 5023, 5024, 5026, 5025, 5027};
    model.Group(-1, IDS_LBL_GRAPHICS);
    for (int i = 0; i < 8; ++i) model.Bit(codeIds[i], IDS_LBL_CODE_DPCCH + i, tests, TraceBit(1 + i));
    model.Group(-1, IDS_LBL_GRAPHICS);
    // Gain factor bits start at trace 9, so i = 7 is HS DPCCH at trace 16.
    for (int i = 0; i < 8; ++i) model.Bit(gainIds[i], IDS_LBL_GAIN_DPCCH + i, tests, TraceBit(9 + i));
    routines.Closing({IDS_LBL_ATTENUATIONS, IDS_LBL_ATTENUATION_IN, IDS_LBL_ATTENUATION_OUT, IDS_LBL_DESCRIPTION,
                      IDS_LBL_OK, IDS_LBL_CANCEL},
                     Bind("Attenuation In"), Bind("Attenuation Out"), Bind("Description"));
    kav::wmeas::RunOverCopy(model, working, *block, kDialogBits);
  }

  // Carried from step to step in the item: the opening steps get it, step 4 reads it to decide
  // whether to send the band, and the demo clears it at step 3.
  bool BandAlreadySet = false;

private:
  // Built anew from the parameters at each use, so queueing and evaluation of an opening step work
  // from the same data. The method's name hides the type's inside the class, hence the qualified
  // name.
  static kav::wmeas::Opening Opening(const P& p) {
    kav::wmeas::Opening o{p.OperatingBandIndex, p.DownlinkChannel};
    o.stateQuery = "%i;SIGN:PSW:STAT?";
    o.stateWord = "PEST";
    return o;
  }
  // Runs at the start of every evaluated or demo step, so the slots are zero whichever step wrote
  // the block last.
  static void ClearSlots(M& m) { std::fill(std::begin(m.TraceSlot), std::end(m.TraceSlot), 0u); }

  // The demo's shape of trace t at position p of its 60-point period; bursts at 10 to 29.
  double DemoPoint(int t, int pos) {
    auto R = [this](double a, double b) { return Link->Randomize(a, b); };
    const bool burst = pos >= 10 && pos <= 29;
    switch (t) {
      case 0:
        // Steps through three levels: 0 at positions 0 to 9 and 40 to 49, 2 at 10 to 19 and at 30,
        // and 1 at the rest.
        if (pos <= 9 || (pos >= 40 && pos <= 49)) return 0.0;
        if (pos <= 19 || pos == 30) return 2.0;
        return 1.0;
      case 1: return burst ? -1.0 : 0.0;
      case 2: return burst ? R(-41.0, -35.0) : R(-51.0, -45.0);
      case 8: return burst ? R(-7.5, -7.4) : 0.0;
      case 9: return 15.0;
      case 10: return burst ? R(0.3, 0.4) : R(0.04, 0.1);
      case 16: return burst ? R(7.9, 8.1) : 0.0;
      // The channels the demo treats as absent: DPDCH2 to DPDCH6 have no points in the power
      // traces 3 to 7 and a flat 0 in the gain traces 11 to 15.
      default: return t <= 7 ? kav::kNoNumber : 0.0;
    }
  }

};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, CdpTraceParams, CdpTraceDefaultMeas)
