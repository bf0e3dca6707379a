// Small text helpers on 8-bit strings: case folding as the stored files compare names (ASCII only, whatever the locale).
#pragma once
#include <string>
#include <string_view>
#include "kav/Export.h"

namespace kav {

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
KAV_API std::string LowerAscii(std::string_view text);
// Equal without regard to ASCII letter case; other bytes compare as they are.
KAV_API bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace kav
