// "GSM PowerPCL" through the item harness: blocks and keys, the group check, rows per mode, limit rows, short answers, demo, report, graph, dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"

#include "../../gsm-call/common/GsmGroupCheckTest.h"
#include "../common/GsmMeasTest.h"
#include "GsmPowerLevelsBlocks.h"

namespace {

using namespace kav::test;
using powerpcl::PowerPclHead;
using powerpcl::PowerPclMeas;
using powerpcl::PowerPclParams;


// Everything not set here stays at the item's defaults: channels 1, 22, 42, 63, 83, 104, 124,
// level -90.0 and timeslot 3. Prep and Configure spell out the same numbers as literals, so a
// changed default needs a change there too. The two losses differ, so an exchange of input and
// output shows in the expected commands.
PowerPclParams Params(int32_t mode, bool graphics) {
  PowerPclParams p = DefaultsAs<PowerPclParams>(Item());
  p.SelectMode = mode;
  p.IncludeGraphics = graphics;
  p.AttenuationIn = 1.5;
  p.AttenuationOut = 2.5;
  return p;
}

// A power answer of `rows` rows of `channels` values (each row led by its PCL), or limit words.
std::string PowerRows(int rows, int channels, double first = 30.0) {
  std::string answer;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k <= channels; ++k) {
      // The comma depends on the answer being empty, so it also joins one row to the next:
      // PowerRows(2, 3) gives eight parts, which the item divides by four into two complete rows.
      if (!answer.empty()) answer += ',';
      // Part 0 of a row is the row number, which the item skips. With first = 30.0, row 0 reads
      // 30.1, 30.2, 30.3 and row 1 starts at 30.0 - 2.0 + 0.1 = 28.1, so a value stored in the
      // wrong place is noticed.
      answer += k == 0 ? std::to_string(r) : kav::Format("%.1f", first - 2.0 * r + 0.1 * k);
    }
  return answer;
}
// The default badRow of -1 matches no row, so every word is "OK". Otherwise the bad word stands in
// the last channel of that row: LimitRows(1, 3, 0) gives "0,OK,OK,NOK", which is found only if the
// row is examined to its end.
std::string LimitRows(int rows, int channels, int badRow = -1) {
  std::string answer;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k <= channels; ++k) {
      if (!answer.empty()) answer += ',';
      answer += k == 0 ? std::to_string(r) : (r == badRow && k == channels ? "NOK" : "OK");
    }
  return answer;
}

// ---------------------------------------------------------------- blocks and keys

TEST(GsmPowerLevels, DefaultsAndParameterKeysInOrder) {
  EXPECT_EQ(Item().Name(), "GSM PowerPCL");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 112);
  std::vector<uint8_t> p = Item().DefaultParams();
  // The order of the tags is the order of the field table. Blanks in the field names come out as
  // underscores in the tags.
  const StoredValues stored = SavedParams(Item(), p);
  EXPECT_EQ(stored.tags, (std::vector<std::string>{"TCH_Channel_1", "TCH_Channel_2", "TCH_Channel_3", "TCH_Channel_4",
                                                   "TCH_Channel_5", "TCH_Channel_6", "TCH_Channel_7", "Attenuation_In",
                                                   "Attenuation_Out", "TCH_Level", "Time_Slot", "Select_Mode",
                                                   "Description", "Include_Graphics", "Connector"}));
  EXPECT_EQ(stored.values, (std::vector<std::string>{"1", "22", "42", "63", "83", "104", "124", "0.000000", "0.000000",
                                                     "-90.000000", "3", "0", "Enter your description here", "0",
                                                     "0"}));
  // An untouched default description is reported as null. The dialog test sees the other side, a
  // non-null result once the text was changed.
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  // The connector is the run's: the defaults leave it.
  auto q = BlockAs<PowerPclParams>(p);
  // The default is 0, so 1 is a value that a reset by LoadDefaults would visibly overwrite.
  q.Connector = 1;
  std::vector<uint8_t> bytes = BytesOf(q);
  Item().Item()->LoadDefaults(bytes.data());
  EXPECT_EQ(BlockAs<PowerPclParams>(bytes).Connector, 1);
}

