// The C API of a Linux GPIB driver library as GpibAccess binds it by name, with the driver's codes.
#pragma once

// Only the functions GpibAccess forwards to are declared; a site's real driver of
// the common Linux GPIB API offers them under the same names and types, and our
// stand-in KavGpibDriver implements them. The declarations give the types for
// binding by name (decltype(&::ibdev)); nothing links against them directly.
extern "C" {

using Addr4882_t = unsigned short;

int ibdev(int boardIndex, int pad, int sad, int timeout, int sendEoi, int eos);
int ibwrt(int ud, const void* data, long numBytes);
int ibrd(int ud, void* buffer, long numBytes);
int ibrsp(int ud, char* pollByte);
int ibonl(int ud, int online);
int ibconfig(int ud, int option, int setting);
int ibask(int ud, int option, int* result);
int ibln(int ud, int pad, int sad, short* foundListener);
void SendIFC(int boardDesc);
void SetRWLS(int boardDesc, const Addr4882_t addressList[]);
void FindLstn(int boardDesc, const Addr4882_t padList[], Addr4882_t resultList[], int maxNumResults);
int ThreadIbsta(void);
int ThreadIberr(void);
int ThreadIbcnt(void);
long ThreadIbcntl(void);

// Not of the common API: the answer wait that GPIB_WaitMessage and GPIB_AbortWait forward
// to (kav/GpibAccess.h). Our stand-in offers it; with a driver that lacks it the program polls.
int WaitMessage(int ud, int timeoutMs);
int AbortWait(int ud);
}

namespace kav::gpib {

// Status word bits.
enum : int {
  kCmpl = 0x0100,
  kRqs = 0x0800,
  kEnd = 0x2000,
  kTimo = 0x4000,
  kErr = 0x8000,
};

// Error codes (the value of iberr after a call with kErr).
enum : int {
  kEdvr = 0,   // a system call failed; the count holds errno
  kEcic = 1,
  kEnol = 2,   // no listener at the address
  kEadr = 3,
  kEarg = 4,   // an argument was invalid
  kEsac = 5,
  kEabo = 6,   // i/o aborted, e.g. by a time-out
  kEneb = 7,   // no such board
  kEcap = 11,  // the board or driver cannot do this
  kEtab = 20,  // a result table was too small
};

// Options of ibconfig and ibask.
enum : int {
  kOptPad = 0x1,
  kOptSad = 0x2,
  kOptTmo = 0x3,
  kOptEot = 0x4,
  kOptEosRd = 0xc,
  kOptEosWrt = 0xd,
  kOptEosCmp = 0xe,
  kOptEosChar = 0xf,
  kOptSendLlo = 0x17,
};

// Bits of the eos argument above the end-of-string character.
enum : int { kEosReos = 0x400, kEosXeos = 0x800, kEosBin = 0x1000 };

// Address conventions: secondary addresses 0 to 30 travel as 0x60 to 0x7e, 0 means
// none; a 16-bit address is pad + 256 * sad; lists end with kNoAddr.
constexpr int kNoSad = 0;
constexpr int kAllSad = -1;
constexpr int kFirstSad = 0x60;
constexpr int kLastSad = 0x7e;
constexpr unsigned short kNoAddr = 0xffff;

// Time-out codes: 0 none, then 10 us to 1000 s in steps of 1-3-10.
constexpr int kTimeoutCodeCount = 18;
constexpr int kT1s = 11;
constexpr int kT1000s = 17;

// The serial-poll bit that says a message is available.
constexpr char kMav = 0x10;

}  // namespace kav::gpib
