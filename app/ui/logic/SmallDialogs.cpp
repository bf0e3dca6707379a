// The installed test items dialog with its clipboard copy, and the report view filter dialog.
#include "kav/ui/SmallDialogs.h"

#include <cstddef>
#include <cstring>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/app/AppStrings.h"

namespace kav::ui {

using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using kav::dlg::FieldType;
using namespace smalldlg;

namespace {

enum : int {
  IDS_INSTALLED_ITEMS = 32650,
  IDS_AVAILABLE = 32651,
  IDS_COPY_ITEMS = 32652,
  IDS_VIEW_FILTER = 32654,
  IDS_FILTER_TEXT = 32655,
  IDS_ALWAYS_SHOW_INIT = 32656,
  IDS_ALWAYS_SHOW_TEST_END = 32657,
};

// The two bits of ViewMode that StoreViewFilter replaces; the other bits of that word pass through
// it unchanged.
constexpr int32_t kAlwaysShownBits = ViewShowInit | ViewShowTestEnd;

}  // namespace

// =============================================================================================
// Installed test items (dialog 149)

StringList InstalledItemLines(const StringList& names, const StringList& versions) {
  // The names decide how many lines there are: a name without a version ends in a bare tab, and
  // versions beyond the names are dropped. Names {"A", "B"} with versions {"1.0"} give "A\t1.0"
  // and "B\t".
  StringList lines;
  lines.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) lines.push_back(names[i] + '\t' + (i < versions.size() ? versions[i] : ""));
  return lines;
}

// A line without a tab comes back whole, because find then yields npos and substr runs to the end.
std::string ItemNameOf(const std::string& line) { return line.substr(0, line.find('\t')); }

int InstalledItemsTabStop(int widestNamePixels, int baseUnitX) {
  // Four horizontal dialog units make one base unit, and 16 units of space follow the widest name:
  // 120 pixels at a base unit of 8 give 120 * 4 / 8 + 16 = 76. A base unit of zero or less counts
  // as 1, which avoids a division by zero.
  if (baseUnitX <= 0) baseUnitX = 1;
  return widestNamePixels * 4 / baseUnitX + 16;
}

InstalledItemsDialog::InstalledItemsDialog(const StringList& names, const StringList& versions, ClipboardAccess& clipboard)
    : lines_(InstalledItemLines(names, versions)),
      clipboard_(clipboard),
      model_(KavThisModule(), IDD_INSTALLED_ITEMS, IDS_INSTALLED_ITEMS) {
  std::vector<kav::dlg::Choice> choices;
  // The value of a choice is its index in lines_.
  for (size_t i = 0; i < lines_.size(); ++i) choices.push_back({0, lines_[i], static_cast<int32_t>(i)});
  model_.Group(-1, IDS_AVAILABLE);
  model_.List(IDC_ITEM_LIST, -1, FieldType::Int32, std::move(choices));
  // The handler holds this, so the dialog object must stay in place while its model is in use. The
  // result can be dropped: CopyToClipboard has already shown a failure to the user.
  model_.Button(IDC_COPY_ITEMS, IDS_COPY_ITEMS, 0).onClick = [this](DialogSession&) { CopyToClipboard(); };
  model_.Button(kav::IDOK, 0, kav::IDOK);
}

bool InstalledItemsDialog::CopyToClipboard() {
  // The result is 0 or the string id of the message to show, so it goes to AppString without
  // translation. An empty list also counts as success.
  const int failure = CopyLinesToClipboard(lines_, clipboard_);
  if (failure == 0) return true;
  kav::MessageBox(kav::app::AppString(failure), "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
  return false;
}

SmallDialogUi::~SmallDialogUi() = default;

// The model binds no field to a struct, hence no values and size 0.
int SmallDialogUi::RunInstalledItems(InstalledItemsDialog& dialog) { return kav::dlg::RunDialog(dialog.Model(), nullptr, 0); }

void InstalledItemsCommand(CKavroApp& app, ClipboardAccess& clipboard, SmallDialogUi& ui) {
  InstalledItemsDialog dialog(app.itemNames, app.itemVersions, clipboard);
  ui.RunInstalledItems(dialog);
}

// =============================================================================================
// View filter (dialog 9026)

ViewFilterValues LoadViewFilter(const SubModuleLink& link) {
  ViewFilterValues v;
  // strnlen stops at the end of the array even if no zero is in it; the string then supplies the
  // terminator that CopyText reads up to.
  const std::string filter(link.ViewFilter, strnlen(link.ViewFilter, sizeof link.ViewFilter));
  kav::CopyText(v.filter, sizeof v.filter, filter.c_str());
  const int32_t mode = link.ViewMode.load();
  v.alwaysShowInit = (mode & ViewShowInit) != 0 ? 1 : 0;
  v.alwaysShowTestEnd = (mode & ViewShowTestEnd) != 0 ? 1 : 0;
  return v;
}

void StoreViewFilter(const ViewFilterValues& values, SubModuleLink& link) {
  // The size given to CopyText below counts the terminating zero, so the link's array needs at
  // least one byte more than the longest stored text.
  static_assert(sizeof link.ViewFilter > kStoredViewFilterChars);
  const std::string filter(values.filter, strnlen(values.filter, sizeof values.filter));
  kav::CopyText(link.ViewFilter, kStoredViewFilterChars + 1, filter.c_str());
  const int32_t bits = (values.alwaysShowInit ? ViewShowInit : 0) | (values.alwaysShowTestEnd ? ViewShowTestEnd : 0);
  // The sequencer clears its refresh bit in the same word meanwhile: a swap keeps both changes.
  int32_t mode = link.ViewMode.load();
  // A failed exchange loads the current word into mode, so the next round computes the new value
  // from fresh bits. The weak form may also fail without a change, which only costs another round.
  while (!link.ViewMode.compare_exchange_weak(mode, (mode & ~kAlwaysShownBits) | bits)) {
  }
}

DialogModel ViewFilterModel() {
  using V = ViewFilterValues;
  // The fields are bound by their offsets in ViewFilterValues, so RunDialog must be given exactly
  // that struct, and each FieldType must match the width of its member.
  DialogModel m(KavThisModule(), IDD_VIEW_FILTER, IDS_VIEW_FILTER);
  m.Label(-1, IDS_FILTER_TEXT);
  m.Text(IDC_FILTER_TEXT, offsetof(V, filter), sizeof V::filter);
  m.Check(IDC_ALWAYS_SHOW_INIT, IDS_ALWAYS_SHOW_INIT, offsetof(V, alwaysShowInit), FieldType::UInt8);
  m.Check(IDC_ALWAYS_SHOW_TEST_END, IDS_ALWAYS_SHOW_TEST_END, offsetof(V, alwaysShowTestEnd), FieldType::UInt8);
  m.OkCancel();
  return m;
}

bool ViewFilterCommand(CKavroApp& app) {
  // The dialog edits this local copy, so any result other than OK leaves the link as it was.
  ViewFilterValues values = LoadViewFilter(*app.link);
  const DialogModel model = ViewFilterModel();
  if (kav::dlg::RunDialog(model, &values, sizeof values) != kav::IDOK) return false;
  StoreViewFilter(values, *app.link);
  return true;
}

}  // namespace kav::ui
