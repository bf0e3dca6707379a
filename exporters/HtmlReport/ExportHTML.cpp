// ExportHTML: collects the report rows and writes them as one HTML page; also the framed-presentation writers.
#include "ExportHTML.h"

#include <exception>
#include <string_view>

#include "kav/Format.h"
#include "kav/ReportRows.h"
#include "kav/Trace.h"

using kav::Col;

// Takes, in this order, the index used in the anchor's name, the number shown to the reader and a
// text that must already be escaped, since the format puts it straight into the heading.
// writeRTIAnker is the caller that prepares all three.
const char RTIAnkerFormat[] = "<br><a name=\"RTI_%d\"></a><left><h3>%3d. %s</h3></left>\n";

namespace {

// Row kinds of this exporter.
enum : uint16_t { kKindPlain = 0, kKindHeaderEntry = 2, kKindTestSet = 3, kKindCondition = 4, kKindTitle = 5 };

// Lines 4 to 16 of the report page's head, shared by the contents and viewer pages.
constexpr std::string_view kHeadCommon =
    "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n"
    "  <meta name=\"Messbericht\" content=\"kavro\">\n"
    "  <meta name=\"Author\" content=\"kavro\">\n"
    "  <title>\n"
    "    kavro Messbericht\n"
    "  </title>\n"
    "  <style type=\"text/css\">\n"
    "  h1 {font:40px Arial,sans-serif; margin:20}\n"
    "    @page :header\n"
    "      { content: first(title) \": \" first(chapter),,decimal(pageno) \" / \" decimal(pages); }\n"
    "    @page :footer\n"
    "      { content: url,,date; }\n"
    "  </style>\n";

// The six col entries stand for the six cells BuildPage writes per row: the text, then low limit,
// high limit, value, unit and verdict. A column added or moved there needs the same change here,
// or the widths land on the wrong cells.
constexpr std::string_view kTableOpen =
    "\n<br>\n<table border=\"1\">\n"
    "  <colgroup>\n"
    "   <col align=\"left\" width=\"400\">\n"
    "   <col align=\"center\" width=\"90\">\n"
    "   <col align=\"center\" width=\"90\">\n"
    "   <col align=\"center\" width=\"90\">\n"
    "   <col align=\"center\" width=\"90\">\n"
    "   <col align=\"center\" width=\"190\">\n"
    "  </colgroup>\n";

// The document type of HTML as browsers parse it today: any older form is a parse error
// to them.
constexpr std::string_view kDocType = "<!DOCTYPE html>\n";

// Report texts (instrument answers, operator entries) become page text, never markup;
// control bytes other than TAB, CR and LF, which no HTML page may hold, are dropped.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    // One pass over the input, so an ampersand that belongs to an entity just written is not
    // escaped a second time. Double quotes go through unchanged, which is why attribute values
    // take AttributeText instead.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        // The cast matters where char is signed: without it a byte from 0x80 up, such as an
        // accented letter, would compare as negative and be dropped with the control bytes.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        break;
    }
  }
}

// The same for a text inside a double-quoted attribute.
std::string AttributeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"') {
      out += "&quot;";
    } else {
      // Hands over a view of this single character, so the other replacements and the control byte
      // rule stay in one place. The text a"b&c becomes a&quot;b&amp;c.
      AppendEscaped(out, std::string_view(&c, 1));
    }
  }
  return out;
}

// The small pages: written whole, failures only traced (nothing calls these writers).
void WritePage(const std::string& path, std::string_view page) {
  std::string text;
  kav::AppendTextMode(text, page);
  kav::WriteExportFile(path, text);
}

}  // namespace

ExportHTML::ExportHTML() : rows_(std::make_unique<kav::ReportRows>()) {}

ExportHTML::~ExportHTML() = default;

// A false result means the row must not be touched: the Show methods here that index rows_
// themselves check it first and otherwise drop the call.
bool ExportHTML::AdjustArrays(uint32_t row) { return rows_->Adjust(row); }

// No file is chosen or opened yet. The flags have to be in place before the first row arrives,
// because CollectResult and ShowRowHeader pass them on as each row is stored, not when the page is
// built.
void ExportHTML::ExportStart(uint32_t flags) { ExportFlags = flags; }

// Does not call AdjustArrays itself; the row number goes to StoreResult as it came, together with
// the flags in force at this moment.
void ExportHTML::CollectResult(uint32_t row, const kav::ResultCells& cells, const char* unit, unsigned char verdict,
                               unsigned char state) {
  rows_->StoreResult(row, cells, unit, verdict, state, ExportFlags, *this);
}