// Without graphics the block ends after the count and holds no values; with them the values follow,
// stored under the executed flag's key a second time.
TEST(GsmPowerLevels, MeasurementBlockAndItsKeysPerGraphicsChoice) {
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics);
    std::vector<uint8_t> params = BytesOf(Params(0, graphics));
    const int size = Item().Item()->GetMeasDataSize(params.data());
    EXPECT_EQ(size, graphics ? 1808 : 16);
    // The block has exactly the size the item asked for. Without graphics that is 16 bytes, so the
    // values must not be placed at all: they would lie behind the end of the vector.
    const StoredValues stored = SavedMeas(Item(), params, std::vector<uint8_t>(static_cast<size_t>(size), 0));
    std::vector<std::string> tags = {"Power_vs_PCL_Passed", "Power_vs_PCL_Executed"};
    // The second entry has to follow the first directly, since loading tells the two apart by
    // their order alone.
    if (graphics) tags.push_back("Power_vs_PCL_Executed");
    tags.insert(tags.end(), {"Power_vs_PCL_Graphics_Executed", "Size"});
    EXPECT_EQ(stored.tags, tags);
  }
}

// The key written twice comes back in both places through the key list: the flag from its first
// entry, the values from the second.
TEST(GsmPowerLevels, TheKeyWrittenTwiceSurvivesTheKeyList) {
  std::vector<uint8_t> params = BytesOf(Params(1, true));
  PowerPclMeas m{};
  m.head.PowerPclPassed = 1;
  // 0xFF is stored as "255" and the first power is 33.0, so a mix-up of the two entries under the
  // shared key cannot go unnoticed.
  m.head.PowerPclExecuted = 0xFF;
  m.head.PowerPclGraphicsExecuted = 1;
  m.head.ValueCount = 21;
  // Steps of 0.25 are exact in binary and need only two decimals, so the values survive the way
  // through text bit for bit. They run from 33.0 down to -22.75, each one different.
  for (int i = 0; i < 224; ++i) m.PowerPclValues[i] = 33.0 - i * 0.25;
  std::vector<uint8_t> meas = BytesOf(m);
  SubModuleLink link;
  Item().Item()->SaveMeasdata(&link, params.data(), meas.data());
  const kav::StringList tags = link.ParamTags, values = link.ParamValues;
  // One entry per field, the 224 powers together in a single one: passed, executed, values,
  // graphics executed, size.
  ASSERT_EQ(tags.size(), 5u);
  EXPECT_EQ(values[1], "255");
  link.ClearParams();
  // The entries go back in the order they were saved. Swapping the two that share a key would load
  // the values' text into the flag.
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  link.ParamDefaults = true;
  // The target starts at zero, so every byte that is not zero in the saved block must have come
  // from loading. The comparison below covers the reserved bytes as well.
  std::vector<uint8_t> back(meas.size(), 0);
  Item().Item()->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);
}

// ---------------------------------------------------------------- steps

TEST(GsmPowerLevels, RunsOnlyOnAGsmSignallingGroup) {
  // The query named here is the one step 1 sends, the first command after step 0 has accepted the
  // run.
  ExpectRunsOnlyOnAGsmSignallingGroup(Item(), "CONF:SIGN:SMOD?",
                                      "This testitem does not support the current instrument state !");
}

// A block without graphics is shorter than the struct: its head is read and the rest stays zero.
struct PclRun : MeasRun<PowerPclParams, PowerPclMeas> {
  using MeasRun::MeasRun;
  PowerPclMeas M() {
    PowerPclMeas m{};
    // The smaller of the two sizes is copied. Without graphics the item's block has 16 bytes, and
    // copying the full 1808 would read past its end.
    std::memcpy(&m, h.Meas(item).data(), std::min(sizeof m, h.Meas(item).size()));
    return m;
  }
};

