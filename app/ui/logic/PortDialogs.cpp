// The port dialogs: code maps, write-back, enabling, the declarative models and the tester search on the GPIB bus.
#include "kav/ui/PortDialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <future>
#include <string_view>
#include <utility>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/Text.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"

namespace kav::ui {

using kav::dlg::Choice;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using kav::dlg::FieldType;

namespace {

// Texts of these dialogs in the program's string table.
enum : int {
  IDS_CAPTION_REMOTE = 31800,
  IDS_CAPTION_SERIAL_REMOTE = 31801,
  IDS_CAPTION_SERIAL_AUX = 31802,
  IDS_CONFIGURE = 31803,
  IDS_ACTIVATE = 31804,
  IDS_CARD_NI = 31805,
  IDS_CARD_SICL = 31806,
  // Not the same as IDS_PRIMARY_ADDRESS further down: this spelling labels the field of the remote
  // port dialog, the other one that of the auxiliary GPIB dialog. They are separate entries of the
  // string table.
  IDS_PRIMARY_ADRESS = 31807,
  IDS_SEARCHING = 31808,
  IDS_TIMEOUT_SEC = 31809,
  IDS_BAUDRATE = 31810,
  IDS_DATABITS = 31811,
  IDS_STOPBITS = 31812,
  IDS_PARITY = 31813,
  IDS_PROTOCOL = 31814,
  IDS_NONE = 31815,
  IDS_EVEN = 31816,
  IDS_ODD = 31817,
  IDS_MARK = 31818,
  IDS_DEVICE_NAME = 31821,
  IDS_COMX = 31822,
  IDS_ENABLE_PORT = 31823,
  IDS_MODEM_LIKE = 31824,
  IDS_PRIMARY_ADDRESS = 31825,
  IDS_SECONDARY_ADDRESS = 31826,
  IDS_EOT_MODE = 31827,
  IDS_EOS_CHARACTER = 31828,
  IDS_TIMEOUT = 31829,
  IDS_TERMINATION = 31830,
  IDS_GPIB_GROUP = 31831,
  IDS_SERIAL_GROUP = 31832,
  IDS_SICL_NAME = 31833,
  IDS_BOARD = 31834,
};

constexpr int kComChoices = 8;
constexpr int kBoards = 4;
// Serves twice: it is compared with the high byte of a listener's address and passed to ibdev and
// ibln as the secondary address.
constexpr int kSecondaryTester = 0x60;
constexpr uint16_t kAddressListEnd = 0xFFFF;
// Sizes the result array and is also the limit given to FindLstn; both must stay the same number.
constexpr int kMaxListeners = 120;
constexpr int kIdentitySize = 128;
constexpr int kAskPrimaryAddress = 1;  // ibask option: the board's primary address

// Fixed-size fields may be filled to the last byte without a terminator, hence the bounded length.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

template <size_t N> void CopyField(char (&to)[N], const char* from, size_t fromSize) {
  kav::CopyText(to, N, FieldText(from, fromSize).c_str());
}

// The program's string table has no texts for the device path; both languages are here
// (Windows-1252, as every dialog text).
bool German() { return kav::GetLanguage() == kav::LangGerman; }
// The \xE4 may stand in front of the t because t is no hexadecimal digit; a letter from a to f
// there would be taken into the escape.
std::string DevicePathCaption() { return German() ? "Ger\xE4tepfad:" : "Device Path:"; }

// The path stored is the one typed; an edit left as it opened keeps the stored text, also
// one longer than the field.
void StoreDevicePath(const char* opened, const char* typed, std::string& stored) {
  // Both sides are trimmed and cut in the same way before they are compared. A stored path that
  // did not fit the field therefore compares as unchanged and keeps its full length, and blanks
  // typed around it are no change either.
  const std::string now = DevicePathOf(typed, kDevicePathSize);
  if (now != DevicePathOf(opened, kDevicePathSize)) stored = now;
}

// A mistyped path would fail only when a run opens the port: OK says so at once, with the
// field to correct. A path the dialog opened with is not judged again: its adapter may just be
// unplugged, which the run says when it opens the port, and the operator must be able to
// change the other settings meanwhile.
std::optional<kav::dlg::Refusal> DevicePathGuard(const DialogSession& s, long offset, const std::string& opened) {
  // Reads the path from the dialog's working copy at the given offset, so the offset must belong
  // to the record the dialog was started with. An empty result lets OK go on; a refusal carries
  // the message and the control to correct.
  const auto* field = reinterpret_cast<const char*>(s.Working() + offset);
  const std::string typed = DevicePathOf(field, kDevicePathSize);
  if (typed == opened) return std::nullopt;
  if (std::optional<std::string> message = DevicePathRefusal(typed)) {
    return kav::dlg::Refusal{std::move(*message), IDC_DEVICE_PATH};
  }
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Code maps

int BaudRateToIndex(int32_t baudRate, SerialDialog dialog) {
  // A rate outside the table gets the dialog's fallback index: 7 leads back to 19200 in
  // IndexToBaudRate for the tester, 10 to 115200 for the auxiliary port. LoadSerialChoices asks
  // BaudRateListed first and so does not get here with such a rate.
  for (int i = 0; i < 11; ++i) {
    if (kBaudRates[i] == baudRate) return i;
  }
  return dialog == SerialDialog::Remote ? 7 : 10;
}

int32_t IndexToBaudRate(int index, SerialDialog dialog) {
  // The tester's dialog knows no 19200 of its own: every other choice falls back to it;
  // the auxiliary dialog falls back to 115200.
  if (dialog == SerialDialog::Remote) return index >= 0 && index <= 10 && index != 7 ? kBaudRates[index] : 19200;
  return index >= 0 && index <= 9 ? kBaudRates[index] : 115200;
}

bool BaudRateListed(int32_t baudRate) {
  return std::find(std::begin(kBaudRates), std::end(kBaudRates), baudRate) != std::end(kBaudRates);
}

// The index counts from 5 data bits: 5 gives 0, 7 gives 2, and 8 as well as any unexpected value
// gives 3. The way back turns 3, and also -1, into 8.
int DataBitsToIndex(uint16_t dataBits) { return dataBits >= 5 && dataBits <= 7 ? dataBits - 5 : 3; }
uint16_t IndexToDataBits(int index) { return static_cast<uint16_t>(index >= 0 && index <= 2 ? index + 5 : 8); }
bool DataBitsListed(uint16_t dataBits) { return dataBits >= 5 && dataBits <= 8; }

// The settings hold tenths, 15 for one and a half stop bits. The plain spellings 1 and 2 are read
// as well, while IndexToStopBits produces only 10, 15 and 20.
int StopBitsToIndex(uint16_t stopBits) {
  if (stopBits == 15) return 1;
  if (stopBits == 20 || stopBits == 2) return 2;  // the settings file also spells two stop bits 2
  return 0;
}

uint16_t IndexToStopBits(int index) {
  if (index == 1) return 15;
  if (index == 2) return 20;
  return 10;
}

// Must list each spelling that StopBitsToIndex understands, or LoadSerialChoices would show a
// valid setting as no choice at all.
bool StopBitsListed(uint16_t stopBits) {
  return stopBits == 1 || stopBits == 10 || stopBits == 15 || stopBits == 2 || stopBits == 20;
}

int ParityToIndex(uint16_t parity) { return parity >= 1 && parity <= 3 ? parity : 0; }
uint16_t IndexToParity(int index) { return static_cast<uint16_t>(index >= 1 && index <= 3 ? index : 0); }
bool ParityListed(uint16_t parity) { return parity <= 3; }

// Code and list position differ: the list shows Xon/Xoff, Cts/Rts and None as 0, 1 and 2, which
// are the codes 1, 2 and 0. IndexToProtocol is the exact reverse for these three.
int ProtocolToIndex(uint16_t protocol) {
  if (protocol == 1) return 0;
  if (protocol == 0) return 2;
  return 1;
}

uint16_t IndexToProtocol(int index) {
  if (index == 0) return 1;
  if (index == 2) return 0;
  return 2;
}

bool ProtocolListed(uint16_t protocol) { return protocol <= 2; }

// The positions follow the radio buttons of AuxSerialModel: 3 is <NULL> with code 0, and 4 is the
// modem-like mode, which also takes codes that are not known. A new code needs this map, its
// reverse, TerminationListed and the button list.
int TerminationToIndex(uint16_t termination) {
  switch (termination) {
    case TerminationCr: return 0;
    case TerminationLf: return 1;
    case TerminationCrLf: return 2;
    case 0: return 3;
    default: return 4;
  }
}

uint16_t IndexToTermination(int index) {
  switch (index) {
    case 0: return TerminationCr;
    case 1: return TerminationLf;
    case 2: return TerminationCrLf;
    case 3: return 0;
    default: return TerminationModem;
  }
}

bool TerminationListed(uint16_t termination) {
  return termination == TerminationCr || termination == TerminationLf || termination == TerminationCrLf ||
         termination == 0 || termination == TerminationModem;
}

// Ports count from 1, positions from 0: COM 8 is position 7. Numbers outside 1 to 8 would fall to
// position 0, so LoadRemotePort asks ComPortListed beforehand.
int ComPortToIndex(uint16_t comPort) { return comPort >= 2 && comPort <= 8 ? comPort - 1 : 0; }
uint16_t IndexToComPort(int index) { return static_cast<uint16_t>(index >= 1 && index <= 7 ? index + 1 : 1); }
bool ComPortListed(uint16_t comPort) { return comPort >= 1 && comPort <= 8; }

// Only code 2 means the second card, the SICL one in the dialog's list; any other stored number
// counts as National Instruments.
int GpibCardToIndex(int32_t gpibCard) { return gpibCard == 2 ? 1 : 0; }
int32_t IndexToGpibCard(int index) { return index == 1 ? 2 : 1; }

// ---------------------------------------------------------------------------------------------
// Loading and storing

std::string DevicePathOf(const char* field, size_t size) {
  // Copies into a string of its own, so the result does not depend on the dialog field it was read
  // from. A path of blanks alone comes out empty, which means that the COM port is used.
  return std::string(kav::TrimBlanks(std::string_view(field, strnlen(field, size))));
}

std::optional<std::string> DevicePathRefusal(std::string_view path) {
  // An empty path is a valid answer, the choice of the COM port, and must not be looked up.
  if (path.empty()) return std::nullopt;
  struct stat info {};
  // Asks only whether the path exists. It is not opened, and whether it is a serial device is not
  // looked at.
  if (stat(std::string(path).c_str(), &info) == 0) return std::nullopt;
  const std::string shown(path);
  if (German()) {
    // The literal is split after \xDF because the e that follows is a hexadecimal digit and would
    // be read as part of the escape.
    return kav::Format("Das Ger\xE4t \"%s\" gibt es nicht.\nSchlie\xDF" "en Sie das Ger\xE4t an, berichtigen Sie den Pfad "
                       "oder lassen Sie ihn leer, dann gilt die COM-Schnittstelle.",
                       shown.c_str());
  }
  return kav::Format("The device \"%s\" does not exist.\nConnect the device, correct the path, or leave it empty to "
                     "use the COM port.",
                     shown.c_str());
}

// A stored value the dialog cannot show becomes -1, no selection. Without the Listed checks the
// maps would put their fallback there: 9 data bits would appear as 8.
SerialChoices LoadSerialChoices(const SerialPortConfig& port, SerialDialog dialog) {
  SerialChoices c;
  c.baud = BaudRateListed(port.baudRate) ? BaudRateToIndex(port.baudRate, dialog) : -1;
  c.dataBits = DataBitsListed(port.dataBits) ? DataBitsToIndex(port.dataBits) : -1;
  c.stopBits = StopBitsListed(port.stopBits) ? StopBitsToIndex(port.stopBits) : -1;
  c.parity = ParityListed(port.parity) ? ParityToIndex(port.parity) : -1;
  c.protocol = ProtocolListed(port.protocol) ? ProtocolToIndex(port.protocol) : -1;
  return c;
}

void StoreSerialChoices(const SerialChoices& opened, const SerialChoices& values, SerialDialog dialog,
                        SerialPortConfig& port) {
  // The opening choice goes along because the final index alone does not say whether the operator
  // chose anything. Converting -1 would give a fallback, 8 for the data bits, in place of the
  // stored value.
  port.baudRate = CommitChoice(opened.baud, values.baud, port.baudRate,
                               [dialog](int i) { return IndexToBaudRate(i, dialog); });
  port.dataBits = CommitChoice(opened.dataBits, values.dataBits, port.dataBits, IndexToDataBits);
  port.stopBits = CommitChoice(opened.stopBits, values.stopBits, port.stopBits, IndexToStopBits);
  port.parity = CommitChoice(opened.parity, values.parity, port.parity, IndexToParity);
  port.protocol = CommitChoice(opened.protocol, values.protocol, port.protocol, IndexToProtocol);
}

// Copies the settings into the record the dialog edits, whose members the model addresses by
// offset. Settings shown as a choice become list positions, with -1 where the COM port or the
// board is not in its list; the numbers are taken over as they are.
RemotePortValues LoadRemotePort(const ConfigRecord& config) {
  RemotePortValues v;
  const uint16_t com = config.testerSerial.comPort;
  v.comIndex = ComPortListed(com) ? ComPortToIndex(com) : -1;
  v.gpibActive = config.gpibActive != 0 ? 1 : 0;
  v.cardIndex = GpibCardToIndex(config.gpibCard);
  v.boardIndex = config.niBoardIndex >= 0 && config.niBoardIndex < kBoards ? config.niBoardIndex : -1;
  CopyField(v.siclInterface, config.siclInterface, sizeof config.siclInterface);
  v.primaryAddress = config.testerGpib.primaryAddress;
  // One time-out field serves both ways to the tester. It is filled from the GPIB settings, and
  // StoreRemotePort writes it to the GPIB and the serial settings alike.
  v.timeoutSec = config.testerGpib.timeoutSec;
  v.serial = LoadSerialChoices(config.testerSerial, SerialDialog::Remote);
  kav::CopyText(v.devicePath, sizeof v.devicePath, config.testerSerialDevice.c_str());
  return v;
}

// The chosen card is not stored here: it matters only together with its library, so
// RemotePortCommand passes it to CardToBind and SwitchGpibCard afterwards.
void StoreRemotePort(const RemotePortValues& opened, const RemotePortValues& values, ConfigRecord& config) {
  config.niBoardIndex = CommitChoice(opened.boardIndex, values.boardIndex, config.niBoardIndex,
                                     [](int i) { return static_cast<int32_t>(i); });
  config.testerGpib.primaryAddress = values.primaryAddress;
  config.testerGpib.timeoutSec = values.timeoutSec;
  config.testerSerial.timeoutSec = values.timeoutSec;
  config.gpibActive = values.gpibActive != 0 ? 1 : 0;
  config.testerSerial.comPort = CommitChoice(opened.comIndex, values.comIndex, config.testerSerial.comPort,
                                             IndexToComPort);
  StoreSerialChoices(opened.serial, values.serial, SerialDialog::Remote, config.testerSerial);
  // The last argument is the size of the source field. The size of the target comes from its array
  // type, so the two fields may differ in length.
  CopyField(config.siclInterface, values.siclInterface, sizeof values.siclInterface);
  StoreDevicePath(opened.devicePath, values.devicePath, config.testerSerialDevice);
}

std::optional<int32_t> CardToBind(int32_t boundCard, const RemotePortValues& values) {
  // Without a selection there is nothing to bind. IndexToGpibCard would turn -1 into card 1.
  if (values.cardIndex < 0) return std::nullopt;
  // Against the library bound, not the dialog's opening choice: with none bound (a failed
  // load) the list still shows a card, and OK on it is the operator's try after mending the driver.
  const int32_t chosen = IndexToGpibCard(values.cardIndex);
  // An empty result means that the bound library already fits: with card 1 bound, position 0
  // changes nothing, while position 1 asks for card 2.
  if (chosen == boundCard) return std::nullopt;
  return chosen;
}

AuxSerialValues LoadAuxSerial(const ConfigRecord& config) {
  const SerialPortConfig& port = config.auxSerial;
  AuxSerialValues v;
  CopyField(v.deviceName, port.deviceName, sizeof port.deviceName);
  v.enabled = port.enabled != 0 ? 1 : 0;
  // Here the port is a number typed by the operator, 1 to 64 in the model, so it needs no list
  // position as the tester's port does.
  v.comPort = port.comPort;
  v.timeoutSec = port.timeoutSec;
  v.termination = TerminationListed(port.termination) ? TerminationToIndex(port.termination) : -1;
  v.serial = LoadSerialChoices(port, SerialDialog::Aux);
  kav::CopyText(v.devicePath, sizeof v.devicePath, config.auxSerialDevice.c_str());
  return v;
}

void StoreAuxSerial(const AuxSerialValues& opened, const AuxSerialValues& values, ConfigRecord& config) {
  SerialPortConfig& port = config.auxSerial;
  CopyField(port.deviceName, values.deviceName, sizeof values.deviceName);
  port.enabled = values.enabled != 0 ? 1 : 0;
  port.timeoutSec = values.timeoutSec;
  port.comPort = values.comPort;
  port.termination = CommitChoice(opened.termination, values.termination, port.termination, IndexToTermination);
  StoreSerialChoices(opened.serial, values.serial, SerialDialog::Aux, port);
  StoreDevicePath(opened.devicePath, values.devicePath, config.auxSerialDevice);
}

AuxGpibValues LoadAuxGpib(const ConfigRecord& config, int port) {
  // An invalid port number is moved to the nearest valid one, so reading stays inside the array.
  // StoreAuxGpib instead refuses such a number, as writing would change the settings of another
  // port.
  const GpibDeviceConfig& d = config.auxGpib[std::clamp(port, 1, ConfigRecord::AuxGpibCount) - 1];
  AuxGpibValues v;
  CopyField(v.deviceName, d.deviceName, sizeof d.deviceName);
  v.enabled = d.enabled != 0 ? 1 : 0;
  v.primaryAddress = d.primaryAddress;
  v.secondaryAddress = d.secondaryAddress;
  v.eotMode = d.eotMode;
  v.eosChar = d.eosChar;
  v.timeoutSec = d.timeoutSec;
  return v;
}

void StoreAuxGpib(const AuxGpibValues& values, int port, ConfigRecord& config) {
  if (port < 1 || port > ConfigRecord::AuxGpibCount) return;
  GpibDeviceConfig& d = config.auxGpib[port - 1];
  CopyField(d.deviceName, values.deviceName, sizeof values.deviceName);
  d.enabled = values.enabled != 0 ? 1 : 0;
  d.eosChar = values.eosChar;
  d.eotMode = values.eotMode;
  d.primaryAddress = values.primaryAddress;
  d.secondaryAddress = values.secondaryAddress;
  d.timeoutSec = values.timeoutSec;
}

// ---------------------------------------------------------------------------------------------
// Enabling

RemotePortEnables RemotePortEnableRules(bool gpibActive, int cardIndex, bool searching) {
  // Position 0 is the National Instruments card. The search speaks to its library, so it is
  // offered for this card alone, as is the board list. Example: with GPIB active on this card and
  // a search running, only the cards and the board list stay enabled; the address is locked
  // because the search may fill it in.
  const bool ni = cardIndex == 0;
  RemotePortEnables e;
  e.comPorts = !gpibActive;
  e.configureSerial = !gpibActive;
  e.activate = !searching;
  e.cards = gpibActive;
  e.primaryAddress = gpibActive && !searching;
  e.search = gpibActive && ni && !searching;
  e.boardIndex = gpibActive && ni;
  e.siclName = !(gpibActive && ni);
  return e;
}

// ---------------------------------------------------------------------------------------------
// The tester search

namespace {

// All functions the search calls unconditionally must be present, since the calls below are not
// checked one by one. ThreadIbcntl is left out on purpose: the search has a substitute for it. A
// function newly used in the search belongs in this list.
bool SearchTableComplete(const kav::GpibFunctions& g) {
  return g.SendIFC != nullptr && g.ibsta != nullptr && g.ibask != nullptr && g.FindLstn != nullptr &&
         g.ibcntl != nullptr && g.ibdev != nullptr && g.ibln != nullptr && g.ibonl != nullptr &&
         g.ibwrt != nullptr && g.ibrd != nullptr;
}

// Looks for the name anywhere in the answer, because an identification also carries other fields,
// and accepts it with and without the blank.
bool NamesTester(std::string_view identity) {
  return identity.find("Dorn 60") != std::string_view::npos || identity.find("Dorn60") != std::string_view::npos;
}

}  // namespace

// Runs on the worker thread. Cancel is looked at between the driver calls and cannot interrupt
// one, so a cancelled search may still take as long as the call in progress. The first tester
// found ends the search.
SearchOutcome SearchTesterOnBus(const kav::GpibFunctions& g, int board, const std::atomic<bool>& cancel) {
  const SearchOutcome failed{SearchOutcome::Failed, -1};
  const SearchOutcome cancelled{SearchOutcome::Cancelled, -1};
  if (!SearchTableComplete(g)) return failed;  // no GPIB library bound
  if (cancel) return cancelled;

  uint16_t tryList[32];
  // Offers the primary addresses 0 to 30 to FindLstn. The array's 32nd place holds the end mark,
  // which tells the library where the list stops.
  for (uint16_t pad = 0; pad < 31; ++pad) tryList[pad] = pad;
  tryList[31] = kAddressListEnd;

  // Clears the bus and makes the board the controller in charge, which the search for listeners
  // needs.
  g.SendIFC(board, "");
  if ((g.ibsta() & GpibErr) != 0) return failed;
  if (cancel) return cancelled;

  // Stays -1 if the driver does not fill it in; then no listener is taken for the board itself.
  int ownAddress = -1;
  g.ibask(board, kAskPrimaryAddress, &ownAddress);
  if (cancel) return cancelled;

  uint16_t found[kMaxListeners] = {};
  if ((g.FindLstn(board, tryList, found, kMaxListeners) & GpibErr) != 0) return failed;
  // The count comes from the driver: never more than the list holds.
  const int count = std::clamp<int32_t>(g.ibcntl(), 0, kMaxListeners);
  std::vector<uint16_t> listeners(found, found + count);
  const auto own = std::find(listeners.begin(), listeners.end(), static_cast<uint16_t>(ownAddress));
  // The board can show up among the listeners it finds and must not be asked as if it were a
  // device.
  if (ownAddress >= 0 && own != listeners.end()) listeners.erase(own);

  for (const uint16_t address : listeners) {
    // The low byte of a listener's address is the primary address and the high byte the secondary
    // one: 0x6014 passes and gives the primary address 20. Other devices are not opened, so
    // nothing is sent to them.
    if ((address >> 8) != kSecondaryTester) continue;
    const int pad = address & 0xFF;
    if (cancel) return cancelled;

    int device = g.ibdev(board, pad, kSecondaryTester, kSearchTimeoutSeconds, 1, 0, "");
    int16_t listening = 0;
    g.ibln(board, pad, kSecondaryTester, &listening);
    if (device >= 0) g.ibonl(device, 0);
    g.ibonl(board, 0);
    if (cancel) return cancelled;

    // Opens the handle for the conversation. The 1 makes the driver signal the end of a message
    // with its last byte, and the 0 sets no end character. From here on each way out of the loop
    // body closes the handle first.
    device = g.ibdev(board, pad, kSecondaryTester, kSearchTimeoutSeconds, 1, 0, "");
    if (device < 0) return failed;
    // The 5 is the length of the query without the terminator. A device that does not take it ends
    // the whole search as failed; the listeners behind it are not tried.
    if ((g.ibwrt(device, "*IDN?", 5) & GpibErr) != 0) {
      g.ibonl(device, 0);
      return failed;
    }
    if (cancel) {
      g.ibonl(device, 0);
      return cancelled;
    }
    char identity[kIdentitySize] = {};
    const int status = g.ibrd(device, identity, kIdentitySize);
    // The answer carries no terminator: only the bytes the driver reports count.
    const int32_t read = g.ThreadIbcntl != nullptr ? g.ThreadIbcntl() : g.ibcntl();
    g.ibonl(device, 0);
    if ((status & GpibErr) != 0) return failed;
    const size_t length = static_cast<size_t>(std::clamp<int32_t>(read, 0, kIdentitySize));
    // A device with another name is passed over, and the loop goes on with the next listener.
    if (NamesTester(std::string_view(identity, length))) return {SearchOutcome::Found, pad};
  }
  return {SearchOutcome::NotFound, -1};
}

// Owned jointly by the TesterSearch and its worker, so the worker can still report its end here
// without going through the object. The mutex guards both members. running covers the worker's bus
// work, and idleWaiters is filled only while it is true.
struct TesterSearch::Shared {
  std::mutex mutex;
  bool running = false;
  std::vector<std::pair<Post, std::function<void()>>> idleWaiters;
};

// The cancel flag exists from the start, so Cancel works even when no search was ever started.
TesterSearch::TesterSearch() : shared_(std::make_shared<Shared>()), cancel_(std::make_shared<std::atomic<bool>>(false)) {}

// Cancel comes first, so that Join waits only for the driver call in progress and not for the
// whole search. A std::thread that is still joinable when destroyed would end the program.
TesterSearch::~TesterSearch() {
  Cancel();
  Join();
}

bool TesterSearch::Start(const kav::GpibFunctions& gpib, int board, Post post, Done done) {
  {
    // Test and set happen under one lock, so of two calls only one can start a worker. The other
    // gets false, and its done is not called.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->running) return false;
    shared_->running = true;
  }
  // A finished thread stays joinable, and assigning a new one over it would end the program.
  if (worker_.joinable()) worker_.join();  // an earlier worker that has already finished
  // A fresh flag per search: the one of a cancelled search stays set for its late outcome.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  active_ = true;
  // The worker gets its own references, as cancel_ is replaced by the next Start. The function
  // table is copied too, but the library behind it must stay loaded until the worker has ended.
  std::shared_ptr<std::atomic<bool>> cancel = cancel_;
  std::shared_ptr<Shared> shared = shared_;
  worker_ = std::thread([this, gpib, board, post = std::move(post), done = std::move(done), cancel, shared] {
    const SearchOutcome outcome = SearchTesterOnBus(gpib, board, *cancel);
    // The delivery runs on the user-interface thread, where Cancel() also runs: a search
    // cancelled before it arrives never reports, and `this` is not touched then (the
    // destructor cancels too).
    post([this, outcome, done, cancel] {
      // cancel belongs to this search alone, so a late delivery sees its own flag even when a
      // newer search is already running, and does not clear active_ for that one.
      if (*cancel) return;
      active_ = false;
      if (done) done(outcome);
    });
    std::vector<std::pair<Post, std::function<void()>>> waiters;
    {
      // The outcome was posted before running is cleared, so waiters are told after it. Taking the
      // list in the same locked step leaves no gap in which WhenIdle could add to a list nobody
      // reads any more.
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->running = false;
      waiters.swap(shared->idleWaiters);
    }
    // Called without the lock, as a waiter may run at once and call Start or WhenIdle, which take
    // the same mutex.
    for (auto& [waiterPost, idle] : waiters) waiterPost(std::move(idle));
  });
  return true;
}

// Only raises the flag and returns. The outcome will not be reported, but the worker may still be
// using the bus; WorkerRunning and WhenIdle tell when that is over.
void TesterSearch::Cancel() {
  cancel_->store(true);
  active_ = false;
}

bool TesterSearch::WorkerRunning() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running;
}

// Calls back once no worker uses the bus, at once when none is running. The check and the entry in
// the list share one lock with the worker's end, so the callback is either queued in time or
// posted here.
void TesterSearch::WhenIdle(Post post, std::function<void()> idle) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->running) {
      shared_->idleWaiters.emplace_back(std::move(post), std::move(idle));
      return;
    }
  }
  // Outside the lock for the same reason as in the worker: the callback may start a search.
  post(std::move(idle));
}

