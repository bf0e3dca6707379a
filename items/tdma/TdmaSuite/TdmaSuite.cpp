// "TDMA IS136 Call Testset": on a running IS-136 call, MS power, burst template, leakage, modulation, ACP and the phone's MAHO reports, judged, reported and drawn in the annex.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"

#include "ItemStrings.h"
#include "TdmaCall.h"
#include "TdmaPowerLimits.h"
#include "TdmaSuiteBlocks.h"

namespace {

using namespace tdmasuite;
using kav::dlg::DialogSession;

// Dialog controls.
enum : int {
  IDC_PICTURE = 9002, IDB_ITEM = 9001, IDC_STATIC = -1,
  IDC_POWER_LIMITS = 4, IDC_ACP_LIMITS = 5, IDC_OTHER_LIMITS = 6,
  IDC_MAHO_DELAY = 7012, IDC_CHANNEL = 7007, IDC_LEVEL = 7008, IDC_MAC = 7011, IDC_SLOT = 11000,
  IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010, IDC_DESCRIPTION = 9019,
  // Some ids repeat between groups, such as 9043 for both averaging fields and 9029 for both mode
  // radios. That works because the controls sit in different dialogs; within one dialog an id must
  // be unique.
  IDC_TIME_DOMAIN = 13012, IDC_ACP_AVERAGING = 9043, IDC_ACP_MODE = 9029, IDC_INCLUDING = 13018,
  IDC_RMS_LEAKAGE = 13015, IDC_PEAK_LEAKAGE = 13016, IDC_SAMPLING = 13013,
  IDC_MOD_AVERAGING = 9043, IDC_TX_MODE = 9029, IDC_EVALUATION = 9038, IDC_TIMING = 9035,
  IDC_BER = 9040, IDC_RSSI_LOWER = 9041, IDC_RSSI_UPPER = 9042,
};

// The step plan is fixed: 0 to 9 checks and settings, 10 to 12 power and normal burst, 13 and 14
// short burst, 15 and 16 scalar modulation, 17 to 25 modulation traces, 26 verdicts, 27 to 29 ACP,
// 30 the MAHO delay, 31 the MAHO report. Unselected steps run empty.
constexpr int kLastStep = 31;
constexpr uint32_t kModulationTraces = kPhaseErrorTrace | kMagnitudeErrorTrace | kEvmTrace;
constexpr int kGraphLines = 21;
// An invalid MS power is marked beside the modulation results.
constexpr int kMsPowerInvalid = kModulationResults;

// True when at least one of the bits is set, not when all are; the calls with several bits joined
// by | rely on that.
bool Has(uint32_t word, uint32_t bits) { return (word & bits) != 0; }

// The plan of the tester's measurements for a selection: which measurement delivers which results.
uint32_t PlanOf(uint32_t s) {
  // The plan avoids measuring twice: one measurement often delivers results that another would
  // give as well, MS power above all. With EVM, its trace and MS power selected, the result is
  // trace modulation alone, and the power comes out of that answer.
  uint32_t plan = 0;
  const std::pair<uint32_t, uint32_t> pairs[] = {
      {kPhaseError, kPhaseErrorTrace}, {kMagnitudeError, kMagnitudeErrorTrace}, {kEvm, kEvmTrace}};
  // A result whose own trace is not drawn needs the scalar modulation measurement; one selected
  // together with its trace can be taken from the trace's answer.
  for (const auto& [result, trace] : pairs)
    if (Has(s, result) && !Has(s, trace)) plan |= kPlanScalarModulation;
  if (!Has(s, kModulationTraces)) {
    // These four have no trace of their own. Without a modulation trace they need the scalar
    // measurement; with one, its answer carries them.
    if (Has(s, kOriginOffset | kIqImbalance | kFrequencyError | kTimingError)) plan |= kPlanScalarModulation;
  } else if (!Has(plan, kPlanScalarModulation)) {
    // Scalar modulation already delivers the numbers, so the trace measurements are asked for
    // numbers only when it is not planned. Otherwise they deliver just their curves.
    plan |= kPlanTraceModulation;
  }
  // Leakage and template come from the power measurement, which is run in its array form when the
  // normal burst curve is wanted too, so that one measurement serves both.
  if (Has(s, kLeakage | kTemplate)) plan |= Has(s, kNormalBurstTrace) ? kPlanPowerTrace : kPlanScalarPower;
  plan &= 0xF;
  // MS power gets a measurement of its own only when nothing else is planned, since the power,
  // scalar modulation and trace modulation answers each contain it. This test must therefore
  // follow the others.
  if (plan == 0 && Has(s, kMsPower)) plan |= Has(s, kNormalBurstTrace) ? kPlanPowerTrace : kPlanScalarPower;
  // The curve is wanted but no planned power measurement brings it along, for example when only
  // modulation was planned; it is then measured alone in steps 10 and 11.
  if (Has(s, kNormalBurstTrace) && !Has(plan, kPlanPowerTrace)) plan |= kPlanBurstTraceAlone;
  return plan;
}

// A part as a number; "NAN" or a part without one is none.
std::optional<double> Number(const std::string& part) { return kav::ReadNumber(part); }

// The whole number left after every `word` is taken out of the part, cut toward zero and kept as the 32-bit
// field keeps it, or none.
std::optional<uint32_t> WholeWithout(std::string part, const std::string& word) {
  // Each pass searches from the start again, so repeated words go too; "BER3" becomes "3". The
  // word must not be empty, because an empty one would be found forever.
  for (size_t at = part.find(word); at != std::string::npos; at = part.find(word)) part.erase(at, word.size());
  const std::optional<double> value = kav::ReadNumber(part);
  if (!value) return std::nullopt;
  return kav::TruncatedUInt32(*value);
}

// A whole value as judged: none stays none.
std::optional<double> AsReading(std::optional<uint32_t> value) {
  // A double holds every 32-bit whole number exactly, so the limit comparison loses nothing.
  return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
}

// Zeroes the Slot of every trace. Where a curve lies is worked out by AreaAt from the parameters,
// so Slot carries nothing between calls, and clearing it keeps leftover values out of loaded and
// saved blocks.
void ClearSlots(SuiteMeas& m) {
  for (auto& t : m.Traces) t.Slot = 0;
}

// The slot of a burst trace for the sampling rate in use.
Trace NormalSlot(const SuiteParams& p) { return EightSamples(p) ? kNormal8x : kNormal1x; }
// Storing, demo and drawing must all choose the slot through these two helpers. A curve recorded
// under one sampling rate is not found under the other, because its Executed byte sits in a
// different slot.
Trace ShortSlot(const SuiteParams& p) { return EightSamples(p) ? kShort8x : kShort1x; }

// The limits of a MAC level, or none for a level off the table.
bool MacLimits(const SuiteParams& p, double& lower, double& upper) {
  // The check comes before the array access. On false the two outputs are left untouched, which is
  // why callers set them to 0.0 first.
  if (p.DTCHMac >= static_cast<uint32_t>(kLevels)) return false;
  const int level = static_cast<int>(p.DTCHMac);
  lower = p.Limits[LowerAt(level)];
  upper = p.Limits[UpperAt(level)];
  return true;
}

// A modulation result: its limit, the test that judges it and its selection bit.
struct ModulationRule {
  // A pointer to the member rather than a value, so one table serves the verdicts, the demo and
  // the report with whichever parameter block is at hand.
  double SuiteParams::*limit;
  kav::LimitTest test;
  uint32_t bit;
};
// Indexed by ModulationResult, so the rows must keep the order of that enumeration. Peak values,
// frequency and timing can have either sign and are judged by magnitude; the rest have an upper
// limit only. One selection bit can own two rows: EVM, magnitude and phase each give a peak and an
// RMS verdict.
const ModulationRule kRules[kModulationResults] = {
    {&SuiteParams::OriginOffsetUpper, kav::LimitTest::Upper, kOriginOffset},
    {&SuiteParams::FrequencyErrorUpper, kav::LimitTest::Magnitude, kFrequencyError},
    {&SuiteParams::EvmPeakUpper, kav::LimitTest::Magnitude, kEvm},
    {&SuiteParams::EvmRmsUpper, kav::LimitTest::Upper, kEvm},
    {&SuiteParams::IqImbalanceUpper, kav::LimitTest::Upper, kIqImbalance},
    {&SuiteParams::PeakMagnitudeUpper, kav::LimitTest::Magnitude, kMagnitudeError},
    {&SuiteParams::RmsMagnitudeUpper, kav::LimitTest::Upper, kMagnitudeError},
    {&SuiteParams::PeakPhaseUpper, kav::LimitTest::Magnitude, kPhaseError},
    {&SuiteParams::RmsPhaseUpper, kav::LimitTest::Upper, kPhaseError},
    {&SuiteParams::TimingErrorUpper, kav::LimitTest::Magnitude, kTimingError},
};
// The order of the verdicts after MS power.
constexpr ModulationResult kJudgeOrder[] = {kPhasePeak, kPhaseRms, kMagnitudePeak, kMagnitudeRms, kEvmPeak,
                                            kEvmRms,   kOrigin,   kIq,            kFrequency,    kTiming};

// The ACP answer's channels -3 to +3 and where the block keeps them.
constexpr int kPeakIndex[6] = {2, 1, 0, 3, 4, 5};
// Both tables turn the answer's order into the block's order, and they differ. Channel -3 is c = 0
// and goes to AcpPeak[2] but AcpRms[5]; channel +1 is c = 3 and goes to AcpPeak[3] but AcpRms[0].
// The limits use the same index as the values.
constexpr int kRmsIndex[6] = {5, 4, 3, 0, 1, 2};

// The modulation trace steps: the trace, its bit, its area, the two results it delivers and the commands.
struct TraceStep {
  // One row describes a whole three-step measurement, so the step code is shared by the three
  // traces.
  uint32_t bit;
  Area area;
  Trace slot;
  ModulationResult peak, rms;
  // Bounds the demo curve, which is drawn between minus and plus this limit.
  double SuiteParams::*limit;
  // Queue fills the leading %i of each string itself. This one needs the averaging count as its
  // argument; the others take none.
  const char* configure;
  const char* read;
  const char* readFirst10;
  const char* fetch;
  const char* readArray;
  const char* abort;
};
// Row order fixes two things at once: steps 17 to 19, 20 to 22 and 23 to 25 belong to rows 0, 1
// and 2, and DrawGraph takes row part - 2 for graph parts 2 to 4. Moving a row means moving its
// entry in kGraphs as well.
const TraceStep kTraceSteps[3] = {
    {kPhaseErrorTrace, kPhaseArea, kPhaseTrace, kPhasePeak, kPhaseRms, &SuiteParams::PeakPhaseUpper,
     "%i;CONF:MOD:PERR:CONT ARR,%i", "%i;READ:MOD:PERR?", "%i;READ:MOD:PERR:FTSY?", "%i;FETC:ARR:MOD:PERR:CURR?",
     "%i;READ:ARR:MOD:PERR:CURR?", "%i;ABOR:MOD:PERR"},
    {kMagnitudeErrorTrace, kMagnitudeArea, kMagnitudeTrace, kMagnitudePeak, kMagnitudeRms,
     &SuiteParams::PeakMagnitudeUpper, "%i;CONF:MOD:MERR:CONT ARR,%i", "%i;READ:MOD:MERR?", "%i;READ:MOD:MERR:FTSY?",
     "%i;FETC:ARR:MOD:MERR:CURR?", "%i;READ:ARR:MOD:MERR:CURR?", "%i;ABOR:MOD:MERR"},
    {kEvmTrace, kEvmArea, kEvmTraceSlot, kEvmPeak, kEvmRms, &SuiteParams::EvmPeakUpper, "%i;CONF:MOD:EVM:CONT ARR,%i",
     "%i;READ:MOD:EVM?", "%i;READ:MOD:EVM:FTSY?", "%i;FETC:ARR:MOD:EVM:CURR?", "%i;READ:ARR:MOD:EVM:CURR?",
     "%i;ABOR:MOD:EVM"},
};
constexpr int kFirstTraceStep = 17;
// The trace step of a step number (17 to 25), or null.
const TraceStep* TraceStepOf(int step, int& phase) {
  // Step 21 lies 4 past the first, so it is phase 1 of row 1: the magnitude curve. Phase 0
  // configures, 1 gets the curve, 2 aborts. When the result is null, phase is left as it was.
  if (step < kFirstTraceStep || step >= kFirstTraceStep + 9) return nullptr;
  phase = (step - kFirstTraceStep) % 3;
  return &kTraceSteps[(step - kFirstTraceStep) / 3];
}

// What the test-set dialog edits: the block and the power-limit list's selection, derived, never stored.
struct DialogValues {
  // Must stay first, because the offsets bound from the field table count from the start of
  // SuiteParams.
  SuiteParams p;
  int32_t LimitSet;
};

class myTestItem : public kav::tdma::CallItem<SuiteParams, SuiteMeas> {
public:
  myTestItem() : CallItem(kParamFields, kMeasFields, IDS_NAME, kDefaultDescriptionId) {}

