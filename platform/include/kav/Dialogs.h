// Message boxes and modal dialogs, reachable from any thread; the user-interface backend or a script answers.
#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "kav/Export.h"

namespace kav {

namespace dlg {
class DialogModel;
class DialogSession;
}

// Message box types and results, with the values the original used.
enum : unsigned {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The page set-up of printouts: paper, orientation and margins in millimetres. Paper of 0 × 0
// stands for the printer's own paper and margins (nothing chosen yet).
struct PageSetup {
  double paperWidthMm = 0;
  double paperHeightMm = 0;
  bool landscape = false;
  double marginLeftMm = 0;
  double marginTopMm = 0;
  double marginRightMm = 0;
  double marginBottomMm = 0;
  bool IsPrinterDefault() const { return paperWidthMm <= 0 || paperHeightMm <= 0; }
  bool operator==(const PageSetup&) const = default;
};

// What shows message boxes and runs modal dialogs. The Qt backend marshals every
// call to the user-interface thread and blocks the caller until it is answered.
class KAV_API DialogHost {
public:
  virtual ~DialogHost();
  // `text` and `caption` are Windows-1252.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
  // Runs `session` (built from a model over a block) until it ends; returns its end code.
  virtual int RunModal(dlg::DialogSession& session) = 0;
  // The Save As file dialog. `filter` is the system's filter text (for example
  // "Export Text Files (*.txt)||"), `defaultExt` the extension without its dot,
  // `proposedName` the name offered first (for example "*.TXT"). The chosen file need
  // not exist (an export creates it); only its folder must. Returns the full path,
  // or "" when the operator cancelled. A host without file dialogs cancels.
  virtual std::string SaveFileName(const std::string& filter, const std::string& defaultExt,
                                   const std::string& proposedName);
  // The Open file dialog, with the same arguments: only an existing file in an existing
  // folder can be chosen, and the working directory stays. Returns the full path, or ""
  // when the operator cancelled. A host without file dialogs cancels.
  virtual std::string OpenFileName(const std::string& filter, const std::string& defaultExt,
                                   const std::string& proposedName);
  // The page set-up dialog, showing `page` first. True when the operator confirmed; `page` then
  // holds the choice. A host without it cancels.
  virtual bool PageSetupDialog(PageSetup& page);
};

KAV_API void SetDialogHost(DialogHost* host);
KAV_API DialogHost* GetDialogHost();

// Without a host a message box is traced and answers IDCANCEL (or IDNO for yes/no
// boxes), and a dialog ends with IDCANCEL: nothing is ever taken as confirmed.
KAV_API int MessageBox(const std::string& text, const std::string& caption = "Kavro", unsigned type = MB_OK);
// The answer of a box nobody saw or answered: it confirms nothing (IDNO for yes/no boxes,
// IDABORT for abort/retry/ignore, else IDCANCEL).
KAV_API int RefusingAnswer(unsigned type);

// The Save As file dialog through the host (see DialogHost::SaveFileName). A chosen
// name without an extension gets `defaultExt`. Without a host it is traced and
// answers "" (cancelled).
KAV_API std::string SaveFileDialog(const std::string& filter, const std::string& defaultExt,
                                   const std::string& proposedName);

// The Open file dialog through the host (see DialogHost::OpenFileName). Without a host
// it is traced and answers "" (cancelled).
KAV_API std::string OpenFileDialog(const std::string& filter, const std::string& defaultExt,
                                   const std::string& proposedName);

// The page set-up dialog through the host (see DialogHost::PageSetupDialog). Without a host it
// is traced and cancelled, and `page` stays as it was.
KAV_API bool RunPageSetupDialog(PageSetup& page);

// A host for tests and headless runs: answers from queued scripts, logs what was shown.
class KAV_API ScriptedDialogHost : public DialogHost {
public:
  struct Shown {
    std::string kind;     // "message", "dialog", "save", "open" or "page setup"
    std::string text;     // message text, the dialog's caption, or the file dialog's filter
    std::string caption;  // message box caption, or the file dialog's proposed name
    unsigned type = 0;
    int result = 0;
  };
  using DialogScript = std::function<int(dlg::DialogSession&)>;

  // Answers for the next message boxes, in order; when none is queued the box
  // answers `defaultAnswer` (IDOK unless changed).
  void QueueAnswer(int answer);
  // Scripts for the next modal dialogs, in order; when none is queued the dialog
  // is cancelled.
  void QueueDialog(DialogScript script);
  void SetDefaultAnswer(int answer);
  // Paths the next save dialogs choose, in order ("" cancels); when none is queued
  // the dialog is cancelled. Logged with result IDOK or IDCANCEL.
  void QueueSaveFileName(std::string path);
  // Paths the next open dialogs choose, in order ("" cancels); when none is queued the
  // dialog is cancelled. Logged as "open" with result IDOK or IDCANCEL.
  void QueueOpenFileName(std::string path);
  // Choices of the next page set-up dialogs, in order (nullopt cancels); when none is queued
  // the dialog is cancelled. Logged as "page setup" with result IDOK or IDCANCEL.
  void QueuePageSetup(std::optional<PageSetup> page);

  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  int RunModal(dlg::DialogSession& session) override;
  std::string SaveFileName(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) override;
  std::string OpenFileName(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) override;
  bool PageSetupDialog(PageSetup& page) override;

  std::vector<Shown> Log() const;
  void ClearLog();

private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::deque<DialogScript> scripts_;
  std::deque<std::string> savePaths_;
  std::deque<std::string> openPaths_;
  std::deque<std::optional<PageSetup>> pageSetups_;
  std::vector<Shown> log_;
  int defaultAnswer_ = IDOK;
};

}  // namespace kav
