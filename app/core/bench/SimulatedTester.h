// What the run benchmarks share: the simulated tester behind the GPIB stand-in, the build's program folder, and the
// bare socket client a run is measured against.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/integration/SimProcess.h"

namespace kav::bench {

// The program directory of the build: bin/ beside this executable's bench/ folder.
inline std::string BuildBinDir() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  dir = dir.substr(0, dir.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/bin";
}

// A simulated tester playing `scenario` (the text of a scenario file) in a folder of its own, and a device file
// there that maps the stand-in's board 0, address 20 to it.
struct SimulatedTester {
  runsim::SimProcess process;
  std::filesystem::path dir;
  bool ok = false;

  SimulatedTester(const char* name, const std::string& scenario) {
    std::string pattern = std::string("/tmp/kav_bench_") + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    std::ofstream(dir / "tester.scn") << scenario;
    std::string error;
    if (!process.Start({"--scenario", (dir / "tester.scn").string(), "--stdin-lifetime"}, error)) return;
    std::ofstream(dir / "GpibDevices.ini") << "[Board 0]\r\nAddress 20,96=127.0.0.1:" << process.Port() << "\r\n";
    ok = true;
  }
  ~SimulatedTester() {
    process.Stop();
    std::filesystem::remove_all(dir);
  }
  SimulatedTester(const SimulatedTester&) = delete;
  SimulatedTester& operator=(const SimulatedTester&) = delete;
  // The driver reads the device file when a device is opened; one executable holds several simulators, so each
  // benchmark names its own before it opens one.
  void UseDeviceFile() const { setenv("KAV_GPIB_DEVICES", (dir / "GpibDevices.ini").c_str(), 1); }
};

// The bare client: one connection, each line sent and its answer line read, blocking, before the next.
class BareClient {
public:
  explicit BareClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
    const int one = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~BareClient() {
    if (fd_ >= 0) close(fd_);
  }
  BareClient(const BareClient&) = delete;
  BareClient& operator=(const BareClient&) = delete;
  bool Connected() const { return fd_ >= 0; }

  // `count` times `query` (with the line end the GPIB stand-in appends), each answered; false when an answer is
  // missing.
  bool Exchange(const std::string& query, int count) {
    if (fd_ < 0) return false;
    const std::string line = query + "\n";
    for (int i = 0; i < count; ++i) {
      if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return false;
      // Blocking: the thread sleeps in the kernel until the answer is there.
      for (;;) {
        const size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
          buffer_.erase(0, end + 1);
          break;
        }
        char chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
      }
    }
    return true;
  }

private:
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace kav::bench
