// The GPIB_ entry points of an access library, the sixteen and the optional answer wait, with the status-word bits.
#pragma once
#include <cstdint>

// Status word bits the callers test. GpibRqs: the device has a message for the controller.
enum : int { GpibErr = 0x8000, GpibTimo = 0x4000, GpibEnd = 0x2000, GpibRqs = 0x0800 };

// The trailing `interfaceName` of SendIFC, SetRWLS and ibdev is the setting
// "SICL Interface Name"; the standard access library ignores it.
extern "C" {
using GPIB_SendIFC_Fn = int (*)(int board, const char* interfaceName);
using GPIB_SetRWLS_Fn = int (*)(int board, const uint16_t* addressList, const char* interfaceName);
using GPIB_ibdev_Fn = int (*)(int board, int primary, int secondary, int timeoutSeconds, int eot, int eos,
                              const char* interfaceName);
using GPIB_ThreadIbsta_Fn = int (*)();
using GPIB_ThreadIberr_Fn = int (*)();
using GPIB_ThreadIbcntl_Fn = int32_t (*)();
using GPIB_ibconfig_Fn = int (*)(int descriptor, int option, int value);
using GPIB_ibonl_Fn = int (*)(int descriptor, int value);
using GPIB_ibrsp_Fn = int (*)(int descriptor, char* statusByte);
using GPIB_ibrd_Fn = int (*)(int descriptor, void* buffer, int32_t count);
using GPIB_ibwrt_Fn = int (*)(int descriptor, const void* buffer, int32_t count);
using GPIB_ibask_Fn = int (*)(int descriptor, int option, int* value);
using GPIB_FindLstn_Fn = int (*)(int board, const uint16_t* tryList, uint16_t* resultList, int capacity);
using GPIB_ibsta_Fn = int (*)();
using GPIB_ibcntl_Fn = int32_t (*)();
using GPIB_ibln_Fn = int (*)(int descriptor, int primary, int secondary, int16_t* listening);

// The optional answer wait (kav/GpibAccess.h).
using GPIB_WaitMessage_Fn = int (*)(int descriptor, int32_t timeoutMs);
using GPIB_AbortWait_Fn = int (*)(int descriptor);
}

namespace kav {

// The entry-point table of the bound library, in resolution order.
struct GpibFunctions {
  GPIB_SendIFC_Fn SendIFC = nullptr;
  GPIB_SetRWLS_Fn SetRWLS = nullptr;
  GPIB_ibdev_Fn ibdev = nullptr;
  GPIB_ThreadIbsta_Fn ThreadIbsta = nullptr;
  GPIB_ThreadIberr_Fn ThreadIberr = nullptr;
  GPIB_ThreadIbcntl_Fn ThreadIbcntl = nullptr;
  GPIB_ibconfig_Fn ibconfig = nullptr;
  GPIB_ibonl_Fn ibonl = nullptr;
  GPIB_ibrsp_Fn ibrsp = nullptr;
  GPIB_ibrd_Fn ibrd = nullptr;
  GPIB_ibwrt_Fn ibwrt = nullptr;
  GPIB_ibask_Fn ibask = nullptr;
  GPIB_FindLstn_Fn FindLstn = nullptr;
  GPIB_ibsta_Fn ibsta = nullptr;
  GPIB_ibcntl_Fn ibcntl = nullptr;
  GPIB_ibln_Fn ibln = nullptr;
  // Optional (kGpibWaitEntryNames): without them the devices are serial-polled with pauses.
  GPIB_WaitMessage_Fn WaitMessage = nullptr;
  GPIB_AbortWait_Fn AbortWait = nullptr;
};

// The names in the order they are resolved.
constexpr const char* kGpibEntryNames[16] = {
    "GPIB_SendIFC", "GPIB_SetRWLS", "GPIB_ibdev", "GPIB_ThreadIbsta", "GPIB_ThreadIberr", "GPIB_ThreadIbcntl",
    "GPIB_ibconfig", "GPIB_ibonl", "GPIB_ibrsp", "GPIB_ibrd", "GPIB_ibwrt", "GPIB_ibask",
    "GPIB_FindLstn", "GPIB_ibsta", "GPIB_ibcntl", "GPIB_ibln"};

// The optional entry points: the binding does not fail without them.
constexpr const char* kGpibWaitEntryNames[2] = {"GPIB_WaitMessage", "GPIB_AbortWait"};

}  // namespace kav
