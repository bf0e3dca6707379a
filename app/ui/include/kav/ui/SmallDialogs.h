// The installed test items dialog with its clipboard copy, and the report view filter dialog.
#pragma once
#include <cstdint>
#include <string>

#include "kav/DialogModel.h"
#include "kav/SubModuleLink.h"
#include "kav/app/KavroApp.h"
#include "kav/ui/MessagesRules.h"

namespace kav::ui {

namespace smalldlg {
enum : int {
  IDD_INSTALLED_ITEMS = 149,
  IDD_VIEW_FILTER = 9026,
  IDC_ITEM_LIST = 1066,
  IDC_COPY_ITEMS = 1089,
  IDC_FILTER_TEXT = 1250,
  IDC_ALWAYS_SHOW_INIT = 1252,
  IDC_ALWAYS_SHOW_TEST_END = 1251,
};
}  // namespace smalldlg

// ---- Installed test items (dialog 149)

// Line i: name i, a tab, version i (an empty version where the versions run short).
StringList InstalledItemLines(const StringList& names, const StringList& versions);
// The text of a line before its tab: the part that sets the tab stop.
std::string ItemNameOf(const std::string& line);
// The list's tab stop in dialog units: the widest name (pixels in the list's font) times 4,
// divided by the dialog's horizontal base unit (pixels), plus 16.
int InstalledItemsTabStop(int widestNamePixels, int baseUnitX);

// Dialog 149 over the two lists of the application. "Copy test item DLL list to clipboard"
// puts every line with CR LF behind it on `clipboard`; a failure is told (strings 136, 137,
// 138) and the dialog stays open.
class InstalledItemsDialog {
public:
  InstalledItemsDialog(const StringList& names, const StringList& versions, ClipboardAccess& clipboard);
  InstalledItemsDialog(const InstalledItemsDialog&) = delete;
  InstalledItemsDialog& operator=(const InstalledItemsDialog&) = delete;

  const kav::dlg::DialogModel& Model() const { return model_; }
  const StringList& Lines() const { return lines_; }
  // The copy button's action: true when the lines are on the clipboard (or there were none).
  bool CopyToClipboard();

private:
  StringList lines_;
  ClipboardAccess& clipboard_;
  kav::dlg::DialogModel model_;
};

// How dialog 149 runs; the default goes through the dialog host. A window that draws it
// sets the list's tab stop (InstalledItemsTabStop).
class SmallDialogUi {
public:
  virtual ~SmallDialogUi();
  virtual int RunInstalledItems(InstalledItemsDialog& dialog);
};

// Command 32809 "Installed TestItems": no password; itemNames and itemVersions of `app`.
void InstalledItemsCommand(CKavroApp& app, ClipboardAccess& clipboard, SmallDialogUi& ui);

// ---- View filter (dialog 9026)

// What the filter edit takes; the context object keeps one character less.
inline constexpr int kViewFilterChars = 40;
inline constexpr int kStoredViewFilterChars = 39;

struct ViewFilterValues {
  char filter[kViewFilterChars + 1] = {};  // item numbers, e.g. "1;3;6-9"
  uint8_t alwaysShowInit = 0;              // ViewMode 0x100: "Basic Initializing"
  uint8_t alwaysShowTestEnd = 0;           // ViewMode 0x80: "Test End" and "Extended Test End"
};
ViewFilterValues LoadViewFilter(const SubModuleLink& link);
// The filter cut to 39 characters and the two bits; every other ViewMode bit stays.
void StoreViewFilter(const ViewFilterValues& values, SubModuleLink& link);
kav::dlg::DialogModel ViewFilterModel();

// Command 32867 "Filter:": no password; true when OK stored the values. After OK or Cancel
// the caller resets the report view's scroll position and repaints it
// (CommandUi::ResetAndRepaint), as the command does.
bool ViewFilterCommand(CKavroApp& app);

}  // namespace kav::ui
