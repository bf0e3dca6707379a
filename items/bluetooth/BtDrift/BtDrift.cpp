// "Bluetooth Carrier Frequency Drift": the drift and drift rate of the device's carrier on three channel sets and for
// each selected packet type, the larger of the tester's two readings judged against the limits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BtCommon.h"
#include "BtDriftBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using namespace btdrift;
using kav::Format;

// The drift is read from parts 6 and 7, the rate from parts 10 and 11.
constexpr size_t kResultParts = 12;

// Each row ties a stored key to a member of DriftParams and its default. ConfigureTest looks rows
// up by key text, so a changed key must change there too, and it also changes the name under which
// saved values are stored. Rows with Keep() are left as they are when the defaults are loaded. By
// default the sets transmit on channels 0, 39 and 78 and receive on 78, 0 and 0.
const kav::Field kParamFields[] = {
    KAV_FLAG(DriftParams, Dh1Selected, "DH1 Selected", true),
    KAV_FLAG(DriftParams, Dh3Selected, "DH3 Selected", true),
    KAV_FLAG(DriftParams, Dh5Selected, "DH5 Selected", true),
    KAV_FIELD(DriftParams, Filter, "Filter", 0).Keep(),
    KAV_FIELD(DriftParams, HoppingScheme, "Hopping Scheme", 0),
    KAV_FIELD(DriftParams, Scenario, "Scenario", kav::bt::kLoopback),
    KAV_LONG(DriftParams, Bursts, "Bursts", 10),
    KAV_TEXT(DriftParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(DriftParams, Dh1Low, "Limit DH1 Low", -25.0),
    KAV_FIELD(DriftParams, Dh1Upp, "Limit DH1 Upp", 25.0),
    KAV_FIELD(DriftParams, Dh3Low, "Limit DH3 Low", -40.0),
    KAV_FIELD(DriftParams, Dh3Upp, "Limit DH3 Upp", 40.0),
    KAV_FIELD(DriftParams, Dh5Low, "Limit DH5 Low", -40.0),
    KAV_FIELD(DriftParams, Dh5Upp, "Limit DH5 Upp", 40.0),
    KAV_FIELD(DriftParams, RateLow, "Limit Rate Low", -20.0),
    KAV_FIELD(DriftParams, RateUpp, "Limit Rate Upp", 20.0),
    KAV_LONG(DriftParams, Rx1, "RX Frequency 1", 78),
    KAV_LONG(DriftParams, Rx2, "RX Frequency 2", 0),
    KAV_LONG(DriftParams, Rx3, "RX Frequency 3", 0),
    KAV_LONG(DriftParams, Tx1, "TX Frequency 1", 0),
    KAV_LONG(DriftParams, Tx2, "TX Frequency 2", 39),
    KAV_LONG(DriftParams, Tx3, "TX Frequency 3", 78),
    KAV_FIELD(DriftParams, TxLevel, "TX Level", -30.0),
    KAV_FIELD(DriftParams, DeviationAlgorithm, "Deviation Algorithmus", 0).Keep(),
};

// Builds three rows (value, executed, passed) for each of the 18 results, so 54 in all, once on
// the first call. The loops run in the record order of DriftMeas: drifts before rates, then set,
// then packet type.
const std::vector<kav::Field>& MeasFields() {
  static const std::vector<kav::Field> rows = [] {
    static const char* const kPacket[kPackets] = {"DH1", "DH3", "DH5"};
    std::vector<kav::Field> r;
    for (int rate = 0; rate < 2; ++rate) {
      for (int s = 0; s < kSets; ++s) {
        for (int k = 0; k < kPackets; ++k) {
          // Byte offset of the record inside DriftMeas. For the DH3 rate of the second set,
          // RecordOf(1, 1) is 4, giving 144 + 4 * 16 = 208.
          const size_t at = (rate != 0 ? offsetof(DriftMeas, rate) : offsetof(DriftMeas, drift)) +
                            static_cast<size_t>(RecordOf(s, k)) * sizeof(DriftResult);
          const std::string key = Format(rate != 0 ? "Max Drift Rate %s Channel %i" : "Max Drift %s Channel %i",
                                         kPacket[k], s + 1);
          // The offsets go in as value, passed, executed, although the struct holds executed
          // before passed. Both are plain offsets, so a swap would compile without complaint.
          kav::bt::AddResultRows(r, key, at + offsetof(DriftResult, value), at + offsetof(DriftResult, passed),
                                 at + offsetof(DriftResult, executed), true);
        }
      }
    }
    return r;
  }();
  return rows;
}

// A nonzero flag byte counts as selected. The index is not checked, so packet must be 0 to 2, as
// MeasuringStep and the loops up to kPackets deliver it.
bool Selected(const DriftParams& p, int packet) {
  const uint8_t flags[kPackets] = {p.Dh1Selected, p.Dh3Selected, p.Dh5Selected};
  return flags[packet] != 0;
}
// Picks the drift limits by packet type, with the same index order as Selected. The rate limits
// are shared by the packet types and are taken straight from the parameters.
void DriftLimits(const DriftParams& p, int packet, double& low, double& upp) {
  const double lows[kPackets] = {p.Dh1Low, p.Dh3Low, p.Dh5Low}, upps[kPackets] = {p.Dh1Upp, p.Dh3Upp, p.Dh5Upp};
  low = lows[packet];
  upp = upps[packet];
}
using kav::bt::RxOf;
using kav::bt::TxOf;

// The channel set (0-2) and packet type (0-2) of a measuring step, or false for another step.
bool MeasuringStep(int step, int& set, int& packet) {
  // Steps 6-8, 10-12 and 14-16 measure; 9 and 13 lie between the sets and change the channel. On
  // false, set and packet keep the caller's values.
  if (step < 6 || step > 16 || step == 9 || step == 13) return false;
  set = step < 9 ? 0 : step < 13 ? 1 : 2;
  // Subtracting the first step of the set leaves the packet type: step 11 is set 1, packet 11 - 10
  // = 1, which is DH3.
  packet = step < 9 ? step - 6 : step < 13 ? step - 10 : step - 14;
  return true;
}

class myTestItem : public kav::bt::DescribedItem<DriftParams, DriftMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, MeasFields()) {}

  void ConfigureTest(void* initset) override;

  // Queues the commands of one step. Steps up to 17 clear ItemDone so that the sequence goes on; a
  // refused connection and any step after 17 return before that.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<DriftParams*>(initset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    int set = 0, packet = 0;
    if (step <= 1) {
      if (!OpenOnConnection(IDS_WRONG_GROUP)) return true;
    } else if (step == 2) {
      // One decimal place is sent, so the default level goes out as "TXL -30.0".
      Queue(Format("CONF:MSIG:TXL %3.1f", p->TxLevel));
      kav::bt::QueueModulationSetup(l, p->Bursts);
      // The modulation setup queued just before switches the MFR unit to channels, so this number
      // is read as a channel and has to follow it.
      Queue(Format("CONF:MOD:DEV:MFR %i", static_cast<int>(p->Tx1)));
    } else if (step == 3) {
      kav::bt::QueueHoppingScheme(l, p->HoppingScheme);
    } else if (step == 4) {
      kav::bt::QueueTestMode(l, p->Scenario, "P11");
    } else if (step == 5) {
      // The unit is set before the first channel command, because the numbers queued for the
      // device here and in steps 9 and 13 are channels.
      Queue("PROC:SIGN:FREQ:UNIT CH");
      kav::bt::QueueDeviceChannel(l, p->Scenario, p->Tx1, p->Rx1);
    } else if (step == 9 || step == 13) {
      // Step 9 moves to the second set, step 13 to the third. The tester's measuring channel and
      // the device's channel change in the same step, so that the next measurement finds the
      // carrier where it is expected.
      const int s = step == 9 ? 1 : 2;
      Queue(Format("CONF:MOD:DEV:MFR %i", static_cast<int>(TxOf(*p, s))));
      kav::bt::QueueDeviceChannel(l, p->Scenario, TxOf(*p, s), RxOf(*p, s));
    } else if (MeasuringStep(step, set, packet)) {
      // An unselected packet type queues nothing, yet the step still clears ItemDone below, so the
      // run passes on to the next step.
      if (Selected(*p, packet)) {
        kav::bt::QueuePacketType(l, p->Scenario, packet);
        kav::bt::QueueModulationMeasurement(l);
      }
    } else if (step == 17) {
      Queue("ABOR:MOD:DEV");
    } else {
      return true;
    }
    l.ItemDone = false;
    return true;
  }

  // Turns the answer of a measuring step into one drift and one rate record. It uses the same
  // MeasuringStep and Selected tests as ExecuteTest, so no answer is expected where nothing was
  // queued.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<DriftParams*>(initset);
    auto* m = static_cast<DriftMeas*>(measset);
    SubModuleLink& l = *Link;
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    const int step = l.StepNumber;
    int set = 0, packet = 0;
    if (!MeasuringStep(step, set, packet) || !Selected(*p, packet)) return true;
    // With fewer than 12 parts index 11 would not exist. The return comes before the records are
    // touched, so they keep their earlier contents.
    if (!kav::bt::ReadResultParts(l, ModuleHandle, kResultParts, IDS_TOO_FEW_VALUES)) return true;
    const kav::StringList& parts = l.AnswerParts;
    double low = 0, upp = 0;
    DriftLimits(*p, packet, low, upp);
    DriftResult& drift = m->drift[RecordOf(set, packet)];
    DriftResult& rate = m->rate[RecordOf(set, packet)];
    // Larger means larger in magnitude, with the sign kept: 3.0 and -20.0 give -20.0, while -12.5
    // and 12.5 give the first, -12.5.
    drift.value = kav::bt::LargestOfTwo(kav::PartNumber(parts, 6), kav::PartNumber(parts, 7));
    rate.value = kav::bt::LargestOfTwo(kav::PartNumber(parts, 10), kav::PartNumber(parts, 11));
    // The part indexes go along so that a reading that is no number makes the result invalid even
    // if the other is fine: 10.0 and "NAN" store 10.0 with executed 0xFF and passed 0.
    kav::bt::JudgeResultValue(l, {6, 7}, drift.value, kav::LimitTest::Range, low, upp, drift.passed, drift.executed);
    kav::bt::JudgeResultValue(l, {10, 11}, rate.value, kav::LimitTest::Range, p->RateLow, p->RateUpp, rate.passed,
                              rate.executed);
    return true;
  }

  // Fills the same records as EvaluateResult without tester answers. The values are drawn between
  // the limits, so the verdict is recorded as passed without a comparison.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<DriftParams*>(initset);
    auto* m = static_cast<DriftMeas*>(measset);
    SubModuleLink& l = *Link;
    int set = 0, packet = 0;
    if (!MeasuringStep(l.StepNumber, set, packet) || !Selected(*p, packet)) return true;
    double low = 0, upp = 0;
    DriftLimits(*p, packet, low, upp);
    DriftResult& drift = m->drift[RecordOf(set, packet)];
    DriftResult& rate = m->rate[RecordOf(set, packet)];
    drift.value = l.Randomize(low, upp);
    rate.value = l.Randomize(p->RateLow, p->RateUpp);
    kav::RecordVerdict(l, true, drift.passed, drift.executed);
    kav::RecordVerdict(l, true, rate.passed, rate.executed);
    return true;
  }

  // Part 0 prints the two header lines, parts 1 to 3 one channel set each. True is returned for
  // the last set alone.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const DriftParams*>(initset);
    const auto* m = static_cast<const DriftMeas*>(measset);
    SubModuleLink& l = *Link;
    if (part == 0) {
      const std::string hop = Pick(p->HoppingScheme, {IDS_EUROPE_USA, IDS_SINGLE_FREQUENCY});
      const std::string mode = Pick(p->Scenario, {IDS_TX_TEST, IDS_LOOPBACK});
      // The language text itself is the format string, so each translation must take two strings
      // and then a floating-point number, in this order.
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_1).c_str(), hop.c_str(), mode.c_str(), p->TxLevel).c_str(), true);
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_2).c_str(), static_cast<int>(p->Bursts)).c_str(), true);
      return false;
    }
    if (part < 1 || part > kSets) return false;
    const int s = part - 1;
    // The heading names the transmit channel, not the number of the set: with the defaults the
    // second set shows 39.
    l.ShowTestSetHeader(Format(Text(IDS_CHANNEL).c_str(), static_cast<int>(TxOf(*p, s))).c_str(), true);
    static const int kDriftName[kPackets] = {IDS_DRIFT_DH1, IDS_DRIFT_DH3, IDS_DRIFT_DH5};
    static const int kRateName[kPackets] = {IDS_RATE_DH1, IDS_RATE_DH3, IDS_RATE_DH5};
    for (int k = 0; k < kPackets; ++k) {
      if (!Selected(*p, k)) continue;
      double low = 0, upp = 0;
      DriftLimits(*p, k, low, upp);
      const DriftResult& r = m->drift[RecordOf(s, k)];
      l.ShowTestName(ModuleHandle, kDriftName[k], "", nullptr);
      kav::ShowNumberInRange(l, low, upp, r.value, "kHz", r.passed, r.executed);
    }
    const std::string perTime = Text(IDS_PER_50_US);
    // A second loop, so that the rates follow after the drifts of the set instead of alternating
    // with them.
    for (int k = 0; k < kPackets; ++k) {
      if (!Selected(*p, k)) continue;
      const DriftResult& r = m->rate[RecordOf(s, k)];
      l.ShowTestName(ModuleHandle, kRateName[k], perTime.c_str(), nullptr);
      kav::ShowNumberInRange(l, p->RateLow, p->RateUpp, r.value, "kHz", r.passed, r.executed);
    }
    if (part == kSets) l.ShowSingleLine();
    return part == kSets;
  }
};

