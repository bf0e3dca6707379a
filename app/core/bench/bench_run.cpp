// Benchmark of a whole run against the simulated tester over loopback TCP (GPIB stand-in), beside a bare socket client sending the same commands.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/integration/SimProcess.h"
#include "kav/Format.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"

namespace {

using namespace kav::app;

constexpr int kSteps = 1000;
constexpr const char* kCommand = "MEAS:POW?";

// The program directory of the build: bin/ beside this executable's bench/ folder.
std::string BuildBinDir() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  dir = dir.substr(0, dir.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/bin";
}

// One simulator for all benchmarks, and a program directory whose GPIB device file points at it.
struct Simulator {
  runsim::SimProcess process;
  std::filesystem::path dir;
  bool ok = false;

  Simulator() {
    char pattern[] = "/tmp/kav_bench_run_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    std::ofstream(dir / "tester.scn") << kCommand << " => -12.5\n";
    std::string error;
    if (!process.Start({"--scenario", (dir / "tester.scn").string(), "--stdin-lifetime"}, error)) return;
    std::ofstream(dir / "GpibDevices.ini") << "[Board 0]\r\nAddress 20,96=127.0.0.1:" << process.Port() << "\r\n";
    setenv("KAV_GPIB_DEVICES", (dir / "GpibDevices.ini").c_str(), 1);
    ok = true;
  }
  ~Simulator() {
    process.Stop();
    std::filesystem::remove_all(dir);
  }
};

Simulator& Sim() {
  static Simulator sim;
  return sim;
}

// The bare client: one connection, each command sent and its answer line read before the next.
void BM_BareClient(benchmark::State& state) {
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(sim.process.Port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("cannot connect");
    if (fd >= 0) close(fd);
    return;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const std::string line = std::string(kCommand) + "\n";
  std::string buffer, answer;
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) {
      if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()) ||
          !runsim::ReadLine(fd, buffer, answer, runsim::kDueMs)) {
        state.SkipWithError("no answer");
        break;
      }
    }
  }
  close(fd);
  state.counters["per_step"] =
      benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// An item of `steps` steps, each the one query.
class QueryItem : public TestItems {
public:
  QueryItem(std::string name, int steps) : name_(std::move(name)), steps_(steps) {}
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  int32_t GetMeasDataSize(void*) override { return 16; }
  int32_t GetInitParamSize() override { return 8; }
  bool ExecuteTest(void* link, void*) override {
    static_cast<SubModuleLink*>(link)->TesterCommands.emplace_back(kCommand);
    return true;
  }
  bool EvaluateResult(void* link, void*, void*) override {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    if (l.StepNumber + 1 < steps_) l.ItemDone = false;
    return true;
  }

private:
  std::string name_;
  int steps_;
};

class NoUi : public CommandUi {
public:
  bool AskScannedCode(const std::string&, std::string&) override { return false; }
  bool AskProceedAsAdministrator() override { return false; }
  bool AskSequenceForCode(const std::string&, const std::string&, int, std::string&) override { return false; }
  bool AskShortcut(const std::string&, const kav::StringList&, int, const std::string&, int, std::string&) override { return false; }
  void InvalidateMainWindow() override {}
};

// The whole run through the run start: instruments opened (a TCP connection), the steps over the
// GPIB stand-in, instruments closed. Arguments: 1 polls for the answer, 0 lets the read wait; the
// number of steps (1 shows what a run costs beside its steps).
void BM_SequencerRun(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(1));
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  CKavroApp app;
  app.libraryDir = BuildBinDir();
  if (!app.BindGpibLibrary("GpibAccess")) {
    state.SkipWithError("GpibAccess not found beside the benchmark");
    return;
  }
  ConfigRecord& c = *app.config;
  c.programDir = sim.dir.string();
  c.gpibActive = 1;
  c.gpibUsePolling = state.range(0) != 0 ? 1 : 0;
  c.testerGpib.primaryAddress = 20;
  c.testerGpib.secondaryAddress = 96;
  c.testerGpib.eotMode = 1;
  c.testerGpib.timeoutSec = 5;
  c.onTheFlyUpdate = 0;
  QueryItem init("Basic Initializing", 1), measure("Measure", steps - 1);
  std::vector<QueryItem*> items{&init};
  if (steps > 1) items.push_back(&measure);
  for (QueryItem* item : items) {
    char name[80];
    item->GetName(name, sizeof name);
    app.loadedItems.push_back(item);
    app.itemNames.emplace_back(name);
    app.sequenceIdents.emplace_back(name);
    app.sequenceParams.emplace_back(8, 0);
  }
  NoUi ui;
  for (auto _ : state) {
    app.runMode = RunModeRunning;
    if (!StartRun(app, ui)) {
      state.SkipWithError("the run did not start");
      break;
    }
    app.sequencer->Join();
    if (GetSequencer(app).StepsStarted() != static_cast<uint64_t>(steps)) {
      state.SkipWithError("the run did not complete");
      break;
    }
  }
  app.sequencer.reset();
  app.channels.reset();
  state.counters["per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SequencerRun)
    ->ArgNames({"polling", "steps"})
    ->Args({0, kSteps})
    ->Args({1, kSteps})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
