// Interop of the office exports: LibreOffice reads the .xlsx and .docx files back, and their zipped XML holds what the calls put.
#include <gtest/gtest.h>
#include <zip.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ExportExcel.h"
#include "ExportWord.h"
#include "OfficeTestSupport.h"
#include "ReportScript.h"
#include "kav/Codepage.h"
#include "kav/Files.h"

extern char** environ;

namespace kav::test {
namespace {

using automation::CallRecord;
using automation::VarType;

// One member of a zip archive; empty when it is missing.
std::string ZipMember(const std::string& archive, const char* name) {
  int error = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (z == nullptr) {
    ADD_FAILURE() << "cannot open " << archive << " as a zip archive";
    return {};
  }
  std::string data;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z, name, 0, &st) == 0) {
    zip_file_t* f = zip_fopen(z, name, 0);
    if (f != nullptr) {
      data.resize(st.size);
      if (zip_fread(f, data.data(), st.size) != static_cast<zip_int64_t>(st.size)) data.clear();
      zip_fclose(f);
    }
  }
  zip_close(z);
  EXPECT_FALSE(data.empty()) << name << " in " << archive;
  return data;
}

// The value of attribute `name` in the start tag that begins at `tag`.
std::string Attribute(const std::string& xml, size_t tag, const std::string& name) {
  const size_t end = xml.find('>', tag);
  const std::string key = " " + name + "=\"";
  const size_t at = xml.find(key, tag);
  if (at == std::string::npos || at > end) return {};
  const size_t from = at + key.size();
  return xml.substr(from, xml.find('"', from) - from);
}

// The start tags named `element` between `from` and the end of `section`.
std::vector<size_t> Tags(const std::string& xml, const std::string& section, const std::string& element) {
  std::vector<size_t> tags;
  const size_t begin = xml.find("<" + section);
  const size_t end = xml.find("</" + section + ">", begin);
  for (size_t at = xml.find("<" + element, begin); at < end; at = xml.find("<" + element, at + 1)) {
    const char next = xml[at + element.size() + 1];
    if (next == ' ' || next == '>' || next == '/') tags.push_back(at);
  }
  return tags;
}

// How one start of an outside tool ended.
struct ToolRun {
  bool started = false;
  int exitCode = -1;    // when it exited
  int signal = 0;       // the signal that ended it, itself or (128 + n) through the launcher scripts that start it
  bool openedFile = false;  // it opened the file it was given
};

// Runs `args` (the program first) with `env`, watching whether it opens `file`: the kernel queues the open as it
// happens, so once the tool has ended the queue says whether it got as far as our file.
ToolRun RunWatching(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& file) {
  ToolRun run;
  std::vector<std::string> a = args, e = env;
  std::vector<char*> argv, envp;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, file.c_str(), IN_OPEN) < 0) {
    ADD_FAILURE() << "cannot watch " << file << ": " << std::strerror(errno);
    if (watch >= 0) ::close(watch);
    return run;
  }
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    ::close(watch);
    return run;
  }
  run.started = true;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
    if (run.exitCode > 128 && run.exitCode <= 128 + 64) run.signal = run.exitCode - 128;
  }
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->mask & IN_OPEN) run.openedFile = true;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  return run;
}

// Runs `program` (LibreOffice, or a stand-in in the tests of this rule) headless with a profile of its own,
// converting `file` into `outDir`; its exit code, -1 when it did not exit. A start that is killed before it opened
// our file (LibreOffice aborts at its start now and then while others run on the machine) says nothing about the
// file: it is started once more, with a fresh profile, and `log` says so. A crash once it opened the file fails.
int ConvertWith(const std::string& program, const std::string& file, const std::string& filter,
                const std::string& outDir, const std::string& profile, std::string* log = nullptr) {
  // A locale with a decimal point, whatever the machine's is.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LC_ALL=", 0) != 0 && entry.rfind("LANG=", 0) != 0 && entry.rfind("LANGUAGE=", 0) != 0) env.push_back(entry);
  }
  env.push_back("LC_ALL=C.UTF-8");
  env.push_back("LANG=C.UTF-8");
  ToolRun run;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string ownProfile = attempt == 0 ? profile : profile + "-again";
    run = RunWatching({program, "-env:UserInstallation=file://" + ownProfile, "--headless", "--norestore",
                       "--convert-to", filter, "--outdir", outDir, file},
                      env, file);
    if (!run.started || run.signal == 0 || run.openedFile || attempt == 1) break;
    const std::string line = "[ restart  ] " + program + " was ended by signal " + std::to_string(run.signal) +
                             " before it opened " + file + "; started once more with a fresh profile\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    if (log) *log += line;
  }
  if (run.signal != 0 && log)
    *log += program + " was ended by signal " + std::to_string(run.signal) +
            (run.openedFile ? " after it opened " : " before it opened ") + file + "\n";
  return run.signal == 0 ? run.exitCode : -1;
}

