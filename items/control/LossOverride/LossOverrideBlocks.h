// The stored blocks of "Overwrite Seq. Attenuation Settings" (parameters 136 bytes, no results).
#pragma once
#include <cstddef>
#include <cstdint>

namespace lossoverride {

struct LossOverrideParams {
  char DetectedSerial[40];  // the tester's serial found by the last run
  char EnteredSequenceName[80];
  char EnteredSerial[11];
  uint8_t reserved;
  uint32_t EnteredStep;
};
static_assert(sizeof(LossOverrideParams) == 136);
static_assert(offsetof(LossOverrideParams, EnteredSequenceName) == 40);
static_assert(offsetof(LossOverrideParams, EnteredSerial) == 120);
static_assert(offsetof(LossOverrideParams, EnteredStep) == 132);

// Never written or read: the item has no results.
struct LossOverrideMeas {
  uint8_t unused;
};
static_assert(sizeof(LossOverrideMeas) == 1);

}  // namespace lossoverride
