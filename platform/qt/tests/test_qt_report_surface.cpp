// Tests of the Qt report surface drawing into an image: fills, outlines, lines, text, font families and bitmaps.
#include "kav/qt/QtReportSurface.h"

#include <QColor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using kav::Pen;
using kav::PenStyle;
using kav::ReportFont;
using kav::Rgb;

constexpr QRgb kWhite = 0xFFFFFFFF;

class QtSurfaceTest : public ::testing::Test {
protected:
  QtSurfaceTest() : image_(240, 120, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    painter_ = std::make_unique<QPainter>(&image_);
    surface_ = std::make_unique<kav::QtReportSurface>(*painter_);
  }
  // The picture as drawn so far.
  const QImage& Drawn() {
    surface_.reset();
    painter_.reset();
    return image_;
  }
  QRgb At(int x, int y) { return Drawn().pixel(x, y); }

  QImage image_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<kav::QtReportSurface> surface_;
};

// Colours arrive as 0x00BBGGRR; the image holds 0xAARRGGBB.
TEST_F(QtSurfaceTest, FillSolidRectCoversItsAreaInTheRightColour) {
  surface_->FillSolidRect(10, 10, 20, 20, Rgb(255, 0, 0));
  surface_->FillSolidRect(50, 10, 5, 5, Rgb(0, 0, 255));
  const QImage& img = Drawn();
  EXPECT_EQ(img.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(29, 29), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(30, 30), kWhite);  // width and height count the pixels: the far edges stay out
  EXPECT_EQ(img.pixel(9, 9), kWhite);
  EXPECT_EQ(img.pixel(52, 12), qRgb(0, 0, 255));
}

TEST_F(QtSurfaceTest, RectangleIsOutlinedWithTheSelectedPenAndFilled) {
  surface_->SelectPen(Pen{PenStyle::Solid, 1, Rgb(0, 0, 0)});
  surface_->Rectangle(10, 10, 40, 30, Rgb(0, 255, 0));
  surface_->SelectPen(Pen{PenStyle::Null, 1, Rgb(0, 0, 0)});
  surface_->Rectangle(60, 10, 90, 30, Rgb(0, 255, 0));
  const QImage& img = Drawn();
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(39, 20), qRgb(0, 0, 0));  // right edge of the outline is right - 1
  EXPECT_EQ(img.pixel(25, 29), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(40, 20), kWhite);
  EXPECT_EQ(img.pixel(25, 20), qRgb(0, 255, 0));
  // Without a pen: filled, no outline.
  EXPECT_EQ(img.pixel(60, 10), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(75, 20), qRgb(0, 255, 0));
}

TEST_F(QtSurfaceTest, LinesFollowThePenStyleAndWidth) {
  surface_->SelectPen(Pen{PenStyle::Solid, 1, Rgb(255, 0, 0)});
  surface_->MoveTo(10, 20);
  surface_->LineTo(200, 20);
  surface_->SelectPen(Pen{PenStyle::Solid, 5, Rgb(0, 0, 255)});
  surface_->MoveTo(10, 60);
  surface_->LineTo(200, 60);
  surface_->SelectPen(Pen{PenStyle::Dot, 1, Rgb(0, 0, 0)});
  surface_->MoveTo(10, 100);
  surface_->LineTo(200, 100);
  surface_->SelectPen(Pen{PenStyle::Null, 1, Rgb(0, 0, 0)});
  surface_->LineTo(200, 110);  // moves the position only
  const QImage& img = Drawn();
  EXPECT_EQ(img.pixel(100, 20), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(100, 21), kWhite);
  EXPECT_EQ(img.pixel(100, 58), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(100, 62), qRgb(0, 0, 255));
  int inked = 0;
  int gaps = 0;
  for (int x = 20; x < 190; ++x) (img.pixel(x, 100) == kWhite ? gaps : inked)++;
  EXPECT_GT(inked, 0);
  EXPECT_GT(gaps, 0);  // dotted
  EXPECT_EQ(img.pixel(200, 105), kWhite);
}

TEST_F(QtSurfaceTest, SelectionsReturnWhatWasSelectedBefore) {
  ReportFont a{"", 20, 400};
  ReportFont b{"", 30, 700};
  EXPECT_EQ(surface_->SelectFont(&a), nullptr);
  EXPECT_EQ(surface_->SelectFont(&b), &a);
  EXPECT_EQ(surface_->SetTextColor(Rgb(1, 2, 3)), 0u);
  EXPECT_EQ(surface_->SetTextColor(0), Rgb(1, 2, 3));
  EXPECT_EQ(surface_->SetBkColor(Rgb(9, 9, 9)), Rgb(255, 255, 255));
  EXPECT_EQ(surface_->GetBkColor(), Rgb(9, 9, 9));
  const Pen previous = surface_->SelectPen(Pen{PenStyle::Dot, 3, Rgb(4, 5, 6)});
  EXPECT_EQ(previous.style, PenStyle::Solid);
  EXPECT_EQ(surface_->SelectPen(previous).color, Rgb(4, 5, 6));
}

