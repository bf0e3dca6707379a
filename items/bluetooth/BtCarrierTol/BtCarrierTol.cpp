// "Bluetooth ICFT": the initial carrier frequency tolerance of the device's transmitter on three channel sets, the
// larger of the tester's two readings judged against a window.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BtCarrierTolBlocks.h"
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

using namespace btcarriertol;
using kav::Format;

// The tolerance is read from parts 2 and 3.
constexpr size_t kResultParts = 4;

// Measures the frequency tolerance on three RX/TX channel pairs, spread over numbered steps that
// the link counts. ExecuteTest queues the commands of a step, and EvaluateResult, or DemoResult in
// demo mode, fills the result slot that MeasuredSet assigns to steps 6, 8 and 10. The step numbers
// in ExecuteTest and MeasuredSet therefore have to change together. The two field tables tie
// stored names to block members, and the dialog finds its parameters by these same names.
// DisplayResult later prints the slots from the measurement block.
const kav::Field kParamFields[] = {
    KAV_FIELD(ToleranceParams, Filter, "Filter", 0),
    KAV_FIELD(ToleranceParams, HoppingScheme, "Hopping Scheme", 0),
    KAV_FIELD(ToleranceParams, Scenario, "Scenario", kav::bt::kLoopback),
    KAV_LONG(ToleranceParams, Bursts, "Bursts", 10),
    KAV_TEXT(ToleranceParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(ToleranceParams, LimitLow, "Limit low", -75.0),
    KAV_FIELD(ToleranceParams, LimitUpp, "Limit upp", 75.0),
    KAV_LONG(ToleranceParams, Rx1, "RX Frequency 1", 78),
    KAV_LONG(ToleranceParams, Rx2, "RX Frequency 2", 0),
    KAV_LONG(ToleranceParams, Rx3, "RX Frequency 3", 0),
    KAV_LONG(ToleranceParams, Tx1, "TX Frequency 1", 0),
    KAV_LONG(ToleranceParams, Tx2, "TX Frequency 2", 39),
    KAV_LONG(ToleranceParams, Tx3, "TX Frequency 3", 78),
    KAV_FIELD(ToleranceParams, TxLevel, "TX Level", -30.0),
    KAV_FIELD(ToleranceParams, PacketType, "Packet Type", 0),
    KAV_FIELD(ToleranceParams, DeviationAlgorithm, "Deviation Algorithmus", 0).Keep(),
};

// Builds the table on the first call and hands out the same static vector afterwards, so the
// reference stays valid. Each set adds three rows: the value, its passed flag and its executed
// flag.
const std::vector<kav::Field>& MeasFields() {
  static const std::vector<kav::Field> rows = [] {
    std::vector<kav::Field> r;
    for (int s = 0; s < kSets; ++s) {
      // Offsets count from the start of the whole block: for s = 1 the set begins at 16, so value
      // is at 16, passed at 24 and executed at 25.
      const size_t at = offsetof(ToleranceMeas, set) + s * sizeof(ToleranceResult);
      kav::bt::AddResultRows(r, Format("Max Frequency Tolerance Channel %i", s + 1),
                             at + offsetof(ToleranceResult, value), at + offsetof(ToleranceResult, passed),
                             at + offsetof(ToleranceResult, executed), false);
    }
    return r;
  }();
  return rows;
}

using kav::bt::RxOf;
using kav::bt::TxOf;
// The channel set of a measuring step (6, 8, 10), or -1.
int MeasuredSet(int step) { return step == 6 ? 0 : step == 8 ? 1 : step == 10 ? 2 : -1; }

// Adds no fields of its own: the step comes from the link, and parameters and results live in the
// blocks passed to each call. Those arrive as void pointers, so the casts rely on the block types
// named in the base class.
class myTestItem : public kav::bt::DescribedItem<ToleranceParams, ToleranceMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, MeasFields()) {}

  void ConfigureTest(void* initset) override;

  // Queues the commands of one step. The return value is true on every path; progress is told
  // through ItemDone, which each completed step clears and which the steps past 11 leave as it
  // was.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<ToleranceParams*>(initset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    switch (step) {
      case 0: case 1:
        // Without a usable connection the step returns early and leaves ItemDone untouched, so
        // none of the setup commands below are queued.
        if (!OpenOnConnection(IDS_WRONG_GROUP)) return true;
        break;
      case 2:
        Queue(Format("CONF:MSIG:TXL %3.1f", p->TxLevel));
        kav::bt::QueueModulationSetup(l, p->Bursts);
        break;
      case 3:
        kav::bt::QueueHoppingScheme(l, p->HoppingScheme);
        break;
      case 4:
        kav::bt::QueuePacketType(l, p->Scenario, p->PacketType);
        kav::bt::QueueTestMode(l, p->Scenario, "SPRS");
        break;
      // The tuning steps come right before the measuring steps, and both must arrive at the same
      // set: step 7 gives (7 - 5) / 2 = 1, and MeasuredSet(8) is 1 too.
      case 5: case 7: case 9: {
        const int s = (step - 5) / 2;
        Queue("PROC:SIGN:FREQ:UNIT CH");
        // The measuring frequency and the device's transmit channel come from the same TxOf value;
        // if they differed, the tester would measure a channel on which the device isn't set to
        // send.
        Queue(Format("CONF:MOD:DEV:MFR %i", static_cast<int>(TxOf(*p, s))));
        kav::bt::QueueDeviceChannel(l, p->Scenario, TxOf(*p, s), RxOf(*p, s));
        break;
      }
      case 6: case 8: case 10:
        kav::bt::QueueModulationMeasurement(l);
        break;
      case 11:
        // One abort closes the measurement after the third set; it isn't repeated between sets.
        Queue("ABOR:MOD:DEV");
        break;
      default:
        return true;
    }
    // Reached only by steps that queued their work; it tells the sequence that this item has more
    // steps to come.
    l.ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ToleranceParams*>(initset);
    auto* m = static_cast<ToleranceMeas*>(measset);
    SubModuleLink& l = *Link;
    // Checked before the step is looked at, so it covers the setup steps as well as the measuring
    // ones.
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    const int step = l.StepNumber;
    const int s = MeasuredSet(step);
    if (s < 0) return true;
    // Parts 2 and 3 are read below, hence at least four parts. A shorter answer returns here,
    // before the slot is written.
    if (!kav::bt::ReadResultParts(l, ModuleHandle, kResultParts, IDS_TOO_FEW_VALUES)) return true;
    const kav::StringList& parts = l.AnswerParts;
    ToleranceResult& r = m->set[s];
    // The larger reading is chosen by magnitude and keeps its sign: 20.5 and -31.0 give -31.0,
    // which then has to clear the lower limit.
    r.value = kav::bt::LargestOfTwo(kav::PartNumber(parts, 2), kav::PartNumber(parts, 3));
    // The verdict also gets the two part numbers, because the value alone can hide a missing
    // reading: "NAN" and 5 store 5.0, yet executed becomes 0xFF and the result doesn't pass.
    kav::bt::JudgeResultValue(l, {2, 3}, r.value, kav::LimitTest::Range, p->LimitLow, p->LimitUpp, r.passed,
                              r.executed);
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ToleranceParams*>(initset);
    auto* m = static_cast<ToleranceMeas*>(measset);
    SubModuleLink& l = *Link;
    const int s = MeasuredSet(l.StepNumber);
    if (s < 0) return true;
    // The value is drawn between the limits, which is why the verdict below can be a fixed pass.
    m->set[s].value = l.Randomize(p->LimitLow, p->LimitUpp);
    kav::RecordVerdict(l, true, m->set[s].passed, m->set[s].executed);
    return true;
  }

  // Part 0 prints the two header lines, and parts 1 to 3 print one channel set each. The result is
  // true only for the last set; other part numbers print nothing and return false.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const ToleranceParams*>(initset);
    const auto* m = static_cast<const ToleranceMeas*>(measset);
    SubModuleLink& l = *Link;
    if (part == 0) {
      const std::string hop = Pick(p->HoppingScheme, {IDS_EUROPE_USA, IDS_SINGLE_FREQUENCY});
      const std::string mode = Pick(p->Scenario, {IDS_TX_TEST, IDS_LOOPBACK});
      const std::string packet = Pick(p->PacketType, {IDS_DH1, IDS_DH3, IDS_DH5});
      // The text resource serves as the format string, so its placeholders must take two strings
      // and then a double, in every language.
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_1).c_str(), hop.c_str(), mode.c_str(), p->TxLevel).c_str(), true);
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_2).c_str(), static_cast<int>(p->Bursts), packet.c_str()).c_str(),
                          true);
      return false;
    }
    if (part < 1 || part > kSets) return false;
    const int s = part - 1;
    const ToleranceResult& r = m->set[s];
    // The heading names the transmit channel only; the receive channel of the pair isn't printed.
    l.ShowTestSetHeader(Format(Text(IDS_CHANNEL).c_str(), static_cast<int>(TxOf(*p, s))).c_str(), true);
    l.ShowTestName(ModuleHandle, IDS_TOLERANCE, "", nullptr);
    kav::ShowNumberInRange(l, p->LimitLow, p->LimitUpp, r.value, "kHz", r.passed, r.executed);
    if (part == kSets) l.ShowSingleLine();
    return part == kSets;
  }
};

