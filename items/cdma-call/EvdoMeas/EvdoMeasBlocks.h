// The stored blocks of "1xEVDO Measuerements" (parameters 200 bytes, measurements 304 bytes, 376 with the ACP graph).
#pragma once
#include <cstddef>
#include <cstdint>

namespace evdomeas {

struct EvdoMeasParams {
  uint8_t AtPowerActivated;  // flags
  uint8_t CarrierFeedtroughActivated;
  uint8_t FrequencyErrorActivated;
  char Description[40];
  uint8_t EvmPeakActivated;
  uint8_t EvmRmsActivated;
  uint8_t IqImbalanceActivated;
  uint8_t PeakMagnitudeErrorActivated;
  uint8_t RmsMagnitudeErrorActivated;
  uint8_t MaximumPowerActivated;
  uint8_t MinimumPowerActivated;
  uint8_t PeakPhaseErrorActivated;
  uint8_t RmsPhaseErrorActivated;
  uint8_t WaveformQualityActivated;
  uint8_t AcpActivated;
  uint8_t AcpGraphicsActivated;
  uint8_t TransmitTimeErrorActivated;
  uint32_t AcpStatisticCount;
  uint8_t reserved0[4];
  double AcpOffsetFrequency[4];  // kHz
  double PeakMagnitudeErrorUpperLimit;  // %
  double RmsMagnitudeErrorUpperLimit;   // %
  double EvmRmsUpperLimit;              // %
  double CarrierFeedthruUpperLimit;     // dB
  double CarrierFrequencyErrorUpperLimit;  // Hz, ±
  double IqImbalanceUpperLimit;         // dB
  double PeakPhaseErrorUpperLimit;      // degrees, ±
  double RmsPhaseErrorUpperLimit;       // degrees, ±
  double WaveformQualityLowerLimit;
  double TimingErrorUpperLimit;  // µs, ±
  double EvmPeakUpperLimit;      // %
  uint8_t AcpOffsetEnabled[4];   // flags
  int32_t MeasurementMode;       // 0 average, 1 maximum
  uint32_t TxStatisticCount;
  uint8_t reserved1[4];
};
static_assert(sizeof(EvdoMeasParams) == 200);
static_assert(offsetof(EvdoMeasParams, Description) == 3);
static_assert(offsetof(EvdoMeasParams, EvmPeakActivated) == 43);
static_assert(offsetof(EvdoMeasParams, TransmitTimeErrorActivated) == 55);
static_assert(offsetof(EvdoMeasParams, AcpStatisticCount) == 56);
static_assert(offsetof(EvdoMeasParams, AcpOffsetFrequency) == 64);
static_assert(offsetof(EvdoMeasParams, PeakMagnitudeErrorUpperLimit) == 96);
static_assert(offsetof(EvdoMeasParams, EvmPeakUpperLimit) == 176);
static_assert(offsetof(EvdoMeasParams, AcpOffsetEnabled) == 184);
static_assert(offsetof(EvdoMeasParams, MeasurementMode) == 188);
static_assert(offsetof(EvdoMeasParams, TxStatisticCount) == 192);

// A judged value: the value, its state (0 not performed, 1 measured, 0xFF invalid) and its verdict.
struct Result {
  double Value;
  uint8_t Executed;
  uint8_t Passed;  // flag
  uint8_t reserved[6];
};
static_assert(sizeof(Result) == 16);
static_assert(offsetof(Result, Executed) == 8);
static_assert(offsetof(Result, Passed) == 9);

// The block without the ACP graph; with it, the nine graph values follow at kAcpGraphAt.
struct EvdoMeasData {
  Result AtPower;
  Result CarrierFeedthru;
  Result CarrierFrequencyError;
  Result EvmPeak;
  Result EvmRms;
  Result IqImbalance;
  Result MagnitudeErrorPeak;
  Result MagnitudeErrorRms;
  Result MaximumPower;
  Result MinimumPower;
  Result PeakPhaseError;
  Result RmsPhaseError;
  Result WaveformQuality;
  double AcpChannelPower;
  uint8_t AcpExecuted;
  uint8_t AcpPassed;  // flag
  uint8_t reserved0[6];
  double Acp[8];  // dB at -offset 4, -3, -2, -1, +1, +2, +3, +4
  // The transmit time error as a result, with the graph slot in the place of the padding.
  double TimimgError;
  uint8_t TimimgErrorExecuted;
  uint8_t TimimgErrorPassed;  // flag
  uint8_t reserved1[2];
  // Where the graph values were kept in memory; a stored block holds no address, so it is always 0.
  uint32_t GraphSlot;
};
static_assert(sizeof(EvdoMeasData) == 304);
static_assert(offsetof(EvdoMeasData, WaveformQuality) == 192);
static_assert(offsetof(EvdoMeasData, AcpChannelPower) == 208);
static_assert(offsetof(EvdoMeasData, AcpExecuted) == 216);
static_assert(offsetof(EvdoMeasData, AcpPassed) == 217);
static_assert(offsetof(EvdoMeasData, Acp) == 224);
static_assert(offsetof(EvdoMeasData, TimimgError) == 288);
static_assert(offsetof(EvdoMeasData, TimimgErrorPassed) == 297);
static_assert(offsetof(EvdoMeasData, GraphSlot) == 300);

// The ACP graph behind the block: the eight ACP values with the channel bar (0.0) between -offset 1 and +offset 1.
constexpr size_t kAcpGraphAt = sizeof(EvdoMeasData);
constexpr int kAcpGraphPoints = 9;
constexpr size_t kMeasWithGraph = kAcpGraphAt + kAcpGraphPoints * sizeof(double);
static_assert(kMeasWithGraph == 376);

}  // namespace evdomeas
