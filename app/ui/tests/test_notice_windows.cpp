// Tests of the notice, picture and demo command windows in the program's two languages.
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Module.h"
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

}  // namespace
