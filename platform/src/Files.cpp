// Whole-file reads, atomic whole-file writes (temporary file, flush, rename), and clearing away a killed write.
#include "kav/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kav {
namespace {

thread_local int g_lastWriteError = 0;
thread_local std::string g_lastWritePath;
thread_local int g_writeError = 0;  // of the write under way

void SetError(std::string* error, const std::string& what, int err) {
  g_writeError = err;
  if (error) *error = what + ": " + std::strerror(err);
}

// The permission bits a newly created file gets from the process's umask. Reading the
// umask with umask() would change it for a moment under other threads, so it is read
// from the kernel's status file instead.
mode_t NewFileMode() {
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned value;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(f);
  }
  return static_cast<mode_t>(0666 & ~mask);
}

// The temporary file of a save: "." + name + "." + what mkstemp puts in place of the X.
constexpr std::string_view kTemporaryEnd = ".XXXXXX";

bool IsMkstempCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsTemporaryName(std::string_view entry) {
  const size_t random = kTemporaryEnd.size() - 1;
  if (entry.size() < 1 + 1 + kTemporaryEnd.size() || entry.front() != '.') return false;
  if (entry[entry.size() - kTemporaryEnd.size()] != '.') return false;
  // "." and ".." name folders, never a saved file.
  const std::string_view name = entry.substr(1, entry.size() - 1 - kTemporaryEnd.size());
  if (name == "." || name == "..") return false;
  for (char c : entry.substr(entry.size() - random)) {
    if (!IsMkstempCharacter(c)) return false;
  }
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int LastWriteFileFailure(std::string* path) {
  if (path != nullptr) *path = g_lastWritePath;
  return g_lastWriteError;
}

void ForgetWriteFileFailure() {
  g_lastWriteError = 0;
  g_lastWritePath.clear();
}

namespace {
bool WriteFileAtomicOnce(const std::string& path, std::string_view data, std::string* error);
}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error) {
  g_writeError = 0;
  if (WriteFileAtomicOnce(path, data, error)) return true;
  g_lastWriteError = g_writeError;
  g_lastWritePath = path;
  return false;
}

namespace {

bool WriteFileAtomicOnce(const std::string& path, std::string_view data, std::string* error) {
  if (path.empty()) {
    SetError(error, "empty file name", EINVAL);
    return false;
  }
  std::string folder, name;
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  if (name.empty()) {
    SetError(error, path, EISDIR);
    return false;
  }

  // Keep the permissions of the file being replaced; a new file gets the usual ones.
  mode_t mode;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      SetError(error, path, EISDIR);
      return false;
    }
    // The rename would replace a write-protected file as well; the original refused to.
    if (::access(path.c_str(), W_OK) != 0) {
      SetError(error, path, errno);
      return false;
    }
    mode = st.st_mode & 07777;
  } else {
    mode = NewFileMode();
  }

  std::string temp = (folder == "/" ? std::string("/") : folder + "/") + "." + name + std::string(kTemporaryEnd);
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    SetError(error, "cannot create a temporary file in " + folder, errno);
    return false;
  }
  auto fail = [&](const std::string& what, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    SetError(error, what, err);
    return false;
  };
  if (!WriteAll(fd, data.data(), data.size())) return fail("cannot write " + temp, errno);
  if (::fchmod(fd, mode) != 0) return fail("cannot set the permissions of " + temp, errno);
  if (::fsync(fd) != 0) return fail("cannot flush " + temp, errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("cannot close " + temp, errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path, errno);
  // The rename itself becomes durable with the folder's entry; a folder that cannot be
  // flushed (some file systems refuse) does not make the written file wrong.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& folder, int minAgeSeconds, bool (*isTemporary)(std::string_view)) {
  if (isTemporary == nullptr) isTemporary = IsTemporaryName;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return 0;
  }
  const uid_t self = ::geteuid();
  const time_t now = std::time(nullptr);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporary(entry->d_name)) continue;
    // Names are taken relative to the folder as opened, and a link is looked at, not
    // through: whatever a link points to stays as it is.
    struct stat st{};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != self) continue;
    if (now - st.st_mtime < minAgeSeconds) continue;
    if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool ReadFile(const std::string& path, std::string& data, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > maxBytes)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : EFBIG;
    ::close(fd);
    errno = err;
    return false;
  }
  std::string out;
  try {
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        errno = err;
        return false;
      }
      if (n == 0) break;
      // The file may have grown since fstat, or not be a regular file at all.
      if (out.size() + static_cast<size_t>(n) > maxBytes) {
        ::close(fd);
        errno = EFBIG;
        return false;
      }
      out.append(chunk, static_cast<size_t>(n));
    }
  } catch (...) {
    ::close(fd);
    errno = ENOMEM;
    return false;
  }
  ::close(fd);
  data.swap(out);
  return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string a = folder, b = name;
  for (char& c : a) if (c == '\\') c = '/';
  for (char& c : b) if (c == '\\') c = '/';
  if (a.empty()) return b;
  if (b.empty()) return a;
  while (a.size() > 1 && a.back() == '/') a.pop_back();
  size_t skip = b.find_first_not_of('/');
  if (skip == std::string::npos) return a;
  if (a.back() != '/') a += '/';
  return a + b.substr(skip);
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace kav
