// "1xEVDO Measuerements": modulation quality, maximum and minimum power and ACP of a 1xEV-DO access terminal on the non-signalling group.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/Module.h"
#include "kav/ReportSurface.h"

#include "EvdoMeasBlocks.h"
#include "ItemStrings.h"

namespace {

using evdomeas::EvdoMeasData;
using evdomeas::EvdoMeasParams;
using evdomeas::kAcpGraphAt;
using evdomeas::kAcpGraphPoints;
using evdomeas::kMeasWithGraph;
using evdomeas::Result;
using kav::dlg::DialogModel;
using kav::dlg::DialogSession;
using P = EvdoMeasParams;
using M = EvdoMeasData;

constexpr int IDC_STATIC = -1;
constexpr int IDC_PICTURE = 9002;
constexpr int IDC_LIMITS = 3;
constexpr int IDB_PICTURE = 9001;

// The tester's own ACP limits the item judges by: offsets 1 to 3, and offset 4.
constexpr double kAcpInnerLimit = -43.0;
// Both limits are used three times: EvaluateResult judges by them, DemoResult keeps its invented
// values below them and Mask draws them. A change here moves all three together.
constexpr double kAcpOuterLimit = -54.0;

// Says where the graph lies behind the measurement block, and only when the parameters ask for it.
// GetMeasDataSize tests the same flag; if the two disagreed, the graph would be placed in bytes
// the block does not have. params must not be null here.
size_t GraphPlace(const void* params) {
  return static_cast<const P*>(params)->AcpGraphicsActivated != 0 ? kAcpGraphAt : kav::kNotPlaced;
}
int GraphLength(const void*) { return kAcpGraphPoints; }

// The dialogs find their fields through Bind() by the key text given here, so both spellings have
// to match letter by letter, "Feedtrough" and "Feedthru" included. The four ACP offsets and their
// switches are array elements and get one row each. A fresh block judges the maximum readings, as
// Measurement Mode starts at 1.
const kav::Field kParamFields[] = {
    KAV_FLAG(P, AtPowerActivated, "AT Power Activated", true),
    KAV_FLAG(P, CarrierFeedtroughActivated, "Carrier Feedtrough Activated", true),
    KAV_FLAG(P, FrequencyErrorActivated, "Frequency Error Activated", true),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FLAG(P, EvmPeakActivated, "EVM Peak Activated", true),
    KAV_FLAG(P, EvmRmsActivated, "EVM RMS Activated", true),
    KAV_FLAG(P, IqImbalanceActivated, "IQ Imbalance Activated", true),
    KAV_FLAG(P, PeakMagnitudeErrorActivated, "Peak Magnitude Error Activated", true),
    KAV_FLAG(P, RmsMagnitudeErrorActivated, "RMS Magnitude Error Activated", true),
    KAV_FLAG(P, MaximumPowerActivated, "Maximum Power Activated", false),
    KAV_FLAG(P, MinimumPowerActivated, "Minimum Power Activated", false),
    KAV_FLAG(P, PeakPhaseErrorActivated, "Peak Phase Error Activated", true),
    KAV_FLAG(P, RmsPhaseErrorActivated, "RMS Phase Error Activated", true),
    KAV_FLAG(P, WaveformQualityActivated, "Waveform Quality Activated", true),
    KAV_FLAG(P, AcpActivated, "ACP Activated", true),
    KAV_FLAG(P, AcpGraphicsActivated, "ACP Graphics Activated", false),
    KAV_FLAG(P, TransmitTimeErrorActivated, "Transmit Time Error Activated", true),
    KAV_LONG(P, AcpStatisticCount, "ACP Statistic Count", 100),
    KAV_ELEMENT(P, AcpOffsetFrequency, 0, "ACP Offset Frequency 1", 870.0),
    KAV_ELEMENT(P, AcpOffsetFrequency, 1, "ACP Offset Frequency 2", 885.0),
    KAV_ELEMENT(P, AcpOffsetFrequency, 2, "ACP Offset Frequency 3", 900.0),
    KAV_ELEMENT(P, AcpOffsetFrequency, 3, "ACP Offset Frequency 4", 1980.0),
    KAV_FIELD(P, PeakMagnitudeErrorUpperLimit, "Peak Magnitude Error Upper Limit", 33.4),
    KAV_FIELD(P, RmsMagnitudeErrorUpperLimit, "RMS Magnitude Error Upper Limit", 23.6),
    KAV_FIELD(P, EvmRmsUpperLimit, "EVM RMS Upper Limit", 23.6),
    KAV_FIELD(P, CarrierFeedthruUpperLimit, "Carrier Feedthru Upper Limit", -25.0),
    KAV_FIELD(P, CarrierFrequencyErrorUpperLimit, "Carrier Frequency Error Upper Limit", 300.0),
    KAV_FIELD(P, IqImbalanceUpperLimit, "IQ Imbalance Upper Limit", -30.0),
    KAV_FIELD(P, PeakPhaseErrorUpperLimit, "Peak Phase Error Upper Limit", 19.6),
    KAV_FIELD(P, RmsPhaseErrorUpperLimit, "RMS Phase Error Upper Limit", 13.6),
    KAV_FIELD(P, WaveformQualityLowerLimit, "Waveform Quality Lower Limit", 0.994),
    KAV_FIELD(P, TimingErrorUpperLimit, "Timing Error Upper Limit", 1.0),
    KAV_FIELD(P, EvmPeakUpperLimit, "EVM Peak Upper Limit", 33.4),
    KAV_ELEMENT(P, AcpOffsetEnabled, 0, "ACP Offset Frequency 1 Enabled", true).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, AcpOffsetEnabled, 1, "ACP Offset Frequency 2 Enabled", true).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, AcpOffsetEnabled, 2, "ACP Offset Frequency 3 Enabled", true).As(kav::ParamType::Bool),
    KAV_ELEMENT(P, AcpOffsetEnabled, 3, "ACP Offset Frequency 4 Enabled", true).As(kav::ParamType::Bool),
    KAV_FIELD(P, MeasurementMode, "Measurement Mode", 1),
    KAV_LONG(P, TxStatisticCount, "TX Statistic Count", 100),
};

