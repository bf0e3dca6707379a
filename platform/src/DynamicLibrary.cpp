// Loading plug-in libraries by path, and finding symbols that a library itself defines.
#include "kav/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kav {

void* OpenLibrary(const std::string& path, std::string* why, int64_t* lastWrite) {
  struct stat st {};
  auto fail = [&](const std::string& reason) -> void* {
    if (why != nullptr) *why = reason;
    return nullptr;
  };
  if (::stat(path.c_str(), &st) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return fail("writable by group or others");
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
