// "WCDMA Find Attenuation": derives the phone's input and output path loss on three channels of its band within a WCDMA call and keeps them in Attenuation.INI.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "ItemStrings.h"
#include "WcdmaCall.h"
#include "WcdmaCell.h"
#include "WcdmaDialogs.h"
#include "WcdmaLossFinderBlocks.h"
#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Files.h"
#include "kav/Format.h"
#include "kav/Ini.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"
#include "kav/SilentPoll.h"
#include "kav/Messages.h"
#include "kav/ResultLines.h"
#include "kav/Tick.h"

namespace {

using namespace wcdmalossfinder;
namespace dlg = kav::dlg;

// Measures, on three channels, how much signal is lost between tester and phone, by comparing what
// one side sends with what the other side receives. The run is a chain of numbered steps:
// ExecuteTest queues the commands of a step and EvaluateResult reads its answer, while DemoResult
// fills in values without a tester. PlaceOf folds the blocks of the three channels onto one, so
// most steps are written once. Reports and powers collect in the result block, DeriveOut and
// DeriveIn turn them into attenuations, and WriteSettings files them near the end. Flags kept in
// the item mark values that were not given and keep them out of the file.
constexpr int kLastStep = 87;
// Pause after each 0.2 dB step of the cell power, so that the next report is taken at the new
// level.
constexpr int32_t kLevelSettleMs = 1500;
// The phone gets this long after returning to closed-loop control to come within the tolerance of
// its target power. After that the run goes on whatever the power is.
constexpr uint32_t kSettlingWindowMs = 3000;
constexpr double kSettlingTolerance = 5.0;  // dB
constexpr uint32_t kViewNoRefresh = 0x40;
constexpr const char* kSettingsFile = "Attenuation.INI";

// The low, middle and high downlink channel of each band: its first, a middle and its last
// downlink UARFCN.
constexpr int32_t kChannels[9][3] = {{10562, 10700, 10838}, {9662, 9800, 9938}, {1162, 1337, 1513},
                                     {1537, 1638, 1738},    {4357, 4408, 4458}, {4387, 4413, 4413},
                                     {2237, 2400, 2563},    {2937, 3013, 3088}, {9237, 9312, 9387}};

// The report's test names by channel and direction (Out, In): the ids of bands I to VI, then of VII to IX.
constexpr int kLineIds[3][2][2] = {{{106, 139}, {100, 136}}, {{118, 145}, {112, 142}}, {{130, 151}, {124, 148}}};
// The ids come in two runs, so bands from index 6 restart at the second base. Low channel, input
// and band index 7 give 136 + 7 - 6 = 137. A band outside 0 to 8 gives 0.
int LineId(int channel, int direction, int32_t band) {
  if (band < 0 || band > 8) return 0;
  const int* ids = kLineIds[channel][direction];
  return band < 6 ? ids[0] + band : ids[1] + band - 6;
}

// k counts from 1 as in the key names, while the array starts at 0, hence k - 1.
#define REPORT_ROWS(c, P, k)                                                                          \
  KAV_FIELD(LossMeas, Channel[c].Report[k - 1][0], P " Channel Received Minimum CPICH Level " #k, 0.0), \
      KAV_FIELD(LossMeas, Channel[c].Report[k - 1][1], P " Channel Received Maximum CPICH Level " #k, 0.0)
#define CHANNEL_ROWS(c, P)                                                                                   \
  KAV_FIELD(LossMeas, Channel[c].MaximumPowerRms, P " Channel Maximum Power RMS", 0.0), REPORT_ROWS(c, P, 1), \
      REPORT_ROWS(c, P, 2), REPORT_ROWS(c, P, 3), REPORT_ROWS(c, P, 4), REPORT_ROWS(c, P, 5),                \
      REPORT_ROWS(c, P, 6), REPORT_ROWS(c, P, 7)

// Besides the settings, the block carries values the run itself writes: the connector, the TPC
// mode, the three channels and the two start ticks. Their defaults here are only what a new block
// holds before its first run.
constexpr kav::Field kParamFields[] = {
    KAV_FIELD(LossParams, AichLevel, "AICH Level", -8.3),
    KAV_FIELD(LossParams, DpdchLevel, "DPDCH Level", -10.3),
    KAV_FIELD(LossParams, PccpchLevel, "Primary CCPCH Level", -5.3),
    KAV_FIELD(LossParams, CpichLevel, "CPICH Level", -3.3),
    KAV_FIELD(LossParams, PschLevel, "Primary SCH Level", -8.3),
    KAV_FIELD(LossParams, PichLevel, "PICH Level", -8.3),
    KAV_FIELD(LossParams, SccpchLevel, "Secondary CCPCH Level", -5.3),
    KAV_FIELD(LossParams, SschLevel, "Secondary SCH Level", -8.3),
    KAV_FIELD(LossParams, RfLevel, "RF Level", -50.6),
    KAV_FIELD(LossParams, UeTargetPower, "UE Target Power", 33.0),
    KAV_TEXT(LossParams, Description, "Description", "").DefaultText(IDS_DESCRIPTION),
    KAV_FIELD(LossParams, Connector, "Connector", 0),
    KAV_FIELD(LossParams, ManualLevel, "Manual Level", 10.0),
    KAV_FLAG(LossParams, Autoranging, "Autoranging", true),
    KAV_FIELD(LossParams, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_LONG(LossParams, TargetPowerType, "Target Power Type", 0),
    KAV_FIELD(LossParams, TpcAlgorithmMode, "TPC Algorithm Mode", 0),
    KAV_FIELD(LossParams, OperatingBandIndex, "Operating Band Index", 0),
    KAV_FIELD(LossParams, AttenuationInStart, "Attenuation In Start Value", 0.0),
    KAV_FIELD(LossParams, AttenuationOutStart, "Attenuation Out Start Value", 0.0),
    KAV_LONG(LossParams, SelectedTests, "Selected Tests", 268443648),
    KAV_LONG(LossParams, PowerAveraging, "Power Averaging", 10),
    KAV_LONG(LossParams, ReportStartTick, "Timestamp at UE Report Start", 0),
    KAV_LONG(LossParams, HoldoffTime, "Holdoff Time", 3000),
    KAV_ELEMENT(LossParams, DownlinkChannel, 0, "Low Downlink Channel", 0),
    KAV_ELEMENT(LossParams, DownlinkChannel, 1, "Mid Downlink Channel", 0),
    KAV_ELEMENT(LossParams, DownlinkChannel, 2, "High Downlink Channel", 0),
    KAV_FIELD(LossParams, CpichLowerLimit, "Received CPICH Level Lower Limit", -60.0),
    KAV_FIELD(LossParams, CpichUpperLimit, "Received CPICH Level Upper Limit", -50.0),
    KAV_FIELD(LossParams, MaxPowerLowerLimit, "Maximum Power RMS Lower Limit", 19.0),
    KAV_FIELD(LossParams, MaxPowerUpperLimit, "Maximum Power RMS Upper Limit", 23.0),
    KAV_FIELD(LossParams, ClosedLoopStartTick, "Closed Loop Power Starting Time", 0),
};
// A new parameter needs a row above, or it is neither given a default nor saved; this count then
// has to change with it.
static_assert(std::size(kParamFields) == 32);

constexpr kav::Field kMeasFields[] = {
    CHANNEL_ROWS(0, "Low"),
    CHANNEL_ROWS(1, "Mid"),
    CHANNEL_ROWS(2, "High"),
    KAV_FIELD(LossMeas, Calculated[0][kOut], "Low Channel Calculated Attenuation Out", 0.0),
    KAV_FIELD(LossMeas, Calculated[0][kIn], "Low Channel Calculated Attenuation In", 0.0),
    KAV_FIELD(LossMeas, Calculated[1][kOut], "Mid Channel Calculated Attenuation Out", 0.0),
    KAV_FIELD(LossMeas, Calculated[1][kIn], "Mid Channel Calculated Attenuation In", 0.0),
    KAV_FIELD(LossMeas, Calculated[2][kOut], "High Channel Calculated Attenuation Out", 0.0),
    KAV_FIELD(LossMeas, Calculated[2][kIn], "High Channel Calculated Attenuation In", 0.0),
    KAV_FLAG(LossMeas, Executed[0], "Low Channel Executed", false),
    KAV_FLAG(LossMeas, Executed[1], "Mid Channel Executed", false),
    KAV_FLAG(LossMeas, Executed[2], "High Channel Executed", false),
};
// Each channel has 15 rows, one power and seven pairs of levels. Three times 15, six attenuations
// and three flags make 54. NominalMaxPower has no row and so is not among the saved keys.
static_assert(std::size(kMeasFields) == 54);

bool Out(const LossParams& p) { return (p.SelectedTests & kDeriveOut) != 0; }
bool In(const LossParams& p) { return (p.SelectedTests & kDeriveIn) != 0; }

// The channel (0 to 2) of a step and the step of the low channel's block it repeats (10 to 34);
// steps 0 to 9, 35, 61, 86 and 87 are their own (base < 10 or > 34: the step itself).
struct Place {
  int channel;
  int base;
};
// Steps 36 to 60 become 10 to 34 of the middle channel, and 62 to 85 become 10 to 33 of the high
// one: step 36 - 26 = 10 and step 85 - 52 = 33. The high channel has no 34 of its own; steps 86
// and 87 do that work.
Place PlaceOf(int step) {
  if (step >= 36 && step <= 60) return {1, step - 26};
  if (step >= 62 && step <= 85) return {2, step - 52};
  return {step == 35 ? 1 : step >= 61 ? 2 : 0, step};
}

// The level the phone received on one channel, from the maxima of its seven reports taken
// 0.2 dB apart: where the whole-dB report changes places the true level within its 1 dB step.
// `correction` is what remains to subtract.
double ReportedLevelCorrection(const double (&m)[7], double& correction) {
  // Indexed by the place of the change: entry k belongs to a change between reports k and k + 1.
  static const double kC[6] = {0.0, 0.2, 0.4, -0.4, -0.2, 0.0};
  // r0 is the length of the current run of equal values, r1 and r2 those of the runs that ended at
  // the first and at the latest change. v1, v2 and vl are the values of these runs, c1 and c2 the
  // table entries of the changes.
  int changes = 0, r0 = 1, r1 = 1, r2 = 1;
  double v1 = 0.0, v2 = 0.0, vl = 0.0, c1 = 0.0, c2 = 0.0;
  for (int k = 0; k < 6; ++k) {
    if (m[k] == m[k + 1]) {
      ++r0;
      vl = m[k + 1];
      continue;
    }
    ++changes;
    if (changes == 1) {
      c1 = kC[k], r1 = r0, v1 = m[k];
    } else {
      // A third or later change overwrites the second one. That does no harm, because such a
      // series is answered with the mean.
      c2 = kC[k], r2 = r0, v2 = m[k];
    }
    r0 = 1;
  }
  vl = m[6];
  // Runs of the same value are added together before their lengths are compared, so a value that
  // comes back is weighed by all its reports.
  if (vl == v1) r1 += r0, r0 = 0;
  if (vl == v2) r2 += r0, r0 = 0;
  if (v2 == v1) r2 += r1, r1 = 0;
  double sum = 0.0;
  for (double v : m) sum += 10.0 * v;
  // Rounds a negative mean to the nearest 0.1 dB by taking off a half before cutting. The reports
  // -54, -55, -54 and four times -55 give -3820 / 7 = -545.7, then -546.2, cut to -546, so -54.6.
  const double mean = std::trunc(sum / 7.0 - 0.5) / 10.0;
  // The reports jump back and forth too often to place a single change, so the mean stands without
  // a correction.
  if (changes >= 3) {
    correction = 0.0;
    return mean;
  }
  // The longest run wins. Three times -54 and then four times -55 change at k = 2, which gives the
  // level -55 and the correction 0.4; DeriveOut subtracts both, so the phone's level counts as
  // -54.6.
  double level = r0 > r1 ? (r0 > r2 ? vl : v2) : (r1 > r2 ? v1 : v2);
  correction = c1;
  // Two changes are trusted only in three patterns, where the middle run has four or five reports.
  // For example 1, 4 and 2 equal values change at k = 0 and k = 4 and take -0.1. Other patterns
  // fall back to the mean. The equality tests are exact because c1 and c2 are copied from the same
  // constants in kC.
  if (changes == 2) {
    if (c1 == 0.0 && c2 == -0.2) {
      correction = -0.1;
    } else if (c1 == 0.2 && c2 == 0.0) {
      correction = 0.1;
    } else if (c1 == 0.0 && c2 == 0.0) {
      correction = 0.0;
    } else {
      correction = 0.0;
      level = mean;
    }
  }
  return level;
}

// ---------------------------------------------------------------- dialog

constexpr int IDC_STATIC = -1;
constexpr int IDD_FINDER = 5000;
constexpr int IDC_PICTURE = 7005, IDC_RF_LEVEL = 7006, IDC_OFFSET = 1019, IDC_SKIP = 5012;
constexpr int IDC_TARGET = 2001, IDC_MANUAL_LEVEL = 1017, IDC_AUTORANGING = 1018;
constexpr int IDC_ATT_IN = 7009, IDC_ATT_OUT = 7010, IDC_DERIVE_IN = 2006, IDC_AVERAGING = 7011;
constexpr int IDC_DERIVE_OUT = 2009, IDC_HOLDOFF = 2033, IDC_DESCRIPTION = 9019, IDC_OK = 2002;
// The longest hold-off the dialog takes: its milliseconds fit the 32-bit tick difference.
constexpr uint32_t kMaxHoldoffSeconds = 4294967;
// The most measurements the tester is asked to average.
constexpr uint32_t kMaxAveraging = 1000;

void RunFinderDialog(kav::ModuleHandle module, bool attFromTable, LossParams& params) {
  // Finds the table row by the field's offset, so a control can be bound only to a field that has
  // a row in kParamFields.
  const auto field = [](size_t offset) { return kav::BindAt(kParamFields, offset); };
  // Reads the mask from the dialog's working copy, so the dependent fields follow the check boxes
  // before OK is pressed.
  const auto bits = [](const dlg::DialogSession& s) {
    return s.WorkingField<uint32_t>(static_cast<long>(offsetof(LossParams, SelectedTests)));
  };
  const kav::wcdma::CellFields cell{
      field(offsetof(LossParams, OperatingBandIndex)), {}, {}, field(offsetof(LossParams, CpichLevel)),
      field(offsetof(LossParams, PschLevel)),          field(offsetof(LossParams, SschLevel)),
      field(offsetof(LossParams, PccpchLevel)),        field(offsetof(LossParams, SccpchLevel)),
      field(offsetof(LossParams, PichLevel)),          field(offsetof(LossParams, AichLevel)),
      field(offsetof(LossParams, DpdchLevel))};
  dlg::DialogModel m(module, IDD_FINDER, IDS_CAPTION);
  // The OK guard below holds a reference to this object, so it must live until the dialog has been
  // run.
  kav::wcdma::CellControls controls(m, cell);
  m.Picture(IDC_PICTURE, kav::wcdma::IDB_DIALOG_PICTURE);
  m.Group(IDC_STATIC, IDS_BS_SIGNAL);
  std::vector<dlg::Choice> bands;
  for (int band = 0; band < kav::wcdma::kBandCount; ++band)
    bands.push_back({0, std::string("Operating Band ") + kav::wcdma::BandNumeral(band), band});
  m.Combo(kav::wcdma::IDC_BAND, cell.band, std::move(bands));
  m.Label(IDC_STATIC, IDS_RF_LEVEL);
  m.Double(IDC_RF_LEVEL, field(offsetof(LossParams, RfLevel)));
  m.Group(IDC_STATIC, IDS_CHANNEL_CONFIGURATION);
  const auto levelsOn = [bits](const dlg::DialogSession& s) { return (bits(s) & kSkipLevels) == 0; };
  // PICH and AICH are displayed but cannot be edited. Step 6 sends no command for them either.
  const auto never = [](const dlg::DialogSession&) { return false; };
  const struct {
    const char* label;
    int id;
    dlg::Binding level;
    bool editable;
  } levels[] = {{"P-CPICH (dB):", kav::wcdma::IDC_PCPICH_LEVEL, cell.pcpich, true},
                {"P-SCH (dB):", kav::wcdma::IDC_PSCH_LEVEL, cell.psch, true},
                {"S-SCH (dB):", kav::wcdma::IDC_SSCH_LEVEL, cell.ssch, true},
                {"P-CCPCH (dB):", kav::wcdma::IDC_PCCPCH_LEVEL, cell.pccpch, true},
                {"S-CCPCH (dB):", kav::wcdma::IDC_SCCPCH_LEVEL, cell.sccpch, true},
                {"PICH (dB):", kav::wcdma::IDC_PICH_LEVEL, cell.pich, false},
                {"AICH (dB):", kav::wcdma::IDC_AICH_LEVEL, cell.aich, false},
                {"DPDCH (dB):", kav::wcdma::IDC_DPDCH_LEVEL, cell.dpdch, true}};
  for (const auto& row : levels) {
    m.Label(IDC_STATIC, 0, row.label);
    controls.Level(row.id, row.level).enabled = row.editable ? std::function<bool(const dlg::DialogSession&)>(levelsOn)
                                                             : std::function<bool(const dlg::DialogSession&)>(never);
  }
  m.Label(IDC_STATIC, 0, "DPCCH/ DPDCH Offset:");
  m.Double(IDC_OFFSET, field(offsetof(LossParams, DpcchDpdchOffset))).enabled = levelsOn;
  controls.BudgetWarning();
  // The three check boxes share the field SelectedTests and each one changes its own bit.
  m.Bit(IDC_SKIP, IDS_SKIP, field(offsetof(LossParams, SelectedTests)), kSkipLevels);
  m.Group(IDC_STATIC, IDS_UE_SETTINGS);
  m.Label(IDC_STATIC, IDS_TARGET_LEVEL);
  m.Double(IDC_TARGET, field(offsetof(LossParams, UeTargetPower)));
  m.Group(IDC_STATIC, IDS_ANALYZER);
  m.Label(IDC_STATIC, IDS_MANUAL_LEVEL);
  m.Double(IDC_MANUAL_LEVEL, field(offsetof(LossParams, ManualLevel))).enabled = [](const dlg::DialogSession& s) {
    return s.WorkingField<uint8_t>(static_cast<long>(offsetof(LossParams, Autoranging))) == 0;
  };
  m.Check(IDC_AUTORANGING, 0, field(offsetof(LossParams, Autoranging))).text = "Autoranging";
  m.Group(IDC_STATIC, IDS_ATTENUATIONS);
  // When the attenuations come from the table, step 7 overwrites the two start values, so typing
  // them here would have no effect.
  const auto ownAttenuation = [attFromTable](const dlg::DialogSession&) { return !attFromTable; };
  m.Label(IDC_STATIC, IDS_ATT_IN);
  m.Double(IDC_ATT_IN, field(offsetof(LossParams, AttenuationInStart))).enabled = ownAttenuation;
  m.Label(IDC_STATIC, IDS_ATT_OUT);
  m.Double(IDC_ATT_OUT, field(offsetof(LossParams, AttenuationOutStart))).enabled = ownAttenuation;
  m.Group(IDC_STATIC, IDS_DIRECTIONS);
  m.Bit(IDC_DERIVE_IN, IDS_DERIVE_IN, field(offsetof(LossParams, SelectedTests)), kDeriveIn);
  m.Label(IDC_STATIC, IDS_DERIVE_IN_NOTE);
  m.Label(IDC_STATIC, IDS_AVERAGING);
  m.UInt(IDC_AVERAGING, field(offsetof(LossParams, PowerAveraging)), 0, kMaxAveraging).enabled =
      [bits](const dlg::DialogSession& s) { return (bits(s) & kDeriveIn) != 0; };
  m.Bit(IDC_DERIVE_OUT, IDS_DERIVE_OUT, field(offsetof(LossParams, SelectedTests)), kDeriveOut);
  m.Label(IDC_STATIC, IDS_DERIVE_OUT_NOTE);
  m.Label(IDC_STATIC, IDS_HOLDOFF);
  // Stored in ms, shown in s; the product is taken in 64 bits by the binding's scale.
  m.Double(IDC_HOLDOFF, field(offsetof(LossParams, HoldoffTime)).Scaled(1000), 0, kMaxHoldoffSeconds).enabled =
      [bits](const dlg::DialogSession& s) { return (bits(s) & kDeriveOut) != 0; };
  m.Group(IDC_STATIC, IDS_DESCRIPTION_GROUP);
  // A longer description is cut to the field's 39 characters, not refused.
  m.Text(IDC_DESCRIPTION, field(offsetof(LossParams, Description))).cut = true;
  m.okGuard = [&controls](const dlg::DialogSession& s) { return controls.CheckBudget(s); };
  m.Button(IDC_OK, 0, kav::IDOK, "OK");
  m.Button(kav::IDCANCEL, IDS_CANCEL, kav::IDCANCEL);

  // The dialog edits a copy, so that leaving it with Cancel keeps the caller's block untouched.
  LossParams working = params;
  if (dlg::RunDialog(m, &working, sizeof working) != kav::IDOK) return;
  // Whole seconds only; the three boxes are all the mask holds.
  working.HoldoffTime = working.HoldoffTime / 1000 * 1000;
  working.SelectedTests &= kDeriveIn | kDeriveOut | kSkipLevels;
  params = working;
}

// ---------------------------------------------------------------- item

class myTestItem : public kav::FramedItem<LossParams, LossMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  // Its own rule: the whole default string means none, and the editor is always shown a copy cut to the field.
  const char* GetDescription(void* initset) override {
    // The returned text lies in a buffer of the item and is valid until the next call overwrites
    // it.
    const auto* p = static_cast<const LossParams*>(initset);
    const std::string text = kav::FieldText(p->Description);
    if (text == kav::LoadString(ModuleHandle, IDS_DESCRIPTION)) return nullptr;
    kav::CopyToField(description_, text);
    return description_;
  }

  // The attenuations of the common settings are where the search starts. The connector is not taken: the item
  // reads the tester's.
  void CommonSettings(void* initset, void* block) override {
    auto* p = static_cast<LossParams*>(initset);
    kav::TakeCommonSettings(block, p->AttenuationInStart, p->AttenuationOutStart);
  }

  void ConfigureTest(void* initset) override {
    if (initset != nullptr) RunFinderDialog(ModuleHandle, AttTakenFromTable(false), *static_cast<LossParams*>(initset));
  }

  bool DisplayGraphic(void* link, void*, void*, int) override {
    Use(link);
    return true;
  }

  // Queues the commands of the current step and nothing more; what the answers mean is decided in
  // EvaluateResult for the same step number. A step whose direction is not selected queues nothing
  // and is simply passed through. Numbers outside 0 to 87 are ignored.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<LossParams*>(initset);
    const int step = Link->StepNumber;
    if (step < 0 || step > kLastStep) return true;
    Link->ItemDone = false;
    const Place at = PlaceOf(step);
    switch (at.base) {
      case 0:
        // The item object can serve several runs, so the wait for missing values starts afresh
        // here.
        reportPoll_.Reset();
        // An entry of 0 or below is no usable group, and it has to be ruled out first: a current
        // address of 0 or -1 could otherwise match it.
        if (Link->SecAddressTable[SecAddrWCDMASig] <= 0 ||
            Link->CurrentSecAddress != Link->SecAddressTable[SecAddrWCDMASig])
          kav::StopItemWithMessage(*Link, ModuleHandle, IDS_WRONG_STATE);
        break;
      case 1:
        Queue("%i;INP:STAT?");
        break;
      case 2:
        Queue("%i;SIGN:STAT?");
        break;
      case 3:
        // The channels follow from the band at each run, so stored values are replaced here. A
        // band outside the table keeps the channels of the block.
        if (p.OperatingBandIndex >= 0 && p.OperatingBandIndex <= 8)
          for (int c = 0; c < 3; ++c) p.DownlinkChannel[c] = kChannels[p.OperatingBandIndex][c];
        Queue("%i;CONF:NETW:OBAN?");
        break;
      case 4:
        // The flag was set from the answer to step 3, so the band is sent only when the tester was
        // on another one. The bands count from 0 here and from 1 in the command.
        if (!bandAlreadySet_ && p.OperatingBandIndex >= 0 && p.OperatingBandIndex <= 8)
          Queue(kav::Format("%%i;CONF:NETW:OBAN OB%i", p.OperatingBandIndex + 1));
        Queue("%i;CONF:BSS:CHAN?");
        break;
      case 5:
      case 35:
      case 61:
        Queue(kav::Format("%%i;CONF:BSS:CHAN %i CH", p.DownlinkChannel[at.channel]));
        // The answer tells whether the call has survived the change of channel, and EvaluateResult
        // stops the item if it has not.
        Queue("%i;SIGN:STAT?");
        break;
      case 6:
        // The total power is sent even when the channel levels are skipped, because DeriveOut
        // reckons from it.
        Queue(kav::Format("%%i;CONF:BSS:OPOW %3.2f", p.RfLevel));
        if ((p.SelectedTests & kSkipLevels) == 0) {
          Queue(kav::Format("%%i;CONF:BSS:PHYS:LEV:CPIC:PRIM %3.2f", p.CpichLevel));
          Queue(kav::Format("%%i;CONF:BSS:PHYS:LEV:SCH:PRIM %3.2f", p.PschLevel));
          Queue(kav::Format("%%i;CONF:BSS:PHYS:LEV:SCH:SEC %3.2f", p.SschLevel));
          Queue(kav::Format("%%i;CONF:BSS:PHYS:LEV:CCPC:PRIM %3.2f", p.PccpchLevel));
          Queue(kav::Format("%%i;CONF:BSS:PHYS:LEV:CCPC:SEC %3.2f", p.SccpchLevel));
          Queue(kav::Format("%%i;CONF:BSS:PHYS:LEV:DPDC %3.2f", p.DpdchLevel));
          Queue(kav::Format("%%i;CONF:BSS:PHYS:DPCH:POFF %3.2f", p.DpcchDpdchOffset));
        }
        break;
      case 7: {
        QueueAnalyzerLevel(p, false);
        if (AttTakenFromTable(false)) {
          // The table lookup takes the band counted from 1, with 0 when the band is not known.
          const int band = p.OperatingBandIndex >= 0 && p.OperatingBandIndex <= 8 ? p.OperatingBandIndex + 1 : 0;
          // Looked up for the low channel and then used as the start for all three. The values
          // replace those in the block, because DeriveOut and DeriveIn add them back and must use
          // what the tester was given.
          p.AttenuationInStart = Link->GetCurrentAttIn(p.DownlinkChannel[0], Link->CurrentSecAddress, band);
          p.AttenuationOutStart = Link->GetCurrentAttOut(p.DownlinkChannel[0], Link->CurrentSecAddress, band);
        }
        // The connector is stored as 0 or 1, but the command numbers its ports 1 and 2. Step 1 has
        // set it from the tester's answer by now.
        const int port = p.Connector == 0 ? 1 : 2;
        Queue(kav::Format("%%i;SENS:CORR:LOSS:INP%i %3.1f", port, p.AttenuationInStart));
        Queue(kav::Format("%%i;SENS:CORR:LOSS:OUTP%i %3.1f", port, p.AttenuationOutStart));
        break;
      }
      case 8:
        Queue("%i;CONF:BSS:TPC:MODE?;SSIZ?");
        break;
      case 9:
        Queue("%i;SENS:UEC:PUPL?");
        break;
      // This step and the next send for the high channel what step 34 sends for the others: the
      // signalling trigger and closed-loop power control, so that the tester is left as it was
      // used before.
      case 86:
        Queue("%i;TRIG:SOUR SIGN");
        break;
      case 87:
        Queue("%i;CONF:BSS:TPC:PTYP CLOP");
        break;
      default:
        QueueChannelStep(p, at.base);
        break;
    }
    return true;
  }

  // Reads the newest answer of the step, which is why steps that both set and ask put their query
  // last. Problems are not reported by the return value: the item is stopped with a message or
  // told to poll again through the link.
  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<LossParams*>(initset);
    auto& m = *static_cast<LossMeas*>(measset);
    const std::string answer = kav::NewestAnswer(*Link);
    const Place at = PlaceOf(Link->StepNumber);
    const int b = at.base;
    switch (b) {
      case 1:
        // An answer other than "RF1" counts as the second connector.
        p.Connector = answer == "RF1" ? 0 : 1;
        // The marks of an earlier run are cleared here, before the first value that could set them
        // is read.
        powerUnread_ = false;
        for (auto& channel : unread_) channel[kIn] = channel[kOut] = false;
        return true;
      case 2:
        if (answer != "CEST") kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_CALL);
        return true;
      case 3:
        bandAlreadySet_ = p.OperatingBandIndex >= 0 && p.OperatingBandIndex <= 8 &&
                          answer == kav::Format("OB%i", p.OperatingBandIndex + 1);
        return true;
      case 4: {
        kav::SplitNewestAnswer(*Link);
        // Only a channel number the tester told and can hold is compared: "NAN" is no channel 0.
        const std::optional<double> channel = kav::ReadPart(Link->AnswerParts, 0);
        // The range is tested before the cast, because converting a double that an int32_t cannot
        // hold is undefined.
        if (channel && *channel > -2147483648.0 && *channel < 2147483648.0 &&
            static_cast<int32_t>(*channel) == p.DownlinkChannel[0])
          Link->StepNumber += 1;
        return true;
      }
      case 5:
      case 35:
      case 61:
        CallCheck(answer);
        return true;
      case 8:
        if (!Parts(2)) return true;
        p.TpcAlgorithmMode = kav::wcdma::TpcModeOf(Link->AnswerParts);
        return true;
      case 9:
        if (!Parts(12)) return true;
        // The twelfth value is the power class. While it is not a number the step is repeated, up
        // to the bound in AskAgain.
        if (kav::PartIsNan(Link->AnswerParts, 11)) return AskAgain();
        {
          // A class the tester did not give names no power: kept, and shown, as no number.
          const std::optional<double> powerClass = kav::ReadPart(Link->AnswerParts, 11);
          powerUnread_ = !powerClass;
          m.NominalMaxPower = powerClass ? NominalPower(*powerClass) : kav::kNoNumber;
        }
        return true;
      default:
        break;
    }
    if (b < 10 || b > 34) return true;
    const int c = at.channel;
    if (b >= 13 && b <= 25 && b % 2 == 1 && Out(p)) {
      // The odd steps 13, 15 and so on to 25 hold the reports 0 to 6; step 19, for instance, gives
      // (19 - 13) / 2 = 3.
      const int k = (b - 13) / 2;
      if (!Parts(2)) return true;
      // A report not yet made is read again; nothing of it is kept or derived from.
      if (kav::PartIsNan(Link->AnswerParts, 0) || kav::PartIsNan(Link->AnswerParts, 1)) return AskAgain();
      for (size_t v = 0; v < 2; ++v) {
        const std::optional<double> level = kav::ReadPart(Link->AnswerParts, v);
        m.Channel[c].Report[k][v] = kav::KeptReading(level);
        // A single missing level is enough to void the output derivation of this channel, as
        // DeriveOut works on all seven reports.
        if (!level) unread_[c][kOut] = true;
      }
      // The seventh report completes the series, so the attenuation can be worked out now.
      if (k == 6) DeriveOut(p, m, c);
    } else if (b >= 14 && b <= 24 && b % 2 == 0 && Out(p)) {
      if (CallCheck(answer)) Link->StepDelay = kLevelSettleMs;
    } else if (b == 27 && Out(p)) {
      CallCheck(answer);
    } else if (b == 29 && In(p)) {
      if (!Parts(6)) return true;
      // The fifth of the six values is the one kept as the maximum power.
      if (kav::PartIsNan(Link->AnswerParts, 4)) return AskAgain();
      const std::optional<double> power = kav::ReadPart(Link->AnswerParts, 4);
      m.Channel[c].MaximumPowerRms = kav::KeptReading(power);
      if (!power) unread_[c][kIn] = true;
      DeriveIn(p, m, c);
    } else if (b == 33) {
      if (!Parts(6)) return true;
      // A power not told has not settled either.
      const std::optional<double> power = kav::ReadPart(Link->AnswerParts, 0);
      // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
      const uint32_t since = kav::GetTickCount() - static_cast<uint32_t>(p.ClosedLoopStartTick);
      // With a target of 33 dBm a reading of 27 is 6 dB off and is asked for again, while 28 is
      // exactly at the tolerance and accepted. Once 3000 ms have gone by, the step ends with any
      // reading.
      if ((!power || std::fabs(*power - p.UeTargetPower) > kSettlingTolerance) && since < kSettlingWindowMs)
        kav::PollAgain(*Link, kav::wcdma::kPollMs);
      // Step 85 is base 33 of the high channel. The attenuations of all three channels have been
      // derived by then.
      if (Link->StepNumber == 85) WriteSettings(p, m);
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<LossParams*>(initset);
    auto& m = *static_cast<LossMeas*>(measset);
    const Place at = PlaceOf(Link->StepNumber);
    const int b = at.base;
    if (b == 1) p.Connector = 1;
    if (b == 3) bandAlreadySet_ = false;
    if (b == 8) p.TpcAlgorithmMode = 1;
    if (b == 9) m.NominalMaxPower = 24.0;
    if (b < 10 || b > 34) return true;
    const int c = at.channel;
    if (b >= 13 && b <= 25 && b % 2 == 1 && Out(p)) {
      const int k = (b - 13) / 2;
      // Gives a report that lies one decibel lower on each channel. With -50.6 and -3.3 the low
      // channel gets floor(-54.4) = -55 as minimum and -54 as maximum. All seven reports are
      // equal, so DeriveOut finds no change and adds 0.1 dB to the start value.
      const double minimum = std::floor(p.RfLevel - static_cast<double>(c) + p.CpichLevel - 0.5);
      m.Channel[c].Report[k][0] = minimum;
      m.Channel[c].Report[k][1] = minimum + 1.0;
      if (k == 6) DeriveOut(p, m, c);
    } else if (b == 29 && In(p)) {
      // Drawn between the limits, so with the default 19 to 23 and the nominal 24 the derived
      // input loss is 1 to 5 dB above its start value.
      m.Channel[c].MaximumPowerRms = Link->Randomize(p.MaxPowerLowerLimit, p.MaxPowerUpperLimit);
      DeriveIn(p, m, c);
    } else if (b == 33 && Link->StepNumber == 85) {
      WriteSettings(p, m);
    }
    return true;
  }

  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    if (part != 3) return false;
    const auto& p = *static_cast<const LossParams*>(initset);
    const auto& m = *static_cast<const LossMeas*>(measset);
    for (int c = 0; c < 3; ++c) {
      // An invalid channel also has a non-zero flag, so its header lines are printed as well.
      if (m.Executed[c] != 0) {
        Header(kav::Format(Text(IDS_CHANNEL_LINE).c_str(), p.DownlinkChannel[c], p.AttenuationInStart,
                           p.AttenuationOutStart, p.RfLevel));
        Header(kav::ReportText(Text(IDS_REFERENCES).c_str(), m.NominalMaxPower, p.RfLevel + p.CpichLevel));
      }
      bool any = false;
      for (int d : {kIn, kOut}) {
        // The lines of a selected direction are printed even if the channel was not reached; they
        // then carry the state 0 below.
        if (!(d == kIn ? In(p) : Out(p))) continue;
        Link->ShowTestName(ModuleHandle, LineId(c, d, p.OperatingBandIndex), nullptr, nullptr);
        kav::ShowNumber(*Link, m.Calculated[c][d], "dB", 0xFF,
                        m.Executed[c] == kav::kExecutedInvalid ? kav::kExecutedInvalid : m.Executed[c] != 0 ? 1 : 0);
        any = true;
      }
      if (any) Link->ShowSingleLine();
    }
    return true;
  }

private:
  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }
  void Header(std::string line) {
    // The report's lines hold at most 255 characters.
    if (line.size() > 255) line.resize(255);
    Link->ShowTestSetHeader(line.c_str(), true);
  }
  void Queue(const std::string& command) {
    // The command is itself a format whose %i takes the group address. Callers that format their
    // own numbers first must write %%i, so that a single %i is left for this call.
    Link->TesterCommands.push_back(kav::Format(command.c_str(), Link->CurrentSecAddress));
  }

  void QueueAnalyzerLevel(const LossParams& p, bool waitForIt) {
    if (p.Autoranging != 0) {
      // The appended *OPC? gives an answer once the setting is complete. Step 31 asks for it,
      // whereas in step 7 the other commands follow directly.
      Queue(waitForIt ? "%i;LEV:MODE AUT;*OPC?" : "%i;LEV:MODE AUT");
    } else {
      Queue("%i;LEV:MODE MAN");
      Queue(kav::Format(waitForIt ? "%%i;LEV:MAX %3.1f;*OPC?" : "%%i;LEV:MAX %3.1f", p.ManualLevel));
    }
  }

  // Steps 10 to 34 of one channel.
  void QueueChannelStep(LossParams& p, int b) {
    // The steps 10, 30, 32, 33 and 34 run whichever direction is selected; the others depend on
    // one of these two.
    const bool out = Out(p), in = In(p);
    if (b == 10) {
      Queue("%i;CONF:BSS:TPC:PTYP CLOP");
      Queue("%i;CONF:UES:PCON:TPOW:REF TPOW");
      Queue(kav::Format("%%i;CONF:UES:PCON:TPOW:VAL %3.1f", p.UeTargetPower));
    } else if (b == 11 && out) {
      Queue("%i;CONF:RXQ:UER1:ENAB ON");
      // Only the first report is wanted, so the other five are switched off explicitly instead of
      // relying on the tester's state.
      for (int r = 2; r <= 6; ++r) Queue(kav::Format("%%i;CONF:RXQ:UER%i:ENAB OFF", r));
      Queue("%i;INIT:RXQ:UER");
      p.ReportStartTick = kav::GetTickCount();
    } else if (b == 12 && out) {
      // Only what is left of the hold-off after the reporting started.
      const uint32_t elapsed = kav::GetTickCount() - p.ReportStartTick;
      // With a hold-off of 3000 ms and 400 ms gone, 2600 remain. If the time has already passed,
      // no delay is set, and the unsigned subtraction below cannot go under zero.
      if (elapsed < p.HoldoffTime) {
        const uint32_t rest = p.HoldoffTime - elapsed;
        // The step delay is signed, so a longer rest is cut to its largest value.
        Link->StepDelay = rest > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rest);
      }
    } else if (b == 13 && out) {
      Queue("%i;SENS:RXQ:UER1?");
    } else if (b >= 14 && b <= 24 && b % 2 == 0 && out) {
      // Step 14 lowers the power by 0.2 dB and step 24 by 1.2, so -50.6 goes down to -51.8.
      // Together with the first report this makes the seven levels that ReportedLevelCorrection
      // expects. The reduction is counted from RfLevel each time and so does not add up rounding
      // errors.
      Queue(kav::Format("%%i;CONF:BSS:OPOW %3.2f", p.RfLevel - 0.2 * ((b - 12) / 2)));
      Queue("%i;SIGN:STAT?");
    } else if (b >= 15 && b <= 25 && b % 2 == 1 && out) {
      Queue("%i;INIT:RXQ:UER");
      Queue("%i;SENS:RXQ:UER1?");
    } else if (b == 26 && out) {
      Queue("%i;ABOR:RXQ:UER");
    } else if (b == 27 && out) {
      // The level was lowered by up to 1.2 dB for the reports and must be restored before the
      // power measurement and the next channel.
      Queue(kav::Format("%%i;CONF:BSS:OPOW %3.2f", p.RfLevel));
      Queue("%i;SIGN:STAT?");
    } else if (b == 28 && in) {
      // The all-ones pattern makes the phone raise its power to the maximum. The analyzer is set
      // to a fixed level of 35.0 for it first, and step 31 brings back the configured setting.
      Queue("%i;LEV:MODE MAN");
      Queue("%i;LEV:MAX 35.0");
      Queue("%i;CONF:BSS:TPC:PTYP ALL1");
    } else if (b == 29 && in) {
      Queue("%i;CONF:POW:MAX:TPC MAN");
      Queue(kav::Format("%%i;CONF:POW:MAX:CONT:STAT %u", p.PowerAveraging));
      Queue("%i;READ:POW:MAX?");
    } else if (b == 30) {
      // Ends the maximum power pattern before the analyzer level is restored in step 31.
      Queue("%i;CONF:BSS:TPC:PTYP CLOP;*OPC?");
      // The settling check of the step 33 of this channel measures its window from here, where
      // the phone goes back to closed-loop power control.
      p.ClosedLoopStartTick = static_cast<int32_t>(kav::GetTickCount());
    } else if (b == 31 && in) {
      QueueAnalyzerLevel(p, true);
    } else if (b == 32) {
      // The power is now measured without waiting for a signalling trigger, to watch the phone
      // settle. Step 34, or 86 for the high channel, switches the trigger back.
      Queue("%i;TRIG:SOUR FRUN");
      Queue("%i;CONF:NPOW:CONT 1,SING,NONE,NONE");
    } else if (b == 33) {
      Link->ViewMode |= kViewNoRefresh;
      Queue("%i;READ:NPOW?");
    } else if (b == 34) {
      Queue("%i;TRIG:SOUR SIGN");
      Queue("%i;CONF:BSS:TPC:PTYP CLOP");
    }
  }

  // A value the tester has not measured yet is asked for again after a pause; a tester that never
  // gives one would hold an unattended line, so past the silent-wait bound the item stops.
  bool AskAgain() {
    if (reportPoll_.Over(*Link)) kav::StopItemWithMessage(*Link, ModuleHandle, IDS_NO_VALUE);
    else kav::PollAgain(*Link, kav::wcdma::kPollMs);
    return true;
  }

  // Splits the newest answer as well as counting its parts, so callers can read AnswerParts after
  // a true result. On false the item has already been stopped with a message and the caller just
  // returns.
  bool Parts(size_t least) {
    if (kav::SplitNewestAnswer(*Link) >= least) return true;
    kav::StopItemWithMessage(*Link, ModuleHandle, IDS_TOO_FEW_VALUES);
    return false;
  }
  bool CallCheck(const std::string& answer) {
    if (answer == "CEST") return true;
    kav::StopItemWithMessage(*Link, ModuleHandle, IDS_CALL_DROPPED);
    return false;
  }

  // Classes 1 to 4 give 33, 27, 24 and 21 dBm. Another number is passed on unchanged and then
  // serves as the power itself.
  static double NominalPower(double powerClass) {
    if (powerClass == 1.0) return 33.0;
    if (powerClass == 2.0) return 27.0;
    if (powerClass == 3.0) return 24.0;
    if (powerClass == 4.0) return 21.0;
    return powerClass;
  }

  // The loss is what was sent minus what the phone reported, on top of the start value already set
  // in the tester. Sent are -50.6 - 3.3 = -53.9; a report of -60 without a correction gives 6.1 dB
  // with a start value of 0.
  void DeriveOut(const LossParams& p, LossMeas& m, int c) {
    double maxima[7];
    for (int k = 0; k < 7; ++k) maxima[k] = m.Channel[c].Report[k][1];
    double correction = 0.0;
    const double level = ReportedLevelCorrection(maxima, correction);
    m.Calculated[c][kOut] = (p.AttenuationOutStart + p.RfLevel + p.CpichLevel) - level - correction;
    Derived(m, c, kOut, unread_[c][kOut]);
  }

  // The power measured already contains the start value, so only the shortfall against the nominal
  // power is added. A start of 1.0, a nominal 24 and a measured 21.5 give 3.5 dB. Without the
  // power class there is no reference, so all three channels are void.
  void DeriveIn(const LossParams& p, LossMeas& m, int c) {
    m.Calculated[c][kIn] = p.AttenuationInStart + m.NominalMaxPower - m.Channel[c].MaximumPowerRms;
    Derived(m, c, kIn, unread_[c][kIn] || powerUnread_);
  }

  // A derived attenuation is counted passed. One built on a value the tester did not give is no measurement: the
  // channel is invalid (counted so), the value is kept, and shown, as no number and never filed for the phone.
  void Derived(LossMeas& m, int c, int d, bool unread) {
    if (unread) {
      m.Calculated[c][d] = kav::kNoNumber;
      m.Executed[c] = kav::kExecutedInvalid;
      ++Link->NanCount;
      return;
    }
    // Invalid is kept once it is set: the output is derived first, and a valid input value
    // afterwards must not make the channel look complete.
    if (m.Executed[c] != kav::kExecutedInvalid) m.Executed[c] = 1;
    kav::CountVerdict(*Link, true);
  }

  // The phone's serial number as a section name: the characters that would end the section's
  // header or start a comment, and control characters, become '_'.
  static std::string SectionOf(const std::string& serial) {
    std::string section = serial;
    // The serial "12[3]" becomes "12_3_". The cast is needed because iscntrl is undefined for
    // negative values, which a plain char may hold.
    for (char& ch : section)
      if (ch == '[' || ch == ']' || ch == '=' || ch == ';' || std::iscntrl(static_cast<unsigned char>(ch))) ch = '_';
    return section;
  }

  void WriteSettings(const LossParams& p, const LossMeas& m) {
    if (!In(p) && !Out(p)) return;
    const std::string section = SectionOf(Link->MsSerialNumber);
    // Without a serial number there is no phone to file the values under.
    if (section.empty() || p.OperatingBandIndex < 0 || p.OperatingBandIndex > 8) return;
    const auto* dir = reinterpret_cast<const char*>(kav::SendToMainWindow(kav::UM_GET_PROGRAM_DIR, 0, 0));
    // Without a program directory the bare file name is used.
    const std::string path = kav::JoinPath(dir != nullptr ? dir : "", kSettingsFile);
    kav::IniFile file(path);
    // The old content must be read first, since Save writes the whole file and would otherwise
    // drop the other phones and bands.
    file.Load();
    // The keys are built from this, for example WCDMA1_L_IN for the input loss on the low channel
    // of band I.
    const std::string band = kav::Format("WCDMA%i", p.OperatingBandIndex + 1);
    const char* const names[3] = {"L", "M", "H"};
    // What was not measured is not filed: later runs of the phone keep the value it had.
    for (int c = 0; c < 3; ++c) {
      if (In(p) && !unread_[c][kIn] && !powerUnread_)
        file.Set(section, band + "_" + names[c] + "_IN", kav::Format("%3.2f", m.Calculated[c][kIn]));
      if (Out(p) && !unread_[c][kOut])
        file.Set(section, band + "_" + names[c] + "_OUT", kav::Format("%3.2f", m.Calculated[c][kOut]));
    }
    // The reference powers tell what the attenuations were derived from, so each goes with its
    // direction and is left out when that direction was not selected or the power class was
    // missing.
    if (In(p) && !powerUnread_)
      file.Set(section, band + "_TX_REFERENCE_POWER", kav::Format("%3.2f", m.NominalMaxPower));
    if (Out(p)) file.Set(section, band + "_RX_REFERENCE_CPICHLEVEL", kav::Format("%3.2f", p.RfLevel + p.CpichLevel));
    // One write of the whole file: a failure leaves the old file as it was and is shown.
    if (!file.Save()) kav::MessageBox(kav::Format(Text(IDS_INI_FAILED).c_str(), path.c_str()), "");
  }

  // Carries the outcome of step 3 to step 4, where it decides whether the band is sent.
  bool bandAlreadySet_ = false;
  // Which derivations of this run rest on a value the tester did not give (per channel, input and output), and
  // whether the power class was not given.
  bool unread_[3][2] = {};
  bool powerUnread_ = false;
  // Shared by the steps that call AskAgain and reset at step 0 only.
  kav::SilentPoll reportPoll_;
  // A plain buffer: the item is freed without its destructor, so it holds nothing on the heap.
  char description_[40] = {};
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, LossParams, LossMeas)
