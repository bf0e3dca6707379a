// Tests of the default path-loss tables: locating, upgrading, parsing (both decimal separators, damaged lines) and the entry conversion.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Format.h"
#include "kav/attenuation/PathLossTables.h"

namespace {

namespace fs = std::filesystem;
using namespace kav::attenuation;

// The losses of a line: value i is i + 0.5, so that every column is told apart.
std::string Losses(int count, char separator = '.') {
  // Each value brings its own leading tab, so Losses(2) is "\t0.5\t1.5" and can follow the last
  // key field directly. The result has exactly as many tabs as values, which the column counts in
  // the tests rely on.
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string v = kav::Format("%3.1f", i + 0.5);
    if (separator != '.') std::replace(v.begin(), v.end(), '.', separator);
    out += "\t" + v;
  }
  return out;
}

// A current line has one tab before the TAC, 80 before the losses and 4 in the ending, 85 in all.
// Tests replace single parts to damage one field and leave the rest valid; an ending must start
// with its own tab.
std::string TacLine(const std::string& type = "Model A", const std::string& tac = "35123456", const std::string& losses = Losses(80),
                    const std::string& ending = "\tP1\tpic.bmp\tyes\t61") {
  return type + "\t" + tac + losses + ending;
}

// Builds the column names in the order of the losses: twelve bands with L, M and H give 72
// columns, the two bands without H give 8, together the 80 values of Losses(80).
std::string TacHeader() {
  std::string h = "Mobiletype\tTAC";
  const char* bands[] = {"GSM400", "GSM850", "GSM900", "GSM1800", "GSM1900", "WCDMA1", "WCDMA2",
                         "WCDMA3", "WCDMA4", "WCDMA5", "WCDMA6", "WCDMA7", "WCDMA8", "WCDMA9"};
  for (const char* b : bands) {
    const bool two = std::strcmp(b, "GSM400") == 0 || std::strcmp(b, "WCDMA6") == 0;
    for (const char* r : {"L", "M", "H"}) {
      if (two && std::strcmp(r, "H") == 0) continue;
      h += kav::Format("\t%s_%s_IN\t%s_%s_OUT", b, r, b, r);
    }
  }
  return h + "\tPosition\tPicturefile\tRequiresHandling\tSelectedBands";
}

// The CDMA2000 line has a single key field, 24 losses and no band mask at its end, so 28 fields in
// all.
std::string C2kLine(const std::string& shortcut = "ABC", const std::string& losses = Losses(24),
                    const std::string& ending = "\tP2\tc2k.bmp\tno") {
  return shortcut + losses + ending;
}

// Gives each test its own temporary tree with an empty program directory and an existing table
// folder below the sequence directory. Since the program directory holds no table at first, a read
// falls through to the sequence side until a test writes one there.
class DefaultTableFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kav_default_tables_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    programDir_ = root_ / "program";
    sequenceDir_ = root_ / "sequences";
    fs::create_directories(programDir_);
    fs::create_directories(sequenceDir_ / "KnownTAC");
    // The middle value is a relative setting, which is resolved against the sequence directory
    // given last.
    where_ = {programDir_.string(), "KnownTAC", sequenceDir_.string()};
  }
  void TearDown() override { fs::remove_all(root_); }

  // The stream truncates an existing file, so a second call replaces the table, and it is closed
  // on return, before any read. Binary mode keeps the line ends exactly as the test wrote them.
  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  // Writes the table, then reads it into a fresh zeroed entry, so nothing from an earlier call can
  // make a check pass. Callers that pass no `read` see a failed read only through the values.
  TacAttenuationEntry ReadTac(const std::string& content, bool* read = nullptr) {
    Write(sequenceDir_ / "KnownTAC" / "DEFAULT.TXT", content);
    TacAttenuationEntry entry{};
    const bool ok = ReadDefaultAttenuation(entry, where_);
    if (read != nullptr) *read = ok;
    return entry;
  }

  fs::path root_, programDir_, sequenceDir_;
  TableLocation where_;
};

// ===== Reading the default tables

TEST_F(DefaultTableFixture, MissingFilesLeaveZeroEntries) {
  // The entries start zeroed, so the checks below show that a failed read puts nothing into them.
  TacAttenuationEntry tac{};
  C2kAttenuationEntry c2k{};
  EXPECT_FALSE(ReadDefaultAttenuation(tac, where_));
  EXPECT_FALSE(ReadDefaultC2kAttenuation(c2k, where_));
  for (double v : tac.Loss) EXPECT_EQ(v, 0.0);
  for (double v : c2k.Loss) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(tac.SelectedBands, 0);
}

