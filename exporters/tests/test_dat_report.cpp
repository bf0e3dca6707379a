// Tests of the text exporter: DatReport.INI, the delimited and fixed-column layouts, golden files of the report script.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ExportFile.h"
#include "ExportTestSupport.h"
#include "ReportScript.h"
#include "kav/Ini.h"

namespace {

using kav::test::ExportTest;

// Checks how the text exporter reads its settings from DatReport.INI and how they shape the
// written file. A test first puts settings into the INI, then constructs an exporter, which takes
// the delimiter, layout and line width from there, and finally compares the exported file or the
// INI itself. That order matters, because settings written after construction would not reach the
// exporter. The first fixture covers the settings, the delimited layout and the golden files; the
// one derived from it holds an exporter fixed at 92 characters and checks the exact column of each
// text.
constexpr const char* kSection = "User specific export format";

class DatReportTest : public ExportTest {
protected:
  std::string IniPath() const { return folder_.File("DatReport.INI"); }
  // A null argument leaves its key untouched. Values from an earlier call therefore stay in the
  // file unless the test removes it first.
  void WriteIni(const char* hex, const char* mono, const char* chars) {
    const auto put = [this](const char* key, const char* value) {
      if (value != nullptr) {
        // ASSERT_TRUE returns from the lambda only, so after a failed write the remaining keys are
        // still tried and the test goes on.
        ASSERT_TRUE(kav::WritePrivateProfileString(kSection, key, value, IniPath().c_str()));
      }
    };
    put("Delimiter Character Hex", hex);
    put("Monospaced Printout Active", mono);
    put("Monospaced Printout Chars Per Line", chars);
  }
  // Returns the stored text and not a number, so that letter case and digit count can be compared
  // too. A missing key gives an empty string.
  std::string IniDelimiter() {
    char buffer[80];
    kav::GetPrivateProfileString(kSection, "Delimiter Character Hex", "", buffer, sizeof buffer, IniPath().c_str());
    return buffer;
  }
  // Plays the report script into a new exporter and returns the file.
  std::string ExportScript(uint32_t flags) {
    ExportFile e;
    e.ExportPath = folder_.File("report.txt");
    kav::test::PlayReportScript(e, flags);
    // The path is empty again once the script has been played, so another export with the same
    // exporter would need a new one.
    EXPECT_TRUE(e.ExportPath.empty());
    return Read(folder_.File("report.txt"));
  }
  // Lines of a file without their CR LF; fails on a bare LF.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
      // The test on lf > start comes first because a line end at the very start of a line has no
      // character before it to look at.
      EXPECT_TRUE(lf > start && text[lf - 1] == '\r') << "line " << lines.size() << " does not end in CR LF";
      // Takes off the CR as well: for "ab\r\n" lf is 3 and the length 3 - 0 - 1 = 2. With a bare
      // LF at the start of a line nothing is subtracted, as 0 - 1 would wrap to a huge size and
      // take in the rest of the file.
      lines.push_back(text.substr(start, lf - start - (lf > start ? 1 : 0)));
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
  }
};

TEST_F(DatReportTest, FreshInstallationWritesTabsAndCreatesTheSettingsFile) {
  // The test means something only if no settings file exists yet, so it stops here otherwise.
  ASSERT_FALSE(kav::FileExists(IniPath()));
  {
    ExportFile e;
    EXPECT_EQ(e.IniFilePath, IniPath());
    EXPECT_EQ(e.DelimiterChar, '\t');
    EXPECT_FALSE(e.MonospacedPrintout);
    EXPECT_EQ(e.CharsPerLine, 92);
    // The program folder, where the INI file lies, is asked for by message, and one request serves
    // the whole construction.
    EXPECT_EQ(Sent(kav::UM_GET_PROGRAM_DIR), 1);
    e.ExportPath = folder_.File("r.txt");
    e.ExportStart(0);
    e.ShowReportHeader("");
    e.ShowRowHeader(3);
    e.ExportEnd();
  }
  EXPECT_EQ(Read(folder_.File("r.txt")),
            "Measurement Report\r\n\r\n\r\n"
            "Test Name and Condition\tLower Limit\tUpper Limit\tMeasured Value\tUnit\tP/F\t\r\n");
  // Only the delimiter is stored. The defaults for layout and width stay out of the file.
  EXPECT_EQ(Read(IniPath()), "[User specific export format]\r\nDelimiter Character Hex=09\r\n");
}

