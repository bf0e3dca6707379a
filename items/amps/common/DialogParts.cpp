// The dialog groups the AMPS measurement items' configurations share.
#include "DialogParts.h"

#include <functional>
#include <vector>

#include "Amps.ids.h"
#include "kav/Dialogs.h"
#include "ToneResponse.h"

namespace kav::amps {

namespace {
// Builds the configuration and limits dialogs by appending controls to a model, so the order of
// the calls is the order on screen. Callers pass byte offsets into the item's block, and BindAt
// turns an offset into the field a control edits. Enable rules, the limits button and the opening
// hook are stored in the model as callbacks and run later on the session, whose working values
// they read or change. An item calls the group functions first and DialogEnd last, since that adds
// the closing buttons.
constexpr int kStatic = -1, kPicture = 9007, kPictureBitmap = 9001, kLimitsButton = 4, kDescription = 9019;
constexpr int kManualBox = 23004;
}  // namespace

// Reads the box as it stands in the open dialog, not the stored block, so ticking it changes at
// once which fields the rules allow. With the box ticked this is true and SearchChecked false;
// exactly one of the two holds.
bool ManualChecked(const dlg::DialogSession& s) { return s.GetCheck(kManualBox); }
bool SearchChecked(const dlg::DialogSession& s) { return !s.GetCheck(kManualBox); }

void PictureAndVoiceChannel(dlg::DialogModel& model, std::span<const Field> fields, size_t channel, size_t mac,
                            size_t level, size_t scc) {
  model.Picture(kPicture, kPictureBitmap);
  VoiceChannelGroup(model, fields, channel, mac, level, scc);
}

void VoiceChannelGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t channel, size_t mac, size_t level,
                       size_t scc) {
  model.Group(kStatic, IDS_VOICE_CHANNEL_GROUP);
  model.Label(kStatic, IDS_CHANNEL);
  // The number is the control's id, by which a session reaches it (GetCheck and SetText take one).
  // It has to be unique within one dialog, and changing it breaks code that names it.
  model.UInt(7005, BindAt(fields, channel));
  model.Label(kStatic, IDS_VMAC);
  model.UInt(7030, BindAt(fields, mac));
  model.Label(kStatic, IDS_RF_LEVEL);
  model.Double(7011, BindAt(fields, level));
  model.Label(kStatic, IDS_SCC);
  model.Int(28000, BindAt(fields, scc), 0, 2);
}

void AttenuationGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t in, size_t out) {
  model.Group(kStatic, IDS_ATTENUATIONS);
  model.Label(kStatic, IDS_INPUT);
  model.Double(7023, BindAt(fields, in));
  model.Label(kStatic, IDS_OUTPUT);
  model.Double(7024, BindAt(fields, out));
}

void AnalyzerFilters(dlg::DialogModel& model, ModuleHandle module, std::span<const Field> fields, size_t bandPass,
                     size_t weighting) {
  model.Group(kStatic, IDS_ANALYZER_GROUP);
  model.Label(kStatic, IDS_BANDPASS_LABEL);
  model.Combo(26007, BindAt(fields, bandPass), BandPassChoices(module));
  model.Label(kStatic, IDS_WEIGHTING_LABEL);
  model.Combo(26004, BindAt(fields, weighting), WeightingChoices());
}

void AnalyzerRange(dlg::DialogModel& model, std::span<const Field> fields, int levelLabelId, int autoTextId,
                   size_t manualLevel, size_t autoranging) {
  model.Label(kStatic, levelLabelId);
  model.Double(7006, BindAt(fields, manualLevel), 0, 30);
  model.Check(25001, autoTextId, BindAt(fields, autoranging));
}

void ModGenGroup(dlg::DialogModel& model, std::span<const Field> fields, const ModGenTexts& texts, size_t frequency,
                 size_t deviation) {
  model.Group(kStatic, texts.group);
  model.Label(kStatic, texts.frequency);
  model.Double(7025, BindAt(fields, frequency), 20, 15999);
  model.Label(kStatic, texts.deviation);
  model.Double(7026, BindAt(fields, deviation), 0, 20000);
}

void SearchGroup(dlg::DialogModel& model, std::span<const Field> fields, const SearchTexts& texts,
                 const SearchFields& at, bool manualEntry) {
  model.Group(kStatic, texts.group);
  // SearchFields leaves `level` and `manual` at 0 for items without the manual entry. Offset 0 is
  // the start of the block, not a marker for "none", so both may be bound only under this flag.
  if (manualEntry) {
    model.Label(kStatic, texts.level);
    model.Double(23000, BindAt(fields, at.level), 0, 5000).enabled = ManualChecked;
  }
  // Without the manual entry the search's fields are always editable.
  const std::function<bool(const dlg::DialogSession&)> searching = manualEntry ? SearchChecked : nullptr;
  model.Label(kStatic, texts.start);
  model.Double(23001, BindAt(fields, at.start), 0, 5000).enabled = searching;
  model.Label(kStatic, texts.target);
  model.Double(23002, BindAt(fields, at.target)).enabled = searching;
  model.Label(kStatic, texts.tolerance);
  model.Double(23003, BindAt(fields, at.tolerance)).enabled = searching;
  // Declared after the fields that depend on it; their rules look the box up by id once the dialog
  // runs, so this order does no harm.
  if (manualEntry) model.Check(kManualBox, texts.manual, BindAt(fields, at.manual));
}

