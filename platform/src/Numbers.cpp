// Number texts read and written the way the stored files expect, in the "C" locale.
#include "kav/Numbers.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string_view>

#include "kav/Format.h"

namespace kav {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading blanks and one sign; returns where the digits start.
const char* SkipBlanksAndSign(const char* p, bool& negative) {
  while (IsBlank(*p)) ++p;
  negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  return p;
}

// The 32-bit conversion of the original runtime: digits accumulate modulo 2^32,
// so "4294967295" becomes -1 and reads back as 4294967295 when narrowed to unsigned.
int32_t ParseWrapped(const char* text) {
  if (text == nullptr) return 0;
  bool negative;
  const char* p = SkipBlanksAndSign(text, negative);
  uint32_t value = 0;
  while (IsDigit(*p)) {
    value = value * 10u + static_cast<uint32_t>(*p - '0');
    ++p;
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// The one numeric conversion in a DoubleToText format, or 0 when the format is not a
// single number conversion (then a double argument would not be safe to pass).
char NumericConversion(const char* fmt, bool& wide) {
  char conversion = 0;
  wide = false;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::string_view("-+ #0'").find(*p) != std::string_view::npos) ++p;
    while (IsDigit(*p)) ++p;
    if (*p == '.') {
      ++p;
      while (IsDigit(*p)) ++p;
    }
    bool l = false;
    while (*p == 'l' || *p == 'h') {
      l = l || *p == 'l';
      ++p;
    }
    if (*p == '\0' || conversion != 0) return 0;
    if (std::string_view("diouxXc").find(*p) != std::string_view::npos) {
      wide = l;
    } else if (std::string_view("fFeEgGaA").find(*p) == std::string_view::npos) {
      return 0;
    }
    conversion = *p;
  }
  return conversion;
}

}  // namespace

int32_t ParseInt(const char* text) { return ParseWrapped(text); }

int64_t ParseClamped(const char* text, int64_t lo, int64_t hi) {
  int64_t value = 0;
  if (text != nullptr) {
    bool negative;
    const char* p = SkipBlanksAndSign(text, negative);
    // Digits beyond what any range here needs only keep the value at its limit.
    constexpr int64_t kCap = INT64_MAX / 10 - 9;
    int64_t magnitude = 0;
    while (IsDigit(*p)) {
      if (magnitude < kCap) magnitude = magnitude * 10 + (*p - '0');
      ++p;
    }
    value = negative ? -magnitude : magnitude;
  }
  return value < lo ? lo : (value > hi ? hi : value);
}
int32_t ParseLong(const char* text) { return ParseWrapped(text); }

double ParseDouble(const char* text) {
  if (text == nullptr) return 0.0;
  bool negative;
  const char* start = SkipBlanksAndSign(text, negative);
  const char* p = start;
  size_t digits = 0;
  while (IsDigit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      p = e;
    }
  }
  // Only the validated prefix goes to the converter, so hexadecimal, "inf" and "nan"
  // forms can never slip through; the locale object keeps the point as separator.
  std::string number(start, p);
  double value = locale_t(CLocale()) != static_cast<locale_t>(0)
                     ? strtod_l(number.c_str(), nullptr, CLocale())
                     : std::strtod(number.c_str(), nullptr);
  return negative ? -value : value;
}

std::string DoubleToText(double value, const char* fmt) {
  bool wide = false;
  char conversion = fmt ? NumericConversion(fmt, wide) : 0;
  if (conversion == 0) return Format("%f", value);
  if (std::string_view("fFeEgGaA").find(conversion) != std::string_view::npos) return Format(fmt, value);
  // An integer conversion gets the value cut towards zero, clamped to the type.
  double t = std::isnan(value) ? 0.0 : std::trunc(value);
  if (wide) {
    long long v = t >= 9.2e18 ? 9223372036854775807LL : t <= -9.2e18 ? (-9223372036854775807LL - 1) : static_cast<long long>(t);
    return Format(fmt, v);
  }
  int v = t >= 2147483647.0 ? 2147483647 : t <= -2147483648.0 ? (-2147483647 - 1) : static_cast<int>(t);
  return Format(fmt, v);
}

}  // namespace kav
