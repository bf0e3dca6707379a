// The stored blocks of "GPRS BER/DBLER Test" (parameters 432 bytes, measurements 112 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gprsber {

struct GprsBerParams {
  char Description[256];
  uint32_t Frames;  // frames of a BER mode measurement
  uint8_t reserved260[4];
  double BerUpperLimit;      // percent; also the confidence limit
  double AttenuationIn;      // dB
  double DblerUpperLimit;    // percent
  double UsfBlerUpperLimit;  // percent
  double AttenuationOut;     // dB
  double SlotLevel[8];       // dB relative to RfLevel, slots 0 to 7
  double RfLevel;            // dBm
  int32_t BlockRate;         // RLC blocks of a BLER mode measurement
  int32_t BerMode;           // 0 BER mode, any other value BLER mode
  double BlerUpperLimit;     // percent
  uint8_t Confidence;        // flag
  uint8_t reserved393[3];
  int32_t ConfidenceFailed;  // list index
  int32_t ConfidencePassed;  // list index
  int32_t ResultWindow;      // list index
  double BadDut;             // shown, never sent
  double MinimumTestTime;    // s
  int32_t Connector;         // run state: 0 RF1, 1 RF2
  uint32_t TchChannel;       // run state
};
static_assert(sizeof(GprsBerParams) == 432);
static_assert(offsetof(GprsBerParams, Frames) == 256);
static_assert(offsetof(GprsBerParams, BerUpperLimit) == 264);
static_assert(offsetof(GprsBerParams, SlotLevel) == 304);
static_assert(offsetof(GprsBerParams, RfLevel) == 368);
static_assert(offsetof(GprsBerParams, BlockRate) == 376);
static_assert(offsetof(GprsBerParams, BlerUpperLimit) == 384);
static_assert(offsetof(GprsBerParams, Confidence) == 392);
static_assert(offsetof(GprsBerParams, ConfidenceFailed) == 396);
static_assert(offsetof(GprsBerParams, BadDut) == 408);
static_assert(offsetof(GprsBerParams, Connector) == 424);
static_assert(offsetof(GprsBerParams, TchChannel) == 428);

// Each result: a value, its Passed flag and its Executed byte (0 not performed, 1 measured, 0xFF invalid).
struct GprsBerMeas {
  double Ber;  // percent
  uint8_t BerPassed;
  uint8_t BerExecuted;
  uint8_t reserved10[6];
  double UsfBler;  // percent
  uint8_t UsfBlerPassed;
  uint8_t UsfBlerExecuted;
  uint8_t reserved26[6];
  double Dbler;  // percent
  uint8_t DblerPassed;
  uint8_t DblerExecuted;
  uint8_t reserved42[2];
  int32_t Crc;
  uint8_t CrcPassed;
  uint8_t CrcExecuted;
  uint8_t reserved50[6];
  double Bler;  // percent
  uint8_t BlerPassed;
  uint8_t BlerExecuted;
  char ConfidenceText[40];  // the first four characters of the tester's confidence word
  uint8_t ConfidencePassedFlag;
  uint8_t ConfidenceEarly;
  uint8_t ConfidenceExecuted;
  uint8_t reserved109[3];
};
static_assert(sizeof(GprsBerMeas) == 112);
static_assert(offsetof(GprsBerMeas, UsfBler) == 16);
static_assert(offsetof(GprsBerMeas, Dbler) == 32);
static_assert(offsetof(GprsBerMeas, Crc) == 44);
static_assert(offsetof(GprsBerMeas, CrcExecuted) == 49);
static_assert(offsetof(GprsBerMeas, Bler) == 56);
static_assert(offsetof(GprsBerMeas, ConfidenceText) == 66);
static_assert(offsetof(GprsBerMeas, ConfidencePassedFlag) == 106);
static_assert(offsetof(GprsBerMeas, ConfidenceExecuted) == 108);

}  // namespace gprsber
