// "Ordal 3G Settings": sets up the 3G signal generator on the first auxiliary channel and reads back its DTCH and DCCH error rates.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../common/AuxItem.h"
#include "Gen3gSetupBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"

namespace {

using gen3gsetup::SetupMeas;
using gen3gsetup::SetupParams;
using P = SetupParams;
using M = SetupMeas;
namespace dlg = kav::dlg;

// Static texts share the id -1, since nothing looks them up again. Controls whose id is also their
// text id, such as IDC_SKIP_LEVEL, have no entry here.
enum : int {
  IDB_GENERATOR = 9001, IDC_PICTURE = 9002, IDC_STATIC = -1, IDC_SCENARIO = 7000, IDC_DPDCH_DATA = 7001,
  IDC_RF_LEVEL = 7002, IDC_RF_FREQUENCY = 7003, IDC_SEQUENCE_LENGTH = 7004, IDC_DTCH_DATA = 7005,
  IDC_FILTER = 6000, IDC_TPC_PATTERN = 7006, IDC_TPC_POWER_STEP = 7007, IDC_DPDCH_SEQUENCE_LENGTH = 7008,
  IDC_BIT_ERRORS = 7009, IDC_BLOCK_ERRORS = 7010, IDC_DCCH_DATA = 7011, IDC_TRIGGER = 7012, IDC_SYMBOL_RATE = 7013,
};

// Ties block members to their key and default. SkipEnhanced starts at 1, so an item left at its
// defaults switches the enhanced channels off in step 3, sends none of the error rate queries and
// stores no rates. The default pattern "0" already meets IsBinaryPattern.
const kav::Field kParamFields[] = {
    KAV_FLAG(P, MisuseTpc, "Misuse TPC for Output Power Control", 0),
    KAV_FLAG(P, SkipEnhanced, "Skip Enhanced Settings", 1),
    KAV_FLAG(P, SkipFrequency, "Skip Frequency Settings", 0),
    KAV_FLAG(P, SkipLevel, "Skip Level Settings", 0),
    KAV_FLAG(P, SkipModulation, "Skip Modulation Settings", 0),
    KAV_FIELD(P, DpdchDataType, "DPDCH Data Type", gen3gsetup::kAllOne),
    KAV_FIELD(P, DtchDataType, "DTCH Data Type", gen3gsetup::kAllOne),
    KAV_FIELD(P, DcchDataType, "DCCH Data Type", gen3gsetup::kAllOne),
    KAV_FLAG(P, WithChannelCoding, "With Channel Coding", 0),
    KAV_FIELD(P, DpdchSequenceLength, "DPDCH Sequence Length", 100),
    KAV_FIELD(P, RfFrequency, "RF Frequency", 1950.0),
    KAV_FIELD(P, RfLevel, "RF Level", 0.0),
    KAV_FIELD(P, SequenceLength, "Sequence Length", 4),
    KAV_FIELD(P, TpcPowerStep, "TPC Power Step", 0.0),
    KAV_FIELD(P, FilterType, "Filter Type", gen3gsetup::kLowEvm),
    KAV_TEXT(P, TpcPattern, "TPC Pattern", "0"),
    KAV_FIELD(P, InsertedBitErrors, "Inserted Nominal Bit Errors", 0.0),
    KAV_FIELD(P, InsertedBlockErrors, "Inserted Nominal Block Errors", 0.0),
    KAV_FIELD(P, SymbolRateType, "Symbol Rate Type", gen3gsetup::kSymbolRate960k),
    KAV_FIELD(P, TriggerSourceType, "Trigger Source Type", gen3gsetup::kInternal),
};
// Each rate has a flag beside it, because a stored 0 alone could mean either a measured 0 % or no
// measurement at all.
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, DtchBitError, "DTCH Bit Error", 0),
    KAV_FLAG(M, DtchBitErrorMeasured, "DTCH Bit Error Measured", 0),
    KAV_FIELD(M, DtchBlockError, "DTCH Block Error", 0),
    KAV_FLAG(M, DtchBlockErrorMeasured, "DTCH Block Error Measured", 0),
    KAV_FIELD(M, DcchBitError, "DCCH Bit Error", 0),
    KAV_FLAG(M, DcchBitErrorMeasured, "DCCH Bit Error Measured", 0),
    KAV_FIELD(M, DcchBlockError, "DCCH Block Error", 0),
    KAV_FLAG(M, DcchBlockErrorMeasured, "DCCH Block Error Measured", 0),
};

