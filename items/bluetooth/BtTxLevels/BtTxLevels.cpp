// "Bluetooth Power Step": drives the connected device to its maximum or minimum power through the tester's power
// control, or makes one step up or down and notes whether the device was at its limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "BtCommon.h"
#include "BtTxLevelsBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using namespace bttxlevels;

constexpr int IDC_STATIC = -1;
constexpr int IDB_PICTURE = 9001;
constexpr int IDC_PICTURE = 9100;
constexpr int IDC_STEP = 1008;
constexpr int IDC_DESCRIPTION = 9019;

// The pause after a power-control step before its state is asked, in ms.
constexpr int kLoopDelayMs = 100;
constexpr int kSingleStepDelayMs = 500;
// A device that never reports its limit would keep the loop stepping for ever; no device needs more steps than this
// to cross its whole power-control range.
constexpr int kMaxLoopSteps = 100;

const kav::Field kParamFields[] = {
    KAV_TEXT(StepParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(StepParams, StepSelection, "Step Selection", kMaximum),
    KAV_FLAG(StepParams, LimitReached, "Limit Reached", false).Keep(),  // run state
};

class myTestItem : public kav::bt::DescribedItem<StepParams, StepMeas, IDS_NAME, IDS_DEFAULT_DESCRIPTION> {
public:
  myTestItem() : DescribedItem(kParamFields, {}) {}

  void ConfigureTest(void* initset) override {
    namespace dlg = kav::dlg;
    dlg::DialogModel m(ModuleHandle, IDD_POWER_STEP, IDD_POWER_STEP);
    m.Picture(IDC_PICTURE, IDB_PICTURE);
    m.Group(IDC_STATIC, IDS_GROUP_STEP);
    m.Radio(IDC_STEP, Bind("Step Selection"),
            {{IDS_MAXIMUM_POWER, {}, kMaximum}, {IDS_MINIMUM_POWER, {}, kMinimum}, {IDS_POWER_STEP_UP, {}, kStepUp},
             {IDS_POWER_STEP_DOWN, {}, kStepDown}});
    m.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    m.Text(IDC_DESCRIPTION, Bind("Description"));
    m.Button(kav::IDOK, 0, kav::IDOK);
    m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    dlg::RunDialog(m, initset, sizeof(StepParams));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<StepParams*>(initset);
    SubModuleLink& l = *Link;
    const int32_t selection = p->StepSelection;
    switch (l.StepNumber) {
      case 0:
        p->LimitReached = 0;
        loopSteps_ = 0;
        if (!kav::bt::InBluetoothGroup(l, ModuleHandle, IDS_WRONG_GROUP)) return true;
        kav::bt::Queue(l, "SINF:FEAT:PCON?");
        break;
      case 1:
        kav::bt::Queue(l, "SIGN:STAT?");
        break;
      case 2:
        if (selection == kMaximum) StepAndAsk("PROC:PCON:STEP UP");
        break;
      case 3:
        if (selection == kMinimum) StepAndAsk("PROC:PCON:STEP DOWN");
        break;
      case 4:
        if (selection == kStepUp) Step("PROC:PCON:STEP UP");
        break;
      case 5:
        if (selection == kStepUp) kav::bt::Queue(l, "PCON:STAT?");
        break;
      case 6:
        if (selection == kStepDown) Step("PROC:PCON:STEP DOWN");
        break;
      case 7:
        if (selection == kStepDown) kav::bt::Queue(l, "PCON:STAT?");
        break;
      default:
        return true;
    }
    l.ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    (void)measset;
    auto* p = static_cast<StepParams*>(initset);
    SubModuleLink& l = *Link;
    if (!OwnStep(IDS_NOT_IN_CALL)) return true;
    const int32_t selection = p->StepSelection;
    const std::string answer = kav::NewestAnswer(l);
    switch (l.StepNumber) {
      case 0:
        if (answer != "ON") kav::StopItemWithMessage(l, ModuleHandle, IDS_NO_POWER_CONTROL);
        break;
      case 2:
        // The sequencer's advance from step 1 brings the loop back to its step.
        if (selection == kMaximum && answer != "RMAX") StepAgain();
        break;
      case 3:
        // Back to step 2, which is empty for this selection and leads on to step 3 again.
        if (selection == kMinimum && answer != "RMIN") StepAgain();
        break;
      case 5:
        if (selection == kStepUp && answer == "RMAX") p->LimitReached = 1;
        break;
      case 7:
        if (selection == kStepDown && answer == "RMIN") p->LimitReached = 1;
        break;
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void*) override {
    Use(link);
    if (Link->StepNumber == 0) static_cast<StepParams*>(initset)->LimitReached = 1;
    return true;
  }

  bool DisplayResult(void* link, void* initset, void*, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto* p = static_cast<const StepParams*>(initset);
    // A selection no dialog offers names no step.
    const bool known = p->StepSelection >= kMaximum && p->StepSelection <= kStepDown;
    const std::string step = known ? Text(IDS_STEP_MAXIMUM + p->StepSelection) : std::string();
    Link->ShowTestSetHeader(kav::Format(Text(IDS_HEADER_STEP).c_str(), step.c_str()).c_str(), true);
    if (p->LimitReached != 0) Link->ShowTestSetHeader(Text(IDS_LIMIT_REACHED).c_str(), true);
    Link->ShowSingleLine();
    return true;
  }

private:
  void Step(const char* command) {
    kav::bt::Queue(*Link, command);
    Link->StepDelay = kSingleStepDelayMs;
  }
  void StepAndAsk(const char* command) {
    kav::bt::Queue(*Link, command);
    kav::bt::Queue(*Link, "PCON:STAT?");
  }
  void StepAgain() {
    if (++loopSteps_ >= kMaxLoopSteps) {
      kav::StopItemWithMessage(*Link, ModuleHandle, IDS_LIMIT_NEVER_REPORTED);
      return;
    }
    Link->StepDelay = kLoopDelayMs;
    Link->StepNumber = 1;
  }

  // Power-control steps of the loop in this run, counted from step 0.
  int loopSteps_ = 0;
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, StepParams, StepMeas)
