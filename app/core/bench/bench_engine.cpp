// Benchmarks of the step engine: overhead per step over a zero-latency channel, and the worker's CPU time while it waits.
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/GpibApi.h"
#include "kav/app/Channels.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/Sequencer.h"

namespace {

using namespace kav::app;

// Measures what the sequencer costs: the time per step when answers come at once, and the CPU time
// of its thread during a two-second wait. A Rig holds the application and its BenchItems, and each
// benchmark gives it channels that answer in process, or the real channel layer over replaced GPIB
// functions or a pseudo-terminal. The items' hooks run on the sequencer thread, so the thread
// clock read there is the worker's, not the benchmark's. Channels and items have to be in place
// before the sequencer starts.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Answers every query at once, in process.
class ZeroLatencyChannels : public ChannelSet {
public:
  explicit ZeroLatencyChannels(CKavroApp& app) : app_(app) {}
  void OpenInstruments() override {}
  void CloseInstruments() override {}
  bool SendCommands(int) override {
    const kav::StringList& list = app_.link->TesterCommands;
    // Only a query has an answer to wait for: "1;READ:POW?" gives true, an empty list or a command
    // without a question mark gives false.
    return !list.empty() && list.back().find('?') != std::string::npos;
  }
  void ArmAnswerWait(int) override {}
  bool WaitAnswer(int, uint32_t, EngineClock&) override { return true; }
  void ReadAnswer(int) override {}
  bool StoreAnswers(int) override {
    // The answer list and its count have to grow together.
    app_.link->TesterAnswers.emplace_back("+1.234E+00");
    ++app_.link->TesterAnswerCount;
    return true;
  }
  void ShowTimeoutMessage(int) override {}
  void AbortWait() override {}

private:
  CKavroApp& app_;
};

// An item of `steps` steps, each one query; hooks record the worker's CPU time.
class BenchItem : public TestItems {
public:
  BenchItem(std::string name, int steps) : name_(std::move(name)), steps_(steps) {}
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  // Matches the 16-byte measurement block that Rig::Add creates for each item.
  int32_t GetMeasDataSize(void*) override { return 16; }
  bool ExecuteTest(void* link, void*) override {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    if (onExecute) onExecute(l);
    if (query) l.TesterCommands.emplace_back("1;READ:POW?");
    return true;
  }
  bool EvaluateResult(void* link, void*, void*) override {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    if (onEvaluate) onEvaluate(l);
    // Clearing ItemDone asks for another step. With 3 steps it is cleared at StepNumber 0 and 1
    // and left alone at 2, which ends the item.
    if (l.StepNumber + 1 < steps_) l.ItemDone = false;
    return true;
  }
  std::function<void(SubModuleLink&)> onExecute;
  std::function<void(SubModuleLink&)> onEvaluate;
  bool query = true;

private:
  std::string name_;
  int steps_;
};

struct Rig {
  CKavroApp app;
  // Held by pointer, so the references Add returns and the raw pointers in loadedItems stay valid
  // when the vector grows.
  std::vector<std::unique_ptr<BenchItem>> items;

