// The stored blocks of "Bluetooth SubMode" (parameters 96 bytes, measurements 8 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btmodeswitch {

// Sub-modes: "Submode", "Detected Submode" and the dialog's list index.
enum Submode : int32_t { kTest = 0, kAudio = 1, kSniff = 2, kHold = 3, kPark = 4, kNormal = 5 };

struct ModeParams {
  int32_t Submode;
  char Description[40];
  uint32_t HoldSlots;       // one slot is 625 µs
  double ParkSniffTime;     // s; lowered during the run to the supervision time-out
  int32_t AirCoding;        // 0 CVSD, 1 µ-law, 2 A-law
  int32_t BitStream;        // 0 analog in/out, 1 echo
  int32_t PacketType;       // 0 HV1, 1 HV2, 2 HV3
  int32_t AudioSetting;     // 0 uplink, 1 downlink, 2 crosstalk
  int32_t SubmodeStatus;    // run state: 0 the connection was in audio, 1 in test mode
  uint8_t pad0[4];
  double CallStartTime;     // run state: tick count of the last sub-mode command
  int32_t DetectedSubmode;  // run state: the sub-mode found at the start
  uint8_t pad1[4];
};
static_assert(sizeof(ModeParams) == 96);
static_assert(offsetof(ModeParams, Description) == 4);
static_assert(offsetof(ModeParams, HoldSlots) == 44);
static_assert(offsetof(ModeParams, ParkSniffTime) == 48);
static_assert(offsetof(ModeParams, AirCoding) == 56);
static_assert(offsetof(ModeParams, AudioSetting) == 68);
static_assert(offsetof(ModeParams, SubmodeStatus) == 72);
static_assert(offsetof(ModeParams, CallStartTime) == 80);
static_assert(offsetof(ModeParams, DetectedSubmode) == 88);

struct ModeMeas {
  uint32_t Timeout;         // link supervision time-out read from the tester, slots
  uint8_t SubmodePassed;    // flag
  uint8_t SubmodeExecuted;  // state byte of the report line, a bool in the files
  uint8_t pad[2];
};
static_assert(sizeof(ModeMeas) == 8);
static_assert(offsetof(ModeMeas, SubmodePassed) == 4);
static_assert(offsetof(ModeMeas, SubmodeExecuted) == 5);

}  // namespace btmodeswitch
