// "Loop Start" through the item harness: its one silent step, its empty blocks and keys, no dialog, no report, and the loop end's jump target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"

namespace {

using kav::test::Channel;
using kav::test::Item;
using kav::test::Marker;
using kav::test::SequenceHarness;

TEST(LoopBegin, NameAndOneByteBlocks) {
  EXPECT_EQ(Item().Name(), "Loop Start");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 1);
  EXPECT_EQ(Item().DefaultParams(), std::vector<uint8_t>{0});
  std::vector<uint8_t> p = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 1);
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
}

// Neither block holds a key; whatever a file holds, loading leaves both blocks as they are.
TEST(LoopBegin, StoresNoKeys) {
  const std::vector<uint8_t> p = Item().DefaultParams();
  const std::vector<uint8_t> m = {0};
  EXPECT_TRUE(kav::test::SavedParams(Item(), p).tags.empty());
  EXPECT_TRUE(kav::test::SavedMeas(Item(), p, m).tags.empty());
  SubModuleLink link;
  link.ClearParams();
  link.ParamDefaults = true;
  link.AddParam("Unused", "7");
  std::vector<uint8_t> loaded = {0xAB};
  Item().Item()->LoadParameter(&link, loaded.data());
  EXPECT_EQ(loaded, std::vector<uint8_t>{0xAB});
  std::vector<uint8_t> meas = {0xCD};
  Item().Item()->LoadMeasdata(&link, loaded.data(), meas.data());
  EXPECT_EQ(meas, std::vector<uint8_t>{0xCD});
}

TEST(LoopBegin, HasNoDialog) {
  kav::test::ScopedDialogs host;
  std::vector<uint8_t> p = Item().DefaultParams();
  Item().Item()->ConfigureTest(p.data());
  EXPECT_TRUE(host->Log().empty());
  EXPECT_EQ(p, std::vector<uint8_t>{0});
}

// One step without a command that leaves the results and the way on alone, and no report line.
TEST(LoopBegin, OneSilentStep) {
  const struct {
    const char* name;
    bool demo;
  } cases[] = {{"measuring", false}, {"demo mode", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Marker next("Measurement");
    SequenceHarness h;
    h.SetDemo(c.demo);
    const int item = h.Add(Item(), Item().DefaultParams());
    h.Add(&next, nullptr, {});
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(h.ItemsRun(), (std::vector<std::string>{"Loop Start", "Measurement"}));
    ASSERT_EQ(h.Steps().size(), 2u);
    EXPECT_EQ(h.Steps()[0].stepNumber, 0);
    EXPECT_EQ(h.Steps()[0].channel, Channel::None);
    EXPECT_TRUE(h.Steps()[0].itemDone);
    EXPECT_EQ(h.Steps()[0].stepResult, StepContinue);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 0);
    EXPECT_EQ(h.Meas(item), std::vector<uint8_t>{0});
    EXPECT_TRUE(h.Dialogs().Log().empty());
    EXPECT_TRUE(kav::test::ReportLines(h.DrawReport()).empty());
  }
}

// "Loop End" jumps back to the nearest "Loop Start" before it: the stretch from here runs again.
TEST(LoopBegin, IsWhereTheLoopEndJumpsBackTo) {
  const kav::test::LoadedItem& end = kav::test::RequireItem(kav::test::TestItemPath("LoopFinish"));
  std::vector<uint8_t> endParams = end.DefaultParams();
  kav::test::SetParams(end, endParams, {{"Forever Flag", "0"}, {"Count", "2"}});
  Marker before("Before"), body("Body");
  SequenceHarness h;
  h.Add(&before, nullptr, {});
  h.Add(Item(), Item().DefaultParams());
  h.Add(&body, nullptr, {});
  h.Add(end, endParams);
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(h.ItemsRun(),
            (std::vector<std::string>{"Before", "Loop Start", "Body", "Loop End", "Loop Start", "Body", "Loop End"}));
  EXPECT_EQ(before.runs, 1);
  EXPECT_EQ(body.runs, 2);
}

}  // namespace
