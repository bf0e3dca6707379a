// The harness's own step engine: channels, answers and the StepResult rules, with small scripted items.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ItemHarness.h"

namespace {

using kav::test::Channel;
using kav::test::Exchange;
using kav::test::SequenceHarness;

// An item whose steps are given as lambdas.
class ScriptItem : public TestItems {
public:
  using Step = std::function<void(SubModuleLink&)>;
  // The name pointer is stored without copying the text, so the string must outlive the item; the
  // tests pass literals. A step left out stays an empty function and is skipped when its turn
  // comes.
  explicit ScriptItem(const char* name, Step execute = {}, Step evaluate = {})
      : name_(name), execute_(std::move(execute)), evaluate_(std::move(evaluate)) {}
  void GetName(char* buffer, int length) override { std::strncpy(buffer, name_, static_cast<size_t>(length)); }
  // The link arrives untyped and is cast straight to SubModuleLink, so nothing else may be passed.
  // The result is true even without a script: a scripted step steers the run through the link's
  // fields, not through the return value.
  bool ExecuteTest(void* link, void*) override {
    // Calling an empty std::function throws, hence the test first.
    if (execute_) execute_(*static_cast<SubModuleLink*>(link));
    return true;
  }
  bool EvaluateResult(void* link, void*, void*) override {
    ++evaluations;
    if (evaluate_) evaluate_(*static_cast<SubModuleLink*>(link));
    return true;
  }
  int evaluations = 0;

private:
  const char* name_;
  Step execute_, evaluate_;
};

TEST(Harness, AnswersOnlyWhenTheLastCommandAsksAndKeepsThemAcrossSteps) {
  std::vector<std::string> seen;
  ScriptItem item(
      "Item",
      [](SubModuleLink& l) {
        // False in step 0 and true in step 1, so the item runs exactly two steps.
        l.ItemDone = l.StepNumber == 1;
        if (l.StepNumber == 0) {
          l.TesterCommands.push_back("1;CONF:X 1");
          l.TesterCommands.push_back("*IDN?");
        } else {
          // Step 1 asks once more, so its evaluation can tell kept answers from fresh ones.
          l.TesterCommands.push_back("*OPT?");
        }
      },
      [&](SubModuleLink& l) { seen.push_back(std::to_string(l.TesterAnswerCount) + ":" + l.TesterAnswers.back()); });
  SequenceHarness h;
  h.Add(&item, nullptr, {});
  // An empty answer marks a command that asks nothing; it must add no entry to the link's answers.
  h.Expect({{Channel::Tester, "1;CONF:X 1", ""}, {Channel::Tester, "*IDN?", "Dorn"}, {Channel::Tester, "*OPT?", "K1"}});
  // The streamed text is evaluated only on failure, so front() is not called on an empty list
  // after a good run.
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  // Step 0 sends two commands but gets one answer. In step 1 the count is 2, because "Dorn" is
  // still there and "K1" was added behind it.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:Dorn", "2:K1"}));
}

TEST(Harness, ReportsAnUnexpectedCommand) {
  // The text matches the script and only the channel differs, so the channel alone must cause the
  // error.
  ScriptItem item("Item", [](SubModuleLink& l) { l.Aux1Commands.push_back("FREQ 1"); });
  SequenceHarness h;
  h.Add(&item, nullptr, {});
  h.Expect({{Channel::Tester, "FREQ 1", ""}});
  EXPECT_FALSE(h.Run());
  // One error only: the scripted tester command, also left unsent, is not reported on top.
  ASSERT_EQ(h.Errors().size(), 1u);
  EXPECT_NE(h.Errors()[0].find("aux1"), std::string::npos);
}

// A scripted command the item never sends fails the run, naming it: a dropped command is a fault.
TEST(Harness, ReportsAScriptedCommandNeverSent) {
  ScriptItem item("Item", [](SubModuleLink& l) { l.TesterCommands.push_back("FREQ 1"); });
  SequenceHarness h;
  h.Add(&item, nullptr, {});
  h.Expect({{Channel::Tester, "FREQ 1", ""}, {Channel::Tester, "LEV 2", ""}});
  EXPECT_FALSE(h.Run());
  ASSERT_EQ(h.Errors().size(), 1u);
  EXPECT_NE(h.Errors()[0].find("\"LEV 2\" on tester was never sent"), std::string::npos) << h.Errors()[0];
}

// The instruments a step names are recorded with it, also when it queues nothing for them, and
// are cleared before the next step.
TEST(Harness, RecordsTheAuxiliaryInstrumentsEachStepNames) {
  ScriptItem item("Item", [](SubModuleLink& l) {
    l.ItemDone = l.StepNumber == 2;
    if (l.StepNumber == 0) {
      l.Aux1DeviceName = "Lumx";
      l.Aux1Commands.push_back("FREQ 1");
    } else if (l.StepNumber == 1) {
      l.Aux1DeviceName = "Lumx";
      l.Aux2DeviceName = "Genix";
    }
  });
  SequenceHarness h;
  h.Add(&item, nullptr, {});
  h.Expect({{Channel::Aux1, "FREQ 1", ""}});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  ASSERT_EQ(h.Steps().size(), 3u);
  // Step 2 names nothing, so its empty pair would show names left over from step 1.
  const std::pair<const char*, const char*> named[] = {{"Lumx", ""}, {"Lumx", "Genix"}, {"", ""}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(h.Steps()[i].aux1Device, named[i].first);
    EXPECT_EQ(h.Steps()[i].aux2Device, named[i].second);
  }
}

// StepResult 4 continues at the first test end behind a finished item; with
// "Jump To EndOfTest" off it stops the run.
TEST(Harness, StepResultFourGoesToTheTestEnd) {
  ScriptItem failing("Failing", [](SubModuleLink& l) { l.StepResult = StepToTestEnd; });
  ScriptItem skipped("Skipped"), end("Test End");
  // The items serve both passes, while each pass builds a new harness, so no list of run items
  // carries over.
  for (bool jump : {true, false}) {
    SequenceHarness h;
    h.SetJumpToEndOfTest(jump);
    h.Add(&failing, nullptr, {});
    h.Add(&skipped, nullptr, {});
    h.Add(&end, nullptr, {});
    // A run stopped by the item still counts as successful; Stopped() tells the two endings apart.
    ASSERT_TRUE(h.Run());
    if (jump) EXPECT_EQ(h.ItemsRun(), (std::vector<std::string>{"Failing", "Test End"}));
    else EXPECT_EQ(h.ItemsRun(), (std::vector<std::string>{"Failing"}));
    EXPECT_EQ(h.Stopped(), !jump);
  }
}

TEST(Harness, JumpForwardByNameAndRunEndsWhenMissing) {
  ScriptItem jumper("Jumper", [](SubModuleLink& l) {
    l.JumpTarget = "Target";
    l.StepResult = StepJumpForward;
  });
  ScriptItem skipped("Skipped"), target("Target");
  SequenceHarness h;
  h.Add(&jumper, nullptr, {});
  h.Add(&skipped, nullptr, {});
  h.Add(&target, nullptr, {});
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(h.ItemsRun(), (std::vector<std::string>{"Jumper", "Target"}));
}

TEST(Harness, RepeatedStepKeepsItsNumberUntilTheItemContinues) {
  // Kept outside the lambda, since the step number stays 0 during repeats and cannot count them.
  int passes = 0;
  ScriptItem poller("Poller", [&](SubModuleLink& l) {
    l.ItemDone = false;
    // Passes 1 and 2 ask for a repeat. Pass 3 sets no result, so the item moves on to step 1,
    // giving 0, 0, 0, 1. In step 1 the counter is left alone, as && stops at the first condition.
    if (l.StepNumber == 0 && ++passes < 3) {
      l.StepResult = StepRepeat;
      l.StepDelay = 100;
    } else if (l.StepNumber == 1) {
      l.ItemDone = true;
    }
  });
  SequenceHarness h;
  h.Add(&poller, nullptr, {});
  ASSERT_TRUE(h.Run());
  std::vector<int> steps;
  for (const auto& s : h.Steps()) steps.push_back(s.stepNumber);
  EXPECT_EQ(steps, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(h.Steps()[0].stepDelay, 100);
  // The delay is recorded with the step that asked for it and does not linger in the link after
  // the run.
  EXPECT_EQ(h.Link().StepDelay, 0);
}

}  // namespace
