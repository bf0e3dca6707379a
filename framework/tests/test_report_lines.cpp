// Tests of the report lines: visibility by view mode, the value column, limits, symbols, rules and export forwarding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "kav/ExportData.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"
#include "kav/Module.h"
#include "kav/ReportSurface.h"
#include "kav/SubModuleLink.h"
#include "kav/TestItems.h"

namespace {

namespace fs = std::filesystem;
using kav::Format;

// COLORREF hex texts as the recording surface writes them.
constexpr const char* kGreen = "008000";
// The digits run blue, green, red, so 000080 is a half-bright red and 800000 a half-bright blue.
constexpr const char* kRed = "000080";
constexpr const char* kGrey = "808080";
constexpr const char* kDarkBlue = "800000";

// Overloads choose the notation by argument type, so a log line shows which ShowResult form was
// called: a bool limit reads "true", an int limit "1". Texts are quoted so that null and an empty
// text stay distinct.
std::string Arg(const char* s) { return s ? Format("'%s'", s) : "null"; }
std::string Arg(bool b) { return b ? "true" : "false"; }
std::string Arg(int i) { return Format("%d", i); }
std::string Arg(double d) { return Format("%g", d); }

// An exporter that writes down every line it is handed. The bool-verdict forms are
// deliberately not recorded: the report lines must never call them.
class RecordingExporter : public ExportData {
public:
  using ExportData::ShowResult;
  std::vector<std::string> log;

// The macro stamps out one override for each combination of low limit, high limit and value type
// that takes an unsigned char verdict. "override" makes the build fail if such a form disappears
// from ExportData. Verdict and state are promoted to int when passed on, so %d prints them as
// numbers.
#define KAV_RECORD_RESULT(L, H, V)                                                                               \
  void ShowResult(uint32_t row, L lo, H hi, V value, const char* unit, unsigned char verdict, unsigned char state) \
      override {                                                                                                 \
    log.push_back(Format("result %u ", row) + Arg(lo) + " " + Arg(hi) + " " + Arg(value) + " " + Arg(unit) +    \
                  Format(" %d %d", verdict, state));                                                             \
  }
  KAV_RECORD_RESULT(const char*, const char*, double)
  KAV_RECORD_RESULT(bool, bool, bool)
  KAV_RECORD_RESULT(bool, bool, int)
  KAV_RECORD_RESULT(bool, bool, double)
  KAV_RECORD_RESULT(int, bool, int)
  KAV_RECORD_RESULT(double, bool, double)
  KAV_RECORD_RESULT(bool, int, int)
  KAV_RECORD_RESULT(bool, double, double)
  KAV_RECORD_RESULT(int, int, int)
  KAV_RECORD_RESULT(double, double, double)
#undef KAV_RECORD_RESULT

  void ShowInvalid(uint32_t row) override { log.push_back(Format("invalid %u", row)); }
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override {
    log.push_back(Format("header %u ", row) + Arg(name) + " " + Arg(value));
  }
  void ShowTestSetHeader(uint32_t row, const char* text) override {
    log.push_back(Format("heading %u ", row) + Arg(text));
  }
  void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) override {
    log.push_back(Format("name %u ", row) + Arg(name) + " " + Arg(condition) + " " + Arg(label));
  }
};

