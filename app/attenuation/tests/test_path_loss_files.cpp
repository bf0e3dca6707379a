// Tests of the phone databases: line layout, decimal separators, the second file and the backup, atomic writes, refused entries, round trips, the save rules.
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PathLossFixtures.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"
#include "kav/app/AppStrings.h"
#include "kav/attenuation/PathLossFiles.h"

namespace {

using namespace kav::attenuation;
using namespace pltest;

// ===== Line layout

TEST(PathLossFilesFormat, HeaderLinesNameEveryColumnInFileOrder) {
  // A line holds two key columns, 80 losses and four ending columns: 2 + 80 + 4 = 86. Loss index i
  // therefore lies in column i + 2, so GSM900_M_IN is loss 12 in column 14 and WCDMA9_H_OUT is
  // loss 79 in column 81. Tables without a heading line are read too, so the position alone tells
  // what a value means.
  const std::vector<std::string> tac = Split(TacHeaderLine(), '\t');
  ASSERT_EQ(tac.size(), 86u);
  const std::pair<size_t, const char*> tacColumns[] = {
      {0, "Mobiletype"},     {1, "TAC"},          {2, "GSM400_L_IN"},   {5, "GSM400_M_OUT"},   {6, "GSM850_L_IN"},
      {14, "GSM900_M_IN"},   {31, "WCDMA1_L_OUT"}, {60, "WCDMA6_L_IN"},  {63, "WCDMA6_M_OUT"},  {64, "WCDMA7_L_IN"},
      {81, "WCDMA9_H_OUT"},  {82, "Position"},     {83, "Picturefile"}, {84, "RequiresHandling"}, {85, "SelectedBands"},
  };
  for (const auto& [column, name] : tacColumns) EXPECT_EQ(tac[column], name) << column;

  // The shortcut table has one key column where the TAC table has two, so everything behind the
  // key moves one place to the left: shortcut column i must carry the name of TAC column i + 1.
  // That gives 1 + 80 + 4 = 85 columns.
  const std::vector<std::string> shortcut = Split(ShortcutHeaderLine(), '\t');
  ASSERT_EQ(shortcut.size(), 85u);
  EXPECT_EQ(shortcut[0], "Shortcut");
  for (size_t i = 1; i < shortcut.size(); ++i) EXPECT_EQ(shortcut[i], tac[i + 1]) << i;

  // The C2K layout has its own bands: one key, 24 losses in columns 1 to 24 and three ending
  // columns, 28 in all. It ends with the handling flag and has no column for a band mask.
  const std::vector<std::string> c2k = Split(C2kHeaderLine(), '\t');
  ASSERT_EQ(c2k.size(), 28u);
  EXPECT_EQ(c2k[0], "Shortcut");
  EXPECT_EQ(c2k[1], "NMT450_L_IN");
  EXPECT_EQ(c2k[7], "CELLULAR_L_IN");
  EXPECT_EQ(c2k[13], "PCS_L_IN");
  EXPECT_EQ(c2k[24], "IMT2000_H_OUT");
  EXPECT_EQ(c2k[27], "RequiresHandling");
}

// The formatted lines are checked field by field before they are read back. A round trip alone
// would also pass if writer and reader had swapped the same two columns, and such a change would
// make existing tables read wrongly.
TEST(PathLossFilesFormat, EntryLinesKeepTheColumnOrderAndReadBack) {
  TacAttenuationEntry tac = MakeTac("Model X", 35123456);
  // The two changed losses have values that no neighbour has, so a shift by one column would show:
  // loss 12 must come out in field 14, and loss 0 in field 2.
  tac.Loss[12] = 31.5;
  tac.Loss[0] = 0.0;
  const std::vector<std::string> fields = Split(FormatTacEntryLine(tac, '.'), '\t');
  ASSERT_EQ(fields.size(), 86u);
  EXPECT_EQ(fields[0], "Model X");
  EXPECT_EQ(fields[1], "35123456");
  EXPECT_EQ(fields[2], "0.0");   // "%3.1f": one decimal, at least three characters
  EXPECT_EQ(fields[3], "1.5");
  EXPECT_EQ(fields[14], "31.5");  // GSM900_M_IN, loss index 12
  EXPECT_EQ(fields[82], "Left 2.5");
  EXPECT_EQ(fields[83], "phone.bmp");
  EXPECT_EQ(fields[84], "yes");
  EXPECT_EQ(fields[85], "8191");
  TacAttenuationEntry back{};
  // The parser returns a LineKind and fills the entry through its second argument. The result is
  // asserted first because the entry means nothing unless the line was taken as an entry.
  ASSERT_EQ(ParseTacEntryLine(FormatTacEntryLine(tac, '.'), back), LineKind::Entry);
  EXPECT_TRUE(Same(back, tac));

  const ShortcutAttenuationEntry sc = MakeShortcut("ABC");
  const std::vector<std::string> scFields = Split(FormatShortcutEntryLine(sc, '.'), '\t');
  ASSERT_EQ(scFields.size(), 85u);
  EXPECT_EQ(scFields[0], "ABC");
  EXPECT_EQ(scFields[1], "-0.5");
  EXPECT_EQ(scFields[83], "no");
  EXPECT_EQ(scFields[84], "60");

  const C2kAttenuationEntry c2k = MakeC2k("CDMA1");
  const std::vector<std::string> c2kFields = Split(FormatC2kEntryLine(c2k, '.'), '\t');
  ASSERT_EQ(c2kFields.size(), 28u);
  EXPECT_EQ(c2kFields[0], "CDMA1");
  EXPECT_EQ(c2kFields[24], "46.5");
  EXPECT_EQ(c2kFields[25], "Right");
  EXPECT_EQ(c2kFields[27], "yes");
}

// The writer is told which separator to use, while the parser gets only the line. A table written
// under one language must therefore read the same under the other.
TEST(PathLossFilesFormat, TheDecimalSeparatorComesFromTheLanguageAndIsReadEitherWay) {
  struct Case {
    int language;
    char separator;
  } const cases[] = {{kav::LangEnglish, '.'}, {kav::LangGerman, ','}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is global to the process. It is put back at the end of the test because a plain
    // TEST has no TearDown, and tests that run later in this process expect '.' in their numbers.
    kav::SetLanguage(c.language);
    EXPECT_EQ(DecimalSeparator(), c.separator);
    TacAttenuationEntry e = MakeTac("Z.1", 7);
    e.Loss[0] = 3.5;
    kav::CopyText(e.Position, sizeof e.Position, "P.1");
    // With a comma the line begins "Z,1", tab, "7", tab, "3,5". The name is changed along with the
    // numbers, and reading turns it back into "Z.1", so the entry still compares equal.
    const std::string line = FormatTacEntryLine(e, DecimalSeparator());
    const std::vector<std::string> fields = Split(line, '\t');
    // The first part (name and losses) takes the separator, the ending never does.
    EXPECT_EQ(fields[0], std::string("Z") + c.separator + "1");
    EXPECT_EQ(fields[2], std::string("3") + c.separator + "5");
    EXPECT_EQ(fields[82], "P.1");
    TacAttenuationEntry back{};
    ASSERT_EQ(ParseTacEntryLine(line, back), LineKind::Entry);
    EXPECT_TRUE(Same(back, e));
  }
  kav::SetLanguage(kav::LangEnglish);
}

// ===== Lists

TEST(PathLossFilesLists, OperationsByIndexAndFirstMatch) {
  TacAttenuationList list;
  EXPECT_EQ(list.Add(MakeTac("A", 1)), 0);
  EXPECT_EQ(list.Add(MakeTac("B", 2)), 1);
  EXPECT_EQ(list.Add(MakeTac("C", 1)), 2);
  EXPECT_EQ(FindTac(list, 1), 0);  // a TAC that occurs twice: the lower index
  EXPECT_EQ(FindTac(list, 9), -1);
  list.RemoveAt(0);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetAt(0).Mobiletype, "B");
  EXPECT_STREQ(list.GetAt(1).Mobiletype, "C");
  list.SetAt(1, MakeTac("D", 4));
  EXPECT_EQ(list.GetAt(1).TAC, 4);
  // Indexes outside the list change nothing and read an empty entry.
  list.RemoveAt(5);
  list.SetAt(-1, MakeTac("E", 5));
  EXPECT_EQ(list.GetCount(), 2);
  // An index outside the list hands back an entry with TAC 0, which looks like a real entry with
  // that key. Callers have to test the result of a lookup for -1 before they read with it.
  EXPECT_EQ(list.GetAt(7).TAC, 0);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);

  ShortcutAttenuationList shortcuts;
  shortcuts.Add(MakeShortcut("ABC"));
  // The key has 45 characters, more than the entry's field keeps. The lookup has to cut its
  // argument in the same way, or a long shortcut could be stored but not found again.
  const std::string longKey(45, 'L');
  shortcuts.Add(MakeShortcut(longKey.c_str()));
  EXPECT_EQ(FindShortcut(shortcuts, "ABC"), 0);
  EXPECT_EQ(FindShortcut(shortcuts, "abc"), -1) << "the lookup compares with letter case";
  EXPECT_EQ(FindShortcut(shortcuts, ""), -1);
  EXPECT_EQ(FindShortcut(shortcuts, longKey), 1) << "a long key compares by what its field keeps";
  // A shortcut given with a comma is stored and read back with '.': the two are one character.
  shortcuts.Add(MakeShortcut("X.1"));
  EXPECT_EQ(FindShortcut(shortcuts, "X,1"), 2);
  EXPECT_EQ(FindShortcut(shortcuts, "X.1"), 2);
  // Only the comma and the dot stand for one another; other punctuation stays distinct, so a
  // semicolon finds nothing.
  EXPECT_EQ(FindShortcut(shortcuts, "X;1"), -1);
  C2kAttenuationList c2k;
  // An empty key is compared like any other. It gave -1 above because no entry there had an empty
  // shortcut, and it gives index 0 here because this one has.
  c2k.Add(MakeC2k(""));
  EXPECT_EQ(FindShortcut(c2k, ""), 0);
  c2k.Add(MakeC2k("C,2"));  // as built in memory, before any file
  EXPECT_EQ(FindShortcut(c2k, "C.2"), 1);
}

