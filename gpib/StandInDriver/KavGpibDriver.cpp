// KavGpibDriver: a stand-in GPIB driver with the Linux GPIB C API that maps bus addresses to TCP endpoints.
//
// Each configured address (DeviceConfig.h) is an instrument behind a raw text socket:
// a write sends one line, a read returns one answer line, a serial poll reports a
// pending answer and WaitMessage blocks until one arrives. ibdev connects at once, so a
// missing instrument shows when the devices are opened; a connection lost later is made
// again by the next write.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DeviceConfig.h"
#include "Net.h"
#include "kav/Trace.h"

#pragma GCC visibility push(default)
#include "kav/GpibDriver.h"
#pragma GCC visibility pop

namespace kav::gpib {
namespace {

constexpr int kBoardCount = 16;           // descriptors 0-15 are the boards
constexpr int kFirstDevice = kBoardCount;  // device descriptors follow them
constexpr int kDescriptorLimit = 0x1000;
constexpr int kMaxPad = 30;
constexpr int kConnectLimitMs = 5000;  // ibdev and a reconnect wait at most this long
constexpr int kProbeMs = 500;          // FindLstn and ibln ask each address this long
constexpr size_t kReceiveChunk = 4096;
// A wait for an answer first blocks in recv() itself, for one short slice: most answers
// come within it, and poll() before each recv() would cost every answer a system call more.
// Only poll() also watches the abort and ends exactly at the deadline, so it takes over
// after the slice. The kernel may end the slice a tick or two late, so a wait with less
// time left than the slice and this spare goes to poll() at once.
constexpr int kReceiveSliceMs = 10;
constexpr int kReceiveSliceSpareMs = 40;

// Driver time-out codes 0-17 in milliseconds; 0 means no time-out.
constexpr int kTimeoutMs[kTimeoutCodeCount] = {0,    1,     1,     1,      1,      1,      3,      10,     30,
                                               100,  300,   1000,  3000,   10000,  30000,  100000, 300000, 1000000};

Deadline DeadlineFor(int timeoutCode) {
  return timeoutCode == 0 ? Deadline::Never() : Deadline::In(kTimeoutMs[timeoutCode]);
}

int ConnectLimitMs(int timeoutCode) {
  return timeoutCode == 0 ? kConnectLimitMs : std::min(kTimeoutMs[timeoutCode], kConnectLimitMs);
}

// The status of the calling thread's last call.
thread_local int t_ibsta = 0;
thread_local int t_iberr = 0;
thread_local long t_ibcntl = 0;

int Succeed(long count = 0, int extraBits = 0) {
  t_ibsta = kCmpl | extraBits;
  t_ibcntl = count;
  return t_ibsta;
}

int Fail(int error, long count = 0, int extraBits = 0) {
  t_ibsta = kErr | extraBits;
  t_iberr = error;
  t_ibcntl = count;
  return t_ibsta;
}

struct Device {
  int board = 0;
  int pad = 0;
  int sad = 0;
  Endpoint endpoint;
  bool allowRemoteHosts = false;
  // Readable once AbortWait was called: wakes a blocked WaitMessage, or ends the next one.
  // Written to without `io`, which the waiting call holds.
  int abortFd = -1;
  // Set with each abort before `abortFd` is written, cleared as it is taken back: a wait
  // that finds it set does not begin with the slice in recv(), which no abort can end.
  std::atomic<bool> abortRequested{false};

  // Everything below is used under `io`: one call at a time per descriptor.
  std::mutex io;
  int timeoutCode = kT1s;
  bool eot = true;
  int eos = 0;
  int fd = -1;
  bool slicedReceive = false;  // fd lets recv() block for one slice (AllowSlicedReceive)
  std::string pending;  // received bytes not yet read
  std::string outgoing;  // the message being written
  std::map<int, int> options;