int Convert(const std::string& file, const std::string& filter, const std::string& outDir, const std::string& profile) {
  std::string log;
  const int code = ConvertWith(KAV_SOFFICE, file, filter, outDir, profile, &log);
  if (code != 0 && !log.empty()) ADD_FAILURE() << log;
  return code;
}

// A start of the converter killed before it opened our file is made once more; one killed on our file, or one that
// failed without a crash, is not. Stand-in converters (shell scripts) count their starts in a file of their own.
TEST(OfficeToolStart, IsMadeOnceMoreOnlyWhenItCrashedBeforeItOpenedTheFile) {
  // What a stand-in does at its first and at its later starts.
  const char* const kAbortAtStart = "kill -ABRT $$";
  const char* const kAbortOnFile = "cat \"$file\" >/dev/null; kill -ABRT $$";
  const char* const kLauncherAbort = "exit 134";  // a launcher script passing its child's SIGABRT on
  const char* const kConverts = "cat \"$file\" >/dev/null; exit 0";
  const char* const kRefuses = "exit 1";
  struct Case {
    const char* name;
    const char* first;
    const char* later;
    int starts;
    int code;
    const char* logged;  // a text the log holds, or null for an empty log
  } cases[] = {
      {"aborted at its start, then converts", kAbortAtStart, kConverts, 2, 0, "started once more"},
      {"ended 128 + 6 through its launcher at its start", kLauncherAbort, kConverts, 2, 0, "by signal 6 before"},
      {"aborts at every start: made once more only", kAbortAtStart, kAbortAtStart, 2, -1, "by signal 6 before it"},
      {"aborted on our file", kAbortOnFile, kConverts, 1, -1, "by signal 6 after it opened"},
      {"refuses without a crash", kRefuses, kConverts, 1, 1, nullptr},
      {"converts at once", kConverts, kAbortAtStart, 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string tool = folder.File("convert.sh");
    const std::string starts = folder.File("starts");
    const std::string script = std::string("#!/bin/sh\nulimit -c 0\nfor file; do :; done\necho started >> '") + starts +
                               "'\nif [ \"$(wc -l < '" + starts + "')\" -eq 1 ]; then " + c.first + "; else " +
                               c.later + "; fi\n";
    ASSERT_TRUE(WriteFileAtomic(tool, script));
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const std::string input = folder.File("report.docx");
    ASSERT_TRUE(WriteFileAtomic(input, "our file"));
    std::string log;
    EXPECT_EQ(ConvertWith(tool, input, "txt", folder.File("out"), folder.File("profile"), &log), c.code);
    std::string counted;
    ASSERT_TRUE(ReadFile(starts, counted));
    EXPECT_EQ(std::count(counted.begin(), counted.end(), '\n'), c.starts);
    if (c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else EXPECT_EQ(log, "");
  }
}

// Comma-separated lines (UTF-8, filter options 44,34,76) with '"'-quoted fields, as LibreOffice writes them.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !rows.back().empty()) {
    rows.back().push_back(field);
  } else {
    rows.pop_back();
  }
  return rows;
}

std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

class OfficeInterop : public OfficeExportTest {
protected:
  explicit OfficeInterop(automation::Host& host) : OfficeExportTest(host) {}
  void SetUp() override {
    OfficeExportTest::SetUp();
    profile_ = folder_.File("lo-profile");
    outDir_ = folder_.File("converted");
  }
  bool HaveOffice() const { return std::string(KAV_SOFFICE).size() > 0 && FileExists(KAV_SOFFICE); }

