// Tests of the notice, picture and demo command windows: their texts in the program's two languages, the notice's end with its item, the command list's growth.
#include <QCoreApplication>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../core/tests/SequencerFakes.h"
#include "../../../platform/qt/tests/QtTestSupport.h"
#include "kav/Dialogs.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/qt/QtMessagePort.h"
#include "kav/qt/QtText.h"
#include "kav/ui/NoticeWindows.h"

namespace {

// A clipboard that fails at the step it is told to.
class FailingClipboard : public kav::ui::ClipboardAccess {
public:
  explicit FailingClipboard(int failAt) : failAt_(failAt) {}
  bool Open() override { return failAt_ != 1; }
  bool Empty() override { return failAt_ != 2; }
  bool SetText(const std::string&) override { return failAt_ != 3; }
  void Close() override {}

private:
  int failAt_;
};

struct LanguageCase {
  int language;
  const char* caption;      // both notice windows
  const char* ok;           // their button
  const char* copy;         // the command list's button
  const char* failures[3];  // the clipboard's messages: open, empty, set
};

class NoticeWindowsTest : public ::testing::Test {
protected:
  NoticeWindowsTest() { kav::SetDialogHost(&dialogs_); }
  ~NoticeWindowsTest() override {
    kav::SetDialogHost(nullptr);
    kav::SetLanguage(kav::LangEnglish);
  }
  kav::ScriptedDialogHost dialogs_;
};

TEST_F(NoticeWindowsTest, TheirTextsFollowTheLanguage) {
  const LanguageCase cases[] = {
      {kav::LangEnglish,
       "Message",
       "OK",
       "Copy command list to clipboard",
       {"Cannot open the clipboard !", "Cannot empty the clipboard !", "Unable to set clipboard data !"}},
      {kav::LangGerman,
       "Meldung",
       "OK",
       "Befehlsliste in die Zwischenablage kopieren",
       {"Die Zwischenablage kann nicht ge\xF6" "ffnet werden !", "Die Zwischenablage kann nicht geleert werden !",
        "Die Daten k\xF6" "nnen nicht in die Zwischenablage gestellt werden !"}},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.caption);
    kav::SetLanguage(c.language);
    const QString caption = kav::ToQString(c.caption);
    const QString ok = kav::ToQString(c.ok);

    kav::ui::NonModalMessage notice;
    EXPECT_EQ(notice.windowTitle(), caption);
    ASSERT_NE(notice.findChild<QPushButton*>("1"), nullptr);
    EXPECT_EQ(notice.findChild<QPushButton*>("1")->text(), ok);

    kav::ui::NonModalMessage2 pictureNotice;
    EXPECT_EQ(pictureNotice.windowTitle(), caption);
    ASSERT_NE(pictureNotice.findChild<QPushButton*>("1"), nullptr);
    EXPECT_EQ(pictureNotice.findChild<QPushButton*>("1")->text(), ok);
    // Their buttons lie whole inside them.
    for (const QWidget* window : {static_cast<QWidget*>(&notice), static_cast<QWidget*>(&pictureNotice)}) {
      EXPECT_TRUE(window->rect().contains(window->findChild<QPushButton*>("1")->geometry()))
          << window->objectName().toStdString();
    }

    // The picture window has no text of its own.
    kav::ui::BMPHintDialog picture("");
    EXPECT_EQ(picture.windowTitle(), QString());

    kav::ui::DemoScriptDialog commands(nullptr);
    EXPECT_EQ(commands.windowTitle(), QString());
    EXPECT_EQ(commands.CopyButton()->text(), kav::ToQString(c.copy));
    // The whole text fits on the button.
    EXPECT_LE(commands.CopyButton()->fontMetrics().horizontalAdvance(commands.CopyButton()->text()),
              commands.CopyButton()->width());
    commands.AddLine("1;*RST");
    for (int step = 1; step <= 3; ++step) {
      SCOPED_TRACE(step);
      FailingClipboard clipboard(step);
      commands.SetClipboard(&clipboard);
      dialogs_.ClearLog();
      commands.CopyToClipboard();
      ASSERT_EQ(dialogs_.Log().size(), 1u);
      EXPECT_EQ(dialogs_.Log()[0].text, c.failures[step - 1]);
    }
    commands.SetClipboard(nullptr);
  }
}

