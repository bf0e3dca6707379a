// Tests of the phone lookup during a run: message routing, placement, the missing phone with and without a password, the stop request.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PathLossFixtures.h"
#include "PhoneUiFake.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"
#include "kav/attenuation/PathLossFiles.h"
#include "kav/attenuation/PhoneLookup.h"

namespace {

using namespace kav::attenuation;
using namespace pltest;

// The TAC of the single phone that SetUp writes to PATHLOSS.TXT, so a lookup of it hits.
constexpr int32_t kKnownTac = 35123456;
// Not in the table SetUp writes, so a lookup of it misses until an editor appends it.
constexpr int32_t kNewTac = 99999;
// QueuePassword types its text into this control, so the number must match the one the real prompt
// uses.
constexpr int kEditPassword = 1074;  // the password prompt's edit field

class PhoneLookupTest : public ::testing::Test {
protected:
  // The table-driven tests call this again for each case. It rewrites the three databases and puts
  // back the link entries and the run mode, but leaves the options, the password settings, ui_ and
  // the dialog log alone, so those tests reset what they need themselves.
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    // The host is set globally while dialogs_ belongs to the fixture, so TearDown must take it out
    // again before the member is destroyed.
    kav::SetDialogHost(&dialogs_);
    programDir_ = dir_.Path() / "program";
    ConfigRecord& c = *app_.config;
    c.programDir = programDir_.string();
    kav::CopyText(c.tacDatabaseDir, sizeof c.tacDatabaseDir, "KnownTAC");
    kav::CopyText(c.tacBitmapDir, sizeof c.tacBitmapDir, "Pics");
    c.phoneListSection = 3;
    // The base 10 gives the losses 10.5, 11.5 and so on: the value at index i is base + i + 0.5,
    // which the checks on Loss rely on.
    WriteText(Tables() / "PATHLOSS.TXT",
              TacHeaderLine() + "\r\n" + TacLine("Phone A", std::to_string(kKnownTac), 10, "\tSlot 1\ta.bmp\tyes\t60") + "\r\n");
    WriteText(Tables() / "GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine() + "\r\n" + ShortcutLine("ABC", 20) + "\r\n");
    WriteText(Tables() / "C2KPATHLOSS.TXT", C2kHeaderLine() + "\r\n" + C2kLine("ABC", 30) + "\r\n");
    // The phone's line names a.bmp, but the placement shows the file with the Pos_ prefix, so that
    // is the one created.
    WriteText(programDir_ / "Pics" / "Pos_a.bmp", "BM");
    // What the run start loaded.
    app_.link->TacEntry = MakeTac("Default", 0, 1000);
    // The base 1000 is far from the 10, 20 and 30 of the tables, so an entry left untouched can't
    // be mistaken for one that was looked up.
    app_.link->ShortcutEntry = MakeShortcut("", 1000);
    app_.link->C2kEntry = MakeC2k("", 1000);
    app_.runMode = RunModeRunning;
  }
  void TearDown() override { kav::SetDialogHost(nullptr); }

