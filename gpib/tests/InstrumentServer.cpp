// The test instrument: accepts connections on 127.0.0.1 and answers queries line by line.
#include "InstrumentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace kav::gpibtest {
namespace {

// One worker thread, started by the constructor, owns the client sockets and turns received bytes
// into lines and lines into answers, while test threads follow its progress through counters and
// buffers guarded by mutex_. Release() and the destructor change a field under that mutex and then
// write to an eventfd, which pulls the worker out of a poll() that has no timeout. The worker
// reports back through changed_, on which Release() and WaitForLines() sleep. The listening socket
// is bound to port 0, so the kernel picks a free port, and getsockname() reads the number back.
int ListenOnLoopback(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t len = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// send() may take only part of the text, so the loop continues from what was accepted.
// MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end the
// test process; the rest of the text is then dropped.
void SendText(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

InstrumentServer::InstrumentServer() {
  listenFd_ = ListenOnLoopback(port_);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (wakeFd_ < 0) throw std::runtime_error("eventfd");
  // Started last, because Run() polls both descriptors at once and locks mutex_. All members are
  // constructed by the time the constructor body runs, including those declared after thread_.
  thread_ = std::thread([this] { Run(); });
}

InstrumentServer::~InstrumentServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  Wake();
  // Run() polls both descriptors until it returns, so they may be closed only after the join.
  thread_.join();
  ::close(listenFd_);
  ::close(wakeFd_);
}

void InstrumentServer::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof(one));
}

void InstrumentServer::Release() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The request number is a ticket. If two threads get 1 and 2 before the worker looks, it sees 2,
  // sends the held answers in one pass and sets releasesDone_ to 2, which satisfies both waits
  // because they test for "at least".
  const int request = ++releaseRequests_;
  lock.unlock();
  Wake();
  lock.lock();
  changed_.wait(lock, [&] { return releasesDone_ >= request; });
}

bool InstrumentServer::WaitForLines(size_t count, int limitMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return lines_.size() >= count; });
}

std::vector<std::string> InstrumentServer::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::string InstrumentServer::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

int InstrumentServer::Connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

void InstrumentServer::Serve(Client& client, const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the answer goes out, so a test that has read the answer is sure to find the
    // line in Lines().
    lines_.push_back(line);
  }
  changed_.notify_all();
  if (line == "*IDN?") {
    SendText(client.fd, "Kavro Test,Dorn60,100001,1.0\n");
  } else if (line.rfind("ECHO? ", 0) == 0) {
    // The prefix with its space is six characters long, so "ECHO? abc" is answered with "abc" and
    // a line end.
    SendText(client.fd, line.substr(6) + "\n");
  } else if (line.rfind("LONG? ", 0) == 0) {
    SendText(client.fd, std::string(static_cast<size_t>(std::atoi(line.c_str() + 6)), 'x') + "\n");
  } else if (line == "TWO?") {
    SendText(client.fd, "A\nB\n");
  } else if (line == "HOLD?") {
    client.held.push_back({"HELD\n", false});
  } else if (line.rfind("CUT? ", 0) == 0) {
    client.held.push_back({line.substr(5), true});
  } else if (line == "QUIT") {
    ::shutdown(client.fd, SHUT_RDWR);
  }
}

void InstrumentServer::Run() {
  std::vector<Client> clients;
  int releasesSeen = 0;
  for (;;) {
    // Rebuilt every round so that client i sits at index i + 2, behind the wake and listening
    // descriptors.
    std::vector<pollfd> fds;
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;

    if (fds[0].revents != 0) {
      uint64_t value = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &value, sizeof(value));
      std::unique_lock<std::mutex> lock(mutex_);
      if (stop_) break;
      if (releaseRequests_ > releasesSeen) {
        releasesSeen = releaseRequests_;
        // Sending happens without the lock, so the accessors are not held up by a slow socket. The
        // clients and their held answers are touched by this thread alone and need no lock.
        lock.unlock();
        for (Client& c : clients) {
          for (const Held& h : c.held) {
            SendText(c.fd, h.text);
            if (h.close) ::shutdown(c.fd, SHUT_RDWR);
          }
          c.held.clear();
        }
        lock.lock();
        // Set only after the sends, which is what lets Release() promise that the answers are in
        // the sockets.
        releasesDone_ = releasesSeen;
        lock.unlock();
        changed_.notify_all();
      }
    }
    if (fds[1].revents != 0) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        clients.push_back(Client{fd, {}, {}});
        std::lock_guard<std::mutex> lock(mutex_);
        ++connections_;
      }
    }
    // Only the clients that were polled; one accepted just now waits for the next round.
    const size_t polled = fds.size() - 2;
    for (size_t i = 0; i < polled; ++i) {
      if (fds[i + 2].revents == 0) continue;
      Client& c = clients[i];
      char chunk[4096];
      const ssize_t n = ::recv(c.fd, chunk, sizeof(chunk), 0);
      // Zero means the peer closed, or that this side shut the socket down after "QUIT" or a held
      // answer with `close` set.
      if (n <= 0) {
        ::close(c.fd);
        // Only marked here. Erasing inside the loop would shift the later clients away from their
        // poll entries.
        c.fd = -1;
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(chunk, static_cast<size_t>(n));
      }
      c.input.append(chunk, static_cast<size_t>(n));
      // A chunk can hold several lines or a fragment: "*IDN?\nTW" serves one line and keeps "TW"
      // until the rest arrives.
      for (size_t end; (end = c.input.find('\n')) != std::string::npos;) {
        const std::string line = c.input.substr(0, end);
        c.input.erase(0, end + 1);
        Serve(c, line);
      }
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
  }
  for (Client& c : clients) ::close(c.fd);
}

uint16_t UnusedPort() {
  uint16_t port = 0;
  const int fd = ListenOnLoopback(port);
  ::close(fd);
  return port;
}

}  // namespace kav::gpibtest
