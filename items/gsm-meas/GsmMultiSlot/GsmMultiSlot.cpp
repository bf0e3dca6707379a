// "GSM Multi Slot Test": the tester's multislot power measurement over one to four slots, judged per slot, with the power-versus-time trace.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "GsmMeasCommon.h"
#include "GsmMultiSlotBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using multislot::kSlots;
using multislot::MultiSlotMeas;
using multislot::MultiSlotParams;
using multislot::SlotResults;
using P = MultiSlotParams;
using M = MultiSlotMeas;

enum : int {
  IDC_BURSTS = 9003, IDC_SLOTS = 9004, IDC_TIMING = 9008, IDC_AVERAGE = 9009, IDC_GRAPHIC = 9010,
  IDC_TEMPLATE = 9011, IDC_PEAK = 9023, IDC_GUARD = 9027, IDC_UPPER = 9028, IDC_LOWER = 9029, IDC_MAX_TIMING = 9035,
  IDC_MEAS_SLOT = 9036,
};

// The dialog texts every GSM measurement item shows, from this library's table.
constexpr kav::gsmmeas::DialogTexts kDialogTexts{IDS_GROUP_ATTENUATIONS, IDS_INPUT, IDS_OUTPUT, IDS_GROUP_DESCRIPTION,
                                                 IDS_CANCEL};

// The last three rows are not settings and have no dialog control. The run writes them itself:
// Connector at step 3, PacketDataActive at step 4 and Tch at step 5. Later steps read them back
// from the same parameter block.
const kav::Field kParamFields[] = {
    KAV_FLAG(P, AveragePowerSelected, "Average Power Selected", true),
    KAV_FLAG(P, GraphicsSelected, "Graphics Selected", false),
    KAV_FLAG(P, PeakPowerSelected, "Peak Power Selected", true),
    KAV_FLAG(P, PowerTemplateSelected, "Power Template Selected", true),
    KAV_FLAG(P, TimingErrorSelected, "Timing Error Selected", true),
    KAV_LONG(P, NumberOfBursts, "Number of Bursts", 100),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, GuardLevel, "Guard Level", 3.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, PowerLowerLimit, "Power Lower Limit", 31.0),
    KAV_FIELD(P, PowerUpperLimit, "Power Upper Limit", 35.0),
    KAV_LONG(P, NumberOfSlots, "Number of Slots", 2),
    KAV_FIELD(P, TimingErrorUpperLimit, "Timing Error Upper Limit", 2.0),
    KAV_LONG(P, MeasSlot, "Meas Slot", 3),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FLAG(P, PacketDataActive, "Packet Data Active", false).Keep(),
    KAV_LONG(P, Tch, "TCH", 0).Keep(),
};

