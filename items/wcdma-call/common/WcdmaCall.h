// The steps of the tester dialogue that the WCDMA and HSDPA call setups share: losses, level mode, network requests, cell levels, TPC mode, registration, identities, the call wait, open-loop tests and their report lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "OpenLoopBlocks.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::wcdma {

// Tester words by "Traffic Data" (0 to 6) and "RMC Test Mode" (0 to 3).
extern const char* const kTrafficDataWords[7];
extern const char* const kTestModeWords[4];

// Steps 15 to 26 run the three registration tests, four steps each: the test of `step`, -1 outside.
int RegistrationTestOf(int step);

// The messages of the step-0 check, as ids of the caller's string table.
struct GroupCheckMessages {
  int mismatch, noOption, wrongState, badKey;
};
// Step 0: the item starts from no function group or from the WCDMA signalling group (of a tester
// whose options name `option`, where given). A mismatch is shown, then its reason, and the item
// stops; so it does when a key that will be sent (`keySent`) is no 16-digit hexadecimal number,
// since it would go inside a quoted command. The result: whether the item goes on, then on the
// signalling group; `fromOwn` tells whether it ran there already.
bool CheckCallGroup(SubModuleLink& link, ModuleHandle module, const GroupCheckMessages& messages, const char* option,
                    bool keySent, const std::string& keyPart1, const std::string& keyPart2, bool& fromOwn);

// Queues a command whose "%i" takes the tester's current address.
void Queue(SubModuleLink& link, const std::string& command);

// The path losses of the connector (0 RF1, other RF2).
void QueueLoss(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut);

// ---------------------------------------------------------------- cell setup (steps 1 to 13)

// The band number of the tester's band word and of the path-loss lookup (1 to 9), 0 outside I to IX.
int BandNumber(int32_t bandIndex);

// Step 1: a cell found running is asked which connector it uses; the answer keeps it running only
// at the item's own. The result: still running.
void QueueConnectorQuery(SubModuleLink& link, bool signallingActive);
bool StaysOnConnector(bool signallingActive, const std::string& answer, int32_t connector);

// Step 2: the connector of a cell that was not running, and the table's losses at the downlink
// channel where the losses come from the table.
void QueueConnector(SubModuleLink& link, bool signallingActive, int32_t connector);
void TakeTableLoss(SubModuleLink& link, uint32_t downlinkChannel, int band, double& attenuationIn,
                   double& attenuationOut);
// Step 2 ends with the losses and asks for the tester's band; its answer tells whether step 3 sends the band.
void QueueLossAndBandQuery(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut);
bool BandAlreadySet(const std::string& answer, int band);
void QueueBand(SubModuleLink& link, int band, bool alreadySet);

// Step 3 ends with the RMC's traffic data, test mode and uplink CRC and the TPC mode; an index
// outside its list (an edited file) sends nothing of its kind.
void QueueRmcAndTpc(SubModuleLink& link, int32_t trafficData, int32_t testMode, int32_t uplinkCrc, int32_t tpcMode);

// Step 5: the downlink channel, then the scrambling codes where the network is set up; the HSDPA
// secondary code (where given) comes before the uplink's.
struct ScramblingCodes {
  uint32_t primary, secondary;
  const uint32_t* hsdpaSecondary;
  uint32_t uplinkSecondary;
};
void QueueChannel(SubModuleLink& link, uint32_t downlinkChannel);
void QueueScramblingCodes(SubModuleLink& link, const ScramblingCodes& codes);

// The level mode of the tester's input: autoranging, or a manual maximum that follows the cell's
// CPICH power when `follows` is set.
struct LevelMode {
  bool autoranging;
  bool follows;
  double manualLevel, rfLevel, cpichLevel;
};
void QueueLevelMode(SubModuleLink& link, const LevelMode& mode);
// Step 6: the level mode, then closed-loop power control.
void QueueLevelAndPowerControl(SubModuleLink& link, const LevelMode& mode);

// Steps 7 to 12 ask for the open-loop parameters the tester holds and set, each after its question,
// the block's where the network is set up.
struct OpenLoopParameters {
  double uplinkInterference, constantValue, reportedCpichPower;
};
void QueueOpenLoopParameterStep(SubModuleLink& link, int step, bool network, const OpenLoopParameters& values);
// Steps 7, 9, 11: the tester's value equal to the block's skips the setting step; where `takeOver`
// the tester's value replaces the block's and the setting step is skipped as well. An answer that
// holds no number ("NAN", a text, nothing) is never equal and never taken over (with `takeOver` the
// step is skipped all the same). The result: the setting step follows.
bool TakeOpenLoopParameter(SubModuleLink& link, double& value, bool takeOver);