// Slot mode, call state, input, losses, and the level and timeslot queries with their sets where the tester differs.
std::vector<Exchange> Prep(const char* input, const char* level, const char* slot) {
  // The input decides the port number in both loss commands: RF1 is port 1 and connector 0 in the
  // block, RF2 is port 2 and connector 1.
  const std::string port = std::string(input) == "RF1" ? "1" : "2";
  // The leading 3 is the tester's address, which the item puts before each command. The losses
  // stand before the level query because step 4 queues them first, and their numbers are those set
  // in Params.
  std::vector<Exchange> s = {Tester("3;CONF:SIGN:SMOD?", "SSL"), Tester("3;SENS:SIGN:STAT?", "CEST"),
                             Tester("3;INP:STAT?", input), Tester("3;SENS:CORR:LOSS:INP" + port + " 1.5"),
                             Tester("3;SENS:CORR:LOSS:OUTP" + port + " 2.5"),
                             Tester("3;PROC:BSS:TCH:LEV:UTIM?", level)};
  // When the level reads back as wanted, step 4 raises the step number once more and step 5, the
  // set command, is skipped. With "-85.0" the set to -90.0 is expected.
  if (std::string(level) != "-90.0") s.push_back(Tester("3;PROC:BSS:TCH:LEV:UTIM -90.0"));
  s.push_back(Tester("3;PROC:SIGN:TCH:TIM?", slot));
  // The timeslot follows the same pattern: step 7 is sent only if the answer to step 6 is not the
  // wanted 3.
  if (std::string(slot) != "3") s.push_back(Tester("3;PROC:SIGN:TCH:TIM 3"));
  return s;
}
// These are the commands of step 8. In the mode with three channels only the first three channel
// numbers are sent, though the block holds seven.
std::vector<Exchange> Configure(bool seven) {
  return {Tester("3;CONF:POW:PCL:CONT:REP SING,NONE,NONE"), Tester(seven ? "3;CONF:POW:PCL:CCO C7" : "3;CONF:POW:PCL:CCO C3"),
          Tester(seven ? "3;CONF:POW:PCL:CHAN 1,22,42,63,83,104,124" : "3;CONF:POW:PCL:CHAN 1,22,42")};
}
// Start and fetch are both queued in step 9, the limit query follows in step 10. The powers are
// therefore stored before any limit word is judged.
std::vector<Exchange> Measure(const std::string& powers, const std::string& limits) {
  return {Tester("3;INIT:POW:PCL"), Tester("3;FETC:POW:PCL?", powers), Tester("3;CALC:POW:PCL:LIM:MATC?", limits)};
}

