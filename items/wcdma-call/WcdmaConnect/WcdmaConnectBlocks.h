// The stored blocks of "WCDMA Call Setup" (parameters 392 bytes, measurements 640 bytes) and the bits of their masks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../common/OpenLoopBlocks.h"

namespace wcdmaconnect {

// Dialog controls are bound to members by byte offset through a field table, so member order and
// width are part of the format. Insert or widen a member only together with the pads, the asserts
// below and that table.
struct ConnectParams {
  int32_t UplinkCrc;
  int32_t OperatingBandIndex;  // 0 to 8: bands I to IX
  int32_t CallMode;            // 0 to 13, see kCallModeNames
  int32_t TrafficData;         // 0 to 6
  int32_t RmcTestMode;         // 0 to 3
  int32_t TpcAlgorithmMode;    // 0 to 2
  uint32_t AichCode;
  // Pads carry their own offset in their name. AichCode ends at byte 28 and the next double is
  // aligned to 8, so these 4 bytes bring AichLevel to 32.
  uint8_t pad28[4];
  double AichLevel;  // dB
  uint32_t DpchCode;
  uint8_t pad44[4];
  double DpdchLevel;
  double PrimaryCcpchLevel;
  double CpichLevel;
  double PrimarySchLevel;
  uint32_t PichCode;
  uint8_t pad84[4];
  double PichLevel;
  uint32_t SecondaryCcpchCode;
  uint8_t pad100[4];
  double SecondaryCcpchLevel;
  double SecondarySchLevel;
  uint32_t DownlinkChannel;
  uint32_t Lac;
  uint32_t MaximumTime;  // s
  uint32_t Mcc;
  uint32_t Mnc;
  uint32_t PrimaryScramblingCode;
  uint32_t SecondaryScramblingCode;
  uint8_t pad148[4];
  double RfLevel;  // dBm
  uint32_t UplinkChannel;
  uint32_t UplinkScramblingCode;
  int32_t CallDirection;  // 0 the phone calls, 1 the tester calls
  int32_t Connector;      // 0 RF1, 1 RF2
  double AttenuationIn;
  double AttenuationOut;
  double DpcchDpdchOffset;
  uint32_t AmrSelection;  // 0 to 8: sets A to H, M
  uint8_t pad204[4];
  double ManualLevel;  // dBm
  uint8_t Autoranging;
  uint8_t AuthenticationActive;
  uint8_t SecurityActive;
  uint8_t ManualLevelFollows;
  // Loading the defaults leaves this byte as it was, so its value has to be set beforehand.
  uint8_t ImeiRequest;
  uint8_t pad221[3];
  uint32_t DelayBeforeCalling;  // ms
  // A set bit keeps a code from being sent: the default 15 excludes all four, and 0 sends the
  // DPDCH code too.
  uint32_t ExcludeCodeSetting;
  // Each half holds 16 hexadecimal digits and the terminator. Char arrays need no alignment, so
  // the second half follows directly: 232 + 17 = 249.
  char AuthenticationPart1[17];
  char AuthenticationPart2[17];
  uint8_t KeepRrcConnection;
  uint8_t pad267;
  uint32_t T3212;
  double ReportedCpichPower;  // dBm
  double UplinkInterference;  // dB
  // With the two values above it gives the expected open-loop power. At -25 dBm and a CPICH level
  // of -3.3 dB the phone receives -28.3 dBm; 31 + 28.3 - 80 - 29 = -49.7 dBm, and a tolerance of 9
  // dB makes the window -58.7 to -40.7 dBm.
  double ConstantValue;       // dB
  // The low five bits are the user's choice; bit 0x20 belongs to the run.
  uint32_t SelectedOpenLoop;
  uint8_t pad300[4];
  double OpenLoopBsPower[3];  // dBm
  double OpenLoopTolerance;   // dB
  uint32_t Options;
  uint8_t PacketDataSupport;
  char DialedNumberReference[40];
  uint8_t pad381[3];
  int32_t T313;           // s
  int32_t OutOfSyncTime;  // s
};
static_assert(sizeof(ConnectParams) == 392);
// The size alone would not reveal two swapped members of equal width; the offsets do.
static_assert(offsetof(ConnectParams, AichCode) == 24);
static_assert(offsetof(ConnectParams, AichLevel) == 32);
static_assert(offsetof(ConnectParams, DpchCode) == 40);
static_assert(offsetof(ConnectParams, DpdchLevel) == 48);
static_assert(offsetof(ConnectParams, PichCode) == 80);
static_assert(offsetof(ConnectParams, PichLevel) == 88);
static_assert(offsetof(ConnectParams, SecondaryCcpchCode) == 96);
static_assert(offsetof(ConnectParams, SecondaryCcpchLevel) == 104);
static_assert(offsetof(ConnectParams, DownlinkChannel) == 120);
static_assert(offsetof(ConnectParams, MaximumTime) == 128);
static_assert(offsetof(ConnectParams, SecondaryScramblingCode) == 144);
static_assert(offsetof(ConnectParams, RfLevel) == 152);
static_assert(offsetof(ConnectParams, Connector) == 172);
static_assert(offsetof(ConnectParams, AttenuationIn) == 176);
static_assert(offsetof(ConnectParams, AmrSelection) == 200);
static_assert(offsetof(ConnectParams, ManualLevel) == 208);
static_assert(offsetof(ConnectParams, Autoranging) == 216);
static_assert(offsetof(ConnectParams, ImeiRequest) == 220);
static_assert(offsetof(ConnectParams, DelayBeforeCalling) == 224);
static_assert(offsetof(ConnectParams, AuthenticationPart1) == 232);
static_assert(offsetof(ConnectParams, AuthenticationPart2) == 249);
static_assert(offsetof(ConnectParams, KeepRrcConnection) == 266);
static_assert(offsetof(ConnectParams, T3212) == 268);
static_assert(offsetof(ConnectParams, ReportedCpichPower) == 272);
static_assert(offsetof(ConnectParams, SelectedOpenLoop) == 296);
static_assert(offsetof(ConnectParams, OpenLoopBsPower) == 304);
static_assert(offsetof(ConnectParams, OpenLoopTolerance) == 328);
static_assert(offsetof(ConnectParams, Options) == 336);
static_assert(offsetof(ConnectParams, PacketDataSupport) == 340);
static_assert(offsetof(ConnectParams, DialedNumberReference) == 341);
static_assert(offsetof(ConnectParams, T313) == 384);
static_assert(offsetof(ConnectParams, OutOfSyncTime) == 388);

using kav::wcdma::OpenLoopResult;

// Results come as pairs: a Passed of 0 means a failure only where its Executed says that the test
// ran.
struct ConnectMeas {
  uint8_t CallTestPassed;
  uint8_t CallTestExecuted;
  char SubscriberType[12];
  char SubscriberId[256];
  char SerialNumber[256];
  uint8_t pad526[2];
  int32_t PowerClass;          // stored, never written
  uint32_t CallStartingTime;   // tick count
  // Three results of 16 bytes each, 536 + 48 = 584: a larger OpenLoopResult would shift the
  // members after it.
  OpenLoopResult Registration[3];
  double CallOpenLoopPower;
  uint8_t CallOpenLoopPassed;
  uint8_t CallOpenLoopExecuted;
  char DialedNumber[40];
  uint8_t DialedNumberPassed;
  uint8_t DialedNumberExecuted;
  uint8_t pad636[4];
};
static_assert(sizeof(ConnectMeas) == 640);
static_assert(offsetof(ConnectMeas, SubscriberType) == 2);
static_assert(offsetof(ConnectMeas, SubscriberId) == 14);
static_assert(offsetof(ConnectMeas, SerialNumber) == 270);
static_assert(offsetof(ConnectMeas, PowerClass) == 528);
static_assert(offsetof(ConnectMeas, CallStartingTime) == 532);
static_assert(offsetof(ConnectMeas, Registration) == 536);
static_assert(offsetof(ConnectMeas, CallOpenLoopPower) == 584);
static_assert(offsetof(ConnectMeas, CallOpenLoopPassed) == 592);
static_assert(offsetof(ConnectMeas, DialedNumber) == 594);
static_assert(offsetof(ConnectMeas, DialedNumberPassed) == 634);
static_assert(offsetof(ConnectMeas, DialedNumberExecuted) == 635);

// "Exclude Code Setting".
constexpr uint32_t kExcludeAich = 0x1;
constexpr uint32_t kExcludeDpdch = 0x2;
constexpr uint32_t kExcludePich = 0x4;
constexpr uint32_t kExcludeSccpch = 0x8;
// Shares the mask with the codes but acts on more: network identity, authentication and scrambling
// codes are then not sent.
constexpr uint32_t kAdditionalCallSetup = 0x10;
// "Selected Open Loop Measurements".
using kav::wcdma::kOpenLoopCallTest;
using kav::wcdma::kOpenLoopEnabled;
using kav::wcdma::kRegistrationTest;
// Set when the tester's open-loop value differs from the block's and has to be set, so that a
// later step also sends the power offset.
constexpr uint32_t kOffsetPending = 0x20;  // run state
// "Options".
constexpr uint32_t kWithCheckDigit = 0x1;
constexpr uint32_t kWithSvn = 0x2;
constexpr uint32_t kSkipPositioning = 0x4;

}  // namespace wcdmaconnect
