// The menu commands of the path-loss tables: which editor opens, with what, after the password, and what its OK keeps.
#pragma once
#include <cstdint>
#include <string>

#include "kav/attenuation/PhoneLookup.h"

class CKavroApp;

namespace kav::attenuation {

// The editors in their plain form. The main window implements them with its dialogs; tests
// script them. Every call comes on the user-interface thread while no run is in progress.
class PathLossEditorUi {
public:
  virtual ~PathLossEditorUi();
  // The configuration password; the default asks the application (CKavroApp::CheckPassword).
  virtual bool CheckPassword(CKavroApp& app);
  // EnterAttenuationDialog (9009); its result is not used.
  virtual void RunTacDatabaseEditor(const TacEditorRequest& request) = 0;
  // EnterGSMWCDMAAttenuationDialog (9021) and EnterCD2KAttenuationDialog (9019): true when it
  // closed with OK, `section` then holds its section number.
  virtual bool RunShortcutDatabaseEditor(const ShortcutEditorRequest& request, int32_t& section) = 0;
  virtual bool RunC2kDatabaseEditor(const ShortcutEditorRequest& request, int32_t& section) = 0;
  // DefaultAttenuationDialog (9011) and DefaultCD2KAttenuationDialog (9020) on the directory
  // setting `directory`; their result is not used.
  virtual void RunDefaultEditor(const std::string& directory) = 0;
  virtual void RunDefaultC2kEditor(const std::string& directory) = 0;
};

// Command 32861 "Specific Attenuation Table" / "GSM/WCDMA": the TAC database with lookup by
// TAC, else the GSM/WCDMA shortcut database with lookup by shortcut; the active section takes
// the editor's on OK.
void OnSpecificAttenuationGsmWcdma(CKavroApp& app, PathLossEditorUi& ui);
// Command 32862 "Specific Attenuation Table" / "CDMA 2000".
void OnSpecificAttenuationC2k(CKavroApp& app, PathLossEditorUi& ui);
// Commands 32863 and 32864 "Default Attenuation Table" / "GSM/WCDMA", "CDMA 2000".
void OnDefaultAttenuationGsmWcdma(CKavroApp& app, PathLossEditorUi& ui);
void OnDefaultAttenuationC2k(CKavroApp& app, PathLossEditorUi& ui);

}  // namespace kav::attenuation
