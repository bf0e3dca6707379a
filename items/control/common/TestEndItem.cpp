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

const Field kParamFields[] = {
    KAV_FLAG(EndOfTestParams, AutosaveActive, "Autosave Active", 1),
    KAV_FLAG(EndOfTestParams, AutoCloseDialog, "Auto Close Dialog", 0),
    KAV_FIELD(EndOfTestParams, CloseAfterTime, "Close After Time", 3000),
    KAV_FLAG(EndOfTestParams, NanCountsAsFailed, "NAN Counts As Failed", 0),
};

const Field kResultFields[] = {
    KAV_FIELD(EndOfTestResult, PassedTests, "Number of Passed Tests", 0),
    KAV_FIELD(EndOfTestResult, FailedTests, "Number of Failed Tests", 0),
    KAV_FLAG(EndOfTestResult, Valid, "Valid", 0),
    KAV_TEXT(EndOfTestResult, SerialNumber, "Serial Number", nullptr),
    KAV_FIELD(EndOfTestResult, SequenceTime, "Sequence Time", 0),
    KAV_FIELD(EndOfTestResult, NanTests, "Number of Tests with NAN", 0),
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
// whole seconds, the unit the operator types.
struct ConfigWorkingBlock {
  uint8_t params[kMaxTestEndParamBytes];
  uint32_t seconds;
};
static_assert(offsetof(ConfigWorkingBlock, params) == 0, "items bind their fields at their block offsets");

enum class ReportTarget { Screen, TextExport, XmlExport, CountOnly };

ReportTarget TargetOf(const SubModuleLink& link) {
  if (!link.Canvas.ExportMode) return link.Canvas.ReportDC ? ReportTarget::Screen : ReportTarget::CountOnly;
  if (link.ExportDat || link.ExportWordDoc || link.ExportExcelSheet || link.ExportHtmlPage) return ReportTarget::TextExport;
  if (link.ExportXmlFile) return ReportTarget::XmlExport;
  return ReportTarget::CountOnly;
}

void DrawText(SubModuleLink& link, int font, int x, int y, const std::string& text) {
  ReportSurface& dc = *link.Canvas.ReportDC;
  const ReportFont* old = dc.SelectFont(link.Canvas.Fonts[font]);
  dc.TextOut(x, y, text);
  dc.SelectFont(old);
}

EndOfTestParams SharedParams(const void* initset) {
  EndOfTestParams params{};
  std::memcpy(&params, initset, kSharedParamBytes);
  return params;
}

}  // namespace

std::span<const Field> EndOfTestParamFields() { return kParamFields; }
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

TestEndItem::TestEndItem(const char* name, int32_t paramSize) : name_(name), paramSize_(paramSize) {}

int32_t TestEndItem::GetMeasDataSize(void*) { return sizeof(EndOfTestResult); }
int32_t TestEndItem::GetInitParamSize() { return paramSize_; }

void TestEndItem::GetName(char* buffer, int length) {
  if (buffer == nullptr || length <= 0) return;
  std::strncpy(buffer, name_, static_cast<size_t>(length));
}

void TestEndItem::LoadDefaults(void* initset) { LoadFieldDefaults(kParamFields, initset); }

void TestEndItem::AddDialogControls(dlg::DialogModel&) {}

void TestEndItem::ConfigureTest(void* initset) {
  ConfigWorkingBlock working{};
  const size_t size = std::min(static_cast<size_t>(paramSize_), sizeof working.params);
  std::memcpy(working.params, initset, size);
  const EndOfTestParams shared = SharedParams(initset);
  working.seconds = shared.CloseAfterTime / 1000;

  auto at = [](size_t field) { return static_cast<long>(offsetof(ConfigWorkingBlock, params) + field); };
  dlg::DialogModel model(ModuleHandle, IDD_END_CONFIG, IDD_END_CONFIG);
  model.Check(IDC_AUTOSAVE, IDC_AUTOSAVE, at(offsetof(EndOfTestParams, AutosaveActive)));
  model.Check(IDC_NAN_AS_FAILED, IDC_NAN_AS_FAILED, at(offsetof(EndOfTestParams, NanCountsAsFailed)));
  model.Check(IDC_AUTO_CLOSE, IDC_AUTO_CLOSE, at(offsetof(EndOfTestParams, AutoCloseDialog)));
  model.Label(0, IDS_AFTER_SECONDS);
  // The range holds whether or not the dialog closes by itself.
  model.UInt(IDC_CLOSE_SECONDS, offsetof(ConfigWorkingBlock, seconds), dlg::FieldType::UInt32, 1, 60);
  AddDialogControls(model);
  model.OkCancel();
  if (dlg::RunDialog(model, &working, sizeof working) != IDOK) return;

  const uint32_t milliseconds = working.seconds * 1000;
  std::memcpy(working.params + offsetof(EndOfTestParams, CloseAfterTime), &milliseconds, sizeof milliseconds);
  std::memcpy(initset, working.params, size);
}

