// Benchmark of waiting for GPIB answers: a tester answering after 0 to 6 ms beside a bare socket client, and the CPU time of a long wait.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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

constexpr int kQueries = 1000;
constexpr int kLongWaitMs = 2000;

// The query the simulator answers after `delayMs`.
std::string Query(int delayMs) { return kav::Format("WAIT%d?", delayMs); }

// The program directory of the build: bin/ beside this executable's bench/ folder.
std::string BinDir() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  dir = dir.substr(0, dir.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/bin";
}

// One simulator for all these benchmarks, answering each WAITn? after n ms, and a device
// file for the GPIB stand-in that points at it.
struct Simulator {
  runsim::SimProcess process;
  std::filesystem::path dir;
  bool ok = false;

  Simulator() {
    char pattern[] = "/tmp/kav_bench_wait_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    {
      std::ofstream scenario(dir / "tester.scn");
      for (int delay : {0, 1, 3, 6, kLongWaitMs})
        scenario << Query(delay) << " => " << (delay > 0 ? kav::Format("<delay %d> ", delay) : "") << "-12.5\n";
    }
    std::string error;
    if (!process.Start({"--scenario", (dir / "tester.scn").string(), "--stdin-lifetime"}, error)) return;
    std::ofstream(dir / "GpibDevices.ini") << "[Board 0]\r\nAddress 20,96=127.0.0.1:" << process.Port() << "\r\n";
    ok = true;
  }
  ~Simulator() {
    process.Stop();
    std::filesystem::remove_all(dir);
  }
  // The driver reads the device file when a device is opened; other benchmarks name theirs.
  void UseDeviceFile() const { setenv("KAV_GPIB_DEVICES", (dir / "GpibDevices.ini").c_str(), 1); }
};

Simulator& Sim() {
  static Simulator sim;
  return sim;
}

// The bare client: one connection, a blocking read of each answer line before the next query.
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

  // `count` queries, each answered; false when an answer is missing.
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

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// An item of `steps` steps, each the one query. It runs on the sequencer thread and notes
// that thread's CPU time as its first step is sent and as its last answer is evaluated.
class QueryItem : public TestItems {
public:
  QueryItem(std::string name, std::string query, int steps)
      : name_(std::move(name)), query_(std::move(query)), steps_(steps) {}
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  int32_t GetMeasDataSize(void*) override { return 16; }
  int32_t GetInitParamSize() override { return 8; }
  bool ExecuteTest(void* link, void*) override {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    if (l.StepNumber == 0) cpuStartMs = ThreadCpuMs();
    l.TesterCommands.push_back(query_);
    return true;
  }
  bool EvaluateResult(void* link, void*, void*) override {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    answered += static_cast<int>(!l.TesterAnswers.empty() && l.TesterAnswers.back() == "-12.5");
    if (l.StepNumber + 1 < steps_) {
      l.ItemDone = false;
    } else {
      cpuEndMs = ThreadCpuMs();
    }
    return true;
  }

  double cpuStartMs = 0;
  double cpuEndMs = 0;
  int answered = 0;

private:
  std::string name_;
  std::string query_;
  int steps_;
};

class NoUi : public CommandUi {
public:
  bool AskScannedCode(const std::string&, std::string&) override { return false; }
  bool AskProceedAsAdministrator() override { return false; }
  bool AskSequenceForCode(const std::string&, const std::string&, int, std::string&) override { return false; }
  bool AskShortcut(const std::string&, const kav::StringList&, int, const std::string&, int, std::string&) override {
    return false;
  }
  void InvalidateMainWindow() override {}
};

