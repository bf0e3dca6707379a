// "GPRS Call Change" through the item harness: handover and its wait, slot lists, skipped settings, report, dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"

#include "../GprsConnect/GprsTestSupport.h"
#include "GprsReconfigBlocks.h"

namespace {

using kav::test::Exchange;
using kav::test::SequenceHarness;
using namespace gprs::test;

using gprsreconfig::ChangeParams;
using kav::test::BlockAs;
using kav::test::BytesOf;

// Gives a copy, so changes to the result reach the byte vector only when they are written back
// with BytesOf.
ChangeParams Block(const std::vector<uint8_t>& p) { return BlockAs<ChangeParams>(p); }

// Network 2 is GSM 900, the band of the group most tests start on, so the defaults cause no
// handover. Coding scheme 0 is CS1.
ChangeParams Defaults(int32_t network = 2, int32_t codingScheme = 0) {
  auto p = kav::test::DefaultsAs<ChangeParams>(Item());
  p.Network = network;
  p.CodingScheme = codingScheme;
  return p;
}
std::vector<uint8_t> Params(int32_t network = 2, int32_t codingScheme = 0) {
  return BytesOf(Defaults(network, codingScheme));
}

// The argument text of the step 6 command for the default block: main timeslot 3, the downlink
// list with only slot 3 on, eight levels, the uplink list and eight gammas.
const std::string kDefaultSlots = "3,OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,"
                                  "OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF,3,3,3,3,3,3,3,3";

// Steps 5 to 10 on `address` with the defaults: the tester already uses channel 62 and CS1.
std::vector<Exchange> Reconfiguration(int address, const std::string& slots = kDefaultSlots) {
  // "BOTC" sets BCCHMode, but the lists stay the same because slots 0, 1 and 7 are not ticked in
  // the defaults. The answer "CS1" skips step 10 only for coding scheme 0; for others the caller
  // adds the setting.
  const std::string a = std::to_string(address) + ";";
  return {Tester(a + "CONF:BSS:CCH:MODE?", "BOTC"), Tester(a + "PROC:SIGN:PDAT:MSL:SCON " + slots),
          Tester(a + "PROC:SIGN:PDAT:MSL:CHAN?", "62"), Tester(a + "PROC:NETW:PDAT:CSCH?", "CS1")};
}

TEST(GprsReconfig, NameSizesDefaultsAndDescription) {
  EXPECT_EQ(Item().Name(), "GPRS Call Change");
  // The fill value makes visible which bytes LoadDefaults leaves alone: they still read 0xAB
  // afterwards.
  std::vector<uint8_t> bytes(sizeof(ChangeParams), 0xAB);
  Item().Item()->LoadDefaults(bytes.data());
  const ChangeParams p = Block(bytes);
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 208);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(bytes.data()), 24);
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(p.EnableDownlink[n], n == 3) << n;
    EXPECT_EQ(p.EnableUplink[n], n == 3) << n;
    EXPECT_EQ(p.DownlinkLevel[n], 0.0);
    EXPECT_EQ(p.GammaUplink[n], 3u);
  }
  EXPECT_EQ(p.Tch, 62u);
  EXPECT_EQ(p.TimeSlot, 3u);
  EXPECT_EQ(p.ReferenceLevel, -85.0);
  EXPECT_EQ(std::string(p.Description), "Enter your description here");
  EXPECT_EQ(p.Network, 2);
  EXPECT_EQ(p.MaximumTime, 10.0);
  EXPECT_EQ(p.CodingScheme, 0);
  EXPECT_EQ(p.HandoverFlag, 0);
  EXPECT_EQ(p.Autoranging, 0);
  // The run state "Call Start Time" and "BCCHMode" and the reserved bytes stay as they were.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + offsetof(ChangeParams, CallStartTime),
                                 bytes.begin() + offsetof(ChangeParams, BCCHMode) + 1),
            std::vector<uint8_t>(9, 0xAB));
  EXPECT_EQ(std::vector<uint8_t>(p.reserved1, p.reserved1 + 4), std::vector<uint8_t>(4, 0xAB));

  // As long as the description is the default text, the item reports none.
  EXPECT_EQ(Item().Item()->GetDescription(bytes.data()), nullptr);
  ChangeParams unterminated = p;
  std::memset(unterminated.Description, 'x', sizeof unterminated.Description);  // from a file, without a terminator
  bytes = BytesOf(unterminated);
  const char* shown = Item().Item()->GetDescription(bytes.data());
  ASSERT_NE(shown, nullptr);
  // All 40 characters come back, so the length is bounded by the field and not by a terminator.
  EXPECT_EQ(std::string(shown), std::string(40, 'x'));
}

