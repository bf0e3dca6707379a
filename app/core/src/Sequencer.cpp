// The sequencer thread: states of a step, the StepResult rules, jumps, the test-end search, pauses, delays and the end of a run.
#include "kav/app/Sequencer.h"

#include <sys/prctl.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "kav/Messages.h"
#include "kav/Trace.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"

namespace kav::app {

namespace {

constexpr unsigned long kTimerSlackNs = 1000;
constexpr const char* kTestEnd = "Test End";
constexpr const char* kExtendedTestEnd = "Extended Test End";

bool IsTestEnd(const std::string& ident) { return ident == kTestEnd || ident == kExtendedTestEnd; }

void* BlockAt(std::vector<Block>& blocks, int index) {
  if (index < 0 || index >= static_cast<int>(blocks.size()) || blocks[index].empty()) return nullptr;
  return blocks[index].data();
}

// One compare-and-swap transition: from any value `allowed` accepts to `to`.
template <typename Allowed>
bool Transition(std::atomic<int>& mode, Allowed allowed, int to) {
  int current = mode.load();
  while (allowed(current)) {
    if (mode.compare_exchange_weak(current, to)) return true;
  }
  return false;
}

bool CompareAndSwap(std::atomic<int>& mode, int from, int to) { return mode.compare_exchange_strong(from, to); }

}  // namespace

// ===== Run-mode transitions

bool RequestStop(CKavroApp& app) {
  const bool changed = Transition(
      app.runMode,
      [](int m) {
        return m == RunModeRunning || m == RunModePauseRequested || m == RunModePaused || m == RunModeSingleStep;
      },
      RunModeStopRequested);
  if (changed && app.sequencer) app.sequencer->Wake();
  return changed;
}

bool TogglePause(CKavroApp& app) {
  int current = app.runMode.load();
  for (;;) {
    int to;
    if (current == RunModeRunning) {
      to = RunModePauseRequested;
    } else if (current == RunModePauseRequested || current == RunModePaused || current == RunModeSingleStep) {
      to = RunModeRunning;
    } else {
      return false;  // a stop, an idle program or a failed start stay as they are
    }
    if (app.runMode.compare_exchange_weak(current, to)) break;
  }
  if (app.sequencer) app.sequencer->Wake();
  return true;
}

bool RequestSingleStep(CKavroApp& app) {
  if (!CompareAndSwap(app.runMode, RunModePaused, RunModeSingleStep)) return false;
  if (app.sequencer) app.sequencer->Wake();
  return true;
}

bool BeginRun(CKavroApp& app, int mode) {
  if (mode != RunModeRunning && mode != RunModeSingleStep) return false;
  return CompareAndSwap(app.runMode, RunModeIdle, mode);
}

void RequestStopFromRun(CKavroApp& app) {
  Transition(
      app.runMode,
      [](int m) { return m != RunModeStopRequested && m != RunModeIdle && m != RunModeInitFailed; },
      RunModeStopRequested);
}

void RequestPauseFromRun(CKavroApp& app) {
  Transition(app.runMode, [](int m) { return m == RunModeRunning; }, RunModePauseRequested);
}

Sequencer& GetSequencer(CKavroApp& app) {
  if (!app.sequencer) app.sequencer = std::make_shared<Sequencer>(app);
  return *app.sequencer;
}

// ===== Sequencer

Sequencer::Sequencer(CKavroApp& app, std::unique_ptr<EngineClock> clock)
    : app_(app), clock_(clock ? std::move(clock) : std::make_unique<SystemEngineClock>()) {}

Sequencer::~Sequencer() {
  if (thread_.joinable()) {
    if (running_.load()) {
      kav::app::RequestStop(app_);
      Wake();
    }
    Join();
  }
}

bool Sequencer::Start() {
  if (running_.load() && !ending_.load()) return false;
  Join();
  ending_.store(false);
  if (!app_.document || app_.link == nullptr || app_.config == nullptr) return false;
  const int mode = Mode();
  if (mode != RunModeRunning && mode != RunModeSingleStep && mode != RunModeInitFailed) return false;
  GetChannels(app_);
  channels_ = app_.channels;
  state_.store(StateDispatch);
  itemIndex_.store(app_.link->ItemIndex);
  stepNumber_.store(app_.link->StepNumber);
  activeChannel_.store(0);
  stepsStarted_.store(0);
  channel_ = 0;
  stepTimeoutMs_ = 0;
  answerAwaited_ = false;
  cachedIndex_ = -1;
  cachedIdent_.clear();
  cachedItem_ = nullptr;
  {
    std::lock_guard<std::mutex> lock(itemEndMutex_);
    itemEndHandlers_.clear();
  }
  running_.store(true);
  try {
    thread_ = std::thread([this] {
      Run();
      running_.store(false, std::memory_order_release);
    });
  } catch (const std::system_error& error) {
    kav::Trace("Kavro: the sequencer thread cannot be started: %s\n", error.what());
    running_.store(false);
    return false;
  }
  return true;
}

void Sequencer::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Sequencer::Wake() {
  // The port first: once the clock wakes the thread, it may end the run at once.
  if (Mode() == RunModeStopRequested && channels_) channels_->AbortWait();
  clock_->Interrupt();
}

void Sequencer::SetInvalidateHandler(std::function<void()> handler) {
  auto shared = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
  std::lock_guard<std::mutex> lock(invalidateMutex_);
  invalidate_ = std::move(shared);
}

void Sequencer::Invalidate() {
  std::shared_ptr<const std::function<void()>> handler;
  {
    std::lock_guard<std::mutex> lock(invalidateMutex_);
    handler = invalidate_;
  }
  if (handler) (*handler)();
}

bool Sequencer::WhenItemEnds(std::function<void()> handler) {
  if (!handler) return false;
  std::lock_guard<std::mutex> lock(itemEndMutex_);
  if (!running_.load() || ending_.load()) return false;
  itemEndHandlers_.push_back(std::move(handler));
  return true;
}

void Sequencer::ItemEnded() {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard<std::mutex> lock(itemEndMutex_);
    handlers.swap(itemEndHandlers_);
  }
  for (const auto& handler : handlers) handler();
}