  // The block is the fixed part followed by the curves, and its length depends on the parameters.
  // Without parameters the fixed part alone is reported. A changed selection or sampling rate can
  // change the size, so a block must be used with the parameters it was sized for.
  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(SuiteMeas));
    return static_cast<int32_t>(MeasSizeOf(*static_cast<const SuiteParams*>(initset)));
  }
  // Cleared before the load so that nothing stale is there, and again after it so that whatever
  // the load left in Slot does not survive.
  void LoadMeasdata(void* link, void* initset, void* measset) override {
    ClearSlots(*static_cast<SuiteMeas*>(measset));
    CallItem::LoadMeasdata(link, initset, measset);
    ClearSlots(*static_cast<SuiteMeas*>(measset));
  }
  void SaveMeasdata(void* link, void* initset, void* measset) override {
    ClearSlots(*static_cast<SuiteMeas*>(measset));
    CallItem::SaveMeasdata(link, initset, measset);
  }

  void ConfigureTest(void* initset) override;
  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;

private:
  // The oversampling decides how many points the tester returns, and AreaPoints derives the
  // expected number from the same parameter; the two must not drift apart.
  void PowerOversampling(const SuiteParams& p) {
    Queue(EightSamples(p) ? "%i;CONF:POW:TIME:OVER 8" : "%i;CONF:POW:TIME:OVER 1");
  }
  // The newest answer split, or the item's stop when it has fewer than `least` parts.
  bool Parts(size_t least) {
    // Splits the answer into AnswerParts, which Part then reads. Callers must leave the step on
    // false, as the item has been told to stop and the indexes they want may not exist.
    if (kav::SplitNewestAnswer(*Link) >= least) return true;
    kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
    return false;
  }
  const std::string& Part(size_t k) const { return kav::PartAt(Link->AnswerParts, k); }
  // In the answers the maximum follows the average directly, so the caller passes the index of the
  // average and gets that or the one after it. The phase peak is part 1 or part 2.
  size_t AvgMax(const SuiteParams& p, size_t average) const { return p.TxMeasurementMode == 0 ? average : average + 1; }
  // A value from part k: a part without a number is kept as no number and marked unread; its verdict fails.
  void Take(Measured& r, int index, size_t k) {
    // Measured is set even when the part holds no number, so a later TakeOnce does not replace the
    // failed reading with one from another measurement. The bit in invalid_ is set or cleared each
    // time, so a second Take also corrects an earlier mark.
    const auto value = Number(Part(k));
    r.Value = kav::KeptReading(value);
    r.Measured = 1;
    if (value) invalid_ &= ~(1u << index);
    else invalid_ |= 1u << index;
  }
  // Keeps the first reading when several measurements deliver the same result: MS power from step
  // 10 stays even though the modulation answers contain it too.
  void TakeOnce(Measured& r, int index, size_t k) {
    if (r.Measured == 0) Take(r, index, k);
  }
  // One verdict: counted, the passed byte set or cleared, the executed byte 1.
  bool Judge(bool passed, uint8_t& passedByte, uint8_t& executedByte) {
    kav::RecordVerdict(*Link, passed, passedByte, executedByte);
    return passed;
  }
  // For results judged on the spot: it stores the reading and records the verdict together, unlike
  // Take, whose verdict waits for step 26.
  void JudgeUpper(double& stored, const std::string& part, double upper, uint8_t& passedByte, uint8_t& executedByte) {
    const auto value = Number(part);
    stored = kav::KeptReading(value);
    kav::JudgeReading(*Link, value, kav::kUnreadFails, kav::LimitTest::Upper, 0.0, upper, passedByte, executedByte);
  }
  // A result taken by Take: judged as stored; one whose part held no number fails.
  void JudgeTaken(const Measured& r, int index, kav::LimitTest test, double lower, double upper, uint8_t& passedByte,
                  uint8_t& executedByte) {
    // The stored double alone is not asked whether the reading was valid; the bit set by Take
    // decides. The index must therefore be the one the reading was taken with.
    const bool read = (invalid_ >> index & 1u) == 0;
    kav::JudgeReading(*Link, read ? std::optional<double>(r.Value) : std::nullopt, kav::kUnreadFails, test, lower, upper,
                      passedByte, executedByte);
  }
  // Copies the split answer into the curve's place behind the fixed block. Parts must have
  // confirmed at least this many points, and the area must be large enough for them.
  void StoreTrace(const SuiteParams& p, void* measset, Area area, size_t points, uint8_t& executed) {
    const size_t at = AreaAt(p, area);
    // Offset 0 means the parameters reserve no room for this curve. Writing there would overwrite
    // the start of the block, so nothing is stored and the trace stays unexecuted.
    if (at == 0) return;
    auto* out = reinterpret_cast<uint8_t*>(measset) + at;
    for (size_t i = 0; i < points; ++i) {
      // A point the tester did not give is kept as none, never as "nan" and never as a 0 it did not measure: the
      // curve breaks there.
      const double v = kav::KeptReading(Number(Part(i)));
      std::memcpy(out + i * sizeof(double), &v, sizeof v);
    }
    // Set after the points are in place; DrawGraph draws a curve only when this byte is set.
    executed = 1;
  }
  // The demo's counterpart of StoreTrace: a flat line at 0, or random points between the two
  // bounds. It fills the number of points AreaPoints gives, so the curve is complete when drawn.
  void FillTrace(const SuiteParams& p, void* measset, Area area, double lower, double upper, bool random,
                 uint8_t& executed) {
    const size_t at = AreaAt(p, area);
    if (at == 0) return;
    auto* out = reinterpret_cast<uint8_t*>(measset) + at;
    const int points = AreaPoints(p, area);
    for (int i = 0; i < points; ++i) {
      const double v = random ? Link->Randomize(lower, upper) : 0.0;
      std::memcpy(out + static_cast<size_t>(i) * sizeof(double), &v, sizeof v);
    }
    executed = 1;
  }
  void EvaluateModulationAndPower(const SuiteParams& p, SuiteMeas& m);
  void DrawGraph(const SuiteParams& p, SuiteMeas& m, void* measset, int part);
  void Segments(kav::Rect& plot, graphaxis& x, graphaxis& y, const std::vector<std::pair<double, double>>& ends);
  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }
  std::string DtchLine(const SuiteParams& p, int id) const;

  uint32_t invalid_ = 0;  // results of this run taken from a part without a number
};

