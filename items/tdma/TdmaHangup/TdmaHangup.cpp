// "TDMA IS136 Call Release": has the IS-136 call released on the phone or by the tester, judges the return to registration, also back in the group a fallback handoff left, and optionally frees the tester.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/Tick.h"

#include "ItemStrings.h"
#include "TdmaCall.h"
#include "TdmaHangupBlocks.h"

namespace {

using tdmahangup::HangupMeas;
using tdmahangup::HangupParams;
namespace tdma = kav::tdma;

// Dialog controls.
constexpr int IDC_RELEASE_TYPE = 6000;
constexpr int IDC_FREE_RESOURCES = 6002;
constexpr int IDC_MAXIMUM_TIME = 9031;
constexpr int IDC_PICTURE = 9007;
constexpr int IDB_ITEM = 9001;
constexpr int IDC_STATIC = -1;

constexpr int kPollMs = 100;
// Step 2 writes this so that the sequencer's advance leads to the return from a fallback handoff.
constexpr int kBeforeSwitchedPath = 9;

class myTestItem : public kav::TableItem<HangupParams, HangupMeas> {
public:
  myTestItem() : TableItem(tdma::kReleaseParamFields, tdma::kReleaseMeasFields) {}

  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }
  const char* GetDescription(void*) override { return nullptr; }
  void CommonSettings(void*, void*) override {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_RELEASE, IDD_RELEASE);
    model.Picture(IDC_PICTURE, IDB_ITEM);
    model.Group(IDC_STATIC, IDS_TYPE);
    model.Radio(IDC_RELEASE_TYPE, Bind("Release Type"),
                {{IDS_FROM_MOBILE, {}, tdma::kReleaseFromMobile}, {IDS_FROM_TESTER, {}, tdma::kReleaseFromTester}});
    model.Check(IDC_FREE_RESOURCES, IDS_FREE_RESOURCES, Bind("Free Dorn Resources"));
    model.Group(IDC_STATIC, IDS_CALL_RELEASE);
    model.Label(IDC_STATIC, IDS_MAXIMUM_TIME);
    // Typed with decimals, stored in whole seconds (2.9 s is 2 s); a negative time is refused.
    model.UInt(IDC_MAXIMUM_TIME, Bind("Maximum Time"), 0, 4294967295.0).fraction = true;
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(model, initset, sizeof(HangupParams));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* p = static_cast<const HangupParams*>(initset);
    switch (Link->StepNumber) {
      case 0:
        if (!kav::tdma::OnIs136Group(*Link)) {
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_GROUP);
          return true;
        }
        break;
      case 1:
      case 3:
      case 10:
      case 11:
        Queue("%i;SIGN:STAT?");
        break;
      case 2:
        if (p->ReleaseType == tdma::kReleaseFromMobile)
          tdma::ShowReleaseNotice(kav::LoadString(ModuleHandle, IDS_RELEASE_ON_PHONE));
        else if (p->ReleaseType == tdma::kReleaseFromTester)
          Queue("%i;PROC:SIGN:ACT CREL");
        if (Link->SystemSwitched) Link->StepNumber = kBeforeSwitchedPath;
        break;
      case 4:
      case 12:
        if (p->FreeDornResources != 0) {
          Queue("%i;PROC:SIGN:ACT SOFF");
          Link->CurrentSecAddress = 0;
        }
        return true;  // the last step
      default:
        return true;
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto* p = static_cast<const HangupParams*>(initset);
    auto* m = static_cast<HangupMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        if (answer != "CEST") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_CALL);
        break;
      case 2:
      case kBeforeSwitchedPath:
        // Taken here, where the measurement block is at hand, right after the release was ordered.
        m->ReleaseStartTime = kav::GetTickCount();
        break;
      case 3:
        if (answer == "CEST") {
          // The notice stays up when the phone never released: the operator sees what was asked.
          if (tdma::ReleaseWaitOver(*m, *p)) tdma::JudgeRelease(*Link, *m, false);
          else PollAgain();
        } else {
          tdma::HideReleaseNotice();
          tdma::JudgeRelease(*Link, *m, answer == "REG");
        }
        break;
      case 10:
        // The target group must have its signalling off before the saved group can take the phone back;
        // this wait has no limit of its own.
        if (answer == "SOFF") {
          tdma::HideReleaseNotice();
          Link->CurrentSecAddress = Link->SavedSecAddress;
          Link->SystemSwitched = false;
        } else {
          PollAgain();
        }
        break;
      case 11:
        if (answer == "REG") tdma::JudgeRelease(*Link, *m, true);
        else if (tdma::ReleaseWaitOver(*m, *p)) tdma::JudgeRelease(*Link, *m, false);
        else PollAgain();
        break;
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void*, void* measset) override {
    return tdma::ReleaseDemoResult(*Use(link), *static_cast<HangupMeas*>(measset));
  }

  bool DisplayResult(void* link, void*, void* measset, int part) override {
    return tdma::ReleaseDisplayResult(*Use(link), ModuleHandle, IDS_TEST_NAME,
                                      *static_cast<const HangupMeas*>(measset), part);
  }

private:
  void Queue(const char* command) { kav::tdma::Queue(*Link, command); }

  void PollAgain() {
    Link->StepDelay = kPollMs;
    Link->StepResult = StepRepeat;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HangupParams, HangupMeas)
