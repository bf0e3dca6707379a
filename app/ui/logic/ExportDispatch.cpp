// The export commands of the report view: the exporter of one format, driven by the items' report parts.
#include "kav/ui/ExportDispatch.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "ExportExcel.h"
#include "ExportFile.h"
#include "ExportHTML.h"
#include "ExportWord.h"
#include "ExportXML.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Ini.h"
#include "kav/ReportSurface.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/automation/Host.h"
#include "kav/ui/ReportLayout.h"

namespace kav::ui {

namespace {

enum : int {
  IDS_EXPORT_DURING_RUN = 30760,
  IDS_EXPORT_NO_REPORT = 30761,
  IDS_EXPORT_FAILED = 30762,
  IDS_EXPORT_NO_LINES = 30763,
  IDS_EXPORTED_TO = 30766,
};

constexpr ExportFormat kFormats[] = {ExportFormat::Text, ExportFormat::Xml, ExportFormat::Excel, ExportFormat::Word,
                                     ExportFormat::Html};

// The files the workbook or document exporter has written so far; empty for the other formats.
std::vector<std::string> OfficeFiles(ExportFormat format) {
  if (format == ExportFormat::Excel) return ExportExcel::Automation().WrittenFiles();
  if (format == ExportFormat::Word) return ExportWord::Automation().WrittenFiles();
  return {};
}

// One export from start to end. Whatever happens, it leaves the link without exporter,
// switches and export mode, the canvas as the view had it (its fonts and layout lists
// are the view's again), the autosave's path spent and the view drawing again.
class ExportSession {
public:
  ExportSession(CKavroApp& app, const ExportOptions& options)
      : app_(app), view_(options.view), saved_(app.link->Canvas) {
    if (options.layout == nullptr) own_ = std::make_unique<ReportLayout>(app);
    layout_ = options.layout != nullptr ? options.layout : own_.get();
    layout_->exportRunning = true;
    if (view_ != nullptr) view_->SetExportRunning(true);
    // A 96-dpi page at zoom 100 on a surface without output: the exporters take rows,
    // but an item may still measure text while it writes its parts.
    DeviceMetrics device;
    device.clientWidth = static_cast<int>(device.pixelsPerInchX * 7.5);
    device.clientHeight = static_cast<int>(device.pixelsPerInchY * 11.0);
    const int zoom = layout_->zoomPercent;
    layout_->zoomPercent = kZoomDefault;
    layout_->DeleteFonts();
    layout_->ComputeMetrics(&surface_, device);
    layout_->CreateFonts();
    layout_->SetSymbolPaths();
    layout_->zoomPercent = zoom;
  }
  ~ExportSession() {
    SubModuleLink& link = *app_.link;
    for (ExportFormat f : kFormats) ExportSwitchOf(link, f) = false;
    link.ActiveExporter = nullptr;
    if (own_ != nullptr) {
      own_.reset();
    } else {
      layout_->exportRunning = false;
    }
    link.Canvas = saved_;
    link.Canvas.ExportMode = false;
    app_.exportTargetPath.clear();
    if (view_ != nullptr) {
      view_->SetExportRunning(false);
      view_->InvalidateReport();
    }
  }
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;

