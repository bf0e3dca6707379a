// "CDMA 2000 Blocking Tests 1-4": a CW tone from the auxiliary generator at an offset from the forward carrier (in band) or at a frequency of its own (out of band) while the tester measures the FCH's frame error rate.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "C2kBlockingBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using c2kblocking::BlockingMeas;
using c2kblocking::BlockingParams;
using P = BlockingParams;
using kav::dlg::DialogSession;
namespace meas = kav::cdmameas;

enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 24000, IDC_PICTURE = 25009, IDC_PREDEFINED = 26004, IDC_INBAND = 25003,
       IDC_CW_TONE_LABEL = 25005, IDC_CW_OFFSET_LABEL = 25006, IDC_STATIC = -1 };

const kav::Field kParamFields[] = {
    KAV_LONG(P, PnOffset, "PN Offset", 0),
    KAV_LONG(P, FchFrameOffset, "FCH Frame Offset", 0),
    KAV_LONG(P, Fch, "FCH", 8),
    KAV_FIELD(P, FchLevel, "FCH Level", -15.6),
    KAV_LONG(P, Sch0, "SCH0", 36),
    KAV_FIELD(P, Sch0Level, "SCH0 Level", -13.5),
    KAV_LONG(P, Sch0FrameOffset, "SCH0 Frame Offset", 0),
    KAV_LONG(P, Sch0Qof, "SCH0 Qof", 0),
    KAV_LONG(P, RfChannel, "RF Channel", 283),
    KAV_FIELD(P, RfLevel, "RF Level", -101.0),
    KAV_FIELD(P, PilotLevel, "Pilot Level", -7.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 6.8),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 6.8),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, FerUpperLimit, "FER Upper Limit", 10.0),
    KAV_LONG(P, RxAveraging, "RX Averaging", 100),
    KAV_FIELD(P, ConfidenceLevel, "Confidence Level", 90.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, CwOffset, "CW Offset", 5000.0),
    KAV_FIELD(P, CwFrequency, "CW Frequency", 2051.0),
    KAV_FIELD(P, CwLevel, "CW Level", -56.0),
    KAV_FIELD(P, GenixAttenuation, "Genix Attenuation", 16.8),
    KAV_FIELD(P, Testmode, "Testmode", 0),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Genix"),
};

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
constexpr long At(size_t offset) { return static_cast<long>(offset); }
constexpr meas::RxPresetTable kPresetTable{
    kPresets,
    std::size(kPresets),
    kInBandPresets,
    -101.0,
    -7.0,
    10.0,
    90.0,
    {At(offsetof(P, PilotLevel)), At(offsetof(P, RfLevel)), At(offsetof(P, FchLevel)), At(offsetof(P, ConfidenceLevel)),
     At(offsetof(P, FerUpperLimit)), At(offsetof(P, CwOffset)), At(offsetof(P, CwFrequency)), At(offsetof(P, CwLevel)),
     At(offsetof(P, Testmode))}};

bool InBand(const DialogSession& s) { return s.WorkingField<int32_t>(At(offsetof(P, Testmode))) == 0; }

