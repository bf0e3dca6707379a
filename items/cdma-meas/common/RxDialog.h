// The configuration dialog of the receiver tests: the list of predefined tests and the groups of edits every such dialog lays out alike.
#pragma once
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/ItemKit.h"

namespace kav::cdmameas {

// The ids under which every receiver test's string table holds the dialog's shared labels.
enum RxDialogText : int {
  kTextGroupPredefined = 101,
  kTextGroupPhysical = 102,
  kTextRfChannel = 103,
  kTextLevelDbm = 104,
  kTextGroupFundamental = 105,
  kTextChannel = 106,
  kTextLevelDb = 107,
  kTextFrameOffset = 108,
  kTextGroupParameter = 109,
  kTextPnOffset = 110,
  kTextGroupPilot = 111,
  kTextGroupAttenuations = 112,
  kTextInput = 113,
  kTextOutput = 114,
  kTextAveraging = 115,
  kTextConfidence = 116,
  kTextGroupUpper = 117,
  kTextFer = 118,
  kTextGroupGenerator = 119,
  kTextCwOffset = 120,
  kTextCwLevel = 121,
  kTextGeneratorAttenuation = 122,
  kTextAuxName = 123,
  kTextGroupDescription = 124,
  kTextCancel = 125,
  kTextUserDefined = 126,
};

// The list of predefined tests.
constexpr int kPredefinedList = 26004;

using DialogAction = std::function<void(dlg::DialogSession&)>;

// How the PN offset is typed: a whole number; a decimal number stored cut toward zero into the whole-number field;
// or a decimal number into a decimal field.
enum class PnEntry { Whole, WholeOfDecimal, Real };

// How a text edit treats a text longer than its field holds: refused on OK, or taken and cut to the field.
enum class TextEntry { UpToField, CutToField };

// The list texts of the first `shown` predefined tests of a table whose entries name their text as `textId`.
template <class Preset, size_t N>
std::vector<int> PresetTexts(const Preset (&presets)[N], size_t shown = N) {
  std::vector<int> texts;
  for (size_t i = 0; i < shown && i < N; ++i) texts.push_back(presets[i].textId);
  return texts;
}

// A selection of the list that selects the first test the working copy of `t` holds.
DialogAction MatchPreset(const RxPresetTable& t);

// Declares a receiver test's dialog part by part, in the order the item calls them.
class RxDialog {
public:
  // `fields` bind the edits by key; `match` selects the list entry the working copy holds (0 "User defined" when
  // none), when the dialog opens and after an edit that takes part in matching.
  RxDialog(dlg::DialogModel& model, std::span<const Field> fields, DialogAction match);

  // The picture and the frame of the predefined tests.
  void Opening(int pictureId, int bitmapId);
  // The list of `t`'s first `shown` tests; choosing one writes its values.
  dlg::Control& Presets(const RxPresetTable& t, size_t shown);
  // The list of the tests with these texts; the item writes the values of a chosen one.
  dlg::Control& List(const std::vector<int>& texts);

  // A labelled decimal edit; one that takes part in matching matches only once its text is a complete number, so
  // that a number being typed is not rewritten under the cursor.
  dlg::Control& Number(int labelId, int id, const char* key, bool matching);
  // A labelled whole-number edit.
  dlg::Control& Whole(int labelId, int id, const char* key);
  // The matching an edit that takes part runs after a change.
  DialogAction Matched(int id) const;

  // "Physical Channel" (RF channel and level) and "Fundamental Channel" (FCH channel, level and frame offset).
  void Channels();
  // "Parameter": the PN offset as `entry` says (not matched).
  dlg::Control& PnOffset(PnEntry entry);
  // "Pilot Channel": its level.
  void Pilot();
  // "Attenuations" with the averaging and the confidence level (85 to `confidenceMax` %), then "Upper Limit": the FER.
  void Limits(double confidenceMax);
  // The shared groups in their usual order: the channels, the PN offset, the pilot and the limits (the confidence
  // level up to 99.9 %).
  void Settings(PnEntry pn);
  // The generator's frame with its CW tone: the offset and the level, both matched.
  void ToneGroup(int offsetId, const char* offsetKey, int levelId, const char* levelKey);
  // The generator's output attenuation and its device name, whose length `name` rules.
  void Generator(int attenuationId, const char* attenuationKey, int nameId, const char* nameKey, TextEntry name);
  // "Description" (its length ruled by `description`), OK and Cancel; the list matches on opening.
  void Closing(TextEntry description);

private:
  dlg::DialogModel& model_;
  std::span<const Field> fields_;
  DialogAction match_;
};

}  // namespace kav::cdmameas
