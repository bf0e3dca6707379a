// What the measurement and call items do alike on their steps: the newest answer and its parts,
// waits against a tick kept in the block, verdicts counted in the context, and the item's stop with a message.
#pragma once
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include "kav/Export.h"
#include "kav/Format.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav {

// ---------------------------------------------------------------- answers

// The newest answer of the tester channel (element count − 1). A list with no answer yet, or a count
// that does not match the list, gives an empty text instead of reading outside the list.
KAV_API std::string NewestAnswer(const SubModuleLink& link);
// The text with every double-quote character removed (identities the tester quotes).
KAV_API std::string WithoutQuotes(std::string_view text);
// Splits the newest tester answer at ',' and ';' into `link.AnswerParts`; returns the number of parts.
KAV_API size_t SplitNewestAnswer(SubModuleLink& link);
// Part k of a split answer, or an empty text when there are fewer parts.
KAV_API const std::string& PartAt(const StringList& parts, size_t k);
// The number in part k read the way atof reads it: 0.0 for no number or a missing part, "1e999" +inf, "-1e999" −inf,
// an SCPI code as the number it is. It is the `asJudged` of an item whose rule reads the part so.
KAV_API double PartNumber(const StringList& parts, size_t k);
// The integer in part k read the way atoi reads it (0 for no number or a missing part).
KAV_API int32_t PartInt(const StringList& parts, size_t k);
// Whether part k is the tester's "NAN" (exactly; a missing part is not).
KAV_API bool PartIsNan(const StringList& parts, size_t k);
// Whether the text starts with a number as atof and atoi read one: blanks, a sign, then a digit, or a point and a
// digit. atof would also take "NAN" and "INF", and atoi reads a text without a number as 0: neither is a reading.
KAV_API bool HoldsNumber(std::string_view text);
// Whether part k holds a number so (a missing part does not).
KAV_API bool PartHoldsNumber(const StringList& parts, size_t k);
// The one reader of a value the instrument gave: the number a text starts with, or nothing when the
// text holds none ("NAN", "ERR", an empty or missing part) or the number is not finite ("-1e999"): such a
// value was never measured, and no item may judge it as if it had been.
KAV_API std::optional<double> ReadNumber(std::string_view text);
// The same for part k of a split answer (a missing part reads as nothing).
KAV_API std::optional<double> ReadPart(const StringList& parts, size_t k);
// Whether a number is one of the codes instruments speaking SCPI give for a value they do not have: 9.91E37 (not a
// number) and ±9.9E37 (infinity). No measurement comes near them, so anything from 9.9E37 on counts as such a code.
KAV_API bool IsScpiNoValue(double value);
// Whether a number is no measurement: not finite, or one of those codes. No report line shows such a number.
KAV_API bool IsNoNumber(double value);
// What a block keeps where a value the instrument gave no number for must still be kept as a number (a level,
// a distortion computed from it): the SCPI code for "not a number". Every file form keeps it as it is, where an
// infinity or a NaN would come back from a text file as 0, and every report line shows it as a value without one.
constexpr double kNoNumber = 9.91e37;
// What a block keeps of a value an answer gave: the reading, or kNoNumber where the instrument gave none. The
// verdict is judged on the part as the item's rule reads it (the 0 of a text, the −inf of "-1e999"); the kept
// value is what lines, graphs and exports show, so an unread value shows as none, never as that 0.
inline double KeptReading(const std::optional<double>& reading) { return reading.value_or(kNoNumber); }
KAV_API double KeptPart(const StringList& parts, size_t k);
// For the check that the kit never counts fewer failures than a plain atof reading would: while on, ReadNumber
// reads every text as atof does and only the exact "NAN" as nothing. Tests switch it; an item never does.
KAV_API void SetAtofReading(bool on);
KAV_API bool AtofReading();
// A number cut toward zero as a 32-bit field of a block keeps it (a negative one wraps as the
// signed value would), or 0 for no number or one outside −2^31 … 2^32 − 1, where the
// conversion would be undefined.
KAV_API uint32_t TruncatedUInt32(double value);
// A stored number (a double or an integer of a parameter or measurement block, a report, an INI) as the integer
// of type T that the code counts, indexes or addresses with: a double cut toward zero; a value below `lo` or above
// `hi` (infinities too) is that bound; NaN is `nan`. A stored value may hold any bit pattern, and a conversion of
// one outside T's range, or a sum that overflows, is undefined: sums and differences of stored integers are taken
// in int64_t and brought back through here, e.g. SaturatedInt<int32_t>(int64_t{channel} + offset).
template <std::integral T, class S>
  requires(std::is_arithmetic_v<S> && !std::is_same_v<S, bool>)