// ---------------------------------------------------------------- steps

bool myTestItem::ExecuteTest(void* link, void* initset) {
  Use(link);
  auto* p = static_cast<SuiteParams*>(initset);
  const uint32_t s = p->SelectedTests;
  const int step = Link->StepNumber;
  // Steps count as unfinished by default; only the MAHO step and a number past it set this to
  // true.
  Link->ItemDone = false;
  switch (step) {
    case 0:
      if (kav::tdma::RefuseOffIs136Call(*Link, ModuleHandle, p->DTCHSlotCombination, IDS_WRONG_GROUP, IDS_BAD_SLOT))
        return true;
      // A MAC off the table has no limits.
      if (p->DTCHMac >= static_cast<uint32_t>(kLevels)) {
        // Stopping here keeps the later steps from sending a MAC for which there is nothing to
        // judge against.
        kav::StopItemWithMessage(*Link, ModuleHandle, IDS_BAD_MAC);
        return true;
      }
      // The marks belong to one run, and the item object can be run again, so they are cleared
      // before the first reading.
      invalid_ = 0;
      // The plan is kept in the parameter block, where both ExecuteTest and EvaluateResult read
      // it, so the two agree on which answer to expect.
      p->Optimization = PlanOf(s);
      break;
    case 1: Queue("%i;INP:STAT?"); break;
    case 2: Queue("%i;SIGN:STAT?"); break;
    // Steps 3, 5 and 7 ask for the current setting and the step after each one changes it.
    // EvaluateResult passes over the change when the setting already fits.
    case 3: Queue("%i;PROC:SIGN:CHAN?"); break;
    case 4: Queue("%i;PROC:SIGN:CHAN %i", static_cast<int>(p->DTCHChannel)); break;
    case 5: Queue("%i;PROC:SIGN:MAC?"); break;
    case 6: Queue("%i;PROC:SIGN:MAC %i", static_cast<int>(p->DTCHMac)); break;
    case 7: Queue("%i;PROC:SIGN:SLOT?"); break;
    case 8: Queue("%i;PROC:SIGN:SLOT %s", kav::tdma::SlotWord(p->DTCHSlotCombination)); break;
    case 9:
      kav::tdma::QueueLossesAndLevel(*Link, p->Connector, p->AttenuationIn, p->AttenuationOut, p->DTCHLevel);
      break;
    case 10:
      if (Has(p->Optimization, kPlanPowerTrace | kPlanScalarPower)) {
        // The array form also measures the scalar values, so READ:POW? gives the same parts in
        // both cases and step 10 is evaluated in one way.
        Queue(Has(p->Optimization, kPlanPowerTrace) ? "%i;CONF:POW:CONT ARR,1" : "%i;CONF:POW:CONT SCAL,1");
        PowerOversampling(*p);
        Queue("%i;READ:POW?");
      } else if (Has(p->Optimization, kPlanBurstTraceAlone)) {
        // Only configured here; the measurement is started by step 11, since no scalar values are
        // wanted from it.
        Queue("%i;CONF:POW:CONT ARR,1");
        PowerOversampling(*p);
      }
      break;
    case 11:
      // FETC returns the curve of the measurement step 10 has already made, so the curve and the
      // judged numbers belong to the same burst. READ starts a new measurement, as nothing has
      // been measured yet.
      if (Has(p->Optimization, kPlanPowerTrace)) Queue("%i;FETC:ARR:POW:CURR?");
      else if (Has(p->Optimization, kPlanBurstTraceAlone)) Queue("%i;READ:ARR:POW:CURR?");
      break;
    case 12:
      // Covers each of the three ways step 10 can have configured the power measurement, so none
      // is left running while the next one is set up.
      if (Has(p->Optimization, kPlanPowerTrace | kPlanScalarPower | kPlanBurstTraceAlone)) Queue("%i;ABOR:POW");
      break;
    case 13:
      // The short burst has its own measurement and depends on the selection bit alone, not on the
      // plan.
      if (Has(s, kShortBurstTrace)) {
        Queue("%i;CONF:POW:SBUR:CONT ARR,1");
        Queue(EightSamples(*p) ? "%i;CONF:POW:SBUR:TIME:OVER 8" : "%i;CONF:POW:SBUR:TIME:OVER 1");
        Queue("%i;READ:ARR:POW:SBUR:CURR?");
      }
      break;
    case 14:
      if (Has(s, kShortBurstTrace)) Queue("%i;ABOR:POW:SBUR");
      break;
    case 15:
      if (Has(p->Optimization, kPlanScalarModulation)) {
        Queue("%i;CONF:MOD:CONT SCAL,%i", static_cast<int>(p->ModulationAveraging));
        // Evaluation mode 0 takes the whole burst, the other one the first ten symbols; the same
        // choice returns in the trace steps and in the report heading.
        Queue(p->EvaluationMode == 0 ? "%i;READ:MOD?" : "%i;READ:MOD:FTSY?");
      }
      break;
    case 16:
      if (Has(p->Optimization, kPlanScalarModulation)) Queue("%i;ABOR:MOD");
      break;
    // Neither step sends a command. Step 26 exists so that EvaluateResult can judge once the power
    // and modulation readings are in, step 30 to wait.
    case 26:
    case 30:
      // Set one step ahead of the query, so that the phone has this long to gather its report.
      if (step == 30 && Has(s, kMaho)) Link->StepDelay = static_cast<int32_t>(p->MahoDelay);
      break;
    case 27:
      if (Has(s, kAcp)) {
        // When the time-domain curve is wanted as well, the array form lets step 28 fetch it from
        // this measurement instead of measuring again.
        Queue(Has(s, kAcpTrace) ? "%i;CONF:SPEC:CONT ARR,%i" : "%i;CONF:SPEC:CONT SCAL,%i",
              static_cast<int>(p->AcpAveraging));
        Queue("%i;CONF:SPEC:CONT:ACH %i", p->TimeDomainChannel);
        Queue("%i;READ:SPEC?");
      }
      break;
    case 28:
      if (Has(s, kAcpTrace)) {
        if (Has(s, kAcp)) {
          Queue("%i;FETC:ARR:SPEC:TDOM:CURR?");
        } else {
          // Without the judged ACP values, step 27 sent nothing, so the measurement has to be
          // configured and started here.
          Queue("%i;CONF:SPEC:CONT ARR,%i", static_cast<int>(p->AcpAveraging));
          Queue("%i;CONF:SPEC:CONT:ACH %i", p->TimeDomainChannel);
          Queue("%i;READ:ARR:SPEC:TDOM:CURR?");
        }
      }
      break;
    case 29:
      // Either bit may have started the measurement, in step 27 or step 28, so either one calls
      // for the abort.
      if (Has(s, kAcp | kAcpTrace)) Queue("%i;ABOR:SPEC");
      break;
    case kLastStep:
      if (Has(s, kMaho)) Queue("%i;RXQ:MAHO:CQU?");
      Link->ItemDone = true;
      break;
    default: {
      int phase = 0;
      const TraceStep* t = TraceStepOf(step, phase);
      if (t == nullptr) {
        Link->ItemDone = true;  // past the last step
        break;
      }
      if (!Has(s, t->bit)) break;
      if (phase == 0) {
        Queue(t->configure, static_cast<int>(p->ModulationAveraging));
        // Drops the rest of the plan. Steps 10 to 16 are over by now, and the later ones look at
        // this single bit or at the selection, so nothing that follows misses the others.
        p->Optimization &= kPlanTraceModulation;
        // The scalar values are read only if scalar modulation has not delivered them already;
        // otherwise the trace is just configured, and the next step measures it.
        if (Has(p->Optimization, kPlanTraceModulation)) Queue(p->EvaluationMode == 0 ? t->read : t->readFirst10);
      } else if (phase == 1) {
        p->Optimization &= kPlanTraceModulation;
        // With the values read in phase 0 the curve is fetched from that same measurement.
        // Otherwise none has run yet and READ starts it.
        Queue(Has(p->Optimization, kPlanTraceModulation) ? t->fetch : t->readArray);
      } else {
        Queue(t->abort);
      }
      break;
    }
  }
  return true;
}

