// The stored blocks of "GPRS Call Change" (parameters 208 bytes, measurements 24 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gprsreconfig {

struct ChangeParams {
  uint8_t EnableDownlink[8];  // flags
  uint8_t EnableUplink[8];
  double DownlinkLevel[8];  // dB relative to the reference level
  uint32_t Tch;
  uint32_t TimeSlot;
  uint32_t GammaUplink[8];
  double ReferenceLevel;
  char Description[40];
  int32_t Network;
  uint8_t reserved1[4];
  double MaximumTime;  // s
  int32_t CodingScheme;
  uint8_t HandoverFlag;  // flag, run state: a handover was started in this run
  uint8_t reserved2[3];
  double CallStartTime;  // run state: tick count when the handover was started
  uint8_t BCCHMode;       // flag, run state: the control-channel mode is not "BATC"
  uint8_t Autoranging;    // flag, run state: the level mode of the group in use was "AUT"
  uint8_t reserved3[6];
};
static_assert(sizeof(ChangeParams) == 208);
static_assert(offsetof(ChangeParams, EnableUplink) == 8);
static_assert(offsetof(ChangeParams, DownlinkLevel) == 16);
static_assert(offsetof(ChangeParams, Tch) == 80);
static_assert(offsetof(ChangeParams, TimeSlot) == 84);
static_assert(offsetof(ChangeParams, GammaUplink) == 88);
static_assert(offsetof(ChangeParams, ReferenceLevel) == 120);
static_assert(offsetof(ChangeParams, Description) == 128);
static_assert(offsetof(ChangeParams, Network) == 168);
static_assert(offsetof(ChangeParams, MaximumTime) == 176);
static_assert(offsetof(ChangeParams, CodingScheme) == 184);
static_assert(offsetof(ChangeParams, HandoverFlag) == 188);
static_assert(offsetof(ChangeParams, CallStartTime) == 192);
static_assert(offsetof(ChangeParams, BCCHMode) == 200);
static_assert(offsetof(ChangeParams, Autoranging) == 201);

struct ChangeMeas {
  uint8_t HandoverPassed;  // flag
  uint8_t HandoverExecuted;  // the state byte of the report line
  uint8_t reserved[6];
  double ReportTimer1;  // stored and loaded, never written
  double ReportTimer2;
};
static_assert(sizeof(ChangeMeas) == 24);
static_assert(offsetof(ChangeMeas, HandoverExecuted) == 1);
static_assert(offsetof(ChangeMeas, ReportTimer1) == 8);
static_assert(offsetof(ChangeMeas, ReportTimer2) == 16);

}  // namespace gprsreconfig