int Sequencer::Mode() const { return app_.runMode.load(); }

void Sequencer::Publish() {
  itemIndex_.store(app_.link->ItemIndex, std::memory_order_relaxed);
  stepNumber_.store(app_.link->StepNumber, std::memory_order_relaxed);
}

TestItems* Sequencer::ItemAt(int index) {
  const CKavroDoc& doc = *app_.document;
  if (index < 0 || index >= static_cast<int>(doc.idents.size())) return nullptr;
  const std::string& ident = doc.idents[index];
  // The loaded items do not change during a run; the ident is compared all the same, so a
  // changed document is looked up afresh.
  if (index != cachedIndex_ || ident != cachedIdent_) {
    cachedItem_ = app_.FindTestItem(ident);
    cachedIndex_ = index;
    cachedIdent_ = ident;
  }
  return cachedItem_;
}

void Sequencer::Run() {
  // The pauses between two serial polls of an instrument are a few dozen microseconds at
  // first; the default timer slack of the thread (50 us) would stretch each one that much.
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
  state_.store(StateDispatch);
  for (;;) {
    switch (state_.load(std::memory_order_relaxed)) {
      case StateDispatch: Dispatch(); break;
      case StateArmWait: ArmWait(); break;
      case StatePoll: Poll(); break;
      case StateRead: Read(); break;
      case StateEvaluate: Evaluate(); break;
      case StateDelay: Delay(); break;
      case StateTimeout: Timeout(); break;
      default: state_.store(StateDispatch); break;
    }
    // The thread's own end comes first: once it has made the run idle, the next run may
    // already have left idle again, and that run belongs to a new thread.
    if (ending_.load() || Mode() == RunModeIdle) break;
  }
}

// ----- State 1

