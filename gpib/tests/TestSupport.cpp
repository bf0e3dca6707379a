// Helpers of the GPIB tests: binding like the program, temporary folders, environment and ELF exports.
#include "TestSupport.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kav::gpibtest {

// Gives the GPIB tests their process-level tools: library instances bound by name, changes to
// folders and environment that destructors undo, a look at the system call another thread sleeps
// in, and a reader of ELF symbols. Built() and FreshCopyIn() both bind through Load() and differ
// only in the path. The environment and the working directory belong to the whole process, so
// overlapping scoped objects must end in reverse order of creation, as locals do. The kernel's
// thread id is used here because it is the name of the thread's entry under /proc/self/task, which
// AwaitBlocked() reads.
pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool AwaitBlocked(pid_t tid, Blocked where) {
  // The kernel names the system call a thread sleeps in ("running" while it runs), but announces no change of it: the
  // thread is looked at every millisecond.
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    long call = -1;
    // The word "running" is not a number, so the extraction fails and the thread counts as not
    // blocked. The same happens when the file cannot be opened, for instance because the thread
    // has ended.
    if (in >> call) {
      const bool receive = call == SYS_recvfrom;
      const bool poll = call == SYS_poll || call == SYS_ppoll;
      // Each test excludes only the opposite kind, so InEither passes both: a thread in poll
      // satisfies InPoll and InEither, but not InReceive.
      if ((receive && where != Blocked::InPoll) || (poll && where != Blocked::InReceive)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

GpibLibrary GpibLibrary::Load(const std::string& path) {
  GpibLibrary lib;
  // RTLD_NOW makes unresolved functions fail here rather than at a later call. RTLD_LOCAL keeps
  // the names of one instance from serving symbol lookups of libraries loaded afterwards.
  lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib.handle == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  // Slot i receives the function named kGpibEntryNames[i], so both lists must keep the same order.
  // The casts hide the types: two swapped slots would still compile and then call the wrong
  // function.
  void** slots[16] = {
      reinterpret_cast<void**>(&lib.f.SendIFC),     reinterpret_cast<void**>(&lib.f.SetRWLS),
      reinterpret_cast<void**>(&lib.f.ibdev),       reinterpret_cast<void**>(&lib.f.ThreadIbsta),
      reinterpret_cast<void**>(&lib.f.ThreadIberr), reinterpret_cast<void**>(&lib.f.ThreadIbcntl),
      reinterpret_cast<void**>(&lib.f.ibconfig),    reinterpret_cast<void**>(&lib.f.ibonl),
      reinterpret_cast<void**>(&lib.f.ibrsp),       reinterpret_cast<void**>(&lib.f.ibrd),
      reinterpret_cast<void**>(&lib.f.ibwrt),       reinterpret_cast<void**>(&lib.f.ibask),
      reinterpret_cast<void**>(&lib.f.FindLstn),    reinterpret_cast<void**>(&lib.f.ibsta),
      reinterpret_cast<void**>(&lib.f.ibcntl),      reinterpret_cast<void**>(&lib.f.ibln)};
  for (int i = 0; i < 16; ++i) {
    *slots[i] = dlsym(lib.handle, kGpibEntryNames[i]);
    if (*slots[i] == nullptr) throw std::runtime_error(std::string("missing ") + kGpibEntryNames[i]);
  }
  // These two may be missing from a library. Their pointers then stay null instead of causing an
  // exception, so callers must test them first.
  lib.f.WaitMessage = reinterpret_cast<GPIB_WaitMessage_Fn>(dlsym(lib.handle, kGpibWaitEntryNames[0]));
  lib.f.AbortWait = reinterpret_cast<GPIB_AbortWait_Fn>(dlsym(lib.handle, kGpibWaitEntryNames[1]));
  return lib;
}

GpibLibrary& GpibLibrary::Built() {
  // Loaded at the first call and shared from then on, so whatever the library has bound carries
  // over from one test to the next.
  static GpibLibrary lib = Load(KAV_GPIB_ACCESS_PATH);
  return lib;
}

GpibLibrary GpibLibrary::FreshCopyIn(const std::string& folder) {
  const std::string path = folder + "/GpibAccess.so";
  // The loader recognises a file it already has open by its identity, not just by its path. Only a
  // real copy gets static data of its own.
  CopyFile(KAV_GPIB_ACCESS_PATH, path);
  return Load(path);
}

TempDir::TempDir() {
  std::string pattern = testing::TempDir() + "gpibXXXXXX";
  // mkdtemp() replaces the X characters in place, so it needs a writable buffer with a terminating
  // null.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code is used because an exception must not leave a destructor.
  std::filesystem::remove_all(path_, ignored);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    // Kept apart from the text, so that a variable that was set but empty is restored as empty and
    // not removed.
    had_ = true;
    // Copied before the change below, since setenv() and unsetenv() can invalidate the pointer
    // from getenv().
    old_ = old;
  }
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedCwd::ScopedCwd(const std::string& folder) : old_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(folder);
}

ScopedCwd::~ScopedCwd() { std::filesystem::current_path(old_); }

std::set<std::string> ExportedNames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  const std::string image = data.str();
  if (image.size() < sizeof(Elf64_Ehdr) || image.compare(0, 4, ELFMAG) != 0 || image[EI_CLASS] != ELFCLASS64) {
    throw std::runtime_error("not a 64-bit ELF file: " + path);
  }
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof(header));
  auto section = [&](size_t index) {
    Elf64_Shdr s;
    // The table starts at e_shoff and its entries are e_shentsize apart: with 64-byte entries,
    // section 3 begins 192 bytes into it. The header is copied out because the image gives no
    // alignment guarantee.
    const size_t at = header.e_shoff + index * header.e_shentsize;
    if (at + sizeof(s) > image.size()) throw std::runtime_error("bad section header");
    std::memcpy(&s, image.data() + at, sizeof(s));
    return s;
  };
  std::set<std::string> names;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table, sh_link is the index of the section that holds its names.
    const Elf64_Shdr strings = section(symbols.sh_link);
    for (size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, image.data() + at, sizeof(sym));
      const int binding = ELF64_ST_BIND(sym.st_info);
      // Leaves out undefined symbols, which are imports, as well as nameless and local ones. What
      // remains is what other modules can link to.
      if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0 || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      names.insert(std::string(image.c_str() + strings.sh_offset + sym.st_name));
    }
  }
  return names;
}

}  // namespace kav::gpibtest
