// "CDMAone Call Setup": chooses the IS-95 signalling group of the network, configures the cell, waits for the phone's synchronisation, reads its identity, measures its standby and access probe powers and sets up the call.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CdmaCall.h"
#include "CdmaCallItem.h"
#include "CdmaConnectBlocks.h"
#include "CdmaDialogs.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

namespace cdma = kav::cdma;
namespace dlg = kav::dlg;
using namespace cdmaconnect;

// The item runs as numbered steps: ExecuteTest queues the commands of Link->StepNumber,
// EvaluateResult reads the answers under the same number, DemoResult fills in fixed results
// instead, and DisplayResult prints from the stored blocks. Step 0 has to come first, because it
// checks the network index, selects the signalling group and sets AlreadyInSynchronization, which
// decides in later steps what is sent. Steps 6 and 10 are waits that query the signalling state
// until it fits or a time limit passes. Their start times are kept in syncWaitStart_ and in the
// measurement block.
constexpr long kPictureSwitchOn = 1, kPictureOriginate = 2, kPictureAnswer = 3;
// Both waits hand this delay to PollAgain. A time limit is noticed only at a poll, so a wait can
// end slightly after it.
constexpr int kPollMs = 100;
// "Maximum Time" (30 s by default, 0 accepted) is the call's: a phone being switched on takes longer to
// synchronise, so the synchronisation wait is never shorter than this.
constexpr double kSyncWaitFloorS = 300.0;

// Dialog controls.
constexpr int IDC_STATIC = -1;
// IDC_CALL_MODE is more than layout: FollowCallMode and the enabling of the direction buttons read
// the selection through it.
constexpr int IDC_NETWORK = 7000, IDC_CALL_MODE = 7002, IDC_DIRECTION = 6000, IDC_ESN_DECIMAL = 27000;
constexpr int IDC_FRAME_RATE = 7012, IDC_SID = 7003, IDC_NID = 7007, IDC_FRAME_OFFSET = 7008, IDC_PN_OFFSET = 7011;
constexpr int IDC_RF_CHANNEL = 7001, IDC_RF_LEVEL = 7006, IDC_TRAFFIC = 7004, IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010;
constexpr int IDC_CONNECTOR = 11007, IDC_STANDBY_TEST = 24000, IDC_ACCESS_TEST = 24001, IDC_USER_INPUT = 24005;
constexpr int IDC_CONFIGURE = 24002;
constexpr int IDC_STANDBY_UPPER = 9027, IDC_STANDBY_LOWER = 9028, IDC_ACCESS_UPPER = 9029, IDC_ACCESS_LOWER = 9030;
constexpr int IDC_MAX_TIME = 9031;

