// "GPRS Call Setup": registers the phone on the tester's GPRS network, reads its identity and checks that it enters a packet-data test mode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Numbers.h"

#include "GsmCallCommon.h"
#include "GprsConnectBlocks.h"
#include "ItemStrings.h"
#include "SlotKeys.h"

namespace {

using gprsconnect::ConnectMeas;
using gprsconnect::ConnectParams;

// Dialogs: the configuration 7011, the additional configuration 9002 (and the Multi Slot dialog 9001).
constexpr int IDB_ITEM = 7001;
constexpr int IDC_PICTURE = 7005;
// The value -1 is shared by the labels and group frames, which no code here looks up by id.
constexpr int IDC_STATIC = -1;
constexpr int IDC_NETWORK = 7000;
constexpr int IDC_USE_AUX_TX = 10002;
constexpr int IDC_BCCH_CHANNEL = 7001;
constexpr int IDC_BCCH_LEVEL = 7006;
constexpr int IDC_TCH_CHANNEL = 7004;
constexpr int IDC_ATTACH_LIMIT_ACTIVE = 10004;
constexpr int IDC_ATTACH_LIMIT = 7011;
constexpr int IDC_TIME_AFTER_ATTACH = 7012;
constexpr int IDC_TEST_MODE = 7003;
constexpr int IDC_AUTO_SLOTS = 10003;
constexpr int IDC_CODING_SCHEME = 7007;
constexpr int IDC_NETWORK_SUPPORT = 7008;
constexpr int IDC_TESTMODE_WITH_ACK = 10000;
constexpr int IDC_RLC_ACKNOWLEDGED = 10001;
constexpr int IDC_ATTENUATION_IN = 7009;
constexpr int IDC_ATTENUATION_OUT = 7010;
constexpr int IDC_CONNECTOR = 10038;
constexpr int IDC_AUTORANGING = 10044;
constexpr int IDC_SLOT_CONFIGURATION = 3;
constexpr int IDC_CONFIGURE = 4;
constexpr int IDC_MNC = 10040;
constexpr int IDC_MCC = 10041;
constexpr int IDC_BIT_STREAM = 10043;
constexpr int IDC_WITH_CHECK_DIGIT = 7019;
constexpr int IDC_WITH_SVN = 7020;
constexpr int IDC_SKIP_POSITIONING = 7021;
// This is the same number as IDC_AUTORANGING. The two controls stand in different dialogs, so an
// id has to be unique only within its own dialog.
constexpr int IDC_ALLOCATION = 10044;
constexpr int IDC_PC_CHANNEL = 10045;
constexpr int IDC_DESCRIPTION = 9019;
// The test-mode list shows "BLER & UL TBF" before the two loopback modes.
constexpr int kTestModeB = 1;
// The Multi Slot dialog always shows this reference level, whatever the BCCH level.
constexpr double kSlotDialogReferenceLevel = -85.0;

// Pause between two status queries while steps 4, 5 and 17 wait for the phone.
constexpr int kPollMs = 200;
constexpr int kNoticeSwitchOffAndOn = 1;  // picture of the notice window

// Ties each key to a member of the block by offset, with its default. The dialogs bind to the same
// entries through BindAt, so a member that a dialog edits needs its line here. SynchronizationFlag
// is run state too, but step 1 sets it anew before a later step reads it.
const kav::Field kParamFields[] = {
    KAV_FLAG(ConnectParams, TestmodeWithAck, "Testmode with ACK", false),
    KAV_FIELD(ConnectParams, CodingScheme, "Coding Scheme", 0),
    KAV_FIELD(ConnectParams, Network, "Network", 2),
    KAV_FIELD(ConnectParams, MultislotMode, "Multislot Mode", 0),
    KAV_FIELD(ConnectParams, TestMode, "Test Mode", 0),
    KAV_LONG(ConnectParams, BcchChannel, "BCCH Channel", 32),
    KAV_FIELD(ConnectParams, BcchLevel, "BCCH Level", -85.0),
    KAV_FIELD(ConnectParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(ConnectParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(ConnectParams, TchChannel, "TCH Channel", 62),
    KAV_LONG(ConnectParams, MainTimeSlot, "Main Time Slot", 3),
    KAV_FIELD(ConnectParams, Connector, "Connector", 1),
    KAV_FIELD(ConnectParams, MaximumTime, "MaximumTime", 5.0),
    GPRS_SLOT_KEYS(ConnectParams),
    KAV_FIELD(ConnectParams, AcknowledgeRlcMode, "Acknowledge RLC Mode", 0),
    KAV_FIELD(ConnectParams, NetworkSupport, "Network Support", 0),
    KAV_LONG(ConnectParams, Mcc, "MCC", 1),
    KAV_LONG(ConnectParams, Mnc, "MNC", 1),
    KAV_FIELD(ConnectParams, BitStream, "Bit Stream", 0),
    KAV_FLAG(ConnectParams, UseAuxTx, "Use AuxTx", false),
    KAV_FIELD(ConnectParams, ExtendedDynamicAllocation, "Extended Dynamic Allocation", 0),
    KAV_FIELD(ConnectParams, PcMeasurementChannel, "PC Measurement Channel", 0),
    KAV_TEXT(ConnectParams, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(ConnectParams, CallStartingTime, "Call Starting Time", 0.0).Keep(),  // run state
    KAV_FLAG(ConnectParams, SynchronizationFlag, "Synchronization Flag", false),
    KAV_FLAG(ConnectParams, CallPassed, "Call Passed", false).Keep(),  // run state
    KAV_FLAG(ConnectParams, AutoSlotConfiguration, "Auto Slot Configuration", false),
    KAV_FLAG(ConnectParams, IncludingCheckDigit, "Including Check Digit", true),
    KAV_FLAG(ConnectParams, IncludingSoftwareVersion, "Including Software Version Number", false),
    KAV_FLAG(ConnectParams, SkipPositioningDialog, "Skip Positioning Dialog", false),
    KAV_FLAG(ConnectParams, Autoranging, "Autoranging", false),
    KAV_FLAG(ConnectParams, MaximumTimeForAttachActive, "Maximum Time for Attach Active", false),
    KAV_FIELD(ConnectParams, MaximumTimeForAttach, "Maximum Time for Attach", 30),
    KAV_FIELD(ConnectParams, TimeAfterAttach, "Time after Attach", 5),
};

const kav::Field kMeasFields[] = {
    KAV_FLAG(ConnectMeas, CallExecuted, "Call Executed", false),
    KAV_LONG(ConnectMeas, Mcc, "MCC", 0),
    KAV_LONG(ConnectMeas, Mnc, "MNC", 0),
    KAV_TEXT(ConnectMeas, Msin, "MSIN", nullptr),
    KAV_LONG(ConnectMeas, Fac, "FAC", 0),
    KAV_LONG(ConnectMeas, Tac, "TAC", 0),
    KAV_LONG(ConnectMeas, Snr, "SNR", 0),
    KAV_LONG(ConnectMeas, Svn, "SVN", 0),
    KAV_TEXT(ConnectMeas, Revision, "Revision", nullptr),
    KAV_LONG(ConnectMeas, PowerClass, "Power Class", 0),
    KAV_TEXT(ConnectMeas, MultislotClass, "Multislot Class", nullptr),
};

// Commands chosen by a value of the block; a value outside the table sends nothing.
constexpr const char* kCodingSchemeCommands[] = {
    "%i;CONF:NETW:PDAT:GPRS:CSCH CS1",  "%i;CONF:NETW:PDAT:GPRS:CSCH CS2",  "%i;CONF:NETW:PDAT:GPRS:CSCH CS3",
    "%i;CONF:NETW:PDAT:GPRS:CSCH CS4",  "%i;CONF:NETW:PDAT:GPRS:CSCH MCS1", "%i;CONF:NETW:PDAT:GPRS:CSCH MCS2",
    "%i;CONF:NETW:PDAT:GPRS:CSCH MCS3", "%i;CONF:NETW:PDAT:GPRS:CSCH MCS4", "%i;CONF:NETW:PDAT:GPRS:CSCH MCS5",
    "%i;CONF:NETW:PDAT:GPRS:CSCH MCS6", "%i;CONF:NETW:PDAT:GPRS:CSCH MCS7", "%i;CONF:NETW:PDAT:GPRS:CSCH MCS8",
    "%i;CONF:NETW:PDAT:GPRS:CSCH MCS9"};
// The position is the value stored in BitStream. This table, kBitStreamWords and the list in
// AdditionalDialog must keep the same order, or the report would name another pattern than the one
// sent.
constexpr const char* kBitStreams[] = {"PR9", "PR11", "PR15", "PR16"};
// Indexed by TestMode. The dialog lists "BLER & UL TBF" fourth but stores 5 for it, so it picks
// the last entry, CBUL. A new mode belongs at the end, because blocks hold the number and not the
// word.
constexpr const char* kTestModeCommands[] = {"%i;PROC:SIGN:PDAT:ACT CTMA", "%i;PROC:SIGN:PDAT:ACT CTMB",
                                             "%i;PROC:SIGN:PDAT:ACT CBL",  "%i;PROC:SIGN:PDAT:ACT CLBS",
                                             "%i;PROC:SIGN:PDAT:ACT CLBA", "%i;PROC:SIGN:PDAT:ACT CBUL"};
constexpr const char* kAllocationCommands[] = {"%i;CONF:NETW:PDAT:EDAL AUTO", "%i;CONF:NETW:PDAT:EDAL ON",
                                               "%i;CONF:NETW:PDAT:EDAL OFF"};

// Bounds-checked lookup. The sign is tested before the cast, since a negative index would become a
// huge size_t. With the 13 coding schemes, 12 gives MCS9 while 13 and -1 give nullptr, and the
// callers then queue nothing.
template <size_t N>
const char* Pick(const char* const (&table)[N], int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < N ? table[index] : nullptr;
}

// Report words by value; a value outside the table shows no text.
constexpr int kBitStreamWords[] = {IDS_PR9, IDS_PR11, IDS_PR15, IDS_PR16};
constexpr int kMultislotModeWords[] = {IDS_BCCH_AND_TCH, IDS_BCCH_OR_TCH};
// Same order as kTestModeCommands, with the uplink TBF mode last at 5.
constexpr int kTestModeWords[] = {IDS_MODE_A, IDS_MODE_B, IDS_MODE_BLER, IDS_LOOPBACK_SYM, IDS_LOOPBACK_ASYM,
                                  IDS_BLER_UL_TBF};
constexpr int kAllocationWords[] = {IDS_AUTO, IDS_ON, IDS_OFF};

// Like Pick, but for string ids. The 0 it returns for a value outside the table is what Text()
// turns into an empty string.
template <size_t N>
int PickWord(const int (&table)[N], int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < N ? table[index] : 0;
}

// The item is a step machine: for each StepNumber, ExecuteTest queues the commands and
// EvaluateResult reads the answer under the same number, so the two switches must be renumbered
// together. Between steps, state lives in the blocks: SynchronizationFlag decides how much is
// configured, CallStartingTime is the start of the current wait, and the measurement block
// collects the identity. DemoResult fills in the same results without reading an answer.
class myTestItem : public kav::FramedItem<ConnectParams, ConnectMeas, kav::Takes::AttenuationsAndConnector> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  void ConfigureTest(void* initset) override;

  // Runs one step per call. A step that has more to follow leaves the switch by break and reaches
  // the line that clears ItemDone. A return from inside the switch skips that line, which is how a
  // refused function group in step 0 and the number after step 19 end the item.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto* p = static_cast<ConnectParams*>(initset);
    // Steps 3 and 4 use this. It is the flag as step 1's evaluation left it, so a phone that
    // synchronises only during step 4 still counts as not synchronised for this run.
    const bool synchronised = p->SynchronizationFlag != 0;
    switch (Link->StepNumber) {
      case 0:
        // A set-up item starts from no function group or from a GSM signalling group.
        if (!kav::gsmcall::EnterBandGroup(*Link, ModuleHandle, p->Network, IDS_WRONG_GROUP, IDS_NO_OPTION))
          return true;
        break;
      case 1:
        // Cleared before the query, so that a value left in the block by an earlier run cannot
        // pass for the present state. EvaluateResult sets it again only if the answer is "SYNC".
        p->SynchronizationFlag = 0;
        Queue(p->Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE PCL");
        Queue("%i;SIGN:STAT?");
        break;
      case 2:
        Configure(*p);
        break;
      case 3:
        // A phone that is already synchronised needs neither the signal nor the operator.
        // Otherwise the notice asks for the phone to be switched off and on, and it stays up until
        // step 4 sees "SYNC".
        if (!synchronised) {
          Queue("%i;PROC:SIGN:ACT SON");
          // The message carries the address of this local string, which is gone at the end of the
          // block, so the receiver must not keep the pointer.
          std::string notice = kav::LoadString(ModuleHandle, IDS_SWITCH_OFF_AND_ON);
          kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&notice), kNoticeSwitchOffAndOn);
        }
        // *OPC? makes the tester answer once the activation is complete. The answer itself is not
        // looked at, as EvaluateResult has no case for step 3.
        Queue("%i;PROC:SIGN:PDAT:ACT SON;*OPC?");
        break;
      case 4:
        if (!synchronised) Queue("%i;SIGN:STAT?");
        // Stamped on every run of the step, so each poll for "SYNC" moves it on. Time spent
        // waiting for the operator is therefore not charged to the attach limit of step 5.
        p->CallStartingTime = kav::TickStamp();
        break;
      case 5: {
        Queue("%i;SIGN:PDAT:STAT?");
        // The pause after the attach; a time from a file cannot overflow the delay.
        const int64_t delay = static_cast<int64_t>(p->TimeAfterAttach) * 1000;
        // Seconds become milliseconds in 64 bits before the clamp: 5 gives 5000, a negative time
        // gives 0, and 3000000 would give 3000000000, which is cut to 2147483647.
        Link->StepDelay = static_cast<int32_t>(std::clamp<int64_t>(delay, 0, std::numeric_limits<int32_t>::max()));
        break;
      }
      // One query per step from here to step 15. The order matters: step 8 joins MCC, MNC and
      // MSIN, and step 12 needs FAC, TAC and SNR as well as its own SVN.
      case 6: Queue("%i;MSS:IMSI:MCC?"); break;
      case 7: Queue("%i;MSS:IMSI:MNC?"); break;
      case 8: Queue("%i;MSS:IMSI:MSIN?"); break;
      case 9: Queue("%i;MSS:IMEI:FAC?"); break;
      case 10: Queue("%i;MSS:IMEI:TAC?"); break;
      case 11: Queue("%i;MSS:IMEI:SNR?"); break;
      case 12: Queue("%i;MSS:IMEI:SVN?"); break;
      case 13: Queue("%i;MSS:REV?"); break;
      case 14: Queue("%i;MSS:POW:CLAS?"); break;
      case 15: Queue("%i;MSS:MSCL:PDAT?"); break;
      case 16:
        // Path loss is taken a second time because step 12 may have loaded the table that belongs
        // to this phone. Without this, the test mode would run with the loss that was known in
        // step 2, before the phone was identified.
        if (AttTakenFromTable(false)) {
          TakePathLoss(*p);
          kav::gsmcall::QueueLossCorrection(*Link, p->Connector, p->AttenuationIn, p->AttenuationOut);
        }
        // A TestMode outside the table activates nothing. Step 17 still polls, and the verdict
        // then depends on whether the phone reports "TEST" within MaximumTime.
        if (const char* command = Pick(kTestModeCommands, p->TestMode)) Queue(command);
        // Restarts the clock for step 17. From here the stamp of the attach is lost, so
        // MaximumTime covers the test mode activation alone.
        p->CallStartingTime = kav::TickStamp();
        break;
      case 17: Queue("%i;SIGN:PDAT:STAT?"); break;
      // This step and the next read back the slot configuration that is in force, uplink first and
      // then downlink. With automatic slot configuration this is how the block learns the slots,
      // since Configure sent none.
      case 18: Queue("%i;CONF:MSS:PDAT:MSL:SCON?"); break;
      case 19: Queue("%i;CONF:BSS:PDAT:MSL:SCON?"); break;
      default:
        return true;  // the item ends
    }
    // Needed on every step that is not the last, including those that only wait.
    Link->ItemDone = false;
    return true;
  }

  // Reads the newest answer for the step that ExecuteTest has just run. A wait repeats its step
  // through PollAgain; the other cases store the value and let the item go on.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ConnectParams*>(initset);
    auto* m = static_cast<ConnectMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        // With any other answer, an empty one included, the flag stays 0 and step 2 sends the full
        // configuration.
        if (answer == "SYNC") p->SynchronizationFlag = 1;
        break;
      case 4:
        // No status query was sent for a synchronised phone, so there is no answer of this step to
        // judge. No notice was put up either, so there is none to take down.
        if (p->SynchronizationFlag != 0) break;
        if (answer != "SYNC") kav::PollAgain(*Link, kPollMs);  // no limit: the operator's Stop ends it
        else kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
        break;
      case 5:
        // Attached: the identity queries start with step 6. Any other state is polled until the
        // time is over.
        if (answer == "ATT") break;
        // The limit counts from the last run of step 4, on the 32-bit tick count. No notice is up
        // during the attach (step 4 took it down), so with its own limit off the wait still ends.
        if (kav::WaitOver(p->CallStartingTime, p->MaximumTimeForAttachActive != 0
                                                   ? static_cast<double>(p->MaximumTimeForAttach)
                                                   : kav::kSilentWaitLimitS)) {
          // Without an attach there is no identity to read, so the item stops here and never
          // reaches the verdict of step 17. MsSubscriberId and MsSerialNumber are not written by
          // this run.
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NOT_ATTACHED);
          return true;
        }
        kav::PollAgain(*Link, kPollMs);
        break;
      case 6: m->Mcc = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
      case 7: m->Mnc = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
      case 8:
        kav::CopyToField(m->Msin, answer);
        // Uses the MCC and MNC stored by steps 6 and 7. The MSIN is read back from the field, so
        // the id holds the same digits as the report even if the field is shorter than the answer.
        Link->MsSubscriberId = kav::gsmcall::SubscriberIdText(m->Mcc, m->Mnc, kav::FieldText(m->Msin));
        break;
      case 9: m->Fac = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
      case 10: m->Tac = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
      case 11: m->Snr = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
      case 12:
        m->Svn = static_cast<uint32_t>(kav::ParseInt(answer.c_str()));
        // SVN is the last part of the IMEI to arrive, so this is the first step at which the
        // serial number can be put together.
        IdentifyPhone(*p, *m);
        break;
      case 13: kav::CopyToField(m->Revision, answer); break;
      case 14: m->PowerClass = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
      case 15: kav::CopyToField(m->MultislotClass, answer); break;
      case 17:
        // The state is tested before the time, so a phone that is in test mode at the last poll
        // still passes after MaximumTime has run out.
        if (answer == "TEST") {
          Judge(*p, *m, true);
        } else if (kav::WaitOver(p->CallStartingTime, p->MaximumTime)) {
          Judge(*p, *m, false);  // no message: steps 18 and 19 follow
        } else {
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      case 18:
        // The answer overwrites the settings in the parameter block, not a copy in the measurement
        // block. ShowSettings called after this step shows what the tester reported, which can
        // differ from what was configured.
        ReadSlots(p->EnableUplink, [&](int n, int32_t value) { p->GammaUplink[n] = static_cast<uint32_t>(value); });
        break;
      case 19:
        // Levels come back as whole numbers: a fraction in the answer is dropped.
        ReadSlots(p->EnableDownlink, [&](int n, int32_t value) { p->DownlinkLevel[n] = value; });
        break;
      default:
        break;
    }
    return true;
  }

  // Fixed values in place of answers. Nothing is polled and step 17 passes at once. The subscriber
  // id and serial number still go through the same helpers as in a real run. Steps 18 and 19 have
  // no case, so the slot settings stay as configured.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto* p = static_cast<ConnectParams*>(initset);
    auto* m = static_cast<ConnectMeas*>(measset);
    switch (Link->StepNumber) {
      case 6: m->Mcc = 0; break;
      case 7: m->Mnc = 0; break;
      case 8:
        kav::CopyToField(m->Msin, "1000000095");
        Link->MsSubscriberId = kav::gsmcall::SubscriberIdText(m->Mcc, m->Mnc, kav::FieldText(m->Msin));
        break;
      case 9: m->Fac = 78; break;
      case 10: m->Tac = 123456; break;
      case 11: m->Snr = 0; break;
      case 12:
        m->Svn = 0;
        IdentifyPhone(*p, *m);
        break;
      case 13: kav::CopyToField(m->Revision, "PH2P"); break;
      case 14: m->PowerClass = 4; break;
      case 15: kav::CopyToField(m->MultislotClass, "8"); break;
      case 17: Judge(*p, *m, true); break;
      default: break;
    }
    return true;
  }

  // Part 0 writes the settings and part 1 the identity and verdict. Only part 1 returns true;
  // another part number draws nothing.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const ConnectParams*>(initset);
    const auto* m = static_cast<const ConnectMeas*>(measset);
    if (part == 0) {
      ShowSettings(*p);
      return false;
    }
    if (part != 1) return false;
    // Only Judge, in step 17, touches CallExecuted, so a run that stopped at the attach shows the
    // verdict line without an identity.
    if (m->CallExecuted != 0) {
      const std::string msin = kav::FieldText(m->Msin), revision = kav::FieldText(m->Revision),
                        multislotClass = kav::FieldText(m->MultislotClass);
      // The text comes from the string resource, so every translation must keep the placeholders
      // in this order and of these types. TAC comes before FAC here, although FAC is queried
      // first.
      Header(kav::Format(Text(IDS_IDENTITY_LINE).c_str(), static_cast<int>(m->Mcc), static_cast<int>(m->Mnc),
                         msin.c_str(), static_cast<int>(m->Tac), static_cast<int>(m->Fac), static_cast<int>(m->Snr),
                         static_cast<int>(m->Svn), revision.c_str(), static_cast<int>(m->PowerClass),
                         multislotClass.c_str()));
    }
    Link->ShowTestName(ModuleHandle, IDS_CALL_TO_MOBILE, nullptr, nullptr);
    kav::ShowVerdict(*Link, p->CallPassed != 0, m->CallExecuted != 0 ? 1 : 0);
    Link->ShowSingleLine();
    return true;
  }

