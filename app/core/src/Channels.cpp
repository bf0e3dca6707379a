// The instrument channels of a run: opening the instruments, sending, waiting, reading, storing, the traffic log.
#include "kav/app/Channels.h"
#include "kav/Text.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/GpibApi.h"
#include "kav/Messages.h"
#include "kav/Secret.h"
#include "kav/Tick.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/Sequencer.h"

namespace kav::app {

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1000000000u;
constexpr size_t kReceiveBufferSize = 65535;
// Where the driver cannot wait for the message itself, a GPIB wait serial-polls on a schedule
// that grows with the time already waited: one poll comes at most 1 ms + 1 % of that time after
// the one before, and at most an eighth of it while that is less. An answer is so seen at most
// that late (1.1 ms of 10 ms, 11 ms of 1 s), a quick one within about a sixteenth of its time on
// average (a tenth would make it slower than a bare client by more than the run's own work does),
// and a device that stays silent for 2 s is asked some 330 times instead of tens of thousands:
// the pauses are as long as that lateness allows and no shorter, since every waking of the
// thread costs it time. A pause leaves room for the timer to end it a little late, is
// never shorter than the poll before it (polling takes at most about half the thread's time)
// and never none (no spinning). A stop ends any pause.
constexpr uint64_t kShortestPollPauseUs = 20;
constexpr uint64_t kPollLatenessUs = 1000;
constexpr uint64_t kWaitPerLatenessUs = 100;  // the 1 %
constexpr uint64_t kWaitPerEarlyGap = 8;
constexpr uint64_t kWakeAllowanceUs = 100;  // a timed wait may end this much late (timer slack, waking)
// A serial write may take this long at least, so that a time-out setting of 0 s (which
// makes every answer time out at once) does not also make every write fail.
constexpr int kShortestWriteMs = 1000;
constexpr int kStatusMessageAvailable = 0x10;
// The driver's error when no device answers at the address (a connection that is gone).
constexpr int kGpibNoListener = 2;
constexpr int kSerialReadFailed = 0x8000;
constexpr const char* kBinaryNotice = "*** binary data on AUXRS232 ***";
constexpr const char* kBinaryPrefix = "binary transfer: ";
// "Send LLO when a device goes online", set before the auxiliary devices are opened.
constexpr int kOptionSendLocalLockout = 23;

// The pause after a poll that took `pollUs`, `waitedUs` into the wait.
uint64_t PollPauseUs(uint64_t waitedUs, uint64_t pollUs) {
  const uint64_t gapUs = std::min(kPollLatenessUs + waitedUs / kWaitPerLatenessUs, waitedUs / kWaitPerEarlyGap);
  const uint64_t pauseUs = gapUs > pollUs + kWakeAllowanceUs ? gapUs - pollUs - kWakeAllowanceUs : 0;
  return std::max({pauseUs, pollUs, kShortestPollPauseUs});
}

void ShowMessage(const std::string& text) { kav::MessageBox(text, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION); }
void ShowMessage(int id) { ShowMessage(AppString(id)); }

using kav::EqualNoCase;

std::string_view FieldText(const char* field, size_t size) { return std::string_view(field, strnlen(field, size)); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

uint16_t GpibAddress(const GpibDeviceConfig& device) {
  return static_cast<uint16_t>(device.primaryAddress + 256 * device.secondaryAddress);
}

// The command list of a channel with its send index and length fields.
struct CommandList {
  kav::StringList* list = nullptr;
  int32_t* index = nullptr;
  int32_t* length = nullptr;
};

CommandList CommandsOf(SubModuleLink& link, int channel) {
  switch (channel) {
    case ChannelTesterGpib:
    case ChannelTesterSerial:
      return {&link.TesterCommands, &link.TesterCommandIndex, &link.TesterCommandLength};
    case ChannelAux1:
      return {&link.Aux1Commands, &link.Aux1CommandIndex, &link.Aux1CommandLength};
    case ChannelAux2:
      return {&link.Aux2Commands, &link.Aux2CommandIndex, &link.Aux2CommandLength};
    case ChannelAuxSerial:
      return {&link.AuxSerialCommands, &link.AuxSerialCommandIndex, &link.AuxSerialCommandLength};
    default:
      return {};
  }
}

constexpr char kSecretMarkers[] = {kav::kSecretBegin, kav::kSecretEnd, '\0'};

// The bytes of the last GPIB read.
std::string_view ReceivedText(const CKavroApp& app, int32_t count) {
  return std::string_view(reinterpret_cast<const char*>(app.receiveBuffer.data()), static_cast<size_t>(count));
}

// An answer is handed on as a text: it ends at its first zero byte, as the items have always
// read it; the length fields keep the byte counts.
std::string AnswerText(std::string_view bytes) {
  return std::string(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
}

// Drops what arrived before a command: the kernel's input queue and the bytes the port kept
// behind an earlier answer's end (a read that does not wait). The output is not purged: on
// a real line that would cut off the previous command while it is still being sent.
void DropStaleInput(kav::SerialPort& port) {
  if (!port.IsOpen()) return;
  tcflush(port.Fd(), TCIFLUSH);
  port.ReadUntil(kav::SerialEnd::Quiet, kReceiveBufferSize, kav::SerialPort::Clock::now());
}

void SendDemoCommand(std::string_view command) {
  // The list shows what would have been sent, secrets hidden; the window copies the text.
  std::string shown = MaskSecrets(command);
  kav::SendToMainWindow(kav::UM_DEMO_COMMAND, reinterpret_cast<kav::WPARAM>(&shown), 0);
}

}  // namespace

// ===== Clock

EngineClock::~EngineClock() = default;

bool EngineClock::WaitForMicroseconds(uint32_t us) { return WaitFor(std::max<uint32_t>(1, (us + 999) / 1000)); }

uint64_t EngineClock::NowUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

uint32_t SystemEngineClock::NowMs() { return kav::GetTickCount(); }

bool SystemEngineClock::WaitFor(uint32_t ms) { return Wait(std::chrono::milliseconds(ms)); }

bool SystemEngineClock::WaitForMicroseconds(uint32_t us) { return Wait(std::chrono::microseconds(us)); }

bool SystemEngineClock::Wait(std::chrono::microseconds duration) {
  static_assert(std::atomic<uint32_t>::is_always_lock_free && sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const int64_t ns = deadline.tv_nsec + (duration.count() % 1000000) * 1000;
  deadline.tv_sec += static_cast<time_t>(duration.count() / 1000000 + ns / kNanosecondsPerSecond);
  deadline.tv_nsec = static_cast<long>(ns % kNanosecondsPerSecond);
  // The word is compared with 0 inside the kernel: an interrupt that comes before the wait
  // blocks ends it at once. A signal or a spurious wake looks again until the deadline; any
  // other failure ends the wait rather than have it spin.
  while (interrupted_.load(std::memory_order_acquire) == 0) {
    const long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&interrupted_), FUTEX_WAIT_BITSET_PRIVATE, 0u,
                           &deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
    if (r != 0 && errno != EINTR && errno != EAGAIN) break;
  }
  return interrupted_.exchange(0, std::memory_order_acq_rel) != 0;
}

void SystemEngineClock::WaitForInterrupt() {
  // The safety interval only matters to a caller that changed the run mode without waking
  // the engine; the engine re-checks and waits again.
  Wait(std::chrono::seconds(1));
}

void SystemEngineClock::Interrupt() {
  interrupted_.store(1, std::memory_order_release);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&interrupted_), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

// ===== Formats, codes and look-ups

ChannelSet::~ChannelSet() = default;

ChannelSet& GetChannels(CKavroApp& app) {
  if (!app.channels) app.channels = std::make_shared<InstrumentChannels>(app);
  return *app.channels;
}

std::string FormatTimeStamp(uint64_t frequency, uint64_t send, std::optional<uint64_t> receive) {
  if (frequency == 0) return std::string();
  using Wide = unsigned __int128;  // counter × 100000 needs more than 64 bits for a nanosecond counter
  const uint64_t c = receive ? *receive : send;
  const uint64_t x = static_cast<uint64_t>(static_cast<Wide>(c) * 10000u / frequency);  // units of 0.1 ms
  const unsigned long long tenths = x % 10;
  const unsigned long long milliseconds = (x / 10) % 1000;
  const uint64_t s = c / frequency;
  const unsigned long long hours = s / 3600;
  const unsigned long long minutes = (s % 3600) / 60;
  const unsigned long long seconds = (s % 3600) % 60;
  std::string out = kav::Format("%03llu:%02llu:%02llu.%03llu.%llu", hours, minutes, seconds, milliseconds, tenths);
  if (!receive) {
    out.append(12, ' ');
    return out;
  }
  const uint64_t diff = *receive >= send ? *receive - send : 0;
  const double elapsedMs = static_cast<double>(static_cast<uint64_t>(static_cast<Wide>(diff) * 100000u / frequency)) / 100.0;
  out += kav::Format(" (%9.2f)", elapsedMs);
  return out;
}

bool IsModemResponse(std::string_view data) { return kav::FindModemResponseEnd(data) != std::string_view::npos; }

std::string DecodeHexBytes(std::string_view hex) {
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>((HexDigit(hex[i]) << 4) | HexDigit(hex[i + 1]));
  return bytes;
}

std::string_view CommandTerminator(int termination, bool auxiliary) {
  switch (termination) {
    case TerminationLf: return "\n";
    case TerminationCr: return "\r";
    case TerminationCrLf: return "\r\n";
    case TerminationModem: return auxiliary ? "\r" : "";
    default: return "";
  }
}

const char* CommandLabel(int channel) {
  switch (channel) {
    case ChannelTesterGpib: return ") GPIB  - Dorn:  >> ";
    case ChannelTesterSerial: return ") RS232 - Dorn:  >> ";
    case ChannelAux1: return ") GPIB  - AUX1: >> ";
    case ChannelAux2: return ") GPIB  - AUX2: >> ";
    case ChannelAuxSerial: return ") RS232 - AUX:  >> ";
    default: return "";
  }
}

const char* AnswerLabel(int channel) {
  switch (channel) {
    case ChannelTesterGpib: return ") GPIB  - Dorn:  << ";
    case ChannelTesterSerial: return ") RS232 - Dorn:  << ";
    case ChannelAux1: return ") GPIB  - AUX1: << ";
    case ChannelAux2: return ") GPIB  - AUX2: << ";
    case ChannelAuxSerial: return ") RS232 - AUX:  << ";
    default: return "";
  }
}

int FindAuxGpibPort(const ConfigRecord& config, std::string_view name) {
  for (int port = 1; port <= ConfigRecord::AuxGpibCount; ++port) {
    const GpibDeviceConfig& device = config.auxGpib[port - 1];
    if (EqualNoCase(FieldText(device.deviceName, sizeof device.deviceName), name)) return port;
  }
  return 0;
}

// ===== InstrumentChannels

InstrumentChannels::InstrumentChannels(CKavroApp& app)
    : app_(app), counter_(&kav::QueryPerformanceCounter), frequency_(kNanosecondsPerSecond) {}

InstrumentChannels::~InstrumentChannels() {
  if (log_ != nullptr) std::fclose(log_);
}

void InstrumentChannels::SetCounter(std::function<uint64_t()> counter, uint64_t frequency) {
  counter_ = std::move(counter);
  frequency_ = counter_ ? frequency : 0;
}

bool InstrumentChannels::StopRequested() const {
  const int mode = app_.runMode.load();
  return mode == RunModeStopRequested || mode == RunModeIdle;
}

bool InstrumentChannels::IsModemPort() const { return app_.config->auxSerial.termination == TerminationModem; }

kav::SerialPort& InstrumentChannels::PortOf(int channel) {
  return channel == ChannelTesterSerial ? testerPort_ : auxPort_;
}

int InstrumentChannels::AuxHandle(int channel) const {
  const ConfigRecord& config = *app_.config;
  const int port = channel == ChannelAux1 ? config.aux1DeviceIndex : config.aux2DeviceIndex;
  if (port < 1 || port > ConfigRecord::AuxGpibCount) return -1;
  return config.auxGpib[port - 1].deviceHandle;
}

// ----- Opening and closing

bool InstrumentChannels::OpenSerialPort(SerialPortConfig& record, bool auxiliary) {
  ConfigRecord& config = *app_.config;
  record.deviceHandle = 0;
  std::string path = auxiliary ? config.auxSerialDevice : config.testerSerialDevice;
  if (path.empty()) path = kav::SerialDevicePath(record.comPort);
  if (path.empty()) {
    kav::Trace("Kavro: serial port %u has no device\n", static_cast<unsigned>(record.comPort));
    return false;
  }
  kav::SerialSettings settings;
  settings.baud = record.baudRate;
  settings.dataBits = record.dataBits;
  settings.stopBits = record.stopBits;
  settings.parity = record.parity;
  settings.protocol = record.protocol;
  kav::SerialPort& port = auxiliary ? auxPort_ : testerPort_;
  const std::string error = port.Open(path, settings);
  if (!error.empty()) {
    kav::Trace("Kavro: %s\n", error.c_str());
    return false;
  }
  record.deviceHandle = port.Fd();
  return true;
}

void InstrumentChannels::BindAnswerWait() {
  // The binding of the library looked them up (CKavroApp::BindGpibLibrary).
  GPIB_WaitMessage_Fn wait = app_.gpib.WaitMessage;
  GPIB_AbortWait_Fn abort = app_.gpib.AbortWait;
  // A wait that a stop cannot end would hold the stop up to the time-out: both or neither.
  if (wait == nullptr || abort == nullptr) {
    wait = nullptr;
    abort = nullptr;
  }
  waitMessage_ = wait;
  abortWait_.store(abort);
}

void InstrumentChannels::OpenInstruments() {
  ConfigRecord& config = *app_.config;
  if (config.demoMode) return;
  BindAnswerWait();
  auto fail = [this](int id) {
    app_.runMode.store(RunModeInitFailed);
    ShowMessage(id);
  };

  if (config.debugLog) {
    if (log_ != nullptr) std::fclose(log_);
    const std::string path = config.programDir.empty() ? std::string("KavDebug.txt") : config.programDir + "/KavDebug.txt";
    // Said once in every run the log cannot be written: the run before may have been another.
    logFailureTold_ = false;
    log_ = std::fopen(path.c_str(), "wb");
    logPath_ = path;
    if (log_ == nullptr) TrafficLogFailed(path, errno);
  }

  const kav::GpibFunctions& gpib = app_.gpib;
  const std::string interfaceName(FieldText(config.siclInterface, sizeof config.siclInterface));
  std::vector<uint16_t> lockout;
  if (config.gpibActive) lockout.push_back(GpibAddress(config.testerGpib));
  for (const GpibDeviceConfig& device : config.auxGpib)
    if (device.enabled) lockout.push_back(GpibAddress(device));
  const bool anyAddress = !lockout.empty();
  lockout.push_back(0xFFFF);
  if (anyAddress && (config.options.load() & OptionGpibLocalLockout)) {
    if (gpib.SendIFC != nullptr) gpib.SendIFC(config.niBoardIndex, interfaceName.c_str());
    if (gpib.SetRWLS != nullptr) gpib.SetRWLS(config.niBoardIndex, lockout.data(), interfaceName.c_str());
  }

  auto openGpib = [&](GpibDeviceConfig& device) {
    device.deviceHandle = -1;
    if (gpib.ibdev == nullptr || gpib.ThreadIbsta == nullptr) return false;
    const int handle = gpib.ibdev(config.niBoardIndex, device.primaryAddress, device.secondaryAddress,
                                  device.timeoutSec, device.eotMode, device.eosChar, interfaceName.c_str());
    if (gpib.ThreadIbsta() & GpibErr) return false;
    device.deviceHandle = handle;
    return true;
  };

  if (config.gpibActive) {
    if (!openGpib(config.testerGpib)) fail(IDS_GPIB_INIT_TESTER);
  } else if (!OpenSerialPort(config.testerSerial, false)) {
    fail(IDS_SERIAL_INIT_TESTER);
  }
  for (int port = 1; port <= ConfigRecord::AuxGpibCount; ++port) {
    GpibDeviceConfig& device = config.auxGpib[port - 1];
    if (!device.enabled) continue;
    if (gpib.ibconfig != nullptr) gpib.ibconfig(0, kOptionSendLocalLockout, 1);
    if (!openGpib(device)) {
      fail(port == 1 ? IDS_GPIB_INIT_AUX1 : port == 2 ? IDS_GPIB_INIT_AUX2 : IDS_GPIB_INIT_AUX3 + port - 3);
    }
  }
  if (config.auxSerial.enabled && !OpenSerialPort(config.auxSerial, true)) fail(IDS_SERIAL_INIT_AUX);
}

void InstrumentChannels::CloseInstruments() {
  ConfigRecord& config = *app_.config;
  auxPort_.Close();
  config.auxSerial.deviceHandle = 0;
  testerPort_.Close();
  config.testerSerial.deviceHandle = 0;
  const kav::GpibFunctions& gpib = app_.gpib;
  auto offline = [&](GpibDeviceConfig& device) {
    if (device.deviceHandle < 0) return;
    if (gpib.ibonl != nullptr) gpib.ibonl(device.deviceHandle, 0);
    device.deviceHandle = -1;
  };
  for (GpibDeviceConfig& device : config.auxGpib) offline(device);
  offline(config.testerGpib);
  if (log_ != nullptr) {
    std::fclose(log_);
    log_ = nullptr;
  }
}

// ----- Traffic log

bool InstrumentChannels::Logging() const { return log_ != nullptr && app_.config->debugLog; }

void InstrumentChannels::LogCommand(int channel, const std::string& command, bool binary) {
  if (!Logging()) return;
  if (!sendStampFormatted_) {
    // One send stamp for every command of the list.
    sendStamp_ = sendStamped_ ? FormatTimeStamp(sendFrequency_, sendCounter_, std::nullopt) : std::string();
    sendStampFormatted_ = true;
  }
  LogLine(sendStamp_, CommandLabel(channel), binary ? kBinaryPrefix : "", MaskSecrets(command));
}

void InstrumentChannels::LogAnswer(int channel, std::string_view text) {
  if (!Logging()) return;
  LogLine(ReceiveStamp(), AnswerLabel(channel), "", text);
}

void InstrumentChannels::LogLine(const std::string& stamp, const char* label, std::string_view prefix,
                                 std::string_view text) {
  const SubModuleLink& link = *app_.link;
  std::string& line = logLine_;
  line = stamp;
  line += " - ";
  line += std::to_string(link.ItemIndex);
  line += " (";
  line += std::to_string(link.StepNumber);
  line += label;
  line.append(prefix.data(), prefix.size());
  line.append(text.data(), text.size());
  line += '\n';
  const bool written = std::fwrite(line.data(), 1, line.size(), log_) == line.size();
  // A log is read after something went wrong: every line reaches the file at once.
  if (std::fflush(log_) != 0 || !written) {
    const int err = errno;
    std::fclose(log_);
    log_ = nullptr;
    TrafficLogFailed(logPath_, err);
  }
}

void InstrumentChannels::TrafficLogFailed(const std::string& path, int err) {
  if (logFailureTold_) return;
  logFailureTold_ = true;
  // What is wrong first: a long path must not push it out of the status bar.
  const std::string text = kav::AppStringWith(IDS_TRAFFIC_LOG_FAILED, kav::app::WriteFailureReason(err), path);
  kav::Trace("Kavro: %s\n", text.c_str());
  kav::SendToMainWindow(kav::UM_STATUS_TEXT, reinterpret_cast<kav::WPARAM>(text.c_str()),
                        reinterpret_cast<kav::LPARAM>(path.c_str()));
}

std::string InstrumentChannels::ReceiveStamp() {
  if (!sendStamped_ || frequency_ == 0 || frequency_ != sendFrequency_ || !counter_) return std::string();
  return FormatTimeStamp(frequency_, sendCounter_, counter_());
}

// ----- Sending

bool InstrumentChannels::SendCommands(int channel) {
  SubModuleLink& link = *app_.link;
  if (app_.receiveBuffer.size() < kReceiveBufferSize) app_.receiveBuffer.assign(kReceiveBufferSize, 0);
  answer_.clear();
  answerReady_ = false;
  serialReadStatus_ = 0;
  lastIbsta_ = 0;
  lastIbcntl_ = 0;
  connectionLost_ = false;
  // The stamps are only read for the log; the counter is read when the list is sent, the
  // text is formatted with the first line that is written.
  const bool logging = Logging();
  sendFrequency_ = logging && counter_ ? frequency_ : 0;
  sendStamped_ = sendFrequency_ != 0;
  sendCounter_ = sendStamped_ ? counter_() : 0;
  sendStampFormatted_ = false;

  CommandList commands = CommandsOf(link, channel);
  if (commands.list == nullptr) return false;
  wire_.clear();
  bool sentAny = false;
  int32_t i = 0;
  for (; i < static_cast<int32_t>(commands.list->size()); ++i) {
    *commands.index = i;
    sentAny = true;
    if (!SendOne(channel, (*commands.list)[i])) break;
  }
  *commands.index = i;
  if (!sentAny) return false;
  if (channel == ChannelAuxSerial && IsModemPort()) return !wire_.empty() && link.TransferFlags == 0;
  return wire_.find('?') != std::string::npos;
}

bool InstrumentChannels::SelectAuxPort(int channel, int& port) {
  ConfigRecord& config = *app_.config;
  const std::string& name = channel == ChannelAux1 ? app_.link->Aux1DeviceName : app_.link->Aux2DeviceName;
  port = FindAuxGpibPort(config, name);
  if (port == 0) {
    RequestStopFromRun(app_);
    ShowMessage(kav::AppStringWith(IDS_AUX_DEVICE_UNKNOWN, name));
    return false;
  }
  (channel == ChannelAux1 ? config.aux1DeviceIndex : config.aux2DeviceIndex) = port;
  if (!config.auxGpib[port - 1].enabled) {
    RequestStopFromRun(app_);
    ShowMessage(kav::AppStringWith(IDS_AUX_DEVICE_DISABLED, name));
    return false;
  }
  return true;
}

bool InstrumentChannels::WriteSerial(kav::SerialPort& port, std::string_view bytes, int timeoutSec, int channel) {
  // Only a stop cancels the port (AbortWait); a cancel left from an earlier stop is void now.
  port.ResetCancel();
  if (StopRequested()) return false;
  DropStaleInput(port);
  std::string error;
  const kav::SerialStatus status = port.Write(bytes, std::max(timeoutSec * 1000, kShortestWriteMs), &error);
  if (status == kav::SerialStatus::Ok) return true;
  if (status == kav::SerialStatus::Cancelled) return false;
  kav::Trace("Kavro: serial write failed: %s\n", status == kav::SerialStatus::Timeout ? "time-out" : error.c_str());
  RequestStopFromRun(app_);
  ShowMessage(channel == ChannelTesterSerial ? IDS_SERIAL_WRITE_TESTER : IDS_SERIAL_WRITE_AUX);
  return false;
}

bool InstrumentChannels::SendOne(int channel, const std::string& command) {
  ConfigRecord& config = *app_.config;
  SubModuleLink& link = *app_.link;
  const kav::GpibFunctions& gpib = app_.gpib;
  const bool demo = config.demoMode != 0;
  const bool binary = channel == ChannelAuxSerial && (link.TransferFlags & TransferBinary);
  // The buffer of the previous command is reused: no allocation per command.
  std::string& wire = wire_;
  wire.assign(command);
  if (wire.find_first_of(kSecretMarkers) != std::string::npos) wire = StripSecretMarkers(command);
  CommandList commands = CommandsOf(link, channel);
  *commands.length = static_cast<int32_t>(wire.size());

  LogCommand(channel, command, binary);

  auto gpibWrite = [&](int handle, int messageId, int lostId) {
    if (gpib.ibwrt != nullptr) gpib.ibwrt(handle, wire.data(), static_cast<int32_t>(wire.size()));
    const int status = gpib.ibwrt != nullptr && gpib.ThreadIbsta != nullptr ? gpib.ThreadIbsta() : GpibErr;
    if (status & GpibErr) {
      // A device gone while it was written to: the same as when the wait finds it gone.
      if (gpib.ibwrt != nullptr && ConnectionGone(status)) {
        kav::Trace("Kavro: the GPIB device %d no longer answers at its address\n", handle);
        connectionLost_ = true;
        return LostConnection(lostId);
      }
      RequestStopFromRun(app_);
      ShowMessage(messageId);
      return false;
    }
    return true;
  };

  switch (channel) {
    case ChannelTesterGpib:
      if (demo) {
        SendDemoCommand(command);
        return true;
      }
      return gpibWrite(config.testerGpib.deviceHandle, IDS_GPIB_WRITE_TESTER, IDS_GPIB_LOST_TESTER);

    case ChannelTesterSerial: {
      if (demo) {
        SendDemoCommand(command);
        return true;
      }
      wire += CommandTerminator(config.testerSerial.termination, false);
      answer_.clear();
      if (!WriteSerial(testerPort_, wire, config.testerSerial.timeoutSec, channel)) return false;
      *commands.length = static_cast<int32_t>(wire.size());
      return true;
    }

    case ChannelAux1:
    case ChannelAux2: {
      int port = 0;
      if (!SelectAuxPort(channel, port)) return false;
      if (demo) {
        SendDemoCommand(command);
        return true;
      }
      return gpibWrite(config.auxGpib[port - 1].deviceHandle,
                       channel == ChannelAux1 ? IDS_GPIB_WRITE_AUX1 : IDS_GPIB_WRITE_AUX2,
                       channel == ChannelAux1 ? IDS_GPIB_LOST_AUX1 : IDS_GPIB_LOST_AUX2);
    }

    case ChannelAuxSerial: {
      if (demo) {
        if (binary) SendDemoCommand(kBinaryNotice);
        SendDemoCommand(command);
        return true;
      }
      if (!binary) wire += CommandTerminator(config.auxSerial.termination, true);
      *commands.length = 0;
      answer_.clear();
      if (binary) {
        const std::string bytes = DecodeHexBytes(wire);
        if (!IsModemPort()) {
          ShowMessage(IDS_BINARY_NEEDS_MODEM);
          return true;
        }
        if (!WriteSerial(auxPort_, bytes, config.auxSerial.timeoutSec, channel)) return false;
        *commands.length = static_cast<int32_t>(bytes.size());
        return true;
      }
      if (!WriteSerial(auxPort_, wire, config.auxSerial.timeoutSec, channel)) return false;
      *commands.length = static_cast<int32_t>(wire.size());
      return true;
    }

    default:
      return false;
  }
}

// ----- Waiting and reading

void InstrumentChannels::ArmAnswerWait(int channel) {
  // The ports keep what arrives between the write and the wait, so there is nothing to arm:
  // an answer that is already there counts as arrived. A port that is not open cannot answer.
  if (app_.config->demoMode || StopRequested()) return;
  if (channel == ChannelTesterSerial && !testerPort_.IsOpen()) {
    RequestStopFromRun(app_);
    ShowMessage(IDS_SERIAL_READ_TESTER);
  } else if (channel == ChannelAuxSerial && !IsModemPort() && !auxPort_.IsOpen()) {
    RequestStopFromRun(app_);
    ShowMessage(IDS_SERIAL_READ_AUX);
  }
}

int InstrumentChannels::WaitInDriver(int handle, uint32_t ms) {
  // The handle is published before the stop is looked at: a stop requested later finds it
  // and aborts the wait (AbortWait), one requested earlier is seen here.
  waitingHandle_.store(handle);
  int status = GpibErr;
  if (!StopRequested()) status = waitMessage_(handle, static_cast<int32_t>(std::min<uint32_t>(ms, INT32_MAX)));
  waitingHandle_.store(-1);
  return status;
}

bool InstrumentChannels::ConnectionGone(int status) const {
  const kav::GpibFunctions& gpib = app_.gpib;
  return (status & GpibErr) && gpib.ThreadIberr != nullptr && gpib.ThreadIberr() == kGpibNoListener;
}

bool InstrumentChannels::WaitGpibMessage(int handle, uint32_t maxWaitMs, EngineClock& clock) {
  const kav::GpibFunctions& gpib = app_.gpib;
  const uint32_t start = clock.NowMs();
  // The driver's wait comes before each poll, since it returns at once when the message is
  // there. It is used while it keeps its word: one that fails, that reports a message the
  // poll then does not see, or that ends early without one would have the thread spin; it
  // is not asked again in this wait. A poll follows a failed wait at once: it tells whether
  // the device is gone.
  bool driverWaits = waitMessage_ != nullptr;
  bool messageReported = false;
  // The time this wait has polled and paused so far; the clock's whole milliseconds, where
  // they say more, take in how much later than asked the pauses have ended.
  uint64_t waitedUs = 0;
  uint32_t elapsed = 0;  // as of the last look at the clock
  // The last millisecond of the wait still counts: an answer there is in time. Whether a poll
  // has come since it began: a pause meant to end in it may end later on a real clock (the
  // thread wakes late), and then one more poll is owed.
  const uint32_t lastLookMs = maxWaitMs - 1;
  bool lookedInLastMs = false;
  for (;;) {
    if (driverWaits) {
      if (elapsed >= maxWaitMs) return false;
      const int waited = WaitInDriver(handle, maxWaitMs - elapsed);
      elapsed = clock.NowMs() - start;
      if (waited & GpibErr) {
        if (StopRequested()) return false;
        driverWaits = false;
      } else {
        messageReported = (waited & GpibRqs) != 0;
        if (!messageReported && elapsed < maxWaitMs) driverWaits = false;
      }
      // An answer is in time when it is there before the time is up: no look after that.
      if (elapsed >= maxWaitMs) return false;
    }
    // A poll after the driver's wait is expected to see the message: only polls that a
    // pause may follow are timed.
    const bool timed = !driverWaits;
    const uint64_t pollStartUs = timed ? clock.NowUs() : 0;
    if (!lookedInLastMs) lookedInLastMs = clock.NowMs() - start >= lastLookMs;
    char statusByte = 0;
    const int status = gpib.ibrsp != nullptr ? gpib.ibrsp(handle, &statusByte) : GpibErr;
    if (!(status & GpibErr) && (statusByte & kStatusMessageAvailable)) return true;
    // The driver knows the device is gone: no answer can come, and the read says why.
    if (gpib.ibrsp != nullptr && ConnectionGone(status)) {
      kav::Trace("Kavro: the GPIB device %d no longer answers at its address\n", handle);
      connectionLost_ = true;
      return true;
    }
    const uint64_t pollUs = timed ? clock.NowUs() - pollStartUs : 0;
    if (messageReported) driverWaits = false;
    if (driverWaits) continue;
    elapsed = clock.NowMs() - start;
    if (elapsed >= maxWaitMs) return false;
    waitedUs = std::max(waitedUs + pollUs, uint64_t{elapsed} * 1000u);
    uint64_t pauseUs = PollPauseUs(waitedUs, pollUs);
    // A pause ends in the last millisecond, so that an answer that comes just before the time
    // is up is still seen; from there the rest is paused.
    pauseUs = std::min<uint64_t>(pauseUs, uint64_t{elapsed < lastLookMs ? lastLookMs - elapsed : 1} * 1000u);
    // A stop request cuts the pause short.
    if (clock.WaitForMicroseconds(static_cast<uint32_t>(pauseUs))) return false;
    waitedUs += pauseUs;
    if (clock.NowMs() - start >= maxWaitMs && lookedInLastMs) return false;
  }
}

bool InstrumentChannels::WaitAnswer(int channel, uint32_t maxWaitMs, EngineClock& clock) {
  if (answerReady_) return true;
  const ConfigRecord& config = *app_.config;

  switch (channel) {
    case ChannelTesterGpib:
      // Without polling the read itself waits inside the driver, up to the device's time-out.
      if (!config.gpibUsePolling) return true;
      return WaitGpibMessage(config.testerGpib.deviceHandle, maxWaitMs, clock);
    case ChannelAux1:
    case ChannelAux2: {
      const int port = channel == ChannelAux1 ? config.aux1DeviceIndex : config.aux2DeviceIndex;
      if (port < 1 || port > ConfigRecord::AuxGpibCount) {
        clock.WaitFor(maxWaitMs);
        return false;
      }
      return WaitGpibMessage(AuxHandle(channel), maxWaitMs, clock);
    }
    case ChannelTesterSerial:
    case ChannelAuxSerial: {
      kav::SerialPort& port = PortOf(channel);
      const SerialPortConfig& record = channel == ChannelTesterSerial ? config.testerSerial : config.auxSerial;
      port.ResetCancel();
      if (StopRequested()) return false;
      const auto deadline = kav::SerialPort::Clock::now() + std::chrono::milliseconds(maxWaitMs);
      kav::SerialReadResult result = port.ReadUntil(
          kav::SerialEndForTermination(record.termination, channel == ChannelAuxSerial), app_.receiveBuffer.size(), deadline);
      switch (result.status) {
        case kav::SerialStatus::Ok:
          answer_ = std::move(result.data);
          serialReadStatus_ = 0;
          answerReady_ = true;
          return true;
        case kav::SerialStatus::Timeout:
        case kav::SerialStatus::Cancelled:
          // What arrived so far stays in the port; the next wait goes on with it.
          return false;
        case kav::SerialStatus::TooLong:
        case kav::SerialStatus::Error:
          kav::Trace("Kavro: serial read failed: %s\n", result.error.c_str());
          answer_.clear();
          serialReadStatus_ = kSerialReadFailed;
          answerReady_ = true;
          return true;
      }
      return false;
    }
    default:
      clock.WaitFor(maxWaitMs);
      return false;
  }
}

void InstrumentChannels::ReadAnswer(int channel) {
  const ConfigRecord& config = *app_.config;
  if (config.demoMode) return;
  const kav::GpibFunctions& gpib = app_.gpib;
  switch (channel) {
    case ChannelTesterGpib:
    case ChannelAux1:
    case ChannelAux2: {
      const int32_t capacity = static_cast<int32_t>(app_.receiveBuffer.size());
      const int port = channel == ChannelAux1 ? config.aux1DeviceIndex : config.aux2DeviceIndex;
      const bool portKnown = channel == ChannelTesterGpib || (port >= 1 && port <= ConfigRecord::AuxGpibCount);
      const int handle = channel == ChannelTesterGpib ? config.testerGpib.deviceHandle : AuxHandle(channel);
      if (connectionLost_) {
        // The wait found the device gone: a read would only wait for it.
        lastIbcntl_ = 0;
        lastIbsta_ = GpibErr;
        return;
      }
      if (portKnown && gpib.ibrd != nullptr) gpib.ibrd(handle, app_.receiveBuffer.data(), capacity);
      lastIbcntl_ = gpib.ThreadIbcntl != nullptr ? gpib.ThreadIbcntl() : 0;
      lastIbsta_ = gpib.ThreadIbsta != nullptr && gpib.ibrd != nullptr ? gpib.ThreadIbsta() : GpibErr;
      connectionLost_ = portKnown && gpib.ibrd != nullptr && ConnectionGone(lastIbsta_);
      lastIbcntl_ = std::clamp(lastIbcntl_, int32_t{0}, capacity);
      // A full buffer without the end of the message: the rest would be read as the next
      // answer, so the whole answer counts as not read.
      if (lastIbcntl_ >= capacity && !(lastIbsta_ & GpibEnd) && !(lastIbsta_ & GpibErr)) {
        kav::Trace("Kavro: a GPIB answer is longer than %d bytes\n", static_cast<int>(capacity));
        lastIbsta_ |= GpibErr;
      }
      return;
    }
    case ChannelTesterSerial:
    case ChannelAuxSerial:
      if (channel == ChannelAuxSerial && IsModemPort()) return;  // stored whole, line ends included
      if (serialReadStatus_ != 0) return;
      if (!answer_.empty() && answer_.back() == '\n') answer_.pop_back();
      if (!answer_.empty() && answer_.back() == '\r') answer_.pop_back();
      return;
    default:
      return;
  }
}

bool InstrumentChannels::StoreAnswers(int channel) {
  SubModuleLink& link = *app_.link;
  auto readError = [this](int id) {
    RequestPauseFromRun(app_);
    ShowMessage(id);
    return false;
  };
  switch (channel) {
    case ChannelTesterGpib: {
      if (connectionLost_) return LostConnection(IDS_GPIB_LOST_TESTER);
      if (lastIbsta_ & GpibErr) return readError(IDS_GPIB_READ_TESTER);
      std::string_view text = ReceivedText(app_, lastIbcntl_);
      LogAnswer(channel, text);
      link.TesterAnswerLength = lastIbcntl_;
      if (lastIbcntl_ > 1 && (text.back() == '\n' || text.back() == '\f')) {
        text.remove_suffix(1);
        link.TesterAnswerLength = lastIbcntl_ - 2;
      }
      link.TesterAnswers.push_back(AnswerText(text));
      ++link.TesterAnswerCount;
      return true;
    }
    case ChannelTesterSerial: {
      if (serialReadStatus_ & kSerialReadFailed) return readError(IDS_SERIAL_READ_TESTER);
      LogAnswer(channel, answer_);
      // A control character ahead of the answer (a line end left from the previous one) is dropped;
      // an empty answer stays empty.
      if (!answer_.empty() && static_cast<signed char>(answer_[0]) < 32) {
        link.TesterAnswers.push_back(AnswerText(std::string_view(answer_).substr(1)));
        link.TesterAnswerLength = static_cast<int32_t>(answer_.size()) - 1;
      } else {
        link.TesterAnswers.push_back(AnswerText(answer_));
        link.TesterAnswerLength = static_cast<int32_t>(answer_.size());
      }
      ++link.TesterAnswerCount;
      return true;
    }
    case ChannelAux1:
    case ChannelAux2: {
      if (lastIbsta_ & GpibErr) {
        if (connectionLost_) return LostConnection(channel == ChannelAux1 ? IDS_GPIB_LOST_AUX1 : IDS_GPIB_LOST_AUX2);
        return readError(channel == ChannelAux1 ? IDS_GPIB_READ_AUX1 : IDS_GPIB_READ_AUX2);
      }
      const std::string_view text = ReceivedText(app_, lastIbcntl_);
      LogAnswer(channel, text);
      kav::StringList& answers = channel == ChannelAux1 ? link.Aux1Answers : link.Aux2Answers;
      answers.push_back(AnswerText(text));
      if (channel == ChannelAux1) {
        ++link.Aux1AnswerCount;
        link.Aux1AnswerLength = lastIbcntl_;
      } else {
        ++link.Aux2AnswerCount;
        link.Aux2AnswerLength = lastIbcntl_;
      }
      return true;
    }
    case ChannelAuxSerial: {
      if (serialReadStatus_ & kSerialReadFailed) return readError(IDS_SERIAL_READ_AUX);
      LogAnswer(channel, answer_);
      link.AuxSerialAnswers.push_back(AnswerText(answer_));
      ++link.AuxSerialAnswerCount;
      link.AuxSerialAnswerLength = static_cast<int32_t>(answer_.size());
      return true;
    }
    default:
      return true;
  }
}

bool InstrumentChannels::LostConnection(int messageId) {
  // With the jump the engine ends the run at its test end, whose report says why.
  if (app_.config->jumpToEndOfTest.load()) return false;
  RequestPauseFromRun(app_);
  // The status bar keeps saying why the run is paused once the message is closed, in a form
  // its pane shows whole while a run is under way.
  const int paneId = messageId == IDS_GPIB_LOST_AUX1   ? IDS_PAUSED_LOST_AUX1
                     : messageId == IDS_GPIB_LOST_AUX2 ? IDS_PAUSED_LOST_AUX2
                                                       : IDS_PAUSED_LOST_TESTER;
  const std::string pane = AppString(paneId);
  kav::SendToMainWindow(kav::UM_STATUS_TEXT, reinterpret_cast<kav::WPARAM>(pane.c_str()), 0);
  ShowMessage(messageId);
  return false;
}

void InstrumentChannels::ShowTimeoutMessage(int channel) {
  switch (channel) {
    case ChannelTesterGpib: ShowMessage(IDS_GPIB_TIMEOUT_TESTER); break;
    case ChannelTesterSerial: ShowMessage(IDS_SERIAL_TIMEOUT_TESTER); break;
    case ChannelAux1: ShowMessage(IDS_GPIB_TIMEOUT_AUX1); break;
    case ChannelAux2: ShowMessage(IDS_GPIB_TIMEOUT_AUX2); break;
    case ChannelAuxSerial: ShowMessage(IDS_SERIAL_TIMEOUT_AUX); break;
    default: break;
  }
}

void InstrumentChannels::AbortWait() {
  testerPort_.Cancel();
  auxPort_.Cancel();
  const int handle = waitingHandle_.load();
  const GPIB_AbortWait_Fn abort = abortWait_.load();
  if (handle >= 0 && abort != nullptr) abort(handle);
}

}  // namespace kav::app
