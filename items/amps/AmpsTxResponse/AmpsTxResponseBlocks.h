// The stored blocks of "AMPS TX Frequency Response Test": parameters 856 bytes with the single-tone and multitone plans, results 376 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ToneResponse.h"

namespace ampstxresponse {

using kav::amps::TonePlan;
using kav::amps::ToneResult;

// "Selected Tests"
constexpr uint32_t kAfVoltage = 0x01, kFrequencyError = 0x02, kRfPower = 0x04, kSingleTones = 0x08,
                   kMultiTone = 0x10;

// These two blocks are the fixed binary layout of one test item: TxResponseParams holds the voice
// channel, limits, filters and tone plans a run works from, TxResponseMeas what it measured. The
// SelectedTests mask decides which parts run, and each part run marks its own Executed byte in the
// results. The reserved bytes keep every double on an offset divisible by 8, and the asserts pin
// size and offsets, so a moved field fails to compile instead of misreading stored blocks.
struct TxResponseParams {
  uint32_t VoiceChannel;
  uint8_t reserved1[4];
  double VoiceLevel;  // dBm
  uint32_t VoiceMac;
  char Description[40];
  uint8_t reserved2[4];
  double ManualAfLevel;    // mV
  double StartAfLevel;     // mV
  double TargetDeviation;  // kHz
  double TargetTolerance;  // kHz
  // Zero-based filter index: 9 is sent to the tester as BP10.
  int32_t BandPass;
  int32_t Weighting;
  double AfVoltageLower;       // mV
  double AfVoltageUpper;       // mV
  double FrequencyErrorUpper;  // kHz, either sign
  double RfPowerLower;         // dBm
  double RfPowerUpper;         // dBm
  double AttenuationIn;        // dB
  double AttenuationOut;       // dB
  // An OR of the test bits above: 0x07 runs AF voltage, frequency error and RF power, 0x1F all
  // five.
  uint32_t SelectedTests;
  uint8_t SetManualAfLevel;
  uint8_t reserved3[3];
  int32_t Connector;  // the tester's, taken at every run
  int32_t Scc;
  // 0x05 selects tones 1 and 3.
  uint32_t SelectedSingleTones;  // bit k-1: single tone k
  uint8_t reserved4[4];
  TonePlan SingleTones[kav::amps::kSingleTones];
  TonePlan MultiTones[kav::amps::kMultiTones];
};
// The two plans fill the tail at 24 bytes a tone: 184 + 8 * 24 = 376, and 376 + 20 * 24 = 856.
static_assert(sizeof(TxResponseParams) == 856);
static_assert(offsetof(TxResponseParams, VoiceLevel) == 8);
static_assert(offsetof(TxResponseParams, VoiceMac) == 16);
static_assert(offsetof(TxResponseParams, Description) == 20);
static_assert(offsetof(TxResponseParams, ManualAfLevel) == 64);
static_assert(offsetof(TxResponseParams, BandPass) == 96);
static_assert(offsetof(TxResponseParams, Weighting) == 100);
static_assert(offsetof(TxResponseParams, AfVoltageLower) == 104);
static_assert(offsetof(TxResponseParams, RfPowerUpper) == 136);
static_assert(offsetof(TxResponseParams, AttenuationOut) == 152);
static_assert(offsetof(TxResponseParams, SelectedTests) == 160);
static_assert(offsetof(TxResponseParams, SetManualAfLevel) == 164);
static_assert(offsetof(TxResponseParams, Connector) == 168);
static_assert(offsetof(TxResponseParams, Scc) == 172);
static_assert(offsetof(TxResponseParams, SelectedSingleTones) == 176);
static_assert(offsetof(TxResponseParams, SingleTones) == 184);
static_assert(offsetof(TxResponseParams, MultiTones) == 376);

// Values and their flag bytes alternate, each flag group padded to 8 bytes. A value of 0 means
// nothing by itself; the Executed byte tells a measured zero from a part that never ran.
struct TxResponseMeas {
  double Voltage;  // mV
  uint8_t VoltagePassed, VoltageExecuted, reserved1[6];
  double FrequencyError;  // kHz
  uint8_t FrequencyErrorPassed, FrequencyErrorExecuted, reserved2[6];
  // Stays unexecuted when the level is set by hand, since no search runs then.
  double SearchPeakDeviation;  // kHz, the reference at 1004 Hz
  uint8_t SearchPeakDeviationExecuted, reserved3[7];
  // In manual mode this holds the manual level, so it is the reference voltage either way.
  double AfSearchVoltage;  // mV
  uint8_t AfSearchVoltageExecuted, reserved4[7];
  double RfPower;  // dBm
  uint8_t RfPowerPassed, RfPowerExecuted, reserved5[6];
  double MultiTones[kav::amps::kMultiTones];  // dB
  // One verdict covers all twenty tones: a single tone out of its limits fails it.
  uint8_t MultiTonePassed, MultiToneExecuted, reserved6[6];
  ToneResult SingleTones[kav::amps::kSingleTones];
};
static_assert(sizeof(TxResponseMeas) == 376);
static_assert(offsetof(TxResponseMeas, VoltageExecuted) == 9);
static_assert(offsetof(TxResponseMeas, FrequencyError) == 16);
static_assert(offsetof(TxResponseMeas, SearchPeakDeviation) == 32);
static_assert(offsetof(TxResponseMeas, SearchPeakDeviationExecuted) == 40);
static_assert(offsetof(TxResponseMeas, AfSearchVoltage) == 48);
static_assert(offsetof(TxResponseMeas, RfPower) == 64);
static_assert(offsetof(TxResponseMeas, RfPowerExecuted) == 73);
static_assert(offsetof(TxResponseMeas, MultiTones) == 80);
static_assert(offsetof(TxResponseMeas, MultiTonePassed) == 240);
static_assert(offsetof(TxResponseMeas, SingleTones) == 248);

}  // namespace ampstxresponse