TEST_F(DatReportTest, SettingsAreReadOnceAtConstructionAndTheDelimiterIsWrittenBack) {
  struct Case {
    const char* hex;
    const char* mono;
    const char* chars;
    // Held as a char, like the exporter's own field, so that codes above 7F compare equal whether
    // char is signed or not.
    char delimiter;
    bool monospaced;
    int32_t charsPerLine;
    // Codes from 80 up come back with eight digits, because the signed char is widened before it
    // is printed: E4 is -28, which is FFFFFFE4 in 32 bits. Reading that takes the low 8 bits and
    // gives E4 again, so repeated runs do not alter the setting.
    const char* writtenBack;
  } cases[] = {
      {"3B", "0", "92", ';', false, 92, "3B"},
      {"2c", nullptr, nullptr, ',', false, 92, "2C"},
      {"0x7C", "1", "92", '|', true, 92, "7C"},
      {"09", "1", "80", '\t', true, 80, "09"},
      {"09", "1", "255", '\t', true, 255, "09"},
      {"09", "1", "79", '\t', false, 79, "09"},     // too narrow: delimited
      {"09", "1", "256", '\t', false, 256, "09"},   // too wide: delimited
      {"09", "1", "wide", '\t', false, 0, "09"},    // not a number reads as 0
      {"09", "2", "120", '\t', true, 120, "09"},    // any non-zero switches it on
      {"E4", "0", "92", '\xE4', false, 92, "FFFFFFE4"},
      {"FFFFFFE4", "0", "92", '\xE4', false, 92, "FFFFFFE4"},  // read back as the same byte
      {"1FF", "0", "92", '\xFF', false, 92, "FFFFFFFF"},       // low 8 bits
      {"zz", "0", "92", '\t', false, 92, "09"},                // no number: TAB stays
  };
  for (const Case& c : cases) {
    // Adding a null pointer to a std::string is undefined, hence the "-" for a case without a
    // width.
    SCOPED_TRACE(std::string("hex ") + c.hex + " chars " + (c.chars ? c.chars : "-"));
    // Without this, a case with null settings would find the values of the case before it and not
    // the defaults.
    std::remove(IniPath().c_str());
    WriteIni(c.hex, c.mono, c.chars);
    {
      ExportFile e;
      EXPECT_EQ(e.DelimiterChar, c.delimiter);
      EXPECT_EQ(e.MonospacedPrintout, c.monospaced);
      EXPECT_EQ(e.CharsPerLine, c.charsPerLine);
    }
    // No export was started, so constructing and destroying an exporter is enough to normalise the
    // entry, for instance from "0x7C" to "7C".
    EXPECT_EQ(IniDelimiter(), c.writtenBack);
  }
}

TEST_F(DatReportTest, OnlyTheDelimiterIsWrittenBackAndOtherLinesStay) {
  // The delimiter stands between two other keys and in lower case, so a rewrite that moved lines
  // or lost the comment would show up below.
  ASSERT_TRUE(kav::WriteFileAtomic(IniPath(),
                                   "; exported by the settings dialog\r\n[User specific export format]\r\n"
                                   "Monospaced Printout Active=1\r\nDelimiter Character Hex=3b\r\n"
                                   "Monospaced Printout Chars Per Line=100\r\n"));
  { ExportFile e; }
  EXPECT_EQ(Read(IniPath()),
            "; exported by the settings dialog\r\n[User specific export format]\r\n"
            "Monospaced Printout Active=1\r\nDelimiter Character Hex=3B\r\n"
            "Monospaced Printout Chars Per Line=100\r\n");
}

