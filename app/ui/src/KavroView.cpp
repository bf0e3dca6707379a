// CKavroView: the report view widget over the report layout: paints, scroll bars, keys, wheel, zoom commands and printing.
#include "kav/ui/KavroView.h"

#include <QAbstractSlider>
#include <QChildEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <mutex>

#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/qt/QtDialogHost.h"
#include "kav/qt/QtReportSurface.h"
#include "kav/qt/QtText.h"

using kav::ui::ScrollCode;

namespace {

constexpr int kInchesPerMeterTimes10000 = 393701;  // 39.3701 inches a meter
// How soon a paint that found the report busy tries again.
constexpr int kBusyRepaintMs = 50;
constexpr int kCmdPrintSetup = 57606;
constexpr double kPageWidthInches = 7.5;  // the report's page, as the layout draws it

kav::ui::ViewKey ViewKeyOf(int key) {
  switch (key) {
    case Qt::Key_PageUp: return kav::ui::ViewKey::PageUp;
    case Qt::Key_PageDown: return kav::ui::ViewKey::PageDown;
    case Qt::Key_Up: return kav::ui::ViewKey::Up;
    case Qt::Key_Down: return kav::ui::ViewKey::Down;
    case Qt::Key_End: return kav::ui::ViewKey::End;
    case Qt::Key_Home: return kav::ui::ViewKey::Home;
    case Qt::Key_Left: return kav::ui::ViewKey::Left;
    case Qt::Key_Right: return kav::ui::ViewKey::Right;
    default: return kav::ui::ViewKey::Other;
  }
}

// Qt's print dialog offers to print to a file in the home folder (or in the current one where that lies
// below it); a station keeps its files in its own folder, so that is where the file is offered, under the
// name Qt proposed. The proposal is changed when the dialog is shown, after the dialog made its own.
class StationPrintFolder final : public QObject {
public:
  explicit StationPrintFolder(QString folder) : folder_(std::move(folder)) {}
  // The print dialog `dialog`.
  void Watch(QPrintDialog& dialog) { dialog.installEventFilter(this); }
  // The print dialogs made later inside `window` (the print preview makes its own).
  void WatchInside(QWidget& window) {
    window_ = &window;
    window.installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      // Too early to tell what the child is: it is looked at when it is shown.
      if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child != nullptr && child->isWidgetType()) child->installEventFilter(this);
      }
    } else if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<QPrintDialog*>(watched)) Offer(*dialog);
      watched->removeEventFilter(this);
    }
    return false;
  }

private:
  void Offer(QPrintDialog& dialog) const {
    // A file chosen before (a second print from the same preview) stays.
    if (folder_.isEmpty() || (dialog.printer() != nullptr && !dialog.printer()->outputFileName().isEmpty())) return;
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (file == nullptr) return;
    const QString proposed = file->text();
    QString offered = QDir(folder_).absolutePath();
    if (!offered.endsWith(QLatin1Char('/'))) offered += QLatin1Char('/');
    if (!proposed.endsWith(QLatin1Char('/'))) offered += QFileInfo(proposed).fileName();
    file->setText(offered);
  }

  QString folder_;
  QObject* window_ = nullptr;
};

bool ScrollCodeOf(int action, ScrollCode& code) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; return true;
    case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; return true;
    case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; return true;
    case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; return true;
    case QAbstractSlider::SliderToMinimum: code = ScrollCode::Top; return true;
    case QAbstractSlider::SliderToMaximum: code = ScrollCode::Bottom; return true;
    default: return false;  // a drag: the value follows the thumb
  }
}

QString TableText(int id, const char* fallback) {
  const std::string text = kav::app::AppString(id);
  return kav::ToQString(text.empty() ? std::string(fallback) : text);
}

}  // namespace

CKavroView::CKavroView(CKavroApp& app, QWidget* parent) : QAbstractScrollArea(parent), app_(app), layout_(app) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Every paint covers the whole window from an image of its own.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  for (const bool vertical : {false, true}) {
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    bar->setRange(0, kav::ui::kScrollRange);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, vertical](int action) { OnScrollAction(vertical, action); });
    connect(bar, &QAbstractSlider::valueChanged, this, [this, vertical](int value) { OnScrollValue(vertical, value); });
  }
}

CKavroView::~CKavroView() = default;

// ---------------------------------------------------------------- seam

void CKavroView::RedrawReport(bool) { viewport()->update(); }

