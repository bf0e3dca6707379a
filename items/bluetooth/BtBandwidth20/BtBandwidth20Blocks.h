// The stored blocks of "Bluetooth Spectrum 20 dB" (parameters 112 bytes, measurements 184 bytes and, with graphics,
// the three spectrum traces behind them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btbandwidth20 {

constexpr int kRecords = 3;        // low, middle and high transmit channel
constexpr int kTracePoints = 564;  // the tester's spectrum trace

struct BandwidthParams {
  int32_t HoppingScheme;     // 0: 0 Europe/USA, 1 RX/TX on one frequency
  int32_t PacketType;        // 4: 0 DH1, 1 DH3, 2 DH5
  int32_t Scenario;          // 8: 0 TX test, 1 loopback
  uint32_t Bursts;           // 12
  char Description[40];      // 16
  double Limit;              // 56: upper limit of fH - fL, kHz
  uint32_t Rx1, Rx2, Rx3;    // 64
  uint32_t Tx1, Tx2, Tx3;    // 76
  double DetectionLevel;     // 88, dB
  double TxLevel;            // 96, dBm
  uint8_t GraphicsSelected;  // 104
  uint8_t pad0[3];
  uint32_t TestLength;       // 108: payload bytes, set when the report is drawn
};
static_assert(sizeof(BandwidthParams) == 112);
static_assert(offsetof(BandwidthParams, Bursts) == 12);
static_assert(offsetof(BandwidthParams, Description) == 16);
static_assert(offsetof(BandwidthParams, Limit) == 56);
static_assert(offsetof(BandwidthParams, Rx1) == 64);
static_assert(offsetof(BandwidthParams, Tx1) == 76);
static_assert(offsetof(BandwidthParams, DetectionLevel) == 88);
static_assert(offsetof(BandwidthParams, TxLevel) == 96);
static_assert(offsetof(BandwidthParams, GraphicsSelected) == 104);
static_assert(offsetof(BandwidthParams, TestLength) == 108);

struct BandResult {
  double value;      // kHz
  uint8_t passed;
  uint8_t executed;  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t pad[6];
};
static_assert(sizeof(BandResult) == 16);

struct BandRecord {
  BandResult fH;    // 0
  BandResult fL;    // 16
  BandResult span;  // 32: fH - fL
  double peak;      // 48: emission peak, dBm
};
static_assert(sizeof(BandRecord) == 56);
static_assert(offsetof(BandRecord, span) == 32);
static_assert(offsetof(BandRecord, peak) == 48);

struct BandwidthMeas {
  BandRecord record[kRecords];
  uint32_t TraceRef[kRecords];  // 168: stay 0, the traces are found by the layout
  uint8_t pad[4];
};
static_assert(sizeof(BandwidthMeas) == 184);
static_assert(offsetof(BandwidthMeas, TraceRef) == 168);

// With graphics the three traces follow the fixed part.
constexpr size_t kTraceAt = sizeof(BandwidthMeas);
constexpr size_t kTraceBytes = kTracePoints * sizeof(double);
constexpr size_t kMeasWithTraces = kTraceAt + kRecords * kTraceBytes;
static_assert(kMeasWithTraces == 13720);

}  // namespace btbandwidth20
