// The TDMA power-limit editor: predefined sets, fill and match rules, and the dialog rows.
#include "TdmaPowerLimits.h"

#include <string>
#include <utility>
#include <vector>

#include "TdmaDialogs.ids.h"

namespace kav::tdma {

namespace {

const int kNominal[kPowerLimitSets][kMacLevels] = {
    {36, 32, 28, 24, 20, 16, 12, 8, 8, 8, 8},  {32, 32, 28, 24, 20, 16, 12, 8, 8, 8, 8},
    {28, 28, 28, 24, 20, 16, 12, 8, 8, 8, 8},  {28, 28, 28, 24, 20, 16, 12, 8, 3, -2, -7},
    {30, 30, 28, 24, 20, 16, 12, 8, 2, -3, -8}, {28, 28, 28, 24, 20, 16, 12, 8, 2, -3, -8},
};
constexpr double kUpperTolerance = 2.0;
constexpr double kLowerTolerance = 4.0;
constexpr double kLowerToleranceFromMac8 = 6.0;
constexpr int kFirstWideLevel = 8;

constexpr int IDC_LIST = 26004;
constexpr int IDC_STATIC = -1;
const int kLowerIds[kMacLevels] = {7012, 7013, 7014, 7015, 7016, 7018, 7020, 7022, 7023, 7025, 7027};
const int kUpperIds[kMacLevels] = {7006, 7007, 7008, 7009, 7010, 7017, 7019, 7021, 7024, 7026, 7028};
// Layout rows of the headings and the limit rows: controls with the same row stand side by side.
constexpr int kHeadingRow = 9700;

// Shows every limit again as the working copy holds it, so 24.0 reads 24; a field holding no number
// keeps its text, for OK to refuse.
void ShowAll(dlg::DialogSession& s, const PowerLimitFields& at) {
  for (int n = 0; n < kMacLevels; ++n) {
    if (s.HoldsNumber(kLowerIds[n])) s.SetWorkingField(at.lower[n], s.WorkingField<double>(at.lower[n]));
    if (s.HoldsNumber(kUpperIds[n])) s.SetWorkingField(at.upper[n], s.WorkingField<double>(at.upper[n]));
  }
}

void Match(dlg::DialogSession& s, const PowerLimitFields& at) {
  int found = 0;
  for (int set = 1; set <= kPowerLimitSets && found == 0; ++set) {
    bool equal = true;
    for (int n = 0; n < kMacLevels && equal; ++n)
      equal = s.WorkingField<double>(at.lower[n]) == PredefinedLimit(set, n, false) &&
              s.WorkingField<double>(at.upper[n]) == PredefinedLimit(set, n, true);
    if (equal) found = set;
  }
  s.SetWorkingField<int32_t>(at.selection, found);
  ShowAll(s, at);
}

}  // namespace

double PredefinedLimit(int set, int level, bool upper) {
  if (set < 1 || set > kPowerLimitSets || level < 0 || level >= kMacLevels) return 0.0;
  const double nominal = kNominal[set - 1][level];
  if (upper) return nominal + kUpperTolerance;
  return nominal - (level >= kFirstWideLevel ? kLowerToleranceFromMac8 : kLowerTolerance);
}

void AddPowerLimitEditor(dlg::DialogModel& m, const PowerLimitFields& at, int frameId, int lowerHeadingId,
                         int upperHeadingId, const std::function<void(int level, int row)>& rowHead,
                         const std::function<bool(const dlg::DialogSession&, int level)>& rowEnabled) {
  std::vector<dlg::Choice> sets;
  for (int k = 0; k <= kPowerLimitSets; ++k) sets.push_back({IDS_TDMA_USER_DEFINED + k, {}, k});
  m.Group(IDC_STATIC, frameId);
  m.Combo(IDC_LIST, at.selection, FieldType::Int32, sets).onChange = [at](dlg::DialogSession& s) {
    const int set = s.WorkingField<int32_t>(at.selection);
    if (set < 1 || set > kPowerLimitSets) return;  // "User defined" leaves the fields
    for (int n = 0; n < kMacLevels; ++n) {
      s.SetWorkingField(at.lower[n], PredefinedLimit(set, n, false));
      s.SetWorkingField(at.upper[n], PredefinedLimit(set, n, true));
    }
  };
  m.GroupEnd();
  m.Label(IDC_STATIC, 0).y = kHeadingRow;
  m.Label(IDC_STATIC, lowerHeadingId).y = kHeadingRow;
  m.Label(IDC_STATIC, upperHeadingId).y = kHeadingRow;
  for (int n = 0; n < kMacLevels; ++n) {
    const int row = kHeadingRow + 1 + n;
    rowHead(n, row);
    for (const auto& [id, offset] : {std::pair{kLowerIds[n], at.lower[n]}, std::pair{kUpperIds[n], at.upper[n]}}) {
      dlg::Control& edit = m.Double(id, offset);
      edit.y = row;
      edit.onChange = [at, id = id](dlg::DialogSession& s) {
        const std::string text = s.GetText(id);
        if (text.empty() || text.back() == '.') return;  // the operator is still typing
        // Letters stay as typed, for OK to refuse: showing the limits anew would put the last number back unsaid.
        if (!s.HoldsNumber(id)) return;
        Match(s, at);
      };
      if (rowEnabled) edit.enabled = [rowEnabled, n](const dlg::DialogSession& s) { return rowEnabled(s, n); };
    }
  }
  auto init = m.onInit;
  m.onInit = [init, at](dlg::DialogSession& s) {
    if (init) init(s);
    Match(s, at);
  };
}

}  // namespace kav::tdma
