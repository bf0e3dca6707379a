// "CDMA 2000 Handoff" through the item harness: group checks, handoffs to AMPS, to another group and within the group, the waits for the call, the service reconfiguration and verdict, path loss, demo, report and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/ItemSteps.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"
#include "kav/Module.h"

#include "../common/CdmaTestSupport.h"
#include "C2kHandoverBlocks.h"

namespace {

using namespace cdma::test;
using namespace c2khandover;

// WithFallback is not among the values the item's defaults set, as the 0xAB check in the first
// test shows. Blocks from here carry 0 in it, and the cancelled configuration at the end relies on
// that.
HandoverParams Defaults() { return kav::test::DefaultsAs<HandoverParams>(Item()); }

// Steps 1 and 2 of a run. The first answer names the connector: "RF2" is stored as Connector 1,
// and the scripts that follow therefore use INP2 and OUTP2. The second is the call state, where
// "CEST" lets the item go on and "REG" in the group checks ends it with the call state message.
Script CallUp(int address, const std::string& state = "CEST") {
  return Step(address, {"INP:STAT?"}, "RF2") + Step(address, {"SIGN:STAT?"}, state);
}

// Steps 7 and 8 of a handoff to another group with the defaults (OCNS on, RF2 from step 1).
Script TargetSetUp(int target, const char* word, const std::string& ocns = "-2.5") {
  // The level query is the last command of its step, so ocns is the answer to the whole list. It
  // belongs there only while OCNS is on. With OCNSActive 0 the step ends in "ENAB OFF" and has no
  // answer, which is why tests that switch OCNS off write the list out instead of calling this
  // helper. The second step names the band by word and sets the connector and path loss, still on
  // the target group.
  return Step(target,
              {"CONF:BSS:CHAN 150", "CONF:BSS:PROP:PNOF 0", "CONF:BSS:POW:CDMA -70.0", "CONF:BSS:CHAN:FFCH 8",
               "CONF:BSS:LEV:FFCH -14.0", "CONF:BSS:LEV:FPIC -7.0", "CONF:BSS:LEV:FSYN -16.0",
               "CONF:BSS:FROF:FFCH 0", "CONF:IMP:FOFF OFF", "CONF:IMP:LEV:AWGN OFF", "CONF:BSS:LEV:OCNS:ENAB ON",
               "CONF:BSS:LEV:OCNS:VAL?"},
              ocns) +
         Step(target, {std::string("CONF:NETW:STAN ") + word, "INP:STAT RF2", "OUTP:STAT RF2",
                       "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0"});
}

// Steps 21 to 30 of a call already in the wanted speech service 1 with forward/reverse 1/1.
Script ServiceAsWanted(int address) {
  // Two pairs of reads with a call state check between them. The first option and pair decide
  // whether a change is needed. As "SPE,1" and "1,1" match the defaults, no configuration command
  // appears and the next command is the state query. The second option and pair are what the
  // verdict is based on.
  return Step(address, {"CINF:SOPT?"}, "SPE,1") + Step(address, {"CINF:FCH:RC?"}, "1,1") +
         Step(address, {"SIGN:STAT?"}, "CEST") + Step(address, {"CINF:SOPT?"}, "SPE,1") +
         Step(address, {"CINF:FCH:RC?"}, "1,1");
}

// Starts the item on a chosen group and keeps the block types in one place, so that a test names
// just what differs. The groups listed in missing are those the tester lacks.
struct ItemRun : CallRun<HandoverParams, HandoverMeas> {
  // The link starts as switched with the saved address 77, a value no case expects as a real way
  // back. A handoff without fallback must turn this into false and -1, and one within the group
  // must leave it alone. Starting from false and -1 would hide both a missing reset and an
  // unwanted one.
  explicit ItemRun(const HandoverParams& p, int current = kC2kCell, std::vector<int> missing = {},
                   bool switched = true, int saved = 77)
      : CallRun(p, Groups(current, switched, saved, std::move(missing))) {}
  // For tests that need more link state than the group, such as a phone entry. The callback then
  // has to call Groups itself, because this constructor does not.
  ItemRun(const HandoverParams& p, std::function<void(SubModuleLink&)> setUp) : CallRun(p, std::move(setUp)) {}
};

// Builds the parameters for a handoff with the two fields set that the defaults leave open,
// WithFallback and Connector.
HandoverParams Target(int target, bool fallback = false) {
  auto p = Defaults();
  p.HandoffTarget = target;
  p.WithFallback = fallback ? 1 : 0;
  // Deliberately the other connector than the "RF2" the scripts answer. The later check for 1 can
  // then succeed only if the item took the answer over.
  p.Connector = 0;
  return p;
}

TEST(C2kHandover, NameSizesDefaultsAndKeys) {
  const auto d = NamedDefaults<HandoverParams>("CDMA 2000 Handoff", 360, 24);
  // Index 2 is speech service 1. The index is neither the option number nor always the position in
  // the dialog's list, where speech service 1 comes after the loopback services.
  EXPECT_EQ(d.CallModeIndex, 2);
  EXPECT_EQ(d.RadioConfigType1, 0);
  EXPECT_EQ(d.RadioConfigType3, 10);
  EXPECT_EQ(d.RFChannel, 150u);
  EXPECT_EQ(d.SyncLevel, -16.0);
  EXPECT_EQ(d.OCNSActive, 1);
  EXPECT_EQ(d.AMPSVoiceMAC, 2u);
  EXPECT_EQ(d.FCHForwardPattern, 0xA5);
  EXPECT_EQ(d.SCH0ReverseMuxPDUs, 1);
  // Run state and what the tester names stay as the block holds them.
  EXPECT_EQ(d.WithFallback, 0xAB);
  // The block was filled with the byte 0xAB beforehand, so a four-byte field the defaults do not
  // touch reads 0xABABABAB. The cast makes the comparison one between signed values.
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(d.InBandChange, static_cast<int32_t>(0xABABABAB));
  EXPECT_EQ(d.NoInterbandHandoff, 0xAB);
  EXPECT_EQ(Item().Item()->GetDescription(BytesOf(d).data()), nullptr);

  // The run state survives a save and a load.
  auto p = Defaults();
  p.InBandChange = 3;
  p.CheckFrameRate = 1;
  p.ActiveServiceOption = 17;
  p.NoInterbandHandoff = 1;
  std::vector<uint8_t> bytes = BytesOf(p);
  const auto saved = kav::test::SavedParams(Item(), bytes);
  // One tag for each field of the block that is not reserved, 66 in total, from HandoffTarget to
  // NoInterbandHandoff. A field added to the block without a tag would not be covered by this
  // count, so both have to change together.
  EXPECT_EQ(saved.tags.size(), 66u);
  EXPECT_EQ(saved.tags.front(), "Handoff_Target");
  EXPECT_EQ(saved.tags.back(), "No_Interband_Handoff");
  // One value is given by name and the rest must come through unchanged. The run state set above
  // is what shows whether loading resets fields it was not given.
  kav::test::SetParams(Item(), bytes, {{"Frame Rate", "2"}});
  const auto q = BlockAs<HandoverParams>(bytes);
  EXPECT_EQ(q.FrameRate, 2);
  EXPECT_EQ(q.InBandChange, 3);
  EXPECT_EQ(q.CheckFrameRate, 1);
  EXPECT_EQ(q.ActiveServiceOption, 17);
  EXPECT_EQ(q.NoInterbandHandoff, 1);

  // Common settings: the attenuations only with bit 0, never the connector.
  for (int32_t flags : {1, 2}) {
    auto c = Defaults();
    c.Connector = 1;
    // The stored connector is 1 and the third member here is 0, so copying it would show. With
    // flags 1 the output attenuation becomes 6.0. With flags 2 bit 0 is clear and the 0.0 of the
    // defaults stays.
    CommonSettingsBlock common{5.0, 6.0, 0, flags};
    Item().Item()->CommonSettings(&c, &common);
    EXPECT_EQ(c.Connector, 1);
    EXPECT_EQ(c.AttenuationOut, flags == 1 ? 6.0 : 0.0);
  }
}

// Step 0 on a cdma2000 group only (never -1), the target's group installed; AMPS is checked in step 3.
TEST(C2kHandover, RunsOnlyOnACdma2000GroupWithTheTargetInstalled) {
  const char* wrong = "This testitem does not support the current instrument state !";
  const char* option = "This testitem requires an option, which was not installed on the Dorn!";
  // The steps column counts from step 0. A value of 1 means that step 0 refused and nothing was
  // sent. A value of 3 means the item stopped on the call state read in step 2, and 4 that it
  // passed the call check and stopped at the AMPS check in step 3.
  const struct {
    const char* name;
    int current;
    int target;
    std::vector<int> missing;
    const char* message;
    int steps;  // steps run by the item
  } cases[] = {
      {"no group chosen", 0, 3, {}, wrong, 1},
      {"an IS-95 group", kCdmaCell, 3, {}, wrong, 1},
      {"the 1xEV-DO group", kEvdo, 3, {}, wrong, 1},
      {"-1 while the tester lacks the 450 group", -1, 3, {SecAddrCDMA2K450Sig}, wrong, 1},
      {"the PCS group is not installed", kC2kCell, 3, {SecAddrCDMA2KPCSSig}, option, 1},
      {"AMPS is not installed", kC2kCell, 0, {SecAddrAMPSSig}, option, 4},
      {"not in a call", kC2kCell, 3, {}, "The Dorn must be in call state to perform this testitem !", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun r(Target(c.target), c.current, c.missing);
    Script script;
    // Cases refused in step 0 keep an empty script, so no exchange with the tester is expected of
    // them. The three-step case needs "REG" to stop at the call check, and the four-step case
    // needs "CEST" to get beyond it.
    if (c.steps > 1) script = CallUp(c.current, c.steps == 3 ? "REG" : "CEST");
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Messages(), Texts{c.message});
    EXPECT_EQ(StepNumbers(r.h, r.item).size(), static_cast<size_t>(c.steps));
    EXPECT_EQ(r.Meas().HandoffExecuted, 0);
    // A refused handoff must leave the link on the group it started from, because the items that
    // follow send their commands there.
    EXPECT_EQ(r.h.Link().CurrentSecAddress, c.current);
  }
}

// A handoff to another group keeps the way back only with fallback; within the group nothing of it changes.
TEST(C2kHandover, HandsOverAndKeepsTheWayBack) {
  // In the cases that change the group, the target is configured first under its own address while
  // the call stays on the old group. The handoff target and the order then go to the old group,
  // and the call state is polled on the new one. Swapping the addresses would order the handoff on
  // a group that has no call yet. In the US to Korean case no order is sent, and the running cell
  // is changed by PROC commands.
  const struct {
    const char* name;
    int current, target;
    bool fallback;
    Script script;
    int after;
    // With saved, this describes the way back. With fallback the link ends up switched and saved
    // holds the old group. Without it they are false and -1. Within the group the starting values
    // true and 77 remain, even though that case asks for fallback.
    bool switched;
    int saved;
  } cases[] = {
      {"Cell to PCS with fallback", kC2kCell, 3, true,
       CallUp(kC2kCell) + TargetSetUp(kC2kPcs, "NAPC") +
           Step(kC2kCell, {"CONF:HAND:TARG 'CDMA2KPCSMSFallback'", "PROC:SIGN:ACT HAND;*OPC?"}, "1") +
           Step(kC2kPcs, {"SIGN:STAT?"}, "CEST") + ServiceAsWanted(kC2kPcs),
       kC2kPcs, true, kC2kCell},
      {"450 to IMT-2000 without fallback", kC2k450, 8, false,
       CallUp(kC2k450) + TargetSetUp(kC2kImt, "IM2K") +
           Step(kC2k450, {"CONF:HAND:TARG 'CDMA2KIMT2KMS'", "PROC:SIGN:ACT HAND;*OPC?"}, "1") +
           Step(kC2kImt, {"SIGN:STAT?"}, "CEST") + ServiceAsWanted(kC2kImt),
       kC2kImt, false, -1},
      {"Cell to BC8 goes to the PCS group", kC2kCell, 10, false,
       CallUp(kC2kCell) + TargetSetUp(kC2kPcs, "B18M") +
           Step(kC2kCell, {"CONF:HAND:TARG 'CDMA2KPCSMS'", "PROC:SIGN:ACT HAND;*OPC?"}, "1") +
           Step(kC2kPcs, {"SIGN:STAT?"}, "CEST") + ServiceAsWanted(kC2kPcs),
       kC2kPcs, false, -1},
      {"US to Korean cellular: within the group, held values skipped", kC2kCell, 2, true,
       CallUp(kC2kCell) + Step(kC2kCell, {"PROC:BSS:CHAN?"}, "150") + Step(kC2kCell, {"PROC:BSS:CHAN:FFCH?"}, "9") +
           Step(kC2kCell, {"PROC:BSS:CHAN:FFCH 8"}) + Step(kC2kCell, {"PROC:BSS:FROF:FFCH?"}, "0") +
           Step(kC2kCell, {"PROC:BSS:PROP:PNOF?"}, "3") + Step(kC2kCell, {"PROC:BSS:PROP:PNOF 0"}) +
           Step(kC2kCell, {"PROC:BSS:POW:CDMA -70.0", "PROC:BSS:LEV:FFCH -14.0", "CONF:BSS:LEV:FPIC -7.0",
                           "CONF:BSS:LEV:FSYN -16.0", "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0",
                           "CONF:BSS:LEV:OCNS:ENAB ON", "CONF:BSS:LEV:OCNS:VAL?"},
                "-2.5") +
           Step(kC2kCell, {"CONF:IMP:FOFF OFF", "CONF:IMP:LEV:AWGN OFF"}) + ServiceAsWanted(kC2kCell),
       kC2kCell, true, 77},
      {"Cell to AMPS with fallback", kC2kCell, 0, true,
       CallUp(kC2kCell) +
           Step(kAmps, {"CONF:BSS:ACC:CHAN 333", "CONF:BSS:ACC:LEV -30.0", "CONF:NETW:CMAC 0",
                        "CONF:BSS:OCH:AVC:CHAN 1", "CONF:BSS:OCH:AVC:LEV -30.0", "CONF:NETW:OCH:VMAC 2",
                        "CONF:BSS:OCH:SAT:SCC 0", "CONF:NETW:IDEN:SID1 0", "INP:STAT RF2", "OUTP:STAT RF2",
                        "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0", "LEV:MODE AUT"}) +
           Step(kC2kCell, {"CONF:HAND:TARG 'AMPSMSFallback'"}) +
           Step(kC2kCell, {"PROC:SIGN:ACT HAND;*OPC?"}, "1") + Step(kAmps, {"SIGN:STAT?"}, "CEST"),
       kAmps, true, kC2kCell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the starting group varies here. The link begins with the constructor's true and 77,
    // which the expectations for the way back are measured against.
    ItemRun r(Target(c.target, c.fallback), c.current);
    ASSERT_TRUE(r.Go(c.script));
    EXPECT_TRUE(r.Messages().empty());
    EXPECT_EQ(r.h.Link().CurrentSecAddress, c.after);
    EXPECT_EQ(r.h.Link().SystemSwitched, c.switched);
    EXPECT_EQ(r.h.Link().SavedSecAddress, c.saved);
    EXPECT_EQ(r.Meas().HandoffExecuted, 1);
    EXPECT_EQ(r.Meas().HandoffPassed, 1);
    EXPECT_EQ(r.h.Link().PassedCount, 1);
    // The flag follows the group and not the band. Target 2 on the cell group sets it although the
    // band class changes, while target 10 clears it because it is served by the PCS group.
    EXPECT_EQ(r.Params().NoInterbandHandoff, c.current == c.after ? 1 : 0);
    EXPECT_EQ(r.Params().Connector, 1);
    // The AMPS set-up has no OCNS query, so there is no level to compare. For the other targets
    // -2.5 is the answer given in the script.
    if (c.target != 0) {
      EXPECT_EQ(r.Meas().OCNSLevel, -2.5);
      EXPECT_EQ(r.Meas().OCNSMeasured, 1);
    }
  }
}

// The call must come up within 10 s of the handoff, across the tick wrap too; a cdma2000 call lost stops the
// item with a message, an AMPS call lost only fails.
TEST(C2kHandover, WaitsTenSecondsForTheCall) {
  // This is 4294964295, and 10000 ms later the 32-bit counter has wrapped and reads 6999. The
  // unsigned difference is still 10000, so the limit holds. Comparing against a computed end time
  // would go wrong here.
  const uint32_t nearWrap = 0xFFFFFFFFu - 3000;
  const struct {
    const char* name;
    int target;
    // The poll that finds the call reads no tick, so there is one entry for the handoff and one
    // for each "SYNC". With 1000 and 11000 exactly 10000 ms have passed and the item polls once
    // more, finding "CEST". With 11001 it is 10001 ms and the wait ends.
    std::vector<uint32_t> ticks;  // the handoff, then each poll that found no call
    Texts states;
    bool passed;
    Texts messages;
  } cases[] = {
      {"PCS: the call at the limit", 3, {1000, 11000}, {"SYNC", "CEST"}, true, {}},
      {"PCS: 1 ms late", 3, {1000, 5000, 11001}, {"SYNC", "SYNC"}, false, {"Call dropped during Handoff !"}},
      {"PCS: across the wrap", 3, {nearWrap, nearWrap + 10000}, {"SYNC", "CEST"}, true, {}},
      {"AMPS: the call at the limit", 0, {1000, 11000}, {"SYNC", "CEST"}, true, {}},
      {"AMPS: 1 ms late", 0, {1000, 11001}, {"SYNC"}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Target(c.target);
    // Without OCNS the set-up step asks for no level, which leaves the timing as the one thing
    // that differs between the cases.
    p.OCNSActive = 0;
    ItemRun r(p);
    // A second item behind the tested one shows how the sequence continues. Its run count tells an
    // ordinary failure, after which it still runs, from a stop that jumps to the test end.
    kav::test::Marker next("Next");
    r.h.Add(&next, nullptr, {});
    Script script = CallUp(kC2kCell);
    int polled = kC2kPcs;
    if (c.target == 0) {
      polled = kAmps;
      script = script +
               Step(kAmps, {"CONF:BSS:ACC:CHAN 333", "CONF:BSS:ACC:LEV -30.0", "CONF:NETW:CMAC 0",
                            "CONF:BSS:OCH:AVC:CHAN 1", "CONF:BSS:OCH:AVC:LEV -30.0", "CONF:NETW:OCH:VMAC 2",
                            "CONF:BSS:OCH:SAT:SCC 0", "CONF:NETW:IDEN:SID1 0", "INP:STAT RF2", "OUTP:STAT RF2",
                            "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0", "LEV:MODE AUT"}) +
               Step(kC2kCell, {"CONF:HAND:TARG 'AMPSMS'"}) + Step(kC2kCell, {"PROC:SIGN:ACT HAND;*OPC?"}, "1");
    } else {
      script = script +
               Step(kC2kPcs, {"CONF:BSS:CHAN 150", "CONF:BSS:PROP:PNOF 0", "CONF:BSS:POW:CDMA -70.0",
                              "CONF:BSS:CHAN:FFCH 8", "CONF:BSS:LEV:FFCH -14.0", "CONF:BSS:LEV:FPIC -7.0",
                              "CONF:BSS:LEV:FSYN -16.0", "CONF:BSS:FROF:FFCH 0", "CONF:IMP:FOFF OFF",
                              "CONF:IMP:LEV:AWGN OFF", "CONF:BSS:LEV:OCNS:ENAB OFF"}) +
               Step(kC2kPcs, {"CONF:NETW:STAN NAPC", "INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 0.0",
                              "SENS:CORR:LOSS:OUTP2 0.0"}) +
               Step(kC2kCell, {"CONF:HAND:TARG 'CDMA2KPCSMS'", "PROC:SIGN:ACT HAND;*OPC?"}, "1");
    }
    for (const std::string& s : c.states) script = script + Step(polled, {"SIGN:STAT?"}, s);
    // A cdma2000 call that came up goes on to the service steps, so their exchanges must be
    // scripted as well. An AMPS call ends with the state poll, and a call that never came up has
    // nothing further to answer.
    if (c.passed && c.target != 0) script = script + ServiceAsWanted(kC2kPcs);
    ScriptedClock clock(c.ticks);
    ASSERT_TRUE(r.Go(script));
    EXPECT_EQ(r.Messages(), c.messages);
    EXPECT_EQ(r.Meas().HandoffExecuted, 1);
    EXPECT_EQ(r.Meas().HandoffPassed, c.passed ? 1 : 0);
    // Both late cases count as failed. They differ in the message and in whether the sequence goes
    // on.
    EXPECT_EQ(r.h.Link().FailedCount, c.passed ? 0 : 1);
    // Only a lost cdma2000 call goes to the test end; otherwise the sequence goes on.
    EXPECT_EQ(next.runs, c.messages.empty() ? 1 : 0);
    ExpectRepeatDelay(r.h, r.item, 100);
  }
}

// Step 22 decides the change the call needs from the option and pair in use and the wanted ones.
TEST(C2kHandover, ClassifiesTheServiceChange) {
  // The change column uses the codes of InBandChange. Going from option 9 to 2 stays within
  // loopback and gives 2, a different speech option gives 1, and the same option with another pair
  // gives 3. The frame rate flag depends on the wanted service alone: it is set for the loopback
  // services and test data 32 and clear for the speech services, whatever the change is.
  const struct {
    const char* name;
    // active is an option number as the phone reports it, while the others are indexes. In these
    // rows wanted 0 is loopback 2, 1 is loopback 9, 2 to 4 are speech 1, 3 and 17, and 7 is test
    // data 32. Which pair index counts depends on wanted: type1 for 0, 2 and 3, type2 for 1 and 4.
    // In the speech 17 row type2 is 3, which stands for 5/4, so an answer of "5,4" needs no
    // change.
    int active, wanted, type1, type2;
    const char* pair;
    int change;
    int checkFrameRate;
  } cases[] = {
      {"loopback 9 to 2: a swap", 9, 0, 0, 0, "1,1", 2, 1},
      {"loopback 2 to 9: a swap", 2, 1, 0, 0, "2,2", 2, 1},
      {"loopback 9 to speech 17", 9, 4, 0, 0, "2,2", 1, 0},
      {"speech 1 to loopback 2", 1, 0, 0, 0, "1,1", 1, 1},
      {"speech 0x8000 to speech 17", 32768, 4, 0, 0, "2,2", 1, 0},
      {"speech 1 kept, pair held", 1, 2, 0, 0, "1,1", 0, 0},
      {"speech 1 kept, 3/3 read while 1/1 wanted", 1, 2, 0, 0, "3,3", 3, 0},
      {"speech 17 kept, 5/4 wanted and read", 17, 4, 0, 3, "5,4", 0, 0},
      {"an option the items do not know: only the pair", 55, 3, 5, 0, "4,3", 0, 0},
      {"a pair index outside its table never matches", 1, 2, 6, 0, "1,1", 3, 0},
      {"test data 32 is not compared", 32, 7, 0, 0, "9,9", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Defaults();
    // Step 21 normally stores this from the phone's answer. As step 22 is evaluated here on its
    // own, the test has to supply it.
    p.ActiveServiceOption = c.active;
    p.CallModeIndex = c.wanted;
    p.RadioConfigType1 = c.type1;
    p.RadioConfigType2 = c.type2;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(sizeof(HandoverMeas), 0);
    SubModuleLink link;
    // Evaluates one answer without running the steps before it, so the result depends only on the
    // block passed in and the pair.
    kav::test::EvaluateStep(Item(), link, 22, c.pair, params, meas);
    const auto q = BlockAs<HandoverParams>(params);
    EXPECT_EQ(q.InBandChange, c.change);
    EXPECT_EQ(q.CheckFrameRate, c.checkFrameRate);
  }
}

// Steps 23 to 27 send the change the classification chose, the frame rate only while it differs, and step 30
// judges the call as it ends up.
TEST(C2kHandover, ReconfiguresTheServiceAndJudgesIt) {
  // The service scripts follow the change chosen. A full change sends option, pair, frame rate and
  // service together, and the rate read back as "HALF" needs no further command. A loopback swap
  // sends the pair for the new option before selecting it, then reads "FULL" while index 3 wants
  // "EIGH" and sets it. A pair change sends one command and, for speech, never asks for the frame
  // rate.
  const struct {
    const char* name;
    int wanted, type1, type2, frameRate;
    // Turns off the comparison of option and pair. The commands for the change are still sent and
    // both values are still read, so the script of such a case keeps the same exchanges.
    bool noCheck;
    Script service;  // steps 21 to 30 on the cell group
    bool passed;
    // Separates a result that cannot be judged from a failure. It applies where the option is
    // "NAN" and the pair matches. A quoted text as the option together with a wrong pair is an
    // ordinary failure, and so is "NAN" in the pair.
    bool invalid = false;  // the option the check passed was no number
  } cases[] = {
      {"speech 1 to loopback 2 at half rate", 0, 1, 0, 1, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"PROC:SCON:SCL1:LOOP:SOPT S02D", "PROC:SCON:SCL1:LOOP:S02D:FCH:RC 1,3",
                           "PROC:SCON:SCL1:LOOP:S02D:FCH:FRAT HALF", "PROC:SCON:SCL:SERV LOOP"}) +
           Step(kC2kCell, {"PROC:SCON:SCL1:LOOP:S02D:FCH:FRAT?"}, "HALF") + Step(kC2kCell, {"SIGN:STAT?"}, "CEST") +
           Step(kC2kCell, {"CINF:SOPT?"}, "LOOP,\"2\"") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,3"),
       true},
      {"loopback 2 to 9: swap, frame rate still to set", 1, 0, 2, 3, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "LOOP,2") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"PROC:SCON:SCL1:LOOP:S09D:FCH:RC 5,2", "PROC:SCON:SCL1:LOOP:SOPT S09D"}) +
           Step(kC2kCell, {"PROC:SCON:SCL1:LOOP:S09D:FCH:FRAT?"}, "FULL") +
           Step(kC2kCell, {"PROC:SCON:SCL1:LOOP:S09D:FCH:FRAT EIGH"}) + Step(kC2kCell, {"SIGN:STAT?"}, "CEST") +
           Step(kC2kCell, {"CINF:SOPT?"}, "LOOP,9") + Step(kC2kCell, {"CINF:FCH:RC?"}, "5,2"),
       true},
      {"speech 3: only the pair, and the phone keeps its own", 3, 3, 0, 0, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,3") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"PROC:SCON:SCL1:SPE:S03D:FCH:RC 3,3"}) + Step(kC2kCell, {"SIGN:STAT?"}, "CEST") +
           Step(kC2kCell, {"CINF:SOPT?"}, "SPE,3") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1"),
       false},
      {"the same without the service check", 3, 3, 0, 0, true,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,3") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"PROC:SCON:SCL1:SPE:S03D:FCH:RC 3,3"}) + Step(kC2kCell, {"SIGN:STAT?"}, "CEST") +
           Step(kC2kCell, {"CINF:SOPT?"}, "SPE,3") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1"),
       true},
      {"the phone stays on another option", 4, 0, 0, 0, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"PROC:SCON:SCL1:SPE:SOPT S17D", "PROC:SCON:SCL1:SPE:S17D:FCH:RC 2,2",
                           "PROC:SCON:SCL:SERV SPE"}) +
           Step(kC2kCell, {"SIGN:STAT?"}, "CEST") + Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") +
           Step(kC2kCell, {"CINF:FCH:RC?"}, "2,2"),
       false},
      {"test data 32: nothing configured, not compared", 7, 0, 0, 0, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "TDAT,32") + Step(kC2kCell, {"CINF:FCH:RC?"}, "3,3") +
           Step(kC2kCell, {"SIGN:STAT?"}, "CEST") + Step(kC2kCell, {"CINF:SOPT?"}, "TDAT,32") +
           Step(kC2kCell, {"CINF:FCH:RC?"}, "3,3"),
       true},
      {"an option that is no number: the pass is invalid", 2, 0, 0, 0, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"SIGN:STAT?"}, "CEST") + Step(kC2kCell, {"CINF:SOPT?"}, "SPE,NAN") +
           Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1"),
       false, true},
      {"an option that is a text, and another pair: failed", 2, 0, 0, 0, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"SIGN:STAT?"}, "CEST") + Step(kC2kCell, {"CINF:SOPT?"}, "SPE,\"ERR\"") +
           Step(kC2kCell, {"CINF:FCH:RC?"}, "3,3"),
       false},
      {"a pair that is no number fails", 2, 0, 0, 0, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"SIGN:STAT?"}, "CEST") + Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") +
           Step(kC2kCell, {"CINF:FCH:RC?"}, "NAN,1"),
       false},
      {"no service check: what was read does not matter", 2, 0, 0, 0, true,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"SIGN:STAT?"}, "CEST") + Step(kC2kCell, {"CINF:SOPT?"}, "SPE,NAN") +
           Step(kC2kCell, {"CINF:FCH:RC?"}, "NAN,NAN"),
       true},
      {"the call lost after the change", 2, 0, 0, 0, false,
       Step(kC2kCell, {"CINF:SOPT?"}, "SPE,1") + Step(kC2kCell, {"CINF:FCH:RC?"}, "1,1") +
           Step(kC2kCell, {"SIGN:STAT?"}, "REG"),
       false},
  };
  // One text serves for a wrong option and a wrong pair. A call lost before the verdict fails
  // without it.
  const char* wrong = "The parameter after Handoff are not equal to your desired values\nCheck the Handoff settings according the capabilities of your mobile !";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Staying on the cell group gives a fixed opening in which the four read-backs hold the wanted
    // values. None of the set steps is needed then, and the cases differ only in their service
    // part.
    auto p = Target(2);  // within the cell group, all held
    p.OCNSActive = 0;
    p.CallModeIndex = c.wanted;
    p.RadioConfigType1 = c.type1;
    p.RadioConfigType2 = c.type2;
    p.FrameRate = c.frameRate;
    p.NoServiceOptionCheck = c.noCheck ? 1 : 0;
    ItemRun r(p);
    const Script inBand = Step(kC2kCell, {"PROC:BSS:CHAN?"}, "150") + Step(kC2kCell, {"PROC:BSS:CHAN:FFCH?"}, "8") +
                          Step(kC2kCell, {"PROC:BSS:FROF:FFCH?"}, "0") + Step(kC2kCell, {"PROC:BSS:PROP:PNOF?"}, "0") +
                          Step(kC2kCell, {"PROC:BSS:POW:CDMA -70.0", "PROC:BSS:LEV:FFCH -14.0",
                                          "CONF:BSS:LEV:FPIC -7.0", "CONF:BSS:LEV:FSYN -16.0",
                                          "SENS:CORR:LOSS:INP2 0.0", "SENS:CORR:LOSS:OUTP2 0.0",
                                          "CONF:BSS:LEV:OCNS:ENAB OFF"}) +
                          Step(kC2kCell, {"CONF:IMP:FOFF OFF", "CONF:IMP:LEV:AWGN OFF"});
    ASSERT_TRUE(r.Go(CallUp(kC2kCell) + inBand + c.service));
    EXPECT_EQ(r.Meas().HandoffPassed, c.passed ? 1 : 0);
    // An invalid result leaves the value 0xFF in the executed field with HandoffPassed at 0. Code
    // that reads this field therefore cannot treat it as a plain 0 or 1.
    EXPECT_EQ(r.Meas().HandoffExecuted, c.invalid ? 0xFF : 1);
    // The three counters exclude one another. An invalid run adds to NanCount and to neither of
    // the others.
    EXPECT_EQ(r.h.Link().FailedCount, c.passed || c.invalid ? 0 : 1);
    EXPECT_EQ(r.h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().NanCount, c.invalid ? 1 : 0);
    // Set in every case, including the one where the call is lost before the second read, so the
    // first option read is enough to set it.
    EXPECT_EQ(r.Meas().ActiveServiceOptionKnown, 1);
    // The lost call ends the item before the verdict step. It is failed but shows no text, so it
    // has to be told apart from the judged failures.
    const bool judged = std::string(c.name) != "the call lost after the change";
    EXPECT_EQ(r.Messages(), (c.passed || c.invalid || !judged) ? Texts{} : Texts{wrong});
  }
}

