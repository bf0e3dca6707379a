// Offscreen tests of the report view's zoom entries: their check marks in the window's menu and the horizontal offset after a zoom.
#include <QAction>
#include <QScrollBar>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../../platform/qt/tests/QtTestSupport.h"
#include "kav/Dialogs.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/ui/KavroView.h"
#include "kav/ui/MainFrame.h"
#include "kav/ui/MainFrameLayout.h"

namespace {

namespace cmd = kav::ui::cmd;

class ViewZoomTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/kav_view_zoom_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldHost_ = kav::GetDialogHost();
    kav::SetDialogHost(&dialogs_);
    app_ = std::make_unique<CKavroApp>();
    app_->config->programDir = dir_.string();
    frame_ = std::make_unique<CMainFrame>(*app_);
    view_ = std::make_unique<CKavroView>(*app_);
    frame_->SetReportView(view_.get());
  }
  void TearDown() override {
    frame_->SetReportView(nullptr);
    view_.reset();
    frame_.reset();
    app_.reset();
    kav::SetDialogHost(oldHost_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  kav::ScriptedDialogHost dialogs_;
  kav::DialogHost* oldHost_ = nullptr;
  std::unique_ptr<CKavroApp> app_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CKavroView> view_;
};

// The fixed zoom entries show which one is the zoom; the steps in and out have no mark.
TEST_F(ViewZoomTest, TheFixedZoomEntryOfTheZoomIsChecked) {
  const int fixed[] = {cmd::Zoom200, cmd::Zoom150, cmd::Zoom133, cmd::ZoomNormal, cmd::Zoom75, cmd::Zoom66, cmd::Zoom50};
  for (const int chosen : fixed) {
    SCOPED_TRACE(chosen);
    ASSERT_TRUE(frame_->ExecuteCommand(chosen));
    for (const int id : fixed) {
      QAction* action = frame_->CommandAction(id);
      EXPECT_TRUE(action->isCheckable());
      EXPECT_EQ(action->isChecked(), id == chosen) << id;
      EXPECT_EQ(action->isEnabled(), id != chosen) << id;
    }
    for (const int step : {int(cmd::ZoomIn), int(cmd::ZoomOut)}) EXPECT_FALSE(frame_->CommandAction(step)->isChecked());
  }
  // A zoom between the fixed ones checks none.
  ASSERT_TRUE(frame_->ExecuteCommand(cmd::ZoomNormal));
  ASSERT_TRUE(frame_->ExecuteCommand(cmd::ZoomIn));
  for (const int id : fixed) EXPECT_FALSE(frame_->CommandAction(id)->isChecked()) << id;
}

// A horizontal position that was scrolled to at a large zoom is dropped once the page fits the
// window; while the page is still wider, it stays.
TEST_F(ViewZoomTest, ZoomingOutDropsAnOffsetThePageNoLongerNeeds) {
  frame_->resize(600, 500);
  frame_->show();
  ASSERT_TRUE(kavtest::WaitExposed(frame_.get()));
  // The view measures the page at its zoom when it paints: here at once, not when the window system gets to it.
  const auto paint = [this] { view_->viewport()->repaint(); };
  const int dpi = view_->viewport()->logicalDpiX();
  const int page = static_cast<int>(dpi * 7.5);
  struct Case {
    const char* name;
    int command;
    bool fits;  // the page at the new zoom is at most as wide as the window
  } cases[] = {
      {"to 50 %", cmd::Zoom50, page * 50 / 100 <= view_->viewport()->width()},
      {"to 66 %", cmd::Zoom66, page * 66 / 100 <= view_->viewport()->width()},
      {"to 150 %", cmd::Zoom150, false},
      {"one step out from 200 %", cmd::ZoomOut, false},
  };
  ASSERT_TRUE(cases[0].fits) << "the window must hold the page at 50 %";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_->OnCommand(cmd::Zoom200);
    paint();
    view_->ScrollBy(false, kav::ui::ScrollCode::Bottom);
    ASSERT_EQ(view_->Layout().hScrollPos, kav::ui::kScrollRange);
    ASSERT_TRUE(frame_->ExecuteCommand(c.command));
    paint();
    EXPECT_EQ(view_->Layout().hScrollPos, c.fits ? 0 : kav::ui::kScrollRange);
  }
}

}  // namespace
