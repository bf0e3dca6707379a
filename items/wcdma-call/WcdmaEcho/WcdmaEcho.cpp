// "WCDMA Echotest": brings the running WCDMA call to the configured cell and asks the operator whether the phone passed the audio test.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ItemStrings.h"
#include "WcdmaEchoBlocks.h"
#include "WcdmaMeasItem.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using wcdmaecho::EchoParams;
using wcdmaecho::EchoResult;
using P = EchoParams;
using kav::wmeas::Queue;
namespace dlg = kav::dlg;

// Ties members of the parameter block to labels and defaults. ConfigureTest passes several of
// these labels to Bind as plain strings, such as "RF Level", so a label has to be changed in both
// places together.
const kav::Field kParamFields[] = {
    KAV_WMEAS_LEVEL_ROWS(P),
    KAV_FIELD(P, RfLevel, "RF Level", -50.6),
    KAV_FIELD(P, UeTargetPower, "UE Target Power", 0.0),
    KAV_LONG(P, DownlinkChannel, "Downlink Channel", 10562),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, CurrentUePower, "Current UE Power", 0).Keep(),
    KAV_FLAG(P, NoTargetPowerSelected, "No Target Power Selected", false),
    KAV_FIELD(P, ManualLevel, "Manual Level", 10.0),
    KAV_FLAG(P, Autoranging, "Autoranging", true),
    KAV_FIELD(P, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_LONG(P, TargetPowerType, "Target Power Type", 0),
    KAV_FIELD(P, TpcAlgorithmMode, "TPC Algorithm Mode", 0).Keep(),
    KAV_FIELD(P, OperatingBandIndex, "Operating Band Index", 0),
};
// Both flags start at 0, which keeps a test that never reached the operator's question apart from
// one that was answered with no.
const kav::Field kMeasFields[] = {
    KAV_FLAG(EchoResult, EchoPassed, "Echotest Passed", 0),
    KAV_FLAG(EchoResult, EchoState, "Echotest Executed", 0),
};

