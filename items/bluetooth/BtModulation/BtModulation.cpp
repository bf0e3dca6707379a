// "Bluetooth Modulation Characteristics": the frequency deviation of the device's transmitter on three channel sets,
// delta F1 average with one pattern, delta F2 average and the share above a threshold with the other, and their ratio.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BtCommon.h"
#include "BtModulationBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using namespace btmodulation;
using kav::Format;

// The averages are part 13 of both answers, delta F2 max part 24 of the extended one.
constexpr size_t kAverageParts = 14;
constexpr size_t kExtendedParts = 25;

const kav::Field kParamFields[] = {
    KAV_FIELD(ModulationParams, HoppingScheme, "Hopping Scheme", 1),
    KAV_FIELD(ModulationParams, PacketType, "Packet Type", 2),
    KAV_FIELD(ModulationParams, Scenario, "Scenario", kav::bt::kLoopback),
    KAV_LONG(ModulationParams, Bursts, "Bursts", 10),
    KAV_FIELD(ModulationParams, DeltaLimit, "Delta Limit", 0.8),
    KAV_TEXT(ModulationParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(ModulationParams, F1Low, "Limit F1 Low", 140.0),
    KAV_FIELD(ModulationParams, F2Threshold, "Limit F2", 115.0),
    KAV_FIELD(ModulationParams, F1Upp, "Limit F1 Upp", 175.0),
    KAV_LONG(ModulationParams, TestSequenceLength, "Length of Testsequence", 27),
    KAV_LONG(ModulationParams, Rx1, "RX Frequency 1", 78),
    KAV_LONG(ModulationParams, Rx2, "RX Frequency 2", 0),
    KAV_LONG(ModulationParams, Rx3, "RX Frequency 3", 0),
    KAV_LONG(ModulationParams, Tx1, "TX Frequency 1", 0),
    KAV_LONG(ModulationParams, Tx2, "TX Frequency 2", 39),
    KAV_LONG(ModulationParams, Tx3, "TX Frequency 3", 78),
    KAV_FIELD(ModulationParams, TxLevel, "TX Level", -30.0),
    KAV_FIELD(ModulationParams, Filter, "Filter", 0),
    KAV_FIELD(ModulationParams, Threshold, "Threshold", 99.9),
    KAV_FIELD(ModulationParams, DeviationAlgorithm, "Deviation Algorithmus", 1),
};

const std::vector<kav::Field>& MeasFields() {
  static const std::vector<kav::Field> rows = [] {
    static const char* const kName[3] = {"Delta F1 Average", "Delta F2 Average", "Delta F2 Max"};
    std::vector<kav::Field> r;
    for (int s = 0; s < kSets; ++s) {
      for (int k = 0; k < 3; ++k) {
        const size_t at = offsetof(ModulationMeas, set) + s * sizeof(ModulationSet) + k * sizeof(ModulationResult);
        kav::bt::AddResultRows(r, Format("%s Channel %i", kName[k], s + 1), at + offsetof(ModulationResult, value),
                               at + offsetof(ModulationResult, passed), at + offsetof(ModulationResult, executed),
                               false);
      }
    }
    return r;
  }();
  return rows;
}

using kav::bt::RxOf;
using kav::bt::TxOf;
// The channel set of a step with the first pattern (delta F1) or the second (delta F2); -1 for other steps.
int F1Set(int step) { return step == 6 ? 0 : step == 10 ? 1 : step == 14 ? 2 : -1; }
int F2Set(int step) { return step == 8 ? 0 : step == 12 ? 1 : step == 16 ? 2 : -1; }
// The ratio's quotient as the report shows it; a zero delta F1 has none, and one over an average the tester gave no
// number for is none either.
double Ratio(const ModulationSet& r) {
  if (kav::IsNoNumber(r.f1Average.value) || kav::IsNoNumber(r.f2Average.value)) return kav::kNoNumber;
  return r.f1Average.value != 0.0 ? r.f2Average.value / r.f1Average.value : 0.0;
}

constexpr kav::bt::TxModeTexts kModeTexts = {IDS_HEADER_1, IDS_EUROPE_USA, IDS_SINGLE_FREQUENCY, IDS_DH1,
                                             IDS_DH3,      IDS_DH5,        IDS_TX_TEST,          IDS_LOOPBACK};

class myTestItem : public kav::bt::DescribedItem<ModulationParams, ModulationMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, MeasFields()) {}

  void ConfigureTest(void* initset) override;

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<ModulationParams*>(initset);
    SubModuleLink& l = *Link;
    const int step = l.StepNumber;
    const bool txTest = p->Scenario == kav::bt::kTxTest;
    switch (step) {
      case 0: case 1:
        if (step == 0)
          for (bool& seen : f1Seen_) seen = false;
        if (!OpenOnConnection(IDS_WRONG_GROUP)) return true;
        break;
      case 2: case 3: case 4:
        kav::bt::QueueTestModeStep(l, step, *p, "P44");
        break;
      case 5:
        Queue("PROC:SIGN:FREQ:UNIT CH");
        kav::bt::QueueDeviceChannel(l, p->Scenario, p->Tx1, p->Rx1);
        break;
      case 6:
        Queue("CONF:MOD:DEV:CONT:REP SING,NONE,NONE");
        Queue(Format("CONF:MOD:DEV:CONT:STAT %i", static_cast<int>(p->Bursts)));
        Queue("CONF:MOD:DEV:CONT:RMOD SCAL");
        Queue("CONF:MOD:DEV:MMOD SING");
        Queue("CONF:MOD:DEV:MFR:UNIT CH");
        Queue(Format("CONF:MOD:DEV:MFR %i", static_cast<int>(p->Tx1)));
        Queue(Format("CONF:MOD:DEV:BATH:THR %3.1f", p->F2Threshold));
        kav::bt::QueueModulationMeasurement(l);
        break;
      case 7:
        kav::bt::QueuePattern(l, p->Scenario, "P11", txTest);
        break;
      case 9: case 13: {
        const int s = step == 9 ? 1 : 2;
        kav::bt::QueuePattern(l, p->Scenario, "P44", false);
        kav::bt::QueueDeviceChannel(l, p->Scenario, TxOf(*p, s), RxOf(*p, s), txTest);
        break;
      }
      case 10: case 14:
        Queue(Format("CONF:MOD:DEV:MFR %i", static_cast<int>(TxOf(*p, step == 10 ? 1 : 2))));
        kav::bt::QueueModulationMeasurement(l);
        break;
      case 11: case 15:
        kav::bt::QueuePattern(l, p->Scenario, "P11", false);
        break;
      case 8: case 12: case 16:
        kav::bt::QueueModulationMeasurement(l, "FETC:MOD:DEV:EXT?");
        break;
      case 17:
        Queue("ABOR:MOD:DEV");
        return true;  // the item ends with the abort
      default:
        return true;
    }
    l.ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ModulationParams*>(initset);
    auto* m = static_cast<ModulationMeas*>(measset);
    SubModuleLink& l = *Link;
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    const int step = l.StepNumber;
    if (const int s = F1Set(step); s >= 0) {
      if (!kav::bt::ReadResultParts(l, ModuleHandle, kAverageParts, IDS_TOO_FEW_VALUES)) return true;
      ModulationResult& f1 = m->set[s].f1Average;
      f1.value = kav::PartNumber(l.AnswerParts, 13);
      // The ratio is judged on delta F1 as the answer reads, also where the block keeps none.
      f1AsRead_[s] = f1.value;
      f1Read_[s] = kav::ReadPart(l.AnswerParts, 13).has_value();
      f1Seen_[s] = true;
      kav::bt::JudgeResultValue(l, {13}, f1.value, kav::LimitTest::Range, p->F1Low, p->F1Upp, f1.passed, f1.executed);
    } else if (const int s2 = F2Set(step); s2 >= 0) {
      if (!kav::bt::ReadResultParts(l, ModuleHandle, kExtendedParts, IDS_TOO_FEW_VALUES)) return true;
      ModulationSet& r = m->set[s2];
      const kav::StringList& parts = l.AnswerParts;
      r.f2Average.value = kav::PartNumber(parts, 13);
      r.f2Max.value = kav::PartNumber(parts, 24);
      kav::bt::JudgeResultValue(l, {24}, r.f2Max.value, kav::LimitTest::Lower, p->Threshold, 0.0, r.f2Max.passed,
                                r.f2Max.executed);
      // The quotient of the two averages as the answers read (an infinite or coded delta F1 gives about 0 and
      // fails). Over a delta F1 not measured at all, or a "NAN" delta F2 average, there is no ratio: invalid. A
      // ratio that passes over a value the tester did not give, or over a zero delta F1 (an infinite quotient),
      // says nothing about the device and is invalid; one that fails stays failed.
      if (kav::PartIsNan(parts, 13) || r.f1Average.executed == 0) {
        kav::JudgeReading(l, std::nullopt, kav::LimitTest::Lower, p->DeltaLimit, 0.0, r.f2Average.passed,
                          r.f2Average.executed);
      } else {
        // Without this run's reading, the block's delta F1: one kept as no number was not read.
        const bool f1Kept = !kav::IsNoNumber(r.f1Average.value);
        const double f1 = f1Seen_[s2] ? f1AsRead_[s2] : f1Kept ? r.f1Average.value : 0.0;
        const bool f1Read = f1Seen_[s2] ? f1Read_[s2] : r.f1Average.executed == kav::kExecuted && f1Kept;
        const double ratio = r.f2Average.value / f1;
        kav::RecordJudgement(l, kav::WithinLimits(kav::LimitTest::Lower, ratio, p->DeltaLimit, 0.0),
                             kav::ReadPart(parts, 13) && f1Read && f1 != 0.0, r.f2Average.passed,
                             r.f2Average.executed);
      }
      // Judged: an average the tester did not give is kept as no number, as every value it did not measure.
      if (!kav::ReadPart(parts, 13)) r.f2Average.value = kav::kNoNumber;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ModulationParams*>(initset);
    auto* m = static_cast<ModulationMeas*>(measset);
    SubModuleLink& l = *Link;
    const auto pass = [&l](ModulationResult& r) { kav::RecordVerdict(l, true, r.passed, r.executed); };
    if (const int s = F1Set(l.StepNumber); s >= 0) {
      m->set[s].f1Average.value = l.Randomize(p->F1Low, p->F1Upp);
      pass(m->set[s].f1Average);
    } else if (const int s2 = F2Set(l.StepNumber); s2 >= 0) {
      ModulationSet& r = m->set[s2];
      // Drawn so that the ratio to the set's delta F1 also keeps its limit.
      const double low = std::max(p->F2Threshold, p->DeltaLimit * r.f1Average.value);
      r.f2Average.value = l.Randomize(low, std::max(low, 200.0));
      r.f2Max.value = l.Randomize(p->Threshold, std::max(p->Threshold, 100.0));
      pass(r.f2Average);
      pass(r.f2Max);
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    auto* p = static_cast<ModulationParams*>(initset);
    const auto* m = static_cast<const ModulationMeas*>(measset);
    SubModuleLink& l = *Link;
    if (kav::bt::TxModeReportStart(l, ModuleHandle, kModeTexts, p->HoppingScheme, p->PacketType,
                                   p->TestSequenceLength, p->Scenario, part)) {
      l.ShowTestSetHeader(Format(Text(IDS_HEADER_2).c_str(), static_cast<int>(p->Bursts), p->TxLevel).c_str(), true);
      return false;
    }
    if (part != 1) return false;
    const std::string threshold = Format(Text(IDS_THRESHOLD).c_str(), p->F2Threshold);
    for (int s = 0; s < kSets; ++s) {
      const ModulationSet& r = m->set[s];
      l.ShowTestSetHeader(Format(Text(IDS_CHANNEL).c_str(), static_cast<int>(TxOf(*p, s))).c_str(), true);
      l.ShowTestName(ModuleHandle, IDS_F1_AVERAGE, "", nullptr);
      kav::ShowNumberInRange(l, p->F1Low, p->F1Upp, r.f1Average.value, "kHz", r.f1Average.passed,
                             r.f1Average.executed);
      l.ShowTestName(ModuleHandle, IDS_F2_MAX, threshold.c_str(), nullptr);
      kav::ShowNumberAtLeast(l, p->Threshold, r.f2Max.value, "%", r.f2Max.passed, r.f2Max.executed);
      l.ShowTestName(ModuleHandle, IDS_RATIO, "", nullptr);
      kav::ShowNumberAtLeast(l, p->DeltaLimit, Ratio(r), "", r.f2Average.passed, r.f2Average.executed);
    }
    l.ShowSingleLine();
    return true;
  }

private:
  // Delta F1 of each channel set of this run as its answer reads, and whether it was a reading.
  double f1AsRead_[kSets] = {};
  bool f1Read_[kSets] = {};
  bool f1Seen_[kSets] = {};
};