void TesterSearch::Join() {
  if (worker_.joinable()) worker_.join();
}

SearchPresenter::~SearchPresenter() = default;

// The plain form for programs without an event loop: it blocks the caller until the outcome is
// there. The callback refers to the local promise, which is possible only because this function
// does not return before the worker has used it.
SearchOutcome SearchPresenter::Run(TesterSearch& search, const kav::GpibFunctions& gpib, int board) {
  search.Join();
  std::promise<SearchOutcome> promise;
  std::future<SearchOutcome> result = promise.get_future();
  // Without an event loop the outcome is taken on the worker thread itself.
  if (!search.Start(gpib, board, [](std::function<void()> call) { call(); },
                    [&promise](const SearchOutcome& outcome) { promise.set_value(outcome); })) {
    return {SearchOutcome::Failed, -1};
  }
  const SearchOutcome outcome = result.get();
  // The outcome arrives while the worker is still on its way out. Waiting for its end makes sure
  // that it no longer uses the promise and that the next Start finds running cleared.
  search.Join();
  return outcome;
}

void SearchPresenter::WaitIdle(TesterSearch& search) { search.Join(); }

// ---------------------------------------------------------------------------------------------
// The models

namespace {

Choice Text(std::string text, int32_t code) { return Choice{0, std::move(text), code}; }
Choice Id(int textId, std::string english, int32_t code) { return Choice{textId, std::move(english), code}; }

}  // namespace

