// "Test End" through the item harness: the three steps, the messages, the info dialog, the report block and its export variants, keys, dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "TestEndItem.h"
#include "TestEndTestSupport.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/Tick.h"

namespace {

using kav::control::EndOfTestParams;
using kav::control::EndOfTestResult;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::DefaultsAs;
using kav::test::ItemOrNull;
using kav::test::Marker;
using kav::test::ReportFixture;
using kav::test::ReportMode;
using kav::test::RunOutcomeItem;
using kav::test::SequenceHarness;

// The two colours a run can give the info dialog's background. Red stands for a failed test or for
// NAN results counted as failed, green for any other counted result; a run that counted nothing
// gives no colour.
constexpr uint32_t kGreen = kav::Rgb(0, 192, 0);
constexpr uint32_t kRed = kav::Rgb(192, 0, 0);

// Starts from the loaded item's own defaults and overwrites the four settings, so two blocks built
// here can be compared byte for byte. It needs the loaded item, so tests check ItemOrNull() before
// they call it.
std::vector<uint8_t> Params(bool autosave, bool autoClose, uint32_t closeMs, bool nanAsFailed) {
  EndOfTestParams p = DefaultsAs<EndOfTestParams>(*ItemOrNull());
  p.AutosaveActive = autosave;
  p.AutoCloseDialog = autoClose;
  p.CloseAfterTime = closeMs;
  p.NanCountsAsFailed = nanAsFailed;
  return BytesOf(p);
}

uint32_t CloseAfterTime(const std::vector<uint8_t>& params) { return BlockAs<EndOfTestParams>(params).CloseAfterTime; }

EndOfTestResult ResultOf(const std::vector<uint8_t>& meas) { return BlockAs<EndOfTestResult>(meas); }

// Builds a stored result without running the item. The value-initialised struct leaves the cut
// reason and position at 0, which means a run that was not cut short; CutBlock puts those two in
// afterwards. The arguments go passed, failed, NAN, and `ms` is the run time in milliseconds.
std::vector<uint8_t> MeasBlock(bool valid, const std::string& serial, int passed, int failed, int nan, uint32_t ms) {
  EndOfTestResult r{};
  r.PassedTests = passed;
  r.FailedTests = failed;
  r.NanTests = nan;
  r.Valid = valid;
  kav::CopyText(r.SerialNumber, sizeof r.SerialNumber, serial.c_str());
  r.SequenceTime = ms;
  return BytesOf(r);
}

TEST(EndOfTest, FixedNameSizesAndDefaults) {
  ASSERT_TRUE(ItemOrNull());
  TestItems* item = ItemOrNull()->Item();
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    // The language is switched while the same item stays loaded, so the name is read anew under
    // each one.
    kav::SetLanguage(language);
    EXPECT_EQ(ItemOrNull()->Name(), "Test End") << "the sequencer searches for this name in any language";
  }
  // The tests below compare English texts, so English is set again before this test goes on.
  kav::SetLanguage(kav::LangEnglish);
  // The name is copied with at most `length` characters, without a terminator when it fills them.
  for (int length : {8, 4}) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    item->GetName(buffer, length);
    // Reads one character past the copied ones: length 8 must give "Test End" and then the fill
    // character, length 4 "Test" and then the fill character. A terminator written at
    // buffer[length] would replace that x.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length) + 1), std::string("Test End").substr(0, length) + "x");
  }
  // A caller's empty or negative length and a missing buffer get nothing written.
  for (int length : {0, -1}) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    item->GetName(buffer, length);
    // All 16 bytes are compared, so a single terminator written for length 0 would show.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x')) << length;
  }
  // Nothing can be compared here; the call passes by returning without touching the null pointer.
  item->GetName(nullptr, 8);
  // Both sizes belong to the stored format: a changed field in either struct moves them. The
  // result's size is asked for with a null parameter block, so it must not depend on the
  // parameters.
  EXPECT_EQ(item->GetInitParamSize(), 12);
  EXPECT_EQ(item->GetMeasDataSize(nullptr), 276);
  std::vector<uint8_t> defaults = ItemOrNull()->DefaultParams();
  // The bytes B8 0B 00 00 at offset 4 are 0x0BB8 in little-endian order, the close time of 3000
  // ms. Of the flags one is on by default and the others are off.
  EXPECT_EQ(defaults, (std::vector<uint8_t>{1, 0, 0, 0, 0xB8, 0x0B, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(item->GetDescription(defaults.data()), nullptr);
}

// ---- A run through the three steps

struct OutcomeCase {
  // One run's counts and settings, followed by what the run must produce. The rows below fill the
  // fields by position, so a field added in the middle shifts every later value.
  const char* name;
  int passed, failed, nan;
  bool nanAsFailed;
  bool autosave;
  bool staleRequest;  // an earlier item left an autosave request behind
  // The wParam expected with UM_COUNT_YIELD: 0 for a device with a failed test, 1 otherwise. NAN
  // results do not change it, even when `nanAsFailed` turns the dialog red.
  kav::WPARAM yield;
  // nullopt means that the dialog's background callback runs and returns no colour, as in the row
  // where nothing was counted.
  std::optional<uint32_t> background;
  // Compared with whole report texts, so it has to match to the character. The wording changes
  // with the NAN count: with none it reads "0 Tests failed", otherwise "0 failed / 2 with NAN".
  const char* resultText;
};

const OutcomeCase kOutcomeCases[] = {
    {"FivePassedTwoNan", 5, 0, 2, false, true, false, 1, kGreen, "5 Tests passed / 0 failed / 2 with NAN"},
    // NAN counted as failed: red dialog and the failed autosave prefix, but the yield counts a passed device.
    {"FivePassedTwoNanCountedAsFailed", 5, 0, 2, true, true, false, 1, kRed, "5 Tests passed / 0 failed / 2 with NAN"},
    {"NothingCounted", 0, 0, 0, false, true, false, 1, std::nullopt, "0 Tests passed / 0 Tests failed"},
    {"OneFailed", 3, 1, 0, false, true, false, 0, kRed, "3 Tests passed / 1 Tests failed"},
    {"OnlyNanNotCounted", 0, 0, 1, false, true, false, 1, kGreen, "0 Tests passed / 0 failed / 1 with NAN"},
    {"OnlyNanCounted", 0, 0, 1, true, true, false, 1, kRed, "0 Tests passed / 0 failed / 1 with NAN"},
    // Without autosave no print or save is asked for, and step 0 clears a request left behind.
    {"AutosaveOffClearsAStaleRequest", 2, 0, 0, false, false, true, 1, kGreen, "2 Tests passed / 0 Tests failed"},
};

// Plays one row as a sequence of three items: one that leaves the counts behind, the test end, and
// a marker. What holds while the dialog is open is copied into `seen` by the dialog script and
// checked after the run, together with the steps, messages, link, stored block and report.
void RunOutcome(const OutcomeCase& c) {
  // The start lies 5 seconds back, so the run time has a known lower bound of 5000 ms without the
  // test having to wait.
  const uint32_t start = kav::GetTickCount() - 5000;
  RunOutcomeItem outcome({start, "SN-4711", c.passed, c.failed, c.nan, c.staleRequest});
  // The marker counts its runs. 0 while the dialog is open and 1 after the run shows that the
  // sequence waits for the dialog and then goes on.
  Marker tail("Tail");
  SequenceHarness h;
  h.Add(&outcome, nullptr, {});
  // Automatic close is off although a time of 3000 ms is set, so the dialog has to report a close
  // time of 0.
  const int end = h.Add(*ItemOrNull(), Params(c.autosave, false, 3000, c.nanAsFailed));
  h.Add(&tail, nullptr, {});

  // Several members start with values that no expected run gives, such as 99 ms and -1 tail runs.
  // If the dialog script is not called, the checks on them fail instead of passing on a leftover
  // 0.
  struct Seen {
    std::string caption, passed, failed, nan;
    std::optional<uint32_t> background;
    uint32_t autoCloseMs = 99;
    int tailRuns = -1;
    size_t stepsRecorded = 0;
    bool autosaveRequest = false;
    bool blockValid = false;
    size_t messagesSent = 0;
    bool itemKnowsItsDialog = false;
  } seen;
  // The cast is unchecked. It holds because the item class in EndOfTest.cpp derives from
  // TestEndItem with exactly this parameter type; a different base or template argument there has
  // to be followed here.
  auto* testEnd = static_cast<kav::control::TestEndItem<kav::control::EndOfTestParams>*>(ItemOrNull()->Item());
  // Queued before the run, because the dialog opens inside h.Run(). The script refers to local
  // variables of this function, which outlive the run.
  h.Dialogs().QueueDialog([&](kav::dlg::DialogSession& s) {
    seen.caption = s.Model().Caption();
    seen.passed = s.GetText(7008);
    seen.failed = s.GetText(7009);
    seen.nan = s.GetText(7010);
    // The value 12345 stands for a dialog without a background callback. It keeps that case apart
    // from a callback that returns no colour, which the row with nothing counted expects.
    seen.background = s.Model().background ? s.Model().background(s) : std::optional<uint32_t>(12345);
    seen.autoCloseMs = s.Model().autoCloseMs;
    seen.tailRuns = tail.runs;
    // The step that opened the dialog is still running and not yet recorded. The count is
    // therefore 3: one step of the outcome item and steps 0 and 1 of the test end.
    seen.stepsRecorded = h.Steps().size();
    seen.autosaveRequest = h.Link().AutosaveRequest;
    seen.blockValid = ResultOf(h.Meas(end)).Valid;
    seen.messagesSent = h.Port().Log().size();
    // The item has to point at the very model of the open dialog while it is shown; after the run
    // the pointer must be null again, so that nobody reaches a closed dialog through it.
    seen.itemKnowsItsDialog = testEnd->InfoDialog == &s.Model();
    s.Click(1);  // "Proceed"
    return s.Result();
  });
  ASSERT_TRUE(h.Run()) << h.Errors().front();

  // Three steps without commands; only the last ends the item.
  std::vector<std::pair<int, bool>> steps;
  // The harness records the steps of every item in the sequence, so those of the test end are
  // picked out by its index.
  for (const auto& s : h.Steps())
    if (s.itemIndex == end) {
      steps.emplace_back(s.stepNumber, s.itemDone);
      EXPECT_TRUE(s.commands.empty());
    }
  EXPECT_EQ(steps, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}}));
  EXPECT_EQ(tail.runs, 1);

  // The picture window hidden, then one device counted for the yield; both sent, not posted.
  const auto log = h.Port().Log();
  // An ASSERT, because the lines below index both entries. The order counts as well: first the
  // picture window, then the yield.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].message, kav::UM_SHOW_PICTURE);
  EXPECT_EQ(log[0].wParam, 0u);
  EXPECT_EQ(log[0].lParam, 0);
  EXPECT_FALSE(log[0].posted);
  EXPECT_EQ(log[1].message, kav::UM_COUNT_YIELD);
  // With 5 passed and 2 NAN counted as failed this is still 1, while the dialog of the same run is
  // red; with 3 passed and 1 failed it is 0.
  EXPECT_EQ(log[1].wParam, c.yield);
  EXPECT_EQ(log[1].lParam, 0);
  EXPECT_FALSE(log[1].posted);

  EXPECT_EQ(h.Link().CountNanAsFailed, c.nanAsFailed) << "the autosave naming reads it";
  // Equal to the setting in both directions: with autosave on the request is raised, with autosave
  // off a request from an earlier item is gone.
  EXPECT_EQ(h.Link().AutosaveRequest, c.autosave);
  const EndOfTestResult r = ResultOf(h.Meas(end));
  EXPECT_TRUE(r.Valid);
  EXPECT_EQ(r.PassedTests, c.passed);
  EXPECT_EQ(r.FailedTests, c.failed);
  EXPECT_EQ(r.NanTests, c.nan);
  EXPECT_STREQ(r.SerialNumber, "SN-4711");
  // The end is taken from the tick the item left in the link and not from a new clock reading, so
  // the comparison is exact however long the run took.
  EXPECT_EQ(r.SequenceTime, h.Link().SequenceEndTick - start);
  EXPECT_GE(r.SequenceTime, 5000u);

  // The dialog ran during the last step, after the block was filled and the messages
  // sent, and the run waited for it.
  EXPECT_EQ(seen.caption, "Info Dialog");
  EXPECT_EQ(seen.passed, std::to_string(c.passed));
  EXPECT_EQ(seen.failed, std::to_string(c.failed));
  EXPECT_EQ(seen.nan, std::to_string(c.nan));
  EXPECT_EQ(seen.background, c.background);
  EXPECT_EQ(seen.autoCloseMs, 0u);
  EXPECT_EQ(seen.tailRuns, 0);
  EXPECT_EQ(seen.stepsRecorded, 3u) << "the run outcome and two steps of the test end";
  EXPECT_EQ(seen.autosaveRequest, c.autosave);
  EXPECT_TRUE(seen.blockValid);
  EXPECT_EQ(seen.messagesSent, 2u);
  EXPECT_TRUE(seen.itemKnowsItsDialog);
  EXPECT_EQ(testEnd->InfoDialog, nullptr);
  const auto shown = h.Dialogs().Log();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "dialog");
  EXPECT_EQ(shown[0].result, kav::IDOK);

  // Drawn from the block the run stored, which ties the run to the report: counts and serial
  // number must come back out as text.
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  EXPECT_NE(std::find(texts.begin(), texts.end(), c.resultText), texts.end()) << c.resultText;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "MS Serial Number: SN-4711"), texts.end());
}