bool CKavroView::HasCommand(int id) const {
  return kav::ui::IsZoomCommand(id) || id == kCmdPrintSetup || id == kav::ui::kCmdPrint || id == kav::ui::kCmdPrintDirect ||
         id == kav::ui::kCmdPrintPreview || id == kav::ui::kCmdResetScroll;
}

bool CKavroView::IsCommandEnabled(int id) const {
  if (kav::ui::IsZoomCommand(id)) return layout_.ZoomState(id).enabled;
  if (id == kav::ui::kCmdPrint || id == kav::ui::kCmdPrintDirect || id == kav::ui::kCmdPrintPreview)
    return !layout_.ExportInProgress();
  return HasCommand(id);
}

bool CKavroView::IsCommandCheckable(int id) const {
  return kav::ui::IsZoomCommand(id) && id != kav::ui::kCmdZoomIn && id != kav::ui::kCmdZoomOut;
}

bool CKavroView::IsCommandChecked(int id) const {
  return IsCommandCheckable(id) && layout_.ZoomState(id).checked;
}

void CKavroView::OnCommand(int id) {
  if (layout_.OnZoomCommand(id)) {
    // A page that now fits the window keeps no horizontal offset: it would shift the report
    // off its left edge, and with no bar to scroll back.
    const int pageWidth = static_cast<int>(viewport()->logicalDpiX() * kPageWidthInches);
    const int64_t zoomed = (int64_t{pageWidth} * layout_.zoomPercent + 50) / 100;
    if (zoomed <= viewport()->width() && layout_.hScrollPos != 0) {
      layout_.hScrollPos = 0;
      SyncScrollBars();
    }
    viewport()->update();
    return;
  }
  switch (id) {
    case kCmdPrintSetup:
      kav::RunPageSetupDialog(pageSetup_);
      break;
    case kav::ui::kCmdPrint: Print(true); break;
    case kav::ui::kCmdPrintDirect: Print(false); break;
    case kav::ui::kCmdPrintPreview: PrintPreview(); break;
    case kav::ui::kCmdResetScroll:
      // No repaint of its own: the commands that send it repaint the window.
      layout_.ResetScroll();
      SyncScrollBars();
      break;
    default: break;
  }
}

void CKavroView::PrintReport(int32_t) { Print(false); }

void CKavroView::SetExportRunning(bool running) { layout_.exportRunning = running; }

void CKavroView::InvalidateReport() { viewport()->update(); }

void CKavroView::InvalidateFromAnyThread() {
  if (invalidatePending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        invalidatePending_ = false;
        viewport()->update();
      },
      Qt::QueuedConnection);
}

kav::LRESULT CKavroView::OnRedrawReport() {
  viewport()->update();
  return 0;
}

// ---------------------------------------------------------------- painting

kav::ui::DeviceMetrics CKavroView::ScreenMetrics() const {
  const QWidget* area = viewport();
  return kav::ui::DeviceMetrics{area->logicalDpiX(), area->logicalDpiY(), area->width(), area->height(), false};
}

void CKavroView::QueueBusyRepaint() {
  if (busyRepaintQueued_) return;
  busyRepaintQueued_ = true;
  QTimer::singleShot(kBusyRepaintMs, this, [this] {
    busyRepaintQueued_ = false;
    viewport()->update();
  });
}

void CKavroView::paintEvent(QPaintEvent*) {
  QPainter window(viewport());
  // Never waits: the sequencer may hold the lock while an item waits for this thread.
  std::unique_lock<std::mutex> report(app_.reportMutex, std::defer_lock);
  const bool exporting = layout_.ExportInProgress();
  if (!exporting && !report.try_lock()) QueueBusyRepaint();
  if (exporting || !report.owns_lock()) {
    // The canvas belongs to the export now, or the report is being written: show what was there.
    if (lastFrame_.isNull())
      window.fillRect(viewport()->rect(), Qt::white);
    else
      window.drawImage(0, 0, lastFrame_);
    return;
  }
  const qreal ratio = viewport()->devicePixelRatioF();
  QImage frame(viewport()->size() * ratio, QImage::Format_RGB32);
  frame.setDevicePixelRatio(ratio);
  frame.fill(Qt::white);
  {
    QPainter painter(&frame);
    kav::QtReportSurface surface(painter);
    layout_.Paint(surface, ScreenMetrics());
  }
  report.unlock();
  window.drawImage(0, 0, frame);
  lastFrame_ = std::move(frame);
  QueueScrollBarSync();
}

