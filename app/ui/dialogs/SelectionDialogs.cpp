// The selection, shortcut, barcode reader and softkey dialogs on the window: dialog 9018 with its changing list, and the commands.
#include "kav/ui/SelectionDialogsQt.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalBlocker>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/app/KavroApp.h"
#include "kav/qt/DialogRenderer.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtText.h"

namespace kav::ui {

QWidget* QtSelectionDialogUi::Parent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent_.data();
}

int QtSelectionDialogUi::RunListBoxConfig(ListBoxConfigDialog& dialog) {
  kav::dlg::DialogSession session(dialog.Model(), &dialog.values, sizeof dialog.values);
  std::string resourceDir;
  if (auto* host = dynamic_cast<kav::QtDialogHost*>(kav::GetDialogHost())) resourceDir = host->ResourceDir();
  kav::DialogRenderer renderer(session, resourceDir, Parent());
  // The renderer fills a list once; this one changes with the section and after an update.
  QPointer<QListWidget> list = renderer.findChild<QListWidget*>(QString::number(selectiondlg::IDC_SHORTCUT_LIST));
  dialog.shortcutsChanged = [list, &dialog] {
    if (list.isNull()) return;
    // New lines are no choice of the operator's: no signal goes back to the session.
    const QSignalBlocker block(list.data());
    list->clear();
    for (const std::string& line : dialog.Shortcuts()) list->addItem(kav::ToQString(line));
  };
  const int result = renderer.Run();
  dialog.shortcutsChanged = nullptr;
  return result;
}

bool RunListBoxConfigDialog(CKavroApp& app, QWidget* parent) {
  QtSelectionDialogUi ui(parent);
  return ListBoxConfigCommand(app, ui);
}

bool RunScannerConfigDialog(CKavroApp& app, QWidget*) { return ScannerConfigCommand(app); }

bool RunSoftkeyDialog(CKavroApp& app, QWidget*) { return SoftkeyCommand(app); }

}  // namespace kav::ui
