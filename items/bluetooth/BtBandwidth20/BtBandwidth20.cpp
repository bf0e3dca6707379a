// "Bluetooth Spectrum 20 dB": the 20 dB bandwidth of the device's transmitter on three channels, the band edges and
// their distance judged against an upper limit, with the spectrum traces on demand.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "BtBandwidth20Blocks.h"
#include "BtCommon.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using namespace btbandwidth20;
using kav::Format;

// The scalar answer holds the emission peak in part 2 and fL, fH, fH - fL in parts 9 to 11, in Hz.
constexpr size_t kScalarParts = 12;
constexpr int kGraphLines = 21;

using Traces = kav::bt::TailSpectra<BandwidthParams, BandwidthMeas, kTracePoints>;
// Ties the layout that the shared template works out to the constants in the block header: the
// first trace at byte 184 and 564 * 8 = 4512 bytes for one trace. A change to either side alone
// stops the build instead of shifting stored traces.
static_assert(Traces::kAt == kTraceAt && Traces::kBytes == kTraceBytes);

// The names are keys as well as labels: ConfigureTest binds its controls by these strings, so a
// renamed row needs the same change there. The last argument is the default. The default channels
// pair TX 0, 39 and 78 with RX 78, 0 and 0.
const kav::Field kParamFields[] = {
    KAV_FIELD(BandwidthParams, HoppingScheme, "Hopping Scheme", 1),
    KAV_FIELD(BandwidthParams, PacketType, "Packet Type", 2),
    KAV_FIELD(BandwidthParams, Scenario, "Scenario", kav::bt::kLoopback),
    KAV_LONG(BandwidthParams, Bursts, "Bursts", 10),
    KAV_TEXT(BandwidthParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(BandwidthParams, Limit, "Limit fH - fL", 1000.0),
    KAV_LONG(BandwidthParams, Rx1, "RX Frequency 1", 78),
    KAV_LONG(BandwidthParams, Rx2, "RX Frequency 2", 0),
    KAV_LONG(BandwidthParams, Rx3, "RX Frequency 3", 0),
    KAV_LONG(BandwidthParams, Tx1, "TX Frequency 1", 0),
    KAV_LONG(BandwidthParams, Tx2, "TX Frequency 2", 39),
    KAV_LONG(BandwidthParams, Tx3, "TX Frequency 3", 78),
    KAV_FIELD(BandwidthParams, DetectionLevel, "Detection Level", -20.0),
    KAV_FIELD(BandwidthParams, TxLevel, "TX Level", -30.0),
    KAV_FLAG(BandwidthParams, GraphicsSelected, "Graphics Selected", 0),
    // Set by the report from the packet type.
    KAV_LONG(BandwidthParams, TestLength, "Length of Testsequence", 0).Keep(),
};

// Builds the rows on the first call and returns the same vector afterwards, so the reference stays
// valid for the life of the program. The rows address the stored block by byte offset and follow
// the layout of BandRecord through offsetof.
const std::vector<kav::Field>& MeasFields() {
  static const std::vector<kav::Field> rows = [] {
    std::vector<kav::Field> r;
    static const struct {
      const char* name;
      size_t at;
    } kResults[] = {{"fH", offsetof(BandRecord, fH)}, {"fL", offsetof(BandRecord, fL)},
                    {"fH - fL", offsetof(BandRecord, span)}};
    // Composed keys must live as long as the field table.
    static std::deque<std::string> peakKeys;
    for (int k = 0; k < kRecords; ++k) {
      const size_t record = offsetof(BandwidthMeas, record) + k * sizeof(BandRecord);
      for (const auto& result : kResults) {
        // For channel 2 (k = 1) and the span this gives 56 + 32 = 88 for the value, with passed at
        // 96 and executed at 97.
        const size_t at = record + result.at;
        kav::bt::AddResultRows(r, Format("%s Channel %i", result.name, k + 1), at + offsetof(BandResult, value),
                               at + offsetof(BandResult, passed), at + offsetof(BandResult, executed), false);
      }
      // The row keeps a bare pointer into the string. Appending to a deque leaves its existing
      // elements where they are, so earlier pointers stay good; a vector could move short strings
      // and leave them dangling.
      const char* peak = peakKeys.emplace_back(Format("Emission Peak Channel %i", k + 1)).c_str();
      r.push_back(kav::Field{peak, record + offsetof(BandRecord, peak), kav::ParamType::Double, 0, 0.0, nullptr,
                             nullptr, 0.0});
    }
    Traces::AddRows(r);
    return r;
  }();
  return rows;
}

using kav::bt::RxOf;
using kav::bt::TxOf;
// The record a scalar step (5, 8, 11) or a trace step (6, 9, 12) fills; -1 for other steps.
int ScalarRecord(int step) { return step == 5 ? 0 : step == 8 ? 1 : step == 11 ? 2 : -1; }
int TraceRecord(int step) { return step == 6 ? 0 : step == 9 ? 1 : step == 12 ? 2 : -1; }

// The ids are matched by position, so their order must follow the members of TxModeTexts.
constexpr kav::bt::TxModeTexts kModeTexts = {IDS_HEADER_1, IDS_EUROPE_USA, IDS_SINGLE_FREQUENCY, IDS_DH1,
                                             IDS_DH3,      IDS_DH5,        IDS_TX_TEST,          IDS_LOOPBACK};

// The step number on the link drives a run: ExecuteTest queues the commands of a step, and
// EvaluateResult reads the answer under the same number, or DemoResult makes up values for it.
// Both fill the measurement block that the two display methods draw from. The class adds no data
// members; results live in the blocks passed in.
class myTestItem : public kav::bt::DescribedItem<BandwidthParams, BandwidthMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, MeasFields()) {}

  // The size depends on the parameters, since the traces need room behind the fixed part: 184
  // bytes without them, 184 + 3 * 4512 = 13720 with them.
  int32_t GetMeasDataSize(void* initset) override { return Traces::MeasSize(initset); }
  void ConfigureTest(void* initset) override;

  // Steps 0 to 3 open the item and set up the test mode, 4 to 12 take three steps per channel
  // (tune, scalar results, trace), and 13 stops the measurement. A step beyond 13, or a failed
  // opening, returns before ItemDone is cleared.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* p = static_cast<const BandwidthParams*>(initset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    switch (step) {
      case 0: case 1:
        if (!OpenOnConnection(IDS_WRONG_GROUP)) return true;
        break;
      case 2:
        kav::bt::QueueTxLevelAndPacket(l, p->TxLevel, p->Scenario, p->PacketType);
        kav::bt::QueueHoppingScheme(l, p->HoppingScheme);
        break;
      case 3:
        kav::bt::QueueTestMode(l, p->Scenario, "SPRS");
        break;
      case 4: case 7: case 10: {
        const int k = step == 4 ? 0 : step == 7 ? 1 : 2;
        Queue("PROC:SIGN:FREQ:UNIT CH");
        kav::bt::QueueDeviceChannel(l, p->Scenario, TxOf(*p, k), RxOf(*p, k), p->Scenario == kav::bt::kTxTest);
        break;
      }
      case 5:
        // These settings are sent once, for the first channel. Steps 8 and 11 change just the
        // measured channel and rely on the rest still being in force, so step 5 has to come first.
        Queue("CONF:SPEC:BWID:CONT:REP SING,NONE,NONE");
        Queue(Format("CONF:SPEC:BWID:CONT:STAT %i", static_cast<int>(p->Bursts)));
        Queue("CONF:SPEC:BWID:CONT:RMOD ARR");
        Queue("CONF:SPEC:BWID:MMOD SING");
        Queue(Format("CONF:SPEC:BWID:MCH %i", static_cast<int>(p->Tx1)));
        // The level goes out with one decimal: -20.26 is sent as -20.3.
        Queue(Format("CONF:SPEC:BWID:DLEV %3.1f", p->DetectionLevel));
        Queue("INIT:SPEC:BWID");
        Queue("FETC:SPEC:BWID?");
        break;
      case 8: case 11:
        Queue(Format("CONF:SPEC:BWID:MCH %i", static_cast<int>(TxOf(*p, step == 8 ? 1 : 2))));
        Queue("INIT:SPEC:BWID");
        Queue("FETC:SPEC:BWID?");
        break;
      case 6: case 9: case 12:
        // No new INIT is sent, so the array belongs to the measurement started one step earlier.
        // The trace must therefore be fetched before the next channel is started. Without graphics
        // the step passes with nothing queued.
        if (p->GraphicsSelected != 0) Queue("FETC:ARR:SPEC:BWID:CURR?");
        break;
      case 13:
        Queue("ABOR:SPEC:BWID");
        break;
      default:
        return true;
    }
    // Reached by each handled step, including a trace step that queued nothing, so the sequence
    // goes on to the next number.
    l.ItemDone = false;
    return true;
  }

  // Returns true on every path; trouble is reported through the link, not through the return
  // value. Steps that are neither scalar nor trace steps store nothing.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto* p = static_cast<const BandwidthParams*>(initset);
    auto* m = static_cast<BandwidthMeas*>(measset);
    SubModuleLink& l = *Link;
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    const int step = l.StepNumber;
    if (const int k = ScalarRecord(step); k >= 0) {
      // The highest index read below is 11, hence twelve parts. With fewer, the record is left as
      // it was.
      if (!kav::bt::ReadResultParts(l, ModuleHandle, kScalarParts, IDS_TOO_FEW_VALUES)) return true;
      const kav::StringList& parts = l.AnswerParts;
      BandRecord& r = m->record[k];
      // A part the tester did not give ("NAN", a text, no finite number) never passes; it is kept, and shown, as
      // no number.
      const auto kilohertz = [&parts](size_t k) -> std::optional<double> {
        const std::optional<double> hz = kav::ReadPart(parts, k);
        return hz ? std::optional<double>(*hz / 1000.0) : std::nullopt;
      };
      // The span is the tester's own figure from part 11, not a difference formed here, so a
      // missing edge does not take the span with it.
      const std::optional<double> fL = kilohertz(9), span = kilohertz(11), fH = kilohertz(10);
      // The peak is a level, so it is stored without the division by 1000 that the frequencies
      // get.
      r.peak = kav::KeptPart(parts, 2);
      r.fL.value = kav::KeptReading(fL);
      r.span.value = kav::KeptReading(span);
      r.fH.value = kav::KeptReading(fH);
      // The edges have no limit of their own: measured is passed, not measured invalid.
      constexpr double kNoLimit = std::numeric_limits<double>::infinity();
      kav::JudgeReading(l, fL, kav::LimitTest::Upper, 0.0, kNoLimit, r.fL.passed, r.fL.executed);
      // With part 11 at 925000 Hz the span is 925.0 kHz and passes the default limit of 1000.0
      // kHz. Limit and reading must both be in kHz here.
      kav::JudgeReading(l, span, kav::PartNumber(parts, 11) / 1000.0, kav::LimitTest::Upper, 0.0, p->Limit,
                        r.span.passed, r.span.executed);
      kav::JudgeReading(l, fH, kav::LimitTest::Upper, 0.0, kNoLimit, r.fH.passed, r.fH.executed);
      return true;
    }
    // The same condition guards the query in ExecuteTest. Without graphics there is no trace
    // answer to read, and the block has no room reserved behind its fixed part.
    if (const int k = TraceRecord(step); k >= 0 && p->GraphicsSelected != 0) {
      // A list of its own: the scalar parts stay as they were read.
      kav::StringList parts;
      std::string answer = kav::NewestAnswer(l);
      SeparateParts(&parts, &answer);
      // An answer of 563 points stops the item before anything is written to the trace; points
      // beyond 564 are ignored.
      if (parts.size() < static_cast<size_t>(kTracePoints)) {
        kav::StopItemWithMessage(l, ModuleHandle, IDS_TOO_FEW_VALUES);
        return true;
      }
      // Trace k starts at 184 + k * 4512 bytes, so the third one starts at byte 9208.
      double* trace = Traces::Of(measset, k);
      // A point the tester did not give is kept as no number, which the report file holds as the SCPI code: the
      // trace breaks there instead of showing a level never measured.
      for (int i = 0; i < kTracePoints; ++i) trace[i] = kav::KeptPart(parts, static_cast<size_t>(i));
    }
    return true;
  }

  // Fills the same records and traces at the same steps as EvaluateResult, so the report needs no
  // special case for demo data.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto* p = static_cast<const BandwidthParams*>(initset);
    auto* m = static_cast<BandwidthMeas*>(measset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    if (const int k = ScalarRecord(step); k >= 0) {
      BandRecord& r = m->record[k];
      r.peak = l.Randomize(-5.0, 5.0);
      // Each edge within half the limit keeps the bandwidth within it; a negative limit no bandwidth meets.
      const double half = std::max(p->Limit, 0.0) / 2;
      // With a limit of 1000 kHz, half is 500: fL falls in -500 to 0 and fH in 0 to 500, which
      // keeps their difference at or below 1000.
      r.fL.value = l.Randomize(-half, 0.0);
      r.fH.value = l.Randomize(0.0, half);
      r.span.value = r.fH.value - r.fL.value;
      // The edges are recorded as passed outright, matching the unlimited judgement they get in a
      // real measurement.
      for (BandResult* edge : {&r.fL, &r.fH}) kav::RecordVerdict(l, true, edge->passed, edge->executed);
      kav::JudgeValue(l, false, r.span.value, kav::LimitTest::Upper, 0.0, p->Limit, r.span.passed, r.span.executed);
    } else if (const int t = TraceRecord(step); t >= 0 && p->GraphicsSelected != 0) {
      double* first = Traces::Of(measset, 0);
      double* trace = Traces::Of(measset, t);
      // Channels 2 and 3 copy the first trace, so step 6 must have filled it in this block before
      // steps 9 and 12 run.
      for (int i = 0; i < kTracePoints; ++i) trace[i] = t == 0 ? l.Randomize(-60.0, 0.0) : first[i];
    }
    return true;
  }

  // The report is drawn part by part: false asks for the next part, true ends it. The start comes
  // first, then parts 1 to 3 with one channel each.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    // Not const, unlike in the other methods, because the report start below writes TestLength
    // into the parameter block.
    auto* p = static_cast<BandwidthParams*>(initset);
    const auto* m = static_cast<const BandwidthMeas*>(measset);
    SubModuleLink& l = *Link;
    if (kav::bt::TxModeReportStart(l, ModuleHandle, kModeTexts, p->HoppingScheme, p->PacketType, p->TestLength,
                                   p->Scenario, part)) {
      l.ShowTestSetHeader(
          Format(Text(IDS_HEADER_2).c_str(), static_cast<int>(p->Bursts), p->DetectionLevel, p->TxLevel).c_str(),
          true);
      return false;
    }
    if (part < 1 || part > kRecords) return false;
    const int k = part - 1;
    const BandRecord& r = m->record[k];
    // The channel number comes from the parameters, not from the results, so the report must be
    // given the block the run used.
    l.ShowTestSetHeader(Format(Text(IDS_CHANNEL).c_str(), static_cast<int>(TxOf(*p, k))).c_str(), true);
    l.ShowTestName(ModuleHandle, IDS_F_LOW, "", nullptr);
    kav::ShowNumber(l, r.fL.value, "kHz", r.fL.passed, r.fL.executed);
    l.ShowTestName(ModuleHandle, IDS_F_HIGH, "", nullptr);
    kav::ShowNumber(l, r.fH.value, "kHz", r.fH.passed, r.fH.executed);
    l.ShowTestName(ModuleHandle, IDS_F_SPAN, "", nullptr);
    // This row carries the limit as well; the two edges have none to show.
    kav::ShowNumberAtMost(l, p->Limit, r.span.value, "kHz", r.span.passed, r.span.executed);
    if (part != kRecords) return false;
    l.ShowSingleLine();
    return true;
  }

  // Everything is drawn in part 0. With graphics off it returns true at once, before the traces
  // are touched, as the block then ends at its fixed part.
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const BandwidthParams*>(initset);
    const auto* m = static_cast<const BandwidthMeas*>(measset);
    SubModuleLink& l = *Link;
    if (part != 0) return false;
    if (p->GraphicsSelected == 0) return true;
    graphaxis x, y;
    x.min = -1.1;
    x.max = 1.1;
    x.step = 0.2;
    x.format = "%2.2f";
    y.min = -60.0;
    y.max = 5.0;
    y.step = 10.0;
    y.format = "%3.1f dB";
    const std::string title = Text(IDS_GRAPH_TITLE);
    // A peak the tester gave no number for shows as none.
    const std::string sub = kav::ReportText(Text(IDS_GRAPH_PEAKS).c_str(), static_cast<int>(p->Tx1),
                                                m->record[0].peak, static_cast<int>(p->Tx2), m->record[1].peak,
                                                static_cast<int>(p->Tx3), m->record[2].peak);
    kav::Rect plot{};
    // The plot area starts out empty and is handed on to the curves, so the grid has to come
    // first; if it fails, nothing more is drawn.
    if (!l.ShowGraphicGrid(plot, kGraphLines, &x, &y, title.c_str(), sub.c_str())) return true;
    l.ShowGraphicCurve(plot, Traces::Of(measset, 0), kTracePoints, &y);
    l.ShowGraphicCurve(plot, Traces::Of(measset, 1), kTracePoints, &y, kav::Rgb(0, 128, 0));
    l.ShowGraphicCurve(plot, Traces::Of(measset, 2), kTracePoints, &y, kav::Rgb(128, 0, 0));
    // The detection level across the span and the centre of the channel.
    const double level = p->DetectionLevel;
    // The end points repeat the axis limits set above (-1.1 to 1.1 and 5 to -60). Change both
    // together, or the lines no longer span the plot.
    kav::bt::DrawGraphRuns(l, plot, x, y, kav::Rgb(128, 128, 128),
                           {{{-1.1, level}, {1.1, level}}, {{0.0, 5.0}, {0.0, -60.0}}});
    return true;
  }
};

