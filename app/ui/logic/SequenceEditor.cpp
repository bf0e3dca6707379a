// The sequence editor's model: list operations, selection, dragging, file and clipboard commands, OK and Cancel.
#include "kav/ui/SequenceEditor.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/ui/MessagesRules.h"

namespace kav::ui {

namespace {

constexpr int IDS_REMOVE_MULTIPLE = 72;
constexpr int IDS_DELETE_ALL = 61446;
constexpr int IDS_MEMORY_ERROR = 61447;
constexpr int IDS_REPLACE_FILE = 31092;
constexpr int IDS_DISCARD_CHANGES = 31093;

// The common-settings dialog.
constexpr int IDD_COMMON_SETTINGS = 9001;
constexpr int IDC_ATTENUATION_IN = 7012;
constexpr int IDC_ATTENUATION_OUT = 7013;
constexpr int IDC_SKIP_ATTENUATION = 1088;
constexpr int IDC_CONNECTOR = 11007;
constexpr int IDC_SKIP_CONNECTOR = 1089;
constexpr int IDC_CONNECTOR_LABEL = 11009;
constexpr int IDC_ATTENUATION_IN_LABEL = 7014;
constexpr int IDC_ATTENUATION_OUT_LABEL = 7015;
constexpr int IDS_COMMON_SETTINGS = 31085;
constexpr int IDS_INPUT_ATTENUATION = 31086;
constexpr int IDS_OUTPUT_ATTENUATION = 31087;
constexpr int IDS_SKIP = 31088;
constexpr int IDS_DORN_CONNECTOR = 31089;
constexpr int IDS_RF1 = 31090;
constexpr int IDS_RF2 = 31091;

// The accessors return references, so an index out of range needs an object that outlives the
// call.
const std::string kEmpty;

// A parameter block that cannot be had leaves the program without a sound state to go on from.
[[noreturn]] void ReportOutOfMemory() {
  kav::MessageBox(kav::app::AppString(IDS_MEMORY_ERROR), "Kavro", kav::MB_OK);
  // The process ends here with no stack unwinding, so a caller's catch branch needs no return
  // value after this call.
  std::exit(-1);
}

// InsertItemAt, MoveItem, RemoveItemAt and ConfigureItemAt send this themselves, so dropping a
// selection of three can send it three times.
void ResetMainWindowSelection() { kav::SendToMainWindow(kav::UM_RESET_SEQUENCE_SELECTION, 0, 0); }

// A path without a slash comes back whole, and one that ends in a slash gives an empty name.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The common-settings dialog

bool RunCommonSettingsDialog(CommonSettingsChoice& values) {
  // The controls are tied to CommonSettingsChoice by byte offset, so the address and size given to
  // RunDialog must belong to that same struct.
  kav::dlg::DialogModel model(KavThisModule(), IDD_COMMON_SETTINGS, IDS_COMMON_SETTINGS);
  model.Picture(-1, kav::app::kStandardPicture);
  model.Label(IDC_ATTENUATION_IN_LABEL, IDS_INPUT_ATTENUATION);
  // One check box governs both attenuation fields: while it is ticked, neither can be edited.
  model.Double(IDC_ATTENUATION_IN, offsetof(CommonSettingsChoice, attenuationIn)).enabled =
      [](const kav::dlg::DialogSession& s) { return !s.GetCheck(IDC_SKIP_ATTENUATION); };
  model.Label(IDC_ATTENUATION_OUT_LABEL, IDS_OUTPUT_ATTENUATION);
  model.Double(IDC_ATTENUATION_OUT, offsetof(CommonSettingsChoice, attenuationOut)).enabled =
      [](const kav::dlg::DialogSession& s) { return !s.GetCheck(IDC_SKIP_ATTENUATION); };
  model.Check(IDC_SKIP_ATTENUATION, IDS_SKIP, offsetof(CommonSettingsChoice, skipAttenuation));
  model.Label(IDC_CONNECTOR_LABEL, IDS_DORN_CONNECTOR);
  // Only an offset and a field type are passed, so Int32 has to agree with the declared type of
  // connector. The two buttons stand for the values 0 and 1.
  model.Radio(IDC_CONNECTOR, offsetof(CommonSettingsChoice, connector), kav::dlg::FieldType::Int32,
              {{IDS_RF1, {}, 0}, {IDS_RF2, {}, 1}})
      .enabled = [](const kav::dlg::DialogSession& s) { return !s.GetCheck(IDC_SKIP_CONNECTOR); };
  model.Check(IDC_SKIP_CONNECTOR, IDS_SKIP, offsetof(CommonSettingsChoice, skipConnector));
  model.OkCancel();
  return kav::dlg::RunDialog(model, &values, sizeof(values)) == kav::IDOK;
}

// The values are copied even when they are to be skipped; ValidFlags tells which ones count. Bit
// 0x1 covers both attenuations and bit 0x2 the connector, so skipping just the attenuations gives
// 0x2, and skipping nothing gives 0x3.
CommonSettingsBlock MakeCommonSettingsBlock(const CommonSettingsChoice& values) {
  CommonSettingsBlock block{};
  block.AttenuationIn = values.attenuationIn;
  block.AttenuationOut = values.attenuationOut;
  // Any value other than 0 is taken as 1.
  block.Connector = values.connector == 0 ? 0 : 1;
  block.ValidFlags = (values.skipAttenuation ? 0 : 0x1) | (values.skipConnector ? 0 : 0x2);
  return block;
}

SequenceEditorHost::~SequenceEditorHost() = default;

bool SequenceEditorHost::EditCommonSettings(CommonSettingsChoice& values) { return RunCommonSettingsDialog(values); }

// ---------------------------------------------------------------------------------------------
// Opening

SequenceEditor::SequenceEditor(CKavroApp& app, SequenceEditorHost& host, int visibleLines)
    : app_(app), host_(host), visibleLines_(std::max(visibleLines, 1)) {
  try {
    // Line numbers of the available list index this sorted copy, not app_.itemNames, which keeps
    // its own order. InsertItemAt therefore looks items up by name.
    available_ = app_.itemNames;
    std::sort(available_.begin(), available_.end());
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
  // The editor works on its own entries from here on; edits reach the application's sequence when
  // OnOk or one of the save commands stores them back.
  CopyIntoWorking(app_.sequenceIdents, app_.sequenceParams, 0);
}

// ---------------------------------------------------------------------------------------------
// What the lists show

const std::string& SequenceEditor::Ident(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].ident : kEmpty;
}

const Block& SequenceEditor::BlockOf(int index) const {
  static const Block kNoBlock;
  return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].block : kNoBlock;
}

// Indices count from 0 and the shown numbers from 1, padded to three places: index 0 gives "  1".
std::string SequenceEditor::NumberText(int index) const { return kav::Format("%3i", index + 1); }

const std::string& SequenceEditor::Description(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].description : kEmpty;
}

