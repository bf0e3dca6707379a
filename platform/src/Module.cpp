// The language setting and the string lookup of module descriptors.
#include "kav/Module.h"
#include "kav/ModuleBitmaps.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kav {

namespace {

std::atomic<int> g_language{LangEnglish};

// "The system's language": the locale the environment gives for messages, in the
// order the C library looks at the variables.
int SystemLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') {
      return std::strncmp(value, "de", 2) == 0 ? LangGerman : LangEnglish;
    }
  }
  return LangEnglish;
}

}  // namespace

void SetLanguage(int language) {
  if (language != LangEnglish && language != LangGerman) language = SystemLanguage();
  g_language.store(language, std::memory_order_relaxed);
}

int GetLanguage() { return g_language.load(std::memory_order_relaxed); }

const char* FindString(ModuleHandle module, int id, int language) {
  if (module == nullptr || module->strings == nullptr || module->stringCount == 0) return nullptr;
  const StringEntry* begin = module->strings;
  const StringEntry* end = begin + module->stringCount;
  const StringEntry* it =
      std::lower_bound(begin, end, id, [](const StringEntry& entry, int key) { return entry.id < key; });
  if (it == end || it->id != id) return nullptr;
  // A text without a German translation (null) shows the English one; an empty German text shows as it is.
  if (language == LangGerman && it->german != nullptr) return it->german;
  return it->english != nullptr ? it->english : "";
}

int LoadString(ModuleHandle module, int id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const char* text = FindString(module, id, GetLanguage());
  if (text == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const size_t count = strnlen(text, static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text, count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

std::string LoadString(ModuleHandle module, int id) {
  const char* text = FindString(module, id, GetLanguage());
  return text != nullptr ? std::string(text) : std::string();
}

std::string ModuleBitmapPath(ModuleHandle module, int id, const std::string& resourceDir) {
  if (module == nullptr || module->bitmaps == nullptr) return {};
  for (size_t i = 0; i < module->bitmapCount; ++i) {
    const BitmapEntry& entry = module->bitmaps[i];
    if (entry.id != id || entry.file == nullptr || entry.file[0] == '\0') continue;
    const std::string file = entry.file;
    return file[0] == '/' || resourceDir.empty() ? file : resourceDir + "/" + file;
  }
  return {};
}

}  // namespace kav
