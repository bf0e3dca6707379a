// "1xEVDO Handoff": hands a running 1xEV-DO connection off to another network standard and channel, judges whether it survived and applies the new channel's path loss.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CdmaCall.h"
#include "CdmaDialogs.h"
#include "CdmaHandoffItem.h"
#include "EvdoHandoverBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"

namespace {

namespace cdma = kav::cdma;
namespace dlg = kav::dlg;
using evdohandover::HandoverMeas;
using evdohandover::HandoverParams;

// Dialog 9000, the 1xEV-DO item's own: no AMPS or fallback targets, no target settings.
constexpr int IDC_STATIC = -1;
constexpr int IDC_TARGET = 26004, IDC_RF_CHANNEL = 7001, IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010;
constexpr int IDC_DESCRIPTION = 9019;

// The table serves the defaults, the saved keys and the dialog alike: Bind() in the dialog finds a
// field by the key text given here, so a key changed in one place only breaks the binding. Rows
// are saved in this order. Keep() makes LoadDefaults leave the Connector as it stands.
const kav::Field kParamFields[] = {
    KAV_FIELD(HandoverParams, HandoffTarget, "Handoff Target", 2),
    KAV_LONG(HandoverParams, RFChannel, "RF Channel", 150),
    KAV_FIELD(HandoverParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(HandoverParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(HandoverParams, Connector, "Connector", 0).Keep(),  // the tester's, read at every run
    KAV_TEXT(HandoverParams, Description, "Description", nullptr).DefaultText(IDS_DESCRIPTION),
};

const kav::Field kMeasFields[] = {
    KAV_FLAG(HandoverMeas, HandoffExecuted, "Handoff Executed", false),
    KAV_FLAG(HandoverMeas, HandoffPassed, "Handoff Passed", false),
};

// One handoff takes five steps. ExecuteTest queues the commands of a step and EvaluateResult reads
// the answer: step 0 checks group and call, 1 asks for the connector, 2 orders the handoff, 3 asks
// for the state again and 4 sends the path loss. In demo mode DemoResult supplies the connector
// and the verdict.
class myTestItem : public kav::cdma::HandoffItem<HandoverParams, HandoverMeas> {
public:
  myTestItem() : HandoffItem(kParamFields, kMeasFields, IDS_NAME, IDS_DESCRIPTION) {}

  void ConfigureTest(void* initset) override {
    const dlg::DialogModel model = Dialog(AttTakenFromTable(true));
    dlg::RunDialog(model, initset, sizeof(HandoverParams));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    switch (Link->StepNumber) {
      case 0: {
        // A tester without 1xEV-DO has -1 in the table: an address of -1 is no connection of it.
        const int32_t evdo = Link->SecAddressTable[SecAddrEVDOSig];
        if (evdo == -1 || Link->CurrentSecAddress != evdo) {
          Stop(IDS_WRONG_STATE);
          return true;
        }
        Queue("%i;SIGN:STAT?");
        break;
      }
      case 1: Queue("%i;INP:STAT?"); break;
      case 2:
        // BandAt gives null for a target outside the list; then nothing is queued and step 3
        // judges the call as it stands. Target 2 on channel 150 at address 15 gives
        // "15;PROC:BC:HAND NAPC,150".
        if (const cdma::Band* band = cdma::BandAt(p.HandoffTarget))
          Link->TesterCommands.push_back(kav::Format("%i;PROC:BC:HAND ", Link->CurrentSecAddress) + band->word +
                                         kav::Format(",%i", static_cast<int>(p.RFChannel)));
        break;
      case 3: Queue("%i;SIGN:STAT?"); break;
      case 4:
        // Has to come before the commands are queued: it may overwrite both attenuations, and the
        // commands take their values from p. The Connector tested next was set by step 1.
        TargetPathLoss(p);
        if (p.Connector == 0) {
          Queue("%i;SENS:CORR:LOSS:INP1 %3.1f", p.AttenuationIn);
          Queue("%i;SENS:CORR:LOSS:OUTP1 %3.1f", p.AttenuationOut);
        } else if (p.Connector == 1) {
          Queue("%i;SENS:CORR:LOSS:INP2 %3.1f", p.AttenuationIn);
          Queue("%i;SENS:CORR:LOSS:OUTP2 %3.1f", p.AttenuationOut);
        }
        return true;  // the last step
      default: return true;
    }
    // Reached by the steps that break; it keeps the item running for another step. A stop and step
    // 4 return earlier and so end the item.
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HandoverParams*>(initset);
    auto& m = *static_cast<HandoverMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      // An empty answer is not "CEST" either and stops the item too.
      case 0:
        // A stop for the wrong group asked nothing: there is no answer to judge.
        if (!Link->ItemDone && answer != "CEST") Stop(IDS_NOT_IN_CALL);
        break;
      // Written into the parameter block because step 4 chooses between the INP1/OUTP1 and
      // INP2/OUTP2 commands by it. Any answer but "RF1", an empty one too, counts as RF2.
      case 1: p.Connector = answer == "RF1" ? 0 : 1; break;
      // A lost connection is a failed verdict, not a stop: step 4 still sends the path loss.
      case 3: Verdict(m, answer == "CEST"); break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    if (Link->StepNumber == 1) static_cast<HandoverParams*>(initset)->Connector = 1;
    if (Link->StepNumber == 3) Verdict(*static_cast<HandoverMeas*>(measset), true);
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const HandoverParams*>(initset);
    const auto& m = *static_cast<const HandoverMeas*>(measset);
    const std::string line = kav::Format(Text(IDS_SETTINGS_LINE).c_str(),
                                         static_cast<int>(p.RFChannel), p.AttenuationIn, p.AttenuationOut);
    Link->ShowTestSetHeader(line.c_str(), true);
    // The test names lie two string ids apart, so target 2 takes IDS_HANDOFF_FIRST + 4. A target
    // outside the list has no name, and the check keeps the sum from reaching some other string.
    if (cdma::BandAt(p.HandoffTarget) != nullptr)
      Link->ShowTestName(ModuleHandle, IDS_HANDOFF_FIRST + 2 * p.HandoffTarget, nullptr, nullptr);
    kav::ShowVerdict(*Link, m.HandoffPassed != 0, m.HandoffExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  // The phone's entry is the one the call setup loaded; only the band class and channel are new.
  void TargetPathLoss(HandoverParams& p) {
    // Without the table the attenuations entered in the dialog stay. With it the block's own
    // values are overwritten, so the report shows what was sent.
    if (!AttTakenFromTable(true)) return;
    const cdma::Band* band = cdma::BandAt(p.HandoffTarget);
    if (band == nullptr) {
      p.AttenuationIn = 0.0;
      p.AttenuationOut = 0.0;
      return;
    }
    const int channel = static_cast<int>(p.RFChannel);
    p.AttenuationIn = Link->GetCurrentAttIn(channel, Link->CurrentSecAddress, band->bandClass);
    p.AttenuationOut = Link->GetCurrentAttOut(channel, Link->CurrentSecAddress, band->bandClass);
  }

  dlg::DialogModel Dialog(bool fromTable) const {
    dlg::DialogModel m(ModuleHandle, IDD_HANDOFF, IDD_HANDOFF);
    m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
    m.Group(IDC_STATIC, IDS_TARGET_NETWORK);
    m.Combo(IDC_TARGET, Bind("Handoff Target"), cdma::BandChoices());
    m.Label(IDC_STATIC, IDS_RF_CHANNEL);
    m.UInt(IDC_RF_CHANNEL, Bind("RF Channel"));
    // With the path loss from the phone table the attenuations are the table's at run time.
    m.Group(IDC_STATIC, IDS_ATTENUATIONS);
    m.Label(IDC_STATIC, IDS_INPUT);
    // fromTable is captured by value because the model, and this test with it, outlives the call
    // of Dialog().
    m.Double(IDC_ATT_IN, Bind("Attenuation In")).enabled = [fromTable](const dlg::DialogSession&) { return !fromTable; };
    m.Label(IDC_STATIC, IDS_OUTPUT);
    m.Double(IDC_ATT_OUT, Bind("Attenuation Out")).enabled = [fromTable](const dlg::DialogSession&) { return !fromTable; };
    m.Group(IDC_STATIC, IDS_DESCRIPTION_GROUP);
    m.Text(IDC_DESCRIPTION, Bind("Description"));
    m.Button(kav::IDOK, 0, kav::IDOK);
    m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    return m;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HandoverParams, HandoverMeas)
