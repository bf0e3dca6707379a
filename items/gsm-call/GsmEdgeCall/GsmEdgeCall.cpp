// "GSM Call Edge": blocks and their keys, the 31-step machine, the evaluation of the measurements, the demo.
#include <string>

#include "EdgeBlocks.h"
#include "ItemStrings.h"
#include "GsmCallCommon.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/Numbers.h"

namespace edge {

namespace {

using P = EdgeParams;
using M = EdgeMeas;
using kav::gsmcall::JudgeAnswerPart;
using kav::LimitTest;
using kav::MatchWord;

// Keys in the stored order: the offset order, but the switching burst count before the
// modulation one, and "Timing Error Upper Limit" twice (the second read takes the second value).
const kav::Field kParamFields[] = {
    KAV_FLAG(P, Evm95Enabled, "95 Percentile EVM Enabled", true),
    KAV_FLAG(P, MagError95Enabled, "95 Percentile Magnitude Error Enabled", true),
    KAV_FLAG(P, PhaseError95Enabled, "95 Percentile Phase Error Enabled", true),
    KAV_FLAG(P, AvgPowerEnabled, "Average Power Enabled", true),
    KAV_FLAG(P, BurstGraphEnabled, "Burst Power Graph Enabled", false),
    KAV_FLAG(P, EvmPeakEnabled, "EVM Peak Enabled", true),
    KAV_FLAG(P, EvmRmsEnabled, "EVM RMS Enabled", true),
    KAV_FLAG(P, FreqErrorEnabled, "Frequency Error Enabled", true),
    KAV_FLAG(P, RmsMagErrorEnabled, "RMS Magnitude Error Enabled", true),
    KAV_FLAG(P, PeakMagErrorEnabled, "Peak Magnitude Error Enabled", true),
    KAV_FLAG(P, ModGraphicsEnabled, "Modulation Graphics Enabled", false),
    KAV_FLAG(P, OriginOffsetEnabled, "Origin Offset Enabled", true),
    KAV_FLAG(P, PeakPowerEnabled, "Peak Burst Power Enabled", true),
    KAV_FLAG(P, PeakPhaseErrorEnabled, "Peak Phase Error Enabled", true),
    KAV_FLAG(P, RmsPhaseErrorEnabled, "RMS Phase Error Enabled", true),
    KAV_FLAG(P, SpecModGraphEnabled, "Spectrum due to Modulation Graphics Enabled", false),
    KAV_FLAG(P, SpecSwGraphEnabled, "Spectrum due to Switching Graphics Enabled", false),
    KAV_FLAG(P, SpecModEnabled, "Spectrum due to Modulation Enabled", true),
    KAV_FLAG(P, SpecSwEnabled, "Spectrum due to Switching Enabled", true),
    KAV_FLAG(P, TemplateEnabled, "Template Matching Enabled", true),
    KAV_FLAG(P, TimingErrorEnabled, "Timing Error Enabled", true),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, MeasSlot, "Meas Slot", 3),
    KAV_FIELD(P, TimingErrorLimit, "Timing Error Upper Limit", 2.0),
    KAV_FLAG(P, PowerMeasActive, "Power Measurement Activated", false).Keep(),
    KAV_FLAG(P, ModMeasActive, "Modulation Measurement Activated", false).Keep(),
    KAV_LONG(P, SpecModOffsets, "Spectrum Modulation Offsets", 24),
    KAV_LONG(P, SpecSwOffsets, "Spectrum Switching Offsets", 24),
    KAV_FIELD(P, Evm95Limit, "95 Percentile EVM Upper Limit", 15.0),
    KAV_FIELD(P, MagError95Limit, "95 Percentile Magnitude Error Upper Limit", 5.0),
    KAV_FIELD(P, PhaseError95Limit, "95 Percentile Phase Error Upper Limit", 5.0),
    KAV_LONG(P, PowerModBursts, "Power Modulation Number of Bursts", 100),
    KAV_FIELD(P, EvmPeakLimit, "EVM Peak Upper Limit", 30.0),
    KAV_FIELD(P, EvmRmsLimit, "EVM RMS Upper Limit", 9.0),
    KAV_FIELD(P, FreqErrorLimit, "Frequency Error Upper Limit", 90.0),
    KAV_FIELD(P, PeakMagErrorLimit, "Peak Magnitude Error Upper Limit", 17.7),
    KAV_FIELD(P, RmsMagErrorLimit, "RMS Magnitude Error Upper Limit", 12.5),
    KAV_FIELD(P, OriginOffsetLimit, "Origin Offset Upper Limit", -30.0),
    KAV_FIELD(P, PeakPhaseErrorLimit, "Peak Phase Error Upper Limit", 20.0),
    KAV_FIELD(P, RmsPhaseErrorLimit, "RMS Phase Error Upper Limit", 5.0),
    KAV_FIELD(P, PowerLowerLimit, "Power Lower Limit", 31.0),
    KAV_FIELD(P, PowerUpperLimit, "Power Upper Limit", 33.0),
    KAV_LONG(P, SpecSwBursts, "Spectrum due to Switching Number of Bursts", 10),
    KAV_LONG(P, SpecModBursts, "Spectrum due to Modulation Number of Bursts", 200),
    KAV_FIELD(P, TimingErrorLimit2, "Timing Error Upper Limit", 2.0),
    KAV_FIELD(P, MeasurementMode, "Measurement Mode", 0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, Tch, "TCH", 62),
    KAV_FIELD(P, TchLevel, "TCH Level", -85.0),
    KAV_LONG(P, Pcl, "PCL", 5),
    KAV_LONG(P, TimeSlot, "Time Slot", 3),
    KAV_FLAG(P, GprsOption, "GPRS Option available", false),
    KAV_FLAG(P, PacketData, "Packet Data active", false),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FLAG(P, MultiSlot, "Multi Slot active", false),
    KAV_FLAG(P, VarOffset1Active, "Variable Offset 1 Active", false),
    KAV_FLAG(P, VarOffset2Active, "Variable Offset 2 Active", false),
    KAV_FLAG(P, VarOffset3Active, "Variable Offset 3 Active", false),
    KAV_FLAG(P, VarOffset4Active, "Variable Offset 4 Active", false),
    KAV_FIELD(P, VarOffset1Freq, "Variable Offset 1 Frequency", 0.8),
    KAV_FIELD(P, VarOffset2Freq, "Variable Offset 2 Frequency", 1.0),
    KAV_FIELD(P, VarOffset3Freq, "Variable Offset 3 Frequency", 1.4),
    KAV_FIELD(P, VarOffset4Freq, "Variable Offset 4 Frequency", 1.6),
    KAV_FIELD(P, SlotCount, "Slot Count", 1),
    KAV_FLAG(P, SpectrumMeasActive, "Spectrum Measurement active", false).Keep(),
    KAV_FLAG(P, VarOffsetSelected, "Variable Offset Selected", false).Keep(),
};
// Pins the number of rows, so a key added or dropped stops the build until the count is changed
// too. The repeated timing error key counts as two rows, because it fills two different members.
static_assert(std::size(kParamFields) == 67);

// The three fields of a Result member.
#define EDGE_RESULT(member, key)                                                  \
  KAV_FIELD(M, member.Value, key, 0), KAV_FLAG(M, member.Passed, key " Passed", 0), \
      KAV_FIELD(M, member.Executed, key " Executed", 0)

// An array behind the fixed part: where the parameters place it, or nowhere when its flag is off.
template <ArrayIndex index>
size_t PlaceArray(const void* params) {
  // Offset 0 stands for "no array", here as in ArraysOf, so an array that is present must not
  // start at 0. The index is a template argument because the placing function is handed the
  // parameter block alone.
  const size_t offset = LocateArrays(*static_cast<const P*>(params)).offset[index];
  return offset != 0 ? offset : kav::kNotPlaced;
}
#define EDGE_ARRAY(Array, index) KAV_FIELD(Array, Values, kArrays[index].key, 0).PlacedBy(PlaceArray<index>)

// The table order is independent of the memory order: the array rows stand between fixed members,
// while their offsets are worked out from the parameters by PlaceArray.
const kav::Field kMeasFields[] = {
    EDGE_RESULT(AvgPower, "Average Burst Power"),
    KAV_FIELD(M, PeakPower, "Peak Burst Power", 0),
    KAV_FLAG(M, PeakPowerPassed, "Peak Burst Power Passed", 0),
    KAV_FIELD(M, PeakPowerExecuted, "Peak Burst Power Executed", 0),
    KAV_TEXT(M, Template, "Template", nullptr),
    KAV_FLAG(M, TemplatePassed, "Template Passed", 0),
    KAV_FIELD(M, TemplateExecuted, "Template Executed", 0),
    KAV_FIELD(M, TimingError, "Timing Error", 0),
    KAV_FLAG(M, TimingErrorPassed, "Timing Error Passed", 0),
    KAV_FIELD(M, TimingErrorExecuted, "Timing Error Executed", 0),
    EDGE_ARRAY(BurstArray, kBurstArray),
    KAV_FLAG(M, PowerGraphExecuted, "Power Graph Executed", 0),
    EDGE_RESULT(Evm95, "95 Percentile EVM"),
    EDGE_RESULT(EvmPeak, "EVM Peak"),
    EDGE_RESULT(EvmRms, "EVM RMS"),
    EDGE_RESULT(MagError95, "95 Percentile Magnitude Error"),
    EDGE_RESULT(PeakMagError, "Peak Magnitude Error"),
    EDGE_RESULT(RmsMagError, "RMS Magnitude Error"),
    EDGE_RESULT(PhaseError95, "95 Percentile Phase Error"),
    EDGE_RESULT(PeakPhaseError, "Peak Phase Error"),
    EDGE_RESULT(RmsPhaseError, "RMS Phase Error"),
    EDGE_RESULT(OriginOffset, "Origin Offset"),
    KAV_FIELD(M, FreqError, "Frequency Error", 0),
    KAV_FLAG(M, FreqErrorPassed, "Frequency Error Passed", 0),
    KAV_FIELD(M, FreqErrorExecuted, "Frequency Error Executed", 0),
    KAV_FIELD(M, SpecRefPower, "Spectrum Reference Power", 0),
    KAV_TEXT(M, SpecSw, "Spectrum due to Switching", nullptr),
    KAV_FLAG(M, SpecSwPassed, "Spectrum due to Switching Passed", 0),
    KAV_FIELD(M, SpecSwExecuted, "Spectrum due to Switching Executed", 0),
    KAV_TEXT(M, SpecMod, "Spectrum due to Modulation", nullptr),
    KAV_FLAG(M, SpecModPassed, "Spectrum due to Modulation Passed", 0),
    KAV_FIELD(M, SpecModExecuted, "Spectrum due to Modulation Executed", 0),
    EDGE_ARRAY(SpectrumArray, kModArray),
    KAV_FLAG(M, SpecModGraphExecuted, "Spectrum due to Modulation Graph Executed", 0),
    EDGE_ARRAY(SpectrumArray, kSwArray),
    KAV_FLAG(M, SpecSwGraphExecuted, "Spectrum due to Switching Graph Executed", 0),
    KAV_LONG(M, Gamma, "Gamma", 0),
    KAV_FIELD(M, VarPoints, "Spectrum due to Modulation Var Points", 0),
};
// Counted after macro expansion: the 11 EDGE_RESULT lines give 33 rows and the other 27 lines give
// one each.
static_assert(std::size(kMeasFields) == 60);

// ---------------------------------------------------------------- step helpers

// The modulation results of step 19 in the order their verdicts are formed.
struct ModulationRow {
  // Pointers to members let one loop serve every row, both for the real answer in step 19 and for
  // the demo values, without a block being bound to the table.
  Result M::*result;
  size_t part;  // part of the answer, plus the measurement mode from `byMode` on
  bool byMode;
  // Gates the verdict only. The value is stored whether or not the flag is set.
  uint8_t P::*enabled;
  double P::*limit;
  // The origin offset needs Upper because its limit is a negative level: with the default of -30
  // no magnitude could ever lie below it.
  LimitTest test;
};
// The mode-dependent rows start three parts apart, so modes 0 to 2 stay inside a row's own group.
// With mode 2 the EVM peak comes from part 4 + 2 = 6, the EVM RMS from 9 and the origin offset
// from 24. Part 3 is used by no row.
const ModulationRow kModulationRows[] = {
    {&M::Evm95, 0, false, &P::Evm95Enabled, &P::Evm95Limit, LimitTest::Magnitude},
    {&M::MagError95, 1, false, &P::MagError95Enabled, &P::MagError95Limit, LimitTest::Magnitude},
    {&M::PhaseError95, 2, false, &P::PhaseError95Enabled, &P::PhaseError95Limit, LimitTest::Magnitude},
    {&M::EvmPeak, 4, true, &P::EvmPeakEnabled, &P::EvmPeakLimit, LimitTest::Magnitude},
    {&M::EvmRms, 7, true, &P::EvmRmsEnabled, &P::EvmRmsLimit, LimitTest::Magnitude},
    {&M::PeakMagError, 10, true, &P::PeakMagErrorEnabled, &P::PeakMagErrorLimit, LimitTest::Magnitude},
    {&M::RmsMagError, 13, true, &P::RmsMagErrorEnabled, &P::RmsMagErrorLimit, LimitTest::Magnitude},
    {&M::PeakPhaseError, 16, true, &P::PeakPhaseErrorEnabled, &P::PeakPhaseErrorLimit, LimitTest::Magnitude},
    {&M::RmsPhaseError, 19, true, &P::RmsPhaseErrorEnabled, &P::RmsPhaseErrorLimit, LimitTest::Magnitude},
    {&M::OriginOffset, 22, true, &P::OriginOffsetEnabled, &P::OriginOffsetLimit, LimitTest::Upper},
};
// The frequency error, last, is no Result (the text behind it leaves no room): it is judged beside the table.
constexpr size_t kFreqErrorPart = 25;  // plus the measurement mode

// Grid positions of the answer parts: the modulation spectrum's 23 parts (part 11, the
// carrier, is not stored) and the switching spectrum's 9 parts.
constexpr int kModGrid[23] = {0, 4, 8, 12, 16, 20, 24, 28, 31, 32, 34, -1, 38, 40, 41, 44, 48, 52, 56, 60, 64, 68, 72};
// The positions mirror each other about 36 (0/72, 12/60, 24/48, 28/44). Part 4 fills 36 itself,
// which is why the switching calls of FillSpectrum pass `carrier` as false. There is no -1 in this
// table, so the demo indexes with it unchecked.
constexpr int kSwGrid[9] = {0, 12, 24, 28, 36, 44, 48, 60, 72};

// The verdict of a demo value: always passed.
void DemoPassed(SubModuleLink& link, uint8_t& passed, uint8_t& executed) {
  kav::RecordVerdict(link, true, passed, executed);
}

// A spectrum array from an answer: every grid point −90 but the ones the parts fill
// ("NAN" parts included, as −90); `carrier` sets the centre to 0 dB where no part fills it.
void FillSpectrum(double* array, const kav::StringList& parts, size_t first, const int* grid, size_t count,
                  bool carrier) {
  // The whole grid is written before any part is read, so nothing from an earlier run survives
  // between the filled points. It writes kGridPoints values whatever kArrays says, so the element
  // count there must not be smaller.
  for (int i = 0; i < kGridPoints; ++i) array[i] = kNoMeasurement;
  // Set before the parts are read, so that a part which does fill the centre would win over this
  // 0.
  if (carrier) array[kCarrierIndex] = 0.0;
  for (size_t k = 0; k < count; ++k) {
    // A skipped part still uses up its number, so the parts behind it keep their places: part 10
    // goes to 34, part 11 nowhere, part 12 to 38.
    if (grid[k] < 0) continue;
    // `first` shifts the reading within a joint answer. In step 29 the switching parts begin at
    // 23, so grid entry 4 reads part 27 and writes position 36.
    array[grid[k]] = kav::ReadPart(parts, first + k).value_or(kNoMeasurement);
  }
}

// The comparison is exact, case included. An empty answer matches none of the words used in this
// item.
bool Equals(const std::string& answer, const char* a, const char* b = nullptr) {
  return answer == a || (b != nullptr && answer == b);
}

void ComputeRunFlags(P& p) {
  // The run flags are kept in the parameter block because EvaluateResult and DemoResult read them
  // there without forming them again. ExecuteTest must therefore have run on the same block first.
  // The burst graph flag is not among the conditions: the graph alone starts no power measurement.
  p.PowerMeasActive =
      p.AvgPowerEnabled != 0 || p.PeakPowerEnabled != 0 || p.TemplateEnabled != 0 || p.TimingErrorEnabled != 0;
  p.ModMeasActive = (p.Evm95Enabled) != 0 || p.EvmPeakEnabled != 0 || p.EvmRmsEnabled != 0 ||
                    p.FreqErrorEnabled != 0 || (p.MagError95Enabled) != 0 || p.PeakMagErrorEnabled != 0 ||
                    p.RmsMagErrorEnabled != 0 || p.OriginOffsetEnabled != 0 || (p.PhaseError95Enabled) != 0 ||
                    p.PeakPhaseErrorEnabled != 0 || p.RmsPhaseErrorEnabled != 0;
  // Needs both spectra. Then steps 28 to 30 measure them together and steps 21 to 23 and 25 to 27
  // send nothing. With only one of the two enabled it is the other way round.
  p.SpectrumMeasActive = p.SpecModEnabled != 0 && p.SpecSwEnabled != 0;
  // The loop can only turn the flag on, so without this reset a true value left in the block would
  // stay after all four points were switched off.
  p.VarOffsetSelected = false;
  for (auto active : kVarActive) p.VarOffsetSelected = p.VarOffsetSelected || p.*active != 0;
}

// The measurement mode as an offset into the modulation answer; a negative value from a
// file would point before the first part.
size_t ModeOffset(const P& p) { return p.MeasurementMode > 0 ? static_cast<size_t>(p.MeasurementMode) : 0; }

// The fixed offsets of the spectrum configurations: each command enables or disables one
// point by one bit of the offset mask.
void QueueOffsets(kav::StringList& out, int address, const char* format, uint32_t mask, const int* bits, int count) {
  // Points count from 1 in the commands but from 0 in `bits`. Mask 24 has bits 3 and 4 set: with
  // the modulation table this turns points 4 and 5 on and the other nine off, with the switching
  // table {3, 4, 7, 10} points 1 and 2 on, 3 and 4 off.
  for (int n = 1; n <= count; ++n) {
    const bool on = ((mask >> bits[n - 1]) & 1u) != 0;
    // A command goes out for the disabled points too, so a point left on by an earlier measurement
    // is switched off.
    out.push_back(kav::Format(format, address, n) + (on ? "ON" : "OFF"));
  }
}

// Unlike the fixed offsets, an inactive variable point gets no command at all. An active first
// point at the default frequency ends in "VMP1 0.80".
void QueueVariablePoints(kav::StringList& out, int address, const char* format, const P& p) {
  for (int k = 0; k < 4; ++k)
    if (p.*kVarActive[k] != 0) out.push_back(kav::Format(format, address, k + 1, p.*kVarFreq[k]));
}

}  // namespace