// Rows per "Select Mode" (1 seven channels, anything else three); every complete limit row is examined,
// the last one too; the verdict counts like every result, invalid after a power the tester did not give.
TEST(GsmPowerLevels, RowsPerModeAndEveryLimitRowJudged) {
  const struct {
    const char* name;
    int32_t mode;
    bool graphics;
    const char *input, *level, *slot;
    std::string powers, limits;
    // Complete rows times channels, cut to the rows that fit. In the last case 76 rows of three
    // arrive, 224 / 3 allows 74, and the count is 74 * 3 = 222, so two places of the block stay
    // unused.
    uint32_t count;
    // The two bytes expected in the block. They are independent: a pass over an unread power keeps
    // passed at 1 and sets executed to 0xFF.
    uint8_t passed, executed;
    int passedCount, failedCount, nanCount;
    // Compared from the front of the block only. An empty list skips the check, as in the cases
    // without graphics, where no values are stored.
    std::vector<double> firstValues;
  } cases[] = {
      {"three channels, tester holds level and slot", 0, true, "RF1", "-90.0", "3", PowerRows(2, 3),
       LimitRows(2, 3), 6, 1, 1, 1, 0, 0, {30.1, 30.2, 30.3, 28.1}},
      {"seven channels on RF2, level and slot set", 1, true, "RF2", "-85.0", "2", PowerRows(3, 7),
       LimitRows(3, 7), 21, 1, 1, 1, 0, 0, {30.1, 30.2, 30.3, 30.4, 30.5, 30.6, 30.7, 28.1}},
      {"mode 2 is three channels", 2, true, "RF1", "-90.0", "3", PowerRows(1, 3), LimitRows(1, 3), 3, 1, 1, 1, 0, 0,
       {30.1, 30.2, 30.3}},
      {"a bad word in the last row fails", 1, false, "RF1", "-90.0", "3", PowerRows(3, 7), LimitRows(3, 7, 2), 21, 0,
       1, 0, 1, 0, {}},
      {"a bad word in the only row fails", 0, false, "RF1", "-90.0", "3", PowerRows(1, 3), LimitRows(1, 3, 0), 3, 0,
       1, 0, 1, 0, {}},
      {"a part of an incomplete row is not judged", 0, false, "RF1", "-90.0", "3", PowerRows(1, 3),
       LimitRows(1, 3) + ",1,NOK", 3, 1, 1, 1, 0, 0, {}},
      {"NAN with graphics: invalid, the others kept", 0, true, "RF1", "-90.0", "3", "0,NAN,31.0,32.0",
       LimitRows(1, 3), 3, 1, 0xFF, 0, 0, 1, {0.0, 31.0, 32.0}},
      {"NAN without graphics is invalid too", 1, false, "RF1", "-90.0", "3", PowerRows(1, 7) + ",1,NAN,1,1,1,1,1,1",
       LimitRows(2, 7), 14, 1, 0xFF, 0, 0, 1, {}},
      {"a text or an infinite power is invalid too, and not stored", 0, true, "RF1", "-90.0", "3",
       "0,ERR,31.0,-1e999", LimitRows(1, 3), 3, 1, 0xFF, 0, 0, 1, {0.0, 31.0, 0.0}},
      // The tester's failing limit words are a verdict of their own: an unread power never turns them invalid.
      {"a failing row next to a text power fails", 0, true, "RF1", "-90.0", "3", "0,ERR,31.0,32.0",
       LimitRows(1, 3, 0), 3, 0, 1, 0, 1, 0, {0.0, 31.0, 32.0}},
      {"a failing row next to an empty or infinite power fails", 1, false, "RF1", "-90.0", "3",
       "0,,1e999,-1e999,9.91E37,-9.9E37,1,1", LimitRows(1, 7, 0), 7, 0, 1, 0, 1, 0, {}},
      {"a failing row next to a NAN power fails", 0, false, "RF1", "-90.0", "3", "0,NAN,31.0,32.0",
       LimitRows(1, 3, 0), 3, 0, 1, 0, 1, 0, {}},
      {"at most 224 values; a NAN beyond them still counts", 0, true, "RF1", "-90.0", "3",
       PowerRows(75, 3) + ",75,NAN,1,1", LimitRows(1, 3), 222, 1, 0xFF, 0, 0, 1, {30.1, 30.2, 30.3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PclRun r(Params(c.mode, c.graphics));
    // The script takes the seven channel commands for mode 1 only, the same rule as ChannelsOf, so
    // mode 2 is expected to send C3.
    r.h.Expect(Prep(c.input, c.level, c.slot) + Configure(c.mode == 1) + Measure(c.powers, c.limits));
    // The message is evaluated only when the run fails, so front() is not called on an empty error
    // list after a good run.
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const PowerPclMeas m = r.M();
    EXPECT_EQ(r.h.Meas(r.item).size(), c.graphics ? 1808u : 16u);
    EXPECT_EQ(m.head.ValueCount, c.count);
    EXPECT_EQ(m.head.PowerPclPassed, c.passed);
    // In the cases with a failing row next to an unread power, StorePowers has already written
    // 0xFF. The verdict in step 10 has to bring the byte back to 1.
    EXPECT_EQ(m.head.PowerPclExecuted, c.executed);
    EXPECT_EQ(m.head.PowerPclValueRef, 0u);
    EXPECT_EQ(r.h.Link().PassedCount, c.passedCount);
    EXPECT_EQ(r.h.Link().FailedCount, c.failedCount);
    EXPECT_EQ(r.h.Link().NanCount, c.nanCount);
    EXPECT_EQ(r.P().Connector, std::string(c.input) == "RF1" ? 0 : 1);
    // The index runs over channels first, then rows: with three channels, index 3 is the first
    // power of the second row, 28.1.
    for (size_t i = 0; i < c.firstValues.size(); ++i) EXPECT_DOUBLE_EQ(m.PowerPclValues[i], c.firstValues[i]) << i;
    // Step 10 leaves the item running, so step 11 is reached. It falls into the default branch of
    // ExecuteTest, which queues nothing and ends the item.
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 11);
    EXPECT_EQ(r.end.runs, 1);
    EXPECT_TRUE(r.h.Dialogs().Log().empty());
  }
}

// Answers without one complete row stop the item with its message; a limit answer without a row is
// an invalid verdict, never a passed one.
TEST(GsmPowerLevels, ShortAnswersStopTheItem) {
  const struct {
    const char* name;
    int32_t mode;
    std::string powers, limits;  // an empty limit answer: the item stops before asking
    // A short power answer returns before the head is touched, so 0 remains. A short limit answer
    // comes after a good measurement and turns its 1 into 0xFF.
    uint8_t executed;
    int nanCount;
  } cases[] = {
      {"power answer shorter than a row (three)", 0, "0,30.0,30.1", "", 0, 0},
      {"no power answer", 1, "", "", 0, 0},
      {"limit answer shorter than a row (seven)", 1, PowerRows(2, 7), "0,OK,OK,OK,OK,OK,OK", 0xFF, 1},
      {"empty limit answer", 0, PowerRows(1, 3), "", 0xFF, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PclRun r(Params(c.mode, true));
    std::vector<Exchange> script = Prep("RF1", "-90.0", "3") + Configure(c.mode == 1) +
                                   std::vector<Exchange>{Tester("3;INIT:POW:PCL"), Tester("3;FETC:POW:PCL?", c.powers)};
    // In this table 0xFF can only come from the limit step, so the expected byte also tells
    // whether the limit query belongs in the script.
    const bool limitAsked = c.executed == 0xFF;
    if (limitAsked) script.push_back(Tester("3;CALC:POW:PCL:LIM:MATC?", c.limits));
    r.h.Expect(script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, kTooFew);
    EXPECT_EQ(LastStepOf(r.h, "GSM PowerPCL").stepResult, StepToTestEnd);
    // The number of the step whose answer was too short: 9 for the powers, 10 for the limits.
    EXPECT_EQ(LastStepOf(r.h, "GSM PowerPCL").stepNumber, limitAsked ? 10 : 9);
    EXPECT_EQ(r.M().head.PowerPclPassed, 0);
    EXPECT_EQ(r.M().head.PowerPclExecuted, c.executed);
    // Neither a pass nor a failure is counted when the item stops. A missing limit row raises only
    // the count of invalid results.
    EXPECT_EQ(r.h.Link().PassedCount + r.h.Link().FailedCount, 0);
    EXPECT_EQ(r.h.Link().NanCount, c.nanCount);
  }
}

// Each script ends with the answer that is refused, so no later command is expected. The slot mode
// is compared letter by letter, which is why "ssl" does not count as "SSL".
TEST(GsmPowerLevels, StopsOnAMultislotCallOrWithoutACall) {
  const struct {
    const char* name;
    std::vector<Exchange> script;
    const char* message;
  } cases[] = {
      {"multislot", {Tester("3;CONF:SIGN:SMOD?", "DSL")}, "Not a Single Slot Call!"},
      {"slot mode in lower case", {Tester("3;CONF:SIGN:SMOD?", "ssl")}, "Not a Single Slot Call!"},
      {"no call", {Tester("3;CONF:SIGN:SMOD?", "SSL"), Tester("3;SENS:SIGN:STAT?", "SYNC")},
       "The Dorn must be in call state to perform this testitem !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PclRun r(Params(0, false));
    r.h.Expect(c.script);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    ASSERT_EQ(r.h.Dialogs().Log().size(), 1u);
    EXPECT_EQ(r.h.Dialogs().Log()[0].text, c.message);
    EXPECT_EQ(LastStepOf(r.h, "GSM PowerPCL").stepResult, StepToTestEnd);
    // The stop comes before step 9, so the block stays all zero, and executed 0 means not
    // performed.
    EXPECT_EQ(r.h.Meas(r.item), std::vector<uint8_t>(16, 0));
  }
}

// Demo mode: passed and counted, ten powers between 0.0 and 35.0 dBm with graphics, the item ends at step 10.
TEST(GsmPowerLevels, DemoPassesWithTenPowers) {
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics);
    // Mode 1 would give rows of seven, but demo mode writes a fixed count of 10 and takes no
    // account of the channels.
    PclRun r(Params(1, graphics));
    r.h.SetDemo(true);
    ASSERT_TRUE(r.h.Run()) << r.h.Errors().front();
    const PowerPclMeas m = r.M();
    EXPECT_EQ(m.head.PowerPclPassed, 1);
    EXPECT_EQ(m.head.PowerPclExecuted, 1);
    EXPECT_EQ(m.head.ValueCount, 10u);
    EXPECT_EQ(r.h.Link().PassedCount, 1);
    // Step 3 of the demo sets connector 1. The default is 0, so the value shows that the step was
    // evaluated.
    EXPECT_EQ(r.P().Connector, 1);
    // DemoResult marks the item done in step 10, so step 11 is not reached as it is in a real run.
    EXPECT_EQ(StepNumbers(r.h, r.item).back(), 10);
    // Without graphics no powers are stored and M() returns zeros, which would pass the range
    // check and prove nothing.
    for (int i = 0; i < 10 && graphics; ++i) {
      EXPECT_GE(m.PowerPclValues[i], 0.0);
      EXPECT_LE(m.PowerPclValues[i], 35.0);
    }
  }
}

// ---------------------------------------------------------------- report and graph

TEST(GsmPowerLevels, ConditionsAndVerdictLines) {
  // The executed byte is looked at before the passed flag: the invalid case has passed 1 and still
  // shows "NAN".
  const struct {
    const char* name;
    uint8_t passed, executed;
    const char* verdict;
  } cases[] = {
      {"passed", 1, 1, "passed"},
      {"failed", 0, 1, "failed"},
      {"not performed", 0, 0, "not performed"},
      {"invalid", 1, 0xFF, "NAN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = BytesOf(Params(0, false));
    PowerPclHead head{};
    head.PowerPclPassed = c.passed;
    head.PowerPclExecuted = c.executed;
    std::vector<uint8_t> meas = BytesOf(head);
    const std::vector<std::string> texts = ShownReport(params, meas);
    // The conditions line comes from part 0 of the report, the test name and the verdict from the
    // part after it. The losses are those of Params, the timeslot and level are defaults.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Timeslot: 3,  TCH RF Level: -90.0dBm,  Attenuation (In/Out): 1.5 / 2.5 dB", "Power PCL:",
                         c.verdict}));
  }
}

