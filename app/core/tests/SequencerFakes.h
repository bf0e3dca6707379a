// Fakes for the step engine's tests: a clock whose time moves only when the engine waits, scripted channels and items, a fixture.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/app/AppStrings.h"
#include "kav/app/Channels.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/Sequencer.h"

namespace seqtest {

// Virtual milliseconds: a timed wait passes its whole time at once unless an interrupt is
// pending; waiting for an interrupt blocks for real.
class FakeClock : public kav::app::EngineClock {
public:
  explicit FakeClock(uint32_t start = 0) : now_(start) {}
  uint32_t NowMs() override { return now_.load(); }
  bool WaitFor(uint32_t ms) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (interrupted_) {
        interrupted_ = false;
        return true;
      }
    }
    // A wait of no time returns at once, and a caller that loops on it spins. It is counted,
    // and a millisecond passes as it would while the thread spins, so that the loop ends.
    if (ms == 0) {
      zeroWaits_.fetch_add(1);
      ms = 1;
    }
    now_.fetch_add(ms);
    return false;
  }
  void WaitForInterrupt() override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++blockedWaits_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return interrupted_; });
    interrupted_ = false;
  }
  void Interrupt() override {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }
  void Advance(uint32_t ms) { now_.fetch_add(ms); }
  // Blocks until the engine has started its `count`-th wait for an interrupt (it is paused).
  void AwaitBlockedWaits(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return blockedWaits_ >= count; });
  }
  int BlockedWaits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockedWaits_;
  }
  // Timed waits asked for no time at all.
  int ZeroWaits() const { return zeroWaits_.load(); }

private:
  std::atomic<uint32_t> now_;
  std::atomic<int> zeroWaits_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool interrupted_ = false;
  int blockedWaits_ = 0;
};

// A shared record of what happened, in order, from every thread.
class EventLog {
public:
  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  int Count(const std::string& event) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(events_.begin(), events_.end(), event));
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// How the fake instrument answers the last command of a step.
struct FakeAnswer {
  enum Kind { Answer, Never, ReadError, BlockUntilWoken } kind = Answer;
  std::string text = "OK";
  uint32_t delayMs = 0;     // virtual time until the answer is there
  // Answer: how often the instrument's status is looked at; the answer is seen at the first
  // look at or after its arrival. 0: seen the moment it arrives.
  uint32_t lookEveryMs = 0;
  bool answerAfterWake = false;  // BlockUntilWoken: answer once woken (else stay unanswered)
};

// A channel set without instruments: records every list it is asked to send, answers from a
// script, zero latency unless the script says otherwise.
class FakeChannels : public kav::app::ChannelSet {
public:
  struct Sent {
    int channel;
    int itemIndex;
    int stepNumber;
    kav::StringList commands;
  };

  FakeChannels(CKavroApp& app, EventLog& events) : app_(app), events_(events) {}

  // Answers by channel and command; the default answers "OK" at once.
  std::function<FakeAnswer(int channel, const std::string& command)> answerer;

  void OpenInstruments() override { events_.Add("open"); }
  void CloseInstruments() override { events_.Add("close"); }

