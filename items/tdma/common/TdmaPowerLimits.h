// The limit editor of the TDMA power tests: the predefined sets of power limits per MAC level, the fill and match rules, and the dialog rows that use them.
#pragma once
#include <functional>

#include "kav/DialogModel.h"

namespace kav::tdma {

constexpr int kMacLevels = 11;
// Entry 0 of the list is "User defined"; entries 1 to 6 are the predefined sets.
constexpr int kPowerLimitSets = 6;

// Limit n of predefined set `set` (1 to 6): nominal power − 4 dB (− 6 dB from MAC8) or + 2 dB.
double PredefinedLimit(int set, int level, bool upper);

// Where the dialog's block holds the 22 limits (doubles) and the list's selection (int32, not stored).
struct PowerLimitFields {
  long lower[kMacLevels];
  long upper[kMacLevels];
  long selection;
};

// The list of predefined sets (control 26004) in the frame `frameId`, and below that frame one row per MAC
// level: `rowHead(level, row)` adds the row's first control (a label or a check box) with layout row `row`,
// then the lower and upper limit edits follow. The controls declared next stand below the rows.
// Choosing a set fills all 22 fields; any edit of a limit (not while empty or ending in a decimal point), and
// the opening, selects the first set the fields equal exactly, else "User defined", and shows every limit
// again in its shortest form. `rowEnabled` (may be empty) enables a row's two edits.
void AddPowerLimitEditor(dlg::DialogModel& m, const PowerLimitFields& at, int frameId, int lowerHeadingId,
                         int upperHeadingId, const std::function<void(int level, int row)>& rowHead,
                         const std::function<bool(const dlg::DialogSession&, int level)>& rowEnabled);

}  // namespace kav::tdma
