// The language setting and the string lookups over module descriptors.
#pragma once
#include <string>
#include "kav/Export.h"
#include "kav/ModuleDescriptor.h"

namespace kav {

// User-interface language: 1 English, 2 German. One setting for the whole process,
// read by every string lookup.
enum Language : int { LangEnglish = 1, LangGerman = 2 };
KAV_API void SetLanguage(int language);
KAV_API int GetLanguage();

// Copies string `id` of `module` in the current language into `buffer` (at most
// size-1 characters, always terminated). Returns the number of characters copied,
// 0 when the module has no such string (the buffer then holds an empty text).
KAV_API int LoadString(ModuleHandle module, int id, char* buffer, int size);
KAV_API std::string LoadString(ModuleHandle module, int id);
// The same in a given language; falls back to English where the text has no German translation (an empty
// German text is one).
KAV_API const char* FindString(ModuleHandle module, int id, int language);

}  // namespace kav
