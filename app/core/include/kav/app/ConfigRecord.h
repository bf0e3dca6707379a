// ConfigRecord: the program's settings (read from and written to Kavro.ini) and the run data that goes with them.
#pragma once
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <string>

// "Options" of "Application Settings".
enum OptionsBit : int32_t {
  OptionGpibLocalLockout = 0x1,         // GPIB local lockout when a run opens the devices
  OptionAttenuationByTac = 0x2,         // path loss from the phone database by TAC (wins over 0x10)
  OptionSequenceMenu = 0x4,             // menu/toolbar variant 129 with "Load Sequence" and "Save Sequence"
  OptionKeepPasswordProtected = 0x8,    // the password is asked at every protected command
  OptionAttenuationByShortcut = 0x10,   // path loss from the phone database by shortcut
  OptionXmlFiles = 0x20,                // sequence, configuration and report files in XML form
  OptionSelectionAtStart = 0x40,        // sequence selection at Start, restart after a run
  OptionDailySubfolders = 0x80,         // autosave files in a sub-folder per day
};

// "Setting" of "Measurement Report" (reportSetting). The built-in default 3 sets 0x2 and 0x1;
// nothing tests 0x1.
enum ReportSettingBit : int32_t {
  ReportNameFromSubscriberId = 0x2,     // autosave name from MsSubscriberId (tested before 0x4)
  ReportNameFromSerialNumber = 0x4,     // autosave name from MsSerialNumber (neither: running number)
  ReportStopOnFail = 0x8,
  ReportAutosaveText = 0x10,
  ReportAutosave = 0x20,                // autosave after a run
  ReportPrint = 0x40,                   // print after a run
  ReportPrintSummary = 0x80,
  ReportPrintFailedOnly = 0x100,
  ReportPrintWithoutAnnex = 0x200,
  ReportAutosaveXml = 0x400,
  ReportAutosaveHtml = 0x800,
};

// "Options" of "Barcode Reader" (barcodeOptions).
enum BarcodeOptionBit : int32_t {
  BarcodeScanAtStart = 0x1,             // wait for a barcode at Start, restart after a run
  BarcodeSequenceInString = 0x4,        // the sequence name is part of the scanned string
  BarcodeSequenceFromIni = 0x8,         // the sequence name comes from Sequence.ini
  BarcodeStringIsShortcut = 0x10,       // the scanned string is a shortcut (toolbar list shows shortcuts)
  BarcodeShortcutInString = 0x20,       // the shortcut is part of the scanned string
};

// Line end codes of a serial port ("Termination Character"); any other value means none.
enum SerialTermination : uint16_t {
  TerminationLf = 10,
  TerminationCr = 13,
  TerminationCrLf = 65533,
  TerminationModem = 65535,  // auxiliary port only: answers end with a modem result code
};

// The termios fields that make up a port's read time-outs.
struct SerialTimeouts {
  cc_t vmin = 0;
  cc_t vtime = 0;
};

struct SerialPortConfig {
  static constexpr int DeviceNameSize = 40;  // at most 39 characters

  char deviceName[DeviceNameSize] = {};      // the tester's is always "Dorn"
  uint8_t enabled = 0;                       // the tester's is always 1
  uint16_t comPort = 0;                      // 1 = COM1
  uint16_t termination = 0;                  // SerialTermination
  int32_t baudRate = 0;
  uint16_t dataBits = 0;                     // 5 to 8
  uint16_t stopBits = 0;                     // 10 or 1 one, 15 one and a half, 20 or 2 two
  uint16_t parity = 0;                       // 0 none, 1 even, 2 odd, 3 mark
  uint16_t protocol = 0;                     // 1 Xon/Xoff, 2 hardware, 0 none
  uint16_t timeoutSec = 0;
  // Run data. The open port's file descriptor, 0 while the port is closed (callers test
  // it against 0). Descriptor 0 is standard input, which every process keeps open, so
  // open() does not hand it out; should it ever, the opener moves it (dup) before storing.
  int32_t deviceHandle = 0;
  termios portSettings{};                    // applied when the port is opened
  SerialTimeouts savedTimeouts{};            // the port's time-outs before opening, restored at close
  SerialTimeouts appliedTimeouts{};          // the time-outs set while open
};

struct GpibDeviceConfig {
  static constexpr int DeviceNameSize = 40;  // at most 39 characters

  char deviceName[DeviceNameSize] = {};      // the tester's is always "Dorn"
  uint8_t enabled = 0;
  uint16_t primaryAddress = 0;
  uint16_t secondaryAddress = 0;             // the tester's is always 96
  uint16_t eotMode = 0;
  uint16_t eosChar = 0;
  uint16_t timeoutSec = 0;
  int32_t deviceHandle = -1;                 // run data: the GPIB device descriptor, -1 while not open
};

