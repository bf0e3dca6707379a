// The simulated tester as a child process for the run tests and the run benchmark: started, its banner read, ended; every wait bounded.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace runsim {

// Every wait of the tests ends by then; a reply that is due comes long before.
constexpr int kDueMs = 20000;

// Reads one line ending in LF from `fd` within `timeoutMs`; bytes after it stay in `buffer`.
inline bool ReadLine(int fd, std::string& buffer, std::string& line, int timeoutMs, bool* eof = nullptr) {
  if (eof) *eof = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const size_t pos = buffer.find('\n');
    if (pos != std::string::npos) {
      line = buffer.substr(0, pos);
      buffer.erase(0, pos + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) {
      if (eof) *eof = true;
      return false;
    }
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

// The path of the simulator: TESTERSIM_PATH when the build gives it, else the variable
// KAV_TESTERSIM, else tools/bin/testersim of the build folder above this executable's.
inline std::string SimulatorPath() {
#ifdef TESTERSIM_PATH
  return TESTERSIM_PATH;
#else
  if (const char* env = std::getenv("KAV_TESTERSIM"); env != nullptr && *env != '\0') return env;
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  dir = dir.substr(0, dir.rfind('/'));
  dir = dir.substr(0, dir.rfind('/'));
  return dir + "/tools/bin/testersim";
#endif
}

class SimProcess {
public:
  SimProcess() = default;
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess() { Stop(); }

  // Starts it with `args` and reads its banner up to "ready"; false with its stderr otherwise.
  bool Start(const std::vector<std::string>& args, std::string& error) {
    banner_.clear();
    buffer_.clear();
    int out[2], in[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
      error = "pipe2 failed";
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const std::string path = SimulatorPath();
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    if (rc != 0) {
      pid_ = -1;
      error = "cannot start " + path;
      return false;
    }
    std::string line;
    while (ReadLine(stdout_, buffer_, line, kDueMs)) {
      if (line == "ready") return true;
      banner_.push_back(line);
    }
    error = "no banner from " + path;
    return false;
  }

  // Ends it (SIGTERM, or SIGKILL when it does not go) and returns its exit status.
  int Stop(int sig = SIGTERM) {
    if (pid_ < 0) return status_;
    kill(pid_, sig);
    std::string line;
    bool eof = false;
    while (ReadLine(stdout_, buffer_, line, kDueMs, &eof)) {
    }
    if (!eof) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (int* fd : {&stdin_, &stdout_, &stderr_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return status_;
  }

  // The value of the banner line "<prefix> <value>", e.g. Endpoint("pty").
  std::string Endpoint(const std::string& prefix) const {
    for (const std::string& l : banner_)
      if (l.rfind(prefix + " ", 0) == 0 && l.find(' ', prefix.size() + 1) == std::string::npos) return l.substr(prefix.size() + 1);
    return std::string();
  }
  int Port() const {
    const std::string ep = Endpoint("listening");
    const size_t colon = ep.rfind(':');
    return colon == std::string::npos ? -1 : std::atoi(ep.c_str() + colon + 1);
  }

private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  int status_ = -1;
  std::string buffer_;
  std::vector<std::string> banner_;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits, on the file's change notifications, until `holds` is true of the text of `path`; false at the deadline.
template <class Holds>
bool WaitForFile(const std::string& path, Holds holds, int timeoutMs = kDueMs) {
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  inotify_add_watch(fd, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool found = false;
  for (;;) {
    if (holds(ReadText(path))) {
      found = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char events[4096];
    while (read(fd, events, sizeof events) > 0) {
    }
  }
  close(fd);
  return found;
}

// Waits until `path` holds `text`; false at the deadline.
inline bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs = kDueMs) {
  return WaitForFile(path, [&](const std::string& all) { return all.find(text) != std::string::npos; }, timeoutMs);
}

}  // namespace runsim
