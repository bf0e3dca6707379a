// "Bluetooth BER Test": the bit and packet error rates of the device's receiver from the tester's BER measurement,
// once or over a scan of receive channels, each judged against its upper limit, with a dirty transmitter on demand.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "BtBerBlocks.h"
#include "BtCommon.h"
#include "BtReceiver.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using namespace btber;
using kav::Format;

// The result answer holds BER and PER in its first two parts.
constexpr size_t kResultParts = 2;
// These bits index SelectedTests, whose default 3 sets both. They decide which rate EvaluateResult
// hands over as selected and which line a run without a scan prints; the graphs and the scan's
// report lines follow BerSelected and PerSelected instead.
constexpr uint32_t kBerBit = 1u, kPerBit = 2u;

// Zero without a scan, which makes both graph positions kNotPlaced and shrinks the measurement
// block to the bare BerMeas.
uint32_t GraphPoints(const BerParams& p) {
  return p.ScanEnable != 0 ? kav::bt::ScanPoints(p.StartChannel, p.StopChannel) : 0;
}
size_t BerGraphAt(const BerParams& p) {
  return GraphPoints(p) > 0 && p.BerSelected != 0 ? sizeof(BerMeas) : kav::kNotPlaced;
}
// The PER graph follows the BER graph when that one is selected, otherwise it takes its place
// directly behind BerMeas. With 79 points and both selected it starts 79 * 8 = 632 bytes after the
// struct.
size_t PerGraphAt(const BerParams& p) {
  if (GraphPoints(p) == 0 || p.PerSelected == 0) return kav::kNotPlaced;
  return sizeof(BerMeas) + (p.BerSelected != 0 ? GraphPoints(p) * sizeof(double) : 0);
}
// Adds one array of doubles per selected graph, so it has to stay in step with BerGraphAt and
// PerGraphAt: 79 points and both graphs need 1264 bytes beyond BerMeas. A size too small here
// would let DisplayGraphic write past the block.
size_t MeasSizeOf(const BerParams& p) {
  return sizeof(BerMeas) + ((p.BerSelected != 0) + (p.PerSelected != 0)) * GraphPoints(p) * sizeof(double);
}
// The field table knows blocks only as untyped pointers, so these three adapt the layout functions
// to it. They take the parameter block, because the parameters alone decide where a graph lies and
// how long it is.
size_t BerGraphPlace(const void* params) { return BerGraphAt(*static_cast<const BerParams*>(params)); }
size_t PerGraphPlace(const void* params) { return PerGraphAt(*static_cast<const BerParams*>(params)); }
int GraphLength(const void* params) { return static_cast<int>(GraphPoints(*static_cast<const BerParams*>(params))); }

