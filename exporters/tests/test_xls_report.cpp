// ExportExcel: the cells, types and fonts the report script puts into the workbook, and the failure paths.
#include <gtest/gtest.h>

#include <cmath>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ExportExcel.h"
#include "ReportScript.h"
#include "kav/Files.h"
#include "office/OfficeTestSupport.h"

namespace kav::test {
namespace {

using automation::CallRecord;

// Adds only the constructor argument. The recorded call log in host_, Messages(), Calls(),
// OnlyWrittenFile() and programDir_ all come from the base fixture.
class XlsReport : public OfficeExportTest {
protected:
  XlsReport() : OfficeExportTest(ExportExcel::Automation()) {}
};

// The worksheet as the calls built it: per cell the value put last and the font
// properties set, in order.
struct SheetCell {
  // The Show() form, type word first, such as "R8 32.51". It stays empty when a cell was only
  // given a font, while a put of an empty text leaves "String ".
  std::string value;
  // One entry per property put, the member and its value, such as "Size I2 20".
  std::vector<std::string> font;
};
struct Sheet {
  std::map<std::string, SheetCell> cells;
  // Kept apart because the map sorts by address and so loses the order in which the exporter
  // wrote.
  std::vector<std::string> valueOrder;  // the address of every Value put, in call order
};

// Follows object ids through the log. A Range call returns an id that stands for an address, a
// Font call on that id returns a second id for the same address, and later puts name only the id.
// The log must therefore reach back to the Range call, because at() throws for an unknown id. A
// rejected call fails the test here, so logs with an injected fault are read with Calls() instead.
Sheet Replay(const std::vector<CallRecord>& log) {
  Sheet sheet;
  std::map<uint32_t, std::string> ranges, fonts;
  for (const CallRecord& r : log) {
    EXPECT_TRUE(r.error.empty()) << r.type << "." << r.member << ": " << r.error;
    if (r.type == "Worksheet" && r.member == "Range") {
      EXPECT_EQ(r.args.size(), 2u);
      EXPECT_EQ(Show(r.args.at(0)), Show(r.args.at(1))) << "both corners are the same cell";
      // Text() is the bare address, "A1", where Show() would put the type word in front of it.
      ranges[r.resultObject] = r.args.at(0).Text();
    } else if (r.type == "Range" && r.member == "Value") {
      const std::string& cell = ranges.at(r.object);
      // A second put to the same cell replaces the first, as in a real sheet. F41 gets "Passed"
      // and then "Invalid" and ends as "Invalid", while valueOrder keeps both puts.
      sheet.cells[cell].value = Show(r.args.at(0));
      sheet.valueOrder.push_back(cell);
    } else if (r.type == "Range" && r.member == "Font") {
      fonts[r.resultObject] = ranges.at(r.object);
    } else if (r.type == "Font") {
      sheet.cells[fonts.at(r.object)].font.push_back(r.member + " " + Show(r.args.at(0)));
    }
  }
  return sheet;
}

// What the report script leaves in the sheet. Kinds: 'a' always written, 'l' a limit
// (only without flags), 'u' a unit or value (not under ExportVerdictOnly), 'f' a verdict.
struct ExpectedCell {
  const char* cell;
  char kind;
  // Compared with the type word included, so a number put as text ("String 30.00") and a number
  // cell ("R8 30") do not pass for each other.
  const char* value;
};
// Cells missing here must stay untouched: rows 2, 3, 13, 15 and 29 are blank, and A21 has no
// verdict beside it. Row order follows the report, and E stands before D as the exporter puts
// them, though the comparison does not depend on it. Literals such as "\xB0" "C" are split because
// a hex escape would otherwise swallow the following C as another digit.
const ExpectedCell kScriptSheet[] = {
    {"A1", 'a', "String Measurement Report"},
    {"A4", 'a', "String Date:"}, {"B4", 'a', "String 17.05.2024 10:42:07"},
    {"A5", 'a', "String Operator Name"}, {"B5", 'a', "String J\xF6rg M\xFCller & Co <QA>"},
    {"A6", 'a', "String Temp (C)"}, {"B6", 'a', "String 23.5 \xB0" "C"},
    {"A7", 'a', "String +5 V"}, {"B7", 'a', "String 5.02"},
    {"A8", 'a', "String -3 dB"}, {"B8", 'a', "String Yes"},
    {"A9", 'a', "String Q&A"}, {"B9", 'a', "String it's \"ok\""},
    {"A10", 'a', "String 2nd Tester"}, {"B10", 'a', "String Dorn60 \x80 \x8B\x81 \xE4"},
    {"A11", 'a', "String Comment"}, {"B11", 'a', "String bell\x07 tab\there\x01" "end"},
    {"A12", 'a', "String Serial No./IMEI #"}, {"B12", 'a', "String 35123456-789012-3"},
    {"A14", 'a', "String Test Name and Condition"}, {"B14", 'l', "String Lower Limit"},
    {"C14", 'l', "String Upper Limit"}, {"D14", 'u', "String Measured Value"}, {"E14", 'u', "String Unit"},
    {"F14", 'a', "String P/F"},
    {"A16", 'a', "String GSM 900 Call Setup"},
    {"A17", 'a', "String Band: GSM 900, Channel 62"},
    {"A18", 'a', "String Call Setup"}, {"E18", 'u', "String "}, {"F18", 'f', "String Passed"},
    {"A19", 'a', "String Peak Power PCL 5"}, {"B19", 'l', "String 30.00"}, {"C19", 'l', "String 34.00"},
    {"E19", 'u', "String dBm"}, {"D19", 'u', "R8 32.51"}, {"F19", 'f', "String Passed"},
    {"A20", 'a', "String Audio Loop"}, {"E20", 'u', "String "}, {"F20", 'f', "String Passed"},
    {"A21", 'a', "String RX Quality Channel 62"}, {"E21", 'u', "String "}, {"D21", 'u', "I4 3"},
    {"A22", 'a', "String Timing Advance"}, {"E22", 'u', "String bit"}, {"F22", 'f', "String Not Executed"},
    {"A23", 'a', "String RX Level (dBm)"}, {"B23", 'l', "I4 -100"}, {"E23", 'u', "String dBm"},
    {"D23", 'u', "I4 -62"}, {"F23", 'f', "String Passed"},
    {"A24", 'a', "String Burst Power Slot 3"}, {"B24", 'l', "R8 5"}, {"E24", 'u', "String dBm"},
    {"D24", 'u', "R8 4.25"}, {"F24", 'f', "String Failed"},
    {"A25", 'a', "String BER Class II"}, {"C25", 'l', "I4 2"}, {"E25", 'u', "String %"}, {"F25", 'f', "String NAN"},
    {"A26", 'a', "String Frequency Error: Channel 62, PCL 5"}, {"C26", 'l', "R8 90"}, {"E26", 'u', "String Hz"},
    {"D26", 'u', "R8 12"}, {"F26", 'f', "String Passed"},
    {"A27", 'a', "String Slots"}, {"B27", 'l', "I4 1"}, {"C27", 'l', "I4 4"}, {"E27", 'u', "String "},
    {"D27", 'u', "I4 2"}, {"F27", 'f', "String Passed"},
    {"A28", 'a', "String Phase Error RMS"}, {"B28", 'l', "R8 -5"}, {"C28", 'l', "R8 5"}, {"E28", 'u', "String deg"},
    {"D28", 'u', "R8 1.234"}, {"F28", 'f', "String Passed"},
    {"A30", 'a', "String EDGE & WCDMA <Tests>"},
    {"A31", 'a', "String Answer <OK> & done \"quoted\" 'single'"}, {"B31", 'l', "String &lt;"},
    {"C31", 'l', "String >=1"}, {"E31", 'u', "String V"}, {"D31", 'u', "R8 1.5"}, {"F31", 'f', "String Passed"},
    {"A32", 'a', "String Echo Count"}, {"E32", 'u', "String "}, {"D32", 'u', "I4 7"}, {"F32", 'f', "String Failed"},
    {"A33", 'a', "String Supply Current"}, {"E33", 'u', "String A"}, {"D33", 'u', "R8 0.35"},
    {"F33", 'f', "String Passed"},
    {"A34", 'a', "String Power Steps"}, {"B34", 'l', "I4 10"}, {"E34", 'u', "String "}, {"D34", 'u', "I4 12"},
    {"F34", 'f', "String Passed"},
    {"A35", 'a', "String Sensitivity Band I"}, {"B35", 'l', "R8 -105.5"}, {"E35", 'u', "String dBm"},
    {"D35", 'u', "R8 -106.25"}, {"F35", 'f', "String Passed"},
    {"A36", 'a', "String Drift"}, {"C36", 'l', "I4 25"}, {"E36", 'u', "String kHz"},
    {"F36", 'f', "String Not Executed"},
    {"A37", 'a', "String Modulation Index"}, {"C37", 'l', "R8 0.35"}, {"E37", 'u', "String "},
    {"F37", 'f', "String NAN"},
    {"A38", 'a', "String Handover Time"}, {"B38", 'l', "I4 0"}, {"C38", 'l', "I4 500"}, {"E38", 'u', "String ms"},
    {"D38", 'u', "I4 230"}, {"F38", 'f', "String Failed"},
    {"A39", 'a', "String Long test name without any colon that runs well past the limit column"},
    {"B39", 'l', "R8 -1.5"}, {"C39", 'l', "R8 1.5"}, {"E39", 'u', "String dB"}, {"D39", 'u', "R8 0.75"},
    {"F39", 'f', "String Passed"},
    {"A40", 'a', "String Handover to WCDMA Band I"}, {"F40", 'f', "String Invalid"},
    {"B41", 'l', "I4 0"}, {"C41", 'l', "I4 10"}, {"E41", 'u', "String "}, {"D41", 'u', "I4 4"},
    {"F41", 'f', "String Invalid"},  // ShowInvalid after the result replaces "Passed"
    {"A42", 'a', "String Release"},
    {"A43", 'a', "String Release Call"},
    {"A44", 'a', "String Summary"},
    {"A45", 'a', "String Yield (%)"}, {"B45", 'l', "R8 90"}, {"E45", 'u', "String %"}, {"D45", 'u', "R8 95"},
    {"F45", 'f', "String Passed"},
};

// Filters the table by flags. For row 19, flags 0 keep A to F, ExportNoLimits keeps A, D, E and F,
// and ExportVerdictOnly keeps just A and F.
std::map<std::string, std::string> ExpectedSheet(uint32_t flags) {
  std::map<std::string, std::string> cells;
  for (const ExpectedCell& c : kScriptSheet) {
    // Any flag removes the limits, so ExportVerdictOnly drops them as well as the units and
    // values.
    if (c.kind == 'l' && flags != 0) continue;
    if (c.kind == 'u' && (flags & ExportVerdictOnly) != 0) continue;
    cells[c.cell] = c.value;
  }
  return cells;
}

class XlsReportScript : public XlsReport, public ::testing::WithParamInterface<uint32_t> {};

// Compares in both directions: the first loop finds missing or wrong cells, the second finds cells
// the table does not list.
TEST_P(XlsReportScript, PutsEveryCellWithItsTypeAndNothingElse) {
  ExportExcel e;
  PlayReportScript(e, GetParam());
  const Sheet sheet = Replay(host_.CallLog());
  std::map<std::string, std::string> actual;
  for (const auto& [cell, content] : sheet.cells) {
    // Leaves out entries Replay made for a font alone. An empty text that was really put reads
    // "String " and is kept, as E18 needs.
    if (!content.value.empty()) actual[cell] = content.value;
  }
  const auto expected = ExpectedSheet(GetParam());
  // Indexing adds an empty entry for a missing cell, so the comparison fails with the cell's name
  // instead of throwing. The added keys are all expected ones and cannot trip the next loop.
  for (const auto& [cell, value] : expected) EXPECT_EQ(actual[cell], value) << cell;
  for (const auto& [cell, value] : actual) EXPECT_TRUE(expected.count(cell)) << "unexpected " << cell << " = " << value;
  EXPECT_TRUE(Messages().empty());
}

TEST_P(XlsReportScript, SetsTheTitleAndHeadingFontsOnly) {
  ExportExcel e;
  PlayReportScript(e, GetParam());
  std::map<std::string, std::vector<std::string>> fonts;
  // Looping over a member of the returned Sheet keeps the whole temporary alive until the loop
  // ends.
  for (const auto& [cell, content] : Replay(host_.CallLog()).cells) {
    if (!content.font.empty()) fonts[cell] = content.font;
  }
  const std::vector<std::string> title = {"Bold I2 1", "Size I2 20"};
  const std::vector<std::string> heading = {"Italic I2 1", "Size I2 8"};
  const std::map<std::string, std::vector<std::string>> expected = {
      {"A1", title}, {"A16", heading}, {"A17", heading}, {"A30", heading}, {"A42", heading}, {"A44", heading}};
  // Comparing whole maps also rejects a font on any other cell, and the vectors pin the order,
  // Bold or Italic before Size.
  EXPECT_EQ(fonts, expected);
}

TEST_P(XlsReportScript, OpensOneWorkbookAndHandsTheApplicationOver) {
  ExportExcel e;
  PlayReportScript(e, GetParam());
  const auto log = host_.CallLog();
  // Five opening calls and the closing one. The test has to stop here on a shorter log, since the
  // code below indexes the log directly.
  ASSERT_GE(log.size(), 6u);
  // Object calls are listed with their arguments, so the workbook must be added without a template
  // argument and its first sheet used.
  const std::vector<std::string> start = {"Application.Visible Bool true", "Application.Workbooks",
                                          "Workbooks.Add Missing", "Workbook.Sheets", "Sheets.Item I2 1"};
  for (size_t i = 0; i < start.size(); ++i) {
    std::string call = log[i].type + "." + log[i].member;
    for (const auto& a : log[i].args) call += " " + Show(a);
    EXPECT_EQ(call, start[i]);
  }
  // Handing over has to be the very last call. In Excel, UserControl decides whether the
  // application stays open once the program lets go of its references.
  EXPECT_EQ(log.back().type + "." + log.back().member + " " + Show(log.back().args.at(0)),
            "Application.UserControl Bool true");
  const std::string file = OnlyWrittenFile();
  EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(ExportFolder()));
  // regex_match covers the whole name, so a counting suffix such as "-1" would fail here; it is
  // expected only when the plain name is taken.
  EXPECT_TRUE(std::regex_match(std::filesystem::path(file).filename().string(),
                               std::regex(R"(Report_\d{8}_\d{6}\.xlsx)")))
      << file;
  EXPECT_TRUE(FileExists(file));
}

// A double, limit or value, shows as the report draws it, with two decimals, while the cell keeps the whole
// number; integers, texts and the invalid word keep the general format.
TEST_P(XlsReportScript, GivesEveryDoubleTheReportsTwoDecimals) {
  ExportExcel e;
  PlayReportScript(e, GetParam());
  // Addresses are tracked here again because Replay passes over NumberFormat puts without keeping
  // them.
  std::map<uint32_t, std::string> ranges;
  std::map<std::string, std::string> formats;
  for (const CallRecord& r : host_.CallLog()) {
    if (r.type == "Worksheet" && r.member == "Range") {
      ranges[r.resultObject] = r.args.at(0).Text();
    } else if (r.type == "Range" && r.member == "NumberFormat") {
      EXPECT_TRUE(r.error.empty()) << r.error;
      formats[ranges.at(r.object)] = Show(r.args.at(0));
    }
  }
  const auto expected = ExpectedSheet(GetParam());
  for (const auto& [cell, value] : expected) {
    // rfind with position 0 tests for a prefix. Only cells holding a real double match, not texts
    // such as "String 34.00".
    const bool isDouble = value.rfind("R8 ", 0) == 0;
    // D28 holds 1.234 and shows 1.23 under this format, and B24 holds 5 and shows 5.00. A cell
    // without a format counts as an empty text, which is what integers and texts must give.
    EXPECT_EQ(formats.count(cell) ? formats.at(cell) : "", isDouble ? "String ###0.00" : "") << cell << " = " << value;
  }
  // A cell the flags suppress must not receive a format either.
  for (const auto& [cell, format] : formats) EXPECT_TRUE(expected.count(cell)) << "a format for " << cell;
}

// Runs each XlsReportScript test three times, so an expectation in them has to hold for every flag
// or be derived from GetParam().
INSTANTIATE_TEST_SUITE_P(Flags, XlsReportScript, ::testing::Values(0u, ExportVerdictOnly, ExportNoLimits), FlagsName);

TEST_F(XlsReport, WritesAResultRowInTheOrderBCEDF) {
  ExportExcel e;
  PlayReportScript(e, 0);
  std::vector<std::string> row19;
  for (const auto& cell : Replay(host_.CallLog()).valueOrder) {
    // Dropping the one-letter column leaves the row, "B19" becoming "19". Columns beyond Z would
    // need more than this.
    if (cell.substr(1) == "19") row19.push_back(cell);
  }
  EXPECT_EQ(row19, (std::vector<std::string>{"A19", "B19", "C19", "E19", "D19", "F19"}));
}

// A number that is none (an infinity, NaN, an SCPI code) is the invalid word as text, never a number cell.
TEST_F(XlsReport, WritesANumberThatIsNoneAsTheInvalidWord) {
  // The last two are numbers an instrument sends in place of a reading. They are finite, so a
  // check for infinity and NaN alone would let them through.
  const double values[] = {HUGE_VAL, -HUGE_VAL, std::nan(""), 9.91e37, -9.9e37};
  for (double v : values) {
    // All passes share one host, so without this Replay would merge the cells of the earlier
    // exports into this one.
    host_.ClearLog();
    ExportExcel e;
    e.ExportStart(0);
    e.ShowResult(4, v, true, v, "dBm", static_cast<unsigned char>(0), static_cast<unsigned char>(1));
    e.ExportEnd();
    const Sheet sheet = Replay(host_.CallLog());
    EXPECT_EQ(sheet.cells.at("B5").value, "String NAN") << v;
    EXPECT_EQ(sheet.cells.at("D5").value, "String NAN") << v;
    EXPECT_EQ(sheet.cells.at("F5").value, "String Failed") << v;
  }
}

TEST_F(XlsReport, MapsReportLinesToSheetRows) {
  struct Case {
    uint32_t line;
    const char* cell;
  };
  // Line n goes to row n + 1, so 99 gives A100. Adding one to 0xFFFFFFFF wraps to 0, which no
  // sheet row has, and A1 is expected. 1048575 reaches the last row an Excel sheet has; the line
  // after it is covered by StopsAtARowBeyondTheSheet.
  const Case cases[] = {{0, "A1"}, {1, "A2"}, {2, "A3"}, {99, "A100"}, {0xFFFFFFFFu, "A1"}, {1048575, "A1048576"}};
  for (const Case& c : cases) {
    host_.ClearLog();
    ExportExcel e;
    e.ExportStart(0);
    e.ShowHeaderEntry(c.line, "Name", "Value");
    e.ExportEnd();
    const auto calls = Calls("Worksheet", "Range");
    // One header entry asks for two ranges, the name's cell first and then the value's. The index
    // below relies on it.
    ASSERT_EQ(calls.size(), 2u) << c.line;
    EXPECT_EQ(calls[0].args.at(0).Text(), c.cell) << c.line;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(XlsReport, JoinsTestNameAndConditionWithOneBlank) {
  struct Case {
    const char* condition;
    const char* expected;
  };
  // A null condition leaves the name alone, but an empty one still brings the blank: "Peak"
  // against "Peak ". The two must not be treated alike.
  const Case cases[] = {{nullptr, "String Peak"}, {"", "String Peak "}, {"PCL 5", "String Peak PCL 5"}};
  for (const Case& c : cases) {
    host_.ClearLog();
    ExportExcel e;
    e.ExportStart(0);
    e.ShowTestName(5, "Peak", c.condition, "label");
    e.ExportEnd();
    const auto values = Calls("Range", "Value");
    // A single put also shows that the label does not get a cell of its own.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(Show(values[0].args.at(0)), c.expected);
  }
}

TEST_F(XlsReport, ReturnsZeroFromTheReportHeaderWithOrWithoutAnApplication) {
  ExportExcel e;
  e.ExportStart(0);
  EXPECT_EQ(e.ShowReportHeader("C:\\header.bmp"), 0);
  e.ExportEnd();
  host_.Reset();
  // From here ExportStart finds no application, and the calls after it must still be harmless and
  // return the same 0.
  host_.SetAvailability("Excel.Application", automation::Availability::NotRegistered);
  ExportExcel f;
  f.ExportStart(0);
  EXPECT_EQ(f.ShowReportHeader(nullptr), 0);
  f.ExportEnd();
}

TEST_F(XlsReport, ShowsTheGermanHeadingsInGerman) {
  // Set before the export starts, so that title and headings are both put in German.
  SetLanguage(LangGerman);
  ExportExcel e;
  e.ExportStart(0);
  e.ShowReportHeader("");
  e.ShowRowHeader(4);
  e.ExportEnd();
  std::vector<std::string> texts;
  for (const auto& c : Calls("Range", "Value")) texts.push_back(c.args.at(0).Text());
  // In put order: the title from ShowReportHeader, then the six column headings. "P/F" is the same
  // in both languages.
  EXPECT_EQ(texts, (std::vector<std::string>{"Messbericht", "Testnamen und Bedingungen", "Untergrenze", "Obergrenze",
                                             "Gemessen", "Einheit", "P/F"}));
}

// Without the application: one message, the whole report fed without a call, no file.
class XlsReportUnavailable : public XlsReport, public ::testing::WithParamInterface<automation::Availability> {};

// Runs once for each way the application can be missing; both must look the same to the user.
TEST_P(XlsReportUnavailable, ShowsOneMessageAndWritesNothing) {
  host_.SetAvailability("Excel.Application", GetParam());
  ExportExcel e;
  PlayReportScript(e, 0);
  // The script makes many calls after the failed start, and none of them may add a second message.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Couldn't start Excel."}));
  EXPECT_TRUE(host_.CallLog().empty());
  EXPECT_TRUE(host_.WrittenFiles().empty());
  // The folder is not even created when there is nothing to save.
  EXPECT_FALSE(std::filesystem::exists(ExportFolder()));
}

INSTANTIATE_TEST_SUITE_P(Availability, XlsReportUnavailable,
                         ::testing::Values(automation::Availability::NotRegistered,
                                           automation::Availability::StartFails),
                         AvailabilityName);

TEST_F(XlsReport, UsesTheRunningApplicationAndLeavesItsWorkbooksAlone) {
  ExportExcel first;
  PlayReportScript(first, 0);
  // Has to be fetched before the second export, while there is just one written file.
  const std::string firstFile = OnlyWrittenFile();
  const std::string firstBytes = Read(firstFile);
  const uint32_t firstApp = host_.CallLog().front().object;

  // The application is not startable any more, but it is still running.
  host_.SetAvailability("Excel.Application", automation::Availability::StartFails);
  // Makes front() below the first call of the second export. Since a new start would fail, that
  // export can only succeed through the running application.
  host_.ClearLog();
  ExportExcel second;
  PlayReportScript(second, ExportNoLimits);
  EXPECT_TRUE(Messages().empty());
  // The same object id means the second export used the instance the first one left open.
  EXPECT_EQ(host_.CallLog().front().object, firstApp);
  const auto files = host_.WrittenFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0], files[1]);
  // The second export must not write into the first workbook's file.
  EXPECT_EQ(Read(firstFile), firstBytes);
}

// A call the application rejects is caught in the exporter: one message, no further
// traffic in that export, the workbook still handed over as far as it got.
TEST_F(XlsReport, StopsTheExportAtTheFirstRejectedCall) {
  // Lets five Value puts pass and rejects the sixth.
  host_.InjectFault("Range", "Value", 5);
  ExportExcel e;
  PlayReportScript(e, 0);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The export to Excel was stopped:\nThe server rejected the call.");
  const auto values = Calls("Range", "Value");
  // The rejected put is logged too, so five good ones and the failed one make six. A seventh would
  // mean the exporter went on after the error.
  ASSERT_EQ(values.size(), 6u);
  EXPECT_FALSE(values.back().error.empty());
  EXPECT_EQ(Calls("Application", "UserControl").size(), 1u);
  EXPECT_EQ(host_.WrittenFiles().size(), 1u);

  // The next export starts clean.
  host_.ClearLog();
  ExportExcel next;
  PlayReportScript(next, 0);
  // Still the message of the stopped export, because ClearLog empties only the call log. A count
  // of 1 therefore means the second export added none.
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(host_.WrittenFiles().size(), 2u);
}

TEST_F(XlsReport, StopsAtARowBeyondTheSheet) {
  ExportExcel e;
  e.ExportStart(0);
  e.ShowHeaderEntry(1048576, "Name", "Value");  // sheet row 1048577
  e.ShowHeaderEntry(3, "Name", "Value");
  e.ExportEnd();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Calls("Worksheet", "Range").size(), 1u);
}

