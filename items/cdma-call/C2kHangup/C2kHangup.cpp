// "CDMA 2000 Call Release": has the cdma2000 call released on the phone or by the tester, judges the return to registration, also back in the group a fallback handoff left, and optionally frees the tester.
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

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* p = static_cast<const HangupParams*>(initset);
    switch (Link->StepNumber) {
      case 0:
        if (!OnCdma2000Group()) {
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
        else
          Queue("%i;PROC:SIGN:ACT CREL");
        if (Link->SystemSwitched) Link->StepNumber = kBeforeSwitchedPath;
        break;
      case 4:
        if (p->FreeDornResources != 0) SignallingOff();
        return true;  // the last step
      case 12:
        if (p->FreeDornResources != 0) {
          // A switched system that never reported its signalling off is switched off too, before the
          // group it came from.
          if (Link->SystemSwitched) {
            Queue("%i;PROC:SIGN:ACT SOFF");
            Link->CurrentSecAddress = Link->SavedSecAddress;
            Link->SystemSwitched = false;
          }
          SignallingOff();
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
        m->ReleaseStartTime = kav::GetTickCount();
        break;
      case 3:
        if (answer == "CEST" && !tdma::ReleaseWaitOver(*m, *p)) {
          PollAgain();
        } else {
          tdma::HideReleaseNotice();
          tdma::JudgeRelease(*Link, *m, answer == "REG");
        }
        break;
      case 10:
        // Past the limit the item goes on in the switched system; step 11 then judges at once.
        if (answer == "SOFF") {
          Link->CurrentSecAddress = Link->SavedSecAddress;
          Link->SystemSwitched = false;
        } else if (!tdma::ReleaseWaitOver(*m, *p)) {
          PollAgain();
        }
        break;
      case 11:
        if (answer == "REG" || answer == "SON") {
          tdma::HideReleaseNotice();
          tdma::JudgeRelease(*Link, *m, true);
        } else if (!tdma::ReleaseWaitOver(*m, *p)) {
          PollAgain();
        } else {
          tdma::HideReleaseNotice();
          tdma::JudgeRelease(*Link, *m, false);
        }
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
  void Queue(const char* command) { Link->TesterCommands.push_back(kav::Format(command, Link->CurrentSecAddress)); }

  void SignallingOff() {
    Queue("%i;PROC:SIGN:ACT SOFF");
    Link->CurrentSecAddress = 0;  // the next call setup chooses its group anew
  }

  void PollAgain() {
    Link->StepDelay = kPollMs;
    Link->StepResult = StepRepeat;
  }

  // A group the tester lacks is -1 in the table: an address of -1 is no cdma2000 call, even when one lacks.
  bool OnCdma2000Group() const {
    const int32_t current = Link->CurrentSecAddress;
    if (current <= 0) return false;  // 0: no group chosen yet
    for (int group : {SecAddrCDMA2K450Sig, SecAddrCDMA2KCellSig, SecAddrCDMA2KPCSSig, SecAddrCDMA2KIMT2KSig})
      if (current == Link->SecAddressTable[group]) return true;
    return false;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HangupParams, HangupMeas)
