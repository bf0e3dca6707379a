// CKavroView: the report view, the main window's central widget: paints, scrolls, zooms and prints the report.
#pragma once
#include <QAbstractScrollArea>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>

#include "kav/Dialogs.h"
#include "kav/Messages.h"
#include "kav/ui/Autosave.h"
#include "kav/ui/ExportDispatch.h"
#include "kav/ui/MainFrame.h"
#include "kav/ui/ReportLayout.h"

class QPrinter;

// The drawing, layout, zoom and scroll rules live in kav::ui::ReportLayout; this widget
// feeds it the window's paints, scroll bars, keys and wheel, and the printers. Everything
// runs on the user-interface thread except InvalidateFromAnyThread.
class CKavroView : public QAbstractScrollArea,
                   public kav::ui::ReportViewSeam,
                   public kav::ui::ReportPrinter,
                   public kav::ui::ExportView {
  Q_OBJECT

public:
  explicit CKavroView(CKavroApp& app, QWidget* parent = nullptr);
  ~CKavroView() override;
  CKavroView(const CKavroView&) = delete;
  CKavroView& operator=(const CKavroView&) = delete;

  kav::ui::ReportLayout& Layout() { return layout_; }

  // ---- The main window's seam
  QWidget* ViewWidget() override { return this; }
  void RedrawReport(bool eraseBackground) override;
  // Zoom 32794-32802, print set-up 57606, print 57607, print without dialog 57608, preview 57609,
  // scroll reset 139.
  bool HasCommand(int id) const override;
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;
  kav::ui::ReportPrinter* Printer() override { return this; }
  kav::ui::ExportView* ExportTarget() override { return this; }
  // The fixed zoom entries carry a check mark while they are the zoom.
  bool IsCommandCheckable(int id) const override;
  bool IsCommandChecked(int id) const override;

  // The page layout chosen with "Print Setup..." (57606): every printout and preview uses it.
  const kav::PageSetup& PageLayout() const { return pageSetup_; }
  void SetPageLayout(const kav::PageSetup& page) { pageSetup_ = page; }

  // ---- Print after a run: the default printer, no dialog. Never waits for the operator:
  // without a printer a message says so without holding the run.
  void PrintReport(int32_t flags) override;

  // ---- During an export the view shows its last picture and draws nothing new.
  void SetExportRunning(bool running) override;
  void InvalidateReport() override;

  // Any thread: asks for a repaint on the user-interface thread and returns at once;
  // requests before that repaint are folded into one. The caller keeps the view alive.
  void InvalidateFromAnyThread();
  // UM_REDRAW_REPORT: repaint; answers 0.
  kav::LRESULT OnRedrawReport();

  // ---- Printing
  // Command 57607 (with the print dialog) or 57608 (default printer); false when nothing
  // was printed.
  bool Print(bool withDialog);
  // Command 57609.
  void PrintPreview();
  // Lays the report out for `printer` and prints pages `fromPage` to `toPage` (0: all);
  // answers the number of pages printed (0 when the printer cannot be opened, an export runs
  // or the sequencer is evaluating a step: the report is busy, try again).
  int PrintTo(QPrinter& printer, int fromPage = 0, int toPage = 0);
  // The printout as a PDF file; false when it could not be written.
  bool PrintToPdf(const QString& path);
  // The window's picture at the current zoom and scroll positions, painted into an image;
  // while the sequencer evaluates a step, the last picture of the window instead.
  QImage Render(const QSize& size, int dpi = 96);
  // The message box of the last print failure (non-modal), null when none is open.
  QMessageBox* PrintMessage() const;

  // ---- Scrolling: one scroll code on one bar.
  void ScrollBy(bool vertical, kav::ui::ScrollCode code, int thumb = 0);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  kav::ui::DeviceMetrics ScreenMetrics() const;
  void OnScrollAction(bool vertical, int action);
  void OnScrollValue(bool vertical, int value);
  void SyncScrollBars();
  void QueueScrollBarSync();
  void ShowPrintFailure(int stringId);
  // The station's folder, where a printout to a file is offered.
  QString StationFolder() const;
  // The report is busy (the sequencer holds CKavroApp::reportMutex): one repaint shortly after.
  void QueueBusyRepaint();

  CKavroApp& app_;
  kav::ui::ReportLayout layout_;
  QImage lastFrame_;
  std::atomic<bool> invalidatePending_{false};
  bool syncQueued_ = false;
  bool busyRepaintQueued_ = false;
  bool syncing_ = false;
  QPointer<QMessageBox> printMessage_;
  bool printBusy_ = false;  // the last PrintTo found the report held by the run
  kav::PageSetup pageSetup_;
};