TEST_F(DefaultTableFixture, ReadsTheEntryLineWithBothDecimalSeparators) {
  for (char separator : {'.', ','}) {
    SCOPED_TRACE(separator);
    // The decimal comma is replaced in the whole line and not just in the numbers, so a comma in
    // the type name comes back as a point: "Model 2,1" is read as "Model 2.1".
    std::string type = separator == ',' ? "Model 2,1" : "Model 2.1";
    bool read = false;
    const TacAttenuationEntry e = ReadTac(TacHeader() + "\r\n" + TacLine(type, "35123456", Losses(80, separator)) + "\r\n", &read);
    EXPECT_TRUE(read);
    EXPECT_STREQ(e.Mobiletype, "Model 2.1");
    EXPECT_EQ(e.TAC, 35123456);
    for (int i = 0; i < 80; ++i) EXPECT_DOUBLE_EQ(e.Loss[i], i + 0.5) << i;
    EXPECT_STREQ(e.Position, "P1");
    EXPECT_STREQ(e.Picturefile, "pic.bmp");
    EXPECT_EQ(e.RequiresHandling, 1);
    EXPECT_EQ(e.SelectedBands, 61);
  }
}

TEST_F(DefaultTableFixture, TheLastReadableEntryLineCountsAndDamagedLinesAreSkipped) {
  std::string second = TacLine("Second", "2", Losses(80));
  // Damaged lines: each would otherwise have replaced the entry with zeros or garbage.
  const std::vector<std::string> damaged = {
      "Broken\t1\t2.0",                                                     // too few fields
      TacLine("BadLoss", "3", Losses(40) + "\tx" + Losses(39)),             // a loss that is no number
      TacLine("BadTac", "abc"),                                             // a TAC that is no number
      TacLine("BadMask", "4", Losses(80), "\tP\tpic\tno\tmask"),           // a band mask that is no number
      "   ",                                                                 // blanks only
  };
  // The damaged lines come after both good ones. As the last readable line wins, any of them that
  // was accepted would displace "Second".
  std::string content = TacHeader() + "\n" + TacLine("First", "1") + "\n" + second + "\n";
  for (const std::string& line : damaged) content += line + "\n";
  const TacAttenuationEntry e = ReadTac(content);
  EXPECT_STREQ(e.Mobiletype, "Second");
  EXPECT_EQ(e.TAC, 2);
  // In the BadLoss line the "x" sits at index 40 and the values start again at 0.5 behind it, so
  // index 41 would read 0.5 here if that line had been taken over in part.
  EXPECT_DOUBLE_EQ(e.Loss[41], 41.5);
}

TEST_F(DefaultTableFixture, ReadsTheCdma2000Table) {
  // The last line has 10 losses instead of 24 and must be skipped, leaving "ABC" as the entry. The
  // losses of "ABC" use the decimal comma, so this table is covered for it too.
  Write(sequenceDir_ / "KnownTAC" / "C2KDEFAULT.TXT",
        "Shortcut\tNMT450_L_IN\tPosition\n" + C2kLine("ABC", Losses(24, ',')) + "\n" + C2kLine("Short", Losses(10)) + "\n");
  C2kAttenuationEntry e{};
  EXPECT_TRUE(ReadDefaultC2kAttenuation(e, where_));
  EXPECT_STREQ(e.Shortcut, "ABC");
  for (int i = 0; i < 24; ++i) EXPECT_DOUBLE_EQ(e.Loss[i], i + 0.5) << i;
  EXPECT_STREQ(e.Position, "P2");
  EXPECT_STREQ(e.Picturefile, "c2k.bmp");
  EXPECT_EQ(e.RequiresHandling, 0);
}

