// The stored blocks of "Bluetooth Spectrum ACP" (parameters 128 bytes, measurements 2728 bytes and, with graphics,
// the three graph arrays behind them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btadjpower {

constexpr int kBlocks = 3;       // low, middle and high transmit channel
constexpr int kEntries = 100;    // entries 0 to 78 are used
constexpr int kGraphPoints = 100;

struct AcpParams {
  uint8_t AllChannels;       // 0: sweep the whole band around channels 3, 39 and 75
  uint8_t pad0[3];
  int32_t HoppingScheme;     // 4: 0 Europe/USA, 1 RX/TX on one frequency
  int32_t PacketType;        // 8: 0 DH1, 1 DH3, 2 DH5
  int32_t Scenario;          // 12: 0 TX test, 1 loopback
  uint32_t Bursts;           // 16: sweeps of one ACP measurement
  char Description[40];      // 20
  uint8_t pad1[4];
  double Limit2;             // 64: channels two apart, dBm
  double Limit3;             // 72: channels three or more apart, dBm
  uint32_t Rx1, Rx2, Rx3;    // 80
  uint32_t Tx1, Tx2, Tx3;    // 92
  double TxLevel;            // 104, dBm
  uint8_t GraphicsSelected;  // 112
  uint8_t pad2[3];
  uint32_t TestLength;       // 116: payload bytes, set when the report is drawn
  uint32_t CounterCenter;    // 120: centre of the sweep group being measured
  uint8_t pad3[4];
};
static_assert(sizeof(AcpParams) == 128);
static_assert(offsetof(AcpParams, HoppingScheme) == 4);
static_assert(offsetof(AcpParams, Bursts) == 16);
static_assert(offsetof(AcpParams, Description) == 20);
static_assert(offsetof(AcpParams, Limit2) == 64);
static_assert(offsetof(AcpParams, Limit3) == 72);
static_assert(offsetof(AcpParams, Rx1) == 80);
static_assert(offsetof(AcpParams, Tx1) == 92);
static_assert(offsetof(AcpParams, TxLevel) == 104);
static_assert(offsetof(AcpParams, GraphicsSelected) == 112);
static_assert(offsetof(AcpParams, TestLength) == 116);
static_assert(offsetof(AcpParams, CounterCenter) == 120);

// The results of one transmit channel: single mode entries 0 to 6 are -3 .. +3 around it, all-channels mode entry n
// is channel n.
struct AcpBlock {
  double value[kEntries];    // dBm; -999.0 not measured
  uint8_t passed[kEntries];  // 800
  uint8_t state;             // 900: 0 not performed, 1 measured, 0xFF invalid
  uint8_t pad[3];
};
static_assert(sizeof(AcpBlock) == 904);
static_assert(offsetof(AcpBlock, passed) == 800);
static_assert(offsetof(AcpBlock, state) == 900);

struct AcpMeas {
  AcpBlock block[kBlocks];
  uint32_t GraphRef[kBlocks];  // 2712: stay 0, the graph arrays are found by the layout
  uint8_t pad[4];
};
static_assert(sizeof(AcpMeas) == 2728);
static_assert(offsetof(AcpMeas, GraphRef) == 2712);

// With graphics the three graph arrays follow the fixed part.
constexpr size_t kGraphAt = sizeof(AcpMeas);
constexpr size_t kGraphBytes = kGraphPoints * sizeof(double);
constexpr size_t kMeasWithGraphs = kGraphAt + kBlocks * kGraphBytes;
static_assert(kMeasWithGraphs == 5128);

}  // namespace btadjpower