// A 24-bit bottom-up BMP of the given size, all pixels one colour.
void WriteBmp(const fs::path& path, int width, int height) {
  // BMP rows are padded to a multiple of 4 bytes: 20 pixels need 60 and stay at 60, 30 pixels need
  // 90 and become 92. The data size must count the padding, here 92 * 14 = 1288 bytes.
  const int rowBytes = (width * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(rowBytes * height);
  std::string file;
  // The fields are written byte by byte, low byte first, because BMP is little-endian; copying
  // integers from memory would depend on the host.
  auto u16 = [&](uint32_t v) { file.push_back(char(v & 0xFF)), file.push_back(char((v >> 8) & 0xFF)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  file += "BM";
  // The 14-byte file header and the 40-byte info header make 54, which is both the offset of the
  // pixels and the amount added to the data size. A positive height in the info header marks the
  // rows as bottom-up.
  u32(54 + dataSize), u32(0), u32(54);
  u32(40), u32(width), u32(height), u16(1), u16(24), u32(0), u32(dataSize), u32(2835), u32(2835), u32(0), u32(0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < rowBytes; ++x) file.push_back(x < width * 3 ? char(0x40) : char(0));
  FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT macros return from the function they stand in and need it to be void. A failure here
  // ends this helper, not the suite setup that called it.
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

class ReportLines : public ::testing::Test {
protected:
  // The folder is shared by the tests of the suite, since the two symbol files are written once
  // and then only read.
  static inline fs::path folder;

  static void SetUpTestSuite() {
    // The process id keeps test programs running at the same time from sharing the folder, which
    // one of them would otherwise delete under the other.
    folder = fs::temp_directory_path() / Format("kav_report_lines_%d", static_cast<int>(::getpid()));
    fs::create_directories(folder);
    // The two pictures differ in size, so the size in a logged bitmap call tells which file was
    // drawn.
    WriteBmp(folder / "PASSED1.BMP", 20, 10);
    WriteBmp(folder / "FAILED1.BMP", 30, 14);
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    for (int i = 0; i < 8; ++i) {
      fonts[i].face = Format("F%d", i);
      fonts[i].height = 10 + 2 * i;  // entry 2: 7 units per byte, entry 4: 9 units per byte
      link.Canvas.Fonts[i] = &fonts[i];
    }
    ReportCanvas& c = link.Canvas;
    c.ReportDC = &dc;
    c.LineHeight = 20;
    c.LineOffset = 3;
    c.HeaderNameX = 10;
    c.HeaderValueX = 200;
    const int columns[5] = {300, 380, 460, 560, 640};
    std::copy(columns, columns + 5, c.ResultColumnX);
    c.MarkHeight = -15;
    c.BitmapScale = 1.0;
    c.CurrentLine = 5;
    c.ExportMode = false;
    c.PassedBitmapPath = (folder / "PASSED1.BMP").string();
    c.FailedBitmapPath = (folder / "FAILED1.BMP").string();
    // View mode 0 has no bit set and hides nothing; tests of a restricted view set the bits
    // themselves.
    link.ViewMode = 0;
  }
  // The language is global state outside the fixture, and the test of the German words leaves it
  // switched, so it is put back after each test.
  void TearDown() override { kav::SetLanguage(kav::LangEnglish); }

  // Three things are needed for a line to reach the exporter: export mode, at least one target
  // switch and an exporter to call. Later tests take the switch or the exporter away again to see
  // what remains.
  void StartExport() {
    link.Canvas.ExportMode = true;
    link.ExportDat = true;
    link.ActiveExporter = &exporter;
  }

  std::vector<std::string> Texts() const { return dc.CallsStartingWith("text "); }
  std::vector<std::string> Lines() const { return dc.CallsStartingWith("line "); }
  std::vector<std::string> Bitmaps() const { return dc.CallsStartingWith("bitmap "); }
  // The text drawn centred in the value column (460..560) at line 5 (y = 100).
  static std::string ValueText(const std::string& colour, const std::string& text, int charWidth = 9) {
    // Integer division truncates as the centring does: "1.50 dBm" is 8 * 9 = 72 wide, leaving 28,
    // so it starts at 460 + 14 = 474. A text wider than the column gets a negative remainder and
    // starts left of it. The width counts bytes, not letters.
    const int width = static_cast<int>(text.size()) * charWidth;
    return Format("text %d 100 ", 460 + (100 - width) / 2) + colour + " \"" + text + "\"";
  }

  kav::RecordingSurface dc;
  kav::ReportFont fonts[8];
  SubModuleLink link;
  RecordingExporter exporter;
};

// ---- Visibility by view mode

struct VisibilityCase {
  const char* what;
  std::function<void(SubModuleLink&)> call;
  int advance;      // lines the operation moves on when shown
  int hiddenModes;  // view-mode bits (of 0x1, 0x2, 0x8, 0x10, 0x20) that suppress it
};

TEST_F(ReportLines, EachViewModeBitShowsOrHidesEachKindOfLine) {
  // The verdict needs its cast: a plain int literal would convert equally well to bool and to
  // unsigned char, and the call would be ambiguous. A bare false picks the bool form, which has to
  // hide under the same bits as verdict 0.
  const std::vector<VisibilityCase> cases = {
      {"passed result", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 1.5, "V", (unsigned char)1, 1); }, 1, 0x1 | 0x2},
      {"failed result", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 2.5, "V", (unsigned char)0, 1); }, 1, 0x2},
      {"result without verdict", [](SubModuleLink& l) { l.ShowResult(1, 2, 3, "V", (unsigned char)2, 1); }, 1, 0x1 | 0x2},
      {"failed bool-verdict result", [](SubModuleLink& l) { l.ShowResult(1, 2, 3, "V", false, 1); }, 1, 0x2},
      {"invalid", [](SubModuleLink& l) { l.ShowInvalid(); }, 1, 0x1 | 0x2},
      {"header entry", [](SubModuleLink& l) { l.ShowHeaderEntry("Operator", "Smith"); }, 1, 0},
      {"heading", [](SubModuleLink& l) { l.ShowTestSetHeader("Transmitter", false); }, 1, 0x1 | 0x2},
      {"optional heading", [](SubModuleLink& l) { l.ShowTestSetHeader("Transmitter", true); }, 1,
       0x1 | 0x2 | 0x8 | 0x10 | 0x20},
      {"test name", [](SubModuleLink& l) { l.ShowTestName("Power", "PCL 5", "lbl"); }, 0, 0x2},
      {"rule", [](SubModuleLink& l) { l.ShowSingleLine(); }, 0, 0x2},
  };
  for (const VisibilityCase& tc : cases) {
    // One bit is tried at a time. Bit 0x1 leaves failed results, header entries, names and rules;
    // bit 0x2 leaves header entries alone; the other three bits hide just the optional heading.
    for (int mode : {0, 0x1, 0x2, 0x8, 0x10, 0x20}) {
      SCOPED_TRACE(Format("%s, view mode 0x%X", tc.what, mode));
      dc.Clear();
      link.Canvas.CurrentLine = 5;
      link.ViewMode = mode;
      tc.call(link);
      const bool hidden = (tc.hiddenModes & mode) != 0;
      EXPECT_EQ(dc.Calls().empty(), hidden);
      // A hidden line must not use up space, or the shown ones would be separated by gaps. Names
      // and rules don't advance even when drawn, because they share their line with what follows.
      EXPECT_EQ(link.Canvas.CurrentLine, 5 + (hidden ? 0 : tc.advance));
    }
  }
}

// ---- The value column

struct ValueCase {
  const char* what;
  std::function<void(SubModuleLink&)> call;
  int viewMode;
  const char* colour;
  std::string text;
  const char* symbol;  // expected bitmap log line, or null for none
};

// The verdict column runs from 560 to 640, so its centre is 600: a 20 wide symbol starts at 590
// and a 30 wide one at 585.
constexpr const char* kPassedSymbol = "bitmap 590 100 20 10 (20x10)";
constexpr const char* kFailedSymbol = "bitmap 585 100 30 14 (30x14)";

