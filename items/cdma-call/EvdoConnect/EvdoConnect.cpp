// "1xEVDO Call Setup": moves the tester to the 1xEV-DO signalling group, configures the access network, test applications and MAC layer, waits for the open session and connects a call within "Maximum Time".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CdmaCall.h"
#include "CdmaCallItem.h"
#include "CdmaDialogs.h"
#include "EvdoConnectBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"

namespace {

namespace cdma = kav::cdma;
namespace dlg = kav::dlg;
using evdoconnect::ConnectMeas;
using evdoconnect::ConnectParams;

// Dialog 7011.
constexpr int IDC_STATIC = -1;
constexpr int IDC_NETWORK = 7000, IDC_SID = 7003, IDC_TX_LEVEL = 7014, IDC_RF_CHANNEL = 7016;
constexpr int IDC_PACKET_ACTIVITY = 7012, IDC_RF1 = 1008, IDC_ATT_IN = 7009, IDC_ATT_OUT = 7004;
constexpr int IDC_SKIP_POSITIONING = 7028, IDC_MAX_TIME_CHECK = 10004, IDC_MAX_TIME = 7011;
constexpr int IDC_STREAM = 7013, IDC_FORWARD_TAP = 24005, IDC_DRC_RATE = 7018, IDC_LOOPBACK = 24004;
constexpr int IDC_REVERSE_TAP = 24006, IDC_MIN_RATE = 7020, IDC_MAX_RATE = 7021, IDC_CONTROL_RATE = 7015;
constexpr int IDC_NOMINAL = 7022, IDC_OFFSET_9K = 7023, IDC_OFFSET_19K = 7024, IDC_OFFSET_38K = 7025;
constexpr int IDC_OFFSET_76K = 7026, IDC_OFFSET_153K = 7027;

constexpr int kPictureSwitchOn = 1;
// The pause between two state queries in steps 5 and 11, in milliseconds, while the limits of both
// waits are in seconds.
constexpr int kPollMs = 200;
// With its check off the session wait once had no end: an unattended run hung until someone stopped it.
// It now ends after this long at the least (an operator's switching the phone off and on fits well within it).
constexpr double kUncheckedSessionWaitS = 300.0;

// The report texts of the network standards, by "Band Class Index".
constexpr int kNetworkReportIds[cdma::kBandCount] = {27, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// The key texts are more than labels: Dialog and FollowTaps find a field by its key through Bind.
// A key must be spelled the same in both places, "Maximum Time Acivated" included. The defaults
// for the taps agree with the rule in FollowTaps: forward on and reverse off give loopback on.
const kav::Field kParamFields[] = {
    KAV_FLAG(ConnectParams, ForwardTapActivated, "Forward TAP Activated", true),
    KAV_FLAG(ConnectParams, LoopbackActivated, "Loopback Activated", true),
    KAV_FLAG(ConnectParams, ReverseTapActivated, "Reverse TAP Activated", false),
    KAV_FIELD(ConnectParams, ControlChannelDataRate, "Control Channel Data Rate", 0),
    KAV_FIELD(ConnectParams, BandClassIndex, "Band Class Index", 0),
    KAV_FIELD(ConnectParams, ForwardTapStreamNumber, "Forward TAP Stream Number", 1),
    KAV_FIELD(ConnectParams, DrcOffset9k, "DRC Data Offset for 9.6 kbps", 0.0),
    KAV_FIELD(ConnectParams, DrcOffset19k, "DRC Data Offset for 19.2 kbps", 0.0),
    KAV_FIELD(ConnectParams, DrcOffset38k, "DRC Data Offset for 38.4 kbps", 0.0),
    KAV_FIELD(ConnectParams, DrcOffset76k, "DRC Data Offset for 76.8 kbps", 0.0),
    KAV_FIELD(ConnectParams, DrcOffset153k, "DRC Data Offset for 153.6 kbps", 0.0),
    KAV_FIELD(ConnectParams, DrcNominalOffset, "DRC Nominal Data Offset", 0.0),
    KAV_LONG(ConnectParams, ForwardTapDataRate, "Forward TAP Data Rate", 1),
    KAV_FIELD(ConnectParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(ConnectParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(ConnectParams, RFChannel, "RF Channel", 283),
    KAV_LONG(ConnectParams, ReverseTapMaximumDataRate, "Reverse TAP Maximum Data Rate", 1),
    KAV_LONG(ConnectParams, ReverseTapMinimumDataRate, "Reverse TAP Minimum Data Rate", 1),
    KAV_FIELD(ConnectParams, AnTxLevel, "AN Tx Level", -70.0),
    KAV_FIELD(ConnectParams, Connector, "Connector", 1),
    KAV_FIELD(ConnectParams, PacketActivity, "Packet Activity", 0),
    KAV_FIELD(ConnectParams, MaximumTime, "Maximum Time", 30.0),
    KAV_FLAG(ConnectParams, MaximumTimeActivated, "Maximum Time Acivated", false),
    KAV_FIELD(ConnectParams, CallStartingTime, "Call Starting Time", 0.0).Keep(),  // written by the run
    KAV_LONG(ConnectParams, SID, "SID", 1),
    KAV_FLAG(ConnectParams, SkipPositioningDialog, "Skip Positioning Dialog", false),
};

// Two flags are needed because the report distinguishes a call that failed from one that was not
// attempted. Both stay false when the item stops before step 11 reaches a verdict.
const kav::Field kMeasFields[] = {
    KAV_FLAG(ConnectMeas, CallTestPassed, "Call Test Passed", false),
    KAV_FLAG(ConnectMeas, CallTestExecuted, "Call Test Executed", false),
};

// Relies on the list's texts having consecutive ids in the order of the stored values.
// ChoicesFrom(IDS_LIST_ACTIVITY_100, 3) gives the values 0, 1 and 2 with the first id and the two
// after it, so a text inserted in the middle would shift the meaning of stored settings.
std::vector<dlg::Choice> ChoicesFrom(int firstId, int count) {
  std::vector<dlg::Choice> choices;
  for (int i = 0; i < count; ++i) choices.push_back({firstId + i, {}, i});
  return choices;
}

// ExecuteTest sends the commands of one step and EvaluateResult judges the answer. Steps 0 to 3
// choose the group and configure it, 4 and 5 open the session and wait for it, 6 to 9 ask what the
// phone supports, and 10 and 11 connect the call and wait for it. The two waits repeat their own
// step through PollAgain. State that must outlast a step lives in the blocks or the link, and each
// entry point calls Use before touching Link.
class myTestItem : public cdma::CallSetupItem<ConnectParams, ConnectMeas> {
public:
  myTestItem() : CallSetupItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    // Where the attenuations come from is determined once, before the dialog opens, and stays
    // fixed while it is shown.
    const dlg::DialogModel model = Dialog(AttTakenFromTable(true));
    dlg::RunDialog(model, initset, sizeof(ConnectParams));
  }

  // Steps that leave the switch by break clear ItemDone at the end, so the run goes on. The
  // returns inside the switch skip that: both stops in step 0 and any step after 11.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    switch (Link->StepNumber) {
      case 0: {
        const int32_t evdo = Link->SecAddressTable[SecAddrEVDOSig];
        // Address 0 means no group has been chosen yet, and the item may then choose its own. Any
        // other group is refused. This check comes first, so a tester on a foreign group reports
        // the wrong state even if the 1xEV-DO option is missing too.
        if (Link->CurrentSecAddress != 0 && Link->CurrentSecAddress != evdo) {
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
          return true;
        }
        // Also catches a current address of -1, which equals the missing entry and so passes the
        // check above.
        if (evdo == -1) {
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_OPTION_MISSING);
          return true;
        }
        // Set before the first command is queued in step 1, and only once the group is known to be
        // installed.
        Link->CurrentSecAddress = evdo;
        break;
      }
      case 1: AccessNetwork(p); break;
      case 2:
        // The formats hold one %i more than the callers pass values for: Queue fills in the
        // leading one itself.
        Queue("%i;CONF:LAY:APPL:DTES:STR %i", p.ForwardTapStreamNumber);
        Queue(p.ForwardTapActivated != 0 ? "%i;CONF:LAY:APPL:DTES:FTAP:ENAB ON" : "%i;CONF:LAY:APPL:DTES:FTAP:ENAB OFF");
        Queue("%i;CONF:LAY:APPL:DTES:FTAP:DRC:DRIN %i", static_cast<int>(p.ForwardTapDataRate));
        // No command carries LoopbackActivated. Loopback follows from the two enable commands, and
        // the stored flag serves the dialog and the report.
        Queue(p.ReverseTapActivated != 0 ? "%i;CONF:LAY:APPL:DTES:RTAP:ENAB ON" : "%i;CONF:LAY:APPL:DTES:RTAP:ENAB OFF");
        Queue("%i;CONF:LAY:APPL:DTES:RTAP:DATA:RMIN:IND %i", static_cast<int>(p.ReverseTapMinimumDataRate));
        Queue("%i;CONF:LAY:APPL:DTES:RTAP:DATA:RMAX:IND %i", static_cast<int>(p.ReverseTapMaximumDataRate));
        break;
      case 3:
        // Any value other than 0 selects R768, so a value outside the list still sends a rate
        // here, unlike the packet activity in AccessNetwork.
        Queue(p.ControlChannelDataRate == 0 ? "%i;CONF:LAY:MAC:CCMP:DCCP:DRAT R384" : "%i;CONF:LAY:MAC:CCMP:DCCP:DRAT R768");
        Queue("%i;CONF:LAY:MAC:RTCP:DRCP:DATA:NOFF %3.2f", p.DrcNominalOffset);
        Queue("%i;CONF:LAY:MAC:RTCP:DRCP:DATA:R9K  %3.2f", p.DrcOffset9k);
        Queue("%i;CONF:LAY:MAC:RTCP:DRCP:DATA:R19K %3.2f", p.DrcOffset19k);
        Queue("%i;CONF:LAY:MAC:RTCP:DRCP:DATA:R38K %3.2f", p.DrcOffset38k);
        Queue("%i;CONF:LAY:MAC:RTCP:DRCP:DATA:R76K %3.2f", p.DrcOffset76k);
        // The tester's name for the 153.6 kbps offset is R15K, cut to the same length as R19K and
        // its neighbours.
        Queue("%i;CONF:LAY:MAC:RTCP:DRCP:DATA:R15K %3.2f", p.DrcOffset153k);
        break;
      case 4:
        // Opens the signalling and asks the operator to switch the phone on. The notice stays up
        // after this step, until step 5 sees the session open.
        Queue("%i;PROC:SIGN:ACT SON;*OPC?");
        cdma::ShowNotice(Text(IDS_SWITCH_ON), kPictureSwitchOn);
        // Starts the session wait. The stamp is kept in the parameter block because EvaluateResult
        // reads it again at each poll of step 5.
        p.CallStartingTime = kav::TickStamp();
        break;
      case 5:
      // The two waits send the same query; which answer ends them is decided by step number in
      // EvaluateResult, SOP for the session and CEST for the call.
      case 11: Queue("%i;SIGN:STAT?"); break;
      // Steps 6 to 9 run only once the session is open. Their answers fall into the default branch
      // of EvaluateResult, so no answer there ends the item or changes the verdict.
      case 6: Queue("%i;SENSe:ATINfo:APPLication:DSIGnaling:SUPPort?"); break;
      case 7: Queue("%i;SENSe:ATINfo:APPLication:DTESt:SUPPort?"); break;
      case 8: Queue("%i;SENSe:ATINfo:APPLication:ETESt:SUPPort?"); break;
      case 9: Queue("%i;SENSe:ATINfo:APPLication:DPACket:SUPPort?"); break;
      case 10:
        Queue("%i;PROC:SIGN:ACT CTM;*OPC?");
        // Replaces the stamp of step 4, so the time the phone took to open its session is not
        // charged to the call.
        p.CallStartingTime = kav::TickStamp();
        break;
      default: return true;  // the last step
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto& p = *static_cast<const ConnectParams*>(initset);
    auto& m = *static_cast<ConnectMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 5:
        // The answer is looked at before the clock: an open session is accepted even if the poll
        // that finds it comes after the limit.
        if (answer == "SOP") {
          cdma::HideNotice();
        } else if (kav::WaitOver(p.CallStartingTime, SessionWaitS(p))) {
          // Without a session no call can be tried, so this stops the item with a message and
          // gives no verdict. Compare step 11, where running out of time is a failed result.
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_SESSION);
        } else {
          PollAgain(kPollMs);
        }
        break;
      case 11:
        // This limit applies whether or not "Maximum Time" is checked; the check matters to the
        // session wait alone. With the default of 30.0 the call has 30 s from the stamp of step
        // 10.
        if (answer == "CEST") Judge(m, true);
        else if (kav::WaitOver(p.CallStartingTime, p.MaximumTime)) Judge(m, false);
        else PollAgain(kPollMs);
        break;
      default: break;
    }
    return true;
  }

  // Stands in for the tester's answers. Step 5 takes the notice down just as a real SOP would, and
  // step 11 passes at its first visit, so neither wait repeats.
  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    switch (Link->StepNumber) {
      case 4:
      case 6:
      case 7:
      case 8:
      case 9:
      case 10: Link->ItemDone = false; break;
      case 5: cdma::HideNotice(); break;
      case 11: Judge(*static_cast<ConnectMeas*>(measset), true); break;
      default: break;
    }
    return true;
  }

  // Part 0 writes the settings as header lines, part 1 the verdict. Only part 1 returns true; part
  // 0 and any other number return false.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const ConnectParams*>(initset);
    const auto& m = *static_cast<const ConnectMeas*>(measset);
    if (part == 0) {
      const auto* network = cdma::BandAt(p.BandClassIndex);
      // A null band also guards the array access below: kNetworkReportIds is indexed only if the
      // band was found, and otherwise the line shows IDS_NONE. The c_str() pointers come from
      // temporary strings, which live until the whole call has finished, so they must not be moved
      // into variables of their own.
      Header(kav::Format(Text(IDS_NETWORK_LINE).c_str(),
                         network != nullptr ? Text(kNetworkReportIds[p.BandClassIndex]).c_str() : Text(IDS_NONE).c_str(),
                         static_cast<int>(p.RFChannel), p.AnTxLevel,
                         ListText(p.PacketActivity, IDS_ACTIVITY_100, 3).c_str()));
      Header(kav::Format(Text(IDS_RF_LINE).c_str(), ListText(p.Connector, IDS_RF1, 2).c_str(), p.AttenuationIn,
                         p.AttenuationOut));
      Header(kav::Format(Text(IDS_FORWARD_TAP_LINE).c_str(), OnOff(p.ForwardTapActivated).c_str(),
                         static_cast<int>(p.ForwardTapDataRate), OnOff(p.LoopbackActivated).c_str()));
      Header(kav::Format(Text(IDS_REVERSE_TAP_LINE).c_str(), OnOff(p.ReverseTapActivated).c_str(),
                         static_cast<int>(p.ReverseTapMinimumDataRate), static_cast<int>(p.ReverseTapMaximumDataRate)));
      Header(kav::Format(Text(IDS_DRC_LINE).c_str(), p.DrcNominalOffset, p.DrcOffset9k, p.DrcOffset19k,
                         p.DrcOffset38k, p.DrcOffset76k, p.DrcOffset153k));
      return false;
    }
    if (part != 1) return false;
    Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, nullptr, nullptr);
    // Takes both flags, since a false CallTestPassed alone would not tell a failed call from one
    // that was not made.
    kav::ShowVerdict(*Link, m.CallTestPassed != 0, m.CallTestExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  // A value outside its list names nothing: the report says so instead of showing a neighbour's text.
  std::string ListText(int32_t value, int firstId, int count) const {
    // Like ChoicesFrom this needs consecutive text ids. With a count of 3, value 2 gives the third
    // text, while 3 and -1 give IDS_NONE.
    return value >= 0 && value < count ? Text(firstId + value) : Text(IDS_NONE);
  }
  std::string OnOff(uint8_t flag) const { return Text(flag != 0 ? IDS_ENABLED : IDS_DISABLED); }
  void Header(const std::string& line) { Link->ShowTestSetHeader(line.c_str(), true); }

  // Step 1. The block is not const here because the attenuations may be replaced from the table
  // before they are sent, and the report then shows the values used.
  void AccessNetwork(ConnectParams& p) {
    const cdma::Band* band = cdma::BandAt(p.BandClassIndex);
    Queue("%i;LEV:MODE AUT");
    // For an index outside the list no standard is sent, and the remaining settings still go out.
    // QueueAll is given the command without the leading %i that the Queue formats carry.
    if (band != nullptr) QueueAll({std::string("CONF:NETW:STAN ") + band->word});
    Queue("%i;CONF:NETW:SYST:SID %i", static_cast<int>(p.SID));
    Queue("%i;CONF:ANS:CHAN %i", static_cast<int>(p.RFChannel));
    Queue("%i;CONF:ANS:POW:EVDO %3.2f", p.AnTxLevel);
    Queue("%i;CONF:ANS:PCB AUTO");
    // The order must match the choices of the "Packet Activity" list: 0 stands for 100, 1 for 50
    // and 2 for 0.
    static const char* const kActivity[] = {"%i;CONF:ANS:FPAC 100", "%i;CONF:ANS:FPAC 50", "%i;CONF:ANS:FPAC 0"};
    // Keeps a damaged or foreign value from reading past the array; such a value sends no command.
    if (p.PacketActivity >= 0 && p.PacketActivity <= 2) Queue(kActivity[p.PacketActivity]);
    // A standard outside the list has no band class; one above 10 finds nothing in the table.
    TakeAttFromTable(p, band != nullptr ? band->bandClass : cdma::kBandCount);
    // Has to stay behind TakeAttFromTable, because the loss commands send whatever attenuations
    // the block holds at this point. Connector 0 is RF1 and 1 is RF2; for any other value neither
    // the connectors nor the losses are sent.
    if (p.Connector == 0) {
      Queue("%i;INP:STAT RF1");
      Queue("%i;OUTP:STAT RF1");
      // Losses go out with one decimal, though the levels and offsets have two: 2.25 dB cannot be
      // sent exactly.
      Queue("%i;SENS:CORR:LOSS:INP1 %3.1f", p.AttenuationIn);
      Queue("%i;SENS:CORR:LOSS:OUTP1 %3.1f", p.AttenuationOut);
    } else if (p.Connector == 1) {
      Queue("%i;INP:STAT RF2");
      Queue("%i;OUTP:STAT RF2");
      Queue("%i;SENS:CORR:LOSS:INP2 %3.1f", p.AttenuationIn);
      Queue("%i;SENS:CORR:LOSS:OUTP2 %3.1f", p.AttenuationOut);
    }
  }

  // With the check on, the entered time is the limit. With it off, the limit is the longer of the
  // two values: 30 s becomes 300 s, while 600 s stays 600 s. Only the session wait uses this.
  static double SessionWaitS(const ConnectParams& p) {
    return p.MaximumTimeActivated != 0 ? p.MaximumTime : std::max(p.MaximumTime, kUncheckedSessionWaitS);
  }

  // Gives the real run and the demo the same way to a verdict, so the flags read by DisplayResult
  // are set alike in both.
  void Judge(ConnectMeas& m, bool passed) { Count(m.CallTestPassed, m.CallTestExecuted, passed); }

  // Builds the model only; nothing is read from the block here. The lambdas capture fromTable by
  // value because they are called while the dialog runs, after this function has returned. A
  // capture by reference would point at a parameter that no longer exists.
  dlg::DialogModel Dialog(bool fromTable) const {
    dlg::DialogModel m(ModuleHandle, IDD_CALL_SETUP, IDD_CALL_SETUP);
    m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
    m.Group(IDC_STATIC, IDS_GROUP_NETWORK);
    m.Label(IDC_STATIC, IDS_NETWORK_STANDARD);
    // The chosen value is an index, not a band class. AccessNetwork passes it to BandAt, and the
    // report uses it in kNetworkReportIds, so all three must keep the same order and count.
    m.Combo(IDC_NETWORK, Bind("Band Class Index"), ChoicesFrom(IDS_LIST_US_CELLULAR, cdma::kBandCount));
    m.Group(IDC_STATIC, IDS_GROUP_PARAMETER);
    m.Label(IDC_STATIC, IDS_SID);
    // The upper limit is the largest 15-bit number.
    m.UInt(IDC_SID, Bind("SID"), 0, 32767);
    m.Group(IDC_STATIC, IDS_GROUP_AN_SIGNAL);
    m.Label(IDC_STATIC, IDS_TX_LEVEL);
    m.Double(IDC_TX_LEVEL, Bind("AN Tx Level"));
    m.Label(IDC_STATIC, IDS_RF_CHANNEL);
    m.UInt(IDC_RF_CHANNEL, Bind("RF Channel"));
    m.Label(IDC_STATIC, IDS_PACKET_ACTIVITY);
    m.Combo(IDC_PACKET_ACTIVITY, Bind("Packet Activity"), ChoicesFrom(IDS_LIST_ACTIVITY_100, 3));
    m.Group(IDC_STATIC, IDS_GROUP_RF);
    m.Label(IDC_STATIC, IDS_CONNECTOR);
    // The values 0 and 1 are those AccessNetwork tests. The report adds the value to IDS_RF1, so
    // the id of IDS_RF2 has to follow directly.
    m.Radio(IDC_RF1, Bind("Connector"), {{IDS_RF1, {}, 0}, {IDS_RF2, {}, 1}});
    // With the path loss from the phone table the attenuations are the table's at run time.
    m.Label(IDC_STATIC, IDS_ATT_IN);
    m.Double(IDC_ATT_IN, Bind("Attenuation In")).enabled = [fromTable](const dlg::DialogSession&) { return !fromTable; };
    m.Label(IDC_STATIC, IDS_ATT_OUT);
    m.Double(IDC_ATT_OUT, Bind("Attenuation Out")).enabled = [fromTable](const dlg::DialogSession&) { return !fromTable; };
    // Enabled the opposite way round from the two attenuations: this choice is open only when the
    // table supplies them.
    m.Check(IDC_SKIP_POSITIONING, IDS_SKIP_POSITIONING, Bind("Skip Positioning Dialog")).enabled =
        [fromTable](const dlg::DialogSession&) { return fromTable; };
    m.Group(IDC_STATIC, IDS_MAX_TIME_GROUP);
    m.Check(IDC_MAX_TIME_CHECK, IDS_ACTIVATE_CHECK, Bind("Maximum Time Acivated"));
    m.Double(IDC_MAX_TIME, Bind("Maximum Time"));
    // One frame around the layers' settings: the test applications with their two TAP frames, the MAC layer
    // with its DRC frame.
    m.Group(IDC_STATIC, IDS_GROUP_LAYER);
    // The nesting numbers give the depth of a frame: 1 lies inside the layer frame, 2 inside a
    // frame of depth 1. The frames for the two TAPs and for DRC are at depth 2.
    m.Group(IDC_STATIC, IDS_GROUP_TEST_APPLICATIONS).nesting = 1;
    m.Label(IDC_STATIC, IDS_STREAM_NUMBER);
    m.Combo(IDC_STREAM, Bind("Forward TAP Stream Number"),
            {{0, "0", 0}, {0, "1", 1}, {0, "2", 2}, {0, "3", 3}});
    m.Group(IDC_STATIC, IDS_GROUP_FORWARD_TAP).nesting = 2;
    // Both TAP checks need this handler, since the loopback state depends on the two together.
    // With it on one check only, a click on the other would leave the display out of date.
    m.Check(IDC_FORWARD_TAP, IDS_FORWARD_TAP, Bind("Forward TAP Activated")).onClick = FollowTaps;
    m.Label(IDC_STATIC, IDS_DRC_RATE_INDEX);
    m.UInt(IDC_DRC_RATE, Bind("Forward TAP Data Rate"));
    // Loopback runs exactly while only the forward test application does: it is shown, never chosen.
    m.Check(IDC_LOOPBACK, IDS_LOOPBACK, Bind("Loopback Activated")).enabled = [](const dlg::DialogSession&) {
      return false;
    };
    m.Group(IDC_STATIC, IDS_GROUP_REVERSE_TAP).nesting = 2;
    m.Check(IDC_REVERSE_TAP, IDS_REVERSE_TAP, Bind("Reverse TAP Activated")).onClick = FollowTaps;
    m.Label(IDC_STATIC, IDS_MIN_RATE_INDEX);
    m.UInt(IDC_MIN_RATE, Bind("Reverse TAP Minimum Data Rate"));
    m.Label(IDC_STATIC, IDS_MAX_RATE_INDEX);
    m.UInt(IDC_MAX_RATE, Bind("Reverse TAP Maximum Data Rate"));
    m.Group(IDC_STATIC, IDS_GROUP_MAC_LAYER).nesting = 1;
    m.Label(IDC_STATIC, IDS_CONTROL_CHANNEL_RATE);
    // The first choice stores 0, which step 3 sends as R384; the second stores 1 and is sent as
    // R768.
    m.Combo(IDC_CONTROL_RATE, Bind("Control Channel Data Rate"), ChoicesFrom(IDS_LIST_RATE_38400, 2));
    m.Group(IDC_STATIC, IDS_GROUP_DRC).nesting = 2;
    // Each row ties a control to its label and to a key from kParamFields. A new offset needs its
    // row here, its field in that table and its command in step 3.
    const struct {
      int id, label;
      const char* key;
    } offsets[] = {
        {IDC_NOMINAL, IDS_NOMINAL_OFFSET, "DRC Nominal Data Offset"},
        {IDC_OFFSET_9K, IDS_OFFSET_9K, "DRC Data Offset for 9.6 kbps"},
        {IDC_OFFSET_19K, IDS_OFFSET_19K, "DRC Data Offset for 19.2 kbps"},
        {IDC_OFFSET_38K, IDS_OFFSET_38K, "DRC Data Offset for 38.4 kbps"},
        {IDC_OFFSET_76K, IDS_OFFSET_76K, "DRC Data Offset for 76.8 kbps"},
        {IDC_OFFSET_153K, IDS_OFFSET_153K, "DRC Data Offset for 153.6 kbps"},
    };
    for (const auto& o : offsets) {
      m.Label(IDC_STATIC, o.label);
      m.Double(o.id, Bind(o.key));
    }
    m.Button(kav::IDOK, 0, kav::IDOK);
    m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    return m;
  }

  // Loopback is on for forward without reverse, and off for both, for reverse alone and for
  // neither. It is recomputed from the two checks at each click instead of being toggled, so the
  // order of clicks does not matter.
  static void FollowTaps(dlg::DialogSession& s) {
    const bool loopback = s.GetCheck(IDC_FORWARD_TAP) && !s.GetCheck(IDC_REVERSE_TAP);
    // The field is found by its key and written as one byte, which must remain the size of the
    // flag in the block: a wider type would overwrite the bytes that follow.
    s.SetWorkingField<uint8_t>(kav::Bind(kParamFields, "Loopback Activated").offset, loopback ? 1 : 0);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ConnectParams, ConnectMeas)
