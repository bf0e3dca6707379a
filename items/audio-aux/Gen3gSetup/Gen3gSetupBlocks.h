// The stored blocks of "Ordal 3G Settings" (parameters 120 bytes, measurements 64 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace gen3gsetup {

// Data sources of the DPDCH, DTCH and DCCH lists, in list order.
enum DataType : int32_t { kPn9, kPn11, kPn15, kPn16, kAllZero, kAllOne, kDataTypes };
// The values are stored in the block and written by the dialog's radio buttons, so renumbering
// them would change the meaning of saved settings.
enum FilterType : int32_t { kLowAcp, kLowEvm };
// Stored as well; the dialog offers these two values.
enum TriggerSource : int32_t { kExternal, kInternal };
// 15, 30, 60, 120, 240, 480, 960 ksps.
constexpr int32_t kSymbolRates = 7;
// Index into the rates above, which double from 15 ksps: 15 x 2 is 30 at index 1.
constexpr int32_t kSymbolRate30k = 1;
// The last index: 15 x 2 six times over is 960.
constexpr int32_t kSymbolRate960k = 6;

// The layout is fixed, with the padding spelled out as reserved members. DpdchSequenceLength ends
// at byte 28, for example, and four reserved bytes bring RfFrequency to 32, a multiple of 8.
struct SetupParams {
  uint8_t MisuseTpc;
  uint8_t SkipEnhanced;
  uint8_t SkipFrequency;
  uint8_t SkipLevel;
  uint8_t SkipModulation;
  uint8_t reserved5[3];
  int32_t DpdchDataType;
  int32_t DtchDataType;
  int32_t DcchDataType;
  // Decides which data types count: DTCH and DCCH when it is not 0, DPDCH when it is.
  uint8_t WithChannelCoding;
  uint8_t reserved21[3];
  int32_t DpdchSequenceLength;  // frames
  uint8_t reserved28[4];
  double RfFrequency;  // MHz
  double RfLevel;      // dBm
  int32_t SequenceLength;  // frames
  uint8_t reserved52[4];
  double TpcPowerStep;  // dB
  int32_t FilterType;
  // 24 digits and a terminator; from byte 68 it ends at 93, and three reserved bytes lead to the
  // next double at 96.
  char TpcPattern[25];  // '0' and '1'
  uint8_t reserved93[3];
  double InsertedBitErrors;    // %
  double InsertedBlockErrors;  // %
  int32_t SymbolRateType;
  int32_t TriggerSourceType;
};
// A member added, resized or moved stops the build here, before stored blocks could be read at
// wrong places.
static_assert(sizeof(SetupParams) == 120);
static_assert(offsetof(SetupParams, SkipModulation) == 4);
static_assert(offsetof(SetupParams, DpdchDataType) == 8);
static_assert(offsetof(SetupParams, DtchDataType) == 12);
static_assert(offsetof(SetupParams, DcchDataType) == 16);
static_assert(offsetof(SetupParams, WithChannelCoding) == 20);
static_assert(offsetof(SetupParams, DpdchSequenceLength) == 24);
static_assert(offsetof(SetupParams, RfFrequency) == 32);
static_assert(offsetof(SetupParams, RfLevel) == 40);
static_assert(offsetof(SetupParams, SequenceLength) == 48);
static_assert(offsetof(SetupParams, TpcPowerStep) == 56);
static_assert(offsetof(SetupParams, FilterType) == 64);
static_assert(offsetof(SetupParams, TpcPattern) == 68);
static_assert(offsetof(SetupParams, InsertedBitErrors) == 96);
static_assert(offsetof(SetupParams, InsertedBlockErrors) == 104);
static_assert(offsetof(SetupParams, SymbolRateType) == 112);
static_assert(offsetof(SetupParams, TriggerSourceType) == 116);

// Four groups of 16 bytes: a double, its flag and seven reserved bytes, 64 in total.
struct SetupMeas {
  double DtchBitError;  // %
  // Not 0 once the rate was asked; the rate beside it may still be the mark for "no number".
  uint8_t DtchBitErrorMeasured;
  uint8_t reserved9[7];
  double DtchBlockError;  // %
  uint8_t DtchBlockErrorMeasured;
  uint8_t reserved25[7];
  double DcchBitError;  // %
  uint8_t DcchBitErrorMeasured;
  uint8_t reserved41[7];
  double DcchBlockError;  // %
  uint8_t DcchBlockErrorMeasured;
  uint8_t reserved57[7];
};
static_assert(sizeof(SetupMeas) == 64);
static_assert(offsetof(SetupMeas, DtchBitErrorMeasured) == 8);
static_assert(offsetof(SetupMeas, DtchBlockError) == 16);
static_assert(offsetof(SetupMeas, DtchBlockErrorMeasured) == 24);
static_assert(offsetof(SetupMeas, DcchBitError) == 32);
static_assert(offsetof(SetupMeas, DcchBitErrorMeasured) == 40);
static_assert(offsetof(SetupMeas, DcchBlockError) == 48);
static_assert(offsetof(SetupMeas, DcchBlockErrorMeasured) == 56);

}  // namespace gen3gsetup