bool SequenceEditor::IsSelected(int index) const {
  return index >= 0 && index < Count() && entries_[static_cast<size_t>(index)].selected;
}

// The indices come out in ascending order. OnRemove, DropSequence, KeyDown and OnInsertSequence
// rely on that when they use the front, the back or the reverse of the list.
std::vector<int> SequenceEditor::Selection() const {
  std::vector<int> selected;
  for (int i = 0; i < Count(); ++i) {
    if (entries_[static_cast<size_t>(i)].selected) selected.push_back(i);
  }
  return selected;
}

// Gives -1 when no entry carries the caret, for instance after the entry that had it was removed.
// The caret is a flag in the entry, so it travels with the entry when others are inserted or
// moved.
int SequenceEditor::Caret() const {
  for (int i = 0; i < Count(); ++i) {
    if (entries_[static_cast<size_t>(i)].caret) return i;
  }
  return -1;
}

EditorButtons SequenceEditor::Buttons() const {
  const size_t selected = Selection().size();
  EditorButtons buttons;
  // Inserting a sequence needs a selection too, because the file goes behind the last selected
  // entry.
  buttons.remove = buttons.properties = buttons.appendCopies = buttons.insertSequence = buttons.saveSelection =
      selected > 0;
  buttons.duplicate = selected == 1;
  buttons.add = availableSelection_ >= 0;
  return buttons;
}

