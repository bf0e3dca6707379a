// "GSM Call Change MultiSlot": sends a new slot configuration and traffic channel to a running multislot GSM call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "GsmCallCommon.h"
#include "SlotKeys.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

constexpr int IDS_NAME = 1;
constexpr int IDS_NOT_IN_CALL = 19;
constexpr int IDS_NOT_MULTISLOT = 21;
constexpr int IDS_WRONG_STATE = 37;
constexpr int IDS_DOWNLINK_HEADING = 73;
constexpr int IDS_UPLINK_HEADING = 74;
constexpr int IDS_CHANNEL_HEADING = 75;

struct SlotParams {
  int32_t enableDownlink[8];  // non-zero: the slot is in use
  int32_t enableUplink[8];
  double downlinkLevel[8];    // dB relative to the reference level
  uint32_t tch;
  uint32_t timeSlot;          // main timeslot
  uint32_t gammaUplink[8];    // PCL of each uplink slot
  double referenceLevel;      // dB, shown in the dialog only
  bool bcchMode;              // run state: the control channel is not "BATC", slots 0, 1 and 7 may carry traffic
  uint8_t reserved[7];
};
static_assert(sizeof(SlotParams) == 184);
static_assert(offsetof(SlotParams, enableUplink) == 32);
static_assert(offsetof(SlotParams, downlinkLevel) == 64);
static_assert(offsetof(SlotParams, tch) == 128);
static_assert(offsetof(SlotParams, timeSlot) == 132);
static_assert(offsetof(SlotParams, gammaUplink) == 136);
static_assert(offsetof(SlotParams, referenceLevel) == 168);
static_assert(offsetof(SlotParams, bcchMode) == 176);

struct SlotMeas {
  uint8_t unused;
};
static_assert(sizeof(SlotMeas) == 1);

// A new item's downlink uses slots 3 and 4, its uplink slot 3.
constexpr bool Slots3And4(int n) { return n == 3 || n == 4; }

const kav::Field kParamFields[] = {
    GSM_SLOT_FIELDS(SlotParams, enableDownlink, "Enable Downlink Slot", kav::ParamType::Int32, Slots3And4),
    GSM_SLOT_FIELDS(SlotParams, enableUplink, "Enable Uplink Slot", kav::ParamType::Int32, kav::gsmcall::OnlySlot3),
    GSM_SLOT_FIELDS(SlotParams, downlinkLevel, "Downlink Level Slot", kav::ParamType::Double, kav::gsmcall::NoLevel),
    GSM_SLOT_FIELDS(SlotParams, gammaUplink, "Gamma Uplink Slot", kav::ParamType::ULong, kav::gsmcall::Gamma3),
    KAV_LONG(SlotParams, tch, "TCH", 62),
    KAV_LONG(SlotParams, timeSlot, "TimeSlot", 3),
    KAV_FIELD(SlotParams, referenceLevel, "Reference Level", -85.0),
    KAV_FIELD(SlotParams, bcchMode, "BCCHMode", false),
};

int I(uint32_t value) { return static_cast<int>(value); }

