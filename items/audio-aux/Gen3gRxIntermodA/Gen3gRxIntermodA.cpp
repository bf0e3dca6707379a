// "WCDMA UE RX Intermod. (2 chan. Tavex)": the BER of a running call with a CW interferer 10 MHz and a WCDMA interferer 20 MHz off the carrier, below and then above it, from one two-path generator.
#include <cstddef>
#include <cstdint>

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

// Measures the BER of a running call twice, with both interferers below the carrier and then with
// both above it. The base class walks the steps and calls the hooks here: QueueStep puts a step's
// commands on the link, EvaluateStep judges the answers, and DemoStep stands in for it without
// instruments. The BER steps themselves are not handled here; the base gets their numbers from the
// position table. What passes between steps lives in the parameter block, above all the centre
// frequency, which must be set before step 1, and the call flag. The IDs are those of the dialog's
// picture and edit fields.
enum : int {
  IDB_GENERATOR = 22000, IDC_UE_POWER = 7012, IDC_IOR = 7009, IDC_CW_LEVEL = 7010, IDC_WCDMA_LEVEL = 7007,
  IDC_SCRAMBLING = 7008, IDC_CW_PATH_LOSS = 7006, IDC_WCDMA_PATH_LOSS = 7005,
};

// The labels are the keys the values are stored under, in this order, so renaming one cuts it off
// from files saved before. The default channel 10562 in band 1 stands for 10562 / 5 = 2112.4 MHz.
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
// The stored order is BER then verdict for each side, although the block keeps both BERs first and
// both verdicts after them.
const kav::Field kMeasFields[] = {
    KAV_ELEMENT(M, Ber, gen3grxintermoda::kBelow, "BER (Interferer -10 and -20 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3grxintermoda::kBelow, "BER Passed (Interferer -10 and -20 MHz)", 0)
        .As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Ber, gen3grxintermoda::kAbove, "BER (Interferer +10 and +20 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3grxintermoda::kAbove, "BER Passed (Interferer +10 and +20 MHz)", 0)
        .As(kav::ParamType::Bool),
    KAV_FIELD(M, Executed, "BER Executed", 0),
};

// The number is the step that reads the BER, the text its line in the report. The order must match
// Side, since the index also selects Ber and Passed: step 4 fills element 0 (below), step 8
// element 1 (above).
const rx::Position kPositions[] = {{4, "  Interferer:  -10 MHz / -20 MHz"}, {8, "  Interferer:  +10 MHz / +20 MHz"}};
// The demo's BER steps leave the executed byte to the close.
constexpr rx::PositionSteps kSteps{9, 5, 2140.0, 0};

class myTestItem : public rx::PositionItem<P, M> {
public:
  myTestItem() : PositionItem(kParamFields, kMeasFields, kPositions, kSteps) {}

  void ConfigureTest(void* initset) override {
    using rx::IDC_STATIC;
    using rx::Row;
    // y runs down the dialog. LevelRows returns the position of its last row and each further row
    // adds 12 before it is placed, so a new row needs its own "y += 12" and shifts those after it.
    kav::dlg::DialogModel model(ModuleHandle, rx::IDD_SETTINGS, IDD_SETTINGS);
    model.Picture(rx::IDC_PICTURE, IDB_GENERATOR);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    model.Label(IDC_STATIC, IDS_TESTER);
    int y = LevelRows(model, 50, IDS_LEVEL_SETTINGS, IDC_UE_POWER, IDS_IOR, IDC_IOR);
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
    // These are the fields the standard-values button resets, given by offset. The values repeat
    // the defaults in kParamFields, so a change to one belongs in both places. Path losses, power,
    // scrambling code and block count are left out and keep what the user entered.
    RunSettings(model, y, initset,
                {{offsetof(P, BerUpperLimit), 0.1},
                 {offsetof(P, DornIorLevel), -114.0},
                 {offsetof(P, CwInterfererLevel), -46.0},
                 {offsetof(P, WcdmaInterfererLevel), -46.0}});
  }

protected:
  void QueueStep(int step, const P& p) override {
    const double f = p.CenterFrequency;
    switch (step) {
      // Path 1 (SOUR) carries the CW signal, path 2 (SOUR2) the WCDMA signal. With a centre of
      // 2140.0 MHz they go to 2130.0 and 2120.0 MHz.
      case 1:
        rx::ShowNotice("Calculating interferer signals...");
        rx::Generator(*Link, "*rst");
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f - 10.0);
        // The loss is sent negated, 2.5 dB as -2.5, so that the level set next counts after the
        // loss and not at the generator's output.
        rx::Generator(*Link, "SOUR:POW:OFFS %3.1f dB", -p.CwInterfererPathLoss);
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.CwInterfererLevel);
        rx::Generator(*Link, "outp:stat on");
        rx::Generator(*Link, "SOUR2:FREQ:CW %3.1f MHz", f - 20.0);
        rx::Generator(*Link, "SOUR2:POW:OFFS %3.1f dB", -p.WcdmaInterfererPathLoss);
        rx::Generator(*Link, "SOUR2:POW %3.1f dBm", p.WcdmaInterfererLevel);
        rx::Generator(*Link, "sour2:BB:W3GP:PRES");
        rx::Generator(*Link, "sour2:BB:W3GP:SETT:TMOD:BST1 'Test_Model_1_16channels'");
        // The code is entered in decimal and sent in hexadecimal: 255 becomes #Hff.
        rx::Generator(*Link, "sour2:BB:W3GP:BST1:SCOD #H%x", p.ScramblingCode);
        rx::Generator(*Link, "sour2:BB:W3GP:State ON;*WAI");
        rx::Generator(*Link, "outp2:stat on;*WAI");
        // Sent a second time, so that the last level command of path 2 follows the preset, the
        // modulation and the switching on of the output.
        rx::Generator(*Link, "SOUR2:POW %3.1f dBm", p.WcdmaInterfererLevel);
        break;
      case 3: BerSetup(p, true); break;
      // Frequencies alone change, to 2150.0 and 2160.0 MHz in the example; levels, offsets and
      // modulation carry over from step 1.
      case 5:
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f + 10.0);
        rx::Generator(*Link, "SOUR2:FREQ:CW %3.1f MHz", f + 20.0);
        break;
      case 7: rx::QueueCallCheck(*Link); break;
      default: break;  // a pause without commands
    }
  }

  // Both call checks write the same flag, so the later one wins. If the call is lost at step 7,
  // the run ends at the BER step that follows, step 8.
  void EvaluateStep(int step, P& p) override {
    switch (step) {
      case 2: rx::HideNotice(); break;
      case 3:
      case 7: rx::JudgeCallCheck(*Link, p.CallEstablished); break;
      default: break;
    }
  }

  // No call exists in the demo, so the flag is set by hand; without it the report would fall back
  // to its single line.
  void DemoStep(int step, P& p) override {
    switch (step) {
      case 2: rx::HideNotice(); break;
      case 3:
      case 7: p.CallEstablished = 1; break;
      default: break;
    }
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, gen3grxintermoda::IntermodParams, gen3grxintermoda::IntermodMeas)
