// ExportWord: the collected rows, the pieces and fonts written into the document, the tab stops and the failure paths.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ExportWord.h"
#include "ReportScript.h"
#include "kav/Files.h"
#include "office/OfficeTestSupport.h"

namespace kav::test {
namespace {

using automation::CallRecord;

class DocReport : public OfficeExportTest {
protected:
  DocReport() : OfficeExportTest(ExportWord::Automation()) {}
};

// One piece of text as the calls wrote it, with the font properties set on it in order.
struct Piece {
  std::string text;
  std::vector<std::string> font;
  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
  os << '"';
  for (char c : p.text) {
    if (c == '\t') {
      os << "\\t";
    } else if (c == '\n') {
      os << "\\n";
    } else if (c == '\x0B') {
      os << "\\v";
    } else {
      os << c;
    }
  }
  os << '"';
  for (const auto& f : p.font) os << " [" << f << "]";
  return os;
}

// Rebuilds the pieces from the log and checks that each one went behind the text
// written before it, through a collapsed range at the end of the document.
std::vector<Piece> Replay(const std::vector<CallRecord>& log) {
  std::vector<Piece> pieces;
  std::map<uint32_t, size_t> rangePiece, fontPiece;
  int32_t length = 0;
  for (const CallRecord& r : log) {
    EXPECT_TRUE(r.error.empty()) << r.type << "." << r.member << ": " << r.error;
    if (r.type == "Document" && r.member == "Range") {
      EXPECT_EQ(Show(r.args.at(0)), "I4 " + std::to_string(length));
      EXPECT_EQ(Show(r.args.at(1)), "I4 " + std::to_string(length));
    } else if (r.type == "Range" && r.member == "Text") {
      rangePiece[r.object] = pieces.size();
      pieces.push_back({r.args.at(0).Text(), {}});
      length += static_cast<int32_t>(r.args.at(0).Text().size());
    } else if (r.type == "Range" && r.member == "Font") {
      fontPiece[r.resultObject] = rangePiece.at(r.object);
    } else if (r.type == "Font") {
      pieces.at(fontPiece.at(r.object)).font.push_back(r.member + " " + Show(r.args.at(0)));
    }
  }
  return pieces;
}

// The rows the report script leaves in the table (doubles as "%4.2f").
struct Row {
  uint16_t kind;
  const char* text;
  const char* condition;
  const char* low;
  const char* high;
  const char* value;
  const char* unit;
  const char* verdict;
};
const Row kScriptRows[] = {
    {5, "Measurement Report", "", "", "", "", "", ""},
    {0, "", "", "", "", "", "", ""},
    {0, "", "", "", "", "", "", ""},
    {2, "Date:", "", "17.05.2024 10:42:07", "", "", "", ""},
    {2, "Operator Name", "", "J\xF6rg M\xFCller & Co <QA>", "", "", "", ""},
    {2, "Temp (C)", "", "23.5 \xB0" "C", "", "", "", ""},
    {2, "+5 V", "", "5.02", "", "", "", ""},
    {2, "-3 dB", "", "Yes", "", "", "", ""},
    {2, "Q&A", "", "it's \"ok\"", "", "", "", ""},
    {2, "2nd Tester", "", "Dorn60 \x80 \x8B\x81 \xE4", "", "", "", ""},
    {2, "Comment", "", "bell\x07 tab\there\x01" "end", "", "", "", ""},
    {2, "Serial No./IMEI #", "", "35123456-789012-3", "", "", "", ""},
    {0, "", "", "", "", "", "", ""},
    {0, "Test Name and Condition", "", "Lower Limit", "Upper Limit", "Measured Value", "Unit", "P/F"},
    {0, "", "", "", "", "", "", ""},
    {3, "GSM 900 Call Setup", "", "", "", "", "", ""},
    {3, "Band: GSM 900, Channel 62", "", "", "", "", "", ""},
    {0, "Call Setup", "", "", "", "", "", "Passed"},
    {4, "Peak Power", "PCL 5", "30.00", "34.00", "32.51", "dBm", "Passed"},
    {0, "Audio Loop", "", "", "", "", "", "Passed"},
    {4, "RX Quality", "Channel 62", "", "", "3", "", ""},
    {0, "Timing Advance", "", "", "", "", "bit", "Not Executed"},
    {0, "RX Level (dBm)", "", "-100", "", "-62", "dBm", "Passed"},
    {4, "Burst Power", "Slot 3", "5.00", "", "4.25", "dBm", "Failed"},
    {0, "BER Class II", "", "", "2", "", "%", "NAN"},
    {0, "Frequency Error: Channel 62, PCL 5", "", "", "90.00", "12.00", "Hz", "Passed"},
    {0, "Slots", "", "1", "4", "2", "", "Passed"},
    {0, "Phase Error RMS", "", "-5.00", "5.00", "1.23", "deg", "Passed"},
    {0, "", "", "", "", "", "", ""},
    {3, "EDGE & WCDMA <Tests>", "", "", "", "", "", ""},
    {4, "Answer <OK> & done", "\"quoted\" 'single'", "&lt;", ">=1", "1.50", "V", "Passed"},
    {0, "Echo Count", "", "", "", "7", "", "Failed"},
    {0, "Supply Current", "", "", "", "0.35", "A", "Passed"},
    {0, "Power Steps", "", "10", "", "12", "", "Passed"},
    {4, "Sensitivity", "Band I", "-105.50", "", "-106.25", "dBm", "Passed"},
    {0, "Drift", "", "", "25", "", "kHz", "Not Executed"},
    {0, "Modulation Index", "", "", "0.35", "", "", "NAN"},
    {0, "Handover Time", "", "0", "500", "230", "ms", "Failed"},
    {0, "Long test name without any colon that runs well past the limit column", "", "-1.50", "1.50", "0.75", "dB",
     "Passed"},
    {4, "Handover to WCDMA", "Band I", "", "", "", "", "Invalid"},
    {0, "", "", "0", "10", "4", "", "Invalid"},
    {3, "Release", "", "", "", "", "", ""},
    {0, "Release Call", "", "", "", "", "", ""},
    {3, "Summary", "", "", "", "", "", ""},
    {0, "Yield (%)", "", "90.00", "", "95.00", "%", "Passed"},
};

// The first columns of the script that would run past the first tab stop in 8-point type, and where the
// document breaks them (character 11, the word processor's line break): at the last blank that keeps the
// line clear of the stop, also inside a condition.
const std::map<std::string, std::string> kBrokenFirstColumns = {
    {"Frequency Error: Channel 62, PCL 5", "Frequency Error: Channel 62, PCL \x0B" "5"},
    {"\"quoted\" 'single'", "\"quoted\" \x0B'single'"},
    {"Long test name without any colon that runs well past the limit column",
     "Long test name without any colon \x0Bthat runs well past the limit \x0B" "column"},
};
const char* Broken(const char* text) {
  const auto it = kBrokenFirstColumns.find(text);
  return it == kBrokenFirstColumns.end() ? text : it->second.c_str();
}
// The limits, values and units (here a heading) too wide for their column: the first line stays in the row, the
// rest goes on the line below, reached with tabs.
const std::map<std::string, std::pair<std::string, std::string>> kBrokenCells = {
    {"Measured Value", {"Measured ", "Value"}},
};

// The pieces a row becomes, with the fonts the document gets, under the export flags:
// verdict-only keeps only the verdict of a result or heading row, no-limits drops the limits.
void AppendPieces(std::vector<Piece>& out, Row r, uint32_t flags) {
  const std::vector<std::string> size8 = {"Size R4 8"};
  r.text = Broken(r.text);
  r.condition = Broken(r.condition);
  if (r.kind == 0 || r.kind == 4) {
    if (flags & (ExportVerdictOnly | ExportNoLimits)) r.low = r.high = "";
    if (flags & ExportVerdictOnly) r.value = r.unit = "";
  }
  std::string cells, below;
  const char* middle[4] = {r.low, r.high, r.value, r.unit};
  for (size_t k = 0; k < 4; ++k) {
    const auto broken = kBrokenCells.find(middle[k]);
    cells += "\t" + (broken == kBrokenCells.end() ? std::string(middle[k]) : broken->second.first);
    if (broken != kBrokenCells.end()) below = "\x0B" + std::string(k + 1, '\t') + broken->second.second;
  }
  cells += std::string("\t") + r.verdict + below + "\n";
  switch (r.kind) {
    case 2: out.push_back({std::string(r.text) + "\t" + r.low + "\n", size8}); break;
    case 3: out.push_back({std::string(r.text) + "\n", {"Italic I4 1", "Size R4 8"}}); break;
    case 4:
      out.push_back({std::string(r.text) + " ", size8});
      out.push_back({r.condition, {"Size R4 8", "Italic I4 1"}});
      out.push_back({cells, size8});
      break;
    case 5: out.push_back({std::string(r.text) + "\n", {"Bold I4 1", "Size R4 20"}}); break;
    default: out.push_back({r.text + cells, size8}); break;
  }
}

std::vector<Piece> ExpectedPieces(uint32_t flags) {
  std::vector<Piece> pieces;
  for (const Row& r : kScriptRows) AppendPieces(pieces, r, flags);
  return pieces;
}

class DocReportScript : public DocReport, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(DocReportScript, WritesEveryRowPieceByPieceWithItsFont) {
  ExportWord e;
  PlayReportScript(e, GetParam());
  const auto actual = Replay(host_.CallLog());
  const auto expected = ExpectedPieces(GetParam());
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "piece " << i;
  EXPECT_TRUE(Messages().empty());
}

TEST_P(DocReportScript, SetsFiveTabStopsOnceAtTheStart) {
  ExportWord e;
  PlayReportScript(e, GetParam());
  const auto log = host_.CallLog();
  std::vector<std::string> start;
  for (size_t i = 0; i < 10 && i < log.size(); ++i) {
    std::string call = log[i].type + "." + log[i].member;
    for (const auto& a : log[i].args) call += " " + Show(a);
    start.push_back(call);
  }
  EXPECT_EQ(start, (std::vector<std::string>{
                       "Application.Visible Bool true", "Application.Documents", "Documents.Add Missing Missing",
                       "Document.Paragraphs", "Paragraphs.TabStops", "TabStops.Add R4 141.5 Missing Missing",
                       "TabStops.Add R4 198.1000061 Missing Missing", "TabStops.Add R4 254.6999969 Missing Missing",
                       "TabStops.Add R4 311.2999878 Missing Missing", "TabStops.Add R4 367.8999939 Missing Missing"}));
  EXPECT_EQ(Calls("TabStops", "Add").size(), 5u);
  EXPECT_EQ(Calls("Paragraphs", "TabStops").size(), 1u);
  const std::string file = OnlyWrittenFile();
  EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(ExportFolder()));
  EXPECT_TRUE(std::regex_match(std::filesystem::path(file).filename().string(),
                               std::regex(R"(Report_\d{8}_\d{6}\.docx)")))
      << file;
}

INSTANTIATE_TEST_SUITE_P(Flags, DocReportScript, ::testing::Values(0u, ExportVerdictOnly, ExportNoLimits), FlagsName);

// The text of the only row the test wrote besides the title and the two empty rows.
std::string LineOf(const std::vector<Piece>& pieces, size_t firstPiece) {
  std::string line;
  for (size_t i = firstPiece; i < pieces.size(); ++i) line += pieces[i].text;
  return line;
}

TEST_F(DocReport, FormatsDoublesWithFourPlacesAtLeastAndTwoDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // A number that is none (an infinity, an SCPI code) is the invalid word.
  const Case cases[] = {{3.14159, "3.14"}, {12345.678, "12345.68"}, {1.5, "1.50"}, {-0.004, "-0.00"}, {0.0, "0.00"},
                        {HUGE_VAL, "NAN"},   {-9.9e37, "NAN"},       {9.91e37, "NAN"}};
  for (const Case& c : cases) {
    host_.Reset();
    ExportWord e;
    e.ExportStart(0);
    e.ShowReportHeader("");
    e.ShowResult(3, c.value, c.value, c.value, "dB", static_cast<unsigned char>(1), static_cast<unsigned char>(1));
    e.ExportEnd();
    const std::string cell = c.text;
    EXPECT_EQ(LineOf(Replay(host_.CallLog()), 3), "\t" + cell + "\t" + cell + "\t" + cell + "\tdB\tPassed\n") << c.value;
  }
}

TEST_F(DocReport, KeepsTheKindOfATestNameByItsCondition) {
  struct Case {
    const char* condition;
    std::vector<Piece> pieces;
  };
  const std::vector<std::string> size8 = {"Size R4 8"};
  const Case cases[] = {
      {nullptr, {{"Peak\t\t\t\t\t\n", size8}}},
      {"", {{"Peak ", size8}, {"", {"Size R4 8", "Italic I4 1"}}, {"\t\t\t\t\t\n", size8}}},
      {"PCL 5", {{"Peak ", size8}, {"PCL 5", {"Size R4 8", "Italic I4 1"}}, {"\t\t\t\t\t\n", size8}}},
  };
  for (const Case& c : cases) {
    host_.Reset();
    ExportWord e;
    e.ExportStart(0);
    e.ShowTestName(0, "Peak", c.condition, "label");
    e.ExportEnd();
    EXPECT_EQ(Replay(host_.CallLog()), c.pieces);
  }
}

// Each column ends before the next tab stop whatever its text, so that each cell after it stays at its own stop:
// in the first column a word too long for it is broken inside, a blank that would reach the stop ends its line (the
// cells then begin the next one), and a header entry's name is broken as a test name is; a unit too wide for its
// column goes on below, under its heading. What fits is left whole, and so is a text that nothing follows on its
// line: it runs on over the empty cells.
TEST_F(DocReport, BreaksATextThatWouldRunPastItsTabStop) {
  const std::string w17(17, 'W');  // 17 of the widest capital: just inside the column
  struct Case {
    const char* what;
    bool header;
    std::string name;
    const char* condition;
    std::string line;
    const char* unit = "";
    bool result = true;
  };
  const Case cases[] = {
      {"fits", false, w17, nullptr, w17 + "\t\t\t\t\tPassed\n"},
      {"a unit too wide", false, "Power", nullptr, "Power\t\t\t\tdBm/3.84 \tPassed\x0B\t\t\t\tMHz\n", "dBm/3.84 MHz"},
      {"a word too long", false, w17 + "WWW", nullptr, w17 + "\x0BWWW\t\t\t\t\tPassed\n"},
      {"the blank reaches the stop", false, w17 + "ii", "", w17 + "ii \x0B\t\t\t\t\tPassed\n"},
      {"a header entry", true, "Name of the operator at the final test station", nullptr,
       "Name of the operator at the final \x0Btest station\tJo\n"},
      {"nothing after it", false, "MS Serial Number: 12345678-123456-8 of the phone", nullptr,
       "MS Serial Number: 12345678-123456-8 of the phone\t\t\t\t\t\n", "", false},
  };
  for (const Case& c : cases) {
    host_.Reset();
    ExportWord e;
    e.ExportStart(0);
    if (c.header) {
      e.ShowHeaderEntry(0, c.name.c_str(), "Jo");
    } else {
      e.ShowTestName(0, c.name.c_str(), c.condition, nullptr);
      if (c.result) e.ShowResult(0, false, false, true, c.unit, true, static_cast<unsigned char>(1));
    }
    e.ExportEnd();
    EXPECT_EQ(LineOf(Replay(host_.CallLog()), 0), c.line) << c.what;
  }
}

TEST_F(DocReport, CollectsTheUnitUnderNoLimitsAndOnlyTheVerdictUnderVerdictOnly) {
  struct Case {
    uint32_t flags;
    const char* line;
  };
  const Case cases[] = {{0, "\t-1\t1\t0\tdB\tPassed\n"},
                        {ExportNoLimits, "\t\t\t0\tdB\tPassed\n"},
                        {ExportVerdictOnly, "\t\t\t\t\tPassed\n"}};
  for (const Case& c : cases) {
    host_.Reset();
    ExportWord e;
    e.ExportStart(c.flags);
    e.ShowResult(0, -1, 1, 0, "dB", true, static_cast<unsigned char>(1));
    e.ExportEnd();
    EXPECT_EQ(LineOf(Replay(host_.CallLog()), 0), c.line) << c.flags;
  }
}

TEST_F(DocReport, ShowsTheGermanTitleAndHeadings) {
  SetLanguage(LangGerman);
  ExportWord e;
  e.ExportStart(0);
  e.ShowReportHeader("");
  e.ShowRowHeader(1);
  e.ExportEnd();
  EXPECT_EQ(LineOf(Replay(host_.CallLog()), 0),
            "Messbericht\nTestnamen und Bedingungen\tUntergrenze\tObergrenze\tGemessen\tEinheit\tP/F\n");
}

class DocReportUnavailable : public DocReport, public ::testing::WithParamInterface<automation::Availability> {};

TEST_P(DocReportUnavailable, ShowsOneMessageAndWritesNothing) {
  host_.SetAvailability("Word.Application", GetParam());
  ExportWord e;
  PlayReportScript(e, 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Couldn't start Word."}));
  EXPECT_TRUE(host_.CallLog().empty());
  EXPECT_TRUE(host_.WrittenFiles().empty());
  EXPECT_FALSE(std::filesystem::exists(ExportFolder()));
}

INSTANTIATE_TEST_SUITE_P(Availability, DocReportUnavailable,
                         ::testing::Values(automation::Availability::NotRegistered,
                                           automation::Availability::StartFails),
                         AvailabilityName);

TEST_F(DocReport, UsesTheRunningWordProcessor) {
  ExportWord first;
  PlayReportScript(first, 0);
  const uint32_t app = host_.CallLog().front().object;
  const std::string firstBytes = Read(OnlyWrittenFile());
  host_.SetAvailability("Word.Application", automation::Availability::StartFails);
  host_.ClearLog();
  ExportWord second;
  PlayReportScript(second, 0);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(host_.CallLog().front().object, app);
  const auto files = host_.WrittenFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(Read(files[0]), firstBytes);
}

// A rejected call, at the start or while writing: caught in the exporter, one message,
// the rest of the document not written, nothing thrown to the caller.
TEST_F(DocReport, StopsAtARejectedCall) {
  struct Case {
    const char* type;
    const char* member;
    uint32_t skip;
    size_t texts;  // Text puts made, the rejected one included
  };
  const Case cases[] = {{"TabStops", "Add", 2, 0}, {"Range", "Text", 10, 11}, {"Font", "Size", 3, 4}};
  for (const Case& c : cases) {
    host_.Reset();
    dialogs_.ClearLog();
    host_.InjectFault(c.type, c.member, c.skip);
    ExportWord e;
    PlayReportScript(e, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"The export to Word was stopped:\nThe server rejected the call."}))
        << c.type << "." << c.member;
    EXPECT_EQ(Calls("Range", "Text").size(), c.texts) << c.type << "." << c.member;
    EXPECT_EQ(host_.WrittenFiles().size(), 1u);
  }
}

TEST_F(DocReport, ReportsAFolderThatCannotBeCreated) {
  ASSERT_TRUE(WriteFileAtomic(programDir_ + "/blocked", "a file, not a folder"));
  SetOfficeSetting("Export Folder", "blocked");
  ExportWord e;
  PlayReportScript(e, 0);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("The document could not be saved in the export folder:\n", 0), 0u) << messages[0];
  EXPECT_TRUE(host_.WrittenFiles().empty());
}

TEST_F(DocReport, DropsALineBeyondTheTableInsteadOfGrowingWithoutBound) {
  ExportWord e;
  e.ExportStart(0);
  e.ShowInvalid(0xFFFFFFFFu);
  e.ShowInvalid(2);
  e.ExportEnd();
  EXPECT_EQ(Calls("Range", "Text").size(), 3u);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace kav::test
