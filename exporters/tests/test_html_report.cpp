// Tests of the HTML exporter: the page's rows and tables, escaping, the framed-presentation writers, golden files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ExportHTML.h"
#include "ExportTestSupport.h"
#include "ReportScript.h"

namespace {

using kav::test::ExportTest;

constexpr unsigned char kPass = 1, kMeasured = 1;

// The fixed head of the page up to and including the opened body.
const std::string kHead =
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n"
    "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
    "  <meta name=\"Messbericht\" content=\"kavro\">\r\n"
    "  <meta name=\"Author\" content=\"kavro\">\r\n"
    "  <title>\r\n    kavro Messbericht\r\n  </title>\r\n"
    "  <style type=\"text/css\">\r\n"
    "  h1 {font:40px Arial,sans-serif; margin:20}\r\n"
    "    @page :header\r\n"
    "      { content: first(title) \": \" first(chapter),,decimal(pageno) \" / \" decimal(pages); }\r\n"
    "    @page :footer\r\n"
    "      { content: url,,date; }\r\n"
    "  </style>\r\n"
    "  <script language=\"JavaScript\">\r\n"
    "  function graphikEinAus(imgFile, winId){\r\n"
    "    window.open(imgFile, winId, 'resizable=yes,width=600,height=400');\r\n"
    "  }\r\n"
    "  </script>\r\n</head>\r\n<body>\r\n\r\n";
// The expected pages are joined from these pieces and compared as a whole, so each line end in
// them counts.
const std::string kTitle = "<h2>\r\nMeasurement Report</h2>\r\n<hr size=\"4\">\r\n<br>\r\n";
// The six columns declared here match the six cells that TableRow writes.
const std::string kTableOpen =
    "\r\n<br>\r\n<table border=\"1\">\r\n  <colgroup>\r\n   <col align=\"left\" width=\"400\">\r\n"
    "   <col align=\"center\" width=\"90\">\r\n   <col align=\"center\" width=\"90\">\r\n"
    "   <col align=\"center\" width=\"90\">\r\n   <col align=\"center\" width=\"90\">\r\n"
    "   <col align=\"center\" width=\"190\">\r\n  </colgroup>\r\n";
const std::string kEnd = "\r\n</body>\r\n</html>\r\n";

// The texts go in as they are, so a caller passes them already escaped, such as "&lt;5", and
// writes "---" for a cell without a value.
std::string TableRow(const std::string& first, const std::string& low, const std::string& high,
                     const std::string& value, const std::string& unit, const std::string& verdict) {
  return "\r\n<tr>\r\n  <td>" + first + "</td>\r\n  <td>" + low + "</td>\r\n  <td>" + high + "</td>\r\n  <td>" + value +
         "</td>\r\n  <td>" + unit + "</td>\r\n  <td>" + verdict + "</td>\r\n</tr>\r\n";
}

class HtmlReportTest : public ExportTest {
protected:
  // Runs one complete export around the calls in fill: start, report header, the rows, end. The
  // file is read back after ExportEnd through its literal name, because ExportPath is empty by
  // then.
  std::string Page(uint32_t flags, const std::function<void(ExportHTML&)>& fill) {
    ExportHTML e;
    e.ExportPath = folder_.File("page.htm");
    e.ExportStart(flags);
    // The header takes up the first two rows, which is why the tests place their own entries from
    // row 3 on.
    EXPECT_EQ(e.ShowReportHeader("header.bmp"), 2);
    fill(e);
    e.ExportEnd();
    EXPECT_TRUE(e.ExportPath.empty());
    return Read(folder_.File("page.htm"));
  }
};

TEST_F(HtmlReportTest, TitleOnly) {
  EXPECT_EQ(Page(0, [](ExportHTML&) {}), kHead + kTitle + kEnd);
  // The view's empty lines 1 and 2: the first writes nothing, the second one "<br>".
  EXPECT_EQ(Page(0, [](ExportHTML& e) { e.ShowInvalid(2); }), kHead + kTitle + "<br>\r\n" + kEnd);
}

TEST_F(HtmlReportTest, HeaderEntriesThenTablesBetweenPlainLines) {
  const std::string page = Page(0, [](ExportHTML& e) {
    e.ShowHeaderEntry(3, "Operator", "Anna");
    // Row 4 was skipped. After text, the first empty line writes nothing and a further one writes
    // "<br>", so this single gap leaves no trace in the page.
    e.ShowRowHeader(5);
    // A block title cannot stand inside the table, so the open table is closed first and the next
    // test name opens a new one with the columns declared again.
    e.ShowTestSetHeader(7, "Block 1");
    // The name and the result share row 8 and come out as one table row, with the second text in
    // italics behind the name.
    e.ShowTestName(8, "Power", "PCL 5", "label is ignored");
    e.ShowResult(8, 1.0, 2.0, 1.5, "dBm", kPass, kMeasured);
    // No result follows for row 9, so the name still gets its table row, with dashes in the other
    // five cells.
    e.ShowTestName(9, "Audio", nullptr, nullptr);
    e.ShowTestSetHeader(10, "Block 2");
    e.ShowResult(11, true, true, 3, "", kPass, kMeasured);  // no name: an empty line, its cells unseen
    e.ShowTestName(12, "Slots", nullptr, nullptr);
    // Whole-number limits are printed without decimals ("1", "4"), while the doubles of row 8 get
    // two ("1.00"). The empty unit becomes "---".
    e.ShowResult(12, 1, 4, 2, "", kPass, kMeasured);
  });
  const std::string expected =
      kHead + kTitle + "<br>\r\n" /* rows 1, 2 */ + "Operator\tAnna<br>\r\n" /* row 4 empty after text */ +
      kTableOpen + TableRow("Test Name and Condition", "Lower Limit", "Upper Limit", "Measured Value", "Unit", "P/F") +
      /* row 6 */ "\r\n</TABLE>\r\n<br>\r\n<I>Block 1</I><br>\r\n" + kTableOpen +
      TableRow("Power <i>PCL 5</i>", "1.00", "2.00", "1.50", "dBm", "Passed") +
      TableRow("Audio", "---", "---", "---", "---", "---") + "\r\n</TABLE>\r\n<br>\r\n<I>Block 2</I><br>\r\n" +
      kTableOpen + TableRow("Slots", "1", "4", "2", "---", "Passed") + "\r\n</table>\r\n<br>\r\n" + kEnd;
  EXPECT_EQ(page, expected);
}

// An item's blank lines between its results fall inside a table, where a line break would
// be moved out in front of the table by any browser: they are left out there.
TEST_F(HtmlReportTest, EmptyLinesBetweenTableRowsAreLeftOut) {
  const std::string page = Page(0, [](ExportHTML& e) {
    e.ShowTestName(3, "Power", nullptr, nullptr);
    e.ShowResult(3, 1.0, 2.0, 1.5, "dBm", kPass, kMeasured);
    e.ShowTestName(7, "Audio", nullptr, nullptr);  // rows 4 to 6 empty
    e.ShowTestSetHeader(8, "Block");
    // Two empty rows after the title of row 8 give one "<br>": the first writes nothing, the
    // second writes the break.
    e.ShowTestSetHeader(11, "After");  // rows 9 and 10 empty, outside a table
  });
  EXPECT_EQ(page, kHead + kTitle + "<br>\r\n" /* rows 1, 2 */ + kTableOpen +
                      TableRow("Power", "1.00", "2.00", "1.50", "dBm", "Passed") +
                      TableRow("Audio", "---", "---", "---", "---", "---") +
                      "\r\n</TABLE>\r\n<br>\r\n<I>Block</I><br>\r\n<br>\r\n<I>After</I><br>\r\n" + kEnd);
}

TEST_F(HtmlReportTest, VerdictOnlyShowsDashes) {
  const std::string page = Page(ExportVerdictOnly, [](ExportHTML& e) {
    e.ShowTestName(3, "Power", nullptr, nullptr);
    // Real limits, a value and a unit are passed in, so the dashes expected below show that the
    // flag suppresses them while the verdict stays.
    e.ShowResult(3, 1.0, 2.0, 1.5, "dBm", true, kMeasured);
  });
  EXPECT_NE(page.find(TableRow("Power", "---", "---", "---", "---", "Passed")), std::string::npos) << page;
}

TEST_F(HtmlReportTest, ReportTextsAreEscaped) {
  // Puts markup characters into each kind of text a report carries: entry label and value, block
  // title, test name, condition, text limits and unit.
  const std::string page = Page(0, [](ExportHTML& e) {
    e.ShowHeaderEntry(3, "Q&A <1>", "a<b & c>d");
    e.ShowTestSetHeader(4, "</I><script>x</script>");
    e.ShowTestName(5, "RX <Level>", "x & y", nullptr);
    e.ShowResult(5, "<5", ">1", 2.0, "<dB>", kPass, kMeasured);
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and the "e" would become part of it. With \x01, \x07 and \x1F dropped, the remaining letters
    // read "bell".
    e.ShowHeaderEntry(6, "Comment", "b\x01" "e\x07l\x1Fl\tend\x7F\xE4");
  });
  // Control bytes cannot stand in a page; TAB, DEL and the code page's letters stay.
  EXPECT_NE(page.find("Comment\tbell\tend\x7F\xE4<br>\r\n"), std::string::npos);
  EXPECT_NE(page.find("Q&amp;A &lt;1&gt;\ta&lt;b &amp; c&gt;d<br>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<I>&lt;/I&gt;&lt;script&gt;x&lt;/script&gt;</I><br>"), std::string::npos);
  // The <i> around the condition is the exporter's own markup and stays, while the text inside it
  // is escaped.
  EXPECT_NE(page.find(TableRow("RX &lt;Level&gt; <i>x &amp; y</i>", "&lt;5", "&gt;1", "2.00", "&lt;dB&gt;", "Passed")),
            std::string::npos);
  // The page head has a script element of its own, opened with a language attribute, so the search
  // is for the injected form, tag and content together.
  EXPECT_EQ(page.find("<script>x"), std::string::npos);
}

TEST_F(HtmlReportTest, ScriptMatchesTheGoldenFiles) {
  // Each flag value has its own golden file, such as html_flags2.htm, while the exported
  // script.htm is replaced on every pass.
  for (uint32_t flags : {0u, 1u, 2u}) {
    ExportHTML e;
    e.ExportPath = folder_.File("script.htm");
    kav::test::PlayReportScript(e, flags);
    kav::test::ExpectGolden("html_flags" + std::to_string(flags) + ".htm", Read(folder_.File("script.htm")));
  }
  EXPECT_EQ(Sent(kav::UM_EXPORT_WRITE_ERROR), 0);
  EXPECT_EQ(Sent(kav::UM_GET_PROGRAM_DIR), 0);  // the page needs no settings
}

TEST_F(HtmlReportTest, FrameSetPages) {
  ExportHTML e;
  // The first argument is where the page is written. The other two only build the links: folder,
  // backslash, report name, then "_toc.htm" or "_rep.htm".
  e.writeFrameFile(folder_.File("frame.htm"), "C:\\Reports", "R1");
  const std::string frame = Read(folder_.File("frame.htm"));
  EXPECT_NE(frame.find("src=\"C:\\Reports\\R1_toc.htm\">\r\n"), std::string::npos);
  EXPECT_NE(frame.find("src=\"C:\\Reports\\R1_rep.htm\" scrolling"), std::string::npos);
  // Nine characters are the line end (2) plus the closing tag (7).
  EXPECT_EQ(frame.substr(frame.size() - 9), "\r\n</html>");  // no line end after the last tag
  kav::test::ExpectGolden("html_frame.htm", frame);

  e.writeHeaderFile(folder_.File("head.htm"), "ignored", "ignored");
  kav::test::ExpectGolden("html_header.htm", Read(folder_.File("head.htm")));
  e.writeContentFile(folder_.File("toc.htm"), "ignored", "ignored");
  const std::string toc = Read(folder_.File("toc.htm"));
  EXPECT_NE(toc.find("<ol>\r\n</ol>\r\n"), std::string::npos);  // the list stays empty
  kav::test::ExpectGolden("html_content.htm", toc);
  e.writeShowAnnexFile(folder_.File("annex.htm"), "ignored", "ignored");
  kav::test::ExpectGolden("html_annex.htm", Read(folder_.File("annex.htm")));

  // Attribute texts cannot break out of their quotes.
  e.writeFrameFile(folder_.File("frame2.htm"), "a\"b", "<x>");
  EXPECT_NE(Read(folder_.File("frame2.htm")).find("src=\"a&quot;b\\&lt;x&gt;_toc.htm\""), std::string::npos);
}

TEST_F(HtmlReportTest, AnchorHeadings) {
  ExportHTML e;
  std::ostringstream out;
  // The anchor keeps the index as given, but the heading counts from one and is padded to three
  // places: index 4 gives "RTI_4" and "  5.", index 99 gives "RTI_99" and "100.".
  e.writeRTIAnker(&out, 4, "Power & Level");
  e.writeRTIAnker(&out, 99, "x");
  EXPECT_EQ(out.str(),
            "<br><a name=\"RTI_4\"></a><left><h3>  5. Power &amp; Level</h3></left>\r\n"
            "<br><a name=\"RTI_99\"></a><left><h3>100. x</h3></left>\r\n");
  // The constant ends in a bare "\n", whereas the stream above received "\r\n", so the line end is
  // converted on the way out.
  EXPECT_STREQ(RTIAnkerFormat, "<br><a name=\"RTI_%d\"></a><left><h3>%3d. %s</h3></left>\n");
  e.writeRTIAnker(nullptr, 1, "no stream");  // nothing happens
}

}  // namespace