// ---------------------------------------------------------------- arrays

bool ArrayPresent(const EdgeParams& p, ArrayIndex which) { return p.*kArrays[which].flag != 0; }

// The one place where the layout is decided. PlaceArray, ArraysOf and GetMeasDataSize all go
// through it, so the field table, the pointers and the block size agree. The arrays are packed in
// the order of kArrays, and switching one off moves the ones behind it forward.
ArrayLayout LocateArrays(const EdgeParams& p) {
  ArrayLayout layout;
  for (int i = 0; i < kArrayCount; ++i) {
    if (!ArrayPresent(p, static_cast<ArrayIndex>(i))) continue;
    // The offset is taken before the size grows: an array starts where the block ended so far.
    layout.offset[i] = layout.size;
    layout.size += static_cast<size_t>(kArrays[i].elements) * sizeof(double);
  }
  return layout;
}

// The pointers are worked out afresh from the parameters on each call. The array flags must
// therefore not change between the sizing of the block and its use, or the pointers would no
// longer fit the memory.
Arrays ArraysOf(const EdgeParams& p, void* measset) {
  const ArrayLayout layout = LocateArrays(p);
  auto at = [&](ArrayIndex i) {
    // A null pointer is how the evaluation and the demo learn that an array is switched off. They
    // must test it before writing.
    return layout.offset[i] ? reinterpret_cast<double*>(static_cast<uint8_t*>(measset) + layout.offset[i]) : nullptr;
  };
  return Arrays{at(kBurstArray), at(kModArray), at(kSwArray)};
}