// Judges in one place what steps 10 to 25 collected. The readings can come from different
// measurements depending on the plan, so no single earlier step knows that its result is final.
void myTestItem::EvaluateModulationAndPower(const SuiteParams& p, SuiteMeas& m) {
  const uint32_t s = p.SelectedTests;
  if (Has(s, kMsPower)) {
    double lower = 0.0, upper = 0.0;
    if (MacLimits(p, lower, upper))
      JudgeTaken(m.MsPower, kMsPowerInvalid, kav::LimitTest::Range, lower, upper, m.MsPower.Passed, m.MsPower.Executed);
    else
      Judge(false, m.MsPower.Passed, m.MsPower.Executed);
  }
  // Results are stored by index but judged in the order of kJudgeOrder, which is therefore the
  // order in which the verdicts are recorded. A selected result that was never read is judged as
  // it stands in the block.
  for (ModulationResult r : kJudgeOrder) {
    const ModulationRule& rule = kRules[r];
    if (!Has(s, rule.bit)) continue;
    Measured& v = m.Modulation[r];
    JudgeTaken(v, r, rule.test, 0.0, p.*rule.limit, v.Passed, v.Executed);
  }
}

// Takes the answer of the step just run. Readings that several measurements can deliver are stored
// now and judged in step 26; leakage, template, ACP and MAHO have one source and are judged at
// once.
bool myTestItem::EvaluateResult(void* link, void* initset, void* measset) {
  Use(link);
  auto* p = static_cast<SuiteParams*>(initset);
  auto& m = *static_cast<SuiteMeas*>(measset);
  ClearSlots(m);
  const uint32_t s = p->SelectedTests;
  const int step = Link->StepNumber;
  switch (step) {
    // Anything but "RF1" counts as the second connector, which decides which pair of loss commands
    // step 9 sends.
    case 1: p->Connector = kav::NewestAnswer(*Link) == "RF1" ? 0 : 1; break;
    case 2:
      if (kav::NewestAnswer(*Link) != "CEST") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_VOICE_CALL);
      break;
    case 3:
      // Raising the number passes over the set command of the next step; a tester that already has
      // the channel goes from step 3 straight to step 5. The MAC and slot queries below work in
      // the same way.
      if (kav::tdma::ChannelMatches(kav::NewestAnswer(*Link), p->DTCHChannel)) ++Link->StepNumber;
      break;
    case 5:
      if (kav::tdma::MacMatches(kav::NewestAnswer(*Link), p->DTCHMac)) ++Link->StepNumber;
      break;
    case 7:
      if (kav::tdma::SlotMatches(kav::NewestAnswer(*Link), p->DTCHSlotCombination)) ++Link->StepNumber;
      break;
    case 10:
      if (!Has(p->Optimization, kPlanPowerTrace | kPlanScalarPower) || !Parts(9)) break;
      // Take and not TakeOnce, so this run's reading replaces whatever the block held before. The
      // later TakeOnce calls then find it measured and leave it alone.
      Take(m.MsPower, kMsPowerInvalid, 2);
      if (Has(s, kLeakage)) {
        JudgeUpper(m.PeakLeakage, Part(3), p->PeakLeakageUpper, m.PeakLeakagePassed, m.PeakLeakageExecuted);
        JudgeUpper(m.RmsLeakage, Part(4), p->RmsLeakageUpper, m.RmsLeakagePassed, m.RmsLeakageExecuted);
      } else {
        // The answer contains the leakage whether or not it is selected. Without the selection it
        // is stored for the record, with no verdict and no change to the executed bytes.
        m.PeakLeakage = kav::KeptReading(Number(Part(3)));
        m.RmsLeakage = kav::KeptReading(Number(Part(4)));
      }
      // The tester's own word decides: "MATC" in either case passes, and any other text, an empty
      // one included, fails.
      if (Has(s, kTemplate)) Judge(strcasecmp(Part(5).c_str(), "MATC") == 0, m.TemplatePassed, m.TemplateExecuted);
      break;
    case 11:
      if (Has(p->Optimization, kPlanPowerTrace | kPlanBurstTraceAlone)) {
        // The expected number depends on the sampling rate, and a shorter answer stops the item
        // rather than leaving a partly filled curve.
        const size_t points = static_cast<size_t>(AreaPoints(*p, kNormalArea));
        if (Parts(points)) StoreTrace(*p, measset, kNormalArea, points, m.Traces[NormalSlot(*p)].Executed);
      }
      break;
    case 13:
      if (Has(s, kShortBurstTrace)) {
        const size_t points = static_cast<size_t>(AreaPoints(*p, kShortArea));
        if (Parts(points)) StoreTrace(*p, measset, kShortArea, points, m.Traces[ShortSlot(*p)].Executed);
      }
      break;
    case 15: {
      if (!Has(p->Optimization, kPlanScalarModulation) || !Parts(32)) break;
      // Each pair gives a result and the index of its average, three parts apart. AvgMax moves one
      // further for the maximum, so the RMS EVM is part 16 in average mode and part 17 in maximum
      // mode.
      const std::pair<ModulationResult, size_t> at[] = {{kPhasePeak, 1}, {kPhaseRms, 4},  {kMagnitudePeak, 7},
                                                        {kMagnitudeRms, 10}, {kEvmPeak, 13}, {kEvmRms, 16},
                                                        {kOrigin, 19},    {kIq, 22},       {kFrequency, 25}};
      for (const auto& [r, k] : at) Take(m.Modulation[r], r, AvgMax(*p, k));
      // The droop is information without a limit: its flag makes the report heading show it, and
      // no verdict is recorded.
      m.AmplitudeDroop = kav::KeptReading(Number(Part(28)));
      m.DroopExecuted = 1;
      // Timing error and MS power have a single value here, so no choice between average and
      // maximum applies.
      Take(m.Modulation[kTiming], kTiming, 29);
      TakeOnce(m.MsPower, kMsPowerInvalid, 30);
      break;
    }
    case 26: EvaluateModulationAndPower(*p, m); break;
    case 27: {
      if (!Has(s, kAcp) || !Parts(33)) break;
      // The centre channel is the reference shown in the heading and is not judged, so only its
      // Executed byte is set.
      m.AcpRmsCenter.Value = kav::KeptReading(Number(Part(1)));
      m.AcpPeakCenter.Value = kav::KeptReading(Number(Part(0)));
      m.AcpRmsCenter.Executed = m.AcpPeakCenter.Executed = 1;
      // Two groups of six RMS values follow the peaks: parts 20 to 25 for the maximum and 26 to 31
      // for the average. Channel +1, c = 3, is thus part 29 in average mode and part 23 in maximum
      // mode.
      const size_t rmsFirst = p->AcpMeasurementMode == 0 ? 26 : 20;
      // Including mode 0 judges the peaks, 1 the RMS values and 2 both. Any other number judges
      // neither.
      const bool peak = p->AcpIncludingMode == 0 || p->AcpIncludingMode == 2;
      const bool rms = p->AcpIncludingMode == 1 || p->AcpIncludingMode == 2;
      for (int c = 0; c < 6; ++c) {
        // The peaks are parts 14 to 19, from channel -3 to +3 without the centre. Those left out
        // of the judgement are still stored, but get no verdict.
        Judged& v = m.AcpPeak[kPeakIndex[c]];
        if (peak) JudgeUpper(v.Value, Part(14 + static_cast<size_t>(c)), p->AcpPeakUpper[kPeakIndex[c]], v.Passed, v.Executed);
        else v.Value = kav::KeptReading(Number(Part(14 + static_cast<size_t>(c))));
      }
      for (int c = 0; c < 6; ++c) {
        Judged& v = m.AcpRms[kRmsIndex[c]];
        const std::string& part = Part(rmsFirst + static_cast<size_t>(c));
        if (rms) JudgeUpper(v.Value, part, p->AcpRmsUpper[kRmsIndex[c]], v.Passed, v.Executed);
        else v.Value = kav::KeptReading(Number(part));
      }
      break;
    }
    case 28:
      // DrawGraph reads back as many points as AreaPoints gives for this area, so that number and
      // the 872 here have to agree.
      if (Has(s, kAcpTrace) && Parts(872)) StoreTrace(*p, measset, kAcpArea, 872, m.Traces[kAcpTraceSlot].Executed);
      break;
    case kLastStep: {
      if (!Has(s, kMaho) || !Parts(2)) break;
      // A report without its number is kept as 0 and fails.
      const auto ber = WholeWithout(Part(0), "BER");
      const auto rssi = WholeWithout(Part(1), "RS");
      // The stored 0 is a placeholder only. The verdict below works on the optional, so a missing
      // BER fails even though a real 0 would lie under the limit.
      m.Ber = ber.value_or(0);
      m.Rssi = rssi.value_or(0);
      kav::JudgeReading(*Link, AsReading(ber), kav::kUnreadFails, kav::LimitTest::Upper, 0.0, p->BerUpper, m.BerPassed,
                        m.BerExecuted);
      kav::JudgeReading(*Link, AsReading(rssi), kav::kUnreadFails, kav::LimitTest::Range, p->RssiLower, p->RssiUpper, m.RssiPassed,
                        m.RssiExecuted);
      break;
    }
    default: {
      int phase = 0;
      const TraceStep* t = TraceStepOf(step, phase);
      if (t == nullptr || !Has(s, t->bit)) break;
      if (phase == 0) {
        // In phase 0 nothing was read unless trace modulation is planned, so without the plan bit
        // there is no new answer to split.
        if (!Has(p->Optimization, kPlanTraceModulation) || !Parts(20)) break;
        // Up to three traces run one after another and each answer repeats these common results;
        // the first trace to deliver one wins. The peak and RMS taken below belong to the current
        // trace alone.
        TakeOnce(m.Modulation[kFrequency], kFrequency, AvgMax(*p, 13));
        TakeOnce(m.Modulation[kIq], kIq, AvgMax(*p, 10));
        TakeOnce(m.Modulation[kOrigin], kOrigin, AvgMax(*p, 7));
        TakeOnce(m.Modulation[t->peak], t->peak, AvgMax(*p, 1));
        TakeOnce(m.Modulation[t->rms], t->rms, AvgMax(*p, 4));
        // The droop has no Measured field, so its executed flag serves the same purpose: the first
        // value is kept.
        if (m.DroopExecuted == 0) {
          m.AmplitudeDroop = kav::KeptReading(Number(Part(16)));
          m.DroopExecuted = 1;
        }
        TakeOnce(m.Modulation[kTiming], kTiming, 17);
        TakeOnce(m.MsPower, kMsPowerInvalid, 18);
      } else if (phase == 1) {
        // One point per symbol from 6 to 162 makes 157, which matches the x axis of the three
        // modulation graphs.
        if (Parts(157)) StoreTrace(*p, measset, t->area, 157, m.Traces[t->slot].Executed);
      }
      break;
    }
  }
  return true;
}