private:
  // Puts the secondary address in front of a command: for address 1, "%i;SIGN:STAT?" becomes
  // "1;SIGN:STAT?". The command is always used as a format, so a literal percent sign in it would
  // have to be doubled.
  void Queue(const char* command) { Link->TesterCommands.push_back(kav::Format(command, Link->CurrentSecAddress)); }
  // For commands with values. The arguments must match the placeholders after the first %i, which
  // is why callers cast the unsigned fields to int; "%3.1f" turns -85.0 into "-85.0".
  template <class... Args>
  void Queue(const char* format, Args... args) {
    Link->TesterCommands.push_back(kav::Format(format, Link->CurrentSecAddress, args...));
  }
  std::string Text(int id) const { return id != 0 ? kav::LoadString(ModuleHandle, id) : std::string(); }
  void Header(const std::string& text) { Link->ShowTestSetHeader(text.c_str(), true); }

  // Replaces the attenuations in the block by the table's values for the TCH channel. Call it only
  // when AttTakenFromTable says so, or values typed in by the user would be lost.
  void TakePathLoss(ConnectParams& p) {
    p.AttenuationIn = Link->GetCurrentAttIn(static_cast<int>(p.TchChannel));
    p.AttenuationOut = Link->GetCurrentAttOut(static_cast<int>(p.TchChannel));
  }

  // Step 2: path loss, RF ports and the packet-data configuration. What the phone already
  // synchronised to (network support, BCCH channel, control-channel mode, identity) stays.
  void Configure(ConnectParams& p) {
    // True if the phone was not synchronised at step 1. Lines guarded by it set what the phone has
    // locked on to; changing those under a synchronised phone could cost the connection that the
    // item wants to reuse.
    const bool fresh = p.SynchronizationFlag == 0;
    if (AttTakenFromTable(false)) {
      // Mode 2 loads the table here with code 0, before any phone is known. Mode 1 has to wait for
      // the TAC and loads it in IdentifyPhone. The load must come before TakePathLoss, which reads
      // from the table.
      if (kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE) == 2)
        Link->GetAttFromTable(0, p.SkipPositioningDialog != 0);
      TakePathLoss(p);
    }
    kav::gsmcall::QueuePortAndLoss(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
    if (fresh) {
      Queue(p.NetworkSupport == 1 ? "%i;CONF:NETW:NSUP GEGP" : "%i;CONF:NETW:NSUP GGPR");
      Queue("%i;CONF:NETW:B52M MSUP");
    }
    Queue("%i;CONF:BSS:PDAT:MSL:PZER 0");
    // The BCCH comes either from the auxiliary transmitter or from the normal path, and only the
    // chosen one is configured. The level is sent even to a synchronised phone, while the channel
    // is left alone.
    if (p.UseAuxTx != 0) {
      if (fresh) {
        Queue("%i;CONF:BSS:CCH:AUXT:CHTY BCCH");
        Queue("%i;CONF:BSS:CCH:AUXT:CHAN %i", static_cast<int>(p.BcchChannel));
      }
      Queue("%i;CONF:BSS:CCH:AUXT:LEV %3.1f", p.BcchLevel);
    } else {
      if (fresh) Queue("%i;CONF:BSS:CCH:CHAN %i", static_cast<int>(p.BcchChannel));
      Queue("%i;CONF:BSS:CCH:LEV %3.1f", p.BcchLevel);
    }
    Queue("%i;CONF:BSS:PDAT:TCH:MSL:CHAN %i", static_cast<int>(p.TchChannel));
    Queue("%i;CONF:BSS:PDAT:TCH:MSL:MTIM %i", static_cast<int>(p.MainTimeSlot));
    const bool autoSlots = p.AutoSlotConfiguration != 0;
    Queue(autoSlots ? "%i;CONF:SIGN:PDAT:ASC:ENAB ON" : "%i;CONF:SIGN:PDAT:ASC:ENAB OFF");
    // With automatic configuration on, the two slot lists are not sent, and what the block holds
    // for them has no effect on the tester.
    if (!autoSlots) {
      const uint32_t* g = p.GammaUplink;
      const double* l = p.DownlinkLevel;
      // Eight ON/OFF words, then eight values, slot 0 first in both. ReadSlots expects the same
      // layout when it reads the configuration back.
      Queue("%i;CONF:MSS:PDAT:TCH:MSL:SCON %s,%i,%i,%i,%i,%i,%i,%i,%i",
            kav::gsmcall::OnOffList(p.EnableUplink).c_str(), static_cast<int>(g[0]), static_cast<int>(g[1]),
            static_cast<int>(g[2]), static_cast<int>(g[3]), static_cast<int>(g[4]), static_cast<int>(g[5]),
            static_cast<int>(g[6]), static_cast<int>(g[7]));
      Queue("%i;CONF:BSS:PDAT:TCH:MSL:SCON %s,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f",
            kav::gsmcall::OnOffList(p.EnableDownlink).c_str(), l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]);
    }
    if (const char* command = Pick(kCodingSchemeCommands, p.CodingScheme)) Queue(command);
    Queue(p.TestmodeWithAck != 0 ? "%i;CONF:NETW:PDAT:TWAC ON" : "%i;CONF:NETW:PDAT:TWAC OFF");
    // A MultislotMode other than 0 or 1 sends neither command, and the tester keeps the mode it
    // has.
    if (fresh && p.MultislotMode == 0) Queue("%i;CONF:BSS:CCH:MODE BATC");
    if (fresh && p.MultislotMode == 1) Queue("%i;CONF:BSS:CCH:MODE BOTC");
    Queue(p.AcknowledgeRlcMode != 0 ? "%i;CONF:NETW:PDAT:RLCM ACKN" : "%i;CONF:NETW:PDAT:RLCM UNAC");
    // Both commands take the same word, so the two settings cannot drift apart. A value outside
    // the table leaves both as they are.
    if (const char* bits = Pick(kBitStreams, p.BitStream)) {
      Queue("%i;CONF:NETW:PDAT:BITS %s", bits);
      Queue("%i;CONF:RXQ:PDAT:BITS %s", bits);
    }
    if (fresh) {
      Queue("%i;CONF:NETW:IDEN:MCC %i", static_cast<int>(p.Mcc));
      Queue("%i;CONF:NETW:IDEN:MNC %i", static_cast<int>(p.Mnc));
    }
    Queue(p.PcMeasurementChannel != 0 ? "%i;CONF:NETW:PDAT:PCMC PDCH" : "%i;CONF:NETW:PDAT:PCMC BCCH");
    if (const char* command = Pick(kAllocationCommands, p.ExtendedDynamicAllocation)) Queue(command);
  }

  // Step 12: the serial number from the IMEI, and the phone's path loss by its TAC.
  void IdentifyPhone(const ConnectParams& p, const ConnectMeas& m) {
    // The two switches of the additional dialog decide whether the check digit and the software
    // version become part of the serial number. A changed switch gives the same phone another
    // serial number.
    Link->MsSerialNumber = kav::gsmcall::SerialNumberText(m.Tac, m.Fac, m.Snr, m.Svn, p.IncludingCheckDigit != 0,
                                                          p.IncludingSoftwareVersion != 0);
    // Mode 1 picks the table by the phone's type, which is known only now. The loss loaded here
    // reaches the tester in step 16, not at once.
    if (AttTakenFromTable(false) && kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE) == 1)
      Link->GetAttFromTable(kav::gsmcall::TacLookupCode(m.Tac, m.Fac), p.SkipPositioningDialog != 0);
  }

  // Sole place where the verdict is recorded. It is reached once per run from step 17, either on
  // "TEST" or on timeout; a second call would record the result twice.
  void Judge(ConnectParams& p, ConnectMeas& m, bool passed) {
    kav::RecordVerdict(*Link, passed, p.CallPassed, m.CallExecuted);
  }

  // Steps 18 and 19: the tester's slot configuration, eight "ON"/"OFF" words and eight numbers.
  // A part the answer lacks leaves its field as it was.
  template <class Store>
  void ReadSlots(uint8_t (&enabled)[8], Store store) {
    // Fills Link->AnswerParts, which the loop reads, so it has to come first.
    kav::SplitNewestAnswer(*Link);
    const kav::StringList& parts = Link->AnswerParts;
    for (int n = 0; n < 8; ++n) {
      // Slot n has its word at part n and its number at part n + 8: slot 3 reads parts 3 and 11. A
      // word other than exactly "ON" switches the slot off. The two size checks are separate, so
      // an answer with only eight words updates the switches and keeps the numbers.
      if (static_cast<size_t>(n) < parts.size()) enabled[n] = parts[n] == "ON" ? 1 : 0;
      if (static_cast<size_t>(n) + 8 < parts.size()) store(n, kav::PartInt(parts, n + 8));
    }
  }

  void ShowSettings(const ConnectParams& p) {
    // The band names must have consecutive string ids from IDS_GSM400 on, in the order of the
    // Network list: 2 gives IDS_GSM400 + 2. A value outside 0 to 4 leaves the name empty.
    const std::string band = p.Network >= 0 && p.Network < 5 ? Text(IDS_GSM400 + p.Network) : std::string();
    // BcchLevel is passed twice, once after each channel; the levels of the single slots follow in
    // the downlink line.
    Header(kav::Format(Text(IDS_NETWORK_LINE).c_str(), band.c_str(), static_cast<int>(p.BcchChannel), p.BcchLevel,
                       static_cast<int>(p.TchChannel), p.BcchLevel,
                       Text(p.NetworkSupport == 1 ? IDS_EGPRS : IDS_GPRS).c_str()));
    Header(kav::Format(Text(IDS_SLOT_LINE).c_str(), static_cast<int>(p.MainTimeSlot), p.AttenuationIn,
                       p.AttenuationOut, Text(PickWord(kBitStreamWords, p.BitStream)).c_str(),
                       Text(p.UseAuxTx != 0 ? IDS_AUX_BCCH : IDS_AUX_OFF).c_str()));
    // Two separate runs of string ids: 0 to 3 count from IDS_CS1 and 4 to 12 from IDS_MCS1. A
    // value of 6 gives IDS_MCS1 + 2, the word for MCS3. Anything else becomes 0 and shows no text.
    const int scheme = p.CodingScheme >= 0 && p.CodingScheme < 4   ? IDS_CS1 + p.CodingScheme
                       : p.CodingScheme >= 4 && p.CodingScheme < 13 ? IDS_MCS1 + p.CodingScheme - 4
                                                                     : 0;
    Header(kav::Format(Text(IDS_MODE_LINE).c_str(), Text(PickWord(kMultislotModeWords, p.MultislotMode)).c_str(),
                       Text(PickWord(kTestModeWords, p.TestMode)).c_str(), Text(scheme).c_str(),
                       Text(p.TestmodeWithAck != 0 ? IDS_ON : IDS_OFF).c_str(),
                       Text(p.AcknowledgeRlcMode != 0 ? IDS_ACK : IDS_NOT_ACK).c_str()));
    Header(kav::Format(Text(IDS_AUTO_SLOT_LINE).c_str(),
                       Text(p.AutoSlotConfiguration != 0 ? IDS_AUTO : IDS_OFF).c_str()));
    const double* l = p.DownlinkLevel;
    const uint32_t* g = p.GammaUplink;
    Header(kav::Format(Text(IDS_DOWNLINK_LINE).c_str(), kav::gsmcall::OnOffList(p.EnableDownlink).c_str(), l[0], l[1],
                       l[2], l[3], l[4], l[5], l[6], l[7]));
    Header(kav::Format(Text(IDS_UPLINK_LINE).c_str(), kav::gsmcall::OnOffList(p.EnableUplink).c_str(),
                       static_cast<int>(g[0]), static_cast<int>(g[1]), static_cast<int>(g[2]), static_cast<int>(g[3]),
                       static_cast<int>(g[4]), static_cast<int>(g[5]), static_cast<int>(g[6]),
                       static_cast<int>(g[7])));
    Header(kav::Format(Text(IDS_ALLOCATION_LINE).c_str(),
                       Text(PickWord(kAllocationWords, p.ExtendedDynamicAllocation)).c_str(),
                       Text(p.PcMeasurementChannel != 0 ? IDS_PC_PDCH : IDS_PC_BCCH).c_str()));
    Link->ShowSingleLine();
  }
};