TEST_F(QtSurfaceTest, TextExtentGrowsWithTextAndFont) {
  ReportFont small{"", 16, 400};
  ReportFont large{"", 32, 400};
  surface_->SelectFont(&small);
  const kav::Size one = surface_->GetTextExtent("A");
  const kav::Size four = surface_->GetTextExtent("AAAA");
  EXPECT_GT(one.cx, 0);
  EXPECT_GT(four.cx, 3 * one.cx);
  EXPECT_EQ(one.cy, four.cy);
  EXPECT_NEAR(one.cy, 16, 1);  // the height asked for is the cell height
  EXPECT_EQ(surface_->GetTextExtent("").cx, 0);
  surface_->SelectFont(&large);
  const kav::Size big = surface_->GetTextExtent("AAAA");
  EXPECT_GT(big.cx, four.cx);
  EXPECT_NEAR(big.cy, 32, 1);
  // A negative height is the character height: the cell is taller.
  ReportFont negative{"", -32, 400};
  surface_->SelectFont(&negative);
  EXPECT_GT(surface_->GetTextExtent("A").cy, 32);
}

TEST_F(QtSurfaceTest, TextIsWindows1252) {
  ReportFont font{"", 20, 400};
  surface_->SelectFont(&font);
  const QFontMetrics metrics(kav::MakeQtFont(font, &image_), &image_);
  EXPECT_EQ(surface_->GetTextExtent("\xE4\x80").cx, metrics.horizontalAdvance(QString::fromUtf8("\xC3\xA4\xE2\x82\xAC")));
}

TEST_F(QtSurfaceTest, FontsFollowWeightItalicUnderlineAndFace) {
  const QFont bold = kav::MakeQtFont(ReportFont{"DejaVu Serif", 20, 700, true, true}, &image_);
  EXPECT_EQ(bold.weight(), QFont::Bold);
  EXPECT_TRUE(bold.italic());
  EXPECT_TRUE(bold.underline());
  EXPECT_EQ(bold.family(), QString("DejaVu Serif"));
  const QFont plain = kav::MakeQtFont(ReportFont{"", 20, 0}, &image_);
  EXPECT_EQ(plain.weight(), QFont::Normal);
  EXPECT_FALSE(plain.italic());
}

// The report places its texts for Arial's character widths: a font without a face, and
// Arial, Times New Roman and Courier New, are drawn in installed families of the same
// widths (the build installs the Liberation fonts). Other faces are drawn as named.
TEST_F(QtSurfaceTest, ReportFacesAreDrawnInInstalledFamiliesOfTheirWidths) {
  struct Case {
    const char* face;
    int weight;
    bool italic;
    const char* family;
  } cases[] = {
      {"", 400, false, "Liberation Sans"},
      {"", 700, true, "Liberation Sans"},
      {"Arial", 700, false, "Liberation Sans"},
      {"ARIAL", 400, true, "Liberation Sans"},
      {"Times New Roman", 400, false, "Liberation Serif"},
      {"Courier New", 700, false, "Liberation Mono"},
      {"DejaVu Serif", 400, false, "DejaVu Serif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("face \"") + c.face + "\"");
    const QFontInfo info(kav::MakeQtFont(ReportFont{c.face, -11, c.weight, c.italic}, &image_));
    EXPECT_EQ(info.family().toStdString(), c.family);
    EXPECT_EQ(info.bold(), c.weight >= 700);
    EXPECT_EQ(info.italic(), c.italic);
  }
}

TEST_F(QtSurfaceTest, TextIsDrawnBelowAndRightOfItsPointOnTheBackgroundColour) {
  ReportFont font{"", 24, 700};
  surface_->SelectFont(&font);
  surface_->SetTextColor(Rgb(0, 0, 255));
  surface_->SetBkColor(Rgb(255, 255, 0));
  const kav::Size extent = surface_->GetTextExtent("HW");
  surface_->TextOut(40, 30, "HW");
  const QImage& img = Drawn();
  int blue = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb pixel = img.pixel(x, y);
      const bool inCell = x >= 40 && x < 40 + extent.cx && y >= 30 && y < 30 + extent.cy;
      if (!inCell) {
        EXPECT_EQ(pixel, kWhite) << x << "," << y;
        if (pixel != kWhite) return;
      } else if (qBlue(pixel) > 200 && qRed(pixel) < 60) {
        ++blue;
      }
    }
  }
  EXPECT_GT(blue, 10);
  EXPECT_EQ(img.pixel(40, 30), qRgb(255, 255, 0));  // opaque: the cell's corner shows the background colour
}

