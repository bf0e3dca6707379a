// What the audio items' tests share: a run behind a stand-in initialisation that installs the audio group, the group check, the dialog and report helpers.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AuxTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Module.h"

namespace kav::test {

// The audio group's address in the runs, and a GSM call's group that the items must leave alone.
constexpr int kAudio = 9;
constexpr int kGsmCall = 3;
inline const char* const kNoOption = "This testitem requires an option, which was not installed on the Dorn!";
inline const char* const kTooFew = "The number of return values was unexpected low !";

// One run of the item under test: a stand-in initialisation installs the audio group at `audio` (-1: not
// installed) and leaves the current group on a GSM call, then the item, then a test-end marker.
struct AudioRun {
  SequenceHarness h;
  StandIn init;
  Marker end{"Test End"};
  int item = 0;
  explicit AudioRun(std::vector<uint8_t> params, int audio = kAudio)
      : init(GroupsStandIn("Basic Initializing", {{SecAddrAudioNSig, audio}, {SecAddrGSM900Sig, kGsmCall}},
                           kGsmCall)) {
    h.Add(&init, nullptr, {});
    item = h.Add(Item(), std::move(params));
    h.Add(&end, nullptr, {});
  }
  template <class T>
  T M() {
    return BlockAs<T>(h.Meas(item));
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& shown : h.Dialogs().Log()) texts.push_back(shown.text);
    return texts;
  }
};

// A command of the audio group.
inline Exchange Audio(const std::string& command, std::string answer = {}) {
  return Tester(std::to_string(kAudio) + ";" + command, std::move(answer));
}

// Without the audio group the item queues nothing, shows the option text once, leaves the measurement
// block zero and goes on at the test end; the current group stays as it was in either case.
inline void ExpectStopsWithoutTheAudioGroup() {
  AudioRun r(Item().DefaultParams(), -1);
  r.h.Expect({});
  ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
  EXPECT_EQ(r.h.ItemsRun(), (std::vector<std::string>{"Basic Initializing", Item().Name(), "Test End"}));
  EXPECT_EQ(StepNumbers(r.h, r.item), std::vector<int>{0});
  EXPECT_EQ(LastStepOf(r.h, Item().Name()).stepResult, StepToTestEnd);
  EXPECT_EQ(r.Messages(), std::vector<std::string>{kNoOption});
  EXPECT_TRUE(std::all_of(r.h.Meas(r.item).begin(), r.h.Meas(r.item).end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(r.h.Link().CurrentSecAddress, kGsmCall);
  EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount + r.h.Link().NanCount, 0);
}

// A case's language for as long as it lasts; English again afterwards.
class ScopedLanguage {
public:
  explicit ScopedLanguage(int language) { SetLanguage(language); }
  ~ScopedLanguage() { SetLanguage(LangEnglish); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

}  // namespace kav::test
