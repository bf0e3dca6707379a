// The instrument channels of a run: commands out, answers in, time stamps and the traffic log, the engine's clock.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kav/GpibApi.h"
#include "kav/SerialPort.h"
#include "kav/app/KavroApp.h"

struct SerialPortConfig;

namespace kav::app {

// ChannelMask: the channel of one step.
enum ChannelMask : int {
  ChannelTesterGpib = 1,
  ChannelTesterSerial = 2,
  ChannelAux1 = 4,
  ChannelAux2 = 8,
  ChannelAuxSerial = 16,
};

// Message ids of the channel layer and of opening the instruments (the program's string table).
enum ChannelMessage : int {
  IDS_GPIB_INIT_TESTER = 9,
  IDS_GPIB_INIT_AUX1 = 10,
  IDS_GPIB_INIT_AUX2 = 11,
  IDS_GPIB_WRITE_TESTER = 12,
  IDS_GPIB_WRITE_AUX1 = 13,
  IDS_GPIB_WRITE_AUX2 = 14,
  IDS_SERIAL_TIMEOUT_TESTER = 15,
  IDS_GPIB_TIMEOUT_TESTER = 16,
  IDS_SERIAL_TIMEOUT_AUX = 17,
  IDS_GPIB_TIMEOUT_AUX1 = 18,
  IDS_GPIB_TIMEOUT_AUX2 = 19,
  IDS_GPIB_READ_AUX1 = 20,
  IDS_GPIB_READ_TESTER = 21,
  IDS_GPIB_READ_AUX2 = 22,
  IDS_SERIAL_INIT_TESTER = 23,
  IDS_SERIAL_INIT_AUX = 24,
  IDS_SERIAL_READ_TESTER = 25,
  IDS_SERIAL_READ_AUX = 26,
  IDS_GPIB_INIT_AUX3 = 56,  // … 63 for port 10
  IDS_BINARY_NEEDS_MODEM = 64,
  IDS_AUX_DEVICE_UNKNOWN = 148,
  IDS_AUX_DEVICE_DISABLED = 149,
  IDS_SERIAL_WRITE_TESTER = 30300,
  IDS_SERIAL_WRITE_AUX = 30301,
  IDS_TRAFFIC_LOG_FAILED = 30776,
  IDS_GPIB_LOST_TESTER = 30302,
  IDS_GPIB_LOST_AUX1 = 30303,
  IDS_GPIB_LOST_AUX2 = 30304,
  // The status bar's short form of the three above, while the run is paused for them.
  IDS_PAUSED_LOST_TESTER = 30305,
  IDS_PAUSED_LOST_AUX1 = 30306,
  IDS_PAUSED_LOST_AUX2 = 30307,
};

// The engine's time and its waiting. The system clock blocks on a condition variable; tests
// put a clock in its place whose time moves only when the engine waits.
class EngineClock {
public:
  virtual ~EngineClock();
  // Milliseconds like the tick count: wraps at 2^32, so differences are taken unsigned.
  virtual uint32_t NowMs() = 0;
  // Blocks up to `ms` milliseconds; returns early (true) when Interrupt() was called since the
  // last wait ended. An interrupt is never lost: one that comes while nobody waits ends the next wait.
  virtual bool WaitFor(uint32_t ms) = 0;
  // The same in microseconds, for polls that are due sooner than a tick. A clock without a
  // finer timer waits whole milliseconds, at least one.
  virtual bool WaitForMicroseconds(uint32_t us);
  // Microseconds on a clock that never goes back, for how long a poll took: the monotonic system
  // clock unless a clock keeps its own time.
  virtual uint64_t NowUs();
  // Blocks until Interrupt(). The system clock also returns after a long safety interval, so
  // callers re-check what they wait for.
  virtual void WaitForInterrupt() = 0;
  // Any thread.
  virtual void Interrupt() = 0;
};

// The monotonic system clock (kav::GetTickCount). A wait blocks on the interrupt flag itself
// (a futex word): a polled answer wait pauses hundreds of times a second, and each pause is
// then one system call, without a lock to take back and release.
class SystemEngineClock : public EngineClock {
public:
  uint32_t NowMs() override;
  bool WaitFor(uint32_t ms) override;
  bool WaitForMicroseconds(uint32_t us) override;
  void WaitForInterrupt() override;
  void Interrupt() override;

private:
  bool Wait(std::chrono::microseconds duration);

