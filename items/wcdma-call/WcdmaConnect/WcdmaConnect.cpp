// "WCDMA Call Setup": brings the tester's WCDMA cell up, waits for the phone's registration, reads its identities, applies its path loss and sets up the call.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "CallSetupItem.h"
#include "GsmCallCommon.h"
#include "ItemStrings.h"
#include "WcdmaCall.h"
#include "WcdmaCell.h"
#include "WcdmaConnectBlocks.h"
#include "WcdmaConnectDialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/Numbers.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

using namespace wcdmaconnect;

// Steps 0 to 38 are accepted; any other number returns from ExecuteTest at once, before a command
// is queued or ItemDone is touched. A new step at the end has to raise this value and take over
// the early return that case 38 makes.
constexpr int kLastStep = 38;
// Used twice: as the settling time handed to each registration test, and as the delay after arming
// the call's open loop measurement in step 33.
constexpr int kSettleMs = 200;

// Notice pictures.
constexpr kav::LPARAM kPictureOriginate = 2, kPictureAnswer = 3;

// The shared report code formats these texts of the table.
KAV_WCDMA_CALL_SETUP_REPORT_TEXTS();

// The limits come from the parameter block as it stands at that moment, so they follow any value
// that steps 7, 9 and 11 took over from the tester. `ior` is the cell power of the test being
// judged: one of OpenLoopBsPower for a registration, RfLevel for the call.
kav::wcdma::OpenLoopWindow OpenLoopWindow(const ConnectParams& p, double ior) {
  return kav::wcdma::OpenLoopWindowAt(p.ReportedCpichPower, p.UplinkInterference, p.ConstantValue, p.CpichLevel,
                                      p.OpenLoopTolerance, ior);
}

// An additional call setup leaves the network settings, the scrambling codes and the registration
// tests as they are. The bit shares ExcludeCodeSetting with kExcludeDpdch, so test it with a mask
// and not by comparing the whole value.
bool NetworkSkipped(const ConnectParams& p) { return (p.ExcludeCodeSetting & kAdditionalCallSetup) != 0; }
// Three conditions must hold together: the network settings are being sent, the general open loop
// bit is set, and the bit of test `n` is set. `n` runs from 0 to 2 and also indexes
// OpenLoopBsPower and the Registration results.
bool RegistrationTest(const ConnectParams& p, int n) {
  return !NetworkSkipped(p) && (p.SelectedOpenLoop & kOpenLoopEnabled) != 0 &&
         (p.SelectedOpenLoop & kRegistrationTest[n]) != 0;
}
bool AnyRegistrationTest(const ConnectParams& p) {
  return RegistrationTest(p, 0) || RegistrationTest(p, 1) || RegistrationTest(p, 2);
}
// Both bits must be set, hence the comparison with the full mask; a plain non-zero test would
// accept either one alone. Unlike the registration tests, this one also runs in an additional call
// setup.
bool CallTest(const ConnectParams& p) {
  return (p.SelectedOpenLoop & (kOpenLoopEnabled | kOpenLoopCallTest)) == (kOpenLoopEnabled | kOpenLoopCallTest);
}
int LookupBand(const ConnectParams& p) { return kav::wcdma::BandNumber(p.OperatingBandIndex); }


// One row per call mode, holding the words that QueueCellAndConnection puts into its commands.
// Rows are found by position, so their order must match the mode numbers and that of
// kConnectionText.
struct ConnectionCommands {
  const char* type;
  const char* rate;  // null: none
  const char* srb;
};
// By "Call Mode". 6 and 7 are the RMC 144 modes; 7 is sent as the tester's 64 kbps channel.
const ConnectionCommands kConnection[14] = {
    {"RMC", "12.2", "K2_5"}, {"RMC", "64", "K2_5"},   {"VOIC", nullptr, "K3_4"}, {"SRAB", nullptr, "K2_5"},
    {"SRAB", nullptr, "K3_4"}, {"SRAB", nullptr, "K13_6"}, {"RMC", "144", "K2_5"}, {"RMC", "64", "K2_5"},
    {"SRAB", nullptr, "K1_7"}, {"SRF", nullptr, "K1_7"},  {"SRF", nullptr, "K2_5"}, {"SRF", nullptr, "K3_4"},
    {"SRF", nullptr, "K13_6"}, {"VID", nullptr, "K3_4"},
};
// These are the modes whose row in kConnection has type "RMC". The answer decides two things:
// whether the user is told to answer the phone, and how the report header treats the connection.
bool IsRmcMode(int32_t mode) { return mode == 0 || mode == 1 || mode == 6 || mode == 7; }

// Report texts by "Call Mode".
const int kConnectionText[14] = {IDS_MODE_RMC12, IDS_MODE_RMC64, IDS_MODE_VOICE,     IDS_MODE_DCH25,  IDS_MODE_DCH34,
                                 IDS_MODE_DCH136, IDS_MODE_RMC144, IDS_MODE_RMC144_64, IDS_MODE_DCH17, IDS_MODE_FACH17,
                                 IDS_MODE_FACH25, IDS_MODE_FACH34, IDS_MODE_FACH136,  IDS_MODE_VIDEO};