// ConfigureTest binds its controls by the names given here, such as "Selected Tests" and "BER
// Limit", so a renamed row needs the same change there.
constexpr auto kParamFields = kav::JoinRows(
    std::array{
        KAV_FLAG(BerParams, BerSelected, "BER Selected", 1),
        KAV_FLAG(BerParams, PerSelected, "PER Selected", 1),
        KAV_FIELD(BerParams, HoppingScheme, "Hopping Scheme", 0),
        KAV_FIELD(BerParams, PacketType, "Packet Type", 0),
        KAV_FIELD(BerParams, Scenario, "Scenario", 6),
        KAV_TEXT(BerParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
        KAV_LONG(BerParams, TestLength, "Length of Testsequence", 27),
        KAV_LONG(BerParams, RxFrequency, "RX Frequency", 78),
        KAV_LONG(BerParams, TxFrequency, "TX Frequency", 0),
        KAV_FIELD(BerParams, TxLevel, "TX Level", -30.0),
        KAV_LONG(BerParams, Packets, "Packets", 100),
        KAV_FIELD(BerParams, BerLimit, "BER Limit", 0.1),
        KAV_FIELD(BerParams, PerLimit, "PER Limit", 100.0),
        KAV_LONG(BerParams, SelectedTests, "Selected Tests", 3),
    },
    kav::bt::ScanRows<BerParams>(),
    std::array{
        KAV_FIELD(BerParams, DirtyWexel, "Dirty Transmitter (Wexel)", 0),
        KAV_FIELD(BerParams, NumberOfBit, "Number of Bit", 0).Keep(),
    },
    kav::bt::DirtyTransmitterRows<BerParams>(0));

constexpr auto kMeasFields = kav::JoinRows(
    kav::bt::RateRows<BerMeas>(),
    std::array{
        KAV_FIELD(BerMeas, Packets, "Packets", 0),
        KAV_FLAG(BerMeas, PacketsPassed, "Packets Passed", 0),
        KAV_FIELD(BerMeas, PacketsExecuted, "Packets Executed", 0),
        // Both graphs go under one key; a load fills each from its own occurrence.
        kav::TailArray("Graphical BER", kav::ParamType::Double).PlacedBy(BerGraphPlace).SizedBy(GraphLength),
        KAV_FLAG(BerMeas, GraphBerExecuted, "Graph BER Executed", 0),
        kav::TailArray("Graphical BER", kav::ParamType::Double).PlacedBy(PerGraphPlace).SizedBy(GraphLength),
        KAV_FLAG(BerMeas, GraphPerExecuted, "Graph PER Executed", 0),
        KAV_FIELD(BerMeas, BerMax, "Result BER Max", 0),
        KAV_LONG(BerMeas, BerMaxChannel, "Result BER Max Channel", 0),
        KAV_FIELD(BerMeas, BerMin, "Result BER Min", 0),
        KAV_LONG(BerMeas, BerMinChannel, "Result BER Min Channel", 0),
        KAV_FIELD(BerMeas, PerMax, "Result PER Max", 0),
        KAV_LONG(BerMeas, PerMaxChannel, "Result PER Max Channel", 0),
        KAV_FIELD(BerMeas, PerMin, "Result PER Min", 0),
        KAV_LONG(BerMeas, PerMinChannel, "Result PER Min Channel", 0),
    });

// Prefix for the hopping and switch commands of steps 3 and 4. Step 7 spells the same test set out
// in its own format string, so both must change together.
constexpr const char* kTestSet = "CONF:RXQ:BER:TSET1";
constexpr kav::bt::HopHeaderTexts kHopTexts = {IDS_HEADER_HOP, IDS_HEADER_HOP_TX, IDS_HEADER_HOP_TX_RX,
                                               IDS_EUROPE_USA, IDS_FRANCE,        IDS_SINGLE_FREQUENCY,
                                               IDS_DH1,        IDS_DH3,           IDS_DH5};

// The run is a step machine: 0 and 1 open the connection and start the scan, 2 to 7 configure the
// measurement, 8 reads the result and 9 cleans up. EvaluateResult and DemoResult act on step 8,
// store under ChannelCount and set the step number back while a scan has channels left. The report
// then reads the same per-channel arrays, and DisplayGraphic copies them into the graphs behind
// the struct.
class myTestItem : public kav::bt::DescribedItem<BerParams, BerMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, kMeasFields) {}

  // Without parameters no graph can be sized, so the answer is the fixed part alone.
  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(BerMeas));
    return static_cast<int32_t>(MeasSizeOf(*static_cast<const BerParams*>(initset)));
  }
  void ConfigureTest(void* initset) override;

  // Queues the commands of one step per call. Reaching the end clears ItemDone so that the item
  // goes on; each early return leaves the flag as it was, which is how step 9 and a failed opening
  // differ from the other steps.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<BerParams*>(initset);
    SubModuleLink& l = *Link;
    // Scheme 2 is the only one that gets fixed TX and RX channels in step 7.
    const bool single = p->HoppingScheme == 2;
    switch (l.StepNumber) {
      case 0: case 1:
        // The scan is started only once the connection is open, since the second call is skipped
        // when the first fails. It must precede step 7, which reads ChannelCount.
        if (!OpenOnConnection(IDS_WRONG_GROUP) || !kav::bt::StartScan(l, ModuleHandle, *p, IDS_CHANNELS_OUTSIDE))
          return true;
        break;
      case 2:
        kav::bt::QueueBerLevelAndPacket(l, p->TxLevel, p->PacketType, static_cast<int>(p->TestLength));
        break;
      case 3:
        kav::bt::QueueRxHopping(l, kTestSet, p->HoppingScheme);
        break;
      case 4:
        kav::bt::QueueRxSwitches(l, kTestSet, p->LoopbackDelay != 0, p->Whitening != 0, p->PatternType);
        break;
      case 5:
        kav::bt::QueueDirtyTransmitter(l, p->DirtyWexel, p->DtIndexSingle, p->DtOffsetSingle);
        break;
      case 6:
        kav::bt::QueueBerStatistics(l, p->Packets, single);
        break;
      case 7:
        if (single) {
          // In a scan the receive channel is the running ChannelCount, otherwise the fixed
          // RxFrequency. TX channel 0 with scan channel 5 gives "CONF:RXQ:BER:TSET1:FREQ
          // 0CH,5CH;*OPC?". Each further channel comes back to this step.
          const uint32_t rx = p->ScanEnable != 0 ? p->ChannelCount : p->RxFrequency;
          Queue(Format("CONF:RXQ:BER:TSET1:FREQ %iCH,%iCH;*OPC?", static_cast<int>(p->TxFrequency),
                       static_cast<int>(rx)));
        }
        break;
      case 8:
        Queue("READ:RXQ:BER?");
        break;
      case 9:
        // Reached once the last channel is stored. The dirty transmitter is switched off whatever
        // DirtyWexel says, and the return skips the clearing of ItemDone.
        Queue("ABOR:RXQ:BER");
        kav::bt::QueueDirtyOff(l);
        return true;
      default:
        return true;
    }
    l.ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<BerParams*>(initset);
    auto* m = static_cast<BerMeas*>(measset);
    SubModuleLink& l = *Link;
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    if (l.StepNumber != 8) return true;
    const uint32_t c = p->ChannelCount;
    // Has to succeed before c indexes the arrays and parts 0 and 1 are read. On failure nothing is
    // stored, and ItemDone is not cleared.
    if (!kav::bt::ReadChannelResult(l, ModuleHandle, c, kResultParts, IDS_CHANNELS_OUTSIDE, IDS_TOO_FEW_VALUES))
      return true;
    const kav::StringList& parts = l.AnswerParts;
    kav::bt::TakeRate(l, parts, 0, (p->SelectedTests & kBerBit) != 0, p->BerLimit, m->Ber[c], m->BerPassed[c],
                      m->BerExecuted[c]);
    kav::bt::TakeRate(l, parts, 1, (p->SelectedTests & kPerBit) != 0, p->PerLimit, m->Per[c], m->PerPassed[c],
                      m->PerExecuted[c]);
    // Must run before NextChannel moves ChannelCount on. In a scan from 0 to 78 the reverse order
    // would take the extremes after channel 77, with channel 78 still unmeasured.
    KeepExtremes(*p, *m);
    // Continues at step 7, so only the frequency command and the reading are repeated; the
    // configuration of steps 2 to 6 stays as sent.
    NextChannel(*p, 6);
    l.ItemDone = false;
    return true;
  }

  // Fills both rates without looking at SelectedTests, then walks the scan just as EvaluateResult
  // does.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<BerParams*>(initset);
    auto* m = static_cast<BerMeas*>(measset);
    SubModuleLink& l = *Link;
    if (l.StepNumber != 8) return true;
    const uint32_t c = p->ChannelCount;
    // No answer is read here, so the channel is checked directly before it indexes the arrays.
    if (c > kav::bt::kLastChannel) return true;
    kav::bt::DemoRate(l, p->BerLimit, m->Ber[c], m->BerPassed[c], m->BerExecuted[c]);
    kav::bt::DemoRate(l, p->PerLimit, m->Per[c], m->PerPassed[c], m->PerExecuted[c]);
    KeepExtremes(*p, *m);
    // Continues at step 6, one step earlier than a measured run does.
    NextChannel(*p, 5);
    l.ItemDone = false;
    return true;
  }

  // Parts 0 and 1 write the header lines and return false to ask for the next part; part 2 writes
  // the results and returns true as the last one.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const BerParams*>(initset);
    const auto* m = static_cast<const BerMeas*>(measset);
    SubModuleLink& l = *Link;
    if (part == 0) {
      const std::string first = kav::bt::HopHeaderLine(ModuleHandle, kHopTexts, p->HoppingScheme, p->PacketType,
                                                       p->TestLength, p->TxFrequency, p->RxFrequency,
                                                       p->ScanEnable != 0);
      // The resource texts serve as printf formats, so the placeholders in each translation must
      // match the arguments in number, type and order.
      const std::string packets = Format(Text(IDS_PACKETS).c_str(), static_cast<int>(p->Packets));
      const std::string pattern = Pick(p->PatternType, {IDS_SPRS, IDS_DPRS});
      const std::string whitening = Text(p->Whitening != 0 ? IDS_ON : IDS_OFF);
      l.ShowTestSetHeader(first.c_str(), true);
      l.ShowTestSetHeader(
          Format(Text(IDS_HEADER_LEVEL).c_str(), p->TxLevel, packets.c_str(), pattern.c_str(), whitening.c_str())
              .c_str(),
          true);
      l.ShowSingleLine();
      return false;
    }
    if (part == 1) {
      const std::string delay = Text(p->LoopbackDelay != 0 ? IDS_ON : IDS_OFF);
      const std::string dirty = Pick(p->DirtyWexel, {IDS_DIRTY_OFF, IDS_DIRTY_SINGLE});
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_DIRTY).c_str(), delay.c_str(), dirty.c_str()).c_str(), true);
      // Only the single setting has one set of values to list; any other setting ends the header
      // with the line above.
      if (p->DirtyWexel == 1) {
        l.ShowTestSetHeader(Text(IDS_DIRTY_COLUMNS).c_str(), true);
        l.ShowTestSetHeader(
            Format(Text(IDS_DIRTY_VALUES).c_str(), p->DtOffsetSingle, p->DtIndexSingle, p->DtSymbolSingle).c_str(),
            true);
      }
      return false;
    }
    if (part != 2) return false;
    bool written = false;
    if (kav::bt::ScanWalked(*p)) {
      if (kav::bt::ChannelsFit(p->StartChannel, p->StopChannel)) {
        const uint32_t stop = p->StopChannel;
        // The extremes are taken when the stop channel is stored, so a scan that ended earlier
        // leaves this state at zero and prints no extremes.
        if (p->BerSelected != 0 && m->BerExecuted[stop] != 0) {
          ExtremeLines(IDS_BER_MAXIMUM, IDS_BER_MINIMUM, m->BerMax, m->BerMaxChannel, m->BerMin, m->BerMinChannel,
                       m->BerPassed, m->BerExecuted[stop]);
          written = true;
        }
        if (p->PerSelected != 0 && m->PerExecuted[stop] != 0) {
          ExtremeLines(IDS_PER_MAXIMUM, IDS_PER_MINIMUM, m->PerMax, m->PerMaxChannel, m->PerMin, m->PerMinChannel,
                       m->PerPassed, m->PerExecuted[stop]);
          written = true;
        }
      }
    } else if (p->StartChannel <= kav::bt::kLastChannel) {
      // A run without a scan fills one channel only, and it is looked up under StartChannel.
      // ChannelCount must therefore have stood at StartChannel when the result was stored.
      const uint32_t c = p->StartChannel;
      if ((p->SelectedTests & kBerBit) != 0) {
        kav::bt::ShowRateLine(l, ModuleHandle, IDS_BER, "", p->BerLimit, m->Ber[c], m->BerPassed[c], m->BerExecuted[c]);
        written = true;
      }
      if ((p->SelectedTests & kPerBit) != 0) {
        kav::bt::ShowRateLine(l, ModuleHandle, IDS_PER, "", p->PerLimit, m->Per[c], m->PerPassed[c], m->PerExecuted[c]);
        written = true;
      }
    }
    if (written) l.ShowSingleLine();
    return true;
  }

  // Part 0 draws BER and part 1 PER. The return value depends on the part alone, so a graph that
  // is skipped does not end or prolong the sequence.
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const BerParams*>(initset);
    auto* m = static_cast<BerMeas*>(measset);
    const bool last = part == 1;
    const uint32_t n = GraphPoints(*p);
    if (n == 0 || (part != 0 && part != 1)) return last;
    const bool ber = part == 0;
    const uint32_t stop = p->StopChannel;
    // This test also protects the next statement: for a rate that is not selected the graph
    // position is kNotPlaced, which is no usable offset.
    if ((ber ? p->BerSelected : p->PerSelected) == 0 || (ber ? m->BerExecuted : m->PerExecuted)[stop] == 0) return last;
    auto* graph = reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(measset) + (ber ? BerGraphAt(*p) : PerGraphAt(*p)));
    // The graph array is filled only now, from the per-channel values. The bounds equal those in
    // KeepExtremes, so that the graph and the report lines find the same extremes.
    const kav::bt::ScanExtremes e =
        kav::bt::FillScanGraph(ber ? m->Ber : m->Per, p->StartChannel, stop, graph, -50.0, 50.0);
    if (ber) {
      m->BerMax = e.max, m->BerMaxChannel = e.maxChannel, m->BerMin = e.min, m->BerMinChannel = e.minChannel;
    } else {
      m->PerMax = e.max, m->PerMaxChannel = e.maxChannel, m->PerMin = e.min, m->PerMinChannel = e.minChannel;
    }
    graphaxis y;
    y.min = 0;
    // Rounds up to the next tenth after adding 0.1 of headroom: a maximum of 0.25 gives 0.35, then
    // 3.5, 4 and an axis end of 0.4. A scan without errors still gets an axis from 0 to 0.1.
    y.max = std::ceil((e.max + 0.1) * 10) / 10;
    y.step = kav::bt::ValueStep(e.max);
    y.format = "%3.1f %%";
    kav::bt::DrawScanGraph(*Link, ModuleHandle, ber ? IDS_BER : IDS_PER, IDS_GRAPH_CHANNELS, p->StartChannel, stop,
                           graph, y);
    return last;
  }

