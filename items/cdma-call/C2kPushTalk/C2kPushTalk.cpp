// "CDMA 2000 Push To Talk": configures a packet data connection on the cdma2000 signalling group of the band, switches signalling on and judges whether the phone's push-to-talk call comes up and the phone registers again after it, each within its time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "C2kPushTalkBlocks.h"
#include "CdmaCall.h"
#include "CdmaCallItem.h"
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
using namespace c2kpushtalk;

constexpr long kPictureSwitchOn = 1;
// The interval AwaitOrFail hands to PollAgain, so it sets how often the phone's state is asked
// again in steps 7 and 9.
constexpr int kPollMs = 1000;
// The packet data option ("Call Mode Index" of the call set-up).
constexpr int kPacketData = 8;

// Dialog controls.
constexpr int IDC_STATIC = -1;
// The dialog callbacks look controls up by these numbers at run time; the Load Defaults button,
// for one, reads the band through IDC_BAND.
constexpr int IDC_BAND = 7000, IDC_LOAD_DEFAULTS = 19000, IDC_SID = 7003, IDC_NID = 7007, IDC_PN_OFFSET = 7011;
constexpr int IDC_PROTOCOL_REVISION = 7015, IDC_MCC = 7022, IDC_RC3 = 7023, IDC_MORE = 19001;
constexpr int IDC_RF_CHANNEL = 7001, IDC_RF_LEVEL = 7006, IDC_FCH = 7004, IDC_FCH_LEVEL = 7016;
constexpr int IDC_FCH_FRAME_OFFSET = 7008, IDC_PILOT_LEVEL = 7017, IDC_SYNC_LEVEL = 7019;
constexpr int IDC_MOC_TIME = 7020, IDC_CALL_TIME = 7021, IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010;
constexpr int IDC_CONNECTOR = 11007, IDC_SKIP_POSITIONING = 7025;