// An empty setting means the program directory, and a path that starts with a slash is used as it
// is. A relative one is joined to the program directory, or returned unchanged if that is empty
// too.
std::string SequenceEditor::SequenceDirectory() const {
  const std::string dir = app_.config->sequenceDir;
  if (dir.empty()) return app_.config->programDir;
  if (dir[0] == '/' || app_.config->programDir.empty()) return dir;
  return kav::JoinPath(app_.config->programDir, dir);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void SequenceEditor::SetVisibleLines(int lines) {
  visibleLines_ = std::max(lines, 1);
  // A taller list lowers the highest permitted top line, so the current one has to be fitted
  // again.
  SetTopIndex(topIndex_);
}

// With 10 lines of which 4 fit, the highest top line is 6. The lower bound of 0 also keeps the
// range given to std::clamp in SetTopIndex valid when all lines fit.
int SequenceEditor::MaxTopIndex() const { return std::max(LineCount() - visibleLines_, 0); }

// All scrolling goes through here, so callers may pass values outside the list, such as topIndex_
// - 1 at the top.
void SequenceEditor::SetTopIndex(int top) { topIndex_ = std::clamp(top, 0, MaxTopIndex()); }

void SequenceEditor::Scroll(ScrollAction action, int thumb) {
  switch (action) {
    case ScrollAction::LineUp: SetTopIndex(topIndex_ - 1); break;
    case ScrollAction::LineDown: SetTopIndex(topIndex_ + 1); break;
    case ScrollAction::PageUp: SetTopIndex(topIndex_ - visibleLines_); break;
    case ScrollAction::PageDown: SetTopIndex(topIndex_ + visibleLines_); break;
    case ScrollAction::Thumb: SetTopIndex(thumb); break;
    case ScrollAction::Top: SetTopIndex(0); break;
    case ScrollAction::Bottom: SetTopIndex(MaxTopIndex()); break;
    case ScrollAction::EndScroll: break;
  }
}

void SequenceEditor::EnsureVisible(int index) {
  if (index < 0) return;
  if (index < topIndex_) SetTopIndex(index);
  else if (index >= topIndex_ + visibleLines_) SetTopIndex(index - visibleLines_ + 1);
}

// ---------------------------------------------------------------------------------------------
// Selecting

void SequenceEditor::DeselectAll() {
  // The caret and the anchor stay where they are; callers that need them elsewhere set them
  // afterwards.
  for (Entry& entry : entries_) entry.selected = false;
}

void SequenceEditor::SetCaret(int index) {
  // One pass sets the new caret and clears the old one, which keeps it to a single entry.
  for (int i = 0; i < Count(); ++i) entries_[static_cast<size_t>(i)].caret = i == index;
}

// The two lists' selections exclude each other.
void SequenceEditor::AfterSequenceSelectionChange() { availableSelection_ = -1; }

void SequenceEditor::SelectAvailable(int line) {
  // A line outside the list clears this selection but leaves the one in the sequence list alone.
  availableSelection_ = line >= 0 && line < static_cast<int>(available_.size()) ? line : -1;
  if (availableSelection_ >= 0) {
    DeselectAll();
    anchor_ = -1;
  }
}

// The anchor is the fixed end of a Shift range. A plain or Control click moves it to the entry
// hit; a Shift click leaves it, so that successive Shift clicks span ranges from the same entry.
void SequenceEditor::PressSequence(int hit, bool shift, bool control) {
  pending_ = -1;
  // Kept for BeginSequenceDrag, which is called later and doesn't get the key state itself.
  lastShift_ = shift;
  lastControl_ = control;
  if (hit < 0 || hit >= Count()) return;
  // Without a usable anchor a Shift click selects just the entry hit.
  if (anchor_ < 0 || anchor_ >= Count()) anchor_ = hit;
  bool deselectAnchor = false;
  if (shift) {
    // With Control held as well, the range is added to what is already selected.
    if (!control) DeselectAll();
    const int low = std::min(anchor_, hit);
    const int high = std::max(anchor_, hit);
    for (int i = low; i <= high; ++i) entries_[static_cast<size_t>(i)].selected = true;
  } else if (control) {
    anchor_ = hit;
    // The old state is noted here and its inverse written below, so a Control click toggles the
    // entry.
    deselectAnchor = entries_[static_cast<size_t>(hit)].selected;
  } else {
    anchor_ = hit;
    // A click into a selection of several keeps it until the button is released, so that
    // the whole selection can be dragged.
    if (Selection().size() > 1 && entries_[static_cast<size_t>(hit)].selected) pending_ = hit;
    else DeselectAll();
  }
  // Shared end of the three cases. After Shift the anchor is already selected as one end of the
  // range; after Control it is toggled; after a plain click it is selected, which for a pending
  // click changes nothing.
  entries_[static_cast<size_t>(anchor_)].selected = !deselectAnchor;
  SetCaret(hit);
  AfterSequenceSelectionChange();
}

void SequenceEditor::ReleaseSequence(int hit) {
  // The button came up on the entry it went down on and no drag began in between, so the click now
  // reduces the selection to that entry. Released elsewhere, the selection of several stays.
  if (pending_ >= 0 && pending_ < Count() && hit == pending_) {
    DeselectAll();
    anchor_ = pending_;
    entries_[static_cast<size_t>(pending_)].selected = true;
    SetCaret(pending_);
    AfterSequenceSelectionChange();
  }
  pending_ = -1;
}

// Indices outside the list are skipped. Caret and anchor are not touched, and an empty list leaves
// the available list's selection as it is.
void SequenceEditor::SetSequenceSelection(const std::vector<int>& indices) {
  DeselectAll();
  for (int index : indices) {
    if (index >= 0 && index < Count()) entries_[static_cast<size_t>(index)].selected = true;
  }
  if (!indices.empty()) AfterSequenceSelectionChange();
}

// Up and Down move a selection of one or several entries to the single entry before or after
// it; every other selected entry is deselected too, also when the selection had gaps.
void SequenceEditor::KeyDown(EditorKey key) {
  const std::vector<int> selected = Selection();
  // With nothing selected the page keys count from the first entry.
  const int first = selected.empty() ? 0 : selected.front();
  int newSelection = -1;
  switch (key) {
    case EditorKey::Up:
      if (!selected.empty() && first > 0) newSelection = first - 1;
      break;
    case EditorKey::Down:
      // Down starts at the first entry when nothing is selected, whereas Up then does nothing.
      if (selected.empty()) newSelection = Count() > 0 ? 0 : -1;
      else if (selected.back() < Count() - 1) newSelection = selected.back() + 1;
      break;
    // The page keys scroll relative to the first selected entry and leave the selection unchanged.
    case EditorKey::PageUp: SetTopIndex(first - visibleLines_); return;
    case EditorKey::PageDown: SetTopIndex(first + visibleLines_); return;
  }
  // Up on the first entry or Down on the last ends here, before the selection is touched.
  if (newSelection < 0) return;
  DeselectAll();
  entries_[static_cast<size_t>(newSelection)].selected = true;
  anchor_ = newSelection;
  SetCaret(newSelection);
  EnsureVisible(newSelection);
  AfterSequenceSelectionChange();
}

// ---------------------------------------------------------------------------------------------
// Operations on the working copy

SequenceEditor::Entry SequenceEditor::CopyOf(const Entry& entry) const {
  try {
    // The selected and caret flags are deliberately not taken over; otherwise a duplicate would
    // bring a second caret into the list.
    Entry copy;
    copy.ident = entry.ident;
    copy.block = entry.block;
    copy.description = entry.description;
    return copy;
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
}

void SequenceEditor::InsertEntry(int position, Entry entry) {
  // Count() itself is a valid position and means behind the last entry.
  position = std::clamp(position, 0, Count());
  try {
    entries_.insert(entries_.begin() + position, std::move(entry));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
  // A line index the list box kept refers to other entries now.
  if (anchor_ >= position) ++anchor_;
  // The pending click holds an index too, and is dropped rather than shifted.
  pending_ = -1;
}

// Common end of the operations that change the list. InsertEntry doesn't call it, so whoever uses
// InsertEntry must do so once the last entry is in.
void SequenceEditor::AfterStructureChange() {
  if (anchor_ >= Count()) anchor_ = -1;
  pending_ = -1;
  RefreshColumns();
  SetTopIndex(topIndex_);
}

void SequenceEditor::CopyIntoWorking(const kav::StringList& idents, const std::vector<Block>& blocks, int position) {
  // An ident and a block belong together by position; whatever one list has beyond the other is
  // ignored.
  const size_t count = std::min(idents.size(), blocks.size());
  for (size_t i = 0; i < count; ++i) {
    Entry entry;
    try {
      entry.ident = idents[i];
      entry.block = blocks[i];
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
    }
    // The position grows with i to keep the source order: three entries inserted at 4 end up at 4,
    // 5 and 6.
    InsertEntry(position + static_cast<int>(i), std::move(entry));
  }
  AfterStructureChange();
}

void SequenceEditor::InsertItemAt(int sourceLine, int position) {
  if (sourceLine < 0 || sourceLine >= static_cast<int>(available_.size()) || position < 0) return;
  TestItems* item = app_.FindTestItem(available_[static_cast<size_t>(sourceLine)]);
  if (item == nullptr) return;
  Entry entry;
  try {
    entry.ident = available_[static_cast<size_t>(sourceLine)];
    // The block must have its full size before LoadDefaults, which gets a bare pointer and cannot
    // enlarge it. A negative size counts as 0.
    entry.block.assign(static_cast<size_t>(std::max(item->GetInitParamSize(), 0)), 0);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
  item->LoadDefaults(entry.block.data());
  // Bounded here as well as in InsertEntry, because the scrolling below uses the same value.
  position = std::min(position, Count());
  InsertEntry(position, std::move(entry));
  if (position > visibleLines_) SetTopIndex(position - visibleLines_ + 1);
  ResetMainWindowSelection();
  AfterStructureChange();
}

// The target is the index the entry has afterwards, not a gap between entries. In A B C D, moving
// 0 to 2 gives B C A D.
void SequenceEditor::MoveItem(int from, int to) {
  if (from < 0 || to < 0 || from == to || from >= Count() || to >= Count()) return;
  // The entry is moved whole with its selected and caret flags, so the selection follows it.
  Entry entry = std::move(entries_[static_cast<size_t>(from)]);
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, std::move(entry));
  ResetMainWindowSelection();
  AfterStructureChange();
}

void SequenceEditor::RemoveItemAt(int index) {
  if (index < 0 || index >= Count()) return;
  entries_.erase(entries_.begin() + index);
  // Keeps the anchor on the same entry: with the anchor at 5, removing entry 2 makes it 4. If the
  // anchor's own entry goes, there is none.
  if (anchor_ > index) --anchor_;
  else if (anchor_ == index) anchor_ = -1;
  ResetMainWindowSelection();
  AfterStructureChange();
}

void SequenceEditor::RemoveAllItems() {
  entries_.clear();
  anchor_ = -1;
  AfterStructureChange();
}

void SequenceEditor::ConfigureItemAt(int index) {
  if (index < 0 || index >= Count()) return;
  Entry& entry = entries_[static_cast<size_t>(index)];
  // The item works directly on the entry's block in the working copy. An ident with no matching
  // item is passed over.
  if (TestItems* item = app_.FindTestItem(entry.ident)) item->ConfigureTest(entry.block.data());
  ResetMainWindowSelection();
  AfterStructureChange();
}

void SequenceEditor::RefreshColumns() {
  for (Entry& entry : entries_) {
    TestItems* item = app_.FindTestItem(entry.ident);
    // The text depends on the parameters in the block, so it has to be fetched again after they
    // change. A missing item or a null description shows as empty.
    const char* description = item != nullptr ? item->GetDescription(entry.block.data()) : nullptr;
    entry.description = description != nullptr ? description : "";
  }
}

// ---------------------------------------------------------------------------------------------
// Dragging

bool SequenceEditor::BeginAvailableDrag(int line) {
  // One drag at a time, of either kind.
  if (line < 0 || line >= static_cast<int>(available_.size()) || availableDrag_ || sequenceDrag_) return false;
  SelectAvailable(line);
  draggedLine_ = line;
  availableDrag_ = true;  // the drop line behind the last entry appears
  return true;
}

void SequenceEditor::DropAvailable(int line, bool overSequence) {
  if (!availableDrag_) return;
  availableDrag_ = false;
  // The drop line goes when the flag is cleared, so the top line is fitted again, even if nothing
  // is dropped.
  SetTopIndex(topIndex_);
  if (!overSequence) return;
  // No line under the pointer, or the drop line: the item goes to the end.
  const int position = line < 0 || line >= Count() ? Count() : line;
  InsertItemAt(draggedLine_, position);
}

void SequenceEditor::CancelAvailableDrag() {
  availableDrag_ = false;
  SetTopIndex(topIndex_);
}

bool SequenceEditor::BeginSequenceDrag() {
  // Shift and Control clicks build a selection; they never start a drag.
  if (lastShift_ || lastControl_ || availableDrag_ || sequenceDrag_ || Selection().empty()) return false;
  sequenceDrag_ = true;
  // With the pending click gone, the release that ends the drag doesn't reduce the selection to
  // one entry.
  pending_ = -1;
  return true;
}

// Each selected entry in turn, the lowest first: one from before the target goes to the place
// directly before it, one from behind it to the target's place plus the number moved so far.
// Below the last entry the selection goes to the end, in its order.
void SequenceEditor::DropSequence(int target, bool insideList) {
  if (!sequenceDrag_) return;
  sequenceDrag_ = false;
  if (!insideList) return;
  // The indices are taken once, before any move; the arithmetic below corrects them for the
  // entries already moved.
  const std::vector<int> selected = Selection();
  if (selected.empty()) return;
  const int count = Count();
  const bool toEnd = target < 0 || target >= count;
  int lastMoved = -1;
  for (size_t k = 0; k < selected.size(); ++k) {
    const int s = selected[k];
    const int moved = static_cast<int>(k);
    int from = s;
    int to = count - 1;
    if (toEnd) {
      // Entries moved earlier came from below s and now stand at the end, so s has slipped down by
      // their number. With 0 and 2 selected in A B C D, A goes first, then C is found at 1, giving
      // B D A C.
      from = s - moved;
    } else if (s < target) {
      from = std::max(s - moved, 0);
      // Taking an entry out from before the target shifts the target down by one, hence target -
      // 1. With A and B selected in A B C D E and target 3, both moves go from 0 to 2 and give C A
      // B D E.
      to = target - 1;
    } else {
      // Entries from behind keep their index until their turn. With D and E selected in A B C D E
      // and target 1, they go to 1 and 2, giving A D E B C.
      to = std::min(target + moved, count - 1);
    }
    MoveItem(from, to);
    lastMoved = to;
  }
  if (lastMoved >= 0) SetCaret(lastMoved);
}

void SequenceEditor::CancelSequenceDrag() { sequenceDrag_ = false; }

// ---------------------------------------------------------------------------------------------
// Buttons

void SequenceEditor::OnAdd() {
  if (availableSelection_ >= 0) InsertItemAt(availableSelection_, Count());
}

void SequenceEditor::OnRemove() {
  const std::vector<int> selected = Selection();
  if (selected.empty()) return;
  // A single entry is removed without asking.
  if (selected.size() > 1 &&
      kav::MessageBox(kav::app::AppString(IDS_REMOVE_MULTIPLE), "Kavro", kav::MB_YESNO | kav::MB_ICONEXCLAMATION) !=
          kav::IDYES) {
    return;
  }
  // From the highest index down, so that those still to come stay valid. With 2 and 5 selected,
  // removing 2 first would make 5 refer to the entry that was 6.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) RemoveItemAt(*it);
  SetTopIndex(Count() <= visibleLines_ ? 0 : Count() - visibleLines_ - 1);
  RefreshColumns();
}

void SequenceEditor::OnRemoveAll() {
  if (kav::MessageBox(kav::app::AppString(IDS_DELETE_ALL), "Kavro", kav::MB_YESNO) != kav::IDYES) return;
  ResetMainWindowSelection();
  RemoveAllItems();
}

// Acts on the entry with the caret, not on the selection; without a caret the index is -1 and
// ConfigureItemAt does nothing.
void SequenceEditor::OnProperties() { ConfigureItemAt(Caret()); }

// With one entry selected: a copy of the current item stands directly before it.
void SequenceEditor::OnDuplicate() {
  if (Selection().size() != 1) return;
  const int index = Caret();
  if (index < 0) return;
  // The copy takes the index and the original moves to index + 1, keeping its selection and caret,
  // so repeated use puts further copies directly before the original.
  InsertEntry(index, CopyOf(entries_[static_cast<size_t>(index)]));
  AfterStructureChange();
}

void SequenceEditor::OnAppendCopies() {
  if (Caret() < 0) return;
  // The selection is evaluated once before the loop, so the copies are not copied again, and
  // adding at the end leaves the earlier indices valid.
  for (int index : Selection()) InsertEntry(Count(), CopyOf(entries_[static_cast<size_t>(index)]));
  AfterStructureChange();
}

void SequenceEditor::OnCommonSettings() {
  CommonSettingsChoice choice;
  if (host_.EditCommonSettings(choice)) {
    CommonSettingsBlock block = MakeCommonSettingsBlock(choice);
    for (Entry& entry : entries_) {
      // All entries get the same common block; each item applies it to that entry's own
      // parameters.
      if (TestItems* item = app_.FindTestItem(entry.ident)) item->CommonSettings(entry.block.data(), &block);
    }
  }
  ResetMainWindowSelection();
  // The descriptions may name the attenuations just changed.
  RefreshColumns();
}

void SequenceEditor::OnLoadSequence() {
  const std::string path = host_.OpenSequenceFile(SequenceDirectory());
  if (path.empty()) return;
  // The file is read into the application's own sequence and copied from there, so that sequence
  // is replaced at once and Cancel doesn't bring the former one back.
  app_.LoadSequence(path.c_str(), false);
  fileNameLine_ = BaseName(path);
  RemoveAllItems();
  CopyIntoWorking(app_.sequenceIdents, app_.sequenceParams, 0);
}

void SequenceEditor::OnInsertSequence() {
  const std::vector<int> selected = Selection();
  if (selected.empty()) return;
  const std::string path = host_.OpenSequenceFile(SequenceDirectory());
  if (path.empty()) return;
  // This replaces the application's sequence with the inserted file alone. The working copy keeps
  // its former entries besides, so HasUnappliedChanges reports a difference until they are stored.
  app_.LoadSequence(path.c_str(), false);
  // With no name kept, OnSaveSequence proposes "*.SEQ" again.
  fileNameLine_.clear();
  CopyIntoWorking(app_.sequenceIdents, app_.sequenceParams, selected.back() + 1);
}

// Asks before an existing file is replaced, for the whole sequence and for a selection
// alike; No offers the save dialog again.
bool SequenceEditor::ChooseSaveFile(const std::string& proposedName, std::string& path) {
  for (;;) {
    path = host_.SaveSequenceFile(SequenceDirectory(), proposedName);
    // An empty path means the dialog was given up; the callers then leave without having changed
    // anything.
    if (path.empty()) return false;
    if (!kav::FileExists(path)) return true;
    const std::string question = kav::AppStringWith(IDS_REPLACE_FILE, BaseName(path));
    if (kav::MessageBox(question, "Kavro", kav::MB_YESNO | kav::MB_ICONEXCLAMATION) == kav::IDYES) return true;
  }
}

void SequenceEditor::OnSaveSequence() {
  std::string path;
  if (!ChooseSaveFile(fileNameLine_.empty() ? "*.SEQ" : fileNameLine_, path)) return;
  // SaveSequence writes from the application's sequence, so the working copy is stored there
  // first. Saving therefore applies the edits as OK does.
  app_.ClearSequence();
  StoreWorkingCopy();
  app_.SaveSequence(path.c_str(), nullptr);
}

void SequenceEditor::OnSaveSelection() {
  const std::vector<int> selected = Selection();
  if (selected.empty()) return;
  std::string path;
  if (!ChooseSaveFile("*.SEQ", path)) return;
  app_.ClearSequence();
  // The whole working copy is stored, not just the selection, because the indices passed to
  // SaveSequence count within the full list.
  StoreWorkingCopy();
  app_.SaveSequence(path.c_str(), &selected);
}

std::string SequenceEditor::ClipboardText() const {
  StringList lines;
  for (int i = 0; i < Count(); ++i) {
    const Entry& entry = entries_[static_cast<size_t>(i)];
    lines.push_back(NumberText(i) + '\t' + entry.ident + '\t' + entry.description);
  }
  return kav::ui::ClipboardText(lines);
}

void SequenceEditor::OnCopyToClipboard() {
  if (available_.empty()) return;
  switch (host_.SetClipboardText(ClipboardText())) {
    case ClipboardResult::Ok: break;
    case ClipboardResult::CannotOpen: kav::MessageBox(kav::app::AppString(IDS_CLIPBOARD_OPEN)); break;
    case ClipboardResult::CannotEmpty: kav::MessageBox(kav::app::AppString(IDS_CLIPBOARD_EMPTY)); break;
    case ClipboardResult::CannotSet: kav::MessageBox(kav::app::AppString(IDS_CLIPBOARD_SET)); break;
  }
}

// Appends to the application's lists, so callers clear them first. Both lists grow in step, which
// keeps ident and block at the same index.
void SequenceEditor::StoreWorkingCopy() {
  try {
    for (const Entry& entry : entries_) {
      app_.sequenceIdents.push_back(entry.ident);
      app_.sequenceParams.push_back(entry.block);
    }
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
}

void SequenceEditor::OnOk() {
  app_.ClearSequence();
  StoreWorkingCopy();
}

// Compares idents and parameter blocks by position, so a changed order counts as a change, while
// selection, caret and descriptions do not.
bool SequenceEditor::HasUnappliedChanges() const {
  // Equal sizes are settled first, as the loop uses one index for all three lists.
  if (entries_.size() != app_.sequenceIdents.size() || entries_.size() != app_.sequenceParams.size()) return true;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].ident != app_.sequenceIdents[i] || entries_[i].block != app_.sequenceParams[i]) return true;
  }
  return false;
}

// Cancel drops the working copy; the application's sequence keeps what loading, inserting and
// saving left in it. Changes the working copy holds beyond that are lost only when the operator
// says so.
bool SequenceEditor::OnCancel() {
  // True lets the dialog close. No question appears when the working copy equals the application's
  // sequence.
  if (!HasUnappliedChanges()) return true;
  return kav::MessageBox(kav::app::AppString(IDS_DISCARD_CHANGES), "Kavro",
                         kav::MB_YESNO | kav::MB_ICONEXCLAMATION) == kav::IDYES;
}

}  // namespace kav::ui
