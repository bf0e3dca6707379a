// "WCDMA UE RX Intermod. (2 chan. Tavex)": the BER of a running call with a CW interferer 10 MHz and a WCDMA interferer 20 MHz off the carrier, below and then above it, from one two-path generator.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Gen3gRxIntermodABlocks.h"
#include "ItemStrings.h"
#include "Rx3gFrame.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"

namespace {

using gen3grxintermoda::IntermodMeas;
using gen3grxintermoda::IntermodParams;
using P = IntermodParams;
using M = IntermodMeas;
namespace rx = kav::rx3g;

enum : int {
  IDB_GENERATOR = 22000, IDC_UE_POWER = 7012, IDC_IOR = 7009, IDC_CW_LEVEL = 7010, IDC_WCDMA_LEVEL = 7007,
  IDC_SCRAMBLING = 7008, IDC_CW_PATH_LOSS = 7006, IDC_WCDMA_PATH_LOSS = 7005,
};

const kav::Field kParamFields[] = {
    KAV_FIELD(P, CenterFrequency, "Center Frequency", 0).Keep(),
    KAV_FIELD(P, BerUpperLimit, "BER Upper Limit", 0.1),
    KAV_FIELD(P, DornIorLevel, "Dorn Ior Level", -114.0),
    KAV_FIELD(P, UePower, "UE Power", 18.0),
    KAV_FIELD(P, CwInterfererLevel, "CW Interferer Level", -46.0),
    KAV_FIELD(P, WcdmaInterfererLevel, "WCDMA Interferer Level", -46.0),
    KAV_FIELD(P, ScramblingCode, "Interferer Scrambling Code", 0),
    KAV_FIELD(P, DornPathLoss, "Dorn Path Loss", 0).Keep(),
    KAV_FIELD(P, CwInterfererPathLoss, "CW Interferer Path Loss", 0.0),
    KAV_FIELD(P, WcdmaInterfererPathLoss, "WCDMA Interferer Path Loss", 0.0),
    KAV_FIELD(P, NumberOfBlocks, "Number of Blocks", 50),
    KAV_FLAG(P, CallEstablished, "Call Established Flag", 0).Keep(),
    KAV_FLAG(P, NanFlag, "NAN Flag", 0).Keep(),
    KAV_FIELD(P, DlChannel, "DL Channel", 10562),
    KAV_FIELD(P, Band, "Band", 1),
};
const kav::Field kMeasFields[] = {
    KAV_ELEMENT(M, Ber, gen3grxintermoda::kBelow, "BER (Interferer -10 and -20 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3grxintermoda::kBelow, "BER Passed (Interferer -10 and -20 MHz)", 0)
        .As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Ber, gen3grxintermoda::kAbove, "BER (Interferer +10 and +20 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3grxintermoda::kAbove, "BER Passed (Interferer +10 and +20 MHz)", 0)
        .As(kav::ParamType::Bool),
    KAV_FIELD(M, Executed, "BER Executed", 0),
};

// The step whose BER evaluation fills a side, or -1.
int SideOfStep(int step) { return step == 4 ? gen3grxintermoda::kBelow : step == 8 ? gen3grxintermoda::kAbove : -1; }
constexpr int kLastStep = 9;
// From here on a lost synchronisation ends the item.
constexpr int kFirstSyncCheckedStep = 5;

class myTestItem : public rx::ReceiverItem<P, M> {
public:
  myTestItem() : ReceiverItem(kParamFields, kMeasFields) {}

  void ConfigureTest(void* initset) override {
    using rx::IDC_STATIC;
    using rx::Row;
    kav::dlg::DialogModel model(ModuleHandle, rx::IDD_SETTINGS, IDD_SETTINGS);
    model.Picture(rx::IDC_PICTURE, IDB_GENERATOR);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    model.Label(IDC_STATIC, IDS_TESTER);
    model.Group(IDC_STATIC, IDS_LEVEL_SETTINGS);
    int y = 50;
    Row(model, y += 12, IDS_UE_POWER, IDS_DBM, [&]() -> auto& { return model.Double(IDC_UE_POWER, KAV_BIND(P, UePower)); });
    Row(model, y += 12, IDS_IOR, IDS_DBM, [&]() -> auto& { return model.Double(IDC_IOR, KAV_BIND(P, DornIorLevel)); });
    Row(model, y += 12, IDS_CW_LEVEL, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_CW_LEVEL, KAV_BIND(P, CwInterfererLevel)); });
    Row(model, y += 12, IDS_WCDMA_LEVEL, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_WCDMA_LEVEL, KAV_BIND(P, WcdmaInterfererLevel)); });
    Row(model, y += 12, IDS_SCRAMBLING, IDS_DEC,
        [&]() -> auto& { return model.UInt(IDC_SCRAMBLING, KAV_BIND(P, ScramblingCode)); });
    Row(model, y += 12, IDS_CW_PATH_LOSS, IDS_DB,
        [&]() -> auto& { return model.Double(IDC_CW_PATH_LOSS, KAV_BIND(P, CwInterfererPathLoss)); });
    Row(model, y += 12, IDS_WCDMA_PATH_LOSS, IDS_DB,
        [&]() -> auto& { return model.Double(IDC_WCDMA_PATH_LOSS, KAV_BIND(P, WcdmaInterfererPathLoss)); });
    model.Group(IDC_STATIC, IDS_BER_SETTINGS);
    y += 12;
    Row(model, y += 12, IDS_BER_LIMIT, IDS_PERCENT,
        [&]() -> auto& { return model.Double(rx::IDC_BER_LIMIT, KAV_BIND(P, BerUpperLimit)); });
    Row(model, y += 12, IDS_TRANSPORT_BLOCKS, 0,
        [&]() -> auto& { return model.UInt(rx::IDC_TRANSPORT_BLOCKS, KAV_BIND(P, NumberOfBlocks)); });
    rx::StdValuesButton(model, {{offsetof(P, BerUpperLimit), 0.1},
                                {offsetof(P, DornIorLevel), -114.0},
                                {offsetof(P, CwInterfererLevel), -46.0},
                                {offsetof(P, WcdmaInterfererLevel), -46.0}});
    model.Button(kav::IDOK, IDS_OK, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    P working;
    std::memcpy(&working, initset, sizeof working);
    if (kav::dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
    std::memcpy(initset, &working, sizeof working);
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const int step = Link->StepNumber;
    if (step >= kFirstSyncCheckedStep && rx::EndOnLostSync(*Link, p.NanFlag)) return true;
    const double f = p.CenterFrequency;
    switch (step) {
      case 0: rx::QueueChannelQuery(*Link); return true;
      case 1:
        rx::ShowNotice("Calculating interferer signals...");
        rx::Generator(*Link, "*rst");
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f - 10.0);
        rx::Generator(*Link, "SOUR:POW:OFFS %3.1f dB", -p.CwInterfererPathLoss);
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.CwInterfererLevel);
        rx::Generator(*Link, "outp:stat on");
        rx::Generator(*Link, "SOUR2:FREQ:CW %3.1f MHz", f - 20.0);
        rx::Generator(*Link, "SOUR2:POW:OFFS %3.1f dB", -p.WcdmaInterfererPathLoss);
        rx::Generator(*Link, "SOUR2:POW %3.1f dBm", p.WcdmaInterfererLevel);
        rx::Generator(*Link, "sour2:BB:W3GP:PRES");
        rx::Generator(*Link, "sour2:BB:W3GP:SETT:TMOD:BST1 'Test_Model_1_16channels'");
        rx::Generator(*Link, "sour2:BB:W3GP:BST1:SCOD #H%x", p.ScramblingCode);
        rx::Generator(*Link, "sour2:BB:W3GP:State ON;*WAI");
        rx::Generator(*Link, "outp2:stat on;*WAI");
        rx::Generator(*Link, "SOUR2:POW %3.1f dBm", p.WcdmaInterfererLevel);
        break;
      case 3: BerSetup(p, true); break;
      case 5:
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f + 10.0);
        rx::Generator(*Link, "SOUR2:FREQ:CW %3.1f MHz", f + 20.0);
        break;
      case 7: rx::QueueCallCheck(*Link); break;
      case 4:
      case 8: Ber(p); return true;
      case kLastStep: return true;  // the close: no commands, ItemDone stays set
      default: break;               // a pause without commands
    }
    GoOn();
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const int step = Link->StepNumber;
    if (const int k = SideOfStep(step); k >= 0) {
      Judge(p, m.Ber[k], m.Passed[k], m.Executed);
      return true;
    }
    switch (step) {
      case 0: ReadCall(p); break;
      case 2: rx::HideNotice(); break;
      case 3:
      case 7: rx::JudgeCallCheck(*Link, p.CallEstablished); break;
      case kLastStep: rx::CloseItem(*Link, {m.Passed[0], m.Passed[1]}, m.Executed, p.NanFlag); break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const int step = Link->StepNumber;
    if (const int k = SideOfStep(step); k >= 0) {
      Demo(p, m.Ber[k], m.Passed[k]);
      return true;
    }
    switch (step) {
      case 0:
        p.CenterFrequency = 2140.0;
        p.NanFlag = 0;  // a flag an earlier run left would end the demo at its first check
        break;
      case 2: rx::HideNotice(); break;
      case 3:
      case 7: p.CallEstablished = 1; break;
      case kLastStep: rx::CloseItem(*Link, {m.Passed[0], m.Passed[1]}, m.Executed, p.NanFlag); break;
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return true;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    const rx::BerLine lines[] = {{"  Interferer:  -10 MHz / -20 MHz", m.Ber[0], m.Passed[0]},
                                 {"  Interferer:  +10 MHz / +20 MHz", m.Ber[1], m.Passed[1]}};
    rx::ShowBerLines(*Link, ModuleHandle, p.BerUpperLimit, lines, m.Executed, p.CallEstablished);
    return true;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, gen3grxintermoda::IntermodParams, gen3grxintermoda::IntermodMeas)
