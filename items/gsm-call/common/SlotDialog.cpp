// The Multi Slot dialog of four GSM/GPRS call libraries: the slot grid with its level bars, the forced main timeslot and the control-channel rule.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "GsmCallCommon.h"
#include "SlotDialog.ids.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace kav::gsmcall {

namespace {

// Builds the slot dialog for four kinds of call item and runs it over a block of MultiSlotValues.
// Controls are bound to members of that block through the rows of kValueFields. The enable rules
// and level bars keep no state: each callback copies the session's working block with ValuesOf and
// works out its answer afresh. ForceMainTimeslot is the one place that changes values by itself;
// it runs when the dialog opens and whenever the main timeslot is edited. The kind decides which
// controls exist and whether the uplink values are whole numbers or decimals.
constexpr int IDC_STATIC = -1;

constexpr int kDialogGsmMultiSlot = 7007;
constexpr int kDialogOther = 9001;

// This split also decides which uplink array is in use: the kinds with a mode list edit uplinkPcl,
// the call change kinds uplinkGamma.
bool HasModeList(SlotDialogKind kind) {
  return kind == SlotDialogKind::GsmMultiSlot || kind == SlotDialogKind::GprsMultiSlot;
}
bool IsCallChange(SlotDialogKind kind) { return !HasModeList(kind); }
bool IsEdgeSlot(int slot) { return slot == 0 || slot == 1 || slot == 7; }
// A main timeslot of 0, 1, 7 or outside the grid marks no slot, so a main slot is never an edge
// slot as well.
bool IsMainSlot(const MultiSlotValues& v, int slot) { return slot >= 2 && slot <= 6 && v.mainTimeslot == slot; }
// "BCCH AND TCH" keeps the slots beside the control channel out of the operator's hands.
bool EdgeSlotsLocked(const MultiSlotValues& v, SlotDialogKind kind) { return HasModeList(kind) && v.multislotMode == 0; }

// A bar position from a computed share: a value from a file may be no number or far outside.
int32_t Truncated(double value) {
  // An infinite gamma therefore counts as 0 dBm and not as an extreme level.
  if (std::isinf(value)) return 0;
  return kav::SaturatedInt<int32_t>(value);
}

// The result is a snapshot, so a later SetCheck does not show in it. The session has to run over a
// MultiSlotValues block, because its bytes are copied as one.
MultiSlotValues ValuesOf(const dlg::DialogSession& s) {
  MultiSlotValues v;
  std::memcpy(&v, s.Working(), sizeof v);
  return v;
}

// The dialog's values as rows, so that every control takes its binding from one place. Nothing
// here is stored: the keys only name the values.
const Field kValueFields[] = {
    KAV_FIELD(MultiSlotValues, downlinkEnabled, "Enable Downlink Slot", 0),
    KAV_FIELD(MultiSlotValues, uplinkEnabled, "Enable Uplink Slot", 0),
    KAV_FIELD(MultiSlotValues, downlinkLevel, "Downlink Level Slot", 0),
    KAV_FIELD(MultiSlotValues, uplinkPcl, "Uplink Value Slot", 0),
    KAV_FIELD(MultiSlotValues, uplinkGamma, "Gamma Uplink Slot", 0),
    KAV_FIELD(MultiSlotValues, mainTimeslot, "Main Timeslot", 0),
    KAV_FIELD(MultiSlotValues, trafficChannel, "Traffic Channel", 0),
    KAV_FIELD(MultiSlotValues, referenceLevel, "Reference Level", 0),
    KAV_FIELD(MultiSlotValues, multislotMode, "Multislot Mode", -1),
    KAV_FIELD(MultiSlotValues, networkIndex, "Network", -1),
    KAV_FIELD(MultiSlotValues, codingSchemeIndex, "Coding Scheme", -1),
    KAV_TEXT(MultiSlotValues, description, "Description", nullptr),
};

dlg::Binding Value(const char* key) { return Bind(kValueFields, key); }
// Slot `slot` of an array row.
dlg::Binding SlotValue(const char* key, int slot) {
  const Field* row = FindField(kValueFields, key);
  // An unknown key goes through Value, so it meets the same handling as any other failed binding.
  if (row == nullptr) return Value(key);
  // The row's type is that of one element: slot 3 of the downlink levels, which are doubles, lies
  // 3 × 8 = 24 bytes after the row's start.
  return BindAt(kValueFields, row->offset + FieldTypeSize(row->type) * static_cast<size_t>(slot));
}

}  // namespace