// Every read takes 0 for a missing key.
const kav::Field kParamFields[] = {
    KAV_FIELD(ConnectParams, NetworkIndex, "Network Index", 0),
    KAV_FIELD(ConnectParams, CallModeIndex, "Call Mode Index", 0),
    KAV_FIELD(ConnectParams, FrameRate, "Frame Rate", 0),
    KAV_LONG(ConnectParams, CallDirection, "Call Direction", 1),
    KAV_LONG(ConnectParams, NID, "NID", 1),
    KAV_LONG(ConnectParams, SID, "SID", 1),
    KAV_LONG(ConnectParams, PNOffset, "PN Offset", 0),
    KAV_LONG(ConnectParams, FrameOffset, "Frame Offset", 0),
    KAV_LONG(ConnectParams, RFChannel, "RF Channel", 283),
    KAV_FIELD(ConnectParams, RFLevel, "RF Level", -70.0),
    KAV_LONG(ConnectParams, TrafficChannel, "Traffic Channel", 8),
    KAV_FIELD(ConnectParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(ConnectParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(ConnectParams, AccessProbePowerLowerLimit, "Access Probe Power Lower Limit", -61.0),
    KAV_FIELD(ConnectParams, AccessProbePowerUpperLimit, "Access Probe Power Upper Limit", 10.0),
    KAV_FIELD(ConnectParams, StandbyPowerLowerLimit, "Standby Power Lower Limit", -90.0),
    KAV_FIELD(ConnectParams, StandbyPowerUpperLimit, "Standby Power Upper Limit", -61.0),
    KAV_LONG(ConnectParams, SelectedTests, "Selected Tests", 0),
    KAV_LONG(ConnectParams, MaximumTime, "Maximum Time", 30),
    KAV_FIELD(ConnectParams, Connector, "Connector", 1),
    KAV_FLAG(ConnectParams, ESNConversion, "ESN Conversion", false),
    KAV_FLAG(ConnectParams, UserInputActive, "User Input Active", false),
    KAV_FLAG(ConnectParams, AlreadyInSynchronization, "Already in Synchronization", false).Keep(),  // set by the run
};
// The build stops when a row is added or dropped without changing this number. The dialogs look
// rows up by their key text, so a key renamed in the table has to be renamed in the Bind calls as
// well.
static_assert(std::size(kParamFields) == 23);

// "Call Starting Time" is a tick count taken in step 9, so it has a meaning only for the run that
// took it.
const kav::Field kMeasFields[] = {
    KAV_FIELD(ConnectMeas, AccessProbePower, "Access Probe Power", 0),
    KAV_FLAG(ConnectMeas, AccessProbePowerPassed, "Access Probe Power Passed", false),
    KAV_FLAG(ConnectMeas, AccessProbePowerExecuted, "Access Probe Power Executed", false),
    KAV_FIELD(ConnectMeas, StandbyPower, "Standby Power", 0),
    KAV_FLAG(ConnectMeas, StandbyPowerPassed, "Standby Power Passed", false),
    KAV_FLAG(ConnectMeas, StandbyPowerExecuted, "Standby Power Executed", false),
    KAV_FLAG(ConnectMeas, CallTestPassed, "Call Test Passed", false),
    KAV_FLAG(ConnectMeas, CallTestExecuted, "Call Test Executed", false),
    KAV_TEXT(ConnectMeas, SubscriberType, "Subscriber Type", nullptr),
    KAV_TEXT(ConnectMeas, SubscriberId, "Subscriber Id", nullptr),
    KAV_TEXT(ConnectMeas, SerialNumber, "Serial Number", nullptr),
    KAV_FIELD(ConnectMeas, PowerClass, "Power Class", 0),
    KAV_FIELD(ConnectMeas, MSProtocolRevision, "MS Protocol Revision", 0),
    KAV_LONG(ConnectMeas, CallStartingTime, "Call Starting Time", 0),
};
static_assert(std::size(kMeasFields) == 14);

// The networks in list order: the tester's standard word, and whether the PCS group serves it.
struct Network {
  // Sent as it stands in CONF:NST.
  const char* word;
  // Picks the group for a new connection, and has to agree with the group in use when a running
  // connection is kept.
  bool pcs;
};
// The stored network index selects the row, and the dialog and report take their text from
// IDS_NETWORK_FIRST plus the same index, so the rows and those strings must stay in one order.
// Index 4, for example, sends "UP08" and needs the PCS group, while indexes 0 to 3 need the cell
// group.
constexpr Network kNetworks[kNetworkCount] = {{"U95", false},  {"J95", false},  {"JT53", false}, {"C95", false},
                                              {"UP08", true}, {"UP95", true}, {"KP08", true},  {"KP95", true}};
// Indexed by the stored call mode, in the order of the dialog's list: 3 sends "VL8E" and 4 sends
// "VL13". VoiceLoopback relies on the two test loopbacks standing first.
constexpr const char* kCallModeWords[kCallModeCount] = {"DL8", "DL13", "VL8", "VL8E", "VL13"};
// The report's call-mode texts: the table holds the 13k voice loopback before the enhanced 8k one.
constexpr int kCallModeTexts[kCallModeCount] = {IDS_MODE_FIRST, IDS_MODE_FIRST + 1, IDS_MODE_FIRST + 2,
                                                IDS_MODE_FIRST + 4, IDS_MODE_FIRST + 3};
// The order has to match the frame rate list of the dialog and the report strings that start at
// IDS_FULL_RATE.
constexpr const char* kFrameRateWords[kFrameRateCount] = {"FULL", "HALF", "QUAR", "EIGH"};

// Gives null for an index outside the list. ChooseGroup stops the item on null, which is why Cell
// can use the result without testing it.
const Network* NetworkAt(int index) { return index >= 0 && index < kNetworkCount ? &kNetworks[index] : nullptr; }
// True when at least one of the given bits is set, so passing both masks asks whether either power
// test is wanted.
bool Selected(const ConnectParams& p, uint32_t bits) { return (p.SelectedTests & bits) != 0; }
// Modes 2, 3 and 4 are the voice loopbacks. An index outside the list, such as -1 or 5, gives
// false and is handled like a test loopback.
bool VoiceLoopback(int callMode) { return callMode >= 2 && callMode < kCallModeCount; }

// The fields are bound by key to the same parameter table as the main dialog, which opens this one
// as its sub-dialog.
dlg::DialogModel LimitsDialog(kav::ModuleHandle module) {
  const auto field = [](const char* key) { return kav::Bind(kParamFields, key); };
  dlg::DialogModel m(module, IDD_LIMITS, IDD_LIMITS);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  m.Group(IDC_STATIC, IDS_GROUP_STANDBY);
  m.Label(IDC_STATIC, IDS_UPPER_LIMIT);
  m.Double(IDC_STANDBY_UPPER, field("Standby Power Upper Limit"));
  m.Label(IDC_STATIC, IDS_LOWER_LIMIT);
  m.Double(IDC_STANDBY_LOWER, field("Standby Power Lower Limit"));
  m.Group(IDC_STATIC, IDS_GROUP_ACCESS);
  m.Label(IDC_STATIC, IDS_UPPER_LIMIT);
  m.Double(IDC_ACCESS_UPPER, field("Access Probe Power Upper Limit"));
  m.Label(IDC_STATIC, IDS_LOWER_LIMIT);
  m.Double(IDC_ACCESS_LOWER, field("Access Probe Power Lower Limit"));
  m.Group(IDC_STATIC, IDS_GROUP_CALL_SETUP);
  m.Label(IDC_STATIC, IDS_MAX_TIME);
  m.UInt(IDC_MAX_TIME, field("Maximum Time"));
  // Only OK: closing the dialog otherwise keeps what it opened with.
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  return m;
}

// A test loopback is always called by the tester: the direction follows the call mode.
void FollowCallMode(dlg::DialogSession& s) {
  // This only ever forces direction 1 and never restores an earlier choice: with a voice loopback
  // and direction 0, picking "Test Loopback 8k" sets 1, and going back to a voice loopback leaves
  // it at 1.
  if (!VoiceLoopback(s.GetSelection(IDC_CALL_MODE)))
    s.SetWorkingField<uint32_t>(kav::Bind(kParamFields, "Call Direction").offset, 1);
}

// The click handler of the configure button holds a reference to the limits model, not a copy, so
// that model must live as long as the returned one is in use.
dlg::DialogModel CallSetupDialog(kav::ModuleHandle module, const dlg::DialogModel& limits) {
  const auto field = [](const char* key) { return kav::Bind(kParamFields, key); };
  dlg::DialogModel m(module, IDD_CALL_SETUP, IDD_CALL_SETUP);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  m.Group(IDC_STATIC, IDS_GROUP_NETWORK);
  std::vector<dlg::Choice> networks;
  // The loop counter serves as string offset and as stored value, so both follow the row order of
  // kNetworks.
  for (int i = 0; i < kNetworkCount; ++i) networks.push_back({IDS_NETWORK_FIRST + i, {}, i});
  m.Combo(IDC_NETWORK, field("Network Index"), networks);
  m.Group(IDC_STATIC, IDS_GROUP_CALL_MODE);
  // The third number of each entry is what is stored, and it indexes kCallModeWords. The report
  // strings have another order, which kCallModeTexts evens out.
  m.Combo(IDC_CALL_MODE, field("Call Mode Index"),
          {{0, "Test Loopback 8k", 0},
           {0, "Test Loopback 13k", 1},
           {0, "Voice Loopback 8k Basic", 2},
           {0, "Voice Loopback 8k Enhanced", 3},
           {0, "Voice Loopback 13k", 4}})
      .onChange = FollowCallMode;
  // The buttons can be used only for voice loopbacks, because FollowCallMode fixes the direction
  // for the others.
  m.Radio(IDC_DIRECTION, field("Call Direction"), {{IDS_FROM_MOBILE, {}, 0}, {IDS_FROM_TESTER, {}, 1}}).enabled =
      [](const dlg::DialogSession& s) { return VoiceLoopback(s.GetSelection(IDC_CALL_MODE)); };
  m.Check(IDC_ESN_DECIMAL, IDS_ESN_DECIMAL, field("ESN Conversion"));
  m.Group(IDC_STATIC, IDS_GROUP_FRAME_RATE);
  m.Combo(IDC_FRAME_RATE, field("Frame Rate"),
          {{0, "Full Rate", 0}, {0, "Half Rate", 1}, {0, "Quarter Rate", 2}, {0, "Eighth Rate", 3}});
  m.Group(IDC_STATIC, IDS_GROUP_PARAMETER);
  m.Label(IDC_STATIC, 0, "SID:");
  m.UInt(IDC_SID, field("SID"), 1, 32767);
  m.Label(IDC_STATIC, 0, "NID:");
  m.UInt(IDC_NID, field("NID"), 0, 65535);
  m.Label(IDC_STATIC, 0, "Frame Offset:");
  m.UInt(IDC_FRAME_OFFSET, field("Frame Offset"), 0, 15);
  m.Label(IDC_STATIC, 0, "PN Offset:");
  m.UInt(IDC_PN_OFFSET, field("PN Offset"), 0, 511);
  m.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL_LABEL);
  m.UInt(IDC_RF_CHANNEL, field("RF Channel"), 1, 2047);
  m.Label(IDC_STATIC, IDS_LEVEL);
  m.Double(IDC_RF_LEVEL, field("RF Level"));
  m.Group(IDC_STATIC, IDS_GROUP_TRAFFIC);
  m.Label(IDC_STATIC, IDS_CHANNEL);
  m.UInt(IDC_TRAFFIC, field("Traffic Channel"), 2, 63);
  m.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  m.Label(IDC_STATIC, IDS_ATT_IN);
  m.Double(IDC_ATT_IN, field("Attenuation In"));
  m.Label(IDC_STATIC, IDS_ATT_OUT);
  m.Double(IDC_ATT_OUT, field("Attenuation Out"));
  m.Label(IDC_STATIC, IDS_CONNECTOR);
  m.Radio(IDC_CONNECTOR, field("Connector"), {{0, "RF1", 0}, {0, "RF2", 1}});
  m.Group(IDC_STATIC, IDS_GROUP_TESTS);
  // This box and the next each edit one bit of the same word.
  m.Bit(IDC_STANDBY_TEST, IDS_STANDBY_TEST, field("Selected Tests"), kStandbyPower);
  m.Bit(IDC_ACCESS_TEST, IDS_ACCESS_TEST, field("Selected Tests"), kAccessProbePower);
  m.Check(IDC_USER_INPUT, IDS_USER_INPUT, field("User Input Active"));
  m.Button(IDC_CONFIGURE, IDS_CONFIGURE, 0).onClick = [&limits](dlg::DialogSession& s) { s.RunSubDialog(limits); };
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CDMA_CANCEL, kav::IDCANCEL);
  // Applying the rule at opening also corrects a stored test loopback with direction 0 when the
  // user never touches the call mode list.
  m.onInit = FollowCallMode;
  // The word is made of the two test boxes alone.
  m.onOk = [](dlg::DialogSession& s) {
    const long at = kav::Bind(kParamFields, "Selected Tests").offset;
    s.SetWorkingField<uint32_t>(at, s.WorkingField<uint32_t>(at) & (kStandbyPower | kAccessProbePower));
  };
  return m;
}