TEST_F(ReportLines, ValueColumnFollowsStateVerdictAndViewMode) {
  using UC = unsigned char;
  // The cases fix an order of precedence. State 0 or 0xFF wins over verdict and view mode and
  // draws its words in dark blue without a symbol. After that, mode 0x10 replaces the number by
  // the verdict's word. The verdict gives the colour: 1 green, 0 red, other values grey, but dark
  // blue if the limits are texts. A value that is no number keeps its verdict's colour and symbol,
  // unlike state 0xFF.
  const std::vector<ValueCase> cases = {
      {"passed double", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 1.5, "dBm", UC(1), 1); }, 0, kGreen, "1.50 dBm", kPassedSymbol},
      {"failed double", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 2.5, "dBm", UC(0), 1); }, 0, kRed, "2.50 dBm", kFailedSymbol},
      {"double without verdict", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 2.5, "dBm", UC(7), 1); }, 0, kGrey, "2.50 dBm", nullptr},
      {"not performed, passed", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 1.5, "dBm", UC(1), 0); }, 0, kDarkBlue, "not performed", nullptr},
      {"not performed, failed", [](SubModuleLink& l) { l.ShowResult(1, 2, 3, "dB", UC(0), 0); }, 0x10, kDarkBlue, "not performed", nullptr},
      {"NAN, failed", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 1.5, "dBm", UC(0), 0xFF); }, 0, kDarkBlue, "NAN", nullptr},
      {"NAN, passed", [](SubModuleLink& l) { l.ShowResult(true, 2.0, 1.5, "dBm", UC(1), 0xFF); }, 0x10, kDarkBlue, "NAN", nullptr},
      {"verdicts only, passed", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 1.5, "dBm", UC(1), 1); }, 0x10, kGreen, "passed", kPassedSymbol},
      {"verdicts only, failed", [](SubModuleLink& l) { l.ShowResult(1, 2, 3, "dB", UC(0), 1); }, 0x10, kRed, "failed", kFailedSymbol},
      {"verdicts only, no verdict", [](SubModuleLink& l) { l.ShowResult(1, 2, 3, "dB", UC(2), 1); }, 0x10, kGrey, "", nullptr},
      {"without limits keeps the value", [](SubModuleLink& l) { l.ShowResult(1, 2, 3, "dB", UC(1), 1); }, 0x20, kGreen, "  3 dB", kPassedSymbol},
      {"int 7 dB", [](SubModuleLink& l) { l.ShowResult(true, true, 7, "dB", UC(1), 1); }, 0, kGreen, "  7 dB", kPassedSymbol},
      {"int wider than three", [](SubModuleLink& l) { l.ShowResult(true, true, -1234, "dB", UC(1), 1); }, 0, kGreen, "-1234 dB", kPassedSymbol},
      {"bool passed", [](SubModuleLink& l) { l.ShowResult(true, true, true, "", UC(1), 1); }, 0, kGreen, "passed", kPassedSymbol},
      {"bool failed", [](SubModuleLink& l) { l.ShowResult(true, true, false, "", UC(0), 1); }, 0, kRed, "failed", kFailedSymbol},
      {"bool without verdict", [](SubModuleLink& l) { l.ShowResult(true, true, true, "", UC(3), 1); }, 0, kGrey, "", nullptr},
      {"text limits without verdict", [](SubModuleLink& l) { l.ShowResult("a", "b", 1.5, "V", UC(2), 1); }, 0, kDarkBlue, "1.50 V", nullptr},
      {"text limits passed", [](SubModuleLink& l) { l.ShowResult("a", "b", 1.5, "V", UC(1), 1); }, 0, kGreen, "1.50 V", kPassedSymbol},
      {"bool verdict true", [](SubModuleLink& l) { l.ShowResult(1.0, true, 1.5, "V", true, 1); }, 0, kGreen, "1.50 V", kPassedSymbol},
      {"bool verdict false", [](SubModuleLink& l) { l.ShowResult(true, 2.0, 1.5, "V", false, 1); }, 0, kRed, "1.50 V", kFailedSymbol},
      {"null unit", [](SubModuleLink& l) { l.ShowResult(true, true, 1.5, nullptr, UC(1), 1); }, 0, kGreen, "1.50 ", kPassedSymbol},
      // A number that is none shows as a value without one, in its verdict's colour; a fail stays failed.
      {"+inf, failed", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, HUGE_VAL, "%", UC(0), 1); }, 0, kRed, "NAN", kFailedSymbol},
      {"-inf, failed", [](SubModuleLink& l) { l.ShowResult(true, 2.0, -HUGE_VAL, "dB", UC(0), 1); }, 0, kRed, "NAN", kFailedSymbol},
      {"NaN, no verdict", [](SubModuleLink& l) { l.ShowResult(true, true, std::nan(""), "dB", UC(7), 1); }, 0, kGrey, "NAN", nullptr},
      {"9.91E37, failed", [](SubModuleLink& l) { l.ShowResult(1.0, true, 9.91e37, "dBm", UC(0), 1); }, 0, kRed, "NAN", kFailedSymbol},
      {"-9.9E37, passed", [](SubModuleLink& l) { l.ShowResult(true, true, -9.9e37, "dBm", UC(1), 1); }, 0, kGreen, "NAN", kPassedSymbol},
      {"9.9E37 within text limits", [](SubModuleLink& l) { l.ShowResult("a", "b", 9.9e37, "V", UC(0), 1); }, 0, kRed, "NAN", kFailedSymbol},
      {"code, verdicts only", [](SubModuleLink& l) { l.ShowResult(1.0, 2.0, 9.91e37, "dBm", UC(0), 1); }, 0x10, kRed, "failed", kFailedSymbol},
      {"largest real number", [](SubModuleLink& l) { l.ShowResult(true, true, 9.8e37, "", UC(7), 1); }, 0, kGrey,
       Format("%1.2f ", 9.8e37), nullptr},
  };
  for (const ValueCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    dc.Clear();
    link.Canvas.CurrentLine = 5;
    link.ViewMode = tc.viewMode;
    tc.call(link);
    const std::vector<std::string> texts = Texts();
    // back() on an empty list is undefined, so a call that drew no text has to end the test here.
    ASSERT_FALSE(texts.empty());
    // The value is drawn after the limits, so it is the last text. The 9.8e37 case has 38 digits
    // plus ".00 ", 42 characters or 378 units, and so starts at 460 - 139 = 321, well left of its
    // column.
    EXPECT_EQ(texts.back(), ValueText(tc.colour, tc.text));
    // The whole list is compared, so a second symbol fails as well as a missing one. The null
    // check comes first because a std::string can't be built from a null pointer.
    EXPECT_EQ(Bitmaps(), tc.symbol ? std::vector<std::string>{tc.symbol} : std::vector<std::string>{});
    EXPECT_EQ(link.Canvas.CurrentLine, 6);
  }
}

