// The entry points GpibAccess.so exports (the sixteen and the answer wait), with the types of kav/GpibApi.h.
#pragma once
#include <cstdint>
#include "kav/GpibApi.h"

#define KAV_GPIB_EXPORT __attribute__((visibility("default")))

// The program binds these by name (kav::kGpibEntryNames); this header only keeps the
// definitions honest. Each forwards to the driver function of the same name without
// the prefix; the trailing interfaceName is accepted and ignored.
extern "C" {
KAV_GPIB_EXPORT int GPIB_SendIFC(int board, const char* interfaceName);
KAV_GPIB_EXPORT int GPIB_SetRWLS(int board, const uint16_t* addressList, const char* interfaceName);
KAV_GPIB_EXPORT int GPIB_ibdev(int board, int primary, int secondary, int timeoutSeconds, int eot, int eos,
                               const char* interfaceName);
KAV_GPIB_EXPORT int GPIB_ThreadIbsta();
KAV_GPIB_EXPORT int GPIB_ThreadIberr();
KAV_GPIB_EXPORT int32_t GPIB_ThreadIbcntl();
KAV_GPIB_EXPORT int GPIB_ibconfig(int descriptor, int option, int value);
KAV_GPIB_EXPORT int GPIB_ibonl(int descriptor, int value);
KAV_GPIB_EXPORT int GPIB_ibrsp(int descriptor, char* statusByte);
KAV_GPIB_EXPORT int GPIB_ibrd(int descriptor, void* buffer, int32_t count);
KAV_GPIB_EXPORT int GPIB_ibwrt(int descriptor, const void* buffer, int32_t count);
KAV_GPIB_EXPORT int GPIB_ibask(int descriptor, int option, int* value);
KAV_GPIB_EXPORT int GPIB_FindLstn(int board, const uint16_t* tryList, uint16_t* resultList, int capacity);
KAV_GPIB_EXPORT int GPIB_ibsta();
KAV_GPIB_EXPORT int32_t GPIB_ibcntl();
KAV_GPIB_EXPORT int GPIB_ibln(int descriptor, int primary, int secondary, int16_t* listening);

// The answer wait, for a caller that would otherwise serial-poll for bit 0x10: blocks until
// the device has a message (status GpibRqs), `timeoutMs` passed (GpibTimo, no error) or
// GPIB_AbortWait was called for the descriptor from any thread (GpibErr, error 6). An abort
// while no wait is blocked ends the next wait on that descriptor, so none is lost. A driver
// that cannot wait fails the call (GpibErr); the caller then polls.
KAV_GPIB_EXPORT int GPIB_WaitMessage(int descriptor, int32_t timeoutMs);
KAV_GPIB_EXPORT int GPIB_AbortWait(int descriptor);
}
