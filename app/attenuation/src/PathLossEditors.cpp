// The logic of the path-loss editors: forms, lists, the actions of their buttons and the save questions.
#include "kav/attenuation/PathLossEditors.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Text.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/attenuation/AttenuationStrings.h"
#include "kav/attenuation/PathLossTables.h"
#include "kav/ui/MessagesRules.h"
#include "kav/ui/SelectionDialogs.h"

namespace kav::attenuation {

namespace {

using kav::EqualNoCase;
using kav::FieldText;

// The program's string "The run goes on with the values entered for this phone; ...".
constexpr int kMsgRunKeepsValues = 30553;

// The limit counts bytes. The setters of the editors pass their texts through here, so a text that
// comes from a file or folder dialog obeys the same limit as a typed one.
std::string Cut(const std::string& text, size_t count) { return text.substr(0, std::min(text.size(), count)); }

// Phone type names and shortcuts sorted without regard to ASCII letter case.
bool LessNoCase(std::string_view a, std::string_view b) {
  // Letters outside ASCII are not folded. The casts to unsigned char make their bytes sort after
  // the ASCII letters (\344 is 228, 'z' is 122); with a signed char they would come first.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(kav::LowerAscii(x)) < static_cast<unsigned char>(kav::LowerAscii(y));
  });
}

// A table text with one placeholder (the texts hold "%s" or "%i"), filled without scanning
// the inserted text again.
std::string Fill(const std::string& text, std::string_view placeholder, const std::string& value) {
  const size_t at = text.find(placeholder);
  // A text without the placeholder comes back as it is, so the value is missing from the message
  // but nothing fails.
  if (at == std::string::npos) return text;
  return text.substr(0, at) + value + text.substr(at + placeholder.size());
}

// Turns the zero-based selection into a position: selection 2 of 7 gives "Entry 3/7", no selection
// (-1) gives "Entry 0/7". The first Fill uses up the first "%i" and inserts nothing but digits, so
// the second one finds the placeholder of the total.
std::string CounterText(int selection, size_t count) {
  const std::string text = Fill(AttString(IDS_ENTRY_COUNTER), "%i", kav::Format("%i", selection >= 0 ? selection + 1 : 0));
  return Fill(text, "%i", kav::Format("%i", static_cast<int>(count)));
}

void ShowMessage(const std::string& text) { kav::MessageBox(text, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION); }

// An entry that would not read back as it was stored is refused before anything is written;
// the form keeps what the operator typed.
template <typename Entry>
bool Storable(const Entry& entry, const std::string& key) {
  // The check comes with its own message, so callers just have to stop on false, before they clear
  // a field or touch the file. `key` is used for the wording alone.
  const StoreProblem problem = CheckEntryForStore(entry);
  if (problem == StoreProblem::None) return true;
  ShowMessage(StoreProblemText(key, problem));
  return false;
}

// Covers the fields that the TAC and shortcut entries have in common. Losses, bands and the key
// are set by the BuildEntry of the editor.
template <typename Entry>
void StoreFields(Entry& e, const PlacementFields& fields) {
  kav::CopyText(e.Picturefile, sizeof e.Picturefile, fields.picture.c_str());
  kav::CopyText(e.Position, sizeof e.Position, fields.position.c_str());
  e.RequiresHandling = fields.handling ? 1 : 0;
}

// The reverse of StoreFields. A handling flag other than 0 counts as set, and goes back as 1 when
// the entry is built again.
template <typename Entry>
PlacementFields FieldsOf(const Entry& e) {
  PlacementFields fields;
  fields.picture = FieldText(e.Picturefile);
  fields.position = FieldText(e.Position);
  fields.handling = e.RequiresHandling != 0;
  return fields;
}

template <typename List>
void SortList(List& list, bool (*less)(const typename List::Entry&, const typename List::Entry&)) {
  // Works on a copy, since the list is emptied before it is filled again in the new order.
  // Afterwards an index into the list is also the row of the item texts that the editors make from
  // it.
  std::vector<typename List::Entry> entries = list.Entries();
  // Stable: of two entries with the same key the one read first stays first, as the lookup takes it.
  std::stable_sort(entries.begin(), entries.end(), less);
  list.RemoveAll();
  for (const auto& e : entries) list.Add(e);
}

// The name comes before the TAC so that entries of one phone type lie side by side. Next and
// Previous depend on that: they walk until the name changes.
bool TacOrder(const TacAttenuationEntry& a, const TacAttenuationEntry& b) {
  const std::string na = FieldText(a.Mobiletype), nb = FieldText(b.Mobiletype);
  if (LessNoCase(na, nb)) return true;
  if (LessNoCase(nb, na)) return false;
  return a.TAC < b.TAC;
}

template <typename Entry>
bool ShortcutOrder(const Entry& a, const Entry& b) {
  // Shortcuts that differ just in letter case count as equal here, so the stable sort leaves them
  // in the order they were read.
  return LessNoCase(FieldText(a.Shortcut), FieldText(b.Shortcut));
}

// The first entry of each phone type (names compared without regard to letter case), in list order.
TacAttenuationList PhoneTypesOf(const TacAttenuationList& all) {
  // With the entries A/100, a/200 and B/300 the result is A/100 and B/300. Which entry stands for
  // a type depends on the order of `all`: after TacOrder it is the one with the lowest TAC, in
  // file order the one read first.
  TacAttenuationList types;
  for (const TacAttenuationEntry& e : all.Entries()) {
    const bool known = std::any_of(types.Entries().begin(), types.Entries().end(), [&](const TacAttenuationEntry& t) {
      return EqualNoCase(FieldText(t.Mobiletype), FieldText(e.Mobiletype));
    });
    if (!known) types.Add(e);
  }
  return types;
}

// ---- The values of the two shortcut kinds