// Ties each parameter to its stored name and its default. The constructor and the setup dialog
// both get this table, so a parameter added to ConnectParams needs a row here to be known to
// either.
constexpr kav::Field kParamFields[] = {
    KAV_FIELD(ConnectParams, UplinkCrc, "Uplink CRC", 0),
    KAV_FIELD(ConnectParams, OperatingBandIndex, "Operating Band Index", 0),
    KAV_FIELD(ConnectParams, CallMode, "Call Mode", 0),
    KAV_FIELD(ConnectParams, TrafficData, "Traffic Data", 3),
    KAV_FIELD(ConnectParams, RmcTestMode, "RMC Test Mode", 3),
    KAV_FIELD(ConnectParams, TpcAlgorithmMode, "TPC Algorithm Mode", 0),
    KAV_LONG(ConnectParams, AichCode, "AICH Code", 3),
    KAV_FIELD(ConnectParams, AichLevel, "AICH Level", -8.3),
    KAV_LONG(ConnectParams, DpchCode, "DPCH Code", 6),
    KAV_FIELD(ConnectParams, DpdchLevel, "DPDCH Level", -10.3),
    KAV_FIELD(ConnectParams, PrimaryCcpchLevel, "Primary CCPCH Level", -5.3),
    KAV_FIELD(ConnectParams, CpichLevel, "CPICH Level", -3.3),
    KAV_FIELD(ConnectParams, PrimarySchLevel, "Primary SCH Level", -8.3),
    KAV_LONG(ConnectParams, PichCode, "PICH Code", 2),
    KAV_FIELD(ConnectParams, PichLevel, "PICH Level", -8.3),
    KAV_LONG(ConnectParams, SecondaryCcpchCode, "Secondary CCPCH Code", 2),
    KAV_FIELD(ConnectParams, SecondaryCcpchLevel, "Secondary CCPCH Level", -5.3),
    KAV_FIELD(ConnectParams, SecondarySchLevel, "Secondary SCH Level", -8.3),
    KAV_LONG(ConnectParams, DownlinkChannel, "Downlink Channel", 10562),
    KAV_LONG(ConnectParams, Lac, "LAC", 1),
    KAV_LONG(ConnectParams, Mcc, "MCC", 1),
    KAV_LONG(ConnectParams, Mnc, "MNC", 1),
    KAV_LONG(ConnectParams, MaximumTime, "Maximum Time", 30),
    KAV_LONG(ConnectParams, PrimaryScramblingCode, "Primary Scrambling Code", 9),
    KAV_LONG(ConnectParams, SecondaryScramblingCode, "Secondary Scrambling Code", 0),
    KAV_FIELD(ConnectParams, RfLevel, "RF Level", -50.6),
    KAV_LONG(ConnectParams, UplinkChannel, "Uplink Channel", 9613),
    KAV_LONG(ConnectParams, UplinkScramblingCode, "Uplink Scrambling Code", 0),
    KAV_FIELD(ConnectParams, CallDirection, "Call Direction", 1),
    KAV_FIELD(ConnectParams, Connector, "Connector", 1),
    KAV_FIELD(ConnectParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(ConnectParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(ConnectParams, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_LONG(ConnectParams, AmrSelection, "AMR Selection", 0),
    KAV_FIELD(ConnectParams, ManualLevel, "Manual Level", 0.0),
    KAV_FLAG(ConnectParams, Autoranging, "Autoranging", true),
    KAV_FLAG(ConnectParams, AuthenticationActive, "Authentication Active", true),
    KAV_FLAG(ConnectParams, SecurityActive, "Security Active", true),
    KAV_FLAG(ConnectParams, ManualLevelFollows, "Manual Level follows Channel Configuration", true),
    KAV_FLAG(ConnectParams, ImeiRequest, "IMEI Request", false).Keep(),
    KAV_LONG(ConnectParams, DelayBeforeCalling, "Delay Before Calling", 0),
    KAV_LONG(ConnectParams, ExcludeCodeSetting, "Exclude Code Setting", 15),
    KAV_TEXT(ConnectParams, AuthenticationPart1, "Authentication Part 1", "5A7C19E3B4D2F86B"),
    KAV_TEXT(ConnectParams, AuthenticationPart2, "Authentication Part 2", "C3E19B57A2D8E46F"),
    KAV_FLAG(ConnectParams, KeepRrcConnection, "Keep RRC Connection", false),
    KAV_LONG(ConnectParams, T3212, "T3212", 1),
    KAV_FIELD(ConnectParams, ReportedCpichPower, "Reported CPICH Power", 31.0),
    KAV_FIELD(ConnectParams, UplinkInterference, "Uplink Interference", -80.0),
    KAV_FIELD(ConnectParams, ConstantValue, "Constant Value", -29.0),
    KAV_LONG(ConnectParams, SelectedOpenLoop, "Selected Open Loop Measurements", 24),
    KAV_ELEMENT(ConnectParams, OpenLoopBsPower, 0, "Open Loop 1 BS Power", -25.0),
    KAV_ELEMENT(ConnectParams, OpenLoopBsPower, 1, "Open Loop 2 BS Power", -60.0),
    KAV_ELEMENT(ConnectParams, OpenLoopBsPower, 2, "Open Loop 3 BS Power", -95.0),
    KAV_FIELD(ConnectParams, OpenLoopTolerance, "Open Loop Power Tolerance", 9.0),
    KAV_LONG(ConnectParams, Options, "Options", 1),
    KAV_FLAG(ConnectParams, PacketDataSupport, "Packet Data Support", false),
    KAV_TEXT(ConnectParams, DialedNumberReference, "Dialed Number Reference", ""),
    KAV_FIELD(ConnectParams, T313, "T313", 3),
    KAV_FIELD(ConnectParams, OutOfSyncTime, "Out of Sync Time", 4),
};
// Stops the build when a row is lost or added by accident. It checks the number of rows only, not
// their names, order or defaults.
static_assert(std::size(kParamFields) == 59);

// Passed and Executed are separate fields so that a test that did not run can be told from one
// that failed. Each starts at zero or false, and the report hands both to the verdict output.
constexpr kav::Field kMeasFields[] = {
    KAV_FLAG(ConnectMeas, CallTestPassed, "Call Test Passed", false),
    KAV_FLAG(ConnectMeas, CallTestExecuted, "Call Test Executed", false),
    KAV_TEXT(ConnectMeas, SubscriberType, "Subscriber Type", ""),
    KAV_TEXT(ConnectMeas, SubscriberId, "Subscriber Id", ""),
    KAV_TEXT(ConnectMeas, SerialNumber, "Serial Number", ""),
    KAV_FIELD(ConnectMeas, PowerClass, "Power Class", 0),
    KAV_LONG(ConnectMeas, CallStartingTime, "Call Starting Time", 0),
    KAV_FIELD(ConnectMeas, Registration[0].Value, "Open Loop Power during Registration 1", 0.0),
    KAV_FLAG(ConnectMeas, Registration[0].Passed, "Open Loop Power during Registration 1 Passed", false),
    KAV_FIELD(ConnectMeas, Registration[0].Executed, "Open Loop Power during Registration 1 Executed", 0),
    KAV_FIELD(ConnectMeas, Registration[1].Value, "Open Loop Power during Registration 2", 0.0),
    KAV_FLAG(ConnectMeas, Registration[1].Passed, "Open Loop Power during Registration 2 Passed", false),
    KAV_FIELD(ConnectMeas, Registration[1].Executed, "Open Loop Power during Registration 2 Executed", 0),
    KAV_FIELD(ConnectMeas, Registration[2].Value, "Open Loop Power during Registration 3", 0.0),
    KAV_FLAG(ConnectMeas, Registration[2].Passed, "Open Loop Power during Registration 3 Passed", false),
    KAV_FIELD(ConnectMeas, Registration[2].Executed, "Open Loop Power during Registration 3 Executed", 0),
    KAV_FIELD(ConnectMeas, CallOpenLoopPower, "Open Loop Power during Call", 0.0),
    KAV_FLAG(ConnectMeas, CallOpenLoopPassed, "Open Loop Power during Call Passed", false),
    KAV_FIELD(ConnectMeas, CallOpenLoopExecuted, "Open Loop Power during Call Executed", 0),
    KAV_TEXT(ConnectMeas, DialedNumber, "Dialed Number", ""),
    KAV_FLAG(ConnectMeas, DialedNumberPassed, "Dialed Number Comparision Passed", false),
    KAV_FLAG(ConnectMeas, DialedNumberExecuted, "Dialed Number Comparision Executed", false),
};
static_assert(std::size(kMeasFields) == 22);

// Each step runs in two halves: ExecuteTest queues commands for Link->StepNumber, then
// EvaluateResult, or DemoResult in its place, handles the same number. State carried between steps
// is signallingActive_, bandAlreadySet_ and identityTick_, plus the parameter block itself, which
// several steps write to.
class myTestItem : public kav::wcdma::CallSetupItem<ConnectParams, ConnectMeas> {
public:
  myTestItem() : CallSetupItem(kParamFields, kMeasFields, IDS_NAME) {}

  // The dialog gets the caller's block by reference, so it works on that block directly. Without a
  // block there is nothing to edit and no dialog opens.
  void ConfigureTest(void* initset) override {
    if (initset == nullptr) return;
    wcdmaconnect::RunCallSetupDialog(ModuleHandle, AttTakenFromTable(false), kParamFields,
                                     *static_cast<ConnectParams*>(initset));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    const int step = Link->StepNumber;
    if (step < 0 || step > kLastStep) return true;
    if (step == 0) return CheckGroup(p);
    // Meaningful only for steps 15 to 26, the one case group that uses it. There, four consecutive
    // steps belong to one registration test.
    const int ri = kav::wcdma::RegistrationTestOf(step);
    switch (step) {
      case 1:
        kav::wcdma::QueueConnectorQuery(*Link, signallingActive_);
        break;
      case 2:
        kav::wcdma::QueueConnector(*Link, signallingActive_, p.Connector);
        // The loss has to be settled before the query below queues it. In mode 2 the table is read
        // now with 0 in place of a TAC; in mode 1 the phone is still unknown, so the values taken
        // here are provisional and step 32 takes and sends them again.
        if (AttTakenFromTable(false)) {
          // In mode 1 the lookup waits for the IMEI (step 31).
          if (kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE) == 2)
            Link->GetAttFromTable(0, (p.Options & kSkipPositioning) != 0);
          TakeTableLoss(p);
        }
        // The band query travels with the loss because its answer sets bandAlreadySet_, which step
        // 3 passes on when it queues the band.
        kav::wcdma::QueueLossAndBandQuery(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
        break;
      case 3:
        QueueCellAndConnection(p);
        break;
      case 4:
        QueueNetworkAndLevels(p);
        break;
      case 5:
        kav::wcdma::QueueChannel(*Link, p.DownlinkChannel);
        if (!NetworkSkipped(p))
          kav::wcdma::QueueScramblingCodes(
              *Link, {p.PrimaryScramblingCode, p.SecondaryScramblingCode, nullptr, p.UplinkScramblingCode});
        break;
      case 6:
        kav::wcdma::QueueLevelAndPowerControl(
            *Link, {p.Autoranging != 0, p.ManualLevelFollows != 0, p.ManualLevel, p.RfLevel, p.CpichLevel});
        break;
      case 7: case 8: case 9: case 10: case 11: case 12:
        // The flag lives in the parameter block and would otherwise survive from an earlier run.
        // It is cleared at step 7 only: clearing it at 9 or 11 as well would lose a change already
        // noted by an earlier parameter.
        if (step == 7) p.SelectedOpenLoop &= ~kOffsetPending;
        kav::wcdma::QueueOpenLoopParameterStep(*Link, step, !NetworkSkipped(p),
                                               {p.UplinkInterference, p.ConstantValue, p.ReportedCpichPower});
        break;
      case 13:
        // Sent once, after all three parameters are final, because the offset is computed from all
        // of them together. Format turns "%%i" into "%i", so the queued text keeps the same
        // leading placeholder as the plain command strings.
        if ((p.SelectedOpenLoop & kOffsetPending) != 0)
          Queue(kav::Format("%%i;CONF:UES:PCON:OLPC:DPCC:POFF %3.2f",
                            kav::wcdma::DpcchPowerOffset(p.ReportedCpichPower, p.UplinkInterference, p.ConstantValue)));
        if (AnyRegistrationTest(p)) kav::wcdma::QueueRegistrationPreamble(*Link);
        break;
      case 14:
        // With signalling already active, no notice asks for the phone to be switched on. The
        // waits in steps 17, 21, 25 and 28 depend on this: without the notice they need a limit of
        // their own.
        if (!signallingActive_) kav::wcdma::QueueSwitchOn(*Link, ModuleHandle, IDS_SWITCH_ON);
        break;
      case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26:
        // Steps 15 to 26 are three rounds of four phases. Step 21, for example, gives (21 - 15) %
        // 4 = 2, the phase whose answer is polled for "RDY"; step 22 is phase 3, whose result is
        // judged. A round that is not selected queues nothing.
        if (RegistrationTest(p, ri))
          kav::wcdma::QueueRegistrationTest(*Link, p.OpenLoopBsPower[ri], (step - 15) % 4, kSettleMs);
        break;
      case 27:
        // The rounds ran at their own base station powers, so RfLevel is passed here for the
        // registration and call that follow. One selected round is enough to make this necessary.
        if (AnyRegistrationTest(p)) kav::wcdma::QueueRegistrationEnd(*Link, p.RfLevel);
        break;
      // Both steps ask for the same signalling state but wait for different answers: step 28 for
      // the registration, step 35 for "CEST", the established call.
      case 28:
      case 35:
        Queue("%i;SIGN:STAT?");
        break;
      case 29: case 30: case 31:
        kav::wcdma::QueueIdentityQuery(*Link, step, p.ImeiRequest != 0, identityTick_);
        break;
      case 32:
        // By now step 31 may have looked the phone up by its TAC, which can change the loss.
        // Sending it again here puts it in force before the call is set up and before the call's
        // power is judged.
        if (AttTakenFromTable(false)) {
          TakeTableLoss(p);
          QueueLoss(p);
        }
        break;
      case 33:
        // The measurement has to be armed before step 34 starts the call, since it is to catch the
        // power at which the phone begins. Step 36 fetches the result once the call stands.
        if (CallTest(p)) {
          Queue("%i;INIT:OLP;*OPC?");
          Link->StepDelay = kSettleMs;
        }
        break;
      case 34:
        QueueCallSetup(p);
        break;
      case 36:
        if (CallTest(p)) Queue("%i;FETC:OLP?");
        break;
      case 37:
        Queue("%i;SIGN:DNUM?");
        break;
      case 38:
        Queue("%i;SIGN:CNUM?");
        return true;  // the last step
      default:
        break;
    }
    // Reached by steps 1 to 37 and tells the caller that more steps follow. Steps 0 and 38 and
    // numbers out of range return earlier and leave ItemDone alone.
    Link->ItemDone = false;
    return true;
  }

  // Works on the newest answer to the commands of the current step. Steps without a case need no
  // evaluation; steps that wait ask for another poll through helpers given Link, and so repeat
  // before the sequence moves on.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    auto& m = *static_cast<ConnectMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    const int step = Link->StepNumber;
    switch (step) {
      case 1:
        signallingActive_ = kav::wcdma::StaysOnConnector(signallingActive_, answer, p.Connector);
        break;
      case 2:
        bandAlreadySet_ = kav::wcdma::BandAlreadySet(answer, LookupBand(p));
        break;
      case 7:
        TakeOpenLoopParameter(p, p.UplinkInterference);
        break;
      case 9:
        TakeOpenLoopParameter(p, p.ConstantValue);
        break;
      case 11:
        TakeOpenLoopParameter(p, p.ReportedCpichPower);
        break;
      // The order of the conditions matters: SilentWaitFailed is asked only when the round is
      // selected, "RDY" is absent and signalling was active from the start. When it reports
      // failure no further poll is requested; with the switch-on notice up, polling goes on.
      case 17: case 21: case 25:
        // Asked again after a pause; without the switch-on notice up the wait ends by itself.
        if (RegistrationTest(p, kav::wcdma::RegistrationTestOf(step)) && answer.find("RDY") == std::string::npos &&
            (!signallingActive_ || !SilentWaitFailed(m)))
          kav::PollAgain(*Link, kav::wcdma::kPollMs);
        break;
      case 18: case 22: case 26: {
        const int n = kav::wcdma::RegistrationTestOf(step);
        if (RegistrationTest(p, n))
          JudgeOpenLoop(p.OpenLoopBsPower[n], p, m.Registration[n].Value, m.Registration[n].Passed,
                        m.Registration[n].Executed);
        break;
      }
      case 28:
        // "CEST" counts as well as "REG", because a phone that already has a call must be
        // registered. Any other answer is checked against the silent wait first, and a failed wait
        // leaves the step without polling again.
        if (answer != "REG" && answer != "CEST" && signallingActive_ && SilentWaitFailed(m)) break;
        // The delay applies only once the registration is accepted, not to each poll. Values above
        // 2147483647 are capped there, since that is the largest the cast to int32_t can
        // represent.
        if (kav::wcdma::TakeRegistration(*Link, answer))
          Link->StepDelay = static_cast<int32_t>(p.DelayBeforeCalling > INT32_MAX ? INT32_MAX : p.DelayBeforeCalling);
        break;
      case 29: case 30:
        kav::wcdma::TakeIdentity(*Link, step, answer, m.SubscriberType, m.SubscriberId);
        break;
      case 31:
        TakeImei(p, m, answer);
        break;
      // The stamp is taken whether or not the call's open loop test is selected, because step 35
      // measures MaximumTime from it in every case. Moving it under CallTest would leave that wait
      // with an old starting time.
      case 33:
        m.CallStartingTime = kav::GetTickCount();
        break;
      case 35:
        kav::wcdma::WaitForCallState(*Link, answer, "CEST", m.CallStartingTime, p.MaximumTime, m.CallTestPassed,
                                     m.CallTestExecuted);
        break;
      case 36:
        // The call is made at RfLevel, so that is the cell power its window is computed from, not
        // one of the registration powers.
        if (CallTest(p)) JudgeOpenLoop(p.RfLevel, p, m.CallOpenLoopPower, m.CallOpenLoopPassed, m.CallOpenLoopExecuted);
        break;
      case 37:
        // The number is stored even when there is nothing to compare it with, as the report shows
        // it for calls from the phone. The comparison reads the stored field back, so both sides
        // are field texts and must match exactly.
        kav::CopyToField(m.DialedNumber, kav::WithoutQuotes(answer));
        if (KeypadTest(p)) {
          const bool passed = kav::FieldText(p.DialedNumberReference) == kav::FieldText(m.DialedNumber);
          kav::RecordVerdict(*Link, passed, m.DialedNumberPassed, m.DialedNumberExecuted);
        }
        break;
      default:
        break;
    }
    return true;
  }

  // Fills in plausible results without reading an answer, while keeping the step order and side
  // effects of EvaluateResult. The "RDY" steps 17, 21 and 25 have no case because there is nothing
  // to wait for.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    auto& m = *static_cast<ConnectMeas*>(measset);
    const int step = Link->StepNumber;
    switch (step) {
      case 2:
        // Makes step 3 treat the band as not yet set, since no answer exists that could say
        // otherwise.
        bandAlreadySet_ = false;
        break;
      case 7: case 9: case 11:
        // Follows the two outcomes of TakeOpenLoopParameter. In an additional call setup, moving
        // from 7 to 8 passes over the setting step; otherwise the setting is sent and the flag
        // makes step 13 send the DPCCH offset.
        if (NetworkSkipped(p)) Link->StepNumber += 1;
        else p.SelectedOpenLoop |= kOffsetPending;
        break;
      case 18: case 22: case 26: {
        const int n = kav::wcdma::RegistrationTestOf(step);
        if (RegistrationTest(p, n)) DemoOpenLoop(p, p.OpenLoopBsPower[n], m.Registration[n].Value,
                                                 m.Registration[n].Passed, m.Registration[n].Executed);
        break;
      }
      case 28:
        Link->StepDelay = static_cast<int32_t>(p.DelayBeforeCalling > INT32_MAX ? INT32_MAX : p.DelayBeforeCalling);
        kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
        break;
      case 29: case 30:
        kav::wcdma::DemoIdentity(*Link, step, m.SubscriberType, m.SubscriberId);
        break;
      case 31:
        // The sample digits take the same path as a real answer and give the serial
        // "12345678-123456", with the check digit and "-0" appended if the options ask for them.
        // The lookup by TAC runs as well.
        if (p.ImeiRequest != 0) TakeImeiDigits(p, m, "12345678123456", "0");
        break;
      case 33:
        m.CallStartingTime = kav::GetTickCount();
        break;
      case 35:
        kav::RecordVerdict(*Link, true, m.CallTestPassed, m.CallTestExecuted);
        kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
        break;
      case 36:
        if (CallTest(p)) DemoOpenLoop(p, p.RfLevel, m.CallOpenLoopPower, m.CallOpenLoopPassed, m.CallOpenLoopExecuted);
        break;
      case 37:
        // Copying the reference itself makes the stored number agree with the pass recorded below.
        kav::CopyToField(m.DialedNumber, kav::FieldText(p.DialedNumberReference));
        if (KeypadTest(p)) {
          m.DialedNumberPassed = 1;
          m.DialedNumberExecuted = 1;
        }
        break;
      default:
        break;
    }
    return true;
  }

private:
  // ---------------------------------------------------------------- steps

  // Step 0: the item starts from no function group or from the WCDMA signalling group.
  bool CheckGroup(const ConnectParams& p) {
    // The last argument is true only when step 4 will send the network settings with
    // authentication on, which is when the two key parts matter. IDS_BAD_KEY is the text for that
    // case.
    return CallSetupItem::CheckGroup(p, {IDS_MISMATCH, IDS_NO_OPTION, IDS_WRONG_STATE, IDS_BAD_KEY}, nullptr,
                                     !NetworkSkipped(p) && p.AuthenticationActive != 0);
  }

  void TakeTableLoss(ConnectParams& p) {
    kav::wcdma::TakeTableLoss(*Link, p.DownlinkChannel, LookupBand(p), p.AttenuationIn, p.AttenuationOut);
  }

  void QueueLoss(const ConnectParams& p) {
    kav::wcdma::QueueLoss(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
  }

  void QueueCellAndConnection(const ConnectParams& p) {
    kav::wcdma::QueueBand(*Link, LookupBand(p), bandAlreadySet_);
    Queue(p.PacketDataSupport != 0 ? "%i;CONF:NETW:PSW:DOM ON" : "%i;CONF:NETW:PSW:DOM OFF");
    // The range check guards the table index. A mode outside 0 to 13 sends no connection type,
    // while the band, the packet domain and the RMC and TPC settings still go out. Mode 0 gives
    // "TYPE RMC", "RTYP 12.2" and "SRB K2_5"; mode 2 has no rate and so skips RTYP.
    if (p.CallMode >= 0 && p.CallMode <= 13) {
      const ConnectionCommands& c = kConnection[p.CallMode];
      Queue(kav::Format("%%i;CONF:BSS:DCH:TYPE %s", c.type));
      if (c.rate != nullptr) Queue(kav::Format("%%i;CONF:BSS:DCH:RMC:RTYP %s", c.rate));
      Queue(kav::Format("%%i;CONF:BSS:DCH:SRAB:SRB %s", c.srb));
      // Only voice has a codec set. A selection at or beyond kAmrSetCount sends none, which also
      // keeps AmrSetLetter within its range.
      if (p.CallMode == 2 && p.AmrSelection < kav::wcdma::kAmrSetCount)
        Queue(kav::Format("%%i;CONF:BSS:DCH:VOIC:ACS %s", kav::wcdma::AmrSetLetter(static_cast<int>(p.AmrSelection))));
    }
    kav::wcdma::QueueRmcAndTpc(*Link, p.TrafficData, p.RmcTestMode, p.UplinkCrc, p.TpcAlgorithmMode);
  }

  void QueueNetworkAndLevels(const ConnectParams& p) {
    const bool network = !NetworkSkipped(p);
    if (network) {
      // These strings must stay named locals: the request block holds bare pointers from c_str(),
      // which are valid only while the strings live.
      const std::string key1 = kav::FieldText(p.AuthenticationPart1), key2 = kav::FieldText(p.AuthenticationPart2);
      kav::wcdma::QueueNetworkRequests(*Link, {p.Mcc, p.Mnc, p.Lac, p.SecurityActive != 0, p.AuthenticationActive != 0,
                                               key1.c_str(), key2.c_str(), p.T3212});
      Queue(kav::Format("%%i;CONF:NETW:REQ:T31T %i", p.T313));
    }
    // This and the IMEI request stand outside the network condition, so an additional call setup
    // sends them too. The IMEI switch must match ImeiRequest in both cases because step 31 relies
    // on it.
    Queue(kav::Format("%%i;CONF:NETW:REQ:OST %i", p.OutOfSyncTime));
    Queue(p.ImeiRequest != 0 ? "%i;CONF:NETW:REQ:IMEI ON" : "%i;CONF:NETW:REQ:IMEI OFF");
    if (network) {
      Queue(p.KeepRrcConnection != 0 ? "%i;CONF:NETW:REQ:RRCC ON" : "%i;CONF:NETW:REQ:RRCC OFF");
      Queue("%i;CONF:NETW:RAC:DRXC 6");
    }
    kav::wcdma::QueueCellLevels(*Link,
                                {p.RfLevel, p.CpichLevel, p.PrimarySchLevel, p.SecondarySchLevel, p.PrimaryCcpchLevel,
                                 p.SecondaryCcpchLevel, p.PichLevel, p.AichLevel, p.DpdchLevel},
                                network);
    // This exclusion is independent of the network one: the DPDCH code can be held back while its
    // level and the offset below are still sent.
    if ((p.ExcludeCodeSetting & kExcludeDpdch) == 0) Queue(kav::Format("%%i;CONF:BSS:PHYS:CODE:DPDC %u", p.DpchCode));
    Queue(kav::Format("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset));
  }

  // For a call from the phone, CallDirection 0, no command is queued: the user is asked to dial,
  // and the polling in step 35 notices the call. For the other direction the tester pages the
  // phone.
  void QueueCallSetup(const ConnectParams& p) {
    if (p.CallDirection == 0) {
      const std::string reference = kav::FieldText(p.DialedNumberReference);
      if (reference.empty()) {
        ShowNotice(kav::LoadString(ModuleHandle, IDS_ORIGINATE), kPictureOriginate);
      } else {
        ShowNotice(kav::wcdma::ReportLine(kav::LoadString(ModuleHandle, IDS_ORIGINATE_NUMBER), reference.c_str()),
                   kPictureOriginate);
      }
      return;
    }
    // Every mode the tester pages the phone in; the RMC modes need no answer on the phone.
    if (p.CallMode < 0 || p.CallMode > 13) return;
    if (!IsRmcMode(p.CallMode)) ShowNotice(kav::LoadString(ModuleHandle, IDS_ANSWER), kPictureAnswer);
    Queue("%i;PROC:SIGN:ACT CTM;*OPC?");
  }

  // The message carries the address of the string, not its text. Callers pass temporaries that
  // vanish when this returns, so the receiver has to read the text during the send; posting the
  // message instead would leave a dangling pointer.
  static void ShowNotice(const std::string& text, kav::LPARAM picture) {
    kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&text), picture);
  }

  // ---------------------------------------------------------------- evaluation

  // Steps 7, 9, 11: the tester's value equal to the block's (or taken over by an additional call
  // setup) skips the setting step; otherwise the setting is sent and the DPCCH offset follows.
  void TakeOpenLoopParameter(ConnectParams& p, double& value) {
    if (kav::wcdma::TakeOpenLoopParameter(*Link, value, NetworkSkipped(p))) p.SelectedOpenLoop |= kOffsetPending;
  }

  // A "NAN" answer stores what the tester's number parser makes of it.
  void JudgeOpenLoop(double ior, const ConnectParams& p, double& value, uint8_t& passed, uint8_t& executed) {
    kav::wcdma::JudgeOpenLoop(*Link, ModuleHandle, IDS_TOO_FEW_VALUES, OpenLoopWindow(p, ior), false, value, passed,
                              executed);
  }

  void DemoOpenLoop(const ConnectParams& p, double ior, double& value, uint8_t& passed, uint8_t& executed) {
    kav::wcdma::DemoOpenLoop(*Link, OpenLoopWindow(p, ior), value, passed, executed);
  }

  // Shared by evaluation, demo and report so that they agree on when the comparison applies. An
  // empty reference means that any number may be dialed.
  static bool KeypadTest(const ConnectParams& p) {
    return p.CallDirection == 0 && !kav::FieldText(p.DialedNumberReference).empty();
  }

  // Step 31.
  void TakeImei(const ConnectParams& p, ConnectMeas& m, const std::string& answer) {
    if (p.ImeiRequest == 0) {
      kav::wcdma::NoImei(*Link, m.SerialNumber);
      return;
    }
    // While the answer is still pending nothing is stored, and the step comes back here with a
    // later one. identityTick_ is the time reference shared with the identity query.
    if (kav::wcdma::ImeiPending(*Link, answer, identityTick_)) return;
    const std::string imei = kav::WithoutQuotes(answer);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length is tested first, because begin() + 14 is valid only in a text that long. Fifteen
    // characters are the minimum: fourteen digits and at least one for the part after them.
    // "1234567812345601" splits into "12345678123456" and "01".
    if (imei.size() < 15 || !std::all_of(imei.begin(), imei.begin() + 14, digit)) {
      // An IMEI that was not read has no TAC to look the phone up by, and no check digit: one made from a text
      // would pass for the phone's.
      Link->MsSerialNumber = "NAN";
      kav::CopyToField(m.SerialNumber, Link->MsSerialNumber);
      return;
    }
    TakeImeiDigits(p, m, imei.substr(0, 14), imei.substr(14));
  }

  // The serial number from the fourteen digits of TAC and SNR and the software version, then the
  // lookup by TAC.
  void TakeImeiDigits(const ConnectParams& p, ConnectMeas& m, const std::string& body, const std::string& svn) {
    // `body` holds fourteen digits.
    const int checkDigit = kav::gsmcall::ImeiCheckDigit(static_cast<uint32_t>(kav::ParseInt(body.substr(0, 6).c_str())),
                                                        static_cast<uint32_t>(kav::ParseInt(body.substr(6, 2).c_str())),
                                                        static_cast<uint32_t>(kav::ParseInt(body.substr(8, 6).c_str())));
    // The first eight digits are the TAC and the other six the SNR. They stay text here, so
    // leading zeros survive in the serial number; the numbers parsed above serve the check digit
    // only.
    const std::string tac = body.substr(0, 8);
    std::string serial = tac + "-" + body.substr(8, 6);
    // Both additions are optional and independent, but their order is fixed: the check digit comes
    // before the software version.
    if ((p.Options & kWithCheckDigit) != 0) serial += kav::Format("-%i", checkDigit);
    if ((p.Options & kWithSvn) != 0) serial += "-" + svn;
    Link->MsSerialNumber = serial;
    kav::CopyToField(m.SerialNumber, serial);
    // This is the lookup that step 2 put off in mode 1. It only fetches the table entry; step 32
    // then applies the loss. Eight digits fit an int, the largest being 99999999.
    if (AttTakenFromTable(false) && kav::SendToMainWindow(kav::UM_GET_ATTENUATION_MODE) == 1)
      Link->GetAttFromTable(kav::ParseInt(tac.c_str()), (p.Options & kSkipPositioning) != 0);
  }

  // ---------------------------------------------------------------- report

  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }

  void ShowCell(const ConnectParams& p) override {
    const bool known = p.CallMode >= 0 && p.CallMode <= 13;
    // Valid for voice with a known codec set only; otherwise the header gets 0 in place of a text.
    // The id is computed as IDS_AMR_PROFILE_A plus the selection, so those string ids must stay
    // consecutive and in the order of the sets.
    const bool amr = p.CallMode == 2 && p.AmrSelection < kav::wcdma::kAmrSetCount;
    kav::wcdma::ShowCellHeader(
        *Link, ModuleHandle,
        {p.OperatingBandIndex, p.DownlinkChannel, p.UplinkChannel, p.RfLevel, p.AttenuationIn, p.AttenuationOut,
         p.CpichLevel, p.PrimarySchLevel, p.SecondarySchLevel, p.PrimaryCcpchLevel, p.SecondaryCcpchLevel, p.PichLevel,
         p.AichLevel, p.DpchCode, p.DpdchLevel, p.DpcchDpdchOffset, p.Mcc, p.Mnc, p.Lac,
         known ? kConnectionText[p.CallMode] : 0, IsRmcMode(p.CallMode), p.RmcTestMode, p.UplinkCrc,
         amr ? IDS_AMR_PROFILE_A + static_cast<int>(p.AmrSelection) : 0});
  }

  void ShowCall(const ConnectParams& p, const ConnectMeas& m) override {
    // Named copies keep the c_str() pointers below valid while the report line is being formatted.
    const std::string type = kav::FieldText(m.SubscriberType), id = kav::FieldText(m.SubscriberId),
                      serial = kav::FieldText(m.SerialNumber), dialed = kav::FieldText(m.DialedNumber);
    // The identity heading appears only if the call test ran. The dialed number is part of it for
    // calls from the phone alone, as only that text has a place for a fourth value.
    if (m.CallTestExecuted != 0) {
      const std::string heading =
          p.CallDirection == 0
              ? kav::wcdma::ReportLine(Text(IDS_IDENTITY_DIALED), type.c_str(), id.c_str(), serial.c_str(),
                                       dialed.c_str())
              : kav::wcdma::ReportLine(Text(IDS_IDENTITY), type.c_str(), id.c_str(), serial.c_str());
      Link->ShowTestSetHeader(heading.c_str(), true);
    }
    Link->ShowTestName(ModuleHandle, p.CallDirection == 1 ? IDS_CALL_TO_MOBILE : IDS_CALL_FROM_MOBILE, nullptr,
                       nullptr);
    kav::ShowVerdict(*Link, m.CallTestPassed != 0, m.CallTestExecuted);
    // The line is shown whenever the comparison was asked for, even if the sequence ended before
    // step 37; the Executed flag lets the verdict reflect that.
    if (KeypadTest(p)) {
      const std::string condition =
          kav::wcdma::ReportLine("(Ref.: %s)", kav::FieldText(p.DialedNumberReference).c_str());
      Link->ShowTestName(ModuleHandle, IDS_KEYPAD_TEST, condition.c_str(), nullptr);
      kav::ShowVerdict(*Link, m.DialedNumberPassed != 0, m.DialedNumberExecuted);
    }
    Link->ShowSingleLine();
  }

  void ShowOpenLoop(const ConnectParams& p, const ConnectMeas& m) override {
    // The window parameters go along with the measured values so that the report can work from the
    // same inputs as the judgement. NetworkSkipped is included because it rules out the
    // registration tests whatever their selection bits say.
    kav::wcdma::ShowOpenLoopReport(*Link, ModuleHandle,
                                   {NetworkSkipped(p), p.SelectedOpenLoop, p.ReportedCpichPower, p.UplinkInterference,
                                    p.ConstantValue, p.CpichLevel, p.OpenLoopTolerance, p.RfLevel, p.OpenLoopBsPower,
                                    m.Registration, m.CallOpenLoopPower, m.CallOpenLoopPassed,
                                    m.CallOpenLoopExecuted});
  }
};

}  // namespace

// The two block types named here must be those the item casts its void pointers to; a mismatch
// would not be caught by those static_casts.
KAV_ITEM_LIBRARY(myTestItem, ConnectParams, ConnectMeas)