// Builds the dialog from the parameter rows and lets it edit initset in place. Controls are bound
// by key text, which must match kParamFields exactly.
void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  constexpr int IDC_STATIC = -1;
  const std::span<const kav::Field> fields(kParamFields);
  dlg::DialogModel m(ModuleHandle, IDD_DRIFT, IDD_DRIFT);
  kav::bt::AddTestModeControls(m, fields, false, false);
  m.Label(IDC_STATIC, kav::bt::IDS_DLG_PACKET);
  m.Check(4000, IDS_DLG_DH1, Bind("DH1 Selected"));
  m.Check(4001, IDS_DLG_DH3, Bind("DH3 Selected"));
  m.Check(4002, IDS_DLG_DH5, Bind("DH5 Selected"));
  kav::bt::AddMeasurementsStart(m, fields);
  kav::bt::AddLimitRow(m, fields, 2, IDS_ROW_DH1, 9036, "Limit DH1 Low", 9037, "Limit DH1 Upp");
  kav::bt::AddLimitRow(m, fields, 3, IDS_ROW_DH3, 9038, "Limit DH3 Low", 9039, "Limit DH3 Upp");
  kav::bt::AddLimitRow(m, fields, 4, IDS_ROW_DH5, 9042, "Limit DH5 Low", 9044, "Limit DH5 Upp");
  kav::bt::AddLimitRow(m, fields, 5, IDS_ROW_RATE, 9045, "Limit Rate Low", 9046, "Limit Rate Upp");
  kav::bt::AddDescriptionAndButtons(m, fields);
  dlg::RunDialog(m, initset, sizeof(DriftParams));
}

}  // namespace

// Names the item class with its two block types; their sizes, 168 and 288 bytes, are fixed by the
// asserts beside the structs.
KAV_ITEM_LIBRARY(myTestItem, DriftParams, DriftMeas)
