// "CDMAone Handoff" through the item harness: the IS-95 call check, the jump into the target's block, handoffs to AMPS and to the other group, the change within the group, the waits, demo, report and dialogs.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/Messages.h"
#include "kav/Module.h"

#include "../common/CdmaTestSupport.h"
#include "CdmaHandoverBlocks.h"

namespace {

using namespace cdma::test;
using namespace cdmahandover;

using Steps = std::vector<int>;

HandoverParams Defaults() { return kav::test::DefaultsAs<HandoverParams>(Item()); }

// Steps 1 and 2, which open each run that gets past step 0: the item asks which input is in use,
// then which state the call is in. The fixed answer RF1 is why the scripts below expect the loss
// commands of INP1 and OUTP1. The default TCES counts as a call in progress; passing SYNC or CEST
// instead makes the item stop at step 2.
Script CallUp(int address, const std::string& state = "TCES") {
  return Step(address, {"INP:STAT?"}, "RF1") + Step(address, {"SIGN:STAT?"}, state);
}

// Steps 10 and 11 of a handoff to AMPS from `from` with the defaults (RF1 from step 1).
Script ToAmps(int from, bool fallback) {
  // The group that will receive the call is set up first, and only then is the order sent to the
  // group that still holds it, so both addresses appear in one script. The target name carries the
  // fallback choice, and the answer "1" to *OPC? completes the order step.
  return Step(kAmps, {"CONF:BSS:ACC:CHAN 333", "CONF:BSS:ACC:LEV -30.0", "CONF:NETW:CMAC 0", "CONF:BSS:OCH:AVC:CHAN 1",
                      "CONF:BSS:OCH:AVC:LEV -30.0", "CONF:NETW:OCH:VMAC 2", "CONF:BSS:OCH:SAT:SCC 0",
                      "CONF:NETW:IDEN:SID1 0", "SENS:CORR:LOSS:INP1 0.0", "SENS:CORR:LOSS:OUTP1 0.0"}) +
         Step(from, {fallback ? "CONF:HAND:TARG 'AMPSMSFallback'" : "CONF:HAND:TARG 'AMPSMS'",
                     "PROC:SIGN:ACT HAND;*OPC?"},
              "1");
}

// Steps 40 to 42 (or 70 to 72) of a handoff from `from` to the group at `to` with the defaults.
Script ToGroup(int from, int to, const std::string& target) {
  // The first step carries the channel settings of the new link, the second the network identity
  // and path losses, both to the receiving group. The third goes to the group the call is leaving.
  // The first figure of the LEV command is RFLevel with its default of -70.0.
  return Step(to, {"CONF:HAND:TCH 8", "CONF:HAND:RFCH 25", "CONF:HAND:PNOF 0", "CONF:HAND:FOFF 0", "CONF:HAND:CMOD DL8",
                   "CONF:HAND:FRAT FULL", "CONF:HAND:LEV -70.0,-14.0,-12.0,-16.0,-7.0"}) +
         Step(to, {"CONF:NETW:IDEN:SID 1", "CONF:NETW:IDEN:NID 1", "SENS:CORR:LOSS:INP1 0.0",
                   "SENS:CORR:LOSS:OUTP1 0.0"}) +
         Step(from, {"CONF:HAND:TARG '" + target + "'", "PROC:SIGN:ACT HAND;*OPC?"}, "1");
}

// Steps 20 to 28 (or 50 to 58) with every value already held.
Script InBandHeld(int address) {
  // Each answer equals the default setting, so the set steps 21, 23, 25 and 27 (or 51 to 57) drop
  // out and leave no exchange in the script. Step 28 or 58 has no read-back of its own: losses,
  // frame rate, call mode and levels are sent on each pass.
  return Step(address, {"PROC:BSS:SIGN:RFCH?"}, "25") + Step(address, {"PROC:BSS:SIGN:TCH?"}, "8") +
         Step(address, {"PROC:BSS:SIGN:FOFF?"}, "0") + Step(address, {"PROC:BSS:SIGN:PNOF?"}, "0") +
         Step(address, {"SENS:CORR:LOSS:INP1 0.0", "SENS:CORR:LOSS:OUTP1 0.0", "CONF:BSS:SIGN:FRAT FULL",
                        "PROC:BSS:SIGN:CMOD DL8", "CONF:OVER:MCQ:LEV -70.0,-14.0,-12.0"});
}

// The link starts with its switched flag set and 77 as the saved address. A handoff with fallback
// saves the old group's address, one without saves -1 and clears the flag, so a 77 found after the
// run shows that the item left the way back alone. Addresses named in `missing` stand for options
// the tester lacks.
struct ItemRun : CallRun<HandoverParams, HandoverMeas> {
  explicit ItemRun(const HandoverParams& p, int current = kCdmaCell, std::vector<int> missing = {})
      : CallRun(p, Groups(current, true, 77, std::move(missing)), true) {}
};

// The other fields keep their defaults, so the expected commands in the script builders above hold
// for each target.
HandoverParams Target(int target) {
  auto p = Defaults();
  p.HandoffTarget = target;
  return p;
}

TEST(CdmaHandover, NameSizesDefaultsAndKeys) {
  const auto d = NamedDefaults<HandoverParams>("CDMAone Handoff", 152, 8);
  EXPECT_EQ(d.HandoffTarget, 0);
  EXPECT_EQ(d.CallModeIndex, 0);
  EXPECT_EQ(d.FrameRate, 0);
  EXPECT_EQ(d.RFChannel, 25u);
  EXPECT_EQ(d.RFLevel, -70.0);
  EXPECT_EQ(d.TrafficChannel, 8u);
  EXPECT_EQ(d.SID, 1u);
  EXPECT_EQ(d.NID, 1u);
  EXPECT_EQ(d.AMPSAutoranging, 1);
  // The defaults give no usable connector, neither 0 nor 1. A run fills the field from the
  // tester's answer in step 1, which the jump test checks by expecting 0 after RF1.
  EXPECT_EQ(d.Connector, static_cast<int32_t>(0xABABABAB));
  // For a default block the item hands back a null pointer, not an empty text, so a caller has to
  // test for it.
  EXPECT_EQ(Item().Item()->GetDescription(BytesOf(d).data()), nullptr);
  std::vector<uint8_t> bytes = BytesOf(Defaults());
  const auto saved = kav::test::SavedParams(Item(), bytes);
  // One tag for each field of the block except the two reserved arrays: 25 members less 2 gives
  // 23. A field added to the block without an entry in the item's list would leave this count
  // unchanged, so check both together.
  EXPECT_EQ(saved.tags.size(), 23u);
  EXPECT_EQ(saved.tags.back(), "Description");
  EXPECT_EQ(saved["AMPS Autoranging"], "1");
}

// Step 0 on an IS-95 group only (never -1), step 2 on a traffic or voice call only.
TEST(CdmaHandover, RunsOnlyOnAnIs95Call) {
  const char* wrong = "This testitem does not support the current instrument state !";
  const struct {
    const char* name;
    // A group the tester lacks has address -1 in the link's table, so a current address of -1
    // would equal that entry in a plain comparison. The third case makes sure this match is not
    // taken for an IS-95 group.
    int current;
    std::vector<int> missing;
    // The last two cases get past step 0 and are stopped by the answer to step 2. CEST is the
    // state that ends a wait on the AMPS group, but on an IS-95 group it counts for nothing.
    const char* state;  // null: step 0 stops
    const char* message;
  } cases[] = {
      {"no group chosen", 0, {}, nullptr, wrong},
      {"a cdma2000 group", kC2kCell, {}, nullptr, wrong},
      {"-1 while the tester lacks the PCS group", -1, {SecAddrCDMAPCSSig}, nullptr, wrong},
      {"synchronised only", kCdmaPcs, {}, "SYNC", "The Dorn must be in call state to perform this testitem !"},
      {"an AMPS call state is no IS-95 call", kCdmaCell, {}, "CEST", "The Dorn must be in call state to perform this testitem !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun r(Target(0), c.current, c.missing);
    // With no state the script is empty, so the item has to stop before its first exchange with
    // the tester.
    ASSERT_TRUE(r.Go(c.state ? CallUp(c.current, c.state) : Script{}));
    EXPECT_EQ(r.Messages(), Texts{c.message});
    // A stop with a message ends the sequence: the item placed after this one must not run.
    EXPECT_EQ(r.next.runs, 0);
  }
}

// Step 3 jumps into the block of the target and the group the call is on; the handoff keeps the way back
// only with fallback.
TEST(CdmaHandover, JumpsToTheTargetsBlock) {
  // Each row gives the start and the complete trace. The block is chosen from target and current
  // group together: target 4 from cellular runs steps 70 to 74, but from PCS it runs 50 to 59,
  // because no change of group is needed.
  const struct {
    const char* name;
    int current, target;
    std::vector<int> missing;
    Script script;  // after steps 1 and 2
    // In the rows that change group the last state query goes to the new group, which shows that
    // the link's address moved before the polling began.
    Steps steps;
    // A missing option leaves the current address, the switched flag and the saved 77 as they
    // were. The test for the option must therefore come before any change to the link.
    int after;
    bool switched;
    int saved;
    // True where a call was found after the handoff. This table holds no failed handoff, so the
    // flag gives both the executed and the passed mark.
    bool judged;
    const char* message;
  } cases[] = {
      {"AMPS with fallback", kCdmaCell, 1, {}, ToAmps(kCdmaCell, true) + Step(kAmps, {"SIGN:STAT?"}, "CEST"),
       {0, 1, 2, 3, 10, 11, 12, 13}, kAmps, true, kCdmaCell, true, nullptr},
      {"cellular from PCS", kCdmaPcs, 2, {},
       ToGroup(kCdmaPcs, kCdmaCell, "CDMACellMsInterCell") + Step(kCdmaCell, {"SIGN:STAT?"}, "VCES"),
       {0, 1, 2, 3, 40, 41, 42, 43, 44}, kCdmaCell, false, -1, true, nullptr},
      {"PCS with fallback from cellular", kCdmaCell, 5, {},
       ToGroup(kCdmaCell, kCdmaPcs, "CDMAPCSMsInterCellFallback") + Step(kCdmaPcs, {"SIGN:STAT?"}, "TCES"),
       {0, 1, 2, 3, 70, 71, 72, 73, 74}, kCdmaPcs, true, kCdmaCell, true, nullptr},
      {"PCS within PCS, all held", kCdmaPcs, 4, {}, InBandHeld(kCdmaPcs) + Step(kCdmaPcs, {"SIGN:STAT?"}, "TCES"),
       {0, 1, 2, 3, 50, 52, 54, 56, 58, 59}, kCdmaPcs, true, 77, true, nullptr},
      {"cellular within cellular, all differ; NAN holds no PN offset of 0", kCdmaCell, 3, {},
       Step(kCdmaCell, {"PROC:BSS:SIGN:RFCH?"}, "384") + Step(kCdmaCell, {"PROC:BSS:SIGN:RFCH 25"}) +
           Step(kCdmaCell, {"PROC:BSS:SIGN:TCH?"}, "9") + Step(kCdmaCell, {"PROC:BSS:SIGN:TCH 8"}) +
           Step(kCdmaCell, {"PROC:BSS:SIGN:FOFF?"}, "1") + Step(kCdmaCell, {"PROC:BSS:SIGN:FOFF 0"}) +
           Step(kCdmaCell, {"PROC:BSS:SIGN:PNOF?"}, "NAN") + Step(kCdmaCell, {"PROC:BSS:SIGN:PNOF 0"}) +
           Step(kCdmaCell, {"SENS:CORR:LOSS:INP1 0.0", "SENS:CORR:LOSS:OUTP1 0.0", "CONF:BSS:SIGN:FRAT FULL",
                            "PROC:BSS:SIGN:CMOD DL8", "CONF:OVER:MCQ:LEV -70.0,-14.0,-12.0"}) +
           Step(kCdmaCell, {"SIGN:STAT?"}, "VCES"),
       {0, 1, 2, 3, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, kCdmaCell, true, 77, true, nullptr},
      {"a target outside the list", kCdmaCell, 7, {}, {}, {0, 1, 2, 3, 4}, kCdmaCell, true, 77, false, nullptr},
      {"the PCS group is not installed", kCdmaCell, 4, {SecAddrCDMAPCSSig}, {}, {0, 1, 2, 3, 70}, kCdmaCell, true, 77,
       false, "This testitem requires an option, which was not installed on the Dorn!"},
      {"AMPS is not installed", kCdmaCell, 0, {SecAddrAMPSSig}, {}, {0, 1, 2, 3, 10}, kCdmaCell, true, 77, false,
       "This testitem requires an option, which was not installed on the Dorn!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun r(Target(c.target), c.current, c.missing);
    ASSERT_TRUE(r.Go(CallUp(c.current) + c.script));
    // Comparing the step numbers as well as the commands catches a wrong jump that happens to send
    // nothing, such as target 7, which passes through step 4 only.
    EXPECT_EQ(StepNumbers(r.h, r.item), c.steps);
    EXPECT_EQ(r.h.Link().CurrentSecAddress, c.after);
    EXPECT_EQ(r.h.Link().SystemSwitched, c.switched);
    EXPECT_EQ(r.h.Link().SavedSecAddress, c.saved);
    EXPECT_EQ(r.Meas().HandoffExecuted, c.judged ? 1 : 0);
    EXPECT_EQ(r.Meas().HandoffPassed, c.judged ? 1 : 0);
    EXPECT_EQ(r.h.Link().PassedCount, c.judged ? 1 : 0);
    EXPECT_EQ(r.Messages(), c.message ? Texts{c.message} : Texts{});
    // An unknown target is no error to the sequence: it gives neither message nor verdict, and the
    // next item runs. Only the rows with a message hold it back.
    EXPECT_EQ(r.next.runs, c.message ? 0 : 1);
    // The answer RF1 from step 1 is stored as 0, also in the runs that stop later.
    EXPECT_EQ(r.Params().Connector, 0);
  }
}

// Within a group a read-back that holds the setting skips its set step, on either band; "NAN", a text or nothing
// never holds one, not even a setting of 0.
TEST(CdmaHandover, SkipsOnlyTheSettingsTheTesterHolds) {
  const struct {
    // Target 3 uses the cellular steps from 20, target 4 the PCS steps from 50. Both are given so
    // that neither band's copy of a comparison goes unchecked.
    int target;
    int step;  // the read-back; its set step follows
    // The comparison is by number, not by text: "25.0" holds a channel of 25 and "+0" an offset of
    // 0. A conversion that turned "NAN", "x" or an empty answer into 0 would wrongly hold the
    // default offsets of 0, which is why steps 24, 26 and 54 are tried with such answers. "-1e999"
    // lies beyond the range of a double.
    const char* answer;
    bool skipped;
  } cases[] = {
      {3, 20, "25", true},  {3, 20, "26", false}, {3, 20, "NAN", false}, {4, 50, "25.0", true},
      {4, 50, "x", false},  {3, 22, "8", true},   {3, 22, "9", false},   {4, 52, "ERR", false},
      {3, 24, "0", true},   {3, 24, "NAN", false}, {4, 54, "", false},   {4, 56, "+0", true},
      {4, 56, "3", false},  {3, 26, "NAN", false}, {3, 26, "-1e999", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " '" + c.answer + "'");
    std::vector<uint8_t> params = BytesOf(Target(c.target));
    std::vector<uint8_t> meas(sizeof(HandoverMeas), 0);
    SubModuleLink link;
    // Judges a single answer on a fresh link, so no earlier step can influence the outcome.
    kav::test::EvaluateStep(Item(), link, c.step, c.answer, params, meas);
    // Skipping means moving the step number onto the set step, so that the usual advance lands
    // behind it. With answer "25" step 20 becomes 21 and the run goes on with 22; with "26" it
    // stays 20 and step 21 sends the channel.
    EXPECT_EQ(link.StepNumber, c.step + (c.skipped ? 1 : 0));
  }
}

// Every block waits up to 10 s for the call; the change within a group too, from the time it was made.
TEST(CdmaHandover, WaitsTenSecondsForTheCall) {
  // The tick counter has 32 bits and starts again at 0. From 4294964295, 10000 ms later it reads
  // 6999, and only an unsigned difference of the two still gives 10000. Comparing the tick with a
  // precomputed end time would go wrong here.
  const uint32_t nearWrap = 0xFFFFFFFFu - 3000;
  const struct {
    const char* name;
    int current, target;
    // A poll that finds the call reads no clock, so it has no entry. With {1000, 11000} the first
    // poll is exactly 10000 ms old and still allowed, and the second finds the call. With {1000,
    // 6000, 11001} the second poll is 10001 ms old and ends the wait as failed.
    std::vector<uint32_t> ticks;  // the change or handoff, then each poll that found no call
    // The state must suit the group being polled: CEST ends the wait on AMPS, yet in the late PCS
    // row it counts as no call.
    Texts states;
    bool passed;
  } cases[] = {
      {"AMPS at the limit", kCdmaCell, 0, {1000, 11000}, {"SYNC", "CEST"}, true},
      {"AMPS 1 ms late", kCdmaCell, 0, {1000, 6000, 11001}, {"SYNC", "SYNC"}, false},
      {"PCS across the wrap", kCdmaCell, 4, {nearWrap, nearWrap + 10000}, {"SYNC", "TCES"}, true},
      {"PCS 1 ms late", kCdmaCell, 4, {1000, 11001}, {"CEST"}, false},
      {"within the group at the limit", kCdmaCell, 2, {1000, 11000}, {"SYNC", "VCES"}, true},
      {"within the group 1 ms late", kCdmaCell, 2, {1000, 11001}, {"SYNC"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun r(Target(c.target), c.current);
    Script script = CallUp(c.current);
    // The group asked for its state after the handoff. It stays the current one for a change
    // within the group and is replaced below when the call moves.
    int polled = c.current;
    // The ranges follow the target numbers: 0 and 1 are AMPS, 4 and 5 PCS. What is left is a
    // change within cellular, because each row starts there; a row starting on PCS would need
    // other branches.
    if (c.target <= 1) {
      script = script + ToAmps(c.current, false);
      polled = kAmps;
    } else if (c.target >= 4) {
      script = script + ToGroup(c.current, kCdmaPcs, "CDMAPCSMsInterCell");
      polled = kCdmaPcs;
    } else {
      script = script + InBandHeld(c.current);
    }
    for (const std::string& s : c.states) script = script + Step(polled, {"SIGN:STAT?"}, s);
    // Must exist before the run, since the first tick in the list is the one taken when the
    // handoff or change is made.
    ScriptedClock clock(c.ticks);
    ASSERT_TRUE(r.Go(script));
    // A handoff that came too late was still carried out, so it is marked executed but not passed.
    EXPECT_EQ(r.Meas().HandoffExecuted, 1);
    EXPECT_EQ(r.Meas().HandoffPassed, c.passed ? 1 : 0);
    EXPECT_EQ(r.h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_TRUE(r.Messages().empty());
    // A late call is a failed result and not a stop: it gives no message, and the next item runs.
    EXPECT_EQ(r.next.runs, 1);
    ExpectRepeatDelay(r.h, r.item, 100);
  }
}

// Call modes and frame rates the lists do not hold send no command.
TEST(CdmaHandover, SendsNoCallModeOrFrameRateOutsideTheLists) {
  auto p = Target(4);
  // The lists run from 0 to 4 for call modes and 0 to 3 for frame rates, so 5 lies just above the
  // one and -1 just below the other.
  p.CallModeIndex = 5;
  p.FrameRate = -1;
  // The stored connector says RF2, but step 1 answers RF1 and the losses are expected on INP1 and
  // OUTP1. The tester's answer wins over the stored value.
  p.Connector = 1;
  ItemRun r(p, kCdmaCell);
  // The same exchange as ToGroup builds, less the CMOD and FRAT commands. The order and all other
  // settings stay, and the handoff still passes.
  const Script script =
      CallUp(kCdmaCell) +
      Step(kCdmaPcs, {"CONF:HAND:TCH 8", "CONF:HAND:RFCH 25", "CONF:HAND:PNOF 0", "CONF:HAND:FOFF 0",
                      "CONF:HAND:LEV -70.0,-14.0,-12.0,-16.0,-7.0"}) +
      Step(kCdmaPcs, {"CONF:NETW:IDEN:SID 1", "CONF:NETW:IDEN:NID 1", "SENS:CORR:LOSS:INP1 0.0",
                      "SENS:CORR:LOSS:OUTP1 0.0"}) +
      Step(kCdmaCell, {"CONF:HAND:TARG 'CDMAPCSMsInterCell'", "PROC:SIGN:ACT HAND;*OPC?"}, "1") +
      Step(kCdmaPcs, {"SIGN:STAT?"}, "TCES");
  ASSERT_TRUE(r.Go(script));
  EXPECT_EQ(r.Meas().HandoffPassed, 1);
}

// Each in-band set step of either band sends its own setting; a call mode outside the list sends none.
TEST(CdmaHandover, InBandSetStepsSendTheirOwnSettings) {
  const struct {
    int target, step, callMode;
    const char* command;  // null: the step sends no call mode
  } cases[] = {
      {3, 21, 0, "PROC:BSS:SIGN:RFCH 321"}, {3, 23, 0, "PROC:BSS:SIGN:TCH 12"}, {4, 51, 0, "PROC:BSS:SIGN:RFCH 321"},
      {4, 53, 0, "PROC:BSS:SIGN:TCH 12"},   {4, 55, 0, "PROC:BSS:SIGN:FOFF 3"}, {4, 57, 0, "PROC:BSS:SIGN:PNOF 7"},
      {3, 28, 4, "PROC:BSS:SIGN:CMOD"},     {3, 28, 5, nullptr},                 {4, 58, 7, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + " step " + std::to_string(c.step) + " mode " + std::to_string(c.callMode));
    HandoverParams p = Target(c.target);
    // The four values differ from each other and from the defaults, so a step that sent a
    // neighbour's field would not match its expected command.
    p.RFChannel = 321;
    p.TrafficChannel = 12;
    p.FrameOffset = 3;
    p.PNOffset = 7;
    p.CallModeIndex = c.callMode;
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.CurrentSecAddress = kCdmaCell;
    // The set step is entered directly, without the read-back that normally decides whether it
    // runs.
    link.StepNumber = c.step;
    Item().Item()->ExecuteTest(&link, params.data());
    bool found = false, anyMode = false;
    for (const std::string& command : link.TesterCommands) {
      // Looks for the text anywhere inside the queued command, so whatever stands before it does
      // not matter. For the call mode only the command's name is compared, not its value.
      if (c.command != nullptr && command.find(c.command) != std::string::npos) found = true;
      // Step 28 or 58 sends other settings too, so for a mode outside the list the test has to
      // look for the absence of this one command instead of an empty queue.
      if (command.find("SIGN:CMOD") != std::string::npos) anyMode = true;
    }
    if (c.command != nullptr) EXPECT_TRUE(found);
    else EXPECT_FALSE(anyMode);
  }
}

TEST(CdmaHandover, DemoPasses) {
  // One target for each kind of path from cellular: 0 to AMPS, 3 within the group, 4 to the other
  // group.
  for (int target : {0, 3, 4}) {
    SCOPED_TRACE(target);
    ItemRun r(Target(target), kCdmaCell);
    r.h.SetDemo(true);
    // An empty script: in demo mode the item must reach its verdict without any exchange. The
    // connector then becomes 1, where a real answer of RF1 would give 0.
    ASSERT_TRUE(r.Go({}));
    EXPECT_EQ(r.Meas().HandoffPassed, 1);
    EXPECT_EQ(r.Meas().HandoffExecuted, 1);
    EXPECT_EQ(r.h.Link().PassedCount, 1);
    EXPECT_EQ(r.Params().Connector, 1);
  }
}

TEST(CdmaHandover, ReportLines) {
  EnglishAtEnd english;
  const struct {
    const char* name;
    kav::Language language;
    int target, callMode;
    bool executed;
    // The texts must appear in this order, with other text allowed between them. The byte \xE4 is
    // the a-umlaut in Latin-1; the m behind it is no hex digit and so ends the escape.
    Texts expected;
  } cases[] = {
      {"AMPS with fallback, never executed", kav::LangEnglish, 1, 0, false,
       {"Control Channel 333, CMAC 0, ACC RF Level -30.0 dBm, Voice Channel 1, VMAC 2, AVC RF Level -30.0 dBm",
        "SID 0, SCC 0, Attenuation (In/Out) 0.0 / 0.0 dB", "Handoff to AMPS with Fallback:", "not performed"}},
      {"cellular with fallback, enhanced voice loopback", kav::LangEnglish, 3, 3, true,
       {"RF Channel 25, RF Level -70.0 dBm, Traffic Channel 8, Frame Rate: Full Rate, Pref. Call Mode: Voice Loopback 8k Enhanced",
        "SID 1, NID 1, Frame Offset 0, PN Offset 0, Attenuation (In/Out) 0.0 / 0.0 dB",
        "Handoff to CDMA Cellular with Fallback:", "passed"}},
      {"PCS, 13k voice loopback, German", kav::LangGerman, 4, 4, true,
       {"HF Kanal 25, HF Pegel -70.0 dBm, Traffic Kanal 8, Framerate: Full Rate, Pref. Call Mode: Voice Loopback 13 k",
        "D\xE4mpfungen (Eing./Ausg.) 0.0 / 0.0 dB", "Handoff zu CDMA PCS:", "bestanden"}},
      {"a call mode outside the list", kav::LangEnglish, 2, 9, true, {"Pref. Call Mode: ---", "Handoff to CDMA Cellular:"}},
      {"a target outside the list: the verdict without a name", kav::LangEnglish, 6, 0, false, {"not performed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Target(c.target);
    p.CallModeIndex = c.callMode;
    HandoverMeas m{};
    // Both marks are set together, so the rows show "passed" or "not performed" but no failed
    // handoff.
    m.HandoffPassed = m.HandoffExecuted = c.executed ? 1 : 0;
    const std::string all = ReportOf(p, m);
    ExpectInOrder(all, c.expected);
    // Without a known target there are no setting lines and no heading either, so here the whole
    // report is compared.
    if (c.target == 6) {
      EXPECT_EQ(all, "not performed\n");
    }
  }
}

// The IS-95 form of the handoff configuration: the fallback in the target list, attenuations always open,
// the AMPS settings for both AMPS targets, the IS-95 settings for the others; a main Cancel drops all.
TEST(CdmaHandover, ConfigurationDialogs) {
  EnglishAtEnd english;
  ScopedDialogs host;
  kav::test::ScopedPort port;
  // Attenuation mode 2 is reported, and the fields must still be open: control 7009 is checked
  // below while this handler is in place.
  port->SetHandler(kav::UM_GET_ATTENUATION_MODE, [](kav::WPARAM, kav::LPARAM) { return kav::LRESULT{2}; });
  kav::SetLanguage(kav::LangGerman);
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    // The dialogs are answered in the order they are queued, so this must match the order of
    // opening: the main dialog first, then the two its button 3 opens, AMPS while target 1 is
    // selected and CDMA while target 5 is.
    host->QueueDialog([confirm](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "Konfiguration des Handoffs");
      EXPECT_EQ(s.Model().Find(23000), nullptr);
      s.Select(26004, 1);
      EXPECT_EQ(s.GetText(26004), "AMPS (Fallback)");
      s.Click(3);
      s.Select(26004, 5);
      EXPECT_EQ(s.GetText(26004), "CDMA PCS (Fallback)");
      EXPECT_TRUE(s.IsEnabled(7009));
      s.Click(3);
      s.SetText(7009, "2.5");
      // Both sub-dialogs end with OK in each round; only the main dialog's button differs. Their
      // values must therefore stay provisional until the main dialog is confirmed.
      s.Click(confirm ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "AMPS Konfiguration");
      EXPECT_EQ(s.Model().CaptionOf(*s.Model().Find(25001)), "Autoranging");
      s.SetText(28000, "3");
      s.Click(kav::IDOK);
      return s.Result();
    });
    host->QueueDialog([](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "CDMA Konfiguration");
      EXPECT_EQ(s.GetText(7002), "Test Loopback 8k");
      s.Select(7002, 3);
      s.Select(7012, 2);
      s.SetText(7003, "4");
      s.Click(kav::IDOK);
      return s.Result();
    });
    // A new default block for each round, so that the Cancel round cannot find values left by the
    // OK round.
    std::vector<uint8_t> block = BytesOf(Defaults());
    Item().Item()->ConfigureTest(block.data());
    const auto q = BlockAs<HandoverParams>(block);
    // The last selection counts: target 1 was chosen only to open the AMPS settings. Even so the
    // AMPS value entered then, SCC 3, is kept along with target 5.
    EXPECT_EQ(q.HandoffTarget, confirm ? 5 : 0);
    EXPECT_EQ(q.AMPSSCC, confirm ? 3u : 0u);
    EXPECT_EQ(q.CallModeIndex, confirm ? 3 : 0);
    EXPECT_EQ(q.FrameRate, confirm ? 2 : 0);
    EXPECT_EQ(q.SID, confirm ? 4u : 1u);
    EXPECT_EQ(q.AttenuationIn, confirm ? 2.5 : 0.0);
  }
}

}  // namespace
