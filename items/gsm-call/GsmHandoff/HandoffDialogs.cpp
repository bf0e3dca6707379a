// The target network dialog 23000 of "GSM Handover" and its call setup dialog 7013; the AMR dialog 7012 comes from the WCDMA call items.
#include "HandoffDialogs.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "ItemStrings.h"
#include "WcdmaDialogs.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Numbers.h"

namespace kav::handoff {

namespace {

// Shared by every group, caption and background picture here; the code never looks these controls
// up by number afterwards, so they need no id of their own.
constexpr int IDC_STATIC = -1;

// Dialog 23000.
constexpr int IDD_TARGET_NETWORK = 23000;
constexpr int IDC_MAXIMUM_TIME = 9031;
constexpr int IDC_AMR = 1015;
constexpr int IDC_KEEP_CONNECTOR = 1025;

// Dialog 7013.
constexpr int IDD_CALL_SETUP = 7013;
constexpr int IDC_MCC = 1003, IDC_MNC = 1004, IDC_LAC = 1005;
constexpr int IDC_T3212 = 1008, IDC_T313 = 1009, IDC_OUT_OF_SYNC = 1010;
constexpr int IDC_PACKET_DATA = 1017, IDC_SECURITY = 1013, IDC_AUTHENTICATION = 1014;
constexpr int IDC_TPC = 7008, IDC_PRIMARY_SCRAMBLING = 7019, IDC_SECONDARY_SCRAMBLING = 7024;
// The 7012 here is a control inside dialog 7013 and has nothing to do with dialog 7012, since
// control and dialog numbers are separate sets.
constexpr int IDC_UPLINK_SCRAMBLING = 7031, IDC_TEST_MODE = 7004, IDC_TRAFFIC_DATA = 7012, IDC_UPLINK_CRC = 25002;
constexpr int IDC_KEY_PART1 = 1006, IDC_KEY_PART2 = 1007;
constexpr int IDC_REPORTED_CPICH = 19005, IDC_UL_INTERFERENCE = 19006, IDC_CONSTANT_VALUE = 19007;
constexpr int IDC_DPCCH_POWER_OFFSET = 19011, IDC_OLPC_WARNING = 1021;

// Byte offset into the dialog's working copy of the block, as a long because Ticked, CheckKeys and
// WorkingField take it in that form.
#define AT(member) static_cast<long>(offsetof(HandoffParams, member))
// A control bound to a stored field, by its row.
#define FIELD(member) BindAt(kParamFields, offsetof(HandoffParams, member))

// The bindings are matched by position, so their order must follow the members of
// wcdma::CellFields; a swapped pair would compile and edit the wrong stored level.
const wcdma::CellFields kCellFields{FIELD(OperatingBandIndex), FIELD(DownlinkChannel),     FIELD(UplinkChannel),
                                    FIELD(CpichLevel),         FIELD(PrimarySchLevel),     FIELD(SecondarySchLevel),
                                    FIELD(PrimaryCcpchLevel),  FIELD(SecondaryCcpchLevel), FIELD(PichLevel),
                                    FIELD(AichLevel),          FIELD(DpdchLevel)};

// The pieces the target network dialog shares with the WCDMA call setups: its own texts, and no
// call setup on a running cell.
const wcdma::DialogTexts kTexts{IDS_BAND,           IDS_DOWNLINK,      IDS_FREQUENCY,       IDS_UPLINK,
                                IDS_DUPLEX,         IDS_RF_LEVEL,      IDS_ATTENUATIONS,    IDS_ATTENUATION_IN,
                                IDS_ATTENUATION_OUT, IDS_CONNECTOR,    IDS_CHANNEL_CONFIGURATION,
                                IDS_LEVEL_COLUMN,   IDS_ADDITIONAL,    IDS_ANALYZER,        IDS_MANUAL_LEVEL,
                                IDS_LEVEL_FOLLOWS,  IDS_CANCEL};
// The three masks stand in the same order as the three code bindings after them: S-CCPCH (8), PICH
// (4), AICH (1). DPDCH is not among them; its mask and code are handed to AddSentCodeRow in
// RunTargetNetworkDialog.
const wcdma::CallSetupFields kCallFields{
    FIELD(AttenuationIn),     FIELD(AttenuationOut), FIELD(Connector), FIELD(ExcludeCodeSetting),
    kExcludeSccpch,           kExcludePich,          kExcludeAich,     0,
    FIELD(SecondaryCcpchCode), FIELD(PichCode),      FIELD(AichCode),  FIELD(ManualLevel),
    FIELD(ManualLevelFollows), FIELD(Autoranging)};

// Reads a single byte, so it suits the uint8_t flags of the block such as KeepRfPort, but not a
// four-byte switch like UplinkCrc.
bool Ticked(const dlg::DialogSession& s, long offset) { return s.WorkingField<uint8_t>(offset) != 0; }

// The key halves go to the tester inside a quoted command: the dialogs refuse what would
// end the quote or the command.
std::optional<dlg::Refusal> CheckKeys(const dlg::DialogSession& s, ModuleHandle module, int focusPart1,
                                      int focusPart2) {
  // The caller names the control to focus for each half, because the two dialogs that use this
  // check have different controls to point at.
  const struct {
    long offset;
    int focus;
  } parts[] = {{AT(AuthenticationPart1), focusPart1}, {AT(AuthenticationPart2), focusPart2}};
  for (const auto& part : parts) {
    // 17 is the size of each key array in HandoffParams: 16 characters and the terminator. It must
    // change together with the arrays.
    const std::string key = FieldText(reinterpret_cast<const char*>(s.Working() + part.offset), 17);
    // Part 1 is tested first and the first bad half ends the check, so with both halves bad the
    // operator is sent to part 1 and learns of part 2 on the next OK.
    if (!kav::IsSendableText(key)) return dlg::Refusal{LoadString(module, IDS_BAD_KEY_IN_DIALOG), part.focus};
  }
  return std::nullopt;
}

// Dialog 7013. The open-loop edits warn while a finished number lies outside its range; the
// offset they give follows only numbers within range.
struct OpenLoopState {
  bool valueInvalid = false;
  // Keeps the last offset worked out, so the display has something to show while an edit holds an
  // unfinished or out-of-range number.
  double shownOffset = 0.0;
};

// Takes all three inputs from the working copy, so one changed edit is combined with the current
// values of the other two. With the default block the inputs are 31, -80 and -29.
double OffsetOf(const dlg::DialogSession& s) {
  return wcdma::DpcchPowerOffset(s.WorkingField<double>(AT(ReportedCpichPower)),
                                 s.WorkingField<double>(AT(UplinkInterference)),
                                 s.WorkingField<double>(AT(ConstantValue)));
}

dlg::DialogModel CallSetupDialog(ModuleHandle module) {
  dlg::DialogModel m(module, IDD_CALL_SETUP, IDS_CALL_SETUP_CAPTION);
  m.Picture(IDC_STATIC, wcdma::IDB_DIALOG_PICTURE);
  // Shared ownership is needed because the model is returned and its callbacks run long after this
  // function has ended; all of them must see the same state.
  auto olpc = std::make_shared<OpenLoopState>();
  m.Group(IDC_STATIC, IDS_NETWORK_SETTINGS);
  m.Label(IDC_STATIC, 0, "MCC:");
  m.UInt(IDC_MCC, FIELD(Mcc));
  m.Label(IDC_STATIC, 0, "MNC:");
  m.UInt(IDC_MNC, FIELD(Mnc));
  m.Label(IDC_STATIC, 0, "LAC:");
  m.UInt(IDC_LAC, FIELD(Lac));
  m.Label(IDC_STATIC, IDS_T3212);
  m.UInt(IDC_T3212, FIELD(T3212), 0, 255);
  m.Label(IDC_STATIC, 0, "MS Link Timeout (T313):");
  m.Int(IDC_T313, FIELD(T313), 0, 15);
  m.Label(IDC_STATIC, 0, "Dorn Link Timeout (Out of Sync):");
  m.Int(IDC_OUT_OF_SYNC, FIELD(OutOfSyncTime), 2, 30);
  m.Check(IDC_PACKET_DATA, IDS_PACKET_DATA, FIELD(PacketDataSupport));
  m.Check(IDC_SECURITY, IDS_SECURITY, FIELD(SecurityActive));
  m.Check(IDC_AUTHENTICATION, IDS_AUTHENTICATION, FIELD(AuthenticationActive));

  m.Group(IDC_STATIC, IDS_DOWNLINK_SETTINGS);
  m.Label(IDC_STATIC, IDS_TPC);
  // The last number of each row is what gets stored, not the row's position: rows may be
  // reordered, but changing a number changes the meaning of files already saved.
  m.Combo(IDC_TPC, FIELD(TpcAlgorithmMode),
          {{0, "Algorithm 1 (1 dB Steps)", 0}, {0, "Algorithm 1 (2 dB Steps)", 1}, {0, "Algorithm 2 ", 2}});
  m.Label(IDC_STATIC, 0, "Primary Scrambling Code:");
  m.UInt(IDC_PRIMARY_SCRAMBLING, FIELD(PrimaryScramblingCode));
  m.Label(IDC_STATIC, 0, "Secondary Scrambling Code:");
  m.UInt(IDC_SECONDARY_SCRAMBLING, FIELD(SecondaryScramblingCode));
  m.Group(IDC_STATIC, IDS_UPLINK_SETTINGS);
  m.Label(IDC_STATIC, 0, "Scrambling Code:");
  m.UInt(IDC_UPLINK_SCRAMBLING, FIELD(UplinkScramblingCode));

  m.Group(IDC_STATIC, IDS_RMC_SETTINGS);
  m.Label(IDC_STATIC, 0, "Test Mode:");
  m.Combo(IDC_TEST_MODE, FIELD(RmcTestMode),
          {{0, "OFF", 0}, {0, "ON", 1}, {0, "Loop Mode 1RLC (TM)", 2}, {0, "Loop Mode 2", 3}});
  m.Label(IDC_STATIC, IDS_DTCH_DATA);
  m.Combo(IDC_TRAFFIC_DATA, FIELD(TrafficData),
          {{0, "All Zero", 0}, {0, "All One", 1}, {0, "Alternating", 2}, {0, "PRBS9", 3}, {0, "PRBS 11", 4},
           {0, "PRBS 13", 5}, {0, "PRBS 15", 6}});
  // The check box takes a string id, and 0 means none here, so the literal caption is set on the
  // returned control.
  m.Check(IDC_UPLINK_CRC, 0, FIELD(UplinkCrc)).text = "Uplink CRC";

  // The key is a secret: masked in the edits, never shown anywhere in clear.
  m.Group(IDC_STATIC, 0, "Authentication Key");
  m.Text(IDC_KEY_PART1, FIELD(AuthenticationPart1)).password = true;
  m.Text(IDC_KEY_PART2, FIELD(AuthenticationPart2)).password = true;

  const struct {
    int label, id;
    dlg::Binding field;
    wcdma::ValueRange range;
  } olpcEdits[] = {
      {IDS_REPORTED_CPICH, IDC_REPORTED_CPICH, FIELD(ReportedCpichPower), wcdma::kReportedCpichPowerRange},
      {IDS_UL_INTERFERENCE, IDC_UL_INTERFERENCE, FIELD(UplinkInterference), wcdma::kUplinkInterferenceRange},
      {IDS_CONSTANT_VALUE, IDC_CONSTANT_VALUE, FIELD(ConstantValue), wcdma::kConstantValueRange},
  };
  for (const auto& e : olpcEdits) {
    m.Label(IDC_STATIC, e.label);
    // The id and range are captured by value because the table and the loop variable are gone by
    // the time the operator types.
    m.Double(e.id, e.field, e.range.min, e.range.max).onChange =
        [id = e.id, range = e.range, olpc](dlg::DialogSession& s) {
          const std::string text = s.GetText(id);
          // Leaves both the warning and the offset as they were, so the icon does not flicker
          // while a number is half typed.
          if (wcdma::IsNumberBeingTyped(text)) return;
          const double value = ParseDouble(text.c_str());
          // Both limits are themselves valid: a value equal to range.min or range.max raises no
          // warning.
          olpc->valueInvalid = value < range.min || value > range.max;
          if (!olpc->valueInvalid) olpc->shownOffset = OffsetOf(s);
        };
  }
  m.Label(IDC_STATIC, IDS_DPCCH_POWER_OFFSET);
  // %g drops trailing zeros and keeps six significant digits, so -50.0 is shown as -50.
  m.Derived(IDC_DPCCH_POWER_OFFSET, [olpc](const dlg::DialogSession&) { return Format("%g", olpc->shownOffset); });
  dlg::Control& warning = m.Picture(IDC_OLPC_WARNING, 0);
  warning.image = [](const dlg::DialogSession&) { return wcdma::WarningIcon(); };
  warning.visible = [olpc](const dlg::DialogSession&) { return olpc->valueInvalid; };
  // The state lives as long as the model, which RunTargetNetworkDialog builds once and may open
  // several times. Without this reset, a warning or offset from an earlier, cancelled opening
  // would show again.
  m.onInit = [olpc](dlg::DialogSession& s) {
    olpc->valueInvalid = false;
    olpc->shownOffset = OffsetOf(s);
  };
  m.okGuard = [module](const dlg::DialogSession& s) { return CheckKeys(s, module, IDC_KEY_PART1, IDC_KEY_PART2); };
  // No Cancel button: closing the window cancels.
  m.Button(IDOK, 0, IDOK);
  return m;
}

}  // namespace

void RunTargetNetworkDialog(ModuleHandle module, bool attFromTable, HandoffParams& params) {
  // Both sub-dialog models are built before the main one and must stay alive until RunDialog
  // returns, as the AMR button holds a reference to its model.
  const dlg::DialogModel amr = wcdma::AmrDialog(module, IDS_AMR_CAPTION, FIELD(AmrSelection));
  const dlg::DialogModel callSetup = CallSetupDialog(module);

  dlg::DialogModel m(module, IDD_TARGET_NETWORK, IDS_TARGET_NETWORK_CAPTION);
  wcdma::CellControls cell(m, kCellFields);
  wcdma::AddBandGroup(m, cell, FIELD(RfLevel), kTexts);

  m.Group(IDC_STATIC, IDS_CALL_TYPE);
  m.Combo(wcdma::IDC_CALL_TYPE, FIELD(CallMode), wcdma::CallTypeChoices());
  m.Label(IDC_STATIC, IDS_MAXIMUM_TIME);
  m.UInt(IDC_MAXIMUM_TIME, FIELD(MaximumTime));
  // The AMR model binds AmrSelection by its offset in HandoffParams, so it has to run on a session
  // over this same block.
  m.Button(IDC_AMR, 0, 0, "AMR ...").onClick = [&amr](dlg::DialogSession& s) { s.RunSubDialog(amr); };

  // The control returned by the helper can be used only while KeepRfPort is clear. That flag is
  // set by default, so a default block opens with it disabled.
  wcdma::AddAttenuationGroup(m, kCallFields, attFromTable, kTexts).enabled = [](const dlg::DialogSession& s) {
    return !Ticked(s, AT(KeepRfPort));
  };
  m.Check(IDC_KEEP_CONNECTOR, IDS_KEEP_CONNECTOR, FIELD(KeepRfPort));

  // The tester's default codes of S-CCPCH, PICH and AICH are kept whatever the boxes say.
  wcdma::AddChannelLevelRows(m, cell, kCellFields, kCallFields, kTexts);
  // The default ExcludeCodeSetting of 15 has all four bits set (1 + 2 + 4 + 8); with only the
  // DPDCH bit cleared it is 13.
  wcdma::AddSentCodeRow(m, cell, kCallFields,
                        {"DPDCH:", wcdma::IDC_DPDCH_DEFAULT, wcdma::IDC_DPDCH_CODE, wcdma::IDC_DPDCH_LEVEL, kExcludeDpdch,
                         FIELD(DpchCode), kCellFields.dpdch});
  wcdma::AddOffsetAndRunningCell(m, cell, kCallFields, FIELD(DpcchDpdchOffset));
  wcdma::AddAdditionalAndAnalyzer(m, kCallFields, callSetup, kTexts);

  // OK closes only while the channels fit the band and the levels the budget; a key read
  // from a file that could not be sent is refused too, until it is corrected in 7013.
  m.okGuard = [&cell, module](const dlg::DialogSession& s) -> std::optional<dlg::Refusal> {
    // The cell check comes first, so a channel or level problem is reported before a bad key.
    if (auto refusal = cell.CheckOk(s)) return refusal;
    // This dialog has no key edits, so either bad half puts the focus on the control with id
    // IDC_ADDITIONAL.
    return CheckKeys(s, module, wcdma::IDC_ADDITIONAL, wcdma::IDC_ADDITIONAL);
  };
  wcdma::AddOkCancel(m, kTexts);

  // Must come last, after all controls and guards are in place. sizeof on the reference gives the
  // size of the block itself, 312 bytes, not that of a pointer.
  dlg::RunDialog(m, &params, sizeof params);
}

}  // namespace kav::handoff
