// Module descriptors: what each library exports in place of its resources (name, version, strings, bitmaps).
// Kept apart from the lookups so that the generated descriptor of every plug-in compiles without <string>.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kav {

struct StringEntry {
  int id;
  const char* english;  // Windows-1252
  const char* german;   // Windows-1252; null where the text has no German translation (the English one shows)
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

// The symbol every library of the system exports for its descriptor.
#define KAV_MODULE_DESCRIPTOR_SYMBOL "KavModuleDescriptor"
using ModuleDescriptorFn = ModuleHandle (*)();

}  // namespace kav
