// "AMPS Handoff" through the item harness: group check and stored settings, the five branches, the 10 s wait at its limit and across the tick wrap, the in-band read-backs, demo, report and the three dialogs.
#include <gtest/gtest.h>

#include "AmpsHandoverBlocks.h"
#include "HandoffTest.h"

namespace {

namespace ht = kav::amps::handofftest;
using ampshandover::HandoverMeas;

// The start tick is kept in the verdict, taken when the target group is configured.
const ht::HandoffTestSpec kSpec = {
    "AMPS Handoff",
    {"Handoff_Target", "AMPS_Control_Channel", "AMPS_Control_MAC", "AMPS_Control_Level", "AMPS_Voice_CHannel",
     "AMPS_Voice_MAC", "AMPS_Voice_Level", "AMPS_SCC", "AMPS_SID1", "DTCH_Channel", "DTCH_RF_Level", "DTCH_MAC",
     "DTCH_Slot", "Autoranging", "Attenuation_In", "Attenuation_Out", "Connector", "Description"},
    {"Handoff_Executed", "Handoff_Passed", "Start_Time"},
    [](kav::test::SequenceHarness& h, int item) { return kav::test::BlockAs<HandoverMeas>(h.Meas(item)).StartTime; },
};

TEST(AmpsHandover, NameSizesDefaultsAndKeys) { ht::NameSizesDefaultsAndKeys<HandoverMeas>(kSpec); }
TEST(AmpsHandover, StopsAtStepZeroOffAnIs136CallOrWithStoredValuesOffTheirLists) {
  ht::StopsAtStepZeroOffAnIs136CallOrWithStoredValuesOffTheirLists<HandoverMeas>();
}
TEST(AmpsHandover, HandsOverToTheTargetGroup) { ht::HandsOverToTheTargetGroup<HandoverMeas>(kSpec); }
TEST(AmpsHandover, WaitsTenSecondsForTheCallOnTheTarget) { ht::WaitsTenSecondsForTheCallOnTheTarget<HandoverMeas>(); }
TEST(AmpsHandover, ChangesChannelMacAndSlotWithinTheBand) { ht::ChangesChannelMacAndSlotWithinTheBand<HandoverMeas>(); }
TEST(AmpsHandover, DemoQueuesEverySettingAndPasses) { ht::DemoQueuesEverySettingAndPasses<HandoverMeas>(&kSpec); }
TEST(AmpsHandover, ReportsTheTargetAndTheVerdict) { ht::ReportsTheTargetAndTheVerdict(); }
TEST(AmpsHandover, TargetDialogsFollowTheListAndTheMainDialogDecides) {
  ht::TargetDialogsFollowTheListAndTheMainDialogDecides();
}
TEST(AmpsHandover, DialogsStandInTheirFrames) { ht::DialogsStandInTheirFrames(); }

}  // namespace