// Answers with too few parts stop the item without a verdict; a "NAN" OCNS level is no level.
TEST(C2kHandover, ShortAnswersStopAndNanIsNoLevel) {
  ScopedDialogs host;
  // These steps read an option or a pair and need two parts. An empty answer and a single "1" are
  // both too short, which gives four steps times two answers and so the eight messages counted
  // below.
  for (int step : {21, 22, 29, 30}) {
    for (const char* answer : {"", "1"}) {
      SCOPED_TRACE(std::to_string(step) + " '" + answer + "'");
      std::vector<uint8_t> params = BytesOf(Defaults());
      std::vector<uint8_t> meas(sizeof(HandoverMeas), 0);
      SubModuleLink link;
      kav::test::EvaluateStep(Item(), link, step, answer, params, meas);
      EXPECT_EQ(link.StepResult, StepToTestEnd);
      EXPECT_TRUE(link.ItemDone);
      EXPECT_EQ(BlockAs<HandoverMeas>(meas).HandoffExecuted, 0);
      // Neither counter may move, because a malformed answer says nothing about the phone.
      EXPECT_EQ(link.FailedCount + link.PassedCount, 0);
    }
  }
  const std::vector<std::string> shown = [&] {
    std::vector<std::string> t;
    for (const auto& m : host->Log()) t.push_back(m.text);
    return t;
  }();
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown.front(), "The number of return values was unexpected low !");

  // A level the tester did not give is kept as no number.
  for (const char* answer : {"NAN", "", "ERR", "-1e999", "9.91E37", "-3.25"}) {
    SCOPED_TRACE(answer);
    auto p = Target(3);
    // Step 7 belongs to the path to another group, so the run state must say so before the step is
    // evaluated on its own.
    p.NoInterbandHandoff = 0;
    std::vector<uint8_t> params = BytesOf(p);
    HandoverMeas m{};
    // Starts as measured, so that an answer without a usable level has to clear the flag actively.
    // With 0 here a step that did nothing would pass.
    m.OCNSMeasured = 1;
    std::vector<uint8_t> meas = BytesOf(m);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, 7, answer, params, meas);
    EXPECT_EQ(BlockAs<HandoverMeas>(meas).OCNSMeasured, std::string(answer) == "-3.25" ? 1 : 0);
    // "-1e999" does not fit a double and 9.91E37 is the number SCPI uses for not-a-number, so both
    // count as no level. The equality check works because kNoNumber is an ordinary value: a
    // floating-point NaN would not compare equal to itself.
    EXPECT_EQ(BlockAs<HandoverMeas>(meas).OCNSLevel, std::string(answer) == "-3.25" ? -3.25 : kav::kNoNumber);
  }
}

