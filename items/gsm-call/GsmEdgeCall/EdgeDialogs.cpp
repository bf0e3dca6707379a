// "GSM Call Edge": the configuration dialog 9000 and its limits dialog 9001, declared over the parameter block.
#include <cstddef>
#include <cstdint>

#include "EdgeBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"

namespace edge {

namespace {

using P = EdgeParams;
using kav::dlg::FieldType;

constexpr int IDD_EDGE = 9000;
constexpr int IDD_LIMITS = 9001;
constexpr int IDB_PICTURE = 9001;
constexpr int IDC_PICTURE = 9002;
constexpr int IDC_LIMITS = 3;
constexpr int IDC_STATIC = -1;

// Captions: dialog 9000's labels take the id of the control they stand beside, dialog
// 9001's that id plus 1000; group boxes and the limits button have their own.
constexpr int kLimitLabels = 1000;

constexpr uint32_t kModulationOffsetBits = 0x7FF;  // 100 … 1800 kHz
constexpr uint32_t kSwitchingOffsetBits = 0x498;   // 400, 600, 1200, 1800 kHz

struct Bound {
  int id;
  size_t offset;
};

// An edit with its label in front.
void Labelled(kav::dlg::DialogModel& model, int labelId) { model.Label(IDC_STATIC, labelId); }

kav::dlg::DialogModel LimitsModel(kav::ModuleHandle module) {
  kav::dlg::DialogModel model(module, IDD_LIMITS, IDS_LIMITS_CAPTION);
  model.Picture(IDC_STATIC, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_POWER_MODULATION);
  Labelled(model, kLimitLabels + 9023);
  model.UInt(9023, offsetof(P, PowerModBursts));
  model.Radio(9029, offsetof(P, MeasurementMode), FieldType::Int32, {{IDS_AVERAGE, {}, 0}, {IDS_MAXIMUM, {}, 1}});

  model.Group(IDC_STATIC, IDS_GROUP_POWER);
  const struct {
    int id;
    size_t offset;
  } doubles[] = {
      {9027, offsetof(P, PowerUpperLimit)},     {9028, offsetof(P, PowerLowerLimit)},
      {9035, offsetof(P, TimingErrorLimit)},    {9024, offsetof(P, FreqErrorLimit)},
      {9036, offsetof(P, OriginOffsetLimit)},   {9025, offsetof(P, RmsPhaseErrorLimit)},
      {9026, offsetof(P, PeakPhaseErrorLimit)}, {9038, offsetof(P, RmsMagErrorLimit)},
      {9039, offsetof(P, PeakMagErrorLimit)},   {9040, offsetof(P, EvmRmsLimit)},
      {9041, offsetof(P, EvmPeakLimit)},        {9037, offsetof(P, PhaseError95Limit)},
      {9042, offsetof(P, MagError95Limit)},     {9043, offsetof(P, Evm95Limit)},
  };
  for (const auto& d : doubles) {
    if (d.id == 9024) model.Group(IDC_STATIC, IDS_GROUP_MODULATION);
    Labelled(model, kLimitLabels + d.id);
    model.Double(d.id, static_cast<long>(d.offset));
  }

  model.Group(IDC_STATIC, IDS_GROUP_SPECTRUM);
  Labelled(model, kLimitLabels + 9069);
  model.Int(9069, offsetof(P, SlotCount));
  const struct {
    int check, edit;
    size_t active, frequency;
  } points[] = {
      {9044, 9059, offsetof(P, VarOffset1Active), offsetof(P, VarOffset1Freq)},
      {9045, 9062, offsetof(P, VarOffset2Active), offsetof(P, VarOffset2Freq)},
      {9057, 9063, offsetof(P, VarOffset3Active), offsetof(P, VarOffset3Freq)},
      {9058, 9065, offsetof(P, VarOffset4Active), offsetof(P, VarOffset4Freq)},
  };
  for (const auto& point : points) {
    model.Check(point.check, kLimitLabels + point.check, static_cast<long>(point.active));
    model.Double(point.edit, static_cast<long>(point.frequency));
  }

  // The offsets are toggle buttons, one bit of the offset mask each.
  const struct {
    int id;
    const char* text;
    int bit;
  } modulationOffsets[] = {{9031, "100", 0},  {9032, "200", 1},  {9033, "250", 2},  {9034, "400", 3},
                           {9049, "600", 4},  {9050, "800", 5},  {9051, "1000", 6}, {9052, "1200", 7},
                           {9053, "1400", 8}, {9054, "1600", 9}, {9055, "1800", 10}},
    switchingOffsets[] = {{9060, "400", 3}, {9061, "600", 4}, {9064, "1200", 7}, {9067, "1800", 10}};
  model.Group(IDC_STATIC, IDS_GROUP_SPEC_MOD);
  Labelled(model, kLimitLabels + 9068);
  model.UInt(9068, offsetof(P, SpecModBursts));
  model.Label(IDC_STATIC, IDS_OFFSETS);
  for (const auto& o : modulationOffsets)
    model.Bit(o.id, 0, offsetof(P, SpecModOffsets), FieldType::UInt32, 1u << o.bit).text = o.text;
  model.Group(IDC_STATIC, IDS_GROUP_SPEC_SW);
  Labelled(model, kLimitLabels + 9056);
  model.UInt(9056, offsetof(P, SpecSwBursts));
  model.Label(IDC_STATIC, IDS_OFFSETS);
  for (const auto& o : switchingOffsets)
    model.Bit(o.id, 0, offsetof(P, SpecSwOffsets), FieldType::UInt32, 1u << o.bit).text = o.text;
  // OK is its only button; Escape closes it without taking anything.
  model.Button(kav::IDOK, 0, kav::IDOK);
  return model;
}

}  // namespace

void myTestItem::ConfigureTest(void* initset) {
  if (initset == nullptr) return;
  const bool fromTable = AttTakenFromTable(false);
  const kav::dlg::DialogModel limits = LimitsModel(ModuleHandle);

  kav::dlg::DialogModel model(ModuleHandle, IDD_EDGE, IDS_CAPTION);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_TCH);
  for (const auto& [id, offset] : {Bound{9004, offsetof(P, Tch)}, Bound{9003, offsetof(P, Pcl)},
                                   Bound{9027, offsetof(P, TimeSlot)}}) {
    Labelled(model, id);
    model.UInt(id, static_cast<long>(offset));
  }
  model.Group(IDC_STATIC, IDS_GROUP_BS_SIGNAL);
  Labelled(model, 9022);
  model.Double(9022, offsetof(P, TchLevel));
  // With the path loss from a phone table the values here are not the ones a run uses.
  model.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  for (const auto& [id, offset] : {Bound{9020, offsetof(P, AttenuationIn)}, Bound{9021, offsetof(P, AttenuationOut)}}) {
    Labelled(model, id);
    model.Double(id, static_cast<long>(offset)).enabled = [fromTable](const kav::dlg::DialogSession&) {
      return !fromTable;
    };
  }
  Labelled(model, 9028);
  model.UInt(9028, offsetof(P, MeasSlot));

