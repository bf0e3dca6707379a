// "CDMA 2000 Adj. Chan. Selectivity": a cdma2000-modulated interferer from the auxiliary generator at an offset from the forward carrier while the tester measures the FCH's frame error rate.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "C2kAcsBlocks.h"
#include "CdmaMeas.h"
#include "ItemStrings.h"
#include "RxDialog.h"
#include "RxTest.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using c2kacs::AcsParams;
using P = AcsParams;
namespace meas = kav::cdmameas;

enum : int { IDD_CONFIG = 9000, IDB_PICTURE = 24000, IDC_PICTURE = 24000 };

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
constexpr meas::RxPresetTable kPresetTable{
    kPresets, std::size(kPresets), std::size(kPresets), -101.0, -7.0, 1.0, 95.0,
    meas::RxPresetFieldsOf<P>(offsetof(P, InterfererOffset), offsetof(P, InterfererFrequency),
                              offsetof(P, InterfererLevel))};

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
    d.Settings(meas::PnEntry::Real);
    d.ToneGroup(25000, "Interferer Offset", 25001, "Interferer Level");
    d.Generator(7013, "Genix Attenuation", 7014, "AUX Device Name", meas::TextEntry::UpToField);
    // The description takes any length and keeps its first characters.
    d.Closing(meas::TextEntry::CutToField);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

private:
  int FrameStep(int step) const override { return step > kCheckStep ? step - 1 : -1; }
  // The demo keeps the frame's step numbers: the FER comes with the set-up step, the read adds nothing.
  int DemoStep(int step) const override { return step; }

  void QueueOwnStep(P& p, int step) override {
    if (step == kResetStep) {
      Link->ItemDone = false;
      meas::NameGenerator(*Link, kav::FieldText(p.AuxDeviceName));
      Link->Aux1Commands.push_back("*rst");
    } else if (step == kCheckStep) {
      meas::EnterOnCdma2000Call(*Link, ModuleHandle, IDS_WRONG_STATE);
    } else if (step == kGeneratorStep) {
      QueueInterferer(p);
    }
  }

  void QueueInterferer(P& p) {
    Link->ItemDone = false;
    // A band class the tester did not name leaves the carrier of the last run.
    meas::CarrierFrequency(p.BandClass, p.RfChannel, p.InterfererFrequency);
    meas::NameGenerator(*Link, kav::FieldText(p.AuxDeviceName));
    auto& gen = Link->Aux1Commands;
    gen.push_back(kav::Format("SOUR:FREQ %6.5f MHz", p.InterfererFrequency + p.InterfererOffset));
    // The loss to the phone is made up in the level sent, as in the CW tests: the generator's level offset stays
    // as the reset left it, so no sign convention of the offset can weaken the interferer.
    gen.push_back(kav::Format("SOUR:POW %3.2f", p.InterfererLevel + p.GenixAttenuation));
    for (const char* command : kBaseband) gen.push_back(command);
    gen.push_back("OUTP ON");
    gen.push_back("*OPC?");
  }

  std::vector<std::string> GeneratorLines(const P& p) const override {
    return {kav::Format(Text(IDS_GENERATOR_LINE).c_str(), p.InterfererOffset, p.InterfererLevel, p.GenixAttenuation)};
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, c2kacs::AcsParams, c2kacs::AcsMeas)
