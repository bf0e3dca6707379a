// Heading and condition texts whose numbers may be ones the instrument never gave.
#include <cstring>
#include <string>

#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/TestItems.h"

namespace kav {

namespace {

constexpr const char* kFlagsAndWidth = "-+ #0123456789.";
constexpr const char* kLengths = "hlLqjzt";
constexpr const char* kConversions = "diouxXeEfFgGaAcs";

// One conversion with its flags, width and precision (the length modifier left out: the argument's own kind
// decides it) filled with one argument.
std::string Converted(const std::string& spec, char conversion, const ShownArgument& a) {
  using Kind = ShownArgument::Kind;
  const auto whole = [&a]() -> long long {
    if (a.kind == Kind::Signed) return a.whole;
    if (a.kind == Kind::Unsigned) return static_cast<long long>(a.natural);
    if (a.kind == Kind::Number) return SaturatedInt<long long>(a.number);
    return 0;
  };
  const auto number = [&a]() -> double {
    if (a.kind == Kind::Number) return a.number;
    if (a.kind == Kind::Signed) return static_cast<double>(a.whole);
    if (a.kind == Kind::Unsigned) return static_cast<double>(a.natural);
    return 0.0;
  };
  switch (conversion) {
    case 'd':
    case 'i':
      return Format((spec + "lld").c_str(), whole());
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      return Format((spec + "ll" + conversion).c_str(), static_cast<unsigned long long>(whole()));
    case 'c':
      return Format((spec + "c").c_str(), static_cast<int>(whole()));
    case 's':
      return Format((spec + "s").c_str(), a.kind == Kind::Text && a.text != nullptr ? a.text : "");
    default: {
      const double v = number();
      if (IsNoNumber(v)) return LoadString(FrameworkModule(), IDS_NAN);
      return Format((spec + conversion).c_str(), v);
    }
  }
}

}  // namespace

std::string ReportTextList(const char* format, const ShownArgument* arguments, size_t count) {
  std::string out;
  if (format == nullptr) return out;
  size_t next = 0;
  for (const char* c = format; *c != '\0';) {
    if (*c != '%') {
      out += *c++;
      continue;
    }
    if (c[1] == '%') {
      out += '%';
      c += 2;
      continue;
    }
    const char* at = c + 1;
    while (*at != '\0' && std::strchr(kFlagsAndWidth, *at) != nullptr) ++at;
    const std::string spec(c, static_cast<size_t>(at - c));
    while (*at != '\0' && std::strchr(kLengths, *at) != nullptr) ++at;
    if (*at == '\0' || std::strchr(kConversions, *at) == nullptr) {
      // No conversion this formatter knows (a '*' width, a pointer): the text stays as it stands.
      out.append(c, static_cast<size_t>(at - c));
      c = at;
      continue;
    }
    // A conversion without an argument left shows nothing rather than reading past the list.
    if (next < count) out += Converted(spec, *at, arguments[next++]);
    c = at + 1;
  }
  return out;
}

}  // namespace kav
