// "WCDMA UE In-band Blocking (Tavex/Ordal)": the BER of a running call with a WCDMA interferer 15 and 10 MHz below and above the downlink carrier.
#include <cstddef>
#include <cstdint>

#include "Gen3gBlockingBlocks.h"
#include "ItemStrings.h"
#include "Rx3gFrame.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemKit.h"

namespace {

using gen3gblocking::BlockingMeas;
using gen3gblocking::BlockingParams;
using P = BlockingParams;
using M = BlockingMeas;
namespace rx = kav::rx3g;

// Measures the bit error rate of a running WCDMA call with an interferer at four offsets from the
// downlink carrier, in the order -15, -10, +10 and +15 MHz. After the set-up in steps 1 to 3, the
// first BER is read in step 4. Each further position takes three steps: move the generator, check
// that the call still stands, read the BER. QueueStep sends from the parameter block, EvaluateStep
// writes the generator type and the call state back into it, and PositionItem supplies the
// sequence around them.
enum : int {
  IDB_GENERATOR = 21000, IDC_UE_POWER = 7011, IDC_IOR = 7009, IDC_LEVEL_10 = 7010, IDC_LEVEL_15 = 7007,
  IDC_PATH_LOSS = 7005, IDC_SCRAMBLING = 7008,
};

// The key is what the stored files use, so a renamed key no longer matches the values saved under
// the old one. The two interferer levels have separate rows because the outer positions use a
// stronger signal than the inner ones, -44.0 against -56.0 dBm by default.
const kav::Field kParamFields[] = {
    KAV_FIELD(P, GeneratorType, "Generator Type", 1),
    KAV_FIELD(P, CenterFrequency, "Center Frequency", 0).Keep(),
    KAV_FIELD(P, BerUpperLimit, "BER Upper Limit", 0.1),
    KAV_FIELD(P, DornIorLevel, "Dorn Ior Level", -103.7),
    KAV_FIELD(P, UePower, "UE Power", 18.0),
    KAV_FIELD(P, InterfererLevel10, "Interferer Level 10 MHz Offset", -56.0),
    KAV_FIELD(P, InterfererLevel15, "Interferer Level 15 MHz Offset", -44.0),
    KAV_FIELD(P, ScramblingCode, "Interferer Scrambling Code", 0),
    KAV_FIELD(P, InterfererPathLoss, "Interferer Path Loss", 0.0),
    KAV_FIELD(P, NumberOfBlocks, "Number of Blocks", 50),
    KAV_FLAG(P, CallEstablished, "Call Established Flag", 0).Keep(),
    KAV_FLAG(P, NanFlag, "NAN Flag", 0).Keep(),
    KAV_FIELD(P, DlChannel, "DL Channel", 10562),
    KAV_FIELD(P, Band, "Band", 1),
};
// BER and verdict alternate by position here, while the block holds them as two arrays. The
// verdicts are single bytes and are marked Bool; Executed is not, since it also takes the value
// 0xFF.
const kav::Field kMeasFields[] = {
    KAV_ELEMENT(M, Ber, gen3gblocking::kMinus15, "BER (Interferer -15 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3gblocking::kMinus15, "BER Passed(Interferer -15 MHz)", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Ber, gen3gblocking::kMinus10, "BER (Interferer -10 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3gblocking::kMinus10, "BER Passed(Interferer -10 MHz)", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Ber, gen3gblocking::kPlus10, "BER (Interferer +10 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3gblocking::kPlus10, "BER Passed(Interferer +10 MHz)", 0).As(kav::ParamType::Bool),
    KAV_ELEMENT(M, Ber, gen3gblocking::kPlus15, "BER (Interferer +15 MHz)", 0),
    KAV_ELEMENT(M, Passed, gen3gblocking::kPlus15, "BER Passed(Interferer +15 MHz)", 0).As(kav::ParamType::Bool),
    KAV_FIELD(M, Executed, "BER Executed", 0),
};

// The step numbers must agree with the switch in QueueStep: each one is a step without commands
// there, directly after a call check.
const rx::Position kPositions[] = {{4, "  Interferer: -15 MHz"},
                                   {7, "  Interferer: -10 MHz"},
                                   {10, "  Interferer: +10 MHz"},
                                   {13, "  Interferer: +15 MHz"}};
// The demo's BER steps but the last mark the block executed.
constexpr rx::PositionSteps kSteps{14, 5, 2140.0, gen3gblocking::kPlus15};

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
    Row(model, y += 12, IDS_LEVEL_10, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_LEVEL_10, KAV_BIND(P, InterfererLevel10)); });
    Row(model, y += 12, IDS_LEVEL_15, IDS_DBM,
        [&]() -> auto& { return model.Double(IDC_LEVEL_15, KAV_BIND(P, InterfererLevel15)); });
    Row(model, y += 12, IDS_PATH_LOSS, IDS_DB,
        [&]() -> auto& { return model.Double(IDC_PATH_LOSS, KAV_BIND(P, InterfererPathLoss)); });
    Row(model, y += 12, IDS_SCRAMBLING, IDS_DEC,
        [&]() -> auto& { return model.UInt(IDC_SCRAMBLING, KAV_BIND(P, ScramblingCode)); });
    // Sets the levels and the limit back to the defaults of kParamFields; UE power, path loss and
    // scrambling code are not in the list and keep what the user entered.
    RunSettings(model, y, initset,
                {{offsetof(P, DornIorLevel), -103.7},
                 {offsetof(P, InterfererLevel10), -56.0},
                 {offsetof(P, InterfererLevel15), -44.0},
                 {offsetof(P, BerUpperLimit), 0.1}});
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
        // A carrier at 2140.0 MHz gives 2125.0 MHz here, then 2130.0, 2150.0 and 2155.0 MHz in
        // steps 5, 8 and 11.
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f - 15.0);
        rx::Generator(*Link, "SOUR:POW:OFFS %3.1f dB", -p.InterfererPathLoss);
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.InterfererLevel15);
        // Needs the generator type that EvaluateStep stored in step 1, as the two command sets
        // differ.
        rx::QueueModulation(*Link, p.GeneratorType, p.ScramblingCode, true);
        rx::Generator(*Link, "outp:stat on;*wai");
        rx::Generator(*Link, "SOUR:POW %3.1f dBm", p.InterfererLevel15);
        break;
      case 3: BerSetup(p, false); break;
      case 5:
        // Both frequency and level change here, because the -10 MHz position has its own level.
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f - 10.0);
        rx::Generator(*Link, "SOUR:POW %3.1f", p.InterfererLevel10);
        break;
      // The level from step 5 applies on both sides of the carrier, so only the frequency is sent.
      case 8: rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f + 10.0); break;
      case 11:
        // The frequency goes first, so the outer level is set only once the interferer has been
        // sent to +15 MHz. Without the second command this position would be measured at the level
        // for 10 MHz.
        rx::Generator(*Link, "SOUR:FREQ:CW %3.1f MHz", f + 15.0);
        rx::Generator(*Link, "SOUR:POW %3.1f", p.InterfererLevel15);
        break;
      case 6:
      case 9:
      case 12: rx::QueueCallCheck(*Link); break;
      default: break;
    }
  }

  void EvaluateStep(int step, P& p) override {
    switch (step) {
      case 1: p.GeneratorType = rx::GeneratorTypeOf(*Link); break;
      case 3:
        // Takes down the notice that step 1 put up, now that the interferer is set up.
        rx::HideNotice();
        rx::JudgeCallCheck(*Link, p.CallEstablished);
        break;
      case 6:
      case 9:
      case 12: rx::JudgeCallCheck(*Link, p.CallEstablished); break;
      default: break;
    }
  }

  // Covers the same four steps in which EvaluateStep judges the call, so a demo run also has the
  // flag set ahead of each BER step.
  void DemoStep(int step, P& p) override {
    if (step == 3 || step == 6 || step == 9 || step == 12) p.CallEstablished = 1;
  }
};

}  // namespace

// Names the same two blocks as the base class of myTestItem, so both work on the same layouts of
// 88 and 40 bytes.
KAV_ITEM_LIBRARY(myTestItem, gen3gblocking::BlockingParams, gen3gblocking::BlockingMeas)
