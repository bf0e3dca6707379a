// Tests of run control: command gating by run mode, the run and option commands, the sequence selection at Start, Sequence.ini and the restart after a run.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RunControlFakes.h"
#include "kav/Ini.h"

namespace {

using namespace kav::app;
using runtest::RunFixture;
using seqtest::Exec;

// The separator goes in front of a part only when something has been written, so {a, b} gives "a |
// b" and an empty list gives an empty string. Whole logs can thus be compared with one text, order
// included.
std::string Join(const std::vector<std::string>& parts, const char* separator = " | ") {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}
std::string Words(const std::vector<std::string>& parts) { return Join(parts, " "); }

// Uses the shared fixture as it is. Tests that need a sequence list and a filled Sequence.ini use
// RunControlStart instead.
class RunControlTest : public RunFixture {};

// ===== Gating

struct GateCase {
  int command;
  std::set<int> enabledIn;  // run modes 1..7
};

const std::set<int> kAll = {1, 2, 3, 4, 5, 6, 7};
const std::set<int> kIdle = {RunModeIdle};

// Modes not listed for a command are expected to be disabled, so each row makes a statement about
// all seven modes. The table describes the fixture's configuration as it stands; GatingBySettings
// covers what the options change.
const GateCase kGateCases[] = {
    {ID_START, kIdle},
    {ID_STOP, {RunModeRunning, RunModePauseRequested, RunModePaused, RunModeSingleStep}},
    {ID_PAUSE, {RunModeRunning, RunModePaused}},
    {ID_SINGLE_STEP, {RunModeIdle, RunModePaused}},
    {ID_REMOTE_PORT, kIdle},
    {ID_PASSWORD_SETTING, kIdle},
    {ID_MEASUREMENT_REPORT, kIdle},
    {ID_AUX_GPIB_PORT1, kIdle},
    {ID_AUX_GPIB_PORT10, kIdle},
    {ID_AUX_RS232_PORT, kIdle},
    {ID_CONFIGURE_TESTS, kIdle},
    {ID_CONFIGURE_FILE_EXPORT, kIdle},
    {ID_PF_INDICATION, kIdle},
    {ID_SOFTKEY, kIdle},
    {ID_VIEW_FILTER, kIdle},
    {ID_DIRECTORIES, kAll},
    {ID_BARCODE_READER, kAll},
    {ID_INSTALLED_ITEMS, kAll},
    {ID_LOAD_SEQUENCE, kAll},
    {ID_SAVE_SEQUENCE, kAll},
    {ID_RESET_YIELD, kAll},
    {ID_SHOW_YIELD, kAll},
    {ID_SEQUENCE_LISTBOX, kAll},
    {ID_VIEW_SUMMARY_ONLY, kAll},
    {ID_VIEW_NO_LIMITS, kAll},
    {ID_LOCAL_LOCKOUT, kIdle},
    {ID_ATTENUATION_BY_TAC, kIdle},
    {ID_ATTENUATION_BY_SHORTCUT, kIdle},
    {ID_XML_FILES, kIdle},
    {ID_SPECIFIC_ATT_GSM_WCDMA, {}},  // no attenuation mode configured
    {ID_DEFAULT_ATT_C2K, {}},
    // A run writes into the report document: nothing may replace it meanwhile.
    {ID_FILE_OPEN, kIdle},
    {ID_FILE_NEW, kIdle},
    {ID_FILE_MRU_FIRST, kIdle},
    {ID_FILE_MRU_LAST, kIdle},
};

// The mode is set directly without starting a run, so this covers the mode part of the gate alone.
// The part that depends on the run's thread is tested in StartWaitsUntilTheLastRunsThreadHasEnded.
TEST_F(RunControlTest, GatingByRunMode) {
  for (const GateCase& c : kGateCases) {
    for (int mode = 1; mode <= 7; ++mode) {
      app_.runMode = mode;
      EXPECT_EQ(control_.IsEnabled(c.command), c.enabledIn.count(mode) == 1) << "command " << c.command << " mode " << mode;
    }
  }
  app_.runMode = RunModeIdle;
  EXPECT_TRUE(control_.CanReplaceDocument());
  app_.runMode = RunModePaused;
  EXPECT_FALSE(control_.CanReplaceDocument());
}

// Varies the settings while the run mode stays idle. Commands from the list that are missing in a
// row's enabled set must be disabled.
TEST_F(RunControlTest, GatingBySettings) {
  ConfigRecord& config = *app_.config;
  struct Case {
    const char* name;
    int32_t options;
    int32_t barcode;
    bool password;
    std::set<int> enabled;   // of the commands below, while idle
  };
  const std::vector<int> commands = {ID_SPECIFIC_ATT_GSM_WCDMA, ID_SPECIFIC_ATT_C2K, ID_DEFAULT_ATT_GSM_WCDMA,
                                     ID_DEFAULT_ATT_C2K,         ID_LOCAL_LOCKOUT,    ID_VIEW_FAILED_ONLY,
                                     ID_SHOW_YIELD,              ID_SEQUENCE_LISTBOX, ID_REMOTE_PORT};
  // The baseline with no option set. Attenuation by TAC adds the GSM/WCDMA commands, by shortcut
  // also those for C2K. Scanning at start takes away the sequence list box, and a password leaves
  // only the list box and the remote port.
  const std::set<int> always = {ID_LOCAL_LOCKOUT, ID_VIEW_FAILED_ONLY, ID_SHOW_YIELD, ID_SEQUENCE_LISTBOX, ID_REMOTE_PORT};
  // Takes the set by value, so the baseline is not changed by the rows built from it.
  auto with = [](std::set<int> s, std::initializer_list<int> more) {
    s.insert(more);
    return s;
  };
  const Case cases[] = {
      {"none", 0, 0, false, always},
      {"by TAC", OptionAttenuationByTac, 0, false, with(always, {ID_SPECIFIC_ATT_GSM_WCDMA, ID_DEFAULT_ATT_GSM_WCDMA})},
      {"by shortcut", OptionAttenuationByShortcut, 0, false,
       with(always, {ID_SPECIFIC_ATT_GSM_WCDMA, ID_DEFAULT_ATT_GSM_WCDMA, ID_SPECIFIC_ATT_C2K, ID_DEFAULT_ATT_C2K})},
      {"scan at start", 0, BarcodeScanAtStart, false, {ID_LOCAL_LOCKOUT, ID_VIEW_FAILED_ONLY, ID_SHOW_YIELD, ID_REMOTE_PORT}},
      {"password", 0, 0, true, {ID_SEQUENCE_LISTBOX, ID_REMOTE_PORT}},
  };
  for (const Case& c : cases) {
    // All three settings are written in each pass, so nothing carries over from the row before.
    config.options = c.options;
    config.barcodeOptions = c.barcode;
    config.passwordActive = c.password ? 1 : 0;
    for (int command : commands) EXPECT_EQ(control_.IsEnabled(command), c.enabled.count(command) == 1) << c.name << " " << command;
  }
}

TEST_F(RunControlTest, StartWaitsUntilTheLastRunsThreadHasEnded) {
  // The thread sets the run mode to idle shortly before it ends; held here in between.
  std::mutex mutex;
  std::condition_variable changed;
  // Two flags for a handshake: inside tells the test that the run's thread has arrived, release
  // lets that thread go on. Both are guarded by the mutex.
  bool inside = false, release = false;
  Define({"Basic Initializing"});
  // Runs on the run's own thread and refers to local variables of the test, so the test has to
  // join that thread before it returns.
  Item("Basic Initializing").onExecute = [&](SubModuleLink&) {
    // Set before inside is raised, so the test finds the mode idle as soon as it wakes, while the
    // thread is still alive.
    app_.runMode = RunModeIdle;
    std::unique_lock<std::mutex> lock(mutex);
    inside = true;
    changed.notify_all();
    // Waiting with a condition covers the case where release was already set and the notification
    // sent before the wait began.
    changed.wait(lock, [&] { return release; });
  };
  ASSERT_TRUE(Start());
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return inside; });
  }
  // The run mode is idle here, so only the living thread can keep these commands disabled.
  EXPECT_FALSE(control_.IsEnabled(ID_START));
  EXPECT_FALSE(control_.IsEnabled(ID_SINGLE_STEP));
  EXPECT_FALSE(control_.CanReplaceDocument());
  control_.OnRestartSequence(0);  // the run's own restart request: asked again later
  // Attempt 0 could not start yet and is scheduled again as attempt 1.
  EXPECT_EQ(ui_.restarts, std::vector<kav::WPARAM>{1});
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  // Only after the join does the gate open again.
  Seq().Join();
  EXPECT_TRUE(control_.IsEnabled(ID_START));
}

