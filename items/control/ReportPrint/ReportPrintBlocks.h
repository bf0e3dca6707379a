// The stored blocks of "Print Report Parts" (parameters 44 bytes, measurements 1 byte).
#pragma once
#include <cstddef>
#include <cstdint>

namespace reportprint {

struct ReportPrintParams {
  char FilterText[40];
  uint8_t AlwaysShowBasicInit;  // flags
  uint8_t AlwaysShowEndItems;
  uint8_t OverwriteViewFilter;
  uint8_t StartPrinting;
};
static_assert(sizeof(ReportPrintParams) == 44);
static_assert(offsetof(ReportPrintParams, AlwaysShowBasicInit) == 40);
static_assert(offsetof(ReportPrintParams, AlwaysShowEndItems) == 41);
static_assert(offsetof(ReportPrintParams, OverwriteViewFilter) == 42);
static_assert(offsetof(ReportPrintParams, StartPrinting) == 43);

// Never written or read: the item has no results.
struct ReportPrintMeas {
  uint8_t unused;
};
static_assert(sizeof(ReportPrintMeas) == 1);

}  // namespace reportprint
