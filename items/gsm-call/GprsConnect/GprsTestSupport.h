// Test helpers of the GPRS items: the function groups a stand-in for the items before hands out, and the kit's helpers they use.
#pragma once
#include <functional>
#include <utility>

#include "ItemHarness.h"
#include "ItemTestKit.h"

namespace gprs::test {

using kav::test::EvaluateStep;
using kav::test::Item;
using kav::test::ReportTexts;
using kav::test::ScopedDialogs;
using kav::test::ScriptedClock;
using kav::test::StepNumbers;
using kav::test::Tester;

// Function-group addresses the stand-in hands out.
constexpr int kGsm900 = 5, kGsm1800 = 7, kWcdma = 20;

// Stands in for the items before the one under test: installs the function groups (the
// harness clears them at run start) and the state an earlier item left.
class Stage : public kav::test::StandIn {
public:
  explicit Stage(SetUp setUp) : StandIn("Stage", std::move(setUp)) {}
};

// GSM 900, GSM 1800 and WCDMA installed, the call on `current`, a band switch recorded or not.
inline std::function<void(SubModuleLink&)> Groups(int current, bool switched = false, int saved = -1) {
  return [=](SubModuleLink& l) {
    kav::test::InstallGroups(l, {{SecAddrGSM900Sig, kGsm900}, {SecAddrGSM1800Sig, kGsm1800}, {SecAddrWCDMASig, kWcdma}},
                             current);
    l.SystemSwitched = switched;
    l.SavedSecAddress = saved;
  };
}

}  // namespace gprs::test
