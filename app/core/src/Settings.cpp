// Reading and writing Kavro.ini: every section and key of the settings, their defaults and their forms.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Numbers.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"

namespace {

constexpr const char* kIniName = "Kavro.ini";
constexpr const char* kApplication = "Application Settings";
constexpr const char* kRemote = "Remote";
constexpr const char* kReport = "Measurement Report";
constexpr const char* kAuxSerial = "Auxilary RS232 Port";
constexpr const char* kBarcode = "Barcode Reader";
constexpr const char* kDropdown = "Sequence Dropdown Listbox";
constexpr const char* kDevicePath = "Device Path";  // serial device overrides (run control)

constexpr int kMsgSettingsNotWritten = 30100;

// What a time-out and a bus address can sensibly be: a time-out of 0 s would give up before
// any instrument answers, and a bus has the primary addresses 0 to 30 and the secondary
// ones 96 to 126 (0: none).
constexpr uint16_t kShortestTimeoutSec = 1;
// What the port dialogs take: the tester's 1 to 120 s, the auxiliary ports' up to what the
// field holds. A value read beyond them is read as the nearer bound and said once.
constexpr uint16_t kLongestTesterTimeoutSec = 120;
constexpr uint16_t kLongestAuxTimeoutSec = UINT16_MAX;
constexpr int kMsgTimeoutOutOfRange = 30103;
constexpr uint16_t kHighestPrimaryAddress = 30;
constexpr uint16_t kHighestSecondaryAddress = 126;

std::string AuxGpibSection(int port) { return kav::Format("Auxilary GPIB Port %i", port); }

// Reads one key as the profile functions did with a buffer of ReadBufferSize characters:
// a missing key gives the default, and the text is cut to what the buffer holds.
class SettingsReader {
public:
  explicit SettingsReader(const kav::IniFile& ini) : ini_(ini) {}

