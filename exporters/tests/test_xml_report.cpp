// Tests of the XML exporter: header element names, escaping and recoding, result blocks, golden files.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ExportTestSupport.h"
#include "ExportXML.h"
#include "ReportScript.h"

namespace {

using kav::test::ExportTest;

// The first two are verdicts, the other three states of the measurement. The state wins over the
// verdict: kPass with kInvalid gives "NAN", and kPass with kNotDone gives "Not Executed".
constexpr unsigned char kPass = 1, kNone = 2, kMeasured = 1, kNotDone = 0, kInvalid = 0xFF;

// The document's fixed start up to the open header. Line ends are CR LF throughout, so the
// comparisons must be made on the raw bytes.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n<header>\r\n";

// Builds one expected step. Empty cells still appear as empty elements; only the specifier is left
// out altogether when it is empty. The texts are inserted as given, so callers pass them already
// escaped.
std::string Step(const std::string& description, const std::string& low, const std::string& high,
                 const std::string& value, const std::string& unit, const std::string& status,
                 const std::string& specifier = "") {
  return "<test_step>\r\n<description>" + description + "</description>\r\n" +
         (specifier.empty() ? "" : "<Additional_Specifier>" + specifier + "</Additional_Specifier>\r\n") +
         "<Low_Limit>" + low + "</Low_Limit>\r\n<High_Limit>" + high + "</High_Limit>\r\n<Measurement_Value>" + value +
         "</Measurement_Value>\r\n<Unit>" + unit + "</Unit>\r\n<Status>" + status + "</Status>\r\n</test_step>\r\n";
}

class XmlReportTest : public ExportTest {
protected:
  // Runs a whole export and returns the file. ExportPath must be set before ExportStart and the
  // file read after ExportEnd, which also clears the path, so each export has to set it anew.
  std::string Document(uint32_t flags, const std::function<void(ExportXML&)>& fill) {
    ExportXML e;
    e.ExportPath = folder_.File("report.xml");
    e.ExportStart(flags);
    EXPECT_EQ(e.ShowReportHeader("header.bmp"), 2);
    fill(e);
    e.ExportEnd();
    EXPECT_TRUE(e.ExportPath.empty());
    return Read(folder_.File("report.xml"));
  }
  // The text between <header> and </header>.
  std::string Header(const std::function<void(ExportXML&)>& fill) {
    const std::string doc = Document(0, fill);
    // 10 is the length of "<header>" plus CR LF, so the text begins after the line end.
    const size_t from = doc.find("<header>\r\n") + 10, to = doc.find("</header>");
    return doc.substr(from, to - from);
  }
  // The text between <Test_Results> and </Test_Results>.
  std::string Results(uint32_t flags, const std::function<void(ExportXML&)>& fill) {
    const std::string doc = Document(flags, fill);
    // 16 is the length of "<Test_Results>" plus CR LF.
    const size_t from = doc.find("<Test_Results>\r\n") + 16, to = doc.find("</Test_Results>");
    return doc.substr(from, to - from);
  }
};

TEST_F(XmlReportTest, EmptyReport) {
  // The column headings leave no trace in the XML, and both sections are written even when they
  // are empty.
  EXPECT_EQ(Document(0, [](ExportXML& e) { e.ShowRowHeader(5); }),
            kDeclaration + "</header>\r\n<Test_Results>\r\n</Test_Results>\r\n</root>\r\n");
}

// Quotes, "&", "<", ">" and ":" vanish, "@", a leading "+" and a leading "-" turn into words, and
// other characters a name cannot hold become "_". "Temp (C)" gives "Temp__C_": one for the blank
// and one for each parenthesis. A name that may not begin as it does gets "_" in front, and one
// with nothing left becomes "_".
TEST_F(XmlReportTest, HeaderEntryNamesBecomeValidElementNames) {
  struct Case {
    const char* name;
    const char* element;
  } cases[] = {
      {"Operator Name", "Operator_Name"},
      {"Temp (C)", "Temp__C_"},
      {"Date:", "Date"},
      {"+5 V", "_plus_5_V"},
      {"-3 dB", "_minus_3_dB"},
      {"Q&A", "QA"},
      {"a@b", "a_at_b"},
      {"it's \"x\" <y>", "its_x_y"},
      {"\xC4rger \x80 Kurs", "\xC3\x84rger_\xE2\x82\xAC_Kurs"},  // letters and the euro sign are name characters
      {"R\xE9sum\xE9.v2", "R\xC3\xA9sum\xC3\xA9.v2"},
      // What the name rule leaves invalid gets the smallest change.
      {"2nd Tester", "_2nd_Tester"},
      {".hidden", "_.hidden"},
      {"Serial No./IMEI #", "Serial_No._IMEI__"},
      {"\xB5W Level", "_W_Level"},
      {"a,b;c=d%e", "a_b_c_d_e"},
      {"tab\there", "tab_here"},
      {"", "_"},
      {":", "_"},
      {"&", "_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Header([&](ExportXML& e) { e.ShowHeaderEntry(3, c.name, "v"); }),
              std::string("<") + c.element + ">v</" + c.element + ">\r\n")
        << "name " << c.name;
  }
}

// Input bytes are Windows-1252 and the output is UTF-8, so 0x80 becomes the three bytes of the
// euro sign. 0x81, which has no character there, is carried over as U+0081 instead of being lost.
TEST_F(XmlReportTest, ValuesAreEscapedAndRecoded) {
  struct Case {
    const char* value;
    const char* written;
  } cases[] = {
      {"a<b", "a&lt;b"},
      {"x & y > z", "x &amp; y &gt; z"},
      {"it's \"q\"", "it&apos;s &quot;q&quot;"},
      {"\xE4", "\xC3\xA4"},
      {"\x8B", "\xE2\x80\xB9"},
      {"\x81", "\xC2\x81"},
      {"\x80\x9F\xA0\xFF", "\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF"},
      {"tab\tline\nend", "tab\tline\r\nend"},  // kept (the line feed as the file's line end)
      {"b\x01" "e\x07l\x1Fl\x7F", "bell\x7F"},   // control bytes no XML document may hold are dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Header([&](ExportXML& e) { e.ShowHeaderEntry(3, "V", c.value); }),
              std::string("<V>") + c.written + "</V>\r\n")
        << "value " << c.value;
  }
}