// ---------------------------------------------------------------- blocks

myTestItem::myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

// Without parameters only the fixed part can be sized, since the arrays depend on the flags in the
// parameter block.
int32_t myTestItem::GetMeasDataSize(void* initset) {
  if (initset == nullptr) return static_cast<int32_t>(sizeof(EdgeMeas));
  return static_cast<int32_t>(LocateArrays(*static_cast<const EdgeParams*>(initset)).size);
}

// ---------------------------------------------------------------- steps

bool myTestItem::ExecuteTest(void* link, void* initset) {
  Use(link);
  auto& p = *static_cast<EdgeParams*>(initset);
  // Has to come before the locals below, which copy the flags formed here.
  ComputeRunFlags(p);
  const int a = Link->CurrentSecAddress;
  const bool ms = p.MultiSlot != 0, pd = p.PacketData != 0;
  // The answers to steps 4 and 5 decide MultiSlot and PacketData, so this is only meaningful from
  // step 6 on. It is used from step 9 on.
  const bool circuit = !ms && !pd;  // only then the item moves the call itself
  const bool smod = p.SpecModEnabled != 0, ssw = p.SpecSwEnabled != 0, combined = p.SpectrumMeasActive != 0;
  const bool variable = p.VarOffsetSelected != 0;
  const bool power = p.PowerMeasActive != 0;
  kav::StringList& out = Link->TesterCommands;
  // Most commands carry no number but the function group's address.
  auto send = [&](const char* format) { out.push_back(kav::Format(format, a)); };

  switch (Link->StepNumber) {
    case 0:
      // Outside the signalling group the step returns at once, so nothing is queued and ItemDone
      // is not cleared.
      if (!kav::InGsmSignallingGroup(*Link, ModuleHandle, IDS_WRONG_STATE)) return true;
      break;
    case 1:
      // The evaluation of steps 4 and 5 can only raise MultiSlot and PacketData. Without this
      // reset the state of an earlier run in the same block would carry over and keep steps 9 to
      // 15 silent.
      p.GprsOption = false;
      p.MultiSlot = false;
      p.PacketData = false;
      break;
    case 2: send("%i;SENS:SIGN:STAT?"); break;
    case 3: send("%i;SENS:SIGN:PDAT:STAT?"); break;
    case 4: send("%i;CONF:SIGN:SMOD?"); break;
    case 5:
      if (p.GprsOption != 0) send("%i;NETW:MSER?");
      // Without the GPRS option nothing is asked and PacketData stays false from step 1.
      break;
    case 6: send("%i;INP:STAT?"); break;
    case 7:
      if (pd) send("%i;PROC:SIGN:PDAT:TCH:MSL:SCON?");
      break;
    case 8:
      // Table values overwrite the ones in the parameter block, so the block afterwards holds the
      // losses that were really applied. They are looked up by TCH. Step 6 must come first,
      // because the correction is queued for the connector it found.
      if (AttTakenFromTable(false)) {
        p.AttenuationIn = Link->GetCurrentAttIn(static_cast<int>(p.Tch));
        p.AttenuationOut = Link->GetCurrentAttOut(static_cast<int>(p.Tch));
      }
      kav::gsmcall::QueueLossCorrection(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
      break;
    case 9:
      if (circuit) out.push_back(kav::Format("%i;PROC:BSS:TCH:LEV:UTIM %3.1f", a, p.TchLevel));
      break;
    case 10:
      // Steps 10 to 15 are three pairs of a query and a setting. EvaluateState jumps over the
      // setting when the value read back already matches, so a running call is not moved without
      // need.
      if (circuit) send("%i;PROC:SIGN:TCH:TIM?");
      break;
    case 11:
      if (circuit) out.push_back(kav::Format("%i;PROC:SIGN:TCH:TIM %i", a, static_cast<int>(p.TimeSlot)));
      break;
    case 12:
      if (circuit) send("%i;PROC:SIGN:TCH:CHAN?");
      break;
    case 13:
      if (circuit) out.push_back(kav::Format("%i;PROC:SIGN:TCH:CHAN %i", a, static_cast<int>(p.Tch)));
      break;
    case 14:
      if (circuit) send("%i;PROC:SIGN:MS:PCL?");
      break;
    case 15:
      if (circuit) out.push_back(kav::Format("%i;PROC:SIGN:MS:PCL %i", a, static_cast<int>(p.Pcl)));
      break;
    // Sent for every kind of call, unlike steps 9 to 15: the slot to measure is chosen even where
    // the item leaves the call itself alone.
    case 16: out.push_back(kav::Format("%i;CONF:MCON:MSL:MESL %i", a, static_cast<int>(p.MeasSlot))); break;
    case 17:
      // The settings go out before INIT and the query comes last, so the newest answer belongs to
      // a measurement taken with these settings. The burst count is shared with step 19: changing
      // PowerModBursts changes both measurements.
      if (power) {
        send("%i;CONF:POW:EPSK:FILT B600");
        out.push_back(kav::Format("%i;CONF:POW:EPSK:CONT ARR,%i", a, static_cast<int>(p.PowerModBursts)));
        send("%i;CONF:POW:EPSK:CONT:REP SING,NONE,NONE");
        send("%i;CONF:POW:EPSK:CONT:RPM DCOM");
        send("%i;INIT:POW:EPSK");
        send("%i;FETC:POW:EPSK?");
      }
      break;
    case 18:
      // Has no INIT of its own. It fetches the curve of the measurement started in step 17, hence
      // the same `power` condition.
      if (power && p.BurstGraphEnabled != 0) send("%i;FETC:ARR:POW:EPSK?");
      break;
    case 19:
      if (p.ModMeasActive != 0) {
        out.push_back(kav::Format("%i;CONF:MOD:OVER:EPSK:CONT ARR,%i", a, static_cast<int>(p.PowerModBursts)));
        send("%i;CONF:MOD:OVER:EPSK:CONT:REP SING,NONE,NONE");
        send("%i;INIT:MOD:OVER:EPSK");
        send("%i;FETC:MOD:OVER:EPSK?");
      }
      break;
    case 20:
      // Also configures the modulation half of the combined measurement, because step 28 starts it
      // without sending any settings.
      if (smod || combined) {
        static constexpr int kModBits[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QueueOffsets(out, a, "%i;CONF:SPEC:MOD:CONT:MPO%i:ENAB ", p.SpecModOffsets, kModBits, 11);
        QueueVariablePoints(out, a, "%i;CONF:SPEC:MOD:CONT:VMP%i %4.2f", p);
        out.push_back(kav::Format("%i;CONF:SPEC:MOD:CONT ARR,%i", a, static_cast<int>(p.SpecModBursts)));
        send("%i;CONF:SPEC:MOD:CONT:REP SING,NONE,NONE");
      }
      break;
    case 21:
      if (smod && !combined) {
        // Started on its own only when switching is off. Otherwise step 28 measures both.
        send("%i;INIT:SPEC:MOD");
        send("%i;FETC:SPEC:MOD?");
      }
      break;
    case 22:
      if (smod && p.SpecModGraphEnabled != 0 && !combined) send("%i;FETC:ARR:SPEC:MOD?");
      break;
    case 23:
      if (smod && !combined && variable) send("%i;FETC:ARR:SPEC:MOD:VMP?");
      break;
    case 24:
      // Configures the switching half, for step 25 or for the combined step 28.
      if (ssw || combined) {
        static constexpr int kSwBits[4] = {3, 4, 7, 10};
        QueueOffsets(out, a, "%i;CONF:SPEC:SWIT:CONT:MPO%i:ENAB ", p.SpecSwOffsets, kSwBits, 4);
        QueueVariablePoints(out, a, "%i;CONF:SPEC:SWIT:CONT:VMP%i %4.2f", p);
        out.push_back(kav::Format("%i;CONF:SPEC:SWIT:CONT ARR,%i", a, static_cast<int>(p.SpecSwBursts)));
        send("%i;CONF:SPEC:SWIT:CONT:REP SING,NONE,NONE");
        // The slot count is set for the switching spectrum only; step 20 has no counterpart.
        out.push_back(kav::Format("%i;CONF:SPEC:SWIT:NOSL %i", a, p.SlotCount));
      }
      break;
    case 25:
      if (ssw && !combined) {
        send("%i;INIT:SPEC:SWIT");
        send("%i;FETC:SPEC:SWIT?");
      }
      break;
    case 26:
      if (p.SpecSwGraphEnabled != 0 && ssw && !combined) send("%i;FETC:ARR:SPEC:SWIT?");
      break;
    case 27:
      if (ssw && !combined && variable) send("%i;FETC:ARR:SPEC:SWIT:VMP?");
      break;
    case 28:
      if (combined) {
        // One INIT covers both spectra. Steps 29 and 30 only fetch further data from this run.
        send("%i;INIT:SPEC:MSW");
        send("%i;FETC:SPEC:MSW?");
      }
      break;
    case 29:
      // Either graph is enough to ask, as the answer carries both spectra. The evaluation stores
      // just those that have an array.
      if (combined && (p.SpecModGraphEnabled != 0 || p.SpecSwGraphEnabled != 0)) send("%i;FETC:ARR:SPEC:MSW?");
      break;
    case 30:
      if (combined && variable) send("%i;FETC:ARR:SPEC:MSW:VMP?");
      break;
    default:
      return true;  // step 31 and beyond: the item ends
  }
  // Reached by every step that leaves the switch by `break`, even one that queued nothing, so a
  // skipped step does not end the item. The early returns leave ItemDone as the caller set it.
  Link->ItemDone = false;
  return true;
}

bool myTestItem::EnoughParts(size_t count) {
  // Splitting is what fills AnswerParts, so this has to be called before a part of the current
  // answer is read. Surplus parts are accepted. Too few stop the item with a message, and the
  // caller must return without storing anything.
  if (kav::SplitNewestAnswer(*Link) >= count) return true;
  kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
  return false;
}

bool myTestItem::EvaluateResult(void* link, void* initset, void* measset) {
  Use(link);
  auto& p = *static_cast<EdgeParams*>(initset);
  auto& m = *static_cast<EdgeMeas*>(measset);
  const Arrays arrays = ArraysOf(p, measset);
  // The reference slots are never read; a block this item writes holds 0 there.
  m.PowerGraphSlot = m.SpecModGraphSlot = m.SpecSwGraphSlot = 0;
  // Steps up to 16 deal with the state of the call and mostly compare the whole answer. From 17 on
  // the answers are lists of measured values.
  if (Link->StepNumber <= 16)
    EvaluateState(p, m);
  else
    EvaluateMeasurement(p, m, arrays);
  return true;
}

void myTestItem::EvaluateState(EdgeParams& p, EdgeMeas& m) {
  // In a step that sent no query this is still an earlier step's answer, so each case must make
  // sure that its question was asked before it trusts the text.
  const std::string answer = kav::NewestAnswer(*Link);
  const bool ms = p.MultiSlot != 0;
  switch (Link->StepNumber) {
    case 1: p.GprsOption = kav::gsmcall::HasGprsOption(*Link); break;
    case 2:
      // Moving the number to the step to be left out makes step 4 the next one. The same trick is
      // used below to leave out the settings in steps 11, 13 and 15.
      if (Equals(answer, "CEST", "CED")) Link->StepNumber = 3;  // the call is there: no packet-data check
      break;
    case 3:
      // Reached only if step 2 found no circuit call. If there is no packet-data connection
      // either, there is nothing to measure and the item stops.
      if (!Equals(answer, "TEST", "TED")) kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_CALL);
      break;
    case 4:
      // Any answer but "SSL" counts as multi-slot, an empty one included, and then steps 9 to 15
      // send nothing.
      if (answer != "SSL") p.MultiSlot = true;
      break;
    case 5:
      // The option has to be tested first: without it step 5 asked nothing, and the newest answer
      // would be the one to step 4.
      if (p.GprsOption != 0 && answer != "CSW") p.PacketData = true;
      break;
    // Every answer other than "RF1" selects connector 1, which step 8 then uses for the loss
    // correction.
    case 6: p.Connector = answer == "RF1" ? 0 : 1; break;
    case 7:
      if (p.PacketData != 0) {
        // The value for slot n is part 25 + n. The default slot 3 reads part 28, so the answer
        // needs at least 29 parts.
        const size_t part = static_cast<size_t>(p.MeasSlot) + 25;
        if (!EnoughParts(part + 1)) return;
        m.Gamma = kav::TruncatedUInt32(kav::PartNumber(Link->AnswerParts, part));
      }
      break;
    // Step 8 sends no query: the newest answer is an earlier step's, so it decides nothing
    // and step 9 always sets the level.
    case 10:
      // If the time slot already matches, step 11 is left out and step 12 follows. With packet
      // data in a single slot no query was sent and the answer is an older one, but a chance match
      // then only leaves out a step that would send nothing.
      if (!ms && kav::gsmcall::ReadsBackInt(kav::StringList{answer}, 0, p.TimeSlot)) ++Link->StepNumber;
      break;
    case 12:
      if (!ms && kav::gsmcall::ReadsBack(kav::StringList{answer}, 0, p.Tch)) ++Link->StepNumber;
      break;
    case 14:
      if (!ms && kav::gsmcall::ReadsBackInt(kav::StringList{answer}, 0, p.Pcl)) ++Link->StepNumber;
      break;
    default: break;
  }
}

void myTestItem::EvaluateMeasurement(EdgeParams& p, EdgeMeas& m, const Arrays& arrays) {
  SubModuleLink& l = *Link;
  // Bound before the answer is split. Being a reference, it shows the new parts once EnoughParts
  // has run.
  const kav::StringList& parts = l.AnswerParts;
  const bool smod = p.SpecModEnabled != 0, ssw = p.SpecSwEnabled != 0, combined = p.SpectrumMeasActive != 0;
  const bool variable = p.VarOffsetSelected != 0;
  switch (l.StepNumber) {
    case 17: {
      // EnoughParts stands last in this and the following conditions on purpose. A step that sent
      // no query has to return before it, or an older, shorter answer would stop the item for
      // having too few values.
      if (p.PowerMeasActive == 0 || !EnoughParts(6)) return;
      // The values are stored even if their checks are disabled. Only the verdicts below depend on
      // the enable flags. Parts 2 and 4 are not used.
      m.AvgPower.Value = kav::PartNumber(parts, 0);
      m.PeakPower = kav::PartNumber(parts, 1);
      m.TimingError = kav::PartNumber(parts, 3);
      if (p.AvgPowerEnabled != 0)
        JudgeAnswerPart(l, 0, 0, LimitTest::Range, p.PowerLowerLimit, p.PowerUpperLimit, m.AvgPower.Passed,
                        m.AvgPower.Executed);
      if (p.PeakPowerEnabled != 0)
        JudgeAnswerPart(l, 1, 1, LimitTest::Range, p.PowerLowerLimit, p.PowerUpperLimit, m.PeakPowerPassed,
                        m.PeakPowerExecuted);
      if (p.TimingErrorEnabled != 0)
        JudgeAnswerPart(l, 3, 3, LimitTest::Magnitude, 0.0, p.TimingErrorLimit, m.TimingErrorPassed,
                        m.TimingErrorExecuted);
      if (p.TemplateEnabled != 0) {
        MatchWord(l, kav::PartAt(parts, 5), m.Template, m.TemplatePassed, m.TemplateExecuted);
      } else {
        // Without the check the word is still kept for display, but marked invalid instead of
        // being judged.
        kav::CopyToField(m.Template, kav::PartAt(parts, 5));
        m.TemplateExecuted = kav::kExecutedInvalid;
      }
      break;
    }
    case 18:
      if (p.PowerMeasActive == 0 || arrays.burst == nullptr) return;
      if (!EnoughParts(static_cast<size_t>(kArrays[kBurstArray].elements))) return;
      for (int i = 0; i < kArrays[kBurstArray].elements; ++i) arrays.burst[i] = kav::PartNumber(parts, i);
      // Set only after the whole curve has been stored, so the flag never announces a partly
      // filled array.
      m.PowerGraphExecuted = 1;
      break;
    case 19: {
      const size_t mode = ModeOffset(p);
      // The frequency error has the highest part number read here, so this single check covers all
      // table rows as well: mode 0 needs 26 parts, mode 2 needs 28.
      if (p.ModMeasActive == 0 || !EnoughParts(kFreqErrorPart + mode + 1)) return;
      for (const ModulationRow& row : kModulationRows) {
        const size_t part = row.part + (row.byMode ? mode : 0);
        Result& r = m.*row.result;
        // Stored before the enable flag is looked at, so a disabled check still shows its value.
        r.Value = kav::PartNumber(parts, part);
        if (p.*row.enabled != 0)
          JudgeAnswerPart(l, part, part, row.test, 0.0, p.*row.limit, r.Passed, r.Executed);
      }
      const size_t part = kFreqErrorPart + mode;
      m.FreqError = kav::PartNumber(parts, part);
      if (p.FreqErrorEnabled != 0)
        JudgeAnswerPart(l, part, part, LimitTest::Magnitude, 0.0, p.FreqErrorLimit, m.FreqErrorPassed,
                        m.FreqErrorExecuted);
      break;
    }
    case 21:
    case 25: {
      // Steps 21 and 25 get answers of the same shape, a reference power and a match word. The
      // references below only choose which members receive them.
      const bool modulation = l.StepNumber == 21;
      if (!(modulation ? smod : ssw) || combined || !EnoughParts(2)) return;
      // Both steps write this member, but they cannot overwrite each other: with both spectra
      // enabled `combined` is true and neither gets this far.
      m.SpecRefPower = kav::PartNumber(parts, 0);
      char(&word)[40] = modulation ? m.SpecMod : m.SpecSw;
      uint8_t& passed = modulation ? m.SpecModPassed : m.SpecSwPassed;
      uint8_t& executed = modulation ? m.SpecModExecuted : m.SpecSwExecuted;
      // A missing measurement is counted and marked invalid rather than judged, so it does not
      // turn into a failed match. The passed flag is left untouched.
      if (kav::PartIsNan(parts, 1)) {
        kav::CopyToField(word, kav::PartAt(parts, 1));
        executed = kav::kExecutedInvalid;
        ++l.NanCount;
      } else {
        MatchWord(l, kav::PartAt(parts, 1), word, passed, executed);
      }
      break;
    }
    case 22:
      if (!smod || combined || arrays.mod == nullptr || !EnoughParts(std::size(kModGrid))) return;
      // The centre is forced to 0 dB because the modulation grid stores no part there.
      FillSpectrum(arrays.mod, parts, 0, kModGrid, std::size(kModGrid), true);
      m.SpecModGraphExecuted = 1;
      break;
    case 23:
    case 27: {
      const bool modulation = l.StepNumber == 23;
      if (!(modulation ? smod : ssw) || combined || !variable || !EnoughParts(8)) return;
      // Modulation fills entries 0 to 7 and switching 8 to 15, so part 2 of step 27 lands in entry
      // 10. Step 30 fills the same 16 entries from one answer.
      for (size_t k = 0; k < 8; ++k) m.VarPoints[(modulation ? 0 : 8) + k] = kav::PartNumber(parts, k);
      break;
    }
    case 26:
      if (!ssw || combined || arrays.sw == nullptr || !EnoughParts(std::size(kSwGrid))) return;
      FillSpectrum(arrays.sw, parts, 0, kSwGrid, std::size(kSwGrid), false);
      m.SpecSwGraphExecuted = 1;
      break;
    case 28:
      if (!combined || !EnoughParts(4)) return;
      m.SpecRefPower = kav::PartNumber(parts, 0);
      // The words are copied before the reference level is examined, so they are kept even where
      // no match is evaluated below.
      kav::CopyToField(m.SpecMod, kav::PartAt(parts, 2));
      kav::CopyToField(m.SpecSw, kav::PartAt(parts, 3));
      if (kav::PartIsNan(parts, 0)) {
        m.SpecModExecuted = m.SpecSwExecuted = kav::kExecutedInvalid;
        // One missing reference level invalidates both spectra, so it counts twice, just as steps
        // 21 and 25 count one each.
        l.NanCount += 2;
      } else if (!kav::ReadPart(parts, 0)) {
        // A reference level that came as a text is no measurement either: a match resting on it is no pass.
        kav::RecordJudgement(l, kav::PartAt(parts, 2) == "MATC", false, m.SpecModPassed, m.SpecModExecuted);
        kav::RecordJudgement(l, kav::PartAt(parts, 3) == "MATC", false, m.SpecSwPassed, m.SpecSwExecuted);
      } else {
        MatchWord(l, kav::PartAt(parts, 2), m.SpecMod, m.SpecModPassed, m.SpecModExecuted);
        MatchWord(l, kav::PartAt(parts, 3), m.SpecSw, m.SpecSwPassed, m.SpecSwExecuted);
      }
      break;
    case 29: {
      const bool modGraph = arrays.mod != nullptr, swGraph = arrays.sw != nullptr;
      // The joint answer has 23 + 9 = 32 parts. All of them are required even if only one graph is
      // stored.
      if (!combined || !(modGraph || swGraph) || !EnoughParts(std::size(kModGrid) + std::size(kSwGrid))) return;
      if (modGraph) {
        FillSpectrum(arrays.mod, parts, 0, kModGrid, std::size(kModGrid), true);
        m.SpecModGraphExecuted = 1;
      }
      if (swGraph) {
        // The switching parts follow the 23 modulation parts, hence the start at that count.
        FillSpectrum(arrays.sw, parts, std::size(kModGrid), kSwGrid, std::size(kSwGrid), false);
        m.SpecSwGraphExecuted = 1;
      }
      break;
    }
    case 30:
      if (!combined || !variable || !EnoughParts(16)) return;
      for (size_t k = 0; k < 16; ++k) m.VarPoints[k] = kav::PartNumber(parts, k);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- demo

bool myTestItem::DemoResult(void* link, void* initset, void* measset) {
  Use(link);
  auto& p = *static_cast<EdgeParams*>(initset);
  auto& m = *static_cast<EdgeMeas*>(measset);
  m.PowerGraphSlot = m.SpecModGraphSlot = m.SpecSwGraphSlot = 0;
  DemoStep(p, m, ArraysOf(p, measset));
  return true;
}

// The demo fills values a step or more ahead of the real evaluation: step 16 stands for 17, 17 for
// 18, 18 for 19, then 19 and 20 for 21 and 22, and 21 and 22 for 25 and 26. The spectra are filled
// separately even when both are enabled, so there are no cases for steps 28 to 30.
void myTestItem::DemoStep(EdgeParams& p, EdgeMeas& m, const Arrays& arrays) {
  SubModuleLink& l = *Link;
  switch (l.StepNumber) {
    case 4: p.MultiSlot = false; break;
    // Makes `circuit` false in ExecuteTest, so the demo queues none of the commands of steps 9 to
    // 15.
    case 5: p.PacketData = true; break;
    case 6: p.Connector = 1; break;
    case 7: m.Gamma = 3; break;
    case 16:
      if (p.PowerMeasActive == 0) break;
      // Drawn from between the limits, so the value shown fits the pass recorded below.
      m.AvgPower.Value = l.Randomize(p.PowerLowerLimit, p.PowerUpperLimit);
      m.PeakPower = l.Randomize(p.PowerLowerLimit, p.PowerUpperLimit);
      m.TimingError = l.Randomize(-p.TimingErrorLimit, p.TimingErrorLimit);
      kav::CopyToField(m.Template, "MATC");
      if (p.AvgPowerEnabled != 0) DemoPassed(l, m.AvgPower.Passed, m.AvgPower.Executed);
      if (p.PeakPowerEnabled != 0) DemoPassed(l, m.PeakPowerPassed, m.PeakPowerExecuted);
      if (p.TimingErrorEnabled != 0) DemoPassed(l, m.TimingErrorPassed, m.TimingErrorExecuted);
      if (p.TemplateEnabled != 0) DemoPassed(l, m.TemplatePassed, m.TemplateExecuted);
      break;
    case 17:
      if (p.PowerMeasActive == 0 || arrays.burst == nullptr) break;
      for (int i = 0; i < kArrays[kBurstArray].elements; ++i) {
        // A rough burst shape: points 56 to 612 vary between -6 and 1, a shoulder of 20 points on
        // each side (36 to 55 and 613 to 632) lies between 0 and 1, and everything outside is at
        // -60.
        if (i >= 56 && i <= 612)
          arrays.burst[i] = l.Randomize(-6.0, 1.0);
        else if ((i >= 36 && i <= 55) || (i >= 613 && i <= 632))
          arrays.burst[i] = l.Randomize(0.0, 1.0);
        else
          arrays.burst[i] = -60.0;
      }
      m.PowerGraphExecuted = 1;
      break;
    case 18:
      if (p.ModMeasActive == 0) break;
      for (const ModulationRow& row : kModulationRows) {
        Result& r = m.*row.result;
        const double limit = p.*row.limit;
        // The origin offset has a negative upper limit, so the symmetric range of the other rows
        // would run from 30 down to -30. It is drawn from -80 up to the limit instead.
        r.Value = row.result == &M::OriginOffset ? l.Randomize(-80.0, limit) : l.Randomize(-limit, limit);
        if (p.*row.enabled != 0) DemoPassed(l, r.Passed, r.Executed);
      }
      m.FreqError = l.Randomize(-p.FreqErrorLimit, p.FreqErrorLimit);
      if (p.FreqErrorEnabled != 0) DemoPassed(l, m.FreqErrorPassed, m.FreqErrorExecuted);
      break;
    case 19:
      if (p.SpecModEnabled == 0) break;
      m.SpecRefPower = 20.0;
      kav::CopyToField(m.SpecMod, "MATC");
      DemoPassed(l, m.SpecModPassed, m.SpecModExecuted);
      break;
    case 20:
      if (p.SpecModEnabled == 0 || arrays.mod == nullptr) break;
      for (int i = 0; i < kGridPoints; ++i) arrays.mod[i] = kNoMeasurement;
      for (int index : kModGrid)
        if (index >= 0) arrays.mod[index] = l.Randomize(-90.0, 0.0);
      // The loop above passes over the -1 entry, so the centre has to be set separately, as
      // FillSpectrum does for real answers.
      arrays.mod[kCarrierIndex] = 0.0;
      m.SpecModGraphExecuted = 1;
      break;
    case 21:
      if (p.SpecSwEnabled == 0) break;
      kav::CopyToField(m.SpecSw, "MATC");
      DemoPassed(l, m.SpecSwPassed, m.SpecSwExecuted);
      break;
    case 22:
      if (p.SpecSwEnabled == 0 || arrays.sw == nullptr) break;
      for (int i = 0; i < kGridPoints; ++i) arrays.sw[i] = kNoMeasurement;
      // The centre is one of the switching grid's own positions, so it gets a value of its own, at
      // or above 0, while the other points stay at or below 0.
      for (int index : kSwGrid)
        arrays.sw[index] = index == kCarrierIndex ? l.Randomize(0.0, 10.0) : l.Randomize(-90.0, 0.0);
      m.SpecSwGraphExecuted = 1;
      break;
    default: break;
  }
}

}  // namespace edge

KAV_ITEM_LIBRARY(edge::myTestItem, edge::EdgeParams, edge::EdgeMeas)
