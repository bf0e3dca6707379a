// Tests of the collected report rows, seen through the text exporter's delimited file (one cell per field).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ExportFile.h"
#include "ExportTestSupport.h"

namespace {

using kav::test::ExportTest;

// Checks which text ends up in which cell when results, names and headings are put into report
// rows by number. Each test passes a lambda of exporter calls to Row or Rows, which run a whole
// export into the test folder, read the file back and return its lines. Collecting and writing are
// therefore tested together, on the finished file. Calls within one lambda share an exporter, so a
// later call on the same row meets what an earlier one left there, while the next Row or Rows call
// starts from nothing.
constexpr unsigned char kPass = 1, kFail = 0, kNone = 2;
// The state is weighed before the verdict: with kPass passed each time, kMeasured gives Passed,
// kInvalid gives NAN, and kNotDone gives Not Executed, as does a state outside these three such as
// 7.
constexpr unsigned char kMeasured = 1, kNotDone = 0, kInvalid = 0xFF;

class CollectedRowsTest : public ExportTest {
protected:
  // Runs `fill` on a fresh text exporter (TAB-delimited) and returns the lines with '|'
  // in place of the TABs.
  std::vector<std::string> Rows(uint32_t flags, const std::function<void(ExportFile&)>& fill) {
    ExportFile e;
    e.ExportPath = folder_.File("rows.txt");
    e.ExportStart(flags);
    fill(e);
    e.ExportEnd();
    std::string text = Read(folder_.File("rows.txt"));
    std::vector<std::string> lines;
    size_t start = 0;
    // Steps over both characters of each line end, so "a\r\n\r\n" gives "a" (end 1, next start 3)
    // and then an empty line (end 3, next start 5). Text behind the last CR LF would not become a
    // line here; the stricter Lines helper of the DatReport tests checks for that.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      std::string line = text.substr(start, end - start);
      for (char& c : line)
        if (c == '\t') c = '|';
      lines.push_back(line);
    }
    return lines;
  }
  // Returns the last line of the file, so the row under test must be the highest one that `fill`
  // writes.
  std::string Row(uint32_t flags, const std::function<void(ExportFile&)>& fill) {
    auto lines = Rows(flags, fill);
    // back() on an empty vector is undefined, so a file without lines yields a text that equals
    // none of the expected rows.
    return lines.empty() ? std::string("<no line>") : lines.back();
  }
};

TEST_F(CollectedRowsTest, EveryResultFormFillsItsCells) {
  using Call = std::function<void(ExportFile&, bool boolVerdict)>;
  struct Case {
    const char* form;
    // The flag cannot change an argument's type at run time, so each lambda holds two complete
    // calls, one with a bool verdict and one with an unsigned char, and picks between them.
    Call call;
    // A bool in the place of a limit or value leaves that cell empty, even when it is true. An int
    // is written as it is and a double with two decimals, so 0.005 becomes 0.01 and 1234.5 becomes
    // 1234.50.
    const char* row;  // text | low | high | value | unit | verdict |
  } cases[] = {
      {"char*,char*,double", [](ExportFile& e, bool b) { b ? e.ShowResult(0, "<1", "x&y", 2.5, "V", true, kMeasured) : e.ShowResult(0, "<1", "x&y", 2.5, "V", kPass, kMeasured); }, "|<1|x&y|2.50|V|Passed|"},
      {"bool,bool,bool", [](ExportFile& e, bool b) { b ? e.ShowResult(0, true, true, true, "V", true, kMeasured) : e.ShowResult(0, true, true, true, "V", kPass, kMeasured); }, "||||V|Passed|"},
      {"bool,bool,int", [](ExportFile& e, bool b) { b ? e.ShowResult(0, true, true, -7, "V", true, kMeasured) : e.ShowResult(0, true, true, -7, "V", kPass, kMeasured); }, "|||-7|V|Passed|"},
      {"bool,bool,double", [](ExportFile& e, bool b) { b ? e.ShowResult(0, true, true, 0.005, "V", true, kMeasured) : e.ShowResult(0, true, true, 0.005, "V", kPass, kMeasured); }, "|||0.01|V|Passed|"},
      {"int,bool,int", [](ExportFile& e, bool b) { b ? e.ShowResult(0, -100, true, 12, "V", true, kMeasured) : e.ShowResult(0, -100, true, 12, "V", kPass, kMeasured); }, "|-100||12|V|Passed|"},
      {"double,bool,double", [](ExportFile& e, bool b) { b ? e.ShowResult(0, 1.0, true, 1234.5, "V", true, kMeasured) : e.ShowResult(0, 1.0, true, 1234.5, "V", kPass, kMeasured); }, "|1.00||1234.50|V|Passed|"},
      {"bool,int,int", [](ExportFile& e, bool b) { b ? e.ShowResult(0, true, 4, 3, "V", true, kMeasured) : e.ShowResult(0, true, 4, 3, "V", kPass, kMeasured); }, "||4|3|V|Passed|"},
      {"bool,double,double", [](ExportFile& e, bool b) { b ? e.ShowResult(0, true, -0.5, -1.0, "V", true, kMeasured) : e.ShowResult(0, true, -0.5, -1.0, "V", kPass, kMeasured); }, "||-0.50|-1.00|V|Passed|"},
      {"int,int,int", [](ExportFile& e, bool b) { b ? e.ShowResult(0, 1, 9, 5, "V", true, kMeasured) : e.ShowResult(0, 1, 9, 5, "V", kPass, kMeasured); }, "|1|9|5|V|Passed|"},
      {"double,double,double", [](ExportFile& e, bool b) { b ? e.ShowResult(0, 1.0, 2.0, 1.5, "V", true, kMeasured) : e.ShowResult(0, 1.0, 2.0, 1.5, "V", kPass, kMeasured); }, "|1.00|2.00|1.50|V|Passed|"},
  };
  for (const Case& c : cases) {
    for (bool boolVerdict : {false, true}) {
      SCOPED_TRACE(std::string(c.form) + (boolVerdict ? ", bool verdict" : ", unsigned char verdict"));
      // Both verdict types must give the same row, so the ten forms make twenty separate exports.
      EXPECT_EQ(Row(0, [&](ExportFile& e) { c.call(e, boolVerdict); }), c.row);
    }
  }
}

