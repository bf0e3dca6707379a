// The stored blocks of "AMPS RX Frequency Response Test": parameters 808 bytes with the single-tone and multitone plans, results 312 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ToneResponse.h"

namespace ampsrxresponse {

using kav::amps::TonePlan;
using kav::amps::ToneResult;

// "Selected Tests"
constexpr uint32_t kSingleTones = 0x01, kMultiTone = 0x02;

struct RxResponseParams {
  uint32_t VoiceChannel;
  uint8_t reserved1[4];
  double VoiceLevel;  // dBm
  uint32_t VoiceMac;
  char Description[40];
  uint8_t reserved2[4];
  double ModGenFrequency;  // kept as stored; nothing uses it
  double ModGenDeviation;  // Hz
  int32_t BandPass;
  int32_t Weighting;
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  uint8_t Autoranging;
  uint8_t reserved3[7];
  double ManualLevel;  // V
  int32_t Connector;   // the tester's, taken at every run
  int32_t Scc;
  uint32_t SelectedTests;
  uint32_t SelectedSingleTones;  // bit k-1: single tone k
  TonePlan SingleTones[kav::amps::kSingleTones];
  TonePlan MultiTones[kav::amps::kMultiTones];
};
static_assert(sizeof(RxResponseParams) == 808);
static_assert(offsetof(RxResponseParams, VoiceMac) == 16);
static_assert(offsetof(RxResponseParams, Description) == 20);
static_assert(offsetof(RxResponseParams, ModGenFrequency) == 64);
static_assert(offsetof(RxResponseParams, ModGenDeviation) == 72);
static_assert(offsetof(RxResponseParams, BandPass) == 80);
static_assert(offsetof(RxResponseParams, AttenuationIn) == 88);
static_assert(offsetof(RxResponseParams, Autoranging) == 104);
static_assert(offsetof(RxResponseParams, ManualLevel) == 112);
static_assert(offsetof(RxResponseParams, Connector) == 120);
static_assert(offsetof(RxResponseParams, Scc) == 124);
static_assert(offsetof(RxResponseParams, SelectedTests) == 128);
static_assert(offsetof(RxResponseParams, SelectedSingleTones) == 132);
static_assert(offsetof(RxResponseParams, SingleTones) == 136);
static_assert(offsetof(RxResponseParams, MultiTones) == 328);

struct RxResponseMeas {
  double AfSearchVoltage;  // mV, the phone's AF voltage at 1004 Hz
  uint8_t AfSearchVoltageExecuted, reserved1[7];
  double MultiTones[kav::amps::kMultiTones];  // dB
  uint8_t MultiTonePassed, MultiToneExecuted, reserved2[6];
  ToneResult SingleTones[kav::amps::kSingleTones];
};
static_assert(sizeof(RxResponseMeas) == 312);
static_assert(offsetof(RxResponseMeas, MultiTones) == 16);
static_assert(offsetof(RxResponseMeas, MultiTonePassed) == 176);
static_assert(offsetof(RxResponseMeas, SingleTones) == 184);

}  // namespace ampsrxresponse
