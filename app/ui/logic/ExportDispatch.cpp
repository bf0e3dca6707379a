// The export commands of the report view: the exporter of one format, driven by the items' report parts.
#include "kav/ui/ExportDispatch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "ExportExcel.h"
#include "ExportFile.h"
#include "ExportHTML.h"
#include "ExportWord.h"
#include "ExportXML.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Numbers.h"
#include "kav/ReportSurface.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"

namespace kav::ui {

namespace {

enum : int {
  IDS_INIT_NAME_PART = 43,           // "Initi"
  IDS_EXPORT_DURING_RUN = 30760,
  IDS_EXPORT_NO_REPORT = 30761,
  IDS_EXPORT_FAILED = 30762,
  IDS_EXPORT_NO_LINES = 30763,
};

constexpr int kItemNameLength = 80;
// An item reports its last part by returning true; one that never does would hold the
// user-interface thread for ever. The layout counts parts in 16 bits, so no real item
// has more.
constexpr int kMaxPartsPerItem = 0xFFFF;

void Tell(const std::string& text) { kav::MessageBox(text, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION); }

// A multiply-divide rounded half away from zero.
int MulDiv(int a, int b, int c) {
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// Number of a filter piece as atoi reads it: leading blanks, a sign, digits.
int FilterNumber(std::string_view text) { return kav::ParseInt(std::string(text).c_str()); }
bool HasDigit(std::string_view text) { return text.find_first_of("1234567890") != std::string_view::npos; }

bool PieceMatches(std::string_view piece, int n) {
  if (const size_t dash = piece.find('-'); dash != std::string_view::npos) {
    const std::string_view a = piece.substr(0, dash), b = piece.substr(dash + 1);
    const int lo = HasDigit(a) ? FilterNumber(a) : 1;
    const int hi = HasDigit(b) ? FilterNumber(b) : std::max(lo, n);
    return lo <= n && n <= hi;
  }
  if (const size_t plus = piece.find('+'); plus != std::string_view::npos) {
    const std::string_view a = piece.substr(0, plus), b = piece.substr(plus + 1);
    int lo = 0;
    if (HasDigit(a)) {
      lo = FilterNumber(a);
    } else if (HasDigit(b)) {
      const double value = kav::ParseDouble(std::string(b).c_str());
      lo = value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value) : 0;
    }
    const int hi = HasDigit(b) ? FilterNumber(b) : lo;
    return n == lo && n == hi;
  }
  return FilterNumber(piece) == n;
}

bool InViewFilter(const char* viewFilter, int index) {
  const std::string filter(viewFilter, strnlen(viewFilter, sizeof(SubModuleLink::ViewFilter)));
  if (filter.empty()) return true;
  kav::StringList pieces;
  SubModuleLink::SeparateParts(pieces, filter);
  const int n = index + 1;
  return std::any_of(pieces.begin(), pieces.end(), [n](const std::string& p) { return PieceMatches(p, n); });
}

bool AlwaysShown(const std::string& name, int32_t viewMode) {
  return ((viewMode & ViewShowInit) && name == "Basic Initializing") ||
         ((viewMode & ViewShowTestEnd) && (name == "Test End" || name == "Extended Test End"));
}

// The canvas as the export finds it, given back whatever happens, so that the view's
// fonts and layout lists are the view's again after the export.
class CanvasScope {
public:
  CanvasScope(ReportCanvas& canvas, const ConfigRecord* config) : canvas_(canvas), saved_(canvas) { Prepare(config); }
  ~CanvasScope() { canvas_ = saved_; }
  CanvasScope(const CanvasScope&) = delete;
  CanvasScope& operator=(const CanvasScope&) = delete;

private:
  // The metrics of a 96-dpi device at zoom 100: the exporters take rows, not positions,
  // but an item may still measure text on the surface while it writes its parts.
  void Prepare(const ConfigRecord* config) {
    ReportCanvas& c = canvas_;
    c.ReportDC = &surface_;
    c.PixelsPerInch = 96;
    c.PixelsPerInchY = 96;
    c.PageWidth = static_cast<int32_t>(c.PixelsPerInch * 7.5);
    c.PageHeight = static_cast<int32_t>(c.PixelsPerInchY * 11.0);
    c.ZoomedPageWidth = c.PageWidth;
    c.ClientWidth = c.PageWidth;
    c.ClientHeight = c.PageHeight;
    c.MarkHeight = -MulDiv(100, c.PageHeight, 10000);
    c.LineHeight = MulDiv(100, c.PageHeight, 5000);
    c.LineOffset = c.LineHeight / 4;
    c.BitmapScale = 48000.0 / (c.PixelsPerInch * 100);
    c.HeaderNameX = MulDiv(c.ZoomedPageWidth, 7, 100);
    c.HeaderValueX = MulDiv(c.ZoomedPageWidth, 20, 100);
    static constexpr int kColumns[5] = {55, 65, 75, 90, 95};
    for (int i = 0; i < 5; ++i) c.ResultColumnX[i] = MulDiv(c.ZoomedPageWidth, kColumns[i], 100);
    c.LinesPerPage = -6;
    static constexpr int kHeights[8] = {1, 2, 1, 2, 1, 2, 1, 4};
    static constexpr int kWeights[8] = {400, 400, 400, 400, 700, 700, 700, 700};
    static constexpr bool kItalic[8] = {false, false, true, true, false, false, true, true};
    for (int i = 0; i < 8; ++i) {
      fonts_[i].face.clear();
      fonts_[i].height = -c.MarkHeight * kHeights[i];
      fonts_[i].weight = kWeights[i];
      fonts_[i].italic = kItalic[i];
      c.Fonts[i] = &fonts_[i];
    }
    if (config != nullptr) {
      const auto symbol = [&](const char* stem, int32_t choice) {
        const int n = choice >= 2 && choice <= 4 ? choice : 1;
        return kav::JoinPath(config->programDir, std::string(stem) + std::to_string(n) + ".BMP");
      };
      c.PassedBitmapPath = symbol("PASSED", config->passedSymbol);
      c.FailedBitmapPath = symbol("FAILED", config->failedSymbol);
    }
  }