// The step that queues the last query and ends the item. ExecuteTest and EvaluateResult both
// switch on it, so a step added or moved has to change in both.
constexpr int kLastStep = 11;
// The field has 25 characters and one is kept for the terminator, which leaves 24 digits.
constexpr size_t kMaxPatternLength = sizeof(P::TpcPattern) - 1;

// The generator's words for the data sources, in the lists' order.
const char* const kDataWords[gen3gsetup::kDataTypes] = {"PN9", "PN11", "PN15", "PN16", "ZERO", "ONE"};
// Indexed by SymbolRateType, so the order must match the rate constants and the dialog's list: 1
// is D30K, 6 is D960K.
const char* const kSymbolRateWords[gen3gsetup::kSymbolRates] = {"D15K", "D30K", "D60K", "D120K",
                                                                 "D240K", "D480K", "D960K"};
// Gives nullptr for a type outside 0 to 5, as a damaged block may hold. The callers then queue no
// command for that channel, and the generator keeps the source it had.
const char* DataWord(int32_t type) {
  return type >= 0 && type < gen3gsetup::kDataTypes ? kDataWords[type] : nullptr;
}

// The pattern as the generator takes it: binary digits only, one to 24 of them. A pattern
// without terminator (a damaged file) is read to the field's end and refused for its length.
std::string_view PatternOf(const P& p) { return {p.TpcPattern, strnlen(p.TpcPattern, sizeof p.TpcPattern)}; }
// Shared by the dialog's OK check and by step 0 of the run, because a block loaded from a file
// reaches the run without passing the dialog. "0101" is accepted; "", "012" and 25 digits are
// refused.
bool IsBinaryPattern(std::string_view pattern) {
  return !pattern.empty() && pattern.size() <= kMaxPatternLength &&
         pattern.find_first_not_of("01") == std::string_view::npos;
}

// Queues a command without sending it. The order of the calls is the order in the queue, and the
// sequences below rely on it.
void Gen(SubModuleLink& link, std::string command) { link.Aux1Commands.push_back(std::move(command)); }

// Needs a pattern that IsBinaryPattern accepts; step 0 of ExecuteTest ends the item before this is
// reached with another one.
void QueueModulation(SubModuleLink& l, const P& p) {
  Gen(l, kav::Format("W3GP:SLEN %i", p.SequenceLength));
  // A FilterType other than kLowAcp, even one outside the enum, selects the low EVM filter.
  Gen(l, p.FilterType == gen3gsetup::kLowAcp ? "W3GP:FILT:MODE LACP" : "W3GP:FILT:MODE LEVM");
  const std::string_view pattern = PatternOf(p);
  // The view carries its own length and need not be terminated, hence %.*s with an explicit size.
  // The same size follows as the bit count: "1111100000" becomes "#B1111100000,10".
  Gen(l, kav::Format("W3GP:MST1:TPC:PATT #B%.*s,%i", static_cast<int>(pattern.size()), pattern.data(),
                     static_cast<int>(pattern.size())));
  Gen(l, "W3GP:MST1:TPC:DATA PATT");
  // With misuse on, the pattern's bits steer the output power by the step sent next. The ramp
  // scenarios use this with 24 equal bits and 2.0 dB. The step goes out with one decimal, so 1.26
  // becomes 1.3.
  Gen(l, p.MisuseTpc ? "W3GP:MST1:DPCC:TPC:MIS ON" : "W3GP:MST1:DPCC:TPC:MIS OFF");
  Gen(l, kav::Format("W3GP:MST1:DPCC:TPC:PST %3.1f", p.TpcPowerStep));
  // Left out with channel coding, where the coded channel fixes the rate. The range check keeps a
  // damaged index from reading past the word table.
  if (!p.WithChannelCoding && p.SymbolRateType >= 0 && p.SymbolRateType < gen3gsetup::kSymbolRates)
    Gen(l, std::string("W3GP:MST1:DPDC:ORAT ") + kSymbolRateWords[p.SymbolRateType]);
  // An external trigger also needs its arming mode, delay, slope and threshold; the internal one
  // just gets its source and output signal. A stored value that is neither queues nothing and
  // leaves the generator's trigger as it was.
  if (p.TriggerSourceType == gen3gsetup::kExternal) {
    for (const char* c : {"W3GP:TRIG:SOUR EXT", "W3GP:SEQ AAUT", "W3GP:TRIG:DEL 0", "DM:TRIG:SLOP NEG", "DM:THR 1.5V"})
      Gen(l, c);
  } else if (p.TriggerSourceType == gen3gsetup::kInternal) {
    Gen(l, "W3GP:TRIG:SOUR INT");
    Gen(l, "W3GP:TRIG:OUTP CSP");
  }
}

