// "Bluetooth Call Release": detaches the device from the tester's Bluetooth signalling group, waits for standby and
// optionally gives the group free.
#include <cstddef>
#include <cstdint>
#include <string>

#include "BtCommon.h"
#include "BtHangupBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using bthangup::HangupMeas;
using bthangup::HangupParams;

constexpr int IDC_FREE_RESOURCES = 6002;
constexpr int IDC_PICTURE = 9100;
constexpr int IDB_PICTURE = 9001;
constexpr int IDC_STATIC = -1;

const kav::Field kParamFields[] = {
    KAV_FLAG(HangupParams, FreeResources, "Free Resources", false),
    KAV_FIELD(HangupParams, MaximumTime, "Maximum Time", 1.0),
    KAV_FIELD(HangupParams, StartTime, "Start Time", 0).Keep(),  // run state
};

const kav::Field kMeasFields[] = {
    KAV_FLAG(HangupMeas, ReleasePassed, "Release Passed", false),
    KAV_FLAG(HangupMeas, ReleaseExecuted, "Release Executed", false),
    KAV_FIELD(HangupMeas, ReleaseTime, "Release Time", 0.0),
};

class myTestItem : public kav::FramedItem<HangupParams, HangupMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_RELEASE, IDD_RELEASE);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_TYPE);
    // Shown but never editable: the operator sees the stored choice.
    model.Check(IDC_FREE_RESOURCES, IDS_FREE_RESOURCES, KAV_BIND(HangupParams, FreeResources)).enabled =
        [](const kav::dlg::DialogSession&) { return false; };
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(model, initset, sizeof(HangupParams));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<HangupParams*>(initset);
    switch (Link->StepNumber) {
      case 0:
        // Only on the group itself: 0 means no connection was set up to release.
        if (!kav::bt::InBluetoothGroup(*Link, ModuleHandle, IDS_WRONG_GROUP)) return true;
        break;
      case 1:
        kav::bt::Queue(*Link, "PROC:SIGN:ACT DET");
        p->StartTime = kav::TickStamp();
        break;
      case 2:
        kav::bt::Queue(*Link, "SIGN:STAT?");
        break;
      case 3:
        // Whatever the verdict: a failed release still hands the group on.
        if (p->FreeResources != 0) Link->CurrentSecAddress = 0;
        return true;
      default:
        return true;
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    if (Link->StepNumber != 2) return true;
    const auto* p = static_cast<const HangupParams*>(initset);
    auto* m = static_cast<HangupMeas*>(measset);
    if (kav::NewestAnswer(*Link) == "SBY") Judge(*m, true);
    else if (kav::WaitOver(p->StartTime, p->MaximumTime)) Judge(*m, false);
    // Asked again after the shortest pause: a longer one would move the verdict inside the short window.
    else kav::PollAgain(*Link, kav::kMinPollPauseMs);
    return true;
  }

  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    if (Link->StepNumber == 2) Judge(*static_cast<HangupMeas*>(measset), true);
    return true;
  }

  bool DisplayResult(void* link, void*, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto* m = static_cast<const HangupMeas*>(measset);
    const std::string blank = kav::LoadString(ModuleHandle, IDS_BLANK);
    Link->ShowTestSetHeader(kav::Format(blank.c_str(), " ").c_str(), true);
    Link->ShowSingleLine();
    Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    kav::ShowVerdict(*Link, m->ReleasePassed != 0, m->ReleaseExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  void Judge(HangupMeas& m, bool passed) { kav::RecordVerdict(*Link, passed, m.ReleasePassed, m.ReleaseExecuted); }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HangupParams, HangupMeas)
