// "Get Time Stamp": stamps across occurrences and runs, the tick arithmetic, the report lines, keys and the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ControlTicks.h"
#include "ItemHarness.h"
#include "ItemStrings.h"
#include "ItemTestKit.h"
#include "TimeMarkBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"

namespace {

using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::ItemOrNull;
using kav::test::ManualClock;
using kav::test::SequenceHarness;
using kav::test::StandIn;
using timemark::kSinceLastStamp;
using timemark::kSinceStart;
using timemark::TimeMarkParams;
using timemark::TimeMarkResult;

constexpr uint32_t kBoth = kSinceStart | kSinceLastStamp;
// The remark's edit control.
constexpr int kRemarkEdit = 7017;

// The defaults with `selected` lines and, when given, `remark` (one filling the field gets no terminator).
std::vector<uint8_t> Params(uint32_t selected, const std::string& remark = "") {
  TimeMarkParams p = kav::test::DefaultsAs<TimeMarkParams>(*ItemOrNull());
  if (!remark.empty()) {
    std::memset(p.Remark, 0, sizeof p.Remark);
    std::memcpy(p.Remark, remark.data(), std::min(remark.size(), sizeof p.Remark));
  }
  p.SelectedItems = selected;
  return BytesOf(p);
}

TimeMarkResult StampOf(const std::vector<uint8_t>& meas) { return BlockAs<TimeMarkResult>(meas); }

std::vector<uint8_t> MeasBlock(uint32_t elapsed, uint32_t block, uint8_t available, uint8_t executed) {
  return BytesOf(TimeMarkResult{elapsed, block, available, executed, {}});
}

// One run that starts at tick `start` and takes a stamp of `selected` lines at each of `ticks`: the
// clock stands at a stamp's tick while it runs, so each stamp reads exactly the tick named for it.
struct StampRun {
  std::vector<TimeMarkResult> stamps;
  std::vector<std::string> report;  // the texts drawn
};
StampRun RunStamps(uint32_t start, const std::vector<uint32_t>& ticks, uint32_t selected, bool demo = false) {
  ManualClock clock(start);
  StandIn runStart("Run Start", [start](SubModuleLink& l) { l.SequenceStartTick = start; });
  std::vector<StandIn> clockAt;
  clockAt.reserve(ticks.size());
  for (uint32_t tick : ticks) clockAt.emplace_back("Clock", [&clock, tick](SubModuleLink&) { clock.Set(tick); });
  SequenceHarness h;
  h.SetDemo(demo);
  h.Add(&runStart, nullptr, {});
  std::vector<int> stamps;
  for (StandIn& at : clockAt) {
    h.Add(&at, nullptr, {});
    stamps.push_back(h.Add(*ItemOrNull(), Params(selected)));
  }
  StampRun run;
  EXPECT_TRUE(h.Run());
  for (int index : stamps) run.stamps.push_back(StampOf(h.Meas(index)));
  run.report = kav::test::ReportTexts(h.DrawReport());
  return run;
}

// Every case starts its runs at ticks of its own: the item keeps the last stamp across runs and tests,
// and knows a run by its start tick.

TEST(TimeMark, NameSizesDefaultsAndDescription) {
  ASSERT_TRUE(ItemOrNull());
  TestItems* item = ItemOrNull()->Item();
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    EXPECT_EQ(ItemOrNull()->Name(), "Get Time Stamp") << "sequence files name the item so";
    std::vector<uint8_t> defaults = ItemOrNull()->DefaultParams();
    EXPECT_STREQ(reinterpret_cast<const char*>(defaults.data()), "Enter your description here");
    EXPECT_EQ(item->GetDescription(defaults.data()), nullptr) << "the default description means none";
  }
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_EQ(item->GetInitParamSize(), static_cast<int>(sizeof(TimeMarkParams)));
  EXPECT_EQ(item->GetMeasDataSize(nullptr), static_cast<int>(sizeof(TimeMarkResult)));
  EXPECT_EQ(kav::test::DefaultsAs<TimeMarkParams>(*ItemOrNull()).SelectedItems, kSinceStart);