void Sequencer::Dispatch() {
  switch (Mode()) {
    case RunModePauseRequested:
      Invalidate();
      // A stop that came meanwhile wins; the next pass sees it.
      CompareAndSwap(app_.runMode, RunModePauseRequested, RunModePaused);
      return;
    case RunModeStopRequested:
      EndOfRun();
      return;
    case RunModeInitFailed:
      ItemEnded();
      channels_->CloseInstruments();
      ending_.store(true);
      if (!CompareAndSwap(app_.runMode, RunModeInitFailed, RunModeIdle)) ending_.store(false);
      return;
    case RunModePaused:
      clock_->WaitForInterrupt();
      return;
    case RunModeIdle:
      return;
    case RunModeSingleStep:
      // Exactly one step runs before the pause; a stop or pause command that came first wins.
      if (!CompareAndSwap(app_.runMode, RunModeSingleStep, RunModePauseRequested)) return;
      StartStep();
      return;
    default:
      StartStep();
      return;
  }
}

void Sequencer::StartStep() {
  SubModuleLink& link = *app_.link;
  link.StepResult = StepContinue;
  link.ItemDone = true;
  link.TransferFlags = 0;
  if (!ExecuteStep()) {
    RequestStopFromRun(app_);
    return;
  }
  answerAwaited_ = channels_->SendCommands(channel_);
  if (channels_->ConnectionLost()) {
    LeaveLostConnection();
    return;
  }
  state_.store(StateArmWait, std::memory_order_relaxed);
}

bool Sequencer::ExecuteStep() {
  SubModuleLink& link = *app_.link;
  const ConfigRecord& config = *app_.config;
  CKavroDoc& doc = *app_.document;
  link.ItemCount = static_cast<int32_t>(doc.idents.size());
  if (link.ItemIndex < 0 || link.ItemIndex >= link.ItemCount) return false;
  TestItems* item = ItemAt(link.ItemIndex);
  if (item == nullptr) {
    kav::Trace("Kavro: no loaded item is called '%s'; the run ends\n", doc.idents[link.ItemIndex].c_str());
    return false;
  }
  Publish();
  stepsStarted_.fetch_add(1, std::memory_order_acq_rel);
  try {
    item->ExecuteTest(&link, BlockAt(doc.paramBlocks, link.ItemIndex));
  } catch (...) {
    kav::Trace("Kavro: item '%s' failed in its step %d; the run ends\n", doc.idents[link.ItemIndex].c_str(),
               static_cast<int>(link.StepNumber));
    return false;
  }

  uint32_t timeoutSec = 0;
  bool chosen = true;
  if (!link.TesterCommands.empty()) {
    if (config.gpibActive) {
      channel_ = ChannelTesterGpib;
      timeoutSec = config.testerGpib.timeoutSec;
    } else {
      channel_ = ChannelTesterSerial;
      timeoutSec = config.testerSerial.timeoutSec;
    }
  } else if (!link.Aux1Commands.empty()) {
    // The two auxiliary channels take the time-outs of ports 1 and 2, whatever port their name selects.
    channel_ = ChannelAux1;
    timeoutSec = config.auxGpib[0].timeoutSec;
  } else if (!link.Aux2Commands.empty()) {
    channel_ = ChannelAux2;
    timeoutSec = config.auxGpib[1].timeoutSec;
  } else if (!link.AuxSerialCommands.empty()) {
    channel_ = ChannelAuxSerial;
    timeoutSec = config.auxSerial.timeoutSec;
  } else {
    chosen = false;  // channel and time-out stay those of the previous step
  }
  if (chosen) stepTimeoutMs_ = timeoutSec * 1000u;
  activeChannel_.store(channel_, std::memory_order_relaxed);
  return true;
}

// ----- State 3

void Sequencer::ArmWait() {
  if (!answerAwaited_) {
    state_.store(StateEvaluate, std::memory_order_relaxed);
    return;
  }
  waitStartTick_ = clock_->NowMs();
  if (!app_.config->demoMode) channels_->ArmAnswerWait(channel_);
  state_.store(StatePoll, std::memory_order_relaxed);
}

// ----- State 5

