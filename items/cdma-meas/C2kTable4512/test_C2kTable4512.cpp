// "CDMA 2000 TX Spurious Init" through the item harness: keys, the forward-link commands byte for byte, the checks that stop it, demo counting and its report line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Dialogs.h"

#include "../../cdma-call/common/CdmaTestSupport.h"
#include "C2kTable4512Blocks.h"
#include "RxTestSupport.h"

namespace {

using namespace kav::test;
using namespace kav::cdmameas::test;
using c2ktable4512::Table4512Meas;
using c2ktable4512::Table4512Params;
using M = Table4512Meas;
using P = Table4512Params;

TEST(C2kTable4512, SizesDefaultsAndKeys) {
  const StoredValues stored = StoredIdentity(Item(), "CDMA 2000 TX Spurious Init", 88, 16);
  EXPECT_EQ(stored.tags, (std::vector<std::string>{"AUX_Device_Name", "Description", "Insertion_Loss"}));
  EXPECT_EQ(stored["AUX Device Name"], "");
  EXPECT_EQ(stored["Description"], "Enter your description here.");
  EXPECT_EQ(stored["Insertion Loss"], "0.000000");
  const StoredValues m = SavedMeas(Item(), Item().DefaultParams(), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(m.tags, (std::vector<std::string>{"UE_Power", "Settings_Executed"}));

  // The stored-only fields survive a save and load, and new defaults leave them alone.
  std::vector<uint8_t> params = Item().DefaultParams();
  SetParams(Item(), params, {{"AUX Device Name", "Lumx"}, {"Insertion Loss", "1.5"}, {"Description", "Mine"}});
  Item().Item()->LoadDefaults(params.data());
  const StoredValues again = SavedParams(Item(), params);
  EXPECT_EQ(again["AUX Device Name"], "Lumx");
  EXPECT_EQ(again["Insertion Loss"], "1.500000");
  EXPECT_EQ(again["Description"], "Enter your description here.");
}

TEST(C2kTable4512, DescriptionForTheEditor) {
  std::vector<uint8_t> params = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetDescription(params.data()), nullptr);
  // Without its full stop the text is the operator's own.
  SetParams(Item(), params, {{"Description", "Enter your description here"}});
  const char* description = Item().Item()->GetDescription(params.data());
  ASSERT_NE(description, nullptr);
  EXPECT_STREQ(description, "Enter your description here");
}

// The forward link is set only on a cdma2000 call in "CEST"; otherwise nothing is sent and the line shows not
// performed. A real run counts nothing.
TEST(C2kTable4512, SetsTheForwardLinkOnlyInACall) {
  const struct {
    const char* name;
    int current;
    const char* state;  // null: no state query expected
    uint8_t executed;
    const char* message;
    std::vector<int> steps;
  } cases[] = {
      {"call established", kC2kCell, "CEST", 1, nullptr, {0, 1, 2}},
      {"on the 450 group", cdma::test::kC2k450, "CEST", 1, nullptr, {0, 1, 2}},
      {"registered only", kC2kCell, "REG", 0, "The Dorn must be in call state to perform this testitem !", {0, 1}},
      {"no call item before", 0, nullptr, 0, "This testitem does not support the current instrument state !", {0}},
      {"an IS-95 call", cdma::test::kCdmaCell, nullptr, 0,
       "This testitem does not support the current instrument state !", {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    Stage before(Groups(c.current));
    h.Add(&before, nullptr, {});
    const int item = h.Add(Item(), Item().DefaultParams());
    const std::string at = std::to_string(c.current) + ";";
    std::vector<Exchange> script;
    if (c.state != nullptr) script.push_back(Tester(at + "SIGN:STAT?", c.state));
    if (c.executed == 1)
      for (const char* command : {" ", " PROC:BSS:POW:CDMA -104.0", " CONF:BSS:LEV:FPIC -7.0", " CONF:BSS:LEV:FFCH -7.4",
                                  " CONF:BSS:LEV:OCNS:ENAB OFF", " CONF:BSS:PCB AUP"})
        script.push_back(Tester(at + command));
    h.Expect(script);
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    EXPECT_EQ(SentCommands(h), CommandsIn(script));
    EXPECT_EQ(StepNumbers(h, item), c.steps);
    EXPECT_EQ(BlockAs<M>(h.Meas(item)).SettingsExecuted, c.executed);
    EXPECT_EQ(h.Link().PassedCount, 0);
    EXPECT_EQ(h.Link().FailedCount, 0);
    EXPECT_EQ(Messages(h), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});

    // The line is passed once the settings went out, not performed otherwise.
    RecordingCanvas canvas;
    std::vector<uint8_t> params = h.Params(item), meas = h.Meas(item);
    EXPECT_FALSE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 0));
    EXPECT_TRUE(Item().Item()->DisplayResult(&canvas.link, params.data(), meas.data(), 1));
    const std::vector<std::string> texts = ReportTexts(canvas.surface.Calls());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "CDMA 2000 TX Spurious Init");
    EXPECT_EQ(canvas.link.Canvas.CurrentLine, 1);  // one line, the separator under it
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "not performed") != texts.end(), c.executed == 0);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "passed") != texts.end(), c.executed == 1);
  }
}

TEST(C2kTable4512, DemoPassesAndCountsOnce) {
  SequenceHarness h;
  Stage before(Groups(kC2kCell));
  h.SetDemo(true);
  h.Add(&before, nullptr, {});
  const int item = h.Add(Item(), Item().DefaultParams());
  ASSERT_TRUE(h.Run()) << h.Errors().front();
  EXPECT_EQ(StepNumbers(h, item), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(BlockAs<M>(h.Meas(item)).SettingsExecuted, 1);
  EXPECT_EQ(h.Link().PassedCount, 1);
  EXPECT_EQ(h.Link().FailedCount, 0);
}

}  // namespace
