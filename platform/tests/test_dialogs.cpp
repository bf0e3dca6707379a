// Tests of message boxes without a host and of the scripted dialog host.
#include "kav/Dialogs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Trace.h"

namespace {

// Shared by the whole file because CaptureTrace is a plain function with no object of its own to
// write into.
std::vector<std::string> g_traced;
void CaptureTrace(const char* text) { g_traced.emplace_back(text); }

class DialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The vector outlives each test, so lines traced by an earlier one would upset the exact count
    // checked below.
    g_traced.clear();
    kav::SetTraceSink(&CaptureTrace);
  }
  // Hosts are locals of a test body or members of a fixture, so their registration must be dropped
  // before the next test starts.
  void TearDown() override {
    kav::SetTraceSink(nullptr);
    kav::SetDialogHost(nullptr);
  }
};

TEST_F(DialogsTest, WithoutAHostNothingIsConfirmed) {
  kav::SetDialogHost(nullptr);
  // Expected is the declining answer for each button set. MB_YESNOCANCEL gives IDNO although it
  // also has Cancel, and MB_OK gives IDCANCEL although its only button is OK. The icon bits
  // combined into two of the types must not change the choice.
  struct Case {
    unsigned type;
    int expected;
  } cases[] = {
      {kav::MB_OK, kav::IDCANCEL},
      {kav::MB_OKCANCEL | kav::MB_ICONQUESTION, kav::IDCANCEL},
      {kav::MB_YESNO, kav::IDNO},
      {kav::MB_YESNO | kav::MB_ICONEXCLAMATION, kav::IDNO},
      {kav::MB_YESNOCANCEL, kav::IDNO},
      {kav::MB_RETRYCANCEL, kav::IDCANCEL},
      {kav::MB_ABORTRETRYIGNORE, kav::IDABORT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kav::MessageBox("Overwrite the file?", "Kavro", c.type), c.expected) << "type " << c.type;
  }
  // Each unanswered box traces exactly one line, so seven cases leave seven. Being fatal, the
  // check also protects the index below.
  ASSERT_EQ(g_traced.size(), std::size(cases));
  EXPECT_NE(g_traced[0].find("Overwrite the file?"), std::string::npos);
}

// A cancelled page set-up, or one nobody can show, leaves the layout of the printouts alone.
TEST_F(DialogsTest, PageSetupKeepsTheLayoutUnlessConfirmed) {
  // The two layouts differ in every field, so a partial copy would fail one of the comparisons.
  const kav::PageSetup before{210, 297, false, 20, 15, 20, 15};
  const kav::PageSetup chosen{215.9, 279.4, true, 10, 10, 10, 10};
  kav::PageSetup page = before;
  kav::SetDialogHost(nullptr);
  EXPECT_FALSE(kav::RunPageSetupDialog(page));
  EXPECT_EQ(page, before);

  kav::ScriptedDialogHost host;
  kav::SetDialogHost(&host);
  // An empty optional is a queued Cancel. Three dialogs follow for two queued entries: cancelled,
  // confirmed with chosen, then cancelled because the queue has run dry.
  host.QueuePageSetup(std::nullopt);
  host.QueuePageSetup(chosen);
  EXPECT_FALSE(kav::RunPageSetupDialog(page));
  EXPECT_EQ(page, before);
  EXPECT_TRUE(kav::RunPageSetupDialog(page));
  EXPECT_EQ(page, chosen);
  EXPECT_FALSE(kav::RunPageSetupDialog(page));  // nothing queued: cancelled
  // The last cancel keeps the layout confirmed just before it and doesn't go back to the first
  // one.
  EXPECT_EQ(page, chosen);
  // The host logs the unqueued call too. The very first call is absent, since no host was
  // registered then.
  std::vector<int> results;
  for (const auto& shown : host.Log()) {
    EXPECT_EQ(shown.kind, "page setup");
    results.push_back(shown.result);
  }
  EXPECT_EQ(results, (std::vector<int>{kav::IDCANCEL, kav::IDOK, kav::IDCANCEL}));
  EXPECT_TRUE(kav::PageSetup{}.IsPrinterDefault());
  EXPECT_FALSE(chosen.IsPrinterDefault());
}

