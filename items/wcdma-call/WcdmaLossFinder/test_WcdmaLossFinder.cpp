// "WCDMA Find Attenuation" through the item harness: blocks and keys, channels per band, the derivations, waits, the settings file, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/WcdmaCallTest.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "WcdmaLossFinderBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"

namespace {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::SequenceHarness;
using namespace wcdmalossfinder;
using kav::test::wcdmacall::kWcdma;
using kav::test::wcdmacall::W;

// Returns a fresh copy on each call, so a case can change its block without touching the next one.
// Many expected numbers below rest on these defaults: RF Level -50.6 dBm and P-CPICH -3.3 dB,
// which give the receive reference -53.9 dBm, a hold-off of 3000 ms, start attenuations of 0 dB
// and band index 0.
LossParams Defaults() { return kav::test::DefaultsAs<LossParams>(Item()); }

// Pins what stored files depend on: the block sizes, the order and count of the keys, and which
// array element each key takes its value from. A reordered field or a renamed key breaks files
// that are already saved.
TEST(WcdmaLossFinder, BlocksKeysAndDefaults) {
  EXPECT_EQ(Item().Name(), "WCDMA Find Attenuation");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 256);
  LossParams d = Defaults();
  EXPECT_STREQ(d.Description, "Enter your description here");
  EXPECT_EQ(d.SelectedTests, kDeriveIn | kDeriveOut);
  // The placeholder text counts as no description, so the item returns null until the user has
  // typed something else.
  EXPECT_EQ(Item().Item()->GetDescription(&d), nullptr);
  kav::CopyToField(d.Description, "Bench 3");
  EXPECT_STREQ(Item().Item()->GetDescription(&d), "Bench 3");
  std::vector<uint8_t> p = BytesOf(d);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 432);
  const auto saved = kav::test::SavedParams(Item(), p);
  // The keys do not follow the field order of the block: AICH_Level comes first although the block
  // begins with the band index.
  ASSERT_EQ(saved.tags.size(), 32u);
  EXPECT_EQ(saved.tags.front(), "AICH_Level");
  EXPECT_EQ(saved.tags[10], "Description");
  EXPECT_EQ(saved.tags.back(), "Closed_Loop_Power_Starting_Time");
  // The mask is saved as a decimal number: 0x10000000 + 0x2000 = 268435456 + 8192 = 268443648.
  EXPECT_EQ(saved["Selected Tests"], "268443648");
  const auto meas = kav::test::SavedMeas(Item(), p, std::vector<uint8_t>(432, 0));
  // 54 keys are three channels of 15 (one power and seven reports of two values), then six
  // attenuations and three Executed flags. The middle channel therefore starts at index 15 and the
  // attenuations at 45.
  ASSERT_EQ(meas.tags.size(), 54u);
  EXPECT_EQ(meas.tags[0], "Low_Channel_Maximum_Power_RMS");
  EXPECT_EQ(meas.tags[2], "Low_Channel_Received_Maximum_CPICH_Level_1");
  EXPECT_EQ(meas.tags[15], "Mid_Channel_Maximum_Power_RMS");
  EXPECT_EQ(meas.tags[45], "Low_Channel_Calculated_Attenuation_Out");
  EXPECT_EQ(meas.tags.back(), "High_Channel_Executed");
  // Each channel's attenuations under their own keys.
  LossMeas m{};
  // All six values differ (1.5, 2.5, 3.5 in and 5.5, 6.5, 7.5 out), so a swap of channel or of
  // direction shows up. In the block the output attenuation is element 0 of each pair and the
  // input attenuation element 1.
  for (int c = 0; c < 3; ++c) {
    m.Calculated[c][kIn] = 1.5 + c;
    m.Calculated[c][kOut] = 5.5 + c;
  }
  const auto values = kav::test::SavedMeas(Item(), p, BytesOf(m));
  const char* const names[3] = {"Low", "Mid", "High"};
  for (int c = 0; c < 3; ++c) {
    // Compares the first three characters alone, so the number of decimals the file writes does
    // not matter.
    EXPECT_EQ(values[std::string(names[c]) + " Channel Calculated Attenuation In"].substr(0, 3),
              kav::Format("%.1f", 1.5 + c));
    EXPECT_EQ(values[std::string(names[c]) + " Channel Calculated Attenuation Out"].substr(0, 3),
              kav::Format("%.1f", 5.5 + c));
  }
  // The common settings bring the attenuations only.
  for (uint32_t flags : {1u, 2u}) {
    // With flag 1 the input start attenuation becomes 4.5 dB; with flag 2 it keeps its default of
    // 0. The connector stays at 0 in both cases.
    const LossParams r = kav::test::AfterCommonSettings<LossParams>(BytesOf(Defaults()), flags, 1);
    EXPECT_EQ(r.AttenuationInStart, flags == 1 ? 4.5 : 0.0);
    EXPECT_EQ(r.Connector, 0);
  }
}

// The commands of one step for a block the case changes, and the block after it.
std::vector<std::string> StepCommands(int step, LossParams& p) {
  // A new link for each call means the returned commands are those of this one step. The block is
  // passed by reference, so whatever the step writes into it, such as the downlink channels, stays
  // visible to the caller and to the next call.
  SubModuleLink link;
  kav::test::InstallGroups(link, {{SecAddrWCDMASig, kWcdma}}, kWcdma);
  link.StepNumber = step;
  Item().Item()->ExecuteTest(&link, &p);
  return link.TesterCommands;
}