KAV_COLLECTING_SHOW_RESULTS(ExportHTML)

void ExportHTML::ShowInvalid(uint32_t row) {
  if (!AdjustArrays(row)) return;
  (*rows_)[row][Col::Verdict] = InvalidWord;
}

void ExportHTML::ShowHeaderEntry(uint32_t row, const char* name, const char* value) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  r[Col::Text] = kav::CellText(name);
  // A header entry has no limits, so its value borrows the LowLimit column. BuildPage reads it
  // back from there for rows of this kind, so both places must change together.
  r[Col::LowLimit] = kav::CellText(value);
  r.kind = kKindHeaderEntry;
}

void ExportHTML::ShowTestSetHeader(uint32_t row, const char* text) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  r[Col::Text] = kav::CellText(text);
  r[Col::Label].clear();
  r.kind = kKindTestSet;
}

void ExportHTML::ShowTestName(uint32_t row, const char* name, const char* condition, const char*) {
  if (!AdjustArrays(row)) return;
  kav::ReportRow& r = (*rows_)[row];
  r[Col::Text] = kav::CellText(name);
  // The test comes first because a std::string cannot be assigned from a null pointer. With null
  // the row keeps the kind it had; an empty but non-null condition still makes it a condition row,
  // which BuildPage writes with an empty italic part.
  if (condition != nullptr) {
    r[Col::Condition] = condition;
    r.kind = kKindCondition;
  }
}

int ExportHTML::ShowReportHeader(const char*) {
  if (AdjustArrays(0)) {
    (*rows_)[0][Col::Text] = kav::LoadString(KavThisModule(), kav::IDS_REPORT_TITLE);
    (*rows_)[0].kind = kKindTitle;
  }
  // The title takes row 0 and the count goes on at 2, even if the title could not be stored. Row 1
  // then stays empty unless a caller fills it, and BuildPage writes nothing for it after a title
  // that has text.
  return 2;
}

void ExportHTML::ShowRowHeader(uint32_t row) { rows_->StoreRowHeader(row, ExportFlags, KavThisModule(), false); }

void ExportHTML::ExportEnd() {
  const std::string path = kav::ChooseExportFile(ExportPath, KavThisModule(), kav::IDS_FILTER_HTML, "HTM", "*.HTM");
  if (path.empty()) return;  // cancelled: nothing written, nothing reported
  ExportPath = path;
  // The two empty strings only fill the signature shared with the other page writers;
  // writeReportFile ignores them.
  writeReportFile(ExportPath, std::string(), std::string());
  // The next export does not inherit this path. The return on cancelling comes earlier and leaves
  // ExportPath as it was.
  ExportPath.clear();
}

