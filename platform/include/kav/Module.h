// Module descriptors: what each library exports in place of its resources (name, version, strings, bitmaps).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "kav/Export.h"

namespace kav {

// User-interface language: 1 English, 2 German. One setting for the whole process,
// read by every string lookup.
enum Language : int { LangEnglish = 1, LangGerman = 2 };
KAV_API void SetLanguage(int language);
KAV_API int GetLanguage();

struct StringEntry {
  int id;
  const char* english;  // Windows-1252
  const char* german;   // Windows-1252
};

struct BitmapEntry {
  int id;
  const char* file;  // file name of the bitmap, found in the library's resource folder
};

struct ModuleDescriptor {
  const char* name;              // library name without extension, e.g. "LoopFinish"
  uint16_t version[4];           // major, minor, release, build
  const StringEntry* strings;    // sorted by id
  size_t stringCount;
  const BitmapEntry* bitmaps;
  size_t bitmapCount;
  uint64_t interfaceTag;         // the framework layout the library was compiled against
};

// The module handle of the original: the item keeps it and loads its strings by it.
using ModuleHandle = const ModuleDescriptor*;

// Copies string `id` of `module` in the current language into `buffer` (at most
// size-1 characters, always terminated). Returns the number of characters copied,
// 0 when the module has no such string (the buffer then holds an empty text).
KAV_API int LoadString(ModuleHandle module, int id, char* buffer, int size);
KAV_API std::string LoadString(ModuleHandle module, int id);
// The same in a given language; falls back to English when the German text is empty.
KAV_API const char* FindString(ModuleHandle module, int id, int language);

// The symbol every library of the system exports for its descriptor.
#define KAV_MODULE_DESCRIPTOR_SYMBOL "KavModuleDescriptor"
using ModuleDescriptorFn = ModuleHandle (*)();

}  // namespace kav