TEST_F(ReportLines, GermanWordsComeFromTheFrameworkTable) {
  kav::SetLanguage(kav::LangGerman);
  // Verdicts-only mode makes the value column show a word from the string table, so the language
  // change becomes visible there.
  link.ViewMode = 0x10;
  link.ShowResult(1.0, 2.0, 1.5, "dBm", (unsigned char)1, 1);
  EXPECT_EQ(Texts().back(), ValueText(kGreen, "bestanden"));
}

TEST_F(ReportLines, VerdictsOnlyPassedDoubleHasOnlyTheOuterRules) {
  link.ViewMode = 0x10;
  link.ShowResult(1.0, 2.0, 1.5, "dBm", (unsigned char)1, 1);
  // Comparing the complete text log also shows that neither limit was drawn, not even as an empty
  // text.
  EXPECT_EQ(Texts(), std::vector<std::string>{ValueText(kGreen, "passed")});  // limit columns empty
  EXPECT_TRUE(dc.CallsStartingWith("rect ").empty());
  EXPECT_EQ(Bitmaps(), std::vector<std::string>{kPassedSymbol});
  // Columns 300 and 640 bound the table. The rules at 380, 460 and 560 are left out, since without
  // limits there is nothing to separate.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"line 300 97 300 117", "line 640 97 640 117"}));
}

// ---- Limit columns and rules

struct LimitCase {
  const char* what;
  std::function<void(SubModuleLink&)> call;
  std::vector<std::string> limitCalls;  // texts and boxes of the two limit columns, in drawing order
};

TEST_F(ReportLines, LimitColumnsShowNumbersTextsOrGreyBoxes) {
  using UC = unsigned char;
  // Font entry 4 is 9 units per byte; the columns are 300..380 and 380..460, line 5 is y 100.
  const std::string lowBox = "rect 303 100 378 115 fill C0C0C0";
  // A box stands for a limit that doesn't exist, which callers express by passing a bool in its
  // place. It keeps 3 units from the left edge of its column and 2 from the right: 383 to 458
  // within 380..460.
  const std::string highBox = "rect 383 100 458 115 fill C0C0C0";
  // Limits are centred like values but in a column 80 wide: "-1.00 dB" takes 72 and starts at 300
  // + 4 = 304. "NAN" stands without a unit, 27 wide, at 326. The long text has 202 characters,
  // 1818 units, so it starts at 300 - 869 = -569.
  const std::vector<LimitCase> cases = {
      {"double limits", [](SubModuleLink& l) { l.ShowResult(-1.0, 2.5, 1.5, "dB", UC(1), 1); },
       {"text 304 100 000000 \"-1.00 dB\"", "text 388 100 000000 \"2.50 dB\""}},
      {"int limits", [](SubModuleLink& l) { l.ShowResult(-5, 12, 3, "dB", UC(1), 1); },
       {"text 313 100 000000 \" -5 dB\"", "text 393 100 000000 \" 12 dB\""}},
      {"text limits", [](SubModuleLink& l) { l.ShowResult("low", "hi", 1.5, "V", UC(1), 1); },
       {"text 317 100 000000 \"low V\"", "text 402 100 000000 \"hi V\""}},
      {"int low, no high", [](SubModuleLink& l) { l.ShowResult(4, true, 5, "x", UC(1), 1); },
       {"text 317 100 000000 \"  4 x\"", highBox}},
      {"no low, double high", [](SubModuleLink& l) { l.ShowResult(true, 9.5, 5.0, "x", UC(1), 1); },
       {lowBox, "text 393 100 000000 \"9.50 x\""}},
      {"no limits at all", [](SubModuleLink& l) { l.ShowResult(true, true, 5.0, "x", UC(1), 1); }, {lowBox, highBox}},
      {"bool result", [](SubModuleLink& l) { l.ShowResult(true, true, true, "x", UC(0), 1); }, {lowBox, highBox}},
      {"invalid", [](SubModuleLink& l) { l.ShowInvalid(); }, {lowBox, highBox}},
      {"limits that are no numbers", [](SubModuleLink& l) { l.ShowResult(-HUGE_VAL, 9.91e37, 1.5, "dB", UC(0), 1); },
       {"text 326 100 000000 \"NAN\"", "text 406 100 000000 \"NAN\""}},
      // A text longer than the column is drawn whole, starting left of the column.
      {"long text limit", [](SubModuleLink& l) { l.ShowResult(std::string(200, 'x').c_str(), "b", 1.5, "V", UC(1), 1); },
       {"text -569 100 000000 \"" + std::string(200, 'x') + " V\"", "text 406 100 000000 \"b V\""}},
  };
  for (const LimitCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    dc.Clear();
    link.Canvas.CurrentLine = 5;
    tc.call(link);
    std::vector<std::string> limits;
    // Limits are drawn in black and the value in a verdict or state colour, so searching for
    // 000000 between spaces keeps the value out of the list.
    for (const std::string& call : dc.Calls())
      if (call.starts_with("rect ") || (call.starts_with("text ") && call.find(" 000000 ") != std::string::npos))
        limits.push_back(call);
    EXPECT_EQ(limits, tc.limitCalls);
    // All five rules, from 3 above this line's top to 3 above the next one's.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"line 300 97 300 117", "line 380 97 380 117", "line 460 97 460 117",
                                                 "line 560 97 560 117", "line 640 97 640 117"}));
  }
}

