// Test helpers of the cdma2000 and 1xEV-DO call items: the function groups a stand-in for the items before hands out.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"

namespace cdma::test {

using kav::test::Item;
using kav::test::ScopedDialogs;
using kav::test::ScriptedClock;
using kav::test::StepNumbers;
using kav::test::Tester;

// Function-group addresses the stand-in hands out.
constexpr int kGsm900 = 5, kC2kCell = 10, kC2kPcs = 11, kC2k450 = 12, kC2kImt = 13, kEvdoNSig = 14, kEvdo = 15;
constexpr int kCdmaCell = 16, kCdmaPcs = 17;  // IS-95
constexpr int kAmps = 18;

// Stands in for the items before the one under test: installs the function groups (the harness clears
// them at run start) and the state an earlier item left.
class Stage : public kav::test::StandIn {
public:
  explicit Stage(SetUp setUp) : StandIn("Stage", std::move(setUp)) {}
};

// Every cdma2000 and IS-95 signalling group, both 1xEV-DO groups, AMPS and GSM 900 installed but those in `missing`
// (left -1), the call on `current`, a switch recorded or not.
inline std::function<void(SubModuleLink&)> Groups(int current, bool switched = false, int saved = -1,
                                                  std::vector<int> missing = {}) {
  return [=](SubModuleLink& l) {
    std::vector<std::pair<int, int>> groups;
    const std::pair<int, int> all[] = {{SecAddrGSM900Sig, kGsm900},     {SecAddrCDMA2KCellSig, kC2kCell},
                                       {SecAddrCDMA2KPCSSig, kC2kPcs},  {SecAddrCDMA2K450Sig, kC2k450},
                                       {SecAddrCDMA2KIMT2KSig, kC2kImt}, {SecAddrEVDONSig, kEvdoNSig},
                                       {SecAddrEVDOSig, kEvdo},
                                       {SecAddrCDMACellSig, kCdmaCell}, {SecAddrCDMAPCSSig, kCdmaPcs},
                                       {SecAddrAMPSSig, kAmps}};
    for (const auto& g : all) {
      bool lacking = false;
      for (int m : missing) lacking = lacking || m == g.first;
      if (!lacking) groups.push_back(g);
    }
    kav::test::InstallGroups(l, groups, current);
    l.SystemSwitched = switched;
    l.SavedSecAddress = saved;
  };
}

}  // namespace cdma::test
