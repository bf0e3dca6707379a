// "WCDMA BER Search": lowers the downlink level on a running WCDMA call until the UE's BER reaches the target, with its graph.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ItemStrings.h"
#include "WcdmaBerSweepBlocks.h"
#include "WcdmaMeasDialog.h"
#include "WcdmaMeasItem.h"
#include "WcdmaMeasSteps.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemDescription.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/ReportSurface.h"
#include "kav/ResultLines.h"

namespace {

using namespace wcdmabersweep;
using P = BerSweepParams;
using M = BerSweepMeas;
using kav::wmeas::Queue;
namespace dlg = kav::dlg;

// The tester's downlink output level range. A search that has to leave it to find the level has not found it:
// it ends there, failed.
constexpr double kLowestLevel = -140.0;
constexpr double kHighestLevel = -10.0;
// The finest resolution the dialog offers; a smaller one from a file takes as long as this one.
constexpr double kFinestResolution = 0.01;

// A search whose BER keeps jumping around the target turns back and forth inside the range and ends too: after
// as many measurements as the coarse walk across the whole range and the fine walk across it there and back.
int MeasurementBound(double resolution) {
  const double span = kHighestLevel - kLowestLevel;
  return static_cast<int>(std::ceil(span / 2.0 + 2.0 * span / std::max(resolution, kFinestResolution)));
}

const kav::Field kParamFields[] = {
    KAV_LONG(P, DownlinkChannel, "Downlink Channel", 10562),
    KAV_WMEAS_LEVEL_ROWS(P),
    KAV_FIELD(P, StartRfLevel, "Start RF Level", -100.0),
    KAV_FIELD(P, UeTargetPower, "UE Target Power", 0.0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_LONG(P, SelectedTests, "Selected Tests", 0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_FIELD(P, CurrentUePower, "Current UE Power", 0).Keep(),
    KAV_FIELD(P, TpcAlgorithmMode, "TPC Algorithm Mode", 0).Keep(),
    KAV_FLAG(P, NoTargetPowerSelected, "No Target Power Selected", false),
    KAV_FIELD(P, ManualLevel, "Manual Level", 10.0),
    KAV_FLAG(P, Autoranging, "Autoranging", true),
    KAV_LONG(P, BerAveraging, "BER Averaging", 82),
    KAV_LONG(P, ActualBerAveraging, "Actual BER Averaging", 0).Keep(),
    KAV_FIELD(P, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_LONG(P, TargetPowerType, "Target Power Type", 0),
    KAV_LONG(P, ClosedLoopPowerStartingTime, "Closed Loop Power Starting Time", 0).Keep(),
    KAV_FIELD(P, SearchValue, "Search Value", 1.0),
    KAV_FIELD(P, TxLevel, "Tx Level", 0).Keep(),
    KAV_FIELD(P, PointIndex, "Count", 0).Keep(),
    KAV_FIELD(P, OperatingBandIndex, "Operating Band Index", 0),
    KAV_FIELD(P, TargetResolution, "Target Resolution", 0.1),
    KAV_FIELD(P, RfLevelUpperLimit, "RF Level Upper Limit", -108.0),
    KAV_FLAG(P, IncludingLimitCheck, "Including Limit Check", false),
};
const kav::Field kMeasFields[] = {
    KAV_FIELD(M, OcnsLevel, "OCNS Level", 0),
    KAV_FLAG(M, OcnsLevelMeasured, "OCNS Level Measured", 0),
    KAV_FIELD(M, BerValues, "BER Values", 0),
    KAV_FIELD(M, Bler, "BLER", 0),
    KAV_FIELD(M, Dbler, "DBLER", 0),
    KAV_FLAG(M, SearchExecuted, "Search Executed", 0),
    KAV_FLAG(M, SearchPassed, "Search Passed", 0),
    KAV_FIELD(M, UsedRfLevels, "Used RF Levels", 0),
    KAV_FIELD(M, LastPointIndex, "Number of Measured Points", 0),
};

// A point index as the arrays can hold it (a damaged block or a run stopped early).
int PointAt(int32_t index) { return std::clamp(index, 0, kPoints - 1); }

// An axis whose bounds are in order and apart: an empty range is widened by one step.
graphaxis OrderedAxis(double a, double b, double step, const char* format) {
  graphaxis axis{std::min(a, b), std::max(a, b), step, format};
  if (axis.max <= axis.min) axis.max = axis.min + step;
  return axis;
}

class myTestItem : public kav::wmeas::MeasItem<P, M> {
public:
  myTestItem() : MeasItem(kParamFields, kMeasFields, IDS_NAME, IDS_DEFAULT_DESCRIPTION) {}


  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& l = *Link;
    const int step = l.StepNumber;
    if (step < 0 || step > 14) return true;
    l.ItemDone = false;
    if (kav::wmeas::QueueOpeningStep(l, ModuleHandle, step, {p.OperatingBandIndex, p.DownlinkChannel}, BandAlreadySet))
      return true;
    auto level = [&l](const char* format, double value) { Queue(l, kav::Format(format, value)); };
    switch (step) {
      case 6:
        level("%%i;CONF:BSS:OPOW %3.2f", p.StartRfLevel);
        p.TxLevel = p.StartRfLevel;
        p.ActualBerAveraging = p.BerAveraging / 8;
        p.PointIndex = 0;
        measurements_ = 0;
        unreadBer_ = false;
        if (p.SelectedTests & SkipChannelSetup) break;
        QueueCommonLevels(p);
        level("%%i;CONF:BSS:PHYS:LEV:DPDC %3.2f", p.DpdchLevel);
        level("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset);
        break;
      case 7:
        QueueLevelMode(p);
        QueueLoss(p);
        break;
      case 8:
        Queue(l, "%i;CONF:BSS:TPC:MODE?;SSIZ?");
        break;
      case 9:
        QueueTargetPower(p);
        break;
      case 10:
        Queue(l, "%i;CONF:BSS:OCNS?");
        break;
      case 12:
      case 13:
      case 14:
        if (step == 12 && p.BerAveraging > 39) p.ActualBerAveraging = 10;
        if (step == 13) p.ActualBerAveraging = p.BerAveraging;
        Queue(l, kav::Format("%%i;CONF:RXQ:BER:CONT:TBL %i", static_cast<int>(p.ActualBerAveraging)));
        level("%%i;CONF:BSS:OPOW %3.2f", p.TxLevel);
        Queue(l, "%i;SIGN:STAT?;:READ:RXQ:BER?");
        break;
      default:
        break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    const int step = Link->StepNumber;
    if (kav::wmeas::EvaluateOpeningStep(*Link, ModuleHandle, step, {p.OperatingBandIndex, p.DownlinkChannel},
                                        p.Connector, BandAlreadySet))
      return true;
    if (step == 8) {
      if (!kav::wmeas::HasParts(*Link, ModuleHandle, 2, IDS_TOO_FEW_VALUES)) return true;
      p.TpcAlgorithmMode = kav::wcdma::TpcModeOf(Link->AnswerParts);
    } else if (step == 10) {
      kav::SplitNewestAnswer(*Link);
      // A level the tester did not give is kept as no number and never shown as the one it sends.
      const std::optional<double> ocns = kav::ReadPart(Link->AnswerParts, 0);
      m.OcnsLevel = kav::KeptReading(ocns);
      m.OcnsLevelMeasured = ocns ? 1 : 0;
    } else if (step >= 12 && step <= 14) {
      if (!kav::wmeas::HasParts(*Link, ModuleHandle, 4, IDS_TOO_FEW_VALUES)) return true;
      const auto& parts = Link->AnswerParts;
      if (kav::PartAt(parts, 0) != "CEST") {
        kav::StopItemWithMessage(*Link, ModuleHandle, IDS_CALL_DROPPED);
        return true;
      }
      // A BER the tester did not give ("NAN", a text, no finite number) is kept as no number, and the search goes on
      // with it as its rule reads it (a text 0, "1e999" +inf): a level found on it was never measured.
      const std::optional<double> ber = kav::ReadPart(parts, 1);
      if (!ber) unreadBer_ = true;
      const int at = PointAt(p.PointIndex);
      m.BerValues[at] = kav::KeptReading(ber);
      m.Bler = kav::KeptPart(parts, 2);
      m.Dbler = kav::KeptPart(parts, 3);
      if (step != 12) m.UsedRfLevels[at] = p.TxLevel;
      Search(p, m, step, kav::PartNumber(parts, 1));
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<P*>(initset);
    auto& m = *static_cast<M*>(measset);
    switch (Link->StepNumber) {
      case 1: p.Connector = 1; break;
      case 3: BandAlreadySet = false; break;
      case 6:
        measurements_ = 0;
        unreadBer_ = false;
        break;
      case 8: p.TpcAlgorithmMode = 1; break;
      case 10:
        m.OcnsLevel = -6.0;
        m.OcnsLevelMeasured = 1;
        break;
      case 12:
        if (p.PointIndex == 0) {
          p.TxLevel -= 2.0;
          p.PointIndex = 1;
          Link->StepResult = 1;
        } else {
          p.TxLevel += 2.0;
          p.PointIndex = 0;
          m.UsedRfLevels[0] = p.TxLevel;
          m.BerValues[0] = 0.0;
        }
        break;
      case 13:
      case 14: {
        const int at = PointAt(p.PointIndex);
        const double start = m.UsedRfLevels[0];
        // A fine phase that starts at or below the limit aims 2 dB below its start instead.
        const double reach = start > p.RfLevelUpperLimit ? p.RfLevelUpperLimit : start - 2.0;
        m.BerValues[at] = p.SearchValue * (1.0 - (p.TxLevel - reach) / (start - reach));
        m.UsedRfLevels[at] = p.TxLevel;
        Search(p, m, Link->StepNumber, m.BerValues[at]);
        break;
      }
      default:
        break;
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    auto text = [this](int id) { return kav::LoadString(ModuleHandle, id); };
    Link->ShowTestSetHeader(kav::Format(text(IDS_HEAD_AVG).c_str(), static_cast<int>(p.DownlinkChannel), p.AttenuationIn,
                                        p.AttenuationOut, static_cast<int>(p.BerAveraging), p.SearchValue)
                                .c_str(),
                            true);
    const std::string levels =
        m.OcnsLevelMeasured ? kav::Format(text(IDS_HEAD_OCNS).c_str(), p.StartRfLevel, p.CpichLevel, p.DpdchLevel, m.OcnsLevel)
                            : kav::Format(text(IDS_HEAD_LEVELS).c_str(), p.StartRfLevel, p.CpichLevel, p.DpdchLevel);
    Link->ShowTestSetHeader(levels.c_str(), true);
    Link->ShowTestName(ModuleHandle, IDS_BER_SEARCH, nullptr, nullptr);
    if (p.IncludingLimitCheck) {
      kav::ShowNumberAtMost(*Link, p.RfLevelUpperLimit, p.TxLevel, "dBm", m.SearchPassed, m.SearchExecuted);
    } else {
      kav::ShowNumber(*Link, p.TxLevel, "dBm", kav::kNoVerdict, m.SearchExecuted);
    }
    Link->ShowSingleLine();
    return true;
  }

  bool DisplayGraphic(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 0) return true;
    const auto& p = *static_cast<const P*>(initset);
    const auto& m = *static_cast<const M*>(measset);
    graphaxis y = OrderedAxis(0.0, 2.0 * p.SearchValue, 0.1, "%3.1f");
    graphaxis x;
    if (m.SearchExecuted == kav::kExecuted) {
      const double low = std::floor(p.TxLevel), high = std::ceil(m.UsedRfLevels[0]);
      const double span = std::fabs(high - low);
      const double step = span > 10 ? 2.0 : span > 5 ? 1.0 : span > 2 ? 0.5 : 0.2;
      x = OrderedAxis(low, high, step, "%3.1f");
    } else {
      x = OrderedAxis(p.StartRfLevel - 20.0, p.StartRfLevel, 2.0, "%3.1f");
    }
    const std::string title = kav::LoadString(ModuleHandle, IDS_GRAPH);
    const std::string subtitle = kav::Format(kav::LoadString(ModuleHandle, IDS_HEAD_TARGET).c_str(),
                                             static_cast<int>(p.DownlinkChannel), p.AttenuationIn, p.AttenuationOut,
                                             p.SearchValue);
    kav::Rect area;
    if (!Link->ShowGraphicGrid(area, 21, &x, &y, title.c_str(), subtitle.c_str())) return true;
    // A BER kept as no number is no point of the curve: it breaks there.
    kav::ShowGraphicPath(*Link, area, m.UsedRfLevels, m.BerValues, PointAt(m.LastPointIndex) + 1, &x, &y);
    return true;
  }

  void ConfigureTest(void* initset) override {
    auto* block = static_cast<P*>(initset);
    P working = *block;
    working.OperatingBandIndex = kav::wmeas::BandForList(working.OperatingBandIndex);
    dlg::DialogModel model(ModuleHandle, IDD_CONFIGURATION, IDD_CONFIGURATION);
    kav::wmeas::MeasDialogRoutines routines(model, Cell(), kav::wmeas::kFamilyWeights, AttTakenFromTable(false));
    routines.SignalGroup(IDS_LBL_BS_SIGNAL, IDS_LBL_RF_CHANNEL);
    routines.ChannelLevels(IDS_LBL_CHANNEL_CONFIGURATION, IDS_LBL_SKIP, Bind("Selected Tests"), SkipChannelSetup);
    routines.OffsetAndBudget(IDS_LBL_DPCCH_OFFSET, Bind("DPCCH DPDCH Offset"));
    model.Group(-1, IDS_LBL_UE_SETTINGS);
    model.Label(-1, IDS_LBL_RF_TARGET_LEVEL);
    model.Double(2001, Bind("UE Target Power"));
    model.Check(2003, IDS_LBL_LEAVE_LEVEL, Bind("No Target Power Selected"));
    model.Group(-1, IDS_LBL_ANALYZER_SETTINGS);
    model.Label(-1, IDS_LBL_MANUAL_LEVEL);
    const long autoranging = Bind("Autoranging").offset;
    model.Double(1017, Bind("Manual Level")).enabled = [autoranging](const dlg::DialogSession& s) {
      return s.WorkingField<uint8_t>(autoranging) == 0;
    };
    model.Check(1018, IDS_LBL_AUTORANGING, Bind("Autoranging"));
    model.Group(-1, IDS_LBL_ATTENUATIONS);
    model.Label(-1, IDS_LBL_ATTENUATION_IN);
    routines.Attenuation(kav::wmeas::IDC_ATTENUATION_IN, Bind("Attenuation In"));
    model.Label(-1, IDS_LBL_ATTENUATION_OUT);
    routines.Attenuation(kav::wmeas::IDC_ATTENUATION_OUT, Bind("Attenuation Out"));
    model.Group(-1, 0, "");
    model.Label(-1, IDS_LBL_START_RF_LEVEL);
    model.Double(16001, Bind("Start RF Level"));
    model.Label(-1, IDS_LBL_TARGET);
    model.Double(16002, Bind("Search Value"), 0.0, 50.0);
    model.Label(-1, IDS_LBL_AVERAGING);
    model.UInt(2010, Bind("BER Averaging"));
    model.Label(-1, IDS_LBL_TARGET_RESOLUTION);
    model.Double(2011, Bind("Target Resolution"), 0.01, 1.0);
    model.Group(-1, 0, "");
    model.Label(-1, IDS_LBL_UPPER_LIMIT);
    model.Double(2012, Bind("RF Level Upper Limit"));
    model.Check(16003, IDS_LBL_LIMIT_CHECK, Bind("Including Limit Check"));
    model.Group(-1, IDS_LBL_DESCRIPTION);
    model.Text(9019, Bind("Description"));
    routines.InstallOkAndInit();
    model.Button(kav::IDCANCEL, IDS_LBL_CANCEL, kav::IDCANCEL);
    model.Button(kav::wmeas::IDC_OK, IDS_LBL_OK, kav::IDOK);
    kav::wmeas::RunOverCopy(model, working, *block, SkipChannelSetup);
  }

  bool BandAlreadySet = false;

private:
  // The search's end at its bound without the level: failed, the item ends.
  void EndNotFound(M& m) {
    kav::RecordVerdict(*Link, false, m.SearchPassed, m.SearchExecuted);
    Link->StepResult = 0;
    Link->ItemDone = true;
  }

  // One search point judged: the phase's rule on the level and the point index, the point limit,
  // and the bounds that keep a search that never converges from running on.
  void Search(P& p, M& m, int step, double ber) {
    const double t = p.SearchValue, r = p.TargetResolution;
    auto repeat = [this] { Link->StepResult = 1; };
    ++measurements_;
    if (step == 12) {
      if (ber == 0.0) {
        p.TxLevel -= 2.0;
        p.PointIndex = 1;
        repeat();
      } else if (p.PointIndex == 0) {
        p.TxLevel += 2.0;
        repeat();
      } else {
        p.TxLevel += 2.0;
        p.PointIndex = 0;
      }
    } else if (step == 13) {
      if (ber < t / 5.0) {
        p.TxLevel -= 2.0 * r;
        p.PointIndex += 1;
        repeat();
      } else if (ber <= t) {
        p.TxLevel -= r;
        p.PointIndex += 1;
      } else {
        p.TxLevel += 2.0 * r;
        p.PointIndex = std::max(0, p.PointIndex - 1);
        repeat();
      }
    } else if (ber < t) {
      p.TxLevel -= r;
      p.PointIndex += 1;
      repeat();
    } else {
      m.LastPointIndex = PointAt(p.PointIndex);
      // A level found over a BER the tester did not give is no pass; a level over the limit fails whatever led there.
      kav::RecordJudgement(*Link, p.TxLevel <= p.RfLevelUpperLimit, !unreadBer_, m.SearchPassed, m.SearchExecuted);
      Link->ItemDone = true;
    }
    if (step != 12 && p.PointIndex >= kPoints - 1) {
      std::copy(m.BerValues + 1, m.BerValues + kPoints, m.BerValues);
      std::copy(m.UsedRfLevels + 1, m.UsedRfLevels + kPoints, m.UsedRfLevels);
      p.PointIndex -= 1;
    }
    if (m.SearchExecuted == 0 && (p.TxLevel < kLowestLevel || p.TxLevel > kHighestLevel ||
                                  measurements_ >= MeasurementBound(p.TargetResolution)))
      EndNotFound(m);
  }

  int measurements_ = 0;
  // Whether a BER of this search was not given by the tester.
  bool unreadBer_ = false;
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, BerSweepParams, BerSweepMeas)
