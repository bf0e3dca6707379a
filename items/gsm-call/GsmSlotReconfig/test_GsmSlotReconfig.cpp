// "GSM Call Change MultiSlot" through the item harness: function group and call checks, the slot command, the control-channel rule, report, keys, dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "../common/GsmGroupCheckTest.h"
#include "GsmSlotReconfigBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

namespace {

using kav::test::Channel;
using kav::test::CommandsIn;
using kav::test::Exchange;
using kav::test::Item;
using kav::test::LastStepOf;
using kav::test::Marker;
using kav::test::ReportLines;
using kav::test::ReportTexts;
using kav::test::ScopedDialogs;
using kav::test::SentCommands;
using kav::test::SequenceHarness;
using kav::test::StandIn;

using gsmslot::SlotParams;
using kav::test::BlockAs;

constexpr int kGsm900 = 3, kGsm1800 = 9;

// Readable form of the parameter block. The initial values equal the defaults of a new item, so a
// test changes only what it is about. Each vector must keep eight elements, because Params reads
// indexes 0 to 7.
struct Slots {
  std::vector<int32_t> down{0, 0, 0, 1, 1, 0, 0, 0};
  std::vector<int32_t> up{0, 0, 0, 1, 0, 0, 0, 0};
  std::vector<double> levels = std::vector<double>(8, 0.0);
  std::vector<uint32_t> pcl = std::vector<uint32_t>(8, 3);
  uint32_t tch = 62, timeSlot = 3;
  double reference = -85.0;
  uint8_t bcchMode = 0;
};

// The block starts zeroed, so its reserved bytes are 0 and tests can compare whole blocks byte by
// byte.
std::vector<uint8_t> Params(const Slots& s) {
  SlotParams p{};
  for (size_t n = 0; n < 8; ++n) {
    p.enableDownlink[n] = s.down[n];
    p.enableUplink[n] = s.up[n];
    p.downlinkLevel[n] = s.levels[n];
    p.gammaUplink[n] = s.pcl[n];
  }
  p.tch = s.tch;
  p.timeSlot = s.timeSlot;
  p.referenceLevel = s.reference;
  p.bcchMode = s.bcchMode;
  return kav::test::BytesOf(p);
}

// A run changes the flag inside the stored block, so tests fetch it from the bytes afterwards.
uint8_t BcchMode(const std::vector<uint8_t>& params) { return BlockAs<SlotParams>(params).bcchMode; }

// Stands for the call set-up item before: the tester's function groups and the one in use.
StandIn CallUp(std::vector<std::pair<int, int>> table, int current) {
  return kav::test::GroupsStandIn("GSM Call Setup", std::move(table), current);
}

TEST(GsmSlotReconfig, NameSizesAndDefaults) {
  EXPECT_EQ(Item().Name(), "GSM Call Change MultiSlot");
  std::vector<uint8_t> p = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 184);
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 1);
  // Compares all 184 bytes, which ties the defaults in Slots to the item's own field table.
  EXPECT_EQ(p, Params(Slots{}));
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
}

// The order of keys and values is checked along with their content, since both lists are compared
// as a whole.
TEST(GsmSlotReconfig, StoresItsKeysInOrder) {
  TestItems* item = Item().Item();
  SubModuleLink link;
  Slots s;
  // These three values differ from the defaults, so a value stored under the wrong slot or key
  // shows up.
  s.levels[2] = -2.5;
  s.pcl[7] = 19;
  s.bcchMode = 1;
  std::vector<uint8_t> p = Params(s);
  link.ClearParams();
  item->SaveParameter(&link, p.data());
  kav::StringList tags, values;
  // The keys are the field names with underscores for spaces, plus the slot number. One family
  // runs through all eight slots before the next one starts.
  for (const char* family : {"Enable_Downlink_Slot_", "Enable_Uplink_Slot_", "Downlink_Level_Slot_", "Gamma_Uplink_Slot_"})
    for (int n = 0; n < 8; ++n) tags.push_back(family + std::to_string(n));
  for (const char* tag : {"TCH", "TimeSlot", "Reference_Level", "BCCHMode"}) tags.push_back(tag);
  for (int32_t v : s.down) values.push_back(std::to_string(v));
  for (int32_t v : s.up) values.push_back(std::to_string(v));
  // Doubles are stored with six decimals, so -2.5 at slot 2 becomes -2.500000.
  for (const char* v : {"0.000000", "0.000000", "-2.500000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"})
    values.push_back(v);
  // Eight PCLs come first, ending in 19 for slot 7, then the channel, the main timeslot, the
  // reference level and the flag.
  for (const char* v : {"3", "3", "3", "3", "3", "3", "3", "19", "62", "3", "-85.000000", "1"}) values.push_back(v);
  EXPECT_EQ(link.ParamTags, tags);
  EXPECT_EQ(link.ParamValues, values);
  // The measurement block stores nothing.
  std::vector<uint8_t> m{0x5A};
  link.ClearParams();
  item->SaveMeasdata(&link, p.data(), m.data());
  EXPECT_TRUE(link.ParamTags.empty());
  // Every key missing from a report reads as 0.
  link.ClearParams();
  link.ParamDefaults = true;
  item->LoadParameter(&link, p.data());
  // The fields do not fall back to a new item's values: the channel becomes 0, not 62.
  EXPECT_EQ(p, std::vector<uint8_t>(sizeof(SlotParams), 0));
  item->LoadMeasdata(&link, p.data(), m.data());
  EXPECT_EQ(m[0], 0x5A);
}