  std::vector<uint8_t> custom = Params(kSinceStart, "Before the call");
  EXPECT_STREQ(item->GetDescription(custom.data()), "Before the call");
  // A remark filling its field without terminator (a damaged file) is shown up to the field's end.
  std::vector<uint8_t> full = Params(kSinceStart, std::string(80, 'r'));
  const char* description = item->GetDescription(full.data());
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(std::string(description), std::string(80, 'r'));
}

// Two occurrences share the item's last stamp: the second measures from the first.
TEST(TimeMark, SecondStampOfARunMeasuresFromTheFirst) {
  ASSERT_TRUE(ItemOrNull());
  const StampRun run = RunStamps(5000, {6000, 6250}, kSinceLastStamp);
  ASSERT_EQ(run.stamps.size(), 2u);
  const TimeMarkResult& a = run.stamps[0];
  const TimeMarkResult& b = run.stamps[1];
  EXPECT_EQ(a.StampExecuted, 1);
  EXPECT_EQ(a.BlockTimeAvailable, 0) << "the first stamp of a run has no block time";
  EXPECT_EQ(a.BlockTime, 0u);
  EXPECT_EQ(a.ElapsedTime, 1000u);
  EXPECT_EQ(b.StampExecuted, 1);
  EXPECT_EQ(b.BlockTimeAvailable, 1);
  EXPECT_EQ(b.BlockTime, 250u);
  EXPECT_EQ(b.ElapsedTime, 1250u);
  EXPECT_EQ(b.BlockTime, b.ElapsedTime - a.ElapsedTime);

  // Asked only for the block time, the first stamp shows the time since the start instead.
  EXPECT_EQ(run.report, (std::vector<std::string>{"Testtime (since start):", "1000 ms", "Testtime (last block) :",
                                                  "250 ms"}));
}

// A stamp in the same millisecond as the one before has no block time.
TEST(TimeMark, StampInTheSameMillisecondHasNoBlockTime) {
  ASSERT_TRUE(ItemOrNull());
  const StampRun run = RunStamps(7000, {7400, 7400}, kBoth);
  ASSERT_EQ(run.stamps.size(), 2u);
  EXPECT_EQ(run.stamps[1].StampExecuted, 1);
  EXPECT_EQ(run.stamps[1].BlockTimeAvailable, 0);
  EXPECT_EQ(run.stamps[1].BlockTime, 0u);
  EXPECT_EQ(run.stamps[1].ElapsedTime, 400u);
}

// A new run is known by its start tick: its first stamp does not measure from the last
// stamp of the run before, although that stamp lies between the new start and now.
TEST(TimeMark, FirstStampOfTheNextRunHasNoBlockTime) {
  ASSERT_TRUE(ItemOrNull());
  const StampRun first = RunStamps(10000, {13000}, kBoth);
  ASSERT_EQ(first.stamps.size(), 1u);
  EXPECT_EQ(first.stamps[0].StampExecuted, 1);

  const StampRun next = RunStamps(12500, {13100}, kBoth);
  ASSERT_EQ(next.stamps.size(), 1u);
  const TimeMarkResult& s = next.stamps[0];
  EXPECT_EQ(s.StampExecuted, 1);
  EXPECT_EQ(s.BlockTimeAvailable, 0);
  EXPECT_EQ(s.ElapsedTime, 600u) << "measured from this run's start";
}

