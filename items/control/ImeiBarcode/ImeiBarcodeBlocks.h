// The stored blocks of "Compare IMEI to Scanner" (parameters 128 bytes, measurements 297 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace imeibarcode {

enum : int32_t { CompareTac = 0, CompareImei = 1 };
enum : int32_t { CodeFromStart = 0, CodeFromDialog = 1 };

struct ImeiParams {
  int32_t CompareMode;
  char Description[40];
  char InputTitle[80];
  int32_t CodeSource;
};
static_assert(sizeof(ImeiParams) == 128);
static_assert(offsetof(ImeiParams, Description) == 4);
static_assert(offsetof(ImeiParams, InputTitle) == 44);
static_assert(offsetof(ImeiParams, CodeSource) == 124);

struct ImeiMeas {
  char ScannedPart[20];
  char DevicePart[20];
  uint8_t CodePassed;  // flag
  uint8_t CodeState;   // 0 not performed, 1 compared, 0xFF invalid
  char EnteredCode[255];
};
static_assert(sizeof(ImeiMeas) == 297);
static_assert(offsetof(ImeiMeas, DevicePart) == 20);
static_assert(offsetof(ImeiMeas, CodePassed) == 40);
static_assert(offsetof(ImeiMeas, CodeState) == 41);
static_assert(offsetof(ImeiMeas, EnteredCode) == 42);

}  // namespace imeibarcode
