// The Multi Slot dialog of four GSM/GPRS call libraries: the slot grid with its level bars, the forced main timeslot and the control-channel rule.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "GsmCallCommon.h"
#include "kav/Dialogs.h"

namespace kav::gsmcall {

namespace {

// String ids of SlotDialog.tsv.
constexpr int IDS_CAPTION_MULTI_SLOT = 31000;
constexpr int IDS_CAPTION_CALL_CHANGE = 31001;
constexpr int IDS_GROUP_MULTI_SLOT = 31002;
constexpr int IDS_GROUP_DOWNLINK = 31003;
constexpr int IDS_GROUP_UPLINK = 31004;
constexpr int IDS_RELATIVE_LEVEL = 31005;
constexpr int IDS_PCL = 31006;
constexpr int IDS_GAMMA = 31007;
constexpr int IDS_REFERENCE_LEVEL = 31008;
constexpr int IDS_REFERENCE_LEVEL_GPRS = 31009;
constexpr int IDS_MULTI_SLOT_MODE = 31010;
constexpr int IDS_MAIN_TIMESLOT = 31011;
constexpr int IDS_MAIN_TIMESLOT_GPRS = 31012;
constexpr int IDS_TRAFFIC_CHANNEL = 31013;
constexpr int IDS_TRAFFIC_CHANNEL_GPRS = 31014;
constexpr int IDS_NETWORK = 31015;
constexpr int IDS_CODING_SCHEME = 31016;
constexpr int IDS_DESCRIPTION = 31017;
constexpr int IDS_SLOT_0 = 31020;
constexpr int IDC_STATIC = -1;

constexpr int kDialogGsmMultiSlot = 7007;
constexpr int kDialogOther = 9001;

bool HasModeList(SlotDialogKind kind) {
  return kind == SlotDialogKind::GsmMultiSlot || kind == SlotDialogKind::GprsMultiSlot;
}
bool IsCallChange(SlotDialogKind kind) { return !HasModeList(kind); }
bool IsEdgeSlot(int slot) { return slot == 0 || slot == 1 || slot == 7; }
bool IsMainSlot(const MultiSlotValues& v, int slot) { return slot >= 2 && slot <= 6 && v.mainTimeslot == slot; }
// "BCCH AND TCH" keeps the slots beside the control channel out of the operator's hands.
bool EdgeSlotsLocked(const MultiSlotValues& v, SlotDialogKind kind) { return HasModeList(kind) && v.multislotMode == 0; }

// A bar position from a computed share: a value from a file may be no number or far outside.
int32_t Truncated(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

MultiSlotValues ValuesOf(const dlg::DialogSession& s) {
  MultiSlotValues v;
  std::memcpy(&v, s.Working(), sizeof v);
  return v;
}

constexpr long At(size_t offset) { return static_cast<long>(offset); }

}  // namespace

int32_t DownlinkBarPosition(const double (&levels)[8], int slot) {
  if (slot < 0 || slot > 7) return 0;
  double scale = 10.0;
  for (double level : levels)
    if (std::fabs(level) > scale) scale = std::fabs(level);
  return Truncated(100.0 * (scale + levels[slot]) / (2.0 * scale));
}

int32_t UplinkDbm(int32_t pcl) { return Truncated(39.0 - 2.0 * static_cast<double>(pcl)); }
int32_t UplinkDbm(double gamma) { return Truncated(39.0 - 2.0 * gamma); }

int32_t UplinkBarPosition(int32_t dbm) {
  return Truncated(100.0 * (static_cast<double>(dbm) - (-24.0) + 1.0) / (39.0 - (-24.0)));
}

dlg::LevelBarState SlotBar(const MultiSlotValues& v, SlotDialogKind kind, int slot, bool downlink) {
  dlg::LevelBarState bar;
  if (slot < 0 || slot > 7) {
    bar.color = dlg::kNoBar;
    return bar;
  }
  const bool main = IsMainSlot(v, slot);
  if (downlink) {
    bar.position = DownlinkBarPosition(v.downlinkLevel, slot);
    bar.color = v.downlinkEnabled[slot] != 0 ? kSlotOnColor : kSlotOffColor;
  } else {
    // The main timeslot is always switched on (the dialog forces its boxes).
    const bool on = v.uplinkEnabled[slot] != 0 || main;
    const int32_t dbm = HasModeList(kind) ? UplinkDbm(v.uplinkPcl[slot]) : UplinkDbm(v.uplinkGamma[slot]);
    bar.position = on ? UplinkBarPosition(dbm) : 0;
    bar.color = on ? kSlotOnColor : kSlotOffColor;
  }
  if (main) bar.color = kMainSlotColor;
  if (IsEdgeSlot(slot) && EdgeSlotsLocked(v, kind)) bar.color = downlink && slot == 0 ? kBcchSlotColor : dlg::kNoBar;
  // A progress control holds its position within its range.
  bar.position = std::clamp(bar.position, bar.lower, bar.upper);
  return bar;
}

namespace {

// The main timeslot among slots 2 to 6 is switched on in both directions; its boxes show it.
void ForceMainTimeslot(dlg::DialogSession& s) {
  const MultiSlotValues v = ValuesOf(s);
  if (v.mainTimeslot < 2 || v.mainTimeslot > 6) return;
  s.SetCheck(slotid::kDownlinkCheck + v.mainTimeslot, true);
  s.SetCheck(slotid::kUplinkCheck + v.mainTimeslot, true);
}

// Enable rules of one slot's controls.
bool CheckEnabled(const MultiSlotValues& v, SlotDialogKind kind, int slot) {
  if (IsEdgeSlot(slot)) return !EdgeSlotsLocked(v, kind);
  return v.mainTimeslot != slot;
}

bool EditEnabled(const MultiSlotValues& v, SlotDialogKind kind, int slot, bool downlink) {
  if (IsEdgeSlot(slot) && EdgeSlotsLocked(v, kind)) return false;
  return (downlink ? v.downlinkEnabled[slot] : v.uplinkEnabled[slot]) != 0;
}

void AddLeftColumn(dlg::DialogModel& m, SlotDialogKind kind) {
  const bool gprsChange = kind == SlotDialogKind::GprsCallChange;
  if (gprsChange) {
    m.Label(IDC_STATIC, IDS_NETWORK);
    m.Combo(slotid::kNetwork, At(offsetof(MultiSlotValues, networkIndex)), dlg::FieldType::Int32,
            {{0, "GSM 400", 0}, {0, "GSM 850", 1}, {0, "GSM 900", 2}, {0, "GSM1800", 3}, {0, "GSM1900", 4}});
  }
  m.Label(IDC_STATIC, gprsChange ? IDS_REFERENCE_LEVEL_GPRS : IDS_REFERENCE_LEVEL);
  m.Double(slotid::kReferenceLevel, At(offsetof(MultiSlotValues, referenceLevel))).enabled =
      [](const dlg::DialogSession&) { return false; };
  if (IsCallChange(kind)) {
    m.Label(IDC_STATIC, gprsChange ? IDS_TRAFFIC_CHANNEL_GPRS : IDS_TRAFFIC_CHANNEL);
    m.Int(slotid::kTrafficChannel, At(offsetof(MultiSlotValues, trafficChannel)));
  }
  m.Label(IDC_STATIC, gprsChange ? IDS_MAIN_TIMESLOT_GPRS : IDS_MAIN_TIMESLOT);
  m.Int(slotid::kMainTimeslot, At(offsetof(MultiSlotValues, mainTimeslot))).onChange = ForceMainTimeslot;
  if (HasModeList(kind)) {
    m.Label(IDC_STATIC, IDS_MULTI_SLOT_MODE);
    m.Combo(slotid::kMultislotMode, At(offsetof(MultiSlotValues, multislotMode)), dlg::FieldType::Int32,
            {{0, "BCCH AND TCH", 0}, {0, "BCCH OR TCH", 1}});
  }
  if (gprsChange) {
    m.Label(IDC_STATIC, IDS_CODING_SCHEME);
    std::vector<dlg::Choice> schemes;
    for (int32_t cs = 0; cs < 13; ++cs) schemes.push_back({0, std::string(CodingSchemeWord(cs)), cs});
    m.Combo(slotid::kCodingScheme, At(offsetof(MultiSlotValues, codingSchemeIndex)), dlg::FieldType::Int32,
            std::move(schemes));
  }
}

// One direction of the slot grid: a row of check boxes, a row of values and a row of bars,
// slot 0 to 7 from left to right.
void AddSlotRows(dlg::DialogModel& m, SlotDialogKind kind, bool downlink) {
  m.Group(IDC_STATIC, downlink ? IDS_GROUP_DOWNLINK : IDS_GROUP_UPLINK);
  const int firstRow = downlink ? 100 : 140;
  const bool wholeNumbers = HasModeList(kind);
  const int valueLabel = downlink ? IDS_RELATIVE_LEVEL
                                  : (kind == SlotDialogKind::GsmMultiSlot || kind == SlotDialogKind::GsmCallChange
                                         ? IDS_PCL
                                         : IDS_GAMMA);
  const size_t flags = downlink ? offsetof(MultiSlotValues, downlinkEnabled) : offsetof(MultiSlotValues, uplinkEnabled);
  m.Label(IDC_STATIC, 0).y = firstRow;
  for (int slot = 0; slot < 8; ++slot) {
    dlg::Control& check = m.Check((downlink ? slotid::kDownlinkCheck : slotid::kUplinkCheck) + slot, IDS_SLOT_0 + slot,
                                  At(flags + sizeof(int32_t) * static_cast<size_t>(slot)), dlg::FieldType::Int32);
    check.enabled = [kind, slot](const dlg::DialogSession& s) { return CheckEnabled(ValuesOf(s), kind, slot); };
    check.y = firstRow;
  }
  m.Label(IDC_STATIC, valueLabel).y = firstRow + 10;
  for (int slot = 0; slot < 8; ++slot) {
    const size_t at = static_cast<size_t>(slot);
    dlg::Control* value = nullptr;
    if (downlink) {
      value = &m.Double(slotid::kDownlinkLevel[slot], At(offsetof(MultiSlotValues, downlinkLevel) + sizeof(double) * at));
    } else if (wholeNumbers) {
      value = &m.Int(slotid::kUplinkValue[slot], At(offsetof(MultiSlotValues, uplinkPcl) + sizeof(int32_t) * at));
    } else {
      value = &m.Double(slotid::kUplinkValue[slot], At(offsetof(MultiSlotValues, uplinkGamma) + sizeof(double) * at));
    }
    value->enabled = [kind, slot, downlink](const dlg::DialogSession& s) {
      return EditEnabled(ValuesOf(s), kind, slot, downlink);
    };
    value->y = firstRow + 10;
  }
  m.Label(IDC_STATIC, 0).y = firstRow + 20;
  for (int slot = 0; slot < 8; ++slot) {
    dlg::Control& bar = m.LevelBar((downlink ? slotid::kDownlinkBar : slotid::kUplinkBar) + slot, 0, 100);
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
                     HasModeList(kind) ? IDS_CAPTION_MULTI_SLOT : IDS_CAPTION_CALL_CHANGE);
  m.Picture(slotid::kPicture, bitmapId);
  AddLeftColumn(m, kind);
  m.Group(IDC_STATIC, IDS_GROUP_MULTI_SLOT);
  AddSlotRows(m, kind, true);
  AddSlotRows(m, kind, false);
  if (kind == SlotDialogKind::GprsCallChange) {
    m.Group(IDC_STATIC, IDS_DESCRIPTION);
    m.Text(slotid::kDescription, At(offsetof(MultiSlotValues, description)), sizeof(MultiSlotValues::description));
  }
  m.Button(IDOK, 0, IDOK);
  if (IsCallChange(kind)) m.Button(IDCANCEL, 0, IDCANCEL);
  m.onInit = ForceMainTimeslot;
  return m;
}

int RunMultiSlotDialog(ModuleHandle module, SlotDialogKind kind, MultiSlotValues& values, int bitmapId) {
  const dlg::DialogModel model = MultiSlotDialog(module, kind, bitmapId);
  return dlg::RunDialog(model, &values, sizeof values);
}

}  // namespace kav::gsmcall
