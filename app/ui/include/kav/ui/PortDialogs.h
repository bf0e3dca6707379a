// PortDialogs: the remote, auxiliary serial and auxiliary GPIB port dialogs, their code maps and the tester search.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/GpibApi.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"

namespace kav::ui {

// ---- Dialogs, controls and texts

enum PortDialogId : int {
  IDD_SERIAL_REMOTE = 1,       // "Remote Control Port (RS232)", the tester's serial parameters
  IDD_SERIAL_AUX = 130,        // "Auxiliary Port (RS232)"
  IDD_REMOTE_PORT = 133,       // "Configure Remote Port"
  IDD_AUX_GPIB = 137,          // "Auxiliary GPIB Port %i"
};

enum PortControlId : int {
  // Shared radio groups of dialogs 1 and 130 (a group answers to the id of its first radio).
  IDC_BAUDRATE = 1002,
  IDC_DATABITS = 1010,
  IDC_STOPBITS = 1014,
  IDC_PARITY = 1018,
  IDC_PROTOCOL = 1022,
  // Dialog 133.
  IDC_COM_PORT = 1025,          // "COM 1:" ... "COM 8:"
  IDC_CONFIGURE_SERIAL = 1030,  // "Configure ..."
  IDC_GPIB_ACTIVE = 1031,       // "Activate"
  IDC_PRIMARY_ADDRESS = 1032,
  IDC_SEARCH = 1033,            // "Searching"
  IDC_TIMEOUT = 1034,           // also dialogs 130 and 137
  IDC_SEARCH_STATUS = 1036,
  IDC_GPIB_CARD = 1039,         // NI, SICL
  IDC_SICL_NAME = 1041,
  IDC_BOARD_INDEX = 1155,
  IDC_DEVICE_PATH = 1070,       // also dialog 130: the device file that stands in for "COM n"
  // Dialog 130.
  IDC_AUX_COM_PORT = 1035,      // "COMx:"
  IDC_TERMINATION = 1057,       // "<CR>" ... "Modem like"
  IDC_DEVICE_NAME = 1063,       // also dialog 137
  IDC_ENABLE_PORT = 1064,       // also dialog 137
  // Dialog 137.
  IDC_AUX_PRIMARY = 1060,
  IDC_AUX_SECONDARY = 1061,
  IDC_AUX_EOT = 1062,
  IDC_AUX_EOS = 1043,
};

// Texts of the program's string table these dialogs use.
enum PortStringId : int {
  IDS_GPIB_INIT_ERROR = 1,        // "Error while initializing the IEEE488 interface !"
  IDS_WARNING = 2,                // "Warning"
  IDS_TESTER_NOT_CONNECTED = 3,   // "Expected IEEE 488 device not connected !"
  IDS_PLEASE_WAIT = 4,            // "Please wait ..."
  IDS_SICL_RECONFIGURE = 61449,   // "The system configuration has to be changed ! ..."
  IDS_AUX_GPIB_CAPTION = 61469,   // "Auxiliary GPIB Port %i"
};

// ---- Code <-> choice maps of the stored port settings
//
// CodeToIndex maps give the choice a stored code opens at, with the defaults of the
// configuration commands for codes that are not in the list; IndexToCode maps give the
// stored code of a choice. Listed() says whether the list holds the code (or a spelling
// of it, as stop bits 1 and 2): the dialogs select no choice for a code that is not
// listed and keep it unless the operator picks another choice.

// Dialog 1 (the tester) opens an unknown baud rate at 19200, dialog 130 at 115200.
enum class SerialDialog { Remote, Aux };

inline constexpr int32_t kBaudRates[11] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

int BaudRateToIndex(int32_t baudRate, SerialDialog dialog);
int32_t IndexToBaudRate(int index, SerialDialog dialog);
bool BaudRateListed(int32_t baudRate);

int DataBitsToIndex(uint16_t dataBits);       // 5, 6, 7 -> 0-2, else 3 (8)
uint16_t IndexToDataBits(int index);          // 0-2 -> 5-7, else 8
bool DataBitsListed(uint16_t dataBits);

int StopBitsToIndex(uint16_t stopBits);       // 15 -> 1, 20 or 2 -> 2, else 0
uint16_t IndexToStopBits(int index);          // 0, 1, 2 -> 10, 15, 20 (else 10)
bool StopBitsListed(uint16_t stopBits);       // 1, 10, 15, 2, 20

int ParityToIndex(uint16_t parity);           // 1-3 -> 1-3, else 0
uint16_t IndexToParity(int index);
bool ParityListed(uint16_t parity);

int ProtocolToIndex(uint16_t protocol);       // 1 -> 0 Xon/Xoff, 0 -> 2 none, else 1 Cts/Rts
uint16_t IndexToProtocol(int index);          // 0 -> 1, 2 -> 0, else 2
bool ProtocolListed(uint16_t protocol);

int TerminationToIndex(uint16_t termination);  // 13, 10, 65533, 0 -> 0-3, else 4 ("Modem like")
uint16_t IndexToTermination(int index);        // 0-3 -> 13, 10, 65533, 0, else 65535
bool TerminationListed(uint16_t termination);

int ComPortToIndex(uint16_t comPort);         // COM2-COM8 -> 1-7, else 0 (COM1)
uint16_t IndexToComPort(int index);           // 1-7 -> COM2-COM8, else COM1
bool ComPortListed(uint16_t comPort);

int GpibCardToIndex(int32_t gpibCard);        // 2 -> 1 (SICL), else 0 (NI)
int32_t IndexToGpibCard(int index);           // 1 -> 2, else 1

// The code written back: the stored one while the choice is the one the dialog opened
// at (also when that was none), else the code of the new choice.
template <class Code, class Map> Code CommitChoice(int openedIndex, int index, Code stored, Map indexToCode) {
  if (index == openedIndex || index < 0) return stored;
  return static_cast<Code>(indexToCode(index));
}

// ---- The values the dialogs edit (plain blocks for the dialog model)

// "Device Path" of a serial port (Kavro.ini, sections "Remote" and "Auxilary RS232 Port"):
// a device such as /dev/ttyUSB0 opened instead of the one the COM number names.
inline constexpr int kDevicePathSize = 256;

// The radio groups shared by dialogs 1 and 130: choice indices, -1 for none.
struct SerialChoices {
  int32_t baud = -1;
  int32_t dataBits = -1;
  int32_t stopBits = -1;
  int32_t parity = -1;
  int32_t protocol = -1;
};

struct RemotePortValues {
  int32_t comIndex = -1;          // 0-7, -1: a COM port the list does not hold
  uint8_t gpibActive = 0;
  int32_t cardIndex = 0;          // 0 NI, 1 SICL
  int32_t boardIndex = -1;        // 0-3
  char siclInterface[ConfigRecord::SiclInterfaceSize] = {};
  uint16_t primaryAddress = 0;    // 0-31
  uint16_t timeoutSec = 0;        // 1-120
  SerialChoices serial;
  char devicePath[kDevicePathSize] = {};  // empty: the COM number's device
};

struct AuxSerialValues {
  char deviceName[SerialPortConfig::DeviceNameSize] = {};
  uint8_t enabled = 0;
  uint16_t comPort = 0;           // 1-64
  uint16_t timeoutSec = 0;
  int32_t termination = -1;       // 0-4
  SerialChoices serial;
  char devicePath[kDevicePathSize] = {};  // empty: the COM number's device
};

struct AuxGpibValues {
  char deviceName[GpibDeviceConfig::DeviceNameSize] = {};
  uint8_t enabled = 0;
  uint16_t primaryAddress = 0;
  uint16_t secondaryAddress = 0;
  uint16_t eotMode = 0;
  uint16_t eosChar = 0;
  uint16_t timeoutSec = 0;
};

SerialChoices LoadSerialChoices(const SerialPortConfig& port, SerialDialog dialog);
// Writes the choices back; a group still at the choice it opened at keeps the stored code.
void StoreSerialChoices(const SerialChoices& opened, const SerialChoices& values, SerialDialog dialog,
                        SerialPortConfig& port);

RemotePortValues LoadRemotePort(const ConfigRecord& config);
// Everything but the controller choice, which needs the GPIB library bound again (CardToBind).
void StoreRemotePort(const RemotePortValues& opened, const RemotePortValues& values, ConfigRecord& config);
// The controller (1 standard, 2 SICL) to bind after OK; none while the choice is the card bound
// (`gpibCard`; 0 when no library is bound, so that any choice binds).
std::optional<int32_t> CardToBind(int32_t boundCard, const RemotePortValues& values);

// The device path as it is stored: the field's text without blanks at either end.
std::string DevicePathOf(const char* field, size_t size);
// Why OK may not take a device path, in the current language; nothing for an empty path
// (the COM number names the device) or one that exists. A relative path counts from the
// working folder, where the run opens it.
std::optional<std::string> DevicePathRefusal(std::string_view path);

AuxSerialValues LoadAuxSerial(const ConfigRecord& config);
void StoreAuxSerial(const AuxSerialValues& opened, const AuxSerialValues& values, ConfigRecord& config);

// `port` 1-10.
AuxGpibValues LoadAuxGpib(const ConfigRecord& config, int port);
void StoreAuxGpib(const AuxGpibValues& values, int port, ConfigRecord& config);

// ---- Enabling in dialog 133

struct RemotePortEnables {
  bool comPorts = false;        // the eight COM radios
  bool configureSerial = false; // "Configure ..."
  bool activate = false;        // "Activate"
  bool cards = false;           // both card radios
  bool primaryAddress = false;
  bool search = false;          // "Searching"
  bool boardIndex = false;
  bool siclName = false;
};
// `searching`: a tester search is running.
RemotePortEnables RemotePortEnableRules(bool gpibActive, int cardIndex, bool searching);

// ---- The tester search on the GPIB bus

struct SearchOutcome {
  enum Kind { Found, NotFound, Failed, Cancelled } kind = NotFound;
  int primaryAddress = -1;  // Found: the tester's primary address
};

// Each device is opened with this time-out while the bus is asked, so that a listener
// that does not answer holds the search for seconds, not for minutes.
inline constexpr int kSearchTimeoutSeconds = 3;

// Asks every listener on board `board` with secondary address 0x60 for its identity and
// returns the first whose answer names the tester ("Dorn 60" or "Dorn60"). Runs on any
// thread; `cancel` is looked at before every bus call, so a cancelled search makes no
// further call after the one in progress. Every device it opens is taken offline again.
SearchOutcome SearchTesterOnBus(const kav::GpibFunctions& gpib, int board, const std::atomic<bool>& cancel);

// Runs SearchTesterOnBus on a worker thread. All members are called on the user-interface
// thread; results reach it through the poster given to Start.
class TesterSearch {
public:
  // Runs a call on the user-interface thread (queued; never synchronously inside the call).
  using Post = std::function<void(std::function<void()>)>;
  using Done = std::function<void(const SearchOutcome&)>;