  Rig() {
    app.document = std::make_unique<CKavroDoc>();
    app.config->testerSerial.timeoutSec = 5;
    app.config->testerGpib.timeoutSec = 5;
  }
  // The thread has to end before anything it uses: items is declared after app and so destroyed
  // before it, and the sequencer is released ahead of the channels.
  ~Rig() {
    if (app.sequencer) {
      RequestStop(app);
      app.sequencer->Join();
    }
    app.sequencer.reset();
    app.channels.reset();
  }
  // Each list gets one entry per call, so an index means the same item in all of them.
  BenchItem& Add(const std::string& name, int steps) {
    items.push_back(std::make_unique<BenchItem>(name, steps));
    app.loadedItems.push_back(items.back().get());
    app.itemNames.push_back(name);
    app.document->idents.push_back(name);
    app.document->paramBlocks.emplace_back(8, 0);
    app.document->measBlocks.emplace_back(16, 0);
    return *items.back();
  }
  // Starts the sequencer directly, without StartRun, so the position in the sequence and the run
  // mode are set here. Without the reset a second iteration would begin where the first one ended.
  void Run() {
    SubModuleLink& l = *app.link;
    l.ItemIndex = 0;
    l.StepNumber = 0;
    l.ItemDone = false;
    app.runMode = RunModeRunning;
    GetSequencer(app).Start();
    app.sequencer->Join();
  }
};

void BM_EngineStep(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  Rig rig;
  rig.app.channels = std::make_shared<ZeroLatencyChannels>(rig.app);
  rig.Add("Basic Initializing", 1).query = false;
  rig.Add("Measure", steps);
  for (auto _ : state) rig.Run();
  // The rate is steps times iterations over the elapsed time, and kInvert turns it into time per
  // step: 10000 steps in a 20 ms iteration show as 2 us.
  state.counters["per_step"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Real time is needed because the work happens on the sequencer thread while this one sleeps in
// Join.
BENCHMARK(BM_EngineStep)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// ----- The same with the real channel layer over an in-process GPIB device that answers at once

constexpr char kInstantAnswer[] = "+1.234E+00\n";
// The driver functions take no context, so the size of the last transfer is kept globally; a write
// or a read sets it and InstantCount reports it.
int32_t g_instantCount = 0;
int InstantIbdev(int, int, int, int, int, int, const char*) { return 1; }
int InstantStatus() { return 0x100; }
int InstantIbwrt(int, const void*, int32_t count) {
  g_instantCount = count;
  return 0x2100;
}
// Gives a nonzero status byte at once, where NoMessageIbrsp gives 0 for "nothing yet".
int InstantIbrsp(int, char* statusByte) {
  *statusByte = 0x50;
  return 0x100;
}
int InstantIbrd(int, void* buffer, int32_t count) {
  // Leaves out the terminating null: a large buffer gets 11 bytes, a request for 4 gets 4.
  g_instantCount = std::min<int32_t>(count, static_cast<int32_t>(sizeof kInstantAnswer - 1));
  std::memcpy(buffer, kInstantAnswer, static_cast<size_t>(g_instantCount));
  return 0x2100;
}
int32_t InstantCount() { return g_instantCount; }
int InstantIbonl(int, int) { return 0x100; }

// Argument: 1 writes the traffic log (a file in a temporary folder), 0 does not.
void BM_EngineStepWithChannels(benchmark::State& state) {
  const int steps = 10000;
  Rig rig;
  ConfigRecord& c = *rig.app.config;
  // An array, not a pointer to a literal, because mkdtemp writes the folder's name into it.
  char pattern[] = "/tmp/kav_bench_engine_XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  c.programDir = pattern;
  c.debugLog = state.range(0) != 0 ? 1 : 0;
  c.gpibActive = 1;
  c.gpibUsePolling = 1;
  c.onTheFlyUpdate = 0;
  kav::GpibFunctions& g = rig.app.gpib;
  g.ibdev = &InstantIbdev;
  g.ThreadIbsta = &InstantStatus;
  g.ThreadIberr = &InstantStatus;
  g.ThreadIbcntl = &InstantCount;
  g.ibwrt = &InstantIbwrt;
  g.ibrsp = &InstantIbrsp;
  g.ibrd = &InstantIbrd;
  g.ibonl = &InstantIbonl;
  rig.app.receiveBuffer.assign(65535, 0);
  rig.app.channels = std::make_shared<InstrumentChannels>(rig.app);
  rig.Add("Basic Initializing", 1).query = false;
  rig.Add("Measure", steps);
  for (auto _ : state) {
    // Opening is timed too, but spread over the 10000 steps.
    rig.app.channels->OpenInstruments();  // the run closes them at its end
    rig.Run();
  }
  rig.app.channels.reset();
  std::filesystem::remove_all(pattern);
  state.counters["per_step"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineStepWithChannels)
    ->ArgName("log")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// ----- CPU of the worker while it waits 2 s

// A GPIB device that never has a message: every serial poll answers "nothing yet".
std::atomic<int> g_serialPolls{0};
int NoMessageIbrsp(int, char* statusByte) {
  // Relaxed order is enough for a plain count that is read after the worker has been joined.
  g_serialPolls.fetch_add(1, std::memory_order_relaxed);
  *statusByte = 0;
  return 0x100;
}
int GoodStatus() { return 0x100; }
int32_t NoCount() { return 0; }
int Ignore2(int, int) { return 0x100; }
int IgnoreWrite(int, const void*, int32_t) { return 0x100; }

// The value travels as the benchmark's argument, so "wait:0" in the report is SerialAnswer and
// "wait:3" is Delay.
enum class Wait { SerialAnswer, GpibPolledAnswer, Pause, Delay };

void BM_WorkerCpuWhileWaiting(benchmark::State& state) {
  const Wait what = static_cast<Wait>(state.range(0));
  double cpuMs = 0;
  g_serialPolls = 0;
  for (auto _ : state) {
    Rig rig;
    ConfigRecord& c = *rig.app.config;
    c.jumpToEndOfTest = 1;
    int master = -1;
    // Written on the worker through the hooks and read here after Join, which also has to come
    // before these locals go out of scope.
    std::atomic<double> start{0}, end{0};
    BenchItem& init = rig.Add("Basic Initializing", 1);
    init.query = false;
    BenchItem& a = rig.Add("Wait", 1);
    BenchItem& after = rig.Add("Test End", 1);
    after.query = false;
    // The end is noted only when this item executes, so the run has to get here even after an
    // answer has timed out.
    after.onExecute = [&](SubModuleLink&) { end = ThreadCpuMs(); };
    switch (what) {
      case Wait::SerialAnswer: {
        // The benchmark holds the master side and never writes to it, so the query sent to the
        // other side stays unanswered until the 2 s timeout.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        c.testerSerialDevice = ptsname(master);
        c.testerSerial.comPort = 1;
        c.testerSerial.baudRate = 115200;
        c.testerSerial.termination = TerminationLf;
        c.testerSerial.timeoutSec = 2;
        rig.app.channels = std::make_shared<InstrumentChannels>(rig.app);
        rig.app.channels->OpenInstruments();
        a.onExecute = [&](SubModuleLink&) { start = ThreadCpuMs(); };
        break;
      }
      case Wait::GpibPolledAnswer:
        c.gpibActive = 1;
        c.gpibUsePolling = 1;
        c.testerGpib.timeoutSec = 2;
        // A handle set by hand stands in for opening the device, so this case needs neither
        // OpenInstruments nor an ibdev.
        c.testerGpib.deviceHandle = 1;
        rig.app.gpib.ibrsp = &NoMessageIbrsp;
        rig.app.gpib.ibwrt = &IgnoreWrite;
        rig.app.gpib.ibonl = &Ignore2;
        rig.app.gpib.ThreadIbsta = &GoodStatus;
        rig.app.gpib.ThreadIberr = &GoodStatus;
        rig.app.gpib.ThreadIbcntl = &NoCount;
        rig.app.channels = std::make_shared<InstrumentChannels>(rig.app);
        a.onExecute = [&](SubModuleLink&) { start = ThreadCpuMs(); };
        break;
      case Wait::Pause:
        rig.app.channels = std::make_shared<ZeroLatencyChannels>(rig.app);
        a.query = false;
        a.onEvaluate = [&](SubModuleLink& l) {
          l.StepResult = StepPause;
          // Noted as the last act of the evaluation, so that little more than the pause is
          // counted.
          start = ThreadCpuMs();
        };
        break;
      case Wait::Delay:
        rig.app.channels = std::make_shared<ZeroLatencyChannels>(rig.app);
        a.query = false;
        a.onEvaluate = [&](SubModuleLink& l) {
          l.StepDelay = 2000;
          start = ThreadCpuMs();
        };
        break;
    }
    // Does by hand what Rig::Run does, because that would block in Join, and the paused run needs
    // this thread to resume it.
    SubModuleLink& l = *rig.app.link;
    l.ItemIndex = 0;
    l.StepNumber = 0;
    rig.app.runMode = RunModeRunning;
    GetSequencer(rig.app).Start();
    if (what == Wait::Pause) {
      // Resume after two seconds (a tool may sleep; it measures the worker, not itself).
      while (rig.app.runMode.load() != RunModePaused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::seconds(2));
      // Without this the paused run would never end and Join would not return.
      TogglePause(rig.app);
    }
    rig.app.sequencer->Join();
    cpuMs = end - start;
    // Closed only after the join, since closing the master hangs up the line the worker is waiting
    // on.
    if (master >= 0) close(master);
  }
  state.counters["worker_cpu_ms"] = cpuMs;
  if (what == Wait::GpibPolledAnswer) state.counters["serial_polls"] = g_serialPolls.load();
}
// One iteration already takes about two seconds by design; the result is the worker_cpu_ms
// counter, not the elapsed time.
BENCHMARK(BM_WorkerCpuWhileWaiting)
    ->ArgName("wait")
    ->Arg(static_cast<int>(Wait::SerialAnswer))
    ->Arg(static_cast<int>(Wait::GpibPolledAnswer))
    ->Arg(static_cast<int>(Wait::Pause))
    ->Arg(static_cast<int>(Wait::Delay))
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
