// The family's shared routines: channel rules per band, the budget edge, the dialog rules over a small block, the opening steps.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "WcdmaMeasDialog.h"
#include "WcdmaMeasSteps.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"
#include "ItemTestKit.h"

namespace {

using namespace kav::wmeas;
namespace dlg = kav::dlg;

// Checks the family's shared routines without a tester or a screen. The channel and limit rules
// are called directly with tables of cases. The dialog tests build one small model over a reduced
// block and drive it through sessions, which edit a working copy and touch the block only when OK
// passes. The opening-step tests fill a link by hand, run one step and look at the queued
// commands, the step number and the stop result.
TEST(WcdmaMeasChannels, ValidityAndSnappingPerBand) {
  struct Case {
    int32_t band;
    uint32_t channel;
    bool valid;
    uint32_t snapped;
  };
  // The expected channels follow no single rounding direction, so a change to the snapping has to
  // be checked band by band. At index 1, 413 goes up to 437 although 412 is nearer, and 700 goes
  // up to 9662; at index 3, 1800 goes down to 1738, while 1900 goes up to 1912.
  const Case cases[] = {
      {0, 10562, true, 10562}, {0, 10838, true, 10838}, {0, 10561, false, 10562}, {0, 10839, false, 10838},
      {1, 10562, false, 9938}, {1, 500, false, 512},     {1, 412, true, 412},       {1, 411, false, 412},
      {1, 413, false, 437},    {1, 700, false, 9662},    {1, 687, true, 687},       {1, 9661, false, 9662},
      {2, 1161, false, 1162},  {2, 1514, false, 1513},   {3, 1536, false, 1537},    {3, 1800, false, 1738},
      {3, 1887, true, 1887},   {3, 1900, false, 1912},   {3, 2088, false, 2087},    {4, 2000, false, 4357},
      {4, 1000, false, 1007},  {4, 1013, false, 1032},   {4, 1012, true, 1012},     {4, 1088, false, 4357},
      {4, 4459, false, 4458},  {5, 1037, true, 1037},    {5, 1000, false, 1037},    {5, 1040, false, 1062},
      {5, 1063, false, 4387},  {5, 4414, false, 4413},   {6, 2236, false, 2237},    {6, 2570, false, 2563},
      {6, 2600, false, 2612},  {6, 2913, false, 2912},   {6, 2587, true, 2587},     {7, 2936, false, 2937},
      {7, 3089, false, 3088},  {8, 9236, false, 9237},   {8, 9388, false, 9387},
      // No band (the empty entry, an old value): every channel stands.
      {kNoBand, 5, true, 5},   {9, 99999, true, 99999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.band) + "/" + std::to_string(c.channel));
    EXPECT_EQ(ChannelValidForBand(c.band, c.channel), c.valid);
    EXPECT_EQ(SnapChannel(c.band, c.channel), c.snapped);
    // Whatever snapping returns must itself be valid; otherwise choosing a band could leave the
    // dialog on a channel its own icon complains about.
    EXPECT_TRUE(ChannelValidForBand(c.band, SnapChannel(c.band, c.channel)));
  }
}

// The block a family dialog edits, reduced to what the routines read.
struct Cell {
  int32_t band;
  uint32_t channel;
  uint32_t selection;
  // The order must match the level arguments of kCell below, which are bound by position and not
  // by name.
  double levels[8];  // AICH, DPDCH, P-CCPCH, P-CPICH, P-SCH, PICH, S-CCPCH, S-SCH
  double offset;
  double attIn;
};
constexpr kav::Field kRows[] = {
    KAV_FIELD(Cell, band, "Band", 0),          KAV_FIELD(Cell, channel, "Channel", 0),
    KAV_FIELD(Cell, selection, "Selection", 0), KAV_FIELD(Cell, levels, "Levels", 0),
    KAV_FIELD(Cell, offset, "Offset", 0),      KAV_FIELD(Cell, attIn, "Attenuation In", 0),
};
// One row covers the whole array, so a single level is reached by its byte offset: Level(1) lies 8
// bytes past the start of the array and is the DPDCH, Level(7) lies 56 bytes past it and is the
// S-SCH.
dlg::Binding Level(int i) { return kav::BindAt(kRows, offsetof(Cell, levels) + sizeof(double) * i); }
const CellBindings kCell{kav::Bind(kRows, "Band"), kav::Bind(kRows, "Channel"), Level(0), Level(1), Level(2),
                         Level(3), Level(4), Level(5), Level(6), Level(7)};
// Bit 29 of the selection word. Defaults() stores 0 there, so the skip box opens clear.
constexpr uint32_t kSkip = 0x20000000;
constexpr int IDC_SKIP = 5012;

