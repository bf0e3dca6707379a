// What the AMPS measurement items' tests share: the call-setup stand-in, the refusals off an AMPS call as one table, and the report and graph probes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Codepage.h"

namespace kav::test::amps {

// The bus addresses the stand-in gives the AMPS and the IS-136 800 MHz signalling groups.
constexpr int kAmps = 12, kIs800 = 21;

// The call setup that ran before the item: `current` is the group it left chosen, `amps` the AMPS group's address.
inline StandIn CallSetup(int current, int amps = kAmps) {
  return GroupsStandIn("AMPS Call Setup", {{SecAddrAMPSSig, amps}, {SecAddrIS136800Sig, kIs800}}, current);
}

// Runs the item (on `params`) after each call setup it must refuse: no call set up (0), the IS-136 group, no AMPS
// group on the tester (-1), and its own group without an established call, where the tester answers the connector
// query with `connector` and the state query with `state`. Each shows its one message, goes on at the test end and
// counts no verdict; `nothingMeasured` checks the item's measurement block.
inline void ExpectRunsOnlyInAnAmpsCall(const LoadedItem& item, const std::vector<uint8_t>& params,
                                       const std::string& connector, const std::string& state,
                                       const std::function<void(const std::vector<uint8_t>& meas)>& nothingMeasured) {
  const char* const kGroup = "This testitem does not support the current instrument state !";
  const struct {
    const char* name;
    int current, amps;
    std::vector<Exchange> script;
    const char* message;
  } cases[] = {
      {"no call set up (0)", 0, kAmps, {}, kGroup},
      {"IS-136 group", kIs800, kAmps, {}, kGroup},
      {"-1 while the tester lacks AMPS", -1, -1, {}, kGroup},
      {"own group, no call", kAmps, kAmps, {Tester("12;INP:STAT?", connector), Tester("12;SIGN:STAT?", state)},
       "The Dorn must be in call state to perform this testitem !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = CallSetup(c.current, c.amps);
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int added = h.Add(item, params);
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
    nothingMeasured(h.Meas(added));
  }
}

// Whether the report shows `want` (UTF-8), whatever code page the text was drawn in.
inline bool Has(const std::vector<std::string>& texts, const std::string& want) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t == want || Cp1252ToUtf8(t) == want; });
}

// The lines drawn with the dark red mask pen of a sweep or response graph, up to the next pen.
inline long MaskLines(const std::vector<std::string>& calls) {
  const auto pen = std::find_if(calls.begin(), calls.end(), [](const std::string& s) {
    return s.rfind("pen solid", 0) == 0 && s.find("000080") != std::string::npos;
  });
  if (pen == calls.end()) return 0;
  const auto next = std::find_if(pen + 1, calls.end(), [](const std::string& s) { return s.rfind("pen ", 0) == 0; });
  return std::count_if(pen, next, [](const std::string& s) { return s.rfind("line ", 0) == 0; });
}

}  // namespace kav::test::amps