// A line in a larger font reaches into the cell of the line below it (a result label over the
// execution time): the text below fills its cell only in a colour of its own, so that on the
// page's white it leaves the descenders above it whole.
TEST(QtSurfaceLines, TheLineBelowKeepsTheDescendersAboveItOnThePagesWhite) {
  ReportFont big{"", -40, 700};
  const auto draw = [&big](QImage& image, std::optional<kav::Color> below, int belowY) {
    image = QImage(240, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    kav::QtReportSurface surface(painter);
    surface.SelectFont(&big);
    surface.TextOut(10, 10, "ggg");
    if (below) {
      surface.SetBkColor(*below);
      surface.TextOut(10, belowY, "                ");
    }
  };
  const auto darkIn = [](const QImage& image, int top, int bottom) {
    int dark = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
  };
  QImage alone;
  draw(alone, std::nullopt, 0);
  int lowest = 0;
  for (int y = 0; y < alone.height(); ++y)
    if (darkIn(alone, y, y) > 0) lowest = y;
  ASSERT_GT(lowest, 30);
  // The next line starts a little above the bottom of the descenders.
  const int belowY = lowest - 3;
  ASSERT_GT(darkIn(alone, belowY, lowest), 0);
  const struct {
    const char* name;
    kav::Color background;
    bool kept;
  } cases[] = {{"the page's white", Rgb(255, 255, 255), true}, {"a colour of its own", Rgb(255, 255, 0), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image;
    draw(image, c.background, belowY);
    EXPECT_EQ(darkIn(image, belowY, lowest), c.kept ? darkIn(alone, belowY, lowest) : 0);
  }
}

// A device that keeps the pictures handed to it, to draw them later, as the print preview does.
class KeepingEngine : public QPaintEngine {
public:
  KeepingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override {
    kept.push_back(image);
  }
  Type type() const override { return QPaintEngine::User; }
  std::vector<QImage> kept;
};
class KeepingDevice : public QPaintDevice {
public:
  QPaintEngine* paintEngine() const override { return &engine; }
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: case PdmHeight: return 100;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }
  mutable KeepingEngine engine;
};

// The bitmap is the caller's and goes when the call returns: a device that draws the picture later
// (the print preview) must have a picture of its own, not one over the caller's pixels.
TEST(QtSurfaceBitmaps, ADeviceThatDrawsLaterKeepsThePictureItWasGiven) {
  KeepingDevice device;
  QPainter painter(&device);
  {
    kav::QtReportSurface surface(painter);
    kav::Bitmap bitmap;
    bitmap.width = 2;
    bitmap.height = 1;
    bitmap.pixels = {0xFF00FF00u, 0xFF0000FFu};
    surface.StretchBitmap(bitmap, 0, 0, 20, 10);
    bitmap.pixels.assign(2, 0xFFFFFFFFu);  // what the caller does with its memory afterwards
  }
  painter.end();
  ASSERT_EQ(device.engine.kept.size(), 1u);
  EXPECT_EQ(device.engine.kept[0].pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(device.engine.kept[0].pixel(1, 0), 0xFF0000FFu);
}

TEST_F(QtSurfaceTest, BitmapIsStretchedIntoTheTarget) {
  kav::Bitmap bitmap;
  bitmap.width = 2;
  bitmap.height = 2;
  // Top row first; the alpha byte does not matter.
  bitmap.pixels = {0xFFFF0000u, 0x0000FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  surface_->StretchBitmap(bitmap, 100, 10, 40, 20);
  surface_->StretchBitmap(bitmap, 200, 10, -20, 20);  // mirrored left to right
  kav::Bitmap damaged = bitmap;
  damaged.pixels.resize(3);
  surface_->StretchBitmap(damaged, 0, 0, 50, 50);
  const QImage& img = Drawn();
  EXPECT_EQ(img.pixel(105, 12), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(135, 12), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(105, 27), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(139, 29), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(140, 12), kWhite);
  EXPECT_EQ(img.pixel(182, 12), qRgb(0, 255, 0));  // the mirrored copy spans 180..199
  EXPECT_EQ(img.pixel(197, 12), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(5, 5), kWhite);  // pixels that do not match the size are not drawn
}

}  // namespace