// The network's identity and requests up to the periodic update timer; the key halves were
// checked at step 0 (16 hexadecimal digits each).
struct NetworkRequests {
  uint32_t mcc, mnc, lac;
  bool security, authentication;
  const char* keyPart1;
  const char* keyPart2;
  uint32_t t3212;
};
void QueueNetworkRequests(SubModuleLink& link, const NetworkRequests& r);

// The cell's output power and downlink levels; PICH and AICH only with the network set up.
struct CellLevels {
  double rf, cpich, psch, ssch, pccpch, sccpch, pich, aich, dpdch;
};
void QueueCellLevels(SubModuleLink& link, const CellLevels& levels, bool network);

// "TPC Algorithm Mode": 0 and 1 algorithm 1 with step size 1 or 2 dB, 2 algorithm 2, other nothing.
void QueueTpcMode(SubModuleLink& link, int32_t mode);
// The tester's TPC mode from the parts of its answer to "CONF:BSS:TPC:MODE?;SSIZ?", as the measurement
// items keep it: 3 algorithm 2, 2 algorithm 1 with 2 dB steps, else 1.
int32_t TpcModeOf(const StringList& parts);

// Step 13: the RACH preamble settings under which the registration tests measure.
void QueueRegistrationPreamble(SubModuleLink& link);
// Steps 15 to 26: `phase` 0 to 3 of a registration test at cell power `bsPower`; the first settles `settleMs`.
void QueueRegistrationTest(SubModuleLink& link, double bsPower, int phase, int settleMs);
// Step 27: the cell back at its own power, the preamble acknowledged again.
void QueueRegistrationEnd(SubModuleLink& link, double rfLevel);

// The open-loop window at cell power `ior`: the phone's expected power ± the tolerance.
struct OpenLoopWindow {
  double lower, upper;
};
OpenLoopWindow OpenLoopWindowAt(double reportedCpichPower, double uplinkInterference, double constantValue,
                                double cpichLevel, double tolerance, double ior);

// Demo: a passed open-loop result inside the window.
void DemoOpenLoop(SubModuleLink& link, const OpenLoopWindow& w, double& value, uint8_t& passed, uint8_t& executed);

// The report line of one open-loop result, named by string `name` of `module`; `condition` gives the
// cell power ("@ ... dBm") as the caller's report cuts its texts.
void ShowOpenLoopResult(SubModuleLink& link, ModuleHandle module, int name, const std::string& condition,
                        const OpenLoopWindow& w, double value, uint8_t passed, uint8_t executed);

// ---------------------------------------------------------------- waits and verdicts

// How often a step that waits on the tester asks again.
constexpr int kPollMs = 100;

// Step 14: the cell's signalling goes on, and the operator is asked to switch the phone on.
void QueueSwitchOn(SubModuleLink& link, ModuleHandle module, int text);

// Step 28: the phone registered (or already in a call) takes the switch-on notice away; any other
// state is asked again. The result: registered.
bool TakeRegistration(SubModuleLink& link, const std::string& answer);

// Steps 29 to 31 ask for the subscriber type, the identity and, where requested, the IMEI; the
// identity query starts the time in which an unread IMEI is asked again.
void QueueIdentityQuery(SubModuleLink& link, int step, bool imeiRequest, uint32_t& identityTick);

// The link's subscriber id, as the report header shows it.
void SetSubscriberId(SubModuleLink& link, const std::string& type, const std::string& id);

// Steps 29 and 30: the type, then the identity, from the tester's answer or the demo's.
template <size_t T, size_t I>
void TakeIdentity(SubModuleLink& link, int step, const std::string& answer, char (&type)[T], char (&id)[I]) {
  if (step == 29) kav::CopyToField(type, kav::WithoutQuotes(answer));
  if (step == 30) {
    kav::CopyToField(id, kav::WithoutQuotes(answer));
    SetSubscriberId(link, kav::FieldText(type), kav::FieldText(id));
  }
}
template <size_t T, size_t I>
void DemoIdentity(SubModuleLink& link, int step, char (&type)[T], char (&id)[I]) {
  if (step == 29) kav::CopyToField(type, "IMSI");
  if (step == 30) {
    kav::CopyToField(id, "12345678");
    SetSubscriberId(link, kav::FieldText(type), kav::FieldText(id));
  }
}

// Step 31: the tester answers "NAN" until it has read the IMEI; it is asked again up to this long
// after the identity query. The result: asked again.
constexpr uint32_t kImeiRetryMs = 7000;
bool ImeiPending(SubModuleLink& link, const std::string& answer, uint32_t identityTick);

