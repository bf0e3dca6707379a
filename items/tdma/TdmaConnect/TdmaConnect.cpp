// "TDMA IS136 Call Setup": chooses the IS-136 band's signalling group, sets ports, channels and network, registers the phone, reads its identity and sets up a call within a time limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/SilentPoll.h"
#include "kav/Messages.h"
#include "kav/Module.h"
#include "kav/Numbers.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

#include "ItemStrings.h"
#include "TdmaCall.h"
#include "TdmaConnectBlocks.h"

namespace {

using tdmaconnect::ConnectMeas;
using tdmaconnect::ConnectParams;

// Dialog controls.
constexpr int IDC_NETWORK = 7000, IDC_DCCH_CHANNEL = 7001, IDC_CODER = 7002, IDC_SID = 7003, IDC_SOC = 7004;
constexpr int IDC_CCSD = 7005, IDC_DCCH_MAC = 7006, IDC_DTCH_CHANNEL = 7007, IDC_DTCH_LEVEL = 7008;
constexpr int IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010, IDC_DCCH_LEVEL = 7011, IDC_DTCH_MAC = 7012;
constexpr int IDC_REG_PERIOD = 7013, IDC_CALL_DIRECTION = 6000, IDC_MAXIMUM_TIME = 9031, IDC_ESN = 27000;
constexpr int IDC_SOC_ACTIVE = 28002, IDC_REG_ACTIVE = 28003, IDC_SLOT = 11000, IDC_CONNECTOR = 11007;
constexpr int IDC_AUTO_RANGING = 25001, IDC_PICTURE = 9000, IDB_ITEM = 9001, IDC_STATIC = -1;

// Delay in milliseconds before a step is repeated, shared by the registration wait, the identity
// retries and the wait for the call.
constexpr int kPollMs = 100;
constexpr int kIdentityRetries = 3;
constexpr kav::LPARAM kPicturePowerCycle = 1, kPictureOriginate = 2, kPictureRinging = 3;
constexpr int32_t kCallFromTester = 1;

// Bounds NetworkIndex and sizes the group table in ChooseGroup, so a further band needs an entry
// there and in the dialog's list as well.
constexpr int32_t kNetworkCount = 2;
// Derived from the string ids, so the protocol texts must keep consecutive ids: DisplayResult adds
// the protocol version to the first one.
constexpr int32_t kProtocolCount = IDS_PROTOCOL_LAST - IDS_PROTOCOL_FIRST + 1;

// A report line in the width the report keeps for it: a longer identity is cut so that the line fits.
template <class... Args>
std::string Line(const std::string& format, Args... args) {
  // Room for 255 characters and the terminator: after "IMSI: " 249 characters of a long identity
  // still fit.
  char buffer[256];
  kav::FormatTo(buffer, sizeof buffer, format.c_str(), args...);
  return buffer;
}

// Runs the call setup as steps 0 to 15. ExecuteTest queues the commands of a step, EvaluateResult
// reads the answer under the same step number, and DemoResult supplies fixed values for a demo.
// The choice made in step 0 between a kept registration and a fresh start is held in signallingOn_
// and steers steps 1, 2, 6 and 7. The measurement block carries the call's start time from step 13
// to step 14.
class myTestItem : public kav::FramedItem<ConnectParams, ConnectMeas, kav::Takes::AttenuationsAndConnector> {
public:
  myTestItem() : FramedItem(tdmaconnect::kParamFields, tdmaconnect::kMeasFields, IDS_NAME) {}

