// The bound of a poll whose start no step of the item records: it starts at its first repetition.
#pragma once
#include "kav/ItemSteps.h"
#include "kav/SubModuleLink.h"

namespace kav {

// A poll that repeats one step until the instrument reports what it waits for, where no notice asks
// the operator to act. Its clock starts the first time the step asks to be repeated and runs on
// while the same step of the same item repeats; another step, another item or a Reset starts a new
// poll. An item calls Reset at its step 0, so that a run stopped inside a poll leaves no start behind.
class SilentPoll {
public:
  void Reset() { running_ = false; }
  // Whether the poll at the link's step has gone on longer than `limitS` (at the limit it goes on).
  bool Over(const SubModuleLink& link, double limitS = kSilentWaitLimitS) {
    if (!running_ || link.StepNumber != step_ || link.ItemIndex != item_) {
      running_ = true;
      step_ = link.StepNumber;
      item_ = link.ItemIndex;
      start_ = TickStamp();
      return false;  // it starts now: one read of the clock, as each later repetition takes one
    }
    return SilentWaitOver(start_, limitS);
  }
  // The poll ended with what it waited for.
  void Done() { running_ = false; }

private:
  bool running_ = false;
  int32_t step_ = -1;
  int32_t item_ = -1;
  double start_ = 0.0;
};

}  // namespace kav
