// Message boxes and modal dialogs through the installed host, and the scripted host of headless runs.
#include "kav/Dialogs.h"

#include <atomic>
#include <utility>

#include "kav/DialogModel.h"
#include "kav/Trace.h"

namespace kav {

namespace {

// Null means no host is installed, and each dialog function then falls back to its refusing or
// cancelled result. The atomic covers only the pointer: a call that has already loaded it goes on
// using that host, so a host must outlive such calls even after another is set.
std::atomic<DialogHost*> g_dialogHost{nullptr};


}  // namespace

// Only the low four bits name the button set, so icon and default-button flags do not matter:
// MB_YESNO with a question icon is 0x24, masks to 4 and gives IDNO. A plain OK box falls to the
// default and gives IDCANCEL, though it has no such button.
int RefusingAnswer(unsigned type) {
  switch (type & 0xFu) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      // This box has no Cancel button; Abort is its answer that stops.
      return IDABORT;
    default:
      return IDCANCEL;
  }
}

DialogHost::~DialogHost() = default;

// An empty path stands for a cancelled dialog, so a host that does not override this behaves as if
// the user had declined.
std::string DialogHost::SaveFileName(const std::string&, const std::string&, const std::string&) {
  return std::string();
}

std::string DialogHost::OpenFileName(const std::string&, const std::string&, const std::string&) {
  return std::string();
}

bool DialogHost::PageSetupDialog(PageSetup&) { return false; }

void SetDialogHost(DialogHost* host) { g_dialogHost.store(host); }

DialogHost* GetDialogHost() { return g_dialogHost.load(); }

int MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  // The pointer is loaded once, so the null test and the call see the same host even if another
  // thread swaps it in between.
  if (DialogHost* host = GetDialogHost()) return host->MessageBox(text, caption, type);
  const int answer = RefusingAnswer(type);
  Trace("MessageBox without a host [%s]: %s -> %d\n", caption.c_str(), text.c_str(), answer);
  return answer;
}

std::string SaveFileDialog(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) {
  DialogHost* host = GetDialogHost();
  if (host == nullptr) {
    Trace("Save dialog without a host [%s]: cancelled\n", filter.c_str());
    return std::string();
  }
  std::string path = host->SaveFileName(filter, defaultExt, proposedName);
  if (path.empty() || defaultExt.empty()) return path;
  // As the Windows dialog did: a name typed without an extension gets the default one.
  const size_t slash = path.find_last_of("/\\");
  // The search for a dot starts after the last separator, so dots in folder names do not count:
  // "/a.b/report" with "txt" has its name at 5 and becomes "/a.b/report.txt". A name with a dot
  // anywhere, even first or last, stays as typed, and so does a path ending in a separator.
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (nameStart < path.size() && path.find('.', nameStart) == std::string::npos) path += "." + defaultExt;
  return path;
}

std::string OpenFileDialog(const std::string& filter, const std::string& defaultExt,
                           const std::string& proposedName) {
  DialogHost* host = GetDialogHost();
  if (host == nullptr) {
    Trace("Open dialog without a host [%s]: cancelled\n", filter.c_str());
    return std::string();
  }
  // Unlike the save path, the result is passed on unchanged; the default extension is only handed
  // to the host.
  return host->OpenFileName(filter, defaultExt, proposedName);
}

bool RunPageSetupDialog(PageSetup& page) {
  DialogHost* host = GetDialogHost();
  if (host == nullptr) {
    Trace("Page set-up without a host: cancelled\n");
    return false;
  }
  // The host edits a copy, so a cancelled dialog leaves the caller's settings untouched even if
  // the host wrote to them.
  PageSetup chosen = page;
  if (!host->PageSetupDialog(chosen)) return false;
  page = chosen;
  return true;
}

void ScriptedDialogHost::QueueAnswer(int answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedDialogHost::QueueDialog(DialogScript script) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_.push_back(std::move(script));
}

void ScriptedDialogHost::SetDefaultAnswer(int answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultAnswer_ = answer;
}

// Queued answers are used first in, first out, one per box; once they run out, the default answers
// every further box. The answer is not checked against the buttons in type.
int ScriptedDialogHost::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  std::lock_guard<std::mutex> lock(mutex_);
  int answer = defaultAnswer_;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  log_.push_back({"message", text, caption, type, answer});
  return answer;
}

// Takes one queued script per dialog. With none queued, or an empty one, the session is cancelled
// straight away.
int ScriptedDialogHost::RunModal(dlg::DialogSession& session) {
  DialogScript script;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!scripts_.empty()) {
      script = std::move(scripts_.front());
      scripts_.pop_front();
    }
  }
  // The script runs without the lock: its validation messages come back to this host.
  if (script) {
    const int answer = script(session);
    // A script that did not end the dialog by its buttons answers with an end code:
    // OK still has to pass validation, and a dialog left open is closed as cancelled.
    if (!session.Ended()) {
      if (answer == IDOK) {
        session.Ok();
      } else if (answer != 0 && answer != IDCANCEL) {
        session.End(answer);
      }
    }
  }
  // Catches a missing script, a return of 0 or IDCANCEL, and an OK that left the session open, so
  // that a result exists before it is read.
  if (!session.Ended()) session.Cancel();
  const int result = session.Result();
  std::lock_guard<std::mutex> lock(mutex_);
  // Logged after the script has run, so message boxes raised during the dialog come before its own
  // entry.
  log_.push_back({"dialog", session.Model().Caption(), std::string(), 0, result});
  return result;
}

void ScriptedDialogHost::QueueSaveFileName(std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  savePaths_.push_back(std::move(path));
}

std::string ScriptedDialogHost::SaveFileName(const std::string& filter, const std::string&,
                                             const std::string& proposedName) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string path;
  if (!savePaths_.empty()) {
    path = std::move(savePaths_.front());
    savePaths_.pop_front();
  }
  // An empty path, whether queued on purpose or left by an empty queue, is logged as IDCANCEL.
  log_.push_back({"save", filter, proposedName, 0, path.empty() ? IDCANCEL : IDOK});
  return path;
}

void ScriptedDialogHost::QueueOpenFileName(std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  openPaths_.push_back(std::move(path));
}

std::string ScriptedDialogHost::OpenFileName(const std::string& filter, const std::string&,
                                             const std::string& proposedName) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string path;
  if (!openPaths_.empty()) {
    path = std::move(openPaths_.front());
    openPaths_.pop_front();
  }
  log_.push_back({"open", filter, proposedName, 0, path.empty() ? IDCANCEL : IDOK});
  return path;
}

void ScriptedDialogHost::QueuePageSetup(std::optional<PageSetup> page) {
  std::lock_guard<std::mutex> lock(mutex_);
  pageSetups_.push_back(page);
}

bool ScriptedDialogHost::PageSetupDialog(PageSetup& page) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stays empty both when nothing is queued and when an empty optional was queued to play a
  // cancel; page is then not written.
  std::optional<PageSetup> chosen;
  if (!pageSetups_.empty()) {
    chosen = pageSetups_.front();
    pageSetups_.pop_front();
  }
  log_.push_back({"page setup", std::string(), std::string(), 0, chosen ? IDOK : IDCANCEL});
  if (chosen) page = *chosen;
  return chosen.has_value();
}

// Returns a copy made under the lock, so the caller can walk it while other threads add entries.
std::vector<ScriptedDialogHost::Shown> ScriptedDialogHost::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

// Drops only the record; queued answers, scripts and paths remain.
void ScriptedDialogHost::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

}  // namespace kav