// Compares the complete tag lists, so a key that is added, renamed or moved in the field tables
// fails here.
TEST(GprsReconfig, StoresItsKeysInOrder) {
  SubModuleLink link;
  std::vector<uint8_t> p = Params();
  Item().Item()->SaveParameter(&link, p.data());
  kav::StringList expected;
  for (const char* key : {"Enable_Downlink_Slot_", "Enable_Uplink_Slot_", "Downlink_Level_Slot_", "Gamma_Uplink_Slot_"})
    for (int n = 0; n < 8; ++n) expected.push_back(key + std::to_string(n));
  for (const char* key : {"TCH", "TimeSlot", "Reference_Level", "Description", "Network", "Coding_Scheme",
                          "Maximum_Time", "Handover_Flag", "Call_Start_Time", "BCCHMode", "Autoranging"})
    expected.push_back(key);
  EXPECT_EQ(link.ParamTags, expected);
  std::vector<uint8_t> m(24, 0);
  // The tags collect in the link, so those of the parameters have to go before the measurement
  // tags are compared.
  link.ClearParams();
  Item().Item()->SaveMeasdata(&link, p.data(), m.data());
  EXPECT_EQ(link.ParamTags,
            (kav::StringList{"Handover_Passed", "Handover_Executed", "Report_Timer_1", "Report_Timer_2"}));
}

// The item needs a GSM signalling group (0, before any call set-up, too is refused) and a
// packet-data connection in test state; nothing of the configuration is sent otherwise.
TEST(GprsReconfig, NeedsAPacketDataConnection) {
  const struct {
    const char* name;
    int current;
    const char* state;  // nullptr: the function group is refused before
    const char* message;
  } cases[] = {
      {"no group yet", 0, nullptr, "This testItem does not support the current instrument state!"},
      {"foreign group", kWcdma, nullptr, "This testItem does not support the current instrument state!"},
      {"no test state", kGsm900, "ATT", "The Dorn must be in call state to perform this testitem !"},
      {"empty state", kGsm900, "", "The Dorn must be in call state to perform this testitem !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stage is added ahead of the item and gives the link the group of the case; the item
    // itself never chooses its starting group.
    Stage before(Groups(c.current));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params());
    // For a refused group no exchange is scripted, since the item must not talk to the tester at
    // all.
    if (c.state) h.Expect({Tester("5;LEV:MODE?", "PCL"), Tester("5;SENS:SIGN:PDAT:STAT?", c.state)});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    EXPECT_TRUE(h.Steps().back().itemDone);
    // A refused group ends the item at step 0, which is one step. A wrong connection state is
    // noticed only in step 2, after steps 0, 1 and 2, which makes three.
    EXPECT_EQ(StepNumbers(h, item).size(), c.state ? 3u : 1u);
  }
}

// One run without a handover. The step list shows what was passed over: 7 followed by 9 means the
// channel was already right, and 9 followed by 11 means the same for the coding scheme.
struct SkipCase {
  const char* name;
  int32_t codingScheme;
  std::string channelAnswer;
  std::string schemeAnswer;
  std::vector<Exchange> settings;  // what steps 8 and 10 send
  std::vector<int> steps;
};

