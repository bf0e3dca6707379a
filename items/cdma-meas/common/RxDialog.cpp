// The receiver tests' dialog parts: the predefined-test list and the shared groups of edits.
#include "RxDialog.h"

#include <utility>

#include "kav/Dialogs.h"

namespace kav::cdmameas {

namespace {

// Builds a receiver test's dialog by adding frames, labels and edits to a DialogModel, each edit
// bound to one of the item's fields by its key. Number and Whole make the single edits, and the
// group methods string these together. The one matching action given to the constructor is hung on
// the edits that take part and, in Closing, on the dialog's opening, so that the selected list
// entry follows the values.
constexpr int kStatic = -1;

}  // namespace

// The table is captured by reference, so it must outlive the dialog that runs the action.
DialogAction MatchPreset(const RxPresetTable& t) {
  return [&t](dlg::DialogSession& s) { SelectMatchingPreset(s, kPredefinedList, t); };
}

// The model is held by reference and the fields as a span, so both must outlive this object.
RxDialog::RxDialog(dlg::DialogModel& model, std::span<const Field> fields, DialogAction match)
    : model_(model), fields_(fields), match_(std::move(match)) {}

void RxDialog::Opening(int pictureId, int bitmapId) {
  model_.Picture(pictureId, bitmapId);
  model_.Group(kStatic, kTextGroupPredefined);
}

dlg::Control& RxDialog::Presets(const RxPresetTable& t, size_t shown) {
  return PresetList(model_, kPredefinedList, kTextUserDefined, t, shown);
}

dlg::Control& RxDialog::List(const std::vector<int>& texts) {
  return PresetCombo(model_, kPredefinedList, kTextUserDefined, texts);
}

DialogAction RxDialog::Matched(int id) const {
  // Captures copies of the id and the action, not this object, so the handler stays usable after
  // the RxDialog is gone.
  return [id, match = match_](dlg::DialogSession& s) {
    // With "-7." or "-7.0" nothing runs and the list keeps its entry; "-7" and "-7.5" are matched.
    if (CompleteNumber(s.GetText(id))) match(s);
  };
}

dlg::Control& RxDialog::Number(int labelId, int id, const char* key, bool matching) {
  model_.Label(kStatic, labelId);
  dlg::Control& edit = model_.Double(id, Bind(fields_, key));
  if (matching) edit.onChange = Matched(id);
  return edit;
}

dlg::Control& RxDialog::Whole(int labelId, int id, const char* key) {
  model_.Label(kStatic, labelId);
  return model_.UInt(id, Bind(fields_, key));
}

void RxDialog::Channels() {
  model_.Group(kStatic, kTextGroupPhysical);
  Whole(kTextRfChannel, 7001, "RF Channel");
  Number(kTextLevelDbm, 7006, "RF Level", true);
  model_.Group(kStatic, kTextGroupFundamental);
  Whole(kTextChannel, 7004, "FCH");
  Number(kTextLevelDb, 7005, "FCH Level", true);
  Whole(kTextFrameOffset, 7008, "FCH Frame Offset");
}

dlg::Control& RxDialog::PnOffset(PnEntry entry) {
  model_.Group(kStatic, kTextGroupParameter);
  // Real binds the key as a decimal edit; the other two entries share the whole-number edit and
  // differ only in its fraction flag.
  if (entry == PnEntry::Real) return Number(kTextPnOffset, 7011, "PN Offset", false);
  dlg::Control& edit = Whole(kTextPnOffset, 7011, "PN Offset");
  edit.fraction = entry == PnEntry::WholeOfDecimal;
  return edit;
}

void RxDialog::Pilot() {
  model_.Group(kStatic, kTextGroupPilot);
  Number(kTextLevelDb, 7012, "Pilot Level", true);
}

void RxDialog::Limits(double confidenceMax) {
  model_.Group(kStatic, kTextGroupAttenuations);
  Number(kTextInput, 7009, "Attenuation In", false);
  Number(kTextOutput, 7010, "Attenuation Out", false);
  Whole(kTextAveraging, 7015, "RX Averaging");
  model_.Label(kStatic, kTextConfidence);
  // Made directly rather than through Number, which has no way to pass a range.
  model_.Double(7017, Bind(fields_, "Confidence Level"), 85.0, confidenceMax).onChange = Matched(7017);
  model_.Group(kStatic, kTextGroupUpper);
  model_.Label(kStatic, kTextFer);
  model_.Double(7016, Bind(fields_, "FER Upper Limit"), 0.0, 100.0).onChange = Matched(7016);
}

void RxDialog::Settings(PnEntry pn) {
  Channels();
  PnOffset(pn);
  Pilot();
  Limits(99.9);
}

void RxDialog::ToneGroup(int offsetId, const char* offsetKey, int levelId, const char* levelKey) {
  model_.Group(kStatic, kTextGroupGenerator);
  Number(kTextCwOffset, offsetId, offsetKey, true);
  Number(kTextCwLevel, levelId, levelKey, true);
}

void RxDialog::Generator(int attenuationId, const char* attenuationKey, int nameId, const char* nameKey,
                         TextEntry name) {
  Number(kTextGeneratorAttenuation, attenuationId, attenuationKey, false);
  model_.Label(kStatic, kTextAuxName);
  model_.Text(nameId, Bind(fields_, nameKey)).cut = name == TextEntry::CutToField;
}

void RxDialog::Closing(TextEntry description) {
  model_.Group(kStatic, kTextGroupDescription);
  model_.Text(9019, Bind(fields_, "Description")).cut = description == TextEntry::CutToField;
  model_.Button(IDOK, 0, IDOK);
  model_.Button(IDCANCEL, kTextCancel, IDCANCEL);
  // Selects the entry for the stored values before the operator has changed anything.
  model_.onInit = match_;
}

}  // namespace kav::cdmameas