TEST_F(ReportLines, WithoutLimitsLeavesLimitColumnsAndInnerRulesOut) {
  // Bit 0x20 drops the limits but keeps the number in the value column, whereas 0x10 replaces it
  // by a word. For the columns and rules checked here the two act alike.
  for (int mode : {0x10, 0x20}) {
    SCOPED_TRACE(mode);
    dc.Clear();
    link.Canvas.CurrentLine = 5;
    link.ViewMode = mode;
    link.ShowResult(true, 2.5, 1.5, "dB", (unsigned char)0, 1);
    link.ShowInvalid();
    EXPECT_TRUE(dc.CallsStartingWith("rect ").empty());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"line 300 97 300 117", "line 640 97 640 117", "line 300 117 300 137",
                                                 "line 640 117 640 137"}));
  }
}

TEST_F(ReportLines, InvalidLineShowsTheWordUnlessVerdictsOnly) {
  link.ShowInvalid();
  EXPECT_EQ(Texts(), std::vector<std::string>{ValueText(kDarkBlue, "invalid")});
  dc.Clear();
  link.Canvas.CurrentLine = 5;
  link.ViewMode = 0x10;
  link.ShowInvalid();
  // Here the text log is empty, while a result without a verdict draws an empty text in the same
  // mode. The line is used up all the same, so the following rows keep their places.
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(link.Canvas.CurrentLine, 6);
}

TEST_F(ReportLines, DrawingRestoresFontAndTextColour) {
  kav::ReportFont own{"Own", 30, 400};
  // The list covers a normal result, one whose state replaces the value, and each kind of text
  // line, since each selects fonts and colours of its own.
  const std::vector<std::function<void()>> calls = {
      [&] { link.ShowResult(1.0, 2.0, 1.5, "V", (unsigned char)1, 1); },
      [&] { link.ShowResult(true, true, true, "V", (unsigned char)0, 0xFF); },
      [&] { link.ShowInvalid(); },
      [&] { link.ShowHeaderEntry("a", "b"); },
      [&] { link.ShowTestSetHeader("h", false); },
      [&] { link.ShowTestName("n", "c", nullptr); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    // Font and colour are set again for every call because the checks at the end of the loop
    // replace them with null and 0.
    dc.SelectFont(&own);
    dc.SetTextColor(kav::Rgb(1, 2, 3));
    calls[i]();
    // Both setters return what was selected before, so the restored values can be read without a
    // separate getter.
    EXPECT_EQ(dc.SelectFont(nullptr), &own);
    EXPECT_EQ(dc.SetTextColor(0), kav::Rgb(1, 2, 3));
  }
}

// ---- Symbols

TEST_F(ReportLines, SymbolIsStretchedByTheScaleAndCentredInTheVerdictColumn) {
  // The scale divides: 20 / 3 and 10 / 3 are cut to 6 and 3, and half of 6 left of centre 600 is
  // 597. A scale below 1 enlarges the symbol accordingly.
  link.Canvas.BitmapScale = 3.0;  // 20x10 becomes 6x3 (truncated)
  link.ShowResult(1.0, 2.0, 1.5, "V", (unsigned char)1, 1);
  EXPECT_EQ(Bitmaps(), std::vector<std::string>{"bitmap 597 100 6 3 (20x10)"});

  dc.Clear();
  link.Canvas.BitmapScale = 0.5;  // 30x14 becomes 60x28
  link.ShowResult(1.0, 2.0, 2.5, "V", (unsigned char)0, 1);
  // The first result moved CurrentLine to 6, hence y 120 here. Doubled to 60, the symbol starts at
  // 600 - 30 = 570.
  EXPECT_EQ(Bitmaps(), std::vector<std::string>{"bitmap 570 120 60 28 (30x14)"});
}

TEST_F(ReportLines, MissingOrBrokenSymbolFileDrawsTheLineWithoutSymbol) {
  // The file begins with the right two letters, so a reader that looked no further would accept
  // it. It is far shorter than the 54 bytes of headers.
  const fs::path broken = folder / "BROKEN.BMP";
  { std::FILE* f = std::fopen(broken.c_str(), "wb"); std::fputs("BM not really", f); std::fclose(f); }
  // The loop changes just the path for passed results. A picture that can't be loaded may cost the
  // symbol, but not the value, its colour or the line it takes.
  for (const std::string& path : {(folder / "NOPE.BMP").string(), broken.string(), std::string()}) {
    SCOPED_TRACE(path);
    dc.Clear();
    link.Canvas.CurrentLine = 5;
    link.Canvas.PassedBitmapPath = path;
    link.ShowResult(1.0, 2.0, 1.5, "V", (unsigned char)1, 1);
    EXPECT_TRUE(Bitmaps().empty());
    EXPECT_EQ(Texts().back(), ValueText(kGreen, "1.50 V"));
    EXPECT_EQ(link.Canvas.CurrentLine, 6);
  }
}

TEST_F(ReportLines, ZeroBitmapScaleDoesNotBlowUpTheSymbol) {
  // Since the size is divided by the scale, zero would make it infinite. The expected result is
  // the natural size, the same as with a scale of 1.
  link.Canvas.BitmapScale = 0.0;
  link.ShowResult(1.0, 2.0, 1.5, "V", (unsigned char)1, 1);
  EXPECT_EQ(Bitmaps(), std::vector<std::string>{"bitmap 590 100 20 10 (20x10)"});
}

// ---- Names, headers, headings, rules

TEST_F(ReportLines, TestNameAndResultShareOneLine) {
  // The name comes first and leaves CurrentLine at 5, so the result that follows lands beside it
  // and then moves the line on.
  link.ShowTestName("Power", "PCL 5", "label");
  link.ShowResult(1.0, 2.0, 1.5, "V", (unsigned char)1, 1);
  const std::vector<std::string> texts = Texts();
  // The count is asserted before the list is indexed; with fewer texts, texts[4] would read past
  // its end.
  ASSERT_EQ(texts.size(), 5u);  // name, condition, two limits, value
  EXPECT_EQ(texts[0], "text 10 100 000000 \"Power\"");
  EXPECT_EQ(texts[1], "text 64 100 000000 \"PCL 5\"");  // after "Power " measured in entry 4 (6 x 9)
  EXPECT_EQ(texts[4], ValueText(kGreen, "1.50 V"));
  EXPECT_EQ(link.Canvas.CurrentLine, 6);
  // The condition is drawn in entry 2, the name in entry 4.
  const std::vector<std::string> fontsUsed = dc.CallsStartingWith("font ");
  EXPECT_EQ(fontsUsed[0], "font F4 18 400");
  EXPECT_EQ(fontsUsed[1], "font F2 14 400");
}

TEST_F(ReportLines, TwoTestNamesOverdrawTheSameLineAndNullConditionIsLeftOut) {
  link.ShowTestName("First", nullptr, nullptr);
  // This form takes a module and a string id and looks the name up, here "failed". A null
  // condition gives no text call at all, in contrast to a header entry, where a null value is
  // drawn as an empty text.
  link.ShowTestName(kav::FrameworkModule(), IDS_FAILED, nullptr, "x");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"text 10 100 000000 \"First\"", "text 10 100 000000 \"failed\""}));
  EXPECT_EQ(link.Canvas.CurrentLine, 5);
}

