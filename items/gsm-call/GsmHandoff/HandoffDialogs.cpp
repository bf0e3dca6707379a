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

constexpr int IDC_STATIC = -1;

// Dialog 23000.
constexpr int IDD_TARGET_NETWORK = 23000;
constexpr int IDC_RF_LEVEL = 7006;
constexpr int IDC_MAXIMUM_TIME = 9031;
constexpr int IDC_AMR = 1015;
constexpr int IDC_ATTENUATION_IN = 7009;
constexpr int IDC_ATTENUATION_OUT = 7010;
constexpr int IDC_CONNECTOR = 11007;
constexpr int IDC_KEEP_CONNECTOR = 1025;
constexpr int IDC_SCCPCH_DEFAULT = 1023, IDC_SCCPCH_CODE = 7023;
constexpr int IDC_PICH_DEFAULT = 1021, IDC_PICH_CODE = 7026;
constexpr int IDC_AICH_DEFAULT = 1020, IDC_AICH_CODE = 7028;
constexpr int IDC_DPDCH_DEFAULT = 1024, IDC_DPDCH_CODE = 7030;
constexpr int IDC_DPCCH_OFFSET = 1019;
constexpr int IDC_ADDITIONAL = 1016;
constexpr int IDC_MANUAL_LEVEL = 1017;
constexpr int IDC_LEVEL_FOLLOWS = 1022;
constexpr int IDC_AUTORANGING = 1018;
constexpr int IDC_OK = 1010;

// Dialog 7013.
constexpr int IDD_CALL_SETUP = 7013;
constexpr int IDC_MCC = 1003, IDC_MNC = 1004, IDC_LAC = 1005;
constexpr int IDC_T3212 = 1008, IDC_T313 = 1009, IDC_OUT_OF_SYNC = 1010;
constexpr int IDC_PACKET_DATA = 1017, IDC_SECURITY = 1013, IDC_AUTHENTICATION = 1014;
constexpr int IDC_TPC = 7008, IDC_PRIMARY_SCRAMBLING = 7019, IDC_SECONDARY_SCRAMBLING = 7024;
constexpr int IDC_UPLINK_SCRAMBLING = 7031, IDC_TEST_MODE = 7004, IDC_TRAFFIC_DATA = 7012, IDC_UPLINK_CRC = 25002;
constexpr int IDC_KEY_PART1 = 1006, IDC_KEY_PART2 = 1007;
constexpr int IDC_REPORTED_CPICH = 19005, IDC_UL_INTERFERENCE = 19006, IDC_CONSTANT_VALUE = 19007;
constexpr int IDC_DPCCH_POWER_OFFSET = 19011, IDC_OLPC_WARNING = 1021;

#define AT(member) static_cast<long>(offsetof(HandoffParams, member))
// A control bound to a stored field, by its row.
#define FIELD(member) BindAt(kParamFields, offsetof(HandoffParams, member))

const wcdma::CellFields kCellFields{FIELD(OperatingBandIndex), FIELD(DownlinkChannel),     FIELD(UplinkChannel),
                                    FIELD(CpichLevel),         FIELD(PrimarySchLevel),     FIELD(SecondarySchLevel),
                                    FIELD(PrimaryCcpchLevel),  FIELD(SecondaryCcpchLevel), FIELD(PichLevel),
                                    FIELD(AichLevel),          FIELD(DpdchLevel)};

bool Ticked(const dlg::DialogSession& s, long offset) { return s.WorkingField<uint8_t>(offset) != 0; }

// The key halves go to the tester inside a quoted command: the dialogs refuse what would
// end the quote or the command.
std::optional<dlg::Refusal> CheckKeys(const dlg::DialogSession& s, ModuleHandle module, int focusPart1,
                                      int focusPart2) {
  const struct {
    long offset;
    int focus;
  } parts[] = {{AT(AuthenticationPart1), focusPart1}, {AT(AuthenticationPart2), focusPart2}};
  for (const auto& part : parts) {
    const std::string key = FieldText(reinterpret_cast<const char*>(s.Working() + part.offset), 17);
    if (!kav::IsSendableText(key)) return dlg::Refusal{LoadString(module, IDS_BAD_KEY_IN_DIALOG), part.focus};
  }
  return std::nullopt;
}

// Dialog 7013. The open-loop edits warn while a finished number lies outside its range; the
// offset they give follows only numbers within range.
struct OpenLoopState {
  bool valueInvalid = false;
  double shownOffset = 0.0;
};