class myTestItem : public kav::TableItem<SlotParams, SlotMeas> {
public:
  myTestItem() : TableItem(kParamFields, {}) {}

  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }

  void ConfigureTest(void* initset) override;

  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const SlotParams*>(initset);
    const int address = Link->CurrentSecAddress;
    switch (Link->StepNumber) {
      case 0:
        if (!kav::InGsmSignallingGroup(*Link, ModuleHandle, IDS_WRONG_STATE)) return true;
        break;
      case 1:
        Queue(kav::Format("%i;SENS:SIGN:STAT?", address));
        break;
      case 2:
        Queue(kav::Format("%i;CONF:BSS:CCH:MODE?", address));
        break;
      case 3:
        Queue(kav::Format("%i;CONF:SIGN:SMOD?", address));
        break;
      case 4: {
        const double* l = p.downlinkLevel;
        const uint32_t* g = p.gammaUplink;
        Queue(kav::Format("%i;PROC:SIGN:MSL:SCON %i,%s,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%s,%i,%i,%i,%i,%i,%i,%i,%i",
                          address, I(p.timeSlot), DownlinkSlots(p).c_str(), l[0], l[1], l[2], l[3], l[4], l[5], l[6],
                          l[7], UplinkSlots(p).c_str(), I(g[0]), I(g[1]), I(g[2]), I(g[3]), I(g[4]), I(g[5]), I(g[6]),
                          I(g[7])));
        break;
      }
      case 5:
        Queue(kav::Format("%i;PROC:SIGN:CHAN %i;*OPC?", address, I(p.tch)));
        break;
      default:
        return true;  // the item ends
    }
    Link->ItemDone = false;
    return true;
  }

  bool EvaluateResult(void* link, void* initset, void*) override {
    Use(link);
    auto& p = *static_cast<SlotParams*>(initset);
    const std::string answer = kav::NewestAnswer(*Link);
    switch (Link->StepNumber) {
      case 1:
        if (answer != "CEST" && answer != "CED") return Stop(IDS_NOT_IN_CALL);
        break;
      case 2:
        // Only ever set during a run: once the control channel was seen apart from the
        // traffic channels, the outer slots stay usable for the rest of it.
        if (answer != "BATC") p.bcchMode = true;
        break;
      case 3:
        if (answer == "SSL") return Stop(IDS_NOT_MULTISLOT);
        break;
      default:
        return true;
    }
    Link->ItemDone = false;
    return true;
  }

  bool DemoResult(void* link, void* initset, void*) override {
    Use(link);
    if (Link->StepNumber == 2) static_cast<SlotParams*>(initset)->bcchMode = false;
    return true;
  }

  bool DisplayResult(void* link, void* initset, void*, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const SlotParams*>(initset);
    const double* l = p.downlinkLevel;
    const uint32_t* g = p.gammaUplink;
    Heading(kav::Format(Text(IDS_DOWNLINK_HEADING).c_str(), DownlinkSlots(p).c_str(), l[0], l[1], l[2], l[3], l[4],
                        l[5], l[6], l[7]));
    Heading(kav::Format(Text(IDS_UPLINK_HEADING).c_str(), UplinkSlots(p).c_str(), I(g[0]), I(g[1]), I(g[2]), I(g[3]),
                        I(g[4]), I(g[5]), I(g[6]), I(g[7])));
    Heading(kav::Format(Text(IDS_CHANNEL_HEADING).c_str(), I(p.timeSlot), I(p.tch)));
    Link->ShowSingleLine();
    return true;
  }

private:
  void Queue(std::string command) { Link->TesterCommands.push_back(std::move(command)); }
  bool Stop(int stringId) {
    kav::StopItemWithMessage(*Link, ModuleHandle, stringId);
    return true;
  }
  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }
  void Heading(const std::string& text) { Link->ShowTestSetHeader(text.c_str(), true); }

  static std::string DownlinkSlots(const SlotParams& p) {
    return kav::gsmcall::BcchModeSlotList(p.enableDownlink, kav::Flag(p.bcchMode));
  }
  static std::string UplinkSlots(const SlotParams& p) {
    return kav::gsmcall::BcchModeSlotList(p.enableUplink, kav::Flag(p.bcchMode));
  }
};

void myTestItem::ConfigureTest(void* initset) {
  auto& p = *static_cast<SlotParams*>(initset);
  kav::gsmcall::MultiSlotValues v;
  v.referenceLevel = p.referenceLevel;
  v.trafficChannel = static_cast<int32_t>(p.tch);
  v.mainTimeslot = static_cast<int32_t>(p.timeSlot);
  std::memcpy(v.downlinkEnabled, p.enableDownlink, sizeof v.downlinkEnabled);
  std::memcpy(v.uplinkEnabled, p.enableUplink, sizeof v.uplinkEnabled);
  for (int n = 0; n < 8; ++n) {
    v.downlinkLevel[n] = p.downlinkLevel[n];
    v.uplinkGamma[n] = static_cast<double>(p.gammaUplink[n]);
  }
  if (kav::gsmcall::RunMultiSlotDialog(ModuleHandle, kav::gsmcall::SlotDialogKind::GsmCallChange, v) != kav::IDOK)
    return;  // Cancel: the block stays as it was
  p.referenceLevel = v.referenceLevel;
  p.tch = static_cast<uint32_t>(v.trafficChannel);
  p.timeSlot = static_cast<uint32_t>(v.mainTimeslot);
  std::memcpy(p.enableDownlink, v.downlinkEnabled, sizeof p.enableDownlink);
  std::memcpy(p.enableUplink, v.uplinkEnabled, sizeof p.enableUplink);
  for (int n = 0; n < 8; ++n) {
    p.downlinkLevel[n] = v.downlinkLevel[n];
    // The dialog edits the PCLs as numbers with decimals; the block keeps the whole part.
    p.gammaUplink[n] = kav::TruncatedUInt32(v.uplinkGamma[n]);
  }
}

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, SlotParams, SlotMeas)