// One use gives the three rows of a Result. The names are made by joining adjacent string
// literals, so key must be a literal: "EVM Peak" yields "EVM Peak", "EVM Peak Executed" and "EVM
// Peak Passed".
#define EVDOMEAS_RESULT(member, key)                                      \
  KAV_FIELD(M, member.Value, key, 0),                                     \
      KAV_FIELD(M, member.Executed, key " Executed", 0),                  \
      KAV_FIELD(M, member.Passed, key " Passed", 0).As(kav::ParamType::Bool)

// The ACP and time error rows are written out because those fields do not form a Result in the
// block. The tail array has no fixed place: GraphPlace looks at the parameters to find it or to
// leave it out.
const kav::Field kMeasFields[] = {
    EVDOMEAS_RESULT(AtPower, "AT Power"),
    EVDOMEAS_RESULT(CarrierFeedthru, "Carrier Feedthru"),
    EVDOMEAS_RESULT(CarrierFrequencyError, "Carrier Frequency Error"),
    EVDOMEAS_RESULT(EvmPeak, "EVM Peak"),
    EVDOMEAS_RESULT(EvmRms, "EVM RMS"),
    EVDOMEAS_RESULT(IqImbalance, "IQ Imbalance"),
    EVDOMEAS_RESULT(MagnitudeErrorPeak, "Magnitude Error Peak"),
    EVDOMEAS_RESULT(MagnitudeErrorRms, "Magnitude Error RMS"),
    EVDOMEAS_RESULT(MaximumPower, "Maximum Power"),
    EVDOMEAS_RESULT(MinimumPower, "Minimum Power"),
    EVDOMEAS_RESULT(PeakPhaseError, "Peak Phase Error"),
    EVDOMEAS_RESULT(RmsPhaseError, "RMS Phase Error"),
    EVDOMEAS_RESULT(WaveformQuality, "Waveform Quality"),
    KAV_FIELD(M, AcpChannelPower, "ACP Channel Power", 0),
    KAV_FIELD(M, AcpExecuted, "ACP Executed", 0),
    KAV_FLAG(M, AcpPassed, "ACP Passed", 0),
    KAV_FIELD(M, Acp, "ACP", 0),
    KAV_FIELD(M, TimimgError, "Timimg Error", 0),
    KAV_FIELD(M, TimimgErrorExecuted, "Timimg Error Executed", 0),
    KAV_FLAG(M, TimimgErrorPassed, "Timimg Error Passed", 0),
    kav::TailArray("ACP Graph", kav::ParamType::Double).PlacedBy(GraphPlace).SizedBy(GraphLength),
};
#undef EVDOMEAS_RESULT

// A result's three fields wherever they lie (the time error shares its padding with the graph slot).
struct ResultRef {
  // References into the measurement block, so a write through a ResultRef changes the block
  // itself. It must not outlive that block.
  double& Value;
  uint8_t& Executed;
  uint8_t& Passed;
};
ResultRef Ref(Result& r) { return {r.Value, r.Executed, r.Passed}; }
// The lambda captures nothing and so converts to the plain function pointer held in the tables
// below. Accessors are needed because the time error is no Result, so one kind of member pointer
// would not fit all rows.
#define EVDOMEAS_REF(member) [](M& m) { return Ref(m.member); }
constexpr auto kTimeErrorRef = [](M& m) { return ResultRef{m.TimimgError, m.TimimgErrorExecuted, m.TimimgErrorPassed}; };

// The modulation results in the order of the tester's answer (value k at part 3k + 1 + mode).
struct Modulation {
  ResultRef (*result)(M&);
  uint8_t P::*flag;
  kav::LimitTest test;
  double P::*limit;
};
// A row's index is its position in the tester's answer, so moving or dropping a row shifts the
// values read for the others, and kAtPowerIndex has to follow the number of rows. Upper sets a
// ceiling, Lower a floor, and Magnitude bounds the value on both sides of 0.
constexpr Modulation kModulation[] = {
    {EVDOMEAS_REF(EvmPeak), &P::EvmPeakActivated, kav::LimitTest::Upper, &P::EvmPeakUpperLimit},
    {EVDOMEAS_REF(EvmRms), &P::EvmRmsActivated, kav::LimitTest::Upper, &P::EvmRmsUpperLimit},
    {EVDOMEAS_REF(MagnitudeErrorPeak), &P::PeakMagnitudeErrorActivated, kav::LimitTest::Upper, &P::PeakMagnitudeErrorUpperLimit},
    {EVDOMEAS_REF(MagnitudeErrorRms), &P::RmsMagnitudeErrorActivated, kav::LimitTest::Upper, &P::RmsMagnitudeErrorUpperLimit},
    {EVDOMEAS_REF(PeakPhaseError), &P::PeakPhaseErrorActivated, kav::LimitTest::Magnitude, &P::PeakPhaseErrorUpperLimit},
    {EVDOMEAS_REF(RmsPhaseError), &P::RmsPhaseErrorActivated, kav::LimitTest::Magnitude, &P::RmsPhaseErrorUpperLimit},
    {EVDOMEAS_REF(CarrierFeedthru), &P::CarrierFeedtroughActivated, kav::LimitTest::Upper, &P::CarrierFeedthruUpperLimit},
    {EVDOMEAS_REF(IqImbalance), &P::IqImbalanceActivated, kav::LimitTest::Upper, &P::IqImbalanceUpperLimit},
    {EVDOMEAS_REF(CarrierFrequencyError), &P::FrequencyErrorActivated, kav::LimitTest::Magnitude,
     &P::CarrierFrequencyErrorUpperLimit},
    {kTimeErrorRef, &P::TransmitTimeErrorActivated, kav::LimitTest::Magnitude, &P::TimingErrorUpperLimit},
    {EVDOMEAS_REF(WaveformQuality), &P::WaveformQualityActivated, kav::LimitTest::Lower, &P::WaveformQualityLowerLimit},
};
constexpr size_t kAtPowerIndex = 11;  // the AT power follows the eleven judged values

