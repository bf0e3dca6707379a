// The stored blocks of "Bluetooth Carrier Frequency Drift" (parameters 168 bytes, measurements 288 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btdrift {

constexpr int kSets = 3;
constexpr int kPackets = 3;  // DH1, DH3, DH5

struct DriftParams {
  uint8_t Dh1Selected, Dh3Selected, Dh5Selected;
  uint8_t pad0;
  int32_t Filter;  // stored only
  int32_t HoppingScheme;
  int32_t Scenario;
  uint32_t Bursts;
  char Description[40];
  uint8_t pad1[4];
  double Dh1Low, Dh1Upp, Dh3Low, Dh3Upp, Dh5Low, Dh5Upp;  // 64: drift limits, kHz
  double RateLow, RateUpp;                                // 112: kHz per 50 us
  uint32_t Rx1, Rx2, Rx3;                                 // 128
  uint32_t Tx1, Tx2, Tx3;                                 // 140
  double TxLevel;                                         // 152
  int32_t DeviationAlgorithm;                             // 160: stored only
  uint8_t pad2[4];
};
static_assert(sizeof(DriftParams) == 168);
static_assert(offsetof(DriftParams, Filter) == 4);
static_assert(offsetof(DriftParams, Bursts) == 16);
static_assert(offsetof(DriftParams, Description) == 20);
static_assert(offsetof(DriftParams, Dh1Low) == 64);
static_assert(offsetof(DriftParams, RateLow) == 112);
static_assert(offsetof(DriftParams, Rx1) == 128);
static_assert(offsetof(DriftParams, Tx1) == 140);
static_assert(offsetof(DriftParams, TxLevel) == 152);
static_assert(offsetof(DriftParams, DeviationAlgorithm) == 160);

struct DriftResult {
  double value;  // kHz, or kHz per 50 us for a rate
  uint8_t executed;
  uint8_t passed;
  uint8_t pad[6];
};
static_assert(sizeof(DriftResult) == 16);
static_assert(offsetof(DriftResult, executed) == 8);
static_assert(offsetof(DriftResult, passed) == 9);

// Records 0-8 the drifts, 9-17 the rates, each set 1 DH1, DH3, DH5, set 2 ..., set 3 ...
struct DriftMeas {
  DriftResult drift[kSets * kPackets];
  DriftResult rate[kSets * kPackets];
};
static_assert(sizeof(DriftMeas) == 288);
static_assert(offsetof(DriftMeas, rate) == 144);

constexpr int RecordOf(int set, int packet) { return set * kPackets + packet; }

}  // namespace btdrift