// ===== Run commands

TEST_F(RunControlTest, StopPauseAndStepChangeTheRunMode) {
  struct Case {
    int from;
    int command;
    int to;
  };
  // Pause works as a toggle: a running sequence goes to pause requested, a paused one back to
  // running. Stop leads to stop requested from each mode in which it is enabled. The last rows
  // leave the mode unchanged.
  const Case cases[] = {
      {RunModeRunning, ID_PAUSE, RunModePauseRequested}, {RunModePaused, ID_PAUSE, RunModeRunning},
      {RunModeRunning, ID_STOP, RunModeStopRequested},   {RunModePaused, ID_STOP, RunModeStopRequested},
      {RunModePauseRequested, ID_STOP, RunModeStopRequested}, {RunModeSingleStep, ID_STOP, RunModeStopRequested},
      {RunModePaused, ID_SINGLE_STEP, RunModeSingleStep},
      // Disabled commands are ignored, whatever their source.
      {RunModeStopRequested, ID_PAUSE, RunModeStopRequested}, {RunModeIdle, ID_STOP, RunModeIdle},
      {RunModeRunning, ID_SINGLE_STEP, RunModeRunning},       {RunModeRunning, ID_START, RunModeRunning},
  };
  for (const Case& c : cases) {
    // No run is started; the mode is set by hand, so the check sees just what the command does to
    // it.
    app_.runMode = c.from;
    control_.OnCommand(c.command);
    EXPECT_EQ(app_.runMode.load(), c.to) << c.from << " " << c.command;
  }
}

