// "CDMA 2000 Int.Spur.Resp.Atten.": two auxiliary generators put CW tones at offsets from the forward carrier while the tester measures the FCH's frame error rate.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "C2kImSpurBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using c2kimspur::ImSpurMeas;
using c2kimspur::ImSpurParams;
using P = ImSpurParams;
using kav::dlg::DialogSession;
namespace meas = kav::cdmameas;

enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 24000, IDC_PICTURE = 24001, IDC_PREDEFINED = 26004, IDC_STATIC = -1 };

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
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 3.9),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 3.9),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, FerUpperLimit, "FER Upper Limit", 1.0),
    KAV_LONG(P, RxAveraging, "RX Averaging", 100),
    KAV_FIELD(P, ConfidenceLevel, "Confidence Level", 95.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_FIELD(P, CwOffset, "CW Offset", 900.0),
    KAV_FIELD(P, CwFrequency, "CW Frequency", 0).Keep(),
    KAV_FIELD(P, CwLevel, "CW Level", -40.0),
    KAV_FIELD(P, GenixAttenuation, "Genix Attenuation", 17.6),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Genix"),
    KAV_FIELD(P, CwOffset2, "CW Offset 2", 1700.0),
    KAV_FIELD(P, CwFrequency2, "CW Frequency 2", 0).Keep(),
    KAV_FIELD(P, CwLevel2, "CW Level 2", -40.0),
    KAV_FIELD(P, GenixAttenuation2, "Genix Attenuation 2", 17.9),
    KAV_TEXT(P, AuxDeviceName2, "AUX Device Name 2", "Genix2"),
};

// The steps around the receiver tests' frame: this item's call check sends nothing, and its second generator
// moves the frame's FER set-up and read one step later.
constexpr int kCheckStep = 0, kFirstToneStep = 15, kSecondToneStep = 16, kFerSetupStep = 17, kReadStep = 18;
static_assert(kFirstToneStep == meas::kGeneratorStep && kReadStep == meas::kLastRxStep + 1);

// The frame's number for one of this item's steps (-1: none of the frame's).
int FrameStep(int step) {
  if (step > kCheckStep && step < kFirstToneStep) return step;
  if (step == kFerSetupStep || step == kReadStep) return step - 1;
  return -1;
}

// An IS-98 test of the list: both tones take the same level; pilot -7.0 dB, FER limit 1.0 % and confidence
// 95.0 % are shared by every test.
struct TwoTonePreset {
  int textId;
  double rfLevel, fchLevel, cwLevel, cwOffset, cwOffset2;
};
constexpr TwoTonePreset kPresets[] = {
    {IDS_PRESET1, -101.0, -15.6, -40.0, 900.0, 1700.0},     {IDS_PRESET2, -101.0, -15.6, -43.0, 900.0, 1700.0},
    {IDS_PRESET3, -101.0, -15.6, -40.0, 1250.0, 2050.0},    {IDS_PRESET4, -101.0, -15.6, -43.0, 1250.0, 2050.0},
    {IDS_PRESET5, -101.0, -15.6, -48.0, 2500.0, 4900.0},    {IDS_PRESET6, -101.0, -20.6, -40.0, 2500.0, 3300.0},
    {IDS_PRESET7, -101.0, -20.6, -43.0, 2500.0, 3300.0},    {IDS_PRESET8, -101.0, -20.6, -48.0, 5000.0, 9700.0},
    {IDS_PRESET9, -101.0, -15.6, -40.0, -900.0, -1700.0},   {IDS_PRESET10, -101.0, -15.6, -43.0, -900.0, -1700.0},
    {IDS_PRESET11, -101.0, -15.6, -40.0, -1250.0, -2050.0}, {IDS_PRESET12, -101.0, -15.6, -43.0, -1250.0, -2050.0},
    {IDS_PRESET13, -101.0, -15.6, -48.0, -2500.0, -4900.0}, {IDS_PRESET14, -101.0, -20.6, -40.0, -2500.0, -3300.0},
    {IDS_PRESET15, -101.0, -20.6, -43.0, -2500.0, -3300.0}, {IDS_PRESET16, -101.0, -20.6, -48.0, -5000.0, -9700.0},
    {IDS_PRESET17, -90.0, -15.6, -32.0, 900.0, 1700.0},     {IDS_PRESET18, -90.0, -15.6, -32.0, -900.0, -1700.0},
    {IDS_PRESET19, -79.0, -15.6, -32.0, 900.0, 1700.0},     {IDS_PRESET20, -79.0, -15.6, -32.0, -900.0, -1700.0},
};
constexpr double kPresetPilotLevel = -7.0, kPresetFerLimit = 1.0, kPresetConfidence = 95.0;