// ===== Reading a database

class PathLossFilesDatabase : public ::testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    // The host is installed as a plain pointer to a member of this fixture. TearDown clears it
    // before the member is destroyed, so nothing can show a message through a dead object.
    kav::SetDialogHost(&dialogs_);
    programDir_ = dir_.Path() / "program";
    fs::create_directories(programDir_ / "KnownTAC");
    // The three parts are the program directory, the folder setting and the base against which
    // readers resolve that setting. The "seq" folder is not created here, because one test checks
    // that writing does not bring it into being.
    where_ = {programDir_.string(), "KnownTAC", (dir_.Path() / "seq").string()};
    // With the program directory as the base too, the readers look in the folder the writers use.
    // Tests that read back what they wrote need this location; with the other one they would look
    // below "seq".
    written_ = {programDir_.string(), "KnownTAC", programDir_.string()};
  }
  void TearDown() override {
    kav::SetDialogHost(nullptr);
    kav::SetLanguage(kav::LangEnglish);
  }
  // The setting's folder as the writers resolve it (against the program directory).
  fs::path TableDir() const { return programDir_ / "KnownTAC"; }
  // Returns only the texts of message boxes, in the order shown, and leaves out other kinds of
  // dialog events. An empty result is how the tests state that an operation went through without
  // bothering the operator.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& s : dialogs_.Log())
      if (s.kind == "message") out.push_back(s.text);
    return out;
  }

  ScratchDir dir_;
  fs::path programDir_;
  TableLocation where_;    // the readers' base is the sequence folder
  TableLocation written_;  // where the writers write: the setting below the program folder
  kav::ScriptedDialogHost dialogs_;
};

// The merge is traced with five lines in the second file. 100 and 200 are in the main file, the
// second 300 repeats an earlier line, and so only the first 300 and 400 are added: 3 + 2 = 5
// entries.
TEST_F(PathLossFilesDatabase, TheSecondFileAddsOnlyNewKeys) {
  const fs::path base = dir_.Path() / "seq" / "KnownTAC";
  // The main file keeps every line, its own repeated keys too; the second file adds only keys
  // that neither the main file nor an earlier line of its own has.
  WriteText(base / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + TacLine("Main A", "100") + "\r\n" + TacLine("Main B", "200") +
                                       "\r\n" + TacLine("Main A again", "100", 10) + "\r\n");
  WriteText(base / "PATHLOSS._XT", TacLine("Second dup", "100", 50) + "\n" + TacLine("Second new", "300", 60) + "\n" +
                                       TacLine("Second dup of B", "200", 80) + "\n" + TacLine("Second again", "300", 70) + "\n" +
                                       TacLine("Second last", "400", 90) + "\n");
  TacAttenuationList list;
  // The entry put in beforehand shows that a read replaces the contents of the list instead of
  // adding to them; it would make the count 6 if it survived.
  list.Add(MakeTac("stale", 1));
  ASSERT_TRUE(GetAttenuationList(list, where_));
  ASSERT_EQ(list.GetCount(), 5);
  EXPECT_STREQ(list.GetAt(0).Mobiletype, "Main A");
  EXPECT_STREQ(list.GetAt(1).Mobiletype, "Main B");
  EXPECT_STREQ(list.GetAt(2).Mobiletype, "Main A again");
  EXPECT_STREQ(list.GetAt(3).Mobiletype, "Second new");
  // The two lines with TAC 300 differ in their losses, 60.5 against 70.5 at index 0. The value
  // proves that the first one was kept.
  EXPECT_DOUBLE_EQ(list.GetAt(3).Loss[0], 60.5);
  EXPECT_STREQ(list.GetAt(4).Mobiletype, "Second last");
  // TAC 100 is in the list twice, at 0 and 2, because the main file keeps its own repeats. The
  // lookup settles it by taking the lower index.
  EXPECT_EQ(FindTac(list, 100), 0);
  EXPECT_EQ(FindTac(list, 400), 4);

  // Shortcuts are merged without regard to case, and looked up with it.
  WriteText(base / "GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine() + "\n" + ShortcutLine("ABC") + "\n");
  // The literals are split after the escape because a hex escape takes in every hex digit that
  // follows, and 'b' and 'c' are hex digits. Of the five lines "abc" and "NEW" are dropped as
  // repeats, which leaves 1 + 3 = 4 shortcuts.
  WriteText(base / "GSMWCDMAPATHLOSS._XT", ShortcutLine("abc", 9) + "\n" + ShortcutLine("New") + "\n" + ShortcutLine("NEW", 5) +
                                               "\n" + ShortcutLine("\xC4" "bc") + "\n" + ShortcutLine("\xE4" "bc") + "\n");
  ShortcutAttenuationList shortcuts;
  ASSERT_TRUE(ReadShortcutDatabase(shortcuts, where_));
  ASSERT_EQ(shortcuts.GetCount(), 4);
  EXPECT_STREQ(shortcuts.GetAt(1).Shortcut, "New");
  // Only ASCII letters are compared without their case: the two umlauts are two keys.
  EXPECT_STREQ(shortcuts.GetAt(2).Shortcut, "\xC4" "bc");
  EXPECT_STREQ(shortcuts.GetAt(3).Shortcut, "\xE4" "bc");
  // The line "abc" was dropped since "ABC" was already there, yet a lookup of "abc" does not find
  // "ABC". A phone listed in the second file only under a different letter case is thus not found
  // by that spelling.
  EXPECT_EQ(FindShortcut(shortcuts, "abc"), -1);

  WriteText(base / "C2KPATHLOSS.TXT", C2kHeaderLine() + "\n" + C2kLine("XY") + "\n");
  WriteText(base / "C2KPATHLOSS._XT", C2kLine("xy") + "\n" + C2kLine("Z") + "\n");
  C2kAttenuationList c2k;
  ASSERT_TRUE(ReadC2kDatabase(c2k, where_));
  ASSERT_EQ(c2k.GetCount(), 2);
  EXPECT_STREQ(c2k.GetAt(1).Shortcut, "Z");
}

// The reader fails only when neither file can be found. Even then it clears the list, so a caller
// that ignores the result does not go on with the entries of an earlier read.
TEST_F(PathLossFilesDatabase, EitherFileIsEnoughNeitherEmptiesTheList) {
  const fs::path base = dir_.Path() / "seq" / "KnownTAC";
  TacAttenuationList list;
  list.Add(MakeTac("stale", 1));
  EXPECT_FALSE(GetAttenuationList(list, where_));
  EXPECT_EQ(list.GetCount(), 0);

  WriteText(base / "PATHLOSS._XT", TacLine("Only second", "5"));
  ASSERT_TRUE(GetAttenuationList(list, where_));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0).TAC, 5);
}

