// The stored blocks of "GSM Handover": the WCDMA target cell and network (312 bytes) and the one verdict (12 bytes), with their keys.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kav/ItemKit.h"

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
  uint8_t KeepRfPort;                // flag: take over the connector of the GSM call
  uint8_t reserved173[3];
  double AttenuationIn;              // dB
  double AttenuationOut;             // dB
  double DpcchDpdchOffset;           // dB
  uint32_t AmrSelection;             // 0 to 7 sets A to H, 8 set M
  uint8_t reserved204[4];
  double ManualLevel;                // dBm
  uint8_t Autoranging;               // flags from here to ManualLevelFollows
  uint8_t AuthenticationActive;
  uint8_t SecurityActive;
  uint8_t ManualLevelFollows;        // manual analyzer level from the cell levels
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
  uint8_t PacketDataSupport;         // flag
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
  uint8_t HandoverTestPassed;    // flag
  uint8_t HandoverTestExecuted;  // flag
  uint8_t reserved2[2];
  int32_t PowerClass;                // stored, never set
  uint32_t CallStartingTime;         // tick count when the wait for the WCDMA call began
};
static_assert(sizeof(HandoffMeas) == 12);
static_assert(offsetof(HandoffMeas, HandoverTestExecuted) == 1);
static_assert(offsetof(HandoffMeas, PowerClass) == 4);
static_assert(offsetof(HandoffMeas, CallStartingTime) == 8);

// The keys in the order the files store them.
inline constexpr kav::Field kParamFields[] = {
    KAV_FIELD(HandoffParams, UplinkCrc, "Uplink CRC", 0),
    KAV_FIELD(HandoffParams, OperatingBandIndex, "Operating Band Index", 0),
    KAV_FIELD(HandoffParams, CallMode, "Call Mode", 0),
    KAV_FIELD(HandoffParams, TrafficData, "Traffic Data", 3),
    KAV_FIELD(HandoffParams, RmcTestMode, "RMC Test Mode", 3),
    KAV_FIELD(HandoffParams, TpcAlgorithmMode, "TPC Algorithm Mode", 0),
    KAV_FIELD(HandoffParams, AichCode, "AICH Code", 3),
    KAV_FIELD(HandoffParams, AichLevel, "AICH Level", -8.3),
    KAV_FIELD(HandoffParams, DpchCode, "DPCH Code", 6),
    KAV_FIELD(HandoffParams, DpdchLevel, "DPDCH Level", -10.3),
    KAV_FIELD(HandoffParams, PrimaryCcpchLevel, "Primary CCPCH Level", -5.3),
    KAV_FIELD(HandoffParams, CpichLevel, "CPICH Level", -3.3),
    KAV_FIELD(HandoffParams, PrimarySchLevel, "Primary SCH Level", -8.3),
    KAV_FIELD(HandoffParams, PichCode, "PICH Code", 2),
    KAV_FIELD(HandoffParams, PichLevel, "PICH Level", -8.3),
    KAV_FIELD(HandoffParams, SecondaryCcpchCode, "Secondary CCPCH Code", 2),
    KAV_FIELD(HandoffParams, SecondaryCcpchLevel, "Secondary CCPCH Level", -5.3),
    KAV_FIELD(HandoffParams, SecondarySchLevel, "Secondary SCH Level", -8.3),
    KAV_LONG(HandoffParams, DownlinkChannel, "Downlink Channel", 10562),
    KAV_LONG(HandoffParams, Lac, "LAC", 1),
    KAV_LONG(HandoffParams, Mcc, "MCC", 1),
    KAV_LONG(HandoffParams, Mnc, "MNC", 1),
    // Stored after "MNC", out of offset order.
    KAV_LONG(HandoffParams, MaximumTime, "Maximum Time", 30),
    KAV_LONG(HandoffParams, PrimaryScramblingCode, "Primary Scrambling Code", 9),
    KAV_LONG(HandoffParams, SecondaryScramblingCode, "Secondary Scrambling Code", 0),
    KAV_FIELD(HandoffParams, RfLevel, "RF Level", -50.6),
    KAV_LONG(HandoffParams, UplinkChannel, "Uplink Channel", 9613),
    KAV_LONG(HandoffParams, UplinkScramblingCode, "Uplink Scrambling Code", 0),
    KAV_FIELD(HandoffParams, Connector, "Connector", 1),
    KAV_FLAG(HandoffParams, KeepRfPort, "Keep RF Port", true),
    KAV_FIELD(HandoffParams, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(HandoffParams, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(HandoffParams, DpcchDpdchOffset, "DPCCH DPDCH Offset", 0.0),
    KAV_LONG(HandoffParams, AmrSelection, "AMR Selection", 0),
    KAV_FIELD(HandoffParams, ManualLevel, "Manual Level", 0.0),
    KAV_FLAG(HandoffParams, Autoranging, "Autoranging", true),
    KAV_FLAG(HandoffParams, AuthenticationActive, "Authentication Active", true),
    KAV_FLAG(HandoffParams, SecurityActive, "Security Active", true),
    KAV_FLAG(HandoffParams, ManualLevelFollows, "Manual Level follows Channel Configuration", true),
    KAV_LONG(HandoffParams, DelayBeforeCalling, "Delay Before Calling", 0),
    KAV_LONG(HandoffParams, ExcludeCodeSetting, "Exclude Code Setting", 15),
    KAV_TEXT(HandoffParams, AuthenticationPart1, "Authentication Part 1", "5A7C19E3B4D2F86B"),
    KAV_TEXT(HandoffParams, AuthenticationPart2, "Authentication Part 2", "C3E19B57A2D8E46F"),
    KAV_LONG(HandoffParams, T3212, "T3212", 1),
    KAV_FIELD(HandoffParams, ReportedCpichPower, "Reported CPICH Power", 31.0),
    KAV_FIELD(HandoffParams, UplinkInterference, "Uplink Interference", -80.0),
    KAV_FIELD(HandoffParams, ConstantValue, "Constant Value", -29.0),
    KAV_FLAG(HandoffParams, PacketDataSupport, "Packet Data Support", false),
    KAV_FIELD(HandoffParams, T313, "T313", 3),
    KAV_FIELD(HandoffParams, OutOfSyncTime, "Out of Sync Time", 4),
};

inline constexpr kav::Field kMeasFields[] = {
    KAV_FLAG(HandoffMeas, HandoverTestPassed, "Handover Test Passed", false),
    KAV_FLAG(HandoffMeas, HandoverTestExecuted, "Handover Test Executed", false),
    KAV_FIELD(HandoffMeas, PowerClass, "Power Class", 0),
    KAV_LONG(HandoffMeas, CallStartingTime, "Call Starting Time", 0),
};

// Bits of ExcludeCodeSetting.
constexpr uint32_t kExcludeAich = 0x1;
constexpr uint32_t kExcludeDpdch = 0x2;
constexpr uint32_t kExcludePich = 0x4;
constexpr uint32_t kExcludeSccpch = 0x8;

}  // namespace kav::handoff
