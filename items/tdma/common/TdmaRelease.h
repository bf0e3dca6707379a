// The call release that the TDMA and cdma2000 release items share: their blocks and keys, the operator's notice, the verdict, the demo, the report line and the frame of their step machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::tdma {

// Both release items store the same 12-byte parameter block under the same keys.
struct ReleaseParams {
  uint8_t FreeDornResources;  // flag: signalling off at the end, no group current
  uint8_t reserved[3];
  int32_t ReleaseType;   // 0 the operator releases on the phone, 1 the tester releases
  uint32_t MaximumTime;  // s
};
static_assert(sizeof(ReleaseParams) == 12);
static_assert(offsetof(ReleaseParams, ReleaseType) == 4);
static_assert(offsetof(ReleaseParams, MaximumTime) == 8);

struct ReleaseMeas {
  uint8_t ReleasePassed;    // flag
  uint8_t ReleaseExecuted;  // the state byte of the report line, a bool in the files
  uint8_t reserved[2];
  uint32_t ReleaseStartTime;  // tick count (ms) when the release was ordered
};
static_assert(sizeof(ReleaseMeas) == 8);
static_assert(offsetof(ReleaseMeas, ReleaseExecuted) == 1);
static_assert(offsetof(ReleaseMeas, ReleaseStartTime) == 4);

enum ReleaseType : int32_t { kReleaseFromMobile = 0, kReleaseFromTester = 1 };

inline constexpr kav::Field kReleaseParamFields[] = {
    KAV_FLAG(ReleaseParams, FreeDornResources, "Free Dorn Resources", true),
    KAV_FIELD(ReleaseParams, ReleaseType, "Release Type", kReleaseFromTester),
    KAV_LONG(ReleaseParams, MaximumTime, "Maximum Time", 20),
};

inline constexpr kav::Field kReleaseMeasFields[] = {
    KAV_FLAG(ReleaseMeas, ReleasePassed, "Release Passed", false),
    KAV_FLAG(ReleaseMeas, ReleaseExecuted, "Release Executed", false),
    KAV_LONG(ReleaseMeas, ReleaseStartTime, "Release Start Time", 0),
};

// The notice picture that asks the operator to release the call on the phone.
constexpr LPARAM kPictureReleaseOnPhone = 4;
void ShowReleaseNotice(const std::string& text);
void HideReleaseNotice();

// Whether more than "Maximum Time" has passed since the release; the difference is taken on the
// 32-bit tick count, so a wrap in between changes nothing, and at the limit the wait goes on.
bool ReleaseWaitOver(const ReleaseMeas& m, const ReleaseParams& p);

// The one verdict: executed either way, passed or failed, counted once.
void JudgeRelease(SubModuleLink& link, ReleaseMeas& m, bool passed);

// The demo of both items: no tester, so every wait ends at once with a registered phone.
bool ReleaseDemoResult(SubModuleLink& link, ReleaseMeas& m);

// The report: the verdict line under the test name `testNameId` of the calling item's own table.
bool ReleaseDisplayResult(SubModuleLink& link, ModuleHandle module, int testNameId, const ReleaseMeas& m, int part);

// The ids of the texts a release item's own table holds (the same numbers in both items' tables).
struct ReleaseTexts {
  int name;            // the item's name
  int testName;        // the report's test name
  int wrongGroup;      // the stop off the item's signalling groups
  int notInCall;       // the stop when no call stands
  int releaseOnPhone;  // the notice asking the operator to release on the phone
};

// The frame and the step machine both release items share: no description and no common settings; step 0 checks
// the group, steps 1, 3, 10 and 11 ask the call state, step 1 needs "CEST", step 2 orders the release, takes its
// start (9 after a fallback handoff) and branches to the return from the fallback, steps 4 and 12 end the item;
// the demo and the report line. Each item says how its release is ordered, how it waits and what it frees.
class ReleaseItem : public FramedItem<ReleaseParams, ReleaseMeas> {
public:
  explicit ReleaseItem(const ReleaseTexts& texts)
      : FramedItem(kReleaseParamFields, kReleaseMeasFields, texts.name), texts_(texts) {}

  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;

protected:
  // Whether the call stands on one of the item's signalling groups.
  virtual bool OnOwnGroup() const = 0;
  // Step 2: the release of "Release Type"; `ShowReleaseNotice()` asks the operator.
  virtual void OrderRelease(const ReleaseParams& p) = 0;
  // Steps 3, 10 and 11 on the newest answer.
  virtual void JudgeWait(const ReleaseParams& p, ReleaseMeas& m, const std::string& answer) = 0;
  // Steps 4 and 12, the last.
  virtual void Finish(const ReleaseParams& p) = 0;

  // A command in the current group: "%i" takes its address.
  void Queue(const char* command);
  void PollAgain();
  void ShowReleaseNotice();

private:
  ReleaseTexts texts_;
};

}  // namespace kav::tdma