  ~Device() {
    Disconnect();
    if (abortFd >= 0) ::close(abortFd);
  }
  void Disconnect() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Table {
  std::mutex mutex;
  std::map<int, std::shared_ptr<Device>> devices;
  std::map<int, std::map<int, int>> boardOptions;
  // Changes, under `mutex`, with every device added or removed: a thread's remembered
  // look-up that has the current value still names the device the table holds.
  std::atomic<uint64_t> generation{0};
};

Table& Descriptors() {
  static Table table;
  return table;
}

// The calling thread's last look-up. A run asks for the same device four times a query;
// this spares each call the table's lock and the device's reference count. The reference
// kept here holds a device taken offline meanwhile until the thread looks up another one.
struct LastLookup {
  int ud = -1;
  uint64_t generation = 0;
  std::shared_ptr<Device> dev;
};
thread_local LastLookup t_lastLookup;

// The device of a descriptor, or null; valid until the calling thread's next look-up.
Device* DeviceOf(int ud) {
  Table& t = Descriptors();
  LastLookup& last = t_lastLookup;
  if (last.ud == ud && last.dev != nullptr && last.generation == t.generation.load(std::memory_order_acquire)) {
    return last.dev.get();
  }
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.devices.find(ud);
  if (it == t.devices.end()) {
    last.dev.reset();
    last.ud = -1;
    return nullptr;
  }
  last.ud = ud;
  last.generation = t.generation.load(std::memory_order_relaxed);
  last.dev = it->second;
  return last.dev.get();
}

bool IsBoardDescriptor(int ud) { return ud >= 0 && ud < kBoardCount; }

// The board's configuration, or a failed status (ENEB) when the file has no such board.
bool LoadBoard(int board, BoardConfig& config) {
  if (!IsBoardDescriptor(board)) {
    Fail(kEneb);
    return false;
  }
  config = LoadBoardConfig(board);
  if (!config.present) {
    Trace("KavGpibDriver: board %i is not configured: no section \"Board %i\" in %s\n", board, board,
          config.path.c_str());
    Fail(kEneb);
    return false;
  }
  return true;
}

// The board a board or device descriptor belongs to; -1 (status set) for an unknown one.
int BoardOf(int ud) {
  if (IsBoardDescriptor(ud)) return ud;
  if (const Device* dev = DeviceOf(ud)) return dev->board;
  Fail(kEdvr, EBADF);
  return -1;
}

bool ValidSad(int sad) { return sad == kNoSad || (sad >= kFirstSad && sad <= kLastSad); }

// The endpoint of a configuration entry, if it may be connected at all.
bool UsableEndpoint(const BoardConfig& config, const DeviceEntry& entry, Endpoint& endpoint) {
  if (!SplitEndpoint(entry.endpoint, endpoint)) {
    Trace("KavGpibDriver: \"%s\" for address %i,%i in %s is no host:port\n", entry.endpoint.c_str(), entry.pad,
          entry.sad, config.path.c_str());
    return false;
  }
  if (!IsHostAllowed(endpoint.host, config.allowRemoteHosts)) {
    Trace("KavGpibDriver: %s for address %i,%i refused: only loopback hosts are connected unless "
          "\"Allow Remote Hosts=1\" is set in %s\n",
          entry.endpoint.c_str(), entry.pad, entry.sad, config.path.c_str());
    return false;
  }
  return true;
}

bool Listening(const BoardConfig& config, const DeviceEntry& entry) {
  Endpoint endpoint;
  return UsableEndpoint(config, entry, endpoint) && Probe(endpoint, config.allowRemoteHosts, kProbeMs);
}

// Connects a device whose connection was lost; false with the status set.
bool EnsureConnected(Device& dev) {
  if (dev.fd >= 0) return true;
  int error = 0;
  dev.fd = ConnectTcp(dev.endpoint, dev.allowRemoteHosts, ConnectLimitMs(dev.timeoutCode), error);
  if (dev.fd >= 0) {
    dev.slicedReceive = AllowSlicedReceive(dev.fd, kReceiveSliceMs);
    return true;
  }
  Trace("KavGpibDriver: no connection to %s:%s (address %i,%i): %s\n", dev.endpoint.host.c_str(),
        dev.endpoint.port.c_str(), dev.pad, dev.sad, std::strerror(error));
  Fail(kEnol, 0);
  return false;
}

// Index of the byte that ends an answer: LF, or the device's EOS character when it ends reads.
size_t FindAnswerEnd(const Device& dev, size_t from) {
  for (size_t i = from; i < dev.pending.size(); ++i) {
    const char c = dev.pending[i];
    if (c == '\n') return i;
    if ((dev.eos & kEosReos) != 0 && static_cast<unsigned char>(c) == (dev.eos & 0xff)) return i;
  }
  return std::string::npos;
}

// Whether a wait of `timeoutMs` (negative: without a limit) may begin with the slice in recv().
bool SliceFits(const Device& dev, int timeoutMs) {
  return dev.slicedReceive && (timeoutMs < 0 || timeoutMs >= kReceiveSliceMs + kReceiveSliceSpareMs);
}

// A device's read time-out in milliseconds; -1 for none.
int ReadTimeoutMs(const Device& dev) { return dev.timeoutCode == 0 ? -1 : kTimeoutMs[dev.timeoutCode]; }

long HandOver(Device& dev, void* buffer, size_t n) {
  std::memcpy(buffer, dev.pending.data(), n);
  dev.pending.erase(0, n);
  return static_cast<long>(n);
}

int Read(Device& dev, void* buffer, size_t count) {
  // The clock is read once there is something to wait for: an answer that has arrived
  // (as after a serial poll that saw it) is handed over without it.
  std::optional<Deadline> deadline;
  bool slice = SliceFits(dev, ReadTimeoutMs(dev));
  size_t scanned = 0;
  for (;;) {
    const size_t end = FindAnswerEnd(dev, scanned);
    if (end != std::string::npos && end + 1 <= count) return Succeed(HandOver(dev, buffer, end + 1), kEnd);
    // The answer is longer than the buffer: the rest stays for the next read.
    if (dev.pending.size() >= count) return Succeed(HandOver(dev, buffer, count));
    if (!deadline) deadline = DeadlineFor(dev.timeoutCode);
    scanned = dev.pending.size();
    if (dev.fd < 0) {
      if (dev.pending.empty()) return Fail(kEnol);
      // The instrument closed before the end of its answer: the bytes are handed over, but
      // as a failed read, since a cut answer ("-12" of "-12.5") must not pass for a whole one.
      return Fail(kEnol, HandOver(dev, buffer, dev.pending.size()));
    }
    int flags = 0;
    if (slice) {
      slice = false;  // a quiet slice ends in EAGAIN, and poll() waits for the rest
    } else {
      int error = 0;
      if (!WaitReadable(dev.fd, *deadline, error)) {
        if (error != 0) return Fail(kEdvr, error);
        // What arrived of the answer is handed over, as a bus transfer would have moved it.
        return Fail(kEabo, HandOver(dev, buffer, dev.pending.size()), kTimo);
      }
      flags = MSG_DONTWAIT;
    }
    char chunk[kReceiveChunk];
    const ssize_t n = ::recv(dev.fd, chunk, std::min(sizeof(chunk), count - dev.pending.size()), flags);
    if (n > 0) {
      dev.pending.append(chunk, static_cast<size_t>(n));
    } else if (n == 0) {
      dev.Disconnect();  // the instrument closed: an answer not ended by now never will be
    } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      const int e = errno;
      dev.Disconnect();
      return Fail(kEdvr, e);
    }
  }
}

int Write(Device& dev, const char* data, size_t count) {
  if (count == 0) return Succeed(0);
  if (!EnsureConnected(dev)) return t_ibsta;
  // EOI with the last byte ends the message; on a text socket the line end does. The
  // device's buffer is reused, so that a command costs no allocation.
  std::string& message = dev.outgoing;
  message.assign(data, count);
  if (dev.eot && message.back() != '\n') message += '\n';
  int error = 0;
  const size_t sent = SendAll(dev.fd, message.data(), message.size(), DeadlineFor(dev.timeoutCode), error);
  const long written = static_cast<long>(std::min(sent, count));
  if (error == 0) return Succeed(written);
  if (error == ETIMEDOUT) return Fail(kEabo, written, kTimo);
  Trace("KavGpibDriver: writing to %s:%s failed: %s\n", dev.endpoint.host.c_str(), dev.endpoint.port.c_str(),
        std::strerror(error));
  dev.Disconnect();
  return Fail(kEnol, written);
}

// Takes what has arrived, without waiting (or, with `flags` 0, waiting up to one slice); an
// end of stream or an error drops the connection.
void ReceiveArrived(Device& dev, int flags = MSG_DONTWAIT) {
  char chunk[kReceiveChunk];
  const ssize_t n = ::recv(dev.fd, chunk, sizeof(chunk), flags);
  if (n > 0) {
    dev.pending.append(chunk, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    dev.Disconnect();
  }
}

int SerialPoll(Device& dev, char* pollByte) {
  // A message is available once any byte of it has arrived.
  if (dev.pending.empty() && dev.fd >= 0) ReceiveArrived(dev);
  if (!dev.pending.empty()) {
    *pollByte = kMav;
    return Succeed(0);
  }
  *pollByte = 0;
  if (dev.fd < 0) return Fail(kEnol);
  return Succeed(0);
}

// Takes back an abort that no wait has taken yet.
void ClearAbort(Device& dev) {
  dev.abortRequested.store(false);
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(dev.abortFd, &count, sizeof(count));
}

// Blocks until a serial poll would report a message, as long as the socket stays quiet:
// the instrument's first byte, the end of its connection, the time-out or an abort end it.
int WaitForMessage(Device& dev, int timeoutMs) {
  if (!dev.pending.empty()) return Succeed(0, kRqs);
  const Deadline deadline = Deadline::In(timeoutMs);
  bool slice = SliceFits(dev, timeoutMs) && !dev.abortRequested.load();
  for (;;) {
    if (!dev.pending.empty()) return Succeed(0, kRqs);
    if (dev.fd < 0) return Fail(kEnol);
    if (slice) {
      slice = false;
      ReceiveArrived(dev, 0);
      continue;
    }
    pollfd p[2] = {{dev.fd, POLLIN, 0}, {dev.abortFd, POLLIN, 0}};
    const int r = ::poll(p, 2, deadline.RemainingMs());
    if (r < 0) {
      if (errno == EINTR) continue;
      return Fail(kEdvr, errno);
    }
    if (p[1].revents != 0) {
      ClearAbort(dev);
      return Fail(kEabo);
    }
    if (r == 0) return Succeed(0, kTimo);
    ReceiveArrived(dev);
  }
}

int ConfigureDevice(Device& dev, int option, int value) {
  switch (option) {
    case kOptTmo:
      if (value < 0 || value >= kTimeoutCodeCount) return Fail(kEarg);
      dev.timeoutCode = value;
      return Succeed();
    case kOptEot:
      dev.eot = value != 0;
      return Succeed();
    case kOptEosRd:
      dev.eos = value != 0 ? (dev.eos | kEosReos) : (dev.eos & ~kEosReos);
      return Succeed();
    case kOptEosWrt:
      dev.eos = value != 0 ? (dev.eos | kEosXeos) : (dev.eos & ~kEosXeos);
      return Succeed();
    case kOptEosCmp:
      dev.eos = value != 0 ? (dev.eos | kEosBin) : (dev.eos & ~kEosBin);
      return Succeed();
    case kOptEosChar:
      dev.eos = (dev.eos & ~0xff) | (value & 0xff);
      return Succeed();
    case kOptPad:
    case kOptSad:
      // The address chose the endpoint when the device was opened.
      return Fail(kEcap);
    default:
      dev.options[option] = value;
      return Succeed();
  }
}

int AskDevice(Device& dev, int option, int* value) {
  switch (option) {
    case kOptPad: *value = dev.pad; break;
    case kOptSad: *value = dev.sad; break;
    case kOptTmo: *value = dev.timeoutCode; break;
    case kOptEot: *value = dev.eot ? 1 : 0; break;
    case kOptEosRd: *value = (dev.eos & kEosReos) != 0 ? 1 : 0; break;
    case kOptEosWrt: *value = (dev.eos & kEosXeos) != 0 ? 1 : 0; break;
    case kOptEosCmp: *value = (dev.eos & kEosBin) != 0 ? 1 : 0; break;
    case kOptEosChar: *value = dev.eos & 0xff; break;
    default: {
      auto it = dev.options.find(option);
      if (it == dev.options.end()) return Fail(kEarg);
      *value = it->second;
    }
  }
  return Succeed();
}

int AskBoard(int board, const BoardConfig& config, int option, int* value) {
  Table& t = Descriptors();
  std::lock_guard<std::mutex> lock(t.mutex);
  const std::map<int, int>& options = t.boardOptions[board];
  if (auto it = options.find(option); it != options.end()) {
    *value = it->second;
    return Succeed();
  }
  switch (option) {
    case kOptPad: *value = config.primaryAddress; break;
    case kOptSad: *value = kNoSad; break;
    case kOptTmo: *value = 13; break;  // 10 s
    case kOptEot: *value = 1; break;
    case kOptEosRd:
    case kOptEosWrt:
    case kOptEosCmp:
    case kOptEosChar:
    case kOptSendLlo: *value = 0; break;
    default: return Fail(kEarg);
  }
  return Succeed();
}

// Nothing may leave the C API as an exception: a failure to allocate ends the call
// as a failed system call.
template <typename Body>
int Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return Fail(kEdvr, ENOMEM);
  }
}

int OpenDevice(int boardIndex, int pad, int sad, int timeout, int sendEoi, int eos) {
  if (pad < 0 || pad > kMaxPad || !ValidSad(sad) || timeout < 0 || timeout >= kTimeoutCodeCount || eos < 0 ||
      eos > 0xffff) {
    Fail(kEarg);
    return -1;
  }
  BoardConfig config;
  if (!LoadBoard(boardIndex, config)) return -1;
  const DeviceEntry* entry = FindDevice(config, pad, sad);
  if (entry == nullptr) {
    Trace("KavGpibDriver: no device at address %i,%i of board %i in %s\n", pad, sad, boardIndex,
               config.path.c_str());
    Fail(kEnol);
    return -1;
  }
  auto dev = std::make_shared<Device>();
  if (!UsableEndpoint(config, *entry, dev->endpoint)) {
    Fail(kEarg);
    return -1;
  }
  dev->abortFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (dev->abortFd < 0) {
    Fail(kEdvr, errno);
    return -1;
  }
  dev->board = boardIndex;
  dev->pad = pad;
  dev->sad = sad;
  dev->allowRemoteHosts = config.allowRemoteHosts;
  dev->timeoutCode = timeout;
  dev->eot = sendEoi != 0;
  dev->eos = eos;
  if (!EnsureConnected(*dev)) return -1;

  Table& t = Descriptors();
  std::lock_guard<std::mutex> lock(t.mutex);
  int ud = kFirstDevice;
  while (ud < kDescriptorLimit && t.devices.count(ud) != 0) ++ud;
  if (ud >= kDescriptorLimit) {
    Fail(kEdvr, EMFILE);
    return -1;
  }
  t.devices[ud] = std::move(dev);
  t.generation.fetch_add(1, std::memory_order_release);
  Succeed();
  return ud;
}

int WriteDevice(int ud, const void* data, long numBytes) {
  if (numBytes < 0 || (data == nullptr && numBytes > 0)) return Fail(kEarg);
  if (IsBoardDescriptor(ud)) return Fail(kEcap);  // only device writes are mapped to sockets
  Device* dev = DeviceOf(ud);
  if (!dev) return Fail(kEdvr, EBADF);
  std::lock_guard<std::mutex> lock(dev->io);
  return Write(*dev, static_cast<const char*>(data), static_cast<size_t>(numBytes));
}

int ReadDevice(int ud, void* buffer, long numBytes) {
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return Fail(kEarg);
  if (IsBoardDescriptor(ud)) return Fail(kEcap);
  Device* dev = DeviceOf(ud);
  if (!dev) return Fail(kEdvr, EBADF);
  if (numBytes == 0) return Succeed(0);
  std::lock_guard<std::mutex> lock(dev->io);
  return Read(*dev, buffer, static_cast<size_t>(numBytes));
}

int PollDevice(int ud, char* pollByte) {
  if (pollByte == nullptr || IsBoardDescriptor(ud)) return Fail(kEarg);
  Device* dev = DeviceOf(ud);
  if (!dev) return Fail(kEdvr, EBADF);
  std::lock_guard<std::mutex> lock(dev->io);
  return SerialPoll(*dev, pollByte);
}

int WaitDevice(int ud, int timeoutMs) {
  if (timeoutMs < 0) return Fail(kEarg);
  if (IsBoardDescriptor(ud)) return Fail(kEcap);
  Device* dev = DeviceOf(ud);
  if (!dev) return Fail(kEdvr, EBADF);
  std::lock_guard<std::mutex> lock(dev->io);
  return WaitForMessage(*dev, timeoutMs);
}

int AbortDeviceWait(int ud) {
  if (IsBoardDescriptor(ud)) return Fail(kEcap);
  Device* dev = DeviceOf(ud);
  if (!dev) return Fail(kEdvr, EBADF);
  const uint64_t one = 1;
  dev->abortRequested.store(true);
  if (::write(dev->abortFd, &one, sizeof(one)) < 0) return Fail(kEdvr, errno);
  return Succeed();
}

int SetOnline(int ud, int online) {
  if (IsBoardDescriptor(ud)) {
    BoardConfig config;
    return LoadBoard(ud, config) ? Succeed() : t_ibsta;
  }
  std::shared_ptr<Device> dev;
  {
    Table& t = Descriptors();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.devices.find(ud);
    if (it == t.devices.end()) return Fail(kEdvr, EBADF);
    dev = it->second;
    if (online == 0) {
      t.devices.erase(it);
      t.generation.fetch_add(1, std::memory_order_release);
    }
  }
  std::lock_guard<std::mutex> lock(dev->io);
  if (online == 0) {
    dev->Disconnect();
  } else {
    // Brought online again: a fresh start, nothing left over.
    dev->pending.clear();
    ClearAbort(*dev);
  }
  return Succeed();
}

int Configure(int ud, int option, int setting) {
  if (IsBoardDescriptor(ud)) {
    BoardConfig config;
    if (!LoadBoard(ud, config)) return t_ibsta;
    if (option == kOptTmo && (setting < 0 || setting >= kTimeoutCodeCount)) return Fail(kEarg);
    Table& t = Descriptors();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.boardOptions[ud][option] = setting;
    return Succeed();
  }
  Device* dev = DeviceOf(ud);
  if (!dev) return Fail(kEdvr, EBADF);
  std::lock_guard<std::mutex> lock(dev->io);
  return ConfigureDevice(*dev, option, setting);
}

int Ask(int ud, int option, int* result) {
  if (result == nullptr) return Fail(kEarg);
  if (IsBoardDescriptor(ud)) {
    BoardConfig config;
    if (!LoadBoard(ud, config)) return t_ibsta;
    return AskBoard(ud, config, option, result);
  }
  Device* dev = DeviceOf(ud);
  if (!dev) return Fail(kEdvr, EBADF);
  std::lock_guard<std::mutex> lock(dev->io);
  return AskDevice(*dev, option, result);
}

int ProbeListener(int ud, int pad, int sad, short* foundListener) {
  if (foundListener == nullptr || pad < 0 || pad > kMaxPad || (sad != kAllSad && !ValidSad(sad))) {
    return Fail(kEarg);
  }
  const int board = BoardOf(ud);
  if (board < 0) return t_ibsta;
  BoardConfig config;
  if (!LoadBoard(board, config)) return t_ibsta;
  bool found = false;
  if (sad == kAllSad) {
    for (const DeviceEntry& e : config.devices) found = found || (e.pad == pad && Listening(config, e));
  } else if (const DeviceEntry* e = FindDevice(config, pad, sad)) {
    found = Listening(config, *e);
  }
  *foundListener = found ? 1 : 0;
  return Succeed();
}

void ClearInterface(int boardDesc) {
  BoardConfig config;
  if (LoadBoard(boardDesc, config)) Succeed();
}

void RemoteWithLockout(int boardDesc, const Addr4882_t addressList[]) {
  if (addressList == nullptr) {
    Fail(kEarg);
    return;
  }
  BoardConfig config;
  if (LoadBoard(boardDesc, config)) Succeed();
}

void FindListeners(int boardDesc, const Addr4882_t padList[], Addr4882_t resultList[], int maxNumResults) {
  if (padList == nullptr || maxNumResults < 0 || (resultList == nullptr && maxNumResults > 0)) {
    Fail(kEarg);
    return;
  }
  BoardConfig config;
  if (!LoadBoard(boardDesc, config)) return;
  int found = 0;
  auto add = [&](int pad, int sad) {
    if (found < maxNumResults) resultList[found] = static_cast<Addr4882_t>(pad | (sad << 8));
    ++found;
  };
  for (const Addr4882_t* p = padList; *p != kNoAddr; ++p) {
    const int pad = *p;
    if (pad > kMaxPad) {
      Fail(kEarg, std::min(found, maxNumResults));
      return;
    }
    // A listener at the primary address is reported as such; only without one are
    // the secondary addresses asked, each on its own.
    const DeviceEntry* primary = FindDevice(config, pad, kNoSad);
    if (primary != nullptr && Listening(config, *primary)) {
      add(pad, kNoSad);
      continue;
    }
    for (int sad = kFirstSad; sad <= kLastSad; ++sad) {
      for (const DeviceEntry& e : config.devices) {
        if (e.pad == pad && e.sad == sad && Listening(config, e)) add(pad, sad);
      }
    }
  }
  if (found > maxNumResults) {
    Fail(kEtab, maxNumResults);
    return;
  }
  Succeed(found);
}

}  // namespace
}  // namespace kav::gpib