  // 1 from Interrupt() until a wait takes it.
  std::atomic<uint32_t> interrupted_{0};
};

// What the step engine asks of the instruments. Every call but AbortWait runs on the
// sequencer thread (OpenInstruments, and CloseInstruments of a refused start, on the
// user-interface thread while no run is active).
class ChannelSet {
public:
  virtual ~ChannelSet();
  // Run start: the traffic log, the GPIB devices, the serial ports; a failure sets the run
  // mode to instrument initialisation failed and shows its message.
  virtual void OpenInstruments() = 0;
  // Run end: closes what OpenInstruments opened.
  virtual void CloseInstruments() = 0;
  // Sends the command list of `channel` (the step's first non-empty list); true when one
  // answer is awaited. Send errors request a stop with their message.
  virtual bool SendCommands(int channel) = 0;
  virtual void ArmAnswerWait(int channel) = 0;
  // Waits at most `maxWaitMs` for the answer; true when it is complete (or its reading has
  // failed, which StoreAnswers then reports) before that time has passed. Returns early,
  // false, on a stop (the clock's interrupt and AbortWait), so that the engine sees it at once.
  virtual bool WaitAnswer(int channel, uint32_t maxWaitMs, EngineClock& clock) = 0;
  virtual void ReadAnswer(int channel) = 0;
  // Appends the answer to the channel's answer list; false after a read error (a pause was
  // requested and the channel's message shown).
  virtual bool StoreAnswers(int channel) = 0;
  virtual void ShowTimeoutMessage(int channel) = 0;
  // Whether this step's device was found gone (by its write, its wait or its read). With
  // "Jump To EndOfTest" the send or the store then leaves the run mode alone and the engine
  // ends the run at the test end, as after a time-out; without, they requested a pause, told
  // the operator why and left the reason in the status bar.
  virtual bool ConnectionLost() const { return false; }
  // Any thread, after a stop request: wakes a port operation or an answer wait that is blocked.
  virtual void AbortWait() = 0;
};

// The channel set of the application (its `channels`), created at first use as the
// real InstrumentChannels; tests put a fake there before the run starts.
ChannelSet& GetChannels(CKavroApp& app);

// The channel layer over the GPIB entry points (`app.gpib`) and termios serial ports.
class InstrumentChannels : public ChannelSet {
public:
  explicit InstrumentChannels(CKavroApp& app);
  ~InstrumentChannels() override;

  void OpenInstruments() override;
  void CloseInstruments() override;
  bool SendCommands(int channel) override;
  void ArmAnswerWait(int channel) override;
  bool WaitAnswer(int channel, uint32_t maxWaitMs, EngineClock& clock) override;
  void ReadAnswer(int channel) override;
  bool StoreAnswers(int channel) override;
  void ShowTimeoutMessage(int channel) override;
  bool ConnectionLost() const override { return connectionLost_; }
  void AbortWait() override;

