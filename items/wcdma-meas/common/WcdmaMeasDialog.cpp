// The family's dialog routines: channel validity and correction per band, the weighted downlink budget, the rules of the shared controls.
#include "WcdmaMeasDialog.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "WcdmaDialogs.h"

namespace kav::wmeas {

namespace {

// Both ends belong to the range, as InRange compares with >= and <=.
struct Range {
  uint32_t first, last;
};
// The general range of each band and its additional channels: a raster (first, last, step) or a list.
struct BandRule {
  Range general;
  Range raster;  // step 25 when last > 0
  std::initializer_list<uint32_t> list;
};
const BandRule kBands[kBandCount] = {
    {{10562, 10838}, {0, 0}, {}},
    {{9662, 9938}, {412, 687}, {}},
    {{1162, 1513}, {0, 0}, {}},
    {{1537, 1738}, {1887, 2087}, {}},
    {{4357, 4458}, {0, 0}, {1007, 1012, 1032, 1037, 1062, 1087}},
    {{4387, 4413}, {0, 0}, {1037, 1062}},
    {{2237, 2563}, {2587, 2912}, {}},
    {{2937, 3088}, {0, 0}, {}},
    {{9237, 9387}, {0, 0}, {}},
};
constexpr uint32_t kRasterStep = 25;

bool InRange(const Range& r, uint32_t c) { return c >= r.first && c <= r.last; }

// The band's additional channels in ascending order.
std::vector<uint32_t> Additional(const BandRule& b) {
  // The list goes in before the raster, and no row fills both, so the result is ascending as long
  // as each list is written that way. NextAdditional and the front() and back() calls in
  // SnapChannel depend on that order.
  std::vector<uint32_t> channels(b.list);
  // A last value of 0 means the band has no raster. Band II runs 412, 437, 462 and so on up to
  // 687, which gives twelve channels with both ends included.
  if (b.raster.last > 0)
    for (uint32_t c = b.raster.first; c <= b.raster.last; c += kRasterStep) channels.push_back(c);
  return channels;
}

// The first additional channel above `c`, if any.
std::optional<uint32_t> NextAdditional(const BandRule& b, uint32_t c) {
  // The comparison is strict and the first hit wins, which is the nearest channel above only
  // because the channels are ascending.
  for (uint32_t a : Additional(b))
    if (a > c) return a;
  return std::nullopt;
}

}  // namespace

// The values are positional and follow the member order of DownlinkLevels: aich, dpdch, pccpch,
// cpich, psch, pich, sccpch, ssch. Changing that order silently reassigns the weights here and the
// fields in LevelsOf.
const DownlinkLevels kFamilyWeights{0.0, 1.0, 0.9, 1.0, 0.1, 0.96, 0.0, 0.1};

bool ChannelValidForBand(int32_t band, uint32_t channel) {
  // This also covers kNoBand (-1), and it keeps the table access below within its nine rows.
  if (band < 0 || band >= kBandCount) return true;
  const BandRule& b = kBands[band];
  if (InRange(b.general, channel)) return true;
  for (uint32_t a : Additional(b))
    if (a == channel) return true;
  return false;
}

uint32_t SnapChannel(int32_t band, uint32_t channel) {
  // Besides keeping a valid channel, this return catches every band index outside the table, so
  // kBands[band] below needs no check of its own.
  if (ChannelValidForBand(band, channel)) return channel;
  const BandRule& b = kBands[band];
  // Each return below yields a channel valid for the band, so snapping a second time changes
  // nothing.
  const std::vector<uint32_t> additional = Additional(b);
  // Bands whose additional channels lie above the general range (IV, VII): below the range to its
  // start, in the gap up to the first additional channel back to the range's end, between two
  // additional channels to the next one, above them to the last.
  if (!additional.empty() && additional.front() > b.general.last) {
    if (channel < b.general.first) return b.general.first;
    if (channel < additional.front()) return b.general.last;
    if (const auto next = NextAdditional(b, channel)) return *next;
    return additional.back();
  }
  // Band V (4357 to 4458, with a list from 1007 to 1087) shows this branch: 5000 gives 4458, 1040
  // gives 1062, and 2000, past the last additional channel, gives 4357. A band without additional
  // channels also ends up here and gets the nearer end of its range.
  if (channel > b.general.last) return b.general.last;
  // Bands whose additional channels lie below it (II, V, VI): the next one above, then the range's start.
  if (const auto next = NextAdditional(b, channel)) return *next;
  return b.general.first;
}

double BudgetSum(const DownlinkLevels& l, const DownlinkLevels& w) {
  const std::pair<double, double> terms[] = {{l.aich, w.aich},   {l.dpdch, w.dpdch}, {l.pccpch, w.pccpch},
                                             {l.cpich, w.cpich}, {l.psch, w.psch},   {l.pich, w.pich},
                                             {l.sccpch, w.sccpch}, {l.ssch, w.ssch}};
  double sum = 0.0;
  // Each level is turned from dB into a linear share before weighting, so 0 dB counts as 1 and -10
  // dB as 0.1. With the family's weights, DPDCH and P-CPICH at -3 dB each already add up to about
  // 1.002, over the limit of 1.0.
  for (const auto& [level, weight] : terms) sum += weight * std::pow(10.0, level / 10.0);
  return sum;
}

bool WithinBudget(const DownlinkLevels& l, const DownlinkLevels& w) { return BudgetSum(l, w) <= 1.0; }

MeasDialogRoutines::MeasDialogRoutines(dlg::DialogModel& model, const CellBindings& cell,
                                       const DownlinkLevels& weights, bool attenuationFromTable)
    : model_(model), cell_(cell), weights_(weights), fromTable_(attenuationFromTable),
      state_(std::make_shared<State>()) {}

namespace {
int32_t BandOf(const dlg::DialogSession& s, const CellBindings& c) { return s.WorkingField<int32_t>(c.band.offset); }
uint32_t ChannelOf(const dlg::DialogSession& s, const CellBindings& c) {
  return s.WorkingField<uint32_t>(c.channel.offset);
}
// The levels are read as double straight from the working block at the bound offsets, in the
// member order of DownlinkLevels.
DownlinkLevels LevelsOf(const dlg::DialogSession& s, const CellBindings& c) {
  auto at = [&s](const dlg::Binding& b) { return s.WorkingField<double>(b.offset); };
  return {at(c.aich), at(c.dpdch), at(c.pccpch), at(c.cpich), at(c.psch), at(c.pich), at(c.sccpch), at(c.ssch)};
}
}  // namespace

// Unlike WithinBudget, this adds the item's own extra levels to the eight shared ones before
// comparing with 1.0. A NaN in any term makes the comparison false, so the budget then counts as
// exceeded.
bool MeasDialogRoutines::BudgetOk(const dlg::DialogSession& s) const {
  double sum = BudgetSum(LevelsOf(s, cell_), weights_);
  for (const Extra& e : extras_) sum += e.weight * std::pow(10.0, s.WorkingField<double>(e.field.offset) / 10.0);
  return sum <= 1.0;
}

bool MeasDialogRoutines::SkipSet(const dlg::DialogSession& s) const {
  // The mask stays 0 until Skip() is called. Testing it first means a dialog without that check
  // box counts as not skipped, and the unset word binding is not read.
  return skipMask_ != 0 && (s.WorkingField<uint32_t>(skipWord_.offset) & skipMask_) != 0;
}

dlg::Control& MeasDialogRoutines::BandList() {
  std::vector<dlg::Choice> bands;
  static const char* const kNumerals[kBandCount] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  for (int band = 0; band < kBandCount; ++band) bands.push_back({0, std::string("Operating Band ") + kNumerals[band], band});
  bands.push_back({0, "", kNoBand});
  dlg::Control& c = model_.Combo(IDC_BAND, cell_.band, std::move(bands));
  c.onChange = [cell = cell_](dlg::DialogSession& s) {
    const uint32_t channel = ChannelOf(s, cell);
    const uint32_t snapped = SnapChannel(BandOf(s, cell), channel);
    if (snapped != channel) s.SetWorkingField<uint32_t>(cell.channel.offset, snapped);
  };
  return c;
}

dlg::Control& MeasDialogRoutines::Channel() { return model_.UInt(IDC_RF_CHANNEL, cell_.channel); }

dlg::Control& MeasDialogRoutines::ChannelIcon() {
  dlg::Control& c = model_.Picture(IDC_CHANNEL_ICON, 0);
  c.image = [](const dlg::DialogSession&) { return wcdma::WarningIcon(); };
  // With the empty band entry every channel is valid, so the icon stays hidden.
  c.visible = [cell = cell_](const dlg::DialogSession& s) { return !ChannelValidForBand(BandOf(s, cell), ChannelOf(s, cell)); };
  return c;
}

void MeasDialogRoutines::Levels() {
  const struct {
    int id;
    const char* label;
    dlg::Binding binding;
  } levels[] = {{IDC_PCPICH, "P-CPICH (dB):", cell_.cpich},  {IDC_PSCH, "P-SCH (dB):", cell_.psch},
                {IDC_SSCH, "S-SCH (dB):", cell_.ssch},      {IDC_PCCPCH, "P-CCPCH (dB):", cell_.pccpch},
                {IDC_SCCPCH, "S-CCPCH (dB):", cell_.sccpch}, {IDC_PICH, "PICH (dB):", cell_.pich},
                {IDC_AICH, "AICH (dB):", cell_.aich},       {IDC_DPDCH, "DPDCH (dB):", cell_.dpdch}};
  for (const auto& [id, label, binding] : levels) {
    model_.Label(-1, 0, label);
    dlg::Control& c = model_.Double(id, binding);
    // BudgetOk runs against the object's members at the time of the edit, so levels that
    // ExtraLevel adds after Levels() are counted too. The captured pointer is why the object must
    // outlive the dialog run.
    c.onChange = [this, id = id](dlg::DialogSession& s) {
      // A half-typed number leaves the previous verdict and its icon as they are; the OK guard
      // recomputes the sum in any case.
      if (wcdma::IsNumberBeingTyped(s.GetText(id))) return;
      state_->budgetExceeded = !BudgetOk(s);
    };
    // Being disabled does not take these two out of the sum: PICH still counts with its stored
    // level and the weight 0.96 in kFamilyWeights, while AICH has weight 0 there.
    if (id == IDC_PICH || id == IDC_AICH) {
      c.enabled = [](const dlg::DialogSession&) { return false; };
    } else {
      SkipDisables(c);
    }
  }
}

void MeasDialogRoutines::ExtraLevel(int id, int labelId, const dlg::Binding& field, double weight) {
  // Registering the field here is what brings it into BudgetOk, and so into the checks of every
  // other level edit and of OK.
  extras_.push_back({field, weight});
  model_.Label(-1, labelId);
  dlg::Control& c = model_.Double(id, field);
  c.onChange = [this, id](dlg::DialogSession& s) {
    if (wcdma::IsNumberBeingTyped(s.GetText(id))) return;
    state_->budgetExceeded = !BudgetOk(s);
  };
  SkipDisables(c);
}

dlg::Control& MeasDialogRoutines::BudgetIcon() {
  dlg::Control& c = model_.Picture(IDC_BUDGET_ICON, 0);
  c.image = [](const dlg::DialogSession&) { return wcdma::WarningIcon(); };
  c.visible = [state = state_](const dlg::DialogSession&) { return state->budgetExceeded; };
  return c;
}

dlg::Control& MeasDialogRoutines::Skip(int id, int textId, const dlg::Binding& word, uint32_t mask) {
  // There is one word and one mask per object, so a second call would redirect every control
  // passed to SkipDisables to the new check box.
  skipWord_ = word;
  skipMask_ = mask;
  return model_.Bit(id, textId, word, mask);
}

void MeasDialogRoutines::SkipDisables(dlg::Control& control) {
  // The word and mask are looked up when the rule is evaluated, not copied here, so the control
  // follows the check box as its bit changes.
  control.enabled = [this](const dlg::DialogSession& s) { return !SkipSet(s); };
}

dlg::Control& MeasDialogRoutines::Attenuation(int id, const dlg::Binding& field) {
  dlg::Control& c = model_.Double(id, field);
  c.enabled = [fromTable = fromTable_](const dlg::DialogSession&) { return !fromTable; };
  return c;
}

void MeasDialogRoutines::InstallOkAndInit() {
  // A block that is already over budget therefore opens without the icon, which appears after a
  // level edit with a finished number or an attempt at OK.
  model_.onInit = [state = state_](dlg::DialogSession&) { state->budgetExceeded = false; };
  model_.okGuard = [this](const dlg::DialogSession& s) -> std::optional<dlg::Refusal> {
    // The sum is computed afresh because the flag can be out of date: it starts cleared, and edits
    // left half-typed do not update it. Storing the result also makes the icon match the refusal.
    state_->budgetExceeded = !BudgetOk(s);
    if (state_->budgetExceeded) return dlg::Refusal{};
    return std::nullopt;
  };
}

void MeasDialogRoutines::SignalGroup(int groupText, int channelText) {
  model_.Picture(7005, IDB_PICTURE);
  model_.Group(-1, groupText);
  BandList();
  model_.Label(-1, channelText);
  Channel();
  ChannelIcon();
}

void MeasDialogRoutines::ChannelLevels(int groupText, int skipText, const dlg::Binding& tests, uint32_t skipBit) {
  model_.Group(-1, groupText);
  Skip(5012, skipText, tests, skipBit);
  Levels();
}

void MeasDialogRoutines::OffsetAndBudget(int labelText, const dlg::Binding& offset) {
  model_.Label(-1, labelText);
  // The offset gets no change rule and is not part of the sum, so editing it leaves the budget
  // state alone.
  SkipDisables(model_.Double(IDC_DPCCH_OFFSET, offset));
  BudgetIcon();
}

void MeasDialogRoutines::Closing(const ClosingTexts& texts, const dlg::Binding& attenuationIn,
                                 const dlg::Binding& attenuationOut, const dlg::Binding& description) {
  model_.Group(-1, texts.attenuations);
  model_.Label(-1, texts.attenuationIn);
  Attenuation(IDC_ATTENUATION_IN, attenuationIn);
  model_.Label(-1, texts.attenuationOut);
  Attenuation(IDC_ATTENUATION_OUT, attenuationOut);
  model_.Group(-1, texts.description);
  model_.Text(IDC_DESCRIPTION, description);
  InstallOkAndInit();
  // The button has its own control id but is given IDOK, the result RunOverCopy requires before it
  // writes the block back.
  model_.Button(IDC_OK, texts.ok, kav::IDOK);
  model_.Button(kav::IDCANCEL, texts.cancel, kav::IDCANCEL);
}

}  // namespace kav::wmeas
