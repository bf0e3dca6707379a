// "Bluetooth Power Step" through the item harness: the checks of steps 0 and 1, the loops to the power limits, the
// single steps and their limit note, demo, report and dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BtTxLevelsBlocks.h"
#include "../common/BtTest.h"
#include "kav/DialogModel.h"

namespace {

using namespace bttxlevels;
using namespace kav::test::bt;

// Parameters with a stale limit note from an earlier run, which step 0 must clear.
StepParams Params(int32_t selection) {
  // Starting from the item's own defaults gives Description its default text, so a case differs
  // only in the selection. LimitReached has to be set by hand, because the defaults do not write
  // it.
  auto p = kav::test::DefaultsAs<StepParams>(Item());
  p.StepSelection = selection;
  p.LimitReached = 1;
  return p;
}

TEST(BtTxLevels, NameSizesDefaultsAndKeys) {
  EXPECT_EQ(Item().Name(), "Bluetooth Power Step");
  // The fill byte is neither 0 nor 1, so a default written to LimitReached would show up,
  // whichever of the two it was.
  std::vector<uint8_t> p(48, 0xAB);
  Item().Item()->LoadDefaults(p.data());
  const auto block = BlockAs<StepParams>(p);
  EXPECT_EQ(std::string(block.Description), "Enter your description here");
  EXPECT_EQ(block.StepSelection, kMaximum);
  EXPECT_EQ(block.LimitReached, 0xAB);  // run state: the defaults leave it
  // While Description still holds the default text, the item reports no description of its own.
  // The dialog test at the end has the opposite case, with "Boost".
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  const auto stored = kav::test::SavedParams(Item(), BytesOf(Params(kStepDown)));
  // The stored tags carry underscores where the field names have spaces, while the lookups below
  // use the names with spaces. LimitReached is stored as well, although it is run state.
  EXPECT_EQ(stored.tags, (std::vector<std::string>{"Description", "Step_Selection", "Limit_Reached"}));
  EXPECT_EQ(stored["Step Selection"], "3");
  EXPECT_EQ(stored["Limit Reached"], "1");
}

// Stops at steps 0 and 1: no set-up before, a foreign group, a tester without the group, a device without power
// control, and a state other than exactly "CONN".
TEST(BtTxLevels, StopsWithoutAConnectionOrPowerControl) {
  // The messages are spelled out here instead of being read through their string ids, so a changed
  // text makes the test fail.
  const char* const wrongGroup = "This testitem does not support the current instrument state !";
  const char* const notInCall = "The Dorn must be in call state to perform this testitem !";
  const char* const noPowerControl = "Power Control not supported by the device";
  const struct {
    const char* name;
    int bluetoothGroup, current;
    std::vector<Exchange> script;
    // The step at which the item must stop: 0 for the group check and the power-control answer, 1
    // for the call state.
    int lastStep;
    const char* message;
  } cases[] = {
      {"no set-up before (0)", kBt, 0, {}, 0, wrongGroup},
      {"foreign group", kBt, 5, {}, 0, wrongGroup},
      {"group not installed", -1, -1, {}, 0, wrongGroup},
      {"power control off", kBt, kBt, {Tester("12;SINF:FEAT:PCON?", "OFF")}, 0, noPowerControl},
      {"power control on in small letters", kBt, kBt, {Tester("12;SINF:FEAT:PCON?", "on")}, 0, noPowerControl},
      {"test mode is no call", kBt, kBt, {Tester("12;SINF:FEAT:PCON?", "ON"), Tester("12;SIGN:STAT?", "TEST")}, 1,
       notInCall},
      {"conn in small letters", kBt, kBt, {Tester("12;SINF:FEAT:PCON?", "ON"), Tester("12;SIGN:STAT?", "conn")}, 1,
       notInCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The item in front sets up the group that step 0 checks. Group 5 belongs to another section,
    // which makes it a known but foreign group. In the "not installed" case both numbers are -1,
    // so merely comparing them for equality would let the item run on.
    auto stage =
        kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, c.bluetoothGroup}, {SecAddrGSM900Sig, 5}}, c.current);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    // With kMaximum, a check that wrongly let the item pass would lead to a step up in step 2,
    // which none of these scripts contains.
    const int item = h.Add(Item(), BytesOf(Params(kMaximum)));
    // The group cases have an empty script because step 0 returns before it queues its first
    // question.
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
    EXPECT_EQ(h.Steps().back().stepResult, StepToTestEnd);
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, c.message);
    // Step 0 clears the flag before it checks the group, so the 1 from Params is gone even when
    // the item stops at once.
    EXPECT_EQ(BlockAs<StepParams>(h.Params(item)).LimitReached, 0);
  }
}

