// "GSM Call AMR": sets the AMR codec modes of a running call and sweeps the TCH level down and up, logging the codec mode the phone requests.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "GsmAmrCallBlocks.h"
#include "ItemStrings.h"
#include "kav/DialogModel.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using gsmamr::AmrMeas;
using gsmamr::AmrParams;
using gsmamr::kReadings;

constexpr int IDC_UPPER_LEVEL = 7012;
constexpr int IDC_LOWER_LEVEL = 7011;
constexpr int IDC_STEP_SIZE = 7006;
constexpr int IDC_DOWNLINK_CODEC = 7007;
constexpr int IDC_UPLINK_CODEC = 7008;
constexpr int IDC_DESCRIPTION = 9019;
constexpr int IDC_PICTURE = 9002;
constexpr int IDB_PICTURE = 9001;  // the bitmap of the library (BITMAPS in CMakeLists.txt)
constexpr int IDC_STATIC = -1;

constexpr int32_t kTrafficFullRate = 0;
constexpr int32_t kTrafficHalfRate = 1;
constexpr int32_t kTrafficUnknown = -1;

// What the dialog lets one sweep take, so that both sweeps together stay inside the arrays.
constexpr uint32_t kMaxLevelsPerSweep = 50;

const kav::Field kParamFields[] = {
    KAV_FLAG(AmrParams, codecModeRequested, "Codec Mode Requested by Mobile", true),
    KAV_TEXT(AmrParams, description, "Description", nullptr).DefaultText(IDS_DEFAULT_DESCRIPTION),
    KAV_FIELD(AmrParams, stepSize, "Step Size", 1.0),
    KAV_FIELD(AmrParams, lowerTchLevel, "Lower TCH Level", -102.0),
    KAV_FIELD(AmrParams, upperTchLevel, "Upper TCH Level", -95.0),
    KAV_LONG(AmrParams, downlinkCodecMode, "Downlink Codec Mode", 3),
    KAV_LONG(AmrParams, uplinkCodecMode, "Uplink Codec Mode", 3),
    KAV_LONG(AmrParams, downCount, "Down Count", 0),
    KAV_LONG(AmrParams, upCount, "Up Count", 0),
    KAV_FIELD(AmrParams, trafficMode, "Traffic Mode", kTrafficUnknown),
};

const kav::Field kMeasFields[] = {
    KAV_FIELD(AmrMeas, requestedMode, "MS Requested Setting Values", 0),
    KAV_FIELD(AmrMeas, requestedModeState, "MS Requested Setting Values Executed", 0),
    KAV_FLAG(AmrMeas, downDone, "Down Flag", false),
    KAV_FLAG(AmrMeas, upDone, "Up Flag", false),
};

double DownLevel(const AmrParams& p, uint32_t k) { return p.upperTchLevel - static_cast<double>(k) * p.stepSize; }
double UpLevel(const AmrParams& p, uint32_t j) { return p.lowerTchLevel + static_cast<double>(j) * p.stepSize; }

// The levels of each sweep, counted with the comparisons the steps make (at most limit + 1).
uint32_t LevelsDown(const AmrParams& p, uint32_t limit) {
  uint32_t k = 0;
  while (k < limit && DownLevel(p, k) > p.lowerTchLevel) ++k;
  return k + 1;
}
uint32_t LevelsUp(const AmrParams& p, uint32_t limit) {
  uint32_t j = 0;
  while (j < limit && UpLevel(p, j) < p.upperTchLevel) ++j;
  return j + 1;
}

// One reading: the third character of the phone's answer is the codec mode. 'N' (of "NAN") is the phone's own
// "no reading": invalid, nothing counted. Any other character that is no digit, or an answer too short to have a
// third one, was never a mode either; the item would have passed it as mode 0, so it is invalid and counted so.
// So is a number no measurement gives (an infinity, an instrument's code for a missing value such as 9.91E37),
// whatever digit stands third in it.
void RecordAnswer(SubModuleLink& link, AmrMeas& m, uint32_t index, const std::string& answer) {
  const char c = answer.size() >= 3 ? answer[2] : '\0';
  const bool digit = c >= '0' && c <= '9' && !(kav::HoldsNumber(answer) && !kav::ReadNumber(answer));
  m.requestedMode[index] = digit ? c - '0' : 0;
  if (c == 'N') {
    m.requestedModeState[index] = kav::kExecutedInvalid;
    return;
  }
  uint8_t passed = 0;
  kav::RecordJudgement(link, true, digit, passed, m.requestedModeState[index]);
}

