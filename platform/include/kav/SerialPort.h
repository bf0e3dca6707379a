// Serial ports through termios: open with the stored port settings, bounded writes, reads that end at a terminator.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <termios.h>
#include "kav/Export.h"

namespace kav {

// The device path of "COM n": "/dev/ttyS<n-1>" (COM1 is /dev/ttyS0); empty for n < 1.
// A port whose settings name an explicit device (a USB adapter, a pseudo-terminal)
// passes that path to SerialPort::Open instead.
KAV_API std::string SerialDevicePath(int comPort);

// Port parameters as the settings file stores them.
struct SerialSettings {
  int baud = 19200;   // 110 … 115200 (230400 also accepted); other rates are refused
  int dataBits = 8;   // 5, 6, 7; any other value means 8
  int stopBits = 1;   // 20 or 2: two; 15: one and a half (two stop bits, which a UART sends as 1.5 at 5 data bits); else one
  int parity = 0;     // 1 even, 2 odd, 3 mark; any other value none
  int protocol = 0;   // 1 Xon/Xoff, 2 hardware (RTS/CTS); any other value none
};

// Fills `t` (raw mode: no echo, no line editing, no character translation, reads never
// block inside the driver) with `s`. False and `error` when the baud rate is not supported.
KAV_API bool BuildSerialTermios(const SerialSettings& s, termios& t, std::string* error = nullptr);

// How an answer ends.
enum class SerialEnd {
  Lf,     // at a LF
  Cr,     // at a CR
  CrLf,   // CR LF: the answer is complete at its LF (the last character of the line end)
  Nul,    // at a NUL byte
  Modem,  // at one of the modem result lines "OK\r", "ERROR\r", "NO CARRIER\r", "CONNECT <baud>\r" anywhere in the answer
  Quiet,  // no end mark: whatever arrives until the line stays quiet for a gap (or the deadline passes)
};

// The end rule of a stored "Termination Character": 13 CR, 0 NUL, 65533 CR LF, 65535 modem-like
// on the auxiliary port; every other value (and 65535 on the tester's port) ends at LF, the
// event character a port gets for those terminations.
KAV_API SerialEnd SerialEndForTermination(int termination, bool auxiliaryPort);

// Where a modem result line ends in `data`: the index just past the earliest complete result
// line, or std::string_view::npos when there is none yet.
KAV_API size_t FindModemResponseEnd(std::string_view data);

enum class SerialStatus {
  Ok,
  Timeout,    // the deadline passed first
  Cancelled,  // Cancel() was called
  TooLong,    // more than maxBytes arrived without the end mark; the bytes are dropped
  Error,      // the port is closed, failed or hung up
};

struct SerialReadResult {
  SerialStatus status = SerialStatus::Error;
  // Ok: the answer including its end mark (the caller strips what it needs to).
  // Timeout/Cancelled: a copy of the bytes received so far; they stay in the port and the
  // next ReadUntil continues the same answer, so a caller may read in short slices.
  std::string data;
  std::string error;  // Error: why
};

// One open serial port. Used by one thread, except Cancel(), which any thread may call.
class KAV_API SerialPort {
public:
  using Clock = std::chrono::steady_clock;

  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens `path` exclusively and applies `settings` (raw mode, DTR on), with empty queues.
  // Clears an earlier Cancel(). Returns an empty text on success, else why it failed
  // (the port is then closed).
  std::string Open(const std::string& path, const SerialSettings& settings);
  bool IsOpen() const { return fd_ >= 0; }
  // Waits a bounded time (what the queued bytes need at the port's rate) for unsent output,
  // discards what is still queued, restores the device's earlier settings and closes it.
  void Close();
  int Fd() const { return fd_; }

  // Writes all of `bytes` before `timeoutMs` passes; never blocks longer (a partner that
  // holds the port with flow control gives Timeout). `error` says why on Error.
  SerialStatus Write(std::string_view bytes, int timeoutMs, std::string* error = nullptr);

  // Reads until the answer is complete by `end`, at most `maxBytes` of it, waiting in poll()
  // until `deadline`. Bytes that arrive behind the end mark stay for the next read.
  // With SerialEnd::Quiet the answer is what arrived until no byte came for `quietGapMs`
  // (or until the deadline, when bytes keep coming); Timeout only when nothing came.
  SerialReadResult ReadUntil(SerialEnd end, size_t maxBytes, Clock::time_point deadline, int quietGapMs = 50);
  SerialReadResult ReadUntil(SerialEnd end, size_t maxBytes, int timeoutMs, int quietGapMs = 50) {
    return ReadUntil(end, maxBytes, Clock::now() + std::chrono::milliseconds(timeoutMs), quietGapMs);
  }

  // Drops unread input (the driver's queue and bytes kept from an earlier read) and unsent output.
  void Purge();

  // Wakes a Write or ReadUntil blocked on another thread at once; they return Cancelled, and so
  // does every later one until ResetCancel() or the next Open(). Safe from any thread.
  void Cancel();
  void ResetCancel();

private:
  // Waits for `events` on the port or the cancel signal until `deadline`: >0 ready, 0 time-out,
  // -1 cancelled, -2 error (with `error`).
  int WaitFor(short events, Clock::time_point deadline, std::string* error);

  int fd_ = -1;
  int cancelFd_ = -1;
  int baud_ = 0;
  bool haveSaved_ = false;
  termios saved_{};
  std::string pending_;  // received bytes not yet handed out
};

}  // namespace kav