// The binding of a parameter field by its offset (KAV_BIND), for the dialog code outside the item.
kav::dlg::Binding BindAt(size_t offset) { return kav::BindAt(kParamFields, offset); }

// Copies the slot settings out of the block for the Multi Slot dialog. StoreSlotValues is the way
// back, and a setting added to one must be added to the other.
kav::gsmcall::MultiSlotValues SlotValues(const ConnectParams& p) {
  return kav::gsmcall::SetupSlotValues(p.EnableDownlink, p.EnableUplink, p.DownlinkLevel, p.GammaUplink,
                                       p.MainTimeSlot, p.MultislotMode);
}

// The main timeslot goes back whatever the mode.
void StoreSlotValues(const kav::gsmcall::MultiSlotValues& v, ConnectParams& p) {
  kav::gsmcall::StoreSetupSlotValues(v, p.EnableDownlink, p.EnableUplink, p.DownlinkLevel, p.GammaUplink,
                                     p.MultislotMode);
  p.MainTimeSlot = static_cast<uint32_t>(v.mainTimeslot);
}

// Dialog 9002 over the configuration dialog's working copy of the block.
kav::dlg::DialogModel AdditionalDialog(kav::ModuleHandle module) {
  kav::dlg::DialogModel m(module, IDD_ADDITIONAL, IDD_ADDITIONAL);
  m.Picture(IDC_PICTURE, IDB_ITEM);
  m.Label(IDC_STATIC, IDS_MNC);
  m.UInt(IDC_MNC, KAV_BIND(ConnectParams, Mnc));
  m.Label(IDC_STATIC, IDS_MCC);
  m.UInt(IDC_MCC, KAV_BIND(ConnectParams, Mcc));
  m.Label(IDC_STATIC, IDS_BIT_STREAM);
  // The third member of each entry is the value stored in the block, and it must match the
  // position in kBitStreams.
  m.Combo(IDC_BIT_STREAM, KAV_BIND(ConnectParams, BitStream),
          {{0, "PR  9", 0}, {0, "PR 11", 1}, {0, "PR 15", 2}, {0, "PR 16", 3}});
  m.Group(IDC_STATIC, IDS_GROUP_SERIAL);
  m.Check(IDC_WITH_CHECK_DIGIT, IDS_WITH_CHECK_DIGIT, KAV_BIND(ConnectParams, IncludingCheckDigit));
  m.Check(IDC_WITH_SVN, IDS_WITH_SVN, KAV_BIND(ConnectParams, IncludingSoftwareVersion));
  // The frame names the serial number's two switches only; what follows stands in no frame.
  m.GroupEnd();
  m.Check(IDC_SKIP_POSITIONING, IDS_SKIP_POSITIONING, KAV_BIND(ConnectParams, SkipPositioningDialog));
  m.Label(IDC_STATIC, IDS_ALLOCATION);
  // The stored values are positions in kAllocationCommands and kAllocationWords.
  m.Combo(IDC_ALLOCATION, KAV_BIND(ConnectParams, ExtendedDynamicAllocation),
          {{0, "Auto", 0}, {0, "On", 1}, {0, "Off", 2}});
  m.Label(IDC_STATIC, IDS_PC_CHANNEL);
  m.Combo(IDC_PC_CHANNEL, KAV_BIND(ConnectParams, PcMeasurementChannel),
          {{0, "BCCH", 0}, {0, "PDCH", 1}});
  m.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  m.Text(IDC_DESCRIPTION, KAV_BIND(ConnectParams, Description));
  // There is no Cancel here. Changes go to the configuration dialog's working copy, so cancelling
  // that dialog is what discards them.
  m.Button(kav::IDOK, 0, kav::IDOK);
  return m;
}