int32_t DownlinkBarPosition(const double (&levels)[8], int slot) {
  if (slot < 0 || slot > 7) return 0;
  double scale = 10.0;
  // All slots share one scale, so raising one level can move the other bars too. A level that is
  // NaN fails the comparison and leaves the scale alone, which limits its effect to its own slot.
  for (double level : levels)
    if (std::fabs(level) > scale) scale = std::fabs(level);
  // With levels up to 10 dB a slot at -5 dB stands at 100 × 5 / 20 = 25. Once some slot has 20 dB,
  // a slot at 10 dB stands at 100 × 30 / 40 = 75. The scale starts at 10, so the divisor is never
  // 0.
  return Truncated(100.0 * (scale + levels[slot]) / (2.0 * scale));
}

// PCL 5 gives 29 dBm. The sum is done in double because doubling a very large PCL would overflow
// an int32_t.
int32_t UplinkDbm(int32_t pcl) { return Truncated(39.0 - 2.0 * static_cast<double>(pcl)); }
// Gamma 2.3 gives 34.4 and so 34 dBm.
int32_t UplinkDbm(double gamma) { return Truncated(39.0 - 2.0 * gamma); }

int32_t UplinkBarPosition(int32_t dbm) {
  // The added 1 lifts -24 dBm to position 1, so the lowest level still differs from a slot that is
  // off. At 39 dBm the result is 101, which SlotBar clamps to the bar's bounds.
  return Truncated(100.0 * (static_cast<double>(dbm) - (-24.0) + 1.0) / (39.0 - (-24.0)));
}

dlg::LevelBarState SlotBar(const MultiSlotValues& v, SlotDialogKind kind, int slot, bool downlink) {
  dlg::LevelBarState bar;
  // Tested first because the slot indexes the value arrays below.
  if (slot < 0 || slot > 7) {
    bar.color = dlg::kNoBar;
    return bar;
  }
  const bool main = IsMainSlot(v, slot);
  if (downlink) {
    // A downlink bar keeps its level while the slot is off and only its colour changes; an uplink
    // bar drops to 0. The main slot needs no test here, since its colour is set further down.
    bar.position = DownlinkBarPosition(v.downlinkLevel, slot);
    bar.color = v.downlinkEnabled[slot] != 0 ? kSlotOnColor : kSlotOffColor;
  } else {
    // The main timeslot is always switched on (the dialog forces its boxes).
    const bool on = v.uplinkEnabled[slot] != 0 || main;
    // Must read the array that AddSlotRows binds for the kind, or the bar would ignore what the
    // operator types.
    const int32_t dbm = HasModeList(kind) ? UplinkDbm(v.uplinkPcl[slot]) : UplinkDbm(v.uplinkGamma[slot]);
    bar.position = on ? UplinkBarPosition(dbm) : 0;
    bar.color = on ? kSlotOnColor : kSlotOffColor;
  }
  if (main) bar.color = kMainSlotColor;
  // Comes last so that the lock overrides the on and off colours. Locked slots keep their
  // position; only downlink slot 0 still shows a bar, and slots 1 and 7 and uplink slot 0 show
  // none.
  if (IsEdgeSlot(slot) && EdgeSlotsLocked(v, kind)) bar.color = downlink && slot == 0 ? kBcchSlotColor : dlg::kNoBar;
  // A progress control holds its position within its range.
  bar.position = std::clamp(bar.position, bar.lower, bar.upper);
  return bar;
}

