// The call release that the TDMA and cdma2000 release items share: notice, verdict, demo and report line.
#include "TdmaRelease.h"

#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace kav::tdma {

void ShowReleaseNotice(const std::string& text) {
  SendToMainWindow(UM_SHOW_NOTICE, reinterpret_cast<WPARAM>(&text), kPictureReleaseOnPhone);
}

void HideReleaseNotice() { SendToMainWindow(UM_HIDE_NOTICE, 0, 0); }

bool ReleaseWaitOver(const ReleaseMeas& m, const ReleaseParams& p) {
  return WaitOver(static_cast<double>(m.ReleaseStartTime), static_cast<double>(p.MaximumTime));
}

void JudgeRelease(SubModuleLink& link, ReleaseMeas& m, bool passed) {
  m.ReleaseExecuted = 1;
  m.ReleasePassed = passed ? 1 : 0;
  CountVerdict(link, passed);
}

bool ReleaseDemoResult(SubModuleLink& link, ReleaseMeas& m) {
  switch (link.StepNumber) {
    case 2:
      m.ReleaseStartTime = GetTickCount();
      break;
    case 3:
      HideReleaseNotice();
      JudgeRelease(link, m, true);
      break;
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
  if (part != 0) return false;
  link.ShowTestName(module, testNameId, nullptr, nullptr);
  ShowVerdict(link, m.ReleasePassed != 0, m.ReleaseExecuted);
  link.ShowSingleLine();
  return true;
}

}  // namespace kav::tdma