// Switches the enhanced channels on with its last command, after coding, data, length and error
// insertion have been set.
void QueueEnhanced(SubModuleLink& l, const P& p) {
  // Sent whatever FilterType holds. As this runs one step after QueueModulation, low ACP is the
  // mode that remains when both are sent.
  Gen(l, "W3GP:FILT:MODE LACP");
  // The two branches use different data sources: DTCH and DCCH with coding, DPDCH without. The
  // dialog shows and hides its lists by the same flag.
  if (p.WithChannelCoding) {
    Gen(l, "W3GP:MST:ENH:CCOD:STAT ON");
    if (const char* w = DataWord(p.DtchDataType)) Gen(l, std::string("W3GP:MST:ENH:CHAN1:DTCH ") + w);
    if (const char* w = DataWord(p.DcchDataType)) Gen(l, std::string("W3GP:MST:ENH:CHAN1:DCCH ") + w);
  } else {
    Gen(l, "W3GP:MST:ENH:CCOD:STAT OFF");
    if (const char* w = DataWord(p.DpdchDataType)) Gen(l, std::string("W3GP:MST1:DPDC1:DATA ") + w);
  }
  Gen(l, kav::Format("W3GP:MST:ENH:SLEN %i", p.DpdchSequenceLength));
  // The block holds per cent and the generator takes a fraction: 0.5 % is sent as 0.005000.
  // Exactly 0 switches the insertion off and sends no rate.
  if (p.InsertedBitErrors != 0) {
    Gen(l, "W3GP:MST:ENH:DERR:BIT:STAT ON");
    Gen(l, kav::Format("W3GP:MST:ENH:DERR:BIT:RATE %f", p.InsertedBitErrors / 100.0));
  } else {
    Gen(l, "W3GP:MST:ENH:DERR:BIT:STAT OFF");
  }
  // Converted like the bit errors: 1.0 % is sent as 0.010000.
  if (p.InsertedBlockErrors != 0) {
    Gen(l, kav::Format("W3GP:MST:ENH:DERR:BLOC:RATE %f", p.InsertedBlockErrors / 100.0));
    Gen(l, "W3GP:MST:ENH:DERR:BLOC:STAT ON");
  } else {
    Gen(l, "W3GP:MST:ENH:DERR:BLOC:STAT OFF");
  }
  Gen(l, "W3GP:MST:ENH:STAT ON");
}

// The newest answer of the generator, or an empty text when there is none.
std::string NewestGeneratorAnswer(const SubModuleLink& link) {
  // The count is signed and kept apart from the array, so it is checked at both ends before it
  // becomes an index. With 3 answers the newest is at index 2; a zero, negative or too large count
  // gives the empty text.
  const int32_t count = link.Aux1AnswerCount;
  if (count < 1 || static_cast<size_t>(count) > link.Aux1Answers.size()) return {};
  return link.Aux1Answers[static_cast<size_t>(count) - 1];
}