// Every read takes 0 for a missing key.
const kav::Field kParamFields[] = {
    KAV_FIELD(PushTalkParams, BandClassIndex, "Band Class Index", 0),
    KAV_LONG(PushTalkParams, NID, "NID", 1),
    KAV_LONG(PushTalkParams, SID, "SID", 1),
    KAV_LONG(PushTalkParams, PNOffset, "PN Offset", 0),
    KAV_LONG(PushTalkParams, RFChannel, "RF Channel", 283),
    KAV_FIELD(PushTalkParams, RFLevel, "RF Level", -70.0),
    KAV_LONG(PushTalkParams, FCH, "FCH", 8),
    KAV_FIELD(PushTalkParams, FCHLevel, "FCH Level", -14.0),
    KAV_LONG(PushTalkParams, FCHFrameOffset, "FCH Frame Offset", 0),
    KAV_LONG(PushTalkParams, SCH0, "SCH0", 0).Keep(),  // stored only
    KAV_FIELD(PushTalkParams, SCH0Level, "SCH0 Level", 0).Keep(),
    KAV_LONG(PushTalkParams, SCH0FrameOffset, "SCH0 Frame Offset", 0).Keep(),
    KAV_LONG(PushTalkParams, SCH0Qof, "SCH0 Qof", 0).Keep(),
    KAV_FIELD(PushTalkParams, PilotLevel, "Pilot Level", -7.0),
    KAV_FIELD(PushTalkParams, SyncLevel, "Sync Level", -16.0),
    KAV_FIELD(PushTalkParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(PushTalkParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(PushTalkParams, Connector, "Connector", 1),
    KAV_FIELD(PushTalkParams, ProtocolRevision, "Protocol Revision", 6),
    KAV_LONG(PushTalkParams, MCC, "MCC", 1),
    KAV_FIELD(PushTalkParams, ActiveServiceOption, "Active Service Option", 0).Keep(),  // stored only
    KAV_FIELD(PushTalkParams, RadioConfigType3, "Radio Config Type3", 10),
    KAV_CDMA_PACKET_DATA_ROWS(PushTalkParams),
    KAV_FIELD(PushTalkParams, AccInitialOffset, "ACC Initial Offset", 0).Keep(),  // the ACC fields: stored only
    KAV_FIELD(PushTalkParams, AccNominalOffset, "ACC Nominal Offset", 0).Keep(),
    KAV_FIELD(PushTalkParams, AccProbeIncrement, "ACC Probe Increment", 0).Keep(),
    KAV_FIELD(PushTalkParams, AccProbesPerSequence, "ACC Probes Per Sequence", 0).Keep(),
    KAV_FIELD(PushTalkParams, AccSequencesPerAttempt, "ACC Sequences Per Attempt", 0).Keep(),
    KAV_FIELD(PushTalkParams, AccLoopCount, "ACC Loop Count", 0).Keep(),
    KAV_FIELD(PushTalkParams, AccMaximumNanResults, "ACC Maximum NAN Results", 8),
    KAV_FIELD(PushTalkParams, AccNanCounts, "ACC NAN Counts", 0).Keep(),
    KAV_LONG(PushTalkParams, MOCMaximumTime, "MOC Maximum Time", 60),
    KAV_LONG(PushTalkParams, CallMaximumTime, "Call MaximumTime", 20),
    KAV_FLAG(PushTalkParams, AlreadyInSynchronization, "Already in Synchronization", false).Keep(),  // run state
    KAV_FLAG(PushTalkParams, SkipPositioningDialog, "Skip Positioning Dialog", false).Keep(),
};
// Thirty-four rows are written out above, so KAV_CDMA_PACKET_DATA_ROWS must bring the other 20. A
// row added or dropped without changing this number stops the build; a misspelt key does not.
static_assert(std::size(kParamFields) == 54);

// The start tick lives in the measurement block because each step is a separate call that keeps no
// locals. Steps 6 and 8 both write it, so it holds the start of the current wait only.
const kav::Field kMeasFields[] = {
    KAV_FLAG(PushTalkMeas, Push2TalkTestPassed, "Push2Talk Test Passed", false),
    KAV_FLAG(PushTalkMeas, Push2TalkTestExecuted, "Push2Talk Test Executed", false),
    KAV_LONG(PushTalkMeas, CallStartingTime, "Call Starting Time", 0),
};
static_assert(std::size(kMeasFields) == 3);

// The returned model keeps a reference to tcpip in the callback of the IDC_MORE button, so the
// caller must keep that model alive until the dialog has closed. fromTable is captured by value
// and has no such tie. Where a text argument follows an id of 0, the literal is used instead of a
// string resource.
dlg::DialogModel CallSetupDialog(kav::ModuleHandle module, bool fromTable, const dlg::DialogModel& tcpip) {
  // Controls are tied to block fields by key text, so each key used here must match its row in
  // kParamFields exactly, including the missing space in "Call MaximumTime".
  const auto field = [](const char* key) { return kav::Bind(kParamFields, key); };
  dlg::DialogModel m(module, IDD_CALL_SETUP, IDD_CALL_SETUP);
  m.Picture(IDC_STATIC, cdma::IDB_ITEM_PICTURE);
  m.Group(IDC_STATIC, IDS_GROUP_NETWORK);
  m.Combo(IDC_BAND, field("Band Class Index"), cdma::BandChoices());
  // Writes the selected band's SID and channel into the dialog's working fields and leaves the
  // other settings as they are. A selection outside the band table gives a null band and changes
  // nothing. The uint32_t in each call has to match the width of the field at that offset.
  m.Button(IDC_LOAD_DEFAULTS, IDS_LOAD_DEFAULTS, 0).onClick = [](dlg::DialogSession& s) {
    if (const cdma::Band* band = cdma::BandAt(s.GetSelection(IDC_BAND))) {
      s.SetWorkingField<uint32_t>(kav::Bind(kParamFields, "SID").offset, band->defaultSid);
      s.SetWorkingField<uint32_t>(kav::Bind(kParamFields, "RF Channel").offset, band->defaultChannel);
    }
  };
  m.Group(IDC_STATIC, 0, "Parameter");
  m.Label(IDC_STATIC, 0, "SID:");
  m.UInt(IDC_SID, field("SID"), 1, 32767);
  m.Label(IDC_STATIC, 0, "NID:");
  m.UInt(IDC_NID, field("NID"), 0, 65535);
  m.Label(IDC_STATIC, 0, "PN Offset:");
  m.UInt(IDC_PN_OFFSET, field("PN Offset"), 0, 511);
  m.Label(IDC_STATIC, IDS_PROTOCOL_REVISION);
  m.Int(IDC_PROTOCOL_REVISION, field("Protocol Revision"), 1, 6);
  m.Label(IDC_STATIC, 0, "MCC:");
  m.UInt(IDC_MCC, field("MCC"), 0, 999);
  m.Group(IDC_STATIC, IDS_GROUP_RC);
  std::vector<dlg::Choice> pairs;
  const std::vector<std::string> texts = cdma::RcTexts(cdma::RcTable::Type3);
  // The stored value is the position in the text table: the first text stores 0, the eleventh
  // stores 10, which is the default of "Radio Config Type3". Reordering the texts would therefore
  // change the meaning of saved settings.
  for (size_t i = 0; i < texts.size(); ++i) pairs.push_back({0, texts[i], static_cast<int32_t>(i)});
  m.Combo(IDC_RC3, field("Radio Config Type3"), pairs);
  m.Button(IDC_MORE, IDS_MORE_FCH_SCH, 0).onClick = [&tcpip](dlg::DialogSession& s) { s.RunSubDialog(tcpip); };
  m.Group(IDC_STATIC, IDS_GROUP_PHYSICAL);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL_LABEL);
  m.UInt(IDC_RF_CHANNEL, field("RF Channel"), 1, 2047);
  m.Label(IDC_STATIC, IDS_LEVEL_DBM);
  m.Double(IDC_RF_LEVEL, field("RF Level"));
  m.Group(IDC_STATIC, 0, "Fundamantal Channel (FCH)");
  m.Label(IDC_STATIC, IDS_CHANNEL);
  m.UInt(IDC_FCH, field("FCH"));
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_FCH_LEVEL, field("FCH Level"));
  m.Label(IDC_STATIC, 0, "Frame Offset:");
  m.UInt(IDC_FCH_FRAME_OFFSET, field("FCH Frame Offset"), 0, 15);
  m.Group(IDC_STATIC, 0, "Pilot Channel");
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_PILOT_LEVEL, field("Pilot Level"));
  m.Group(IDC_STATIC, 0, "Sync Channel");
  m.Label(IDC_STATIC, IDS_LEVEL_DB);
  m.Double(IDC_SYNC_LEVEL, field("Sync Level"));
  m.Group(IDC_STATIC, IDS_GROUP_MAX_TIME);
  m.Label(IDC_STATIC, IDS_MOC_TIME);
  m.UInt(IDC_MOC_TIME, field("MOC Maximum Time"), 0, 120);
  m.Label(IDC_STATIC, IDS_CALL_TIME);
  m.UInt(IDC_CALL_TIME, field("Call MaximumTime"), 0, 60);
  // With the path loss from the phone table the edits only show the values; the positioning choice applies.
  const auto own = [fromTable](const dlg::DialogSession&) { return !fromTable; };
  m.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  m.Label(IDC_STATIC, IDS_ATT_IN);
  m.Double(IDC_ATT_IN, field("Attenuation In")).enabled = own;
  m.Label(IDC_STATIC, IDS_ATT_OUT);
  m.Double(IDC_ATT_OUT, field("Attenuation Out")).enabled = own;
  m.Label(IDC_STATIC, IDS_CONNECTOR);
  m.Radio(IDC_CONNECTOR, field("Connector"), {{0, "RF1", 0}, {0, "RF2", 1}});
  m.Check(IDC_SKIP_POSITIONING, IDS_SKIP_POSITIONING, field("Skip Positioning Dialog")).enabled =
      [fromTable](const dlg::DialogSession&) { return fromTable; };
  m.Button(kav::IDOK, IDS_CDMA_OK, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CDMA_CANCEL, kav::IDCANCEL);
  return m;
}

