// "CDMA 2000 Adj. Chan. Selectivity": a cdma2000-modulated interferer from the auxiliary generator at an offset from the forward carrier while the tester measures the FCH's frame error rate.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "C2kAcsBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using c2kacs::AcsMeas;
using c2kacs::AcsParams;
using P = AcsParams;
using kav::dlg::DialogSession;
namespace meas = kav::cdmameas;

enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 24000, IDC_PICTURE = 24000, IDC_PREDEFINED = 26004, IDC_STATIC = -1 };

const kav::Field kParamFields[] = {
    KAV_FIELD(P, PnOffset, "PN Offset", 0.0),
    KAV_FIELD(P, FchFrameOffset, "FCH Frame Offset", 0),
    KAV_FIELD(P, Fch, "FCH", 8),
    KAV_FIELD(P, FchLevel, "FCH Level", -15.6),
    KAV_FIELD(P, PilotLevel, "Pilot Level", -7.0),
    KAV_LONG(P, Sch0, "SCH0", 36),
    KAV_FIELD(P, Sch0Level, "SCH0 Level", -13.5),
    KAV_LONG(P, Sch0FrameOffset, "SCH0 Frame Offset", 0),
    KAV_LONG(P, Sch0Qof, "SCH0 Qof", 0),
    KAV_LONG(P, RfChannel, "RF Channel", 283),
    KAV_FIELD(P, RfLevel, "RF Level", -101.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 6.8),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 6.8),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, FerUpperLimit, "FER Upper Limit", 1.0),
    KAV_LONG(P, RxAveraging, "RX Averaging", 100),
    KAV_FIELD(P, ConfidenceLevel, "Confidence Level", 95.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, InterfererOffset, "Interferer Offset", 900.0),
    KAV_FIELD(P, InterfererFrequency, "Interferer Frequency", 0).Keep(),
    KAV_FIELD(P, InterfererLevel, "Interferer Level", -30.0),
    KAV_FIELD(P, GenixAttenuation, "Genix Attenuation", 16.8),
    KAV_FIELD(P, BandClass, "Band Class", 0).Keep(),
    KAV_TEXT(P, AuxDeviceName, "AUX Device Name", "Tavex"),
};

// The two selectivity tests the dialog offers: the interferer at either side of the carrier.
constexpr meas::RxPreset kPresets[] = {
    {IDS_PRESET1, -15.6, 2.5, 0, -37, 0},
    {IDS_PRESET2, -15.6, -2.5, 0, -37, 0},
};
constexpr long At(size_t offset) { return static_cast<long>(offset); }
constexpr meas::RxPresetTable kPresetTable{
    kPresets,
    std::size(kPresets),
    std::size(kPresets),
    -101.0,
    -7.0,
    1.0,
    95.0,
    {At(offsetof(P, PilotLevel)), At(offsetof(P, RfLevel)), At(offsetof(P, FchLevel)), At(offsetof(P, ConfidenceLevel)),
     At(offsetof(P, FerUpperLimit)), At(offsetof(P, InterfererOffset)), At(offsetof(P, InterfererFrequency)),
     At(offsetof(P, InterfererLevel)), -1}};

// The generator's cdma2000 forward link: one base station, pilot, sync, paging and six traffic channels.
constexpr const char* kBaseband[] = {
    "SOUR:BB:C2K:PRES",
    "SOUR:BB:C2K:LINK DOWN",
    "SOUR:BB:C2K:BST1:STAT ON",
    "SOUR:BB:C2K:BST1:TDIV OFF",
    "SOUR:BB:C2K:BST1:PNOF 0",
    "SOUR:BB:C2K:PPAR:RCON 3",
    "SOUR:BB:C2K:PPAR:PICH ON",
    "SOUR:BB:C2K:PPAR:SCH ON",
    "SOUR:BB:C2K:PPAR:PCH ON",
    "SOUR:BB:C2K:PPAR:TCH:COUN 6",
    "SOUR:BB:C2K:PPAR:TCH:SCH:COUN 0",
    "SOUR:BB:C2K:PPAR:TCH:DCCH OFF",
    "SOUR:BB:C2K:PPAR:TCH:FLEN 20ms",
    "SOUR:BB:C2K:PPAR:CRES MIN",
    "SOUR:BB:C2K:PPAR:EXEC",
    "SOUR:BB:C2K:BST1:CGR0:COFF1:POW -7",
    "SOUR:BB:C2K:BST1:CGR0:COFF5:POW -13.3",
    "SOUR:BB:C2K:BST1:CGR0:COFF6:POW -7.3",
    "SOUR:BB:C2K:BST1:CGR1:COFF1:POW -10.3",
    "SOUR:BB:C2K:BST1:CGR2:COFF1:POW -10.3",
    "SOUR:BB:C2K:BST1:CGR3:COFF1:POW -10.3",
    "SOUR:BB:C2K:BST1:CGR4:COFF1:POW -10.3",
    "SOUR:BB:C2K:BST1:CGR5:COFF1:POW -10.3",
    "SOUR:BB:C2K:BST1:CGR6:COFF1:POW -10.3",
    "SOUR:BB:C2K:STAT ON",
};

