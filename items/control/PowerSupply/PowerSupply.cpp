// "Amvo2 Supply": resets the two-channel Amvo2 power supply on an auxiliary GPIB port and sets up channels A and B.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemFrame.h"
#include "kav/ItemKit.h"

#include "ItemStrings.h"
#include "PowerSupplyBlocks.h"

namespace {

using powersupply::AmvoMeas;
using powersupply::AmvoParams;
using powersupply::kLimiterSwitchOff;

// Dialog controls without a text of their own.
constexpr int IDB_TESTER = 9002;
// Shared by the group boxes and labels, which ConfigureTest creates but does not address by id
// afterwards.
constexpr int IDC_STATIC = -1;

constexpr const char* kDeviceName = "Amvo2";

// Ties members of the block to their stored names and defaults. The order here is the order in
// which the keys are saved, and spaces become underscores, as in Enable_Channel_A. By default A is
// on with 3.6 V and 500 mA, and B is off.
const kav::Field kParamFields[] = {
    KAV_FLAG(AmvoParams, EnableA, "Enable Channel A", true),
    KAV_FLAG(AmvoParams, EnableB, "Enable Channel B", false),
    KAV_FIELD(AmvoParams, MaxCurrentA, "Maximum Current Channel A", 500.0),
    KAV_FIELD(AmvoParams, MaxCurrentB, "Maximum Current Channel B", 500.0),
    KAV_FIELD(AmvoParams, VoltageA, "Voltage Channel A", 3.6),
    KAV_FIELD(AmvoParams, VoltageB, "Voltage Channel B", 5.0),
    KAV_FIELD(AmvoParams, LimiterA, "Limiter Channel A", 0),
    KAV_FIELD(AmvoParams, LimiterB, "Limiter Channel B", 0),
};

// One channel's view of the block.
struct Channel {
  const char* letter;
  bool enabled;
  double voltage;
  double maxCurrent;
  int32_t limiter;
};
// Turns the flag byte into a bool once, so the check, the commands and the report agree on bytes
// such as 2 or 0x80, which count as on.
Channel ChannelA(const AmvoParams& p) {
  return {"A", p.EnableA != 0, p.VoltageA, p.MaxCurrentA, p.LimiterA};
}
// The values follow the order of Channel's members, voltage before current, while the block stores
// the currents first. Both are doubles, so a swap would compile without complaint.
Channel ChannelB(const AmvoParams& p) {
  return {"B", p.EnableB != 0, p.VoltageB, p.MaxCurrentB, p.LimiterB};
}

// A supply must never be sent a negative or non-numeric setting.
bool Sendable(double value) { return std::isfinite(value) && value >= 0.0; }
// A channel that is off passes whatever its values are, because QueueChannel then sends nothing
// but OUTP OFF.
bool Sendable(const Channel& c) { return !c.enabled || (Sendable(c.voltage) && Sendable(c.maxCurrent)); }

// Queues one channel's commands. The settings come before OUTP ON, so the output is not switched
// on with values left from the reset.
void QueueChannel(SubModuleLink* link, const Channel& c) {
  if (!c.enabled) {
    link->Aux1Commands.push_back(kav::Format("OUTP:%s OFF", c.letter));
    return;
  }
  // Sends one decimal, so 12.34 goes out as 12.3. The 3 is a minimum width, and longer values such
  // as 1234.5 are not cut.
  link->Aux1Commands.push_back(kav::Format("SOUR:%s:VOLT %3.1f", c.letter, c.voltage));
  link->Aux1Commands.push_back(kav::Format("SOUR:%s:CURR %3.1f", c.letter, c.maxCurrent));
  link->Aux1Commands.push_back(
      kav::Format("SOUR:%s:CURR:TYPE %s", c.letter, c.limiter == kLimiterSwitchOff ? "TRIP" : "LIM"));
  link->Aux1Commands.push_back(kav::Format("OUTP:%s ON", c.letter));
}

// The two channels share all code through the Channel view: ExecuteTest queues them in separate
// steps, and DisplayResult prints one line for each. No measurement is taken, which is why
// evaluation and demo mode have nothing to compute.
class myTestItem : public kav::FramedItem<AmvoParams, AmvoMeas> {
public:
  myTestItem() : FramedItem(kParamFields, {}, IDS_NAME) {}

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_AMVO_SETTING, IDD_AMVO_SETTING);
    model.Picture(IDB_TESTER, IDB_TESTER);
    // One row per channel, so a single loop builds both halves of the dialog. A row pairs control
    // ids with block members, and a wrong pairing would edit the other channel's setting.
    struct Ids {
      int group, enable, voltage, current, limiter;
      kav::dlg::Binding enableAt, voltageAt, currentAt, limiterAt;
    };
    const Ids channels[] = {
        {IDS_CHANNEL_A, 9009, 7003, 7002, 9029, KAV_BIND(AmvoParams, EnableA), KAV_BIND(AmvoParams, VoltageA),
         KAV_BIND(AmvoParams, MaxCurrentA), KAV_BIND(AmvoParams, LimiterA)},
        {IDS_CHANNEL_B, 9010, 7004, 7005, 9031, KAV_BIND(AmvoParams, EnableB), KAV_BIND(AmvoParams, VoltageB),
         KAV_BIND(AmvoParams, MaxCurrentB), KAV_BIND(AmvoParams, LimiterB)},
    };
    for (const Ids& c : channels) {
      model.Group(IDC_STATIC, c.group);
      model.Check(c.enable, IDS_ENABLE, c.enableAt);
      model.Group(IDC_STATIC, IDS_VOLTAGE_GROUP);
      model.Label(IDC_STATIC, IDS_VOLTAGE);
      model.Double(c.voltage, c.voltageAt);
      model.Group(IDC_STATIC, IDS_CURRENT_GROUP);
      model.Label(IDC_STATIC, IDS_CURRENT);
      model.Double(c.current, c.currentAt);
      // Limit mode stores 0 and switch-off mode kLimiterSwitchOff, the one value that QueueChannel
      // turns into TRIP.
      model.Radio(c.limiter, c.limiterAt, {{IDS_LIMIT_MODE, {}, 0}, {IDS_SWITCH_OFF_MODE, {}, kLimiterSwitchOff}});
    }
    // OK refuses negative settings with the item's own message before the usual checks
    // (a text that is no number gets the standard message from those).
    const kav::ModuleHandle module = ModuleHandle;
    // A Refusal stops OK with its text, and nullopt lets the usual checks go on. Both channels are
    // looked at even when one is off, which is stricter than Sendable at run time.
    model.okGuard = [module](const kav::dlg::DialogSession& s) -> std::optional<kav::dlg::Refusal> {
      AmvoParams p;
      std::memcpy(&p, s.Working(), sizeof p);
      for (double value : {p.VoltageA, p.VoltageB, p.MaxCurrentA, p.MaxCurrentB})
        if (value < 0.0) return kav::dlg::Refusal{kav::LoadString(module, IDS_BAD_VALUE_IN_DIALOG)};
      return std::nullopt;
    };
    model.OkCancel();
    kav::dlg::RunDialog(model, initset, sizeof(AmvoParams));
  }

  // Three steps: reset and channel A, channel B, nothing. None asks for an answer.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* params = static_cast<const AmvoParams*>(initset);
    Link->Aux1DeviceName = kDeviceName;
    switch (Link->StepNumber) {
      // Both channels are checked here although B is sent in step 1. Checked later, a bad value of
      // B would turn up after the reset, with A already switched on.
      case 0:
        // A block from a file may hold what the dialog refuses: stop before the reset,
        // so that the supply keeps its last good settings.
        for (const Channel& c : {ChannelA(*params), ChannelB(*params)}) {
          if (!Sendable(c)) {
            kav::MessageBox(kav::Format(kav::LoadString(ModuleHandle, IDS_BAD_VALUE_AT_RUN).c_str(), c.letter), "Kavro",
                            kav::MB_OK | kav::MB_ICONSTOP);
            Link->ItemDone = true;
            Link->StepResult = StepToTestEnd;
            return true;
          }
        }
        // The reset has to come first, as *RST returns the supply to its default state and would
        // undo settings sent before it.
        Link->Aux1Commands.push_back("*CLS;*RST");
        QueueChannel(Link, ChannelA(*params));
        Link->ItemDone = false;
        break;
      case 1:
        QueueChannel(Link, ChannelB(*params));
        Link->ItemDone = false;
        break;
      // Step 2 queues nothing and leaves ItemDone as it came, in contrast to the two steps before,
      // which clear it to ask for another one.
      default:
        break;
    }
    return true;
  }

  bool EvaluateResult(void* link, void*, void*) override {
    Use(link);
    return true;
  }
  bool DemoResult(void* link, void* initset, void* measset) override { return EvaluateResult(link, initset, measset); }

  bool DisplayResult(void* link, void* initset, void*, int part) override {
    Use(link);
    // The two lines belong to part 0, so calls for further parts do not repeat them.
    if (part != 0) return true;
    const auto* params = static_cast<const AmvoParams*>(initset);
    ShowChannel(ChannelA(*params), IDS_CHANNEL_A_ON, IDS_CHANNEL_A_OFF);
    ShowChannel(ChannelB(*params), IDS_CHANNEL_B_ON, IDS_CHANNEL_B_OFF);
    return true;
  }

private:
  // The text for a channel that is on must take voltage, current and protection in this order, as
  // in "3.6 Volt, Current Limit: 500.0 mA, Protection: Limited". The text for off takes no values.
  void ShowChannel(const Channel& c, int onId, int offId) {
    std::string line;
    if (c.enabled) {
      const std::string protection =
          kav::LoadString(ModuleHandle, c.limiter == kLimiterSwitchOff ? IDS_SWITCH_OFF : IDS_LIMITED);
      line = kav::Format(kav::LoadString(ModuleHandle, onId).c_str(), c.voltage, c.maxCurrent, protection.c_str());
    } else {
      line = kav::LoadString(ModuleHandle, offId);
    }
    Link->ShowTestSetHeader(line.c_str(), true);
  }
};

}  // namespace

KAV_ITEM_LIBRARY(myTestItem, AmvoParams, AmvoMeas)
