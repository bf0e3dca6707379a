// The configuration dialogs of "WCDMA Call Setup" as dialog models over its parameter block.
#include "WcdmaConnectDialogs.h"

#include <cstddef>
#include <optional>
#include <string>

#include "ItemStrings.h"
#include "OpenLoopDialog.h"
#include "WcdmaDialogs.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"

namespace wcdmaconnect {

namespace dlg = kav::dlg;
namespace wcdma = kav::wcdma;

namespace {

constexpr int IDC_STATIC = -1;

// Dialog 7011.
constexpr int IDD_CALL_SETUP = 7011;
constexpr int IDC_DIRECTION = 6000;
constexpr int IDC_DIALED_NUMBER = 7007;
constexpr int IDC_WAIT = 9032;
constexpr int IDC_MAXIMUM_TIME = 9031;
constexpr int IDC_AMR = 1015;
constexpr int IDC_KEEP_RRC = 1026;

// Dialog 7013.
constexpr int IDD_ADDITIONAL = 7013;
// Control numbers are unique only within one dialog: 1006 is the first key half here but the
// P-CPICH level in dialog 7011, so a number must be read together with its dialog.
constexpr int IDC_MCC = 1003, IDC_MNC = 1004, IDC_LAC = 1005;
constexpr int IDC_T3212 = 1008, IDC_T313 = 1009, IDC_OUT_OF_SYNC = 1010;
constexpr int IDC_PACKET_DATA = 1017, IDC_IMEI = 1016, IDC_SECURITY = 1013, IDC_AUTHENTICATION = 1014;
constexpr int IDC_WITH_CD = 7020, IDC_WITH_SVN = 7021, IDC_SKIP_POSITIONING = 7022;
constexpr int IDC_TPC = 7008, IDC_PRIMARY_SCRAMBLING = 7019, IDC_SECONDARY_SCRAMBLING = 7024;
constexpr int IDC_UPLINK_SCRAMBLING = 7031, IDC_TEST_MODE = 7004, IDC_TRAFFIC_DATA = 7012, IDC_UPLINK_CRC = 25002;
constexpr int IDC_KEY_PART1 = 1006, IDC_KEY_PART2 = 1007;

// The shared pieces of dialog 7011 show these texts of the table.
KAV_WCDMA_CALL_SETUP_DIALOG_TEXTS();

// Turns a member into the signed offset that the session's field access takes, so bindings and
// conditions name the same member and follow it when the layout changes.
#define AT(member) static_cast<long>(offsetof(ConnectParams, member))

// Reads exactly one byte of the session's working copy, so it suits the uint8_t flags but not
// UplinkCrc, which is 32 bits wide. Because the working copy is read, conditions follow edits that
// are not yet confirmed.
bool Ticked(const dlg::DialogSession& s, long offset) { return s.WorkingField<uint8_t>(offset) != 0; }
uint32_t Bits(const dlg::DialogSession& s, long offset) { return s.WorkingField<uint32_t>(offset); }

// Bundles what the dialog builders need to bind a member. The span only refers to the caller's
// field table, which has to stay alive while bindings are made.
struct Dialogs {
  Dialogs(kav::ModuleHandle module, std::span<const kav::Field> fields) : module(module), fields(fields) {}
  dlg::Binding Field(size_t offset) const { return kav::BindAt(fields, offset); }
  kav::ModuleHandle module;
  std::span<const kav::Field> fields;
};

// Returns no refusal when the key will not be sent, so a malformed stored key does not block OK
// then. Otherwise both halves are checked, and the focus arguments name the control of the calling
// dialog that a refusal of each half points to.
std::optional<dlg::Refusal> CheckKeys(const dlg::DialogSession& s, kav::ModuleHandle module, int focus1, int focus2) {
  // An additional call setup sends no key, and without authentication none is sent either.
  if ((Bits(s, AT(ExcludeCodeSetting)) & kAdditionalCallSetup) != 0 || !Ticked(s, AT(AuthenticationActive)))
    return std::nullopt;
  return wcdma::CheckKeyHalves(s, module, IDS_KEY_REFUSED, AT(AuthenticationPart1), focus1, AT(AuthenticationPart2),
                               focus2);
}

// Builds the model only; nothing is edited until the call setup dialog runs it on its own working
// copy. The lock condition therefore sees the additional call setup box as it stands there, even
// before that dialog is confirmed.
dlg::DialogModel AdditionalDialog(const Dialogs& d) {
  dlg::DialogModel m(d.module, IDD_ADDITIONAL, IDS_CALL_SETUP_CAPTION);
  m.Picture(IDC_STATIC, wcdma::IDB_DIALOG_PICTURE);
  // The network settings are not sent by an additional call setup: they are locked with it.
  const auto unlocked = [](const dlg::DialogSession& s) {
    return (Bits(s, AT(ExcludeCodeSetting)) & kAdditionalCallSetup) == 0;
  };
  m.Group(IDC_STATIC, IDS_NETWORK_SETTINGS);
  m.Label(IDC_STATIC, 0, "MCC:");
  m.UInt(IDC_MCC, d.Field(AT(Mcc)), 0, 999).enabled = unlocked;
  m.Label(IDC_STATIC, 0, "MNC:");
  m.UInt(IDC_MNC, d.Field(AT(Mnc)), 0, 999).enabled = unlocked;
  m.Label(IDC_STATIC, 0, "LAC:");
  m.UInt(IDC_LAC, d.Field(AT(Lac)), 0, 65535).enabled = unlocked;
  m.Label(IDC_STATIC, IDS_T3212);
  m.UInt(IDC_T3212, d.Field(AT(T3212)), 0, 255).enabled = unlocked;
  m.Label(IDC_STATIC, 0, "MS Link Timeout (T313):");
  m.Int(IDC_T313, d.Field(AT(T313)), 0, 15).enabled = unlocked;
  m.Label(IDC_STATIC, 0, "Dorn Link Timeout (Out of Sync):");
  // Stays editable, unlike T313 above, because an additional call setup still sends this time.
  m.Int(IDC_OUT_OF_SYNC, d.Field(AT(OutOfSyncTime)), 2, 30);
  m.Check(IDC_PACKET_DATA, IDS_PACKET_DATA, d.Field(AT(PacketDataSupport)));
  m.Check(IDC_IMEI, IDS_IMEI_REQUESTED, d.Field(AT(ImeiRequest)));
  m.Check(IDC_SECURITY, IDS_SECURITY, d.Field(AT(SecurityActive))).enabled = unlocked;
  m.Check(IDC_AUTHENTICATION, IDS_AUTHENTICATION, d.Field(AT(AuthenticationActive))).enabled = unlocked;
  m.Group(IDC_STATIC, IDS_SERIAL_DISPLAY);
  // Several boxes share the Options word; each is bound to its own mask, so ticking one leaves the
  // other bits alone.
  m.Bit(IDC_WITH_CD, IDS_WITH_CD, d.Field(AT(Options)), kWithCheckDigit);
  m.Bit(IDC_WITH_SVN, IDS_WITH_SVN, d.Field(AT(Options)), kWithSvn);
  m.Group(IDC_STATIC, IDS_DOWNLINK_SETTINGS);
  m.Label(IDC_STATIC, IDS_TPC);
  // The last number of an entry is the value stored in the block, so entries may be reordered but
  // not renumbered.
  m.Combo(IDC_TPC, d.Field(AT(TpcAlgorithmMode)),
          {{0, "Algorithm 1 (1 dB Steps)", 0}, {0, "Algorithm 1 (2 dB Steps)", 1}, {0, "Algorithm 2 ", 2}});
  m.Label(IDC_STATIC, 0, "Primary Scrambling Code:");
  m.UInt(IDC_PRIMARY_SCRAMBLING, d.Field(AT(PrimaryScramblingCode))).enabled = unlocked;
  m.Label(IDC_STATIC, 0, "Secondary Scrambling Code:");
  m.UInt(IDC_SECONDARY_SCRAMBLING, d.Field(AT(SecondaryScramblingCode))).enabled = unlocked;
  m.Group(IDC_STATIC, IDS_UPLINK_SETTINGS);
  m.Label(IDC_STATIC, 0, "Scrambling Code:");
  m.UInt(IDC_UPLINK_SCRAMBLING, d.Field(AT(UplinkScramblingCode))).enabled = unlocked;
  m.Group(IDC_STATIC, IDS_RMC_SETTINGS);
  m.Label(IDC_STATIC, 0, "Test Mode:");
  m.Combo(IDC_TEST_MODE, d.Field(AT(RmcTestMode)),
          {{0, "OFF", 0}, {0, "ON", 1}, {0, "Loop Mode 1RLC (TM)", 2}, {0, "Loop Mode 2", 3}});
  m.Label(IDC_STATIC, IDS_DTCH_DATA);
  m.Combo(IDC_TRAFFIC_DATA, d.Field(AT(TrafficData)),
          {{0, "All Zero", 0}, {0, "All One", 1}, {0, "Alternating", 2}, {0, "PRBS9", 3}, {0, "PRBS 11", 4},
           {0, "PRBS 13", 5}, {0, "PRBS 15", 6}});
  m.Check(IDC_UPLINK_CRC, 0, d.Field(AT(UplinkCrc))).text = "Uplink CRC";
  m.Bit(IDC_SKIP_POSITIONING, IDS_SKIP_POSITIONING, d.Field(AT(Options)), kSkipPositioning);
  // The key is a secret: masked in the edits, never shown anywhere in clear.
  m.Group(IDC_STATIC, 0, "Authentication Key");
  // An additional call setup sends no key either: the halves are locked with the network.
  dlg::Control& key1 = m.Text(IDC_KEY_PART1, d.Field(AT(AuthenticationPart1)));
  key1.password = true;
  key1.enabled = unlocked;
  dlg::Control& key2 = m.Text(IDC_KEY_PART2, d.Field(AT(AuthenticationPart2)));
  key2.password = true;
  key2.enabled = unlocked;
  // The module is captured by value because the model is returned and may outlive `d`.
  m.okGuard = [module = d.module](const dlg::DialogSession& s) {
    return CheckKeys(s, module, IDC_KEY_PART1, IDC_KEY_PART2);
  };
  // No Cancel button: closing the window cancels.
  m.Button(kav::IDOK, 0, kav::IDOK);
  return m;
}

}  // namespace

void RunCallSetupDialog(kav::ModuleHandle module, bool attFromTable, std::span<const kav::Field> fields,
                        ConnectParams& params) {
  const Dialogs d(module, fields);
  // The sub-dialog models are locals built before the main model. The click handler below holds
  // this one by reference, so it must live until RunDialog returns.
  const dlg::DialogModel amr = wcdma::AmrDialog(module, IDS_AMR_CAPTION, d.Field(AT(AmrSelection)));
  const dlg::DialogModel additional = AdditionalDialog(d);
  const dlg::DialogModel openLoop = wcdma::OpenLoopDialog(
      module, wcdma::OpenLoopFieldsOf<ConnectParams>(fields, offsetof(ConnectParams, SelectedOpenLoop)));
  // Filled by position with members of one type: two swapped entries would still compile and bind
  // an edit to the wrong level. The order has to match CellFields.
  const wcdma::CellFields cellFields{d.Field(AT(OperatingBandIndex)), d.Field(AT(DownlinkChannel)),
                                     d.Field(AT(UplinkChannel)),      d.Field(AT(CpichLevel)),
                                     d.Field(AT(PrimarySchLevel)),    d.Field(AT(SecondarySchLevel)),
                                     d.Field(AT(PrimaryCcpchLevel)),  d.Field(AT(SecondaryCcpchLevel)),
                                     d.Field(AT(PichLevel)),          d.Field(AT(AichLevel)),
                                     d.Field(AT(DpdchLevel))};

  dlg::DialogModel m(module, IDD_CALL_SETUP, IDS_CALL_SETUP_CAPTION);
  wcdma::CellControls cell(m, cellFields);
  wcdma::AddBandGroup(m, cell, d.Field(AT(RfLevel)));

  m.Group(IDC_STATIC, IDS_CALL_SETUP_GROUP);
  // The stored call mode selects the connection commands of the run, so the values offered must
  // agree with the modes handled there.
  m.List(wcdma::IDC_CALL_TYPE, d.Field(AT(CallMode)), wcdma::CallTypeChoices());
  m.Radio(IDC_DIRECTION, d.Field(AT(CallDirection)), {{IDS_CALL_FROM_MOBILE_RADIO, {}, 0}, {IDS_CALL_FROM_DORN, {}, 1}});
  m.Label(IDC_STATIC, IDS_DIALED_SHOULD_BE);
  m.Text(IDC_DIALED_NUMBER, d.Field(AT(DialedNumberReference)));
  m.Label(IDC_STATIC, IDS_WAIT_BEFORE_CALLING);
  // Stored in ms, shown in s; the product is taken in 64 bits by the binding's scale.
  m.Double(IDC_WAIT, d.Field(AT(DelayBeforeCalling)).Scaled(1000), 0, 10);
  m.Label(IDC_STATIC, IDS_MAXIMUM_TIME);
  // The limit keeps the milliseconds within 32 bits: 4294967 s gives 4294967000, while one second
  // more would pass 4294967295.
  m.UInt(IDC_MAXIMUM_TIME, d.Field(AT(MaximumTime)), 0, kMaxSeconds);
  m.Button(IDC_AMR, 0, 0, "AMR ...").onClick = [&amr](dlg::DialogSession& s) { s.RunSubDialog(amr); };

  // Also filled by position, with the masks side by side. The DPDCH mask is not among them; it
  // goes in with its own row further down.
  const wcdma::CallSetupFields callFields{d.Field(AT(AttenuationIn)), d.Field(AT(AttenuationOut)),
                                          d.Field(AT(Connector)), d.Field(AT(ExcludeCodeSetting)),
                                          kExcludeSccpch, kExcludePich, kExcludeAich, kAdditionalCallSetup, d.Field(AT(SecondaryCcpchCode)),
                                          d.Field(AT(PichCode)), d.Field(AT(AichCode)), d.Field(AT(ManualLevel)),
                                          d.Field(AT(ManualLevelFollows)), d.Field(AT(Autoranging))};
  wcdma::AddAttenuationGroup(m, callFields, attFromTable);

  // Keeping the RRC connection and the open-loop measurement exclude each other.
  wcdma::AddOpenLoopBox(m, d.Field(AT(SelectedOpenLoop)), kOpenLoopEnabled, openLoop).enabled =
      [](const dlg::DialogSession& s) { return !Ticked(s, AT(KeepRrcConnection)); };

  wcdma::AddChannelLevelRows(m, cell, cellFields, callFields);
  wcdma::AddSentCodeRow(m, cell, callFields,
                        {"DPDCH:", wcdma::IDC_DPDCH_DEFAULT, wcdma::IDC_DPDCH_CODE, wcdma::IDC_DPDCH_LEVEL, kExcludeDpdch,
                         d.Field(AT(DpchCode)), cellFields.dpdch});
  wcdma::AddOffsetAndRunningCell(m, cell, callFields, d.Field(AT(DpcchDpdchOffset)));
  // Other half of the exclusion above. With the defaults the open-loop box is ticked, so this one
  // starts disabled and becomes available once that is unticked.
  m.Check(IDC_KEEP_RRC, IDS_KEEP_RRC, d.Field(AT(KeepRrcConnection))).enabled = [](const dlg::DialogSession& s) {
    return (Bits(s, AT(SelectedOpenLoop)) & kOpenLoopEnabled) == 0;
  };
  wcdma::AddAdditionalAndAnalyzer(m, callFields, additional);

  // OK closes only while the channels fit the band and the levels the budget, and a key that
  // will be sent is 16 hexadecimal digits (corrected in the additional settings).
  m.okGuard = [&cell, module](const dlg::DialogSession& s) -> std::optional<dlg::Refusal> {
    if (auto refusal = cell.CheckOk(s)) return refusal;
    return CheckKeys(s, module, wcdma::IDC_ADDITIONAL, wcdma::IDC_ADDITIONAL);
  };
  wcdma::AddOkCancel(m);

  // The main dialog and its sub-dialogs edit this copy. Leaving with anything but OK returns
  // before the assignment at the end, so `params` stays unchanged byte for byte, even after a
  // sub-dialog was confirmed.
  ConnectParams working = params;
  if (dlg::RunDialog(m, &working, sizeof working) != kav::IDOK) return;
  // The run state of the open-loop parameters starts anew; the masks keep only what their boxes edit.
  working.SelectedOpenLoop &= 0x1F;
  working.ExcludeCodeSetting &= 0x1F;
  // Keeps the three option bits 0x1, 0x2 and 0x4; a new option needs a wider mask here, or OK
  // would clear it.
  working.Options &= 0x7;
  params = working;
}

}  // namespace wcdmaconnect