// This item resets the generator before it checks the call, so the frame's steps come one later.
constexpr int kResetStep = 0, kCheckStep = 1, kGeneratorStep = meas::kGeneratorStep + 1;

class myTestItem : public kav::TableItem<AcsParams, AcsMeas> {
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
    const int step = Link->StepNumber;
    if (step == kResetStep) {
      Link->ItemDone = false;
      meas::NameGenerator(*Link, v.auxName);
      Link->Aux1Commands.push_back("*rst");
      return true;
    }
    if (step == kCheckStep) {
      if (meas::OnCdma2000Call(*Link))
        Link->ItemDone = false;
      else
        kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
      return true;
    }
    if (step != kGeneratorStep) {
      meas::QueueRxStep(*Link, ModuleHandle, step - 1, v, IDS_WRONG_STATE);
      return true;
    }
    Link->ItemDone = false;
    // A band class the tester did not name leaves the carrier of the last run.
    meas::CarrierFrequency(p.BandClass, p.RfChannel, p.InterfererFrequency);
    meas::NameGenerator(*Link, v.auxName);
    auto& gen = Link->Aux1Commands;
    gen.push_back(kav::Format("SOUR:FREQ %6.5f MHz", p.InterfererFrequency + p.InterfererOffset));
    gen.push_back(kav::Format("SOUR:POW %3.2f", p.InterfererLevel));
    // The loss to the phone travels as the generator's level offset, not added to the level.
    gen.push_back(kav::Format("SOUR:POW:OFFS %3.2f", p.GenixAttenuation));
    for (const char* command : kBaseband) gen.push_back(command);
    gen.push_back("OUTP ON");
    gen.push_back("*OPC?");
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    if (Link->StepNumber > kCheckStep)
      meas::EvaluateRxStep(*Link, ModuleHandle, Link->StepNumber - 1, meas::RxViewOf(p), *static_cast<AcsMeas*>(measset),
                           IDS_NOT_IN_CALL, IDS_TOO_FEW_VALUES);
    return true;
  }

  // The demo keeps the frame's step numbers: the FER comes with the set-up step, the read adds nothing.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    meas::DemoRxStep(*Link, Link->StepNumber, meas::RxViewOf(p), *static_cast<AcsMeas*>(measset));
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const std::string generator = kav::Format(kav::LoadString(ModuleHandle, IDS_GENERATOR_LINE).c_str(),
                                              p.InterfererOffset, p.InterfererLevel, p.GenixAttenuation);
    return meas::ShowRxReport(*Link, ModuleHandle, part, meas::RxViewOf(p), *static_cast<const AcsMeas*>(measset), generator,
                              true);
  }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_PREDEFINED);
    meas::PresetList(model, IDC_PREDEFINED, IDS_USER_DEFINED, kPresetTable, std::size(kPresets));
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
    number(IDS_PN_OFFSET, 7011, "PN Offset", false);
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
    number(IDS_CW_OFFSET, 25000, "Interferer Offset", true);
    number(IDS_CW_LEVEL, 25001, "Interferer Level", true);
    number(IDS_GENERATOR_ATTENUATION, 7013, "Genix Attenuation", false);
    model.Label(IDC_STATIC, IDS_AUX_NAME);
    model.Text(7014, Bind("AUX Device Name"));
    model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    // The description takes any length and keeps its first characters.
    model.Text(9019, Bind("Description")).cut = true;
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    model.onInit = [](DialogSession& s) { meas::SelectMatchingPreset(s, IDC_PREDEFINED, kPresetTable); };
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  char description_[sizeof(P::Description) + 1] = {};
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2kacs::AcsParams, c2kacs::AcsMeas)
