// A real report for the tests of what shows and exports one: item libraries run in demo mode, their blocks put into
// the document as a finished run leaves them. Needs the program's core (kav/app) besides the harness.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ItemHarness.h"
#include "kav/Format.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"

namespace kav::test {

// A report header, a call with its info lines, a handover, a slot change, a channel scan with its annex graph, a
// time stamp and the summary: rows of every kind, empty lines between results.
inline const std::vector<std::string>& DemoReportLibraries() {
  static const std::vector<std::string> libraries = {"StartupInit",     "GsmConnect", "GsmHandoff", "GsmSlotReconfig",
                                                     "BandScan",        "TimeMark",   "EndOfTest"};
  return libraries;
}

// Runs the demo report's libraries from `folder` and fills `app`'s document with their names and blocks; `items`
// keeps the loaded libraries alive for as long as the document shows them. Returns what went wrong, or "".
inline std::string FillDemoReport(CKavroApp& app, const std::string& folder,
                                  std::vector<std::unique_ptr<LoadedItem>>& items, const char* operatorName = nullptr) {
  SequenceHarness run;
  run.SetDemo(true);
  const size_t first = items.size();
  for (const std::string& library : DemoReportLibraries()) {
    std::string error;
    auto loaded = LoadedItem::Load(kav::Format("%s/%s.so", folder.c_str(), library.c_str()), &error);
    if (!loaded) return error;
    run.Add(*loaded, loaded->DefaultParams());
    items.push_back(std::move(loaded));
  }
  run.Link().SequenceName = "Demo";
  if (operatorName != nullptr) kav::CopyText(run.Link().OperatorName, sizeof run.Link().OperatorName, operatorName);
  if (!run.Run()) return "the demo run failed: " + run.Errors().front();
  for (size_t i = first; i < items.size(); ++i) {
    const std::string name = items[i]->Name();
    const int index = static_cast<int>(i - first);
    app.loadedItems.push_back(items[i]->Item());
    app.itemNames.push_back(name);
    app.document->idents.push_back(name);
    app.document->paramBlocks.push_back(run.Params(index));
    app.document->measBlocks.push_back(run.Meas(index));
  }
  return "";
}

}  // namespace kav::test
