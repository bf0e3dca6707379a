// Print and autosave after a run: the report's file name from the device, the daily folder, the numbered suffix, the save.
#include "kav/ui/Autosave.h"

#include <sys/stat.h>

#include <climits>
#include <ctime>
#include <optional>
#include <utility>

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
};

constexpr int32_t kPrintBits = ReportPrintSummary | ReportPrintFailedOnly | ReportPrintWithoutAnnex;

// While it lives, message boxes become notices; every other dialog is the real host's. It
// stands in for the host only while the sequencer thread waits for this one, so no other
// thread shows anything meanwhile.
class NoticeInsteadOfBoxes : public kav::DialogHost {
public:
  explicit NoticeInsteadOfBoxes(std::function<void(const std::string&)> notice)
      : notice_(std::move(notice)), inner_(kav::GetDialogHost()) {
    kav::SetDialogHost(this);
  }
  ~NoticeInsteadOfBoxes() override { kav::SetDialogHost(inner_); }
  NoticeInsteadOfBoxes(const NoticeInsteadOfBoxes&) = delete;
  NoticeInsteadOfBoxes& operator=(const NoticeInsteadOfBoxes&) = delete;

  int MessageBox(const std::string& text, const std::string&, unsigned type) override {
    TellOperator(notice_, text);
    // A plain message is taken as read; a question gets the answer that confirms nothing.
    return (type & 0xFu) == kav::MB_OK ? kav::IDOK : kav::RefusingAnswer(type);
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

private:
  std::function<void(const std::string&)> notice_;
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

std::string FreeAutosavePath(const std::string& stem, const char* extension, bool overwrite, int maxSuffix) {
  std::string path = stem + extension;
  if (overwrite || !kav::FileExists(path)) return path;
  for (int i = 1; i <= maxSuffix; ++i) {
    path = kav::Format("%s-%i%s", stem.c_str(), i, extension);
    if (!kav::FileExists(path)) return path;
  }
  return {};
}

RunFinishedResult OnRunFinished(CKavroApp& app, const RunFinishedContext& context) {
  RunFinishedResult result;
  // The sequencer waits for this handler: during a run nothing here may wait for a click.
  std::function<void(const std::string&)> notice;
  std::optional<NoticeInsteadOfBoxes> quiet;
  if (app.runMode.load() != RunModeIdle) {
    notice = context.notice ? context.notice : [](const std::string&) {};
    quiet.emplace(notice);
  }
  const auto Tell = [&notice](const std::string& text) { TellOperator(notice, text); };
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
      kav::Trace("Kavro: autosave: no free name for %s%s\n", stem.c_str(), extension);
      Tell(kav::AppStringWith(IDS_AUTOSAVE_NO_FREE_NAME, stem + extension));
      result.autosave = AutosaveOutcome::NoFreeName;
      return result;
    }
  }

  bool saved = false;
  if (form == AutosaveForm::Report) {
    if (app.document == nullptr) {
      Tell(kav::AppStringWith(IDS_AUTOSAVE_NO_DOCUMENT, result.path));
    } else {
      saved = app.document->Store(result.path, app);  // a failure has shown its message
    }
  } else {
    app.exportTargetPath = result.path;
    ExportOptions options;
    options.caller = ExportCaller::Autosave;
    options.layout = context.layout;
    options.view = context.view;
    options.createExporter = context.createExporter;
    options.notice = notice;
    const ExportOutcome outcome = ExportReport(app, ExportFormatOf(form), options);
    // A write failure was reported by the exporter (UM_EXPORT_WRITE_ERROR), any other
    // by the export itself.
    saved = (outcome == ExportOutcome::Exported || outcome == ExportOutcome::NoLines) && kav::FileExists(result.path);
  }
  result.autosave = saved ? AutosaveOutcome::Saved : AutosaveOutcome::NotSaved;
  return result;
}

}  // namespace kav::ui