  fs::path Tables() const { return programDir_ / "KnownTAC"; }
  // The configuration holds the hashed form, not the text. The ASSERT leaves only this helper when
  // hashing fails; the calling test carries on.
  void SetPassword(const std::string& text) {
    std::string form;
    ASSERT_TRUE(kav::app::HashPassword(text, form));
    kav::CopyText(app_.config->password, sizeof app_.config->password, form.c_str());
    app_.config->passwordActive = 1;
  }
  // The operator answers the password prompt (or cancels it).
  void QueuePassword(const std::string& text, int button = kav::IDOK) {
    // The script runs later, when the prompt opens, so it captures text and button by value;
    // references would dangle once this function has returned.
    dialogs_.QueueDialog([=](kav::dlg::DialogSession& s) {
      s.SetText(kEditPassword, text);
      s.Click(button);
      return button;
    });
  }
  // Texts of the logged dialogs of one kind, in the order they were shown, for example "message"
  // or "dialog".
  std::vector<std::string> Shown(const char* kind) const {
    std::vector<std::string> out;
    for (const auto& s : dialogs_.Log())
      if (s.kind == kind) out.push_back(s.text);
    return out;
  }
  // An editor that stores the new phone as the real one does (appending it) unless told not to.
  void EditorEnters(TacAttenuationEntry entry, bool append = true) {
    // The entry is captured by value because the editor runs after this function has returned.
    // Returning true means the operator confirmed the entry, whether or not it was appended to the
    // table.
    ui_.enterTac = [this, entry, append](const TacEditorRequest& r, TacAttenuationEntry& out) {
      if (append) {
        EXPECT_TRUE(AppendTacEntry(entry, {app_.config->programDir, r.databaseDir, app_.config->programDir}));
      }
      out = entry;
      return true;
    };
  }

