// What the WCDMA and HSDPA call setups store of the open-loop power tests: one result (16 bytes) and the bits of "Selected Open Loop Measurements".
#pragma once
#include <cstdint>

namespace kav::wcdma {

// One open-loop power result.
struct OpenLoopResult {
  double Value;  // dBm
  uint8_t Passed;
  uint8_t Executed;  // 0 not performed, 1 measured, 0xFF "NAN"
  uint8_t pad[6];
};
static_assert(sizeof(OpenLoopResult) == 16);

// "Selected Open Loop Measurements": the three registration tests, the call test, and the
// measurement as a whole.
constexpr uint32_t kRegistrationTest[3] = {0x1, 0x2, 0x4};
constexpr uint32_t kOpenLoopCallTest = 0x8;
constexpr uint32_t kOpenLoopEnabled = 0x10;

}  // namespace kav::wcdma