// The report lines of part 0: string, result, flag, limits and unit.
struct ModulationLine {
  int textId;
  ResultRef (*result)(M&);
  uint8_t P::*flag;
  kav::LimitTest test;  // Range stands for no limit at all
  // Null for the AT power, which has no limit; DisplayResult does not read it in the Range case.
  double P::*limit;
  const char* unit;
};
constexpr const char* kDegree = "\xB0";
// The order here is only the printing order, since each value is found through its accessor. Test
// and limit repeat those in kModulation and must agree with them, or the report would print
// another limit than the one judged by.
constexpr ModulationLine kModulationLines[] = {
    {IDS_EVM_PEAK, EVDOMEAS_REF(EvmPeak), &P::EvmPeakActivated, kav::LimitTest::Upper, &P::EvmPeakUpperLimit, "%"},
    {IDS_EVM_RMS, EVDOMEAS_REF(EvmRms), &P::EvmRmsActivated, kav::LimitTest::Upper, &P::EvmRmsUpperLimit, "%"},
    {IDS_MAG_PEAK, EVDOMEAS_REF(MagnitudeErrorPeak), &P::PeakMagnitudeErrorActivated, kav::LimitTest::Upper,
     &P::PeakMagnitudeErrorUpperLimit, "%"},
    {IDS_MAG_RMS, EVDOMEAS_REF(MagnitudeErrorRms), &P::RmsMagnitudeErrorActivated, kav::LimitTest::Upper,
     &P::RmsMagnitudeErrorUpperLimit, "%"},
    {IDS_PHASE_PEAK, EVDOMEAS_REF(PeakPhaseError), &P::PeakPhaseErrorActivated, kav::LimitTest::Magnitude,
     &P::PeakPhaseErrorUpperLimit, kDegree},
    {IDS_PHASE_RMS, EVDOMEAS_REF(RmsPhaseError), &P::RmsPhaseErrorActivated, kav::LimitTest::Magnitude,
     &P::RmsPhaseErrorUpperLimit, kDegree},
    {IDS_FEEDTHROUGH, EVDOMEAS_REF(CarrierFeedthru), &P::CarrierFeedtroughActivated, kav::LimitTest::Upper,
     &P::CarrierFeedthruUpperLimit, "dB"},
    {IDS_IQ, EVDOMEAS_REF(IqImbalance), &P::IqImbalanceActivated, kav::LimitTest::Upper, &P::IqImbalanceUpperLimit, "dB"},
    {IDS_FREQ, EVDOMEAS_REF(CarrierFrequencyError), &P::FrequencyErrorActivated, kav::LimitTest::Magnitude,
     &P::CarrierFrequencyErrorUpperLimit, "Hz"},
    {IDS_TIME, kTimeErrorRef, &P::TransmitTimeErrorActivated, kav::LimitTest::Magnitude, &P::TimingErrorUpperLimit,
     "us"},
    {IDS_RHO, EVDOMEAS_REF(WaveformQuality), &P::WaveformQualityActivated, kav::LimitTest::Lower, &P::WaveformQualityLowerLimit,
     ""},
    {IDS_AT_POWER, EVDOMEAS_REF(AtPower), &P::AtPowerActivated, kav::LimitTest::Range, nullptr, "dBm"},
};

// The parts of the ACP answer: -offset 4 … +offset 4, and the channel power.
constexpr size_t kAcpFirstPart = 8;
// Offsets -4 to +4 fill parts 8 to 15 with no part for the channel between them: -1 is at 11 and
// +1 at 12. The channel power stands apart from them.
constexpr size_t kAcpPowerPart = 25;

// A part the answer lacks reads like the tester's "NAN": there is no value to judge.
bool Invalid(const kav::StringList& parts, size_t k) { return k >= parts.size() || kav::PartIsNan(parts, k); }
// What the item keeps of part k: a value the tester did not give is kept, and shown, as no number.
double Number(const kav::StringList& parts, size_t k) { return kav::KeptPart(parts, k); }

// The graph values behind the block (no alignment promise there: copied, never cast).
void StoreGraph(void* measset, const M& m) {
  // Turns the eight offsets into nine bars: places 0 to 3 are -4 to -1, place 4 is the channel and
  // places 5 to 8 are +1 to +4. Callers must check AcpGraphicsActivated first, as without it the
  // block has no room behind M and the copy would write past its end.
  double graph[kAcpGraphPoints];
  for (int i = 0; i < 4; ++i) graph[i] = m.Acp[i];
  graph[4] = 0.0;
  for (int i = 4; i < 8; ++i) graph[i + 1] = m.Acp[i];
  std::memcpy(static_cast<uint8_t*>(measset) + kAcpGraphAt, graph, sizeof graph);
}

