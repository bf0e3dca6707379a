// The report view without a window: canvas metrics and fonts, the layout of parts and pages, zoom and scrolling, the item filter, and the drawing of the report on any surface.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kav/Bitmap.h"
#include "kav/ReportSurface.h"
#include "kav/SubModuleLink.h"

class CKavroApp;
class TestItems;

namespace kav::ui {

// ---- Command ids of the report view
enum ReportViewCommand : int {
  kCmdZoom200 = 32794,
  kCmdZoom150 = 32795,
  kCmdZoom133 = 32796,
  kCmdZoomNormal = 32797,
  kCmdZoom75 = 32798,
  kCmdZoom66 = 32799,
  kCmdZoom50 = 32800,
  kCmdZoomIn = 32801,
  kCmdZoomOut = 32802,
  kCmdPrint = 57607,        // print with the print dialog
  kCmdPrintDirect = 57608,  // print on the default printer without a dialog (print after a run, report-print item)
  kCmdPrintPreview = 57609,
  kCmdResetScroll = 139,
};

// ---- Texts of the program's table that the view draws
enum ReportViewString : int {
  kStrTestNameHeading = 31,  // "Test Name and Condition"
  kStrLowerLimit = 32,
  kStrUpperLimit = 33,
  kStrMeasuredValue = 34,
  kStrPassFail = 35,
  kStrReportTitle = 36,  // "Measurement Report"
  kStrPageNumber = 38,   // "page %i of %i"
  kStrInitItem = 43,     // "Initi"
  kStrResult = 54,
  kStrNoPrinter = 30900,
  kStrPrintFailed = 30901,
  kStrPrintBusy = 30902,  // the run is writing the report: print when the step has ended
};

// ---- Small arithmetic of the device-unit world
// a × b / c rounded to the nearest integer (halves away from zero), computed in 64 bits;
// -1 when c is 0, as the system's multiply-divide answers.
int MulDiv(int a, int b, int c);

// ---- Zoom
constexpr int kZoomMin = 50;
constexpr int kZoomMax = 200;
constexpr int kZoomDefault = 100;
int ZoomIn(int zoom);   // × 11 / 10, at most 200
int ZoomOut(int zoom);  // × 10 / 11, at least 50
bool IsZoomCommand(int command);
// The zoom after one of the zoom commands (the unchanged zoom for any other id).
int ZoomAfterCommand(int command, int zoom);
struct CommandState {
  bool enabled = true;
  bool checked = false;
};
// Menu state of a zoom command: a fixed step is disabled and checked while it is the zoom.
CommandState ZoomCommandState(int command, int zoom);

// ---- Scrolling. Positions run from 0 to kScrollRange (thousandths of a percent of the
// scrollable extent), fine enough that a long report scrolls smoothly; the scroll codes
// move in whole percents.
constexpr int kScrollRange = 100000;
constexpr int kScrollPercent = kScrollRange / 100;

enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };

// What one step covers, in device units: the scrollable extent (document minus window),
// the window and one report line.
struct ScrollExtent {
  int scrollable = 0;
  int window = 0;
  int line = 0;
};

// The position after one scroll code. Line steps are 1 %, page steps 10 % (vertical) or
// 50 % (horizontal), clamped to 0..kScrollRange; on a document so long that a step would
// jump over lines never shown, a line step covers three report lines and a page step one
// window less a line. `thumb` is the position a thumb code brings.
int ScrollTo(int position, ScrollCode code, bool vertical, int thumb, const ScrollExtent& extent);
// The offset in device units of a position (rounded; negative when the document is
// smaller than the window).
int ScrollOffset(int scrollable, int position);

enum class ViewKey { PageUp, PageDown, Up, Down, End, Home, Left, Right, Other };
struct ScrollRequest {
  bool valid = false;
  bool vertical = true;
  ScrollCode code = ScrollCode::EndScroll;
};
// Keys act on the vertical bar (Page Up/Down, Up, Down) or the horizontal one (End, Home,
// Left, Right) only while that bar is shown.
ScrollRequest ScrollForKey(ViewKey key, bool hScrollShown, bool vScrollShown);
// A wheel rotation (positive away from the user, 120 a notch) while the vertical bar is
// shown: beyond one notch a page, otherwise a line.
ScrollRequest ScrollForWheel(int delta, bool vScrollShown);

// ---- Item filter and the always-shown items
// Whether the item at `index` (from 0) passes the filter text, e.g. "1;3;6-9", "5-",
// "-3", "3+" (item numbers from 1). An empty filter passes every item.
bool ItemPassesFilter(std::string_view filter, int index);
// Whether the item of this name is shown whatever the filter says (ViewMode 0x100 for
// the initialisation item, 0x80 for the two test-end items).
bool AlwaysShown(std::string_view name, int viewMode);

