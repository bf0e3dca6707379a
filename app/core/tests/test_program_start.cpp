// Tests of the program's start as a process: a window system it cannot reach ends it with its message and a failure status.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A display number that no server on this machine serves.
std::string UnservedDisplay() {
  for (int n = 9999; n > 9000; --n) {
    const std::string number = std::to_string(n);
    if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock")) return ":" + number;
  }
  return "";
}

struct Ended {
  bool exited = false;
  int code = -1;    // when exited
  int signal = 0;   // when ended by a signal
  bool timedOut = false;
};

// Runs `program` in `dir` with the environment changed as given (an empty value removes the
// variable), its output into `dir`/out.log; waits at most `limit`.
Ended RunIn(const std::string& program, const std::string& dir, const std::vector<std::pair<std::string, std::string>>& env,
            std::chrono::seconds limit) {
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    bool replaced = false;
    for (const auto& [name, value] : env) replaced = replaced || var.rfind(name + "=", 0) == 0;
    if (!replaced) vars.push_back(var);
  }
  for (const auto& [name, value] : env)
    if (!value.empty()) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A core file, should the program abort, lands in the folder of the test and goes with it.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "out.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  Ended ended;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << program << " cannot be started: " << std::strerror(error);
    return ended;
  }
  // The process's descriptor becomes readable when it ends: the wait sleeps until then.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) ADD_FAILURE() << "no descriptor of process " << pid << ": " << std::strerror(errno);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (process >= 0 && waitpid(pid, &status, WNOHANG) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ending{process, POLLIN, 0};
    if (left.count() <= 0 || (poll(&ending, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)) {
      kill(pid, SIGKILL);
      ended.timedOut = true;
      break;
    }
  }
  if (process < 0 || ended.timedOut) waitpid(pid, &status, 0);
  if (process >= 0) close(process);
  if (ended.timedOut) return ended;
  ended.exited = WIFEXITED(status);
  ended.code = ended.exited ? WEXITSTATUS(status) : -1;
  ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return ended;
}

// The window system refusing the program (no server at the display, or a virtual one that
// closed the connection while it reset) is no fault inside the program: it ends with the
// window system's message and status 1, never with an abort and a core file.
TEST(ProgramStart, AnUnreachableDisplayEndsTheProgramWithItsMessageAndStatusOne) {
  const std::string kavro = std::string(KAV_BIN_DIR) + "/Kavro";
  if (access(kavro.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built in this tree";
  const std::string display = UnservedDisplay();
  ASSERT_FALSE(display.empty());
  std::string dir = "/tmp/kav_program_start_XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);

  const Ended ended = RunIn(kavro, dir,
                            {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"XAUTHORITY", ""}},
                            std::chrono::seconds(60));
  std::stringstream output;
  output << std::ifstream(dir + "/out.log").rdbuf();
  EXPECT_FALSE(ended.timedOut);
  EXPECT_EQ(ended.signal, 0) << output.str();
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 1);
  EXPECT_NE(output.str().find("could not connect to display " + display), std::string::npos) << output.str();
  // Nothing was started: no settings were read or written.
  EXPECT_FALSE(fs::exists(dir + "/Kavro.ini"));
  EXPECT_FALSE(fs::exists(dir + "/core"));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