void LimitColumns(dlg::DialogModel& limits, bool picture, bool heads) {
  if (picture) limits.Picture(kPicture, kPictureBitmap);
  if (heads) LimitHeads(limits);
}

void LimitHeads(dlg::DialogModel& limits, bool lower) {
  // Taken once and handed to each head as `y`, which keeps them on one line. The gap fills the
  // place above the row labels.
  const int row = limits.Row();
  limits.Gap(row);
  if (lower) limits.Label(kStatic, IDS_LOWER_LIMIT).y = row;
  limits.Label(kStatic, IDS_UPPER_LIMIT).y = row;
}

int LimitRow(dlg::DialogModel& limits, int labelId, bool upperOnly) {
  const int row = limits.Row();
  limits.Label(kStatic, labelId).y = row;
  if (upperOnly) limits.Gap(row);
  return row;
}

void AfVoltageRow(dlg::DialogModel& limits, std::span<const Field> fields, int labelId, double maximum, size_t lower,
                  size_t upper) {
  const int row = LimitRow(limits, labelId);
  limits.Double(7015, BindAt(fields, lower), 0, maximum).y = row;
  limits.Double(7009, BindAt(fields, upper), 0, maximum).y = row;
}

void CarrierRows(dlg::DialogModel& limits, std::span<const Field> fields, int errorLabelId, int powerLabelId,
                 size_t errorUpper, size_t powerLower, size_t powerUpper) {
  // The frequency error has no lower limit, so `true` leaves that column empty and the field lands
  // under the upper head. AnalyzerRange uses id 7006 as well, so the two must not share a model.
  const int error = LimitRow(limits, errorLabelId, true);
  limits.Double(7006, BindAt(fields, errorUpper)).y = error;
  const int power = LimitRow(limits, powerLabelId);
  limits.Double(7018, BindAt(fields, powerLower)).y = power;
  limits.Double(7012, BindAt(fields, powerUpper)).y = power;
}

namespace {
// The description in its frame; the buttons after it stand below the frame.
void DescriptionGroup(dlg::DialogModel& model, std::span<const Field> fields, size_t description) {
  model.Group(kStatic, IDS_DESCRIPTION_GROUP);
  model.Text(kDescription, BindAt(fields, description));
  model.GroupEnd();
}
void CloseButtons(dlg::DialogModel& model) {
  model.Button(IDOK, 0, IDOK);
  model.Button(IDCANCEL, IDS_CANCEL, IDCANCEL);
}
}  // namespace

void DialogEnd(dlg::DialogModel& model, std::span<const Field> fields, size_t description) {
  DescriptionGroup(model, fields, description);
  CloseButtons(model);
}

void DialogEnd(dlg::DialogModel& model, std::span<const Field> fields, size_t description,
               const dlg::DialogModel& limits, int limitsTextId, size_t afLower, size_t afUpper) {
  DescriptionGroup(model, fields, description);
  const auto lower = static_cast<long>(afLower), upper = static_cast<long>(afUpper);
  // The result 0, unlike the ids OK and Cancel pass, leaves the configuration dialog open after
  // the click. The offsets are captured by value because they are parameters gone by then;
  // `limits` is held by reference.
  model.Button(kLimitsButton, limitsTextId, 0).onClick = [&limits, lower, upper](dlg::DialogSession& s) {
    // Only the AF voltage pair is put in order, and only after OK: 3 and 1 become 1 and 3. The
    // change goes to this session, so cancelling the configuration dialog still drops it.
    if (s.RunSubDialog(limits) == IDOK) SwapReversedLimits(s, lower, upper);
  };
  CloseButtons(model);
}

void KeepBoxedBits(dlg::DialogModel& model, std::initializer_list<BoxedWord> words) {
  // The words are copied into a vector because the initializer list's array dies with the caller's
  // statement, while the hook runs when the dialog opens. Assigning the hook replaces an earlier
  // one, so pass all words in a single call.
  model.onInit = [kept = std::vector<BoxedWord>(words)](dlg::DialogSession& s) {
    for (const BoxedWord& w : kept) {
      const auto offset = static_cast<long>(w.offset);
      // Clears the bits outside the mask in the working value: 0xF5 with mask 0x0F becomes 0x05.
      // The offset must be that of a 32-bit field.
      s.SetWorkingField(offset, s.WorkingField<uint32_t>(offset) & w.mask);
    }
  };
}

}  // namespace kav::amps
