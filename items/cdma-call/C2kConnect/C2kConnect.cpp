// "CDMA 2000 Call Setup": chooses the cdma2000 signalling group of the band, configures the cell and service option, measures the phone's powers and access probe stairway, sets up the call and reads the phone's identity.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "C2kConnectBlocks.h"
#include "C2kConnectDialogs.h"
#include "CdmaCall.h"
#include "CdmaCallItem.h"
#include "CdmaDialogs.h"
#include "ItemStrings.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/SilentPoll.h"
#include "kav/Module.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

namespace cdma = kav::cdma;
using c2kconnect::ConnectMeas;
using c2kconnect::ConnectParams;
using namespace c2kconnect;

// Pictures of the operator notices.
constexpr long kPictureSwitchOn = 1, kPictureOriginate = 2, kPictureAnswer = 3;

// The stairway graph: a page holds whole probe sequences, at least this many bars.
constexpr int kMinPageBars = 60;
// DisplayGraphic ends the graph after this many parts. StairwayPage also caps its page count with
// it, so readings that would need a fifth page are not drawn.
constexpr int kStairwayPages = 4;
// Serves both as the axis minimum and as the fill value for bars past the readings. The two uses
// have to stay equal, or the empty positions would show as bars.
constexpr double kStairwayFloor = -40.0;

