// "WCDMA UE RX Intermod. (Tavex/Ordal+Rilon)": the BER of a running call with a CW interferer 10 MHz off the carrier from a CW generator and a WCDMA interferer 20 MHz off it from a WCDMA generator, below and then above it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Gen3gRxIntermodBBlocks.h"
#include "ItemStrings.h"
#include "Rx3gFrame.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"

namespace {

using gen3grxintermodb::IntermodMeas;
using gen3grxintermodb::IntermodParams;
using P = IntermodParams;
using M = IntermodMeas;
namespace rx = kav::rx3g;

enum : int {
  IDB_GENERATOR = 23000, IDB_CW_GENERATOR = 23001, IDC_CW_PICTURE = 9003, IDC_UE_POWER = 7012, IDC_IOR = 7009,
  IDC_RILON_LEVEL = 7010, IDC_WCDMA_LEVEL = 7007, IDC_SCRAMBLING = 7008, IDC_RILON_PATH_LOSS = 7004,
  IDC_WCDMA_PATH_LOSS = 7005,
};

const kav::Field kParamFields[] = {
    KAV_FIELD(P, GeneratorType, "Generator Type", 1),
    KAV_FIELD(P, CenterFrequency, "Center Frequency", 0).Keep(),
    KAV_FIELD(P, BerUpperLimit, "BER Upper Limit", 0.1),
    KAV_FIELD(P, DornIorLevel, "Dorn Ior Level", -114.0),
    KAV_FIELD(P, UePower, "UE Power", 18.0),
    KAV_FIELD(P, RilonLevel, "Rilon Level", -46.0),
    KAV_FIELD(P, WcdmaLevel, "Tavex/Ordal Level", -46.0),
    KAV_FIELD(P, ScramblingCode, "Interferer Scrambling Code", 0),
    KAV_FIELD(P, DornPathLoss, "Dorn Path Loss", 0).Keep(),
    KAV_FIELD(P, RilonPathLoss, "Rilon Path Loss", 0.0),
    KAV_FIELD(P, WcdmaPathLoss, "Tavex/Ordal Path Loss", 0.0),
    KAV_FIELD(P, NumberOfBlocks, "Number of Blocks", 50),
    KAV_FLAG(P, CallEstablished, "Call Established Flag", 0).Keep(),
    KAV_FLAG(P, NanFlag, "NAN Flag", 0).Keep(),
    KAV_FIELD(P, DlChannel, "DL Channel", 10562),
    KAV_FIELD(P, Band, "Band", 1),
};
const kav::Field kMeasFields[] = {
    KAV_ELEMENT(M, Ber, gen3grxintermodb::kBelow, "BER (Interferer -10 and -20 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3grxintermodb::kBelow, "BER Passed (Interferer -10 and -20 MHz)", 0)
        .As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Ber, gen3grxintermodb::kAbove, "BER (Interferer +10 and +20 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3grxintermodb::kAbove, "BER Passed (Interferer +10 and +20 MHz)", 0)
        .As(kav::ParamType::Bool),
    KAV_FIELD(M, Executed, "BER Executed", 0),
};

// The step whose BER evaluation fills a side, or -1.
int SideOfStep(int step) { return step == 5 ? gen3grxintermodb::kBelow : step == 9 ? gen3grxintermodb::kAbove : -1; }
constexpr int kLastStep = 10;
// From here on a lost synchronisation ends the item.
constexpr int kFirstSyncCheckedStep = 6;

class myTestItem : public rx::ReceiverItem<P, M> {
public:
  myTestItem() : ReceiverItem(kParamFields, kMeasFields) {}

  void ConfigureTest(void* initset) override {
    using rx::IDC_STATIC;
    using rx::Row;
    kav::dlg::DialogModel model(ModuleHandle, rx::IDD_SETTINGS, IDD_SETTINGS);
    model.Picture(rx::IDC_PICTURE, IDB_GENERATOR);
    model.Picture(IDC_CW_PICTURE, IDB_CW_GENERATOR);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    model.Label(IDC_STATIC, IDS_TESTER);
    model.Group(IDC_STATIC, IDS_LEVEL_SETTINGS);
    int y = 50;
    Row(model, y += 12, IDS_UE_POWER, IDS_DBM, [&]() -> auto& { return model.Double(IDC_UE_POWER, KAV_BIND(P, UePower)); });
    Row(model, y += 12, IDS_IOR, IDS_DBM, [&]() -> auto& { return model.Double(IDC_IOR, KAV_BIND(P, DornIorLevel)); });
    Row(model, y += 12, IDS_RILON_LEVEL, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_RILON_LEVEL, KAV_BIND(P, RilonLevel)); });
    Row(model, y += 12, IDS_WCDMA_LEVEL, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_WCDMA_LEVEL, KAV_BIND(P, WcdmaLevel)); });
    Row(model, y += 12, IDS_SCRAMBLING, IDS_DEC,
        [&]() -> auto& { return model.UInt(IDC_SCRAMBLING, KAV_BIND(P, ScramblingCode)); });
    Row(model, y += 12, IDS_RILON_PATH_LOSS, IDS_DB,
        [&]() -> auto& { return model.Double(IDC_RILON_PATH_LOSS, KAV_BIND(P, RilonPathLoss)); });
    Row(model, y += 12, IDS_WCDMA_PATH_LOSS, IDS_DB,
        [&]() -> auto& { return model.Double(IDC_WCDMA_PATH_LOSS, KAV_BIND(P, WcdmaPathLoss)); });
    model.Group(IDC_STATIC, IDS_BER_SETTINGS);
    y += 12;
    Row(model, y += 12, IDS_BER_LIMIT, IDS_PERCENT,
        [&]() -> auto& { return model.Double(rx::IDC_BER_LIMIT, KAV_BIND(P, BerUpperLimit)); });
    Row(model, y += 12, IDS_TRANSPORT_BLOCKS, 0,
        [&]() -> auto& { return model.UInt(rx::IDC_TRANSPORT_BLOCKS, KAV_BIND(P, NumberOfBlocks)); });
    rx::StdValuesButton(model, {{offsetof(P, BerUpperLimit), 0.1},
                                {offsetof(P, DornIorLevel), -114.0},
                                {offsetof(P, RilonLevel), -46.0},
                                {offsetof(P, WcdmaLevel), -46.0}});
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
      case 1: rx::QueueIdentity(*Link); break;
      case 2:
        rx::Instrument(*Link, rx::kCwGenerator, "*rst");
        rx::Instrument(*Link, rx::kCwGenerator, "SOUR:FREQ:CW %3.1f MHz", f - 10.0);
        rx::Instrument(*Link, rx::kCwGenerator, "SOUR:POW:OFFS %3.1f dB", -p.RilonPathLoss);
        rx::Instrument(*Link, rx::kCwGenerator, "SOUR:POW %3.1f dBm", p.RilonLevel);
        rx::Instrument(*Link, rx::kCwGenerator, "outp:stat on");
        break;
      case 3:
        rx::ShowNotice("Calculating WCDMA interferer signal...");
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f - 20.0);
        rx::Generator(*Link, "SOUR:POW:OFFS %3.1f dB", -p.WcdmaPathLoss);
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.WcdmaLevel);
        rx::QueueModulation(*Link, p.GeneratorType, p.ScramblingCode, false);
        rx::Generator(*Link, "outp:stat on;*WAI");
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.WcdmaLevel);
        break;
      case 4: BerSetup(p, true); break;
      case 6: rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f + 20.0); break;
      case 7: rx::Instrument(*Link, rx::kCwGenerator, "SOUR:FREQ:CW %3.1f MHz", f + 10.0); break;
      case 8: rx::QueueCallCheck(*Link); break;
      case 5:
      case 9: Ber(p); return true;
      default: return true;  // the close: no commands, ItemDone stays set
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
      case 1: p.GeneratorType = rx::GeneratorTypeOf(*Link); break;
      case 3: rx::HideNotice(); break;
      case 4:
      case 8: rx::JudgeCallCheck(*Link, p.CallEstablished); break;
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
      case 3: rx::HideNotice(); break;
      case 4:
      case 8: p.CallEstablished = 1; break;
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

KAV_ITEM_LIBRARY(myTestItem, gen3grxintermodb::IntermodParams, gen3grxintermodb::IntermodMeas)
