// GpibAccess: the sixteen GPIB_ entry points and the answer wait, forwarded to a GPIB driver library loaded at first use.
#include "kav/GpibAccess.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>

#include "kav/Files.h"
#include "kav/GpibDriver.h"
#include "kav/Ini.h"
#include "kav/Trace.h"

// The program binds the entry points through the types of the contract; a drifting
// definition would be called with the wrong arguments, so the compiler checks them.
static_assert(std::is_same_v<decltype(&GPIB_SendIFC), GPIB_SendIFC_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_SetRWLS), GPIB_SetRWLS_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibdev), GPIB_ibdev_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ThreadIbsta), GPIB_ThreadIbsta_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ThreadIberr), GPIB_ThreadIberr_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ThreadIbcntl), GPIB_ThreadIbcntl_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibconfig), GPIB_ibconfig_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibonl), GPIB_ibonl_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibrsp), GPIB_ibrsp_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibrd), GPIB_ibrd_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibwrt), GPIB_ibwrt_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibask), GPIB_ibask_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_FindLstn), GPIB_FindLstn_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibsta), GPIB_ibsta_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibcntl), GPIB_ibcntl_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_ibln), GPIB_ibln_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_WaitMessage), GPIB_WaitMessage_Fn>);
static_assert(std::is_same_v<decltype(&GPIB_AbortWait), GPIB_AbortWait_Fn>);
static_assert(sizeof(Addr4882_t) == sizeof(uint16_t));

namespace {

constexpr int kBindFailedStatus = 0x8000;
constexpr int kBindFailedDescriptor = -1;
// What the thread entry points answer without a driver: a value with the error bit set.
constexpr uint32_t kBindFailedThreadValue = 0xDDDDDEADu;

// The driver functions, bound by name when the driver library is loaded. A function
// the library lacks stays empty and fails its own calls only.
struct Driver {
  decltype(&::SendIFC) SendIFC = nullptr;
  decltype(&::SetRWLS) SetRWLS = nullptr;
  decltype(&::ibdev) ibdev = nullptr;
  decltype(&::ThreadIbsta) ThreadIbsta = nullptr;
  decltype(&::ThreadIberr) ThreadIberr = nullptr;
  decltype(&::ThreadIbcntl) ThreadIbcntl = nullptr;
  decltype(&::ibconfig) ibconfig = nullptr;
  decltype(&::ibonl) ibonl = nullptr;
  decltype(&::ibrsp) ibrsp = nullptr;
  decltype(&::ibrd) ibrd = nullptr;
  decltype(&::ibwrt) ibwrt = nullptr;
  decltype(&::ibask) ibask = nullptr;
  decltype(&::FindLstn) FindLstn = nullptr;
  decltype(&::ibln) ibln = nullptr;
  decltype(&::WaitMessage) WaitMessage = nullptr;
  decltype(&::AbortWait) AbortWait = nullptr;
};

// Filled once under the mutex, then published; bound drivers stay until the process ends.
Driver g_driverStorage;
std::atomic<const Driver*> g_driver{nullptr};
std::mutex g_bindMutex;

// The process-wide copies of the last call's status, as GPIB_ibsta and GPIB_ibcntl
// return them. Any thread's call overwrites them; atomics keep that defined.
namespace copy {
std::atomic<int> ibsta{0};
std::atomic<int32_t> ibcntl{0};
}  // namespace copy

void SetCopies(int status, long count) {
  copy::ibsta.store(status, std::memory_order_relaxed);
  copy::ibcntl.store(static_cast<int32_t>(count), std::memory_order_relaxed);
}

// A failed binding: error status, the system's error as the count.
void FailBinding(int systemError) { SetCopies(kBindFailedStatus, systemError); }

// The copies take the calling thread's values of the call just made, so that another
// thread's call in between cannot pair its status with this call's count. A driver
// function that has a result returns its status word; the others are asked for it.
void TakeCopies(const Driver& d, int status) { SetCopies(status, d.ThreadIbcntl()); }
void TakeCopies(const Driver& d) { TakeCopies(d, d.ThreadIbsta()); }

// The driver library: the environment variable KAV_GPIB_DRIVER, else "Driver Library"
// of section "GPIB Driver" in Kavro.ini of the program directory (the working
// directory), else our stand-in beside this library. A name without '/' is looked up
// on the system's library path, so a site names its installed driver that way.
std::string DriverPath() {
  if (const char* env = std::getenv("KAV_GPIB_DRIVER"); env != nullptr && *env != '\0') return env;
  kav::IniFile ini("Kavro.ini");
  ini.Load();
  std::string configured = ini.GetString("GPIB Driver", "Driver Library", "");
  if (!configured.empty()) return configured;
  std::string folder = ".";
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DriverPath), &info) != 0 && info.dli_fname != nullptr) {
    std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    if (slash != std::string::npos) folder = self.substr(0, slash == 0 ? 1 : slash);
  }
  return kav::JoinPath(folder, "KavGpibDriver.so");
}

