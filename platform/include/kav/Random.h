// A 15-bit random generator (0..32767): the demo formulas divide by 32767, glibc's RAND_MAX is larger.
#pragma once
#include <cstdint>
#include "kav/Export.h"

namespace kav {

constexpr int kRand15Max = 32767;
// The classic linear congruential generator of the Microsoft C library; one state for
// the whole process, guarded so that two threads never tear it.
KAV_API int Rand15();
KAV_API void SRand15(uint32_t seed);

}  // namespace kav
