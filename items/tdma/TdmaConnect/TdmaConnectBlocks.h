// The stored blocks of "TDMA IS136 Call Setup": parameters 104 bytes, measurements 544 bytes, with their keys in file order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kav/ItemKit.h"

namespace tdmaconnect {

struct ConnectParams {
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t CoderType;      // 0 VCELP, 1 ACELP, 2 the phone's choice; edited and stored only
  int32_t NetworkIndex;   // 0 800 MHz cellular, 1 1900 MHz PCS
  uint32_t DCCHChannel;
  uint8_t gap28[4];
  double DCCHLevel;  // dBm
  uint32_t DCCHMAC;
  uint32_t DTCHChannel;
  double DTCHLevel;  // dBm
  uint32_t DTCHMAC;
  int32_t DTCHSlotCombination;  // 0 slots 1&4, 1 slots 2&5, 2 slots 3&6
  uint32_t MaximumTime;         // s for the call to be established
  uint32_t SID;
  uint32_t SOC;
  uint8_t SOCActive;  // flag
  uint8_t gap77[3];
  uint32_t ColorCodeSATDVCC;
  uint32_t CallDirection;  // 0 from the phone, 1 from the tester
  uint32_t PeriodicForcedRegistrationInterval;  // s
  uint8_t PeriodicForcedRegistrationActive;     // flag
  uint8_t gap93[3];
  int32_t Connector;  // 0 RF1, 1 RF2
  uint8_t Autoranging;    // flag
  uint8_t ESNConversion;  // flag
  uint8_t gap102[2];
};
static_assert(sizeof(ConnectParams) == 104);
static_assert(offsetof(ConnectParams, CoderType) == 16);
static_assert(offsetof(ConnectParams, DCCHChannel) == 24);
static_assert(offsetof(ConnectParams, DCCHLevel) == 32);
static_assert(offsetof(ConnectParams, DTCHLevel) == 48);
static_assert(offsetof(ConnectParams, DTCHSlotCombination) == 60);
static_assert(offsetof(ConnectParams, SOCActive) == 76);
static_assert(offsetof(ConnectParams, ColorCodeSATDVCC) == 80);
static_assert(offsetof(ConnectParams, PeriodicForcedRegistrationActive) == 92);
static_assert(offsetof(ConnectParams, Connector) == 96);
static_assert(offsetof(ConnectParams, Autoranging) == 100);
static_assert(offsetof(ConnectParams, ESNConversion) == 101);

struct ConnectMeas {
  int32_t CoderType;  // 1 ACELP, 0 VCELP, -1 another answer or no call
  uint8_t CallTestPassed;    // flag
  uint8_t CallTestExecuted;  // the state byte of the call line
  char SubscriberType[12];
  char SubscriberId[256];
  char SerialNumber[256];
  uint8_t gap530[2];
  int32_t PowerClass;
  int32_t ProtocolVersion;    // 0 to 8
  uint32_t CallStartingTime;  // tick count (ms) when the call was requested
};
static_assert(sizeof(ConnectMeas) == 544);
static_assert(offsetof(ConnectMeas, CallTestExecuted) == 5);
static_assert(offsetof(ConnectMeas, SubscriberType) == 6);
static_assert(offsetof(ConnectMeas, SubscriberId) == 18);
static_assert(offsetof(ConnectMeas, SerialNumber) == 274);
static_assert(offsetof(ConnectMeas, PowerClass) == 532);
static_assert(offsetof(ConnectMeas, ProtocolVersion) == 536);
static_assert(offsetof(ConnectMeas, CallStartingTime) == 540);

using P = ConnectParams;
inline constexpr kav::Field kParamFields[] = {
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, CoderType, "Coder Type", 1),
    KAV_FIELD(P, NetworkIndex, "Network Index", 0),
    KAV_FIELD(P, DCCHChannel, "DCCH Channel", 716),
    KAV_FIELD(P, DCCHLevel, "DCCH Level", -80.0),
    KAV_FIELD(P, DCCHMAC, "DCCH MAC", 6),
    KAV_FIELD(P, DTCHChannel, "DTCH Channel", 1),
    KAV_FIELD(P, DTCHLevel, "DTCH Level", -80.0),
    KAV_FIELD(P, DTCHMAC, "DTCH MAC", 6),
    KAV_FIELD(P, DTCHSlotCombination, "DTCH Slot Combination", 0),
    KAV_FIELD(P, MaximumTime, "Maximum Time", 20),
    KAV_FIELD(P, SID, "SID", 4),
    KAV_FIELD(P, SOC, "SOC", 0),
    KAV_FLAG(P, SOCActive, "SOC Active", false),
    KAV_FIELD(P, ColorCodeSATDVCC, "Color Code SAT DVCC", 255),
    KAV_FIELD(P, CallDirection, "Call Direction", 1),
    KAV_FIELD(P, PeriodicForcedRegistrationInterval, "Periodic Forced Registration Interval", 4),
    KAV_FLAG(P, PeriodicForcedRegistrationActive, "Periodic Forced Registration Active", true),
    KAV_FIELD(P, Connector, "Connector", 1),
    KAV_FLAG(P, Autoranging, "Autoranging", true),
    KAV_FLAG(P, ESNConversion, "ESN Conversion", false),
};

using M = ConnectMeas;
inline constexpr kav::Field kMeasFields[] = {
    KAV_FIELD(M, CoderType, "Coder Type", 0),
    KAV_FLAG(M, CallTestPassed, "Call Test Passed", false),
    KAV_FLAG(M, CallTestExecuted, "Call Test Executed", false),
    KAV_TEXT(M, SubscriberType, "Subscriber Type", nullptr),
    KAV_TEXT(M, SubscriberId, "Subscriber Id", nullptr),
    KAV_TEXT(M, SerialNumber, "Serial Number", nullptr),
    KAV_FIELD(M, PowerClass, "Power Class", 0),
    KAV_FIELD(M, ProtocolVersion, "Protocol Version", 0),
    KAV_FIELD(M, CallStartingTime, "Call Starting Time", 0),
};

}  // namespace tdmaconnect