// The item runs only on the function group of a running GSM call.
TEST(GsmSlotReconfig, RunsOnlyOnAGsmSignallingGroup) {
  // The helper is given the first query that follows the group check and the text shown on
  // refusal.
  kav::test::ExpectRunsOnlyOnAGsmSignallingGroup(Item(), "SENS:SIGN:STAT?", "This testItem does not support the current instrument state!");
}

// One scripted run: what the tester answers to each query, and which commands, message and flag
// must result.
struct CallCase {
  const char* name;
  Slots slots;
  const char* state;
  const char* controlChannel;  // null: not asked
  const char* signallingMode;  // null: not asked
  std::vector<std::string> configuration;  // the slot and channel commands; empty: refused before them
  std::string refusal;  // empty: none
  uint8_t bcchModeAfter;
};

// The eight PCLs all differ, and so do the channel and main timeslot from their defaults, so
// swapped or shifted arguments would change the expected command.
Slots AllSlots() {
  Slots s;
  s.down = s.up = {1, 1, 1, 1, 1, 1, 1, 1};
  s.levels = {-10.0, 2.5, 0.0, -1.0, 3.0, 0.0, 0.0, 7.5};
  s.pcl = {5, 6, 7, 8, 9, 10, 11, 12};
  s.tch = 100;
  s.timeSlot = 4;
  return s;
}

// The call must stand and carry several slots; the outer slots follow their flags only while
// the control channel is apart from the traffic channels.
TEST(GsmSlotReconfig, ChangesTheSlotsOfAnEstablishedMultislotCall) {
  // The first 3 is the instrument address and the 3 after SCON the main timeslot. Downlink slots 3
  // and 4 and uplink slot 3 are on, and every PCL is 3. The flag does not alter this text, as
  // slots 0, 1 and 7 are off anyway.
  const std::string defaults =
      "3;PROC:SIGN:MSL:SCON 3,OFF,OFF,OFF,ON,ON,OFF,OFF,OFF,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,"
      "OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF,3,3,3,3,3,3,3,3";
  const std::string notInCall = "The Dorn must be in call state to perform this testitem !";
  // The flag expected at the end depends on how far the run gets. A refusal in step 1 leaves it at
  // 0, while the single-slot call is refused in step 3, after BCCH has already set it to 1 in step
  // 2.
  const CallCase cases[] = {
      {"defaults, control channel apart", Slots{}, "CEST", "BCCH", "MSL", {defaults, "3;PROC:SIGN:CHAN 62;*OPC?"},
       "", 1},
      {"connected, control channel with the traffic", Slots{}, "CED", "BATC", "DUAL",
       {defaults, "3;PROC:SIGN:CHAN 62;*OPC?"}, "", 0},
      {"all slots, BATC keeps the outer ones off", AllSlots(), "CEST", "BATC", "MSL",
       {"3;PROC:SIGN:MSL:SCON 4,OFF,OFF,ON,ON,ON,ON,ON,OFF,-10.0,2.5,0.0,-1.0,3.0,0.0,0.0,7.5,"
        "OFF,OFF,ON,ON,ON,ON,ON,OFF,5,6,7,8,9,10,11,12",
        "3;PROC:SIGN:CHAN 100;*OPC?"},
       "", 0},
      {"all slots, control channel apart", AllSlots(), "CEST", "", "MSL",
       {"3;PROC:SIGN:MSL:SCON 4,ON,ON,ON,ON,ON,ON,ON,ON,-10.0,2.5,0.0,-1.0,3.0,0.0,0.0,7.5,"
        "ON,ON,ON,ON,ON,ON,ON,ON,5,6,7,8,9,10,11,12",
        "3;PROC:SIGN:CHAN 100;*OPC?"},
       "", 1},
      {"synchronised only", Slots{}, "SYNC", nullptr, nullptr, {}, notInCall, 0},
      {"no state at all", Slots{}, "", nullptr, nullptr, {}, notInCall, 0},
      {"a single-slot call", Slots{}, "CEST", "BCCH", "SSL", {}, "Not a Multi Slot Call!", 1},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Must run before the item, because step 0 looks at the function group the tester is in.
    StandIn call = CallUp({{SecAddrGSM900Sig, kGsm900}}, kGsm900);
    Marker end("Test End");
    SequenceHarness h;
    h.Add(&call, nullptr, {});
    // The index is kept so that the block can be read back after the run.
    const int item = h.Add(Item(), Params(c.slots));
    h.Add(&end, nullptr, {});
    // Built in the order of the item's steps. A null answer adds no exchange, so the script ends
    // where the item is expected to stop.
    std::vector<Exchange> script{{Channel::Tester, "3;SENS:SIGN:STAT?", c.state}};
    if (c.controlChannel) script.push_back({Channel::Tester, "3;CONF:BSS:CCH:MODE?", c.controlChannel});
    if (c.signallingMode) script.push_back({Channel::Tester, "3;CONF:SIGN:SMOD?", c.signallingMode});
    for (const std::string& command : c.configuration) script.push_back({Channel::Tester, command, "1"});
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // Equality of the full lists also proves that a refused run sends no slot or channel command.
    EXPECT_EQ(SentCommands(h, "GSM Call Change MultiSlot"), CommandsIn(script));
    EXPECT_EQ(BcchMode(h.Params(item)), c.bcchModeAfter);
    // The item only configures, so it must add nothing to the passed, failed or NaN counts.
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 0);
    const auto log = h.Dialogs().Log();
    if (!c.refusal.empty()) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.refusal);
      // A refusal jumps to the end of the test, yet the closing item still runs, exactly once.
      EXPECT_EQ(LastStepOf(h, "GSM Call Change MultiSlot").stepResult, StepToTestEnd);
      EXPECT_EQ(end.runs, 1);
    } else {
      EXPECT_TRUE(log.empty());
      EXPECT_EQ(h.Steps().back().itemName, "Test End");
      // The last entry belongs to the closing item, so the one before it is this item's final
      // step. Step 6 sends nothing; it is where ExecuteTest leaves ItemDone alone.
      EXPECT_EQ(h.Steps()[h.Steps().size() - 2].stepNumber, 6);
    }
  }
}

