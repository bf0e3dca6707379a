// "Get Time Stamp": stamps across occurrences and runs, the tick arithmetic, the report lines, keys and the dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ControlTicks.h"
#include "ItemHarness.h"
#include "ItemStrings.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/Tick.h"

namespace {

using kav::test::Get;
using kav::test::ItemOrNull;
using kav::test::Put;
using kav::test::SequenceHarness;

std::vector<uint8_t> Params(uint32_t selected, const std::string& remark = "") {
  std::vector<uint8_t> p = ItemOrNull()->DefaultParams();
  if (!remark.empty()) kav::test::PutText(p, 0, 80, remark);
  Put(p, 80, selected);
  return p;
}

struct Stamp {
  uint32_t elapsed, block;
  uint8_t blockAvailable, executed;
};

Stamp StampOf(const std::vector<uint8_t>& meas) {
  Stamp s;
  s.elapsed = Get<uint32_t>(meas, 0);
  s.block = Get<uint32_t>(meas, 4);
  s.blockAvailable = meas[8];
  s.executed = meas[9];
  return s;
}

std::vector<uint8_t> MeasBlock(uint32_t elapsed, uint32_t block, bool available, uint8_t executed) {
  std::vector<uint8_t> meas(12, 0);
  Put(meas, 0, elapsed);
  Put(meas, 4, block);
  meas[8] = available;
  meas[9] = executed;
  return meas;
}

// Stands in for the run start: gives the run its start tick.
class RunStart : public TestItems {
public:
  explicit RunStart(uint32_t tick) : tick(tick) {}
  void GetName(char* buffer, int length) override { std::strncpy(buffer, "Run Start", static_cast<size_t>(length)); }
  bool EvaluateResult(void* link, void*, void*) override {
    static_cast<SubModuleLink*>(link)->SequenceStartTick = tick;
    return true;
  }
  bool DemoResult(void* link, void* p, void* m) override { return EvaluateResult(link, p, m); }
  uint32_t tick;
};

// Lets the millisecond tick move on, so that the next stamp lies strictly after the last.
class NextTick : public TestItems {
public:
  void GetName(char* buffer, int length) override { std::strncpy(buffer, "Next Tick", static_cast<size_t>(length)); }
  bool EvaluateResult(void*, void*, void*) override {
    const uint32_t tick = kav::GetTickCount();
    while (kav::GetTickCount() == tick) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
};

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
  EXPECT_EQ(item->GetInitParamSize(), 84);
  EXPECT_EQ(item->GetMeasDataSize(nullptr), 12);
  std::vector<uint8_t> defaults = ItemOrNull()->DefaultParams();
  EXPECT_EQ(std::vector<uint8_t>(defaults.begin() + 80, defaults.end()), (std::vector<uint8_t>{1, 0, 0, 0}));

