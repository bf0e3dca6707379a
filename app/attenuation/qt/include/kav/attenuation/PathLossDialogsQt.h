// The path-loss dialogs on Qt: placement during a run, the selection at Start, the editors, and the seams the main window uses.
#pragma once
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "kav/PathLossRecords.h"
#include "kav/attenuation/EditorCommands.h"
#include "kav/attenuation/PhoneLookup.h"
#include "kav/ui/SelectionDialogs.h"

struct ConfigRecord;

namespace kav::attenuation {

// Dialog ids of the windows below (also their object names).
enum : int {
  kDlgShortcutInput = 9025,
};

// The placement dialog (HandlingDialog 9010, HandlingCD2KDialog 9023, HandlingGSMWCDMADialog
// 9024) of a phone found in its database: true for OK, false for the escape key or the close box.
bool RunPlacementDialog(const PlacementView& view, QWidget* parent = nullptr);

// ShortCutInputDialog (9025): the entries in a sorted list, the picture of the selected phone
// beside it (with `dropdownMode` 1; otherwise the built-in picture), `title` as the caption when
// not empty, the list in a bold font of `fontSize` pixels. True and the chosen line (empty
// without one) after OK.
bool RunShortcutInputDialog(const std::string& programDir, const std::string& databaseDir, const std::vector<std::string>& entries,
                            int selected, const std::string& title, int fontSize, int dropdownMode, std::string& chosen,
                            QWidget* parent = nullptr);

// The same as the selection dialog of Start (kav::ui::DialogCommandUi), with the program
// directory and the list mode ("Sequence Dropdown Listbox" "Mode") of `config`.
kav::ui::DialogCommandUi::ShortcutDialog ShortcutInputDialogFor(const ConfigRecord& config);

// "Import Values from TAC Dependent Mode" (9022): true and the chosen phone type's entry after OK.
bool RunSelectTacPhoneDialog(const std::string& programDir, const std::string& databaseDir, TacAttenuationEntry& chosen,
                             QWidget* parent = nullptr);

// The lookup's dialogs during a run: placement, the administrator question, and the database
// editors in their new-phone and given-entry forms. The editors write the directory settings
// of `config` as the operator types them.
class QtPhoneHandlingUi : public PhoneHandlingUi {
public:
  explicit QtPhoneHandlingUi(ConfigRecord& config, QWidget* parent = nullptr) : config_(config), parent_(parent) {}
  bool ShowPlacement(const PlacementView& view) override;
  bool AskProceedAsAdministrator() override;
  bool EnterTacPhone(const TacEditorRequest& request, TacAttenuationEntry& entry) override;
  bool EnterShortcutPhone(const ShortcutEditorRequest& request, ShortcutAttenuationEntry& entry) override;
  bool EnterC2kPhone(const ShortcutEditorRequest& request, C2kAttenuationEntry& entry) override;
  void EditTacPhone(const TacEditorRequest& request, const TacAttenuationEntry& given) override;

private:
  ConfigRecord& config_;
  QPointer<QWidget> parent_;
};

// The editors in their plain form, for the menu commands.
class QtPathLossEditorUi : public PathLossEditorUi {
public:
  explicit QtPathLossEditorUi(ConfigRecord& config, QWidget* parent = nullptr) : config_(config), parent_(parent) {}
  void RunTacDatabaseEditor(const TacEditorRequest& request) override;
  bool RunShortcutDatabaseEditor(const ShortcutEditorRequest& request, int32_t& section) override;
  bool RunC2kDatabaseEditor(const ShortcutEditorRequest& request, int32_t& section) override;
  void RunDefaultEditor(const std::string& directory) override;
  void RunDefaultC2kEditor(const std::string& directory) override;

private:
  ConfigRecord& config_;
  QPointer<QWidget> parent_;
};

}  // namespace kav::attenuation