private:
  // The scan's last channel completes its extremes: the block the run filled holds them for the report lines,
  // which are drawn before the graphs.
  static void KeepExtremes(const BerParams& p, BerMeas& m) {
    // Does nothing until the stop channel itself has been stored, and the range is checked before
    // it is used to walk the arrays.
    if (!kav::bt::ScanWalked(p) || p.ChannelCount != p.StopChannel ||
        !kav::bt::ChannelsFit(p.StartChannel, p.StopChannel))
      return;
    const kav::bt::ScanExtremes ber = kav::bt::FindScanExtremes(m.Ber, p.StartChannel, p.StopChannel, -50.0, 50.0);
    const kav::bt::ScanExtremes per = kav::bt::FindScanExtremes(m.Per, p.StartChannel, p.StopChannel, -50.0, 50.0);
    m.BerMax = ber.max, m.BerMaxChannel = ber.maxChannel, m.BerMin = ber.min, m.BerMinChannel = ber.minChannel;
    m.PerMax = per.max, m.PerMaxChannel = per.maxChannel, m.PerMin = per.min, m.PerMinChannel = per.minChannel;
  }
  // A walked scan goes on with the channel command of its next channel: the sequencer continues at `before` + 1.
  void NextChannel(BerParams& p, int before) {
    // After the last channel, or without a scan, StepNumber stays at 8 and the run proceeds to the
    // cleanup in step 9.
    if (kav::bt::ScanWalked(p) && kav::bt::NextScanChannel(p.ChannelCount, p.StopChannel)) Link->StepNumber = before;
  }
  // The largest and the smallest value of a scan with their channels; each judged as its channel was.
  void ExtremeLines(int maxId, int minId, double max, uint32_t maxChannel, double min, uint32_t minChannel,
                    const uint8_t* passed, uint8_t state) {
    // The channel numbers come from the measurement block, so one beyond the last channel counts
    // as not passed instead of reading outside the array.
    const auto verdict = [passed](uint32_t c) { return c <= kav::bt::kLastChannel ? passed[c] : uint8_t{0}; };
    kav::bt::ShowScanExtremes(*Link, ModuleHandle, IDS_AT_CHANNEL, maxId, minId, {max, maxChannel, min, minChannel},
                              "%", verdict(maxChannel), verdict(minChannel), state);
  }
};