  bool SendCommands(int channel) override {
    SubModuleLink& link = *app_.link;
    kav::StringList* list = ListOf(link, channel);
    if (list == nullptr || list->empty()) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sent_.push_back({channel, link.ItemIndex, link.StepNumber, *list});
    }
    const std::string& last = list->back();
    pending_ = answerer ? answerer(channel, last) : FakeAnswer{};
    remainingMs_ = pending_.delayMs;
    return last.find('?') != std::string::npos;
  }
  void ArmAnswerWait(int) override {}
  bool WaitAnswer(int, uint32_t maxWaitMs, kav::app::EngineClock& clock) override {
    switch (pending_.kind) {
      case FakeAnswer::Never:
        clock.WaitFor(maxWaitMs);
        return false;
      case FakeAnswer::BlockUntilWoken: {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++blockedWaits_;
        }
        waiting_.notify_all();
        clock.WaitForInterrupt();
        if (pending_.answerAfterWake) pending_.kind = FakeAnswer::Answer;
        return false;
      }
      default:
        break;
    }
    if (remainingMs_ == 0) return true;
    if (pending_.lookEveryMs != 0) {
      // The wait ends at the next look or at its limit; what arrived meanwhile is seen at the
      // look that follows.
      const uint32_t slice = std::min(pending_.lookEveryMs, maxWaitMs);
      if (!clock.WaitFor(slice)) remainingMs_ -= std::min(remainingMs_, slice);
      return false;
    }
    const uint32_t slice = std::min(remainingMs_, maxWaitMs);
    if (!clock.WaitFor(slice)) remainingMs_ -= slice;
    return remainingMs_ == 0;
  }
  void ReadAnswer(int) override {}
  bool StoreAnswers(int channel) override {
    SubModuleLink& link = *app_.link;
    if (pending_.kind == FakeAnswer::ReadError) {
      kav::app::RequestPauseFromRun(app_);
      kav::MessageBox(kav::app::AppString(kav::app::IDS_GPIB_READ_TESTER));
      return false;
    }
    switch (channel) {
      case kav::app::ChannelTesterGpib:
      case kav::app::ChannelTesterSerial:
        link.TesterAnswers.push_back(pending_.text);
        ++link.TesterAnswerCount;
        break;
      case kav::app::ChannelAux1:
        link.Aux1Answers.push_back(pending_.text);
        ++link.Aux1AnswerCount;
        break;
      case kav::app::ChannelAux2:
        link.Aux2Answers.push_back(pending_.text);
        ++link.Aux2AnswerCount;
        break;
      default:
        link.AuxSerialAnswers.push_back(pending_.text);
        ++link.AuxSerialAnswerCount;
        break;
    }
    return true;
  }
  void ShowTimeoutMessage(int channel) override { events_.Add(kav::Format("timeout message %d", channel)); }
  void AbortWait() override { aborts_.fetch_add(1); }

  std::vector<Sent> SentLists() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  int Aborts() const { return aborts_.load(); }
  // Blocks until the engine has entered its `count`-th blocking wait for an answer.
  void AwaitBlockedWaits(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.wait(lock, [&] { return blockedWaits_ >= count; });
  }

  static kav::StringList* ListOf(SubModuleLink& link, int channel) {
    switch (channel) {
      case kav::app::ChannelTesterGpib:
      case kav::app::ChannelTesterSerial: return &link.TesterCommands;
      case kav::app::ChannelAux1: return &link.Aux1Commands;
      case kav::app::ChannelAux2: return &link.Aux2Commands;
      case kav::app::ChannelAuxSerial: return &link.AuxSerialCommands;
      default: return nullptr;
    }
  }

private:
  CKavroApp& app_;
  EventLog& events_;
  mutable std::mutex mutex_;
  std::condition_variable waiting_;
  std::vector<Sent> sent_;
  FakeAnswer pending_;
  uint32_t remainingMs_ = 0;
  int blockedWaits_ = 0;
  std::atomic<int> aborts_{0};
};

// What a scripted item does in one call of EvaluateResult.
struct Eval {
  int result = StepContinue;
  bool done = true;
  std::string jump;
  int delay = 0;
  bool autosave = false;
  int fail = 0;  // added to FailedCount
  int pass = 0;  // added to PassedCount
  int nan = 0;   // added to NanCount
};

// What a scripted item queues in one ExecuteTest.
struct Exec {
  Exec() = default;
  explicit Exec(kav::StringList t, kav::StringList a1 = {}, kav::StringList a2 = {}, kav::StringList s = {})
      : tester(std::move(t)), aux1(std::move(a1)), aux2(std::move(a2)), auxSerial(std::move(s)) {}
  kav::StringList tester, aux1, aux2, auxSerial;
  int transferFlags = 0;
  std::string aux1Name, aux2Name;
};

// An item whose steps come from scripts. Each call takes the next script entry (calls, not
// step numbers, so that loops and repeats are scripted in the order they happen); when the
// script is used up the item queues nothing and finishes. It traces "<name><step>" at every
// ExecuteTest, and "=<name><step>:<meas[0]>" at every evaluation, then counts the
// evaluation in its measurement block.
class ScriptedItem : public TestItems {
public:
  ScriptedItem(std::string name, EventLog& events) : name_(std::move(name)), events_(events) {}

  std::deque<Exec> execs;
  std::deque<Eval> evals;
  std::function<void(SubModuleLink&)> onExecute;  // extra work in ExecuteTest (worker thread)