void Sequencer::Poll() {
  const int mode = Mode();
  if (mode == RunModeStopRequested || mode == RunModeIdle) {
    state_.store(StateDispatch, std::memory_order_relaxed);
    return;
  }
  const uint32_t elapsed = clock_->NowMs() - waitStartTick_;
  if (elapsed > stepTimeoutMs_) {
    state_.store(StateTimeout, std::memory_order_relaxed);
    return;
  }
  if (app_.config->demoMode) {
    state_.store(StateRead, std::memory_order_relaxed);
    return;
  }
  // Blocks until the answer is there, the time-out is passed or a run command wakes the thread.
  const uint32_t remaining = stepTimeoutMs_ - elapsed + 1;
  if (channels_->WaitAnswer(channel_, remaining, *clock_)) state_.store(StateRead, std::memory_order_relaxed);
}

// ----- State 6

void Sequencer::Read() {
  if (!app_.config->demoMode) {
    channels_->ReadAnswer(channel_);
    if (!channels_->StoreAnswers(channel_)) {
      if (channels_->ConnectionLost()) {
        LeaveLostConnection();
        return;
      }
      // The step runs again after the pause: its commands are queued afresh then.
      ClearCommandLists();
      state_.store(StateDispatch, std::memory_order_relaxed);
      return;
    }
  }
  state_.store(StateEvaluate, std::memory_order_relaxed);
}

// ----- State 7

void Sequencer::Evaluate() {
  if (Mode() == RunModeStopRequested) {
    state_.store(StateDispatch, std::memory_order_relaxed);
    return;
  }
  SubModuleLink& link = *app_.link;
  const ConfigRecord& config = *app_.config;
  EvaluateStep();
  if (config.onTheFlyUpdate.load() && !(link.ViewMode.load() & ViewNoRefresh)) Invalidate();
  link.ViewMode.fetch_and(~static_cast<int32_t>(ViewNoRefresh));
  if (link.AutosaveRequest) {
    link.AutosaveRequest = false;
    kav::SendToMainWindow(kav::UM_RUN_FINISHED, 0, 0);
  }
  {
    // After the sends above: the handlers of UM_RUN_FINISHED read the report.
    std::unique_lock<std::mutex> report(app_.reportMutex);
    ApplyStepResult();
  }
  if (link.StepDelay != 0) {
    waitStartTick_ = clock_->NowMs();
    state_.store(StateDelay, std::memory_order_relaxed);
  } else {
    state_.store(StateDispatch, std::memory_order_relaxed);
  }
}

bool Sequencer::EvaluateStep() {
  SubModuleLink& link = *app_.link;
  const ConfigRecord& config = *app_.config;
  CKavroDoc& doc = *app_.document;
  const int index = link.ItemIndex;
  if (index < 0 || index >= static_cast<int>(doc.idents.size())) return false;
  TestItems* item = ItemAt(index);
  if (item == nullptr) return false;
  try {
    // The painter reads this item's block meanwhile (see CKavroApp::reportMutex).
    std::unique_lock<std::mutex> report(app_.reportMutex);
    if (config.demoMode)
      item->DemoResult(&link, BlockAt(doc.paramBlocks, index), BlockAt(doc.measBlocks, index));
    else
      item->EvaluateResult(&link, BlockAt(doc.paramBlocks, index), BlockAt(doc.measBlocks, index));
  } catch (...) {
    kav::Trace("Kavro: item '%s' failed evaluating its step %d; the run ends\n", doc.idents[index].c_str(),
               static_cast<int>(link.StepNumber));
    RequestStopFromRun(app_);
    return false;
  }
  // Stop on the first failure: the run goes on at the test end, whose items are not cut short.
  if ((config.reportSetting.load() & ReportStopOnFail) && link.FailedCount.load() > 0) {
    if (config.jumpToEndOfTest.load()) {
      if (!IsTestEnd(doc.idents[index])) {
        link.StepResult = StepToTestEnd;
        link.ItemDone = true;
      }
    } else {
      RequestStopFromRun(app_);
    }
  }
  return true;
}