  std::string Text(const char* section, const std::string& key, const char* def) const {
    std::string value = ini_.GetString(section, key, def);
    const size_t room = ConfigRecord::ReadBufferSize - 1;
    if (value.size() > room) value.resize(room);
    return value;
  }
  // A directory or file name: read whole up to what its field holds (259 characters), past the
  // read buffer of the other texts, since the dialogs take that much and a path cut short
  // names another folder.
  void Path(const char* section, const std::string& key, const char* def, char* field, size_t size) const {
    kav::CopyText(field, size, ini_.GetString(section, key, def).c_str());
  }
  // Into a field of `size` bytes: at most size - 1 characters, always terminated.
  void Chars(const char* section, const std::string& key, const char* def, char* field, size_t size) const {
    kav::CopyText(field, size, Text(section, key, def).c_str());
  }
  // A number beyond what its field holds, or beyond what makes sense for it, takes the nearer
  // bound: a wrapped value would turn -5 s into 65531 s.
  int32_t Number(const char* section, const std::string& key, const char* def, int32_t lo = INT32_MIN,
                 int32_t hi = INT32_MAX) const {
    return static_cast<int32_t>(kav::ParseClamped(Text(section, key, def).c_str(), lo, hi));
  }
  uint8_t Flag(const char* section, const std::string& key, const char* def) const {
    return Number(section, key, def) != 0 ? 1 : 0;
  }
  uint16_t Word(const char* section, const std::string& key, const char* def, uint16_t lo = 0,
                uint16_t hi = UINT16_MAX) const {
    return static_cast<uint16_t>(Number(section, key, def, lo, hi));
  }
  // A port's "Timeout" in seconds, within what its dialog takes; a value beyond that is noted
  // with what was read and what is used now.
  uint16_t Timeout(const char* section, uint16_t hi, std::vector<SettingsNote>& notes) const {
    const std::string text = Text(section, "Timeout", "60");
    const int64_t read = kav::ParseClamped(text.c_str(), INT64_MIN / 2, INT64_MAX / 2);
    const auto used = static_cast<uint16_t>(std::clamp<int64_t>(read, kShortestTimeoutSec, hi));
    if (used != read) {
      kav::Trace("Kavro: Kavro.ini: \"Timeout\"=%s of [%s] is outside %i to %i s; %i s is used\n", text.c_str(), section,
                 int{kShortestTimeoutSec}, int{hi}, int{used});
      notes.push_back(SettingsNote{section, text, hi, used});
    }
    return used;
  }

private:
  const kav::IniFile& ini_;
};

// A line break in a value would end the line early and turn the rest into lines of
// their own (foreign keys, sections); blanks keep the value one line.
std::string OneLine(const char* text) {
  std::string value(text);
  std::replace(value.begin(), value.end(), '\r', ' ');
  std::replace(value.begin(), value.end(), '\n', ' ');
  return value;
}

class SettingsWriter {
public:
  explicit SettingsWriter(kav::IniFile& ini) : ini_(ini) {}
  void Text(const char* section, const std::string& key, const char* value) { ini_.Set(section, key, OneLine(value)); }
  void Number(const char* section, const std::string& key, long value) { ini_.Set(section, key, kav::Format("%li", value)); }
  void Flag(const char* section, const std::string& key, int value) { Number(section, key, value != 0 ? 1 : 0); }

private:
  kav::IniFile& ini_;
};

void ReadSerialPort(const SettingsReader& r, const char* section, SerialPortConfig& port, uint16_t longestTimeoutSec,
                    std::vector<SettingsNote>& notes) {
  port.comPort = r.Word(section, "Serial Port", "1");
  port.baudRate = r.Number(section, "Baudrate", "19200");
  port.dataBits = r.Word(section, "Databits", "8");
  port.stopBits = r.Word(section, "Stopbits", "1");
  port.parity = r.Word(section, "Parity", "0");
  port.protocol = r.Word(section, "Protocol", "1");
  port.termination = r.Word(section, "Termination Character", "10");
  port.timeoutSec = r.Timeout(section, longestTimeoutSec, notes);
}

void WriteSerialPort(SettingsWriter& w, const char* section, const SerialPortConfig& port) {
  w.Number(section, "Serial Port", port.comPort);
  w.Number(section, "Baudrate", port.baudRate);
  w.Number(section, "Databits", port.dataBits);
  w.Number(section, "Stopbits", port.stopBits);
  w.Number(section, "Parity", port.parity);
  w.Number(section, "Protocol", port.protocol);
  w.Number(section, "Termination Character", port.termination);
  w.Number(section, "Timeout", port.timeoutSec);
}

}  // namespace

