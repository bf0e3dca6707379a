// "CDMA 2000 TX Spurious Emissions" through the item harness: keys, the analyzer's model and the windows it sweeps, the maximum over windows, the strict verdict, refused ranges, group and call checks, demo, report and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "../../cdma-call/common/CdmaTestSupport.h"
#include "C2kSpurLimitsBlocks.h"
#include "RxTestSupport.h"
#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2kspurlimits::SpurLimitsMeas;
using c2kspurlimits::SpurLimitsParams;
using P = SpurLimitsParams;
using M = SpurLimitsMeas;

// Reset and identity, the call state, single sweeps.
std::vector<Exchange> Start(const std::string& identity) {
  // The first four exchanges belong to step 0, the tester's call state is asked next, and
  // continuous sweeping is switched off after that. The order is part of what is tested; the
  // refused cases below use this list, or its beginning as far as the item gets.
  return {Lumx("*rst"), Lumx("rosc:sour int"), Lumx("syst:disp:upd on"), Lumx("*idn?", identity),
          Tester("10;SIGN:STAT?", "CEST"), Lumx("INIT:CONT OFF")};
}
// One window with the level and frequency of its maximum.
std::vector<Exchange> Window(const std::string& from, const std::string& to, const std::string& rbw,
                             const std::string& level, const std::string& hz) {
  // Frequencies go out in MHz with five decimals, but the marker frequency comes back in Hz: an
  // answer of "100000" has to reach the block as 0.1 MHz. The sweep is started and waited for
  // before the marker is set to the maximum, and the level is asked before the frequency.
  return {Lumx("freq:star " + from + " MHz"), Lumx("freq:stop " + to + " MHz"), Lumx("bwidth:res " + rbw + " MHz"),
          Lumx("init;*wai"),                  Lumx("calc1:mark1:max"),          Lumx("calc1:mark1:y?", level),
          Lumx("calc1:mark1:x?", hz)};
}

// 30 to 1000 MHz at 100 kHz in five windows, with the level of each window's maximum (at 100, 300 … 900 MHz).
std::vector<Exchange> FiveWindows(const std::array<const char*, 5>& levels) {
  // The spacing follows from the sweep: 8000 points times 0.1 MHz, divided by 4, gives windows of
  // 200 MHz. The fifth would end at 1030 MHz and is cut to the stop frequency, so it is 170 MHz
  // wide.
  const char* const edges[] = {"30.00000", "230.00000", "430.00000", "630.00000", "830.00000", "1000.00000"};
  std::vector<Exchange> script;
  // The marker answer is in Hz: for w = 1 it is 100000000 + 200000000, so a maximum in the second
  // window is expected at 300 MHz in the block.
  for (size_t w = 0; w < levels.size(); ++w)
    script = script + Window(edges[w], edges[w + 1], "0.10000", levels[w], std::to_string(100000000 + w * 200000000));
  return script;
}

TEST(C2kSpurLimits, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 TX Spurious Emissions", 184, 40);
  // The tags are the keys with underscores for blanks, in the order of the fields in the block.
  // The reserved bytes have no tag, so a field put in their place would show up here as an extra
  // one.
  EXPECT_EQ(stored.tags, (std::vector<std::string>{
                             "Sweep_Points", "Leave_Loop", "RF_Channel", "Band_Class", "UE_Power", "UE_Tx_Frequency",
                             "Start_Frequency", "Stop_Frequency", "Maximum_Span", "Temporary_Start_Frequency",
                             "Temporary_Stop_Frequency", "RBW_Index", "RBW", "Spurious_Emission_Limit",
                             "Lumx_Pathloss", "AUX_Device_Name", "Description"}));
  // The colon of the key is no tag character: the store writes the tag without it.
  EXPECT_EQ(stored["Spurious Emission Limit:"], "-13.000000");
  // The run fields are stored with defaults too. This 8000 is just the value before a run; the
  // identity answer replaces it, as the cases of the next test show.
  EXPECT_EQ(stored["Sweep Points"], "8000");
  EXPECT_EQ(stored["Description"], "Enter your description here.");
  // A measurement block of 40 zero bytes is enough to see the keys: the six tags do not depend on
  // the values, and the six reserved bytes at the end give none.
  const StoredValues m = SavedMeas(Item(), Item().DefaultParams(), std::vector<uint8_t>(40, 0));
  EXPECT_EQ(m.tags, (std::vector<std::string>{"Maximum_Spurious", "Temporary_Spurious", "Maximum_Spurious_Frequency",
                                               "Temporary_Spurious_Frequency", "Spurious_Executed", "Spurious_Passed"}));
}

