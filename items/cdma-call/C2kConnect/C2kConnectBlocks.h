// The stored blocks of "CDMA 2000 Call Setup" (parameters 488 bytes, measurements 2944 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

#include "CdmaCall.h"

namespace c2kconnect {

// Bits of "Selected Tests".
enum : uint32_t {
  kStandbyPower = 0x01,
  kAccessProbePower = 0x02,
  kForceCall = 0x04,       // force the call with "Use Subscriber Id", no wait for registration
  kStairway = 0x08,
  // Bit 0x10 has no name in this list, so RunConfiguration clears it when the dialog ends with OK.
  kNoServiceCheck = 0x20,  // do not compare the connected service option and radio configuration
  kHideEsn = 0x40,
};

// The stairway limits in the dialog allow at most 15 probes times 15 sequences, which is 225
// readings and fits into the 256 entries.
constexpr int kStairwayEntries = 256;

// The layout is fixed byte for byte, and the reserved arrays spell out the gaps that the 8-byte
// alignment of the doubles would leave. FCH, for example, ends at offset 44 and reserved1 fills up
// to FCHLevel at 48. Inserting, resizing or reordering a field shifts what follows and trips the
// assertions below.
struct ConnectParams {
  int32_t BandClassIndex;
  // The value is not the position in the dialog's list: a stored 6 is loopback option 55, which
  // stands at position 2.
  int32_t CallModeIndex;  // service option, see kav::cdma::ServiceOptionAt
  int32_t FrameRate;
  uint32_t CallDirection;  // 0 from the mobile, 1 from the tester
  uint32_t NID;
  uint32_t SID;
  uint32_t PNOffset;
  uint32_t RFChannel;
  double RFLevel;  // dBm
  uint32_t FCH;
  uint8_t reserved1[4];
  double FCHLevel;  // dB
  uint32_t FCHFrameOffset;
  uint32_t SCH0;  // stored only
  double SCH0Level;
  uint32_t SCH0FrameOffset;
  uint32_t SCH0Qof;
  double PilotLevel;
  double SyncLevel;
  uint8_t OCNSActive;  // flag
  uint8_t reserved2[7];
  double AWGNLevel;
  uint8_t AWGNActive;  // flag
  uint8_t reserved3[7];
  double FrequencyOffset;  // kHz, 0 off
  double AttenuationIn;
  double AttenuationOut;
  // The limit itself still counts as waiting: with 2 s and a start at tick 1000 the call may still
  // come at 3000, and the wait fails at 3001.
  uint32_t MaximumTime;  // s
  // Each of the four types holds an index into its own list of radio configurations. The service
  // option decides which one applies, and the others keep their values.
  int32_t RadioConfigType1;
  int32_t RadioConfigType2;
  int32_t Connector;  // 0 RF1, 1 RF2
  int32_t ProtocolRevision;
  uint8_t reserved4[4];
  double AccessProbePowerLowerLimit;
  double AccessProbePowerUpperLimit;
  double StandbyPowerLowerLimit;
  double StandbyPowerUpperLimit;
  char UseSubscriberId[16];
  uint32_t SelectedTests;
  uint8_t ESNConversion;  // flag
  uint8_t reserved5[3];
  uint32_t MCC;
  // Loading the defaults leaves this field and AccLoopCount as they were, so neither means
  // anything before a run has written it.
  int32_t ActiveServiceOption;  // run state: what the tester reports for the call
  int32_t RadioConfigType3;
  int32_t RadioConfigType4;
  kav::cdma::FchTestData Fch;
  kav::cdma::SchTestChannel Sch[2];
  kav::cdma::SchPacketChannel PacketSch[2];
  uint8_t BSIP[4];
  uint8_t MSIP[4];
  int32_t AccInitialOffset;
  int32_t AccNominalOffset;
  int32_t AccProbeIncrement;
  int32_t AccProbesPerSequence;
  int32_t AccSequencesPerAttempt;
  int32_t AccLoopCount;  // run state: stairway readings still to take
  // With a value of 2 and the readings NAN, NAN, -20.5, the first NAN is skipped and the second
  // already takes entry 0 without a value.
  int32_t AccMaximumNanResults;
  int32_t AccNanCounts;  // run state: readings without a value still skipped, -1 after the first value
  uint8_t UserInputActive;        // flag
  uint8_t SkipPositioningDialog;  // flag
  uint8_t reserved6[6];
};
static_assert(sizeof(ConnectParams) == 488);
static_assert(offsetof(ConnectParams, RFLevel) == 32);
static_assert(offsetof(ConnectParams, FCHLevel) == 48);
static_assert(offsetof(ConnectParams, PilotLevel) == 80);
static_assert(offsetof(ConnectParams, OCNSActive) == 96);
static_assert(offsetof(ConnectParams, AWGNLevel) == 104);
static_assert(offsetof(ConnectParams, FrequencyOffset) == 120);
static_assert(offsetof(ConnectParams, MaximumTime) == 144);
static_assert(offsetof(ConnectParams, ProtocolRevision) == 160);
static_assert(offsetof(ConnectParams, AccessProbePowerLowerLimit) == 168);
static_assert(offsetof(ConnectParams, UseSubscriberId) == 200);
static_assert(offsetof(ConnectParams, SelectedTests) == 216);
static_assert(offsetof(ConnectParams, MCC) == 224);
static_assert(offsetof(ConnectParams, RadioConfigType3) == 232);
static_assert(offsetof(ConnectParams, Fch) == 240);
static_assert(offsetof(ConnectParams, Sch) == 280);
static_assert(offsetof(ConnectParams, Sch[1]) == 340);
static_assert(offsetof(ConnectParams, Sch[1].Data.ReverseMuxPdus) == 396);
static_assert(offsetof(ConnectParams, PacketSch) == 400);
static_assert(offsetof(ConnectParams, PacketSch[1]) == 420);
static_assert(offsetof(ConnectParams, BSIP) == 440);
static_assert(offsetof(ConnectParams, MSIP) == 444);
static_assert(offsetof(ConnectParams, AccInitialOffset) == 448);
static_assert(offsetof(ConnectParams, AccNanCounts) == 476);
static_assert(offsetof(ConnectParams, UserInputActive) == 480);

struct ConnectMeas {
  uint8_t CallTestPassed;    // flag
  // Besides 0 and 1 this can hold 0xFF, for a call that would have passed although the tester gave
  // no number for the service option. Comparing with 1 and testing for nonzero therefore differ.
  uint8_t CallTestExecuted;  // flag
  char SubscriberId[256];
  char SerialNumber[256];
  uint8_t reserved1[6];
  double PowerClass;  // dBm
  int32_t MSProtocolRevision;
  int32_t MobileCountryCode;
  uint32_t CallStartingTime;  // tick count
  uint8_t reserved2[4];
  double OCNSLevel;
  // The flag is needed because 0.0 is a level the tester can really report.
  uint8_t OCNSMeasured;  // flag
  uint8_t reserved3[7];
  double AccessProbePower;
  uint8_t AccessProbePowerPassed;
  uint8_t AccessProbePowerExecuted;
  uint8_t reserved4[6];
  double StandbyPower;
  uint8_t StandbyPowerPassed;
  uint8_t StandbyPowerExecuted;
  uint8_t reserved5[6];
  double AccessProbesStairway[kStairwayEntries];
  // A block from a longer run can keep valid entries past the current readings, so readers must
  // also stop at probes times sequences.
  uint8_t AccessProbesStairwayValid[kStairwayEntries];  // flags
  uint8_t AccessProbesStairwayExecuted;                 // flag
  char DialedNumber[40];
  // DialedNumber ends at offset 2937, and these seven bytes bring the size to 2944, a multiple of
  // 8.
  uint8_t reserved6[7];
};
static_assert(sizeof(ConnectMeas) == 2944);
static_assert(offsetof(ConnectMeas, SubscriberId) == 2);
static_assert(offsetof(ConnectMeas, SerialNumber) == 258);
static_assert(offsetof(ConnectMeas, PowerClass) == 520);
static_assert(offsetof(ConnectMeas, CallStartingTime) == 536);
static_assert(offsetof(ConnectMeas, OCNSLevel) == 544);
static_assert(offsetof(ConnectMeas, AccessProbePower) == 560);
static_assert(offsetof(ConnectMeas, StandbyPower) == 576);
static_assert(offsetof(ConnectMeas, AccessProbesStairway) == 592);
static_assert(offsetof(ConnectMeas, AccessProbesStairwayValid) == 2640);
static_assert(offsetof(ConnectMeas, AccessProbesStairwayExecuted) == 2896);
static_assert(offsetof(ConnectMeas, DialedNumber) == 2897);

}  // namespace c2kconnect
