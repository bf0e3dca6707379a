// Serial ports through termios, with poll()-bounded writes and reads and a wake-up event for Cancel().
#include "kav/SerialPort.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kav {

namespace {

struct BaudEntry {
  int baud;
  speed_t speed;
};

constexpr std::array<BaudEntry, 12> kBaudRates = {{
    {110, B110},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
}};

// The result lines that end a modem-like answer.
constexpr std::array<std::string_view, 16> kModemResponses = {{
    "OK\r",
    "ERROR\r",
    "CONNECT 110\r",
    "CONNECT 300\r",
    "CONNECT 600\r",
    "CONNECT 1200\r",
    "CONNECT 2400\r",
    "CONNECT 4800\r",
    "CONNECT 9600\r",
    "CONNECT 14400\r",
    "CONNECT 19200\r",
    "CONNECT 28800\r",
    "CONNECT 38400\r",
    "CONNECT 57600\r",
    "CONNECT 115200\r",
    "NO CARRIER\r",
}};

std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

size_t FindEnd(std::string_view data, SerialEnd end) {
  size_t pos = std::string_view::npos;
  switch (end) {
    case SerialEnd::Lf:
    case SerialEnd::CrLf:
      pos = data.find('\n');
      break;
    case SerialEnd::Cr:
      pos = data.find('\r');
      break;
    case SerialEnd::Nul:
      pos = data.find('\0');
      break;
    case SerialEnd::Modem:
      return FindModemResponseEnd(data);
    case SerialEnd::Quiet:
      return std::string_view::npos;
  }
  return pos == std::string_view::npos ? pos : pos + 1;
}

int MillisecondsUntil(SerialPort::Clock::time_point deadline) {
  auto now = SerialPort::Clock::now();
  if (deadline <= now) return 0;
  // Rounded up, so that poll() never wakes before the deadline and a short wait is not spun.
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
  long long ms = (us + 999) / 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

std::string SerialDevicePath(int comPort) {
  if (comPort < 1) return std::string();
  return "/dev/ttyS" + std::to_string(comPort - 1);
}

bool BuildSerialTermios(const SerialSettings& s, termios& t, std::string* error) {
  auto rate = std::find_if(kBaudRates.begin(), kBaudRates.end(), [&](const BaudEntry& e) { return e.baud == s.baud; });
  if (rate == kBaudRates.end()) {
    if (error) *error = "unsupported baud rate " + std::to_string(s.baud);
    return false;
  }
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (s.stopBits == 2 || s.stopBits == 20 || s.stopBits == 15) t.c_cflag |= CSTOPB;
  switch (s.parity) {
    case 1: t.c_cflag |= PARENB; break;
    case 2: t.c_cflag |= PARENB | PARODD; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    default: break;
  }
  if (s.protocol == 1) t.c_iflag |= IXON | IXOFF;
  if (s.protocol == 2) t.c_cflag |= CRTSCTS;
  // Reads return at once; every wait is done in poll() so that it can be bounded and cancelled.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, rate->speed);
  cfsetospeed(&t, rate->speed);
  return true;
}

SerialEnd SerialEndForTermination(int termination, bool auxiliaryPort) {
  switch (termination) {
    case 13: return SerialEnd::Cr;
    case 0: return SerialEnd::Nul;
    case 65533: return SerialEnd::CrLf;
    case 65535: return auxiliaryPort ? SerialEnd::Modem : SerialEnd::Lf;
    default: return SerialEnd::Lf;
  }
}

size_t FindModemResponseEnd(std::string_view data) {
  size_t best = std::string_view::npos;
  for (std::string_view code : kModemResponses) {
    size_t pos = data.find(code);
    if (pos != std::string_view::npos) best = std::min(best, pos + code.size());
  }
  return best;
}

SerialPort::SerialPort() : cancelFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SerialPort::~SerialPort() {
  Close();
  if (cancelFd_ >= 0) ::close(cancelFd_);
}

std::string SerialPort::Open(const std::string& path, const SerialSettings& settings) {
  Close();
  ResetCancel();
  if (cancelFd_ < 0) return "cannot create the wake-up event of the serial port";
  if (path.empty()) return "no device for the serial port";

  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrnoText("cannot open", path);
  // Callers keep 0 as "no port"; never hand out a standard descriptor.
  if (fd <= 2) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    if (moved < 0) return ErrnoText("cannot open", path);
    fd = moved;
  }
  auto fail = [&](std::string text) {
    ::close(fd);
    return text;
  };
  if (!isatty(fd)) return fail(path + " is not a serial device");
  // The port is not shared: a second opener (also one running as root, whom the terminal's
  // exclusive mode does not stop) is refused.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return fail(errno == EWOULDBLOCK ? path + " is in use" : ErrnoText("cannot lock", path));
  }
  termios old{};
  if (tcgetattr(fd, &old) != 0) return fail(ErrnoText("cannot read the settings of", path));
  termios t = old;
  std::string error;
  if (!BuildSerialTermios(settings, t, &error)) return fail(error);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return fail(ErrnoText("cannot apply the settings of", path));
  // tcsetattr succeeds when any part was taken; the rate is the part a device may refuse.
  termios applied{};
  if (tcgetattr(fd, &applied) != 0 || cfgetospeed(&applied) != cfgetospeed(&t)) {
    tcsetattr(fd, TCSANOW, &old);
    return fail(path + " does not accept " + std::to_string(settings.baud) + " baud");
  }
  ioctl(fd, TIOCEXCL);
  // DTR on; a pseudo-terminal has no modem lines, so a refusal is no error.
  int dtr = TIOCM_DTR;
  ioctl(fd, TIOCMBIS, &dtr);
  tcflush(fd, TCIOFLUSH);

