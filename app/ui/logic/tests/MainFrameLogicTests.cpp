// The main window's logic without a display: menu, toolbar and key tables, the password in front of commands, status texts, softkey, message rules, clipboard copy.
#include <crypt.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Codepage.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"
#include "kav/ui/MainFrameLayout.h"
#include "kav/ui/MainFrameStatus.h"
#include "kav/ui/MessagesRules.h"
#include "ScriptedAppTest.h"

namespace {

using kav::ui::MenuNode;

// ===== Menus, toolbar, keys

std::vector<int> CommandsOf(const std::vector<MenuNode>& menu) {
  // Keeps the menu order and leaves out every other kind of node, so two results compare equal
  // only if their commands also stand in the same order.
  std::vector<int> ids;
  for (const MenuNode& node : menu)
    if (node.kind == MenuNode::Command) ids.push_back(node.id);
  return ids;
}

TEST(MainFrameLayout, TheTwoMenuVariantsDifferOnlyInTheSequenceEntries) {
  const std::vector<int> plain = CommandsOf(kav::ui::MenuLayout(false));
  std::vector<int> withSequence = CommandsOf(kav::ui::MenuLayout(true));
  EXPECT_EQ(std::count(plain.begin(), plain.end(), 32773), 0);
  EXPECT_EQ(std::count(withSequence.begin(), withSequence.end(), 32773), 1);
  EXPECT_EQ(std::count(withSequence.begin(), withSequence.end(), 32774), 1);
  // With both sequence commands taken out, equality below also proves that the plain menu holds
  // neither of them, 32774 included, and that the remaining commands keep their order.
  withSequence.erase(std::remove_if(withSequence.begin(), withSequence.end(), [](int id) { return id == 32773 || id == 32774; }),
                     withSequence.end());
  EXPECT_EQ(withSequence, plain);
  // Every entry once, and the levels close.
  for (bool variant : {false, true}) {
    const std::vector<int> ids = CommandsOf(kav::ui::MenuLayout(variant));
    // The set drops repeated ids, so a smaller size would reveal a command listed twice.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    int depth = 0;
    for (const MenuNode& node : kav::ui::MenuLayout(variant)) {
      // A submenu opens a level and an End closes one. A negative depth means an End without its
      // submenu; a depth above 0 after the loop means a submenu that was never closed.
      depth += node.kind == MenuNode::Submenu ? 1 : node.kind == MenuNode::End ? -1 : 0;
      EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
  }
}

// The keys operators use stay; every menu entry names the key that runs it, and no other.
TEST(MainFrameLayout, MenuKeysAreTheKeysThatRunTheCommands) {
  // Fixed expectations, so that a key changed in the accelerator table and in the labels alike is
  // still noticed. The loop further down only checks that those two agree.
  const struct {
    int id;
    const char* english;  // "" for an entry without a key
    const char* german;
  } rows[] = {
      {32775, "Ctrl+F5", "Strg+F5"},   {32776, "Ctrl+F6", "Strg+F6"},   {32777, "Ctrl+F7", "Strg+F7"},
      {32778, "Ctrl+F8", "Strg+F8"},   {32803, "Ctrl+F9", "Strg+F9"},   {32804, "Ctrl+F10", "Strg+F10"},
      {32805, "Ctrl+F11", "Strg+F11"}, {32845, "", ""},                 {32843, "", ""},
      {57601, "Ctrl+O", "Strg+O"},     {57603, "Ctrl+S", "Strg+S"},     {57607, "Ctrl+P", "Strg+P"},
      {57606, "", ""},                 {32812, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(kav::ui::KeyLabel(row.id, kav::LangEnglish), row.english);
    // Labels are in Windows-1252 while the literals here are UTF-8, hence the conversion before
    // comparing.
    EXPECT_EQ(kav::Cp1252ToUtf8(kav::ui::KeyLabel(row.id, kav::LangGerman)), row.german);
  }
  // Every entry of the menus: its label is the first key the table binds to it, or none.
  for (bool variant : {false, true}) {
    for (const MenuNode& node : kav::ui::MenuLayout(variant)) {
      if (node.kind != MenuNode::Command) continue;
      std::string bound;
      for (const kav::ui::Accelerator& a : kav::ui::AcceleratorTable()) {
        // Several keys may run one command, and the menu shows the first in table order, so the
        // search stops there. If nothing matches, bound stays empty and the label must be empty
        // too.
        if (a.id == node.id) {
          bound = a.key;
          break;
        }
      }
      EXPECT_EQ(kav::ui::KeyLabel(node.id, kav::LangEnglish), bound) << node.id;
    }
  }
  // One key, one command.
  std::set<std::string> keys;
  // insert reports false in second when the key is already in the set, which would mean that one
  // key is bound to two commands or listed twice.
  for (const kav::ui::Accelerator& a : kav::ui::AcceleratorTable()) EXPECT_TRUE(keys.insert(a.key).second) << a.key;
  for (const char* unbound : {"Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4", "Ctrl+F12"}) EXPECT_EQ(keys.count(unbound), 0u);
}

TEST(MainFrameLayout, ToolbarItemsAndLabels) {
  const std::vector<int>& tools = kav::ui::ToolbarLayout();
  // An assertion that ends the test, since the next lines index entries 18 and 22 directly.
  ASSERT_EQ(tools.size(), 23u);
  EXPECT_EQ(tools[18], kav::ui::cmd::SequenceListPlaceholder);
  EXPECT_EQ(tools[22], kav::ui::cmd::ActionSoftkey);
  EXPECT_EQ(std::count(tools.begin(), tools.end(), 0), 8);  // 15 images, 8 separators
  // German labels are Windows-1252 texts.
  for (const MenuNode& node : kav::ui::MenuLayout(true)) {
    if (node.kind != MenuNode::Command) continue;
    const std::string german = kav::ui::MenuLabel(node, kav::LangGerman);
    // The node keeps its German text in UTF-8 and MenuLabel hands it out in Windows-1252, so the
    // way back must give the node's text again.
    EXPECT_EQ(kav::Cp1252ToUtf8(german), node.german) << node.id;
    EXPECT_EQ(kav::ui::MenuLabel(node, kav::LangEnglish), node.english);
  }
}

// The recent reports: newest first, each once, at most four, kept in a section of Kavro.ini
// of their own beside the settings, which stay as they are.
TEST(MainFrameLayout, RecentReportsKeptBetweenStarts) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kavro-recent-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string ini = (dir / "Kavro.ini").string();
  {
    // The inner scope closes the stream, so the file is complete before Read opens it. File2 is
    // empty and File3 repeats File1, so both are skipped and File4 moves up to second place; File5
    // lies beyond the four entries that are read.
    std::ofstream out(ini);
    out << "[Application Settings]\r\nLanguage=2\r\n[Recent File List]\r\nFile1=/r/a.mrp\r\nFile2=\r\nFile3=/r/a.mrp\r\n"
           "File4=/r/b.mrp\r\nFile5=/r/ignored.mrp\r\n";
  }
  kav::ui::RecentFileList list;
  list.Read(ini);
  EXPECT_EQ(list.Files(), (std::vector<std::string>{"/r/a.mrp", "/r/b.mrp"}));

  const struct {
    const char* add;
    std::vector<std::string> after;
  } steps[] = {
      {"/r/c.mrp", {"/r/c.mrp", "/r/a.mrp", "/r/b.mrp"}},
      {"/r/b.mrp", {"/r/b.mrp", "/r/c.mrp", "/r/a.mrp"}},  // opened again: to the front, once
      {"/r/d.mrp", {"/r/d.mrp", "/r/b.mrp", "/r/c.mrp", "/r/a.mrp"}},
      {"/r/e.mrp", {"/r/e.mrp", "/r/d.mrp", "/r/b.mrp", "/r/c.mrp"}},  // the oldest falls off
      {"", {"/r/e.mrp", "/r/d.mrp", "/r/b.mrp", "/r/c.mrp"}},
  };
  // The steps build on one another, each starting from the list the one before left behind, so
  // their order matters. The last one adds an empty path, which must change nothing.
  for (const auto& step : steps) {
    list.Add(step.add);
    EXPECT_EQ(list.Files(), step.after) << step.add;
  }
  // Three entries remain, while the file still has a File4 from the start. Write must remove it,
  // or the next start would bring /r/b.mrp in a second time; the check for "none" below covers
  // this.
  list.Remove("/r/d.mrp");
  ASSERT_TRUE(list.Write(ini));
  kav::ui::RecentFileList again;
  again.Read(ini);
  EXPECT_EQ(again.Files(), (std::vector<std::string>{"/r/e.mrp", "/r/b.mrp", "/r/c.mrp"}));
  kav::IniFile file(ini);
  ASSERT_TRUE(file.Load());
  // Writing the list must not touch the other sections of the file.
  EXPECT_EQ(file.GetString("Application Settings", "Language", ""), "2");
  EXPECT_EQ(file.GetString(kav::ui::kRecentFileSection, "File4", "none"), "none");

  // The entries' commands and texts: a mnemonic digit, '&' shown as it is, long paths shortened.
  kav::ui::RecentFileList texts;
  // Long enough to be shortened: the first folder and the file name stay, and the part between
  // them becomes "...". A single '&' would mark the next letter as a mnemonic, so each '&' of a
  // path is doubled.
  const std::string longPath = "/home/operator/" + std::string(60, 'x') + "/R&D.mrp";
  texts.Add(longPath);
  texts.Add("/r/P&L.mrp");
  EXPECT_EQ(texts.MenuText(0), "&1 /r/P&&L.mrp");
  EXPECT_EQ(texts.MenuText(1), "&2 /home/.../R&&D.mrp");
  // An index past the last entry gives an empty text.
  EXPECT_EQ(texts.MenuText(2), "");
  // Command ids run from 57616 for index 0 to 57619 for index 3. 57617 is therefore index 1, while
  // 57615 and 57620 lie just outside the range and give -1.
  EXPECT_EQ(kav::ui::RecentFileList::CommandOf(3), 57619);
  EXPECT_EQ(kav::ui::RecentFileList::IndexOf(57617), 1);
  EXPECT_EQ(kav::ui::RecentFileList::IndexOf(57620), -1);
  EXPECT_EQ(kav::ui::RecentFileList::IndexOf(57615), -1);
  std::filesystem::remove_all(dir);
}

// ===== The password in front of the configuration commands

// Every command the command table marks as asking the configuration password: the remote port,
// the password itself, the ten auxiliary GPIB ports, the auxiliary RS232 port, "Configure Tests",
// the file export, P/F indication, directories, barcode reader, softkey and list box settings.
const std::vector<int> kPasswordCommands = {32781, 32783, 32791, 32793, 32833, 32834, 32835, 32836, 32837, 32838,
                                            32839, 32840, 32792, 32780, 32823, 32827, 32829, 32831, 32853, 32858};

constexpr int kEditPassword = 1074;
constexpr int kCheckKeepProtected = 1217;

// Sets up a protected program, queues answers for the password prompt and counts how often a
// command gets through the gate. Protect has to come first in each round, since a correct entry
// can leave the program unlocked for whatever follows.
class CommandPassword : public ScriptedAppTest {
protected:
  // A password is set and not entered; "Keep Password Protected" as given.
  void Protect(const std::string& form, bool keepProtected) {
    kav::CopyText(app_->config->password, sizeof app_->config->password, form.c_str());
    app_->config->passwordActive = 1;
    // Replaces the whole option word, so no other option is on during these tests.
    app_->config->options = keepProtected ? OptionKeepPasswordProtected : 0;
    // Takes back what an earlier round may have unlocked.
    app_->passwordEntered = false;
  }
  // "secret" as a hash of the library's lowest cost: the tables below check it hundreds of times.
  void Protect(bool keepProtected) {
    // Static, so the hash is computed once per process and shared by the tests. It is made from
    // the upper-case spelling, the one the accepting tests type.
    static const std::string form = [] {
      char setting[CRYPT_GENSALT_OUTPUT_SIZE];
      // crypt_data is tens of kilobytes large, so it is kept off the stack.
      auto data = std::make_unique<crypt_data>();
      // With no random bytes passed in, the library draws the salt itself. A failure here or in
      // crypt_rn gives an empty form, which the check of the form below reports.
      if (crypt_gensalt_rn("$y$", 1, nullptr, 0, setting, sizeof setting) == nullptr) return std::string();
      const char* hash = crypt_rn("SECRET", setting, data.get(), sizeof *data);
      return std::string(hash != nullptr ? hash : "");
    }();
    ASSERT_EQ(kav::app::ClassifyPasswordForm(form), kav::app::PasswordForm::Hash);
    Protect(form, keepProtected);
  }
  void QueueEntry(const std::string& text, int button) {
    // The answer runs only when the prompt opens, after QueueEntry has returned, so text and
    // button are captured by copy.
    host_.QueueDialog([=, this](kav::dlg::DialogSession& s) {
      s.SetText(kEditPassword, text);
      // Read when the prompt is answered, so the entry carries the setting that Protect chose and
      // doesn't switch it.
      s.SetCheck(kCheckKeepProtected, (app_->config->options & OptionKeepPasswordProtected) != 0);
      s.Click(button);
      return button;
    });
  }
  // Runs the command through the gate; the command itself asks the password again, as the
  // configuration dialogs do. Returns how often it ran.
  int Run(int id, bool* gateResult = nullptr, bool* askedInside = nullptr) {
    int runs = 0;
    const bool ran = kav::ui::RunBehindPassword(*app_, id, [&] {
      ++runs;
      // Receives true if the check passed. If the gate refuses, this body never runs and
      // *askedInside keeps the caller's value.
      const bool inside = app_->CheckPassword();
      if (askedInside != nullptr) *askedInside = inside;
    });
    if (gateResult != nullptr) *gateResult = ran;
    return runs;
  }
};

TEST_F(CommandPassword, TheGuardedCommandsAreTheTablesAndAllInTheMenus) {
  // The guarded ids are gathered in the order of AllCommandIds and compared with a sorted list, so
  // this test also relies on that function returning ascending ids.
  const std::vector<int> all = kav::ui::AllCommandIds(true);
  std::vector<int> guarded;
  for (int id : all)
    if (kav::ui::CommandNeedsPassword(id)) guarded.push_back(id);
  std::vector<int> expected = kPasswordCommands;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(guarded, expected);
}

// Without the password, with a wrong one, or with a stored value nobody can check, no guarded
// command runs.
TEST_F(CommandPassword, NoGuardedCommandRunsWithoutThePassword) {
  struct Refusal {
    const char* name;
    int button;  // 0: the prompt is not answered
    std::string entry;
    std::vector<std::string> messages;
  } const refusals[] = {
      {"the prompt cancelled", kav::IDCANCEL, "secret", {}},
      {"a wrong password", kav::IDOK, "secreT1", {"The entered password is invalid!"}},
      {"no prompt answered", 0, "", {}},
  };
  for (int id : kPasswordCommands) {
    for (const Refusal& refusal : refusals) {
      SCOPED_TRACE(testing::Message() << id << ": " << refusal.name);
      // Each refusal starts from a locked program with an empty log, so the prompt and message
      // counted below belong to this round alone.
      Protect(false);
      host_.ClearLog();
      // With button 0 nothing is queued: the prompt still shows up in the log, but nobody answers
      // it, and that must count as a refusal.
      if (refusal.button != 0) QueueEntry(refusal.entry, refusal.button);
      // Starts as true, so the false expected below can only come from the gate.
      bool gate = true;
      EXPECT_EQ(Run(id, &gate), 0);
      EXPECT_FALSE(gate);
      EXPECT_EQ(Shown("dialog"), std::vector<std::string>{"Enter Password"});
      EXPECT_EQ(Shown("message"), refusal.messages);
      EXPECT_FALSE(app_->passwordEntered);
    }
    // A stored value that cannot be checked refuses at once, without a prompt.
    Protect("$y$j9T$$", false);
    host_.ClearLog();
    EXPECT_EQ(Run(id), 0) << id;
    EXPECT_TRUE(Shown("dialog").empty()) << id;
    // Ends the test unless there is exactly one message, because the next line reads the first.
    ASSERT_EQ(Shown("message").size(), 1u) << id;
    EXPECT_NE(Shown("message")[0].find("cannot check"), std::string::npos) << id;
  }
}

// The right password runs the command after one prompt: its own check inside passes without a
// second one. "Keep Password Protected" unlocks only that command; without it the program stays
// unlocked.
TEST_F(CommandPassword, TheRightPasswordRunsTheCommandAfterOnePrompt) {
  for (int id : kPasswordCommands) {
    for (bool keep : {true, false}) {
      SCOPED_TRACE(testing::Message() << id << (keep ? " kept protected" : " unlocked"));
      Protect(keep);
      host_.ClearLog();
      QueueEntry("SECRET", kav::IDOK);
      bool gate = false, inside = false, enteredInside = true, askedDuringRun = true;
      EXPECT_EQ(kav::ui::RunBehindPassword(*app_, id, [&] {
                  // Only one answer is queued, so this check has to pass without a prompt. While
                  // kept protected, passwordEntered stays false, and the pass comes from
                  // passwordPassedForCommand, which holds for this command only.
                  inside = app_->CheckPassword();
                  enteredInside = app_->passwordEntered;
                  // A run's own check while the dialog is open (a phone missing from the
                  // database) borrows nothing from the command.
                  app_->runMode = RunModeRunning;
                  // While kept protected, the check made in running mode must prompt again. The
                  // queued cancel makes it return false, so askedDuringRun becomes true. An
                  // unlocked program passes without a prompt, so nothing is queued that a later
                  // prompt could pick up.
                  if (keep) QueueEntry("", kav::IDCANCEL);
                  askedDuringRun = !app_->CheckPassword();
                  // Back to idle, or the checks that follow would still be treated as those of a
                  // run.
                  app_->runMode = RunModeIdle;
                }),
                true);
      EXPECT_TRUE(inside);
      EXPECT_EQ(enteredInside, !keep) << "kept protected, the program is never unlocked";
      EXPECT_EQ(askedDuringRun, keep);
      // The pass must end with the command; if it stayed set, the next guarded command would run
      // without a prompt.
      EXPECT_FALSE(app_->passwordPassedForCommand);
      host_.ClearLog();
      // A second round on a clean state, because the first may have logged the extra cancelled
      // prompt. Here exactly one dialog and no message may appear.
      Protect(keep);
      QueueEntry("SECRET", kav::IDOK);
      EXPECT_EQ(Run(id, &gate, &inside), 1);
      EXPECT_TRUE(gate);
      EXPECT_TRUE(inside);
      EXPECT_EQ(Shown("dialog"), std::vector<std::string>{"Enter Password"});
      EXPECT_TRUE(Shown("message").empty());
      EXPECT_EQ(app_->passwordEntered, !keep);
      // The next guarded command asks again only while kept protected.
      host_.ClearLog();
      // No answer is queued for this call. Kept protected, the prompt appears and goes unanswered,
      // giving 0 runs and 1 dialog; unlocked, the command runs with no dialog.
      EXPECT_EQ(Run(id), keep ? 0 : 1);
      EXPECT_EQ(Shown("dialog").size(), keep ? 1u : 0u);
    }
  }
}

// Every other command runs at once, also while a password is set and not entered.
TEST_F(CommandPassword, OtherCommandsAskNothing) {
  Protect(true);
  for (int id : kav::ui::AllCommandIds(true)) {
    if (std::find(kPasswordCommands.begin(), kPasswordCommands.end(), id) != kPasswordCommands.end()) continue;
    SCOPED_TRACE(id);
    host_.ClearLog();
    int runs = 0;
    // The command only counts, unlike the one in Run, because a password check of its own would
    // open a prompt and fill the log that must stay empty.
    EXPECT_TRUE(kav::ui::RunBehindPassword(*app_, id, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(host_.Log().empty());
  }
}

// ===== Status texts

TEST(MainFrameStatus, PanesForIdleRunsAndYields) {
  struct Row {
    const char* name;
    kav::ui::StatusInput in;
    std::string progress;
    int percent;
    std::string counts;
    std::string countsWidth;
    std::string yield;
    bool yieldHidden;
  };
  // Arguments in order: run mode, item index from 0, step, item count, passed, failed, yield
  // passed, yield failed, and 1 to hide the yield.
  auto input = [](int mode, int index, int step, int count, int passed, int failed, int yp, int yf, int hide) {
    kav::ui::StatusInput in;
    in.runMode = mode;
    in.itemIndex = index;
    in.stepNumber = step;
    in.itemCount = count;
    in.passed = passed;
    in.failed = failed;
    in.yieldPassed = yp;
    in.yieldFailed = yf;
    in.yieldIndication = static_cast<uint8_t>(hide);
    return in;
  };
  // The text that countsWidth holds while the counts pane is empty, so a width is still known for
  // it. During a run countsWidth equals the counts shown.
  const std::string ones = "   1 passed /    1 failed";
  // The percentage is (index + 1) * 100 / count, so index 1 of 4 gives 50. The index is held
  // between the first and last item: 9 of 4 shows item 4, and -1 shows item 1 with 25. A yield of
  // 2 in 3 is cut to 66. In the last row the sum of 4000000000 prints as -294967296 in 32 bits,
  // while the percentage still comes out as 50.
  const Row rows[] = {
      {"idle", input(3, 2, 1, 4, 0, 0, 0, 0, 0), "IDLE", 0, "", ones, "Yield --- % ( --- / --- )", false},
      {"second of four, step 3", input(1, 1, 3, 4, 7, 2, 2, 1, 0), "Item 2 of 4 (Step 3)", 50,
       "   7 passed /    2 failed", "   7 passed /    2 failed", "Yield  66% (   2/   3)", false},
      {"paused at the last", input(5, 3, 0, 4, 0, 0, 1, 0, 0), "Item 4 of 4 (Step 0)", 100, "   0 passed /    0 failed",
       "   0 passed /    0 failed", "Yield 100% (   1/   1)", false},
      {"no items", input(1, 0, 0, 0, 0, 0, 0, 0, 0), "IDLE", 0, "", ones, "Yield --- % ( --- / --- )", false},
      {"index beyond the count", input(1, 9, 0, 4, 0, 0, 0, 0, 1), "Item 4 of 4 (Step 0)", 100,
       "   0 passed /    0 failed", "   0 passed /    0 failed", "", true},
      {"index below the first", input(1, -1, 0, 4, 0, 0, 0, 0, 1), "Item 1 of 4 (Step 0)", 25,
       "   0 passed /    0 failed", "   0 passed /    0 failed", "", true},
      {"large yield counts", input(3, 0, 0, 0, 0, 0, 2000000000, 2000000000, 0), "IDLE", 0, "", ones,
       "Yield  50% (2000000000/-294967296)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const kav::ui::StatusTexts t = kav::ui::MakeStatusTexts(row.in);
    EXPECT_EQ(t.progress, row.progress);
    EXPECT_EQ(t.percent, row.percent);
    EXPECT_EQ(t.counts, row.counts);
    EXPECT_EQ(t.countsWidth, row.countsWidth);
    EXPECT_EQ(t.yield, row.yield);
    EXPECT_EQ(t.yieldHidden, row.yieldHidden);
  }
}

// A run of three items from its start to its end, and a start whose instrument does not open
// while the previous run's index (3, past its last item) is still in the context object.
TEST(MainFrameStatus, TheItemCounterNeverPassesTheCount) {
  struct Row {
    const char* name;
    int runMode;
    int itemIndex;
    int stepNumber;
    const char* progress;
    int percent;
  } rows[] = {
      {"started", RunModeRunning, 0, 0, "Item 1 of 3 (Step 0)", 33},
      {"single step", RunModeSingleStep, 1, 2, "Item 2 of 3 (Step 2)", 66},
      {"pause asked", RunModePauseRequested, 2, 1, "Item 3 of 3 (Step 1)", 100},
      {"past the last item, stopping", RunModeStopRequested, 3, 0, "Item 3 of 3 (Step 0)", 100},
      {"stop asked in the middle", RunModeStopRequested, 1, 4, "Item 2 of 3 (Step 4)", 66},
      {"ended", RunModeIdle, 3, 0, "IDLE", 0},
      {"instrument failed to open", RunModeInitFailed, 3, 0, "IDLE", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kav::ui::StatusInput in;
    in.runMode = row.runMode;
    in.itemIndex = row.itemIndex;
    in.stepNumber = row.stepNumber;
    // Of three items, index 0 gives 33, index 1 gives 66, and index 2 gives 100. Index 3 is held
    // at the last item while a run is stopping; once idle or after a failed start the index plays
    // no part.
    in.itemCount = 3;
    const kav::ui::StatusTexts t = kav::ui::MakeStatusTexts(in);
    EXPECT_EQ(t.progress, row.progress);
    EXPECT_EQ(t.percent, row.percent);
    // The counts are blank exactly when the progress pane says IDLE.
    EXPECT_EQ(t.counts.empty(), std::string(row.progress) == "IDLE");
  }
}

// A bar of 900 pixels with the four panes (progress 140, counts 200, clock 60, yield 150): the room is
// 900 - 550 - 3 * 6 - 8 = 324 pixels with all shown. Panes that show nothing give way first, then the
// panes from the right end.
TEST(MainFrameStatus, AMessageTakesTheRoomOfThePanesItNeeds) {
  // Total width, the gap between two neighbouring panes, and a fixed margin. Gaps count only
  // between shown panes: four panes need three, two need one, and with none shown 900 - 8 = 892
  // remain.
  const kav::ui::BarRoom bar{900, 6, 8};
  // Each pane gives its width, whether it has text at the moment, and whether the settings show it
  // at all.
  const auto panes = [](bool countsShown, bool yieldShown) {
    return std::vector<kav::ui::PaneRoom>{
        {140, true, true}, {200, countsShown, true}, {60, true, true}, {150, true, yieldShown}};
  };
  EXPECT_EQ(kav::ui::MessageRoom(bar, panes(true, true), {true, true, true, true}), 324);
  EXPECT_EQ(kav::ui::MessageRoom(bar, panes(true, true), {true, false, true, false}), 900 - 200 - 6 - 8);
  EXPECT_EQ(kav::ui::MessageRoom(bar, panes(true, true), {false, false, false, false}), 892);
  // Hiding a pane frees its width and one gap: 156 for the yield, 66 for the clock, 206 for the
  // counts. Each prompt is one pixel wider than the room before the next pane goes. With the empty
  // counts hidden there are 324 + 206 = 530 pixels, so 531 takes the yield as well. A yield hidden
  // by the settings is not part of the room to begin with: 480 pixels are free at once, and 481
  // already costs the clock.
  const struct {
    const char* name;
    bool countsShowText;
    bool yieldShown;  // the setting hides it
    int prompt;
    std::vector<bool> shown;
  } cases[] = {
      {"fits beside them", true, true, 324, {true, true, true, true}},
      {"idle: the empty counter pane first", false, true, 325, {true, false, true, true}},
      {"idle, still too wide: then the yield", false, true, 324 + 206 + 1, {true, false, true, false}},
      {"during a run: the yield first", true, true, 325, {true, true, true, false}},
      {"then the clock", true, true, 324 + 156 + 1, {true, true, false, false}},
      {"the progress stays longest", true, true, 324 + 156 + 66 + 206, {true, false, false, false}},
      {"wider than the bar: all", true, true, 893, {false, false, false, false}},
      {"a hidden yield stays hidden", true, false, 10, {true, true, true, false}},
      {"a hidden yield gives no room", true, false, 324 + 156 + 1, {true, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<kav::ui::PaneRoom> p = panes(c.countsShowText, c.yieldShown);
    const std::vector<bool> shown = kav::ui::PanesBesideMessage(bar, p, c.prompt);
    EXPECT_EQ(shown, c.shown);
    // A prompt above 892 doesn't fit even with all panes hidden, so the comparison with the room
    // applies only up to there.
    if (c.prompt <= 892) {
      EXPECT_LE(c.prompt, kav::ui::MessageRoom(bar, p, shown));
    }
  }
  // A notice keeps the run's progress beside it whatever its length; the counts give way last.
  using Shown = std::vector<bool>;
  // The last argument is the number of panes from the left that always stay. With the progress
  // alone there are 900 - 140 - 8 = 752 pixels, so 800 does not fit, and the progress is still
  // kept.
  EXPECT_EQ(kav::ui::PanesBesideMessage(bar, panes(true, true), 800, 1), (Shown{true, false, false, false}));
  EXPECT_EQ(kav::ui::PanesBesideMessage(bar, panes(true, true), 324 + 156 + 1, 1), (Shown{true, true, false, false}));
  EXPECT_EQ(kav::ui::PanesBesideMessage(bar, panes(false, true), 325, 1), (Shown{true, false, true, true}));
}

TEST(MainFrameStatus, TableFormatsAreCheckedBeforeUse) {
  // A format is used only if its conversions are plain int conversions and as many as there are
  // values; otherwise the fallback is used with the same values. "%%" counts as text, and flags
  // and widths such as "%-5d" or "%05i" are accepted.
  const struct {
    const char* format;
    std::vector<int> values;
    std::string expected;
  } rows[] = {
      {"Item %i of %i (Step %i)", {2, 4, 3}, "Item 2 of 4 (Step 3)"},
      {"Yield %3i%% (%4i/%4i)", {66, 2, 3}, "Yield  66% (   2/   3)"},
      {"%s of %i", {1, 2}, "fallback 1 2"},     // a text conversion would read a number as an address
      {"only %i", {1, 2}, "fallback 1 2"},      // too few
      {"%i %i %i", {1, 2}, "fallback 1 2"},     // too many: the third would be read from nowhere
      {"%li and %i", {1, 2}, "fallback 1 2"},   // another size
      {"%-5d|%05i", {7, 8}, "7    |00008"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    std::string out;
    // The values go in as a braced list, whose length is fixed in the source, so rows of two and
    // of three values need separate calls.
    if (row.values.size() == 2) out = kav::ui::FormatIntegers(row.format, "fallback %i %i", {row.values[0], row.values[1]});
    else out = kav::ui::FormatIntegers(row.format, "fallback %i %i %i", {row.values[0], row.values[1], row.values[2]});
    EXPECT_EQ(out, row.expected);
  }
}

TEST(MainFrameStatus, ClockDueAfterASecondAcrossTheWrap) {
  // Arguments are the current tick and the tick of the last update. Their unsigned difference
  // stays right when the counter wraps: 0xFFFFFE00 is 512 before the wrap, so 400 is 912 ms later
  // and 488 is 1000 ms later, the first value that is due.
  EXPECT_FALSE(kav::ui::ClockDue(0, 0));
  EXPECT_FALSE(kav::ui::ClockDue(999, 0));
  EXPECT_TRUE(kav::ui::ClockDue(1000, 0));
  EXPECT_FALSE(kav::ui::ClockDue(400, 0xFFFFFE00u));  // 912 ms after, across the wrap
  EXPECT_TRUE(kav::ui::ClockDue(488, 0xFFFFFE00u));   // 1000 ms after
}

TEST(MainFrameStatus, TimeFormatsInTheTwentyFourHourForm) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"h:mm:ss AP", "H:mm:ss"}, {"HH:mm:ss", "HH:mm:ss"}, {"h:mm:ss AP t", "H:mm:ss"},
      {"AP h:mm", "H:mm"},       {"h:mm:ss a", "H:mm:ss"}, {"h 'h' mm", "H 'h' mm"},
      {"", "HH:mm:ss"},
  };
  // The hour letter becomes a capital H and the AM/PM mark goes together with its blank, as does
  // the time zone letter. Quoted text stays as it is, and an empty format gives "HH:mm:ss".
  for (const auto& row : rows) EXPECT_EQ(kav::ui::TwentyFourHourFormat(row.in), row.out) << row.in;
}

// ===== Softkey

TEST(MainFrameStatus, SoftkeyStateActionAndLook) {
  struct Row {
    int option;
    int32_t reportSetting;
    uint8_t jump, onTheFly;
    int32_t section;
    bool on;
    bool refill;
    int32_t settingAfter;
    uint8_t jumpAfter, onTheFlyAfter;
    int32_t sectionAfter;
  };
  // Each option acts on one setting: 1 to 3 flip a bit of reportSetting (0x20, 0x40, 0x08), 4 and
  // 5 flip a flag, and 6 steps the phone list section, going from 5 back to 1 and asking for a
  // refill. Option 6 counts as on at section 5. Options 0 and 7 change nothing, with 0 always off
  // and 7 on.
  const Row rows[] = {
      {0, 0x20, 0, 0, 1, false, false, 0x20, 0, 0, 1},
      {1, 0x20, 0, 0, 1, true, false, 0x00, 0, 0, 1},
      {2, 0x00, 0, 0, 1, false, false, 0x40, 0, 0, 1},
      {3, 0x08, 0, 0, 1, true, false, 0x00, 0, 0, 1},
      {4, 0x00, 1, 0, 1, true, false, 0x00, 0, 0, 1},
      {5, 0x00, 0, 0, 1, false, false, 0x00, 0, 1, 1},
      {6, 0x00, 0, 0, 5, true, true, 0x00, 0, 0, 1},
      {6, 0x00, 0, 0, 1, false, true, 0x00, 0, 0, 2},
      {7, 0x00, 0, 0, 1, true, false, 0x00, 0, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(kav::Format("option %d, section %d", row.option, row.section));
    ConfigRecord config;
    config.softkeyOption = row.option;
    config.reportSetting = row.reportSetting;
    config.jumpToEndOfTest = row.jump;
    config.onTheFlyUpdate = row.onTheFly;
    config.phoneListSection = row.section;
    kav::CopyText(config.softkeyPressedText, sizeof config.softkeyPressedText, "Analyze");
    kav::CopyText(config.softkeyReleasedText, sizeof config.softkeyReleasedText, "Endtest");
    EXPECT_EQ(kav::ui::SoftkeyStateOn(config), row.on);
    // State and look are taken before DoSoftkeyAction, which changes the very settings they are
    // read from.
    const kav::ui::SoftkeyLook look = kav::ui::SoftkeyAppearance(config);
    EXPECT_EQ(look.visible, row.option != 0);
    EXPECT_EQ(look.entryEnabled, row.option != 0);
    EXPECT_EQ(look.checked, row.on);
    // An option of 0 has a caption of its own; otherwise the state picks between the pressed and
    // the released text of the configuration.
    EXPECT_EQ(look.caption, row.option == 0 ? "Inactive Softkey" : row.on ? "Analyze" : "Endtest");
    EXPECT_EQ(kav::ui::DoSoftkeyAction(config), row.refill);
    EXPECT_EQ(config.reportSetting.load(), row.settingAfter);
    EXPECT_EQ(config.jumpToEndOfTest.load(), row.jumpAfter);
    EXPECT_EQ(config.onTheFlyUpdate.load(), row.onTheFlyAfter);
    EXPECT_EQ(config.phoneListSection, row.sectionAfter);
  }
}

// ===== Message rules

class MessagesRulesFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char pattern[] = "/tmp/kav_messages_rules_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& content = "") {
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Binary mode writes line ends and bytes exactly as given.
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::filesystem::path dir_;
};

TEST_F(MessagesRulesFiles, SequenceFilesInAnyCase) {
  Write("abc.seq");
  Write("Xyz.SEQ");
  // Both extensions must go, leaving "TWO". The names below must not be listed: one has another
  // extension, one has no dot, and one is a folder in spite of its name.
  Write("two.seq.SEQ");
  Write("notes.txt");
  Write("seq");
  std::filesystem::create_directory(dir_ / "folder.seq");
  kav::ui::StringList entries = kav::ui::SequenceFileEntries(dir_.string());
  // The order of the entries is not part of what is tested, so they are sorted first.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (kav::ui::StringList{"ABC", "TWO", "XYZ"}));
  EXPECT_TRUE(kav::ui::SequenceFileEntries((dir_ / "missing").string()).empty());

  // A match returns the name as it is spelled on disk. Without a match the path is built from the
  // name as asked, and a folder is no match for a file.
  EXPECT_EQ(kav::ui::FindFileNoCase(dir_.string(), "ABC.SEQ"), (dir_ / "abc.seq").string());
  EXPECT_EQ(kav::ui::FindFileNoCase(dir_.string(), "xyz.seq"), (dir_ / "Xyz.SEQ").string());
  EXPECT_EQ(kav::ui::FindFileNoCase(dir_.string(), "none.SEQ"), (dir_ / "none.SEQ").string());
  EXPECT_EQ(kav::ui::FindFileNoCase(dir_.string(), "FOLDER.SEQ"), (dir_ / "FOLDER.SEQ").string());
  // In a folder inside, both in any case, with either separator.
  std::filesystem::create_directories(dir_ / "Gsm" / "Band");
  Write("Gsm/abc.seq");
  Write("Gsm/Band/Def.SEQ");
  EXPECT_EQ(kav::ui::FindFileNoCase(dir_.string(), "GSM\\ABC.SEQ"), (dir_ / "Gsm" / "abc.seq").string());
  EXPECT_EQ(kav::ui::FindFileNoCase(dir_.string(), "gsm/band/DEF.seq"), (dir_ / "Gsm" / "Band" / "Def.SEQ").string());
  // When the file is missing, the whole name keeps the spelling that was asked for, even though
  // the folder exists as "Gsm"; only the backslash becomes a separator.
  EXPECT_EQ(kav::ui::FindFileNoCase(dir_.string(), "GSM\\NONE.SEQ"), (dir_ / "GSM" / "NONE.SEQ").string());
}

TEST_F(MessagesRulesFiles, ShortcutsOfTheActiveSection) {
  const std::string ini = kav::ui::ShortcutIniPath(dir_.string());
  // The file does not exist yet, and both functions must answer with nothing.
  EXPECT_TRUE(kav::ui::ShortcutEntries(ini, 1).empty());
  EXPECT_EQ(kav::ui::ShortcutSequence(ini, 1, "zeta"), "");
  Write("Shortcut.ini", "[PHONELIST1]\r\nzeta=ABC\r\nalpha=XYZ\r\nempty=\r\n[PHONELIST2]\r\nother=" +
                            std::string(300, 'L') + "\r\n");
  // Entries come in file order, not sorted, and a key without a value is still listed; asking for
  // its sequence gives an empty text.
  EXPECT_EQ(kav::ui::ShortcutEntries(ini, 1), (kav::ui::StringList{"zeta", "alpha", "empty"}));
  EXPECT_EQ(kav::ui::ShortcutEntries(ini, 3), kav::ui::StringList{});
  // Keys are matched without regard to case.
  EXPECT_EQ(kav::ui::ShortcutSequence(ini, 1, "ZETA"), "ABC");
  EXPECT_EQ(kav::ui::ShortcutSequence(ini, 1, "empty"), "");
  EXPECT_EQ(kav::ui::ShortcutSequence(ini, 1, "unknown"), "");
  EXPECT_EQ(kav::ui::ShortcutSequence(ini, 1, ""), "");
  // The value of 300 characters is cut to 259.
  EXPECT_EQ(kav::ui::ShortcutSequence(ini, 2, "other"), std::string(259, 'L'));
}

TEST(MessagesRules, ListTextsAndSearches) {
  EXPECT_EQ(kav::ui::SequenceListName("abc.seq"), "ABC");
  // The name is put in upper case and each ".SEQ" is taken out, also in the middle: "A.SEQ.B.SEQ"
  // becomes "A.B". The next line shows that letters outside ASCII are raised too, as Windows-1252
  // bytes.
  EXPECT_EQ(kav::ui::SequenceListName("a.seq.b.SEQ"), "A.B");
  EXPECT_EQ(kav::ui::SequenceListName(kav::Utf8ToCp1252("prüf.seq")), kav::Utf8ToCp1252("PRÜF"));
  const kav::ui::StringList entries = {"ABC", "abd", "XYZ"};
  // The prefix search ignores case and returns the first hit, so "ab" gives 0 although entry 1
  // matches as well. The exact search below respects case: "ABD" is not found, "abd" is.
  EXPECT_EQ(kav::ui::FindEntryWithPrefix(entries, "ab"), 0);
  EXPECT_EQ(kav::ui::FindEntryWithPrefix(entries, "ABD"), 1);
  EXPECT_EQ(kav::ui::FindEntryWithPrefix(entries, "xyzz"), -1);
  EXPECT_EQ(kav::ui::FindEntryWithPrefix({}, "a"), -1);
  EXPECT_EQ(kav::ui::FindEntryExact(entries, "ABD"), -1);
  EXPECT_EQ(kav::ui::FindEntryExact(entries, "abd"), 1);
  const kav::ui::StringList sorted = {"alpha", "Beta", "gamma"};
  // The order ignores case, and an equal entry goes behind the one already there: "BETA" lands at
  // 2, after "Beta".
  EXPECT_EQ(kav::ui::SortedInsertPosition(sorted, "BETA"), 2u);
  EXPECT_EQ(kav::ui::SortedInsertPosition(sorted, "Aa"), 0u);
  EXPECT_EQ(kav::ui::SortedInsertPosition(sorted, "zulu"), 3u);
  EXPECT_EQ(kav::ui::RemoveAll("a.SEQb.SEQ", ".SEQ"), "ab");
  // An empty pattern leaves the text as it is.
  EXPECT_EQ(kav::ui::RemoveAll("abc", ""), "abc");
}

TEST(MessagesRules, SequenceChangeByListMode) {
  const kav::ui::StringList entries = {"ABC", "DEF"};
  struct Row {
    const char* name;
    std::string path, dir;
    int mode;
    int selected;
    kav::LPARAM keep;
    std::string sequenceName;
    bool setSelection;
    int selection;
  };
  // In mode 0 the directory and one more character, the separator, leave the path, and the rest is
  // looked up in the entries: "ABC" is found at 0. A path outside the directory loses just its
  // first character, so "D:\Other\abc.seq" becomes ":\OTHER\ABC" and finds no entry. In mode 1 a
  // keep value of exactly 1 shows the selected entry and leaves the selection alone; other values
  // clear it. Mode 3 leaves the brackets empty.
  const Row rows[] = {
      {"file in the directory", "C:\\Seq\\abc.seq", "C:\\Seq", 0, -1, 0, "ABC <ABC>", true, 0},
      {"file elsewhere", "D:\\Other\\abc.seq", "C:\\Seq", 0, 1, 0, ":\\OTHER\\ABC <- - ->", true, -1},
      {"every .SEQ goes", "/s/x.seq.SEQ", "/s", 0, -1, 0, "X <- - ->", true, -1},
      {"empty directory text", "abc.seq", "", 0, -1, 0, "BC <- - ->", true, -1},
      {"shortcuts, no keep", "/s/abc.seq", "/s", 1, 1, 0, "ABC <- - ->", true, -1},
      {"shortcuts, keep", "/s/abc.seq", "/s", 1, 1, 1, "ABC <DEF>", false, -1},
      {"shortcuts, keep without selection", "/s/abc.seq", "/s", 1, -1, 1, "ABC <- - ->", false, -1},
      {"shortcuts, lParam 2 is no keep", "/s/abc.seq", "/s", 1, 1, 2, "ABC <- - ->", true, -1},
      {"other list mode", "/s/abc.seq", "/s", 3, 1, 0, "ABC <>", false, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const kav::ui::SequenceChange c = kav::ui::MakeSequenceChange(row.path, row.dir, row.mode, entries, row.selected, row.keep);
    EXPECT_EQ(c.SequenceName(), row.sequenceName);
    EXPECT_EQ(c.setSelection, row.setSelection);
    // The selection has a meaning only if it is to be set; in the other rows -1 just fills the
    // column.
    if (c.setSelection) {
      EXPECT_EQ(c.selection, row.selection);
    }
  }
}

TEST(MessagesRules, SingleMessageArguments) {
  EXPECT_EQ(kav::ui::AttenuationModeOf(0), 0);
  EXPECT_EQ(kav::ui::AttenuationModeOf(OptionAttenuationByTac), 1);
  EXPECT_EQ(kav::ui::AttenuationModeOf(OptionAttenuationByShortcut), 2);
  // With both options on, the one by TAC wins.
  EXPECT_EQ(kav::ui::AttenuationModeOf(OptionAttenuationByTac | OptionAttenuationByShortcut), 1);

  ConfigRecord config;
  EXPECT_TRUE(kav::ui::CountYield(config, 1));
  EXPECT_TRUE(kav::ui::CountYield(config, 0));
  // Only 1 and 0 are verdicts. Any other value is refused and moves neither counter, as the two
  // checks below confirm.
  EXPECT_FALSE(kav::ui::CountYield(config, 2));
  EXPECT_EQ(config.yieldPassed, 1);
  EXPECT_EQ(config.yieldFailed, 1);

  const struct {
    long n;
    const char* file;
  } pictures[] = {{1, "mobile_power.bmp"}, {2, "mobile_mtc.bmp"}, {3, "mobile_rings.bmp"},
                  {4, "mobile_mir.bmp"},   {5, "mobile.bmp"},     {9, "mobile.bmp"}};
  for (const auto& p : pictures) EXPECT_STREQ(kav::ui::NoticePictureFile(p.n), p.file);

  const std::string path = "/pics/phone.bmp";
  const std::string longPath(400, 'x');
  const struct {
    const char* path;
    kav::LPARAM lParam;
    bool inView;
    std::string stored, window;
    bool invalidate;
  } requests[] = {
      {path.c_str(), 0, false, path, path, false},
      {path.c_str(), 1, true, path, "", true},
      {nullptr, 1, false, "", "", false},
      {"", 0, false, "", "", false},
      {longPath.c_str(), 0, false, longPath.substr(0, 259), longPath.substr(0, 259), false},
  };
  // An lParam of 0 passes the path on to the window. With 1 the picture belongs in the view, so
  // the window path stays empty and a redraw is asked for. A null or empty path asks for nothing,
  // even with 1. A path of 400 characters is cut to 259.
  for (const auto& r : requests) {
    const kav::ui::PictureRequest p = kav::ui::MakePictureRequest(r.path, r.lParam);
    EXPECT_EQ(p.inView, r.inView);
    EXPECT_EQ(p.path, r.stored);
    EXPECT_EQ(p.windowPath, r.window);
    EXPECT_EQ(p.invalidate, r.invalidate);
  }
  EXPECT_EQ(kav::ui::BoundedText(nullptr, 5), "");
  // The limit counts characters, without the terminating zero.
  EXPECT_EQ(kav::ui::BoundedText("abcdef", 3), "abc");
}

// A text once handed out stays as it was while newer texts are handed out.
TEST(MessagesRules, ReturnedTextsStayValid) {
  kav::ui::ReturnedText holder;
  const char* first = holder.Hand("first");
  // Compares the two pointers, not the characters: handing out an equal text again must return the
  // copy that already exists.
  EXPECT_EQ(holder.Hand("first"), first) << "the same text, the same copy";
  std::vector<const char*> later;
  // Runs kKept - 1 times, so together with "first" exactly kKept texts are held. One more would go
  // beyond what the holder promises to keep.
  for (size_t i = 0; i + 1 < kav::ui::ReturnedText::kKept; ++i) later.push_back(holder.Hand("text " + std::to_string(i)));
  EXPECT_STREQ(first, "first");
  for (size_t i = 0; i < later.size(); ++i) EXPECT_EQ(std::string(later[i]), "text " + std::to_string(i));
}

// A clipboard that logs each call in order and refuses the step whose log text starts with fails;
// with fails empty every step succeeds. Close can't fail and is only logged.
class RecordingClipboard : public kav::ui::ClipboardAccess {
public:
  std::string fails;
  std::vector<std::string> calls;
  bool Open() override { return Call("open"); }
  bool Empty() override { return Call("empty"); }
  bool SetText(const std::string& text) override { return Call("set " + text); }
  void Close() override { calls.push_back("close"); }

private:
  bool Call(const std::string& what) {
    calls.push_back(what);
    // rfind with position 0 tests for a prefix, so "set" also matches "set " followed by the text.
    // An empty string is a prefix of everything, hence the second condition.
    return what.rfind(fails, 0) != 0 || fails.empty();
  }
};

TEST(MessagesRules, CopyingAListToTheClipboard) {
  const kav::ui::StringList lines = {"1;*RST", "2;CONF:BSS:CHAN 62"};
  // Each line ends in CR LF, the last one included.
  const std::string text = "1;*RST\r\n2;CONF:BSS:CHAN 62\r\n";
  EXPECT_EQ(kav::ui::ClipboardText(lines), text);
  // Once Open has succeeded, Close follows on every path, also after a failure; a failed Open is
  // not followed by Close. The results 136 to 138 are string ids, which the installed items dialog
  // looks up to show its message.
  const struct {
    const char* fails;
    int result;
    std::vector<std::string> calls;
  } rows[] = {
      {"", 0, {"open", "empty", "set " + text, "close"}},
      {"open", 136, {"open"}},
      {"empty", 137, {"open", "empty", "close"}},
      {"set", 138, {"open", "empty", "set " + text, "close"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fails);
    RecordingClipboard clipboard;
    clipboard.fails = row.fails;
    EXPECT_EQ(kav::ui::CopyLinesToClipboard(lines, clipboard), row.result);
    EXPECT_EQ(clipboard.calls, row.calls);
  }
  RecordingClipboard untouched;
  // An empty list succeeds without opening the clipboard, so what the user copied before is kept.
  EXPECT_EQ(kav::ui::CopyLinesToClipboard({}, untouched), 0);
  EXPECT_TRUE(untouched.calls.empty());
}

}  // namespace
