// The 15-bit linear congruential generator the demo values were made with.
#include "kav/Random.h"

#include <atomic>

namespace kav {
namespace {

std::atomic<uint32_t> g_state{1};

}  // namespace

int Rand15() {
  // A compare-and-swap loop so that two threads never lose or share a step.
  uint32_t old = g_state.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = old * 214013u + 2531011u;
  } while (!g_state.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFFu);
}

void SRand15(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

}  // namespace kav