// Step 3 fills in the three downlink channels from the band index while it asks the tester for its
// band. The later calls share one block on purpose, to follow the level and channel steps as its
// settings change.
TEST(WcdmaLossFinder, ChannelsPerBandAndLevels) {
  const struct {
    int32_t band;
    int32_t low, mid, high;
  } cases[] = {{0, 10562, 10700, 10838}, {1, 9662, 9800, 9938}, {2, 1162, 1337, 1513},
               {3, 1537, 1638, 1738},    {4, 4357, 4408, 4458}, {5, 4387, 4413, 4413},
               {6, 2237, 2400, 2563},    {7, 2937, 3013, 3088}, {8, 9237, 9312, 9387},
               {9, 7, 8, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.band);
    LossParams p = Defaults();
    p.OperatingBandIndex = c.band;
    // Recognisable values put in beforehand: for bands 0 to 8 the step must overwrite all three,
    // while band 9 lies outside the table and must leave 7, 8 and 9 as they are.
    p.DownlinkChannel[0] = 7, p.DownlinkChannel[1] = 8, p.DownlinkChannel[2] = 9;
    EXPECT_EQ(StepCommands(3, p), std::vector<std::string>{"8;CONF:NETW:OBAN?"});
    EXPECT_EQ(p.DownlinkChannel[0], c.low);
    EXPECT_EQ(p.DownlinkChannel[1], c.mid);
    EXPECT_EQ(p.DownlinkChannel[2], c.high);
  }
  LossParams p = Defaults();
  // Eight commands: the cell's output power and the seven channel levels relative to it. With
  // kSkipLevels set the seven are dropped, but the output power is still sent, because the
  // derivation uses it as its reference.
  EXPECT_EQ(StepCommands(6, p).size(), 8u);
  p.SelectedTests |= kSkipLevels;
  EXPECT_EQ(StepCommands(6, p), std::vector<std::string>{"8;CONF:BSS:OPOW -50.60"});
  // The seventh level step lowers the cell by 1.2 dB; the middle channel repeats the low one's steps.
  EXPECT_EQ(StepCommands(24, p), (std::vector<std::string>{"8;CONF:BSS:OPOW -51.80", "8;SIGN:STAT?"}));
  EXPECT_EQ(StepCommands(50, p), (std::vector<std::string>{"8;CONF:BSS:OPOW -51.80", "8;SIGN:STAT?"}));
  // Step 61 takes the high channel from the block, where step 3 would have stored it in a full
  // run, so it is set by hand here.
  p.DownlinkChannel[2] = 10838;
  EXPECT_EQ(StepCommands(61, p), (std::vector<std::string>{"8;CONF:BSS:CHAN 10838 CH", "8;SIGN:STAT?"}));
  // With neither direction selected, the report step (13) and the maximum power step (29) send
  // nothing. The sequence still passes through them, so the step numbers stay the same for every
  // selection.
  p.SelectedTests = 0;
  EXPECT_TRUE(StepCommands(13, p).empty());
  EXPECT_TRUE(StepCommands(29, p).empty());
}

// The measuring steps of a channel with both attenuations selected, on the low channel and, 26 and 52 steps on,
// on the middle and high ones.
TEST(WcdmaLossFinder, MeasuringStepsOfEachChannel) {
  const struct {
    int step;
    std::vector<std::string> commands;
  } cases[] = {
      {11,
       {"8;CONF:RXQ:UER1:ENAB ON", "8;CONF:RXQ:UER2:ENAB OFF", "8;CONF:RXQ:UER3:ENAB OFF", "8;CONF:RXQ:UER4:ENAB OFF",
        "8;CONF:RXQ:UER5:ENAB OFF", "8;CONF:RXQ:UER6:ENAB OFF", "8;INIT:RXQ:UER"}},
      {13, {"8;SENS:RXQ:UER1?"}},
      {15, {"8;INIT:RXQ:UER", "8;SENS:RXQ:UER1?"}},
      {51, {"8;INIT:RXQ:UER", "8;SENS:RXQ:UER1?"}},
      {26, {"8;ABOR:RXQ:UER"}},
      {27, {"8;CONF:BSS:OPOW -50.60", "8;SIGN:STAT?"}},
      {28, {"8;LEV:MODE MAN", "8;LEV:MAX 35.0", "8;CONF:BSS:TPC:PTYP ALL1"}},
      {54, {"8;LEV:MODE MAN", "8;LEV:MAX 35.0", "8;CONF:BSS:TPC:PTYP ALL1"}},
      {29, {"8;CONF:POW:MAX:TPC MAN", "8;CONF:POW:MAX:CONT:STAT 7", "8;READ:POW:MAX?"}},
      {81, {"8;CONF:POW:MAX:TPC MAN", "8;CONF:POW:MAX:CONT:STAT 7", "8;READ:POW:MAX?"}},
      {32, {"8;TRIG:SOUR FRUN", "8;CONF:NPOW:CONT 1,SING,NONE,NONE"}},
      {86, {"8;TRIG:SOUR SIGN"}},
      {87, {"8;CONF:BSS:TPC:PTYP CLOP"}},
  };
  // The rows mix the three channels: step 25, the seventh report, becomes 51 on the middle
  // channel, and step 29, the maximum power, becomes 81 on the high one. Step 13 sends no INIT
  // because step 11 has already started the reports, while steps 15 and 51 start a new one before
  // they read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    LossParams p = Defaults();
    p.SelectedTests = kDeriveIn | kDeriveOut;
    // An averaging count picked to stand out: the 7 in "CONT:STAT 7" can then be traced to this
    // field.
    p.PowerAveraging = 7;
    EXPECT_EQ(StepCommands(c.step, p), c.commands);
  }
}

using Evaluated = kav::test::Evaluated<LossParams, LossMeas>;

// The output attenuation from the seven maxima (RF Level -50.6 dBm, P-CPICH -3.3 dB, no start
// attenuation): the report's change positions place the level within its 1 dB step.
TEST(WcdmaLossFinder, DerivesTheOutputAttenuation) {
  const struct {
    const char* name;
    double maxima[7];
    double expected;
  } cases[] = {
      {"no change", {-55, -55, -55, -55, -55, -55, -55}, 1.1},
      {"one change after report 2", {-54, -54, -55, -55, -55, -55, -55}, 0.9},
      {"changes after 1 and 5", {-53, -54, -54, -54, -54, -55, -55}, 0.2},
      {"changes after 2 and 6", {-54, -54, -55, -55, -55, -55, -56}, 1.0},
      {"changes after 1 and 6", {-54, -55, -55, -55, -55, -55, -56}, 1.1},
      {"changes after 2 and 5: the mean", {-54, -54, -55, -55, -55, -56, -56}, 1.1},
      {"four changes: the mean", {-53, -54, -55, -54, -55, -55, -55}, 0.5},
      {"the last run merged with the first", {-54, -55, -55, -55, -55, -54, -54}, 1.2},
      // The pair (0, 0) keeps the longest run: here the mean (-54.4) would give 0.5 dB.
      {"changes after 1 and 6 far apart: the longest run, not the mean", {-50, -55, -55, -55, -55, -55, -56}, 1.1},
  };
  // The base value is the reference minus the longest run's level: -53.9 - (-55) = 1.1 dB. The
  // change positions then shift it by tenths: changes after 2 and 6 give 1.0, and changes after 1
  // and 5 around a run of -54 give 0.1 + 0.1 = 0.2. Patterns that do not fit use the mean of the
  // seven instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Evaluated e{Defaults(), {}, {}};
    // Reports 1 to 6 are put straight into the block. The seventh arrives as the tester's answer,
    // because the evaluation of step 25 is what starts the derivation.
    for (int k = 0; k < 6; ++k) e.m.Channel[0].Report[k][1] = c.maxima[k];
    // The answer holds the minimum first and the maximum second. The minimum is set 1 dB lower, so
    // a derivation that took the wrong one would miss the expected value by a visible amount.
    Evaluate(e, 25, kav::Format("%g,%g", c.maxima[6] - 1.0, c.maxima[6]));
    // The tolerance covers floating-point error alone. With four changes the mean is -381/7 =
    // -54.43, yet 0.5 is expected and not 0.53, so the result is held to tenths of a dB.
    EXPECT_NEAR(e.m.Calculated[0][kOut], c.expected, 1e-9);
    // Executed is 1 for a valid result, 0 for a channel not evaluated and 0xFF for one whose value
    // was no number.
    EXPECT_EQ(e.m.Executed[0], 1);
    EXPECT_EQ(e.link.PassedCount, 1);
  }
}