// In the failed-only view each name first clears its line (up to the rule below it), so that the names of tests
// whose results were all left out do not pile up on it; the other views draw as before.
TEST_F(ReportLines, FailedOnlyViewClearsTheNameLineBeforeEachName) {
  // Bit 0x1 is tried alone and together with 0x8, and so are the views without it, to show that
  // the clearing hangs on that one bit.
  for (int mode : {0x1, 0x9, 0x0, 0x8}) {
    SCOPED_TRACE(mode);
    dc.Clear();
    link.ViewMode = mode;
    link.ShowTestName("First", nullptr, nullptr);
    link.ShowResult(1.0, 2.0, 1.5, "V", (unsigned char)1, 1);  // passed: left out of the failed-only view
    link.ShowTestName("Second", nullptr, nullptr);
    const std::vector<std::string> fills = dc.CallsStartingWith("fill ");
    if (mode & 0x1) {
      // The white area starts at the name column and ends at the last result column, 640 - 10 =
      // 630 wide. It is 17 high, from 100 to 117, where the rule below lies. Both names clear the
      // same line because the passed result between them was left out and did not advance.
      EXPECT_EQ(fills, (std::vector<std::string>{"fill 10 100 630 17 FFFFFF", "fill 10 100 630 17 FFFFFF"}));
      EXPECT_EQ(link.Canvas.CurrentLine, 5);
    } else {
      EXPECT_TRUE(fills.empty());
    }
    link.Canvas.CurrentLine = 5;
  }
}

TEST_F(ReportLines, HeaderEntryNameAndValueInTheirColumnsAndFonts) {
  link.ShowHeaderEntry("Operator", "Smith");
  link.ShowHeaderEntry(kav::FrameworkModule(), IDS_NAN, "v");
  // Both parts are missing here, yet two empty texts are drawn and the line is counted, so a
  // header keeps its layout.
  link.ShowHeaderEntry(kav::FrameworkModule(), 9999, nullptr);  // no such string: empty name
  EXPECT_EQ(Texts(), (std::vector<std::string>{"text 10 100 000000 \"Operator\"", "text 200 100 000000 \"Smith\"",
                                               "text 10 120 000000 \"NAN\"", "text 200 120 000000 \"v\"",
                                               "text 10 140 000000 \"\"", "text 200 140 000000 \"\""}));
  EXPECT_EQ(dc.CallsStartingWith("font ")[0], "font F4 18 400");
  EXPECT_EQ(dc.CallsStartingWith("font ")[1], "font F2 14 400");
  EXPECT_EQ(link.Canvas.CurrentLine, 8);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ReportLines, HeadingAndRule) {
  link.ShowTestSetHeader("Receiver", true);
  link.ShowSingleLine();
  EXPECT_EQ(Texts(), std::vector<std::string>{"text 10 100 000000 \"Receiver\""});
  EXPECT_EQ(dc.CallsStartingWith("font ")[0], "font F2 14 400");
  EXPECT_EQ(Lines(), std::vector<std::string>{"line 10 117 640 117"});
  EXPECT_EQ(link.Canvas.CurrentLine, 6);
}

TEST_F(ReportLines, NoSurfaceDrawsNothingButStillAdvances) {
  link.Canvas.ReportDC = nullptr;
  link.ShowTestName("n", "c", "l");
  link.ShowResult(1.0, 2.0, 1.5, "V", (unsigned char)1, 1);
  link.ShowInvalid();
  link.ShowHeaderEntry("a", "b");
  link.ShowTestSetHeader("h", false);
  link.ShowSingleLine();
  // Result, invalid line, header entry and heading add one each, 5 + 4 = 9; the name and the rule
  // add nothing. The layout must come out the same whether or not there is something to draw on.
  EXPECT_EQ(link.Canvas.CurrentLine, 9);
  EXPECT_TRUE(dc.Calls().empty());
}

// ---- Export

struct ExportCase {
  const char* what;
  std::function<void(SubModuleLink&)> call;
  std::string forwarded;  // empty: nothing is handed to the exporter
  // The two advances differ for headings alone: they take two rows when a target switch is on and
  // one in export mode without a switch.
  int advance;
  int advanceWithoutSwitch;
};