void CKavroApp::LoadSettings() {
  ConfigRecord& c = *config;
  kav::IniFile ini(kav::JoinPath(c.programDir, kIniName));
  ini.Load();  // a missing file gives every default
  const SettingsReader r(ini);
  settingsNotes.clear();

  // "Application Settings"
  {
    const char* s = kApplication;
    const std::string form = r.Text(s, "Password", kav::app::DefaultPasswordForm());
    kav::CopyText(c.password, sizeof c.password, form.c_str());
    c.passwordActive = kav::app::PasswordFormIsSet(form) ? 1 : 0;
    c.options = r.Number(s, "Options", "0");
    c.language = r.Number(s, "Language", "0");
    r.Path(s, "Sequence Default Directory", "", c.sequenceDir, sizeof c.sequenceDir);
    r.Path(s, "TAC Dependent Attentuation Database Directory", "KnownTAC", c.tacDatabaseDir, sizeof c.tacDatabaseDir);
    c.flickerFree = r.Flag(s, "Flicker Free Mode", "1");
    c.onTheFlyUpdate = r.Flag(s, "OntheFly Update of Reports", "1");
    c.jumpToEndOfTest = r.Flag(s, "Jump To EndOfTest", "1");
    r.Chars(s, "Text Pressed Softkey", "Analyze", c.softkeyPressedText, sizeof c.softkeyPressedText);
    r.Chars(s, "Text Released Softkey", "Endtest", c.softkeyReleasedText, sizeof c.softkeyReleasedText);
    c.softkeyOption = r.Number(s, "Softkey Option", "0");
    r.Path(s, "TAC Dependent Attentuation Bitmap Directory", "KnownTAC", c.tacBitmapDir, sizeof c.tacBitmapDir);
  }

  // "Remote": the tester's port
  {
    const char* s = kRemote;
    ReadSerialPort(r, s, c.testerSerial, kLongestTesterTimeoutSec, settingsNotes);
    c.testerGpib.timeoutSec = c.testerSerial.timeoutSec;
    c.testerGpib.primaryAddress = r.Word(s, "IEEE488 Address", "20", 0, kHighestPrimaryAddress);
    c.gpibActive = r.Flag(s, "IEEE488 Active", "1");
    c.gpibUsePolling = r.Flag(s, "IEEE488 UsePolling", "1");
    c.debugLog = r.Flag(s, "Debug", "0");
    c.demoMode = r.Flag(s, "Demo", "0");
    c.gpibCard = r.Number(s, "Installed GPIB Card", "0");
    if (c.gpibCard != 1 && c.gpibCard != 2) c.gpibCard = 1;
    r.Chars(s, "SICL Interface Name", "hpib", c.siclInterface, sizeof c.siclInterface);
    c.niBoardIndex = r.Number(s, "NI Board Index", "0");
    c.yieldIndication = r.Flag(s, "Yield indication", "0");
    // Read at start-up and never written; nothing depends on them.
    (void)r.Number(s, "GenerateCode", "0");
    (void)r.Number(s, "Workaround", "0");
  }
  kav::CopyText(c.testerSerial.deviceName, sizeof c.testerSerial.deviceName, "Dorn");
  c.testerSerial.enabled = 1;
  kav::CopyText(c.testerGpib.deviceName, sizeof c.testerGpib.deviceName, "Dorn");
  c.testerGpib.enabled = 1;
  c.testerGpib.secondaryAddress = 96;
  c.testerGpib.eotMode = 1;
  c.testerGpib.eosChar = 0;

  // "Measurement Report"
  {
    const char* s = kReport;
    r.Chars(s, "Operator", "noname", c.operatorName, sizeof c.operatorName);
    r.Chars(s, "Comment", "", c.comment, sizeof c.comment);
    c.reportSetting = r.Number(s, "Setting", "3");
    r.Path(s, "Auto Save Path", "AUTOSAVE", c.autoSavePath, sizeof c.autoSavePath);
    // The names count up from here; a negative number would put a '-' into them.
    c.autoSaveCounter = r.Number(s, "Current Auto Save File", "0", 0);
    r.Path(s, "Userdefined Header Bitmap", "", c.headerBitmap, sizeof c.headerBitmap);
    c.passedSymbol = r.Number(s, "Passed Symbol Select", "1");
    c.failedSymbol = r.Number(s, "Failed Symbol Select", "1");
    const int32_t viewMode = r.Number(s, "View Mode", "0");
    if (link != nullptr) link->ViewMode = viewMode;
    r.Chars(s, "Autosave Passed Prefix", "P_", c.autosavePassedPrefix, sizeof c.autosavePassedPrefix);
    r.Chars(s, "Autosave Failed Prefix", "F_", c.autosaveFailedPrefix, sizeof c.autosaveFailedPrefix);
    c.serialNoFormat = r.Number(s, "MS Serial No Format", "0");
    c.autosaveSuffixType = r.Number(s, "Autosave Suffix Type", "0");
    const std::string filter = r.Text(s, "View Filter", "");
    if (link != nullptr) {
      static_assert(sizeof link->ViewFilter > ConfigRecord::ViewFilterLength);
      kav::CopyText(link->ViewFilter, ConfigRecord::ViewFilterLength + 1, filter.c_str());
    }
  }

  // "Auxilary RS232 Port"
  ReadSerialPort(r, kAuxSerial, c.auxSerial, kLongestAuxTimeoutSec, settingsNotes);
  r.Chars(kAuxSerial, "Name", "", c.auxSerial.deviceName, sizeof c.auxSerial.deviceName);
  c.auxSerial.enabled = r.Flag(kAuxSerial, "Enable", "0");

  // ---- Serial device overrides: "Device Path" stands in for "COM n" when set (run control) ----
  c.testerSerialDevice = r.Text(kRemote, kDevicePath, "");
  c.auxSerialDevice = r.Text(kAuxSerial, kDevicePath, "");

  // "Auxilary GPIB Port 1" to "Auxilary GPIB Port 10"
  for (int i = 0; i < ConfigRecord::AuxGpibCount; ++i) {
    const std::string section = AuxGpibSection(i + 1);
    const char* s = section.c_str();
    GpibDeviceConfig& port = c.auxGpib[i];
    port.primaryAddress = r.Word(s, "Primary Address", "1", 0, kHighestPrimaryAddress);
    port.secondaryAddress = r.Word(s, "Secondary Address", "0", 0, kHighestSecondaryAddress);
    port.eotMode = r.Word(s, "EOT Mode", "1");
    port.eosChar = r.Word(s, "EOS Character", "0");
    port.timeoutSec = r.Timeout(s, kLongestAuxTimeoutSec, settingsNotes);
    r.Chars(s, "Name", "", port.deviceName, sizeof port.deviceName);
    port.enabled = r.Flag(s, "Enable", "0");
  }

  // "Barcode Reader" and "Sequence Dropdown Listbox": numbers kept as 16-bit unsigned values, out of
  // range at the nearer bound
  {
    const char* s = kBarcode;
    c.barcodeOptions = r.Word(s, "Options", "0");
    c.barcodeStart = r.Word(s, "Sequencestring Startpos", "0");
    c.barcodeLength = r.Word(s, "Sequencestring Length", "15");
    c.phoneListSection = r.Word(s, "Active INI File Section", "1");
    r.Chars(s, "Dialog Title", "", c.dialogTitle, sizeof c.dialogTitle);
    r.Chars(s, "Dialog Title 2", "", c.dialogTitle2, sizeof c.dialogTitle2);
    c.dialogFontSize = r.Word(s, "User Dialog Font Size", "0");
  }
  c.dropdownMode = r.Word(kDropdown, "Mode", "0");
}