TEST_F(DefaultTableFixture, OlderLayoutsAreUpgraded) {
  // Before the band mask: the line ends with its handling flag.
  TacAttenuationEntry e = ReadTac(TacLine("NoMask", "5", Losses(80), "\tP\tpic\tyes"));
  EXPECT_STREQ(e.Mobiletype, "NoMask");
  // A line without the mask column gets 60. This differs from a mask column that is present but
  // empty, which reads 0.
  EXPECT_EQ(e.SelectedBands, 60);
  EXPECT_EQ(e.RequiresHandling, 1);
  // Loss columns up to WCDMA6_M_OUT (62 values), then position, picture and flag, no line end.
  e = ReadTac(TacLine("Old", "6", Losses(62), "\tPos\tpic\tno"));
  EXPECT_STREQ(e.Mobiletype, "Old");
  for (int i = 0; i < 62; ++i) EXPECT_DOUBLE_EQ(e.Loss[i], i + 0.5) << i;
  // The columns missing from the old layout are the 18 of WCDMA7 to WCDMA9. They are filled with
  // zeros in front of the position, so the texts after them still land in their own fields.
  for (int i = 62; i < 80; ++i) EXPECT_EQ(e.Loss[i], 0.0) << i;
  EXPECT_STREQ(e.Position, "Pos");
  EXPECT_EQ(e.RequiresHandling, 0);
  EXPECT_EQ(e.SelectedBands, 60);
}

// ===== Lines

TEST(DefaultTableLines, UpgradeGivesTheCurrentColumnCount) {
  std::string line = TacLine("Old", "6", Losses(62), "\tPos\tpic\tno");
  UpgradeEntryLine(line, kTacLineTabs);
  // The old line has 1 + 62 + 3 = 66 tabs; 18 zero losses and the mask bring it to 85.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), kTacLineTabs);
  EXPECT_TRUE(line.ends_with("\tPos\tpic\tno\t60")) << line;
  // An old header is still a header; a current line passes unchanged.
  std::string header = TacHeader();
  header.resize(header.size() - std::strlen("\tSelectedBands"));
  UpgradeEntryLine(header, kTacLineTabs);
  TacAttenuationEntry e{};
  EXPECT_EQ(ParseTacEntryLine(header, e), LineKind::Header);
  std::string current = TacLine();
  // The upgrade works in place, so a copy is needed to compare with.
  const std::string before = current;
  UpgradeEntryLine(current, kTacLineTabs);
  EXPECT_EQ(current, before);
}

TEST(DefaultTableLines, FieldConversions) {
  struct Case {
    const char* flag;
    bool handling;
  };
  // Case matters: "yes" and "YES" set the flag but "Yes" does not, and "REQUIRED" and "required"
  // do but "Required" does not. An empty field reads as no.
  const Case flags[] = {{"yes", true},  {"YES", true},      {"1", true},          {"10", true},  {"REQUIRED", true},
                        {"required", true}, {"not required", true}, {"no", false}, {"0", false}, {"Yes", false},
                        {"Required", false}, {"", false}};
  for (const Case& c : flags) {
    SCOPED_TRACE(c.flag);
    TacAttenuationEntry e{};
    ASSERT_EQ(ParseTacEntryLine(TacLine("M", "1", Losses(80), std::string("\tP\tpic\t") + c.flag + "\t60"), e), LineKind::Entry);
    EXPECT_EQ(e.RequiresHandling, c.handling ? 1 : 0);
  }

  // Texts are cut to their fields; empty numbers read 0; a number's tail is ignored.
  std::string losses = Losses(80);
  // Only the digits go and the tab stays, so the field is empty but the column count still holds.
  // The search includes the tab, so "\t0.5" cannot match inside "10.5".
  losses.replace(losses.find("\t0.5"), 4, "\t");
  losses.replace(losses.find("\t1.5"), 4, "\t7.5dB");
  TacAttenuationEntry e{};
  // The 45 and 25 character texts are longer than their fields, the TAC stops at its blank, and
  // the closing tab leaves an empty mask.
  ASSERT_EQ(ParseTacEntryLine(TacLine(std::string(45, 'T'), "351 23", losses, "\t" + std::string(25, 'P') + "\tpic\tno\t"), e),
            LineKind::Entry);
  EXPECT_EQ(std::string(e.Mobiletype), std::string(39, 'T'));
  EXPECT_EQ(std::string(e.Position), std::string(19, 'P'));
  EXPECT_EQ(e.TAC, 351);
  EXPECT_EQ(e.Loss[0], 0.0);
  EXPECT_DOUBLE_EQ(e.Loss[1], 7.5);
  EXPECT_EQ(e.SelectedBands, 0);
}

