// The step routines the measurement and call items share: answers, parts, waits, verdicts, stops.
#include "kav/ItemSteps.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>

#include "kav/Dialogs.h"
#include "kav/Numbers.h"
#include "kav/PathLossRecords.h"
#include "kav/Tick.h"

namespace kav {

namespace {

std::string Newest(const StringList& answers, int32_t count) {
  // The count is one-based: 3 picks answers[2]. A count of 0 or less, or one beyond the list,
  // gives an empty answer instead of an access outside it.
  if (count <= 0 || static_cast<size_t>(count) > answers.size()) return {};
  return answers[static_cast<size_t>(count) - 1];
}

const std::string& Empty() {
  // Static, because PartAt returns a reference that has to outlive the call.
  static const std::string empty;
  return empty;
}

}  // namespace

std::string NewestAnswer(const SubModuleLink& link) { return Newest(link.TesterAnswers, link.TesterAnswerCount); }

std::string WithoutQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '"') out.push_back(c);
  return out;
}

// The parts stay in the link, where the Part functions can read them until the next split.
size_t SplitNewestAnswer(SubModuleLink& link) {
  SubModuleLink::SeparateParts(link.AnswerParts, NewestAnswer(link));
  return link.AnswerParts.size();
}

// The reference points into the list itself, so it is good only until the list changes. An index
// past the end gives the shared empty text, which lets PartNumber and PartInt parse missing parts
// too.
const std::string& PartAt(const StringList& parts, size_t k) { return k < parts.size() ? parts[k] : Empty(); }
double PartNumber(const StringList& parts, size_t k) { return ParseDouble(PartAt(parts, k).c_str()); }
int32_t PartInt(const StringList& parts, size_t k) { return ParseInt(PartAt(parts, k).c_str()); }
bool PartIsNan(const StringList& parts, size_t k) { return k < parts.size() && parts[k] == "NAN"; }

// Looks only at how the text begins: blanks, one sign, then a digit or a point followed by a
// digit. "12 V" and "-.5" pass; "NAN", "INF", "-" and "." do not.
bool HoldsNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const auto digit = [text](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  return digit(i) || (i < text.size() && text[i] == '.' && digit(i + 1));
}

bool PartHoldsNumber(const StringList& parts, size_t k) { return k < parts.size() && HoldsNumber(parts[k]); }

namespace {
std::atomic<bool> g_atofReading{false};
}  // namespace

// Relaxed order is enough, since the flag stands alone and no other data is published through it.
void SetAtofReading(bool on) { g_atofReading.store(on, std::memory_order_relaxed); }
bool AtofReading() { return g_atofReading.load(std::memory_order_relaxed); }

// SCPI instruments send 9.9E37 for infinity and 9.91E37 for not a number. Testing the magnitude
// catches both, and negative infinity as well.
bool IsScpiNoValue(double value) { return std::fabs(value) >= 9.9e37; }
bool IsNoNumber(double value) { return !std::isfinite(value) || IsScpiNoValue(value); }

std::optional<double> ReadNumber(std::string_view text) {
  // In this mode only the exact text NAN counts as no reading. Any other text goes to the parser
  // even if it holds no number, and 9.91E37 passes as an ordinary value.
  if (AtofReading()) {
    if (text == "NAN") return std::nullopt;
    return ParseDouble(std::string(text).c_str());
  }
  if (!HoldsNumber(text)) return std::nullopt;
  const double value = ParseDouble(std::string(text).c_str());
  if (IsNoNumber(value)) return std::nullopt;
  return value;
}


std::optional<double> ReadPart(const StringList& parts, size_t k) {
  // A missing part reads as 0.0 in the atof mode and as no reading otherwise.
  if (k >= parts.size()) return AtofReading() ? std::optional<double>(0.0) : std::nullopt;
  return ReadNumber(parts[k]);
}

double KeptPart(const StringList& parts, size_t k) { return KeptReading(ReadPart(parts, k)); }

uint32_t TruncatedUInt32(double value) {
  // The bounds are those of the truncated value, and inside them negatives wrap: -1.0 gives
  // 4294967295 and -2147483648.9 gives 2147483648. NaN, infinities and anything further out give
  // 0.
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 4294967296.0) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(value));
}