constexpr long At(size_t offset) { return static_cast<long>(offset); }

double Working(const DialogSession& s, size_t offset) { return s.WorkingField<double>(At(offset)); }

// The list position (1 up) of the first test the working copy holds exactly, else 0 "User defined".
int MatchingPreset(const DialogSession& s) {
  const auto is = [&s](size_t offset, double value) { return Working(s, offset) == value; };
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    const TwoTonePreset& e = kPresets[i];
    if (is(offsetof(P, PilotLevel), kPresetPilotLevel) && is(offsetof(P, RfLevel), e.rfLevel) &&
        is(offsetof(P, FchLevel), e.fchLevel) && is(offsetof(P, ConfidenceLevel), kPresetConfidence) &&
        is(offsetof(P, FerUpperLimit), kPresetFerLimit) && is(offsetof(P, CwOffset), e.cwOffset) &&
        is(offsetof(P, CwOffset2), e.cwOffset2) && is(offsetof(P, CwLevel), e.cwLevel) &&
        is(offsetof(P, CwLevel2), e.cwLevel))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

void SelectMatchingPreset(DialogSession& s) { s.Select(IDC_PREDEFINED, MatchingPreset(s)); }

void ApplyPreset(DialogSession& s) {
  const int entry = s.GetSelection(IDC_PREDEFINED);
  if (entry < 1 || static_cast<size_t>(entry) > std::size(kPresets)) return;
  const TwoTonePreset& e = kPresets[entry - 1];
  const auto set = [&s](size_t offset, double value) { s.SetWorkingField<double>(At(offset), value); };
  set(offsetof(P, ConfidenceLevel), kPresetConfidence);
  set(offsetof(P, CwLevel), e.cwLevel);
  set(offsetof(P, CwLevel2), e.cwLevel);
  set(offsetof(P, CwOffset), e.cwOffset);
  set(offsetof(P, CwOffset2), e.cwOffset2);
  set(offsetof(P, FchLevel), e.fchLevel);
  set(offsetof(P, RfLevel), e.rfLevel);
  set(offsetof(P, FerUpperLimit), kPresetFerLimit);
  set(offsetof(P, PilotLevel), kPresetPilotLevel);
}

class myTestItem : public kav::TableItem<ImSpurParams, ImSpurMeas> {
public:
  myTestItem() : TableItem(kParamFields, meas::kFerRecordFields) {}

  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }
  const char* GetDescription(void* initset) override {
    return kav::DescriptionForEditor(ModuleHandle, IDS_DEFAULT_DESCRIPTION, static_cast<const P*>(initset)->Description,
                                     description_);
  }
  // The connector comes from the tester in every run, never from the common settings.
  void CommonSettings(void* initset, void* block) override {
    auto* p = static_cast<P*>(initset);
    kav::TakeCommonSettings(block, p->AttenuationIn, p->AttenuationOut);
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const int step = Link->StepNumber;
    switch (step) {
      case kCheckStep:
        if (meas::OnCdma2000Call(*Link))
          Link->ItemDone = false;
        else
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
        return true;
      case kFirstToneStep:
        // A band class the tester did not name leaves the carrier of the last run.
        meas::CarrierFrequency(p.BandClass, p.RfChannel, p.CwFrequency);
        QueueTone(kav::FieldText(p.AuxDeviceName), p.CwOffset, p.CwLevel + p.GenixAttenuation, p.CwFrequency);
        return true;
      case kSecondToneStep:
        QueueTone(kav::FieldText(p.AuxDeviceName2), p.CwOffset2, p.CwLevel2 + p.GenixAttenuation2, p.CwFrequency);
        return true;
      default: meas::QueueRxStep(*Link, ModuleHandle, FrameStep(step), meas::RxViewOf(p), IDS_WRONG_STATE); return true;
    }
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const int frame = FrameStep(Link->StepNumber);
    if (frame > 0)
      meas::EvaluateRxStep(*Link, ModuleHandle, frame, meas::RxViewOf(p), *static_cast<ImSpurMeas*>(measset), IDS_NOT_IN_CALL,
                           IDS_TOO_FEW_VALUES);
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const int frame = FrameStep(Link->StepNumber);
    if (frame > 0) meas::DemoRxStep(*Link, frame, meas::RxViewOf(p), *static_cast<ImSpurMeas*>(measset));
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const auto line = [this](int id, double offset, double level, double loss) {
      return kav::Format(kav::LoadString(ModuleHandle, id).c_str(), offset, level, loss);
    };
    const bool last = meas::ShowRxReport(*Link, ModuleHandle, part, meas::RxViewOf(p), *static_cast<const ImSpurMeas*>(measset),
                                         line(IDS_GENERATOR1_LINE, p.CwOffset, p.CwLevel, p.GenixAttenuation), true);
    if (part == 0)
      Link->ShowTestSetHeader(line(IDS_GENERATOR2_LINE, p.CwOffset2, p.CwLevel2, p.GenixAttenuation2).c_str(), true);
    return last;
  }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_PREDEFINED);
    std::vector<kav::dlg::Choice> choices{{IDS_USER_DEFINED, {}, 0}};
    for (size_t i = 0; i < std::size(kPresets); ++i)
      choices.push_back({kPresets[i].textId, {}, static_cast<int32_t>(i) + 1});
    model.Combo(IDC_PREDEFINED, kav::dlg::Binding{}, choices).onChange = ApplyPreset;
    // An edit that takes part in the matching matches only once its text is a complete number, so that a
    // number being typed is not rewritten under the cursor.
    const auto matched = [](int id) {
      return [id](DialogSession& s) {
        if (meas::CompleteNumber(s.GetText(id))) SelectMatchingPreset(s);
      };
    };
    const auto number = [&](int labelId, int id, const char* key, bool matching) -> kav::dlg::Control& {
      model.Label(IDC_STATIC, labelId);
      kav::dlg::Control& edit = model.Double(id, Bind(key));
      if (matching) edit.onChange = matched(id);
      return edit;
    };
    const auto whole = [&](int labelId, int id, const char* key) -> kav::dlg::Control& {
      model.Label(IDC_STATIC, labelId);
      return model.UInt(id, Bind(key));
    };
    const auto name = [&](int id, const char* key) {
      model.Label(IDC_STATIC, IDS_AUX_NAME);
      // A name that fills the field is kept with the characters that fit before its terminator.
      model.Text(id, Bind(key)).cut = true;
    };
    model.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
    whole(IDS_RF_CHANNEL, 7001, "RF Channel");
    number(IDS_LEVEL_DBM, 7006, "RF Level", true);
    model.Group(IDC_STATIC, IDS_GROUP_FUNDAMENTAL);
    whole(IDS_CHANNEL, 7004, "FCH");
    number(IDS_LEVEL_DB, 7005, "FCH Level", true);
    whole(IDS_FRAME_OFFSET, 7008, "FCH Frame Offset");
    model.Group(IDC_STATIC, IDS_GROUP_PARAMETER);
    whole(IDS_PN_OFFSET, 7011, "PN Offset").fraction = true;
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
    number(IDS_CW_OFFSET, 25000, "CW Offset", true);
    number(IDS_CW_LEVEL, 25001, "CW Level", true);
    number(IDS_GENERATOR_ATTENUATION, 7013, "Genix Attenuation", false);
    name(7014, "AUX Device Name");
    model.Group(IDC_STATIC, IDS_GROUP_GENERATOR);
    number(IDS_CW_OFFSET, 25002, "CW Offset 2", true);
    number(IDS_CW_LEVEL, 25003, "CW Level 2", true);
    number(IDS_GENERATOR_ATTENUATION, 7018, "Genix Attenuation 2", false);
    name(7019, "AUX Device Name 2");
    model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    model.Text(9019, Bind("Description"));
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    model.onInit = SelectMatchingPreset;
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  // One generator's tone: reset first, so that nothing of an earlier set-up stays, and "*OPC?" last, so that
  // the sequencer waits until the generator is set.
  void QueueTone(const std::string& device, double offsetKhz, double level, double carrierMhz) {
    Link->ItemDone = false;
    meas::NameGenerator(*Link, device);
    auto& gen = Link->Aux1Commands;
    gen.push_back("*rst");
    gen.push_back(kav::Format("SOUR:FREQ %6.5f MHz", offsetKhz / 1000.0 + carrierMhz));
    gen.push_back(kav::Format("POW %3.2f", level));
    gen.push_back("OUTP ON");
    gen.push_back("*OPC?");
  }


  char description_[sizeof(P::Description) + 1] = {};
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2kimspur::ImSpurParams, c2kimspur::ImSpurMeas)
