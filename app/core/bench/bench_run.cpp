// Benchmark of a whole run against the simulated tester over loopback TCP (GPIB stand-in), beside a bare socket client sending the same commands.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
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

constexpr int kSteps = 1000;
constexpr const char* kCommand = "MEAS:POW?";

using kav::bench::BuildBinDir;
using Simulator = kav::bench::SimulatedTester;

// One simulator for all these benchmarks, answering the command at once; its device file is the one the runs use.
Simulator& Sim() {
  static Simulator sim("run", std::string(kCommand) + " => -12.5\n");
  sim.UseDeviceFile();
  return sim;
}

// The bare client sending the command the runs send.
struct BareClient : kav::bench::BareClient {
  using kav::bench::BareClient::BareClient;
  bool Exchange(int steps) { return kav::bench::BareClient::Exchange(kCommand, steps); }
};

void BM_BareClient(benchmark::State& state) {
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  BareClient client(sim.process.Port());
  if (!client.Connected()) {
    state.SkipWithError("cannot connect");
    return;
  }
  for (auto _ : state) {
    if (!client.Exchange(kSteps)) {
      state.SkipWithError("no answer");
      break;
    }
  }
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

// A program of `steps` query steps over the GPIB stand-in to the simulator; `polling` chooses
// "IEEE488 UsePolling".
class SequencerRig {
public:
  SequencerRig(const Simulator& sim, bool polling, int steps) : steps_(steps), measure_("Measure", steps - 1) {
    app_.libraryDir = BuildBinDir();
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
    c.testerGpib.timeoutSec = 5;
    c.onTheFlyUpdate = 0;
    std::vector<QueryItem*> items{&init_};
    if (steps > 1) items.push_back(&measure_);
    for (QueryItem* item : items) {
      char name[80];
      item->GetName(name, sizeof name);
      app_.loadedItems.push_back(item);
      app_.itemNames.emplace_back(name);
      app_.sequenceIdents.emplace_back(name);
      app_.sequenceParams.emplace_back(8, 0);
    }
  }
  ~SequencerRig() {
    app_.sequencer.reset();
    app_.channels.reset();
  }
  SequencerRig(const SequencerRig&) = delete;
  SequencerRig& operator=(const SequencerRig&) = delete;
  const std::string& Error() const { return error_; }

  // One whole run through the run start: instruments opened (a TCP connection), the steps,
  // instruments closed. False with Error() set when it did not start or complete.
  bool Run() {
    app_.runMode = RunModeRunning;
    if (!StartRun(app_, ui_)) {
      error_ = "the run did not start";
      return false;
    }
    app_.sequencer->Join();
    if (GetSequencer(app_).StepsStarted() != static_cast<uint64_t>(steps_)) {
      error_ = "the run did not complete";
      return false;
    }
    return true;
  }

private:
  CKavroApp app_;
  NoUi ui_;
  int steps_;
  QueryItem init_{"Basic Initializing", 1};
  QueryItem measure_;
  std::string error_;
};

// The whole run through the run start. Arguments: 1 polls for the answer, 0 lets the read
// wait; the number of steps (1 shows what a run costs beside its steps).
void BM_SequencerRun(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(1));
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  SequencerRig rig(sim, state.range(0) != 0, steps);
  if (!rig.Error().empty()) {
    state.SkipWithError(rig.Error().c_str());
    return;
  }
  for (auto _ : state) {
    if (!rig.Run()) {
      state.SkipWithError(rig.Error().c_str());
      break;
    }
  }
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

// ----- The comparison itself

double ProcessCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The sequencer beside the bare client under the same conditions: rounds that each time a
// 1,000-step run and 1,000 bare exchanges back to back (which goes first alternates), so that
// a change of machine load hits both alike; a first round warms up and is not counted. The
// bare client connects in its round as a run does. Reported: the medians per step, the
// median of the rounds' ratios (sequencer / bare client), and the process's CPU time per
// step of each (the client's side of the exchange only: the simulator is another process).
void BM_SequencerVsBareClient(benchmark::State& state) {
  constexpr int kRounds = 15;
  Simulator& sim = Sim();
  if (!sim.ok) {
    state.SkipWithError("testersim did not start");
    return;
  }
  SequencerRig rig(sim, state.range(0) != 0, kSteps);
  if (!rig.Error().empty()) {
    state.SkipWithError(rig.Error().c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto perStepUs = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count() / kSteps;
  };
  std::vector<double> bare, sequencer, ratio, bareCpu, sequencerCpu;
  for (auto _ : state) {
    for (int round = 0; round <= kRounds; ++round) {
      double bareUs = 0, sequencerUs = 0, bareCpuUs = 0, sequencerCpuUs = 0;
      for (int half = 0; half < 2; ++half) {
        const bool bareFirst = round % 2 == 0;
        const double cpuStart = ProcessCpuUs();
        const Clock::time_point start = Clock::now();
        if ((half == 0) == bareFirst) {
          BareClient client(sim.process.Port());
          if (!client.Connected() || !client.Exchange(kSteps)) {
            state.SkipWithError("no answer to the bare client");
            return;
          }
          bareUs = perStepUs(start, Clock::now());
          bareCpuUs = (ProcessCpuUs() - cpuStart) / kSteps;
        } else {
          if (!rig.Run()) {
            state.SkipWithError(rig.Error().c_str());
            return;
          }
          sequencerUs = perStepUs(start, Clock::now());
          sequencerCpuUs = (ProcessCpuUs() - cpuStart) / kSteps;
        }
      }
      if (round == 0) continue;  // warm-up
      bare.push_back(bareUs);
      sequencer.push_back(sequencerUs);
      ratio.push_back(sequencerUs / bareUs);
      bareCpu.push_back(bareCpuUs);
      sequencerCpu.push_back(sequencerCpuUs);
    }
  }
  state.counters["bare_us"] = Median(bare);
  state.counters["sequencer_us"] = Median(sequencer);
  state.counters["ratio"] = Median(ratio);
  state.counters["bare_cpu_us"] = Median(bareCpu);
  state.counters["sequencer_cpu_us"] = Median(sequencerCpu);
}
BENCHMARK(BM_SequencerVsBareClient)->ArgName("polling")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