// A damaged number must not turn into 0.0, because a run would then use a loss nobody measured.
// Such a line gives no entry, leaves a trace with its number and is kept in the list as text.
TEST_F(PathLossFilesDatabase, DamagedLinesAreSkippedWithATraceNotReadAsZeros) {
  const std::vector<std::string> damaged = {
      "Broken\t1\t2.0",                                                // too few fields
      "BadLoss\t3" + Losses(40) + "\tx.y" + Losses(39) + "\tP\tpic\tno\t60",  // a loss that is no number
      TacLine("BadTac", "abc"),                                              // a TAC that is no number
      TacLine("HugeTac", "123456789012345"),                                 // a whole IMEI: beyond 32 bits
      "Infinite\t4\t1e999" + Losses(79) + "\tP\tpic\tno\t60",              // a loss beyond any double
      "   ",
  };
  std::string content = TacHeaderLine() + "\n" + TacLine("Good", "1") + "\n\n";
  for (const std::string& line : damaged) content += line + "\n";
  content += TacLine("Also good", "2") + "\n";
  WriteText(dir_.Path() / "seq" / "KnownTAC" / "PATHLOSS.TXT", content);
  TraceCapture trace;
  TacAttenuationList list;
  ASSERT_TRUE(GetAttenuationList(list, where_));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0).TAC, 1);
  EXPECT_EQ(list.GetAt(1).TAC, 2);
  // The line of three spaces is among those reported, as number 9. Only a line with nothing at all
  // on it is passed over in silence.
  for (int line : {4, 5, 6, 7, 8, 9}) EXPECT_TRUE(trace.Has(kav::Format("line %d cannot be read; skipped", line))) << line;
  EXPECT_FALSE(trace.Has("line 3 cannot")) << "an empty line is no damage";
  // Each is kept as it stands, with its file and line, for the rewrite and for the operator.
  ASSERT_EQ(list.UnreadLines().size(), damaged.size());
  for (size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_EQ(list.UnreadLines()[i].text, damaged[i]) << i;
    EXPECT_EQ(list.UnreadLines()[i].number, i + 4) << i;
    EXPECT_EQ(list.UnreadLines()[i].path, (dir_.Path() / "seq" / "KnownTAC" / "PATHLOSS.TXT").string());
  }
}

// A rewrite (any Update or Delete in an editor) writes back every line it could not read: those
// of the main file and those of the second file, which it deletes. Rewriting again changes nothing.
TEST_F(PathLossFilesDatabase, ARewriteKeepsEveryLineItCouldNotRead) {
  const std::string naTac = TacLine("Phone n/a", "n/a");
  // The losses count 10 + 1 + 69 = 80, so the column count is right and only the word in the
  // middle makes the line unreadable.
  const std::string naLoss = "Loss n/a\t7" + Losses(10) + "\tn/a" + Losses(69) + "\tP\tpic\tno\t60";
  const std::string fewColumns = "Few\t8\t1.5";
  WriteText(TableDir() / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + TacLine("Main", "1") + "\r\n" + naTac + "\r\n" +
                                             TacLine("Other", "2") + "\r\n" + naLoss + "\r\n");
  // The second file repeats one of them, as a rewrite that could not delete it leaves it.
  WriteText(TableDir() / "PATHLOSS._XT", TacLine("Second", "3") + "\n" + fewColumns + "\n" + naTac + "\n");
  TacAttenuationList list;
  ASSERT_TRUE(GetAttenuationList(list, written_));
  ASSERT_EQ(list.GetCount(), 3);
  // Four unreadable lines stand in the two files, but the repeated one is kept once. Without that
  // check, a second file that could not be deleted would add its lines to the main file again at
  // each rewrite.
  ASSERT_EQ(list.UnreadLines().size(), 3u);
  EXPECT_EQ(list.UnreadLines()[2].text, fewColumns);
  EXPECT_EQ(list.UnreadLines()[2].number, 2u);
  EXPECT_EQ(list.UnreadLines()[2].path, (TableDir() / "PATHLOSS._XT").string());

  // The index comes from a lookup by TAC, so the removal does not depend on the order of the
  // merged list. "Main" and "Second" remain as entries 0 and 1.
  list.RemoveAt(FindTac(list, 2));
  ASSERT_TRUE(WriteTacDatabase(list, where_));
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(fs::exists(TableDir() / "PATHLOSS._XT"));
  // The order is heading, entries in list order, then the unread lines in the order they were met.
  // All lines end with CR LF, also those that came from a file with bare LF.
  const std::string expected = TacHeaderLine() + "\r\n" + FormatTacEntryLine(list.GetAt(0), '.') + "\r\n" +
                               FormatTacEntryLine(list.GetAt(1), '.') + "\r\n" + naTac + "\r\n" + naLoss + "\r\n" +
                               fewColumns + "\r\n";
  EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.TXT"), expected);

  TacAttenuationList again;
  ASSERT_TRUE(GetAttenuationList(again, written_));
  EXPECT_EQ(again.GetCount(), 2);
  ASSERT_EQ(again.UnreadLines().size(), 3u);
  EXPECT_EQ(again.UnreadLines()[2].number, 6u);
  ASSERT_TRUE(WriteTacDatabase(again, where_));
  EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.TXT"), expected);

  // The operator's text names each file and line; a file damaged throughout is not listed whole.
  const std::string text = UnreadLinesText(again.UnreadLines());
  EXPECT_EQ(text, "These lines of the phone database cannot be read. The phones on them are not found in a run until the "
                  "lines are mended; the lines stay in the file.\n\n" +
                      (TableDir() / "PATHLOSS.TXT").string() + ", line 4\n" + (TableDir() / "PATHLOSS.TXT").string() +
                      ", line 5\n" + (TableDir() / "PATHLOSS.TXT").string() + ", line 6");
  // Twelve lines against a limit of ten: the text lists ten and sums up the other 12 - 10 = 2. The
  // limit keeps the message box at a readable size.
  std::vector<UnreadLine> many(12, UnreadLine{"/t/X.TXT", 7, "x"});
  kav::SetLanguage(kav::LangGerman);
  const std::string german = UnreadLinesText(many);
  EXPECT_EQ(german.rfind("Diese Zeilen der Telefondatenbank", 0), 0u) << german;
  EXPECT_NE(german.find("\n/t/X.TXT, Zeile 7\nund 2 weitere Zeilen"), std::string::npos) << german;
  EXPECT_EQ(UnreadLinesText({}), "");

  // The shortcut kinds keep theirs alike.
  WriteText(TableDir() / "C2KPATHLOSS.TXT", C2kHeaderLine() + "\n" + C2kLine("A") + "\n" + "B\tn/a" + Losses(23) + "\tP\tp\tno\n");
  C2kAttenuationList c2k;
  ASSERT_TRUE(ReadC2kDatabase(c2k, written_));
  ASSERT_EQ(c2k.UnreadLines().size(), 1u);
  // Removing the only entry leaves a list without entries, but it still carries the unread line.
  // The table is then written as the heading and that line, not as an empty file.
  c2k.RemoveAt(0);
  ASSERT_TRUE(WriteC2kDatabase(c2k, where_));
  EXPECT_EQ(ReadText(TableDir() / "C2KPATHLOSS.TXT"), C2kHeaderLine() + "\r\nB\tn/a" + Losses(23) + "\tP\tp\tno\r\n");
}