// Several cases write row 0 twice to show what a second call replaces. A measured result without a
// value clears the old value, and kNone leaves the old verdict standing. An invalid state changes
// the verdict but not the value: 5 stays although the second call passes 6.
TEST_F(CollectedRowsTest, VerdictAndStateWords) {
  struct Case {
    const char* what;
    std::function<void(ExportFile&)> fill;
    const char* row;
  } cases[] = {
      {"passed", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", kPass, kMeasured); }, "|1|9|5||Passed|"},
      {"failed", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", kFail, kMeasured); }, "|1|9|5||Failed|"},
      {"no verdict", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", kNone, kMeasured); }, "|1|9|5|||"},
      {"no verdict keeps the one before", [](ExportFile& e) { e.ShowInvalid(0); e.ShowResult(0, 1, 9, 5, "", kNone, kMeasured); }, "|1|9|5||Invalid|"},
      {"bool true", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", true, kMeasured); }, "|1|9|5||Passed|"},
      {"bool false", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", false, kMeasured); }, "|1|9|5||Failed|"},
      {"invalid state", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", kPass, kInvalid); }, "|1|9|||NAN|"},
      {"not performed", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", kPass, kNotDone); }, "|1|9|||Not Executed|"},
      {"other state", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", kPass, static_cast<unsigned char>(7)); }, "|1|9|||Not Executed|"},
      {"ShowInvalid replaces the verdict", [](ExportFile& e) { e.ShowResult(0, 1, 9, 5, "", kPass, kMeasured); e.ShowInvalid(0); }, "|1|9|5||Invalid|"},
      {"empty value erases the one before", [](ExportFile& e) { e.ShowResult(0, true, true, 5, "", kPass, kMeasured); e.ShowResult(0, true, true, true, "", kFail, kMeasured); }, "|||||Failed|"},
      {"invalid leaves the value", [](ExportFile& e) { e.ShowResult(0, true, true, 5, "", kPass, kMeasured); e.ShowResult(0, true, true, 6, "", kPass, kInvalid); }, "|||5||NAN|"},
      // A number that is none is written as the invalid word; the verdict stays.
      {"infinite value, failed", [](ExportFile& e) { e.ShowResult(0, 1.0, 2.0, HUGE_VAL, "%", kFail, kMeasured); }, "|1.00|2.00|NAN|%|Failed|"},
      {"SCPI code value, failed", [](ExportFile& e) { e.ShowResult(0, true, -67.0, 9.91e37, "dBm", kFail, kMeasured); }, "||-67.00|NAN|dBm|Failed|"},
      {"-9.9E37 value, no verdict", [](ExportFile& e) { e.ShowResult(0, true, true, -9.9e37, "dB", kNone, kMeasured); }, "|||NAN|dB||"},
      {"NaN limit", [](ExportFile& e) { e.ShowResult(0, std::nan(""), true, 3.0, "dB", kPass, kMeasured); }, "|NAN||3.00|dB|Passed|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Row(0, c.fill), c.row) << c.what;
}

TEST_F(CollectedRowsTest, FlagsLeaveCellsEmpty) {
  // One lambda serves all four exports, so the differences between the rows come from the flags
  // alone.
  const auto fill = [](ExportFile& e) {
    e.ShowTestName(0, "Power", "PCL 5", nullptr);
    e.ShowResult(0, 1.0, 2.0, 1.5, "dBm", kPass, kMeasured);
  };
  EXPECT_EQ(Row(0, fill), "Power PCL 5|1.00|2.00|1.50|dBm|Passed|");
  EXPECT_EQ(Row(ExportVerdictOnly, fill), "Power PCL 5|||||Passed|");
  // In this exporter the unit disappears together with the limits and only the number stays,
  // whereas the heading row keeps its Unit text under the same flag.
  EXPECT_EQ(Row(ExportNoLimits, fill), "Power PCL 5|||1.50||Passed|");
  // With both flags set the verdict-only rule wins, so the value that ExportNoLimits alone would
  // keep is dropped too.
  EXPECT_EQ(Row(ExportVerdictOnly | ExportNoLimits, fill), "Power PCL 5|||||Passed|");
}

TEST_F(CollectedRowsTest, RowsNobodyWroteAreEmptyLines) {
  // Writing row 10 alone makes the table eleven rows long, and the ten before it come out without
  // any delimiters.
  const auto lines = Rows(0, [](ExportFile& e) { e.ShowInvalid(10); });
  // Must be an ASSERT: the lines below index up to 10 and would read past the end of a shorter
  // vector.
  ASSERT_EQ(lines.size(), 11u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[10], "|||||Invalid|");
}

TEST_F(CollectedRowsTest, NamesTitlesAndNullTexts) {
  const auto lines = Rows(0, [](ExportFile& e) {
    e.ShowTestName(1, "Name", "Cond", nullptr);
    e.ShowTestName(2, "Name", nullptr, "L");
    e.ShowTestName(3, nullptr, nullptr, nullptr);
    e.ShowHeaderEntry(4, nullptr, nullptr);
    e.ShowTestSetHeader(5, nullptr);
    e.ShowResult(6, nullptr, nullptr, 1.0, nullptr, kPass, kMeasured);
    // The title goes into row 0 whatever was written before, and the next line is 2.
    EXPECT_EQ(e.ShowReportHeader("ignored.bmp"), 2);
    EXPECT_EQ(e.ShowReportHeader(nullptr), 2);
  });
  // Null texts count as empty: the name in row 2 gets no trailing blank for its missing condition,
  // and rows 3 to 5 are bare line ends. Row 6 has cells because it holds a value and a verdict.
  EXPECT_EQ(lines, (std::vector<std::string>{"Measurement Report", "Name Cond", "Name", "", "", "", "|||1.00||Passed|"}));
}

TEST_F(CollectedRowsTest, RowNumbersBeyondAnyReportAreDropped) {
  // The four numbers lie at or above 2^31. A table grown to reach them would need billions of
  // rows, and in 32-bit unsigned arithmetic 0xFFFFFFFF + 1 wraps to 0, so a size taken from the
  // row number could even come out too small.
  const auto lines = Rows(0, [](ExportFile& e) {
    e.ShowInvalid(0xFFFFFFFFu);
    e.ShowTestName(0xFFFFFFFFu, "far", nullptr, nullptr);
    e.ShowResult(4000000000u, 1, 2, 3, "", kPass, kMeasured);
    e.ShowRowHeader(0x80000000u);
    e.ShowTestSetHeader(1, "kept");
  });
  // The dropped calls neither lengthen the file nor stop the export: row 1, written after them,
  // still arrives, with the empty row 0 before it.
  EXPECT_EQ(lines, (std::vector<std::string>{"", "kept"}));
}

}  // namespace