// Follows the same steps and the same plan as a real run, so the demo marks results as executed
// where a measurement would have delivered them. No answer is read and invalid_ plays no part.
bool myTestItem::DemoResult(void* link, void* initset, void* measset) {
  Use(link);
  auto* p = static_cast<SuiteParams*>(initset);
  auto& m = *static_cast<SuiteMeas*>(measset);
  ClearSlots(m);
  const uint32_t s = p->SelectedTests;
  const int step = Link->StepNumber;
  // Demo values lie within their limits: a value drawn near its upper limit passes.
  const auto below = [this](double upper) { return Link->Randomize(upper - 10.0, upper); };
  switch (step) {
    case 1: p->Connector = 1; break;
    case 10:
      if (!Has(p->Optimization, kPlanPowerTrace | kPlanScalarPower)) break;
      // The values are filled even when leakage is not selected, just as the real answer would do;
      // only the verdicts depend on the selection.
      m.PeakLeakage = below(p->PeakLeakageUpper);
      m.RmsLeakage = below(p->RmsLeakageUpper);
      if (Has(s, kLeakage)) {
        Judge(true, m.PeakLeakagePassed, m.PeakLeakageExecuted);
        Judge(true, m.RmsLeakagePassed, m.RmsLeakageExecuted);
      }
      if (Has(s, kTemplate)) Judge(true, m.TemplatePassed, m.TemplateExecuted);
      break;
    case 11:
      if (Has(p->Optimization, kPlanPowerTrace | kPlanBurstTraceAlone))
        FillTrace(*p, measset, kNormalArea, 0.0, 0.0, false, m.Traces[NormalSlot(*p)].Executed);
      break;
    case 13:
      if (Has(s, kShortBurstTrace)) FillTrace(*p, measset, kShortArea, 0.0, 0.0, false, m.Traces[ShortSlot(*p)].Executed);
      break;
    case 26: {
      // The modulation and power values are drawn in the step that would judge them, so the steps
      // that would read them need no demo code.
      double lower = 0.0, upper = 0.0;
      if (Has(s, kMsPower) && MacLimits(*p, lower, upper)) {
        m.MsPower.Value = Link->Randomize(lower, upper);
        Judge(true, m.MsPower.Passed, m.MsPower.Executed);
      }
      for (ModulationResult r : kJudgeOrder) {
        const ModulationRule& rule = kRules[r];
        if (!Has(s, rule.bit)) continue;
        const double limit = p->*rule.limit;
        Measured& v = m.Modulation[r];
        // These two are decibel figures whose limits can be negative, so a range from 0 up to the
        // limit would make no sense. With a limit of -20 the value lies between -30 and -20.
        if (r == kOrigin || r == kIq) v.Value = below(limit);
        else if (rule.test == kav::LimitTest::Magnitude) v.Value = Link->Randomize(-limit, limit);
        else v.Value = Link->Randomize(0.0, limit);
        Judge(true, v.Passed, v.Executed);
      }
      break;
    }
    case 27: {
      if (!Has(s, kAcp)) break;
      // Both references get 0.0 and an Executed byte of 1, so the heading takes the form with
      // reference powers.
      m.AcpPeakCenter = Reference{0.0, 1, {}};
      m.AcpRmsCenter = Reference{0.0, 1, {}};
      const bool peak = p->AcpIncludingMode == 0 || p->AcpIncludingMode == 2;
      const bool rms = p->AcpIncludingMode == 1 || p->AcpIncludingMode == 2;
      // The loop condition includes the mode, so peaks that are not judged are left as they were
      // here, whereas a real run would store them.
      for (int c = 0; c < 6 && peak; ++c) {
        Judged& v = m.AcpPeak[kPeakIndex[c]];
        v.Value = below(p->AcpPeakUpper[kPeakIndex[c]]);
        Judge(true, v.Passed, v.Executed);
      }
      for (int c = 0; c < 6 && rms; ++c) {
        Judged& v = m.AcpRms[kRmsIndex[c]];
        v.Value = below(p->AcpRmsUpper[kRmsIndex[c]]);
        Judge(true, v.Passed, v.Executed);
      }
      break;
    }
    case 28:
      if (Has(s, kAcpTrace)) FillTrace(*p, measset, kAcpArea, 0.0, 0.0, false, m.Traces[kAcpTraceSlot].Executed);
      break;
    case kLastStep:
      if (!Has(s, kMaho)) break;
      // The limits are cast so that both arguments are unsigned long and the whole-number form of
      // Randomize is used; the result needs no rounding.
      m.Ber = static_cast<uint32_t>(Link->Randomize(0ul, static_cast<unsigned long>(p->BerUpper)));
      m.Rssi = static_cast<uint32_t>(
          Link->Randomize(static_cast<unsigned long>(p->RssiLower), static_cast<unsigned long>(p->RssiUpper)));
      Judge(true, m.BerPassed, m.BerExecuted);
      Judge(true, m.RssiPassed, m.RssiExecuted);
      break;
    default: {
      int phase = 0;
      const TraceStep* t = TraceStepOf(step, phase);
      // Only the curve step has something to show. The numbers of the trace measurements are made
      // up in step 26.
      if (t != nullptr && phase == 1 && Has(s, t->bit)) {
        const double limit = p->*(t->limit);
        FillTrace(*p, measset, t->area, -limit, limit, true, m.Traces[t->slot].Executed);
      }
      break;
    }
  }
  return true;
}

// ---------------------------------------------------------------- report

std::string myTestItem::DtchLine(const SuiteParams& p, int id) const {
  // The strings passed by id must all take the same arguments in this order: channel, MAC, level,
  // slot text, input and output attenuation. Changing the order here means changing each of those
  // strings in every language.
  char line[256];
  kav::FormatTo(line, sizeof line, Text(id).c_str(), static_cast<int>(p.DTCHChannel), static_cast<int>(p.DTCHMac),
                p.DTCHLevel, kav::tdma::SlotText(p.DTCHSlotCombination), p.AttenuationIn, p.AttenuationOut);
  return line;
}