// The default editor writes its one entry over the table's readable lines; a line the reader could not use is
// the operator's to mend and stays, as in the phone databases.
TEST_F(PathLossFilesDatabase, ADefaultTableRewriteKeepsTheLinesItCouldNotRead) {
  const std::string brokenTac = TacLine("Broken", "n/a");
  WriteText(TableDir() / "DEFAULT.TXT", TacHeaderLine() + "\n" + TacLine("Old", "1") + "\n" + brokenTac + "\n");
  const std::string brokenC2k = "B\tn/a" + Losses(23) + "\tP\tp\tno";
  // Here the broken line stands before the readable one, in the TAC table behind it. In both cases
  // the new entry goes directly below the heading and the broken line after it.
  WriteText(TableDir() / "C2KDEFAULT.TXT", C2kHeaderLine() + "\n" + brokenC2k + "\n" + C2kLine("Old") + "\n");

  ASSERT_TRUE(WriteDefaultAttenuation(MakeTac("New", 2), written_));
  ASSERT_TRUE(WriteDefaultC2kAttenuation(MakeC2k("N.1", 4), written_));

  EXPECT_EQ(ReadText(TableDir() / "DEFAULT.TXT"),
            TacHeaderLine() + "\r\n" + FormatTacEntryLine(MakeTac("New", 2), '.') + "\r\n" + brokenTac + "\r\n");
  EXPECT_EQ(ReadText(TableDir() / "C2KDEFAULT.TXT"),
            C2kHeaderLine() + "\r\n" + FormatC2kEntryLine(MakeC2k("N.1", 4), '.') + "\r\n" + brokenC2k + "\r\n");
  TacAttenuationEntry tac{};
  UnreadableLines unreadable;
  ASSERT_TRUE(ReadDefaultAttenuation(tac, written_, &unreadable));
  EXPECT_TRUE(Same(tac, MakeTac("New", 2)));
  EXPECT_EQ(unreadable.lines, std::vector<size_t>{3});
  EXPECT_TRUE(Messages().empty());
}

// Every line of an older layout is brought up to date: a flag at its end gets the band mask,
// and the loss columns it lacks are filled with 0.0 in front of its position column. A line
// without room for its key columns and the four behind the losses, or with a number column
// that holds no number, is not read.
TEST_F(PathLossFilesDatabase, LinesOfEveryLayoutAndDamagedOnes) {
  struct Case {
    const char* name;
    std::string rest;           // what follows the key (the TAC line's name and TAC, the shortcut line's shortcut)
    bool read;                  // false: skipped as damaged, with a trace
    const char* position = "";  // what a read line gives
    int handling = 0;
    int32_t bands = 0;
    double loss61 = 0, loss62 = 0, loss79 = 0;
  };
  // For "losses up to WCDMA band VI" the flag is the last field, so the mask 60 is added. The 62
  // losses fill indexes 0 to 61 and the other 18 become 0.0. For "no position" only 83 fields
  // follow the key, one too few, so the 80th loss, 79.5, becomes the position and index 79 is
  // filled with 0.0.
  const Case cases[] = {
      {"current layout", Losses(80) + "\tPos\tpic\tyes\t61", true, "Pos", 1, 61, 61.5, 62.5, 79.5},
      {"current layout, fields behind it", Losses(80) + "\tPos\tpic\tno\t61\textra\t7", true, "Pos", 0, 61, 61.5, 62.5, 79.5},
      {"before the band mask", Losses(80) + "\tPos\tpic\tREQUIRED", true, "Pos", 1, 60, 61.5, 62.5, 79.5},
      {"losses up to WCDMA band VI", Losses(62) + "\tPos\tpic\tno", true, "Pos", 0, 60, 61.5, 0.0, 0.0},
      {"losses up to WCDMA band VI, flag yes", Losses(62) + "\tPos\tpic\tyes", true, "Pos", 1, 60, 61.5, 0.0, 0.0},
      // Every count of losses below the current one: the missing ones are the highest.
      {"losses up to GSM1900", Losses(28) + "\tPos\tpic\tno", true, "Pos", 0, 60, 0.0, 0.0, 0.0},
      {"losses up to WCDMA band I", Losses(34) + "\tPos\tpic\tyes", true, "Pos", 1, 60, 0.0, 0.0, 0.0},
      {"56 losses", Losses(56) + "\tPos\tpic\tno", true, "Pos", 0, 60, 0.0, 0.0, 0.0},
      {"one loss short", Losses(79) + "\tPos\tpic\tyes\t61", true, "Pos", 1, 61, 61.5, 62.5, 0.0},
      {"one loss short, no band mask", Losses(79) + "\tPos\tpic\tyes", true, "Pos", 1, 60, 61.5, 62.5, 0.0},
      {"63 losses, no band mask", Losses(63) + "\tPos\tpic\tno", true, "Pos", 0, 60, 61.5, 62.5, 0.0},
      {"61 losses, no band mask", Losses(61) + "\tPos\tpic\tno", true, "Pos", 0, 60, 0.0, 0.0, 0.0},
      {"62 losses with a band mask", Losses(62) + "\tPos\tpic\tno\t12", true, "Pos", 0, 12, 61.5, 0.0, 0.0},
      {"28 losses with a band mask", Losses(28) + "\tPos\tpic\tyes\t28", true, "Pos", 1, 28, 0.0, 0.0, 0.0},
      // The column count alone cannot tell a lost column: the last loss is read as the position.
      {"no position", Losses(80) + "\tpic\tyes\t61", true, "79.5", 1, 61, 61.5, 62.5, 0.0},
      // Too short for the columns behind the losses.
      {"three fields behind the key", "\t35000005\t2.5\t3", false},
      {"a flag where the band mask belongs", Losses(80) + "\tPos\tpic\tyes\tno", false},
      // Numbers that are none.
      {"a loss that is a word", Losses(30) + "\tabc" + Losses(49) + "\tPos\tpic\tyes\t61", false},
      {"a band mask that is a word", Losses(80) + "\tPos\tpic\tyes\tsixty", false},
      {"an old line with a loss that is a word", Losses(61) + "\t-" + "\tPos\tpic\tno", false},
  };
  const fs::path base = dir_.Path() / "seq" / "KnownTAC";
  const std::string tacAfter = TacLine("After", "9");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(base / "PATHLOSS.TXT", TacHeaderLine() + "\r\n" + "Phone\t35000001" + c.rest + "\r\n" + tacAfter + "\r\n");
    WriteText(base / "GSMWCDMAPATHLOSS.TXT", ShortcutHeaderLine() + "\r\n" + "Phone" + c.rest + "\r\n" + ShortcutLine("After") + "\r\n");
    // The default reader keeps the last line it can read. The tested line therefore comes after
    // the good one: if it is readable it wins, and if not, "After" remains.
    WriteText(base / "DEFAULT.TXT", TacHeaderLine() + "\r\n" + tacAfter + "\r\n" + "Phone\t35000001" + c.rest + "\r\n");
    TraceCapture trace;
    TacAttenuationList tacs;
    ShortcutAttenuationList shortcuts;
    TacAttenuationEntry byDefault{};
    ASSERT_TRUE(GetAttenuationList(tacs, where_));
    ASSERT_TRUE(ReadShortcutDatabase(shortcuts, where_));
    ASSERT_TRUE(ReadDefaultAttenuation(byDefault, where_));
    if (!c.read) {
      ASSERT_EQ(tacs.GetCount(), 1);
      ASSERT_EQ(shortcuts.GetCount(), 1);
      EXPECT_STREQ(tacs.GetAt(0).Mobiletype, "After");
      EXPECT_STREQ(shortcuts.GetAt(0).Shortcut, "After");
      EXPECT_STREQ(byDefault.Mobiletype, "After") << "the default keeps the last line that could be read";
      // The slash before the name matters. "GSMWCDMAPATHLOSS.TXT" ends with the same letters, so
      // without the slash its trace would satisfy this check even if the TAC reader had said
      // nothing.
      EXPECT_TRUE(trace.Has("/PATHLOSS.TXT line 2 cannot be read; skipped"));
      EXPECT_TRUE(trace.Has("GSMWCDMAPATHLOSS.TXT line 2 cannot be read; skipped"));
      EXPECT_TRUE(trace.Has("/DEFAULT.TXT line 3 cannot be read; skipped"));
      // Kept as it stands in the file, not as the upgrade changed it.
      ASSERT_EQ(tacs.UnreadLines().size(), 1u);
      EXPECT_EQ(tacs.UnreadLines()[0].text, "Phone\t35000001" + c.rest);
      EXPECT_EQ(tacs.UnreadLines()[0].number, 2u);
      ASSERT_EQ(shortcuts.UnreadLines().size(), 1u);
      EXPECT_EQ(shortcuts.UnreadLines()[0].text, "Phone" + c.rest);
      continue;
    }
    ASSERT_EQ(tacs.GetCount(), 2);
    ASSERT_EQ(shortcuts.GetCount(), 2);
    EXPECT_FALSE(trace.Has("cannot be read"));
    EXPECT_TRUE(tacs.UnreadLines().empty());
    const TacAttenuationEntry tac = tacs.GetAt(0);
    const ShortcutAttenuationEntry shortcut = shortcuts.GetAt(0);
    EXPECT_TRUE(Same(byDefault, tac));
    EXPECT_STREQ(tac.Mobiletype, "Phone");
    EXPECT_EQ(tac.TAC, 35000001);
    EXPECT_STREQ(shortcut.Shortcut, "Phone");
    // The lambda is generic because the two entry types are unrelated but name these fields alike.
    const auto expectRead = [&c](const auto& e) {
      EXPECT_STREQ(e.Position, c.position);
      EXPECT_STREQ(e.Picturefile, "pic");
      EXPECT_EQ(e.RequiresHandling, c.handling);
      EXPECT_EQ(e.SelectedBands, c.bands);
      EXPECT_DOUBLE_EQ(e.Loss[0], 0.5);
      // Index 61 is the last loss of the layout with 62 losses, index 62 the first one it lacks,
      // and index 79 the last of the current layout. Together they show where the filling with 0.0
      // begins.
      EXPECT_DOUBLE_EQ(e.Loss[61], c.loss61);
      EXPECT_DOUBLE_EQ(e.Loss[62], c.loss62);
      EXPECT_DOUBLE_EQ(e.Loss[79], c.loss79);
    };
    expectRead(tac);
    expectRead(shortcut);
  }
}

