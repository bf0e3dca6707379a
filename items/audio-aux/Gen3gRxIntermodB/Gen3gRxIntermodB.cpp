// "WCDMA UE RX Intermod. (Tavex/Ordal+Rilon)": the BER of a running call with a CW interferer 10 MHz off the carrier from a CW generator and a WCDMA interferer 20 MHz off it from a WCDMA generator, below and then above it.
#include <cstddef>
#include <cstdint>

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

// Measures the BER of a running call with a CW and a WCDMA interferer from two separate
// generators, first below and then above the carrier. The base class walks the steps, QueueStep
// sends a step's commands, EvaluateStep reads the answers, and DemoStep replaces it without
// instruments. The identity answer of step 1 is stored in the parameter block and selects the
// modulation commands of step 3, so that order must hold; the centre frequency must be there
// before step 2. The call flag in the same block is written by the check before each BER.
enum : int {
  IDB_GENERATOR = 23000, IDB_CW_GENERATOR = 23001, IDC_CW_PICTURE = 9003, IDC_UE_POWER = 7012, IDC_IOR = 7009,
  IDC_RILON_LEVEL = 7010, IDC_WCDMA_LEVEL = 7007, IDC_SCRAMBLING = 7008, IDC_RILON_PATH_LOSS = 7004,
  IDC_WCDMA_PATH_LOSS = 7005,
};

// Labels and order are what the stored values are found by. The keys name the instruments, so
// "Rilon" stands for the CW path and "Tavex/Ordal" for the WCDMA path. Generator Type is
// overwritten by each real run, so its default matters just until step 1 is evaluated.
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
// The index constants tie each label to its side; swapping them would store the results of one
// side under the name of the other.
const kav::Field kMeasFields[] = {
    KAV_ELEMENT(M, Ber, gen3grxintermodb::kBelow, "BER (Interferer -10 and -20 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3grxintermodb::kBelow, "BER Passed (Interferer -10 and -20 MHz)", 0)
        .As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Ber, gen3grxintermodb::kAbove, "BER (Interferer +10 and +20 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3grxintermodb::kAbove, "BER Passed (Interferer +10 and +20 MHz)", 0)
        .As(kav::ParamType::Bool),
    KAV_FIELD(M, Executed, "BER Executed", 0),
};

// The BER is read at steps 5 and 9, and the entry's place in the table is the index into Ber and
// Passed: 0 below, 1 above. Adding or removing a step in the switches below means changing these
// numbers and those of kSteps too.
const rx::Position kPositions[] = {{5, "  Interferer:  -10 MHz / -20 MHz"}, {9, "  Interferer:  +10 MHz / +20 MHz"}};
// The demo's BER steps leave the executed byte to the close.
constexpr rx::PositionSteps kSteps{10, 6, 2140.0, 0};

class myTestItem : public rx::PositionItem<P, M> {
public:
  myTestItem() : PositionItem(kParamFields, kMeasFields, kPositions, kSteps) {}

  void ConfigureTest(void* initset) override {
    using rx::IDC_STATIC;
    using rx::Row;
    kav::dlg::DialogModel model(ModuleHandle, rx::IDD_SETTINGS, IDD_SETTINGS);
    model.Picture(rx::IDC_PICTURE, IDB_GENERATOR);
    // The second picture needs its own control ID, as this set-up shows two generators.
    model.Picture(IDC_CW_PICTURE, IDB_CW_GENERATOR);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    model.Label(IDC_STATIC, IDS_TESTER);
    // LevelRows hands back the position of its last row; the rows below step on by 12 from there,
    // and RunSettings continues from the final value.
    int y = LevelRows(model, 50, IDS_LEVEL_SETTINGS, IDC_UE_POWER, IDS_IOR, IDC_IOR);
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
    // The button resets these four fields by offset and nothing else. They repeat the defaults in
    // kParamFields and have to be kept equal to them.
    RunSettings(model, y, initset,
                {{offsetof(P, BerUpperLimit), 0.1},
                 {offsetof(P, DornIorLevel), -114.0},
                 {offsetof(P, RilonLevel), -46.0},
                 {offsetof(P, WcdmaLevel), -46.0}});
  }

protected:
  void QueueStep(int step, const P& p) override {
    const double f = p.CenterFrequency;
    switch (step) {
      case 1: rx::QueueIdentity(*Link); break;
      // This reset and set-up address the CW generator alone. At a centre of 2140.0 MHz it goes to
      // 2130.0 MHz, with the path loss negated so that the level counts after the loss.
      case 2:
        rx::Instrument(*Link, rx::kCwGenerator, "*rst");
        rx::Instrument(*Link, rx::kCwGenerator, "SOUR:FREQ:CW %3.1f MHz", f - 10.0);
        rx::Instrument(*Link, rx::kCwGenerator, "SOUR:POW:OFFS %3.1f dB", -p.RilonPathLoss);
        rx::Instrument(*Link, rx::kCwGenerator, "SOUR:POW %3.1f dBm", p.RilonLevel);
        rx::Instrument(*Link, rx::kCwGenerator, "outp:stat on");
        break;
      // The WCDMA generator goes 20 MHz below the carrier, 2120.0 MHz in the example. The notice
      // stays up until this same step is evaluated.
      case 3:
        rx::ShowNotice("Calculating WCDMA interferer signal...");
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f - 20.0);
        rx::Generator(*Link, "SOUR:POW:OFFS %3.1f dB", -p.WcdmaPathLoss);
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.WcdmaLevel);
        // Relies on the type that EvaluateStep stored at step 1.
        rx::QueueModulation(*Link, p.GeneratorType, p.ScramblingCode, false);
        rx::Generator(*Link, "outp:stat on;*WAI");
        // The level is repeated once modulation and output are on, so it is the last setting the
        // generator receives.
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.WcdmaLevel);
        break;
      case 4: BerSetup(p, true); break;
      // The move above the carrier takes two steps, one for each instrument: the WCDMA signal to
      // 2160.0 MHz here, then the CW signal to 2150.0 MHz. In between the two lie on opposite
      // sides, so the BER must not be read before both steps are done; the call check follows them
      // at step 8.
      case 6: rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f + 20.0); break;
      case 7: rx::Instrument(*Link, rx::kCwGenerator, "SOUR:FREQ:CW %3.1f MHz", f + 10.0); break;
      case 8: rx::QueueCallCheck(*Link); break;
      default: break;  // a pause without commands
    }
  }

  void EvaluateStep(int step, P& p) override {
    switch (step) {
      case 1: p.GeneratorType = rx::GeneratorTypeOf(*Link); break;
      case 3: rx::HideNotice(); break;
      // The BER set-up of step 4 is answered with a call state too, so it is judged like the plain
      // check of step 8.
      case 4:
      case 8: rx::JudgeCallCheck(*Link, p.CallEstablished); break;
      default: break;
    }
  }

  // Step 1 has no case here, so a demo leaves the stored generator type as it was. The call flag
  // is set by hand, since no tester reports a call.
  void DemoStep(int step, P& p) override {
    switch (step) {
      case 3: rx::HideNotice(); break;
      case 4:
      case 8: p.CallEstablished = 1; break;
      default: break;
    }
  }
};

}  // namespace

// The class has internal linkage, so it can be exported from this source file alone.
KAV_ITEM_LIBRARY(myTestItem, gen3grxintermodb::IntermodParams, gen3grxintermodb::IntermodMeas)