// Step 0 checks the group, 1 reads the modulation values and the AT power, 2 the maximum power, 3
// the minimum power and 4 the ACP; one more step ends the item. ExecuteTest queues a step's
// commands, then EvaluateResult, or DemoResult in demo mode, fills the measurement block that the
// report methods read. A power or ACP step that is switched off still takes place but does
// nothing.
class myTestItem : public kav::FramedItem<P, M> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  // The block grows with the graph flag, so its size must be asked for with the parameters of the
  // same run. Null parameters give the size without the graph.
  int32_t GetMeasDataSize(void* initset) override {
    const auto* p = static_cast<const P*>(initset);
    return static_cast<int32_t>(p != nullptr && p->AcpGraphicsActivated != 0 ? kMeasWithGraph : sizeof(M));
  }
  // The slot is cleared before the base class loads and once more afterwards, because the loaded
  // data may bring in a value of its own.
  void LoadMeasdata(void* link, void* initset, void* measset) override {
    ClearSlot(measset);
    TableItem::LoadMeasdata(link, initset, measset);
    ClearSlot(measset);
  }
  void SaveMeasdata(void* link, void* initset, void* measset) override {
    ClearSlot(measset);
    TableItem::SaveMeasdata(link, initset, measset);
  }

  void ConfigureTest(void* initset) override;
  bool ExecuteTest(void* link, void* initset) override;
  bool EvaluateResult(void* link, void* initset, void* measset) override;
  bool DemoResult(void* link, void* initset, void* measset) override;
  bool DisplayResult(void* link, void* initset, void* measset, int part) override;
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override;

private:
  // The stored block never holds an address: the slot is 0 whatever an older block held.
  static void ClearSlot(void* measset) {
    if (measset != nullptr) static_cast<M*>(measset)->GraphSlot = 0;
  }
  // Puts the address of the current group in front of the arguments, so each format has to open
  // with %i for it. Q("%i;LEV:MAX %i", 30) at address 15 queues "15;LEV:MAX 30". Callers cast the
  // stored counts to int to match %i.
  template <class... Args>
  void Q(const char* format, Args... args) {
    Link->TesterCommands.push_back(kav::Format(format, Link->CurrentSecAddress, args...));
  }
  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }
  void Passed(Result& r) { kav::RecordVerdict(*Link, true, r.Passed, r.Executed); }
  void PowerStep(const P& p, const char* bits, int maxLevel, int output);
  void Mask(kav::Rect& plot, graphaxis& x, graphaxis& y);
};

// ---------------------------------------------------------------- dialogs

void myTestItem::ConfigureTest(void* initset) {
  // Two dialogs are built, the limits first because a button of the main one opens it. Control ids
  // count only within one dialog: 9023 is the TX count here and the maximum power switch there.
  DialogModel limits(ModuleHandle, IDD_LIMITS, IDD_LIMITS);
  limits.Picture(IDC_STATIC, IDB_PICTURE);
  limits.Group(IDC_STATIC, IDS_GROUP_TX);
  const auto number = [](DialogModel& d, int labelId, int id, const kav::dlg::Binding& field) {
    d.Label(IDC_STATIC, labelId);
    d.Double(id, field);
  };
  limits.Label(IDC_STATIC, IDS_LIM_TX_COUNT);
  limits.UInt(9023, Bind("TX Statistic Count"));
  number(limits, IDS_LIM_EVM_PEAK, 9035, Bind("EVM Peak Upper Limit"));
  number(limits, IDS_LIM_EVM_RMS, 9024, Bind("EVM RMS Upper Limit"));
  number(limits, IDS_LIM_MAG_PEAK, 9025, Bind("Peak Magnitude Error Upper Limit"));
  number(limits, IDS_LIM_MAG_RMS, 9026, Bind("RMS Magnitude Error Upper Limit"));
  number(limits, IDS_LIM_PHASE_PEAK, 9036, Bind("Peak Phase Error Upper Limit"));
  number(limits, IDS_LIM_PHASE_RMS, 9037, Bind("RMS Phase Error Upper Limit"));
  number(limits, IDS_LIM_FEEDTHROUGH, 9038, Bind("Carrier Feedthru Upper Limit"));
  number(limits, IDS_LIM_IQ, 9039, Bind("IQ Imbalance Upper Limit"));
  number(limits, IDS_LIM_FREQ, 9040, Bind("Carrier Frequency Error Upper Limit"));
  number(limits, IDS_LIM_TIME, 9044, Bind("Timing Error Upper Limit"));
  number(limits, IDS_LIM_RHO, 9045, Bind("Waveform Quality Lower Limit"));
  // EvaluateResult uses the stored choice as the offset of the part it reads within each group of
  // the answer.
  limits.Radio(9029, Bind("Measurement Mode"), {{IDS_AVERAGE, {}, 0}, {IDS_MAXIMUM, {}, 1}});
  limits.Group(IDC_STATIC, IDS_GROUP_ACP);
  limits.Label(IDC_STATIC, IDS_LIM_ACP_COUNT);
  limits.UInt(9068, Bind("ACP Statistic Count"));
  // The control ids are not consecutive, so they come from tables; the label strings must be,
  // because they are counted up from IDS_LIM_ACP1.
  static constexpr int kAcpCheck[] = {5000, 9031, 5001, 9012};
  static constexpr int kAcpOffset[] = {9069, 9071, 9072, 9073};
  for (size_t i = 0; i < 4; ++i) {
    // Array elements are bound by their place in the block: the switches are one byte each, so
    // number i lies i bytes on, while the frequencies are a double apart.
    limits.Check(kAcpCheck[i], IDS_LIM_ACP1 + static_cast<int>(i), BindAt(offsetof(P, AcpOffsetEnabled) + i));
    limits.Double(kAcpOffset[i], BindAt(offsetof(P, AcpOffsetFrequency) + i * sizeof(double)));
  }
  limits.Button(kav::IDOK, 0, kav::IDOK);

  DialogModel model(ModuleHandle, IDD_CONFIG, IDD_CONFIG);
  model.Picture(IDC_PICTURE, IDB_PICTURE);
  model.Group(IDC_STATIC, IDS_GROUP_MEASUREMENTS);
  model.Group(IDC_STATIC, IDS_GROUP_POWER);
  model.Check(9009, IDS_CHK_AT_POWER, Bind("AT Power Activated"));
  model.Check(9023, IDS_CHK_MAX_POWER, Bind("Maximum Power Activated"));
  model.Check(9011, IDS_CHK_MIN_POWER, Bind("Minimum Power Activated"));
  model.Group(IDC_STATIC, IDS_GROUP_MODULATION);
  model.Check(9006, IDS_CHK_EVM_PEAK, Bind("EVM Peak Activated"));
  model.Check(9024, IDS_CHK_EVM_RMS, Bind("EVM RMS Activated"));
  model.Check(9025, IDS_CHK_MAG_PEAK, Bind("Peak Magnitude Error Activated"));
  model.Check(9026, IDS_CHK_MAG_RMS, Bind("RMS Magnitude Error Activated"));
  model.Check(9005, IDS_CHK_PHASE_PEAK, Bind("Peak Phase Error Activated"));
  model.Check(9007, IDS_CHK_PHASE_RMS, Bind("RMS Phase Error Activated"));
  model.Check(9017, IDS_CHK_FEEDTHROUGH, Bind("Carrier Feedtrough Activated"));
  model.Check(9018, IDS_CHK_IQ, Bind("IQ Imbalance Activated"));
  model.Check(9008, IDS_CHK_FREQ, Bind("Frequency Error Activated"));
  model.Check(9029, IDS_CHK_TIME, Bind("Transmit Time Error Activated"));
  model.Check(9030, IDS_CHK_RHO, Bind("Waveform Quality Activated"));
  model.Group(IDC_STATIC, IDS_GROUP_ACP);
  model.Check(9012, IDS_CHK_ACP, Bind("ACP Activated"));
  model.Check(9014, IDS_CHK_ACP_GRAPH, Bind("ACP Graphics Activated"));
  model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
  model.Text(9019, Bind("Description"));
  model.GroupEnd();
  // The lambda holds limits by reference. That works because limits is a local of this method and
  // RunDialog returns before it goes out of scope; the model must not be kept any longer than
  // that.
  model.Button(IDC_LIMITS, IDS_LIMITS_BUTTON, 0).onClick = [&limits](DialogSession& s) { s.RunSubDialog(limits); };
  model.Button(kav::IDOK, 0, kav::IDOK);
  model.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);
  kav::dlg::RunDialog(model, initset, sizeof(P));
}

