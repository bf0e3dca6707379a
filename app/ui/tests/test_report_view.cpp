// Tests of the report view widget offscreen: the report painted into images, zoom, scrolling, printing to PDF, printing without a printer, repaint requests from other threads, a real report's texts kept apart in English and German.
#include "kav/ui/KavroView.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/qt/tests/QtTestSupport.h"
#include "DemoReport.h"
#include "ItemHarness.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/TestItems.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/qt/QtReportSurface.h"
#include "kav/qt/QtText.h"

namespace reportview_test {

using kav::ui::ScrollCode;

// An item whose part 0 writes `lines` result lines (a test name and a measured value each),
// or header entries when it is the report's header item.
class ResultItem : public TestItems {
public:
  ResultItem(std::string name, int lines, bool header = false) : name_(std::move(name)), lines_(lines), header_(header) {}
  int32_t GetMeasDataSize(void*) override { return 4; }
  int32_t GetInitParamSize() override { return 4; }
  void GetName(char* buffer, int length) override { kav::CopyText(buffer, static_cast<size_t>(length), name_.c_str()); }
  bool DisplayResult(void* link, void*, void*, int) override {
    auto& l = *static_cast<SubModuleLink*>(link);
    for (int i = 0; i < lines_; ++i) {
      const std::string text = kav::Format("%s line %d", name_.c_str(), i);
      if (header_) {
        l.ShowHeaderEntry(kav::Format("H%d", i).c_str(), "value");
      } else {
        l.ShowTestName(text.c_str(), "cond", "label");
        l.ShowResult(1.0, 3.0, 2.0 + (i % 3), "dB", static_cast<unsigned char>(i % 3 == 2 ? 0 : 1),
                     static_cast<unsigned char>(1));
      }
    }
    return true;
  }
  const std::string& Name() const { return name_; }

private:
  std::string name_;
  int lines_;
  bool header_;
};

class ReportViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    kav::SetLanguage(kav::LangEnglish);
    ASSERT_TRUE(dir.isValid());
    app.config->programDir = dir.path().toStdString();
    app.document = std::make_unique<CKavroDoc>();
  }

  void Add(ResultItem& item) {
    if (app.FindTestItem(item.Name()) == nullptr) {
      app.loadedItems.push_back(&item);
      app.itemNames.push_back(item.Name());
    }
    app.document->idents.push_back(item.Name());
    app.document->paramBlocks.emplace_back(4, 0);
    app.document->measBlocks.emplace_back(4, 0);
  }
  // A header item and `items` items of `lines` result lines each.
  void MakeReport(int items, int lines) {
    Add(header);
    body = std::make_unique<ResultItem>("Body", lines);
    for (int i = 0; i < items; ++i) Add(*body);
  }
  ReportCanvas& Canvas() { return app.link->Canvas; }

  // Pixels not white in the band of rows [top, bottom) and columns [left, right).
  static int Ink(const QImage& image, int left, int top, int right, int bottom) {
    int ink = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
      for (int x = std::max(0, left); x < std::min(right, image.width()); ++x)
        ink += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return ink;
  }

  QTemporaryDir dir;
  CKavroApp app;
  ResultItem header{"Basic Initializing", 3, true};
  std::unique_ptr<ResultItem> body;
};

TEST_F(ReportViewTest, ReportLinesShowAsInkWhereTheyAre) {
  MakeReport(4, 2);
  CKavroView view(app);
  const QImage image = view.Render(QSize(800, 600), 96);
  ASSERT_EQ(Canvas().LineHeight, 21);
  const ReportCanvas& c = Canvas();
  // Title block, the three header lines, the heading row, eight result lines.
  EXPECT_GT(Ink(image, c.HeaderNameX, 0, c.ResultColumnX[0], 2 * 21), 0);
  for (int line = 4; line < 4 + 3 + 1 + 8; ++line)
    EXPECT_GT(Ink(image, c.HeaderNameX, line * 21, c.ResultColumnX[0], (line + 1) * 21), 0) << line;
  // The measured values sit in their column on the result lines.
  EXPECT_GT(Ink(image, c.ResultColumnX[2] + 2, 8 * 21, c.ResultColumnX[3] - 2, 9 * 21), 0);
  // Below the report and right of it the page is white.
  EXPECT_EQ(Ink(image, 0, 17 * 21, 800, 600), 0);
  EXPECT_EQ(Ink(image, c.ResultColumnX[4] + 2, 4 * 21, 800, 600), 0);
}

