// The result lines an item draws, one named function per kind of line (limits, value type, verdict), the texts of
// its headings and the curves of its graphs that the framework has no operation for.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include "kav/Export.h"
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

// A curve through the points (x[i], y[i]) into the plot area that ShowGraphicGrid drew with these axes, each y held
// to the y axis's range (the pen starts at the first point as it stands). A point whose x or y is no number (a value
// the instrument did not give) is no point of the curve: it breaks there and goes on from the next point, never
// through a placeholder level.
KAV_API void ShowGraphicPath(SubModuleLink& link, kav::Rect& plot, const double* x, const double* y, int n,
                             graphaxis* xAxis, graphaxis* yAxis);

// One argument of ReportText, as the conversion it fills takes it.
struct ShownArgument {
  enum class Kind { Signed, Unsigned, Number, Text };
  Kind kind = Kind::Text;
  long long whole = 0;
  unsigned long long natural = 0;
  double number = 0.0;
  const char* text = nullptr;

  template <std::signed_integral T>
  ShownArgument(T v) : kind(Kind::Signed), whole(v) {}
  template <std::unsigned_integral T>
  ShownArgument(T v) : kind(Kind::Unsigned), natural(v) {}
  template <std::floating_point T>
  ShownArgument(T v) : kind(Kind::Number), number(static_cast<double>(v)) {}
  ShownArgument(const char* v) : kind(Kind::Text), text(v) {}
};
// A heading, subtitle or condition text formatted as Format formats it, except that a number argument that is no
// number (IsNoNumber: a value the instrument did not give, kept as kNoNumber, an infinity) shows as the report's
// word for a value without one, never as "inf" or a 38-digit number. The formats are the string tables' own.
KAV_API std::string ReportTextList(const char* format, const ShownArgument* arguments, size_t count);
template <class... Args>
std::string ReportText(const char* format, Args... args) {
  if constexpr (sizeof...(Args) == 0) {
    return ReportTextList(format, nullptr, 0);
  } else {
    const ShownArgument list[] = {ShownArgument(args)...};
    return ReportTextList(format, list, sizeof...(Args));
  }
}

}  // namespace kav
