// The configuration dialogs of "HSDPA Call Setup" as dialog models over its parameter block.
#include "HsdpaConnectDialogs.h"

#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ItemStrings.h"
#include "OpenLoopDialog.h"
#include "WcdmaDialogs.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace hsdpaconnect {

namespace dlg = kav::dlg;
namespace wcdma = kav::wcdma;

namespace {

// Builds the main call setup dialog and its sub-dialogs as models whose controls are bound to byte
// offsets of the parameter block, runs them on a copy and writes the block back only on OK. Locks
// and checks read the session's working values, so the repeated-call bit both locks the network
// settings and lifts the key check. The sub-dialog models and the cell controls are referred to by
// the main model, so they must live until it has run. The main OK checks sub-dialog values as
// well, because a bad value can come in without its sub-dialog being opened.
constexpr int IDC_STATIC = -1;

// Dialog 7011.
constexpr int IDD_CALL_SETUP = 7011;
constexpr int IDC_HSSCCH_DEFAULT = 1026, IDC_HSSCCH_CODE = 20025, IDC_HSSCCH_LEVEL = 20024;
constexpr int IDC_HSPDSCH_LEVEL = 20026;
constexpr int IDC_CHANNEL_TYPE = 20007, IDC_DATARATE = 20009, IDC_EXTENDED = 20008;

// Dialog 7013.
constexpr int IDD_ADDITIONAL = 7013;
constexpr int IDC_MCC = 1003, IDC_MNC = 1004, IDC_LAC = 1005, IDC_T3212 = 1008;
constexpr int IDC_IMEI = 1016, IDC_SECURITY = 1013, IDC_AUTHENTICATION = 1014;
constexpr int IDC_TPC = 7008, IDC_PRIMARY_SCRAMBLING = 7019, IDC_SECONDARY_SCRAMBLING = 7024;
constexpr int IDC_HSDPA_SCRAMBLING = 7025;
constexpr int IDC_UPLINK_SCRAMBLING = 7031, IDC_TEST_MODE = 7004, IDC_TRAFFIC_DATA = 7012, IDC_UPLINK_CRC = 25002;
constexpr int IDC_KEY_PART1 = 1006, IDC_KEY_PART2 = 1007;

// Dialog 20000.
constexpr int IDD_EXTENDED = 20000;
// Control ids are unique only within one dialog: 20007, 20008 and 20009 here are also the channel
// type, extended button and data rate of dialog 7011. A focus id passed with a refusal must
// therefore belong to the dialog that shows it.
constexpr int IDC_UE_ID = 20022, IDC_CQI_MODE = 20001, IDC_CONFIDENCE = 20004, IDC_FIXED_CQI = 20000;
constexpr int IDC_HARQ = 20005, IDC_SEQUENCE_START = 20002, IDC_SEQUENCE_STOP = 20003;
constexpr int IDC_FEEDBACK = 20008, IDC_FORCE_NACK = 20007, IDC_PDSCH_UNSCHEDULED = 20021;
constexpr int IDC_SCCH_UNSCHEDULED = 20016, IDC_HSET = 20006, IDC_BETA_C = 20015, IDC_BETA_D = 20017;
constexpr int IDC_DELTA_ACK = 20018, IDC_DELTA_CQI = 20020, IDC_DELTA_NACK = 20019, IDC_TIMING_OFFSET = 20010;
constexpr int IDC_UE_CATEGORY = 20009, IDC_MEAS_POWER_OFFSET = 20023;

// The shared pieces of dialog 7011 show these texts of the table.
KAV_WCDMA_CALL_SETUP_DIALOG_TEXTS();

// Turns a member into its byte offset, the key by which both the field table and the session are
// read. It is a long because the session helpers and HexField take their offsets as long.
#define AT(member) static_cast<long>(offsetof(HsdpaParams, member))

// Reads a single byte, so it fits the uint8_t flags of the block and not the 32-bit ones such as
// UplinkCrc.
bool Ticked(const dlg::DialogSession& s, long offset) { return s.WorkingField<uint8_t>(offset) != 0; }
uint32_t Bits(const dlg::DialogSession& s, long offset) { return s.WorkingField<uint32_t>(offset); }
bool Repeated(const dlg::DialogSession& s) { return (Bits(s, AT(ExcludeCodeSetting)) & kRepeatedCallSetup) != 0; }

// The hexadecimal fields: each at most its maximum; a value over it (from a file) is refused on OK.
struct HexField {
  int id;
  long offset;
  int digits;
  uint32_t max;
};
// AdditionalDialog picks these entries by index, so their order must stay in step with the labels
// there.
constexpr HexField kAdditionalHex[] = {{IDC_HSDPA_SCRAMBLING, AT(HsdpaSecondaryScramblingCode), 1, 0xF},
                                       {IDC_SECONDARY_SCRAMBLING, AT(SecondaryScramblingCode), 1, 0xF},
                                       {IDC_PRIMARY_SCRAMBLING, AT(PrimaryScramblingCode), 3, 0x1FF}};
constexpr HexField kExtendedHex[] = {{IDC_UE_ID, AT(HsScchUeId), 4, 0xFFFF}};

// What the main dialog's OK says of a sub-dialog's hexadecimal field that holds more than its maximum.
template <size_t N>
std::optional<dlg::Refusal> CheckHex(const dlg::DialogSession& s, kav::ModuleHandle module, const HexField (&fields)[N],
                                     int focus) {
  // Stops at the first field over its maximum and puts that maximum into the message. A primary
  // scrambling code of 0x200 (512) is refused against 0x1FF (511), while 0x1FF itself passes. The
  // values are unsigned, so no lower bound is needed.
  for (const HexField& f : fields)
    if (s.WorkingField<uint32_t>(f.offset) > f.max)
      return dlg::Refusal{kav::Format(kav::LoadString(module, IDS_HEX_REFUSED).c_str(), f.max), focus};
  // An empty result means nothing is refused, the same convention as in the OK guards.
  return std::nullopt;
}

// The caller supplies the focus ids because the check runs in two dialogs: the additional dialog
// names its two key edits, while the main dialog has no such edits and passes one of its own
// controls for both halves.
std::optional<dlg::Refusal> CheckKeys(const dlg::DialogSession& s, kav::ModuleHandle module, int focus1, int focus2) {
  // A repeated call setup sends no key, and without authentication none is sent either.
  if (Repeated(s) || !Ticked(s, AT(AuthenticationActive))) return std::nullopt;
  return wcdma::CheckKeyHalves(s, module, IDS_KEY_REFUSED, AT(AuthenticationPart1), focus1, AT(AuthenticationPart2),
                               focus2);
}

// What the dialog builders share: the module for texts and the field table for bindings. The span
// does not own the table, so the caller's fields must outlive this object.
struct Dialogs {
  Dialogs(kav::ModuleHandle module, std::span<const kav::Field> fields) : module(module), fields(fields) {}
  // Finds the binding by byte offset, so the offset handed in must be the start of a member that
  // the field table describes.
  dlg::Binding Field(size_t offset) const { return kav::BindAt(fields, offset); }
  kav::ModuleHandle module;
  std::span<const kav::Field> fields;
  // Uses the same refusal text as CheckHex, so a value is refused in the same words in the
  // sub-dialog and on the main OK. The control is returned by reference so that the caller can
  // still set its enabled rule.
  dlg::Control& Hex(dlg::DialogModel& m, const HexField& f) const {
    dlg::Control& c = m.Hex(f.id, Field(static_cast<size_t>(f.offset)), f.digits, f.max);
    c.refusalId = IDS_HEX_REFUSED;
    return c;
  }
};

// Each label is added just before the control it describes. The controls without an enabled rule,
// such as TPC, the RMC settings and the IMEI request, stay editable during a repeated call setup.
dlg::DialogModel AdditionalDialog(Dialogs& d) {
  dlg::DialogModel m(d.module, IDD_ADDITIONAL, IDS_CALL_SETUP_CAPTION);
  m.Picture(IDC_STATIC, wcdma::IDB_DIALOG_PICTURE);
  // A repeated call setup does not send the network settings: they are locked with it.
  const auto unlocked = [](const dlg::DialogSession& s) { return !Repeated(s); };
  m.Group(IDC_STATIC, IDS_DOWNLINK_SETTINGS);
  m.Label(IDC_STATIC, IDS_HSDPA_SCRAMBLING);
  d.Hex(m, kAdditionalHex[0]);
  m.Label(IDC_STATIC, IDS_SECONDARY_SCRAMBLING);
  // The scrambling codes of the cell are locked with the network; the HSDPA one stays editable.
  d.Hex(m, kAdditionalHex[1]).enabled = unlocked;
  m.Label(IDC_STATIC, IDS_PRIMARY_SCRAMBLING);
  d.Hex(m, kAdditionalHex[2]).enabled = unlocked;
  m.Label(IDC_STATIC, IDS_TPC);
  // Each entry is a text id, a literal text and the stored value. An id of 0 means that the
  // literal is shown; the value, not the text, goes into the block.
  m.Combo(IDC_TPC, d.Field(AT(TpcAlgorithmMode)),
          {{0, "Algorithm 1 (1 dB Steps)", 0}, {0, "Algorithm 1 (2 dB Steps)", 1}, {0, "Algorithm 2 ", 2}});
  m.Group(IDC_STATIC, IDS_RMC_SETTINGS);
  m.Check(IDC_UPLINK_CRC, 0, d.Field(AT(UplinkCrc))).text = "Uplink CRC";
  m.Label(IDC_STATIC, IDS_DTCH_DATA);
  m.Combo(IDC_TRAFFIC_DATA, d.Field(AT(TrafficData)),
          {{0, "All Zero", 0}, {0, "All One", 1}, {0, "Alternating", 2}, {0, "PRBS9", 3}, {0, "PRBS 11", 4},
           {0, "PRBS 13", 5}, {0, "PRBS 15", 6}});
  m.Label(IDC_STATIC, 0, "Test Mode:");
  m.Combo(IDC_TEST_MODE, d.Field(AT(RmcTestMode)),
          {{0, "OFF", 0}, {0, "ON", 1}, {0, "Loop Mode 1RLC (TM)", 2}, {0, "Loop Mode 2", 3}});
  m.Group(IDC_STATIC, IDS_NETWORK_SETTINGS);
  m.Label(IDC_STATIC, 0, "LAC:");
  // The limits are the largest 16-bit number for the LAC and three decimal digits for the MCC and
  // MNC.
  m.UInt(IDC_LAC, d.Field(AT(Lac)), 0, 65535).enabled = unlocked;
  m.Label(IDC_STATIC, 0, "MCC:");
  m.UInt(IDC_MCC, d.Field(AT(Mcc)), 0, 999).enabled = unlocked;
  m.Label(IDC_STATIC, 0, "MNC:");
  m.UInt(IDC_MNC, d.Field(AT(Mnc)), 0, 999).enabled = unlocked;
  m.Label(IDC_STATIC, IDS_T3212);
  m.UInt(IDC_T3212, d.Field(AT(T3212)), 0, 255).enabled = unlocked;
  m.Check(IDC_AUTHENTICATION, IDS_AUTHENTICATION, d.Field(AT(AuthenticationActive))).enabled = unlocked;
  m.Check(IDC_SECURITY, IDS_SECURITY, d.Field(AT(SecurityActive))).enabled = unlocked;
  m.Check(IDC_IMEI, IDS_IMEI_REQUESTED, d.Field(AT(ImeiRequest)));
  m.Group(IDC_STATIC, IDS_UPLINK_SETTINGS);
  m.Label(IDC_STATIC, 0, "Scrambling Code:");
  m.UInt(IDC_UPLINK_SCRAMBLING, d.Field(AT(UplinkScramblingCode))).enabled = unlocked;
  // The key is a secret: masked in the edits, never shown anywhere in clear.
  m.Group(IDC_STATIC, 0, "Authentication Key");
  // Id and offset are paired inside the loop, so both halves get the same masking and the same
  // lock.
  for (int id : {IDC_KEY_PART1, IDC_KEY_PART2}) {
    dlg::Control& key = m.Text(id, d.Field(id == IDC_KEY_PART1 ? AT(AuthenticationPart1) : AT(AuthenticationPart2)));
    key.password = true;
    key.enabled = unlocked;
  }
  // Checks the keys while their edits are on screen and can take the focus. With the repeated-call
  // bit set, incomplete halves pass here; if the bit is cleared afterwards in the main dialog, the
  // main OK catches them. The module is captured by value, so the returned model keeps no
  // reference to d.
  m.okGuard = [module = d.module](const dlg::DialogSession& s) -> std::optional<dlg::Refusal> {
    return CheckKeys(s, module, IDC_KEY_PART1, IDC_KEY_PART2);
  };
  // No Cancel button: closing the window cancels.
  m.Button(kav::IDOK, 0, kav::IDOK);
  return m;
}

// None of these controls depends on the repeated-call bit, unlike the network settings of the
// additional dialog.
dlg::DialogModel ExtendedDialog(Dialogs& d) {
  dlg::DialogModel m(d.module, IDD_EXTENDED, IDS_EXTENDED_CAPTION);
  m.Picture(IDC_STATIC, wcdma::IDB_DIALOG_PICTURE);
  m.Group(IDC_STATIC, 0, "HS-SCCH");
  m.Label(IDC_STATIC, IDS_UE_ID);
  d.Hex(m, kExtendedHex[0]);
  m.Label(IDC_STATIC, IDS_UNSCHEDULED);
  m.Combo(IDC_SCCH_UNSCHEDULED, d.Field(AT(HsScchUnscheduledMode)), {{0, "Dummy UEID", 0}, {0, "DTX", 1}});
  m.Group(IDC_STATIC, 0, "HS-PDSCH");
  m.Label(IDC_STATIC, IDS_UNSCHEDULED);
  m.Combo(IDC_PDSCH_UNSCHEDULED, d.Field(AT(HsPdschUnscheduledMode)), {{0, "Dummy Data", 0}, {0, "DTX", 1}});
  m.Label(IDC_STATIC, IDS_MEAS_POWER_OFFSET);
  m.Double(IDC_MEAS_POWER_OFFSET, d.Field(AT(HsPdschPowerOffset)));
  // The CQI, H-ARQ, H-Set, category and timing settings stand below the channel frames, in none.
  m.GroupEnd();
  m.Label(IDC_STATIC, IDS_CQI_MODE);
  // This list mixes both kinds of entry: those with a text id leave the literal empty, and the one
  // with id 0 brings its own text.
  m.Combo(IDC_CQI_MODE, d.Field(AT(CqiMode)),
          {{IDS_FOLLOW_UL_CQI, {}, 0}, {0, "Conformance Test", 1}, {IDS_SEQUENCE, {}, 2}, {IDS_FIXED_VALUE, {}, 3}});
  m.Label(IDC_STATIC, IDS_CONFIDENCE_START);
  m.Int(IDC_CONFIDENCE, d.Field(AT(ConfidenceStartCqi)));
  m.Label(IDC_STATIC, IDS_FIXED_CQI);
  m.Int(IDC_FIXED_CQI, d.Field(AT(FixedCqi)));
  m.Label(IDC_STATIC, IDS_HARQ);
  m.Int(IDC_HARQ, d.Field(AT(HarqProcesses)));
  // The sequence's first and last CQI side by side after their one label.
  const int sequence = m.Row();
  // The row is read once, before anything is added, and then set on all three controls; otherwise
  // each could take a row of its own.
  m.Label(IDC_STATIC, IDS_SEQUENCE_CQI).y = sequence;
  m.Int(IDC_SEQUENCE_START, d.Field(AT(SequenceStartCqi))).y = sequence;
  m.Int(IDC_SEQUENCE_STOP, d.Field(AT(SequenceStopCqi))).y = sequence;
  m.Label(IDC_STATIC, IDS_FEEDBACK_CYCLE);
  // The stored value is the position, so 5 means a cycle of 20. The final clamp in
  // RunCallSetupDialog relies on 8 being the last entry.
  m.Combo(IDC_FEEDBACK, d.Field(AT(CqiFeedbackCycle)),
          {{0, "OFF", 0}, {0, "2", 1}, {0, "4", 2}, {0, "8", 3}, {0, "10", 4}, {0, "20", 5}, {0, "40", 6},
           {0, "80", 7}, {0, "160", 8}});
  m.Label(IDC_STATIC, IDS_FORCE_NACK);
  // Values run from 0 to 10 in steps of ten percent. A longer list would also need the clamp in
  // RunCallSetupDialog changed.
  m.Combo(IDC_FORCE_NACK, d.Field(AT(ForceNackMode)),
          {{0, "OFF", 0}, {0, "10%", 1}, {0, "20%", 2}, {0, "30%", 3}, {0, "40%", 4}, {0, "50%", 5}, {0, "60%", 6},
           {0, "70%", 7}, {0, "80%", 8}, {0, "90%", 9}, {0, "100%", 10}});
  m.Label(IDC_STATIC, IDS_HSET_MODE);
  m.Combo(IDC_HSET, d.Field(AT(HSetMode)),
          {{0, "H-Set 1 QPSK", 0}, {0, "H-Set 1 16QAM", 1}, {0, "H-Set 1 Max. Input", 2}, {0, "H-Set 2 QPSK", 3},
           {0, "H-Set 2 16QAM", 4}, {0, "H-Set 3 QPSK", 5}, {0, "H-Set 3 16QAM", 6}, {0, "H-Set 4 QPSK", 7},
           {0, "H-Set 5 QPSK", 8}});
  m.Label(IDC_STATIC, IDS_UE_CATEGORY);
  m.Int(IDC_UE_CATEGORY, d.Field(AT(UeCategory)));
  m.Label(IDC_STATIC, IDS_TIMING_OFFSET);
  m.Int(IDC_TIMING_OFFSET, d.Field(AT(DlDpchTimingOffset)));
  m.Group(IDC_STATIC, IDS_GAIN_FACTORS);
  // The five gain factors differ only in label, id and offset, so a further one needs just another
  // row here.
  const struct {
    const char* label;
    int id;
    long offset;
  } gains[] = {{"beta C", IDC_BETA_C, AT(BetaC)},          {"beta D:", IDC_BETA_D, AT(BetaD)},
               {"delta ACK:", IDC_DELTA_ACK, AT(DeltaAck)}, {"delta NACK:", IDC_DELTA_NACK, AT(DeltaNack)},
               {"delta CQI:", IDC_DELTA_CQI, AT(DeltaCqi)}};
  for (const auto& g : gains) {
    m.Label(IDC_STATIC, 0, g.label);
    m.Int(g.id, d.Field(static_cast<size_t>(g.offset)));
  }
  m.Button(kav::IDOK, 0, kav::IDOK);
  return m;
}

}  // namespace