// Draws one part of the report per call. Parts 0 to 5 are the heading, power and template,
// modulation, timing, ACP and MAHO; only part 5 returns true, even when it has nothing to draw.
bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const SuiteParams*>(initset);
  const auto& m = *static_cast<const SuiteMeas*>(measset);
  const uint32_t s = p.SelectedTests;
  SubModuleLink& l = *Link;
  const auto name = [this](int id) { Link->ShowTestName(ModuleHandle, id, nullptr, nullptr); };
  char line[256];
  switch (part) {
    case 0:
      l.ShowTestSetHeader(DtchLine(p, IDS_DTCH_LINE).c_str(), true);
      return false;
    case 1:
      if (Has(s, kMsPower)) {
        name(IDS_MS_POWER);
        double lower = 0.0, upper = 0.0;
        // A stored block may hold a MAC off the table, for which there are no limits to print; the
        // line then shows dashes in their place.
        if (MacLimits(p, lower, upper))
          kav::ShowNumberInRange(l, lower, upper, m.MsPower.Value, "dBm", m.MsPower.Passed, m.MsPower.Executed);
        else
          kav::ShowNumberTextLimits(l, "---", "---", m.MsPower.Value, "dBm", m.MsPower.Passed, m.MsPower.Executed);
      }
      if (Has(s, kTemplate)) {
        name(IDS_TEMPLATE);
        kav::ShowVerdict(l, m.TemplatePassed != 0, m.TemplateExecuted);
      }
      if (Has(s, kLeakage)) {
        name(IDS_LEAKAGE_PEAK);
        kav::ShowNumberAtMost(l, p.PeakLeakageUpper, m.PeakLeakage, "dB", m.PeakLeakagePassed, m.PeakLeakageExecuted);
        name(IDS_LEAKAGE_RMS);
        kav::ShowNumberAtMost(l, p.RmsLeakageUpper, m.RmsLeakage, "dB", m.RmsLeakagePassed, m.RmsLeakageExecuted);
        l.ShowSingleLine();
      }
      return false;
    case 2: {
      const std::string mode = Text(p.TxMeasurementMode == 0 ? IDS_AVERAGE_VALUES : IDS_MAXIMUM_VALUES);
      // The droop appears in the heading only when an answer delivered it, so the heading has a
      // form with it and one without, each for the whole burst and the first ten symbols.
      const bool droop = m.DroopExecuted != 0;
      const int frames = static_cast<int>(p.ModulationAveraging);
      const bool first10 = p.EvaluationMode != 0;
      if (droop)
        kav::CopyText(line, sizeof line,
                      kav::ReportText(Text(first10 ? IDS_MOD_10_DROOP : IDS_MOD_BURST_DROOP).c_str(), frames,
                                      m.AmplitudeDroop, mode.c_str())
                          .c_str());
      else
        kav::FormatTo(line, sizeof line, Text(first10 ? IDS_MOD_10 : IDS_MOD_BURST).c_str(), frames, mode.c_str());
      l.ShowTestSetHeader(line, true);
      bool any = false;
      // Shows a single stored limit as a range from -limit to +limit, which is what the magnitude
      // test of kRules means. Results with an upper limit alone use the other helper; the choice
      // has to match the rule table.
      const auto magnitude = [&](int id, ModulationResult r, const char* unit) {
        const Measured& v = m.Modulation[r];
        const double limit = p.*(kRules[r].limit);
        name(id);
        kav::ShowNumberInRange(l, -limit, limit, v.Value, unit, v.Passed, v.Executed);
        any = true;
      };
      const auto upper = [&](int id, ModulationResult r, const char* unit) {
        const Measured& v = m.Modulation[r];
        name(id);
        kav::ShowNumberAtMost(l, p.*(kRules[r].limit), v.Value, unit, v.Passed, v.Executed);
        any = true;
      };
      if (Has(s, kFrequencyError)) magnitude(IDS_FREQUENCY_ERROR, kFrequency, "Hz");
      if (Has(s, kPhaseError)) {
        // The byte B0 is the degree sign in code page 1252, which the report text uses.
        upper(IDS_PHASE_RMS, kPhaseRms, "\xB0");
        magnitude(IDS_PHASE_PEAK, kPhasePeak, "\xB0");
      }
      if (Has(s, kMagnitudeError)) {
        upper(IDS_MAGNITUDE_RMS, kMagnitudeRms, "%");
        magnitude(IDS_MAGNITUDE_PEAK, kMagnitudePeak, "%");
      }
      if (Has(s, kEvm)) {
        upper(IDS_EVM_RMS, kEvmRms, "%");
        magnitude(IDS_EVM_PEAK, kEvmPeak, "%");
      }
      if (Has(s, kIqImbalance)) upper(IDS_IQ_IMBALANCE, kIq, "dB");
      if (Has(s, kOriginOffset)) upper(IDS_ORIGIN_OFFSET, kOrigin, "dB");
      // The closing rule is drawn only if at least one line stands above it.
      if (any) l.ShowSingleLine();
      return false;
    }
    case 3:
      if (Has(s, kTimingError)) {
        const Measured& v = m.Modulation[kTiming];
        name(IDS_TIME_ERROR);
        kav::ShowNumberInRange(l, -p.TimingErrorUpper, p.TimingErrorUpper, v.Value, "Symb", v.Passed, v.Executed);
        l.ShowSingleLine();
      }
      return false;
    case 4: {
      if (!Has(s, kAcp)) return false;
      // Both references must have been measured before the heading quotes them; otherwise it names
      // only the number of frames and the mode.
      const bool references = m.AcpPeakCenter.Executed != 0 && m.AcpRmsCenter.Executed != 0;
      const int frames = static_cast<int>(p.AcpAveraging);
      const bool average = p.AcpMeasurementMode == 0;
      if (references)
        kav::CopyText(line, sizeof line,
                      kav::ReportText(Text(average ? IDS_ACP_REF_AVG : IDS_ACP_REF_MAX).c_str(), frames,
                                      m.AcpPeakCenter.Value, m.AcpRmsCenter.Value)
                          .c_str());
      else
        kav::FormatTo(line, sizeof line, Text(average ? IDS_ACP_FRAMES_AVG : IDS_ACP_FRAMES_MAX).c_str(), frames);
      l.ShowTestSetHeader(line, true);
      const bool peak = p.AcpIncludingMode == 0 || p.AcpIncludingMode == 2;
      const bool rms = p.AcpIncludingMode == 1 || p.AcpIncludingMode == 2;
      // Lines run from channel -3 to +3 with RMS before peak. The name ids are counted up from the
      // one for -3, so the six ids of each kind must stay consecutive and in this order.
      for (int c = 0; c < 6; ++c) {
        if (rms) {
          const Judged& v = m.AcpRms[kRmsIndex[c]];
          name(IDS_ACP_RMS_M3 + c);
          kav::ShowNumberAtMost(l, p.AcpRmsUpper[kRmsIndex[c]], v.Value, "dBc", v.Passed, v.Executed);
        }
        if (peak) {
          const Judged& v = m.AcpPeak[kPeakIndex[c]];
          name(IDS_ACP_PEAK_M3 + c);
          kav::ShowNumberAtMost(l, p.AcpPeakUpper[kPeakIndex[c]], v.Value, "dBc", v.Passed, v.Executed);
        }
      }
      l.ShowSingleLine();
      return false;
    }
    case 5:
      if (Has(s, kMaho)) {
        name(IDS_BER);
        // The block keeps these numbers unsigned while the report line takes signed ones, so
        // values above the signed 32-bit range would show as negative.
        kav::ShowWholeAtMost(l, static_cast<int32_t>(p.BerUpper), static_cast<int32_t>(m.Ber), "", m.BerPassed,
                             m.BerExecuted);
        name(IDS_RSSI);
        kav::ShowWholeInRange(l, static_cast<int32_t>(p.RssiLower), static_cast<int32_t>(p.RssiUpper),
                              static_cast<int32_t>(m.Rssi), "", m.RssiPassed, m.RssiExecuted);
        l.ShowSingleLine();
      }
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- graphs

void myTestItem::Segments(kav::Rect& plot, graphaxis& x, graphaxis& y,
                          const std::vector<std::pair<double, double>>& ends) {
  // Limit lines are painted straight onto the report surface, so without one, or during an export,
  // there is nothing to do.
  kav::ReportSurface* dc = Link->Canvas.ReportDC;
  if (dc == nullptr || Link->Canvas.ExportMode) return;
  // The width follows the resolution: 1 pixel at 90 per inch, 6 at 600. The old pen is kept and
  // put back at the end, so later drawing is not affected.
  const kav::Pen old = dc->SelectPen(kav::Pen{kav::PenStyle::Solid, Link->Canvas.PixelsPerInch / 90, kav::Rgb(128, 0, 0)});
  // Two neighbouring entries are the ends of one line and the lines are not joined to each other.
  // An odd entry at the end is ignored.
  for (size_t i = 0; i + 1 < ends.size(); i += 2) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Link->GetCoordinate(plot, ends[i].first, ends[i].second, x0, y0, &x, &y);
    Link->GetCoordinate(plot, ends[i + 1].first, ends[i + 1].second, x1, y1, &x, &y);
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
  }
  dc->SelectPen(old);
}

struct GraphKind {
  uint32_t bit;
  int title;
  double xmin, xmax, ymin, ymax, ystep;
  const char* yformat;
};
// The row number is the part number of DisplayGraphic and of the switches in DrawGraph, so rows,
// cases and kTraceSteps must be kept in step.
const GraphKind kGraphs[6] = {
    {kNormalBurstTrace, IDS_NORMAL_BURST_GRAPH, -20.0, 181.0, -80.0, 10.0, 5.0, "%3.1f dB"},
    {kShortBurstTrace, IDS_SHORT_BURST_GRAPH, -20.0, 161.0, -80.0, 10.0, 5.0, "%3.1f dB"},
    {kPhaseErrorTrace, IDS_PHASE_GRAPH, 6.0, 162.0, -15.0, 15.0, 2.0, "%3.1f \xB0"},
    {kMagnitudeErrorTrace, IDS_MAGNITUDE_GRAPH, 6.0, 162.0, -40.0, 40.0, 5.0, "%3.1f %%"},
    {kEvmTrace, IDS_EVM_GRAPH, 6.0, 162.0, 0.0, 40.0, 5.0, "%3.1f %%"},
    {kAcpTrace, IDS_ACP_GRAPH, -27.0, 190.0, -80.0, 10.0, 10.0, "%3.1f dB"},
};