TEST_F(DialogsTest, ScriptedHostAnswersInOrderThenTheDefault) {
  kav::ScriptedDialogHost host;
  kav::SetDialogHost(&host);
  EXPECT_EQ(kav::GetDialogHost(), &host);
  // Answers are used up first in, first out. The third box finds the queue empty and gets the
  // default, IDOK until SetDefaultAnswer changes it for the fourth.
  host.QueueAnswer(kav::IDYES);
  host.QueueAnswer(kav::IDNO);
  EXPECT_EQ(kav::MessageBox("first", "A", kav::MB_YESNO), kav::IDYES);
  EXPECT_EQ(kav::MessageBox("second", "B", kav::MB_YESNO), kav::IDNO);
  EXPECT_EQ(kav::MessageBox("third"), kav::IDOK);
  host.SetDefaultAnswer(kav::IDCANCEL);
  EXPECT_EQ(kav::MessageBox("fourth", "D", kav::MB_OKCANCEL), kav::IDCANCEL);

  // Plain auto makes this a copy, so it stays usable whatever later happens to the host's log.
  const auto log = host.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].kind, "message");
  EXPECT_EQ(log[0].text, "first");
  EXPECT_EQ(log[0].caption, "A");
  EXPECT_EQ(log[0].type, unsigned(kav::MB_YESNO));
  EXPECT_EQ(log[0].result, kav::IDYES);
  // The third box was opened with a text alone, so this is the default caption.
  EXPECT_EQ(log[2].caption, "Kavro");
  EXPECT_EQ(log[3].result, kav::IDCANCEL);
  host.ClearLog();
  EXPECT_TRUE(host.Log().empty());
}

// Only value is bound to a dialog field. The 77 in other is a marker: it changes if storing the
// dialog writes outside the bound field.
struct Block {
  int32_t value;
  uint32_t other;
};

class ScriptedDialogs : public DialogsTest {
protected:
  // Field 1000 edits the int32 at the offset of value and accepts 0 to 10, which is why a script
  // that types 60 is refused.
  ScriptedDialogs() : model_(nullptr, 500, 0, "Settings") {
    model_.Int(1000, offsetof(Block, value), kav::dlg::FieldType::Int32, 0, 10);
    model_.OkCancel();
  }
  kav::ScriptedDialogHost host_;
  kav::dlg::DialogModel model_;
  Block block_{3, 77};
};

TEST_F(ScriptedDialogs, EndingOfAScriptedDialog) {
  kav::SetDialogHost(&host_);
  using Script = kav::ScriptedDialogHost::DialogScript;
  // A script ends the dialog by clicking a button or by returning a code. Returning IDOK stores
  // the fields just as a click does, so 6 arrives in value, but 60 is out of range and the result
  // becomes IDCANCEL with 3 kept. Returning 0 without a click counts as cancelled. Another code
  // such as 42 is passed through and the typed 8 is dropped.
  struct Case {
    const char* what;
    Script script;  // null: none queued
    int expectedResult;
    int32_t expectedValue;
  } cases[] = {
      {"no script", nullptr, kav::IDCANCEL, 3},
      {"clicks OK",
       [](kav::dlg::DialogSession& s) {
         s.SetText(1000, "5");
         s.Click(kav::IDOK);
         return 0;
       },
       kav::IDOK, 5},
      {"answers OK", [](kav::dlg::DialogSession& s) {
         s.SetText(1000, "6");
         return int(kav::IDOK);
       },
       kav::IDOK, 6},
      {"answers OK over a bad value",
       [](kav::dlg::DialogSession& s) {
         s.SetText(1000, "60");
         return int(kav::IDOK);
       },
       kav::IDCANCEL, 3},
      {"leaves it open",
       [](kav::dlg::DialogSession& s) {
         s.SetText(1000, "7");
         return 0;
       },
       kav::IDCANCEL, 3},
      {"answers another code",
       [](kav::dlg::DialogSession& s) {
         s.SetText(1000, "8");
         return 42;
       },
       42, 3},
  };
  for (const Case& c : cases) {
    // Cases that end in OK overwrite the block, so each one has to start again from 3.
    block_ = {3, 77};
    host_.ClearLog();
    // The null script must queue nothing, as that case is about an empty queue.
    if (c.script) host_.QueueDialog(c.script);
    EXPECT_EQ(kav::dlg::RunDialog(model_, &block_, sizeof block_), c.expectedResult) << c.what;
    EXPECT_EQ(block_.value, c.expectedValue) << c.what;
    EXPECT_EQ(block_.other, 77u) << c.what;
    const auto log = host_.Log();
    ASSERT_FALSE(log.empty()) << c.what;
    EXPECT_EQ(log.back().kind, "dialog") << c.what;
    EXPECT_EQ(log.back().text, "Settings") << c.what;
    EXPECT_EQ(log.back().result, c.expectedResult) << c.what;
  }
}

// RunDialog itself supplies the cancel here: the block is untouched and the trace names the dialog
// by its title.
TEST_F(ScriptedDialogs, WithoutAHostADialogIsCancelled) {
  kav::SetDialogHost(nullptr);
  EXPECT_EQ(kav::dlg::RunDialog(model_, &block_, sizeof block_), kav::IDCANCEL);
  EXPECT_EQ(block_.value, 3);
  ASSERT_FALSE(g_traced.empty());
  EXPECT_NE(g_traced.back().find("Settings"), std::string::npos);
}

}  // namespace