// After the reading of the current level: the next level of the sweep, or its end. A sweep
// also ends at the last reading the arrays hold, whatever its levels say (a block from a file
// may carry a step of 0 or one the wrong way round).
void AdvanceDown(SubModuleLink& link, AmrParams& p, AmrMeas& m) {
  if (DownLevel(p, p.downCount) > p.lowerTchLevel && p.downCount + 1 < kReadings) {
    ++p.downCount;
    link.StepNumber = 3;
  } else {
    m.downDone = 1;
  }
}
void AdvanceUp(SubModuleLink& link, AmrParams& p, AmrMeas& m) {
  const uint64_t index = static_cast<uint64_t>(p.downCount) + p.upCount;
  if (UpLevel(p, p.upCount) < p.upperTchLevel && index + 1 < kReadings) {
    ++p.upCount;
    link.StepNumber = 5;
  } else {
    m.upDone = 1;
  }
}

// The reading of the current level of a sweep, from the phone's answer or, in demo mode,
// invented; then the sweep goes on or ends.
void TakeReading(SubModuleLink& link, AmrParams& p, AmrMeas& m, bool upward, bool demo) {
  const uint64_t index = upward ? static_cast<uint64_t>(p.downCount) + p.upCount : p.downCount;
  if (index < kReadings) {
    const auto i = static_cast<uint32_t>(index);
    if (demo) {
      m.requestedMode[i] = link.Randomize(0, 4);
      m.requestedModeState[i] = kav::kExecuted;
      ++link.PassedCount;
    } else {
      RecordAnswer(link, m, i, kav::NewestAnswer(link));
    }
  }
  if (upward)
    AdvanceUp(link, p, m);
  else
    AdvanceDown(link, p, m);
}