TEST_F(ReportViewTest, StartPictureOrWhiteBeforeAnyReport) {
  CKavroView view(app);
  const QImage image = view.Render(QSize(300, 200), 96);
  EXPECT_EQ(Ink(image, 0, 0, 300, 200), 0);
}

TEST_F(ReportViewTest, ZoomCommandsEnlargeTheReportAndMarkTheirEntry) {
  MakeReport(2, 2);
  CKavroView view(app);
  const QImage normal = view.Render(QSize(1600, 600), 96);
  const int normalRight = Canvas().ResultColumnX[4];
  ASSERT_TRUE(view.HasCommand(kav::ui::kCmdZoom200));
  view.OnCommand(kav::ui::kCmdZoom200);
  EXPECT_TRUE(view.IsCommandChecked(kav::ui::kCmdZoom200));
  EXPECT_FALSE(view.IsCommandEnabled(kav::ui::kCmdZoom200));
  EXPECT_FALSE(view.IsCommandEnabled(kav::ui::kCmdZoomIn));
  const QImage zoomed = view.Render(QSize(1600, 600), 96);
  EXPECT_EQ(Canvas().ResultColumnX[4], 2 * normalRight);
  EXPECT_EQ(Canvas().LineHeight, 42);
  // The right-hand rule of the result lines moves out to twice its distance, and the
  // first result line sits twice as far down.
  EXPECT_GT(Ink(normal, normalRight, 8 * 21, normalRight + 1, 9 * 21), 0);
  EXPECT_EQ(Ink(normal, 2 * normalRight, 0, 2 * normalRight + 1, 600), 0);
  EXPECT_GT(Ink(zoomed, 2 * normalRight, 8 * 42, 2 * normalRight + 1, 9 * 42), 0);
  EXPECT_GT(Ink(zoomed, Canvas().HeaderNameX, 8 * 42, 2 * normalRight, 9 * 42), 0);
  EXPECT_EQ(Ink(zoomed, 0, (4 + 3 + 1 + 4) * 42 + 2, 1600, 600), 0);
  view.OnCommand(kav::ui::kCmdZoomOut);
  EXPECT_EQ(view.Layout().zoomPercent, 181);
}

TEST_F(ReportViewTest, ScrolledToTheEndShowsTheLastLines) {
  MakeReport(100, 3);  // about 300 lines
  CKavroView view(app);
  view.Render(QSize(800, 400), 96);
  EXPECT_TRUE(view.Layout().vScrollShown);
  view.ScrollBy(true, ScrollCode::Bottom);
  const QImage image = view.Render(QSize(800, 400), 96);
  const int end = (4 + 3 + 1 + 300) * 21 - view.Layout().vScrollOffset;  // below the last line
  EXPECT_GT(end, 0);
  EXPECT_LT(end, 400);
  EXPECT_GT(Ink(image, 0, end - 21, 800, end), 0);
  EXPECT_EQ(Ink(image, 0, end + 2, 800, 400), 0);
}