  model.Group(IDC_STATIC, IDS_GROUP_MEASUREMENTS);
  const Bound checks[] = {
      {9009, offsetof(P, AvgPowerEnabled)},      {9023, offsetof(P, PeakPowerEnabled)},
      {9011, offsetof(P, TemplateEnabled)},      {9008, offsetof(P, TimingErrorEnabled)},
      {9010, offsetof(P, BurstGraphEnabled)},    {9006, offsetof(P, Evm95Enabled)},
      {9024, offsetof(P, MagError95Enabled)},    {9025, offsetof(P, PhaseError95Enabled)},
      {9026, offsetof(P, EvmPeakEnabled)},       {9005, offsetof(P, EvmRmsEnabled)},
      {9007, offsetof(P, PeakMagErrorEnabled)},  {9016, offsetof(P, RmsMagErrorEnabled)},
      {9017, offsetof(P, PeakPhaseErrorEnabled)}, {9018, offsetof(P, RmsPhaseErrorEnabled)},
      {9029, offsetof(P, OriginOffsetEnabled)},  {9030, offsetof(P, FreqErrorEnabled)},
      {9012, offsetof(P, SpecModEnabled)},       {9014, offsetof(P, SpecModGraphEnabled)},
      {9013, offsetof(P, SpecSwEnabled)},        {9015, offsetof(P, SpecSwGraphEnabled)},
  };
  for (const Bound& check : checks) {
    if (check.id == 9009) model.Group(IDC_STATIC, IDS_GROUP_POWER);
    if (check.id == 9006) model.Group(IDC_STATIC, IDS_GROUP_MODULATION);
    if (check.id == 9012) model.Group(IDC_STATIC, IDS_GROUP_SPECTRUM);
    model.Check(check.id, check.id, static_cast<long>(check.offset));
  }
  model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  model.Text(9019, offsetof(P, Description), sizeof(P::Description));
  // The limits go into this dialog's working copy: the block takes them with this OK only.
  model.Button(IDC_LIMITS, IDS_LIMITS_BUTTON, 0).onClick = [&limits](kav::dlg::DialogSession& s) {
    s.RunSubDialog(limits);
  };
  model.Button(kav::IDOK, 0, kav::IDOK);
  model.Button(kav::IDCANCEL, 0, kav::IDCANCEL);

  if (kav::dlg::RunDialog(model, initset, sizeof(EdgeParams)) == kav::IDOK) {
    // The masks are rebuilt from the offset buttons alone: bits no button stands for become 0.
    auto& p = *static_cast<EdgeParams*>(initset);
    p.SpecModOffsets &= kModulationOffsetBits;
    p.SpecSwOffsets &= kSwitchingOffsetBits;
  }
}

}  // namespace edge