TEST(EndOfTest, RunFillsTheBlockSendsTheMessagesAndWaitsForTheInfoDialog) {
  ASSERT_TRUE(ItemOrNull());
  for (const OutcomeCase& c : kOutcomeCases) {
    SCOPED_TRACE(c.name);
    RunOutcome(c);
  }
}

// `closeMs` is the configured time and `dialogCloseMs` the one the open dialog carries. They
// differ when automatic close is off, where 3000 becomes 0.
struct CloseCase {
  const char* name;
  bool autoClose;
  uint32_t closeMs;
  uint32_t dialogCloseMs;
};

const CloseCase kCloseCases[] = {
    {"AutoClose3000", true, 3000, 3000},
    {"Proceed3000", false, 3000, 0},
    {"AutoClose60000", true, 60000, 60000},
};

// Runs one passed test and the test end, and has the script act as the dialog's timer or as the
// operator. Both ways must end in the same result, IDOK.
void RunClose(const CloseCase& c) {
  RunOutcomeItem outcome({kav::GetTickCount(), "", 1, 0, 0});
  SequenceHarness h;
  h.Add(&outcome, nullptr, {});
  h.Add(*ItemOrNull(), Params(true, c.autoClose, c.closeMs, false));
  uint32_t closeMs = 99;
  int closeId = 0;
  h.Dialogs().QueueDialog([&](kav::dlg::DialogSession& s) {
    closeMs = s.Model().autoCloseMs;
    closeId = s.Model().autoCloseId;
    // With a close time set, the script presses the button the timer would press; without one it
    // presses "Proceed", which has the id 1.
    s.Click(closeMs > 0 ? s.Model().autoCloseId : 1);
    return s.Result();
  });
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(closeMs, c.dialogCloseMs);
  // Expected in every row, so the model names its closing button even when no timer runs.
  EXPECT_EQ(closeId, 1) << "the timer closes as \"Proceed\" does";
  ASSERT_EQ(h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(h.Dialogs().Log()[0].result, kav::IDOK);
}

// With automatic close the dialog's timer ends it as "Proceed" would; without, the
// run waits for "Proceed".
TEST(EndOfTest, InfoDialogClosesByTimerOrByProceed) {
  ASSERT_TRUE(ItemOrNull());
  for (const CloseCase& c : kCloseCases) {
    SCOPED_TRACE(c.name);
    RunClose(c);
  }
}

// The sequencer's jump to the test end (StepResult 4) still fills the block and shows the dialog.
TEST(EndOfTest, AJumpToTheTestEndStillFillsTheBlock) {
  ASSERT_TRUE(ItemOrNull());
  // Reports one failed test, asks for the jump to the test end and gives "no answer" as the
  // reason. It stands first in the sequence, at index 0.
  RunOutcomeItem failing({kav::GetTickCount(), "SN-1", 0, 1, 0, false, StepToTestEnd, RunCutNoAnswer}, "Failing");
  Marker skipped("Skipped");
  SequenceHarness h;
  h.Add(&failing, nullptr, {});
  h.Add(&skipped, nullptr, {});
  const int end = h.Add(*ItemOrNull(), Params(true, false, 3000, false));
  ASSERT_TRUE(h.Run());
  // Checks the order together with the selection: the jump leaves out the marker between the two
  // items and still runs the test end as a normal item.
  EXPECT_EQ(h.ItemsRun(), (std::vector<std::string>{"Failing", "Test End"}));
  EXPECT_EQ(skipped.runs, 0);
  EXPECT_TRUE(ResultOf(h.Meas(end)).Valid);
  EXPECT_EQ(ResultOf(h.Meas(end)).FailedTests, 1);
  EXPECT_EQ(ResultOf(h.Meas(end)).CutReason, RunCutNoAnswer) << "the report names why the run ended early";
  // The position counts from 0, and the report adds one: position 2 is shown as "test 3". The 0
  // here is therefore the failing item itself.
  EXPECT_EQ(ResultOf(h.Meas(end)).CutPosition, 0);
  ASSERT_EQ(h.Dialogs().Log().size(), 1u);
  EXPECT_EQ(h.Dialogs().Log()[0].text, "Info Dialog");
}

// Demo mode takes the same three steps.
TEST(EndOfTest, DemoResultDoesWhatTheEvaluationDoes) {
  ASSERT_TRUE(ItemOrNull());
  RunOutcomeItem outcome({kav::GetTickCount(), "DEMO-1", 4, 1, 0});
  SequenceHarness h;
  // Set before the items run, so the whole sequence, the outcome item included, goes through demo
  // mode.
  h.SetDemo(true);
  h.Add(&outcome, nullptr, {});
  const int end = h.Add(*ItemOrNull(), Params(true, false, 3000, false));
  h.Dialogs().QueueDialog([](kav::dlg::DialogSession& s) {
    s.Click(1);
    return s.Result();
  });
  ASSERT_TRUE(h.Run());
  const EndOfTestResult r = ResultOf(h.Meas(end));
  EXPECT_TRUE(r.Valid);
  EXPECT_EQ(r.PassedTests, 4);
  EXPECT_EQ(r.FailedTests, 1);
  EXPECT_STREQ(r.SerialNumber, "DEMO-1");
  EXPECT_TRUE(h.Link().AutosaveRequest);
  ASSERT_EQ(h.Port().Log().size(), 2u);
  // The second message is the yield count. One of the five tests failed, so it carries 0 in demo
  // mode too.
  EXPECT_EQ(h.Port().Log()[1].wParam, 0u);
  EXPECT_EQ(h.Dialogs().Log().size(), 1u);
}

// The run time is an unsigned difference: a tick count that wrapped during the run still
// gives the time since the start.
TEST(EndOfTest, RunTimeAcrossATickWrap) {
  ASSERT_TRUE(ItemOrNull());
  const uint32_t start = 0xFFFFFF00u;  // 256 ms before the counter wraps
  const uint32_t before = kav::GetTickCount();
  // If the counter already stood at or above `start`, no wrap would lie between start and end, and
  // the difference would not be the case meant here.
  if (before >= start) GTEST_SKIP() << "the tick count itself is about to wrap";
  RunOutcomeItem outcome({start, "", 1, 0, 0});
  SequenceHarness h;
  h.Add(&outcome, nullptr, {});
  const int end = h.Add(*ItemOrNull(), Params(false, false, 3000, false));
  ASSERT_TRUE(h.Run());
  const uint32_t after = kav::GetTickCount();
  const uint32_t time = ResultOf(h.Meas(end)).SequenceTime;
  // The time is the end tick minus 0xFFFFFF00, which in 32 bits is the end tick plus 256. An end
  // tick of 10000 gives 10256, and taking 256 off gives the tick back. It must lie between the
  // clock readings before and after the run.
  EXPECT_GE(time - 256u, before);
  EXPECT_LE(time - 256u, after);
  EXPECT_EQ(h.Link().SequenceEndTick, time - 256u);
}

// A serial number longer than the field is cut to 255 characters, and the report line
// holds it whole whatever its length.
TEST(EndOfTest, LongSerialNumbersAreCutToTheFieldAndReportedWhole) {
  ASSERT_TRUE(ItemOrNull());
  const std::string serial(300, '7');
  RunOutcomeItem outcome({kav::GetTickCount(), serial, 1, 0, 0});
  SequenceHarness h;
  h.Add(&outcome, nullptr, {});
  const int end = h.Add(*ItemOrNull(), Params(false, false, 3000, false));
  ASSERT_TRUE(h.Run());
  const EndOfTestResult r = ResultOf(h.Meas(end));
  // Takes exactly 255 characters without looking for a terminator; the next line then checks the
  // terminator by itself in the last byte of the field.
  EXPECT_EQ(std::string(r.SerialNumber, 255), serial.substr(0, 255));
  EXPECT_EQ(r.SerialNumber[255], 0);
  EXPECT_EQ(r.CutReason, 0) << "a run that was not cut short leaves the bytes 0";
  EXPECT_EQ(r.CutPosition, 0);
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  ASSERT_FALSE(texts.empty());
  // The label's 18 characters and the 255 of the number make a line of 273, longer than the field
  // itself. A line buffer sized like the field would cut it.
  EXPECT_EQ(texts[0], "MS Serial Number: " + serial.substr(0, 255));
}

// ---- The report block: screen and the export variants

struct ReportCase {
  // One stored block, the way it is put out, and the exact calls that must follow, in order.
  // `endLine` is the line counter afterwards, from which the next report block goes on.
  const char* name;
  ReportMode mode;
  std::vector<uint8_t> meas;
  std::vector<std::string> expected;  // screen: rect and text calls; export: the exporter's calls
  int endLine;
};

// Sends the block through DisplayResult once and compares the calls on the side that is meant to
// be used. The other side must stay untouched: a screen view exports nothing, an export draws
// nothing.
void CheckReport(const ReportCase& c) {
  ReportFixture f(c.mode);
  std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
  std::vector<uint8_t> meas = c.meas;
  // True says that part 0 is the last part, so the whole summary is one block.
  EXPECT_TRUE(ItemOrNull()->Item()->DisplayResult(&f.link, params.data(), meas.data(), 0));
  if (c.mode == ReportMode::Screen) {
    std::vector<std::string> drawn;
    // Keeps the calls that begin with "text " or "rect "; other drawing calls are not part of the
    // comparison.
    for (const std::string& call : f.surface.Calls())
      if (call.rfind("text ", 0) == 0 || call.rfind("rect ", 0) == 0) drawn.push_back(call);
    EXPECT_EQ(drawn, c.expected);
    EXPECT_TRUE(f.exporter.calls.empty());
  } else {
    EXPECT_EQ(f.exporter.calls, c.expected);
    EXPECT_TRUE(f.surface.Calls().empty()) << "an export draws nothing";
  }
  EXPECT_EQ(f.link.Canvas.CurrentLine, c.endLine);
}

// Built while the program starts, before any test has loaded the item. That works because
// MeasBlock, unlike Params, does not ask for the item. Its 12345 ms appear as 12.3 seconds.
const std::vector<uint8_t> kFull = MeasBlock(true, "SN-42", 5, 0, 2, 12345);

// A result of 2 passed, 1 failed and 1.0 seconds without a serial number, cut short for `reason`
// at the zero-based item `position`. The two values are written at their offsets with their stored
// widths, one byte for the reason and two for the position.
std::vector<uint8_t> CutBlock(int reason, uint16_t position) {
  std::vector<uint8_t> meas = MeasBlock(true, "", 2, 1, 0, 1000);
  kav::test::Put<uint8_t>(meas, offsetof(EndOfTestResult, CutReason), static_cast<uint8_t>(reason));
  kav::test::Put<uint16_t>(meas, offsetof(EndOfTestResult, CutPosition), position);
  return meas;
}

TEST(EndOfTest, ReportDrawsOrExportsTheSummary) {
  ASSERT_TRUE(ItemOrNull());
  const ReportCase cases[] = {
      {"ScreenPassed", ReportMode::Screen, MeasBlock(true, "SN-42", 5, 0, 0, 12345),
       {"rect 10 17 640 20 fill C0C0C0", "text 10 20 000000 \"MS Serial Number: SN-42\"",
        "text 10 40 000000 \"Result:\"", "text 392 40 000000 \"5 Tests passed / 0 Tests failed\"",
        "text 10 60 000000 \"(Execution Time: 12.3 Seconds)\""},
       4},
      // No serial number: no line for it, but the line is still counted.
      {"ScreenWithNanWithoutSerial", ReportMode::Screen, MeasBlock(true, "", 5, 0, 2, 999),
       {"rect 10 17 640 20 fill C0C0C0", "text 10 40 000000 \"Result:\"",
        "text 336 40 000000 \"5 Tests passed / 0 failed / 2 with NAN\"",
        "text 10 60 000000 \"(Execution Time: 1.0 Seconds)\""},
       4},
      // A run that never reached the test end: only the execution time line, with 0.0 seconds.
      {"ScreenNotRun", ReportMode::Screen, std::vector<uint8_t>(sizeof(EndOfTestResult), 0),
       {"rect 10 17 640 20 fill C0C0C0", "text 10 40 000000 \"Result:\"",
        "text 10 60 000000 \"(Execution Time: 0.0 Seconds)\""},
       4},
      {"TextExport", ReportMode::TextExport, kFull,
       {"name 1 MS Serial Number: SN-42", "header 2 Result:=5 Tests passed / 0 failed / 2 with NAN",
        "name 4 (Execution Time: 12.3 Seconds)"},
       5},
      {"HtmlExportIsATextExport", ReportMode::HtmlExport, kFull,
       {"name 1 MS Serial Number: SN-42", "header 2 Result:=5 Tests passed / 0 failed / 2 with NAN",
        "name 4 (Execution Time: 12.3 Seconds)"},
       5},
      {"TextExportWithoutSerial", ReportMode::TextExport, MeasBlock(true, "", 1, 0, 0, 1000),
       {"header 2 Result:=1 Tests passed / 0 Tests failed", "name 4 (Execution Time: 1.0 Seconds)"}, 5},
      {"XmlExport", ReportMode::XmlExport, kFull,
       {"header 1 MS Serial Number:=SN-42", "header 3 Tests passed=5", "header 4 Tests failed=0",
        "header 5 Tests with NANs=2", "header 7 Execution Time=12.3"},
       9},
      {"XmlExportNotRun", ReportMode::XmlExport, std::vector<uint8_t>(sizeof(EndOfTestResult), 0),
       {"header 3 Execution Time=0.0"}, 5},
      {"ExportWithoutSwitchOnlyCounts", ReportMode::ExportWithoutSwitch, kFull, {}, 4},
      // A run cut short says which test ended it and why, on a line of its own.
      {"ScreenCutByNoAnswer", ReportMode::Screen, CutBlock(RunCutNoAnswer, 2),
       {"rect 10 17 640 20 fill C0C0C0", "text 10 40 000000 \"Result:\"",
        "text 392 40 000000 \"2 Tests passed / 1 Tests failed\"",
        "text 10 60 000000 \"Run ended early at test 3: no answer came\"",
        "text 10 80 000000 \"(Execution Time: 1.0 Seconds)\""},
       5},
      {"TextExportCutByTheItem", ReportMode::TextExport, CutBlock(RunCutItemStop, 0),
       {"header 2 Result:=2 Tests passed / 1 Tests failed",
        "name 4 Run ended early at test 1: the test stopped on an error", "name 5 (Execution Time: 1.0 Seconds)"},
       6},
      {"XmlExportCut", ReportMode::XmlExport, CutBlock(RunCutNoAnswer, 6),
       {"header 2 Tests passed=2", "header 3 Tests failed=1", "header 4 Tests with NANs=0",
        "header 6 Run ended early=Run ended early at test 7: no answer came", "header 8 Execution Time=1.0"},
       10},
      // A lost connection names the device that was found gone.
      {"ScreenCutByTheTesterLost", ReportMode::Screen, CutBlock(RunCutLostTester, 2),
       {"rect 10 17 640 20 fill C0C0C0", "text 10 40 000000 \"Result:\"",
        "text 392 40 000000 \"2 Tests passed / 1 Tests failed\"",
        "text 10 60 000000 \"Run ended early at test 3: the connection to Dorn was lost\"",
        "text 10 80 000000 \"(Execution Time: 1.0 Seconds)\""},
       5},
      {"TextExportCutByAux1Lost", ReportMode::TextExport, CutBlock(RunCutLostAux1, 0),
       {"header 2 Result:=2 Tests passed / 1 Tests failed",
        "name 4 Run ended early at test 1: the connection to Auxiliary 1 was lost", "name 5 (Execution Time: 1.0 Seconds)"},
       6},
      {"XmlExportCutByAux2Lost", ReportMode::XmlExport, CutBlock(RunCutLostAux2, 6),
       {"header 2 Tests passed=2", "header 3 Tests failed=1", "header 4 Tests with NANs=0",
        "header 6 Run ended early=Run ended early at test 7: the connection to Auxiliary 2 was lost",
        "header 8 Execution Time=1.0"},
       10},
      {"UnknownReasonShowsNothing", ReportMode::TextExport, CutBlock(9, 2),
       {"header 2 Result:=2 Tests passed / 1 Tests failed", "name 4 (Execution Time: 1.0 Seconds)"}, 5},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReport(c);
  }
}

// On a screen the result line's fonts (twice the others' height) are higher than a line once
// their descenders count: their texts stand on the line's bottom, so that the line below starts
// no less than their full height under their top. The lines counted stay as they are, so pages
// and exports do not change.
TEST(EndOfTest, TheResultLinesDescendersStayClearOfTheLineBelow) {
  ASSERT_TRUE(ItemOrNull());
  struct Case {
    const char* name;
    int labelHeight;  // the full heights of "Result:" and of the counts beside it
    int countsHeight;
  } cases[] = {{"both higher than the line", 26, 24}, {"only the label", 23, 18}, {"as high as the line", 20, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportFixture f(ReportMode::Screen);
    // The label "Result:" is drawn in font 5 and the counts in font 3. Changing their heights in
    // the fixture moves the texts without a real font being involved.
    f.fonts[5].height = c.labelHeight;
    f.fonts[3].height = c.countsHeight;
    std::vector<uint8_t> params = ItemOrNull()->DefaultParams();
    std::vector<uint8_t> meas = MeasBlock(true, "SN-42", 5, 0, 0, 12345);
    EXPECT_TRUE(ItemOrNull()->Item()->DisplayResult(&f.link, params.data(), meas.data(), 0));
    // Returns the y of the first drawn text that begins with `text`; the quote in front ties the
    // match to the beginning. A text that is not found fails the test and gives 0, so the lines
    // below can still run.
    auto topOf = [&f](const std::string& text) {
      for (const std::string& call : f.surface.CallsStartingWith("text ")) {
        int x = 0, y = 0;
        if (call.find("\"" + text) != std::string::npos && std::sscanf(call.c_str(), "text %d %d", &x, &y) == 2) return y;
      }
      ADD_FAILURE() << "no text " << text;
      return 0;
    };
    const int lineBelow = topOf("(Execution Time");
    const int line = f.link.Canvas.LineHeight;
    // The line below does not move to make room: it stays at three line heights, 60 with lines of
    // 20.
    EXPECT_EQ(lineBelow, 3 * line);
    EXPECT_GE(lineBelow - topOf("Result:"), c.labelHeight);
    EXPECT_GE(lineBelow - topOf("5 Tests passed"), c.countsHeight);
    // Within their line as far as they can be: lower only where the line has room.
    EXPECT_EQ(topOf("Result:"), std::min(2 * line, lineBelow - c.labelHeight));
    // With lines of 20 the line below starts at 60. Counts 24 high stand at 60 - 24 = 36, above
    // their line's top of 40; counts 18 high would fit at 42 but stay at 40.
    EXPECT_EQ(topOf("5 Tests passed"), std::min(2 * line, lineBelow - c.countsHeight));
    EXPECT_EQ(f.link.Canvas.CurrentLine, 4);
  }
}

// ---- Keys and layout

TEST(EndOfTest, StoresItsKeysInOrder) {
  ASSERT_TRUE(ItemOrNull());
  TestItems* item = ItemOrNull()->Item();
  SubModuleLink link;
  // Autosave, automatic close and close time differ from one another or from the defaults, so a
  // value stored under a neighbouring key is likely to show.
  std::vector<uint8_t> params = Params(false, true, 7000, true);
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags,
            (kav::StringList{"Autosave_Active", "Auto_Close_Dialog", "Close_After_Time", "NAN_Counts_As_Failed"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"0", "1", "7000", "1"}));

  std::vector<uint8_t> meas = MeasBlock(true, "SN-42", 5, 1, 2, 12345);
  // Emptied between two saves, so the lists hold the keys of one save and can be compared whole.
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  // The NAN count comes last, apart from the other two counts. The order is part of what is
  // checked, so a new key belongs behind these.
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Number_of_Passed_Tests", "Number_of_Failed_Tests", "Valid",
                                             "Serial_Number", "Sequence_Time", "Number_of_Tests_with_NAN"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"5", "1", "1", "SN-42", "12345", "2"}));

  // The cut of a run is stored only where there was one, behind the keys a whole run writes.
  meas = CutBlock(RunCutItemStop, 4);
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  // An ASSERT, because entries 6 and 7 are read next; a run that was not cut writes 6 keys and has
  // no such entries.
  ASSERT_EQ(link.ParamTags.size(), 8u);
  EXPECT_EQ(link.ParamTags[6], "Run_Cut_Short_Reason");
  EXPECT_EQ(link.ParamTags[7], "Run_Cut_Short_Item");
  EXPECT_EQ(link.ParamValues[6], "2");
  EXPECT_EQ(link.ParamValues[7], "4");
  std::vector<uint8_t> loaded(sizeof(EndOfTestResult), 0);
  item->LoadMeasdata(&link, params.data(), loaded.data());
  // Loads from the keys just saved into a zeroed block and compares every byte, so reason and
  // position have to survive the way through text.
  EXPECT_EQ(loaded, meas);
}

