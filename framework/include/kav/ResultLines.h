// The result lines an item draws, one named function per kind of line (limits, value type, verdict).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include "kav/Export.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/SubModuleLink.h"

namespace kav {

// A verdict byte that judges nothing: the value is shown grey, without a symbol.
constexpr uint8_t kNoVerdict = 0xFF;
// The state byte of a result: 0 not performed, 0xFF invalid ("NAN"), anything else measured.

// Passed or failed only: no limits, no value.
inline void ShowVerdict(SubModuleLink& link, bool passed, uint8_t state, const char* unit = "") {
  link.ShowResult(false, false, false, unit, static_cast<unsigned char>(passed ? 1 : 0), state);
}

// A number without limits; `verdict` 1 passed, 0 failed, kNoVerdict none.
inline void ShowNumber(SubModuleLink& link, double value, const char* unit, uint8_t verdict, uint8_t state) {
  link.ShowResult(false, false, value, unit, verdict, state);
}
// A number between two limits.
inline void ShowNumberInRange(SubModuleLink& link, double lower, double upper, double value, const char* unit,
                              uint8_t verdict, uint8_t state) {
  link.ShowResult(lower, upper, value, unit, verdict, state);
}
// A number with an upper limit only.
inline void ShowNumberAtMost(SubModuleLink& link, double upper, double value, const char* unit, uint8_t verdict,
                             uint8_t state) {
  link.ShowResult(false, upper, value, unit, verdict, state);
}
// A number with a lower limit only.
inline void ShowNumberAtLeast(SubModuleLink& link, double lower, double value, const char* unit, uint8_t verdict,
                              uint8_t state) {
  link.ShowResult(lower, false, value, unit, verdict, state);
}

// A whole number (counts, milliseconds, codes) without limits.
inline void ShowWhole(SubModuleLink& link, int32_t value, const char* unit, uint8_t verdict, uint8_t state) {
  link.ShowResult(false, false, static_cast<int>(value), unit, verdict, state);
}
inline void ShowWholeInRange(SubModuleLink& link, int32_t lower, int32_t upper, int32_t value, const char* unit,
                             uint8_t verdict, uint8_t state) {
  link.ShowResult(static_cast<int>(lower), static_cast<int>(upper), static_cast<int>(value), unit, verdict, state);
}
inline void ShowWholeAtMost(SubModuleLink& link, int32_t upper, int32_t value, const char* unit, uint8_t verdict,
                            uint8_t state) {
  link.ShowResult(false, static_cast<int>(upper), static_cast<int>(value), unit, verdict, state);
}
inline void ShowWholeAtLeast(SubModuleLink& link, int32_t lower, int32_t value, const char* unit, uint8_t verdict,
                             uint8_t state) {
  link.ShowResult(static_cast<int>(lower), false, static_cast<int>(value), unit, verdict, state);
}

// A number judged against limits the tester gave as texts.
inline void ShowNumberTextLimits(SubModuleLink& link, const char* lower, const char* upper, double value,
                                 const char* unit, uint8_t verdict, uint8_t state) {
  link.ShowResult(lower, upper, value, unit, verdict, state);
}

namespace detail {
// Where the conversion after `from` in a printf format starts (its '%', "%%" passed over as text) and ends (just
// past its conversion letter); npos for both when there is none.
KAV_API std::pair<size_t, size_t> NextConversion(std::string_view format, size_t from);
// Literal format text as printf writes it ("%%" as one '%').
KAV_API std::string FormatLiteral(std::string_view text);
// The word a result line shows for a value without a number.
KAV_API std::string NoNumberWord();
}  // namespace detail

// A text of the report that holds values (a heading, a test's condition, a graph's subtitle), formatted as Format
// formats it, where a double that is no number (IsNoNumber: a value the instrument did not give, kept so) shows as
// the word a result line shows for it in place of its conversion, never as "inf" or a 38-digit number. The format
// takes one argument per conversion (no '*' widths); arguments past the last conversion are not shown.
template <class... Args>
std::string ReportText(const char* format, Args... args) {
  static_assert(((std::is_arithmetic_v<Args> || std::is_pointer_v<Args>) && ...), "printf arguments only");
  const std::string_view f(format != nullptr ? format : "");
  std::string out;
  size_t at = 0;
  const auto one = [&](auto arg) {
    const auto [start, end] = detail::NextConversion(f, at);
    if (start == std::string_view::npos) return;
    if constexpr (std::is_floating_point_v<decltype(arg)>) {
      if (IsNoNumber(static_cast<double>(arg))) {
        out += detail::FormatLiteral(f.substr(at, start - at)) + detail::NoNumberWord();
        at = end;
        return;
      }
    }
    out += Format(std::string(f.substr(at, end - at)).c_str(), arg);
    at = end;
  };
  (one(args), ...);
  static_cast<void>(one);  // a format without values
  return out + detail::FormatLiteral(f.substr(at));
}

}  // namespace kav
