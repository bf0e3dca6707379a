// Print and autosave after a run: the report's file name from the device, the daily folder, the numbered suffix, the save.
#include "kav/ui/Autosave.h"

#include <sys/stat.h>

#include <climits>
#include <ctime>
#include <utility>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ReportDocument.h"

namespace kav::ui {

namespace {

enum : int {
  IDS_REPORT_FILTER = 46,  // "Measurement Report Files (*.mrp)||"
  IDS_AUTOSAVE_NO_FREE_NAME = 30764,
  IDS_AUTOSAVE_NO_DOCUMENT = 30765,
  IDS_AUTOSAVE_FAILED = 30768,
  IDS_AUTOSAVE_FAILED_STATUS = 30775,
};

constexpr int32_t kPrintBits = ReportPrintSummary | ReportPrintFailedOnly | ReportPrintWithoutAnnex;

// While it lives, the message boxes of a save are collected instead of shown; every other
// dialog, and outside a run a question, is the real host's. It stands in for the host only
// while the sequencer thread waits for this one (or no run is on), so no other thread shows
// anything meanwhile.
class CollectedBoxes : public kav::DialogHost {
public:
  explicit CollectedBoxes(bool duringRun) : duringRun_(duringRun), inner_(kav::GetDialogHost()) {
    kav::SetDialogHost(this);
  }
  ~CollectedBoxes() override { kav::SetDialogHost(inner_); }
  CollectedBoxes(const CollectedBoxes&) = delete;
  CollectedBoxes& operator=(const CollectedBoxes&) = delete;

  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    if ((type & 0xFu) == kav::MB_OK) {
      texts.push_back(text);
      return kav::IDOK;
    }
    // A question during a run gets the answer that confirms nothing.
    if (duringRun_ || inner_ == nullptr) {
      texts.push_back(text);
      return kav::RefusingAnswer(type);
    }
    return inner_->MessageBox(text, caption, type);
  }
  int RunModal(kav::dlg::DialogSession& session) override {
    return inner_ != nullptr ? inner_->RunModal(session) : kav::IDCANCEL;
  }
  std::string SaveFileName(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) override {
    return inner_ != nullptr ? inner_->SaveFileName(filter, defaultExt, proposedName) : std::string();
  }
  std::string OpenFileName(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) override {
    return inner_ != nullptr ? inner_->OpenFileName(filter, defaultExt, proposedName) : std::string();
  }
  bool PageSetupDialog(kav::PageSetup& page) override { return inner_ != nullptr && inner_->PageSetupDialog(page); }

  std::vector<std::string> texts;

private:
  bool duringRun_;
  kav::DialogHost* inner_;
};

std::string FixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

bool PrintsFailedOnly(int32_t reportSetting) {
  return !(reportSetting & ReportPrintSummary) && (reportSetting & ReportPrintFailedOnly);
}

ExportFormat ExportFormatOf(AutosaveForm form) {
  switch (form) {
    case AutosaveForm::Xml: return ExportFormat::Xml;
    case AutosaveForm::Html: return ExportFormat::Html;
    default: return ExportFormat::Text;
  }
}

}  // namespace

ReportPrinter::~ReportPrinter() = default;

LocalDate TodayLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int32_t PrintViewMode(int32_t viewMode, int32_t reportSetting) {
  int32_t mode = viewMode & ~(ViewFailedOnly | ViewSummaryOnly | ViewNoAnnex);
  if (reportSetting & ReportPrintSummary) {
    mode |= ViewSummaryOnly;
  } else if (reportSetting & ReportPrintFailedOnly) {
    mode |= ViewFailedOnly;
  } else if (reportSetting & ReportPrintWithoutAnnex) {
    mode |= ViewNoAnnex;
  }
  return mode;
}

bool PrintsAfterRun(int32_t reportSetting, int32_t failedCount) {
  if (!(reportSetting & ReportPrint)) return false;
  return !(PrintsFailedOnly(reportSetting) && failedCount == 0);
}

AutosaveForm AutosaveFormOf(int32_t reportSetting) {
  if (reportSetting & ReportAutosaveText) return AutosaveForm::Text;
  if (reportSetting & ReportAutosaveXml) return AutosaveForm::Xml;
  if (reportSetting & ReportAutosaveHtml) return AutosaveForm::Html;
  return AutosaveForm::Report;
}

const char* AutosaveExtension(AutosaveForm form) {
  switch (form) {
    case AutosaveForm::Text: return ".TXT";
    case AutosaveForm::Xml: return ".XML";
    case AutosaveForm::Html: return ".HTML";
    case AutosaveForm::Report: break;
  }
  return ".MRP";
}