TEST(DefaultTableLines, DamagedLinesLeaveTheEntryUntouched) {
  TacAttenuationEntry e{};
  ASSERT_EQ(ParseTacEntryLine(TacLine("Good", "7"), e), LineKind::Entry);
  // The three lines fail in different ways: too few fields, a last loss of "NAN", which is refused
  // although it has the right column count, and a TAC that is a sign without digits. The entry
  // must keep "Good" through all of them.
  for (const std::string& line : {std::string("a\tb\tc"), TacLine("Bad", "8", Losses(79) + "\tNAN"), TacLine("Bad", "-")}) {
    EXPECT_EQ(ParseTacEntryLine(line, e), LineKind::Damaged) << line.substr(0, 20);
    EXPECT_STREQ(e.Mobiletype, "Good");
  }
  ShortcutAttenuationEntry s{};
  // Two fields are enough for a header, while a short line without the header word counts as
  // damaged.
  EXPECT_EQ(ParseShortcutEntryLine("Shortcut\tGSM400_L_IN", s), LineKind::Header);
  // This layout has one key field where the TAC layout has two, so the losses start directly after
  // the shortcut.
  EXPECT_EQ(ParseShortcutEntryLine("XY" + Losses(80) + "\tP\tpic\tyes\t12", s), LineKind::Entry);
  EXPECT_STREQ(s.Shortcut, "XY");
  EXPECT_EQ(s.SelectedBands, 12);
  C2kAttenuationEntry c{};
  EXPECT_EQ(ParseC2kEntryLine(C2kLine("Short", Losses(23)), c), LineKind::Damaged);
}

TEST(DefaultTableConversion, TacToShortcutKeepsEverythingButTheKey) {
  TacAttenuationEntry tac{};
  kav::CopyText(tac.Mobiletype, sizeof tac.Mobiletype, "Phone");
  tac.TAC = 1234;
  // Multiples of 1.25 in this range are exact in binary, so the copies can be compared with plain
  // equality.
  for (int i = 0; i < 80; ++i) tac.Loss[i] = i * 1.25;
  kav::CopyText(tac.Position, sizeof tac.Position, "Left");
  kav::CopyText(tac.Picturefile, sizeof tac.Picturefile, "p.bmp");
  tac.RequiresHandling = 1;
  // 8191 has its low 13 bits set, so a mask cut to one byte on the way would show.
  tac.SelectedBands = 8191;
  const ShortcutAttenuationEntry s = TacToShortcutEntry(tac);
  // The conversion leaves the shortcut empty; neither the type name nor the TAC is carried into
  // it.
  EXPECT_STREQ(s.Shortcut, "");
  for (int i = 0; i < 80; ++i) EXPECT_EQ(s.Loss[i], tac.Loss[i]);
  EXPECT_DOUBLE_EQ(s.Loss[29], tac.Loss[29]);  // WCDMA1_L_OUT at the same index in both records
  EXPECT_STREQ(s.Position, "Left");
  EXPECT_STREQ(s.Picturefile, "p.bmp");
  EXPECT_EQ(s.RequiresHandling, 1);
  EXPECT_EQ(s.SelectedBands, 8191);
}

// ===== Where the tables are looked for

TEST_F(DefaultTableFixture, TheProgramDirectoryWinsThenTheSetting) {
  Write(sequenceDir_ / "KnownTAC" / "DEFAULT.TXT", TacLine("FromSetting", "1"));
  TacAttenuationEntry e{};
  ASSERT_TRUE(ReadDefaultAttenuation(e, where_));
  EXPECT_STREQ(e.Mobiletype, "FromSetting");

  // A name differing only in case is found as well.
  Write(programDir_ / "Default.txt", TacLine("FromProgramDir", "2"));
  // Both folders now hold a table. The one in the program directory wins although its name differs
  // in case and the other matches exactly.
  ASSERT_TRUE(ReadDefaultAttenuation(e, where_));
  EXPECT_STREQ(e.Mobiletype, "FromProgramDir");
}

TEST(DefaultTableLocation, SettingsResolve) {
  // A relative setting is appended to the sequence directory. A leading slash, a leading backslash
  // or a drive letter makes it stand alone, and backslashes become slashes.
  EXPECT_EQ(ResolveDirectorySetting("KnownTAC", "/seq"), "/seq/KnownTAC");
  EXPECT_EQ(ResolveDirectorySetting("/tables", "/seq"), "/tables");
  EXPECT_EQ(ResolveDirectorySetting("\\Tables", "/seq"), "/Tables");
  EXPECT_EQ(ResolveDirectorySetting("D:\\Tables", "/seq"), "D:/Tables");
  const TableLocation where{"/nonexistent-program", "KnownTAC", "/nonexistent-seq"};
  // Neither folder exists, yet the result is still a full path, the one on the setting's side, and
  // not an empty string.
  EXPECT_EQ(LocateTableFile("DEFAULT.TXT", where), "/nonexistent-seq/KnownTAC/DEFAULT.TXT");
}

}  // namespace