TEST_F(ReportLines, ExportForwardsEveryLineWithCurrentLineAsRow) {
  using UC = unsigned char;
  // The first half passes an unsigned char verdict and the second a bool one. The bool forms must
  // arrive at the exporter through the unsigned char form, as 0 or 1 in the second last place. A
  // rule has no counterpart in an export, so its text is empty.
  const std::vector<ExportCase> cases = {
      {"text limits", [](SubModuleLink& l) { l.ShowResult("lo", "hi", 1.5, "V", UC(2), 1); }, "result 5 'lo' 'hi' 1.5 'V' 2 1", 1, 1},
      {"bool bool bool", [](SubModuleLink& l) { l.ShowResult(true, false, true, "V", UC(1), 1); }, "result 5 true false true 'V' 1 1", 1, 1},
      {"bool bool int", [](SubModuleLink& l) { l.ShowResult(true, true, 7, "dB", UC(1), 1); }, "result 5 true true 7 'dB' 1 1", 1, 1},
      {"bool bool double", [](SubModuleLink& l) { l.ShowResult(true, true, 7.25, "dB", UC(0), 0xFF); }, "result 5 true true 7.25 'dB' 0 255", 1, 1},
      {"int bool int", [](SubModuleLink& l) { l.ShowResult(3, true, 4, "dB", UC(1), 0); }, "result 5 3 true 4 'dB' 1 0", 1, 1},
      {"double bool double", [](SubModuleLink& l) { l.ShowResult(3.5, true, 4.5, "dB", UC(1), 1); }, "result 5 3.5 true 4.5 'dB' 1 1", 1, 1},
      {"bool int int", [](SubModuleLink& l) { l.ShowResult(true, 9, 4, "dB", UC(1), 1); }, "result 5 true 9 4 'dB' 1 1", 1, 1},
      {"bool double double", [](SubModuleLink& l) { l.ShowResult(true, 9.5, 4.5, "dB", UC(1), 1); }, "result 5 true 9.5 4.5 'dB' 1 1", 1, 1},
      {"int int int", [](SubModuleLink& l) { l.ShowResult(1, 9, 4, "dB", UC(1), 1); }, "result 5 1 9 4 'dB' 1 1", 1, 1},
      {"double double double", [](SubModuleLink& l) { l.ShowResult(1.5, 9.5, 4.5, "dB", UC(9), 1); }, "result 5 1.5 9.5 4.5 'dB' 9 1", 1, 1},
      {"bool verdict, text limits", [](SubModuleLink& l) { l.ShowResult("lo", "hi", 1.5, "V", true, 1); }, "result 5 'lo' 'hi' 1.5 'V' 1 1", 1, 1},
      {"bool verdict, bool bool bool", [](SubModuleLink& l) { l.ShowResult(true, true, false, "V", false, 1); }, "result 5 true true false 'V' 0 1", 1, 1},
      {"bool verdict, bool bool int", [](SubModuleLink& l) { l.ShowResult(true, true, 2, "V", true, 1); }, "result 5 true true 2 'V' 1 1", 1, 1},
      {"bool verdict, bool bool double", [](SubModuleLink& l) { l.ShowResult(true, true, 2.5, "V", true, 1); }, "result 5 true true 2.5 'V' 1 1", 1, 1},
      {"bool verdict, int bool int", [](SubModuleLink& l) { l.ShowResult(1, true, 2, "V", false, 1); }, "result 5 1 true 2 'V' 0 1", 1, 1},
      {"bool verdict, double bool double", [](SubModuleLink& l) { l.ShowResult(1.5, true, 2.5, "V", true, 1); }, "result 5 1.5 true 2.5 'V' 1 1", 1, 1},
      {"bool verdict, bool int int", [](SubModuleLink& l) { l.ShowResult(true, 3, 2, "V", true, 1); }, "result 5 true 3 2 'V' 1 1", 1, 1},
      {"bool verdict, bool double double", [](SubModuleLink& l) { l.ShowResult(true, 3.5, 2.5, "V", false, 0); }, "result 5 true 3.5 2.5 'V' 0 0", 1, 1},
      {"bool verdict, int int int", [](SubModuleLink& l) { l.ShowResult(1, 3, 2, "V", true, 1); }, "result 5 1 3 2 'V' 1 1", 1, 1},
      {"bool verdict, double double double", [](SubModuleLink& l) { l.ShowResult(1.5, 3.5, 2.5, "V", true, 1); }, "result 5 1.5 3.5 2.5 'V' 1 1", 1, 1},
      {"invalid", [](SubModuleLink& l) { l.ShowInvalid(); }, "invalid 5", 1, 1},
      {"header entry", [](SubModuleLink& l) { l.ShowHeaderEntry("Date", "today"); }, "header 5 'Date' 'today'", 1, 1},
      {"header entry by id", [](SubModuleLink& l) { l.ShowHeaderEntry(kav::FrameworkModule(), IDS_INVALID, "v"); }, "header 5 'invalid' 'v'", 1, 1},
      {"heading", [](SubModuleLink& l) { l.ShowTestSetHeader("Group", false); }, "heading 5 'Group'", 2, 1},
      {"optional heading", [](SubModuleLink& l) { l.ShowTestSetHeader("Group", true); }, "heading 5 'Group'", 2, 1},
      {"test name", [](SubModuleLink& l) { l.ShowTestName("Power", "PCL 5", "P5"); }, "name 5 'Power' 'PCL 5' 'P5'", 0, 0},
      {"test name without condition", [](SubModuleLink& l) { l.ShowTestName("Power", nullptr, nullptr); }, "name 5 'Power' null null", 0, 0},
      {"rule", [](SubModuleLink& l) { l.ShowSingleLine(); }, "", 0, 0},
  };
  StartExport();
  for (const ExportCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    for (bool anySwitch : {true, false}) {
      exporter.log.clear();
      link.Canvas.CurrentLine = 5;
      // With the switch off, export mode stays on: nothing is forwarded or drawn, but CurrentLine
      // still moves.
      link.ExportDat = anySwitch;
      tc.call(link);
      const std::vector<std::string> expected =
          anySwitch && !tc.forwarded.empty() ? std::vector<std::string>{tc.forwarded} : std::vector<std::string>{};
      // The log must hold exactly the one line, so a call forwarded twice would fail too.
      EXPECT_EQ(exporter.log, expected);
      EXPECT_EQ(link.Canvas.CurrentLine, 5 + (anySwitch ? tc.advance : tc.advanceWithoutSwitch));
    }
  }
  EXPECT_TRUE(dc.Calls().empty());  // an export never draws
}