bool IsAbsoluteAutosavePath(std::string_view path) {
  return path.find(':') != std::string_view::npos || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string AutosaveDirectory(const ConfigRecord& config) {
  std::string path = FixedText(config.autoSavePath, sizeof config.autoSavePath);
  const bool absolute = IsAbsoluteAutosavePath(path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string dir = absolute ? path : config.programDir + "/" + path;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string DailyFolderName(const LocalDate& date) {
  return kav::Format("%04i%02i%02i", date.year, date.month, date.day);
}

std::string AutosavePrefix(const ConfigRecord& config, int32_t failedCount, int32_t nanCount, bool countNanAsFailed) {
  const std::string passed = FixedText(config.autosavePassedPrefix, sizeof config.autosavePassedPrefix);
  const std::string failed = FixedText(config.autosaveFailedPrefix, sizeof config.autosaveFailedPrefix);
  if (failedCount == 0 && nanCount == 0) return passed;
  if (failedCount > 0) return failed;
  return countNanAsFailed ? failed : passed;
}

std::string SafeNamePart(std::string_view text) {
  std::string safe(text.substr(0, kMaxNamePartLength));
  for (size_t i = 0; i < safe.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(safe[i]);
    const bool dotRun = c == '.' && ((i + 1 < safe.size() && safe[i + 1] == '.') || (i > 0 && text[i - 1] == '.'));
    if (c < 0x20 || c == 0x7F || dotRun || std::string_view("/\\:<>\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
      safe[i] = '_';
  }
  return safe;
}

std::string AutosaveName(ConfigRecord& config, const SubModuleLink& link) {
  const int32_t setting = config.reportSetting.load();
  if (setting & (ReportNameFromSubscriberId | ReportNameFromSerialNumber)) {
    std::string identity = (setting & ReportNameFromSubscriberId) ? link.MsSubscriberId : link.MsSerialNumber;
    if (config.serialNoFormat == 1) std::erase(identity, '-');
    return SafeNamePart(identity);
  }
  // Wraps to 0 instead of running into the sign.
  config.autoSaveCounter = config.autoSaveCounter == INT32_MAX ? 0 : config.autoSaveCounter + 1;
  return kav::Format("%08li", static_cast<long>(config.autoSaveCounter));
}

namespace {

// A name is taken by whatever holds it: a file, a folder, a link (one that leads nowhere too).
bool NameTaken(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string FreeAutosavePath(const std::string& stem, const char* extension, bool overwrite, int maxSuffix) {
  std::string path = stem + extension;
  if (overwrite || !NameTaken(path)) return path;
  for (int i = 1; i <= maxSuffix; ++i) {
    path = kav::Format("%s-%i%s", stem.c_str(), i, extension);
    if (!NameTaken(path)) return path;
  }
  return {};
}

namespace {

// What the operator learns of one save: the boxes the writers showed and, when nothing was
// written, why.
struct SaveReport {
  AutosaveOutcome outcome = AutosaveOutcome::NotSaved;
  int writeError = 0;  // errno of the failed write; 0: the failure is told by `texts`
  std::vector<std::string> texts;
  std::string whole;  // a failure that names the file and why in one text of its own
};

SaveReport SaveReportFile(CKavroApp& app, const std::string& path, AutosaveForm form,
                          const RunFinishedContext& context) {
  SaveReport report;
  CollectedBoxes boxes(app.runMode.load() != RunModeIdle);
  // The writers tell only that the save failed; the file's own failure says why.
  kav::ForgetWriteFileFailure();
  const auto WriteError = [&path] {
    std::string failed;
    const int err = kav::LastWriteFileFailure(&failed);
    return failed == path ? err : 0;
  };
  bool saved = false;
  if (form == AutosaveForm::Report) {
    if (app.document == nullptr) {
      report.whole = kav::AppStringWith(IDS_AUTOSAVE_NO_DOCUMENT, path);
    } else {
      saved = app.document->Store(path, app);
      if (!saved) report.writeError = WriteError();
    }
  } else {
    app.exportTargetPath = path;
    ExportOptions options;
    options.caller = ExportCaller::Autosave;
    options.layout = context.layout;
    options.view = context.view;
    options.createExporter = context.createExporter;
    // The export's own messages are boxes, collected here with the writers'.
    const ExportOutcome outcome = ExportReport(app, ExportFormatOf(form), options);
    const bool exported = outcome == ExportOutcome::Exported || outcome == ExportOutcome::NoLines;
    // A write that failed is a failed save, whatever lies at the path: overwriting keeps the
    // older report there (UM_EXPORT_WRITE_ERROR).
    const bool writeFailed = kav::LastWriteFileFailure() != 0;
    saved = exported && !writeFailed && kav::FileExists(path);
    if (exported && !saved) report.writeError = WriteError();
  }
  report.outcome = saved ? AutosaveOutcome::Saved : AutosaveOutcome::NotSaved;
  report.texts = std::move(boxes.texts);
  return report;
}

// The one message of a failed autosave: the file, and why.
std::string FailureText(const std::string& path, const SaveReport& report) {
  if (!report.whole.empty()) return report.whole;
  std::string why;
  if (report.writeError != 0) {
    why = kav::app::WriteFailureReason(report.writeError);
  } else {
    for (const std::string& text : report.texts) why += (why.empty() ? "" : "\n") + text;
  }
  if (why.empty()) why = kav::app::WriteFailureReason(0);
  std::string text = kav::AppStringWith(IDS_AUTOSAVE_FAILED, path, why);
  return text.empty() ? "The report was not saved automatically to '" + path + "'.\n\n" + why : text;
}

}  // namespace

RunFinishedResult OnRunFinished(CKavroApp& app, const RunFinishedContext& context) {
  RunFinishedResult result;
  const bool duringRun = app.runMode.load() != RunModeIdle;
  // During a run a message that needs no answer must not hold the sequencer, which waits here.
  const std::function<void(const std::string&)> notice =
      duringRun ? (context.notice ? context.notice : [](const std::string&) {}) : std::function<void(const std::string&)>();
  ConfigRecord& config = *app.config;
  SubModuleLink& link = *app.link;
  const int32_t setting = config.reportSetting.load();
  const int32_t failedCount = link.FailedCount.load();

  if (setting & ReportPrint) {
    const int32_t viewMode = link.ViewMode.load();
    link.ViewMode = PrintViewMode(viewMode, setting);
    if (PrintsAfterRun(setting, failedCount) && context.printer != nullptr) {
      context.printer->PrintReport(setting & kPrintBits);
      result.printed = true;
    }
    link.ViewMode = viewMode;
  }

  if (!(setting & ReportAutosave)) return result;

  // Nothing written is never only a note that the next run clears: the operator confirms it,
  // and the report stays in the window (the run waits) until then.
  const auto Failed = [&](const std::string& path, const std::string& text) {
    kav::Trace("Kavro: autosave failed: %s\n", text.c_str());
    // The pane lets the folder give way before the file's name.
    if (context.status) context.status(kav::AppStringWith(IDS_AUTOSAVE_FAILED_STATUS, path), path);
    kav::MessageBox(text, "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
  };

  std::string dir = AutosaveDirectory(config);
  if (config.options.load() & OptionDailySubfolders) {
    dir += DailyFolderName(context.today ? context.today() : TodayLocal());
    // An existing folder is fine; any other failure shows when the save fails.
    ::mkdir(dir.c_str(), 0777);
    dir += '/';
  }
  const std::string prefix = AutosavePrefix(config, failedCount, link.NanCount.load(), link.CountNanAsFailed);
  const std::string name = AutosaveName(config, link);
  const AutosaveForm form = AutosaveFormOf(setting);
  const char* extension = AutosaveExtension(form);

  if (name.empty()) {
    result.path = kav::SaveFileDialog(kav::app::AppString(IDS_REPORT_FILTER), "MRP", "*.MRP");
    if (result.path.empty()) {
      result.autosave = AutosaveOutcome::Cancelled;
      return result;
    }
  } else {
    const std::string stem = dir + prefix + name;
    result.path = FreeAutosavePath(stem, extension, config.autosaveSuffixType != 0, context.maxSuffix);
    if (result.path.empty()) {
      result.autosave = AutosaveOutcome::NoFreeName;
      Failed(stem + extension, kav::AppStringWith(IDS_AUTOSAVE_NO_FREE_NAME, stem + extension));
      return result;
    }
  }

  const SaveReport report = SaveReportFile(app, result.path, form, context);
  result.autosave = report.outcome;
  if (report.outcome != AutosaveOutcome::Saved) {
    Failed(result.path, FailureText(result.path, report));
    return result;
  }
  // Saved, with something to say (a report without lines).
  for (const std::string& text : report.texts) TellOperator(notice, text);
  return result;
}

}  // namespace kav::ui