// The command list takes what the operator gives the window; the copy button stays below it.
TEST_F(NoticeWindowsTest, TheCommandListGrowsWithItsWindow) {
  kav::ui::DemoScriptDialog commands(nullptr);
  commands.show();
  QCoreApplication::processEvents();
  const QListWidget* list = commands.CommandList();
  const QSize before = list->size();
  const struct {
    const char* name;
    QSize by;
  } cases[] = {{"wider", QSize(300, 0)}, {"taller", QSize(0, 200)}, {"both", QSize(120, 80)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QSize window = commands.size();
    commands.resize(window + c.by);
    QCoreApplication::processEvents();
    commands.layout()->activate();
    EXPECT_EQ(list->size(), before + c.by);
    EXPECT_GT(commands.CopyButton()->geometry().top(), list->geometry().bottom());
    EXPECT_LE(commands.CopyButton()->geometry().bottom(), commands.height());
    commands.resize(window);
    QCoreApplication::processEvents();
    commands.layout()->activate();
  }
}

// ===== A notice ends with the item that showed it

// How the item that shows the notice ends.
enum class CallEnd { Passed, Failed, TimedOut, Stopped, Threw };

struct NoticeEndCase {
  const char* name;
  CallEnd end;
  kav::LPARAM picture;  // 0: the text notice, else the notice with that picture
};

// A run of "Initialize", "Call" (which shows a notice and never hides it) and "Test End", with
// the notice windows shown the way the main window shows them, from the window's thread. The
// main window's own hide at the end of a run is left out: the windows must go by themselves.
class NoticeEndTest : public ::testing::Test {
protected:
  static constexpr unsigned kLookAtNotices = kav::WM_USER + 900;

  NoticeEndTest() {
    SetTheApp(&app_);
    oldPort_ = kav::GetMainWindowPort();
    kav::SetMainWindowPort(&port_);
    kav::SetDialogHost(&dialogs_);
    auto clock = std::make_unique<seqtest::FakeClock>(1000);
    clock_ = clock.get();
    app_.sequencer = std::make_shared<kav::app::Sequencer>(app_, std::move(clock));
    auto channels = std::make_shared<seqtest::FakeChannels>(app_, events_);
    channels_ = channels.get();
    app_.channels = channels;
    app_.document = std::make_unique<CKavroDoc>();
    app_.config->testerSerial.timeoutSec = 5;
    app_.config->testerGpib.timeoutSec = 5;
    app_.config->jumpToEndOfTest = 1;
    for (auto* item : {&init_, &call_, &end_}) {
      app_.loadedItems.push_back(item);
      app_.itemNames.push_back(item->Name());
      app_.document->idents.push_back(item->Name());
      app_.document->paramBlocks.emplace_back(8, 0);
      app_.document->measBlocks.emplace_back(16, 0);
    }
    port_.SetHandler(kav::UM_SHOW_NOTICE, [this](kav::WPARAM text, kav::LPARAM picture) {
      ++shows_;
      const std::string shown = text != 0 ? *reinterpret_cast<const std::string*>(text) : std::string();
      if (picture == 0) {
        notice_.SetNoticeText(shown);
        notice_.show();
      } else {
        pictureNotice_.SetPicture(static_cast<int>(picture));
        pictureNotice_.SetNoticeText(shown);
        pictureNotice_.show();
      }
      return 0;
    });
    // What the test end finds when it starts: the notices still shown.
    port_.SetHandler(kLookAtNotices, [this](kav::WPARAM, kav::LPARAM) {
      shownAtTestEnd_.push_back(notice_.isVisible() || pictureNotice_.isVisible());
      return 0;
    });
    end_.onExecute = [](SubModuleLink& link) {
      if (link.StepNumber == 0) kav::SendToMainWindow(kLookAtNotices, 0, 0);
    };
  }
  ~NoticeEndTest() override {
    kav::app::RequestStop(app_);
    kavtest::RunOnWorker([this] { app_.sequencer->Join(); });
    app_.sequencer.reset();
    app_.channels.reset();
    kav::SetDialogHost(nullptr);
    kav::SetMainWindowPort(oldPort_);
    SetTheApp(nullptr);
  }

  // The call shows the notice in its first step and asks the tester; the answer and the
  // evaluation end it as `c` says.
  void Script(const NoticeEndCase& c) {
    call_.execs.clear();
    call_.evals.clear();
    call_.onExecute = [c](SubModuleLink& link) {
      if (link.StepNumber == 0) {
        std::string text = "Please answer the call!";
        kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&text), c.picture);
      } else if (c.end == CallEnd::Threw) {
        throw std::runtime_error("item failure");
      }
    };
    call_.execs.push_back(seqtest::Exec{{"CALL:STAT?"}});
    seqtest::Eval first;
    first.done = false;
    switch (c.end) {
      case CallEnd::Passed: first.done = true; first.pass = 1; break;
      case CallEnd::Failed: first.done = true; first.fail = 1; break;
      default: break;
    }
    call_.evals.push_back(first);
    channels_->answerer = [c](int, const std::string&) {
      seqtest::FakeAnswer answer;
      if (c.end == CallEnd::TimedOut) answer.kind = seqtest::FakeAnswer::Never;
      if (c.end == CallEnd::Stopped) answer.kind = seqtest::FakeAnswer::BlockUntilWoken;
      return answer;
    };
  }

  void Run(const NoticeEndCase& c) {
    SubModuleLink& link = *app_.link;
    link.ItemIndex = 0;
    link.StepNumber = 0;
    link.ItemDone = false;
    app_.runMode = RunModeRunning;
    ASSERT_TRUE(app_.sequencer->Start());
    kavtest::RunOnWorker([&] {
      if (c.end == CallEnd::Stopped) {
        channels_->AwaitBlockedWaits(1);
        app_.sequencer->RequestStop();
      }
      app_.sequencer->Join();
    });
    // What the engine queued for this thread on its way out.
    QCoreApplication::processEvents();
  }

  CKavroApp app_;
  kav::QtMessagePort port_;
  kav::ScriptedDialogHost dialogs_;
  seqtest::EventLog events_;
  seqtest::FakeClock* clock_ = nullptr;
  seqtest::FakeChannels* channels_ = nullptr;
  seqtest::ScriptedItem init_{"Initialize", events_};
  seqtest::ScriptedItem call_{"Call", events_};
  seqtest::ScriptedItem end_{"Test End", events_};
  kav::ui::NonModalMessage notice_;
  kav::ui::NonModalMessage2 pictureNotice_;
  std::vector<bool> shownAtTestEnd_;
  int shows_ = 0;

