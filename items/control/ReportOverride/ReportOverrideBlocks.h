// The stored blocks of "Overwrite Report Settings" (parameters 264 bytes, measurements 1 byte).
#pragma once
#include <cstddef>
#include <cstdint>

namespace reportoverride {

struct ReportOverrideParams {
  char AutoSavePath[260];
  uint32_t ReportMode;  // the report settings word ("Setting" of "Measurement Report")
};
static_assert(sizeof(ReportOverrideParams) == 264);
static_assert(offsetof(ReportOverrideParams, ReportMode) == 260);

// Never written or read: the item has no results.
struct ReportOverrideMeas {
  uint8_t unused;
};
static_assert(sizeof(ReportOverrideMeas) == 1);

}  // namespace reportoverride