// The groups are described relative to offset, the place of a SerialChoices inside a larger
// record. This lets the same code serve RemotePortValues and AuxSerialValues.
void AddSerialGroups(DialogModel& model, long offset, SerialDialog) {
  std::vector<Choice> bauds;
  // The code of a button is its position in kBaudRates, the number BaudRateToIndex and
  // IndexToBaudRate work with. The codes of the other groups must agree with their maps in the
  // same way.
  for (int i = 0; i < 11; ++i) bauds.push_back(Text(std::to_string(kBaudRates[i]), i));
  model.Group(-1, IDS_BAUDRATE, "Baudrate");
  model.Radio(IDC_BAUDRATE, offset + static_cast<long>(offsetof(SerialChoices, baud)), FieldType::Int32, bauds);
  model.Group(-1, IDS_DATABITS, "Databits");
  model.Radio(IDC_DATABITS, offset + static_cast<long>(offsetof(SerialChoices, dataBits)), FieldType::Int32,
              {Text("5", 0), Text("6", 1), Text("7", 2), Text("8", 3)});
  model.Group(-1, IDS_STOPBITS, "Stopbits");
  model.Radio(IDC_STOPBITS, offset + static_cast<long>(offsetof(SerialChoices, stopBits)), FieldType::Int32,
              {Text("1", 0), Text("1.5", 1), Text("2", 2)});
  model.Group(-1, IDS_PARITY, "Parity");
  model.Radio(IDC_PARITY, offset + static_cast<long>(offsetof(SerialChoices, parity)), FieldType::Int32,
              {Id(IDS_NONE, "None", 0), Id(IDS_EVEN, "Even", 1), Id(IDS_ODD, "Odd", 2), Id(IDS_MARK, "Mark", 3)});
  model.Group(-1, IDS_PROTOCOL, "Protocol");
  model.Radio(IDC_PROTOCOL, offset + static_cast<long>(offsetof(SerialChoices, protocol)), FieldType::Int32,
              {Text("Xon/Xoff", 0), Text("Cts/Rts", 1), Id(IDS_NONE, "None", 2)});
}