// Turns the collected rows into one page in a single pass, without changing them. The kind of a
// row and whether its Text is empty decide what is written, and tableOpen is the only state
// carried from row to row.
std::string ExportHTML::BuildPage() const {
  std::string page;
  // An estimate that saves reallocations, not a limit: 50 rows reserve 4096 + 50 * 200 = 14096
  // bytes, and a longer page simply grows.
  page.reserve(4096 + rows_->Size() * 200);
  page += kDocType;
  page +=
      "<html>\n"
      "<head>\n";
  // The shared part neither opens nor closes the head, so each page can add its own script before
  // closing it.
  page += kHeadCommon;
  page +=
      "  <script language=\"JavaScript\">\n"
      "  function graphikEinAus(imgFile, winId){\n"
      "    window.open(imgFile, winId, 'resizable=yes,width=600,height=400');\n"
      "  }\n"
      "  </script>\n"
      "</head>\n"
      "<body>\n\n";
  page += "<h2>\n";
  // With no rows collected there is no row 0 to read; the page then gets an empty heading and no
  // body rows.
  if (rows_->Size() > 0) AppendEscaped(page, (*rows_)[0][Col::Text]);
  page += "</h2>\n<hr size=\"4\">\n<br>\n";

  // True exactly while a table has been started and not yet ended in page. Each branch that opens
  // or closes one must update it, or the tags no longer pair up.
  bool tableOpen = false;
  // Starts at 1 because row 0 is already the heading; this also keeps the look back at row i - 1
  // within the table of rows.
  for (uint32_t i = 1; i < rows_->Size(); ++i) {
    const kav::ReportRow& r = (*rows_)[i];
    // Text alone decides: a row without it gets no cells, whatever its other columns hold. Outside
    // a table the first empty row of a run adds nothing and each further one adds a break, so
    // three in a row give two breaks.
    if (r[Col::Text].empty()) {
      // Between the rows of a table a line break has no place (browsers move it out in
      // front of the table): an empty line there is left out.
      if (!tableOpen && (*rows_)[i - 1][Col::Text].empty()) page += "<br>\n";
      continue;
    }
    if (r.kind == kKindHeaderEntry || r.kind == kKindTestSet) {
      // These rows are plain page text and cannot stand between table rows, so an open table ends
      // first. The next result row starts a new one.
      if (tableOpen) {
        page += "\n</TABLE>\n<br>\n";
        tableOpen = false;
      }
      if (r.kind == kKindHeaderEntry) {
        AppendEscaped(page, r[Col::Text]);
        page += '\t';
        AppendEscaped(page, r[Col::LowLimit]);
      } else {
        page += "<I>";
        AppendEscaped(page, r[Col::Text]);
        page += "</I>";
      }
      page += "<br>\n";
      continue;
    }
    // Opened only when a result row needs it, so a report of headers alone has no empty table.
    // Neighbouring result rows share one table, even with empty rows between them.
    if (!tableOpen) {
      page += kTableOpen;
      tableOpen = true;
    }
    page += "\n<tr>\n  <td>";
    AppendEscaped(page, r[Col::Text]);
    if (r.kind == kKindCondition) {
      page += " <i>";
      AppendEscaped(page, r[Col::Condition]);
      page += "</i>";
    }
    // Each turn closes the cell before it and opens its own, starting with the text cell opened
    // above; the last one is closed after the loop. The order here is the column order of the
    // page.
    for (Col c : {Col::LowLimit, Col::HighLimit, Col::Value, Col::Unit, Col::Verdict}) {
      page += "</td>\n  <td>";
      if (r[c].empty()) {
        page += "---";
      } else {
        AppendEscaped(page, r[c]);
      }
    }
    page += "</td>\n</tr>\n";
  }
  // Needed when the last row with text was a result row, since only a header row closes the table
  // inside the loop.
  if (tableOpen) page += "\n</table>\n<br>\n";
  page += "\n</body>\n</html>\n";
  return page;
}

void ExportHTML::writeReportFile(const std::string& path, const std::string&, const std::string&) {
  // Stays false if building the page throws as well as if the writing fails, so both end in the
  // same message to the operator. The page is complete in memory before WriteExportFile is called,
  // so a failure while building leaves the target file untouched.
  bool written = false;
  try {
    std::string text;
    kav::AppendTextMode(text, BuildPage());
    written = kav::WriteExportFile(path, text);
  } catch (const std::exception& e) {
    kav::Trace("HtmlReport: export failed: %s\n", e.what());
  }
  // Reported like the text and XML exports, so a page that was never written does
  // not pass for saved.
  if (!written) kav::ReportExportWriteError();
}

void ExportHTML::writeFrameFile(const std::string& path, const std::string& directory, const std::string& name) {
  // Both parts end up inside quoted src attributes, so they are escaped for that place before
  // being formatted in.
  const std::string dir = AttributeText(directory), base = AttributeText(name);
  std::string page =
      "<html>\n"
      " <head>\n"
      "  <meta name=\"description\" content=\"kavRo Messbericht\">\n"
      "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\n"
      "  <title>kavRo Messbericht</title>\n</head>\n"
      "    <frameset cols=\"230,*\">\n";
  // With directory out and name r1 the two frames load out\r1_toc.htm and out\r1_rep.htm. The
  // contents frame targets the name main, which the second frame must keep, or links followed in
  // the contents would not open beside it.
  page += kav::Format(
      "        <frame name=\"contents\" target=\"main\" marginwidth=\"0\" marginheight=\"0\" scrolling=\"auto\" "
      "src=\"%s\\%s_toc.htm\">\n",
      dir.c_str(), base.c_str());
  page += kav::Format(
      "        <frame name=\"main\" src=\"%s\\%s_rep.htm\" scrolling=\"auto\" marginwidth=\"10\" marginheight=\"0\">\n",
      dir.c_str(), base.c_str());
  page +=
      "    </frameset>\n"
      "    <noframes>\n"
      "      <body topmargin=\"0\" leftmargin=\"0\">\n"
      "         <p>This HTML-page needs frames!</p>\n"
      "      </body>\n"
      "    </noframes>\n"
      "</html>";
  WritePage(path, page);
}