// ---------------------------------------------------------------- steps

// A power reading with the phone driven by the power control bits `bits` ("AUP" up to its maximum, "ADOW" down
// to its minimum), the tester's range and the generator's level set for where the phone ends.
void myTestItem::PowerStep(const P& p, const char* bits, int maxLevel, int output) {
  // The order counts: a single measurement is set up, then the power control bits and the levels,
  // and only then INIT starts it. FETC? comes last and is the only query, so its reply is the
  // newest answer, which EvaluateResult reads.
  Q("%i;CONF:NPOW:CONT:REP SING,NONE,NONE");
  Q("%i;CONF:NPOW:CONT:STAT %i", static_cast<int>(p.TxStatisticCount));
  Q("%i;SOUR:RFG:AT1:PCB %s", bits);
  Q("%i;LEV:MAX %i", maxLevel);
  Q("%i;SOUR:RFG:POW:OUTP %i", output);
  Q("%i;INIT:NPOW");
  Q("%i;FETC:NPOW?");
}

bool myTestItem::ExecuteTest(void* link, void* initset) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  switch (Link->StepNumber) {
    case 0: {
      // A group the tester lacks is -1 in the table: -1 is never the group in use.
      const int32_t nsig = Link->SecAddressTable[SecAddrEVDONSig];
      if (nsig == -1 || Link->CurrentSecAddress != nsig) {
        kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
        return true;
      }
      break;
    }
    case 1:
      // Runs whatever the switches say, because the eleven judged values and the AT power come in
      // one answer. The switches are applied in EvaluateResult.
      Q("%i;CONF:MOD:OVER:HPSK:CONT:REP SING,NONE,NONE");
      Q("%i;CONF:MOD:OVER:HPSK:CONT:STAT %i", static_cast<int>(p.TxStatisticCount));
      Q("%i;INIT:MOD:OVER:HPSK");
      Q("%i;FETC:MOD:OVER:HPSK?");
      break;
    case 2:
      // With the switch off nothing is queued, but the item still goes on to step 3.
      // EvaluateResult tests the same flag so that it does not take an older answer for a power
      // reading.
      if (p.MaximumPowerActivated != 0) PowerStep(p, "AUP", 30, -104);
      break;
    case 3:
      if (p.MinimumPowerActivated != 0) PowerStep(p, "ADOW", -30, -20);
      break;
    case 4:
      if (p.AcpActivated != 0) {
        Q("%i;LEV:MAX 0.0");
        Q("%i;SOUR:RFG:POW:OUTP -70");
        // Replaces the AUP or ADOW that a power step may have left, so the phone is not driven to
        // an end of its range during the ACP measurement.
        Q("%i;SOUR:RFG:AT1:PCB HOLD");
        Q("%i;CONF:SPEC:ACP:CONT:REP SING,NONE,NONE");
        Q("%i;CONF:SPEC:ACP:CONT:STAT %i", static_cast<int>(p.AcpStatisticCount));
        Q("%i;DEF:SPEC:ACP:LIM ON");
        for (int n = 0; n < 4; ++n) {
          // Each of the four offsets is sent, a switched-off one as OFF, so a setting from an
          // earlier run cannot stay active. The stored value is multiplied by 1000: 870.0 for n =
          // 0 goes out as "ACP1 870000.00".
          if (p.AcpOffsetEnabled[n] != 0)
            Q("%i;CONF:SPEC:ACP:CONT:FOFF:ACP%i %4.2f", n + 1, p.AcpOffsetFrequency[n] * 1000.0);
          else
            Q("%i;CONF:SPEC:ACP:CONT:FOFF:ACP%i OFF", n + 1);
        }
        Q("%i;INIT:SPEC:ACP");
        Q("%i;FETC:SPEC:ACP?");
      }
      break;
    default:
      // Returns without setting ItemDone to false, unlike the steps that break. Step 4 still asks
      // for another step, so step 5 is the one that ends the item here.
      return true;  // the item ends
  }
  Link->ItemDone = false;
  return true;
}