// Each selection's path: the loops step until the tester reports the limit (100 ms apart, walked back through the
// step number), the single steps wait 500 ms and note only their own limit. Nothing is counted.
TEST(BtTxLevels, StepsToTheLimitOrOnce) {
  // These answers bring every case past steps 0 and 1; the script of the case begins after them.
  const std::vector<Exchange> connected = {Tester("12;SINF:FEAT:PCON?", "ON"), Tester("12;SIGN:STAT?", "CONN")};
  // One round of the loop: step 2 or 3 queues the command and the state question together. The
  // single steps spread the same exchange over two item steps, so that the 500 ms lie between
  // command and question.
  const auto up = [](const char* state) {
    return std::vector<Exchange>{Tester("12;PROC:PCON:STEP UP"), Tester("12;PCON:STAT?", state)};
  };
  const auto down = [](const char* state) {
    return std::vector<Exchange>{Tester("12;PROC:PCON:STEP DOWN"), Tester("12;PCON:STAT?", state)};
  };
  const struct {
    const char* name;
    int32_t selection;
    std::vector<Exchange> script;
    // Each retry sets the step number to 1 and the sequencer advances it to 2. For the maximum,
    // the answers NONE, rmax and RMAX therefore give 2, 2, 2 and then 3; the small letters do not
    // count as the limit. For the minimum, a retry passes through step 2 and gives 2, 3, 2, 3.
    // Step 8 is the default branch, which ends the item.
    std::vector<int> steps;
    // A delay is listed with the step that set it. Without a retry the first entry belongs to step
    // 2, so the 500 of a step up stands third (step 4) and that of a step down fifth (step 6).
    std::vector<int> delays;  // of the item's steps after step 1, in order
    bool limitReached;
  } cases[] = {
      {"maximum already there", kMaximum, up("RMAX"), {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0}, false},
      {"maximum after three steps", kMaximum, up("NONE") + up("rmax") + up("RMAX"),
       {0, 1, 2, 2, 2, 3, 4, 5, 6, 7, 8}, {100, 100, 0, 0, 0, 0, 0, 0, 0}, false},
      {"maximum is not the minimum", kMaximum, up("RMIN") + up("RMAX"), {0, 1, 2, 2, 3, 4, 5, 6, 7, 8},
       {100, 0, 0, 0, 0, 0, 0, 0}, false},
      {"minimum already there", kMinimum, down("RMIN"), {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0}, false},
      {"minimum after two steps through the empty step 2", kMinimum, down("RMAX") + down("RMIN"),
       {0, 1, 2, 3, 2, 3, 4, 5, 6, 7, 8}, {0, 100, 0, 0, 0, 0, 0, 0, 0}, false},
      {"step up at the limit", kStepUp, {Tester("12;PROC:PCON:STEP UP"), Tester("12;PCON:STAT?", "RMAX")},
       {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 500, 0, 0, 0, 0}, true},
      {"step up below the limit", kStepUp, {Tester("12;PROC:PCON:STEP UP"), Tester("12;PCON:STAT?", "NONE")},
       {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 500, 0, 0, 0, 0}, false},
      {"step down at the limit", kStepDown, {Tester("12;PROC:PCON:STEP DOWN"), Tester("12;PCON:STAT?", "RMIN")},
       {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 500, 0, 0}, true},
      {"step down at the top is no limit", kStepDown,
       {Tester("12;PROC:PCON:STEP DOWN"), Tester("12;PCON:STAT?", "RMAX")}, {0, 1, 2, 3, 4, 5, 6, 7, 8},
       {0, 0, 0, 0, 500, 0, 0}, false},
      {"a selection no dialog offers sends no step", 7, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(c.selection)));
    h.Expect(connected + c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(StepNumbers(h, item), c.steps);
    std::vector<int> delays;
    for (const auto& s : h.Steps()) {
      // The harness lists the steps of both items, so those of the stage item in front are left
      // out here.
      if (s.itemIndex == item && s.stepNumber >= 2) delays.push_back(s.stepDelay);
    }
    EXPECT_EQ(delays, c.delays);
    EXPECT_EQ(h.Steps().back().stepResult, StepContinue);
    EXPECT_TRUE(h.Dialogs().Log().empty());
    // The two loops end with 0 although they did reach the limit, because only steps 5 and 7 set
    // the flag.
    EXPECT_EQ(BlockAs<StepParams>(h.Params(item)).LimitReached, c.limitReached ? 1 : 0);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 0);
  }
}

