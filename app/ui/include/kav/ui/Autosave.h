// Autosave: the main window's work when a run finishes: print the report and save it under a name built from the device.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kav/SubModuleLink.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"
#include "kav/ui/ExportDispatch.h"

namespace kav::ui {

// The window's printing, for the print after a run.
class ReportPrinter {
public:
  virtual ~ReportPrinter();
  // Prints the report on the default printer without the print dialog (command 57608).
  // `flags` are the print bits of reportSetting (0x80 summary only, 0x100 failed tests
  // only, 0x200 without appendix); the link's ViewMode already holds that variant while
  // this runs and is restored afterwards.
  virtual void PrintReport(int32_t flags) = 0;
};

struct LocalDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};
LocalDate TodayLocal();

// ---- Print after a run

// ViewMode for the print: the variant of reportSetting in bits 0x1, 0x2 and 0x4, the
// other bits as they are.
int32_t PrintViewMode(int32_t viewMode, int32_t reportSetting);
// Whether the print after a run prints: bit 0x40, unless it is to show only the failed
// tests and none failed.
bool PrintsAfterRun(int32_t reportSetting, int32_t failedCount);

// ---- Names of autosaved reports

enum class AutosaveForm { Report, Text, Xml, Html };
// Text wins over XML, XML over HTML; none of them: the report file.
AutosaveForm AutosaveFormOf(int32_t reportSetting);
// ".MRP", ".TXT", ".XML", ".HTML".
const char* AutosaveExtension(AutosaveForm form);

// "Auto Save Path" is taken as it stands when it contains ':' or starts with '\' or '/',
// else below the program directory.
bool IsAbsoluteAutosavePath(std::string_view path);
// The autosave directory with '/' for every '\' and a '/' at the end.
std::string AutosaveDirectory(const ConfigRecord& config);
// "%04i%02i%02i".
std::string DailyFolderName(const LocalDate& date);
// The passed prefix when nothing failed and nothing was without value; the failed prefix
// when something failed; results without value and no failure count as failed only when
// the test-end item said so.
std::string AutosavePrefix(const ConfigRecord& config, int32_t failedCount, int32_t nanCount, bool countNanAsFailed);

// A device's answer made fit for a file name: '/', '\', ':', the other characters no
// Windows name may hold ('<', '>', '"', '|', '?', '*'), control characters and every
// run of two or more dots become '_', and the text is cut to kMaxNamePartLength bytes.
// A serial number or subscriber identity of digits and '-' stays as it is.
constexpr size_t kMaxNamePartLength = 200;
std::string SafeNamePart(std::string_view text);

// The name part: the subscriber identity (0x2) or the serial number (0x4), every '-'
// removed when "MS Serial No Format" is 1, made safe; otherwise the running number,
// raised by one first, as "%08li". Empty when the chosen identity is empty.
std::string AutosaveName(ConfigRecord& config, const SubModuleLink& link);

// The first path that is free: `stem` + `extension`, then `stem` + "-1" + `extension`,
// "-2", ... up to `maxSuffix`; with `overwrite` always the first. Empty when every
// numbered name up to `maxSuffix` is taken.
constexpr int kMaxAutosaveSuffix = 100000;
std::string FreeAutosavePath(const std::string& stem, const char* extension, bool overwrite,
                             int maxSuffix = kMaxAutosaveSuffix);

// ---- UM_RUN_FINISHED

struct RunFinishedContext {
  ReportPrinter* printer = nullptr;  // no printer: nothing is printed
  // Handed to the export of a text, XML or HTML autosave (see ExportOptions).
  ReportLayout* layout = nullptr;
  ExportView* view = nullptr;
  std::function<LocalDate()> today;  // empty: TodayLocal
  int maxSuffix = kMaxAutosaveSuffix;
  // Makes the exporter of a text, XML or HTML autosave; empty: CreateExporter.
  std::function<std::unique_ptr<ExportData>(ExportFormat)> createExporter;
  // The status bar: the messages of an autosave during a run that need no answer.
  std::function<void(const std::string&)> notice;
  // The status bar's note that an autosave failed (it stays until the next run starts): the
  // text, and the file it names, which the pane keeps in sight as it does an export's.
  std::function<void(const std::string& text, const std::string& path)> status;
};

enum class AutosaveOutcome {
  Off,         // bit 0x20 clear
  Saved,       // the file exists at `path`
  Cancelled,   // the identity was empty and the operator cancelled the file dialog
  NoFreeName,  // every numbered name was taken (the operator was told)
  NotSaved,    // nothing was written (the operator was told the file and why)
};

struct RunFinishedResult {
  bool printed = false;
  AutosaveOutcome autosave = AutosaveOutcome::Off;
  std::string path;  // the file the autosave wrote or tried to write
};

// The handler of UM_RUN_FINISHED, on the user-interface thread while the sequencer thread
// waits: the print after the run (bit 0x40), then the autosave (bit 0x20) as a report file
// (CKavroDoc::Store) or through the export (text, XML, HTML, with exportTargetPath).
// An autosave that writes nothing ends in one message box that names the file and why, in a
// run too: the report stays in the window, and the run waits, until the operator confirmed
// it; `status` keeps a note of it. The other messages of the save (a file written without
// report lines) go to `notice` and the trace during a run, and are message boxes outside one;
// a question among the writers' messages during a run gets the answer that confirms nothing.
// The file dialog for a report without a name still asks.
RunFinishedResult OnRunFinished(CKavroApp& app, const RunFinishedContext& context);

}  // namespace kav::ui