  TesterSearch();
  ~TesterSearch();  // cancels and waits for the worker
  TesterSearch(const TesterSearch&) = delete;
  TesterSearch& operator=(const TesterSearch&) = delete;

  // Starts a search; `done` is posted with the outcome unless Cancel() comes first.
  // False (nothing started) while the worker of an earlier search is still running.
  bool Start(const kav::GpibFunctions& gpib, int board, Post post, Done done);
  // Returns at once: the search counts as ended and its outcome is dropped; the worker
  // stops before its next bus call.
  void Cancel();
  // A search was started and has neither delivered its outcome nor been cancelled.
  bool Active() const { return active_; }
  // The worker thread has not finished yet (possibly after Cancel, inside a driver call).
  bool WorkerRunning() const;
  // Posts `idle` once no worker is running (at once when none is).
  void WhenIdle(Post post, std::function<void()> idle);
  // Blocks until the worker has ended.
  void Join();

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::thread worker_;
  bool active_ = false;
};

// How a search is shown while it runs. The default blocks the calling thread until the
// outcome is there (headless runs, tests); the window shows a progress box that can be
// cancelled instead.
class SearchPresenter {
public:
  virtual ~SearchPresenter();
  // Starts `search` and returns its outcome (Cancelled when the operator cancelled).
  virtual SearchOutcome Run(TesterSearch& search, const kav::GpibFunctions& gpib, int board);
  // Returns once no worker of `search` is running.
  virtual void WaitIdle(TesterSearch& search);
};

// ---- The dialogs

// Dialog 133 with its serial sub-dialog 1 and its tester search. The models bind the
// members below; build one object per configuration command.
class RemotePortDialog {
public:
  RemotePortDialog(CKavroApp& app, SearchPresenter& presenter);
  RemotePortDialog(const RemotePortDialog&) = delete;
  RemotePortDialog& operator=(const RemotePortDialog&) = delete;

