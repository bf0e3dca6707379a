// "AMPS TX Frequency Response Test": AF level search, AF voltage, carrier frequency error, RF power, multitone and single-tone response of the phone's transmitter in an AMPS call.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "AmpsCommon.h"
#include "AmpsTxResponseBlocks.h"
#include "DialogParts.h"
#include "MeasItem.h"
#include "ItemStrings.h"
#include "ToneResponse.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using ampstxresponse::TxResponseMeas;
using ampstxresponse::TxResponseParams;
using P = TxResponseParams;
using M = TxResponseMeas;
using kav::LimitTest;
using kav::amps::TonePlan;
namespace amps = kav::amps;
namespace tx = ampstxresponse;

constexpr int IDC_STATIC = -1;

// RunStep, EvaluateStep and DemoStep all branch on these step numbers, so a step renumbered here
// moves in all three at once. The order matters: the search fixes the generator level and the
// reference step the deviation that the tone steps then rely on.
constexpr int kFilters = 10, kSearch = 11, kMultiTone = 12, kReference = 13, kFirstTone = 14;
// With eight single tones this is 14 + 8 - 1 = 21, so step 22 is the first at which RunStep queues
// nothing and lets the item end.
constexpr int kLastTone = kFirstTone + amps::kSingleTones - 1;

// Each row is a frequency in Hz and the lower and upper limit in dB against the reference
// deviation. The 1000 Hz tone, for example, may lie from 3 dB below the reference to 1 dB above
// it.
constexpr TonePlan kSingleDefaults[amps::kSingleTones] = {{300, -13.5, -9.5}, {800, -4.9, -0.9}, {1000, -3.0, 1.0},
                                                          {1300, -0.7, 3.3},  {1800, 2.1, 6.1},  {2300, 4.2, 8.2},
                                                          {2800, 5.0, 9.9},   {3000, 5.0, 10.5}};
// Same layout as the single tones. A row's index is also the index of its result in the MultiTones
// array of the measurement block, so inserting or reordering rows shifts which limits a value
// gets.
constexpr TonePlan kMultiDefaults[amps::kMultiTones] = {
    {300, -13.5, -9.5}, {440, -10.2, -6.2}, {580, -7.8, -3.8}, {720, -5.9, -1.9}, {860, -4.3, -0.3},
    {1004, -3.0, 1.0},  {1140, -1.9, 2.1},  {1280, -0.9, 3.1}, {1420, 0.0, 4.0},  {1560, 0.8, 4.8},
    {1700, 1.6, 5.6},   {1840, 2.3, 6.3},   {1980, 2.9, 6.9},  {2120, 3.5, 7.5},  {2260, 4.0, 8.0},
    {2400, 4.6, 8.6},   {2540, 5.0, 9.1},   {2680, 5.0, 9.6},  {2820, 5.0, 10.0}, {3000, 5.0, 10.5}};

// Levels are kept in mV and deviations in kHz, while the tester is sent volts. By default just the
// AF voltage test is selected; the 255 at the end ticks all eight single tones, but they are
// measured only once the single-tone bit of SelectedTests is set too.
constexpr auto kParamHead = std::to_array<kav::Field>({
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, ManualAfLevel, "Manual AF Level", 40.0),
    KAV_FIELD(P, StartAfLevel, "Start AF Level", 20.0),
    KAV_FIELD(P, TargetDeviation, "Target Deviation", 2.9),
    KAV_FIELD(P, TargetTolerance, "Target Tolerance", 0.029),
    KAV_FIELD(P, BandPass, "Analyzer Band Pass Mode", 9),
    KAV_FIELD(P, Weighting, "Analyzer Weighting Mode", 0),
    KAV_FIELD(P, AfVoltageLower, "AF Voltage Lower Limit", 20.0),
    KAV_FIELD(P, AfVoltageUpper, "AF Voltage Upper Limit", 60.0),
    KAV_FIELD(P, FrequencyErrorUpper, "Frequency Error Upper Limit", 2.0),
    KAV_FIELD(P, RfPowerLower, "RF Power Lower Limit", 24.0),
    KAV_FIELD(P, RfPowerUpper, "RF Power Upper Limit", 30.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, SelectedTests, "Selected Tests", tx::kAfVoltage),
    KAV_FLAG(P, SetManualAfLevel, "Set Manual AF Level", 0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, Scc, "SCC", 0),
    KAV_LONG(P, SelectedSingleTones, "Selected Single Tones", 255),
});
// The tone plans follow the head rows, single tones first, each tied to its array in the block by
// offset.
constexpr auto kParamFields =
    kav::JoinRows(kParamHead, amps::PlanRows(offsetof(P, SingleTones), amps::kSinglePlanKeys, kSingleDefaults),
                  amps::PlanRows(offsetof(P, MultiTones), amps::kMultiPlanKeys, kMultiDefaults));