  // Bind finds a field by its key, so the strings here must match those in kParamFields. A control
  // belongs to the last group opened before it, which makes the order of the calls part of the
  // layout.
  void ConfigureTest(void* initset) override {
    using kav::dlg::DialogSession;
    kav::dlg::DialogModel m(ModuleHandle, IDD_CONNECT, IDD_CONNECT);
    m.Picture(IDC_PICTURE, IDB_ITEM);
    m.Group(IDC_STATIC, IDS_NETWORK);
    // The stored value is the index ChooseGroup uses to pick the signalling group.
    m.Combo(IDC_NETWORK, Bind("Network Index"), {{IDS_NET_800, {}, 0}, {IDS_NET_1900, {}, 1}});
    m.Group(IDC_STATIC, IDS_CODER_GROUP);
    m.Combo(IDC_CODER, Bind("Coder Type"),
            {{IDS_CODER_VCELP, {}, 0}, {IDS_CODER_ACELP, {}, 1}, {IDS_CODER_MOBILE, {}, 2}});
    m.Group(IDC_STATIC, IDS_CALL_SETUP);
    m.Radio(IDC_CALL_DIRECTION, Bind("Call Direction"), {{IDS_FROM_MOBILE, {}, 0}, {IDS_FROM_TESTER, {}, 1}});
    m.Label(IDC_STATIC, IDS_MAXIMUM_TIME);
    m.UInt(IDC_MAXIMUM_TIME, Bind("Maximum Time"));
    m.Check(IDC_ESN, IDS_ESN_CONVERSION, Bind("ESN Conversion"));
    m.Group(IDC_STATIC, IDS_PARAMETER);
    m.Label(IDC_STATIC, IDS_SID);
    m.UInt(IDC_SID, Bind("SID"));
    m.Label(IDC_STATIC, IDS_SOC);
    // Reads the flag from the dialog's working copy, so ticking the box enables the field at once,
    // before OK stores anything.
    m.UInt(IDC_SOC, Bind("SOC")).enabled = [](const DialogSession& s) {
      return s.WorkingField<uint8_t>(offsetof(ConnectParams, SOCActive)) != 0;
    };
    m.Check(IDC_SOC_ACTIVE, IDS_ACTIVATE, Bind("SOC Active"));
    m.Label(IDC_STATIC, IDS_CCSD);
    m.UInt(IDC_CCSD, Bind("Color Code SAT DVCC"), 0, 255);
    m.Label(IDC_STATIC, IDS_REG_PERIOD);
    // The range holds even while the box below is unticked: 3 and 3601 are refused, 4 and 3600
    // accepted.
    m.UInt(IDC_REG_PERIOD, Bind("Periodic Forced Registration Interval"), 4, 3600);
    m.Check(IDC_REG_ACTIVE, IDS_ACTIVATE, Bind("Periodic Forced Registration Active"));
    m.Group(IDC_STATIC, IDS_DCCH);
    m.Label(IDC_STATIC, IDS_CHANNEL);
    m.UInt(IDC_DCCH_CHANNEL, Bind("DCCH Channel"));
    m.Label(IDC_STATIC, IDS_MAC);
    m.UInt(IDC_DCCH_MAC, Bind("DCCH MAC"));
    m.Label(IDC_STATIC, IDS_RF_LEVEL);
    m.Double(IDC_DCCH_LEVEL, Bind("DCCH Level"));
    m.Group(IDC_STATIC, IDS_DTCH);
    m.Label(IDC_STATIC, IDS_CHANNEL);
    m.UInt(IDC_DTCH_CHANNEL, Bind("DTCH Channel"));
    m.Label(IDC_STATIC, IDS_MAC);
    m.UInt(IDC_DTCH_MAC, Bind("DTCH MAC"));
    m.Label(IDC_STATIC, IDS_LEVEL);
    m.Double(IDC_DTCH_LEVEL, Bind("DTCH Level"));
    m.Radio(IDC_SLOT, Bind("DTCH Slot Combination"),
            {{IDS_SLOT_14, {}, 0}, {IDS_SLOT_25, {}, 1}, {IDS_SLOT_36, {}, 2}});
    // The losses, the connector and the ranging stand below the channel frames, in none.
    m.GroupEnd();
    m.Label(IDC_STATIC, IDS_ATT_IN);
    m.Double(IDC_ATT_IN, Bind("Attenuation In"));
    m.Label(IDC_STATIC, IDS_ATT_OUT);
    m.Double(IDC_ATT_OUT, Bind("Attenuation Out"));
    m.Label(IDC_STATIC, IDS_CONNECTOR);
    m.Radio(IDC_CONNECTOR, Bind("Connector"), {{IDS_RF1, {}, 0}, {IDS_RF2, {}, 1}});
    m.Check(IDC_AUTO_RANGING, IDS_AUTO_RANGING, Bind("Autoranging"));
    m.Button(kav::IDOK, 0, kav::IDOK);
    m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(m, initset, sizeof(ConnectParams));
  }