// One bar per value, unlabelled, with the channels of the mode as subtitle; none without graphics; a count
// from a file larger than the block is held to its 224 values.
TEST(GsmPowerLevels, BarGraphPerMode) {
  const struct {
    const char* name;
    int32_t mode;
    bool graphics;
    uint32_t count;
    // Null stands for a case in which nothing may be drawn.
    const char* subtitle;
  } cases[] = {
      {"seven channels", 1, true, 21, "Channels: 1, 22, 42, 63, 83, 104, 124"},
      {"three channels", 0, true, 6, "Channels: 1, 22, 42"},
      {"a count beyond the block", 0, true, 100000, "Channels: 1, 22, 42"},
      {"no graphics", 1, false, 21, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = BytesOf(Params(c.mode, c.graphics));
    PowerPclMeas m{};
    m.head.ValueCount = c.count;
    // All 224 places are filled with a value inside the axis from -5.0 to 45.0, so the case with a
    // count of 100000 has a real power for each bar it may draw.
    for (double& v : m.PowerPclValues) v = 20.0;
    std::vector<uint8_t> meas = BytesOf(m);
    // Without graphics the block is cut to its head, as the item would keep it. DisplayGraphic
    // must look at the flag first, because no values lie behind those 16 bytes.
    meas.resize(c.graphics ? 1808 : 16);
    RecordingCanvas canvas;
    // Part 0 returns true even when the graph is switched off and nothing is drawn. Any other part
    // returns false before it reads a block.
    EXPECT_TRUE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_FALSE(Item().Item()->DisplayGraphic(&canvas.link, params.data(), meas.data(), 1));
    const auto texts = ReportTexts(canvas.surface.Calls());
    if (c.subtitle == nullptr) {
      EXPECT_TRUE(canvas.surface.Calls().empty());
      continue;
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Power PCL"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.subtitle), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "45.0"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-5.0"), texts.end());
  }
}