void LoadValues(BandPages& pages, const ShortcutAttenuationEntry& e) { pages.Load(e.Loss, e.SelectedBands); }
// These overloads, down to AppendOne, are what lets one editor template serve both kinds of phone:
// the compiler picks them by the types of the values and the entry. A further kind would need its
// own full set.
void LoadValues(C2kValues& values, const C2kAttenuationEntry& e) {
  for (int i = 0; i < kC2kLosses; ++i) values.SetLoss(i, e.Loss[i]);
}
// An empty form does not mean no bands: the losses are zero, but the default bands are checked.
void ClearValues(BandPages& pages) {
  const double zeros[kGsmWcdmaLosses] = {};
  pages.Load(zeros, kDefaultSelectedBands);
}
void ClearValues(C2kValues& values) { values.Clear(); }
// Losses and mask go together, and the losses of unchecked bands are stored too, so unchecking a
// band does not drop its numbers.
void StoreValues(const BandPages& pages, ShortcutAttenuationEntry& e) {
  pages.CopyLosses(e.Loss);
  e.SelectedBands = pages.Mask();
}
void StoreValues(const C2kValues& values, C2kAttenuationEntry& e) {
  for (int i = 0; i < kC2kLosses; ++i) e.Loss[i] = values.Loss(i);
}

bool ReadList(ShortcutAttenuationList& list, const TableLocation& where) { return ReadShortcutDatabase(list, where); }
bool ReadList(C2kAttenuationList& list, const TableLocation& where) { return ReadC2kDatabase(list, where); }
bool WriteList(const ShortcutAttenuationList& list, const TableLocation& where) { return WriteShortcutDatabase(list, where); }
bool WriteList(const C2kAttenuationList& list, const TableLocation& where) { return WriteC2kDatabase(list, where); }
bool AppendOne(const ShortcutAttenuationEntry& e, const TableLocation& where) { return AppendShortcutEntry(e, where); }
bool AppendOne(const C2kAttenuationEntry& e, const TableLocation& where) { return AppendC2kEntry(e, where); }

}  // namespace

namespace editordlg {
// The last six ids alternate between two runs (index 18 is 1230, 19 is 1233, 20 is 1231), so they
// cannot be computed from the index. An index out of range gives 0.
int C2kFieldId(int lossIndex) {
  constexpr int kIds[kC2kLosses] = {1157, 1158, 1159, 1160, 1161, 1162, 1163, 1164, 1165, 1166, 1167, 1168,
                                    1169, 1170, 1171, 1172, 1173, 1174, 1230, 1233, 1231, 1234, 1232, 1235};
  return lossIndex >= 0 && lossIndex < kC2kLosses ? kIds[lossIndex] : 0;
}
}  // namespace editordlg

// ===== Shared pieces

MultipleTacAnswer AskMultipleTac() {
  kav::dlg::DialogModel m(AttenuationModule(), editordlg::IDD_MULTIPLE_TAC, IDS_MULTIPLE_TAC);
  m.Picture(-1, kav::app::kStandardPicture);
  m.Label(-1, IDS_MORE_THAN_ONE_TAC);
  m.Button(editordlg::IDC_SAVE_ALL_TACS, IDS_SAVE_FOR_ALL_TACS, editordlg::IDC_SAVE_ALL_TACS);
  m.Button(editordlg::IDC_SAVE_THIS_TAC, IDS_SAVE_FOR_THIS_TAC, editordlg::IDC_SAVE_THIS_TAC);
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  switch (kav::dlg::RunDialog(m, nullptr, 0)) {
    case editordlg::IDC_SAVE_ALL_TACS: return MultipleTacAnswer::AllTacs;
    case editordlg::IDC_SAVE_THIS_TAC: return MultipleTacAnswer::ThisTac;
    // Whatever is not one of the two save buttons counts as cancel, so a dialog closed in another
    // way changes nothing.
    default: return MultipleTacAnswer::Cancel;
  }
}