  // Steps that break out of the switch reach the line that clears ItemDone, and the item goes on.
  // A refusal in step 0, the last step and an unknown step return earlier and leave ItemDone as it
  // was.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* p = static_cast<const ConnectParams*>(initset);
    const bool rf1 = p->Connector == 0;
    switch (Link->StepNumber) {
      case 0:
        // The item object outlives a run, so the start of an earlier wait must be dropped here.
        registrationPoll_.Reset();
        if (!ChooseGroup(*p)) return true;
        break;
      case 1:
        // Asked only on a group that was already active; the answer decides in EvaluateResult
        // whether its registration can be kept.
        if (signallingOn_) Queue("%i;INP:STAT?");
        break;
      case 2:
        if (!signallingOn_) {
          // A kept registration already uses the configured connector, so the ports are switched
          // only for a fresh start.
          Queue(rf1 ? "%i;INP:STAT RF1" : "%i;INP:STAT RF2");
          Queue(rf1 ? "%i;OUTP:STAT RF1" : "%i;OUTP:STAT RF2");
        }
        // From here to step 5 the settings are sent for a kept registration too, so changed
        // losses, levels and channels still reach the tester.
        kav::tdma::QueueLosses(*Link, p->Connector, p->AttenuationIn, p->AttenuationOut);
        Queue(p->Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE DMAC");
        Queue("%i;LEV:ATT LNO");
        break;
      case 3:
        // The casts turn the unsigned fields into the int that %i expects; levels go out with one
        // decimal, such as -80.0.
        Queue("%i;CONF:BSS:DCCH:CHAN %i", static_cast<int>(p->DCCHChannel));
        Queue("%i;CONF:NETW:MS:DCCM %i", static_cast<int>(p->DCCHMAC));
        Queue("%i;CONF:BSS:DCCH:LEV %3.1f", p->DCCHLevel);
        break;
      case 4:
        Queue("%i;CONF:BSS:DTC:CHAN %i", static_cast<int>(p->DTCHChannel));
        Queue("%i;CONF:NETW:MS:DTCM %i", static_cast<int>(p->DTCHMAC));
        Queue("%i;CONF:BSS:DTC:LEV %3.1f", p->DTCHLevel);
        break;
      case 5:
        Queue("%i;CONF:NETW:IDEN:SID %i", static_cast<int>(p->SID));
        // OFF is sent explicitly, as for the registration period below, so that a value set by an
        // earlier run does not stay in force.
        if (p->SOCActive != 0) Queue("%i;CONF:NETW:IDEN:SOC %i", static_cast<int>(p->SOC));
        else Queue("%i;CONF:NETW:IDEN:SOC OFF");
        Queue("%i;CONF:NETW:SYST:CCSD %i", static_cast<int>(p->ColorCodeSATDVCC));
        if (p->PeriodicForcedRegistrationActive != 0)
          Queue("%i;CONF:NETW:TIM:RPER %i", static_cast<int>(p->PeriodicForcedRegistrationInterval));
        else Queue("%i;CONF:NETW:TIM:RPER OFF");
        // Step 0 refused a combination off the list.
        Queue("%i;CONF:BSS:DTC:SLOT %s", kav::tdma::SlotWord(p->DTCHSlotCombination));
        break;
      case 6:
        // Switching signalling on again makes the phone register anew, hence the request to
        // restart it. With a kept registration this step sends and shows nothing.
        if (!signallingOn_) {
          Queue("%i;PROC:SIGN:ACT SON;*OPC?");
          ShowNotice(IDS_POWER_CYCLE, kPicturePowerCycle);
        }
        break;
      case 7:
      case 14:
        // Both waits ask the same question; EvaluateResult looks for "REG" in step 7 and for
        // "CEST" in step 14.
        Queue("%i;SIGN:STAT?");
        break;
      case 8:
        Queue("%i;MSS:MSID:TYPE?");
        break;
      case 9:
        Queue("%i;MSS:MSID:NUMB?");
        break;
      case 10:
        Queue("%i;MSS:ESN?");
        break;
      case 11:
        Queue("%i;MSS:PCL?");
        break;
      case 12:
        Queue("%i;MSS:PVER?");
        break;
      case 13:
        // For a call from the phone no command is sent, yet the step is still needed: its
        // evaluation records the time from which the limit runs.
        if (p->CallDirection == kCallFromTester) {
          ShowNotice(IDS_ANSWER, kPictureRinging);
          Queue("%i;PROC:SIGN:ACT CTM;*OPC?");
        } else {
          ShowNotice(IDS_ORIGINATE, kPictureOriginate);
        }
        break;
      case 15:
        // Reached only with an established call, since step 14 ends the item otherwise.
        Queue("%i;MSSinfo:VCOD?");
        return true;  // the last step
      default:
        return true;
    }
    Link->ItemDone = false;
    return true;
  }

