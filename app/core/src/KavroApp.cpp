// CKavroApp: construction, start-up below the window, the registration switches, version texts and shut-down.
#include "kav/app/KavroApp.h"
#include "kav/Text.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/ExportFolder.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/ReportDocument.h"
#include "kav/app/RunControl.h"
#include "kav/app/Sequencer.h"
#include "kav/attenuation/PathLossTables.h"

namespace {

constexpr const char* kNoVersion = "-.-.-.-";
constexpr const char* kFolderLockName = "Kavro.lock";
// The exit code of a program that quit at the question of a folder in use.
constexpr int kExitFolderInUse = 1;
constexpr int kMsgFolderInUse = 30206;
constexpr unsigned kSecondButtonIsDefault = 0x100;
constexpr size_t kReceiveBufferSize = 65535;

std::atomic<CKavroApp*> g_app{nullptr};

// The folder the running executable lies in; plug-ins are loaded from there.
std::string ExecutableDir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ".";
  return exe.parent_path().string();
}

// The file version as the About dialog shows it (no file date there).
std::string ComponentVersionText(kav::ModuleHandle module) {
  if (module == nullptr) return kNoVersion;
  const uint16_t* v = module->version;
  if (v[3] < 1000) return kav::Format("%i.%i.%i Build %03i", v[0], v[1], v[2], v[3]);
  return kav::Format("%i.%i.%i", v[0], v[1], v[2]);
}

using kav::EqualNoCase;

// A save is a temporary file beside its target, renamed over it once complete; a program
// killed between the two leaves the temporary file, as large as the file it was to become.
// The next start removes those in the folders the program writes: its own (settings,
// configuration, the exporters' settings), the sequence folder, the autosave folder with
// its daily folders, and the office exports' folder. A temporary file changed within the
// last minute may belong to a save of another instance that is still under way.
constexpr int kStaleTemporaryAge = 60;

// An office export writes its document into the export folder as ".Report-" and six of
// mkstemp's characters, and names it once it is complete; a killed export leaves that file.
constexpr std::string_view kExportTemporaryPrefix = ".Report-";
constexpr size_t kMkstempCharacters = 6;

bool IsExportTemporaryName(std::string_view name) {
  if (name.size() != kExportTemporaryPrefix.size() + kMkstempCharacters) return false;
  if (name.substr(0, kExportTemporaryPrefix.size()) != kExportTemporaryPrefix) return false;
  return std::all_of(name.begin() + kExportTemporaryPrefix.size(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
  });
}

void RemoveStaleTemporaries(const ConfigRecord& c) {
  const std::string autosave = kav::attenuation::ResolveDirectorySetting(
      std::string(c.autoSavePath, strnlen(c.autoSavePath, sizeof c.autoSavePath)), c.programDir);
  const std::string exportFolder = kav::OfficeExportFolder(c.programDir);
  std::vector<std::string> folders = {c.programDir, kav::app::SequenceDirectory(c), autosave, exportFolder};
  // The autosave's daily folders (yyyymmdd); a link is not gone into.
  std::error_code error;
  for (std::filesystem::directory_iterator it(autosave, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code ignored;
    const bool dated =
        name.size() == 8 && std::all_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (dated && std::filesystem::is_directory(it->symlink_status(ignored))) folders.push_back(it->path().string());
  }
  // The same folder may be named more than once (the defaults put several in the program folder).
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& folder : folders) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    if (const int removed = kav::RemoveStaleTemporaryFiles(folder, kStaleTemporaryAge); removed > 0) {
      kav::Trace("Kavro: %i unfinished save(s) removed from %s\n", removed, folder.c_str());
    }
  }
  // The exports write nowhere else.
  if (const int removed = kav::RemoveStaleTemporaryFiles(exportFolder, kStaleTemporaryAge, IsExportTemporaryName);
      removed > 0) {
    kav::Trace("Kavro: %i unfinished office export(s) removed from %s\n", removed, exportFolder.c_str());
  }
}

}  // namespace

CKavroApp* theApp() { return g_app.load(std::memory_order_acquire); }
void SetTheApp(CKavroApp* app) { g_app.store(app, std::memory_order_release); }