  std::string profile_;
  std::string outDir_;
};

class XlsxInterop : public OfficeInterop {
protected:
  XlsxInterop() : OfficeInterop(ExportExcel::Automation()) {}

  // The cells the calls put, as a spreadsheet shows them: texts as they are, numbers in the general
  // format, or with two decimals where the number format put says so.
  std::map<std::string, std::string> PutCells() const {
    std::map<std::string, std::string> cells;
    std::map<uint32_t, std::string> ranges;
    std::map<std::string, double> twoDecimals;
    for (const CallRecord& r : host_.CallLog()) {
      if (r.type == "Worksheet" && r.member == "Range") ranges[r.resultObject] = r.args.at(0).Text();
      if (r.type == "Range" && r.member == "NumberFormat") {
        EXPECT_EQ(r.args.at(0).Text(), "###0.00");
        const std::string& cell = ranges.at(r.object);
        char number[64];
        std::snprintf(number, sizeof number, "%.2f", twoDecimals.at(cell));
        cells[cell] = number;
      }
      if (r.type != "Range" || r.member != "Value") continue;
      const auto& v = r.args.at(0);
      char number[64];
      switch (v.Type()) {
        case VarType::String: cells[ranges.at(r.object)] = Utf8(v.Text()); break;
        case VarType::I4: cells[ranges.at(r.object)] = std::to_string(v.Int()); break;
        default:
          std::snprintf(number, sizeof number, "%.10g", v.ToDouble());
          cells[ranges.at(r.object)] = number;
          twoDecimals[ranges.at(r.object)] = v.ToDouble();
          break;
      }
    }
    return cells;
  }
};

TEST_F(XlsxInterop, StoresTextsAsStringsNumbersAsNumbersAndTheTitleFont) {
  ExportExcel e;
  PlayReportScript(e, 0);
  const std::string file = OnlyWrittenFile();
  const std::string sheet = ZipMember(file, "xl/worksheets/sheet1.xml");
  std::map<std::string, size_t> cellTags;
  for (size_t tag : Tags(sheet, "sheetData", "c")) cellTags[Attribute(sheet, tag, "r")] = tag;

  // Texts are shared strings, numbers have no type and their value in <v>.
  struct Case {
    const char* cell;
    const char* type;
    const char* value;  // the <v> of a number
  };
  const Case cases[] = {{"A1", "s", nullptr},   {"B19", "s", nullptr}, {"C19", "s", nullptr}, {"F19", "s", nullptr},
                        {"D19", "", "32.51"},   {"B23", "", "-100"},   {"D23", "", "-62"},    {"D21", "", "3"},
                        {"D35", "", "-106.25"}, {"B31", "s", nullptr}, {"B11", "s", nullptr}};
  for (const Case& c : cases) {
    ASSERT_TRUE(cellTags.count(c.cell)) << c.cell;
    const size_t tag = cellTags[c.cell];
    EXPECT_EQ(Attribute(sheet, tag, "t"), c.type) << c.cell;
    if (c.value != nullptr) {
      const size_t v = sheet.find("<v>", tag);
      EXPECT_EQ(sheet.substr(v + 3, sheet.find("</v>", v) - v - 3), c.value) << c.cell;
    }
  }
  // The unit cells put as empty texts stay empty: no cell in the file.
  EXPECT_FALSE(cellTags.count("E18"));

  // A1's style points at a bold 20-point font; a plain cell keeps the default font.
  const std::string styles = ZipMember(file, "xl/styles.xml");
  const auto xfs = Tags(styles, "cellXfs", "xf");
  const auto fonts = Tags(styles, "fonts", "font");
  auto fontOf = [&](const char* cell) {
    const std::string s = Attribute(sheet, cellTags.at(cell), "s");
    const size_t xf = xfs.at(s.empty() ? 0 : std::stoul(s));
    const size_t font = fonts.at(std::stoul(Attribute(styles, xf, "fontId")));
    return styles.substr(font, styles.find("</font>", font) - font);
  };
  const std::string title = fontOf("A1");
  EXPECT_NE(title.find("<b/>"), std::string::npos) << title;
  EXPECT_NE(title.find("<sz val=\"20\"/>"), std::string::npos) << title;
  EXPECT_EQ(title.find("<i/>"), std::string::npos) << title;
  const std::string heading = fontOf("A16");
  EXPECT_NE(heading.find("<i/>"), std::string::npos) << heading;
  EXPECT_NE(heading.find("<sz val=\"8\"/>"), std::string::npos) << heading;
  const std::string plain = fontOf("A19");
  EXPECT_EQ(plain.find("<b/>"), std::string::npos) << plain;
  EXPECT_NE(plain.find("<sz val=\"11\"/>"), std::string::npos) << plain;

  // A double keeps its whole value and shows two decimals, as the report draws it (1.234 as 1.23, the limit 5
  // as 5.00); an integer and a text keep the general format.
  const auto numFmts = Tags(styles, "numFmts", "numFmt");
  auto formatOf = [&](const char* cell) -> std::string {
    const std::string s = Attribute(sheet, cellTags.at(cell), "s");
    const std::string id = Attribute(styles, xfs.at(s.empty() ? 0 : std::stoul(s)), "numFmtId");
    if (id.empty() || id == "0") return "General";
    for (size_t f : numFmts) {
      if (Attribute(styles, f, "numFmtId") == id) return Attribute(styles, f, "formatCode");
    }
    return "built-in " + id;
  };
  const std::pair<const char*, const char*> formats[] = {
      {"D28", "###0.00"}, {"B24", "###0.00"}, {"C28", "###0.00"}, {"D19", "###0.00"},
      {"D23", "General"}, {"B23", "General"}, {"B19", "General"}, {"A19", "General"}};
  for (const auto& [cell, format] : formats) EXPECT_EQ(formatOf(cell), format) << cell;
  const size_t v = sheet.find("<v>", cellTags.at("D28"));
  EXPECT_EQ(sheet.substr(v + 3, sheet.find("</v>", v) - v - 3), "1.234");
}

