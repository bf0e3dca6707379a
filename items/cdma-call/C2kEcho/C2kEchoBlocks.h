// The stored blocks of "CDMA 2000 Echotest" (parameters 168 bytes, measurements 24 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace c2kecho {

struct EchoParams {
  uint32_t PNOffset;
  uint32_t FCHFrameOffset;
  uint32_t FCH;
  uint8_t reserved1[4];
  double FCHLevel;  // dB
  uint32_t SCH0;    // stored only
  uint8_t reserved2[4];
  double SCH0Level;  // stored only
  uint32_t SCH0FrameOffset;  // stored only
  uint32_t SCH0Qof;          // stored only
  uint32_t RFChannel;
  uint8_t reserved3[4];
  double RFLevel;     // dBm
  double PilotLevel;  // dB
  uint8_t AWGNActive;  // flag
  uint8_t reserved4[7];
  double AWGNLevel;    // dB
  uint8_t OCNSActive;  // flag
  uint8_t reserved5[7];
  double FrequencyOffset;  // kHz, 0 off
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  int32_t Connector;  // run state: 0 RF1, 1 RF2 as the tester reports
  int32_t BandClass;  // run state: from the tester's network standard
};
static_assert(sizeof(EchoParams) == 168);
static_assert(offsetof(EchoParams, FCHLevel) == 16);
static_assert(offsetof(EchoParams, SCH0Level) == 32);
static_assert(offsetof(EchoParams, RFChannel) == 48);
static_assert(offsetof(EchoParams, RFLevel) == 56);
static_assert(offsetof(EchoParams, AWGNActive) == 72);
static_assert(offsetof(EchoParams, AWGNLevel) == 80);
static_assert(offsetof(EchoParams, OCNSActive) == 88);
static_assert(offsetof(EchoParams, FrequencyOffset) == 96);
static_assert(offsetof(EchoParams, Description) == 120);
static_assert(offsetof(EchoParams, Connector) == 160);
static_assert(offsetof(EchoParams, BandClass) == 164);

struct EchoMeas {
  uint8_t EchotestPassed;    // flag
  uint8_t EchotestExecuted;  // flag
  uint8_t reserved1[6];
  double OCNSLevel;  // dB
  uint8_t OCNSLevelMeasured;  // flag
  uint8_t reserved2[7];
};
static_assert(sizeof(EchoMeas) == 24);
static_assert(offsetof(EchoMeas, OCNSLevel) == 8);
static_assert(offsetof(EchoMeas, OCNSLevelMeasured) == 16);

}  // namespace c2kecho