// The tick count wrapped after the run started: the elapsed time is an unsigned
// difference, and the second stamp still gets its block time.
TEST(TimeMark, StampsAcrossATickWrap) {
  ASSERT_TRUE(ItemOrNull());
  struct WrapCase {
    const char* name;
    uint32_t start, first, second;
    uint32_t firstElapsed, secondElapsed;
  };
  const WrapCase cases[] = {
      {"WrapBeforeBothStamps", 0xFFFFFFF0u, 0x100u, 0x180u, 0x110u, 0x190u},
      {"WrapBetweenTheStamps", 0xFFFFFFE0u, 0xFFFFFFFAu, 0x20u, 0x1Au, 0x40u},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StampRun run = RunStamps(c.start, {c.first, c.second}, kBoth);
    ASSERT_EQ(run.stamps.size(), 2u);
    const TimeMarkResult& a = run.stamps[0];
    const TimeMarkResult& b = run.stamps[1];
    EXPECT_EQ(a.ElapsedTime, c.firstElapsed);
    EXPECT_EQ(b.ElapsedTime, c.secondElapsed);
    EXPECT_EQ(b.BlockTimeAvailable, 1) << "the earlier stamp lies between the run start and now, across the wrap";
    EXPECT_EQ(b.BlockTime, b.ElapsedTime - a.ElapsedTime);
  }
}

TEST(TimeMark, TickStrictlyBetweenMeasuresFromTheStart) {
  struct BetweenCase {
    const char* name;
    uint32_t from, mid, to;
    bool between;
  };
  const BetweenCase cases[] = {
      {"Inside", 100, 150, 200, true},
      {"AtTheRunStart", 100, 100, 200, false},
      {"OneAfterTheRunStart", 100, 101, 200, true},
      {"OneBeforeNow", 100, 199, 200, true},
      {"SameMillisecondAsNow", 100, 200, 200, false},
      {"AfterNow", 100, 250, 200, false},
      {"BeforeTheRunStart", 100, 50, 200, false},
      {"WrapBeforeTheStamp", 0xFFFFFFF0u, 5, 10, true},
      {"WrapAfterTheStamp", 0xFFFFFFF0u, 0xFFFFFFF8u, 3, true},
      {"WrappedStampAfterNow", 0xFFFFFFF0u, 12, 10, false},
  };
  for (const BetweenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kav::control::TickStrictlyBetween(c.from, c.mid, c.to), c.between);
  }
}

TEST(TimeMark, TickSpanIsTheUnsignedDifference) {
  EXPECT_EQ(kav::control::TickSpan(1000, 3500), 2500u);
  EXPECT_EQ(kav::control::TickSpan(0xFFFFFF00u, 0x100u), 0x200u);
  EXPECT_EQ(kav::control::TickSpan(7, 7), 0u);
}

TEST(TimeMark, DemoResultStampsLikeTheEvaluation) {
  ASSERT_TRUE(ItemOrNull());
  const StampRun run = RunStamps(20000, {20200}, kSinceStart, /*demo=*/true);
  ASSERT_EQ(run.stamps.size(), 1u);
  EXPECT_EQ(run.stamps[0].StampExecuted, 1);
  EXPECT_EQ(run.stamps[0].ElapsedTime, 200u);
}

// ---- The report block

