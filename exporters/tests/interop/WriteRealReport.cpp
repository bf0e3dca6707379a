// export_real_report: runs item libraries in demo mode and exports their report as the HTML export command does, for outside checkers.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "DemoReport.h"
#include "ItemHarness.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/app/ReportDocument.h"
#include "kav/ui/ExportDispatch.h"

namespace {

// Exports one demo report per language, English then German, and returns 0 only when both passes
// succeed. Each pass sets the language first, fills a new app and document, then swaps in a
// headless message port and scripted dialogs for the export. The port answers UM_GET_PROGRAM_DIR
// with a pointer into this string, so the string must not change while an export runs.
std::string g_programDir;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: export_real_report <folder of the item libraries> <output folder>\n");
    return 2;
  }
  const std::string libraries = argv[1];
  g_programDir = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(g_programDir, ec);
  if (ec) {
    std::fprintf(stderr, "export_real_report: cannot create %s: %s\n", argv[2], ec.message().c_str());
    return 1;
  }

  int failures = 0;
  for (const int language : {kav::LangEnglish, kav::LangGerman}) {
    kav::SetLanguage(language);
    CKavroApp app;
    app.config->programDir = g_programDir;
    app.document = std::make_unique<CKavroDoc>();
    // Declared after the app, so the items are destroyed before it when the pass ends.
    std::vector<std::unique_ptr<kav::test::LoadedItem>> items;
    if (const std::string error = kav::test::FillDemoReport(app, libraries, items, "Demo & <Operator>"); !error.empty()) {
      std::fprintf(stderr, "export_real_report: %s\n", error.c_str());
      return 1;
    }
    kav::HeadlessMessagePort port;
    port.SetHandler(kav::UM_GET_PROGRAM_DIR,
                    [](kav::WPARAM, kav::LPARAM) { return reinterpret_cast<kav::LRESULT>(g_programDir.c_str()); });
    kav::ScriptedDialogHost dialogs;
    kav::MessagePort* oldPort = kav::GetMainWindowPort();
    kav::DialogHost* oldHost = kav::GetDialogHost();
    kav::SetMainWindowPort(&port);
    kav::SetDialogHost(&dialogs);
    const std::string path = g_programDir + (language == kav::LangGerman ? "/real_report_de.htm" : "/real_report_en.htm");
    app.exportTargetPath = path;
    const kav::ui::ExportOutcome outcome = kav::ui::ExportReport(app, kav::ui::ExportFormat::Html);
    if (outcome != kav::ui::ExportOutcome::Exported || !std::filesystem::exists(path)) {
      std::fprintf(stderr, "export_real_report: %s was not written\n", path.c_str());
      ++failures;
    }
    // A logged write error counts even if the file exists. A missing file with one logged error
    // adds 2, but the exit code only tells zero from nonzero.
    for (const auto& record : port.Log()) {
      if (record.message == kav::UM_EXPORT_WRITE_ERROR) ++failures;
    }
    // The port and the dialog host are locals of this pass, so the previous pointers go back
    // before these two are destroyed.
    kav::SetDialogHost(oldHost);
    kav::SetMainWindowPort(oldPort);
  }
  return failures == 0 ? 0 : 1;
}
