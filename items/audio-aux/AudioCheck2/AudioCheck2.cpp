// "Audio Test (Secondary Channel)": the secondary AF analyzer's filters and range, optionally the secondary generator, one analyzer read judged on up to five values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "AudioCheck2Blocks.h"
#include "AudioFrame.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using audiocheck2::Check2Meas;
using audiocheck2::Check2Params;
using P = Check2Params;
using M = Check2Meas;
using kav::audio::IsDc;

// Control numbers need to be unique only within one dialog. The two dialogs share some: 7012 is
// the bandwidth in the main dialog and the lower peak limit in the limits dialog, and 7009 is the
// filter center in one and the upper RMS limit in the other.
enum : int {
  IDC_LIMITS = 4, IDC_MANUAL_LEVEL = 7006, IDC_CENTER = 7009, IDC_BANDWIDTH = 7012, IDC_DIST_FREQUENCY = 7017,
  IDC_WEIGHTING = 26004, IDC_FIXED = 26007,
  // The limits dialog.
  IDC_PEAK_LOWER = 7012, IDC_PEAK_UPPER = 7007, IDC_RMS_LOWER = 7013, IDC_RMS_UPPER = 7009, IDC_DC_LOWER = 7014,
  IDC_DC_UPPER = 7010, IDC_DIST_UPPER = 7016, IDC_FREQ_LOWER = 7015, IDC_FREQ_UPPER = 7008,
};
// Layout rows of controls that stand side by side.
constexpr int kGeneratorRow = 40, kVoltageTestsRow = 100, kOtherTestsRow = 112, kVariableRow = 200;
// The three voltage rows of the limits table fall at 32, 44 and 56, which leaves the counter row
// at 80 clear. A fifth table row would land on it (20 + 5 * 12 = 80).
constexpr int kHeadingRow = 20, kRowStep = 12, kCounterRow = 80;

// Ties each stored parameter to its key and its default. The limits dialog finds some of these
// entries by their key text, so a key changed here must be changed there too. The default filter
// index 15 is the band from 0 to 21000 Hz, and by default only RMS and distortion are tested.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, GeneratorLevel, "Generator Voltage", 1.0),
    KAV_FIELD(P, GeneratorFrequency, "Generator Frequency", 1000.0),
    KAV_FLAG(P, GeneratorActive, "Generator Active", 1),
    KAV_FIELD(P, Coupling, "Path Coupling Mode", 0).As(kav::ParamType::ULong),
    KAV_FLAG(P, LeaveGenerator, "Leave Generator", 0),
    KAV_FLAG(P, VariableFilterActive, "Variable Filter Active", 0),
    KAV_FIELD(P, FilterCenter, "Filter Center Frequency", 1000.0),
    KAV_FIELD(P, FilterBandwidth, "Filter Bandwidth", 200.0),
    KAV_FIELD(P, WeightingMode, "Weighting Mode", 0),
    KAV_FIELD(P, FixedFilterMode, "Fixed Filter Mode", 15),
    KAV_FLAG(P, Autoranging, "Autoranging", 1),
    KAV_FIELD(P, ManualLevel, "Manual Level", 1.0),
    KAV_FIELD(P, AnalyzerFrequency, "Analyzer Frequency", 1000.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, AcPeakUpper, "AC Volt Peak Upper Limit", 1.7),
    KAV_FIELD(P, AcPeakLower, "AC Volt Peak Lower Limit", 1.1),
    KAV_FIELD(P, AcRmsUpper, "AC Volt RMS Upper Limit", 1.2),
    KAV_FIELD(P, AcRmsLower, "AC Volt RMS Lower Limit", 0.8),
    KAV_FIELD(P, DcUpper, "DC Volt Upper Limit", 0.1),
    KAV_FIELD(P, DcLower, "DC Volt Lower Limit", -0.1),
    KAV_FIELD(P, DistortionUpper, "Distortion Upper Limit", 5.0),
    KAV_FIELD(P, FrequencyLower, "Frequency Count Lower Limit", 950.0),
    KAV_FIELD(P, FrequencyUpper, "Frequency Count Upper Limit", 1050.0),
    KAV_LONG(P, SelectedTests, "Selected Tests", audiocheck2::kAcRms | audiocheck2::kDistortion),
};
// Each of the five values has three entries: the number, its verdict and whether it was executed.
// The frequency count keeps them in separate members, the other four in a nested result.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, AcPeak.Value, "AC Volt Peak", 0),
    KAV_FLAG(M, AcPeak.Passed, "AC Volt Peak Passed", 0),
    KAV_FLAG(M, AcPeak.Executed, "AC Volt Peak Executed", 0),
    KAV_FIELD(M, AcRms.Value, "AC Volt RMS", 0),
    KAV_FLAG(M, AcRms.Passed, "AC Volt RMS Passed", 0),
    KAV_FLAG(M, AcRms.Executed, "AC Volt RMS Executed", 0),
    KAV_FIELD(M, Dc.Value, "DC Volt", 0),
    KAV_FLAG(M, Dc.Passed, "DC Volt Passed", 0),
    KAV_FLAG(M, Dc.Executed, "DC Volt Executed", 0),
    KAV_FIELD(M, Distortion.Value, "Distortion", 0),
    KAV_FLAG(M, Distortion.Passed, "Distortion Passed", 0),
    KAV_FLAG(M, Distortion.Executed, "Distortion Executed", 0),
    KAV_FIELD(M, FrequencyCount, "Frequency Count", 0),
    KAV_FLAG(M, FrequencyPassed, "Frequency Count Passed", 0),
    KAV_FLAG(M, FrequencyExecuted, "Frequency Count Executed", 0),
};

