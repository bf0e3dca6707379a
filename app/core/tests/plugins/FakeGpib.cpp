// A stand-in GPIB access library for the binding tests: the sixteen entry points, answering fixed values.
//   FAKE_WITHOUT_IBLN  leaves out GPIB_ibln, so that the binding fails at the last name
//   FAKE_WITH_WAIT     adds the optional answer wait, GPIB_WaitMessage and GPIB_AbortWait
//   FAKE_WAIT_ONLY     adds GPIB_WaitMessage without its abort
#include <cstdint>

#define FAKE_GPIB_API extern "C" __attribute__((visibility("default")))

FAKE_GPIB_API int GPIB_SendIFC(int, const char*) { return 0x100; }
FAKE_GPIB_API int GPIB_SetRWLS(int, const uint16_t*, const char*) { return 0x100; }
FAKE_GPIB_API int GPIB_ibdev(int, int primary, int, int, int, int, const char*) { return primary; }
FAKE_GPIB_API int GPIB_ThreadIbsta() { return 0x100; }
FAKE_GPIB_API int GPIB_ThreadIberr() { return 0; }
FAKE_GPIB_API int32_t GPIB_ThreadIbcntl() { return 0; }
FAKE_GPIB_API int GPIB_ibconfig(int, int, int) { return 0x100; }
FAKE_GPIB_API int GPIB_ibonl(int, int) { return 0x100; }
FAKE_GPIB_API int GPIB_ibrsp(int, char* statusByte) {
  if (statusByte != nullptr) *statusByte = 0;
  return 0x100;
}
FAKE_GPIB_API int GPIB_ibrd(int, void*, int32_t) { return 0x100; }
FAKE_GPIB_API int GPIB_ibwrt(int, const void*, int32_t) { return 0x100; }
FAKE_GPIB_API int GPIB_ibask(int, int, int* value) {
  if (value != nullptr) *value = 0;
  return 0x100;
}
FAKE_GPIB_API int GPIB_FindLstn(int, const uint16_t*, uint16_t*, int) { return 0x100; }
FAKE_GPIB_API int GPIB_ibsta() { return 0x100; }
FAKE_GPIB_API int32_t GPIB_ibcntl() { return 0; }
#ifndef FAKE_WITHOUT_IBLN
FAKE_GPIB_API int GPIB_ibln(int, int, int, int16_t* listening) {
  if (listening != nullptr) *listening = 1;
  return 0x100;
}
#endif
#if defined(FAKE_WITH_WAIT) || defined(FAKE_WAIT_ONLY)
FAKE_GPIB_API int GPIB_WaitMessage(int, int32_t) { return 0x800; }
#endif
#ifdef FAKE_WITH_WAIT
FAKE_GPIB_API int GPIB_AbortWait(int) { return 0x100; }
#endif
