// The stored blocks of "WCDMA Testpatterns A..H": the 248-byte parameter block and the result block, a 96-byte head followed by one result part per selected pattern.
#pragma once
#include <cstddef>
#include <cstdint>

namespace wcdmapatterns {

// Bits of SelectedTests: patterns A (0x01) to H (0x80), then these.
constexpr uint32_t PatternSelect = 0xFF;
constexpr uint32_t MaxPowerTest = 0x100;
constexpr uint32_t MinPowerTest = 0x200;
constexpr uint32_t WithGraphics = 0x400;
constexpr uint32_t SkipChannelSetup = 0x800;

constexpr int kPatterns = 8;

struct PatternsParams {
  uint32_t DownlinkChannel;
  uint8_t reserved4[4];
  double AichLevel, DpdchLevel, PccpchLevel, CpichLevel, PschLevel, PichLevel, SccpchLevel, SschLevel;
  double RfLevel;
  double DpcchDpdchOffset;
  int32_t Connector;
  uint8_t reserved92[4];
  double AttenuationIn;
  double AttenuationOut;
  char Description[40];
  uint32_t SelectedTests;
  uint8_t reserved156[4];
  double MaxPowerLowerLimit;
  double MaxPowerUpperLimit;
  double MinPowerUpperLimit;
  double StepTol0dB10;
  double StepTol0dB1;
  double StepTol1dB10;
  double StepTol2dB10;
  double StepTol1dB1;
  double StepTol2dB50;
  double StepTol2dB1;
  int32_t OperatingBandIndex;
  uint8_t reserved244[4];
};
static_assert(sizeof(PatternsParams) == 248);
static_assert(offsetof(PatternsParams, AichLevel) == 8);
static_assert(offsetof(PatternsParams, RfLevel) == 72);
static_assert(offsetof(PatternsParams, Connector) == 88);
static_assert(offsetof(PatternsParams, AttenuationIn) == 96);
static_assert(offsetof(PatternsParams, Description) == 112);
static_assert(offsetof(PatternsParams, SelectedTests) == 152);
static_assert(offsetof(PatternsParams, MaxPowerLowerLimit) == 160);
static_assert(offsetof(PatternsParams, StepTol0dB10) == 184);
static_assert(offsetof(PatternsParams, StepTol2dB1) == 232);
static_assert(offsetof(PatternsParams, OperatingBandIndex) == 240);

// One pattern's verdict in the head.
struct PatternEntry {
  // Held the result part's address in memory; stored 0, the part's place follows from the selection.
  uint32_t Location;
  uint8_t Passed;
  uint8_t Executed;
  uint8_t reserved6[2];
};
static_assert(sizeof(PatternEntry) == 8);

// The head of the result block; the result parts of the selected patterns follow it in the order A to H.
struct PatternsMeas {
  PatternEntry Entries[kPatterns];
  double MaxPower;
  uint8_t MaxPowerPassed;
  uint8_t MaxPowerExecuted;
  uint8_t reserved74[6];
  double MinPower;
  uint8_t MinPowerPassed;
  uint8_t MinPowerExecuted;
  uint8_t reserved90[6];
};
static_assert(sizeof(PatternsMeas) == 96);
static_assert(offsetof(PatternsMeas, MaxPower) == 64);
static_assert(offsetof(PatternsMeas, MaxPowerExecuted) == 73);
static_assert(offsetof(PatternsMeas, MinPower) == 80);
static_assert(offsetof(PatternsMeas, MinPowerExecuted) == 89);

// A pattern's result part with n points; the tester judges each step as a flag byte (A to C) or as 1.0/0.0 (D to H).
template <int N, class Check>
struct PatternResult {
  double Absolute[N];
  double Relative[N - 1];
  Check LimitCheck[N];
  uint8_t reservedCheck[(8 - (N * sizeof(Check)) % 8) % 8];
  double MaxAccError;
  int32_t MaxAccIndex;
  uint8_t MaxAccPassed;
  uint8_t RelativePassed;
  uint8_t AbsoluteHasNan;
  uint8_t RelativeHasNan;
};
using ResultA = PatternResult<61, uint8_t>;
using ResultBC = PatternResult<51, uint8_t>;
using ResultDEF = PatternResult<100, double>;
using ResultGH = PatternResult<76, double>;
static_assert(sizeof(ResultA) == 1048 && offsetof(ResultA, Relative) == 488 && offsetof(ResultA, LimitCheck) == 968 &&
              offsetof(ResultA, MaxAccError) == 1032 && offsetof(ResultA, MaxAccPassed) == 1044);
static_assert(sizeof(ResultBC) == 880 && offsetof(ResultBC, Relative) == 408 && offsetof(ResultBC, LimitCheck) == 808 &&
              offsetof(ResultBC, MaxAccError) == 864 && offsetof(ResultBC, RelativeHasNan) == 879);
static_assert(sizeof(ResultDEF) == 2408 && offsetof(ResultDEF, Relative) == 800 &&
              offsetof(ResultDEF, LimitCheck) == 1592 && offsetof(ResultDEF, MaxAccError) == 2392 &&
              offsetof(ResultDEF, MaxAccIndex) == 2400);
static_assert(sizeof(ResultGH) == 1832 && offsetof(ResultGH, Relative) == 608 && offsetof(ResultGH, LimitCheck) == 1208 &&
              offsetof(ResultGH, MaxAccError) == 1816 && offsetof(ResultGH, AbsoluteHasNan) == 1830);

// Points of each pattern A to H and the size of its result part.
constexpr int kPoints[kPatterns] = {61, 51, 51, 100, 100, 100, 76, 76};
constexpr size_t kResultSize[kPatterns] = {sizeof(ResultA),   sizeof(ResultBC),  sizeof(ResultBC), sizeof(ResultDEF),
                                           sizeof(ResultDEF), sizeof(ResultDEF), sizeof(ResultGH), sizeof(ResultGH)};

// Where pattern k's result part starts in the block, or 0 when the pattern is not selected.
constexpr size_t ResultAt(uint32_t selectedTests, int k) {
  if (k < 0 || k >= kPatterns || !(selectedTests & (1u << k))) return 0;
  size_t at = sizeof(PatternsMeas);
  for (int j = 0; j < k; ++j)
    if (selectedTests & (1u << j)) at += kResultSize[j];
  return at;
}
// The size of the result block for a selection.
constexpr size_t MeasSize(uint32_t selectedTests) {
  size_t size = sizeof(PatternsMeas);
  for (int k = 0; k < kPatterns; ++k)
    if (selectedTests & (1u << k)) size += kResultSize[k];
  return size;
}
static_assert(MeasSize(0) == 96 && MeasSize(0xFF) == 13792);

// The result block of the defaults (every pattern selected), as the library declares it.
struct PatternsDefaultMeas {
  PatternsMeas head;
  ResultA a;
  ResultBC b, c;
  ResultDEF d, e, f;
  ResultGH g, h;
};
static_assert(sizeof(PatternsDefaultMeas) == MeasSize(0xFF));

}  // namespace wcdmapatterns