TEST_F(XlsReport, NamesTheFileFromTheTimeAndCountsOnWhenTaken) {
  // Take the names of the next few seconds, so that the export needs a suffix.
  std::filesystem::create_directories(ExportFolder());
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> taken;
  // The export may begin a little later than now was read, so now to now + 4 are taken; whichever
  // of these seconds it falls in, the plain name exists already.
  for (int s = 0; s < 5; ++s) {
    const std::time_t t = now + s;
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "Report_%Y%m%d_%H%M%S.xlsx", &local);
    taken.push_back(ExportFolder() + "/" + name);
    ASSERT_TRUE(WriteFileAtomic(taken.back(), "taken"));
  }
  ExportExcel e;
  PlayReportScript(e, 0);
  // Counts what the host wrote, so the five files placed by the test do not disturb it.
  const std::string file = OnlyWrittenFile();
  EXPECT_TRUE(std::regex_match(std::filesystem::path(file).filename().string(),
                               std::regex(R"(Report_\d{8}_\d{6}-1\.xlsx)")))
      << file;
  // The exporter must move on to a free name and never overwrite a file it finds.
  for (const auto& t : taken) EXPECT_EQ(Read(t), "taken");
  // Only the finished files remain: no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ExportFolder()), {}), 6);
}

TEST_F(XlsReport, FindsTheExportFolderFromTheSettings) {
  struct Case {
    const char* setting;  // null: no key
    std::string folder;
  };
  // A named string because the table keeps a pointer into it, which must stay valid through the
  // loop.
  const std::string absolute = programDir_ + "/elsewhere/deep";
  // A missing key and an empty one both mean Exports beside the program. A relative setting is
  // taken from the program folder with backslashes turned into slashes, and an absolute one is
  // used as it stands.
  const Case cases[] = {{nullptr, programDir_ + "/Exports"},
                        {"", programDir_ + "/Exports"},
                        {"sub\\dir", programDir_ + "/sub/dir"},
                        {absolute.c_str(), absolute}};
  for (const Case& c : cases) {
    // Each pass needs a fresh host, since OnlyWrittenFile expects a single file.
    host_.Reset();
    if (c.setting != nullptr) {
      SetOfficeSetting("Export Folder", c.setting);
    } else {
      // A null value removes the key, which differs from writing an empty one.
      ASSERT_TRUE(WritePrivateProfileString("Office Export", "Export Folder", nullptr,
                                            (programDir_ + "/DatReport.INI").c_str()));
    }
    ExportExcel e;
    PlayReportScript(e, 0);
    EXPECT_EQ(std::filesystem::path(OnlyWrittenFile()).parent_path().string(), c.folder);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(XlsReport, ReportsAFolderThatCannotBeCreated) {
  // A plain file named "blocked" makes it impossible to create the folder "blocked/out" beneath
  // it.
  ASSERT_TRUE(WriteFileAtomic(programDir_ + "/blocked", "a file, not a folder"));
  SetOfficeSetting("Export Folder", "blocked/out");
  ExportExcel e;
  PlayReportScript(e, 0);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // Only the beginning is compared; what follows the line break is left open.
  EXPECT_EQ(messages[0].rfind("The workbook could not be saved in the export folder:\n", 0), 0u) << messages[0];
  EXPECT_TRUE(host_.WrittenFiles().empty());
}

// The desktop's opener gets the file when the settings ask for it; a fake opener
// writes its arguments into a pipe the test waits on.
TEST_F(XlsReport, OpensTheWorkbookOnTheDesktopWhenAsked) {
  const std::string bin = programDir_ + "/bin";
  const std::string fifo = programDir_ + "/opened";
  std::filesystem::create_directories(bin);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    // The enclosing block closes the stream before the script is run. That flushes the text, and
    // Linux refuses to execute a file still open for writing.
    std::ofstream script(bin + "/xdg-open");
    // Writes the number of arguments and the first one, so a path split into several arguments
    // would show.
    script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" << fifo << "'\n";
  }
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  // Copied into strings because a pointer from getenv may no longer hold once setenv changes the
  // variable. The raw pointers below serve later only to tell unset from empty.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* oldDisplay = std::getenv("DISPLAY");
  const std::string savedDisplay = oldDisplay ? oldDisplay : "";
  const char* oldCi = std::getenv("CI");
  const std::string savedCi = oldCi ? oldCi : "";
  ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  ::setenv("DISPLAY", ":77", 1);
  ::unsetenv("CI");  // a CI machine opens nothing; this one plays a desktop
  SetOfficeSetting("Open Exported Document", "1");

  // The reading end is opened before the export, so the script finds a reader and does not block.
  // O_NONBLOCK lets this open return although no writer exists yet, and O_CLOEXEC keeps the
  // descriptor out of started programs.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ExportExcel e;
  PlayReportScript(e, 0);
  // Waits for the opener to write (the bound only keeps a broken test from hanging).
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, 60000);
  char buffer[4096] = {};
  // One byte is kept free, so the buffer stays terminated.
  const ssize_t n = ready > 0 ? ::read(fd, buffer, sizeof buffer - 1) : 0;
  ::close(fd);
  std::string line(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  if (!line.empty() && line.back() == '\n') line.pop_back();

  ::setenv("PATH", oldPath.c_str(), 1);
  // CI was removed above, so there is nothing to undo if it was not set before. DISPLAY was set
  // and needs both branches.
  if (oldCi) ::setenv("CI", savedCi.c_str(), 1);
  if (oldDisplay) {
    ::setenv("DISPLAY", savedDisplay.c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
  // The leading 1 is the argument count: the opener gets the full path of the written file and
  // nothing else.
  EXPECT_EQ(line, "1|" + OnlyWrittenFile());
}

}  // namespace
}  // namespace kav::test