namespace {

// The main timeslot among slots 2 to 6 is switched on in both directions; its boxes show it.
void ForceMainTimeslot(dlg::DialogSession& s) {
  const MultiSlotValues v = ValuesOf(s);
  // Any number can be typed here. Without this test a value such as 9 would lead to the id of
  // another control: 10004 + 9 is the check box of uplink slot 1.
  if (v.mainTimeslot < 2 || v.mainTimeslot > 6) return;
  // Boxes are only ever ticked here: when the main timeslot moves from 3 to 4, slot 3 stays on and
  // its boxes can be changed again.
  s.SetCheck(slotid::kDownlinkCheck + v.mainTimeslot, true);
  s.SetCheck(slotid::kUplinkCheck + v.mainTimeslot, true);
}

// Enable rules of one slot's controls.
bool CheckEnabled(const MultiSlotValues& v, SlotDialogKind kind, int slot) {
  if (IsEdgeSlot(slot)) return !EdgeSlotsLocked(v, kind);
  // The main slot's boxes are disabled so that the operator cannot untick what ForceMainTimeslot
  // has set.
  return v.mainTimeslot != slot;
}

bool EditEnabled(const MultiSlotValues& v, SlotDialogKind kind, int slot, bool downlink) {
  // The lock is tested before the flag, because a locked edge slot may still have its flag set.
  if (IsEdgeSlot(slot) && EdgeSlotsLocked(v, kind)) return false;
  return (downlink ? v.downlinkEnabled[slot] : v.uplinkEnabled[slot]) != 0;
}

void AddLeftColumn(dlg::DialogModel& m, SlotDialogKind kind) {
  const bool gprsChange = kind == SlotDialogKind::GprsCallChange;
  if (gprsChange) {
    m.Label(IDC_STATIC, IDS_MULTISLOT_NETWORK);
    // The last number of each choice is the network value, in the order that GsmBandNumber and
    // ChannelsForBand use.
    m.Combo(slotid::kNetwork, Value("Network"),
            {{0, "GSM 400", 0}, {0, "GSM 850", 1}, {0, "GSM 900", 2}, {0, "GSM1800", 3}, {0, "GSM1900", 4}});
  }
  m.Label(IDC_STATIC, gprsChange ? IDS_MULTISLOT_REFERENCE_LEVEL_GPRS : IDS_MULTISLOT_REFERENCE_LEVEL);
  m.Double(slotid::kReferenceLevel, Value("Reference Level")).enabled =
      [](const dlg::DialogSession&) { return false; };
  if (IsCallChange(kind)) {
    m.Label(IDC_STATIC, gprsChange ? IDS_MULTISLOT_TRAFFIC_CHANNEL_GPRS : IDS_MULTISLOT_TRAFFIC_CHANNEL);
    m.Int(slotid::kTrafficChannel, Value("Traffic Channel"));
  }
  m.Label(IDC_STATIC, gprsChange ? IDS_MULTISLOT_MAIN_TIMESLOT_GPRS : IDS_MULTISLOT_MAIN_TIMESLOT);
  // The hook keeps the boxes in step while the number is edited; the same function as onInit
  // covers the opening.
  m.Int(slotid::kMainTimeslot, Value("Main Timeslot")).onChange = ForceMainTimeslot;
  if (HasModeList(kind)) {
    m.Label(IDC_STATIC, IDS_MULTISLOT_MODE);
    m.Combo(slotid::kMultislotMode, Value("Multislot Mode"), {{0, "BCCH AND TCH", 0}, {0, "BCCH OR TCH", 1}});
  }
  if (gprsChange) {
    m.Label(IDC_STATIC, IDS_MULTISLOT_CODING_SCHEME);
    std::vector<dlg::Choice> schemes;
    // The bound has to match the table behind CodingSchemeWord, which gives an empty word from 13
    // on.
    for (int32_t cs = 0; cs < 13; ++cs) schemes.push_back({0, std::string(CodingSchemeWord(cs)), cs});
    m.Combo(slotid::kCodingScheme, Value("Coding Scheme"), std::move(schemes));
  }
}

// One direction of the slot grid: a row of check boxes, a row of values and a row of bars,
// slot 0 to 7 from left to right.
void AddSlotRows(dlg::DialogModel& m, SlotDialogKind kind, bool downlink) {
  // Each direction is a frame inside the MultiSlot frame.
  m.Group(IDC_STATIC, downlink ? IDS_MULTISLOT_DOWNLINK : IDS_MULTISLOT_UPLINK).nesting = 1;
  // Each direction takes three rows 10 apart: downlink 100, 110 and 120, uplink 140, 150 and 160.
  const int firstRow = downlink ? 100 : 140;
  const bool wholeNumbers = HasModeList(kind);
  // The label follows GSM or GPRS, not the number format: GsmCallChange shows PCL but edits
  // decimals in uplinkGamma.
  const int valueLabel = downlink ? IDS_MULTISLOT_RELATIVE_LEVEL
                                  : (kind == SlotDialogKind::GsmMultiSlot || kind == SlotDialogKind::GsmCallChange
                                         ? IDS_MULTISLOT_PCL
                                         : IDS_MULTISLOT_GAMMA);
  const char* const flags = downlink ? "Enable Downlink Slot" : "Enable Uplink Slot";
  m.Label(IDC_STATIC, 0).y = firstRow;
  for (int slot = 0; slot < 8; ++slot) {
    // The captions are found by adding the slot number, so the eight slot strings need consecutive
    // ids.
    dlg::Control& check = m.Check((downlink ? slotid::kDownlinkCheck : slotid::kUplinkCheck) + slot,
                                  IDS_MULTISLOT_SLOT_0 + slot, SlotValue(flags, slot));
    // The slot and kind are captured by value, because the rule is called after this loop and
    // function have ended.
    check.enabled = [kind, slot](const dlg::DialogSession& s) { return CheckEnabled(ValuesOf(s), kind, slot); };
    check.y = firstRow;
  }
  m.Label(IDC_STATIC, valueLabel).y = firstRow + 10;
  for (int slot = 0; slot < 8; ++slot) {
    dlg::Control* value = nullptr;
    if (downlink) {
      value = &m.Double(slotid::kDownlinkLevel[slot], SlotValue("Downlink Level Slot", slot));
    } else if (wholeNumbers) {
      value = &m.Int(slotid::kUplinkValue[slot], SlotValue("Uplink Value Slot", slot));
    } else {
      value = &m.Double(slotid::kUplinkValue[slot], SlotValue("Gamma Uplink Slot", slot));
    }
    value->enabled = [kind, slot, downlink](const dlg::DialogSession& s) {
      return EditEnabled(ValuesOf(s), kind, slot, downlink);
    };
    value->y = firstRow + 10;
  }
  m.Label(IDC_STATIC, 0).y = firstRow + 20;
  for (int slot = 0; slot < 8; ++slot) {
    dlg::Control& bar = m.LevelBar((downlink ? slotid::kDownlinkBar : slotid::kUplinkBar) + slot, 0, 100);
    // Position and colour come from separate SlotBar calls on the same working values, so they
    // agree.
    bar.level = [kind, slot, downlink](const dlg::DialogSession& s) {
      return SlotBar(ValuesOf(s), kind, slot, downlink).position;
    };
    bar.barColor = [kind, slot, downlink](const dlg::DialogSession& s) {
      return SlotBar(ValuesOf(s), kind, slot, downlink).color;
    };
    bar.y = firstRow + 20;
  }
}

}  // namespace