// Within the group a read-back that holds the setting skips its set step; "NAN", a text or nothing never holds
// one, not even a setting of 0.
TEST(C2kHandover, SkipsOnlyTheSettingsTheTesterHolds) {
  // The comparison is numeric, so "150.0" holds 150 and "+0" holds 0. The risky rows are steps 13,
  // 15 and 17 with a text or an empty answer. Frame offset and PN offset are 0 by default, and a
  // failed conversion that yielded 0 would look like a match and skip a setting the tester never
  // confirmed.
  const struct {
    int step;  // the read-back; its set step follows
    const char* answer;
    bool skipped;
  } cases[] = {
      {11, "150", true},  {11, "150.0", true}, {11, "151", false},   {11, "NAN", false}, {11, "-1e999", false},
      {13, "8", true},    {13, "9", false},    {13, "ERR", false},   {15, "0", true},    {15, "NAN", false},
      {15, "", false},    {15, "1", false},    {17, "+0", true},     {17, "x", false},   {17, "3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " '" + c.answer + "'");
    auto p = Target(2);
    p.NoInterbandHandoff = 1;
    std::vector<uint8_t> params = BytesOf(p);
    std::vector<uint8_t> meas(sizeof(HandoverMeas), 0);
    SubModuleLink link;
    kav::test::EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    // Holding the value moves the counter onto the set step, and the normal advance then passes
    // it. After step 11 answers "150" the number is 12, so the item continues with 13. Otherwise
    // it stays at 11 and step 12 comes next.
    EXPECT_EQ(link.StepNumber, c.step + (c.skipped ? 1 : 0));
  }
}

// Within the band each setting the tester does not hold is set to the item's own value.
TEST(C2kHandover, SetsEachInBandSettingToItsOwnValue) {
  // The 7 before the semicolon is the address in use, which the test puts into the link below. It
  // shows that the command goes to the current group and not to a fixed one.
  const struct {
    int step;
    const char* command;
  } cases[] = {
      {12, "7;PROC:BSS:CHAN 283"},
      {14, "7;PROC:BSS:CHAN:FFCH 11"},
      {16, "7;PROC:BSS:FROF:FFCH 5"},
      {18, "7;PROC:BSS:PROP:PNOF 37"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    auto p = Target(2);
    p.NoInterbandHandoff = 1;
    // The four values differ from one another and from the defaults 150, 8, 0 and 0. A step that
    // sent a neighbour's field or a default would therefore produce a different command.
    p.RFChannel = 283;
    p.FCH = 11;
    p.FCHFrameOffset = 5;
    p.PNOffset = 37;
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.CurrentSecAddress = 7;
    link.StepNumber = c.step;
    // Only the sending half of the step runs. No answer is evaluated, so the last command in the
    // link is the one under test.
    Item().Item()->ExecuteTest(&link, params.data());
    ASSERT_FALSE(link.TesterCommands.empty());
    EXPECT_EQ(link.TesterCommands.back(), c.command);
  }
}

// The path loss of a cdma2000 target comes from the phone table by shortcut only; AMPS keeps the item's own.
TEST(C2kHandover, TakesThePathLossOnlyFromTheShortcutTable) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    auto p = Target(3);
    p.AttenuationIn = 1.0;
    p.AttenuationOut = 2.0;
    p.OCNSActive = 0;
    // The phone's entry as a call setup earlier in the run left it.
    ItemRun r(p, [](SubModuleLink& l) {
      // The groups have to be set here because this constructor leaves the link to the callback.
      // The phone entry, with 3.5 and 4.5, is present in all three modes, so modes 0 and 1 prove
      // that it is ignored and not merely absent.
      Groups(kC2kCell)(l);
      ApplyPhoneEntry(l);
    });
    r.h.SetAttenuationMode(mode);
    const std::string in = mode == 2 ? "3.5" : "1.0", out = mode == 2 ? "4.5" : "2.0";
    const Script script =
        CallUp(kC2kCell) +
        Step(kC2kPcs, {"CONF:BSS:CHAN 150", "CONF:BSS:PROP:PNOF 0", "CONF:BSS:POW:CDMA -70.0", "CONF:BSS:CHAN:FFCH 8",
                       "CONF:BSS:LEV:FFCH -14.0", "CONF:BSS:LEV:FPIC -7.0", "CONF:BSS:LEV:FSYN -16.0",
                       "CONF:BSS:FROF:FFCH 0", "CONF:IMP:FOFF OFF", "CONF:IMP:LEV:AWGN OFF",
                       "CONF:BSS:LEV:OCNS:ENAB OFF"}) +
        Step(kC2kPcs, {"CONF:NETW:STAN NAPC", "INP:STAT RF2", "OUTP:STAT RF2", "SENS:CORR:LOSS:INP2 " + in,
                       "SENS:CORR:LOSS:OUTP2 " + out}) +
        Step(kC2kCell, {"CONF:HAND:TARG 'CDMA2KPCSMS'", "PROC:SIGN:ACT HAND;*OPC?"}, "1") +
        Step(kC2kPcs, {"SIGN:STAT?"}, "CEST") + ServiceAsWanted(kC2kPcs);
    ASSERT_TRUE(r.Go(script));
    // In mode 2 the table value is also written into the block, replacing the item's own 1.0. A
    // report made afterwards shows what was really sent.
    EXPECT_EQ(r.Params().AttenuationIn, mode == 2 ? 3.5 : 1.0);
  }
}