// Three optional headings and a rule, whatever happened in the run.
TEST(GsmSlotReconfig, ReportsTheSlotsAsSent) {
  // The blocks are drawn without a run, so the flag comes straight from the parameters. The first
  // case has it at 0, the second sets it so that all eight slots are listed as on.
  const struct {
    const char* name;
    Slots slots;
    int language;
    std::vector<std::string> texts;
  } cases[] = {
      {"defaults", Slots{}, kav::LangEnglish,
       {"Downlink (Slot 0..7: Enable, dB): OFF,OFF,OFF,ON,ON,OFF,OFF,OFF, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
        "Uplink (Slot 0..7: Enable, PCL): OFF,OFF,OFF,ON,OFF,OFF,OFF,OFF, 3, 3, 3, 3, 3, 3, 3, 3",
        "Main Timeslot: 3, Traffic channel: 62"}},
      {"all slots with the control channel apart, German", [] {
         Slots s = AllSlots();
         s.bcchMode = 1;
         return s;
       }(),
       kav::LangGerman,
       {"Downlink (Slot 0..7: Enable, dB): ON,ON,ON,ON,ON,ON,ON,ON, -10.0, 2.5, 0.0, -1.0, 3.0, 0.0, 0.0, 7.5",
        "Uplink (Slot 0..7: Enable, PCL): ON,ON,ON,ON,ON,ON,ON,ON, 5, 6, 7, 8, 9, 10, 11, 12",
        "Haupt-Teitschlitz: 4, Verkehrskanal: 100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kav::SetLanguage(c.language);
    SequenceHarness h;
    h.Add(Item(), Params(c.slots));
    const auto lines = ReportLines(h.DrawReport());
    EXPECT_EQ(ReportTexts(lines), c.texts);
    // Three headings plus the rule make four lines.
    ASSERT_EQ(lines.size(), 4u);
    // A result of 0 from rfind with start 0 means that the line begins with this prefix.
    EXPECT_EQ(lines[3].rfind("line ", 0), 0u);
    h.Link().ViewMode = ViewCondensed;
    EXPECT_EQ(ReportLines(h.DrawReport()).size(), 1u);  // the rule only
    // The language outlives this test, so it is put back for the ones that follow.
    kav::SetLanguage(kav::LangEnglish);
  }
}

// Demo: every step runs, nothing is judged, and the outer slots are reported off.
TEST(GsmSlotReconfig, DemoRunsAllStepsWithTheOuterSlotsOff) {
  StandIn call = CallUp({{SecAddrGSM900Sig, kGsm900}}, kGsm900);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&call, nullptr, {});
  Slots s = AllSlots();
  // Starts at 1 so that the 0 expected below can only come from the demo run.
  s.bcchMode = 1;
  const int item = h.Add(Item(), Params(s));
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  std::vector<int> steps;
  for (const auto& st : h.Steps())
    if (st.itemName == "GSM Call Change MultiSlot") steps.push_back(st.stepNumber);
  // Steps 0 to 5 do the work and step 6 ends the item, just as in a real run.
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(BcchMode(h.Params(item)), 0);
  EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 0);
  const auto texts = ReportTexts(h.DrawReport());
  ASSERT_EQ(texts.size(), 3u);
  // The heading text takes 34 characters and the switches with their commas 27. The remaining
  // three are the space and the start of -10.0, so the cut falls inside the first level.
  EXPECT_EQ(texts[0].substr(0, 64), "Downlink (Slot 0..7: Enable, dB): OFF,OFF,ON,ON,ON,ON,ON,OFF, -1");
}

