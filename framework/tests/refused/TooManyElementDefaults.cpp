// A field table that gives an array more element defaults than it holds: compiling it must fail.
#include "kav/ItemKit.h"

namespace {
struct Block {
  double Limits[4];
};
constexpr double kLimits[] = {-36.0, -36.0, -30.0};
}  // namespace

// Three values from element 2 reach past the fourth element.
extern const kav::Field kRows[] = {KAV_FIELD(Block, Limits, "Limits", 0).ElementDefaults(kLimits, 2)};