// Covers the three routes of AMPS, within the group and to another group. The script is empty, so
// a command sent to the tester in demo mode would have no matching exchange.
TEST(C2kHandover, DemoPassesWithinLimits) {
  for (int target : {0, 2, 3}) {
    SCOPED_TRACE(target);
    ItemRun r(Target(target));
    r.h.SetDemo(true);
    ASSERT_TRUE(r.Go({}));
    EXPECT_EQ(r.Meas().HandoffPassed, 1);
    EXPECT_EQ(r.Meas().HandoffExecuted, 1);
    EXPECT_EQ(r.h.Link().PassedCount, 1);
    EXPECT_EQ(r.Params().Connector, 1);
    if (target != 0) {
      EXPECT_EQ(r.Meas().OCNSLevel, -1.7);
      // The simulated phone reports speech service 1, the default choice. The classification then
      // finds nothing to change and InBandChange ends at 0.
      EXPECT_EQ(r.Params().ActiveServiceOption, 1);
      EXPECT_EQ(r.Params().InBandChange, 0);
    }
  }
}

// The rules across the page (the result columns' upright lines aside) that the item's report parts draw.
size_t RulesOf(const HandoverParams& p, const HandoverMeas& m) {
  // Draws both report parts onto one recording canvas and counts the lines that run across. Equal
  // y values select the horizontal ones, and the test for different x values drops lines of no
  // length. Entries that do not parse into four coordinates are ignored.
  kav::test::RecordingCanvas canvas;
  std::vector<uint8_t> params = kav::test::BytesOf(p), meas = kav::test::BytesOf(m);
  for (int part = 0; part < 2; ++part) Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), part);
  const auto lines = kav::test::ReportLines(canvas.surface.Calls());
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    return std::sscanf(l.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) == 4 && y1 == y2 && x1 != x2;
  }));
}

