// The result lines an item draws, one named function per kind of line (limits, value type, verdict).
#pragma once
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

// A heading, a graph's title or a condition that shows values an instrument gave, formatted like Format: a
// floating-point argument that is no number (IsNoNumber: an infinity, NaN, an SCPI code kept for a value the
// instrument did not give) shows as the word the value column shows for it, in place of its whole conversion.
KAV_API std::string FormatReadings(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A number judged against limits the tester gave as texts.
inline void ShowNumberTextLimits(SubModuleLink& link, const char* lower, const char* upper, double value,
                                 const char* unit, uint8_t verdict, uint8_t state) {
  link.ShowResult(lower, upper, value, unit, verdict, state);
}

}  // namespace kav
