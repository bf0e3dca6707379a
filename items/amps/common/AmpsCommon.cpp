// The AMPS measurement items' voice-channel preparation, filter lists, judging and notices.
#include "AmpsCommon.h"

#include <cmath>

#include "Amps.ids.h"
#include "TdmaCall.h"
#include "kav/Format.h"

namespace kav::amps {

namespace {

// Prepares the voice channel for a measurement item and gives the items shared helpers for
// filters, judging, notices and generator commands. For each step PrepareExecute queues the tester
// commands and PrepareEvaluate then reads the newest answer, both working on the step number in
// the link. They return true while the step belongs to the preparation and false afterwards, which
// leaves later steps to the caller. The connector found in step 1 must be kept by the caller, as
// step 9 needs it.
constexpr int kPollMs = 100;
constexpr int32_t kBandPasses = 18;
constexpr int32_t kWeightings = 3;
const char* const kWeightingTokens[kWeightings] = {"OFF", "CCI", "CME"};

int32_t AmpsAddress(const SubModuleLink& link) { return link.SecAddressTable[SecAddrAMPSSig]; }

// Called on a query step: from step 3 the number becomes 4, so the usual advance lands on 5 and
// the set command is left out.
void SkipNextStep(SubModuleLink& link) { link.StepNumber += 1; }

}  // namespace

// Channel, MAC and SCC each take a query step followed by a set step, which is skipped if the
// tester already has the wanted value.
bool PrepareExecute(SubModuleLink& link, ModuleHandle module, const VoiceChannel& voice, int32_t connector) {
  switch (link.StepNumber) {
    case 0:
      // 0 is no group chosen yet and -1 a group the tester lacks: neither is an AMPS call, even when equal.
      if (link.CurrentSecAddress <= 0 || link.CurrentSecAddress != AmpsAddress(link)) {
        StopItemWithMessage(link, module, IDS_WRONG_GROUP);
        // Returns true although the item stops, because the step was handled here; ItemDone is
        // left as the stop set it.
        return true;
      }
      break;
    case 1: Queue(link, "%i;INP:STAT?"); break;
    case 2: Queue(link, "%i;SIGN:STAT?"); break;
    case 3: Queue(link, "%i;PROC:SIGN:CHAN?"); break;
    case 4: Queue(link, "%i;PROC:SIGN:CHAN %i", static_cast<int>(voice.channel)); break;
    case 5: Queue(link, "%i;PROC:SIGN:MAC?"); break;
    case 6: Queue(link, "%i;PROC:SIGN:MAC %i", static_cast<int>(voice.vmac)); break;
    case 7: Queue(link, "%i;PROC:SIGN:SAT:SCC?"); break;
    case 8: Queue(link, "%i;PROC:SIGN:SAT:SCC %i", static_cast<int>(voice.scc)); break;
    case 9:
      // Level and losses are sent without asking first, and the losses go only to the connector in
      // use.
      Queue(link, "%i;PROC:BSS:LEV %3.1f", voice.level);
      if (connector == 0) {
        Queue(link, "%i;SENS:CORR:LOSS:INP1 %3.1f", voice.attenuationIn);
        Queue(link, "%i;SENS:CORR:LOSS:OUTP1 %3.1f", voice.attenuationOut);
      } else {
        Queue(link, "%i;SENS:CORR:LOSS:INP2 %3.1f", voice.attenuationIn);
        Queue(link, "%i;SENS:CORR:LOSS:OUTP2 %3.1f", voice.attenuationOut);
      }
      break;
    default: return false;
  }
  link.ItemDone = false;
  return true;
}

// Steps without a case, such as the set steps, need no judging but still count as handled.
bool PrepareEvaluate(SubModuleLink& link, ModuleHandle module, const VoiceChannel& voice, int32_t& connector) {
  if (link.StepNumber > kLastPreparationStep) return false;
  const std::string answer = NewestAnswer(link);
  switch (link.StepNumber) {
    // Any answer other than RF1, an empty one included, selects the second connector.
    case 1: connector = answer == "RF1" ? 0 : 1; break;
    case 2:
      // Only an established call, CEST, lets the item go on.
      if (answer != "CEST") StopItemWithMessage(link, module, IDS_NOT_IN_CALL);
      break;
    case 3:
      // The tester reports the channel with decimals (333.0): cut toward zero.
      if (tdma::ChannelMatches(answer, voice.channel)) SkipNextStep(link);
      break;
    case 5:
      if (tdma::ReadBackInt(answer) == voice.vmac) SkipNextStep(link);
      break;
    case 7:
      if (tdma::ReadBackInt(answer) == voice.scc) SkipNextStep(link);
      break;
    default: break;
  }
  return true;
}

// No tester answers in a demo, so step 1 fixes the connector to 1, the value for the second one.
bool PrepareDemo(SubModuleLink& link, int32_t& connector) {
  if (link.StepNumber > kLastPreparationStep) return false;
  if (link.StepNumber == 1) connector = 1;
  return true;
}

// Index 0 gives BP01 and 17 gives BP18; an index outside the list gives an empty string.
std::string BandPassToken(int32_t index) {
  if (index < 0 || index >= kBandPasses) return {};
  return Format("BP%02i", static_cast<int>(index) + 1);
}

std::string WeightingToken(int32_t index) {
  if (index < 0 || index >= kWeightings) return {};
  return kWeightingTokens[index];
}

// Counts up from the first text id, so the ids must stay consecutive and in filter order; 0 stands
// for no text.
int BandPassTextId(int32_t index) { return index < 0 || index >= kBandPasses ? 0 : IDS_BP01 + index; }

int WeightingTextId(int32_t index) { return index < 0 || index >= kWeightings ? 0 : IDS_WEIGHTING_OFF + index; }

// An unreadable part stays empty instead of turning into 0, so callers can tell it from a measured
// zero. With scale 0.001 a part of 2900 gives 2.9.
std::optional<double> PartValue(const StringList& parts, size_t k, double scale) {
  const std::optional<double> value = ReadPart(parts, k);
  if (!value) return std::nullopt;
  return *value * scale;
}

// The limits are in the scaled unit: a part of 0.020 with scale 1000 is stored and judged as 20.0.
// Returns true only for a pass.
bool JudgeResult(SubModuleLink& link, std::optional<double> part, double scale, LimitTest test, double lower,
                 double upper, double& value, uint8_t& passedByte, uint8_t& executedByte) {
  // A value the tester gave no number for is kept, and shown, as none; it fails all the same.
  value = part ? *part * scale : kNoNumber;
  // The reading goes on as empty, so the kNoNumber marker is never compared with the limits as if
  // it were measured.
  const std::optional<double> reading = part ? std::optional<double>(value) : std::nullopt;
  return JudgeReading(link, reading, kUnreadFails, test, lower, upper, passedByte, executedByte) == Verdict::Passed;
}

// The value is drawn between the limits, so the pass is recorded without a comparison.
void DemoResultWithin(SubModuleLink& link, double lower, double upper, double& value, uint8_t& passedByte,
                      uint8_t& executedByte) {
  value = link.Randomize(lower, upper);
  RecordVerdict(link, true, passedByte, executedByte);
}

// Passes the address of the caller's string, not a copy, so the text must outlive its use by the
// receiver.
void ShowNotice(const std::string& text, LPARAM picture) {
  SendToMainWindow(UM_SHOW_NOTICE, reinterpret_cast<WPARAM>(&text), picture);
}

void HideNotice() { SendToMainWindow(UM_HIDE_NOTICE, 0, 0); }

// The manual level is ignored when autoranging; otherwise the range is sent before the switch to
// manual mode.
void QueueAnalyzerRange(SubModuleLink& link, bool autoranging, double manualLevel) {
  if (autoranging) {
    Queue(link, "%i;AFL:MODE AUT");
  } else {
    Queue(link, "%i;AFL:MAX %3.1f", manualLevel);
    Queue(link, "%i;AFL:MODE MAN");
  }
}

void QueueRxAnalyzer(SubModuleLink& link, bool autoranging, double manualLevel, int32_t bandPass, int32_t weighting) {
  QueueAnalyzerRange(link, autoranging, manualLevel);
  Queue(link, "%i;CONF:RXT:AFAN:FILT %s,%s", BandPassToken(bandPass).c_str(), WeightingToken(weighting).c_str());
}

// The level search and the modulation measurement have separate filter settings and get the same
// pair here, so their deviations are comparable.
void QueueTxFilters(SubModuleLink& link, int32_t bandPass, int32_t weighting) {
  const std::string b = BandPassToken(bandPass), w = WeightingToken(weighting);
  Queue(link, "%i;CONF:TXT:AFLS:FILT %s,OFF,OFF,%s", b.c_str(), w.c_str());
  Queue(link, "%i;CONF:TXT:MOD:FILT %s,OFF,OFF,%s", b.c_str(), w.c_str());
}

// Converts mV to V and kHz to Hz: 20 mV, 2.9 kHz and 0.029 kHz are sent as 0.02000, 2900.00 and
// 29.00. The read comes last because it must run with these settings.
void QueueLevelSearch(SubModuleLink& link, double startLevel, double target, double tolerance) {
  Queue(link, "%i;SOUR:AFG:SLEV %6.5f", startLevel / 1000.0);
  Queue(link, "%i;SOUR:AFG:FREQ 1004");
  Queue(link, "%i;CONF:TXT:AFLS:CONT:TAPD %3.2f", target * 1000.0);
  Queue(link, "%i;CONF:TXT:AFLS:CONT:TDER %3.2f", tolerance * 1000.0);
  Queue(link, "%i;READ:TXT:AFLS?");
}

// Deviation and frequency are set before the generator starts; *OPC? answers only once the start
// has completed.
void QueueModGen(SubModuleLink& link, double frequency, double deviation) {
  Queue(link, "%i;SOUR:MODG:DEV %3.1f", deviation);
  Queue(link, "%i;SOUR:MODG:FREQ %3.1f", frequency);
  // The read of the next step must find the generator running.
  Queue(link, "%i;INIT:MODG;*OPC?");
}

}  // namespace kav::amps
