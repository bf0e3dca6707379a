// The stored blocks of "GSM BER Search" (parameters 112 bytes with the search state, measurements 672 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace bersweep {

// BER values one search can keep: the search ends failed rather than take a 41st.
constexpr int32_t kMaxMeasurements = 40;

struct BerSweepParams {
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t BerType;        // 0 BER, 1 RFER, 2 BBB
  char Description[40];
  uint32_t Frames;        // frames of the final measurement
  uint32_t ActualFrames;  // run state: frames of the current phase
  uint32_t TchChannel;
  uint32_t Pcl;
  uint32_t TimeSlot;
  double SearchValue;       // percent
  double CurrentBsRfLevel;  // dBm: start level, then the running level and the result
  int32_t Count;            // run state: BER values taken so far
  uint8_t MultiSlotActive;  // run state, flag
  uint8_t reserved101[3];
  uint32_t MainTimeSlot;    // run state
  uint8_t reserved108[4];
};
static_assert(sizeof(BerSweepParams) == 112);
static_assert(offsetof(BerSweepParams, BerType) == 16);
static_assert(offsetof(BerSweepParams, Description) == 20);
static_assert(offsetof(BerSweepParams, Frames) == 60);
static_assert(offsetof(BerSweepParams, TimeSlot) == 76);
static_assert(offsetof(BerSweepParams, SearchValue) == 80);
static_assert(offsetof(BerSweepParams, CurrentBsRfLevel) == 88);
static_assert(offsetof(BerSweepParams, Count) == 96);
static_assert(offsetof(BerSweepParams, MultiSlotActive) == 100);
static_assert(offsetof(BerSweepParams, MainTimeSlot) == 104);

struct BerSweepMeas {
  double BerClassII[kMaxMeasurements];  // percent, one per measurement
  double BerClassIb;
  double Fer;
  double Crc;
  uint8_t SearchExecuted;  // state of the report line: 0 not performed, 1 measured, 0xFF invalid
  uint8_t SearchPassed;    // flag: verdict of the report line
  uint8_t reserved346[6];
  uint8_t reserved352[320];  // never read or written: stays as allocated
};
static_assert(sizeof(BerSweepMeas) == 672);
static_assert(offsetof(BerSweepMeas, BerClassIb) == 320);
static_assert(offsetof(BerSweepMeas, Fer) == 328);
static_assert(offsetof(BerSweepMeas, Crc) == 336);
static_assert(offsetof(BerSweepMeas, SearchExecuted) == 344);
static_assert(offsetof(BerSweepMeas, SearchPassed) == 345);
static_assert(offsetof(BerSweepMeas, reserved352) == 352);

}  // namespace bersweep
