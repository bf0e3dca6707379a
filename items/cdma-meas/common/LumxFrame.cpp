// What the cdma2000 analyzer items share: analyzer answers, sweep points, windows, transmit carrier, demo levels and the preset dialog.
#include "LumxFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "RxTest.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"

namespace kav::lumx {

// Supplies cdma2000 measurement items with their analyzer link handling, sweep windows, carrier
// formula, demo levels and preset dialog. A long sweep passes WindowsFit first, then FirstWindow,
// then AdvanceWindow after every queued window until that returns true. In the dialog, choosing a
// list entry copies a preset row into the working fields, while opening it or typing a compared
// number searches the rows for one equal to those fields. Both directions number presets from 1
// and keep 0 for the operator's own values.
void NameAnalyzer(SubModuleLink& link, std::string_view deviceName) { link.Aux1DeviceName = std::string(deviceName); }

bool NewestAnalyzerAnswer(const SubModuleLink& link, std::string& answer) {
  const int32_t count = link.Aux1AnswerCount;
  // The count is kept apart from the list, so it is checked against the real size; testing for
  // zero or less first keeps a negative count out of the unsigned cast. On false, `answer` keeps
  // its old content.
  if (count <= 0 || static_cast<size_t>(count) > link.Aux1Answers.size()) return false;
  answer = link.Aux1Answers[static_cast<size_t>(count) - 1];
  return true;
}

int32_t SweepPointsOf(std::string_view identity) {
  constexpr ModelPoints kSmall[] = {{"Lump", kSmallModelPoints}};
  return SweepPointsOf(identity, kSmall);
}

int32_t SweepPointsOf(std::string_view identity, std::span<const ModelPoints> models) {
  // The name may stand anywhere in the identity and case counts. Where two names fit, the earlier
  // entry wins, so a longer name must precede one it contains.
  for (const ModelPoints& model : models)
    if (identity.find(model.name) != std::string_view::npos) return model.points;
  return kLargeModelPoints;
}

bool WindowsFit(double start, double stop, double span) {
  if (!std::isfinite(span) || span <= 0.0 || !std::isfinite(start) || !std::isfinite(stop)) return false;
  return (stop - start) / span <= kMaxWindows;
}

void FirstWindow(double start, double stop, double span, double& windowStart, double& windowStop) {
  windowStart = start;
  // std::min hands back `stop` itself for the last window, which lets AdvanceWindow test for the
  // end with an exact comparison.
  windowStop = std::min(windowStart + span, stop);
}

// With stop 250 and span 100, the window 100-200 becomes 200-250, and the next call returns true.
// Whenever it returns true the window is left unchanged.
bool AdvanceWindow(double stop, double span, double& windowStart, double& windowStop, StuckWindow stuck) {
  if (windowStop == stop) return true;
  double next = std::min(windowStop + span, stop);
  // Far above the width the sum can stay where it was: that window would be swept for ever.
  if (!(next > windowStop)) {
    if (stuck == StuckWindow::Ends) return true;
    next = stop;
  }
  // The old end must be taken as the new start before it is overwritten; this way neighbouring
  // windows share an edge and leave no gap.
  windowStart = windowStop;
  windowStop = next;
  return false;
}

bool TransmitFrequency(int bandClass, uint32_t channel, double& mhz) {
  const int64_t n = channel;
  // Returns true so that each case can set the carrier and report success in one statement; an
  // unknown band class leaves `mhz` untouched.
  const auto at = [&mhz, n](double base, double step, int64_t first) {
    mhz = base + step * static_cast<double>(n - first);
    return true;
  };
  switch (bandClass) {
    case 0: return at(825.0, 0.03, 0);
    case 1: return at(1850.0, 0.05, 0);
    // Channel 1000 gives 914.9875 MHz, while 1001 already uses the second base and gives 863.8125
    // MHz.
    case 2: return n <= 1000 ? at(889.9875, 0.025, 0) : at(871.9875, 0.025, 1328);
    case 3:
      if (n <= 799) return at(915.0, 0.0125, 0);
      if (n <= 1039) return at(898.0, 0.0125, 800);
      if (n <= 1199) return at(887.0, 0.0125, 1040);
      return at(893.0, 0.0125, 1200);
    case 4: return at(1750.0, 0.05, 0);
    case 5:
      if (n <= 300) return at(450.0, 0.025, 0);
      // Channel 400 lies 112 steps below the base channel 512: 411 - 2.8 = 408.2 MHz.
      if (n <= 871) return at(411.0, 0.025, 512);
      if (n <= 1473) return at(451.0, 0.02, 1024);
      return at(479.0, 0.02, 1792);
    case 6: return at(1920.0, 0.05, 0);
    case 7: return at(776.0, 0.05, 0);
    case 8: return at(1710.0, 0.05, 0);
    case 9: return at(880.0, 0.05, 0);
    case 10: return n <= 719 ? at(806.0, 0.025, 0) : at(896.0, 0.025, 720);
    default: return false;
  }
}

double DemoBelow(SubModuleLink& link, double low, double high, double limit, bool strict) {
  // A hundredth below a strict limit: the step of every level the report shows.
  const double top = std::min(high, strict ? limit - 0.01 : limit);
  // When the limit lies below `low`, both bounds collapse onto `top`: low -30, high -20 and a
  // strict limit of -40 draw from -40.01 to -40.01.
  return link.Randomize(std::min(low, top), top);
}

namespace {

long OffsetOf(std::span<const Field> fields, const char* key) { return Bind(fields, key).offset; }

void ApplyPreset(dlg::DialogSession& s, std::span<const Field> fields, const PresetTable& t, int entry) {
  const size_t columns = t.keys.size();
  // Entry 0 writes nothing, so the operator's values stay. A row must be wholly present in
  // `values`: with 3 keys, entry 2 needs 6 values and copies those at index 3 to 5.
  if (entry < 1 || static_cast<size_t>(entry) > t.textIds.size() || columns * entry > t.values.size()) return;
  for (size_t k = 0; k < columns; ++k)
    s.SetWorkingField<double>(OffsetOf(fields, t.keys[k]), t.values[(entry - 1) * columns + k]);
}

void SelectMatching(dlg::DialogSession& s, std::span<const Field> fields, const PresetTable& t) {
  s.Select(t.listId, MatchingPreset(s, fields, t));
}

}  // namespace

int MatchingPreset(const dlg::DialogSession& s, std::span<const Field> fields, const PresetTable& t) {
  const size_t columns = t.keys.size();
  for (size_t row = 0; row < t.textIds.size() && (row + 1) * columns <= t.values.size(); ++row) {
    // A row without a mask compares every key. Masks are 8 bits wide, so a row that has one can
    // only compare the first eight keys.
    const unsigned compared = row < t.compared.size() ? t.compared[row] : ~0u;
    bool same = true;
    // Values must be exactly equal, without tolerance, and the first difference ends the row. A
    // mask of 0 makes the row match whatever the fields hold.
    for (size_t k = 0; k < columns && same; ++k)
      same = (compared & (1u << k)) == 0 ||
             s.WorkingField<double>(OffsetOf(fields, t.keys[k])) == t.values[row * columns + k];
    if (same) return static_cast<int>(row) + 1;
  }
  return 0;
}

// The callbacks keep the `fields` span and the preset pointer, not copies of the data, so both
// tables must outlive the returned model.
dlg::DialogModel LumxDialog(ModuleHandle module, std::span<const Field> fields, const DialogSpec& spec) {
  dlg::DialogModel model(module, spec.dialogId, spec.captionId);
  constexpr int kStatic = -1;
  model.Picture(spec.pictureId, spec.bitmapId);
  const PresetTable* presets = spec.presets;
  if (presets != nullptr) {
    model.Group(kStatic, presets->groupId);
    // The choice values follow the list positions, 0 for the operator's own and i + 1 for preset
    // i, as ApplyPreset and MatchingPreset count them.
    std::vector<dlg::Choice> choices{{presets->userDefinedId, {}, 0}};
    for (size_t i = 0; i < presets->textIds.size(); ++i)
      choices.push_back({presets->textIds[i], {}, static_cast<int32_t>(i) + 1});
    const dlg::Binding listField = presets->listKey != nullptr ? Bind(fields, presets->listKey) : dlg::Binding{};
    dlg::Control& list = model.Combo(presets->listId, listField, std::move(choices));
    list.onChange = [fields, presets](dlg::DialogSession& s) {
      ApplyPreset(s, fields, *presets, s.GetSelection(presets->listId));
    };
    // The selection on opening comes from the field values, even where `listKey` stores a
    // position.
    model.onInit = [fields, presets](dlg::DialogSession& s) { SelectMatching(s, fields, *presets); };
  }
  for (const DialogRow& row : spec.rows) {
    if (row.groupId != 0) model.Group(kStatic, row.groupId);
    if (row.labelId != 0) model.Label(kStatic, row.labelId);
    dlg::Binding field = Bind(fields, row.key);
    switch (row.kind) {
      case Entry::Number: {
        dlg::Control& edit = row.ranged ? model.Double(row.controlId, field, row.min, row.max)
                                        : model.Double(row.controlId, field);
        // The class library shows a double with all its digits: 917.0125 stays 917.0125.
        edit.format = row.format != nullptr ? row.format : "%.15g";
        if (row.matches && presets != nullptr) {
          // The callback runs after this loop has ended, so it takes the control id by value
          // instead of referring to `row`.
          const int id = row.controlId;
          edit.onChange = [fields, presets, id](dlg::DialogSession& s) {
            if (cdmameas::CompleteNumber(s.GetText(id))) SelectMatching(s, fields, *presets);
          };
        }
        break;
      }
      case Entry::Whole:
        if (field.type == FieldType::Int32 || field.type == FieldType::Long) model.Int(row.controlId, field);
        else model.UInt(row.controlId, field);
        break;
      case Entry::Text:
        // The extra place is for the terminator. The limit only ever shrinks the bound size: 10
        // characters make a 32-byte field 11, but leave an 8-byte field at 8.
        if (row.maxChars > 0 && row.maxChars + 1 < field.size) field.size = row.maxChars + 1;
        model.Text(row.controlId, field).cut = row.cut;
        break;
      case Entry::Choice: {
        std::vector<dlg::Choice> choices;
        // Positions count from 0 here, so reordering the entries changes the meaning of values
        // already stored.
        for (size_t i = 0; i < row.choices.size(); ++i) choices.push_back({0, row.choices[i], static_cast<int32_t>(i)});
        model.Combo(row.controlId, field, std::move(choices));
        break;
      }
    }
  }
  if (spec.cancelTextId != 0) {
    model.Button(IDOK, 0, IDOK);
    model.Button(IDCANCEL, spec.cancelTextId, IDCANCEL);
  } else {
    model.OkCancel();
  }
  return model;
}

}  // namespace kav::lumx