TEST_F(ReportViewTest, KeysAndWheelScrollOnlyWhileTheBarIsShown) {
  MakeReport(1, 3);
  CKavroView view(app);
  view.resize(800, 600);
  view.show();
  ASSERT_TRUE(kavtest::WaitExposed(&view));
  view.viewport()->repaint();
  QCoreApplication::processEvents();
  // A report that fits the window: no bar, and the keys and the wheel leave it alone.
  EXPECT_FALSE(view.verticalScrollBar()->isVisible());
  QTest::keyClick(&view, Qt::Key_Down);
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.Layout().vScrollPos, 0);

  for (int i = 0; i < 99; ++i) Add(*body);
  view.resize(500, 300);
  view.viewport()->repaint();
  QCoreApplication::processEvents();  // the bars follow the paint
  view.viewport()->repaint();         // and the window they left
  EXPECT_TRUE(view.verticalScrollBar()->isVisible());
  EXPECT_EQ(view.horizontalScrollBar()->isVisible(), view.Layout().hScrollShown);
  QTest::keyClick(&view, Qt::Key_Down);
  const int line = view.Layout().vScrollPos;
  EXPECT_GT(line, 0);
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_GT(view.Layout().vScrollPos, line);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.Layout().vScrollPos);
  QTest::keyClick(&view, Qt::Key_PageUp);
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_EQ(view.Layout().vScrollPos, 0);
  // The bar's own page step follows the view's rule.
  const int page = kav::ui::ScrollTo(0, ScrollCode::PageDown, true, 0, view.Layout().Extent(true));
  view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(view.Layout().vScrollPos, page);
  EXPECT_EQ(view.verticalScrollBar()->value(), page);
  // One notch of the wheel towards the user: a line down; more than a notch: a page.
  auto wheel = [&view](int delta) {
    QWheelEvent event(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
  };
  wheel(-120);
  EXPECT_EQ(view.Layout().vScrollPos, page + line);
  wheel(-240);
  EXPECT_EQ(view.Layout().vScrollPos, 2 * page + line);
  view.OnCommand(kav::ui::kCmdResetScroll);
  EXPECT_EQ(view.Layout().vScrollPos, 0);
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);
  view.hide();
}

// A repaint asked from the sequencer's thread arrives on the user-interface thread.
TEST_F(ReportViewTest, RepaintRequestFromAnotherThread) {
  MakeReport(3, 2);
  CKavroView view(app);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(kavtest::WaitExposed(&view));
  struct PaintSpy : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } spy;
  QCoreApplication::processEvents();
  view.viewport()->installEventFilter(&spy);
  spy.paints = 0;
  std::thread sequencer([&view] {
    for (int i = 0; i < 50; ++i) view.InvalidateFromAnyThread();
  });
  sequencer.join();
  EXPECT_TRUE(kavtest::WaitUntil([&] { return spy.paints >= 1; }));
  view.viewport()->removeEventFilter(&spy);
  view.hide();
}

// While the sequencer holds the report lock (an item evaluating, perhaps waiting for this
// thread), a paint neither waits nor reads the report: it shows the last picture, and the
// view paints the report anew by itself once the lock is free.
class ReportViewLockTest : public ReportViewTest {};

