// "GSM Measure All": hands the call over to the configured band if needed, then measures power, modulation, spectrum, RX level and fast BER on up to three channels and the transmitter at selected PCLs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "GsmFullMeasBlocks.h"
#include "GsmMeasCommon.h"
#include "GsmOutputRf.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Numbers.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

using namespace gsmfullmeas;
namespace gm = kav::gsmmeas;
using P = GsmFullMeasParams;
using M = GsmFullMeasMeas;
using kav::dlg::DialogSession;

// ---------------------------------------------------------------- stored fields

const kav::Field kParamFields[] = {
    KAV_FIELD(P, Network, "Network", 2),
    KAV_FIELD(P, BandIndicator, "Band Indicator", 0),
    KAV_FIELD(P, TchLowChannel, "TCH Low Channel", 1),
    KAV_FLAG(P, TchLowChannelEnable, "TCH Low Channel Enable", 1),
    KAV_FIELD(P, TchMidChannel, "TCH Mid Channel", 62),
    KAV_FLAG(P, TchMidChannelEnable, "TCH Mid Channel Enable", 1),
    KAV_FIELD(P, TchHighChannel, "TCH High Channel", 124),
    KAV_FLAG(P, TchHighChannelEnable, "TCH High Channel Enable", 1),
    KAV_FIELD(P, TimeSlot, "Time Slot", 3),
    KAV_FIELD(P, TchLevel, "TCH Level", -102.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, SelectedTests, "Selected Tests", 0x3FF7D),
    KAV_LONG(P, SelectedPcls, "Selected PCLs", 0x8400),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, FrequencyErrorUpperLimit, "Frequency Error Upper Limit", 90.0),
    KAV_FIELD(P, RmsPhaseErrorUpperLimit, "RMS Phase Error Upper Limit", 5.0),
    KAV_FIELD(P, PeakPhaseErrorUpperLimit, "Peak Phase Error Upper Limit", 20.0),
    KAV_FIELD(P, TimingErrorUpperLimit, "Timing Error Upper Limit", 2.0),
    KAV_FIELD(P, BerClassIIUpperLimit, "BER Class II Upper Limit", 0.2),
    KAV_LONG(P, ModPowerBursts, "Modulation and Power Number of Bursts", 20),
    KAV_LONG(P, ModPowerBurstsOtherPcls, "Modulation and Power Number of Bursts at other PCLs", 5),
    KAV_LONG(P, BerFrames, "BER Number of Frames", 88),
    KAV_LONG(P, SpectrumModBursts, "Spectrum due to Modulation Number of Bursts", 50),
    KAV_LONG(P, SpectrumModOffsets, "Spectrum Modulation Offsets", 0x7FF),
    KAV_LONG(P, SpectrumSwitchBursts, "Spectrum due to Switching Number of Bursts", 20),
    KAV_LONG(P, SpectrumSwitchOffsets, "Spectrum Switching Offsets", 0x498),
    KAV_LONG(P, AveragingType, "Averaging Type", 0),
    KAV_FLAG(P, DecodeGuardTailBits, "Decoding with Guard and Tailbits", 0),
    // The tester names the connector during the run; defaults must not reset it.
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, ReportTimer1, "Report Timer 1", 0.0).Keep(),
    KAV_ELEMENT(P, VarOffsetFrequency, 0, "Variable Offset 1 Frequency", 0.8),
    KAV_ELEMENT(P, VarOffsetFrequency, 1, "Variable Offset 2 Frequency", 1.0),
    KAV_ELEMENT(P, VarOffsetFrequency, 2, "Variable Offset 3 Frequency", 1.4),
    KAV_ELEMENT(P, VarOffsetFrequency, 3, "Variable Offset 4 Frequency", 1.6),
    KAV_FIELD(P, SlotCount, "Slot Count", 1),
    KAV_FIELD(P, RxLevUpperLimit, "RX Level Upper Limit", 2.0),
    // The tolerances are stored in another order than they lie in the block.
    KAV_FIELD(P, HiPcl0PowerLimit, "Hi Bands PCL0 Power Upper Limit", 2.0),
    KAV_FIELD(P, HiPcl1to9PowerLimit, "Hi Bands PCL1-9 Power Upper Limit", 3.0),
    KAV_FIELD(P, HiPcl10to13PowerLimit, "Hi Bands PCL10-13 Power Upper Limit", 4.0),
    KAV_FIELD(P, HiPcl14to15PowerLimit, "Hi Bands PCL14-15 Power Upper Limit", 5.0),
    KAV_FIELD(P, LoPcl5PowerLimit, "Lo Bands PCL5 Power Upper Limit", 2.0),
    KAV_FIELD(P, LoPcl6to15PowerLimit, "Lo Bands PCL6-15 Power Upper Limit", 3.0),
    KAV_FIELD(P, LoPcl16to19PowerLimit, "Lo Bands PCL16-19 Power Upper Limit", 5.0),
    KAV_FLAG(P, HandoverFlag, "Handover Flag", 0).Keep(),
    KAV_LONG(P, CallStartingTime, "Call Starting Time", 0).Keep(),
    KAV_FIELD(P, MaximumTime, "MaximumTime", 10),
    KAV_LONG(P, Features, "Features", 0),
    KAV_FLAG(P, KeepTchLevel, "Keep TCH Level Unchanged", 0).Keep(),
    KAV_FLAG(P, RxLevNanFlag, "Rx Lev NAN Flag", 0).Keep(),
    KAV_FLAG(P, Autoranging, "Autoranging", 0),
};

// The 34 keys of a channel; the graph bytes of both spectra share one key.
#define KAV_CHANNEL_ROWS(c, prefix)                                                                         \
  KAV_FIELD(M, Channels[c].AvgBurstPower, prefix "Average Burst Power", 0),                                 \
      KAV_FLAG(M, Channels[c].AvgBurstPowerPassed, prefix "Average Burst Power Passed", 0),                 \
      KAV_FIELD(M, Channels[c].AvgBurstPowerExecuted, prefix "Average Burst Power Executed", 0),            \
      KAV_FLAG(M, Channels[c].TemplatePassed, prefix "Template Passed", 0),                                 \
      KAV_FIELD(M, Channels[c].TemplateExecuted, prefix "Template Executed", 0),                            \
      KAV_FIELD(M, Channels[c].TimingError, prefix "Timing Error", 0),                                      \
      KAV_FLAG(M, Channels[c].TimingErrorPassed, prefix "Timing Error Passed", 0),                          \
      KAV_FIELD(M, Channels[c].TimingErrorExecuted, prefix "Timing Error Executed", 0),                     \
      KAV_FIELD(M, Channels[c].PeakPhaseError, prefix "Peak Phase Error", 0),                               \
      KAV_FLAG(M, Channels[c].PeakPhaseErrorPassed, prefix "Peak Phase Error Passed", 0),                   \
      KAV_FIELD(M, Channels[c].PeakPhaseErrorExecuted, prefix "Peak Phase Error Executed", 0),              \
      KAV_FIELD(M, Channels[c].RmsPhaseError, prefix "RMS Phase Error", 0),                                 \
      KAV_FLAG(M, Channels[c].RmsPhaseErrorPassed, prefix "RMS Phase Error Passed", 0),                     \
      KAV_FIELD(M, Channels[c].RmsPhaseErrorExecuted, prefix "RMS Phase Error Executed", 0),                \
      KAV_FIELD(M, Channels[c].FrequencyError, prefix "Frequency Error", 0),                                \
      KAV_FLAG(M, Channels[c].FrequencyErrorPassed, prefix "Frequency Error Passed", 0),                    \
      KAV_FIELD(M, Channels[c].FrequencyErrorExecuted, prefix "Frequency Error Executed", 0),               \
      KAV_LONG(M, Channels[c].RxLev, prefix "RX Lev", 0),                                                   \
      KAV_FLAG(M, Channels[c].RxLevPassed, prefix "RX Lev Passed", 0),                                      \
      KAV_FIELD(M, Channels[c].RxLevExecuted, prefix "RX Lev Executed", 0),                                 \
      KAV_FLAG(M, Channels[c].RxLevDroppedCall, prefix "RX Lev Dropped Call", 0),                           \
      KAV_FIELD(M, Channels[c].SpectrumRefPower, prefix "Spectrum Reference Power", 0),                     \
      KAV_FLAG(M, Channels[c].SwitchingPassed, prefix "Spectrum due to Switching Passed", 0),               \
      KAV_FIELD(M, Channels[c].SwitchingExecuted, prefix "Spectrum due to Switching Executed", 0),          \
      KAV_FLAG(M, Channels[c].ModulationPassed, prefix "Spectrum due to Modulation Passed", 0),             \
      KAV_FIELD(M, Channels[c].ModulationExecuted, prefix "Spectrum due to Modulation Executed", 0),        \
      KAV_FIELD(M, Channels[c].BerClassII, prefix "BER Class II", 0),                                       \
      KAV_FLAG(M, Channels[c].BerClassIIPassed, prefix "BER Class II Passed", 0),                           \
      KAV_FIELD(M, Channels[c].BerClassIIExecuted, prefix "BER Class II Executed", 0),                      \
      KAV_FIELD(M, Channels[c].ModulationGraph, prefix "Spectrum due to Modulation Graph", 0),              \
      KAV_FLAG(M, Channels[c].ModulationGraphExecuted, prefix "Spectrum due to Switching Graph Executed", 0), \
      KAV_FIELD(M, Channels[c].SwitchingGraph, prefix "Spectrum due to Switching Graph", 0),                \
      KAV_FLAG(M, Channels[c].SwitchingGraphExecuted, prefix "Spectrum due to Switching Graph Executed", 0),  \
      KAV_FIELD(M, Channels[c].VarPoints, prefix "Spectrum due to Modulation Var Points", 0)