  ReportCanvas& canvas_;
  const ReportCanvas saved_;
  kav::MeasuringSurface surface_;
  std::array<kav::ReportFont, 8> fonts_;
};

// The walk of one export over the report document.
class ExportWalk {
public:
  ExportWalk(CKavroApp& app, const CKavroDoc& doc, size_t count) : app_(app), link_(*app.link), doc_(doc), count_(count) {
    initiName_ = kav::app::AppString(IDS_INIT_NAME_PART);
  }

  // Part `part` of item `index`: true when the item has no further part. Adds the lines
  // the part wrote to `lines`.
  bool ShowItemResult(size_t index, int part, int& lines) {
    if (index >= count_) return true;
    TestItems* item = app_.FindTestItem(doc_.idents[index]);
    if (item == nullptr) return true;
    char buffer[kItemNameLength + 1] = {};
    item->GetName(buffer, kItemNameLength);
    const std::string name(buffer, strnlen(buffer, kItemNameLength));
    const int32_t viewMode = link_.ViewMode.load();
    if (!AlwaysShown(name, viewMode) && !InViewFilter(link_.ViewFilter, static_cast<int>(index))) return true;
    if (index >= 1 && link_.ExportXmlFile && !initiName_.empty() && name.find(initiName_) != std::string::npos)
      return true;
    // The items write through the block pointers they are given.
    void* params = const_cast<uint8_t*>(doc_.paramBlocks[index].data());
    void* meas = const_cast<uint8_t*>(doc_.measBlocks[index].data());
    const int32_t before = link_.Canvas.CurrentLine;
    const bool done = item->DisplayResult(&link_, params, meas, part);
    lines += link_.Canvas.CurrentLine - before;
    return done;
  }