// The settings and run record of the program: one per process, owned by CKavroApp.
// Texts are Windows-1252 and zero-terminated in fields of the sizes below; the
// settings reader and the dialogs cut them to size - 1 characters.
// Fields that the window may change while a run reads them (the softkey switches stop
// on fail, the jump to the test end and the on-the-fly update; the password prompt of a
// paused run sets bit 0x8 of options) are atomics.
struct ConfigRecord {
  static constexpr int AuxGpibCount = 10;
  static constexpr int PathSize = 260;            // directories and file names: at most 259 characters
  static constexpr int TextSize = 255;            // operator and comment: at most 254 characters
  static constexpr int PasswordSize = 128;        // the stored password form (Password.h)
  static constexpr int SiclInterfaceSize = 10;    // at most 9 characters
  static constexpr int SoftkeyTextSize = 12;      // at most 11 characters
  static constexpr int ScannedCodeSize = 256;
  static constexpr int PrefixSize = 12;           // autosave prefixes: at most 11 characters
  static constexpr int DialogTitleSize = 80;      // at most 79 characters
  static constexpr int ReadBufferSize = 255;      // every value of Kavro.ini is read through this: at most 254 characters
  static constexpr int ViewFilterLength = 39;     // the view filter read into SubModuleLink::ViewFilter

  SerialPortConfig testerSerial;
  SerialPortConfig auxSerial;
  GpibDeviceConfig testerGpib;
  GpibDeviceConfig auxGpib[AuxGpibCount];
  int32_t aux1DeviceIndex = 0;                    // run data: port 1-10 the AUX1 channel's name selected
  int32_t aux2DeviceIndex = 0;                    // run data: the same for AUX2
  uint8_t gpibActive = 0;                         // tester over GPIB, else RS232
  uint8_t gpibUsePolling = 0;
  std::atomic<int32_t> options{0};                // OptionsBit
  std::string programDir;                         // run data: working directory at start-up, base of every file name
  char password[PasswordSize] = {};               // stored password form (Password.h)
  uint8_t passwordActive = 0;                     // run data: a password is set
  char autoSavePath[PathSize] = {};               // absolute when it contains ':' or starts with '\', else below programDir
  int32_t autoSaveCounter = 0;
  uint8_t debugLog = 0;                           // "Debug": read only
  uint8_t demoMode = 0;                           // "Demo": read only
  char operatorName[TextSize] = {};
  char comment[TextSize] = {};
  std::atomic<int32_t> reportSetting{0};          // ReportSettingBit
  char headerBitmap[PathSize] = {};
  int32_t language = 0;                           // 1 English, 2 German, other the system's
  int32_t gpibCard = 0;                           // 1 standard GPIB library, 2 alternative, 0 none bound
  int32_t passedSymbol = 0;                       // 1 to 4
  int32_t failedSymbol = 0;                       // 1 to 4
  char sequenceDir[PathSize] = {};                // empty: the program directory
  int32_t barcodeOptions = 0;                     // BarcodeOptionBit; 0-65535
  int32_t barcodeStart = 0;
  int32_t barcodeLength = 0;
  int32_t phoneListSection = 0;
  uint8_t pictureShown = 0;                       // run data: the picture window shows picturePath
  std::string picturePath;                        // run data
  char siclInterface[SiclInterfaceSize] = {};
  char tacDatabaseDir[PathSize] = {};
  char tacBitmapDir[PathSize] = {};
  uint8_t flickerFree = 0;
  std::atomic<uint8_t> onTheFlyUpdate{0};
  uint8_t eraseBackground = 0;                    // run data
  int32_t niBoardIndex = 0;                       // 0-3
  int32_t yieldPassed = 0;                        // run data
  int32_t yieldFailed = 0;                        // run data
  uint8_t yieldIndication = 0;                    // 1 hides the yield in the status bar
  std::atomic<uint8_t> jumpToEndOfTest{0};
  char softkeyPressedText[SoftkeyTextSize] = {};
  char softkeyReleasedText[SoftkeyTextSize] = {};
  int32_t softkeyOption = 0;                      // 0 none, 1 autosave, 2 print, 3 stop on fail, 4 test end on interruption, 5 on-the-fly update, 6 section switch
  char scannedCode[ScannedCodeSize] = {};         // run data: last scanned code
  char autosavePassedPrefix[PrefixSize] = {};
  char autosaveFailedPrefix[PrefixSize] = {};
  int32_t serialNoFormat = 0;                     // 0 with dividers, 1 digits only
  int32_t autosaveSuffixType = 0;                 // 0 add "-1", "-2", ... while the file exists, 1 overwrite
  char dialogTitle[DialogTitleSize] = {};         // scanner input dialog
  char dialogTitle2[DialogTitleSize] = {};        // shortcut selection dialog
  int32_t dialogFontSize = 0;                     // 0 normal (12), 1 medium (18), other big (24)
  int32_t dropdownMode = 0;                       // 0 sequence file names, 1 entries of Shortcut.ini

  // ---- Serial device overrides (begin) --------------------------------------------------
  // A device path that stands in for "COM n" of the tester's and of the auxiliary serial port
  // (a USB adapter, a pseudo-terminal in tests); empty: the port number's device.
  std::string testerSerialDevice;
  std::string auxSerialDevice;
  // ---- Serial device overrides (end) ----------------------------------------------------
};