// The dialog edits a copy: OK stores the values (the PCLs cut to whole numbers), Cancel keeps every byte.
TEST(GsmSlotReconfig, DialogCopiesTheBlockInAndOut) {
  // The queued function plays the user. It runs while ConfigureTest has the dialog open, so the
  // local variables it captures by reference are still alive.
  ScopedDialogs host;
  auto block = kav::test::DefaultsAs<SlotParams>(Item());
  block.bcchMode = 1;  // run state of a report's copy: the dialog leaves it alone
  std::vector<uint8_t> p = kav::test::BytesOf(block);
  std::string caption;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_EQ(s.GetText(10037), "-85");
    // The reference level is shown but cannot be edited.
    EXPECT_FALSE(s.IsEnabled(10037));
    EXPECT_EQ(s.GetText(7013), "62");
    EXPECT_EQ(s.GetText(7012), "3");
    // The check boxes are numbered by slot: downlink slot n is 10004 + n and uplink slot n is
    // 10012 + n.
    EXPECT_TRUE(s.GetCheck(10007));   // downlink slot 3
    EXPECT_TRUE(s.GetCheck(10008));   // downlink slot 4
    EXPECT_FALSE(s.GetCheck(10004));  // downlink slot 0
    EXPECT_TRUE(s.GetCheck(10015));   // uplink slot 3
    EXPECT_EQ(s.GetText(9027), "3");
    // The outer slots can always be ticked here.
    for (int id : {10004, 10005, 10011, 10012, 10013, 10019}) EXPECT_TRUE(s.IsEnabled(id)) << id;
    s.SetCheck(10004, true);   // downlink slot 0
    // Has to come before the PCL of slot 7 is typed, because a PCL can be edited only while its
    // uplink slot is on.
    s.SetCheck(10019, true);   // uplink slot 7
    s.SetText(9024, "-4.5");   // level of slot 0
    s.SetText(9045, "2.5");    // PCL of slot 7: stored as 2
    s.SetText(9041, "15.9");   // PCL of slot 3: stored as 15
    s.SetText(9028, "7");      // PCL of slot 1, whose uplink is off: not editable
    s.SetText(7013, "124");
    s.SetText(7012, "5");      // forces slot 5 on in both directions
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(caption, "GPRS Call Change");
  Slots expected;
  // Slot 0 was ticked by hand; slot 5 is on here and in the uplink because it became the main
  // timeslot.
  expected.down = {1, 0, 0, 1, 1, 1, 0, 0};
  expected.up = {0, 0, 0, 1, 0, 1, 0, 1};
  expected.levels[0] = -4.5;
  // The PCL of slot 1 is missing from these changes: it keeps its 3, although 7 was typed.
  expected.pcl[7] = 2;
  expected.pcl[3] = 15;
  expected.tch = 124;
  expected.timeSlot = 5;
  expected.bcchMode = 1;
  // Comparing the whole block also shows that the flag, which the dialog never displays, is still
  // 1.
  EXPECT_EQ(p, Params(expected));

  // The second round starts from the edited block, so Cancel is tested against values that are not
  // the defaults.
  const std::vector<uint8_t> kept = p;
  host->QueueDialog([](kav::dlg::DialogSession& s) {
    // Slot, level, channel and main timeslot are all changed before Cancel, so a premature write
    // to the block would be noticed.
    s.SetCheck(10006, true);
    s.SetText(9026, "7");
    s.SetText(7013, "1");
    s.SetText(7012, "2");
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  Item().Item()->ConfigureTest(p.data());
  EXPECT_EQ(p, kept);
}

}  // namespace