// The dialog and Selected use the local masks, while JudgePowers, DemoPowers and PowerLines belong
// to shared code. The build stops if the two sets of bits drift apart.
static_assert(kStandbyPower == cdma::kStandbyPowerTest && kAccessProbePower == cdma::kAccessProbePowerTest);

// The step numbers are shared by the switches of ExecuteTest, EvaluateResult and DemoResult, so
// moving or inserting a step means changing all three.
class myTestItem : public cdma::CallSetupItem<ConnectParams, ConnectMeas> {
public:
  myTestItem() : CallSetupItem(kParamFields, kMeasFields, IDS_NAME) {}

  // Edits the caller's block in place. Both models are locals here so that the limits outlive the
  // main dialog that refers to them.
  void ConfigureTest(void* initset) override {
    auto& p = *static_cast<ConnectParams*>(initset);
    const dlg::DialogModel limits = LimitsDialog(ModuleHandle);
    const dlg::DialogModel main = CallSetupDialog(ModuleHandle, limits);
    dlg::RunDialog(main, &p, sizeof p);
  }

  // Queues the commands of one step and leaves reading the answers to EvaluateResult. In the
  // command texts the leading %i has no argument here because Queue supplies it; the arguments
  // given start with the second placeholder.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    // A step starts as not finished. EndCall sets the flag in step 10, and the default branch sets
    // it for a step number past the last.
    Link->ItemDone = false;
    // In step 0 this still holds the value left in the block from before. That does no harm, since
    // step 0 does not use it and ChooseGroup writes the flag the later steps read.
    const bool synchronised = p.AlreadyInSynchronization != 0;
    switch (Link->StepNumber) {
      case 0: ChooseGroup(p); break;
      case 1:
        // Only a kept connection has an input already in use; the answer goes to CheckKeptInput in
        // the same step.
        if (synchronised) Queue("%i;INP:STAT?");
        break;
      case 2:
        QueueAll(cdma::RfPathCommands(p.Connector, synchronised, p.AttenuationIn, p.AttenuationOut));
        break;
      case 3: Cell(p, synchronised); break;
      case 4:
        // SID and NID are sent on a kept connection too, unlike the RF channel and PN offset in
        // Cell.
        Queue("%i;CONF:NETW:IDEN:SID %i", static_cast<int>(p.SID));
        Queue("%i;CONF:NETW:IDEN:NID %i", static_cast<int>(p.NID));
        break;
      case 5:
        // A kept connection already has its signalling running, so neither the command nor the
        // request to the operator is needed. *OPC? makes the tester answer once the pending
        // operation is complete.
        if (!synchronised) {
          Queue("%i;PROC:SIGN:ACT SON;*OPC?");
          cdma::ShowNotice(Text(IDS_SWITCH_ON), kPictureSwitchOn);
        }
        // Stamped for new and kept connections alike, because step 6 waits in both cases. It is
        // taken outside the polled step so that repeated queries do not restart the limit.
        syncWaitStart_ = kav::TickStamp();
        break;
      // One query serves both waits: step 6 looks for "SYNC" in the answer, step 10 for an
      // established call.
      case 6:
      case 10: Queue("%i;SIGN:STAT?"); break;
      case 7: Queue("%i;MSS?"); break;
      case 8:
        // One query returns both powers, so either selection is enough to send it. EvaluateResult
        // has to test the same condition, or Powers would split an answer left by an earlier step.
        if (Selected(p, kStandbyPower | kAccessProbePower)) Queue("%i;READ:SAPP?");
        break;
      case 9:
        // Only the value 1 makes the tester place the call, and the operator is asked to answer
        // just for voice loopbacks. With any other value no command is sent: the operator is asked
        // to dial, and step 10 waits in the same way.
        if (p.CallDirection == 1) {
          if (VoiceLoopback(p.CallModeIndex))
            cdma::ShowNotice(Text(IDS_ANSWER), kPictureAnswer);
          Queue("%i;PROC:SIGN:ACT CTM;*OPC?");
        } else {
          cdma::ShowNotice(Text(IDS_ORIGINATE), kPictureOriginate);
        }
        break;
      default:
        Link->ItemDone = true;  // no step beyond the last
        break;
    }
    return true;
  }

  // Steps without a case here have no answer to be judged. The two waits compare the whole newest
  // answer with the expected word, so any other text counts as not there yet.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    auto& m = *static_cast<ConnectMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1: CheckKeptInput(p, answer); break;
      // Counterpart of the channel and PN offset query that Cell queues last on a kept connection.
      case 3: ReadKeptCell(p); break;
      // The answer is looked at before the clock, so a "SYNC" that arrives with the last poll
      // still counts. With the default maximum time of 30 the limit is max(30, 300) = 300 s; a
      // value of 400 gives 400 s.
      case 6:
        // A phone that never synchronises would hold an unattended run for good: the wait ends after
        // "Maximum Time", 300 s at the least, with no call verdict.
        if (answer == "SYNC") cdma::HideNotice();
        else if (kav::WaitOver(syncWaitStart_, std::max(static_cast<double>(p.MaximumTime), kSyncWaitFloorS)))
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_SYNC);
        else PollAgain(kPollMs);
        break;
      case 7: Identity(p, m); break;
      case 8:
        if (Selected(p, kStandbyPower | kAccessProbePower)) Powers(p, m);
        break;
      // The call time counts from the evaluation of step 9, not from the queuing of its commands.
      // Step 10 measures its limit from this value.
      case 9: m.CallStartingTime = kav::GetTickCount(); break;
      case 10:
        // Either state word is accepted whatever the call mode. Here the maximum time applies
        // without the floor of step 6, so the default gives 30 s. With 0 the first answer is still
        // judged before the clock is looked at.
        if (answer == "TCES" || answer == "VCES") {
          cdma::HideNotice();
          EndCall(m, true);
        } else if (kav::WaitOver(static_cast<double>(m.CallStartingTime), static_cast<double>(p.MaximumTime))) {
          EndCall(m, false);  // the notice stays for the operator
        } else {
          PollAgain(kPollMs);
        }
        break;
      default: break;
    }
    return true;
  }

  // Uses the same step numbers as the live evaluation but reads no answer. Step 10 ends through
  // EndCall, so a demo run is counted as passed and finished like a real one.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const ConnectParams*>(initset);
    auto& m = *static_cast<ConnectMeas*>(measset);
    switch (Link->StepNumber) {
      case 6: cdma::HideNotice(); break;
      case 7:
        kav::CopyToField(m.SubscriberType, "IMSI");
        kav::CopyToField(m.SubscriberId, "123456789012345");
        // The identity goes to the link as well as to the block, as Identity does it.
        Link->MsSubscriberId = "123456789012345";
        kav::CopyToField(m.SerialNumber, "12345678");
        Link->MsSerialNumber = "12345678";
        m.PowerClass = 25.0;
        m.MSProtocolRevision = 3;
        break;
      case 8:
        DemoPowers(p, m);
        break;
      case 9: m.CallStartingTime = kav::GetTickCount(); break;
      case 10:
        cdma::HideNotice();
        EndCall(m, true);
        break;
      default: break;
    }
    return true;
  }

  // Prints one part per call: the settings, the powers, then identity and verdict. The result is
  // true only after the verdict; an unknown part number prints nothing and gives false.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const ConnectParams*>(initset);
    const auto& m = *static_cast<const ConnectMeas*>(measset);
    switch (part) {
      case 0: {
        const std::string rate = ListText(IDS_FULL_RATE, p.FrameRate, kFrameRateCount);
        const bool modeKnown = p.CallModeIndex >= 0 && p.CallModeIndex < kCallModeCount;
        // The table may only be read with a valid index. TextOrNone would drop the id of an
        // unknown mode, but its arguments are evaluated before the call, so the lookup itself has
        // to be guarded.
        const std::string mode = TextOrNone(modeKnown, modeKnown ? kCallModeTexts[p.CallModeIndex] : 0);
        Link->ShowTestSetHeader(kav::Format(Text(IDS_SETTINGS_LINE).c_str(), static_cast<int>(p.RFChannel), p.RFLevel,
                                            static_cast<int>(p.TrafficChannel), rate.c_str(), mode.c_str())
                                    .c_str(),
                                true);
        Link->ShowTestSetHeader(kav::Format(Text(IDS_NETWORK_LINE).c_str(), static_cast<int>(p.SID),
                                            static_cast<int>(p.NID), static_cast<int>(p.FrameOffset),
                                            static_cast<int>(p.PNOffset), p.AttenuationIn, p.AttenuationOut)
                                    .c_str(),
                                true);
        return false;
      }
      case 1: PowerLines(p, m, IDS_STANDBY_POWER, IDS_ACCESS_PROBE_POWER); return false;
      case 2: {
        // A run that stopped before the call verdict, for instance while waiting for
        // synchronisation, prints no identity line.
        if (m.CallTestExecuted != 0)
          Link->ShowTestSetHeader(
              kav::ReportText(Text(IDS_IDENTITY_LINE).c_str(), kav::FieldText(m.SubscriberType).c_str(),
                              kav::FieldText(m.SubscriberId).c_str(), kav::FieldText(m.SerialNumber).c_str(),
                              m.PowerClass, m.MSProtocolRevision)
                  .c_str(),
              true);
        const std::string network = ListText(IDS_NETWORK_FIRST, p.NetworkIndex, kNetworkCount);
        // The direction is tested for 1 just as in step 9, so the report names the side that was
        // expected to place the call.
        Link->ShowTestName(ModuleHandle, p.CallDirection == 1 ? IDS_CALL_TO_MOBILE : IDS_CALL_FROM_MOBILE,
                           network.c_str(), nullptr);
        kav::ShowVerdict(*Link, m.CallTestPassed != 0, m.CallTestExecuted);
        Link->ShowSingleLine();
        return true;
      }
      default: return false;
    }
  }

