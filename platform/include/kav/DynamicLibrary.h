// Loading plug-in libraries by path, and finding symbols that a library itself defines.
#pragma once
#include <cstdint>
#include <string>
#include "kav/Export.h"

namespace kav {

// dlopen(RTLD_NOW | RTLD_LOCAL) of a regular file that neither group nor others may
// write (whoever may write the file decides what code the program runs). Null and
// `why` set on refusal or failure; `lastWrite` receives the file's modification time.
KAV_API void* OpenLibrary(const std::string& path, std::string* why = nullptr, int64_t* lastWrite = nullptr);

// dlsym restricted to `library` itself: a plain dlsym also finds the symbol in the
// library's dependencies (a plug-in without a descriptor would answer with KavFunc's).
KAV_API void* OwnSymbol(void* library, const char* name);

}  // namespace kav