TEST_F(ReportViewLockTest, BusyPaintShowsLastPictureAndRepaintsLater) {
  MakeReport(1, 1);
  CKavroView view(app);
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(kavtest::WaitExposed(&view));
  const QImage before = view.viewport()->grab().toImage();
  ASSERT_GT(Ink(before, 0, 0, before.width(), before.height()), 0);

  std::promise<void> held, release;
  std::thread sequencer([&] {
    std::lock_guard<std::mutex> lock(app.reportMutex);
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  // The report grows meanwhile: a paint that read it would show more lines.
  for (int i = 0; i < 4; ++i) Add(*body);
  const QImage busy = view.viewport()->grab().toImage();
  EXPECT_EQ(busy, before);
  EXPECT_EQ(view.Render(before.size()).convertToFormat(before.format()), before);

  struct PaintSpy : QObject {
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted = true;
      return false;
    }
  } spy;
  view.viewport()->installEventFilter(&spy);
  release.set_value();
  sequencer.join();
  EXPECT_TRUE(kavtest::WaitUntil([&] { return spy.painted; })) << "no repaint once the lock was free";
  view.viewport()->removeEventFilter(&spy);
  const QImage after = view.viewport()->grab().toImage();
  EXPECT_GT(Ink(after, 0, 0, after.width(), after.height()), Ink(before, 0, 0, before.width(), before.height()));
  view.hide();
}

// Print and Print Preview while a step holds the report say why instead of failing without a reason
// or showing blank pages.
TEST_F(ReportViewLockTest, PrintWhileAStepHoldsTheReportSaysWhy) {
  MakeReport(2, 2);
  CKavroView view(app);
  std::promise<void> held, release;
  std::thread sequencer([&] {
    std::lock_guard<std::mutex> lock(app.reportMutex);
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  bool previewOpened = false;
  QTimer::singleShot(0, &view, [&] {
    if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
      previewOpened = true;
      preview->reject();
    }
  });
  view.OnCommand(kav::ui::kCmdPrintPreview);
  QCoreApplication::processEvents();
  EXPECT_FALSE(previewOpened);
  QMessageBox* box = view.PrintMessage();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("The run is using the report: it can be printed when the current step has ended."));
  EXPECT_FALSE(box->isModal());
  box->close();
  EXPECT_FALSE(view.PrintToPdf(dir.filePath("busy.pdf")));
  release.set_value();
  sequencer.join();
  EXPECT_TRUE(view.PrintToPdf(dir.filePath("free.pdf")));
}

TEST_F(ReportViewTest, ExportRunningKeepsTheCanvasAndDisablesPrinting) {
  MakeReport(2, 2);
  CKavroView view(app);
  view.SetExportRunning(true);
  EXPECT_FALSE(view.IsCommandEnabled(kav::ui::kCmdPrint));
  const QImage image = view.Render(QSize(400, 300), 96);
  EXPECT_EQ(Ink(image, 0, 0, 400, 300), 0);
  EXPECT_EQ(Canvas().ReportDC, nullptr);
  view.SetExportRunning(false);
  EXPECT_TRUE(view.IsCommandEnabled(kav::ui::kCmdPrint));
}

// Printing without a printer answers at once; its message waits for nobody.
TEST_F(ReportViewTest, PrintWithoutPrinterFailsAtOnceWithoutBlocking) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed";
  MakeReport(2, 2);
  CKavroView view(app);
  view.PrintReport(0x40);
  QMessageBox* box = view.PrintMessage();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_NE(box->text().indexOf("No printer"), -1);
  EXPECT_FALSE(view.Print(false));
  ASSERT_NE(view.PrintMessage(), nullptr);
  view.PrintMessage()->close();
}