void CopyToField(char* field, size_t size, std::string_view text) {
  if (field == nullptr || size == 0) return;
  // One byte is reserved for the terminator: a field of 10 takes at most 9 characters, and the
  // rest of it is zeroed.
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

bool IsSendableText(std::string_view text) { return text.find_first_of("'\";\r\n") == std::string_view::npos; }

double TickStamp() { return static_cast<double>(GetTickCount()); }

uint32_t MsSinceStamp(double stamp) {
  // A stamp from a file may hold anything; only a tick count (0 … 2^32 − 1) is meaningful.
  uint32_t from = 0;
  if (std::isfinite(stamp) && stamp >= 0.0 && stamp < 4294967296.0) from = static_cast<uint32_t>(stamp);
  // Unsigned subtraction survives the wrap of the tick count: from 4294967290 to 10 gives 16 ms.
  // An unusable stamp counts from 0.
  return GetTickCount() - from;
}

bool WaitOver(double stamp, double seconds) {
  // Strictly greater: a wait of 2 seconds is not over at 2000 ms but at 2001.
  return static_cast<double>(MsSinceStamp(stamp)) > seconds * 1000.0;
}

// Does not wait itself; it only leaves the delay and the repeat request in the link.
void PollAgain(SubModuleLink& link, int delayMs) {
  link.StepDelay = delayMs;
  link.StepResult = StepRepeat;
}

bool WithinLimits(LimitTest test, double value, double lower, double upper) {
  // Limits are inclusive, and a NaN value fails every test because its comparisons are false.
  // Magnitude ignores lower: an upper of 3 accepts -3 to 3.
  switch (test) {
    case LimitTest::Range:
      return lower <= value && value <= upper;
    case LimitTest::Magnitude:
      return value <= upper && -upper <= value;
    case LimitTest::Upper:
      return value <= upper;
    case LimitTest::Lower:
      return lower <= value;
  }
  return false;
}

void CountVerdict(SubModuleLink& link, bool passed) {
  if (passed)
    ++link.PassedCount;
  else
    ++link.FailedCount;
}

void RecordVerdict(SubModuleLink& link, bool passed, uint8_t& passedByte, uint8_t& executedByte) {
  passedByte = passed ? 1 : 0;
  executedByte = kExecuted;
  CountVerdict(link, passed);
}

bool JudgeValue(SubModuleLink& link, bool isNan, double value, LimitTest test, double lower, double upper,
                uint8_t& passedByte, uint8_t& executedByte) {
  // An invalid value raises only NanCount, neither the passed nor the failed count, and leaves
  // passedByte as it was.
  if (isNan) {
    executedByte = kExecutedInvalid;
    ++link.NanCount;
    return false;
  }
  const bool passed = WithinLimits(test, value, lower, upper);
  passedByte = passed ? 1 : 0;
  executedByte = kExecuted;
  CountVerdict(link, passed);
  return passed;
}

Verdict JudgeReading(SubModuleLink& link, std::optional<double> reading, double asJudged, LimitTest test,
                     double lower, double upper, uint8_t& passedByte, uint8_t& executedByte) {
  if (reading) {
    return JudgeValue(link, false, *reading, test, lower, upper, passedByte, executedByte) ? Verdict::Passed
                                                                                           : Verdict::Failed;
  }
  // Without a reading, asJudged decides: if it would pass, the result is Invalid, so a missing
  // value can never pass; if it breaks the limits, it counts as an ordinary failure. An asJudged
  // of 0.0 is Invalid for the range -1 to 1 but Failed for 1 to 5.
  if (WithinLimits(test, asJudged, lower, upper)) {
    JudgeValue(link, true, asJudged, test, lower, upper, passedByte, executedByte);
    return Verdict::Invalid;
  }
  JudgeValue(link, false, asJudged, test, lower, upper, passedByte, executedByte);
  return Verdict::Failed;
}

Verdict JudgeReading(SubModuleLink& link, std::optional<double> reading, LimitTest test, double lower, double upper,
                     uint8_t& passedByte, uint8_t& executedByte) {
  // With no asJudged from the caller, a missing reading is Invalid whatever the limits; the 0.0
  // values are mere fillers.
  if (reading) return JudgeReading(link, reading, 0.0, test, lower, upper, passedByte, executedByte);
  JudgeValue(link, true, 0.0, test, lower, upper, passedByte, executedByte);
  return Verdict::Invalid;
}

Verdict JudgePart(SubModuleLink& link, const StringList& parts, size_t k, LimitTest test, double lower, double upper,
                  uint8_t& passedByte, uint8_t& executedByte) {
  // PartNumber supplies the raw number behind a rejected reading. Outside the atof mode, 9.91E37
  // fails against an upper limit of 10, but is Invalid against a lower one.
  return JudgeReading(link, ReadPart(parts, k), PartNumber(parts, k), test, lower, upper, passedByte,
                      executedByte);
}

Verdict KeepAndJudgePart(SubModuleLink& link, const StringList& parts, size_t k, LimitTest test, double lower,
                         double upper, double& value, uint8_t& passedByte, uint8_t& executedByte) {
  value = KeptPart(parts, k);
  return JudgePart(link, parts, k, test, lower, upper, passedByte, executedByte);
}

Verdict RecordJudgement(SubModuleLink& link, bool passed, bool allRead, uint8_t& passedByte, uint8_t& executedByte) {
  // Only a pass is withheld when readings are missing; a failure stands, since the values that
  // were read already prove it.
  if (passed && !allRead) {
    executedByte = kExecutedInvalid;
    ++link.NanCount;
    return Verdict::Invalid;
  }
  RecordVerdict(link, passed, passedByte, executedByte);
  return passed ? Verdict::Passed : Verdict::Failed;
}

bool MatchWord(SubModuleLink& link, std::string_view word, char* field, size_t size, uint8_t& passedByte,
               uint8_t& executedByte) {
  CopyToField(field, size, word);
  // Compares the whole word, not the copy in the field, so a short field cannot change the
  // verdict.
  const bool passed = word == "MATC";
  passedByte = passed ? 1 : 0;
  CountVerdict(link, passed);
  executedByte = kExecuted;
  return passed;
}

void TakeCommonSettings(const void* block, double& attenuationIn, double& attenuationOut, int32_t* connector) {
  if (block == nullptr) return;
  CommonSettingsBlock settings;
  // Copied out, so the block needs no alignment, but it must hold a full CommonSettingsBlock.
  std::memcpy(&settings, block, sizeof settings);
  // Bit 0 covers both attenuations and bit 1 the connector. Flags of 2 set the connector alone,
  // and outputs without their bit keep the caller's values.
  if (settings.ValidFlags & 0x1) {
    attenuationIn = settings.AttenuationIn;
    attenuationOut = settings.AttenuationOut;
  }
  if (connector != nullptr && (settings.ValidFlags & 0x2)) *connector = settings.Connector;
}

int GsmSignallingGroup(int network) {
  static constexpr int kGroups[] = {SecAddrGSM400Sig, SecAddrGSM850Sig, SecAddrGSM900Sig, SecAddrGSM1800Sig,
                                    SecAddrGSM1900Sig};
  return network >= 0 && network < 5 ? kGroups[network] : -1;
}

bool IsGsmSignallingAddress(const SubModuleLink& link, int address, bool zeroAllowed) {
  if (address == 0) return zeroAllowed;
  // Negative table entries never match, and address 0 was settled above by zeroAllowed.
  for (int network = 0; network < 5; ++network)
    if (const int entry = link.SecAddressTable[GsmSignallingGroup(network)]; entry >= 0 && entry == address) return true;
  return false;
}

void StopItemWithText(SubModuleLink& link, const std::string& text) {
  MessageBox(text, "Kavro", MB_OK);
  link.ItemDone = true;
  link.StepResult = StepToTestEnd;
}

// On false the item has already been stopped with the message, so the caller only has to leave its
// step without setting another result.
bool InGsmSignallingGroup(SubModuleLink& link, ModuleHandle module, int stringId) {
  if (IsGsmSignallingAddress(link, link.CurrentSecAddress, false)) return true;
  StopItemWithMessage(link, module, stringId);
  return false;
}

void StopItemWithMessage(SubModuleLink& link, ModuleHandle module, int stringId) {
  StopItemWithText(link, LoadString(module, stringId));
}

}  // namespace kav
