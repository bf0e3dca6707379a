// "TDMA IS136 Handoff" through the item harness: group check and stored settings, the five branches, the 10 s wait at its limit and across the tick wrap, the in-band read-backs, demo, report and the three dialogs.
#include <gtest/gtest.h>

#include "HandoffTest.h"
#include "TdmaHandoverBlocks.h"

namespace {

namespace ht = kav::amps::handofftest;
using tdmahandover::HandoverMeas;

// The start tick is kept as "Call Starting Time" at the end of the parameters, taken when the handoff is ordered.
const ht::HandoffTestSpec kSpec = {
    "TDMA IS136 Handoff",
    {"Handoff_Target", "AMPS_Control_Channel", "AMPS_Control_MAC", "AMPS_Control_Level", "AMPS_Voice_Channel",
     "AMPS_Voice_MAC", "AMPS_Voice_Level", "AMPS_SCC", "AMPS_SID1", "DTCH_Channel", "DTCH_Level", "DTCH_MAC",
     "DTCH_Slot_Combination", "Autoranging", "Attenuation_In", "Attenuation_Out", "Connector", "Description",
     "Call_Starting_Time"},
    {"Handoff_Executed", "Handoff_Passed"},
    [](kav::test::SequenceHarness& h, int item) {
      return kav::test::BlockAs<tdmahandover::HandoverParams>(h.Params(item)).Tail;
    },
};

TEST(TdmaHandover, NameSizesDefaultsAndKeys) { ht::NameSizesDefaultsAndKeys<HandoverMeas>(kSpec); }
TEST(TdmaHandover, StopsAtStepZeroOffAnIs136CallOrWithStoredValuesOffTheirLists) {
  ht::StopsAtStepZeroOffAnIs136CallOrWithStoredValuesOffTheirLists<HandoverMeas>();
}
TEST(TdmaHandover, HandsOverToTheTargetGroup) { ht::HandsOverToTheTargetGroup<HandoverMeas>(kSpec); }
TEST(TdmaHandover, WaitsTenSecondsForTheCallOnTheTarget) { ht::WaitsTenSecondsForTheCallOnTheTarget<HandoverMeas>(); }
TEST(TdmaHandover, ChangesChannelMacAndSlotWithinTheBand) { ht::ChangesChannelMacAndSlotWithinTheBand<HandoverMeas>(); }
TEST(TdmaHandover, DemoQueuesEverySettingAndPasses) { ht::DemoQueuesEverySettingAndPasses<HandoverMeas>(); }
TEST(TdmaHandover, ReportsTheTargetAndTheVerdict) { ht::ReportsTheTargetAndTheVerdict(); }
TEST(TdmaHandover, TargetDialogsFollowTheListAndTheMainDialogDecides) {
  ht::TargetDialogsFollowTheListAndTheMainDialogDecides();
}
TEST(TdmaHandover, DialogsStandInTheirFrames) { ht::DialogsStandInTheirFrames(); }

}  // namespace
