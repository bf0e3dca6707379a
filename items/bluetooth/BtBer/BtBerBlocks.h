// The stored blocks of "Bluetooth BER Test" (parameters 472 bytes, measurements 1680 bytes and the scan graphs
// behind them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btber {

constexpr int kChannels = 79;  // Bluetooth channels 0 to 78
// 11 doubles take 88 bytes, so the three tables start at 200, 288 and 376 and end at 464, where
// Whitening sits. Changing this count moves both fields behind them and breaks the size check.
constexpr int kDirtyElements = 11;

// The numbers beside the fields are byte offsets, and the pad arrays spell out the gaps that
// alignment leaves. TxFrequency ends at 68 and a double needs a multiple of 8, so pad1 covers 68
// to 71 and TxLevel lands on 72. A new field has to come out of padding, or the fields behind it
// move and stored blocks no longer fit.
struct BerParams {
  uint8_t BerSelected;       // 0: keep the BER graph of a scan
  uint8_t PerSelected;
  uint8_t pad0[2];
  int32_t HoppingScheme;     // 4: 0 Europe/USA, 1 France, 2 RX/TX single pair
  int32_t PacketType;        // 8: 0 DH1, 1 DH3, 2 DH5
  int32_t Scenario;          // 12
  char Description[40];      // 16
  uint32_t TestLength;       // 56: payload bytes
  uint32_t RxFrequency;      // 60
  uint32_t TxFrequency;      // 64
  uint8_t pad1[4];
  double TxLevel;            // 72, dBm
  uint32_t Packets;          // 80
  uint8_t pad2[4];
  double BerLimit;           // 88, %
  double PerLimit;           // 96, %
  uint32_t SelectedTests;    // 104: bit 0 BER, bit 1 PER
  uint32_t StartChannel;     // 108
  uint32_t StopChannel;      // 112
  // This is run state inside the parameter block. A value left from an earlier pass may still be
  // here, so a run has to set it from StartChannel before using it as an index.
  uint32_t ChannelCount;     // 116: the channel being measured
  uint8_t ScanEnable;        // 120
  uint8_t LoopbackDelay;     // 121
  uint8_t pad3[2];
  int32_t DirtyTransmitter;  // 124, stored only
  double DtIndex;            // 128, stored only
  double DtOffset;           // 136, stored only
  int32_t DirtyWexel;        // 144: 0 off, 1 single values
  uint8_t pad4[4];
  double NumberOfBit;        // 152, stored only
  int32_t DtDriftSingle;     // 160
  uint8_t pad5[4];
  double DtOffsetSingle;     // 168, kHz
  double DtIndexSingle;      // 176
  double DtSymbolSingle;     // 184, ppm
  int32_t DtDriftTable;      // 192
  uint8_t pad6[4];
  // Element 0 of each table holds no set, and loading defaults leaves its bytes as they were; the
  // usable sets are elements 1 to 10.
  double DtOffsetTable[kDirtyElements];  // 200
  double DtIndexTable[kDirtyElements];   // 288
  double DtSymbolTable[kDirtyElements];  // 376
  uint8_t Whitening;         // 464
  uint8_t pad7[3];
  int32_t PatternType;       // 468: 0 SPRS, 1 DPRS
};
// These checks stop the build when an edit shifts a field, which would otherwise show up only as
// wrong values read from a stored block.
static_assert(sizeof(BerParams) == 472);
static_assert(offsetof(BerParams, HoppingScheme) == 4);
static_assert(offsetof(BerParams, Description) == 16);
static_assert(offsetof(BerParams, TestLength) == 56);
static_assert(offsetof(BerParams, TxLevel) == 72);
static_assert(offsetof(BerParams, Packets) == 80);
static_assert(offsetof(BerParams, BerLimit) == 88);
static_assert(offsetof(BerParams, SelectedTests) == 104);
static_assert(offsetof(BerParams, ChannelCount) == 116);
static_assert(offsetof(BerParams, ScanEnable) == 120);
static_assert(offsetof(BerParams, DirtyTransmitter) == 124);
static_assert(offsetof(BerParams, DirtyWexel) == 144);
static_assert(offsetof(BerParams, NumberOfBit) == 152);
static_assert(offsetof(BerParams, DtDriftSingle) == 160);
static_assert(offsetof(BerParams, DtOffsetSingle) == 168);
static_assert(offsetof(BerParams, DtDriftTable) == 192);
static_assert(offsetof(BerParams, DtOffsetTable) == 200);
static_assert(offsetof(BerParams, DtIndexTable) == 288);
static_assert(offsetof(BerParams, DtSymbolTable) == 376);
static_assert(offsetof(BerParams, Whitening) == 464);
static_assert(offsetof(BerParams, PatternType) == 468);

