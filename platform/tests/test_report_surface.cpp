// Tests of the headless report surfaces: the measuring metrics and the recording log format.
#include <gtest/gtest.h>

#include "kav/ReportSurface.h"

namespace {

using kav::Rgb;

TEST(MeasuringSurface, TextExtentFollowsTheSelectedFontHeight) {
  kav::MeasuringSurface dc;
  // The width is the number of bytes times half the font height: 3 * 6 = 18 here, and 4 * 8 = 32
  // with the 16-unit font below. For a height of 1 the half would round down to 0, hence the
  // minimum of one unit per byte.
  EXPECT_EQ(dc.GetTextExtent("abc").cx, 18);  // no font: as a 12-unit font
  EXPECT_EQ(dc.GetTextExtent("abc").cy, 12);
  kav::ReportFont big{"Arial", 16, 700};
  dc.SelectFont(&big);
  EXPECT_EQ(dc.GetTextExtent("abcd").cx, 32);
  EXPECT_EQ(dc.GetTextExtent("abcd").cy, 16);
  EXPECT_EQ(dc.GetTextExtent("").cx, 0);
  kav::ReportFont tiny{"Arial", 1, 400};
  dc.SelectFont(&tiny);
  EXPECT_EQ(dc.GetTextExtent("abcd").cx, 4);  // never narrower than one unit per byte
}

TEST(MeasuringSurface, SelectAndSetReturnThePreviousValue) {
  kav::MeasuringSurface dc;
  kav::ReportFont a, b;
  EXPECT_EQ(dc.SelectFont(&a), nullptr);
  // The surface hands back the very pointer it was given, so a font has to stay alive while it is
  // selected.
  EXPECT_EQ(dc.SelectFont(&b), &a);
  // The first call of each setter shows the starting state: text colour 0, a white background and
  // a solid pen of width 1.
  EXPECT_EQ(dc.SetTextColor(Rgb(1, 2, 3)), 0u);
  EXPECT_EQ(dc.SetTextColor(0), Rgb(1, 2, 3));
  EXPECT_EQ(dc.SetBkColor(Rgb(9, 9, 9)), Rgb(255, 255, 255));
  EXPECT_EQ(dc.GetBkColor(), Rgb(9, 9, 9));
  kav::Pen dotted{kav::PenStyle::Dot, 3, Rgb(192, 192, 192)};
  kav::Pen first = dc.SelectPen(dotted);
  EXPECT_EQ(first.style, kav::PenStyle::Solid);
  EXPECT_EQ(first.width, 1);
  kav::Pen back = dc.SelectPen(first);
  EXPECT_EQ(back.style, kav::PenStyle::Dot);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.color, Rgb(192, 192, 192));
}

TEST(RecordingSurface, LogsEveryCallInItsLineFormat) {
  kav::RecordingSurface dc;
  kav::ReportFont font{"Courier New", 14, 700};
  kav::Bitmap bitmap;
  bitmap.width = 20;
  bitmap.height = 10;

  dc.SelectFont(&font);
  dc.SelectFont(nullptr);
  dc.SetTextColor(Rgb(0, 128, 0));
  // The text is logged as it is, with inner quotes not escaped and the percent sign untouched, and
  // the line also carries the text colour in force.
  dc.TextOut(5, 6, "a \"b\" 100%");
  dc.SetBkColor(Rgb(0x12, 0x34, 0x56));
  dc.SelectPen(kav::Pen{kav::PenStyle::Dot, 2, Rgb(192, 192, 192)});
  dc.SelectPen(kav::Pen{kav::PenStyle::Null, 0, 0});
  // MoveTo adds no line of its own; it only sets the start that the next LineTo logs, so 13 calls
  // give 12 lines.
  dc.MoveTo(1, 2);
  dc.LineTo(3, 4);
  dc.LineTo(7, 8);  // continues from the end of the last line
  dc.Rectangle(10, 20, 30, 40, Rgb(192, 192, 192));
  dc.FillSolidRect(1, 2, 3, 4, Rgb(0, 0, 128));
  dc.StretchBitmap(bitmap, 50, 60, 10, 5);

  // Colours are logged as the hexadecimal value of the whole number, which has red in its lowest
  // byte. Rgb(0x12, 0x34, 0x56) therefore reads 563412, and the blue Rgb(0, 0, 128) reads 800000.
  const std::vector<std::string> expected = {
      "font Courier New 14 700", "font null", "textcolor 008000", "text 5 6 008000 \"a \"b\" 100%\"",
      "bkcolor 563412", "pen dot 2 C0C0C0", "pen null 0 000000", "line 1 2 3 4", "line 3 4 7 8",
      "rect 10 20 30 40 fill C0C0C0", "fill 1 2 3 4 800000", "bitmap 50 60 10 5 (20x10)"};
  EXPECT_EQ(dc.Calls(), expected);

  EXPECT_EQ(dc.CallsStartingWith("line "), (std::vector<std::string>{"line 1 2 3 4", "line 3 4 7 8"}));
  EXPECT_TRUE(dc.CallsStartingWith("ellipse").empty());
  dc.Clear();
  EXPECT_TRUE(dc.Calls().empty());
}

TEST(RecordingSurface, MeasuresLikeTheMeasuringSurfaceWithoutLogging) {
  kav::RecordingSurface dc;
  kav::ReportFont font{"Arial", 20, 400};
  dc.SelectFont(&font);
  // Clear() empties the log but keeps the selected font: the extent below is still 3 * 10 = 30 for
  // the 20-unit font.
  dc.Clear();
  EXPECT_EQ(dc.GetTextExtent("abc").cx, 30);
  EXPECT_EQ(dc.GetBkColor(), Rgb(255, 255, 255));
  EXPECT_TRUE(dc.Calls().empty());
}

}  // namespace
