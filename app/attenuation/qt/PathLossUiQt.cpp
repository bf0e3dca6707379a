// The seams of the lookup and of the menu commands on Qt: each call builds the editor's logic and runs its window.
#include <QApplication>

#include "EditorDialogs.h"
#include "kav/app/ConfigRecord.h"
#include "kav/attenuation/PathLossDialogsQt.h"
#include "kav/attenuation/PathLossEditors.h"
#include "kav/ui/SelectionDialogs.h"

namespace kav::attenuation {

// ===== During a run

bool QtPhoneHandlingUi::ShowPlacement(const PlacementView& view) { return RunPlacementDialog(view, parent_.data()); }

// Passes no parent, unlike the window calls beside it, which hand over parent_.data().
bool QtPhoneHandlingUi::AskProceedAsAdministrator() { return kav::ui::RunAdministratorQuestion(); }

// The editor lives on the stack for as long as its window runs. The entry is written only after
// OK, so a cancelled window leaves the caller's value as it was.
bool QtPhoneHandlingUi::EnterTacPhone(const TacEditorRequest& request, TacAttenuationEntry& entry) {
  TacDatabaseEditor editor(config_, request);
  if (!qt::RunTacDatabaseDialog(editor, parent_.data())) return false;
  entry = editor.ResultEntry();
  return true;
}

bool QtPhoneHandlingUi::EnterShortcutPhone(const ShortcutEditorRequest& request, ShortcutAttenuationEntry& entry) {
  // The last argument is true for both shortcut editors opened during a run and false for the two
  // menu commands, which read back a section and not an entry.
  GsmWcdmaShortcutEditor editor(config_, request, true);
  if (!qt::RunGsmWcdmaShortcutDialog(editor, parent_.data())) return false;
  entry = editor.ResultEntry();
  return true;
}

bool QtPhoneHandlingUi::EnterC2kPhone(const ShortcutEditorRequest& request, C2kAttenuationEntry& entry) {
  C2kShortcutEditor editor(config_, request, true);
  if (!qt::RunC2kShortcutDialog(editor, parent_.data())) return false;
  entry = editor.ResultEntry();
  return true;
}

void QtPhoneHandlingUi::EditTacPhone(const TacEditorRequest& request, const TacAttenuationEntry& given) {
  // The editor gets the address of the given entry, which stays valid because the window closes
  // before this call returns. The outcome of the dialog is dropped: nothing goes back to the
  // caller.
  TacDatabaseEditor editor(config_, request, &given);
  qt::RunTacDatabaseDialog(editor, parent_.data());
}

// ===== From the menu

void QtPathLossEditorUi::RunTacDatabaseEditor(const TacEditorRequest& request) {
  // No given entry here, and OK and cancel look the same to the caller.
  TacDatabaseEditor editor(config_, request);
  qt::RunTacDatabaseDialog(editor, parent_.data());
}

bool QtPathLossEditorUi::RunShortcutDatabaseEditor(const ShortcutEditorRequest& request, int32_t& section) {
  GsmWcdmaShortcutEditor editor(config_, request, false);
  if (!qt::RunGsmWcdmaShortcutDialog(editor, parent_.data())) return false;
  // Reached only after OK; on cancel the caller's section keeps its earlier value.
  section = editor.Section();
  return true;
}

bool QtPathLossEditorUi::RunC2kDatabaseEditor(const ShortcutEditorRequest& request, int32_t& section) {
  C2kShortcutEditor editor(config_, request, false);
  if (!qt::RunC2kShortcutDialog(editor, parent_.data())) return false;
  section = editor.Section();
  return true;
}

void QtPathLossEditorUi::RunDefaultEditor(const std::string& directory) {
  DefaultTacEditor editor(config_, directory);
  qt::RunDefaultTacDialog(editor, parent_.data());
}

void QtPathLossEditorUi::RunDefaultC2kEditor(const std::string& directory) {
  DefaultC2kEditor editor(config_, directory);
  qt::RunDefaultC2kDialog(editor, parent_.data());
}

}  // namespace kav::attenuation