// Without a handover ("Network" is the band in use) the item sets slots, channel and coding scheme;
// a channel or coding scheme the tester already uses is not set again.
TEST(GprsReconfig, SetsOnlyWhatDiffers) {
  // The last case ends at step 10 and not 11: index 13 has no word, so even the empty answer is no
  // match, and step 10 then finds nothing to send.
  const SkipCase cases[] = {
      {"both in force", 0, "62", "CS1", {}, {0, 1, 2, 3, 4, 5, 6, 7, 9, 11}},
      {"channel read as a number", 0, "62.9", "CS1", {}, {0, 1, 2, 3, 4, 5, 6, 7, 9, 11}},
      {"other channel", 0, "61", "CS1", {Tester("5;PROC:SIGN:PDAT:MSL:CHAN 62;*OPC?", "1")},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
      {"other coding scheme", 8, "62", "CS1", {Tester("5;PROC:NETW:PDAT:CSCH MCS5;*OPC?", "1")},
       {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}},
      {"no coding scheme word: nothing to set", 13, "62", "", {}, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(Groups(kGsm900));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    // Network 2 is the band of the group in use, so step 3 leaves without a handover and every
    // command goes to address 5.
    const int item = h.Add(Item(), Params(2, c.codingScheme));
    std::vector<Exchange> script = {Tester("5;LEV:MODE?", "PCL"), Tester("5;SENS:SIGN:PDAT:STAT?", "TED"),
                                    Tester("5;CONF:BSS:CCH:MODE?", "BATC"),
                                    Tester("5;PROC:SIGN:PDAT:MSL:SCON " + kDefaultSlots),
                                    Tester("5;PROC:SIGN:PDAT:MSL:CHAN?", c.channelAnswer)};
    // The script has to follow the order of the steps: the channel setting of step 8 belongs
    // before the coding scheme query of step 9.
    if (c.channelAnswer == "61") script.push_back(c.settings.front());
    script.push_back(Tester("5;PROC:NETW:PDAT:CSCH?", c.schemeAnswer));
    if (c.codingScheme == 8) script.push_back(c.settings.front());
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item), c.steps);
    EXPECT_TRUE(h.Dialogs().Log().empty());
    EXPECT_EQ(Block(h.Params(item)).HandoverFlag, 0);
    // Only a handover is judged; setting slots, channel and coding scheme counts neither as passed
    // nor as failed.
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
    EXPECT_EQ(h.Link().CurrentSecAddress, kGsm900);
  }
}

// Slots 0, 1 and 7 carry traffic only when the control-channel mode is not "BATC"; every slot sends its own level
// and Gamma.
TEST(GprsReconfig, ControlChannelModeDecidesTheEdgeSlots) {
  ChangeParams block = Defaults();
  for (int n = 0; n < 8; ++n) {
    block.EnableDownlink[n] = block.EnableUplink[n] = 1;
    // Gives each slot a value of its own, from 1.0 for slot 0 down to -6.0 for slot 7, so swapped
    // arguments in the long command would show. Slot 1 is replaced below by -2.5 to check the
    // decimal place.
    block.DownlinkLevel[n] = 1.0 - n;
    block.GammaUplink[n] = static_cast<uint32_t>(n);
  }
  block.EnableUplink[7] = 0x80;  // any byte but 0 is set
  block.DownlinkLevel[1] = -2.5;
  const std::vector<uint8_t> p = BytesOf(block);
  const struct {
    const char* mode;
    std::string slots;
  } cases[] = {
      {"BATC",
       "3,OFF,OFF,ON,ON,ON,ON,ON,OFF,1.0,-2.5,-1.0,-2.0,-3.0,-4.0,-5.0,-6.0,OFF,OFF,ON,ON,ON,ON,ON,OFF,0,1,2,3,4,5,6,7"},
      {"BOTC", "3,ON,ON,ON,ON,ON,ON,ON,ON,1.0,-2.5,-1.0,-2.0,-3.0,-4.0,-5.0,-6.0,ON,ON,ON,ON,ON,ON,ON,ON,0,1,2,3,4,5,6,7"},
  };
  // Both modes run from the same block with all slots ticked, so the lists differ only through the
  // answer of step 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Stage before(Groups(kGsm900));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), p);
    h.Expect({Tester("5;LEV:MODE?", "PCL"), Tester("5;SENS:SIGN:PDAT:STAT?", "TEST"),
              Tester("5;CONF:BSS:CCH:MODE?", c.mode), Tester("5;PROC:SIGN:PDAT:MSL:SCON " + c.slots),
              Tester("5;PROC:SIGN:PDAT:MSL:CHAN?", "62"), Tester("5;PROC:NETW:PDAT:CSCH?", "CS1")});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(Block(h.Params(item)).BCCHMode, std::string(c.mode) != "BATC");
    // The report shows the lists as sent.
    const auto texts = ReportTexts(h.DrawReport());
    ASSERT_GE(texts.size(), 2u);
    // Cuts the downlink list out of the command text: the 2 skips "3,", and the first ",1.0" is
    // where the levels begin. For "BATC" that leaves OFF,OFF,ON,ON,ON,ON,ON,OFF.
    const std::string downlink = c.slots.substr(2, c.slots.find(",1.0") - 2);
    // rfind from position 0 yields 0 only if the line begins with the text. The report puts a
    // blank before each level, which the command does not.
    EXPECT_EQ(texts[0].rfind("Downlink (Slot 0..7: Enable, dB): " + downlink + ", 1.0, -2.5, -1.0", 0), 0u) << texts[0];
  }
}

