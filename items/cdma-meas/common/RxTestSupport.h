// Test helpers of the cdma2000 measurement items: tester and generator exchanges, the messages a run showed, and the FER verdict of one evaluated step of a receiver test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "RxTest.h"

namespace kav::cdmameas::test {

// A tester command as the cdma2000 cell's function group receives it.
inline std::string At(const std::string& command) { return "10;" + command; }
// An exchange with the auxiliary device on the first port (generator or analyzer).
inline kav::test::Exchange Genix(std::string command, std::string answer = {}) {
  return {kav::test::Channel::Aux1, std::move(command), std::move(answer)};
}
// The message boxes a run showed, in order.
inline std::vector<std::string> Messages(kav::test::SequenceHarness& h) {
  std::vector<std::string> texts;
  for (const auto& shown : h.Dialogs().Log())
    if (shown.kind == "message") texts.push_back(shown.text);
  return texts;
}

// One step of a receiver test evaluated with `answer`, and what it leaves: the FER record's flags, the counts
// and the message that ends the item (null: it goes on).
struct FerVerdictCase {
  const char* name;
  int step;
  std::string answer;
  uint8_t passed, executed;
  int passedCount, failedCount, nanCount;
  const char* message = nullptr;
};

// Evaluates every case on the item's defaults and checks its FER record, counts and message.
inline void CheckFerVerdicts(const kav::test::LoadedItem& item, std::initializer_list<FerVerdictCase> cases) {
  for (const FerVerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = item.DefaultParams();
    std::vector<uint8_t> meas(sizeof(FerRecord), 0);
    kav::test::ScopedDialogs host;
    SubModuleLink link;
    kav::test::EvaluateStep(item, link, c.step, c.answer, params, meas);
    const auto m = kav::test::BlockAs<FerRecord>(meas);
    EXPECT_EQ(m.FerPassed, c.passed);
    EXPECT_EQ(m.FerExecuted, c.executed);
    EXPECT_EQ(link.PassedCount, c.passedCount);
    EXPECT_EQ(link.FailedCount, c.failedCount);
    EXPECT_EQ(link.NanCount, c.nanCount);
    EXPECT_EQ(link.StepResult == StepToTestEnd, c.message != nullptr);
    if (c.message != nullptr) {
      ASSERT_EQ(host->Log().size(), 1u);
      EXPECT_EQ(host->Log()[0].text, c.message);
    }
  }
}

}  // namespace kav::cdmameas::test
