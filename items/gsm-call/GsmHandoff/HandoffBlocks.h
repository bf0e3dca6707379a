// The stored blocks of "GSM Handover": the WCDMA target cell and network (312 bytes) and the one verdict (12 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace kav::handoff {

// Field order and padding are the stored layout: the reserved bytes only align what follows.
struct HandoffParams {
  int32_t UplinkCrc;                 // 0 off, any other value on
  int32_t OperatingBandIndex;        // 0 to 8: bands I to IX
  int32_t CallMode;                  // call type on the WCDMA side
  int32_t TrafficData;               // 0 to 6
  int32_t RmcTestMode;               // 0 to 3
  int32_t TpcAlgorithmMode;          // 0 to 2
  uint32_t AichCode;
  uint8_t reserved28[4];
  double AichLevel;                  // dB below the cell's output level
  uint32_t DpchCode;
  uint8_t reserved44[4];
  double DpdchLevel;
  double PrimaryCcpchLevel;
  double CpichLevel;
  double PrimarySchLevel;
  uint32_t PichCode;
  uint8_t reserved84[4];
  double PichLevel;
  uint32_t SecondaryCcpchCode;
  uint8_t reserved100[4];
  double SecondaryCcpchLevel;
  double SecondarySchLevel;
  uint32_t DownlinkChannel;          // UARFCN
  uint32_t Lac;
  uint32_t MaximumTime;              // seconds the call may take to stand on the WCDMA side
  uint32_t Mcc;
  uint32_t Mnc;
  uint32_t PrimaryScramblingCode;
  uint32_t SecondaryScramblingCode;
  uint8_t reserved148[4];
  double RfLevel;                    // dBm
  uint32_t UplinkChannel;            // UARFCN
  uint32_t UplinkScramblingCode;
  int32_t Connector;                 // 0 RF1, 1 RF2
  bool KeepRfPort;                   // take over the connector of the GSM call
  uint8_t reserved173[3];
  double AttenuationIn;              // dB
  double AttenuationOut;             // dB
  double DpcchDpdchOffset;           // dB
  uint32_t AmrSelection;             // 0 to 7 sets A to H, 8 set M
  uint8_t reserved204[4];
  double ManualLevel;                // dBm
  bool Autoranging;
  bool AuthenticationActive;
  bool SecurityActive;
  bool ManualLevelFollows;           // manual analyzer level from the cell levels
  uint32_t DelayBeforeCalling;       // ms; kept for the dialog, no step uses it
  uint32_t ExcludeCodeSetting;       // bit 0 AICH, 1 DPDCH, 2 PICH, 3 S-CCPCH keep the tester's code
  char AuthenticationPart1[17];      // key halves: secret, never shown in clear
  char AuthenticationPart2[17];
  uint8_t reserved262[2];
  uint32_t T3212;
  uint8_t reserved268[4];
  double ReportedCpichPower;         // dBm
  double UplinkInterference;         // dB
  double ConstantValue;              // dB
  bool PacketDataSupport;
  uint8_t reserved297[3];
  int32_t T313;
  int32_t OutOfSyncTime;
  uint8_t reserved308[4];
};
static_assert(sizeof(HandoffParams) == 312);
static_assert(offsetof(HandoffParams, OperatingBandIndex) == 4);
static_assert(offsetof(HandoffParams, AichCode) == 24);
static_assert(offsetof(HandoffParams, AichLevel) == 32);
static_assert(offsetof(HandoffParams, DpchCode) == 40);
static_assert(offsetof(HandoffParams, DpdchLevel) == 48);
static_assert(offsetof(HandoffParams, CpichLevel) == 64);
static_assert(offsetof(HandoffParams, PichCode) == 80);
static_assert(offsetof(HandoffParams, PichLevel) == 88);
static_assert(offsetof(HandoffParams, SecondaryCcpchCode) == 96);
static_assert(offsetof(HandoffParams, SecondaryCcpchLevel) == 104);
static_assert(offsetof(HandoffParams, SecondarySchLevel) == 112);
static_assert(offsetof(HandoffParams, DownlinkChannel) == 120);
static_assert(offsetof(HandoffParams, MaximumTime) == 128);
static_assert(offsetof(HandoffParams, SecondaryScramblingCode) == 144);
static_assert(offsetof(HandoffParams, RfLevel) == 152);
static_assert(offsetof(HandoffParams, UplinkChannel) == 160);
static_assert(offsetof(HandoffParams, Connector) == 168);
static_assert(offsetof(HandoffParams, KeepRfPort) == 172);
static_assert(offsetof(HandoffParams, AttenuationIn) == 176);
static_assert(offsetof(HandoffParams, DpcchDpdchOffset) == 192);
static_assert(offsetof(HandoffParams, AmrSelection) == 200);
static_assert(offsetof(HandoffParams, ManualLevel) == 208);
static_assert(offsetof(HandoffParams, Autoranging) == 216);
static_assert(offsetof(HandoffParams, ManualLevelFollows) == 219);
static_assert(offsetof(HandoffParams, DelayBeforeCalling) == 220);
static_assert(offsetof(HandoffParams, ExcludeCodeSetting) == 224);
static_assert(offsetof(HandoffParams, AuthenticationPart1) == 228);
static_assert(offsetof(HandoffParams, AuthenticationPart2) == 245);
static_assert(offsetof(HandoffParams, T3212) == 264);
static_assert(offsetof(HandoffParams, ReportedCpichPower) == 272);
static_assert(offsetof(HandoffParams, UplinkInterference) == 280);
static_assert(offsetof(HandoffParams, ConstantValue) == 288);
static_assert(offsetof(HandoffParams, PacketDataSupport) == 296);
static_assert(offsetof(HandoffParams, T313) == 300);
static_assert(offsetof(HandoffParams, OutOfSyncTime) == 304);

struct HandoffMeas {
  bool HandoverTestPassed;
  bool HandoverTestExecuted;
  uint8_t reserved2[2];
  int32_t PowerClass;                // stored, never set
  uint32_t CallStartingTime;         // tick count when the wait for the WCDMA call began
};
static_assert(sizeof(HandoffMeas) == 12);
static_assert(offsetof(HandoffMeas, HandoverTestExecuted) == 1);
static_assert(offsetof(HandoffMeas, PowerClass) == 4);
static_assert(offsetof(HandoffMeas, CallStartingTime) == 8);

// Bits of ExcludeCodeSetting.
constexpr uint32_t kExcludeAich = 0x1;
constexpr uint32_t kExcludeDpdch = 0x2;
constexpr uint32_t kExcludePich = 0x4;
constexpr uint32_t kExcludeSccpch = 0x8;

}  // namespace kav::handoff