class myTestItem : public kav::TableItem<BlockingParams, BlockingMeas> {
public:
  myTestItem() : TableItem(kParamFields, meas::kFerRecordFields) {}

  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }
  const char* GetDescription(void* initset) override {
    return kav::DescriptionForEditor(ModuleHandle, IDS_DEFAULT_DESCRIPTION, static_cast<const P*>(initset)->Description,
                                     description_);
  }
  void CommonSettings(void* initset, void* block) override {
    auto* p = static_cast<P*>(initset);
    kav::TakeCommonSettings(block, p->AttenuationIn, p->AttenuationOut);
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const meas::RxView v = meas::RxViewOf(p);
    if (meas::QueueRxStep(*Link, ModuleHandle, Link->StepNumber, v, IDS_WRONG_STATE)) return true;
    if (Link->StepNumber != meas::kGeneratorStep) return true;
    Link->ItemDone = false;
    meas::NameGenerator(*Link, v.auxName);
    double frequency = p.CwFrequency;
    if (p.Testmode == 0) {
      // A band class the tester did not name leaves the carrier of the last run.
      meas::CarrierFrequency(p.BandClass, p.RfChannel, p.CwFrequency);
      frequency = p.CwOffset / 1000.0 + p.CwFrequency;
    }
    Link->Aux1Commands.push_back(kav::Format("SOUR:FREQ %6.5f MHz", frequency));
    Link->Aux1Commands.push_back(kav::Format("POW %3.2f", p.CwLevel + p.GenixAttenuation));
    Link->Aux1Commands.push_back("OUTP ON");
    Link->Aux1Commands.push_back("*OPC?");
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    meas::EvaluateRxStep(*Link, ModuleHandle, Link->StepNumber, meas::RxViewOf(p), *static_cast<BlockingMeas*>(measset),
                         IDS_NOT_IN_CALL, IDS_TOO_FEW_VALUES);
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    meas::DemoRxStep(*Link, Link->StepNumber, meas::RxViewOf(p), *static_cast<BlockingMeas*>(measset));
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const bool inBand = p.Testmode == 0;
    const std::string line = kav::LoadString(ModuleHandle, inBand ? IDS_GENERATOR_OFFSET_LINE : IDS_GENERATOR_FREQUENCY_LINE);
    const std::string generator =
        kav::Format(line.c_str(), inBand ? p.CwOffset : p.CwFrequency, p.CwLevel, p.GenixAttenuation);
    return meas::ShowRxReport(*Link, ModuleHandle, part, meas::RxViewOf(p), *static_cast<const BlockingMeas*>(measset),
                              generator);
  }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_PREDEFINED);
    const bool german = kav::GetLanguage() == kav::LangGerman;
    meas::PresetList(model, IDC_PREDEFINED, IDS_USER_DEFINED, kPresetTable, german ? std::size(kPresets) : kInBandPresets);
    // An edit that takes part in the matching matches only once its text is a complete number.
    const auto matched = [](int id) { return meas::MatchWhenComplete(id, IDC_PREDEFINED, kPresetTable); };
    const auto number = [&](int labelId, int id, const char* key, bool matching) {
      model.Label(IDC_STATIC, labelId);
      kav::dlg::Control& edit = model.Double(id, Bind(key));
      if (matching) edit.onChange = matched(id);
    };
    const auto whole = [&](int labelId, int id, const char* key) {
      model.Label(IDC_STATIC, labelId);
      model.UInt(id, Bind(key));
    };
    model.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
    whole(IDS_RF_CHANNEL, 7001, "RF Channel");
    number(IDS_LEVEL_DBM, 7006, "RF Level", true);
    model.Group(IDC_STATIC, IDS_GROUP_FUNDAMENTAL);
    whole(IDS_CHANNEL, 7004, "FCH");
    number(IDS_LEVEL_DB, 7005, "FCH Level", true);
    whole(IDS_FRAME_OFFSET, 7008, "FCH Frame Offset");
    model.Group(IDC_STATIC, IDS_GROUP_PARAMETER);
    whole(IDS_PN_OFFSET, 7011, "PN Offset");
    model.Group(IDC_STATIC, IDS_GROUP_PILOT);
    number(IDS_LEVEL_DB, 7012, "Pilot Level", true);
    model.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
    number(IDS_INPUT, 7009, "Attenuation In", false);
    number(IDS_OUTPUT, 7010, "Attenuation Out", false);
    whole(IDS_AVERAGING, 7015, "RX Averaging");
    model.Label(IDC_STATIC, IDS_CONFIDENCE);
    model.Double(7017, Bind("Confidence Level"), 85.0, 99.9).onChange = matched(7017);
    model.Group(IDC_STATIC, IDS_GROUP_UPPER);
    model.Label(IDC_STATIC, IDS_FER);
    model.Double(7016, Bind("FER Upper Limit"), 0.0, 100.0).onChange = matched(7016);
    model.Group(IDC_STATIC, IDS_GROUP_GENERATOR);
    // The offset and the frequency share one place: the test mode shows one of them.
    const auto inBand = [](const DialogSession& s) { return InBand(s); };
    const auto outOfBand = [](const DialogSession& s) { return !InBand(s); };
    model.Label(IDC_CW_OFFSET_LABEL, IDS_CW_OFFSET).visible = inBand;
    kav::dlg::Control& offset = model.Double(25000, Bind("CW Offset"));
    offset.onChange = matched(25000);
    offset.visible = inBand;
    model.Label(IDC_CW_TONE_LABEL, IDS_CW_TONE).visible = outOfBand;
    kav::dlg::Control& tone = model.Double(25008, Bind("CW Frequency"));
    tone.onChange = matched(25008);
    tone.visible = outOfBand;
    // The mode changes only through the predefined tests.
    kav::dlg::Control& mode = model.Radio(IDC_INBAND, Bind("Testmode"), {{IDS_INBAND, {}, 0}, {IDS_OUT_OF_BAND, {}, 1}});
    mode.visible = [](const DialogSession&) { return false; };
    mode.onClick = [](DialogSession& s) { meas::SelectMatchingPreset(s, IDC_PREDEFINED, kPresetTable); };
    number(IDS_CW_LEVEL, 25001, "CW Level", true);
    number(IDS_GENERATOR_ATTENUATION, 7013, "Genix Attenuation", false);
    model.Label(IDC_STATIC, IDS_AUX_NAME);
    model.Text(7014, Bind("AUX Device Name"));
    model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    model.Text(9019, Bind("Description"));
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    model.onInit = [](DialogSession& s) { meas::SelectMatchingPreset(s, IDC_PREDEFINED, kPresetTable); };
    // Every mode but in band is out of band, and OK stores it as such.
    model.onOk = [](DialogSession& s) {
      if (!InBand(s)) s.SetWorkingField<int32_t>(At(offsetof(P, Testmode)), 1);
    };
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  char description_[sizeof(P::Description) + 1] = {};
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2kblocking::BlockingParams, c2kblocking::BlockingMeas)