// The argument is used as an array index and also as text in the key, so it has to be a plain
// digit: SCH_TEST_ROWS(0) gives Sch[0] with the key "SCH0 Forward Enable". The last row has no
// trailing comma, so the place of use supplies it.
#define SCH_TEST_ROWS(n)                                                                                          \
  KAV_FLAG(ConnectParams, Sch[n].ForwardEnable, "SCH" #n " Forward Enable", false),                              \
      KAV_FLAG(ConnectParams, Sch[n].ReverseEnable, "SCH" #n " Reverse Enable", false),                          \
      KAV_FIELD(ConnectParams, Sch[n].Data.ForwardPatternGeneration, "SCH" #n " Forward Pattern Generation", 0), \
      KAV_FIELD(ConnectParams, Sch[n].Data.ReversePatternGeneration, "SCH" #n " Reverse Pattern Generation", 0), \
      KAV_FIELD(ConnectParams, Sch[n].Data.ForwardFrameType, "SCH" #n " Forward Frame Type", 0),                 \
      KAV_FIELD(ConnectParams, Sch[n].Data.ReverseFrameType, "SCH" #n " Reverse Frame Type", 0),                 \
      KAV_FIELD(ConnectParams, Sch[n].Data.ForwardCircularBufferFrames, "SCH" #n " Forward Circular Buffer Frames", 2), \
      KAV_FIELD(ConnectParams, Sch[n].Data.ReverseCircularBufferFrames, "SCH" #n " Reverse Circular Buffer Frames", 2), \
      KAV_FIELD(ConnectParams, Sch[n].Data.ForwardPattern, "SCH" #n " Forward Pattern", 165),                    \
      KAV_FIELD(ConnectParams, Sch[n].Data.ReversePattern, "SCH" #n " Reverse Pattern", 165),                    \
      KAV_FIELD(ConnectParams, Sch[n].Data.ForwardTxOffPeriod, "SCH" #n " Forward TX Off Period", 0),            \
      KAV_FIELD(ConnectParams, Sch[n].Data.ForwardTxOnPeriod, "SCH" #n " Forward TX On Period", 1),              \
      KAV_FIELD(ConnectParams, Sch[n].Data.ReverseTxOffPeriod, "SCH" #n " Reverse TX Off Period", 0),            \
      KAV_FIELD(ConnectParams, Sch[n].Data.ReverseTxOnPeriod, "SCH" #n " Reverse TX On Period", 1),              \
      KAV_FIELD(ConnectParams, Sch[n].Data.ForwardMuxPdus, "SCH" #n " Forward Mux PDUs", 1),                     \
      KAV_FIELD(ConnectParams, Sch[n].Data.ReverseMuxPdus, "SCH" #n " Reverse Mux PDUs", 1)

// Every read takes 0 for a missing key (the store's defaults are zero, not LoadDefaults' values).
const kav::Field kParamFields[] = {
    KAV_FIELD(ConnectParams, BandClassIndex, "Band Class Index", 0),
    KAV_FIELD(ConnectParams, CallModeIndex, "Call Mode Index", 2),
    KAV_FIELD(ConnectParams, FrameRate, "Frame Rate", 0),
    KAV_LONG(ConnectParams, CallDirection, "Call Direction", 1),
    KAV_LONG(ConnectParams, NID, "NID", 1),
    KAV_LONG(ConnectParams, SID, "SID", 1),
    KAV_LONG(ConnectParams, PNOffset, "PN Offset", 0),
    KAV_LONG(ConnectParams, RFChannel, "RF Channel", 283),
    KAV_FIELD(ConnectParams, RFLevel, "RF Level", -70.0),
    KAV_LONG(ConnectParams, FCH, "FCH", 8),
    KAV_FIELD(ConnectParams, FCHLevel, "FCH Level", -14.0),
    KAV_LONG(ConnectParams, FCHFrameOffset, "FCH Frame Offset", 0),
    KAV_LONG(ConnectParams, SCH0, "SCH0", 0).Keep(),  // stored only
    KAV_FIELD(ConnectParams, SCH0Level, "SCH0 Level", 0).Keep(),
    KAV_LONG(ConnectParams, SCH0FrameOffset, "SCH0 Frame Offset", 0).Keep(),
    KAV_LONG(ConnectParams, SCH0Qof, "SCH0 Qof", 0).Keep(),
    KAV_FIELD(ConnectParams, PilotLevel, "Pilot Level", -7.0),
    KAV_FIELD(ConnectParams, SyncLevel, "Sync Level", -16.0),
    KAV_FLAG(ConnectParams, OCNSActive, "OCNS Active", true),
    KAV_FIELD(ConnectParams, AWGNLevel, "AWGN Level", 1.0),
    KAV_FLAG(ConnectParams, AWGNActive, "AWGN Active", false),
    KAV_FIELD(ConnectParams, FrequencyOffset, "Frequency Offset", 0.0),
    KAV_FIELD(ConnectParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(ConnectParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(ConnectParams, MaximumTime, "Maximum Time", 30),
    KAV_FIELD(ConnectParams, RadioConfigType1, "Radio Config Type1", 0),
    KAV_FIELD(ConnectParams, RadioConfigType2, "Radio Config Type2", 0),
    KAV_FIELD(ConnectParams, Connector, "Connector", 1),
    KAV_FIELD(ConnectParams, ProtocolRevision, "Protocol Revision", 6),
    KAV_FIELD(ConnectParams, AccessProbePowerLowerLimit, "Access Probe Power Lower Limit", -61.0),
    KAV_FIELD(ConnectParams, AccessProbePowerUpperLimit, "Access Probe Power Upper Limit", 10.0),
    KAV_FIELD(ConnectParams, StandbyPowerLowerLimit, "Standby Power Lower Limit", -90.0),
    KAV_FIELD(ConnectParams, StandbyPowerUpperLimit, "Standby Power Upper Limit", -61.0),
    KAV_TEXT(ConnectParams, UseSubscriberId, "Use Subscriber Id", "000000000001"),
    KAV_LONG(ConnectParams, SelectedTests, "Selected Tests", 0),
    KAV_FLAG(ConnectParams, ESNConversion, "ESN Conversion", false),
    KAV_LONG(ConnectParams, MCC, "MCC", 1),
    KAV_FIELD(ConnectParams, ActiveServiceOption, "Active Service Option", 0).Keep(),  // written by the run
    KAV_FIELD(ConnectParams, RadioConfigType3, "Radio Config Type3", 10),
    KAV_FIELD(ConnectParams, RadioConfigType4, "Radio Config Type4", 0),
    KAV_FIELD(ConnectParams, Fch.ForwardPatternGeneration, "FCH Forward Pattern Generation", 0),
    KAV_FIELD(ConnectParams, Fch.ReversePatternGeneration, "FCH Reverse Pattern Generation", 0),
    KAV_FIELD(ConnectParams, Fch.ForwardCircularBufferFrames, "FCH Forward Circular Buffer Frames", 2),
    KAV_FIELD(ConnectParams, Fch.ReverseCircularBufferFrames, "FCH Reverse Circular Buffer Frames", 2),
    KAV_FIELD(ConnectParams, Fch.ForwardPattern, "FCH Forward Pattern", 165),
    KAV_FIELD(ConnectParams, Fch.ReversePattern, "FCH Reverse Pattern", 165),
    KAV_FIELD(ConnectParams, Fch.ForwardTxOffPeriod, "FCH Forward TX Off Period", 0),
    KAV_FIELD(ConnectParams, Fch.ForwardTxOnPeriod, "FCH Forward TX On Period", 1),
    KAV_FIELD(ConnectParams, Fch.ReverseTxOffPeriod, "FCH Reverse TX Off Period", 0),
    KAV_FIELD(ConnectParams, Fch.ReverseTxOnPeriod, "FCH Reverse TX On Period", 1),
    SCH_TEST_ROWS(0),
    SCH_TEST_ROWS(1),
    KAV_CDMA_PACKET_DATA_ROWS(ConnectParams),
    KAV_FIELD(ConnectParams, AccInitialOffset, "ACC Initial Offset", 0),
    KAV_FIELD(ConnectParams, AccNominalOffset, "ACC Nominal Offset", 0),
    KAV_FIELD(ConnectParams, AccProbeIncrement, "ACC Probe Increment", 3),
    KAV_FIELD(ConnectParams, AccProbesPerSequence, "ACC Probes Per Sequence", 15),
    KAV_FIELD(ConnectParams, AccSequencesPerAttempt, "ACC Sequences Per Attempt", 1),
    KAV_FIELD(ConnectParams, AccLoopCount, "ACC Loop Count", 0).Keep(),  // written by the run
    KAV_FIELD(ConnectParams, AccMaximumNanResults, "ACC Maximum NAN Results", 8),
    KAV_FIELD(ConnectParams, AccNanCounts, "ACC NAN Counts", 0).Keep(),  // written by the run
    KAV_FLAG(ConnectParams, UserInputActive, "User Input Active", false),
    KAV_FLAG(ConnectParams, SkipPositioningDialog, "Skip Positioning Dialog", false),
};
// Counts the expanded table, in which each use of SCH_TEST_ROWS adds 16 rows. Adding or removing a
// parameter row means changing this number too.
static_assert(std::size(kParamFields) == 112);

// The stairway takes two parallel arrays, the readings and their valid marks, which share one
// index. A reading counts as a value only where its mark is set.
const kav::Field kMeasFields[] = {
    KAV_FLAG(ConnectMeas, CallTestPassed, "Call Test Passed", false),
    KAV_FLAG(ConnectMeas, CallTestExecuted, "Call Test Executed", false),
    KAV_TEXT(ConnectMeas, SubscriberId, "Subscriber Id", nullptr),
    KAV_TEXT(ConnectMeas, SerialNumber, "Serial Number", nullptr),
    KAV_FIELD(ConnectMeas, PowerClass, "Power Class", 0),
    KAV_FIELD(ConnectMeas, MSProtocolRevision, "MS Protocol Revision", 0),
    KAV_FIELD(ConnectMeas, MobileCountryCode, "Mobile Country Code", 0),
    KAV_LONG(ConnectMeas, CallStartingTime, "Call Starting Time", 0),
    KAV_FIELD(ConnectMeas, OCNSLevel, "OCNS Level", 0),
    KAV_FLAG(ConnectMeas, OCNSMeasured, "OCNS Measured", false),
    KAV_FIELD(ConnectMeas, AccessProbePower, "Access Probe Power", 0),
    KAV_FLAG(ConnectMeas, AccessProbePowerPassed, "Access Probe Power Passed", false),
    KAV_FLAG(ConnectMeas, AccessProbePowerExecuted, "Access Probe Power Executed", false),
    KAV_FIELD(ConnectMeas, StandbyPower, "Standby Power", 0),
    KAV_FLAG(ConnectMeas, StandbyPowerPassed, "Standby Power Passed", false),
    KAV_FLAG(ConnectMeas, StandbyPowerExecuted, "Standby Power Executed", false),
    KAV_FIELD(ConnectMeas, AccessProbesStairway, "Access Probes Stairway", 0),
    KAV_FIELD(ConnectMeas, AccessProbesStairwayValid, "Access Probes Stairway Valid", false).As(kav::ParamType::Bool),
    KAV_FLAG(ConnectMeas, AccessProbesStairwayExecuted, "Access Probes Stairway Executed", false),
    KAV_TEXT(ConnectMeas, DialedNumber, "Dialed Number", nullptr),
};
static_assert(std::size(kMeasFields) == 20);

// With several bits in the mask, one set bit is enough: step 15 passes the standby and access
// probe bits together to ask whether either test is wanted.
bool Selected(const ConnectParams& p, uint32_t bit) { return (p.SelectedTests & bit) != 0; }
// Messaging mode takes its own way through steps 16 to 19: it queries no call state, service
// option or radio configuration, and its verdict comes from a question to the operator.
bool Messaging(const ConnectParams& p) { return p.CallModeIndex == cdma::kMessaging; }

// Readings of the stairway: probes per sequence times sequences, as many as the stairway holds; 0 when
// either count is 0 or less (nothing to record).
int StairwayReadings(const ConnectParams& p) {
  // Both counts are tested before the product is formed, because two negative counts would
  // multiply to a positive number of readings: -3 times -5 gives 15.
  if (p.AccProbesPerSequence <= 0 || p.AccSequencesPerAttempt <= 0) return 0;
  // The product is formed in 64 bits, so large counts from the parameter block cannot overflow
  // before the cap brings them back into int range.
  const int64_t n = static_cast<int64_t>(p.AccProbesPerSequence) * p.AccSequencesPerAttempt;
  return static_cast<int>(std::min<int64_t>(n, kStairwayEntries));
}
// Steps 6, 7 and 8 ask this both when they queue commands and when they evaluate, so the two sides
// agree on whether the stairway is running. Nothing in those steps changes the values it depends
// on.
bool RecordsStairway(const ConnectParams& p) { return Selected(p, kStairway) && StairwayReadings(p) > 0; }

// The radio configuration pair the configured option takes; false where it has none (an index outside its table).
bool ConfiguredPair(const ConnectParams& p, cdma::RcPair* pair) {
  // A null result means the call mode has no entry in the option table. It is checked before
  // option->rc is read.
  const cdma::ServiceOption* option = cdma::ServiceOptionAt(p.CallModeIndex);
  if (option == nullptr) return false;
  const int32_t indexes[] = {p.RadioConfigType1, p.RadioConfigType2, p.RadioConfigType3, p.RadioConfigType4};
  // The option's rc value picks which of the four indexes applies, by position: a value of 2 picks
  // RadioConfigType3. The order of the array therefore has to follow the values of that
  // enumeration.
  return cdma::RcAt(option->rc, indexes[static_cast<int>(option->rc)], pair);
}

// A format of the string table with its first `count` "%i" after `from` shown as texts ("---" for a value the
// block does not have).
std::string NumbersAsTexts(std::string format, size_t from, int count) {
  // After a replacement the search resumes at the same place, which now reads "%s" and no longer
  // matches, so it moves on to the next one. With count 2, "%s %i/%i" becomes "%s %s/%s". Fewer
  // matches than count simply end the loop.
  for (size_t at = format.find("%i", from); count > 0 && at != std::string::npos; at = format.find("%i", at), --count)
    format[at + 1] = 's';
  return format;
}

// The item's own names for these two bits must keep the values of the cdma ones: step 15 tests
// SelectedTests with the item's names and then passes the same block on to JudgePowers.
static_assert(kStandbyPower == cdma::kStandbyPowerTest && kAccessProbePower == cdma::kAccessProbePowerTest);

// Runs as a sequence of numbered steps. For Link->StepNumber, ExecuteTest queues the commands and
// EvaluateResult reads the newest answer of that same step, so a condition that guards a query has
// to guard its evaluation as well. DemoResult fills the measurement block with fixed values
// without reading an answer. A forced call is set up in steps 10 and 11, before the phone's
// identity is read; a normal call waits for registration in step 12 and is set up in steps 16 and
// 17.
class myTestItem : public cdma::CallSetupItem<ConnectParams, ConnectMeas> {
public:
  myTestItem() : CallSetupItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    c2kconnect::RunConfiguration(ModuleHandle, kParamFields, *static_cast<ConnectParams*>(initset),
                                 AttTakenFromTable(true));
  }

  // Returns true for every step. Trouble is reported through Link instead, by stopping the item or
  // by a failed verdict.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    // Cleared on each entry, so a mark left by an earlier step or run does not end this one. The
    // last step sets it again below, and the evaluation sets it when a wait runs out.
    Link->ItemDone = false;
    switch (Link->StepNumber) {
      case 0:
        // The object outlives a run, so the wait that step 12 may use has to start afresh here, or
        // it would carry over what the previous run had used up.
        registrationPoll_.Reset();
        ChooseGroup(p);
        break;
      case 1:
        // Asks a kept connection for its RF input. This has to come before steps 2 to 5, because
        // the evaluation may clear ReuseConnection and those steps then send the full setup.
        if (ReuseConnection) Queue("%i;INP:STAT?");
        break;
      case 2: RfPath(p); break;
      case 3: Cell(p); break;
      case 4:
        // The calls pass no argument for the leading "%i" of the commands; Queue has to supply it.
        // The arguments given here belong to the placeholders after it.
        Queue("%i;CONF:NETW:SYST:SID %i", static_cast<int>(p.SID));
        Queue("%i;CONF:NETW:IDEN:NID %i", static_cast<int>(p.NID));
        Queue("%i;CONF:NETW:IDEN:MCC '%i'", static_cast<int>(p.MCC));
        // These two settings are sent for a new connection only, like the network standard and the
        // RF channel in Cell. A kept connection stays as it is.
        if (!ReuseConnection) {
          Queue("%i;CONF:MSS:MCC '%i'", static_cast<int>(p.MCC));
          Queue("%i;CONF:NETW:SYST:PREV %i", p.ProtocolRevision);
        }
        // A forced call does not wait for the phone to register, so the tester is told the
        // identity to call. Step 0 has already checked that the text is digits, which keeps the
        // quotes of this command intact.
        if (Selected(p, kForceCall)) Queue("%i;CONF:MSS:ID '%s'", kav::FieldText(p.UseSubscriberId).c_str());
        Queue("%i;CONF:BSS:PROP:PRT 5");
        break;
      case 5:
        // A kept connection already has its signal on. For a new one the operator is asked to
        // switch on the phone, and *OPC? returns its answer once the tester has finished the
        // action.
        if (!ReuseConnection) {
          cdma::ShowNotice(Text(IDS_SWITCH_ON), kPictureSwitchOn);
          Queue("%i;PROC:SIGN:ACT SON;*OPC?");
        }
        break;
      case 6:
        if (RecordsStairway(p)) {
          // While probes are ignored, the phone gets no acknowledgement and goes on to send
          // further ones at rising power, which forms the stairway. Step 8 switches back to
          // acknowledging, without which the phone could not register.
          Queue("%i;CONF:NETW:APR:MODE IGN");
          Queue("%i;CONF:NETW:APR:NOFF %i", p.AccNominalOffset);
          Queue("%i;CONF:NETW:APR:IOFF %i", p.AccInitialOffset);
          Queue("%i;CONF:NETW:APR:PINC %i", p.AccProbeIncrement);
          Queue("%i;CONF:NETW:APR:PPS %i", p.AccProbesPerSequence);
          Queue("%i;CONF:NETW:APR:SPAT %i", p.AccSequencesPerAttempt);
          // Sets the two counters of the loop in step 7: the readings still to take and the budget
          // for leading "NAN" answers. With the default settings these are 15 times 1 = 15
          // readings and a budget of 8.
          p.AccLoopCount = StairwayReadings(p);
          p.AccNanCounts = p.AccMaximumNanResults;
        }
        break;
      case 7:
        if (RecordsStairway(p)) {
          Queue("%i;READ:SAPP?");
          // Counted down as the query is queued, so the evaluation already sees the lowered
          // number. StairwayReading relies on that when it works out the entry, and it hands the
          // count back for a skipped reading.
          p.AccLoopCount -= 1;
          // The budget falls with each query, before the answer is known. Starting from 8, the
          // first seven "NAN" answers can be skipped; at the eighth the budget is 0 and the answer
          // takes an entry.
          if (p.AccNanCounts > 0) p.AccNanCounts -= 1;
        }
        break;
      case 8:
        if (RecordsStairway(p)) Queue("%i;CONF:NETW:APR:MODE ACKN");
        break;
      case 9: break;  // the call's start time, taken in the evaluation
      case 10:
        if (Selected(p, kForceCall)) {
          // Direction 1 is the call to the mobile, which the tester sets up itself. In the other
          // direction the operator has to dial, so a notice takes the place of a command.
          if (p.CallDirection == 1) {
            if (cdma::IsSpeech(p.CallModeIndex)) cdma::ShowNotice(Text(IDS_ANSWER), kPictureAnswer);
            Queue("%i;PROC:SIGN:ACT CTM;:SIGN:STAT?");
          } else {
            cdma::ShowNotice(Text(IDS_ORIGINATE), kPictureOriginate);
          }
        }
        break;
      case 11:
        if (Selected(p, kForceCall)) Queue("%i;SIGN:STAT?");
        break;
      case 12:
        // A normal call first needs a registered phone. The evaluation repeats this query until
        // the state is "REG" or "CEST".
        if (!Selected(p, kForceCall)) Queue("%i;SIGN:STAT?");
        break;
      case 13: Queue("%i;MSS?"); break;
      case 14:
        if (p.OCNSActive != 0) Queue("%i;CONF:BSS:LEV:OCNS:VAL?");
        break;
      case 15:
        // The powers are read between registration and call setup, while the phone is not yet in a
        // call. A forced call is already up by this step, so it has no such reading.
        if (!Selected(p, kForceCall) && Selected(p, kStandbyPower | kAccessProbePower)) Queue("%i;READ:SAPP?");
        break;
      case 16:
        // A forced call was started in step 10; starting it again here would disturb it.
        if (Selected(p, kForceCall)) break;
        if (p.CallDirection == 1) {
          if (Messaging(p)) {
            Queue("%i;PROC:SIGN:ACT SMES;*OPC?");
          } else {
            if (cdma::IsSpeech(p.CallModeIndex)) cdma::ShowNotice(Text(IDS_ANSWER), kPictureAnswer);
            Queue("%i;PROC:SIGN:ACT CTM;*OPC?");
          }
        } else {
          cdma::ShowNotice(Text(IDS_ORIGINATE), kPictureOriginate);
        }
        break;
      case 17:
        // For messaging nothing is asked, since there is no established call to wait for; the
        // operator decides in the evaluation.
        if (!Selected(p, kForceCall) && !Messaging(p)) Queue("%i;SIGN:STAT?");
        break;
      case 18:
        if (!Messaging(p)) Queue("%i;CINF:SOPT?");
        break;
      case 19:
        if (!Messaging(p)) Queue("%i;CINF:FCH:RC?");
        break;
      case 20:
        // Only a speech call made from the phone has a number that was dialled on it. The same
        // condition stands in the evaluation and in the demo.
        if (cdma::IsSpeech(p.CallModeIndex) && p.CallDirection == 0) Queue("%i;CINF:DNUM?");
        Link->ItemDone = true;
        break;
      default:
        Link->ItemDone = true;  // no step beyond the last
        break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    auto& m = *static_cast<ConnectMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    const bool force = Selected(p, kForceCall);
    switch (Link->StepNumber) {
      case 1:
        // The flag can only go from true to false here. Once cleared, the later steps configure
        // the cell and switch the signal on as for a new connection.
        if (ReuseConnection && !cdma::KeptInputAgrees(p.Connector, answer)) ReuseConnection = false;
        break;
      case 3:
        // Cell did not send a channel or PN offset to a kept connection but asked for them, in
        // this order. They replace the configured values, so the report shows what the tester
        // really used.
        if (ReuseConnection && Split(2)) {
          p.RFChannel = kav::TruncatedUInt32(kav::PartInt(Link->AnswerParts, 0));
          p.PNOffset = kav::TruncatedUInt32(kav::PartInt(Link->AnswerParts, 1));
        }
        break;
      case 7:
        if (RecordsStairway(p) && Split(2)) StairwayReading(p, m);
        break;
      case 8:
        // Marks the stairway as run even if some entries have no value; the valid mark of an entry
        // tells whether it holds a number.
        if (RecordsStairway(p)) m.AccessProbesStairwayExecuted = 1;
        break;
      case 9:
      case 16:
        // True in step 9 for a forced call and in step 16 for a normal one, as these come just
        // before the respective waits. With force set, step 16 gives false == true and leaves the
        // time alone. CallWaitOver measures from this value.
        if ((Link->StepNumber == 9) == force) m.CallStartingTime = kav::GetTickCount();
        break;
      case 10:
        // Waits until the phone rings or the call stands. When the time is over this wait simply
        // ends without a verdict, and step 11 then fails the call through AwaitCall.
        if (force && p.CallDirection == 1 && answer != "ALER" && answer != "CEST" && !CallWaitOver(p, m))
          PollAgain(1000);
        break;
      case 11:
        if (force) AwaitCall(p, m, answer, 1000);
        break;
      case 12:
        // A call that is already established counts as registered too, so the wait does not hang
        // on a phone that is past the "REG" state.
        if (force || answer == "REG" || answer == "CEST") break;
        if (ReuseConnection && registrationPoll_.Over(*Link)) {
          // On a kept connection no notice asks the operator to switch the phone on: the wait ends, the
          // call failed.
          JudgeCall(m, false);
          Link->ItemDone = true;
        } else {
          PollAgain(100);  // the operator, asked to switch the phone on, stops it
        }
        break;
      case 13:
        if (Split(5)) Identity(p, m);
        break;
      case 14:
        if (p.OCNSActive != 0) cdma::KeepOcnsLevel(answer, m.OCNSLevel, m.OCNSMeasured);
        break;
      case 15:
        // Split stands last in the condition, so it runs only where a reading was asked for.
        // Without a query there would be too few parts, and Split would stop the item.
        if (!force && Selected(p, kStandbyPower | kAccessProbePower) && Split(2)) JudgePowers(p, m);
        break;
      case 17:
        if (Messaging(p)) {
          // The notice from step 16 is taken down before the question opens. The operator's answer
          // is the whole verdict of a messaging run, as steps 18 and 19 do nothing for it.
          cdma::HideNotice();
          JudgeCall(m, cdma::AskPassed(ModuleHandle, IDS_SMS_QUESTION));
        } else if (!force) {
          AwaitCall(p, m, answer, 100);
        }
        break;
      case 18:
        if (!Messaging(p) && Split(2)) {
          const std::string option = kav::WithoutQuotes(kav::PartAt(Link->AnswerParts, 1));
          p.ActiveServiceOption = kav::ParseInt(option.c_str());
          // Remembers whether the answer held a number at all, because the parsed option alone
          // cannot tell a missing one from 0. CallVerdict uses it in step 19, so this step has to
          // come first.
          serviceOptionRead_ = kav::ReadNumber(option).has_value();
        }
        break;
      case 19:
        if (!Messaging(p) && Split(2)) CallVerdict(p, m);
        break;
      case 20:
        if (cdma::IsSpeech(p.CallModeIndex) && p.CallDirection == 0) kav::CopyToField(m.DialedNumber, answer);
        break;
      default:
        break;
    }
    return true;
  }

  // Shares the step numbers and most conditions with EvaluateResult, so a change to the order of
  // steps has to be made in both. It takes no part in the waits and never asks for a step to be
  // repeated.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<ConnectParams*>(initset);
    auto& m = *static_cast<ConnectMeas*>(measset);
    const bool force = Selected(p, kForceCall);
    switch (Link->StepNumber) {
      case 9:
      case 16:
        if ((Link->StepNumber == 9) == force) m.CallStartingTime = kav::GetTickCount();
        break;
      case 11:
      case 17:
        // Picks step 11 for a forced call and step 17 for a normal one. These are the steps where
        // a real run takes the notice down once the call stands.
        if ((Link->StepNumber == 11) == force) cdma::HideNotice();
        break;
      case 13:
        m.MSProtocolRevision = 3;
        m.MobileCountryCode = 0;
        kav::CopyToField(m.SubscriberId, "123456789012345");
        Link->MsSubscriberId = "123456789012345";
        // With the serial number hidden, neither the measurement block nor Link receives one, the
        // same as in Identity.
        if (!Selected(p, kHideEsn)) {
          kav::CopyToField(m.SerialNumber, "12345678");
          Link->MsSerialNumber = "12345678";
        }
        m.PowerClass = 25.0;
        break;
      case 14:
        if (p.OCNSActive != 0) {
          m.OCNSLevel = -1.7;
          m.OCNSMeasured = 1;
        }
        break;
      case 15:
        if (force) break;
        DemoPowers(p, m);
        break;
      case 18:
        // A call mode outside the option table leaves ActiveServiceOption as it was.
        if (const cdma::ServiceOption* option = cdma::ServiceOptionAt(p.CallModeIndex))
          p.ActiveServiceOption = option->number;
        break;
      case 19: JudgeCall(m, true); break;
      case 20:
        if (cdma::IsSpeech(p.CallModeIndex) && p.CallDirection == 0) kav::CopyToField(m.DialedNumber, "1234567890");
        break;
      default:
        break;
    }
    return true;
  }

  // Parts 0 and 1 show the settings and the powers, part 2 the verdict. The return value is true
  // for part 2 alone.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const ConnectParams*>(initset);
    const auto& m = *static_cast<const ConnectMeas*>(measset);
    switch (part) {
      case 0: Settings(p, m); return false;
      case 1: PowerLines(p, m, IDS_STANDBY_POWER, IDS_ACCESS_PROBE_POWER); return false;
      case 2: {
        const std::string band = BandText(p.BandClassIndex);
        Link->ShowTestName(ModuleHandle, p.CallDirection == 1 ? IDS_CALL_TO_MOBILE : IDS_CALL_FROM_MOBILE, band.c_str(),
                           nullptr);
        kav::ShowVerdict(*Link, m.CallTestPassed != 0, m.CallTestExecuted);
        Link->ShowSingleLine();
        return true;
      }
      default: return false;
    }
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const ConnectParams*>(initset);
    const auto& m = *static_cast<const ConnectMeas*>(measset);
    const int n = StairwayReadings(p);
    // The test for n > 0 also protects StairwayPage, which divides by the probes per sequence: a
    // positive n means that this count is at least 1.
    if (Selected(p, kStairway) && n > 0 && part >= 0 && part < kStairwayPages) StairwayPage(p, m, n, part);
    // Returns true from the last page on, whether or not that page had anything to draw.
    return part >= kStairwayPages - 1;
  }

private:
  // Splits the newest answer; an answer of fewer than `parts` parts is an error that stops the item.
  bool Split(size_t parts) {
    // Leaves the parts in Link->AnswerParts for the caller. More parts than asked for are
    // accepted. Callers test their own conditions first, since a call without an expected answer
    // would stop the item.
    if (kav::SplitNewestAnswer(*Link) >= parts) return true;
    kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
    return false;
  }

  // Step 0: the group of the band, or the running connection when it is on a group that serves the band.
  void ChooseGroup(const ConnectParams& p) {
    // Starts from a new connection, so the result of the previous run cannot leak into this one.
    // The flag becomes true again only when the tester reports a group that can be kept.
    ReuseConnection = false;
    // The identity goes between quotes into a command: anything but digits would break it open. Checked
    // before the group is taken, so that a refused block leaves the tester's group as it was.
    if (Selected(p, kForceCall) && !cdma::IsDigitText(kav::FieldText(p.UseSubscriberId)))
      return Stop(IDS_BAD_SUBSCRIBER_ID);
    switch (cdma::ChooseSignallingGroup(*Link, p.BandClassIndex)) {
      case cdma::GroupChoice::New: break;
      case cdma::GroupChoice::Reuse: ReuseConnection = true; break;
      case cdma::GroupChoice::WrongState: Stop(IDS_WRONG_STATE); break;
      case cdma::GroupChoice::Mismatch: Stop(IDS_NETWORK_MISMATCH); break;
      case cdma::GroupChoice::Missing: Stop(IDS_OPTION_MISSING); break;
    }
  }

  void RfPath(ConnectParams& p) {
    // Comes before the commands are built, so an attenuation it puts into the block is the one
    // that goes to the tester.
    TakeAttFromTable(p, cdma::BandAt(p.BandClassIndex)->bandClass);
    QueueAll(cdma::RfPathCommands(p.Connector, ReuseConnection, p.AttenuationIn, p.AttenuationOut));
  }

  void Cell(ConnectParams& p) {
    if (!ReuseConnection) Queue("%i;CONF:NETW:STAN %s", cdma::BandAt(p.BandClassIndex)->word);
    // The format gives one decimal: a level of -70 is sent as "-70.0".
    Queue("%i;CONF:BSS:POW:CDMA %3.1f", p.RFLevel);
    Queue("%i;CONF:BSS:CHAN:FFCH %i", static_cast<int>(p.FCH));
    Queue("%i;CONF:BSS:LEV:FFCH %3.1f", p.FCHLevel);
    Queue("%i;CONF:BSS:LEV:FPIC %3.1f", p.PilotLevel);
    Queue("%i;CONF:BSS:LEV:FSYN %3.1f", p.SyncLevel);
    Queue("%i;CONF:BSS:FROF:FFCH %i", static_cast<int>(p.FCHFrameOffset));
    Queue(p.OCNSActive != 0 ? "%i;CONF:BSS:LEV:OCNS:ENAB ON" : "%i;CONF:BSS:LEV:OCNS:ENAB OFF");
    // The offset is kept in kHz, as the report shows it, and multiplied by 1000 for the command:
    // 0.5 is sent as 500.0. Zero switches the offset off explicitly, so one set by an earlier run
    // does not stay active.
    if (p.FrequencyOffset != 0.0) Queue("%i;CONF:IMP:FOFF ON;FOFF %3.1f", p.FrequencyOffset * 1000.0);
    else Queue("%i;CONF:IMP:FOFF OFF");
    if (p.AWGNActive != 0) Queue("%i;CONF:IMP:LEV:AWGN ON;AWGN %3.1f", p.AWGNLevel);
    else Queue("%i;CONF:IMP:LEV:AWGN OFF");
    if (!ReuseConnection) {
      // Stands ahead of the lines that send the channel and PN offset, so a change it makes to the
      // block reaches the tester. A kept connection skips it, because its values come from the
      // tester.
      AskCellInput(p);
      Queue("%i;CONF:BSS:CHAN %i", static_cast<int>(p.RFChannel));
      Queue("%i;CONF:BSS:PROP:PNOF %i", static_cast<int>(p.PNOffset));
      Queue("%i;CONF:BSS:PROP:CLDT 5.0");
    }
    // The members are filled by position, so the order here has to match the declaration of
    // ServiceSettings. The pointers lead into the parameter block, which outlives this local
    // object.
    const cdma::ServiceSettings service{p.CallModeIndex,
                                        p.FrameRate,
                                        {p.RadioConfigType1, p.RadioConfigType2, p.RadioConfigType3, p.RadioConfigType4},
                                        &p.Fch,
                                        {&p.Sch[0], &p.Sch[1]},
                                        {&p.PacketSch[0], &p.PacketSch[1]},
                                        p.BSIP,
                                        p.MSIP};
    QueueAll(cdma::ServiceOptionCommands(service));
    // Queued last so that its answer is the newest one when step 3 is evaluated. The order of the
    // two queries fixes the parts: channel first, PN offset second.
    if (ReuseConnection) Queue("%i;CONF:BSS:CHAN?;PROP:PNOF?");
  }

  // One stairway reading: leading "NAN" readings are skipped while the budget lasts, then every reading takes
  // the next entry.
  void StairwayReading(ConnectParams& p, ConnectMeas& m) {
    // Uses the second part of the answer. This is a reference into Link->AnswerParts, so the
    // answer must not be split again before the function is done with it. Setting bit 0x20 folds
    // an ASCII letter to lower case, so "NAN", "NaN" and "nan" all match.
    const std::string& reading = kav::PartAt(Link->AnswerParts, 1);
    // Only the tester's "NAN" (in any case) says the probe was not seen. Any other answer took a probe's place, so it
    // ends the skipping and takes its entry; without a number in it ("ERR", an empty part, "1e999", an SCPI code)
    // the entry holds no value: it is kept as no number and drawn as none.
    const bool nan = reading.size() == 3 && (reading[0] | 0x20) == 'n' && (reading[1] | 0x20) == 'a' &&
                     (reading[2] | 0x20) == 'n';
    const std::optional<double> value = kav::ReadNumber(reading);
    const bool valid = value.has_value();
    bool skipped = false;
    if (p.AccNanCounts >= 1) {
      // A value of -1 closes the skipping for the rest of the run: step 7 lowers only a positive
      // budget and the test above needs at least 1. A "NAN" later in the stairway therefore takes
      // its entry and keeps the following probes in place.
      if (!nan) p.AccNanCounts = -1;
      else skipped = true;
    }
    if (skipped) {
      // Gives back the count that step 7 took, so a skipped answer does not shorten the stairway.
      // With 15 readings the count goes 15, 14 and back to 15, and the next query aims at entry 0
      // again.
      p.AccLoopCount += 1;
    } else {
      // Step 7 has already lowered the count. With 15 readings the first answer finds 14 left and
      // goes to 15 - 14 - 1 = 0; the last finds 0 left and goes to entry 14.
      const int64_t index = static_cast<int64_t>(StairwayReadings(p)) - p.AccLoopCount - 1;
      if (index >= 0 && index < kStairwayEntries) {
        m.AccessProbesStairway[index] = kav::KeptReading(value);
        m.AccessProbesStairwayValid[index] = valid ? 1 : 0;
      }
    }
    // Runs step 7 again while readings are left, which queues the next query and lowers the count
    // again. At 0 the run moves on to step 8.
    if (p.AccLoopCount > 0) Link->StepResult = StepRepeat;
  }

  bool CallWaitOver(const ConnectParams& p, const ConnectMeas& m) const {
    // Needs CallStartingTime from step 9 or 16 of the same run; a time left from an earlier run
    // would make the wait end too soon.
    return kav::WaitOver(static_cast<double>(m.CallStartingTime), static_cast<double>(p.MaximumTime));
  }

  // Waits for the established call; after "Maximum Time" the call is failed and the item ends.
  void AwaitCall(const ConnectParams& p, ConnectMeas& m, const std::string& answer, int pollMs) {
    // The state is checked before the clock, so a call that is found standing at the very last
    // poll still counts. Success records no verdict here; that is left to CallVerdict in step 19.
    if (answer == "CEST") {
      cdma::HideNotice();
    } else if (!CallWaitOver(p, m)) {
      PollAgain(pollMs);
    } else {
      JudgeCall(m, false);
      Link->ItemDone = true;
    }
  }

  void Identity(const ConnectParams& p, ConnectMeas& m) {
    const kav::StringList& parts = Link->AnswerParts;
    m.MSProtocolRevision = kav::PartInt(parts, 0);
    // The country code arrives in quotes, which have to go before the text can be parsed as a
    // number.
    m.MobileCountryCode = kav::ParseInt(kav::WithoutQuotes(kav::PartAt(parts, 1)).c_str());
    const std::string subscriber = kav::WithoutQuotes(kav::PartAt(parts, 2));
    kav::CopyToField(m.SubscriberId, subscriber);
    // Taken back from the field rather than from the answer, so Link and the measurement block
    // hold the same text, whatever CopyToField kept of it.
    Link->MsSubscriberId = kav::FieldText(m.SubscriberId);
    if (!Selected(p, kHideEsn)) {
      std::string serial = kav::WithoutQuotes(kav::PartAt(parts, 3));
      // The conversion comes before the serial number is stored, so the block and Link both get
      // the converted form.
      if (p.ESNConversion != 0) serial = cdma::Hex2Dec(serial);
      kav::CopyToField(m.SerialNumber, serial);
      Link->MsSerialNumber = kav::FieldText(m.SerialNumber);
    }
    // A power class the tester gave no number for is kept, and shown, as no number: never as a class of 0 dBm,
    // nor as an infinity or an SCPI code written out.
    m.PowerClass = kav::KeptPart(parts, 4);
  }

  void CallVerdict(const ConnectParams& p, ConnectMeas& m) {
    bool passed = true;
    // Kept apart from passed: a value that differs from the configured one fails the call, while a
    // value that could not be read only clears this mark. RecordJudgement gets both.
    bool allRead = true;
    // With the check switched off both marks stay true, and the established call passes whatever
    // service the tester reports.
    if (!Selected(p, kNoServiceCheck)) {
      // The option the tester reports must be the configured one; a number the items do not know passes.
      const int reported = cdma::ServiceOptionIndexOfNumber(p.ActiveServiceOption);
      if (reported >= 0 && reported != cdma::kMessaging && reported != p.CallModeIndex) passed = false;
      // An option the tester did not give reads as 0, which the check passes: the call is not shown as the
      // configured one on that.
      allRead = serviceOptionRead_;
      cdma::RcPair pair{};
      // Call mode 8 is left out of the comparison, as is an option without a configured pair. In
      // those cases the service option alone decides.
      if (p.CallModeIndex != 8 && ConfiguredPair(p, &pair)) {
        const int forward = kav::PartInt(Link->AnswerParts, 0);
        const int reverse = kav::PartInt(Link->AnswerParts, 1);
        // Both directions have to match. With a configured pair of 3 and 3, an answer of 3 and 1
        // fails the call.
        if (forward != pair.forward || reverse != pair.reverse) passed = false;
        allRead = allRead && kav::ReadPart(Link->AnswerParts, 0) && kav::ReadPart(Link->AnswerParts, 1);
      }
    }
    // The operator sees the message only for a real mismatch, not for a value that was merely
    // missing from the answer.
    if (!passed) kav::MessageBox(Text(IDS_WRONG_SERVICE), "Kavro", kav::MB_OK);
    kav::RecordJudgement(*Link, passed, allRead, m.CallTestPassed, m.CallTestExecuted);
  }

  // For verdicts that need no comparison: a wait that ran out, the operator's answer, or the demo.
  void JudgeCall(ConnectMeas& m, bool passed) { Count(m.CallTestPassed, m.CallTestExecuted, passed); }

  std::string BandText(int index) const {
    // The band names have to stand in the string table one after another, in the order of the band
    // table, because the index is added to the first identifier.
    return cdma::BandAt(index) != nullptr ? Text(IDS_BAND_FIRST + index) : Text(IDS_NONE);
  }

  void Settings(const ConnectParams& p, const ConnectMeas& m) {
    const std::string none = Text(IDS_NONE);
    // Shown as text so that one placeholder can take either the level or the word for none. A
    // level that was switched on but never measured counts as none.
    const std::string ocns =
        (p.OCNSActive != 0 && m.OCNSMeasured != 0) ? kav::Format("%3.1f dB", m.OCNSLevel) : none;
    // The format comes from the string table, so the number, order and types of these arguments
    // must match its placeholders. A changed text needs the same placeholders in the same order.
    Link->ShowTestSetHeader(kav::Format(Text(IDS_SETTINGS_LINE).c_str(), static_cast<int>(p.RFChannel),
                                        p.RFLevel, static_cast<int>(p.FCH), p.FCHLevel, p.PilotLevel, p.SyncLevel,
                                        ocns.c_str())
                                .c_str(),
                            true);
    const std::string awgn = p.AWGNActive != 0 ? kav::Format("%3.1f dB", p.AWGNLevel) : none;
    const std::string offset = p.FrequencyOffset != 0.0 ? kav::Format("%3.1f kHz", p.FrequencyOffset) : none;
    Link->ShowTestSetHeader(kav::Format(Text(IDS_NETWORK_LINE).c_str(), static_cast<int>(p.SID),
                                        static_cast<int>(p.NID), static_cast<int>(p.PNOffset),
                                        static_cast<int>(p.FCHFrameOffset), p.AttenuationIn, p.AttenuationOut,
                                        awgn.c_str(), offset.c_str())
                                .c_str(),
                            true);
    ServiceLine(p, m);
    // Without a verdict on the call there may be no identity from this run, so the line is left
    // out.
    if (m.CallTestExecuted != 0)
      Link->ShowTestSetHeader(kav::ReportText(Text(IDS_IDENTITY_LINE).c_str(), kav::FieldText(m.SubscriberId).c_str(),
                                              kav::FieldText(m.SerialNumber).c_str(), m.PowerClass,
                                              m.MSProtocolRevision)
                                  .c_str(),
                              true);
  }

  void ServiceLine(const ConnectParams& p, const ConnectMeas& m) {
    // Indexed by CallModeIndex, so the entries have to stay in the order of modes 0 to 6.
    static const int kNames[] = {IDS_LOOPBACK_2, IDS_LOOPBACK_9, IDS_SPEECH_1, IDS_SPEECH_3,
                                 IDS_SPEECH_17,  IDS_SPEECH_8000, IDS_LOOPBACK_55};
    const int option = p.CallModeIndex;
    if (option < 0 || option > 6) return;  // data and messaging options have no line
    const std::string name = Text(kNames[option]);
    const bool loopback = option == 0 || option == 1 || option == 6;
    // The loopback line has one more placeholder than the service line, for the frame rate. This
    // is why the calls below pass different numbers of arguments.
    const std::string format = Text(loopback ? IDS_LOOPBACK_LINE : IDS_SERVICE_LINE);
    cdma::RcPair pair{};
    std::string line;
    // The four rate texts have to follow one another in the string table; any other rate is shown
    // as none.
    const std::string rate = p.FrameRate >= 0 && p.FrameRate <= 3 ? Text(IDS_FULL_RATE + p.FrameRate)
                                                                  : Text(IDS_NONE);
    if (ConfiguredPair(p, &pair)) {
      line = loopback ? kav::Format(format.c_str(), name.c_str(), pair.forward, pair.reverse, rate.c_str())
                      : kav::Format(format.c_str(), name.c_str(), pair.forward, pair.reverse);
    } else {
      // A radio configuration index from outside its table has no pair to show.
      const std::string none = Text(IDS_NONE);
      // Turns the two radio configuration numbers into text placeholders, so the word for none can
      // stand in their place. Passing text to a "%i" would be undefined.
      const std::string texts = NumbersAsTexts(format, 0, 2);
      line = loopback ? kav::Format(texts.c_str(), name.c_str(), none.c_str(), none.c_str(), rate.c_str())
                      : kav::Format(texts.c_str(), name.c_str(), none.c_str(), none.c_str());
    }
    Link->ShowTestSetHeader(line.c_str(), true);
    if (!loopback && p.CallDirection == 0)
      Link->ShowTestSetHeader(
          kav::Format(Text(IDS_DIALED_NUMBER).c_str(), kav::FieldText(m.DialedNumber).c_str()).c_str(),
          true);
  }

  // Page `page` of the stairway: whole probe sequences of at least 60 bars; an entry of the readings without a
  // value has no bar, those past the readings stand at the axis minimum.
  void StairwayPage(const ConnectParams& p, const ConnectMeas& m, int n, int page) {
    const int perSequence = std::min(p.AccProbesPerSequence, kStairwayEntries);
    // Rounds 60 bars up to whole sequences. With 15 probes, (60 + 14) / 15 = 4 sequences give 60
    // bars; with 25 probes, 84 / 25 = 3 sequences give 75. The cap keeps a page within the
    // stairway's entries.
    const int length = std::min((kMinPageBars + perSequence - 1) / perSequence * perSequence, kStairwayEntries);
    // Rounds up, so a part-filled last page counts: 100 readings at 60 bars a page give 159 / 60 =
    // 2 pages. Pages beyond that draw nothing.
    const int pages = std::min((n + length - 1) / length, kStairwayPages);
    if (page >= pages) return;
    const int start = page * length;
    std::vector<double> values(static_cast<size_t>(length), kStairwayFloor);
    for (int i = 0; i < length; ++i) {
      const int entry = start + i;
      // Only entries below n are read from the block. A part-filled page runs past the readings,
      // and there the fill value stays.
      if (entry < n)
        values[static_cast<size_t>(i)] =
            m.AccessProbesStairwayValid[entry] != 0 ? m.AccessProbesStairway[entry] : kav::kNoNumber;
    }
    graphaxis axis;
    axis.min = kStairwayFloor;
    axis.max = 20.0;
    axis.step = 5.0;
    axis.format = "%3.1f";
    const std::string title = Text(IDS_STAIRWAY_TITLE);
    // The range in the subtitle counts from 1 and stops at the last reading. For 100 readings and
    // 60 bars a page, the second page shows 61 to 100.
    const std::string subtitle =
        kav::Format(Text(IDS_STAIRWAY_SUBTITLE).c_str(), static_cast<int>(p.RFChannel), p.RFLevel,
                    p.AttenuationIn, p.AttenuationOut, start + 1, std::min(start + length, n));
    kav::Rect plot{};
    Link->ShowBarGraphic(plot, 20, &axis, values.data(), length, nullptr, title.c_str(), subtitle.c_str());
  }

  // Set in step 0 when the running connection serves the band; cleared in step 1 when the tester's RF input is
  // not the configured connector. One object serves every occurrence; each run sets it before reading it.
  bool ReuseConnection = false;
  // Limits the wait for registration in step 12 on a kept connection. Step 0 resets it for each
  // run.
  kav::SilentPoll registrationPoll_;
  bool serviceOptionRead_ = false;  // the option of the call came as a number
};

}  // namespace

// The two block types must be those that the methods of myTestItem cast their void pointers to;
// nothing in those casts would notice a different type.
KAV_ITEM_LIBRARY(myTestItem, ConnectParams, ConnectMeas)