bool myTestItem::EvaluateResult(void* link, void* initset, void* measset) {
  Use(link);
  ClearSlot(measset);
  const auto& p = *static_cast<const P*>(initset);
  auto& m = *static_cast<M*>(measset);
  SubModuleLink& l = *Link;
  switch (l.StepNumber) {
    case 1: {
      kav::SplitNewestAnswer(l);
      const kav::StringList& parts = l.AnswerParts;
      const size_t mode = p.MeasurementMode == 0 ? 0 : 1;
      // Part 0 stands before the groups of three; group k begins at 3k + 1, and mode picks its
      // first or second part. EVM peak, k = 0, is read from part 1 for average and 2 for maximum;
      // waveform quality, k = 10, from 31 or 32; the AT power, k = 11, from 34 or 35.
      const auto at = [mode](size_t k) { return 3 * k + 1 + mode; };
      // Every value is stored, also those switched off; only the loop below applies the switches
      // and gives verdicts.
      for (size_t k = 0; k < std::size(kModulation); ++k) kModulation[k].result(m).Value = Number(parts, at(k));
      m.AtPower.Value = Number(parts, at(kAtPowerIndex));
      for (size_t k = 0; k < std::size(kModulation); ++k) {
        const Modulation& r = kModulation[k];
        if (p.*r.flag == 0) continue;
        const ResultRef result = r.result(m);
        // A row has a single limit, so it is passed for both bounds, and r.test decides how it is
        // compared.
        const double limit = p.*r.limit;
        // "NAN" is invalid unjudged; any other value the tester did not give is judged as its part reads (a text
        // as 0) where that fails, and is invalid where it would pass.
        if (Invalid(parts, at(k)))
          kav::JudgeReading(l, std::nullopt, r.test, limit, limit, result.Passed, result.Executed);
        else
          kav::JudgeReading(l, kav::ReadPart(parts, at(k)), kav::PartNumber(parts, at(k)), r.test, limit, limit,
                            result.Passed, result.Executed);
      }
      if (p.AtPowerActivated != 0) {
        // "NAN" fails; a power given passes; a text is no power, and invalid.
        const bool nan = Invalid(parts, at(kAtPowerIndex));
        const bool read = kav::ReadPart(parts, at(kAtPowerIndex)).has_value();
        kav::RecordJudgement(l, !nan, read, m.AtPower.Passed, m.AtPower.Executed);
        // Set after RecordJudgement, which is handed the same Executed byte.
        if (nan) m.AtPower.Executed = kav::kExecutedInvalid;
      }
      break;
    }
    case 2:
    case 3: {
      const bool maximum = l.StepNumber == 2;
      if ((maximum ? p.MaximumPowerActivated : p.MinimumPowerActivated) == 0) break;
      Result& r = maximum ? m.MaximumPower : m.MinimumPower;
      kav::SplitNewestAnswer(l);
      r.Value = Number(l.AnswerParts, 0);
      // "NAN" is a measured failure; an empty answer has nothing to show and is marked invalid, failed. A text is
      // no power: it never passes, and is invalid.
      const bool missing = l.AnswerParts.empty();
      // An empty answer has no part 0, so it is both missing and failed; "NAN" is failed only and
      // keeps the Executed value that RecordJudgement gives it.
      const bool failed = Invalid(l.AnswerParts, 0);
      kav::RecordJudgement(l, !failed, kav::ReadPart(l.AnswerParts, 0).has_value(), r.Passed, r.Executed);
      if (missing) r.Executed = kav::kExecutedInvalid;
      break;
    }
    case 4: {
      if (p.AcpActivated == 0) break;
      kav::SplitNewestAnswer(l);
      const kav::StringList& parts = l.AnswerParts;
      m.AcpChannelPower = Number(parts, kAcpPowerPart);
      for (size_t i = 0; i < 8; ++i) m.Acp[i] = Number(parts, kAcpFirstPart + i);
      m.AcpPassed = 1;
      // Without a channel power no offset is judged and RecordJudgement is not called; only
      // NanCount goes up. An answer too short to have part 25 counts as "NAN" here.
      if (Invalid(parts, kAcpPowerPart)) {
        m.AcpExecuted = kav::kExecutedInvalid;
        ++l.NanCount;
      } else {
        bool passed = true, allRead = true;
        for (int n = 0; n < 4; ++n) {
          if (p.AcpOffsetEnabled[n] == 0) continue;
          const double limit = n == 3 ? kAcpOuterLimit : kAcpInnerLimit;
          // Offset n+1 lies at 3 - n below the channel and at 4 + n above it. A value the tester did not give is
          // judged as it reads ("1e999" above the limit, "-1e999" below it).
          for (const size_t side : {static_cast<size_t>(3 - n), static_cast<size_t>(4 + n)}) {
            // For n = 0 the sides are 3 and 4, parts 11 and 12; for n = 3 they are 0 and 7, parts
            // 8 and 15. Only a value above the limit fails, so exactly -43.0 passes for the inner
            // offsets.
            if (kav::PartNumber(parts, kAcpFirstPart + side) > limit) passed = false;
            allRead = allRead && kav::ReadPart(parts, kAcpFirstPart + side).has_value();
          }
        }
        // A channel power without a reading in another form than "NAN" leaves the measurement as "NAN" does where
        // the offsets pass: invalid. A value the tester did not give may hide a failing one: a pass over it is
        // invalid, and not passed.
        allRead = allRead && kav::ReadPart(parts, kAcpPowerPart).has_value();
        // Concerns only a pass with gaps: an offset over its limit is a failure whether or not the
        // others were read. With all offsets below their limits but a text as channel power,
        // passed is true, allRead is false and AcpPassed becomes 0.
        if (passed && !allRead) m.AcpPassed = 0;
        kav::RecordJudgement(l, passed, allRead, m.AcpPassed, m.AcpExecuted);
      }
      // Done after an invalid reading as well, so the graph belongs to the same run as the values.
      if (p.AcpGraphicsActivated != 0) StoreGraph(measset, m);
      break;
    }
    default:
      break;
  }
  return true;
}