// The model's sweep points and the resolution bandwidth size the windows; the last one ends at the stop
// frequency; the maximum is the highest window maximum, the earliest one on a tie; at the limit it fails.
TEST(C2kSpurLimits, SweepsTheRangeInWindowsAndKeepsTheHighestMaximum) {
  // The results below are compared with this constant by plain equality, so it has to be a value
  // that equals itself; an IEEE NaN would fail the comparison even where the item stored the right
  // thing.
  constexpr double kNo = kav::kNoNumber;
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> set;
    std::string identity;
    std::vector<Exchange> windows;
    int32_t points;
    // The span is points times bandwidth divided by 4: 8000 x 0.001 MHz / 4 = 2 MHz for the small
    // model and 30000 x 0.001 MHz / 4 = 7.5 MHz for the larger one. The maximum is in dBm and its
    // frequency in MHz.
    double span, max, maxMhz;
    uint8_t passed;
    uint8_t executed = 1;
    // Set to 1 where the verdict is invalid. Such a run is counted as neither passed nor failed,
    // and its executed byte is kExecutedInvalid instead of 1.
    int nan = 0;
    // The report's condition and value (checked where given).
    const char* condition = nullptr;
    // Compared as a whole text, so the two blanks before the number and before the unit count.
    const char* value = nullptr;
  } cases[] = {
      {"defaults, the small model: one window", {}, "Lumx,Lump3,100,1.2",
       Window("0.00900", "0.15000", "0.00100", "-40.5", "100000"), 8000, 2.0, -40.5, 0.1, 1},
      {"another model: wider windows, still one", {}, "Lumx,Lumk7,100,1.2",
       Window("0.00900", "0.15000", "0.00100", "-13.01", "20000"), 30000, 7.5, -13.01, 0.02, 1},
      {"no identity counts as the larger model; at the limit it fails", {}, "",
       Window("0.00900", "0.15000", "0.00100", "-13.0", "20000"), 30000, 7.5, -13.0, 0.02, 0},
      {"30 to 1000 MHz at 100 kHz: five windows, the tie keeps the earlier",
       {{"Start Frequency", "30"}, {"Stop Frequency", "1000"}, {"RBW Index", "3"}}, "Lump",
       FiveWindows({"-50", "-35.5", "-60", "-35.5", "-70"}),
       8000, 200.0, -35.5, 300.0, 1},
      {"start equal to stop: one zero-span window", {{"Start Frequency", "100"}, {"Stop Frequency", "100"}}, "",
       Window("100.00000", "100.00000", "0.00100", "-20", "100000000"), 30000, 7.5, -20, 100.0, 1},
      {"index 1: 10 kHz", {{"RBW Index", "1"}}, "Lump", Window("0.00900", "0.15000", "0.01000", "-30", "50000"), 8000,
       20.0, -30, 0.05, 1},
      {"index 2: 30 kHz", {{"RBW Index", "2"}}, "Lump", Window("0.00900", "0.15000", "0.03000", "-30", "50000"), 8000,
       60.0, -30, 0.05, 1},
      {"an index outside the list keeps the stored bandwidth", {{"RBW Index", "9"}, {"RBW", "0.05"}}, "Lump",
       Window("0.00900", "0.15000", "0.05000", "-30", "50000"), 8000, 100.0, -30, 0.05, 1},
      {"a level of minus infinity gives no maximum; below the limit as read: invalid", {}, "Lump",
       Window("0.00900", "0.15000", "0.00100", "-1e999", "20000"), 8000, 2.0, kNo, kNo, 0, kav::kExecutedInvalid,
       1, " Max. power at  NAN MHz", "NAN"},
      {"a level too large to hold is above the limit, also one a reading of 0 dBm stays below: failed",
       {{"Spurious Emission Limit:", "5"}}, "Lump",
       Window("0.00900", "0.15000", "0.00100", "1e999", "20000"), 8000, 2.0, kNo, kNo, 0, 1, 0,
       " Max. power at  NAN MHz", "NAN"},
      {"the SCPI no-value code is above the limit as read: failed", {{"Spurious Emission Limit:", "5"}}, "Lump",
       Window("0.00900", "0.15000", "0.00100", "9.91E37", "20000"), 8000, 2.0, kNo, kNo, 0},
      {"a level read beside a frequency as a code: the maximum has no frequency", {}, "Lump",
       Window("0.00900", "0.15000", "0.00100", "-40.5", "9.91E37"), 8000, 2.0, -40.5, kNo, 1, 1, 0,
       " Max. power at  NAN MHz", "-40.50  dBm"},
      {"a window without a level, where 0 dBm stays below the limit: invalid",
       {{"Start Frequency", "30"}, {"Stop Frequency", "1000"}, {"RBW Index", "3"}, {"Spurious Emission Limit:", "5"}},
       "Lump",
       FiveWindows({"-50", "NAN", "-60", "-35.5", "-70"}),
       8000, 200.0, -35.5, 700.0, 0, kav::kExecutedInvalid, 1, " Max. power at  700.000 MHz", "NAN"},
      // A fail stays failed where the unread window's reading (0 dBm) is above the limit; the maximum shown is
      // the highest level given.
      {"a window as text above the limit as read: failed, the maximum from the levels given",
       {{"Start Frequency", "30"}, {"Stop Frequency", "1000"}, {"RBW Index", "3"}}, "Lump",
       FiveWindows({"-50", "ERR", "-60", "-35.5", "-70"}),
       8000, 200.0, -35.5, 700.0, 0, 1, 0, " Max. power at  700.000 MHz", "-35.50  dBm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    SetParams(Item(), params, c.set);
    SequenceHarness h;
    // The stage in front provides the groups of a cdma2000 call. Without them the item would stop
    // at step 1, before the tester is asked anything.
    Stage before(Groups(kC2kCell));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), params);
    // The script is exact: a window more or less than listed, or another edge, makes the run fail,
    // so the windows are tested by the expected commands and not just by the block afterwards.
    h.Expect(Start(c.identity) + c.windows);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const P p = BlockAs<P>(h.Params(item));
    EXPECT_EQ(p.SweepPoints, c.points);
    EXPECT_DOUBLE_EQ(p.MaximumSpan, c.span);
    // The flag has to be set after a single window as well as after five, since it is what ends
    // the repetition of the sweep steps.
    EXPECT_EQ(p.LeaveLoop, 1);
    const M m = BlockAs<M>(h.Meas(item));
    EXPECT_EQ(m.MaxSpurious, c.max);
    EXPECT_DOUBLE_EQ(m.MaxSpuriousFrequency, c.maxMhz);
    EXPECT_EQ(m.SpuriousPassed, c.passed);
    EXPECT_EQ(m.SpuriousExecuted, c.executed);
    EXPECT_EQ(h.Link().PassedCount, c.passed);
    // One verdict is counted per run. An invalid one goes to NanCount, so both other counters stay
    // 0; otherwise the failed count is the complement of the passed flag.
    EXPECT_EQ(h.Link().FailedCount, c.nan != 0 ? 0 : 1 - c.passed);
    EXPECT_EQ(h.Link().NanCount, c.nan);
    // The steps of a window are repeated under the same numbers, so the run ends on step 11 with
    // one window and with five.
    EXPECT_EQ(LastStepOf(h, Item().Name()).stepNumber, 11);
    EXPECT_TRUE(Messages(h).empty());
    if (c.condition == nullptr) continue;
    RecordingCanvas canvas;
    // Part 0 carries the result and returns false because another part follows; the report test
    // below shows that part 1 ends it.
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), h.Meas(item).data(), 0));
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.condition), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.value), texts.end()) << ::testing::PrintToString(texts);
    // A value without a number must not appear in green, whichever verdict the row has.
    for (const std::string& t : GreenTexts(canvas.surface.Calls())) EXPECT_NE(t, "NAN");
  }
}

