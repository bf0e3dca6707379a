// The phone lookup during a run: the main window's answers to the path-loss messages, the placement, the new phone and the stop request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kav/Messages.h"
#include "kav/PathLossRecords.h"
#include "kav/attenuation/PathLossFiles.h"

class CKavroApp;
struct ConfigRecord;

namespace kav::attenuation {

// The dialogs of the lookup.
enum PhoneDialogId : int {
  kDlgEnterTacPhone = 9009,       // EnterAttenuationDialog
  kDlgHandlingTac = 9010,         // HandlingDialog
  kDlgTacNotFound = 9013,         // TACNotFoundDialog
  kDlgEnterC2kPhone = 9019,       // EnterCD2KAttenuationDialog
  kDlgEnterGsmWcdmaPhone = 9021,  // EnterGSMWCDMAAttenuationDialog
  kDlgHandlingC2k = 9023,         // HandlingCD2KDialog
  kDlgHandlingGsmWcdma = 9024,    // HandlingGSMWCDMADialog
};

// What a placement dialog shows of a phone found in its database.
struct PlacementView {
  int dialogId = 0;         // kDlgHandlingTac, kDlgHandlingGsmWcdma or kDlgHandlingC2k
  std::string key;          // the TAC in decimal, or the shortcut
  std::string position;     // the entry's position text
  std::string picturePath;  // the placement picture; empty when the entry names none it may use
};

// What the TAC database editor is opened with (new-phone form: no entry; given-entry form: an
// entry). The directories are the settings' texts as they stand.
struct TacEditorRequest {
  std::string tablePath;  // the sequence directory
  int32_t tac = 0;
  std::string databaseDir;
  std::string bitmapDir;
};

// What a shortcut database editor is opened with in its new-phone form.
struct ShortcutEditorRequest {
  std::string shortcutIniPath;  // "Shortcut.ini" in the sequence directory
  std::string tablePath;        // the sequence directory
  std::string shortcut;
  std::string databaseDir;
  std::string bitmapDir;
  int32_t sectionNumber = 0;    // the active "PHONELIST%i" section
};

// What the editors are opened with, from the settings as they are now: the sequence directory
// as table path (and home of "Shortcut.ini"), the two directory settings, the active section.
TacEditorRequest MakeTacEditorRequest(const ConfigRecord& config, int32_t tac);
ShortcutEditorRequest MakeShortcutEditorRequest(const ConfigRecord& config, const std::string& shortcut);

// The dialogs the lookup needs. The main window implements them with its dialogs; tests script
// them. Every call comes on the user-interface thread while the sequencer thread waits.
class PhoneHandlingUi {
public:
  virtual ~PhoneHandlingUi();

  // The placement dialog (HandlingDialog, HandlingGSMWCDMADialog, HandlingCD2KDialog) of a
  // phone that is in its database: true when the operator confirmed with OK, false for the
  // escape key or the close box.
  virtual bool ShowPlacement(const PlacementView& view) = 0;
  // TACNotFoundDialog: true for "Proceed (as administrator)", false for "Stop the tests".
  virtual bool AskProceedAsAdministrator() = 0;
  // The database editors in their new-phone form: true only when the editor's OK stored the
  // new phone, which `entry` then holds (its resultEntry).
  virtual bool EnterTacPhone(const TacEditorRequest& request, TacAttenuationEntry& entry) = 0;
  virtual bool EnterShortcutPhone(const ShortcutEditorRequest& request, ShortcutAttenuationEntry& entry) = 0;
  virtual bool EnterC2kPhone(const ShortcutEditorRequest& request, C2kAttenuationEntry& entry) = 0;
  // The TAC database editor in its given-entry form; its result is not used.
  virtual void EditTacPhone(const TacEditorRequest& request, const TacAttenuationEntry& given) = 0;
  // The configuration password; the default asks the application (CKavroApp::CheckPassword).
  virtual bool CheckPassword(CKavroApp& app);
};

// The answer to UM_GET_ATTENUATION_MODE: by TAC with "Options" bit 0x2 (it wins), by shortcut
// with bit 0x10, else none.
AttenuationMode AttenuationModeOf(const ConfigRecord& config);

// The handlers of UM_APPLY_PHONE_ENTRY (quiet false) and UM_APPLY_PHONE_ENTRY_QUIET (quiet
// true). With lookup by TAC a message with lParam 0 carries the TAC in wParam; otherwise, with
// lookup by shortcut, wParam points to the shortcut text, lParam 0 for GSM/WCDMA and not 0 for
// cdma2000. One lookup per message; returns 0.
kav::LRESULT ApplyPhoneEntryMessage(CKavroApp& app, kav::WPARAM wParam, kav::LPARAM lParam, bool quiet,
                                    PhoneHandlingUi& ui);

// Looks the phone up in its database, shows its placement unless `quiet`, and copies its entry
// into the link (TacEntry, ShortcutEntry or C2kEntry). A phone the database lacks is entered
// with the editor (after the administrator question and the password when a password is set;
// declining either requests a stop of the run). Every other ending keeps the link's entry.
void ApplyTacEntry(CKavroApp& app, int32_t tac, bool quiet, PhoneHandlingUi& ui);
void ApplyShortcutEntry(CKavroApp& app, const std::string& shortcut, bool quiet, PhoneHandlingUi& ui);
void ApplyC2kShortcutEntry(CKavroApp& app, const std::string& shortcut, bool quiet, PhoneHandlingUi& ui);
// The lines that cannot be read of the phone databases a run looks phones up in (by TAC:
// "PATHLOSS.TXT", by shortcut: "GSMWCDMAPATHLOSS.TXT" and "C2KPATHLOSS.TXT", each with its
// second file), read where the lookups read them; none without a lookup mode.
std::vector<UnreadLine> UnreadPhoneDatabaseLines(const ConfigRecord& config);
// At run start: tells the operator of those lines in one message box (nothing when there are none).
void TellUnreadPhoneDatabaseLines(const ConfigRecord& config);

// UM_EDIT_TAC_ENTRY: the TAC editor on `entry` once the password passes; the link is not changed.
void EditTacEntry(CKavroApp& app, int32_t tac, const TacAttenuationEntry& entry, PhoneHandlingUi& ui);

}  // namespace kav::attenuation
