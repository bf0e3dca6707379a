// "WCDMA UE RX Adj. Chan. Sel. (Tavex/Ordal)": the BER of a running call with a WCDMA interferer one channel below and above the downlink carrier.
#include <cstddef>
#include <cstdint>

#include "Gen3gAcsBlocks.h"
#include "ItemStrings.h"
#include "Rx3gFrame.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"

namespace {

using gen3gacs::AcsMeas;
using gen3gacs::AcsParams;
using P = AcsParams;
using M = AcsMeas;
namespace rx = kav::rx3g;

// Measures the bit error rate of a running WCDMA call while a generator places an interferer 5 MHz
// below and then 5 MHz above the downlink carrier. PositionItem drives the numbered steps:
// QueueStep turns the parameter block into commands, EvaluateStep writes what the replies tell
// back into that block, and the readings of steps 5 and 9 fill the measurement block. Step 1 has
// to come first, because the command set it finds decides how step 2 programs the modulation.
enum : int {
  IDB_GENERATOR = 24000, IDC_UE_POWER = 7010, IDC_IOR = 7009, IDC_ADJACENT_LEVEL = 7007, IDC_SCRAMBLING = 7008,
  IDC_PATH_LOSS = 7005,
};

// Each row ties a member to its stored key and its default. Loading the defaults leaves rows
// marked Keep() alone, so a tester path loss of 4.25 dB read from a file survives it.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, GeneratorType, "Generator Type", 1),
    KAV_FIELD(P, CenterFrequency, "Center Frequency", 0).Keep(),
    KAV_FIELD(P, BerUpperLimit, "BER Upper Limit", 0.1),
    KAV_FIELD(P, DornIorLevel, "Dorn Ior Level", -92.7),
    KAV_FIELD(P, UePower, "UE Power", 18.0),
    KAV_FIELD(P, AdjacentChannelLevel, "Adjacent Channel Level", -52.0),
    KAV_FIELD(P, ScramblingCode, "Adjacent Channel Scrambling Code", 0),
    KAV_FIELD(P, DornPathLoss, "Dorn Path Loss", 0).Keep(),
    KAV_FIELD(P, AdjacentChannelPathLoss, "Adjacent Channel Path Loss", 0.0),
    KAV_FIELD(P, NumberOfBlocks, "Number of Blocks", 50),
    KAV_FLAG(P, CallEstablished, "Call Established Flag", 0).Keep(),
    KAV_FLAG(P, NanFlag, "NAN Flag", 0).Keep(),
    KAV_FIELD(P, DlChannel, "DL Channel", 10562),
    KAV_FIELD(P, Band, "Band", 1),
};
const kav::Field kMeasFields[] = {
    KAV_ELEMENT(M, Ber, gen3gacs::kMinus5, "BER Interferer -5MHz", 0),
    KAV_ELEMENT(M, Passed, gen3gacs::kMinus5, "BER Interferer -5MHz Passed", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Ber, gen3gacs::kPlus5, "BER Interferer +5MHz", 0),
    KAV_ELEMENT(M, Passed, gen3gacs::kPlus5, "BER Interferer +5MHz Passed", 0).As(kav::ParamType::Bool),
    KAV_FIELD(M, Executed, "BER Interferer Executed", 0),
};

// Pairs the step that reads a BER with the line that names its position in the report. The rows
// follow the order of Position, so row 0 belongs to Ber[kMinus5].
const rx::Position kPositions[] = {{5, "  Interferer: -5 MHz"}, {9, "  Interferer: +5 MHz"}};
// The demo's centre is not the 2140.0 MHz of the other receiver items; its first BER marks the block executed.
constexpr rx::PositionSteps kSteps{10, 6, 1240.0, 1};

class myTestItem : public rx::PositionItem<P, M> {
public:
  myTestItem() : PositionItem(kParamFields, kMeasFields, kPositions, kSteps) {}

  void ConfigureTest(void* initset) override {
    using rx::IDC_STATIC;
    using rx::Row;
    kav::dlg::DialogModel model(ModuleHandle, rx::IDD_SETTINGS, IDD_SETTINGS);
    model.Picture(rx::IDC_PICTURE, IDB_GENERATOR);
    model.Label(IDC_STATIC, IDS_INSTRUMENTS);
    int y = LevelRows(model, 40, IDS_LEVEL_SETTINGS, IDC_UE_POWER, IDS_IOR, IDC_IOR);
    Row(model, y += 12, IDS_ADJACENT_LEVEL, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_ADJACENT_LEVEL, KAV_BIND(P, AdjacentChannelLevel)); });
    Row(model, y += 12, IDS_SCRAMBLING, IDS_DEC,
        [&]() -> auto& { return model.UInt(IDC_SCRAMBLING, KAV_BIND(P, ScramblingCode)); });
    Row(model, y += 12, IDS_PATH_LOSS, IDS_DB,
        [&]() -> auto& { return model.Double(IDC_PATH_LOSS, KAV_BIND(P, AdjacentChannelPathLoss)); });
    // These values repeat the defaults in kParamFields, so a changed default has to be changed
    // here too.
    RunSettings(model, y, initset,
                {{offsetof(P, BerUpperLimit), 0.1},
                 {offsetof(P, DornIorLevel), -92.7},
                 {offsetof(P, AdjacentChannelLevel), -52.0}});
  }

protected:
  void QueueStep(int step, const P& p) override {
    const double f = p.CenterFrequency;
    switch (step) {
      case 1:
        rx::ShowNotice("Calculating WCDMA interferer signal...");
        rx::QueueIdentity(*Link);
        break;
      case 2:
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f - 5.0);
        // The loss is entered as a positive number and sent negated: 2.5 dB becomes an offset of
        // -2.5 dB.
        rx::Generator(*Link, "SOUR:POW:OFFS %3.1f dB", -p.AdjacentChannelPathLoss);
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.AdjacentChannelLevel);
        rx::QueueModulation(*Link, p.GeneratorType, p.ScramblingCode, false);
        // *WAI holds back later commands until the switch-on has finished, so the level that
        // follows reaches a generator whose output is already on.
        rx::Generator(*Link, "outp:stat on;*WAI");
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.AdjacentChannelLevel);
        break;
      case 4: BerSetup(p, true); break;
      // Level, offset and modulation stay as step 2 set them. For a carrier at 1960.0 MHz the
      // interferer goes from 1955.0 to 1965.0 MHz.
      case 6: rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f + 5.0); break;
      case 8: rx::QueueCallCheck(*Link); break;
      default: break;  // a pause without commands
    }
  }

  void EvaluateStep(int step, P& p) override {
    switch (step) {
      case 1: p.GeneratorType = rx::GeneratorTypeOf(*Link); break;
      case 4:
        rx::HideNotice();
        rx::JudgeCallCheck(*Link, p.CallEstablished);
        break;
      case 8: rx::JudgeCallCheck(*Link, p.CallEstablished); break;
      default: break;
    }
  }

  // A demo run has no replies to judge, so the flag is set in the two steps where a real run
  // evaluates the call check.
  void DemoStep(int step, P& p) override {
    if (step == 4 || step == 8) p.CallEstablished = 1;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, gen3gacs::AcsParams, gen3gacs::AcsMeas)