private:
  // A list's text, or "---" for an index from outside the list.
  std::string TextOrNone(bool known, int id) const { return Text(known ? id : IDS_NONE); }
  // Entry `index` of a list of `count` texts from string `first` on; a stored index from outside the list gives
  // "---" without being added to the string id.
  std::string ListText(int first, int32_t index, int count) const {
    return TextOrNone(index >= 0 && index < count, index >= 0 && index < count ? first + index : 0);
  }

  // Step 0: the group of the network; a running IS-95 connection of the same group is kept.
  void ChooseGroup(ConnectParams& p) {
    // May be null; the test for that comes after the one on the tester's state, so a wrong state
    // is reported first.
    const Network* network = NetworkAt(p.NetworkIndex);
    const int32_t current = Link->CurrentSecAddress;
    const int32_t cell = Link->SecAddressTable[SecAddrCDMACellSig];
    const int32_t pcs = Link->SecAddressTable[SecAddrCDMAPCSSig];
    // Address 0 means that no connection is running, and a new one is set up. A running cell or
    // PCS group is kept if the network belongs to it: index 5 (UP95) is kept on the PCS group but
    // stops with a mismatch on the cell group. Any other address, negative ones included, stops
    // the item.
    if (current == 0) {
      p.AlreadyInSynchronization = 0;
    } else if (current > 0 && (current == cell || current == pcs)) {
      // A group the tester lacks is -1 in the table: an address of -1 is never one of these groups.
      if (network != nullptr && network->pcs != (current == pcs)) return Stop(IDS_NETWORK_MISMATCH);
      p.AlreadyInSynchronization = 1;
    } else {
      return Stop(IDS_WRONG_STATE);
    }
    // A null network gets past the group comparison above, so this is where it ends on a running
    // connection too.
    if (network == nullptr) return Stop(IDS_NETWORK_MISMATCH);  // an index from outside the list
    const int32_t address = network->pcs ? pcs : cell;
    // This can only happen for a new connection, since a kept one has just matched a positive
    // address from the table.
    if (address == -1) return Stop(IDS_OPTION_MISSING);
    // Written last, so that each stop above leaves the current address as it was. For a kept
    // connection the value does not change.
    Link->CurrentSecAddress = address;
  }

  // Uses the network row without a null test, which holds because step 0 stops the item for an
  // index outside the list.
  void Cell(ConnectParams& p, bool synchronised) {
    Queue("%i;CONF:NST %s", NetworkAt(p.NetworkIndex)->word);
    Queue("%i;CONF:BSS:SIGN:TCH %i", static_cast<int>(p.TrafficChannel));
    Queue("%i;CONF:BSS:SIGN:FOFF %i", static_cast<int>(p.FrameOffset));
    if (!synchronised) {
      // Comes before the two commands below, so that a channel or PN offset changed in the block
      // at this point is the one sent.
      AskCellInput(p);
      Queue("%i;CONF:BSS:SIGN:RFCH %i", static_cast<int>(p.RFChannel));
      Queue("%i;CONF:BSS:SIGN:PNOF %i", static_cast<int>(p.PNOffset));
    }
    // A call mode or frame rate from outside its list has no word: the tester keeps its own.
    if (p.CallModeIndex >= 0 && p.CallModeIndex < kCallModeCount)
      Queue("%i;CONF:BSS:SIGN:CMOD %s", kCallModeWords[p.CallModeIndex]);
    // Tested separately from the call mode, so one unknown index does not hold back the other
    // setting.
    if (p.FrameRate >= 0 && p.FrameRate < kFrameRateCount)
      Queue("%i;CONF:BSS:SIGN:FRAT %s", kFrameRateWords[p.FrameRate]);
    // Only the first level comes from the block, rounded to one decimal: -70.04 goes out as -70.0.
    // The other four are fixed.
    Queue("%i;CONF:BSS:LEV %3.1f,-14.0,-12.0,-16.0,-7.0", p.RFLevel);
    // On a kept connection the channel and PN offset were not sent, so the tester is asked for its
    // own. The query stands last, which makes its answer the newest one when step 3 is evaluated.
    if (synchronised) Queue("%i;CONF:BSS:SIGN:RFCH?;PNOF?");
  }

  // Takes parts 0 to 3 and 5 of the answer: type, identity, serial number, power class and
  // protocol revision. Part 4 is not used. The link's copies are read back from the stored fields,
  // so the link and the block hold the same text.
  void Identity(const ConnectParams& p, ConnectMeas& m) {
    kav::SplitNewestAnswer(*Link);
    // This is a reference to the link's own list, so another split before the last use would
    // change the parts read below.
    const kav::StringList& parts = Link->AnswerParts;
    kav::CopyToField(m.SubscriberType, kav::PartAt(parts, 0));
    kav::CopyToField(m.SubscriberId, kav::WithoutQuotes(kav::PartAt(parts, 1)));
    Link->MsSubscriberId = kav::FieldText(m.SubscriberId);
    std::string serial = kav::WithoutQuotes(kav::PartAt(parts, 2));
    // The quotes are removed first, so that the conversion gets the bare number.
    if (p.ESNConversion != 0) serial = cdma::Hex2Dec(serial);
    kav::CopyToField(m.SerialNumber, serial);
    Link->MsSerialNumber = kav::FieldText(m.SerialNumber);
    // A power class the tester gave no number for is kept, and shown, as no number: never as a class of 0 dBm,
    // nor as an infinity or an SCPI code written out.
    m.PowerClass = kav::KeptPart(parts, 3);
    m.MSProtocolRevision = kav::PartInt(parts, 5);
  }

  // Both powers are stored whichever the block selects; only the selected ones are judged.
  void Powers(const ConnectParams& p, ConnectMeas& m) {
    // Part 0 of the answer is the standby power, part 1 the access probe power.
    kav::SplitNewestAnswer(*Link);
    // A power the tester did not give is kept, and shown, as no number, never as a number it did not send.
    m.StandbyPower = kav::KeptPart(Link->AnswerParts, 0);
    m.AccessProbePower = kav::KeptPart(Link->AnswerParts, 1);
    JudgePowers(p, m);
  }

  // Shared end of step 10 for a pass, a timeout and the demo. Count receives both flags of the
  // call test together with the verdict, and the item is then marked as finished.
  void EndCall(ConnectMeas& m, bool passed) {
    Count(m.CallTestPassed, m.CallTestExecuted, passed);
    Link->ItemDone = true;
  }

  // When step 5 began the wait for synchronisation. One object serves every occurrence; each run sets it
  // in step 5 before step 6 reads it.
  double syncWaitStart_ = 0.0;
};

}  // namespace

// The two block types named here have to be those of the base class, because the methods cast
// their untyped block pointers to exactly these.
KAV_ITEM_LIBRARY(myTestItem, ConnectParams, ConnectMeas)