  fd_ = fd;
  baud_ = settings.baud;
  saved_ = old;
  haveSaved_ = true;
  pending_.clear();
  return std::string();
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  // Give queued output the time it needs at the port's rate (about ten bits a byte), bounded,
  // so that the last command of a run still leaves; then drop the rest, so that close() itself
  // never waits on a partner that holds the line with flow control.
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && baud_ > 0) {
    long long needMs = static_cast<long long>(queued) * 11 * 1000 / baud_ + 100;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::min(needMs, 5000LL));
    while (queued > 0 && Clock::now() < deadline) {
      // The driver signals no "output empty" event; look again every few milliseconds,
      // waking at once on Cancel().
      pollfd p{cancelFd_, POLLIN, 0};
      if (poll(&p, 1, std::min(10, MillisecondsUntil(deadline))) > 0) break;
      if (ioctl(fd_, TIOCOUTQ, &queued) != 0) break;
    }
  }
  tcflush(fd_, TCIOFLUSH);
  if (haveSaved_) tcsetattr(fd_, TCSANOW, &saved_);
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
  haveSaved_ = false;
  pending_.clear();
}

void SerialPort::Cancel() {
  if (cancelFd_ < 0) return;
  uint64_t one = 1;
  // A full counter still leaves the event readable, which is all a wake-up needs.
  [[maybe_unused]] ssize_t n = ::write(cancelFd_, &one, sizeof one);
}

void SerialPort::ResetCancel() {
  if (cancelFd_ < 0) return;
  uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(cancelFd_, &value, sizeof value);
}

void SerialPort::Purge() {
  pending_.clear();
  if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

int SerialPort::WaitFor(short events, Clock::time_point deadline, std::string* error) {
  for (;;) {
    pollfd p[2] = {{fd_, events, 0}, {cancelFd_, POLLIN, 0}};
    int r = poll(p, 2, MillisecondsUntil(deadline));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (error) *error = std::string("poll on the serial port failed: ") + std::strerror(errno);
      return -2;
    }
    if (p[1].revents & POLLIN) return -1;
    if (p[0].revents & events) return 1;
    if (p[0].revents & (POLLERR | POLLNVAL | POLLHUP)) {
      if (error) *error = (p[0].revents & POLLHUP) ? "the serial device hung up" : "the serial device failed";
      return -2;
    }
    if (r == 0 && Clock::now() >= deadline) return 0;
  }
}

SerialStatus SerialPort::Write(std::string_view bytes, int timeoutMs, std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "the serial port is not open";
    return SerialStatus::Error;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  pollfd c{cancelFd_, POLLIN, 0};
  if (poll(&c, 1, 0) > 0) return SerialStatus::Cancelled;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      if (error) *error = std::string("write to the serial port failed: ") + std::strerror(errno);
      return SerialStatus::Error;
    }
    int w = WaitFor(POLLOUT, deadline, error);
    if (w == 0) return SerialStatus::Timeout;
    if (w == -1) return SerialStatus::Cancelled;
    if (w == -2) return SerialStatus::Error;
  }
  return SerialStatus::Ok;
}

SerialReadResult SerialPort::ReadUntil(SerialEnd end, size_t maxBytes, Clock::time_point deadline, int quietGapMs) {
  SerialReadResult result;
  if (fd_ < 0) {
    result.error = "the serial port is not open";
    return result;
  }
  maxBytes = std::min(maxBytes, static_cast<size_t>(SIZE_MAX - 1));
  const bool quiet = end == SerialEnd::Quiet;
  auto lastByte = Clock::now();
  char buffer[4096];
  for (;;) {
    size_t complete = FindEnd(pending_, end);
    if (complete != std::string::npos && complete <= maxBytes) {
      result.status = SerialStatus::Ok;
      result.data = pending_.substr(0, complete);
      pending_.erase(0, complete);
      return result;
    }
    if (complete != std::string::npos || pending_.size() > maxBytes) {
      pending_.clear();
      result.status = SerialStatus::TooLong;
      result.error = "the answer is longer than " + std::to_string(maxBytes) + " bytes";
      return result;
    }
    auto waitUntil = deadline;
    if (quiet && !pending_.empty()) waitUntil = std::min(deadline, lastByte + std::chrono::milliseconds(quietGapMs));
    int w = WaitFor(POLLIN, waitUntil, &result.error);
    if (w == -1) {
      result.status = SerialStatus::Cancelled;
      result.data = pending_;
      return result;
    }
    if (w == -2) {
      result.status = SerialStatus::Error;
      return result;
    }
    if (w == 0) {
      if (quiet && !pending_.empty()) {
        result.status = SerialStatus::Ok;
        result.data.swap(pending_);
        return result;
      }
      result.status = SerialStatus::Timeout;
      result.data = pending_;
      return result;
    }
    // Never take in more than one byte beyond the limit: enough to know the answer is too long.
    size_t room = std::min(sizeof buffer, maxBytes + 1 - pending_.size());
    ssize_t n = ::read(fd_, buffer, room);
    if (n > 0) {
      pending_.append(buffer, static_cast<size_t>(n));
      lastByte = Clock::now();
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    result.status = SerialStatus::Error;
    result.error = n == 0 ? std::string("the serial device reported the end of its input")
                          : std::string("read from the serial port failed: ") + std::strerror(errno);
    return result;
  }
}

}  // namespace kav