TEST_F(RunControlTest, OptionAndViewToggles) {
  ConfigRecord& config = *app_.config;
  SubModuleLink& link = *app_.link;
  ASSERT_TRUE(control_.OnCommand(ID_ATTENUATION_BY_TAC));
  EXPECT_EQ(config.options.load(), OptionAttenuationByTac);
  // The two attenuation options exclude each other. Setting the second clears the first, so the
  // value is the shortcut bit alone and not both.
  ASSERT_TRUE(control_.OnCommand(ID_ATTENUATION_BY_SHORTCUT));
  EXPECT_EQ(config.options.load(), OptionAttenuationByShortcut);
  EXPECT_FALSE(control_.IsChecked(ID_ATTENUATION_BY_TAC));
  EXPECT_TRUE(control_.IsChecked(ID_ATTENUATION_BY_SHORTCUT));
  EXPECT_TRUE(control_.IsEnabled(ID_SPECIFIC_ATT_C2K));
  // These two are independent bits: they are added and leave the attenuation choice as it is.
  control_.OnCommand(ID_LOCAL_LOCKOUT);
  control_.OnCommand(ID_XML_FILES);
  EXPECT_EQ(config.options.load(), OptionAttenuationByShortcut | OptionGpibLocalLockout | OptionXmlFiles);

  // Starts with one of the exclusive view filters and two unrelated bits. Summary only must
  // replace failed only and keep the other two; choosing it again clears it and leaves just those
  // two.
  link.ViewMode = ViewFailedOnly | ViewNoRefresh | ViewShowInit;
  control_.OnCommand(ID_VIEW_SUMMARY_ONLY);
  EXPECT_EQ(link.ViewMode.load(), ViewSummaryOnly | ViewNoRefresh | ViewShowInit);
  EXPECT_TRUE(control_.IsChecked(ID_VIEW_SUMMARY_ONLY));
  EXPECT_FALSE(control_.IsChecked(ID_VIEW_FAILED_ONLY));
  control_.OnCommand(ID_VIEW_SUMMARY_ONLY);
  EXPECT_EQ(link.ViewMode.load(), ViewNoRefresh | ViewShowInit);
  // One repaint for each of the two view commands, and none for the option commands before them.
  EXPECT_EQ(ui_.repaints, 2);

  config.yieldPassed = 4;
  config.yieldFailed = 2;
  // The stored flag works the other way round from the menu: the check mark is shown first, and
  // after the command the flag is 1 and the mark is gone.
  EXPECT_TRUE(control_.IsChecked(ID_SHOW_YIELD));
  control_.OnCommand(ID_SHOW_YIELD);
  EXPECT_EQ(config.yieldIndication, 1);
  EXPECT_FALSE(control_.IsChecked(ID_SHOW_YIELD));
  control_.OnCommand(ID_RESET_YIELD);
  EXPECT_EQ(config.yieldPassed, 0);
  EXPECT_EQ(config.yieldFailed, 0);

  // With a password set the toggles are greyed and ignored.
  config.passwordActive = 1;
  // A disabled command returns false and changes nothing, which the options below confirm.
  EXPECT_FALSE(control_.OnCommand(ID_XML_FILES));
  EXPECT_FALSE(control_.OnCommand(ID_VIEW_FAILED_ONLY));
  EXPECT_EQ(config.options.load(), OptionAttenuationByShortcut | OptionGpibLocalLockout | OptionXmlFiles);
}

