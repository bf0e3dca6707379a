// The fixture of the autosave tests: a program folder with its AUTOSAVE folder, the autosave settings, a fixed day
// and a printer that notes what it was asked to print.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ExportTestItems.h"
#include "kav/ui/Autosave.h"

namespace exporttest {

class RecordingPrinter : public kav::ui::ReportPrinter {
public:
  explicit RecordingPrinter(SubModuleLink& link) : link_(link) {}
  // The view mode is read during the call, so a test sees what the link held while printing even
  // if it is changed back afterwards.
  void PrintReport(int32_t flags) override { prints.push_back({flags, link_.ViewMode.load()}); }
  struct Print {
    int32_t flags;
    int32_t viewMode;
  };
  std::vector<Print> prints;

private:
  SubModuleLink& link_;
};

class AutosaveTest : public AppFixture {
protected:
  void SetUp() override {
    // The base goes first: it creates the temporary folder and sets dir, on which autosaveDir is
    // built.
    AppFixture::SetUp();
    ConfigRecord& c = *app.config;
    kav::CopyText(c.autoSavePath, sizeof c.autoSavePath, "AUTOSAVE");
    kav::CopyText(c.autosavePassedPrefix, sizeof c.autosavePassedPrefix, "P_");
    kav::CopyText(c.autosaveFailedPrefix, sizeof c.autosaveFailedPrefix, "F_");
    c.reportSetting = ReportAutosave;
    // Must name the same folder as autoSavePath above, or AutosaveFiles would look in the wrong
    // place.
    autosaveDir = kav::JoinPath(dir, "AUTOSAVE");
    std::filesystem::create_directory(autosaveDir);
    context.printer = &printer;
    // A fixed day keeps results that depend on the date the same on every run.
    context.today = [] { return kav::ui::LocalDate{2024, 3, 5}; };
  }
  kav::ui::RunFinishedResult Run() { return kav::ui::OnRunFinished(app, context); }
  std::string InAutosave(const std::string& name) const { return kav::JoinPath(autosaveDir, name); }
  // Paths are relative to the autosave folder, subfolders included, and sorted because directory
  // iteration promises no order.
  std::vector<std::string> AutosaveFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(autosaveDir)) {
      if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), autosaveDir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string autosaveDir;
  // Binding here is possible because app belongs to the base class and is constructed before this
  // member.
  RecordingPrinter printer{*app.link};
  kav::ui::RunFinishedContext context;
};

}  // namespace exporttest
