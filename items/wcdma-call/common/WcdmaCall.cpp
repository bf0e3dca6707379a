// The tester dialogue steps and report lines the WCDMA and HSDPA call setups share.
#include "WcdmaCall.h"

#include <cstring>
#include <optional>

#include "WcdmaCell.h"
#include "kav/Format.h"
#include "kav/ItemSteps.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"
#include "kav/Secret.h"
#include "kav/Tick.h"

namespace kav::wcdma {

// Turns the steps of a call setup into tester commands and turns the tester's answers into
// verdicts, retries and report lines. The Queue functions add text to the link's command list,
// addressed to its current secondary address, so CheckCallGroup has to set that address before
// anything is queued. Later steps pass the answers to the Take, Judge and Wait functions, which
// record a result, poll again or move the step number on. The Show functions work from stored
// values and compute the open-loop windows afresh with the formula used for judging.
const char* const kTrafficDataWords[7] = {"ALL0", "ALL1", "ALT", "PR9", "PR11", "PR13", "PR15"};
const char* const kTestModeWords[4] = {"OFF", "ON", "MODE1", "MODE2"};

// Each test takes four steps: 15 to 18 give 0, 19 to 22 give 1, 23 to 26 give 2. Step 21, for
// example, is (21 - 15) / 4 = 1. Steps outside 15 to 26 give -1.
int RegistrationTestOf(int step) { return step >= 15 && step <= 26 ? (step - 15) / 4 : -1; }

// The item may start with no address current or with the signalling group's own; from another
// group it is always refused, first with the mismatch message and then with the one for the
// missing option or the wrong state. `fromOwn` is written before the checks, so it has a value on
// refusal too. The link's address changes only once all checks have passed.
bool CheckCallGroup(SubModuleLink& link, ModuleHandle module, const GroupCheckMessages& messages, const char* option,
                    bool keySent, const std::string& keyPart1, const std::string& keyPart2, bool& fromOwn) {
  const int32_t w = link.SecAddressTable[SecAddrWCDMASig];
  const int32_t current = link.CurrentSecAddress;
  const bool fromNone = current == 0;
  // Without the test for w > 0, a missing group (0) and no current address (0) would compare equal
  // and count as already running there.
  fromOwn = w > 0 && current == w;
  if (!fromNone && !fromOwn) kav::StopItemWithMessage(link, module, messages.mismatch);
  // strstr needs a real string, so absent options are searched as an empty one. A null `option`
  // means that none is required.
  const char* options = link.TesterOptions != nullptr ? link.TesterOptions : "";
  if (w <= 0 || (option != nullptr && std::strstr(options, option) == nullptr)) {
    kav::StopItemWithMessage(link, module, messages.noOption);
    return false;
  }
  if (!fromNone && !fromOwn) {
    kav::StopItemWithMessage(link, module, messages.wrongState);
    return false;
  }
  // The key halves are checked only if they will be sent, so an unused key cannot stop the item.
  if (keySent && (!IsHexKey(keyPart1) || !IsHexKey(keyPart2))) {
    kav::StopItemWithMessage(link, module, messages.badKey);
    return false;
  }
  // From here on Queue addresses its commands to the signalling group.
  link.CurrentSecAddress = w;
  link.ItemDone = false;
  return true;
}

void Queue(SubModuleLink& link, const std::string& command) {
  link.TesterCommands.push_back(kav::Format(command.c_str(), link.CurrentSecAddress));
}

void QueueLoss(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut) {
  const int port = connector == 0 ? 1 : 2;
  Queue(link, kav::Format("%%i;SENS:CORR:LOSS:INP%i %3.1f", port, attenuationIn));
  Queue(link, kav::Format("%%i;SENS:CORR:LOSS:OUTP%i %3.1f", port, attenuationOut));
}

// Index 0 is band 1. An index outside the table gives 0, which BandAlreadySet and QueueBand take
// as no band.
int BandNumber(int32_t bandIndex) { return bandIndex >= 0 && bandIndex < kBandCount ? bandIndex + 1 : 0; }

void QueueConnectorQuery(SubModuleLink& link, bool signallingActive) {
  if (signallingActive) Queue(link, "%i;INP:STAT?");
}

// True only if the cell runs already and the wanted connector is the one it uses. "RF1" matches
// connector 0; any other answer is taken as the second port and matches connector 1.
bool StaysOnConnector(bool signallingActive, const std::string& answer, int32_t connector) {
  return signallingActive && !(answer == "RF1" ? connector != 0 : connector != 1);
}

// A cell that is already running keeps its connector. Otherwise input and output are both switched
// to the same port.
void QueueConnector(SubModuleLink& link, bool signallingActive, int32_t connector) {
  if (signallingActive) return;
  const char* port = connector == 0 ? "RF1" : "RF2";
  Queue(link, kav::Format("%%i;INP:STAT %s", port));
  Queue(link, kav::Format("%%i;OUTP:STAT %s", port));
}

void TakeTableLoss(SubModuleLink& link, uint32_t downlinkChannel, int band, double& attenuationIn,
                   double& attenuationOut) {
  // The lookup is given an int, so a channel number too large for one is looked up as 0 instead of
  // turning negative.
  const int channel = downlinkChannel > INT32_MAX ? 0 : static_cast<int>(downlinkChannel);
  attenuationIn = link.GetCurrentAttIn(channel, link.CurrentSecAddress, band);
  attenuationOut = link.GetCurrentAttOut(channel, link.CurrentSecAddress, band);
}

void QueueLossAndBandQuery(SubModuleLink& link, int32_t connector, double attenuationIn, double attenuationOut) {
  QueueLoss(link, connector, attenuationIn, attenuationOut);
  Queue(link, "%i;CONF:NETW:OBAN?");
}

// Band 1 matches the answer "OB1". Band 0 never matches, but QueueBand sends nothing for it
// either.
bool BandAlreadySet(const std::string& answer, int band) { return band != 0 && answer == kav::Format("OB%i", band); }

void QueueBand(SubModuleLink& link, int band, bool alreadySet) {
  if (!alreadySet && band != 0) Queue(link, kav::Format("%%i;CONF:NETW:OBAN OB%i", band));
}

// A traffic data or test mode value outside its word table is left out, and the tester keeps its
// setting; traffic data 3 sends PR9. The CRC command is always sent, and any nonzero value means
// ON.
void QueueRmcAndTpc(SubModuleLink& link, int32_t trafficData, int32_t testMode, int32_t uplinkCrc, int32_t tpcMode) {
  if (trafficData >= 0 && trafficData <= 6)
    Queue(link, kav::Format("%%i;CONF:BSS:DCH:RMC:SDTC %s", kTrafficDataWords[trafficData]));
  if (testMode >= 0 && testMode <= 3)
    Queue(link, kav::Format("%%i;CONF:BSS:DCH:RMC:TMOD %s", kTestModeWords[testMode]));
  Queue(link, uplinkCrc != 0 ? "%i;CONF:BSS:DCH:RMC:UCRC ON" : "%i;CONF:BSS:DCH:RMC:UCRC OFF");
  QueueTpcMode(link, tpcMode);
}

void QueueChannel(SubModuleLink& link, uint32_t downlinkChannel) {
  Queue(link, kav::Format("%%i;CONF:BSS:CHAN %u CH", downlinkChannel));
}

// The codes are sent in hexadecimal, 255 as #Hff. A null `hsdpaSecondary` leaves out the HSDPA
// command.
void QueueScramblingCodes(SubModuleLink& link, const ScramblingCodes& codes) {
  Queue(link, kav::Format("%%i;CONF:BSS:SCOD:PRIM #H%x", codes.primary));
  Queue(link, kav::Format("%%i;CONF:BSS:SCOD:SEC #H%x", codes.secondary));
  if (codes.hsdpaSecondary != nullptr) Queue(link, kav::Format("%%i;CONF:BSS:HSDP:SSC #H%x", *codes.hsdpaSecondary));
  Queue(link, kav::Format("%%i;CONF:UES:SCOD:SEC #H%x", codes.uplinkSecondary));
}

void QueueLevelAndPowerControl(SubModuleLink& link, const LevelMode& mode) {
  QueueLevelMode(link, mode);
  Queue(link, "%i;CONF:BSS:TPC:PTYP CLOP");
}

// Steps 7, 9 and 11 ask for a value, and the even step after each sets it. Without `network` the
// even steps queue nothing.
void QueueOpenLoopParameterStep(SubModuleLink& link, int step, bool network, const OpenLoopParameters& values) {
  switch (step) {
    case 7: Queue(link, "%i;CONF:UES:PCON:OLPC:INT?"); break;
    case 8:
      if (network) Queue(link, kav::Format("%%i;CONF:UES:PCON:OLPC:INT %3.2f", values.uplinkInterference));
      break;
    case 9: Queue(link, "%i;CONF:UES:PCON:OLPC:CVAL?"); break;
    case 10:
      if (network) Queue(link, kav::Format("%%i;CONF:UES:PCON:OLPC:CVAL %3.2f", values.constantValue));
      break;
    case 11: Queue(link, "%i;CONF:UES:PCON:OLPC:PCP:RPOW?"); break;
    case 12:
      if (network) Queue(link, kav::Format("%%i;CONF:UES:PCON:OLPC:PCP:RPOW %3.2f", values.reportedCpichPower));
      break;
    default: break;
  }
}

// Returns true only if the value still has to be sent. Otherwise it moves the step number on by
// one, past the setting step that follows the query. The comparison is exact, so the slightest
// difference counts as a change.
bool TakeOpenLoopParameter(SubModuleLink& link, double& value, bool takeOver) {
  kav::SplitNewestAnswer(link);
  // A value the cell did not tell ("NAN", a text) is no 0: it never spares the setting, and the block keeps its own
  // value, from which the open-loop windows are computed.
  const std::optional<double> told = kav::ReadPart(link.AnswerParts, 0);
  if (told && *told == value) {
    link.StepNumber += 1;
    return false;
  }
  // Here the block follows the cell, so the setting is skipped even if no number could be read;
  // the stored value then stays as it was.
  if (takeOver) {
    if (told) value = *told;
    link.StepNumber += 1;
    return false;
  }
  return true;
}

// Autoranging needs no level. In manual mode the level is either given or follows the cell: with
// RF -60 and CPICH -3.3 it is -78 + 63.3 + 23 = 8.3, sent as LEV:MAX 8.3.
void QueueLevelMode(SubModuleLink& link, const LevelMode& mode) {
  if (mode.autoranging) {
    Queue(link, "%i;LEV:MODE AUT");
  } else {
    Queue(link, "%i;LEV:MODE MAN");
    // The phone's highest power at this cell, from the CPICH it receives.
    const double level = mode.follows ? -78.0 - (mode.rfLevel + mode.cpichLevel) + 23.0 : mode.manualLevel;
    Queue(link, kav::Format("%%i;LEV:MAX %3.1f", level));
  }
}

void QueueNetworkRequests(SubModuleLink& link, const NetworkRequests& r) {
  Queue(link, kav::Format("%%i;CONF:NETW:IDEN:MCC %u", r.mcc));
  Queue(link, kav::Format("%%i;CONF:NETW:IDEN:MNC %u", r.mnc));
  Queue(link, kav::Format("%%i;CONF:NETW:IDEN:LAC %u", r.lac));
  Queue(link, r.security ? "%i;CONF:NETW:REQ:SEC ON" : "%i;CONF:NETW:REQ:SEC OFF");
  // The key goes out only with authentication on. A caller that sends it should have had
  // CheckCallGroup check both halves, since they are placed between quotes and pass through
  // Queue's second formatting.
  if (r.authentication) {
    Queue(link, "%i;CONF:NETW:REQ:AUTH ON");
    // Marked so that no log or list shows them.
    const std::string first = kav::MarkSecret(r.keyPart1);
    const std::string second = kav::MarkSecret(r.keyPart2);
    Queue(link, kav::Format("%%i;CONF:NETW:REQ:SKEY '%s','%s'", first.c_str(), second.c_str()));
  } else {
    Queue(link, "%i;CONF:NETW:REQ:AUTH OFF");
  }
  Queue(link, kav::Format("%%i;CONF:NETW:REQ:TTIM %u", r.t3212));
}

// Without `network` just the PICH and AICH levels are left out; the others are sent either way.
void QueueCellLevels(SubModuleLink& link, const CellLevels& levels, bool network) {
  Queue(link, "%i;CONF:BSS:LREF OPOW");
  Queue(link, kav::Format("%%i;CONF:BSS:OPOW %3.2f", levels.rf));
  Queue(link, kav::Format("%%i;CONF:BSS:PHYS:LEV:CPIC:PRIM %3.2f", levels.cpich));
  Queue(link, kav::Format("%%i;CONF:BSS:PHYS:LEV:SCH:PRIM %3.2f", levels.psch));
  Queue(link, kav::Format("%%i;CONF:BSS:PHYS:LEV:SCH:SEC %3.2f", levels.ssch));
  Queue(link, kav::Format("%%i;CONF:BSS:PHYS:LEV:CCPC:PRIM %3.2f", levels.pccpch));
  Queue(link, kav::Format("%%i;CONF:BSS:PHYS:LEV:CCPC:SEC %3.2f", levels.sccpch));
  if (network) {
    Queue(link, kav::Format("%%i;CONF:BSS:PHYS:LEV:PICH %3.2f", levels.pich));
    Queue(link, kav::Format("%%i;CONF:BSS:PHYS:LEV:AICH %3.2f", levels.aich));
  }
  Queue(link, kav::Format("%%i;CONF:BSS:PHYS:LEV:DPDC %3.2f", levels.dpdch));
}

// The result counts from 1, while QueueTpcMode counts from 0: ALG2 reads as 3 here but is sent for
// mode 2 there. Do not pass one to the other unshifted. Whatever is neither ALG2 nor size 2 gives
// 1.
int32_t TpcModeOf(const StringList& parts) {
  return kav::PartAt(parts, 0) == "ALG2" ? 3 : kav::PartAt(parts, 1) == "2" ? 2 : 1;
}

// Modes 0 and 1 are both ALG1 and differ in SSIZ, 1 or 2. Mode 2 sends no SSIZ, and other values
// send nothing.
void QueueTpcMode(SubModuleLink& link, int32_t mode) {
  switch (mode) {
    case 0:
    case 1:
      Queue(link, "%i;CONF:BSS:TPC:MODE ALG1");
      Queue(link, mode == 0 ? "%i;CONF:BSS:TPC:SSIZ 1" : "%i;CONF:BSS:TPC:SSIZ 2");
      break;
    case 2:
      Queue(link, "%i;CONF:BSS:TPC:MODE ALG2");
      break;
    default:
      break;
  }
}

// ACK NEG stays in force during the registration tests until QueueRegistrationEnd sends ACK POS.
// The other three settings are not put back there.
void QueueRegistrationPreamble(SubModuleLink& link) {
  Queue(link, "%i;CONF:NETW:RAC:PRE:MCYC MAX");
  Queue(link, "%i;CONF:NETW:RAC:PRE:SSIZ MIN");
  Queue(link, "%i;CONF:NETW:RAC:PRE:MRET MAX");
  Queue(link, "%i;CONF:NETW:RAC:PRE:ACK NEG");
}

// The phases run in order: set the cell power, start the measurement, ask for its state, fetch the
// result. They are four, as many as the steps RegistrationTestOf counts for each test. Only the
// first sets a delay, so that the new power can settle before the measurement starts.
void QueueRegistrationTest(SubModuleLink& link, double bsPower, int phase, int settleMs) {
  switch (phase) {
    case 0:
      Queue(link, kav::Format("%%i;CONF:BSS:OPOW %3.2f;*OPC?", bsPower));
      link.StepDelay = settleMs;
      break;
    case 1:
      Queue(link, "%i;INIT:OLP");
      break;
    case 2:
      Queue(link, "%i;FETC:OLP:STAT?");
      break;
    default:
      Queue(link, "%i;FETC:OLP?");
      break;
  }
}

// The tests changed the cell power, so it goes back to the RF level before preambles are
// acknowledged again. *OPC? stands last, so its answer covers both.
void QueueRegistrationEnd(SubModuleLink& link, double rfLevel) {
  Queue(link, kav::Format("%%i;CONF:BSS:OPOW %3.2f", rfLevel));
  Queue(link, "%i;CONF:NETW:RAC:PRE:ACK POS;*OPC?");
}

// The window is symmetric: an expected -20 dBm with a tolerance of 9 gives -29 to -11. Mind the
// order of the arguments, which the compiler cannot check among doubles: here `cpichLevel` comes
// before `ior`, in OpenLoopExpectation after it.
OpenLoopWindow OpenLoopWindowAt(double reportedCpichPower, double uplinkInterference, double constantValue,
                                double cpichLevel, double tolerance, double ior) {
  const double expected =
      OpenLoopExpectation(reportedCpichPower, uplinkInterference, constantValue, ior, cpichLevel).expected;
  return {expected - tolerance, expected + tolerance};
}

// Needs no tester answer: the value is drawn from the window itself and a pass is recorded.
void DemoOpenLoop(SubModuleLink& link, const OpenLoopWindow& w, double& value, uint8_t& passed, uint8_t& executed) {
  value = link.Randomize(w.lower, w.upper);
  kav::RecordVerdict(link, true, passed, executed);
}

void ShowOpenLoopResult(SubModuleLink& link, ModuleHandle module, int name, const std::string& condition,
                        const OpenLoopWindow& w, double value, uint8_t passed, uint8_t executed) {
  link.ShowTestName(module, name, condition.c_str(), nullptr);
  kav::ShowNumberInRange(link, w.lower, w.upper, value, "dBm", passed != 0 ? 1 : 0, executed);
}

// The notice is passed by address and the string ends with this function, so the receiver must not
// keep the pointer.
void QueueSwitchOn(SubModuleLink& link, ModuleHandle module, int text) {
  Queue(link, "%i;PROC:SIGN:ACT SON;*OPC?");
  const std::string notice = kav::LoadString(module, text);
  // The picture of the switched-on phone.
  kav::SendToMainWindow(kav::UM_SHOW_NOTICE, reinterpret_cast<kav::WPARAM>(&notice), 1);
}

// Either answer counts as registered and takes the notice down. Any other answer polls again, with
// no time limit here; a caller that needs one has SilentWaitFailed in CallSetupItem.
bool TakeRegistration(SubModuleLink& link, const std::string& answer) {
  if (answer == "REG" || answer == "CEST") {
    kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
    return true;
  }
  kav::PollAgain(link, kPollMs);
  return false;
}

// Step 30 also notes the time from which ImeiPending measures its retries, so it has to run before
// that check. Step 31 queues nothing if no IMEI is requested.
void QueueIdentityQuery(SubModuleLink& link, int step, bool imeiRequest, uint32_t& identityTick) {
  switch (step) {
    case 29:
      Queue(link, "%i;SIGN:RITY?");
      break;
    case 30:
      Queue(link, "%i;SIGN:RID?");
      identityTick = kav::GetTickCount();
      break;
    case 31:
      if (imeiRequest) Queue(link, "%i;SENSE:SIGN:IMEI?");
      break;
    default:
      break;
  }
}

void SetSubscriberId(SubModuleLink& link, const std::string& type, const std::string& id) {
  link.MsSubscriberId = type + "-" + id;
}

// Polls again while the answer contains NAN and the retry time is not over. After that it returns
// false even for a NAN, so false does not prove that an IMEI arrived. The unsigned difference
// survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool ImeiPending(SubModuleLink& link, const std::string& answer, uint32_t identityTick) {
  if (answer.find("NAN") == std::string::npos || kav::GetTickCount() - identityTick >= kImeiRetryMs) return false;
  kav::PollAgain(link, kPollMs);
  return true;
}