// One handover run: the link state before it, the clock values and answers it meets, and what is
// left afterwards. Ticks and states must fit together, because "TED" is judged without reading the
// clock: {1000, 11000} goes with {"TEST", "TED"}.
struct HandoverCase {
  const char* name;
  int current;
  bool switched;
  int saved;
  int32_t network;
  std::vector<uint32_t> ticks;       // step 3, then one per evaluation of step 4 that is no "TED"
  std::vector<std::string> states;  // the answers of step 4 in turn
  bool passed;
  bool switchedAfter;
};

// A handover starts on the target group with its level mode and coding scheme, is commanded on the
// group in use and is judged by "TED" within "Maximum Time" (10 s) counted on the 32-bit tick count.
TEST(GprsReconfig, HandsOverToAnotherBand) {
  // A start 3000 ticks before the largest 32-bit value makes the count wrap during the wait.
  // Adding 10000 gives 6999, yet the unsigned difference to the start is still 10000.
  const uint32_t nearWrap = 0xFFFFFFFFu - 3000;
  const HandoverCase cases[] = {
      {"to GSM 1800", kGsm900, false, -1, 3, {1000}, {"TED"}, true, true},
      {"at the limit the wait goes on", kGsm900, false, -1, 3, {1000, 11000}, {"TEST", "TED"}, true, true},
      {"1 ms over fails", kGsm900, false, -1, 3, {1000, 6000, 11001}, {"TEST", "TEST"}, false, true},
      {"across the tick wrap: at the limit", kGsm900, false, -1, 3, {nearWrap, nearWrap + 10000}, {"TEST", "TED"}, true,
       true},
      {"across the tick wrap: 1 ms over", kGsm900, false, -1, 3, {nearWrap, nearWrap + 10001}, {"SYNC"}, false, true},
      {"back to the group a switch left", kGsm900, true, kGsm1800, 3, {1000}, {"TED"}, true, false},
  };
  for (const HandoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock(c.ticks);
    Stage before(Groups(c.current, c.switched, c.saved));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    // Coding scheme 5 is MCS2, which the script expects first as a setting on the target group and
    // later as the answer that skips step 10.
    ChangeParams block = Defaults(c.network, 5);
    block.Tch = 740;
    const std::vector<uint8_t> p = BytesOf(block);
    const int item = h.Add(Item(), p);
    // The addresses show the change of groups: 5 is asked for its state, 7 is prepared, 5 gets the
    // handover commands, and from then on only 7 is addressed.
    std::vector<Exchange> script = {Tester("5;LEV:MODE?", "AUT"), Tester("5;SENS:SIGN:PDAT:STAT?", "TEST"),
                                    Tester("7;LEV:MODE AUT"), Tester("7;CONF:NETW:PDAT:CSCH MCS2"),
                                    Tester("5;CONF:HAND:TARG 'GSM1800MsDualBand'"),
                                    Tester("5;PROC:SIGN:PDAT:ACT HAND;*OPC?", "1")};
    // Every poll repeats the query, so each state needs an exchange of its own.
    for (const std::string& state : c.states) script.push_back(Tester("7;SENS:SIGN:PDAT:STAT?", state));
    // These exchanges are expected after a failed handover too, because the verdict does not end
    // the item. The answer "740.0" equals channel 740 as a number, so step 8 is skipped.
    script = script + std::vector<Exchange>{Tester("7;CONF:BSS:CCH:MODE?", "BATC"),
                                            Tester("7;PROC:SIGN:PDAT:MSL:SCON " + kDefaultSlots),
                                            Tester("7;PROC:SIGN:PDAT:MSL:CHAN?", "740.0"),
                                            Tester("7;PROC:NETW:PDAT:CSCH?", "MCS2")};
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Byte 0 is HandoverPassed and byte 1 HandoverExecuted, which is set whenever a verdict was
    // recorded, even a failed one.
    EXPECT_EQ(h.Meas(item)[0], c.passed);
    EXPECT_EQ(h.Meas(item)[1], 1);
    EXPECT_EQ(h.Link().PassedCount, c.passed ? 1 : 0);
    EXPECT_EQ(h.Link().FailedCount, c.passed ? 0 : 1);
    EXPECT_EQ(h.Link().CurrentSecAddress, kGsm1800);
    EXPECT_EQ(h.Link().SavedSecAddress, kGsm900);
    // False only in the last case: the earlier switch had left GSM 1800, and the handover returns
    // to it. In the others the saved address was -1, which differs from the target.
    EXPECT_EQ(h.Link().SystemSwitched, c.switchedAfter);
    // The stamp is the tick of step 3 and is not renewed by the polls. A double holds every 32-bit
    // count exactly.
    EXPECT_EQ(Block(h.Params(item)).CallStartTime, static_cast<double>(c.ticks.front()));
    for (const auto& s : h.Steps()) {
      if (s.itemIndex == item && s.stepNumber == 4 && s.stepResult == StepRepeat) {
        EXPECT_EQ(s.stepDelay, 200);
      }
    }
    const auto texts = ReportTexts(h.DrawReport());
    // Three headings, then the title and the verdict of the handover.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[2], "Main Timeslot: 3, GSM 1800,Traffic channel: 740, Coding Scheme: MCS2");
    EXPECT_EQ(texts[3], "Handover:");
    EXPECT_EQ(texts[4], c.passed ? "passed" : "failed");
  }
}