bool AskChangeValues() {
  kav::dlg::DialogModel m(AttenuationModule(), editordlg::IDD_CHANGE_VALUES, IDS_CHANGE_VALUES);
  m.Picture(-1, kav::app::kStandardPicture);
  m.Button(kav::IDOK, IDS_SAVE_CHANGES, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  // Just the save button gives true. Callers ask before they alter the list, so a refusal leaves
  // nothing to take back.
  return kav::dlg::RunDialog(m, nullptr, 0) == kav::IDOK;
}

PicturePaths LoadPictures(const std::string& pictureFolder, const std::string& pictureFile) {
  PicturePaths paths;
  paths.phone = PictureInFolder(pictureFolder, pictureFile);
  // A name that would leave the folder shows neither picture; the position picture lies
  // beside the phone picture, in the same folder of the name.
  if (!paths.phone.empty()) paths.position = PictureInFolder(pictureFolder, PositionPictureName(pictureFile));
  return paths;
}

// invalid_ holds the ids of the fields that do not parse at present, each with whether it wants an
// integer. A field leaves it as soon as its text is valid again.
void FieldErrors::Set(int id, bool invalid, bool integer) {
  if (invalid) invalid_[id] = integer;
  else invalid_.erase(id);
}

// Shows one message however many fields are wrong, worded for the first one in invalid_. The
// editors in this file do not look at the result: they tell the operator and go on with the last
// valid numbers.
bool FieldErrors::Report() const {
  if (invalid_.empty()) return true;
  ShowMessage(invalid_.begin()->second ? kav::dlg::MsgEnterInteger() : kav::dlg::MsgEnterNumber());
  return false;
}

void StoreDirectorySettings(ConfigRecord& config, const std::string& databaseDir, const std::optional<std::string>& bitmapDir) {
  kav::CopyText(config.tacDatabaseDir, sizeof config.tacDatabaseDir, databaseDir.c_str());
  // Without a value the picture directory of the settings stays as it is, which is what the
  // default editors need, as they have no such field. An empty string is different: it is stored.
  if (bitmapDir) kav::CopyText(config.tacBitmapDir, sizeof config.tacBitmapDir, bitmapDir->c_str());
}

// ===== Default tables

DefaultTacEditor::DefaultTacEditor(ConfigRecord& config, std::string directory)
    : config_(config), programDir_(config.programDir), directory_(Cut(directory, kTypedDirectoryChars)) {}

void DefaultTacEditor::Open() { Read(); }

// The pages are filled from working_ even when the read fails; warning_ then records the failure.
// The error marks go because the fields now show numbers that came from the entry and not from
// typing.
void DefaultTacEditor::Read() {
  warning_ = !ReadDefaultAttenuation(working_, TableLocation{programDir_, directory_, programDir_});
  pages_.Load(working_.Loss, working_.SelectedBands);
  errors_ = FieldErrors();
}

void DefaultTacEditor::SetDirectory(const std::string& text) {
  directory_ = Cut(text, kTypedDirectoryChars);
  // The settings take the directory at once, before the table is read, so they hold it even if
  // that read fails or the dialog is left without OK.
  StoreDirectorySettings(config_, directory_, std::nullopt);
  // The values typed so far give way to those of the table read now (or of the last one read).
  Read();
}

// No folder chosen means the present directory is set again, so the table is read anew and the
// values typed since are replaced in this case too.
void DefaultTacEditor::FolderChosen(const std::optional<std::string>& chosen) {
  SetDirectory(chosen ? FolderFieldText(*chosen, programDir_) : directory_);
}

EditorEnd DefaultTacEditor::Ok() {
  errors_.Report();
  // Starts from the entry as read, so fields that this dialog does not edit go back to the file
  // unchanged; losses and bands are then laid over it.
  TacAttenuationEntry entry = working_;
  pages_.CopyLosses(entry.Loss);
  entry.SelectedBands = pages_.Mask();
  // A failed write tells the operator itself; the dialog closes as after a good one.
  WriteDefaultAttenuation(entry, TableLocation{programDir_, directory_, programDir_});
  return EditorEnd::Ok;
}

DefaultC2kEditor::DefaultC2kEditor(ConfigRecord& config, std::string directory)
    : config_(config), programDir_(config.programDir), directory_(Cut(directory, kTypedDirectoryChars)) {}

// Unlike the GSM/WCDMA default editor, this one keeps the typed texts and not numbers. The entry
// must be read first, since ShowEntry makes the texts from it.
void DefaultC2kEditor::Open() {
  Read();
  ShowEntry();
}

// Leaves texts_ alone, so the fields go on showing the old table until ShowEntry runs; both
// callers do that next.
void DefaultC2kEditor::Read() {
  warning_ = !ReadDefaultC2kAttenuation(working_, TableLocation{programDir_, directory_, programDir_});
}

void DefaultC2kEditor::ShowEntry() {
  for (int i = 0; i < kC2kLosses; ++i) texts_[i] = NumberFieldText(working_.Loss[i]);
}

// Stores the text unchecked, so the field can hold half-typed input. It is parsed when
// FieldInvalid or Ok asks for it.
void DefaultC2kEditor::SetValueText(int index, const std::string& text) {
  if (index >= 0 && index < kC2kLosses) texts_[index] = text;
}

// An index out of range counts as not invalid, since there is no field to complain about.
bool DefaultC2kEditor::FieldInvalid(int index) const {
  double ignored = 0;
  return index >= 0 && index < kC2kLosses && !ParseNumberField(texts_[index], ignored);
}

// Despite its name it stores nothing: it looks for the first field without a number, shows one
// message for it and returns. Ok does the parsing into the entry itself.
void DefaultC2kEditor::TakeFields() {
  for (int i = 0; i < kC2kLosses; ++i) {
    if (FieldInvalid(i)) {
      ShowMessage(kav::dlg::MsgEnterNumber());
      return;
    }
  }
}

void DefaultC2kEditor::SetDirectory(const std::string& text) {
  // The check has to come first, as Read and ShowEntry below replace the texts it looks at.
  TakeFields();
  directory_ = Cut(text, kTypedDirectoryChars);
  StoreDirectorySettings(config_, directory_, std::nullopt);
  Read();
  ShowEntry();
}

void DefaultC2kEditor::FolderChosen(const std::optional<std::string>& chosen) {
  SetDirectory(chosen ? FolderFieldText(*chosen, programDir_) : directory_);
}

EditorEnd DefaultC2kEditor::Ok() {
  TakeFields();
  // With 2 and 3 as the first two losses read, and "1.5" and "abc" in their fields, the entry gets
  // 1.5 and 3.
  C2kAttenuationEntry entry = working_;
  // A field that holds no number keeps the value last read.
  for (int i = 0; i < kC2kLosses; ++i) ParseNumberField(texts_[i], entry.Loss[i]);
  WriteDefaultC2kAttenuation(entry, TableLocation{programDir_, directory_, programDir_});
  return EditorEnd::Ok;
}

// ===== What the database editors share

DatabaseEditorBase::DatabaseEditorBase(ConfigRecord& config, const std::string& tablePath, const std::string& databaseDir,
                                       const std::string& bitmapDir, bool plain)
    : config_(config),
      programDir_(config.programDir),
      databaseDir_(Cut(databaseDir, kTypedDirectoryChars)),
      bitmapDir_(Cut(bitmapDir, kTypedDirectoryChars)),
      plain_(plain) {
  // The path is traced here but not kept by this constructor; the directory that the operator can
  // change is held in databaseDir_.
  kav::Trace("Attenuation Table Pathname: %s\n", tablePath.c_str());
}

std::string DatabaseEditorBase::Counter() const { return CounterText(CounterSelection(), CounterCount()); }

// Resolved anew at each call, so a changed picture directory counts from the next picture on.
std::string DatabaseEditorBase::PictureFolder() const { return ResolveDirectorySetting(bitmapDir_, programDir_); }

void DatabaseEditorBase::SetPicture(const std::string& text) {
  fields_.picture = Cut(text, kTypedPictureChars);
  ShowPictures();
}

void DatabaseEditorBase::SetPosition(const std::string& text) { fields_.position = Cut(text, kTypedPositionChars); }

void DatabaseEditorBase::SetHandling(bool on) { fields_.handling = on; }

void DatabaseEditorBase::SetDatabaseDir(const std::string& text) {
  databaseDir_ = Cut(text, kTypedDirectoryChars);
  ApplyDirectories();
}

void DatabaseEditorBase::SetBitmapDir(const std::string& text) {
  bitmapDir_ = Cut(text, kTypedDirectoryChars);
  ApplyDirectories();
}

void DatabaseEditorBase::FolderChosen(bool databaseField, const std::optional<std::string>& chosen) {
  // The choice yields a reference, so one assignment serves both directory fields. Without a
  // chosen folder neither changes, yet the directories are still applied and the lists read again
  // below.
  if (chosen) (databaseField ? databaseDir_ : bitmapDir_) = Cut(FolderFieldText(*chosen, programDir_), kTypedDirectoryChars);
  ApplyDirectories();
}

void DatabaseEditorBase::ApplyDirectories() {
  // The settings keep the directories whatever the editor's result.
  StoreDirectorySettings(config_, databaseDir_, bitmapDir_);
  // The concrete editor decides how to read again. Both kinds select the first entry afterwards
  // and load the form from it, so values typed before a change of directory are gone.
  ReloadAfterDirectories();
}

void DatabaseEditorBase::BrowsePicture() {
  std::string chosen;
  // A cancelled dialog leaves the picture name and the pictures shown as they were.
  if (!kav::ui::RunSelectFileDialog({PictureFolder(), "BMP", false, "POS_"}, chosen)) return;
  fields_.picture = Cut(chosen, kTypedPictureChars);
  ShowPictures();
}

// ===== The TAC database editor

TacDatabaseEditor::TacDatabaseEditor(ConfigRecord& config, const TacEditorRequest& request, const TacAttenuationEntry* given)
    : DatabaseEditorBase(config, request.tablePath, request.databaseDir, request.bitmapDir, request.tac == 0 && given == nullptr),
      givenTac_(request.tac),
      tacGiven_(request.tac != 0),
      entryGiven_(given != nullptr) {
  // Copied, so the caller's entry need not outlive the constructor. The plain form is the one with
  // neither a TAC nor an entry given.
  if (given != nullptr) givenEntry_ = *given;
}

// A given entry decides before a given TAC, because a request for the given-entry form can carry a
// TAC as well.
TacDatabaseEditor::Form TacDatabaseEditor::GetForm() const {
  if (entryGiven_) return Form::GivenEntry;
  return tacGiven_ ? Form::NewPhone : Form::Plain;
}

std::string TacDatabaseEditor::TacLabel() const { return AttString(tacGiven_ ? IDS_FOUND_TAC : IDS_TAC_LABEL); }

void TacDatabaseEditor::Open() {
  ReloadDatabase();
  // Told once on opening. Later reads of the same table, after an update or a change of directory,
  // do not repeat the message.
  TellUnreadLines(allEntries_.UnreadLines());
  typeSelection_ = typeItems_.empty() ? -1 : 0;
  pages_.SelectPage(0);
  // Has to happen before the early return paths below: ShowSelectedEntry leaves a given TAC alone
  // while a type is selected, and the given-entry form does not call it here.
  if (tacGiven_) tacField_ = givenTac_;
  if (!entryGiven_) {
    ShowSelectedEntry();
    return;
  }
  // The given entry's bands are offered over what the database holds for its TAC.
  const int found = FindTac(allEntries_, givenTac_);
  typeSelection_ = -1;
  if (found >= 0) {
    const TacAttenuationEntry stored = allEntries_.GetAt(found);
    for (size_t i = 0; i < typeItems_.size(); ++i) {
      if (EqualNoCase(typeItems_[i], FieldText(stored.Mobiletype))) {
        typeSelection_ = static_cast<int>(i);
        break;
      }
    }
    // The stored losses are loaded with no band checked; the loop below then sets the checks from
    // the given entry alone.
    pages_.Load(stored.Loss, 0);
    fields_ = FieldsOf(stored);
    ShowPictures();
  }
  // A given mask of 4 checks band 2 and replaces its losses 10 to 15, while the losses of the
  // other bands keep the stored values, or what the pages held if the TAC was not found.
  for (int band = 0; band < kGsmWcdmaBands; ++band) {
    const bool selected = (givenEntry_.SelectedBands & (int32_t{1} << band)) != 0;
    pages_.SetFlag(band, selected);
    if (!selected) continue;
    for (int range = 0; range < RangesOfBand(band); ++range)
      for (int direction = 0; direction < 2; ++direction) {
        const int index = LossIndex(band, range, direction);
        pages_.SetLoss(index, givenEntry_.Loss[index]);
      }
  }
}

void TacDatabaseEditor::ReloadDatabase() {
  warning_ = !GetAttenuationList(allEntries_, Where());
  // Sorted before PhoneTypesOf runs, so the entry that stands for a type is the one with its
  // lowest TAC.
  SortList(allEntries_, TacOrder);
  phoneTypes_ = PhoneTypesOf(allEntries_);
  // With a given TAC the list offers one row per phone type, otherwise one per entry. EntryOfItem
  // and SelectItemOfTac make the same choice; all three must agree, or a row would lead to another
  // phone.
  const TacAttenuationList& shown = tacGiven_ ? phoneTypes_ : allEntries_;
  typeItems_.clear();
  for (const TacAttenuationEntry& e : shown.Entries()) typeItems_.push_back(FieldText(e.Mobiletype));
  // Old row numbers mean nothing after a reload. A caller that keeps the dialog open has to select
  // again and show the entry.
  typeSelection_ = -1;
}

TacAttenuationEntry TacDatabaseEditor::EntryOfItem(int item) const {
  return (tacGiven_ ? phoneTypes_ : allEntries_).GetAt(item);
}

void TacDatabaseEditor::ShowSelectedEntry() {
  // The fields are about to be rewritten, so complaints about their former texts no longer apply.
  errors_ = FieldErrors();
  if (typeSelection_ >= 0) {
    const TacAttenuationEntry e = EntryOfItem(typeSelection_);
    pages_.Load(e.Loss, e.SelectedBands);
    fields_ = FieldsOf(e);
    // With a given TAC the field keeps it: choosing a type copies its values to that TAC.
    if (!tacGiven_) tacField_ = e.TAC;
    ShowPictures();
    return;
  }
  // Nothing selected: zero losses, the default bands, no placement texts and no pictures. The TAC
  // field falls back to the given one, or to 0.
  const double zeros[kGsmWcdmaLosses] = {};
  pages_.Load(zeros, kDefaultSelectedBands);
  fields_ = PlacementFields();
  tacField_ = tacGiven_ ? givenTac_ : 0;
  pictures_ = PicturePaths();
}

void TacDatabaseEditor::SelectType(int index) {
  typeSelection_ = index >= 0 && index < static_cast<int>(typeItems_.size()) ? index : -1;
  ShowSelectedEntry();
}

void TacDatabaseEditor::SetNewType(const std::string& text) { newType_ = Cut(text, kTypedNameChars); }

void TacDatabaseEditor::SetTacText(const std::string& text) {
  int32_t value = 0;
  const bool ok = ParseIntegerField(text, value);
  // A text that is no integer leaves the last valid TAC in place and marks the field, so Update
  // and Next report it and work with that last number.
  if (ok) tacField_ = value;
  errors_.Set(editordlg::IDC_TAC, !ok, true);
}

void TacDatabaseEditor::ReloadAfterDirectories() {
  ReloadDatabase();
  typeSelection_ = typeItems_.empty() ? -1 : 0;
  ShowSelectedEntry();
}

TacAttenuationEntry TacDatabaseEditor::BuildEntry(int32_t tac) const {
  // The name stays empty here; each caller copies it in before the entry is checked, compared or
  // stored.
  TacAttenuationEntry e{};
  pages_.CopyLosses(e.Loss);
  StoreFields(e, fields_);
  e.TAC = tac;
  e.SelectedBands = pages_.Mask();
  return e;
}

// When the list shows one row per type, a TAC that is not the one standing for its type is not
// found and no row is selected. Update allows for this by falling back on the stored name.
void TacDatabaseEditor::SelectItemOfTac(int32_t tac) {
  typeSelection_ = -1;
  const TacAttenuationList& shown = tacGiven_ ? phoneTypes_ : allEntries_;
  for (int i = 0; i < shown.GetCount(); ++i) {
    if (shown.GetAt(i).TAC == tac) {
      typeSelection_ = i;
      return;
    }
  }
}

EditorEnd TacDatabaseEditor::Update() {
  errors_.Report();
  const int32_t tac = tacField_;
  // The TAC alone decides between the two paths: an unknown one is appended as a new entry, a
  // known one is changed in place or refused with a message.
  const int stored = FindTac(allEntries_, tac);
  if (stored < 0) {
    TacAttenuationEntry e = BuildEntry(tac);
    std::string name = newType_;
    // Without a typed name the new TAC is added to the selected phone type.
    if (name.empty()) {
      if (typeSelection_ < 0) {
        ShowMessage(AttString(IDS_DEFINE_PHONE_TYPE));
        return EditorEnd::Stay;
      }
      name = FieldText(EntryOfItem(typeSelection_).Mobiletype);
    }
    kav::CopyText(e.Mobiletype, sizeof e.Mobiletype, name.c_str());
    if (!Storable(e, name)) return EditorEnd::Stay;
    // Cleared after the check, so a refused entry leaves the typed name in its field.
    newType_.clear();
    AppendTacEntry(e, Where());
  } else {
    const TacAttenuationEntry current = allEntries_.GetAt(stored);
    const std::string storedName = FieldText(current.Mobiletype);
    // A typed name means a new phone, but this TAC already has one. After the message the code
    // falls through to the reload, which brings back the stored entry.
    if (!newType_.empty()) {
      ShowMessage(Fill(AttString(IDS_TAC_OTHER_PHONE), "%s", storedName));
    } else {
      TacAttenuationEntry changed = BuildEntry(tac);
      // Without a selected type (after a write whose TAC was not read back) the stored name counts.
      const std::string name = GetForm() == Form::GivenEntry || typeSelection_ < 0
                                   ? storedName
                                   : FieldText(EntryOfItem(typeSelection_).Mobiletype);
      kav::CopyText(changed.Mobiletype, sizeof changed.Mobiletype, name.c_str());
      // The TAC field can be typed freely, so it may hold a number of phone B while type A is
      // selected. Storing would then put A's values on B's entry.
      if (!EqualNoCase(name, storedName)) {
        ShowMessage(Fill(AttString(IDS_TAC_OTHER_PHONE), "%s", storedName));
      } else if (!EntriesEqual(current, changed)) {
        if (!Storable(changed, name)) return EditorEnd::Stay;
        // The comparison ignores letter case, like the grouping in PhoneTypesOf, so the question
        // appears for the same entries that share one row there.
        const auto sameType = std::count_if(allEntries_.Entries().begin(), allEntries_.Entries().end(),
                                            [&](const TacAttenuationEntry& e) { return EqualNoCase(FieldText(e.Mobiletype), name); });
        bool write = false;
        if (sameType > 1) {
          const MultipleTacAnswer answer = AskMultipleTac();
          if (answer != MultipleTacAnswer::Cancel) {
            // Alters the list in memory; the file follows with the write below. On cancel neither
            // is touched.
            ApplyTacChange(allEntries_, stored, changed, answer == MultipleTacAnswer::AllTacs);
            write = true;
          }
        } else if (AskChangeValues()) {
          ApplyTacChange(allEntries_, stored, changed, false);
          write = true;
        }
        if (write) WriteTacDatabase(allEntries_, Where());
      }
    }
  }
  // Reads the file back whatever happened above, so the form shows what the database really holds,
  // also after a failed write, a refusal or a cancelled question.
  ReloadDatabase();
  if (GetForm() == Form::GivenEntry) return EditorEnd::Ok;
  // Selected by TAC and not by the old row, since a new or changed entry can land elsewhere in the
  // sorted list.
  SelectItemOfTac(tac);
  ShowSelectedEntry();
  return EditorEnd::Stay;
}

EditorEnd TacDatabaseEditor::Ok() {
  // The other two forms do not end this way: the given-entry form ends through Update, and the
  // plain form stays open.
  if (GetForm() != Form::NewPhone) return EditorEnd::Stay;
  errors_.Report();
  TacAttenuationEntry e = BuildEntry(givenTac_);
  std::string name = newType_;
  if (name.empty()) {
    // Without a name there is no phone to store: the editor ends as cancelled.
    if (typeSelection_ < 0) return EditorEnd::Cancel;
    name = FieldText(EntryOfItem(typeSelection_).Mobiletype);
  }
  kav::CopyText(e.Mobiletype, sizeof e.Mobiletype, name.c_str());
  if (!Storable(e, name)) return EditorEnd::Stay;
  // A failed append has told the operator; the run takes the phone as entered all the same.
  AppendTacEntry(e, Where());
  // Set on this path alone, so callers should use the result entry just when the editor ended with
  // OK.
  resultEntry_ = e;
  return EditorEnd::Ok;
}

void TacDatabaseEditor::DeleteEntry() {
  if (GetForm() != Form::Plain || typeSelection_ < 0) return;
  // In the plain form the list shows allEntries_ itself, so the selected row is also the index to
  // remove.
  allEntries_.RemoveAt(typeSelection_);
  WriteTacDatabase(allEntries_, Where());
  ReloadDatabase();
  typeSelection_ = typeItems_.empty() ? -1 : 0;
  ShowSelectedEntry();
}

void TacDatabaseEditor::Next() {
  if (GetForm() != Form::Plain || allEntries_.GetCount() == 0) return;
  errors_.Report();
  // Starts from the TAC in the field and not from the selected row, so a typed number works as a
  // jump: the search runs from that phone. A TAC that is not in the database moves nothing.
  const int from = FindTac(allEntries_, tacField_);
  if (from < 0) return;
  const std::string name = FieldText(allEntries_.GetAt(from).Mobiletype);
  // With A/1, A/2 and B/3 sorted, and TAC 1 in the field, the walk skips A/2 and stops at B/3.
  // From the last phone type the loop ends without a change.
  for (int i = from; i < allEntries_.GetCount(); ++i) {
    if (!EqualNoCase(FieldText(allEntries_.GetAt(i).Mobiletype), name)) {
      typeSelection_ = i;
      ShowSelectedEntry();
      return;
    }
  }
}

void TacDatabaseEditor::Previous() {
  if (GetForm() != Form::Plain || allEntries_.GetCount() == 0) return;
  errors_.Report();
  int from = -1;
  // Searches from the end, so of several entries with this TAC the last one counts, whereas Next
  // uses the result of FindTac.
  for (int i = allEntries_.GetCount() - 1; i >= 0; --i) {
    if (allEntries_.GetAt(i).TAC == tacField_) {
      from = i;
      break;
    }
  }
  // Covers both a TAC that was not found (-1) and the first entry, which has nothing before it.
  if (from <= 0) return;
  const std::string name = FieldText(allEntries_.GetAt(from).Mobiletype);
  // Walking backwards meets the previous type at its last entry: with A/1, A/2 and B/3, going back
  // from B/3 selects A/2 and not A/1.
  for (int i = from; i >= 0; --i) {
    if (!EqualNoCase(FieldText(allEntries_.GetAt(i).Mobiletype), name)) {
      typeSelection_ = i;
      ShowSelectedEntry();
      return;
    }
  }
}

// ===== The shortcut database editors

void C2kValues::Clear() {
  for (double& v : loss_) v = 0.0;
}

template <typename Kind>
ShortcutDatabaseEditor<Kind>::ShortcutDatabaseEditor(ConfigRecord& config, const ShortcutEditorRequest& request, bool newPhone)
    : DatabaseEditorBase(config, request.tablePath, request.databaseDir, request.bitmapDir, !newPhone),
      shortcutIniPath_(request.shortcutIniPath),
      givenShortcut_(request.shortcut),
      section_(request.sectionNumber) {}

template <typename Kind>
bool ShortcutDatabaseEditor<Kind>::ImportEnabled() const {
  // In the plain form the imported values need a shortcut to belong to, so a row in one of the two
  // lists must be selected. The new-phone form has its shortcut from the start.
  return NewPhoneForm() || definedSelection_ >= 0 || undefinedSelection_ >= 0;
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::Open() {
  // Set once here, since LoadSelectedEntry does not touch the shortcut of the new-phone form when
  // nothing is selected.
  if (NewPhoneForm()) currentShortcut_ = givenShortcut_;
  RefreshLists();
  TellUnreadLines(entries_.UnreadLines());
  // The new-phone form opens with no row selected and so with empty values, even if the database
  // has entries.
  definedSelection_ = PlainForm() && !definedItems_.empty() ? 0 : -1;
  undefinedSelection_ = -1;
  LoadSelectedEntry();
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::RefreshLists() {
  warning_ = !ReadList(entries_, Where());
  // Sorted before the item texts are made, so row i of definedItems_ is entry i of entries_.
  // LoadSelectedEntry and DeleteEntry use the row as an index on that ground.
  SortList(entries_, ShortcutOrder<Entry>);
  definedItems_.clear();
  for (const Entry& e : entries_.Entries()) definedItems_.push_back(FieldText(e.Shortcut));
  // A key counts as defined when the database holds it as far as the field keeps it, which is
  // also how a run finds the phone: a longer key is stored and found by its first characters.
  undefinedItems_.clear();
  // The section is read from the file again at each refresh, so a new section number or an entry
  // just stored moves keys in or out of this list.
  for (const std::string& key : kav::ui::ReadShortcutSection(shortcutIniPath_, section_))
    if (FindShortcut(entries_, key) < 0) undefinedItems_.push_back(key);
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::LoadSelectedEntry() {
  errors_ = FieldErrors();
  // A defined row goes before an undefined one. The select methods clear the other list's
  // selection, so the two are not set together.
  if (definedSelection_ >= 0 && definedSelection_ < entries_.GetCount()) {
    const Entry e = entries_.GetAt(definedSelection_);
    LoadValues(values_, e);
    currentShortcut_ = FieldText(e.Shortcut);
    fields_ = FieldsOf(e);
    ShowPictures();
    return;
  }
  ClearValues(values_);
  fields_ = PlacementFields();
  if (PlainForm()) {
    const bool undefined = undefinedSelection_ >= 0 && undefinedSelection_ < static_cast<int>(undefinedItems_.size());
    // Choosing an undefined key makes it the current shortcut with empty values, so the next
    // Update finds no stored entry and appends one under that key.
    currentShortcut_ = undefined ? undefinedItems_[static_cast<size_t>(undefinedSelection_)] : std::string();
  }
  pictures_ = PicturePaths();
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::SelectDefined(int index) {
  definedSelection_ = index >= 0 && index < static_cast<int>(definedItems_.size()) ? index : -1;
  undefinedSelection_ = -1;
  LoadSelectedEntry();
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::SelectUndefined(int index) {
  undefinedSelection_ = index >= 0 && index < static_cast<int>(undefinedItems_.size()) ? index : -1;
  definedSelection_ = -1;
  LoadSelectedEntry();
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::Next() {
  if (definedItems_.empty()) return;
  // Without a selection, for instance while an undefined key is shown, the first step goes to the
  // first defined shortcut. At the last one the selection stays; it does not wrap around.
  if (definedSelection_ < 0) definedSelection_ = 0;
  else if (definedSelection_ + 1 < static_cast<int>(definedItems_.size())) ++definedSelection_;
  undefinedSelection_ = -1;
  LoadSelectedEntry();
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::Previous() {
  if (definedItems_.empty()) return;
  // Like Next, it goes to the first row when nothing is selected, and stops there instead of
  // wrapping around.
  if (definedSelection_ < 0) definedSelection_ = 0;
  else if (definedSelection_ > 0) --definedSelection_;
  undefinedSelection_ = -1;
  LoadSelectedEntry();
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::SetSectionText(const std::string& text) {
  int32_t value = 0;
  const bool ok = ParseIntegerField(text, value);
  errors_.Set(editordlg::IDC_SECTION, !ok, true);
  // A text that is no integer keeps the old section and both lists; the mark set above makes the
  // next Update or Ok report it.
  if (!ok) return;
  section_ = value;
  // The cdma2000 editor takes the new number at its next refresh of the lists.
  if constexpr (std::is_same_v<Kind, GsmWcdmaShortcutKind>) {
    // The lists must be read with the new number before the selections are cleared and the form
    // emptied, as the old row of the undefined list may now name another key.
    RefreshLists();
    definedSelection_ = -1;
    undefinedSelection_ = -1;
    LoadSelectedEntry();
  }
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::ReloadAfterDirectories() {
  RefreshLists();
  definedSelection_ = definedItems_.empty() ? -1 : 0;
  undefinedSelection_ = -1;
  LoadSelectedEntry();
}

template <typename Kind>
typename Kind::Entry ShortcutDatabaseEditor<Kind>::BuildEntry(const std::string& shortcut) const {
  // Value initialisation leaves the fields that are not set below at zero, so two entries built
  // from the same form hold the same contents.
  Entry e{};
  kav::CopyText(e.Shortcut, sizeof e.Shortcut, shortcut.c_str());
  StoreValues(values_, e);
  StoreFields(e, fields_);
  return e;
}

template <typename Kind>
EditorEnd ShortcutDatabaseEditor<Kind>::Update() {
  if (NewPhoneForm()) return EditorEnd::Stay;
  errors_.Report();
  // A copy, because currentShortcut_ is cleared when the entry is appended and rewritten by
  // LoadSelectedEntry, while the key is needed once more to select the entry at the end.
  const std::string key = currentShortcut_;
  const int stored = FindShortcut(entries_, key);
  if (stored < 0) {
    std::string shortcut = key;
    if (key.empty()) {
      if (definedSelection_ < 0) {
        ShowMessage(AttString(IDS_DEFINE_PHONE_TYPE));
        return EditorEnd::Stay;
      }
      shortcut = FieldText(entries_.GetAt(definedSelection_).Shortcut);
    }
    const Entry e = BuildEntry(shortcut);
    if (!Storable(e, shortcut)) return EditorEnd::Stay;
    currentShortcut_.clear();
    AppendOne(e, Where());
  } else {
    const Entry changed = BuildEntry(key);
    // Unchanged values bring no question and no write.
    if (!EntriesEqual(entries_.GetAt(stored), changed)) {
      if (!Storable(changed, key)) return EditorEnd::Stay;
      // When the operator declines, entries_ stays as it was, and the reload below puts the stored
      // values back into the form.
      if (AskChangeValues()) {
        entries_.SetAt(stored, changed);
        WriteList(entries_, Where());
      }
    }
  }
  RefreshLists();
  // Found by key, since a shortcut just appended has moved from the undefined to the defined list
  // and sorting gave it a row there. If it was not stored, the result is -1 and the form empties.
  definedSelection_ = FindShortcut(entries_, key);
  undefinedSelection_ = -1;
  LoadSelectedEntry();
  return EditorEnd::Stay;
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::DeleteEntry() {
  // Serves the plain form alone. An undefined key has no entry in the database, so there is
  // nothing to delete while one is selected.
  if (NewPhoneForm() || definedSelection_ < 0 || definedSelection_ >= entries_.GetCount()) return;
  entries_.RemoveAt(definedSelection_);
  WriteList(entries_, Where());
  RefreshLists();
  definedSelection_ = definedItems_.empty() ? -1 : 0;
  undefinedSelection_ = -1;
  LoadSelectedEntry();
}

template <typename Kind>
EditorEnd ShortcutDatabaseEditor<Kind>::Ok() {
  if (PlainForm()) return EditorEnd::Stay;
  errors_.Report();
  const Entry e = BuildEntry(currentShortcut_);
  // What the operator typed can be mended here: a refused text keeps the form open.
  Entry typed = e;
  // The key is blanked in a copy so that this check judges just the fields the operator can still
  // correct. The key gets its own check below, because its failure is handled differently: the
  // entry is not stored, but the dialog still ends with OK.
  typed.Shortcut[0] = '\0';
  if (!Storable(typed, currentShortcut_)) return EditorEnd::Stay;
  // Checks the key as the entry's field holds it, which is the form that would be written, and not
  // the possibly longer text in currentShortcut_.
  const StoreProblem keyProblem = CheckShortcutKey(FieldText(e.Shortcut));
  if (keyProblem == StoreProblem::None) {
    // Appended even when the database holds the shortcut already; a failed append has told
    // the operator, and the run takes the phone as entered all the same.
    AppendOne(e, Where());
  } else {
    // The shortcut was given by the run: no line can hold it so that it reads back. The run
    // still gets the values the operator typed, and is told that they are not kept.
    ShowMessage(StoreProblemText(currentShortcut_, keyProblem) + "\n" + kav::app::AppString(kMsgRunKeepsValues));
  }
  // Reached whether or not the entry was stored, so the caller gets the full entry with its
  // shortcut and not the blanked copy.
  resultEntry_ = e;
  return EditorEnd::Ok;
}

template <typename Kind>
void ShortcutDatabaseEditor<Kind>::ImportValues() {
  if constexpr (std::is_same_v<Kind, GsmWcdmaShortcutKind>) {
    // chooseTacPhone is set from outside and runs the selection dialog; without it the import does
    // nothing. For the cdma2000 kind the whole body is compiled away, as its losses have another
    // layout.
    if (!ImportEnabled() || !chooseTacPhone) return;
    TacAttenuationEntry chosen{};
    if (!chooseTacPhone(programDir_, databaseDir_, chosen)) return;
    // Takes over losses, bands and placement, but neither the TAC nor the name, so the current
    // shortcut stays. This changes just the form; the file follows with Update or Ok.
    values_.Load(chosen.Loss, chosen.SelectedBands);
    fields_ = FieldsOf(chosen);
    errors_ = FieldErrors();
    ShowPictures();
  }
}

// The template's members are defined in this source file, so other files can link against just the
// kinds instantiated here. A further kind needs its own line.
template class ShortcutDatabaseEditor<GsmWcdmaShortcutKind>;
template class ShortcutDatabaseEditor<C2kShortcutKind>;

// ===== Copy from the TAC database

TacPhoneChoice::TacPhoneChoice(std::string programDir, std::string databaseDir)
    : programDir_(std::move(programDir)), databaseDir_(std::move(databaseDir)) {}

void TacPhoneChoice::Open() {
  TacAttenuationList all;
  // The result of the read is not used: a table that yields no entries simply leaves an empty list
  // to choose from.
  GetAttenuationList(all, TableLocation{programDir_, databaseDir_, programDir_});
  // In file order, not sorted: the first entry of each type is the one offered.
  phoneTypes_ = PhoneTypesOf(all);
  items_.clear();
  for (const TacAttenuationEntry& e : phoneTypes_.Entries()) items_.push_back(FieldText(e.Mobiletype));
}

// Looks for the pictures in the database directory, as this dialog is given no separate picture
// folder. An index without a phone gives an empty path.
std::string TacPhoneChoice::PicturePath(int index) const {
  if (index < 0 || index >= phoneTypes_.GetCount()) return std::string();
  return PictureInFolder(ResolveDirectorySetting(databaseDir_, programDir_), FieldText(phoneTypes_.GetAt(index).Picturefile));
}

// The index is a row of items_, which lie in the same order as phoneTypes_. Without a valid row
// `chosen` keeps its contents.
bool TacPhoneChoice::Choose(int index, TacAttenuationEntry& chosen) const {
  if (index < 0 || index >= phoneTypes_.GetCount()) return false;
  chosen = phoneTypes_.GetAt(index);
  return true;
}

// ===== The selection at Start

ShortcutChoice::ShortcutChoice(std::string programDir, std::string databaseDir, const std::vector<std::string>& entries,
                               int selected, int dropdownMode)
    : programDir_(std::move(programDir)), databaseDir_(std::move(databaseDir)), lines_(entries), dropdownMode_(dropdownMode) {
  // As a sorted list box shows them: without regard to letter case.
  std::stable_sort(lines_.begin(), lines_.end(), [](const std::string& a, const std::string& b) {
    // Upper case by the Windows-1252 table also folds umlauts, unlike LessNoCase above, which is
    // limited to ASCII. Equal lines keep the caller's order.
    return kav::ui::UpperCase1252(a) < kav::ui::UpperCase1252(b);
  });
  if (selected >= 0 && static_cast<size_t>(selected) < entries.size()) {
    // `selected` counts in the caller's unsorted list, so the line is searched again by its text.
    // With the entries "beta" and "Alpha" and 0 selected, the sorted list starts with "Alpha" and
    // preselected_ becomes 1. The search succeeds, since lines_ holds the same texts; of identical
    // lines the first one is taken.
    const auto at = std::find(lines_.begin(), lines_.end(), entries[static_cast<size_t>(selected)]);
    preselected_ = static_cast<int>(at - lines_.begin());
  }
}

void ShortcutChoice::Open() {
  const TableLocation where{programDir_, databaseDir_, programDir_};
  // Both results are ignored on purpose of the flow: a database without entries gives no match
  // later, and Picture answers Hidden while the selection itself still works.
  ReadC2kDatabase(c2k_, where);
  ReadShortcutDatabase(gsmWcdma_, where);
}

ShortcutChoice::PictureKind ShortcutChoice::Picture(int line, std::string& path) const {
  path.clear();
  // In the other modes neither database is consulted and the path stays empty.
  if (dropdownMode_ != 1) return PictureKind::BuiltIn;
  const std::string text = Result(line);
  // The field keeps the first 39 characters of a longer shortcut.
  const std::string key = Cut(text, sizeof(C2kAttenuationEntry{}.Shortcut) - 1);
  // The cdma2000 database first.
  std::string picture;
  bool found = false;
  const auto search = [&](const auto& entries) {
    for (const auto& e : entries) {
      // Once `found` is set, later entries change nothing, so the first match counts within a
      // database as well as between the two, even if its picture name is empty.
      if (!found && EqualNoCase(FieldText(e.Shortcut), key)) {
        picture = FieldText(e.Picturefile);
        found = true;
      }
    }
  };
  search(c2k_.Entries());
  search(gsmWcdma_.Entries());
  if (!found) return PictureKind::Hidden;
  path = PictureInFolder(ResolveDirectorySetting(databaseDir_, programDir_), picture);
  // A known phone whose picture name gives no usable path is treated like an unknown one.
  return path.empty() ? PictureKind::Hidden : PictureKind::File;
}

// No selection (-1) gives an empty string, so callers can pass the list's row on without a check
// of their own.
std::string ShortcutChoice::Result(int line) const {
  return line >= 0 && line < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(line)] : std::string();
}

}  // namespace kav::attenuation
