// Tests of the step engine: StepResult rules, jumps, test-end search, time-outs, pauses, single steps, delays, end of a run, run-mode races.
#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SequencerFakes.h"

namespace {

using namespace seqtest;
using kav::app::ChannelAux1;
using kav::app::ChannelTesterGpib;
using kav::app::ChannelTesterSerial;

// Puts one space between parts and none at either end; an empty list gives an empty string. The
// separator depends on what has been collected so far, so an empty first part leaves no leading
// space.
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

class SequencerTest : public EngineFixture {
protected:
  // The whole trace as one string, so that a test can compare the order of all executions,
  // evaluations and logged events in a single expectation.
  std::string Trace() const { return Join(ItemTrace()); }
  // ExecuteTest calls only.
  std::string Execs() const {
    std::vector<std::string> out;
    // Evaluations are the entries that begin with '='. Whatever an item's onExecute hook logs has
    // no such prefix and is kept too, which is how "t 1000 delay 0" gets into the strings of the
    // tick-wrap tests.
    for (const std::string& e : ItemTrace())
      if (e[0] != '=') out.push_back(e);
    return Join(out);
  }
};

// ===== StepResult rules, jumps and the test-end search

struct RuleCase {
  const char* name;
  std::vector<std::string> sequence;
  // Results per item name, used up in order, one per evaluation. The expected traces show what
  // follows when they run out: the item counts as done, adds nothing to the counts and the run
  // goes on.
  std::vector<std::pair<std::string, std::vector<Eval>>> evals;
  // Decides what a stop of an item leads to: with true the run goes on at the next test-end item,
  // with false it ends there and is not marked as cut.
  bool jumpToEnd;
  bool stopOnFail;
  // The number after the colon comes from the item's measurement block, so it also shows zeroing:
  // it keeps rising when an item is repeated and falls back to 0 when a jump back has cleared the
  // block.
  const char* trace;  // ExecuteTest "<item><step>" and evaluations "=<item><step>:<evaluations so far>"
  int failedAtEnd;
  int passedAtEnd = 0;
  int nanAtEnd = 0;
  // An item's stop on an error sent the run to the test end: which item, and the failure counted for it.
  int cutPosition = -1;
  // With the -1 above, this default makes every row that names no cut assert that none was
  // recorded.
  int cutReason = RunCutNone;
};

// The defaults describe an item that is done and counts nothing. The order fail, pass, nan matches
// the three expected counts at the end of a RuleCase; delay and autosave are left for the caller
// to set.
Eval Result(int result, bool done = true, std::string jump = "", int fail = 0, int pass = 0, int nan = 0) {
  Eval e;
  e.result = result;
  e.done = done;
  e.jump = std::move(jump);
  e.fail = fail;
  e.pass = pass;
  e.nan = nan;
  return e;
}

// First row traced: A counts one pass and one invalid, B one failure and one pass, then B jumps
// back to a name that is not in the sequence. The run restarts at Init with passed and failed at
// 0, the second round has no scripted results left, and the run ends with 0 failed, 0 passed, 1
// invalid. B's last entry reads "=B0:1" because the jumper's own block is not zeroed, while Init
// and A start again at 0.
const RuleCase kRuleCases[] = {
    // A jump back zeroes the passed and failed counts; the invalid count stays.
    {"JumpBackWithoutMatchGoesToFirstItem",
     {"Init", "A", "B"},
     {{"A", {Result(StepContinue, true, "", 0, 1, 1)}}, {"B", {Result(StepJumpBack, true, "Nowhere", 1, 1)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 B0 =B0:0 Init0 =Init0:0 A0 =A0:0 B0 =B0:1", 0, 0, 1},
    {"JumpBackToEarlierItemZeroesBlocksUpToTheJumper",
     {"Init", "Loop", "X", "End"},
     {{"X", {Result(StepContinue, true, "", 1, 2, 1), Result(StepContinue, true, "", 0, 1)}},
      {"End", {Result(StepJumpBack, true, "Loop")}}},
     true, false,
     "Init0 =Init0:0 Loop0 =Loop0:0 X0 =X0:0 End0 =End0:0 Loop0 =Loop0:0 X0 =X0:0 End0 =End0:1", 0, 1, 1},
    {"JumpBackNamingCurrentItemRestartsItWithoutZeroing",
     {"Init", "A", "B"},
     {{"B", {Result(StepContinue, false, "", 0, 1), Result(StepJumpBack, true, "B", 1)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 B0 =B0:0 B1 =B1:1 B0 =B0:2", 0},
    {"JumpForwardWithoutMatchEndsRun",
     {"Init", "A", "B"},
     {{"A", {Result(StepJumpForward, true, "Nowhere")}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0", 0},
    {"JumpForwardNamingCurrentItemRestartsIt",
     {"Init", "A", "B"},
     {{"A", {Result(StepContinue, false), Result(StepJumpForward, true, "A")}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 A1 =A1:1 A0 =A0:2 B0 =B0:0", 0},
    {"JumpForwardSkipsToNamedItemAndKeepsTheCounts",
     {"Init", "A", "B", "C"},
     {{"A", {Result(StepJumpForward, true, "C", 1, 2, 3)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 C0 =C0:0", 1, 2, 3},
    {"JumpsWithItemNotDoneRepeatTheStep",
     {"Init", "A", "B"},
     {{"A", {Result(StepJumpBack, false, "Init"), Result(StepJumpForward, false, "B"), Result(StepRepeat, false),
             Result(42, false), Result(42, true)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 A0 =A0:1 A0 =A0:2 A0 =A0:3 A0 =A0:4 B0 =B0:0", 0},
    // A run that an item's stop sends to the test end has not tested the device: one failure.
    {"ToTestEndWithoutTestEndItemEndsRun",
     {"Init", "A", "B"},
     {{"A", {Result(StepToTestEnd)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0", 1, 0, 0, 1, RunCutItemStop},
    {"ToTestEndFindsTestEnd",
     {"Init", "A", "B", "Test End", "C"},
     {{"A", {Result(StepToTestEnd, true, "", 0, 1)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 Test End0 =Test End0:0 C0 =C0:0", 1, 1, 0, 1, RunCutItemStop},
    {"ToTestEndAfterAFailureCountsNoSecond",
     {"Init", "A", "B", "Test End"},
     {{"B", {Result(StepToTestEnd, true, "", 2, 1)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 B0 =B0:0 Test End0 =Test End0:0", 2, 1, 0, 2, RunCutItemStop},
    {"JumpBackForgetsTheCutOfThePassBefore",
     {"Init", "A", "Test End"},
     {{"A", {Result(StepToTestEnd), Result(StepContinue, true, "", 0, 1)}},
      {"Test End", {Result(StepJumpBack, true, "A"), Result(StepContinue)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 Test End0 =Test End0:0 A0 =A0:0 Test End0 =Test End0:1", 0, 1},
    {"ToTestEndFromTheTestEndIsNoCut",
     {"Init", "A", "Test End"},
     {{"Test End", {Result(StepToTestEnd, true, "", 0, 1)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 Test End0 =Test End0:0", 0, 1},
    {"ToTestEndPrefersExtendedTestEndWhenItComesFirst",
     {"Init", "A", "B", "Extended Test End", "Test End"},
     {{"A", {Result(StepToTestEnd)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 Extended Test End0 =Extended Test End0:0 Test End0 =Test End0:0", 1, 0, 0, 1,
     RunCutItemStop},
    {"ToTestEndWithoutJumpStops",
     {"Init", "A", "Test End"},
     {{"A", {Result(StepToTestEnd)}}},
     false, false,
     "Init0 =Init0:0 A0 =A0:0", 0},
    {"ToTestEndWithItemNotDoneHandsOnItsStepNumber",
     {"Init", "A", "Test End"},
     {{"A", {Result(StepContinue, false), Result(StepToTestEnd, false)}}},
     true, false,
     "Init0 =Init0:0 A0 =A0:0 A1 =A1:1 Test End1 =Test End1:0", 1, 0, 0, 1, RunCutItemStop},
    {"StopOnFailWithJumpEndsItemAndSparesTestEnd",
     {"Init", "A", "B", "Test End"},
     {{"A", {Result(StepContinue, false, "", 1)}}, {"Test End", {Result(StepContinue, false, "", 1)}}},
     true, true,
     "Init0 =Init0:0 A0 =A0:0 Test End0 =Test End0:0 Test End1 =Test End1:1", 2},
    {"StopOnFailCutsShortEveryLaterItemButTestEnds",
     {"Init", "A", "Extended Test End", "B", "Test End"},
     {{"A", {Result(StepContinue, false, "", 1)}},
      {"Extended Test End", {Result(StepContinue, false), Result(StepContinue, true)}},
      {"B", {Result(StepContinue, false)}},
      {"Test End", {Result(StepContinue, false)}}},
     true, true,
     "Init0 =Init0:0 A0 =A0:0 Extended Test End0 =Extended Test End0:0 Extended Test End1 =Extended Test End1:1 "
     "B0 =B0:0 Test End0 =Test End0:0 Test End1 =Test End1:1",
     1},
    {"StopOnFailWithoutJumpStops",
     {"Init", "A", "B", "Test End"},
     {{"A", {Result(StepContinue, false, "", 1)}}},
     false, true,
     "Init0 =Init0:0 A0 =A0:0", 1},
    {"JumpBackResetsStopOnFail",
     {"Init", "A", "Test End"},
     {{"A", {Result(StepContinue, true, "", 1, 1, 1)}}, {"Test End", {Result(StepJumpBack, true, "A")}}},
     true, true,
     "Init0 =Init0:0 A0 =A0:0 Test End0 =Test End0:0 A0 =A0:0 Test End0 =Test End0:1", 0, 0, 1},
};

// Runs each row of kRuleCases as a test of its own, with a new fixture, so no count or cut mark
// carries over from row to row.
class SequencerRules : public SequencerTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(SequencerRules, Run) {
  const RuleCase& c = GetParam();
  Define(c.sequence);
  // The sequence is defined first, then its items are scripted by name. Pushing in table order
  // matters, because the first result pushed is the first one evaluated.
  for (const auto& [name, evals] : c.evals)
    for (const Eval& e : evals) Item(name).evals.push_back(e);
  app_.config->jumpToEndOfTest = c.jumpToEnd ? 1 : 0;
  // Assigns the whole setting instead of adding a bit, so a row without stop-on-fail runs with no
  // report option set.
  app_.config->reportSetting = c.stopOnFail ? ReportStopOnFail : 0;
  RunToEnd();
  EXPECT_EQ(Trace(), c.trace);
  EXPECT_EQ(app_.link->FailedCount.load(), c.failedAtEnd);
  EXPECT_EQ(app_.link->PassedCount.load(), c.passedAtEnd);
  EXPECT_EQ(app_.link->NanCount.load(), c.nanAtEnd);
  // The position is the index in the sequence, counted from 0: with Init at 0, a cut by A is 1 and
  // a cut by B is 2.
  EXPECT_EQ(app_.link->RunCutPosition, c.cutPosition);
  EXPECT_EQ(app_.link->RunCutReason, c.cutReason);
  // These rules end or redirect a run silently; a message box would mean that the run took an
  // error path instead.
  EXPECT_TRUE(MessageBoxes().empty());
}

// The lambda makes the row's name part of the test's name, so the names must be unique, not empty
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(SequencerTable, SequencerRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ===== Channels of a step

TEST_F(SequencerTest, StepWithoutCommandsIsEvaluatedAtOnce) {
  Define({"Init", "A"});
  RunToEnd();
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 =A0:0");
  EXPECT_TRUE(channels_->SentLists().empty());
  EXPECT_EQ(clock_->NowMs(), clockStart_);  // no wait, no time-out
}

TEST_F(SequencerTest, FirstNonEmptyListIsSentAndTheOthersDiscarded) {
  struct Case {
    // Chooses between the two tester channels: 1 sends the tester's list over GPIB, 0 over the
    // serial port. The auxiliary lists are not affected.
    uint8_t gpibActive;
    Exec exec;
    int channel;
    kav::StringList sent;
  };
  // The lists of an Exec stand in the order tester, aux 1, aux 2, aux serial, which is also their
  // priority. In the first row tester, aux 1 and aux serial all hold commands, yet only "T?" goes
  // out; in the third row the tester's list is empty, so "X1?" is sent and "X2" and "S" are
  // dropped.
  const Case cases[] = {
      {1, Exec{{"T?"}, {"X1"}, {}, {"S"}}, ChannelTesterGpib, {"T?"}},
      {0, Exec{{"T1", "T2?"}, {}, {"X2"}, {}}, ChannelTesterSerial, {"T1", "T2?"}},
      {1, Exec{{}, {"X1?"}, {"X2"}, {"S"}}, ChannelAux1, {"X1?"}},
      {1, Exec{{}, {}, {"X2"}, {"S"}}, kav::app::ChannelAux2, {"X2"}},
      {1, Exec{{}, {}, {}, {"S1", "S2"}}, kav::app::ChannelAuxSerial, {"S1", "S2"}},
  };
  for (const Case& c : cases) {
    // All cases share one fixture, so the items, names and events of the case before are removed
    // first. Otherwise Define would add to the old sequence and the counts below would include
    // earlier runs.
    items_.clear();
    app_.loadedItems.clear();
    app_.itemNames.clear();
    events_.Clear();
    // A new channel object per case starts with an empty record of sent lists, which the size
    // check of 1 relies on. app_.channels keeps it alive after the local pointer is gone;
    // channels_ is only the test's view of it.
    auto fresh = std::make_shared<FakeChannels>(app_, events_);
    channels_ = fresh.get();
    app_.channels = fresh;
    Define({"Init", "A"});
    app_.config->gpibActive = c.gpibActive;
    Item("A").execs.push_back(c.exec);
    // Not done, so A gets a second step, and the hook below can look at the lists after the first
    // step has been sent and evaluated.
    Item("A").evals.push_back(Result(StepContinue, false));
    // The second step queues nothing: the lists the first step did not send are gone.
    Item("A").onExecute = [this](SubModuleLink& l) {
      if (l.StepNumber == 1)
        events_.Add(kav::Format("lists %zu %zu %zu %zu", l.TesterCommands.size(), l.Aux1Commands.size(),
                                l.Aux2Commands.size(), l.AuxSerialCommands.size()));
    };
    RunToEnd();
    const auto sent = channels_->SentLists();
    // An ASSERT, because the lines below index element 0. Exactly one list also proves that the
    // second step sent nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].channel, c.channel);
    EXPECT_EQ(sent[0].commands, c.sent);
    // The second step sent nothing, yet the channel of the last list that was sent is still
    // reported after the run.
    EXPECT_EQ(Seq().ActiveChannel(), c.channel);
    EXPECT_EQ(events_.Count("lists 0 0 0 0"), 1);
  }
}

// ===== Time-outs, read errors, stop and pause during a wait

TEST_F(SequencerTest, TimeoutWithJumpContinuesAtTestEndWithoutMessage) {
  Define({"Init", "A", "B", "Test End"});
  app_.config->jumpToEndOfTest = 1;
  app_.config->gpibActive = 1;
  // The first step's answer stays for the item's later steps; the second step waits in vain.
  Exec second{{"MEAS?"}};
  // Gives the step that times out a device name, so that the empty names logged at the test end
  // prove a reset and not just a field that was never set.
  second.aux1Name = "AUX 1";
  Item("A").execs = {Exec{{"FIRST?"}}, second};
  Item("A").evals.push_back(Result(StepContinue, false));
  Item("A").onExecute = [this](SubModuleLink& l) {
    events_.Add(kav::Format("answers %zu", l.TesterAnswers.size()));
  };
  // The test end starts afresh: no answer, command or device name of the item that timed out.
  Item("Test End").onExecute = [this](SubModuleLink& l) {
    events_.Add(kav::Format("answers %zu/%d commands %zu names '%s' '%s'", l.TesterAnswers.size(),
                            static_cast<int>(l.TesterAnswerCount), l.TesterCommands.size(), l.Aux1DeviceName.c_str(),
                            l.Aux2DeviceName.c_str()));
  };
  int calls = 0;
  // Counts the commands asked: the first is answered at once, every later one never, so only A's
  // second step runs into the time-out.
  channels_->answerer = [&calls](int, const std::string&) {
    return ++calls == 1 ? FakeAnswer{} : FakeAnswer{FakeAnswer::Never};
  };
  RunToEnd();
  // "A1" has no "=A1" after it: a step that timed out is not evaluated. "answers 1" at A1 is the
  // first step's answer, still there for the item's second step.
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 answers 0 =A0:0 A1 answers 1 Test End0 answers 0/0 commands 0 names '' '' "
                     "=Test End0:0");
  EXPECT_EQ(events_.Count("timeout message 1"), 0);
  EXPECT_TRUE(MessageBoxes().empty());
  // The device was not measured: the run counts it failed and names the item that got no answer.
  EXPECT_EQ(app_.link->FailedCount.load(), 1);
  // Index 1 is A, the item that waited, not the test end to which the run moved on.
  EXPECT_EQ(app_.link->RunCutPosition, 1);
  EXPECT_EQ(app_.link->RunCutReason, RunCutNoAnswer);
  // The answer was given up only after the channel's time-out of 5 s.
  EXPECT_GT(clock_->NowMs() - clockStart_, 5000u);
}

// The channel's time-out is the longest wait that still counts: an answer seen when exactly
// that much time has passed is evaluated, one seen a millisecond later is not.
struct TimeoutCase {
  const char* name;
  uint32_t answerAfterMs;
  uint32_t lookEveryMs;  // 0: the answer is seen the moment it arrives
  bool evaluated;
  // Time since the start of the run at which the test end executes. For an answer that counts it
  // is the moment the answer is seen; for one that does not it is 5001, the first millisecond past
  // the limit.
  uint32_t endOfWaitMs;
};

class SequencerTimeoutBoundary : public SequencerTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(SequencerTimeoutBoundary, AnswerAtTheTimeoutCountsOneLaterDoesNot) {
  const TimeoutCase& c = GetParam();
  Define({"Init", "A", "Test End"});
  app_.config->jumpToEndOfTest = 1;
  app_.config->gpibActive = 1;  // the tester's time-out of 5 s
  Item("A").execs.push_back(Exec{{"MEAS?"}});
  // The fake clock moves only through waits, so the time logged here is exactly the length of A's
  // wait.
  Item("Test End").onExecute = [this](SubModuleLink&) {
    events_.Add(kav::Format("t %u", static_cast<unsigned>(clock_->NowMs() - clockStart_)));
  };
  channels_->answerer = [&c](int, const std::string&) {
    FakeAnswer a;
    a.delayMs = c.answerAfterMs;
    a.lookEveryMs = c.lookEveryMs;
    return a;
  };
  RunToEnd();
  const std::string end = kav::Format("Test End0 t %u =Test End0:0", c.endOfWaitMs);
  // "=A0:0" is expected only where the answer counts. In both cases the test end follows, once
  // because A is done and once because the time-out jumps there.
  EXPECT_EQ(Trace(), std::string("Init0 =Init0:0 A0 ") + (c.evaluated ? "=A0:0 " : "") + end);
}

// SeenAtTheTimeout traced: the answer arrives at 4500 but is looked for every 1000 ms, so the look
// at 5000 finds it, still within the limit. With an arrival at 5001 the look at 5000 finds nothing
// and the wait ends at 5001. An arrival at 9000 is not waited for; that wait ends at 5001 as well.
const TimeoutCase kTimeoutCases[] = {
    {"ArrivesJustBefore", 4999, 0, true, 4999},
    {"ArrivesAtTheTimeout", 5000, 0, true, 5000},
    {"SeenAtTheTimeout", 4500, 1000, true, 5000},
    {"ArrivesAtTheTimeoutSeenOneLater", 5000, 5001, false, 5001},
    {"SeenOneMillisecondAfterTheTimeout", 5001, 1000, false, 5001},
    {"ArrivesLongAfter", 9000, 0, false, 5001},
};
INSTANTIATE_TEST_SUITE_P(SequencerTable, SequencerTimeoutBoundary, ::testing::ValuesIn(kTimeoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, TimeoutWithoutJumpPausesWithMessageAndRepeatsStepWithFreshLists) {
  Define({"Init", "A"});
  app_.config->jumpToEndOfTest = 0;
  app_.config->gpibActive = 0;
  // The same commands are scripted twice because the repeated step calls ExecuteTest again and
  // takes the next entry.
  Item("A").execs = {Exec{{"SETUP", "MEAS?"}}, Exec{{"SETUP", "MEAS?"}}};
  int calls = 0;
  channels_->answerer = [&calls](int, const std::string&) {
    return ++calls == 1 ? FakeAnswer{FakeAnswer::Never} : FakeAnswer{};
  };
  ASSERT_TRUE(Start());
  // Waits until the run's thread is blocked in its pause. Only then are the run mode and the trace
  // settled enough to be checked from this thread.
  clock_->AwaitBlockedWaits(1);
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  EXPECT_EQ(events_.Count("timeout message 2"), 1);
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0");
  // The pause command is a toggle: from paused it sets the mode to running again.
  ASSERT_TRUE(Seq().RequestPause());  // continue
  Seq().Join();
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 A0 =A0:0");
  const auto sent = channels_->SentLists();
  ASSERT_EQ(sent.size(), 2u);
  // Exactly the two commands of a single step: the repeat neither appends to the list of the
  // failed attempt nor leaves out the part already sent.
  EXPECT_EQ(sent[1].commands, (kav::StringList{"SETUP", "MEAS?"}));
}

TEST_F(SequencerTest, ReadErrorPausesWithoutEvaluationAndKeepsEarlierAnswers) {
  Define({"Init", "A"});
  app_.config->gpibActive = 1;
  // Three entries for two steps: step 0, step 1 with the read error, and step 1 once more after
  // the pause.
  Item("A").execs = {Exec{{"FIRST?"}}, Exec{{"SECOND?"}}, Exec{{"SECOND?"}}};
  Item("A").evals.push_back(Result(StepContinue, false));
  Item("A").onExecute = [this](SubModuleLink& l) {
    events_.Add(kav::Format("cmds %zu answers %zu", l.TesterCommands.size(), l.TesterAnswers.size()));
  };
  int calls = 0;
  channels_->answerer = [&calls](int, const std::string&) {
    ++calls;
    if (calls == 2) return FakeAnswer{FakeAnswer::ReadError};
    FakeAnswer a;
    a.text = calls == 1 ? "X" : "Y";
    return a;
  };
  ASSERT_TRUE(Start());
  clock_->AwaitBlockedWaits(1);
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  EXPECT_EQ(MessageBoxes(), (std::vector<std::string>{"Error while reading from the GPIB device Dorn"}));
  ASSERT_TRUE(Seq().RequestPause());
  Seq().Join();
  // A1 appears twice with a single evaluation after the second attempt. Both attempts see "answers
  // 1": the first step's answer survives the error, and the failed read adds none.
  EXPECT_EQ(Trace(),
            "Init0 =Init0:0 A0 cmds 0 answers 0 =A0:0 A1 cmds 0 answers 1 A1 cmds 0 answers 1 =A1:1");
}

TEST_F(SequencerTest, StopDuringWaitEndsRunWithoutEvaluation) {
  Define({"Init", "A", "B"});
  Item("A").execs.push_back(Exec{{"MEAS?"}});
  channels_->answerer = [](int, const std::string&) { return FakeAnswer{FakeAnswer::BlockUntilWoken}; };
  ASSERT_TRUE(Start());
  // The stop must arrive while the step is waiting inside the channel, so the test holds until
  // that wait is really blocked.
  channels_->AwaitBlockedWaits(1);
  ASSERT_TRUE(Seq().RequestStop());
  Seq().Join();
  // No "=A0" and no B: the step that was cut off is not evaluated and nothing else starts.
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0");
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
  // A stop has to break the wait by an abort, or Join would hang on an answer that never comes.
  // More than one abort is allowed.
  EXPECT_GE(channels_->Aborts(), 1);
  EXPECT_EQ(Messages(kav::UM_HIDE_NOTICE), 1);
}

TEST_F(SequencerTest, PauseDuringStepTakesEffectAfterIt) {
  Define({"Init", "A", "B"});
  Item("A").execs.push_back(Exec{{"MEAS?"}});
  channels_->answerer = [](int, const std::string&) {
    FakeAnswer a{FakeAnswer::BlockUntilWoken};
    // Once woken, the wait delivers its answer, so the step can finish normally and be evaluated
    // before the pause takes effect.
    a.answerAfterWake = true;
    return a;
  };
  ASSERT_TRUE(Start());
  channels_->AwaitBlockedWaits(1);
  ASSERT_TRUE(Seq().RequestPause());
  clock_->AwaitBlockedWaits(2);  // the first was the channel's
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 =A0:0");
  // The run has already moved past A (index 1) when it pauses, so continuing starts with B and
  // does not run A a second time.
  EXPECT_EQ(Seq().ItemIndex(), 2);
  ASSERT_TRUE(Seq().RequestPause());  // continue
  Seq().Join();
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 =A0:0 B0 =B0:0");
}

TEST_F(SequencerTest, StepResultPausePausesAfterTheStep) {
  Define({"Init", "A", "B"});
  // The item is done as well as asking for the pause, so after continuing the run goes on with B.
  Item("A").evals.push_back(Result(StepPause, true));
  ASSERT_TRUE(Start());
  clock_->AwaitBlockedWaits(1);
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 =A0:0");
  EXPECT_GE(events_.Count("invalidate"), 1);  // the report is refreshed at a pause
  ASSERT_TRUE(Seq().RequestPause());
  Seq().Join();
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 =A0:0 B0 =B0:0");
}

TEST_F(SequencerTest, SingleStepFromIdleAndWhilePausedRunsExactlyOneStep) {
  Define({"Init", "A", "B"});
  // BeginRun takes the run mode from idle straight to single step; the thread then runs one step
  // and changes the mode to paused by itself.
  ASSERT_TRUE(kav::app::BeginRun(app_, RunModeSingleStep));
  ASSERT_TRUE(Start(RunModeSingleStep));
  clock_->AwaitBlockedWaits(1);
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  EXPECT_EQ(Trace(), "Init0 =Init0:0");
  ASSERT_TRUE(Seq().SingleStep());
  // The number of blocked waits adds up over the run: the pause after Init was the first, the one
  // after A is the second. Waiting for 1 again would return at once, before A has run.
  clock_->AwaitBlockedWaits(2);
  EXPECT_EQ(app_.runMode.load(), RunModePaused);
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 =A0:0");
  ASSERT_TRUE(Seq().RequestStop());
  Seq().Join();
  // Stopping from the pause ends the run without running B.
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 =A0:0");
  EXPECT_EQ(app_.runMode.load(), RunModeIdle);
}

// ===== Delays, the tick counter's wrap, autosave, refresh

class SequencerWrapTest : public SequencerTest {
protected:
  SequencerWrapTest() { clockStart_ = 0xFFFFFF00u; }  // wraps 256 ms into the run
};

TEST_F(SequencerWrapTest, StepDelayHoldsNextStepAcrossTickWrap) {
  Define({"Init", "A"});
  Eval delayed = Result(StepContinue, false);
  delayed.delay = 1000;
  Item("A").evals.push_back(delayed);
  Item("A").onExecute = [this](SubModuleLink& l) {
    // Unsigned subtraction gives the right distance across the wrap: 1000 ms after 0xFFFFFF00 the
    // counter stands at 744, and 744 minus the start is 1000 again.
    events_.Add(kav::Format("t %u delay %d", static_cast<unsigned>(clock_->NowMs() - clockStart_),
                            static_cast<int>(l.StepDelay)));
  };
  RunToEnd();
  // A's second step starts exactly 1000 ms after the first. The delay already reads 0 when that
  // step executes, so it holds back one step only.
  EXPECT_EQ(Execs(), "Init0 A0 t 0 delay 0 A1 t 1000 delay 0");
  EXPECT_EQ(app_.link->StepDelay, 0);
}

TEST_F(SequencerWrapTest, TimeoutAcrossTickWrapComesAfterTheChannelTimeout) {
  Define({"Init", "A", "Test End"});
  app_.config->jumpToEndOfTest = 1;
  app_.config->gpibActive = 1;
  // Replaces the 5 s that the other GPIB tests wait with, which also shows that the limit is taken
  // from the configuration.
  app_.config->testerGpib.timeoutSec = 2;
  Item("A").execs.push_back(Exec{{"MEAS?"}});
  Item("Test End").onExecute = [this](SubModuleLink&) {
    events_.Add(kav::Format("t %u", static_cast<unsigned>(clock_->NowMs() - clockStart_)));
  };
  channels_->answerer = [](int, const std::string&) { return FakeAnswer{FakeAnswer::Never}; };
  RunToEnd();
  // 2001 is the first millisecond past 2 s, the same boundary as without a wrap. An error in the
  // wrap would show as a time-out at once or far too late.
  EXPECT_EQ(Execs(), "Init0 A0 Test End0 t 2001");
}

TEST_F(SequencerTest, AutosaveRequestSendsRunFinishedOnceBeforeTheStepRules) {
  Define({"Init", "A", "B"});
  Eval autosave = Result(StepContinue, true);
  autosave.autosave = true;
  Item("A").evals.push_back(autosave);
  // Logs from inside the handler, so the trace shows where in the order of steps the message
  // arrives.
  port_.SetHandler(kav::UM_RUN_FINISHED, [this](kav::WPARAM, kav::LPARAM) {
    events_.Add(kav::Format("run finished at %d, request %d", static_cast<int>(app_.link->ItemIndex),
                            app_.link->AutosaveRequest ? 1 : 0));
    return 0;
  });
  RunToEnd();
  // "at 1" means the item index still points to A, so the message comes before the step rules move
  // on to B. "request 0" means the flag is cleared before the message is handled, so one request
  // cannot save twice.
  EXPECT_EQ(Trace(), "Init0 =Init0:0 A0 =A0:0 run finished at 1, request 0 B0 =B0:0");
  EXPECT_EQ(Messages(kav::UM_RUN_FINISHED), 1);
}

TEST_F(SequencerTest, OnTheFlyUpdateRefreshesAfterEachStepUnlessSuppressedOnce) {
  Define({"Init", "A", "B"});
  app_.config->onTheFlyUpdate = 1;
  // Sets only this bit and leaves the rest of the view mode alone; the engine takes the bit back
  // after skipping one refresh.
  Item("A").onExecute = [](SubModuleLink& l) { l.ViewMode |= ViewNoRefresh; };
  RunToEnd();
  // Init and B refresh, A suppressed its one refresh; the end of the run refreshes once more.
  EXPECT_EQ(events_.Count("invalidate"), 3);
  EXPECT_EQ(app_.link->ViewMode.load() & ViewNoRefresh, 0);
}

// ===== The report lock (CKavroApp::reportMutex)

// Whether another thread finds the lock taken; a thread that may hold it must not try it itself.
bool LockedElsewhere(std::mutex& mutex) {
  bool locked = false;
  // A mutex must not be tried by a thread that already owns it, so a short-lived thread does it.
  // The join makes the plain bool safe to read afterwards, and a lock that was obtained is
  // released when the lambda ends.
  std::thread([&] {
    std::unique_lock<std::mutex> probe(mutex, std::try_to_lock);
    locked = !probe.owns_lock();
  }).join();
  return locked;
}

// Records, for each call, whether the report lock was held: "x<step>:<0|1>" in ExecuteTest,
// "=<step>:<0|1>" in the evaluation. Its first evaluation asks for the autosave.
class LockProbeItem : public TestItems {
public:
  explicit LockProbeItem(CKavroApp& app) : app_(app) {}
  // Filled while the run is going on and read by the test only after RunToEnd.
  std::vector<std::string> calls;
  // The sizes 16 and 8 match the measurement and parameter blocks that the test adds for this
  // item; change them together.
  int32_t GetMeasDataSize(void*) override { return 16; }
  int32_t GetInitParamSize() override { return 8; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), "Probe"); }
  bool ExecuteTest(void* link, void*) override {
    Record("x", link);
    return true;
  }
  // Normal and demo evaluation share one path, so the same expected record holds for both values
  // of the test parameter.
  bool EvaluateResult(void* link, void*, void*) override { return Evaluate(link); }
  bool DemoResult(void* link, void*, void*) override { return Evaluate(link); }

private:
  bool Evaluate(void* link) {
    Record("=", link);
    SubModuleLink& l = *static_cast<SubModuleLink*>(link);
    // Step 0 asks for the autosave and leaves the item open, step 1 withdraws the request and ends
    // it: two steps, one save.
    l.AutosaveRequest = l.StepNumber == 0;
    l.ItemDone = l.StepNumber == 1;
    return true;
  }
  void Record(const char* kind, void* link) {
    const int step = static_cast<SubModuleLink*>(link)->StepNumber;
    calls.push_back(kind + std::to_string(step) + ":" + (LockedElsewhere(app_.reportMutex) ? "1" : "0"));
  }
  CKavroApp& app_;
};

class SequencerReportLockTest : public SequencerTest, public ::testing::WithParamInterface<bool> {};

// Held exactly around the evaluation; free while the item executes (it may send to the
// window then, as the report-print item does) and while UM_RUN_FINISHED is handled (the
// autosave and the print after a run read the report there).
TEST_P(SequencerReportLockTest, HeldDuringTheEvaluationOnlyNotInTheSends) {
  // Define builds only index 0. The probe is no scripted item, so it is entered by hand at index 1
  // in each parallel list: items, names, idents, parameter blocks and measurement blocks. Leaving
  // one out would shift the indexes against each other.
  Define({"Init"});
  app_.config->demoMode = GetParam();
  LockProbeItem probe(app_);
  // Only a pointer to a local object is stored, so the run has to be over before this function
  // returns; RunToEnd sees to that.
  app_.loadedItems.push_back(&probe);
  app_.itemNames.push_back("Probe");
  app_.document->idents.push_back("Probe");
  app_.document->paramBlocks.emplace_back(8, 0);
  app_.document->measBlocks.emplace_back(16, 0);
  std::vector<std::string> finished;
  port_.SetHandler(kav::UM_RUN_FINISHED, [&](kav::WPARAM, kav::LPARAM) {
    finished.push_back(LockedElsewhere(app_.reportMutex) ? "locked" : "free");
    return 0;
  });
  RunToEnd();
  // Step 0 and step 1 each execute with the lock free (0) and are evaluated with it held (1).
  EXPECT_EQ(Join(probe.calls), "x0:0 =0:1 x1:0 =1:1");
  // A single entry, from the request of step 0, and the lock was free while it was handled.
  EXPECT_EQ(Join(finished), "free");
  EXPECT_FALSE(LockedElsewhere(app_.reportMutex));
}

INSTANTIATE_TEST_SUITE_P(EvaluateAndDemo, SequencerReportLockTest, ::testing::Bool());

// A reader that takes the lock with try_lock (as the painter does) reads the measurement
// blocks while the engine writes them and zeroes them on a jump back: clean under
// ThreadSanitizer, and a reader never waits.
class SequencerReportLockReaderTest : public SequencerTest {};

TEST_F(SequencerReportLockReaderTest, TryLockReaderSeesWholeBlocksDuringJumpsBack) {
  Define({"Init", "Loop", "X", "End"});
  // 200 jumps back from End to Loop; the evaluation after them finds no scripted result and lets
  // the run finish, which makes 201 evaluations of End.
  for (int i = 0; i < 200; ++i) Item("End").evals.push_back(Result(StepJumpBack, true, "Loop"));
  ASSERT_TRUE(Start());
  while (Seq().Running()) {
    std::unique_lock<std::mutex> report(app_.reportMutex, std::try_to_lock);
    if (!report.owns_lock()) {
      std::this_thread::yield();
      continue;
    }
    // The first value of a block is its evaluation count. Loop and X are zeroed at each jump back,
    // so only End can reach 201; a larger value would be a torn or stray read.
    for (const Block& block : app_.document->measBlocks) EXPECT_LE(block[0], 201);
  }
  Seq().Join();
  // End is index 3. As the jumper its own block is spared by the zeroing, so its count grows over
  // all rounds.
  EXPECT_EQ(app_.document->measBlocks[3][0], 201);
}

// ===== Demo mode

TEST_F(SequencerTest, DemoModeCallsDemoResultAndStoresNoAnswer) {
  Define({"Init", "A"});
  app_.config->demoMode = 1;
  Item("A").execs = {Exec{{"MEAS?"}}, Exec{{"MEAS?"}}};
  Item("A").evals.push_back(Result(StepContinue, false));
  Item("A").onExecute = [this](SubModuleLink& l) { events_.Add(kav::Format("answers %zu", l.TesterAnswers.size())); };
  // Even an instrument that would never answer: demo mode does not wait for it.
  channels_->answerer = [](int, const std::string&) { return FakeAnswer{FakeAnswer::Never}; };
  RunToEnd();
  // "answers 0" at A1 shows that the first step's command left no answer behind, unlike in a
  // normal run, where the item's next step would see one.
  EXPECT_EQ(Trace(), "Init0 =demo Init0:0 A0 answers 0 =demo A0:0 A1 answers 0 =demo A1:1");
}

// ===== Start and end of a run

struct RestartCase {
  const char* name;
  int32_t options;
  int32_t barcodeOptions;
  int posts;
};

class SequencerEndOfRun : public SequencerTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(SequencerEndOfRun, OrderAndRestartRequest) {
  Define({"Init"});
  app_.config->options = GetParam().options;
  app_.config->barcodeOptions = GetParam().barcodeOptions;
  // The two handlers write into the same event list as the items and the engine, so window
  // messages, the refresh and the closing can be checked in one order.
  port_.SetHandler(kav::UM_HIDE_NOTICE, [this](kav::WPARAM, kav::LPARAM) {
    events_.Add("hide notice");
    return 0;
  });
  port_.SetHandler(kav::UM_SHOW_PICTURE, [this](kav::WPARAM w, kav::LPARAM l) {
    events_.Add(kav::Format("show picture %d %d", w != 0 ? 1 : 0, static_cast<int>(l)));
    return 0;
  });
  RunToEnd();
  // The report is refreshed and the instruments are closed before the window is told to hide the
  // notice and reset the picture.
  EXPECT_EQ(Join(events_.Events()), "Init0 =Init0:0 invalidate close hide notice show picture 0 0");
  std::vector<unsigned> order;
  for (const auto& r : port_.Log()) order.push_back(r.message);
  std::vector<unsigned> expected{kav::UM_HIDE_NOTICE, kav::UM_SHOW_PICTURE};
  if (GetParam().posts) expected.push_back(kav::UM_RESTART_SEQUENCE);
  EXPECT_EQ(order, expected);
  if (GetParam().posts) {
    // Posted, not sent: the request only waits in the queue, so the ending run does not have to
    // wait for the restart to be handled.
    EXPECT_TRUE(port_.Log().back().posted);
  }
  EXPECT_EQ(Messages(kav::UM_RESTART_SEQUENCE), GetParam().posts);
}

// Either bit, 0x40 of the options or 0x1 of the barcode options, asks for a restart on its own.
// 0x80 and 0x10 do not, and both bits together still post one message.
const RestartCase kRestartCases[] = {
    {"NoRestartOption", 0x80, 0x10, 0},
    {"SelectionAtStart", 0x40, 0, 1},
    {"ScanAtStart", 0, 0x1, 1},
    {"BothOptionsPostOnce", 0x40, 0x1, 1},
};
INSTANTIATE_TEST_SUITE_P(SequencerTable, SequencerEndOfRun, ::testing::ValuesIn(kRestartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, FailedInstrumentStartClosesAndGoesIdleAtOnce) {
  Define({"Init", "A"});
  RunToEnd(RunModeInitFailed);
  // Unlike the normal end, there is no refresh and no window message; the channels are closed and
  // no step starts.
  EXPECT_EQ(Join(events_.Events()), "close");
  EXPECT_TRUE(port_.Log().empty());
  EXPECT_EQ(Seq().StepsStarted(), 0u);
}

TEST_F(SequencerTest, StartIsRefusedWhileRunningOrWithoutRunMode) {
  Define({"Init", "A"});
  app_.runMode = RunModeIdle;
  EXPECT_FALSE(Seq().Start());
  // The pause holds the first run open, so the second Start meets a thread that is certainly still
  // there.
  Item("A").evals.push_back(Result(StepPause, true));
  ASSERT_TRUE(Start());
  clock_->AwaitBlockedWaits(1);
  EXPECT_FALSE(Seq().Start());
  ASSERT_TRUE(Seq().RequestStop());
  Seq().Join();
  // Every run start creates a new thread: a second run goes through.
  events_.Clear();
  RunToEnd();
  // The scripted pause was used up by the first run, so this one goes through without stopping.
  EXPECT_EQ(Execs(), "Init0 A0");
}

// ===== Run-mode transitions

TEST(SequencerRunMode, CommandTransitionsNeverLoseAStop) {
  struct Case {
    int from;
    int stop, pause, step;  // the run mode after each command from `from`; -1: refused, unchanged
  };
  // Pause works as a toggle: from running it asks for a pause, from a requested pause, a paused
  // run or a single step it goes back to running. A single step is accepted only while paused.
  // Once a stop is requested all three are refused, so no later command can overwrite it.
  const Case cases[] = {
      {RunModeRunning, RunModeStopRequested, RunModePauseRequested, -1},
      {RunModeStopRequested, -1, -1, -1},
      {RunModeIdle, -1, -1, -1},
      {RunModePauseRequested, RunModeStopRequested, RunModeRunning, -1},
      {RunModePaused, RunModeStopRequested, RunModeRunning, RunModeSingleStep},
      {RunModeInitFailed, -1, -1, -1},
      {RunModeSingleStep, RunModeStopRequested, RunModeRunning, -1},
  };
  // No run is started; the functions work on the run mode alone, so each transition can be checked
  // without a thread.
  CKavroApp app;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    app.runMode = c.from;
    EXPECT_EQ(kav::app::RequestStop(app), c.stop != -1);
    EXPECT_EQ(app.runMode.load(), c.stop != -1 ? c.stop : c.from);
    // Every accepted command changes the mode, so the starting mode is set again before each one.
    app.runMode = c.from;
    EXPECT_EQ(kav::app::TogglePause(app), c.pause != -1);
    EXPECT_EQ(app.runMode.load(), c.pause != -1 ? c.pause : c.from);
    app.runMode = c.from;
    EXPECT_EQ(kav::app::RequestSingleStep(app), c.step != -1);
    EXPECT_EQ(app.runMode.load(), c.step != -1 ? c.step : c.from);
    // The thread's own requests: a stop from anything but idle, stop or a failed start;
    // a pause only from running.
    app.runMode = c.from;
    kav::app::RequestStopFromRun(app);
    // A stop already requested counts as true here too, since the mode simply stays at stop
    // requested.
    const bool stops = c.from != RunModeIdle && c.from != RunModeInitFailed;
    EXPECT_EQ(app.runMode.load(), stops ? RunModeStopRequested : c.from);
    app.runMode = c.from;
    kav::app::RequestPauseFromRun(app);
    EXPECT_EQ(app.runMode.load(), c.from == RunModeRunning ? RunModePauseRequested : c.from);
    app.runMode = c.from;
    EXPECT_EQ(kav::app::BeginRun(app, RunModeRunning), c.from == RunModeIdle);
  }
  app.runMode = RunModeIdle;
  EXPECT_TRUE(kav::app::BeginRun(app, RunModeSingleStep));
  EXPECT_EQ(app.runMode.load(), RunModeSingleStep);
  app.runMode = RunModeIdle;
  // Paused is not a mode a run can start in, so it is refused even from idle.
  EXPECT_FALSE(kav::app::BeginRun(app, RunModePaused));
}

// Pause, Step and Stop hammered from another thread during a 1,000-step run over a
// zero-latency channel: the run never hangs, and after a Stop at most the step that was
// being started runs.
TEST_F(SequencerTest, StressStopEndsRunWithinOneStepWhilePauseAndStepAreHammered) {
  // The fixed seed repeats the choices of each round; the timing of the threads still differs from
  // run to run.
  std::mt19937 random(12345);
  int stopsThatHit = 0;
  // A stop misses when the whole run (well under a millisecond) ends while this thread waits
  // for the processor, so a loaded machine needs more rounds to land 25 stops in a run.
  for (int round = 0; round < 5000 && stopsThatHit < 25; ++round) {
    items_.clear();
    app_.loadedItems.clear();
    app_.itemNames.clear();
    events_.Clear();
    Define({"Init", "A"});
    ScriptedItem& a = Item("A");
    for (int i = 0; i < 1000; ++i) a.execs.push_back(Exec{{"READ?"}});
    // One result fewer than commands: 999 times "not done", then the unscripted default ends the
    // item after its 1,000th step. With Init the run has 1,001 steps.
    for (int i = 0; i < 999; ++i) a.evals.push_back(Result(StepContinue, false));
    ASSERT_TRUE(Start());

    std::atomic<bool> hammering{true};
    // Drawn on this thread, because a generator must not be shared between threads; the hammer
    // gets its own, seeded with this number.
    const unsigned seed = random();
    std::thread hammer([this, &hammering, seed] {
      std::mt19937 r(seed);
      while (hammering.load()) {
        switch (r() % 3) {
          case 0: kav::app::TogglePause(app_); break;
          case 1: kav::app::RequestSingleStep(app_); break;
          default: std::this_thread::yield(); break;
        }
      }
    });
    // Let the hammer run for a random share of the run, then stop.
    const uint64_t stopAfter = random() % 1100;
    while (Seq().Running() && Seq().StepsStarted() < stopAfter) std::this_thread::yield();
    // False when the run is already over. stopAfter goes up to 1099, more than the 1,001 steps of
    // a run, so some rounds are meant to miss.
    const bool hit = Seq().RequestStop();
    // Read after the stop has been set, so the only step that may still be added is one whose
    // start was already under way.
    const uint64_t stepsAtStop = Seq().StepsStarted();
    // The hammer keeps going until the run has ended, which tests that toggling the pause cannot
    // undo the stop. It is ended only afterwards.
    Seq().Join();
    hammering = false;
    hammer.join();
    ASSERT_EQ(app_.runMode.load(), RunModeIdle);
    if (hit) {
      ++stopsThatHit;
      EXPECT_LE(Seq().StepsStarted(), stepsAtStop + 1) << "round " << round;
    }
  }
  // Without this the test would also pass if every stop missed and the step limit was never
  // checked.
  EXPECT_GE(stopsThatHit, 25);
}

}  // namespace