// ---- Canvas metrics and fonts
struct DeviceMetrics {
  int pixelsPerInchX = 96;
  int pixelsPerInchY = 96;
  int clientWidth = 0;   // screen: the window's client area; printing: the printable area
  int clientHeight = 0;
  bool printing = false;
};
// Fills the page geometry of the canvas for a device at a zoom (printing always at 100).
void ComputeCanvasMetrics(ReportCanvas& canvas, const DeviceMetrics& device, int zoom);
// Where the report goes on a printed page. The printer's frame (`frame`: the area inside the page's margins,
// which lie inside what the printer can print) takes the report's drawn width, from the title's left edge to
// the right edge of the columns, in its middle, so that the margins either side are equal; a frame narrower
// than that draws the page smaller, to fit. Report point (x, y) lands at (dx + x * scale, dy + y * scale) of
// the frame; the report is laid out for `device`, the frame in report units.
struct PrintPlacement {
  double dx = 0.0;
  double dy = 0.0;
  double scale = 1.0;
  DeviceMetrics device;
};
PrintPlacement PlaceOnPrintedPage(const DeviceMetrics& frame);
// The eight report fonts for a mark height (negative: character height).
std::array<ReportFont, 8> MakeReportFonts(int markHeight);
// "PASSED1.BMP" ... "FAILED4.BMP": the passed or failed symbol for the setting 1 to 4 (any other value: 1).
std::string SymbolName(bool passed, int symbol);
// The symbol file of the station folder `programDir`.
std::string SymbolPath(const std::string& programDir, bool passed, int symbol);
// Where the pictures installed with the program lie, below the program's own folder (CKavroApp::libraryDir).
inline constexpr const char* kProgramPictureFolder = "res/Kavro";
// A picture the report takes from the station folder ("STARTPIC.BMP", a P/F symbol): the station's own file when it
// has one, else the one installed with the program, else the station's path (which then draws nothing).
std::string ProgramPicture(const CKavroApp& app, const std::string& name);

// ---- Pages
// Blank lines to insert before a part from `start` to `end` so that it starts on a new
// page: only when it would end beyond the page it starts on and does not already start
// at a page top (a part longer than a page then runs on over the following pages).
int PageBreakPad(int start, int end, int linesPerPage);
// Pages the layout takes: at least one.
int PageCountFor(int endLine, int linesPerPage);
struct PartRange {
  int first = 0;
  int last = -1;  // inclusive; below `first` when the page holds no part
};
// The parts with lines on page `page` (from 1) of a printed layout.
PartRange PagePartRange(const ReportCanvas& canvas, int page);

// ---- Pictures
struct PicturePlacement {
  int srcX = 0, srcY = 0;    // first pixel of the picture shown
  int destX = 0, destY = 0;  // where it lands in the window
  int width = 0, height = 0; // size shown
};
// A picture copied 1:1 and centred in the window; its middle part when it is larger.
PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight);
// The header picture's rectangle: stretched with its aspect kept into a box of
// 900 × 220 units divided by BitmapScale, right edge at ResultColumnX[4], top at 2.
// Empty when the picture or the box is empty.
Rect HeaderPictureRect(int pictureWidth, int pictureHeight, const ReportCanvas& canvas);
// The header picture shown when the settings name none or the named one does not load.
const Bitmap& BuiltInHeaderBitmap();
// Rows `top` to `bottom` - 1 and columns `left` to `right` - 1 of a bitmap.
Bitmap CropBitmap(const Bitmap& bitmap, int left, int top, int right, int bottom);

// A surface that draws on another one with its origin moved (the scroll offset), and
// optionally only inside a band of report lines (a page cut through a long part).
class ViewportSurface final : public ReportSurface {
public:
  void Attach(ReportSurface* target) { target_ = target; }
  ReportSurface* Target() const { return target_; }
  // Report point (x, y) lands at (x + dx, y + dy) of the target.
  void SetOrigin(int dx, int dy) {
    dx_ = dx;
    dy_ = dy;
  }
  // Only what lies within top <= y < bottom (report coordinates) is drawn.
  void SetBand(int top, int bottom);
  void ClearBand() { banded_ = false; }

  const ReportFont* SelectFont(const ReportFont* font) override;
  Color SetTextColor(Color color) override;
  Color SetBkColor(Color color) override;
  Color GetBkColor() const override;
  Pen SelectPen(const Pen& pen) override;
  void TextOut(int x, int y, std::string_view text) override;
  Size GetTextExtent(std::string_view text) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int left, int top, int right, int bottom, Color fill) override;
  void FillSolidRect(int left, int top, int width, int height, Color color) override;
  void StretchBitmap(const Bitmap& bitmap, int x, int y, int width, int height) override;

private:
  ReportSurface* target_ = nullptr;
  int dx_ = 0, dy_ = 0;
  bool banded_ = false;
  int bandTop_ = 0, bandBottom_ = 0;
  int curX_ = 0, curY_ = 0;
};

// ---- The report view's state and operations, below the window. The Qt view owns one
// and forwards its paints, commands and printing here; the export dispatch uses the
// same object (the view's, or one of its own when there is no window).
//
// Between paints the canvas never points at a surface that is gone: it is left on this
// object's measuring surface (and its fonts), and released when this object goes.
class ReportLayout {
public:
  explicit ReportLayout(CKavroApp& app);
  ~ReportLayout();
  ReportLayout(const ReportLayout&) = delete;
  ReportLayout& operator=(const ReportLayout&) = delete;