// Runs as steps 0 to 10. For a given step number ExecuteTest queues the commands and
// EvaluateResult takes in the answers, while DemoResult fills in values of its own. Shared
// kav::wmeas helpers get the first chance at a step, and the code here deals with what they
// decline. The verdict comes from the operator at step 10, not from a measured value.
class myTestItem : public kav::wmeas::MeasItem<P, EchoResult> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& l = *Link;
    const int step = l.StepNumber;
    // A step outside 0 to 10 queues nothing and leaves ItemDone as it was.
    if (step < 0 || step > 10) return true;
    // Written on every valid step, so it is false for 0 to 9 and true only at 10. It has to come
    // before the opening-step call, which may return early.
    l.ItemDone = step == 10;
    // True means the helper has dealt with this step, so the switch must not add commands to it.
    if (kav::wmeas::QueueOpeningStep(l, ModuleHandle, step, {p.OperatingBandIndex, p.DownlinkChannel}, BandAlreadySet))
      return true;
    switch (step) {
      case 6:
        // The doubled percent sign survives the number formatting as a single one, giving the same
        // "%i" prefix that step 8 queues directly. With an RF level of -50.6 the value is written
        // as "-50.60".
        Level("%%i;CONF:BSS:OPOW %3.2f", p.RfLevel);
        QueueCommonLevels(p);
        Level("%%i;CONF:BSS:PHYS:LEV:DPDC %3.2f", p.DpdchLevel);
        Level("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset);
        break;
      case 7:
        QueueLevelMode(p);
        QueueLoss(p);
        break;
      case 8:
        // Two queries travel in one command, which is why EvaluateResult demands two answer parts
        // at this same step.
        Queue(l, "%i;CONF:BSS:TPC:MODE?;SSIZ?");
        break;
      case 9:
        QueueTargetPower(p);
        break;
      default:
        break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const int step = Link->StepNumber;
    if (kav::wmeas::EvaluateOpeningStep(*Link, ModuleHandle, step, {p.OperatingBandIndex, p.DownlinkChannel},
                                        p.Connector, BandAlreadySet))
      return true;
    if (step == 8) {
      // With too few parts the step ends here, and TpcAlgorithmMode keeps its earlier value
      // instead of being derived from an incomplete answer.
      if (!kav::wmeas::HasParts(*Link, ModuleHandle, 2, IDS_TOO_FEW_VALUES)) return true;
      p.TpcAlgorithmMode = kav::wcdma::TpcModeOf(Link->AnswerParts);
    }
    // Asked only at the last step, after the levels and the target power have been queued by steps
    // 6 to 9.
    if (step == 10) AskOperator(*static_cast<EchoResult*>(measset));
    return true;
  }

  // Sets fixed values at the steps where they would otherwise come from answers. The operator is
  // still asked at step 10, so a demo run also ends with a real yes or no.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    switch (Link->StepNumber) {
      case 1: p.Connector = 1; break;
      case 3: BandAlreadySet = false; break;
      case 8: p.TpcAlgorithmMode = 1; break;
      case 10: AskOperator(*static_cast<EchoResult*>(measset)); break;
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    // The whole result is a single part, numbered 0; false tells the caller that no other part
    // exists.
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const EchoResult*>(measset);
    // The text resource must hold one integer placeholder followed by three floating-point ones,
    // in this order: channel, input attenuation, output attenuation, target power. The cast makes
    // the channel match the integer placeholder.
    const std::string header = kav::Format(kav::LoadString(ModuleHandle, IDS_HEAD_TARGET).c_str(),
                                           static_cast<int>(p.DownlinkChannel), p.AttenuationIn, p.AttenuationOut,
                                           p.UeTargetPower);
    Link->ShowTestSetHeader(header.c_str(), true);
    Link->ShowTestName(ModuleHandle, IDS_ECHOTEST, nullptr, nullptr);
    kav::ShowVerdict(*Link, m.EchoPassed != 0, m.EchoState);
    Link->ShowSingleLine();
    return true;
  }

  void ConfigureTest(void* initset) override {
    auto* block = static_cast<P*>(initset);
    // The dialog edits a copy, so leaving it with anything but OK keeps the caller's block
    // unchanged.
    P working = *block;
    // The band is converted for the list here and converted back by BandAfterOk once OK is chosen;
    // the two calls belong together.
    working.OperatingBandIndex = kav::wmeas::BandForList(working.OperatingBandIndex);
    dlg::DialogModel model(ModuleHandle, IDD_CONFIGURATION, IDD_CONFIGURATION);
    kav::wmeas::MeasDialogRoutines routines(model, Cell(), kav::wmeas::kFamilyWeights, AttTakenFromTable(false));
    model.Picture(7005, kav::wmeas::IDB_PICTURE);
    model.Group(-1, 0, "BS Signal");
    routines.BandList();
    model.Label(-1, 0, "RF Channel:");
    routines.Channel();
    routines.ChannelIcon();
    model.Label(-1, 0, "RF Level (dBm):");
    model.Double(7006, Bind("RF Level"));
    model.Group(-1, 0, "Channel Configuration");
    routines.Levels();
    model.Label(-1, 0, "DPCCH/ DPDCH Offset:");
    model.Double(kav::wmeas::IDC_DPCCH_OFFSET, Bind("DPCCH DPDCH Offset"));
    routines.BudgetIcon();
    model.Group(-1, 0, "UE Settings");
    model.Label(-1, 0, "RF Target Level (dBm):");
    model.Double(2001, Bind("UE Target Power"));
    model.Check(2003, 0, Bind("No Target Power Selected")).text = "Leave level unchanged";
    model.Group(-1, 0, "Allenuations");
    model.Label(-1, 0, "Input Attenuation (dB):");
    routines.Attenuation(kav::wmeas::IDC_ATTENUATION_IN, Bind("Attenuation In"));
    model.Label(-1, 0, "Output Attenuation (dB):");
    routines.Attenuation(kav::wmeas::IDC_ATTENUATION_OUT, Bind("Attenuation Out"));
    model.Group(-1, 0, "Description");
    model.Text(9019, Bind("Description"));
    routines.InstallOkAndInit();
    model.Button(kav::wmeas::IDC_OK, 0, kav::IDOK, "OK");
    model.Button(kav::IDCANCEL, 0, kav::IDCANCEL, "Cancel");
    if (dlg::RunDialog(model, &working, sizeof working) != kav::IDOK) return;
    // Needs the band from before the dialog as well as the edited one, so it must run before the
    // copy overwrites the block.
    working.OperatingBandIndex = kav::wmeas::BandAfterOk(working.OperatingBandIndex, block->OperatingBandIndex);
    *block = working;
  }

  // Kept in the item rather than in the parameter block, so it carries over from one step call to
  // the next. Both opening-step helpers receive it, and DemoResult clears it at step 3.
  bool BandAlreadySet = false;

private:
  // The operator's yes or no; closing the question any other way is a no.
  void AskOperator(EchoResult& m) {
    dlg::DialogModel question(ModuleHandle, IDD_QUESTION, IDD_QUESTION);
    question.Picture(9002, kav::wmeas::IDB_PICTURE);
    question.Label(-1, IDS_QUESTION);
    question.Button(kav::IDOK, IDS_YES, kav::IDOK);
    question.Button(kav::IDCANCEL, IDS_NO, kav::IDCANCEL);
    // The question has no input fields, so a single dummy byte stands in for the data block that
    // RunDialog takes.
    uint8_t none = 0;
    const bool yes = dlg::RunDialog(question, &none, sizeof none) == kav::IDOK;
    kav::RecordVerdict(*Link, yes, m.EchoPassed, m.EchoState);
  }
};

}  // namespace

// The two block types must be the ones the class casts its untyped initset and measset pointers
// to.
KAV_ITEM_LIBRARY(myTestItem, EchoParams, EchoResult)
