// "HSDPA Call Setup": brings the tester's WCDMA cell up as an HSDPA cell, waits for the phone's registration and attach, reads its identities and sets up the packet connection.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "HsdpaConnectBlocks.h"
#include "HsdpaConnectDialogs.h"
#include "CallSetupItem.h"
#include "ItemStrings.h"
#include "WcdmaCall.h"
#include "WcdmaCell.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

using namespace hsdpaconnect;

// Works through steps 0 to 36, one per StepNumber: ExecuteTest queues the tester commands, and
// EvaluateResult reads the newest answer to the same step, storing a result, asking again or
// failing the wait. Answers steer later steps through members: step 1 settles signallingActive_
// for the connector and the switch-on, step 2 settles bandAlreadySet_ for the band command of step
// 3. The order is connector and losses, cell configuration, open loop parameters, switch-on,
// registration tests, identities, attach and finally the packet connection. DemoResult fills the
// same measurement fields without answers, and the Show methods build the report from the two
// blocks.
constexpr int kLastStep = 36;
// Pause in ms handed to the registration test steps, and set as the step delay after the open loop
// measurement is started in step 33.
constexpr int kSettleMs = 200;

// The shared report code formats these texts of the table.
KAV_WCDMA_CALL_SETUP_REPORT_TEXTS();

// The flag shares ExcludeCodeSetting with the bits that leave a channel code at its default. A
// repeated setup skips the registration tests, the network requests, the scrambling codes and the
// gain factors.
bool Repeated(const HsdpaParams& p) { return (p.ExcludeCodeSetting & kRepeatedCallSetup) != 0; }
bool OpenLoopOn(const HsdpaParams& p) { return (p.SelectedOpenLoopTests & kOpenLoopEnabled) != 0; }
// The range check stands first because n indexes kRegistrationTest here, and OpenLoopBsPower and
// Registration at the callers once this is true. Both the general open loop bit and the bit of the
// single test must be set.
bool RegistrationTest(const HsdpaParams& p, int n) {
  return n >= 0 && n < 3 && !Repeated(p) && OpenLoopOn(p) && (p.SelectedOpenLoopTests & kRegistrationTest[n]) != 0;
}
bool AnyRegistrationTest(const HsdpaParams& p) {
  return RegistrationTest(p, 0) || RegistrationTest(p, 1) || RegistrationTest(p, 2);
}
// Unlike the registration tests, the measurement during the call also runs in a repeated setup.
bool CallTest(const HsdpaParams& p) { return OpenLoopOn(p) && (p.SelectedOpenLoopTests & kOpenLoopCallTest) != 0; }
int BandNumber(const HsdpaParams& p) { return kav::wcdma::BandNumber(p.OperatingBandIndex); }

// A word of a table by an enumerated field; null outside the table (an edited file), which sends nothing.
template <size_t N>
const char* Word(const char* const (&words)[N], int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < N ? words[index] : nullptr;
}
// In this and the following tables the position is the stored value of the field, so reordering or
// inserting entries would change what existing parameter blocks send. With the defaults, HSetMode
// 8 gives S5QP and CqiFeedbackCycle 2 gives C4.
const char* const kHSet[] = {"S1QP", "S1Q", "S1M", "S2QP", "S2Q", "S3QP", "S3Q", "S4QP", "S5QP"};
// Complete commands rather than words: step 3 queues the chosen one directly, without passing it
// through Format, so "%i" is written with a single percent sign.
const char* const kCqiType[] = {"%i;CONF:BSS:HSDS:CQIC:TIND:TYPE FULC", "%i;CONF:BSS:HSDS:CQICh:TIND:TYPE CONF",
                                "%i;CONF:BSS:HSDS:CQIC:TIND:TYPE SEQ", "%i;CONF:BSS:HSDS:CQIC:TIND:TYPE FIX"};
const char* const kForceNack[] = {"OFF", "P10", "P20", "P30", "P40", "P50", "P60", "P70", "P80", "P90", "P100"};
const char* const kFeedbackCycle[] = {"OFF", "C2", "C4", "C8", "C10", "C20", "C40", "C80", "C160"};
const char* const kScchUnscheduled[] = {"TDU", "DTX"};
const char* const kPdschUnscheduled[] = {"DDAT", "DTX"};
const char* const kDatarate[] = {"PD64", "PD64_384"};
const char* const kBearer[] = {"HSRB", "HRMC"};

