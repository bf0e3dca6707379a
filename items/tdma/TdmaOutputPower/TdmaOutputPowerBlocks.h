// The stored blocks of "TDMA IS136 MAC Power Test": parameters 272 bytes, measurements 176 bytes (one record per MAC level), with their keys in file order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kav/ItemKit.h"

namespace tdmaoutputpower {

constexpr int kLevels = 11;

struct PowerParams {
  uint32_t DTCHChannel;
  uint8_t gap4[4];
  double DTCHLevel;             // dBm
  int32_t DTCHSlotCombination;  // 0 slots 1&4, 1 slots 2&5, 2 slots 3&6
  uint8_t gap20[4];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  char Description[40];
  // Lower, upper per MAC level; MAC2 alone holds its upper limit first (see LowerAt/UpperAt).
  double Limits[2 * kLevels];  // dBm
  uint32_t SelectedTests;      // bit n: MAC n is measured
  int32_t Connector;           // 0 RF1, 1 RF2: read from the tester by every run
  uint32_t Averaging;          // bursts
  uint32_t Delay;              // ms after a MAC change
};
static_assert(sizeof(PowerParams) == 272);
static_assert(offsetof(PowerParams, DTCHLevel) == 8);
static_assert(offsetof(PowerParams, DTCHSlotCombination) == 16);
static_assert(offsetof(PowerParams, AttenuationIn) == 24);
static_assert(offsetof(PowerParams, Description) == 40);
static_assert(offsetof(PowerParams, Limits) == 80);
static_assert(offsetof(PowerParams, SelectedTests) == 256);
static_assert(offsetof(PowerParams, Connector) == 260);
static_assert(offsetof(PowerParams, Averaging) == 264);
static_assert(offsetof(PowerParams, Delay) == 268);

// The index in Limits of a level's lower and upper limit.
constexpr int LowerAt(int level) { return level == 2 ? 5 : 2 * level; }
constexpr int UpperAt(int level) { return level == 2 ? 4 : 2 * level + 1; }

struct PowerRecord {
  double Value;       // dBm
  uint8_t Passed;     // flag
  uint8_t Executed;   // the state byte of the level's line
  uint8_t gap[6];
};
struct PowerMeas {
  PowerRecord Mac[kLevels];
};
static_assert(sizeof(PowerRecord) == 16);
static_assert(sizeof(PowerMeas) == 176);

// The default description, string 1 of the item's table.
constexpr int kDefaultDescriptionId = 1;

using P = PowerParams;
#define TDMA_LIMITS(n, lowerKey, lower, upper)                       \
  KAV_ELEMENT(P, Limits, LowerAt(n), lowerKey, lower),               \
      KAV_ELEMENT(P, Limits, UpperAt(n), "MAC" #n " Upper Limit", upper)
inline constexpr kav::Field kParamFields[] = {
    KAV_LONG(P, DTCHChannel, "DTCH Channel", 1),
    KAV_FIELD(P, DTCHLevel, "DTCH Level", -80.0),
    KAV_FIELD(P, DTCHSlotCombination, "DTCH Slot Combination", 0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(kDefaultDescriptionId),
    TDMA_LIMITS(0, "MAC0 Lower Limit", 24.0, 30.0),
    TDMA_LIMITS(1, "MAC1 Lower Limits", 24.0, 30.0),
    TDMA_LIMITS(2, "MAC2 Lower Limits", 24.0, 30.0),
    TDMA_LIMITS(3, "MAC3 Lower Limits", 20.0, 26.0),
    TDMA_LIMITS(4, "MAC4 Lower Limits", 16.0, 22.0),
    TDMA_LIMITS(5, "MAC5 Lower Limits", 12.0, 18.0),
    TDMA_LIMITS(6, "MAC6 Lower Limits", 8.0, 14.0),
    TDMA_LIMITS(7, "MAC7 Lower Limits", 4.0, 10.0),
    TDMA_LIMITS(8, "MAC8 Lower Limits", -3.0, 5.0),
    TDMA_LIMITS(9, "MAC9 Lower Limits", -8.0, 0.0),
    TDMA_LIMITS(10, "MAC10 Lower Limits", -13.0, -5.0),
    KAV_LONG(P, SelectedTests, "Selected Tests", 0x7FC),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_LONG(P, Averaging, "Averaging", 1),
    KAV_LONG(P, Delay, "Delay", 0),
};
#undef TDMA_LIMITS

using M = PowerMeas;
#define TDMA_RECORD(n)                                          \
  KAV_FIELD(M, Mac[n].Value, "MAC" #n, 0.0),                    \
      KAV_FLAG(M, Mac[n].Passed, "MAC" #n " Passed", false),    \
      KAV_FLAG(M, Mac[n].Executed, "MAC" #n " Executed", false)
inline constexpr kav::Field kMeasFields[] = {
    TDMA_RECORD(0), TDMA_RECORD(1), TDMA_RECORD(2), TDMA_RECORD(3), TDMA_RECORD(4),  TDMA_RECORD(5),
    TDMA_RECORD(6), TDMA_RECORD(7), TDMA_RECORD(8), TDMA_RECORD(9), TDMA_RECORD(10),
};
#undef TDMA_RECORD

}  // namespace tdmaoutputpower