QImage CKavroView::Render(const QSize& size, int dpi) {
  QImage image(size, QImage::Format_RGB32);
  const int dotsPerMeter = static_cast<int>(static_cast<int64_t>(dpi) * kInchesPerMeterTimes10000 / 10000);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    std::unique_lock<std::mutex> report(app_.reportMutex, std::try_to_lock);
    if (report.owns_lock()) {
      kav::QtReportSurface surface(painter);
      layout_.Paint(surface, kav::ui::DeviceMetrics{dpi, dpi, size.width(), size.height(), false});
    } else if (!lastFrame_.isNull()) {
      painter.drawImage(0, 0, lastFrame_);
    }
  }
  return image;
}

void CKavroView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  viewport()->update();
}

void CKavroView::scrollContentsBy(int, int) {
  // The positions are the layout's; a paint places the report from them.
}

// ---------------------------------------------------------------- scrolling

void CKavroView::ScrollBy(bool vertical, ScrollCode code, int thumb) {
  if (!layout_.Scroll(vertical, code, thumb)) return;
  SyncScrollBars();
  viewport()->update();
}

void CKavroView::OnScrollAction(bool vertical, int action) {
  if (syncing_) return;
  ScrollCode code;
  if (!ScrollCodeOf(action, code)) return;
  if (layout_.Scroll(vertical, code)) viewport()->update();
  // The bar has moved by its own steps already: put it where the view's rules say.
  QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
  bar->setSliderPosition(vertical ? layout_.vScrollPos : layout_.hScrollPos);
}

void CKavroView::OnScrollValue(bool vertical, int value) {
  if (syncing_) return;
  int& position = vertical ? layout_.vScrollPos : layout_.hScrollPos;
  if (position == value) return;
  position = std::clamp(value, 0, kav::ui::kScrollRange);
  viewport()->update();
}

void CKavroView::QueueScrollBarSync() {
  // Showing or hiding a bar resizes the window, which must not happen inside a paint.
  if (syncQueued_) return;
  syncQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    syncQueued_ = false;
    SyncScrollBars();
  });
}