void myTestItem::DrawGraph(const SuiteParams& p, SuiteMeas& m, void* measset, int part) {
  const GraphKind& g = kGraphs[part];
  std::string subtitle;
  // Starts as the ACP area, which case 5 relies on; the other cases replace it.
  Area area = kAcpArea;
  uint8_t executed = 0;
  switch (part) {
    case 0:
      subtitle = DtchLine(p, EightSamples(p) ? IDS_NORMAL_8X : IDS_NORMAL_1X);
      area = kNormalArea;
      executed = m.Traces[NormalSlot(p)].Executed;
      break;
    case 1:
      subtitle = DtchLine(p, EightSamples(p) ? IDS_SHORT_8X : IDS_SHORT_1X);
      area = kShortArea;
      executed = m.Traces[ShortSlot(p)].Executed;
      break;
    case 5: {
      char line[256];
      kav::FormatTo(line, sizeof line, Text(IDS_ACP_GRAPH_LINE).c_str(), static_cast<int>(p.DTCHChannel),
                    static_cast<int>(p.DTCHMac), p.DTCHLevel, kav::tdma::SlotText(p.DTCHSlotCombination),
                    p.TimeDomainChannel, p.AttenuationIn, p.AttenuationOut);
      subtitle = line;
      executed = m.Traces[kAcpTraceSlot].Executed;
      break;
    }
    default: {
      // Parts 2, 3 and 4 are the rows for phase, magnitude and EVM.
      const TraceStep& t = kTraceSteps[part - 2];
      subtitle = DtchLine(p, IDS_DTCH_LINE);
      area = t.area;
      executed = m.Traces[t.slot].Executed;
      break;
    }
  }
  graphaxis x{g.xmin, g.xmax, 10.0, "%2.0f"};
  graphaxis y{g.ymin, g.ymax, g.ystep, g.yformat};
  kav::Rect plot{};
  const std::string title = Text(g.title);
  // The grid and the limit lines appear even without a measurement; only the curve needs the
  // executed byte. That byte is set only after an area was found and filled, so AreaAt has a real
  // offset here, provided the parameters are still those of the run.
  if (Link->ShowGraphicGrid(plot, kGraphLines, &x, &y, title.c_str(), subtitle.c_str()) && executed != 0) {
    const int points = AreaPoints(p, area);
    std::vector<double> values(static_cast<size_t>(points));
    // Copied into a vector because the curves lie in the block as raw bytes, and copying makes no
    // demand on their alignment.
    std::memcpy(values.data(), static_cast<const uint8_t*>(measset) + AreaAt(p, area), values.size() * sizeof(double));
    Link->ShowGraphicCurve(plot, values.data(), points, &y);
  }
  switch (part) {
    case 0:
      // The first row is the upper mask: -60 dB before symbol 3 and after 165, and +4 dB from 6 to
      // 162. The ramps between them are left open. The second row is the lower mask, a box at -20
      // dB over symbols 6 to 162 with its two sides down to -80.
      Segments(plot, x, y, {{-20, -60}, {3, -60}, {6, 4}, {162, 4}, {165, -60}, {181, -60},
                            {6, -80}, {6, -20}, {6, -20}, {162, -20}, {162, -80}, {162, -20}});
      break;
    case 1:
      // The same mask as for the normal burst, with the useful part ending at symbol 140 instead
      // of 162.
      Segments(plot, x, y, {{-20, -60}, {3, -60}, {6, 4}, {140, 4}, {143, -60}, {161, -60},
                            {6, -80}, {6, -20}, {6, -20}, {140, -20}, {140, -80}, {140, -20}});
      break;
    case 2:
    case 3: {
      const double limit = part == 2 ? p.PeakPhaseUpper : p.PeakMagnitudeUpper;
      // The lines are left out when the limit reaches the edge of the axis. A phase limit of 10
      // gives lines at +10 and -10; one of 15 gives none.
      if (limit < (part == 2 ? 15.0 : 40.0)) Segments(plot, x, y, {{6, limit}, {162, limit}, {6, -limit}, {162, -limit}});
      break;
    }
    case 4:
      // The EVM axis begins at 0, so there is one line and no negative counterpart.
      if (p.EvmPeakUpper < 40.0) Segments(plot, x, y, {{6, p.EvmPeakUpper}, {162, p.EvmPeakUpper}});
      break;
    default:
      break;
  }
}

bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const SuiteParams*>(initset);
  auto& m = *static_cast<SuiteMeas*>(measset);
  ClearSlots(m);
  // The range is checked before kGraphs is indexed. A graph that is not selected draws nothing,
  // but the parts are still counted through to 5, the one that returns true.
  if (part >= 0 && part < 6 && Has(p.SelectedTests, kGraphs[part].bit)) DrawGraph(p, m, measset, part);
  return part == 5;
}

// ---------------------------------------------------------------- dialogs

