// Helpers of the GPIB tests: loading GpibAccess as the program does, temporary folders, environment, exports.
#pragma once
#include <sys/types.h>

#include <set>
#include <string>

#include "kav/GpibApi.h"

namespace kav::gpibtest {

// GpibAccess.so loaded by path and its sixteen entry points bound by name, in the
// program's order, with the answer wait where the library has it. A copy loaded from
// another folder is a separate instance with nothing bound yet; instances stay loaded
// until the process ends.
struct GpibLibrary {
  void* handle = nullptr;
  GpibFunctions f;

  // The library as built, in the program directory.
  static GpibLibrary& Built();
  // A fresh instance: GpibAccess.so copied into `folder` and loaded from there.
  static GpibLibrary FreshCopyIn(const std::string& folder);
  static GpibLibrary Load(const std::string& path);
};

// A new empty folder below the test's temporary folder, removed with its contents at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

void WriteText(const std::string& path, const std::string& text);
void CopyFile(const std::string& from, const std::string& to);

// Sets (or, with nullptr, unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// Changes the working directory for the life of the object.
class ScopedCwd {
public:
  explicit ScopedCwd(const std::string& folder);
  ~ScopedCwd();

private:
  std::string old_;
};

// Where a thread of this process sleeps while it waits for an instrument: in the receive that begins a wait (its
// first slice), in the poll that follows it, or in either.
enum class Blocked { InReceive, InPoll, InEither };
// The calling thread's id, for AwaitBlocked from another thread.
pid_t ThisThread();
// Waits until thread `tid` sleeps in a wait of the kind `where` says, so that what the test does next happens during
// that wait and not before it; false when it does not within a minute.
bool AwaitBlocked(pid_t tid, Blocked where);

// The names a shared library file defines in its dynamic symbol table.
std::set<std::string> ExportedNames(const std::string& path);

}  // namespace kav::gpibtest
