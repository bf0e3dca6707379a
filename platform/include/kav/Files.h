// Safe file writing: every file the system writes goes through a temporary file and a rename.
#pragma once
#include <string>
#include <string_view>
#include "kav/Export.h"

namespace kav {

// Writes `data` to a temporary file in the folder of `path`, flushes it to disk and
// renames it over `path`. On failure the old file is unchanged, the temporary file
// removed and `error` (when given) says why.
KAV_API bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);
// The error number (errno) of this thread's last WriteFileAtomic that failed, and its `path`;
// 0 when none failed since ForgetWriteFileFailure. Lets a caller that learns of a failure only
// by its outcome (an export) tell the operator why.
KAV_API int LastWriteFileFailure(std::string* path = nullptr);
KAV_API void ForgetWriteFileFailure();

// Removes what a WriteFileAtomic killed before its rename left in `folder`: regular files
// of this user named "." + a file name + "." + six of mkstemp's characters (letters and
// digits), unchanged for at least `minAgeSeconds` (a save of another process may be under
// way). Only `folder` itself is looked at; links are neither followed nor removed. Returns
// the number of files removed. `isTemporary`, when given, names another writer's leftovers
// instead (the same rules apply to them).
KAV_API int RemoveStaleTemporaryFiles(const std::string& folder, int minAgeSeconds,
                                      bool (*isTemporary)(std::string_view name) = nullptr);

// Reads a whole file; false when it cannot be opened or read.
KAV_API bool ReadFile(const std::string& path, std::string& data, size_t maxBytes = 256u * 1024u * 1024u);

// Joins a folder and a name with '/', turning the original's '\' separators into '/'.
KAV_API std::string JoinPath(const std::string& folder, const std::string& name);
KAV_API bool FileExists(const std::string& path);

}  // namespace kav
