// Run control: the run, option and view commands with their update handlers, the sequence selection at Start and the restart after a run.
#include "kav/app/RunControl.h"

#include <algorithm>
#include <cstring>

#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/Sequencer.h"
#include "kav/attenuation/PathLossTables.h"

namespace kav::app {

namespace {

constexpr const char* kSequenceIni = "Sequence.ini";
constexpr const char* kSequenceExtension = ".SEQ";
// What a value of Sequence.ini holds at most (a sequence file name without extension).
constexpr int kSequenceNameSize = 80;
// The six report view modes, of which at most one is on.
constexpr int32_t kViewModeBits = ViewFailedOnly | ViewSummaryOnly | ViewNoAnnex | ViewCondensed | ViewVerdictsOnly | ViewNoLimits;

// The font size of the shortcut dialog for "User Dialog Font Size".
int ShortcutFontSize(int32_t setting) { return setting == 0 ? 12 : setting == 1 ? 18 : 24; }

int AuxGpibPortOf(int command) {
  if (command == ID_AUX_GPIB_PORT1) return 1;
  if (command == ID_AUX_GPIB_PORT2) return 2;
  if (command >= ID_AUX_GPIB_PORT3 && command <= ID_AUX_GPIB_PORT10) return command - ID_AUX_GPIB_PORT3 + 3;
  return 0;
}

int ViewModeBitOf(int command) {
  switch (command) {
    case ID_VIEW_FAILED_ONLY: return ViewFailedOnly;
    case ID_VIEW_SUMMARY_ONLY: return ViewSummaryOnly;
    case ID_VIEW_NO_ANNEX: return ViewNoAnnex;
    case ID_VIEW_CONDENSED: return ViewCondensed;
    case ID_VIEW_VERDICTS_ONLY: return ViewVerdictsOnly;
    case ID_VIEW_NO_LIMITS: return ViewNoLimits;
    default: return 0;
  }
}

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// A text travels to the window as the address of a string object, valid while the send lasts.
void SendText(unsigned message, const std::string& text) {
  std::string copy = text;
  kav::SendToMainWindow(message, reinterpret_cast<kav::WPARAM>(&copy), 0);
}

}  // namespace

// ===== CommandUi defaults

CommandUi::~CommandUi() = default;

bool CommandUi::CheckPassword(CKavroApp& app) { return app.CheckPassword(); }

void CommandUi::SetDocumentTitle(const std::string&) {}
void CommandUi::NewReportDocument(const std::string& title) { SetDocumentTitle(title); }

void CommandUi::InvalidateMainWindow() { kav::SendToMainWindow(kav::UM_REFRESH_MAIN_WINDOW, 0, 0); }

void CommandUi::ResetAndRepaint() { InvalidateMainWindow(); }

void CommandUi::ScheduleRestart(kav::WPARAM attempt, unsigned) {
  kav::PostToMainWindow(kav::UM_RESTART_SEQUENCE, attempt, 0);
}

// ===== The sequence directory and Sequence.ini

std::string SequenceDirectory(const ConfigRecord& config) {
  const std::string setting = FieldText(config.sequenceDir, sizeof config.sequenceDir);
  if (setting.empty()) return config.programDir;
  return kav::attenuation::ResolveDirectorySetting(setting, config.programDir);
}

std::string SequenceIniPath(const ConfigRecord& config) { return kav::JoinPath(SequenceDirectory(config), kSequenceIni); }

std::string PhoneListSection(const ConfigRecord& config) {
  return kav::Format("PHONELIST%i", static_cast<int>(config.phoneListSection));
}

std::string CodePart(const std::string& code, int start, int length) {
  if (start < 0 || length <= 0 || static_cast<size_t>(start) >= code.size()) return std::string();
  return code.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

std::string LookUpSequence(const ConfigRecord& config, const std::string& key) {
  // An empty key names no entry (a profile read with it would list the keys instead).
  if (key.empty()) return std::string();
  char value[kSequenceNameSize] = {};
  kav::GetPrivateProfileString(PhoneListSection(config).c_str(), key.c_str(), "", value, sizeof value,
                               SequenceIniPath(config).c_str());
  return value;
}

bool AssignSequence(const ConfigRecord& config, const std::string& key, const std::string& sequence) {
  // A key that the file cannot give back as it was written would assign the sequence to
  // another code (everything behind '=' ends up in the value) or break the file's lines.
  if (key.empty() || key.find_first_of("=\r\n") != std::string::npos ||
      sequence.find_first_of("\r\n") != std::string::npos) {
    kav::Trace("Kavro: the code '%s' cannot be stored in %s\n", key.c_str(), kSequenceIni);
    return false;
  }
  const std::string path = SequenceIniPath(config);
  if (!kav::WritePrivateProfileString(PhoneListSection(config).c_str(), key.c_str(), sequence.c_str(), path.c_str())) {
    kav::Trace("Kavro: %s cannot be written\n", path.c_str());
    return false;
  }
  return true;
}

// ===== Common settings of the running report

namespace {

void ApplyCommonSettings(CKavroApp& app, int index, CommonSettingsBlock& block) {
  if (!app.document || index < 0 || index >= app.link->ItemCount) return;
  CKavroDoc& doc = *app.document;
  if (static_cast<size_t>(index) >= doc.idents.size() || static_cast<size_t>(index) >= doc.paramBlocks.size()) return;
  TestItems* item = app.FindTestItem(doc.idents[static_cast<size_t>(index)]);
  Block& params = doc.paramBlocks[static_cast<size_t>(index)];
  if (item == nullptr || params.empty()) return;
  try {
    item->CommonSettings(params.data(), &block);
  } catch (...) {
    kav::Trace("Kavro: item '%s' failed to take the common settings\n", doc.idents[static_cast<size_t>(index)].c_str());
  }
}

}  // namespace

void SetItemAttenuation(CKavroApp& app, int index, double attenuationIn, double attenuationOut) {
  CommonSettingsBlock block{};
  block.AttenuationIn = attenuationIn;
  block.AttenuationOut = attenuationOut;
  block.ValidFlags = 1;
  ApplyCommonSettings(app, index, block);
}

void SetItemConnector(CKavroApp& app, int index, int connector) {
  CommonSettingsBlock block{};
  block.Connector = connector;
  block.ValidFlags = 2;
  ApplyCommonSettings(app, index, block);
}

// ===== Update handlers

bool RunControl::RunIdle() const {
  // The thread sets the run mode to idle just before it ends; until it has ended, a new run
  // must not begin, or the ending thread would carry on with the new run's mode.
  return app_.runMode.load() == RunModeIdle && !(app_.sequencer && app_.sequencer->Running());
}

bool RunControl::CanReplaceDocument() const { return RunIdle() && !selecting_; }

bool RunControl::IsEnabled(int command) const {
  const ConfigRecord& config = *app_.config;
  const int mode = app_.runMode.load();
  const bool idle = RunIdle() && !selecting_;
  const bool password = config.passwordActive != 0;
  const int32_t options = config.options.load();
  const bool attenuationTables = (options & (OptionAttenuationByTac | OptionAttenuationByShortcut)) != 0;

  if (AuxGpibPortOf(command) != 0) return idle;
  if (ViewModeBitOf(command) != 0) return !password;
  if (command >= ID_FILE_MRU_FIRST && command <= ID_FILE_MRU_LAST) return CanReplaceDocument();

  switch (command) {
    case ID_START:
      return idle;
    case ID_SINGLE_STEP:
      return idle || (mode == RunModePaused && !selecting_);
    case ID_PAUSE:
      return !selecting_ && (mode == RunModeRunning || mode == RunModePaused);
    case ID_STOP:
      // A pause or single step that is still pending must not keep the operator from
      // stopping: the run may be waiting for an answer for a long time.
      return !selecting_ && (mode == RunModeRunning || mode == RunModePaused || mode == RunModePauseRequested ||
                             mode == RunModeSingleStep);

    case ID_REMOTE_PORT:
    case ID_PASSWORD_SETTING:
    case ID_MEASUREMENT_REPORT:
    case ID_AUX_RS232_PORT:
    case ID_CONFIGURE_TESTS:
    case ID_CONFIGURE_FILE_EXPORT:
    case ID_PF_INDICATION:
    case ID_SOFTKEY:
    case ID_VIEW_FILTER:
      return idle;
    case ID_DIRECTORIES:
    case ID_BARCODE_READER:
    case ID_INSTALLED_ITEMS:
    case ID_LOAD_SEQUENCE:
    case ID_SAVE_SEQUENCE:
    case ID_RESET_YIELD:
    case ID_FILE_PRINT_SETUP:
      return true;
    case ID_SEQUENCE_LISTBOX:
      return (config.barcodeOptions & BarcodeScanAtStart) == 0;

    case ID_SPECIFIC_ATT_GSM_WCDMA:
    case ID_DEFAULT_ATT_GSM_WCDMA:
      return idle && attenuationTables;
    case ID_SPECIFIC_ATT_C2K:
    case ID_DEFAULT_ATT_C2K:
      return idle && (options & OptionAttenuationByShortcut) != 0;

    case ID_LOCAL_LOCKOUT:
    case ID_ATTENUATION_BY_TAC:
    case ID_ATTENUATION_BY_SHORTCUT:
    case ID_XML_FILES:
      return idle && !password;
    case ID_SHOW_YIELD:
      return !password;

    case ID_FILE_NEW:
    case ID_FILE_OPEN:
      return CanReplaceDocument();
    default:
      return false;
  }
}

bool RunControl::IsChecked(int command) const {
  const ConfigRecord& config = *app_.config;
  const int32_t options = config.options.load();
  if (const int port = AuxGpibPortOf(command); port != 0) return config.auxGpib[port - 1].enabled != 0;
  if (const int bit = ViewModeBitOf(command); bit != 0) return (app_.link->ViewMode.load() & bit) != 0;
  switch (command) {
    case ID_AUX_RS232_PORT: return config.auxSerial.enabled != 0;
    case ID_LOCAL_LOCKOUT: return (options & OptionGpibLocalLockout) != 0;
    case ID_ATTENUATION_BY_TAC: return (options & OptionAttenuationByTac) != 0;
    case ID_ATTENUATION_BY_SHORTCUT: return (options & OptionAttenuationByShortcut) != 0;
    case ID_XML_FILES: return (options & OptionXmlFiles) != 0;
    case ID_SHOW_YIELD: return config.yieldIndication != 1;
    default: return false;
  }
}

std::string RunControl::MenuText(int command) const {
  const ConfigRecord& config = *app_.config;
  auto portText = [](int id, bool enabled, const std::string& name) {
    std::string text = AppString(id);
    if (enabled && !name.empty()) text += ": " + name;
    return text;
  };
  if (const int port = AuxGpibPortOf(command); port != 0) {
    const GpibDeviceConfig& device = config.auxGpib[port - 1];
    const int id = port == 1 ? IDS_MENU_AUX_GPIB1 : port == 2 ? IDS_MENU_AUX_GPIB2 : IDS_MENU_AUX_GPIB3 + port - 3;
    return portText(id, device.enabled != 0, FieldText(device.deviceName, sizeof device.deviceName));
  }
  if (command == ID_AUX_RS232_PORT) {
    const SerialPortConfig& port = config.auxSerial;
    return portText(IDS_MENU_AUX_RS232, port.enabled != 0, FieldText(port.deviceName, sizeof port.deviceName));
  }
  if (command == ID_VIEW_FILTER) {
    std::string text = AppString(IDS_MENU_FILTER);
    const std::string filter = FieldText(app_.link->ViewFilter, sizeof app_.link->ViewFilter);
    if (!filter.empty()) text += ": " + filter;
    return text;
  }
  return std::string();
}

// ===== Commands

bool RunControl::OnCommand(int command) {
  if (!IsEnabled(command)) return false;
  if (const int bit = ViewModeBitOf(command); bit != 0) {
    ToggleViewMode(bit);
    return true;
  }
  ConfigRecord& config = *app_.config;
  switch (command) {
    case ID_START: OnStart(); return true;
    case ID_STOP: OnStop(); return true;
    case ID_PAUSE: OnPause(); return true;
    case ID_SINGLE_STEP: OnSingleStep(); return true;
    case ID_LOCAL_LOCKOUT: return ToggleOption(OptionGpibLocalLockout, 0);
    case ID_ATTENUATION_BY_TAC: return ToggleOption(OptionAttenuationByTac, OptionAttenuationByShortcut);
    case ID_ATTENUATION_BY_SHORTCUT: return ToggleOption(OptionAttenuationByShortcut, OptionAttenuationByTac);
    case ID_XML_FILES: return ToggleOption(OptionXmlFiles, 0);
    case ID_SHOW_YIELD:
      config.yieldIndication = config.yieldIndication == 1 ? 0 : 1;
      return true;
    case ID_RESET_YIELD:
      config.yieldPassed = 0;
      config.yieldFailed = 0;
      return true;
    default:
      return false;
  }
}

bool RunControl::ToggleOption(int32_t invert, int32_t clear) {
  std::atomic<int32_t>& options = app_.config->options;
  int32_t current = options.load();
  while (!options.compare_exchange_weak(current, (current ^ invert) & ~clear)) {
  }
  return true;
}

void RunControl::ToggleViewMode(int32_t bit) {
  // The sequencer clears its refresh bit in the same word meanwhile: a swap keeps both changes.
  std::atomic<int32_t>& viewMode = app_.link->ViewMode;
  int32_t current = viewMode.load();
  while (!viewMode.compare_exchange_weak(current, (current & ~kViewModeBits) | ((current ^ bit) & bit))) {
  }
  ui_.ResetAndRepaint();
}

void RunControl::OnStop() { RequestStop(app_); }

void RunControl::OnPause() { TogglePause(app_); }

void RunControl::OnSingleStep() {
  if (RequestSingleStep(app_)) return;  // a paused run executes one step
  if (!RunIdle() || selecting_) return;
  // From idle: the loaded sequence runs its first step, without any selection.
  if (BeginRun(app_, RunModeSingleStep)) StartRun(app_, ui_);
}

void RunControl::OnStart() {
  if (!RunIdle() || selecting_) return;
  kav::CopyText(app_.config->scannedCode, sizeof app_.config->scannedCode, "");
  if (!BeginRun(app_, RunModeRunning)) return;
  Selection selection = Selection::Cancelled;
  {
    // The dialogs run their own message loops: while they are open, Start is selecting.
    struct Selecting {
      bool& flag;
      explicit Selecting(bool& f) : flag(f) { flag = true; }
      ~Selecting() { flag = false; }
    } guard(selecting_);
    selection = SelectSequence();
  }
  // A change of the run mode while the dialogs were open (a stop through another way in)
  // ends the start as a cancel does.
  if (selection == Selection::Cancelled || app_.runMode.load() != RunModeRunning) {
    EndSelection();
    return;
  }
  StartRun(app_, ui_);
}

void RunControl::EndSelection() {
  int current = app_.runMode.load();
  while (current != RunModeIdle && !app_.runMode.compare_exchange_weak(current, RunModeIdle)) {
  }
}

RunControl::Selection RunControl::SelectSequence() {
  const ConfigRecord& config = *app_.config;
  if (config.barcodeOptions & BarcodeScanAtStart) return SelectByScannedCode();
  if (config.options.load() & OptionSelectionAtStart) return SelectFromList();
  return Selection::Start;
}

RunControl::Selection RunControl::SelectByScannedCode() {
  ConfigRecord& config = *app_.config;
  std::string code;
  if (!ui_.AskScannedCode(FieldText(config.dialogTitle, sizeof config.dialogTitle), code)) return Selection::Cancelled;
  kav::CopyText(config.scannedCode, sizeof config.scannedCode, code.c_str());
  code = config.scannedCode;  // at most 255 characters count
  const int options = config.barcodeOptions;

  if (options & BarcodeStringIsShortcut) {
    if (options & BarcodeShortcutInString) code = CodePart(code, config.barcodeStart, config.barcodeLength);
    SendText(kav::UM_SELECT_SEQUENCE, code);
    SendText(kav::UM_LOAD_SHORTCUT_SEQUENCE, code);
    return Selection::Start;
  }

  std::string name;
  const std::string key = (options & BarcodeSequenceInString) ? CodePart(code, config.barcodeStart, config.barcodeLength) : code;
  if (options & BarcodeSequenceFromIni) {
    name = LookUpSequence(config, key);
    if (name.empty()) {
      if (config.passwordActive) {
        if (!ui_.AskProceedAsAdministrator()) return Selection::Cancelled;
        if (!ui_.CheckPassword(app_)) return Selection::Cancelled;
        // The next protected action asks again.
        app_.passwordEntered = false;
      }
      if (!ui_.AskSequenceForCode(SequenceDirectory(config), key, config.phoneListSection, name)) return Selection::Cancelled;
      // The run goes on with the chosen sequence even when the assignment cannot be stored.
      AssignSequence(config, key, name);
    }
  } else {
    name = key;
  }
  SendText(kav::UM_LOAD_SEQUENCE_FILE, name + kSequenceExtension);
  return Selection::Start;
}

RunControl::Selection RunControl::SelectFromList() {
  const ConfigRecord& config = *app_.config;
  kav::StringList entries;
  int selected = -1;
  kav::SendToMainWindow(kav::UM_GET_SEQUENCE_LIST, reinterpret_cast<kav::WPARAM>(&entries),
                        reinterpret_cast<kav::LPARAM>(&selected));
  std::string chosen;
  if (!ui_.AskShortcut(FieldText(config.tacDatabaseDir, sizeof config.tacDatabaseDir), entries, selected,
                       FieldText(config.dialogTitle2, sizeof config.dialogTitle2), ShortcutFontSize(config.dialogFontSize),
                       chosen))
    return Selection::Cancelled;
  SendText(kav::UM_SELECT_SEQUENCE, chosen);
  SendText(kav::UM_LOAD_SHORTCUT_SEQUENCE, chosen);
  return Selection::Start;
}

void RunControl::OnRestartSequence(kav::WPARAM attempt) {
  if (IsEnabled(ID_START)) {
    OnStart();
    return;
  }
  // The run that asked sets the run mode to idle right after its request and then ends: wait
  // for that without blocking. Any other run mode means a run (or a Start) is under way
  // meanwhile, which asks for its own restart when it ends.
  const int mode = app_.runMode.load();
  if (selecting_ || (mode != RunModeStopRequested && mode != RunModeIdle)) return;
  if (attempt >= kRestartAttempts) {
    kav::Trace("Kavro: the run did not end; no restart\n");
    return;
  }
  ui_.ScheduleRestart(attempt + 1, kRestartRetryMs);
}

}  // namespace kav::app
