// The AMPS frequency response items' dB-ratio rule, tone judging, bar graph with its limit staircases and limits swap.
#include "ToneResponse.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AmpsCommon.h"
#include "Amps.ids.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"

namespace kav::amps {

// Turns tone readings into decibels, verdicts, report lines and a graph, and builds the dialog
// parts that set their limits. For a single tone, SingleToneOfStep maps the run's step to a tone,
// DbRatio gives an optional response, JudgeTone stores it with its verdict, and SingleToneLines
// prints it later. The multitone takes all its values from one split answer in JudgeMultiTones,
// and ShowResponseGraph draws such an array against its plan. Nothing is kept here between calls:
// results go into the caller's blocks.
std::optional<double> DbRatio(std::optional<double> value, double reference) {
  // The negated comparisons also turn away NaN, for which every ordered comparison is false.
  if (!value || !(*value > 0.0) || !(reference > 0.0) || IsNoNumber(*value) || IsNoNumber(reference))
    return std::nullopt;
  // A value of 200 over a reference of 100 gives 20·log10(2), about 6.02 dB; equal values give 0
  // dB.
  const double db = 20.0 * std::log10(*value / reference);
  // Two positive numbers can still divide to infinity or underflow to 0, whose logarithm is minus
  // infinity.
  if (!std::isfinite(db)) return std::nullopt;
  return db;
}

bool JudgeTone(SubModuleLink& link, std::optional<double> response, bool read, const TonePlan& plan,
               ToneResult& result) {
  result.Value = response ? *response : NoRatio(read);
  // The presence test comes first: it guards the dereference, and makes a missing response fail
  // even where the limits would admit the stored substitute.
  const bool passed = response.has_value() && WithinLimits(LimitTest::Range, *response, plan.Lower, plan.Upper);
  RecordVerdict(link, passed, result.Passed, result.Executed);
  return passed;
}

void DemoTone(SubModuleLink& link, const TonePlan& plan, ToneResult& result) {
  DemoResultWithin(link, plan.Lower, plan.Upper, result.Value, result.Passed, result.Executed);
}

std::optional<int> SingleToneOfStep(int step, int firstStep, bool singleSelected, uint32_t selectedTones) {
  // The range check also keeps the shift below within bits 0 to 7. With firstStep 4, step 6 is
  // tone 2 and needs mask bit 4; step 12 is already past the last tone.
  if (!singleSelected || step < firstStep || step >= firstStep + kSingleTones) return std::nullopt;
  const int k = step - firstStep;
  if ((selectedTones & (1u << k)) == 0) return std::nullopt;
  return k;
}

bool JudgeMultiTones(SubModuleLink& link, const StringList& parts, const TonePlan (&plan)[kMultiTones],
                     double (&values)[kMultiTones], uint8_t& passed, uint8_t& executed,
                     bool (*lowerJudged)(int index)) {
  // A tone the tester did not give is kept as no number (its graph shows no bar) and fails the multitone result:
  // the AMPS items have no invalid results.
  bool all = true;
  bool allRead = true;
  // The loop runs on after a failure, so all twenty values are stored for the graph whatever the
  // verdict.
  for (int i = 0; i < kMultiTones; ++i) {
    const std::optional<double> value = ReadPart(parts, static_cast<size_t>(i));
    values[i] = KeptReading(value);
    if (!value) {
      allRead = false;
      continue;
    }
    // Without a predicate every lower limit counts.
    const bool lower = lowerJudged == nullptr || lowerJudged(i);
    // Values on a limit pass. With limits -3 and 1, a reading of -10 fails only where the lower
    // limit is judged, while 1.5 fails either way.
    if (*value > plan[i].Upper || (lower && *value < plan[i].Lower)) all = false;
  }
  const bool allPassed = all && allRead;
  RecordVerdict(link, allPassed, passed, executed);
  return allPassed;
}

namespace {

// One staircase: the limit of tone i spans x = i to i + 1, steps joining neighbours.
void DrawStaircase(SubModuleLink& link, Rect& plot, graphaxis& x, graphaxis& y, const TonePlan* plan, int first,
                   int last, bool upper) {
  // A range that is reversed or leaves the plan draws nothing, which keeps the plan's indexing in
  // bounds.
  if (first < 0 || last >= kMultiTones || first > last) return;
  ReportSurface& dc = *link.Canvas.ReportDC;
  bool started = false;
  for (int i = first; i <= last; ++i) {
    // A limit beyond the axis is drawn along the plot's edge. The clamp needs y.min not above
    // y.max.
    const double limit = std::clamp(upper ? plan[i].Upper : plan[i].Lower, y.min, y.max);
    // Tone 3 ends at x = 4 and tone 4 starts there at its own limit, so the line between those two
    // points is the vertical step.
    for (int edge = 0; edge < 2; ++edge) {
      int px = 0, py = 0;
      link.GetCoordinate(plot, static_cast<double>(i + edge), limit, px, py, &x, &y);
      if (!started) {
        dc.MoveTo(px, py);
        started = true;
      } else {
        dc.LineTo(px, py);
      }
    }
  }
}

}  // namespace

void ShowResponseGraph(SubModuleLink& link, const ResponseGraph& graph) {
  graphaxis y{graph.yMin, graph.yMax, 5.0, "%3.1f"};
  // The axis runs from 0 to 20, one unit per tone, to match the staircases' x values.
  graphaxis x{0.0, static_cast<double>(kMultiTones), 1.0, ""};
  StringList labels;
  for (int i = 0; i < kMultiTones; ++i) labels.push_back(Format("%3.0f", graph.plan[i].Frequency));
  Rect plot;
  if (!link.ShowBarGraphic(plot, 20, &y, graph.values, kMultiTones, &labels, graph.title.c_str(),
                           graph.subtitle.c_str()))
    return;
  if (link.Canvas.ExportMode || link.Canvas.ReportDC == nullptr) return;
  // Integer division: 96 pixels per inch give a width of 1, 600 give 6.
  const Pen maskPen{PenStyle::Solid, link.Canvas.PixelsPerInch / 90, Rgb(128, 0, 0)};
  const Pen old = link.Canvas.ReportDC->SelectPen(maskPen);
  DrawStaircase(link, plot, x, y, graph.plan, graph.upperFirst, graph.upperLast, true);
  DrawStaircase(link, plot, x, y, graph.plan, graph.lowerFirst, graph.lowerLast, false);
  // The former pen goes back before maskPen leaves scope, so the surface is not left with a pen
  // that is gone.
  link.Canvas.ReportDC->SelectPen(old);
}

std::string ReferenceHeading(ModuleHandle module, const ReferenceTexts& texts, bool measured, double voltage) {
  // A reference the tester gave no number for shows as the one not measured.
  measured = measured && !IsNoNumber(voltage);
  return measured ? Format(LoadString(module, texts.measured).c_str(), voltage) : LoadString(module, texts.missing);
}

std::string ResponseSubtitle(ModuleHandle module, const ReferenceTexts& texts, const VoiceChannel& voice, bool measured,
                             double voltage) {
  const int channel = static_cast<int>(voice.channel), vmac = static_cast<int>(voice.vmac);
  const int scc = static_cast<int>(voice.scc);
  measured = measured && !IsNoNumber(voltage);
  // The arguments' order is fixed, so both strings must hold their conversions in this order, the
  // voltage last and only in the measured one.
  return measured ? Format(LoadString(module, texts.graphMeasured).c_str(), channel, vmac, voice.level, scc,
                           voice.attenuationIn, voice.attenuationOut, voltage)
                  : Format(LoadString(module, texts.graphMissing).c_str(), channel, vmac, voice.level, scc,
                           voice.attenuationIn, voice.attenuationOut);
}

bool SingleToneLines(SubModuleLink& link, ModuleHandle module, uint32_t selected, const TonePlan (&plan)[kSingleTones],
                     const ToneResult (&results)[kSingleTones], int firstNameId, int conditionId) {
  bool lines = false;
  for (int k = 0; k < kSingleTones; ++k) {
    // Unselected tones get no line, even if their result block still holds a value.
    if ((selected & (1u << k)) == 0) continue;
    const std::string condition = Format(LoadString(module, conditionId).c_str(), plan[k].Frequency);
    link.ShowTestName(module, firstNameId + k, condition.c_str(), nullptr);
    ShowNumberInRange(link, plan[k].Lower, plan[k].Upper, results[k].Value, "dB", results[k].Passed != 0,
                      results[k].Executed);
    lines = true;
  }
  return lines;
}

void SwapReversedLimits(dlg::DialogSession& session, long lowerOffset, long upperOffset) {
  const double lower = session.WorkingField<double>(lowerOffset);
  const double upper = session.WorkingField<double>(upperOffset);
  // Equal limits stay as they are, and so does a pair with a NaN. Limits of 3 and -3 become -3 and
  // 3.
  if (!(lower > upper)) return;
  session.SetWorkingField(lowerOffset, upper);
  session.SetWorkingField(upperOffset, lower);
}

namespace {
struct BandPassRange {
  int from, to;
};
// A row's position is the code its choice carries, from 0 for 0 to 250 up to 17 for 50 to 21000.
// Reordering rows would change what a stored index selects.
constexpr BandPassRange kBandPassRanges[] = {{0, 250},    {6, 250},     {50, 250},   {0, 3000},  {6, 3000},
                                             {50, 3000},  {300, 3000},  {0, 4000},   {6, 4000},  {50, 4000},
                                             {300, 4000}, {0, 15000},   {6, 15000},  {50, 15000}, {300, 15000},
                                             {0, 21000},  {6, 21000},   {50, 21000}};
}  // namespace

std::vector<dlg::Choice> BandPassChoices(ModuleHandle module) {
  const std::string format = LoadString(module, IDS_BANDPASS_CHOICE);
  std::vector<dlg::Choice> choices;
  int32_t code = 0;
  for (const auto& range : kBandPassRanges) choices.push_back({0, Format(format.c_str(), range.from, range.to), code++});
  return choices;
}

std::vector<dlg::Choice> WeightingChoices() {
  return {{IDS_WEIGHTING_CHOICE_OFF, {}, 0}, {IDS_WEIGHTING_CHOICE_CCITT, {}, 1}, {IDS_WEIGHTING_CHOICE_CMESSAGE, {}, 2}};
}

void SingleToneBlock(dlg::DialogModel& model, std::span<const Field> fields, size_t planOffset, size_t selectedOffset,
                     const ToneRowIds (&ids)[kSingleTones]) {
  constexpr int kStatic = -1;
  // A table: a row of each tone under the columns' heads, the unit of the limits under the table.
  constexpr int kHeader = 8;
  // Rows lie at 8 + 14 × (k + 1): the first at 22, the eighth at 120.
  constexpr int kRowPitch = 14;
  model.Group(kStatic, 0);
  model.Label(kStatic, 0).y = kHeader;
  model.Label(kStatic, IDS_ENABLE).y = kHeader;
  model.Label(kStatic, IDS_AT_FREQUENCY).y = kHeader;
  model.Label(kStatic, IDS_LOWER_LIMIT).y = kHeader;
  model.Label(kStatic, IDS_UPPER_LIMIT).y = kHeader;
  for (int k = 0; k < kSingleTones; ++k) {
    // Tone k's plan starts 24 × k bytes in: for k = 2 that is 48, with its upper limit at 64.
    const size_t at = planOffset + sizeof(TonePlan) * static_cast<size_t>(k);
    const int y = kHeader + kRowPitch * (k + 1);
    model.Label(kStatic, IDS_SINGLE_TONE_ROW1 + k).y = y;
    // All eight boxes bind to the same field, each to its own bit.
    model.Bit(ids[k].enable, 0, BindAt(fields, selectedOffset), 1u << k).y = y;
    model.Double(ids[k].frequency, BindAt(fields, at + offsetof(TonePlan, Frequency))).y = y;
    model.Double(ids[k].lower, BindAt(fields, at + offsetof(TonePlan, Lower))).y = y;
    model.Double(ids[k].upper, BindAt(fields, at + offsetof(TonePlan, Upper))).y = y;
  }
  model.Label(kStatic, IDS_UNIT_DB);
}

}  // namespace kav::amps