void Sequencer::ApplyStepResult() {
  SubModuleLink& link = *app_.link;
  const int result = link.StepResult;
  // A jump to the test end from a step that is not the item's last ends the item as well.
  const bool ended = link.ItemDone || result == StepToTestEnd;
  // Stop on fail sends the run there with its failure already counted; any other jump there is
  // an item's stop on an error.
  const bool stopOnFail = (app_.config->reportSetting.load() & ReportStopOnFail) && link.FailedCount.load() > 0;
  if (result == StepToTestEnd && app_.config->jumpToEndOfTest.load() && !stopOnFail)
    CutShort(link.ItemIndex, RunCutItemStop);
  if (link.ItemDone) {
    ClearCommandLists();
    ClearAnswerLists();
    link.ItemDone = false;
    link.StepNumber = 0;
    if (result == StepJumpBack) {
      link.ItemIndex = JumpBackTo(link.JumpTarget, link.ItemIndex);
      link.FailedCount = 0;
      link.PassedCount = 0;
      link.RunCutPosition = -1;
      link.RunCutReason = RunCutNone;
    } else if (result == StepJumpForward) {
      link.ItemIndex = JumpForwardTo(link.JumpTarget, link.ItemIndex);
    } else {
      ++link.ItemIndex;
    }
  } else {
    if (result == StepContinue) ++link.StepNumber;
    // The answers stay: a later step of the same item may read them.
    ClearCommandLists();
  }
  if (result == StepToTestEnd) {
    if (app_.config->jumpToEndOfTest.load())
      link.ItemIndex = EndOfTestPosition(link.ItemIndex);
    else
      RequestStopFromRun(app_);
  } else if (result == StepPause) {
    RequestPauseFromRun(app_);
  }
  Publish();
  if (ended) ItemEnded();
}

void Sequencer::CutShort(int index, int32_t reason) {
  SubModuleLink& link = *app_.link;
  const CKavroDoc& doc = *app_.document;
  // A test end's own steps are the end of the run, not a cut.
  if (index >= 0 && index < static_cast<int>(doc.idents.size()) && IsTestEnd(doc.idents[index])) return;
  // The first cut names the run's cause; what follows is the test end's own business.
  if (link.RunCutReason == RunCutNone) {
    link.RunCutPosition = index;
    link.RunCutReason = reason;
  }
  // One failed result, so that the test end's count, the autosave's name and the yield agree
  // that the device was not shown to pass; a failure already counted says so already.
  if (link.FailedCount.load() == 0) link.FailedCount = 1;
}

// ----- States 10 and 11

void Sequencer::Delay() {
  SubModuleLink& link = *app_.link;
  const int64_t delay = link.StepDelay;
  const uint32_t elapsed = clock_->NowMs() - waitStartTick_;
  // No next step runs after a stop, so there is nothing to wait for.
  if (static_cast<int64_t>(elapsed) >= delay || Mode() == RunModeStopRequested) {
    link.StepDelay = 0;
    state_.store(StateDispatch, std::memory_order_relaxed);
    return;
  }
  clock_->WaitFor(static_cast<uint32_t>(delay - static_cast<int64_t>(elapsed)));
}

void Sequencer::JumpToTestEnd(int32_t reason) {
  SubModuleLink& link = *app_.link;
  CutShort(link.ItemIndex, reason);
  ClearCommandLists();
  ClearAnswerLists();
  link.ItemDone = false;
  link.ItemIndex = EndOfTestPosition(link.ItemIndex);
  link.StepNumber = 0;
  Publish();
  ItemEnded();
  state_.store(StateDispatch, std::memory_order_relaxed);
}

void Sequencer::LeaveLostConnection() {
  if (app_.config->jumpToEndOfTest.load()) {
    // As after a time-out: the phone counts failed and the report is finished and autosaved.
    JumpToTestEnd(channel_ == ChannelAux1   ? RunCutLostAux1
                  : channel_ == ChannelAux2 ? RunCutLostAux2
                                            : RunCutLostTester);
    return;
  }
  // Paused (the channels said why): resuming repeats the step, which queues its commands afresh.
  ClearCommandLists();
  state_.store(StateDispatch, std::memory_order_relaxed);
}

