// "Loop End" through the item harness: passes, jumps back, its counter block, the keys and the dialog.
#include <gtest/gtest.h>

#include <cstring>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"

#include "LoopFinishBlocks.h"

namespace {

using kav::test::LoadedItem;
using kav::test::BlockAs;
using kav::test::BytesOf;
using kav::test::SequenceHarness;
using loopfinish::LoopFinishCounter;
using loopfinish::LoopFinishParams;

// A body item that counts one passed result per execution.
class CountingItem : public kav::test::Marker {
public:
  using Marker::Marker;
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    static_cast<SubModuleLink*>(link)->PassedCount++;
    return Marker::EvaluateResult(link, initset, measset);
  }
};

// "Loop Start" is built beside the library under test.
struct LoopItems {
  LoadedItem* begin = kav::test::ItemOrFailure(kav::test::TestItemPath("LoopBegin"));
  LoadedItem* end = kav::test::ItemOrNull();
  std::vector<uint8_t> EndParams(bool forever, uint32_t count) const {
    auto p = BlockAs<LoopFinishParams>(end->DefaultParams());
    p.ForeverFlag = forever ? 1 : 0;
    p.Count = count;
    return BytesOf(p);
  }
};

const LoopItems& Items() {
  static LoopItems items;
  return items;
}

uint32_t Counter(const std::vector<uint8_t>& meas) { return BlockAs<LoopFinishCounter>(meas).Counter; }

TEST(LoopFinish, LoadsWithItsNamesAndDefaults) {
  ASSERT_TRUE(Items().begin && Items().end);
  EXPECT_EQ(Items().begin->Name(), "Loop Start");
  EXPECT_EQ(Items().end->Name(), "Loop End");
  EXPECT_EQ(Items().end->DefaultParams(), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
}

// Count 3: the body runs three times, the end jumps back twice, and the report keeps
// the last pass (counters reset by each jump back).
TEST(LoopFinish, CountOfThreeRunsTheBodyThreeTimes) {
  ASSERT_TRUE(Items().begin && Items().end);
  CountingItem body("Body"), tail("Tail");
  SequenceHarness h;
  h.Add(*Items().begin, Items().begin->DefaultParams());
  h.Add(&body, nullptr, {});
  int end = h.Add(*Items().end, Items().EndParams(false, 3));
  h.Add(&tail, nullptr, {});
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.ItemsRun(), (std::vector<std::string>{"Loop Start", "Body", "Loop End", "Loop Start", "Body", "Loop End",
                                                    "Loop Start", "Body", "Loop End", "Tail"}));
  int jumps = 0;
  for (const auto& s : h.Steps())
    if (s.itemName == "Loop End" && s.stepResult == StepJumpBack) {
      ++jumps;
      EXPECT_EQ(s.jumpTarget, "Loop Start");
    }
  EXPECT_EQ(jumps, 2);
  EXPECT_EQ(body.runs, 3);
  EXPECT_EQ(BlockAs<LoopFinishCounter>(h.Meas(end)).CounterValid, 1);  // counter loaded in this run
  EXPECT_EQ(Counter(h.Meas(end)), 0u);
  EXPECT_EQ(h.Link().PassedCount, 2);  // last body pass and the tail: the jumps reset the count
}

struct PassCase {
  const char* name;
  bool forever;
  uint32_t count;
  int bodyRuns;          // -1: still looping when the step budget ran out
  uint32_t counterAfter;
};

TEST(LoopFinish, BodyRunsAsConfigured) {
  ASSERT_TRUE(Items().begin && Items().end);
  const PassCase cases[] = {
      {"Count1", false, 1, 1, 0},
      {"Count2", false, 2, 2, 0},
      {"Count5", false, 5, 5, 0},
      {"Count0", false, 0, -1, 0},  // 0 - 1 wraps to 4294967295
      {"Forever2", true, 2, -1, 0},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    CountingItem body("Body");
    SequenceHarness h;
    h.Add(*Items().begin, Items().begin->DefaultParams());
    h.Add(&body, nullptr, {});
    int end = h.Add(*Items().end, Items().EndParams(c.forever, c.count));
    bool finished = h.Run(300);
    if (c.bodyRuns < 0) {
      EXPECT_FALSE(finished);  // the budget ran out: the loop does not end by itself
      EXPECT_GT(body.runs, 50);
    } else {
      EXPECT_TRUE(finished);
      EXPECT_EQ(body.runs, c.bodyRuns);
    }
    if (c.forever) {
      EXPECT_EQ(h.Meas(end), std::vector<uint8_t>(8, 0)) << "forever never touches the counter";
    } else if (c.bodyRuns >= 0) {
      EXPECT_EQ(Counter(h.Meas(end)), c.counterAfter);
    }
  }
}