// Each column is as wide as what it has to show itself, so that no heading and no name beside a
// value is cut; a text with empty cells to its right runs on over them (the title, a section
// heading, the verdicts at the end of a row) and a column of short values keeps the default.
TEST_F(XlsxInterop, SizesEachColumnToWhatItHasToShow) {
  ExportExcel e;
  PlayReportScript(e, 0);
  const std::string sheet = ZipMember(OnlyWrittenFile(), "xl/worksheets/sheet1.xml");
  std::map<int, double> widths;  // by column, A = 1
  for (size_t tag : Tags(sheet, "cols", "col")) {
    for (int c = std::stoi(Attribute(sheet, tag, "min")); c <= std::stoi(Attribute(sheet, tag, "max")); ++c)
      widths[c] = std::stod(Attribute(sheet, tag, "width"));
  }
  constexpr double kDefault = 8.43;
  auto width = [&widths](int column) { return widths.count(column) ? widths.at(column) : kDefault; };
  // The longest text of a column with a value beside it, and the least width that shows it
  // (in widths of a digit; capitals and wide letters take more, narrow ones less).
  struct Case {
    int column;
    const char* text;
    double least;
  } cases[] = {{1, "Long test name without any colon that runs well past the limit column", 55.0},
               {2, "Lower Limit", 10.0},
               {3, "Upper Limit", 10.0},
               {4, "Measured Value", 13.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_GE(width(c.column), c.least);
    EXPECT_LE(width(c.column), 1.5 * static_cast<double>(std::strlen(c.text)) + 2.0) << "not much wider";
  }
  EXPECT_EQ(width(5), kDefault) << "units";
  EXPECT_EQ(width(6), kDefault) << "the verdicts run on to the right";
}

TEST_F(XlsxInterop, LibreOfficeReadsTheCellsTheReportPut) {
  if (!HaveOffice()) GTEST_SKIP() << "soffice is not installed";
  for (uint32_t flags : {0u, static_cast<uint32_t>(ExportVerdictOnly)}) {
    host_.Reset();
    ExportExcel e;
    PlayReportScript(e, flags);
    const std::string file = OnlyWrittenFile();
    ASSERT_EQ(Convert(file, "csv:Text - txt - csv (StarCalc):44,34,76", outDir_, profile_), 0);
    std::string csv;
    ASSERT_TRUE(ReadFile(outDir_ + "/" + std::filesystem::path(file).stem().string() + ".csv", csv));
    const auto rows = ParseCsv(csv);
    std::map<std::string, std::string> read;
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        if (!rows[r][c].empty()) read[std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1)] = rows[r][c];
      }
    }
    std::map<std::string, std::string> put = PutCells();
    for (auto it = put.begin(); it != put.end();) it = it->second.empty() ? put.erase(it) : std::next(it);
    for (const auto& [cell, text] : put) EXPECT_EQ(read[cell], text) << cell << ", flags " << flags;
    for (const auto& [cell, text] : read) EXPECT_TRUE(put.count(cell)) << "unexpected " << cell << " = " << text;
  }
}

