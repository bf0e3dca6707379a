// "CDMA 2000 Call Release": has the cdma2000 call released on the phone or by the tester, judges the return to registration, also back in the group a fallback handoff left, and optionally frees the tester.
#include <cstdint>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Module.h"

#include "C2kHangupBlocks.h"
#include "ItemStrings.h"

namespace {

using c2khangup::HangupMeas;
using c2khangup::HangupParams;
namespace tdma = kav::tdma;

// Dialog controls.
constexpr int IDC_RELEASE_TYPE = 6000;
constexpr int IDC_FREE_RESOURCES = 6002;
constexpr int IDC_MAXIMUM_TIME = 9031;
constexpr int IDC_PICTURE = 9007;
constexpr int IDB_ITEM_ENGLISH = 9001;
constexpr int IDB_ITEM_GERMAN = 7001;
constexpr int IDC_STATIC = -1;

class myTestItem : public tdma::ReleaseItem {
public:
  myTestItem()
      : ReleaseItem({IDS_NAME, IDS_TEST_NAME, IDS_WRONG_GROUP, IDS_NOT_IN_CALL, IDS_RELEASE_ON_PHONE}) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_RELEASE, IDD_RELEASE);
    model.Picture(IDC_PICTURE, kav::GetLanguage() == kav::LangGerman ? IDB_ITEM_GERMAN : IDB_ITEM_ENGLISH);
    model.Group(IDC_STATIC, IDS_TYPE);
    model.Radio(IDC_RELEASE_TYPE, Bind("Release Type"),
                {{IDS_FROM_MOBILE, {}, tdma::kReleaseFromMobile}, {IDS_FROM_TESTER, {}, tdma::kReleaseFromTester}});
    model.Check(IDC_FREE_RESOURCES, IDS_FREE_RESOURCES, Bind("Free Dorn Resources"));
    model.Group(IDC_STATIC, IDS_CALL_SETUP);
    model.Label(IDC_STATIC, IDS_MAXIMUM_TIME);
    model.UInt(IDC_MAXIMUM_TIME, Bind("Maximum Time"));
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(model, initset, sizeof(HangupParams));
  }

private:
  // A group the tester lacks is -1 in the table: an address of -1 is no cdma2000 call, even when one lacks.
  bool OnOwnGroup() const override {
    const int32_t current = Link->CurrentSecAddress;
    if (current <= 0) return false;  // 0: no group chosen yet
    for (int group : {SecAddrCDMA2K450Sig, SecAddrCDMA2KCellSig, SecAddrCDMA2KPCSSig, SecAddrCDMA2KIMT2KSig})
      if (current == Link->SecAddressTable[group]) return true;
    return false;
  }

  void OrderRelease(const HangupParams& p) override {
    if (p.ReleaseType == tdma::kReleaseFromMobile) ShowReleaseNotice();
    else Queue("%i;PROC:SIGN:ACT CREL");
  }

  void JudgeWait(const HangupParams& p, HangupMeas& m, const std::string& answer) override {
    switch (Link->StepNumber) {
      case 3:
        if (answer == "CEST" && !tdma::ReleaseWaitOver(m, p)) {
          PollAgain();
        } else {
          tdma::HideReleaseNotice();
          tdma::JudgeRelease(*Link, m, answer == "REG");
        }
        break;
      case 10:
        // Past the limit the item goes on in the switched system; step 11 then judges at once.
        if (answer == "SOFF") {
          Link->CurrentSecAddress = Link->SavedSecAddress;
          Link->SystemSwitched = false;
        } else if (!tdma::ReleaseWaitOver(m, p)) {
          PollAgain();
        }
        break;
      default:  // 11
        if (answer == "REG" || answer == "SON") {
          tdma::HideReleaseNotice();
          tdma::JudgeRelease(*Link, m, true);
        } else if (!tdma::ReleaseWaitOver(m, p)) {
          PollAgain();
        } else {
          tdma::HideReleaseNotice();
          tdma::JudgeRelease(*Link, m, false);
        }
        break;
    }
  }

  void Finish(const HangupParams& p) override {
    if (p.FreeDornResources == 0) return;
    // A switched system that never reported its signalling off is switched off too, before the group it came from.
    if (Link->StepNumber == 12 && Link->SystemSwitched) {
      Queue("%i;PROC:SIGN:ACT SOFF");
      Link->CurrentSecAddress = Link->SavedSecAddress;
      Link->SystemSwitched = false;
    }
    Queue("%i;PROC:SIGN:ACT SOFF");
    Link->CurrentSecAddress = 0;  // the next call setup chooses its group anew
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HangupParams, HangupMeas)