// Each row feeds one tester answer to one step and checks what it leaves in the block, the
// measurements and the link. The rows keep two kinds of missing value apart: "NAN" means not
// measured yet and repeats the step, while any other text is final and makes the value invalid.
TEST(WcdmaLossFinder, Evaluations) {
  const struct {
    const char* name;
    int step;
    std::function<void(Evaluated&)> setUp;
    const char* answer;
    std::function<void(const Evaluated&)> check;
  } cases[] = {
      {"report 7 NAN: read again, nothing derived or counted", 25,
       [](Evaluated& e) { e.m.Channel[0].Report[0][1] = -55; }, "NAN,NAN",
       [](const Evaluated& e) {
         // The step is to be repeated, so Executed and the counters must stay untouched; otherwise
         // the channel would be counted once for each attempt.
         EXPECT_EQ(e.link.StepResult, StepRepeat);
         EXPECT_EQ(e.m.Executed[0], 0);
         EXPECT_EQ(e.link.PassedCount, 0);
       }},
      {"report 2 of the middle channel kept", 41, [](Evaluated&) {}, "-56,-55",
       [](const Evaluated& e) {
         // Step 41 is step 15 of the low channel plus 26, the second report, hence channel index 1
         // and report index 1.
         EXPECT_EQ(e.m.Channel[1].Report[1][0], -56.0);
         EXPECT_EQ(e.m.Channel[1].Report[1][1], -55.0);
       }},
      {"a report with one value", 13, [](Evaluated&) {}, "-55",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepResult, StepToTestEnd); }},
      {"the call dropped after a level change", 16, [](Evaluated&) {}, "SYNC",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepResult, StepToTestEnd); }},
      {"the level settles", 16, [](Evaluated&) {}, "CEST",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepDelay, 1500); }},
      {"power class 3: 24 dBm, input attenuation of the high channel", 81,
       [](Evaluated& e) {
         // Set by hand because the power class is normally read at step 9, which this row does not
         // run.
         e.m.NominalMaxPower = 24.0;
         e.p.AttenuationInStart = 1.5;
       },
       "0,0,0,0,21.5,0",
       [](const Evaluated& e) {
         // 24.0 - 21.5 + 1.5 = 4.0 dB: the nominal power less the fifth value of the answer, plus
         // the input attenuation already in force during the measurement. Step 81 is step 29 plus
         // 52, hence channel index 2.
         EXPECT_EQ(e.m.Calculated[2][kIn], 4.0);
         EXPECT_EQ(e.m.Executed[2], 1);
       }},
      {"maximum power NAN: measured again", 29, [](Evaluated&) {}, "0,0,0,0,NAN,0",
       [](const Evaluated& e) {
         EXPECT_EQ(e.link.StepResult, StepRepeat);
         EXPECT_EQ(e.m.Executed[0], 0);
       }},
      // A power the tester did not give (a text, no finite number) is no 0 dBm: nothing is derived from it, the
      // channel is invalid.
      {"maximum power as text: invalid, not passed", 29, [](Evaluated& e) { e.m.NominalMaxPower = 24.0; },
       "0,0,0,0,ERR,0",
       [](const Evaluated& e) {
         // Unlike "NAN", this text ends the measurement: the channel is marked invalid and counted
         // under NanCount, so it appears neither as passed nor as still to be done.
         EXPECT_EQ(e.m.Executed[0], 0xFF);
         EXPECT_EQ(e.link.PassedCount, 0);
         EXPECT_EQ(e.link.NanCount, 1);
         // Kept, and the attenuation derived from it, as no number: never 0 dBm and the 24 dB it would give.
         EXPECT_EQ(e.m.Channel[0].MaximumPowerRms, kav::kNoNumber);
         EXPECT_EQ(e.m.Calculated[0][kIn], kav::kNoNumber);
       }},
      {"report 7 as text: invalid, not passed", 25, [](Evaluated& e) { e.m.Channel[0].Report[0][1] = -55; }, "ERR,ERR",
       [](const Evaluated& e) {
         EXPECT_EQ(e.m.Executed[0], 0xFF);
         EXPECT_EQ(e.link.PassedCount, 0);
         EXPECT_EQ(e.link.NanCount, 1);
         // Both values of the report are marked, and the attenuation with them. The six reports
         // before it do not make up for a missing seventh.
         EXPECT_EQ(e.m.Channel[0].Report[6][0], kav::kNoNumber);
         EXPECT_EQ(e.m.Channel[0].Report[6][1], kav::kNoNumber);
         EXPECT_EQ(e.m.Calculated[0][kOut], kav::kNoNumber);
       }},
      {"power class as text names no power", 9, [](Evaluated&) {}, "0,0,0,0,0,0,0,0,0,0,0,ERR",
       [](const Evaluated& e) { EXPECT_EQ(e.m.NominalMaxPower, kav::kNoNumber); }},
      {"power class 5 stays 5", 9, [](Evaluated&) {}, "0,0,0,0,0,0,0,0,0,0,0,5",
       [](const Evaluated& e) { EXPECT_EQ(e.m.NominalMaxPower, 5.0); }},
      {"power class 1", 9, [](Evaluated&) {}, "0,0,0,0,0,0,0,0,0,0,0,1",
       [](const Evaluated& e) { EXPECT_EQ(e.m.NominalMaxPower, 33.0); }},
      {"power class NAN", 9, [](Evaluated&) {}, "0,0,0,0,0,0,0,0,0,0,0,NAN",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepResult, StepRepeat); }},
      {"TPC algorithm 2", 8, [](Evaluated&) {}, "ALG2,1", [](const Evaluated& e) { EXPECT_EQ(e.p.TpcAlgorithmMode, 3); }},
      {"TPC 2 dB steps", 8, [](Evaluated&) {}, "ALG1,2", [](const Evaluated& e) { EXPECT_EQ(e.p.TpcAlgorithmMode, 2); }},
      {"already on the low channel: step 5 skipped", 4, [](Evaluated& e) { e.p.DownlinkChannel[0] = 10562; },
       "10562", [](const Evaluated& e) { EXPECT_EQ(e.link.StepNumber, 5); }},
      {"a channel read back as NAN is no channel 0: step 5 sets it", 4,
       [](Evaluated& e) { e.p.DownlinkChannel[0] = 0; }, "NAN",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepNumber, 4); }},
      {"a channel no number can hold is not compared", 4, [](Evaluated& e) { e.p.DownlinkChannel[0] = 0; }, "1e300",
       [](const Evaluated& e) { EXPECT_EQ(e.link.StepNumber, 4); }},
      {"connector RF2", 1, [](Evaluated&) {}, "RF2", [](const Evaluated& e) { EXPECT_EQ(e.p.Connector, 1); }},
      {"the tester on another band: step 4 sets the band", 3, [](Evaluated&) {}, "OB2",
       [](const Evaluated& e) {
         // The row's result is const and StepCommands needs a block it may change, hence the copy.
         // Step 4 runs on a new link, so what step 3 learned about the tester's band has to reach
         // it by way of the block or the item, not the link.
         LossParams p = e.p;
         EXPECT_EQ(StepCommands(4, p), (std::vector<std::string>{"8;CONF:NETW:OBAN OB1", "8;CONF:BSS:CHAN?"}));
       }},
      {"the tester on the band: step 4 only asks for the channel", 3, [](Evaluated&) {}, "OB1",
       [](const Evaluated& e) {
         // Band index 0 matches the answer "OB1", so the band command is left out and only the
         // channel query remains.
         LossParams p = e.p;
         EXPECT_EQ(StepCommands(4, p), std::vector<std::string>{"8;CONF:BSS:CHAN?"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Some rows end in a message box, such as the one for a dropped call; the scripted host takes
    // it in place of the screen.
    kav::test::ScopedDialogs host;
    Evaluated e{Defaults(), {}, {}};
    c.setUp(e);
    // In the step 4 rows, StepNumber 5 means that the step setting the channel is passed over
    // because the tester is already there. It stays 4 when the answer differs or is no usable
    // number, so an unread channel is never taken for channel 0.
    Evaluate(e, c.step, c.answer);
    c.check(e);
  }
}

// The hold-off is only what is left of it; the settling check repeats within 3000 ms of the
// return to closed-loop control only.
TEST(WcdmaLossFinder, WaitsAndSettling) {
  const struct {
    uint32_t start, now;
    int32_t delay;
  } holdoffs[] = {{1000, 2500, 1500}, {1000, 4000, 0}, {1000, 4001, 0}, {0xFFFFFF00u, 0x100, 2488}};
  // With the default hold-off of 3000 ms, 1500 ms gone leave 1500, and 3000 or more leave 0
  // instead of a negative delay. In the last row the tick counter wraps: 0x100 - 0xFFFFFF00 is
  // 0x200 = 512 ms in unsigned arithmetic, leaving 2488.
  for (const auto& c : holdoffs) {
    SCOPED_TRACE(c.now);
    // The first tick is read when step 11 starts the reports, the second when step 12 works out
    // what is left of the wait.
    kav::test::ScriptedClock clock({c.start, c.now});
    LossParams p = Defaults();
    SubModuleLink link;
    kav::test::InstallGroups(link, {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    // Both steps share one block and one link, because the start time taken in step 11 has to last
    // until step 12.
    for (int step : {11, 12}) {
      link.StepNumber = step;
      // Cleared before each step, so the value checked at the end is the delay set by step 12.
      link.StepDelay = 0;
      Item().Item()->ExecuteTest(&link, &p);
    }
    EXPECT_EQ(link.StepDelay, c.delay);
  }
  // A power not told has not settled, even toward a target of 0 dBm.
  const struct {
    double target;
    const char* power;
    uint32_t now;
    bool repeated;
  } settling[] = {{33.0, "38.1,0,0,0,0,0", 12999, true}, {33.0, "38.1,0,0,0,0,0", 13000, false},
                  {33.0, "38.0,0,0,0,0,0", 11000, false}, {33.0, "27.9,0,0,0,0,0", 11000, true},
                  {0.0, "0,0,0,0,0,0", 11000, false},     {0.0, "NAN,0,0,0,0,0", 11000, true},
                  {0.0, "ERR,0,0,0,0,0", 11000, true},    {0.0, "ERR,0,0,0,0,0", 13000, false}};
  // The power has settled within 5 dB of the target: 38.0 against 33.0 is accepted, while 38.1 and
  // 27.9 are 5.1 dB off and repeat the check. Once 3000 ms have passed since tick 10000 there is
  // no further repeat: 12999 still repeats, 13000 goes on whatever the power is.
  for (const auto& c : settling) {
    SCOPED_TRACE(c.power);
    kav::test::ScriptedClock clock({10000, c.now});
    Evaluated e{Defaults(), {}, {}};
    e.p.UeTargetPower = c.target;
    // Step 30 returns the phone to closed-loop control and notes the time in the block; the
    // evaluation of step 33 measures its 3000 ms from there. Without this call the check would
    // count from the 0 in the block.
    e.link.StepNumber = 30;
    kav::test::InstallGroups(e.link, {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    Item().Item()->ExecuteTest(&e.link, &e.p);
    EXPECT_EQ(e.p.ClosedLoopStartTick, 10000);
    Evaluate(e, 33, c.power);
    EXPECT_EQ(e.link.StepResult == StepRepeat, c.repeated);
  }
}

// A value the tester has not measured yet ("NAN") is asked for again 100 ms later, never at once; a tester
// that never gives one stops the item 600 s after the first repeat.
TEST(WcdmaLossFinder, AValueNeverMeasuredIsAskedForUpToTheBound) {
  const struct {
    const char* name;
    int step;
    const char* answer;
    std::vector<uint32_t> ticks;  // one per evaluation
    bool stops;
  } cases[] = {
      {"power class: at the bound asked again", 9, "0,0,0,0,0,0,0,0,0,0,0,NAN", {1000, 601000}, false},
      {"power class: 1 ms over stops", 9, "0,0,0,0,0,0,0,0,0,0,0,NAN", {1000, 601001}, true},
      {"report: 1 ms over stops", 25, "NAN,NAN", {1000, 601001}, true},
      {"maximum power: at the bound asked again", 29, "0,0,0,0,NAN,0", {1000, 601000}, false},
      {"maximum power: 1 ms over stops", 29, "0,0,0,0,NAN,0", {1000, 601001}, true},
  };
  // The limit is 600000 ms after the first unanswered poll. From tick 1000, tick 601000 is exactly
  // at the limit and still repeats, while 601001 stops the item.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScriptedClock clock(c.ticks);
    kav::test::ScopedDialogs host;
    Evaluated e{Defaults(), {}, {}};
    kav::test::InstallGroups(e.link, {{SecAddrWCDMASig, kWcdma}}, kWcdma);
    e.link.StepNumber = 0;
    Item().Item()->ExecuteTest(&e.link, &e.p);  // a new run: no poll left from before
    // Step 0 is run just to reset the polling state, so the commands it sent are dropped.
    e.link.TesterCommands.clear();
    for (size_t n = 0; n < c.ticks.size(); ++n) {
      // Put back to neutral before each evaluation, so the checks after the loop see what the last
      // answer caused and not a leftover of the first.
      e.link.StepResult = StepContinue;
      e.link.StepDelay = 0;
      Evaluate(e, c.step, c.answer);
    }
    EXPECT_EQ(e.link.StepResult, c.stops ? StepToTestEnd : StepRepeat);
    if (c.stops) {
      // Stopping is reported to the user exactly once, whereas the repeats before it are silent
      // and just set the 100 ms delay.
      ASSERT_EQ(host->Log().size(), 1u);
      EXPECT_EQ(host->Log()[0].text, "The Dorn gave no value within the time limit !");
    } else {
      EXPECT_EQ(e.link.StepDelay, 100);
      EXPECT_TRUE(host->Log().empty());
    }
    EXPECT_EQ(e.link.PassedCount, 0);
  }
}

// Returns an empty string when the file does not exist, so a search for a key then finds nothing.
// Where text mode does not translate line ends, any carriage returns stay in the text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Steps 1 to 87 with neither attenuation selected, the tester on the low channel already.
std::vector<Exchange> PlainRun() {
  // The answers steer the sequence: "OB1" and "10562" already match the defaults, so no command to
  // set the band or the channel follows. Any change to them calls for further exchanges here.
  std::vector<Exchange> s = {W("INP:STAT?", "RF1"), W("SIGN:STAT?", "CEST"), W("CONF:NETW:OBAN?", "OB1"),
                             W("CONF:BSS:CHAN?", "10562"), W("CONF:BSS:OPOW -50.60")};
  for (const char* c : {"CONF:BSS:PHYS:LEV:CPIC:PRIM -3.30", "CONF:BSS:PHYS:LEV:SCH:PRIM -8.30",
                        "CONF:BSS:PHYS:LEV:SCH:SEC -8.30", "CONF:BSS:PHYS:LEV:CCPC:PRIM -5.30",
                        "CONF:BSS:PHYS:LEV:CCPC:SEC -5.30", "CONF:BSS:PHYS:LEV:DPDC -10.30",
                        "CONF:BSS:PHYS:DPCH:POFF 0.00", "LEV:MODE AUT", "SENS:CORR:LOSS:INP1 0.0",
                        "SENS:CORR:LOSS:OUTP1 0.0"})
    s.push_back(W(c));
  s.push_back(W("CONF:BSS:TPC:MODE?;SSIZ?", "ALG1,1"));
  // The twelfth value is the power class; class 3 stands for a nominal maximum of 24 dBm.
  s.push_back(W("SENS:UEC:PUPL?", "0,0,0,0,0,0,0,0,0,0,0,3"));
  // What each channel still does when nothing is measured: set the target power under closed-loop
  // control and check it. The answer 32.5 lies within 5 dB of the target 33.0, so the check passes
  // at once and needs no second read.
  const std::vector<Exchange> channel = {
      W("CONF:BSS:TPC:PTYP CLOP"), W("CONF:UES:PCON:TPOW:REF TPOW"), W("CONF:UES:PCON:TPOW:VAL 33.0"),
      W("CONF:BSS:TPC:PTYP CLOP;*OPC?", "1"), W("TRIG:SOUR FRUN"), W("CONF:NPOW:CONT 1,SING,NONE,NONE"),
      W("READ:NPOW?", "32.5,0,0,0,0,0")};
  // The low and middle channels end by moving the call to the next channel and asking whether it
  // survived. The high channel has no successor and ends with the return to closed-loop control.
  s = s + channel + std::vector<Exchange>{W("TRIG:SOUR SIGN"), W("CONF:BSS:TPC:PTYP CLOP"),
                                          W("CONF:BSS:CHAN 10700 CH"), W("SIGN:STAT?", "CEST")};
  s = s + channel + std::vector<Exchange>{W("TRIG:SOUR SIGN"), W("CONF:BSS:TPC:PTYP CLOP"),
                                          W("CONF:BSS:CHAN 10838 CH"), W("SIGN:STAT?", "CEST")};
  return s + channel + std::vector<Exchange>{W("TRIG:SOUR SIGN"), W("CONF:BSS:TPC:PTYP CLOP")};
}

// Cuts a script short so that a case can add a different ending. The count must not exceed the
// script's length, since resize would otherwise append empty exchanges. The 26 used below is 5 +
// 10 + 2 exchanges of preparation, 7 of the low channel and the 2 that restore the trigger and
// power control.
std::vector<Exchange> FirstOf(std::vector<Exchange> script, size_t count) {
  script.resize(count);
  return script;
}

// Runs the whole item and looks at its lasting effects: the messages, the counters and the
// settings file. The file is written when a direction was selected, the run got through and the
// phone has a serial number; otherwise the earlier contents must come through unchanged.
TEST(WcdmaLossFinder, Runs) {
  const struct {
    const char* name;
    int current;
    bool demo;
    uint32_t tests;
    std::string serial;
    std::vector<Exchange> script;
    std::vector<std::string> messages;
    std::string file;  // what Attenuation.INI holds afterwards (the earlier file: another phone)
  } cases[] = {
      {"neither direction: three channels, no file", kWcdma, false, 0, "35391805-000017", PlainRun(), {}, "[other]\nK=1\n"},
      {"not in the WCDMA group", 0, false, kDeriveIn | kDeriveOut, "35391805-000017", {},
       {"This testitem does not support the current instrument state !"}, "[other]\nK=1\n"},
      {"the call dropped on the middle channel: no file", kWcdma, false, 0, "35391805-000017",
       FirstOf(PlainRun(), 26) +
           std::vector<Exchange>{W("CONF:BSS:CHAN 10700 CH"), W("SIGN:STAT?", "SYNC")},
       {"The call was dropped!"}, "[other]\nK=1\n"},
      {"demo, both directions: keys in order, a serial number cleaned", kWcdma, true, kDeriveIn | kDeriveOut,
       "3539[18]=05;", {}, {},
       "[other]\nK=1\n\n[3539_18__05_]\nWCDMA1_L_IN=@\nWCDMA1_L_OUT=0.10\nWCDMA1_M_IN=@\nWCDMA1_M_OUT=1.10\n"
       "WCDMA1_H_IN=@\nWCDMA1_H_OUT=2.10\nWCDMA1_TX_REFERENCE_POWER=24.00\nWCDMA1_RX_REFERENCE_CPICHLEVEL=-53.90\n"},
      {"demo, not in the WCDMA group: stopped, its block as it was", 0, true, kDeriveOut, "35391805", {},
       {"This testitem does not support the current instrument state !"}, "[other]\nK=1\n"},
      {"demo without a serial number: no file", kWcdma, true, kDeriveOut, "", {}, {}, "[other]\nK=1\n"},
      {"demo, output only: no input keys, no transmitter reference", kWcdma, true, kDeriveOut, "35391805", {}, {},
       "[other]\nK=1\n\n[35391805]\nWCDMA1_L_OUT=0.10\nWCDMA1_M_OUT=1.10\nWCDMA1_H_OUT=2.10\n"
       "WCDMA1_RX_REFERENCE_CPICHLEVEL=-53.90\n"},
      {"demo, input only: no output keys", kWcdma, true, kDeriveIn, "35391805", {}, {},
       "[other]\nK=1\n\n[35391805]\nWCDMA1_L_IN=@\nWCDMA1_M_IN=@\nWCDMA1_H_IN=@\nWCDMA1_TX_REFERENCE_POWER=24.00\n"},
  };
  // In the serial number "3539[18]=05;" the characters [ ] = and ; each become an underscore,
  // because they have a meaning of their own in an INI file; the section is then [3539_18__05_].
  // The receive reference filed with the output attenuations is -50.6 - 3.3 = -53.90 dBm.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::TempDir dir("lossfinder");
    // The file already holds another phone's section, which has to survive each run, whether or
    // not a new section is added.
    const std::string path = dir.Path() + "/Attenuation.INI";
    { std::ofstream(path) << "[other]\nK=1\n"; }
    // Stands in for the item that sets up the call: it runs first and leaves the instrument group
    // and the phone's serial number in the link, where the tested item picks them up.
    kav::test::StandIn init("Call Setup", [&](SubModuleLink& link) {
      kav::test::InstallGroups(link, {{SecAddrWCDMASig, kWcdma}}, c.current);
      link.MsSerialNumber = c.serial;
    });
    SequenceHarness h;
    h.SetDemo(c.demo);
    const std::string folder = dir.Path();
    // The handler returns a pointer into folder, so that string must stay alive and unchanged
    // until the run is over.
    h.Port().SetHandler(kav::UM_GET_PROGRAM_DIR,
                        [&folder](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(folder.c_str()); });
    h.Add(&init, nullptr, {});
    LossParams p = Defaults();
    p.SelectedTests = c.tests;
    const int index = h.Add(Item(), BytesOf(p));
    // A demo run talks to no tester, so it gets no script to compare with.
    if (!c.demo) h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    std::vector<std::string> messages;
    for (const auto& shown : h.Dialogs().Log()) messages.push_back(shown.text);
    EXPECT_EQ(messages, c.messages);
    std::string file = ReadFile(path);
    // The input attenuations of a demo run are random: 24 dBm less a power of 19 to 23 dBm.
    const LossMeas m = BlockAs<LossMeas>(h.Meas(index));
    for (int ch = 0; ch < 3 && c.demo && (c.tests & kDeriveIn) != 0; ++ch) {
      EXPECT_GE(m.Calculated[ch][kIn], 1.0);
      EXPECT_LE(m.Calculated[ch][kIn], 5.0);
      // Formatted with two decimals like the entries in the file, so that the text can be found
      // there and replaced by the "@" of the expected contents.
      const std::string value = kav::Format("%3.2f", m.Calculated[ch][kIn]);
      const size_t at = file.find(value);
      ASSERT_NE(at, std::string::npos);
      file.replace(at, value.size(), "@");
    }
    // Line ends are brought to a single form, so the comparison does not depend on how the file
    // was written.
    for (size_t at; (at = file.find("\r\n")) != std::string::npos;) file.replace(at, 2, "\n");
    EXPECT_EQ(file, c.file);
    // Every command of the script was sent, the last ones too.
    size_t sent = 0;
    // Each exchange of the script stands for one command, so equal totals show that the run did
    // not stop early.
    for (const auto& step : h.Steps()) sent += step.commands.size();
    if (!c.demo) {
      EXPECT_EQ(sent, c.script.size());
    }
    if (c.demo) {
      const bool ran = c.current == kWcdma;
      // Each selected direction passes once per channel: 6 for both, 3 for one, and 0 if the item
      // stopped before measuring. A missing serial number prevents the file but not the counting.
      EXPECT_EQ(h.Link().PassedCount,
                ran ? ((c.tests & kDeriveIn) != 0 ? 3 : 0) + ((c.tests & kDeriveOut) != 0 ? 3 : 0) : 0);
      // The demo's tester holds algorithm 1 from step 8 on.
      EXPECT_EQ(BlockAs<LossParams>(h.Params(index)).TpcAlgorithmMode, ran ? 1 : 0);
    }
  }
}

// The codes instruments speaking SCPI give for a value they do not have (9.91E37, ±9.9E37) are no report and no
// power: the channel's attenuation derived from them is invalid, never passed, and never filed for the phone,
// while what was measured is.
TEST(WcdmaLossFinder, FilesNothingDerivedFromAnScpiCode) {
  const struct {
    const char* name;
    const char* report7;  // the low channel's seventh report
    const char* power;    // the low channel's maximum power answer
    bool outFiled, inFiled;
    int passed, nan;
  } cases[] = {
      {"every value measured", "-56,-55", "0,0,0,0,21.5,0", true, true, 2, 0},
      {"report 7 as the code for no value", "9.91E37,9.91E37", "0,0,0,0,21.5,0", false, true, 1, 1},
      {"report 7 as the code for infinity", "-55,9.9E37", "0,0,0,0,21.5,0", false, true, 1, 1},
      {"the maximum power as the code for -infinity", "-56,-55", "0,0,0,0,-9.9E37,0", true, false, 1, 1},
      {"the maximum power as the code for no value", "-56,-55", "0,0,0,0,9.91E37,0", true, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::TempDir dir("lossfinder-scpi");
    const std::string folder = dir.Path();
    kav::test::ScopedPort port;
    port->SetHandler(kav::UM_GET_PROGRAM_DIR,
                     [&folder](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(folder.c_str()); });
    kav::test::ScopedDialogs host;
    kav::test::ScriptedClock clock({100000});
    Evaluated e{Defaults(), {}, {}};
    e.link.MsSerialNumber = "35391805-000017";
    // The evaluations that follow share one block, one set of measurements and one link, in the
    // order of a real run: power class, six reports, the seventh report with the output
    // derivation, then the maximum power with the input derivation.
    Evaluate(e, 1, "RF1");  // a new run
    Evaluate(e, 9, "0,0,0,0,0,0,0,0,0,0,0,3");
    // The odd steps 13 to 23 are reports 1 to 6; step 25 brings the seventh.
    for (int step = 13; step <= 23; step += 2) Evaluate(e, step, "-56,-55");
    Evaluate(e, 25, c.report7);
    Evaluate(e, 29, c.power);
    // Step 85 is step 33 of the low channel plus 52, the settling check of the high channel. A
    // power at the target ends the measurements, and the file is looked at after it.
    Evaluate(e, 85, "33.0,0,0,0,0,0");
    // Both directions share one flag per channel, so a single invalid value marks the channel 0xFF
    // although the other direction is valid, counted as passed and filed.
    EXPECT_EQ(e.m.Executed[0], c.nan != 0 ? 0xFF : 1);
    EXPECT_EQ(e.link.PassedCount, c.passed);
    EXPECT_EQ(e.link.NanCount, c.nan);
    EXPECT_EQ(e.link.FailedCount, 0);
    const std::string file = ReadFile(folder + "/Attenuation.INI");
    EXPECT_EQ(file.find("WCDMA1_L_OUT=") != std::string::npos, c.outFiled) << file;
    EXPECT_EQ(file.find("WCDMA1_L_IN=") != std::string::npos, c.inFiled) << file;
    EXPECT_EQ(file.find("e+37"), std::string::npos) << file;
    EXPECT_EQ(file.find("00000000000"), std::string::npos) << file;
  }
}

// With the phone tables on, step 7 takes the start losses from the low channel's own entry (the middle
// channel's differ).
TEST(WcdmaLossFinder, TakesTheLowChannelsTableLoss) {
  kav::test::ScopedPort port;
  port->SetHandler(kav::UM_GET_ATTENUATION_MODE,
                   [](kav::WPARAM, kav::LPARAM) { return static_cast<kav::LRESULT>(AttModeShortcut); });
  LossParams p = Defaults();
  p.DownlinkChannel[0] = 10562;
  p.DownlinkChannel[1] = 10700;
  p.DownlinkChannel[2] = 10838;
  SubModuleLink link;
  // Only the WCDMA signalling group receives an address below; all other entries hold -1.
  for (int32_t& address : link.SecAddressTable) address = -1;
  kav::test::InstallGroups(link, {{SecAddrWCDMASig, kWcdma}}, kWcdma);
  // Band I: the low channel's pair is entry 14, the middle channel's 15.
  link.ShortcutEntry.Loss[28] = 2.5;
  link.ShortcutEntry.Loss[29] = 3.5;
  link.ShortcutEntry.Loss[30] = 7.5;
  link.ShortcutEntry.Loss[31] = 8.5;
  link.StepNumber = 7;
  Item().Item()->ExecuteTest(&link, &p);
  EXPECT_EQ(link.TesterCommands,
            (std::vector<std::string>{"8;LEV:MODE AUT", "8;SENS:CORR:LOSS:INP1 2.5", "8;SENS:CORR:LOSS:OUTP1 3.5"}));
  // The losses are also written back into the block, not just sent to the tester, because the
  // later derivation adds the start attenuation to what it measures.
  EXPECT_EQ(p.AttenuationInStart, 2.5);
  EXPECT_EQ(p.AttenuationOutStart, 3.5);
}

// Draws the report from blocks filled by hand, without a run. Whether a channel's values are
// printed depends on its Executed flag and the selected directions, not on the numbers stored for
// it.
TEST(WcdmaLossFinder, Report) {
  LossParams p = Defaults();
  LossMeas m{};
  m.NominalMaxPower = 24.0;
  m.Executed[0] = 1;
  m.Calculated[0][kIn] = 2.5;
  m.Calculated[0][kOut] = 0.1;
  p.DownlinkChannel[0] = 10562;
  // The index counts from 0 while the report counts bands from 1, so 6 is printed as band 7.
  p.OperatingBandIndex = 6;
  SequenceHarness h;
  const int index = h.Add(Item(), BytesOf(p));
  h.Meas(index) = BytesOf(m);
  // The middle and high channel were not reached: their lines are not performed, without headings.
  EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()),
            (std::vector<std::string>{
                "DL Channel 10562, Attenuation (In/Out) 0.0 / 0.0 dB, RF Level: -50.6 dBm",
                "References: TX (Max Power): 24.00dBm, RX (CPICH): -53.90 dBm",
                "Operating Band 7 Low Channel Attenuation In:", "2.50 dB",
                "Operating Band 7 Low Channel Attenuation Out:", "0.10 dB",
                "Operating Band 7 Mid Channel Attenuation In:", "not performed",
                "Operating Band 7 Mid Channel Attenuation Out:", "not performed",
                "Operating Band 7 High Channel Attenuation In:", "not performed",
                "Operating Band 7 High Channel Attenuation Out:", "not performed"}));
  // One attenuation selected: its lines alone.
  for (const bool in : {true, false}) {
    SCOPED_TRACE(in);
    LossParams q = p;
    q.SelectedTests = in ? kDeriveIn : kDeriveOut;
    SequenceHarness g;
    const int i = g.Add(Item(), BytesOf(q));
    g.Meas(i) = BytesOf(m);
    const std::vector<std::string> texts = kav::test::ReportTexts(g.DrawReport());
    // Two heading lines, then a label and a value for each of the three channels: 2 + 3 * 2 = 8.
    // With both directions selected there are 14.
    ASSERT_EQ(texts.size(), 8u);
    const std::string side = in ? "In:" : "Out:";
    EXPECT_EQ(texts[2], "Operating Band 7 Low Channel Attenuation " + side);
    EXPECT_EQ(texts[3], in ? "2.50 dB" : "0.10 dB");
    EXPECT_EQ(texts[4], "Operating Band 7 Mid Channel Attenuation " + side);
    EXPECT_EQ(texts[6], "Operating Band 7 High Channel Attenuation " + side);
  }
  // A reference power the tester gave no number for shows as none in the heading, never as a 38-digit number.
  {
    LossMeas unread = m;
    unread.NominalMaxPower = kav::kNoNumber;
    SequenceHarness g;
    const int i = g.Add(Item(), BytesOf(p));
    g.Meas(i) = BytesOf(unread);
    const std::vector<std::string> texts = kav::test::ReportTexts(g.DrawReport());
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "References: TX (Max Power): NANdBm, RX (CPICH): -53.90 dBm");
  }
  // A band outside I to IX (an edited file) names no band's lines; the values stay.
  for (const int32_t band : {-1, 9}) {
    SCOPED_TRACE(band);
    LossParams q = p;
    q.OperatingBandIndex = band;
    SequenceHarness g;
    const int i = g.Add(Item(), BytesOf(q));
    g.Meas(i) = BytesOf(m);
    const std::vector<std::string> texts = kav::test::ReportTexts(g.DrawReport());
    for (const auto& t : texts) EXPECT_EQ(t.find("Operating Band"), std::string::npos) << t;
    // The band is left out of the label instead of being looked up outside the table, and the low
    // channel's measured value is still printed.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "2.50 dB"), texts.end());
  }
}

// Each row plays a user at the dialog and compares the whole block afterwards, so a field that
// changes without being meant to fails the case as well.
TEST(WcdmaLossFinder, Dialog) {
  const struct {
    const char* name;
    std::function<void(kav::dlg::DialogSession&)> script;
    std::function<void(LossParams&)> expect;  // null: unchanged
  } cases[] = {
      {"P-CPICH 0 dB exceeds the budget; the hold-off in whole seconds; a description of 50 characters cut to 39",
       [](kav::dlg::DialogSession& s) {
         // 0 dB would give the whole cell power to this one channel and leave nothing for the
         // others. The warning (1012) appears while typing, and the confirm button (2002) leaves
         // the dialog open until the level is lowered.
         s.SetText(1006, "0");
         EXPECT_TRUE(s.IsVisible(1012));
         s.Click(2002);
         EXPECT_FALSE(s.Ended());
         s.SetText(1006, "-3.3");
         EXPECT_FALSE(s.IsVisible(1012));
         // Entered in seconds and stored in milliseconds; the fraction is cut off and not rounded,
         // so 2.7 becomes 2000.
         s.SetText(2033, "2.7");
         // The field has 40 bytes including the terminator, which leaves 39 characters; all the x
         // remain and all the y are lost.
         s.SetText(9019, std::string(39, 'x') + std::string(11, 'y'));
         s.Click(2002);
       },
       [](LossParams& p) {
         p.HoldoffTime = 2000;
         kav::CopyToField(p.Description, std::string(39, 'x'));
       }},
      {"a negative hold-off and a huge averaging are refused",
       [](kav::dlg::DialogSession& s) {
         s.SetText(2033, "-1");
         s.Click(2002);
         EXPECT_FALSE(s.Ended());
         s.SetText(2033, "3");
         s.SetText(7011, "1001");
         s.Click(2002);
         EXPECT_FALSE(s.Ended());
         // 1000 is accepted where 1001 was refused, which places the upper limit of the averaging
         // count exactly here.
         s.SetText(7011, "1000");
         s.Click(2002);
       },
       [](LossParams& p) { p.PowerAveraging = 1000; }},
      {"enabling: skip, autoranging, the two directions; the mask rebuilt",
       [](kav::dlg::DialogSession& s) {
         EXPECT_FALSE(s.IsEnabled(7025));
         EXPECT_FALSE(s.IsEnabled(1017));
         EXPECT_TRUE(s.IsEnabled(1006));
         // Skipping the levels greys out their fields, as they would no longer be sent.
         s.SetCheck(5012, true);
         EXPECT_FALSE(s.IsEnabled(1006));
         EXPECT_FALSE(s.IsEnabled(1019));
         s.SetCheck(1018, false);
         EXPECT_TRUE(s.IsEnabled(1017));
         // The averaging count (7011) serves the power measurement alone and goes grey with the
         // input direction; the hold-off (2033) serves the reports and goes grey with the output
         // direction.
         s.SetCheck(2006, false);
         EXPECT_FALSE(s.IsEnabled(7011));
         s.SetCheck(2009, false);
         EXPECT_FALSE(s.IsEnabled(2033));
         s.Select(1000, 8);
         s.Click(2002);
       },
       [](LossParams& p) {
         p.SelectedTests = kSkipLevels;
         p.Autoranging = 0;
         p.OperatingBandIndex = 8;
       }},
      {"Cancel", [](kav::dlg::DialogSession& s) {
         s.SetText(7006, "-60");
         s.Click(kav::IDCANCEL);
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LossParams p = Defaults();
    p.SelectedTests |= 0x1;  // a bit no box edits
    LossParams expected = p;
    if (c.expect) {
      // On confirming, the mask is built again from the boxes, so the extra bit disappears. Cancel
      // has no expectation function and must keep even that bit.
      expected.SelectedTests &= kDeriveIn | kDeriveOut | kSkipLevels;
      c.expect(expected);
    }
    kav::test::wcdmacall::ConfigureWithScript(p, c.script);
    // Compares every byte, padding included. That works because the expected block began as a copy
    // of p, so the padding of both is equal unless the dialog alters it.
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
  }
}

}  // namespace