// The system's reason a load failed. The loader leaves errno unreliable, so a file
// named by path is looked at directly; one that is there failed as a library.
int LoadError(const std::string& path, int loaderErrno) {
  if (path.find('/') == std::string::npos) return loaderErrno != 0 ? loaderErrno : ENOENT;
  if (access(path.c_str(), R_OK) != 0) return errno;
  return ENOEXEC;
}

template <typename Fn>
void Resolve(void* handle, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(dlsym(handle, name));
}

// Loads and binds the driver on first use. A failure keeps nothing and is tried again
// at the next call, so a driver installed later is picked up without a restart.
const Driver* LoadDriver() {
  std::lock_guard<std::mutex> lock(g_bindMutex);
  if (const Driver* d = g_driver.load(std::memory_order_acquire)) return d;

  const std::string path = DriverPath();
  errno = 0;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const int error = LoadError(path, errno);
    const char* why = dlerror();
    kav::Trace("GpibAccess: cannot load the GPIB driver %s: %s\n", path.c_str(), why != nullptr ? why : "");
    FailBinding(error);
    return nullptr;
  }
  Driver d;
  Resolve(handle, "ThreadIbsta", d.ThreadIbsta);
  Resolve(handle, "ThreadIberr", d.ThreadIberr);
  Resolve(handle, "ThreadIbcntl", d.ThreadIbcntl);
  // Without the status of its calls no result of the driver could be judged.
  if (d.ThreadIbsta == nullptr || d.ThreadIberr == nullptr || d.ThreadIbcntl == nullptr) {
    kav::Trace("GpibAccess: %s lacks ThreadIbsta, ThreadIberr or ThreadIbcntl\n", path.c_str());
    dlclose(handle);
    FailBinding(ENOSYS);
    return nullptr;
  }
  Resolve(handle, "SendIFC", d.SendIFC);
  Resolve(handle, "SetRWLS", d.SetRWLS);
  Resolve(handle, "ibdev", d.ibdev);
  Resolve(handle, "ibconfig", d.ibconfig);
  Resolve(handle, "ibonl", d.ibonl);
  Resolve(handle, "ibrsp", d.ibrsp);
  Resolve(handle, "ibrd", d.ibrd);
  Resolve(handle, "ibwrt", d.ibwrt);
  Resolve(handle, "ibask", d.ibask);
  Resolve(handle, "FindLstn", d.FindLstn);
  Resolve(handle, "ibln", d.ibln);
  Resolve(handle, "WaitMessage", d.WaitMessage);
  Resolve(handle, "AbortWait", d.AbortWait);
  g_driverStorage = d;
  g_driver.store(&g_driverStorage, std::memory_order_release);
  return &g_driverStorage;
}

const Driver* BindDriver() {
  if (const Driver* d = g_driver.load(std::memory_order_acquire)) return d;
  // Nothing may leave a C entry point as an exception; running out of memory here
  // fails the binding like any other reason.
  try {
    return LoadDriver();
  } catch (...) {
    FailBinding(ENOMEM);
    return nullptr;
  }
}

// The bound driver when it offers `fn`; otherwise the failure is recorded and null returned.
template <typename Fn>
const Driver* Bound(Fn Driver::*fn) {
  const Driver* d = BindDriver();
  if (d == nullptr) return nullptr;
  if (d->*fn == nullptr) {
    FailBinding(ENOSYS);
    return nullptr;
  }
  return d;
}

// Seconds to the driver's time-out code, compared signed, top row first.
int TimeoutCode(int seconds) {
  if (seconds <= 1) return 11;    // 1 s
  if (seconds <= 3) return 12;    // 3 s
  if (seconds <= 10) return 13;   // 10 s
  if (seconds <= 30) return 14;   // 30 s
  if (seconds <= 100) return 15;  // 100 s
  if (seconds <= 300) return 16;  // 300 s
  return 17;                      // 1000 s
}

__attribute__((constructor)) void LibraryLoaded() { kav::Trace("GPIBACCESS.DLL Initializing!\n"); }
__attribute__((destructor)) void LibraryUnloaded() { kav::Trace("GPIBACCESS.DLL Terminating!\n"); }

}  // namespace

