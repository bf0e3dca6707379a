// "Bluetooth Spectrum ACP": the power the device's transmitter leaks into neighbouring channels, around three transmit
// channels or over the whole band, judged against the limits for channels two and three or more apart.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "BtAdjPowerBlocks.h"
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

using namespace btadjpower;
using kav::Format;

// A fixed measurement reads parts 12 to 18, a sweep group parts 12 to 17.
constexpr size_t kFixedParts = 19;
constexpr size_t kGroupParts = 18;
constexpr double kNotMeasured = -999.0;
// What the high sweep leaves in the entries it has not reached yet, as the tester's floor.
constexpr double kHighFloor = -70.0;
constexpr int kSinglePoints = 7, kBandPoints = kav::bt::kChannels;
constexpr int kGraphLines = 21;
// A measurement the tester never reports ready ends the item after this many state polls in a row (at 250 ms five
// minutes, far beyond the longest sweep).
constexpr int kMaxPolls = 1200;
// The transmit channel of the all-channels mode's fixed measurements, and the sweeps' centre counters.
constexpr uint32_t kLowCentre = 3, kMiddleCentre = 39;
constexpr uint32_t kLowFirstGroup = 10, kMiddleFirstGroup = 1, kHighFirstGroup = 68;

bool AllChannels(const AcpParams& p) { return p.AllChannels != 0; }
using Graphs = kav::bt::TailSpectra<AcpParams, AcpMeas, kGraphPoints>;
static_assert(Graphs::kAt == kGraphAt && Graphs::kBytes == kGraphBytes);