// Follows the steps and switches of EvaluateResult, with random numbers in place of the tester's
// answer. Step 1 goes through kModulation twice, first to invent each value and then to judge only
// those switched on.
bool myTestItem::DemoResult(void* link, void* initset, void* measset) {
  Use(link);
  ClearSlot(measset);
  const auto& p = *static_cast<const P*>(initset);
  auto& m = *static_cast<M*>(measset);
  SubModuleLink& l = *Link;
  switch (l.StepNumber) {
    case 1: {
      // Invented values lie within their limits: below a negative upper limit too, not between it and 0.
      for (const Modulation& r : kModulation) {
        const double limit = p.*r.limit;
        double value = 0.0;
        // With the default limits the waveform quality falls between 0.994 and 1.0, the carrier
        // feedthrough with its limit of -25 between -50 and -25, and the frequency error between 0
        // and 300.
        if (r.test == kav::LimitTest::Lower) value = l.Randomize(limit, 1.0);
        else if (r.test == kav::LimitTest::Upper && limit < 0.0) value = l.Randomize(2.0 * limit, limit);
        else value = l.Randomize(0.0, limit);
        r.result(m).Value = value;
      }
      m.AtPower.Value = l.Randomize(0.0, 10.0);
      for (const Modulation& r : kModulation) {
        if (p.*r.flag == 0) continue;
        const ResultRef result = r.result(m);
        const double limit = p.*r.limit;
        kav::JudgeValue(l, false, result.Value, r.test, limit, limit, result.Passed, result.Executed);
      }
      if (p.AtPowerActivated != 0) Passed(m.AtPower);
      break;
    }
    case 2:
      if (p.MaximumPowerActivated == 0) break;
      m.MaximumPower.Value = l.Randomize(10.0, 20.0);
      Passed(m.MaximumPower);
      break;
    case 3:
      if (p.MinimumPowerActivated == 0) break;
      m.MinimumPower.Value = l.Randomize(-70.0, -50.0);
      Passed(m.MinimumPower);
      break;
    case 4:
      if (p.AcpActivated == 0) break;
      m.AcpChannelPower = l.Randomize(0.0, 20.0);
      // The two ends of the array are offset 4 on either side and stay below the outer limit;
      // places 1 to 6 stay below the inner one. So the pass recorded afterwards agrees with the
      // invented values.
      m.Acp[0] = l.Randomize(-90.0, kAcpOuterLimit);
      for (int i = 1; i < 7; ++i) m.Acp[i] = l.Randomize(-90.0, kAcpInnerLimit);
      m.Acp[7] = l.Randomize(-90.0, kAcpOuterLimit);
      kav::RecordVerdict(l, true, m.AcpPassed, m.AcpExecuted);
      if (p.AcpGraphicsActivated != 0) StoreGraph(measset, m);
      break;
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------- report

bool myTestItem::DisplayResult(void* link, void* initset, void* measset, int part) {
  Use(link);
  const auto& p = *static_cast<const P*>(initset);
  // A copy, because the accessors in the line table take a non-const M and a report is not to
  // change the stored block. It holds only M itself; the graph behind the block is not copied.
  M m = *static_cast<const M*>(measset);
  SubModuleLink& l = *Link;
  const auto condition = [this](uint32_t count) {
    return kav::Format(Text(IDS_STATISTIC_COUNT).c_str(), static_cast<int>(count));
  };
  const auto verdict = [](const ResultRef& r) { return static_cast<uint8_t>(r.Passed != 0 ? 1 : 0); };
  switch (part) {
    case 0: {
      const std::string tx = condition(p.TxStatisticCount);
      // Keeps part 0 from drawing a rule under nothing when all of its lines are switched off.
      bool written = false;
      for (const ModulationLine& line : kModulationLines) {
        if (p.*line.flag == 0) continue;
        const ResultRef r = line.result(m);
        l.ShowTestName(ModuleHandle, line.textId, tx.c_str(), nullptr);
        switch (line.test) {
          case kav::LimitTest::Upper:
            kav::ShowNumberAtMost(l, p.*line.limit, r.Value, line.unit, verdict(r), r.Executed);
            break;
          case kav::LimitTest::Magnitude:
            // A Magnitude limit is shown as a symmetrical range: 300 Hz prints with the bounds
            // -300 and 300.
            kav::ShowNumberInRange(l, -(p.*line.limit), p.*line.limit, r.Value, line.unit, verdict(r), r.Executed);
            break;
          case kav::LimitTest::Lower:
            kav::ShowNumberAtLeast(l, p.*line.limit, r.Value, line.unit, verdict(r), r.Executed);
            break;
          case kav::LimitTest::Range:
            kav::ShowNumber(l, r.Value, line.unit, verdict(r), r.Executed);
            break;
        }
        written = true;
      }
      if (written) l.ShowSingleLine();
      return false;
    }
    case 1: {
      const std::string tx = condition(p.TxStatisticCount);
      if (p.MaximumPowerActivated != 0) {
        l.ShowTestName(ModuleHandle, IDS_MAX_POWER, tx.c_str(), nullptr);
        kav::ShowNumber(l, m.MaximumPower.Value, "dBm", verdict(Ref(m.MaximumPower)), m.MaximumPower.Executed);
      }
      if (p.MinimumPowerActivated != 0) {
        l.ShowTestName(ModuleHandle, IDS_MIN_POWER, tx.c_str(), nullptr);
        kav::ShowNumber(l, m.MinimumPower.Value, "dBm", verdict(Ref(m.MinimumPower)), m.MinimumPower.Executed);
      }
      if (p.MaximumPowerActivated != 0 || p.MinimumPowerActivated != 0) l.ShowSingleLine();
      return false;
    }
    case 2:
      if (p.AcpActivated != 0) {
        l.ShowTestName(ModuleHandle, IDS_ACP, condition(p.AcpStatisticCount).c_str(), nullptr);
        kav::ShowVerdict(l, m.AcpPassed != 0, m.AcpExecuted);
      }
      l.ShowSingleLine();
      return true;
    default:
      return false;
  }
}

// Draws the two fixed limits as a stepped line over the bars. plot has to be filled by
// ShowBarGraphic first, and y must be the axis used there, or the line would not match the height
// of the bars.
void myTestItem::Mask(kav::Rect& plot, graphaxis& x, graphaxis& y) {
  kav::ReportSurface* dc = Link->Canvas.ReportDC;
  // Nothing is drawn without a surface or in export mode. No pen has been selected yet at this
  // point, so leaving early needs no restoring.
  if (dc == nullptr || Link->Canvas.ExportMode) return;
  const kav::Pen old =
      dc->SelectPen(kav::Pen{kav::PenStyle::Solid, Link->Canvas.PixelsPerInch / 90, kav::Rgb(128, 0, 0)});
  // The fixed limits: offset 4 on both sides, offsets 1 to 3 inside, nothing over the channel bar.
  const struct {
    // move lifts the pen: it starts the line at -4.0 and again at 0.5, which leaves the stretch
    // from -0.5 to 0.5 over the channel free.
    bool move;
    double x, y;
  } kPoints[] = {{true, -4.0, kAcpOuterLimit},  {false, -4.0, kAcpOuterLimit}, {false, -3.2, kAcpOuterLimit},
                 {false, -3.2, kAcpInnerLimit}, {false, -0.5, kAcpInnerLimit}, {true, 0.5, kAcpInnerLimit},
                 {false, 3.2, kAcpInnerLimit},  {false, 3.2, kAcpOuterLimit},  {false, 4.0, kAcpOuterLimit}};
  for (const auto& pt : kPoints) {
    int px = 0, py = 0;
    Link->GetCoordinate(plot, pt.x, pt.y, px, py, &x, &y);
    if (pt.move) dc->MoveTo(px, py);
    else dc->LineTo(px, py);
  }
  dc->SelectPen(old);
}

bool myTestItem::DisplayGraphic(void* link, void* initset, void* measset, int part) {
  Use(link);
  ClearSlot(measset);
  const auto& p = *static_cast<const P*>(initset);
  const auto& m = *static_cast<const M*>(measset);
  // Has to come before the copy below: without the flag the block ends after M and there is no
  // graph to read.
  if (part != 0 || p.AcpGraphicsActivated == 0) return true;
  graphaxis y{-90.0, 10.0, 10.0, "%3.1f"};
  // Only Mask uses the x axis; ShowBarGraphic gets just y and the nine labels, which stand in the
  // order StoreGraph writes the bars.
  graphaxis x{-4.0, 4.0, 1.0, ""};
  const kav::StringList labels{"-ACP4", "-ACP3", "-ACP2", "-ACP1", "Chann", "ACP1", "ACP2", "ACP3", "ACP4"};
  const std::string subtitle =
      kav::ReportText(Text(IDS_ACP_CONDITION).c_str(), m.AcpChannelPower, p.AcpOffsetFrequency[0],
                      p.AcpOffsetFrequency[1], p.AcpOffsetFrequency[2], p.AcpOffsetFrequency[3]);
  double graph[kAcpGraphPoints];
  std::memcpy(graph, static_cast<const uint8_t*>(measset) + kAcpGraphAt, sizeof graph);
  kav::Rect plot;
  // If no chart was drawn, plot holds no usable area, so the mask is left out.
  if (!Link->ShowBarGraphic(plot, 21, &y, graph, kAcpGraphPoints, &labels, Text(IDS_ACP_GRAPH).c_str(),
                            subtitle.c_str()))
    return true;
  Mask(plot, x, y);
  return true;
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, EvdoMeasParams, EvdoMeasData)