Cell Defaults() { return {0, 10562, 0, {-8.3, -10.3, -5.3, -3.3, -8.3, -8.3, -5.3, -8.3}, 0.0, 1.5}; }

struct Dialog {
  // Declares the controls the way an item's dialog would, with fromTable telling the routines
  // whether the attenuation is taken from the table and its edit therefore locked.
  explicit Dialog(bool fromTable = false) : routines(model, kCell, kFamilyWeights, fromTable) {
    routines.BandList();
    routines.Channel();
    routines.ChannelIcon();
    routines.Skip(IDC_SKIP, 0, kav::Bind(kRows, "Selection"), kSkip);
    routines.Levels();
    // The DPCCH offset is declared here and not by Levels(), so it has to be handed to the skip
    // rule separately to be disabled with the others.
    routines.SkipDisables(model.Double(IDC_DPCCH_OFFSET, kav::Bind(kRows, "Offset")));
    routines.BudgetIcon();
    routines.Attenuation(IDC_ATTENUATION_IN, kav::Bind(kRows, "Attenuation In"));
    routines.InstallOkAndInit();
    model.OkCancel();
  }
  // Must stay declared before the routines: members are initialised in declaration order, and the
  // routines are constructed with this model.
  dlg::DialogModel model{nullptr, 7011, 0, "test set"};
  MeasDialogRoutines routines;
};

TEST(WcdmaMeasDialog, BudgetDecidesOkAndTheIconOnFinishedNumbersOnly) {
  Dialog d;
  Cell block = Defaults();
  EXPECT_TRUE(WithinBudget({-8.3, -10.3, -5.3, -3.3, -8.3, -8.3, -5.3, -8.3}, kFamilyWeights));
  // Only the DPDCH differs from the line above: 0.3 dB more, about 0.093 to 0.100 in linear power,
  // is enough to cross the limit.
  EXPECT_FALSE(WithinBudget({-8.3, -10.0, -5.3, -3.3, -8.3, -8.3, -5.3, -8.3}, kFamilyWeights));
  // A sum of exactly 1.0 passes.
  const DownlinkLevels dpdchOnly{0, 1, 0, 0, 0, 0, 0, 0};
  // 0 dB is a linear 1.0, and the zero weights take the 5 dB levels out of the sum; 0.01 dB is
  // about 1.0023 and fails.
  EXPECT_TRUE(WithinBudget({5, 0.0, 5, 5, 5, 5, 5, 5}, dpdchOnly));
  EXPECT_FALSE(WithinBudget({5, 0.01, 5, 5, 5, 5, 5, 5}, dpdchOnly));
  dlg::DialogSession s(d.model, &block, sizeof block);
  EXPECT_FALSE(s.IsVisible(IDC_BUDGET_ICON));
  // Half-typed numbers leave the check alone; the next digit runs it.
  for (const char* typing : {"-", "-10.", ""}) {
    // The icon is hidden before the loop and must stay so, since none of these texts counts as a
    // finished number.
    s.SetText(IDC_DPDCH, typing);
    EXPECT_FALSE(s.IsVisible(IDC_BUDGET_ICON)) << typing;
  }
  s.SetText(IDC_DPDCH, "-10.0");
  EXPECT_TRUE(s.IsVisible(IDC_BUDGET_ICON));
  EXPECT_FALSE(s.Ok());
  // The budget refuses OK without a message, the icon being the only sign, and the block keeps its
  // old level.
  EXPECT_TRUE(s.LastError().empty());
  EXPECT_EQ(block.levels[1], -10.3);
  s.SetText(IDC_DPDCH, "-10.3");
  EXPECT_FALSE(s.IsVisible(IDC_BUDGET_ICON));
  ASSERT_TRUE(s.Ok());
  EXPECT_EQ(block.levels[1], -10.3);
  // The dialog's own check lets a sum of exactly 1.0 through too: the DPDCH alone at 0 dB.
  Cell full = Defaults();
  // At -200 dB a level is 1e-20 in linear terms, too small to change a double near 1.0, so the sum
  // stays exactly on the edge.
  for (double& level : full.levels) level = -200.0;
  full.levels[1] = 0.0;
  dlg::DialogSession exact(d.model, &full, sizeof full);
  EXPECT_TRUE(exact.Ok());
}