TEST_F(DatReportTest, ColumnStopsFollowTheLineWidth) {
  struct Case {
    const char* chars;
    // The expected stops equal the width times 20, 40, 62, 76, 90, 108 and 114, divided by 120 and
    // rounded down. For 92 the third is 92 * 62 / 120 = 47.5, so 47. For the largest width these
    // products no longer fit into 32 bits.
    std::array<int32_t, 7> stops;
  } cases[] = {
      {"80", {13, 26, 41, 50, 60, 72, 76}},
      {"92", {15, 30, 47, 58, 69, 82, 87}},
      {"120", {20, 40, 62, 76, 90, 108, 114}},
      {"255", {42, 85, 131, 161, 191, 229, 242}},
      // Computed whether or not the layout is on, without overflow for any width.
      {"2147483647", {357913941, 715827882, 1109533217, 1360072976, 1610612735, 1932735282, 2040109464}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    WriteIni("09", "1", c.chars);
    ExportFile e;
    EXPECT_EQ(e.ColumnStops, c.stops);
  }
}

TEST_F(DatReportTest, DelimitedRowsHaveSixDelimitersOrNone) {
  WriteIni("3B", "0", "92");
  ExportFile e;
  e.ExportPath = folder_.File("r.txt");
  e.ExportStart(0);
  e.ShowReportHeader(nullptr);
  e.ShowHeaderEntry(3, "Operator", "Anna");
  e.ShowTestSetHeader(4, "Block");
  e.ShowTestName(5, "Level", nullptr, "7");  // the label never reaches this layout
  // Limits passed as false stay empty just as true does, so a bool here means "no limit" whatever
  // its value.
  e.ShowResult(5, false, false, 3, "dB", static_cast<unsigned char>(1), static_cast<unsigned char>(1));
  e.ShowTestName(6, "Name only", nullptr, nullptr);
  e.ExportEnd();
  // A row with a result or a header entry gets all six delimiters even where its cells are empty.
  // Title, block heading, unwritten rows and a name without a result get none.
  EXPECT_EQ(Lines(Read(folder_.File("r.txt"))),
            (std::vector<std::string>{"Measurement Report", "", "", "Operator;Anna;;;;;", "Block", "Level;;;3;dB;Passed;",
                                      "Name only"}));
}

TEST_F(DatReportTest, HeadingRowFollowsTheFlags) {
  struct Case {
    uint32_t flags;
    const char* heading;
  } cases[] = {
      {0, "Test Name and Condition\tLower Limit\tUpper Limit\tMeasured Value\tUnit\tP/F\t"},
      {ExportVerdictOnly, "Test Name and Condition\t\t\t\t\tP/F\t"},
      {ExportNoLimits, "Test Name and Condition\t\t\tMeasured Value\tUnit\tP/F\t"},
  };
  for (const Case& c : cases) {
    const auto lines = Lines(ExportScript(c.flags));
    // Guards the index below against a file that ends before the heading row.
    ASSERT_GT(lines.size(), kav::test::kScriptRowHeaderRow);
    EXPECT_EQ(lines[kav::test::kScriptRowHeaderRow], c.heading) << "flags " << c.flags;
  }
}

TEST_F(DatReportTest, HeadingsAndTitleComeInTheProgramsLanguage) {
  kav::SetLanguage(kav::LangGerman);
  ExportFile e;
  e.ExportPath = folder_.File("r.txt");
  e.ExportStart(0);
  e.ShowReportHeader("");
  e.ShowRowHeader(1);
  e.ExportEnd();
  // The heading is in row 1, directly under the title, so no empty line comes between them. "P/F"
  // reads the same in both languages.
  EXPECT_EQ(Read(folder_.File("r.txt")),
            "Messbericht\r\nTestnamen und Bedingungen\tUntergrenze\tObergrenze\tGemessen\tEinheit\tP/F\t\r\n");
}

TEST_F(DatReportTest, ScriptMatchesTheGoldenFiles) {
  struct Case {
    const char* mono;
    const char* chars;
    uint32_t flags;
    const char* golden;
  } cases[] = {
      {"0", "92", 0, "dat_delimited_flags0.txt"},
      {"0", "92", ExportVerdictOnly, "dat_delimited_flags1.txt"},
      {"0", "92", ExportNoLimits, "dat_delimited_flags2.txt"},
      {"1", "92", 0, "dat_mono92_flags0.txt"},
      {"1", "92", ExportVerdictOnly, "dat_mono92_flags1.txt"},
      {"1", "92", ExportNoLimits, "dat_mono92_flags2.txt"},
      {"1", "80", 0, "dat_mono80_flags0.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // Sets all three keys each time, so nothing carries over from the case before.
    WriteIni("09", c.mono, c.chars);
    kav::test::ExpectGolden(c.golden, ExportScript(c.flags));
  }
  // Counts over all seven exports: none of them may have reported a write error.
  EXPECT_EQ(Sent(kav::UM_EXPORT_WRITE_ERROR), 0);
}

// The fixed-column layout at 92 characters (stops 15, 30, 47, 58, 69, 82, 87).
class FixedColumnTest : public DatReportTest {
protected:
  // The INI must be written before the exporter is made, since it reads its settings on
  // construction. That is why e_ is a pointer filled here: a plain member would be built with the
  // fixture, before this runs. Tests still call ExportStart themselves.
  void SetUp() override {
    DatReportTest::SetUp();
    WriteIni("09", "1", "92");
    e_ = std::make_unique<ExportFile>();
    ASSERT_TRUE(e_->MonospacedPrintout);
    e_->ExportPath = folder_.File("r.txt");
  }
  std::vector<std::string> Export() {
    e_->ExportEnd();
    return Lines(Read(folder_.File("r.txt")));
  }
  static std::string Blanks(size_t n) { return std::string(n, ' '); }
  std::unique_ptr<ExportFile> e_;
};

TEST_F(FixedColumnTest, WorkedRows) {
  e_->ExportStart(0);
  e_->ShowReportHeader("");
  e_->ShowTestName(3, "Peak Power", nullptr, "1");
  e_->ShowResult(3, "30.00", "34.00", 32.51, "dBm", static_cast<unsigned char>(1), static_cast<unsigned char>(1));
  e_->ShowTestName(4, "Frequency Error: Channel 62, PCL 5", nullptr, nullptr);
  e_->ShowResult(4, "-90.00", "90.00", 12.0, "Hz", true, static_cast<unsigned char>(1));
  const auto lines = Export();
  // Rows 0 to 4 make six lines because row 4 is split. Its text has 34 characters and would run
  // from 15 to 49, past the stop at 47.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], Blanks(15) + "Measurement Report");
  EXPECT_EQ(lines[1], Blanks(15));  // a line no operation wrote
  EXPECT_EQ(lines[2], Blanks(15));
  // Label at 0, name at 15, then each number ends one blank before the next stop: 30.00 fills 52
  // to 56 before 58, 34.00 fills 63 to 67 before 69, and 32.51 fills 76 to 80 before 82. Unit and
  // verdict start at their stops, 82 and 87.
  const std::string peak = "1" + Blanks(14) + "Peak Power" + Blanks(27) + "30.00" + Blanks(6) + "34.00" + Blanks(8) +
                           "32.51" + Blanks(1) + "dBm" + Blanks(2) + "Passed";
  EXPECT_EQ(lines[3], peak);
  EXPECT_EQ(lines[3].size(), 93u);
  EXPECT_EQ(lines[3].find("30.00"), 52u);
  EXPECT_EQ(lines[3].find("34.00"), 63u);
  EXPECT_EQ(lines[3].find("32.51"), 76u);
  EXPECT_EQ(lines[3].find("dBm"), 82u);
  EXPECT_EQ(lines[3].find("Passed"), 87u);
  EXPECT_EQ(lines[4].find("Frequency Error"), 15u);
  EXPECT_EQ(lines[4].find("-90.00"), 51u);
  // The search starts at 57 because "-90.00" contains "90.00" as well and would be found first.
  EXPECT_EQ(lines[4].find("90.00", 57), 63u);
  EXPECT_EQ(lines[4].find("12.00"), 76u);
  EXPECT_EQ(lines[4].find("Hz"), 82u);
  EXPECT_EQ(lines[4].find("Passed"), 87u);
  EXPECT_EQ(lines[4].find(':'), std::string::npos);
  // The colon at the cut is dropped, but the blank after it stays and leads the continuation line.
  EXPECT_EQ(lines[5], Blanks(15) + " Channel 62, PCL 5");
}

TEST_F(FixedColumnTest, HeadingTextsPushEachOtherRight) {
  e_->ExportStart(0);
  e_->ShowRowHeader(0);
  const auto lines = Export();
  ASSERT_EQ(lines.size(), 1u);
  // "Lower Limit" has eleven characters and fills 47 to 57 completely, which leaves no blank
  // before the next heading. "Measured Value" runs from 69 to 82 and so moves "Unit" from its stop
  // at 82 to 83, and "P/F" follows at 87.
  EXPECT_EQ(lines[0], Blanks(15) + "Test Name and Condition" + Blanks(9) + "Lower LimitUpper LimitMeasured ValueUnitP/F");
  EXPECT_EQ(lines[0].find("Lower Limit"), 47u);
  EXPECT_EQ(lines[0].find("Upper Limit"), 58u);
  EXPECT_EQ(lines[0].find("Measured Value"), 69u);
  EXPECT_EQ(lines[0].find("Unit"), 83u);
  EXPECT_EQ(lines[0].find("P/F"), 87u);
}

TEST_F(FixedColumnTest, LongTextsAreSplit) {
  e_->ExportStart(0);
  // No ':' : the text gets a line of its own, the values the next line.
  e_->ShowTestName(0, "A very long test name without any colon in it", nullptr, nullptr);
  e_->ShowResult(0, -1, 1, 0, "dB", static_cast<unsigned char>(1), static_cast<unsigned char>(1));
  // The first ':' lies before S2: cut there, the rest on a continuation line.
  e_->ShowTestName(1, "Sens: a rest that makes the text too long", nullptr, nullptr);
  // Verdict 2 writes no word and the unit is empty, so the line ends with the value.
  e_->ShowResult(1, false, false, 5, "", static_cast<unsigned char>(2), static_cast<unsigned char>(1));
  // Short texts and rows without values are never split.
  e_->ShowTestSetHeader(2, "Heading: with a colon and long enough to pass S2 easily");
  const auto lines = Export();
  // Rows 0 and 1 take two lines each and the heading in row 2 takes one.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], Blanks(15) + "A very long test name without any colon in it");
  EXPECT_EQ(lines[1], Blanks(55) + "-1" + Blanks(10) + "1" + Blanks(12) + "0" + Blanks(1) + "dB" + Blanks(3) + "Passed");
  EXPECT_EQ(lines[2], Blanks(15) + "Sens" + Blanks(61) + "5");
  EXPECT_EQ(lines[2].size(), 81u);  // value right-aligned, last character at S5 - 2
  EXPECT_EQ(lines[3], Blanks(15) + " a rest that makes the text too long");
  EXPECT_EQ(lines[4], Blanks(15) + "Heading: with a colon and long enough to pass S2 easily");
}

TEST_F(FixedColumnTest, VerdictOnlyRowsPadThroughEveryStop) {
  e_->ExportStart(0);
  e_->ShowTestName(0, "Handover", "Band I", "9");
  e_->ShowInvalid(0);
  const auto lines = Export();
  // The label and 14 blanks reach 15, the 15 characters of the name end at 30, and 57 blanks lead
  // to the verdict stop at 87.
  ASSERT_EQ(lines.size(), 1u);
  // Empty cells still pad: the lower limit to S3 - 1, the others to their stops.
  EXPECT_EQ(lines[0], "9" + Blanks(14) + "Handover Band I" + Blanks(87 - 30) + "Invalid");
}

TEST_F(FixedColumnTest, HeaderEntriesKeepTheirValueAtTheSecondStop) {
  e_->ExportStart(0);
  e_->ShowHeaderEntry(0, "Operator", "Anna");
  e_->ShowHeaderEntry(1, "A header name longer than thirty", "x");
  const auto lines = Export();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], Blanks(15) + "Operator" + Blanks(22) + "Anna");
  EXPECT_EQ(lines[0].find("Anna"), 45u);  // S0 + S1
  // The 32 characters of the name end at 47, already past 45, so the value follows at once without
  // a blank and nothing is cut off.
  EXPECT_EQ(lines[1], Blanks(15) + "A header name longer than thirtyx");
}

}  // namespace
