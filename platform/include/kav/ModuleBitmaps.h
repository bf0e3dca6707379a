// Where a module's bitmaps lie: the file of a bitmap id, as the program finds it from its resource folder.
#pragma once
#include <string>
#include "kav/Export.h"
#include "kav/ModuleDescriptor.h"

namespace kav {

// The path of bitmap `id` of `module`: the file the module lists under that id, below `resourceDir`
// unless the file is absolute or no folder is given. Empty when the module lists no file under `id`.
KAV_API std::string ModuleBitmapPath(ModuleHandle module, int id, const std::string& resourceDir);

// The system's own icons a dialog shows by id (no module lists them; the window backend draws them).
enum StandardIcon : int {
  IDI_APPLICATION = 32512,
  IDI_HAND = 32513,
  IDI_QUESTION = 32514,
  IDI_EXCLAMATION = 32515,
  IDI_ASTERISK = 32516,
};
inline bool IsStandardIcon(int id) { return id >= IDI_APPLICATION && id <= IDI_ASTERISK; }

}  // namespace kav