const kav::Field kParamFields[] = {
    KAV_FLAG(AcpParams, AllChannels, "All Channels Selected", 0),
    KAV_FIELD(AcpParams, HoppingScheme, "Hopping Scheme", 1),
    KAV_FIELD(AcpParams, PacketType, "Packet Type", 0),
    KAV_FIELD(AcpParams, Scenario, "Scenario", kav::bt::kLoopback),
    KAV_LONG(AcpParams, Bursts, "Bursts", 1),
    KAV_TEXT(AcpParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(AcpParams, Limit2, "Limit Channels +-2", -20.0),
    KAV_FIELD(AcpParams, Limit3, "Limit Channels +-3", -40.0),
    KAV_LONG(AcpParams, Rx1, "RX Frequency 1", 78),
    KAV_LONG(AcpParams, Rx2, "RX Frequency 2", 0),
    KAV_LONG(AcpParams, Rx3, "RX Frequency 3", 0),
    KAV_LONG(AcpParams, Tx1, "TX Frequency 1", 3),
    KAV_LONG(AcpParams, Tx2, "TX Frequency 2", 39),
    KAV_LONG(AcpParams, Tx3, "TX Frequency 3", 75),
    KAV_FIELD(AcpParams, TxLevel, "TX Level", -30.0),
    KAV_FLAG(AcpParams, GraphicsSelected, "Graphics Selected", 0),
    // Run state kept with the parameters: the report sets the one, the sweeps move the other.
    KAV_LONG(AcpParams, TestLength, "Length of Testsequence", 0).Keep(),
    KAV_LONG(AcpParams, CounterCenter, "Counter Center", 0).Keep(),
};

const std::vector<kav::Field>& MeasFields() {
  static const std::vector<kav::Field> rows = [] {
    static const char* const kKeys[kBlocks][3] = {
        {"ACP Channel 1", "ACP Channel 1 Passed", "ACP Channel 1 Executed"},
        {"ACP Channel 2", "ACP Channel 2 Passed", "ACP Channel 2 Executed"},
        {"ACP Channel 3", "ACP Channel 3 Passed", "ACP Channel 3 Executed"}};
    std::vector<kav::Field> r;
    for (int k = 0; k < kBlocks; ++k) {
      const size_t at = offsetof(AcpMeas, block) + k * sizeof(AcpBlock);
      r.push_back(kav::Field{kKeys[k][0], at + offsetof(AcpBlock, value), kav::ParamType::Double, kEntries, 0.0,
                             nullptr, nullptr, 0.0});
      r.push_back(kav::Field{kKeys[k][1], at + offsetof(AcpBlock, passed), kav::ParamType::Bool, kEntries, 0.0,
                             nullptr, nullptr, 0.0});
      r.push_back(kav::Field{kKeys[k][2], at + offsetof(AcpBlock, state), kav::ParamType::UInt8, 0, 0.0, nullptr,
                             nullptr, 0.0});
    }
    Graphs::AddRows(r);
    return r;
  }();
  return rows;
}

using kav::bt::RxOf;
using kav::bt::TxOf;
// The block a fixed measurement (7, 14, 21) or a sweep group (10, 17, 24) fills; -1 for other steps.
int FixedBlock(int step) { return step == 7 ? 0 : step == 14 ? 1 : step == 21 ? 2 : -1; }
int SweepBlock(int step) { return step == 10 ? 0 : step == 17 ? 1 : step == 24 ? 2 : -1; }
bool StatusStep(int step, bool all) {
  return step == 6 || step == 13 || step == 20 || (all && (step == 9 || step == 16 || step == 23));
}

constexpr kav::bt::TxModeTexts kModeTexts = {IDS_HEADER_1, IDS_EUROPE_USA, IDS_SINGLE_FREQUENCY, IDS_DH1,
                                             IDS_DH3,      IDS_DH5,        IDS_TX_TEST,          IDS_LOOPBACK};

class myTestItem : public kav::bt::DescribedItem<AcpParams, AcpMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, MeasFields()) {}

  int32_t GetMeasDataSize(void* initset) override { return Graphs::MeasSize(initset); }
  void ConfigureTest(void* initset) override;

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<AcpParams*>(initset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    const bool all = AllChannels(*p);
    switch (step) {
      case 0: case 1:
        if (!OpenOnConnection(IDS_WRONG_GROUP)) return true;
        p->CounterCenter = kLowFirstGroup;
        polls_ = 0;
        break;
      case 2:
        kav::bt::QueueTxLevelAndPacket(l, p->TxLevel, p->Scenario, p->PacketType);
        kav::bt::QueueHoppingScheme(l, p->HoppingScheme);
        break;
      case 3:
        kav::bt::QueueTestMode(l, p->Scenario, "SPRS");
        break;
      case 4:
        Queue("PROC:SIGN:FREQ:UNIT CH");
        if (all) DeviceChannel(*p, kLowCentre, 78);
        else DeviceChannel(*p, p->Tx1, p->Rx1);
        break;
      case 5:
        Queue("CONF:SPEC:ACP:CONT:REP SING,NONE,NONE");
        Queue(Format("CONF:SPEC:ACP:CONT:STAT %i", static_cast<int>(p->Bursts)));
        Queue("CONF:SPEC:ACP:DMOD AVG");
        Queue("CONF:SPEC:ACP:LUN ABS");
        Measure("-3,-2,-1,1,2,3", all ? kLowCentre : p->Tx1);
        break;
      case 6: case 13: case 20:
        Queue("FETC:SPEC:ACP:STAT?");
        break;
      case 7: case 14: case 21:
        Queue("FETC:SPEC:ACP?");
        if (step == 14) p->CounterCenter = kMiddleFirstGroup;
        break;
      case 8:
        if (all) Measure("-3,-2,-1,0,1,2", p->CounterCenter);
        break;
      case 15:
        if (all) {
          const int c = static_cast<int>(p->CounterCenter);
          Measure(Format("%i,%i,%i,%i,%i,%i", -c - 2, -c - 1, -c, c, c + 1, c + 2), kMiddleCentre);
        }
        break;
      case 22:
        if (all) Measure("-2,-1,0,1,2,3", p->CounterCenter);
        break;
      case 9: case 16: case 23:
        if (all) Queue("FETC:SPEC:ACP:STAT?");
        break;
      case 10: case 17: case 24:
        if (all) Queue("FETC:SPEC:ACP?");
        break;
      case 11: case 18: {
        const int k = step == 11 ? 1 : 2;
        Queue("PROC:SIGN:FREQ:UNIT CH");
        DeviceChannel(*p, TxOf(*p, k), RxOf(*p, k));
        if (step == 18) p->CounterCenter = kHighFirstGroup;
        break;
      }
      case 12: case 19:
        Measure("-3,-2,-1,1,2,3", TxOf(*p, step == 12 ? 1 : 2));
        break;
      case 25:
        Queue("ABOR:SPEC:ACP");
        break;
      default:
        return true;
    }
    l.ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<AcpParams*>(initset);
    auto* m = static_cast<AcpMeas*>(measset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    if (!OwnStep(IDS_NOT_IN_CALL)) {
      // A run on the connection starts with every entry unmeasured.
      if (step == 1 && l.StepResult != StepToTestEnd) {
        for (int k = 0; k < kBlocks; ++k) {
          for (int e = 0; e < kav::bt::kChannels; ++e) m->block[k].value[e] = kNotMeasured;
          if (p->GraphicsSelected != 0)
            for (int e = 0; e < kav::bt::kChannels; ++e) Graphs::Of(measset, k)[e] = kNotMeasured;
        }
      }
      return true;
    }
    const bool all = AllChannels(*p);
    if (StatusStep(step, all)) {
      kav::bt::AwaitReady(l, ModuleHandle, polls_, kMaxPolls, step == 6 ? 100 : 250, IDS_NOT_READY);
      return true;
    }
    if (const int k = FixedBlock(step); k >= 0) {
      if (!kav::bt::ReadResultParts(l, ModuleHandle, kFixedParts, IDS_TOO_FEW_VALUES)) return true;
      AcpBlock& b = m->block[k];
      // Parts 12 to 14 are -3 .. -1, 15 to 17 are +1 .. +3, part 18 the transmit channel itself.
      const size_t partOf[kSinglePoints] = {12, 13, 14, 18, 15, 16, 17};
      // A power the tester did not give is kept, and shown, as no number; it is judged as atof reads it.
      for (int e = 0; e < kSinglePoints; ++e) b.value[e] = kav::KeptPart(l.AnswerParts, partOf[e]);
      JudgeGroup(*p, b);
      if (all && k == 1) MoveFixed(b, kMiddleCentre - 3, kNotMeasured);
      if (all && k == 2) MoveFixed(b, kav::bt::kLastChannel - 6, kHighFloor);
      return true;
    }
    if (const int k = SweepBlock(step); k >= 0 && all) {
      uint32_t& c = p->CounterCenter;
      // The first channel of the group; the group is six channels up from there except in the middle sweep, which
      // measures three channels on either side of the middle one.
      int32_t first[6];
      const int32_t centre = static_cast<int32_t>(c);
      for (int g = 0; g < 6; ++g) {
        if (k == 0) first[g] = centre - 3 + g;
        else if (k == 2) first[g] = centre - 2 + g;
        else first[g] = g < 3 ? static_cast<int32_t>(kMiddleCentre) - 2 - centre + g
                              : static_cast<int32_t>(kMiddleCentre) + centre + g - 3;
      }
      if (!kav::bt::ReadResultParts(l, ModuleHandle, kGroupParts, IDS_TOO_FEW_VALUES)) return true;
      AcpBlock& b = m->block[k];
      double values[6];
      for (int g = 0; g < 6; ++g) values[g] = kav::KeptPart(l.AnswerParts, 12 + static_cast<size_t>(g));
      JudgeSweepGroup(*p, b, first, values);
      if (k == 0) {
        c += 6;
        if (c < 78) l.StepNumber = 7;
      } else if (k == 1) {
        c += 3;
        if (c + 39 < 78) l.StepNumber = 14;
      } else {
        c -= 6;
        if (c > 1 && c < 78) l.StepNumber = 21;
      }
    }
    return true;
  }

  // Demo mode invents no spectrum: the blocks keep what the program handed over.
  bool DemoResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;

private:
  // The device's channel: in TX test the answered form, in loopback the unanswered one.
  void DeviceChannel(const AcpParams& p, uint32_t tx, uint32_t rx) {
    kav::bt::QueueDeviceChannel(*Link, p.Scenario, tx, rx, p.Scenario == kav::bt::kTxTest);
  }
  // One ACP measurement of the channels at `offsets` from `centre`.
  void Measure(const std::string& offsets, uint32_t centre) {
    Queue("CONF:SPEC:ACP:MCH:REL " + offsets);
    Queue(Format("CONF:SPEC:ACP:CCH %i", static_cast<int>(centre)));
    Queue("INIT:SPEC:ACP");
  }
  // The verdict of one entry against its limit, counted. A value the tester did not give is kept as no number and
  // judged as the rule reads it (a text as 0): it fails where that fails, and where it would pass it is not passed
  // but counted invalid.
  void Judge(AcpBlock& b, int e, double limit, size_t part, bool& invalid) {
    const bool read = kav::ReadPart(Link->AnswerParts, part).has_value();
    const bool within = (read ? b.value[e] : kav::PartNumber(Link->AnswerParts, part)) <= limit;
    if (!read && within) {
      Invalid(b, e, invalid);
      return;
    }
    b.passed[e] = within ? 1 : 0;
    kav::CountVerdict(*Link, within);
  }
  void Invalid(AcpBlock& b, int e, bool& invalid) {
    b.passed[e] = 0;
    ++Link->NanCount;
    invalid = true;
  }
  // The seven entries of a fixed measurement: -3 and +3 against the far limit, -2 and +2 against the near one, -1
  // and +1 passed and counted, the transmit channel passed uncounted.
  void JudgeGroup(const AcpParams& p, AcpBlock& b) {
    const int32_t entries[6] = {0, 1, 2, 4, 5, 6};
    JudgeSix(p, b, entries);
    // The transmit channel is shown, never counted: passed when the tester gave its power. One it did not give would
    // pass unjudged, so it is invalid, and so is its block.
    if (kav::ReadPart(Link->AnswerParts, 18)) {
      b.passed[3] = 1;
      return;
    }
    bool invalid = true;
    Invalid(b, 3, invalid);
    b.state = kav::kExecutedInvalid;
  }
  // A sweep group: the same pattern over six channels, whatever their distance from the transmit channel.
  void JudgeSweepGroup(const AcpParams& p, AcpBlock& b, const int32_t (&channel)[6], const double (&values)[6]) {
    for (int g = 0; g < 6; ++g) b.value[channel[g]] = values[g];
    JudgeSix(p, b, channel);
  }
  // Six entries, from part 12 on, judged far, near, passed, passed, near, far. The first part's "NAN" makes that
  // entry invalid unjudged; any entry the tester did not give makes the block invalid, and an earlier invalid
  // group of the block keeps it so.
  void JudgeSix(const AcpParams& p, AcpBlock& b, const int32_t (&e)[6]) {
    SubModuleLink& l = *Link;
    const auto read = [&l](int g) { return kav::ReadPart(l.AnswerParts, 12 + static_cast<size_t>(g)).has_value(); };
    bool invalid = b.state == kav::kExecutedInvalid;
    if (!kav::PartIsNan(l.AnswerParts, 12)) {
      Judge(b, e[0], p.Limit3, 12, invalid);
    } else {
      invalid = true;
      ++l.NanCount;
    }
    Judge(b, e[1], p.Limit2, 13, invalid);
    // -1 and +1 have no limit: a power the tester gave passes.
    for (int g : {2, 3}) {
      if (!read(g)) {
        Invalid(b, e[g], invalid);
        continue;
      }
      b.passed[e[g]] = 1;
      ++l.PassedCount;
    }
    Judge(b, e[4], p.Limit2, 16, invalid);
    Judge(b, e[5], p.Limit3, 17, invalid);
    b.state = invalid ? kav::kExecutedInvalid : kav::kExecuted;
  }
  // Files the fixed measurement's seven entries under channels `to` .. `to` + 6 and marks entries 0 to 6 with `rest`.
  static void MoveFixed(AcpBlock& b, uint32_t to, double rest) {
    for (int e = kSinglePoints - 1; e >= 0; --e) {
      b.value[to + e] = b.value[e];
      b.passed[to + e] = b.passed[e];
    }
    for (int e = 0; e < kSinglePoints; ++e) b.value[e] = rest;
  }
  void ResultLine(const char* condition, double value, uint8_t verdict, uint8_t state) {
    Link->ShowTestName(ModuleHandle, IDS_ACPOWER, condition, nullptr);
    kav::ShowNumber(*Link, value, "dBm", verdict, state);
  }

  // Status answers in a row that were not ready.
  int polls_ = 0;
};

bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  auto* p = static_cast<AcpParams*>(initset);
  const auto* m = static_cast<const AcpMeas*>(measset);
  SubModuleLink& l = *Link;
  if (kav::bt::TxModeReportStart(l, ModuleHandle, kModeTexts, p->HoppingScheme, p->PacketType, p->TestLength,
                                 p->Scenario, part)) {
    l.ShowTestSetHeader(Format(Text(IDS_HEADER_2).c_str(), static_cast<int>(p->Bursts), p->TxLevel).c_str(), true);
    return false;
  }
  if (part < 1 || part > 6) return false;
  const int k = (part - 1) / 2;
  const bool first = part % 2 == 1;
  const AcpBlock& b = m->block[k];
  if (first)
    l.ShowTestSetHeader(Format(Text(IDS_CHANNEL).c_str(), static_cast<int>(TxOf(*p, k))).c_str(), true);
  if (AllChannels(*p)) {
    // Channels 0 to 39 with the heading, 40 to 78 in the next part.
    const int from = first ? 0 : 40, to = first ? 39 : static_cast<int>(kav::bt::kLastChannel);
    const std::string format = Text(IDS_CHANNEL_CONDITION);
    for (int n = from; n <= to; ++n) ResultLine(Format(format.c_str(), n).c_str(), b.value[n], b.passed[n], b.state);
  } else if (first) {
    static const char* const kConditions[kSinglePoints] = {"-3", "-2", "-1", "Center", "+1", "+2", "+3"};
    for (int e = 0; e < kSinglePoints; ++e)
      ResultLine(kConditions[e], b.value[e], b.passed[e], b.state);
  }
  return part == 6;
}

bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto* p = static_cast<const AcpParams*>(initset);
  auto* m = static_cast<AcpMeas*>(measset);
  SubModuleLink& l = *Link;
  const bool last = part == 2;
  if (p->GraphicsSelected == 0 || part < 0 || part > 2) return last;
  const int k = part;
  const bool all = AllChannels(*p);
  const int points = all ? kBandPoints : kSinglePoints;
  double* graph = Graphs::Of(measset, k);
  const AcpBlock& b = m->block[k];
  if (b.state != 0)
    for (int e = 0; e < points; ++e) graph[e] = b.value[e];
  graphaxis x, y;
  x.min = all ? 0.0 : -3.0;
  x.max = all ? 78.0 : 3.0;
  x.step = all ? 10.0 : 1.0;
  x.format = "";
  y.min = -70.0;
  y.max = 20.0;
  y.step = 10.0;
  y.format = "%3.1f dBm";
  kav::StringList labels;
  if (all) {
    for (int n = 0; n < kBandPoints; ++n)
      labels.push_back(n % 10 == 0 || n == static_cast<int>(kav::bt::kLastChannel) ? std::to_string(n) : "");
  } else {
    labels = {"-3", "-2", "-1", "C", "+1", "+2", "+3"};
  }
  const std::string title = Text(IDS_GRAPH_TITLE);
  const std::string sub = Format(Text(IDS_GRAPH_CHANNEL).c_str(), static_cast<int>(TxOf(*p, k)));
  kav::Rect plot{};
  if (!l.ShowBarGraphic(plot, kGraphLines, &y, graph, points, &labels, title.c_str(), sub.c_str())) return last;
  const double l2 = p->Limit2, l3 = p->Limit3;
  // Where the near limit applies: two channels either side of the transmit channel.
  if (!all) {
    kav::bt::DrawGraphRuns(l, plot, x, y, kav::Rgb(128, 0, 0),
                           {{{-3, l3}, {-2.2, l3}, {-2.2, l2}, {-1.2, l2}}, {{1.2, l2}, {2.2, l2}, {2.2, l3}, {3, l3}}});
  } else {
    const double near[kBlocks][4] = {{1, 2, 5, 6}, {36, 37, 41, 42}, {72, 73, 76, 77}};
    const double* n = near[k];
    kav::bt::DrawGraphRuns(l, plot, x, y, kav::Rgb(128, 0, 0),
                           {{{0, l3}, {n[0], l3}, {n[0], l2}, {n[1], l2}}, {{n[2], l2}, {n[3], l2}, {n[3], l3}, {78, l3}}});
  }
  return last;
}