extern "C" {

int GPIB_SendIFC(int board, const char* /*interfaceName*/) {
  const Driver* d = Bound(&Driver::SendIFC);
  if (d == nullptr) return kBindFailedStatus;
  d->SendIFC(board);
  TakeCopies(*d);
  return copy::ibsta.load(std::memory_order_relaxed);
}

int GPIB_SetRWLS(int board, const uint16_t* addressList, const char* /*interfaceName*/) {
  const Driver* d = Bound(&Driver::SetRWLS);
  if (d == nullptr) return kBindFailedStatus;
  d->SetRWLS(board, addressList);
  TakeCopies(*d);
  return copy::ibsta.load(std::memory_order_relaxed);
}

int GPIB_ibdev(int board, int primary, int secondary, int timeoutSeconds, int eot, int eos,
               const char* /*interfaceName*/) {
  const Driver* d = Bound(&Driver::ibdev);
  if (d == nullptr) return kBindFailedDescriptor;
  const int descriptor = d->ibdev(board, primary, secondary, TimeoutCode(timeoutSeconds), eot, eos);
  TakeCopies(*d);
  return descriptor;
}

int GPIB_ThreadIbsta() {
  const Driver* d = BindDriver();
  return d != nullptr ? d->ThreadIbsta() : static_cast<int>(kBindFailedThreadValue);
}

int GPIB_ThreadIberr() {
  const Driver* d = BindDriver();
  return d != nullptr ? d->ThreadIberr() : static_cast<int>(kBindFailedThreadValue);
}

int32_t GPIB_ThreadIbcntl() {
  const Driver* d = BindDriver();
  return d != nullptr ? static_cast<int32_t>(d->ThreadIbcntl()) : static_cast<int32_t>(kBindFailedThreadValue);
}

int GPIB_ibconfig(int descriptor, int option, int value) {
  const Driver* d = Bound(&Driver::ibconfig);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->ibconfig(descriptor, option, value);
  TakeCopies(*d, status);
  return status;
}

int GPIB_ibonl(int descriptor, int value) {
  const Driver* d = Bound(&Driver::ibonl);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->ibonl(descriptor, value);
  TakeCopies(*d, status);
  return status;
}

int GPIB_ibrsp(int descriptor, char* statusByte) {
  const Driver* d = Bound(&Driver::ibrsp);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->ibrsp(descriptor, statusByte);
  TakeCopies(*d, status);
  return status;
}

int GPIB_ibrd(int descriptor, void* buffer, int32_t count) {
  const Driver* d = Bound(&Driver::ibrd);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->ibrd(descriptor, buffer, count);
  TakeCopies(*d, status);
  return status;
}

int GPIB_ibwrt(int descriptor, const void* buffer, int32_t count) {
  const Driver* d = Bound(&Driver::ibwrt);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->ibwrt(descriptor, buffer, count);
  TakeCopies(*d, status);
  return status;
}

int GPIB_ibask(int descriptor, int option, int* value) {
  const Driver* d = Bound(&Driver::ibask);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->ibask(descriptor, option, value);
  TakeCopies(*d, status);
  return status;
}

int GPIB_FindLstn(int board, const uint16_t* tryList, uint16_t* resultList, int capacity) {
  const Driver* d = Bound(&Driver::FindLstn);
  if (d == nullptr) return kBindFailedStatus;
  d->FindLstn(board, tryList, resultList, capacity);
  TakeCopies(*d);
  return copy::ibsta.load(std::memory_order_relaxed);
}

int GPIB_ibsta() { return copy::ibsta.load(std::memory_order_relaxed); }

int32_t GPIB_ibcntl() { return copy::ibcntl.load(std::memory_order_relaxed); }

int GPIB_ibln(int descriptor, int primary, int secondary, int16_t* listening) {
  const Driver* d = Bound(&Driver::ibln);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->ibln(descriptor, primary, secondary, listening);
  TakeCopies(*d, status);
  return status;
}

int GPIB_WaitMessage(int descriptor, int32_t timeoutMs) {
  const Driver* d = Bound(&Driver::WaitMessage);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->WaitMessage(descriptor, timeoutMs);
  TakeCopies(*d, status);
  return status;
}

int GPIB_AbortWait(int descriptor) {
  const Driver* d = Bound(&Driver::AbortWait);
  if (d == nullptr) return kBindFailedStatus;
  const int status = d->AbortWait(descriptor);
  TakeCopies(*d, status);
  return status;
}

}  // extern "C"