void CKavroView::SyncScrollBars() {
  syncing_ = true;
  for (const bool vertical : {false, true}) {
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const kav::ui::ScrollExtent extent = layout_.Extent(vertical);
    // The thumb shows how much of the document the window holds.
    const int64_t page = extent.scrollable > 0
                             ? std::clamp<int64_t>(int64_t{kav::ui::kScrollRange} * extent.window / extent.scrollable,
                                                   1, kav::ui::kScrollRange)
                             : kav::ui::kScrollRange;
    bar->setPageStep(static_cast<int>(page));
    bar->setSingleStep(kav::ui::kScrollPercent);
    bar->setValue(vertical ? layout_.vScrollPos : layout_.hScrollPos);
    const bool shown = vertical ? layout_.vScrollShown : layout_.hScrollShown;
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (vertical && verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    if (!vertical && horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
  }
  syncing_ = false;
}

void CKavroView::keyPressEvent(QKeyEvent* event) {
  const auto request = kav::ui::ScrollForKey(ViewKeyOf(event->key()), layout_.hScrollShown, layout_.vScrollShown);
  if (request.valid) {
    ScrollBy(request.vertical, request.code);
    event->accept();
    return;
  }
  // Not the scroll area's handling: it would move a hidden bar by its own steps.
  QWidget::keyPressEvent(event);
}

void CKavroView::wheelEvent(QWheelEvent* event) {
  const auto request = kav::ui::ScrollForWheel(event->angleDelta().y(), layout_.vScrollShown);
  if (!request.valid) {
    event->ignore();
    return;
  }
  ScrollBy(true, request.code);
  event->accept();
}

// ---------------------------------------------------------------- printing

QMessageBox* CKavroView::PrintMessage() const { return printMessage_.data(); }

void CKavroView::ShowPrintFailure(int stringId) {
  const QString text = TableText(stringId, stringId == kav::ui::kStrNoPrinter ? "No printer is installed: the report cannot be printed."
                                           : stringId == kav::ui::kStrPrintBusy
                                               ? "The run is using the report: it can be printed when the current step has ended."
                                               : "The report could not be printed.");
  kav::Trace("Kavro: %s\n", kav::FromQString(text).c_str());
  // Printing may be asked while the sequencer waits (print after a run, the report-print
  // item): the message must not hold the run, so it does not wait for its answer.
  if (printMessage_) printMessage_->close();
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kavro"), text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setModal(false);
  box->show();
  printMessage_ = box;
}

int CKavroView::PrintTo(QPrinter& printer, int fromPage, int toPage) {
  printBusy_ = false;
  if (layout_.ExportInProgress()) return 0;
  // Busy while the sequencer evaluates a step; the print after a run and the report-print
  // item print while the sequencer waits in its send without the lock.
  std::unique_lock<std::mutex> report(app_.reportMutex, std::try_to_lock);
  if (!report.owns_lock()) {
    printBusy_ = true;
    kav::Trace("Kavro: print: the report is being written; try again\n");
    return 0;
  }
  // The printer's own default margins may lie on the paper's edge, where printers cut.
  if (pageSetup_.IsPrinterDefault()) kav::ApplyDefaultMargins(printer);
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  // The painter starts at the corner of the area inside the margins (printer.width() by printer.height()).
  const kav::ui::PrintPlacement place = kav::ui::PlaceOnPrintedPage(
      {printer.logicalDpiX(), printer.logicalDpiY(), printer.width(), printer.height(), true});
  const kav::ui::DeviceMetrics& device = place.device;
  auto placeReport = [&] {
    painter.resetTransform();
    painter.translate(place.dx, place.dy);
    painter.scale(place.scale, place.scale);
  };
  int pages = 0;
  {
    placeReport();
    kav::QtReportSurface surface(painter);
    pages = layout_.BeginPrinting(surface, device);
  }
  const int first = std::max(1, fromPage);
  const int last = toPage > 0 ? std::min(toPage, pages) : pages;
  int printed = 0;
  for (int page = first; page <= last; ++page) {
    if (printed > 0 && !printer.newPage()) break;
    // Fonts are made anew for every page, as for every preparation of a device.
    placeReport();
    kav::QtReportSurface surface(painter);
    layout_.PrintPage(surface, device, page, pages);
    ++printed;
  }
  painter.end();
  report.unlock();
  // The canvas was laid out for the printer: the window lays it out again.
  viewport()->update();
  return printed;
}

bool CKavroView::Print(bool withDialog) {
  if (layout_.ExportInProgress()) return false;
  if (!withDialog) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
      ShowPrintFailure(kav::ui::kStrNoPrinter);
      return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    kav::ApplyPageSetup(pageSetup_, printer);
    if (!printer.isValid() || PrintTo(printer) == 0) {
      ShowPrintFailure(printBusy_ ? kav::ui::kStrPrintBusy : kav::ui::kStrPrintFailed);
      return false;
    }
    return true;
  }
  QPrinter printer(QPrinter::HighResolution);
  kav::ApplyPageSetup(pageSetup_, printer);
  StationPrintFolder folder(StationFolder());
  QPrintDialog dialog(&printer, this);
  folder.Watch(dialog);
  // The page count is known only once the report is laid out for the chosen printer.
  dialog.setMinMax(1, 0xFFFF);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  const bool range = printer.printRange() == QPrinter::PageRange;
  if (PrintTo(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0) == 0) {
    ShowPrintFailure(printBusy_ ? kav::ui::kStrPrintBusy : kav::ui::kStrPrintFailed);
    return false;
  }
  return true;
}

void CKavroView::PrintPreview() {
  if (layout_.ExportInProgress()) return;
  // Blank pages would tell nothing: while a step writes the report, say so instead.
  if (std::unique_lock<std::mutex> report(app_.reportMutex, std::try_to_lock); !report.owns_lock()) {
    ShowPrintFailure(kav::ui::kStrPrintBusy);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  kav::ApplyPageSetup(pageSetup_, printer);
  StationPrintFolder folder(StationFolder());
  QPrintPreviewDialog preview(&printer, this);
  folder.WatchInside(preview);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
    if (PrintTo(*printer) == 0 && printBusy_) ShowPrintFailure(kav::ui::kStrPrintBusy);
  });
  // Most of the screen, the page as wide as the preview: a page the operator can read.
  const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (where != nullptr) {
    const QRect room = where->availableGeometry();
    preview.resize(room.width() * 9 / 10, room.height() * 9 / 10);
  }
  if (auto* pages = preview.findChild<QPrintPreviewWidget*>()) pages->fitToWidth();
  preview.exec();
}

QString CKavroView::StationFolder() const {
  return app_.config == nullptr ? QString() : QFile::decodeName(app_.config->programDir.c_str());
}

bool CKavroView::PrintToPdf(const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  kav::ApplyPageSetup(pageSetup_, printer);
  return PrintTo(printer) > 0;
}