void myTestItem::ConfigureTest(void* initset) {
  namespace dlg = kav::dlg;
  constexpr int IDC_STATIC = -1;
  const std::span<const kav::Field> fields(kParamFields);
  dlg::DialogModel m(ModuleHandle, IDD_MODULATION, IDD_MODULATION);
  kav::bt::AddTestModeControls(m, fields, true, true);
  kav::bt::AddMeasurementsStart(m, fields);
  kav::bt::AddLimitRow(m, fields, 2, IDS_ROW_F1, 9036, "Limit F1 Low", 9037, "Limit F1 Upp");
  // The delta F2 max limit and the share of bits above it go together, in a frame of their own within the limits.
  m.Group(IDC_STATIC, 0).nesting = 2;
  kav::bt::AddLimitRow(m, fields, 3, IDS_ROW_F2_MAX, 9033, "Limit F2", 0, nullptr);
  m.Label(IDC_STATIC, IDS_ROW_AT_LEAST);
  kav::bt::AddLimitRow(m, fields, 4, IDS_ROW_BITS_ABOVE, 9035, "Threshold", 0, nullptr);
  m.GroupEnd(2);
  kav::bt::AddLimitRow(m, fields, 5, IDS_ROW_RATIO, 9034, "Delta Limit", 0, nullptr);
  kav::bt::AddDescriptionAndButtons(m, fields);
  dlg::RunDialog(m, initset, sizeof(ModulationParams));
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ModulationParams, ModulationMeas)