// A band outside the five, or one whose group the tester lacks, is no handover target.
TEST(GprsReconfig, NoHandoverWithoutATargetGroup) {
  const struct {
    const char* name;
    int32_t network;
    int32_t codingScheme;
    const char* channelLine;
  } cases[] = {
      {"already on the band", 2, 1, "Main Timeslot: 3, GSM 900,Traffic channel: 62, Coding Scheme: CS2"},
      {"band 5", 5, 1, "Main Timeslot: 3, GSM ,Traffic channel: 62, Coding Scheme: CS2"},
      {"band -1", -1, 1, "Main Timeslot: 3, GSM ,Traffic channel: 62, Coding Scheme: CS2"},
      {"GSM 1900 not installed, no coding scheme", 4, 13,
       "Main Timeslot: 3, GSM 1900,Traffic channel: 62, Coding Scheme: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage before(Groups(kGsm900));
    SequenceHarness h;
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Params(c.network, c.codingScheme));
    std::vector<Exchange> script = {Tester("5;LEV:MODE?", "PCL"), Tester("5;SENS:SIGN:PDAT:STAT?", "TEST")};
    // The tester answers "CS1", so coding scheme 1 differs and needs the setting added below,
    // while index 13 has no word and ends the script here.
    script = script + Reconfiguration(kGsm900);
    if (c.codingScheme == 1) script.push_back(Tester("5;PROC:NETW:PDAT:CSCH CS2;*OPC?", "1"));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(Block(h.Params(item)).HandoverFlag, 0);
    EXPECT_EQ(h.Link().CurrentSecAddress, kGsm900);
    // Both this address and SystemSwitched keep the values the stage gave them, as step 3 returns
    // before touching the link.
    EXPECT_EQ(h.Link().SavedSecAddress, -1);
    EXPECT_FALSE(h.Link().SystemSwitched);
    EXPECT_EQ(h.Meas(item), std::vector<uint8_t>(24, 0));
    // Only the three headings: no handover line.
    const auto texts = ReportTexts(h.DrawReport());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], c.channelLine);
  }
}

TEST(GprsReconfig, DemoJudgesAPendingHandoverAsPassed) {
  // Network 2 is the band in use and gives no handover; network 3 does, and only that run may
  // record a verdict.
  for (int32_t network : {2, 3}) {
    SCOPED_TRACE(network);
    Stage before(Groups(kGsm900));
    SequenceHarness h;
    // No exchanges are scripted, as the results come from DemoResult and not from tester answers.
    h.SetDemo(true);
    h.Add(&before, nullptr, {});
    ChangeParams block = Defaults(network);
    for (int n = 0; n < 8; ++n) block.EnableDownlink[n] = 1;
    // Starts with the flag set, as an earlier run could have left it, so that the slot list in the
    // report proves it was cleared.
    block.BCCHMode = 1;
    const std::vector<uint8_t> p = BytesOf(block);
    const int item = h.Add(Item(), p);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const bool handover = network == 3;
    EXPECT_EQ(h.Meas(item)[0], handover);
    EXPECT_EQ(h.Meas(item)[1], handover);
    EXPECT_EQ(h.Link().PassedCount, handover ? 1 : 0);
    // Demo mode clears "BCCHMode": slots 0, 1 and 7 show as off.
    const auto texts = ReportTexts(h.DrawReport());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("Downlink (Slot 0..7: Enable, dB): OFF,OFF,ON,ON,ON,ON,ON,OFF, 0.0", 0), 0u) << texts[0];
    EXPECT_EQ(texts.size(), handover ? 5u : 3u);
  }
}