// Builds the main dialog and its two dirty transmitter dialogs from the same field table, then
// lets the user edit the parameter block in place. The subdialogs come first because
// AddDirtyControls takes them.
void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  constexpr int IDC_STATIC = -1;
  constexpr int IDC_BER_BOX = 9005, IDC_PER_BOX = 9006, IDC_BER_LIMIT = 9036, IDC_PER_LIMIT = 9037;
  const std::span<const kav::Field> fields(kParamFields);
  const dlg::DialogModel single = kav::bt::DirtySingleDialog(ModuleHandle, fields, IDD_DIRTY_SINGLE, false);
  const dlg::DialogModel table = kav::bt::DirtyTableDialog(ModuleHandle, fields, IDD_DIRTY_TABLE);
  dlg::DialogModel m(ModuleHandle, IDD_BER, IDD_BER);
  kav::bt::AddBerModeControls(m, fields, "TX Level");
  m.Group(IDC_STATIC, kav::bt::IDS_RX_GROUP_MEASUREMENTS);
  m.Label(IDC_STATIC, kav::bt::IDS_RX_BER);
  const dlg::Binding selected = Bind("Selected Tests");
  // Both boxes share one stored word, each changing only its own bit.
  m.Bit(IDC_BER_BOX, kav::bt::IDS_RX_BER, selected, kBerBit);
  m.Bit(IDC_PER_BOX, kav::bt::IDS_RX_PER, selected, kPerBit);
  m.Group(IDC_STATIC, IDS_DLG_GROUP_LIMITS);
  m.Label(IDC_STATIC, IDS_DLG_BER_LIMIT);
  m.Double(IDC_BER_LIMIT, Bind("BER Limit"));
  m.Label(IDC_STATIC, IDS_DLG_PER_LIMIT);
  m.Double(IDC_PER_LIMIT, Bind("PER Limit"));
  kav::bt::AddPacketsAndBits(m, fields);
  kav::bt::AddDirtyControls(m, fields, "Dirty Transmitter (Wexel)", single, table);
  kav::bt::AddRxDescriptionAndButtons(m, fields);
  // Only the two boxes' bits exist in the stored word.
  m.onInit = [followStart = m.onInit, selected](dlg::DialogSession& s) {
    if (followStart) followStart(s);
    s.SetWorkingField<uint32_t>(selected.offset, s.WorkingField<uint32_t>(selected.offset) & (kBerBit | kPerBit));
  };
  dlg::RunDialog(m, initset, sizeof(BerParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, BerParams, BerMeas)