  std::vector<uint8_t> custom = Params(1, "Before the call");
  EXPECT_STREQ(item->GetDescription(custom.data()), "Before the call");
  // A remark filling its field without terminator (a damaged file) is shown up to the field's end.
  std::vector<uint8_t> full = Params(1, std::string(80, 'r'));
  const char* description = item->GetDescription(full.data());
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(std::string(description), std::string(80, 'r'));
}

// Two occurrences share the item's last stamp: the second measures from the first.
TEST(TimeMark, SecondStampOfARunMeasuresFromTheFirst) {
  ASSERT_TRUE(ItemOrNull());
  RunStart start(kav::GetTickCount() - 1000);
  NextTick next;
  SequenceHarness h;
  h.Add(&start, nullptr, {});
  const int first = h.Add(*ItemOrNull(), Params(2));
  h.Add(&next, nullptr, {});
  const int second = h.Add(*ItemOrNull(), Params(2));
  ASSERT_TRUE(h.Run());
  const Stamp a = StampOf(h.Meas(first));
  const Stamp b = StampOf(h.Meas(second));
  EXPECT_EQ(a.executed, 1);
  EXPECT_EQ(a.blockAvailable, 0) << "the first stamp of a run has no block time";
  EXPECT_EQ(a.block, 0u);
  EXPECT_GE(a.elapsed, 1000u);
  EXPECT_EQ(b.executed, 1);
  EXPECT_EQ(b.blockAvailable, 1);
  EXPECT_GT(b.block, 0u);
  EXPECT_EQ(b.block, b.elapsed - a.elapsed);

  // Asked only for the block time, the first stamp shows the time since the start instead.
  const auto texts = kav::test::ReportTexts(h.DrawReport());
  EXPECT_EQ(texts, (std::vector<std::string>{"Testtime (since start):", kav::Format("%3i ms", a.elapsed),
                                             "Testtime (last block) :", kav::Format("%3i ms", b.block)}));
}

// A new run is known by its start tick: its first stamp does not measure from the last
// stamp of the run before.
TEST(TimeMark, FirstStampOfTheNextRunHasNoBlockTime) {
  ASSERT_TRUE(ItemOrNull());
  RunStart start(kav::GetTickCount() - 3000);
  SequenceHarness h;
  h.Add(&start, nullptr, {});
  const int stamp = h.Add(*ItemOrNull(), Params(3));
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(StampOf(h.Meas(stamp)).executed, 1);

  start.tick = kav::GetTickCount() - 500;  // the next run
  NextTick next;
  SequenceHarness h2;
  h2.Add(&next, nullptr, {});  // the last stamp now lies strictly between any start and now
  h2.Add(&start, nullptr, {});
  const int again = h2.Add(*ItemOrNull(), Params(3));
  ASSERT_TRUE(h2.Run());
  const Stamp s = StampOf(h2.Meas(again));
  EXPECT_EQ(s.executed, 1);
  EXPECT_EQ(s.blockAvailable, 0);
  EXPECT_GE(s.elapsed, 500u);
  EXPECT_LT(s.elapsed, 3000u) << "measured from this run's start";
}

// The tick count wrapped after the run started: the elapsed time is an unsigned
// difference, and the second stamp still gets its block time.
TEST(TimeMark, StampsAcrossATickWrap) {
  ASSERT_TRUE(ItemOrNull());
  const uint32_t start = 0xFFFFFFF0u;  // 16 ms before the counter wraps
  const uint32_t before = kav::GetTickCount();
  if (before >= start) GTEST_SKIP() << "the tick count itself is about to wrap";
  RunStart runStart(start);
  NextTick next;
  SequenceHarness h;
  h.Add(&runStart, nullptr, {});
  const int first = h.Add(*ItemOrNull(), Params(3));
  h.Add(&next, nullptr, {});
  const int second = h.Add(*ItemOrNull(), Params(3));
  ASSERT_TRUE(h.Run());
  const uint32_t after = kav::GetTickCount();
  const Stamp a = StampOf(h.Meas(first));
  const Stamp b = StampOf(h.Meas(second));
  EXPECT_GE(a.elapsed - 16u, before);
  EXPECT_LE(a.elapsed - 16u, after);
  EXPECT_EQ(b.blockAvailable, 1) << "the earlier stamp lies between the run start and now, across the wrap";
  EXPECT_EQ(b.block, b.elapsed - a.elapsed);
}

struct BetweenCase {
  const char* name;
  uint32_t from, mid, to;
  bool between;
};

class TickArithmetic : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(TickArithmetic, StrictlyBetweenMeasuresFromTheStart) {
  const BetweenCase c = GetParam();
  EXPECT_EQ(kav::control::TickStrictlyBetween(c.from, c.mid, c.to), c.between);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TickArithmetic,
    ::testing::Values(BetweenCase{"Inside", 100, 150, 200, true},
                      BetweenCase{"AtTheRunStart", 100, 100, 200, false},
                      BetweenCase{"SameMillisecondAsNow", 100, 200, 200, false},
                      BetweenCase{"AfterNow", 100, 250, 200, false},
                      BetweenCase{"BeforeTheRunStart", 100, 50, 200, false},
                      BetweenCase{"WrapBeforeTheStamp", 0xFFFFFFF0u, 5, 10, true},
                      BetweenCase{"WrapAfterTheStamp", 0xFFFFFFF0u, 0xFFFFFFF8u, 3, true},
                      BetweenCase{"WrappedStampAfterNow", 0xFFFFFFF0u, 12, 10, false}),
    [](const ::testing::TestParamInfo<BetweenCase>& info) { return std::string(info.param.name); });

TEST(TimeMark, TickSpanIsTheUnsignedDifference) {
  EXPECT_EQ(kav::control::TickSpan(1000, 3500), 2500u);
  EXPECT_EQ(kav::control::TickSpan(0xFFFFFF00u, 0x100u), 0x200u);
  EXPECT_EQ(kav::control::TickSpan(7, 7), 0u);
}

TEST(TimeMark, DemoResultStampsLikeTheEvaluation) {
  ASSERT_TRUE(ItemOrNull());
  RunStart start(kav::GetTickCount() - 200);
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(&start, nullptr, {});
  const int stamp = h.Add(*ItemOrNull(), Params(1));
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(StampOf(h.Meas(stamp)).executed, 1);
  EXPECT_GE(StampOf(h.Meas(stamp)).elapsed, 200u);
}

// ---- The report block

struct DisplayCase {
  const char* name;
  uint32_t selected;
  std::string remark;
  std::vector<uint8_t> meas;
  std::vector<std::string> texts;
  int endLine;
};

class TimeMarkReport : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(TimeMarkReport, ShowsTheSelectedTimes) {
  ASSERT_TRUE(ItemOrNull());
  const DisplayCase& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(
    Lines, TimeMarkReport,
    ::testing::Values(
        DisplayCase{"SinceStart", 1, "", MeasBlock(1234, 0, false, 1), {"Testtime (since start):", "1234 ms"}, 3},
        DisplayCase{"LastBlock", 2, "", MeasBlock(1234, 250, true, 1), {"Testtime (last block) :", "250 ms"}, 3},
        // Also a stamp within the same millisecond as the last one: no block time.
        DisplayCase{"LastBlockOfAFirstStampShowsSinceStart", 2, "", MeasBlock(1234, 0, false, 1),
                    {"Testtime (since start):", "1234 ms"}, 3},
        DisplayCase{"Both", 3, "", MeasBlock(1234, 250, true, 1),
                    {"Testtime (since start):", "1234 ms", "Testtime (last block) :", "250 ms"}, 4},
        DisplayCase{"BothOfAFirstStamp", 3, "", MeasBlock(1234, 0, false, 1), {"Testtime (since start):", "1234 ms"}, 3},
        // A stamp that did not run shows its selected lines as not performed.
        DisplayCase{"NotRun", 3, "", MeasBlock(0, 0, false, 0),
                    {"Testtime (since start):", "not performed", "Testtime (last block) :", "not performed"}, 4},
        DisplayCase{"NothingSelected", 0, "", MeasBlock(1234, 250, true, 1), {}, 2},
        DisplayCase{"WithRemark", 1, "Call setup done", MeasBlock(1234, 0, false, 1),
                    {"Call setup done", "Testtime (since start):", "1234 ms"}, 4},
        DisplayCase{"RemarkOnly", 0, "Call setup done", MeasBlock(0, 0, false, 0), {"Call setup done"}, 3}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// ---- Keys

TEST(TimeMark, StoresItsKeysInOrder) {
  ASSERT_TRUE(ItemOrNull());
  TestItems* item = ItemOrNull()->Item();
  SubModuleLink link;
  std::vector<uint8_t> params = Params(3, "Block B");
  std::vector<uint8_t> meas = MeasBlock(4000, 1500, true, 1);
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Description", "Selected_Items"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"Block B", "3"}));
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Elapsed_Time", "Block_Time", "Block_Time_Available", "Stamp_Exectued"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"4000", "1500", "1", "1"}));

  std::vector<uint8_t> back(12, 0);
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
  std::vector<uint8_t> params = Params(0xF1, "Old remark");
  std::string caption, refusal;
  bool startShown = false, lastShown = true;
  dialogs->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    startShown = s.GetCheck(IDC_SINCE_START);
    lastShown = s.GetCheck(IDC_SINCE_LAST);
    s.SetText(7017, std::string(80, 'x'));
    EXPECT_FALSE(s.Ok());
    refusal = s.LastError();
    EXPECT_EQ(s.Focus(), 7017);
    s.SetText(7017, std::string(79, 'y'));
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
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(params.data())), std::string(79, 'y'));
  EXPECT_EQ(std::vector<uint8_t>(params.begin() + 80, params.end()), (std::vector<uint8_t>{2, 0, 0, 0}))
      << "only the two boxes make the mask";

  const std::vector<uint8_t> before = params;
  dialogs->QueueDialog([](kav::dlg::DialogSession& s) {
    s.SetText(7017, "changed");
    s.SetCheck(IDC_SINCE_START, true);
    s.Click(kav::IDCANCEL);
    return s.Result();
  });
  ItemOrNull()->Item()->ConfigureTest(params.data());
  EXPECT_EQ(params, before);
}

}  // namespace