// Describes the dialog as a model whose controls are tied to parameter fields by name, then runs
// it on the caller's block. The strings given to Bind must match names in kParamFields exactly.
void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  constexpr int IDC_STATIC = -1;
  constexpr int IDC_GRAPHICS = 1003, IDC_SWEEPS = 9043, IDC_DETECTION = 7012, IDC_LIMIT = 7015;
  const std::span<const kav::Field> fields(kParamFields);
  dlg::DialogModel m(ModuleHandle, IDD_BANDWIDTH, IDD_BANDWIDTH);
  // The lines below bind no hopping scheme, packet type, scenario or channel; the shared helper
  // receives the whole field table for the test mode controls.
  kav::bt::AddTestModeControls(m, fields, true, true);
  m.Group(IDC_STATIC, IDS_DLG_GROUP_MEASUREMENTS);
  m.Label(IDC_STATIC, IDS_DLG_SWEEPS);
  m.UInt(IDC_SWEEPS, Bind("Bursts"));
  m.Label(IDC_STATIC, IDS_DLG_DETECTION);
  m.Double(IDC_DETECTION, Bind("Detection Level"));
  m.Check(IDC_GRAPHICS, IDS_DLG_GRAPHICS, Bind("Graphics Selected"));
  m.Group(IDC_STATIC, IDS_DLG_GROUP_LIMITS).nesting = 1;
  m.Label(IDC_STATIC, IDS_DLG_SPAN_LIMIT);
  m.Double(IDC_LIMIT, Bind("Limit fH - fL"));
  // A longer description is stored as far as it fits.
  kav::bt::AddDescriptionAndButtons(m, fields).cut = true;
  dlg::RunDialog(m, initset, sizeof(BandwidthParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, BandwidthParams, BandwidthMeas)