// The fixed band-passes: the tester's band number with AC and with DC coupling, by list index. With DC
// coupling a band from 0 Hz becomes the same band from 6 Hz.
struct FixedBand {
  int lowHz, highHz;
  // The two numbers differ only for bands that start at 0 Hz, where the DC number is that of the
  // next entry in the list.
  int acBand, dcBand;
};
// The stored filter mode is an index into this list, so changing the order would change the
// meaning of parameters already saved. The AC number is always the index plus one, and FilterLine
// relies on that to find the band's text.
constexpr FixedBand kFixedBands[] = {
    {0, 250, 1, 2},      {6, 250, 2, 2},      {50, 250, 3, 3},     {0, 3000, 4, 5},     {6, 3000, 5, 5},
    {50, 3000, 6, 6},    {300, 3000, 7, 7},   {0, 4000, 8, 9},     {6, 4000, 9, 9},     {50, 4000, 10, 10},
    {300, 4000, 11, 11}, {0, 15000, 12, 13},  {6, 15000, 13, 13},  {50, 15000, 14, 14}, {300, 15000, 15, 15},
    {0, 21000, 16, 17},  {6, 21000, 17, 17},  {50, 21000, 18, 18},
};
constexpr int kFixedBandCount = static_cast<int>(std::size(kFixedBands));
// The band texts are found by adding to the first id, so there must be one id for each entry, in
// the same order. The build stops if the counts differ.
static_assert(kFixedBandCount == IDS_BAND_17 - IDS_BAND_0 + 1);
// The weighting filters by list index: the tester's word and the report's name.
constexpr const char* kWeightingWords[] = {"OFF", "CCI", "CME"};
// Both weighting arrays are read with the same index, but the count comes from the words alone. A
// new filter needs an entry in each, in the same place, and one in the dialog's list.
constexpr int kWeightingNames[] = {IDS_WEIGHT_OFF, IDS_WEIGHT_CCITT, IDS_WEIGHT_CMESSAGE};
constexpr int kWeightingCount = static_cast<int>(std::size(kWeightingWords));

// True when both stored indexes can be used on the tables, which means 0 to 17 for the band and 0
// to 2 for the weighting. Step 0 of the run depends on it, since step 2 reads the tables without
// another check.
bool KnownFilters(const P& p) {
  return p.FixedFilterMode >= 0 && p.FixedFilterMode < kFixedBandCount && p.WeightingMode >= 0 &&
         p.WeightingMode < kWeightingCount;
}
// The band the tester uses for the stored index and coupling (known indexes only).
int BandNumber(const P& p) {
  // Nothing is checked here: a caller must know that the index is in the list. For index 15 the
  // result is 16 with AC coupling and 17 with DC coupling.
  const FixedBand& band = kFixedBands[p.FixedFilterMode];
  return IsDc(p.Coupling) ? band.dcBand : band.acBand;
}

