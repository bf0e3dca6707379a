// The stored blocks of "CDMAone Call Setup" (parameters 120 bytes, measurements 568 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace cdmaconnect {

// Bits of "Selected Tests".
enum : uint32_t {
  // Bits combine, so 3 selects both powers. The configuration dialog rebuilds the word from its
  // two boxes, which drops other bits: 0xF0 with the second box ticked becomes 2.
  kStandbyPower = 0x01,
  kAccessProbePower = 0x02,
};

// Valid indexes run from 0 to count - 1. Network 8 or -1 stops the item at step 0, while a call
// mode or frame rate out of range sends no command and is reported as "---".
constexpr int kNetworkCount = 8;
constexpr int kCallModeCount = 5;
constexpr int kFrameRateCount = 4;

struct ConnectParams {
  int32_t NetworkIndex;
  int32_t CallModeIndex;  // 0, 1 test loopback; 2 to 4 voice loopback
  int32_t FrameRate;
  uint32_t CallDirection;  // 0 from the mobile, 1 from the tester
  uint32_t NID;
  uint32_t SID;
  uint32_t PNOffset;
  uint32_t FrameOffset;
  // Overwritten, like PNOffset, by the tester's read-back when a running connection is kept.
  uint32_t RFChannel;
  uint8_t reserved1[4];
  double RFLevel;  // dBm
  uint32_t TrafficChannel;
  uint8_t reserved2[4];
  double AttenuationIn;
  double AttenuationOut;
  double AccessProbePowerLowerLimit;
  double AccessProbePowerUpperLimit;
  double StandbyPowerLowerLimit;
  double StandbyPowerUpperLimit;
  uint32_t SelectedTests;
  // Limits the call wait as it stands, but the synchronisation wait lasts at least 300 s: with 2,
  // it goes on at 300000 ms and stops at 300001.
  uint32_t MaximumTime;  // s
  int32_t Connector;     // 0 RF1, 1 RF2
  uint8_t ESNConversion;            // flag
  uint8_t UserInputActive;          // flag
  // Step 0 sets it either way: 1 keeps the running connection, 0 sets up a new one.
  uint8_t AlreadyInSynchronization;  // flag, run state
  uint8_t reserved3;
};
static_assert(sizeof(ConnectParams) == 120);
static_assert(offsetof(ConnectParams, RFChannel) == 32);
static_assert(offsetof(ConnectParams, RFLevel) == 40);
static_assert(offsetof(ConnectParams, TrafficChannel) == 48);
static_assert(offsetof(ConnectParams, AttenuationIn) == 56);
static_assert(offsetof(ConnectParams, AccessProbePowerLowerLimit) == 72);
static_assert(offsetof(ConnectParams, StandbyPowerUpperLimit) == 96);
static_assert(offsetof(ConnectParams, SelectedTests) == 104);
static_assert(offsetof(ConnectParams, MaximumTime) == 108);
static_assert(offsetof(ConnectParams, Connector) == 112);
static_assert(offsetof(ConnectParams, ESNConversion) == 116);
static_assert(offsetof(ConnectParams, AlreadyInSynchronization) == 118);

struct ConnectMeas {
  double AccessProbePower;
  // Holds a verdict only when the Executed flag beside it is set.
  uint8_t AccessProbePowerPassed;
  uint8_t AccessProbePowerExecuted;
  uint8_t reserved1[6];
  double StandbyPower;
  uint8_t StandbyPowerPassed;
  uint8_t StandbyPowerExecuted;
  uint8_t CallTestPassed;
  uint8_t CallTestExecuted;
  // Eleven characters plus the terminator; longer types are cut.
  char SubscriberType[12];
  char SubscriberId[256];
  char SerialNumber[256];
  double PowerClass;  // dBm
  int32_t MSProtocolRevision;
  // Unsigned subtraction keeps the elapsed time right across the counter's wrap: from 4294966295
  // to 499 is 1500 ms.
  uint32_t CallStartingTime;  // tick count
};
static_assert(sizeof(ConnectMeas) == 568);
static_assert(offsetof(ConnectMeas, StandbyPower) == 16);
static_assert(offsetof(ConnectMeas, CallTestPassed) == 26);
static_assert(offsetof(ConnectMeas, SubscriberType) == 28);
static_assert(offsetof(ConnectMeas, SubscriberId) == 40);
static_assert(offsetof(ConnectMeas, SerialNumber) == 296);
static_assert(offsetof(ConnectMeas, PowerClass) == 552);
static_assert(offsetof(ConnectMeas, MSProtocolRevision) == 560);
static_assert(offsetof(ConnectMeas, CallStartingTime) == 564);

}  // namespace cdmaconnect
