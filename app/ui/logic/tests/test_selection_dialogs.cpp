// Tests of the selection, shortcut, barcode reader and softkey dialogs, Shortcut.ini and Sequence.ini, and Start's dialogs with run control.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/Password.h"
#include "kav/app/RunControl.h"
#include "kav/ui/SelectionDialogs.h"

namespace {

namespace fs = std::filesystem;
using kav::dlg::DialogSession;
using namespace kav::ui;
using namespace kav::ui::selectiondlg;

// Reads byte for byte, so comparisons see the exact line ends of an ini file. A file that cannot
// be opened gives an empty string, the same result as an empty file.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file instead of appending. The loops below rely on that when they write the
// same ini file anew for each case. Binary mode keeps the "\r\n" of the texts as written.
void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A folder of its own per test, deleted afterwards.
class TempDir {
public:
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a pointer
  // to a literal. When it fails, path_ stays empty, which SelectionDialogsTest::SetUp checks for
  // before it uses the folder.
  TempDir() {
    char pattern[] = "/tmp/kav_selection_dialogs_XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  // The error_code overload reports a failed deletion in `error` instead of throwing, which a
  // destructor must not do. The result is ignored: a left-over folder does not fail the test.
  ~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }

private:
  fs::path path_;
};

// ---------------------------------------------------------------------------------------------
// Names of the two files

TEST(SelectionDialogsRules, KeysAndSequenceNamesThatTheFilesCanKeep) {
  // One text is tried both as a key of an ini file and as the name of a sequence. The two rules
  // are independent: "A=B" fails only as a key, because it would be split at the '=', ".." fails
  // only as a name, and a line break fails both.
  struct Case {
    std::string text;
    bool storableKey;
    bool plainName;
  };
  // A '#' matters only in front: "#A" is refused as a key, "A#" is kept. Two dots matter only as a
  // whole part of a path, with either slash: "A..B" and "..." pass, "SUB/.." fails. "SUB/../X"
  // fails too although it would end up inside the folder, so the parts themselves are judged and
  // not the place they lead to.
  const Case cases[] = {
      {"ABC", true, true},
      {" ABC ", true, true},          // the files drop the blanks around a key
      {"PH-7 V2", true, true},
      {"", false, true},              // no key; the empty name names no sequence
      {"   ", false, true},
      {"A=B", false, true},
      {"[A", false, true},
      {"A]", false, true},
      {"A;B", false, true},
      {"#A", false, true},
      {"A#", true, true},
      {"A\r\nB=C", false, false},
      {"..", true, false},
      {"../ETC/PASSWD", true, false},
      {"SUB\\TEST", true, true},  // a folder inside the sequence folder
      {"GSM/SUB/TEST", true, true},
      {"SUB\\..\\..\\X", true, false},
      {"SUB/../X", true, false},
      {"SUB/..", true, false},
      {"/ABS", true, false},
      {"\\ABS", true, false},
      {"A..B", true, true},
      {"...", true, true},
      {"TEST.1", true, true},
      {std::string("A\tB"), true, false},
      {"\xC4\xD6\xDC", true, true},   // Windows-1252 letters are fine
  };
  for (const Case& c : cases) {
    // The quotes make the empty and the blank-only text visible in a failure message.
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(IsStorableKey(c.text), c.storableKey);
    EXPECT_EQ(IsPlainSequenceName(c.text), c.plainName);
  }
}

// An existing file is found whatever its case and comes back in its spelling on disk: "TEST1"
// gives test1.seq. Without such a file the name gets ".SEQ" appended. An empty result means that
// the name is empty or would leave the folder, so a caller has to check for it before opening
// anything.
TEST(SelectionDialogsRules, SequenceFileOfANameStaysInTheFolder) {
  TempDir dir;
  WriteAll(dir.Path() / "test1.seq", "x");
  EXPECT_EQ(SequenceFileOf(dir.Str(), "TEST1"), (dir.Path() / "test1.seq").string());
  EXPECT_EQ(SequenceFileOf(dir.Str(), "NEW"), (dir.Path() / "NEW.SEQ").string());
  EXPECT_EQ(SequenceFileOf(dir.Str(), ""), "");
  EXPECT_EQ(SequenceFileOf(dir.Str(), "../test1"), "");
  EXPECT_EQ(SequenceFileOf(dir.Str(), "..\\test1"), "");
}

// Three states of sequenceDir: empty means the program directory, a relative path is joined to the
// program directory, and an absolute path is taken alone. With programDir "/opt/kavro",
// "Sequences" gives /opt/kavro/Sequences/Shortcut.ini, while "/srv/seq" leaves the program
// directory out.
TEST(SelectionDialogsRules, WhereShortcutIniLies) {
  ConfigRecord config;
  config.programDir = "/opt/kavro";
  EXPECT_EQ(ShortcutIniPathOf(config), "/opt/kavro/Shortcut.ini");
  kav::CopyText(config.sequenceDir, sizeof config.sequenceDir, "Sequences");
  EXPECT_EQ(ShortcutIniPathOf(config), "/opt/kavro/Sequences/Shortcut.ini");
  kav::CopyText(config.sequenceDir, sizeof config.sequenceDir, "/srv/seq");
  EXPECT_EQ(ShortcutIniPathOf(config), "/srv/seq/Shortcut.ini");
}

// The section number is the digit after PHONELIST, so 1 reads [PHONELIST1]. The result holds the
// keys alone, in the order of the file and without the blanks around them; their sequences are
// looked up one by one with ShortcutSequence.
TEST(SelectionDialogsRules, ReadingASectionOfShortcuts) {
  TempDir dir;
  const fs::path ini = dir.Path() / "Shortcut.ini";
  struct Case {
    const char* name;
    std::string text;
    int section;
    StringList shortcuts;
  };
  // The loose line yields an empty entry between "A" and "B" instead of being dropped, so code
  // that walks the list has to expect empty shortcuts. "A=B=C" is split at the first '=', which
  // makes "A" the key. Of two sections whose names differ only in case, the second is not merged
  // in: the result is "A" without "B".
  const Case cases[] = {
      {"blank before the equals sign", "[PHONELIST1]\r\nABC =TEST1\r\n", 1, {"ABC"}},
      {"file order, other sections apart",
       "[PHONELIST2]\r\nX=1\r\n[PHONELIST1]\r\nZED=Z\r\nALPHA=A\r\n[OTHER]\r\nY=2\r\n", 1, {"ZED", "ALPHA"}},
      {"a line without '=' gives an empty shortcut", "[PHONELIST1]\r\nA=1\r\nLOOSE\r\nB=2\r\n", 1, {"A", "", "B"}},
      {"comments and blank lines are no shortcuts", "[PHONELIST1]\r\n; note\r\n\r\n  C = 3\r\n", 1, {"C"}},
      {"section name in any case, the first one read", "[phonelist1]\nA=1\n[PHONELIST1]\nB=2\n", 1, {"A"}},
      {"byte-order mark", "\xEF\xBB\xBF[PHONELIST2]\r\nK=V\r\n", 2, {"K"}},
      {"missing section", "[PHONELIST1]\r\nA=1\r\n", 3, {}},
      {"value with '='", "[PHONELIST1]\r\nA=B=C\r\n", 1, {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(ini, c.text);
    EXPECT_EQ(ReadShortcutSection(ini.string(), c.section), c.shortcuts);
  }
  // A missing file reads like a missing section: an empty list and no error.
  EXPECT_TRUE(ReadShortcutSection((dir.Path() / "none.ini").string(), 1).empty());
}

// Keys are trimmed and compared without regard to case. " ABC " creates ABC, and the later "abc"
// replaces its value instead of adding a second line, which leaves ABC=NEWER. The new section is
// set off by an empty line, and the byte comparison below fixes that layout.
TEST(SelectionDialogsRules, WritingAShortcut) {
  TempDir dir;
  const std::string ini = (dir.Path() / "Shortcut.ini").string();
  EXPECT_EQ(WriteShortcut(ini, 1, " ABC ", "TEST1"), IniWrite::Written);
  EXPECT_EQ(WriteShortcut(ini, 2, "X", "TEST2"), IniWrite::Written);
  EXPECT_EQ(WriteShortcut(ini, 1, "abc", "NEWER"), IniWrite::Written);  // the existing key keeps its spelling
  EXPECT_EQ(ReadAll(ini), "[PHONELIST1]\r\nABC=NEWER\r\n\r\n[PHONELIST2]\r\nX=TEST2\r\n");

  // The snapshot shows that a refused write leaves the file untouched, byte for byte. Bad keys and
  // bad names are both measured against it.
  const std::string before = ReadAll(ini);
  for (const char* key : {"A=B", "[A]", "A;B", "", "#A", "A\nB"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(WriteShortcut(ini, 1, key, "TEST1"), IniWrite::BadKey);
  }
  for (const char* name : {"../TEST1", "SUB/../../TEST1", "/TEST1", "\\TEST1", "..", "A\rB"}) {
    SCOPED_TRACE(name);
    // ABC exists already, so a bad name that got through would overwrite NEWER and show up in the
    // comparison after the loop.
    EXPECT_EQ(WriteShortcut(ini, 1, "ABC", name), IniWrite::BadName);
  }
  EXPECT_EQ(ReadAll(ini), before);
  // A folder inside the sequence folder is fine.
  EXPECT_EQ(WriteShortcut(ini, 1, "SUB", "GSM\\TEST1"), IniWrite::Written);
  EXPECT_EQ(ShortcutSequence(ini, 1, "SUB"), "GSM\\TEST1");

  // The file keeps at most 259 characters of a sequence name.
  EXPECT_EQ(WriteShortcut(ini, 1, "LONG", std::string(300, 'S')), IniWrite::Written);
  // The 300 characters are accepted with Written, and yet only 259 come back: too long a name is
  // cut without a message here. WriteSequenceForCode further down refuses a name that is too long
  // instead.
  EXPECT_EQ(ShortcutSequence(ini, 1, "LONG"), std::string(259, 'S'));

  // The folder of the file does not exist, so the write fails for every user, root included,
  // without any change of permissions.
  EXPECT_EQ(WriteShortcut((dir.Path() / "missing" / "Shortcut.ini").string(), 1, "A", "B"), IniWrite::Failed);
  EXPECT_EQ(IniWriteMessage(IniWrite::Failed, "/x/Shortcut.ini"), "/x/Shortcut.ini could not be written; it keeps its previous contents.");
}

// The folder rule holds for reading as well as for writing, since Sequence.ini may contain names
// that did not come from WriteSequenceForCode. A name that leads out of the folder reads as an
// empty string, just like the unknown code "NONE", so callers treat both as "no entry".
TEST(SelectionDialogsRules, SequenceIniNamesStayInTheFolder) {
  TempDir dir;
  ConfigRecord config;
  config.programDir = dir.Str();
  config.phoneListSection = 1;
  WriteAll(dir.Path() / "Sequence.ini", "[PHONELIST1]\r\nGOOD=First\r\nBAD=../../elsewhere/Seq\r\nWIN=..\\Seq\r\n");
  EXPECT_EQ(ReadSequenceForCode(config, "GOOD"), "First");
  // The blanks that may surround a scanned code are dropped before the lookup.
  EXPECT_EQ(ReadSequenceForCode(config, " GOOD "), "First");
  EXPECT_EQ(ReadSequenceForCode(config, "BAD"), "");
  EXPECT_EQ(ReadSequenceForCode(config, "WIN"), "");
  EXPECT_EQ(ReadSequenceForCode(config, "NONE"), "");

  EXPECT_EQ(WriteSequenceForCode(config, "NEW", "Chosen"), IniWrite::Written);
  EXPECT_EQ(ReadSequenceForCode(config, "NEW"), "Chosen");
  EXPECT_EQ(WriteSequenceForCode(config, "A;B", "Chosen"), IniWrite::BadKey);
  EXPECT_EQ(WriteSequenceForCode(config, "C2", "../Chosen"), IniWrite::BadName);
  // A name the 80-character read would cut names another file.
  EXPECT_EQ(WriteSequenceForCode(config, "C3", std::string(80, 'N')), IniWrite::BadName);
  // 79 characters is the longest name that comes back whole; the two calls stand on either side of
  // that limit.
  EXPECT_EQ(WriteSequenceForCode(config, "C4", std::string(79, 'N')), IniWrite::Written);
  EXPECT_EQ(ReadSequenceForCode(config, "C4"), std::string(79, 'N'));
}

// The request holds the folder, the extension, whether the names keep their extension, and a
// prefix of names to leave out. The names come back in capitals and sorted, whatever their
// spelling on disk.
TEST(SelectionDialogsRules, FileListsOfOneExtension) {
  TempDir dir;
  for (const char* name : {"PHONE.BMP", "POS_PHONE.BMP", "pos_other.bmp", "zeta.bmp", "alpha.Bmp", "note.txt", "NOEXT"})
    WriteAll(dir.Path() / name, "x");
  // A folder whose name has the right extension must not be offered as a file. It is missing from
  // the expected lists below.
  fs::create_directory(dir.Path() / "folder.bmp");
  // The prefix is compared without regard to case, so "POS_" removes pos_other.bmp as well as
  // POS_PHONE.BMP.
  EXPECT_EQ(SelectFileEntries({dir.Str(), "BMP", true, "POS_"}), (StringList{"ALPHA.BMP", "PHONE.BMP", "ZETA.BMP"}));
  EXPECT_EQ(SelectFileEntries({dir.Str(), "bmp", true, ""}),
            (StringList{"ALPHA.BMP", "PHONE.BMP", "POS_OTHER.BMP", "POS_PHONE.BMP", "ZETA.BMP"}));
  // An empty extension stands for files that have none, not for files of every kind: only NOEXT is
  // left.
  EXPECT_EQ(SelectFileEntries({dir.Str(), "", true, ""}), (StringList{"NOEXT"}));

  TempDir seq;
  // Only the last extension counts, so d.seq.bak is no sequence file.
  for (const char* name : {"test1.seq", "B.SEQ", "c.Seq", "d.seq.bak"}) WriteAll(seq.Path() / name, "x");
  EXPECT_EQ(SelectFileEntries({seq.Str(), "SEQ", false, ""}), (StringList{"B", "C", "TEST1"}));
  EXPECT_EQ(SelectFileEntries({seq.Str(), "SEQ", true, ""}), (StringList{"B.SEQ", "C.SEQ", "TEST1.SEQ"}));
  EXPECT_TRUE(SelectFileEntries({(seq.Path() / "missing").string(), "SEQ", true, ""}).empty());
}

// ---------------------------------------------------------------------------------------------
// Dialogs through the scripted host

class SelectionDialogsTest : public testing::Test {
protected:
  // The order matters. The host and the port are installed before the application object is made
  // and loads its settings, so a dialog or window message from there would already reach the
  // doubles. programDir has to point to the test's own folder before LoadSettings, and
  // phoneListSection is set after it so that loading cannot change it: the files of the tests
  // count on section 1.
  void SetUp() override {
    ASSERT_FALSE(dir_.Str().empty());
    kav::SetLanguage(kav::LangEnglish);
    kav::SetDialogHost(&host_);
    kav::SetMainWindowPort(&port_);
    app_ = std::make_unique<CKavroApp>();
    app_->config->programDir = dir_.Str();
    app_->LoadSettings();
    Config().phoneListSection = 1;
  }
  // The host and the port are members of the fixture, while the pointers set in SetUp are global.
  // They are cleared here because they would otherwise point to destroyed objects after the test.
  // This also works when SetUp stopped early and app_ is still null.
  void TearDown() override {
    kav::SetMainWindowPort(nullptr);
    kav::SetDialogHost(nullptr);
    app_.reset();
  }
  ConfigRecord& Config() { return *app_->config; }
  // Scripts are used up in the order in which they were queued, one for each dialog that opens;
  // the check of the id reports a dialog that comes out of turn. A script either ends the dialog
  // with a click and returns 0, or returns IDOK or IDCANCEL as the answer. The id and the script
  // are captured by value because they are used after Queue has returned.
  void Queue(int dialogId, std::function<int(DialogSession&)> script) {
    host_.QueueDialog([dialogId, script](DialogSession& s) {
      EXPECT_EQ(s.Model().DialogId(), dialogId);
      return script(s);
    });
  }
  // The messages of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    // The host's log holds dialogs and message boxes together, so the entries are filtered by
    // their kind.
    for (const auto& shown : host_.Log())
      if (shown.kind == "message") texts.push_back(shown.text);
    return texts;
  }
  // Counts since the last ClearLog of the port. A test that does not clear the log in between has
  // to expect running totals.
  int Sent(unsigned message) const {
    int count = 0;
    for (const auto& record : port_.Log()) count += record.message == message ? 1 : 0;
    return count;
  }
  // The setting holds the hashed form, never the plain text. Clearing passwordEntered matters as
  // much as passwordActive: a password accepted earlier would otherwise still count and the prompt
  // would not appear. The function returns void because ASSERT_TRUE needs that.
  void SetPassword() {
    std::string form;
    ASSERT_TRUE(kav::app::HashPassword("SECRET", form));
    kav::CopyText(Config().password, sizeof Config().password, form.c_str());
    Config().passwordActive = 1;
    app_->passwordEntered = false;
  }

  // Members are destroyed in reverse order, so the folder goes last, after the objects that may
  // still use it.
  TempDir dir_;
  kav::ScriptedDialogHost host_;
  kav::HeadlessMessagePort port_;
  std::unique_ptr<CKavroApp> app_;
};

TEST_F(SelectionDialogsTest, SelectFileDialogNeedsALine) {
  for (const char* name : {"test1.seq", "other.seq"}) WriteAll(dir_.Path() / name, "x");
  const SelectFileRequest request{dir_.Str(), "SEQ", false, ""};
  struct Case {
    const char* name;
    std::function<int(DialogSession&)> script;
    bool ok;
    std::string selected;
  };
  const Case cases[] = {
      {"line and OK",
       [](DialogSession& d) {
         EXPECT_EQ(d.Model().Caption(), "");
         d.Select(IDC_FILE_LIST, 1);
         d.Click(IDC_FILE_OK);
         return 0;
       },
       true, "TEST1"},
      {"OK without a line",
       [](DialogSession& d) {
         d.Click(IDC_FILE_OK);
         EXPECT_TRUE(d.Ended());
         return 0;
       },
       false, ""},
      {"Enter without a line", [](DialogSession&) { return kav::IDOK; }, false, ""},
      {"Cancel",
       [](DialogSession& d) {
         // A line is chosen before the cancel, which shows that the choice alone does not reach
         // the caller.
         d.Select(IDC_FILE_LIST, 0);
         return kav::IDCANCEL;
       },
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Queue(IDD_SELECT_FILE, c.script);
    std::string selected;
    EXPECT_EQ(RunSelectFileDialog(request, selected), c.ok);
    EXPECT_EQ(selected, c.selected);
  }
}

// The title given by the caller becomes the caption, and an empty one falls back to "Scanner
// Code". The typed text reaches the caller's string only on OK.
TEST_F(SelectionDialogsTest, ScannerInputDialog) {
  struct Case {
    const char* name;
    std::string title;
    std::string typed;
    int answer;
    bool ok;
    std::string caption;
  };
  const Case cases[] = {
      {"the title is the caption", "Scan the phone", "354812345678901", kav::IDOK, true, "Scan the phone"},
      {"no title", "", "ABC", kav::IDOK, true, "Scanner Code"},
      {"cancelled", "", "ABC", kav::IDCANCEL, false, "Scanner Code"},
      {"255 characters", "", std::string(255, '7'), kav::IDOK, true, "Scanner Code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Queue(IDD_SCANNER_INPUT, [&c](DialogSession& d) {
      EXPECT_EQ(d.Model().Caption(), c.caption);
      d.SetText(IDC_SCANNED_TEXT, c.typed);
      return c.answer;
    });
    // The starting value would reveal a cancel that clears or overwrites the caller's string.
    std::string code = "before";
    EXPECT_EQ(RunScannerInputDialog(c.title, code), c.ok);
    EXPECT_EQ(code, c.ok ? c.typed : "before");
  }

  // A longer code is refused by the field's check; the dialog stays open.
  Queue(IDD_SCANNER_INPUT, [](DialogSession& d) {
    d.SetText(IDC_SCANNED_TEXT, std::string(256, '7'));
    d.Click(kav::IDOK);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.LastError(), "Please enter no more than 255 characters.");
    return kav::IDCANCEL;
  });
  std::string code;
  EXPECT_FALSE(RunScannerInputDialog("", code));
}

TEST_F(SelectionDialogsTest, NoSequenceFoundDialogOffersTheSequenceFiles) {
  for (const char* name : {"gsm900.seq", "Wcdma.SEQ", "readme.txt"}) WriteAll(dir_.Path() / name, "x");
  Queue(IDD_NO_SEQUENCE, [](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "No Sequence found");
    EXPECT_EQ(d.GetText(IDC_SCANNED_CODE), "3548123");
    EXPECT_EQ(d.GetText(IDC_SECTION), "2");
    EXPECT_FALSE(d.IsEnabled(IDC_SCANNED_CODE));
    EXPECT_FALSE(d.IsEnabled(IDC_SECTION));
    const kav::dlg::Control* combo = d.Model().Find(IDC_EXISTING_SEQUENCES);
    EXPECT_EQ(combo->choices.size(), 2u);
    // Nothing is assigned without a chosen sequence.
    EXPECT_FALSE(d.IsEnabled(IDC_ACCEPT));
    // A click on the disabled button has no effect, so the dialog is still open and the script can
    // go on.
    d.Click(IDC_ACCEPT);
    EXPECT_FALSE(d.Ended());
    d.Select(IDC_EXISTING_SEQUENCES, 1);
    EXPECT_EQ(d.GetText(IDC_EXISTING_SEQUENCES), "WCDMA");
    EXPECT_TRUE(d.IsEnabled(IDC_ACCEPT));
    d.Click(IDC_ACCEPT);
    return 0;
  });
  std::string sequence;
  EXPECT_TRUE(RunNonIniSequenceDialog(dir_.Str(), "3548123", 2, sequence));
  EXPECT_EQ(sequence, "WCDMA");

  Queue(IDD_NO_SEQUENCE, [](DialogSession& d) {
    d.Select(IDC_EXISTING_SEQUENCES, 0);
    return kav::IDCANCEL;
  });
  // Emptied so that the check after the cancel would notice a name taken over from the line that
  // was selected.
  sequence.clear();
  EXPECT_FALSE(RunNonIniSequenceDialog(dir_.Str(), "3548123", 2, sequence));
  EXPECT_EQ(sequence, "");
  // Enter without a chosen line assigns nothing.
  Queue(IDD_NO_SEQUENCE, [](DialogSession&) { return kav::IDOK; });
  EXPECT_FALSE(RunNonIniSequenceDialog(dir_.Str(), "3548123", 2, sequence));
}

// The question uses the ordinary OK and Cancel buttons under other texts, so true means "proceed"
// and false means "stop the tests".
TEST_F(SelectionDialogsTest, AdministratorQuestionAndShortcutChoice) {
  Queue(IDD_ADMINISTRATOR, [](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "Please call your administrator !");
    EXPECT_EQ(d.GetText(kav::IDOK), "Proceed (as administrator)");
    EXPECT_EQ(d.GetText(kav::IDCANCEL), "Stop the tests");
    d.Click(kav::IDOK);
    return 0;
  });
  EXPECT_TRUE(RunAdministratorQuestion());
  Queue(IDD_ADMINISTRATOR, [](DialogSession& d) {
    d.Click(kav::IDCANCEL);
    return 0;
  });
  EXPECT_FALSE(RunAdministratorQuestion());