  int32_t GetMeasDataSize(void*) override { return 16; }
  int32_t GetInitParamSize() override { return 8; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  bool ExecuteTest(void* link, void*) override {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    events_.Add(name_ + std::to_string(l.StepNumber));
    if (onExecute) onExecute(l);
    if (execs.empty()) return true;
    Exec e = std::move(execs.front());
    execs.pop_front();
    for (auto& c : e.tester) l.TesterCommands.push_back(c);
    for (auto& c : e.aux1) l.Aux1Commands.push_back(c);
    for (auto& c : e.aux2) l.Aux2Commands.push_back(c);
    for (auto& c : e.auxSerial) l.AuxSerialCommands.push_back(c);
    if (!e.aux1Name.empty()) l.Aux1DeviceName = e.aux1Name;
    if (!e.aux2Name.empty()) l.Aux2DeviceName = e.aux2Name;
    l.TransferFlags = e.transferFlags;
    return true;
  }
  bool EvaluateResult(void* link, void*, void* measset) override { return Evaluate(link, measset, ""); }
  bool DemoResult(void* link, void*, void* measset) override { return Evaluate(link, measset, "demo "); }
  const std::string& Name() const { return name_; }

private:
  bool Evaluate(void* link, void* measset, const char* kind) {
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    uint8_t* meas = static_cast<uint8_t*>(measset);
    events_.Add(std::string("=") + kind + name_ + std::to_string(l.StepNumber) + ":" + std::to_string(meas[0]));
    ++meas[0];
    if (evals.empty()) return true;
    Eval e = std::move(evals.front());
    evals.pop_front();
    l.StepResult = e.result;
    l.ItemDone = e.done;
    l.JumpTarget = e.jump;
    l.StepDelay = e.delay;
    if (e.autosave) l.AutosaveRequest = true;
    l.FailedCount += e.fail;
    l.PassedCount += e.pass;
    l.NanCount += e.nan;
    return true;
  }

  std::string name_;
  EventLog& events_;
};

// An application object with a fake clock, fake channels, a headless window port and a
// scripted dialog host; Define() builds the run's document from scripted items.
class EngineFixture : public ::testing::Test {
protected:
  void SetUp() override {
    oldPort_ = kav::GetMainWindowPort();
    kav::SetMainWindowPort(&port_);
    oldHost_ = kav::GetDialogHost();
    kav::SetDialogHost(&dialogs_);
    auto clock = std::make_unique<FakeClock>(clockStart_);
    clock_ = clock.get();
    app_.sequencer = std::make_shared<kav::app::Sequencer>(app_, std::move(clock));
    auto channels = std::make_shared<FakeChannels>(app_, events_);
    channels_ = channels.get();
    app_.channels = channels;
    app_.document = std::make_unique<CKavroDoc>();
    app_.config->testerGpib.timeoutSec = 5;
    app_.config->testerSerial.timeoutSec = 5;
    app_.config->auxSerial.timeoutSec = 5;
    for (auto& port : app_.config->auxGpib) port.timeoutSec = 5;
    Seq().SetInvalidateHandler([this] { events_.Add("invalidate"); });
  }
  void TearDown() override {
    if (app_.sequencer) {
      kav::app::RequestStop(app_);
      app_.sequencer->Join();
      // The engine waits on events and for the time left; it never spins on a wait of no time.
      EXPECT_EQ(clock_->ZeroWaits(), 0);
    }
    app_.sequencer.reset();
    app_.channels.reset();
    kav::SetMainWindowPort(oldPort_);
    kav::SetDialogHost(oldHost_);
  }

  ScriptedItem& Item(const std::string& name) {
    for (auto& item : items_)
      if (item->Name() == name) return *item;
    items_.push_back(std::make_unique<ScriptedItem>(name, events_));
    app_.loadedItems.push_back(items_.back().get());
    app_.itemNames.push_back(name);
    return *items_.back();
  }
  // The run's sequence: one position per name (a name may occur more than once).
  void Define(const std::vector<std::string>& names) {
    CKavroDoc& doc = *app_.document;
    doc.DeleteContents();
    for (const std::string& name : names) {
      Item(name);
      doc.idents.push_back(name);
      doc.paramBlocks.emplace_back(8, 0);
      doc.measBlocks.emplace_back(16, 0);
    }
  }
  // Starts the thread as the run start does, with the link's run fields reset.
  bool Start(int mode = RunModeRunning) {
    SubModuleLink& l = *app_.link;
    l.ItemIndex = 0;
    l.StepNumber = 0;
    l.ItemDone = false;
    l.PassedCount = 0;
    l.FailedCount = 0;
    l.NanCount = 0;
    l.StepDelay = 0;
    l.AutosaveRequest = false;
    app_.runMode = mode;
    return Seq().Start();
  }
  // Runs to the end of the run.
  void RunToEnd(int mode = RunModeRunning) {
    ASSERT_TRUE(Start(mode));
    Seq().Join();
    EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  }
  // The engine's trace without the end-of-run and other non-item events.
  std::vector<std::string> ItemTrace() const {
    std::vector<std::string> out;
    for (const std::string& e : events_.Events()) {
      if (e == "open" || e == "close" || e == "invalidate" || e.rfind("timeout", 0) == 0) continue;
      out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> MessageBoxes() const {
    std::vector<std::string> out;
    for (const auto& shown : dialogs_.Log())
      if (shown.kind == "message") out.push_back(shown.text);
    return out;
  }
  int Messages(unsigned message) const {
    int n = 0;
    for (const auto& r : port_.Log())
      if (r.message == message) ++n;
    return n;
  }
  kav::app::Sequencer& Seq() { return *app_.sequencer; }

  uint32_t clockStart_ = 1000;
  CKavroApp app_;
  kav::HeadlessMessagePort port_;
  kav::ScriptedDialogHost dialogs_;
  EventLog events_;
  FakeClock* clock_ = nullptr;
  FakeChannels* channels_ = nullptr;
  std::vector<std::unique_ptr<ScriptedItem>> items_;

private:
  kav::MessagePort* oldPort_ = nullptr;
  kav::DialogHost* oldHost_ = nullptr;
};

}  // namespace seqtest
