// The call release that the TDMA and cdma2000 release items share: notice, verdict, demo, report line and the frame of their steps.
#include "TdmaRelease.h"

#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace kav::tdma {

// Runs a call release as numbered steps: ExecuteTest queues the command of the current step, and
// EvaluateResult or DemoResult then works on that same step number. The derived item supplies the
// group check, the release order, the judging of the wait and the ending. Between steps the state
// lives in the link (step number, current and saved group address, SystemSwitched) and in the
// measurement block, whose start tick must be taken before the wait is judged. Free functions
// carry the demo, verdict and report line, so they work without a ReleaseItem.
void ShowReleaseNotice(const std::string& text) {
  SendToMainWindow(UM_SHOW_NOTICE, reinterpret_cast<WPARAM>(&text), kPictureReleaseOnPhone);
}

void HideReleaseNotice() { SendToMainWindow(UM_HIDE_NOTICE, 0, 0); }

bool ReleaseWaitOver(const ReleaseMeas& m, const ReleaseParams& p) {
  return WaitOver(static_cast<double>(m.ReleaseStartTime), static_cast<double>(p.MaximumTime));
}

void JudgeRelease(SubModuleLink& link, ReleaseMeas& m, bool passed) {
  RecordVerdict(link, passed, m.ReleasePassed, m.ReleaseExecuted);
}

namespace {

constexpr int kPollMs = 100;
// Step 2 writes this so that the sequencer's advance leads to the return from a fallback handoff.
constexpr int kBeforeSwitchedPath = 9;

}  // namespace

bool ReleaseDemoResult(SubModuleLink& link, ReleaseMeas& m) {
  switch (link.StepNumber) {
    case 2:
    case kBeforeSwitchedPath:  // step 2 on its way to the return from a fallback handoff
      m.ReleaseStartTime = GetTickCount();
      break;
    case 3:
      HideReleaseNotice();
      JudgeRelease(link, m, true);
      break;
    // The demo's return from the fallback: the saved group becomes current again and
    // SystemSwitched is cleared, so the query of step 11 already carries the restored address.
    case 10:
      HideReleaseNotice();
      link.CurrentSecAddress = link.SavedSecAddress;
      link.SystemSwitched = false;
      break;
    case 11:
      JudgeRelease(link, m, true);
      break;
    default:
      break;
  }
  return true;
}

bool ReleaseDisplayResult(SubModuleLink& link, ModuleHandle module, int testNameId, const ReleaseMeas& m, int part) {
  // The report consists of part 0; false tells the caller that the asked part does not exist.
  if (part != 0) return false;
  link.ShowTestName(module, testNameId, nullptr, nullptr);
  ShowVerdict(link, m.ReleasePassed != 0, m.ReleaseExecuted);
  link.ShowSingleLine();
  return true;
}

bool ReleaseItem::ExecuteTest(void* link, void* initset) {
  Use(link);
  const auto* p = static_cast<const ReleaseParams*>(initset);
  switch (Link->StepNumber) {
    case 0:
      if (!OnOwnGroup()) {
        StopItemWithMessage(*Link, ModuleHandle, texts_.wrongGroup);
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
      OrderRelease(*p);
      // Changed after OrderRelease has run. The result methods then see 9 instead of 2, which is
      // why both list the two numbers side by side.
      if (Link->SystemSwitched) Link->StepNumber = kBeforeSwitchedPath;
      break;
    case 4:
    case 12:
      Finish(*p);
      // Leaves before ItemDone is cleared below, so whatever Finish set stays in force.
      return true;  // the last step
    default:
      return true;
  }
  Link->ItemDone = false;
  return true;
}

bool ReleaseItem::EvaluateResult(void* link, void* initset, void* measset) {
  Use(link);
  const auto* p = static_cast<const ReleaseParams*>(initset);
  auto* m = static_cast<ReleaseMeas*>(measset);
  const std::string answer = NewestAnswer(*Link);
  switch (Link->StepNumber) {
    case 1:
      if (answer != "CEST") StopItemWithMessage(*Link, ModuleHandle, texts_.notInCall);
      break;
    case 2:
    case kBeforeSwitchedPath:
      // Taken here, where the measurement block is at hand, right after the release was ordered.
      m->ReleaseStartTime = GetTickCount();
      break;
    case 3:
    case 10:
    case 11:
      JudgeWait(*p, *m, answer);
      break;
    default:
      break;
  }
  return true;
}

bool ReleaseItem::DemoResult(void* link, void*, void* measset) {
  return ReleaseDemoResult(*Use(link), *static_cast<ReleaseMeas*>(measset));
}

bool ReleaseItem::DisplayResult(void* link, void*, void* measset, int part) {
  return ReleaseDisplayResult(*Use(link), ModuleHandle, texts_.testName, *static_cast<const ReleaseMeas*>(measset),
                              part);
}

// The address is put in at queueing time, so a change of CurrentSecAddress affects later commands,
// not those already queued.
void ReleaseItem::Queue(const char* command) { Link->TesterCommands.push_back(Format(command, Link->CurrentSecAddress)); }

// The kav:: qualifier is needed: unqualified, the name would find this member itself.
void ReleaseItem::PollAgain() { kav::PollAgain(*Link, kPollMs); }

// The member hides the free function of the same name, hence the full qualification. The loaded
// text is a temporary that lives until the call returns.
void ReleaseItem::ShowReleaseNotice() { ::kav::tdma::ShowReleaseNotice(LoadString(ModuleHandle, texts_.releaseOnPhone)); }

}  // namespace kav::tdma