TEST_F(XmlReportTest, TitleIsNeverWrittenButAHeaderEntryInRowZeroIs) {
  const std::string doc = Document(0, [](ExportXML& e) { e.ShowHeaderEntry(0, "First", "1"); });
  EXPECT_EQ(doc.find("Measurement Report"), std::string::npos);
  EXPECT_NE(doc.find("<header>\r\n<First>1</First>\r\n</header>"), std::string::npos);
}

TEST_F(XmlReportTest, ResultsAndTestNames) {
  // A name and a result on the same line make one step. Without a label the name is turned into
  // element-name form and the condition becomes the specifier; with a label the name stays as it
  // is and the condition is dropped. Results without a name get an empty description, and true
  // given as a limit or value leaves its cell empty.
  const std::string results = Results(0, [](ExportXML& e) {
    e.ShowTestName(3, "RX Level (dBm)", "Ch <62>", nullptr);
    e.ShowResult(3, -100, true, -62, "dBm", kPass, kMeasured);
    e.ShowTestName(4, "RX Level (dBm)", "kept out", "label");
    e.ShowInvalid(4);
    e.ShowResult(5, true, true, 7, "", kNone, kMeasured);
    e.ShowResult(6, 1.0, 2.0, 9.0, "V", kPass, kInvalid);
    e.ShowResult(7, 1.0, 2.0, 9.0, "V", kPass, kNotDone);
    e.ShowResult(8, true, true, true, "", false, kMeasured);
  });
  EXPECT_EQ(results, Step("RX_Level__dBm_", "-100", "", "-62", "dBm", "Passed", "Ch &lt;62&gt;") +
                         Step("RX Level (dBm)", "", "", "", "", "Invalid") + Step("", "", "", "7", "", "") +
                         Step("", "1.00", "2.00", "", "V", "NAN") + Step("", "1.00", "2.00", "", "V", "Not Executed") +
                         Step("", "", "", "", "", "Failed"));
}

// The unit goes under either flag here, unlike in the workbook, where ExportNoLimits keeps it. The
// measured value survives ExportNoLimits, and the status survives both.
TEST_F(XmlReportTest, FlagsEmptyTheCellsButKeepTheStatus) {
  const auto fill = [](ExportXML& e) {
    e.ShowTestName(3, "P", nullptr, nullptr);
    e.ShowResult(3, 1.0, 2.0, 1.5, "dBm", true, kMeasured);
  };
  EXPECT_EQ(Results(ExportVerdictOnly, fill), Step("P", "", "", "", "", "Passed"));
  EXPECT_EQ(Results(ExportNoLimits, fill), Step("P", "", "", "1.50", "", "Passed"));
}

TEST_F(XmlReportTest, BlocksAndLines) {
  const std::string results = Results(0, [](ExportXML& e) {
    e.ShowResult(2, 1, 2, 3, "", kPass, kMeasured);  // before any heading: directly in Test_Results
    e.ShowTestSetHeader(3, "A");
    e.ShowTestSetHeader(4, "B");
    e.ShowResult(5, 1, 2, 3, "", kPass, kMeasured);
    e.ShowTestSetHeader(6, "C & D");
    e.ShowTestName(7, "only a name", nullptr, nullptr);
    e.ShowTestSetHeader(8, "E");
  });
  const std::string step = Step("", "1", "2", "3", "", "Passed");
  EXPECT_EQ(results, step + "<Block>\r\n<block_no>1</block_no>\r\n" +
                         "<line>\r\n<no>1</no>\r\n<description>A</description>\r\n</line>\r\n" +
                         "<line>\r\n<no>2</no>\r\n<description>B</description>\r\n</line>\r\n" + step +
                         "</Block>\r\n<Block>\r\n<block_no>2</block_no>\r\n" +
                         "<line>\r\n<no>1</no>\r\n<description>C &amp; D</description>\r\n</line>\r\n" +
                         Step("only a name", "", "", "", "", "") +
                         "<line>\r\n<no>2</no>\r\n<description>E</description>\r\n</line>\r\n</Block>\r\n");
}

TEST_F(XmlReportTest, ScriptMatchesTheGoldenFiles) {
  // One golden file per flag value, xml_flags0.xml to xml_flags2.xml. Every pass writes the same
  // script.xml, so it must be read before the next pass replaces it.
  for (uint32_t flags : {0u, 1u, 2u}) {
    ExportXML e;
    e.ExportPath = folder_.File("script.xml");
    kav::test::PlayReportScript(e, flags);
    kav::test::ExpectGolden("xml_flags" + std::to_string(flags) + ".xml", Read(folder_.File("script.xml")));
  }
  // Checked once after the loop, so it covers all three exports.
  EXPECT_EQ(Sent(kav::UM_EXPORT_WRITE_ERROR), 0);
}

}  // namespace