// Without the IMEI request the serial number of an earlier item stays for the report header.
template <size_t N>
void NoImei(SubModuleLink& link, char (&serial)[N]) {
  kav::CopyToField(serial, "NAN");
  if (link.MsSerialNumber.empty()) link.MsSerialNumber = "NAN";
}

// Step 35: the call state `state` passes the call test; past "Maximum Time" (s) from `startTick` it
// fails; before, the state is asked again.
void WaitForCallState(SubModuleLink& link, const std::string& answer, const char* state, uint32_t startTick,
                      uint32_t maximumTime, uint8_t& passedByte, uint8_t& executedByte);

// An open-loop answer judged against the window; fewer than two values stop the item with message
// `tooFew`. A "NAN" answer is invalid; another answer that holds no number is judged as 0, so that it
// fails outside a window around 0 and is invalid within one, and is stored as no number. `keepOnNan`: a "NAN"
// answer leaves the stored value as it was.
void JudgeOpenLoop(SubModuleLink& link, ModuleHandle module, int tooFew, const OpenLoopWindow& w, bool keepOnNan,
                   double& value, uint8_t& passed, uint8_t& executed);

// ---------------------------------------------------------------- report

// The longest report line the call setups format (the rest is cut).
constexpr size_t kReportLineMax = 254;
std::string CutLine(std::string text);
template <class... Args>
std::string ReportLine(const std::string& format, Args... args) {
  return CutLine(kav::Format(format.c_str(), args...));
}

// The ids the call setups' string tables give the report texts this code formats; each library
// checks its own against them at compile time.
constexpr int kCellLineText = 30, kLevelsLineText = 31, kNetworkLineText = 32, kCodesLineText = 33;
constexpr int kTestModeText[4] = {48, 49, 50, 51};
constexpr int kUplinkCrcText = 60;
constexpr int kOpenLoopCallText = 76;
constexpr int kOpenLoopText[3] = {77, 78, 79};
constexpr int kOpenLoopLineText = 80;

// Checks, where a call setup's string ids are defined, that its table gives these texts the ids above.
#define KAV_WCDMA_CALL_SETUP_REPORT_TEXTS() \
  static_assert(IDS_CELL_LINE == kav::wcdma::kCellLineText && IDS_LEVELS_LINE == kav::wcdma::kLevelsLineText &&            \
                IDS_NETWORK_LINE == kav::wcdma::kNetworkLineText && IDS_CODES_LINE == kav::wcdma::kCodesLineText);         \
  static_assert(IDS_TEST_MODE_OFF == kav::wcdma::kTestModeText[0] && IDS_TEST_MODE_ON == kav::wcdma::kTestModeText[1] &&   \
                IDS_TEST_LOOP_1 == kav::wcdma::kTestModeText[2] && IDS_TEST_LOOP_2 == kav::wcdma::kTestModeText[3] &&      \
                IDS_UPLINK_CRC_NOTE == kav::wcdma::kUplinkCrcText);                                                        \
  static_assert(IDS_OPEN_LOOP_1 == kav::wcdma::kOpenLoopText[0] && IDS_OPEN_LOOP_2 == kav::wcdma::kOpenLoopText[1] &&      \
                IDS_OPEN_LOOP_3 == kav::wcdma::kOpenLoopText[2] && IDS_OPEN_LOOP_CALL == kav::wcdma::kOpenLoopCallText &&  \
                IDS_OPEN_LOOP_LINE == kav::wcdma::kOpenLoopLineText)

// The cell's four header lines. `connection` names the call type (0: none); the RMC test mode and
// the uplink CRC follow it where `rmcDetail` is set, else the text `detail` (0: none).
struct CellReport {
  int32_t bandIndex;
  uint32_t downlinkChannel, uplinkChannel;
  double rfLevel, attenuationIn, attenuationOut;
  double cpich, psch, ssch, pccpch, sccpch, pich, aich;
  uint32_t dpchCode;
  double dpdch, dpcchDpdchOffset;
  uint32_t mcc, mnc, lac;
  int connection;
  bool rmcDetail;
  int32_t rmcTestMode, uplinkCrc;
  int detail;
};
void ShowCellHeader(SubModuleLink& link, ModuleHandle module, const CellReport& r);

// The open-loop part of the report: the parameters' heading and the registration tests that were
// selected (none with the network skipped), and the call test, each against its window.
struct OpenLoopReport {
  bool networkSkipped;
  uint32_t selected;
  double reportedCpichPower, uplinkInterference, constantValue, cpichLevel, tolerance, rfLevel;
  const double* bsPower;                 // 3
  const OpenLoopResult* registration;  // 3
  double callValue;
  uint8_t callPassed, callExecuted;
};
void ShowOpenLoopReport(SubModuleLink& link, ModuleHandle module, const OpenLoopReport& r);

}  // namespace kav::wcdma
