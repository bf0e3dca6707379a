// Test helpers the Bluetooth items' tests share: the harness names they use, the tester's group, stop texts and a
// stage with the item on it.
#pragma once
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/SubModuleLink.h"

namespace kav::test::bt {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::ScopedDialogs;
using kav::test::SequenceHarness;
using kav::test::StepNumbers;
using kav::test::Tester;
using Script = std::vector<Exchange>;

// The Bluetooth signalling group's secondary address in every script ("12;" before each command).
inline constexpr int kBt = 12;
// A GSM group the stage also has, so that "another group" is one the tester knows.
inline constexpr int kGsm = 5;

inline constexpr char kWrongGroup[] = "This testitem does not support the current instrument state !";
inline constexpr char kNoCall[] = "The Dorn must be in call state to perform this testitem !";
inline constexpr char kShort[] = "The number of return values was unexpected low !";

// A run of one item behind a stage that chose group `current`.
struct Bench {
  SequenceHarness h;
  StandIn stage;
  int item = 0;
  template <class Params>
  explicit Bench(const Params& p, int current = kBt)
      : stage(GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}, {SecAddrGSM900Sig, kGsm}}, current)) {
    h.Add(&stage, nullptr, {});
    item = h.Add(Item(), BytesOf(p));
  }
};

}  // namespace kav::test::bt
