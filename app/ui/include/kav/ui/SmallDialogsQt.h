// The installed test items and view filter dialogs on the window: the commands the main window calls.
#pragma once
#include <QPointer>
#include <QWidget>

#include "kav/app/RunControl.h"
#include "kav/ui/SmallDialogs.h"

class CKavroApp;

namespace kav::ui {

// Dialog 149 drawn by the dialog renderer, its list's tab stop set after the longest name.
class QtSmallDialogUi : public SmallDialogUi {
public:
  explicit QtSmallDialogUi(QWidget* parent = nullptr) : parent_(parent) {}
  int RunInstalledItems(InstalledItemsDialog& dialog) override;

private:
  QWidget* Parent() const;
  QPointer<QWidget> parent_;
};

// Command 32809 "Installed TestItems", copying to the system's clipboard.
void RunInstalledItemsDialog(CKavroApp& app, QWidget* parent);
// Command 32867 "Filter:": true when OK stored the values. After OK and after Cancel the
// window resets the report view's scroll position and repaints it.
bool RunViewFilterDialog(CKavroApp& app, kav::app::CommandUi& window);

}  // namespace kav::ui
