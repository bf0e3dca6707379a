// The parameter block of "Extended Test End": the shared test-end bytes, then the signet and the label fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "TestEndItem.h"

namespace kav::control {

struct FinishExtParams {
  uint8_t AutosaveActive;  // flag
  uint8_t AutoCloseDialog;  // flag
  uint8_t reserved1[2];
  uint32_t CloseAfterTime;
  uint8_t NanCountsAsFailed;  // flag
  char BitmapFilename[255];    // the signet's picture file; empty: the built-in signet
  uint8_t BitmapActivated;     // flag; governs the dialog only
  uint8_t SignetIfPassedOnly;  // flag
  char DescriptionFieldA[40];  // the upper label
  char DescriptionField1[40];  // the three lower labels
  char DescriptionField2[40];
  char DescriptionField3[40];
  char SignetField1[40];       // the two lines above the signet
  char SignetField2[40];
  uint8_t DescriptionFieldAEnabled;  // flag
  uint8_t reserved2;
};
static_assert(sizeof(FinishExtParams) == 508);
static_assert(sizeof(FinishExtParams) == kMaxTestEndParamBytes);
// The shared nine bytes lie as in "Test End"'s block.
static_assert(offsetof(FinishExtParams, AutoCloseDialog) == offsetof(EndOfTestParams, AutoCloseDialog));
static_assert(offsetof(FinishExtParams, CloseAfterTime) == offsetof(EndOfTestParams, CloseAfterTime));
static_assert(offsetof(FinishExtParams, NanCountsAsFailed) ==
              offsetof(EndOfTestParams, NanCountsAsFailed));
static_assert(offsetof(FinishExtParams, BitmapFilename) == kSharedParamBytes);
static_assert(offsetof(FinishExtParams, BitmapActivated) == 264);
static_assert(offsetof(FinishExtParams, SignetIfPassedOnly) == 265);
static_assert(offsetof(FinishExtParams, DescriptionFieldA) == 266);
static_assert(offsetof(FinishExtParams, DescriptionField1) == 306);
static_assert(offsetof(FinishExtParams, DescriptionField2) == 346);
static_assert(offsetof(FinishExtParams, DescriptionField3) == 386);
static_assert(offsetof(FinishExtParams, SignetField1) == 426);
static_assert(offsetof(FinishExtParams, SignetField2) == 466);
static_assert(offsetof(FinishExtParams, DescriptionFieldAEnabled) == 506);

}  // namespace kav::control