// Read as octal, "01234567" would give 342391 and "00000010" would give 8. The base has to be
// fixed at ten, because a TAC may begin with a zero and the lookup compares numbers.
TEST_F(PathLossFilesDatabase, TacKeysWithLeadingZerosReadAsDecimalNumbers) {
  WriteText(dir_.Path() / "seq" / "KnownTAC" / "PATHLOSS.TXT",
            TacLine("Zeros", "01234567") + "\n" + TacLine("Octal-looking", "00000010") + "\n");
  TacAttenuationList list;
  ASSERT_TRUE(GetAttenuationList(list, where_));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0).TAC, 1234567);
  EXPECT_EQ(list.GetAt(1).TAC, 10);
  EXPECT_EQ(FindTac(list, 1234567), 0);
}

TEST_F(PathLossFilesDatabase, OlderLayoutsAndCutTexts) {
  const std::string oldLine = "Old\t6" + Losses(62) + "\tPos\tpic\tno";  // up to WCDMA6_M_OUT, no band mask
  std::string oldHeader = TacHeaderLine();
  // The heading is shortened to match its age. It must still be recognised as a heading and not be
  // taken for an entry, which the count of two entries confirms.
  oldHeader.resize(oldHeader.size() - std::string("\tSelectedBands").size());
  WriteText(dir_.Path() / "seq" / "KnownTAC" / "PATHLOSS.TXT",
            oldHeader + "\r\n" + oldLine + "\r\n" + TacLine(std::string(45, 'T'), "7", 0, "\t" + std::string(25, 'P') + "\tpic\tyes"));
  TacAttenuationList list;
  // The last line of this file has no line end, and it has to be read all the same.
  ASSERT_TRUE(GetAttenuationList(list, where_));
  ASSERT_EQ(list.GetCount(), 2);
  const TacAttenuationEntry old = list.GetAt(0);
  for (int i = 0; i < 62; ++i) EXPECT_DOUBLE_EQ(old.Loss[i], i + 0.5) << i;
  for (int i = 62; i < 80; ++i) EXPECT_EQ(old.Loss[i], 0.0) << i;
  EXPECT_EQ(old.SelectedBands, 60);
  EXPECT_EQ(old.RequiresHandling, 0);
  const TacAttenuationEntry cut = list.GetAt(1);
  // The name field has 40 bytes and the position field 20, each with its terminating zero, so 39
  // and 19 characters remain. Too long a text is cut and the line is still accepted.
  EXPECT_EQ(std::string(cut.Mobiletype), std::string(39, 'T'));
  EXPECT_EQ(std::string(cut.Position), std::string(19, 'P'));
  EXPECT_EQ(cut.RequiresHandling, 1);
  EXPECT_EQ(cut.SelectedBands, 60);
}

// The place is chosen for the main file and the second file separately. The second file in the
// program directory hides the one in the setting's folder altogether; the two are not merged, so
// TAC 2 does not appear.
TEST_F(PathLossFilesDatabase, TheProgramDirectoryWinsForEachFileOnItsOwn) {
  const fs::path setting = dir_.Path() / "seq" / "KnownTAC";
  WriteText(setting / "PATHLOSS.TXT", TacLine("Setting main", "1"));
  WriteText(setting / "PATHLOSS._XT", TacLine("Setting second", "2"));
  WriteText(programDir_ / "PATHLOSS._XT", TacLine("Program second", "3"));
  TacAttenuationList list;
  ASSERT_TRUE(GetAttenuationList(list, where_));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetAt(0).Mobiletype, "Setting main");
  EXPECT_STREQ(list.GetAt(1).Mobiletype, "Program second");
}

// The traces are compared as fixed texts, so any change of their wording has to be made here too.
// The total counts entries and not lines: the file has three lines with its heading, the trace
// says 2.
TEST_F(PathLossFilesDatabase, ThePlacementReadTracesItsCounts) {
  WriteText(dir_.Path() / "seq" / "KnownTAC" / "PATHLOSS.TXT", TacHeaderLine() + "\n" + TacLine("A", "1") + "\n" + TacLine("B", "2") + "\n");
  TraceCapture trace;
  TacAttenuationList list;
  ASSERT_TRUE(GetAttenuationList(list, where_, ReadTraces::Placement));
  EXPECT_TRUE(trace.Has("GetAttenuationList Begin\n"));
  EXPECT_TRUE(trace.Has("Database Total Entries 2\n"));
  EXPECT_TRUE(trace.Has("AttenuationList 2 Read Error\n"));
  EXPECT_TRUE(trace.Has("Database File Read End ok\n"));
  EXPECT_FALSE(trace.Has("Start reading"));
}

// ===== Writing a database

TEST_F(PathLossFilesDatabase, ARewriteKeepsTheBackupDropsTheSecondFileAndWritesInListOrder) {
  const fs::path dir = TableDir();
  const std::string previous = TacHeaderLine() + "\r\n" + TacLine("Old", "1") + "\r\n";
  WriteText(dir / "PATHLOSS.TXT", previous);
  WriteText(dir / "PATHLOSS.BAK", "older backup");
  WriteText(dir / "PATHLOSS._XT", TacLine("Second", "2"));
  TacAttenuationList list;
  ASSERT_TRUE(GetAttenuationList(list, written_));
  ASSERT_EQ(list.GetCount(), 2);
  list.Add(MakeTac("Third", 3));
  // The merged list was "Old", "Second", "Third". Taking out index 0 leaves "Second" and "Third",
  // so the result differs from the old main file in every entry, while the backup still shows the
  // old bytes.
  list.RemoveAt(0);

  ASSERT_TRUE(WriteTacDatabase(list, where_));
  EXPECT_EQ(ReadText(dir / "PATHLOSS.BAK"), previous);
  EXPECT_FALSE(fs::exists(dir / "PATHLOSS._XT"));
  const std::string expected = TacHeaderLine() + "\r\n" + FormatTacEntryLine(list.GetAt(0), '.') + "\r\n" +
                               FormatTacEntryLine(list.GetAt(1), '.') + "\r\n";
  EXPECT_EQ(ReadText(dir / "PATHLOSS.TXT"), expected);
  EXPECT_TRUE(Messages().empty());
  // Nothing but the three tables is left in the folder (no temporary files).
  int files = 0;
  // The two files counted are PATHLOSS.TXT and PATHLOSS.BAK. A temporary file left behind by the
  // write would raise the number.
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
}

TEST_F(PathLossFilesDatabase, WritersUseTheProgramDirectoryFileOrTheSettingBelowIt) {
  // The base of the readers (here the sequence folder) is never where the writers write.
  fs::create_directories(TableDir());
  ASSERT_TRUE(AppendShortcutEntry(MakeShortcut("S"), where_));
  EXPECT_TRUE(fs::exists(TableDir() / "GSMWCDMAPATHLOSS.TXT"));
  EXPECT_FALSE(fs::exists(dir_.Path() / "seq"));
  // A table in the program directory is read, rewritten and appended there.
  WriteText(programDir_ / "C2KPATHLOSS.TXT", C2kHeaderLine() + "\n");
  // The entry is written although the location names another base and the setting's folder exists.
  // An existing table in the program directory decides the place, for the backup as well.
  C2kAttenuationList list;
  list.Add(MakeC2k("A"));
  ASSERT_TRUE(WriteC2kDatabase(list, where_));
  ASSERT_TRUE(AppendC2kEntry(MakeC2k("B"), where_));
  EXPECT_FALSE(fs::exists(TableDir() / "C2KPATHLOSS.TXT"));
  EXPECT_TRUE(fs::exists(programDir_ / "C2KPATHLOSS.BAK"));
  // The readers give the program directory the same preference, so this read finds the table even
  // though its base is the sequence folder.
  C2kAttenuationList back;
  ASSERT_TRUE(ReadC2kDatabase(back, where_));
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_STREQ(back.GetAt(1).Shortcut, "B");
}

