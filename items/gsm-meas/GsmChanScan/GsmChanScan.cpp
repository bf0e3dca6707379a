// "GSM Channel Scan": moves the traffic channel from a start to a stop channel and measures average and peak burst power on each.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "GsmCallCommon.h"
#include "GsmChanScanBlocks.h"
#include "GsmMeasCommon.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ResultLines.h"

namespace {

using chanscan::ChanScanMeas;
using chanscan::ChanScanParams;
using chanscan::GraphTail;
using chanscan::kChannels;
using chanscan::TailOf;
using P = ChanScanParams;
using M = ChanScanMeas;

enum : int {
  IDC_PCL = 9003, IDC_START = 9004, IDC_STOP = 9005, IDC_AVERAGE = 9009, IDC_RF_LEVEL = 9022, IDC_PEAK = 9023,
  IDC_MEAS_SLOT = 9024, IDC_BURSTS = 9025, IDC_TIMESLOT = 9027,
};

// The dialog texts every GSM measurement item shows, from this library's table.
constexpr kav::gsmmeas::DialogTexts kDialogTexts{IDS_GROUP_ATTENUATIONS, IDS_INPUT, IDS_OUTPUT, IDS_GROUP_DESCRIPTION,
                                                 IDS_CANCEL};

constexpr kav::Color kPeakColour = 0x008000;  // green

const kav::Field kParamFields[] = {
    KAV_FLAG(P, AveragePowerSelected, "Average Power Selected", true),
    KAV_FLAG(P, GraphicsSelected, "Graphics Selected", false).Keep(),
    KAV_FLAG(P, PeakPowerSelected, "Peak Power Selected", false),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_LONG(P, Pcl, "PCL", 5),
    KAV_LONG(P, StartChannel, "Start Channel", 0),
    KAV_LONG(P, StopChannel, "Stop Channel", 124),
    KAV_LONG(P, CurrentChannel, "Channel Count", 0),  // the start channel
    KAV_FIELD(P, TchLevel, "TCH Level", -85.0),
    KAV_LONG(P, TimeSlot, "Time Slot", 3),
    KAV_LONG(P, NumberOfBursts, "Number of Bursts", 10),
    KAV_LONG(P, MeasSlot, "Meas Slot", 3),
    KAV_FIELD(P, Connector, "Connector", 2),
    KAV_FLAG(P, MultiSlotActive, "Multi Slot Support Active", false),
};

// The graph arrays lie behind the fixed part, as long as the scan; in the files between the per-channel arrays and
// the extremes.
size_t AverageGraphAt(const void* params) {
  const size_t at = TailOf(*static_cast<const P*>(params)).averageAt;
  return at != 0 ? at : kav::kNotPlaced;
}
size_t PeakGraphAt(const void* params) {
  const size_t at = TailOf(*static_cast<const P*>(params)).peakAt;
  return at != 0 ? at : kav::kNotPlaced;
}
int GraphPoints(const void* params) { return static_cast<int>(TailOf(*static_cast<const P*>(params)).points); }

const kav::Field kMeasFields[] = {
    KAV_LONG(M, Bcch, "BCCH", 0),
    KAV_FIELD(M, AveragePower, "Average Power Values", 0),
    KAV_FLAG(M, AveragePowerPassed, "Average Power Values Passed", 0),
    KAV_FIELD(M, AveragePowerExecuted, "Average Power Values Executed", 0),
    KAV_FIELD(M, PeakPower, "Peak Power Values", 0),
    KAV_FLAG(M, PeakPowerPassed, "Peak Power Values Passed", 0),
    KAV_FIELD(M, PeakPowerExecuted, "Peak Power Values Executed", 0),
    kav::TailArray("Average Power Graphic", kav::ParamType::Double).PlacedBy(AverageGraphAt).SizedBy(GraphPoints),
    kav::TailArray("Peak Power Graphic", kav::ParamType::Double).PlacedBy(PeakGraphAt).SizedBy(GraphPoints),
    KAV_FIELD(M, MaxAveragePower, "Maximum Average Power", 0),
    KAV_LONG(M, MaxAveragePowerChannel, "Maximum Average Power at Channel", 0),
    KAV_FIELD(M, MinAveragePower, "Minimum Average Power", 0),
    KAV_LONG(M, MinAveragePowerChannel, "Minimum Average Power at Channel", 0),
    KAV_FIELD(M, MaxPeakPower, "Maximum Peak Power", 0),
    KAV_LONG(M, MaxPeakPowerChannel, "Maximum Peak Power at Channel", 0),
    KAV_FIELD(M, MinPeakPower, "Minimum Peak Power", 0),
    KAV_LONG(M, MinPeakPowerChannel, "Minimum Peak Power at Channel", 0),
};

// One of the two measurements with its arrays and extremes in the block.
struct Series {
  uint8_t P::*selected;
  double (M::*values)[kChannels];
  uint8_t (M::*passed)[kChannels];
  uint8_t (M::*executed)[kChannels];
  double M::*max;
  uint32_t M::*maxChannel;
  double M::*min;
  uint32_t M::*minChannel;
  size_t GraphTail::*graphAt;
  int maxNameId, minNameId;
};
constexpr Series kAverage{&P::AveragePowerSelected, &M::AveragePower, &M::AveragePowerPassed,
                          &M::AveragePowerExecuted, &M::MaxAveragePower, &M::MaxAveragePowerChannel,
                          &M::MinAveragePower, &M::MinAveragePowerChannel, &GraphTail::averageAt,
                          IDS_AVERAGE_MAX, IDS_AVERAGE_MIN};
constexpr Series kPeak{&P::PeakPowerSelected, &M::PeakPower, &M::PeakPowerPassed, &M::PeakPowerExecuted,
                       &M::MaxPeakPower, &M::MaxPeakPowerChannel, &M::MinPeakPower, &M::MinPeakPowerChannel,
                       &GraphTail::peakAt, IDS_PEAK_MAX, IDS_PEAK_MIN};

// Whether a value came for any channel of the scan.
bool AnyValue(const P& p, const M& m, const Series& s) {
  for (uint32_t c = p.StartChannel; c <= p.StopChannel; ++c)
    if ((m.*s.executed)[c] != 0 && (m.*s.passed)[c] != 0) return true;
  return false;
}

// The highest and lowest value among the channels of the scan that brought one; on equal values the
// lowest channel keeps the extreme. A scan without any value leaves both at 0.0 on channel 0.
void ComputeExtremes(const P& p, M& m, const Series& s) {
  std::optional<uint32_t> hi, lo;
  for (uint32_t c = p.StartChannel; c <= p.StopChannel; ++c) {
    if ((m.*s.executed)[c] == 0 || (m.*s.passed)[c] == 0) continue;
    const double v = (m.*s.values)[c];
    if (!hi || v > (m.*s.values)[*hi]) hi = c;
    if (!lo || v < (m.*s.values)[*lo]) lo = c;
  }
  m.*s.max = hi ? (m.*s.values)[*hi] : 0.0;
  m.*s.maxChannel = hi.value_or(0);
  m.*s.min = lo ? (m.*s.values)[*lo] : 0.0;
  m.*s.minChannel = lo.value_or(0);
}

// The graph array of a measurement behind the fixed part (copied out: the block's bytes carry no alignment promise).
std::vector<double> GraphOf(const void* measset, const GraphTail& t, const Series& s) {
  std::vector<double> values;
  if (t.*s.graphAt == 0) return values;
  values.resize(t.points);
  std::memcpy(values.data(), static_cast<const uint8_t*>(measset) + t.*s.graphAt, t.points * sizeof(double));
  return values;
}
void StoreGraph(void* measset, const GraphTail& t, const Series& s, const double* values) {
  if (t.*s.graphAt != 0) std::memcpy(static_cast<uint8_t*>(measset) + t.*s.graphAt, values, t.points * sizeof(double));
}

class myTestItem : public kav::gsmmeas::MeasItem<ChanScanParams, ChanScanMeas> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}

  int32_t GetMeasDataSize(void* initset) override {
    if (initset == nullptr) return static_cast<int32_t>(sizeof(ChanScanMeas));
    return static_cast<int32_t>(TailOf(*static_cast<const P*>(initset)).size);
  }

  void LoadDefaults(void* initset) override {
    TableItem::LoadDefaults(initset);
    auto& p = *static_cast<P*>(initset);
    p.CurrentChannel = p.StartChannel;
  }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_CONFIG, IDS_CAPTION);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_TCH);
    model.Label(IDC_STATIC, IDS_START_CHANNEL);
    model.UInt(IDC_START, KAV_BIND(P, StartChannel), 0, kChannels - 1);
    model.Label(IDC_STATIC, IDS_STOP_CHANNEL);
    model.UInt(IDC_STOP, KAV_BIND(P, StopChannel), 0, kChannels - 1);
    model.Label(IDC_STATIC, IDS_PCL);
    model.UInt(IDC_PCL, KAV_BIND(P, Pcl));
    model.Label(IDC_STATIC, IDS_TIMESLOT);
    model.UInt(IDC_TIMESLOT, KAV_BIND(P, TimeSlot));
    model.Group(IDC_STATIC, IDS_GROUP_BS_SIGNAL);
    model.Label(IDC_STATIC, IDS_RF_LEVEL);
    model.Double(IDC_RF_LEVEL, KAV_BIND(P, TchLevel));
    AttenuationControls(model, kDialogTexts, false);
    // The "Power" box inside "Measurements": the model draws no box in a box, so it is a heading there.
    model.Group(IDC_STATIC, IDS_GROUP_MEASUREMENTS);
    model.Label(IDC_STATIC, IDS_GROUP_POWER);
    model.Check(IDC_AVERAGE, IDS_AVERAGE_BURST_POWER, KAV_BIND(P, AveragePowerSelected));
    model.Check(IDC_PEAK, IDS_PEAK_BURST_POWER, KAV_BIND(P, PeakPowerSelected));
    model.Label(IDC_STATIC, IDS_BURSTS);
    model.UInt(IDC_BURSTS, KAV_BIND(P, NumberOfBursts));
    model.Group(IDC_STATIC, 0);
    model.Label(IDC_STATIC, IDS_MEAS_SLOT);
    model.UInt(IDC_MEAS_SLOT, KAV_BIND(P, MeasSlot));
    DescriptionAndButtons(model, kDialogTexts, kav::gsmmeas::DescriptionEntry::CutToField);
    const kav::ModuleHandle module = ModuleHandle;
    model.okGuard = [module](const kav::dlg::DialogSession& s) -> std::optional<kav::dlg::Refusal> {
      const auto start = s.WorkingField<uint32_t>(static_cast<long>(offsetof(P, StartChannel)));
      const auto stop = s.WorkingField<uint32_t>(static_cast<long>(offsetof(P, StopChannel)));
      if (start <= stop) return std::nullopt;
      return kav::dlg::Refusal{kav::LoadString(module, IDS_START_ABOVE_STOP), IDC_START};
    };
    if (kav::dlg::RunDialog(model, initset, sizeof(P)) != kav::IDOK) return;
    auto& p = *static_cast<P*>(initset);
    p.CurrentChannel = p.StartChannel;
  }

  // Steps 0 to 11 prepare the tester (5 to 10 only in a single-slot call), 12 and 13 move the call to
  // the next channel and measure it, once per channel, and 14 ends the item.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    const bool single = p.MultiSlotActive == 0;
    switch (Link->StepNumber) {
      case 0:
        if (!kav::gsmmeas::AcceptRun(*Link, ModuleHandle)) return true;
        // Every pass scans the whole range: a loop back finds the run's copy past the stop channel.
        p.CurrentChannel = p.StartChannel;
        // The per-channel arrays hold channels 0 to 1023: a block from a file must keep the scan inside them.
        if (!chanscan::ChannelsValid(p)) {
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_BAD_CHANNELS);
          return true;
        }
        break;
      case 1:
        p.MultiSlotActive = 0;
        Queue("%i;SENS:SIGN:STAT?");
        break;
      case 2: Queue("%i;CONF:SIGN:SMOD?"); break;
      case 3: Queue("%i;INP:STAT?"); break;
      case 4:
        kav::gsmcall::QueueLossCorrection(*Link, p.Connector, p.AttenuationIn, p.AttenuationOut);
        if (single) Queue("%i;PROC:BSS:TCH:LEV:UTIM?");
        break;
      case 5:
        if (single) Add(kav::Format("%i;PROC:BSS:TCH:LEV:UTIM %3.1f", Address(), p.TchLevel));
        break;
      case 6:
        if (single) Queue("%i;PROC:SIGN:TCH:TIM?");
        break;
      case 7:
        if (single) Add(kav::Format("%i;PROC:SIGN:TCH:TIM %i", Address(), static_cast<int>(p.TimeSlot)));
        break;
      case 8:
        if (single) Queue("%i;PROC:SIGN:MS:PCL?");
        break;
      case 9:
        if (single) Add(kav::Format("%i;PROC:SIGN:MS:PCL %i", Address(), static_cast<int>(p.Pcl)));
        break;
      case 10:
        if (single) Queue("%i;CONF:BSS:CCH:CHAN?");
        break;
      case 11:
        Add(kav::Format("%i;CONF:MCON:MSL:MESL %i", Address(), static_cast<int>(p.MeasSlot)));
        Queue("%i;CONF:POW:MPR:CONT:REP SING,NONE,NONE");
        Add(kav::Format("%i;CONF:POW:MPR:CONT SCAL,%i", Address(), static_cast<int>(p.NumberOfBursts)));
        break;
      case 12:
        Add(kav::Format("%i;PROC:SIGN:CSW:TCH:CHAN %i;*OPC?", Address(), static_cast<int>(p.CurrentChannel)));
        break;
      case 13:
        Queue("%i;INIT:POW:MPR");
        Queue("%i;FETC:POW:MPR?");
        break;
      default:
        return true;  // 14: the item ends
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const bool single = p.MultiSlotActive == 0;
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        kav::gsmmeas::RequireCall(*Link, ModuleHandle, answer);
        break;
      case 2: p.MultiSlotActive = answer != "SSL" ? 1 : 0; break;
      case 3: p.Connector = kav::gsmmeas::ConnectorOf(answer); break;
      case 4:
        if (single && AnswerReadsBack(p.TchLevel)) ++Link->StepNumber;
        break;
      case 6:
        if (single && AnswerReadsBackInt(p.TimeSlot)) ++Link->StepNumber;
        break;
      case 8:
        if (single && AnswerReadsBackInt(p.Pcl)) ++Link->StepNumber;
        break;
      case 10:
        if (single) {
          kav::SplitNewestAnswer(*Link);
          m.Bcch = kav::TruncatedUInt32(kav::PartNumber(Link->AnswerParts, 0));
        }
        break;
      case 13: MeasureChannel(p, m, measset); break;
      default: break;
    }
    return true;
  }

  // No step is skipped in demo mode; the loop runs steps 10 to 12 once per channel.
  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    switch (Link->StepNumber) {
      case 2: p.Connector = 1; break;
      case 9: m.Bcch = 30; break;
      case 12: {
        const uint32_t c = p.CurrentChannel;
        if (c < kChannels) {
          m.AveragePower[c] = Link->Randomize(10.0, 20.0);
          m.PeakPower[c] = Link->Randomize(10.0, 20.0);
          for (const Series* s : {&kAverage, &kPeak})
            if (p.*s->selected != 0) kav::RecordVerdict(*Link, true, (m.*s->passed)[c], (m.*s->executed)[c]);
        }
        NextChannel(p, m, measset, 9);
        break;
      }
      default: break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    if (part == 0) {
      const std::string bursts =
          kav::Format(Text(IDS_BURSTS_TEXT).c_str(), static_cast<int>(p.NumberOfBursts));
      const std::string line =
          p.MultiSlotActive == 0
              ? kav::Format(Text(IDS_CONDITIONS).c_str(), static_cast<int>(p.Pcl), static_cast<int>(p.TimeSlot),
                            p.TchLevel, p.AttenuationIn, p.AttenuationOut, bursts.c_str(), static_cast<int>(p.MeasSlot))
              : kav::Format(Text(IDS_CONDITIONS_MULTISLOT).c_str(), p.AttenuationIn, p.AttenuationOut, bursts.c_str(),
                            static_cast<int>(p.MeasSlot));
      Link->ShowTestSetHeader(line.c_str(), true);
      return false;
    }
    if (!chanscan::ChannelsValid(p)) return true;
    bool drawn = false;
    for (const Series* s : {&kAverage, &kPeak}) {
      const uint8_t executed = (m.*s->executed)[p.StopChannel];
      if (executed == 0 || p.*s->selected == 0) continue;
      // A scan in which no channel brought a value has no extremes to show.
      const uint8_t state = AnyValue(p, m, *s) ? executed : kav::kExecutedInvalid;
      ShowExtreme(s->maxNameId, m.*s->maxChannel, m.*s->max, state);
      ShowExtreme(s->minNameId, m.*s->minChannel, m.*s->min, state);
      drawn = true;
    }
    if (drawn) Link->ShowSingleLine();
    return true;
  }

  // Reads the block only: the arrays and extremes were written when the scan ended.
  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    const GraphTail t = TailOf(p);
    if (t.points == 0) return true;
    const std::vector<double> average = GraphOf(measset, t, kAverage), peak = GraphOf(measset, t, kPeak);

    // The value range spans the drawn curves of a finished scan; an unfinished one keeps 0 to 47 dBm.
    double lowest = 0.0, highest = 47.0;
    const bool finished = m.AveragePowerExecuted[p.StopChannel] != 0 || m.PeakPowerExecuted[p.StopChannel] != 0;
    // A channel without a number draws no point; it counts in the range as the 0 a text of the tester reads as,
    // so the range is never infinite and stays the one the scan's answers give.
    std::vector<double> drawnValues = average;
    drawnValues.insert(drawnValues.end(), peak.begin(), peak.end());
    for (double& v : drawnValues)
      if (kav::IsNoNumber(v)) v = 0.0;
    if (finished && !drawnValues.empty()) {
      const auto [lo, hi] = std::minmax_element(drawnValues.begin(), drawnValues.end());
      lowest = *lo;
      highest = *hi;
    }
    const uint32_t span = p.StopChannel - p.StartChannel;
    graphaxis x{static_cast<double>(p.StartChannel), static_cast<double>(p.StopChannel),
                span < 11 ? 1.0 : span < 50 ? 2.0 : 10.0, "%2.0f"};
    graphaxis y{std::ceil((lowest - 0.1) * 10.0) / 10.0, std::ceil((highest + 0.1) * 10.0) / 10.0, 0.0, "%3.2f dBm"};
    const double r = y.max - y.min;
    y.step = r < 0.5 ? 0.02 : r < 1.0 ? 0.05 : r < 10.0 ? 0.5 : r < 20.0 ? 1.0 : 5.0;
    const std::string subtitle =
        kav::Format(Text(IDS_GRAPH_SUBTITLE).c_str(), static_cast<int>(p.Pcl), static_cast<int>(p.StartChannel),
                    static_cast<int>(p.StopChannel));
    kav::Rect plot;
    if (!Link->ShowGraphicGrid(plot, 21, &x, &y, Text(IDS_GRAPH_TITLE).c_str(), subtitle.c_str())) return true;
    const int n = static_cast<int>(t.points);
    if (!average.empty()) Link->ShowGraphicCurve(plot, average.data(), n, &y);
    if (!peak.empty()) Link->ShowGraphicCurve(plot, peak.data(), n, &y, kPeakColour);
    return true;
  }

