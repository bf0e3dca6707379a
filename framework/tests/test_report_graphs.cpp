// Tests of the report graphs: frame, grid and labels, curves with out-of-range points, coordinates and bar graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"
#include "kav/SubModuleLink.h"

namespace {

using kav::Format;
using Strings = std::vector<std::string>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each test drives a SubModuleLink against a recording surface, which writes drawing calls down as
// text, so coordinates, colours and call order can be compared as strings. link holds raw pointers
// to dc and fonts; both are declared before it and therefore outlive it.
class ReportGraphs : public ::testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    // The heights run from 10 to 24 in steps of 2, and the faces F0 to F7 tell in the log which
    // entry was selected. Tick labels use entry 0, so a label of n characters is 5n wide in the
    // expected positions.
    for (int i = 0; i < 8; ++i) {
      fonts[i].face = Format("F%d", i);
      fonts[i].height = 10 + 2 * i;  // entry 0: 5 units per byte, 10 high
      link.Canvas.Fonts[i] = &fonts[i];
    }
    ReportCanvas& c = link.Canvas;
    c.ReportDC = &dc;
    c.LineHeight = 20;
    c.LineOffset = 3;
    c.HeaderNameX = 10;
    c.HeaderValueX = 200;
    // The last column, 640, becomes the right edge of the plot and HeaderValueX, 200, the left
    // one. ReportBars narrows its plot by changing that last entry alone.
    const int columns[5] = {300, 380, 460, 560, 640};
    std::copy(columns, columns + 5, c.ResultColumnX);
    c.MarkHeight = -15;
    c.PixelsPerInch = 96;
    c.CurrentLine = 10;
  }

  // A grid at line 10 with 21 lines: plot 200..640 x 280..600 (440 wide, 320 high).
  bool Grid(graphaxis x, graphaxis y) {
    dc.Clear();
    link.Canvas.CurrentLine = 10;
    return link.ShowGraphicGrid(plot, 21, &x, &y, "Title", "Sub");
  }
  Strings Texts() const { return dc.CallsStartingWith("text "); }
  // The texts after the first `skip` (the annex word and the titles).
  Strings TextsAfter(size_t skip) const {
    const Strings all = Texts();
    // With no more than `skip` texts the result is an empty list, so a drawing that failed shows
    // up as a mismatch instead of an iterator past the end.
    return skip < all.size() ? Strings(all.begin() + static_cast<long>(skip), all.end()) : Strings{};
  }
  Strings Lines() const { return dc.CallsStartingWith("line "); }
  Strings Fills() const { return dc.CallsStartingWith("fill "); }

  kav::RecordingSurface dc;
  kav::ReportFont fonts[8];
  SubModuleLink link;
  kav::Rect plot;
};

// The default format has no decimals, so tests that leave it out get whole-number labels. The step
// may be zero or negative; both have cases of their own below.
graphaxis Axis(double min, double max, double step, const char* format = "%1.0f") {
  graphaxis a;
  a.min = min;
  a.max = max;
  a.step = step;
  a.format = format;
  return a;
}

// ---- The frame