TEST_F(RunControlTest, MenuTextsOfPortsAndFilter) {
  ConfigRecord& config = *app_.config;
  // The array counts from 0 and the menu from 1, so index 2 belongs to port 3 and index 9 to port
  // 10.
  kav::CopyText(config.auxGpib[2].deviceName, sizeof config.auxGpib[2].deviceName, "Lumx");
  config.auxGpib[2].enabled = 1;
  EXPECT_EQ(control_.MenuText(ID_AUX_GPIB_PORT3), "Auxiliary GPIB Port 3: Lumx");
  EXPECT_TRUE(control_.IsChecked(ID_AUX_GPIB_PORT3));
  // The device name is still stored, but it is shown only while the port is enabled.
  config.auxGpib[2].enabled = 0;
  EXPECT_EQ(control_.MenuText(ID_AUX_GPIB_PORT3), "Auxiliary GPIB Port 3");
  EXPECT_FALSE(control_.IsChecked(ID_AUX_GPIB_PORT3));
  config.auxGpib[9].enabled = 1;  // enabled without a name
  EXPECT_EQ(control_.MenuText(ID_AUX_GPIB_PORT10), "Auxiliary GPIB Port 10");
  kav::CopyText(config.auxSerial.deviceName, sizeof config.auxSerial.deviceName, "Phone");
  config.auxSerial.enabled = 1;
  EXPECT_EQ(control_.MenuText(ID_AUX_RS232_PORT), "Auxiliary RS232 Port: Phone");
  EXPECT_EQ(control_.MenuText(ID_VIEW_FILTER), "Filter");
  kav::CopyText(app_.link->ViewFilter, sizeof app_.link->ViewFilter, "1;3;6-9");
  EXPECT_EQ(control_.MenuText(ID_VIEW_FILTER), "Filter: 1;3;6-9");
  // A command without a changing text gives an empty string.
  EXPECT_EQ(control_.MenuText(ID_START), "");
}

// ===== Sequence selection at Start

// Start with scripted dialogs: what was asked, which messages went to the window, whether a run began.
struct StartCase {
  // One row holds the settings, the scripted answers and the expected outcome. Fields left out
  // keep their defaults, so a row names only what it differs in.
  const char* name;
  int32_t barcode = 0;
  int32_t options = 0;
  // The start counts from 0: with start 3 and length 5, XYZ12345678 gives 12345.
  int start = 0, length = 15;
  int section = 1;
  bool password = false;
  // The answers for the scripted dialogs, one list per kind of dialog. Which dialogs are really
  // asked, and in what order, is checked through calls.
  std::vector<std::string> codes = {};
  std::vector<std::string> shortcuts = {};
  std::vector<std::string> assignments = {};
  std::vector<bool> administrator = {};
  std::vector<bool> passwords = {};
  const char* calls = "";     // dialogs asked, in order
  const char* messages = "";  // texts sent to the window
  bool ran = false;
  // An empty text means that the entry must not exist after the row.
  const char* iniAfter = "";  // PHONELIST1 entry of "NEW" afterwards
};

