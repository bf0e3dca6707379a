// Loading of the test-item plug-ins from the executable's folder, and binding of the GPIB access library.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kav/Dialogs.h"
#include "kav/DynamicLibrary.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/Trace.h"
#include "kav/app/AppStrings.h"
#include "kav/app/ConfigRecord.h"
#include "kav/app/KavroApp.h"

namespace {

using InitTestItemFn = TestItems* (*)();

constexpr const char* kNoVersion = "-.-.-.-";
constexpr int kNameLength = 80;  // the item name buffer the items are given

// Message ids of the GPIB binding.
enum : int {
  IDS_GPIB_LOAD_FAILED = 61448,
  IDS_GPIB_ALT_LOAD_FAILED = 61450,
  IDS_GPIB_STD_LOAD_FAILED = 61451,
};

// Item objects are never released, not even refused ones: the object may still be
// referred to by its library. Keeping them here keeps them reachable for the whole
// process, whatever happens to the application object that listed them.
void KeepItem(TestItems* item) {
  static std::mutex mutex;
  static auto* kept = new std::vector<TestItems*>();
  std::lock_guard<std::mutex> lock(mutex);
  kept->push_back(item);
}

// "%c" in the "C" locale, whatever locale the process runs in.
std::string LocalTimeText(int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return std::string();
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&local, "%c");
  return out.str();
}

// The version text of an item library: "%i.%i.%i Build %03i - " and the file's
// last-write time while the build is below 1000, else the first three numbers.
std::string ItemVersionText(kav::ModuleHandle module, int64_t lastWrite) {
  if (module == nullptr) return kNoVersion;
  const uint16_t* v = module->version;
  if (v[3] < 1000) return kav::Format("%i.%i.%i Build %03i - ", v[0], v[1], v[2], v[3]) + LocalTimeText(lastWrite);
  return kav::Format("%i.%i.%i", v[0], v[1], v[2]);
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

void* CKavroApp::OpenLibrary(const std::string& path, std::string* why, int64_t* lastWrite) {
  return kav::OpenLibrary(path, why, lastWrite);
}

void* CKavroApp::OwnSymbol(void* library, const char* name) { return kav::OwnSymbol(library, name); }

void CKavroApp::LoadTestItems() {
  loadedItems.clear();
  itemNames.clear();
  itemVersions.clear();
  itemPaths.clear();
  itemLibraries_.clear();

  DIR* dir = opendir(libraryDir.c_str());
  if (dir == nullptr) {
    kav::Trace("Kavro: cannot list the plug-in folder %s: %s\n", libraryDir.c_str(), std::strerror(errno));
    return;
  }
  // Whoever may add or swap files in the folder decides what code the program runs,
  // as much as whoever may write a plug-in itself.
  std::string why;
  if (!kav::CheckLibraryFolder(libraryDir, &why)) {
    closedir(dir);
    kav::Trace("Kavro: plug-in folder %s refused: %s\n", libraryDir.c_str(), why.c_str());
    return;
  }
  // Directory order, like the original's search. The system's shared libraries
  // ("lib*.so") are no items and are not even opened.
  std::vector<std::string> files;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= 3 || !EndsWith(name, ".so")) continue;
    if (name.compare(0, 3, "lib") == 0) {
      kav::Trace("Kavro: %s skipped: a shared library of the system (lib*.so), not a test item\n",
                 kav::JoinPath(libraryDir, name).c_str());
      continue;
    }
    files.push_back(name);
  }
  closedir(dir);
  for (const std::string& file : files) LoadTestItemDll(file);
}

bool CKavroApp::LoadTestItemDll(const std::string& fileName) {
  const std::string path = kav::JoinPath(libraryDir, fileName);
  std::string why;
  int64_t lastWrite = 0;
  void* library = OpenLibrary(path, &why, &lastWrite);
  if (library == nullptr) {
    kav::Trace("Kavro: %s skipped: %s\n", path.c_str(), why.c_str());
    return false;
  }
  auto init = reinterpret_cast<InitTestItemFn>(OwnSymbol(library, "InitTestItem"));
  if (init == nullptr) {
    dlclose(library);  // no test item: nothing of it was used
    return false;
  }
  // The interface text comes from the framework the program itself links, so it cannot
  // tell a plug-in built against another framework layout: the descriptor's tag does.
  // Checked before any code of the item runs.
  auto describe = reinterpret_cast<kav::ModuleDescriptorFn>(OwnSymbol(library, KAV_MODULE_DESCRIPTOR_SYMBOL));
  const kav::ModuleHandle module = describe != nullptr ? describe() : nullptr;
  if (module == nullptr) {
    kav::Trace("Kavro: %s refused: no module descriptor, so no interface tag\n", path.c_str());
    dlclose(library);
    return false;
  }
  if (module->interfaceTag != kav::FrameworkInterfaceTag()) {
    kav::Trace("Kavro: %s refused: built against another framework layout\n", path.c_str());
    dlclose(library);
    return false;
  }

  TestItems* item = nullptr;
  char name[kNameLength + 1] = {};
  try {
    item = init();
    if (item == nullptr) {
      kav::Trace("Kavro: %s skipped: InitTestItem returned no item\n", path.c_str());
      return false;
    }
    KeepItem(item);
    char verification[kNameLength + 1] = {};
    item->GetVerificationString(verification, kNameLength);
    if (std::strcmp(verification, kav::kInterfaceText) != 0) {
      kav::Trace("Kavro: %s refused: interface text \"%s\"\n", path.c_str(), verification);
      return false;
    }
    item->ModuleHandle = module;
    item->GetName(name, kNameLength);
    name[kNameLength] = '\0';  // whatever the item copied, the name ends in the buffer
  } catch (...) {
    kav::Trace("Kavro: %s skipped: the item threw an exception\n", path.c_str());
    return false;
  }

  itemVersions.push_back(ItemVersionText(module, lastWrite));
  loadedItems.push_back(item);
  itemNames.push_back(name);
  itemPaths.push_back(path);
  itemLibraries_.push_back(library);
  return true;
}

