// "TDMA IS136 Call Release": has the IS-136 call released on the phone or by the tester, judges the return to registration, also back in the group a fallback handoff left, and optionally frees the tester.
#include <algorithm>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"

#include "ItemStrings.h"
#include "TdmaCall.h"
#include "TdmaHangupBlocks.h"
#include "TdmaRelease.h"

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

class myTestItem : public tdma::ReleaseItem {
public:
  myTestItem()
      : ReleaseItem({IDS_NAME, IDS_TEST_NAME, IDS_WRONG_GROUP, IDS_NOT_IN_CALL, IDS_RELEASE_ON_PHONE}) {}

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

private:
  bool OnOwnGroup() const override { return tdma::OnIs136Group(*Link); }

  void OrderRelease(const HangupParams& p) override {
    if (p.ReleaseType == tdma::kReleaseFromMobile) ShowReleaseNotice();
    else if (p.ReleaseType == tdma::kReleaseFromTester) Queue("%i;PROC:SIGN:ACT CREL");
  }

  void JudgeWait(const HangupParams& p, HangupMeas& m, const std::string& answer) override {
    switch (Link->StepNumber) {
      case 3:
        if (answer == "CEST") {
          // The notice stays up when the phone never released: the operator sees what was asked.
          if (tdma::ReleaseWaitOver(m, p)) tdma::JudgeRelease(*Link, m, false);
          else PollAgain();
        } else {
          tdma::HideReleaseNotice();
          tdma::JudgeRelease(*Link, m, answer == "REG");
        }
        break;
      case 10:
        // The target group must have its signalling off before the saved group can take the phone back.
        // No notice asks for it, and the release's own limit counts only to the registration: a switch-off
        // that takes longer still leaves the verdict to the registration, so only the silent bound (or a longer
        // "Maximum Time", which step 11 is given in full) ends this wait. Then the release failed, and the
        // tester is left as after a normal end: back on the saved group, and freed in step 12 where the block
        // asks for it.
        if (answer == "SOFF") {
          tdma::HideReleaseNotice();
          ReturnToSavedGroup();
        } else if (kav::SilentWaitOver(static_cast<double>(m.ReleaseStartTime),
                                       std::max(kav::kSilentWaitLimitS, static_cast<double>(p.MaximumTime)))) {
          tdma::JudgeRelease(*Link, m, false);
          ReturnToSavedGroup();
          Link->StepNumber = 11;
        } else {
          PollAgain();
        }
        break;
      default:  // 11
        if (answer == "REG") tdma::JudgeRelease(*Link, m, true);
        else if (tdma::ReleaseWaitOver(m, p)) tdma::JudgeRelease(*Link, m, false);
        else PollAgain();
        break;
    }
  }

  void ReturnToSavedGroup() {
    Link->CurrentSecAddress = Link->SavedSecAddress;
    Link->SystemSwitched = false;
  }

  void Finish(const HangupParams& p) override {
    if (p.FreeDornResources != 0) {
      Queue("%i;PROC:SIGN:ACT SOFF");
      Link->CurrentSecAddress = 0;
    }
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HangupParams, HangupMeas)
