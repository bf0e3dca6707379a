// The stored blocks of "Bluetooth Sensitivity" (parameters 432 bytes, measurements 64 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btrxsens {

// This count sizes the arrays of SensMeas, so it is part of the stored layout: three doubles take
// 24 bytes, the two byte arrays 3 + 3, and two pad bytes bring Per to offset 32. Another count
// moves the later fields and trips the asserts at the end.
constexpr int kPairs = 3;
// Each of the three tables takes 11 * 8 = 88 bytes, which gives the offsets 160, 248 and 336 and
// puts Whitening at 424. Another count shifts the tables behind the first one and the two fields
// after them.
constexpr int kDirtyElements = 11;

struct SensParams {
  uint8_t BerSelected;       // 0
  uint8_t LoopbackDelay;     // 1
  uint8_t PerSelected;       // 2
  uint8_t pad0;
  int32_t DirtyTransmitter;  // 4: 0 off, 1 single values
  int32_t HoppingScheme;     // 8: 0 Europe/USA, 1 France, 2 RX/TX single pairs
  int32_t PacketType;        // 12: 0 DH1, 1 DH3, 2 DH5
  int32_t Scenario;          // 16, stored only
  uint8_t pad1[4];
  // The four pad bytes before this field spell out the gap that aligning a double needs: Scenario
  // ends at 20 and the next multiple of 8 is 24.
  double LimitBer;           // 24, %
  uint32_t NumberOfBit;      // 32, stored only
  char Description[40];      // 36
  uint32_t Packets;          // 76
  float LimitPer;            // 80, %
  uint32_t Rx1, Rx2, Rx3;    // 84
  uint32_t Tx1, Tx2, Tx3;    // 96
  uint8_t pad2[4];
  double TxLevel;            // 112, dBm
  int32_t DtDriftSingle;     // 120
  uint8_t pad3[4];
  double DtOffsetSingle;     // 128, kHz
  double DtIndexSingle;      // 136
  double DtSymbolSingle;     // 144, ppm
  int32_t DtDriftTable;      // 152
  uint8_t pad4[4];
  double DtOffsetTable[kDirtyElements];  // 160
  double DtIndexTable[kDirtyElements];   // 248
  double DtSymbolTable[kDirtyElements];  // 336
  uint8_t Whitening;         // 424
  uint8_t pad5[3];
  int32_t PatternType;       // 428: 0 SPRS, 1 DPRS
};
// These asserts pin the layout because the block is stored: a field that is added, widened or
// moved stops the build here instead of silently changing the meaning of blocks already stored.
static_assert(sizeof(SensParams) == 432);
static_assert(offsetof(SensParams, DirtyTransmitter) == 4);
static_assert(offsetof(SensParams, Scenario) == 16);
static_assert(offsetof(SensParams, LimitBer) == 24);
static_assert(offsetof(SensParams, NumberOfBit) == 32);
static_assert(offsetof(SensParams, Description) == 36);
static_assert(offsetof(SensParams, Packets) == 76);
static_assert(offsetof(SensParams, LimitPer) == 80);
static_assert(offsetof(SensParams, Rx1) == 84);
static_assert(offsetof(SensParams, Tx1) == 96);
static_assert(offsetof(SensParams, Tx3) == 104);
static_assert(offsetof(SensParams, TxLevel) == 112);
static_assert(offsetof(SensParams, DtDriftSingle) == 120);
static_assert(offsetof(SensParams, DtOffsetSingle) == 128);
static_assert(offsetof(SensParams, DtDriftTable) == 152);
static_assert(offsetof(SensParams, DtOffsetTable) == 160);
static_assert(offsetof(SensParams, DtIndexTable) == 248);
static_assert(offsetof(SensParams, DtSymbolTable) == 336);
static_assert(offsetof(SensParams, Whitening) == 424);
static_assert(offsetof(SensParams, PatternType) == 428);

// Element i belongs to channel pair i + 1.
struct SensMeas {
  double Ber[kPairs];            // 0, %
  uint8_t BerPassed[kPairs];     // 24
  uint8_t BerExecuted[kPairs];   // 27: 0 not performed, 1 measured, 0xFF invalid
  uint8_t pad0[2];
  double Per[kPairs];            // 32, %
  uint8_t PerPassed[kPairs];     // 56
  uint8_t PerExecuted[kPairs];   // 59
  uint8_t pad1[2];
};
static_assert(sizeof(SensMeas) == 64);
static_assert(offsetof(SensMeas, BerPassed) == 24);
static_assert(offsetof(SensMeas, BerExecuted) == 27);
static_assert(offsetof(SensMeas, Per) == 32);
static_assert(offsetof(SensMeas, PerPassed) == 56);
static_assert(offsetof(SensMeas, PerExecuted) == 59);

}  // namespace btrxsens
