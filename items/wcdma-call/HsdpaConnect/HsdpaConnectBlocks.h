// The stored blocks of "HSDPA Call Setup" (parameters 440 bytes, measurements 600 bytes) and the bits of their masks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../common/OpenLoopBlocks.h"

namespace hsdpaconnect {

// Lays down the byte layout of the call test's settings and results, and names the bits of the
// mask that steers which codes and settings are sent. Blocks are stored as they stand in memory,
// so a member that is moved, resized or inserted no longer matches data already stored; the
// assertions after each struct stop the build when a checked offset or the total size shifts.
// Explicit pad arrays spell out the alignment gaps. The results embed the open-loop type of the
// shared header, so a change of its size breaks this layout too.
struct HsdpaParams {
  int32_t UplinkCrc;
  int32_t OperatingBandIndex;  // 0 to 8: bands I to IX
  int32_t CallMode;            // 0 SRB 3.4 kbps + HSDPA, 1 RMC 12.2 kbps + HSPA
  int32_t ChannelConfigType;   // 0 fixed reference channel, 1 CQI test
  int32_t TrafficData;         // 0 to 6
  int32_t RmcTestMode;         // 0 to 3
  int32_t TpcAlgorithmMode;    // 0 to 2
  uint32_t AichCode;
  double AichLevel;  // dB
  uint32_t DpchCode;
  // DpchCode ends at byte 44 and a double needs an 8-byte boundary, so four bytes of padding carry
  // DpdchLevel to 48. The other four-byte pads serve the same purpose.
  uint8_t pad44[4];
  double DpdchLevel;
  double PccpchLevel;
  double CpichLevel;
  double PschLevel;
  uint32_t PichCode;
  uint8_t pad84[4];
  double PichLevel;
  uint32_t SccpchCode;
  uint8_t pad100[4];
  double SccpchLevel;
  double SschLevel;
  uint32_t HsScch1Code;
  uint8_t pad124[4];
  double HsScch1Level;
  double HsPdschLevel;
  uint32_t DownlinkChannel;
  uint32_t Lac;
  uint32_t Mcc;
  uint32_t Mnc;
  uint32_t MaximumTime;  // s
  uint32_t PrimaryScramblingCode;
  uint32_t SecondaryScramblingCode;
  uint32_t HsdpaSecondaryScramblingCode;
  double RfLevel;  // dBm
  uint32_t UplinkChannel;
  uint32_t UplinkScramblingCode;
  int32_t Connector;  // 0 RF1, other RF2
  uint8_t pad196[4];
  double AttenuationIn;
  double AttenuationOut;
  double DpcchDpdchOffset;
  double ManualLevel;  // dBm
  uint8_t Autoranging;
  uint8_t AuthenticationActive;
  uint8_t SecurityActive;
  uint8_t ManualLevelFollows;
  uint8_t ImeiRequest;
  uint8_t pad237[3];
  // Bit mask of the constants at the end of this header; on OK the dialog keeps only its low six
  // bits.
  uint32_t ExcludeCodeSetting;
  // Sixteen hexadecimal digits and a terminating zero. The halves lie back to back, 244 + 17 =
  // 261, without padding between them.
  char AuthenticationPart1[17];
  char AuthenticationPart2[17];
  uint8_t pad278[2];
  uint32_t T3212;
  uint8_t pad284[4];
  double ReportedCpichPower;  // dBm
  double UplinkInterference;  // dB
  double ConstantValue;       // dB
  uint32_t SelectedOpenLoopTests;
  uint8_t pad316[4];
  double OpenLoopBsPower[3];  // dBm
  double OpenLoopTolerance;   // dB
  int32_t CqiMode;            // 0 to 3
  int32_t FixedCqi;
  int32_t SequenceStartCqi;
  int32_t SequenceStopCqi;
  int32_t ConfidenceStartCqi;
  int32_t HarqProcesses;
  // Position in the dialog's list, not the number of the H-Set: 3 is H-Set 2 QPSK and 8 is H-Set 5
  // QPSK.
  int32_t HSetMode;           // 0 to 8
  int32_t PswDatarateMode;    // 0 64 kbps, 1 384/64 kbps
  // Counts tenths: 3 is shown as 30% and 10 as 100%.
  int32_t ForceNackMode;      // 0 to 10
  // Position in the list OFF, 2, 4, 8, 10, 20, 40, 80, 160 and not the cycle itself: 3 selects the
  // entry 8.
  int32_t CqiFeedbackCycle;   // 0 to 8
  int32_t UeCategory;
  int32_t DlDpchTimingOffset;
  uint32_t HsScchUeId;
  int32_t HsScchUnscheduledMode;  // 0 dummy UE identity, 1 DTX
  double HsPdschPowerOffset;      // dB
  int32_t HsPdschUnscheduledMode; // 0 dummy data, 1 DTX
  int32_t BetaC;
  int32_t BetaD;
  int32_t DeltaAck;
  int32_t DeltaNack;
  int32_t DeltaCqi;
};
static_assert(sizeof(HsdpaParams) == 440);
static_assert(offsetof(HsdpaParams, ChannelConfigType) == 12);
static_assert(offsetof(HsdpaParams, AichCode) == 28);
static_assert(offsetof(HsdpaParams, AichLevel) == 32);
static_assert(offsetof(HsdpaParams, DpchCode) == 40);
static_assert(offsetof(HsdpaParams, DpdchLevel) == 48);
static_assert(offsetof(HsdpaParams, PichCode) == 80);
static_assert(offsetof(HsdpaParams, PichLevel) == 88);
static_assert(offsetof(HsdpaParams, SccpchCode) == 96);
static_assert(offsetof(HsdpaParams, SccpchLevel) == 104);
static_assert(offsetof(HsdpaParams, HsScch1Code) == 120);
static_assert(offsetof(HsdpaParams, HsScch1Level) == 128);
static_assert(offsetof(HsdpaParams, HsPdschLevel) == 136);
static_assert(offsetof(HsdpaParams, DownlinkChannel) == 144);
static_assert(offsetof(HsdpaParams, MaximumTime) == 160);
static_assert(offsetof(HsdpaParams, HsdpaSecondaryScramblingCode) == 172);
static_assert(offsetof(HsdpaParams, RfLevel) == 176);
static_assert(offsetof(HsdpaParams, Connector) == 192);
static_assert(offsetof(HsdpaParams, AttenuationIn) == 200);
static_assert(offsetof(HsdpaParams, ManualLevel) == 224);
static_assert(offsetof(HsdpaParams, Autoranging) == 232);
static_assert(offsetof(HsdpaParams, ImeiRequest) == 236);
static_assert(offsetof(HsdpaParams, ExcludeCodeSetting) == 240);
static_assert(offsetof(HsdpaParams, AuthenticationPart1) == 244);
static_assert(offsetof(HsdpaParams, AuthenticationPart2) == 261);
static_assert(offsetof(HsdpaParams, T3212) == 280);
static_assert(offsetof(HsdpaParams, ReportedCpichPower) == 288);
static_assert(offsetof(HsdpaParams, SelectedOpenLoopTests) == 312);
static_assert(offsetof(HsdpaParams, OpenLoopBsPower) == 320);
static_assert(offsetof(HsdpaParams, OpenLoopTolerance) == 344);
static_assert(offsetof(HsdpaParams, CqiMode) == 352);
static_assert(offsetof(HsdpaParams, HSetMode) == 376);
static_assert(offsetof(HsdpaParams, UeCategory) == 392);
static_assert(offsetof(HsdpaParams, HsScchUeId) == 400);
static_assert(offsetof(HsdpaParams, HsPdschPowerOffset) == 408);
static_assert(offsetof(HsdpaParams, HsPdschUnscheduledMode) == 416);
static_assert(offsetof(HsdpaParams, BetaC) == 420);
static_assert(offsetof(HsdpaParams, DeltaCqi) == 436);

using kav::wcdma::OpenLoopResult;

struct HsdpaMeas {
  uint8_t CallTestPassed;
  uint8_t CallTestExecuted;
  char SubscriberType[12];
  char SubscriberId[256];
  char SerialNumber[256];
  // The strings end at byte 526; two more bytes bring the next 32-bit member to 528.
  uint8_t pad526[2];
  int32_t PowerClass;      // stored, never written
  uint32_t CallStartTick;  // tick count
  // Each result takes 16 bytes: 536 + 3 * 16 = 584, where Call starts, and 584 + 16 gives the
  // block's 600.
  OpenLoopResult Registration[3];
  OpenLoopResult Call;
};
static_assert(sizeof(HsdpaMeas) == 600);
static_assert(offsetof(HsdpaMeas, SubscriberType) == 2);
static_assert(offsetof(HsdpaMeas, SubscriberId) == 14);
static_assert(offsetof(HsdpaMeas, SerialNumber) == 270);
static_assert(offsetof(HsdpaMeas, PowerClass) == 528);
static_assert(offsetof(HsdpaMeas, CallStartTick) == 532);
static_assert(offsetof(HsdpaMeas, Registration) == 536);
static_assert(offsetof(HsdpaMeas, Call) == 584);

// "Exclude Code Setting".
constexpr uint32_t kAichCodeDefault = 0x1;
constexpr uint32_t kDpchCodeDefault = 0x2;
constexpr uint32_t kPichCodeDefault = 0x4;
constexpr uint32_t kSccpchCodeDefault = 0x8;
// While this bit is set, the dialogs lock the network settings and the key edits, and the key
// halves are not checked.
constexpr uint32_t kRepeatedCallSetup = 0x10;
// The six constants together make 0x3F, the mask applied when the dialog closes with OK. A seventh
// bit would be cleared there unless that mask grows with it.
constexpr uint32_t kHsScch1CodeDefault = 0x20;
// "Selected Open Loop Measurements".
using kav::wcdma::kOpenLoopCallTest;
using kav::wcdma::kOpenLoopEnabled;
using kav::wcdma::kRegistrationTest;

}  // namespace hsdpaconnect