// Describes the dialog by offsets into AuxSerialValues, so RunDialog must be given a record of
// exactly that type.
DialogModel AuxSerialModel(const std::string& openedPath) {
  DialogModel model(KavThisModule(), IDD_SERIAL_AUX, IDS_CAPTION_SERIAL_AUX, "Auxiliary Port (RS232)");
  model.Group(-1, IDS_DEVICE_NAME, "Device Name");
  model.Text(IDC_DEVICE_NAME, offsetof(AuxSerialValues, deviceName), sizeof AuxSerialValues::deviceName);
  model.Check(IDC_ENABLE_PORT, IDS_ENABLE_PORT, offsetof(AuxSerialValues, enabled), FieldType::UInt8).text =
      "Enable Port";
  model.Label(-1, IDS_COMX, "COMx:");
  model.UInt(IDC_AUX_COM_PORT, offsetof(AuxSerialValues, comPort), FieldType::UInt16, 1, 64);
  model.Label(-1, 0, DevicePathCaption());
  model.Text(IDC_DEVICE_PATH, offsetof(AuxSerialValues, devicePath), kDevicePathSize);
  // The path is captured by value, because the model with its guard is returned and outlives the
  // argument.
  model.okGuard = [openedPath](const DialogSession& s) {
    return DevicePathGuard(s, offsetof(AuxSerialValues, devicePath), openedPath);
  };
  AddSerialGroups(model, offsetof(AuxSerialValues, serial), SerialDialog::Aux);
  model.Group(-1, IDS_TERMINATION, "Termination");
  model.Radio(IDC_TERMINATION, offsetof(AuxSerialValues, termination), FieldType::Int32,
              {Text("<CR>", 0), Text("<LF>", 1), Text("<CR>+<LF>", 2), Text("<NULL>", 3),
               Id(IDS_MODEM_LIKE, "Modem like", 4)});
  model.Group(-1, IDS_TIMEOUT_SEC, "Timeout (sec.)");
  // A 16-bit field: larger numbers are refused rather than cut.
  model.UInt(IDC_TIMEOUT, offsetof(AuxSerialValues, timeoutSec), FieldType::UInt16, 1, 65535);  // what the settings reader takes
  model.OkCancel();
  return model;
}

