// The stored blocks of "CDMA 2000 RX Spurious Emissions 2" (parameters 144 bytes, measurements 96 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2krxspur2 {

// Slot 0 is the main range; slots 1 and 2 the extra ranges before it, 3 and 4 those after it.
constexpr int kSlots = 5;

struct RxSpur2Params {
  char AuxDeviceName[10];
  char Description[40];
  uint8_t reserved50[6];
  double LowerFrequency;           // MHz
  double UpperFrequency;           // MHz
  double TemporaryStartFrequency;  // MHz, the segment being swept
  double TemporaryStopFrequency;   // MHz
  double MaximumSpan;              // MHz per segment
  int32_t SweepPoints;             // per segment; the analyzer is given one more
  uint8_t reserved100[4];
  double Rbw;    // MHz
  double Limit;  // dBm
  uint8_t LeaveLoop;  // flag: the segment ending at the upper edge has been swept
  uint8_t reserved121[7];
  double InsertionLoss;  // dB
  int32_t PredefinedTestIndex;
  uint8_t reserved140[4];
};
static_assert(sizeof(RxSpur2Params) == 144);
static_assert(offsetof(RxSpur2Params, Description) == 10);
static_assert(offsetof(RxSpur2Params, LowerFrequency) == 56);
static_assert(offsetof(RxSpur2Params, UpperFrequency) == 64);
static_assert(offsetof(RxSpur2Params, TemporaryStartFrequency) == 72);
static_assert(offsetof(RxSpur2Params, TemporaryStopFrequency) == 80);
static_assert(offsetof(RxSpur2Params, MaximumSpan) == 88);
static_assert(offsetof(RxSpur2Params, SweepPoints) == 96);
static_assert(offsetof(RxSpur2Params, Rbw) == 104);
static_assert(offsetof(RxSpur2Params, Limit) == 112);
static_assert(offsetof(RxSpur2Params, LeaveLoop) == 120);
static_assert(offsetof(RxSpur2Params, InsertionLoss) == 128);
static_assert(offsetof(RxSpur2Params, PredefinedTestIndex) == 136);

struct RxSpur2Meas {
  double MaximumSpurious[kSlots];  // dBm
  double TemporaryMaximumSpurious;  // dBm, the last segment of the main range
  double MaximumSpuriousFrequencies[kSlots];  // MHz
  uint8_t LimitsPassed[kSlots];  // flags
  uint8_t SpuriousExecuted;      // 0 not performed, 1 done
  uint8_t reserved94[2];
};
static_assert(sizeof(RxSpur2Meas) == 96);
static_assert(offsetof(RxSpur2Meas, TemporaryMaximumSpurious) == 40);
static_assert(offsetof(RxSpur2Meas, MaximumSpuriousFrequencies) == 48);
static_assert(offsetof(RxSpur2Meas, LimitsPassed) == 88);
static_assert(offsetof(RxSpur2Meas, SpuriousExecuted) == 93);

}  // namespace c2krxspur2
