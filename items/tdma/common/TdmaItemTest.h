// What the TDMA items' tests share: the harness names, the tester's groups as a run finds them, the stops off an IS-136 call as one table, and the dialog's Cancel.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

namespace kav::test::tdma {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::NoticeRecorder;
using kav::test::ScopedDialogs;
using kav::test::ScriptedClock;
using kav::test::SequenceHarness;
using kav::test::StepNumbers;
using kav::test::Tester;

// The bus addresses of the IS-136 800 MHz, IS-136 1900 MHz and AMPS signalling groups.
inline constexpr int kIs800 = 21, kIs1900 = 22, kAmps = 23;

// The tester's IS-136 and AMPS groups as (table entry, address) pairs; those in `missing` are -1, a group the
// tester lacks.
inline std::vector<std::pair<int, int>> Groups(const std::vector<int>& missing = {}) {
  std::vector<std::pair<int, int>> groups;
  for (const auto& g : {std::pair{SecAddrIS136800Sig, kIs800}, std::pair{SecAddrIS1361900Sig, kIs1900},
                        std::pair{SecAddrAMPSSig, kAmps}})
    groups.push_back({g.first, std::find(missing.begin(), missing.end(), g.first) != missing.end() ? -1 : g.second});
  return groups;
}

// Stands in for what ran before the item: the groups installed (those in `missing` -1), the call on `current`;
// `more` leaves the rest of the context as the items before would.
class Stage : public StandIn {
public:
  explicit Stage(int current, std::vector<int> missing = {}, SetUp more = {})
      : StandIn("Stage", [current, missing, more](SubModuleLink& l) {
          InstallGroups(l, Groups(missing), current);
          if (more) more(l);
        }) {}
};

inline constexpr char kWrongGroup[] = "This testitem does not support the current instrument state !";
inline constexpr char kBadSlot[] = "The stored slot setting lies outside its list: the test item cannot run !";
inline constexpr char kNoVoiceCall[] = "The Dorn must be in voice call state to perform this testitem !";

// A run that must stop before the item changes the call: the group the stage left chosen (those in `missing` -1), the
// stored slot pair, the call state the tester answers where the run gets that far (null: it stops at step 0) and the
// text shown.
struct StopCase {
  const char* name;
  int current;
  std::vector<int> missing;
  int32_t slot;
  const char* state;
  const char* message;
};

// Runs each case on the block `withSlot(slot)` gives, the tester answering the connector query with `input`: one text
// shown, the steps up to the stop (0, or 0 to 2 after the state query), the test end next and no verdict;
// `untouched` checks the measurement block.
inline void ExpectStops(const std::vector<StopCase>& cases, const std::function<std::vector<uint8_t>(int32_t)>& withSlot,
                        const std::string& input, const std::function<void(const std::vector<uint8_t>&)>& untouched) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(c.current, c.missing);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), withSlot(c.slot));
    const std::string g = std::to_string(c.current);
    if (c.state != nullptr) h.Expect({Tester(g + ";INP:STAT?", input), Tester(g + ";SIGN:STAT?", c.state)});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
    EXPECT_EQ(StepNumbers(h, item), c.state != nullptr ? (std::vector<int>{0, 1, 2}) : (std::vector<int>{0}));
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
    untouched(h.Meas(item));
  }
}

// Opens the configuration dialog of the test's library on `block`, makes `edit` there and cancels: the block stays as
// it was.
template <class P>
void ExpectCancelKeeps(ScopedDialogs& host, P& block, const std::function<void(dlg::DialogSession&)>& edit) {
  const std::vector<uint8_t> kept = BytesOf(block);
  host->QueueDialog([&](dlg::DialogSession& s) {
    edit(s);
    s.Click(IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(&block);
  EXPECT_EQ(BytesOf(block), kept);
}

}  // namespace kav::test::tdma