DialogModel AuxGpibModel(int port) {
  // The caption from the string table is itself a format that receives the port number, so one
  // template serves all ten ports of the menu.
  DialogModel model(KavThisModule(), IDD_AUX_GPIB, 0, kav::Format(kav::app::AppString(IDS_AUX_GPIB_CAPTION).c_str(), port));
  model.Group(-1, IDS_DEVICE_NAME, "Device Name");
  model.Text(IDC_DEVICE_NAME, offsetof(AuxGpibValues, deviceName), sizeof AuxGpibValues::deviceName);
  // The number fields are stored in 16 bits: larger numbers are refused rather than cut.
  model.Group(-1, IDS_PRIMARY_ADDRESS, "Primary Address");
  model.UInt(IDC_AUX_PRIMARY, offsetof(AuxGpibValues, primaryAddress), FieldType::UInt16, 0, 65535);
  model.Group(-1, IDS_SECONDARY_ADDRESS, "Secondary Address");
  model.UInt(IDC_AUX_SECONDARY, offsetof(AuxGpibValues, secondaryAddress), FieldType::UInt16, 0, 65535);
  model.Group(-1, IDS_EOT_MODE, "EOT Mode");
  model.UInt(IDC_AUX_EOT, offsetof(AuxGpibValues, eotMode), FieldType::UInt16, 0, 65535);
  model.Group(-1, IDS_EOS_CHARACTER, "EOS Character");
  model.UInt(IDC_AUX_EOS, offsetof(AuxGpibValues, eosChar), FieldType::UInt16, 0, 65535);
  model.Group(-1, IDS_TIMEOUT, "Timeout");
  model.UInt(IDC_TIMEOUT, offsetof(AuxGpibValues, timeoutSec), FieldType::UInt16, 1, 65535);  // what the settings reader takes
  // The port's switch belongs to no frame, least of all to the time-out's.
  model.GroupEnd();
  model.Check(IDC_ENABLE_PORT, IDS_ENABLE_PORT, offsetof(AuxGpibValues, enabled), FieldType::UInt8).text =
      "Enable Port";
  model.OkCancel();
  return model;
}