  // The list sorts the entries; the preselected entry stays the one the toolbar had.
  const StringList entries = {"phone c", "Phone A", "PHONE B"};
  Queue(IDD_SHORTCUT_INPUT, [](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "Choose the phone");
    EXPECT_EQ(d.GetText(IDC_SHORTCUT_CHOICES), "phone c");
    EXPECT_EQ(d.GetSelection(IDC_SHORTCUT_CHOICES), 2);
    d.Select(IDC_SHORTCUT_CHOICES, 1);
    d.Click(IDC_SHORTCUT_OK);
    return 0;
  });
  std::string chosen;
  EXPECT_TRUE(RunShortcutChoiceDialog(entries, 0, "Choose the phone", chosen));
  EXPECT_EQ(chosen, "PHONE B");
  Queue(IDD_SHORTCUT_INPUT, [](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "Shortcut Selection");
    EXPECT_EQ(d.GetSelection(IDC_SHORTCUT_CHOICES), -1);
    return kav::IDOK;
  });
  // The index -1 preselects nothing. OK without a choice still returns true here, with an empty
  // text that replaces the earlier "PHONE B". This differs from the file dialog, which returns
  // false, so the caller has to handle an empty choice.
  EXPECT_TRUE(RunShortcutChoiceDialog(entries, -1, "", chosen));
  EXPECT_EQ(chosen, "");
  Queue(IDD_SHORTCUT_INPUT, [](DialogSession&) { return kav::IDCANCEL; });
  EXPECT_FALSE(RunShortcutChoiceDialog(entries, 1, "", chosen));
}