bool CKavroApp::BindGpibLibrary(const std::string& name) {
  if (gpibLibrary != nullptr) {
    // The slots point into the library: they go with it.
    if (dlclose(gpibLibrary) != 0) {
      kav::Trace("Kavro: cannot release the GPIB library: %s\n", dlerror());
      return false;
    }
    gpibLibrary = nullptr;
    gpib = kav::GpibFunctions{};
  }
  const std::string path = kav::JoinPath(libraryDir, name + ".so");
  std::string why;
  gpibLibrary = OpenLibrary(path, &why);
  if (gpibLibrary == nullptr) {
    kav::Trace("Kavro: GPIB library %s not loaded: %s\n", path.c_str(), why.c_str());
    return false;
  }
  // All sixteen or none: a half-filled table would let the instrument code call into
  // whatever the slots held before.
  void* slots[16] = {};
  for (int i = 0; i < 16; ++i) {
    slots[i] = OwnSymbol(gpibLibrary, kav::kGpibEntryNames[i]);
    if (slots[i] == nullptr) {
      kav::Trace("Kavro: GPIB library %s lacks %s\n", path.c_str(), kav::kGpibEntryNames[i]);
      gpib = kav::GpibFunctions{};
      return false;
    }
  }
  kav::GpibFunctions table;
  table.SendIFC = reinterpret_cast<GPIB_SendIFC_Fn>(slots[0]);
  table.SetRWLS = reinterpret_cast<GPIB_SetRWLS_Fn>(slots[1]);
  table.ibdev = reinterpret_cast<GPIB_ibdev_Fn>(slots[2]);
  table.ThreadIbsta = reinterpret_cast<GPIB_ThreadIbsta_Fn>(slots[3]);
  table.ThreadIberr = reinterpret_cast<GPIB_ThreadIberr_Fn>(slots[4]);
  table.ThreadIbcntl = reinterpret_cast<GPIB_ThreadIbcntl_Fn>(slots[5]);
  table.ibconfig = reinterpret_cast<GPIB_ibconfig_Fn>(slots[6]);
  table.ibonl = reinterpret_cast<GPIB_ibonl_Fn>(slots[7]);
  table.ibrsp = reinterpret_cast<GPIB_ibrsp_Fn>(slots[8]);
  table.ibrd = reinterpret_cast<GPIB_ibrd_Fn>(slots[9]);
  table.ibwrt = reinterpret_cast<GPIB_ibwrt_Fn>(slots[10]);
  table.ibask = reinterpret_cast<GPIB_ibask_Fn>(slots[11]);
  table.FindLstn = reinterpret_cast<GPIB_FindLstn_Fn>(slots[12]);
  table.ibsta = reinterpret_cast<GPIB_ibsta_Fn>(slots[13]);
  table.ibcntl = reinterpret_cast<GPIB_ibcntl_Fn>(slots[14]);
  table.ibln = reinterpret_cast<GPIB_ibln_Fn>(slots[15]);
  // The answer wait is optional, and looked up here once rather than at every run start.
  // A wait that a stop cannot end would hold the stop up to the time-out: both or neither.
  table.WaitMessage = reinterpret_cast<GPIB_WaitMessage_Fn>(OwnSymbol(gpibLibrary, kav::kGpibWaitEntryNames[0]));
  table.AbortWait = reinterpret_cast<GPIB_AbortWait_Fn>(OwnSymbol(gpibLibrary, kav::kGpibWaitEntryNames[1]));
  if (table.WaitMessage == nullptr || table.AbortWait == nullptr) {
    table.WaitMessage = nullptr;
    table.AbortWait = nullptr;
  }
  gpib = table;
  return true;
}

void CKavroApp::BindGpibAtStartup() {
  gpibLibrary = nullptr;
  gpib = kav::GpibFunctions{};
  if (config->gpibCard == 2 && !BindGpibLibrary("GpibAccessAlt")) {
    kav::MessageBox(kav::app::AppString(IDS_GPIB_ALT_LOAD_FAILED), "Kavro", kav::MB_OK);
    config->gpibCard = 1;
  }
  if (config->gpibCard == 1 && !BindGpibLibrary("GpibAccess")) {
    kav::MessageBox(kav::app::AppString(IDS_GPIB_STD_LOAD_FAILED), "Kavro", kav::MB_OK);
    config->gpibCard = 0;
    config->gpibActive = 0;
  }
}

bool CKavroApp::SwitchGpibCard(int card) {
  if ((card != 1 && card != 2) || card == config->gpibCard) return true;  // an unchanged choice binds nothing
  config->gpibCard = card;
  if (BindGpibLibrary(card == 2 ? "GpibAccessAlt" : "GpibAccess")) return true;
  kav::MessageBox(kav::app::AppString(IDS_GPIB_LOAD_FAILED), "Kavro", kav::MB_OK);
  config->gpibCard = 0;
  config->gpibActive = 0;
  return false;
}