// 22 head rows plus three values for each of 8 + 20 tones: 22 + 84 = 106. A row added or lost in
// any of the tables stops the build here.
static_assert(kParamFields.size() == 106);

// The two search values have an Executed flag but no Passed flag, because they serve as references
// and are not judged. The twenty multitone values share one verdict.
constexpr auto kMeasHead = std::to_array<kav::Field>({
    KAV_FIELD(M, Voltage, "Voltage", 0),
    KAV_FLAG(M, VoltagePassed, "Voltage Passed", 0),
    KAV_FLAG(M, VoltageExecuted, "Voltage Executed", 0),
    KAV_FIELD(M, FrequencyError, "Frequency Error", 0),
    KAV_FLAG(M, FrequencyErrorPassed, "Frequency Error Passed", 0),
    KAV_FLAG(M, FrequencyErrorExecuted, "Frequency Error Executed", 0),
    KAV_FIELD(M, SearchPeakDeviation, "Search Peak Deviation", 0),
    KAV_FLAG(M, SearchPeakDeviationExecuted, "Search Peak Deviation Executed", 0),
    KAV_FIELD(M, AfSearchVoltage, "AF Search Voltage", 0),
    KAV_FLAG(M, AfSearchVoltageExecuted, "AF Search Voltage Executed", 0),
    KAV_FIELD(M, RfPower, "RF Power", 0),
    KAV_FLAG(M, RfPowerPassed, "RF Power Passed", 0),
    KAV_FLAG(M, RfPowerExecuted, "RF Power Executed", 0),
    KAV_FIELD(M, MultiTones, "Multi Tones", 0),
    KAV_FLAG(M, MultiTonePassed, "Multi Tone Passed", 0),
    KAV_FLAG(M, MultiToneExecuted, "Multi Tone Executed", 0),
});
constexpr auto kMeasFields = kav::JoinRows(kMeasHead, amps::SingleResultRows(offsetof(M, SingleTones)));

// Texts for a reference level that is known and for one that is not; the report heading and the
// graph subtitle both choose by AfSearchVoltageExecuted.
const amps::ReferenceTexts kReferenceTexts = {IDS_REFERENCE, IDS_NO_REFERENCE, IDS_GRAPH_REFERENCE,
                                              IDS_GRAPH_NO_REFERENCE};

// One row of control numbers per single tone, in the order of kSingleDefaults.
constexpr amps::ToneRowIds kToneRows[amps::kSingleTones] = {
    {24002, 7019, 7025, 7013}, {24003, 7020, 7026, 7014}, {24004, 7021, 7027, 7022}, {24005, 7023, 7028, 7024},
    {24006, 7029, 7030, 7031}, {24007, 7032, 7033, 7034}, {24008, 7035, 7036, 7037}, {24009, 7038, 7039, 7040}};

bool Selected(const P& p, uint32_t bit) { return (p.SelectedTests & bit) != 0; }
bool Manual(const P& p) { return p.SetManualAfLevel != 0; }
// The single tone of a tone step (0-based), when the step measures one.
std::optional<int> ToneOfStep(const P& p, int step) {
  return amps::SingleToneOfStep(step, kFirstTone, Selected(p, tx::kSingleTones), p.SelectedSingleTones);
}

