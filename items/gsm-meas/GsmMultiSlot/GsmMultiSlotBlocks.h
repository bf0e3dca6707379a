// The stored blocks of "GSM Multi Slot Test" (parameters 128 bytes, measurements 360 bytes and the trace behind them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace multislot {

// Slots the tester measures at most, and the first and last the dialog offers.
constexpr uint32_t kSlots = 4;

struct MultiSlotParams {
  uint8_t AveragePowerSelected;   // flag
  uint8_t GraphicsSelected;       // flag: the trace is fetched, kept and drawn
  uint8_t PeakPowerSelected;      // flag
  uint8_t PowerTemplateSelected;  // flag
  uint8_t TimingErrorSelected;    // flag: reported (judged by TimingErrorUpperLimit)
  uint8_t reserved5[3];
  uint32_t NumberOfBursts;
  char Description[40];
  uint8_t reserved52[4];
  double GuardLevel;      // dB
  double AttenuationOut;  // dB
  double AttenuationIn;   // dB
  double PowerLowerLimit;  // dBm
  double PowerUpperLimit;  // dBm
  uint32_t NumberOfSlots;  // 1 to 4
  uint8_t reserved100[4];
  double TimingErrorUpperLimit;  // bit periods; 0 judges no timing error
  uint32_t MeasSlot;
  int32_t Connector;         // run state: 0 RF1, otherwise RF2
  uint8_t PacketDataActive;  // run state, flag
  uint8_t reserved121[3];
  uint32_t Tch;              // run state: the call's traffic channel
};
static_assert(sizeof(MultiSlotParams) == 128);
static_assert(offsetof(MultiSlotParams, NumberOfBursts) == 8);
static_assert(offsetof(MultiSlotParams, Description) == 12);
static_assert(offsetof(MultiSlotParams, GuardLevel) == 56);
static_assert(offsetof(MultiSlotParams, AttenuationOut) == 64);
static_assert(offsetof(MultiSlotParams, AttenuationIn) == 72);
static_assert(offsetof(MultiSlotParams, NumberOfSlots) == 96);
static_assert(offsetof(MultiSlotParams, TimingErrorUpperLimit) == 104);
static_assert(offsetof(MultiSlotParams, MeasSlot) == 112);
static_assert(offsetof(MultiSlotParams, Connector) == 116);
static_assert(offsetof(MultiSlotParams, PacketDataActive) == 120);
static_assert(offsetof(MultiSlotParams, Tch) == 124);

// The twelve results of one slot; the four slots follow each other without a gap.
struct SlotResults {
  double AvgBurstPower;  // dBm
  uint8_t AvgBurstPowerPassed;     // flag
  uint8_t AvgBurstPowerExecuted;   // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved10[6];
  double PeakBurstPower;  // dBm
  uint8_t PeakBurstPowerPassed;    // flag
  uint8_t PeakBurstPowerExecuted;
  char TemplateResult[40];         // the tester's word, "MATC" when it matched
  uint8_t TemplatePassed;          // flag
  uint8_t TemplateExecuted;        // 0xFF for the word "INV"
  uint8_t reserved68[4];
  double TimingError;  // bit periods
  uint8_t TimingErrorPassed;       // flag
  uint8_t TimingErrorExecuted;
  uint8_t reserved82[6];
};
static_assert(sizeof(SlotResults) == 88);
static_assert(offsetof(SlotResults, PeakBurstPower) == 16);
static_assert(offsetof(SlotResults, TemplateResult) == 26);
static_assert(offsetof(SlotResults, TemplatePassed) == 66);
static_assert(offsetof(SlotResults, TimingError) == 72);

struct MultiSlotMeas {
  SlotResults Slot[kSlots];
  // Held the trace's address in the original layout: kept 0, the trace's place follows from the selection.
  uint32_t GraphRef;
  uint8_t GraphExecuted;  // flag
  uint8_t reserved357[3];
};
static_assert(sizeof(MultiSlotMeas) == 360);
static_assert(offsetof(MultiSlotMeas, Slot[1]) == 88);
static_assert(offsetof(MultiSlotMeas, GraphRef) == 352);
static_assert(offsetof(MultiSlotMeas, GraphExecuted) == 356);

// The power-versus-time trace of `slots` slots: 113 values and 625 per slot (738 … 2613); none for a
// count outside 1 to 4.
constexpr uint32_t TracePoints(uint32_t slots) { return slots >= 1 && slots <= kSlots ? 113 + 625 * slots : 0; }
// The trace lies right behind the fixed part, when the parameters ask for it.
constexpr size_t kTraceAt = sizeof(MultiSlotMeas);
inline uint32_t TracePointsOf(const MultiSlotParams& p) {
  return p.GraphicsSelected != 0 ? TracePoints(p.NumberOfSlots) : 0;
}
inline size_t MeasSizeOf(const MultiSlotParams& p) { return kTraceAt + TracePointsOf(p) * sizeof(double); }
static_assert(kTraceAt + TracePoints(1) * sizeof(double) == 6264);
static_assert(kTraceAt + TracePoints(4) * sizeof(double) == 21264);

}  // namespace multislot
