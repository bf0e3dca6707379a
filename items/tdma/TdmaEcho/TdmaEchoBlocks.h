// The stored blocks of "TDMA IS136 Echotest": parameters 88 bytes, measurements 2 bytes, with their keys in file order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kav/ItemKit.h"

namespace tdmaecho {

struct EchoParams {
  uint32_t DTCHChannel;
  uint32_t DTCHMAC;
  double DTCHLevel;             // dBm
  int32_t DTCHSlotCombination;  // 0 slots 1&4, 1 slots 2&5, 2 slots 3&6
  uint8_t gap20[4];
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t Connector;      // 0 RF1, 1 RF2: read from the tester by every run
  char Description[40];
  uint8_t gap84[4];
};
static_assert(sizeof(EchoParams) == 88);
static_assert(offsetof(EchoParams, DTCHLevel) == 8);
static_assert(offsetof(EchoParams, DTCHSlotCombination) == 16);
static_assert(offsetof(EchoParams, AttenuationIn) == 24);
static_assert(offsetof(EchoParams, AttenuationOut) == 32);
static_assert(offsetof(EchoParams, Connector) == 40);
static_assert(offsetof(EchoParams, Description) == 44);

struct EchoMeas {
  uint8_t EchotestPassed;    // flag
  uint8_t EchotestExecuted;  // the state byte of the line
};
static_assert(sizeof(EchoMeas) == 2);

// The default description, string 2 of the item's table.
constexpr int kDefaultDescriptionId = 2;

using P = EchoParams;
inline constexpr kav::Field kParamFields[] = {
    KAV_FIELD(P, DTCHChannel, "DTCH Channel", 1),
    KAV_FIELD(P, DTCHLevel, "DTCH Level", -80.0),
    KAV_FIELD(P, DTCHMAC, "DTCH MAC", 6),
    KAV_FIELD(P, DTCHSlotCombination, "DTCH Slot Combination", 0),
    KAV_FIELD(P, AttenuationIn, "Attenuation In", 0.0),
    KAV_FIELD(P, AttenuationOut, "Attenuation Out", 0.0),
    KAV_FIELD(P, Connector, "Connector", 0).Keep(),
    KAV_TEXT(P, Description, "Description", nullptr).DefaultText(kDefaultDescriptionId),
};

using M = EchoMeas;
inline constexpr kav::Field kMeasFields[] = {
    KAV_FLAG(M, EchotestPassed, "Echotest Passed", false),
    KAV_FLAG(M, EchotestExecuted, "Echotest Executed", false),
};

}  // namespace tdmaecho