// A device that never reports its limit: the loop gives up after 100 steps with its own message; a limit reported on
// the last of them still ends the loop normally.
TEST(BtTxLevels, LoopsGiveUpOnADeviceThatNeverReportsItsLimit) {
  // Builds the given number of identical rounds, each a command followed by the state question
  // with the same answer.
  const auto repeat = [](const char* command, const char* state, int times) {
    std::vector<Exchange> script;
    for (int k = 0; k < times; ++k) script = script + std::vector<Exchange>{Tester(command), Tester("12;PCON:STAT?", state)};
    return script;
  };
  const struct {
    const char* name;
    int32_t selection;
    // The retry counter is raised before it is compared with 100. After 100 answers without the
    // limit it reaches 100 and the item stops. After 99 it is at 99, and the RMAX of the 100th
    // round ends the loop without counting again.
    std::vector<Exchange> script;
    int lastStep;
    bool stopped;
  } cases[] = {
      {"maximum never reported", kMaximum, repeat("12;PROC:PCON:STEP UP", "NONE", 100), 2, true},
      {"minimum never reported", kMinimum, repeat("12;PROC:PCON:STEP DOWN", "RMAX", 100), 3, true},
      {"maximum on the last step", kMaximum,
       repeat("12;PROC:PCON:STEP UP", "NONE", 99) + repeat("12;PROC:PCON:STEP UP", "RMAX", 1), 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
    SequenceHarness h;
    h.Add(&stage, nullptr, {});
    const int item = h.Add(Item(), BytesOf(Params(c.selection)));
    h.Expect(std::vector<Exchange>{Tester("12;SINF:FEAT:PCON?", "ON"), Tester("12;SIGN:STAT?", "CONN")} + c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // On giving up, the step number is not set back to 1, so the last step is the loop's own: 2
    // for the maximum, 3 for the minimum. A loop that ends normally goes on to 8.
    EXPECT_EQ(StepNumbers(h, item).back(), c.lastStep);
    EXPECT_EQ(h.Steps().back().stepResult, c.stopped ? StepToTestEnd : StepContinue);
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), c.stopped ? 1u : 0u);
    if (c.stopped) {
      EXPECT_EQ(log[0].text, "The device did not report its power limit !");
    }
  }
}

