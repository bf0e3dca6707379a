// The selection, shortcut, barcode reader and softkey dialogs on the window: the commands the main window calls.
#pragma once
#include <QPointer>
#include <QWidget>

#include "kav/ui/SelectionDialogs.h"

class CKavroApp;

namespace kav::ui {

// Dialog 9018 drawn by the dialog renderer; its shortcut list takes the dialog's new lines
// whenever another section is read or an update was written.
class QtSelectionDialogUi : public SelectionDialogUi {
public:
  explicit QtSelectionDialogUi(QWidget* parent = nullptr) : parent_(parent) {}
  int RunListBoxConfig(ListBoxConfigDialog& dialog) override;

private:
  QWidget* Parent() const;
  QPointer<QWidget> parent_;
};

// The configuration commands of these dialogs; each returns true when OK stored the values and
// sends its notifications to the main window itself (see SelectionDialogs.h): nothing is left
// for the caller to do. The other dialogs follow the dialog host's parent.
// Command 32858 "Sequence Listbox / Shortcuts".
bool RunListBoxConfigDialog(CKavroApp& app, QWidget* parent);
// Command 32831 "Barcode Reader Setting".
bool RunScannerConfigDialog(CKavroApp& app, QWidget* parent);
// Command 32853 "Softkey...".
bool RunSoftkeyDialog(CKavroApp& app, QWidget* parent);

}  // namespace kav::ui
