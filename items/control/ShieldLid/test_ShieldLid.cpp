// "Boxa Close Lid" through the item harness: the run waits at the operator's prompt, however it is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/Bitmap.h"
#include "kav/ModuleBitmaps.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"

namespace {

using kav::test::Channel;
using kav::test::Item;
using kav::test::SequenceHarness;
using kav::test::StandIn;

// The size of the bitmap that picture control `id` shows, as the program finds it: the id in the
// library's bitmaps, the file in the resource folder beside the library; else what is missing.
std::string PictureOf(const kav::dlg::DialogSession& s, int id) {
  const kav::dlg::Control* c = s.Model().Find(id);
  if (c == nullptr) return "no control";
  const std::string& lib = Item().Path();
  const std::string file = kav::ModuleBitmapPath(s.Model().Module(), c->bitmapId, lib.substr(0, lib.rfind('/')));
  if (file.empty()) return kav::Format("no bitmap %d", c->bitmapId);
  kav::Bitmap bitmap;
  if (!kav::LoadBmpFile(file, bitmap)) return "unreadable";
  return kav::Format("%d x %d", bitmap.width, bitmap.height);
}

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

// The run stands at the prompt until it is closed, sends nothing and reports nothing. The
// item behind it notes whether the prompt had ended when the run reached it: the dialog host
// logs a dialog only once it has ended, so an item that let the run go on while its prompt
// was still open (or opened it later) leaves a different trail.
TEST(ShieldLid, RunWaitsForTheOperator) {
  const CloseCase cases[] = {
      {"OK", false, kav::IDOK},
      {"Escape", false, kav::IDCANCEL},
      {"close box", false, 0},
      {"demo mode asks too", true, kav::IDOK},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceHarness h;
    std::vector<std::string> trail;
    // The item that follows the prompt.
    StandIn next("Measurement", [&](SubModuleLink&) {
      trail.push_back(kav::Format("next item runs, %zu dialogs ended", h.Dialogs().Log().size()));
    });
    h.SetDemo(c.demo);
    h.Add(Item(), Item().DefaultParams());
    h.Add(&next, nullptr, {});
    std::string caption;
    bool hasOk = false;
    std::string picture;
    if (c.button != 0) {
      h.Dialogs().QueueDialog([&](kav::dlg::DialogSession& s) {
        caption = s.Model().Caption();
        trail.push_back(kav::Format("prompt open, %zu steps done", h.Steps().size()));
        hasOk = s.Model().Find(kav::IDOK) != nullptr && s.Model().Find(1005) != nullptr;
        picture = PictureOf(s, 1005);
        s.Click(c.button);
        trail.push_back(s.Ended() ? "prompt ended" : "prompt still open");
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
      EXPECT_TRUE(hasOk);
      EXPECT_EQ(picture, "276 x 420");
      EXPECT_EQ(trail, (std::vector<std::string>{"prompt open, 0 steps done", "prompt ended",
                                                 "next item runs, 1 dialogs ended"}));
    } else {
      EXPECT_EQ(trail, std::vector<std::string>{"next item runs, 1 dialogs ended"});
    }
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
