// The call release item, built once per library: ends the WCDMA voice call or the HSDPA packet connection and waits for the tester to report it gone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CallReleaseBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

#ifndef KAV_RELEASE_VARIANT
#error "KAV_RELEASE_VARIANT chooses the library: 1 WCDMA call, 2 HSDPA packet connection"
#endif

namespace {

using kav::wcdma::ReleaseMeas;

#if KAV_RELEASE_VARIANT == 1
using ReleaseParams = kav::wcdma::WcdmaReleaseParams;
constexpr bool kVoiceCall = true;
// Queue fills %i with the current secondary address, so address 1 sends "1;SIGN:STAT?". The reply
// is compared as a whole string with the two states below.
constexpr const char* kStateQuery = "%i;SIGN:STAT?";
constexpr const char* kConnected = "CEST";
constexpr const char* kReleased = "REG";
// ConfigureTest binds its controls by these name strings, so a name changed here has to change
// there too.
constexpr kav::Field kParamFields[] = {
    KAV_FLAG(ReleaseParams, FreeResources, "Free Dorn Resources", true),
    KAV_FIELD(ReleaseParams, ReleaseType, "Release Type", 1),
    KAV_LONG(ReleaseParams, MaximumTime, "Maximum Time", 20),
};
#elif KAV_RELEASE_VARIANT == 2
using ReleaseParams = kav::wcdma::HsdpaReleaseParams;
constexpr bool kVoiceCall = false;
constexpr const char* kStateQuery = "%i;SIGN:PSW:STAT?";
constexpr const char* kConnected = "PEST";
constexpr const char* kReleased = "ATT";
constexpr kav::Field kParamFields[] = {
    KAV_FLAG(ReleaseParams, FreeResources, "Free Dorn Resources", true),
    KAV_LONG(ReleaseParams, MaximumTime, "Maximum Time", 20),
};
#else
#error "KAV_RELEASE_VARIANT must be 1 or 2"
#endif

// The start tick is kept with the results because it is written in step 2 and read in step 3,
// which are separate calls.
constexpr kav::Field kMeasFields[] = {
    KAV_FLAG(ReleaseMeas, ReleasePassed, "Release Passed", false),
    KAV_FLAG(ReleaseMeas, ReleaseExecuted, "Release Executed", false),
    KAV_LONG(ReleaseMeas, ReleaseStartTick, "Release Start Time", 0),
};

// Dialog controls.
constexpr int IDC_FROM_PHONE = 6000;
constexpr int IDC_FROM_TESTER = 6001;
constexpr int IDC_FREE_RESOURCES = 6002;
constexpr int IDC_MAXIMUM_TIME = 9031;
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_TESTER = 9001;
constexpr int IDC_STATIC = -1;

// The notice picture of a phone being hung up ("mobile_mir.bmp").
constexpr kav::LPARAM kHangUpPicture = 4;
// A polling wait asks again after this many milliseconds.
constexpr int kPollMs = 100;

// Runs in steps: 0 checks the signalling state, 1 confirms a connection exists, 2 releases it, 3
// polls until the state changes or time runs out, and 4 optionally frees the channel. ExecuteTest
// queues the command for a step and EvaluateResult reads the answer under the same step number, so
// the two switches must stay aligned.
class myTestItem : public kav::FramedItem<ReleaseParams, ReleaseMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_RELEASE, IDD_RELEASE);
    model.Picture(IDC_PICTURE, IDB_TESTER);
    model.Group(IDC_STATIC, IDS_TYPE);
    // The packet variant has no release type field to bind. The class is not a template, so this
    // branch is still compiled there and its string and control ids must exist in both variants.
    if constexpr (kVoiceCall) {
      model.Radio(IDC_FROM_PHONE, Bind("Release Type"),
                  {{IDS_FROM_PHONE, {}, 0}, {IDS_FROM_TESTER, {}, 1}});
    }
    model.Check(IDC_FREE_RESOURCES, IDS_FREE_RESOURCES, Bind("Free Dorn Resources"));
    model.Group(IDC_STATIC, IDS_CALL_RELEASE);
    model.Label(IDC_STATIC, IDS_MAXIMUM_TIME);
    // Typed as a number with decimals, stored in whole seconds (cut toward zero).
    model.UInt(IDC_MAXIMUM_TIME, Bind("Maximum Time"), 0, kav::wcdma::kMaxReleaseSeconds).fraction = true;
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(model, initset, sizeof(ReleaseParams));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* p = static_cast<const ReleaseParams*>(initset);
    switch (Link->StepNumber) {
      case 0:
        if (!OnWcdmaSignalling()) {
          // Returns before ItemDone is cleared below, so the stop request is not followed by a
          // change to that flag.
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
          return true;
        }
        break;
      case 1:
      case 3:
        Queue(kStateQuery);
        break;
      case 2:
        QueueRelease(*p);
        break;
      case 4:
        if (p->FreeResources != 0) {
          // Must be queued before the address is zeroed, because Queue formats the current address
          // into the command at once. Afterwards OnWcdmaSignalling is false until an address is
          // selected again.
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
    const auto* p = static_cast<const ReleaseParams*>(initset);
    auto* m = static_cast<ReleaseMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        if (answer != kConnected) kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_IN_CALL);
        break;
      case 2:
        // The time limit counts from here, after the release step and before the first state poll.
        m->ReleaseStartTick = kav::GetTickCount();
        break;
      case 3:
        // The state is tested before the clock, so a release seen on a late poll still passes. Any
        // answer other than the connected state ends the wait: "REG" passes a voice call, while an
        // empty or different answer fails it at once.
        if (answer != kConnected) {
          kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
          Judge(*m, answer == kReleased);
        } else if (kav::WaitOver(static_cast<double>(m->ReleaseStartTick), static_cast<double>(p->MaximumTime))) {
          // The notice stays: the operator may still be asked to hang up.
          Judge(*m, false);
        } else {
          // With a limit of 20 seconds and 100 ms between polls, step 3 repeats at most about 200
          // times.
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      default:
        break;
    }
    return true;
  }

  // Follows the same step numbers without reading an answer: step 2 stamps the start and step 3
  // always passes.
  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    auto* m = static_cast<ReleaseMeas*>(measset);
    if (Link->StepNumber == 2) {
      m->ReleaseStartTick = kav::GetTickCount();
    } else if (Link->StepNumber == 3) {
      kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
      Judge(*m, true);
    }
    return true;
  }

  bool DisplayResult(void* link, void*, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto* m = static_cast<const ReleaseMeas*>(measset);
    Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    kav::ShowVerdict(*Link, m->ReleasePassed != 0, m->ReleaseExecuted);
    Link->ShowSingleLine();
    return true;
  }

  bool DisplayGraphic(void* link, void*, void*, int part) override {
    Use(link);
    return part == 0;
  }

