// Tests of the installed test items dialog with its clipboard copy and of the report view filter dialog.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"
#include "kav/app/KavroApp.h"
#include "kav/ui/SmallDialogs.h"
#include "ScriptedAppTest.h"

namespace {

using kav::dlg::DialogSession;
using namespace kav::ui;
using namespace kav::ui::smalldlg;

// A clipboard that fails where a test says so and keeps what was put on it.
class FakeClipboard : public ClipboardAccess {
public:
  // The call is recorded before the outcome is decided, so a refused attempt still shows up in the
  // order the tests compare.
  bool Open() override {
    calls.push_back("open");
    return !failOpen;
  }
  bool Empty() override {
    calls.push_back("empty");
    return !failEmpty;
  }
  // A refused text leaves content as it was; only a successful call replaces it.
  bool SetText(const std::string& text) override {
    calls.push_back("set");
    if (failSet) return false;
    content = text;
    return true;
  }
  void Close() override { calls.push_back("close"); }

  // The three switches act independently and are set before the command runs, so a test can stop
  // the copy at one chosen step.
  bool failOpen = false;
  bool failEmpty = false;
  bool failSet = false;
  std::string content;
  std::vector<std::string> calls;
};

// The blank goes in only once out holds something, so "open" and "close" give "open close" and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

class SmallDialogsTest : public ScriptedAppTest {
protected:
  // The id and the script are captured by value because the host runs the lambda later, when the
  // command under test opens its dialog. A wrong id is reported but does not stop the script,
  // whose return value serves as the dialog's answer.
  void Queue(int dialogId, std::function<int(DialogSession&)> script) {
    host_.QueueDialog([dialogId, script](DialogSession& s) {
      EXPECT_EQ(s.Model().DialogId(), dialogId);
      return script(s);
    });
  }
  std::vector<std::string> Messages() const { return Shown("message"); }

  SmallDialogUi ui_;
};

// ---------------------------------------------------------------------------------------------
// Installed test items (149)

TEST(SmallDialogsRules, InstalledItemLinesAndTheirTabStop) {
  EXPECT_EQ(InstalledItemLines({"Loop Start", "Test End"}, {"1.0.0 Build 001 - x", "1.2.3"}),
            (StringList{"Loop Start\t1.0.0 Build 001 - x", "Test End\t1.2.3"}));
  // Lists of unequal length never read past the shorter one.
  EXPECT_EQ(InstalledItemLines({"A", "B"}, {"1"}), (StringList{"A\t1", "B\t"}));
  // The names decide how many lines there are: a name without a version keeps its tab and an empty
  // version, while a version without a name gives no line.
  EXPECT_TRUE(InstalledItemLines({}, {"1"}).empty());
  EXPECT_EQ(ItemNameOf("Loop Start\t1.0"), "Loop Start");
  // Without a tab the whole text counts as the name.
  EXPECT_EQ(ItemNameOf("NoTab"), "NoTab");

  struct Case {
    int widest;
    int baseUnit;
    int tabStop;
  };
  // The expected values follow widest * 4 / baseUnit + 16 in whole numbers: 120 * 4 / 6 + 16 is
  // 96, and 121 gives 96 too because the fraction is dropped. A base unit of 0 counts as 1, so 50
  // gives 200 + 16 = 216.
  const Case cases[] = {{0, 6, 16}, {120, 6, 96}, {121, 6, 96}, {100, 7, 73}, {50, 0, 216}};
  for (const Case& c : cases) {
    SCOPED_TRACE(kav::Format("%d/%d", c.widest, c.baseUnit));
    EXPECT_EQ(InstalledItemsTabStop(c.widest, c.baseUnit), c.tabStop);
  }
}

TEST_F(SmallDialogsTest, InstalledItemsListAndClipboardCopy) {
  app_->itemNames = {"Loop Start", "Test End"};
  app_->itemVersions = {"1.0.0 Build 001", "2.1.0"};
  FakeClipboard clipboard;
  Queue(IDD_INSTALLED_ITEMS, [](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "Installed TestItems");
    EXPECT_EQ(d.GetText(IDC_COPY_ITEMS), "Copy test item DLL list to clipboard");
    const kav::dlg::Control* list = d.Model().Find(IDC_ITEM_LIST);
    EXPECT_EQ(list->choices.size(), 2u);
    EXPECT_EQ(list->choices[1].text, "Test End\t2.1.0");
    // The copy runs while the dialog is open and must not end it; the script's IDOK does that.
    d.Click(IDC_COPY_ITEMS);
    EXPECT_FALSE(d.Ended());
    return kav::IDOK;
  });
  InstalledItemsCommand(*app_, clipboard, ui_);
  // Each line ends with CR LF, the last one included.
  EXPECT_EQ(clipboard.content, "Loop Start\t1.0.0 Build 001\r\nTest End\t2.1.0\r\n");
  EXPECT_EQ(Join(clipboard.calls), "open empty set close");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SmallDialogsTest, InstalledItemsCopyFailuresAreToldAndTheDialogStays) {
  struct Case {
    const char* name;
    std::function<void(FakeClipboard&)> arrange;
    const char* calls;
    std::vector<std::string> messages;
  };
  // Close is expected only after a successful open: a refused open leaves nothing to close, while
  // a failure in either later step must still release the clipboard.
  const Case cases[] = {
      {"cannot open", [](FakeClipboard& c) { c.failOpen = true; }, "open", {"Cannot open the clipboard !"}},
      {"cannot empty", [](FakeClipboard& c) { c.failEmpty = true; }, "open empty close", {"Cannot empty the clipboard !"}},
      {"cannot set", [](FakeClipboard& c) { c.failSet = true; }, "open empty set close", {"Unable to set clipboard data !"}},
  };
  app_->itemNames = {"Loop Start"};
  app_->itemVersions = {"1.0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host is shared by the loop's cases, so its log is cleared to keep an earlier case's
    // message out of the comparison below.
    host_.ClearLog();
    FakeClipboard clipboard;
    c.arrange(clipboard);
    Queue(IDD_INSTALLED_ITEMS, [](DialogSession& d) {
      d.Click(IDC_COPY_ITEMS);
      EXPECT_FALSE(d.Ended());
      return kav::IDOK;
    });
    InstalledItemsCommand(*app_, clipboard, ui_);
    EXPECT_EQ(Join(clipboard.calls), c.calls);
    EXPECT_EQ(Messages(), c.messages);
  }

  // No item loaded: nothing is copied, not even the clipboard opened.
  app_->itemNames.clear();
  app_->itemVersions.clear();
  FakeClipboard clipboard;
  Queue(IDD_INSTALLED_ITEMS, [](DialogSession& d) {
    d.Click(IDC_COPY_ITEMS);
    return kav::IDOK;
  });
  InstalledItemsCommand(*app_, clipboard, ui_);
  EXPECT_TRUE(clipboard.calls.empty());
}