// Edits the block through the configuration dialog and its two sub-dialogs. Nothing reaches the
// block unless the configuration dialog is closed with OK.
void myTestItem::ConfigureTest(void* initset) {
  auto* p = static_cast<ConnectParams*>(initset);
  const bool pathLossFromTable = AttTakenFromTable(false);
  // The Multi Slot dialog keeps its values while the configuration dialog is open; they reach
  // the block with the configuration dialog's OK, as the values of dialog 9002 do.
  kav::gsmcall::MultiSlotValues slots = SlotValues(*p);
  // Built before the main dialog and kept in this scope, because the button handler below holds a
  // reference to it and runs while RunDialog is active. The same goes for slots.
  const kav::dlg::DialogModel additional = AdditionalDialog(ModuleHandle);
  const kav::ModuleHandle module = ModuleHandle;
  const long networkAt = KAV_BIND(ConnectParams, Network).offset, testModeAt = KAV_BIND(ConnectParams, TestMode).offset;

  kav::dlg::DialogModel m(ModuleHandle, IDD_CONFIGURATION, IDD_CONFIGURATION);
  m.Picture(IDC_PICTURE, IDB_ITEM);
  m.Group(IDC_STATIC, IDS_GROUP_NETWORK);
  // Picking a band proposes its channels, over what was typed there.
  m.Combo(IDC_NETWORK, KAV_BIND(ConnectParams, Network),
          {{0, "GSM 450", 0}, {0, "GSM 850", 1}, {0, "GSM 900", 2}, {0, "GSM1800", 3}, {0, "GSM1900", 4}})
      .onChange = [networkAt](kav::dlg::DialogSession& s) {
    // Reads the dialog's working copy, not the block, which still holds the old band until OK.
    const auto channels = kav::gsmcall::ChannelsForBand(s.WorkingField<int32_t>(networkAt));
    // A negative channel means that there is no proposal for this band, so the fields keep what
    // they show.
    if (channels.bcch < 0) return;
    s.SetText(IDC_BCCH_CHANNEL, std::to_string(channels.bcch));
    s.SetText(IDC_TCH_CHANNEL, std::to_string(channels.tch));
  };
  m.Check(IDC_USE_AUX_TX, IDS_USE_AUX_TX, KAV_BIND(ConnectParams, UseAuxTx));
  m.Group(IDC_STATIC, IDS_GROUP_BCCH);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL);
  m.UInt(IDC_BCCH_CHANNEL, KAV_BIND(ConnectParams, BcchChannel));
  m.Label(IDC_STATIC, IDS_RF_LEVEL);
  m.Double(IDC_BCCH_LEVEL, KAV_BIND(ConnectParams, BcchLevel));
  m.Group(IDC_STATIC, IDS_GROUP_TCH);
  m.Label(IDC_STATIC, IDS_RF_CHANNEL);
  m.UInt(IDC_TCH_CHANNEL, KAV_BIND(ConnectParams, TchChannel));
  m.Label(IDC_STATIC, IDS_ATTACH_LIMIT);
  m.Check(IDC_ATTACH_LIMIT_ACTIVE, IDS_ACTIVATE_CHECK, KAV_BIND(ConnectParams, MaximumTimeForAttachActive));
  // The limits of 5 to 60 s, and of 0 to 20 s for the pause below, bind only what is typed here. A
  // block from elsewhere can hold other numbers, so the steps must cope with them.
  m.Int(IDC_ATTACH_LIMIT, KAV_BIND(ConnectParams, MaximumTimeForAttach), 5, 60);
  m.Label(IDC_STATIC, IDS_TIME_AFTER_ATTACH);
  m.Int(IDC_TIME_AFTER_ATTACH, KAV_BIND(ConnectParams, TimeAfterAttach), 0, 20);
  m.Group(IDC_STATIC, IDS_GROUP_GPRS);
  m.Label(IDC_STATIC, IDS_TEST_MODE);
  // The list order differs from the stored values: the fourth entry stores 5. Code must go by the
  // value, never by the position in the list.
  m.Combo(IDC_TEST_MODE, KAV_BIND(ConnectParams, TestMode),
          {{0, "A", 0}, {0, "B", kTestModeB}, {0, "BLER", 2}, {0, "BLER & UL TBF", 5}, {0, "EGPRS Loopb sym", 3},
           {0, "EGPRS Loopb asym", 4}});
  m.Check(IDC_AUTO_SLOTS, IDS_AUTO_SLOTS, KAV_BIND(ConnectParams, AutoSlotConfiguration));
  m.Label(IDC_STATIC, IDS_CODING_SCHEME);
  std::vector<kav::dlg::Choice> schemes;
  // The 13 values must match the length and order of kCodingSchemeCommands; a further entry
  // without its command would be selectable but send nothing.
  for (int32_t cs = 0; cs < 13; ++cs) schemes.push_back({0, std::string(kav::gsmcall::CodingSchemeWord(cs)), cs});
  m.Combo(IDC_CODING_SCHEME, KAV_BIND(ConnectParams, CodingScheme), std::move(schemes));
  m.Label(IDC_STATIC, IDS_SUPPORT);
  m.Combo(IDC_NETWORK_SUPPORT, KAV_BIND(ConnectParams, NetworkSupport),
          {{0, "GPRS", 0}, {0, "EGPRS", 1}});
  m.Check(IDC_TESTMODE_WITH_ACK, IDS_TESTMODE_WITH_ACK, KAV_BIND(ConnectParams, TestmodeWithAck));
  // The RLC mode is a setting of test mode B only; the tick stays whatever the mode.
  m.Check(IDC_RLC_ACKNOWLEDGED, IDS_RLC_ACKNOWLEDGED, KAV_BIND(ConnectParams, AcknowledgeRlcMode))
      .enabled = [testModeAt](const kav::dlg::DialogSession& s) {
    // Evaluated on the working copy, so it follows the mode picked in the open dialog. Configure
    // does not look at the mode and sends the RLC setting in every case.
    return s.WorkingField<int32_t>(testModeAt) == kTestModeB;
  };
  m.Group(IDC_STATIC, IDS_GROUP_ATTENUATIONS);
  // With path loss from the table, step 2 overwrites both attenuations, so typing them here would
  // have no effect. The source is read once when the dialog is built.
  const auto ownAttenuations = [pathLossFromTable](const kav::dlg::DialogSession&) { return !pathLossFromTable; };
  m.Label(IDC_STATIC, IDS_INPUT);
  m.Double(IDC_ATTENUATION_IN, KAV_BIND(ConnectParams, AttenuationIn)).enabled = ownAttenuations;
  m.Label(IDC_STATIC, IDS_OUTPUT);
  m.Double(IDC_ATTENUATION_OUT, KAV_BIND(ConnectParams, AttenuationOut)).enabled = ownAttenuations;
  m.Label(IDC_STATIC, IDS_CONNECTOR);
  m.Radio(IDC_CONNECTOR, KAV_BIND(ConnectParams, Connector), {{0, "RF1", 0}, {0, "RF2", 1}});
  m.Check(IDC_AUTORANGING, IDS_AUTORANGING, KAV_BIND(ConnectParams, Autoranging));
  // The buttons to the other dialogs stand below the frames.
  m.GroupEnd();
  // The handler changes only the local slots, so opening the dialog again shows the values left
  // there the last time, and Cancel in the configuration dialog drops them.
  m.Button(IDC_SLOT_CONFIGURATION, IDS_SLOT_CONFIGURATION, 0).onClick = [module, &slots](kav::dlg::DialogSession& s) {
    s.Refresh();
    slots.referenceLevel = kSlotDialogReferenceLevel;
    kav::gsmcall::RunMultiSlotDialog(module, kav::gsmcall::SlotDialogKind::GprsMultiSlot, slots);
  };
  m.Button(IDC_CONFIGURE, IDS_CONFIGURE, 0).onClick = [&additional](kav::dlg::DialogSession& s) {
    s.RunSubDialog(additional);
  };
  m.Button(kav::IDOK, 0, kav::IDOK);
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  // The slots are stored after RunDialog has returned. The dialog works on a copy of the whole
  // block, so slot values written earlier would be replaced by the old ones when that copy is
  // taken over on OK.
  if (kav::dlg::RunDialog(m, initset, sizeof(ConnectParams)) == kav::IDOK) StoreSlotValues(slots, *p);
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ConnectParams, ConnectMeas)