private:
  // A "NAN" fails the channel; a power that came as another text or no finite number is invalid, never a pass,
  // and (its Passed byte 0) no channel that brought a value for the extremes.
  void Judge(M& m, const Series& s, uint32_t channel, const kav::StringList& parts, size_t k) {
    (m.*s.passed)[channel] = 0;
    kav::RecordJudgement(*Link, !kav::PartIsNan(parts, k), kav::ReadPart(parts, k).has_value(),
                         (m.*s.passed)[channel], (m.*s.executed)[channel]);
  }

  // Part 0 is the average, part 1 the peak burst power of the channel; both are stored whatever is
  // selected (as none for a value the tester did not give, so the curve breaks there), and each selected one
  // is counted.
  void MeasureChannel(P& p, M& m, void* measset) {
    if (!kav::gsmmeas::EnoughParts(*Link, ModuleHandle, 2)) return;
    const uint32_t c = p.CurrentChannel;
    if (c < kChannels) {
      const kav::StringList& parts = Link->AnswerParts;
      m.AveragePower[c] = kav::KeptPart(parts, 0);
      m.PeakPower[c] = kav::KeptPart(parts, 1);
      if (p.AveragePowerSelected != 0) Judge(m, kAverage, c, parts, 0);
      if (p.PeakPowerSelected != 0) Judge(m, kPeak, c, parts, 1);
    }
    NextChannel(p, m, measset, 11);
  }

  // On to the next channel through step `loopStep`, or, after the stop channel, the scan's graph
  // arrays and extremes, so that the report and its exports have them without drawing the annex.
  void NextChannel(P& p, M& m, void* measset, int loopStep) {
    ++p.CurrentChannel;
    if (p.CurrentChannel <= p.StopChannel) {
      Link->StepNumber = loopStep;
      return;
    }
    if (!chanscan::ChannelsValid(p)) return;
    const GraphTail t = TailOf(p);
    for (const Series* s : {&kAverage, &kPeak}) {
      if (p.*s->selected == 0) continue;
      StoreGraph(measset, t, *s, &(m.*s->values)[p.StartChannel]);
      ComputeExtremes(p, m, *s);
    }
  }

  void ShowExtreme(int nameId, uint32_t channel, double value, uint8_t state) {
    const std::string condition = kav::Format(Text(IDS_AT_CHANNEL).c_str(), static_cast<int>(channel));
    Link->ShowTestName(ModuleHandle, nameId, condition.c_str(), nullptr);
    kav::ShowNumber(*Link, value, "dBm", 1, state);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, chanscan::ChanScanParams, chanscan::ChanScanDefaultMeas)