// ---------------------------------------------------------------------------------------------
// View filter (9026)

TEST_F(SmallDialogsTest, ViewFilterStoresTextAndTheAlwaysShownBits) {
  SubModuleLink& link = *app_->link;
  struct Case {
    const char* name;
    int32_t modeBefore;
    std::string typed;
    bool init;
    bool testEnd;
    int32_t modeAfter;
    std::string stored;
  };
  // Only the two always-shown bits may change. In the second case both boxes are cleared, so just
  // ViewFailedOnly remains of the three bits set before. The last case passes the dialog's limit
  // of 40 characters, yet only 39 are stored.
  const Case cases[] = {
      {"both bits on, others stay", ViewCondensed | ViewNoRefresh, "1;3;6-9", true, true,
       ViewCondensed | ViewNoRefresh | ViewShowInit | ViewShowTestEnd, "1;3;6-9"},
      {"both bits off", ViewShowInit | ViewShowTestEnd | ViewFailedOnly, "", false, false, ViewFailedOnly, ""},
      {"test end only", ViewShowInit, "5-", false, true, ViewShowTestEnd, "5-"},
      {"40 characters keep 39", 0, std::string(40, '1'), true, false, ViewShowInit, std::string(39, '1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.ViewMode = c.modeBefore;
    // Capturing c by reference is sound here because ViewFilterCommand runs the script before this
    // pass of the loop ends.
    Queue(IDD_VIEW_FILTER, [&c](DialogSession& d) {
      EXPECT_EQ(d.Model().Caption(), "View Filter");
      EXPECT_EQ(d.GetText(IDC_ALWAYS_SHOW_INIT), "Always show \"Basic Initializing\" ");
      EXPECT_EQ(d.GetText(IDC_ALWAYS_SHOW_TEST_END), "Always show \"Test End\"");
      // The boxes are read before the script sets them, so this checks that they were filled from
      // the stored mode.
      EXPECT_EQ(d.GetCheck(IDC_ALWAYS_SHOW_INIT), (c.modeBefore & ViewShowInit) != 0);
      EXPECT_EQ(d.GetCheck(IDC_ALWAYS_SHOW_TEST_END), (c.modeBefore & ViewShowTestEnd) != 0);
      d.SetText(IDC_FILTER_TEXT, c.typed);
      d.SetCheck(IDC_ALWAYS_SHOW_INIT, c.init);
      d.SetCheck(IDC_ALWAYS_SHOW_TEST_END, c.testEnd);
      return kav::IDOK;
    });
    EXPECT_TRUE(ViewFilterCommand(*app_));
    EXPECT_EQ(link.ViewMode.load(), c.modeAfter);
    EXPECT_EQ(std::string(link.ViewFilter), c.stored);
  }

  // The dialog shows what is stored; a longer text and Cancel change nothing.
  kav::CopyText(link.ViewFilter, sizeof link.ViewFilter, "2;4");
  link.ViewMode = ViewShowTestEnd;
  Queue(IDD_VIEW_FILTER, [](DialogSession& d) {
    EXPECT_EQ(d.GetText(IDC_FILTER_TEXT), "2;4");
    d.SetText(IDC_FILTER_TEXT, std::string(41, '1'));
    // OK has to be clicked inside the script, since the refusal and its error text can be seen
    // only while the dialog is still open.
    d.Click(kav::IDOK);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.LastError(), "Please enter no more than 40 characters.");
    // The text is valid again and a box is changed before Cancel, so the unchanged values below
    // come from cancelling and not from the length check.
    d.SetText(IDC_FILTER_TEXT, "1");
    d.SetCheck(IDC_ALWAYS_SHOW_INIT, true);
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(ViewFilterCommand(*app_));
  EXPECT_STREQ(link.ViewFilter, "2;4");
  EXPECT_EQ(link.ViewMode.load(), ViewShowTestEnd);
}

}  // namespace