  ScratchDir dir_;
  fs::path programDir_;
  CKavroApp app_;
  kav::ScriptedDialogHost dialogs_;
  ScriptedPhoneUi ui_;
};

// ===== The main window's answers

TEST(PhoneLookupMode, TheOptionBitsGiveTheAttenuationMode) {
  // Bit 0x2 selects the TAC and wins over 0x10, so 0x12 gives AttModeTac. The last case sets every
  // bit of the low byte except these two and must still give no mode.
  struct Case {
    int32_t options;
    AttenuationMode mode;
  } const cases[] = {{0, AttModeNone},   {0x2, AttModeTac},   {0x10, AttModeShortcut},
                     {0x12, AttModeTac}, {0x2 | 0x40, AttModeTac}, {0x1 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80, AttModeNone}};
  ConfigRecord config;
  for (const Case& c : cases) {
    config.options = c.options;
    EXPECT_EQ(AttenuationModeOf(config), c.mode) << c.options;
  }
}

// Sends the message with wParam as a TAC number or as a pointer to shortcut text, and lParam 1 for
// cdma2000. Each case lists the windows expected and the one link entry that may change.
TEST_F(PhoneLookupTest, MessagesAreRoutedByTheOptionsAndTheCdma2000Flag) {
  const std::string shortcut = "ABC";
  // The message carries only the pointer, so the string must outlive every call in the loop.
  const auto text = reinterpret_cast<kav::WPARAM>(shortcut.c_str());
  const auto tac = static_cast<kav::WPARAM>(kKnownTac);
  struct Case {
    const char* name;
    int32_t options;
    kav::WPARAM wParam;
    kav::LPARAM lParam;
    std::vector<std::string> calls;
    char stored;  // 'T' TacEntry, 'S' ShortcutEntry, 'C' C2kEntry, '-' none
  } const cases[] = {
      {"no phone database", 0, tac, 0, {}, '-'},
      {"by TAC", 0x2, tac, 0, {"placement 9010 35123456"}, 'T'},
      {"a cdma2000 request is never a TAC", 0x2, text, 1, {}, '-'},
      {"by shortcut", 0x10, text, 0, {"placement 9024 ABC"}, 'S'},
      {"cdma2000 by shortcut", 0x10, text, 1, {"placement 9023 ABC"}, 'C'},
      {"both bits: the TAC only", 0x12, tac, 0, {"placement 9010 35123456"}, 'T'},
      {"both bits, cdma2000", 0x12, text, 1, {"placement 9023 ABC"}, 'C'},
      {"no shortcut text: the empty shortcut", 0x10, 0, 0, {"editor 9021"}, '-'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the entry the previous case stored; without it the checks for unchanged entries would
    // fail from the second case on.
    SetUp();
    ui_ = ScriptedPhoneUi{};
    app_.config->options = c.options;
    EXPECT_EQ(ApplyPhoneEntryMessage(app_, c.wParam, c.lParam, false, ui_), 0);
    EXPECT_EQ(ui_.calls, c.calls);
    const SubModuleLink& l = *app_.link;
    // An entry must equal its start value exactly when the case doesn't name it. For 'C', the TAC
    // and shortcut entries still match and only the C2k entry differs.
    EXPECT_EQ(Same(l.TacEntry, MakeTac("Default", 0, 1000)), c.stored != 'T');
    EXPECT_EQ(Same(l.ShortcutEntry, MakeShortcut("", 1000)), c.stored != 'S');
    EXPECT_EQ(Same(l.C2kEntry, MakeC2k("", 1000)), c.stored != 'C');
  }
  // ui_ is replaced for each case, so this sees only the last one, where a null wParam must reach
  // the editor as an empty shortcut.
  ASSERT_EQ(ui_.shortcutRequests.size(), 1u);
  EXPECT_EQ(ui_.shortcutRequests[0].shortcut, "");
}

// ===== A phone in the database

TEST_F(PhoneLookupTest, AQuietLookupStoresTheWholeEntryWithoutAWindow) {
  ApplyTacEntry(app_, kKnownTac, true, ui_);
  EXPECT_TRUE(ui_.calls.empty());
  const TacAttenuationEntry& e = app_.link->TacEntry;
  EXPECT_STREQ(e.Mobiletype, "Phone A");
  EXPECT_EQ(e.TAC, kKnownTac);
  // Base 10 plus index 12 plus 0.5.
  EXPECT_DOUBLE_EQ(e.Loss[12], 22.5);
  EXPECT_STREQ(e.Position, "Slot 1");
  EXPECT_STREQ(e.Picturefile, "a.bmp");
  // The word "yes" in the table's column becomes 1.
  EXPECT_EQ(e.RequiresHandling, 1);
  EXPECT_EQ(e.SelectedBands, 60);
  EXPECT_TRUE(Same(app_.link->ShortcutEntry, MakeShortcut("", 1000))) << "only the entry of the lookup changes";
}

TEST_F(PhoneLookupTest, ThePlacementShowsPictureAndPositionAndMayBeDeclined) {
  ApplyTacEntry(app_, kKnownTac, false, ui_);
  ASSERT_EQ(ui_.views.size(), 1u);
  EXPECT_EQ(ui_.views[0].dialogId, kDlgHandlingTac);
  EXPECT_EQ(ui_.views[0].position, "Slot 1");
  EXPECT_EQ(ui_.views[0].picturePath, (programDir_ / "Pics" / "Pos_a.bmp").string());
  EXPECT_STREQ(app_.link->TacEntry.Mobiletype, "Phone A");

  // Escape or the close box: the run goes on with the entry it had.
  app_.link->TacEntry = MakeTac("Default", 0, 1000);
  // Answers the next placement with a refusal. The first lookup had no scripted answer and was
  // accepted.
  ui_.placements = {false};
  ApplyTacEntry(app_, kKnownTac, false, ui_);
  EXPECT_TRUE(Same(app_.link->TacEntry, MakeTac("Default", 0, 1000)));
  EXPECT_EQ(app_.runMode.load(), RunModeRunning);
  EXPECT_TRUE(dialogs_.Log().empty());
}

TEST_F(PhoneLookupTest, APictureNameThatLeavesItsFolderShowsNoPicture) {
  // The name climbs two folders up from the picture folder. Only the picture is withheld: the
  // placement is still shown and the entry is still stored.
  WriteText(Tables() / "PATHLOSS.TXT", TacLine("Hand edited", "5", 0, "\tSlot\t..\\..\\secret\tno\t60"));
  ApplyTacEntry(app_, 5, false, ui_);
  ASSERT_EQ(ui_.views.size(), 1u);
  EXPECT_EQ(ui_.views[0].picturePath, "");
  EXPECT_EQ(app_.link->TacEntry.TAC, 5);
}

// A picture name with a folder below the picture folder is shown from there, its placement
// picture beside it.
TEST_F(PhoneLookupTest, APictureInAFolderOfThePictureFolderIsShown) {
  WriteText(programDir_ / "Pics" / "phones" / "Pos_b.bmp", "BM");
  // The prefix goes on the file name, not on the folder: phones\b.bmp becomes phones/Pos_b.bmp.
  // Two dots inside a name are not a step to the parent folder, so the second name must be kept.
  // Its picture is not created here, and the path is expected all the same.
  WriteText(Tables() / "PATHLOSS.TXT", TacLine("Foldered", "6", 0, "\tSlot\tphones\\b.bmp\tno\t60") + "\r\n" +
                                           TacLine("Dotted", "7", 0, "\tSlot\tNokia..v2.bmp\tno\t60"));
  ApplyTacEntry(app_, 6, false, ui_);
  ApplyTacEntry(app_, 7, false, ui_);
  ASSERT_EQ(ui_.views.size(), 2u);
  EXPECT_EQ(ui_.views[0].picturePath, (programDir_ / "Pics" / "phones" / "Pos_b.bmp").string());
  EXPECT_EQ(ui_.views[1].picturePath, (programDir_ / "Pics" / "Pos_Nokia..v2.bmp").string());
}

// A phone stored in a line of an older layout is found in a run, its missing losses 0.0.
TEST_F(PhoneLookupTest, PhonesOfOlderLayoutsAreFound) {
  // The first line has 28 losses and no band column, the second has 56 losses and the band value
  // 12. The shortcut line below has 34 losses and no band column.
  WriteText(Tables() / "PATHLOSS.TXT", "Old\t8" + Losses(28, 3) + "\tSlot\ta.bmp\tyes\r\n" +
                                           "Masked\t9" + Losses(56, 4) + "\tSlot\ta.bmp\tno\t12\r\n");
  WriteText(Tables() / "GSMWCDMAPATHLOSS.TXT", "OLD" + Losses(34, 5) + "\tSlot\ta.bmp\tno\r\n");
  ApplyTacEntry(app_, 8, true, ui_);
  EXPECT_EQ(app_.link->TacEntry.TAC, 8);
  // Index 27 is the last loss the line holds, 3 + 27 + 0.5; index 28 is the first one filled with
  // 0.0.
  EXPECT_DOUBLE_EQ(app_.link->TacEntry.Loss[27], 30.5);
  EXPECT_EQ(app_.link->TacEntry.Loss[28], 0.0);
  // The line has no band column, so the value falls back to 60; the next phone keeps its own 12.
  EXPECT_EQ(app_.link->TacEntry.SelectedBands, 60);
  ApplyTacEntry(app_, 9, true, ui_);
  EXPECT_EQ(app_.link->TacEntry.TAC, 9);
  EXPECT_DOUBLE_EQ(app_.link->TacEntry.Loss[55], 59.5);
  EXPECT_EQ(app_.link->TacEntry.SelectedBands, 12);
  ApplyShortcutEntry(app_, "OLD", true, ui_);
  EXPECT_DOUBLE_EQ(app_.link->ShortcutEntry.Loss[33], 38.5);
  EXPECT_EQ(app_.link->ShortcutEntry.Loss[34], 0.0);
  EXPECT_TRUE(dialogs_.Log().empty()) << "no editor, no question";
}

// At run start the operator is told every line of the databases the run looks phones up in
// that cannot be read; the databases of a mode that is off are not read.
TEST_F(PhoneLookupTest, TheRunStartTellsTheLinesOfItsDatabasesThatCannotBeRead) {
  WriteText(Tables() / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + TacLine("Bad", "n/a") + "\r\n");
  WriteText(Tables() / "GSMWCDMAPATHLOSS._XT", ShortcutLine("OK") + "\n" + "Bad\t1" + "\n");
  // The empty third line is counted but not reported, so the cut line is number 4. This table lies
  // in the program folder itself, while the shortcut table lies in the KnownTAC folder.
  WriteText(programDir_ / "C2KPATHLOSS.TXT", C2kHeaderLine() + "\r\n" + C2kLine("x") + "\r\n\r\n" + "Cut\t1\r\n");
  struct Case {
    int32_t options;
    std::vector<std::string> lines;
  } const cases[] = {
      {0, {}},
      {OptionAttenuationByTac, {(Tables() / "PATHLOSS.TXT").string() + ", line 2"}},
      {OptionAttenuationByShortcut,
       {(Tables() / "GSMWCDMAPATHLOSS._XT").string() + ", line 2", (programDir_ / "C2KPATHLOSS.TXT").string() + ", line 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    dialogs_.ClearLog();
    app_.config->options = c.options;
    const std::vector<UnreadLine> unread = UnreadPhoneDatabaseLines(*app_.config);
    ASSERT_EQ(unread.size(), c.lines.size());
    TellUnreadPhoneDatabaseLines(*app_.config);
    if (c.lines.empty()) {
      EXPECT_TRUE(dialogs_.Log().empty());
      continue;
    }
    // All unreadable lines go into one message, even when they come from two databases, as in the
    // shortcut case.
    ASSERT_EQ(Shown("message").size(), 1u);
    for (const std::string& line : c.lines) EXPECT_NE(Shown("message")[0].find(line), std::string::npos) << line;
  }
}

TEST_F(PhoneLookupTest, EveryLookupReadsTheDatabaseAgain) {
  ApplyTacEntry(app_, kKnownTac, true, ui_);
  EXPECT_DOUBLE_EQ(app_.link->TacEntry.Loss[0], 10.5);
  // Replaces the table between two lookups of the same TAC. A cached table would still give 10.5
  // instead of 50.5.
  WriteText(Tables() / "PATHLOSS.TXT", TacLine("Phone A", std::to_string(kKnownTac), 50));
  ApplyTacEntry(app_, kKnownTac, true, ui_);
  EXPECT_DOUBLE_EQ(app_.link->TacEntry.Loss[0], 50.5);
}

// ===== A phone the database lacks

TEST_F(PhoneLookupTest, TheMissingPhoneRoads) {
  enum Password { NoPassword, NotAsked, Right, Wrong, PromptCancelled, AlreadyUnlocked };
  enum Editor { Cancelled, Appends, DoesNotAppend };
  struct Case {
    const char* name;
    Password password;
    bool proceed;  // the administrator question's answer
    Editor editor;
    bool quiet;
    bool secondPlacement;  // the answer to the second placement
    std::vector<std::string> calls;
    bool stored;
    bool stop;
    std::vector<std::string> messages;
  };
  const std::string second = "placement 9010 " + std::to_string(kNewTac);
  const Case cases[] = {
      {"no password: the editor at once", NoPassword, true, Appends, false, true, {"editor 9009", second}, true, false, {}},
      {"quiet: the new phone is not shown", NoPassword, true, Appends, true, true, {"editor 9009"}, true, false, {}},
      {"editor cancelled", NoPassword, true, Cancelled, false, true, {"editor 9009"}, false, false, {}},
      {"second placement declined", NoPassword, true, Appends, false, false, {"editor 9009", second}, false, false, {}},
      {"append failed: the editor's entry all the same", NoPassword, true, DoesNotAppend, false, true, {"editor 9009"}, true,
       false, {}},
      {"Stop the tests", NotAsked, false, Appends, false, true, {"administrator"}, false, true, {}},
      {"wrong password", Wrong, true, Appends, false, true, {"administrator", "password"}, false, true,
       {"The entered password is invalid!"}},
      {"prompt cancelled", PromptCancelled, true, Appends, false, true, {"administrator", "password"}, false, true, {}},
      {"right password", Right, true, Appends, false, true, {"administrator", "password", "editor 9009", second}, true, false,
       {}},
      {"already unlocked: asked all the same, no prompt", AlreadyUnlocked, true, Appends, false, true,
       {"administrator", "password", "editor 9009", second}, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewriting PATHLOSS.TXT also drops the phone an earlier case appended; otherwise the next
    // lookup would find it and the editor would not open.
    SetUp();
    ui_ = ScriptedPhoneUi{};
    dialogs_.ClearLog();
    // SetUp doesn't touch the password state, so a password set by one case would carry over into
    // the next.
    app_.passwordEntered = false;
    app_.config->passwordActive = 0;
    switch (c.password) {
      case NoPassword:
      case NotAsked: break;
      // Typed in capitals against the stored "abcd" and still accepted: the password check ignores
      // case. The wrong one therefore differs in a letter.
      case Right: QueuePassword("ABCD"); break;
      case Wrong: QueuePassword("abce"); break;
      case PromptCancelled: QueuePassword("abcd", kav::IDCANCEL); break;
      case AlreadyUnlocked: app_.passwordEntered = true; break;
    }
    // NotAsked sets a password too, but queues no prompt, because the administrator question is
    // refused before the prompt is reached.
    if (c.password != NoPassword) SetPassword("abcd");
    ui_.administrator = {c.proceed};
    ui_.placements = {c.secondPlacement};
    TacAttenuationEntry entered = MakeTac("New phone", kNewTac, 500);
    // With no editor scripted, the fake behaves as if the operator had cancelled.
    if (c.editor != Cancelled) EditorEnters(entered, c.editor == Appends);

    ApplyTacEntry(app_, kNewTac, c.quiet, ui_);

    EXPECT_EQ(ui_.calls, c.calls);
    EXPECT_EQ(Same(app_.link->TacEntry, entered), c.stored);
    if (!c.stored) {
      EXPECT_TRUE(Same(app_.link->TacEntry, MakeTac("Default", 0, 1000)));
    }
    EXPECT_EQ(app_.runMode.load(), c.stop ? RunModeStopRequested : RunModeRunning);
    EXPECT_EQ(Shown("message"), c.messages);
    EXPECT_FALSE(app_.passwordEntered.load()) << "the administrator road never leaves the settings unlocked";
    // The call list still shows "password", since the step is entered, but no prompt may open when
    // the settings are already unlocked.
    if (c.password == AlreadyUnlocked) {
      EXPECT_TRUE(Shown("dialog").empty());
    }
    if (!ui_.tacRequests.empty()) {
      const TacEditorRequest& r = ui_.tacRequests[0];
      EXPECT_EQ(r.tac, kNewTac);
      EXPECT_EQ(r.tablePath, programDir_.string()) << "the sequence directory; the program's without a setting";
      EXPECT_EQ(r.databaseDir, "KnownTAC");
      EXPECT_EQ(r.bitmapDir, "Pics");
    }
  }
}

TEST_F(PhoneLookupTest, AStopIsRequestedOnlyFromARunningRun) {
  SetPassword("abcd");
  // Single step and pause also count as a run that can be stopped; only the idle mode stays as it
  // is.
  for (int mode : {RunModeIdle, RunModeSingleStep, RunModePaused}) {
    SCOPED_TRACE(mode);
    app_.runMode = mode;
    ApplyTacEntry(app_, kNewTac, false, ui_);  // "Stop the tests"
    EXPECT_EQ(app_.runMode.load(), mode == RunModeIdle ? RunModeIdle : RunModeStopRequested);
  }
}

TEST_F(PhoneLookupTest, ShortcutsAreComparedWithTheirCaseAndTheirEditorsGetTheShortcutFile) {
  app_.config->options = OptionAttenuationByShortcut;
  kav::CopyText(app_.config->sequenceDir, sizeof app_.config->sequenceDir, (dir_.Path() / "seq").string().c_str());
  // The GSM/WCDMA placement resolves the setting below the sequence folder, the cdma2000 one
  // below the program folder.
  WriteText(dir_.Path() / "seq" / "KnownTAC" / "GSMWCDMAPATHLOSS.TXT", ShortcutLine("abc", 40));
  ShortcutAttenuationEntry newShortcut = MakeShortcut("abc", 7);
  // Neither editor appends its entry, so the search that follows it misses again.
  ui_.enterShortcut = [&](const ShortcutEditorRequest&, ShortcutAttenuationEntry& out) {
    out = newShortcut;
    return true;
  };
  C2kAttenuationEntry newC2k = MakeC2k("abc", 8);
  ui_.enterC2k = [&](const ShortcutEditorRequest&, C2kAttenuationEntry& out) {
    out = newC2k;
    return true;
  };
  // The table holds "abc" only, so "ABC" opens the editor, whose entry is taken without a
  // placement. The next call finds "abc" and replaces that entry with the table's. The cdma2000
  // table holds only "ABC", so the third call goes to the editor again.
  ApplyShortcutEntry(app_, "ABC", false, ui_);
  ApplyShortcutEntry(app_, "abc", false, ui_);
  ApplyC2kShortcutEntry(app_, "abc", false, ui_);
  const std::vector<std::string> expected = {"editor 9021", "placement 9024 abc", "editor 9019"};
  EXPECT_EQ(ui_.calls, expected);
  // The table's 40 + 0 + 0.5, not the 7.5 the editor's entry would give.
  EXPECT_DOUBLE_EQ(app_.link->ShortcutEntry.Loss[0], 40.5);
  EXPECT_TRUE(Same(app_.link->C2kEntry, newC2k)) << "the editor's entry counts when the second lookup misses";
  ASSERT_EQ(ui_.shortcutRequests.size(), 2u);
  for (const ShortcutEditorRequest& r : ui_.shortcutRequests) {
    // Both editors get the sequence folder's file, also the cdma2000 one, whose table was looked
    // up below the program folder.
    EXPECT_EQ(r.shortcutIniPath, (dir_.Path() / "seq" / "Shortcut.ini").string());
    EXPECT_EQ(r.tablePath, (dir_.Path() / "seq").string());
    EXPECT_EQ(r.databaseDir, "KnownTAC");
    EXPECT_EQ(r.bitmapDir, "Pics");
    EXPECT_EQ(r.sectionNumber, 3);
  }
  EXPECT_EQ(ui_.shortcutRequests[0].shortcut, "ABC");
  EXPECT_EQ(ui_.shortcutRequests[1].shortcut, "abc");
}

// Direct editing asks for the password without the administrator question. A wrong password ends
// it before the editor, and unlike a lookup it requests no stop.
TEST_F(PhoneLookupTest, EditTacEntryAsksThePasswordAndNeverChangesTheRun) {
  SetPassword("abcd");
  const TacAttenuationEntry given = MakeTac("Given", 77, 3);
  QueuePassword("wrong");
  EditTacEntry(app_, 77, given, ui_);
  EXPECT_EQ(ui_.calls, std::vector<std::string>{"password"});
  QueuePassword("abcd");
  EditTacEntry(app_, 77, given, ui_);
  // The calls add up over both attempts: the first "password" is the refused one, and "given"
  // marks an editor opened with an existing entry.
  EXPECT_EQ(ui_.calls, (std::vector<std::string>{"password", "password", "editor 9009 given"}));
  ASSERT_EQ(ui_.editedEntries.size(), 1u);
  EXPECT_TRUE(Same(ui_.editedEntries[0], given));
  EXPECT_EQ(ui_.tacRequests[0].tac, 77);
  EXPECT_TRUE(Same(app_.link->TacEntry, MakeTac("Default", 0, 1000)));
  EXPECT_EQ(app_.runMode.load(), RunModeRunning);
}

}  // namespace
