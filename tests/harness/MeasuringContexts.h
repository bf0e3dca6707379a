// Where each item plug-in measures, and how long it may run when the instruments never answer as hoped.
#pragma once
#include <cstddef>
#include <string_view>
#include "kav/SubModuleLink.h"

// The context an item finds when it measures: the function group its family's call set-up left
// current (every group assigned by the initialisation before), with every tester option present.
struct MeasuringContext {
  const char* lib;   // the library's file name without ".so"
  int group;         // the current function group, or kNoGroup (groups assigned, none current)
  double boundS;     // the longest the item may run, in clock time, on answers that never become ready
  const char* note;  // what the bound is made of, or why a check does not apply
  bool sendsNoQuery = false;  // it asks the instruments nothing, so no verdict of it rests on an answer
  // A fault known and mended on another branch: the check expects this row to fail and fails itself
  // once it no longer does (then this mark goes).
  const char* pending = nullptr;
  // Why the item legitimately counts fewer failures, or more passes, than a plain atof reading of the same
  // unreadable answers would (a sound mend that stops earlier), or null where it never may.
  const char* atofDiffers = nullptr;
  // The check with one unread answer inside a good run: a fault known and mended on another branch (as `pending`
  // above), and where the item legitimately differs from what that check asks (shown, not failed): each excuse
  // names a text every finding it excuses holds (a line's label, a graph's title) and why.
  const char* oneUnreadPending = nullptr;
  struct Excuse {
    const char* where = nullptr;
    const char* why = nullptr;
  };
  static constexpr size_t kMaxExcuses = 3;
  Excuse oneUnreadDiffers[kMaxExcuses] = {};
  // The good answers that check leads the item with at most (0: the check's own cap), for an item whose work worth
  // checking lies further in.
  size_t goodAnswers = 0;

  constexpr MeasuringContext OneUnreadPending(const char* mend) const {
    MeasuringContext row = *this;
    row.oneUnreadPending = mend;
    return row;
  }
  constexpr MeasuringContext GoodAnswers(size_t most) const {
    MeasuringContext row = *this;
    row.goodAnswers = most;
    return row;
  }
  constexpr MeasuringContext OneUnreadDiffers(const char* where, const char* why) const {
    MeasuringContext row = *this;
    for (Excuse& excuse : row.oneUnreadDiffers)
      if (!excuse.where) {
        excuse = {where, why};
        break;
      }
    return row;
  }
};

// No function group current, after an initialisation that assigned them all.
constexpr int kNoGroup = SecAddrCount;
// Every option the items look for in the tester's option list.
extern const char* const kAllTesterOptions;

// The row of `lib`, or null.
const MeasuringContext* FindMeasuringContext(std::string_view lib);