// The index i is zero-based and n is the number in the key text, so KAV_SLOT_ROWS(0, 1) ties
// Slot[0] to "Average Burst Power 1". Since #n turns the argument into text, n must be written as
// a plain digit.
#define KAV_SLOT_ROWS(i, n)                                                                      \
  KAV_FIELD(M, Slot[i].AvgBurstPower, "Average Burst Power " #n, 0),                             \
      KAV_FLAG(M, Slot[i].AvgBurstPowerPassed, "Average Burst Power " #n " Passed", 0),          \
      KAV_FIELD(M, Slot[i].AvgBurstPowerExecuted, "Average Burst Power " #n " Executed", 0),     \
      KAV_FIELD(M, Slot[i].PeakBurstPower, "Peak Burst Power " #n, 0),                           \
      KAV_FLAG(M, Slot[i].PeakBurstPowerPassed, "Peak Burst Power " #n " Passed", 0),            \
      KAV_FIELD(M, Slot[i].PeakBurstPowerExecuted, "Peak Burst Power " #n " Executed", 0),       \
      KAV_TEXT(M, Slot[i].TemplateResult, "Template " #n, nullptr),                              \
      KAV_FLAG(M, Slot[i].TemplatePassed, "Template " #n " Passed", 0),                          \
      KAV_FIELD(M, Slot[i].TemplateExecuted, "Template " #n " Executed", 0),                     \
      KAV_FIELD(M, Slot[i].TimingError, "Timing Error " #n, 0),                                  \
      KAV_FLAG(M, Slot[i].TimingErrorPassed, "Timing Error " #n " Passed", 0),                   \
      KAV_FIELD(M, Slot[i].TimingErrorExecuted, "Timing Error " #n " Executed", 0)

// The trace of n slots lies behind the fixed part under the key of its count, when the parameters ask for it.
template <uint32_t N>
size_t TraceOf(const void* params) {
  const auto& p = *static_cast<const P*>(params);
  // All four trace rows share the offset kTraceAt, so no more than one may be placed at a time.
  // With the graphics selected and three slots, TraceOf<3> gives the offset and the other three
  // give kNotPlaced.
  return p.GraphicsSelected != 0 && p.NumberOfSlots == N ? multislot::kTraceAt : kav::kNotPlaced;
}
// Length and placement are settled at different times: the number of doubles is fixed here from
// the slot count, while the place function decides from the actual parameters whether the row
// exists. The slots argument and the N of the TraceOf passed with it must therefore agree.
constexpr kav::Field TraceRow(const char* key, uint32_t slots, size_t (*place)(const void*)) {
  return kav::Field{key, multislot::kTraceAt, kav::ParamType::Double, static_cast<int>(multislot::TracePoints(slots)),
                    0.0, nullptr, nullptr, 0.0}
      .PlacedBy(place);
}

const kav::Field kMeasFields[] = {
    KAV_SLOT_ROWS(0, 1),
    KAV_SLOT_ROWS(1, 2),
    KAV_SLOT_ROWS(2, 3),
    KAV_SLOT_ROWS(3, 4),
    TraceRow("Power Graph 1 Slot", 1, &TraceOf<1>),
    TraceRow("Power Graph 2 Slots", 2, &TraceOf<2>),
    TraceRow("Power Graph 3 Slots", 3, &TraceOf<3>),
    TraceRow("Power Graph 4 Slots", 4, &TraceOf<4>),
    KAV_FLAG(M, GraphExecuted, "Power Graph Executed", 0),
};
#undef KAV_SLOT_ROWS

// Slots the run judges and the report shows: the configured count when it is one the tester measures.
uint32_t MeasuredSlots(const P& p) { return p.NumberOfSlots >= 1 && p.NumberOfSlots <= kSlots ? p.NumberOfSlots : 0; }

// The report's groups in their order, each with its selection, name and rows.
enum class Group { Average, Peak, Template, Timing };
constexpr Group kReportOrder[] = {Group::Average, Group::Peak, Group::Template, Group::Timing};
// The evaluation counts in another order: the timing error before the template.
constexpr Group kCountOrder[] = {Group::Average, Group::Peak, Group::Timing, Group::Template};

// Whether a group is evaluated (the timing error by its limit, whatever its report box says).
bool Judged(const P& p, Group g) {
  // A new Group needs a case here, in Bytes, in SlotResultsFrom and in DisplayResult, besides its
  // entries in the two order tables.
  switch (g) {
    case Group::Average: return p.AveragePowerSelected != 0;
    case Group::Peak: return p.PeakPowerSelected != 0;
    case Group::Template: return p.PowerTemplateSelected != 0;
    case Group::Timing: return p.TimingErrorUpperLimit != 0.0;
  }
  return false;
}
// The two questions part only for the timing error. With the limit at 2.0 and the box cleared it
// is judged but not shown; with the limit at 0 and the box ticked it is shown but not judged.
bool Reported(const P& p, Group g) { return g == Group::Timing ? p.TimingErrorSelected != 0 : Judged(p, g); }

// The trace behind the fixed part, copied out (the block's bytes carry no alignment promise).
std::vector<double> TraceIn(const void* measset, uint32_t points) {
  std::vector<double> values(points);
  // An empty vector may hand out a null pointer, which memcpy does not accept even for zero bytes.
  // StoreTrace has its test for the same reason.
  if (points != 0)
    std::memcpy(values.data(), static_cast<const uint8_t*>(measset) + multislot::kTraceAt, points * sizeof(double));
  return values;
}
// Copies as many doubles as it is given and does not look at the size of the block. The block must
// have been allocated for the same parameters that gave the point count; both callers take that
// count from TracePointsOf.
void StoreTrace(void* measset, const std::vector<double>& values) {
  if (!values.empty())
    std::memcpy(static_cast<uint8_t*>(measset) + multislot::kTraceAt, values.data(), values.size() * sizeof(double));
}

// Runs the measurement as numbered steps: ExecuteTest queues the commands of Link->StepNumber, and
// EvaluateResult reads the answer under the same number, so a change to one switch needs its match
// in the other. DemoResult fills the block with random values instead. The class has no fields of
// its own: what one step learns reaches the next through the parameters, the result block and the
// link. DisplayResult and DisplayGraphic work from the stored block alone.
class myTestItem : public kav::gsmmeas::MeasItem<MultiSlotParams, MultiSlotMeas> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  int32_t GetMeasDataSize(void* initset) override {
    // Without parameters the slot count and the graphics choice are unknown, so the size covers
    // just the fixed part, with no room for a trace.
    if (initset == nullptr) return static_cast<int32_t>(sizeof(M));
    return static_cast<int32_t>(multislot::MeasSizeOf(*static_cast<const P*>(initset)));
  }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_SETTINGS);
    model.Label(IDC_STATIC, IDS_SLOTS);
    // The tester measures one to four slots; the report and the trace know no other count.
    model.UInt(IDC_SLOTS, KAV_BIND(P, NumberOfSlots), 1, kSlots);
    model.Label(IDC_STATIC, IDS_BURSTS);
    model.UInt(IDC_BURSTS, KAV_BIND(P, NumberOfBursts));
    model.Label(IDC_STATIC, IDS_GUARD_LEVEL);
    model.Double(IDC_GUARD, KAV_BIND(P, GuardLevel));
    model.GroupEnd();
    model.Label(IDC_STATIC, IDS_POWER_UPPER);
    model.Double(IDC_UPPER, KAV_BIND(P, PowerUpperLimit));
    model.Label(IDC_STATIC, IDS_POWER_LOWER);
    model.Double(IDC_LOWER, KAV_BIND(P, PowerLowerLimit));
    model.Label(IDC_STATIC, IDS_MAX_TIMING);
    // This limit is also a switch: at 0 the timing error is not judged at all. The timing check
    // box further down decides only whether its rows appear in the report.
    model.Double(IDC_MAX_TIMING, KAV_BIND(P, TimingErrorUpperLimit));
    model.Group(IDC_STATIC, IDS_GROUP_POWER);
    model.Check(IDC_AVERAGE, IDS_AVERAGE_BURST_POWER, KAV_BIND(P, AveragePowerSelected));
    model.Check(IDC_PEAK, IDS_PEAK_BURST_POWER, KAV_BIND(P, PeakPowerSelected));
    model.Check(IDC_TEMPLATE, IDS_TEMPLATE_MATCHING, KAV_BIND(P, PowerTemplateSelected));
    model.Check(IDC_TIMING, IDS_TIMING, KAV_BIND(P, TimingErrorSelected));
    model.Check(IDC_GRAPHIC, IDS_BURST_GRAPHIC, KAV_BIND(P, GraphicsSelected));
    AttenuationControls(model, kDialogTexts, true);
    model.GroupEnd();
    model.Label(IDC_STATIC, IDS_MEAS_SLOT);
    model.UInt(IDC_MEAS_SLOT, KAV_BIND(P, MeasSlot));
    DescriptionAndButtons(model, kDialogTexts, kav::gsmmeas::DescriptionEntry::CutToField);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

  // Two paths: a circuit-switched call runs 0, 1, 4 to 9; any other state runs 0 to 9 and must be a
  // packet-data test mode.
  bool ExecuteTest(void* link, void* initset) override {
    // Each method that receives a link calls this before it touches Link. The private helpers rely
    // on their caller having done so.
    Use(link);
    auto& p = *static_cast<P*>(initset);
    // A case that ends in break reaches the line that clears ItemDone and so keeps the item
    // running; a case that returns leaves ItemDone as it was.
    switch (Link->StepNumber) {
      case 0:
        // A refused run returns before ItemDone is cleared, so no further step is asked for.
        if (!kav::gsmmeas::AcceptRun(*Link, ModuleHandle)) return true;
        break;
      case 1: Queue("%i;SENS:SIGN:STAT?"); break;
      case 2: Queue("%i;SENS:SIGN:PDAT:STAT?"); break;
      case 3: Queue("%i;INP:STAT?"); break;
      case 4: Queue("%i;NETW:MSER?"); break;
      // Depends on step 4, whose evaluation sets PacketDataActive: only an answer of exactly "CSW"
      // clears it, and any other text, an empty one included, selects the packet-data query.
      case 5: Queue(p.PacketDataActive != 0 ? "%i;PROCedure:SIGN:PDAT:MSL:CHAN?" : "%i;PROC:SIGN:CHAN?"); break;
      case 6: QueueMeasurement(p); break;
      case 7: Queue("%i;FETC:POW:MSL?"); break;
      case 8:
        // With no trace wanted nothing is queued, yet the step still counts as a normal one and
        // the item goes on to step 9. TraceFrom makes the same test, so no answer is expected
        // either.
        if (multislot::TracePointsOf(p) != 0) Queue("%i;FETC:ARR:POW:MSL?");
        break;
      default:
        return true;  // 9: the item ends
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    m.GraphRef = 0;
    // Steps 1 to 4 work on this whole answer text, while steps 5, 7 and 8 use the separate values
    // in Link->AnswerParts.
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        if (kav::gsmmeas::InCallState(answer)) Link->StepNumber = 3;  // on at step 4
        break;
      case 2:
        kav::gsmmeas::RequirePacketTestMode(*Link, ModuleHandle, answer);
        break;
      // Reached on the packet-data path only. A call found at step 1 jumps past this query, and
      // QueueMeasurement then uses the Connector value already in the parameters.
      case 3: p.Connector = kav::gsmmeas::ConnectorOf(answer); break;
      // Written both ways on every pass: a loop over a circuit-switched and a packet call keeps no stale state.
      case 4: p.PacketDataActive = answer != "CSW" ? 1 : 0; break;
      case 5:
        // The part count is checked before part 0 is read; if the answer is too short, Tch keeps
        // its earlier value. Step 6 needs Tch to find the losses of the channel.
        if (kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 1))
          p.Tch = kav::TruncatedUInt32(kav::PartNumber(Link->AnswerParts, 0));
        break;
      case 7: SlotResultsFrom(p, m); break;
      case 8: TraceFrom(p, m, measset); break;
      default: break;
    }
    return true;
  }

  // No check fails in demo mode: every step 0 to 9 runs.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    m.GraphRef = 0;
    switch (Link->StepNumber) {
      case 4:
        // All four slots get values, whatever the configured count; only the measured ones receive
        // a verdict below. The numbers are drawn between the limits, which is why every verdict
        // can be recorded as passed without a comparison.
        for (SlotResults& s : m.Slot) {
          s.AvgBurstPower = Link->Randomize(p.PowerLowerLimit, p.PowerUpperLimit);
          s.PeakBurstPower = Link->Randomize(p.PowerLowerLimit, p.PowerUpperLimit);
          s.TimingError = Link->Randomize(-p.TimingErrorUpperLimit, p.TimingErrorUpperLimit);
          kav::CopyToField(s.TemplateResult, "MATC");
        }
        // Same order and nesting as in SlotResultsFrom, so a demo run counts its verdicts in the
        // sequence of a real one.
        for (Group g : kCountOrder) {
          if (!Judged(p, g)) continue;
          for (uint32_t i = 0; i < MeasuredSlots(p); ++i) {
            const auto [passed, executed] = Bytes(m.Slot[i], g);
            kav::RecordVerdict(*Link, true, *passed, *executed);
          }
        }
        break;
      case 5: {
        // The vector is empty when no trace is wanted. The fill loop and StoreTrace then do
        // nothing, and GraphExecuted is left alone.
        std::vector<double> trace(multislot::TracePointsOf(p));
        for (double& v : trace) v = Link->Randomize(0.0, 1.0);
        StoreTrace(measset, trace);
        if (!trace.empty()) m.GraphExecuted = 1;
        Link->ItemDone = false;
        break;
      }
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part == 0) {
      const std::string line =
          kav::Format(Text(IDS_CONDITIONS).c_str(), static_cast<int>(p.NumberOfSlots), p.GuardLevel);
      Link->ShowTestSetHeader(line.c_str(), true);
      // False means that the report is not finished: the header is part 0, and the result rows
      // follow in a call with another part number.
      return false;
    }
    // Indexed by the slot's position in the answer, not in ascending order: a two-slot report
    // shows 0 and -1, a third slot adds +1 and a fourth +2. MeasuredSlots never exceeds kSlots,
    // which keeps the index inside the table.
    static const char* const kLabels[kSlots] = {"0", "-1", "+1", "+2"};
    bool any = false;
    // Groups are the outer loop, so all slots of one quantity stand together: with two slots, both
    // average powers come before the first peak power.
    for (Group g : kReportOrder) {
      if (!Reported(p, g)) continue;
      any = true;
      for (uint32_t i = 0; i < MeasuredSlots(p); ++i) {
        const SlotResults& s = m.Slot[i];
        const std::string condition =
            kav::Format(Text(IDS_SLOT).c_str(), kLabels[i], static_cast<int>(p.NumberOfBursts));
        switch (g) {
          case Group::Average:
            Link->ShowTestName(ModuleHandle, IDS_AVERAGE_POWER, condition.c_str(), nullptr);
            kav::ShowNumberInRange(*Link, p.PowerLowerLimit, p.PowerUpperLimit, s.AvgBurstPower, "dBm",
                                   s.AvgBurstPowerPassed != 0, s.AvgBurstPowerExecuted);
            break;
          case Group::Peak:
            Link->ShowTestName(ModuleHandle, IDS_PEAK_POWER, condition.c_str(), nullptr);
            kav::ShowNumberInRange(*Link, p.PowerLowerLimit, p.PowerUpperLimit, s.PeakBurstPower, "dBm",
                                   s.PeakBurstPowerPassed != 0, s.PeakBurstPowerExecuted);
            break;
          case Group::Template:
            Link->ShowTestName(ModuleHandle, IDS_TEMPLATE, condition.c_str(), nullptr);
            kav::ShowVerdict(*Link, s.TemplatePassed != 0, s.TemplateExecuted);
            break;
          case Group::Timing:
            Link->ShowTestName(ModuleHandle, IDS_TIMING_ERROR, condition.c_str(), nullptr);
            // The one limit serves both sides: 2.0 gives a permitted range of -2.0 to 2.0 bit, the
            // same range SlotResultsFrom judges by.
            kav::ShowNumberInRange(*Link, -p.TimingErrorUpperLimit, p.TimingErrorUpperLimit, s.TimingError, "Bit",
                                   s.TimingErrorPassed != 0, s.TimingErrorExecuted);
            break;
        }
      }
    }
    if (any) Link->ShowSingleLine();
    return true;
  }

  // Reads the block only; the annex is one part.
  bool DisplayGraphic(void* link, void* initset, void* measset, int) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const uint32_t points = multislot::TracePointsOf(p);
    // Leaves before the axis tables are used. They are indexed with NumberOfSlots - 1 and so need
    // a count of one to four.
    if (points == 0) return true;
    // End and step of the time axis by slot count. The step grows with the span, so the grid stays
    // about equally dense: one slot covers 184.5 units in steps of 10, about 18 divisions, and
    // four slots cover 653.25 in steps of 40, about 16.
    static const double kTimeMax[kSlots] = {166.25, 322.5, 487.0, 635.0};
    static const double kTimeStep[kSlots] = {10.0, 20.0, 30.0, 40.0};
    graphaxis level{-80.0, 10.0, 10.0, "%3.1f dB"};
    graphaxis time{-18.25, kTimeMax[p.NumberOfSlots - 1], kTimeStep[p.NumberOfSlots - 1], "%2.0f"};
    const std::string subtitle =
        kav::Format(Text(IDS_GRAPH_SUBTITLE).c_str(), p.GuardLevel, static_cast<int>(p.NumberOfSlots));
    kav::Rect plot;
    // The grid call comes first because it supplies the plot rectangle the curve is drawn in. If
    // it fails, the curve is skipped and the annex still counts as finished.
    if (!Link->ShowGraphicGrid(plot, 21, &time, &level, Text(IDS_GRAPH_TITLE).c_str(), subtitle.c_str())) return true;
    const std::vector<double> trace = TraceIn(measset, points);
    Link->ShowGraphicCurve(plot, trace.data(), static_cast<int>(points), &level);
    return true;
  }

private:
  void QueueMeasurement(P& p) {
    // Needs the results of earlier steps: Tch from step 5 and the Connector, of which only zero or
    // non-zero matters here.
    TakeChannelLosses(p, p.Tch, p.Connector == 0 ? 0 : 1);
    // Commands with a value of their own are formatted here with Address() and go through Add.
    // Those with just the leading %i are handed to Queue as they stand.
    Add(kav::Format("%i;CONF:MSS:MCON:MESL %i", Address(), static_cast<int>(p.MeasSlot)));
    Queue("%i;CONF:POW:MSL:CONT:REP SING,NONE,NONE");
    Add(kav::Format("%i;CONF:POW:MSL:CONT ARR,%i", Address(), static_cast<int>(p.NumberOfBursts)));
    Add(kav::Format("%i;CONF:POW:MSL:SCO %i", Address(), static_cast<int>(p.NumberOfSlots)));
    Queue("%i;CONF:POW:MSL:MVI ANY,ANY,ANY,ANY");
    Queue("%i;CONF:POW:MSL:FILT G500");
    // One decimal reaches the tester: a guard level of 3.14 is sent as 3.1.
    Add(kav::Format("%i;CONF:POW:MSL:LIM:LINE:GLEV %3.1f", Address(), p.GuardLevel));
    // Must stay last, since it starts the measurement with the settings queued before it. Step 7
    // then fetches the results.
    Queue("%i;INIT:POW:MSL");
  }

  // The Passed and Executed bytes of a group's result in a slot.
  static std::pair<uint8_t*, uint8_t*> Bytes(SlotResults& s, Group g) {
    switch (g) {
      case Group::Average: return {&s.AvgBurstPowerPassed, &s.AvgBurstPowerExecuted};
      case Group::Peak: return {&s.PeakBurstPowerPassed, &s.PeakBurstPowerExecuted};
      case Group::Template: return {&s.TemplatePassed, &s.TemplateExecuted};
      case Group::Timing: return {&s.TimingErrorPassed, &s.TimingErrorExecuted};
    }
    // None of the four enumerators gets here. DemoResult dereferences both pointers without a
    // test, so a Group without a case above would crash it.
    return {nullptr, nullptr};
  }

  // Six parts per slot: 6s + 1 average, 6s + 3 peak, 6s + 4 timing error, 6s + 5 template word. Only the
  // slots the tester was told to measure are read, judged and counted.
  void SlotResultsFrom(const P& p, M& m) {
    const uint32_t slots = MeasuredSlots(p);
    // Two slots need 12 parts: the second slot reads parts 7, 9, 10 and 11, the last one being the
    // final index. A shorter answer leaves the block untouched. A slot count outside one to four
    // gives 0 here, and neither loop runs.
    if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 6 * slots)) return;
    const kav::StringList& parts = Link->AnswerParts;
    // Values are stored for all measured slots, including groups that are not judged. A timing
    // error reported with a limit of 0 thus still has its number, though no verdict.
    for (uint32_t i = 0; i < slots; ++i) {
      SlotResults& s = m.Slot[i];
      // A value the tester gave no number for is kept as none; the verdicts below read the part as the rule does.
      s.AvgBurstPower = kav::KeptPart(parts, 6 * i + 1);
      s.PeakBurstPower = kav::KeptPart(parts, 6 * i + 3);
      s.TimingError = kav::KeptPart(parts, 6 * i + 4);
      kav::CopyToField(s.TemplateResult, kav::PartAt(parts, 6 * i + 5));
    }
    // A separate pass after the storing, because verdicts are counted group by group: with two
    // slots, average 0 and average 1 come before peak 0 and peak 1.
    for (Group g : kCountOrder) {
      if (!Judged(p, g)) continue;
      for (uint32_t i = 0; i < slots; ++i) {
        SlotResults& s = m.Slot[i];
        switch (g) {
          case Group::Average:
            JudgeAnswerPart(6 * i + 1, 6 * i + 1, kav::LimitTest::Range, p.PowerLowerLimit, p.PowerUpperLimit,
                            s.AvgBurstPowerPassed, s.AvgBurstPowerExecuted);
            break;
          case Group::Peak:
            JudgeAnswerPart(6 * i + 3, 6 * i + 3, kav::LimitTest::Range, p.PowerLowerLimit, p.PowerUpperLimit,
                            s.PeakBurstPowerPassed, s.PeakBurstPowerExecuted);
            break;
          case Group::Timing:
            JudgeAnswerPart(6 * i + 4, 6 * i + 4, kav::LimitTest::Range, -p.TimingErrorUpperLimit,
                            p.TimingErrorUpperLimit, s.TimingErrorPassed, s.TimingErrorExecuted);
            break;
          case Group::Template:
            // "INV": the tester could not judge the slot; counted nowhere.
            if (kav::PartAt(parts, 6 * i + 5) == "INV") s.TemplateExecuted = kav::kExecutedInvalid;
            else kav::MatchWord(*Link, kav::PartAt(parts, 6 * i + 5), s.TemplateResult, s.TemplatePassed,
                                s.TemplateExecuted);
            break;
        }
      }
    }
  }

  void TraceFrom(const P& p, M& m, void* measset) {
    const uint32_t points = multislot::TracePointsOf(p);
    // The zero test comes first: when no trace is wanted, step 8 has queued nothing, and the part
    // check must not run on an answer that was never requested.
    if (points == 0 || !kav::gsmmeas::EnoughParts(*Link, ModuleHandle, points)) return;
    std::vector<double> trace(points);
    // A point the tester gave no number for is none: the curve breaks there instead of passing through 0.
    for (uint32_t i = 0; i < points; ++i) trace[i] = kav::KeptPart(Link->AnswerParts, i);
    StoreTrace(measset, trace);
    // Set only once the complete trace lies in the block. After a short answer the flag keeps the
    // value it had.
    m.GraphExecuted = 1;
  }
};

}  // namespace

// Stands in this file because myTestItem lives in the unnamed namespace and cannot be named from
// any other source file. The two types are the same parameter and result blocks the class is built
// on.
KAV_ITEM_LIBRARY(myTestItem, multislot::MultiSlotParams, multislot::MultiSlotMeas)