class DocxInterop : public OfficeInterop {
protected:
  DocxInterop() : OfficeInterop(ExportWord::Automation()) {}

  // The document's paragraphs as the calls wrote them: the pieces joined and split at
  // the line feeds, in UTF-8, without the control characters a document cannot hold.
  std::vector<std::string> WrittenLines() const {
    std::string text;
    for (const CallRecord& r : host_.CallLog()) {
      if (r.type == "Range" && r.member == "Text") text += r.args.at(0).Text();
    }
    std::vector<std::string> lines(1);
    for (char c : text) {
      // A line break inside a paragraph is a line of the text as well.
      if (c == '\n' || c == '\x0B') {
        lines.emplace_back();
      } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
        lines.back() += c;
      }
    }
    for (auto& l : lines) l = Utf8(l);
    return lines;
  }
};

TEST_F(DocxInterop, SetsTheFiveTabStopsOnEveryParagraphAndTheFonts) {
  ExportWord e;
  PlayReportScript(e, 0);
  const std::string doc = ZipMember(OnlyWrittenFile(), "word/document.xml");
  const auto paragraphs = Tags(doc, "w:body", "w:p");
  ASSERT_EQ(paragraphs.size(), 46u);  // 45 rows and the document's final paragraph
  for (size_t p : paragraphs) {
    const std::string para = doc.substr(p, doc.find("</w:p>", p) - p);
    std::vector<std::string> stops;
    for (size_t t = para.find("<w:tab "); t != std::string::npos; t = para.find("<w:tab ", t + 1)) {
      stops.push_back(Attribute(para, t, "w:val") + " " + Attribute(para, t, "w:pos"));
    }
    EXPECT_EQ(stops, (std::vector<std::string>{"left 2830", "left 3962", "left 5094", "left 6226", "left 7358"})) << para;
  }
  const std::string title = doc.substr(paragraphs[0], paragraphs[1] - paragraphs[0]);
  EXPECT_NE(title.find("<w:r><w:rPr><w:b/><w:bCs/><w:sz w:val=\"40\"/><w:szCs w:val=\"40\"/></w:rPr>"
                       "<w:t xml:space=\"preserve\">Measurement Report</w:t></w:r>"),
            std::string::npos)
      << title;
  EXPECT_NE(doc.find("<w:i/><w:iCs/><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr><w:t xml:space=\"preserve\">"
                     "EDGE &amp; WCDMA &lt;Tests&gt;</w:t>"),
            std::string::npos);
  EXPECT_NE(doc.find("J\xC3\xB6rg M\xC3\xBCller &amp; Co &lt;QA&gt;"), std::string::npos);
  EXPECT_EQ(doc.find('\x01'), std::string::npos);
  EXPECT_EQ(doc.find('\x07'), std::string::npos);
}

// A program on the search path, or "" when there is none.
std::string OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t from = 0; from <= folders.size();) {
    const size_t end = std::min(folders.find(':', from), folders.size());
    const std::string candidate = folders.substr(from, end - from) + "/" + name;
    if (end > from && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    from = end + 1;
  }
  return {};
}

