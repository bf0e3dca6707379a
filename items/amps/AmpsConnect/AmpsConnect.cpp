// "AMPS Call Setup": brings the phone into a voice call on the tester's AMPS signalling group, reads its identity (MIN and ESN name the report) and judges the call setup within its time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AmpsCommon.h"
#include "AmpsConnectBlocks.h"
#include "ItemStrings.h"
#include "TdmaCall.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Numbers.h"
#include "kav/SilentPoll.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

using ampsconnect::ConnectMeas;
using ampsconnect::ConnectParams;
using P = ConnectParams;
using M = ConnectMeas;
namespace amps = kav::amps;

// Groups and labels all use id -1, since nothing in the dialog code needs to find them again.
constexpr int IDC_STATIC = -1, IDC_PICTURE = 9007, IDB_PICTURE = 7001;
// Both waiting steps, 7 and 13, poll at this pace: with the default limit of 30 s, step 13 asks at
// most about 300 times.
constexpr int kPollMs = 100;

// Besides the operator's settings, the table ends with SignallingActive, which is run state: step
// 0 sets it afresh on each run, and steps 1 and 7 of EvaluateResult rely on it. Maximum Time is in
// seconds, as step 13 multiplies it by 1000 before comparing ticks.
const kav::Field kParamFields[] = {
    KAV_LONG(P, ControlMac, "Control MAC", 0),
    KAV_LONG(P, ControlChannel, "Control Channel", 333),
    KAV_FIELD(P, ControlLevel, "Control Level", -50.0),
    KAV_LONG(P, Scc, "SCC", 0),
    KAV_LONG(P, VoiceMac, "Voice MAC", 2),
    KAV_LONG(P, VoiceChannel, "Voice Channel", 1),
    KAV_FIELD(P, VoiceLevel, "Voice Level", -50.0),
    KAV_LONG(P, Sid1, "SID1", 0),
    KAV_LONG(P, MaximumTime, "Maximum Time", 30),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, CallDirection, "Call Direction", 0),
    KAV_FIELD(P, Connector, "Connector", 1),
    KAV_FLAG(P, Autoranging, "Autoranging", true),
    KAV_FLAG(P, EsnConversion, "ESN Conversion", false),
    KAV_RUNSTATE(P, SignallingActive),
};

// Filled step by step: the identity in steps 8 to 11, the start time in step 12, the two call
// flags through Judge. A run that ends in step 7 leaves the identity fields as they were.
const kav::Field kMeasFields[] = {
    KAV_FLAG(M, CallTestPassed, "Call Test Passed", 0),
    KAV_FLAG(M, CallTestExecuted, "Call Test Executed", 0),
    KAV_LONG(M, Mpci, "MPCI", 0),
    KAV_TEXT(M, SubscriberId, "Subsriber Id", nullptr),
    KAV_TEXT(M, SerialNumber, "Serial Number", nullptr),
    KAV_LONG(M, PowerClass, "Power Class", 0),
    KAV_LONG(M, CallStartTime, "Call Start Time", 0),
};

// The protocol the phone reports, or an empty text for a value off the list.
std::string MpciText(kav::ModuleHandle module, uint32_t mpci) {
  // The texts must keep consecutive resource ids: 0 loads IDS_MPCI_553 itself and 3 loads the id
  // three above it, while 4 gives an empty text.
  return mpci <= 3 ? kav::LoadString(module, IDS_MPCI_553 + static_cast<int>(mpci)) : std::string();
}