TEST_F(ReportLines, EachExportSwitchAloneForwards) {
  StartExport();
  link.ExportDat = false;
  // Pointers to members let one loop set the five switches in turn. Each is turned off again
  // before the next, so what is forwarded depends on a single switch.
  bool SubModuleLink::*switches[] = {&SubModuleLink::ExportDat, &SubModuleLink::ExportWordDoc,
                                     &SubModuleLink::ExportExcelSheet, &SubModuleLink::ExportHtmlPage,
                                     &SubModuleLink::ExportXmlFile};
  for (auto sw : switches) {
    exporter.log.clear();
    link.Canvas.CurrentLine = 12;
    link.*sw = true;
    link.ShowInvalid();
    link.ShowResult(1, 2, 3, "x", (unsigned char)1, 1);
    link.*sw = false;
    // The row is the value of CurrentLine before the call. The invalid line takes row 12 and moves
    // on, which puts the result in row 13.
    EXPECT_EQ(exporter.log, (std::vector<std::string>{"invalid 12", "result 13 1 2 3 'x' 1 1"}));
  }
}

TEST_F(ReportLines, ExportRespectsViewModeAndSurvivesAMissingExporter) {
  StartExport();
  link.ViewMode = 0x1;  // failed only
  // The passed result is neither forwarded nor counted, so the failed one gets row 5 and the
  // export has no empty row in its place.
  link.ShowResult(1, 2, 3, "x", (unsigned char)1, 1);
  link.ShowResult(1, 2, 3, "x", (unsigned char)0, 1);
  EXPECT_EQ(exporter.log, std::vector<std::string>{"result 5 1 2 3 'x' 0 1"});
  EXPECT_EQ(link.Canvas.CurrentLine, 6);

  // A missing exporter must not change the row count: result, invalid line and header entry add
  // one each, the heading two because the switch is still on, and the name none, so 6 + 5 = 11.
  link.ActiveExporter = nullptr;
  link.ViewMode = 0;
  link.ShowResult(1, 2, 3, "x", (unsigned char)1, 1);
  link.ShowInvalid();
  link.ShowHeaderEntry("a", "b");
  link.ShowTestSetHeader("h", false);
  link.ShowTestName("n", nullptr, nullptr);
  EXPECT_EQ(link.Canvas.CurrentLine, 11);
  EXPECT_TRUE(dc.Calls().empty());
}

// Headings and conditions format their numbers as printf does, but a number the instrument never gave shows as the
// report's word for it: no "inf", "nan" or 38-digit SCPI code in a heading.
TEST(ReportText, ANumberWithoutAReadingShowsAsTheWordForIt) {
  kav::SetLanguage(kav::LangEnglish);
  const double inf = HUGE_VAL;
  // Each text is formatted while this table is being built, thus in English and before the
  // language change further down.
  const struct {
    const char* name;
    std::string shown, expected;
  } cases[] = {
      {"read numbers as Format", kav::ReportText("TX %3.2fdBm, RX %3.2f dBm", 21.0, -53.3),
       "TX 21.00dBm, RX -53.30 dBm"},
      {"a kept no-number", kav::ReportText("TX %3.2fdBm, RX %3.2f dBm", kav::kNoNumber, -53.3),
       "TX NANdBm, RX -53.30 dBm"},
      {"the SCPI code for minus infinity", kav::ReportText("%s%3.1f%s", "Power at ", -9.9e37, " MHz"),
       "Power at NAN MHz"},
      {"an infinity and a NaN", kav::ReportText("%4.3f V, %g", -inf, std::nan("")), "NAN V, NAN"},
      {"integers, texts and characters", kav::ReportText("%i|%3d|%u|%x|%s|%c|%ld", -5, 7, 8u, 255, "t", 'c', 9L),
       "-5|  7|8|ff|t|c|9"},
      {"a percent sign stays one", kav::ReportText("%3.1f %% of %i%%", 12.25, 3), "12.2 % of 3%"},
      {"no argument left: nothing", kav::ReportText("%i and %f", 1), "1 and "},
      {"a conversion it does not know stays", kav::ReportText("%*d|%p", 3), "%*d|%p"},
      {"the infinity codes", kav::ReportText("%.2f|%g|%e", 9.9e37, -9.9e37, 1e38), "NAN|NAN|NAN"},
      {"long and size integers", kav::ReportText("%ld %lld %zu %lu", -7L, 1LL << 40, size_t{9}, 4UL),
       "-7 1099511627776 9 4"},
      {"short integers, characters and hex", kav::ReportText("%hd %c %04X %o", 12, 'k', 255u, 8u), "12 k 00FF 10"},
      {"a long double", kav::ReportText("%.1Lf %Lg", 2.25L, static_cast<long double>(9.91e37)), "2.2 NAN"},
      {"percent signs as text around it", kav::ReportText("100%% %3.1f %% %s", kav::kNoNumber, "x"), "100% NAN % x"},
      {"no conversion", kav::ReportText("plain"), "plain"},
      {"a string table's format cut after its '%'", kav::ReportText("%.1f and a cut-off %", 1.0), "1.0 and a cut-off %"},
      {"no format at all", kav::ReportText(static_cast<const char*>(nullptr), 1.0), ""},
  };
  // 12.25 and 2.25 are exact in binary and lie halfway between two results with one decimal;
  // printf rounding takes the even digit, hence "12.2" and "2.2". The case name is printed on
  // failure because the loop has no trace of its own.
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.name;
  kav::SetLanguage(kav::LangGerman);
  // The word is looked up when the text is formatted, so it follows the current language.
  // Comparing with the string table instead of a literal keeps the check valid if the German word
  // changes.
  EXPECT_EQ(kav::ReportText("%3.1f", kav::kNoNumber), kav::LoadString(kav::FrameworkModule(), IDS_NAN));
  kav::SetLanguage(kav::LangEnglish);
}

}  // namespace