TEST_F(PathLossFilesDatabase, RoundTripsListToFileToList) {
  for (int language : {kav::LangEnglish, kav::LangGerman}) {
    SCOPED_TRACE(language);
    kav::SetLanguage(language);
    // The tables of the language before are removed. Otherwise a write that did nothing could pass
    // by reading back files left over from the first round.
    fs::remove_all(TableDir());
    fs::create_directories(TableDir());

    TacAttenuationList tacs;
    tacs.Add(MakeTac("Model 2.1", 35123456));
    // The extremes are here on purpose: an empty name, TAC 0 and negative losses, then losses
    // above a million, which need far more than the three characters of the format, and a negative
    // TAC with empty texts. Empty fields must keep their tabs, or every later column would shift.
    tacs.Add(MakeTac("", 0, -40));
    tacs.Add(MakeTac("Zero Lead", 1234567, 1e6));
    TacAttenuationEntry plain = MakeTac("Plain", -5);
    plain.RequiresHandling = 0;
    plain.Position[0] = plain.Picturefile[0] = '\0';
    tacs.Add(plain);
    ASSERT_TRUE(WriteTacDatabase(tacs, where_));
    const std::string written = ReadText(TableDir() / "PATHLOSS.TXT");
    TacAttenuationList tacsBack;
    ASSERT_TRUE(GetAttenuationList(tacsBack, written_));
    ASSERT_EQ(tacsBack.GetCount(), tacs.GetCount());
    for (int i = 0; i < tacs.GetCount(); ++i) EXPECT_TRUE(Same(tacsBack.GetAt(i), tacs.GetAt(i))) << i;
    // And again: the file written from what was read is the same file.
    ASSERT_TRUE(WriteTacDatabase(tacsBack, where_));
    EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.TXT"), written);

    ShortcutAttenuationList shortcuts;
    shortcuts.Add(MakeShortcut("A.B"));
    shortcuts.Add(MakeShortcut("x y"));
    ASSERT_TRUE(WriteShortcutDatabase(shortcuts, where_));
    ShortcutAttenuationList shortcutsBack;
    ASSERT_TRUE(ReadShortcutDatabase(shortcutsBack, written_));
    ASSERT_EQ(shortcutsBack.GetCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Same(shortcutsBack.GetAt(i), shortcuts.GetAt(i))) << i;

    C2kAttenuationList c2ks;
    c2ks.Add(MakeC2k("C.1"));
    ASSERT_TRUE(WriteC2kDatabase(c2ks, where_));
    // The append has to use the same language and layout as the rewrite before it, since both
    // lines end up in one file and are read by one parser.
    ASSERT_TRUE(AppendC2kEntry(MakeC2k("C.2", 3), where_));
    C2kAttenuationList c2ksBack;
    ASSERT_TRUE(ReadC2kDatabase(c2ksBack, written_));
    ASSERT_EQ(c2ksBack.GetCount(), 2);
    EXPECT_TRUE(Same(c2ksBack.GetAt(0), c2ks.GetAt(0)));
    EXPECT_TRUE(Same(c2ksBack.GetAt(1), MakeC2k("C.2", 3)));

    // The default tables read back through the run-start readers.
    ASSERT_TRUE(WriteDefaultAttenuation(tacs.GetAt(0), written_));
    ASSERT_TRUE(WriteDefaultC2kAttenuation(c2ks.GetAt(0), written_));
    TacAttenuationEntry tacDefault{};
    C2kAttenuationEntry c2kDefault{};
    ASSERT_TRUE(ReadDefaultAttenuation(tacDefault, written_));
    ASSERT_TRUE(ReadDefaultC2kAttenuation(c2kDefault, written_));
    EXPECT_TRUE(Same(tacDefault, tacs.GetAt(0)));
    EXPECT_TRUE(Same(c2kDefault, c2ks.GetAt(0)));
    EXPECT_FALSE(fs::exists(TableDir() / "DEFAULT.BAK"));
    EXPECT_TRUE(Messages().empty());
  }
}

TEST_F(PathLossFilesDatabase, AppendsCreateAHeaderlessFileAndNeverJoinLines) {
  ASSERT_TRUE(AppendTacEntry(MakeTac("First", 1), where_));
  // A table created by an append starts directly with the entry. This works because the readers do
  // not insist on a heading; it appears with the next full rewrite.
  EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.TXT"), FormatTacEntryLine(MakeTac("First", 1), '.') + "\r\n");
  TacAttenuationList list;
  ASSERT_TRUE(GetAttenuationList(list, written_));
  ASSERT_EQ(list.GetCount(), 1);

  // A table edited by hand whose last line has no line end.
  WriteText(TableDir() / "PATHLOSS.TXT", TacHeaderLine() + "\n" + TacLine("Hand", "5"));
  WriteText(TableDir() / "PATHLOSS._XT", TacLine("Second", "6"));
  // The append has to end the unfinished line first. Otherwise "Hand" and "Appended" would run
  // together into one line and at least one of the phones would be lost.
  ASSERT_TRUE(AppendTacEntry(MakeTac("Appended", 7), where_));
  ASSERT_TRUE(GetAttenuationList(list, written_));
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetAt(0).TAC, 5);
  // The new entry is at the end of the main file, but the second file is merged behind that, so it
  // shows up at index 1 and not at the end of the list.
  EXPECT_EQ(list.GetAt(1).TAC, 7);
  EXPECT_EQ(list.GetAt(2).TAC, 6);
  EXPECT_TRUE(fs::exists(TableDir() / "PATHLOSS._XT")) << "an append leaves the second file";
  EXPECT_FALSE(fs::exists(TableDir() / "PATHLOSS.BAK"));
}