// Edits a copy of the parameters: params changes only when the dialog ends with OK, and any other
// ending leaves it as it was.
void RunCallSetupDialog(kav::ModuleHandle module, bool attFromTable, std::span<const kav::Field> fields,
                        HsdpaParams& params) {
  Dialogs d(module, fields);
  // The sub-dialogs are built first and kept as locals of this function, because the main model's
  // handlers use them while it runs.
  const dlg::DialogModel additional = AdditionalDialog(d);
  const dlg::DialogModel extended = ExtendedDialog(d);
  const dlg::DialogModel openLoop = wcdma::OpenLoopDialog(
      module, wcdma::OpenLoopFieldsOf<HsdpaParams>(fields, offsetof(HsdpaParams, SelectedOpenLoopTests)));
  // Filled by position, and the order differs from that of the block. Every entry is the same
  // binding type, so two swapped levels would still compile and tie an edit to the wrong channel.
  wcdma::CellFields cellFields{d.Field(AT(OperatingBandIndex)), d.Field(AT(DownlinkChannel)),
                               d.Field(AT(UplinkChannel)),      d.Field(AT(CpichLevel)),
                               d.Field(AT(PschLevel)),          d.Field(AT(SschLevel)),
                               d.Field(AT(PccpchLevel)),        d.Field(AT(SccpchLevel)),
                               d.Field(AT(PichLevel)),          d.Field(AT(AichLevel)),
                               d.Field(AT(DpdchLevel))};
  // The two HSDPA levels are set by name, and before the cell controls are built from these
  // fields.
  cellFields.hspdsch = d.Field(AT(HsPdschLevel));
  cellFields.hsscch1 = d.Field(AT(HsScch1Level));

  dlg::DialogModel m(module, IDD_CALL_SETUP, IDS_CALL_SETUP_CAPTION);
  // The OK guard holds this object by reference, so it must stay alive until RunDialog returns.
  wcdma::CellControls cell(m, cellFields);
  wcdma::AddBandGroup(m, cell, d.Field(AT(RfLevel)));

  m.Group(IDC_STATIC, IDS_CALL_SETUP_GROUP);
  // Both languages list the two HSDPA bearers.
  m.List(wcdma::IDC_CALL_TYPE, d.Field(AT(CallMode)),
         {{0, "SRB 3.4 kbps + HSDPA", 0}, {0, "RMC 12.2 kbps + HSPA", 1}});
  m.Label(IDC_STATIC, IDS_CHANNEL_TYPE);
  m.Combo(IDC_CHANNEL_TYPE, d.Field(AT(ChannelConfigType)), {{0, "Fixed Reference Channel", 0}, {0, "CQI", 1}});
  m.Label(IDC_STATIC, IDS_DATARATE);
  m.Combo(IDC_DATARATE, d.Field(AT(PswDatarateMode)),
          {{0, "Symmetric 64kbps", 0}, {0, "Asymmetric 384 kbps DL / 64 kbps UL", 1}});
  // The sub-dialog runs within the main dialog's session, which is how the main OK can check the
  // fields edited there. The model is captured by reference, not copied.
  m.Button(IDC_EXTENDED, IDS_ADD_CHANNEL_CONFIGURATION, 0).onClick = [&extended](dlg::DialogSession& s) {
    s.RunSubDialog(extended);
  };

  // Also filled by position: the four masks stand in the order S-CCPCH, PICH, AICH, repeated call,
  // and the code bindings follow in the same channel order. The masks are plain integers, so a
  // swap would compile and link a box to another channel's bit. The DPCH and HS-SCCH 1 bits are
  // handed over with their own rows below.
  const wcdma::CallSetupFields callFields{d.Field(AT(AttenuationIn)), d.Field(AT(AttenuationOut)),
                                          d.Field(AT(Connector)), d.Field(AT(ExcludeCodeSetting)),
                                          kSccpchCodeDefault, kPichCodeDefault, kAichCodeDefault, kRepeatedCallSetup, d.Field(AT(SccpchCode)),
                                          d.Field(AT(PichCode)), d.Field(AT(AichCode)), d.Field(AT(ManualLevel)),
                                          d.Field(AT(ManualLevelFollows)), d.Field(AT(Autoranging))};
  wcdma::AddAttenuationGroup(m, callFields, attFromTable);

  wcdma::AddOpenLoopBox(m, d.Field(AT(SelectedOpenLoopTests)), kOpenLoopEnabled, openLoop);

  wcdma::AddChannelLevelRows(m, cell, cellFields, callFields);
  // Joins the default bit, the code and the level of one channel in a row. The DPDCH row takes its
  // code from DpchCode, as the block has no separate DPDCH code.
  wcdma::AddSentCodeRow(m, cell, callFields,
                        {"DPDCH:", wcdma::IDC_DPDCH_DEFAULT, wcdma::IDC_DPDCH_CODE, wcdma::IDC_DPDCH_LEVEL,
                         kDpchCodeDefault, d.Field(AT(DpchCode)), cellFields.dpdch});
  wcdma::AddSentCodeRow(m, cell, callFields,
                        {"HS-SCCH 1:", IDC_HSSCCH_DEFAULT, IDC_HSSCCH_CODE, IDC_HSSCCH_LEVEL, kHsScch1CodeDefault,
                         d.Field(AT(HsScch1Code)), cellFields.hsscch1});
  // The HS-PDSCH has a level but no code member in the block, so it gets a row without code or
  // default box.
  wcdma::AddPlainLevelRow(m, cell, "HS-PDSCH (All codes):", IDC_HSPDSCH_LEVEL, cellFields.hspdsch);
  wcdma::AddOffsetAndRunningCell(m, cell, callFields, d.Field(AT(DpcchDpdchOffset)));
  wcdma::AddAdditionalAndAnalyzer(m, callFields, additional);

  // OK closes only while the channels fit the band and the levels the budget, and what the
  // sub-dialogs hold can be sent: a key that will be sent is 16 hexadecimal digits, every
  // hexadecimal field a number within its range.
  m.okGuard = [&cell, module](const dlg::DialogSession& s) -> std::optional<dlg::Refusal> {
    // The first refusal wins, so the cell's channels and levels are reported before anything held
    // in a sub-dialog.
    if (auto refusal = cell.CheckOk(s)) return refusal;
    // Both halves get the same focus id, since the key edits belong to the additional dialog and
    // cannot take the focus here.
    if (auto refusal = CheckKeys(s, module, wcdma::IDC_ADDITIONAL, wcdma::IDC_ADDITIONAL)) return refusal;
    if (auto refusal = CheckHex(s, module, kAdditionalHex, wcdma::IDC_ADDITIONAL)) return refusal;
    // The focus goes to the button that opens the extended settings, where the refused UE identity
    // can be corrected.
    if (auto refusal = CheckHex(s, module, kExtendedHex, IDC_EXTENDED)) return refusal;
    return std::nullopt;
  };
  wcdma::AddOkCancel(m);

  HsdpaParams p = params;
  // The size passed must be that of the whole block, because the bindings reach members up to its
  // end at byte 440.
  if (dlg::RunDialog(m, &p, sizeof p) != kav::IDOK) return;
  // The masks keep only what their boxes edit.
  p.SelectedOpenLoopTests &= 0x1F;
  // Bits above the six known ones are dropped: 0x47 becomes 0x07. The open-loop mask keeps five
  // bits in the same way, so 0x25 becomes 0x05.
  p.ExcludeCodeSetting &= 0x3F;
  // Two lists of the extended settings that showed no entry store their last entry.
  if (p.ForceNackMode < 0 || p.ForceNackMode > 10) p.ForceNackMode = 10;
  // Out-of-range values on either side go to the last entry, so both -1 and 9 become 8, shown as
  // 160. For the forced NACK rate the last entry is 10, shown as 100%.
  if (p.CqiFeedbackCycle < 0 || p.CqiFeedbackCycle > 8) p.CqiFeedbackCycle = 8;
  // The only write to the caller's block, made after the masks and limits have been applied.
  params = p;
}

}  // namespace hsdpaconnect