std::string CKavroApp::SettingsNotesText() const {
  std::string text;
  for (const SettingsNote& note : settingsNotes) {
    if (!text.empty()) text += ' ';
    // What is used now comes first: the status bar may show no more.
    text += kav::Format(kav::app::AppString(kMsgTimeoutOutOfRange).c_str(), int{note.used}, note.section.c_str(),
                        note.read.c_str(), int{kShortestTimeoutSec}, int{note.highest});
  }
  return text;
}

bool CKavroApp::SaveSettings() {
  const ConfigRecord& c = *config;
  const std::string path = kav::JoinPath(c.programDir, kIniName);
  kav::IniFile ini(path);
  std::string error;
  // Everything of the file that is not ours (comments, other keys, their order) stays,
  // so a file that exists but cannot be read must not be replaced by our keys alone.
  if (!ini.Load() && ::access(path.c_str(), F_OK) == 0) {
    error = ::access(path.c_str(), R_OK) != 0 ? std::string(std::strerror(errno)) : std::string("the file cannot be read");
  } else {
    SettingsWriter w(ini);

    const char* s = kApplication;
    w.Text(s, "Password", c.password);
    w.Number(s, "Options", c.options);
    w.Number(s, "Language", c.language);
    w.Text(s, "Sequence Default Directory", c.sequenceDir);
    w.Text(s, "TAC Dependent Attentuation Database Directory", c.tacDatabaseDir);
    w.Flag(s, "Flicker Free Mode", c.flickerFree);
    w.Flag(s, "OntheFly Update of Reports", c.onTheFlyUpdate);
    w.Flag(s, "Jump To EndOfTest", c.jumpToEndOfTest);
    w.Text(s, "Text Pressed Softkey", c.softkeyPressedText);
    w.Text(s, "Text Released Softkey", c.softkeyReleasedText);
    w.Number(s, "Softkey Option", c.softkeyOption);
    w.Text(s, "TAC Dependent Attentuation Bitmap Directory", c.tacBitmapDir);

    // "Debug", "Demo", "GenerateCode" and "Workaround" are only ever read.
    s = kRemote;
    WriteSerialPort(w, s, c.testerSerial);
    w.Number(s, "IEEE488 Address", c.testerGpib.primaryAddress);
    w.Flag(s, "IEEE488 Active", c.gpibActive);
    w.Flag(s, "IEEE488 UsePolling", c.gpibUsePolling);
    w.Number(s, "Installed GPIB Card", c.gpibCard);
    w.Text(s, "SICL Interface Name", c.siclInterface);
    w.Number(s, "NI Board Index", c.niBoardIndex);
    w.Flag(s, "Yield indication", c.yieldIndication);

    s = kReport;
    w.Text(s, "Operator", c.operatorName);
    w.Text(s, "Comment", c.comment);
    w.Number(s, "Setting", c.reportSetting);
    w.Text(s, "Auto Save Path", c.autoSavePath);
    w.Number(s, "Current Auto Save File", c.autoSaveCounter);
    w.Text(s, "Userdefined Header Bitmap", c.headerBitmap);
    w.Number(s, "Passed Symbol Select", c.passedSymbol);
    w.Number(s, "Failed Symbol Select", c.failedSymbol);
    w.Number(s, "View Mode", link != nullptr ? link->ViewMode.load() : 0);
    w.Text(s, "Autosave Passed Prefix", c.autosavePassedPrefix);
    w.Text(s, "Autosave Failed Prefix", c.autosaveFailedPrefix);
    w.Number(s, "MS Serial No Format", c.serialNoFormat);
    w.Number(s, "Autosave Suffix Type", c.autosaveSuffixType);
    if (link != nullptr) {
      char filter[ConfigRecord::ViewFilterLength + 1];
      kav::CopyText(filter, sizeof filter, link->ViewFilter);
      w.Text(s, "View Filter", filter);
    } else {
      w.Text(s, "View Filter", "");
    }

    WriteSerialPort(w, kAuxSerial, c.auxSerial);
    w.Text(kAuxSerial, "Name", c.auxSerial.deviceName);
    w.Flag(kAuxSerial, "Enable", c.auxSerial.enabled);

    // ---- Serial device overrides (run control): written only where one is set, so that a
    // file without them stays as it was.
    for (const auto& [section, device] : {std::pair{kRemote, &c.testerSerialDevice}, std::pair{kAuxSerial, &c.auxSerialDevice}}) {
      if (device->empty()) {
        ini.Remove(section, kDevicePath);
      } else {
        w.Text(section, kDevicePath, device->c_str());
      }
    }

    for (int i = 0; i < ConfigRecord::AuxGpibCount; ++i) {
      const std::string section = AuxGpibSection(i + 1);
      const GpibDeviceConfig& port = c.auxGpib[i];
      s = section.c_str();
      w.Number(s, "Primary Address", port.primaryAddress);
      w.Number(s, "Secondary Address", port.secondaryAddress);
      w.Number(s, "EOT Mode", port.eotMode);
      w.Number(s, "EOS Character", port.eosChar);
      w.Number(s, "Timeout", port.timeoutSec);
      w.Text(s, "Name", port.deviceName);
      w.Flag(s, "Enable", port.enabled);
    }

    s = kBarcode;
    w.Number(s, "Options", c.barcodeOptions);
    w.Number(s, "Sequencestring Startpos", c.barcodeStart);
    w.Number(s, "Sequencestring Length", c.barcodeLength);
    w.Number(s, "Active INI File Section", c.phoneListSection);
    w.Text(s, "Dialog Title", c.dialogTitle);
    w.Text(s, "Dialog Title 2", c.dialogTitle2);
    w.Number(s, "User Dialog Font Size", c.dialogFontSize);

    w.Number(kDropdown, "Mode", c.dropdownMode);

    if (ini.Save(&error)) return true;
  }
  kav::Trace("%s not written: %s\n", path.c_str(), error.c_str());
  kav::MessageBox(kav::app::AppString(kMsgSettingsNotWritten) + "\n\n" + path + "\n" + error, "Kavro",
                  kav::MB_OK | kav::MB_ICONEXCLAMATION);
  return false;
}
