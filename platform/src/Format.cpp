// Bounded printf-style formatting in the "C" locale, whatever locale the process runs in.
#include "kav/Format.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace kav {
namespace {

locale_t CLocale() {
  // Created once and kept for the life of the process; newlocale is thread-safe and
  // the static initialisation is too.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread to the "C" locale for the lifetime of the object.
class CLocaleScope {
public:
  CLocaleScope() {
    locale_t c = CLocale();
    if (c != static_cast<locale_t>(0)) previous_ = uselocale(c);
  }
  ~CLocaleScope() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
  locale_t previous_ = static_cast<locale_t>(0);
};

int FormatToV(char* buffer, size_t size, const char* fmt, va_list args) {
  if (fmt == nullptr) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  int n;
  {
    CLocaleScope scope;
    n = vsnprintf(size > 0 ? buffer : nullptr, size, fmt, args);
  }
  if (n < 0) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return n;
}

}  // namespace

std::string FormatV(const char* fmt, va_list args) {
  if (fmt == nullptr) return {};
  char stack[512];
  va_list copy;
  va_copy(copy, args);
  int n = FormatToV(stack, sizeof stack, fmt, copy);
  va_end(copy);
  if (n < static_cast<int>(sizeof stack)) return std::string(stack, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  va_copy(copy, args);
  int m = FormatToV(out.data(), out.size(), fmt, copy);
  va_end(copy);
  out.resize(static_cast<size_t>(m < n ? m : n));
  return out;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = FormatV(fmt, args);
  va_end(args);
  return out;
}

int FormatTo(char* buffer, size_t size, const char* fmt, ...) {
  if (buffer == nullptr) size = 0;
  va_list args;
  va_start(args, fmt);
  int n = FormatToV(buffer, size, fmt, args);
  va_end(args);
  return n;
}

void CopyText(char* buffer, size_t size, const char* text) {
  if (buffer == nullptr || size == 0) return;
  if (text == nullptr) {
    buffer[0] = '\0';
    return;
  }
  size_t len = strnlen(text, size - 1);
  std::memmove(buffer, text, len);
  buffer[len] = '\0';
}

}  // namespace kav