using namespace kav::gpib;

extern "C" {

int ibdev(int boardIndex, int pad, int sad, int timeout, int sendEoi, int eos) {
  int ud = -1;
  Guarded([&] {
    ud = OpenDevice(boardIndex, pad, sad, timeout, sendEoi, eos);
    return t_ibsta;
  });
  return (t_ibsta & kErr) != 0 ? -1 : ud;
}

int ibwrt(int ud, const void* data, long numBytes) { return Guarded([&] { return WriteDevice(ud, data, numBytes); }); }
int ibrd(int ud, void* buffer, long numBytes) { return Guarded([&] { return ReadDevice(ud, buffer, numBytes); }); }
int ibrsp(int ud, char* pollByte) { return Guarded([&] { return PollDevice(ud, pollByte); }); }
int ibonl(int ud, int online) { return Guarded([&] { return SetOnline(ud, online); }); }
int ibconfig(int ud, int option, int setting) { return Guarded([&] { return Configure(ud, option, setting); }); }
int ibask(int ud, int option, int* result) { return Guarded([&] { return Ask(ud, option, result); }); }

int WaitMessage(int ud, int timeoutMs) { return Guarded([&] { return WaitDevice(ud, timeoutMs); }); }
int AbortWait(int ud) { return Guarded([&] { return AbortDeviceWait(ud); }); }

int ibln(int ud, int pad, int sad, short* foundListener) {
  return Guarded([&] { return ProbeListener(ud, pad, sad, foundListener); });
}

void SendIFC(int boardDesc) {
  Guarded([&] {
    ClearInterface(boardDesc);
    return t_ibsta;
  });
}

void SetRWLS(int boardDesc, const Addr4882_t addressList[]) {
  Guarded([&] {
    RemoteWithLockout(boardDesc, addressList);
    return t_ibsta;
  });
}

void FindLstn(int boardDesc, const Addr4882_t padList[], Addr4882_t resultList[], int maxNumResults) {
  Guarded([&] {
    FindListeners(boardDesc, padList, resultList, maxNumResults);
    return t_ibsta;
  });
}

int ThreadIbsta(void) { return t_ibsta; }
int ThreadIberr(void) { return t_iberr; }
int ThreadIbcnt(void) { return static_cast<int>(t_ibcntl); }
long ThreadIbcntl(void) { return t_ibcntl; }

}  // extern "C"