// The judged values are taken from parts 0 to 6 of the analyzer's answer, the frequency count from
// the last.
constexpr size_t kAnalyzerParts = 7;

// Looks only at the five known bits, so a word with nothing but other bits set counts as no test.
// Steps 7 and 8 and the judgement use the same question, so an answer is evaluated only if a read
// was sent.
bool AnyTest(const P& p) { return (p.SelectedTests & audiocheck2::kAllTests) != 0; }

// The step number on the link ties the methods together. ExecuteTest queues the commands of one
// step, and EvaluateResult acts on the answers at two of them: at step 4 it may leave out the
// generator command, and at step 8 it judges the read sent in step 7. DemoResult fills the same
// results at step 8 without an answer, and DisplayResult draws them part by part from the stored
// blocks.
class myTestItem : public kav::audio::AudioItem<P, M> {
public:
  myTestItem() : AudioItem(kParamFields, kMeasFields) {}

  // Edits a copy of the parameters, so that the caller's block changes only when the main dialog
  // is closed with OK. The limits dialog is a second model, opened by a button of the first.
  void ConfigureTest(void* initset) override {
    using kav::audio::IDC_STATIC;
    using kav::dlg::DialogSession;
    // Built before the main model because the button's handler refers to it; it has to exist until
    // RunDialog has returned.
    kav::dlg::DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
    limits.Picture(kav::audio::IDC_PICTURE, kav::audio::IDB_PICTURE);
    // The limits as a table: a row per value under the two column headings.
    limits.Group(IDC_STATIC, IDS_GROUP_LIMITS);
    limits.Label(IDC_STATIC, 0).y = kHeadingRow;
    limits.Label(IDC_STATIC, IDS_LOWER_COLUMN).y = kHeadingRow;
    limits.Label(IDC_STATIC, IDS_UPPER_COLUMN).y = kHeadingRow;
    int y = kHeadingRow;
    const struct {
      int label, lowerId, upperId;
      const char *lowerKey, *upperKey;
      double min, max;
    } rows[] = {
        {IDS_AC_PEAK, IDC_PEAK_LOWER, IDC_PEAK_UPPER, "AC Volt Peak Lower Limit", "AC Volt Peak Upper Limit", 0.0, 30.0},
        {IDS_AC_RMS, IDC_RMS_LOWER, IDC_RMS_UPPER, "AC Volt RMS Lower Limit", "AC Volt RMS Upper Limit", 0.0, 30.0},
        {IDS_DC_VOLTAGE, IDC_DC_LOWER, IDC_DC_UPPER, "DC Volt Lower Limit", "DC Volt Upper Limit", -30.0, 30.0},
    };
    for (const auto& row : rows) {
      // The step is added before the row is placed, which keeps the first row off the headings.
      y += kRowStep;
      limits.Label(IDC_STATIC, row.label).y = y;
      // These bindings go by key text instead of by member, so each key must be spelled as in
      // kParamFields.
      limits.Double(row.lowerId, Bind(row.lowerKey), row.min, row.max).y = y;
      limits.Double(row.upperId, Bind(row.upperKey), row.min, row.max).y = y;
    }
    limits.Group(IDC_STATIC, IDS_GROUP_LIMITS);
    limits.Label(IDC_STATIC, IDS_FREQUENCY_COUNTER_ROW).y = kCounterRow;
    limits.Double(IDC_FREQ_LOWER, KAV_BIND(P, FrequencyLower), 10.0, 204800.0).y = kCounterRow;
    limits.Double(IDC_FREQ_UPPER, KAV_BIND(P, FrequencyUpper), 10.0, 204800.0).y = kCounterRow;
    limits.Group(IDC_STATIC, IDS_GROUP_DISTORTION);
    limits.Label(IDC_STATIC, IDS_UPPER_PERCENT);
    limits.Double(IDC_DIST_UPPER, KAV_BIND(P, DistortionUpper), 0.0, 100.0);
    limits.Button(kav::IDOK, 0, kav::IDOK);

    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    model.Picture(kav::audio::IDC_PICTURE, kav::audio::IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_GENERATOR);
    model.Label(IDC_STATIC, IDS_RMS_LEVEL);
    model.Double(kav::audio::IDC_LEVEL, KAV_BIND(P, GeneratorLevel), 0.0, 5.0);
    model.Label(IDC_STATIC, IDS_FREQUENCY);
    model.Double(kav::audio::IDC_FREQUENCY, KAV_BIND(P, GeneratorFrequency), 20.0, 20000.0);
    model.Check(IDC_ACTIVATE, IDC_ACTIVATE, KAV_BIND(P, GeneratorActive)).y = kGeneratorRow;
    model.Check(IDC_LEAVE, IDC_LEAVE, KAV_BIND(P, LeaveGenerator)).y = kGeneratorRow;
    model.Group(IDC_STATIC, IDS_GROUP_ANALYZER);
    model.Label(IDC_STATIC, IDS_DIST_FREQUENCY);
    model.Double(IDC_DIST_FREQUENCY, KAV_BIND(P, AnalyzerFrequency), 20.0, 20000.0);
    model.Label(IDC_STATIC, IDS_MANUAL_LEVEL);
    model.Double(IDC_MANUAL_LEVEL, KAV_BIND(P, ManualLevel), 0.0, 30.0);
    model.Check(IDC_AUTO_RANGING, IDC_AUTO_RANGING, KAV_BIND(P, Autoranging));
    model.Group(IDC_STATIC, IDS_GROUP_TESTS);
    // The five boxes share one stored word, and each is bound to its own bit of it.
    model.Bit(IDC_AC_PEAK, IDC_AC_PEAK, KAV_BIND(P, SelectedTests), audiocheck2::kAcPeak).y = kVoltageTestsRow;
    model.Bit(IDC_AC_RMS, IDC_AC_RMS, KAV_BIND(P, SelectedTests), audiocheck2::kAcRms).y = kVoltageTestsRow;
    model.Bit(IDC_DC, IDC_DC, KAV_BIND(P, SelectedTests), audiocheck2::kDc).y = kVoltageTestsRow;
    model.Bit(IDC_DISTORTION, IDC_DISTORTION, KAV_BIND(P, SelectedTests), audiocheck2::kDistortion).y = kOtherTestsRow;
    model.Bit(IDC_FREQUENCY_COUNTER, IDC_FREQUENCY_COUNTER, KAV_BIND(P, SelectedTests), audiocheck2::kFrequencyCount)
        .y = kOtherTestsRow;
    model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    model.Text(kav::audio::IDC_DESCRIPTION, KAV_BIND(P, Description));
    model.Group(IDC_STATIC, IDS_GROUP_COUPLING);
    kav::audio::CouplingRadio(model, KAV_BIND(P, Coupling), IDS_AC, IDS_DC);
    model.Group(IDC_STATIC, IDS_GROUP_FIXED);
    std::vector<kav::dlg::Choice> bands;
    // The value stored for a choice is its index in kFixedBands, not the tester's band number,
    // which also depends on the coupling.
    for (int i = 0; i < kFixedBandCount; ++i)
      bands.push_back({0, kav::Format("%5i Hz to %7i Hz", kFixedBands[i].lowHz, kFixedBands[i].highHz), i});
    // The numbers are padded to fixed widths, and they line up in columns only in a monospaced
    // font.
    model.Combo(IDC_FIXED, KAV_BIND(P, FixedFilterMode), std::move(bands)).monospace = true;
    model.Group(IDC_STATIC, IDS_GROUP_WEIGHTING);
    // The stored values 0, 1 and 2 are the indexes of kWeightingWords and kWeightingNames and must
    // keep that order.
    model.Combo(IDC_WEIGHTING, KAV_BIND(P, WeightingMode),
                {{IDS_WEIGHTING_OFF, {}, 0}, {IDS_WEIGHTING_CCITT, {}, 1}, {IDS_WEIGHTING_CMESSAGE, {}, 2}});
    model.Group(IDC_STATIC, IDS_GROUP_VARIABLE);
    model.Label(IDC_STATIC, IDS_CENTER).y = kVariableRow;
    model.Double(IDC_CENTER, KAV_BIND(P, FilterCenter), 10.0, 1000.0).y = kVariableRow;
    model.Label(IDC_STATIC, IDS_BANDWIDTH).y = kVariableRow;
    model.Double(IDC_BANDWIDTH, KAV_BIND(P, FilterBandwidth), 20.0, 20000.0).y = kVariableRow;
    model.Check(IDC_FILTER_ACTIVATE, IDC_FILTER_ACTIVATE, KAV_BIND(P, VariableFilterActive));
    model.Button(IDC_LIMITS, IDS_LIMITS_BUTTON, 0).onClick = [&limits](DialogSession& s) {
      // Leaving the limits dialog by anything but OK skips the exchange below.
      if (s.RunSubDialog(limits) != kav::IDOK) return;
      // A pair entered the wrong way round is taken the right way round; the distortion limit has no pair.
      const std::pair<size_t, size_t> pairs[] = {{offsetof(P, AcPeakLower), offsetof(P, AcPeakUpper)},
                                                 {offsetof(P, AcRmsLower), offsetof(P, AcRmsUpper)},
                                                 {offsetof(P, DcLower), offsetof(P, DcUpper)},
                                                 {offsetof(P, FrequencyLower), offsetof(P, FrequencyUpper)}};
      // Both values are read before either is written, so neither is lost in the exchange. A lower
      // limit of 1.7 with an upper limit of 1.1 becomes 1.1 and 1.7; equal limits stay as they
      // are.
      for (const auto& [lower, upper] : pairs) {
        const double lo = s.WorkingField<double>(static_cast<long>(lower));
        const double hi = s.WorkingField<double>(static_cast<long>(upper));
        if (hi >= lo) continue;
        s.SetWorkingField(static_cast<long>(lower), hi);
        s.SetWorkingField(static_cast<long>(upper), lo);
      }
    };
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    model.Button(kav::IDOK, 0, kav::IDOK);
    P working;
    std::memcpy(&working, initset, sizeof working);
    // Any other way out returns before the copy back, and the caller's block keeps every byte.
    if (kav::dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
    working.SelectedTests &= audiocheck2::kAllTests;  // only the five boxes make the word
    std::memcpy(initset, &working, sizeof working);
  }

  // Each call handles the one step in Link->StepNumber and returns true whatever the step does.
  // Step 0 only checks, steps 1 to 3 send the settings, 4 to 6 bring the generator to the wanted
  // state, 7 and 8 read and stop the analyzer, and the last step ends the item.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const bool active = p.GeneratorActive != 0;
    switch (Link->StepNumber) {
      case 0:
        // A refused audio group returns at once, before the filter indexes are looked at.
        if (!kav::audio::AcceptAudioGroup(*Link, ModuleHandle)) return true;
        // A filter index from a file outside its list has no command: the item stops before sending anything.
        if (!KnownFilters(p)) kav::StopItemWithMessage(*Link, ModuleHandle, IDS_BAD_SETTING);
        return true;
      case 1:
        if (p.Autoranging != 0) {
          Queue("%i;AFL:SEC:MAX %3.1f", p.ManualLevel);
          Queue("%i;AFL:SEC:MODE MAN");
        } else {
          Queue("%i;AFL:SEC:MODE AUT");
        }
        break;
      case 2:
        // The leading %i gets no argument in any of these calls; the values passed belong to the
        // placeholders after it. Numbers go out with one decimal, so 1000 is sent as 1000.0.
        Queue("%i;CONF:AFAN:SEC:CONT:DIST %3.1f", p.AnalyzerFrequency);
        // The coupling decides both the command and the band number. Index 0 is sent as BP01 with
        // AC coupling and as BP02 with DC coupling.
        if (IsDc(p.Coupling)) {
          Queue("%i;CONF:AFAN:SEC:COUP DC");
          Queue("%i;CONF:AFAN:SEC:FILT:BPAS:DCC BP%02i", BandNumber(p));
        } else {
          Queue("%i;CONF:AFAN:SEC:COUP AC");
          Queue("%i;CONF:AFAN:SEC:FILT:BPAS:ACC BP%02i", BandNumber(p));
        }
        // Step 0 has already checked this index and the band's.
        Queue("%i;CONF:AFAN:SEC:FILT:WEIG %s", kWeightingWords[p.WeightingMode]);
        // Center and bandwidth are sent even when the variable filter is not active. That flag
        // decides only which parts of the answer are judged and what the report says.
        Queue("%i;CONF:AFAN:SEC:FILT:VBP:CFR %3.1f", p.FilterCenter);
        Queue("%i;CONF:AFAN:SEC:FILT:VBP:BWID %3.1f", p.FilterBandwidth);
        break;
      case 3:
        // Level and frequency are set whether or not the generator is wanted; starting or stopping
        // it is left to step 5.
        Queue("%i;SOUR:AFG:SEC:LEV %3.1f", p.GeneratorLevel);
        Queue("%i;SOUR:AFG:SEC:FREQ %3.1f", p.GeneratorFrequency);
        break;
      // EvaluateResult compares the answer with the wanted state and may skip step 5.
      case 4: Queue("%i;FETC:AFG:SEC:STAT?"); break;
      case 5: Queue(active ? "%i;INIT:AFG:SEC" : "%i;ABOR:AFG:SEC"); break;
      case 6:
        // The answer to *OPC? comes once pending operations are complete, so the generator has
        // been started before the analyzer reads in step 7. With the generator off there is
        // nothing to wait for and the step queues nothing.
        if (active) Queue("%i;*OPC?");
        break;
      case 7:
        if (AnyTest(p)) Queue("%i;READ:AFAN:SEC?");
        break;
      case 8:
        // This command asks for no answer, which is why the read of step 7 is still the newest one
        // when step 8 is evaluated. A query added here would take its place.
        if (AnyTest(p)) Queue("%i;ABOR:AFAN:SEC");
        break;
      default:
        // 9: the generator goes off unless the operator keeps the signal.
        if (active && p.LeaveGenerator == 0) Queue("%i;ABOR:AFG:SEC;*OPC?");
        // Only this last branch reports the item as done; steps 1 to 8 leave the switch and clear
        // the flag below.
        Link->ItemDone = true;
        return true;
    }
    Link->ItemDone = false;
    return true;
  }

