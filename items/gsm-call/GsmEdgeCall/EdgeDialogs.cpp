// "GSM Call Edge": the configuration dialog 9000 and its limits dialog 9001, declared over the parameter block.
#include <cstddef>
#include <cstdint>

#include "EdgeBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

namespace edge {

namespace {

using P = EdgeParams;
using kav::dlg::Binding;

// Builds the two configuration dialogs as models bound to the fields of the parameter block and
// runs them. ConfigureTest assembles the main dialog and hands it to RunDialog; the limits model
// from LimitsModel is built beforehand and opened from a button inside it. Both dialogs work on
// one working copy, so limits confirmed in the inner dialog still depend on the outer OK. After
// that OK the two offset masks are cut down to the bits that have a button.
constexpr int IDD_EDGE = 9000;
constexpr int IDD_LIMITS = 9001;
constexpr int IDB_PICTURE = 9001;
constexpr int IDC_PICTURE = 9002;
constexpr int IDC_LIMITS = 3;
constexpr int IDC_STATIC = -1;

// Captions: dialog 9000's labels take the id of the control they stand beside, dialog
// 9001's that id plus 1000; group boxes and the limits button have their own.
constexpr int kLimitLabels = 1000;

// Bits 0 to 10, one for each entry of modulationOffsets in LimitsModel. A button added there needs
// its bit here too, or ConfigureTest clears it again after OK.
constexpr uint32_t kModulationOffsetBits = 0x7FF;  // 100 … 1800 kHz
// Bits 3, 4, 7 and 10 (0x008 + 0x010 + 0x080 + 0x400), the same bits as in switchingOffsets.
constexpr uint32_t kSwitchingOffsetBits = 0x498;   // 400, 600, 1200, 1800 kHz

// Pairs a control id with its field so that runs of similar controls can be built in a loop. Ids
// are unique per dialog only: 9024 is the frequency error limit in dialog 9001 but a check box in
// dialog 9000.
struct Bound {
  int id;
  Binding field;
};

// An edit with its label in front.
void Labelled(kav::dlg::DialogModel& model, int labelId) { model.Label(IDC_STATIC, labelId); }

}  // namespace

// Controls are added group by group, so the order of the calls decides which group a control
// belongs to. The model holds bindings and no values, which is why it can be built without a
// parameter block.
kav::dlg::DialogModel myTestItem::LimitsModel() const {
  kav::dlg::DialogModel model(ModuleHandle, IDD_LIMITS, IDS_LIMITS_CAPTION);
  model.Picture(IDC_STATIC, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_POWER_MODULATION);
  Labelled(model, kLimitLabels + 9023);
  model.UInt(9023, KAV_BIND(P, PowerModBursts));
  model.Radio(9029, KAV_BIND(P, MeasurementMode), {{IDS_AVERAGE, {}, 0}, {IDS_MAXIMUM, {}, 1}});

  model.Group(IDC_STATIC, IDS_GROUP_POWER);
  // The order of the rows matters: those before 9024 fall into the power group, and 9024 opens the
  // modulation group for itself and the rows after it. Labels are derived from the id, so 9024
  // takes string 10024.
  const Bound doubles[] = {
      {9027, KAV_BIND(P, PowerUpperLimit)},     {9028, KAV_BIND(P, PowerLowerLimit)},
      {9035, KAV_BIND(P, TimingErrorLimit)},    {9024, KAV_BIND(P, FreqErrorLimit)},
      {9036, KAV_BIND(P, OriginOffsetLimit)},   {9025, KAV_BIND(P, RmsPhaseErrorLimit)},
      {9026, KAV_BIND(P, PeakPhaseErrorLimit)}, {9038, KAV_BIND(P, RmsMagErrorLimit)},
      {9039, KAV_BIND(P, PeakMagErrorLimit)},   {9040, KAV_BIND(P, EvmRmsLimit)},
      {9041, KAV_BIND(P, EvmPeakLimit)},        {9037, KAV_BIND(P, PhaseError95Limit)},
      {9042, KAV_BIND(P, MagError95Limit)},     {9043, KAV_BIND(P, Evm95Limit)},
  };
  for (const Bound& d : doubles) {
    if (d.id == 9024) model.Group(IDC_STATIC, IDS_GROUP_MODULATION);
    Labelled(model, kLimitLabels + d.id);
    model.Double(d.id, d.field);
  }

  model.Group(IDC_STATIC, IDS_GROUP_SPECTRUM);
  Labelled(model, kLimitLabels + 9069);
  model.Int(9069, KAV_BIND(P, SlotCount));
  // The ids of check boxes and edits follow no common step, so each pair is spelled out. Only the
  // check box has a caption, at its id plus 1000.
  const struct {
    int check, edit;
    Binding active, frequency;
  } points[] = {
      {9044, 9059, KAV_BIND(P, VarOffset1Active), KAV_BIND(P, VarOffset1Freq)},
      {9045, 9062, KAV_BIND(P, VarOffset2Active), KAV_BIND(P, VarOffset2Freq)},
      {9057, 9063, KAV_BIND(P, VarOffset3Active), KAV_BIND(P, VarOffset3Freq)},
      {9058, 9065, KAV_BIND(P, VarOffset4Active), KAV_BIND(P, VarOffset4Freq)},
  };
  for (const auto& point : points) {
    model.Check(point.check, kLimitLabels + point.check, point.active);
    model.Double(point.edit, point.frequency);
  }

  // The offsets are toggle buttons, one bit of the offset mask each.
  const struct {
    // Both tables use one bit numbering: 400 kHz is bit 3 in either mask. The report's offset
    // tables rely on the same numbers, so a changed bit must be changed there as well.
    int id;
    const char* text;
    int bit;
  } modulationOffsets[] = {{9031, "100", 0},  {9032, "200", 1},  {9033, "250", 2},  {9034, "400", 3},
                           {9049, "600", 4},  {9050, "800", 5},  {9051, "1000", 6}, {9052, "1200", 7},
                           {9053, "1400", 8}, {9054, "1600", 9}, {9055, "1800", 10}},
    switchingOffsets[] = {{9060, "400", 3}, {9061, "600", 4}, {9064, "1200", 7}, {9067, "1800", 10}};
  model.Group(IDC_STATIC, IDS_GROUP_SPEC_MOD);
  Labelled(model, kLimitLabels + 9068);
  model.UInt(9068, KAV_BIND(P, SpecModBursts));
  model.Label(IDC_STATIC, IDS_OFFSETS);
  for (const auto& o : modulationOffsets)
    model.Bit(o.id, 0, KAV_BIND(P, SpecModOffsets), 1u << o.bit).text = o.text;
  model.Group(IDC_STATIC, IDS_GROUP_SPEC_SW);
  Labelled(model, kLimitLabels + 9056);
  model.UInt(9056, KAV_BIND(P, SpecSwBursts));
  model.Label(IDC_STATIC, IDS_OFFSETS);
  for (const auto& o : switchingOffsets)
    model.Bit(o.id, 0, KAV_BIND(P, SpecSwOffsets), 1u << o.bit).text = o.text;
  // OK is its only button; Escape closes it without taking anything.
  model.Button(kav::IDOK, 0, kav::IDOK);
  return model;
}

// A null block opens no dialog. Cancel leaves the block untouched, including mask bits that no
// button stands for.
void myTestItem::ConfigureTest(void* initset) {
  if (initset == nullptr) return;
  // Read once before the dialog opens and captured by value, so the two attenuation edits keep one
  // enabled state while it is shown.
  const bool fromTable = AttTakenFromTable(false);
  // The limits button captures this model by reference, so it has to live until RunDialog has
  // returned.
  const kav::dlg::DialogModel limits = LimitsModel();

  kav::dlg::DialogModel model(ModuleHandle, IDD_EDGE, IDS_CAPTION);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_TCH);
  for (const Bound& b : {Bound{9004, KAV_BIND(P, Tch)}, Bound{9003, KAV_BIND(P, Pcl)},
                         Bound{9027, KAV_BIND(P, TimeSlot)}}) {
    Labelled(model, b.id);
    model.UInt(b.id, b.field);
  }
  model.Group(IDC_STATIC, IDS_GROUP_BS_SIGNAL);
  Labelled(model, 9022);
  model.Double(9022, KAV_BIND(P, TchLevel));
  // With the path loss from a phone table the values here are not the ones a run uses.
  model.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  for (const Bound& b : {Bound{9020, KAV_BIND(P, AttenuationIn)}, Bound{9021, KAV_BIND(P, AttenuationOut)}}) {
    Labelled(model, b.id);
    model.Double(b.id, b.field).enabled = [fromTable](const kav::dlg::DialogSession&) {
      return !fromTable;
    };
  }
  Labelled(model, 9028);
  model.UInt(9028, KAV_BIND(P, MeasSlot));

