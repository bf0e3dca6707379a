// The stored blocks of "Bluetooth Call Setup" (parameters 232 bytes, measurements 164 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btconnect {

// Fixes the byte layout in which the call's settings and results are stored. The item reads
// ConnectParams step by step and writes back only its run state, StartTime and CallPassed; the
// outcome and the device's identity go to ConnectMeas. Padding is spelled out as members and the
// assertions pin the offsets, so a changed field type or order fails to compile instead of
// misreading stored blocks.
struct ConnectParams {
  uint8_t InquirySelected;  // flag
  uint8_t pad0[3];
  int32_t Country;  // 0 Europe/USA, 1 France
  int32_t HopScheme;
  int32_t PacketType;
  int32_t Scenario;
  int32_t RepetitionMode;  // 0 R0, 1 R1, 2 R2
  uint8_t Default;         // flag
  uint8_t pad1[3];
  uint32_t ConnectionTimeout;
  char DeviceToPage[40];
  double AttenuationIn;
  uint32_t LengthTestSequence;
  uint32_t PagingTimeout;
  uint32_t RxFrequency;
  // Ends at 96, the next multiple of 8, where the following double must start; pad3 does the same
  // for TxLevel at 112.
  uint8_t pad2[4];
  double AttenuationOut;
  uint32_t TxFrequency;
  uint8_t pad3[4];
  double TxLevel;          // dBm
  uint8_t LoopbackDelay;   // flag
  uint8_t pad4[3];
  int32_t Connector;       // 0 RF1, 1 RF2, 2 RF4 in / RF3 out
  double MaximumLevel;     // dBm
  double MaximumTime;      // s
  char AddressOfDorn[40];
  uint32_t SupervisionTimeout;
  int32_t ConnectionMode;  // 0 test mode, 1 normal (paging)
  // Kept as a double although it holds a 32-bit tick count, which a double represents exactly.
  double StartTime;        // run state: tick count when paging started
  uint32_t RxSettlingTime; // ms
  int32_t TestCtrlOnPacketChange;
  int32_t SeqnBehaviour;   // 0 test mode, 1 normal
  // Starts at 212 and runs up to CallPassed at 225. A code of 13 characters leaves no room for a
  // terminating zero.
  char PinCode[13];
  uint8_t CallPassed;      // run state, flag
  // Rounds 226 up to 232, a multiple of 8, as the doubles require of the struct size.
  uint8_t pad5[6];
};
static_assert(sizeof(ConnectParams) == 232);
static_assert(offsetof(ConnectParams, Country) == 4);
static_assert(offsetof(ConnectParams, Default) == 24);
static_assert(offsetof(ConnectParams, ConnectionTimeout) == 28);
static_assert(offsetof(ConnectParams, DeviceToPage) == 32);
static_assert(offsetof(ConnectParams, AttenuationIn) == 72);
static_assert(offsetof(ConnectParams, PagingTimeout) == 84);
static_assert(offsetof(ConnectParams, AttenuationOut) == 96);
static_assert(offsetof(ConnectParams, TxFrequency) == 104);
static_assert(offsetof(ConnectParams, TxLevel) == 112);
static_assert(offsetof(ConnectParams, LoopbackDelay) == 120);
static_assert(offsetof(ConnectParams, Connector) == 124);
static_assert(offsetof(ConnectParams, MaximumLevel) == 128);
static_assert(offsetof(ConnectParams, MaximumTime) == 136);
static_assert(offsetof(ConnectParams, AddressOfDorn) == 144);
static_assert(offsetof(ConnectParams, SupervisionTimeout) == 184);
static_assert(offsetof(ConnectParams, ConnectionMode) == 188);
static_assert(offsetof(ConnectParams, StartTime) == 192);
static_assert(offsetof(ConnectParams, RxSettlingTime) == 200);
static_assert(offsetof(ConnectParams, TestCtrlOnPacketChange) == 204);
static_assert(offsetof(ConnectParams, SeqnBehaviour) == 208);
static_assert(offsetof(ConnectParams, PinCode) == 212);
static_assert(offsetof(ConnectParams, CallPassed) == 225);

// The largest alignment here is that of int32_t, so pad0 moves LmpVersion from 42 to 44 and pad1
// rounds 162 up to 164.
struct ConnectMeas {
  uint8_t CallPassed;    // flag
  uint8_t CallExecuted;  // state byte of the report line, a bool in the files
  char DeviceName[40];
  uint8_t pad0[2];
  int32_t LmpVersion;
  int32_t CompanyId;
  char DeviceVersion[40];
  char BdAddress[40];
  char Lap[10];
  char Nap[10];
  char Uap[10];
  uint8_t pad1[2];
};
static_assert(sizeof(ConnectMeas) == 164);
static_assert(offsetof(ConnectMeas, DeviceName) == 2);
static_assert(offsetof(ConnectMeas, LmpVersion) == 44);
static_assert(offsetof(ConnectMeas, CompanyId) == 48);
static_assert(offsetof(ConnectMeas, DeviceVersion) == 52);
static_assert(offsetof(ConnectMeas, BdAddress) == 92);
static_assert(offsetof(ConnectMeas, Lap) == 132);
static_assert(offsetof(ConnectMeas, Nap) == 142);
static_assert(offsetof(ConnectMeas, Uap) == 152);

}  // namespace btconnect