constexpr T SaturatedInt(S value, T lo, T hi, T nan) {
  if constexpr (std::is_floating_point_v<S>) {
    if (std::isnan(value)) return nan;
    // A value strictly between the bounds as doubles is one T holds (a bound rounded up, as 2^63 for int64_t's
    // top, still leaves none beyond), so the cast is defined; a bound not exact as a double is kept by the
    // integer comparison after it.
    if (value <= static_cast<S>(lo)) return lo;
    if (value >= static_cast<S>(hi)) return hi;
    const T cut = static_cast<T>(value);
    return cut < lo ? lo : cut > hi ? hi : cut;
  } else {
    if (std::cmp_less(value, lo)) return lo;
    if (std::cmp_greater(value, hi)) return hi;
    return static_cast<T>(value);
  }
}
// The same with NaN as 0, or as the bound nearest 0 where 0 lies outside [lo, hi].
template <std::integral T, class S>
  requires(std::is_arithmetic_v<S> && !std::is_same_v<S, bool>)
constexpr T SaturatedInt(S value, T lo, T hi) {
  return SaturatedInt<T>(value, lo, hi, lo > T{0} ? lo : hi < T{0} ? hi : T{0});
}
// The same over T's whole range, NaN as 0.
template <std::integral T, class S>
  requires(std::is_arithmetic_v<S> && !std::is_same_v<S, bool>)
constexpr T SaturatedInt(S value) {
  return SaturatedInt<T>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T{0});
}
// `text` cut to a char field of `size` bytes, always terminated, the rest zero-filled (the
// block is stored byte for byte, so no byte of an older, longer text may stay behind).
KAV_API void CopyToField(char* field, size_t size, std::string_view text);
template <size_t N>
void CopyToField(char (&field)[N], std::string_view text) { CopyToField(field, N, text); }
// Whether a text the operator enters (a key, a dialled number, a device address) may go to the
// tester inside a quoted command: a quote of either kind, ';', CR or LF would end the text or the
// command early and let the rest run as commands of its own.
KAV_API bool IsSendableText(std::string_view text);

// ---------------------------------------------------------------- waits

// The current tick count as the double an item keeps in its block ("Call Starting Time" and the like).
KAV_API double TickStamp();
// Milliseconds since a stamp kept as a double. The difference is taken on the 32-bit counter,
// so a wrap of the tick count between stamp and now changes nothing.
KAV_API uint32_t MsSinceStamp(double stamp);
// Whether more than `seconds` have passed since the stamp (at the limit the wait goes on).
KAV_API bool WaitOver(double stamp, double seconds);
// A wait that goes on: the sequencer runs the same step again after `delayMs`.
KAV_API void PollAgain(SubModuleLink& link, int delayMs);
// The bound of a wait that no notice on screen announces (a poll for a state the phone or instrument
// may never reach) where the item has no "Maximum Time" of its own. The slowest real devices (a
// registration after a cold start, a fading simulator settling, a long BER count) need a few minutes;
// ten minutes leaves them room and still frees an unattended line well within a shift's quarter hour.
constexpr double kSilentWaitLimitS = 600.0;
// Whether a silent wait begun at `stamp` has passed its bound (the item's own limit where it has one).
inline bool SilentWaitOver(double stamp, double limitS = kSilentWaitLimitS) { return WaitOver(stamp, limitS); }
// The shortest pause between two queries of one poll: a repeated query never floods the instrument.
constexpr int kMinPollPauseMs = 10;

// ---------------------------------------------------------------- verdicts

enum class LimitTest {
  Range,      // lower <= value <= upper
  Magnitude,  // -upper <= value <= upper (a negative limit passes nothing)
  Upper,      // value <= upper
  Lower,      // lower <= value
};
KAV_API bool WithinLimits(LimitTest test, double value, double lower, double upper);
// One verdict counted in the context: PassedCount or FailedCount + 1.
KAV_API void CountVerdict(SubModuleLink& link, bool passed);
// The verdict bytes of a measured value: a "Passed" byte and an "Executed" byte that holds
// 1 for a judged value and 0xFF for an invalid ("NAN") one.
constexpr uint8_t kExecuted = 1;
constexpr uint8_t kExecutedInvalid = 0xFF;
// A verdict without a value (a call set up, a handoff, a release): the "Passed" byte 1 or 0, the
// "Executed" byte kExecuted, and the verdict counted.
KAV_API void RecordVerdict(SubModuleLink& link, bool passed, uint8_t& passedByte, uint8_t& executedByte);
// Judges a value against its limits, stores the two bytes and counts the verdict; an invalid
// value (`isNan`) counts in NanCount and leaves the Passed byte as it was. Returns the verdict.
KAV_API bool JudgeValue(SubModuleLink& link, bool isNan, double value, LimitTest test, double lower, double upper,
                        uint8_t& passedByte, uint8_t& executedByte);