TEST(LoopFinish, DemoModeLoopsTheSameWay) {
  ASSERT_TRUE(Items().begin && Items().end);
  CountingItem body("Body");
  SequenceHarness h;
  h.SetDemo(true);
  h.Add(*Items().begin, Items().begin->DefaultParams());
  h.Add(&body, nullptr, {});
  h.Add(*Items().end, Items().EndParams(false, 2));
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(body.runs, 2);
}

TEST(LoopFinish, WithoutLoopStartJumpsBackToTheFirstItem) {
  ASSERT_TRUE(Items().end);
  CountingItem first("Basic Initializing"), body("Body");
  SequenceHarness h;
  h.Add(&first, nullptr, {});
  h.Add(&body, nullptr, {});
  h.Add(*Items().end, Items().EndParams(false, 2));
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(first.runs, 2);
  EXPECT_EQ(body.runs, 2);
}

// Loops do not nest: the outer end jumps back to the nearest "Loop Start" (the inner
// one) and its jump zeroes the inner end's counter, which starts again on every outer pass.
TEST(LoopFinish, OuterJumpResetsTheInnerCounter) {
  ASSERT_TRUE(Items().begin && Items().end);
  CountingItem a("A"), b("B"), c("C");
  SequenceHarness h;
  h.Add(*Items().begin, Items().begin->DefaultParams());
  h.Add(&a, nullptr, {});
  h.Add(*Items().begin, Items().begin->DefaultParams());
  h.Add(&b, nullptr, {});
  int inner = h.Add(*Items().end, Items().EndParams(false, 2));
  h.Add(&c, nullptr, {});
  int outer = h.Add(*Items().end, Items().EndParams(false, 2));
  ASSERT_TRUE(h.Run());
  EXPECT_EQ(a.runs, 1);
  EXPECT_EQ(b.runs, 4);  // two inner passes on each of two outer passes
  EXPECT_EQ(c.runs, 2);
  EXPECT_EQ(Counter(h.Meas(inner)), 0u);
  EXPECT_EQ(Counter(h.Meas(outer)), 0u);
}

TEST(LoopFinish, StoresItsKeysInOrder) {
  ASSERT_TRUE(Items().end);
  TestItems* item = Items().end->Item();
  SubModuleLink link;
  std::vector<uint8_t> params = Items().EndParams(false, 7);
  std::vector<uint8_t> meas = BytesOf(LoopFinishCounter{1, {}, 4});
  link.ClearParams();
  item->SaveParameter(&link, params.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Forever_Flag", "Count"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"0", "7"}));
  link.ClearParams();
  item->SaveMeasdata(&link, params.data(), meas.data());
  EXPECT_EQ(link.ParamTags, (kav::StringList{"Counter_Valid_Flag", "Counter"}));
  EXPECT_EQ(link.ParamValues, (kav::StringList{"1", "4"}));

  // A sequence file without "Forever Flag" leaves it false in a fresh block.
  link.ClearParams();
  link.ParamDefaults = true;
  link.AddParam("Count", "9");
  std::vector<uint8_t> back(8, 0);
  item->LoadParameter(&link, back.data());
  EXPECT_EQ(back, (std::vector<uint8_t>{0, 0, 0, 0, 9, 0, 0, 0}));
}

TEST(LoopFinish, DialogEnablesTheCountOnlyWhenNotForever) {
  ASSERT_TRUE(Items().end);
  kav::test::ScopedDialogs host;
  std::vector<uint8_t> params = Items().end->DefaultParams();  // forever, count 2
  std::string caption, refused;
  host->QueueDialog([&](kav::dlg::DialogSession& s) {
    caption = s.Model().Caption();
    EXPECT_FALSE(s.IsEnabled(7010));
    s.SetCheck(28002, false);
    EXPECT_TRUE(s.IsEnabled(7010));
    s.SetText(7010, "abc");
    EXPECT_FALSE(s.Ok());
    refused = s.LastError();
    EXPECT_EQ(s.Focus(), 7010);
    s.SetText(7010, "12");
    s.Click(kav::IDOK);
    return s.Result();
  });
  Items().end->Item()->ConfigureTest(params.data());
  EXPECT_EQ(caption, "Loop Configuration");
  EXPECT_FALSE(refused.empty());
  EXPECT_EQ(params, (std::vector<uint8_t>{0, 0, 0, 0, 12, 0, 0, 0}));
}

}  // namespace