namespace {

bool ActiveOf(const DialogSession& s) { return s.WorkingField<uint8_t>(offsetof(RemotePortValues, gpibActive)) != 0; }
int CardOf(const DialogSession& s) { return s.WorkingField<int32_t>(offsetof(RemotePortValues, cardIndex)); }

}  // namespace

// values is what the dialog edits, while opened keeps the state before it, which the store
// functions and the path guard compare against. The handlers below capture this, so the dialog
// must not be copied or moved while its models are in use.
RemotePortDialog::RemotePortDialog(CKavroApp& app, SearchPresenter& presenter)
    : values(LoadRemotePort(*app.config)),
      opened(values),
      app_(app),
      presenter_(presenter),
      serialModel_(KavThisModule(), IDD_SERIAL_REMOTE, IDS_CAPTION_SERIAL_REMOTE, "Remote Control Port (RS232)"),
      model_(KavThisModule(), IDD_REMOTE_PORT, IDS_CAPTION_REMOTE, "Configure Remote Port") {
  AddSerialGroups(serialModel_, offsetof(RemotePortValues, serial), SerialDialog::Remote);
  serialModel_.OkCancel();

  // Evaluated afresh from the working values at each call, so a click on Activate or on a card
  // takes effect for all controls without a stored state. searching_ is read through this, as it
  // is not part of the edited record.
  auto rules = [this](const DialogSession& s) { return RemotePortEnableRules(ActiveOf(s), CardOf(s), searching_); };
  DialogModel& m = model_;
  m.Group(-1, IDS_SERIAL_GROUP, "RS232");
  std::vector<Choice> ports;
  for (int i = 0; i < kComChoices; ++i) ports.push_back(Text(kav::Format("COM %i:", i + 1), i));
  m.Radio(IDC_COM_PORT, offsetof(RemotePortValues, comIndex), FieldType::Int32, ports).enabled =
      [rules](const DialogSession& s) { return rules(s).comPorts; };
  m.Label(-1, 0, DevicePathCaption());
  m.Text(IDC_DEVICE_PATH, offsetof(RemotePortValues, devicePath), kDevicePathSize).enabled =
      [rules](const DialogSession& s) { return rules(s).comPorts; };
  // A path the run does not use (the tester on GPIB) is kept as it is, unjudged.
  m.okGuard = [this, rules](const DialogSession& s) -> std::optional<kav::dlg::Refusal> {
    if (!rules(s).comPorts) return std::nullopt;
    return DevicePathGuard(s, offsetof(RemotePortValues, devicePath), DevicePathOf(opened.devicePath, kDevicePathSize));
  };
  kav::dlg::Control& configure = m.Button(IDC_CONFIGURE_SERIAL, IDS_CONFIGURE, 0, "Configure ...");
  configure.enabled = [rules](const DialogSession& s) { return rules(s).configureSerial; };
  // The sub-dialog's offsets count from the start of RemotePortValues, so it edits the serial part
  // of the same record.
  configure.onClick = [this](DialogSession& s) { s.RunSubDialog(serialModel_); };

  m.Group(-1, IDS_GPIB_GROUP, "IEEE 488");
  kav::dlg::Control& activate =
      m.Check(IDC_GPIB_ACTIVE, IDS_ACTIVATE, offsetof(RemotePortValues, gpibActive), FieldType::UInt8);
  activate.text = "Activate";
  activate.enabled = [rules](const DialogSession& s) { return rules(s).activate; };
  m.Radio(IDC_GPIB_CARD, offsetof(RemotePortValues, cardIndex), FieldType::Int32,
          {Id(IDS_CARD_NI, "National Instruments Controller Card", 0), Id(IDS_CARD_SICL, "Agilent Controller Card (SICL)", 1)})
      .enabled = [rules](const DialogSession& s) { return rules(s).cards; };
  std::vector<Choice> boards;
  // Label and code are the same number, so the list position can be passed to the driver as the
  // board index.
  for (int i = 0; i < kBoards; ++i) boards.push_back(Text(kav::Format("Board Index %i", i), i));
  m.Label(-1, IDS_BOARD, "Board:");
  m.Combo(IDC_BOARD_INDEX, offsetof(RemotePortValues, boardIndex), FieldType::Int32, boards).enabled =
      [rules](const DialogSession& s) { return rules(s).boardIndex; };
  m.Label(-1, IDS_SICL_NAME, "SICL Interface Name:");
  m.Text(IDC_SICL_NAME, offsetof(RemotePortValues, siclInterface), sizeof RemotePortValues::siclInterface).enabled =
      [rules](const DialogSession& s) { return rules(s).siclName; };
  m.Label(-1, IDS_PRIMARY_ADRESS, "Primary Adress");
  m.UInt(IDC_PRIMARY_ADDRESS, offsetof(RemotePortValues, primaryAddress), FieldType::UInt16, 0, 31).enabled =
      [rules](const DialogSession& s) { return rules(s).primaryAddress; };
  kav::dlg::Control& search = m.Button(IDC_SEARCH, IDS_SEARCHING, 0, "Searching");
  search.enabled = [rules](const DialogSession& s) { return rules(s).search; };
  search.onClick = [this](DialogSession& s) { Search(s); };
  m.Label(IDC_SEARCH_STATUS, 0, "");

  m.Group(-1, IDS_TIMEOUT_SEC, "Timeout (sec.)");
  m.UInt(IDC_TIMEOUT, offsetof(RemotePortValues, timeoutSec), FieldType::UInt16, 1, 120);
  m.OkCancel();
}