TEST(BtTxLevels, DemoNotesTheLimit) {
  auto stage = kav::test::GroupsStandIn("Stage", {{SecAddrBluetoothSig, kBt}}, kBt);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&stage, nullptr, {});
  auto p = Params(kMaximum);
  // Cleared here so that the 1 expected below can only come from the demo run. A real run with
  // kMaximum would leave it at 0.
  p.LimitReached = 0;
  const int item = h.Add(Item(), BytesOf(p));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(BlockAs<StepParams>(h.Params(item)).LimitReached, 1);
  EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
  EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()),
            (std::vector<std::string>{"Power Step: Maximum", "Limit reached!"}));
}

// The report is drawn straight from the parameter block without running the item, so the selection
// and the flag can be set to any combination. The values -1 and 4 lie just outside the valid range
// 0 to 3; for them the heading keeps its fixed part and the step name stays empty.
TEST(BtTxLevels, ReportHeadings) {
  const struct {
    const char* name;
    int language;
    int32_t selection;
    bool limit;
    std::vector<std::string> texts;
  } cases[] = {
      {"up at the limit", kav::LangEnglish, kStepUp, true, {"Power Step: Up", "Limit reached!"}},
      {"up below the limit", kav::LangEnglish, kStepUp, false, {"Power Step: Up"}},
      {"minimum", kav::LangEnglish, kMinimum, false, {"Power Step: Minimum"}},
      {"down in German", kav::LangGerman, kStepDown, true, {"Power Step: Runter", "Limit reached!"}},
      {"a selection no dialog offers", kav::LangEnglish, -1, false, {"Power Step: "}},
      {"a selection past the list", kav::LangEnglish, kStepDown + 1, false, {"Power Step: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    auto p = Params(c.selection);
    p.LimitReached = c.limit ? 1 : 0;
    SequenceHarness h;
    h.Add(Item(), BytesOf(p));
    EXPECT_EQ(kav::test::ReportTexts(h.DrawReport()), c.texts);
    // The language setting outlives the case, so it is put back for the tests that expect English
    // texts.
    kav::SetLanguage(kav::LangEnglish);
  }
}

// The radio group stores the selection on OK only; the captions in both languages.
TEST(BtTxLevels, DialogChoosesTheStep) {
  const struct {
    int language;
    bool ok;
    const char *caption, *stepUp, *cancel;
  } cases[] = {
      {kav::LangEnglish, true, "Power Step", "Power Step Up", "Cancel"},
      {kav::LangGerman, true, "Power Step", "Schritt hoch", "Abbrechen"},
      {kav::LangEnglish, false, "Power Step", "Power Step Up", "Cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cancel + std::string(c.ok ? " ok" : " cancelled"));
    ScopedDialogs host;
    kav::SetLanguage(c.language);
    auto p = Params(kMinimum);
    const auto before = BytesOf(p);
    // The script has to be queued before ConfigureTest is called, because the dialog runs inside
    // that call.
    host->QueueDialog([&](kav::dlg::DialogSession& s) {
      EXPECT_EQ(s.Model().Caption(), c.caption);
      EXPECT_EQ(s.GetText(kav::IDCANCEL), c.cancel);
      // The radio entries are listed in the order of their codes, so position 1 is kMinimum and
      // position 2, chosen next, is kStepUp. 1008 is the radio group and 9019 the description
      // field.
      EXPECT_EQ(s.GetSelection(1008), 1);
      s.Select(1008, 2);
      EXPECT_EQ(s.GetText(1008), c.stepUp);
      s.SetText(9019, "Boost");
      s.Click(c.ok ? kav::IDOK : kav::IDCANCEL);
      return s.Result();
    });
    Item().Item()->ConfigureTest(&p);
    kav::SetLanguage(kav::LangEnglish);
    if (!c.ok) {
      // Comparing the whole block covers the selection and the description, both of which were
      // changed in the dialog before Cancel.
      EXPECT_EQ(BytesOf(p), before);
      continue;
    }
    EXPECT_EQ(p.StepSelection, kStepUp);
    EXPECT_EQ(std::string(p.Description), "Boost");
    EXPECT_STREQ(Item().Item()->GetDescription(&p), "Boost");
  }
}

}  // namespace