private:
  // Only the WCDMA signalling group the tester has: neither 0 (no call set up) nor a missing group.
  bool OnWcdmaSignalling() const {
    // The sign test matters when both values are 0: they would compare equal although no call is
    // set up.
    const int32_t group = Link->SecAddressTable[SecAddrWCDMASig];
    return group > 0 && Link->CurrentSecAddress == group;
  }

  void Queue(const char* command) { Link->TesterCommands.push_back(kav::Format(command, Link->CurrentSecAddress)); }

  // The preprocessor picks the branch because if constexpr would still compile the ReleaseType
  // access in the packet variant. That variant never reads p, hence maybe_unused.
  void QueueRelease([[maybe_unused]] const ReleaseParams& p) {
#if KAV_RELEASE_VARIANT == 1
    if (p.ReleaseType != 0) {
      Queue("%i;PROC:SIGN:ACT CREL");
    } else {
      const std::string notice = kav::LoadString(ModuleHandle, IDS_HANG_UP_NOTICE);
      // The message carries the address of a local string, valid only until this block ends, so
      // the receiver must not keep the pointer.
      kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&notice), kHangUpPicture);
    }
#else
    Queue("%i;PROC:SIGN:PSW:ACT PREL");
#endif
  }

  void Judge(ReleaseMeas& m, bool passed) { kav::RecordVerdict(*Link, passed, m.ReleasePassed, m.ReleaseExecuted); }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ReleaseParams, ReleaseMeas)
