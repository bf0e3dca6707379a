// Benchmark of the start-up's plug-in scan: 118 item libraries, each a new file, loaded and accepted.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "kav/Format.h"
#include "kav/app/KavroApp.h"

namespace fs = std::filesystem;

namespace {

constexpr int kItemCount = 118;

// A folder holding the fake item under `count` names.
std::string MakePluginFolder(int count) {
  char pattern[] = "/tmp/kav_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return std::string();
  chmod(pattern, 0755);
  const std::string source = std::string(KAV_FAKE_PLUGIN_DIR) + "/FakeItem.so";
  for (int i = 0; i < count; ++i) {
    const std::string to = kav::Format("%s/Item%03i.so", pattern, i);
    fs::copy_file(source, to);
    chmod(to.c_str(), 0755);
  }
  return pattern;
}

// Loads the folder in a child process, so that every round starts like the program does:
// with no plug-in loaded yet (each loaded library makes the next dlopen a little slower).
// Returns the seconds LoadTestItems took, negative on failure.
double LoadInFreshProcess(const std::string& folder, int expected) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(fds[0]);
    CKavroApp app;
    app.libraryDir = folder;
    const auto start = std::chrono::steady_clock::now();
    app.LoadTestItems();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double seconds = static_cast<int>(app.loadedItems.size()) == expected ? took.count() : -1.0;
    const ssize_t written = write(fds[1], &seconds, sizeof seconds);
    _exit(written == static_cast<ssize_t>(sizeof seconds) ? 0 : 1);
  }
  close(fds[1]);
  double seconds = -1;
  if (read(fds[0], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) seconds = -1;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return seconds;
}

void BM_LoadTestItems(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = MakePluginFolder(count);
  for (auto _ : state) {
    const double seconds = LoadInFreshProcess(folder, count);
    if (seconds < 0) {
      state.SkipWithError("not every plug-in was loaded and accepted");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  state.counters["plugins"] = count;
}
BENCHMARK(BM_LoadTestItems)->Arg(kItemCount)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
