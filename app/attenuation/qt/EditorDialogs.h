// The editor windows over their logic: each runs modally and shows what its logic holds after every input.
#pragma once
#include <QWidget>

#include "kav/attenuation/PathLossEditors.h"

namespace kav::attenuation::qt {

// EnterAttenuationDialog (9009) in the form its logic was made for: true when it closed with OK.
bool RunTacDatabaseDialog(TacDatabaseEditor& editor, QWidget* parent);
// EnterGSMWCDMAAttenuationDialog (9021) and EnterCD2KAttenuationDialog (9019).
bool RunGsmWcdmaShortcutDialog(GsmWcdmaShortcutEditor& editor, QWidget* parent);
bool RunC2kShortcutDialog(C2kShortcutEditor& editor, QWidget* parent);
// DefaultAttenuationDialog (9011) and DefaultCD2KAttenuationDialog (9020).
bool RunDefaultTacDialog(DefaultTacEditor& editor, QWidget* parent);
bool RunDefaultC2kDialog(DefaultC2kEditor& editor, QWidget* parent);

}  // namespace kav::attenuation::qt