TEST(WcdmaMeasDialog, SkipDisablesSevenFieldsButTheBudgetCountsAllLevels) {
  Dialog d;
  Cell block = Defaults();
  dlg::DialogSession s(d.model, &block, sizeof block);
  const int governed[] = {IDC_PCPICH, IDC_PSCH, IDC_SSCH, IDC_PCCPCH, IDC_SCCPCH, IDC_DPDCH, IDC_DPCCH_OFFSET};
  for (int id : governed) EXPECT_TRUE(s.IsEnabled(id)) << id;
  // These two are disabled from the start, whatever the skip box says.
  EXPECT_FALSE(s.IsEnabled(IDC_PICH));
  EXPECT_FALSE(s.IsEnabled(IDC_AICH));
  // Typed before the box is ticked, because a disabled edit takes no input from the user.
  s.SetText(IDC_DPDCH, "0");
  s.SetCheck(IDC_SKIP, true);
  for (int id : governed) EXPECT_FALSE(s.IsEnabled(id)) << id;
  // The 0 dB typed above still counts although its field is now disabled, so the sum is over the
  // limit and OK is refused.
  EXPECT_FALSE(s.Ok());
  EXPECT_TRUE(s.IsVisible(IDC_BUDGET_ICON));
}

TEST(WcdmaMeasDialog, BandChoiceMovesTheChannelButATypedChannelOnlyShowsTheIcon) {
  struct Case {
    const char* name;
    int select;
    uint32_t channel;
    uint32_t shown;
    // The band that BandAfterOk gives once the dialog has closed, not the raw value in the block.
    int32_t stored;
  };
  const Case cases[] = {
      {"band II from 10562", 1, 10562, 9938, 1},
      {"band II from 500", 1, 500, 512, 1},
      {"band V from 2000", 4, 2000, 4357, 4},
      {"band VI keeps 1037", 5, 1037, 1037, 5},
      {"band I from band II's 9938", 0, 9938, 10562, 0},
      {"the empty entry keeps channel and band", 9, 123, 123, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    Cell block = Defaults();
    block.channel = c.channel;
    dlg::DialogSession s(d.model, &block, sizeof block);
    s.Select(IDC_BAND, c.select);
    EXPECT_EQ(s.GetText(IDC_RF_CHANNEL), std::to_string(c.shown));
    EXPECT_FALSE(s.IsVisible(IDC_CHANNEL_ICON));
    ASSERT_TRUE(s.Ok());
    // The previous band passed in is 3, unlike the block's initial 0, so the empty entry's result
    // of 3 can only come from that argument.
    EXPECT_EQ(BandAfterOk(block.band, 3), c.stored);  // as after band IV
  }
  Dialog d;
  Cell block = Defaults();
  dlg::DialogSession s(d.model, &block, sizeof block);
  // 9000 lies outside band I, whose lowest channel is 10562. The icon appears, but OK passes and
  // stores the number unsnapped.
  s.SetText(IDC_RF_CHANNEL, "9000");
  EXPECT_TRUE(s.IsVisible(IDC_CHANNEL_ICON));
  ASSERT_TRUE(s.Ok());
  EXPECT_EQ(block.channel, 9000u);
}

TEST(WcdmaMeasDialog, AttenuationsFollowTheTableAndCancelChangesNoByte) {
  for (bool fromTable : {false, true}) {
    Dialog d(fromTable);
    Cell block = Defaults();
    dlg::DialogSession s(d.model, &block, sizeof block);
    EXPECT_EQ(s.IsEnabled(IDC_ATTENUATION_IN), !fromTable);
  }
  Dialog d;
  Cell block = Defaults();
  const Cell before = block;
  dlg::DialogSession s(d.model, &block, sizeof block);
  // Choosing band II also moves the channel from 10562 to 9938, so band, channel and P-SCH level
  // all differ in the working copy when Cancel drops it.
  s.Select(IDC_BAND, 1);
  s.SetText(IDC_PSCH, "-9");
  s.Cancel();
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
}

TEST(WcdmaMeasLimits, CheckULLimitsOrdersOnlyAReversedPair) {
  // The equal pair guards against a needless exchange, and the negative pair shows that order goes
  // by value and not by magnitude: -2 becomes the lower limit.
  const struct {
    double lower, upper, wantLower, wantUpper;
  } cases[] = {{30, 20, 20, 30}, {20, 30, 20, 30}, {5, 5, 5, 5}, {-1, -2, -2, -1}};
  for (const auto& c : cases) {
    double lower = c.lower, upper = c.upper;
    CheckUL_Limits(lower, upper);
    EXPECT_EQ(lower, c.wantLower);
    EXPECT_EQ(upper, c.wantUpper);
  }
}

// A context on the WCDMA signalling group at address 7.
struct OnGroup {
  OnGroup(int own, int current) {
    // Marks each group as not installed before the one under test is entered; passing -1 as own
    // leaves that one missing too.
    for (auto& a : link.SecAddressTable) a = -1;
    link.SecAddressTable[SecAddrWCDMASig] = own;
    link.CurrentSecAddress = current;
  }
  SubModuleLink link;
};

TEST(WcdmaMeasOpening, StepsQueueTheirCommandsAndStopOnAForeignGroup) {
  // Index 2 must appear as OB3 in the band command, since the tester counts bands from 1.
  const Opening o{2, 1200};
  struct Case {
    const char* name;
    int own, current, step;
    bool bandSet;
    std::vector<std::string> commands;
    bool stops;
  };
  const Case cases[] = {
      {"own group", 7, 7, 0, false, {}, false},
      {"foreign group", 7, 8, 0, false, {}, true},
      {"no group installed", -1, -1, 0, false, {}, true},
      {"connector", 7, 7, 1, false, {"7;INP:STAT?"}, false},
      {"call state", 7, 7, 2, false, {"7;SIGN:STAT?"}, false},
      {"band query", 7, 7, 3, false, {"7;CONF:NETW:OBAN?"}, false},
      {"band set", 7, 7, 4, false, {"7;CONF:NETW:OBAN OB3", "7;CONF:BSS:CHAN?"}, false},
      {"band already set", 7, 7, 4, true, {"7;CONF:BSS:CHAN?"}, false},
      {"channel", 7, 7, 5, false, {"7;CONF:BSS:CHAN 1200 CH"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so the log holds only the message of the step being run: one for
    // a stop, none otherwise.
    kav::test::ScopedDialogs dialogs;
    OnGroup g(c.own, c.current);
    EXPECT_TRUE(QueueOpeningStep(g.link, nullptr, c.step, o, c.bandSet));
    EXPECT_EQ(g.link.TesterCommands, c.commands);
    EXPECT_EQ(g.link.StepResult == 4, c.stops);
    EXPECT_EQ(dialogs->Log().size(), c.stops ? 1u : 0u);
  }
  OnGroup g(7, 7);
  // Step 6 must queue nothing: the same link is used again below, where the list has to hold
  // exactly one command.
  EXPECT_FALSE(QueueOpeningStep(g.link, nullptr, 6, o, false));
  // A band index outside the list sends no band command.
  const Opening none{9, 10562};
  EXPECT_TRUE(QueueOpeningStep(g.link, nullptr, 4, none, false));
  EXPECT_EQ(g.link.TesterCommands, std::vector<std::string>{"7;CONF:BSS:CHAN?"});
}

TEST(WcdmaMeasOpening, EvaluationReadsConnectorStateBandAndChannel) {
  const Opening o{0, 10562};
  struct Case {
    const char* name;
    int step;
    std::string answer;
    int32_t connector;
    bool bandSet;
    int stepAfter;
    bool stops;
    // The cases expecting channel 0 set this themselves. With 0 wanted, an unreadable answer
    // mistaken for zero would match and skip the channel command.
    uint32_t channel = 10562;
  };
  const Case cases[] = {
      {"RF1", 1, "RF1", 0, false, 1, false},
      {"RF2", 1, "RF2", 1, false, 1, false},
      {"in call", 2, "CEST", 5, false, 2, false},
      {"no call", 2, "REG", 5, false, 2, true},
      {"on the band", 3, "OB1", 5, true, 3, false},
      {"another band", 3, "OB2", 5, false, 3, false},
      {"on the channel", 4, "10562", 5, false, 5, false},
      {"on the channel with decimals", 4, "10562.9", 5, false, 5, false},
      {"another channel", 4, "10563", 5, false, 4, false},
      {"channel 0 read back as 0", 4, "0", 5, false, 5, false, 0},
      {"NAN is no channel 0: the channel is set", 4, "NAN", 5, false, 4, false, 0},
      {"a text is no channel 0", 4, "OFF", 5, false, 4, false, 0},
      {"no answer part is no channel 0", 4, "", 5, false, 4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::ScopedDialogs dialogs;
    OnGroup g(7, 7);
    g.link.StepNumber = c.step;
    g.link.TesterAnswers = {c.answer};
    g.link.TesterAnswerCount = 1;
    // A value that step 1 never writes, so a missing assignment shows up as 5 instead of 0 or 1.
    int32_t connector = 5;
    // Starts as the opposite of the expected result, so step 3 passes only if it really writes the
    // flag.
    bool bandSet = !c.bandSet;
    const Opening at{o.band, c.channel};
    EXPECT_TRUE(EvaluateOpeningStep(g.link, nullptr, c.step, at, connector, bandSet));
    if (c.step == 1) {
      EXPECT_EQ(connector, c.connector);
    }
    if (c.step == 3) {
      EXPECT_EQ(bandSet, c.bandSet);
    }
    // A matching channel moves the number from 4 to 5; every other case must leave it where it
    // was.
    EXPECT_EQ(g.link.StepNumber, c.stepAfter);
    EXPECT_EQ(g.link.StepResult == 4, c.stops);
  }
}

}  // namespace