// Builds the dialog from shared Bluetooth controls plus the burst count and the limit row.
// Controls are bound by field name, so renaming a row of kParamFields means changing the matching
// string here too.
void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  constexpr int IDC_STATIC = -1;
  constexpr int IDC_BURSTS = 9043;
  const std::span<const kav::Field> fields(kParamFields);
  dlg::DialogModel m(ModuleHandle, IDD_TOLERANCE, IDD_TOLERANCE);
  kav::bt::AddTestModeControls(m, fields, true, false);
  m.Group(IDC_STATIC, kav::bt::IDS_DLG_GROUP_MEASUREMENTS);
  m.Label(IDC_STATIC, kav::bt::IDS_DLG_BURSTS);
  // The count is typed as a number and kept cut toward zero.
  m.UInt(IDC_BURSTS, Bind("Bursts"), 0, 4294967295.0).fraction = true;
  m.Group(IDC_STATIC, kav::bt::IDS_DLG_GROUP_LIMITS).nesting = 1;
  constexpr int kHeader = 1;
  // The three labels share row 1 and act as column heads; the limit row is placed in row 2 below
  // them.
  m.Label(IDC_STATIC, 0).y = kHeader;
  m.Label(IDC_STATIC, kav::bt::IDS_DLG_LOWER).y = kHeader;
  m.Label(IDC_STATIC, kav::bt::IDS_DLG_UPPER).y = kHeader;
  kav::bt::AddLimitRow(m, fields, 2, IDS_ROW_TOLERANCE, 9036, "Limit low", 9037, "Limit upp");
  kav::bt::AddDescriptionAndButtons(m, fields);
  dlg::RunDialog(m, initset, sizeof(ToleranceParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ToleranceParams, ToleranceMeas)
