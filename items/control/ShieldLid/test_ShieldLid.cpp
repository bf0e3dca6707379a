// "Boxa Close Lid" through the item harness: the run waits at the operator's prompt, however it is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/DialogModel.h"

namespace {

using kav::test::Channel;
using kav::test::Item;
using kav::test::Marker;
using kav::test::SequenceHarness;

TEST(ShieldLid, NameAndBlocks) {
  EXPECT_EQ(Item().Name(), "Boxa Close Lid");
  EXPECT_EQ(Item().Item()->GetInitParamSize(), 1);
  EXPECT_EQ(Item().DefaultParams(), std::vector<uint8_t>{0});
  std::vector<uint8_t> p = Item().DefaultParams();
  EXPECT_EQ(Item().Item()->GetMeasDataSize(p.data()), 1);
  EXPECT_EQ(Item().Item()->GetDescription(p.data()), nullptr);
  // No settings: configuring opens nothing.
  kav::test::ScopedDialogs host;
  Item().Item()->ConfigureTest(p.data());
  EXPECT_TRUE(host->Log().empty());
  // Nothing is stored.
  SubModuleLink link;
  link.ClearParams();
  Item().Item()->SaveParameter(&link, p.data());
  Item().Item()->SaveMeasdata(&link, p.data(), p.data());
  EXPECT_TRUE(link.ParamTags.empty());
}

struct CloseCase {
  const char* name;
  bool demo;
  int button;  // 0: the dialog is closed without a script (the close box)
};

// The run stands at the prompt until it is closed, sends nothing and reports nothing.
TEST(ShieldLid, RunWaitsForTheOperator) {
  const CloseCase cases[] = {
      {"OK", false, kav::IDOK},
      {"Escape", false, kav::IDCANCEL},
      {"close box", false, 0},
      {"demo mode asks too", true, kav::IDOK},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Marker next("Measurement");  // the item that follows the prompt
    SequenceHarness h;
    h.SetDemo(c.demo);
    h.Add(Item(), Item().DefaultParams());
    h.Add(&next, nullptr, {});
    std::string caption;
    int runsWhileOpen = -1;
    bool hasOk = false;
    if (c.button != 0) {
      h.Dialogs().QueueDialog([&](kav::dlg::DialogSession& s) {
        caption = s.Model().Caption();
        runsWhileOpen = next.runs;
        hasOk = s.Model().Find(kav::IDOK) != nullptr && s.Model().Find(1005) != nullptr;
        s.Click(c.button);
        return s.Result();
      });
    }
    ASSERT_TRUE(h.Run()) << h.Errors().front();
    const auto log = h.Dialogs().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "dialog");
    EXPECT_EQ(log[0].text, "Close Boxa Lid !");
    if (c.button != 0) {
      EXPECT_EQ(caption, "Close Boxa Lid !");
      EXPECT_EQ(runsWhileOpen, 0);
      EXPECT_TRUE(hasOk);
    }
    EXPECT_EQ(next.runs, 1);
    ASSERT_EQ(h.Steps().size(), 2u);
    EXPECT_EQ(h.Steps()[0].channel, Channel::None);
    EXPECT_TRUE(h.Steps()[0].itemDone);
    EXPECT_EQ(h.Steps()[0].stepResult, 0);
    EXPECT_EQ(h.Link().PassedCount + h.Link().FailedCount + h.Link().NanCount, 0);
    EXPECT_EQ(h.Meas(0), std::vector<uint8_t>{0});
    EXPECT_TRUE(kav::test::ReportLines(h.DrawReport()).empty());
  }
}

}  // namespace