// One word of a PDF page and where it stands, in points from the page's top left corner.
struct PdfWord {
  double xMin, yMin;
  std::string text;
};

// The words of a PDF file as pdftotext finds them, all pages in one list.
std::vector<PdfWord> PdfWords(const std::string& pdftotext, const std::string& pdf) {
  std::vector<PdfWord> words;
  const std::string command = "'" + pdftotext + "' -bbox '" + pdf + "' -";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return words;
  std::string html;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) html.append(buffer, n);
  EXPECT_EQ(::pclose(out), 0) << command;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t text = html.find('>', at) + 1;
    std::string word = html.substr(text, html.find("</word>", text) - text);
    for (const auto& [entity, c] : {std::pair<std::string, char>{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'},
                                    {"&apos;", '\''}, {"&amp;", '&'}}) {
      for (size_t e = word.find(entity); e != std::string::npos; e = word.find(entity, e + 1)) word.replace(e, entity.size(), 1, c);
    }
    words.push_back({std::stod(Attribute(html, at, "xMin")), std::stod(Attribute(html, at, "yMin")), word});
  }
  return words;
}

// What the operator sees: every verdict of the rendered document stands at the fifth tab stop, under the "P/F"
// heading, also in the rows whose name is too long for the first column (which wraps), and the limits of such a
// row at the first stop, under their heading.
TEST_F(DocxInterop, EveryCellStandsAtItsOwnTabStopHoweverLongTheName) {
  if (!HaveOffice()) GTEST_SKIP() << "soffice is not installed";
  const std::string pdftotext = OnPath("pdftotext");
  if (pdftotext.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  ExportWord e;
  PlayReportScript(e, 0);
  const std::string file = OnlyWrittenFile();
  ASSERT_EQ(Convert(file, "pdf", outDir_, profile_), 0);
  const auto words = PdfWords(pdftotext, outDir_ + "/" + std::filesystem::path(file).stem().string() + ".pdf");
  ASSERT_FALSE(words.empty());
  constexpr double kLeftMargin = 1417 / 20.0;  // the new document's margin, in points
  constexpr double kVerdictStop = kLeftMargin + 367.9;
  constexpr double kLowLimitStop = kLeftMargin + 141.5;
  int verdicts = 0;
  for (const PdfWord& w : words) {
    if (w.text == "P/F" || w.text == "Passed" || w.text == "Failed" || w.text == "Invalid" || w.text == "Not") {
      EXPECT_NEAR(w.xMin, kVerdictStop, 1.0) << w.text << " at y " << w.yMin;
      ++verdicts;
    }
  }
  EXPECT_EQ(verdicts, 21);  // the heading and the 20 verdicts besides the two "NAN"s
  // The limits of the rows with a name of two and of three lines.
  int limits = 0;
  for (const PdfWord& w : words) {
    if (w.text == "-1.50" || w.text == "&lt;") {
      EXPECT_NEAR(w.xMin, kLowLimitStop, 1.0) << w.text << " at y " << w.yMin;
      ++limits;
    }
  }
  EXPECT_EQ(limits, 2);
}

TEST_F(DocxInterop, LibreOfficeReadsTheLinesTheReportWrote) {
  if (!HaveOffice()) GTEST_SKIP() << "soffice is not installed";
  for (uint32_t flags : {0u, static_cast<uint32_t>(ExportNoLimits)}) {
    host_.Reset();
    ExportWord e;
    PlayReportScript(e, flags);
    const std::string file = OnlyWrittenFile();
    ASSERT_EQ(Convert(file, "txt:Text (encoded):UTF8", outDir_, profile_), 0);
    std::string text;
    ASSERT_TRUE(ReadFile(outDir_ + "/" + std::filesystem::path(file).stem().string() + ".txt", text));
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte-order mark
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      if (text[i] == '\n') {
        lines.emplace_back();
      } else {
        lines.back() += text[i];
      }
    }
    auto written = WrittenLines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    while (!written.empty() && written.back().empty()) written.pop_back();
    ASSERT_EQ(lines.size(), written.size()) << "flags " << flags;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], written[i]) << "line " << i << ", flags " << flags;
  }
}

}  // namespace
}  // namespace kav::test
