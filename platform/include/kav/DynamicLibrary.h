// Loading plug-in libraries by path, and finding symbols that a library itself defines.
#pragma once
#include <cstdint>
#include <string>
#include "kav/Export.h"

namespace kav {

// dlopen(RTLD_NOW | RTLD_LOCAL) of a library only when nobody but this user (or root)
// can have changed it, since whoever may write the file or swap it in its folder
// decides what code the program runs: the folder must pass CheckLibraryFolder, the
// file must be a regular file that neither group nor others may write, owned by this
// user or root, and it must pass CheckElfFile. Null and `why` set on refusal or
// failure; `lastWrite` receives the file's modification time.
KAV_API void* OpenLibrary(const std::string& path, std::string* why = nullptr, int64_t* lastWrite = nullptr);

// Whether libraries may be loaded from `folder`: a folder that neither group nor others
// may write (sticky or not), owned by this user or root. `why` gets the reason otherwise.
KAV_API bool CheckLibraryFolder(const std::string& folder, std::string* why = nullptr);

// Whether the file open on `fd` is a whole shared object for this process, checked
// with pread only: class, byte order, machine and header sizes as the running code's,
// the program headers and every loadable segment's bytes inside the file. dlopen maps
// the segments and touches them: a file cut short (an interrupted copy, a full disk)
// would end the process with SIGBUS there instead of failing.
KAV_API bool CheckElfFile(int fd, std::string* why = nullptr);

// dlsym restricted to `library` itself: a plain dlsym also finds the symbol in the
// library's dependencies (a plug-in without a descriptor would answer with KavFunc's).
KAV_API void* OwnSymbol(void* library, const char* name);

}  // namespace kav