// The keys land at the documented offsets of the stored blocks; missing keys read as 0,
// and the serial number is read with the limit 256.
TEST(EndOfTest, KeysFillTheDocumentedOffsets) {
  ASSERT_TRUE(ItemOrNull());
  TestItems* item = ItemOrNull()->Item();
  SubModuleLink link;
  link.ClearParams();
  link.ParamDefaults = true;
  // The one key given. The other settings must come out as 0 and not as the item's defaults, which
  // the zeroed expected block shows.
  link.AddParam("Close_After_Time", "5000");
  std::vector<uint8_t> params(sizeof(EndOfTestParams), 0);
  item->LoadParameter(&link, params.data());
  EndOfTestParams expectedParams{};
  expectedParams.CloseAfterTime = 5000;
  EXPECT_EQ(params, BytesOf(expectedParams));

  link.ClearParams();
  link.ParamDefaults = true;
  // The numbers are chosen for their width: 258 is 0x0102 and needs two bytes, -1 fills every byte
  // of its field, and 65536 for the time would be 0 in 16 bits. A field read too narrow would
  // differ.
  link.AddParam("Number_of_Passed_Tests", "258");
  link.AddParam("Number_of_Failed_Tests", "-1");
  link.AddParam("Valid", "1");
  link.AddParam("Serial_Number", std::string(300, 'S'));
  link.AddParam("Sequence_Time", "65536");
  link.AddParam("Number_of_Tests_with_NAN", "3");
  std::vector<uint8_t> meas(sizeof(EndOfTestResult), 0);
  item->LoadMeasdata(&link, params.data(), meas.data());
  EndOfTestResult expectedMeas{};
  expectedMeas.PassedTests = 258;
  expectedMeas.FailedTests = -1;
  expectedMeas.Valid = 1;
  // Of the 300 characters given 255 are kept; the last byte of the field stays 0 from the
  // initialisation as the terminator.
  std::memset(expectedMeas.SerialNumber, 'S', 255);
  expectedMeas.SequenceTime = 65536;
  expectedMeas.NanTests = 3;
  EXPECT_EQ(meas, BytesOf(expectedMeas)) << "every other byte stays 0";
}

