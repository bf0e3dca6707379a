// What the AMPS measurement items share: the voice-channel preparation of steps 0 to 9, the analyzer filter lists, the judging of the tester's values and the operator notices.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::amps {

// The settings the preparation brings the tester to, read from the item's block.
struct VoiceChannel {
  uint32_t channel = 0;
  int64_t vmac = 0;
  int64_t scc = 0;
  double level = 0.0;        // dBm
  double attenuationIn = 0.0;   // dB
  double attenuationOut = 0.0;  // dB
};

// The last step of the preparation; an item's own steps start after it.
constexpr int kLastPreparationStep = 9;

// Steps 0 to 9 of every measurement item. Each returns false for a step above 9, which the item handles.
// Step 0 goes on only on the AMPS signalling group (never on no group or on a group the tester lacks);
// step 1 takes the connector the tester reports into `connector`; step 2 stops unless the call is
// established; steps 3, 5 and 7 leave out the setting that already matches.
bool PrepareExecute(SubModuleLink& link, ModuleHandle module, const VoiceChannel& voice, int32_t connector);
bool PrepareEvaluate(SubModuleLink& link, ModuleHandle module, const VoiceChannel& voice, int32_t& connector);
// The demo takes the second connector and skips nothing.
bool PrepareDemo(SubModuleLink& link, int32_t& connector);

// The analyzer filters: band-pass index 0 to 17, weighting 0 to 2. An index off its list gives an
// empty token and no text (string id 0).
std::string BandPassToken(int32_t index);
std::string WeightingToken(int32_t index);
int BandPassTextId(int32_t index);
int WeightingTextId(int32_t index);

// Part k of the split answer times `scale` (a unit's change), read by the kit's one reader: a missing part,
// "NAN" or no number stays nothing.
std::optional<double> PartValue(const StringList& parts, size_t k, double scale);

// Judges one result of the tester: the value (`scale` times the part, no number when there is none) and its
// verdict bytes are stored, the verdict counted. A value that is missing or no number is kept as none and fails:
// the AMPS items have no invalid results. Returns whether it passed.
bool JudgeResult(SubModuleLink& link, std::optional<double> part, double scale, LimitTest test, double lower,
                 double upper, double& value, uint8_t& passedByte, uint8_t& executedByte);
// The demo's value of a result, drawn within its limits: passed and counted.
void DemoResultWithin(SubModuleLink& link, double lower, double upper, double& value, uint8_t& passedByte,
                      uint8_t& executedByte);

// The operator notices of the main window (picture 1 power, 2 call from the phone, 3 answer the call).
constexpr LPARAM kPicturePower = 1;
constexpr LPARAM kPictureOriginate = 2;
constexpr LPARAM kPictureAnswer = 3;
void ShowNotice(const std::string& text, LPARAM picture);
void HideNotice();

// The audio analyzer's range: automatic, or the manual maximum (V) and manual mode.
void QueueAnalyzerRange(SubModuleLink& link, bool autoranging, double manualLevel);
// The receiver test's audio analyzer: its range, then its band-pass and weighting filters.
void QueueRxAnalyzer(SubModuleLink& link, bool autoranging, double manualLevel, int32_t bandPass, int32_t weighting);

// The transmitter items' analyzer filters of the level search and of the modulation reads.
void QueueTxFilters(SubModuleLink& link, int32_t bandPass, int32_t weighting);
// The transmitter items' level search at 1004 Hz from `startLevel` (mV) toward `target` within `tolerance` (kHz), and
// its read. Its answer: carrier frequency error (Hz), a part not used, the deviation reached (Hz), RF power (dBm) and
// the AF level found (V).
void QueueLevelSearch(SubModuleLink& link, double startLevel, double target, double tolerance);
constexpr size_t kSearchError = 0, kSearchDeviation = 2, kSearchPower = 3, kSearchLevel = 4, kSearchParts = 5;
// The receiver items' modulation generator at `frequency` (Hz) and `deviation` (Hz), started before the next read.
void QueueModGen(SubModuleLink& link, double frequency, double deviation);

// A command of the current function group: the format's first conversion takes its address.
template <class... Args>
void Queue(SubModuleLink& link, const char* format, Args... args) {
  link.TesterCommands.push_back(Format(format, link.CurrentSecAddress, args...));
}

}  // namespace kav::amps