// The 17 keys of a PCL; the peak phase error's executed byte is stored under the power's key.
#define KAV_PCL_ROWS(n)                                                                            \
  KAV_FIELD(M, Pcl[n].AvgBurstPower, "PCL " #n " Average Burst Power", 0),                         \
      KAV_FLAG(M, Pcl[n].AvgBurstPowerPassed, "PCL " #n " Average Burst Power Passed", 0),         \
      KAV_FIELD(M, Pcl[n].AvgBurstPowerExecuted, "PCL " #n " Average Burst Power Executed", 0),    \
      KAV_FLAG(M, Pcl[n].TemplatePassed, "PCL " #n " Template Passed", 0),                         \
      KAV_FIELD(M, Pcl[n].TemplateExecuted, "PCL " #n " Template Executed", 0),                    \
      KAV_FIELD(M, Pcl[n].TimingError, "PCL " #n " Timing Error", 0),                              \
      KAV_FLAG(M, Pcl[n].TimingErrorPassed, "PCL " #n " Timing Error Passed", 0),                  \
      KAV_FIELD(M, Pcl[n].TimingErrorExecuted, "PCL " #n " Timing Error Executed", 0),             \
      KAV_FIELD(M, Pcl[n].PeakPhaseError, "PCL " #n " Peak Phase Error", 0),                       \
      KAV_FLAG(M, Pcl[n].PeakPhaseErrorPassed, "PCL " #n " Peak Phase Error Passed", 0),           \
      KAV_FIELD(M, Pcl[n].PeakPhaseErrorExecuted, "PCL " #n " Average Burst Power Executed", 0),   \
      KAV_FIELD(M, Pcl[n].RmsPhaseError, "PCL " #n " RMS Phase Error", 0),                         \
      KAV_FLAG(M, Pcl[n].RmsPhaseErrorPassed, "PCL " #n " RMS Phase Error Passed", 0),             \
      KAV_FIELD(M, Pcl[n].RmsPhaseErrorExecuted, "PCL " #n " RMS Phase Error Executed", 0),        \
      KAV_FIELD(M, Pcl[n].FrequencyError, "PCL " #n " Frequency Error", 0),                        \
      KAV_FLAG(M, Pcl[n].FrequencyErrorPassed, "PCL " #n " Frequency Error Passed", 0),            \
      KAV_FIELD(M, Pcl[n].FrequencyErrorExecuted, "PCL " #n " Frequency Error Executed", 0)

// Channels[0] is stored as mid, Channels[1] as low and Channels[2] as high, the same order that
// Enabled and ChannelNumber use for their arrays. Moving a row to another index would store one
// channel's results under another channel's keys. All 20 PCLs have rows, though a band measures
// only part of them.
const kav::Field kMeasFields[] = {
    KAV_FLAG(M, HandoverPassed, "Handover Passed", 0),
    KAV_FIELD(M, HandoverExecuted, "Handover Executed", 0),
    KAV_FIELD(M, RxLevStartCount, "RX Lev Start Count", 0),
    KAV_CHANNEL_ROWS(0, "Mid Channel "),
    KAV_CHANNEL_ROWS(1, "Lo Channel "),
    KAV_CHANNEL_ROWS(2, "High Channel "),
    KAV_PCL_ROWS(0), KAV_PCL_ROWS(1), KAV_PCL_ROWS(2), KAV_PCL_ROWS(3), KAV_PCL_ROWS(4),
    KAV_PCL_ROWS(5), KAV_PCL_ROWS(6), KAV_PCL_ROWS(7), KAV_PCL_ROWS(8), KAV_PCL_ROWS(9),
    KAV_PCL_ROWS(10), KAV_PCL_ROWS(11), KAV_PCL_ROWS(12), KAV_PCL_ROWS(13), KAV_PCL_ROWS(14),
    KAV_PCL_ROWS(15), KAV_PCL_ROWS(16), KAV_PCL_ROWS(17), KAV_PCL_ROWS(18), KAV_PCL_ROWS(19),
};
// The sum is 3 + 102 + 340 = 445 fields. A row added to or dropped from one of the macros stops
// the build here until the count is adapted too.
static_assert(std::size(kMeasFields) == 3 + 3 * 34 + 20 * 17);

#undef KAV_CHANNEL_ROWS
#undef KAV_PCL_ROWS

// ---------------------------------------------------------------- the selection

bool Any(uint32_t word, uint32_t bits) { return (word & bits) != 0; }

// Values 3 and 4 are GSM1800 and GSM1900 in the band list of the dialog. This test selects the
// power table, the PCL of maximum power and the power class sent to the tester.
bool HighBand(const P& p) { return p.Network == 3 || p.Network == 4; }
// The PCL at which the phone sends with its highest power: PowerAt gives 30 dBm for PCL 0 on the
// high bands and 33 dBm for PCL 5 on the others. The channel measurements run at this level, and
// the PCL loop covers the lower ones.
int MaxPcl(const P& p) { return HighBand(p) ? 0 : 5; }

// The spectrum measurement the two bits choose: the tester measures one spectrum or both in one go.
enum class Spectra { None, Modulation, Switching, Both };
// The result is one variant, so of the three step rows that exist for each kind of spectrum
// command just one is active in a run. Queueing, evaluation and demo compare their row with this
// value, which keeps them in step with each other.
Spectra SpectraOf(uint32_t s) {
  const bool mod = Any(s, kSpectrumModulation), swit = Any(s, kSpectrumSwitching);
  return mod && swit ? Spectra::Both : mod ? Spectra::Modulation : swit ? Spectra::Switching : Spectra::None;
}

// The array order has to be mid, low, high, as in the measurement block. There is no range check:
// callers pass a channel from a fixed list, or one from ChannelStepOf after testing that it is not
// negative.
bool Enabled(const P& p, int channel) {
  const uint8_t flags[] = {p.TchMidChannelEnable, p.TchLowChannelEnable, p.TchHighChannelEnable};
  return flags[channel] != 0;
}
// Uses the same order and has the same precondition as Enabled; the two arrays must be changed
// together.
uint32_t ChannelNumber(const P& p, int channel) {
  const uint32_t numbers[] = {p.TchMidChannel, p.TchLowChannel, p.TchHighChannel};
  return numbers[channel];
}
// The channel the call goes to first: the first enabled of mid, low, high (the mid one when none is).
uint32_t FirstChannel(const P& p) {
  // Mid comes before low because the steps run in that order: the mid rows start at step 11, the
  // low rows at 28 and the high rows at 46. With mid off and low on at channel 1, the call is set
  // up on channel 1 directly.
  for (int c : {kMid, kLow, kHigh})
    if (Enabled(p, c)) return ChannelNumber(p, c);
  return p.TchMidChannel;
}

// The handover state and the phone's reports are asked again after this wait.
constexpr int kPollMs = 50;

// The selection bits of the six power and modulation tests (average power, template, timing, peak and RMS
// phase, frequency): at the channels' maximum power and at the other PCLs.
struct ModPowerTests {
  // Passing the bits in as a set lets one template judge, draw or print both the channel results
  // and the PCL results. The two groups are ticked separately in the dialog, so the same reading
  // can be selected for one and not for the other.
  uint32_t avg, tmpl, timing, peak, rms, freq;
};
constexpr ModPowerTests kChannelModPower{kAvgPower,       kTemplate,      kTimingError,
                                         kPeakPhaseError, kRmsPhaseError, kFrequencyError};
constexpr ModPowerTests kPclModPower{kPclAvgPower,       kPclTemplate,      kPclTimingError,
                                     kPclPeakPhaseError, kPclRmsPhaseError, kPclFrequencyError};

// The nominal power and its tolerance at a PCL (power versus PCL of the band class).
struct PowerWindow {
  // Tolerance is symmetric in dB: nominal 33 with tolerance 2 gives the window 31 to 35 dBm.
  // Evaluation, demo and report take their limits from this same type, so the printed limits are
  // the ones that were judged.
  double nominal, tolerance;
  double lower() const { return nominal - tolerance; }
  double upper() const { return nominal + tolerance; }
};
// Finds the nominal power from the PCL and the tolerance from the PCL group. On GSM1800, PCL 5
// gives 30 - 10 = 20 dBm with the PCL 1-9 limit, by default 17 to 23 dBm. On GSM 900, PCL 19 gives
// 43 - 38 = 5 dBm with the PCL 16-19 limit, by default 0 to 10 dBm.
PowerWindow PowerAt(const P& p, int pcl) {
  if (HighBand(p)) {
    // The power falls 2 dB per PCL: PCL 14 is 2 dBm and PCL 15 is 0 dBm. The condition stops the
    // formula there, so a larger number stays at 0 instead of turning negative.
    const double nominal = pcl < 15 ? 30.0 - 2.0 * pcl : 0.0;
    if (pcl >= 1 && pcl <= 9) return {nominal, p.HiPcl1to9PowerLimit};
    if (pcl >= 10 && pcl <= 13) return {nominal, p.HiPcl10to13PowerLimit};
    if (pcl == 14 || pcl == 15) return {nominal, p.HiPcl14to15PowerLimit};
    // PCL 0 ends here, and so does a number outside 1 to 15.
    return {nominal, p.HiPcl0PowerLimit};
  }
  // The nominal power is capped at 39 dBm: PCL 2 gives 43 - 4 = 39, and PCLs 0 and 1 get the same
  // value rather than 43 and 41.
  const double nominal = pcl < 2 ? 39.0 : 43.0 - 2.0 * pcl;
  // The PCL 5 tolerance also serves the levels of higher power below that number. Testing 5 and 16
  // first leaves 6 to 15 for the last line.
  if (pcl <= 5) return {nominal, p.LoPcl5PowerLimit};
  if (pcl >= 16) return {nominal, p.LoPcl16to19PowerLimit};
  return {nominal, p.LoPcl6to15PowerLimit};
}

// The RX level window around what the phone should report for the base station's level.
struct RxWindow {
  double lower, upper;
};
// A reported level n stands for a range 1 dB wide, so a level on a boundary fits two numbers. At
// -102 dBm the limits are ceil(8) - 2 = 6 and floor(9) + 2 = 11 with the default tolerance. At
// -102.5 dBm they are 8 - 2 = 6 and 8 + 2 = 10.
RxWindow RxLevWindow(const P& p) {
  return {std::ceil(110.0 + p.TchLevel) - p.RxLevUpperLimit, std::floor(111.0 + p.TchLevel) + p.RxLevUpperLimit};
}

// The channel step a step number stands for: the mid channel's own steps 11 and 12 and its block 14-27, the
// low channel's 28-45 and the high channel's 46-63, as the row of one channel block (0 to 17).
struct ChannelStep {
  // Both members stay -1 for a step that belongs to no channel; callers test channel >= 0 before
  // they use the row.
  int channel = -1;
  int row = -1;
};
// Folds three step ranges onto one row numbering, so the code for a row is written once. Step 11
// becomes mid row 2, step 14 mid row 4, step 28 low row 0 and step 63 high row 17. Mid has no rows
// 0 and 1: steps 7 and 9 already deal with its channel and BER start. Step 13, the shared spectrum
// setup, falls between the mid ranges and gives no channel.
ChannelStep ChannelStepOf(int step) {
  if (step == 11 || step == 12) return {kMid, step - 9};
  if (step >= 14 && step <= 27) return {kMid, step - 10};
  if (step >= 28 && step <= 45) return {kLow, step - 28};
  if (step >= 46 && step <= 63) return {kHigh, step - 46};
  return {};
}
// The spectrum rows 4 to 15 are four kinds of three variants each, so their order is arithmetic:
// SpectrumKind divides by 3 and SpectrumVariant takes the remainder. A row inserted between them
// would shift both, and the step ranges in ChannelStepOf as well.
enum Row : int {
  kRowChannel = 0, kRowBerStart = 1, kRowModPower = 2, kRowBerEarly = 3,
  kRowSpectrumFirst = 4, kRowSpectrumLast = 15,  // init, fetch, arrays, variable points, each mod/switch/both
  kRowBerLate = 16, kRowRxLev = 17,
};
// A spectrum row's kind (0 start, 1 summary, 2 arrays, 3 variable points) and the measurement it belongs to.
int SpectrumKind(int row) { return (row - kRowSpectrumFirst) / 3; }
// Row 8 gives (8 - 4) % 3 = 1, the switching variant, while its kind is (8 - 4) / 3 = 1, the
// summary. The row must lie between 4 and 15; callers sort out the other rows first.
Spectra SpectrumVariant(int row) {
  static constexpr Spectra kVariants[] = {Spectra::Modulation, Spectra::Switching, Spectra::Both};
  return kVariants[(row - kRowSpectrumFirst) % 3];
}

// The mid channel's PCL loop: step 63 + 2k moves the phone to PCL k, step 64 + 2k measures there.
int PclOfStep(int step) { return step >= 65 && step <= 102 ? (step - 63) / 2 : -1; }

// ---------------------------------------------------------------- the dialogs' tables

constexpr int kPclBoxes[20] = {9080, 9054, 9057, 9058, 9059, 9060, 9061, 9062, 9063, 9064,
                               9065, 9070, 9071, 9072, 9073, 9074, 9075, 9076, 9077, 9078};
// The PCLs a band lets the operator tick: 1-15 on the high bands, 6-19 on the others.
uint32_t AllowedPcls(int32_t network) { return network == 3 || network == 4 ? 0xFFFEu : 0xFFFC0u; }
// Channel numbers that the dialog fills in when the operator picks a band.
struct BandChannels {
  uint32_t low, mid, high;
};
// The index is the stored Network value, so the rows have to follow the band list of the dialog:
// 400, 850, 900, 1800, 1900. Row 2 holds 1, 62 and 124, which are also the stored defaults for GSM
// 900.
constexpr BandChannels kBandChannels[] = {{259, 275, 293}, {128, 192, 251}, {1, 62, 124}, {512, 740, 885}, {512, 610, 810}};

// ---------------------------------------------------------------- the item

class myTestItem : public gm::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  void ConfigureTest(void* initset) override;
  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;

protected:
  // These three work on one PCL and return without effect for a number outside 0 to 19, which
  // keeps the index inside the 20 result groups.
  void EvaluateAtPCL(int pcl, P* p, M* m);
  void DemoAtPCL(int pcl, P* p, M* m);
  void DisplayAtPCL(int pcl, P* p, M* m);

private:
  void Handover(P& p);
  void QueueChannelRow(const P& p, int channel, int row);
  void QueueSpectrumSetup(const P& p);
  void EvaluateChannelRow(P& p, M& m, int channel, int row);
  void EvaluateRxLev(P& p, M& m, ChannelResults& r);
  void WaitForReports(ChannelResults& r);
  // Has to live in the item, because waiting for a report leaves EvaluateResult and enters it
  // again at the next poll. It is reset at step 0 and whenever an RX level has been settled, so
  // that one channel's waiting time is not charged to the next.
  gm::ReportWait reports_;
  void EvaluateSpectrum(const P& p, ChannelResults& r, int row);
  // Marks a result as executed without a usable value and counts it. The passed byte is left
  // alone, since there is no verdict to store.
  void Invalid(uint8_t& executed) {
    executed = kav::kExecutedInvalid;
    Link->NanCount++;
  }
  // Goes through the shared helper with the current link, so that every verdict given here is
  // recorded in the same way, whether it passed or failed.
  void Verdict(bool passed, uint8_t& passedByte, uint8_t& executed) {
    kav::RecordVerdict(*Link, passed, passedByte, executed);
  }
  // Records a pass without comparing anything: for a handover that the tester confirmed, and for
  // demo readings drawn inside their limits.
  void Mark(uint8_t& passedByte, uint8_t& executed) { kav::RecordVerdict(*Link, true, passedByte, executed); }
  // One modulation and power answer into a result group (a channel at maximum power or a PCL).
  template <class Results>
  void JudgeModPower(const P& p, Results& r, PowerWindow power, const ModPowerTests& tests);
  // The demo: readings within their limits, each selected test passed.
  template <class Results>
  void DrawModPower(const P& p, Results& r, PowerWindow power, const ModPowerTests& tests);
  // Prints the selected tests of one result group and returns whether at least one line was
  // printed. The condition text, the number of bursts, is the same behind each test name.
  template <class Results>
  bool ShowModPower(const P& p, const Results& r, PowerWindow power, const ModPowerTests& tests,
                    const std::string& condition);
  void ShowSpectrum(const P& p, const ChannelResults& r, bool modulation);
  // Sets rule to true when it prints a point and otherwise leaves it unchanged, so the caller
  // knows whether a separating line is due.
  void ShowVariablePoints(const P& p, const ChannelResults& r, bool modulation, bool& rule);
  std::string Heading(const P& p, uint32_t channel, int pcl);
};

// ---------------------------------------------------------------- configuration

void myTestItem::ConfigureTest(void* initset) {
  using kav::dlg::DialogModel;
  // The dialog callbacks address the parameter block by byte offset. This cast turns offsetof into
  // the type that WorkingField and SetWorkingField are called with here.
  const auto field = [](size_t offset) { return static_cast<long>(offset); };
  const auto bind = [this](size_t offset) { return BindAt(offset); };

  // The limits dialog is complete before the main one is built, because the main dialog's button
  // refers to it. Both are locals of this function and stay alive until RunDialog returns.
  DialogModel limits(ModuleHandle, 9001, IDS_LIMITS_CAPTION);
  limits.Picture(IDC_PICTURE, IDB_PICTURE);
  limits.Label(IDC_STATIC, IDS_MAX_TIMING);
  limits.Double(9035, bind(offsetof(P, TimingErrorUpperLimit)), -10.0, 10.0);
  limits.Label(IDC_STATIC, IDS_MAX_FREQ);
  limits.Double(9024, bind(offsetof(P, FrequencyErrorUpperLimit)), 0.0, 500.0);
  limits.Label(IDC_STATIC, IDS_FREQ_HIGH_BANDS);
  // The high bands allow twice the frequency error: shown while typing, never stored.
  limits.Derived(9027, [](const DialogSession& s) {
    const std::string text = s.GetText(9024);
    return text.empty() ? std::string() : kav::Format("%3.2f", kav::ParseDouble(text.c_str()) * 2.0);
  });
  limits.Label(IDC_STATIC, IDS_MAX_RMS);
  limits.Double(9025, bind(offsetof(P, RmsPhaseErrorUpperLimit)), 0.0, 50.0);
  limits.Label(IDC_STATIC, IDS_MAX_PEAK);
  limits.Double(9026, bind(offsetof(P, PeakPhaseErrorUpperLimit)), 0.0, 50.0);
  limits.Check(9041, IDS_GUARD_TAIL, bind(offsetof(P, DecodeGuardTailBits)));
  limits.Radio(9029, bind(offsetof(P, AveragingType)), {{IDS_AVERAGE, {}, 0}, {IDS_MAXIMUM, {}, 1}});
  limits.Label(IDC_STATIC, IDS_CLASS_II);
  limits.Double(9038, bind(offsetof(P, BerClassIIUpperLimit)), 0.0, 100.0);
  limits.Label(IDC_STATIC, IDS_RX_AVERAGING);
  limits.UInt(9047, bind(offsetof(P, BerFrames)), 1, 10000);
  limits.Label(IDC_STATIC, IDS_RXLEV_TOLERANCE);
  limits.Double(7002, bind(offsetof(P, RxLevUpperLimit)), 1.0, 20.0);
  limits.Label(IDC_STATIC, IDS_TX_AVERAGING_MAX);
  limits.UInt(9023, bind(offsetof(P, ModPowerBursts)), 1, 1000);
  limits.Label(IDC_STATIC, IDS_TX_AVERAGING_OTHER);
  limits.UInt(9036, bind(offsetof(P, ModPowerBurstsOtherPcls)), 1, 1000);
  limits.Group(IDC_STATIC, IDS_GROUP_TOLERANCES);
  limits.Label(IDC_STATIC, IDS_ROW_LOW_BANDS);
  limits.Label(IDC_STATIC, IDS_COL_PCL5);
  limits.Double(133, bind(offsetof(P, LoPcl5PowerLimit)), 0.0, 10.0);
  limits.Label(IDC_STATIC, IDS_COL_PCL6_15);
  limits.Double(140, bind(offsetof(P, LoPcl6to15PowerLimit)), 0.0, 10.0);
  limits.Label(IDC_STATIC, IDS_COL_PCL16_19);
  limits.Double(141, bind(offsetof(P, LoPcl16to19PowerLimit)), 0.0, 10.0);
  limits.Label(IDC_STATIC, IDS_ROW_HIGH_BANDS);
  limits.Label(IDC_STATIC, IDS_COL_PCL0);
  limits.Double(134, bind(offsetof(P, HiPcl0PowerLimit)), 0.0, 10.0);
  limits.Label(IDC_STATIC, IDS_COL_PCL1_9);
  limits.Double(142, bind(offsetof(P, HiPcl1to9PowerLimit)), 0.0, 10.0);
  limits.Label(IDC_STATIC, IDS_COL_PCL10_13);
  limits.Double(143, bind(offsetof(P, HiPcl10to13PowerLimit)), 0.0, 10.0);
  limits.Label(IDC_STATIC, IDS_COL_PCL14_15);
  limits.Double(144, bind(offsetof(P, HiPcl14to15PowerLimit)), 0.0, 10.0);
  limits.Group(IDC_STATIC, IDS_GROUP_VAR_SPECTRUM);
  static constexpr int kVarCheck[] = {9042, 9043, 9057, 9058};
  static constexpr int kVarEdit[] = {9059, 9062, 9063, 9065};
  for (size_t i = 0; i < 4; ++i) {
    // Relies on two runs of consecutive numbers: the four string ids from IDS_VAR_POINT1 and the
    // four selection bits from kVarPoint1. QueueSpectrumSetup and ShowVariablePoints shift the
    // same first bit by the same index, so box i belongs to frequency i in all three places.
    limits.Bit(kVarCheck[i], IDS_VAR_POINT1 + static_cast<int>(i), bind(offsetof(P, SelectedTests)), kVarPoint1 << i);
    // The array element is reached by its byte offset: the third edit, i = 2, is bound 16 bytes
    // behind the first. No range is given for these frequencies.
    limits.Double(kVarEdit[i], bind(offsetof(P, VarOffsetFrequency) + i * sizeof(double)));
  }
  limits.Group(IDC_STATIC, IDS_GROUP_SPEC_MOD);
  limits.Label(IDC_STATIC, IDS_AVERAGING_BURSTS);
  limits.UInt(9068, bind(offsetof(P, SpectrumModBursts)), 1, 1000);
  limits.Label(IDC_STATIC, IDS_OFFSETS);
  static constexpr struct {
    int id;
    const char* khz;
  } kModOffsets[] = {{9031, "100"}, {9032, "200"}, {9033, "250"}, {9034, "400"}, {9049, "600"}, {9050, "800"},
                     {9051, "1000"}, {9052, "1200"}, {9053, "1400"}, {9054, "1600"}, {9055, "1800"}};
  // The position in the table is the bit number: 400 kHz is entry 3 and so bit value 8.
  // QueueSpectrumSetup sends bit n - 1 as the tester's offset n, here offset 4, so the table may
  // not be reordered on its own. The labels are plain numbers and need no string resource.
  for (size_t i = 0; i < std::size(kModOffsets); ++i)
    limits.Bit(kModOffsets[i].id, 0, bind(offsetof(P, SpectrumModOffsets)), 1u << i).text = kModOffsets[i].khz;
  limits.Group(IDC_STATIC, IDS_GROUP_SPEC_SWITCH);
  limits.Label(IDC_STATIC, IDS_AVERAGING_BURSTS);
  limits.UInt(9056, bind(offsetof(P, SpectrumSwitchBursts)), 1, 1000);
  limits.Label(IDC_STATIC, IDS_OFFSETS);
  static constexpr int kSwitchIds[] = {9060, 9061, 9064, 9067};
  static constexpr const char* kSwitchKhz[] = {"400", "600", "1200", "1800"};
  // The switching bits come from a shared table because they do not follow one another: the
  // default 0x498 has bits 3, 4, 7 and 10 set. The run tests the same table entries when it
  // enables the offsets, so box and command agree.
  for (size_t i = 0; i < 4; ++i)
    limits.Bit(kSwitchIds[i], 0, bind(offsetof(P, SpectrumSwitchOffsets)), gm::kSwitchingOffsetBits[i]).text =
        kSwitchKhz[i];
  limits.Button(kav::IDOK, 0, kav::IDOK);

  DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_NETWORK);
  model.Label(IDC_STATIC, IDS_BAND);
  // Clears the ticks of the PCLs the band does not offer.
  const auto keepAllowedPcls = [field](DialogSession& s) {
    // Works on the dialog's current values, so a band chosen a moment ago counts already. The
    // default 0x8400 means PCLs 10 and 15, which both band classes allow. PCL 3 ticked for GSM1800
    // disappears on a change to GSM 900, where 6 to 19 are allowed.
    const int32_t network = s.WorkingField<int32_t>(field(offsetof(P, Network)));
    const uint32_t pcls = s.WorkingField<uint32_t>(field(offsetof(P, SelectedPcls)));
    s.SetWorkingField<uint32_t>(field(offsetof(P, SelectedPcls)), pcls & AllowedPcls(network));
  };
  model.Combo(9000, KAV_BIND(P, Network),
              {{0, "GSM 400", 0}, {0, "GSM 850", 1}, {0, "GSM 900", 2}, {0, "GSM1800", 3}, {0, "GSM1900", 4}})
      .onChange = [field, keepAllowedPcls](DialogSession& s) {
    const int32_t network = s.WorkingField<int32_t>(field(offsetof(P, Network)));
    // Network comes from stored data and is used as an array index, so both ends are checked. For
    // a value outside the table the channel numbers stay as they are.
    if (network >= 0 && network < static_cast<int32_t>(std::size(kBandChannels))) {
      const BandChannels& c = kBandChannels[network];
      // A change of band overwrites all three channel numbers, including ones typed by hand,
      // because a number of the old band need not exist in the new one. The enable ticks are kept.
      s.SetWorkingField<uint32_t>(field(offsetof(P, TchLowChannel)), c.low);
      s.SetWorkingField<uint32_t>(field(offsetof(P, TchMidChannel)), c.mid);
      s.SetWorkingField<uint32_t>(field(offsetof(P, TchHighChannel)), c.high);
    }
    // Runs for an unknown band too; AllowedPcls then treats it as one of the lower bands.
    keepAllowedPcls(s);
  };
  model.Label(IDC_STATIC, IDS_HANDOVER_BAND);
  // This choice is separate from the band of the test: 0 sends G18 and 1 sends G19 as the band
  // indicator in the handover steps.
  model.Radio(7003, KAV_BIND(P, BandIndicator), {{IDS_GSM1800, {}, 0}, {IDS_GSM1900, {}, 1}});
  model.Group(IDC_STATIC, IDS_GROUP_TCH);
  model.Check(7005, IDS_LOW_CHANNEL, KAV_BIND(P, TchLowChannelEnable));
  model.UInt(7001, KAV_BIND(P, TchLowChannel));
  model.Check(7006, IDS_MID_CHANNEL, KAV_BIND(P, TchMidChannelEnable));
  model.UInt(9016, KAV_BIND(P, TchMidChannel));
  model.Check(7007, IDS_HIGH_CHANNEL, KAV_BIND(P, TchHighChannelEnable));
  model.UInt(9028, KAV_BIND(P, TchHighChannel));
  model.Label(IDC_STATIC, IDS_TIMESLOT);
  model.UInt(9027, KAV_BIND(P, TimeSlot));
  model.Group(IDC_STATIC, IDS_GROUP_BS_SIGNAL);
  model.Label(IDC_STATIC, IDS_RF_LEVEL);
  model.Double(9022, KAV_BIND(P, TchLevel), -150.0, -35.0);
  static const gm::DialogTexts kTexts{IDS_GROUP_ATTENUATIONS, IDS_INPUT, IDS_OUTPUT, IDS_GROUP_DESCRIPTION, IDS_CANCEL};
  // While a phone table gives the losses, the run takes them from there: the edits are greyed.
  const bool fromTable = AttTakenFromTable(false);
  // The flag is captured by value and was read once before the dialog opened, so the edits do not
  // change between grey and active while it is shown.
  const auto ownLoss = [fromTable](const DialogSession&) { return !fromTable; };
  model.Group(IDC_STATIC, kTexts.attenuations);
  model.Label(IDC_STATIC, kTexts.input);
  model.Double(IDC_ATT_IN, KAV_BIND(P, AttenuationIn), -40.0, 50.0).enabled = ownLoss;
  model.Label(IDC_STATIC, kTexts.output);
  model.Double(IDC_ATT_OUT, KAV_BIND(P, AttenuationOut), -40.0, 50.0).enabled = ownLoss;
  // The table describes frames and boxes in drawing order. An id of 0 opens an outer frame, -1 a
  // frame nested in it, and other ids are check boxes for one selection bit. The same text ids
  // appear twice, for maximum power and for the other PCLs, with different control ids and bits.
  static constexpr struct {
    int id, textId;
    uint32_t bit;
  } kTests[] = {
      {0, IDS_GROUP_MAX_POWER, 0},
      {-1, IDS_GROUP_POWER, 0},
      {9009, IDS_CHK_AVG_POWER, kAvgPower},
      {9011, IDS_CHK_TEMPLATE, kTemplate},
      {9008, IDS_CHK_TIMING, kTimingError},
      {-1, IDS_GROUP_MODULATION, 0},
      {9006, IDS_CHK_PEAK_PHASE, kPeakPhaseError},
      {9024, IDS_CHK_RMS_PHASE, kRmsPhaseError},
      {9005, IDS_CHK_FREQ, kFrequencyError},
      {-1, IDS_GROUP_REPORTS, 0},
      {9018, IDS_CHK_RXLEV, kRxLev},
      {-1, IDS_GROUP_SPECTRUM, 0},
      {9012, IDS_CHK_MODULATION, kSpectrumModulation},
      {9013, IDS_CHK_SWITCHING, kSpectrumSwitching},
      {9014, IDS_CHK_GRAPHICS, kSpectrumGraphs},
      {-1, IDS_GROUP_RX_QUALITY, 0},
      {9031, IDS_CHK_FAST_BER, kFastBer},
      {0, IDS_GROUP_OTHER_PCLS, 0},
      {-1, IDS_GROUP_POWER, 0},
      {9032, IDS_CHK_AVG_POWER, kPclAvgPower},
      {9033, IDS_CHK_TEMPLATE, kPclTemplate},
      {9034, IDS_CHK_TIMING, kPclTimingError},
      {-1, IDS_GROUP_MODULATION, 0},
      {9035, IDS_CHK_PEAK_PHASE, kPclPeakPhaseError},
      {9036, IDS_CHK_RMS_PHASE, kPclRmsPhaseError},
      {9037, IDS_CHK_FREQ, kPclFrequencyError},
  };
  // The two "Measurements" frames hold the frames of their groups.
  for (const auto& t : kTests) {
    // The id is tested before the bit, because the outer frames also have bit 0 and would
    // otherwise be taken for nested ones.
    if (t.id == 0) model.Group(IDC_STATIC, t.textId);
    else if (t.bit == 0) model.Group(IDC_STATIC, t.textId).nesting = 1;
    else model.Bit(t.id, t.textId, KAV_BIND(P, SelectedTests), t.bit);
  }
  model.Group(IDC_STATIC, IDS_GROUP_PCLS);
  for (int n = 0; n < 20; ++n) {
    // Box n stands for bit n of the selection word, the same bit that the PCL steps test later.
    // The control id is looked up in a table since the ids have gaps.
    kav::dlg::Control& box = model.Bit(kPclBoxes[n], 0, KAV_BIND(P, SelectedPcls), 1u << n);
    box.text = kav::Format("PCL %i", n);
    // n is captured by value: the callback runs long after the loop has ended. The band is read
    // from the working data at that time, so the boxes follow the band list without a further
    // handler.
    box.enabled = [n, field](const DialogSession& s) {
      return Any(AllowedPcls(s.WorkingField<int32_t>(field(offsetof(P, Network)))), 1u << n);
    };
  }
  model.Bit(7010, IDS_CHK_DROPPED_CALL, KAV_BIND(P, Features), kDroppedCallToTestEnd);
  // Never shown: the run's order of the BER fetch stays as stored.
  model.Bit(7009, 0, KAV_BIND(P, Features), kBerEarly).visible = [](const DialogSession&) { return false; };
  DescriptionAndButtons(model, kTexts, kav::gsmmeas::DescriptionEntry::UpToField, [&] {
    // The model is captured by reference, which holds because the dialog is run further down in
    // this same function.
    model.Button(3, IDS_LIMITS, 0).onClick = [&limits](DialogSession& s) { s.RunSubDialog(limits); };
  });
  // The bit words keep only the bits their boxes show; "Features" keeps its hidden bit.
  model.onInit = [field, keepAllowedPcls](DialogSession& s) {
    // Reads the word, keeps the given bits and writes it back into the dialog's data. Bits without
    // a box would otherwise stay set with no way for the operator to see or clear them.
    const auto mask = [&s, field](size_t offset, uint32_t bits) {
      s.SetWorkingField<uint32_t>(field(offset), s.WorkingField<uint32_t>(field(offset)) & bits);
    };
    mask(offsetof(P, SelectedTests), kKnownTests);
    mask(offsetof(P, SelectedPcls), 0xFFFFF);
    mask(offsetof(P, SpectrumModOffsets), gm::kModulationOffsetMask);
    mask(offsetof(P, SpectrumSwitchOffsets), gm::kSwitchingOffsetMask);
    mask(offsetof(P, Features), kBerEarly | kDroppedCallToTestEnd);
    // Comes after the general mask of 20 PCLs and narrows the word to what the stored band allows,
    // so a stored selection from another band is corrected on opening as well.
    keepAllowedPcls(s);
  };
  kav::dlg::RunDialog(model, initset, sizeof(P));
}

// ---------------------------------------------------------------- steps

bool myTestItem::ExecuteTest(void* link, void* initset) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  // Steps 0 to 2 read the tester's state, 3 to 5 hand over or set the band indicator, 6 and 7
  // bring the call to its channel, and 8 to 10 set level, BER and power measurement. Steps 11 to
  // 63 measure on the channels, with the spectrum setup at 13, and 64 to 102 run through the PCLs.
  // EvaluateResult and DemoResult use the same numbers, so a step that moves has to move in all
  // three.
  const int step = Link->StepNumber;
  if (step < 0 || step > 102) return true;
  // Cleared at each step in range; step 64 can set it again when there is nothing left to measure.
  Link->ItemDone = false;
  const uint32_t s = p.SelectedTests;
  const int address = Address();
  switch (step) {
    case 0:
      reports_.Reset();
      // A band outside the five has no function group, no target and no power class.
      if (!gm::AcceptRun(*Link, ModuleHandle, p.Network)) return true;
      // The answer tells whether the input level is set automatically. Evaluation keeps it in
      // Autoranging, and a handover gives the new function group the same mode.
      Queue("%i;LEV:MODE?");
      return true;
    case 1: Queue("%i;SENS:SIGN:STAT?"); return true;
    // The connector in use is needed before step 3, because the handover sets up the same
    // connector on the new function group.
    case 2: Queue("%i;INP:STAT?"); return true;
    case 3: Handover(p); return true;
    case 4:
      // Step 4 is repeated by evaluation until the call is established on the new band or the time
      // is over. Without a handover there is nothing to ask.
      if (p.HandoverFlag != 0) Queue("%i;SENS:SIGN:STAT?");
      return true;
    case 5:
      // After a handover the band indicator is sent now, when the current address is that of the
      // new group. In the other case Handover has already sent it, and the step is used to take
      // the losses for the mid channel; with a handover that was done for the target group
      // earlier.
      if (p.HandoverFlag != 0) Queue(p.BandIndicator == 1 ? "%i;CONF:NETW:SYST:BIND G19" : "%i;CONF:NETW:SYST:BIND G18");
      else TakeChannelLosses(p, p.TchMidChannel, p.Connector);
      return true;
    case 6:
      // Asks for channel, time slot and PCL. Evaluation skips step 7 if they already match, which
      // saves a needless channel change. After a handover the new group was configured with these
      // values before the call arrived.
      if (p.HandoverFlag == 0) Queue("%i;PROC:SIGN:CHCC?");
      return true;
    case 7:
      // On GSM 900 with the defaults this sends 62,3,5: channel, slot and PCL of highest power.
      // The closing *OPC? makes the tester answer when the change is complete, so later steps do
      // not measure during it.
      if (p.HandoverFlag == 0)
        Add(kav::Format("%i;PROC:SIGN:CHCC %i,%i,%i;*OPC?", address, static_cast<int>(FirstChannel(p)),
                        static_cast<int>(p.TimeSlot), MaxPcl(p)));
      return true;
    case 8:
      Add(kav::Format("%i;CONF:MCON:MSL:MESL %i", address, static_cast<int>(p.TimeSlot)));
      // One line asks for two values: the number of measurement reports so far and the present
      // level of the traffic channel. Evaluation reads them as parts 0 and 1, so the order of the
      // queries matters.
      Queue("%i;RREP:COUN?;:PROC:BSS:TCH:LEV:UTIM?");
      return true;
    case 9:
      // The level is sent only if step 8 found another one set. A level that stays the same needs
      // no fresh reports before the RX level is judged.
      if (p.KeepTchLevel == 0) Add(kav::Format("%i;PROC:BSS:TCH:LEV:UTIM %3.1f", address, p.TchLevel));
      if (Any(s, kFastBer)) {
        Queue("%i;CONF:RXQ:CONT:HTIM 0,0.2");
        Queue("%i;CONF:RXQ:BER1:CONT:REP NONE,NONE");
        Add(kav::Format("%i;CONF:RXQ:BER1:CONT BBB,%i", address, static_cast<int>(p.BerFrames)));
        Add(kav::Format("%i;CONF:RXQ:BER1:CONT:LEV:UTIM %3.1f", address, p.TchLevel));
        Queue("%i;CONF:RXQ:BER:TSET T1");
        // The mid channel has no BER start row of its own, so its measurement is started here. It
        // runs while step 11 measures power; the low and high channels start theirs in row 1.
        if (p.TchMidChannelEnable != 0) Queue("%i;INIT:RXQ:BER");
      }
      return true;
    case 10:
      if (Any(s, kTxTests)) {
        Queue("%i;CONF:POW:MPR:CONT:REP SING,NONE,NONE");
        // This burst count holds for all three channels; step 64 replaces it with the count for
        // the other PCLs.
        Add(kav::Format("%i;CONF:POW:MPR:CONT SCAL,%i", address, static_cast<int>(p.ModPowerBursts)));
      }
      return true;
    // Sent once for all channels. It has to precede step 14, where the first spectrum measurement
    // can start.
    case 13: QueueSpectrumSetup(p); return true;
    case 64:
      // The PCL loop measures on the mid channel alone, so the item ends here if that channel is
      // off or no PCL test is ticked. The channel steps are over by now, which makes it possible
      // to change the burst count of the shared power measurement.
      if (Any(s, kPclTests)) {
        Add(kav::Format("%i;CONF:POW:MPR:CONT SCAL,%i", address, static_cast<int>(p.ModPowerBurstsOtherPcls)));
        Link->ItemDone = p.TchMidChannelEnable == 0;
      } else {
        Link->ItemDone = true;
      }
      return true;
    default: break;
  }
  if (const ChannelStep c = ChannelStepOf(step); c.channel >= 0) {
    // The late BER step clears the NAN mark of the RX level that follows, whatever it measures.
    if (c.row == kRowBerLate) p.RxLevNanFlag = 0;
    // A disabled channel still passes through its steps, but they queue nothing. The step numbers
    // therefore do not depend on the selection.
    if (Enabled(p, c.channel)) QueueChannelRow(p, c.channel, c.row);
    return true;
  }
  const int pcl = PclOfStep(step);
  // An unticked PCL costs two empty steps. The test for pcl < 1 also keeps the shift from being
  // done with -1.
  if (pcl < 1 || !Any(p.SelectedPcls, 1u << pcl)) return true;
  // Odd steps set the level and even steps measure it: steps 83 and 84 both give PCL 10, as (83 -
  // 63) / 2 and (84 - 63) / 2. The call returns to the mid channel with the same command, since
  // the high channel may have been the last one used.
  if (step % 2 == 1)
    Add(kav::Format("%i;PROC:SIGN:CHCC %i,%i,%i;*OPC?", address, static_cast<int>(p.TchMidChannel),
                    static_cast<int>(p.TimeSlot), pcl));
  else
    Queue("%i;READ:POW:MPR?");
  return true;
}

// The call goes to the band of "Network" unless it is there already; the commands of the new band go to its
// group, the handover itself to the group the call is on.
void myTestItem::Handover(P& p) {
  // A negative result means the tester offers no function group for the band. The item then stops
  // before the flags or the current address are changed.
  const int target = kav::gsmcall::GsmSignallingAddress(*Link, p.Network);
  const gm::GsmBand* band = gm::BandOf(p.Network);
  if (target < 0 || band == nullptr) {
    kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_OPTION);
    return;
  }
  // The call is already on the wanted group. The flag is cleared explicitly because it is kept in
  // the parameters and could still be set from an earlier run; steps 4 to 7 and the report depend
  // on it.
  if (Address() == target) {
    p.HandoverFlag = 0;
    Queue(p.BandIndicator == 1 ? "%i;CONF:NETW:SYST:BIND G19" : "%i;CONF:NETW:SYST:BIND G18");
    return;
  }
  p.HandoverFlag = 1;
  // Remembers where the call was before the first change of band. Going from group A to B saves A
  // and sets the mark, and going back to A clears the mark. Going on from B to a third group takes
  // neither branch, so A stays saved. This must happen before the current address is overwritten.
  if (Link->SavedSecAddress == target && Link->SystemSwitched) {
    Link->SystemSwitched = false;
  } else if (!Link->SystemSwitched) {
    Link->SystemSwitched = true;
    Link->SavedSecAddress = Address();
  }
  // The losses are looked up with the target address, because cable loss differs with frequency.
  // They have to be known before the port is set up below.
  if (AttTakenFromTable(false)) {
    const int mid = static_cast<int>(p.TchMidChannel);
    p.AttenuationIn = Link->GetCurrentAttIn(mid, target, 0);
    p.AttenuationOut = Link->GetCurrentAttOut(mid, target, 0);
  }
  // Kept before the switch, since the handover command itself must go to the group that still
  // holds the call.
  const int old = Address();
  // From here on Queue fills in the address of the new group. Its port, losses, level, slot,
  // channel, power class and level mode are set first, so that the channel is ready when the old
  // group is told to hand over.
  Link->CurrentSecAddress = target;
  kav::gsmcall::QueuePortAndLoss(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
  Add(kav::Format("%i;CONF:BSS:TCH:LEV:UTIM %3.1f", target, p.TchLevel));
  Add(kav::Format("%i;CONF:BSS:TCH:TIM %i", target, static_cast<int>(p.TimeSlot)));
  Add(kav::Format("%i;CONF:BSS:TCH:CHAN %i", target, static_cast<int>(FirstChannel(p))));
  // The number is the same PCL that MaxPcl gives, so the phone arrives with its highest power.
  Queue(HighBand(p) ? "%i;CONF:NETW:MS:POW 0" : "%i;CONF:NETW:MS:POW 5");
  Queue(p.Autoranging != 0 ? "%i;LEV:MODE AUT" : "%i;LEV:MODE PCL");
  Add(kav::Format("%i;CONF:HAND:TARG %s", old, band->dualBandName));
  Add(kav::Format("%i;PROC:SIGN:ACT HAND;*OPC?", old));
  // The start of the waiting time that step 4 checks against MaximumTime. It is stored signed and
  // cast back to unsigned before the subtraction.
  p.CallStartingTime = static_cast<int32_t>(kav::GetTickCount());
}

// Settings for one spectrum are sent only if it is selected. If both are, the combined measurement
// gets its own mode and repetition in addition, because the start and fetch commands then address
// it instead of the single ones.
void myTestItem::QueueSpectrumSetup(const P& p) {
  const uint32_t s = p.SelectedTests;
  const int address = Address();
  // Sends the ticked variable points with numbers from 1 to 4 and their frequency in two decimals,
  // so the default first point goes out as "VMP1 0.80". An unticked point is left as it is in the
  // tester.
  const auto varPoints = [&](const char* format) {
    for (int n = 0; n < 4; ++n)
      if (Any(s, kVarPoint1 << n)) Add(kav::Format(format, address, n + 1, p.VarOffsetFrequency[n]));
  };
  if (Any(s, kSpectrumModulation)) {
    // Offsets are switched off as well as on, so a setting left in the tester by another
    // measurement cannot stay active. With the default 0x7FF all 11 are on.
    for (int n = 1; n <= 11; ++n)
      Add(kav::Format("%i;CONF:SPEC:MOD:CONT:MPO%i:ENAB %s", address, n,
                      Any(p.SpectrumModOffsets, 1u << (n - 1)) ? "ON" : "OFF"));
    varPoints("%i;CONF:SPEC:MOD:CONT:VMP%i %4.2f");
    Add(kav::Format("%i;CONF:SPEC:MOD:CONT ARR,%i", address, static_cast<int>(p.SpectrumModBursts)));
    // The single shot belongs to the measurement that is really started. With both spectra
    // selected that is the combined one, which gets it below.
    if (!Any(s, kSpectrumSwitching)) Queue("%i;CONF:SPEC:MOD:CONT:REP SING,NONE,NONE");
  }
  if (Any(s, kSpectrumSwitching)) {
    // Bit and number are related through the shared table, in the order 400, 600, 1200 and 1800
    // kHz used by the dialog.
    for (int n = 1; n <= 4; ++n)
      Add(kav::Format("%i;CONF:SPEC:SWIT:CONT:MPO%i:ENAB %s", address, n,
                      Any(p.SpectrumSwitchOffsets, gm::kSwitchingOffsetBits[n - 1]) ? "ON" : "OFF"));
    varPoints("%i;CONF:SPEC:SWIT:CONT:VMP%i %4.2f");
    Queue("%i;CONF:SPEC:SWIT:NOSL 1");
    Add(kav::Format("%i;CONF:SPEC:SWIT:CONT ARR,%i", address, static_cast<int>(p.SpectrumSwitchBursts)));
    if (!Any(s, kSpectrumModulation)) Queue("%i;CONF:SPEC:SWIT:CONT:REP SING,NONE,NONE");
  }
  // Comes last, after both single measurements have received their offsets and burst counts.
  if (SpectraOf(s) == Spectra::Both) {
    Queue("%i;CONF:SPEC:MSW:CONT ARR");
    Queue("%i;CONF:SPEC:MSW:CONT:REP SING,NONE,NONE");
  }
}

// Each condition here has a twin in EvaluateChannelRow. If the two differed, evaluation would read
// an answer to a question that was not asked, or an answer would be left unread.
void myTestItem::QueueChannelRow(const P& p, int channel, int row) {
  const uint32_t s = p.SelectedTests;
  const bool ber = Any(s, kFastBer), early = Any(p.Features, kBerEarly);
  switch (row) {
    case kRowChannel:
      // Reached for the low and high channels, as the mid channel has no step with this row. The
      // reply to *OPC? holds back the measurements until the phone has changed over.
      Add(kav::Format("%i;PROC:SIGN:CHAN %i;*OPC?", Address(), static_cast<int>(ChannelNumber(p, channel))));
      return;
    case kRowBerStart:
      if (ber) Queue("%i;INIT:RXQ:BER");
      return;
    case kRowModPower:
      if (Any(s, kTxTests)) Queue("%i;READ:POW:MPR?");
      return;
    case kRowBerEarly:
    case kRowBerLate:
      // Early and late rows exclude each other: the comparison is true in one of them and false in
      // the other, so the BER result is fetched once per channel. Early means right after power
      // and modulation, late means after the spectra.
      if (ber && early == (row == kRowBerEarly)) Queue("%i;FETC:RXQ:BER?");
      return;
    case kRowRxLev:
      // The answer has three parts: report count, RX level and call state. The state is asked
      // along with the level because a lost call would make the level worthless.
      if (Any(s, kRxLev)) Queue("%i;RREP:COUN?;RXL?;:SENS:SIGN:STAT?");
      return;
    default: break;
  }
  const Spectra variant = SpectrumVariant(row);
  // Of three neighbouring rows, the two for the variants not selected stop here.
  if (SpectraOf(s) != variant) return;
  const int kind = SpectrumKind(row);
  // Arrays and variable points serve the graph output, so both need the graph option; the variable
  // points also need at least one ticked point.
  if (kind >= 2 && !Any(s, kSpectrumGraphs)) return;
  if (kind == 3 && !Any(s, kVarPoints)) return;
  static constexpr const char* kCommands[4][3] = {
      {"%i;INIT:SPEC:MOD", "%i;INIT:SPEC:SWIT", "%i;INIT:SPEC:MSW"},
      {"%i;FETC:SPEC:MOD?", "%i;FETC:SPEC:SWIT?", "%i;FETC:SPEC:MSW?"},
      {"%i;FETC:ARR:SPEC:MOD?", "%i;FETC:ARR:SPEC:SWIT?", "%i;FETC:ARR:SPEC:MSW?"},
      {"%i;FETC:ARR:SPEC:MOD:VMP?", "%i;FETC:ARR:SPEC:SWIT:VMP?", "%i;FETC:ARR:SPEC:MSW:VMP?"},
  };
  // Row 12 gives kind (12 - 4) / 3 = 2 and column (12 - 4) % 3 = 2, hence the array fetch of the
  // combined measurement.
  Queue(kCommands[kind][(row - kRowSpectrumFirst) % 3]);
}

// ---------------------------------------------------------------- evaluation

bool myTestItem::EvaluateResult(void* link, void* initset, void* measset) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  auto& m = *static_cast<M*>(measset);
  const int step = Link->StepNumber;
  switch (step) {
    case 0: p.Autoranging = kav::NewestAnswer(*Link) == "AUT" ? 1 : 0; return true;
    // The steps that follow assume a call. The helper gets the signalling state so that the item
    // does not go on to change channels without one.
    case 1: gm::RequireCall(*Link, ModuleHandle, kav::NewestAnswer(*Link)); return true;
    case 2: p.Connector = gm::ConnectorOf(kav::NewestAnswer(*Link)); return true;
    case 4: {
      if (p.HandoverFlag == 0) return true;
      // CED is the state of an established call, here on the new group because the address has
      // been switched.
      if (kav::NewestAnswer(*Link) == "CED") {
        Mark(m.HandoverPassed, m.HandoverExecuted);
        return true;
      }
      // Unsigned subtraction stays right when the tick counter wraps: a start at 0xFFFFFF00 and an
      // end at 0x100 give 0x200, or 512 ms.
      const uint32_t elapsed = kav::GetTickCount() - static_cast<uint32_t>(p.CallStartingTime);
      // The product is formed in 64 bits so that a large MaximumTime cannot wrap. The default of
      // 10 allows 10000 ms. Running out of time is recorded as a failed handover; until then the
      // step is repeated every 50 ms.
      if (static_cast<uint64_t>(elapsed) > static_cast<uint64_t>(p.MaximumTime) * 1000u)
        Verdict(false, m.HandoverPassed, m.HandoverExecuted);
      else
        kav::PollAgain(*Link, kPollMs);
      return true;
    }
    case 6: {
      // After a handover step 6 has sent no question, so there must be no check of the answer.
      if (p.HandoverFlag != 0 || !gm::EnoughParts(*Link, ModuleHandle, 3)) return true;
      const kav::StringList& parts = Link->AnswerParts;
      // The phone already uses the mid channel, the slot and the highest power: no channel change.
      if (kav::gsmcall::ReadsBack(parts, 0, p.TchMidChannel) && kav::gsmcall::ReadsBackInt(parts, 1, p.TimeSlot) &&
          kav::gsmcall::ReadsBackInt(parts, 2, MaxPcl(p)))
        Link->StepNumber += 1;
      return true;
    }
    case 8: {
      if (!gm::EnoughParts(*Link, ModuleHandle, 2)) return true;
      // The base for counting fresh reports: EvaluateRxLev compares later counts with it.
      m.RxLevStartCount = kav::PartInt(Link->AnswerParts, 0);
      // Set when the tester already uses the wanted level. Step 9 then does not send it, and the
      // RX level is judged without waiting for three new reports.
      p.KeepTchLevel = kav::gsmcall::ReadsBack(Link->AnswerParts, 1, p.TchLevel) ? 1 : 0;
      return true;
    }
    default: break;
  }
  if (const ChannelStep c = ChannelStepOf(step); c.channel >= 0) {
    if (Enabled(p, c.channel)) EvaluateChannelRow(p, m, c.channel, c.row);
    return true;
  }
  const int pcl = PclOfStep(step);
  // Odd PCL steps only confirm the change of level; the even ones bring the measured values.
  if (pcl >= 1 && step % 2 == 0 && Any(p.SelectedPcls, 1u << pcl)) EvaluateAtPCL(pcl, &p, &m);
  return true;
}

template <class Results>
void myTestItem::JudgeModPower(const P& p, Results& r, PowerWindow power, const ModPowerTests& tests) {
  const uint32_t bits = p.SelectedTests;
  // The answer gives average and maximum side by side, and t picks one of them. With maximum
  // selected, the peak phase error is read from part 8, the RMS phase error from part 11 and the
  // frequency error from part 14; otherwise from 7, 10 and 13. Any stored value other than 1
  // counts as average.
  const size_t t = p.AveragingType == 1 ? 1 : 0;
  const kav::StringList& parts = Link->AnswerParts;
  // A value the tester gave no number for is kept as none; its verdict still reads the part as the rule does.
  r.AvgBurstPower = kav::KeptPart(parts, 15);
  // Readings are stored whether or not their test is selected. Verdict and executed byte are
  // written for selected tests only, and the report prints just those.
  r.TimingError = kav::KeptPart(parts, 3);
  r.PeakPhaseError = kav::KeptPart(parts, 7 + t);
  r.RmsPhaseError = kav::KeptPart(parts, 10 + t);
  r.FrequencyError = kav::KeptPart(parts, 13 + t);
  using kav::LimitTest;
  if (Any(bits, tests.avg))
    JudgeAnswerPart(0, 15, LimitTest::Range, power.lower(), power.upper(), r.AvgBurstPowerPassed,
                    r.AvgBurstPowerExecuted);
  if (Any(bits, tests.timing))
    JudgeAnswerPart(3, 3, LimitTest::Magnitude, 0, p.TimingErrorUpperLimit, r.TimingErrorPassed,
                    r.TimingErrorExecuted);
  // The power template has no number: the tester compares the burst itself and answers with a
  // word. Anything other than MATC counts as failed.
  if (Any(bits, tests.tmpl)) Verdict(kav::PartAt(parts, 5) == "MATC", r.TemplatePassed, r.TemplateExecuted);
  if (Any(bits, tests.peak))
    JudgeAnswerPart(7 + t, 7 + t, LimitTest::Magnitude, 0, p.PeakPhaseErrorUpperLimit, r.PeakPhaseErrorPassed,
                    r.PeakPhaseErrorExecuted);
  if (Any(bits, tests.rms))
    JudgeAnswerPart(10 + t, 10 + t, LimitTest::Magnitude, 0, p.RmsPhaseErrorUpperLimit, r.RmsPhaseErrorPassed,
                    r.RmsPhaseErrorExecuted);
  if (Any(bits, tests.freq))
    JudgeAnswerPart(13 + t, 13 + t, LimitTest::Magnitude, 0, p.FrequencyErrorUpperLimit, r.FrequencyErrorPassed,
                    r.FrequencyErrorExecuted);
}

// The power and modulation answer has 16 parts; a shorter one ends the item before anything is read.
constexpr size_t kModPowerParts = 16;

// Judges the answer against the power window of this PCL and with the selection bits of the PCL
// group. An answer that is too short leaves the stored results as they were.
void myTestItem::EvaluateAtPCL(int pcl, P* p, M* m) {
  if (pcl < 0 || pcl >= 20 || !gm::EnoughParts(*Link, ModuleHandle, kModPowerParts)) return;
  JudgeModPower(*p, m->Pcl[pcl], PowerAt(*p, pcl), kPclModPower);
}

void myTestItem::EvaluateChannelRow(P& p, M& m, int channel, int row) {
  ChannelResults& r = m.Channels[channel];
  const uint32_t s = p.SelectedTests;
  const bool ber = Any(s, kFastBer), early = Any(p.Features, kBerEarly);
  switch (row) {
    case kRowModPower:
      // The selection is tested before the length of the answer. The other way round, an
      // unselected test would end the item for lack of parts.
      if (!Any(s, kTxTests) || !gm::EnoughParts(*Link, ModuleHandle, kModPowerParts)) return;
      JudgeModPower(p, r, PowerAt(p, MaxPcl(p)), kChannelModPower);
      return;
    case kRowBerEarly:
    case kRowBerLate:
      if (!ber || early != (row == kRowBerEarly) || !gm::EnoughParts(*Link, ModuleHandle, 2)) return;
      // The error rate is part 1 of the answer. It is judged against an upper limit alone, 0.2
      // percent by default.
      r.BerClassII = kav::KeptPart(Link->AnswerParts, 1);
      JudgeAnswerPart(1, 1, kav::LimitTest::Upper, 0, p.BerClassIIUpperLimit, r.BerClassIIPassed,
                      r.BerClassIIExecuted);
      return;
    case kRowRxLev:
      if (Any(s, kRxLev)) EvaluateRxLev(p, m, r);
      return;
    default: break;
  }
  // Rows 4 to 6 just start a spectrum measurement and bring no result, so evaluation begins with
  // the summaries at row 7. The upper bound keeps SpectrumKind within its four kinds.
  if (row >= kRowSpectrumFirst + 3 && row <= kRowSpectrumLast) EvaluateSpectrum(p, r, row);
}

// A reading passes through several gates: the call must still stand, enough reports must have come
// since the level changed, and the level must be a number. Each call either settles the result or
// asks for another poll of the same step, with the state carried in RxLevStartCount, KeepTchLevel,
// RxLevNanFlag and reports_.
void myTestItem::EvaluateRxLev(P& p, M& m, ChannelResults& r) {
  if (!gm::EnoughParts(*Link, ModuleHandle, 3)) return;
  const kav::StringList& parts = Link->AnswerParts;
  if (!gm::InCallState(kav::PartAt(parts, 2))) {
    kav::StopItemWithMessage(*Link, ModuleHandle, IDS_CALL_DROPPED);
    // The jump target is named in every case, while the step result 2 is set only if the operator
    // ticked the option for a dropped call. The failure is counted directly, because the level
    // itself gets no verdict; the report prints a separate line for it.
    Link->JumpTarget = Text(IDS_TEST_END);
    if (Any(p.Features, kDroppedCallToTestEnd)) Link->StepResult = 2;
    r.RxLevDroppedCall = 1;
    Link->FailedCount++;
    return;
  }
  // The count is compared in 64 bits, so the difference cannot overflow. With a start count of 8,
  // counts 9 and 10 wait and 11 is accepted.
  const int32_t count = kav::PartInt(parts, 0);
  // The phone reports the new level only after a few measurement reports.
  if (p.KeepTchLevel == 0 && static_cast<int64_t>(count) - m.RxLevStartCount < 3) {
    WaitForReports(r);
    return;
  }
  const double number = kav::PartNumber(parts, 1);
  // Stored before the check for a missing value, so the block holds what the last answer gave. The
  // executed byte tells whether the number counts.
  r.RxLev = kav::TruncatedUInt32(number);
  if (!kav::PartIsNan(parts, 1)) {
    const RxWindow w = RxLevWindow(p);
    // A number no 32-bit field holds (an infinity, an instrument's no-value code) is judged as the number it is.
    const bool fits = std::isfinite(number) && number > -2147483649.0 && number < 4294967296.0;
    // The field is unsigned, so a negative level is stored as a large number; casting it back to
    // signed restores it for the comparison.
    const double level = fits ? static_cast<double>(static_cast<int32_t>(r.RxLev)) : number;
    // A level that came as a text is judged as the 0 it reads as where that fails, and is invalid where it would pass.
    kav::RecordJudgement(*Link, level >= w.lower && level <= w.upper, kav::ReadPart(parts, 1).has_value(),
                         r.RxLevPassed, r.RxLevExecuted);
    // The phone has now reported on this level. The level is the same on the next channels, so
    // they do not wait for three reports again.
    p.KeepTchLevel = 1;
  } else if (p.RxLevNanFlag == 0) {
    // The first missing value is not yet held against the phone. Counting starts again from the
    // present report, and the step is polled once more. If the level was newly set, the wait for
    // three reports above applies again from this count.
    m.RxLevStartCount = count;
    p.RxLevNanFlag = 1;
    kav::PollAgain(*Link, kPollMs);
  } else if (static_cast<int64_t>(count) < static_cast<int64_t>(m.RxLevStartCount) + 2) {
    // A second chance needs two further reports. With a missing value at count 20, the result is
    // taken as invalid only from count 22 on.
    WaitForReports(r);
    return;
  } else {
    Invalid(r.RxLevExecuted);
  }
  // Reached when the level is judged, found invalid or asked for again after a first missing
  // value, so the next wait starts with its full time.
  reports_.Reset();
}

// Bounds the waiting, since a phone that sends no reports would keep the count unchanged and the
// step would repeat for ever. When the time is over the result is marked invalid and the item goes
// on with the next step.
void myTestItem::WaitForReports(ChannelResults& r) {
  if (!reports_.Over(Link->StepNumber)) {
    kav::PollAgain(*Link, kPollMs);
    return;
  }
  // No new report in time: what the phone reports now is no measurement of the level it was given.
  reports_.Reset();
  Invalid(r.RxLevExecuted);
}

void myTestItem::EvaluateSpectrum(const P& p, ChannelResults& r, int row) {
  const uint32_t s = p.SelectedTests;
  const Spectra variant = SpectrumVariant(row);
  if (SpectraOf(s) != variant) return;
  const int kind = SpectrumKind(row);
  // Both flags are true for the combined measurement, so the code below handles the three variants
  // with two conditions.
  const bool mod = variant != Spectra::Switching, swit = variant != Spectra::Modulation;
  const kav::StringList& parts = Link->AnswerParts;
  if (kind == 1) {
    // The combined summary has its modulation verdict in part 2 and its switching verdict in part
    // 3; a single summary has its verdict in part 1.
    const size_t needed = variant == Spectra::Both ? 4 : 2;
    if (!gm::EnoughParts(*Link, ModuleHandle, needed)) return;
    // A switching measurement on its own does not set the reference power, so the field keeps its
    // earlier value there.
    if (mod) r.SpectrumRefPower = gm::SpectrumReferencePower(parts, 0);
    const auto judge = [&](size_t match, uint8_t& passed, uint8_t& executed) {
      gm::JudgeSpectrumMatch(*Link, parts, 0, match, passed, executed);
    };
    if (variant == Spectra::Modulation) judge(1, r.ModulationPassed, r.ModulationExecuted);
    if (variant == Spectra::Switching) judge(1, r.SwitchingPassed, r.SwitchingExecuted);
    if (variant == Spectra::Both) {
      judge(2, r.ModulationPassed, r.ModulationExecuted);
      judge(3, r.SwitchingPassed, r.SwitchingExecuted);
    }
    return;
  }
  if (!Any(s, kSpectrumGraphs)) return;
  if (kind == 2) {
    // 23 values belong to modulation and 9 to switching, so the combined answer has 32.
    const size_t needed = variant == Spectra::Both ? 32 : mod ? 23 : 9;
    if (!gm::EnoughParts(*Link, ModuleHandle, needed)) return;
    // Taking the array by reference makes the compiler accept only graphs of 73 points, which is
    // 36 on either side of the carrier. The copy is as long as the trace, so a trace may not be
    // longer than that.
    const auto store = [](double (&graph)[73], const std::vector<double>& trace) {
      std::copy(trace.begin(), trace.end(), graph);
    };
    if (mod) {
      store(r.ModulationGraph, gm::SpectrumTrace(parts, 0, gm::kModulationPoints, 23, gm::kNoLevel));
      // Arrays carry no verdict. This mark tells the report and the graph that the points were
      // really measured.
      r.ModulationGraphExecuted = 1;
    }
    if (swit) {
      // In the combined answer the switching values follow the 23 of modulation; alone they start
      // at 0.
      store(r.SwitchingGraph, gm::SpectrumTrace(parts, mod ? 23 : 0, gm::kSwitchingPoints, 9, gm::kNoLevel));
      r.SwitchingGraphExecuted = 1;
    }
    return;
  }
  if (!Any(s, kVarPoints)) return;
  const size_t count = variant == Spectra::Both ? 16 : 8;
  if (!gm::EnoughParts(*Link, ModuleHandle, count)) return;
  // VarPoints keeps modulation in 0 to 7 and switching in 8 to 15. A combined answer has 16 values
  // in that same order and fills the array from 0; switching alone has 8 and starts at 8.
  const size_t first = variant == Spectra::Switching ? 8 : 0;
  for (size_t i = 0; i < count; ++i) r.VarPoints[first + i] = gm::SpectrumLevel(parts, i);
}

// ---------------------------------------------------------------- demo

template <class Results>
void myTestItem::DrawModPower(const P& p, Results& r, PowerWindow power, const ModPowerTests& tests) {
  const auto random = [this](double a, double b) { return Link->Randomize(a, b); };
  // Values are drawn between the limits that a real run would be judged by, so marking them as
  // passed agrees with the numbers in the report.
  r.AvgBurstPower = random(power.lower(), power.upper());
  r.TimingError = random(-p.TimingErrorUpperLimit, p.TimingErrorUpperLimit);
  r.RmsPhaseError = random(0.0, p.RmsPhaseErrorUpperLimit);
  // A peak cannot be smaller than the RMS value of the same signal, so the drawn RMS error is the
  // lower end. With an RMS error of 3.2 the peak lies between 3.2 and 20 by default. The RMS line
  // must stay above this one.
  r.PeakPhaseError = random(r.RmsPhaseError, p.PeakPhaseErrorUpperLimit);
  r.FrequencyError = random(-p.FrequencyErrorUpperLimit, p.FrequencyErrorUpperLimit);
  const uint32_t s = p.SelectedTests;
  if (Any(s, tests.avg)) Mark(r.AvgBurstPowerPassed, r.AvgBurstPowerExecuted);
  if (Any(s, tests.timing)) Mark(r.TimingErrorPassed, r.TimingErrorExecuted);
  if (Any(s, tests.tmpl)) Mark(r.TemplatePassed, r.TemplateExecuted);
  if (Any(s, tests.peak)) Mark(r.PeakPhaseErrorPassed, r.PeakPhaseErrorExecuted);
  if (Any(s, tests.rms)) Mark(r.RmsPhaseErrorPassed, r.RmsPhaseErrorExecuted);
  if (Any(s, tests.freq)) Mark(r.FrequencyErrorPassed, r.FrequencyErrorExecuted);
}

void myTestItem::DemoAtPCL(int pcl, P* p, M* m) {
  if (pcl < 0 || pcl >= 20) return;
  PclResults& r = m->Pcl[pcl];
  DrawModPower(*p, r, PowerAt(*p, pcl), kPclModPower);
}

// Follows the steps and conditions of EvaluateResult but takes no answer from the tester, so that
// a demo report has the same lines as a real one.
bool myTestItem::DemoResult(void* link, void* initset, void* measset) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  auto& m = *static_cast<M*>(measset);
  const int step = Link->StepNumber;
  const uint32_t s = p.SelectedTests;
  const auto random = [this](double a, double b) { return Link->Randomize(a, b); };
  switch (step) {
    // Fixed values stand in for the tester's state, so that a setting from an earlier run does not
    // remain in the parameters.
    case 0: p.Autoranging = 0; return true;
    case 2: p.Connector = 1; return true;
    case 4:
      if (p.HandoverFlag != 0) Mark(m.HandoverPassed, m.HandoverExecuted);
      return true;
    case 8: m.RxLevStartCount = 1; return true;
    default: break;
  }
  const ChannelStep c = ChannelStepOf(step);
  if (c.channel < 0) {
    const int pcl = PclOfStep(step);
    if (pcl >= 1 && step % 2 == 0 && Any(p.SelectedPcls, 1u << pcl)) DemoAtPCL(pcl, &p, &m);
    return true;
  }
  // Matches the run: a disabled channel gets no values, and its block stays untouched.
  if (!Enabled(p, c.channel)) return true;
  ChannelResults& r = m.Channels[c.channel];
  const bool ber = Any(s, kFastBer), early = Any(p.Features, kBerEarly);
  const auto drawBer = [&] {
    r.BerClassII = random(0.0, p.BerClassIIUpperLimit);
    Mark(r.BerClassIIPassed, r.BerClassIIExecuted);
  };
  switch (c.row) {
    case kRowModPower:
      if (!Any(s, kTxTests)) return true;
      DrawModPower(p, r, PowerAt(p, MaxPcl(p)), kChannelModPower);
      return true;
    case kRowBerEarly:
    case kRowBerLate:
      if (ber && early == (c.row == kRowBerEarly)) drawBer();
      return true;
    case kRowRxLev:
      if (Any(s, kRxLev)) {
        const RxWindow w = RxLevWindow(p);
        // The window is that of the evaluation. With the defaults it is 6 to 11, and a drawn 9.7
        // is stored as 9, since the phone reports whole numbers.
        r.RxLev = kav::TruncatedUInt32(random(w.lower, w.upper));
        Mark(r.RxLevPassed, r.RxLevExecuted);
      }
      return true;
    default: break;
  }
  if (c.row < kRowSpectrumFirst + 3 || c.row > kRowSpectrumLast) return true;
  const Spectra variant = SpectrumVariant(c.row);
  if (SpectraOf(s) != variant) return true;
  const bool mod = variant != Spectra::Switching, swit = variant != Spectra::Modulation;
  const int kind = SpectrumKind(c.row);
  if (kind == 1) {
    if (mod) {
      // A fixed reference power, which the report prints and from which the graph derives the
      // modulation mask.
      r.SpectrumRefPower = 20.0;
      Mark(r.ModulationPassed, r.ModulationExecuted);
    }
    if (swit) Mark(r.SwitchingPassed, r.SwitchingExecuted);
    return true;
  }
  if (!Any(s, kSpectrumGraphs)) return true;
  if (kind == 2) {
    if (mod) {
      // Points outside the measured offsets must read as having no level; a zero would look like a
      // strong signal.
      std::fill(std::begin(r.ModulationGraph), std::end(r.ModulationGraph), gm::kNoLevel);
      for (int point : gm::kModulationPoints) {
        // A negative entry in the list has no place in the graph and would index in front of the
        // array.
        if (point < 0) continue;
        // Distance from the carrier in graph points: 4 is 200 kHz, 5 is 250 kHz, 8 is 400 kHz and
        // 12 is 600 kHz. The absolute value makes both sides alike.
        const int offset = std::abs(point - static_cast<int>(gm::kCarrierPoint));  // in 50 kHz
        // Levels fall with the distance as in a real spectrum. At 400 kHz the draw is between -62
        // and -58; from 600 kHz outwards it is between -70 and -62.
        const double top = offset >= 12 ? -62.0 : offset == 8 ? -58.0 : offset == 5 ? -43.0 : offset == 4 ? -38.0 : -28.0;
        const double bottom = offset >= 12 ? -70.0 : top - 4.0;
        r.ModulationGraph[point] = random(bottom, top);
      }
      r.ModulationGraphExecuted = 1;
    }
    if (swit) {
      std::fill(std::begin(r.SwitchingGraph), std::end(r.SwitchingGraph), gm::kNoLevel);
      for (int point : gm::kSwitchingPoints) {
        const int offset = std::abs(point - static_cast<int>(gm::kCarrierPoint));
        struct Range {
          int offset;
          double low, high;
        };
        // Offsets 36, 24, 12 and 8 are 1800, 1200, 600 and 400 kHz, and 0 is the carrier. A point
        // at another distance matches no entry and stays without a level.
        static constexpr Range kRanges[] = {{36, -77, -73}, {24, -75, -71}, {12, -71, -65}, {8, -63, -57}, {0, -17, -13}};
        for (const Range& range : kRanges)
          if (range.offset == offset) r.SwitchingGraph[point] = random(range.low, range.high);
      }
      r.SwitchingGraphExecuted = 1;
    }
    return true;
  }
  if (!Any(s, kVarPoints)) return true;
  // Modulation alone fills 0 to 7, switching alone 8 to 15 and both together 0 to 15, the layout
  // that EvaluateSpectrum writes.
  const size_t first = mod ? 0 : 8, last = swit ? 16 : 8;
  for (size_t i = first; i < last; ++i) r.VarPoints[i] = random(-90.0, -70.0);
  return true;
}

// ---------------------------------------------------------------- report

std::string myTestItem::Heading(const P& p, uint32_t channel, int pcl) {
  // The format comes from the string resources, so a translation has to keep the number, order and
  // types of these seven arguments. A band without a number must be sorted out before the call, as
  // both callers do.
  return kav::Format(Text(IDS_HEADING).c_str(), kav::gsmcall::GsmBandNumber(p.Network), static_cast<int>(channel), pcl,
                     static_cast<int>(p.TimeSlot), p.TchLevel, p.AttenuationIn, p.AttenuationOut);
}

template <class Results>
bool myTestItem::ShowModPower(const P& p, const Results& r, PowerWindow power, const ModPowerTests& tests,
                              const std::string& condition) {
  const uint32_t bits = p.SelectedTests;
  // One byte, the degree sign of the Western single-byte code pages, not UTF-8.
  const char* degree = "\xB0";
  bool any = false;
  // Prints the test's name and at the same time notes that something was printed, so no test can
  // be listed without the closing line.
  const auto name = [&](int id) {
    Link->ShowTestName(ModuleHandle, id, condition.c_str(), nullptr);
    any = true;
  };
  // Errors that are judged by magnitude are printed with a range from minus to plus the limit; the
  // RMS error has no sign and gets an upper limit only.
  const double L = p.TimingErrorUpperLimit, Pk = p.PeakPhaseErrorUpperLimit, F = p.FrequencyErrorUpperLimit;
  if (Any(bits, tests.avg)) {
    name(IDS_AVG_POWER);
    kav::ShowNumberInRange(*Link, power.lower(), power.upper(), r.AvgBurstPower, "dBm", r.AvgBurstPowerPassed,
                           r.AvgBurstPowerExecuted);
  }
  if (Any(bits, tests.tmpl)) {
    name(IDS_TEMPLATE);
    kav::ShowVerdict(*Link, r.TemplatePassed != 0, r.TemplateExecuted);
  }
  if (Any(bits, tests.timing)) {
    name(IDS_TIMING_ERROR);
    kav::ShowNumberInRange(*Link, -L, L, r.TimingError, "Bit", r.TimingErrorPassed, r.TimingErrorExecuted);
  }
  if (Any(bits, tests.peak)) {
    name(IDS_PEAK_PHASE);
    kav::ShowNumberInRange(*Link, -Pk, Pk, r.PeakPhaseError, degree, r.PeakPhaseErrorPassed, r.PeakPhaseErrorExecuted);
  }
  if (Any(bits, tests.rms)) {
    name(IDS_RMS_PHASE);
    kav::ShowNumberAtMost(*Link, p.RmsPhaseErrorUpperLimit, r.RmsPhaseError, degree, r.RmsPhaseErrorPassed,
                          r.RmsPhaseErrorExecuted);
  }
  if (Any(bits, tests.freq)) {
    name(IDS_FREQ_ERROR);
    kav::ShowNumberInRange(*Link, -F, F, r.FrequencyError, "Hz", r.FrequencyErrorPassed, r.FrequencyErrorExecuted);
  }
  // The separating line is left out when no test was selected, so an empty block leaves no trace
  // in the report.
  if (any) Link->ShowSingleLine();
  return any;
}

void myTestItem::ShowVariablePoints(const P& p, const ChannelResults& r, bool modulation, bool& rule) {
  const size_t first = modulation ? 0 : 8;
  const int nameId = modulation ? IDS_SPECTRUM_MODULATION : IDS_SPECTRUM_SWITCHING;
  const char* unit = modulation ? "dBc" : "dBm";
  const uint8_t state = modulation ? r.ModulationExecuted : r.SwitchingExecuted;
  const std::string format = Text(IDS_AT_VARIABLE);
  for (int slot = 0; slot < 8; ++slot) {
    // Outermost below the carrier first, then from the innermost above it outwards.
    const int k = slot < 4 ? 3 - slot : slot - 4;
    // An unticked point is skipped, but the others keep their places in the array, because the
    // index is taken from the slot and not counted.
    if (!Any(p.SelectedTests, kVarPoint1 << k)) continue;
    // With the default frequencies, slots 0 to 3 are -1.6, -1.4, -1.0 and -0.8 MHz and slots 4 to
    // 7 are +0.8 to +1.6 MHz. For switching, slot 5 is +1.0 MHz and reads VarPoints[13].
    const double offset = slot < 4 ? -p.VarOffsetFrequency[k] : p.VarOffsetFrequency[k];
    Link->ShowTestName(ModuleHandle, nameId, kav::Format(format.c_str(), offset).c_str(), nullptr);
    const double level = r.VarPoints[first + static_cast<size_t>(slot)];
    // Single points have no limit of their own here, so they are printed without a verdict; the
    // state is derived from the level and from whether the spectrum was measured.
    kav::ShowNumber(*Link, level, unit, kav::kNoVerdict, gm::SpectrumPointState(level, state));
    rule = true;
  }
}

void myTestItem::ShowSpectrum(const P& p, const ChannelResults& r, bool modulation) {
  const uint32_t s = p.SelectedTests;
  const uint8_t passed = modulation ? r.ModulationPassed : r.SwitchingPassed;
  const uint8_t state = modulation ? r.ModulationExecuted : r.SwitchingExecuted;
  // Remembers whether lines have been printed since the last separating line, so that two such
  // lines do not follow each other.
  bool rule = false;
  if (Any(s, modulation ? kSpectrumModulation : kSpectrumSwitching)) {
    const uint32_t bursts = modulation ? p.SpectrumModBursts : p.SpectrumSwitchBursts;
    const std::string condition = kav::Format(Text(IDS_BURSTS).c_str(), static_cast<int>(bursts));
    Link->ShowTestName(ModuleHandle, modulation ? IDS_MODULATION : IDS_SWITCHING, condition.c_str(), nullptr);
    kav::ShowVerdict(*Link, passed != 0, state);
    rule = true;
  }
  const uint8_t graphExecuted = modulation ? r.ModulationGraphExecuted : r.SwitchingGraphExecuted;
  // Needs both the measured mark and the option: the mark may be missing if the measurement was
  // cut short, and the values would then mean nothing.
  if (graphExecuted != 0 && Any(s, kSpectrumGraphs)) {
    const double* graph = modulation ? r.ModulationGraph : r.SwitchingGraph;
    const uint32_t offsets = modulation ? p.SpectrumModOffsets : p.SpectrumSwitchOffsets;
    const int nameId = modulation ? IDS_SPECTRUM_MODULATION : IDS_SPECTRUM_SWITCHING;
    const char* unit = modulation ? "dBc" : "dBm";
    // Prints one offset if its bit is set. The line table supplies bit, label and graph point
    // together, so the value shown belongs to the label.
    const auto show = [&](const gm::OffsetLine& l) {
      if (!Any(offsets, l.bit)) return;
      Link->ShowTestName(ModuleHandle, nameId, Text(l.labelId).c_str(), nullptr);
      kav::ShowNumber(*Link, graph[l.point], unit, kav::kNoVerdict, gm::SpectrumPointState(graph[l.point], state));
    };
    if (modulation) {
      for (const gm::OffsetLine& l : gm::kModulationBelow) show(l);
      // Modulation levels are relative to the carrier in dBc, so the reference power in dBm is
      // printed between the two sides. Switching levels are absolute and need none.
      Link->ShowTestName(ModuleHandle, IDS_REFERENCE_POWER, Text(IDS_AT_CARRIER).c_str(), nullptr);
      kav::ShowNumber(*Link, r.SpectrumRefPower, "dBm", kav::kNoVerdict, gm::SpectrumPointState(r.SpectrumRefPower, state));
      for (const gm::OffsetLine& l : gm::kModulationAbove) show(l);
    } else {
      for (const gm::OffsetLine& l : gm::kSwitchingLines) show(l);
    }
    if (rule) Link->ShowSingleLine();
    // Starts afresh for the variable points, which get their own separating line if at least one
    // of them is ticked.
    rule = false;
    ShowVariablePoints(p, r, modulation, rule);
  }
  if (rule) Link->ShowSingleLine();
}

void myTestItem::DisplayAtPCL(int pcl, P* p, M* m) {
  if (pcl < 0 || pcl >= 20) return;
  // A band outside the five has no number to head the lines with.
  if (gm::BandOf(p->Network) != nullptr) Link->ShowTestSetHeader(Heading(*p, p->TchMidChannel, pcl).c_str(), true);
  const std::string condition = kav::Format(Text(IDS_BURSTS).c_str(), static_cast<int>(p->ModPowerBurstsOtherPcls));
  ShowModPower(*p, m->Pcl[pcl], PowerAt(*p, pcl), kPclModPower, condition);
}

bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  auto& p = *static_cast<P*>(initset);
  auto& m = *static_cast<M*>(measset);
  // Parts 0 to 17 are the three channels with six parts each, and 18 to 36 are PCLs 1 to 19. The
  // return value is true at part 36 alone and tells that the report is complete, so the early
  // returns below have to pass on last as well.
  if (part < 0 || part > 36) return false;
  const bool last = part == 36;
  const uint32_t s = p.SelectedTests;
  if (part >= 18) {
    // Part 18 is PCL 1 and part 36 is PCL 19. These results need the mid channel, where the PCL
    // loop measures.
    const int pcl = part - 17;
    if (p.TchMidChannelEnable != 0 && Any(p.SelectedPcls, 1u << pcl)) DisplayAtPCL(pcl, &p, &m);
    return last;
  }
  static constexpr int kOrder[] = {kMid, kLow, kHigh};
  // Part 10 gives channel entry 1, the low one, and section 10 % 6 = 4, the RX level.
  const int channel = kOrder[part / 6];
  if (!Enabled(p, channel)) return last;
  const ChannelResults& r = m.Channels[channel];
  switch (part % 6) {
    case 0: {
      if (gm::BandOf(p.Network) != nullptr)
        Link->ShowTestSetHeader(Heading(p, ChannelNumber(p, channel), MaxPcl(p)).c_str(), true);
      int firstEnabled = -1;
      for (int c : kOrder)
        if (firstEnabled < 0 && Enabled(p, c)) firstEnabled = c;
      // The handover happens once per run, so its verdict is printed under the heading of the
      // first enabled channel and not repeated for the others.
      if (p.HandoverFlag != 0 && channel == firstEnabled) {
        Link->ShowTestName(ModuleHandle, IDS_HANDOVER, nullptr, nullptr);
        kav::ShowVerdict(*Link, m.HandoverPassed != 0, m.HandoverExecuted);
        Link->ShowSingleLine();
      }
      break;
    }
    case 1:
      ShowModPower(p, r, PowerAt(p, MaxPcl(p)), kChannelModPower,
                   kav::Format(Text(IDS_BURSTS).c_str(), static_cast<int>(p.ModPowerBursts)));
      break;
    case 2: ShowSpectrum(p, r, false); break;
    case 3: ShowSpectrum(p, r, true); break;
    case 4: {
      if (!Any(s, kRxLev)) break;
      const RxWindow w = RxLevWindow(p);
      Link->ShowTestName(ModuleHandle, IDS_RX_LEV, nullptr, nullptr);
      // The limits are converted to whole numbers with saturation, so an extreme stored level
      // cannot overflow the conversion. The level is read back as signed, as in the evaluation.
      kav::ShowWholeInRange(*Link, kav::SaturatedInt<int32_t>(w.lower), kav::SaturatedInt<int32_t>(w.upper),
                            static_cast<int32_t>(r.RxLev), "", r.RxLevPassed, r.RxLevExecuted);
      // A lost call leaves the level without a verdict, so the failure gets a line of its own.
      if (r.RxLevDroppedCall != 0) {
        Link->ShowTestName(ModuleHandle, IDS_DROPPED_LINE, nullptr, nullptr);
        kav::ShowVerdict(*Link, false, kav::kExecuted);
      }
      Link->ShowSingleLine();
      break;
    }
    case 5: {
      if (!Any(s, kFastBer)) break;
      const std::string condition = kav::Format(Text(IDS_FRAMES).c_str(), "", static_cast<int>(p.BerFrames));
      Link->ShowTestName(ModuleHandle, IDS_BBB, condition.c_str(), nullptr);
      kav::ShowNumberAtMost(*Link, p.BerClassIIUpperLimit, r.BerClassII, "%", r.BerClassIIPassed, r.BerClassIIExecuted);
      Link->ShowSingleLine();
      break;
    }
    default: break;
  }
  return last;
}

// ---------------------------------------------------------------- graphs

bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  const auto& m = *static_cast<const M*>(measset);
  // Parts 0 to 5 are two graphs for each channel, the even part for modulation and the odd one for
  // switching. Each return hands back this value, so that drawing ends after part 5 even if the
  // high channel is off.
  const bool last = part == 5;
  if (part < 0 || part > 5) return last;
  static constexpr int kOrder[] = {kMid, kLow, kHigh};
  const int channel = kOrder[part / 2];
  const bool modulation = part % 2 == 0;
  if (!Enabled(p, channel) || !Any(p.SelectedTests, kSpectrumGraphs)) return last;
  const ChannelResults& r = m.Channels[channel];
  // One unit is 50 kHz, so 36 is 1800 kHz. The masks below use the same units, and the 73 values
  // are the points from -36 to 36.
  graphaxis x{-36.0, 36.0, 4.0, ""};
  // Switching needs more room at the top: its levels are in dBm, while modulation is relative to
  // the carrier.
  graphaxis y{-90.0, modulation ? 10.0 : 40.0, 10.0, "%3.1f"};
  const kav::StringList labels = gm::SpectrumBarLabels();
  // Both graphs of a channel name its reference power.
  const std::string subtitle =
      gm::SpectrumSubtitle(Text(IDS_GRAPH_SUBTITLE), MaxPcl(p), static_cast<int>(ChannelNumber(p, channel)), r.SpectrumRefPower);
  const uint8_t executed = modulation ? r.ModulationGraphExecuted : r.SwitchingGraphExecuted;
  // Without a measurement the values lie on the lower edge of the axis, so the frame appears with
  // empty bars.
  std::vector<double> values(gm::kSpectrumPoints, y.min);
  if (executed != 0) {
    const double* graph = modulation ? r.ModulationGraph : r.SwitchingGraph;
    values.assign(graph, graph + gm::kSpectrumPoints);
  }
  kav::Rect plot;
  // Without a laid-out plot (an export) or a band there is nothing to draw a mask into or for.
  if (!Link->ShowBarGraphic(plot, 21, &y, values.data(), static_cast<int>(values.size()), &labels,
                            Text(modulation ? IDS_MODULATION_GRAPH : IDS_SWITCHING_GRAPH).c_str(), subtitle.c_str()) ||
      gm::BandOf(p.Network) == nullptr)
    return last;
  kav::ReportSurface* dc = Link->Canvas.ReportDC;
  if (dc == nullptr) return last;
  struct Point {
    double x, y;
  };
  // Translates each point from axis units into pixels of the laid-out plot and joins them. The
  // first point only moves the pen; otherwise a line would run in from wherever it stood.
  const auto polyline = [&](std::initializer_list<Point> points) {
    bool first = true;
    for (const Point& pt : points) {
      int px = 0, py = 0;
      Link->GetCoordinate(plot, pt.x, pt.y, px, py, &x, &y);
      if (first) dc->MoveTo(px, py);
      else dc->LineTo(px, py);
      first = false;
    }
  };
  // The width follows the resolution: 96 pixels per inch give 1 pixel and 600 give 6, so the line
  // looks about equally thick on screen and paper. The previous pen is kept, to be selected again
  // after drawing.
  const kav::Pen old = dc->SelectPen(kav::Pen{kav::PenStyle::Solid, Link->Canvas.PixelsPerInch / 90, kav::Rgb(128, 0, 0)});
  if (modulation) {
    const gm::ModulationMask k = gm::ModulationMaskOf(r.SpectrumRefPower);
    // The left half runs inwards and the right half outwards, with the same limits mirrored. The
    // corners at 2, 4, 5, 8 and 12 are 100, 200, 250, 400 and 600 kHz; from there the limit is
    // flat up to 1800 kHz. The gap between -2 and 2 is the carrier itself, which has no limit.
    polyline({{-36, k.e}, {-12, k.e}, {-8, k.d}, {-5, k.c}, {-4, k.b}, {-2, k.a}});
    polyline({{2, k.a}, {4, k.b}, {5, k.c}, {8, k.d}, {12, k.e}, {36, k.e}});
  } else {
    // These limits depend on band and power, so they are taken for the PCL of maximum power at
    // which the channels are measured. The lines join the limits at 400, 600, 1200 and 1800 kHz
    // and leave the middle free.
    const gm::SwitchingLimits l = gm::SwitchingLimitsOf(p.Network, static_cast<uint32_t>(MaxPcl(p)));
    polyline({{-36, l.at1800}, {-24, l.at1200}, {-12, l.at600}, {-8, l.at400}});
    polyline({{8, l.at400}, {12, l.at600}, {24, l.at1200}, {36, l.at1800}});
  }
  dc->SelectPen(old);
  return last;
}

}  // namespace

// Ties the item to the two blocks it works on. They must be the same types as P and M, because the
// methods cast the untyped pointers they are given to these.
KAV_ITEM_LIBRARY(myTestItem, gsmfullmeas::GsmFullMeasParams, gsmfullmeas::GsmFullMeasMeas)