// A sequence of one item of `steps` queries over GpibAccess and the stand-in driver to the
// simulator; `polling` is "IEEE488 UsePolling".
class Rig {
public:
  Rig(const Simulator& sim, bool polling, const std::string& query, int steps)
      : sim_(sim), item_("Basic Initializing", query, steps), steps_(steps) {
    app_.libraryDir = BinDir();
    if (!app_.BindGpibLibrary("GpibAccess")) {
      error_ = "GpibAccess not found beside the benchmark";
      return;
    }
    ConfigRecord& c = *app_.config;
    c.programDir = sim.dir.string();
    c.gpibActive = 1;
    c.gpibUsePolling = polling ? 1 : 0;
    c.testerGpib.primaryAddress = 20;
    c.testerGpib.secondaryAddress = 96;
    c.testerGpib.eotMode = 1;
    c.testerGpib.timeoutSec = 10;
    c.onTheFlyUpdate = 0;
    char name[80];
    item_.GetName(name, sizeof name);
    app_.loadedItems.push_back(&item_);
    app_.itemNames.emplace_back(name);
    app_.sequenceIdents.emplace_back(name);
    app_.sequenceParams.emplace_back(8, 0);
  }
  ~Rig() {
    app_.sequencer.reset();
    app_.channels.reset();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  const std::string& Error() const { return error_; }
  const QueryItem& Item() const { return item_; }

  // One whole run through the run start; false with Error() set when a query went unanswered.
  bool Run() {
    sim_.UseDeviceFile();
    item_.answered = 0;
    app_.runMode = RunModeRunning;
    if (!StartRun(app_, ui_)) {
      error_ = "the run did not start";
      return false;
    }
    app_.sequencer->Join();
    if (GetSequencer(app_).StepsStarted() != static_cast<uint64_t>(steps_) || item_.answered != steps_) {
      error_ = "the run did not complete";
      return false;
    }
    return true;
  }

private:
  const Simulator& sim_;
  CKavroApp app_;
  NoUi ui_;
  QueryItem item_;
  int steps_;
  std::string error_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The sequencer beside the bare client under the same conditions: rounds that each time
// 1,000 queries of the sequencer and 1,000 of the bare client back to back (which goes
// first alternates), both connecting anew; a first round warms up and is not counted.
// Quick answers get more rounds, since a busy machine moves their times most. Reported: the
// medians per query and the median of the rounds' ratios (sequencer / bare).
// Arguments: the instrument's answer delay in ms, and "IEEE488 UsePolling".
void BM_AnswerWaitVsBareClient(benchmark::State& state) {
  const int delayMs = static_cast<int>(state.range(0));
  const int rounds = delayMs == 0 ? 15 : delayMs == 1 ? 7 : 3;
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  Rig rig(sim, state.range(1) != 0, Query(delayMs), kQueries);
  if (!rig.Error().empty()) {
    state.SkipWithError(rig.Error().c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto perQueryUs = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count() / kQueries;
  };
  std::vector<double> bare, sequencer, ratio;
  for (auto _ : state) {
    for (int round = 0; round <= rounds; ++round) {
      double bareUs = 0, sequencerUs = 0;
      for (int half = 0; half < 2; ++half) {
        const Clock::time_point start = Clock::now();
        if ((half == 0) == (round % 2 == 0)) {
          BareClient client(sim.process.Port());
          if (!client.Exchange(Query(delayMs), kQueries)) {
            state.SkipWithError("no answer to the bare client");
            return;
          }
          bareUs = perQueryUs(start, Clock::now());
        } else {
          if (!rig.Run()) {
            state.SkipWithError(rig.Error().c_str());
            return;
          }
          sequencerUs = perQueryUs(start, Clock::now());
        }
      }
      if (round == 0) continue;
      bare.push_back(bareUs);
      sequencer.push_back(sequencerUs);
      ratio.push_back(sequencerUs / bareUs);
    }
  }
  state.counters["bare_us"] = Median(bare);
  state.counters["sequencer_us"] = Median(sequencer);
  state.counters["ratio"] = Median(ratio);
}
BENCHMARK(BM_AnswerWaitVsBareClient)
    ->ArgNames({"delay_ms", "polling"})
    ->ArgsProduct({{0, 1, 3, 6}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One query that the instrument answers after 2 s: the sequencer thread's CPU time from
// sending it to evaluating its answer, which is nearly all waiting.
void BM_SequencerCpuWhileWaiting(benchmark::State& state) {
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  Rig rig(sim, state.range(0) != 0, Query(kLongWaitMs), 1);
  if (!rig.Error().empty()) {
    state.SkipWithError(rig.Error().c_str());
    return;
  }
  std::vector<double> cpu;
  for (auto _ : state) {
    if (!rig.Run()) {
      state.SkipWithError(rig.Error().c_str());
      return;
    }
    cpu.push_back(rig.Item().cpuEndMs - rig.Item().cpuStartMs);
  }
  state.counters["worker_cpu_ms"] = Median(cpu);
}
BENCHMARK(BM_SequencerCpuWhileWaiting)
    ->ArgName("polling")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