// The report in both languages (texts in Windows-1252), executed or not; only the AMPS settings end in a rule of
// their own before the verdict's.
TEST(C2kHandover, ReportLines) {
  // The language is global state that the loop below changes. This guard keeps a German setting
  // from reaching the tests that follow.
  EnglishAtEnd english;
  const struct {
    const char* name;
    kav::Language language;
    int target;
    // Besides the way back this chooses between two names for the same band, such as "BC5 (NMT450
    // / Fallback)", so the expected texts depend on it.
    bool fallback;
    int callMode;
    bool executed;
    Texts expected;
    size_t rules;
  } cases[] = {
      {"AMPS, never executed", kav::LangEnglish, 0, false, 2, false,
       {"Control Channel 333, CMAC 0, ACC RF Level -30.0 dBm, Voice Channel 1, VMAC 2, AVC RF Level -30.0 dBm",
        "SID 0, SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB", "Handoff to AMPS:", "not performed"}, 2},
      {"PCS with fallback", kav::LangEnglish, 3, true, 2, true,
       {"RF Channel 150, RF Level -70.0 dBm, FCH 8, FCH Level -14.0 dB, Pilot Ch. Level -7.0 dB,Sync Ch. Level -16.0 dB, OCNS -1.5 dB",
        "PN Offset 0, FCH Frame Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB, Impairments: AWGN ---, Frequency Offset ---",
        "Connected Service Option: Speech Service 1, Forward Radio Conf. 1, Reverse Radio Conf. 1",
        "Handoff to BC1 (North American PCS) with Fallback:", "passed"}, 1},
      {"loopback 2 with its frame rate, German", kav::LangGerman, 7, true, 0, true,
       {"HF Kanal 150", "D\xE4mpfungen (Eing./Ausg.) 0.0 / 0.0 dB, St\xF6rsignale: AWGN ---",
        "Verwendete Serviceoption: Loopback Service 2, Forward Radio Conf. 1, Reverse Radio Conf. 1, Framerate: Full Rate",
        "Handoff zu BC5 (NMT450 / Fallback):", "bestanden"}, 1},
      {"the 700 MHz band's own German spelling", kav::LangGerman, 9, true, 7, true,
       {"Handoff zu BC7 (North American 700 MHz /Fallback):"}, 1},
      {"a target outside the list: the verdict without a name", kav::LangEnglish, 13, false, 2, false,
       {"not performed"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Target(c.target, c.fallback);
    p.CallModeIndex = c.callMode;
    HandoverMeas m{};
    // Both flags come from one value, so the report says either "passed" or "not performed". A
    // handoff that was executed and failed does not occur in these cases.
    m.HandoffPassed = m.HandoffExecuted = c.executed ? 1 : 0;
    m.OCNSLevel = -1.5;
    m.OCNSMeasured = 1;
    const std::string all = ReportOf(p, m);
    ExpectInOrder(all, c.expected);
    EXPECT_EQ(RulesOf(p, m), c.rules);
    if (c.target == 13) {
      // The ordered check above would accept extra text around the verdict. For a target beyond 12
      // the report must hold nothing else, neither settings nor a heading, hence the exact
      // comparison.
      EXPECT_EQ(all, "not performed\n");
    }
  }
}

// The configuration: target list, attenuations greyed by the phone table for a band class, the AMPS and the
// cdma2000 target settings with their stacked pair lists and the test data settings; a main Cancel drops all.
TEST(C2kHandover, ConfigurationDialogs) {
  // The dialogs are answered in the order they open, not the order in which they finish. The main
  // dialog is therefore queued first, followed by the ones its clicks open: AMPS, CDMA and then
  // the additional settings, which open from within the CDMA dialog.
  ScopedDialogs host;
  kav::test::ScopedPort port;
  // Mode 2 is the one in which the phone table supplies the path loss. That is why the attenuation
  // fields are greyed once a band class is selected, while for AMPS they stay open.
  port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [](kav::WPARAM, kav::LPARAM) { return kav::LRESULT{2}; });
  // The inner dialogs are confirmed in both passes and only the main one differs. Values accepted
  // in an inner dialog must therefore not reach the caller's block before the main dialog is
  // confirmed.
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    host->QueueDialog([confirm](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Handoff Configuration");
      EXPECT_EQ(s.GetText(26004), "AMPS");
      EXPECT_TRUE(s.IsEnabled(7009));
      s.Click(3);  // the AMPS settings
      s.Select(26004, 3);
      EXPECT_EQ(s.GetText(26004), "BC1 (North American PCS)");
      EXPECT_FALSE(s.IsEnabled(7009));
      EXPECT_FALSE(s.IsEnabled(7010));
      s.SetCheck(23000, true);
      s.Click(3);  // the cdma2000 settings
      // The longest text the field can hold: 39 characters and the terminating zero fill the 40
      // bytes of Description.
      s.SetText(9019, std::string(39, 'x'));
      s.Click(confirm ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "AMPS Configuration");
      EXPECT_EQ(s.GetText(7002), "333");
      EXPECT_EQ(s.GetText(7009), "2");
      EXPECT_TRUE(s.GetCheck(25001));
      s.SetText(7003, "44");
      s.Click(kav::IDOK);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "CDMA Configuration");
      EXPECT_EQ(s.GetText(7002), "Speech Service Option 1");
      EXPECT_TRUE(s.IsVisible(7012));
      EXPECT_FALSE(s.IsEnabled(19001));
      // Selections go by position in the list, not by stored index. The pair lists lie on top of
      // each other and the service decides which one shows: 7012 for speech 1, 7014 for speech
      // 0x8000 and 7013 for test data 32.
      s.Select(7002, 6);  // speech 0x8000
      EXPECT_FALSE(s.IsVisible(7012));
      EXPECT_TRUE(s.IsVisible(7014));
      EXPECT_EQ(s.GetText(7014), "F 2 / R 2");
      s.Select(7002, 7);  // test data 32
      EXPECT_TRUE(s.IsVisible(7013));
      EXPECT_EQ(s.GetText(7013), "F 3 / R 3");
      EXPECT_TRUE(s.IsEnabled(19001));
      // This button is enabled by the test data service chosen just before, and its click opens
      // the additional settings while this dialog is still waiting.
      s.Click(19001);
      s.Click(kav::IDOK);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Additional Settings");
      EXPECT_EQ(s.GetText(9043), "A5");
      EXPECT_FALSE(s.IsEnabled(19006));
      // The supplemental channel fields are locked until this box is ticked, so it has to come
      // before the values entered below.
      s.SetCheck(19009, true);
      EXPECT_TRUE(s.IsEnabled(19006));
      // Each control of the two rows its own value, so that a control bound to its neighbour's field shows.
      for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
               {19006, "11"}, {9036, "22"}, {19005, "3"}, {9035, "4"}, {9037, "5"}, {9038, "6"}, {9039, "7"},
               {9040, "8"}, {9041, "2"}, {9029, "9"}, {9033, "10"}, {9030, "12"}, {9034, "13"}, {9031, "14"}})
        s.SetText(id, text);
      s.Select(19008, 1);  // SCH0 forward pattern generation fixed, reverse random
      s.Select(19001, 1);  // FCH reverse pattern generation fixed, forward random
      s.SetText(9043, "A");
      // The pattern fields take hexadecimal digits. A change that would make the text invalid is
      // undone, leaving "A", which is stored as 0x0A.
      s.SetText(9043, "AG");
      EXPECT_EQ(s.GetText(9043), "A");  // the G goes back
      s.SetText(9032, "g5");
      EXPECT_EQ(s.GetText(9032), "A5");  // what is no number goes back
      s.SetText(9032, "3C");
      // The valid "3C" typed before must not survive either. The block is still expected to hold
      // 0xA5, so the field is read when the dialog is confirmed and not while typing.
      s.SetText(9032, "");  // an emptied pattern keeps what the block holds
      // Zero frames is out of range, so OK must leave the dialog open. The second attempt with 255
      // is accepted and stored.
      s.SetText(19004, "0");
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended());
      s.SetText(19004, "255");
      s.Click(kav::IDOK);
      return s.Result();
    });
    std::vector<uint8_t> block = BytesOf(Defaults());
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<HandoverParams>(block);
    EXPECT_EQ(q.HandoffTarget, confirm ? 3 : 0);
    EXPECT_EQ(q.WithFallback, confirm ? 1 : 0);
    EXPECT_EQ(q.AMPSSID1, confirm ? 44u : 0u);
    EXPECT_EQ(q.CallModeIndex, confirm ? 7 : 2);
    EXPECT_EQ(q.SCH0Enabled, confirm ? 1 : 0);
    EXPECT_EQ(q.FCHForwardPattern, confirm ? 0x0A : 0xA5);
    EXPECT_EQ(q.FCHReversePattern, 0xA5);
    EXPECT_EQ(q.FCHForwardCircularBufferFrames, confirm ? 255 : 2);
    if (confirm) {
      // The pattern fields are read as hexadecimal, so "11" becomes 0x11, whereas the "10" typed
      // for a period below becomes decimal 10.
      EXPECT_EQ(q.SCH0ForwardPattern, 0x11);
      EXPECT_EQ(q.SCH0ReversePattern, 0x22);
      EXPECT_EQ(q.SCH0ForwardCircularBufferFrames, 3);
      EXPECT_EQ(q.SCH0ReverseCircularBufferFrames, 4);
      EXPECT_EQ(q.SCH0ForwardTXOnPeriod, 5);
      EXPECT_EQ(q.SCH0ReverseTXOnPeriod, 6);
      EXPECT_EQ(q.SCH0ForwardTXOffPeriod, 7);
      EXPECT_EQ(q.SCH0ReverseTXOffPeriod, 8);
      EXPECT_EQ(q.SCH0ReverseMuxPDUs, 2);
      EXPECT_EQ(q.FCHForwardTXOnPeriod, 9);
      EXPECT_EQ(q.FCHReverseTXOnPeriod, 10);
      EXPECT_EQ(q.FCHForwardTXOffPeriod, 12);
      EXPECT_EQ(q.FCHReverseTXOffPeriod, 13);
      EXPECT_EQ(q.FCHReverseCircularBufferFrames, 14);
      EXPECT_EQ(q.SCH0ForwardPatternGeneration, 1);
      EXPECT_EQ(q.SCH0ReversePatternGeneration, 0);
      EXPECT_EQ(q.FCHForwardPatternGeneration, 0);
      EXPECT_EQ(q.FCHReversePatternGeneration, 1);
    }
    EXPECT_EQ(std::string(q.Description), confirm ? std::string(39, 'x') : "Enter your description here");
  }
  // Stored values the lists do not hold show no selection and stay; 6 is loopback 55 at position 2.
  for (int target : {20, 3}) {
    SCOPED_TRACE(target);
    host->QueueDialog([target](kav::dlg::DialogSession& s) {
      // Target 20 is not in the list, so nothing is selected and confirming must write no index
      // back. The click on the settings button then opens nothing, which is why a second dialog is
      // queued for target 3 alone.
      EXPECT_EQ(s.GetSelection(26004), target == 3 ? 3 : -1);
      s.Click(3);  // nothing without a selection
      s.Click(kav::IDOK);
      return s.Result();
    });
    if (target == 3) {
      host->QueueDialog([](kav::dlg::DialogSession& s) {
        // Stored index 6 appears at position 2. Writing the position back instead of translating
        // it would turn loopback 55 into speech service 1, whose index is 2.
        EXPECT_EQ(s.GetSelection(7002), 2);
        EXPECT_TRUE(s.IsVisible(7012));
        s.Click(kav::IDOK);
        return s.Result();
      });
    }
    auto p = Defaults();
    p.HandoffTarget = target;
    p.CallModeIndex = 6;
    std::vector<uint8_t> block = BytesOf(p);
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<HandoverParams>(block);
    EXPECT_EQ(q.HandoffTarget, target);
    EXPECT_EQ(q.CallModeIndex, 6);
  }
}

}  // namespace
