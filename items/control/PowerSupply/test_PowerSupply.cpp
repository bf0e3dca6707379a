// "Amvo2 Supply" through the item harness: the supply's commands per step, refused values, report lines, keys, dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"

#include "PowerSupplyBlocks.h"

namespace {

using kav::test::Channel;
using kav::test::Item;
using kav::test::Marker;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::SequenceHarness;
using powersupply::AmvoParams;

// The initial values repeat the item's own defaults, so a test sets just what it wants to differ.
// NameAndDefaults fails if the two drift apart.
struct Settings {
  bool enableA = true, enableB = false;
  double currentA = 500.0, currentB = 500.0, voltageA = 3.6, voltageB = 5.0;
  int32_t limiterA = 0, limiterB = 0;
};

// Zeroes the block before filling it, because the reserved bytes take part in the byte-wise
// comparisons.
std::vector<uint8_t> Params(const Settings& s) {
  AmvoParams p{};
  p.EnableA = s.enableA ? 1 : 0, p.EnableB = s.enableB ? 1 : 0;
  p.MaxCurrentA = s.currentA, p.MaxCurrentB = s.currentB;
  p.VoltageA = s.voltageA, p.VoltageB = s.voltageB;
  p.LimiterA = s.limiterA, p.LimiterB = s.limiterB;
  return BytesOf(p);
}

TEST(PowerSupply, NameAndDefaults) {
  EXPECT_EQ(Item().Name(), "Amvo2 Supply");
  EXPECT_EQ(Item().DefaultParams(), Params(Settings{}));
}

// One set of settings with the commands expected in steps 0 and 1 and the two report lines,
// channel A first.
struct StepCase {
  const char* name;
  Settings settings;
  std::vector<std::string> step0, step1;
  std::vector<std::string> report;
};

// Three steps on AUX1 under "Amvo2": reset and channel A, channel B, nothing; two report headings.
TEST(PowerSupply, SetsUpBothChannels) {
  Settings bothOff;
  bothOff.enableA = false;
  Settings tripB;
  tripB.enableB = true, tripB.limiterB = 1, tripB.currentB = 250.0;
  Settings oddLimiter;
  // 7 is neither of the values the dialog can store, and 0 V is the lowest voltage allowed. Both
  // must still lead to a normal setup in limiting mode.
  oddLimiter.limiterA = 7, oddLimiter.voltageA = 0.0, oddLimiter.currentA = 1234.5;
  const StepCase cases[] = {
      {"defaults", Settings{},
       {"*CLS;*RST", "SOUR:A:VOLT 3.6", "SOUR:A:CURR 500.0", "SOUR:A:CURR:TYPE LIM", "OUTP:A ON"},
       {"OUTP:B OFF"},
       {"Amvo2: Channel A: 3.6 Volt, Current Limit: 500.0 mA, Protection: Limited", "Amvo2: Channel B: off"}},
      {"both off", bothOff, {"*CLS;*RST", "OUTP:A OFF"}, {"OUTP:B OFF"},
       {"Amvo2: Channel A: off", "Amvo2: Channel B: off"}},
      {"channel B switches off at its limit", tripB,
       {"*CLS;*RST", "SOUR:A:VOLT 3.6", "SOUR:A:CURR 500.0", "SOUR:A:CURR:TYPE LIM", "OUTP:A ON"},
       {"SOUR:B:VOLT 5.0", "SOUR:B:CURR 250.0", "SOUR:B:CURR:TYPE TRIP", "OUTP:B ON"},
       {"Amvo2: Channel A: 3.6 Volt, Current Limit: 500.0 mA, Protection: Limited",
        "Amvo2: Channel B: 5.0 Volt, Current Limit: 250.0 mA, Protection: Switch off"}},
      {"any limiter but 1 limits; 0 V is a setting", oddLimiter,
       {"*CLS;*RST", "SOUR:A:VOLT 0.0", "SOUR:A:CURR 1234.5", "SOUR:A:CURR:TYPE LIM", "OUTP:A ON"},
       {"OUTP:B OFF"},
       {"Amvo2: Channel A: 0.0 Volt, Current Limit: 1234.5 mA, Protection: Limited", "Amvo2: Channel B: off"}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    h.Add(Item(), Params(c.settings));
    std::vector<kav::test::Exchange> script;
    // Joins the commands of both steps into one script with empty answers, since none of them is a
    // query. The defaults give 5 + 1 = 6 exchanges.
    for (const auto* step : {&c.step0, &c.step1})
      for (const std::string& command : *step) script.push_back({Channel::Aux1, command, ""});
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    ASSERT_EQ(h.Steps().size(), 3u);
    EXPECT_EQ(h.Steps()[0].commands, c.step0);
    EXPECT_EQ(h.Steps()[1].commands, c.step1);
    // The last step uses no channel, as nothing is queued in it.
    EXPECT_EQ(h.Steps()[2].channel, Channel::None);
    EXPECT_EQ((std::vector<bool>{h.Steps()[0].itemDone, h.Steps()[1].itemDone, h.Steps()[2].itemDone}),
              (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(h.Dialogs().Log().empty());
    // Headings are optional: the condensed view leaves them out.
    std::vector<std::string> expected;
    // Report lines are 20 units apart, so the headings are expected at heights 0 and 20, in the
    // order the item draws them.
    for (size_t i = 0; i < c.report.size(); ++i)
      expected.push_back("text 10 " + std::to_string(20 * i) + " 000000 \"" + c.report[i] + "\"");
    EXPECT_EQ(kav::test::ReportLines(h.DrawReport()), expected);
    h.Link().ViewMode = ViewCondensed;
    EXPECT_TRUE(kav::test::ReportLines(h.DrawReport()).empty());
  }
}

TEST(PowerSupply, NamesTheSupplyOnEveryStep) {
  SubModuleLink link;
  std::vector<uint8_t> p = Item().DefaultParams();
  // Calls ExecuteTest directly, without a sequence around it. The name is cleared before each
  // call, so one left over from the previous step cannot satisfy the check.
  for (int step = 0; step < 3; ++step) {
    link.StepNumber = step;
    link.Aux1DeviceName.clear();
    link.Aux1Commands.clear();
    Item().Item()->ExecuteTest(&link, p.data());
    EXPECT_EQ(link.Aux1DeviceName, "Amvo2") << step;
    EXPECT_TRUE(link.TesterCommands.empty());
  }
}

TEST(PowerSupply, DemoModeQueuesTheSameCommands) {
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(Item(), Item().DefaultParams());
  ASSERT_TRUE(h.Run());
  ASSERT_EQ(h.Steps().size(), 3u);
  // Five commands are the reset plus voltage, current, limiter type and output of channel A.
  EXPECT_EQ(h.Steps()[0].commands.size(), 5u);
  EXPECT_EQ(h.Steps()[1].commands, std::vector<std::string>{"OUTP:B OFF"});
}

// Settings that must be refused, with the letter of the channel the message has to name.
struct BadCase {
  const char* name;
  Settings settings;
  const char* channel;
};

// A block from a file with a negative or non-numeric setting of a channel that is
// switched on: nothing is sent, a message names the channel, the run goes to the test end.
TEST(PowerSupply, RefusesToSendNegativeOrNonNumericSettings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Settings negativeVoltageA, nanCurrentB, infVoltageB, negativeCurrentA;
  negativeVoltageA.voltageA = -3.6;
  // Channel B is off by default and its values would then be skipped, so the cases for B have to
  // switch it on.
  nanCurrentB.enableB = true, nanCurrentB.currentB = nan;
  infVoltageB.enableB = true, infVoltageB.voltageB = inf;
  negativeCurrentA.currentA = -0.5;
  const BadCase cases[] = {
      {"negative voltage A", negativeVoltageA, "A"},
      {"current B not a number", nanCurrentB, "B"},
      {"voltage B infinite", infVoltageB, "B"},
      {"negative current A", negativeCurrentA, "A"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Two markers tell the ways out apart: the ordinary one must be passed over and the one named
    // "Test End" must still run once.
    Marker body("Body"), end("Test End");
    SequenceHarness h;
    h.Add(Item(), Params(c.settings));
    h.Add(&body, nullptr, {});
    h.Add(&end, nullptr, {});
    // An empty script: no exchange is expected, not even the reset.
    h.Expect({});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    ASSERT_GE(h.Steps().size(), 1u);
    EXPECT_EQ(h.Steps()[0].channel, Channel::None);
    EXPECT_TRUE(h.Steps()[0].itemDone);
    EXPECT_EQ(h.Steps()[0].stepResult, StepToTestEnd);
    EXPECT_EQ(body.runs, 0);
    EXPECT_EQ(end.runs, 1);
    const auto log = h.Dialogs().Log();
    // The check returns at the first bad channel, so one run shows a single message.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "message");
    EXPECT_EQ(log[0].text, std::string("Amvo2: the voltage and the maximum current of channel ") + c.channel +
                               " must be numbers of 0 or more; nothing was sent to the supply !");
  }
  // A channel that stays off is not sent its values, whatever they are.
  Settings offB;
  offB.voltageB = -1.0, offB.currentB = nan;
  SequenceHarness h;
  h.Add(Item(), Params(offB));
  // Channel A is set up as usual and B gets its OFF command, although B's stored values could not
  // be sent.
  h.Expect({{Channel::Aux1, "*CLS;*RST", ""},
            {Channel::Aux1, "SOUR:A:VOLT 3.6", ""},
            {Channel::Aux1, "SOUR:A:CURR 500.0", ""},
            {Channel::Aux1, "SOUR:A:CURR:TYPE LIM", ""},
            {Channel::Aux1, "OUTP:A ON", ""},
            {Channel::Aux1, "OUTP:B OFF", ""}});
  EXPECT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_TRUE(h.Dialogs().Log().empty());
}

// A binary file may hold any byte in a flag: every byte but 0 switches the channel on,
// for the commands, the check of the values and the report alike.
TEST(PowerSupply, AnyNonZeroEnableByteSwitchesTheChannelOn) {
  // Settings holds bools and can only produce the bytes 0 and 1, so the flags are changed in the
  // block itself.
  auto block = BlockAs<AmvoParams>(Params(Settings{}));
  block.EnableA = 2;
  // Neither 2 nor 0x80 has the lowest bit set, so code that tested that bit or compared with 1
  // would take the channels for off.
  block.EnableB = 0x80;
  std::vector<uint8_t> p = BytesOf(block);
  SequenceHarness h;
  h.Add(Item(), p);
  h.Expect({{Channel::Aux1, "*CLS;*RST", ""},
            {Channel::Aux1, "SOUR:A:VOLT 3.6", ""},
            {Channel::Aux1, "SOUR:A:CURR 500.0", ""},
            {Channel::Aux1, "SOUR:A:CURR:TYPE LIM", ""},
            {Channel::Aux1, "OUTP:A ON", ""},
            {Channel::Aux1, "SOUR:B:VOLT 5.0", ""},
            {Channel::Aux1, "SOUR:B:CURR 500.0", ""},
            {Channel::Aux1, "SOUR:B:CURR:TYPE LIM", ""},
            {Channel::Aux1, "OUTP:B ON", ""}});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()),
            (std::vector<std::string>{"Amvo2: Channel A: 3.6 Volt, Current Limit: 500.0 mA, Protection: Limited",
                                      "Amvo2: Channel B: 5.0 Volt, Current Limit: 500.0 mA, Protection: Limited"}));
  // Repeats the run with a bad voltage while EnableB is still 0x80. The refusal shows that the
  // check counts this byte as on, just as the commands do.
  block.VoltageB = -1.0;
  p = BytesOf(block);
  SequenceHarness refused;
  refused.Add(Item(), p);
  ASSERT_TRUE(refused.Run());
  EXPECT_EQ(refused.Steps()[0].channel, Channel::None);
  EXPECT_EQ(refused.Dialogs().Log().size(), 1u);
}

// Saving is checked as text and in order, because tags and values are two lists matched by
// position.
TEST(PowerSupply, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  Settings s;
  s.enableB = true, s.limiterB = 1, s.voltageB = 12.5;
  std::vector<uint8_t> p = Params(s);
  link.ClearParams();
  item->SaveParameter(&link, p.data());
  EXPECT_EQ(link.ParamTags,
            (kav::StringList{"Enable_Channel_A", "Enable_Channel_B", "Maximum_Current_Channel_A",
                             "Maximum_Current_Channel_B", "Voltage_Channel_A", "Voltage_Channel_B", "Limiter_Channel_A",
                             "Limiter_Channel_B"}));
  // Doubles are stored with six decimals, so 12.5 becomes 12.500000, while flags and limiters are
  // plain integers.
  EXPECT_EQ(link.ParamValues,
            (kav::StringList{"1", "1", "500.000000", "500.000000", "3.600000", "12.500000", "0", "1"}));
  // Every key missing from a report reads as 0.
  link.ClearParams();
  link.ParamDefaults = true;
  // Loading starts from a block with real settings. Zeros afterwards prove that missing keys
  // overwrite the old values instead of leaving them.
  std::vector<uint8_t> back = p;
  item->LoadParameter(&link, back.data());
  EXPECT_EQ(back, std::vector<uint8_t>(sizeof(AmvoParams), 0));
}

// The dialog: values as shown, refusals, what OK stores.
TEST(PowerSupply, DialogRefusesNegativeAndNonNumericValues) {
  kav::test::ScopedDialogs host;
  std::vector<uint8_t> p = Item().DefaultParams();
  std::string caption;
  std::vector<std::string> messages;
  // The script tries six bad entries one at a time, then enters good values and confirms. The
  // messages are collected and checked after the dialog has closed.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(s.GetText(7003), "3.6");
    EXPECT_EQ(s.GetText(7002), "500");
    EXPECT_EQ(s.GetText(7004), "5");
    EXPECT_EQ(s.GetText(7005), "500");
    EXPECT_TRUE(s.GetCheck(9009));
    EXPECT_FALSE(s.GetCheck(9010));
    EXPECT_EQ(s.GetText(9029), "Limit mode");
    EXPECT_EQ(s.GetText(9031), "Limit mode");
    // No enable rules: a switched-off channel's settings stay editable.
    for (int id : {7004, 7005, 9031}) EXPECT_TRUE(s.IsEnabled(id)) << id;

    // The first four are negative numbers and meet the item's own message. "abc" is no number, and
    // 1e999 is beyond the range of a double, so these two get the standard messages.
    const struct {
      int id;
      const char* text;
    } refused[] = {{7003, "-1"}, {7002, "-0.1"}, {7004, "-5"}, {7005, "-500"}, {7003, "abc"}, {7005, "1e999"}};
    for (const auto& r : refused) {
      // The good text is put back after the try, so the next refusal can only come from its own
      // field.
      const std::string good = s.GetText(r.id);
      host->ClearLog();
      s.SetText(r.id, r.text);
      s.Click(kav::IDOK);
      EXPECT_FALSE(s.Ended()) << r.text;
      const auto log = host->Log();
      EXPECT_EQ(log.size(), 1u) << r.text;
      // EXPECT does not stop the script, so the log is tested again before its first entry is
      // read.
      if (!log.empty()) messages.push_back(log[0].text);
      s.SetText(r.id, good);
    }
    s.SetCheck(9010, true);
    s.SetText(7004, "12.5");
    s.SetText(7005, "100");
    // Option 1 is the switch-off mode, stored as limiter 1.
    s.Select(9031, 1);
    // Zero is allowed, as the guard refuses only values below it.
    s.SetText(7003, "0");
    s.Click(kav::IDOK);
    return s.Result();
  });
  const std::vector<uint8_t> before = p;
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(caption, "Amvo2 Settings");
  const std::string negative = "Please enter a voltage and a maximum current of 0 or more.";
  ASSERT_EQ(messages.size(), 6u);
  // The first five messages are compared in full. The sixth is left out here because only its
  // beginning is checked.
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 5),
            (std::vector<std::string>{negative, negative, negative, negative, "Please enter a number."}));
  // rfind with start position 0 returns 0 exactly when the text begins with the given words.
  EXPECT_EQ(messages[5].rfind("Please enter a number between", 0), 0u) << messages[5];  // an infinity
  Settings expected;
  expected.enableB = true, expected.voltageB = 12.5, expected.currentB = 100.0, expected.limiterB = 1,
  expected.voltageA = 0.0;
  EXPECT_EQ(p, Params(expected));

  // Cancel after changes keeps the block.
  std::vector<uint8_t> kept = p;
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(7003, "9");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(p, kept);
  // Shows that the first dialog really changed the block, so keeping it after Cancel is not the
  // same as still having the defaults.
  EXPECT_NE(before, p);
}

}  // namespace
