// "Bluetooth BER Search": the transmit level at which the device's receiver reaches a target BER, found by the
// tester's search once or per receive channel of a scan, with the BER and PER it measured there.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "BtBerSweepBlocks.h"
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

using namespace btbersweep;
using kav::Format;

// The search result answer holds BER, PER, two unused values and the level found.
constexpr size_t kResultParts = 5;
// 1200 polls at this interval make 120 seconds, the two minutes of the limit below; changing one
// of the two constants changes the time allowed.
constexpr int kPollMs = 100;
// A search the tester never reports ready ends the item after this many state polls (two minutes).
constexpr int kMaxPolls = 1200;
// The bits of SelectedTests. The default of 7 selects all three results.
constexpr uint32_t kBerBit = 1u, kPerBit = 2u, kSearchBit = 4u;
// Passed as the limit to the shared rate code, so that no finite value can lie above it.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The one place that decides whether a graph exists and how many points it has. Block size,
// storing and drawing all ask here, so they cannot disagree about the memory behind SweepMeas.
uint32_t GraphPoints(const SweepParams& p) {
  return p.ScanEnable != 0 && p.SearchSelected != 0 ? kav::bt::ScanPoints(p.StartChannel, p.StopChannel) : 0;
}
// The graph lies directly behind the fixed block. Without points there is no memory for it, and
// the row is reported as not placed.
size_t GraphPlace(const void* params) {
  return GraphPoints(*static_cast<const SweepParams*>(params)) > 0 ? sizeof(SweepMeas) : kav::kNotPlaced;
}
int GraphLength(const void* params) { return static_cast<int>(GraphPoints(*static_cast<const SweepParams*>(params))); }