// A run walks steps 0 to 9: group, input check, RF path, cell, network identity, signalling on,
// then two waits of two steps each. ExecuteTest queues the commands of a step and EvaluateResult
// works on its answers. AlreadyInSynchronization, decided in step 0, carries the choice between a
// fresh set-up and a reused connection through the later steps.
class myTestItem : public cdma::CallSetupItem<PushTalkParams, PushTalkMeas> {
public:
  myTestItem() : CallSetupItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    // Declared before the main model and kept in this scope because the main dialog refers to it
    // until RunDialog returns.
    const dlg::DialogModel tcpip = cdma::TcpIpDialog(ModuleHandle, kParamFields);
    const dlg::DialogModel main = CallSetupDialog(ModuleHandle, AttTakenFromTable(true), tcpip);
    dlg::RunDialog(main, initset, sizeof(PushTalkParams));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<PushTalkParams*>(initset);
    // Read anew on each call, so a change made to the flag in one step takes effect from the next.
    // In step 0 it still holds the value left in the block earlier, which is harmless to the flow
    // as ChooseGroup does not take it.
    const bool synchronised = p.AlreadyInSynchronization != 0;
    if (Link->StepNumber > 9) return true;  // the item ends
    // Cleared before the step is chosen, so a value left from earlier cannot end the run;
    // AwaitOrFail sets it when a wait has failed.
    Link->ItemDone = false;
    switch (Link->StepNumber) {
      case 0: ChooseGroup(p); break;
      case 1:
        if (synchronised) Queue("%i;INP:STAT?");
        break;
      case 2: RfPath(p, synchronised); break;
      case 3: Cell(p, synchronised); break;
      case 4:
        // The leading %i has no argument here: Queue fills in the address itself, and the values
        // passed go to the placeholders after it. The casts give the variadic call the int that %i
        // expects.
        Queue("%i;CONF:NETW:SYST:SID %i", static_cast<int>(p.SID));
        Queue("%i;CONF:NETW:IDEN:NID %i", static_cast<int>(p.NID));
        Queue("%i;CONF:NETW:IDEN:MCC '%i'", static_cast<int>(p.MCC));
        Queue("%i;CONF:MSS:MCC '%i'", static_cast<int>(p.MCC));
        Queue("%i;CONF:NETW:SYST:PREV %i", p.ProtocolRevision);
        break;
      case 5:
        if (!synchronised) {
          // Signalling is switched on only for a fresh set-up; a reused connection passes this
          // step without a command. The *OPC? is answered once the tester has completed the
          // switching, ahead of the time stamp taken in step 6.
          Queue("%i;PROC:SIGN:ACT SON;*OPC?");
          cdma::ShowNotice(Text(IDS_SWITCH_ON), kPictureSwitchOn);
        }
        break;
      case 7:
      case 9: Queue("%i;SIGN:STAT?"); break;
      default: break;  // 6, 8: the wait's start, taken in the evaluation
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<PushTalkParams*>(initset);
    auto& m = *static_cast<PushTalkMeas*>(measset);
    // Steps 7 and 9 may ask for the state many times, so the newest answer is the one that counts.
    // It is compared as a whole string, and an empty or unknown answer just keeps the wait going.
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1: CheckKeptInput(p, answer); break;
      case 3: ReadKeptCell(p); break;
      case 6:
      // Each wait gets its own start. With the defaults, step 7 measures its limit of 60 from the
      // tick of step 6, and step 9 measures its limit of 20 from the tick of step 8, however long
      // the call took to come up.
      case 8: m.CallStartingTime = kav::GetTickCount(); break;
      case 7:
        // An established call only ends the first wait and takes the notice down. No verdict is
        // counted yet, because the test passes only when "REG" follows in step 9.
        if (answer == "CEST") cdma::HideNotice();
        else AwaitOrFail(m, p.MOCMaximumTime);
        break;
      case 9:
        if (answer == "REG") {
          Judge(m, true);
          cdma::HideNotice();
        } else {
          AwaitOrFail(m, p.CallMaximumTime);
        }
        break;
      default: break;
    }
    return true;
  }

  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    // Tied to a single step so that a demo run counts one pass; judging on every call would count
    // one per step.
    if (Link->StepNumber == 8) Judge(*static_cast<PushTalkMeas*>(measset), true);
    return true;
  }

  // Part 0 prints the settings, part 2 the band and verdict, and any other part prints nothing.
  // Only part 2 returns true.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const PushTalkParams*>(initset);
    const auto& m = *static_cast<const PushTalkMeas*>(measset);
    const std::string none = Text(IDS_NONE);
    switch (part) {
      // The arguments must agree in order and type with the placeholders of IDS_SETTINGS_LINE in
      // every language: int, double, int, three doubles, then a string. The temporary strings
      // behind c_str() live until the whole call has finished.
      case 0:
        // The item always switches OCNS and the impairments off.
        Link->ShowTestSetHeader(kav::Format(Text(IDS_SETTINGS_LINE).c_str(),
                                            static_cast<int>(p.RFChannel), p.RFLevel, static_cast<int>(p.FCH),
                                            p.FCHLevel, p.PilotLevel, p.SyncLevel, none.c_str())
                                    .c_str(),
                                true);
        // IDS_NETWORK_LINE needs four ints, two doubles and two strings, in that order.
        Link->ShowTestSetHeader(kav::Format(Text(IDS_NETWORK_LINE).c_str(),
                                            static_cast<int>(p.SID), static_cast<int>(p.NID),
                                            static_cast<int>(p.PNOffset), static_cast<int>(p.FCHFrameOffset),
                                            p.AttenuationIn, p.AttenuationOut, none.c_str(), none.c_str())
                                    .c_str(),
                                true);
        return false;
      case 2: {
        // Band names are found by adding the index to IDS_BAND_FIRST, so their string ids must be
        // consecutive and in band table order: index 2 takes IDS_BAND_FIRST + 2. An index outside
        // the table shows the "none" text instead of an unrelated string.
        const std::string band = cdma::BandAt(p.BandClassIndex) != nullptr
                                     ? Text(IDS_BAND_FIRST + p.BandClassIndex)
                                     : none;
        Link->ShowTestName(ModuleHandle, IDS_TEST_NAME, band.c_str(), nullptr);
        kav::ShowVerdict(*Link, m.Push2TalkTestPassed != 0, m.Push2TalkTestExecuted);
        Link->ShowSingleLine();
        return true;
      }
      default: return false;
    }
  }

