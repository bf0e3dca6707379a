// A small line-based instrument on 127.0.0.1 for the GPIB tests, one poll()-driven thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kav::gpibtest {

// Answers one line per query, as an instrument's raw socket does:
//   "*IDN?"          "Kavro Test,Dorn60,100001,1.0"
//   "ECHO? <text>"   <text>
//   "LONG? <n>"      n times 'x'
//   "TWO?"           "A" and "B", sent together
//   "HOLD?"          "HELD", but only once Release() is called
//   "CUT? <text>"    once Release() is called, <text> without a line end, then the
//                    connection is closed: an instrument that dies in mid-answer
//   "QUIT"           closes the connection
// Anything else (a query like "SILENT?" included) gets no answer.
class InstrumentServer {
public:
  InstrumentServer();
  ~InstrumentServer();
  InstrumentServer(const InstrumentServer&) = delete;
  InstrumentServer& operator=(const InstrumentServer&) = delete;

  uint16_t Port() const { return port_; }
  std::string Endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

  // Sends the held answers and returns once they are in the sockets.
  void Release();
  // Waits until `count` lines have been received in all; false after `limitMs`.
  bool WaitForLines(size_t count, int limitMs = 5000);
  std::vector<std::string> Lines() const;
  // Every byte received, in order (meaningful with one connection at a time).
  std::string Received() const;
  int Connections() const;

private:
  // An answer that leaves at the next Release(); `close` ends the connection behind it.
  struct Held {
    std::string text;
    bool close = false;
  };
  struct Client {
    int fd = -1;
    std::string input;
    std::vector<Held> held;
  };
  void Run();
  void Wake();
  void Serve(Client& client, const std::string& line);

  int listenFd_ = -1;
  int wakeFd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  int releaseRequests_ = 0;
  int releasesDone_ = 0;
  std::vector<std::string> lines_;
  std::string received_;
  int connections_ = 0;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
uint16_t UnusedPort();

}  // namespace kav::gpibtest