// Each way out before a sweep: the message, the item ends, the test end follows, the result is not performed.
TEST(C2kSpurLimits, StopsWithoutSweeping) {
  const struct {
    const char* name;
    int current;
    std::vector<std::pair<std::string, std::string>> set;
    // The script ends with the last command the item may send; a sweep command after it would not
    // be in the list.
    std::vector<Exchange> script;
    const char* message;
    // The step on which the item gives up: 1 for the call group, 3 for the call state, 7 for the
    // range and the bandwidth, which are checked before the first window is set.
    int lastStep;
  } cases[] = {
      {"no cdma2000 call group", cdma::test::kCdmaCell, {},
       {Lumx("*rst"), Lumx("rosc:sour int"), Lumx("syst:disp:upd on"), Lumx("*idn?", "Lump")},
       "This testitem does not support the current instrument state !", 1},
      {"not in call", kC2kCell, {},
       {Lumx("*rst"), Lumx("rosc:sour int"), Lumx("syst:disp:upd on"), Lumx("*idn?", "Lump"),
        Tester("10;SIGN:STAT?", "REG")},
       "The Dorn must be in call state to perform this testitem !", 3},
      {"stop below start", kC2kCell, {{"Start Frequency", "10"}, {"Stop Frequency", "9.99"}}, Start("Lump"),
       "The lower band edge is not below the upper band edge !", 7},
      {"a bandwidth of zero would never reach the stop", kC2kCell, {{"RBW Index", "-1"}, {"RBW", "0"}}, Start("Lump"),
       "The resolution bandwidth does not fit the frequency range !", 7},
      {"a negative bandwidth", kC2kCell, {{"RBW Index", "6"}, {"RBW", "-0.1"}}, Start("Lump"),
       "The resolution bandwidth does not fit the frequency range !", 7},
      {"windows too narrow for the range", kC2kCell,
       {{"Start Frequency", "0"}, {"Stop Frequency", "1000000"}, {"RBW Index", "0"}}, Start("Lump"),
       "The resolution bandwidth does not fit the frequency range !", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> params = Item().DefaultParams();
    SetParams(Item(), params, c.set);
    SequenceHarness h;
    Stage before(Groups(c.current));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), params);
    h.Expect(c.script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    // The commands are compared as a full list, which proves that nothing was sent to either
    // instrument after the reason to stop was found.
    EXPECT_EQ(SentCommands(h), CommandsIn(c.script));
    const StepRecord& last = LastStepOf(h, Item().Name());
    EXPECT_EQ(last.stepNumber, c.lastStep);
    EXPECT_EQ(last.stepResult, StepToTestEnd);
    EXPECT_TRUE(last.itemDone);
    EXPECT_EQ(Messages(h), (std::vector<std::string>{c.message}));
    // Not performed differs from failed here: the executed byte stays 0, and neither the passed
    // nor the failed counter moves.
    EXPECT_EQ(BlockAs<M>(h.Meas(item)).SpuriousExecuted, 0);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount, 0);
  }
}

