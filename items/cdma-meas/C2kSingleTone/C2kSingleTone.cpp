// "CDMA 2000 1-Tone Desensitization": a CW tone from the auxiliary generator at an offset from the forward carrier while the tester measures the FCH's frame error rate.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "C2kSingleToneBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxDialog.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using c2ksingletone::SingleToneMeas;
using c2ksingletone::SingleToneParams;
using P = SingleToneParams;
namespace meas = kav::cdmameas;

enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 26000, IDC_PICTURE = 26001 };

const std::vector<kav::Field> kParamFields = meas::RxParamRows<P>(IDS_DEFAULT_DESCRIPTION, {6.8, 1.0, 95.0}, {
    KAV_FIELD(P, CwOffset, "CW Offset", 900.0),
    KAV_FIELD(P, CwFrequency, "CW Frequency", 0).Keep(),
    KAV_FIELD(P, CwLevel, "CW Level", -30.0),
    KAV_FIELD(P, GenixAttenuation, "Genix Attenuation", 16.8),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Genix"),
});

// The IS-98 tests the dialog offers; every one also sets the shared values of the table.
constexpr meas::RxPreset kPresets[] = {
    {IDS_PRESET1, -15.6, 900, 0, -30, 0},    {IDS_PRESET2, -15.6, 1250, 0, -30, 0},
    {IDS_PRESET3, -20.6, 2500, 0, -30, 0},   {IDS_PRESET4, -15.6, -900, 0, -30, 0},
    {IDS_PRESET5, -15.6, -1250, 0, -30, 0},  {IDS_PRESET6, -20.6, -2500, 0, -30, 0},
    {IDS_PRESET7, -15.6, 900, 0, -40, 0},    {IDS_PRESET8, -15.6, 1250, 0, -40, 0},
    {IDS_PRESET9, -20.6, 2500, 0, -40, 0},   {IDS_PRESET10, -15.6, -900, 0, -40, 0},
    {IDS_PRESET11, -15.6, -1250, 0, -40, 0}, {IDS_PRESET12, -20.6, -2500, 0, -40, 0},
};
constexpr meas::RxPresetTable kPresetTable{
    kPresets, std::size(kPresets), std::size(kPresets), -101.0, -7.0, 1.0, 95.0,
    meas::RxPresetFieldsOf<P>(offsetof(P, CwOffset), offsetof(P, CwFrequency), offsetof(P, CwLevel))};

class myTestItem : public meas::RxFerItem<P> {
public:
  myTestItem()
      : RxFerItem(kParamFields,
                  {IDS_NAME, IDS_DEFAULT_DESCRIPTION, IDS_WRONG_STATE, IDS_NOT_IN_CALL, IDS_TOO_FEW_VALUES}) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    meas::RxDialog d(model, kParamFields, meas::MatchPreset(kPresetTable));
    d.Opening(IDC_PICTURE, IDB_PICTURE);
    d.Presets(kPresetTable, std::size(kPresets));
    // A decimal PN offset is cut toward zero; a device name that fills the field keeps what fits before its
    // terminator.
    d.Settings(meas::PnEntry::WholeOfDecimal);
    d.ToneGroup(25000, "CW Offset", 25001, "CW Level");
    d.Generator(7013, "Genix Attenuation", 7014, "AUX Device Name", meas::TextEntry::CutToField);
    d.Closing(meas::TextEntry::UpToField);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  void QueueOwnStep(P& p, int step) override {
    if (step != meas::kGeneratorStep) return;
    // A band class the tester did not name leaves the carrier of the last run.
    meas::CarrierFrequency(p.BandClass, p.RfChannel, p.CwFrequency);
    meas::QueueTone(*Link, kav::FieldText(p.AuxDeviceName), p.CwOffset / 1000.0 + p.CwFrequency,
                    p.CwLevel + p.GenixAttenuation);
  }

  std::vector<std::string> GeneratorLines(const P& p) const override {
    return {kav::Format(Text(IDS_GENERATOR_LINE).c_str(), p.CwOffset, p.CwLevel, p.GenixAttenuation)};
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2ksingletone::SingleToneParams, c2ksingletone::SingleToneMeas)
