// "CDMA 2000 Blocking Tests 1-4": a CW tone from the auxiliary generator at an offset from the forward carrier (in band) or at a frequency of its own (out of band) while the tester measures the FCH's frame error rate.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "C2kBlockingBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxDialog.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using c2kblocking::BlockingMeas;
using c2kblocking::BlockingParams;
using P = BlockingParams;
using kav::dlg::DialogSession;
namespace meas = kav::cdmameas;

enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 24000, IDC_PICTURE = 25009, IDC_INBAND = 25003,
       IDC_CW_TONE_LABEL = 25005, IDC_CW_OFFSET_LABEL = 25006, IDC_STATIC = -1 };

const std::vector<kav::Field> kParamFields = meas::RxParamRows<P>(IDS_DEFAULT_DESCRIPTION, {6.8, 10.0, 90.0}, {
    KAV_FIELD(P, CwOffset, "CW Offset", 5000.0),
    KAV_FIELD(P, CwFrequency, "CW Frequency", 2051.0),
    KAV_FIELD(P, CwLevel, "CW Level", -56.0),
    KAV_FIELD(P, GenixAttenuation, "Genix Attenuation", 16.8),
    KAV_FIELD(P, Testmode, "Testmode", 0),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Genix"),
});

// The blocking tests the dialog offers; every one also sets the shared values of the table. Only the in-band
// tests have English list texts and take part in matching.
constexpr meas::RxPreset kPresets[] = {
    {IDS_PRESET1, -15.6, 5000, 0, -56, 0},    {IDS_PRESET2, -20.6, 10000, 0, -56, 0},
    {IDS_PRESET3, -15.6, -5000, 0, -56, 0},   {IDS_PRESET4, -20.6, -10000, 0, -56, 0},
    {IDS_PRESET5, -15.6, 7500, 0, -44, 0},    {IDS_PRESET6, -20.6, 15000, 0, -44, 0},
    {IDS_PRESET7, -15.6, -7500, 0, -44, 0},   {IDS_PRESET8, -20.6, -15000, 0, -44, 0},
    {IDS_PRESET9, -15.6, 0, 2051, -44, 1},    {IDS_PRESET10, -20.6, 0, 2051, -44, 1},
    {IDS_PRESET11, -15.6, 0, 2026, -30, 1},   {IDS_PRESET12, -20.6, 0, 2026, -30, 1},
    {IDS_PRESET13, -15.6, 0, 1, -15, 1},      {IDS_PRESET14, -20.6, 0, 1, -15, 1},
};
constexpr size_t kInBandPresets = 8;
constexpr long kTestmodeAt = static_cast<long>(offsetof(P, Testmode));
constexpr meas::RxPresetTable kPresetTable{
    kPresets, std::size(kPresets), kInBandPresets, -101.0, -7.0, 10.0, 90.0,
    meas::RxPresetFieldsOf<P>(offsetof(P, CwOffset), offsetof(P, CwFrequency), offsetof(P, CwLevel), kTestmodeAt)};

bool InBand(const DialogSession& s) { return s.WorkingField<int32_t>(kTestmodeAt) == 0; }

class myTestItem : public meas::RxFerItem<P> {
public:
  myTestItem()
      : RxFerItem(kParamFields,
                  {IDS_NAME, IDS_DEFAULT_DESCRIPTION, IDS_WRONG_STATE, IDS_NOT_IN_CALL, IDS_TOO_FEW_VALUES}) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    const auto select = meas::MatchPreset(kPresetTable);
    meas::RxDialog d(model, kParamFields, select);
    d.Opening(IDC_PICTURE, IDB_PICTURE);
    const bool german = kav::GetLanguage() == kav::LangGerman;
    d.Presets(kPresetTable, german ? std::size(kPresets) : kInBandPresets);
    // The PN offset is a whole number here, unlike the single tone dialog this one extends.
    d.Settings(meas::PnEntry::Whole);
    model.Group(IDC_STATIC, IDS_GROUP_GENERATOR);
    // The offset and the frequency share one place: the test mode shows one of them.
    const auto inBand = [](const DialogSession& s) { return InBand(s); };
    const auto outOfBand = [](const DialogSession& s) { return !InBand(s); };
    model.Label(IDC_CW_OFFSET_LABEL, IDS_CW_OFFSET).visible = inBand;
    kav::dlg::Control& offset = model.Double(25000, Bind("CW Offset"));
    offset.onChange = d.Matched(25000);
    offset.visible = inBand;
    model.Label(IDC_CW_TONE_LABEL, IDS_CW_TONE).visible = outOfBand;
    kav::dlg::Control& tone = model.Double(25008, Bind("CW Frequency"));
    tone.onChange = d.Matched(25008);
    tone.visible = outOfBand;
    // The mode changes only through the predefined tests.
    kav::dlg::Control& mode = model.Radio(IDC_INBAND, Bind("Testmode"), {{IDS_INBAND, {}, 0}, {IDS_OUT_OF_BAND, {}, 1}});
    mode.visible = [](const DialogSession&) { return false; };
    mode.onClick = select;
    d.Number(IDS_CW_LEVEL, 25001, "CW Level", true);
    // A device name that fills the field keeps what fits before its terminator.
    d.Generator(7013, "Genix Attenuation", 7014, "AUX Device Name", meas::TextEntry::CutToField);
    d.Closing(meas::TextEntry::UpToField);
    // Every mode but in band is out of band, and OK stores it as such.
    model.onOk = [](DialogSession& s) {
      if (!InBand(s)) s.SetWorkingField<int32_t>(kTestmodeAt, 1);
    };
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  void QueueOwnStep(P& p, int step) override {
    if (step != meas::kGeneratorStep) return;
    double frequency = p.CwFrequency;
    if (p.Testmode == 0) {
      // A band class the tester did not name leaves the carrier of the last run.
      meas::CarrierFrequency(p.BandClass, p.RfChannel, p.CwFrequency);
      frequency = p.CwOffset / 1000.0 + p.CwFrequency;
    }
    meas::QueueTone(*Link, kav::FieldText(p.AuxDeviceName), frequency, p.CwLevel + p.GenixAttenuation);
  }

  std::vector<std::string> GeneratorLines(const P& p) const override {
    const bool inBand = p.Testmode == 0;
    return {kav::Format(Text(inBand ? IDS_GENERATOR_OFFSET_LINE : IDS_GENERATOR_FREQUENCY_LINE).c_str(),
                        inBand ? p.CwOffset : p.CwFrequency, p.CwLevel, p.GenixAttenuation)};
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2kblocking::BlockingParams, c2kblocking::BlockingMeas)