// The state is compared before the time, so a call that reaches it still passes when the answer is
// read after the limit. With neither reached, no verdict is recorded and the query is repeated.
void WaitForCallState(SubModuleLink& link, const std::string& answer, const char* state, uint32_t startTick,
                      uint32_t maximumTime, uint8_t& passedByte, uint8_t& executedByte) {
  if (answer == state) {
    kav::RecordVerdict(link, true, passedByte, executedByte);
    kav::SendToMainWindow(kav::UM_HIDE_NOTICE);
  } else if (kav::WaitOver(static_cast<double>(startTick), static_cast<double>(maximumTime))) {
    kav::RecordVerdict(link, false, passedByte, executedByte);
  } else {
    kav::PollAgain(link, kPollMs);
  }
}

void JudgeOpenLoop(SubModuleLink& link, ModuleHandle module, int tooFew, const OpenLoopWindow& w, bool keepOnNan,
                   double& value, uint8_t& passed, uint8_t& executed) {
  // With fewer than two parts the item stops with a message, and the value and both result bytes
  // stay untouched.
  if (kav::SplitNewestAnswer(link) < 2) {
    kav::StopItemWithMessage(link, module, tooFew);
    return;
  }
  const bool nan = kav::PartIsNan(link.AnswerParts, 0);
  const std::optional<double> told = kav::ReadPart(link.AnswerParts, 0);
  // The tester's "NAN" is invalid; any other value without a reading is judged as the number it reads as (a text
  // 0, "1e999" +inf), so it fails outside the window and is invalid within it.
  if (nan)
    kav::JudgeReading(link, std::nullopt, kav::LimitTest::Range, w.lower, w.upper, passed, executed);
  else
    kav::JudgePart(link, link.AnswerParts, 0, kav::LimitTest::Range, w.lower, w.upper, passed, executed);
  // Only a NAN together with `keepOnNan` leaves the earlier value in place; otherwise it is
  // overwritten, also after a failed verdict.
  if (!nan || !keepOnNan) value = kav::KeptReading(told);
}

