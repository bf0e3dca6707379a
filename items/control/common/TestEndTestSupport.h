// Test helpers of the two test-end items: a stand-in for the run before the test end, an export recorder, a report canvas.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ItemHarness.h"
#include "ItemTestKit.h"
#include "kav/ExportData.h"
#include "kav/Format.h"

namespace kav::test {

// What the run start and the items before the test end leave in the context: the
// start tick, the device's serial number and the result counts; optionally a stale
// autosave request and a jump to the test end.
class RunOutcomeItem : public TestItems {
public:
  struct Outcome {
    uint32_t startTick = 0;
    std::string serial;
    int passed = 0;
    int failed = 0;
    int nan = 0;
    bool staleAutosaveRequest = false;
    int stepResult = StepContinue;
    int cutReason = RunCutNone;  // as the sequencer notes a run cut short at this item
  };
  explicit RunOutcomeItem(Outcome outcome, const char* name = "Run Outcome") : outcome_(std::move(outcome)), name_(name) {}
  void GetName(char* buffer, int length) override { std::strncpy(buffer, name_, static_cast<size_t>(length)); }
  bool EvaluateResult(void* link, void*, void*) override {
    auto* l = static_cast<SubModuleLink*>(link);
    l->SequenceStartTick = outcome_.startTick;
    l->MsSerialNumber = outcome_.serial;
    l->PassedCount += outcome_.passed;
    l->FailedCount += outcome_.failed;
    l->NanCount += outcome_.nan;
    if (outcome_.staleAutosaveRequest) l->AutosaveRequest = true;
    l->StepResult = outcome_.stepResult;
    if (outcome_.cutReason != RunCutNone) {
      l->RunCutReason = outcome_.cutReason;
      l->RunCutPosition = l->ItemIndex;
    }
    return true;
  }
  bool DemoResult(void* link, void* p, void* m) override { return EvaluateResult(link, p, m); }

private:
  Outcome outcome_;
  const char* name_;
};

// Records what an export hands to the exporter, one line per call with its row.
class ExportRecorder : public ExportData {
public:
  void ShowHeaderEntry(uint32_t row, const char* name, const char* value) override {
    calls.push_back(Format("header %u %s=%s", row, name, value));
  }
  void ShowTestName(uint32_t row, const char* name, const char* condition, const char* label) override {
    calls.push_back(Format("name %u %s", row, name) + (condition ? Format(" [%s]", condition) : "") +
                    (label ? Format(" <%s>", label) : ""));
  }
  void ShowTestSetHeader(uint32_t row, const char* text) override { calls.push_back(Format("heading %u %s", row, text)); }
  void ShowInvalid(uint32_t row) override { calls.push_back(Format("invalid %u", row)); }
  std::vector<std::string> calls;
};

// Which variant of the report a drawing is for.
enum class ReportMode { Screen, TextExport, HtmlExport, XmlExport, ExportWithoutSwitch };

// A context whose canvas draws on a recording surface with the harness's layout
// (line height 20, columns 300/380/460/560/640, names at x 10), or exports into a recorder.
struct ReportFixture : RecordingCanvas {
  explicit ReportFixture(ReportMode mode) {
    if (mode == ReportMode::Screen) return;
    link.Canvas.ExportMode = true;
    link.ActiveExporter = &exporter;
    link.ExportDat = mode == ReportMode::TextExport;
    link.ExportHtmlPage = mode == ReportMode::HtmlExport;
    link.ExportXmlFile = mode == ReportMode::XmlExport;
  }
  ExportRecorder exporter;
};

}  // namespace kav::test