void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  constexpr int IDC_STATIC = -1;
  constexpr int IDC_GRAPHICS = 1003, IDC_ALL_CHANNELS = 1004, IDC_SWEEPS = 9043, IDC_LIMIT_2 = 7015,
                IDC_LIMIT_3 = 7016;
  const std::span<const kav::Field> fields(kParamFields);
  dlg::DialogModel m(ModuleHandle, IDD_ACP, IDD_ACP);
  const kav::bt::TestModeControls made = kav::bt::AddTestModeControls(m, fields, true, false);
  // The hopping scheme stays as the block holds it.
  made.hopping->enabled = [](const dlg::DialogSession&) { return false; };
  const dlg::Binding all = Bind("All Channels Selected"), scenario = Bind("Scenario");
  for (dlg::Control* tx : made.tx)
    tx->enabled = [all](const dlg::DialogSession& s) { return s.WorkingField<uint8_t>(all.offset) == 0; };
  for (dlg::Control* rx : made.rx) {
    rx->enabled = [all, scenario](const dlg::DialogSession& s) {
      return s.WorkingField<uint8_t>(all.offset) == 0 && s.WorkingField<int32_t>(scenario.offset) >= 1;
    };
  }
  m.Group(IDC_STATIC, IDS_DLG_GROUP_MEASUREMENTS);
  m.Label(IDC_STATIC, IDS_DLG_SWEEPS);
  m.UInt(IDC_SWEEPS, Bind("Bursts"));
  m.Check(IDC_ALL_CHANNELS, IDS_DLG_ALL_CHANNELS, all);
  m.Label(IDC_STATIC, IDS_DLG_ALL_NOTE);
  m.Check(IDC_GRAPHICS, IDS_DLG_GRAPHICS, Bind("Graphics Selected"));
  // The limits are a frame inside "Measurements".
  m.Group(IDC_STATIC, IDS_DLG_GROUP_LIMITS).nesting = 1;
  m.Label(IDC_STATIC, IDS_DLG_LIMIT_2);
  m.Double(IDC_LIMIT_2, Bind("Limit Channels +-2"));
  m.Label(IDC_STATIC, IDS_DLG_LIMIT_3);
  m.Double(IDC_LIMIT_3, Bind("Limit Channels +-3"));
  // A longer description is stored as far as it fits.
  kav::bt::AddDescriptionAndButtons(m, fields).cut = true;
  dlg::RunDialog(m, initset, sizeof(AcpParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, AcpParams, AcpMeas)