// Scripted answer that stands for a cancelled dialog; the rows use it for the scanner, the
// shortcut list and the assignment.
const char kCancel[] = "\x18";

// The rows also fix which setting wins: scanning comes before the selection list, and a shortcut
// before the table. A shortcut sends two messages, first the selection and then the load. With a
// password set, a code missing from the table leads through administrator, password and
// assignment, and a refusal at either of the first two ends the start. A code shorter than the
// start position gives an empty name and still runs.
const StartCase kStartCases[] = {
    {.name = "no selection", .calls = "", .messages = "", .ran = true},
    {.name = "code names the sequence", .barcode = BarcodeScanAtStart, .codes = {"Gsm900"}, .calls = "scanner",
     .messages = "file Gsm900.SEQ", .ran = true},
    {.name = "part of the code", .barcode = BarcodeScanAtStart | BarcodeSequenceInString, .start = 3, .length = 5,
     .codes = {"XYZ12345678"}, .calls = "scanner", .messages = "file 12345.SEQ", .ran = true},
    {.name = "code shorter than the start", .barcode = BarcodeScanAtStart | BarcodeSequenceInString, .start = 3,
     .length = 5, .codes = {"XYZ"}, .calls = "scanner", .messages = "file .SEQ", .ran = true},
    {.name = "shortcut", .barcode = BarcodeScanAtStart | BarcodeStringIsShortcut, .codes = {"PH-7"}, .calls = "scanner",
     .messages = "select PH-7 | shortcut PH-7", .ran = true},
    {.name = "shortcut part", .barcode = BarcodeScanAtStart | BarcodeStringIsShortcut | BarcodeShortcutInString,
     .start = 1, .length = 2, .codes = {"XPH7"}, .calls = "scanner", .messages = "select PH | shortcut PH", .ran = true},
    {.name = "shortcut wins over the table", .barcode = BarcodeScanAtStart | BarcodeStringIsShortcut | BarcodeSequenceFromIni,
     .codes = {"CODE2"}, .calls = "scanner", .messages = "select CODE2 | shortcut CODE2", .ran = true},
    {.name = "table, section 2", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni, .section = 2, .codes = {"CODE2"},
     .calls = "scanner", .messages = "file Second.SEQ", .ran = true},
    {.name = "table, part as key", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni | BarcodeSequenceInString,
     .start = 2, .length = 5, .codes = {"xxCODE1yy"}, .calls = "scanner", .messages = "file First.SEQ", .ran = true},
    {.name = "table, no entry: assigned", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni, .codes = {"NEW"},
     .assignments = {"Chosen"}, .calls = "scanner assign", .messages = "file Chosen.SEQ", .ran = true, .iniAfter = "Chosen"},
    {.name = "table, no entry in section 1", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni, .codes = {"CODE2"},
     .assignments = {kCancel}, .calls = "scanner assign", .messages = "", .ran = false},
    {.name = "administrator stops", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni, .password = true,
     .codes = {"NEW"}, .administrator = {false}, .calls = "scanner administrator", .messages = "", .ran = false},
    {.name = "administrator's password wrong", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni, .password = true,
     .codes = {"NEW"}, .administrator = {true}, .passwords = {false}, .calls = "scanner administrator password",
     .messages = "", .ran = false},
    {.name = "administrator assigns", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni, .password = true,
     .codes = {"NEW"}, .assignments = {"Admin"}, .administrator = {true}, .passwords = {true},
     .calls = "scanner administrator password assign", .messages = "file Admin.SEQ", .ran = true, .iniAfter = "Admin"},
    {.name = "scanner cancelled", .barcode = BarcodeScanAtStart, .codes = {kCancel}, .calls = "scanner", .messages = "",
     .ran = false},
    {.name = "selection list", .options = OptionSelectionAtStart, .shortcuts = {"Phone B"}, .calls = "shortcut",
     .messages = "select Phone B | shortcut Phone B", .ran = true},
    {.name = "selection list cancelled", .options = OptionSelectionAtStart, .shortcuts = {kCancel}, .calls = "shortcut",
     .messages = "", .ran = false},
    {.name = "scanning wins over the list", .barcode = BarcodeScanAtStart, .options = OptionSelectionAtStart,
     .codes = {"S"}, .calls = "scanner", .messages = "file S.SEQ", .ran = true},
};

