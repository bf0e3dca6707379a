// What the cdma2000 items with the auxiliary spectrum analyzer share: its commands and answers, its sweep points, the swept windows, the phone's transmit carrier and the configuration dialog with its presets, and their item frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "CdmaMeas.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::lumx {

// ---------------------------------------------------------------- the analyzer on the first auxiliary port

// The sequencer forgets the device name after every step, so each step that talks to the analyzer names it.
void NameAnalyzer(SubModuleLink& link, std::string_view deviceName);

// An analyzer command; they carry no function-group prefix.
template <class... Args>
void Analyzer(SubModuleLink& link, const char* format, Args... args) {
  if constexpr (sizeof...(Args) == 0) link.Aux1Commands.push_back(format);
  else link.Aux1Commands.push_back(Format(format, args...));
}

// The analyzer's newest answer, or false when its list holds none (a step evaluated without an answer
// then stores nothing instead of reading before the list).
bool NewestAnalyzerAnswer(const SubModuleLink& link, std::string& answer);

// The points of one sweep the analyzer model offers: the smaller model names itself "Lump" in its identity;
// any other identity, or none, is the larger one.
constexpr int32_t kSmallModelPoints = 8000;
constexpr int32_t kLargeModelPoints = 30000;
int32_t SweepPointsOf(std::string_view identity);
// A model an item tells apart by a name in its identity, and the points of its sweep.
struct ModelPoints {
  std::string_view name;
  int32_t points;
};
// The points of the first of `models` whose name the identity holds; any other identity is the larger model.
int32_t SweepPointsOf(std::string_view identity, std::span<const ModelPoints> models);

// ---------------------------------------------------------------- windows of a long sweep

// The most windows one range is swept in: beyond it a range is refused, since every window costs a sweep
// and the loop would run for days (or never end where the width vanishes beside the frequencies).
constexpr double kMaxWindows = 20000.0;

// Whether a range from `start` to `stop` can be swept in windows `span` wide: a width that is not a positive
// finite number would never reach the stop frequency, nor would one too narrow for the range.
bool WindowsFit(double start, double stop, double span);
// The first window: from `start`, `span` wide, cut at `stop`.
void FirstWindow(double start, double stop, double span, double& windowStart, double& windowStop);
// What follows a window whose next one would not move on (a width too small beside the frequencies).
enum class StuckWindow {
  Ends,          // it was the last window: the rest of the range is not swept
  TakesTheRest,  // the rest of the range up to the stop is swept as one last window
};
// After the window [windowStart, windowStop] was queued: true when it ends at `stop` (it was the last one);
// otherwise the next window, cut at `stop`.
bool AdvanceWindow(double stop, double span, double& windowStart, double& windowStop,
                   StuckWindow stuck = StuckWindow::Ends);

// ---------------------------------------------------------------- the phone's transmit carrier

// The phone's transmit carrier in MHz on RF channel `channel` of band class `bandClass`. Channels in the gaps
// of band classes 2 and 5 lie below the formula's base channel: the difference is taken signed, so the carrier
// lies below the band instead of wrapping to an absurd frequency. False outside band classes 0-10.
bool TransmitFrequency(int bandClass, uint32_t channel, double& mhz);

// ---------------------------------------------------------------- demo values

// A demo level drawn between `low` and `high` but never beyond `limit` (an upper limit), so that the demo's
// passed verdict holds whatever limit is configured; `strict` keeps it below a limit that fails when reached.
double DemoBelow(SubModuleLink& link, double low, double high, double limit, bool strict);

// ---------------------------------------------------------------- the configuration dialog

enum class Entry { Number, Whole, Text, Choice };

// One labelled control of the dialog, bound to a stored field by its key.
struct DialogRow {
  int groupId;  // a group box with this caption before the row (0: none)
  int labelId;  // the label before the control (0: none)
  int controlId;
  const char* key;
  Entry kind;
  int maxChars = 0;       // Text: at most this many characters (0: what the field holds)
  bool cut = false;       // Text: a longer text is cut to the field on OK
  bool matches = false;   // a number that takes part in the preset match: typing it re-matches
  bool ranged = false;    // Number: accepted only from `min` to `max`
  double min = 0, max = 0;
  std::span<const char* const> choices = {};  // Choice: the list's entries, stored as their position
  const char* format = nullptr;               // Number: how it is shown (null: all its digits)
};

// Presets of a dialog: a drop-down list whose entry 0 stands for values of the operator's own and whose
// further entries each write one row of `values` into the fields named by `keys`.
struct PresetTable {
  int listId;
  int groupId;
  int userDefinedId;
  std::span<const int> textIds;         // entries 1 up
  std::span<const char* const> keys;    // the fields each row sets, which are also those compared
  std::span<const double> values;       // row after row, keys.size() values each
  const char* listKey = nullptr;        // the field that stores the list's position (null: none)
  // Per row, a bit per key (bit k: keys[k]) for the fields matching compares (empty: all of them).
  std::span<const uint8_t> compared = {};
};

struct DialogSpec {
  int dialogId;
  int captionId;
  int pictureId;
  int bitmapId;
  const PresetTable* presets;  // null: none
  std::span<const DialogRow> rows;
  int cancelTextId = 0;  // the Cancel button's caption (0: the standard one)
};

// The dialog over a block whose fields `fields` describe. The list opens on the first preset whose values the
// block holds exactly, else on entry 0; picking a preset writes its row; typing a compared number re-matches
// once its text is a complete number (not empty, not a lone "-", not ending in the point, not only zeros after it).
dlg::DialogModel LumxDialog(ModuleHandle module, std::span<const Field> fields, const DialogSpec& spec);
// The list position (1 up) of the first preset the working copy holds exactly, else 0.
int MatchingPreset(const dlg::DialogSession& session, std::span<const Field> fields, const PresetTable& presets);

// The frame of an item whose configuration dialog is the analyzer dialog `dialog` over its fields `paramFields`.
template <class Params, class Meas, cdmameas::Takes takes>
class AnalyzerItem : public cdmameas::ItemFrame<Params, Meas, takes> {
public:
  AnalyzerItem(std::span<const Field> paramFields, std::span<const Field> measFields, int nameId, int descriptionId,
               const DialogSpec& dialog)
      : cdmameas::ItemFrame<Params, Meas, takes>(paramFields, measFields, nameId, descriptionId), dialog_(dialog) {}

  void ConfigureTest(void* initset) override {
    const dlg::DialogModel model = LumxDialog(this->ModuleHandle, this->paramFields_, dialog_);
    dlg::RunDialog(model, initset, sizeof(Params));
  }

private:
  const DialogSpec& dialog_;
};

}  // namespace kav::lumx
