// The stored blocks of "HSDPA CDP versus Time": the 200-byte parameter block and the result block, a 480-byte head followed by one 470-point array per selected trace.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hsdpacdptrace {

// Bits of SelectedTests besides the trace bits (see TraceBit).
constexpr uint32_t CodePowerSummary = 0x1;
constexpr uint32_t GainFactorSummary = 0x2;
constexpr uint32_t SkipChannelSetup = 0x80000;

constexpr int kTraces = 17;
constexpr int kTracePoints = 470;
// Trace 0 (UE power) is bit 18, traces 1 to 16 bits 2 to 17.
constexpr uint32_t TraceBit(int t) { return t == 0 ? 0x40000u : 1u << (t + 1); }

struct CdpTraceParams {
  uint32_t DownlinkChannel;
  uint8_t reserved4[4];
  double AichLevel, DpdchLevel, PccpchLevel, CpichLevel, PschLevel, PichLevel, SccpchLevel, SschLevel;
  double RfLevel;
  double DpcchDpdchOffset;
  int32_t Connector;
  uint8_t reserved92[4];
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  uint32_t SelectedTests;
  uint8_t reserved156[4];
  double UeTargetLevel;
  uint8_t NoTargetPowerSelected;
  uint8_t reserved169[7];
  double HsScch1Level;
  double HsPdschLevel;
  int32_t OperatingBandIndex;
  uint8_t reserved196[4];
};
static_assert(sizeof(CdpTraceParams) == 200);
static_assert(offsetof(CdpTraceParams, RfLevel) == 72);
static_assert(offsetof(CdpTraceParams, Connector) == 88);
static_assert(offsetof(CdpTraceParams, Description) == 112);
static_assert(offsetof(CdpTraceParams, SelectedTests) == 152);
static_assert(offsetof(CdpTraceParams, UeTargetLevel) == 160);
static_assert(offsetof(CdpTraceParams, NoTargetPowerSelected) == 168);
static_assert(offsetof(CdpTraceParams, HsScch1Level) == 176);
static_assert(offsetof(CdpTraceParams, OperatingBandIndex) == 192);

// One trace's summary; the last entry's padding is cut short by the trace slots, so it lies in the head itself.
struct SummaryEntry {
  double Max;
  double Min;
  uint8_t State;
  uint8_t reserved17[7];
};
static_assert(sizeof(SummaryEntry) == 24);

struct CdpTraceMeas {
  uint8_t CdpExecuted;
  uint8_t reserved1[7];
  SummaryEntry Summary[kTraces - 1];
  double LastMax;
  double LastMin;
  uint8_t LastState;
  uint8_t reserved409[3];
  // Held the trace arrays' addresses in memory; stored 0, the arrays' places follow from the selection.
  uint32_t TraceSlot[kTraces];
};
static_assert(sizeof(CdpTraceMeas) == 480);
static_assert(offsetof(CdpTraceMeas, Summary) == 8);
static_assert(offsetof(CdpTraceMeas, LastMax) == 392);
static_assert(offsetof(CdpTraceMeas, LastState) == 408);
static_assert(offsetof(CdpTraceMeas, TraceSlot) == 412);

constexpr size_t kTraceBytes = kTracePoints * sizeof(double);

// Where trace t's array starts in the block, or 0 when the trace is not selected.
constexpr size_t TraceAt(uint32_t selectedTests, int t) {
  if (t < 0 || t >= kTraces || !(selectedTests & TraceBit(t))) return 0;
  size_t at = sizeof(CdpTraceMeas);
  for (int j = 0; j < t; ++j)
    if (selectedTests & TraceBit(j)) at += kTraceBytes;
  return at;
}
constexpr size_t MeasSize(uint32_t selectedTests) {
  size_t size = sizeof(CdpTraceMeas);
  for (int t = 0; t < kTraces; ++t)
    if (selectedTests & TraceBit(t)) size += kTraceBytes;
  return size;
}
static_assert(MeasSize(0xE0E0F) == 26800 && MeasSize(0) == 480 && TraceAt(0x4, 1) == 480);

// The result block of the defaults (seven traces), as the library declares it.
struct CdpTraceDefaultMeas {
  CdpTraceMeas head;
  double traces[7][kTracePoints];
};
static_assert(sizeof(CdpTraceDefaultMeas) == MeasSize(0xE0E0F));

}  // namespace hsdpacdptrace
