// The stored blocks of "Bluetooth BER Search" (parameters 152 bytes, measurements 2416 bytes and the scan graph
// behind them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btbersweep {

constexpr int kChannels = 79;  // Bluetooth channels 0 to 78

struct SweepParams {
  uint8_t BerSelected;       // 0
  uint8_t PerSelected;       // 1
  uint8_t SearchSelected;    // 2: keep the search-result graph of a scan
  uint8_t pad0;
  int32_t HoppingScheme;     // 4: 0 Europe/USA, 1 France, 2 RX/TX single pair
  int32_t PacketType;        // 8
  int32_t Scenario;          // 12, stored only
  uint32_t Packets;          // 16
  char Description[40];      // 20
  uint32_t TestLength;       // 60
  uint32_t RxFrequency;      // 64
  uint32_t SearchCycles;     // 68
  double SearchValue;        // 72: target BER, %
  uint32_t TxFrequency;      // 80
  uint8_t pad1[4];
  double LowerLevel;         // 88, dBm
  double UpperLevel;         // 96, dBm
  uint32_t SelectedTests;    // 104: bit 0 BER, bit 1 PER, bit 2 search result
  uint32_t StartChannel;     // 108
  uint32_t StopChannel;      // 112
  uint32_t ChannelCount;     // 116: the channel being searched
  uint8_t ScanEnable;        // 120
  uint8_t LoopbackDelay;     // 121
  uint8_t pad2[2];
  int32_t DirtyTransmitter;  // 124, stored only
  double DtIndex;            // 128, stored only
  double DtOffset;           // 136, stored only
  uint8_t Whitening;         // 144
  uint8_t pad3[3];
  int32_t PatternType;       // 148
};
static_assert(sizeof(SweepParams) == 152);
static_assert(offsetof(SweepParams, Packets) == 16);
static_assert(offsetof(SweepParams, Description) == 20);
static_assert(offsetof(SweepParams, TestLength) == 60);
static_assert(offsetof(SweepParams, SearchValue) == 72);
static_assert(offsetof(SweepParams, TxFrequency) == 80);
static_assert(offsetof(SweepParams, LowerLevel) == 88);
static_assert(offsetof(SweepParams, SelectedTests) == 104);
static_assert(offsetof(SweepParams, ChannelCount) == 116);
static_assert(offsetof(SweepParams, ScanEnable) == 120);
static_assert(offsetof(SweepParams, DirtyTransmitter) == 124);
static_assert(offsetof(SweepParams, Whitening) == 144);
static_assert(offsetof(SweepParams, PatternType) == 148);

struct SweepMeas {
  double Ber[kChannels];             // 0, %
  uint8_t BerPassed[kChannels];      // 632
  uint8_t BerExecuted[kChannels];    // 711
  uint8_t pad0[2];
  double Per[kChannels];             // 792, %
  uint8_t PerPassed[kChannels];      // 1424
  uint8_t PerExecuted[kChannels];    // 1503
  uint8_t pad1[2];
  double Search[kChannels];          // 1584, dBm
  uint8_t SearchPassed[kChannels];   // 2216
  uint8_t SearchExecuted[kChannels]; // 2295
  uint8_t pad2[2];
  uint32_t GraphRef;                 // 2376: stays 0, the graph is found by the layout
  uint8_t GraphExecuted;             // 2380
  uint8_t pad3[3];
  double ResultMax;                  // 2384
  uint32_t ResultMaxChannel;         // 2392
  uint8_t pad4[4];
  double ResultMin;                  // 2400
  uint32_t ResultMinChannel;         // 2408
  uint8_t pad5[4];
};
static_assert(sizeof(SweepMeas) == 2416);
static_assert(offsetof(SweepMeas, Per) == 792);
static_assert(offsetof(SweepMeas, Search) == 1584);
static_assert(offsetof(SweepMeas, SearchPassed) == 2216);
static_assert(offsetof(SweepMeas, SearchExecuted) == 2295);
static_assert(offsetof(SweepMeas, GraphRef) == 2376);
static_assert(offsetof(SweepMeas, GraphExecuted) == 2380);
static_assert(offsetof(SweepMeas, ResultMax) == 2384);
static_assert(offsetof(SweepMeas, ResultMinChannel) == 2408);

}  // namespace btbersweep