void Sequencer::Timeout() {
  if (app_.config->jumpToEndOfTest.load()) {
    JumpToTestEnd(RunCutNoAnswer);
    return;
  }
  RequestPauseFromRun(app_);
  state_.store(StateDispatch, std::memory_order_relaxed);
  // Resuming repeats the step, which queues its commands afresh.
  ClearCommandLists();
  channels_->ShowTimeoutMessage(channel_);
}

// ----- End of a run

void Sequencer::EndOfRun() {
  const ConfigRecord& config = *app_.config;
  Invalidate();
  ItemEnded();
  channels_->CloseInstruments();
  kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0);
  kav::SendToMainWindow(kav::UM_SHOW_PICTURE, 0, 0);
  if ((config.barcodeOptions & BarcodeScanAtStart) || (config.options.load() & OptionSelectionAtStart))
    kav::PostToMainWindow(kav::UM_RESTART_SEQUENCE, 0, 0);
  // Only this thread leaves a stop request, and the run is over whatever came meanwhile.
  ending_.store(true);
  app_.runMode.store(RunModeIdle);
}

// ----- Searches in the document's idents

int Sequencer::JumpBackTo(const std::string& name, int start) {
  CKavroDoc& doc = *app_.document;
  const int n = static_cast<int>(doc.idents.size());
  app_.link->ItemCount = n;
  if (start < 0 || start >= n) start = n;
  int result = 0;
  for (int i = std::min(start, n - 1); i >= 1; --i) {
    if (doc.idents[i] == name) {
      result = i;
      break;
    }
  }
  // The items run again from scratch; the one that asked for the jump keeps its block.
  for (int i = result; i < start && i < static_cast<int>(doc.measBlocks.size()); ++i)
    std::fill(doc.measBlocks[i].begin(), doc.measBlocks[i].end(), 0);
  return result;
}

int Sequencer::JumpForwardTo(const std::string& name, int start) {
  CKavroDoc& doc = *app_.document;
  const int n = static_cast<int>(doc.idents.size());
  app_.link->ItemCount = n;
  if (start < 0 || start >= n) start = n;
  for (int i = start; i < n; ++i)
    if (doc.idents[i] == name) return i;
  return n;
}

int Sequencer::FindEndOfTest(int start) {
  const CKavroDoc& doc = *app_.document;
  const int n = static_cast<int>(doc.idents.size());
  app_.link->ItemCount = n;
  if (start < 0 || start >= n) start = n;
  for (int i = start; i < n; ++i) {
    if (doc.idents[i] == kTestEnd) return 1;
    if (doc.idents[i] == kExtendedTestEnd) return 2;
  }
  return 0;
}

int Sequencer::EndOfTestPosition(int start) {
  return FindEndOfTest(start) == 2 ? JumpForwardTo(kExtendedTestEnd, start) : JumpForwardTo(kTestEnd, start);
}

void Sequencer::ClearCommandLists() {
  SubModuleLink& link = *app_.link;
  link.TesterCommands.clear();
  link.TesterCommandIndex = link.TesterCommandLength = 0;
  link.Aux1Commands.clear();
  link.Aux1CommandIndex = link.Aux1CommandLength = 0;
  link.Aux2Commands.clear();
  link.Aux2CommandIndex = link.Aux2CommandLength = 0;
  link.AuxSerialCommands.clear();
  link.AuxSerialCommandIndex = link.AuxSerialCommandLength = 0;
  link.Aux1DeviceName.clear();
  link.Aux2DeviceName.clear();
}

void Sequencer::ClearAnswerLists() {
  SubModuleLink& link = *app_.link;
  link.TesterAnswers.clear();
  link.TesterAnswerCount = link.TesterAnswerLength = 0;
  link.Aux1Answers.clear();
  link.Aux1AnswerCount = link.Aux1AnswerLength = 0;
  link.Aux2Answers.clear();
  link.Aux2AnswerCount = link.Aux2AnswerLength = 0;
  link.AuxSerialAnswers.clear();
  link.AuxSerialAnswerCount = link.AuxSerialAnswerLength = 0;
}

}  // namespace kav::app