TEST_F(ReportViewTest, PdfPrintoutHasNumberedPages) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  MakeReport(40, 3);  // 3 header lines and 120 result lines
  CKavroView view(app);
  const QString pdf = dir.filePath("report.pdf");
  ASSERT_TRUE(view.PrintToPdf(pdf));
  const int pages = Canvas().PageCount;
  ASSERT_GE(pages, 3);
  QProcess process;
  process.start(pdftotext, {"-layout", pdf, "-"});
  ASSERT_TRUE(process.waitForFinished(30000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QString text = QString::fromUtf8(process.readAllStandardOutput());
  const QStringList printed = text.split('\f', Qt::SkipEmptyParts);
  ASSERT_EQ(printed.size(), pages);
  for (int p = 1; p <= pages; ++p) {
    const QString& page = printed[p - 1];
    EXPECT_TRUE(page.contains(QString("page %1 of %2").arg(p).arg(pages))) << p;
    EXPECT_TRUE(page.contains("Measurement Report")) << p;
    EXPECT_TRUE(page.contains("Test Name and Condition")) << p;
  }
  // The report header (part 0) opens the first page only.
  EXPECT_TRUE(printed[0].contains("H0"));
  EXPECT_EQ(text.count("H0"), 1);
  // Every result line is printed once.
  EXPECT_EQ(text.count("Body line 0"), 40);
  EXPECT_EQ(text.count("Body line 2"), 40);
}

// The printout lies inside the page's margins, which a page left at the printer's default gets as half an inch
// (the printer's own may lie on the paper's edge, where printers cut), and what it draws has equal margins left
// and right: on the default page, on Letter, and on a page too narrow for the report, which is drawn smaller.
TEST_F(ReportViewTest, PrintoutLiesInsideItsMarginsWithEqualSides) {
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  MakeReport(2, 3);
  CKavroView view(app);
  struct Case {
    const char* what;
    kav::PageSetup page;
    double marginMm;
  } cases[] = {
      {"the printer's default page", {}, 12.7},
      {"Letter with its own margins", {215.9, 279.4, false, 12.7, 12.7, 12.7, 12.7}, 12.7},
      {"A5, narrower than the report", {148, 210, false, 10, 10, 10, 10}, 10},
  };
  constexpr int kDpi = 72;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.SetPageLayout(c.page);
    const QString pdf = dir.filePath("placed.pdf");
    ASSERT_TRUE(view.PrintToPdf(pdf));
    const QString png = dir.filePath("placed");
    QProcess process;
    process.start(pdftoppm, {"-png", "-r", QString::number(kDpi), "-f", "1", "-l", "1", "-singlefile", pdf, png});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
      for (int x = 0; x < page.width(); ++x) {
        if (qGray(page.pixel(x, y)) >= 224) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_GE(right, left) << "nothing printed";
    const double margin = c.marginMm * kDpi / 25.4;
    EXPECT_GE(top, margin - 1);
    EXPECT_LE(bottom, page.height() - margin + 1);
    EXPECT_GE(left, margin - 1);
    EXPECT_LE(right, page.width() - margin + 1);
    EXPECT_NEAR(left, page.width() - 1 - right, 2.0) << "left and right margins";
  }
}

// Print to file offers the station's folder, in the print dialog and in the one the preview opens.
TEST_F(ReportViewTest, PrintToFileOffersTheStationFolder) {
  MakeReport(1, 1);
  CKavroView view(app);
  auto fileOf = [](QPrintDialog* dialog) {
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    return file != nullptr ? file->text() : QStringLiteral("(no file field)");
  };
  QString offered;
  kavtest::WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
    offered = fileOf(dialog);
    dialog->reject();
  });
  EXPECT_FALSE(view.Print(true));
  EXPECT_TRUE(offered.startsWith(dir.path() + "/")) << offered.toStdString();

  QString fromPreview;
  kavtest::WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
    QAction* print = nullptr;
    for (QAction* action : preview->findChildren<QAction*>()) {
      if (action->text() == QStringLiteral("Print")) print = action;
    }
    ASSERT_NE(print, nullptr);
    kavtest::WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
      fromPreview = fileOf(dialog);
      dialog->reject();
    });
    print->trigger();
    preview->reject();
  });
  view.OnCommand(kav::ui::kCmdPrintPreview);
  EXPECT_TRUE(fromPreview.startsWith(dir.path() + "/")) << fromPreview.toStdString();
}

TEST_F(ReportViewTest, PrintPreviewLaysOutThePages) {
  MakeReport(40, 3);
  CKavroView view(app);
  int previewPages = -1;
  QSize size;
  QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
  kavtest::WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
    size = preview->size();
    if (auto* widget = preview->findChild<QPrintPreviewWidget*>()) {
      widget->updatePreview();
      previewPages = widget->pageCount();
      zoom = widget->zoomMode();
    }
    preview->reject();
  });
  view.OnCommand(kav::ui::kCmdPrintPreview);
  EXPECT_GE(previewPages, 3);
  // Opened over most of the screen with the page as wide as the preview, so that it can be read.
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_GE(size.width(), room.width() * 3 / 4);
  EXPECT_GE(size.height(), room.height() * 3 / 4);
  EXPECT_EQ(zoom, QPrintPreviewWidget::FitToWidth);
}

// ---- A real report: the item libraries run in demo mode, drawn in English and in German