void myTestItem::ConfigureTest(void* initset) {
  using kav::dlg::DialogModel;
  auto* p = static_cast<SuiteParams*>(initset);
  // All four dialogs edit this one copy, so leaving the main dialog with Cancel drops the changes
  // made in the limit dialogs too.
  DialogValues v{*p, 0};
  const auto at = [this](const char* key) { return Bind(key); };

  // Power limits: the limit editor, the leakage limits and the burst traces' sampling rate.
  DialogModel power(ModuleHandle, IDD_POWER_LIMITS, IDD_POWER_LIMITS);
  power.Picture(IDC_PICTURE, IDB_ITEM);
  kav::tdma::PowerLimitFields fields{};
  for (int n = 0; n < kLevels; ++n) {
    // LowerAt and UpperAt give the element numbers, so this loop needs no knowledge of how the
    // pairs are arranged in Limits.
    fields.lower[n] = static_cast<long>(offsetof(SuiteParams, Limits) + LowerAt(n) * sizeof(double));
    fields.upper[n] = static_cast<long>(offsetof(SuiteParams, Limits) + UpperAt(n) * sizeof(double));
  }
  // The selection lies behind the parameter block in DialogValues, and so is never copied back
  // into the stored parameters.
  fields.selection = offsetof(DialogValues, LimitSet);
  kav::tdma::AddPowerLimitEditor(
      power, fields, IDS_PREDEFINED, IDS_LOWER, IDS_UPPER,
      [&power](int level, int row) { power.Label(IDC_STATIC, IDS_LEVEL_0 + level).y = row; },
      {});
  power.Label(IDC_STATIC, IDS_RMS_LEAKAGE_LIMIT);
  power.Double(IDC_RMS_LEAKAGE, at("RMS Leakage Power Upper Limit"));
  power.Label(IDC_STATIC, IDS_PEAK_LEAKAGE_LIMIT);
  power.Double(IDC_PEAK_LEAKAGE, at("Peak Leakage Power Upper Limit"));
  power.Label(IDC_STATIC, IDS_SAMPLING);
  power.Radio(IDC_SAMPLING, at("Sampling Rate"), {{IDS_ONE_TIME, {}, 0}, {IDS_EIGHT_TIMES, {}, 1}});
  power.Button(kav::IDOK, 0, kav::IDOK);

  // ACP limits: the edits of the judged channels only.
  DialogModel acp(ModuleHandle, IDD_ACP_LIMITS, IDD_ACP_LIMITS);
  acp.Picture(IDC_PICTURE, IDB_ITEM);
  acp.Label(IDC_STATIC, IDS_TIME_DOMAIN_CHANNEL);
  acp.Int(IDC_TIME_DOMAIN, at("Time Domain Adjacent Channel"), -3, 3);
  const long including = at("ACP Including Mode").offset;
  // Reads the value being edited, not the stored one, so the columns are enabled or disabled as
  // soon as the radio changes. Mode 0 leaves the RMS column disabled, mode 1 the peak column, and
  // mode 2 neither.
  const auto rmsOn = [including](const DialogSession& s) { return s.WorkingField<int32_t>(including) != 0; };
  const auto peakOn = [including](const DialogSession& s) { return s.WorkingField<int32_t>(including) != 1; };
  // Controls with the same y stand in one row. The heading has 9800 and the six channels 9801 to
  // 9806.
  constexpr int kColumnRow = 9800;
  acp.Label(IDC_STATIC, 0).y = kColumnRow;
  acp.Label(IDC_STATIC, IDS_RMS_COLUMN).y = kColumnRow;
  acp.Label(IDC_STATIC, IDS_PEAK_COLUMN).y = kColumnRow;
  struct AcpRow {
    int label, rmsId, peakId;
    const char* rmsKey;
    const char* peakKey;
  };
  // The peak ids run downwards while the RMS ids run upwards. The keys, not the ids, tie an edit
  // to its field, so each row must name the same channel in both keys.
  const AcpRow rows[6] = {
      {IDS_CHANNEL_M3, 13000, 13011, "ACP RMS Channel -3 Upper Limit", "ACP Peak Channel -3 Upper Limit"},
      {IDS_CHANNEL_M2, 13001, 13010, "ACP RMS Channel -2 Upper Limit", "ACP Peak Channel -2 Upper Limit"},
      {IDS_CHANNEL_M1, 13002, 13009, "ACP RMS Channel -1 Upper Limit", "ACP Peak Channel -1 Upper Limit"},
      {IDS_CHANNEL_P1, 13003, 13008, "ACP RMS Channel +1 Upper Limit", "ACP Peak Channel +1 Upper Limit"},
      {IDS_CHANNEL_P2, 13004, 13007, "ACP RMS Channel +2 Upper Limit", "ACP Peak Channel +2 Upper Limit"},
      {IDS_CHANNEL_P3, 13005, 13006, "ACP RMS Channel +3 Upper Limit", "ACP Peak Channel +3 Upper Limit"},
  };
  for (int r = 0; r < 6; ++r) {
    const int row = kColumnRow + 1 + r;
    acp.Label(IDC_STATIC, rows[r].label).y = row;
    kav::dlg::Control& rms = acp.Double(rows[r].rmsId, at(rows[r].rmsKey));
    rms.y = row;
    rms.enabled = rmsOn;
    kav::dlg::Control& peak = acp.Double(rows[r].peakId, at(rows[r].peakKey));
    peak.y = row;
    peak.enabled = peakOn;
  }
  acp.Label(IDC_STATIC, IDS_AVERAGING);
  acp.UInt(IDC_ACP_AVERAGING, at("ACP Averaging"));
  acp.Radio(IDC_ACP_MODE, at("ACP Measurement Mode"), {{IDS_RMS_AVERAGE_RADIO, {}, 0}, {IDS_RMS_MAXIMUM_RADIO, {}, 1}});
  acp.Radio(IDC_INCLUDING, at("ACP Including Mode"),
            {{IDS_INCLUDING_PEAK, {}, 0}, {IDS_INCLUDING_RMS, {}, 1}, {IDS_INCLUDING_BOTH, {}, 2}});
  acp.Button(kav::IDOK, 0, kav::IDOK);

  // Other limits: modulation, timing and MAHO.
  DialogModel other(ModuleHandle, IDD_TEST_LIMITS, IDD_TEST_LIMITS);
  other.Picture(IDC_PICTURE, IDB_ITEM);
  // Runs parallel to limitKeys: entry k supplies the text and the control, limitKeys[k] the field.
  // A row added to one list must be added to the other at the same place, or a limit is edited
  // under the wrong label.
  const std::pair<int, int> labels[] = {{IDS_PHASE_RMS_LIMIT, 9025},     {IDS_PHASE_PEAK_LIMIT, 9026},
                                        {IDS_MAGNITUDE_RMS_LIMIT, 9033}, {IDS_MAGNITUDE_PEAK_LIMIT, 9034},
                                        {IDS_EVM_RMS_LIMIT, 9031},       {IDS_EVM_PEAK_LIMIT, 9032},
                                        {IDS_ORIGIN_LIMIT, 9036},        {IDS_IQ_LIMIT, 9037},
                                        {IDS_FREQUENCY_LIMIT, 9027}};
  const char* const limitKeys[] = {"RMS Phase Error Upper Limit",     "Peak Phase Error Upper Limit",
                                   "RMS Magnitude Error Upper Limit", "Peak Magnitude Error Upper Limit",
                                   "EVM RMS Upper Limit",             "EVM Peak Upper Limit",
                                   "Origin Offset Upper Limit",       "IQ Imbalance Upper Limit",
                                   "Frequency Error Upper Limit"};
  for (size_t k = 0; k < std::size(labels); ++k) {
    other.Label(IDC_STATIC, labels[k].first);
    other.Double(labels[k].second, at(limitKeys[k]));
  }
  other.Label(IDC_STATIC, IDS_AVERAGING);
  other.UInt(IDC_MOD_AVERAGING, at("Modulation Averaging"));
  other.Radio(IDC_TX_MODE, at("TX Measurement Mode"), {{IDS_AVERAGE_RADIO, {}, 0}, {IDS_MAXIMUM_RADIO, {}, 1}});
  other.Radio(IDC_EVALUATION, at("Evaluation Mode"), {{IDS_WHOLE_BURST, {}, 0}, {IDS_FIRST_10, {}, 1}});
  other.Label(IDC_STATIC, IDS_TIMING_LIMIT);
  other.Double(IDC_TIMING, at("Timing Error Upper Limit"));
  constexpr int kMahoHeading = 9810, kBerRow = 9811, kRssiRow = 9812;
  other.Label(IDC_STATIC, 0).y = kMahoHeading;
  other.Label(IDC_STATIC, IDS_LOWER_LIMIT).y = kMahoHeading;
  other.Label(IDC_STATIC, IDS_UPPER_LIMIT).y = kMahoHeading;
  other.Label(IDC_STATIC, IDS_BER_LABEL).y = kBerRow;
  // BER has no lower limit, so an empty label fills that column and keeps its upper limit under
  // the right heading.
  other.Label(IDC_STATIC, 0).y = kBerRow;
  other.UInt(IDC_BER, at("BER Upper Limit")).y = kBerRow;
  other.Label(IDC_STATIC, IDS_RSSI_LABEL).y = kRssiRow;
  other.UInt(IDC_RSSI_LOWER, at("RSSI Lower Lower Limit")).y = kRssiRow;
  other.UInt(IDC_RSSI_UPPER, at("RSSI Lower Upper Limit")).y = kRssiRow;
  other.Button(kav::IDOK, 0, kav::IDOK);

  DialogModel m(ModuleHandle, IDD_TEST_SET, IDD_TEST_SET);
  m.Picture(IDC_PICTURE, IDB_ITEM);
  // The boxes stand two to a row.
  int boxes = 0;
  const auto bit = [&m, &at, &boxes](int id, int text, uint32_t mask) {
    // The counter goes up after use and is halved: boxes 0 and 1 get row 9900, boxes 2 and 3 row
    // 9901. The order of the calls therefore decides the layout, and inserting a box moves the
    // ones after it.
    m.Bit(id, text, at("Selected Tests"), mask).y = 9900 + boxes++ / 2;
  };
  bit(9010, IDS_BOX_MS_POWER, kMsPower);
  bit(9017, IDS_BOX_TEMPLATE, kTemplate);
  bit(9018, IDS_BOX_LEAKAGE, kLeakage);
  bit(9007, IDS_BOX_PHASE, kPhaseError);
  bit(9005, IDS_BOX_MAGNITUDE, kMagnitudeError);
  bit(9006, IDS_BOX_EVM, kEvm);
  bit(9009, IDS_BOX_ORIGIN, kOriginOffset);
  bit(9015, IDS_BOX_IQ, kIqImbalance);
  bit(9011, IDS_BOX_FREQUENCY, kFrequencyError);
  bit(9013, IDS_BOX_TIMING, kTimingError);
  bit(9020, IDS_BOX_ACP, kAcp);
  bit(9021, IDS_BOX_MAHO, kMaho);
  m.Label(IDC_STATIC, IDS_MAHO_DELAY);
  m.UInt(IDC_MAHO_DELAY, at("MAHO Delay"));
  m.Group(IDC_STATIC, IDS_DTCH);
  m.Label(IDC_STATIC, IDS_CHANNEL);
  m.UInt(IDC_CHANNEL, at("DTCH Channel"));
  m.Label(IDC_STATIC, IDS_RF_LEVEL);
  m.Double(IDC_LEVEL, at("DTCH Level"));
  m.Label(IDC_STATIC, IDS_MAC);
  m.UInt(IDC_MAC, at("DTCH MAC"));
  m.Radio(IDC_SLOT, at("DTCH Slot Combination"), {{IDS_SLOT_14, {}, 0}, {IDS_SLOT_25, {}, 1}, {IDS_SLOT_36, {}, 2}});
  m.Group(IDC_STATIC, IDS_ATTENUATIONS);
  m.Label(IDC_STATIC, IDS_INPUT);
  m.Double(IDC_ATT_IN, at("Attenuation In"));
  m.Label(IDC_STATIC, IDS_OUTPUT);
  m.Double(IDC_ATT_OUT, at("Attenuation Out"));
  m.GroupEnd();
  // The six graph boxes continue the same count: the twelve result boxes used rows 9900 to 9905,
  // so these take 9906 to 9908.
  bit(9023, IDS_BOX_SHORT_GRAPH, kShortBurstTrace);
  bit(9025, IDS_BOX_NORMAL_GRAPH, kNormalBurstTrace);
  bit(9016, IDS_BOX_PHASE_GRAPH, kPhaseErrorTrace);
  bit(9012, IDS_BOX_MAGNITUDE_GRAPH, kMagnitudeErrorTrace);
  bit(9014, IDS_BOX_EVM_GRAPH, kEvmTrace);
  bit(9022, IDS_BOX_ACP_GRAPH, kAcpTrace);
  m.Group(IDC_STATIC, IDS_DESCRIPTION);
  m.Text(IDC_DESCRIPTION, at("Description"));
  m.GroupEnd();
  // The handlers hold references to the local dialog models, which is sound because RunDialog
  // below returns before those models go out of scope.
  m.Button(IDC_POWER_LIMITS, IDS_POWER_LIMITS_BUTTON, 0).onClick = [&power](DialogSession& s) { s.RunSubDialog(power); };
  m.Button(IDC_ACP_LIMITS, IDS_ACP_LIMITS_BUTTON, 0).onClick = [&acp](DialogSession& s) { s.RunSubDialog(acp); };
  m.Button(IDC_OTHER_LIMITS, IDS_OTHER_LIMITS_BUTTON, 0).onClick = [&other](DialogSession& s) { s.RunSubDialog(other); };
  m.Button(kav::IDOK, 0, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  if (kav::dlg::RunDialog(m, &v, sizeof v) != kav::IDOK) return;
  v.p.SelectedTests &= kAllTests;  // the word is the eighteen boxes, nothing else
  *p = v.p;
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SuiteParams, SuiteMeas)