  // Opens and configures one serial port of the configuration record; false leaves its handle 0.
  bool OpenSerialPort(SerialPortConfig& record, bool auxiliary);
  // The performance counter of the time stamps (default: kav::QueryPerformanceCounter at
  // 1,000,000,000 a second); a frequency of 0 means none, and the log then has empty stamps.
  void SetCounter(std::function<uint64_t()> counter, uint64_t frequency);
  bool TrafficLogOpen() const { return log_ != nullptr; }

private:
  // The access library's answer wait where it offers one (with its abort); otherwise none.
  void BindAnswerWait();
  // Serial-polls a GPIB device until it has its message: true then, and when the driver finds
  // the device gone (the read then fails with its message); false once `maxWaitMs` have passed
  // or a stop came. Between two polls it blocks in the driver's answer wait, or else pauses,
  // the longer the longer it has waited (never shorter than a poll takes).
  bool WaitGpibMessage(int handle, uint32_t maxWaitMs, EngineClock& clock);
  // One answer wait in the driver, which AbortWait can end from another thread.
  int WaitInDriver(int handle, uint32_t ms);
  // Whether a call that ended with `status` found no device at the address: the driver knows
  // the connection is gone.
  bool ConnectionGone(int status) const;
  // The device of `messageId` is gone: false, after the pause and its notices unless the run
  // jumps to its test end (ConnectionLost).
  bool LostConnection(int messageId);
  bool SendOne(int channel, const std::string& command);
  bool WriteSerial(kav::SerialPort& port, std::string_view bytes, int timeoutSec, int channel);
  bool SelectAuxPort(int channel, int& port);
  // The traffic log is written only while it is open and "Debug" is on; nothing of a line
  // (time stamps included) is formatted otherwise.
  bool Logging() const;
  void LogCommand(int channel, const std::string& command, bool binary);
  void LogAnswer(int channel, std::string_view text);
  void LogLine(const std::string& stamp, const char* label, std::string_view prefix, std::string_view text);
  // A log that cannot be opened or written is closed and told once, in the status bar and the
  // trace, until a log opens again.
  void TrafficLogFailed(const std::string& path, int err);
  std::string ReceiveStamp();
  bool StopRequested() const;
  int AuxHandle(int channel) const;
  bool IsModemPort() const;
  kav::SerialPort& PortOf(int channel);

  CKavroApp& app_;
  // Bound when the instruments are opened; the abort is called from other threads.
  GPIB_WaitMessage_Fn waitMessage_ = nullptr;
  std::atomic<GPIB_AbortWait_Fn> abortWait_{nullptr};
  // The GPIB device whose answer the sequencer thread waits for in the driver, else -1.
  std::atomic<int> waitingHandle_{-1};
  kav::SerialPort testerPort_;
  kav::SerialPort auxPort_;
  std::FILE* log_ = nullptr;
  std::string logPath_;
  bool logFailureTold_ = false;
  std::function<uint64_t()> counter_;
  uint64_t frequency_ = 0;
  // Per step
  bool sendStamped_ = false;
  uint64_t sendCounter_ = 0;
  uint64_t sendFrequency_ = 0;
  std::string sendStamp_;          // formatted with the step's first log line
  bool sendStampFormatted_ = false;
  // The command being sent, as it goes out (markers removed, terminator appended); after the
  // list it is the last one processed, which decides whether an answer is awaited.
  std::string wire_;
  std::string logLine_;
  std::string answer_;             // the serial answer gathered while waiting
  bool answerReady_ = false;
  int serialReadStatus_ = 0;
  int lastIbsta_ = 0;
  int32_t lastIbcntl_ = 0;
  bool connectionLost_ = false;    // the driver found the GPIB device of this step gone
};

// ---- Formats, codes and look-ups of the channel layer (open for tests)

// The log time stamp of a counter value (units of 1/`frequency` s): "%03i:%02i:%02i.%03i.%i"
// and twelve blanks for a send stamp; with `receive`, the receive counter's fields and
// " (%9.2f)", the milliseconds since `send`. Empty when `frequency` is 0. The arithmetic
// cannot overflow, whatever the counter's rate.
std::string FormatTimeStamp(uint64_t frequency, uint64_t send, std::optional<uint64_t> receive);
// True when `data` holds one of the sixteen modem result lines anywhere.
bool IsModemResponse(std::string_view data);
// The bytes a hexadecimal command spells, two digits a byte, an odd last digit ignored,
// any other character taken as 0.
std::string DecodeHexBytes(std::string_view hex);
// What a serial port appends to a command for `termination`.
std::string_view CommandTerminator(int termination, bool auxiliary);
// The log labels of a channel's commands and answers (empty for an unknown channel).
const char* CommandLabel(int channel);
const char* AnswerLabel(int channel);
// The first of the auxiliary GPIB ports 1..10 whose name equals `name` ignoring case; 0 for none.
int FindAuxGpibPort(const ConfigRecord& config, std::string_view name);

}  // namespace kav::app