  // Every part of item `index`, up to the one that reports the end.
  void ShowAllParts(size_t index, int& lines) {
    for (int part = 0; part < kMaxPartsPerItem; ++part) {
      if (ShowItemResult(index, part, lines)) return;
    }
    kav::Trace("Kavro: export: item %zu reported no last part; its export was cut after %i parts\n", index,
               kMaxPartsPerItem);
  }

private:
  CKavroApp& app_;
  SubModuleLink& link_;
  const CKavroDoc& doc_;
  const size_t count_;
  std::string initiName_;
};

// Leaves the link without exporter and switches and the view running again, however
// the export ended.
class ExportScope {
public:
  ExportScope(CKavroApp& app, ExportView* view) : app_(app), view_(view) {
    if (view_ != nullptr) view_->SetExportRunning(true);
  }
  ~ExportScope() {
    SubModuleLink& link = *app_.link;
    for (ExportFormat f : {ExportFormat::Text, ExportFormat::Xml, ExportFormat::Excel, ExportFormat::Word,
                           ExportFormat::Html}) {
      ExportSwitchOf(link, f) = false;
    }
    link.ActiveExporter = nullptr;
    link.Canvas.ExportMode = false;
    app_.exportTargetPath.clear();
    if (view_ != nullptr) {
      view_->SetExportRunning(false);
      view_->InvalidateReport();
    }
  }
  ExportScope(const ExportScope&) = delete;
  ExportScope& operator=(const ExportScope&) = delete;

private:
  CKavroApp& app_;
  ExportView* view_;
};

}  // namespace

ExportView::~ExportView() = default;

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
  if (!ExportAllowed(app, options.caller)) {
    Tell(kav::app::AppString(IDS_EXPORT_DURING_RUN));
    return ExportOutcome::RefusedDuringRun;
  }

  const CKavroDoc* doc = app.document.get();
  const size_t count =
      doc != nullptr ? std::min({doc->idents.size(), doc->paramBlocks.size(), doc->measBlocks.size()}) : 0;
  if (count == 0) {
    // A path the autosave handed over belongs to this export only.
    app.exportTargetPath.clear();
    Tell(kav::app::AppString(IDS_EXPORT_NO_REPORT));
    return ExportOutcome::NoReport;
  }

  const uint32_t flags = ExportFlagsOf(link.ViewMode.load());
  ExportScope scope(app, options.view);
  CanvasScope canvas(link.Canvas, app.config);
  ReportCanvas& c = link.Canvas;
  ExportWalk walk(app, *doc, count);

  int lines = 0;
  std::unique_ptr<ExportData> exporter;
  try {
    // Exactly one switch is set during an export.
    for (ExportFormat f : {ExportFormat::Text, ExportFormat::Xml, ExportFormat::Excel, ExportFormat::Word,
                           ExportFormat::Html}) {
      ExportSwitchOf(link, f) = f == format;
    }
    exporter = options.createExporter ? options.createExporter(format) : CreateExporter(format);
    if (!exporter) throw std::runtime_error("no exporter for this format");
    link.ActiveExporter = exporter.get();
    if (UsesExportPath(format)) exporter->ExportPath = app.exportTargetPath;
    exporter->ExportStart(flags);

    c.ExportMode = true;
    c.CurrentLine = exporter->ShowReportHeader(link.HeaderBitmapPath);
    c.CurrentLine += 1;
    // The first item contributes its header entries (part 0) only.
    walk.ShowItemResult(0, 0, lines);
    if (!(link.ViewMode.load() & ViewSummaryOnly)) {
      c.CurrentLine += 1;
      exporter->ShowRowHeader(static_cast<uint32_t>(c.CurrentLine));
      c.CurrentLine += 2;
    }
    for (size_t i = 1; i < count; ++i) walk.ShowAllParts(i, lines);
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
  ExportReport(app, format, options);
  return true;
}

}  // namespace kav::ui
