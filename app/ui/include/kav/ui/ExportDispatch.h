// ExportDispatch: the report view's export commands: one exporter per command, fed by the items' report parts.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kav/ExportData.h"
#include "kav/SubModuleLink.h"
#include "kav/app/KavroApp.h"

namespace kav::ui {

class ReportLayout;

// Menu commands of "Export Data".
enum ExportCommandId : int {
  ID_EXPORT_FILE = 32803,   // "To File"
  ID_EXPORT_EXCEL = 32804,  // "To Excel ..."
  ID_EXPORT_WORD = 32805,   // "To Winword ..."
  ID_EXPORT_HTML = 32843,   // "To HTML ..."
  ID_EXPORT_XML = 32845,    // "To XML..."
};

enum class ExportFormat { Text, Xml, Excel, Word, Html };

// The format of an export command; false for any other command.
bool ExportFormatOfCommand(int command, ExportFormat& format);
int ExportCommandOf(ExportFormat format);
// ExportVerdictOnly when ViewMode is exactly 0x10, ExportNoLimits when exactly 0x20, else 0.
uint32_t ExportFlagsOf(int32_t viewMode);
// The text, XML and HTML exporters write to ExportPath (the autosave's target).
bool UsesExportPath(ExportFormat format);
// The link's switch of the format (ExportDat, ExportXmlFile, ...).
bool& ExportSwitchOf(SubModuleLink& link, ExportFormat format);
// The exporter class of the format, default-constructed.
std::unique_ptr<ExportData> CreateExporter(ExportFormat format);

// What an export needs of the report view. Every call comes on the user-interface thread.
class ExportView {
public:
  virtual ~ExportView();
  // While set the view neither draws, lays out nor prints.
  virtual void SetExportRunning(bool running) = 0;
  // Redraw with background erase (the canvas was used by the export).
  virtual void InvalidateReport() = 0;
};

// Who asked: the menu (or accelerator), or the autosave at the end of a run, while the
// sequencer thread waits for it.
enum class ExportCaller { Menu, Autosave };

enum class ExportOutcome {
  Exported,          // the exporter received the report and ended
  NoLines,           // it ended, but no item wrote a line (the operator was told)
  NoReport,          // the document has no items: nothing exported (the operator was told)
  RefusedDuringRun,  // a menu export while the sequencer is working (the operator was told)
  Failed,            // the exporter threw; the export was abandoned (the operator was told)
};

struct ExportOptions {
  ExportCaller caller = ExportCaller::Menu;
  // The report view's layout, whose exportRunning the export sets while it runs; null:
  // the export uses one of its own (no window, tests).
  ReportLayout* layout = nullptr;
  ExportView* view = nullptr;  // optional
  // Makes the exporter; empty: CreateExporter. Tests put a recording exporter here.
  std::function<std::unique_ptr<ExportData>(ExportFormat)> createExporter;
  // Set while the sequencer waits for the export (the autosave of a run): its messages must not
  // wait for a click, so they come here (the status bar) and to the trace instead of message boxes.
  std::function<void(const std::string&)> notice;
  // Where a workbook or document export says which file it wrote (the status bar): the text,
  // and the path it names; empty: nowhere.
  std::function<void(const std::string& text, const std::string& path)> status;
};

// A message of an export or an autosave: to `notice` and the trace when it is set, else a message box.
void TellOperator(const std::function<void(const std::string&)>& notice, const std::string& text);

// The text of the status bar after a workbook or document was written to `path`.
std::string ExportedToText(const std::string& path);

// Whether an export may run now. The items write their report from measurement blocks
// the sequencer thread fills without a lock, so a menu export waits for a run to rest
// (idle, paused, or ended by a failed instrument start). The autosave runs while the
// sequencer waits for it and is always allowed.
bool ExportAllowed(const CKavroApp& app, ExportCaller caller);

// Runs one export of the report document in `format`: the exporter is created and made
// ActiveExporter with its format switch set, the items write their result parts into it
// row by row (the first item only its part 0, then the column headings, then every
// further item's parts; the appendix is never exported), ExportEnd, and the exporter is
// deleted. The items write on a measuring surface prepared by the export, so it does not
// depend on the view having drawn. Afterwards the switches are clear, ActiveExporter
// is null, the canvas is as before and exportTargetPath is empty, whatever happened.
ExportOutcome ExportReport(CKavroApp& app, ExportFormat format, const ExportOptions& options = {});

// An export command of the menu: ExportReport with the command's format. False when
// `command` is no export command. A workbook or a document goes into the export folder under
// a name of its own: the status tells where, and it is opened on the desktop (kav::OpenWithDesktop)
// unless the export settings say otherwise.
bool OnExportCommand(CKavroApp& app, int command, const ExportOptions& options = {});

}  // namespace kav::ui
