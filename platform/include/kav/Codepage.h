// Windows-1252 <-> UTF-8: stored texts are 8-bit Windows-1252, Qt and XML want UTF-8.
#pragma once
#include <string>
#include <string_view>
#include "kav/Export.h"

namespace kav {

KAV_API std::string Cp1252ToUtf8(std::string_view text);
// Characters that Windows-1252 cannot hold become '?'; invalid UTF-8 bytes too.
KAV_API std::string Utf8ToCp1252(std::string_view text);

}  // namespace kav
