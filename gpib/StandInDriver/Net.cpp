// TCP helpers of the stand-in GPIB driver, waiting with poll() against a deadline.
#include "Net.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kav::gpib {
namespace {

bool IsLoopbackAddress(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

// One connection attempt to one resolved address.
int ConnectOne(const addrinfo& ai, const Deadline& deadline, int& error) {
  // Non-blocking from creation, so connect() returns at once with EINPROGRESS and the waiting is
  // left to poll(), which the deadline bounds.
  const int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      error = errno;
      ::close(fd);
      return -1;
    }
    for (;;) {
      pollfd p{fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, deadline.RemainingMs());
      // A retry asks RemainingMs() again, so signals cannot stretch the wait.
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        error = r == 0 ? ETIMEDOUT : errno;
        ::close(fd);
        return -1;
      }
      break;
    }
    // POLLOUT only says that the attempt has ended, refused or not; SO_ERROR holds the outcome.
    int soError = 0;
    socklen_t len = sizeof(soError);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
      error = soError != 0 ? soError : errno;
      ::close(fd);
      return -1;
    }
  }
  // Commands are short lines that should leave at once.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  error = 0;
  return fd;
}

}  // namespace

Deadline Deadline::In(int milliseconds) {
  Deadline d;
  d.limited_ = true;
  // A negative time counts as 0: the deadline is over at once, and poll() then checks without
  // waiting.
  d.end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  return d;
}

int Deadline::RemainingMs() const {
  if (!limited_) return -1;
  // Rounds up, so 0.4 ms left gives 1; rounding down would give 0 and report a time-out too early.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, INT_MAX));
}

int ConnectTcp(const Endpoint& endpoint, bool allowRemoteHosts, int timeoutMs, int& error) {
  if (!IsHostAllowed(endpoint.host, allowRemoteHosts)) {
    error = EACCES;
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  std::string host = endpoint.host;
  if (!allowRemoteHosts) {
    // Deciding by the text alone: no name service is asked on the loopback-only path.
    hints.ai_flags |= AI_NUMERICHOST;
    // AI_NUMERICHOST rejects names, so a loopback host without dot or colon is replaced by a
    // numeric address.
    if (IsLoopbackHost(host) && host.find_first_of(".:") == std::string::npos) host = "127.0.0.1";
  }
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), endpoint.port.c_str(), &hints, &list);
  if (rc != 0) {
    // Only EAI_SYSTEM leaves its reason in errno; the other getaddrinfo() codes are not errno
    // values.
    error = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
    return -1;
  }
  // The addresses share one deadline: of 1000 ms, a first attempt that fails after 700 leaves 300
  // for the next.
  const Deadline deadline = Deadline::In(timeoutMs);
  int fd = -1;
  // Stays if every address is skipped; otherwise the last attempt sets it, to 0 on success.
  error = EHOSTUNREACH;
  for (const addrinfo* ai = list; ai != nullptr && fd < 0; ai = ai->ai_next) {
    if (!allowRemoteHosts && !IsLoopbackAddress(ai->ai_addr)) continue;
    fd = ConnectOne(*ai, deadline, error);
  }
  ::freeaddrinfo(list);
  return fd;
}

// sliceMs is split into seconds and microseconds, 1500 becoming 1 and 500000. It must be above 0,
// because a zero SO_RCVTIMEO means no limit.
bool AllowSlicedReceive(int fd, int sliceMs) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  // The limit first: a socket that blocks without one could hold a reader for good.
  timeval slice{sliceMs / 1000, (sliceMs % 1000) * 1000};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof(slice)) != 0) return false;
  return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool Probe(const Endpoint& endpoint, bool allowRemoteHosts, int timeoutMs) {
  int error = 0;
  const int fd = ConnectTcp(endpoint, allowRemoteHosts, timeoutMs, error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

size_t SendAll(int fd, const char* data, size_t size, const Deadline& deadline, int& error) {
  size_t sent = 0;
  error = 0;
  while (sent < size) {
    // MSG_DONTWAIT keeps this call from blocking even after AllowSlicedReceive; MSG_NOSIGNAL turns
    // a closed peer into EPIPE instead of a SIGPIPE.
    const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      return sent;
    }
    // Reached when the send buffer is full. Sending comes before the deadline check, so even an
    // expired deadline lets out what fits.
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, deadline.RemainingMs());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      error = r == 0 ? ETIMEDOUT : errno;
      return sent;
    }
  }
  return sent;
}

bool WaitReadable(int fd, const Deadline& deadline, int& error) {
  error = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, deadline.RemainingMs());
    // Hang-up and socket errors also wake poll(), so true can mean that the next recv() reports
    // one of these.
    if (r > 0) return true;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) error = errno;
    return false;
  }
}

}  // namespace kav::gpib