bool TestEndItem::ExecuteTest(void* link, void*) {
  Link = static_cast<SubModuleLink*>(link);
  // Three steps without commands; only the last ends the item.
  Link->ItemDone = Link->StepNumber >= 2;
  return true;
}

bool TestEndItem::EvaluateResult(void* link, void* initset, void* measset) {
  Link = static_cast<SubModuleLink*>(link);
  const EndOfTestParams params = SharedParams(initset);
  auto* result = static_cast<EndOfTestResult*>(measset);
  switch (Link->StepNumber) {
    case 0:
      SendToMainWindow(UM_SHOW_PICTURE, 0, 0);  // no path: hide the picture window
      Link->AutosaveRequest = false;
      break;
    case 1: {
      Link->CountNanAsFailed = params.NanCountsAsFailed != 0;
      Link->SequenceEndTick = GetTickCount();
      result->SequenceTime = TickSpan(Link->SequenceStartTick, Link->SequenceEndTick);
      result->PassedTests = Link->PassedCount;
      result->FailedTests = Link->FailedCount;
      result->NanTests = Link->NanCount;
      CopyText(result->SerialNumber, sizeof result->SerialNumber, Link->MsSerialNumber.c_str());
      result->Valid = 1;
      // The sequencer turns the request into the autosave and print right after this step.
      if (params.AutosaveActive != 0) Link->AutosaveRequest = true;
      // Invalid results never make the device count as failed in the yield.
      SendToMainWindow(UM_COUNT_YIELD, result->FailedTests <= 0 ? 1 : 0, 0);
      break;
    }
    case 2:
      ShowInfoDialog(params);
      break;
    default:
      break;
  }
  return true;
}

bool TestEndItem::DemoResult(void* link, void* initset, void* measset) { return EvaluateResult(link, initset, measset); }

// Runs on the sequencer thread: the run waits until the operator (or the timer) closes it.
void TestEndItem::ShowInfoDialog(const EndOfTestParams& params) {
  const InfoCounts counts{Link->PassedCount, Link->FailedCount, Link->NanCount, params.NanCountsAsFailed != 0};
  dlg::DialogModel model(ModuleHandle, IDD_END_INFO, IDD_END_INFO);
  model.Label(0, IDS_INFO_PASSED);
  model.Derived(IDC_INFO_PASSED, [n = counts.passed](const dlg::DialogSession&) { return Format("%i", n); });
  model.Label(0, IDS_INFO_FAILED);
  model.Derived(IDC_INFO_FAILED, [n = counts.failed](const dlg::DialogSession&) { return Format("%i", n); });
  model.Label(0, IDS_INFO_NAN);
  model.Derived(IDC_INFO_NAN, [n = counts.nan](const dlg::DialogSession&) { return Format("%i", n); });
  model.Button(IDC_INFO_PROCEED, IDS_INFO_PROCEED, IDOK);
  model.autoCloseMs = params.AutoCloseDialog != 0 ? params.CloseAfterTime : 0;
  model.autoCloseId = IDC_INFO_PROCEED;
  model.background = [counts](const dlg::DialogSession&) { return InfoBackground(counts); };
  InfoDialog = &model;
  dlg::RunDialog(model, nullptr, 0);  // the end code means nothing here
  InfoDialog = nullptr;
}