// Each row ties a field to its stored name and its default. The dialog looks fields up by the same
// names through Bind, so a renamed row has to be renamed in ConfigureTest too.
constexpr auto kParamFields = kav::JoinRows(
    std::array{
        KAV_FLAG(SweepParams, BerSelected, "BER Selected", 1),
        KAV_FLAG(SweepParams, PerSelected, "PER Selected", 0),
        KAV_FLAG(SweepParams, SearchSelected, "Search Result Selected", 1),
        KAV_FIELD(SweepParams, HoppingScheme, "Hopping Scheme", 2),
        KAV_FIELD(SweepParams, PacketType, "Packet Type", 1),
        KAV_FIELD(SweepParams, Scenario, "Scenario", 7),
        KAV_LONG(SweepParams, Packets, "Packets", 20),
        KAV_TEXT(SweepParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
        KAV_LONG(SweepParams, TestLength, "Length of Testsequence", 183),
        KAV_LONG(SweepParams, RxFrequency, "RX Frequency", 78),
        KAV_LONG(SweepParams, SearchCycles, "Search Cycles", 41),
        KAV_FIELD(SweepParams, SearchValue, "Search Value", 0.1),
        KAV_LONG(SweepParams, TxFrequency, "TX Frequency", 0),
        KAV_FIELD(SweepParams, LowerLevel, "Lower TX Search Level", -90.0),
        KAV_FIELD(SweepParams, UpperLevel, "Upper TX Search Level", -70.0),
        KAV_LONG(SweepParams, SelectedTests, "Selected Tests", 7),
    },
    kav::bt::ScanRows<SweepParams>(),
    std::array{
        KAV_FLAG(SweepParams, Whitening, "Whitening Enable", 0),
        KAV_FIELD(SweepParams, PatternType, "Pattern Type", 0),
    });

// The graph row has no fixed field: its place and length are worked out from the parameters. A
// stored block therefore has to be read with the scan settings it was measured with.
constexpr auto kMeasFields = kav::JoinRows(
    kav::bt::RateRows<SweepMeas>(),
    std::array{
        KAV_FIELD(SweepMeas, Search, "Search Result", 0),
        KAV_FLAG(SweepMeas, SearchPassed, "Search Result Passed", 0),
        KAV_FIELD(SweepMeas, SearchExecuted, "Search Result Executed", 0),
        kav::TailArray("Graphical Result", kav::ParamType::Double).PlacedBy(GraphPlace).SizedBy(GraphLength),
        KAV_FLAG(SweepMeas, GraphExecuted, "Graph Result Executed", 0),
        KAV_FIELD(SweepMeas, ResultMax, "Result Max", 0),
        KAV_LONG(SweepMeas, ResultMaxChannel, "Result Max Channel", 0),
        KAV_FIELD(SweepMeas, ResultMin, "Result Min", 0),
        KAV_LONG(SweepMeas, ResultMinChannel, "Result Min Channel", 0),
    });

// The helpers for hopping and switches build their commands from this prefix, while the other
// steps write it out in full; a change has to cover both.
constexpr const char* kSearch = "CONF:RXQ:SBER";
constexpr kav::bt::HopHeaderTexts kHopTexts = {IDS_HEADER_HOP, IDS_HEADER_HOP_TX, IDS_HEADER_HOP_TX_RX,
                                               IDS_EUROPE_USA, IDS_FRANCE,        IDS_SINGLE_FREQUENCY,
                                               IDS_DH1,        IDS_DH3,           IDS_DH5};

// The step number drives the item: ExecuteTest queues the commands of a step and EvaluateResult
// takes the answers of steps 8 and 9. Steps 6 to 9 form the loop over the channels of a scan, and
// ChannelCount in the parameter block carries the current channel between them.
class myTestItem : public kav::bt::DescribedItem<SweepParams, SweepMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, kMeasFields) {}

  // Adds one double per graph point: a scan over all 79 channels needs 632 bytes more than the
  // fixed block. Without parameters the fixed size is returned.
  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(SweepMeas));
    return static_cast<int32_t>(sizeof(SweepMeas) +
                                GraphPoints(*static_cast<const SweepParams*>(initset)) * sizeof(double));
  }
  void ConfigureTest(void* initset) override;

  // Clearing ItemDone after the switch asks for a further step. Paths that return earlier leave it
  // as it is, which is how a failed start check and step 10 end the item.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<SweepParams*>(initset);
    SubModuleLink& l = *Link;
    const bool single = p->HoppingScheme == 2;
    switch (l.StepNumber) {
      // Both checks come before any command of this item. The second is skipped if the first
      // fails, so the operator does not get two messages.
      case 0: case 1:
        if (!OpenOnConnection(IDS_WRONG_GROUP) || !kav::bt::StartScan(l, ModuleHandle, *p, IDS_CHANNELS_OUTSIDE))
          return true;
        break;
      case 2:
        Queue(Format("CONF:RXQ:SBER:LEV %3.1f,%3.1f", p->LowerLevel, p->UpperLevel));
        // A packet type without a word sends neither type nor length. The word is used twice, for
        // the type and inside the length command, so the two always name the same packet.
        if (const char* word = kav::bt::PacketWord(p->PacketType)) {
          // Type 0 has its own command, and the other types go through the LBAC form.
          Queue(Format(p->PacketType == 0 ? "CONF:RXQ:SBER:PTYP %s" : "CONF:RXQ:SBER:LBAC:PTYP %s", word));
          Queue(Format("CONF:RXQ:SBER:LOTS:%sP %i", word, static_cast<int>(p->TestLength)));
        }
        break;
      case 3:
        kav::bt::QueueRxHopping(l, kSearch, p->HoppingScheme);
        break;
      case 4:
        kav::bt::QueueRxSwitches(l, kSearch, p->LoopbackDelay != 0, p->Whitening != 0, p->PatternType);
        break;
      case 5:
        Queue(Format("CONF:RXQ:SBER:CONT:STAT %i,%3.1f,%i", static_cast<int>(p->Packets), p->SearchValue,
                     static_cast<int>(p->SearchCycles)));
        // Channel units are set once, before the loop, as the FREQ command of step 6 gives channel
        // numbers.
        if (single) Queue("PROC:SIGN:FREQ:UNIT CH");
        break;
      case 6:
        if (single) {
          // A scan receives on the channel it has reached, a single search on the configured one.
          // With TX 0 and RX 78 the command is "CONF:RXQ:SBER:FREQ 0CH,78CH;*OPC?".
          const uint32_t rx = p->ScanEnable != 0 ? p->ChannelCount : p->RxFrequency;
          Queue(Format("CONF:RXQ:SBER:FREQ %iCH,%iCH;*OPC?", static_cast<int>(p->TxFrequency), static_cast<int>(rx)));
        }
        break;
      case 7:
        Queue("INIT:RXQ:SBER");
        // Reset with each start of a search, so every channel of a scan gets the full number of
        // polls instead of sharing them.
        polls_ = 0;
        break;
      case 8:
        Queue("FETC:RXQ:SBER:STAT?");
        break;
      case 9:
        Queue("FETC:RXQ:SBER?");
        break;
      case 10:
        // Returns without clearing ItemDone, so the abort is the last thing the item does.
        Queue("ABOR:RXQ:SBER");
        return true;
      default:
        return true;
    }
    l.ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<SweepParams*>(initset);
    auto* m = static_cast<SweepMeas*>(measset);
    SubModuleLink& l = *Link;
    // Answers that do not belong to this item's step are left alone, before anything is written to
    // the block.
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    switch (l.StepNumber) {
      case 8:
        // The item moves on to fetching the result only once the search is reported ready; polls_
        // is kept in the object because each poll is a separate call.
        if (kav::bt::AwaitReady(l, ModuleHandle, polls_, kMaxPolls, kPollMs, IDS_NOT_READY)) l.ItemDone = false;
        return true;
      case 9:
        break;
      default:
        return true;
    }
    // Taken before NextScanChannel gets ChannelCount, so the values are stored under the channel
    // that was just measured.
    const uint32_t c = p->ChannelCount;
    // Has to succeed before c is used as an index and before part 4 is read: it is given the
    // channel and the number of parts the answer needs, and returns false if the result cannot be
    // used.
    if (!kav::bt::ReadChannelResult(l, ModuleHandle, c, kResultParts, IDS_CHANNELS_OUTSIDE, IDS_TOO_FEW_VALUES))
      return true;
    const kav::StringList& parts = l.AnswerParts;
    // The search judges nothing: every valid value counts as passed.
    kav::bt::TakeRate(l, parts, 0, (p->SelectedTests & kBerBit) != 0, kNoLimit, m->Ber[c], m->BerPassed[c],
                      m->BerExecuted[c]);
    kav::bt::TakeRate(l, parts, 1, (p->SelectedTests & kPerBit) != 0, kNoLimit, m->Per[c], m->PerPassed[c],
                      m->PerExecuted[c]);
    // The level found is the fifth part of the answer, index 4; parts 2 and 3 are skipped.
    kav::bt::TakeRate(l, parts, 4, (p->SelectedTests & kSearchBit) != 0, kNoLimit, m->Search[c], m->SearchPassed[c],
                      m->SearchExecuted[c]);
    // Going back to 5 makes step 6 the next one, so the new channel is set before the next search
    // starts. Levels, packet type and statistics hold for the whole scan and are not sent again.
    // After the last channel the number stays 9 and step 10 follows.
    if (kav::bt::ScanWalked(*p) && kav::bt::NextScanChannel(p->ChannelCount, p->StopChannel)) l.StepNumber = 5;
    l.ItemDone = false;
    return true;
  }

  // Fills all channels from start to stop in one call at step 6. The range is checked first,
  // because the loop variable indexes arrays with one element per channel.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto* p = static_cast<const SweepParams*>(initset);
    auto* m = static_cast<SweepMeas*>(measset);
    SubModuleLink& l = *Link;
    if (l.StepNumber != 6 || !kav::bt::ChannelsFit(p->StartChannel, p->StopChannel)) return true;
    for (uint32_t c = p->StartChannel; c <= p->StopChannel; ++c) {
      m->Ber[c] = p->SearchValue;
      m->Per[c] = 0.1;
      m->Search[c] = l.Randomize(-70.0, -80.0);
      const struct {
        uint32_t bit;
        uint8_t *passed, *executed;
      } results[] = {{kBerBit, &m->BerPassed[c], &m->BerExecuted[c]},
                     {kPerBit, &m->PerPassed[c], &m->PerExecuted[c]},
                     {kSearchBit, &m->SearchPassed[c], &m->SearchExecuted[c]}};
      // A selected result is recorded as passed, and a deselected one gets state 0, so a mark from
      // an earlier run does not stay behind.
      for (const auto& r : results) {
        if ((p->SelectedTests & r.bit) != 0) {
          kav::RecordVerdict(l, true, *r.passed, *r.executed);
        } else {
          *r.executed = 0;
        }
      }
    }
    return true;
  }

  // Part 0 writes the header and returns false; part 1 writes the results and returns true, as any
  // higher part does.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const SweepParams*>(initset);
    const auto* m = static_cast<const SweepMeas*>(measset);
    SubModuleLink& l = *Link;
    if (part == 0) {
      const std::string first = kav::bt::HopHeaderLine(ModuleHandle, kHopTexts, p->HoppingScheme, p->PacketType,
                                                       p->TestLength, p->TxFrequency, p->RxFrequency,
                                                       p->ScanEnable != 0);
      const std::string packets = Format(Text(IDS_PACKETS).c_str(), static_cast<int>(p->Packets));
      const std::string pattern = Pick(p->PatternType, {IDS_SPRS, IDS_DPRS});
      l.ShowTestSetHeader(first.c_str(), true);
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_SEARCH).c_str(), p->LowerLevel, p->UpperLevel,
                                 static_cast<int>(p->SearchCycles), p->SearchValue).c_str(),
                          true);
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_PATTERN).c_str(), pattern.c_str(), packets.c_str()).c_str(), true);
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_DELAY).c_str(), Text(p->LoopbackDelay != 0 ? IDS_ON : IDS_OFF).c_str(),
                                 Text(p->Whitening != 0 ? IDS_ON : IDS_OFF).c_str()).c_str(),
                          true);
      l.ShowSingleLine();
      return false;
    }
    if (part != 1) return true;
    bool written = false;
    if (kav::bt::ScanWalked(*p)) {
      const uint32_t stop = p->StopChannel;
      // The range check stands before SearchExecuted[stop] so that an invalid stop channel is not
      // used as an index. The last channel stands for the whole scan: if it has no result, the
      // scan did not get to its end.
      if (kav::bt::ChannelsFit(p->StartChannel, stop) && p->SearchSelected != 0 && m->SearchExecuted[stop] != 0) {
        // The search judges nothing: both lines pass.
        kav::bt::ShowScanExtremes(l, ModuleHandle, IDS_AT_CHANNEL, IDS_SEARCH_MAXIMUM, IDS_SEARCH_MINIMUM,
                                  {m->ResultMax, m->ResultMaxChannel, m->ResultMin, m->ResultMinChannel}, "dBm", 1, 1,
                                  m->SearchExecuted[stop]);
        written = true;
      }
    } else if (p->StartChannel <= kav::bt::kLastChannel) {
      // A single search stores its result under the start channel, not under the RX frequency it
      // was measured on.
      const uint32_t c = p->StartChannel;
      const struct {
        uint32_t bit;
        int nameId;
        double value;
        uint8_t passed, state;
        const char* unit;
      } lines[] = {{kBerBit, IDS_BER, m->Ber[c], m->BerPassed[c], m->BerExecuted[c], "%"},
                   {kPerBit, IDS_PER, m->Per[c], m->PerPassed[c], m->PerExecuted[c], "%"},
                   {kSearchBit, IDS_SEARCH_RESULT, m->Search[c], m->SearchPassed[c], m->SearchExecuted[c], "dBm"}};
      for (const auto& line : lines) {
        // Deselected results get no line. If none is selected, `written` stays false and the
        // closing rule is left out as well.
        if ((p->SelectedTests & line.bit) == 0) continue;
        l.ShowTestName(ModuleHandle, line.nameId, "", nullptr);
        kav::ShowNumber(l, line.value, line.unit, line.passed, line.state);
        written = true;
      }
    }
    if (written) l.ShowSingleLine();
    return true;
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const SweepParams*>(initset);
    auto* m = static_cast<SweepMeas*>(measset);
    const uint32_t n = GraphPoints(*p);
    // n is tested before the stop channel is used as an index. It also guards the pointer below,
    // since the block has memory behind SweepMeas only when there are points.
    if (part != 0 || n == 0 || m->SearchExecuted[p->StopChannel] == 0) return true;
    auto* graph = reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(measset) + sizeof(SweepMeas));
    const kav::bt::ScanExtremes e = kav::bt::FillScanGraph(m->Search, p->StartChannel, p->StopChannel, graph, -100.0, 20.0);
    // The maximum and minimum lines of DisplayResult read these fields, so they show what was
    // found at the latest drawing.
    m->ResultMax = e.max, m->ResultMaxChannel = e.maxChannel, m->ResultMin = e.min, m->ResultMinChannel = e.minChannel;
    graphaxis y;
    // Both ends are rounded to tenths with a small margin. A minimum of -75.32 gives -75.42 and
    // then -75.4; a maximum of -71.18 gives -71.08 and then -71.0. Rounding up adds less than the
    // 0.1 taken off, so the lower end does not rise above the smallest value.
    y.min = std::ceil((e.min - 0.1) * 10) / 10;
    y.max = std::ceil((e.max + 0.1) * 10) / 10;
    const double span = e.max - e.min;
    // Below a span of 10 dB the step follows the values. Wider axes use 1 dB while they cover less
    // than 20 dB and 5 dB beyond: a span of 12 gets 1.0, a span of 25 gets 5.0.
    y.step = span < 10.0 ? kav::bt::ValueStep(span) : (y.max - y.min < 20.0 ? 1.0 : 5.0);
    y.format = "%3.1f dBm";
    kav::bt::DrawScanGraph(*Link, ModuleHandle, IDS_SEARCH_RESULT, IDS_GRAPH_CHANNELS, p->StartChannel,
                           p->StopChannel, graph, y);
    return true;
  }

