// What the AMPS frequency response items share: tone plans and their stored rows, the dB-ratio rule, the judging of tones, the multitone bar graph with its limit staircases, and the limits swap of their dialogs.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AmpsCommon.h"
#include "kav/DialogModel.h"
#include "kav/ItemSteps.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::amps {

constexpr int kSingleTones = 8;
constexpr int kMultiTones = 20;
// What a response is stored as when the tester gave both its voltages (or deviations) and they give no ratio (one
// not above 0). A response over a value the tester gave no number for is kept as no number (kNoNumber).
constexpr double kNoRatio = -999.99;
// What a response without a ratio is kept as: kNoRatio where both values were read, no number where one was not.
inline double NoRatio(bool read) { return read ? kNoRatio : kNoNumber; }

// One tone of a plan as the parameter blocks store it: frequency (Hz), then its response limits (dB).
struct TonePlan {
  double Frequency;
  double Lower;
  double Upper;
};
static_assert(sizeof(TonePlan) == 24);

// One judged tone as the measurement blocks store it.
struct ToneResult {
  double Value;  // dB
  uint8_t Passed;
  uint8_t Executed;
  uint8_t reserved[6];
};
static_assert(sizeof(ToneResult) == 16);
static_assert(offsetof(ToneResult, Executed) == 9);

#define KAV_AMPS_PLAN_KEYS(prefix, n) {prefix #n " Frequency", prefix #n " Lower Limit", prefix #n " Upper Limit"}
#define KAV_AMPS_RESULT_KEYS(prefix, n) {prefix #n, prefix #n " Passed", prefix #n " Executed"}

inline constexpr const char* kSinglePlanKeys[kSingleTones][3] = {
    KAV_AMPS_PLAN_KEYS("Single Tone", 1), KAV_AMPS_PLAN_KEYS("Single Tone", 2), KAV_AMPS_PLAN_KEYS("Single Tone", 3),
    KAV_AMPS_PLAN_KEYS("Single Tone", 4), KAV_AMPS_PLAN_KEYS("Single Tone", 5), KAV_AMPS_PLAN_KEYS("Single Tone", 6),
    KAV_AMPS_PLAN_KEYS("Single Tone", 7), KAV_AMPS_PLAN_KEYS("Single Tone", 8)};
inline constexpr const char* kMultiPlanKeys[kMultiTones][3] = {
    KAV_AMPS_PLAN_KEYS("Multi Tone", 1),  KAV_AMPS_PLAN_KEYS("Multi Tone", 2),  KAV_AMPS_PLAN_KEYS("Multi Tone", 3),
    KAV_AMPS_PLAN_KEYS("Multi Tone", 4),  KAV_AMPS_PLAN_KEYS("Multi Tone", 5),  KAV_AMPS_PLAN_KEYS("Multi Tone", 6),
    KAV_AMPS_PLAN_KEYS("Multi Tone", 7),  KAV_AMPS_PLAN_KEYS("Multi Tone", 8),  KAV_AMPS_PLAN_KEYS("Multi Tone", 9),
    KAV_AMPS_PLAN_KEYS("Multi Tone", 10), KAV_AMPS_PLAN_KEYS("Multi Tone", 11), KAV_AMPS_PLAN_KEYS("Multi Tone", 12),
    KAV_AMPS_PLAN_KEYS("Multi Tone", 13), KAV_AMPS_PLAN_KEYS("Multi Tone", 14), KAV_AMPS_PLAN_KEYS("Multi Tone", 15),
    KAV_AMPS_PLAN_KEYS("Multi Tone", 16), KAV_AMPS_PLAN_KEYS("Multi Tone", 17), KAV_AMPS_PLAN_KEYS("Multi Tone", 18),
    KAV_AMPS_PLAN_KEYS("Multi Tone", 19), KAV_AMPS_PLAN_KEYS("Multi Tone", 20)};
inline constexpr const char* kSingleResultKeys[kSingleTones][3] = {
    KAV_AMPS_RESULT_KEYS("Single Tone", 1), KAV_AMPS_RESULT_KEYS("Single Tone", 2),
    KAV_AMPS_RESULT_KEYS("Single Tone", 3), KAV_AMPS_RESULT_KEYS("Single Tone", 4),
    KAV_AMPS_RESULT_KEYS("Single Tone", 5), KAV_AMPS_RESULT_KEYS("Single Tone", 6),
    KAV_AMPS_RESULT_KEYS("Single Tone", 7), KAV_AMPS_RESULT_KEYS("Single Tone", 8)};

#undef KAV_AMPS_PLAN_KEYS
#undef KAV_AMPS_RESULT_KEYS

// The stored rows of a tone plan at `offset`: frequency, lower and upper limit, tone after tone.
template <size_t N>
constexpr std::array<Field, 3 * N> PlanRows(size_t offset, const char* const (&keys)[N][3],
                                            const TonePlan (&defaults)[N]) {
  std::array<Field, 3 * N> rows{};
  for (size_t i = 0; i < N; ++i) {
    const double values[3] = {defaults[i].Frequency, defaults[i].Lower, defaults[i].Upper};
    for (size_t k = 0; k < 3; ++k)
      rows[3 * i + k] = Field{keys[i][k], offset + sizeof(TonePlan) * i + sizeof(double) * k, ParamType::Double, 0,
                              values[k], nullptr, nullptr, 0.0};
  }
  return rows;
}

