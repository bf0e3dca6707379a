// The function-group check every item that runs inside a GSM call makes at step 0, as one test table.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"

namespace kav::test {

// Runs `item` (its defaults) after a stand-in call setup for each of the cases that matter: its own
// GSM signalling group (two bands), no call set up before (address 0), a foreign group, a GSM group
// without signalling, and no group installed (-1). On its own group the item's first command is
// the call-state query `query` on that group; anywhere else it queues nothing, shows `refusal`
// once and goes on at the test end. `afterRefusal` adds an item's own checks to a refused run.
inline void ExpectRunsOnlyOnAGsmSignallingGroup(const LoadedItem& item, const std::string& query,
                                                const std::string& refusal,
                                                void (*afterRefusal)(SequenceHarness&) = nullptr) {
  constexpr int kGsm900 = 3, kGsm1800 = 9;
  struct GroupCase {
    const char* name;
    std::vector<std::pair<int, int>> table;
    int current;
    bool own;
  };
  const GroupCase cases[] = {
      {"own group GSM900", {{SecAddrGSM900Sig, kGsm900}}, kGsm900, true},
      {"own group GSM1800", {{SecAddrGSM900Sig, kGsm900}, {SecAddrGSM1800Sig, kGsm1800}}, kGsm1800, true},
      {"no call set up before (0)", {{SecAddrGSM900Sig, kGsm900}}, 0, false},
      {"foreign group (WCDMA signalling)", {{SecAddrGSM900Sig, kGsm900}, {SecAddrWCDMASig, 7}}, 7, false},
      {"GSM900 without signalling", {{SecAddrGSM900NSig, 4}}, 4, false},
      {"address -1 while no group is installed", {}, -1, false},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn call = GroupsStandIn("GSM Call Setup", c.table, c.current);
    Marker body("Body"), end("Test End");
    SequenceHarness h;
    h.Add(&call, nullptr, {});
    h.Add(item, item.DefaultParams());
    h.Add(&body, nullptr, {});
    h.Add(&end, nullptr, {});
    if (c.own) {
      const std::string first = std::to_string(c.current) + ";" + query;
      h.Expect({{Channel::Tester, first, "SYNC"}});
      ASSERT_TRUE(h.Run()) << h.Errors().front();
      EXPECT_EQ(SentCommands(h, item.Name()), std::vector<std::string>{first});
      continue;
    }
    h.Expect({});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    ASSERT_EQ(h.ItemsRun(), (std::vector<std::string>{"GSM Call Setup", item.Name(), "Test End"}));
    EXPECT_EQ(h.Steps()[1].channel, Channel::None);
    EXPECT_EQ(h.Steps()[1].stepResult, StepToTestEnd);
    EXPECT_EQ(body.runs, 0);
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "message");
    EXPECT_EQ(log[0].text, refusal);
    if (afterRefusal != nullptr) afterRefusal(h);
  }
}

}  // namespace kav::test
