// The stored blocks of "TDMA IS136 Call Testset": parameters 520 bytes, measurements 528 bytes and the trace areas of the selected traces behind them, with their keys in file order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kav/ItemKit.h"

namespace tdmasuite {

// Defines the byte layout of the item's parameter and measurement blocks, and the tables that tie
// each stored key to a place in them. The measurement block has a fixed part followed by one array
// of doubles per selected trace, so its size and the position of each array follow from the
// selection word and the sampling rate in the parameters. The trace rows of the key table call
// back into the same offset functions, which keeps storing and sizing in step. The parameters must
// therefore be filled in before a measurement block is sized, read or stored, and must keep their
// selection and rate as long as that block is in use.
constexpr int kLevels = 11;

// Bits of "Selected Tests".
enum : uint32_t {
  // The trace bits do double duty: besides choosing a test, they decide which areas lie behind
  // SuiteMeas, so setting or clearing one changes the block's size and can move the areas after
  // it.
  kMsPower = 0x1, kPhaseError = 0x2, kMagnitudeError = 0x4, kEvm = 0x8, kOriginOffset = 0x10, kIqImbalance = 0x20,
  kFrequencyError = 0x40, kTimingError = 0x80, kAcp = 0x100, kMaho = 0x200, kShortBurstTrace = 0x400,
  kNormalBurstTrace = 0x800, kPhaseErrorTrace = 0x1000, kMagnitudeErrorTrace = 0x2000, kEvmTrace = 0x4000,
  kLeakage = 0x8000, kTemplate = 0x10000, kAcpTrace = 0x20000,
};
// All 18 bits from kMsPower to kAcpTrace; a new test bit has to be added here too.
constexpr uint32_t kAllTests = 0x3FFFF;
// The low ten bits, kMsPower to kMaho. None of them is a trace bit, so the default measurement
// block is the bare 528 bytes.
constexpr uint32_t kDefaultTests = 0x3FF;

// Bits of "Optimization", the measurement plan of a run.
enum : uint32_t {
  // The plan exists so that one answer can serve several results. MS power alone gives 0x8 and a
  // power reading; together with EVM it gives 0x1, as the modulation answer carries the power too;
  // together with the normal burst trace it gives 0x4, where the trace is fetched from the same
  // power measurement.
  kPlanScalarModulation = 0x1, kPlanTraceModulation = 0x2, kPlanPowerTrace = 0x4, kPlanScalarPower = 0x8,
  kPlanBurstTraceAlone = 0x10,
};

// The gap members spell out the padding that the alignment of the doubles would insert anyway:
// gap20 takes the slot field's end at 20 up to 24, and gap516 rounds the size up to a multiple of
// 8. As named members they are zeroed and copied like the rest, which matters where whole blocks
// are compared byte by byte.
struct SuiteParams {
  uint32_t DTCHChannel;
  // Selects the pair in Limits that judges MS power. A stored 11 has no pair, so the run stops
  // before it sends anything.
  uint32_t DTCHMac;             // 0 to 10
  double DTCHLevel;             // dBm
  // A value off this list stops the run at its first step, while the report still prints, with
  // "---" for the slots.
  int32_t DTCHSlotCombination;  // 0 slots 1&4, 1 slots 2&5, 2 slots 3&6
  uint8_t gap20[4];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  char Description[40];
  uint32_t SelectedTests;
  uint8_t gap84[4];
  double OriginOffsetUpper;     // dB
  double FrequencyErrorUpper;   // Hz
  double EvmPeakUpper;          // %
  double EvmRmsUpper;           // %
  double IqImbalanceUpper;      // dB
  double PeakMagnitudeUpper;    // %
  double RmsMagnitudeUpper;     // %
  double PeakPhaseUpper;        // degrees
  double RmsPhaseUpper;         // degrees
  double TimingErrorUpper;      // symbols
  uint32_t ModulationAveraging;
  int32_t TxMeasurementMode;    // 0 average, 1 maximum
  int32_t EvaluationMode;       // 0 whole burst, 1 first 10 symbols
  uint8_t gap180[4];
  double AcpPeakUpper[6];       // channels -1, -2, -3, +1, +2, +3; dBc
  // The index order differs from AcpPeakUpper: channel +1 is element 3 there and element 0 here.
  // Code that handles both kinds in one loop must map the index per kind.
  double AcpRmsUpper[6];        // channels +1, +2, +3, -1, -2, -3; dBc
  double PeakLeakageUpper;      // dBm
  double RmsLeakageUpper;       // dBm
  int32_t TimeDomainChannel;    // -3 to 3
  uint32_t AcpAveraging;
  int32_t AcpMeasurementMode;   // 0 RMS average, 1 RMS maximum
  // Decides what is judged, not what is kept: with 1 the peak values are still stored, but their
  // Executed bytes stay 0 and they count neither as passed nor as failed.
  int32_t AcpIncludingMode;     // 0 peak, 1 RMS, 2 both
  // Lower, upper per MAC level; MAC2 alone holds its upper limit first (see LowerAt/UpperAt).
  double Limits[2 * kLevels];   // dBm
  // Any nonzero value counts as eight samples, so compare through EightSamples and not with 1 or
  // 8.
  uint32_t SamplingRate;        // 0 one sample per symbol, else eight
  // Written by the run itself. A selection with a phase, magnitude or EVM trace leaves only
  // kPlanTraceModulation of it: the phase trace with EVM starts from 0x1 and ends as 0, so the
  // stored value is not a full record of what was measured.
  uint32_t Optimization;        // the plan of the last run
  uint32_t BerUpper;
  uint32_t RssiLower;
  // Both ends are inclusive: with the defaults 15 and 19 a reading of 19 passes and 20 fails.
  uint32_t RssiUpper;
  int32_t Connector;            // 0 RF1, 1 any other: read from the tester by every run
  uint32_t MahoDelay;           // ms
  uint8_t gap516[4];
};
// The size and offset checks stop the build when a member is added, resized or moved, as the
// blocks are stored and exchanged by position.
static_assert(sizeof(SuiteParams) == 520);
static_assert(offsetof(SuiteParams, DTCHLevel) == 8);
static_assert(offsetof(SuiteParams, DTCHSlotCombination) == 16);
static_assert(offsetof(SuiteParams, AttenuationIn) == 24);
static_assert(offsetof(SuiteParams, Description) == 40);
static_assert(offsetof(SuiteParams, SelectedTests) == 80);
static_assert(offsetof(SuiteParams, OriginOffsetUpper) == 88);
static_assert(offsetof(SuiteParams, TimingErrorUpper) == 160);
static_assert(offsetof(SuiteParams, ModulationAveraging) == 168);
static_assert(offsetof(SuiteParams, EvaluationMode) == 176);
static_assert(offsetof(SuiteParams, AcpPeakUpper) == 184);
static_assert(offsetof(SuiteParams, AcpRmsUpper) == 232);
static_assert(offsetof(SuiteParams, PeakLeakageUpper) == 280);
static_assert(offsetof(SuiteParams, TimeDomainChannel) == 296);
static_assert(offsetof(SuiteParams, AcpIncludingMode) == 308);
static_assert(offsetof(SuiteParams, Limits) == 312);
static_assert(offsetof(SuiteParams, SamplingRate) == 488);
static_assert(offsetof(SuiteParams, Optimization) == 492);
static_assert(offsetof(SuiteParams, BerUpper) == 496);
static_assert(offsetof(SuiteParams, Connector) == 508);
static_assert(offsetof(SuiteParams, MahoDelay) == 512);

// The index in Limits of a level's lower and upper limit.
constexpr int LowerAt(int level) { return level == 2 ? 5 : 2 * level; }
// Levels 0 to 10 only, as neither function checks its argument: level 11 would give 22 and 23,
// past the 22 elements of Limits. Level 3 gives lower 6 and upper 7, level 2 gives lower 5 and
// upper 4. Go through these two functions for every access, since a plain 2 * level would swap the
// limits of level 2.
constexpr int UpperAt(int level) { return level == 2 ? 4 : 2 * level + 1; }

// A modulation or power value: measured once, by the first answer that delivers it.
struct Measured {
  double Value;
  // Means something only together with Executed: 0 here is a failure when Executed is 1, and no
  // verdict when it is 0. A reading that was no number ends as Passed 0, Executed 1, with
  // kav::kNoNumber as the value.
  uint8_t Passed;
  uint8_t Executed;
  // Keeps a later answer from overwriting the value, as when both the power and the modulation
  // answer deliver MS power. A member may bear its struct's name only while the struct declares no
  // constructor, so keep this an aggregate.
  uint8_t Measured;
  uint8_t gap[5];
};
// A judged value without the measured byte.
struct Judged {
  double Value;
  uint8_t Passed;
  uint8_t Executed;
  uint8_t gap[6];
};
// A reference level has no limit and so no verdict byte; Executed sits right behind the value,
// where Measured and Judged have Passed.
struct Reference {
  double Value;  // dBm
  uint8_t Executed;
  uint8_t gap[7];
};
// A trace's slot: the 4 bytes of an address stay 0; the area is found by the selection.
struct TraceSlot {
  // No key covers this member, so a value left in it is not stored and comes back as 0 after
  // loading.
  uint32_t Slot;
  // Tells a filled area from one that is merely reserved: a selected trace has its area from the
  // start, but its curve is drawn only when this is 1.
  uint8_t Executed;
  uint8_t gap[3];
};
// The offsets in SuiteMeas build on these sizes; TraceSlot must also keep 4-byte alignment,
// because its array starts at 444, which is no multiple of 8.
static_assert(sizeof(Measured) == 16 && sizeof(Judged) == 16 && sizeof(Reference) == 16 && sizeof(TraceSlot) == 8);

// Indexes of the modulation results, in block order.
enum ModulationResult : int {
  // The order is fixed by the stored block: result n lies at 16 + 16 * n, so kTiming, the tenth,
  // lies at 160. The key table lists the results in this order as well.
  kOrigin, kFrequency, kEvmPeak, kEvmRms, kIq, kMagnitudePeak, kMagnitudeRms, kPhasePeak, kPhaseRms, kTiming,
  kModulationResults
};
// Indexes of the traces, in block order of their slots.
enum Trace : int {
  // These index SuiteMeas::Traces and are not interchangeable with Area: the normal burst comes
  // first here but second among the areas, and each burst trace has two slots, one per sampling
  // rate, for its single area.
  kNormal1x, kNormal8x, kShort1x, kShort8x, kPhaseTrace, kMagnitudeTrace, kEvmTraceSlot, kAcpTraceSlot, kTraceSlots
};

// The fixed part, present whatever is selected. Its 528 bytes are a multiple of 8, so the doubles
// of the first trace area behind it are aligned relative to the block's start.
struct SuiteMeas {
  // When two traces bring their own modulation measurement, the droop of the first one stays: 1.5
  // from the phase error answer is not replaced by 2.5 from the magnitude error answer.
  double AmplitudeDroop;   // dB
  uint8_t DroopExecuted;
  uint8_t gap9[7];
  Measured Modulation[kModulationResults];  // 16 to 175
  Reference AcpPeakCenter;                  // 176
  Judged AcpPeak[6];                        // channels -1, -2, -3, +1, +2, +3; dBc
  Reference AcpRmsCenter;                   // 288
  // Same index order as AcpRmsUpper, so value i is judged by limit i; the tester lists channels -3
  // to +3, so its parts must be reordered on the way in. Whether they hold average or maximum
  // values depends on AcpMeasurementMode.
  Judged AcpRms[6];                         // channels +1, +2, +3, -1, -2, -3; dBc
  Measured MsPower;                         // 400, dBm
  double PeakLeakage;                       // 416, dBm
  uint8_t PeakLeakagePassed;
  uint8_t PeakLeakageExecuted;
  uint8_t gap426[6];
  double RmsLeakage;                        // 432, dBm
  uint8_t RmsLeakagePassed;
  uint8_t RmsLeakageExecuted;
  uint8_t TemplatePassed;                   // 442
  uint8_t TemplateExecuted;
  TraceSlot Traces[kTraceSlots];            // 444
  uint32_t Rssi;                            // 508
  uint8_t RssiPassed;
  uint8_t RssiExecuted;
  uint8_t gap514[2];
  uint32_t Ber;                             // 516
  // Read the verdict from here and do not recompute it from the value: a report of "BER" without
  // its number fails, although 0 would lie within the default limit of 2.
  uint8_t BerPassed;
  uint8_t BerExecuted;
  uint8_t gap522[6];
};
static_assert(sizeof(SuiteMeas) == 528);
static_assert(offsetof(SuiteMeas, Modulation) == 16);
// Checks an element inside the array, so a change to the size of Measured or to the place of
// kTiming is caught too.
static_assert(offsetof(SuiteMeas, Modulation[kTiming]) == 160);
static_assert(offsetof(SuiteMeas, AcpPeakCenter) == 176);
static_assert(offsetof(SuiteMeas, AcpPeak) == 192);
static_assert(offsetof(SuiteMeas, AcpRmsCenter) == 288);
static_assert(offsetof(SuiteMeas, AcpRms) == 304);
static_assert(offsetof(SuiteMeas, MsPower) == 400);
static_assert(offsetof(SuiteMeas, PeakLeakage) == 416);
static_assert(offsetof(SuiteMeas, RmsLeakage) == 432);
static_assert(offsetof(SuiteMeas, TemplatePassed) == 442);
static_assert(offsetof(SuiteMeas, Traces) == 444);
static_assert(offsetof(SuiteMeas, Rssi) == 508);
static_assert(offsetof(SuiteMeas, Ber) == 516);

// The trace areas behind the fixed part, in their order; a burst trace has two lengths (one or eight samples a symbol).
enum Area : int { kShortArea, kNormalArea, kPhaseArea, kMagnitudeArea, kEvmArea, kAcpArea, kAreas };
// One row per Area, in the order the areas lie in the block. Traces whose length does not depend
// on the rate repeat their count in both columns, so that AreaPoints needs no special case; the
// burst traces have eight times the points, 182 and 1456 or 202 and 1616.
struct AreaKind {
  uint32_t bit;
  int points1x;
  int points8x;
};
// Indexed by Area, so the rows and that enum must change together. Moving a row also moves the
// areas behind it.
inline constexpr AreaKind kAreaKinds[kAreas] = {
    {kShortBurstTrace, 182, 1456}, {kNormalBurstTrace, 202, 1616}, {kPhaseErrorTrace, 157, 157},
    {kMagnitudeErrorTrace, 157, 157}, {kEvmTrace, 157, 157}, {kAcpTrace, 872, 872},
};
constexpr bool EightSamples(const SuiteParams& p) { return p.SamplingRate != 0; }
// Counts points, not bytes, and does not look at the selection: an unselected trace has a count
// too.
constexpr int AreaPoints(bool eight, int area) { return eight ? kAreaKinds[area].points8x : kAreaKinds[area].points1x; }
constexpr int AreaPoints(const SuiteParams& p, int area) { return AreaPoints(EightSamples(p), area); }
// The byte offset of an area in the measurement block, or 0 when its trace is not selected.
constexpr size_t AreaAt(uint32_t selected, bool eight, int area) {
  // 0 can stand for "not there" because a real area never starts before 528. Callers have to test
  // for it, as offset 0 is the amplitude droop.
  if ((selected & kAreaKinds[area].bit) == 0) return 0;
  size_t at = sizeof(SuiteMeas);
  // Adds up only the selected areas in front of this one. With the short burst and ACP traces at
  // one sample per symbol, the ACP area starts at 528 + 182 * 8 = 1984; with everything selected
  // at eight samples, the normal burst starts at 528 + 1456 * 8 = 12176.
  for (int a = 0; a < area; ++a)
    if ((selected & kAreaKinds[a].bit) != 0) at += static_cast<size_t>(AreaPoints(eight, a)) * sizeof(double);
  return at;
}
constexpr size_t AreaAt(const SuiteParams& p, int area) { return AreaAt(p.SelectedTests, EightSamples(p), area); }
// Must walk the areas by the same rule as AreaAt, so that the last selected area ends exactly at
// the size returned here. The phase error trace alone gives 528 + 157 * 8 = 1784.
constexpr size_t MeasSizeOf(uint32_t selected, bool eight) {
  size_t size = sizeof(SuiteMeas);
  for (int a = 0; a < kAreas; ++a)
    if ((selected & kAreaKinds[a].bit) != 0) size += static_cast<size_t>(AreaPoints(eight, a)) * sizeof(double);
  return size;
}
constexpr size_t MeasSizeOf(const SuiteParams& p) { return MeasSizeOf(p.SelectedTests, EightSamples(p)); }
// 182 + 202 + 3 * 157 + 872 = 1727 points, times 8 bytes, plus 528.
static_assert(MeasSizeOf(kAllTests, false) == 14344);
// Only the two burst traces grow: 1456 + 1616 + 3 * 157 + 872 = 4415 points, times 8 bytes, plus
// 528.
static_assert(MeasSizeOf(kAllTests, true) == 35848);

// The default description, string 2 of the item's table.
constexpr int kDefaultDescriptionId = 2;

// ---------------------------------------------------------------- parameter keys

using P = SuiteParams;
// The lower key is passed in whole because MAC0 spells it "Limit" and the other levels "Limits";
// the upper key is built from n, which therefore has to be a plain digit and not a named constant.
// LowerAt and UpperAt keep the file order at lower, then upper, even for MAC2, whose values lie
// the other way round in the block.
#define TDMASUITE_LIMITS(n, lowerKey, lower, upper) \
  KAV_ELEMENT(P, Limits, LowerAt(n), lowerKey, lower), KAV_ELEMENT(P, Limits, UpperAt(n), "MAC" #n " Upper Limit", upper)
// The order here is the order of the keys in the file, not that of the members: the level comes
// before the MAC. Unsigned 32-bit members go through KAV_LONG, signed ones and doubles through
// KAV_FIELD. The round-trip test expects 68 entries, with the MAC2 lower limit at index 43.
inline constexpr kav::Field kParamFields[] = {
    KAV_LONG(P, DTCHChannel, "DTCH Channel", 1),
    KAV_FIELD(P, DTCHLevel, "DTCH Level", -80.0),
    KAV_LONG(P, DTCHMac, "DTCH MAC", 6),
    KAV_FIELD(P, DTCHSlotCombination, "DTCH Slot Combination", 0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(kDefaultDescriptionId),
    KAV_LONG(P, SelectedTests, "Selected Tests", kDefaultTests),
    KAV_FIELD(P, OriginOffsetUpper, "Origin Offset Upper Limit", -20.0),
    KAV_FIELD(P, FrequencyErrorUpper, "Frequency Error Upper Limit", 200.0),
    KAV_FIELD(P, EvmPeakUpper, "EVM Peak Upper Limit", 35.0),
    KAV_FIELD(P, EvmRmsUpper, "EVM RMS Upper Limit", 12.5),
    KAV_FIELD(P, IqImbalanceUpper, "IQ Imbalance Upper Limit", -20.0),
    KAV_FIELD(P, PeakMagnitudeUpper, "Peak Magnitude Error Upper Limit", 35.0),
    KAV_FIELD(P, RmsMagnitudeUpper, "RMS Magnitude Error Upper Limit", 12.5),
    KAV_FIELD(P, PeakPhaseUpper, "Peak Phase Error Upper Limit", 12.0),
    KAV_FIELD(P, RmsPhaseUpper, "RMS Phase Error Upper Limit", 5.0),
    KAV_FIELD(P, TimingErrorUpper, "Timing Error Upper Limit", 0.5),
    KAV_LONG(P, ModulationAveraging, "Modulation Averaging", 10),
    KAV_FIELD(P, TxMeasurementMode, "TX Measurement Mode", 1),
    KAV_FIELD(P, EvaluationMode, "Evaluation Mode", 0),
    KAV_ELEMENT(P, AcpPeakUpper, 0, "ACP Peak Channel -1 Upper Limit", -26.0),
    KAV_ELEMENT(P, AcpPeakUpper, 1, "ACP Peak Channel -2 Upper Limit", -45.0),
    KAV_ELEMENT(P, AcpPeakUpper, 2, "ACP Peak Channel -3 Upper Limit", -45.0),
    KAV_ELEMENT(P, AcpPeakUpper, 3, "ACP Peak Channel +1 Upper Limit", -26.0),
    KAV_ELEMENT(P, AcpPeakUpper, 4, "ACP Peak Channel +2 Upper Limit", -45.0),
    KAV_ELEMENT(P, AcpPeakUpper, 5, "ACP Peak Channel +3 Upper Limit", -45.0),
    KAV_ELEMENT(P, AcpRmsUpper, 0, "ACP RMS Channel +1 Upper Limit", -26.0),
    KAV_ELEMENT(P, AcpRmsUpper, 1, "ACP RMS Channel +2 Upper Limit", -45.0),
    KAV_ELEMENT(P, AcpRmsUpper, 2, "ACP RMS Channel +3 Upper Limit", -45.0),
    KAV_ELEMENT(P, AcpRmsUpper, 3, "ACP RMS Channel -1 Upper Limit", -26.0),
    KAV_ELEMENT(P, AcpRmsUpper, 4, "ACP RMS Channel -2 Upper Limit", -45.0),
    KAV_ELEMENT(P, AcpRmsUpper, 5, "ACP RMS Channel -3 Upper Limit", -45.0),
    KAV_FIELD(P, PeakLeakageUpper, "Peak Leakage Power Upper Limit", -60.0),
    KAV_FIELD(P, RmsLeakageUpper, "RMS Leakage Power Upper Limit", -60.0),
    KAV_FIELD(P, TimeDomainChannel, "Time Domain Adjacent Channel", 2),
    KAV_LONG(P, AcpAveraging, "ACP Averaging", 10),
    KAV_FIELD(P, AcpMeasurementMode, "ACP Measurement Mode", 1),
    KAV_FIELD(P, AcpIncludingMode, "ACP Including Mode", 1),
    TDMASUITE_LIMITS(0, "MAC0 Lower Limit", 24.0, 30.0),
    TDMASUITE_LIMITS(1, "MAC1 Lower Limits", 24.0, 30.0),
    TDMASUITE_LIMITS(2, "MAC2 Lower Limits", 24.0, 30.0),
    TDMASUITE_LIMITS(3, "MAC3 Lower Limits", 20.0, 26.0),
    TDMASUITE_LIMITS(4, "MAC4 Lower Limits", 16.0, 22.0),
    TDMASUITE_LIMITS(5, "MAC5 Lower Limits", 12.0, 18.0),
    TDMASUITE_LIMITS(6, "MAC6 Lower Limits", 8.0, 14.0),
    TDMASUITE_LIMITS(7, "MAC7 Lower Limits", 4.0, 10.0),
    TDMASUITE_LIMITS(8, "MAC8 Lower Limits", -3.0, 5.0),
    TDMASUITE_LIMITS(9, "MAC9 Lower Limits", -8.0, 0.0),
    TDMASUITE_LIMITS(10, "MAC10 Lower Limits", -13.0, -5.0),
    KAV_LONG(P, SamplingRate, "Sampling Rate", 1),
    KAV_LONG(P, Optimization, "Optimization", 0).Keep(),
    KAV_LONG(P, BerUpper, "BER Upper Limit", 2),
    KAV_LONG(P, RssiLower, "RSSI Lower Lower Limit", 15),
    KAV_LONG(P, RssiUpper, "RSSI Lower Upper Limit", 19),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_LONG(P, MahoDelay, "MAHO Delay", 1000),
};
#undef TDMASUITE_LIMITS

// ---------------------------------------------------------------- measurement keys

using M = SuiteMeas;

// A trace's area where the selection and the sampling rate put it, or left out.
template <int A, int Rate>
size_t TraceRowAt(const void* params) {
  const auto& p = *static_cast<const P*>(params);
  // Rate is 1, 8 or -1, where -1 fits both rates. At eight samples the row with Rate 1 compares
  // false with true and drops out while the row with Rate 8 stays, so a burst trace is stored
  // under exactly one of its two keys.
  if (Rate >= 0 && (Rate == 8) != EightSamples(p)) return kav::kNotPlaced;
  const size_t at = AreaAt(p, A);
  // Without this translation a trace that is not selected would be placed at offset 0, over the
  // amplitude droop.
  return at == 0 ? kav::kNotPlaced : at;
}
template <int A>
int TraceRowPoints(const void* params) {
  // Gives a count even for a trace that is not selected; it is TraceRowAt that leaves the row out.
  return AreaPoints(*static_cast<const P*>(params), A);
}
template <int A, int Rate>
constexpr kav::Field TraceRow(const char* key) {
  // The callbacks receive nothing but the parameters, so area and rate have to be template
  // arguments: each row gets functions of its own, whose addresses are constants and fit into the
  // constexpr table.
  return kav::TailArray(key, kav::ParamType::Double).PlacedBy(&TraceRowAt<A, Rate>).SizedBy(&TraceRowPoints<A>);
}

// The flag keys come from joining string literals, so key must be a literal. The RMS magnitude
// error is written out by hand in the table because its value key ends in a bracket that its flag
// keys do not have.
#define TDMASUITE_MEASURED(n, key)                                        \
  KAV_FIELD(M, Modulation[n].Value, key, 0.0),                            \
      KAV_FLAG(M, Modulation[n].Passed, key " Passed", false),            \
      KAV_FLAG(M, Modulation[n].Executed, key " Executed", false),        \
      KAV_FLAG(M, Modulation[n].Measured, key " Measured", false)
// n is the index in the block and key names the channel, and the two have to be matched by hand:
// RMS channel -1 is element 3, while peak channel -1 is element 0.
#define TDMASUITE_JUDGED(member, n, key)                                  \
  KAV_FIELD(M, member[n].Value, key, 0.0), KAV_FLAG(M, member[n].Passed, key " Passed", false), \
      KAV_FLAG(M, member[n].Executed, key " Executed", false)

// Listed in file order, which departs from the block in places: the RMS channels run 3, 4, 5, 0,
// 1, 2, and the normal burst precedes the short one although its area lies behind. That does no
// harm, as each row carries its own position. With every trace selected 114 keys are stored, since
// two of the eight trace rows drop out by rate.
inline constexpr kav::Field kMeasFields[] = {
    KAV_FIELD(M, AmplitudeDroop, "Amplitude Droop", 0.0),
    KAV_FLAG(M, DroopExecuted, "Amplitude Droop Executed", false),
    TDMASUITE_MEASURED(kOrigin, "Origin Offset"),
    TDMASUITE_MEASURED(kFrequency, "Frequency Error"),
    TDMASUITE_MEASURED(kEvmPeak, "EVM Peak"),
    TDMASUITE_MEASURED(kEvmRms, "EVM RMS"),
    TDMASUITE_MEASURED(kIq, "IQ Imbalance"),
    TDMASUITE_MEASURED(kMagnitudePeak, "Magnitude Error Peak"),
    KAV_FIELD(M, Modulation[kMagnitudeRms].Value, "Magnitude Error RMS)", 0.0),
    KAV_FLAG(M, Modulation[kMagnitudeRms].Passed, "Magnitude Error RMS Passed", false),
    KAV_FLAG(M, Modulation[kMagnitudeRms].Executed, "Magnitude Error RMS Executed", false),
    KAV_FLAG(M, Modulation[kMagnitudeRms].Measured, "Magnitude Error RMS Measured", false),
    TDMASUITE_MEASURED(kPhasePeak, "Peak Phase Error"),
    TDMASUITE_MEASURED(kPhaseRms, "RMS Phase Error"),
    TDMASUITE_MEASURED(kTiming, "Timimg Error"),
    KAV_FIELD(M, AcpPeakCenter.Value, "ACP Peak Center", 0.0),
    KAV_FLAG(M, AcpPeakCenter.Executed, "ACP Peak Center Executed", false),
    TDMASUITE_JUDGED(AcpPeak, 0, "ACP Peak Channel -1"),
    TDMASUITE_JUDGED(AcpPeak, 1, "ACP Peak Channel -2"),
    TDMASUITE_JUDGED(AcpPeak, 2, "ACP Peak Channel -3"),
    TDMASUITE_JUDGED(AcpPeak, 3, "ACP Peak Channel +1"),
    TDMASUITE_JUDGED(AcpPeak, 4, "ACP Peak Channel +2"),
    // The peak +3 bytes are stored under the RMS +3 keys, which the RMS +3 bytes use again below.
    KAV_FIELD(M, AcpPeak[5].Value, "ACP Peak Channel +3", 0.0),
    KAV_FLAG(M, AcpPeak[5].Passed, "ACP RMS Channel +3 Passed", false),
    KAV_FLAG(M, AcpPeak[5].Executed, "ACP RMS Channel +3 Executed", false),
    KAV_FIELD(M, AcpRmsCenter.Value, "ACP RMS Center", 0.0),
    KAV_FLAG(M, AcpRmsCenter.Executed, "ACP RMS Center Executed", false),
    TDMASUITE_JUDGED(AcpRms, 3, "ACP RMS Channel -1"),
    TDMASUITE_JUDGED(AcpRms, 4, "ACP RMS Channel -2"),
    TDMASUITE_JUDGED(AcpRms, 5, "ACP RMS Channel -3"),
    TDMASUITE_JUDGED(AcpRms, 0, "ACP RMS Channel +1"),
    TDMASUITE_JUDGED(AcpRms, 1, "ACP RMS Channel +2"),
    TDMASUITE_JUDGED(AcpRms, 2, "ACP RMS Channel +3"),
    KAV_FIELD(M, MsPower.Value, "MS Power", 0.0),
    KAV_FLAG(M, MsPower.Passed, "MS Power Passed", false),
    KAV_FLAG(M, MsPower.Executed, "MS Power Executed", false),
    KAV_FLAG(M, MsPower.Measured, "MS Power Measured", false),
    KAV_FIELD(M, PeakLeakage, "Peak Leakage Power", 0.0),
    KAV_FLAG(M, PeakLeakagePassed, "Peak Leakage Power Passed", false),
    KAV_FLAG(M, PeakLeakageExecuted, "Peak Leakage Power Executed", false),
    KAV_FIELD(M, RmsLeakage, "RMS Leakage Power", 0.0),
    KAV_FLAG(M, RmsLeakagePassed, "RMS Leakage Power Passed", false),
    KAV_FLAG(M, RmsLeakageExecuted, "RMS Leakage Power Executed", false),
    KAV_FLAG(M, TemplatePassed, "Template Passed", false),
    KAV_FLAG(M, TemplateExecuted, "Template Executed", false),
    TraceRow<kNormalArea, 1>("Normal Burst Graphic Sample 1x"),
    TraceRow<kNormalArea, 8>("Normal Burst Graphic Sample 8x"),
    KAV_FLAG(M, Traces[kNormal1x].Executed, "Normal Burst Graphic Sample 1x Executed", false),
    KAV_FLAG(M, Traces[kNormal8x].Executed, "Normal Burst Graphic Sample 8x Executed", false),
    TraceRow<kShortArea, 1>("Short Burst Graphic Sample 1x"),
    TraceRow<kShortArea, 8>("Short Burst Graphic Sample 8x"),
    KAV_FLAG(M, Traces[kShort1x].Executed, "Short Burst Graphic Sample 1x Executed", false),
    KAV_FLAG(M, Traces[kShort8x].Executed, "Short Burst Graphic Sample 8x Executed", false),
    TraceRow<kPhaseArea, -1>("Phase Error Graphic"),
    KAV_FLAG(M, Traces[kPhaseTrace].Executed, "Phase Error Graphic Executed", false),
    TraceRow<kMagnitudeArea, -1>("Magnitude Error Graphic"),
    KAV_FLAG(M, Traces[kMagnitudeTrace].Executed, "Magnitude Error Graphic Executed", false),
    TraceRow<kEvmArea, -1>("EVM Graphic"),
    KAV_FLAG(M, Traces[kEvmTraceSlot].Executed, "EVM Graphic Executed", false),
    TraceRow<kAcpArea, -1>("ACP Graphic"),
    KAV_FLAG(M, Traces[kAcpTraceSlot].Executed, "ACP Graphic Executed", false),
    KAV_LONG(M, Rssi, "RSSI", 0),
    KAV_FLAG(M, RssiPassed, "RSSI Passed", false),
    KAV_FLAG(M, RssiExecuted, "RSSI Executed", false),
    KAV_LONG(M, Ber, "BER", 0),
    KAV_FLAG(M, BerPassed, "BER Passed", false),
    KAV_FLAG(M, BerExecuted, "BER Executed", false),
};
#undef TDMASUITE_MEASURED
#undef TDMASUITE_JUDGED

}  // namespace tdmasuite