// Draws on a Qt surface and notes the box of every text and every picture. A text's box
// is its cell, at most one report line high: the larger fonts of the title and of the
// "Result:" and "Annex:" labels are taller than a line. Its cell is kept too, descenders
// included, for the texts that must keep even those clear of the line below.
class BoxRecorder : public kav::ReportSurface {
public:
  struct Box {
    QRect rect;
    std::string what;
    QRect cell;  // the text's whole cell
  };
  BoxRecorder(QPainter& painter, const ReportCanvas& canvas) : surface_(painter), canvas_(canvas) {}

  const kav::ReportFont* SelectFont(const kav::ReportFont* font) override { return surface_.SelectFont(font); }
  kav::Color SetTextColor(kav::Color color) override { return surface_.SetTextColor(color); }
  kav::Color SetBkColor(kav::Color color) override { return surface_.SetBkColor(color); }
  kav::Color GetBkColor() const override { return surface_.GetBkColor(); }
  kav::Pen SelectPen(const kav::Pen& pen) override { return surface_.SelectPen(pen); }
  kav::Size GetTextExtent(std::string_view text) override { return surface_.GetTextExtent(text); }
  void MoveTo(int x, int y) override { surface_.MoveTo(x, y); }
  void LineTo(int x, int y) override { surface_.LineTo(x, y); }
  void Rectangle(int l, int t, int r, int b, kav::Color fill) override { surface_.Rectangle(l, t, r, b, fill); }
  void FillSolidRect(int l, int t, int w, int h, kav::Color color) override { surface_.FillSolidRect(l, t, w, h, color); }

  void TextOut(int x, int y, std::string_view text) override {
    surface_.TextOut(x, y, text);
    if (kav::ToQString(text).trimmed().isEmpty()) return;
    const kav::Size cell = surface_.GetTextExtent(text);
    texts.push_back({QRect(x, y, cell.cx, std::min(cell.cy, canvas_.LineHeight)), std::string(text),
                     QRect(x, y, cell.cx, cell.cy)});
  }
  void StretchBitmap(const kav::Bitmap& bitmap, int x, int y, int width, int height) override {
    surface_.StretchBitmap(bitmap, x, y, width, height);
    const QRect rect(x, y, width, height);
    pictures.push_back({rect, kav::Format("picture %dx%d", bitmap.width, bitmap.height), rect});
  }

  std::vector<Box> texts, pictures;

private:
  kav::QtReportSurface surface_;
  const ReportCanvas& canvas_;
};

class RealReportTest : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    kav::SetLanguage(GetParam());
    ASSERT_TRUE(dir.isValid());
    app.config->programDir = dir.path().toStdString();
    app.document = std::make_unique<CKavroDoc>();
    const std::string error = kav::test::FillDemoReport(app, KAV_BIN_DIR, items);
    ASSERT_TRUE(error.empty()) << error;
  }
  void TearDown() override { kav::SetLanguage(kav::LangEnglish); }
  ReportCanvas& Canvas() { return app.link->Canvas; }

  // Every text lies within the table's width and the page's height, and no text touches
  // another or a picture.
  void ExpectApart(const BoxRecorder& drawn, int bottom, const std::string& where) {
    const ReportCanvas& c = Canvas();
    for (size_t i = 0; i < drawn.texts.size(); ++i) {
      const BoxRecorder::Box& a = drawn.texts[i];
      SCOPED_TRACE(where + ": \"" + a.what + "\"");
      EXPECT_GE(a.rect.left(), c.HeaderNameX);
      EXPECT_LE(a.rect.left() + a.rect.width(), c.ResultColumnX[4]) << "over the table's right edge";
      EXPECT_GE(a.rect.top(), 0);
      EXPECT_LE(a.rect.bottom(), bottom) << "off the page";
      for (size_t j = i + 1; j < drawn.texts.size(); ++j)
        EXPECT_FALSE(a.rect.intersects(drawn.texts[j].rect)) << "runs into \"" << drawn.texts[j].what << "\"";
      for (const BoxRecorder::Box& picture : drawn.pictures)
        EXPECT_FALSE(a.rect.intersects(picture.rect)) << "under the " << picture.what;
    }
  }

  // The large texts of the run's result (its label and its counts) keep their whole cell,
  // descenders included, clear of every other text: "Ergebnis:" above the execution time.
  // Returns how many of those texts were drawn.
  int ExpectResultLineClear(const BoxRecorder& drawn, const std::string& where) {
    const std::string label = GetParam() == kav::LangGerman ? "Ergebnis:" : "Result:";
    int seen = 0;
    for (const BoxRecorder::Box& a : drawn.texts) {
      const bool counts = a.what.find(GetParam() == kav::LangGerman ? " Tests bestanden" : " Tests passed") != std::string::npos;
      if (a.what != label && !counts) continue;
      ++seen;
      SCOPED_TRACE(where + ": \"" + a.what + "\"");
      EXPECT_GT(a.cell.height(), Canvas().LineHeight) << "a font higher than a line";
      for (const BoxRecorder::Box& b : drawn.texts)
        if (&b != &a) {
          EXPECT_FALSE(a.cell.intersects(b.rect)) << "reaches into \"" << b.what << "\"";
        }
    }
    return seen;
  }

  QTemporaryDir dir;
  CKavroApp app;
  std::vector<std::unique_ptr<kav::test::LoadedItem>> items;
};