bool TestEndItem::DisplayResult(void* link, void*, void* measset, int) {
  Link = static_cast<SubModuleLink*>(link);
  const auto& result = *static_cast<const EndOfTestResult*>(measset);
  ReportCanvas& c = Link->Canvas;
  const ReportTarget target = TargetOf(*Link);
  auto y = [&c](int line) { return line * c.LineHeight; };

  c.CurrentLine += 1;
  if (target == ReportTarget::Screen) {
    ReportSurface& dc = *c.ReportDC;
    dc.Rectangle(c.HeaderNameX, y(c.CurrentLine) - c.LineOffset, c.ResultColumnX[4], y(c.CurrentLine), kSilver);
  }

  const std::string serial = FieldText(result.SerialNumber, sizeof result.SerialNumber);
  if (result.Valid != 0 && !serial.empty()) {
    const std::string line = Format(LoadString(ModuleHandle, IDS_SERIAL_LINE).c_str(), serial.c_str());
    switch (target) {
      case ReportTarget::TextExport: Link->ShowTestName(line.c_str(), nullptr, nullptr); break;
      case ReportTarget::XmlExport: Link->ShowHeaderEntry(ModuleHandle, IDS_SERIAL_NAME, serial.c_str()); break;
      case ReportTarget::Screen: DrawText(*Link, kFontSerial, c.HeaderNameX, y(c.CurrentLine), line); break;
      case ReportTarget::CountOnly: break;
    }
  }
  c.CurrentLine += 1;

  if (target == ReportTarget::Screen)
    DrawText(*Link, kFontResultLabel, c.HeaderNameX, y(c.CurrentLine), LoadString(ModuleHandle, IDS_RESULT));
  if (result.Valid != 0) {
    const std::string text =
        result.NanTests == 0
            ? Format(LoadString(ModuleHandle, IDS_RESULT_COUNTS).c_str(), result.PassedTests, result.FailedTests)
            : Format(LoadString(ModuleHandle, IDS_RESULT_COUNTS_NAN).c_str(), result.PassedTests, result.FailedTests,
                     result.NanTests);
    switch (target) {
      case ReportTarget::TextExport: Link->ShowHeaderEntry(ModuleHandle, IDS_RESULT, text.c_str()); break;
      case ReportTarget::XmlExport:
        Link->ShowHeaderEntry(ModuleHandle, IDS_TESTS_PASSED, Format("%i", result.PassedTests).c_str());
        Link->ShowHeaderEntry(ModuleHandle, IDS_TESTS_FAILED, Format("%i", result.FailedTests).c_str());
        Link->ShowHeaderEntry(ModuleHandle, IDS_TESTS_NAN, Format("%i", result.NanTests).c_str());
        break;
      case ReportTarget::Screen: {
        ReportSurface& dc = *c.ReportDC;
        const ReportFont* old = dc.SelectFont(c.Fonts[kFontResultText]);
        dc.TextOut(c.ResultColumnX[4] - dc.GetTextExtent(text).cx, y(c.CurrentLine), text);
        dc.SelectFont(old);
        break;
      }
      case ReportTarget::CountOnly: break;
    }
  }
  c.CurrentLine += 1;

  const double seconds = result.SequenceTime / 1000.0;
  const std::string execution = Format(LoadString(ModuleHandle, IDS_EXECUTION_LINE).c_str(), seconds);
  switch (target) {
    case ReportTarget::TextExport: Link->ShowTestName(execution.c_str(), nullptr, nullptr); break;
    case ReportTarget::XmlExport:
      Link->ShowHeaderEntry(ModuleHandle, IDS_EXECUTION_TIME, Format("%3.1f", seconds).c_str());
      break;
    case ReportTarget::Screen: DrawText(*Link, kFontExecution, c.HeaderNameX, y(c.CurrentLine), execution); break;
    case ReportTarget::CountOnly: break;
  }
  c.CurrentLine += 1;
  return true;
}

bool TestEndItem::DisplayGraphic(void* link, void*, void*, int) {
  Link = static_cast<SubModuleLink*>(link);
  return true;
}

void TestEndItem::LoadParameter(void* link, void* initset) {
  Link = static_cast<SubModuleLink*>(link);
  LoadFields(Link, kParamFields, initset);
}

void TestEndItem::SaveParameter(void* link, void* initset) {
  Link = static_cast<SubModuleLink*>(link);
  SaveFields(Link, kParamFields, initset);
}

void TestEndItem::LoadMeasdata(void* link, void*, void* measset) {
  Link = static_cast<SubModuleLink*>(link);
  LoadFields(Link, kResultFields, measset);
}

void TestEndItem::SaveMeasdata(void* link, void*, void* measset) {
  Link = static_cast<SubModuleLink*>(link);
  SaveFields(Link, kResultFields, measset);
}

}  // namespace kav::control