// An entry is checked before it is written, because the line format has no way to quote a
// character. A tab would split the field, a line break would split the line, and a heading word in
// the first column would make the entry look like a heading.
TEST_F(PathLossFilesDatabase, AnEntryThatWouldNotReadBackIsRefusedAlone) {
  struct Case {
    const char* name;
    // A plain function pointer is enough here, as the lambdas in the table capture nothing.
    void (*spoil)(TacAttenuationEntry&);
    int reason;  // string id of the reason
  };
  const Case cases[] = {
      {"tab in the name", [](TacAttenuationEntry& e) { kav::CopyText(e.Mobiletype, 40, "A\tB"); }, 30563},
      {"line break in the position", [](TacAttenuationEntry& e) { kav::CopyText(e.Position, 20, "A\nB"); }, 30563},
      {"comma in the position", [](TacAttenuationEntry& e) { kav::CopyText(e.Position, 20, "1,5"); }, 30563},
      {"the heading as name", [](TacAttenuationEntry& e) { kav::CopyText(e.Mobiletype, 40, "Mobiletype"); }, 30564},
      {"no number", [](TacAttenuationEntry& e) { e.Loss[40] = std::numeric_limits<double>::quiet_NaN(); }, 30565},
      {"infinite", [](TacAttenuationEntry& e) { e.Loss[79] = std::numeric_limits<double>::infinity(); }, 30565},
  };
  const std::string table = TacHeaderLine() + "\r\n" + TacLine("Kept", "1") + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(TableDir() / "PATHLOSS.TXT", table);
    WriteText(TableDir() / "PATHLOSS._XT", TacLine("Second", "2"));
    // The backup of the case before is removed, so the comparison further down can only be met by
    // a backup made in this round. Removing a file that is not there is no error.
    fs::remove(TableDir() / "PATHLOSS.BAK");
    TacAttenuationEntry bad = MakeTac("Bad", 9);
    c.spoil(bad);
    TacAttenuationList list;
    list.Add(MakeTac("Good", 8));
    list.Add(bad);
    list.Add(MakeTac("Also good", 10));
    dialogs_.ClearLog();

    // The rewrite stores every other entry and says which one it left out.
    EXPECT_TRUE(WriteTacDatabase(list, where_));
    EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.TXT"), TacHeaderLine() + "\r\n" + FormatTacEntryLine(list.GetAt(0), '.') +
                                                         "\r\n" + FormatTacEntryLine(list.GetAt(2), '.') + "\r\n");
    EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.BAK"), table);
    EXPECT_TRUE(fs::exists(TableDir() / "PATHLOSS._XT")) << "the refused entry may have lived only there";
    // A single entry refused leaves its table as it was.
    const std::string rewritten = ReadText(TableDir() / "PATHLOSS.TXT");
    EXPECT_FALSE(AppendTacEntry(bad, where_));
    EXPECT_FALSE(WriteDefaultAttenuation(bad, written_));
    EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.TXT"), rewritten);
    EXPECT_FALSE(fs::exists(TableDir() / "DEFAULT.TXT"));

    const std::vector<std::string> shown = Messages();
    // One message comes from the rewrite, one from the append and one from the default table. All
    // three carry the same text, built from the entry's name and the reason.
    ASSERT_EQ(shown.size(), 3u);
    for (const std::string& text : shown) EXPECT_EQ(text, StoreProblemText(bad.Mobiletype, CheckEntryForStore(bad)));
    EXPECT_EQ(shown[0].rfind("The path-loss entry '", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(kav::app::AppString(c.reason)), std::string::npos) << shown[0];
  }
  // The shortcut tables refuse their own heading word and a tab; a comma in a shortcut reads
  // back as '.', which the lookup reads it as, so it is stored.
  const std::pair<const char*, StoreProblem> keys[] = {
      {"Shortcut", StoreProblem::HeaderName}, {"A\tB", StoreProblem::TextCharacter}, {"A,B", StoreProblem::None}};
  // The check of a bare key has to agree with the check of a whole entry. Otherwise an editor
  // could accept a shortcut that is then refused when the entry is stored.
  for (const auto& [key, problem] : keys) {
    EXPECT_EQ(CheckEntryForStore(MakeShortcut(key)), problem) << key;
    EXPECT_EQ(CheckEntryForStore(MakeC2k(key)), problem) << key;
    EXPECT_EQ(CheckShortcutKey(key), problem) << key;
  }
  // "A,B" would come back from the file as "A.B". For a shortcut the lookup treats the two as
  // equal, but for a typed name it would be a silent change, so the TAC entry is refused.
  EXPECT_EQ(CheckEntryForStore(MakeTac("A,B", 1)), StoreProblem::TextCharacter) << "a typed name keeps its comma rule";
  // Only a table's own heading word is barred. "Shortcut" heads the other tables, so it is an
  // ordinary name in this one.
  EXPECT_EQ(CheckEntryForStore(MakeTac("Shortcut", 1)), StoreProblem::None);
  EXPECT_EQ(CheckEntryForStore(MakeTac("a..b", 1)), StoreProblem::None);
  // What a picture name names is no reason to refuse an entry: it is refused where it is opened.
  for (const char* picture : {"../x.bmp", "sub\\x.bmp", "/etc/x", "..", "Nokia..v2.bmp"}) {
    TacAttenuationEntry e = MakeTac("P", 1);
    kav::CopyText(e.Picturefile, sizeof e.Picturefile, picture);
    EXPECT_EQ(CheckEntryForStore(e), StoreProblem::None) << picture;
  }
}

// Tables edited on other systems hold picture names with a folder or two dots in them: such a
// phone reads, is found, and a rewrite for a change of another phone writes it back as it was.
TEST_F(PathLossFilesDatabase, ARewriteWritesBackEveryPictureNameAsItWasRead) {
  const std::string table = TacHeaderLine() + "\r\n" + TacLine("Main", "1") + "\r\n" +
                            TacLine("Foldered", "2", 0, "\tP\tphones\\x.bmp\tno\t60") + "\r\n" +
                            TacLine("Dotted", "5", 0, "\tP\tNokia..v2.bmp\tno\t60") + "\r\n";
  WriteText(TableDir() / "PATHLOSS.TXT", table);
  WriteText(TableDir() / "PATHLOSS._XT", TacLine("Second", "3") + "\r\n" + TacLine("Second foldered", "4", 0, "\tP\t../y.bmp\tyes\t60"));
  TacAttenuationList list;
  ASSERT_TRUE(GetAttenuationList(list, written_));
  ASSERT_EQ(list.GetCount(), 5);
  // GetAt is used to take a copy, which is changed and stored with SetAt, the way an editor saves
  // one phone. The other four entries must come through unchanged.
  TacAttenuationEntry changed = list.GetAt(0);
  changed.Loss[12] = 31.5;
  list.SetAt(0, changed);

  ASSERT_TRUE(WriteTacDatabase(list, where_));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.BAK"), table);
  EXPECT_FALSE(fs::exists(TableDir() / "PATHLOSS._XT")) << "every entry of it is in the table now";

  TacAttenuationList back;
  ASSERT_TRUE(GetAttenuationList(back, written_));
  ASSERT_EQ(back.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Same(back.GetAt(i), list.GetAt(i))) << i;
  // Entries are found by TAC here because the merged order is 1, 2, 5, 3, 4, so a TAC does not
  // tell the index.
  EXPECT_DOUBLE_EQ(back.GetAt(FindTac(back, 1)).Loss[12], 31.5);
  EXPECT_STREQ(back.GetAt(FindTac(back, 2)).Picturefile, "phones\\x.bmp");
  EXPECT_STREQ(back.GetAt(FindTac(back, 5)).Picturefile, "Nokia..v2.bmp");
  EXPECT_STREQ(back.GetAt(FindTac(back, 4)).Picturefile, "../y.bmp");
  // Appended and written as defaults alike.
  ASSERT_TRUE(AppendTacEntry(back.GetAt(FindTac(back, 4)), where_));
  ASSERT_TRUE(WriteDefaultAttenuation(back.GetAt(FindTac(back, 2)), written_));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PathLossFilesDatabase, AFailedWriteSaysSoAndKeepsTheTableAndItsSecondFile) {
  const std::string table = TacHeaderLine() + "\r\n" + TacLine("Kept", "1") + "\r\n";
  WriteText(TableDir() / "PATHLOSS.TXT", table);
  WriteText(TableDir() / "PATHLOSS._XT", TacLine("Second", "2"));
  TacAttenuationList list;
  for (int i = 0; i < 6; ++i) list.Add(MakeTac("New", 10 + i));

  // A full disk: the process may not write files larger than the old table.
  struct rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. With the signal ignored, a write beyond the limit fails
  // with an error instead, which is the condition the writers have to handle.
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit small = old;
  // The limit leaves room for a copy of the old table, so the backup fits. It does not leave room
  // for six new entries, nor for one appended line, since 80 losses alone take at least 80 * 4 =
  // 320 characters. Only the soft limit is lowered, so it can be raised again afterwards.
  small.rlim_cur = table.size() + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteTacDatabase(list, where_);
  // The first append already fails, so && skips the second one. That is why exactly two messages
  // are expected below, one for the rewrite and one for the append.
  const bool appended = AppendTacEntry(MakeTac(std::string(30, 'L').c_str(), 3), where_) &&
                        AppendTacEntry(MakeTac(std::string(30, 'M').c_str(), 4), where_);
  // The limit and the signal action hold for the whole process. They are restored before the first
  // check, so that a failing check cannot leave the test with the small limit in place, and the
  // test's own files can be written again.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(written);
  EXPECT_FALSE(appended);
  // The table has to match byte for byte after both failures. For the append this means that no
  // part of the new line may stay behind, even though 100 more bytes would have fitted.
  EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.TXT"), table);
  EXPECT_TRUE(fs::exists(TableDir() / "PATHLOSS._XT")) << "its entries live only there until the table is written";
  const std::vector<std::string> shown = Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "The path-loss table " + (TableDir() / "PATHLOSS.TXT").string() +
                          " could not be written; it keeps its previous contents.");

  // A backup that cannot be made: the table is not touched either.
  dialogs_.ClearLog();
  fs::remove(TableDir() / "PATHLOSS.BAK");
  // A directory under the backup's name stops the backup from being made. The writer must give up
  // at that step, because going on would replace the table with no copy of the old contents.
  fs::create_directories(TableDir() / "PATHLOSS.BAK");
  EXPECT_FALSE(WriteTacDatabase(list, where_));
  EXPECT_EQ(ReadText(TableDir() / "PATHLOSS.TXT"), table);
  EXPECT_TRUE(fs::exists(TableDir() / "PATHLOSS._XT"));
  EXPECT_EQ(Messages().size(), 1u);

  // A folder that does not exist.
  dialogs_.ClearLog();
  // The folder is not created on the way: a wrong setting leads to a message and not to a new
  // table in an unexpected place.
  EXPECT_FALSE(WriteDefaultAttenuation(MakeTac("D", 1), {programDir_.string(), "Missing/Folder", ""}));
  EXPECT_EQ(Messages().size(), 1u);
}