private:
  kav::MessagePort* oldPort_ = nullptr;
};

TEST_F(NoticeEndTest, TheNoticeClosesWhenItsItemEndsHoweverItEnds) {
  const NoticeEndCase cases[] = {
      {"passed", CallEnd::Passed, 0},          {"failed", CallEnd::Failed, 2},
      {"time-out to the test end", CallEnd::TimedOut, 0}, {"time-out, picture", CallEnd::TimedOut, 1},
      {"stopped", CallEnd::Stopped, 3},        {"item threw", CallEnd::Threw, 0},
  };
  for (const NoticeEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    shownAtTestEnd_.clear();
    shows_ = 0;
    Script(c);
    Run(c);
    EXPECT_FALSE(notice_.isVisible());
    EXPECT_FALSE(pictureNotice_.isVisible());
    EXPECT_EQ(shows_, 1);
    const bool reachesTestEnd = c.end == CallEnd::Passed || c.end == CallEnd::Failed || c.end == CallEnd::TimedOut;
    if (reachesTestEnd) {
      // Gone before the test end's own window opens, not only at the end of the run.
      EXPECT_EQ(shownAtTestEnd_, std::vector<bool>{false});
    } else {
      EXPECT_TRUE(shownAtTestEnd_.empty());
    }
  }
}

}  // namespace