std::string CutLine(std::string text) {
  if (text.size() > kReportLineMax) text.resize(kReportLineMax);
  return text;
}

void ShowCellHeader(SubModuleLink& link, ModuleHandle module, const CellReport& r) {
  const auto text = [module](int id) { return kav::LoadString(module, id); };
  const auto header = [&link](const std::string& line) { link.ShowTestSetHeader(line.c_str(), true); };
  header(ReportLine(text(kCellLineText), BandNumeral(r.bandIndex), static_cast<int>(r.downlinkChannel),
                    static_cast<int>(r.uplinkChannel), r.rfLevel, r.attenuationIn, r.attenuationOut));
  header(ReportLine(text(kLevelsLineText), r.cpich, r.psch, r.ssch, r.pccpch, r.sccpch));
  header(ReportLine(text(kCodesLineText), r.pich, r.aich, static_cast<int>(r.dpchCode), r.dpdch, r.dpcchDpdchOffset));
  std::string connection, detail, crc;
  // The network line is printed even without a connection, with its three texts empty. For an RMC
  // the CRC text appears only beside a valid test mode.
  if (r.connection != 0) {
    connection = text(r.connection);
    if (r.rmcDetail) {
      if (r.rmcTestMode >= 0 && r.rmcTestMode <= 3) {
        detail = text(kTestModeText[r.rmcTestMode]);
        if (r.uplinkCrc != 0) crc = text(kUplinkCrcText);
      }
    } else if (r.detail != 0) {
      detail = text(r.detail);
    }
  }
  header(ReportLine(text(kNetworkLineText), static_cast<int>(r.mcc), static_cast<int>(r.mnc), static_cast<int>(r.lac),
                    connection.c_str(), detail.c_str(), crc.c_str()));
}