// The format strings of the table take the same arguments in both languages.
TEST(EndOfTest, FormatTextsTakeTheSameArgumentsInBothLanguages) {
  ASSERT_TRUE(ItemOrNull());
  // Collects the conversion letters of a format text in order, passing over flags, width and
  // precision: "%.1f" gives "f". A doubled percent sign would give "%" and a length modifier its
  // own letter, so either one in a text would show as a difference.
  auto conversions = [](const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
      if (*p != '%') continue;
      ++p;
      while (*p && std::strchr("-+ #0123456789.", *p)) ++p;
      // A text that ends inside a conversion stops here; otherwise the loop's own step would move
      // past the terminator.
      if (!*p) break;
      out += *p;
    }
    return out;
  };
  // The letters each text must contain, in the order in which the code passes its arguments. A
  // translation that swaps or drops a conversion would make the formatting read the wrong
  // argument.
  const std::vector<std::pair<int, std::string>> formats = {
      {IDS_RESULT_COUNTS, "ii"}, {IDS_SERIAL_LINE, "s"}, {IDS_EXECUTION_LINE, "f"}, {IDS_RESULT_COUNTS_NAN, "iii"}};
  for (const auto& [id, expected] : formats) {
    EXPECT_EQ(conversions(kav::FindString(ItemOrNull()->Module(), id, kav::LangEnglish)), expected) << id;
    EXPECT_EQ(conversions(kav::FindString(ItemOrNull()->Module(), id, kav::LangGerman)), expected) << id;
  }
}