class RunControlStart : public RunFixture {
protected:
  void SetUp() override {
    // Must come first, since the lines below use the port and the program directory of the base
    // fixture.
    RunFixture::SetUp();
    // The sequence list of the toolbar.
    port_.SetHandler(kav::UM_GET_SEQUENCE_LIST, [](kav::WPARAM w, kav::LPARAM l) -> kav::LRESULT {
      *reinterpret_cast<kav::StringList*>(w) = {"Phone A", "Phone B"};
      *reinterpret_cast<int*>(l) = 1;
      return 0;
    });
    // Only these three messages go into the text log, so the expected messages of a row need not
    // mention other traffic.
    RecordTexts({kav::UM_SELECT_SEQUENCE, kav::UM_LOAD_SHORTCUT_SEQUENCE, kav::UM_LOAD_SEQUENCE_FILE});
    Load({"Basic Initializing"});
    // Binary mode keeps the line ends exactly as written. CODE1 and CODE2 stand in different
    // sections, so a lookup in the wrong section finds nothing. The stream closes at the end of
    // this function, which puts the entries on disk before a test reads them.
    std::ofstream ini(programDir_ / "Sequence.ini", std::ios::binary);
    ini << "[PHONELIST1]\r\nCODE1=First\r\n[PHONELIST2]\r\nCODE2=Second\r\n";
  }
};

TEST_F(RunControlStart, SelectionPaths) {
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(c.name);
    ConfigRecord& config = *app_.config;
    config.barcodeOptions = c.barcode;
    config.options = c.options;
    config.barcodeStart = c.start;
    config.barcodeLength = c.length;
    config.phoneListSection = c.section;
    config.passwordActive = c.password ? 1 : 0;
    // Set to true so that the clearing at a run start becomes visible below.
    app_.passwordEntered = true;
    // Starts each row with fresh dialogs; answers or calls left from the row before would shift
    // the result.
    ui_ = runtest::ScriptedUi{};
    ui_.codes.assign(c.codes.begin(), c.codes.end());
    ui_.shortcuts.assign(c.shortcuts.begin(), c.shortcuts.end());
    ui_.assignments.assign(c.assignments.begin(), c.assignments.end());
    ui_.administrator.assign(c.administrator.begin(), c.administrator.end());
    ui_.passwords.assign(c.passwords.begin(), c.passwords.end());
    textLog_.clear();
    // The events are cleared per row because the number of open events tells whether this row
    // began a run.
    events_.Clear();

    // The command counts as handled even when the selection is cancelled and no run begins, so the
    // return value is true in each row.
    ASSERT_TRUE(control_.OnCommand(ID_START));
    // Waits for the run to end before the logs are read; rows without a run pass through here as
    // well.
    Seq().Join();
    EXPECT_EQ(Words(ui_.calls), c.calls);
    EXPECT_EQ(Join(textLog_), c.messages);
    EXPECT_EQ(events_.Count("open") == 1, c.ran);
    EXPECT_EQ(app_.runMode.load(), RunModeIdle);
    EXPECT_TRUE(control_.IsEnabled(ID_START));
    // A run start always asks for the password again.
    if (c.ran) {
      EXPECT_FALSE(app_.passwordEntered.load());
    }
    // Read straight from the file and not through the lookup functions, so the check does not
    // depend on the code that wrote the entry.
    char value[80] = {};
    kav::GetPrivateProfileString("PHONELIST1", "NEW", "", value, sizeof value, (programDir_ / "Sequence.ini").c_str());
    EXPECT_STREQ(value, c.iniAfter);
    // A null value deletes the key. Several rows rely on NEW having no entry, and one left behind
    // would be found instead of asking for an assignment.
    if (*c.iniAfter != '\0') kav::WritePrivateProfileString("PHONELIST1", "NEW", nullptr, (programDir_ / "Sequence.ini").c_str());
  }
}