private:
  // New and Reuse set the flag that later steps follow. The three other outcomes stop the item
  // with their own message and leave the flag as it was.
  void ChooseGroup(PushTalkParams& p) {
    switch (cdma::ChooseSignallingGroup(*Link, p.BandClassIndex)) {
      case cdma::GroupChoice::New: p.AlreadyInSynchronization = 0; break;
      case cdma::GroupChoice::Reuse: p.AlreadyInSynchronization = 1; break;
      case cdma::GroupChoice::WrongState: Stop(IDS_WRONG_STATE); break;
      case cdma::GroupChoice::Mismatch: Stop(IDS_NETWORK_MISMATCH); break;
      case cdma::GroupChoice::Missing: Stop(IDS_OPTION_MISSING); break;
    }
  }

  void RfPath(PushTalkParams& p, bool synchronised) {
    // Has to come before the commands are built, since they take their attenuations from p; the
    // report prints the same two fields.
    TakeAttFromTable(p, cdma::BandAt(p.BandClassIndex)->bandClass);
    QueueAll(cdma::RfPathCommands(p.Connector, synchronised, p.AttenuationIn, p.AttenuationOut));
  }

  // Levels, standard and service option are sent in both cases. Channel and PN offset are set only
  // on a fresh set-up; on a reused connection they are asked for instead, and EvaluateResult
  // passes on to ReadKeptCell in the same step.
  void Cell(const PushTalkParams& p, bool synchronised) {
    Queue("%i;CONF:NETW:STAN %s", cdma::BandAt(p.BandClassIndex)->word);
    Queue("%i;CONF:BSS:POW:CDMA %3.1f", p.RFLevel);
    Queue("%i;CONF:BSS:CHAN:FFCH %i", static_cast<int>(p.FCH));
    Queue("%i;CONF:BSS:LEV:FFCH %3.1f", p.FCHLevel);
    Queue("%i;CONF:BSS:LEV:FPIC %3.1f", p.PilotLevel);
    Queue("%i;CONF:BSS:LEV:FSYN %3.1f", p.SyncLevel);
    Queue("%i;CONF:BSS:FROF:FFCH %i", static_cast<int>(p.FCHFrameOffset));
    Queue("%i;CONF:BSS:LEV:OCNS:ENAB OFF");
    Queue("%i;CONF:IMP:FOFF OFF");
    Queue("%i;CONF:IMP:LEV:AWGN OFF");
    if (!synchronised) {
      Queue("%i;CONF:BSS:CHAN %i", static_cast<int>(p.RFChannel));
      Queue("%i;CONF:BSS:PROP:PNOF %i", static_cast<int>(p.PNOffset));
      Queue("%i;CONF:BSS:PROP:CLDT 5.0");
    }
    // Filled by position, so the order must follow the members of ServiceSettings. The radio
    // configuration goes into the third of four slots: the default 10 gives {0, 0, 10, 0}. The two
    // PacketSch pointers refer into p, which outlives this local.
    const cdma::ServiceSettings service{kPacketData,
                                        0,
                                        {0, 0, p.RadioConfigType3, 0},
                                        nullptr,
                                        {nullptr, nullptr},
                                        {&p.PacketSch[0], &p.PacketSch[1]},
                                        p.BSIP,
                                        p.MSIP};
    QueueAll(cdma::ServiceOptionCommands(service));
    // One command carries two queries; by the SCPI path rule PROP:PNOF? continues below CONF:BSS.
    if (synchronised) Queue("%i;CONF:BSS:CHAN?;PROP:PNOF?");
  }

  // Past the limit the test fails and the item ends; before it the state is asked again.
  void AwaitOrFail(PushTalkMeas& m, uint32_t maximumTime) {
    // Checked only after an answer that did not end the wait, so the awaited state still counts
    // when it is first seen after the limit.
    if (kav::WaitOver(static_cast<double>(m.CallStartingTime), static_cast<double>(maximumTime))) {
      Judge(m, false);
      Link->ItemDone = true;
      cdma::HideNotice();
    } else {
      PollAgain(kPollMs);
    }
  }

  // Reached once per measured run: a failure in step 7 ends the item before step 9 can judge, and
  // step 9 judges either on "REG" or past its limit.
  void Judge(PushTalkMeas& m, bool passed) { Count(m.Push2TalkTestPassed, m.Push2TalkTestExecuted, passed); }
};

}  // namespace

// The methods cast their untyped block pointers to these same two types, so the types named here
// and in the casts must change together.
KAV_ITEM_LIBRARY(myTestItem, PushTalkParams, PushTalkMeas)
