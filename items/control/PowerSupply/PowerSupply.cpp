// "Amvo2 Supply": resets the two-channel Amvo2 power supply on an auxiliary GPIB port and sets up channels A and B.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kav/DialogModel.h"
#include "kav/Dialogs.h"
#include "kav/Format.h"
#include "kav/ItemKit.h"

namespace {

constexpr int IDS_CHANNEL_A_ON = 17;
constexpr int IDS_CHANNEL_A_OFF = 18;
constexpr int IDS_SWITCH_OFF = 19;
constexpr int IDS_LIMITED = 20;
constexpr int IDS_CHANNEL_B_ON = 21;
constexpr int IDS_CHANNEL_B_OFF = 22;
constexpr int IDS_NAME = 1;
constexpr int IDS_BAD_VALUE_AT_RUN = 23;
constexpr int IDS_BAD_VALUE_IN_DIALOG = 24;
constexpr int IDD_AMVO_SETTING = 9001;
constexpr int IDS_CAPTION = 9001;
constexpr int IDS_CHANNEL_A = 9011;
constexpr int IDS_CHANNEL_B = 9012;
constexpr int IDS_ENABLE = 9009;
constexpr int IDS_VOLTAGE_GROUP = 9013;
constexpr int IDS_VOLTAGE = 9014;
constexpr int IDS_CURRENT_GROUP = 9015;
constexpr int IDS_CURRENT = 9016;
constexpr int IDS_LIMIT_MODE = 9029;
constexpr int IDS_SWITCH_OFF_MODE = 9030;
constexpr int IDB_TESTER = 9002;
constexpr int IDC_STATIC = -1;

constexpr const char* kDeviceName = "Amvo2";
constexpr int32_t kLimiterSwitchOff = 1;

struct AmvoParams {
  bool EnableA;
  bool EnableB;
  uint8_t reserved[6];  // never written: they only align the doubles
  double MaxCurrentA;   // mA
  double MaxCurrentB;
  double VoltageA;      // V
  double VoltageB;
  int32_t LimiterA;     // 1 switch the channel off at the limit, anything else limit the current
  int32_t LimiterB;
};
static_assert(sizeof(AmvoParams) == 48);
static_assert(offsetof(AmvoParams, EnableB) == 1);
static_assert(offsetof(AmvoParams, MaxCurrentA) == 8);
static_assert(offsetof(AmvoParams, MaxCurrentB) == 16);
static_assert(offsetof(AmvoParams, VoltageA) == 24);
static_assert(offsetof(AmvoParams, VoltageB) == 32);
static_assert(offsetof(AmvoParams, LimiterA) == 40);
static_assert(offsetof(AmvoParams, LimiterB) == 44);

struct AmvoMeas {
  uint8_t unused;
};
static_assert(sizeof(AmvoMeas) == 1);

const kav::Field kParamFields[] = {
    KAV_FIELD(AmvoParams, EnableA, "Enable Channel A", true),
    KAV_FIELD(AmvoParams, EnableB, "Enable Channel B", false),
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
Channel ChannelA(const AmvoParams& p) {
  return {"A", kav::Flag(p.EnableA), p.VoltageA, p.MaxCurrentA, p.LimiterA};
}
Channel ChannelB(const AmvoParams& p) {
  return {"B", kav::Flag(p.EnableB), p.VoltageB, p.MaxCurrentB, p.LimiterB};
}

// A supply must never be sent a negative or non-numeric setting.
bool Sendable(double value) { return std::isfinite(value) && value >= 0.0; }
bool Sendable(const Channel& c) { return !c.enabled || (Sendable(c.voltage) && Sendable(c.maxCurrent)); }

void QueueChannel(SubModuleLink* link, const Channel& c) {
  if (!c.enabled) {
    link->Aux1Commands.push_back(kav::Format("OUTP:%s OFF", c.letter));
    return;
  }
  link->Aux1Commands.push_back(kav::Format("SOUR:%s:VOLT %3.1f", c.letter, c.voltage));
  link->Aux1Commands.push_back(kav::Format("SOUR:%s:CURR %3.1f", c.letter, c.maxCurrent));
  link->Aux1Commands.push_back(
      kav::Format("SOUR:%s:CURR:TYPE %s", c.letter, c.limiter == kLimiterSwitchOff ? "TRIP" : "LIM"));
  link->Aux1Commands.push_back(kav::Format("OUTP:%s ON", c.letter));
}

class myTestItem : public kav::TableItem<AmvoParams, AmvoMeas> {
public:
  myTestItem() : TableItem(kParamFields, {}) {}
  void GetName(char* buffer, int length) override { kav::CopyItemName(ModuleHandle, IDS_NAME, buffer, length); }

  void ConfigureTest(void* initset) override {
    kav::dlg::DialogModel model(ModuleHandle, IDD_AMVO_SETTING, IDS_CAPTION);
    model.Picture(IDB_TESTER, IDB_TESTER);
    struct Ids {
      int group, enable, voltage, current, limiter;
      size_t enableAt, voltageAt, currentAt, limiterAt;
    };
    const Ids channels[] = {
        {IDS_CHANNEL_A, 9009, 7003, 7002, 9029, offsetof(AmvoParams, EnableA), offsetof(AmvoParams, VoltageA),
         offsetof(AmvoParams, MaxCurrentA), offsetof(AmvoParams, LimiterA)},
        {IDS_CHANNEL_B, 9010, 7004, 7005, 9031, offsetof(AmvoParams, EnableB), offsetof(AmvoParams, VoltageB),
         offsetof(AmvoParams, MaxCurrentB), offsetof(AmvoParams, LimiterB)},
    };
    for (const Ids& c : channels) {
      model.Group(IDC_STATIC, c.group);
      model.Check(c.enable, IDS_ENABLE, static_cast<long>(c.enableAt));
      model.Group(IDC_STATIC, IDS_VOLTAGE_GROUP);
      model.Label(IDC_STATIC, IDS_VOLTAGE);
      model.Double(c.voltage, static_cast<long>(c.voltageAt));
      model.Group(IDC_STATIC, IDS_CURRENT_GROUP);
      model.Label(IDC_STATIC, IDS_CURRENT);
      model.Double(c.current, static_cast<long>(c.currentAt));
      model.Radio(c.limiter, static_cast<long>(c.limiterAt), kav::dlg::FieldType::Int32,
                  {{IDS_LIMIT_MODE, {}, 0}, {IDS_SWITCH_OFF_MODE, {}, kLimiterSwitchOff}});
    }
    // OK refuses negative settings with the item's own message before the usual checks
    // (a text that is no number gets the standard message from those).
    const kav::ModuleHandle module = ModuleHandle;
    model.Button(kav::IDOK, 0, 0, "OK").onClick = [module](kav::dlg::DialogSession& s) {
      s.Refresh();
      for (size_t at : {offsetof(AmvoParams, VoltageA), offsetof(AmvoParams, VoltageB),
                        offsetof(AmvoParams, MaxCurrentA), offsetof(AmvoParams, MaxCurrentB)}) {
        if (s.WorkingField<double>(static_cast<long>(at)) < 0.0) {
          kav::MessageBox(kav::LoadString(module, IDS_BAD_VALUE_IN_DIALOG), "Kavro", kav::MB_OK | kav::MB_ICONEXCLAMATION);
          return;
        }
      }
      s.Ok();
    };
    model.Button(kav::IDCANCEL, 0, kav::IDCANCEL);
    kav::dlg::RunDialog(model, initset, sizeof(AmvoParams));
  }

  // Three steps: reset and channel A, channel B, nothing. None asks for an answer.
  bool ExecuteTest(void* link, void* initset) override {
    Use(link);
    const auto* params = static_cast<const AmvoParams*>(initset);
    Link->Aux1DeviceName = kDeviceName;
    switch (Link->StepNumber) {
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
        Link->Aux1Commands.push_back("*CLS;*RST");
        QueueChannel(Link, ChannelA(*params));
        Link->ItemDone = false;
        break;
      case 1:
        QueueChannel(Link, ChannelB(*params));
        Link->ItemDone = false;
        break;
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
    if (part != 0) return true;
    const auto* params = static_cast<const AmvoParams*>(initset);
    ShowChannel(ChannelA(*params), IDS_CHANNEL_A_ON, IDS_CHANNEL_A_OFF);
    ShowChannel(ChannelB(*params), IDS_CHANNEL_B_ON, IDS_CHANNEL_B_OFF);
    return true;
  }


private:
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