TEST_P(RealReportTest, TextsStayApartOnScreen) {
  CKavroView view(app);
  kav::ui::ReportLayout& layout = view.Layout();
  for (const int zoom : {100, 75, 133, 200}) {
    SCOPED_TRACE(kav::Format("zoom %d", zoom));
    layout.zoomPercent = zoom;
    // A window as large as the report, so that every part is drawn.
    kav::MeasuringSurface measuring;
    layout.Paint(measuring, kav::ui::DeviceMetrics{96, 96, 100000, 1000000, false});
    const QSize size(Canvas().ZoomedPageWidth, layout.documentHeight);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    BoxRecorder drawn(painter, Canvas());
    ASSERT_TRUE(layout.Paint(drawn, kav::ui::DeviceMetrics{96, 96, size.width(), size.height(), false}));
    painter.end();
    ASSERT_EQ(layout.vScrollOffset, 0);
    EXPECT_GT(drawn.texts.size(), 60u);
    ExpectApart(drawn, layout.documentHeight, "screen");
    EXPECT_GE(ExpectResultLineClear(drawn, "screen"), 2) << "the result line";
  }
}

TEST_P(RealReportTest, TextsStayApartOnPrintedPages) {
  CKavroView view(app);
  kav::ui::ReportLayout& layout = view.Layout();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("report.pdf"));
  QPainter painter;
  ASSERT_TRUE(painter.begin(&printer));
  const kav::ui::DeviceMetrics device{printer.logicalDpiX(), printer.logicalDpiY(), printer.width(), printer.height(),
                                      true};
  int pages = 0;
  int resultTexts = 0;
  {
    BoxRecorder laidOut(painter, Canvas());
    pages = layout.BeginPrinting(laidOut, device);
  }
  ASSERT_GE(pages, 1);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) {
      ASSERT_TRUE(printer.newPage());
    }
    BoxRecorder drawn(painter, Canvas());
    layout.PrintPage(drawn, device, page, pages);
    EXPECT_GT(drawn.texts.size(), 10u);
    ExpectApart(drawn, printer.height(), kav::Format("page %d", page));
    resultTexts += ExpectResultLineClear(drawn, kav::Format("page %d", page));
  }
  EXPECT_GE(resultTexts, 2) << "the result line";
  painter.end();
}

INSTANTIATE_TEST_SUITE_P(Languages, RealReportTest, ::testing::Values(kav::LangEnglish, kav::LangGerman),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == kav::LangGerman ? "German" : "English");
                         });

}  // namespace reportview_test