// What a scenario of the list sets; fields it leaves unset keep their values.
struct Scenario {
  int textId;
  // An optional tells "set to false" from "leave alone": false clears the flag in the dialog, an
  // empty one keeps what the user had.
  std::optional<bool> skipFrequency, skipLevel, skipEnhanced, skipModulation, misuseTpc;
  std::optional<int32_t> sequenceLength;
  std::optional<double> powerStep;
  std::optional<int32_t> filter;
  // The pattern is a plain pointer, and nullptr takes the part of the empty optional.
  const char* pattern;
  std::optional<int32_t> dcchData, dtchData, dpdchData;
  std::optional<bool> channelCoding;
  std::optional<double> bitErrors, blockErrors;
  std::optional<int32_t> symbolRate, trigger;
};
using namespace gen3gsetup;
// The position in this table is the list's selection value. Entries are filled by position, so a
// member added to the middle of Scenario shifts the values after it in all rows. The frequency
// scenario, for example, clears SkipFrequency, sets the other three skip flags and leaves the rest
// unset, so a run sends just the frequency and ends at step 1.
const Scenario kScenarios[] = {
    {IDS_SCENARIO_BER, false, false, false, false, false, 4, 0.0, kLowEvm, "0", kAllOne, kAllOne, {}, true, 0.0, 0.0,
     kSymbolRate960k, kExternal},
    {IDS_SCENARIO_BER_ERRORS, false, false, false, false, false, 4, 0.0, kLowEvm, "0", kAllOne, kAllOne, {}, true, 0.5,
     1.0, kSymbolRate960k, kExternal},
    {IDS_SCENARIO_BER_ZERO, false, false, false, false, false, 4, 0.0, kLowEvm, "0", {}, {}, kAllZero, false, {}, {},
     kSymbolRate30k, kExternal},
    {IDS_SCENARIO_UP_DOWN, false, false, true, false, true, 4, 2.0, kLowEvm, "1111100000", {}, {}, {}, {}, {}, {},
     kSymbolRate960k, kInternal},
    {IDS_SCENARIO_DOWN_UP, false, false, true, false, true, 4, 2.0, kLowEvm, "0000011111", {}, {}, {}, {}, {}, {},
     kSymbolRate960k, kInternal},
    {IDS_SCENARIO_MODULATION, false, false, true, false, false, 1, 0.0, kLowEvm, "0", {}, {}, {}, {}, {}, {},
     kSymbolRate960k, kInternal},
    {IDS_SCENARIO_ACP, false, false, true, false, false, 1, 0.0, kLowAcp, "0", {}, {}, {}, {}, {}, {}, kSymbolRate960k,
     kInternal},
    {IDS_SCENARIO_FREQUENCY, false, true, true, true, {}, {}, {}, {}, nullptr, {}, {}, {}, {}, {}, {}, {}, {}},
    {IDS_SCENARIO_LEVEL, true, false, true, true, {}, {}, {}, {}, nullptr, {}, {}, {}, {}, {}, {}, {}, {}},
    {IDS_SCENARIO_RAMP_UP, false, false, true, false, true, 1, 2.0, kLowEvm, "111111111111111111111111", {}, {}, {}, {},
     {}, {}, kSymbolRate960k, kInternal},
    {IDS_SCENARIO_RAMP_DOWN, false, false, true, false, true, 1, 2.0, kLowEvm, "000000000000000000000000", {}, {}, {},
     {}, {}, {}, kSymbolRate960k, kInternal},
};

// Writes to the dialog's working copy, so a scenario picked and then cancelled changes nothing
// stored. The RF frequency and level are not part of a scenario and stay as entered.
void ApplyScenario(dlg::DialogSession& s, const Scenario& c) {
  // Flags are single bytes in the block, so they are written as uint8_t and not with the width of
  // another type.
  auto flag = [&s](size_t offset, std::optional<bool> v) {
    if (v) s.SetWorkingField<uint8_t>(static_cast<long>(offset), *v ? 1 : 0);
  };
  // The width written follows from the optional's type. It must therefore match the field's:
  // int32_t for lengths and list values, double for steps and rates.
  auto set = [&s](size_t offset, auto v) {
    if (v) s.SetWorkingField(static_cast<long>(offset), *v);
  };
  flag(offsetof(P, SkipFrequency), c.skipFrequency);
  flag(offsetof(P, SkipLevel), c.skipLevel);
  flag(offsetof(P, SkipEnhanced), c.skipEnhanced);
  flag(offsetof(P, SkipModulation), c.skipModulation);
  flag(offsetof(P, MisuseTpc), c.misuseTpc);
  set(offsetof(P, SequenceLength), c.sequenceLength);
  set(offsetof(P, TpcPowerStep), c.powerStep);
  set(offsetof(P, FilterType), c.filter);
  // The complete 25-byte field is written, terminator included, so that "0" chosen after a
  // 24-digit pattern reads as one digit.
  if (c.pattern != nullptr) {
    char pattern[sizeof(P::TpcPattern)];
    kav::CopyToField(pattern, c.pattern);
    s.WriteWorking(offsetof(P, TpcPattern), pattern, sizeof pattern);
  }
  set(offsetof(P, DcchDataType), c.dcchData);
  set(offsetof(P, DtchDataType), c.dtchData);
  set(offsetof(P, DpdchDataType), c.dpdchData);
  flag(offsetof(P, WithChannelCoding), c.channelCoding);
  set(offsetof(P, InsertedBitErrors), c.bitErrors);
  set(offsetof(P, InsertedBlockErrors), c.blockErrors);
  set(offsetof(P, SymbolRateType), c.symbolRate);
  set(offsetof(P, TriggerSourceType), c.trigger);
}