// ---------------------------------------------------------------------------------------------
// Barcode reader settings (9006)

TEST_F(SelectionDialogsTest, ScannerChecksExcludeEachOtherAndSetTheEnabling) {
  // With no bit set the scanned string names a sequence. The two checks behave like a pair of
  // radio buttons: exactly one is ticked, and it decides which of the dependent checks are
  // enabled.
  Config().barcodeOptions = 0;
  Queue(IDD_SCANNER_CONFIG, [](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "Barcode Reader Settings");
    // On opening: the opposite of "String defines a shortcut".
    EXPECT_TRUE(d.GetCheck(IDC_STRING_IS_SEQUENCE));
    EXPECT_FALSE(d.GetCheck(IDC_STRING_IS_SHORTCUT));
    EXPECT_TRUE(d.IsEnabled(IDC_SEQUENCE_IN_STRING));
    EXPECT_TRUE(d.IsEnabled(IDC_SEQUENCE_FROM_INI));
    EXPECT_FALSE(d.IsEnabled(IDC_SHORTCUT_IN_STRING));
    d.Click(IDC_STRING_IS_SHORTCUT);
    EXPECT_FALSE(d.GetCheck(IDC_STRING_IS_SEQUENCE));
    EXPECT_FALSE(d.IsEnabled(IDC_SEQUENCE_IN_STRING));
    EXPECT_FALSE(d.IsEnabled(IDC_SEQUENCE_FROM_INI));
    EXPECT_TRUE(d.IsEnabled(IDC_SHORTCUT_IN_STRING));
    d.Click(IDC_STRING_IS_SEQUENCE);
    EXPECT_FALSE(d.GetCheck(IDC_STRING_IS_SHORTCUT));
    EXPECT_TRUE(d.IsEnabled(IDC_SEQUENCE_IN_STRING));
    d.Click(IDC_STRING_IS_SEQUENCE);  // clearing one ticks the other
    EXPECT_TRUE(d.GetCheck(IDC_STRING_IS_SHORTCUT));
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(ScannerConfigCommand(*app_));
  Config().barcodeOptions = BarcodeStringIsShortcut;
  Queue(IDD_SCANNER_CONFIG, [](DialogSession& d) {
    EXPECT_FALSE(d.GetCheck(IDC_STRING_IS_SEQUENCE));
    EXPECT_TRUE(d.GetCheck(IDC_STRING_IS_SHORTCUT));
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(ScannerConfigCommand(*app_));
  // Neither of the two cancelled dialogs asked the window to fill its sequence list.
  EXPECT_EQ(Sent(kav::UM_FILL_SEQUENCE_LIST), 0);
}

// OK does not change single bits in the old value but builds a new one from the checks in the
// dialog. The first case starts with 0x804B and ends with 0x09: the bits 0x02, 0x40 and 0x8000
// have no check here and are lost.
TEST_F(SelectionDialogsTest, ScannerOkRebuildsTheOptionsFromTheFiveBits) {
  struct Case {
    const char* name;
    int32_t before;
    std::function<void(DialogSession&)> act;
    int32_t after;
    // Tells whether OK switches the window to the shortcut list: dropdownMode becomes 1 and one
    // UM_FILL_SEQUENCE_LIST is sent. In this table it goes with the bit 0x10 in `after`.
    bool refill;
  };
  const Case cases[] = {
      {"unchanged keeps the five bits, drops the rest", 0x1 | 0x8 | 0x2 | 0x40 | 0x8000, [](DialogSession&) {}, 0x1 | 0x8,
       false},
      {"shortcut part", 0, [](DialogSession& d) {
         d.Click(IDC_STRING_IS_SHORTCUT);
         d.Click(IDC_SHORTCUT_IN_STRING);
       },
       0x10 | 0x20, true},
      {"table and part, scanning at Start", 0, [](DialogSession& d) {
         d.Click(IDC_SEQUENCE_FROM_INI);
         d.Click(IDC_SEQUENCE_IN_STRING);
         d.Click(IDC_WAIT_FOR_BARCODE);
       },
       0x8 | 0x4 | 0x1, false},
      // A disabled check keeps its bit: the class library's exchange reads disabled controls too.
      {"sequence bits stay under a shortcut", 0x4 | 0x8, [](DialogSession& d) { d.Click(IDC_STRING_IS_SHORTCUT); },
       0x4 | 0x8 | 0x10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config().barcodeOptions = c.before;
    // The mode and the port's log are reset for each case; otherwise a refill from the case before
    // would be counted again.
    Config().dropdownMode = 0;
    port_.ClearLog();
    Queue(IDD_SCANNER_CONFIG, [&c](DialogSession& d) {
      c.act(d);
      d.SetText(IDC_START_POSITION, "3");
      d.SetText(IDC_CHARACTER_COUNT, "5");
      d.SetText(IDC_SECTION, "2");
      d.SetText(IDC_INPUT_TITLE, "Scan now");
      return kav::IDOK;
    });
    EXPECT_TRUE(ScannerConfigCommand(*app_));
    EXPECT_EQ(Config().barcodeOptions, c.after);
    EXPECT_EQ(Config().barcodeStart, 3);
    EXPECT_EQ(Config().barcodeLength, 5);
    EXPECT_EQ(Config().phoneListSection, 2);
    EXPECT_STREQ(Config().dialogTitle, "Scan now");
    EXPECT_EQ(Config().dropdownMode, c.refill ? 1 : 0);
    EXPECT_EQ(Sent(kav::UM_FILL_SEQUENCE_LIST), c.refill ? 1 : 0);
  }
}

// The limits are tried just outside: 65536 is one more than the largest number, and 80 characters
// are one more than the title takes. An empty number field is refused like a text that is not a
// number.
TEST_F(SelectionDialogsTest, ScannerFieldsAreValidatedAndCancelStoresNothing) {
  Config().barcodeStart = 4;
  struct Case {
    int control;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {IDC_START_POSITION, "-1", "Please enter a positive integer."},
      {IDC_START_POSITION, "x", "Please enter an integer."},
      {IDC_CHARACTER_COUNT, "65536", "Please enter an integer between 0 and 65535."},
      {IDC_SECTION, "", "Please enter an integer."},
      {IDC_INPUT_TITLE, std::string(80, 'T'), "Please enter no more than 79 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Queue(IDD_SCANNER_CONFIG, [&c](DialogSession& d) {
      // A valid change is made before the bad one. If the refused OK, or the cancel after it,
      // stored even a part of the dialog, barcodeOptions would no longer be 0 below.
      d.Click(IDC_WAIT_FOR_BARCODE);
      d.SetText(c.control, c.text);
      d.Click(kav::IDOK);
      EXPECT_FALSE(d.Ended());
      EXPECT_EQ(d.LastError(), c.message);
      // The refused field gets the focus, so the operator is taken to the one that needs
      // correcting.
      EXPECT_EQ(d.Focus(), c.control);
      return kav::IDCANCEL;
    });
    EXPECT_FALSE(ScannerConfigCommand(*app_));
    EXPECT_EQ(Config().barcodeOptions, 0);
    EXPECT_EQ(Config().barcodeStart, 4);
  }
}

// Each of the three commands asks for the password before it opens its dialog. When the prompt is
// declined, the command returns false and does nothing else.
TEST_F(SelectionDialogsTest, PasswordGuardsTheConfigurationDialogs) {
  SetPassword();
  struct Case {
    const char* name;
    std::function<bool()> command;
  };
  SelectionDialogUi ui;
  const Case cases[] = {
      {"barcode reader", [this] { return ScannerConfigCommand(*app_); }},
      {"softkey", [this] { return SoftkeyCommand(*app_); }},
      {"sequence list", [this, &ui] { return ListBoxConfigCommand(*app_, ui); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.ClearLog();
    port_.ClearLog();
    Queue(140, [](DialogSession&) { return kav::IDCANCEL; });  // the password prompt, declined
    EXPECT_FALSE(c.command());
    ASSERT_EQ(host_.Log().size(), 1u) << "only the password prompt";
    // This tells a guarded dialog from a cancelled one: the softkey and the sequence list dialogs
    // send their message to the window even after Cancel, so an empty log means that they never
    // ran.
    EXPECT_TRUE(port_.Log().empty()) << "no notification without the dialog";
  }
  // The right password opens the dialog.
  Queue(140, [](DialogSession& d) {
    d.SetText(1074, "SECRET");
    return kav::IDOK;
  });
  // Queued behind the prompt because the prompt opens first. 140 above is the prompt's dialog id,
  // and 1074 its input field.
  Queue(IDD_SOFTKEY, [](DialogSession&) { return kav::IDOK; });
  EXPECT_TRUE(SoftkeyCommand(*app_));
}

// ---------------------------------------------------------------------------------------------
// Softkey (9012)

TEST_F(SelectionDialogsTest, SoftkeyDialogStoresTextsAndFunction) {
  kav::CopyText(Config().softkeyPressedText, sizeof Config().softkeyPressedText, "Analyze");
  kav::CopyText(Config().softkeyReleasedText, sizeof Config().softkeyReleasedText, "Endtest");
  Config().softkeyOption = 3;
  Queue(IDD_SOFTKEY, [](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "Configure Softkey Settings");
    EXPECT_EQ(d.GetText(IDC_SOFTKEY_PRESSED), "Analyze");
    EXPECT_EQ(d.GetSelection(IDC_SOFTKEY_OPTION), 3);
    EXPECT_EQ(d.GetText(IDC_SOFTKEY_OPTION), "Stop tests, if one test item fails");
    d.SetText(IDC_SOFTKEY_PRESSED, "Section 2");
    d.SetText(IDC_SOFTKEY_RELEASED, "Section 1");
    d.Select(IDC_SOFTKEY_OPTION, 6);
    EXPECT_EQ(d.GetText(IDC_SOFTKEY_OPTION), "Scanner Option [PHONELISTx]  x= 1 or 2");
    return kav::IDOK;
  });
  EXPECT_TRUE(SoftkeyCommand(*app_));
  EXPECT_STREQ(Config().softkeyPressedText, "Section 2");
  EXPECT_STREQ(Config().softkeyReleasedText, "Section 1");
  EXPECT_EQ(Config().softkeyOption, 6);
  EXPECT_EQ(Sent(kav::UM_SOFTKEY_REFRESH), 1);

  // Twelve characters are refused; Cancel stores nothing but still refreshes the softkey.
  Queue(IDD_SOFTKEY, [](DialogSession& d) {
    d.SetText(IDC_SOFTKEY_RELEASED, "123456789012");
    d.Click(kav::IDOK);
    EXPECT_EQ(d.LastError(), "Please enter no more than 11 characters.");
    // The text is made valid again, 11 characters being the most it takes. So it is the cancel,
    // and not a failed check, that keeps the old values in place.
    d.SetText(IDC_SOFTKEY_RELEASED, "12345678901");
    d.Select(IDC_SOFTKEY_OPTION, 0);
    return kav::IDCANCEL;
  });
  EXPECT_FALSE(SoftkeyCommand(*app_));
  EXPECT_STREQ(Config().softkeyReleasedText, "Section 1");
  EXPECT_EQ(Config().softkeyOption, 6);
  // The log is not cleared in between: one refresh comes from the OK above, the second from this
  // cancel.
  EXPECT_EQ(Sent(kav::UM_SOFTKEY_REFRESH), 2);

  // A stored function the dialog does not know selects no radio and stays.
  Config().softkeyOption = 9;
  Queue(IDD_SOFTKEY, [](DialogSession& d) {
    EXPECT_EQ(d.GetSelection(IDC_SOFTKEY_OPTION), -1);
    return kav::IDOK;
  });
  EXPECT_TRUE(SoftkeyCommand(*app_));
  // With no line selected the dialog reports -1; OK must not write that over the stored 9.
  EXPECT_EQ(Config().softkeyOption, 9);
}

// ---------------------------------------------------------------------------------------------
// Sequence list and shortcuts (9018)

class SelectionDialogsListBox : public SelectionDialogsTest {
protected:
  // The base class comes first because it creates app_ and installs the port. sequenceDir is empty
  // in these tests, so Shortcut.ini lies directly in the test's folder. The blank in "ABC =" is
  // deliberate: the key has to be found without it.
  void SetUp() override {
    SelectionDialogsTest::SetUp();
    ini_ = dir_.Path() / "Shortcut.ini";
    WriteAll(ini_, "[PHONELIST1]\r\nABC =TEST1\r\nXYZ=Other\r\n[PHONELIST2]\r\nSECOND=Two\r\n");
    for (const char* name : {"test1.seq", "other.seq"}) WriteAll(dir_.Path() / name, "x");
    // The window answers UM_GET_SEQUENCE_DIR with its sequence directory.
    port_.SetHandler(kav::UM_GET_SEQUENCE_DIR, [this](kav::WPARAM, kav::LPARAM) {
      return reinterpret_cast<kav::LRESULT>(sequenceDirText_.c_str());
    });
    sequenceDirText_ = dir_.Str();
  }
  // Takes the lines from the control itself, so it shows what the operator sees and not what the
  // file holds.
  StringList ListLines(const DialogSession& d) const {
    StringList lines;
    for (const auto& choice : d.Model().Find(IDC_SHORTCUT_LIST)->choices) lines.push_back(choice.text);
    return lines;
  }
  // Queues the script and opens the dialog at once. A test in which the dialog opens another one
  // cannot use this: it has to queue this dialog first, then the inner ones, and call
  // ListBoxConfigCommand itself.
  bool Run(std::function<int(DialogSession&)> script) {
    Queue(IDD_LISTBOX_CONFIG, std::move(script));
    return ListBoxConfigCommand(*app_, ui_);
  }

  fs::path ini_;
  std::string sequenceDirText_;
  SelectionDialogUi ui_;
};

TEST_F(SelectionDialogsListBox, OpeningShowsTheSectionAndTheModeEnablesTheList) {
  Config().dropdownMode = 0;
  EXPECT_FALSE(Run([this](DialogSession& d) {
    EXPECT_EQ(d.Model().Caption(), "Sequence Listbox / Shortcut Configuration");
    EXPECT_EQ(ListLines(d), (StringList{"ABC", "XYZ"}));
    EXPECT_FALSE(d.IsEnabled(IDC_SHORTCUT_LIST));
    EXPECT_FALSE(d.IsEnabled(IDC_SHORTCUT_SEQUENCE));
    // The braces with int give the list one common type to loop over. These three controls stay
    // usable in either mode; only the list and the sequence field depend on it.
    for (int id : {int{IDC_NEW_SHORTCUT}, int{IDC_PICK_SEQUENCE}, int{IDC_UPDATE_SHORTCUT}}) EXPECT_TRUE(d.IsEnabled(id)) << id;
    d.Select(IDC_LIST_MODE, 1);
    EXPECT_TRUE(d.IsEnabled(IDC_SHORTCUT_LIST));
    EXPECT_TRUE(d.IsEnabled(IDC_SHORTCUT_SEQUENCE));
    // A selected shortcut shows its sequence (ABC =TEST1: the file TEST1.SEQ).
    d.Select(IDC_SHORTCUT_LIST, 0);
    EXPECT_EQ(d.GetText(IDC_SHORTCUT_SEQUENCE), "TEST1");
    d.Select(IDC_LIST_MODE, 0);
    EXPECT_FALSE(d.IsEnabled(IDC_SHORTCUT_LIST));
    return kav::IDCANCEL;
  }));
  // The list is filled again after the dialog, cancelled or not.
  EXPECT_EQ(Sent(kav::UM_FILL_SEQUENCE_LIST), 1);
}

TEST_F(SelectionDialogsListBox, WithoutASequenceDirectoryShortcutIniIsInTheProgramDirectory) {
  // The precondition of the first half. With a sequence directory set, the path would not be the
  // one of the program directory.
  ASSERT_EQ(Config().sequenceDir[0], '\0');
  EXPECT_EQ(ShortcutIniPathOf(Config()), ini_.string());
  // The second file has a different key, INNER, so the list shows which of the two files was read
  // once sequenceDir is set to the relative "Seq".
  fs::create_directory(dir_.Path() / "Seq");
  WriteAll(dir_.Path() / "Seq" / "Shortcut.ini", "[PHONELIST1]\r\nINNER=X\r\n");
  kav::CopyText(Config().sequenceDir, sizeof Config().sequenceDir, "Seq");
  Run([this](DialogSession& d) {
    EXPECT_EQ(ListLines(d), (StringList{"INNER"}));
    return kav::IDCANCEL;
  });
}

TEST_F(SelectionDialogsListBox, ChangingTheSectionReadsItsShortcuts) {
  ListBoxConfigDialog* seen = nullptr;
  int changes = 0;
  // Gets hold of the dialog object before it runs, in order to set its callback and to ask it
  // directly. It has to pass the call on to the base class, or the dialog would not run and the
  // queued script would be left over.
  struct CountingUi : SelectionDialogUi {
    std::function<void(ListBoxConfigDialog&)> before;
    int RunListBoxConfig(ListBoxConfigDialog& dialog) override {
      before(dialog);
      return SelectionDialogUi::RunListBoxConfig(dialog);
    }
  } ui;
  ui.before = [&](ListBoxConfigDialog& dialog) {
    // Valid only while the command runs, so `seen` is used just inside the script.
    seen = &dialog;
    dialog.shortcutsChanged = [&] { ++changes; };
  };
  Config().dropdownMode = 1;
  Queue(IDD_LISTBOX_CONFIG, [&](DialogSession& d) {
    // Chosen first so that the -1 below proves that a change of section drops the selection. A
    // line number kept from the old section would point to a different shortcut or to none.
    d.Select(IDC_SHORTCUT_LIST, 1);
    d.SetText(IDC_SECTION, "2");
    EXPECT_EQ(ListLines(d), (StringList{"SECOND"}));
    EXPECT_EQ(seen->Shortcuts(), (StringList{"SECOND"}));
    EXPECT_EQ(d.GetSelection(IDC_SHORTCUT_LIST), -1);
    EXPECT_EQ(changes, 1);
    d.Select(IDC_SHORTCUT_LIST, 0);
    EXPECT_EQ(d.GetText(IDC_SHORTCUT_SEQUENCE), "Two");
    // An emptied field reads nothing; a number that is not one is refused with the message.
    d.SetText(IDC_SECTION, "");
    EXPECT_EQ(changes, 1);
    d.SetText(IDC_SECTION, "x");
    EXPECT_EQ(changes, 1);
    // A number without a section in the file is accepted: the list becomes empty, the callback
    // counts a second change, and OK stores the 3. The empty text and "x" before it left the count
    // at 1.
    d.SetText(IDC_SECTION, "3");
    EXPECT_TRUE(ListLines(d).empty());
    EXPECT_EQ(changes, 2);
    return kav::IDOK;
  });
  EXPECT_TRUE(ListBoxConfigCommand(*app_, ui));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Please enter an integer."}));
  EXPECT_EQ(Config().phoneListSection, 3);
}

// The inner dialog takes its script from the queue while the script of the outer one is still
// running. Hence the order: the list dialog first, then the two file dialogs, of which the first
// chooses and the second cancels.
TEST_F(SelectionDialogsListBox, PickingASequenceTakesItsNameWithoutExtension) {
  sequenceDirText_ = dir_.Str();
  Config().dropdownMode = 1;
  Queue(IDD_LISTBOX_CONFIG, [](DialogSession& d) {
    d.Click(IDC_PICK_SEQUENCE);
    EXPECT_EQ(d.GetText(IDC_SHORTCUT_SEQUENCE), "TEST1");
    d.Click(IDC_PICK_SEQUENCE);  // cancelled: the field stays
    EXPECT_EQ(d.GetText(IDC_SHORTCUT_SEQUENCE), "TEST1");
    return kav::IDCANCEL;
  });
  Queue(IDD_SELECT_FILE, [](DialogSession& d) {
    const kav::dlg::Control* list = d.Model().Find(IDC_FILE_LIST);
    EXPECT_EQ(list->choices.size(), 2u);
    // On a list, setting the text chooses the line that carries it, so the test does not depend on
    // the sorting.
    d.SetText(IDC_FILE_LIST, "TEST1");
    d.Click(IDC_FILE_OK);
    return 0;
  });
  Queue(IDD_SELECT_FILE, [](DialogSession&) { return kav::IDCANCEL; });
  EXPECT_FALSE(ListBoxConfigCommand(*app_, ui_));
}

// Update works on the key in the "new shortcut" field or, when that is empty, on the selected
// line. With neither it does nothing and says nothing. It writes to the file directly, independent
// of how the dialog ends later.
TEST_F(SelectionDialogsListBox, UpdateWritesTheShortcutAtOnce) {
  Config().dropdownMode = 1;
  const std::string before = ReadAll(ini_);
  struct Case {
    const char* name;
    std::function<void(DialogSession&)> act;
    std::string section1;  // PHONELIST1 afterwards, as listed
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"nothing to update: no new shortcut, no line", [](DialogSession& d) {
         d.SetText(IDC_SHORTCUT_SEQUENCE, "TEST1");
         d.Click(IDC_UPDATE_SHORTCUT);
       },
       "ABC=TEST1 XYZ=Other", {}},
      {"new shortcut", [](DialogSession& d) {
         // After a successful update the new key is cleared and no line is selected, while the
         // sequence stays in its field, ready for the next shortcut.
         d.SetText(IDC_SHORTCUT_SEQUENCE, "OTHER");
         d.SetText(IDC_NEW_SHORTCUT, "NEW1");
         d.Click(IDC_UPDATE_SHORTCUT);
         EXPECT_EQ(d.GetText(IDC_NEW_SHORTCUT), "");
         EXPECT_EQ(d.GetSelection(IDC_SHORTCUT_LIST), -1);
         EXPECT_EQ(d.GetText(IDC_SHORTCUT_SEQUENCE), "OTHER");
       },
       "ABC=TEST1 XYZ=Other NEW1=OTHER", {}},
      {"the selected shortcut gets a new sequence", [](DialogSession& d) {
         d.Select(IDC_SHORTCUT_LIST, 1);
         d.SetText(IDC_SHORTCUT_SEQUENCE, "TEST1");
         d.Click(IDC_UPDATE_SHORTCUT);
       },
       "ABC=TEST1 XYZ=TEST1", {}},
      {"a key the file cannot keep", [](DialogSession& d) {
         d.SetText(IDC_SHORTCUT_SEQUENCE, "TEST1");
         d.SetText(IDC_NEW_SHORTCUT, "A=B");
         d.Click(IDC_UPDATE_SHORTCUT);
         // A refused key stays in its field so that it can be corrected instead of typed again.
         EXPECT_EQ(d.GetText(IDC_NEW_SHORTCUT), "A=B");
       },
       "ABC=TEST1 XYZ=Other",
       {"The shortcut or code cannot be stored: it must not be empty, begin with '#' or contain '=', '[', ']', ';' or a line "
        "break."}},
      {"a sequence outside the sequence folder", [](DialogSession& d) {
         d.SetText(IDC_SHORTCUT_SEQUENCE, "../../etc/TEST1");
         d.SetText(IDC_NEW_SHORTCUT, "EVIL");
         d.Click(IDC_UPDATE_SHORTCUT);
       },
       "ABC=TEST1 XYZ=Other",
       {"The sequence name cannot be stored: it must name a file inside the sequence folder (not from '/' or '\\', no "
        "'..' folder, no control characters) and, in Sequence.ini, have at most 79 characters."}},
      {"a shortcut of 40 characters", [](DialogSession& d) {
         d.SetText(IDC_SHORTCUT_SEQUENCE, "TEST1");
         // Refused by the length check of the field before the rules of the file are asked, hence
         // the different message.
         d.SetText(IDC_NEW_SHORTCUT, std::string(40, 'K'));
         d.Click(IDC_UPDATE_SHORTCUT);
       },
       "ABC=TEST1 XYZ=Other", {"Please enter no more than 39 characters."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same file; without this the shortcuts written by one case would
    // be listed in the next.
    WriteAll(ini_, before);
    host_.ClearLog();
    // Every update stays, also when the dialog is cancelled afterwards.
    Run([&c](DialogSession& d) {
      c.act(d);
      return kav::IDCANCEL;
    });
    // Built from the file and not from the dialog, as key=sequence pairs in file order. "ABC
    // =TEST1" appears as "ABC=TEST1" because the key is read without its blank.
    std::string listed;
    for (const std::string& key : ReadShortcutSection(ini_.string(), 1))
      listed += (listed.empty() ? "" : " ") + key + "=" + ShortcutSequence(ini_.string(), 1, key);
    EXPECT_EQ(listed, c.section1);
    EXPECT_EQ(Messages(), c.messages);
    // An update in section 1 must leave the other section as it was.
    EXPECT_EQ(ReadShortcutSection(ini_.string(), 2), (StringList{"SECOND"}));
  }
}

// Update goes by the section typed into the dialog, here 2, and not by the one stored in the
// settings. The key " Long " is stored without its blanks, appears in the list at once and is
// found again as "LONG".
TEST_F(SelectionDialogsListBox, UpdateShowsTheNewListAndWritesTheDialogsSection) {
  Config().dropdownMode = 1;
  Run([this](DialogSession& d) {
    d.SetText(IDC_SECTION, "2");
    d.SetText(IDC_SHORTCUT_SEQUENCE, std::string(300, 'S'));
    d.SetText(IDC_NEW_SHORTCUT, " Long ");
    d.Click(IDC_UPDATE_SHORTCUT);
    EXPECT_EQ(ListLines(d), (StringList{"SECOND", "Long"}));
    return kav::IDCANCEL;
  });
  EXPECT_EQ(ShortcutSequence(ini_.string(), 2, "LONG"), std::string(259, 'S'));
  EXPECT_EQ(Config().phoneListSection, 1) << "Cancel keeps the section setting";
}

// OptionXmlFiles stands for the options this dialog does not show. OK may set and clear its own
// bit, OptionSelectionAtStart, but has to keep the others, and the two runs check it in both
// directions.
TEST_F(SelectionDialogsListBox, OkStoresTheSettings) {
  Config().dropdownMode = 0;
  Config().dialogFontSize = 0;
  Config().options = OptionXmlFiles;
  EXPECT_TRUE(Run([](DialogSession& d) {
    d.Select(IDC_LIST_MODE, 1);
    d.SetText(IDC_SECTION, "2");
    d.SetText(IDC_INPUT_TITLE, "Choose the phone");
    d.Select(IDC_FONT_SIZE, 2);
    d.Click(IDC_WAIT_FOR_INPUT);
    return kav::IDOK;
  }));
  EXPECT_EQ(Config().dropdownMode, 1);
  EXPECT_EQ(Config().phoneListSection, 2);
  EXPECT_STREQ(Config().dialogTitle2, "Choose the phone");
  EXPECT_EQ(Config().dialogFontSize, 2);
  EXPECT_EQ(Config().options.load(), OptionXmlFiles | OptionSelectionAtStart);

  EXPECT_TRUE(Run([](DialogSession& d) {
    EXPECT_TRUE(d.GetCheck(IDC_WAIT_FOR_INPUT));
    d.Click(IDC_WAIT_FOR_INPUT);
    return kav::IDOK;
  }));
  EXPECT_EQ(Config().options.load(), OptionXmlFiles);

  // Refused fields keep the dialog open.
  EXPECT_FALSE(Run([](DialogSession& d) {
    d.SetText(IDC_INPUT_TITLE, std::string(80, 'T'));
    d.Click(kav::IDOK);
    EXPECT_EQ(d.LastError(), "Please enter no more than 79 characters.");
    // The title is corrected and the section spoiled, so the second OK is stopped by another
    // field. 70000 lies above 65535, and the stored section stays 2.
    d.SetText(IDC_INPUT_TITLE, "ok");
    d.SetText(IDC_SECTION, "70000");
    d.Click(kav::IDOK);
    EXPECT_FALSE(d.Ended());
    return kav::IDCANCEL;
  }));
  EXPECT_EQ(Config().phoneListSection, 2);
  // One message for each of the three openings: two ended with OK, one with Cancel.
  EXPECT_EQ(Sent(kav::UM_FILL_SEQUENCE_LIST), 3);
}

// ---------------------------------------------------------------------------------------------
// The dialogs of Start behind run control

struct StartCase {
  // Each row names only what differs from the defaults. Designated initializers have to follow the
  // order of the declaration, so a new field must be put where the rows can keep that order.
  const char* name;
  int32_t barcode = 0;
  int32_t options = 0;
  bool password = false;
  // One script for each expected dialog, in the order of opening.
  std::vector<std::function<int(DialogSession&)>> dialogs = {};
  const char* shown = "";     // captions of the dialogs, in order
  const char* messages = "";  // texts sent to the window
  bool started = false;       // the run start was reached (and refused: the sequence is empty)
  const char* assigned = "";  // PHONELIST1 entry of "NEW" afterwards
};

// Plays the barcode reader: types the code into the input dialog and answers OK.
int Scan(DialogSession& d, const std::string& code) {
  d.SetText(IDC_SCANNED_TEXT, code);
  return kav::IDOK;
}

// Sequence.ini holds only CODE1 at the start of each row. CODE1 therefore gives First and the
// message "file First.SEQ", although no such file exists: loading is left to the window. NEW has
// no entry, so it leads to the assignment, and with a password in force to the administrator
// first. A shortcut sends two messages, the selection and then the loading. Closing any dialog
// ends the start without a message to the window.
const StartCase kStartCases[] = {
    {.name = "code names the sequence", .barcode = BarcodeScanAtStart,
     .dialogs = {[](DialogSession& d) { return Scan(d, "Gsm900"); }}, .shown = "Scan the phone",
     .messages = "file Gsm900.SEQ", .started = true},
    {.name = "scanner cancelled", .barcode = BarcodeScanAtStart,
     .dialogs = {[](DialogSession&) { return kav::IDCANCEL; }}, .shown = "Scan the phone"},
    {.name = "shortcut", .barcode = BarcodeScanAtStart | BarcodeStringIsShortcut,
     .dialogs = {[](DialogSession& d) { return Scan(d, "PH-7"); }}, .shown = "Scan the phone",
     .messages = "select PH-7 | shortcut PH-7", .started = true},
    {.name = "table entry", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni,
     .dialogs = {[](DialogSession& d) { return Scan(d, "CODE1"); }}, .shown = "Scan the phone",
     .messages = "file First.SEQ", .started = true},
    {.name = "no entry: a sequence is assigned", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni,
     .dialogs = {[](DialogSession& d) { return Scan(d, "NEW"); },
                 [](DialogSession& d) {
                   // The scanned code has to arrive in the second dialog, since the new entry is
                   // stored under it.
                   EXPECT_EQ(d.GetText(IDC_SCANNED_CODE), "NEW");
                   d.SetText(IDC_EXISTING_SEQUENCES, "WCDMA");
                   d.Click(IDC_ACCEPT);
                   return 0;
                 }},
     .shown = "Scan the phone | No Sequence found", .messages = "file WCDMA.SEQ", .started = true, .assigned = "WCDMA"},
    {.name = "no entry, assignment cancelled", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni,
     .dialogs = {[](DialogSession& d) { return Scan(d, "NEW"); }, [](DialogSession&) { return kav::IDCANCEL; }},
     .shown = "Scan the phone | No Sequence found"},
    {.name = "no entry, the administrator stops", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni, .password = true,
     .dialogs = {[](DialogSession& d) { return Scan(d, "NEW"); },
                 [](DialogSession& d) {
                   d.Click(kav::IDCANCEL);
                   return 0;
                 }},
     .shown = "Scan the phone | Please call your administrator !"},
    {.name = "no entry, the administrator assigns", .barcode = BarcodeScanAtStart | BarcodeSequenceFromIni,
     .password = true,
     .dialogs = {[](DialogSession& d) { return Scan(d, "NEW"); },
                 [](DialogSession& d) {
                   // Agreeing is not enough: the password prompt follows, and only the right
                   // password leads on to the assignment.
                   d.Click(kav::IDOK);
                   return 0;
                 },
                 [](DialogSession& d) {
                   d.SetText(1074, "SECRET");
                   return kav::IDOK;
                 },
                 [](DialogSession& d) {
                   d.SetText(IDC_EXISTING_SEQUENCES, "GSM900");
                   return kav::IDOK;
                 }},
     .shown = "Scan the phone | Please call your administrator ! | Enter Password | No Sequence found",
     .messages = "file GSM900.SEQ", .started = true, .assigned = "GSM900"},
    {.name = "selection list", .options = OptionSelectionAtStart,
     .dialogs = {[](DialogSession& d) {
       // The window's answer to UM_GET_SEQUENCE_LIST names entry 1 as the current one. The script
       // changes to entry 0, so the message "Phone A" proves that the choice counts and not the
       // preselection.
       EXPECT_EQ(d.GetSelection(IDC_SHORTCUT_CHOICES), 1);
       d.Select(IDC_SHORTCUT_CHOICES, 0);
       d.Click(IDC_SHORTCUT_OK);
       return 0;
     }},
     .shown = "Choose the phone", .messages = "select Phone A | shortcut Phone A", .started = true},
    {.name = "selection list closed", .options = OptionSelectionAtStart,
     .dialogs = {[](DialogSession&) { return kav::IDCANCEL; }}, .shown = "Choose the phone"},
};

// Adds the window's side of Start: it answers the request for the sequence list and records each
// message that selects or loads something, in the order of arrival.
class SelectionDialogsStart : public SelectionDialogsTest {
protected:
  void SetUp() override {
    SelectionDialogsTest::SetUp();
    // No instruments: the run start goes as far as the empty sequence, which it refuses.
    Config().demoMode = 1;
    kav::CopyText(Config().dialogTitle, sizeof Config().dialogTitle, "Scan the phone");
    kav::CopyText(Config().dialogTitle2, sizeof Config().dialogTitle2, "Choose the phone");
    for (const char* name : {"gsm900.seq", "wcdma.seq"}) WriteAll(dir_.Path() / name, "x");
    WriteAll(dir_.Path() / "Sequence.ini", "[PHONELIST1]\r\nCODE1=First\r\n");
    // The sender passes two addresses, the list in w and the selected index in l, and the handler
    // fills both before it returns.
    port_.SetHandler(kav::UM_GET_SEQUENCE_LIST, [](kav::WPARAM w, kav::LPARAM l) -> kav::LRESULT {
      *reinterpret_cast<kav::StringList*>(w) = {"Phone A", "Phone B"};
      *reinterpret_cast<int*>(l) = 1;
      return 0;
    });
    for (const auto& [message, name] : {std::pair{kav::UM_SELECT_SEQUENCE, "select"},
                                        std::pair{kav::UM_LOAD_SHORTCUT_SEQUENCE, "shortcut"},
                                        std::pair{kav::UM_LOAD_SEQUENCE_FILE, "file"}}) {
      // Each handler gets a copy of its own word, because the handlers run long after this loop
      // has ended.
      const std::string word = name;
      port_.SetHandler(message, [this, word](kav::WPARAM w, kav::LPARAM) -> kav::LRESULT {
        // w is the address of the sender's string. The text is copied right here, so the pointer
        // is needed only during the call.
        texts_.push_back(word + " " + *reinterpret_cast<const std::string*>(w));
        return 0;
      });
    }
  }
  // The separator is the one used in `shown` and `messages` of kStartCases; a change has to be
  // made in both places.
  static std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " | ") + part;
    return out;
  }

  std::vector<std::string> texts_;
  DialogCommandUi ui_;
};

TEST_F(SelectionDialogsStart, DialogsOfTheSelectionPaths) {
  // The refusal of the empty sequence is the proof that Start got through the dialogs to the run
  // itself.
  const std::string emptySequence = "The selected sequence is empty !";
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(c.name);
    Config().barcodeOptions = c.barcode;
    Config().options = c.options;
    if (c.password) {
      // Called anew for each row because it also clears passwordEntered: a password accepted in
      // one row must not spare the next one its prompt.
      SetPassword();
    } else {
      Config().passwordActive = 0;
    }
    host_.ClearLog();
    texts_.clear();
    for (const auto& dialog : c.dialogs) host_.QueueDialog(dialog);

    kav::app::RunControl control(*app_, ui_);
    ASSERT_TRUE(control.OnCommand(kav::app::ID_START));
    std::vector<std::string> shown;
    bool started = false;
    for (const auto& entry : host_.Log()) {
      if (entry.kind == "dialog") shown.push_back(entry.text);
      started = started || (entry.kind == "message" && entry.text == emptySequence);
    }
    EXPECT_EQ(Join(shown), c.shown);
    EXPECT_EQ(Join(texts_), c.messages);
    EXPECT_EQ(started, c.started);
    // However the start ended, by cancel or by refusal, the program has to be idle and Start
    // available again.
    EXPECT_EQ(app_->runMode.load(), RunModeIdle);
    EXPECT_TRUE(control.IsEnabled(kav::app::ID_START));

    kav::IniFile ini((dir_.Path() / "Sequence.ini").string());
    ini.Load();
    // The default "" equals the `assigned` of rows that expect no entry, so an entry written by
    // mistake is noticed as well.
    EXPECT_EQ(ini.GetString("PHONELIST1", "NEW", ""), c.assigned);
    // An entry for NEW that stayed in the file would be found by the rows after it, and their
    // assignment dialogs would not open.
    WriteAll(dir_.Path() / "Sequence.ini", "[PHONELIST1]\r\nCODE1=First\r\n");
  }
}

// The two functions given to DialogCommandUi stand in for the shortcut choice and the
// administrator question. Neither dialog is queued at the host, so the calls recorded here are the
// only way those two questions are answered.
TEST_F(SelectionDialogsStart, PhoneDatabaseDialogsTakeThePlaceOfThePlainOnes) {
  std::vector<std::string> calls;
  DialogCommandUi ui(
      [&calls](const std::string& dir, const kav::StringList& entries, int selected, const std::string& title, int fontSize,
               std::string& chosen) {
        calls.push_back(kav::Format("shortcut %s %zu %d %s %d", dir.c_str(), entries.size(), selected, title.c_str(), fontSize));
        chosen = entries[0];
        return true;
      },
      [&calls] {
        calls.push_back("administrator");
        // False means that the administrator stops the tests, so the second start ends without an
        // assignment.
        return false;
      });
  kav::CopyText(Config().tacDatabaseDir, sizeof Config().tacDatabaseDir, "KnownTAC");
  Config().dialogFontSize = 1;
  Config().options = OptionSelectionAtStart;
  kav::app::RunControl control(*app_, ui);
  ASSERT_TRUE(control.OnCommand(kav::app::ID_START));
  EXPECT_EQ(Join(texts_), "select Phone A | shortcut Phone A");

  // The selection at Start is switched off again so that the second start goes through the barcode
  // reader. The code NEW has no entry and a password is set, which leads to the administrator
  // question.
  Config().options = 0;
  Config().barcodeOptions = BarcodeScanAtStart | BarcodeSequenceFromIni;
  SetPassword();
  host_.QueueDialog([](DialogSession& d) { return Scan(d, "NEW"); });
  ASSERT_TRUE(control.OnCommand(kav::app::ID_START));
  // Both starts are recorded in one list. The first call reads: directory KnownTAC, 2 entries,
  // entry 1 selected, the title, and 18, the font size that comes from the setting dialogFontSize
  // = 1.
  EXPECT_EQ(Join(calls), "shortcut KnownTAC 2 1 Choose the phone 18 | administrator");
  EXPECT_EQ(app_->runMode.load(), RunModeIdle);
}

}  // namespace
