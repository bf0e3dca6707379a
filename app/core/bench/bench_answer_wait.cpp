// Benchmark of waiting for GPIB answers: a tester answering after 0 ms to 1 s beside a bare socket client, and the CPU time of a long wait.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "SimulatedTester.h"
#include "kav/Format.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"

namespace {

using namespace kav::app;

constexpr int kLongWaitMs = 2000;
// Answer delays of a real measurement's length: beside the quick ones, how late a polled answer is seen.
constexpr int kMeasurementDelaysMs[] = {10, 50, 300, 1000};

// Queries a round: a thousand quick ones, and about two seconds' worth of slower ones.
int QueriesFor(int delayMs) { return delayMs <= 6 ? 1000 : std::clamp(2000 / delayMs, 3, 100); }

// The query the simulator answers after `delayMs`.
std::string Query(int delayMs) { return kav::Format("WAIT%d?", delayMs); }

using kav::bench::BareClient;
using kav::bench::BuildBinDir;
using Simulator = kav::bench::SimulatedTester;

// One simulator for all these benchmarks, answering each WAITn? after n ms.
std::string WaitScenario() {
  std::string scenario;
  std::vector<int> delays{0, 1, 3, 6, kLongWaitMs};
  delays.insert(delays.end(), std::begin(kMeasurementDelaysMs), std::end(kMeasurementDelaysMs));
  for (int delay : delays)
    scenario += Query(delay) + " => " + (delay > 0 ? kav::Format("<delay %d> ", delay) : "") + "-12.5\n";
  return scenario;
}

Simulator& Sim() {
  static Simulator sim("wait", WaitScenario());
  return sim;
}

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

// The GPIB driver under GpibAccess.
enum Driver : int {
  kStandIn = 0,     // the stand-in with its answer wait
  kWaitHidden = 1,  // the stand-in, but the program is not given its answer wait and serial-polls
  kCommonApi = 2,   // the stand-in built with the common API only, as a site's own driver: GpibAccess offers
                    // the wait, the driver fails it, and the program serial-polls
};

// GpibAccess binds its driver once, at first use: the common-API driver gets a copy of its own,
// loaded from a folder of its own (RTLD_LOCAL), bound here at once while the environment names it.
bool BindCommonApiAccess(CKavroApp& app, const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::copy_file(std::filesystem::path(BuildBinDir()) / "GpibAccess.so", folder / "GpibAccess.so",
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) return false;
  app.libraryDir = folder.string();
  setenv("KAV_GPIB_DRIVER", KAV_GPIB_COMMON_DRIVER_PATH, 1);
  const bool bound = app.BindGpibLibrary("GpibAccess");
  if (bound) app.gpib.ThreadIbsta();
  unsetenv("KAV_GPIB_DRIVER");
  return bound;
}

// A sequence of one item of `steps` queries over GpibAccess and a driver to the simulator;
// `polling` is "IEEE488 UsePolling".
class Rig {
public:
  Rig(const Simulator& sim, bool polling, const std::string& query, int steps, Driver driver = kStandIn)
      : sim_(sim), item_("Basic Initializing", query, steps), steps_(steps) {
    app_.libraryDir = BuildBinDir();
    const bool bound = driver == kCommonApi ? BindCommonApiAccess(app_, sim.dir / "common-api")
                                            : app_.BindGpibLibrary("GpibAccess");
    if (!bound) {
      error_ = "GpibAccess not found beside the benchmark";
      return;
    }
    if (driver == kWaitHidden) {
      app_.gpib.WaitMessage = nullptr;
      app_.gpib.AbortWait = nullptr;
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
// the same queries of the sequencer and of the bare client back to back (which goes first
// alternates), both connecting anew; a first round warms up and is not counted. Quick
// answers get more rounds, since a busy machine moves their times most. Reported: the
// medians per query, the median of the rounds' ratios (sequencer / bare) and of how much
// later than the bare client the sequencer sees an answer.
// Arguments: the instrument's answer delay in ms, "IEEE488 UsePolling", and the Driver
// (without the answer wait a polled answer is found by serial polls alone).
void BM_AnswerWaitVsBareClient(benchmark::State& state) {
  const int delayMs = static_cast<int>(state.range(0));
  const int rounds = delayMs == 0 ? 15 : delayMs == 1 ? 7 : 3;
  const int queries = QueriesFor(delayMs);
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  Rig rig(sim, state.range(1) != 0, Query(delayMs), queries, static_cast<Driver>(state.range(2)));
  if (!rig.Error().empty()) {
    state.SkipWithError(rig.Error().c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto perQueryUs = [queries](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count() / queries;
  };
  std::vector<double> bare, sequencer, ratio, late, bareCpu, sequencerCpu;
  for (auto _ : state) {
    for (int round = 0; round <= rounds; ++round) {
      double bareUs = 0, sequencerUs = 0, bareCpuUs = 0;
      for (int half = 0; half < 2; ++half) {
        const Clock::time_point start = Clock::now();
        if ((half == 0) == (round % 2 == 0)) {
          const double cpuStartMs = ThreadCpuMs();
          BareClient client(sim.process.Port());
          if (!client.Exchange(Query(delayMs), queries)) {
            state.SkipWithError("no answer to the bare client");
            return;
          }
          bareUs = perQueryUs(start, Clock::now());
          bareCpuUs = (ThreadCpuMs() - cpuStartMs) * 1000.0 / queries;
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
      late.push_back(sequencerUs - bareUs);
      bareCpu.push_back(bareCpuUs);
      sequencerCpu.push_back((rig.Item().cpuEndMs - rig.Item().cpuStartMs) * 1000.0 / queries);
    }
  }
  state.counters["bare_us"] = Median(bare);
  state.counters["sequencer_us"] = Median(sequencer);
  state.counters["ratio"] = Median(ratio);
  state.counters["late_us"] = Median(late);
  // The CPU time per query of the thread that asks (the sequencer's from its first query to
  // its last answer): where it exceeds the bare client's, the step's own work costs the time.
  state.counters["bare_cpu_us"] = Median(bareCpu);
  state.counters["sequencer_cpu_us"] = Median(sequencerCpu);
}
// Without polling the read waits in the driver, whatever it offers: that case is not repeated.
void AnswerWaitCases(benchmark::internal::Benchmark* b) {
  for (int delayMs : {0, 1, 3, 6}) {
    b->Args({delayMs, 1, kStandIn});
    b->Args({delayMs, 0, kStandIn});
    b->Args({delayMs, 1, kWaitHidden});
    b->Args({delayMs, 1, kCommonApi});
  }
  for (int delayMs : kMeasurementDelaysMs) {
    b->Args({delayMs, 1, kStandIn});
    b->Args({delayMs, 1, kWaitHidden});
    b->Args({delayMs, 1, kCommonApi});
  }
}
BENCHMARK(BM_AnswerWaitVsBareClient)
    ->ArgNames({"delay_ms", "polling", "driver"})
    ->Apply(AnswerWaitCases)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sequencer beside a pyvisa-py script (pyvisa_queries.py, a TCPIP socket resource) asking the
// same 1,000 queries of the simulator answering at once, in alternating order as above; the
// script's time counts from opening its resource, the sequencer's from the run's start.
// The interpreter is KAV_BENCH_PYTHON, else /usr/bin/python3; without pyvisa-py it is skipped.
// Argument: "IEEE488 UsePolling". Reported: the medians per query and of the rounds' ratios.
void BM_AnswerWaitVsPyvisa(benchmark::State& state) {
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  constexpr int kQueries = 1000;
  Rig rig(sim, state.range(0) != 0, Query(0), kQueries);
  if (!rig.Error().empty()) {
    state.SkipWithError(rig.Error().c_str());
    return;
  }
  const char* python = getenv("KAV_BENCH_PYTHON");
  const std::string command = std::string(python != nullptr && *python != '\0' ? python : "/usr/bin/python3") + " " +
                              KAV_BENCH_DIR "/pyvisa_queries.py " + std::to_string(sim.process.Port()) + " " +
                              Query(0) + " " + std::to_string(kQueries) + " 2>/dev/null";
  // The script's own time in microseconds, or a negative value when it failed.
  auto runScript = [&command]() -> double {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char line[64] = {};
    const bool read = fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    return read && status == 0 ? std::atof(line) : -1;
  };
  using Clock = std::chrono::steady_clock;
  std::vector<double> script, sequencer, ratio;
  constexpr int kRounds = 7;
  for (auto _ : state) {
    for (int round = 0; round <= kRounds; ++round) {
      double scriptUs = 0, sequencerUs = 0;
      for (int half = 0; half < 2; ++half) {
        if ((half == 0) == (round % 2 == 0)) {
          scriptUs = runScript() / kQueries;
          if (scriptUs <= 0) {
            state.SkipWithError("the pyvisa-py script did not run (no pyvisa-py for the interpreter?)");
            return;
          }
        } else {
          const Clock::time_point start = Clock::now();
          if (!rig.Run()) {
            state.SkipWithError(rig.Error().c_str());
            return;
          }
          sequencerUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kQueries;
        }
      }
      if (round == 0) continue;
      script.push_back(scriptUs);
      sequencer.push_back(sequencerUs);
      ratio.push_back(sequencerUs / scriptUs);
    }
  }
  state.counters["pyvisa_us"] = Median(script);
  state.counters["sequencer_us"] = Median(sequencer);
  state.counters["ratio"] = Median(ratio);
}
BENCHMARK(BM_AnswerWaitVsPyvisa)
    ->ArgName("polling")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The CPU time one timed wait of `us` costs a thread that does nothing else, on this machine
// as it is loaded now: what each waking between two polls costs at least.
double BareWakeCpuUs(int us) {
  constexpr int kWakes = 200;
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock<std::mutex> lock(mutex);
  const double start = ThreadCpuMs();
  for (int i = 0; i < kWakes; ++i) never.wait_for(lock, std::chrono::microseconds(us));
  return (ThreadCpuMs() - start) * 1000.0 / kWakes;
}

// What the poll schedule's pauses alone cost: a 2 s wait of the channels on a device that
// never has its message, whose serial poll answers at once without a system call. A driver's
// poll can only add to it; any schedule that keeps the lateness bound pauses about as often.
int SilentPoll(int, char* statusByte) {
  *statusByte = 0;
  return 0;
}

double ScheduleFloorCpuMs() {
  CKavroApp app;
  app.gpib.ibrsp = SilentPoll;
  app.config->gpibUsePolling = 1;
  app.config->testerGpib.deviceHandle = 1;
  InstrumentChannels channels(app);
  SystemEngineClock clock;
  const double start = ThreadCpuMs();
  channels.WaitAnswer(ChannelTesterGpib, kLongWaitMs, clock);
  return ThreadCpuMs() - start;
}

// One query that the instrument answers after 2 s: the sequencer thread's CPU time from
// sending it to evaluating its answer, which is nearly all waiting. Beside it, what a bare
// timed wait of 1 ms costs a thread here: a polled wait wakes its thread some 320 times in 2 s
// (an answer may be seen at most 1 ms + 1 % of its time late), which costs at least that many.
// Arguments: "IEEE488 UsePolling", and the Driver.
void BM_SequencerCpuWhileWaiting(benchmark::State& state) {
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  Rig rig(sim, state.range(0) != 0, Query(kLongWaitMs), 1, static_cast<Driver>(state.range(1)));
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
  state.counters["bare_wake_cpu_us"] = BareWakeCpuUs(1000);
  if (state.range(0) != 0 && state.range(1) != kStandIn) state.counters["schedule_floor_cpu_ms"] = ScheduleFloorCpuMs();
}
BENCHMARK(BM_SequencerCpuWhileWaiting)
    ->ArgNames({"polling", "driver"})
    ->ArgsProduct({{1, 0}, {kStandIn, kWaitHidden, kCommonApi}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
