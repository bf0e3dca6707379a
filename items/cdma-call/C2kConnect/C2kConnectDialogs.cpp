// The configuration dialogs of "CDMA 2000 Call Setup" as dialog models over its parameter block.
#include "C2kConnectDialogs.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "CdmaCall.h"
#include "CdmaDialogs.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"

namespace c2kconnect {

namespace dlg = kav::dlg;
namespace cdma = kav::cdma;

namespace {

// Labels, groups and pictures share this id, so it cannot be used to address a single one of them.
constexpr int IDC_STATIC = -1;

// Dialog 7011.
constexpr int IDC_BAND = 7000, IDC_LOAD_DEFAULTS = 19000, IDC_SERVICE = 7002, IDC_DIRECTION = 6000;
constexpr int IDC_MAX_TIME = 9031, IDC_ESN_DECIMAL = 27000, IDC_HIDE_ESN = 27001;
constexpr int IDC_RC1 = 7012, IDC_RC2 = 7014, IDC_RC3 = 7023, IDC_RC4 = 7024, IDC_MORE = 19001;
constexpr int IDC_FRAME_RATE = 7013, IDC_SID = 7003, IDC_NID = 7007, IDC_PN_OFFSET = 7011;
constexpr int IDC_PROTOCOL_REVISION = 7015, IDC_MCC = 7022, IDC_FORCE_CALL = 24003, IDC_SUBSCRIBER_ID = 7021;
constexpr int IDC_STANDBY_TEST = 24000, IDC_ACCESS_TEST = 24001, IDC_STAIRWAY_TEST = 24004;
constexpr int IDC_RF_CHANNEL = 7001, IDC_RF_LEVEL = 7006, IDC_FCH = 7004, IDC_FCH_LEVEL = 7016;
constexpr int IDC_FCH_FRAME_OFFSET = 7008, IDC_PILOT_LEVEL = 7017, IDC_SYNC_LEVEL = 7019, IDC_OCNS = 25001;
constexpr int IDC_FREQ_OFFSET = 7020, IDC_AWGN_LEVEL = 7018, IDC_AWGN = 25000;
constexpr int IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010, IDC_CONNECTOR = 11007, IDC_SKIP_POSITIONING = 7025;
constexpr int IDC_USER_INPUT = 24005, IDC_NO_SERVICE_CHECK = 24006, IDC_CONFIGURE = 24002;

// Dialog 9001.
constexpr int IDC_STANDBY_UPPER = 9027, IDC_STANDBY_LOWER = 9028, IDC_ACCESS_UPPER = 9029, IDC_ACCESS_LOWER = 9030;
// Ids need to be unique only within one dialog: 9031 is also the maximum time in dialog 7011 and
// an FCH control in dialog 9002.
constexpr int IDC_NOMINAL = 9031, IDC_INITIAL = 9032, IDC_INCREMENT = 9033, IDC_PROBES = 9034;
constexpr int IDC_SEQUENCES = 9035, IDC_MAX_TRIALS = 9036;

// Dialog 9002: forward and reverse control of each row, per channel (FCH, SCH0, SCH1).
struct TrafficIds {
  // Index 0 of each pair is the forward control and index 1 the reverse one, the same order as in
  // the key tables and in the loops over k.
  int pgen[2], pattern[2], cbf[2], txOn[2], txOff[2], mux[2], frameType[2], enabled;
};
// The zeros stand for controls the fundamental channel does not have: TrafficDialog builds no mux,
// frame type or enable control for it.
constexpr TrafficIds kFchIds = {{19002, 19001}, {9043, 9032}, {19004, 9031}, {9029, 9033}, {9030, 9034}, {0, 0}, {0, 0}, 0};
constexpr TrafficIds kSchIds[2] = {
    {{19008, 19007}, {19006, 9036}, {19005, 9035}, {9037, 9038}, {9039, 9040}, {19023, 19024}, {19013, 19010}, 19014},
    {{19009, 19017}, {19018, 9041}, {19019, 9042}, {9044, 9045}, {9046, 9047}, {19021, 19015}, {19022, 19016}, 19020},
};

// The six pattern keys: FCH, SCH0, SCH1; forward then reverse.
constexpr const char* kPatternKeys[6] = {"FCH Forward Pattern",  "FCH Reverse Pattern",  "SCH0 Forward Pattern",
                                         "SCH0 Reverse Pattern", "SCH1 Forward Pattern", "SCH1 Reverse Pattern"};

// Gives the byte offset of a member inside the working copy. The offset carries no type, so the
// template argument of WorkingField or SetWorkingField has to match the member's declared type.
#define AT(member) static_cast<long>(offsetof(ConnectParams, member))

// What the dialog builders share. The span does not own the field table, so the table has to
// outlive this object.
struct Dialogs {
  kav::ModuleHandle module;
  std::span<const kav::Field> fields;
  bool fromTable;
  // Keys are plain strings that the compiler cannot check against the field table, so renaming a
  // field there means renaming it in the builders too.
  dlg::Binding Field(const char* key) const { return kav::Bind(fields, key); }
};

// This is the position in the list, not the value stored in CallModeIndex. The numbers 0 to 9
// compared in this code follow the order of kOptionTexts.
int Position(const dlg::DialogSession& s) { return s.GetSelection(IDC_SERVICE); }
// Positions 3 to 6 are the speech options 1, 3, 17 and 0x8000.
bool SpeechAt(int position) { return position >= 3 && position <= 6; }

// The operator's changes that follow from the service option: no forced call for messaging, and the tester
// calls for every option but speech.
void FollowServiceOption(dlg::DialogSession& s) {
  // Runs when the dialog opens and again on each change of the option. It changes the settings in
  // one direction: going back to a speech option restores neither the force bit nor the earlier
  // call direction.
  const int position = Position(s);
  if (position == 9) s.SetWorkingField<uint32_t>(AT(SelectedTests), s.WorkingField<uint32_t>(AT(SelectedTests)) & ~kForceCall);
  if (!SpeechAt(position)) s.SetWorkingField<uint32_t>(AT(CallDirection), 1);
}

// Numbers the texts from 0 and stores that index. The order of the texts is thus part of the
// meaning of saved parameters, and a text inserted in the middle would shift the choices already
// stored.
std::vector<dlg::Choice> Texts(const std::vector<std::string>& texts) {
  std::vector<dlg::Choice> choices;
  for (size_t i = 0; i < texts.size(); ++i) choices.push_back({0, texts[i], static_cast<int32_t>(i)});
  return choices;
}

// Edits the same working copy as the main dialog, which opens it through its configure button.
// Values confirmed here are still dropped when the main dialog is cancelled.
dlg::DialogModel LimitsDialog(const Dialogs& d) {
  dlg::DialogModel m(d.module, IDD_LIMITS, IDD_LIMITS);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  m.Group(IDC_STATIC, IDS_GROUP_STANDBY);
  m.Label(IDC_STATIC, IDS_UPPER_LIMIT);
  m.Double(IDC_STANDBY_UPPER, d.Field("Standby Power Upper Limit"));
  m.Label(IDC_STATIC, IDS_LOWER_LIMIT);
  m.Double(IDC_STANDBY_LOWER, d.Field("Standby Power Lower Limit"));
  m.Group(IDC_STATIC, IDS_GROUP_ACCESS);
  m.Label(IDC_STATIC, IDS_UPPER_LIMIT);
  m.Double(IDC_ACCESS_UPPER, d.Field("Access Probe Power Upper Limit"));
  m.Label(IDC_STATIC, IDS_LOWER_LIMIT);
  m.Double(IDC_ACCESS_LOWER, d.Field("Access Probe Power Lower Limit"));
  m.Group(IDC_STATIC, IDS_STAIRWAY_TEST);
  m.Label(IDC_STATIC, IDS_NOMINAL_OFFSET);
  // The bounds -8 to 7 are those of a signed 4-bit number, and the initial offset below, with -16
  // to 15, has those of a signed 5-bit number.
  m.Int(IDC_NOMINAL, d.Field("ACC Nominal Offset"), -8, 7);
  m.Label(IDC_STATIC, IDS_INITIAL_OFFSET);
  m.Int(IDC_INITIAL, d.Field("ACC Initial Offset"), -16, 15);
  m.Label(IDC_STATIC, IDS_PROBE_INCREMENT);
  m.Int(IDC_INCREMENT, d.Field("ACC Probe Increment"), 0, 7);
  m.Label(IDC_STATIC, IDS_PROBES_PER_SEQUENCE);
  // A 0 here or in the sequences per attempt makes the number of readings 0, and the run then
  // records no stairway.
  m.Int(IDC_PROBES, d.Field("ACC Probes Per Sequence"), 0, 15);
  m.Label(IDC_STATIC, IDS_SEQUENCES_PER_ATTEMPT);
  m.Int(IDC_SEQUENCES, d.Field("ACC Sequences Per Attempt"), 0, 15);
  m.Label(IDC_STATIC, IDS_MAX_TRIALS);
  m.Int(IDC_MAX_TRIALS, d.Field("ACC Maximum NAN Results"), 0, 30);
  // Only OK: closing the dialog otherwise keeps what it opened with.
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  return m;
}

// One row of the traffic dialog: a label, the forward and the reverse control side by side.
struct Row {
  dlg::DialogModel& m;
  // Number of the current row. It keeps counting across the groups: the FCH part takes rows 1 to
  // 6, SCH0 7 to 14 and SCH1 15 to 22.
  int y = 0;
  // Starts a new row, so it has to come before the Place calls for the controls of that row.
  void Label(int textId, const char* text = "") {
    y += 1;
    m.Label(IDC_STATIC, textId, text).y = y;
  }
  // Puts the control on the row of the last label and hands it back, so that the caller can chain
  // an enabled rule onto it.
  dlg::Control& Place(dlg::Control& c) {
    c.y = y;
    return c;
  }
};

// Builds the FCH group first and then the same block twice for SCH0 and SCH1, whose field keys are
// put together from the channel number and the side. The SCH controls follow the enable box of
// their channel, while the FCH ones carry no such rule.
dlg::DialogModel TrafficDialog(const Dialogs& d) {
  dlg::DialogModel m(d.module, IDD_ADDITIONAL, IDD_ADDITIONAL);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  const std::vector<dlg::Choice> generation = {{0, "Random", 0}, {0, "Fixed", 1}};
  const std::vector<dlg::Choice> frameTypes = {{0, "Rate 1", 0}, {0, "Rate 2", 1}};
  Row row{m};
  const char* const sides[2] = {"Forward", "Reverse"};
  // The empty label opens a row of its own, on which the two column titles then stand.
  auto heading = [&]() {
    row.Label(0);
    for (const char* side : sides) row.Place(m.Label(IDC_STATIC, 0, side));
  };
  // A pattern is one byte, shown as two hexadecimal digits.
  auto pattern = [&](int id, int index) -> dlg::Control& {
    // The limit 0xFF keeps the value within its byte, and the format pads to two digits: a stored
    // 165 shows as A5 and a stored 5 as 05.
    dlg::Control& c = m.Hex(id, d.Field(kPatternKeys[index]), 2, 0xFF);
    c.format = "%02X";
    c.emptyKeeps = true;  // a text that reads as no number leaves the byte as it was
    return c;
  };
  m.Group(IDC_STATIC, IDS_GROUP_FCH_CONF);
  heading();
  const char* const fchKeys[5][2] = {
      {"FCH Forward Pattern Generation", "FCH Reverse Pattern Generation"},
      {"FCH Forward Pattern", "FCH Reverse Pattern"},
      {"FCH Forward Circular Buffer Frames", "FCH Reverse Circular Buffer Frames"},
      {"FCH Forward TX On Period", "FCH Reverse TX On Period"},
      {"FCH Forward TX Off Period", "FCH Reverse TX Off Period"},
  };
  row.Label(0, "Pattern Generation:");
  for (int k = 0; k < 2; ++k) row.Place(m.Combo(kFchIds.pgen[k], d.Field(fchKeys[0][k]), generation));
  row.Label(0, "Pattern:");
  for (int k = 0; k < 2; ++k) row.Place(pattern(kFchIds.pattern[k], k));
  row.Label(IDS_CBF);
  // The lower bound is 1 here, while the on and off periods below accept 0.
  for (int k = 0; k < 2; ++k) row.Place(m.Int(kFchIds.cbf[k], d.Field(fchKeys[2][k]), 1, 255));
  row.Label(IDS_TX_ON);
  for (int k = 0; k < 2; ++k) row.Place(m.Int(kFchIds.txOn[k], d.Field(fchKeys[3][k]), 0, 255));
  row.Label(IDS_TX_OFF);
  for (int k = 0; k < 2; ++k) row.Place(m.Int(kFchIds.txOff[k], d.Field(fchKeys[4][k]), 0, 255));

  const int groups[2] = {IDS_CDMA_SCH0_GROUP, IDS_CDMA_SCH1_GROUP};
  // Collects the four mux list ids for the onInit handler, which takes a copy because it runs
  // after this function has returned.
  std::vector<int> muxLists;
  for (int n = 0; n < 2; ++n) {
    const TrafficIds& ids = kSchIds[n];
    const std::string sch = "SCH" + std::to_string(n);
    // For n = 1, side 1 and "TX On Period" this gives "SCH1 Reverse TX On Period".
    auto key = [&](int side, const char* what) { return sch + (side == 0 ? " Forward " : " Reverse ") + what; };
    // One flag, the forward enable, governs both sides of the channel. Only its offset goes into
    // the rule below, so the rule needs neither d nor the key string later on.
    const long enable = d.Field((sch + " Forward Enable").c_str()).offset;
    // Reads the working copy each time it is asked, so ticking the box frees the channel's
    // controls while the dialog is still open.
    const auto on = [enable](const dlg::DialogSession& s) { return s.WorkingField<uint8_t>(enable) != 0; };
    m.Group(IDC_STATIC, groups[n]);
    heading();
    row.Label(0, "MuxPDUs / Layer:");
    for (int k = 0; k < 2; ++k) {
      row.Place(cdma::MuxPduList(m, ids.mux[k], d.Field(key(k, "Mux PDUs").c_str()))).enabled = on;
      muxLists.push_back(ids.mux[k]);
    }
    row.Label(IDS_CDMA_FRAME_TYPE);
    for (int k = 0; k < 2; ++k)
      row.Place(m.Combo(ids.frameType[k], d.Field(key(k, "Frame Type").c_str()), frameTypes)).enabled = on;
    row.Label(IDS_SCH_PGEN);
    for (int k = 0; k < 2; ++k)
      row.Place(m.Combo(ids.pgen[k], d.Field(key(k, "Pattern Generation").c_str()), generation)).enabled = on;
    row.Label(IDS_SCH_PATTERN);
    // The index skips the two FCH keys and then two per channel: SCH1 reverse is 2 + 2 * 1 + 1 =
    // 5, the last entry of kPatternKeys.
    for (int k = 0; k < 2; ++k) row.Place(pattern(ids.pattern[k], 2 + 2 * n + k)).enabled = on;
    row.Label(IDS_CBF);
    for (int k = 0; k < 2; ++k)
      row.Place(m.Int(ids.cbf[k], d.Field(key(k, "Circular Buffer Frames").c_str()), 1, 255)).enabled = on;
    row.Label(IDS_TX_ON);
    for (int k = 0; k < 2; ++k)
      row.Place(m.Int(ids.txOn[k], d.Field(key(k, "TX On Period").c_str()), 0, 255)).enabled = on;
    row.Label(IDS_TX_OFF);
    for (int k = 0; k < 2; ++k)
      row.Place(m.Int(ids.txOff[k], d.Field(key(k, "TX Off Period").c_str()), 0, 255)).enabled = on;
    // The box itself gets no enabled rule, since a channel that is switched off could otherwise
    // not be switched on again.
    m.Check(ids.enabled, IDS_CDMA_ENABLED, d.Field((sch + " Forward Enable").c_str()));
  }
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  // Handles a stored count that is not in the list: a reverse count of 3 opens on the last entry,
  // position 3, and confirming then stores that entry's value, 8.
  m.onInit = [muxLists](dlg::DialogSession& s) { cdma::SelectLastWhenUnset(s, muxLists); };
  return m;
}

// The click handlers keep references to the three sub-dialog models, so these must live until the
// dialog built here has been closed.
dlg::DialogModel CallSetupDialog(const Dialogs& d, const dlg::DialogModel& limits, const dlg::DialogModel& traffic,
                                 const dlg::DialogModel& tcpip) {
  dlg::DialogModel m(d.module, IDD_CALL_SETUP, IDD_CALL_SETUP);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  m.Group(IDC_STATIC, IDS_GROUP_NETWORK);
  m.Combo(IDC_BAND, d.Field("Band Class Index"), cdma::BandChoices());
  m.Button(IDC_LOAD_DEFAULTS, IDS_LOAD_DEFAULTS, 0).onClick = [](dlg::DialogSession& s) {
    // Choosing a band changes neither channel nor SID until this button is clicked. Band position
    // 6, for example, fills in channel 243 and SID 98. Without a band the fields stay as they are.
    if (const cdma::Band* band = cdma::BandAt(s.GetSelection(IDC_BAND))) {
      s.SetWorkingField<uint32_t>(AT(SID), band->defaultSid);
      s.SetWorkingField<uint32_t>(AT(RFChannel), band->defaultChannel);
    }
  };

  m.Group(IDC_STATIC, IDS_GROUP_CALL_MODE);
  // The order has to agree with ServiceOptionAtPosition and with the position numbers used in
  // SpeechAt, FollowServiceOption and the shownFor lists. Moving a text means changing all of
  // them.
  static const char* const kOptionTexts[cdma::kServiceOptionCount] = {
      "Test Loopback Service Option 2", "Test Loopback Service Option 9", "Test Loopback Service Option 55",
      "Speech Service Option 1",        "Speech Service Option 3",        "Speech Service Option 17",
      "Speech Service Option 0x8000",   "Test Data Service Option 32",    "Packet Data Service Option 33",
      "Messaging (WMT) Service Option 6"};
  std::vector<dlg::Choice> options;
  // The list's positions differ from the stored values: each entry stores its option's value.
  for (int position = 0; position < cdma::kServiceOptionCount; ++position)
    options.push_back({0, kOptionTexts[position], cdma::ServiceOptionAtPosition(position)});
  m.Combo(IDC_SERVICE, d.Field("Call Mode Index"), options).onChange = FollowServiceOption;
  m.Radio(IDC_DIRECTION, d.Field("Call Direction"), {{IDS_FROM_MOBILE, {}, 0}, {IDS_FROM_TESTER, {}, 1}}).enabled =
      [](const dlg::DialogSession& s) { return SpeechAt(Position(s)); };
  m.Label(IDC_STATIC, IDS_MAX_TIME);
  m.UInt(IDC_MAX_TIME, d.Field("Maximum Time"));
  m.Check(IDC_ESN_DECIMAL, IDS_ESN_DECIMAL, d.Field("ESN Conversion"));
  // Several boxes are bound to the same word and differ only in their mask, so each one changes
  // its own bit of "Selected Tests".
  m.Bit(IDC_HIDE_ESN, IDS_HIDE_ESN, d.Field("Selected Tests"), kHideEsn);

  m.Group(IDC_STATIC, IDS_GROUP_RC);
  // Makes a rule that holds while the chosen position is in the given list. The four lists below
  // cover positions 0 to 9 once each, so exactly one radio configuration list shows for each
  // option: position 5, speech option 17, shows Type2. A new option has to be added to one of
  // them.
  const auto shownFor = [](std::vector<int> positions) {
    return [positions](const dlg::DialogSession& s) {
      for (int p : positions)
        if (Position(s) == p) return true;
      return false;
    };
  };
  // Four lists in one place: the one of the chosen option's table is shown.
  m.Combo(IDC_RC1, d.Field("Radio Config Type1"), Texts(cdma::RcTexts(cdma::RcTable::Type1))).visible =
      shownFor({0, 2, 3, 4});
  m.Combo(IDC_RC2, d.Field("Radio Config Type2"), Texts(cdma::RcTexts(cdma::RcTable::Type2))).visible =
      shownFor({1, 5, 6});
  m.Combo(IDC_RC3, d.Field("Radio Config Type3"), Texts(cdma::RcTexts(cdma::RcTable::Type3))).visible =
      shownFor({7, 8});
  m.Combo(IDC_RC4, d.Field("Radio Config Type4"), Texts(cdma::RcTexts(cdma::RcTable::Type4))).visible =
      shownFor({9});
  dlg::Control& more = m.Button(IDC_MORE, IDS_MORE_FCH_SCH, 0);
  more.enabled = shownFor({7, 8});
  more.onClick = [&traffic, &tcpip](dlg::DialogSession& s) {
    // Option 32 at position 7 opens the test data settings and option 33 at position 8 the packet
    // data ones. The button is enabled for just these two.
    if (Position(s) == 7) s.RunSubDialog(traffic);
    else if (Position(s) == 8) s.RunSubDialog(tcpip);
  };

  m.Group(IDC_STATIC, IDS_GROUP_FRAME_RATE);
  m.Combo(IDC_FRAME_RATE, d.Field("Frame Rate"),
          {{0, "Full Rate", 0}, {0, "Half Rate", 1}, {0, "Quarter Rate", 2}, {0, "Eighth Rate", 3}});

  m.Group(IDC_STATIC, 0, "Parameter");
  m.Label(IDC_STATIC, 0, "SID:");
  m.UInt(IDC_SID, d.Field("SID"), 0, 32767);
  m.Label(IDC_STATIC, 0, "NID:");
  m.UInt(IDC_NID, d.Field("NID"), 0, 65535);
  m.Label(IDC_STATIC, 0, "PN Offset:");
  m.UInt(IDC_PN_OFFSET, d.Field("PN Offset"), 0, 511);
  m.Label(IDC_STATIC, IDS_PROTOCOL_REVISION);
  m.Int(IDC_PROTOCOL_REVISION, d.Field("Protocol Revision"), 1, 6);
  m.Label(IDC_STATIC, 0, "MCC:");
  m.UInt(IDC_MCC, d.Field("MCC"), 0, 999);
  m.Bit(IDC_FORCE_CALL, IDS_FORCE_CALL, d.Field("Selected Tests"), kForceCall);
  m.Text(IDC_SUBSCRIBER_ID, d.Field("Use Subscriber Id"));

  m.Group(IDC_STATIC, 0, "Tests");
  m.Bit(IDC_STANDBY_TEST, IDS_STANDBY_TEST, d.Field("Selected Tests"), kStandbyPower);
  m.Bit(IDC_ACCESS_TEST, IDS_ACCESS_TEST, d.Field("Selected Tests"), kAccessProbePower);
  m.Bit(IDC_STAIRWAY_TEST, IDS_STAIRWAY_TEST, d.Field("Selected Tests"), kStairway);

  m.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL_LABEL);
  // A value outside the range, such as 0, is refused on OK and the dialog stays open.
  m.UInt(IDC_RF_CHANNEL, d.Field("RF Channel"), 1, 2047);
  m.Label(IDC_STATIC, IDS_LEVEL_DBM);
  m.Double(IDC_RF_LEVEL, d.Field("RF Level"));
  m.Group(IDC_STATIC, 0, "Fundamantal Channel (FCH)");
  m.Label(IDC_STATIC, IDS_CHANNEL);
  m.UInt(IDC_FCH, d.Field("FCH"));
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_FCH_LEVEL, d.Field("FCH Level"));
  m.Label(IDC_STATIC, 0, "Frame Offset:");
  m.UInt(IDC_FCH_FRAME_OFFSET, d.Field("FCH Frame Offset"), 0, 15);
  m.Group(IDC_STATIC, 0, "Pilot Channel");
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_PILOT_LEVEL, d.Field("Pilot Level"));
  m.Group(IDC_STATIC, 0, "Sync Channel");
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_SYNC_LEVEL, d.Field("Sync Level"));
  m.Group(IDC_STATIC, 0, "OCNS");
  m.Check(IDC_OCNS, IDS_OCNS_ACTIVE, d.Field("OCNS Active"));
  m.Group(IDC_STATIC, IDS_GROUP_IMPAIRMENTS);
  m.Label(IDC_STATIC, IDS_FREQ_OFFSET);
  m.Double(IDC_FREQ_OFFSET, d.Field("Frequency Offset"));
  m.Label(IDC_STATIC, IDS_AWGN_LEVEL);
  m.Double(IDC_AWGN_LEVEL, d.Field("AWGN Level"));
  m.Check(IDC_AWGN, IDS_AWGN_ACTIVE, d.Field("AWGN Active"));

  // With the path loss from the phone table the edits only show the values; the positioning choice applies.
  const bool fromTable = d.fromTable;
  const auto own = [fromTable](const dlg::DialogSession&) { return !fromTable; };
  m.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  m.Label(IDC_STATIC, IDS_ATT_IN);
  m.Double(IDC_ATT_IN, d.Field("Attenuation In")).enabled = own;
  m.Label(IDC_STATIC, IDS_ATT_OUT);
  m.Double(IDC_ATT_OUT, d.Field("Attenuation Out")).enabled = own;
  m.Label(IDC_STATIC, IDS_CONNECTOR);
  m.Radio(IDC_CONNECTOR, d.Field("Connector"), {{0, "RF1", 0}, {0, "RF2", 1}});
  m.Check(IDC_SKIP_POSITIONING, IDS_SKIP_POSITIONING, d.Field("Skip Positioning Dialog")).enabled =
      [fromTable](const dlg::DialogSession&) { return fromTable; };
  m.Check(IDC_USER_INPUT, IDS_USER_INPUT, d.Field("User Input Active"));
  m.Bit(IDC_NO_SERVICE_CHECK, IDS_NO_SERVICE_CHECK, d.Field("Selected Tests"), kNoServiceCheck);
  m.Button(IDC_CONFIGURE, IDS_CONFIGURE, 0).onClick = [&limits](dlg::DialogSession& s) { s.RunSubDialog(limits); };
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CDMA_CANCEL, kav::IDCANCEL);
  // Applies the option's rules to the loaded block as well: a loopback option stored with
  // direction 0 opens showing the tester as caller. The correction reaches the stored parameters
  // only with OK.
  m.onInit = FollowServiceOption;
  // The identity goes between quotes into a command when the call is forced: digits only then. Unforced it is only
  // kept, whatever it holds, but never with what would break a quoted command open once forcing is chosen.
  const kav::ModuleHandle module = d.module;
  // Runs on OK; a returned refusal gives the message and the control it concerns, and nullopt lets
  // the dialog end. Forced, "12AB" fails the digit check. Unforced it passes both checks, while
  // "12;3" is stopped by the second one.
  m.okGuard = [module](const dlg::DialogSession& s) -> std::optional<dlg::Refusal> {
    // The cast holds because RunConfiguration hands RunDialog a ConnectParams as the working
    // block, so this model must not be run over another block type.
    const auto* p = reinterpret_cast<const ConnectParams*>(s.Working());
    const std::string id = kav::FieldText(p->UseSubscriberId);
    if ((p->SelectedTests & kForceCall) != 0 && !cdma::IsDigitText(id))
      return dlg::Refusal{kav::LoadString(module, IDS_BAD_SUBSCRIBER_ID), IDC_SUBSCRIBER_ID};
    if (!kav::IsSendableText(id))
      return dlg::Refusal{kav::LoadString(module, IDS_UNSENDABLE_SUBSCRIBER_ID), IDC_SUBSCRIBER_ID};
    return std::nullopt;
  };
  return m;
}

}  // namespace

// Builds the sub-dialogs before the main dialog that refers to them, and keeps all four models as
// locals until RunDialog has returned.
void RunConfiguration(kav::ModuleHandle module, std::span<const kav::Field> fields, ConnectParams& params,
                      bool fromTable) {
  const Dialogs d{module, fields, fromTable};
  const dlg::DialogModel limits = LimitsDialog(d);
  const dlg::DialogModel traffic = TrafficDialog(d);
  const dlg::DialogModel tcpip = cdma::TcpIpDialog(module, fields);
  const dlg::DialogModel main = CallSetupDialog(d, limits, traffic, tcpip);
  // The dialogs write into this copy, so leaving the main dialog by anything but OK returns with
  // params untouched, including what a sub-dialog had already confirmed.
  ConnectParams working = params;
  if (dlg::RunDialog(main, &working, sizeof working) != kav::IDOK) return;
  // The word is made of the six boxes alone.
  working.SelectedTests &=
      kStandbyPower | kAccessProbePower | kForceCall | kStairway | kNoServiceCheck | kHideEsn;
  params = working;
}

}  // namespace c2kconnect