dlg::DialogModel MultiSlotDialog(ModuleHandle module, SlotDialogKind kind, int bitmapId) {
  const bool gsmConnect = kind == SlotDialogKind::GsmMultiSlot;
  dlg::DialogModel m(module, gsmConnect ? kDialogGsmMultiSlot : kDialogOther,
                     HasModeList(kind) ? IDS_MULTISLOT_CAPTION : IDS_MULTISLOT_CAPTION_CALL_CHANGE);
  m.Picture(slotid::kPicture, bitmapId);
  AddLeftColumn(m, kind);
  m.Group(IDC_STATIC, IDS_MULTISLOT_GROUP);
  AddSlotRows(m, kind, true);
  AddSlotRows(m, kind, false);
  if (kind == SlotDialogKind::GprsCallChange) {
    m.Group(IDC_STATIC, IDS_MULTISLOT_DESCRIPTION);
    m.Text(slotid::kDescription, Value("Description"));
  }
  m.Button(IDOK, 0, IDOK);
  // The call setup kinds offer OK alone.
  if (IsCallChange(kind)) m.Button(IDCANCEL, 0, IDCANCEL);
  // A block may arrive with its main timeslot switched off; the boxes are ticked before the
  // operator sees them.
  m.onInit = ForceMainTimeslot;
  return m;
}

int RunMultiSlotDialog(ModuleHandle module, SlotDialogKind kind, MultiSlotValues& values, int bitmapId) {
  const dlg::DialogModel model = MultiSlotDialog(module, kind, bitmapId);
  // The block passed here is the one ValuesOf copies back, so its type and size must stay the same
  // in both places.
  return dlg::RunDialog(model, &values, sizeof values);
}

}  // namespace kav::gsmcall