// Reads the working copy, so the conditions built on it follow the check boxes before OK is
// pressed.
bool Flag(const dlg::DialogSession& s, size_t offset) { return s.WorkingField<uint8_t>(static_cast<long>(offset)) != 0; }

// StepNumber ties the methods together: ExecuteTest queues the commands of a step, and
// EvaluateResult, seeing the same number, stores the answer to that step's query. DisplayResult
// later reports from the stored flags and rates. The class holds no state of its own between
// steps; what lasts is in the link and the two blocks.
class myTestItem : public kav::audioaux::AuxItem<P, M, IDS_NAME> {
public:
  myTestItem() : AuxItem(kParamFields, kMeasFields) {}

  // Edits a copy of the block, and the caller's block is written once, after OK.
  void ConfigureTest(void* initset) override {
    dlg::DialogModel model(ModuleHandle, IDD_SETTINGS, IDD_SETTINGS);
    // The returned condition is true while the skip flag is clear, that is, while the control may
    // be used. The offset is captured by value because the condition is called after this lambda
    // has returned.
    const auto skipped = [](size_t offset) { return [offset](const dlg::DialogSession& s) { return !Flag(s, offset); }; };
    const auto modulation = skipped(offsetof(P, SkipModulation));
    const auto enhanced = skipped(offsetof(P, SkipEnhanced));
    // This and its opposite below decide which data lists are visible, so either the DPDCH list
    // shows or the DTCH and DCCH pair does, never both.
    const auto coding = [](const dlg::DialogSession& s) { return Flag(s, offsetof(P, WithChannelCoding)); };
    const auto noCoding = [](const dlg::DialogSession& s) { return !Flag(s, offsetof(P, WithChannelCoding)); };

    model.Picture(IDC_PICTURE, IDB_GENERATOR);
    model.Group(IDC_STATIC, IDS_GROUP_SCENARIO);
    {
      std::vector<dlg::Choice> scenarios;
      // The choice's value is the index into kScenarios, which the change handler uses to find the
      // entry again.
      for (size_t k = 0; k < std::size(kScenarios); ++k)
        scenarios.push_back({kScenarios[k].textId, {}, static_cast<int32_t>(k)});
      // Built by hand because it is bound to no field: the chosen scenario itself is not stored,
      // just the values it sets.
      dlg::Control& list = model.Add(dlg::Control{});
      list.id = IDC_SCENARIO;
      list.kind = dlg::ControlKind::Combo;
      list.choices = std::move(scenarios);
      list.onChange = [](dlg::DialogSession& s) {
        // The selection is checked at both ends before it indexes the table, as a list may have
        // nothing selected.
        const int k = s.GetSelection(IDC_SCENARIO);
        if (k >= 0 && static_cast<size_t>(k) < std::size(kScenarios)) ApplyScenario(s, kScenarios[k]);
      };
    }
    int y = 60;
    model.Label(IDC_STATIC, IDS_RF_FREQUENCY).y = y;
    {
      dlg::Control& edit = model.Double(IDC_RF_FREQUENCY, KAV_BIND(P, RfFrequency));
      edit.enabled = skipped(offsetof(P, SkipFrequency));
      edit.y = y;
    }
    model.Check(IDC_SKIP_FREQUENCY, IDC_SKIP_FREQUENCY, KAV_BIND(P, SkipFrequency)).y = y;
    // The assignment on the right runs first and moves y from 60 to 74, so the label, the edit and
    // the check box of this row share the new height.
    model.Label(IDC_STATIC, IDS_RF_LEVEL).y = y += 14;
    {
      dlg::Control& edit = model.Double(IDC_RF_LEVEL, KAV_BIND(P, RfLevel));
      edit.enabled = skipped(offsetof(P, SkipLevel));
      edit.y = y;
    }
    model.Check(IDC_SKIP_LEVEL, IDC_SKIP_LEVEL, KAV_BIND(P, SkipLevel)).y = y;

    model.Group(IDC_STATIC, IDS_GROUP_MODULATION);
    model.Label(IDC_STATIC, IDS_SEQUENCE_LENGTH);
    model.Int(IDC_SEQUENCE_LENGTH, KAV_BIND(P, SequenceLength), 1, 13).enabled = modulation;
    model.Label(IDC_STATIC, IDS_FILTER_MODE);
    // The radio buttons store the enum values given here, not their place in the group.
    model.Radio(IDC_FILTER, KAV_BIND(P, FilterType), {{IDC_LOW_ACP, {}, kLowAcp}, {IDC_LOW_EVM, {}, kLowEvm}}).enabled =
        modulation;
    model.Label(IDC_STATIC, IDS_TPC_PATTERN);
    model.Text(IDC_TPC_PATTERN, KAV_BIND(P, TpcPattern)).enabled = modulation;
    model.Label(IDC_STATIC, IDS_TPC_POWER_STEP);
    model.Double(IDC_TPC_POWER_STEP, KAV_BIND(P, TpcPowerStep), -10.0, 10.0).enabled = modulation;
    model.Check(IDC_MISUSE_TPC, IDC_MISUSE_TPC, KAV_BIND(P, MisuseTpc)).enabled = modulation;
    model.Label(IDC_STATIC, IDS_TRIGGER_SOURCE);
    model.Combo(IDC_TRIGGER, KAV_BIND(P, TriggerSourceType), {{IDS_EXTERN, {}, kExternal}, {IDS_INTERN, {}, kInternal}})
        .enabled = modulation;
    model.Label(IDC_STATIC, IDS_SYMBOL_RATE);
    {
      std::vector<dlg::Choice> rates;
      // The value stored is the index, so these texts must keep the order of kSymbolRateWords: "30
      // ksps" at 1 belongs to D30K.
      const char* const texts[kSymbolRates] = {"15 ksps", "30 ksps", "60 ksps", "120 ksps", "240 ksps", "480 ksps", "960 ksps"};
      for (int32_t k = 0; k < kSymbolRates; ++k) rates.push_back({0, texts[k], k});
      // The coded channel sets its own rate.
      model.Combo(IDC_SYMBOL_RATE, KAV_BIND(P, SymbolRateType), std::move(rates)).enabled =
          [modulation, noCoding](const dlg::DialogSession& s) { return modulation(s) && noCoding(s); };
    }
    model.Check(IDC_SKIP_MODULATION, IDC_SKIP_MODULATION, KAV_BIND(P, SkipModulation));

    model.Group(IDC_STATIC, IDS_GROUP_ENHANCED);
    model.Label(IDC_STATIC, IDS_DPDCH_SEQUENCE_LENGTH);
    model.Int(IDC_DPDCH_SEQUENCE_LENGTH, KAV_BIND(P, DpdchSequenceLength), 2, 1042).enabled = enhanced;
    // The four PN entries show the generator's own words. The flag chooses where the last two
    // texts come from, string resources or fixed text; their stored values are 4 and 5 either way.
    const auto dataChoices = [](bool germanAll) {
      std::vector<dlg::Choice> c;
      for (int32_t k = 0; k < kAllZero; ++k) c.push_back({0, kDataWords[k], k});
      if (germanAll) {
        c.push_back({IDS_ALL_ZERO, {}, kAllZero});
        c.push_back({IDS_ALL_ONE, {}, kAllOne});
      } else {
        c.push_back({0, "All 0", kAllZero});
        c.push_back({0, "All 1", kAllOne});
      }
      return c;
    };
    {
      dlg::Control& label = model.Label(IDC_DPDCH_LABEL, IDC_DPDCH_LABEL);
      label.visible = noCoding;
    }
    {
      dlg::Control& list = model.Combo(IDC_DPDCH_DATA, KAV_BIND(P, DpdchDataType), dataChoices(true));
      // Two separate conditions: skipping the enhanced settings disables the list, while channel
      // coding hides it.
      list.enabled = enhanced;
      list.visible = noCoding;
    }
    {
      dlg::Control& label = model.Label(IDC_DTCH_LABEL, IDC_DTCH_LABEL);
      label.visible = coding;
    }
    {
      dlg::Control& list = model.Combo(IDC_DTCH_DATA, KAV_BIND(P, DtchDataType), dataChoices(false));
      list.enabled = enhanced;
      list.visible = coding;
    }
    {
      dlg::Control& label = model.Label(IDC_DCCH_LABEL, IDC_DCCH_LABEL);
      label.visible = coding;
    }
    {
      dlg::Control& list = model.Combo(IDC_DCCH_DATA, KAV_BIND(P, DcchDataType), dataChoices(true));
      list.enabled = enhanced;
      list.visible = coding;
    }
    model.Check(IDC_CHANNEL_CODING, IDC_CHANNEL_CODING, KAV_BIND(P, WithChannelCoding)).enabled = enhanced;
    model.Label(IDC_STATIC, IDS_BIT_ERRORS);
    // Entered in per cent; the upper bound 9.99 reaches the generator as 0.099900.
    model.Double(IDC_BIT_ERRORS, KAV_BIND(P, InsertedBitErrors), 0.0, 9.99).enabled = enhanced;
    model.Label(IDC_STATIC, IDS_BLOCK_ERRORS);
    model.Double(IDC_BLOCK_ERRORS, KAV_BIND(P, InsertedBlockErrors), 0.0, 99.9).enabled = enhanced;
    model.Check(IDC_SKIP_ENHANCED, IDC_SKIP_ENHANCED, KAV_BIND(P, SkipEnhanced));
    model.OkCancel();
    // The generator takes binary patterns only; an empty one would send a pattern of no bits.
    model.okGuard = [](const dlg::DialogSession& s) -> std::optional<dlg::Refusal> {
      // The working bytes are read as a SetupParams, which holds because RunDialog below is given
      // a block of exactly that type and size.
      const P& w = *reinterpret_cast<const P*>(s.Working());
      if (IsBinaryPattern(PatternOf(w))) return std::nullopt;
      return dlg::Refusal{kav::LoadString(s.Model().Module(), IDS_TPC_PATTERN_RULE), IDC_TPC_PATTERN};
    };
    P working;
    std::memcpy(&working, initset, sizeof working);
    // A result other than IDOK leaves here, before the copy back, so a cancelled dialog keeps the
    // stored settings.
    if (dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
    std::memcpy(initset, &working, sizeof working);
  }

  // Called once per step. Errors are not signalled by the result, which is true on every path; the
  // run ends through ItemDone.
  bool ExecuteTest(void* link, void* initset) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    const int step = l.StepNumber;
    // Cleared on each call, so a step that does not set it lets the run continue, even if it
    // queued nothing.
    l.ItemDone = false;
    switch (step) {
      case 0:
        // A pattern the generator cannot take would be sent in step 2: nothing is sent at all, and the run goes on.
        if (!p.SkipModulation && !IsBinaryPattern(PatternOf(p))) {
          kav::MessageBox(kav::LoadString(ModuleHandle, IDS_BAD_TPC_PATTERN), "Kavro", kav::MB_OK);
          l.ItemDone = true;
          return true;
        }
        // Level and frequency are sent with one decimal: 1952.46 goes out as 1952.5 MHz.
        if (!p.SkipLevel) Gen(l, kav::Format("POW %3.1f", p.RfLevel));
        if (!p.SkipFrequency) Gen(l, kav::Format("FREQ:CW %3.1f MHz", p.RfFrequency));
        break;
      case 1:
        // With both parts skipped the item ends here, so steps 4 to 6 do not switch the modulation
        // or the RF output on.
        if (p.SkipModulation && p.SkipEnhanced) {
          l.ItemDone = true;
          break;
        }
        // The basis for both parts, sent when at least one of them is wanted: reverse link, the
        // control channel's symbol rate, scrambling code 0 and the TFCI.
        for (const char* c : {"W3GP:LINK REV", "W3GP:PPAR:SCCP:SRAT D15K", "W3GP:MST1:SCOD #H0", "W3GP:MST1:DPCC:TFCI 3",
                              "W3GP:MST1:DPCC:TFCI:STAT ON"})
          Gen(l, c);
        break;
      case 2:
        if (!p.SkipModulation) QueueModulation(l, p);
        break;
      case 3:
        // Skipping still sends a command: it turns the enhanced channels off, so a state left by
        // an earlier item does not stay active.
        if (p.SkipEnhanced) Gen(l, "W3GP:MST:ENH:STAT OFF");
        else QueueEnhanced(l, p);
        break;
      // Switched on from the inside out: the mobile station, then the 3G signal, then the RF
      // output. *OPC? makes the generator answer when the command has completed, which gives each
      // step something to wait for.
      case 4: Gen(l, "W3GP:MST1:STAT ON;*OPC?"); break;
      case 5: Gen(l, "W3GP:STAT ON;*OPC?"); break;
      case 6: Gen(l, "OUTP ON;*OPC?"); break;
      case 7: Gen(l, "*OPC?"); break;
      // The error rates are asked one per step, so that the newest answer belongs to one known
      // rate. The order, DCCH then DTCH for bits and again for blocks, must match the cases in
      // EvaluateResult.
      case 8:
        if (!p.SkipEnhanced) Gen(l, "W3GP:MST:ENH:DERR:BIT:DCCH?");
        break;
      case 9:
        if (!p.SkipEnhanced) Gen(l, "W3GP:MST:ENH:DERR:BIT:DTCH?");
        break;
      case 10:
        if (!p.SkipEnhanced) Gen(l, "W3GP:MST:ENH:DERR:BLOC:DCCH?");
        break;
      case kLastStep:
        if (!p.SkipEnhanced) Gen(l, "W3GP:MST:ENH:DERR:BLOC:DTCH?");
        // Set together with the last query; its answer is stored by EvaluateResult under this same
        // step number.
        l.ItemDone = true;
        break;
      default:
        l.ItemDone = true;
        break;
    }
    return true;
  }

