// The stored blocks of "Bluetooth Power Step" (parameters 48 bytes, measurements 1 byte never written).
#pragma once
#include <cstddef>
#include <cstdint>

namespace bttxlevels {

// "Step Selection" and the dialog's radio codes.
enum StepSelection : int32_t { kMaximum = 0, kMinimum = 1, kStepUp = 2, kStepDown = 3 };

struct StepParams {
  char Description[40];
  int32_t StepSelection;
  uint8_t LimitReached;  // run state: the single step found the device at its power limit
  uint8_t pad[3];
};
static_assert(sizeof(StepParams) == 48);
static_assert(offsetof(StepParams, StepSelection) == 40);
static_assert(offsetof(StepParams, LimitReached) == 44);

// The item measures nothing; the block only keeps the sequence's layout.
struct StepMeas {
  uint8_t unused;
};
static_assert(sizeof(StepMeas) == 1);

}  // namespace bttxlevels