double OffsetOf(const dlg::DialogSession& s) {
  return wcdma::DpcchPowerOffset(s.WorkingField<double>(AT(ReportedCpichPower)),
                                 s.WorkingField<double>(AT(UplinkInterference)),
                                 s.WorkingField<double>(AT(ConstantValue)));
}

dlg::DialogModel CallSetupDialog(ModuleHandle module) {
  dlg::DialogModel m(module, IDD_CALL_SETUP, IDS_CALL_SETUP_CAPTION);
  m.Picture(IDC_STATIC, wcdma::IDB_DIALOG_PICTURE);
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
    m.Double(e.id, e.field, e.range.min, e.range.max).onChange =
        [id = e.id, range = e.range, olpc](dlg::DialogSession& s) {
          const std::string text = s.GetText(id);
          if (wcdma::IsNumberBeingTyped(text)) return;
          const double value = ParseDouble(text.c_str());
          olpc->valueInvalid = value < range.min || value > range.max;
          if (!olpc->valueInvalid) olpc->shownOffset = OffsetOf(s);
        };
  }
  m.Label(IDC_STATIC, IDS_DPCCH_POWER_OFFSET);
  m.Derived(IDC_DPCCH_POWER_OFFSET, [olpc](const dlg::DialogSession&) { return Format("%g", olpc->shownOffset); });
  dlg::Control& warning = m.Picture(IDC_OLPC_WARNING, 0);
  warning.image = [](const dlg::DialogSession&) { return wcdma::WarningIcon(); };
  warning.visible = [olpc](const dlg::DialogSession&) { return olpc->valueInvalid; };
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
  const dlg::DialogModel amr = wcdma::AmrDialog(module, IDS_AMR_CAPTION, FIELD(AmrSelection));
  const dlg::DialogModel callSetup = CallSetupDialog(module);

  dlg::DialogModel m(module, IDD_TARGET_NETWORK, IDS_TARGET_NETWORK_CAPTION);
  wcdma::CellControls cell(m, kCellFields);
  m.Picture(IDC_STATIC, wcdma::IDB_DIALOG_PICTURE);
  m.Group(IDC_STATIC, IDS_BAND);
  cell.BandList();
  m.Label(IDC_STATIC, IDS_DOWNLINK);
  cell.DownlinkChannel();
  m.Label(IDC_STATIC, IDS_FREQUENCY);
  cell.DownlinkFrequency();
  m.Label(IDC_STATIC, IDS_UPLINK);
  cell.UplinkChannel();
  m.Label(IDC_STATIC, IDS_FREQUENCY);
  cell.UplinkFrequency();
  m.Label(IDC_STATIC, IDS_DUPLEX);
  cell.DuplexSpace();
  m.Label(IDC_STATIC, IDS_RF_LEVEL);
  m.Double(IDC_RF_LEVEL, FIELD(RfLevel));
  cell.ChannelWarning();

  m.Group(IDC_STATIC, IDS_CALL_TYPE);
  m.Combo(wcdma::IDC_CALL_TYPE, FIELD(CallMode), wcdma::CallTypeChoices());
  m.Label(IDC_STATIC, IDS_MAXIMUM_TIME);
  m.UInt(IDC_MAXIMUM_TIME, FIELD(MaximumTime));
  m.Button(IDC_AMR, 0, 0, "AMR ...").onClick = [&amr](dlg::DialogSession& s) { s.RunSubDialog(amr); };

  m.Group(IDC_STATIC, IDS_ATTENUATIONS);
  const auto ownAttenuation = [attFromTable](const dlg::DialogSession&) { return !attFromTable; };
  m.Label(IDC_STATIC, IDS_ATTENUATION_IN);
  m.Double(IDC_ATTENUATION_IN, FIELD(AttenuationIn)).enabled = ownAttenuation;
  m.Label(IDC_STATIC, IDS_ATTENUATION_OUT);
  m.Double(IDC_ATTENUATION_OUT, FIELD(AttenuationOut)).enabled = ownAttenuation;
  m.Label(IDC_STATIC, IDS_CONNECTOR);
  m.Radio(IDC_CONNECTOR, FIELD(Connector), {{0, "RF1", 0}, {0, "RF2", 1}}).enabled =
      [](const dlg::DialogSession& s) { return !Ticked(s, AT(KeepRfPort)); };
  m.Check(IDC_KEEP_CONNECTOR, IDS_KEEP_CONNECTOR, FIELD(KeepRfPort));

  m.Group(IDC_STATIC, IDS_CHANNEL_CONFIGURATION);
  m.Label(IDC_STATIC, 0, "Dorn Default");
  m.Label(IDC_STATIC, 0, "Code");
  m.Label(IDC_STATIC, IDS_LEVEL_COLUMN);
  const auto never = [](const dlg::DialogSession&) { return false; };
  const struct {
    const char* name;
    int level;
    dlg::Binding levelField;
  } plainLevels[] = {{"P-CPICH:", wcdma::IDC_PCPICH_LEVEL, kCellFields.pcpich},
                     {"P-SCH:", wcdma::IDC_PSCH_LEVEL, kCellFields.psch},
                     {"S-SCH:", wcdma::IDC_SSCH_LEVEL, kCellFields.ssch},
                     {"P-CCPCH:", wcdma::IDC_PCCPCH_LEVEL, kCellFields.pccpch}};
  for (const auto& row : plainLevels) {
    m.Label(IDC_STATIC, 0, row.name);
    cell.Level(row.level, row.levelField);
  }
  // The tester's default code is kept for these three whatever the boxes say: box and code stay disabled.
  const struct {
    const char* name;
    int box, code, level;
    uint32_t bit;
    dlg::Binding codeField, levelField;
  } codedLevels[] = {
      {"S-CCPCH:", IDC_SCCPCH_DEFAULT, IDC_SCCPCH_CODE, wcdma::IDC_SCCPCH_LEVEL, kExcludeSccpch,
       FIELD(SecondaryCcpchCode), kCellFields.sccpch},
      {"PICH:", IDC_PICH_DEFAULT, IDC_PICH_CODE, wcdma::IDC_PICH_LEVEL, kExcludePich, FIELD(PichCode),
       kCellFields.pich},
      {"AICH:", IDC_AICH_DEFAULT, IDC_AICH_CODE, wcdma::IDC_AICH_LEVEL, kExcludeAich, FIELD(AichCode),
       kCellFields.aich},
  };
  for (const auto& row : codedLevels) {
    m.Label(IDC_STATIC, 0, row.name);
    m.Bit(row.box, 0, FIELD(ExcludeCodeSetting), row.bit).enabled = never;
    m.UInt(row.code, row.codeField).enabled = never;
    cell.Level(row.level, row.levelField);
  }
  m.Label(IDC_STATIC, 0, "DPDCH:");
  m.Bit(IDC_DPDCH_DEFAULT, 0, FIELD(ExcludeCodeSetting), kExcludeDpdch);
  m.UInt(IDC_DPDCH_CODE, FIELD(DpchCode)).enabled = [](const dlg::DialogSession& s) {
    return (s.WorkingField<uint32_t>(AT(ExcludeCodeSetting)) & kExcludeDpdch) == 0;
  };
  cell.Level(wcdma::IDC_DPDCH_LEVEL, kCellFields.dpdch);
  m.Label(IDC_STATIC, 0, "DPCCH/ DPDCH Offset:");
  m.Double(IDC_DPCCH_OFFSET, FIELD(DpcchDpdchOffset));
  cell.BudgetWarning();
  m.Button(IDC_ADDITIONAL, IDS_ADDITIONAL, 0).onClick = [&callSetup](dlg::DialogSession& s) {
    s.RunSubDialog(callSetup);
  };

  m.Group(IDC_STATIC, IDS_ANALYZER);
  m.Label(IDC_STATIC, IDS_MANUAL_LEVEL);
  m.Double(IDC_MANUAL_LEVEL, FIELD(ManualLevel)).enabled = [](const dlg::DialogSession& s) {
    return !Ticked(s, AT(Autoranging)) && !Ticked(s, AT(ManualLevelFollows));
  };
  m.Check(IDC_LEVEL_FOLLOWS, IDS_LEVEL_FOLLOWS, FIELD(ManualLevelFollows));
  m.Check(IDC_AUTORANGING, 0, FIELD(Autoranging)).text = "Autoranging";

  // OK closes only while the channels fit the band and the levels the budget; a key read
  // from a file that could not be sent is refused too, until it is corrected in 7013.
  m.okGuard = [&cell, module](const dlg::DialogSession& s) -> std::optional<dlg::Refusal> {
    if (auto refusal = cell.CheckOk(s)) return refusal;
    return CheckKeys(s, module, IDC_ADDITIONAL, IDC_ADDITIONAL);
  };
  m.Button(IDC_OK, 0, IDOK, "OK");
  m.Button(IDCANCEL, IDS_CANCEL, IDCANCEL);

  dlg::RunDialog(m, &params, sizeof params);
}

}  // namespace kav::handoff
