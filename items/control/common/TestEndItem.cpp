// The shared frame of the test-end items: the three steps, the run's outcome, the info dialog and the report lines.
#include "TestEndItem.h"

#include <algorithm>
#include <cstring>

#include "ControlTicks.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/ReportSurface.h"
#include "kav/Tick.h"

namespace kav::control {

namespace {

bool RunWasCut(const void* block) { return static_cast<const EndOfTestResult*>(block)->CutReason != RunCutNone; }

const Field kResultFields[] = {
    KAV_FIELD(EndOfTestResult, PassedTests, "Number of Passed Tests", 0),
    KAV_FIELD(EndOfTestResult, FailedTests, "Number of Failed Tests", 0),
    KAV_FLAG(EndOfTestResult, Valid, "Valid", 0),
    KAV_TEXT(EndOfTestResult, SerialNumber, "Serial Number", nullptr),
    KAV_FIELD(EndOfTestResult, SequenceTime, "Sequence Time", 0),
    KAV_FIELD(EndOfTestResult, NanTests, "Number of Tests with NAN", 0),
    // Written only for a run cut short, so that the report of a whole run stays as it always was.
    KAV_FIELD(EndOfTestResult, CutReason, "Run Cut Short Reason", 0).WrittenWhen(&RunWasCut),
    KAV_FIELD(EndOfTestResult, CutPosition, "Run Cut Short Item", 0).WrittenWhen(&RunWasCut),
};

constexpr uint32_t kGreen = 0x00C000;  // RGB(0, 192, 0) as 0x00BBGGRR
constexpr uint32_t kRed = 0x0000C0;    // RGB(192, 0, 0)
static_assert(kGreen == Rgb(0, 192, 0) && kRed == Rgb(192, 0, 0));
constexpr Color kSilver = Rgb(192, 192, 192);

constexpr int kFontExecution = 2;
constexpr int kFontResultText = 3;
constexpr int kFontSerial = 4;
constexpr int kFontResultLabel = 5;

// The configuration dialog works on the parameters followed by the close time in
// whole seconds, the unit the operator types. A binding scaled by 1000 on the stored
// milliseconds would keep an untouched 3500 ms as it is, where this dialog has always
// saved the whole seconds it shows (3000 ms).
struct ConfigWorkingBlock {
  uint8_t params[kMaxTestEndParamBytes];
  uint32_t seconds;
};
static_assert(offsetof(ConfigWorkingBlock, params) == 0, "items bind their fields at their block offsets");
// The dialog binds the seconds through this row; the working copy is no stored block, so
// its key is never written.
const Field kWorkingFields[] = {
    KAV_FIELD(ConfigWorkingBlock, seconds, "Close After Seconds", 0),
};

// The close time's edit has no text of its own.
constexpr int IDC_CLOSE_SECONDS = 30009;
// The tester picture of both dialogs.
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_TESTER = 9001;

enum class ReportTarget { Screen, TextExport, XmlExport, CountOnly };

ReportTarget TargetOf(const SubModuleLink& link) {
  if (!link.Canvas.ExportMode) return link.Canvas.ReportDC ? ReportTarget::Screen : ReportTarget::CountOnly;
  if (link.ExportDat || link.ExportWordDoc || link.ExportExcelSheet || link.ExportHtmlPage) return ReportTarget::TextExport;
  if (link.ExportXmlFile) return ReportTarget::XmlExport;
  return ReportTarget::CountOnly;
}

// A text whose font is higher than a line, descenders included (the result line's, twice the
// others' height), stands on the bottom of its line instead of its top, so that a "g" or "p"
// stays clear of the line below.
int TopInLine(const ReportCanvas& c, int lineTop, const Size& extent) {
  return lineTop - std::max(0, extent.cy - c.LineHeight);
}

void DrawText(SubModuleLink& link, int font, int x, int y, const std::string& text) {
  ReportSurface& dc = *link.Canvas.ReportDC;
  const ReportFont* old = dc.SelectFont(link.Canvas.Fonts[font]);
  dc.TextOut(x, TopInLine(link.Canvas, y, dc.GetTextExtent(text)), text);
  dc.SelectFont(old);
}

EndOfTestParams SharedParams(const void* initset) {
  EndOfTestParams params{};
  std::memcpy(&params, initset, kSharedParamBytes);
  return params;
}

}  // namespace

std::span<const Field> EndOfTestResultFields() { return kResultFields; }

std::optional<uint32_t> InfoBackground(const InfoCounts& counts) {
  if (counts.passed == 0 && counts.failed == 0 && counts.nan == 0) return std::nullopt;
  if (counts.failed == 0 && counts.nan == 0) return kGreen;
  if (counts.failed != 0 || (counts.nan != 0 && counts.nanAsFailed)) return kRed;
  return kGreen;
}

bool RunPassed(const EndOfTestResult& result, bool nanAsFailed) {
  return result.FailedTests == 0 && (!nanAsFailed || result.NanTests == 0);
}

void CopyFixedName(const char* name, char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return;
  std::strncpy(buffer, name, static_cast<size_t>(length));
}

void ConfigureTestEnd(ModuleHandle module, std::span<const Field> rows, void* params, size_t paramSize,
                      const std::function<void(dlg::DialogModel&)>& addControls) {
  ConfigWorkingBlock working{};
  const size_t size = std::min(paramSize, sizeof working.params);
  std::memcpy(working.params, params, size);
  working.seconds = SharedParams(params).CloseAfterTime / 1000;

  dlg::DialogModel model(module, IDD_END_CONFIG, IDD_END_CONFIG);
  model.Picture(IDC_PICTURE, IDB_TESTER);
  model.Check(IDC_AUTOSAVE, IDC_AUTOSAVE, Bind(rows, "Autosave Active"));
  model.Check(IDC_NAN_AS_FAILED, IDC_NAN_AS_FAILED, Bind(rows, "NAN Counts As Failed"));
  model.Check(IDC_AUTO_CLOSE, IDC_AUTO_CLOSE, Bind(rows, "Auto Close Dialog"));
  model.Label(0, IDS_AFTER_SECONDS);
  // The range holds whether or not the dialog closes by itself.
  model.UInt(IDC_CLOSE_SECONDS, Bind(kWorkingFields, "Close After Seconds"), 1, 60);
  addControls(model);
  model.OkCancel();
  if (dlg::RunDialog(model, &working, sizeof working) != IDOK) return;

  const uint32_t milliseconds = working.seconds * 1000;
  std::memcpy(working.params + offsetof(EndOfTestParams, CloseAfterTime), &milliseconds, sizeof milliseconds);
  std::memcpy(params, working.params, size);
}

void StepTestEnd(SubModuleLink& link) { link.ItemDone = link.StepNumber >= 2; }

namespace {

// Runs on the sequencer thread: the run waits until the operator (or the timer) closes it.
void ShowInfoDialog(SubModuleLink& link, ModuleHandle module, const EndOfTestParams& params,
                    const dlg::DialogModel*& infoDialog) {
  const InfoCounts counts{link.PassedCount, link.FailedCount, link.NanCount, params.NanCountsAsFailed != 0};
  dlg::DialogModel model(module, IDD_END_INFO, IDD_END_INFO);
  model.Picture(IDC_PICTURE, IDB_TESTER);
  model.Label(0, IDS_INFO_PASSED);
  model.Derived(IDC_INFO_PASSED, [n = counts.passed](const dlg::DialogSession&) { return Format("%i", n); });
  model.Label(0, IDS_INFO_FAILED);
  model.Derived(IDC_INFO_FAILED, [n = counts.failed](const dlg::DialogSession&) { return Format("%i", n); });
  model.Label(0, IDS_INFO_NAN);
  model.Derived(IDC_INFO_NAN, [n = counts.nan](const dlg::DialogSession&) { return Format("%i", n); });
  model.Button(IDC_INFO_PROCEED, IDS_INFO_PROCEED, IDOK).wide = true;
  model.autoCloseMs = params.AutoCloseDialog != 0 ? params.CloseAfterTime : 0;
  model.autoCloseId = IDC_INFO_PROCEED;
  model.background = [counts](const dlg::DialogSession&) { return InfoBackground(counts); };
  infoDialog = &model;
  dlg::RunDialog(model, nullptr, 0);  // the end code means nothing here
  infoDialog = nullptr;
}

}  // namespace

void EvaluateTestEnd(SubModuleLink& link, ModuleHandle module, const void* initset, EndOfTestResult& result,
                     const dlg::DialogModel*& infoDialog) {
  const EndOfTestParams params = SharedParams(initset);
  switch (link.StepNumber) {
    case 0:
      SendToMainWindow(UM_SHOW_PICTURE, 0, 0);  // no path: hide the picture window
      link.AutosaveRequest = false;
      break;
    case 1: {
      link.CountNanAsFailed = params.NanCountsAsFailed != 0;
      link.SequenceEndTick = GetTickCount();
      result.SequenceTime = TickSpan(link.SequenceStartTick, link.SequenceEndTick);
      result.PassedTests = link.PassedCount;
      result.FailedTests = link.FailedCount;
      result.NanTests = link.NanCount;
      const bool cut = link.RunCutReason != RunCutNone && link.RunCutPosition >= 0;
      result.CutReason = cut ? static_cast<uint8_t>(link.RunCutReason) : 0;
      result.CutPosition = cut ? static_cast<uint16_t>(std::min(link.RunCutPosition, 0xFFFF)) : 0;
      CopyText(result.SerialNumber, sizeof result.SerialNumber, link.MsSerialNumber.c_str());
      result.Valid = 1;
      // The sequencer turns the request into the autosave and print right after this step.
      if (params.AutosaveActive != 0) link.AutosaveRequest = true;
      // Invalid results never make the device count as failed in the yield.
      SendToMainWindow(UM_COUNT_YIELD, result.FailedTests <= 0 ? 1 : 0, 0);
      break;
    }
    case 2:
      ShowInfoDialog(link, module, params, infoDialog);
      break;
    default:
      break;
  }
}

void ShowTestEndSummary(SubModuleLink& link, ModuleHandle module, const EndOfTestResult& result) {
  ReportCanvas& c = link.Canvas;
  const ReportTarget target = TargetOf(link);
  auto y = [&c](int line) { return line * c.LineHeight; };

  c.CurrentLine += 1;
  if (target == ReportTarget::Screen) {
    ReportSurface& dc = *c.ReportDC;
    dc.Rectangle(c.HeaderNameX, y(c.CurrentLine) - c.LineOffset, c.ResultColumnX[4], y(c.CurrentLine), kSilver);
  }

  const std::string serial = FieldText(result.SerialNumber, sizeof result.SerialNumber);
  if (result.Valid != 0 && !serial.empty()) {
    const std::string line = Format(LoadString(module, IDS_SERIAL_LINE).c_str(), serial.c_str());
    switch (target) {
      case ReportTarget::TextExport: link.ShowTestName(line.c_str(), nullptr, nullptr); break;
      case ReportTarget::XmlExport: link.ShowHeaderEntry(module, IDS_SERIAL_NAME, serial.c_str()); break;
      case ReportTarget::Screen: DrawText(link, kFontSerial, c.HeaderNameX, y(c.CurrentLine), line); break;
      case ReportTarget::CountOnly: break;
    }
  }
  c.CurrentLine += 1;

  if (target == ReportTarget::Screen)
    DrawText(link, kFontResultLabel, c.HeaderNameX, y(c.CurrentLine), LoadString(module, IDS_RESULT));
  if (result.Valid != 0) {
    const std::string text =
        result.NanTests == 0
            ? Format(LoadString(module, IDS_RESULT_COUNTS).c_str(), result.PassedTests, result.FailedTests)
            : Format(LoadString(module, IDS_RESULT_COUNTS_NAN).c_str(), result.PassedTests, result.FailedTests,
                     result.NanTests);
    switch (target) {
      case ReportTarget::TextExport: link.ShowHeaderEntry(module, IDS_RESULT, text.c_str()); break;
      case ReportTarget::XmlExport:
        link.ShowHeaderEntry(module, IDS_TESTS_PASSED, Format("%i", result.PassedTests).c_str());
        link.ShowHeaderEntry(module, IDS_TESTS_FAILED, Format("%i", result.FailedTests).c_str());
        link.ShowHeaderEntry(module, IDS_TESTS_NAN, Format("%i", result.NanTests).c_str());
        break;
      case ReportTarget::Screen: {
        ReportSurface& dc = *c.ReportDC;
        const ReportFont* old = dc.SelectFont(c.Fonts[kFontResultText]);
        const Size extent = dc.GetTextExtent(text);
        dc.TextOut(c.ResultColumnX[4] - extent.cx, TopInLine(c, y(c.CurrentLine), extent), text);
        dc.SelectFont(old);
        break;
      }
      case ReportTarget::CountOnly: break;
    }
  }
  c.CurrentLine += 1;

  const int cutId = result.CutReason == RunCutNoAnswer     ? IDS_RUN_CUT_NO_ANSWER
                    : result.CutReason == RunCutItemStop   ? IDS_RUN_CUT_ITEM_STOP
                    : result.CutReason == RunCutLostTester ? IDS_RUN_CUT_LOST_TESTER
                    : result.CutReason == RunCutLostAux1   ? IDS_RUN_CUT_LOST_AUX1
                    : result.CutReason == RunCutLostAux2   ? IDS_RUN_CUT_LOST_AUX2
                                                           : 0;
  if (result.Valid != 0 && cutId != 0) {
    const int id = cutId;
    const std::string line = Format(LoadString(module, id).c_str(), result.CutPosition + 1);
    switch (target) {
      case ReportTarget::TextExport: link.ShowTestName(line.c_str(), nullptr, nullptr); break;
      case ReportTarget::XmlExport: link.ShowHeaderEntry(module, IDS_RUN_CUT_NAME, line.c_str()); break;
      case ReportTarget::Screen: DrawText(link, kFontSerial, c.HeaderNameX, y(c.CurrentLine), line); break;
      case ReportTarget::CountOnly: break;
    }
    c.CurrentLine += 1;
  }

  const double seconds = result.SequenceTime / 1000.0;
  const std::string execution = Format(LoadString(module, IDS_EXECUTION_LINE).c_str(), seconds);
  switch (target) {
    case ReportTarget::TextExport: link.ShowTestName(execution.c_str(), nullptr, nullptr); break;
    case ReportTarget::XmlExport:
      link.ShowHeaderEntry(module, IDS_EXECUTION_TIME, Format("%3.1f", seconds).c_str());
      break;
    case ReportTarget::Screen: DrawText(link, kFontExecution, c.HeaderNameX, y(c.CurrentLine), execution); break;
    case ReportTarget::CountOnly: break;
  }
  c.CurrentLine += 1;
}

}  // namespace kav::control