  // Stores the answer to the query ExecuteTest queued under the same step number. The generator
  // reports fractions and the block keeps per cent, so "0.0012" becomes 0.12. The measured flag is
  // set even when no number came, so that the report shows the rate as none.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    SubModuleLink& l = *Use(link);
    const P& p = *static_cast<const P*>(initset);
    M& m = *static_cast<M*>(measset);
    // No rates were queried in this case; the flags stay as they are.
    if (p.SkipEnhanced) return true;
    double* rate = nullptr;
    uint8_t* measured = nullptr;
    // Steps without a query return in the default case, so both pointers are set once the switch
    // is passed.
    switch (l.StepNumber) {
      case 8: rate = &m.DcchBitError, measured = &m.DcchBitErrorMeasured; break;
      case 9: rate = &m.DtchBitError, measured = &m.DtchBitErrorMeasured; break;
      case 10: rate = &m.DcchBlockError, measured = &m.DcchBlockErrorMeasured; break;
      case kLastStep: rate = &m.DtchBlockError, measured = &m.DtchBlockErrorMeasured; break;
      default: return true;
    }
    // A rate the generator gave no number for is kept, and shown, as none, never as the 0 % it reads as.
    const std::optional<double> read = kav::ReadNumber(NewestGeneratorAnswer(l));
    *rate = read ? *read * 100.0 : kav::kNoNumber;
    *measured = 1;
    return true;
  }

  // Takes the link and leaves the measurements untouched, so a demo run whose flags are still 0
  // reports just the RF line.
  bool DemoResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }

  // The report has a single part, 0; false for any other number says there is nothing more to
  // show.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    SubModuleLink& l = *Use(link);
    if (part != 0) return false;
    const P& p = *static_cast<const P*>(initset);
    const M& m = *static_cast<const M*>(measset);
    Header(l, IDS_RF_LINE, p.RfFrequency, p.RfLevel);
    // A line shows a bit and a block rate together, so both must have been asked. They are two
    // steps apart, 8 and 10 for the DCCH, and a run stopped in between prints no such line.
    if (m.DcchBitErrorMeasured && m.DcchBlockErrorMeasured) Header(l, IDS_DCCH_LINE, m.DcchBitError, m.DcchBlockError);
    if (m.DtchBitErrorMeasured && m.DtchBlockErrorMeasured) Header(l, IDS_DTCH_LINE, m.DtchBitError, m.DtchBlockError);
    l.ShowSingleLine();
    return true;
  }

private:
  // Fills the two values into a text from the resources, so that text must have places for two
  // doubles.
  void Header(SubModuleLink& l, int id, double a, double b) {
    std::string text = kav::ReportText(kav::LoadString(ModuleHandle, id).c_str(), a, b);
    // The report's headings hold at most 254 characters.
    if (text.size() > 254) text.resize(254);
    l.ShowTestSetHeader(text.c_str(), true);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SetupParams, SetupMeas)