// ---------------------------------------------------------------- dialog

// A description longer than its field is stored cut to it, not refused.
TEST(GsmPowerLevels, DialogCutsALongDescription) {
  ExpectLongDescriptionsStoredCut(Item().DefaultParams(), offsetof(PowerPclParams, Description), sizeof(PowerPclParams{}.Description));
}

TEST(GsmPowerLevels, DialogEditsEveryField) {
  ScopedDialogs host;
  std::vector<uint8_t> block = BytesOf(Params(0, false));
  // The handler must be queued before ConfigureTest is called, since that call runs the dialog and
  // returns only with its result.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    EXPECT_EQ(s.GetSelection(7002), 0);
    EXPECT_EQ(s.GetText(9027), "3");
    EXPECT_EQ(s.GetText(9022), "-90");
    EXPECT_EQ(s.GetText(9020), "1.5");
    EXPECT_EQ(s.GetText(9021), "2.5");
    // The edit numbers leave out 9008, so they have to be listed and cannot be counted up from the
    // first.
    const int edits[7] = {9004, 9005, 9006, 9007, 9009, 9010, 9011};
    const char* shown[7] = {"1", "22", "42", "63", "83", "104", "124"};
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(s.GetText(edits[k]), shown[k]);
      EXPECT_TRUE(s.IsEnabled(edits[k]));  // all seven in either mode
    }
    EXPECT_FALSE(s.GetCheck(1000));
    s.Select(7002, 1);
    // The seventh edit is bound by offset, 6 * 4 = 24 bytes behind the first channel. A number
    // unlike any default shows that it lands in TchChannel[6].
    s.SetText(9011, "975");
    s.SetText(9027, "5");
    s.SetCheck(1000, true);
    // 39 characters and the closing zero fill the 40 bytes of Description exactly, so this is the
    // longest text that is stored uncut.
    s.SetText(9019, std::string(39, 'p'));
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  const PowerPclParams q = BlockAs<PowerPclParams>(block);
  EXPECT_EQ(q.SelectMode, 1);
  EXPECT_EQ(q.TchChannel[6], 975u);
  EXPECT_EQ(q.TimeSlot, 5u);
  EXPECT_EQ(q.IncludeGraphics, 1);
  EXPECT_EQ(kav::FieldText(q.Description), std::string(39, 'p'));
  // The level was shown as "-90" and not edited. It has to come back from that text unchanged.
  EXPECT_EQ(q.TchLevel, -90.0);
  ASSERT_NE(Item().Item()->GetDescription(block.data()), nullptr);

  // Cancel after a changed radio choice and text leaves every byte.
  const std::vector<uint8_t> before = block;
  // The block now holds mode 1, channel 1 and graphics on, so each of these three edits differs
  // from what is stored and would show if Cancel wrote anything.
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.Select(7002, 0);
    s.SetText(9004, "7");
    s.SetCheck(1000, false);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(block.data());
  EXPECT_EQ(block, before);
}