TEST_F(RunControlStart, WhatTheDialogsAreGiven) {
  ConfigRecord& config = *app_.config;
  kav::CopyText(config.dialogTitle, sizeof config.dialogTitle, "Scan the phone");
  kav::CopyText(config.dialogTitle2, sizeof config.dialogTitle2, "Choose the phone");
  config.options = OptionSelectionAtStart;
  // Each start asks the shortcut dialog once, giving three recorded calls. The sizes 0, 1 and 2
  // arrive there as 12, 18 and 24.
  for (int size : {0, 1, 2}) {
    config.dialogFontSize = size;
    ASSERT_TRUE(control_.OnCommand(ID_START));
  }
  ASSERT_EQ(ui_.shortcutCalls.size(), 3u);
  const runtest::ScriptedUi::ShortcutCall& call = ui_.shortcutCalls[0];
  EXPECT_EQ(call.databaseDir, "KnownTAC");
  // The list and the selected index come from the handler installed in SetUp; index 1 is Phone B.
  EXPECT_EQ(call.entries, (kav::StringList{"Phone A", "Phone B"}));
  EXPECT_EQ(call.selected, 1);
  EXPECT_EQ(call.title, "Choose the phone");
  EXPECT_EQ(ui_.shortcutCalls[0].fontSize, 12);
  EXPECT_EQ(ui_.shortcutCalls[1].fontSize, 18);
  EXPECT_EQ(ui_.shortcutCalls[2].fontSize, 24);

  // The scanned code is kept for the items (at most 255 characters), also when a later step cancels.
  config.options = 0;
  config.barcodeOptions = BarcodeScanAtStart | BarcodeSequenceFromIni;
  // 300 characters are scanned and 255 are kept. The assignment dialog must get the same cut text,
  // so that its key matches the stored code.
  ui_.codes = {std::string(300, '7')};
  ASSERT_TRUE(control_.OnCommand(ID_START));
  EXPECT_EQ(ui_.scannerTitles.back(), "Scan the phone");
  EXPECT_EQ(std::string(config.scannedCode), std::string(255, '7'));
  EXPECT_EQ(ui_.assignmentKeys.back(), std::string(255, '7'));
}

// Scanning at start is switched on, yet a single step from idle begins the run without asking for
// a code.
TEST_F(RunControlStart, StepFromIdleSkipsTheSelection) {
  app_.config->barcodeOptions = BarcodeScanAtStart;
  Load({"Basic Initializing", "Meas"});
  // Meas gets two executions, and its first evaluation reports that it is not done. The step
  // therefore ends in the middle of the item, not at its end.
  Item("Meas").execs = {Exec({"MEAS?"}), Exec({"MEAS?"})};
  seqtest::Eval more;
  more.done = false;
  Item("Meas").evals = {more, seqtest::Eval{}};
  ASSERT_TRUE(control_.OnCommand(ID_SINGLE_STEP));
  // One step, then the run pauses.
  clock_->AwaitBlockedWaits(1);
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  EXPECT_TRUE(ui_.calls.empty());
  EXPECT_EQ(Join(ItemTrace()), "Basic Initializing0 | =Basic Initializing0:0");
  ASSERT_TRUE(control_.OnCommand(ID_SINGLE_STEP));
  clock_->AwaitBlockedWaits(2);
  // The second step adds one execution of Meas and no more, although the item still has another
  // one to come.
  EXPECT_EQ(Join(ItemTrace()), "Basic Initializing0 | =Basic Initializing0:0 | Meas0 | =Meas0:0");
  // The run is paused here, so it must be stopped and joined before the test can end.
  ASSERT_TRUE(control_.OnCommand(ID_STOP));
  Seq().Join();
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
}

// ===== Sequence.ini