// A state machine over Link->StepNumber. ExecuteTest queues the commands of a step, and
// EvaluateResult or, in a demo, DemoResult handles the same step number afterwards, so the
// switches must be renumbered together. Steps 0 to 6 set up the group, 7 waits for registration, 8
// to 11 read the identity, 12 starts the call and 13 waits for it.
class myTestItem : public kav::FramedItem<P, M, kav::Takes::AttenuationsAndConnector> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_CALL_SETUP_GROUP);
    // The stored value steers step 12: 0 asks the operator to dial from the phone, 1 has the
    // tester place the call. DisplayResult picks the test name from it too.
    model.Radio(6000, KAV_BIND(P, CallDirection), {{IDS_FROM_MOBILE, {}, 0}, {IDS_FROM_TESTER, {}, 1}});
    model.Label(IDC_STATIC, IDS_MAXIMUM_TIME);
    model.UInt(9031, KAV_BIND(P, MaximumTime));
    model.Check(27000, IDS_ESN_CONVERSION, KAV_BIND(P, EsnConversion));
    model.Group(IDC_STATIC, IDS_PARAMETER_GROUP);
    model.Label(IDC_STATIC, IDS_SID1);
    model.UInt(7003, KAV_BIND(P, Sid1));
    model.Label(IDC_STATIC, IDS_SCC);
    // The last two arguments limit the entry to 0 to 2.
    model.UInt(28000, KAV_BIND(P, Scc), 0, 2);
    model.Group(IDC_STATIC, IDS_CONTROL_GROUP);
    model.Label(IDC_STATIC, IDS_CHANNEL);
    model.UInt(7002, KAV_BIND(P, ControlChannel));
    model.Label(IDC_STATIC, IDS_CMAC);
    model.UInt(7008, KAV_BIND(P, ControlMac));
    model.Label(IDC_STATIC, IDS_RF_LEVEL);
    model.Double(7010, KAV_BIND(P, ControlLevel));
    model.Group(IDC_STATIC, IDS_VOICE_GROUP);
    model.Label(IDC_STATIC, IDS_CHANNEL);
    model.UInt(7005, KAV_BIND(P, VoiceChannel));
    model.Label(IDC_STATIC, IDS_VMAC);
    model.UInt(7009, KAV_BIND(P, VoiceMac));
    model.Label(IDC_STATIC, IDS_RF_LEVEL);
    model.Double(7011, KAV_BIND(P, VoiceLevel));
    model.Group(IDC_STATIC, 0);
    model.Label(IDC_STATIC, IDS_INPUT_ATTENUATION);
    model.Double(7012, KAV_BIND(P, AttenuationIn));
    model.Label(IDC_STATIC, IDS_OUTPUT_ATTENUATION);
    model.Double(7013, KAV_BIND(P, AttenuationOut));
    model.Label(IDC_STATIC, IDS_CONNECTOR);
    // 0 is RF1 and 1 is RF2; the steps test only for 0, so every other value is treated as RF2.
    model.Radio(11007, KAV_BIND(P, Connector), {{IDS_RF1, {}, 0}, {IDS_RF2, {}, 1}});
    model.Check(25001, IDS_AUTORANGING, KAV_BIND(P, Autoranging));
    model.Button(kav::IDOK, 0, kav::IDOK);
    model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
    kav::dlg::RunDialog(model, initset, sizeof(P));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const int32_t amps = Link->SecAddressTable[SecAddrAMPSSig];
    // Read anew at every call, so a flag that EvaluateResult clears in step 1 already counts as
    // off in step 2. In step 0 this copy is stale, but nothing there uses it.
    const bool active = p.SignallingActive != 0;
    switch (Link->StepNumber) {
      case 0:
        // The poll is a member and outlives a single run, so a new run must not start with the
        // waiting time of the last one.
        registrationPoll_.Reset();
        // Only the AMPS group itself says that its signalling may already run; no group, or another one, needs
        // the full set-up (a flag left from an earlier run must not skip the switch-on).
        p.SignallingActive = Link->CurrentSecAddress > 0 && Link->CurrentSecAddress == amps ? 1 : 0;
        if (amps == -1) {
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_AMPS_GROUP);
          return true;
        }
        // Must come after the comparison above: set earlier, the current address would equal the
        // AMPS one and signalling would look active on every run.
        Link->CurrentSecAddress = amps;
        break;
      case 1:
        // Running signalling may use the other connector, so the tester is asked which input it
        // has; EvaluateResult compares the answer with the setting.
        if (active) amps::Queue(*Link, "%i;INP:STAT?");
        break;
      case 2:
        // Connectors are switched only while signalling is off. The losses and the level mode
        // below are sent in either case, since they may have changed since the last run.
        if (!active) {
          amps::Queue(*Link, p.Connector == 0 ? "%i;INP:STAT RF1" : "%i;INP:STAT RF2");
          amps::Queue(*Link, p.Connector == 0 ? "%i;OUTP:STAT RF1" : "%i;OUTP:STAT RF2");
        }
        // Callers pass no value for the leading %i, only for the placeholders after it, so a new
        // command needs that first %i as well. Levels and losses go out with one decimal: 12.34 is
        // sent as 12.3.
        amps::Queue(*Link, p.Connector == 0 ? "%i;SENS:CORR:LOSS:INP1 %3.1f" : "%i;SENS:CORR:LOSS:INP2 %3.1f",
                    p.AttenuationIn);
        amps::Queue(*Link, p.Connector == 0 ? "%i;SENS:CORR:LOSS:OUTP1 %3.1f" : "%i;SENS:CORR:LOSS:OUTP2 %3.1f",
                    p.AttenuationOut);
        amps::Queue(*Link, p.Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE VMAC");
        break;
      case 3:
        amps::Queue(*Link, "%i;CONF:BSS:ACC:CHAN %i", static_cast<int>(p.ControlChannel));
        amps::Queue(*Link, "%i;CONF:BSS:ACC:LEV %3.1f", p.ControlLevel);
        amps::Queue(*Link, "%i;CONF:NETW:CMAC %i", static_cast<int>(p.ControlMac));
        break;
      case 4:
        amps::Queue(*Link, "%i;CONF:BSS:AVC:CHAN %i", static_cast<int>(p.VoiceChannel));
        amps::Queue(*Link, "%i;CONF:BSS:AVC:LEV %3.1f", p.VoiceLevel);
        amps::Queue(*Link, "%i;CONF:NETW:VMAC %i", static_cast<int>(p.VoiceMac));
        break;
      case 5:
        amps::Queue(*Link, "%i;CONF:BSS:SAT:SCC %i", static_cast<int>(p.Scc));
        amps::Queue(*Link, "%i;CONF:NETW:IDEN:SID1 %i", static_cast<int>(p.Sid1));
        break;
      case 6:
        // *OPC? answers only once the switch-on has finished, which keeps step 7 from asking for
        // the state too early. With signalling already on, there is nothing to switch and no
        // notice to show.
        if (!active) {
          amps::Queue(*Link, "%i;PROC:SIGN:ACT SON;*OPC?");
          amps::ShowNotice(kav::LoadString(ModuleHandle, IDS_SWITCH_ON), amps::kPicturePower);
        }
        break;
      case 7:
      // Steps 7 and 13 send the same query but wait for different answers: REG for the registered
      // phone, CEST for the established call.
      case 13: amps::Queue(*Link, "%i;SIGN:STAT?"); break;
      case 8: amps::Queue(*Link, "%i;MSS:MPCI?"); break;
      case 9: amps::Queue(*Link, "%i;MSS:MIN?"); break;
      case 10: amps::Queue(*Link, "%i;MSS:SN?"); break;
      case 11: amps::Queue(*Link, "%i;MSS:PCL?"); break;
      case 12:
        if (p.CallDirection == 0) {
          amps::ShowNotice(kav::LoadString(ModuleHandle, IDS_ORIGINATE), amps::kPictureOriginate);
        } else {
          amps::ShowNotice(kav::LoadString(ModuleHandle, IDS_ANSWER), amps::kPictureAnswer);
          // Only a call from the tester needs a command; in the other direction the operator dials
          // and step 13 just watches the state.
          amps::Queue(*Link, "%i;PROC:SIGN:ACT CTM;*OPC?");
        }
        break;
      default: return true;  // step 14 and beyond end the item
    }
    // Reached by steps 0 to 13, which keeps the item running; the default branch and the missing
    // group return before it.
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        if (p.SignallingActive != 0) {
          // Any answer but RF1 counts as RF2. With Connector 0 and the answer RF2 the flag is
          // cleared, so step 2 switches the connectors and step 6 switches signalling on, as in a
          // first run.
          const bool matches = answer == "RF1" ? p.Connector == 0 : p.Connector != 0;
          if (!matches) p.SignallingActive = 0;
        }
        break;
      case 7:
        if (answer == "REG") {
          // The order of the tests matters: Over is consulted only while signalling was already
          // on, so a run that asked for the phone to be switched on has no time limit here.
          amps::HideNotice();
        } else if (p.SignallingActive != 0 && registrationPoll_.Over(*Link)) {
          // With signalling already on no notice asks the operator for anything: the wait ends, the call failed.
          Judge(m, false);
          Link->ItemDone = true;
        } else {
          kav::PollAgain(*Link, kPollMs);  // the operator, asked to switch the phone on, stops the run
        }
        break;
      case 8: m.Mpci = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
      case 9: {
        const std::string min = kav::WithoutQuotes(answer);
        kav::CopyToField(m.SubscriberId, min);
        Link->MsSubscriberId = min;
        break;
      }
      case 10: {
        std::string serial = kav::WithoutQuotes(answer);
        kav::CopyToField(m.SerialNumber, serial);
        // The conversion reads the field back and overwrites it, and the Link then takes the
        // field's final text, so report and results show the same form of the number.
        if (p.EsnConversion != 0) kav::CopyToField(m.SerialNumber, kav::tdma::Hex2Dec(kav::FieldText(m.SerialNumber)));
        Link->MsSerialNumber = kav::FieldText(m.SerialNumber);
        break;
      }
      case 11: m.PowerClass = static_cast<uint32_t>(kav::ParseInt(answer.c_str())); break;
      // The call time starts here, after the notice or the call command of step 12, so
      // registration and reading the identity do not count towards Maximum Time.
      case 12: m.CallStartTime = kav::GetTickCount(); break;
      case 13:
        // Tested before the time, so a call found established on a late poll still passes.
        if (answer == "CEST") {
          Judge(m, true);
          // The 32-bit difference stays right when the tick counter wraps: from 0xFFFFFF00 to
          // 0x00000100 it gives 512 ms. The limit is computed in 64 bits, because 5,000,000 s
          // would already overflow 32 bits as milliseconds. With 30 s the call fails from 30001 ms
          // on.
          amps::HideNotice();
        } else if (static_cast<uint32_t>(kav::GetTickCount() - m.CallStartTime) >
                   static_cast<uint64_t>(p.MaximumTime) * 1000u) {
          Link->ItemDone = true;
          Judge(m, false);  // the notice stays: the operator sees what was asked
        } else {
          kav::PollAgain(*Link, kPollMs);
        }
        break;
      default: break;
    }
    return true;
  }

  // Uses fixed values instead of answers and never polls: steps 7 and 13 succeed at their first
  // pass. The identity goes to the Link as well, as in a real run, so the report gets its name.
  bool DemoResult(void* link, void*, void* measset) override {
    Use(link);
    auto& m = *static_cast<M*>(measset);
    switch (Link->StepNumber) {
      case 7: amps::HideNotice(); break;
      case 8: m.Mpci = 3; break;
      case 9:
        kav::CopyToField(m.SubscriberId, "12345678");
        Link->MsSubscriberId = "12345678";
        break;
      case 10:
        kav::CopyToField(m.SerialNumber, "12345678");
        Link->MsSerialNumber = "12345678";
        break;
      case 11: m.PowerClass = 4; break;
      case 12: m.CallStartTime = kav::GetTickCount(); break;
      case 13:
        Judge(m, true);
        amps::HideNotice();
        Link->ItemDone = false;
        break;
      default: break;
    }
    return true;
  }

  // Part 0 prints the settings, part 1 the identity and the verdict; other parts print nothing.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part == 0) {
      Heading(kav::Format(Text(IDS_CONTROL_HEADING).c_str(), static_cast<int>(p.ControlChannel),
                          static_cast<int>(p.ControlMac), p.ControlLevel));
      Heading(kav::Format(Text(IDS_VOICE_HEADING).c_str(), static_cast<int>(p.VoiceChannel),
                          static_cast<int>(p.VoiceMac), p.VoiceLevel));
      Heading(kav::Format(Text(IDS_SYSTEM_HEADING).c_str(), static_cast<int>(p.Sid1), static_cast<int>(p.Scc),
                          p.AttenuationIn, p.AttenuationOut));
      return false;
    }
    if (part != 1) return false;
    // Without a verdict the identity fields may hold nothing from a phone, so the line is left
    // out.
    if (m.CallTestExecuted != 0) {
      Heading(kav::Format(Text(IDS_IDENTITY).c_str(), kav::FieldText(m.SubscriberId).c_str(),
                          kav::FieldText(m.SerialNumber).c_str(), static_cast<int>(m.PowerClass),
                          MpciText(ModuleHandle, m.Mpci).c_str()));
    }
    Link->ShowTestName(ModuleHandle, p.CallDirection == 1 ? IDS_CALL_TO_MOBILE : IDS_CALL_FROM_MOBILE, nullptr,
                       nullptr);
    kav::ShowVerdict(*Link, m.CallTestPassed != 0, m.CallTestExecuted);
    Link->ShowSingleLine();
    return true;
  }

private:
  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }
  void Heading(const std::string& text) { Link->ShowTestSetHeader(text.c_str(), true); }
  // The one place where both call flags are written, for real and demo runs alike.
  void Judge(M& m, bool passed) { kav::RecordVerdict(*Link, passed, m.CallTestPassed, m.CallTestExecuted); }

  // Limits the wait in step 7 when signalling was already on; step 0 resets it.
  kav::SilentPoll registrationPoll_;
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, ampsconnect::ConnectParams, ampsconnect::ConnectMeas)