  const kav::dlg::DialogModel& Model() const { return model_; }
  const kav::dlg::DialogModel& SerialModel() const { return serialModel_; }
  // "Searching": the checks, the search through the presenter, and what it found.
  void Search(kav::dlg::DialogSession& session);
  bool Searching() const { return searching_; }
  TesterSearch& BusSearch() { return search_; }

  RemotePortValues values;        // the block the dialog edits
  const RemotePortValues opened;  // as the dialog opened

private:
  CKavroApp& app_;
  SearchPresenter& presenter_;
  TesterSearch search_;
  bool searching_ = false;
  kav::dlg::DialogModel serialModel_;
  kav::dlg::DialogModel model_;
};

// The radio groups of dialogs 1 and 130 over a SerialChoices at `offset` of the block.
void AddSerialGroups(kav::dlg::DialogModel& model, long offset, SerialDialog dialog);
// Dialog 130 over an AuxSerialValues block (OK judges its device path only when it differs from
// `openedPath`); dialog 137 for port 1-10 over an AuxGpibValues block.
kav::dlg::DialogModel AuxSerialModel(const std::string& openedPath = std::string());
kav::dlg::DialogModel AuxGpibModel(int port);

// ---- The configuration commands (password check, dialog, write-back on OK only)
//
// Each asks the password first and returns true when the dialog ended with OK and its
// values were stored in the configuration record. What the main window does afterwards
// (menu texts, check marks) stays with the caller; the settings reach Kavro.ini at exit.

// Command 32781 "&Remote Port"; binds the GPIB library again when the controller choice changed.
bool RemotePortCommand(CKavroApp& app, SearchPresenter& presenter);
// Command 32792 "Auxiliary RS232 Port".
bool AuxSerialPortCommand(CKavroApp& app);
// Commands 32791, 32793, 32833-32840 "Auxiliary GPIB Port 1" ... "10"; `port` 1-10.
bool AuxGpibPortCommand(CKavroApp& app, int port);

}  // namespace kav::ui
