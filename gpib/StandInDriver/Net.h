// TCP helpers of the stand-in GPIB driver: bounded connect, send and wait, never blocking without a limit.
#pragma once
#include <chrono>
#include <string>

#include "DeviceConfig.h"

namespace kav::gpib {

// A point in time by which an operation must end; "never" for a driver time-out of 0.
class Deadline {
public:
  static Deadline Never() { return Deadline(); }
  static Deadline In(int milliseconds);
  // The milliseconds left for poll(): -1 without a limit, 0 when over.
  int RemainingMs() const;

private:
  Deadline() = default;
  bool limited_ = false;
  std::chrono::steady_clock::time_point end_{};
};

// Connects to the endpoint within timeoutMs. Without allowRemoteHosts only loopback
// addresses are connected (names other than "localhost" are not even resolved).
// Returns a non-blocking socket, or -1 with the reason in `error` (an errno value).
int ConnectTcp(const Endpoint& endpoint, bool allowRemoteHosts, int timeoutMs, int& error);

// Lets a blocking recv() on the connected socket wait in the kernel for at most `sliceMs`
// (SO_RCVTIMEO) and makes the socket blocking for it; every other call on the socket then
// passes MSG_DONTWAIT. false leaves the socket non-blocking (a recv() without the flag
// then returns at once).
bool AllowSlicedReceive(int fd, int sliceMs);

// Whether something accepts a connection at the endpoint right now.
bool Probe(const Endpoint& endpoint, bool allowRemoteHosts, int timeoutMs);

// Sends all bytes before the deadline, never blocking in send() itself. Returns the bytes
// sent; `error` is 0 when all went, ETIMEDOUT at the deadline, else the errno of the failure.
size_t SendAll(int fd, const char* data, size_t size, const Deadline& deadline, int& error);

// Waits until the socket has input (or end of stream). false at the deadline; `error`
// is set when poll itself failed.
bool WaitReadable(int fd, const Deadline& deadline, int& error);

}  // namespace kav::gpib