// The registration results need the enable bit and a network part that was not skipped; the
// heading also needs at least one of the four test bits. A selection of 0x15 prints the heading
// and the results of tests 1 and 3.
void ShowOpenLoopReport(SubModuleLink& link, ModuleHandle module, const OpenLoopReport& r) {
  const bool shown = !r.networkSkipped && (r.selected & kOpenLoopEnabled) != 0;
  const bool heading = shown && (r.selected & 0xF) != 0;
  if (heading)
    link.ShowTestSetHeader(ReportLine(kav::LoadString(module, kOpenLoopLineText), r.reportedCpichPower,
                                      r.uplinkInterference, r.constantValue)
                               .c_str(),
                           true);
  // Each window is computed at the test's own Ior, so the limits differ from line to line.
  const auto result = [&](int name, double ior, double value, uint8_t passed, uint8_t executed) {
    ShowOpenLoopResult(link, module, name, ReportLine("@ %3.2f dBm", ior),
                       OpenLoopWindowAt(r.reportedCpichPower, r.uplinkInterference, r.constantValue, r.cpichLevel,
                                        r.tolerance, ior),
                       value, passed, executed);
  };
  for (int n = 0; n < 3; ++n)
    if (shown && (r.selected & kRegistrationTest[n]) != 0)
      result(kOpenLoopText[n], r.bsPower[n], r.registration[n].Value, r.registration[n].Passed,
             r.registration[n].Executed);
  // The call test does not depend on the network part: with that skipped and 0x18 selected, its
  // result appears without heading or closing line.
  if ((r.selected & (kOpenLoopEnabled | kOpenLoopCallTest)) == (kOpenLoopEnabled | kOpenLoopCallTest))
    result(kOpenLoopCallText, r.rfLevel, r.callValue, r.callPassed, r.callExecuted);
  if (heading) link.ShowSingleLine();
}

}  // namespace kav::wcdma