TEST(TimeMark, ReportShowsTheSelectedTimes) {
  ASSERT_TRUE(ItemOrNull());
  struct DisplayCase {
    const char* name;
    uint32_t selected;
    std::string remark;
    std::vector<uint8_t> meas;
    std::vector<std::string> texts;
    int endLine;
  };
  const DisplayCase cases[] = {
      {"SinceStart", kSinceStart, "", MeasBlock(1234, 0, 0, 1), {"Testtime (since start):", "1234 ms"}, 3},
      {"LastBlock", kSinceLastStamp, "", MeasBlock(1234, 250, 1, 1), {"Testtime (last block) :", "250 ms"}, 3},
      // Also a stamp within the same millisecond as the last one: no block time.
      {"LastBlockOfAFirstStampShowsSinceStart", kSinceLastStamp, "", MeasBlock(1234, 0, 0, 1),
       {"Testtime (since start):", "1234 ms"}, 3},
      {"Both", kBoth, "", MeasBlock(1234, 250, 1, 1),
       {"Testtime (since start):", "1234 ms", "Testtime (last block) :", "250 ms"}, 4},
      {"BothOfAFirstStamp", kBoth, "", MeasBlock(1234, 0, 0, 1), {"Testtime (since start):", "1234 ms"}, 3},
      // A stamp that did not run shows its selected lines as not performed.
      {"NotRun", kBoth, "", MeasBlock(0, 0, 0, 0),
       {"Testtime (since start):", "not performed", "Testtime (last block) :", "not performed"}, 4},
      {"NothingSelected", 0, "", MeasBlock(1234, 250, 1, 1), {}, 2},
      {"WithRemark", kSinceStart, "Call setup done", MeasBlock(1234, 0, 0, 1),
       {"Call setup done", "Testtime (since start):", "1234 ms"}, 4},
      {"RemarkOnly", 0, "Call setup done", MeasBlock(0, 0, 0, 0), {"Call setup done"}, 3},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    kav::test::RecordingCanvas canvas;
    std::vector<uint8_t> params = Params(c.selected, c.remark);
    std::vector<uint8_t> meas = c.meas;
    EXPECT_TRUE(ItemOrNull()->Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_EQ(kav::test::ReportTexts(canvas.surface.Calls()), c.texts);
    EXPECT_EQ(canvas.link.Canvas.CurrentLine, c.endLine);
    // The block closes with a rule across the report.
    ASSERT_FALSE(canvas.surface.Calls().empty());
    const int y = c.endLine * 20 - 3;
    EXPECT_EQ(canvas.surface.Calls().back(), kav::Format("line 10 %d 640 %d", y, y));
  }
}

// ---- Keys

TEST(TimeMark, StoresItsKeysInOrder) {
  ASSERT_TRUE(ItemOrNull());
  TestItems* item = ItemOrNull()->Item();
  SubModuleLink link;
  std::vector<uint8_t> params = Params(kBoth, "Block B");
  std::vector<uint8_t> meas = MeasBlock(4000, 1500, 1, 1);
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Description", "Selected_Items"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"Block B", "3"}));
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Elapsed_Time", "Block_Time", "Block_Time_Available", "Stamp_Exectued"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"4000", "1500", "1", "1"}));

  std::vector<uint8_t> back(sizeof(TimeMarkResult), 0);
  kav::StringList tags = link.ParamTags, values = link.ParamValues;
  link.ClearParams();
  for (size_t i = 0; i < tags.size(); ++i) link.AddParam(tags[i], values[i]);
  item->LoadMeasdata(&link, params.data(), back.data());
  EXPECT_EQ(back, meas);
}

// ---- The dialog

TEST(TimeMark, DialogTakesTheRemarkAndRebuildsTheMask) {
  ASSERT_TRUE(ItemOrNull());
  kav::test::ScopedDialogs dialogs;
  std::vector<uint8_t> params = Params(0xF0 | kSinceStart, "Old remark");
  std::string caption, refusal;
  bool startShown = false, lastShown = true;
  dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    startShown = s.GetCheck(IDC_SINCE_START);
    lastShown = s.GetCheck(IDC_SINCE_LAST);
    s.SetText(kRemarkEdit, std::string(80, 'x'));
    EXPECT_FALSE(s.Ok());
    refusal = s.LastError();
    EXPECT_EQ(s.Focus(), kRemarkEdit);
    s.SetText(kRemarkEdit, std::string(79, 'y'));
    s.SetCheck(IDC_SINCE_START, false);
    s.SetCheck(IDC_SINCE_LAST, true);
    s.Click(kav::IDOK);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(caption, "Remark Configuration");
  EXPECT_TRUE(startShown);
  EXPECT_FALSE(lastShown);
  EXPECT_EQ(refusal, kav::dlg::MsgMaxChars(79));
  const TimeMarkParams taken = BlockAs<TimeMarkParams>(params);
  EXPECT_EQ(kav::FieldText(taken.Remark), std::string(79, 'y'));
  EXPECT_EQ(taken.Remark[79], '\0');
  EXPECT_EQ(taken.SelectedItems, kSinceLastStamp) << "only the two boxes make the mask";

  const std::vector<uint8_t> before = params;
  dialogs->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(kRemarkEdit, "changed");
    s.SetCheck(IDC_SINCE_START, true);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(params, before);
}

}  // namespace
