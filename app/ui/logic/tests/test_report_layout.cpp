// Tests of the report view's logic: metrics, fonts, zoom, scrolling, item filter, layout of parts and pages, drawing and printing on a recording surface.
#include "kav/ui/ReportLayout.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kav/Bitmap.h"
#include "kav/ExportData.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/TestItems.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"

namespace reportlayout_test {

namespace fs = std::filesystem;
using kav::ui::DeviceMetrics;
using kav::ui::ReportLayout;
using kav::ui::ScrollCode;
using kav::ui::ScrollExtent;

// An item whose result parts write a known number of header lines each ("<name> p<part>
// l<line>"), or result lines, and whose appendix parts are graphs of a known height.
class LinesItem : public TestItems {
public:
  // Chooses what a part writes: header entries, or test names with a result row each.
  enum class Kind { Header, Results };
  // Each number in `parts` is the line count of one result part, and each in `graphs` the height
  // in lines of one appendix graph. An empty list means that the item has nothing for that half of
  // the report.
  LinesItem(std::string name, std::vector<int> parts, std::vector<int> graphs = {}, Kind kind = Kind::Header)
      : name_(std::move(name)), parts_(std::move(parts)), graphs_(std::move(graphs)), kind_(kind) {}

  // Both sizes match the blocks of four zero bytes that the fixture adds for each occurrence.
  int32_t GetMeasDataSize(void*) override { return 4; }
  int32_t GetInitParamSize() override { return 4; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  // The caller asks for part 0, 1 and so on until the answer is true, which marks the last part.
  // With parts {2, 3} the call for part 0 writes two lines and returns false, and the call for
  // part 1 writes three and returns true.
  bool DisplayResult(void* link, void*, void*, int part) override {
    ++resultCalls;
    auto& l = *static_cast<SubModuleLink*>(link);
    // Never reports a last part and writes nothing, so that only the layout's own limit can end
    // the item.
    if (endless) return false;
    if (parts_.empty()) return true;
    for (int line = 0; line < parts_[static_cast<size_t>(part)]; ++line) {
      // Throws at the second line, so one line of the part has been written when the item breaks.
      if (part == throwAtPart && line == 1) throw std::runtime_error("broken item");
      const std::string text = kav::Format("%s p%d l%d", name_.c_str(), part, line);
      if (kind_ == Kind::Header) {
        l.ShowHeaderEntry(text.c_str(), "v");
      } else {
        l.ShowTestName(text.c_str(), nullptr, "label");
        l.ShowResult(1.0, 2.0, 1.5, "dB", static_cast<unsigned char>(1), static_cast<unsigned char>(1));
      }
    }
    return part + 1 >= static_cast<int>(parts_.size());
  }
  // Works through the graphs by the same rule as the result parts.
  bool DisplayGraphic(void* link, void*, void*, int part) override {
    auto& l = *static_cast<SubModuleLink*>(link);
    if (graphs_.empty()) return true;
    kav::Rect plot;
    graphaxis x{0, 10, 2, "%3.1f"}, y{0, 10, 5, "%3.1f"};
    const std::string title = kav::Format("%s graph %d", name_.c_str(), part);
    // The grid call fills in the plot rectangle, and the curve is drawn only if it returned true.
    if (l.ShowGraphicGrid(plot, graphs_[static_cast<size_t>(part)], &x, &y, title.c_str(), nullptr)) {
      const double values[] = {1, 5, 9};
      l.ShowGraphicCurve(plot, values, 3, &y);
    }
    return part + 1 >= static_cast<int>(graphs_.size());
  }
  const std::string& Name() const { return name_; }

  int resultCalls = 0;
  bool endless = false;
  // -1 matches no part, so an item does not throw unless a test asks for it.
  int throwAtPart = -1;

private:
  std::string name_;
  std::vector<int> parts_;
  std::vector<int> graphs_;
  Kind kind_;
};

// An exporter that writes down what reached it, one text per call with its row.
class RowsExporter : public ExportData {
public:
  // The returned 5 is the row from which the count goes on: the first entry after the header
  // arrives as row 6.
  int ShowReportHeader(const char*) override {
    rows.push_back("report header");
    return 5;
  }
  void ShowRowHeader(uint32_t row) override { rows.push_back(kav::Format("%u row header", row)); }
  void ShowHeaderEntry(uint32_t row, const char* name, const char*) override {
    rows.push_back(kav::Format("%u %s", row, name));
  }
  std::vector<std::string> rows;
};

void WriteBmp(const std::string& path, int width, int height) {
  // BMP rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and takes 32, a
  // width of 100 needs exactly 300.
  const int rowBytes = (width * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(rowBytes * height);
  std::string file;
  auto u16 = [&](uint32_t v) { file.push_back(char(v & 0xFF)), file.push_back(char((v >> 8) & 0xFF)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  file += "BM";
  u32(54 + dataSize), u32(0), u32(54);
  u32(40), u32(width), u32(height), u16(1), u16(24), u32(0), u32(dataSize), u32(2835), u32(2835), u32(0), u32(0);
  // Pixel bytes are all 0x40 and the padding is zero; the tests look only at size and position of
  // a picture, not at its colours.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < rowBytes; ++x) file.push_back(x < width * 3 ? char(0x40) : char(0));
  FILE* f = std::fopen(path.c_str(), "wb");
  // The assertion leaves just this helper, not the calling test, which then fails at its own
  // checks for want of the file.
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// ---------------------------------------------------------------- pure rules

TEST(ReportMetrics, PageGeometryFollowsDeviceAndZoom) {
  // The expected numbers follow from the dpi and the zoom. At 96 dpi the page is 7.5 inches or 720
  // units wide and 11 inches or 1056 high. A line is a fiftieth of the zoomed height (21), the
  // mark a hundredth (11, stored negative), and the offset a quarter of a line, rounded down. The
  // columns stand at 7, 20, 55 and 95 percent of the zoomed width.
  struct Case {
    int dpi, zoom, clientW, clientH;
    bool printing;
    int pageW, pageH, zoomedW, mark, line, offset, nameX, valueX, col0, col4, linesPerPage;
    double bitmapScale;
  };
  // Lines per page are the client height divided by the line height, less 6 for title and page
  // number: 6600 / 132 - 6 = 44. On screen the value is -6, which the page rules take as "no
  // pages". The bitmap scale is 48000 / (dpi * zoom), so 5 at 96 dpi and 100 percent.
  const Case cases[] = {
      {96, 100, 800, 600, false, 720, 1056, 720, -11, 21, 5, 50, 144, 396, 684, -6, 5.0},
      {96, 200, 800, 600, false, 720, 1056, 1440, -21, 42, 10, 101, 288, 792, 1368, -6, 2.5},
      {96, 133, 800, 600, false, 720, 1056, 958, -14, 28, 7, 67, 192, 527, 910, -6, 48000.0 / (96 * 133)},
      {96, 50, 800, 600, false, 720, 1056, 360, -5, 11, 2, 25, 72, 198, 342, -6, 10.0},
      // Printing ignores the zoom and takes the lines per page from the printable height.
      {600, 150, 4800, 6600, true, 4500, 6600, 4500, -66, 132, 33, 315, 900, 2475, 4275, 44, 0.8},
      // A printable area too small for title and page number still gets one line a page.
      {600, 100, 4800, 100, true, 4500, 6600, 4500, -66, 132, 33, 315, 900, 2475, 4275, 1, 0.8},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(kav::Format("dpi %d zoom %d printing %d", t.dpi, t.zoom, t.printing));
    ReportCanvas c;
    kav::ui::ComputeCanvasMetrics(c, DeviceMetrics{t.dpi, t.dpi, t.clientW, t.clientH, t.printing}, t.zoom);
    EXPECT_EQ(c.PageWidth, t.pageW);
    EXPECT_EQ(c.PageHeight, t.pageH);
    EXPECT_EQ(c.ZoomedPageWidth, t.zoomedW);
    EXPECT_EQ(c.MarkHeight, t.mark);
    EXPECT_EQ(c.LineHeight, t.line);
    EXPECT_EQ(c.LineOffset, t.offset);
    EXPECT_EQ(c.HeaderNameX, t.nameX);
    EXPECT_EQ(c.HeaderValueX, t.valueX);
    EXPECT_EQ(c.ResultColumnX[0], t.col0);
    EXPECT_EQ(c.ResultColumnX[4], t.col4);
    EXPECT_EQ(c.LinesPerPage, t.linesPerPage);
    // The row for zoom 133 has no short decimal value, so its expected scale is written as the
    // quotient and compared as a double.
    EXPECT_DOUBLE_EQ(c.BitmapScale, t.bitmapScale);
    EXPECT_EQ(c.ClientWidth, t.clientW);
    EXPECT_EQ(c.ClientHeight, t.clientH);
  }
}

// The printed report's drawn width (title edge to the columns' right edge, 7 % to 95 % of the 7.5-inch page) stands
// in the middle of the printer's frame, with equal margins left and right; a frame too narrow for it draws the page
// smaller, and the report is then laid out for the frame as the smaller page sees it.
TEST(ReportMetrics, APrintedPageTakesTheDrawnWidthInTheMiddleOfItsFrame) {
  // `scale` is 1 while the drawn width fits the frame. That width is 88 percent of 7.5 inches, so
  // 6.6 inches: 7920 units at 1200 dpi, which an A5 frame of 6047 cannot hold. The last row is the
  // border case, where the columns run from 50 to 684, exactly 634 units.
  struct Case {
    const char* what;
    int dpi, frameW, frameH;
    double scale;
  } cases[] = {
      {"Letter inside half-inch margins", 1200, 9000, 12000, 1.0},
      {"A4 inside half-inch margins", 1200, 8721, 13430, 1.0},
      {"A4 landscape", 600, 6716, 4360, 1.0},
      {"A5 inside 10 mm margins", 1200, 6047, 8976, 6047.0 / 7920.0},
      {"the drawn width exactly", 96, 634, 1000, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The placement gives two things that belong together: the device for which the page is laid
    // out, and the scale and shift with which that layout is then drawn on the real frame.
    const kav::ui::PrintPlacement place = kav::ui::PlaceOnPrintedPage(DeviceMetrics{c.dpi, c.dpi, c.frameW, c.frameH, true});
    ReportCanvas page;
    kav::ui::ComputeCanvasMetrics(page, place.device, 100);
    // Turns page positions into frame positions, scaling first and shifting afterwards. Only the
    // drawn part counts, from the name column to the last rule, not the blank edges of the page.
    const double left = place.dx + page.HeaderNameX * place.scale;
    const double right = place.dx + page.ResultColumnX[4] * place.scale;
    EXPECT_NEAR(place.scale, c.scale, 1e-9);
    EXPECT_GE(left, 0.0);
    EXPECT_LE(right, c.frameW + 1e-6);
    EXPECT_NEAR(left, c.frameW - right, 1e-6) << "equal margins";
    EXPECT_EQ(place.dy, 0.0);
    EXPECT_TRUE(place.device.printing);
    // The layout must see the frame in its own, unscaled units. When the page is drawn smaller,
    // more lines fit on the sheet, and the client size grows by the same factor.
    EXPECT_EQ(place.device.clientWidth, static_cast<int>(c.frameW / c.scale));
    EXPECT_EQ(place.device.clientHeight, static_cast<int>(c.frameH / c.scale));
  }
  // Letter: 7920 drawn of 9000, so 540 either side; the page itself starts 90 left of the frame (its 7 % are blank).
  EXPECT_EQ(kav::ui::PlaceOnPrintedPage(DeviceMetrics{1200, 1200, 9000, 12000, true}).dx, -90.0);
}

// The index works like three switches: odd numbers are double size, 2, 3, 6 and 7 are italic, and
// 4 to 7 are bold. Number 7 is the exception in size, at four times the mark height. Code that
// picks a font by index relies on this order.
TEST(ReportMetrics, FontsAreMultiplesOfTheMarkHeight) {
  const auto fonts = kav::ui::MakeReportFonts(-11);
  const int heights[8] = {-11, -22, -11, -22, -11, -22, -11, -44};
  const int weights[8] = {400, 400, 400, 400, 700, 700, 700, 700};
  const bool italic[8] = {false, false, true, true, false, false, true, true};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(fonts[i].height, heights[i]) << i;
    EXPECT_EQ(fonts[i].weight, weights[i]) << i;
    EXPECT_EQ(fonts[i].italic, italic[i]) << i;
    EXPECT_TRUE(fonts[i].face.empty()) << i;
    EXPECT_FALSE(fonts[i].underline) << i;
  }
}

// Takes the stored symbol, counted from 1, and falls back to symbol 1 for numbers outside 1 to 4,
// so a damaged setting still names a file of the set.
TEST(ReportMetrics, SymbolFilesFollowTheSettings) {
  struct Case {
    bool passed;
    int symbol;
    const char* file;
  };
  const Case cases[] = {{true, 1, "/p/PASSED1.BMP"}, {true, 2, "/p/PASSED2.BMP"},  {true, 4, "/p/PASSED4.BMP"},
                        {true, 0, "/p/PASSED1.BMP"}, {true, 5, "/p/PASSED1.BMP"},  {false, 3, "/p/FAILED3.BMP"},
                        {false, -1, "/p/FAILED1.BMP"}};
  for (const Case& t : cases) EXPECT_EQ(kav::ui::SymbolPath("/p", t.passed, t.symbol), t.file);
}

// The product is formed in a wider type and rounded once: 720 * 7 / 100 is 50.4 and gives 50,
// while 1 / 2 gives 1 and -1 / 2 gives -1.
TEST(ReportMetrics, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(kav::ui::MulDiv(720, 7, 100), 50);
  EXPECT_EQ(kav::ui::MulDiv(1, 1, 2), 1);
  EXPECT_EQ(kav::ui::MulDiv(-1, 1, 2), -1);
  EXPECT_EQ(kav::ui::MulDiv(-200, 50000, 100000), -100);
  // A zero divisor gives -1, which is also a possible true result, as the case of -1 / 2 shows, so
  // a caller cannot tell them apart by the value.
  EXPECT_EQ(kav::ui::MulDiv(5, 5, 0), -1);
  // A result that does not fit an int is held at the largest int instead of wrapping round.
  EXPECT_EQ(kav::ui::MulDiv(2000000000, 2000000000, 1), std::numeric_limits<int>::max());
}

// A step is a tenth of the present zoom in whole numbers: 146 + 14 = 160 going in, 66 - 6 = 60
// going out. The last step is cut to the limit, 212 to 200 and 49 to 50, and a further one changes
// nothing. In and out do not undo each other exactly.
TEST(ReportZoom, StepsInAndOutStopAtTheLimits) {
  std::vector<int> in, out;
  for (int z = 100, i = 0; i < 9; ++i) in.push_back(z = kav::ui::ZoomIn(z));
  for (int z = 100, i = 0; i < 8; ++i) out.push_back(z = kav::ui::ZoomOut(z));
  EXPECT_EQ(in, (std::vector<int>{110, 121, 133, 146, 160, 176, 193, 200, 200}));
  EXPECT_EQ(out, (std::vector<int>{90, 81, 73, 66, 60, 54, 50, 50}));
}

// A fixed zoom is checked and disabled while it is the current one. The two step commands are
// never checked in these cases and are disabled only at their limit; at 193 the step in is still
// enabled and ends at 200. A command that is no zoom command leaves the zoom alone.
TEST(ReportZoom, CommandsAndTheirMenuStates) {
  using namespace kav::ui;
  struct Case {
    int command, zoom, after;
    bool enabled, checked;
  };
  const Case cases[] = {
      {kCmdZoom200, 100, 200, true, false},  {kCmdZoom200, 200, 200, false, true},
      {kCmdZoom150, 100, 150, true, false},  {kCmdZoom133, 133, 133, false, true},
      {kCmdZoomNormal, 75, 100, true, false}, {kCmdZoom75, 100, 75, true, false},
      {kCmdZoom66, 66, 66, false, true},     {kCmdZoom50, 100, 50, true, false},
      {kCmdZoomIn, 100, 110, true, false},   {kCmdZoomIn, 200, 200, false, false},
      {kCmdZoomIn, 193, 200, true, false},   {kCmdZoomOut, 100, 90, true, false},
      {kCmdZoomOut, 50, 50, false, false},   {kCmdPrint, 120, 120, true, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(kav::Format("command %d zoom %d", t.command, t.zoom));
    EXPECT_EQ(ZoomAfterCommand(t.command, t.zoom), t.after);
    const CommandState state = ZoomCommandState(t.command, t.zoom);
    EXPECT_EQ(state.enabled, t.enabled);
    EXPECT_EQ(state.checked, t.checked);
  }
}

TEST(ReportScroll, CodesMoveInPercentsOnAShortDocument) {
  using kav::ui::kScrollPercent;
  // Scrollable length, window height and line height. With 500 units to scroll, a percent is 5
  // units and ten percent are 50, both less than a line or a window respectively, so the plain
  // percent steps apply.
  const ScrollExtent shortDoc{500, 600, 21};
  // Positions are counted in units of kScrollPercent from 0 to 100 percent, whatever the length of
  // the document. A line step is one percent; a page step is ten percent on the vertical bar but
  // fifty on the horizontal one. Steps and thumb values are held inside the range, and EndScroll
  // leaves the position as it is.
  struct Case {
    int position;
    ScrollCode code;
    bool vertical;
    int thumb;
    int expected;
  };
  const Case cases[] = {
      {0, ScrollCode::LineDown, true, 0, 1 * kScrollPercent},
      {0, ScrollCode::LineUp, true, 0, 0},
      {50 * kScrollPercent, ScrollCode::LineUp, false, 0, 49 * kScrollPercent},
      {0, ScrollCode::PageDown, true, 0, 10 * kScrollPercent},
      {0, ScrollCode::PageDown, false, 0, 50 * kScrollPercent},
      {95 * kScrollPercent, ScrollCode::PageDown, true, 0, 100 * kScrollPercent},
      {5 * kScrollPercent, ScrollCode::PageUp, true, 0, 0},
      {60 * kScrollPercent, ScrollCode::PageUp, false, 0, 10 * kScrollPercent},
      {100 * kScrollPercent, ScrollCode::LineDown, false, 0, 100 * kScrollPercent},
      {10, ScrollCode::ThumbTrack, true, 12345, 12345},
      {10, ScrollCode::ThumbPosition, false, 999999, 100 * kScrollPercent},
      {700, ScrollCode::Top, true, 0, 0},
      {700, ScrollCode::Bottom, false, 0, 100 * kScrollPercent},
      {700, ScrollCode::EndScroll, true, 0, 700},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(kav::ui::ScrollTo(t.position, t.code, t.vertical, t.thumb, shortDoc), t.expected)
        << static_cast<int>(t.code) << " vertical " << t.vertical;
  }
}

// On 10,000 lines a percent is a hundred lines: a step never jumps over lines not yet seen.
TEST(ReportScroll, StepsOnALongDocumentStayWithinWhatWasSeen) {
  // One percent would be 2100 units here, a hundred lines, and ten percent far more than the
  // window of 600. The steps are therefore cut down, to three lines and to a little less than a
  // window.
  const ScrollExtent longDoc{210000, 600, 21};
  const int line = kav::ui::ScrollTo(0, ScrollCode::LineDown, true, 0, longDoc);
  const int page = kav::ui::ScrollTo(0, ScrollCode::PageDown, true, 0, longDoc);
  EXPECT_EQ(kav::ui::ScrollOffset(longDoc.scrollable, line), 63);  // three lines
  // The two bounds put the page step between 558 and 579 units, so at least one line seen before
  // stays visible and hardly more than two do.
  EXPECT_LE(kav::ui::ScrollOffset(longDoc.scrollable, page), longDoc.window - longDoc.line);
  EXPECT_GE(kav::ui::ScrollOffset(longDoc.scrollable, page), longDoc.window - 2 * longDoc.line);
}

// The offset is the scrollable length times the position's share. Half of 3 is 1.5 and is rounded
// to 2. A page smaller than its window has a negative length, so the middle position gives -100
// for 200 spare units, half of the spare room.
TEST(ReportScroll, OffsetsAreRoundedAndNegativeWhenThePageIsSmaller) {
  EXPECT_EQ(kav::ui::ScrollOffset(500, 50 * kav::ui::kScrollPercent), 250);
  EXPECT_EQ(kav::ui::ScrollOffset(-200, 50 * kav::ui::kScrollPercent), -100);
  EXPECT_EQ(kav::ui::ScrollOffset(3, 50 * kav::ui::kScrollPercent), 2);
  EXPECT_EQ(kav::ui::ScrollOffset(1000, 0), 0);
}

// Up, Down and the page keys drive the vertical bar, while Left, Right, Home and End drive the
// horizontal one. A key whose bar is hidden gives an invalid answer even if the other bar is
// shown.
TEST(ReportScroll, KeysActOnlyOnAShownBar) {
  using kav::ui::ViewKey;
  struct Case {
    ViewKey key;
    bool hShown, vShown, valid, vertical;
    ScrollCode code;
  };
  const Case cases[] = {
      {ViewKey::PageUp, false, true, true, true, ScrollCode::PageUp},
      {ViewKey::PageDown, false, true, true, true, ScrollCode::PageDown},
      {ViewKey::Up, false, true, true, true, ScrollCode::LineUp},
      {ViewKey::Down, false, true, true, true, ScrollCode::LineDown},
      {ViewKey::Down, true, false, false, true, ScrollCode::LineDown},
      {ViewKey::End, true, false, true, false, ScrollCode::Bottom},
      {ViewKey::Home, true, false, true, false, ScrollCode::Top},
      {ViewKey::Left, true, false, true, false, ScrollCode::LineUp},
      {ViewKey::Right, true, false, true, false, ScrollCode::LineDown},
      {ViewKey::Right, false, true, false, false, ScrollCode::LineDown},
      {ViewKey::Other, true, true, false, false, ScrollCode::EndScroll},
  };
  for (const Case& t : cases) {
    const auto r = kav::ui::ScrollForKey(t.key, t.hShown, t.vShown);
    ASSERT_EQ(r.valid, t.valid) << static_cast<int>(t.key);
    // For an invalid answer the direction and the code carry no meaning, so they are not compared.
    if (!r.valid) continue;
    EXPECT_EQ(r.vertical, t.vertical) << static_cast<int>(t.key);
    EXPECT_EQ(r.code, t.code) << static_cast<int>(t.key);
  }
}

// The sign of the delta gives the direction, negative being down. Up to 120, one notch, it scrolls
// by a line, and from 121 on by a page. A delta of 0 or a hidden bar scrolls nothing.
TEST(ReportScroll, WheelLinesWithinANotchPagesBeyond) {
  struct Case {
    int delta;
    bool shown, valid;
    ScrollCode code;
  };
  const Case cases[] = {{-240, true, true, ScrollCode::PageDown}, {-121, true, true, ScrollCode::PageDown},
                        {-120, true, true, ScrollCode::LineDown}, {-1, true, true, ScrollCode::LineDown},
                        {1, true, true, ScrollCode::LineUp},      {120, true, true, ScrollCode::LineUp},
                        {121, true, true, ScrollCode::PageUp},    {0, true, false, ScrollCode::EndScroll},
                        {-120, false, false, ScrollCode::EndScroll}};
  for (const Case& t : cases) {
    const auto r = kav::ui::ScrollForWheel(t.delta, t.shown);
    ASSERT_EQ(r.valid, t.valid) << t.delta;
    if (r.valid) {
      EXPECT_TRUE(r.vertical);
      EXPECT_EQ(r.code, t.code) << t.delta;
    }
  }
}

// Pieces are separated by ";" or "," and an item is shown if one piece matches it. An open range
// runs to the end or from the start, and "-" alone covers everything. A reversed range and "3+5"
// match nothing, but "3+" and "+3" mean 3. Digits are read up to the first other character, so
// "4x" is 4. An empty filter shows all items, while the empty pieces in "11;;" add none.
TEST(ReportFilter, PiecesNumbersRangesAndPlusForms) {
  struct Case {
    const char* filter;
    std::set<int> shown;  // item numbers from 1 among 1..12
  };
  const Case cases[] = {
      {"1;3;6-9", {1, 3, 6, 7, 8, 9}},
      {"5-", {5, 6, 7, 8, 9, 10, 11, 12}},
      {"-3", {1, 2, 3}},
      {"9-6", {}},
      {"3+", {3}},
      {"+3", {3}},
      {"3+5", {}},
      {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"1,3", {1, 3}},
      {" 2 ; 4x", {2, 4}},
      {"abc", {}},
      {"2-2", {2}},
      {"-", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"11;;", {11}},
  };
  for (const Case& t : cases) {
    std::set<int> shown;
    // The filter speaks of item numbers from 1, but the function takes the index from 0.
    for (int n = 1; n <= 12; ++n)
      if (kav::ui::ItemPassesFilter(t.filter, n - 1)) shown.insert(n);
    EXPECT_EQ(shown, t.shown) << '"' << t.filter << '"';
  }
}

// An item is always shown only if the bit for its group is set and its name matches exactly,
// including upper and lower case. Further bits in the mode do not disturb this.
TEST(ReportFilter, AlwaysShownItemsByName) {
  EXPECT_TRUE(kav::ui::AlwaysShown("Basic Initializing", ViewShowInit));
  EXPECT_FALSE(kav::ui::AlwaysShown("Basic Initializing", ViewShowTestEnd));
  EXPECT_TRUE(kav::ui::AlwaysShown("Test End", ViewShowTestEnd));
  EXPECT_TRUE(kav::ui::AlwaysShown("Extended Test End", ViewShowTestEnd | ViewFailedOnly));
  EXPECT_FALSE(kav::ui::AlwaysShown("Test End", ViewShowInit));
  EXPECT_FALSE(kav::ui::AlwaysShown("test end", ViewShowTestEnd));
  EXPECT_FALSE(kav::ui::AlwaysShown("Power", ViewShowInit | ViewShowTestEnd));
}

TEST(ReportPages, BreaksMoveAPartWholeToTheNextPage) {
  struct Case {
    int start, end, perPage, pad;
  };
  const Case cases[] = {
      {0, 5, 8, 0},    // fits
      {5, 8, 8, 0},    // ends exactly at the page end
      {5, 10, 8, 3},   // moved to line 8
      {8, 20, 8, 0},   // longer than a page but already at a page top: runs on
      {13, 30, 8, 3},  // longer than a page: starts on the next page, then runs on
      {16, 16, 8, 0},  // no lines
      {3, 9, 0, 0},    // no pages (screen)
  };
  for (const Case& t : cases) EXPECT_EQ(kav::ui::PageBreakPad(t.start, t.end, t.perPage), t.pad) << t.start;
  // The count is rounded up and is at least 1, so even an empty report has a page. A count of
  // lines per page of zero or less, such as the -6 used on screen, means one endless page.
  EXPECT_EQ(kav::ui::PageCountFor(0, 8), 1);
  EXPECT_EQ(kav::ui::PageCountFor(8, 8), 1);
  EXPECT_EQ(kav::ui::PageCountFor(9, 8), 2);
  EXPECT_EQ(kav::ui::PageCountFor(23, -6), 1);
}

TEST(ReportPictures, PlacementCentresOrCutsTheMiddle) {
  // Each axis is treated by itself. A picture smaller than the window is centred, (400 - 100) / 2
  // = 150, and a larger one is cut to its middle, starting (500 - 400) / 2 = 50 inside the
  // picture. An odd remainder is rounded down, so 299 / 2 gives 149.
  struct Case {
    int w, h, cw, ch;
    kav::ui::PicturePlacement p;
  };
  const Case cases[] = {
      {100, 50, 400, 300, {0, 0, 150, 125, 100, 50}},
      {500, 400, 400, 300, {50, 50, 0, 0, 400, 300}},
      {500, 50, 400, 300, {50, 0, 0, 125, 400, 50}},
      {101, 51, 400, 300, {0, 0, 149, 124, 101, 51}},
  };
  for (const Case& t : cases) {
    const auto p = kav::ui::PlacePicture(t.w, t.h, t.cw, t.ch);
    EXPECT_EQ(std::vector<int>({p.srcX, p.srcY, p.destX, p.destY, p.width, p.height}),
              std::vector<int>({t.p.srcX, t.p.srcY, t.p.destX, t.p.destY, t.p.width, t.p.height}))
        << t.w << "x" << t.h;
  }
}

TEST(ReportPictures, HeaderPictureKeepsItsAspectInItsBox) {
  ReportCanvas c;
  kav::ui::ComputeCanvasMetrics(c, DeviceMetrics{96, 96, 800, 600, false}, 100);
  // Box 180 × 44 at 96 dpi and 100 %; the built-in picture (878 × 213) is limited by its width.
  const auto& builtIn = kav::ui::BuiltInHeaderBitmap();
  // The rectangle expected below was worked out for this size of the built-in picture, so the test
  // stops if the picture is another.
  ASSERT_EQ(builtIn.width, 878);
  ASSERT_EQ(builtIn.height, 213);
  // The picture shrinks by 180 / 878, which brings its height to 43. It ends at the right edge of
  // the columns, 684.
  kav::Rect r = kav::ui::HeaderPictureRect(builtIn.width, builtIn.height, c);
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({504, 2, 684, 45}));
  // A tall picture is limited by its height.
  r = kav::ui::HeaderPictureRect(100, 440, c);
  // Here 44 / 440 sets the scale, so 100 units of width become 10, placed against the right edge.
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({674, 2, 684, 46}));
  // A scale of 0 must give an empty rectangle instead of a division by it.
  c.BitmapScale = 0;
  r = kav::ui::HeaderPictureRect(100, 440, c);
  EXPECT_EQ(r.Width(), 0);
}

// ---------------------------------------------------------------- with a document

class ReportLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    // Process id and object address go into the name, so test programs running side by side do not
    // share a folder.
    dir = fs::temp_directory_path() / kav::Format("kav_report_layout_%d_%p", static_cast<int>(::getpid()),
                                                  static_cast<void*>(this));
    fs::create_directories(dir);
    app.config->programDir = dir.string();
    app.document = std::make_unique<CKavroDoc>();
  }
  void TearDown() override {
    // With the error code overload a failed removal is ignored instead of throwing out of the
    // clean-up.
    std::error_code error;
    fs::remove_all(dir, error);
  }

  // Puts an occurrence of `item` into the report (the item is loaded once).
  void Add(LinesItem& item) {
    // An item used several times is registered once, but each use adds an occurrence below. The
    // application gets only the address of the test's item, so the item must live as long as the
    // layout works on it.
    if (app.FindTestItem(item.Name()) == nullptr) {
      app.loadedItems.push_back(&item);
      app.itemNames.push_back(item.Name());
    }
    // Idents, parameter blocks and measurement blocks belong together by index, so the three lists
    // must grow in step.
    app.document->idents.push_back(item.Name());
    app.document->paramBlocks.emplace_back(4, 0);
    app.document->measBlocks.emplace_back(4, 0);
  }
  // Adds an occurrence without loading an item of that name, as in a report whose test item is not
  // installed.
  void AddIdent(const std::string& ident) {
    app.document->idents.push_back(ident);
    app.document->paramBlocks.emplace_back(4, 0);
    app.document->measBlocks.emplace_back(4, 0);
  }
  ReportCanvas& Canvas() { return app.link->Canvas; }
  // The filter is a fixed-size text in the link. A new filter has no effect on the counts until
  // the report is laid out again.
  void SetFilter(const char* filter) { kav::CopyText(app.link->ViewFilter, sizeof app.link->ViewFilter, filter); }
  // A printer of 96 dpi whose printable height gives `linesPerPage` lines a page.
  static DeviceMetrics Printer(int linesPerPage) { return DeviceMetrics{96, 96, 720, 21 * (linesPerPage + 6), true}; }
  static DeviceMetrics Screen(int width, int height) { return DeviceMetrics{96, 96, width, height, false}; }
  // The texts drawn, with their y, in the order drawn.
  static std::vector<std::pair<int, std::string>> Texts(const kav::RecordingSurface& s) {
    std::vector<std::pair<int, std::string>> out;
    // A recorded call looks like: text, x, y and the text in quotes. The part between the first
    // quote and the last character is cut out, so quotes inside the text survive.
    for (const std::string& call : s.CallsStartingWith("text ")) {
      int x = 0, y = 0;
      std::sscanf(call.c_str(), "text %d %d", &x, &y);
      const size_t quote = call.find('"');
      out.emplace_back(y, call.substr(quote + 1, call.size() - quote - 2));
    }
    return out;
  }
  static int YOf(const kav::RecordingSurface& s, const std::string& text) {
    for (const auto& [y, t] : Texts(s))
      if (t == text) return y;
    // A value that no drawn text has stands for "not drawn". Where a text is drawn more than once,
    // the first y counts.
    return -1000000;
  }

  fs::path dir;
  CKavroApp app;
  // Declared after the application it refers to, so it is destroyed first.
  ReportLayout layout{app};
};

TEST_F(ReportLayoutTest, ScreenLayoutCountsPartsAndLinesWithoutBreaks) {
  LinesItem a("A", {2, 3}), b("B", {5}, {7}), c("C", {1, 1, 1});
  Add(a), Add(b), Add(c);
  layout.ComputeMetrics(nullptr, Screen(800, 600));
  layout.LayoutReport(false);
  const ReportCanvas& k = Canvas();
  // The result parts of all items come first, then the appendix parts in the same item order. An
  // item without graphs still has one appendix part, of no lines, which is why A and C add the
  // zeros around B's graph of 7 lines.
  EXPECT_EQ(k.PartLines, (std::vector<uint16_t>{2, 3, 5, 1, 1, 1, 0, 7, 0}));
  EXPECT_EQ(k.PartBreakLines, (std::vector<uint16_t>(9, 0)));
  // Each start is the sum of the lines before it. Parts without lines share their start with the
  // next part, as 13 appears twice.
  EXPECT_EQ(k.PartStartLine, (std::vector<int32_t>{0, 2, 5, 10, 11, 12, 13, 13, 20}));
  // Two entries per item: the first three counts are result parts, the last three appendix parts.
  EXPECT_EQ(k.ItemPartCounts, (std::vector<uint16_t>{2, 1, 3, 1, 1, 1}));
  EXPECT_EQ(k.CurrentLine, 20);
  EXPECT_EQ(k.PageCount, 1);
  // The counting pass runs in export mode, and the flag is still set when it has ended.
  EXPECT_TRUE(k.ExportMode);
}

TEST_F(ReportLayoutTest, PrintedLayoutBreaksPagesAndSelectsEachPagesParts) {
  LinesItem a("A", {2, 3}), b("B", {5}, {7}), c("C", {1, 1, 1});
  Add(a), Add(b), Add(c);
  kav::MeasuringSurface surface;
  EXPECT_EQ(layout.BeginPrinting(surface, Printer(8)), 3);
  const ReportCanvas& k = Canvas();
  // The printer is 21 * (8 + 6) = 294 units high, and 294 / 21 - 6 gives back the 8 lines asked
  // for.
  EXPECT_EQ(k.LinesPerPage, 8);
  EXPECT_EQ(k.PartBreakLines, (std::vector<uint16_t>{0, 0, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(k.PartStartLine, (std::vector<int32_t>{0, 2, 8, 13, 14, 15, 16, 16, 23}));
  struct Page {
    int page, first, last;
  };
  // Parts are assigned to a page by their start line. Beyond the last page the range is empty,
  // which shows as a first part above the last.
  for (const Page p : {Page{1, 0, 1}, Page{2, 2, 5}, Page{3, 6, 8}, Page{4, 9, 8}}) {
    const auto range = kav::ui::PagePartRange(k, p.page);
    EXPECT_EQ(range.first, p.first) << p.page;
    EXPECT_EQ(range.last, p.last) << p.page;
  }
}

TEST_F(ReportLayoutTest, EntriesAreLocatedFromThePartCounts) {
  LinesItem a("A", {1, 1}), b("B", {1}), c("C", {1, 1, 1});
  Add(a), Add(b), Add(c);
  layout.ComputeMetrics(nullptr, Screen(800, 600));
  layout.LayoutReport(false);
  struct Case {
    int index, entry, part;
  };
  // The index counts parts over the whole report. With the counts 2, 1, 3, 1, 1, 1, index 5 is
  // past the 3 parts of A and B and so is part 2 of entry 2. Entries from 3 on are the appendix,
  // and an index past the end gives the number of entries and part 0.
  for (const Case t : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 1, 0}, Case{3, 2, 0}, Case{5, 2, 2}, Case{6, 3, 0},
                       Case{8, 5, 0}, Case{9, 6, 0}}) {
    int entry = -1, part = -1;
    layout.LocateReportLine(t.index, entry, part);
    EXPECT_EQ(entry, t.entry) << t.index;
    EXPECT_EQ(part, t.part) << t.index;
  }
}

TEST_F(ReportLayoutTest, AnyViewRestrictionRemovesTheWholeAppendix) {
  LinesItem a("A", {1}, {7, 8});
  Add(a);
  layout.ComputeMetrics(nullptr, Screen(800, 600));
  for (int mode : {0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100}) {
    app.link->ViewMode = mode;
    layout.LayoutReport(false);
    // Only the lowest six mode bits restrict the view; 0x40 and above leave the appendix in place.
    // Without it the entry keeps one empty part, so the count does not drop to 0, and the lines
    // fall from 1 + 7 + 8 to 1.
    const bool annex = (mode & 0x3F) == 0;
    EXPECT_EQ(Canvas().ItemPartCounts[1], annex ? 2 : 1) << mode;
    EXPECT_EQ(Canvas().CurrentLine, annex ? 16 : 1) << mode;
  }
}

TEST_F(ReportLayoutTest, FilterAndAlwaysShownItems) {
  LinesItem init("Basic Initializing", {1}), power("Power", {2}, {7}), end("Test End", {1}, {7}),
      ext("Extended Test End", {1});
  Add(init), Add(power), Add(end), Add(ext);
  layout.ComputeMetrics(nullptr, Screen(800, 600));
  // Only the second item, Power, passes by its number; the others can appear only through the mode
  // bits.
  SetFilter("2");
  struct Case {
    int mode;
    std::vector<uint16_t> lines;  // result parts, then the appendix parts
  };
  const Case cases[] = {
      {0, {0, 2, 0, 0, 0, 7, 0, 0}},
      {ViewShowInit, {1, 2, 0, 0, 0, 7, 0, 0}},
      // The test-end items are always shown, but their appendix still follows the filter.
      {ViewShowTestEnd, {0, 2, 1, 1, 0, 7, 0, 0}},
      {ViewShowInit | ViewShowTestEnd, {1, 2, 1, 1, 0, 7, 0, 0}},
  };
  for (const Case& t : cases) {
    app.link->ViewMode = t.mode;
    layout.LayoutReport(false);
    EXPECT_EQ(Canvas().PartLines, t.lines) << t.mode;
  }
  // Without filter and mode bits each item shows both halves, so the graph of the test-end item
  // now counts as well.
  SetFilter("");
  app.link->ViewMode = 0;
  layout.LayoutReport(false);
  EXPECT_EQ(Canvas().PartLines, (std::vector<uint16_t>{1, 2, 1, 1, 0, 7, 7, 0}));
}

TEST_F(ReportLayoutTest, XmlExportLeavesOutInitialisationItemsButTheFirst) {
  LinesItem init("Basic Initializing", {1}), power("Power", {2}), again("Initial Check", {3});
  Add(init), Add(power), Add(again);
  layout.ComputeMetrics(nullptr, Screen(800, 600));
  // The items are asked directly here, without a layout pass before, so the export mode has to be
  // set by hand.
  Canvas().ExportMode = true;
  struct Case {
    bool xml;
    int item, lines;
  };
  for (const Case t : {Case{true, 0, 1}, Case{true, 1, 2}, Case{true, 2, 0}, Case{false, 2, 3}}) {
    app.link->ExportXmlFile = t.xml;
    int lines = -1;
    // An item left out of the XML still answers that its last part is done, with no lines. A false
    // answer would make the caller ask for a further part.
    EXPECT_TRUE(layout.ShowItemResult(t.item, 0, lines));
    EXPECT_EQ(lines, t.lines) << t.item << " xml " << t.xml;
  }
  app.link->ExportXmlFile = false;
}

TEST_F(ReportLayoutTest, BrokenItemsEndTheirParts) {
  LinesItem good("Good", {2}), endless("Endless", {1}), thrower("Thrower", {3, 3});
  endless.endless = true;
  thrower.throwAtPart = 0;
  // The good item stands at both ends and is loaded once; its second occurrence shows that the
  // layout goes on after the broken ones.
  Add(good), AddIdent("Not Installed"), Add(endless), Add(thrower), Add(good);
  layout.ComputeMetrics(nullptr, Screen(800, 600));
  layout.LayoutReport(false);
  const ReportCanvas& k = Canvas();
  ASSERT_EQ(k.ItemPartCounts.size(), 10u);
  EXPECT_EQ(k.ItemPartCounts[1], 1);  // an ident without item: one empty part
  // The endless item is cut off at the limit. Its parts have no lines, so it adds nothing to the
  // height.
  EXPECT_EQ(k.ItemPartCounts[2], ReportLayout::kMaxPartsPerEntry);
  EXPECT_EQ(k.ItemPartCounts[3], 1);  // threw in its first part after one line
  // The two good occurrences count 2 lines each and the thrower the single line it wrote before it
  // broke. Its second part is not asked for any more.
  EXPECT_EQ(k.CurrentLine, 2 + 1 + 2);
  int lines = -1;
  // An entry number beyond the report is answered like a finished, empty part.
  EXPECT_TRUE(layout.ShowItemResult(99, 0, lines));
  EXPECT_EQ(lines, 0);
}

TEST_F(ReportLayoutTest, ScreenPaintDrawsTheVisiblePartsAtTheirPlaces) {
  LinesItem head("Head", {3}), body("Body", {2});
  Add(head);
  for (int i = 0; i < 60; ++i) Add(body);
  kav::RecordingSurface s;
  // Paint does all the work itself: metrics, layout, scroll state and then drawing, so no other
  // call has to come first.
  ASSERT_TRUE(layout.Paint(s, Screen(800, 400)));
  const ReportCanvas& k = Canvas();
  EXPECT_EQ(k.LineHeight, 21);
  // The 3 lines of the head and 60 bodies of 2, plus 6 lines for the title block, the column
  // headings and the space around them.
  EXPECT_EQ(layout.documentHeight, (3 + 120 + 6) * 21);
  EXPECT_TRUE(layout.vScrollShown);
  EXPECT_FALSE(layout.hScrollShown);  // 800 units hold the 720-unit page
  EXPECT_EQ(s.Calls().front(), "fill 0 0 800 400 FFFFFF");
  EXPECT_EQ(YOf(s, "Measurement Report"), 0);
  EXPECT_EQ(YOf(s, "Head p0 l0"), 4 * 21);
  EXPECT_EQ(YOf(s, "Test Name and Condition"), 7 * 21);
  EXPECT_EQ(YOf(s, "Body p0 l0"), 8 * 21);  // the first body part, below the column headings
  // Far below the window nothing is drawn (but every part was laid out).
  int drawnBodies = 0;
  for (const auto& [y, t] : Texts(s)) drawnBodies += t == "Body p0 l1" ? 1 : 0;
  EXPECT_LT(drawnBodies, 15);
  EXPECT_GT(drawnBodies, 5);
  // Between paints the canvas rests on a surface that lives as long as the layout.
  EXPECT_NE(k.ReportDC, nullptr);
  // The canvas must not keep the surface passed to Paint, which belongs to the caller and may be
  // gone before the next paint.
  EXPECT_NE(k.ReportDC, static_cast<kav::ReportSurface*>(&s));
}

TEST_F(ReportLayoutTest, ScrolledPaintShiftsByTheOffsetAndSkipsPartsAbove) {
  LinesItem head("Head", {3}), body("Body", {2}), tail("Tail", {1});
  Add(head);
  for (int i = 0; i < 60; ++i) Add(body);
  Add(tail);
  kav::RecordingSurface s;
  // The first paint only serves to compute the document height, from which the expected offset is
  // taken.
  layout.Paint(s, Screen(800, 400));
  const int scrollable = layout.documentHeight - 400;
  // The position is a share of the range, not a number of units; the full range gives exactly the
  // document height less the window height.
  layout.vScrollPos = kav::ui::kScrollRange;  // the end of the report
  s.Clear();
  layout.Paint(s, Screen(800, 400));
  EXPECT_EQ(layout.vScrollOffset, scrollable);
  // The title block stays at the top of the report, far above the window now.
  EXPECT_EQ(YOf(s, "Measurement Report"), -scrollable);
  // The last item's line sits at its layout line below title and headings.
  const int tailLine = 4 + 3 + 1 + 120;
  EXPECT_EQ(YOf(s, "Tail p0 l0"), tailLine * 21 - scrollable);
  // The parts well above the window are not drawn.
  int bodiesAbove = 0;
  // The margin of 100 units allows for a part that lies only partly above the window and is still
  // drawn whole.
  for (const auto& [y, t] : Texts(s)) bodiesAbove += (t.rfind("Body", 0) == 0 && y < -100) ? 1 : 0;
  EXPECT_EQ(bodiesAbove, 0);
  EXPECT_EQ(YOf(s, "Head p0 l0"), -1000000);
}

TEST_F(ReportLayoutTest, VerdictsOnlyHeadingRow) {
  LinesItem head("Head", {1}), res("Res", {1}, {}, LinesItem::Kind::Results);
  Add(head), Add(res);
  app.link->ViewMode = ViewVerdictsOnly;
  kav::RecordingSurface s;
  layout.Paint(s, Screen(800, 600));
  std::vector<std::string> headings;
  // The heading row: four lines of title block and the one line of the head item stand above it.
  const int y = 5 * 21;
  for (const auto& [ty, t] : Texts(s))
    if (ty == y) headings.push_back(t);
  EXPECT_EQ(headings, (std::vector<std::string>{"Test Name and Condition", "Result", "P/F"}));
  // Vertical rules of the heading row only at the outer columns.
  std::set<int> ruleX;
  for (const std::string& call : s.CallsStartingWith("line ")) {
    int x1, y1, x2, y2;
    std::sscanf(call.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2);
    // The vertical rules of this row begin one line offset, 5 units, above its text, which tells
    // them from the rules of the rows below.
    if (x1 == x2 && y1 == y - 5) ruleX.insert(x1);
  }
  EXPECT_EQ(ruleX, (std::set<int>{396, 684}));
  app.link->ViewMode = 0;
  s.Clear();
  layout.Paint(s, Screen(800, 600));
  headings.clear();
  for (const auto& [ty, t] : Texts(s))
    if (ty == y && t != "Res p0 l0") headings.push_back(t);
  EXPECT_EQ(headings, (std::vector<std::string>{"Test Name and Condition", "Lower Limit", "Upper Limit",
                                                "Measured Value", "P/F"}));
}

// A recording surface whose characters are a fixed part of the font's height wide.
class ProportionalSurface : public kav::RecordingSurface {
public:
  explicit ProportionalSurface(int tenthsOfHeight) : tenths_(tenthsOfHeight) {}
  // Width grows with both text length and font height, so a smaller font really makes a text
  // narrower. At height 11 and 5 tenths, the 13 characters of "Untere Grenze" take 71 units and
  // the 12 of "Obere Grenze" 66.
  int Width(std::string_view text, int height) const { return static_cast<int>(text.size()) * height * tenths_ / 10; }
  kav::Size GetTextExtent(std::string_view text) override {
    // Before a font is selected a height of 12 is assumed. The sign is dropped because report
    // fonts have negative heights.
    const int height = font_ ? std::abs(font_->height) : 12;
    return kav::Size{Width(text, height), height};
  }

private:
  int tenths_;
};

TEST_F(ReportLayoutTest, HeadingsWiderThanTheirColumnShrinkToFitBetweenTheRules) {
  LinesItem head("Head", {1}), res("Res", {1}, {}, LinesItem::Kind::Results);
  Add(head), Add(res);
  // The same headings are tried with different text lengths, zooms and character widths. Only the
  // headings listed may be smaller; the others must keep the heading font, so shrinking one does
  // not shrink the row.
  struct Case {
    int language;
    int zoom;
    int tenthsOfHeight;               // character width
    std::vector<std::string> shrunk;  // the headings drawn smaller than the heading font
  } cases[] = {
      {kav::LangEnglish, 100, 5, {}},
      {kav::LangGerman, 100, 5, {"Untere Grenze"}},
      {kav::LangGerman, 200, 6, {"Untere Grenze", "Obere Grenze"}},
      {kav::LangEnglish, 50, 6, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(kav::Format("language %d zoom %d", t.language, t.zoom));
    kav::SetLanguage(t.language);
    layout.zoomPercent = t.zoom;
    ProportionalSurface s(t.tenthsOfHeight);
    layout.Paint(s, Screen(1600, 1200));
    const ReportCanvas& c = Canvas();
    const int headingHeight = std::abs(c.Fonts[4]->height);
    const int y = 5 * c.LineHeight;
    // Six rules bound the five columns: heading number i has to stand between rules i and i + 1.
    const int rules[] = {c.HeaderNameX,     c.ResultColumnX[0], c.ResultColumnX[1],
                         c.ResultColumnX[2], c.ResultColumnX[3], c.ResultColumnX[4]};
    int height = 0, column = 0;
    std::vector<std::string> shrunk;
    for (const std::string& call : s.Calls()) {
      int h = 0, x = 0, ty = 0;
      // A text call does not carry its font, so the calls are read in order and the height of the
      // latest font call is kept for the texts that follow.
      if (std::sscanf(call.c_str(), "font %d", &h) == 1) height = std::abs(h);
      if (std::sscanf(call.c_str(), "text %d %d", &x, &ty) != 2 || ty != y) continue;
      const size_t quote = call.find('"');
      const std::string text = call.substr(quote + 1, call.size() - quote - 2);
      if (text == "Res p0 l0") continue;
      // Asserted because a sixth heading would read past the end of the rules.
      ASSERT_LT(column, 5) << text;
      const int width = s.Width(text, height);
      // Clear of both rules by at least an eighth of a line.
      EXPECT_GE(x, rules[column] + c.LineHeight / 8) << text;
      EXPECT_LE(x + width, rules[column + 1] - c.LineHeight / 8) << text;
      // Centred in its column, to the unit.
      EXPECT_LE(std::abs((x - rules[column]) - (rules[column + 1] - x - width)), 1) << text;
      EXPECT_LE(height, headingHeight) << text;
      if (height < headingHeight) shrunk.push_back(text);
      ++column;
    }
    EXPECT_EQ(column, 5);
    // The list compares in drawing order, from left to right, and an empty one means that each
    // heading kept the full size.
    EXPECT_EQ(shrunk, t.shrunk);
  }
}

TEST_F(ReportLayoutTest, StartPictureBeforeTheFirstReportElseWhite) {
  kav::RecordingSurface s;
  layout.Paint(s, Screen(400, 300));
  // With neither a report nor a start picture, the white background is the only call.
  EXPECT_EQ(s.Calls(), (std::vector<std::string>{"fill 0 0 400 300 FFFFFF"}));
  WriteBmp((dir / "STARTPIC.BMP").string(), 100, 50);
  s.Clear();
  layout.Paint(s, Screen(400, 300));
  EXPECT_EQ(s.CallsStartingWith("bitmap "), (std::vector<std::string>{"bitmap 150 125 100 50 (100x50)"}));
  s.Clear();
  layout.Paint(s, Screen(60, 30));  // larger than the window: its middle
  EXPECT_EQ(s.CallsStartingWith("bitmap "), (std::vector<std::string>{"bitmap 0 0 60 30 (60x30)"}));
}

// A new station has no pictures of its own: the report takes those installed with the program, and a station's own
// file of the same name wins.
TEST_F(ReportLayoutTest, PicturesComeFromTheStationElseFromThoseInstalledWithTheProgram) {
  const fs::path program = dir / "program";
  fs::create_directories(program / "res" / "Kavro");
  // The pictures of the program are looked up in res/Kavro below this directory, but only if the
  // station's own program directory has no file of that name.
  app.libraryDir = program.string();
  const std::string installed = (program / "res" / "Kavro").string();
  for (const char* name : {"PASSED2.BMP", "FAILED1.BMP", "STARTPIC.BMP"})
    WriteBmp(installed + "/" + name, 100, 50);
  app.config->passedSymbol = 2;
  app.config->failedSymbol = 1;
  // The paths are settled in this call and not when drawing, so it has to be repeated after a
  // change of the settings or of the files, as below.
  layout.SetSymbolPaths();
  EXPECT_EQ(Canvas().PassedBitmapPath, installed + "/PASSED2.BMP");
  EXPECT_EQ(Canvas().FailedBitmapPath, installed + "/FAILED1.BMP");
  kav::RecordingSurface s;
  layout.Paint(s, Screen(400, 300));
  EXPECT_EQ(s.CallsStartingWith("bitmap "), (std::vector<std::string>{"bitmap 150 125 100 50 (100x50)"}));

  // The station now has its own passed symbol and start picture but no failed symbol, so both
  // sources are in use at once: the choice is made file by file.
  WriteBmp((dir / "PASSED2.BMP").string(), 10, 10);
  WriteBmp((dir / "STARTPIC.BMP").string(), 40, 20);
  layout.SetSymbolPaths();
  EXPECT_EQ(Canvas().PassedBitmapPath, (dir / "PASSED2.BMP").string());
  EXPECT_EQ(Canvas().FailedBitmapPath, installed + "/FAILED1.BMP");
  s.Clear();
  layout.Paint(s, Screen(400, 300));
  EXPECT_EQ(s.CallsStartingWith("bitmap "), (std::vector<std::string>{"bitmap 180 140 40 20 (40x20)"}));
  // Neither has it: the station's path, which draws nothing.
  app.config->passedSymbol = 3;
  layout.SetSymbolPaths();
  EXPECT_EQ(Canvas().PassedBitmapPath, (dir / "PASSED3.BMP").string());
}

// The program ships its own four passed and four failed symbols and the start picture.
TEST(ReportPictures, TheProgramsOwnPicturesAreInstalledAndLoad) {
  CKavroApp app;
  // A directory without pictures, so that only the installed ones can be found.
  app.config->programDir = "/nonexistent";
  app.libraryDir = KAV_BIN_DIR;
  std::vector<std::string> names = {"STARTPIC.BMP"};
  for (int symbol = 1; symbol <= 4; ++symbol) {
    names.push_back(kav::ui::SymbolName(true, symbol));
    names.push_back(kav::ui::SymbolName(false, symbol));
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = kav::ui::ProgramPicture(app, name);
    EXPECT_EQ(path, std::string(KAV_BIN_DIR) + "/res/Kavro/" + name);
    kav::Bitmap bitmap;
    ASSERT_TRUE(kav::LoadBmpFile(path, bitmap));
    // A symbol stands in one report line at every zoom (its size is divided by 5 on a 96-dpi screen).
    if (name != "STARTPIC.BMP") {
      // Divided by 5, a height of 100 gives 20 units, which just fits a line of 21 at 100 percent.
      EXPECT_LE(bitmap.height, 100);
    }
  }
}

TEST_F(ReportLayoutTest, RequestedPictureReplacesTheReportOnScreenOnly) {
  LinesItem head("Head", {1});
  Add(head);
  WriteBmp((dir / "notice.bmp").string(), 40, 20);
  // Flag and path together ask for the picture, and on screen it takes the place of the report
  // that is loaded.
  app.config->pictureShown = 1;
  app.config->picturePath = (dir / "notice.bmp").string();
  kav::RecordingSurface s;
  layout.Paint(s, Screen(400, 300));
  EXPECT_EQ(s.CallsStartingWith("bitmap "), (std::vector<std::string>{"bitmap 180 140 40 20 (40x20)"}));
  EXPECT_EQ(YOf(s, "Head p0 l0"), -1000000);
  s.Clear();
  // Printing ignores the picture: the report is laid out as usual and gives one page.
  ASSERT_EQ(layout.BeginPrinting(s, Printer(20)), 1);
  layout.PrintPage(s, Printer(20), 1, 1);
  EXPECT_EQ(YOf(s, "Head p0 l0"), 4 * 21);
}

TEST_F(ReportLayoutTest, PrintedPagesCarryTitleHeadingsAndPageNumbers) {
  LinesItem a("A", {2, 3}), b("B", {5}, {7}), c("C", {1, 1, 1});
  Add(a), Add(b), Add(c);
  kav::RecordingSurface s;
  const int pages = layout.BeginPrinting(s, Printer(8));
  ASSERT_EQ(pages, 3);
  std::vector<std::vector<std::pair<int, std::string>>> printed;
  for (int p = 1; p <= pages; ++p) {
    s.Clear();
    // The surface was cleared just before, so the texts kept for each page are its own.
    // BeginPrinting must have run earlier, as it sets the page breaks used here.
    layout.PrintPage(s, Printer(8), p, pages);
    printed.push_back(Texts(s));
  }
  const auto has = [](const std::vector<std::pair<int, std::string>>& texts, int y, const std::string& text) {
    for (const auto& entry : texts)
      if (entry.first == y && entry.second == text) return true;
    return false;
  };
  for (int p = 1; p <= pages; ++p) {
    const auto& texts = printed[static_cast<size_t>(p - 1)];
    EXPECT_TRUE(has(texts, 0, "Measurement Report")) << p;
    // The page number line at line LinesPerPage + 5.
    bool number = false;
    for (const auto& [y, t] : texts) number |= t == kav::Format("page %d of 3", p) && y == 13 * 21;
    EXPECT_TRUE(number) << p;
  }
  // Page 1: part 0 of A, the headings, then A's second part.
  EXPECT_TRUE(has(printed[0], 4 * 21, "A p0 l0"));
  EXPECT_TRUE(has(printed[0], 6 * 21, "Test Name and Condition"));
  EXPECT_TRUE(has(printed[0], 7 * 21, "A p1 l0"));
  for (const auto& [y, t] : printed[0]) EXPECT_NE(t, "B p0 l0");
  // Page 2 starts with B (an item): headings, then B moved whole onto it, then C.
  EXPECT_TRUE(has(printed[1], 4 * 21, "Test Name and Condition"));
  EXPECT_TRUE(has(printed[1], 5 * 21, "B p0 l0"));
  EXPECT_TRUE(has(printed[1], 10 * 21, "C p0 l0"));
  EXPECT_TRUE(has(printed[1], 12 * 21, "C p2 l0"));
  // Page 3 starts in the appendix: no headings; B's graph follows the title block.
  bool headings = false, graph = false;
  for (const auto& [y, t] : printed[2]) {
    // The headings belong to result parts, so a page that begins in the appendix leaves them out.
    headings |= t == "Test Name and Condition";
    graph |= t == "B graph 0";
  }
  EXPECT_FALSE(headings);
  EXPECT_TRUE(graph);
}

// A part longer than a page runs on over the following pages instead of vanishing.
TEST_F(ReportLayoutTest, PartLongerThanAPageIsPrintedAcrossPages) {
  LinesItem x("X", {3}), l("L", {20});
  Add(x), Add(l);
  kav::RecordingSurface s;
  const int pages = layout.BeginPrinting(s, Printer(8));
  EXPECT_EQ(Canvas().PartStartLine, (std::vector<int32_t>{0, 8, 28, 28}));
  ASSERT_EQ(pages, 4);
  std::vector<std::string> all;
  for (int p = 1; p <= pages; ++p) {
    s.Clear();
    layout.PrintPage(s, Printer(8), p, pages);
    std::vector<std::pair<int, std::string>> lines;
    // The blank after "L" matters: it keeps the heading "Lower Limit" out of the list.
    for (const auto& [y, t] : Texts(s))
      if (t.rfind("L ", 0) == 0) lines.emplace_back(y, t);
    // Each page shows its own lines, one after the other from below the headings.
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].first, static_cast<int>(5 + i) * 21) << p << " " << lines[i].second;
      all.push_back(lines[i].second);
    }
    EXPECT_LE(lines.size(), 8u) << p;
  }
  ASSERT_EQ(all.size(), 20u);
  // Collected over all pages, the lines must be complete and in order, with none repeated or lost
  // at a page end.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(all[static_cast<size_t>(i)], kav::Format("L p0 l%d", i));
}

TEST_F(ReportLayoutTest, ZoomCommandDeletesTheFontsAndScrollResets) {
  LinesItem head("Head", {1});
  Add(head);
  kav::RecordingSurface s;
  // A first paint creates the fonts, which would otherwise be null before the command as well.
  layout.Paint(s, Screen(400, 300));
  EXPECT_NE(Canvas().Fonts[4], nullptr);
  EXPECT_TRUE(layout.OnZoomCommand(kav::ui::kCmdZoomIn));
  EXPECT_EQ(layout.zoomPercent, 110);
  // Fonts depend on the zoom, so a change drops them and the next paint makes new ones. A command
  // that is not a zoom command returns false.
  for (const auto* font : Canvas().Fonts) EXPECT_EQ(font, nullptr);
  EXPECT_FALSE(layout.OnZoomCommand(kav::ui::kCmdPrint));
  layout.hScrollPos = 7;
  layout.vScrollPos = 9;
  layout.ResetScroll();
  EXPECT_EQ(layout.hScrollPos + layout.vScrollPos, 0);
  s.Clear();
  layout.Paint(s, Screen(400, 300));
  // 110 * 1056 / 5000 is 23.2, so a line is 23 units high after the step.
  EXPECT_EQ(Canvas().LineHeight, kav::ui::MulDiv(110, 1056, 5000));
}

TEST_F(ReportLayoutTest, NothingIsDrawnWhileAnExportRuns) {
  LinesItem head("Head", {1});
  Add(head);
  // An export uses the same canvas as painting and printing. While it runs, all three calls must
  // leave without drawing: Paint says false, and the page count is 0.
  layout.exportRunning = true;
  kav::RecordingSurface s;
  EXPECT_FALSE(layout.Paint(s, Screen(400, 300)));
  EXPECT_EQ(layout.BeginPrinting(s, Printer(8)), 0);
  layout.PrintPage(s, Printer(8), 1, 1);
  EXPECT_TRUE(s.Calls().empty());
  layout.exportRunning = false;
  RowsExporter exporter;
  // An exporter set in the link blocks the paint just like the layout's own flag. It is taken out
  // again at the end because it points to a local object.
  app.link->ActiveExporter = &exporter;  // someone else's export
  EXPECT_FALSE(layout.Paint(s, Screen(400, 300)));
  app.link->ActiveExporter = nullptr;
}

// An export (the autosave to text, say) works although no window ever painted the report.
TEST_F(ReportLayoutTest, ExportRunsWithoutAnyPaint) {
  LinesItem head("Head", {2, 1}), power("Power", {1, 2});
  Add(head), Add(power);
  ASSERT_EQ(Canvas().ReportDC, nullptr);
  RowsExporter exporter;
  app.link->ExportDat = true;
  {
    // The inner block ends this layout's life before the canvas is checked, since its destructor
    // has to clear what the canvas borrowed from it.
    ReportLayout headless(app);
    // Does what a paint would do before drawing: it provides a surface, fonts and the line counts.
    // The export pass needs all three.
    ASSERT_TRUE(headless.PrepareLayout());
    EXPECT_NE(Canvas().ReportDC, nullptr);
    EXPECT_NE(Canvas().Fonts[4], nullptr);
    EXPECT_EQ(Canvas().PartLines, (std::vector<uint16_t>{2, 1, 1, 2, 0, 0}));
    // The exporter is in place only during the pass. The layout must be prepared before, because
    // it supplies the rows that the pass hands out.
    app.link->ActiveExporter = &exporter;
    headless.RunExportPass();
    app.link->ActiveExporter = nullptr;
  }
  app.link->ExportDat = false;
  // Row numbers go on from the 5 that the report header returned, but not without gaps: rows 8 and
  // 10 do not reach the exporter, so it must place its output by the number it is given.
  EXPECT_EQ(exporter.rows, (std::vector<std::string>{"report header", "6 Head p0 l0", "7 Head p0 l1",
                                                     "9 row header", "11 Power p0 l0", "12 Power p1 l0",
                                                     "13 Power p1 l1"}));
  // Nothing of the finished layout object is left on the canvas.
  EXPECT_EQ(Canvas().ReportDC, nullptr);
  for (const auto* font : Canvas().Fonts) EXPECT_EQ(font, nullptr);
  // An empty document leaves nothing to lay out, and the caller learns from the false answer that
  // no export pass should follow.
  app.document->DeleteContents();
  ReportLayout empty(app);
  EXPECT_FALSE(empty.PrepareLayout());
}

TEST_F(ReportLayoutTest, SummaryOnlyExportWritesNoRowHeader) {
  LinesItem head("Head", {1}), power("Power", {1});
  Add(head), Add(power);
  // With this mode the second entry follows the first at once, as row 7, since there is no heading
  // row to leave room for.
  app.link->ViewMode = ViewSummaryOnly;
  RowsExporter exporter;
  app.link->ExportDat = true;
  ASSERT_TRUE(layout.PrepareLayout());
  app.link->ActiveExporter = &exporter;
  layout.RunExportPass();
  app.link->ActiveExporter = nullptr;
  app.link->ExportDat = false;
  EXPECT_EQ(exporter.rows, (std::vector<std::string>{"report header", "6 Head p0 l0", "7 Power p0 l0"}));
}

}  // namespace reportlayout_test