// Every step that talks to the analyzer names it; the tester's step and the silent ones do not need to.
TEST(C2kSpurLimits, NamesTheAnalyzerOnEveryAnalyzerStep) {
  P p = DefaultsAs<P>(Item());
  std::strcpy(p.AuxDeviceName, "SpecAn2");
  // The steps are called one by one, so the earlier ones that would compute the window have not
  // run. Its fields are filled by hand to give the steps a window of 0.009 to 0.15 MHz.
  p.MaximumSpan = 2.0, p.TempStartFrequency = 0.009, p.TempStopFrequency = 0.15, p.StopFrequency = 0.15;
  for (int step : {0, 4, 8, 9, 10}) {
    SCOPED_TRACE(step);
    std::vector<uint8_t> params = BytesOf(p);
    SubModuleLink link;
    link.StepNumber = step;
    Item().Item()->ExecuteTest(&link, params.data());
    EXPECT_EQ(link.Aux1DeviceName, "SpecAn2");
    // A step that queued no command would prove nothing about the name, so the queue has to hold
    // something.
    EXPECT_FALSE(link.Aux1Commands.empty());
    EXPECT_FALSE(link.ItemDone);
  }
}

// A query step evaluated with no answer stores nothing; a missing identity counts as the larger model.
TEST(C2kSpurLimits, AStepWithoutAnAnswerStoresNothing) {
  P p = DefaultsAs<P>(Item());
  M before{};
  // Four different values, none of them zero, so that a field cleared or written by mistake
  // changes the bytes compared below.
  before.MaxSpurious = -50, before.TempSpurious = -60, before.MaxSpuriousFrequency = 1.5;
  before.TempSpuriousFrequency = 2.5;
  for (int step : {9, 10}) {
    SCOPED_TRACE(step);
    std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(before);
    SubModuleLink link;
    link.StepNumber = step;
    Item().Item()->EvaluateResult(&link, params.data(), meas.data());
    EXPECT_EQ(meas, BytesOf(before));
  }
  std::vector<uint8_t> params = BytesOf(p), meas = BytesOf(before);
  SubModuleLink link;
  link.StepNumber = 0;
  Item().Item()->EvaluateResult(&link, params.data(), meas.data());
  EXPECT_EQ(BlockAs<P>(params).SweepPoints, 30000);
  // Step 0 also sets the running maximum to -400 dBm, far below the levels used here, so the first
  // window with a reading replaces it.
  EXPECT_EQ(BlockAs<M>(meas).MaxSpurious, -400.0);
}

