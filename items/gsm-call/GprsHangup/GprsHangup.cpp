// "GPRS Call Release": deactivates the packet-data connection, waits for the attached state and optionally frees the tester.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Tick.h"

#include "GprsHangupBlocks.h"
#include "ItemStrings.h"

namespace {

using gprshangup::HangupMeas;
using gprshangup::HangupParams;

// Dialog controls.
constexpr int IDC_FREE_RESOURCES = 6002;
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_ITEM = 9001;
constexpr int IDC_STATIC = -1;

// A polling wait asks again after this many milliseconds.
constexpr int kPollMs = 100;

const kav::Field kParamFields[] = {
    KAV_FLAG(HangupParams, FreeResources, "Free Dorn Resources", false),
    KAV_LONG(HangupParams, MaximumTime, "Maximum Time", 5),
    KAV_LONG(HangupParams, ReleaseStartTime, "Release Start Time", 0).Keep(),  // run state
};

const kav::Field kMeasFields[] = {
    KAV_FLAG(HangupMeas, ReleasePassed, "Release Passed", false),
    KAV_FLAG(HangupMeas, ReleaseExecuted, "Release Executed", false),
};

class myTestItem : public kav::FramedItem<HangupParams, HangupMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_RELEASE, IDD_RELEASE);
    model.Picture(IDC_PICTURE, IDB_ITEM);
    model.Group(IDC_STATIC, IDS_TYPE);
    model.Label(IDC_STATIC, IDS_RELEASE_FROM_TESTER);
    model.Check(IDC_FREE_RESOURCES, IDS_FREE_RESOURCES, KAV_BIND(HangupParams, FreeResources));
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(model, initset, sizeof(HangupParams));
  }

  // Steps 0 to 4 release the connection; with a function-group switch pending, step 2 goes on at 10,
  // and 10 to 12 wait for the signalling to be off, go back to the saved group and wait there.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<HangupParams*>(initset);
    switch (Link->StepNumber) {
      case 0:
        if (!kav::InGsmSignallingGroup(*Link, ModuleHandle, IDS_WRONG_GROUP)) return true;
        break;
      case 1:
      case 3:
      case 10:
      case 11:
        Queue("%i;SIGN:PDAT:STAT?");
        break;
      case 2:
        p->ReleaseStartTime = kav::GetTickCount();
        Queue("%i;PROC:SIGN:PDAT:ACT DISC");
        if (Link->SystemSwitched) Link->StepNumber = 9;
        break;
      case 4:
        if (p->FreeResources != 0) Queue("%i;PROC:SIGN:ACT SOFF");
        return true;  // the last step of the first path
      case 12:
        if (p->FreeResources != 0) {
          Queue("%i;PROC:SIGN:ACT SOFF");
          Link->CurrentSecAddress = 0;
        }
        return true;  // the last step of the second path
      default:
        return true;  // neither path comes here: the item ends
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto* p = static_cast<const HangupParams*>(initset);
    auto* m = static_cast<HangupMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    const bool connected = answer == "TEST" || answer == "TED";
    switch (Link->StepNumber) {
      case 1:
        if (!connected) kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_CALL);
        break;
      case 3:
        if (answer == "ATT") Judge(*m, true);
        else if (!connected || ReleaseWaitOver(*p)) Judge(*m, false);
        else kav::PollAgain(*Link, kPollMs);
        break;
      case 4:
        // The answer of step 3 still is the newest: step 4 awaits none. Only a switch this run
        // recorded is undone; without one SavedSecAddress holds nothing to go back to.
        if (answer == "SOFF") {
          if (Link->SystemSwitched) ReturnToSavedGroup();
        } else {
          kav::PollAgain(*Link, kPollMs);  // the item is done: this only delays the next item
        }
        break;
      case 10:
        // A tester that takes long to switch its signalling off still gets its answer judged in step 11, so
        // only the silent bound ends this wait. Then the release failed, and the tester is left as after a
        // normal end: back on the saved group, and freed in step 12 where the block asks for it.
        if (answer == "SOFF") {
          ReturnToSavedGroup();
        } else if (SignallingOffWaitOver(*p)) {
          Judge(*m, false);
          ReturnToSavedGroup();
          Link->StepNumber = 11;
        } else {
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      case 11:
        if (answer == "ATT") Judge(*m, true);
        else if (ReleaseWaitOver(*p)) Judge(*m, false);
        else kav::PollAgain(*Link, kPollMs);
        break;
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    if (Link->StepNumber == 3 || Link->StepNumber == 11) Judge(*static_cast<HangupMeas*>(measset), true);
    return true;
  }

  bool DisplayResult(void* link, void*, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto* m = static_cast<const HangupMeas*>(measset);
    Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    kav::ShowVerdict(*Link, m->ReleasePassed != 0, m->ReleaseExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  void Queue(const char* command) { Link->TesterCommands.push_back(kav::Format(command, Link->CurrentSecAddress)); }

  // The limit counts from the release command; the difference is taken on the 32-bit tick
  // count, so a wrap in between changes nothing.
  static bool ReleaseWaitOver(const HangupParams& p) {
    return kav::WaitOver(static_cast<double>(p.ReleaseStartTime), static_cast<double>(p.MaximumTime));
  }

  // The wait for the signalling to go off counts from the release command too; a "Maximum Time" above the silent
  // bound gives step 11 that long, so this wait never ends before it.
  static bool SignallingOffWaitOver(const HangupParams& p) {
    return kav::SilentWaitOver(static_cast<double>(p.ReleaseStartTime),
                               std::max(kav::kSilentWaitLimitS, static_cast<double>(p.MaximumTime)));
  }

  void Judge(HangupMeas& m, bool passed) { kav::RecordVerdict(*Link, passed, m.ReleasePassed, m.ReleaseExecuted); }

  void ReturnToSavedGroup() {
    Link->CurrentSecAddress = Link->SavedSecAddress;
    Link->SystemSwitched = false;
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HangupParams, HangupMeas)