// How a value came out: judged passed or failed, or invalid (not measured, and not failed by the item's rule).
enum class Verdict { Passed, Failed, Invalid };
// `asJudged` of an item whose rule fails every value the instrument did not give: no limit holds it, so such a
// value is failed, never invalid (an invalid result does not fail the device unless the operator asks for it).
inline constexpr double kUnreadFails = std::numeric_limits<double>::quiet_NaN();
// The one judge of a value the instrument may not have given. A reading is judged against its limits.
// No reading: where the item's rule judges such a value as `asJudged` (0 in many items) and that fails,
// it stays failed; where it would pass, the value is invalid (Executed 0xFF, NanCount): a value that was
// never measured never passes.
KAV_API Verdict JudgeReading(SubModuleLink& link, std::optional<double> reading, double asJudged, LimitTest test,
                             double lower, double upper, uint8_t& passedByte, uint8_t& executedByte);
// No reading where the item's rule does not judge one: invalid.
KAV_API Verdict JudgeReading(SubModuleLink& link, std::optional<double> reading, LimitTest test, double lower,
                             double upper, uint8_t& passedByte, uint8_t& executedByte);
// Part k of the split answer judged as above, with no reading judged as the rule's atof reading of the part.
KAV_API Verdict JudgePart(SubModuleLink& link, const StringList& parts, size_t k, LimitTest test, double lower,
                          double upper, uint8_t& passedByte, uint8_t& executedByte);
// The same, with part k's kept value stored into `value` (KeptPart): the report shows what the tester gave.
KAV_API Verdict KeepAndJudgePart(SubModuleLink& link, const StringList& parts, size_t k, LimitTest test, double lower,
                                 double upper, double& value, uint8_t& passedByte, uint8_t& executedByte);
// A verdict the item's rule reached over several values of which some may be unread (a ratio judged against its
// channel limit or, failing that, through the carrier power; an error computed from a trace): the rule's outcome
// with the unread values taken as the rule takes them. A fail stays failed; a pass that rests on a value the
// instrument did not give is invalid (Executed 0xFF, NanCount). Returns the verdict.
KAV_API Verdict RecordJudgement(SubModuleLink& link, bool passed, bool allRead, uint8_t& passedByte,
                                uint8_t& executedByte);
// The tester's matching word ("MATC" when it found the measurement within its limits): the word
// goes into its char field, the verdict is "MATC" exactly, counted, and the Executed byte is 1.
// Returns the verdict.
KAV_API bool MatchWord(SubModuleLink& link, std::string_view word, char* field, size_t size, uint8_t& passedByte,
                       uint8_t& executedByte);
template <size_t N>
bool MatchWord(SubModuleLink& link, std::string_view word, char (&field)[N], uint8_t& passedByte, uint8_t& executedByte) {
  return MatchWord(link, word, field, N, passedByte, executedByte);
}

// ---------------------------------------------------------------- common settings

// CommonSettings: what the block of common settings (a CommonSettingsBlock, read byte-wise)
// marks valid goes into the item's fields: the attenuations (bit 0) and, for an item with a
// connector of its own (`connector` not null), the connector (bit 1). A null block changes nothing.
KAV_API void TakeCommonSettings(const void* block, double& attenuationIn, double& attenuationOut,
                                int32_t* connector = nullptr);

// ---------------------------------------------------------------- function groups and stops

// The GSM signalling function group of a "Network" value (0 GSM 400 … 4 GSM 1900), or -1 outside 0–4.
KAV_API int GsmSignallingGroup(int network);
// Whether `address` is 0 or the address of one of the five GSM signalling groups.
KAV_API bool IsGsmSignallingAddress(const SubModuleLink& link, int address, bool zeroAllowed = true);
// Step 0 of an item that works on a running GSM call: whether the current function group is a
// GSM signalling group (never 0); otherwise the item stops with string `stringId` of its module.
KAV_API bool InGsmSignallingGroup(SubModuleLink& link, ModuleHandle module, int stringId);
// The item's stop on an error: a message box with no caption and an OK button showing string
// `stringId` of the item's module, then ItemDone and StepResult 4 (go on at the test end).
KAV_API void StopItemWithMessage(SubModuleLink& link, ModuleHandle module, int stringId);
// The same with a text the item formatted itself.
KAV_API void StopItemWithText(SubModuleLink& link, const std::string& text);

}  // namespace kav