void RemotePortDialog::Search(DialogSession& s) {
  // Must come before the board is read below, or a choice just made could be missed.
  s.Refresh();  // the values as the controls hold them
  const std::string warning = kav::app::AppString(IDS_WARNING);
  // The bus is asked through the library bound when the dialog opened; a change of the
  // card takes effect only when the dialog is closed with OK.
  if (opened.cardIndex == 1) {
    kav::MessageBox(kav::app::AppString(IDS_SICL_RECONFIGURE), warning, kav::MB_OK | kav::MB_ICONEXCLAMATION);
    return;
  }
  // The board list's index is the board number; a stored board the list does not hold stays.
  const int32_t listed = s.WorkingField<int32_t>(offsetof(RemotePortValues, boardIndex));
  const int board = listed >= 0 ? listed : app_.config->niBoardIndex;
  // Set before the refresh, which then locks the search button, the address and the switch for as
  // long as the search runs. It is cleared before the last refresh below, which unlocks them.
  searching_ = true;
  s.SetText(IDC_SEARCH_STATUS, kav::app::AppString(IDS_PLEASE_WAIT));
  s.Refresh();
  const SearchOutcome outcome = presenter_.Run(search_, app_.gpib, board);
  searching_ = false;
  s.SetText(IDC_SEARCH_STATUS, "");
  switch (outcome.kind) {
    case SearchOutcome::Found:
      // Goes into the control as if typed and reaches the configuration only with OK. In the other
      // cases the address keeps its value.
      s.SetText(IDC_PRIMARY_ADDRESS, std::to_string(outcome.primaryAddress));
      break;
    case SearchOutcome::NotFound:
      kav::MessageBox(kav::app::AppString(IDS_TESTER_NOT_CONNECTED), warning, kav::MB_OK | kav::MB_ICONEXCLAMATION);
      break;
    case SearchOutcome::Failed:
      kav::MessageBox(kav::app::AppString(IDS_GPIB_INIT_ERROR), warning, kav::MB_OK | kav::MB_ICONEXCLAMATION);
      break;
    case SearchOutcome::Cancelled:
      break;
  }
  // Applies the enabling rules again now that searching_ is false; without it the locked controls
  // would stay locked.
  s.Refresh();
}

