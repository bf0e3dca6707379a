// The sequencer thread: the step engine that runs a sequence's items against the channels, and the run-mode transitions.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kav/app/Channels.h"
#include "kav/app/KavroApp.h"

namespace kav::app {

// SequencerState: the handler the engine runs next.
enum SequencerState : int {
  StateDispatch = 1,
  StateArmWait = 3,
  StatePoll = 5,
  StateRead = 6,
  StateEvaluate = 7,
  StateDelay = 10,
  StateTimeout = 11,
};

// ---- Run-mode transitions. Every change is a compare-and-swap, so that a stop request is
// never overwritten by a pause or single-step write of another thread. The user-interface
// commands wake the sequencer thread through `app.sequencer` when one exists.

// Stop: running, pause requested, paused or single step → stop requested.
bool RequestStop(CKavroApp& app);
// Pause: running → pause requested; paused (or a pause or single step still pending) → running.
bool TogglePause(CKavroApp& app);
// Step while paused: paused → single step (exactly one more step runs, then the run pauses).
bool RequestSingleStep(CKavroApp& app);
// Start, or Step while idle: idle → running (RunModeRunning) or single step (RunModeSingleStep);
// the caller then selects the sequence (Start) and calls the run start. Only these leave idle.
bool BeginRun(CKavroApp& app, int mode);
// The sequencer thread's own requests: a stop from any run mode but idle, stop requested
// and initialisation failed; a pause only from running.
void RequestStopFromRun(CKavroApp& app);
void RequestPauseFromRun(CKavroApp& app);

class Sequencer;
// The step engine of the application (its `sequencer`), created at first use.
Sequencer& GetSequencer(CKavroApp& app);

// One SequencerThread per run. Start() begins the thread after the run start has opened the
// instruments, reset the link and filled the report document; the thread ends when it sets
// the run mode to idle. The window reads the published state below, never the link.
class Sequencer {
public:
  // Null clock: the system clock.
  explicit Sequencer(CKavroApp& app, std::unique_ptr<EngineClock> clock = nullptr);
  // Requests a stop and waits for a running thread.
  ~Sequencer();
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  // Starts the thread of a new run (run mode 1, 7 or 6; the document must exist). False when
  // a run is still going on or there is nothing to run. Joins the previous thread, which has
  // made its run idle and is returning.
  bool Start();
  // Waits until the thread has ended (returns at once without one).
  void Join();
  bool Running() const { return running_.load(std::memory_order_acquire); }

  // The run commands (see the free functions above).
  bool RequestStop() { return kav::app::RequestStop(app_); }
  bool RequestPause() { return TogglePause(app_); }
  bool SingleStep() { return RequestSingleStep(app_); }
  // Wakes the thread after the run mode was changed: a pause ends, a wait re-checks, and a
  // stop also aborts a blocked port operation. Any thread.
  void Wake();

  // The main window's refresh: called on the sequencer thread to invalidate the main window,
  // background included (at a pause, at the end of a run, after each evaluated step while
  // reports update on the fly). It must only queue the repaint, never wait for the window.
  void SetInvalidateHandler(std::function<void()> handler);

  // Calls `handler` once, on the sequencer thread, when the item that runs now ends, however it
  // ends: its last step or a jump, a time-out's jump to the test end, a stop or a failure that
  // ends the run. Without a run it is not kept and the answer is false. A window an item opened
  // closes with the item this way; the handler must only queue work for the window, never wait
  // for it. Any thread.
  bool WhenItemEnds(std::function<void()> handler);

  // Published for the window (any thread).
  int State() const { return state_.load(std::memory_order_relaxed); }
  int ItemIndex() const { return itemIndex_.load(std::memory_order_relaxed); }
  int StepNumber() const { return stepNumber_.load(std::memory_order_relaxed); }
  int ActiveChannel() const { return activeChannel_.load(std::memory_order_relaxed); }
  // Steps begun (ExecuteTest calls) in the current or last run.
  uint64_t StepsStarted() const { return stepsStarted_.load(std::memory_order_acquire); }

  EngineClock& Clock() { return *clock_; }

private:
  void Run();
  void Dispatch();
  void StartStep();
  bool ExecuteStep();
  void ArmWait();
  void Poll();
  void Read();
  void Evaluate();
  bool EvaluateStep();
  void ApplyStepResult();
  // The run goes on at the test end before item `index` was done: the device counts as failed.
  void CutShort(int index, int32_t reason);
  void Delay();
  void Timeout();
  // Ends the item at hand and goes on at the test end, noting why the run was cut short.
  void JumpToTestEnd(int32_t reason);
  // After the channels found this step's device gone: the test end with "Jump To EndOfTest",
  // else the pause they requested, the step to be repeated.
  void LeaveLostConnection();
  void EndOfRun();
  int JumpBackTo(const std::string& name, int start);
  int JumpForwardTo(const std::string& name, int start);
  int FindEndOfTest(int start);
  int EndOfTestPosition(int start);
  void ClearCommandLists();
  void ClearAnswerLists();
  void Invalidate();
  void ItemEnded();
  void Publish();
  int Mode() const;
  TestItems* ItemAt(int index);

  CKavroApp& app_;
  std::unique_ptr<EngineClock> clock_;
  std::shared_ptr<ChannelSet> channels_;  // of the running run
  std::thread thread_;
  std::atomic<bool> running_{false};
  // Set just before the thread makes the run idle: a start that follows at once only has
  // to wait for the thread's return, not for a run.
  std::atomic<bool> ending_{false};

  std::mutex invalidateMutex_;
  // Shared, so that a refresh takes a reference under the lock rather than a copy.
  std::shared_ptr<const std::function<void()>> invalidate_;

  std::mutex itemEndMutex_;
  std::vector<std::function<void()>> itemEndHandlers_;

  std::atomic<int> state_{StateDispatch};
  std::atomic<int> itemIndex_{0};
  std::atomic<int> stepNumber_{0};
  std::atomic<int> activeChannel_{0};
  std::atomic<uint64_t> stepsStarted_{0};

  // Thread-owned values of the running step.
  uint32_t stepTimeoutMs_ = 0;
  bool answerAwaited_ = false;
  uint32_t waitStartTick_ = 0;
  int channel_ = 0;
  // The item of the last position looked up: a step of the same item (the usual case) finds it
  // without searching the loaded items by name.
  int cachedIndex_ = -1;
  std::string cachedIdent_;
  TestItems* cachedItem_ = nullptr;
};

}  // namespace kav::app