// Ties members of the parameter block to their key texts and defaults; the dialog works on the
// same table. A default of a word field is an index into its table above, for example CqiMode 3
// for the FIX command, so the two must be changed together.
constexpr kav::Field kParamFields[] = {
    KAV_FIELD(HsdpaParams, UplinkCrc, "Uplink CRC", 0),
    KAV_FIELD(HsdpaParams, OperatingBandIndex, "Operating Band Index", 0),
    KAV_FIELD(HsdpaParams, CallMode, "Call Mode", 0),
    KAV_FIELD(HsdpaParams, ChannelConfigType, "Channel Configuration Type", 0),
    KAV_FIELD(HsdpaParams, TrafficData, "Traffic Data", 3),
    KAV_FIELD(HsdpaParams, RmcTestMode, "RMC Test Mode", 3),
    KAV_FIELD(HsdpaParams, TpcAlgorithmMode, "TPC Algorithm Mode", 0),
    KAV_LONG(HsdpaParams, AichCode, "AICH Code", 3),
    KAV_FIELD(HsdpaParams, AichLevel, "AICH Level", -10.23),
    KAV_LONG(HsdpaParams, DpchCode, "DPCH Code", 6),
    KAV_FIELD(HsdpaParams, DpdchLevel, "DPDCH Level", -12.23),
    KAV_FIELD(HsdpaParams, PccpchLevel, "Primary CCPCH Level", -7.23),
    KAV_FIELD(HsdpaParams, CpichLevel, "CPICH Level", -5.23),
    KAV_FIELD(HsdpaParams, PschLevel, "Primary SCH Level", -10.23),
    KAV_LONG(HsdpaParams, PichCode, "PICH Code", 2),
    KAV_FIELD(HsdpaParams, PichLevel, "PICH Level", -10.23),
    KAV_LONG(HsdpaParams, SccpchCode, "Secondary CCPCH Code", 2),
    KAV_FIELD(HsdpaParams, SccpchLevel, "Secondary CCPCH Level", -7.23),
    KAV_FIELD(HsdpaParams, SschLevel, "Secondary SCH Level", -10.23),
    KAV_LONG(HsdpaParams, HsScch1Code, "HS SCCH1 Code", 12),
    KAV_FIELD(HsdpaParams, HsScch1Level, "HS SCCH1 Level", -12.23),
    KAV_FIELD(HsdpaParams, HsPdschLevel, "HS PDSCH Level", -5.23),
    KAV_LONG(HsdpaParams, DownlinkChannel, "Downlink Channel", 10562),
    KAV_LONG(HsdpaParams, Lac, "LAC", 1),
    KAV_LONG(HsdpaParams, Mcc, "MCC", 1),
    KAV_LONG(HsdpaParams, Mnc, "MNC", 1),
    KAV_LONG(HsdpaParams, MaximumTime, "Maximum Time", 30),
    KAV_LONG(HsdpaParams, PrimaryScramblingCode, "Primary Scrambling Code", 9),
    KAV_LONG(HsdpaParams, SecondaryScramblingCode, "Secondary Scrambling Code", 0),
    KAV_LONG(HsdpaParams, HsdpaSecondaryScramblingCode, "HSDPA Secondary Scrambling Code", 0),
    KAV_FIELD(HsdpaParams, RfLevel, "RF Level", -50.6),
    KAV_LONG(HsdpaParams, UplinkChannel, "Uplink Channel", 9613),
    KAV_LONG(HsdpaParams, UplinkScramblingCode, "Uplink Scrambling Code", 0),
    KAV_FIELD(HsdpaParams, Connector, "Connector", 1),
    KAV_FIELD(HsdpaParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(HsdpaParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(HsdpaParams, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_FIELD(HsdpaParams, ManualLevel, "Manual Level", 0.0),
    KAV_FLAG(HsdpaParams, Autoranging, "Autoranging", true),
    KAV_FLAG(HsdpaParams, AuthenticationActive, "Authentication Active", true),
    KAV_FLAG(HsdpaParams, SecurityActive, "Security Active", true),
    KAV_FLAG(HsdpaParams, ManualLevelFollows, "Manual Level follows Channel Configuration", true),
    KAV_FLAG(HsdpaParams, ImeiRequest, "IMEI Request", false).Keep(),
    KAV_LONG(HsdpaParams, ExcludeCodeSetting, "Exclude Code Setting", 47),
    KAV_TEXT(HsdpaParams, AuthenticationPart1, "Authentication Part 1", "5A7C19E3B4D2F86B"),
    KAV_TEXT(HsdpaParams, AuthenticationPart2, "Authentication Part 2", "C3E19B57A2D8E46F"),
    KAV_LONG(HsdpaParams, T3212, "T3212", 1),
    KAV_FIELD(HsdpaParams, ReportedCpichPower, "Reported CPICH Power", 31.0),
    KAV_FIELD(HsdpaParams, UplinkInterference, "Uplink Interference", -80.0),
    KAV_FIELD(HsdpaParams, ConstantValue, "Constant Value", -29.0),
    KAV_LONG(HsdpaParams, SelectedOpenLoopTests, "Selected Open Loop Measurements", 24),
    KAV_ELEMENT(HsdpaParams, OpenLoopBsPower, 0, "Open Loop 1 BS Power", -25.0),
    KAV_ELEMENT(HsdpaParams, OpenLoopBsPower, 1, "Open Loop 2 BS Power", -60.0),
    KAV_ELEMENT(HsdpaParams, OpenLoopBsPower, 2, "Open Loop 3 BS Power", -95.0),
    KAV_FIELD(HsdpaParams, OpenLoopTolerance, "Open Loop Power Tolerance", 9.0),
    KAV_FIELD(HsdpaParams, CqiMode, "CQI Mode", 3),
    KAV_FIELD(HsdpaParams, FixedCqi, "Fixed CQI", 16),
    KAV_FIELD(HsdpaParams, SequenceStartCqi, "Sequence Start CQI", 1),
    KAV_FIELD(HsdpaParams, SequenceStopCqi, "Sequence Stop CQI", 30),
    KAV_FIELD(HsdpaParams, ConfidenceStartCqi, "Confidence Test Start CQI", 16),
    KAV_FIELD(HsdpaParams, HarqProcesses, "Number of HARQ Processes", 6),
    KAV_FIELD(HsdpaParams, HSetMode, "HSet Mode", 8),
    KAV_FIELD(HsdpaParams, PswDatarateMode, "PSW Datarate Mode", 1),
    KAV_FIELD(HsdpaParams, ForceNackMode, "Force NACKs Mode", 0),
    KAV_FIELD(HsdpaParams, CqiFeedbackCycle, "CQI Feedback Cycle Mode", 2),
    KAV_FIELD(HsdpaParams, UeCategory, "UE Category", 12),
    KAV_FIELD(HsdpaParams, DlDpchTimingOffset, "DL DPCH Timing Offset", 0),
    KAV_LONG(HsdpaParams, HsScchUeId, "HS SCCH UE1 ID", 43690),
    KAV_FIELD(HsdpaParams, HsScchUnscheduledMode, "HS SCCH Unscheduled Mode", 0),
    KAV_FIELD(HsdpaParams, HsPdschPowerOffset, "HS PDSCH Measurement power Offset", 0.0),
    KAV_FIELD(HsdpaParams, HsPdschUnscheduledMode, "HS PDSCH Unscheduled Mode", 0),
    KAV_FIELD(HsdpaParams, BetaC, "beta C", 11),
    KAV_FIELD(HsdpaParams, BetaD, "beta D", 15),
    KAV_FIELD(HsdpaParams, DeltaAck, "delta ACK", 5),
    KAV_FIELD(HsdpaParams, DeltaNack, "delta NACK", 5),
    KAV_FIELD(HsdpaParams, DeltaCqi, "delta CQI", 2),
};
// Stops the build when a row is added or dropped without changing the count here.
static_assert(std::size(kParamFields) == 76);

// An open loop result takes three rows: value, passed and executed. Its Executed is declared as a
// plain field, whereas the call test's is a flag.
constexpr kav::Field kMeasFields[] = {
    KAV_FLAG(HsdpaMeas, CallTestPassed, "Call Test Passed", false),
    KAV_FLAG(HsdpaMeas, CallTestExecuted, "Call Test Executed", false),
    KAV_TEXT(HsdpaMeas, SubscriberType, "Subscriber Type", ""),
    KAV_TEXT(HsdpaMeas, SubscriberId, "Subscriber Id", ""),
    KAV_TEXT(HsdpaMeas, SerialNumber, "Serial Number", ""),
    KAV_FIELD(HsdpaMeas, PowerClass, "Power Class", 0),
    KAV_LONG(HsdpaMeas, CallStartTick, "Call Starting Time", 0),
    KAV_FIELD(HsdpaMeas, Registration[0].Value, "Open Loop Power during Registration 1", 0.0),
    KAV_FLAG(HsdpaMeas, Registration[0].Passed, "Open Loop Power during Registration 1 Passed", false),
    KAV_FIELD(HsdpaMeas, Registration[0].Executed, "Open Loop Power during Registration 1 Executed", 0),
    KAV_FIELD(HsdpaMeas, Registration[1].Value, "Open Loop Power during Registration 2", 0.0),
    KAV_FLAG(HsdpaMeas, Registration[1].Passed, "Open Loop Power during Registration 2 Passed", false),
    KAV_FIELD(HsdpaMeas, Registration[1].Executed, "Open Loop Power during Registration 2 Executed", 0),
    KAV_FIELD(HsdpaMeas, Registration[2].Value, "Open Loop Power during Registration 3", 0.0),
    KAV_FLAG(HsdpaMeas, Registration[2].Passed, "Open Loop Power during Registration 3 Passed", false),
    KAV_FIELD(HsdpaMeas, Registration[2].Executed, "Open Loop Power during Registration 3 Executed", 0),
    KAV_FIELD(HsdpaMeas, Call.Value, "Open Loop Power during Call", 0.0),
    KAV_FLAG(HsdpaMeas, Call.Passed, "Open Loop Power during Call Passed", false),
    KAV_FIELD(HsdpaMeas, Call.Executed, "Open Loop Power during Call Executed", 0),
};
static_assert(std::size(kMeasFields) == 19);

// The permitted power window at the cell level ior: OpenLoopBsPower[n] for a registration test,
// RfLevel for the call. Judging and demo both come through here, so they use the same limits. It
// reads the open loop parameters from the block, so values taken over from the tester in steps 7,
// 9 and 11 count.
kav::wcdma::OpenLoopWindow OpenLoopWindow(const HsdpaParams& p, double ior) {
  return kav::wcdma::OpenLoopWindowAt(p.ReportedCpichPower, p.UplinkInterference, p.ConstantValue, p.CpichLevel,
                                      p.OpenLoopTolerance, ior);
}

// One object must see the steps in order, because signallingActive_, bandAlreadySet_ and
// identityTick_ carry what one step found into later ones.
class myTestItem : public kav::wcdma::CallSetupItem<HsdpaParams, HsdpaMeas> {
public:
  myTestItem() : CallSetupItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    // Without a parameter block there is nothing to edit, so no dialog opens.
    if (initset == nullptr) return;
    hsdpaconnect::RunCallSetupDialog(ModuleHandle, AttTakenFromTable(false), kParamFields,
                                     *static_cast<HsdpaParams*>(initset));
  }

  // Steps whose test is deselected queue nothing but still run through to the end of the method,
  // so the numbering stays the same for every parameter set and the result methods can rely on
  // fixed step numbers.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<HsdpaParams*>(initset);
    const int step = Link->StepNumber;
    if (step < 0 || step > kLastStep) return true;
    // Returns before ItemDone is cleared below, so the group check alone decides how step 0 ends.
    if (step == 0) return CheckGroup(p);
    switch (step) {
      case 1:
        kav::wcdma::QueueConnectorQuery(*Link, signallingActive_);
        break;
      case 2:
        // signallingActive_ here is the value that the answer to step 1 has just updated.
        kav::wcdma::QueueConnector(*Link, signallingActive_, p.Connector);
        // The table look-up must come before QueueLossAndBandQuery, which is handed the same two
        // attenuations. That call also asks for the band, whose answer sets bandAlreadySet_.
        if (AttTakenFromTable(false))
          kav::wcdma::TakeTableLoss(*Link, p.DownlinkChannel, BandNumber(p), p.AttenuationIn, p.AttenuationOut);
        kav::wcdma::QueueLossAndBandQuery(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
        break;
      case 3:
        QueueHsdpaConfiguration(p);
        break;
      case 4:
        QueueNetworkAndLevels(p);
        break;
      case 5:
        kav::wcdma::QueueChannel(*Link, p.DownlinkChannel);
        // A repeated setup sends just the channel in this step and leaves the codes and gain
        // factors as the tester has them.
        if (!Repeated(p)) {
          kav::wcdma::QueueScramblingCodes(*Link, {p.PrimaryScramblingCode, p.SecondaryScramblingCode,
                                                   &p.HsdpaSecondaryScramblingCode, p.UplinkScramblingCode});
          // Format turns "%%i" into the "%i" that stands for the address in a queued command. The
          // default values give "%i;CONF:UES:GFAC:HSTM 11,15,5,5,2".
          Queue(kav::Format("%%i;CONF:UES:GFAC:HSTM %i,%i,%i,%i,%i", p.BetaC, p.BetaD, p.DeltaAck, p.DeltaNack,
                            p.DeltaCqi));
        }
        break;
      case 6:
        kav::wcdma::QueueLevelAndPowerControl(
            *Link, {p.Autoranging != 0, p.ManualLevelFollows != 0, p.ManualLevel, p.RfLevel, p.CpichLevel});
        break;
      // Three pairs of a query and a setting step: uplink interference in 7 and 8, the constant
      // value in 9 and 10, the reported CPICH power in 11 and 12. EvaluateResult reads the answers
      // of the odd steps.
      case 7: case 8: case 9: case 10: case 11: case 12:
        kav::wcdma::QueueOpenLoopParameterStep(*Link, step, !Repeated(p),
                                               {p.UplinkInterference, p.ConstantValue, p.ReportedCpichPower});
        break;
      case 13:
        // One preparation serves all three registration tests, so a single selected test is enough
        // to need it; step 27 uses the same condition for the matching end.
        if (AnyRegistrationTest(p)) kav::wcdma::QueueRegistrationPreamble(*Link);
        break;
      case 14:
        // Comes after the whole cell configuration, so the signal starts with the final settings.
        // With signalling already active, no switch-on is ordered and no notice asks the operator
        // for anything, which is why later waits treat that case separately.
        if (!signallingActive_) kav::wcdma::QueueSwitchOn(*Link, ModuleHandle, IDS_SWITCH_ON);
        break;
      // Three tests of four sub-steps. Step 22, for instance, is sub-step (22 − 15) % 4 = 3, the
      // one whose answer is judged; sub-step 2 (steps 17, 21 and 25) is the wait for the
      // measurement.
      case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: {
        const int n = kav::wcdma::RegistrationTestOf(step);
        if (RegistrationTest(p, n))
          kav::wcdma::QueueRegistrationTest(*Link, p.OpenLoopBsPower[n], (step - 15) % 4, kSettleMs);
        break;
      }
      case 27:
        // The tests ran at their own base station powers, so the end is given the normal RfLevel
        // for the steps that follow.
        if (AnyRegistrationTest(p)) kav::wcdma::QueueRegistrationEnd(*Link, p.RfLevel);
        break;
      case 28:
        Queue("%i;SIGN:STAT?");
        break;
      case 29: case 30: case 31:
        kav::wcdma::QueueIdentityQuery(*Link, step, p.ImeiRequest != 0, identityTick_);
        break;
      // The same query serves two waits: EvaluateResult looks for "ATT" in step 32 and for "PEST"
      // in step 35.
      case 32:
      case 35:
        Queue("%i;SIGN:PSW:STAT?");
        break;
      case 33:
        // The measurement has to be started before step 34 orders the connection whose power it is
        // to catch; step 36 fetches the result.
        if (CallTest(p)) {
          Queue("%i;INIT:OLP;*OPC?");
          Link->StepDelay = kSettleMs;
        }
        break;
      case 34:
        // Modes 0 and 1 are the two entries of kBearer. For another value no bearer was configured
        // in step 3, and no connection is ordered here either.
        if (p.CallMode == 0 || p.CallMode == 1) Queue("%i;PROC:SIGN:PSW:ACT PCON;*OPC?");
        break;
      case 36:
        if (CallTest(p)) Queue("%i;FETC:OLP?");
        // Marks the last step and returns before the common ItemDone = false. The answer to the
        // fetch is still judged by step 36 of EvaluateResult.
        Link->ItemDone = true;
        return true;
      default:
        break;
    }
    Link->ItemDone = false;
    return true;
  }

  // Takes the newest answer for the step that ExecuteTest has just queued. Steps without a case
  // need no answer. A wait is kept up by PollAgain, so one step number may come through here many
  // times.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    // Not const: steps 7, 9 and 11 pass members by reference, and a value taken over there must
    // reach the later windows and the report.
    auto& p = *static_cast<HsdpaParams*>(initset);
    auto& m = *static_cast<HsdpaMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    const int step = Link->StepNumber;
    switch (step) {
      case 1:
        // The member is both input and result: the earlier state is combined with the connector
        // the tester reports and the one the parameters ask for.
        signallingActive_ = kav::wcdma::StaysOnConnector(signallingActive_, answer, p.Connector);
        break;
      case 2:
        bandAlreadySet_ = kav::wcdma::BandAlreadySet(answer, BandNumber(p));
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
      // "RDY" may stand anywhere in the answer. SilentWaitFailed is asked last, when the test is
      // selected, the result is not ready and signalling was already active; after a switch-on
      // with its notice the polling goes on without that limit.
      case 17: case 21: case 25:
        // Asked again after a pause; without the switch-on notice up the wait ends by itself.
        if (RegistrationTest(p, kav::wcdma::RegistrationTestOf(step)) && answer.find("RDY") == std::string::npos &&
            (!signallingActive_ || !SilentWaitFailed(m)))
          kav::PollAgain(*Link, kav::wcdma::kPollMs);
        break;
      // The judging needs the level at which this test ran, so the window is taken at
      // OpenLoopBsPower[n] and not at RfLevel.
      case 18: case 22: case 26: {
        const int n = kav::wcdma::RegistrationTestOf(step);
        if (RegistrationTest(p, n)) JudgeOpenLoop(p, p.OpenLoopBsPower[n], m.Registration[n]);
        break;
      }
      case 28:
        // A phone already in a call ("CEST") counts like a registered one. SilentWaitFailed stands
        // last so that it is asked just when the phone has not registered and signalling was
        // active from the start; once it reports failure, the answer is not processed further.
        if (answer != "REG" && answer != "CEST" && signallingActive_ && SilentWaitFailed(m)) break;
        kav::wcdma::TakeRegistration(*Link, answer);
        break;
      case 29: case 30:
        kav::wcdma::TakeIdentity(*Link, step, answer, m.SubscriberType, m.SubscriberId);
        break;
      case 31:
        // Three cases: no IMEI was requested, the answer is still pending and the field stays as
        // it is, or the number has arrived in quotes. The link's copy is read back from the field,
        // so the link and the report hold the same text.
        if (p.ImeiRequest == 0) {
          kav::wcdma::NoImei(*Link, m.SerialNumber);
        } else if (!kav::wcdma::ImeiPending(*Link, answer, identityTick_)) {
          kav::CopyToField(m.SerialNumber, kav::WithoutQuotes(answer));
          Link->MsSerialNumber = kav::FieldText(m.SerialNumber);
        }
        break;
      case 32:
        // The attach: no notice is up any more.
        if (answer != "ATT" && !SilentWaitFailed(m)) kav::PollAgain(*Link, kav::wcdma::kPollMs);
        break;
      case 33:
        // Taken one step before the connection is ordered, so the time of step 34 counts towards
        // MaximumTime. It is taken even when the open loop test is off, because step 35 needs it
        // in every run.
        m.CallStartTick = kav::GetTickCount();
        break;
      case 35:
        // Waits for "PEST", the state of the standing packet connection, with the limit counted
        // from the tick of step 33, and fills in the verdict of the call test.
        kav::wcdma::WaitForCallState(*Link, answer, "PEST", m.CallStartTick, p.MaximumTime, m.CallTestPassed,
                                     m.CallTestExecuted);
        break;
      case 36:
        // The same condition as for the start in step 33 and the fetch in step 36; without it
        // there would be no measurement to judge. The call runs at the normal RfLevel.
        if (CallTest(p)) JudgeOpenLoop(p, p.RfLevel, m.Call);
        break;
      default:
        break;
    }
    return true;
  }

  // Uses the step numbers of EvaluateResult, so a change of the numbering must be made in all
  // three step methods.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<HsdpaParams*>(initset);
    auto& m = *static_cast<HsdpaMeas*>(measset);
    switch (Link->StepNumber) {
      case 2:
        // Gives step 3 a defined value, since no band answer exists and the member could still
        // hold the state of an earlier run.
        bandAlreadySet_ = false;
        break;
      case 18: case 22: case 26: {
        const int n = kav::wcdma::RegistrationTestOf(Link->StepNumber);
        if (RegistrationTest(p, n)) DemoOpenLoop(p, p.OpenLoopBsPower[n], m.Registration[n]);
        break;
      }
      case 28:
        // Stands for the registration having arrived: the notice of the switch-on step would
        // otherwise stay up, as no answer comes to take it down.
        kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
        break;
      case 29: case 30:
        kav::wcdma::DemoIdentity(*Link, Link->StepNumber, m.SubscriberType, m.SubscriberId);
        break;
      case 31:
        if (p.ImeiRequest != 0) {
          // Both places are filled, as with a real answer, so that the report and the link show
          // the same number.
          kav::CopyToField(m.SerialNumber, "12345678");
          Link->MsSerialNumber = "12345678";
        } else {
          kav::wcdma::NoImei(*Link, m.SerialNumber);
        }
        break;
      case 33:
        m.CallStartTick = kav::GetTickCount();
        break;
      case 35:
        // The demo call passes at once; recording the verdict also marks the test as executed,
        // without which ShowCall would leave out the identity line.
        kav::RecordVerdict(*Link, true, m.CallTestPassed, m.CallTestExecuted);
        kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
        break;
      case 36:
        if (CallTest(p)) DemoOpenLoop(p, p.RfLevel, m.Call);
        break;
      default:
        break;
    }
    return true;
  }

private:
  // ---------------------------------------------------------------- steps

  // Step 0: the item starts from no function group or from the WCDMA signalling group of a tester
  // with the HSDPA option.
  bool CheckGroup(const HsdpaParams& p) {
    // Qualified because this one-argument method hides the base class's CheckGroup. The last
    // argument limits the key condition to setups that really send authentication keys: step 4
    // leaves them out when the setup is repeated.
    return CallSetupItem::CheckGroup(p, {IDS_MISMATCH, IDS_NO_OPTION, IDS_WRONG_STATE, IDS_BAD_KEY}, "J74",
                                     !Repeated(p) && p.AuthenticationActive != 0);
  }

  // The format holds "%%i" for the later address and one "%s" for the word. ForceNackMode 3 gives
  // "P30" and so "%i;CONF:BSS:HSDS:FNAC P30"; a null word queues nothing.
  void QueueWord(const char* format, const char* word) {
    if (word != nullptr) Queue(kav::Format(format, word));
  }

  // Step 3: the band, then the HSDPA cell; a value outside its list (an edited file) sends nothing of its kind.
  void QueueHsdpaConfiguration(const HsdpaParams& p) {
    // Relies on step 2 having set bandAlreadySet_ from the tester's answer.
    kav::wcdma::QueueBand(*Link, BandNumber(p), bandAlreadySet_);
    Queue("%i;CONF:NETW:PSW:DOM ON");
    Queue("%i;CONF:BSS:HSDP:SIGN:ENAB ON");
    QueueWord("%%i;CONF:BSS:PSW:DCH:PDAT:RATE %s", Word(kDatarate, p.PswDatarateMode));
    QueueWord("%%i;CONF:BSS:PSW:DCH:HSTM:RBS %s", Word(kBearer, p.CallMode));
    // Type 0 configures a fixed reference channel by its H-Set, type 1 the CQI channel. Any other
    // value sends neither block, while the settings after it still go out.
    if (p.ChannelConfigType == 0) {
      Queue("%i;CONF:BSS:HSDS:TYPE FRCH");
      QueueWord("%%i;CONF:BSS:HSDS:FRCH:HSET %s", Word(kHSet, p.HSetMode));
    } else if (p.ChannelConfigType == 1) {
      Queue("%i;CONF:BSS:HSDS:TYPE CQIC");
      // The mode selects just the TYPE command. The fixed, sequence and confidence values below
      // are sent whichever mode is chosen, so the tester holds all of them.
      if (const char* type = Word(kCqiType, p.CqiMode)) Queue(type);
      Queue(kav::Format("%%i;CONF:BSS:HSDS:CQIC:TIND:FIX %i", p.FixedCqi));
      Queue(kav::Format("%%i;CONF:BSS:HSDS:CQIC:TIND:SEQ %i,%i", p.SequenceStartCqi, p.SequenceStopCqi));
      Queue(kav::Format("%%i;CONF:BSS:HSDS:CQIC:TIND:CTSV %i", p.ConfidenceStartCqi));
      Queue(kav::Format("%%i;CONF:BSS:HSDS:CQIC:HARQ %i", p.HarqProcesses));
    }
    QueueWord("%%i;CONF:BSS:HSDS:FNAC %s", Word(kForceNack, p.ForceNackMode));
    QueueWord("%%i;CONF:BSS:HSDS:CFCY %s", Word(kFeedbackCycle, p.CqiFeedbackCycle));
    Queue(kav::Format("%%i;CONF:BSS:HSDS:UEC %i", p.UeCategory));
    // The tester gets the id in hexadecimal: the default 43690 is sent as #HAAAA.
    Queue(kav::Format("%%i;CONF:BSS:PHYS:HSSC:UEID #H%X", p.HsScchUeId));
    QueueWord("%%i;CONF:BSS:PHYS:HSSC:USUB %s", Word(kScchUnscheduled, p.HsScchUnscheduledMode));
    QueueWord("%%i;CONF:BSS:PHYS:HSPD:USUB %s", Word(kPdschUnscheduled, p.HsPdschUnscheduledMode));
    Queue(kav::Format("%%i;CONF:BSS:PHYS:HSPD:MPOF %3.2f", p.HsPdschPowerOffset));
    kav::wcdma::QueueRmcAndTpc(*Link, p.TrafficData, p.RmcTestMode, p.UplinkCrc, p.TpcAlgorithmMode);
  }

  // Step 4.
  void QueueNetworkAndLevels(const HsdpaParams& p) {
    // False in a repeated setup: the network requests and the DRX setting are then skipped, and
    // QueueCellLevels is told so as well. The IMEI request, the HS levels and the DPCH offsets are
    // sent in both cases.
    const bool network = !Repeated(p);
    if (network) {
      // The two strings are named locals because their c_str() pointers must stay valid while
      // QueueNetworkRequests reads them.
      const std::string key1 = kav::FieldText(p.AuthenticationPart1), key2 = kav::FieldText(p.AuthenticationPart2);
      kav::wcdma::QueueNetworkRequests(*Link, {p.Mcc, p.Mnc, p.Lac, p.SecurityActive != 0, p.AuthenticationActive != 0,
                                               key1.c_str(), key2.c_str(), p.T3212});
    }
    // Sent for both states, so that a request left on by an earlier setup is switched off.
    Queue(p.ImeiRequest != 0 ? "%i;CONF:NETW:REQ:IMEI ON" : "%i;CONF:NETW:REQ:IMEI OFF");
    if (network) Queue("%i;CONF:NETW:RAC:DRXC 6");
    kav::wcdma::QueueCellLevels(*Link,
                                {p.RfLevel, p.CpichLevel, p.PschLevel, p.SschLevel, p.PccpchLevel, p.SccpchLevel,
                                 p.PichLevel, p.AichLevel, p.DpdchLevel},
                                network);
    Queue(kav::Format("%%i;CONF:BSS:PHYS:LEV:HSSC1 %3.2f", p.HsScch1Level));
    Queue(kav::Format("%%i;CONF:BSS:PHYS:LEV:HSPD %3.2f", p.HsPdschLevel));
    // A set bit means that the code stays at the tester's default and nothing is sent; a cleared
    // bit sends the code from the block. The HS-SCCH1 code below follows the same rule with its
    // own bit.
    if ((p.ExcludeCodeSetting & kDpchCodeDefault) == 0)
      Queue(kav::Format("%%i;CONF:BSS:PHYS:CODE:DPDC %u", p.DpchCode));
    if ((p.ExcludeCodeSetting & kHsScch1CodeDefault) == 0)
      Queue(kav::Format("%%i;CONF:BSS:PHYS:CODE:HSSC1 %u", p.HsScch1Code));
    Queue(kav::Format("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset));
    Queue(kav::Format("%%i;CONF:BSS:PHYS:DPCH:TOFF %i", p.DlDpchTimingOffset));
  }

  // ---------------------------------------------------------------- evaluation

  // Steps 7, 9, 11: the tester's value equal to the block's skips the setting step; a repeated call
  // setup takes the cell's value over, so that the report and the expectations use what it broadcasts.
  void TakeOpenLoopParameter(const HsdpaParams& p, double& value) {
    // value refers to a member of the caller's block, so what is written here lasts beyond the
    // step.
    kav::wcdma::TakeOpenLoopParameter(*Link, value, Repeated(p));
  }

  // A "NAN" answer leaves the stored value.
  void JudgeOpenLoop(const HsdpaParams& p, double ior, OpenLoopResult& r) {
    kav::wcdma::JudgeOpenLoop(*Link, ModuleHandle, IDS_TOO_FEW_VALUES, OpenLoopWindow(p, ior), true, r.Value, r.Passed,
                              r.Executed);
  }

  // Takes the same window as the real judging, so the demo value is formed from the limits that
  // the report shows.
  void DemoOpenLoop(const HsdpaParams& p, double ior, OpenLoopResult& r) {
    kav::wcdma::DemoOpenLoop(*Link, OpenLoopWindow(p, ior), r.Value, r.Passed, r.Executed);
  }

  // ---------------------------------------------------------------- report

  void Header(const std::string& line) { Link->ShowTestSetHeader(line.c_str(), true); }

  void ShowCell(const HsdpaParams& p) override {
    // A CallMode outside the two known ones passes text id 0 instead of being shown as one of
    // them.
    const bool known = p.CallMode == 0 || p.CallMode == 1;
    kav::wcdma::ShowCellHeader(
        *Link, ModuleHandle,
        {p.OperatingBandIndex, p.DownlinkChannel, p.UplinkChannel, p.RfLevel, p.AttenuationIn, p.AttenuationOut,
         p.CpichLevel, p.PschLevel, p.SschLevel, p.PccpchLevel, p.SccpchLevel, p.PichLevel, p.AichLevel, p.DpchCode,
         p.DpdchLevel, p.DpcchDpdchOffset, p.Mcc, p.Mnc, p.Lac,
         known ? (p.CallMode == 0 ? IDS_MODE_SRB : IDS_MODE_RMC) : 0, true, p.RmcTestMode, p.UplinkCrc, 0});
  }

  void ShowCall(const HsdpaParams&, const HsdpaMeas& m) override {
    // The identity line appears once the call test has a verdict; the test name and the verdict
    // line follow in any case, so a test that was not executed still has its place in the report.
    if (m.CallTestExecuted != 0)
      Header(kav::wcdma::ReportLine(kav::LoadString(ModuleHandle, IDS_IDENTITY),
                                    kav::FieldText(m.SubscriberType).c_str(), kav::FieldText(m.SubscriberId).c_str(),
                                    kav::FieldText(m.SerialNumber).c_str()));
    Link->ShowTestName(ModuleHandle, IDS_CALL_TO_MOBILE, nullptr, nullptr);
    kav::ShowVerdict(*Link, m.CallTestPassed != 0, m.CallTestExecuted);
    Link->ShowSingleLine();
  }

  // Hands over the parameters together with the stored results, so the report can be built from
  // the two blocks without the tester.
  void ShowOpenLoop(const HsdpaParams& p, const HsdpaMeas& m) override {
    kav::wcdma::ShowOpenLoopReport(*Link, ModuleHandle,
                                   {Repeated(p), p.SelectedOpenLoopTests, p.ReportedCpichPower, p.UplinkInterference,
                                    p.ConstantValue, p.CpichLevel, p.OpenLoopTolerance, p.RfLevel, p.OpenLoopBsPower,
                                    m.Registration, m.Call.Value, m.Call.Passed, m.Call.Executed});
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, HsdpaParams, HsdpaMeas)