TEST_F(ReportGraphs, FewerThanSevenLinesDrawNothing) {
  graphaxis x = Axis(0, 10, 2), y = Axis(0, 10, 2);
  // The refusal must come before the lines are reserved: CurrentLine stays at 10 through six
  // calls. Seven, the smallest count that is accepted, is used in later tests.
  for (int lines : {6, 0, -3}) {
    EXPECT_FALSE(link.ShowGraphicGrid(plot, lines, &x, &y, "t", "s"));
    EXPECT_FALSE(link.ShowBarGraphic(plot, lines, &y, nullptr, 0, nullptr, "t", "s"));
  }
  EXPECT_EQ(link.Canvas.CurrentLine, 10);
  EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(ReportGraphs, ExportOrNoSurfaceOnlyReservesTheLines) {
  graphaxis x = Axis(0, 10, 2), y = Axis(0, 10, 2);
  const double values[] = {1, 2};
  link.Canvas.ExportMode = true;
  link.ExportDat = true;
  // The result is false here too, yet the space is taken: 10 + 21 = 31, then + 9 = 40, then + 7 =
  // 47. A caller can't read false as "CurrentLine did not move"; that holds just for counts below
  // seven.
  EXPECT_FALSE(link.ShowGraphicGrid(plot, 21, &x, &y, "t", "s"));
  EXPECT_EQ(link.Canvas.CurrentLine, 31);
  EXPECT_FALSE(link.ShowBarGraphic(plot, 9, &y, values, 2, nullptr, "t", "s"));
  EXPECT_EQ(link.Canvas.CurrentLine, 40);
  link.Canvas.ExportMode = false;
  link.Canvas.ReportDC = nullptr;
  EXPECT_FALSE(link.ShowGraphicGrid(plot, 7, &x, &y, "t", "s"));
  EXPECT_EQ(link.Canvas.CurrentLine, 47);
  EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(ReportGraphs, GridFrameTitlesAndPlotArea) {
  // A font of its own is selected before the grid is drawn. Grid() clears the log afterwards, so
  // the closing "font Arial 12 400" in the expected list is this font being put back and not the
  // selection made here.
  kav::ReportFont own;
  dc.SelectFont(&own);
  ASSERT_TRUE(Grid(Axis(0, 10, 2), Axis(0, 10, 5)));
  EXPECT_EQ(plot.left, 200);
  EXPECT_EQ(plot.top, 14 * 20);      // line c + 4
  EXPECT_EQ(plot.right, 640);
  EXPECT_EQ(plot.bottom, 30 * 20);   // line c + 20
  EXPECT_EQ(link.Canvas.CurrentLine, 31);
  const Strings texts = Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "text 10 210 000000 \"Annex:\"");
  EXPECT_EQ(texts[1], "text 200 220 000000 \"Title\"");
  EXPECT_EQ(texts[2], "text 10 240 000000 \"Sub\"");
  EXPECT_EQ(Lines().front(), "line 10 237 640 237");
  const Strings fontsUsed = dc.CallsStartingWith("font ");
  EXPECT_EQ(fontsUsed, (Strings{"font F5 20 400", "font F4 18 400", "font F2 14 400", "font F0 10 400", "font Arial 12 400"}));
  // Selecting null returns the font that was current, which is how the test reads it out.
  // Comparing addresses proves that the very same object came back, not one that looks like it.
  EXPECT_EQ(dc.SelectFont(nullptr), &own);
}

TEST_F(ReportGraphs, TitleAndSubtitleMayBeAbsentAndAnnexWordIsTranslated) {
  kav::SetLanguage(kav::LangGerman);
  dc.Clear();
  graphaxis x = Axis(0, 0, 0), y = Axis(0, 0, 0);
  ASSERT_TRUE(link.ShowGraphicGrid(plot, 7, &x, &y, nullptr, nullptr));
  kav::SetLanguage(kav::LangEnglish);
  EXPECT_EQ(Texts(), Strings{"text 10 210 000000 \"Anhang:\""});
  EXPECT_EQ(plot.top, plot.bottom - 2 * 20);  // lines c + 4 to c + 6
}

// ---- Grid, ticks and labels

TEST_F(ReportGraphs, HorizontalAxisGridTicksAndLabels) {
  struct Case {
    double step;
    Strings labels;
  };
  // A division of 2 on 0..10 is 440 * 2 / 10 = 88 wide. Labels are centred under their tick with
  // the half width truncated: "2" starts at 288 - 2 = 286, "10" at 640 - 5 = 635, "-10" at 640 - 7
  // = 633. A negative step leaves the positions alone and only makes the label values count down.
  const std::vector<Case> cases = {
      {2, {"text 198 603 000000 \"0\"", "text 286 603 000000 \"2\"", "text 374 603 000000 \"4\"",
           "text 462 603 000000 \"6\"", "text 550 603 000000 \"8\"", "text 635 603 000000 \"10\""}},
      {-2, {"text 198 603 000000 \"0\"", "text 283 603 000000 \"-2\"", "text 371 603 000000 \"-4\"",
            "text 459 603 000000 \"-6\"", "text 547 603 000000 \"-8\"", "text 633 603 000000 \"-10\""}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.step);
    ASSERT_TRUE(Grid(Axis(0, 10, tc.step), Axis(5, 5, 1)));  // the vertical axis has no range: no grid of its own
    // The order is part of the check: title rule, grid lines, ticks reaching 3 to either side of
    // the axis, then the two axes on top.
    Strings expected = {"line 10 237 640 237"};
    for (int x : {200, 288, 376, 464, 552, 640}) expected.push_back(Format("line %d 600 %d 280", x, x));
    for (int x : {200, 288, 376, 464, 552, 640}) expected.push_back(Format("line %d 597 %d 603", x, x));
    expected.push_back("line 200 600 640 600");
    expected.push_back("line 200 600 200 280");
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(TextsAfter(3), tc.labels);
  }
}

TEST_F(ReportGraphs, VerticalAxisGridTicksAndLabels) {
  ASSERT_TRUE(Grid(Axis(1, 1, 0), Axis(0, 100, 25)));
  Strings expected = {"line 10 237 640 237"};
  for (int y : {600, 520, 440, 360, 280}) expected.push_back(Format("line 200 %d 640 %d", y, y));
  for (int y : {600, 520, 440, 360, 280}) expected.push_back(Format("line 197 %d 203 %d", y, y));
  expected.push_back("line 200 600 640 600");
  expected.push_back("line 200 600 200 280");
  EXPECT_EQ(Lines(), expected);
  // These labels are right-aligned at x 197, where the ticks begin: "0" starts at 197 - 5 = 192
  // and "100" at 197 - 15 = 182. Half the font height is taken off y, so the label of the tick at
  // 600 starts at 595.
  EXPECT_EQ(TextsAfter(3),
            (Strings{"text 192 595 000000 \"0\"", "text 187 515 000000 \"25\"", "text 187 435 000000 \"50\"",
                     "text 187 355 000000 \"75\"", "text 182 275 000000 \"100\""}));
}

TEST_F(ReportGraphs, GridUsesADottedPenOfTheResolutionAndRestoresThePen) {
  // The dotted pen grows with the resolution so that the grid stays visible on a fine printer: 300
  // / 96 is 3 when rounded, against 1 at the fixture's 96.
  link.Canvas.PixelsPerInch = 300;
  ASSERT_TRUE(Grid(Axis(0, 10, 5), Axis(0, 10, 5)));
  EXPECT_EQ(dc.CallsStartingWith("pen "), (Strings{"pen dot 3 C0C0C0", "pen solid 1 000000"}));
  // The grid lines come between the two pen changes, ticks and axes after.
  const Strings& calls = dc.Calls();
  const auto dotted = std::find(calls.begin(), calls.end(), "pen dot 3 C0C0C0");
  ASSERT_NE(dotted, calls.end());
  EXPECT_EQ(*(dotted + 1), "line 200 600 200 280");
  // No font was selected before the grid, so putting the old one back is logged as "font null",
  // and nothing may be drawn after it.
  EXPECT_EQ(calls.back(), "font null");
}

TEST_F(ReportGraphs, ZeroStepGivesOneDivisionAtMin) {
  ASSERT_TRUE(Grid(Axis(3, 10, 0), Axis(0, 0, 0)));
  EXPECT_EQ(Lines(), (Strings{"line 10 237 640 237", "line 200 600 200 280", "line 200 597 200 603",
                              "line 200 600 640 600", "line 200 600 200 280"}));
  EXPECT_EQ(Texts().back(), "text 198 603 000000 \"3\"");
}

TEST_F(ReportGraphs, DegenerateAxesDrawNoGridAndDoNotHang) {
  // An empty range, a NaN or infinite end and a NaN or infinite step would give a useless division
  // count. Five lines is the most a single division can produce: title rule, grid line, tick and
  // two axes.
  for (graphaxis x : {Axis(0, 0, 1), Axis(kNaN, 10, 1), Axis(0, kInf, 1), Axis(0, 10, kNaN), Axis(0, 10, kInf)}) {
    ASSERT_TRUE(Grid(x, Axis(0, 0, 0)));
    EXPECT_LE(Lines().size(), 5u);
  }
  // A step far below the range is capped instead of drawing a billion lines.
  ASSERT_TRUE(Grid(Axis(0, 1, 1e-12), Axis(0, 0, 0)));
  // The bound stands for 1001 divisions, the start and 1000 steps, with a grid line and a tick for
  // each, plus the title rule and two axes. Uncapped, 1 / 1e-12 would ask for 1e12 steps.
  EXPECT_LE(Lines().size(), 2u * 1001u + 3u);
}

TEST_F(ReportGraphs, TickLabelFormatIsCheckedBeforeUse) {
  struct Case {
    const char* format;
    const char* label;
  };
  // The format reaches a printf-style call with one double, so a conversion of another type, a
  // second one, a star or a missing one would be undefined or meaningless. Such formats fall back
  // to the plain "2.5". Flags, width, precision, "lf" and "%%" are accepted, as " 2.50%" shows.
  const std::vector<Case> cases = {
      {"%3.1f", "2.5"},     {"%5.2f%%", " 2.50%"}, {"%1.1e", "2.5e+00"}, {"%G", "2.5"},   {"x=%+.2lf", "x=+2.50"},
      {"%s", "2.5"},        {"%n", "2.5"},         {"%d", "2.5"},        {"%f %f", "2.5"}, {"%*f", "2.5"},
      {"no number", "2.5"}, {"%99999f", "2.5"},    {"%Lf", "2.5"},       {"", "2.5"},     {"%", "2.5"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.format);
    // A step of 0 leaves a single tick at min, so the last text in the log is the label under
    // test.
    ASSERT_TRUE(Grid(Axis(2.5, 3.5, 0, tc.format), Axis(0, 0, 0)));
    const std::string last = Texts().back();
    EXPECT_EQ(last.substr(last.find('"')), Format("\"%s\"", tc.label));
  }
}

// ---- Curves

class ReportCurves : public ReportGraphs {
protected:
  // plot is a base class member, so it is set in the body and not in an initialiser list. n values
  // are spread evenly over the 400 units, and on 0..10 a value v lies at 300 - 20v: 5 is at y 200.
  ReportCurves() { plot = kav::Rect{100, 100, 500, 300}; }  // 400 wide, 200 high
  Strings Curve(std::vector<double> values, graphaxis y) {
    dc.Clear();
    link.ShowGraphicCurve(plot, values.data(), static_cast<int>(values.size()), &y);
    return Lines();
  }
};

TEST_F(ReportCurves, SegmentsWithPointsInsideAndOutsideTheRange) {
  struct Case {
    const char* what;
    std::vector<double> values;
    graphaxis y;
    Strings lines;
  };
  // In the expected lines an outside point moves to the edge and slides towards its neighbour, to
  // the fraction range / (distance from the opposite end). For -5 on 0..10 that is 10 / 15 of 200
  // units, so x 233; for 20 it is 10 / 20 of 400, so x 300. With both points outside, both slide,
  // and they meet at 300. Magnitudes from 9.9e37 up count as no number, 9.8e37 still as a value.
  const std::vector<Case> cases = {
      {"one value", {5}, Axis(0, 10, 1), {}},
      {"two values", {0, 10}, Axis(0, 10, 1), {"line 100 300 500 100"}},
      {"below min on the bottom edge", {5, -5, 5}, Axis(0, 10, 1), {"line 100 200 233 300", "line 367 300 500 200"}},
      {"above max on the top edge", {5, 20}, Axis(0, 10, 1), {"line 100 200 300 100"}},
      {"start above max", {20, 5}, Axis(0, 10, 1), {"line 300 100 500 200"}},
      {"both below", {-10, -10}, Axis(0, 10, 1), {"line 300 300 300 300"}},
      {"x rounds to nearest", {1, 2, 3, 4}, Axis(0, 10, 1),
       {"line 100 280 233 260", "line 233 260 367 240", "line 367 240 500 220"}},
      {"NaN breaks the curve", {5, kNaN, 5, 5}, Axis(0, 10, 1), {"line 367 200 500 200"}},
      // A number that is none is no point of the curve: never a line to the edge as if it lay beyond it.
      {"plus infinity breaks the curve", {5, kInf}, Axis(0, 10, 1), {}},
      {"minus infinity breaks the curve", {5, -kInf, 5, 5}, Axis(0, 10, 1), {"line 367 200 500 200"}},
      {"an SCPI code breaks the curve", {5, 9.91e37, 5, 5}, Axis(0, 10, 1), {"line 367 200 500 200"}},
      {"a negative SCPI code breaks the curve", {5, 5, -9.9e37}, Axis(0, 10, 1), {"line 100 200 300 200"}},
      {"the largest real number is drawn to the edge", {5, 9.8e37}, Axis(0, 10, 1), {"line 100 200 100 100"}},
      {"inverted axis", {2, 12}, Axis(10, 0, 1), {"line 100 140 433 300"}},
      {"max equals min", {5, 6, 7}, Axis(5, 5, 1), {}},
      {"NaN axis", {5, 6}, Axis(kNaN, 5, 1), {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(Curve(tc.values, tc.y), tc.lines);
  }
}

TEST_F(ReportCurves, PenColourWidthAndRestore) {
  const double values[] = {1, 2};
  graphaxis y = Axis(0, 10, 1);
  link.ShowGraphicCurve(plot, values, 2, &y);
  link.Canvas.PixelsPerInch = 180;
  link.ShowGraphicCurve(plot, values, 2, &y, kav::Rgb(255, 0, 0));
  // Colours are logged as blue, green, red, so Rgb(255, 0, 0) reads 0000FF and the default 800000
  // is a dark blue. The width follows the resolution: 180 / 96 rounds to 2. After each curve the
  // thin black pen returns.
  EXPECT_EQ(dc.CallsStartingWith("pen "),
            (Strings{"pen solid 1 800000", "pen solid 1 000000", "pen solid 2 0000FF", "pen solid 1 000000"}));
  dc.Clear();
  // Null values, a null axis and a negative count have to be turned away before the pen is
  // touched, since even a pen change would appear in the log.
  link.ShowGraphicCurve(plot, nullptr, 5, &y);
  link.ShowGraphicCurve(plot, values, 2, nullptr);
  link.ShowGraphicCurve(plot, values, -1, &y);
  EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(ReportCurves, CoordinatesOfValuePairs) {
  struct Case {
    double x, y;
    graphaxis xa, ya;
    int px, py;
  };
  const graphaxis xs = Axis(0, 10, 1), ys = Axis(0, 100, 10);
  // Unlike a curve, a coordinate isn't held to the plot: 20 on 0..10 gives 100 + 2 * 400 = 900. An
  // empty range or a NaN gives the left or bottom edge for that direction, while the other
  // direction is still computed.
  const std::vector<Case> cases = {
      {5, 50, xs, ys, 300, 200},     {0, 0, xs, ys, 100, 300},       {10, 100, xs, ys, 500, 100},
      {2.5, 12.5, xs, ys, 200, 275}, {20, -50, xs, ys, 900, 400},    {7, 50, Axis(3, 3, 1), ys, 100, 200},
      {kNaN, 50, xs, ys, 100, 200},  {5, 50, xs, Axis(1, 1, 1), 300, 300},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(Format("%g %g", tc.x, tc.y));
    graphaxis xa = tc.xa, ya = tc.ya;
    // The outputs start at -1, which no case expects, so a call that leaves one unset is noticed.
    int px = -1, py = -1;
    link.GetCoordinate(plot, tc.x, tc.y, px, py, &xa, &ya);
    EXPECT_EQ(px, tc.px);
    EXPECT_EQ(py, tc.py);
  }
  graphaxis xa = xs, ya = ys;
  int px = 0, py = 0;
  // Converting an infinite double to int is undefined in C++, so the result must be bounded first.
  // The test fixes just the side on which the point lies, not the bound.
  link.GetCoordinate(plot, kInf, -kInf, px, py, &xa, &ya);  // far off the plot, but defined
  EXPECT_GT(px, 500);
  EXPECT_GT(py, 300);
}

// A curve through value pairs (a search's levels and rates): the pen starts on the first point as it stands, each
// rate is held to the rate axis, and a pair that is no number breaks the curve, which goes on from the next pair.
TEST_F(ReportCurves, PathThroughPairsBreaksAtAPairWithoutANumber) {
  struct Case {
    const char* what;
    std::vector<double> x, y;
    Strings lines;
  };
  // The zero-length line at the start is the first pair touching itself; it appears only if that
  // pair has numbers. After a break the next pair merely sets the pen down, so one lone pair after
  // a gap leaves no mark, as the second-rate case shows. A rate of 150 is held to y 100 with its x
  // unchanged.
  const std::vector<Case> cases = {
      {"three pairs", {0, 5, 10}, {0, 50, 100}, {"line 100 300 100 300", "line 100 300 300 200", "line 300 200 500 100"}},
      {"a rate above the axis is held to its top", {0, 10}, {0, 150}, {"line 100 300 100 300", "line 100 300 500 100"}},
      {"the second rate without a number", {0, 5, 10}, {0, 9.91e37, 100}, {"line 100 300 100 300"}},
      {"the first rate without a number", {0, 5, 10}, {kInf, 50, 100}, {"line 300 200 500 100"}},
      {"a level without a number", {0, -kInf, 5, 10}, {0, 10, 50, 100}, {"line 100 300 100 300", "line 300 200 500 100"}},
      {"one pair", {5}, {50}, {"line 300 200 300 200"}},
      {"none", {}, {}, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    dc.Clear();
    graphaxis xa = Axis(0, 10, 1), ya = Axis(0, 100, 10);
    kav::ShowGraphicPath(link, plot, tc.x.data(), tc.y.data(), static_cast<int>(tc.x.size()), &xa, &ya);
    EXPECT_EQ(Lines(), tc.lines);
  }
}

// ---- Bar graphs

class ReportBars : public ReportGraphs {
protected:
  void SetUp() override {
    // The base must run first: it fills ResultColumnX, and the next line replaces its last entry.
    ReportGraphs::SetUp();
    link.Canvas.ResultColumnX[4] = 600;  // plot 200..600: 400 wide, 280..600: 320 high
  }
  bool Bars(std::vector<double> values, graphaxis y, const kav::StringList* labels = nullptr) {
    dc.Clear();
    link.Canvas.CurrentLine = 10;
    // The subtitle is null, so two texts, the annex word and "T", precede the labels. That is why
    // the bar tests skip two texts and the grid tests three.
    return link.ShowBarGraphic(plot, 21, &y, values.data(), static_cast<int>(values.size()), labels, "T", nullptr);
  }
};

TEST_F(ReportBars, FourBarsOnA400WidePlot) {
  const kav::StringList labels = {"a", "b%", "c", "d"};
  ASSERT_TRUE(Bars({2, 4, 6, 8}, Axis(0, 10, 5), &labels));
  EXPECT_EQ(plot.Width(), 400);
  EXPECT_EQ(link.Canvas.CurrentLine, 31);
  // A bar takes half of its slot: 400 / 4 = 100 per slot gives a width of 50 around the centre, so
  // the first starts at 250 - 25 = 225. Its value 2 on 0..10 is 320 * 2 / 10 = 64 high, with its
  // top at 600 - 64 = 536.
  EXPECT_EQ(Fills(), (Strings{"fill 225 536 50 64 800000", "fill 325 472 50 128 800000", "fill 425 408 50 192 800000",
                              "fill 525 344 50 256 800000"}));
  Strings expected = {"line 10 237 600 237"};
  for (int x : {250, 350, 450, 550}) expected.push_back(Format("line %d 600 %d 280", x, x));
  for (int y : {600, 440, 280}) expected.push_back(Format("line 200 %d 600 %d", y, y));
  for (int x : {250, 350, 450, 550}) expected.push_back(Format("line %d 597 %d 603", x, x));
  for (int y : {600, 440, 280}) expected.push_back(Format("line 197 %d 203 %d", y, y));
  expected.push_back("line 200 600 600 600");
  expected.push_back("line 200 600 200 280");
  EXPECT_EQ(Lines(), expected);
  const Strings texts = Texts();
  EXPECT_EQ(Strings(texts.begin() + 2, texts.end()),
            (Strings{"text 248 603 000000 \"a\"", "text 345 603 000000 \"b%\"", "text 448 603 000000 \"c\"",
                     "text 548 603 000000 \"d\"", "text 192 595 000000 \"0\"", "text 192 435 000000 \"5\"",
                     "text 187 275 000000 \"10\""}));
  // The background colour is put back after the bars.
  EXPECT_EQ(dc.CallsStartingWith("bkcolor ").back(), "bkcolor FFFFFF");
  EXPECT_EQ(dc.GetBkColor(), kav::Rgb(255, 255, 255));
}

TEST_F(ReportBars, OnlyValuesInsideTheRangeGetABar) {
  // Both ends belong to the range: 10 gets the full 320 and 0 a bar of height zero. Values outside
  // get no bar at all instead of a cut one, but they keep their slot, so the others don't move.
  ASSERT_TRUE(Bars({-1, 10, 11, kNaN, 0, kInf}, Axis(0, 10, 5)));
  // Six bars: w = 400 / 24 = 16, centres at 200 + 400 (i + 0.5) / 6.
  EXPECT_EQ(Fills(), (Strings{"fill 284 280 32 320 800000", "fill 484 600 32 0 800000"}));
}

TEST_F(ReportBars, DegenerateInputsDrawNoBars) {
  EXPECT_TRUE(Bars({}, Axis(0, 10, 5)));
  EXPECT_TRUE(Fills().empty());
  EXPECT_EQ(link.Canvas.CurrentLine, 31);
  EXPECT_TRUE(Bars({5, 5}, Axis(5, 5, 1)));  // max == min
  EXPECT_TRUE(Fills().empty());
  EXPECT_TRUE(Bars({5, 5}, Axis(kNaN, 10, 1)));
  EXPECT_TRUE(Fills().empty());
  dc.Clear();
  graphaxis y = Axis(0, 10, 5);
  // A count of 3 with null values must not be trusted: the grid is still drawn and true returned,
  // but no bar.
  EXPECT_TRUE(link.ShowBarGraphic(plot, 21, &y, nullptr, 3, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Fills().empty());
}

TEST_F(ReportBars, MissingLabelsAreEmpty) {
  const kav::StringList one = {"only"};
  ASSERT_TRUE(Bars({1, 2}, Axis(0, 0, 0), &one));
  // Labels are matched by index and a missing one is drawn as an empty text at the bar's centre,
  // 500. "only" is 20 wide and starts at 300 - 10 = 290. The empty value axis keeps tick labels
  // out of this list.
  EXPECT_EQ(TextsAfter(2),
            (Strings{"text 290 603 000000 \"only\"", "text 500 603 000000 \"\""}));
  ASSERT_TRUE(Bars({1, 2}, Axis(0, 0, 0), nullptr));
  EXPECT_EQ(TextsAfter(2),
            (Strings{"text 300 603 000000 \"\"", "text 500 603 000000 \"\""}));
}

}  // namespace
