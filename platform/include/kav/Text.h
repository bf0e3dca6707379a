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
// Whether `text` begins with `prefix`, ASCII letter case aside.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}
// The text without leading and trailing blanks and tabs (the INI files' and settings' blanks).
constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace kav
