// The stored blocks of "Bluetooth Power" (parameters 232 bytes, measurements 2008 bytes and the graph behind them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btoutputpower {

constexpr int kTraceSize = 100;

enum Mode : int32_t { kOutputPower = 0, kPowerControl = 1 };

struct PowerParams {
  int32_t HoppingScheme;  // 0 Europe/USA, 1 RX/TX on a single frequency
  int32_t PacketType;     // 0 DH1, 1 DH3, 2 DH5
  int32_t Scenario;       // 0 TX test, 1 loopback
  uint32_t Bursts;
  char Description[40];
  double Class1Upp, Class1Low, Class2Low, Class2Upp, Class3Upp;  // 56
  double ControlAverage;  // 96
  double PeakUpp;
  double StepLow, StepUpp;
  uint32_t Rx1, Rx2, Rx3;  // 128
  uint32_t Tx1, Tx2, Tx3;  // 140
  double TxLevel;          // 152
  int32_t PowerClass;      // 160: 0 class 1, 1 class 2, 2 class 3
  int32_t Mode;            // 164
  uint8_t GraphicsSelected;
  uint8_t reserved0[3];
  // Run state of the power-control loops.
  uint32_t StepCounter;    // 172
  int32_t Counter1, DownCounter1, Counter2, DownCounter2, Counter3, DownCounter3;  // 176
  uint8_t Done1, Done2, Done3, DownDone1, DownDone2, DownDone3;                     // 200
  uint8_t reserved1[2];
  double OldMaxLevel;      // 208
  double MaxLevelAdjust;   // 216
  uint8_t LevelControl;    // 224
  uint8_t reserved2[7];
};
static_assert(sizeof(PowerParams) == 232);
static_assert(offsetof(PowerParams, Description) == 16);
static_assert(offsetof(PowerParams, Class1Upp) == 56);
static_assert(offsetof(PowerParams, ControlAverage) == 96);
static_assert(offsetof(PowerParams, StepUpp) == 120);
static_assert(offsetof(PowerParams, Rx1) == 128);
static_assert(offsetof(PowerParams, Tx1) == 140);
static_assert(offsetof(PowerParams, TxLevel) == 152);
static_assert(offsetof(PowerParams, Mode) == 164);
static_assert(offsetof(PowerParams, GraphicsSelected) == 168);
static_assert(offsetof(PowerParams, StepCounter) == 172);
static_assert(offsetof(PowerParams, DownCounter3) == 196);
static_assert(offsetof(PowerParams, Done1) == 200);
static_assert(offsetof(PowerParams, DownDone1) == 203);
static_assert(offsetof(PowerParams, OldMaxLevel) == 208);
static_assert(offsetof(PowerParams, LevelControl) == 224);

struct PowerMeas {
  double Average[3];
  uint8_t AveragePassed[3];
  uint8_t AverageExecuted[3];
  uint8_t reserved0[2];
  double Peak[3];  // 32
  uint8_t PeakPassed[3];
  uint8_t PeakExecuted[3];
  uint8_t reserved1[2];
  double Trace[kTraceSize];  // 64: every power of the power-control loops, channel after channel
  uint8_t TraceExecuted[kTraceSize];
  uint8_t reserved2[4];
  double MinPower[3];  // 968
  uint8_t MinPassed[3];
  uint8_t MinExecuted[3];
  uint8_t reserved3[2];
  double Step[kTraceSize];  // 1000: entry k is the change from trace k-1 to k
  uint8_t StepPassed[kTraceSize];
  uint8_t StepExecuted[kTraceSize];
  uint32_t graphSlot;  // 2000: stays 0, the graph lies at the block's end
  uint8_t GraphExecuted;
  uint8_t reserved4[3];
};
static_assert(sizeof(PowerMeas) == 2008);
static_assert(offsetof(PowerMeas, Peak) == 32);
static_assert(offsetof(PowerMeas, Trace) == 64);
static_assert(offsetof(PowerMeas, TraceExecuted) == 864);
static_assert(offsetof(PowerMeas, MinPower) == 968);
static_assert(offsetof(PowerMeas, Step) == 1000);
static_assert(offsetof(PowerMeas, StepPassed) == 1800);
static_assert(offsetof(PowerMeas, StepExecuted) == 1900);
static_assert(offsetof(PowerMeas, GraphExecuted) == 2004);

// With "graphics Selected" the block holds the bar graph's 100 values behind its fixed part.
constexpr size_t kGraphAt = sizeof(PowerMeas);
constexpr size_t kMeasWithGraph = kGraphAt + kTraceSize * sizeof(double);
static_assert(kMeasWithGraph == 2808);

}  // namespace btoutputpower
