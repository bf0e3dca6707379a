// Test helpers the WCDMA measurement items' tests share: the tester's address, the stop texts, scripted exchanges and answer lists.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"

namespace kav::test::wmeas {

// The WCDMA signalling group's secondary address in every script.
inline constexpr int kWcdma = 12;
inline constexpr char kWrongGroup[] = "This testitem does not support the current instrument state !";
inline constexpr char kNoOption[] = "This testitem requires an option, which was not installed on the Dorn!";
inline constexpr char kNoCall[] = "The Dorn must be in call state to perform this testitem !";
inline constexpr char kShort[] = "The number of return values was unexpected low !";

// A command to the WCDMA group and its answer.
inline Exchange T(const std::string& command, std::string answer = {}) {
  return Tester(std::to_string(kWcdma) + ";" + command, std::move(answer));
}
// `n` comma-separated values, the first `first` and each next one `step` higher.
inline std::string Values(int n, double first, double step) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(first + i * step);
  return s;
}
// `part` `n` times, comma-separated.
inline std::string Repeat(int n, const std::string& part) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + part;
  return s;
}
// A sequence with a stand-in call setup on the WCDMA signalling group (at `own`; the current group
// `current`), then the item under test with block `p`.
struct MeasRun {
  template <class Params>
  explicit MeasRun(const Params& p, int current = kWcdma, int own = kWcdma)
      : setup(GroupsStandIn("WCDMA Call Setup", {{SecAddrWCDMASig, own}}, current)) {
    h.Add(&setup, nullptr, {});
    index = h.Add(Item(), BytesOf(p));
  }
  StandIn setup;
  SequenceHarness h;
  int index = 0;
};

// Steps outside the item with block `p`: nothing is sent and the end of the item is not taken back.
template <class Params>
void ExpectStepsSendNothing(const Params& p, std::initializer_list<int> steps) {
  for (int step : steps) {
    SCOPED_TRACE(step);
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.CurrentSecAddress = kWcdma;
    link.StepNumber = step;
    link.ItemDone = true;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_TRUE(link.ItemDone);
    EXPECT_TRUE(link.TesterCommands.empty());
  }
}

// A zeroed result block of the size the item gives for these parameters.
template <class Params>
std::vector<uint8_t> MeasFor(const Params& p) {
  return std::vector<uint8_t>(static_cast<size_t>(Item().Item()->GetMeasDataSize(BytesOf(p).data())), 0);
}

}  // namespace kav::test::wmeas