// The demo passes strictly below any limit, sets its bandwidth into the run's block and sweeps 225 MHz windows.
TEST(C2kSpurLimits, DemoStaysBelowTheLimit) {
  // The limits go down to -90 dBm, so a demo level drawn from a fixed range, and not relative to
  // the limit, would be found out.
  for (double limit : {-13.0, -74.0, -90.0}) {
    SCOPED_TRACE(limit);
    P p = DefaultsAs<P>(Item());
    p.SpuriousLimit = limit;
    p.StartFrequency = 30.0, p.StopFrequency = 1000.0;
    // The demo values are random; ten runs per limit make it likelier that a value drawn on the
    // wrong side is seen.
    for (int run = 0; run < 10; ++run) {
      SequenceHarness h;
      h.SetDemo(true);
      Stage before(Groups(kC2kCell));
      h.Add(&before, nullptr, {});
      const int item = h.Add(Item(), BytesOf(p));
      ASSERT_TRUE(h.Run());
      const P after = BlockAs<P>(h.Params(item));
      EXPECT_EQ(after.RbwIndex, 2);
      // 30000 points x 0.03 MHz / 4 = 225 MHz. From 30 to 1000 MHz that makes four full windows up
      // to 930 MHz and a last one of 70 MHz.
      EXPECT_EQ(after.MaximumSpan, 225.0);
      const M m = BlockAs<M>(h.Meas(item));
      // Strictly less: a level equal to the limit fails in the real run, so the demo must not
      // reach it either.
      EXPECT_LT(m.MaxSpurious, limit);
      EXPECT_GE(m.MaxSpuriousFrequency, 30.0);
      EXPECT_LE(m.MaxSpuriousFrequency, 1000.0);
      EXPECT_EQ(m.SpuriousPassed, 1);
      EXPECT_EQ(h.Link().PassedCount, 1);
      EXPECT_EQ(h.Link().FailedCount, 0);
    }
  }
}

TEST(C2kSpurLimits, ReportShowsTheMaximumAndItsFrequency) {
  M measured{};
  // The frequency has four decimals on purpose: the report rounds 123.4567 to the 123.457 expected
  // below.
  measured.MaxSpurious = -20.0, measured.MaxSpuriousFrequency = 123.4567, measured.SpuriousExecuted = 1;
  RecordingCanvas canvas;
  std::vector<uint8_t> params = Item().DefaultParams(), meas = BytesOf(measured);
  EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
  EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
  const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
  for (const char* t : {"CDMA2000  TX Spurious Emissions", " Max. power at  123.457 MHz"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
}

// The bandwidth list stores its position; the device name takes at most 9 characters.
TEST(C2kSpurLimits, DialogStoresTheBandwidthPosition) {
  std::vector<uint8_t> params = Item().DefaultParams();
  bool refused = false;
  std::string shown;
  ScopedDialogs host;
  // The script is queued before ConfigureTest is called, because that call runs the dialog from
  // beginning to end and returns when it is closed.
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    shown = s.GetText(26004);
    s.Select(26004, 4);
    // Ten characters, one more than is taken. OK must leave the dialog open, which is seen by the
    // session not having ended; the nine characters after it are accepted.
    s.SetText(7014, "Analyzer12");
    s.Click(kav::IDOK);
    refused = !s.Ended();
    s.SetText(7014, "Analyzer1");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Item().Item()->ConfigureTest(params.data());
  EXPECT_EQ(shown, "              1 kHz");
  EXPECT_TRUE(refused);
  const P p = BlockAs<P>(params);
  EXPECT_EQ(p.RbwIndex, 4);
  // The dialog stores the position alone: the bandwidth still has its default of 1 kHz although
  // position 4 was chosen, since the run derives it from the index.
  EXPECT_EQ(p.Rbw, 0.001);
  EXPECT_EQ(std::string(p.AuxDeviceName), "Analyzer1");
}

}  // namespace
