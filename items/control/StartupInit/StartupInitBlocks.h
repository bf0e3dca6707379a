// The stored blocks of "Basic Initializing" (parameters 8 bytes, measurements 1814 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace startupinit {

// Fixes the byte layout of two records that are stored and read back as raw blocks. The first
// holds the settings and the second what a run recorded, with text fields of fixed size around a
// time stamp. The assertions stop the build when a field moves, since stored blocks would then be
// read at wrong offsets.
struct StartupInitParams {
  uint32_t GroupMask;
  uint8_t SkipReset;          // flag
  uint8_t ReportScreen;       // flag
  uint8_t ExternalReference;  // flag
  uint8_t reserved;
};
static_assert(sizeof(StartupInitParams) == 8);
static_assert(offsetof(StartupInitParams, SkipReset) == 4);
static_assert(offsetof(StartupInitParams, ReportScreen) == 5);
static_assert(offsetof(StartupInitParams, ExternalReference) == 6);

struct StartupInitResult {
  char HeaderOperator[255];
  char HeaderComment[255];
  char HeaderBitmap[260];
  char TesterIdent[255];
  char OptionList[512];
  // The texts before this byte add up to 255+255+260+255+512 = 1537, so the flag brings Hour to
  // the even offset 1538 and the compiler inserts no padding.
  uint8_t TimeValid;  // flag
  uint16_t Hour;
  uint16_t Minute;
  uint16_t Second;
  uint16_t Day;
  uint16_t Month;
  uint16_t Year;
  uint16_t DayOfWeek;
  uint16_t Milliseconds;
  char SequenceFile[260];
};
static_assert(sizeof(StartupInitResult) == 1814);
static_assert(offsetof(StartupInitResult, HeaderComment) == 255);
static_assert(offsetof(StartupInitResult, HeaderBitmap) == 510);
static_assert(offsetof(StartupInitResult, TesterIdent) == 770);
static_assert(offsetof(StartupInitResult, OptionList) == 1025);
static_assert(offsetof(StartupInitResult, TimeValid) == 1537);
static_assert(offsetof(StartupInitResult, Hour) == 1538);
static_assert(offsetof(StartupInitResult, Year) == 1548);
static_assert(offsetof(StartupInitResult, Milliseconds) == 1552);
static_assert(offsetof(StartupInitResult, SequenceFile) == 1554);

}  // namespace startupinit
