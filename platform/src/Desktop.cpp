// Opening a file on the desktop: the display and CI check, the replaceable opener and the default one over xdg-open.
#include "kav/Desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "kav/Trace.h"

extern char** environ;

namespace kav {

namespace {

std::mutex g_openerMutex;
DesktopOpener g_opener;

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool SpawnXdgOpen(const std::string& path) {
  std::error_code error;
  std::string absolute = std::filesystem::absolute(path, error).string();
  if (error) absolute = path;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), absolute.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Trace("Desktop: xdg-open could not be started for %s\n", absolute.c_str());
    return false;
  }
  // xdg-open may stay until the viewer ends: it is reaped aside, so nobody waits for it.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool DesktopAvailable() { return (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) && !Set("CI"); }

void SetDesktopOpener(DesktopOpener opener) {
  std::lock_guard<std::mutex> lock(g_openerMutex);
  g_opener = std::move(opener);
}

bool OpenWithDesktop(const std::string& path) {
  if (path.empty() || !DesktopAvailable()) return false;
  DesktopOpener opener;
  {
    std::lock_guard<std::mutex> lock(g_openerMutex);
    opener = g_opener;
  }
  return opener ? opener(path) : SpawnXdgOpen(path);
}

}  // namespace kav
