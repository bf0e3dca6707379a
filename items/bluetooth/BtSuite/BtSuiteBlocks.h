// The stored blocks of "Bluetooth Test Set" (parameters 352 bytes, measurements 24760 bytes and the traces and scan
// curves behind them).
#pragma once
#include <cstddef>
#include <cstdint>

namespace btsuite {

constexpr int kChannels = 79;   // Bluetooth channels 0 to 78
constexpr int kTests = 10;      // bit t of "Selected Tests" is test t
constexpr int kScanTests = 8;   // the tests with scan curves
constexpr int kStatistics = 3;  // average, minimum, maximum
constexpr int kTracePoints = 2500;

enum Test : int { kNominalPower, kLeakagePower, kPeakPower, kPacketAlignment, kFrequencyAccuracy, kFrequencyDrift,
                  kMaximumDriftRate, kAverageDeviation, kMinimumDeviation, kMaximumDeviation };
enum Statistic : int { kAverage = 0, kMinimum = 1, kMaximum = 2 };

struct SuiteParams {
  uint8_t AverageDeviationEnabled;  // 0
  uint8_t FrequencyAccuracyEnabled;
  uint8_t FrequencyDriftEnabled;
  uint8_t LeakagePowerEnabled;
  uint8_t MaximumDriftRateEnabled;
  uint8_t MaximumDeviationEnabled;
  uint8_t MinimumDeviationEnabled;
  uint8_t NominalPowerEnabled;
  uint8_t PacketAlignmentEnabled;
  uint8_t PeakPowerEnabled;
  uint8_t reserved0[2];
  int32_t HoppingSchemeIndex;  // 12
  int32_t PacketTypeIndex;
  int32_t TestmodeTypeIndex;
  char Description[40];        // 24
  uint32_t DisplayChannel;     // 64
  uint32_t SequenceTestLength;
  uint32_t RxFrequency;
  uint32_t TxFrequency;
  double TxLevel;              // 80, dBm
  int32_t MeasureMode;         // 88: 0 all channels, 1 single
  uint32_t SelectedTests;      // 92
  uint8_t IncludingGraphics;   // 96
  uint8_t reserved1[7];
  double AverageDeviationLower, AverageDeviationUpper;        // 104
  double FrequencyAccuracyLower, FrequencyAccuracyUpper;      // 120
  double FrequencyDriftLower, FrequencyDriftUpper;            // 136
  double LeakagePowerLower, LeakagePowerUpper;                // 152
  double MaximumDriftRateLower, MaximumDriftRateUpper;        // 168
  double MaximumDeviationLower, MaximumDeviationUpper;        // 184
  double MinimumDeviationLower, MinimumDeviationUpper;        // 200
  uint32_t Averaging;          // 216
  uint8_t reserved2[4];
  double NominalPowerLower, NominalPowerUpper;                // 224
  double PeakPowerLower, PeakPowerUpper;                      // 240
  double TimingErrorLower, TimingErrorUpper;                  // 256
  uint8_t AverageIncluded;     // 272
  uint8_t MaximumIncluded;
  uint8_t MinimumIncluded;
  uint8_t reserved3;
  int32_t StartPoint;          // 276
  uint32_t ArrayLength;
  uint8_t ChannelScanEnabled;  // 284
  uint8_t pad0[3];
  uint32_t StartChannel;       // 288
  uint32_t StopChannel;
  uint32_t ChannelCount;       // run state: the channel slot being measured
  int32_t FilterType;          // 300
  int32_t FrequencyDeviationAlgorithm;
  int32_t DataPatternType;     // 308
  int32_t TestModeType;        // 312: 0 loopback, 1 TX test
  int32_t SpanModulation;      // 316
  int32_t SpanPower;           // 320
  uint8_t reserved4[4];
  double StartPointModulation; // 328, bits
  double StartPointPower;      // 336, bits
  uint8_t PowerGraphicsFlag;   // 344, run state
  uint8_t ModulationGraphicsFlag;
  uint8_t ShowDetailedValues;
  uint8_t reserved5[5];
};
static_assert(sizeof(SuiteParams) == 352);
static_assert(offsetof(SuiteParams, HoppingSchemeIndex) == 12);
static_assert(offsetof(SuiteParams, Description) == 24);
static_assert(offsetof(SuiteParams, DisplayChannel) == 64);
static_assert(offsetof(SuiteParams, TxLevel) == 80);
static_assert(offsetof(SuiteParams, SelectedTests) == 92);
static_assert(offsetof(SuiteParams, IncludingGraphics) == 96);
static_assert(offsetof(SuiteParams, AverageDeviationLower) == 104);
static_assert(offsetof(SuiteParams, MinimumDeviationUpper) == 208);
static_assert(offsetof(SuiteParams, Averaging) == 216);
static_assert(offsetof(SuiteParams, NominalPowerLower) == 224);
static_assert(offsetof(SuiteParams, TimingErrorUpper) == 264);
static_assert(offsetof(SuiteParams, AverageIncluded) == 272);
static_assert(offsetof(SuiteParams, StartPoint) == 276);
static_assert(offsetof(SuiteParams, ChannelScanEnabled) == 284);
static_assert(offsetof(SuiteParams, StartChannel) == 288);
static_assert(offsetof(SuiteParams, ChannelCount) == 296);
static_assert(offsetof(SuiteParams, DataPatternType) == 308);
static_assert(offsetof(SuiteParams, SpanPower) == 320);
static_assert(offsetof(SuiteParams, StartPointModulation) == 328);
static_assert(offsetof(SuiteParams, PowerGraphicsFlag) == 344);
static_assert(offsetof(SuiteParams, ShowDetailedValues) == 346);

// One test's results per channel and statistic.
struct TestRecord {
  double value[kChannels][kStatistics];
  uint8_t passed[kChannels][kStatistics];    // 1 passed, 0 failed; a scan judges nothing
  uint8_t executed[kChannels][kStatistics];  // 0 not performed, 1 measured, 0xFF invalid
  uint8_t reserved[6];
};
static_assert(sizeof(TestRecord) == 2376);
static_assert(offsetof(TestRecord, passed) == 1896);
static_assert(offsetof(TestRecord, executed) == 2133);

// A curve's slot: the 4 bytes of a reference stay 0; the curve is found by the layout of the tail.
struct CurveSlot {
  uint32_t ref;
  uint8_t executed;
  uint8_t reserved[3];
};
static_assert(sizeof(CurveSlot) == 8);

struct CurveExtremes {
  double maxValue;
  uint32_t maxChannel;
  uint8_t reserved0[4];
  double minValue;
  uint32_t minChannel;
  uint8_t reserved1[4];
};
static_assert(sizeof(CurveExtremes) == 32);

struct SuiteMeas {
  TestRecord tests[kTests];
  double burstsPower, burstsTiming, burstsModulation;  // bursts out of tolerance
  CurveSlot powerTrace, modulationTrace;
  CurveSlot scan[kScanTests][kStatistics];
  CurveExtremes extremes[kScanTests][kStatistics];
};
static_assert(sizeof(SuiteMeas) == 24760);
static_assert(offsetof(SuiteMeas, burstsPower) == 23760);
static_assert(offsetof(SuiteMeas, powerTrace) == 23784);
static_assert(offsetof(SuiteMeas, scan) == 23800);
static_assert(offsetof(SuiteMeas, extremes) == 23992);

// The tail behind the fixed part: the two traces (and 40000 reserved bytes) with graphics, then three curves of one
// value per scanned channel for each scan test whose "Enabled" byte is set.
constexpr size_t kTraceArea = 80000;

}  // namespace btsuite