// ---- The configuration dialog

TEST(EndOfTest, DialogStoresSecondsAsMillisecondsAndChecksTheRange) {
  ASSERT_TRUE(ItemOrNull());
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = Params(true, false, 3500, false);
  std::string caption, shownSeconds;
  std::vector<std::string> refusals;
  // Starts as true, so the later check fails if the script is not called.
  bool hasExtendedControls = true;
  dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    shownSeconds = s.GetText(30009);
    hasExtendedControls = s.Model().Find(7014) != nullptr;
    // The range holds also while the dialog does not close by itself.
    for (const char* bad : {"0", "61", "abc"}) {
      // 0 and 61 lie just outside the range of 1 to 60 seconds, and "abc" is no number at all.
      // Each must keep the dialog open, put the focus back on the field and give its message.
      s.SetText(30009, bad);
      EXPECT_FALSE(s.Ok()) << bad;
      EXPECT_EQ(s.Focus(), 30009);
      refusals.push_back(s.LastError());
    }
    // The upper end of the range is still accepted and is stored as 60 * 1000 = 60000 ms.
    s.SetText(30009, "60");
    s.SetCheck(30003, false);
    s.SetCheck(30010, true);
    s.SetCheck(30008, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(caption, "Configure Test End");
  EXPECT_EQ(shownSeconds, "3") << "whole seconds";
  EXPECT_FALSE(hasExtendedControls);
  EXPECT_EQ(refusals, (std::vector<std::string>{kav::dlg::MsgIntegerRange(1, 60), kav::dlg::MsgIntegerRange(1, 60),
                                                kav::dlg::MsgEnterInteger()}));
  // The whole block is compared, so the refused entries must have left nothing behind.
  EXPECT_EQ(params, Params(false, true, 60000, true));
}

TEST(EndOfTest, DialogKeepsTheBlockOnCancelAndRoundsToWholeSecondsOnOk) {
  ASSERT_TRUE(ItemOrNull());
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = Params(true, false, 3500, false);
  const std::vector<uint8_t> before = params;
  dialogs->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(30009, "9");
    s.SetCheck(30008, true);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  // The changed time and the changed check box are both dropped, and the 3500 ms keep their half
  // second, since nothing is written back.
  EXPECT_EQ(params, before);
  // OK without any entry still rewrites the time: 3500 ms were shown as 3 seconds, and 3 seconds
  // go back as 3000 ms.
  dialogs->QueueDialog([](kav::dlg::DialogSession& s) {
    s.Click(kav::IDOK);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(CloseAfterTime(params), 3000u) << "the dialog works in whole seconds";
}

}  // namespace