  ReportLayout& Layout() { return *layout_; }

private:
  CKavroApp& app_;
  ExportView* view_;
  const ReportCanvas saved_;
  kav::MeasuringSurface surface_;
  std::unique_ptr<ReportLayout> own_;
  ReportLayout* layout_ = nullptr;
};

// The items' part of the export: the report header, the first item's part 0 (its header
// entries; its further parts belong to the screen only), the column headings, then every
// part of every further item. Returns the lines the items wrote.
int WriteReport(ReportLayout& layout) {
  ReportCanvas& c = layout.Canvas();
  c.ExportMode = true;
  c.CurrentLine = 0;
  layout.DrawReportHeader();
  c.CurrentLine += 1;
  int total = 0, lines = 0;
  layout.ShowItemResult(0, 0, lines);
  total += lines;
  layout.DrawRowHeader();
  const int count = layout.ItemCount();
  for (int i = 1; i < count; ++i) {
    int part = 0;
    bool done = false;
    // An item that never reports its last part would hold the user-interface thread.
    for (; !done && part < ReportLayout::kMaxPartsPerEntry; ++part) {
      done = layout.ShowItemResult(i, part, lines);
      total += lines;
    }
    if (!done) kav::Trace("Kavro: export: item %i reported no last part; cut after %i parts\n", i, part);
  }
  return total;
}

}  // namespace

ExportView::~ExportView() = default;

void TellOperator(const std::function<void(const std::string&)>& notice, const std::string& text) {
  if (!notice) {
    kav::MessageBox(text, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
    return;
  }
  kav::Trace("Kavro: %s\n", text.c_str());
  notice(text);
}

std::string ExportedToText(const std::string& path) {
  std::string text = kav::AppStringWith(IDS_EXPORTED_TO, path);
  return text.empty() ? "Report exported to " + path : text;
}

bool ExportFormatOfCommand(int command, ExportFormat& format) {
  switch (command) {
    case ID_EXPORT_FILE: format = ExportFormat::Text; return true;
    case ID_EXPORT_XML: format = ExportFormat::Xml; return true;
    case ID_EXPORT_EXCEL: format = ExportFormat::Excel; return true;
    case ID_EXPORT_WORD: format = ExportFormat::Word; return true;
    case ID_EXPORT_HTML: format = ExportFormat::Html; return true;
    default: return false;
  }
}

int ExportCommandOf(ExportFormat format) {
  switch (format) {
    case ExportFormat::Text: return ID_EXPORT_FILE;
    case ExportFormat::Xml: return ID_EXPORT_XML;
    case ExportFormat::Excel: return ID_EXPORT_EXCEL;
    case ExportFormat::Word: return ID_EXPORT_WORD;
    case ExportFormat::Html: return ID_EXPORT_HTML;
  }
  return 0;
}

uint32_t ExportFlagsOf(int32_t viewMode) {
  if (viewMode == ViewVerdictsOnly) return ExportVerdictOnly;
  if (viewMode == ViewNoLimits) return ExportNoLimits;
  return 0;
}

bool UsesExportPath(ExportFormat format) {
  return format == ExportFormat::Text || format == ExportFormat::Xml || format == ExportFormat::Html;
}

bool& ExportSwitchOf(SubModuleLink& link, ExportFormat format) {
  switch (format) {
    case ExportFormat::Text: return link.ExportDat;
    case ExportFormat::Xml: return link.ExportXmlFile;
    case ExportFormat::Excel: return link.ExportExcelSheet;
    case ExportFormat::Word: return link.ExportWordDoc;
    case ExportFormat::Html: return link.ExportHtmlPage;
  }
  return link.ExportDat;
}

std::unique_ptr<ExportData> CreateExporter(ExportFormat format) {
  switch (format) {
    case ExportFormat::Text: return std::make_unique<ExportFile>();
    case ExportFormat::Xml: return std::make_unique<ExportXML>();
    case ExportFormat::Excel: return std::make_unique<ExportExcel>();
    case ExportFormat::Word: return std::make_unique<ExportWord>();
    case ExportFormat::Html: return std::make_unique<ExportHTML>();
  }
  return nullptr;
}

bool ExportAllowed(const CKavroApp& app, ExportCaller caller) {
  if (caller == ExportCaller::Autosave) return true;
  switch (app.runMode.load()) {
    case RunModeIdle:
    case RunModePaused:
    case RunModeInitFailed:
      return true;
    default:
      return false;
  }
}

ExportOutcome ExportReport(CKavroApp& app, ExportFormat format, const ExportOptions& options) {
  SubModuleLink& link = *app.link;
  const auto Tell = [&options](const std::string& text) { TellOperator(options.notice, text); };
  if (!ExportAllowed(app, options.caller)) {
    app.exportTargetPath.clear();
    Tell(kav::app::AppString(IDS_EXPORT_DURING_RUN));
    return ExportOutcome::RefusedDuringRun;
  }
  const CKavroDoc* doc = app.document.get();
  if (doc == nullptr || doc->idents.empty() || doc->paramBlocks.empty() || doc->measBlocks.empty()) {
    // A path the autosave handed over belongs to this export only.
    app.exportTargetPath.clear();
    Tell(kav::app::AppString(IDS_EXPORT_NO_REPORT));
    return ExportOutcome::NoReport;
  }

  // Never waits (CKavroApp::reportMutex): busy only while the sequencer evaluates a step,
  // which a paused or idle run does not, nor one that waits in UM_RUN_FINISHED (the autosave).
  // Busy is told like a running sequence, so an autosave is never skipped silently.
  std::unique_lock<std::mutex> report(app.reportMutex, std::try_to_lock);
  if (!report.owns_lock()) {
    app.exportTargetPath.clear();
    kav::Trace("Kavro: export: the report is being written; try again\n");
    Tell(kav::app::AppString(IDS_EXPORT_DURING_RUN));
    return ExportOutcome::RefusedDuringRun;
  }
  const uint32_t flags = ExportFlagsOf(link.ViewMode.load());
  ExportSession session(app, options);
  int lines = 0;
  std::unique_ptr<ExportData> exporter;
  try {
    // Exactly one switch is set during an export.
    for (ExportFormat f : kFormats) ExportSwitchOf(link, f) = f == format;
    exporter = options.createExporter ? options.createExporter(format) : CreateExporter(format);
    if (!exporter) throw std::runtime_error("no exporter for this format");
    link.ActiveExporter = exporter.get();
    if (UsesExportPath(format)) exporter->ExportPath = app.exportTargetPath;
    exporter->ExportStart(flags);
    lines = WriteReport(session.Layout());
    exporter->ExportEnd();
  } catch (const std::exception& e) {
    kav::Trace("Kavro: export abandoned: %s\n", e.what());
    link.ActiveExporter = nullptr;
    exporter.reset();
    Tell(kav::AppStringWith(IDS_EXPORT_FAILED, e.what()));
    return ExportOutcome::Failed;
  } catch (...) {
    kav::Trace("Kavro: export abandoned: unknown exception\n");
    link.ActiveExporter = nullptr;
    exporter.reset();
    Tell(kav::AppStringWith(IDS_EXPORT_FAILED, "unknown error"));
    return ExportOutcome::Failed;
  }
  link.ActiveExporter = nullptr;
  exporter.reset();
  if (lines == 0) {
    Tell(kav::app::AppString(IDS_EXPORT_NO_LINES));
    return ExportOutcome::NoLines;
  }
  return ExportOutcome::Exported;
}

bool OnExportCommand(CKavroApp& app, int command, const ExportOptions& options) {
  ExportFormat format;
  if (!ExportFormatOfCommand(command, format)) return false;
  const size_t before = OfficeFiles(format).size();
  ExportReport(app, format, options);
  // The office exporters choose the file themselves; the newest entry of their list is this one.
  const std::vector<std::string> written = OfficeFiles(format);
  if (written.size() > before) {
    const std::string& path = written.back();
    if (options.status) options.status(ExportedToText(path), path);
  }
  return true;
}

}  // namespace kav::ui
