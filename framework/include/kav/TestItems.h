// TestItems: the base class of every test item, and the interface text and tag that guard the plug-in interface.
#pragma once
#include <cstdint>
#include <string>
#include "kav/ExportData.h"
#include "kav/Export.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

class KAV_API TestItems {
public:
  TestItems() {}  // sets neither member: the program sets ModuleHandle, the item sets Link
  TestItems(const TestItems& other) = default;
  TestItems& operator=(const TestItems& other) = default;

  // Virtual operations in slot order. Blocks are untyped; the first argument of the
  // run-time operations is the SubModuleLink.
  virtual int32_t GetMeasDataSize(void* initset);
  virtual int32_t GetInitParamSize();
  virtual void GetName(char* buffer, int length);
  virtual void ConfigureTest(void* initset);
  virtual void LoadDefaults(void* initset);
  virtual void CommonSettings(void* initset, void* block);
  virtual bool ExecuteTest(void* link, void* initset);
  virtual bool EvaluateResult(void* link, void* initset, void* measset);
  virtual bool DemoResult(void* link, void* initset, void* measset);
  virtual bool DisplayResult(void* link, void* initset, void* measset, int part);
  virtual bool DisplayGraphic(void* link, void* initset, void* measset, int part);
  virtual const char* GetDescription(void* initset);
  virtual void LoadParameter(void* link, void* initset);
  virtual void SaveParameter(void* link, void* initset);
  virtual void LoadMeasdata(void* link, void* initset, void* measset);
  virtual void SaveMeasdata(void* link, void* initset, void* measset);
  virtual ~TestItems();

  // Copies "Q&N Pavix DLL Version 1.70" with strncpy semantics.
  void GetVerificationString(char* buffer, int length);
  void SeparateParts(kav::StringList* parts, std::string* text);
  // Whether path-loss values come from the phone tables (asks the main window).
  bool AttTakenFromTable(bool ownValues);

  kav::ModuleHandle ModuleHandle;
  SubModuleLink* Link;
};

namespace kav {

constexpr const char* kInterfaceText = "Q&N Pavix DLL Version 1.70";

// A tag of the framework's layout as the including code was compiled: every plug-in
// carries the value of the headers it was built with (in its module descriptor),
// and the loader refuses one whose tag differs from the program's own. The
// interface text alone checks nothing, since it comes from the framework itself.
constexpr uint64_t kFrameworkInterfaceVersion = 1;
constexpr uint64_t InterfaceTag() {
  uint64_t h = 1469598103934665603ull;
  const uint64_t parts[] = {kFrameworkInterfaceVersion, sizeof(SubModuleLink), sizeof(ReportCanvas),
                            sizeof(TestItems),          sizeof(ExportData),    sizeof(TacAttenuationEntry),
                            sizeof(ShortcutAttenuationEntry), sizeof(C2kAttenuationEntry), sizeof(graphaxis),
                            sizeof(std::string),        sizeof(StringList)};
  for (uint64_t p : parts) {
    h ^= p;
    h *= 1099511628211ull;
  }
  return h;
}

// The framework library's own value, for the loader's comparison.
KAV_API uint64_t FrameworkInterfaceTag();
// The framework's module descriptor (its six report words in English and German).
KAV_API ModuleHandle FrameworkModule();

}  // namespace kav

// Report words of the framework's string table.
enum : int { IDS_NOT_PERFORMED = 27, IDS_PASSED = 28, IDS_FAILED = 29, IDS_INVALID = 30, IDS_ANNEX = 37, IDS_NAN = 55 };
