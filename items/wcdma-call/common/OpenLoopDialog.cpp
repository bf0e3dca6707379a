// The open-loop power dialog the WCDMA and HSDPA call setups share: the broadcast values with their warning, four test lines and the DPCCH offset.
#include "OpenLoopDialog.h"

#include <memory>
#include <string>

#include "OpenLoopBlocks.h"
#include "OpenLoopDialog.ids.h"
#include "WcdmaCell.h"
#include "WcdmaDialogs.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/Numbers.h"

namespace kav::wcdma {

namespace {

// Builds the dialog as a model of controls whose handlers read the caller's working copy and keep
// the computed figures in one shared State. Opening the dialog computes all four lines; a
// broadcast input within its range computes them again, and a registration test's own Ior
// recomputes just its line. The read-only figures of the tests take their text from State, so they
// can change on screen only after ComputeLine has stored them. The test switches edit the
// selection mask and leave the figures alone.
constexpr int IDC_STATIC = -1;
constexpr int IDD_OPEN_LOOP = 7014;
constexpr int IDC_REPORTED_CPICH = 19005, IDC_UL_INTERFERENCE = 19006, IDC_CONSTANT_VALUE = 19007;
constexpr int IDC_DPCCH_POWER_OFFSET = 19011, IDC_WARNING = 1021;
constexpr int IDC_TOLERANCE = 1009;
struct LineIds {
  int enable, expected, rscp, ior;
  uint32_t bit;
  int textId;
};
// The three registration tests, then the test during the call.
constexpr LineIds kLines[4] = {
    {19002, 1012, 1014, 1013, kRegistrationTest[0], IDS_OLP_ENABLE_TEST_1},
    {19009, 1015, 1017, 1016, kRegistrationTest[1], IDS_OLP_ENABLE_TEST_2},
    {19010, 1018, 1020, 1019, kRegistrationTest[2], IDS_OLP_ENABLE_TEST_3},
    {19001, 19008, 1011, 1010, kOpenLoopCallTest, IDS_OLP_ENABLE_TEST}};

// The three broadcast inputs share one warning; the lines follow only numbers within range.
struct State {
  bool inputOutOfRange = false;
  OpenLoopLine shown[4] = {};
  double offset = 0.0;
};

double At(const dlg::DialogSession& s, const dlg::Binding& b) { return s.WorkingField<double>(b.offset); }

double IorOf(const dlg::DialogSession& s, const OpenLoopFields& f, int line) {
  return line < 3 ? At(s, f.bsPower[line]) : At(s, f.rfLevel);
}

void ComputeLine(const dlg::DialogSession& s, const OpenLoopFields& f, State& state, int line) {
  state.shown[line] = OpenLoopExpectation(At(s, f.reportedCpichPower), At(s, f.uplinkInterference),
                                          At(s, f.constantValue), IorOf(s, f, line), At(s, f.cpichLevel));
  if (line == 3)
    state.offset = DpcchPowerOffset(At(s, f.reportedCpichPower), At(s, f.uplinkInterference), At(s, f.constantValue));
}

}  // namespace

dlg::DialogModel OpenLoopDialog(ModuleHandle module, const OpenLoopFields& f) {
  dlg::DialogModel m(module, IDD_OPEN_LOOP, IDS_OLP_CAPTION);
  m.Picture(IDC_STATIC, IDB_DIALOG_PICTURE);
  // The handlers run after this function has returned, so they share the state by pointer and keep
  // it alive between them.
  auto state = std::make_shared<State>();
  const struct {
    int label, id;
    dlg::Binding field;
    ValueRange range;
  } inputs[] = {
      {IDS_OLP_REPORTED_CPICH, IDC_REPORTED_CPICH, f.reportedCpichPower, kReportedCpichPowerRange},
      {IDS_OLP_UL_INTERFERENCE, IDC_UL_INTERFERENCE, f.uplinkInterference, kUplinkInterferenceRange},
      {IDS_OLP_CONSTANT_VALUE, IDC_CONSTANT_VALUE, f.constantValue, kConstantValueRange},
  };
  for (const auto& e : inputs) {
    m.Label(IDC_STATIC, e.label);
    // The id and range are copied because `e` refers to a local array that is gone when the
    // handler runs; `f` is copied whole for the same reason.
    m.Double(e.id, e.field, e.range.min, e.range.max).onChange = [id = e.id, range = e.range, f,
                                                                  state](dlg::DialogSession& s) {
      const std::string text = s.GetText(id);
      // An unfinished number changes nothing: the warning and the lines stay as they were.
      if (IsNumberBeingTyped(text)) return;
      const double value = ParseDouble(text.c_str());
      // Both limits count as within range. Outside them the lines are not recomputed and keep
      // their last figures.
      state->inputOutOfRange = value < range.min || value > range.max;
      if (!state->inputOutOfRange)
        for (int line = 0; line < 4; ++line) ComputeLine(s, f, *state, line);
    };
  }
  m.Label(IDC_STATIC, IDS_OLP_DPCCH_POWER_OFFSET);
  m.Derived(IDC_DPCCH_POWER_OFFSET, [state](const dlg::DialogSession&) { return Format("%g", state->offset); });
  dlg::Control& warning = m.Picture(IDC_WARNING, 0);
  warning.image = [](const dlg::DialogSession&) { return WarningIcon(); };
  warning.visible = [state](const dlg::DialogSession&) { return state->inputOutOfRange; };

  // Each test is one row under the column heads: switch, expected value, CPICH_RSCP, Ior.
  const auto columnHeads = [&m](int row) {
    m.Label(IDC_STATIC, 0, "").y = row;
    m.Label(IDC_STATIC, IDS_OLP_EXPECTED_VALUE).y = row;
    m.Label(IDC_STATIC, 0, "CPICH_RSCP (dBm):").y = row;
    m.Label(IDC_STATIC, 0, "Ior (dBm)").y = row;
  };
  for (int line = 0; line < 4; ++line) {
    if (line == 0) {
      m.Group(IDC_STATIC, IDS_OLP_DURING_REGISTRATION);
      columnHeads(100);
    }
    if (line == 3) {
      m.Group(IDC_STATIC, IDS_OLP_DURING_CALL);
      columnHeads(170);
    }
    // Rows are 14 apart, each first row 14 below its heads: 114, 128 and 142 under 100, and 184
    // under 170.
    const int row = line < 3 ? 114 + 14 * line : 184;
    const LineIds& ids = kLines[line];
    // The switches enable nothing here: they only choose the tests the item runs.
    m.Bit(ids.enable, ids.textId, f.selectedTests, ids.bit).y = row;
    m.Derived(ids.expected, [state, line](const dlg::DialogSession&) {
       return Format("%g", state->shown[line].expected);
     }).y = row;
    m.Derived(ids.rscp, [state, line](const dlg::DialogSession&) {
       return Format("%g", state->shown[line].cpichRscp);
     }).y = row;
    if (line < 3) {
      dlg::Control& ior = m.Double(ids.ior, f.bsPower[line]);
      ior.y = row;
      // This Ior enters no other line, so one line is enough.
      ior.onChange = [id = ids.ior, f, state, line](dlg::DialogSession& s) {
        if (IsNumberBeingTyped(s.GetText(id))) return;
        ComputeLine(s, f, *state, line);
      };
    } else {
      // Shown but not editable here, because the level belongs to the calling dialog.
      m.Derived(ids.ior, [f](const dlg::DialogSession& s) { return Format("%g", IorOf(s, f, 3)); }).y = row;
    }
  }
  m.Label(IDC_STATIC, IDS_OLP_TOLERANCE);
  m.Double(IDC_TOLERANCE, f.tolerance);
  // The figures are computed here, where a session with its working copy exists; until then State
  // holds zeros.
  m.onInit = [f, state](dlg::DialogSession& s) {
    state->inputOutOfRange = false;
    for (int line = 0; line < 4; ++line) ComputeLine(s, f, *state, line);
  };
  // No Cancel button: closing the window cancels.
  m.Button(IDOK, 0, IDOK);
  return m;
}

}  // namespace kav::wcdma
