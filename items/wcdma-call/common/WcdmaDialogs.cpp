// The shared cell dialog routines: coupled channels, frequencies, budget and channel warnings, the AMR set dialog.
#include "WcdmaDialogs.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "kav/Dialogs.h"
#include "kav/Format.h"

namespace kav::wcdma {

namespace {

// Like the three readers below, this reads the dialog's working copy, so a rule sees what is being
// edited and not what was stored. A binding gives only an offset here; the type named must be the
// one the block really holds there (int32 band, uint32 channels, double levels), as this code
// checks nothing.
int32_t BandOf(const dlg::DialogSession& s, const CellFields& f) { return s.WorkingField<int32_t>(f.band.offset); }
uint32_t DownlinkOf(const dlg::DialogSession& s, const CellFields& f) {
  return s.WorkingField<uint32_t>(f.downlink.offset);
}
uint32_t UplinkOf(const dlg::DialogSession& s, const CellFields& f) { return s.WorkingField<uint32_t>(f.uplink.offset); }
double LevelOf(const dlg::DialogSession& s, const dlg::Binding& level) { return s.WorkingField<double>(level.offset); }

// Asks only that each channel belongs to the band, not that the two are partners. Without a band
// it holds, so neither the warning icon nor the OK check objects to the channels then.
bool CellChannelsValid(const dlg::DialogSession& s, const CellFields& f) {
  return ChannelsValid(BandOf(s, f), DownlinkOf(s, f), UplinkOf(s, f));
}

// A frequency as the dialog shows it; nothing without a band to compute it for.
std::string FrequencyText(const dlg::DialogSession& s, const CellFields& f, double CellFrequencies::*which) {
  const auto frequencies = Frequencies(BandOf(s, f), DownlinkOf(s, f), UplinkOf(s, f));
  // "%g" keeps six significant digits and drops trailing zeros: 2112.4 shows as "2112.4", 190.0 as
  // "190".
  return frequencies ? Format("%g", (*frequencies).*which) : std::string();
}

}  // namespace

// The empty test must come first, as back() on an empty string is undefined. "-1." still counts as
// being typed, while "-1" is already a number and gets checked even if more digits follow.
bool IsNumberBeingTyped(const std::string& text) {
  return text.empty() || text.back() == '.' || text == "-";
}

ChannelLevels LevelsOf(const dlg::DialogSession& s, const CellFields& f) {
  // The values are matched by position, so this order must follow the declaration order of
  // ChannelLevels. A swap would compile and weigh the wrong channel.
  ChannelLevels levels{LevelOf(s, f.pcpich), LevelOf(s, f.psch), LevelOf(s, f.ssch), LevelOf(s, f.pccpch),
                       LevelOf(s, f.sccpch), LevelOf(s, f.pich), LevelOf(s, f.aich), LevelOf(s, f.dpdch)};
  // A negative offset means the field is not bound, and reading there would leave the block. The
  // level then keeps its default of minus infinity dB, which is a power of 0 in the sum.
  if (f.hspdsch.offset >= 0) levels.hspdsch = LevelOf(s, f.hspdsch);
  if (f.hsscch1.offset >= 0) levels.hsscch1 = LevelOf(s, f.hsscch1);
  return levels;
}

// Leaves hspdsch and hsscch1 unbound. An HSDPA caller sets them on the object before handing it to
// CellControls, which takes a copy; setting them later has no effect on the rules.
CellFields::CellFields(dlg::Binding band, dlg::Binding downlink, dlg::Binding uplink, dlg::Binding pcpich,
                       dlg::Binding psch, dlg::Binding ssch, dlg::Binding pccpch, dlg::Binding sccpch,
                       dlg::Binding pich, dlg::Binding aich, dlg::Binding dpdch)
    : band(band), downlink(downlink), uplink(uplink), pcpich(pcpich), psch(psch), ssch(ssch), pccpch(pccpch),
      sccpch(sccpch), pich(pich), aich(aich), dpdch(dpdch) {}

// The model is held by reference and must outlive the calls that add controls. The warnings are
// shared by pointer because the handlers are stored in the model as copies: all of them must see
// the same flag, which starts as not exceeded.
CellControls::CellControls(dlg::DialogModel& model, const CellFields& fields)
    : model_(model), fields_(fields), warnings_(std::make_shared<Warnings>()) {}

dlg::Control& CellControls::BandList() {
  std::vector<dlg::Choice> bands;
  for (int band = 0; band < kBandCount; ++band)
    bands.push_back({0, std::string("Operating Band ") + BandNumeral(band), band});
  dlg::Control& c = model_.Combo(IDC_BAND, fields_.band, std::move(bands));
  // The handlers capture a copy of the fields instead of this object, so they depend only on their
  // own captures and the session.
  c.onChange = [f = fields_](dlg::DialogSession& s) {
    const int32_t band = BandOf(s, f);
    // Channels that already fit are left as they are, even if they are not partners. Without a
    // band this returns too, so the lines below always have a real one.
    if (CellChannelsValid(s, f)) return;
    // Also reached when only the uplink is wrong: the downlink then stays and the uplink alone is
    // replaced. Example: changing to band I (downlink 10562 to 10838) with downlink 9800 gives
    // 10562, and the uplink becomes 9612, which is 950 lower.
    const uint32_t downlink = SnapDownlinkChannel(band, DownlinkOf(s, f));
    s.SetWorkingField<uint32_t>(f.downlink.offset, downlink);
    if (const auto uplink = UplinkFromDownlink(band, downlink)) s.SetWorkingField<uint32_t>(f.uplink.offset, *uplink);
  };
  return c;
}

dlg::Control& CellControls::DownlinkChannel() {
  dlg::Control& c = model_.UInt(IDC_DOWNLINK_CHANNEL, fields_.downlink);
  c.onChange = [f = fields_](dlg::DialogSession& s) {
    // An emptied edit holds no channel to couple from, so the partner keeps its value until
    // something is typed.
    if (s.GetText(IDC_DOWNLINK_CHANNEL).empty()) return;
    // A half-typed number is mostly no channel of the band and has no partner, so the uplink
    // waits. In band I, "107" changes nothing and "10700" sets 9750.
    if (const auto uplink = UplinkFromDownlink(BandOf(s, f), DownlinkOf(s, f)))
      s.SetWorkingField<uint32_t>(f.uplink.offset, *uplink);
  };
  return c;
}

dlg::Control& CellControls::UplinkChannel() {
  dlg::Control& c = model_.UInt(IDC_UPLINK_CHANNEL, fields_.uplink);
  c.onChange = [f = fields_](dlg::DialogSession& s) {
    if (s.GetText(IDC_UPLINK_CHANNEL).empty()) return;
    // The reverse of the downlink rule: in band I, typing 9750 here sets the downlink to 10700.
    if (const auto downlink = DownlinkFromUplink(BandOf(s, f), UplinkOf(s, f)))
      s.SetWorkingField<uint32_t>(f.downlink.offset, *downlink);
  };
  return c;
}

dlg::Control& CellControls::DownlinkFrequency() {
  dlg::Control& c = model_.Derived(IDC_DOWNLINK_FREQUENCY, [f = fields_](const dlg::DialogSession& s) {
    return FrequencyText(s, f, &CellFrequencies::downlink);
  });
  // Without a band there is nothing to check the channel against: the field stays.
  c.visible = [f = fields_](const dlg::DialogSession& s) {
    // Looks at the downlink alone, so a wrong uplink does not hide this field. With no band the
    // field is visible but its text is empty.
    return Band(BandOf(s, f)) == nullptr || DownlinkValid(BandOf(s, f), DownlinkOf(s, f));
  };
  return c;
}

dlg::Control& CellControls::UplinkFrequency() {
  dlg::Control& c = model_.Derived(IDC_UPLINK_FREQUENCY, [f = fields_](const dlg::DialogSession& s) {
    return FrequencyText(s, f, &CellFrequencies::uplink);
  });
  c.visible = [f = fields_](const dlg::DialogSession& s) {
    return Band(BandOf(s, f)) == nullptr || UplinkValid(BandOf(s, f), UplinkOf(s, f));
  };
  return c;
}

// Has no visibility rule, unlike the two frequencies: the spacing is computed for channels outside
// the band as well and stays on display beside the warning.
dlg::Control& CellControls::DuplexSpace() {
  return model_.Derived(IDC_DUPLEX_SPACE, [f = fields_](const dlg::DialogSession& s) {
    return FrequencyText(s, f, &CellFrequencies::duplex);
  });
}

dlg::Control& CellControls::ChannelWarning() {
  dlg::Control& c = model_.Picture(IDC_CHANNEL_WARNING, 0);
  c.image = [](const dlg::DialogSession&) { return WarningIcon(); };
  // Decided from the channels each time it is asked, so it needs no stored state. The budget icon
  // differs: it shows the result of the last check.
  c.visible = [f = fields_](const dlg::DialogSession& s) { return !CellChannelsValid(s, f); };
  return c;
}


dlg::Control& CellControls::Level(int id, const dlg::Binding& level) {
  dlg::Control& c = model_.Double(id, level);
  c.onChange = [id, f = fields_, warnings = warnings_](dlg::DialogSession& s) {
    // Leaves the last result standing, so the icon does not flicker while a user types "-" on the
    // way to "-10".
    if (IsNumberBeingTyped(s.GetText(id))) return;
    // All levels are read again, not just this one, because the budget is a sum and lowering one
    // channel can make room for another.
    warnings->budgetExceeded = !PowerBudgetOk(LevelsOf(s, f));
  };
  return c;
}

dlg::Control& CellControls::BudgetWarning() {
  dlg::Control& c = model_.Picture(IDC_BUDGET_WARNING, 0);
  c.image = [](const dlg::DialogSession&) { return WarningIcon(); };
  // Only the level edits and the two OK checks write this flag. The icon is therefore hidden when
  // the dialog opens, whatever levels the block holds.
  c.visible = [warnings = warnings_](const dlg::DialogSession&) { return warnings->budgetExceeded; };
  return c;
}

std::optional<dlg::Refusal> CellControls::CheckOk(const dlg::DialogSession& s) const {
  // Computed anew because the level edits skip unfinished texts and no check runs before the first
  // edit. The flag is set before the refusal so that the icon explains it. Writing it in a const
  // method works since only the pointer is const, not what it points to.
  warnings_->budgetExceeded = !PowerBudgetOk(LevelsOf(s, fields_));
  if (warnings_->budgetExceeded || !CellChannelsValid(s, fields_)) return dlg::Refusal{};
  return std::nullopt;
}

std::optional<dlg::Refusal> CellControls::CheckBudget(const dlg::DialogSession& s) const {
  warnings_->budgetExceeded = !PowerBudgetOk(LevelsOf(s, fields_));
  if (warnings_->budgetExceeded) return dlg::Refusal{};
  return std::nullopt;
}

// The last number of a row is the stored value: the third entry stores 6, and Voice, the fifth,
// stores 2. Rows may move, but a row must keep its number or existing blocks would change their
// call type.
std::vector<dlg::Choice> CallTypeChoices() {
  // The list's order differs from the stored values.
  return {{0, "RMC 12.2 kbps DL/UL", 0},
          {0, "RMC 64 kbps DL/UL", 1},
          {0, "RMC 144 kbps DL/UL", 6},
          {0, "RMC 144 kbps DL/ 64 kbps UL ", 7},
          {0, "Voice", 2},
          {0, "Signalling RAB Cell DCH 1.7 kbps", 8},
          {0, "Signalling RAB Cell DCH 2.5 kbps", 3},
          {0, "Signalling RAB Cell DCH 3.4 kbps", 4},
          {0, "Signalling RAB Cell DCH 13.6 kbps", 5},
          {0, "Signalling RAB Cell FACH 1.7 kbps", 9},
          {0, "Signalling RAB Cell FACH 2.5 kbps", 10},
          {0, "Signalling RAB Cell FACH 3.4 kbps", 11},
          {0, "Signalling RAB Cell FACH 13.6 kbps", 12},
          {0, "Video Echo", 13}};
}

// In the rows '#' takes the first colour and 'o' the second, both with full alpha. The rows must
// stay equally long.
Bitmap WarningIcon() {
  // A white question mark on a blue disc; the dialog scales it to the control.
  return kav::BitmapFromRows(
      {
          ".....oooooo.....", "...oooooooooo...", "..oooo####oooo..", ".ooo###oo###ooo.",
          ".ooo##oooo##ooo.", "oooooooooo##oooo", "ooooooooo###oooo", "oooooooo###ooooo",
          "ooooooo###oooooo", "ooooooo##ooooooo", "ooooooo##ooooooo", ".oooooooooooooo.",
          ".oooooo##oooooo.", "..ooooo##ooooo..", "...oooooooooo...", ".....oooooo.....",
      },
      0xFFFFFFFFu, 0xFF1E50C8u);
}

// The control ids 1020 to 1028 overlap with those of dialog 7011, where 1020 and 1021 are the AICH
// and PICH default boxes, so these controls cannot be placed in that dialog.
dlg::DialogModel AmrDialog(ModuleHandle module, int captionId, const dlg::Binding& set) {
  dlg::DialogModel model(module, IDD_AMR, captionId);
  model.Picture(-1, IDB_DIALOG_PICTURE);
  model.Group(-1, 0, "AMR Selection");
  std::vector<dlg::Choice> sets;
  // The loop variable hides the binding parameter of the same name, which is meant again once the
  // loop ends. Value and list position are equal here.
  for (int set = 0; set < kAmrSetCount; ++set) sets.push_back({0, std::string("AMR Selection ") + AmrSetLetter(set), set});
  // The boxes only show the rates of the selected set, so they follow every change of it.
  auto showRates = [](dlg::DialogSession& s) {
    // Bit k drives box 1021 + k: a mask of 0x81 would tick the first and the last box, 4.75 and
    // 12.20 kbps. A selection outside 0 to 8 gives 0 and clears them all.
    const uint8_t rates = AmrRates(s.GetSelection(IDC_AMR_SET));
    for (int k = 0; k < kAmrRateCount; ++k) s.SetCheck(IDC_AMR_RATE_FIRST + k, (rates >> k) & 1);
  };
  model.Combo(IDC_AMR_SET, set, std::move(sets)).onChange = showRates;
  for (int k = 0; k < kAmrRateCount; ++k) {
    // Bound to no field (offset -1, type None), so the ticks are display only and do not reach the
    // block.
    dlg::Control& box = model.Check(IDC_AMR_RATE_FIRST + k, 0, -1, dlg::FieldType::None);
    box.text = kAmrRateNames[k];
    box.enabled = [](const dlg::DialogSession&) { return false; };
  }
  // Sets the boxes for the stored selection at the start, before any change of the list has run
  // the handler.
  model.onInit = showRates;
  // No Cancel button: closing the window cancels.
  model.Button(IDOK, 0, IDOK);
  return model;
}

std::optional<dlg::Refusal> CheckKeyHalves(const dlg::DialogSession& session, ModuleHandle module, int messageId,
                                           long offset1, int focus1, long offset2, int focus2) {
  const struct {
    long offset;
    int focus;
  } parts[] = {{offset1, focus1}, {offset2, focus2}};
  // The halves are tested in order, so with both wrong the focus goes to the first. The 17 is the
  // size of the char[17] field: 16 digits and the terminator.
  for (const auto& part : parts) {
    // A key half goes to the tester inside a quoted command: only 16 hexadecimal digits are taken.
    const std::string key = kav::FieldText(reinterpret_cast<const char*>(session.Working() + part.offset), 17);
    if (!IsHexKey(key)) return dlg::Refusal{kav::LoadString(module, messageId), part.focus};
  }
  return std::nullopt;
}

namespace {

constexpr int IDC_STATIC = -1;

bool Ticked(const dlg::DialogSession& s, const dlg::Binding& b) { return s.WorkingField<uint8_t>(b.offset) != 0; }
uint32_t Bits(const dlg::DialogSession& s, const dlg::Binding& b) { return s.WorkingField<uint32_t>(b.offset); }

}  // namespace

// `cell` must have been built over the same model `m`: it adds its controls through its own
// reference, and they would otherwise be separated from their labels.
void AddBandGroup(dlg::DialogModel& m, CellControls& cell, const dlg::Binding& rfLevel, const DialogTexts& t) {
  m.Picture(IDC_STATIC, IDB_DIALOG_PICTURE);
  m.Group(IDC_STATIC, t.band);
  cell.BandList();
  m.Label(IDC_STATIC, t.downlink);
  cell.DownlinkChannel();
  m.Label(IDC_STATIC, t.frequency);
  cell.DownlinkFrequency();
  m.Label(IDC_STATIC, t.uplink);
  cell.UplinkChannel();
  m.Label(IDC_STATIC, t.frequency);
  cell.UplinkFrequency();
  m.Label(IDC_STATIC, t.duplex);
  cell.DuplexSpace();
  m.Label(IDC_STATIC, t.rfLevel);
  // Needs no budget check: the channel levels are relative to this output power, so changing it
  // leaves their share the same.
  m.Double(IDC_RF_LEVEL, rfLevel);
  cell.ChannelWarning();
}

dlg::Control& AddOpenLoopBox(dlg::DialogModel& m, const dlg::Binding& selected, uint32_t enabledBit,
                             const dlg::DialogModel& settings) {
  // The reference is returned after another control has been added, so this relies on the model
  // keeping references to its controls valid as it grows.
  dlg::Control& box = m.Bit(IDC_OPEN_LOOP, IDS_OPEN_LOOP_MEASUREMENT, selected, enabledBit);
  // Holds the settings dialog by reference; the handler would dangle if the caller built it as a
  // temporary.
  m.Button(IDC_MEASUREMENT_SETTINGS, IDS_MEASUREMENT_SETTINGS, 0).onClick = [&settings](dlg::DialogSession& s) {
    s.RunSubDialog(settings);
  };
  return box;
}

namespace {

// The channel levels stand in a table of four columns: the channel, its default box, its code and
// its level, one row each, under the table's header.
constexpr int kLevelRowPitch = 14;

// The row below the table's last one.
int NextLevelRow(const dlg::DialogModel& m) { return m.Controls().back().y + kLevelRowPitch; }

}  // namespace

dlg::Control& AddPlainLevelRow(dlg::DialogModel& m, CellControls& cell, const char* name, int level,
                               const dlg::Binding& field) {
  // Empty cells keep the level in its column.
  const int y = NextLevelRow(m);
  m.Label(IDC_STATIC, 0, name).y = y;
  m.Label(IDC_STATIC, 0).y = y;
  m.Label(IDC_STATIC, 0).y = y;
  // Goes through the cell object rather than the model, so that an edit of this level re-checks
  // the budget too.
  dlg::Control& edit = cell.Level(level, field);
  edit.y = y;
  return edit;
}

void AddSentCodeRow(dlg::DialogModel& m, CellControls& cell, const CallSetupFields& f, const SentCodeRow& row) {
  const int y = NextLevelRow(m);
  m.Label(IDC_STATIC, 0, row.name).y = y;
  m.Bit(row.box, 0, f.excludeCodes, row.bit).y = y;
  dlg::Control& code = m.UInt(row.code, row.codeField);
  // A set bit means the tester's default code is kept. With bit 4, a mask of 6 locks the code edit
  // and a mask of 2 opens it; the level can be edited either way.
  code.enabled = [codes = f.excludeCodes, bit = row.bit](const dlg::DialogSession& s) {
    return (Bits(s, codes) & bit) == 0;
  };
  code.y = y;
  cell.Level(row.level, row.levelField).y = y;
}

// Ends the level table: the controls added here are no table rows, so any further row has to be
// added before this call.
void AddOffsetAndRunningCell(dlg::DialogModel& m, CellControls& cell, const CallSetupFields& f,
                             const dlg::Binding& offset) {
  m.Label(IDC_STATIC, 0, "DPCCH/ DPDCH Offset:");
  m.Double(IDC_DPCCH_OFFSET, offset);
  cell.BudgetWarning();
  // A bit of 0 says the block has no such setup; a box on an empty mask would have nothing to set.
  if (f.skipNetworkBit != 0)
    m.Bit(IDC_ADDITIONAL_CALL_SETUP, IDS_ADDITIONAL_CALL_SETUP, f.excludeCodes, f.skipNetworkBit);
}

void AddAdditionalAndAnalyzer(dlg::DialogModel& m, const CallSetupFields& f, const dlg::DialogModel& additional,
                              const DialogTexts& t) {
  m.Button(IDC_ADDITIONAL, t.additional, 0).onClick = [&additional](dlg::DialogSession& s) {
    s.RunSubDialog(additional);
  };
  AddAnalyzerGroup(m, f, t);
}

void AddOkCancel(dlg::DialogModel& m, const DialogTexts& t) {
  // The control's own id is 1010, so the result IDOK is given separately. Cancel uses IDCANCEL for
  // both.
  m.Button(IDC_OK, 0, kav::IDOK, "OK");
  m.Button(kav::IDCANCEL, t.cancel, kav::IDCANCEL);
}

dlg::Control& AddAttenuationGroup(dlg::DialogModel& m, const CallSetupFields& f, bool attFromTable,
                                  const DialogTexts& t) {
  m.Group(IDC_STATIC, t.attenuations);
  // The flag is captured by value when the model is built, so a later change of the path loss
  // source needs a new model to show.
  const auto ownAttenuation = [attFromTable](const dlg::DialogSession&) { return !attFromTable; };
  m.Label(IDC_STATIC, t.attenuationIn);
  m.Double(IDC_ATTENUATION_IN, f.attenuationIn).enabled = ownAttenuation;
  m.Label(IDC_STATIC, t.attenuationOut);
  m.Double(IDC_ATTENUATION_OUT, f.attenuationOut).enabled = ownAttenuation;
  m.Label(IDC_STATIC, t.connector);
  return m.Radio(IDC_CONNECTOR, f.connector, {{0, "RF1", 0}, {0, "RF2", 1}});
}

void AddChannelLevelRows(dlg::DialogModel& m, CellControls& cell, const CellFields& cellFields,
                         const CallSetupFields& f, const DialogTexts& t) {
  m.Group(IDC_STATIC, t.channelConfiguration);
  constexpr int kHeader = 8;
  m.Label(IDC_STATIC, 0).y = kHeader;
  m.Label(IDC_STATIC, 0, "Dorn Default").y = kHeader;
  m.Label(IDC_STATIC, 0, "Code").y = kHeader;
  m.Label(IDC_STATIC, t.levelColumn).y = kHeader;
  // Fixes the default boxes and codes of the three coded channels, which are shown but cannot be
  // changed here.
  const auto never = [](const dlg::DialogSession&) { return false; };
  const struct {
    const char* name;
    int level;
    dlg::Binding field;
  } plainLevels[] = {{"P-CPICH:", IDC_PCPICH_LEVEL, cellFields.pcpich},
                     {"P-SCH:", IDC_PSCH_LEVEL, cellFields.psch},
                     {"S-SCH:", IDC_SSCH_LEVEL, cellFields.ssch},
                     {"P-CCPCH:", IDC_PCCPCH_LEVEL, cellFields.pccpch}};
  for (const auto& row : plainLevels) AddPlainLevelRow(m, cell, row.name, row.level, row.field);
  const struct {
    const char* name;
    int box, code, level;
    uint32_t bit;
    dlg::Binding codeField, levelField;
    bool lockedOnRunningCell;
  } codedLevels[] = {
      {"S-CCPCH:", IDC_SCCPCH_DEFAULT, IDC_SCCPCH_CODE, IDC_SCCPCH_LEVEL, f.sccpchBit, f.sccpchCode, cellFields.sccpch,
       false},
      {"PICH:", IDC_PICH_DEFAULT, IDC_PICH_CODE, IDC_PICH_LEVEL, f.pichBit, f.pichCode, cellFields.pich, true},
      {"AICH:", IDC_AICH_DEFAULT, IDC_AICH_CODE, IDC_AICH_LEVEL, f.aichBit, f.aichCode, cellFields.aich, true},
  };
  for (const auto& row : codedLevels) {
    // Read once before the row's controls are added, then given to all four of them.
    const int y = NextLevelRow(m);
    m.Label(IDC_STATIC, 0, row.name).y = y;
    dlg::Control& box = m.Bit(row.box, 0, f.excludeCodes, row.bit);
    box.enabled = never;
    box.y = y;
    dlg::Control& code = m.UInt(row.code, row.codeField);
    code.enabled = never;
    code.y = y;
    dlg::Control& level = cell.Level(row.level, row.levelField);
    level.y = y;
    // S-CCPCH is left out, so its level stays editable on a running cell. For PICH and AICH the
    // rule captures copies of what it reads, because the row table is gone when this function
    // returns. Where the setup bit is 0 the test always passes and the levels stay open.
    if (row.lockedOnRunningCell)
      level.enabled = [codes = f.excludeCodes, bit = f.skipNetworkBit](const dlg::DialogSession& s) {
        return (Bits(s, codes) & bit) == 0;
      };
  }
}

void AddAnalyzerGroup(dlg::DialogModel& m, const CallSetupFields& f, const DialogTexts& t) {
  m.Group(IDC_STATIC, t.analyzer);
  m.Label(IDC_STATIC, t.manualLevel);
  m.Double(IDC_MANUAL_LEVEL, f.manualLevel).enabled = [autoranging = f.autoranging,
                                                      follows = f.levelFollows](const dlg::DialogSession& s) {
    // Both boxes are read from the working copy on each evaluation, so either tick alone locks the
    // manual level and both must be clear to edit it.
    return !Ticked(s, autoranging) && !Ticked(s, follows);
  };
  m.Check(IDC_LEVEL_FOLLOWS, t.levelFollows, f.levelFollows);
  m.Check(IDC_AUTORANGING, 0, f.autoranging).text = "Autoranging";
}

}  // namespace kav::wcdma
