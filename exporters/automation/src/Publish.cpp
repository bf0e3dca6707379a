// The export folder, the file name from the date and time, the atomic write and the desktop's viewer.
#include "Publish.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>

#include "Server.h"
#include "kav/Desktop.h"
#include "kav/Dialogs.h"
#include "kav/ExportFolder.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/Module.h"
#include "kav/ReportRows.h"
#include "kav/Trace.h"

namespace kav::automation::detail {

namespace {

constexpr const char* kIniName = "DatReport.INI";
constexpr const char* kSection = "Office Export";
constexpr const char* kOpenKey = "Open Exported Document";
// Enough for a burst of exports within one second; beyond that something is wrong.
constexpr int kMaxSuffix = 9999;

struct OfficeSettings {
  std::string folder;
  bool open = true;
};

// The office programs speak for themselves: their few messages come in both languages here.
std::string SaveFailedText(DocumentKind kind, const std::string& detail) {
  const bool german = GetLanguage() == LangGerman;
  const char* what = kind == DocumentKind::Workbook ? (german ? "Die Arbeitsmappe" : "The workbook")
                                                    : (german ? "Das Dokument" : "The document");
  return Format(german ? "%s konnte nicht im Exportordner gespeichert werden:\n%s"
                       : "%s could not be saved in the export folder:\n%s",
                what, detail.c_str());
}

OfficeSettings ReadSettings() {
  const std::string programDir = ProgramDirectory();
  IniFile ini(JoinPath(programDir, kIniName));
  ini.Load();
  OfficeSettings s;
  s.folder = OfficeExportFolder(programDir);
  s.open = ini.GetInt(kSection, kOpenKey, 1) != 0;
  return s;
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Format("%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);
}

mode_t ProcessUmask() {
  std::string status;
  if (ReadFile("/proc/self/status", status, 1u << 16)) {
    const size_t at = status.find("\nUmask:");
    if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8) & 0777);
  }
  return 022;
}

bool SyncPath(const std::string& path, int flags, std::string& error) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

// The temporary file an export is written into, in the export folder, until it takes its
// name: removed on every way out but that one. What a killed program leaves behind, the next
// start removes (".Report-" and six letters or digits).
class TemporaryFile {
public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates it in `folder`, with the permissions of an ordinary document of the operator.
  bool Create(const std::string& folder, std::string& error) {
    std::string path = JoinPath(folder, ".Report-XXXXXX");
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
      error = folder + ": " + std::strerror(errno);
      return false;
    }
    path_ = std::move(path);
    ::fchmod(fd, 0666 & ~ProcessUmask());  // mkstemp makes the file private
    ::close(fd);
    return true;
  }
  const std::string& Path() const { return path_; }
  // The file has its name now; its temporary name is gone.
  void Named() { path_.clear(); }

private:
  std::string path_;
};

// Moves the finished temporary file to `target` unless a file of that name exists:
// 1 done, 0 name taken, -1 failed.
int MoveIfFree(const std::string& temp, const std::string& target, std::string& error) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno == EEXIST) return 0;
  if (errno != EINVAL && errno != ENOSYS) {
    error = std::strerror(errno);
    return -1;
  }
  // A file system without the no-replace rename: a hard link fails on a taken name too.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 1;
  }
  if (errno == EEXIST) return 0;
  error = std::strerror(errno);
  return -1;
}

std::string WriteNewFile(const OfficeSettings& s, const char* extension, const FileWriter& write, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(s.folder, ec);
  if (ec) {
    error = s.folder + ": " + ec.message();
    return {};
  }
  TemporaryFile file;
  if (!file.Create(s.folder, error)) return {};
  const std::string temp = file.Path();
  std::string result;
  if (!write(temp, error)) {
    // error set by the writer
  } else if (HostImpl::Get().FaultDue("File", "Write")) {
    // A test's fault: the writing fails as an exception from the writer would, the file written.
    throw AutomationError(kDispException, "fault injected into the writing of " + temp);
  } else if (!SyncPath(temp, O_RDONLY, error)) {
    error = temp + ": " + error;
  } else {
    const std::string stem = JoinPath(s.folder, "Report_" + TimeStamp());
    for (int n = 0; n <= kMaxSuffix && result.empty(); ++n) {
      const std::string target = n == 0 ? stem + extension : Format("%s-%d%s", stem.c_str(), n, extension);
      const int moved = MoveIfFree(temp, target, error);
      if (moved < 0) {
        error = target + ": " + error;
        break;
      }
      if (moved > 0) {
        file.Named();
        result = target;
      }
    }
    if (result.empty() && error.empty()) error = stem + extension + ": every name is taken";
    if (!result.empty()) {
      std::string dirError;
      SyncPath(s.folder, O_RDONLY | O_DIRECTORY, dirError);  // the name is durable too; best effort
    }
  }
  return result;
}

}  // namespace

bool WriteBytes(const std::string& path, std::string_view data, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = path + ": " + std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string PresentDocument(DocumentKind kind, const char* extension, const FileWriter& write) {
  const OfficeSettings settings = ReadSettings();
  std::string error;
  std::string path;
  // A writer that throws (a full memory, a rejected call) has failed as one that returns
  // false has: the operator hears of it the same way. The temporary file is gone by then.
  try {
    path = WriteNewFile(settings, extension, write, error);
  } catch (const std::exception& e) {
    path.clear();
    error = e.what();
  }
  if (path.empty()) {
    Trace("Office export: %s\n", error.c_str());
    MessageBox(SaveFailedText(kind, error), "Kavro", MB_OK | MB_ICONERROR);
    return {};
  }
  HostImpl::Get().AddWrittenFile(path);
  if (settings.open) {
    // The viewer is the operator's business: no desktop session or no opener skips it quietly.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    kav::OpenWithDesktop(ec ? path : absolute.string());
  }
  return path;
}

}  // namespace kav::automation::detail