CKavroApp::CKavroApp() {
  passwordEntered = false;
  runMode = RunModeIdle;

  config = new ConfigRecord();
  config->testerSerial.deviceHandle = 0;
  config->auxSerial.deviceHandle = 0;
  config->testerGpib.deviceHandle = -1;
  for (GpibDeviceConfig& port : config->auxGpib) port.deviceHandle = -1;
  config->pictureShown = 0;
  config->yieldPassed = 0;
  config->yieldFailed = 0;

  receiveBuffer.assign(kReceiveBufferSize, 0);

  link = new SubModuleLink();
  link->Canvas.ReportDC = nullptr;
  link->ExportDat = false;
  link->ExportWordDoc = false;
  link->ExportExcelSheet = false;
  link->ExportHtmlPage = false;
  link->ExportXmlFile = false;
  link->RandomSeeded = true;  // Randomize never reseeds
  link->ViewMode = 0;

  libraryDir = ExecutableDir();

  // The first application object is the one of the process, as with the class library.
  CKavroApp* none = nullptr;
  g_app.compare_exchange_strong(none, this);
}

CKavroApp::~CKavroApp() {
  CKavroApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
  // A run still going uses the link, the record and the channels: end it first.
  if (sequencer) {
    kav::app::RequestStop(*this);
    sequencer->Join();
    sequencer.reset();
  }
  channels.reset();
  delete link;
  link = nullptr;
  delete config;
  config = nullptr;
  // The GPIB binding belongs to this object; item objects and their libraries stay
  // until the process ends.
  gpib = kav::GpibFunctions{};
  if (gpibLibrary != nullptr) dlclose(gpibLibrary);
  gpibLibrary = nullptr;
  if (folderLock >= 0) ::close(folderLock);
  folderLock = -1;
}

int CKavroApp::FindRegistrationSwitch(const std::string& commandLine) {
  // The rest behind a '-' or '/' must be the switch and nothing else, so a switch
  // only counts as the last text of the command line.
  for (size_t pos = commandLine.find_first_of("-/"); pos != std::string::npos;
       pos = commandLine.find_first_of("-/", pos + 1)) {
    const std::string rest = commandLine.substr(pos + 1);
    if (EqualNoCase(rest, "UnregServer")) return 2;
    if (EqualNoCase(rest, "RegServer")) return 1;
  }
  return 0;
}

bool CKavroApp::InitInstance(const std::vector<std::string>& args, int* exitCode) {
  if (exitCode != nullptr) *exitCode = 0;

  std::string commandLine;
  for (const std::string& arg : args) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += arg;
  }
  // There is no COM registry here: the switches register nothing, the program just ends.
  if (const int which = FindRegistrationSwitch(commandLine); which != 0) {
    kav::Trace("Kavro: \"%s\" given: nothing to register on this system\n", which == 1 ? "RegServer" : "UnregServer");
    return false;
  }

  // Every data file is found relative to the working directory, not to the executable.
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) {
    kav::Trace("Kavro: the working directory cannot be determined: %s\n", error.message().c_str());
    if (exitCode != nullptr) *exitCode = 1;
    return false;
  }
  config->programDir = cwd.string();

  LoadSettings();
  kav::SetLanguage(config->language);  // 1 English, 2 German, anything else the system's
  // Before anything in the folder is touched: another program's save may be under way.
  if (!LockProgramFolder()) {
    // A launcher tells the quit from a normal end.
    if (exitCode != nullptr) *exitCode = kExitFolderInUse;
    return false;
  }
  RemoveStaleTemporaries(*config);
  startedUp = true;
  BindGpibAtStartup();
  LoadTestItems();
  ReadComponentVersions();
  LoadSequence(nullptr, false);
  // The window (document template, main window, report view, shell command) is created
  // by the program on top of this.
  return true;
}