// The stored rows of the single-tone results at `offset`: value, verdict and state, tone after tone.
constexpr std::array<Field, 3 * kSingleTones> SingleResultRows(size_t offset) {
  std::array<Field, 3 * kSingleTones> rows{};
  for (size_t i = 0; i < kSingleTones; ++i) {
    const size_t at = offset + sizeof(ToneResult) * i;
    rows[3 * i] = Field{kSingleResultKeys[i][0], at, ParamType::Double, 0, 0.0, nullptr, nullptr, 0.0};
    rows[3 * i + 1] = Field{kSingleResultKeys[i][1], at + offsetof(ToneResult, Passed), ParamType::Bool, 0, 0.0,
                            nullptr, nullptr, 0.0};
    rows[3 * i + 2] = Field{kSingleResultKeys[i][2], at + offsetof(ToneResult, Executed), ParamType::Bool, 0, 0.0,
                            nullptr, nullptr, 0.0};
  }
  return rows;
}

// A response in dB: 20·log10(value / reference). Nothing when either is not above 0 (or no number, a reference
// kept as kNoNumber too): such a ratio does not exist and must never be judged.
std::optional<double> DbRatio(std::optional<double> value, double reference);

// Judges one tone's response against its plan: the value stored (NoRatio(read) when it has none, which
// fails; `read` whether the tester gave both values it rests on), its verdict and state bytes set, the verdict
// counted.
bool JudgeTone(SubModuleLink& link, std::optional<double> response, bool read, const TonePlan& plan,
               ToneResult& result);

// The demo's tone: a value within its plan's limits, passed and counted.
void DemoTone(SubModuleLink& link, const TonePlan& plan, ToneResult& result);

// The single tone (0-based) that step `step` measures when the tone steps start at `firstStep`: none outside them,
// with the single tones not selected, or for a tone whose bit `selectedTones` lacks.
std::optional<int> SingleToneOfStep(int step, int firstStep, bool singleSelected, uint32_t selectedTones);

// The twenty multitone values of the split answer, in dB, each judged against its plan; one verdict for
// all, counted once. `lowerJudged(i)` says whether the lower limit of multitone i (0-based) counts.
// A value that is "NAN" or no number is kept as no number (kNoNumber) and fails.
bool JudgeMultiTones(SubModuleLink& link, const StringList& parts, const TonePlan (&plan)[kMultiTones],
                     double (&values)[kMultiTones], uint8_t& passed, uint8_t& executed,
                     bool (*lowerJudged)(int index) = nullptr);

// The multitone bar graph: one bar a tone under its frequency, the upper limit staircase over the tones
// from `upperFirst`, the lower one over `lowerFirst` to `lowerLast` (0-based, inclusive). The staircases
// are drawn only after the grid was, never during an export, and never outside the plot.
struct ResponseGraph {
  double yMin, yMax;
  std::string title, subtitle;
  const double* values;  // kMultiTones of them
  const TonePlan* plan;  // kMultiTones of them
  int upperFirst, upperLast;
  int lowerFirst, lowerLast;
};
void ShowResponseGraph(SubModuleLink& link, const ResponseGraph& graph);

// The texts of a response item's reference (strings of its table): the heading with the 1004 Hz voltage (mV) once it
// was measured, else without it; the graph's subtitle likewise, after the voice channel and attenuations.
struct ReferenceTexts {
  int measured, missing;
  int graphMeasured, graphMissing;
};
std::string ReferenceHeading(ModuleHandle module, const ReferenceTexts& texts, bool measured, double voltage);
std::string ResponseSubtitle(ModuleHandle module, const ReferenceTexts& texts, const VoiceChannel& voice, bool measured,
                             double voltage);

// The report lines of the selected single tones (bit k of `selected` for tone k), tone k named by string
// `firstNameId` + k with its frequency in string `conditionId`; whether any was drawn.
bool SingleToneLines(SubModuleLink& link, ModuleHandle module, uint32_t selected, const TonePlan (&plan)[kSingleTones],
                     const ToneResult (&results)[kSingleTones], int firstNameId, int conditionId);

// For a limits dialog's button: after the sub-dialog closed with OK, a lower limit above its upper
// limit changes places with it in the working copy.
void SwapReversedLimits(dlg::DialogSession& session, long lowerOffset, long upperOffset);

// The analyzer's drop-down lists of the configuration dialogs, in index order.
std::vector<dlg::Choice> BandPassChoices(ModuleHandle module);
std::vector<dlg::Choice> WeightingChoices();

// The dialog ids of one single-tone row: its enable box, frequency, lower and upper limit.
struct ToneRowIds {
  int enable, frequency, lower, upper;
};
// The single-tone block: its headings, then a row per tone, the enable box on bit k - 1 of the field at
// `selectedOffset`, the tone's plan at `planOffset` of the block that `fields` describes.
void SingleToneBlock(dlg::DialogModel& model, std::span<const Field> fields, size_t planOffset, size_t selectedOffset,
                     const ToneRowIds (&ids)[kSingleTones]);

}  // namespace kav::amps