// Runs the test as a chain of steps: RunStep queues the commands of a step and EvaluateStep reads
// the answers to them, while DemoStep fills in values without any answer. The level, searched or
// entered, is settled first and carried to later steps in afGeneratorLevel_ (volts) and
// m.AfSearchVoltage (mV). m.SearchPeakDeviation (kHz) is the reference to which each single tone
// is compared, so it has to be stored before the first tone step.
class myTestItem : public amps::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    // The limits dialog: AF voltage, carrier frequency error and RF power limits, and the single tones.
    dlg::DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
    amps::LimitColumns(limits, true);
    amps::AfVoltageRow<P>(limits, kParamFields, IDS_AF_VOLTAGE_ROW, 30000);
    amps::CarrierRows<P>(limits, kParamFields, IDS_FREQUENCY_ERROR_ROW, IDS_RF_POWER_ROW);
    amps::SingleToneBlock(limits, kParamFields, offsetof(P, SingleTones), offsetof(P, SelectedSingleTones), kToneRows);
    limits.Button(kav::IDOK, 0, kav::IDOK);

    dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    amps::PictureAndVoiceChannel<P>(model, kParamFields);
    amps::AttenuationGroup<P>(model, kParamFields);
    amps::SearchOrManualGroup<P>(model, kParamFields,
                                 {IDS_GENERATOR_GROUP, IDS_START_LEVEL, IDS_TARGET, IDS_TOLERANCE, IDS_LEVEL,
                                  IDS_MANUAL_ENTRY});
    amps::AnalyzerFilters<P>(model, ModuleHandle, kParamFields);
    model.Group(IDC_STATIC, IDS_SELECTED_TESTS);
    // With an entered level there is no search answer to take an AF voltage from, so the box is
    // open only while the level is searched.
    model.Bit(9023, IDS_TEST_AF_LEVEL, KAV_BIND(P, SelectedTests), tx::kAfVoltage).enabled = amps::SearchChecked;
    model.Bit(23005, IDS_TEST_FREQUENCY_ERROR, KAV_BIND(P, SelectedTests), tx::kFrequencyError);
    model.Bit(23007, IDS_TEST_RF_POWER, KAV_BIND(P, SelectedTests), tx::kRfPower);
    model.Bit(24000, IDS_MULTI_TONE_TEST, KAV_BIND(P, SelectedTests), tx::kMultiTone);
    model.Bit(24001, IDS_SINGLE_TONE_TESTS, KAV_BIND(P, SelectedTests), tx::kSingleTones);
    amps::DialogEnd<P>(model, kParamFields, limits, IDS_LIMITS_BUTTON);
    // The dialog writes only the five tests and the eight tones: other bits of a stored block go on OK.
    amps::KeepBoxedBits(model, {{offsetof(P, SelectedTests), tx::kAfVoltage | tx::kFrequencyError | tx::kRfPower |
                                                                 tx::kSingleTones | tx::kMultiTone},
                                {offsetof(P, SelectedSingleTones), 0xFFu}});
    dlg::RunDialog(model, initset, sizeof(P));
  }

  // Clearing ItemDone at the end keeps the item going even when a step queued nothing because its
  // test is not selected; otherwise the later steps would not get their turn. Queue fills in the
  // leading %i itself, so the arguments start with the second placeholder.
  void RunStep(P& p) override {
    const int step = Link->StepNumber;
    const std::string bandPass = amps::BandPassToken(p.BandPass), weighting = amps::WeightingToken(p.Weighting);
    if (step == kFilters) {
      // Search, multitone and single-tone measurement each have a filter setting of their own, so
      // each is configured only if this run uses it.
      if (!Manual(p)) amps::Queue(*Link, "%i;CONF:TXT:AFLS:FILT %s,OFF,OFF,%s", bandPass.c_str(), weighting.c_str());
      if (Selected(p, tx::kMultiTone))
        amps::Queue(*Link, "%i;CONF:TXAF:FILT %s,OFF,OFF,%s", bandPass.c_str(), weighting.c_str());
      if (Selected(p, tx::kSingleTones))
        amps::Queue(*Link, "%i;CONF:TXT:MOD:FILT %s,OFF,OFF,%s", bandPass.c_str(), weighting.c_str());
    } else if (step == kSearch) {
      if (!Manual(p)) QueueSearch(p);
    } else if (step == kMultiTone) {
      if (Selected(p, tx::kMultiTone)) {
        // An entered level is sent in volts: 40 mV goes out as 0.04000. After a search no level is
        // sent; the mode SRES is set instead and the search is ended before the multitone read.
        if (Manual(p)) {
          amps::Queue(*Link, "%i;CONF:TXAF:AFG:LEV:LMOD TLEV");
          amps::Queue(*Link, "%i;CONF:TXAF:AFG:LEV:TLEV %6.5f", p.ManualAfLevel / 1000.0);
        } else {
          amps::Queue(*Link, "%i;CONF:TXAF:AFG:LEV:LMOD SRES");
          amps::Queue(*Link, "%i;ABOR:TXT:AFLS");
        }
        amps::Queue(*Link, "%i;READ:ARR:TXAF?");
      }
    } else if (step == kReference) {
      if (Selected(p, tx::kSingleTones)) {
        // afGeneratorLevel_ was set when the search step was evaluated. The deviation is read here
        // only for an entered level, at 1004 Hz, since a search has already delivered one. After a
        // search no frequency is needed either: each tone step sets its own.
        amps::Queue(*Link, "%i;INIT:AFG");
        if (Manual(p)) amps::Queue(*Link, "%i;SOUR:AFG:FREQ 1004");
        amps::Queue(*Link, "%i;SOUR:AFG:LEV %6.5f", afGeneratorLevel_);
        if (Manual(p)) amps::Queue(*Link, "%i;READ:TXT:MOD:TAD?");
      }
    } else if (step <= kLastTone) {
      if (const auto k = ToneOfStep(p, step)) {
        // The frequency goes out before the read, so that the deviation returned belongs to this
        // tone.
        amps::Queue(*Link, "%i;SOUR:AFG:FREQ %3.1f", p.SingleTones[*k].Frequency);
        amps::Queue(*Link, "%i;READ:TXT:MOD:TAD?");
      }
    } else {
      return;  // the last step: the item ends
    }
    Link->ItemDone = false;
  }

  // Branches on the same conditions as RunStep, because parts may be expected only where a read
  // was queued. Where Enough refuses a short answer, nothing of that answer is stored.
  void EvaluateStep(P& p, M& m) override {
    const int step = Link->StepNumber;
    const auto& parts = Link->AnswerParts;
    if (step == kSearch) {
      // No search was queued, so this must return before the parts are counted. The entered level
      // takes the place of the searched one: 40 mV is kept as 40 for the report and as 0.04 V for
      // the generator.
      if (Manual(p)) {
        m.AfSearchVoltage = p.ManualAfLevel;
        m.AfSearchVoltageExecuted = kav::kExecuted;
        afGeneratorLevel_ = p.ManualAfLevel / 1000.0;
        return;
      }
      if (!Enough(amps::kSearchParts)) return;
      // A level without a number sets the generator to 0 V, as its answer reads, and is kept, and shown, as none.
      JudgeSearch(p, m, {Selected(p, tx::kFrequencyError), Selected(p, tx::kRfPower), Selected(p, tx::kAfVoltage)});
      // The answer gives the level in volts: 0.035 is kept as 35 mV and goes to the generator as
      // 0.035 V again.
      const std::optional<double> level = kav::ReadPart(parts, amps::kSearchLevel);
      const double millivolts = level.value_or(0.0) * 1000.0;
      m.AfSearchVoltage = level ? millivolts : kav::kNoNumber;
      m.AfSearchVoltageExecuted = kav::kExecuted;
      afGeneratorLevel_ = millivolts / 1000.0;
    } else if (step == kMultiTone) {
      // All twenty parts must be there, one for each tone of the plan, before the single verdict
      // is formed.
      if (Selected(p, tx::kMultiTone) && Enough(amps::kMultiTones))
        amps::JudgeMultiTones(*Link, parts, p.MultiTones, m.MultiTones, m.MultiTonePassed, m.MultiToneExecuted);
    } else if (step == kReference) {
      // Supplies the reference deviation for an entered level; after a search this step has no
      // answer to read.
      if (Selected(p, tx::kSingleTones) && Manual(p) && Enough(3)) TakeSearchDeviation(m);
    } else if (const auto k = ToneOfStep(p, step)) {
      if (Enough(3)) {
        // A reference without a number (none measured, or kept as none) gives no tone a ratio: every tone fails.
        const double reference = m.SearchPeakDeviationExecuted != 0 ? m.SearchPeakDeviation : 0.0;
        // The third part is the deviation in Hz, brought to kHz below to match the reference. An
        // answer of 2900 against a reference of 2.9 kHz is a ratio of 1, or 0 dB, which lies
        // within the default -3.0 to 1.0 dB of the 1000 Hz tone.
        const std::optional<double> deviation = kav::ReadPart(parts, 2);
        // Both sides of the ratio must be numbers for the tone to count as read.
        const bool read = deviation.has_value() && !kav::IsNoNumber(reference);
        amps::JudgeTone(*Link, amps::DbRatio(deviation ? std::optional<double>(*deviation / 1000.0) : std::nullopt,
                                             reference),
                        read, p.SingleTones[*k], m.SingleTones[*k]);
      }
    }
  }

  // Follows the steps of a real run, so that the same fields are filled and the report needs no
  // special case.
  void DemoStep(P& p, M& m) override {
    const int step = Link->StepNumber;
    if (step == kSearch) {
      DemoSearch(p, m, {Selected(p, tx::kFrequencyError), Selected(p, tx::kRfPower), Selected(p, tx::kAfVoltage)});
    } else if (step == kMultiTone) {
      if (Selected(p, tx::kMultiTone)) {
        // Each value is drawn between its own tone's limits, which is why the verdict can be
        // recorded as passed without judging.
        for (int i = 0; i < amps::kMultiTones; ++i)
          m.MultiTones[i] = Link->Randomize(p.MultiTones[i].Lower, p.MultiTones[i].Upper);
        kav::RecordVerdict(*Link, true, m.MultiTonePassed, m.MultiToneExecuted);
      }
    } else if (step == kReference) {
      if (Selected(p, tx::kSingleTones) && Manual(p)) {
        // In kHz, equal to the default target deviation.
        m.SearchPeakDeviation = 2.9;
        m.SearchPeakDeviationExecuted = kav::kExecuted;
      }
    } else if (const auto k = ToneOfStep(p, step)) {
      amps::DemoTone(*Link, p.SingleTones[*k], m.SingleTones[*k]);
    }
  }

  // Draws one part per call and returns true once the last part, 2, is done. Link must be set
  // through Use before any line is drawn, and the two blocks are read only.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part == 0) {
      VoiceHeaders(p, IDS_VOICE_HEADING, amps::SccInHeading::Yes);
      LevelHeader(p, m, IDS_MANUAL_LEVEL, IDS_SEARCH_TARGET, IDS_SEARCH_MEASURED);
      // The selection bit may still be set in a block with an entered level, so the mode is
      // checked as well.
      if (!Manual(p) && Selected(p, tx::kAfVoltage)) {
        Link->ShowTestName(ModuleHandle, IDS_AF_VOLTMETER, nullptr, nullptr);
        kav::ShowNumberInRange(*Link, p.AfVoltageLower, p.AfVoltageUpper, m.Voltage, "mV", m.VoltagePassed != 0,
                               m.VoltageExecuted);
        Link->ShowSingleLine();
      }
      return false;
    }
    if (part == 1) {
      // The reference level concerns just the two response tests, so the heading is left out when
      // neither is selected.
      if (Selected(p, tx::kMultiTone) || Selected(p, tx::kSingleTones))
        Header(amps::ReferenceHeading(ModuleHandle, kReferenceTexts, m.AfSearchVoltageExecuted != 0, m.AfSearchVoltage));
      // Remembers whether a result line was drawn, so that the closing line is added only then.
      // Selecting the single-tone test is not enough: SingleToneLines reports whether it drew one.
      bool lines = false;
      if (Selected(p, tx::kMultiTone)) {
        Link->ShowTestName(ModuleHandle, IDS_MULTI_TONE, nullptr, nullptr);
        // The report gives only the common verdict; the twenty values are shown in the graph.
        kav::ShowVerdict(*Link, m.MultiTonePassed != 0, m.MultiToneExecuted);
        lines = true;
      }
      if (Selected(p, tx::kSingleTones) &&
          amps::SingleToneLines(*Link, ModuleHandle, p.SelectedSingleTones, p.SingleTones, m.SingleTones,
                                IDS_SINGLE_TONE1, IDS_AT_FREQUENCY_CONDITION))
        lines = true;
      if (lines) Link->ShowSingleLine();
      return false;
    }
    if (part == 2) {
      if (CarrierLines(p, m, Selected(p, tx::kRfPower), Selected(p, tx::kFrequencyError), IDS_RF_POWER,
                       IDS_FREQUENCY_ERROR))
        Link->ShowSingleLine();
      return true;
    }
    return true;
  }

  // Only part 0 has a graph, and it stays empty when the multitone test is not selected.
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (!Selected(p, tx::kMultiTone)) return true;
    const std::string subtitle = amps::ResponseSubtitle(ModuleHandle, kReferenceTexts, amps::VoiceOf(p),
                                                        m.AfSearchVoltageExecuted != 0, m.AfSearchVoltage);
    // The range of -20 to 20 dB holds all the default limits, which run from -13.5 to 10.5 dB. The
    // index pairs 0 to 19 cover the whole multitone plan.
    amps::ShowResponseGraph(*Link, {-20.0, 20.0, Text(IDS_GRAPH_TITLE), subtitle, m.MultiTones, p.MultiTones, 0,
                                    amps::kMultiTones - 1, 0, amps::kMultiTones - 1});
    return true;
  }

private:
  // The generator level of the single tones, volts: set at every run's level search.
  double afGeneratorLevel_ = 0.0;
};

}  // namespace

// The two block types must be the ones the class is built on, since its methods cast the raw
// blocks to them.
KAV_ITEM_LIBRARY(myTestItem, ampstxresponse::TxResponseParams, ampstxresponse::TxResponseMeas)