bool CKavroApp::LockProgramFolder() {
  const std::string path = kav::JoinPath(config->programDir, kFolderLockName);
  // Read-only: flock takes part through any descriptor, so an operator account that may only
  // read the file another account made still takes part (and is asked).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    // Where no lock file can be made, no other program can keep its settings there either.
    kav::Trace("Kavro: %s cannot be opened (%s); the folder is not locked\n", path.c_str(), std::strerror(errno));
    return true;
  }
  // A lock of the open file itself: the system drops it with the last descriptor, also
  // when the program is killed, so a stale lock file never locks anyone out. The exclusive
  // try says whether another program is there; every program then holds a shared lock while
  // it runs, so each later one is asked, also after the first has ended. (Changing the
  // exclusive lock into a shared one is one step of the system: no later program gets in
  // between.)
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
      kav::Trace("Kavro: %s cannot be shared (%s)\n", path.c_str(), std::strerror(errno));
    folderLock = fd;
    return true;
  }
  const int err = errno;
  if (err != EWOULDBLOCK) {
    ::close(fd);
    kav::Trace("Kavro: %s cannot be locked (%s); the folder is not locked\n", path.c_str(), std::strerror(err));
    return true;
  }
  kav::Trace("Kavro: %s is in use by another Kavro\n", config->programDir.c_str());
  // "No" is the default, and a box nobody answers (a run without an operator) quits: nothing of
  // the other program is lost.
  const int answer = kav::MessageBox(kav::AppStringWith(kMsgFolderInUse, config->programDir), "Kavro",
                                     kav::MB_YESNO | kav::MB_ICONEXCLAMATION | kSecondButtonIsDefault);
  if (answer != kav::IDYES) {
    ::close(fd);
    kav::Trace("Kavro: the operator quit; the folder stays with the other program\n");
    return false;
  }
  // The others hold shared locks, which this one joins. Not waiting: a program that holds the
  // folder exclusively for good (an older one) must not hang this start.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
    kav::Trace("Kavro: %s cannot be shared (%s); later programs are not asked\n", path.c_str(), std::strerror(errno));
  folderLock = fd;
  return true;
}

int CKavroApp::ExitInstance() {
  if (startedUp) {
    if (!SaveSettings()) kav::Trace("Kavro: Kavro.ini could not be written at exit\n");
    SaveSequence(nullptr, nullptr);
  }
  ClearSequence();
  delete link;
  link = nullptr;
  return 0;
}

std::string CKavroApp::GetFileVersionText(const std::string& path) {
  std::string why;
  void* library = OpenLibrary(path, &why);
  if (library == nullptr) return kNoVersion;
  auto describe = reinterpret_cast<kav::ModuleDescriptorFn>(OwnSymbol(library, KAV_MODULE_DESCRIPTOR_SYMBOL));
  const std::string text = ComponentVersionText(describe != nullptr ? describe() : nullptr);
  dlclose(library);
  return text;
}

std::vector<std::pair<int, std::string>> CKavroApp::AboutTexts() const {
  // Control, prefix string, component (index into componentVersions).
  static const struct {
    int control;
    int prefix;
    int component;
  } kTexts[] = {{1096, 50, 0}, {1098, 52, 1}, {1099, 51, 2}, {1100, 53, 3}, {1101, 65, 4}, {1102, 66, 5}};
  std::vector<std::pair<int, std::string>> texts;
  for (const auto& t : kTexts) texts.emplace_back(t.control, kav::app::AppString(t.prefix) + componentVersions[t.component]);
  return texts;
}

void CKavroApp::ReadComponentVersions() {
  componentVersions[0] = ComponentVersionText(KavThisModule());
  static const char* const kExporters[5] = {"XlsReport", "DocReport", "DatReport", "XmlReport", "HtmlReport"};
  for (int i = 0; i < 5; ++i) {
    // The exporters are shared libraries beside the executable, under either name form.
    const std::string shared = kav::JoinPath(libraryDir, std::string("lib") + kExporters[i] + ".so");
    const std::string plain = kav::JoinPath(libraryDir, std::string(kExporters[i]) + ".so");
    if (kav::FileExists(shared)) componentVersions[i + 1] = GetFileVersionText(shared);
    else if (kav::FileExists(plain)) componentVersions[i + 1] = GetFileVersionText(plain);
    else componentVersions[i + 1] = kNoVersion;
  }
}