  // Acts at two steps only. At step 4 it compares the generator's state with the wanted one, and
  // at step 8 it judges the selected values; a value whose test is not selected is not written.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    if (Link->StepNumber == 4) {
      // The generator already as wanted: step 5 is left out.
      const std::string state = kav::NewestAnswer(*Link);
      // Only the exact words RUN and OFF count. With any other answer step 5 stays in and sends
      // its command.
      if ((p.GeneratorActive != 0 && state == "RUN") || (p.GeneratorActive == 0 && state == "OFF"))
        Link->StepNumber += 1;
    } else if (Link->StepNumber == 8 && AnyTest(p)) {
      // The newest answer is still the analyzer's read of step 7.
      if (!Parts(kAnalyzerParts)) return true;
      // With the variable filter, peak and RMS come from parts 4 and 5 instead of 0 and 1; the
      // other three values keep their places. For an answer of 1.5,0.9,0.0,2.0,0.7,0.4,1000 the
      // peak is 1.5 without the filter, inside the default limits of 1.1 to 1.7, and 0.7 with it,
      // which is below them.
      const bool variable = p.VariableFilterActive != 0;
      const uint32_t tests = p.SelectedTests;
      using kav::LimitTest;
      if (tests & audiocheck2::kAcPeak)
        Judge(m.AcPeak.Value, m.AcPeak.Passed, m.AcPeak.Executed, variable ? 4 : 0, LimitTest::Range,
              p.AcPeakLower, p.AcPeakUpper);
      if (tests & audiocheck2::kAcRms)
        Judge(m.AcRms.Value, m.AcRms.Passed, m.AcRms.Executed, variable ? 5 : 1, LimitTest::Range, p.AcRmsLower,
              p.AcRmsUpper);
      if (tests & audiocheck2::kDc)
        Judge(m.Dc.Value, m.Dc.Passed, m.Dc.Executed, 2, LimitTest::Range, p.DcLower, p.DcUpper);
      // Distortion has no lower limit among the parameters, so it is tested against the upper one
      // alone.
      if (tests & audiocheck2::kDistortion)
        Judge(m.Distortion.Value, m.Distortion.Passed, m.Distortion.Executed, 3, LimitTest::Upper, 0.0,
              p.DistortionUpper);
      if (tests & audiocheck2::kFrequencyCount)
        Judge(m.FrequencyCount, m.FrequencyPassed, m.FrequencyExecuted, 6, LimitTest::Range, p.FrequencyLower,
              p.FrequencyUpper);
    }
    return true;
  }

  // Works at the same step and from the same test bits as the real judgement, so a demo run fills
  // the same fields. Each value is drawn from its own limits and recorded as passed.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    if (Link->StepNumber != 8) return true;
    const auto& p = *static_cast<const P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const uint32_t tests = p.SelectedTests;
    if (tests & audiocheck2::kAcPeak) Pass(m.AcPeak.Value, m.AcPeak.Passed, m.AcPeak.Executed, p.AcPeakLower, p.AcPeakUpper);
    if (tests & audiocheck2::kAcRms) Pass(m.AcRms.Value, m.AcRms.Passed, m.AcRms.Executed, p.AcRmsLower, p.AcRmsUpper);
    if (tests & audiocheck2::kDc) Pass(m.Dc.Value, m.Dc.Passed, m.Dc.Executed, p.DcLower, p.DcUpper);
    // With no stored lower limit the value is drawn from 0 up to the limit, by default from 0 to 5
    // %.
    if (tests & audiocheck2::kDistortion)
      Pass(m.Distortion.Value, m.Distortion.Passed, m.Distortion.Executed, 0.0, p.DistortionUpper);
    if (tests & audiocheck2::kFrequencyCount)
      Pass(m.FrequencyCount, m.FrequencyPassed, m.FrequencyExecuted, p.FrequencyLower, p.FrequencyUpper);
    return true;
  }

  // Draws one part of the report for each call, from the stored blocks alone. Parts 0 to 3 return
  // false and any higher part returns true; part 1 draws nothing.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    const uint32_t tests = p.SelectedTests;
    switch (part) {
      case 0: {
        // The text takes the frequency first and then the level, both as doubles, so a reworded
        // IDS_GENERATOR must keep that order.
        const std::string generator =
            p.GeneratorActive != 0 ? kav::Format(Text(IDS_GENERATOR).c_str(), p.GeneratorFrequency, p.GeneratorLevel)
                                   : Text(IDS_GENERATOR_OFF);
        Link->ShowTestSetHeader(generator.c_str(), true);
        Link->ShowTestSetHeader(Text(IsDc(p.Coupling) ? kav::audio::kDcCoupledId : kav::audio::kAcCoupledId).c_str(),
                                true);
        Link->ShowTestSetHeader(FilterLine(p).c_str(), true);
        // Peak and RMS share one closing line, drawn if at least one of them was shown.
        bool shown = false;
        if (tests & audiocheck2::kAcPeak) shown = VoltageLine(IDS_AC_PEAK, p.AcPeakLower, p.AcPeakUpper, m.AcPeak);
        if (tests & audiocheck2::kAcRms) shown = VoltageLine(IDS_AC_RMS, p.AcRmsLower, p.AcRmsUpper, m.AcRms);
        if (shown) Link->ShowSingleLine();
        return false;
      }
      case 1: return false;
      case 2:
        if (tests & audiocheck2::kDc) {
          VoltageLine(IDS_DC_VOLTAGE, p.DcLower, p.DcUpper, m.Dc);
          Link->ShowSingleLine();
        }
        return false;
      case 3:
        if (tests & audiocheck2::kDistortion) {
          // The distortion is shown with the frequency it was measured at, the one sent to the
          // analyzer in step 2.
          const std::string condition = kav::Format(Text(IDS_AT_FREQUENCY).c_str(), p.AnalyzerFrequency);
          Link->ShowTestName(ModuleHandle, IDS_DISTORTION, condition.c_str(), nullptr);
          kav::ShowNumberAtMost(*Link, p.DistortionUpper, m.Distortion.Value, "%", m.Distortion.Passed != 0,
                                m.Distortion.Executed);
          Link->ShowSingleLine();
        }
        return false;
      default:
        if (tests & audiocheck2::kFrequencyCount) {
          Link->ShowTestName(ModuleHandle, IDS_FREQUENCY_COUNT, nullptr, nullptr);
          kav::ShowNumberInRange(*Link, p.FrequencyLower, p.FrequencyUpper, m.FrequencyCount, "Hz",
                                 m.FrequencyPassed != 0, m.FrequencyExecuted);
          Link->ShowSingleLine();
        }
        return true;
    }
  }

