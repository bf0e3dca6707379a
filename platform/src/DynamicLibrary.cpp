// Loading plug-in libraries by path, and finding symbols that a library itself defines.
#include "kav/DynamicLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "kav/Format.h"

// The ELF header of the object this code is linked into, placed there by the linker:
// the class, byte order and machine that a library must have to be loaded beside it.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace kav {

namespace {

bool Fail(std::string* why, const std::string& reason) {
  if (why != nullptr) *why = reason;
  return false;
}

// The owner may change the mode at will: only this user and root are trusted.
bool TrustedOwner(const struct stat& st, std::string* why) {
  if (st.st_uid == ::geteuid() || st.st_uid == 0) return true;
  return Fail(why, Format("owned by another user (uid %u)", static_cast<unsigned>(st.st_uid)));
}

bool WritableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// pread until `size` bytes are read or the file ends; the count read, -1 on an error.
ssize_t ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// [offset, offset + length) inside a file of `fileSize` bytes, without overflow.
bool Inside(uint64_t offset, uint64_t length, uint64_t fileSize) {
  return offset <= fileSize && length <= fileSize - offset;
}

std::string CutShort(const char* where, uint64_t fileSize, uint64_t needed) {
  return Format("cut short: the file ends inside its %s (%llu bytes, %llu needed)", where,
                static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(needed));
}

}  // namespace

bool CheckElfFile(int fd, std::string* why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(why, std::string("cannot be read: ") + std::strerror(errno));
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);

  ElfW(Ehdr) header{};
  const ssize_t got = ReadAt(fd, &header, sizeof header, 0);
  if (got < 0) return Fail(why, std::string("cannot be read: ") + std::strerror(errno));
  const auto have = static_cast<uint64_t>(got);
  if (have < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return Fail(why, "not an ELF file");
  if (have < EI_NIDENT) return Fail(why, CutShort("ELF header", fileSize, sizeof header));

  const ElfW(Ehdr)& own = __ehdr_start;
  if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS])
    return Fail(why, Format("ELF class %d, not this program's %d (32 or 64 bits)", header.e_ident[EI_CLASS],
                            own.e_ident[EI_CLASS]));
  if (header.e_ident[EI_DATA] != own.e_ident[EI_DATA]) return Fail(why, "ELF byte order not this program's");
  if (header.e_ident[EI_VERSION] != EV_CURRENT) return Fail(why, "unknown ELF version");
  if (have < sizeof header) return Fail(why, CutShort("ELF header", fileSize, sizeof header));

  if (header.e_version != EV_CURRENT) return Fail(why, "unknown ELF version");
  if (header.e_type != ET_DYN) return Fail(why, Format("not a shared library (ELF type %d)", header.e_type));
  if (header.e_machine != own.e_machine)
    return Fail(why, Format("built for another machine (ELF machine %d, this program's %d)", header.e_machine,
                            own.e_machine));
  if (header.e_ehsize != sizeof header)
    return Fail(why, Format("ELF header of %d bytes, not %d", header.e_ehsize, static_cast<int>(sizeof header)));
  if (header.e_phentsize != sizeof(ElfW(Phdr)))
    return Fail(why, Format("program headers of %d bytes, not %d", header.e_phentsize,
                            static_cast<int>(sizeof(ElfW(Phdr)))));
  // PN_XNUM would move the count into a section header: no shared library needs that many.
  if (header.e_phnum == 0 || header.e_phnum == PN_XNUM)
    return Fail(why, Format("%d program headers", header.e_phnum));

  const uint64_t tableSize = uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (!Inside(header.e_phoff, tableSize, fileSize)) {
    const uint64_t needed = header.e_phoff > UINT64_MAX - tableSize ? UINT64_MAX : header.e_phoff + tableSize;
    return Fail(why, CutShort("program headers", fileSize, needed));
  }
  std::vector<ElfW(Phdr)> table(header.e_phnum);
  if (ReadAt(fd, table.data(), tableSize, header.e_phoff) != static_cast<ssize_t>(tableSize))
    return Fail(why, CutShort("program headers", fileSize, header.e_phoff + tableSize));
  for (const ElfW(Phdr)& segment : table) {
    if (segment.p_type != PT_LOAD || Inside(segment.p_offset, segment.p_filesz, fileSize)) continue;
    const uint64_t needed =
        segment.p_offset > UINT64_MAX - segment.p_filesz ? UINT64_MAX : segment.p_offset + segment.p_filesz;
    return Fail(why, CutShort("loadable segments", fileSize, needed));
  }
  return true;
}

bool CheckLibraryFolder(const std::string& folder, std::string* why) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Fail(why, std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(why, "not a folder");
  // The sticky bit keeps others from replacing this user's files, not from adding
  // their own under a name the program would load.
  if (WritableByOthers(st)) return Fail(why, "writable by group or others");
  return TrustedOwner(st, why);
}

void* OpenLibrary(const std::string& path, std::string* why, int64_t* lastWrite) {
  std::string reason;
  auto fail = [&](const std::string& text) -> void* {
    if (why != nullptr) *why = text;
    return nullptr;
  };
  if (!CheckLibraryFolder(FolderOf(path), &reason)) return fail("its folder is " + reason);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (WritableByOthers(st)) return fail("writable by group or others");
  if (!TrustedOwner(st, &reason)) return fail(reason);

  // The file checked is the file stat saw: a different one in its place is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  struct stat opened {};
  const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
  const bool whole = same && CheckElfFile(fd, &reason);
  ::close(fd);
  if (!same) return fail("replaced while it was checked");
  if (!whole) return fail(reason);

  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    return fail(error != nullptr ? error : "cannot be loaded");
  }
  if (lastWrite != nullptr) *lastWrite = static_cast<int64_t>(st.st_mtime);
  return handle;
}

void* OwnSymbol(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return nullptr;
  link_map* own = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return nullptr;
  Dl_info info{};
  link_map* where = nullptr;
  if (dladdr1(symbol, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) == 0) return nullptr;
  return where == own ? symbol : nullptr;
}

}  // namespace kav