class myTestItem : public kav::FramedItem<AmrParams, AmrMeas> {
public:
  myTestItem() : FramedItem(kParamFields, kMeasFields, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_AMR, IDD_AMR);
    model.Picture(IDC_PICTURE, IDB_PICTURE);
    model.Group(IDC_STATIC, IDS_GROUP_AMR);
    model.Label(IDC_STATIC, IDS_UPPER_LEVEL);
    model.Double(IDC_UPPER_LEVEL, KAV_BIND(AmrParams, upperTchLevel));
    model.Label(IDC_STATIC, IDS_LOWER_LEVEL);
    model.Double(IDC_LOWER_LEVEL, KAV_BIND(AmrParams, lowerTchLevel));
    model.Label(IDC_STATIC, IDS_STEP_SIZE);
    model.Double(IDC_STEP_SIZE, KAV_BIND(AmrParams, stepSize));
    model.Label(IDC_STATIC, IDS_DOWNLINK_CODEC);
    model.UInt(IDC_DOWNLINK_CODEC, KAV_BIND(AmrParams, downlinkCodecMode));
    model.Label(IDC_STATIC, IDS_UPLINK_CODEC);
    model.UInt(IDC_UPLINK_CODEC, KAV_BIND(AmrParams, uplinkCodecMode));
    model.Group(IDC_STATIC, IDS_GROUP_MEASUREMENTS);
    model.Check(IDC_CODEC_REQUESTED, IDC_CODEC_REQUESTED, KAV_BIND(AmrParams, codecModeRequested));
    model.Group(IDC_STATIC, IDS_GROUP_DESCRIPTION);
    model.Text(IDC_DESCRIPTION, KAV_BIND(AmrParams, description));
    model.OkCancel();
    // The sweeps record into fixed arrays: a step that does not move the level, or a sweep
    // of more levels than half the arrays hold, is refused.
    const kav::ModuleHandle module = ModuleHandle;
    model.okGuard = [module](const kav::dlg::DialogSession& s) -> std::optional<kav::dlg::Refusal> {
      AmrParams p;
      std::memcpy(&p, s.Working(), sizeof p);
      if (!(p.stepSize > 0.0)) return kav::dlg::Refusal{kav::LoadString(module, IDS_STEP_NOT_POSITIVE), IDC_STEP_SIZE};
      if (LevelsDown(p, kMaxLevelsPerSweep) > kMaxLevelsPerSweep ||
          LevelsUp(p, kMaxLevelsPerSweep) > kMaxLevelsPerSweep)
        return kav::dlg::Refusal{
            kav::Format(kav::LoadString(module, IDS_TOO_MANY_LEVELS).c_str(), static_cast<int>(kMaxLevelsPerSweep)),
            IDC_STEP_SIZE};
      return std::nullopt;
    };
    kav::dlg::RunDialog(model, initset, sizeof(AmrParams));
  }

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    auto& p = *static_cast<AmrParams*>(initset);
    const bool fullRate = p.trafficMode == kTrafficFullRate;
    const int address = Link->CurrentSecAddress;
    switch (Link->StepNumber) {
      case 0:
        p.downCount = 0;
        p.upCount = 0;
        if (!kav::InGsmSignallingGroup(*Link, ModuleHandle, IDS_WRONG_STATE)) return true;
        break;
      case 1:
        Queue(kav::Format("%i;SENS:SIGN:STAT?", address));
        break;
      case 2:
        Queue(kav::Format("%i;CONF:NETW:SMOD:TRAF?", address));
        break;
      case 3:
        if (fullRate) {
          Queue(kav::Format("%i;PROC:NETW:AMR:FRAT:DLCM CM%i", address, static_cast<int>(p.downlinkCodecMode)));
          Queue(kav::Format("%i;PROC:NETW:AMR:FRAT:ULCM CM%i", address, static_cast<int>(p.uplinkCodecMode)));
        } else {
          Queue(kav::Format("%i;PROC:NETW:AMR:HRAT:DLCM CM%i", address, static_cast<int>(p.downlinkCodecMode)));
          Queue(kav::Format("%i;PROC:NETW:AMR:HRAT:ULCM CM%i", address, static_cast<int>(p.uplinkCodecMode)));
        }
        break;
      case 4:
        Queue(kav::Format("%i;PROC:BSS:LEV:UTIM %3.1f;*OPC?", address, DownLevel(p, p.downCount)));
        Link->StepDelay = 100;
        break;
      case 6:
        Queue(kav::Format("%i;PROC:BSS:LEV:UTIM %3.1f;*OPC?", address, UpLevel(p, p.upCount)));
        Link->StepDelay = 100;
        break;
      case 5:
      case 7:
        if (p.codecModeRequested != 0)
          Queue(fullRate ? kav::Format("%i;MSS:AMR:FRAT:DLCM?", address)
                         : kav::Format("%i;MSS:AMR:HRAT:DLCM?", address));
        break;
      default:
        return true;  // the item ends
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<AmrParams*>(initset);
    auto& m = *static_cast<AmrMeas*>(measset);
    switch (Link->StepNumber) {
      case 0:
        m.downDone = 0;
        m.upDone = 0;
        break;
      case 1: {
        const std::string state = kav::NewestAnswer(*Link);
        if (state != "CEST" && state != "CED") return Stop(IDS_NOT_IN_CALL);
        Link->ItemDone = false;
        break;
      }
      case 2: {
        const std::string mode = kav::NewestAnswer(*Link);
        if (mode == "AMRF")
          p.trafficMode = kTrafficFullRate;
        else if (mode == "AMRH")
          p.trafficMode = kTrafficHalfRate;
        else
          return Stop(IDS_NOT_AMR);
        Link->ItemDone = false;
        break;
      }
      case 4:
      case 6:
        Link->ItemDone = false;
        break;
      case 5:
      case 7:
        if (p.codecModeRequested != 0) TakeReading(*Link, p, m, Link->StepNumber == 7, false);
        Link->ItemDone = false;
        break;
      default:
        break;
    }
    return true;
  }

  bool DemoResult(void* link, void* initset, void* measset) override {
    Use(link);
    auto& p = *static_cast<AmrParams*>(initset);
    auto& m = *static_cast<AmrMeas*>(measset);
    switch (Link->StepNumber) {
      case 0:
        m.downDone = 0;
        m.upDone = 0;
        break;
      case 2:
        p.trafficMode = kTrafficFullRate;
        break;
      case 5:
      case 7:
        TakeReading(*Link, p, m, Link->StepNumber == 7, true);
        Link->ItemDone = false;
        break;
      default:
        break;
    }
    return true;
  }

  // The first report part lists the downward sweep, the second the upward one, each once it has ended. The counts
  // come from a file as well: no line is drawn for a reading the arrays cannot hold.
  bool DisplayResult(void* link, void* initset, void* measset, int part) override {
    Use(link);
    const auto& p = *static_cast<const AmrParams*>(initset);
    const auto& m = *static_cast<const AmrMeas*>(measset);
    if (part == 0 && m.downDone != 0) {
      for (uint64_t k = 0; k <= p.downCount && k < kReadings; ++k)
        ShowReading(DownLevel(p, static_cast<uint32_t>(k)), m, static_cast<uint32_t>(k));
    } else if (part == 1 && m.upDone != 0) {
      for (uint64_t j = 0; j <= p.upCount && p.downCount + j < kReadings; ++j)
        ShowReading(UpLevel(p, static_cast<uint32_t>(j)), m, static_cast<uint32_t>(p.downCount + j));
    }
    return part == 1;
  }

private:
  void Queue(std::string command) { Link->TesterCommands.push_back(std::move(command)); }

  bool Stop(int stringId) {
    kav::StopItemWithMessage(*Link, ModuleHandle, stringId);
    return true;
  }

  void ShowReading(double level, const AmrMeas& m, uint32_t index) {
    const std::string condition = kav::Format(kav::LoadString(ModuleHandle, IDS_AT_LEVEL).c_str(), level);
    Link->ShowTestName(ModuleHandle, IDS_CODEC_MODE_REQUESTED, condition.c_str(), nullptr);
    kav::ShowWhole(*Link, m.requestedMode[index], "", 1, m.requestedModeState[index]);
    Link->ShowSingleLine();
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, AmrParams, AmrMeas)