// The file has no heading because the append creates it, so the text can be compared from its
// first character. Name and losses carry the comma, while the position keeps "2.5" with a dot.
TEST_F(PathLossFilesDatabase, GermanMessagesAndTheWrittenSeparator) {
  kav::SetLanguage(kav::LangGerman);
  ASSERT_TRUE(AppendTacEntry(MakeTac("Z.1", 1), where_));
  const std::string text = ReadText(TableDir() / "PATHLOSS.TXT");
  EXPECT_EQ(text.rfind("Z,1\t1\t0,5\t1,5", 0), 0u) << text.substr(0, 20);
  EXPECT_NE(text.find("\tLeft 2.5\tphone.bmp\tyes\t8191\r\n"), std::string::npos);
  TacAttenuationEntry bad = MakeTac("B", 2);
  kav::CopyText(bad.Position, sizeof bad.Position, "1,5");
  // A comma in the position is refused under German too, although it is the separator there. The
  // rule depends on the column and not on the language.
  EXPECT_FALSE(AppendTacEntry(bad, where_));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("Der Pfadverlusteintrag 'B'", 0), 0u) << Messages()[0];
}

// ===== Placement pictures

TEST_F(PathLossFilesDatabase, PlacementPicturesStayInTheirFolder) {
  WriteText(programDir_ / "KnownTAC" / "POS_PHONE.BMP", "BM");
  WriteText(programDir_ / "KnownTAC" / "phones" / "POS_B.BMP", "BM");
  struct Case {
    const char* setting;
    const char* name;
    std::string expected;
  } const cases[] = {
      {"KnownTAC", "phone.bmp", (programDir_ / "KnownTAC" / "POS_PHONE.BMP").string()},  // letter case of a copied folder
      {"KnownTAC", "other.bmp", (programDir_ / "KnownTAC" / "Pos_other.bmp").string()},
      {"/abs/pics", "p", "/abs/pics/Pos_p"},
      {"KnownTAC", "", ""},
      // A folder below the picture folder: the position picture lies beside the phone picture.
      {"KnownTAC", "phones\\b.bmp", (programDir_ / "KnownTAC" / "phones" / "POS_B.BMP").string()},
      {"KnownTAC", "sub/x.bmp", (programDir_ / "KnownTAC" / "sub" / "Pos_x.bmp").string()},
      {"KnownTAC", "Nokia..v2.bmp", (programDir_ / "KnownTAC" / "Pos_Nokia..v2.bmp").string()},
      {"KnownTAC", "../../etc/passwd", ""},
      {"KnownTAC", "..\\secret.bmp", ""},
      {"KnownTAC", "sub\\..\\..\\x.bmp", ""},
      {"KnownTAC", "\\x.bmp", ""},
      {"KnownTAC", "/x.bmp", ""},
      {"KnownTAC", "C:\\x.bmp", ""},
  };
  // Backslashes count as folder separators here, and ".." is refused only as a whole path part:
  // "Nokia..v2.bmp" passes, "sub\..\..\x.bmp" does not. An empty result stands both for no picture
  // and for a refused name. An absolute setting is used without the program directory.
  for (const Case& c : cases)
    EXPECT_EQ(PlacementPicturePath(c.setting, programDir_.string(), c.name), c.expected) << c.setting << " " << c.name;
}

// ===== Save rules of the editors

TEST(PathLossFilesSaveRules, EntriesEqualIgnoresKeysAndTheCaseOfTexts) {
  const TacAttenuationEntry base = MakeTac("Type", 1);
  struct Case {
    const char* name;
    void (*change)(TacAttenuationEntry&);
    bool equal;
  } const cases[] = {
      {"unchanged", [](TacAttenuationEntry&) {}, true},
      {"other key and name", [](TacAttenuationEntry& e) { e.TAC = 2; kav::CopyText(e.Mobiletype, 40, "Other"); }, true},
      {"picture case", [](TacAttenuationEntry& e) { kav::CopyText(e.Picturefile, 260, "PHONE.BMP"); }, true},
      {"position case", [](TacAttenuationEntry& e) { kav::CopyText(e.Position, 20, "LEFT 2.5"); }, true},
      {"a loss", [](TacAttenuationEntry& e) { e.Loss[79] += 0.01; }, false},
      {"the handling flag", [](TacAttenuationEntry& e) { e.RequiresHandling = 0; }, false},
      {"the bands", [](TacAttenuationEntry& e) { e.SelectedBands = 60; }, false},
      {"the picture", [](TacAttenuationEntry& e) { kav::CopyText(e.Picturefile, 260, "phone2.bmp"); }, false},
  };
  // Each case starts from a fresh copy of the base entry, so one change cannot hide another. The
  // loss case adds only 0.01, less than the one decimal the file keeps, and still counts as a
  // change.
  for (const Case& c : cases) {
    TacAttenuationEntry changed = base;
    c.change(changed);
    EXPECT_EQ(EntriesEqual(base, changed), c.equal) << c.name;
  }
  ShortcutAttenuationEntry s = MakeShortcut("A");
  ShortcutAttenuationEntry s2 = MakeShortcut("B");
  EXPECT_TRUE(EntriesEqual(s, s2));
  s2.SelectedBands = 1;
  EXPECT_FALSE(EntriesEqual(s, s2));
  C2kAttenuationEntry c = MakeC2k("A");
  C2kAttenuationEntry c2 = MakeC2k("a");
  EXPECT_TRUE(EntriesEqual(c, c2));
  c2.Loss[0] = 99;
  EXPECT_FALSE(EntriesEqual(c, c2));
}

// The phones "Phone", "PHONE" and "phone" are one type, because the names are compared without
// case. ApplyTacChange returns the number of entries it changed: 1 for this TAC only, 3 for all of
// the type.
TEST(PathLossFilesSaveRules, SaveForAllTacsOrOnlyThisOne) {
  const auto build = [] {
    TacAttenuationList list;
    list.Add(MakeTac("Phone", 1));
    list.Add(MakeTac("Other", 2));
    list.Add(MakeTac("PHONE", 3));
    list.Add(MakeTac("phone", 4));
    return list;
  };
  // The changed entry carries TAC 3 and belongs to index 2. Its losses start at 100.5 where the
  // others start at 0.5, so each entry shows whether it was reached.
  TacAttenuationEntry changed = MakeTac("Phone", 3, 100);
  kav::CopyText(changed.Position, sizeof changed.Position, "New");

  TacAttenuationList only = build();
  EXPECT_EQ(ApplyTacChange(only, 2, changed, false), 1);
  EXPECT_DOUBLE_EQ(only.GetAt(2).Loss[0], 100.5);
  for (int i : {0, 1, 3}) EXPECT_DOUBLE_EQ(only.GetAt(i).Loss[0], 0.5) << i;

  TacAttenuationList all = build();
  EXPECT_EQ(ApplyTacChange(all, 2, changed, true), 3);
  for (int i : {0, 2, 3}) {
    EXPECT_DOUBLE_EQ(all.GetAt(i).Loss[0], 100.5) << i;
    EXPECT_STREQ(all.GetAt(i).Position, "New");
    // The change is copied without its key. If the TAC were copied as well, all three phones would
    // end up as TAC 3 and two of them could no longer be found.
    EXPECT_EQ(all.GetAt(i).TAC, i + 1) << "each keeps its own TAC";
  }
  EXPECT_DOUBLE_EQ(all.GetAt(1).Loss[0], 0.5);
  // An index outside the list changes nothing and returns 0, even though the entry's name would
  // match three phones.
  EXPECT_EQ(ApplyTacChange(all, 9, changed, true), 0);
}

}  // namespace