private:
  // A value the analyzer did not give is judged as 0: it fails where 0 fails, and is invalid where 0 would pass;
  // it is kept, and shown, as no number.
  void Judge(double& value, uint8_t& passed, uint8_t& executed, size_t part, kav::LimitTest test, double lower,
             double upper) {
    // Reads Link->AnswerParts, so Parts must have succeeded first. The part number counts from 0.
    kav::KeepAndJudgePart(*Link, Link->AnswerParts, part, test, lower, upper, value, passed, executed);
  }
  void Pass(double& value, uint8_t& passed, uint8_t& executed, double lower, double upper) {
    // The limits only set the range of the drawn value; the verdict is a fixed pass and is not
    // worked out from it.
    value = Link->Randomize(lower, upper);
    kav::RecordVerdict(*Link, true, passed, executed);
  }
  // Always returns true, so that part 0 can note in the same statement that a line was drawn. The
  // DC part knows this already and ignores the result.
  bool VoltageLine(int nameId, double lower, double upper, const audiocheck2::Result& r) {
    Link->ShowTestName(ModuleHandle, nameId, nullptr, nullptr);
    kav::ShowNumberInRange(*Link, lower, upper, r.Value, "V", r.Passed != 0, r.Executed);
    return true;
  }
  // The filters as the tester was set: the band actually used (with DC coupling its 6 Hz form). An index
  // from a file outside its list names no band and no weighting.
  std::string FilterLine(const P& p) const {
    // The indexes are checked again because a report can be drawn from a block that step 0
    // refused, and BandNumber would then read outside the table.
    const bool bandKnown = p.FixedFilterMode >= 0 && p.FixedFilterMode < kFixedBandCount;
    // Band numbers start at 1 and the text ids at IDS_BAND_0, hence the minus one. Index 15 with
    // DC coupling gives band 17 and so IDS_BAND_16, the text for the band from 6 Hz.
    const std::string band = bandKnown ? Text(IDS_BAND_0 + BandNumber(p) - 1) : std::string("?");
    const bool weightKnown = p.WeightingMode >= 0 && p.WeightingMode < kWeightingCount;
    const std::string weighting = weightKnown ? Text(kWeightingNames[p.WeightingMode]) : std::string("?");
    // Center and bandwidth are named only when the variable filter is active, although the tester
    // is sent them in either case.
    if (p.VariableFilterActive != 0)
      return kav::Format(Text(IDS_FILTERS).c_str(), band.c_str(), weighting.c_str(), p.FilterCenter, p.FilterBandwidth);
    return kav::Format(Text(IDS_FILTERS_FIXED).c_str(), band.c_str(), weighting.c_str());
  }
};

}  // namespace

// The block types named here must stay the ones the class uses as P and M, because its methods
// cast the untyped blocks to those.
KAV_ITEM_LIBRARY(myTestItem, audiocheck2::Check2Params, audiocheck2::Check2Meas)