TEST(GprsReconfig, ReportHeadingsAreOptionalLines) {
  SequenceHarness h;
  ChangeParams block = Defaults(4, 12);
  block.GammaUplink[1] = 15;
  const std::vector<uint8_t> p = BytesOf(block);
  const int item = h.Add(Item(), p);
  // The item is only drawn and not run here, so the measurement block gets its 24 zero bytes by
  // hand. With HandoverFlag at 0 the report has no handover lines.
  h.Meas(item).assign(24, 0);
  const auto calls = h.DrawReport();
  EXPECT_EQ(
      ReportTexts(calls),
      (std::vector<std::string>{
          "Downlink (Slot 0..7: Enable, dB): OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
          "Uplink (Slot 0..7: Enable, Gamma): OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF, 3, 15, 3, 3, 3, 3, 3, 3",
          "Main Timeslot: 3, GSM 1900,Traffic channel: 62, Coding Scheme: MCS9"}));
  // In the condensed view the three headings disappear, and without a handover nothing else is
  // left to draw.
  h.Link().ViewMode = ViewCondensed;
  EXPECT_TRUE(ReportTexts(h.DrawReport()).empty());
  kav::SetLanguage(kav::LangGerman);
  h.Link().ViewMode = 0;
  const auto german = ReportTexts(h.DrawReport());
  // The language applies beyond this test, so it is set back before the assertion below, which
  // could leave the function early.
  kav::SetLanguage(kav::LangEnglish);
  ASSERT_EQ(german.size(), 3u);
  EXPECT_EQ(german[2], "Haupt-Teitschlitz: 3, GSM 1900, Verkehrskanal: 62,  Codierungsschema: MCS9");
}

TEST(GprsReconfig, DialogEditsTheBlockOnlyOnOk) {
  ScopedDialogs host;
  std::vector<uint8_t> p = Params();
  // The function plays the user. It is only queued here and runs when ConfigureTest opens the
  // dialog further down.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.Model().Caption(), "GPRS Call Change");
    EXPECT_EQ(s.GetText(9000), "GSM 900");
    EXPECT_EQ(s.GetText(9001), "CS1");
    EXPECT_EQ(s.GetText(9019), "Enter your description here");
    EXPECT_EQ(s.GetText(10037), "-85");
    EXPECT_EQ(s.GetText(7013), "62");
    EXPECT_FALSE(s.IsEnabled(10037));
    // Unlike the set-up's dialog, slots 0, 1 and 7 can always be ticked.
    EXPECT_TRUE(s.IsEnabled(10004));
    EXPECT_TRUE(s.IsEnabled(10019));
    // These two controls belong to uplink slot 1: its enable flag and its gamma, both checked in
    // the block after OK.
    s.SetCheck(10013, true);
    s.SetText(9028, "2.5");
    // The uplink bar of slot 1 shows 39 - 2 x 2.5 = 34 dBm; the main timeslot 3 is drawn light green.
    EXPECT_EQ(s.GetLevelBar(10029).position, 93);
    EXPECT_EQ(s.GetLevelBar(10029).color, 0x00006000u);
    EXPECT_EQ(s.GetLevelBar(10023).color, 0x0020FF20u);
    EXPECT_EQ(s.GetLevelBar(10020).color, 0x0000C000u);
    s.SetText(7013, "740");
    s.Select(9000, 3);
    s.Select(9001, 8);
    // Longer than the 40-byte field on purpose; 39 characters and the terminator are what fits.
    s.SetText(9019, std::string(45, 'd'));
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  ChangeParams block = Block(p);
  EXPECT_EQ(block.EnableUplink[1], 1);
  EXPECT_EQ(block.GammaUplink[1], 2u);  // 2.5 truncated
  EXPECT_EQ(block.Tch, 740u);
  EXPECT_EQ(block.Network, 3);
  EXPECT_EQ(block.CodingScheme, 8);
  EXPECT_EQ(std::string(block.Description), std::string(39, 'd'));

  // Cancel after changes leaves every byte as it was, a stray flag byte included.
  block.EnableDownlink[5] = 0x7F;
  p = BytesOf(block);
  // Kept for a comparison of the whole block, so that a change to any field or reserved byte would
  // be noticed, not only to the three edited values.
  const std::vector<uint8_t> kept = p;
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetCheck(10004, true);
    s.SetText(9024, "-7");
    s.Select(9000, 0);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(p, kept);
}

}  // namespace