// ---------------------------------------------------------------------------------------------
// The commands

bool RemotePortCommand(CKavroApp& app, SearchPresenter& presenter) {
  // Under RunBehindPassword the password has already been given and this check does not ask again.
  // It covers callers that come here directly.
  if (!app.CheckPassword()) return false;
  RemotePortDialog dialog(app, presenter);
  const int result = kav::dlg::RunDialog(dialog.Model(), &dialog.values, sizeof dialog.values);
  // No bus conversation may outlive the dialog: binding another library unloads the one
  // the search calls into, and a run would share the bus with it.
  presenter.WaitIdle(dialog.BusSearch());
  if (result != kav::IDOK) return false;
  StoreRemotePort(dialog.opened, dialog.values, *app.config);
  // The last step, after the other settings are stored. The card is compared with the one in the
  // configuration, which StoreRemotePort leaves unchanged, so an unchanged choice does not load
  // the library again.
  if (const std::optional<int32_t> card = CardToBind(app.config->gpibCard, dialog.values)) app.SwitchGpibCard(*card);
  return true;
}

bool AuxSerialPortCommand(CKavroApp& app) {
  if (!app.CheckPassword()) return false;
  // The untouched copy is needed after the dialog, to tell changed choices from those that only
  // opened with no selection.
  const AuxSerialValues opened = LoadAuxSerial(*app.config);
  AuxSerialValues values = opened;
  const DialogModel model = AuxSerialModel(DevicePathOf(opened.devicePath, kDevicePathSize));
  if (kav::dlg::RunDialog(model, &values, sizeof values) != kav::IDOK) return false;
  StoreAuxSerial(opened, values, *app.config);
  return true;
}

bool AuxGpibPortCommand(CKavroApp& app, int port) {
  // Checked before the password, so that an impossible port number raises no question. It also
  // means that the correction in LoadAuxGpib does not come into play here.
  if (port < 1 || port > ConfigRecord::AuxGpibCount) return false;
  if (!app.CheckPassword()) return false;
  AuxGpibValues values = LoadAuxGpib(*app.config, port);
  const DialogModel model = AuxGpibModel(port);
  if (kav::dlg::RunDialog(model, &values, sizeof values) != kav::IDOK) return false;
  // Needs no opening copy: all its fields are plain numbers, a text and a switch, with no list
  // choice that could be empty. True tells the caller that the configuration was written.
  StoreAuxGpib(values, port, *app.config);
  return true;
}

}  // namespace kav::ui