  // ---- The view's members
  int zoomPercent = kZoomDefault;
  int hScrollPos = 0;  // 0..kScrollRange
  int vScrollPos = 0;
  bool hScrollShown = false;
  bool vScrollShown = false;
  // An export is running: the view neither draws, lays out nor prints.
  bool exportRunning = false;
  int hScrollOffset = 0;  // device units, from the positions at the last preparation
  int vScrollOffset = 0;
  int documentHeight = 0;

  CKavroApp& App() const { return app_; }
  SubModuleLink& Link() const;
  ReportCanvas& Canvas() const;
  // Items of the report document (0 without a document).
  int ItemCount() const;
  int PartCount() const;
  // An export is running: ours, or any with an active exporter on the context object.
  bool ExportInProgress() const;

  // ---- Commands
  // A zoom command: the new zoom, the fonts deleted. True when it was a zoom command.
  bool OnZoomCommand(int command);
  CommandState ZoomState(int command) const { return ZoomCommandState(command, zoomPercent); }
  // Command 139: both positions to 0 (no redraw of its own).
  void ResetScroll();
  // One scroll code on one bar, with the extents of the last preparation. True when the
  // position changed (the view then redraws).
  bool Scroll(bool vertical, ScrollCode code, int thumb = 0);
  ScrollExtent Extent(bool vertical) const;

  // ---- Preparation of a surface (screen or printer)
  void DeleteFonts();
  void CreateFonts();
  void SetSymbolPaths();
  void ComputeMetrics(ReportSurface* dc, const DeviceMetrics& device);
  // Metrics, fonts and symbols, then on screen the layout pass, the scroll bars, the
  // offsets and the visible parts (the origin of `viewport` follows the offsets).
  void PrepareScreen(ViewportSurface& viewport, const DeviceMetrics& device);
  // Makes the canvas ready without any window: metrics of a 96-dpi screen at the current
  // zoom on the measuring surface, fonts, symbols and the layout pass. An export can then
  // run before the view ever painted. False when the document has no items.
  bool PrepareLayout();
  // The layout pass: part lines, page breaks (printing only), start lines, parts per item.
  void LayoutReport(bool printing);

  // ---- Drawing
  // One paint of the window on `surface` (client coordinates): the start picture, the
  // requested picture or the visible parts of the report, on a white background. False
  // (nothing drawn, the canvas left alone) while an export runs.
  bool Paint(ReportSurface& surface, const DeviceMetrics& device);
  // The report from the current canvas state (header, part 0, row header, parts
  // FirstPart..LastPart); on screen the other parts only keep their places.
  void DrawReport(bool printing);
  // Start or requested picture: 1:1, centred; nothing (white) when it does not load.
  static void DrawPicture(ReportSurface& surface, const std::string& path, int clientWidth, int clientHeight);

  // ---- Printing: BeginPrinting lays the report out for the printer and answers the
  // page count (0 while an export runs); PrintPage draws one page from 1.
  int BeginPrinting(ReportSurface& surface, const DeviceMetrics& device);
  void PrintPage(ReportSurface& surface, const DeviceMetrics& device, int page, int pageCount);
  // The page number line ("page %i of %i") in Fonts[2], centred on the page.
  void DrawPageNumber(int page, int pageCount);

  // ---- Operations of the application object on the report
  bool ShowItemResult(int item, int part, int& lines);
  bool ShowItemGraphic(int item, int part, int& lines);
  void LocateReportLine(int partIndex, int& entry, int& partInEntry) const;
  bool IsInViewFilter(int item) const;
  // The title block (or the exporter's report header) and the column heading row (or
  // the exporter's row header).
  void DrawReportHeader();
  void DrawRowHeader();
  // The items' part of an export into the active exporter (ExportMode set, the format
  // switch chosen): the report header, part 0 of the first item, the row header, then
  // every part of every further item. No appendix.
  void RunExportPass();

  // An item reporting parts without end is cut off after this many.
  static constexpr int kMaxPartsPerEntry = 0xFFFF;

private:
  // An item of the document with its name, looked up once per ident.
  struct ResolvedItem {
    std::string ident;
    TestItems* item = nullptr;
    std::string name;
  };
  const ResolvedItem* Resolve(int index);
  bool CallPart(bool graphic, int item, int part, int& lines);
  void Attach(ReportSurface& surface);
  void ReleaseSurface();
  void SelectVisibleParts();
  void SelectScrollBars();
  void DrawPrintedParts(int from, int last);

  CKavroApp& app_;
  std::array<ReportFont, 8> fonts_{};
  MeasuringSurface measuring_;
  ViewportSurface viewport_;
  std::vector<ResolvedItem> resolved_;
  // Layout lines of the page being printed.
  int printTop_ = 0;
  int printBottom_ = 0;
};

}  // namespace kav::ui
