// "GSM Call Change MultiSlot": sends a new slot configuration and traffic channel to a running multislot GSM call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "GsmCallCommon.h"
#include "GsmSlotReconfigBlocks.h"
#include "ItemStrings.h"
#include "SlotKeys.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"
#include "kav/ItemSteps.h"

namespace {

using gsmslot::SlotMeas;
using gsmslot::SlotParams;

// A new item's downlink uses slots 3 and 4, its uplink slot 3.
constexpr bool Slots3And4(int n) { return n == 3 || n == 4; }

// The order of the rows is the order in which the values are stored. Each slot row stands for
// eight keys, slot 0 to 7, so the table yields 36 keys. The last argument gives a new item's
// value, as a function of the slot number or as a constant. A field that must survive saving needs
// a row here.
const kav::Field kParamFields[] = {
    GSM_SLOT_FIELDS(SlotParams, enableDownlink, "Enable Downlink Slot", kav::ParamType::Int32, Slots3And4),
    GSM_SLOT_FIELDS(SlotParams, enableUplink, "Enable Uplink Slot", kav::ParamType::Int32, kav::gsmcall::OnlySlot3),
    GSM_SLOT_FIELDS(SlotParams, downlinkLevel, "Downlink Level Slot", kav::ParamType::Double, kav::gsmcall::NoLevel),
    GSM_SLOT_FIELDS(SlotParams, gammaUplink, "Gamma Uplink Slot", kav::ParamType::ULong, kav::gsmcall::Gamma3),
    KAV_LONG(SlotParams, tch, "TCH", 62),
    KAV_LONG(SlotParams, timeSlot, "TimeSlot", 3),
    KAV_FIELD(SlotParams, referenceLevel, "Reference Level", -85.0),
    KAV_FLAG(SlotParams, bcchMode, "BCCHMode", false),
};

// The block holds these values unsigned, while the %i conversions in the format strings take an
// int.
int I(uint32_t value) { return static_cast<int>(value); }

// Runs as a chain of numbered steps: ExecuteTest checks or queues one command per step, then
// EvaluateResult judges the answer to it. Steps 0 to 3 establish that a multislot call is running,
// and steps 4 and 5 change it. Clearing ItemDone asks for the next step; a path that leaves it
// alone ends the item. The control-channel flag found in step 2 lives in the parameter block, so
// the command of step 4 and the report both see it.
class myTestItem : public kav::FramedItem<SlotParams, SlotMeas> {
public:
  // The empty second list means that no measurement field is stored.
  myTestItem() : FramedItem(kParamFields, {}, IDS_NAME) {}

  void ConfigureTest(void* initset) override;

  // Use comes first because the lines after it work through Link. Queries and their judgement
  // share the step number, so a new step must be added in both switches.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto& p = *static_cast<const SlotParams*>(initset);
    const int address = Link->CurrentSecAddress;
    switch (Link->StepNumber) {
      case 0:
        // Returning here skips the clearing of ItemDone below, so no command is sent to a tester
        // in the wrong function group.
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
        // The order is main timeslot, eight downlink switches, eight levels, eight uplink
        // switches, eight PCLs. Each %s takes a whole list of eight. Levels go out with one
        // decimal, so -10 becomes -10.0. Levels and PCLs of slots that are off are sent too.
        Queue(kav::Format("%i;PROC:SIGN:MSL:SCON %i,%s,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%3.1f,%s,%i,%i,%i,%i,%i,%i,%i,%i",
                          address, I(p.timeSlot), DownlinkSlots(p).c_str(), l[0], l[1], l[2], l[3], l[4], l[5], l[6],
                          l[7], UplinkSlots(p).c_str(), I(g[0]), I(g[1]), I(g[2]), I(g[3]), I(g[4]), I(g[5]), I(g[6]),
                          I(g[7])));
        break;
      }
      case 5:
        // The *OPC? query makes the tester reply once the channel command is complete, which gives
        // this step an answer to wait for.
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
        // Only these two states count as a standing call; SYNC, for example, stops the item before
        // anything is changed.
        if (answer != "CEST" && answer != "CED") return Stop(IDS_NOT_IN_CALL);
        break;
      case 2:
        // Only ever set during a run: once the control channel was seen apart from the
        // traffic channels, the outer slots stay usable for the rest of it.
        if (answer != "BATC") p.bcchMode = 1;
        break;
      case 3:
        // Only SSL is refused. Other modes, such as MSL or DUAL, go on to the slot command.
        if (answer == "SSL") return Stop(IDS_NOT_MULTISLOT);
        break;
      default:
        return true;
    }
    Link->ItemDone = false;
    return true;
  }

  // No answer is judged in a demo run, so step 2 sets the flag to a fixed 0. This also clears a 1
  // left in the block, and the report then lists slots 0, 1 and 7 as off.
  bool DemoResult(void* link, void* initset, void*) override {
    Use(link);
    if (Link->StepNumber == 2) static_cast<SlotParams*>(initset)->bcchMode = 0;
    return true;
  }

  bool DisplayResult(void* link, void* initset, void*, int part) override {
    Use(link);
    if (part != 0) return false;
    const auto& p = *static_cast<const SlotParams*>(initset);
    const double* l = p.downlinkLevel;
    const uint32_t* g = p.gammaUplink;
    // The loaded text is itself the format string, so in every language it must hold one %s
    // followed by eight floating-point conversions, in this order.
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
  // Returns true so that a caller can leave with it directly, before its own line that clears
  // ItemDone.
  bool Stop(int stringId) {
    kav::StopItemWithMessage(*Link, ModuleHandle, stringId);
    return true;
  }
  std::string Text(int id) const { return kav::LoadString(ModuleHandle, id); }
  void Heading(const std::string& text) { Link->ShowTestSetHeader(text.c_str(), true); }

  // With all eight slots enabled and the flag at 0, the list reads OFF,OFF,ON,ON,ON,ON,ON,OFF;
  // with the flag set, all eight read ON.
  static std::string DownlinkSlots(const SlotParams& p) {
    return kav::gsmcall::BcchModeSlotList(p.enableDownlink, p.bcchMode != 0);
  }
  static std::string UplinkSlots(const SlotParams& p) {
    return kav::gsmcall::BcchModeSlotList(p.enableUplink, p.bcchMode != 0);
  }
};

// Works on a copy and writes back only after OK. The flag bcchMode is not part of the copy, so
// editing leaves it as it was.
void myTestItem::ConfigureTest(void* initset) {
  auto& p = *static_cast<SlotParams*>(initset);
  kav::gsmcall::MultiSlotValues v;
  v.referenceLevel = p.referenceLevel;
  v.trafficChannel = static_cast<int32_t>(p.tch);
  v.mainTimeslot = static_cast<int32_t>(p.timeSlot);
  // The byte count comes from the destination, here and on the way back, so the arrays on both
  // sides must keep the same size and element type.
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