TEST_F(RunControlTest, SequenceIniLookups) {
  ConfigRecord& config = *app_.config;
  EXPECT_EQ(SequenceDirectory(config), programDir_.string());
  // A relative directory is taken from the program directory, with the backslash as separator. It
  // is emptied again below, so the rest of the test works with the program directory itself.
  kav::CopyText(config.sequenceDir, sizeof config.sequenceDir, "seq\\lists");
  EXPECT_EQ(SequenceDirectory(config), (programDir_ / "seq" / "lists").string());
  kav::CopyText(config.sequenceDir, sizeof config.sequenceDir, "");
  EXPECT_EQ(SequenceIniPath(config), (programDir_ / "Sequence.ini").string());

  config.phoneListSection = 2;
  EXPECT_EQ(PhoneListSection(config), "PHONELIST2");
  EXPECT_EQ(LookUpSequence(config, "K"), "");  // no file: no entry
  // The file does not exist yet; assigning creates it. The name of 100 characters comes back with
  // 79.
  ASSERT_TRUE(AssignSequence(config, "K", std::string(100, 's')));
  EXPECT_EQ(LookUpSequence(config, "k"), std::string(79, 's'));  // keys ignore case; values are cut
  // K was stored under section 2, so the same key has no entry in section 1.
  config.phoneListSection = 1;
  EXPECT_EQ(LookUpSequence(config, "K"), "");
  // Keys the file could not give back as written are refused.
  for (const std::string& key : {std::string(), std::string("A=B"), std::string("A\nB")}) {
    EXPECT_FALSE(AssignSequence(config, key, "X"));
    EXPECT_EQ(LookUpSequence(config, key), "");
  }
  // Shows that the refused keys left nothing behind under the part before the sign or the break.
  EXPECT_EQ(LookUpSequence(config, "A"), "");

  // Start position and length, counted from 0. A text that ends early gives what is there, DEF
  // instead of five characters, and a start at the end of the text gives an empty string.
  EXPECT_EQ(CodePart("ABCDEFGH", 3, 5), "DEFGH");
  EXPECT_EQ(CodePart("ABCDEF", 3, 5), "DEF");
  EXPECT_EQ(CodePart("ABC", 3, 5), "");
  EXPECT_EQ(CodePart("ABC", 0, 0), "");
}

// ===== Restart after a run

TEST_F(RunControlTest, RestartAfterARunRepeatsTheSelection) {
  app_.config->options = OptionSelectionAtStart;
  Load({"Basic Initializing"});
  // One answer for each start: the first lets a run begin, the second cancels the selection of the
  // restart.
  ui_.shortcuts = {"Phone A", kCancel};
  // Passes the request on with its attempt number, in the role of the window.
  port_.SetHandler(kav::UM_RESTART_SEQUENCE, [this](kav::WPARAM w, kav::LPARAM) -> kav::LRESULT {
    control_.OnRestartSequence(w);
    return 0;
  });
  ASSERT_TRUE(control_.OnCommand(ID_START));
  // The join has to come before the posted message is processed. With the thread still alive, the
  // restart would only be scheduled again and the second selection would not be asked.
  Seq().Join();
  EXPECT_EQ(Messages(kav::UM_RESTART_SEQUENCE), 1);
  EXPECT_EQ(port_.ProcessPosted(), 1);
  // The restart asked again, and its cancel left the program idle.
  EXPECT_EQ(Words(ui_.calls), "shortcut shortcut");
  // The dialog was asked twice but only one run was opened, so the cancel really stopped the
  // restart.
  EXPECT_EQ(events_.Count("open"), 1);
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
}

// Covers a restart request that arrives while the mode is not idle. Only stop requested is worth
// waiting for, and only up to the allowed number of attempts; in the running and paused rows the
// request is dropped.
TEST_F(RunControlTest, RestartWhileAnotherRunIsUnderWay) {
  struct Case {
    int mode;
    kav::WPARAM attempt;
    std::vector<kav::WPARAM> scheduled;
  };
  // Attempt 0 schedules attempt 1. At kRestartAttempts nothing more is scheduled, which keeps a
  // run that does not end from causing endless requests.
  const Case cases[] = {
      {RunModeStopRequested, 0, {1}},  // the run that asked is still ending
      {RunModeStopRequested, RunControl::kRestartAttempts, {}},  // it never ended
      {RunModeRunning, 0, {}},  // a new run began meanwhile; it asks for its own restart
      {RunModePaused, 5, {}},
  };
  for (const Case& c : cases) {
    ui_.restarts.clear();
    app_.runMode = c.mode;
    control_.OnRestartSequence(c.attempt);
    EXPECT_EQ(ui_.restarts, c.scheduled) << c.mode;
    // A request that is put off or dropped must not open a dialog.
    EXPECT_TRUE(ui_.calls.empty());
  }
}

}  // namespace