  model.Group(IDC_STATIC, IDS_GROUP_MEASUREMENTS);
  // As in the limits table, row order decides the grouping: 9009, 9006 and 9012 each open a group
  // in the loop below. Here the control id is also the caption id, without the offset of 1000.
  const Bound checks[] = {
      {9009, KAV_BIND(P, AvgPowerEnabled)},      {9023, KAV_BIND(P, PeakPowerEnabled)},
      {9011, KAV_BIND(P, TemplateEnabled)},      {9008, KAV_BIND(P, TimingErrorEnabled)},
      {9010, KAV_BIND(P, BurstGraphEnabled)},    {9006, KAV_BIND(P, Evm95Enabled)},
      {9024, KAV_BIND(P, MagError95Enabled)},    {9025, KAV_BIND(P, PhaseError95Enabled)},
      {9026, KAV_BIND(P, EvmPeakEnabled)},       {9005, KAV_BIND(P, EvmRmsEnabled)},
      {9007, KAV_BIND(P, PeakMagErrorEnabled)},  {9016, KAV_BIND(P, RmsMagErrorEnabled)},
      {9017, KAV_BIND(P, PeakPhaseErrorEnabled)}, {9018, KAV_BIND(P, RmsPhaseErrorEnabled)},
      {9029, KAV_BIND(P, OriginOffsetEnabled)},  {9030, KAV_BIND(P, FreqErrorEnabled)},
      {9012, KAV_BIND(P, SpecModEnabled)},       {9014, KAV_BIND(P, SpecModGraphEnabled)},
      {9013, KAV_BIND(P, SpecSwEnabled)},        {9015, KAV_BIND(P, SpecSwGraphEnabled)},
  };
  for (const Bound& check : checks) {
    if (check.id == 9009) model.Group(IDC_STATIC, IDS_GROUP_POWER);
    if (check.id == 9006) model.Group(IDC_STATIC, IDS_GROUP_MODULATION);
    if (check.id == 9012) model.Group(IDC_STATIC, IDS_GROUP_SPECTRUM);
    model.Check(check.id, check.id, check.field);
  }
  model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  model.Text(9019, KAV_BIND(P, Description));
  model.GroupEnd();
  // The limits go into this dialog's working copy: the block takes them with this OK only.
  model.Button(IDC_LIMITS, IDS_LIMITS_BUTTON, 0).onClick = [&limits](kav::dlg::DialogSession& s) {
    s.RunSubDialog(limits);
  };
  model.Button(kav::IDOK, 0, kav::IDOK);
  model.Button(kav::IDCANCEL, 0, kav::IDCANCEL);

  if (kav::dlg::RunDialog(model, initset, sizeof(EdgeParams)) == kav::IDOK) {
    // The masks are rebuilt from the offset buttons alone: bits no button stands for become 0.
    auto& p = *static_cast<EdgeParams*>(initset);
    // Runs after each OK, even if the limits dialog was never opened: a stored mask of 0xFFF
    // becomes 0x7FF here, and the switching mask 0xFFF becomes 0x498.
    p.SpecModOffsets &= kModulationOffsetBits;
    p.SpecSwOffsets &= kSwitchingOffsetBits;
  }
}

}  // namespace edge