  // Works on the newest answer only. PollAgain repeats the current step, so its query is sent
  // again and judged afresh.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    const auto* p = static_cast<const ConnectParams*>(initset);
    auto* m = static_cast<ConnectMeas*>(measset);
    std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        // Any answer but "RF1" counts as RF2. "RF1" with Connector 0 keeps the registration, while
        // "RF1" with Connector 1 or "RF2" with Connector 0 clears the flag. Step 2 then sets the
        // ports, step 6 starts signalling with the notice, and step 7 waits without a limit.
        if (signallingOn_ && ((answer == "RF1" && p->Connector != 0) || (answer != "RF1" && p->Connector != 1)))
          signallingOn_ = false;
        break;
      case 7:
        // The hide message is sent whether or not a notice is up. The time limit below is
        // consulted only while signallingOn_ is set, so it never starts to run after the
        // power-cycle notice.
        if (answer == "REG") {
          kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0);
          answerRetries_ = 0;
        } else if (signallingOn_ && registrationPoll_.Over(*Link)) {
          // With signalling already on no notice asks the operator for anything: the wait ends, the call failed.
          Judge(*m, false);
          // Overrides the false that ExecuteTest set for this step, so no identity is read and no
          // call is tried.
          Link->ItemDone = true;
        } else {
          // Asked to restart the phone, the operator may take long, and Stop ends it.
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      case 8:
        // On false the repeat is already requested, and the field must stay untouched until an
        // answer is accepted.
        if (!AcceptIdentity(answer)) break;
        kav::CopyToField(m->SubscriberType, answer);
        break;
      case 9:
        if (!AcceptIdentity(answer)) break;
        kav::CopyToField(m->SubscriberId, kav::WithoutQuotes(answer));
        // Taken from the stored field, so that the context and the measurement hold the same text.
        Link->MsSubscriberId = m->SubscriberId;
        break;
      case 10: {
        if (!AcceptIdentity(answer)) break;
        // The quotes must go before the conversion. "82ABCDEF" then becomes 130011259375: 0x82 is
        // 130 and 0xABCDEF is 11259375, written one after the other.
        std::string serial = kav::WithoutQuotes(answer);
        if (p->ESNConversion != 0) serial = kav::tdma::Hex2Dec(serial);
        kav::CopyToField(m->SerialNumber, serial);
        Link->MsSerialNumber = m->SerialNumber;
        break;
      }
      case 11:
        m->PowerClass = kav::ParseInt(answer.c_str());
        break;
      case 12:
        // After an erase the search resumes at the same position, because the rest of the text has
        // moved up: "PV3" becomes "3".
        for (size_t at = answer.find("PV"); at != std::string::npos; at = answer.find("PV", at)) answer.erase(at, 2);
        m->ProtocolVersion = kav::ParseInt(answer.c_str());
        break;
      case 13:
        m->CallStartingTime = kav::GetTickCount();
        break;
      case 14:
        // The time is checked only for other answers, so a call found established passes however
        // late. With 5 s and a request at tick 1000, another state at 6000 still waits and at 6001
        // fails.
        if (answer == "CEST") {
          Judge(*m, true);
          kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0);
        } else if (kav::WaitOver(static_cast<double>(m->CallStartingTime), static_cast<double>(p->MaximumTime))) {
          // The notice stays up: the operator sees what the phone was asked to do.
          m->CoderType = -1;
          Judge(*m, false);
          // Step 15 will not run now, which is why the coder was set to -1 above.
          Link->ItemDone = true;
        } else {
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      case 15:
        // An unknown answer gives -1 and leaves the verdict of step 14 as it is.
        m->CoderType = answer == "ACEL" ? 1 : answer == "VCEL" ? 0 : -1;
        break;
      default:
        break;
    }
    return true;
  }

  // Fills the same fields and context entries as EvaluateResult, without polling. The serial
  // number is stored as written here, whatever ESNConversion says.
  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    auto* m = static_cast<ConnectMeas*>(measset);
    switch (Link->StepNumber) {
      case 7:
        kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0);
        break;
      case 8:
        kav::CopyToField(m->SubscriberType, "IMSI");
        break;
      case 9:
        kav::CopyToField(m->SubscriberId, "12345678");
        Link->MsSubscriberId = m->SubscriberId;
        break;
      case 10:
        kav::CopyToField(m->SerialNumber, "12345678");
        Link->MsSerialNumber = m->SerialNumber;
        break;
      case 11:
        m->PowerClass = 4;
        break;
      case 12:
        m->ProtocolVersion = 1;
        break;
      case 13:
        m->CallStartingTime = kav::GetTickCount();
        break;
      case 14:
        Judge(*m, true);
        kav::SendToMainWindow(kav::UM_HIDE_NOTICE, 0, 0);
        break;
      case 15:
        m->CoderType = 1;
        break;
      default:
        break;
    }
    return true;
  }

  // Part 0 draws the settings and returns false; any other part draws the identity and the verdict
  // and returns true.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto* p = static_cast<const ConnectParams*>(initset);
    const auto* m = static_cast<const ConnectMeas*>(measset);
    if (part == 0) {
      // The formats come from the string table, so their placeholders must match these arguments
      // in order and type in both languages.
      Link->ShowTestSetHeader(Line(Text(IDS_DCCH_LINE), static_cast<int>(p->DCCHChannel), static_cast<int>(p->DCCHMAC),
                                   p->DCCHLevel).c_str(), true);
      Link->ShowTestSetHeader(Line(Text(IDS_DTCH_LINE), static_cast<int>(p->DTCHChannel), static_cast<int>(p->DTCHMAC),
                                   p->DTCHLevel, kav::tdma::SlotText(p->DTCHSlotCombination)).c_str(), true);
      const std::string coder = m->CoderType == 1 ? Text(IDS_ACELP) : m->CoderType == 0 ? Text(IDS_VCELP) : "";
      Link->ShowTestSetHeader(Line(Text(IDS_SID_LINE), static_cast<int>(p->SID), coder.c_str(), p->AttenuationIn,
                                   p->AttenuationOut).c_str(), true);
      return false;
    }
    if (m->CallTestExecuted != 0) {
      // The stored texts may lack their terminator in a damaged file: read no further than the field.
      const std::string type(m->SubscriberType, strnlen(m->SubscriberType, sizeof m->SubscriberType));
      const std::string id(m->SubscriberId, strnlen(m->SubscriberId, sizeof m->SubscriberId));
      const std::string serial(m->SerialNumber, strnlen(m->SerialNumber, sizeof m->SerialNumber));
      // Guards the computed string id: a stored version outside the table shows an empty text.
      const bool known = m->ProtocolVersion >= 0 && m->ProtocolVersion < kProtocolCount;
      const std::string protocol = known ? Text(IDS_PROTOCOL_FIRST + m->ProtocolVersion) : "";
      Link->ShowTestSetHeader(Line(Text(IDS_IDENTITY_LINE), type.c_str(), id.c_str(), serial.c_str(),
                                   static_cast<int>(m->PowerClass), protocol.c_str()).c_str(), true);
    }
    Link->ShowTestName(ModuleHandle, p->CallDirection == kCallFromTester ? IDS_CALL_TO_MOBILE : IDS_CALL_FROM_MOBILE,
                       nullptr, nullptr);
    kav::ShowVerdict(*Link, m->CallTestPassed != 0, m->CallTestExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  // The leading %i of a command is the group's address, filled in by kav::tdma::Queue; args serve
  // only the placeholders after it.
  template <class... Args>
  void Queue(const char* command, Args... args) {
    kav::tdma::Queue(*Link, command, args...);
  }

  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }

  // The message carries the address of a local string, so it must be handled before
  // SendToMainWindow returns. Posting it instead would leave a dangling pointer.
  void ShowNotice(int id, kav::LPARAM picture) {
    const std::string text = Text(id);
    kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&text), picture);
  }

  // An identity with "NAN" is asked again up to three times, then taken as it came.
  bool AcceptIdentity(const std::string& answer) {
    // Looks for "NAN" anywhere in the text, so "1NAN" is asked again too. The fourth such answer
    // is accepted.
    if (answer.find("NAN") != std::string::npos && answerRetries_ < kIdentityRetries) {
      ++answerRetries_;
      kav::PollAgain(*Link, kPollMs);
      return false;
    }
    // Without this the next identity would start with its retries partly used up.
    answerRetries_ = 0;
    return true;
  }

  // Called once in a run: in step 7 when the registration wait fails, otherwise in step 14.
  void Judge(ConnectMeas& m, bool passed) { kav::RecordVerdict(*Link, passed, m.CallTestPassed, m.CallTestExecuted); }

  // Step 0: keeps a registration the tester already holds in the configured band, takes the band's group
  // otherwise, and refuses a band the tester lacks or a setting no list holds.
  bool ChooseGroup(const ConnectParams& p) {
    answerRetries_ = 0;
    // A band or slot off its list would send commands to address 0 or without a slot word.
    if (p.NetworkIndex < 0 || p.NetworkIndex >= kNetworkCount || kav::tdma::SlotWord(p.DTCHSlotCombination) == nullptr)
      return Stop(IDS_BAD_SETTING);
    // In the order of NetworkIndex; -1 marks a group the tester does not have.
    const int32_t groups[kNetworkCount] = {Link->SecAddressTable[SecAddrIS136800Sig],
                                           Link->SecAddressTable[SecAddrIS1361900Sig]};
    if (Link->CurrentSecAddress == 0) {
      signallingOn_ = false;
    } else {
      // Negative when the active group belongs to neither IS-136 band, otherwise the index to
      // compare with the setting.
      const int network = kav::tdma::Is136Network(*Link);
      if (network < 0) return Stop(IDS_WRONG_GROUP);
      if (network != p.NetworkIndex) return Stop(IDS_MISMATCH);
      signallingOn_ = true;
    }
    // Must come before the assignment, or -1 would become the address of the commands that follow.
    // A refusal leaves the active group as it was found.
    if (groups[p.NetworkIndex] == -1) return Stop(IDS_NO_OPTION);
    Link->CurrentSecAddress = groups[p.NetworkIndex];
    return true;
  }

  // Returns false so that ChooseGroup can show the message and refuse in one statement.
  bool Stop(int id) {
    kav::StopItemWithMessage(*Link, ModuleHandle, id);
    return false;
  }

  // Set in step 0, perhaps cleared in step 1, and read up to step 7; true means that the
  // registration is kept.
  bool signallingOn_ = false;
  int answerRetries_ = 0;
  kav::SilentPoll registrationPoll_;
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ConnectParams, ConnectMeas)