TEST(GsmPowerLevels, DialogTextsInBothLanguages) {
  const struct {
    int language;
    // The German texts are held in a one-byte character set, where \xE4 is the a with umlaut. The
    // escape ends at the l that follows, since l is no hexadecimal digit.
    const char *three, *seventh, *graphics, *cancel, *testName;
  } cases[] = {
      {kav::LangEnglish, "3 channels", "7th Channel:", "Graphics", "Cancel", "Power PCL:"},
      {kav::LangGerman, "3 Kan\xE4le", "7. Kanal:", "Graphik", "Abbruch", "Leistung PCL:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graphics);
    // The language is set before the dialog is built and stays for the rest of the pass, so the
    // report line at the end is checked in it as well.
    const ScopedLanguage language(c.language);
    std::vector<uint8_t> block = BytesOf(Params(0, false));
    LookAtDialog(block, [&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), "GSM PowerPCL");
      // The radio group returns the caption of its selected entry, here that of mode 0.
      EXPECT_EQ(s.GetText(7002), c.three);
      const std::vector<std::string> captions = ControlCaptions(s);
      EXPECT_TRUE(Contains(captions, c.seventh));
      EXPECT_EQ(s.GetText(1000), c.graphics);
      EXPECT_EQ(s.GetText(kav::IDCANCEL), c.cancel);
    });
    // Part 1 is the part that shows the test name. With graphics off, 16 zero bytes are a complete
    // block.
    EXPECT_TRUE(Contains(ReportTextsOfPart(block, std::vector<uint8_t>(16, 0), 1), c.testName));
  }
}

}  // namespace