void ExportHTML::writeHeaderFile(const std::string& path, const std::string&, const std::string&) {
  // A fixed page in which only the path varies. The literal does not pass through AppendEscaped,
  // so special characters in it, like the ampersand in the alt text, have to be written as
  // entities by hand.
  WritePage(path,
            "<html>\n"
            "<head>\n"
            "<meta http-equiv=\"Content-Language\" content=\"cs\">\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\n"
            "<title>Head Messbericht</title>\n"
            "<base target=\"contents\">\n"
            "</head>\n"
            "<body bgproperties=\"fixed\" background=\"images/rough.gif\" leftmargin=\"20\">\n"
            "<div align=\"center\">\n"
            "  <center>\n"
            "  <table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
            "bordercolor=\"#111111\" width=\"100%\">\n"
            "    <tr>\n"
            "      <td width=\"35%\" align=\"left\" style=\"padding-left: 60\">\n"
            "      <img border=\"0\" align=\"middle\" src=\"Kavro.ICO\" width=\"60\" height=\"60\"></td>\n"
            "      <td width=\"55%\" align=\"center\">\n"
            "      <img border=\"0\" align=\"middle\" src=\"QNLOGO.BMP\" width=\"577\" height=\"58\" align=\"middle\" "
            "alt=\"Q&amp;N\"></td>\n"
            "    </tr>\n"
            "    </table>\n"
            "  </center>\n"
            "</div>\n"
            "<h1>Messbericht</h1>\n"
            "</body>\n"
            "</html>\n");
}

void ExportHTML::writeContentFile(const std::string& path, const std::string&, const std::string&) {
  std::string page(kDocType);
  page +=
      "<html>\n"
      "  <script language=\"JavaScript\">\n"
      "  function setBGColor()\n"
      "  {\n"
      "       document.body.bgColor = \"lightgrey\";  // 0xF1F1F1\n"
      "  }\n"
      "  </script>\n"
      "<head>\n";
  page += kHeadCommon;
  page +=
      "</head>\n"
      "<body onload=\"setBGColor()\" onclick=\"setBGColor()\">\n"
      "<br>\n"
      "<left><a name=\"#ReportItems\"></a><h3> TABLE OF CONTENTS</h3></left>\n"
      "<ol>\n"
      "</ol>\n"
      "</body>\n"
      "</html>\n";
  WritePage(path, page);
}

void ExportHTML::writeShowAnnexFile(const std::string& path, const std::string&, const std::string&) {
  std::string page(kDocType);
  page +=
      "<html>\n"
      "<head>\n";
  page += kHeadCommon;
  page +=
      "  <script language=\"JavaScript\">\n"
      "function DecodeString (Url){\n"
      "  Args=new Array();\n"
      "  var DecodeUrl;\n"
      "  var PomUrl, PomArgs, PomArg;\n"
      "  Url = Url.toString();\n"
      "  DecodeUrl = Url.split ('?');\n"
      "  if (DecodeUrl.length>1 && DecodeUrl[1].length>0){\n"
      "      PomUrl = DecodeUrl[1];\n"
      "      PomArgs = PomUrl.split ('&');\n"
      "      for (var i=0; i<PomArgs.length; i++){\n"
      "         PomArg = PomArgs[i].split('=');\n"
      "          Args[i] = unescape(PomArg[1]);\n"
      "      }\n"
      "    }\n"
      "    return (Args);\n"
      " }\n\n"
      "  function rszTo()\n"
      "  {\n"
      "     var Arguments = DecodeString(document.location);\n"
      "    top.resizeTo(800,600);\n"
      "    top.focus();\n\n"
      "    document.write(\"<img src='\"+Arguments[0]+\"' alt='\"+Arguments[1]+\"' width='800' height='600' >\")\n"
      "    document.write(\"<h3>\",Arguments[1],\"<br>\",Arguments[0],\"</H3>\");\n"
      "  }\n"
      "  </script>\n"
      "</head>\n"
      "<body onload=\"rszTo()\">\n"
      "</body>\n"
      "</html>\n";
  WritePage(path, page);
}

void ExportHTML::writeRTIAnker(std::ostream* out, int index, const std::string& text) {
  // Without a stream the call does nothing.
  if (out == nullptr) return;
  std::string escaped;
  AppendEscaped(escaped, text);
  // The visible number wraps at the top of int, as the original's did, without overflow.
  const int visible = static_cast<int>(static_cast<unsigned>(index) + 1u);
  std::string line;
  // Index 0 with the text A<B gives the anchor RTI_0 and the heading "  1. A&lt;B": the name keeps
  // the index, while the reader's count starts at 1 and is padded to three places.
  kav::AppendTextMode(line, kav::Format(RTIAnkerFormat, index, visible, escaped.c_str()));
  // An unformatted write of a known length, so width or fill settings left on the caller's stream
  // do not alter the line.
  out->write(line.data(), static_cast<std::streamsize>(line.size()));
}