// The arrays are indexed by the channel number itself, not by the position within a scan: a scan
// from 76 to 78 fills elements 76 to 78. Two flag arrays of 79 bytes end at 790, so pad0 brings
// Per to 792.
struct BerMeas {
  double Ber[kChannels];              // 0, %
  uint8_t BerPassed[kChannels];       // 632
  uint8_t BerExecuted[kChannels];     // 711: 0 not performed, 1 measured, 0xFF invalid
  uint8_t pad0[2];
  double Per[kChannels];              // 792, %
  uint8_t PerPassed[kChannels];       // 1424
  uint8_t PerExecuted[kChannels];     // 1503
  uint8_t pad1[2];
  double Packets;                     // 1584, stored only
  uint8_t PacketsPassed;              // 1592
  uint8_t PacketsExecuted;            // 1593
  uint8_t pad2[2];
  uint32_t BerGraphRef;               // 1596: stays 0, the graph is found by the layout
  uint8_t GraphBerExecuted;           // 1600
  uint8_t pad3[3];
  uint32_t PerGraphRef;               // 1604: stays 0
  uint8_t GraphPerExecuted;           // 1608
  uint8_t pad4[7];
  // The run leaves the extremes of a scan here, and drawing the graphs stores them again; the
  // report reads its maximum and minimum lines from these fields. Among equal values the lowest
  // channel is kept.
  double BerMax;                      // 1616
  uint32_t BerMaxChannel;             // 1624
  uint8_t pad5[4];
  double BerMin;                      // 1632
  uint32_t BerMinChannel;             // 1640
  uint8_t pad6[4];
  double PerMax;                      // 1648
  uint32_t PerMaxChannel;             // 1656
  uint8_t pad7[4];
  double PerMin;                      // 1664
  uint32_t PerMinChannel;             // 1672
  uint8_t pad8[4];
};
// The scan graphs start directly at byte 1680, with 8 bytes per scanned channel. A different size
// here would move every graph.
static_assert(sizeof(BerMeas) == 1680);
static_assert(offsetof(BerMeas, BerPassed) == 632);
static_assert(offsetof(BerMeas, BerExecuted) == 711);
static_assert(offsetof(BerMeas, Per) == 792);
static_assert(offsetof(BerMeas, PerPassed) == 1424);
static_assert(offsetof(BerMeas, PerExecuted) == 1503);
static_assert(offsetof(BerMeas, Packets) == 1584);
static_assert(offsetof(BerMeas, BerGraphRef) == 1596);
static_assert(offsetof(BerMeas, GraphBerExecuted) == 1600);
static_assert(offsetof(BerMeas, PerGraphRef) == 1604);
static_assert(offsetof(BerMeas, GraphPerExecuted) == 1608);
static_assert(offsetof(BerMeas, BerMax) == 1616);
static_assert(offsetof(BerMeas, BerMaxChannel) == 1624);
static_assert(offsetof(BerMeas, PerMax) == 1648);
static_assert(offsetof(BerMeas, PerMinChannel) == 1672);

}  // namespace btber
