// Small text helpers on 8-bit strings.
#include "kav/Text.h"

namespace kav {

// Folds case one byte at a time through the char overload of LowerAscii, so EqualNoCase compares
// without building lowered copies.
std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace kav