private:
  // State polls of the running search, so that a tester that never reports it ready cannot hold the run forever.
  int polls_ = 0;
};

// Builds the whole dialog first and runs it last. Controls are tied to parameter rows by their
// stored names, so a name here must match a row in kParamFields exactly.
void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  constexpr int IDC_STATIC = -1;
  const std::span<const kav::Field> fields(kParamFields);
  dlg::DialogModel m(ModuleHandle, IDD_SEARCH, IDD_SEARCH);
  // The controls shared with other receiver items take the same field table, so they rely on its
  // row names too.
  kav::bt::AddBerModeControls(m, fields, nullptr);
  m.Label(IDC_STATIC, IDS_DLG_UPPER_LEVEL);
  m.Double(9040, Bind("Upper TX Search Level"));
  m.Label(IDC_STATIC, IDS_DLG_LOWER_LEVEL);
  m.Double(9041, Bind("Lower TX Search Level"));
  m.Group(IDC_STATIC, kav::bt::IDS_RX_GROUP_MEASUREMENTS);
  m.Label(IDC_STATIC, IDS_DLG_BER_SEARCH);
  m.Check(9005, kav::bt::IDS_RX_BER, Bind("BER Selected"));
  m.Check(9006, kav::bt::IDS_RX_PER, Bind("PER Selected"));
  m.Check(9007, IDS_DLG_SEARCH_RESULT, Bind("Search Result Selected"));
  m.Group(IDC_STATIC, IDS_DLG_STATISTICS);
  m.Label(IDC_STATIC, IDS_DLG_SEARCH_VALUE);
  m.Double(9042, Bind("Search Value"));
  m.Label(IDC_STATIC, IDS_DLG_SEARCH_CYCLES);
  m.UInt(9043, Bind("Search Cycles"));
  kav::bt::AddPacketsAndBits(m, fields);
  kav::bt::AddRxDescriptionAndButtons(m, fields);
  // The dialog works on the caller's block, and the size passed here has to be that of the
  // structure the rows describe.
  dlg::RunDialog(m, initset, sizeof(SweepParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SweepParams, SweepMeas)
