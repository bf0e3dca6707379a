// "TDMA IS136 Echotest": moves the running IS-136 call to the configured channel, MAC, level and slots, changing only what differs, and takes the operator's verdict on the voice path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"

#include "ItemStrings.h"
#include "TdmaCall.h"
#include "TdmaEchoBlocks.h"

namespace {

using tdmaecho::EchoMeas;
using tdmaecho::EchoParams;

// Dialog controls.
constexpr int IDC_CHANNEL = 7007, IDC_LEVEL = 7008, IDC_MAC = 7011, IDC_SLOT = 11000;
constexpr int IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010, IDC_DESCRIPTION = 9019;
constexpr int IDC_PICTURE = 9002, IDB_ITEM = 9001, IDC_STATIC = -1;

// The step after each query: a setting the tester already has is not sent again.
constexpr int kChannelSet = 4, kMacSet = 7, kSlotSet = 9;

// Runs as a step machine: ExecuteTest queues the command for Link->StepNumber, and EvaluateResult
// reads the reply under the same number and may move the number on. Steps 3, 6 and 8 query a
// setting and the step after each one sends it. The connector found in step 1 travels to step 5 in
// the parameter block.
class myTestItem : public kav::tdma::CallItem<EchoParams, EchoMeas> {
public:
  myTestItem() : CallItem(tdmaecho::kParamFields, tdmaecho::kMeasFields, IDS_NAME, tdmaecho::kDefaultDescriptionId) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel m(ModuleHandle, IDD_ECHO, IDD_ECHO);
    m.Picture(IDC_PICTURE, IDB_ITEM);
    m.Group(IDC_STATIC, IDS_DTCH);
    m.Label(IDC_STATIC, IDS_CHANNEL);
    // The text given to Bind is the field's key in kParamFields, so a key renamed there must be
    // renamed here too.
    m.UInt(IDC_CHANNEL, Bind("DTCH Channel"));
    m.Label(IDC_STATIC, IDS_RF_LEVEL);
    m.Double(IDC_LEVEL, Bind("DTCH Level"));
    m.Label(IDC_STATIC, IDS_MAC);
    m.UInt(IDC_MAC, Bind("DTCH MAC"));
    // The last number of each choice is the value stored in DTCHSlotCombination: picking slots 2&5
    // stores 1, which SlotWord, SlotMatches and SlotText later receive.
    m.Radio(IDC_SLOT, Bind("DTCH Slot Combination"),
            {{IDS_SLOT_14, {}, 0}, {IDS_SLOT_25, {}, 1}, {IDS_SLOT_36, {}, 2}});
    m.Group(IDC_STATIC, IDS_ATTENUATIONS);
    m.Label(IDC_STATIC, IDS_INPUT);
    m.Double(IDC_ATT_IN, Bind("Attenuation In"));
    m.Label(IDC_STATIC, IDS_OUTPUT);
    m.Double(IDC_ATT_OUT, Bind("Attenuation Out"));
    m.Group(IDC_STATIC, IDS_DESCRIPTION);
    m.Text(IDC_DESCRIPTION, Bind("Description"));
    m.Button(kav::IDOK, 0, kav::IDOK);
    m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(m, initset, sizeof(EchoParams));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* p = static_cast<const EchoParams*>(initset);
    switch (Link->StepNumber) {
      case 0:
        // A refusal returns before ItemDone is cleared below, so no command of this item has been
        // queued by then.
        if (kav::tdma::RefuseOffIs136Call(*Link, ModuleHandle, p->DTCHSlotCombination, IDS_WRONG_GROUP, IDS_BAD_SLOT))
          return true;
        break;
      case 1:
        Queue("%i;INP:STAT?");
        break;
      case 2:
        Queue("%i;SIGN:STAT?");
        break;
      case 3:
        Queue("%i;PROC:SIGN:CHAN?");
        break;
      case kChannelSet:
        // Two placeholders but one argument: Queue fills the leading %i itself, so callers pass
        // just the values that follow it.
        Queue("%i;PROC:SIGN:CHAN %i", static_cast<int>(p->DTCHChannel));
        break;
      case 5:
        // Sent on every run without a query first. It needs the Connector stored by step 1, so it
        // must stay behind that step.
        kav::tdma::QueueLossesAndLevel(*Link, p->Connector, p->AttenuationIn, p->AttenuationOut, p->DTCHLevel);
        break;
      case 6:
        Queue("%i;PROC:SIGN:MAC?");
        break;
      case kMacSet:
        Queue("%i;PROC:SIGN:MAC %i", static_cast<int>(p->DTCHMAC));
        break;
      case 8:
        Queue("%i;PROC:SIGN:SLOT?");
        break;
      case kSlotSet:
        Queue("%i;PROC:SIGN:SLOT %s", kav::tdma::SlotWord(p->DTCHSlotCombination));
        break;
      default:
        return true;  // step 10, the question, is the last
    }
    // Reached by steps 0 to 9 unless step 0 refuses. Step 10 leaves through the default case and
    // so does not clear the flag.
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    // Not const, because step 1 writes the connector back into the parameters.
    auto* p = static_cast<EchoParams*>(initset);
    auto* m = static_cast<EchoMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        // Any reply other than exactly RF1, an empty one included, selects 1 (RF2).
        p->Connector = answer == "RF1" ? 0 : 1;
        break;
      case 2:
        if (answer != "CEST") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_CALL);
        break;
      case kChannelSet - 1:
        // Skips the set step on a match. With channel 1 configured and already active, step 3
        // becomes 4 here, and the usual advance then leads to 5, so the CHAN command is never
        // queued. Without a match the number stays 3 and step 4 sends the channel. MAC and slots
        // work the same way, which is why each set step must directly follow its query.
        if (kav::tdma::ChannelMatches(answer, p->DTCHChannel)) ++Link->StepNumber;
        break;
      case kMacSet - 1:
        if (kav::tdma::MacMatches(answer, p->DTCHMAC)) ++Link->StepNumber;
        break;
      case kSlotSet - 1:
        if (kav::tdma::SlotMatches(answer, p->DTCHSlotCombination)) ++Link->StepNumber;
        break;
      case 10:
        // Step 10 queued no command, so the verdict comes from the operator and the answer read
        // above is ignored.
        AskOperator(*m);
        break;
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    // No reply is evaluated here, so the connector gets a fixed value, 1 for RF2. The set steps
    // are not skipped either, since nothing here changes StepNumber.
    if (Link->StepNumber == 1) static_cast<EchoParams*>(initset)->Connector = 1;
    if (Link->StepNumber == 10) AskOperator(*static_cast<EchoMeas*>(measset));
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const EchoParams*>(initset);
    const auto* m = static_cast<const EchoMeas*>(measset);
    if (part == 0) {
      char line[256];
      // The heading text is itself the format string. Its placeholders must fit these arguments in
      // type and order: two ints, a double, the slot text, then two doubles. A translated heading
      // has to keep that order.
      kav::FormatTo(line, sizeof line, kav::LoadString(ModuleHandle, IDS_HEADING).c_str(),
                    static_cast<int>(p->DTCHChannel), static_cast<int>(p->DTCHMAC), p->DTCHLevel,
                    kav::tdma::SlotText(p->DTCHSlotCombination), p->AttenuationIn, p->AttenuationOut);
      Link->ShowTestSetHeader(line, true);
      return false;
    }
    Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    // EchotestPassed is reduced to a yes or no, while EchotestExecuted is handed over unchanged as
    // the state byte.
    kav::ShowVerdict(*Link, m->EchotestPassed != 0, m->EchotestExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  // Shared by EvaluateResult and DemoResult, so a demo run also puts the question to the operator
  // and fills both measurement bytes from the reply.
  void AskOperator(EchoMeas& m) {
    kav::RecordVerdict(*Link, kav::tdma::AskPassed(ModuleHandle, IDS_QUESTION), m.EchotestPassed, m.EchotestExecuted);
  }
};

}  // namespace

// The two block types named here must stay the ones the methods cast their void pointers to, as
// those casts check nothing.
KAV_ITEM_LIBRARY(myTestItem, EchoParams, EchoMeas)
