// Tests of the trace output, the clocks and their thread safety.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kav/Tick.h"
#include "kav/Trace.h"

namespace {

std::vector<std::string> g_traced;

void Capture(const char* text) { g_traced.emplace_back(text); }  // called under the trace lock

}  // namespace

TEST(Trace, SinkReceivesEveryText) {
  g_traced.clear();
  kav::SetTraceSink(&Capture);
  kav::Trace("value %d %s %.2f\n", 5, "x", 1.5);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) kav::Trace("t%d-%d", t, i);
    });
  }
  for (auto& th : threads) th.join();
  kav::SetTraceSink(nullptr);
  kav::Trace("not captured");
  ASSERT_EQ(g_traced.size(), 801u);
  EXPECT_EQ(g_traced[0], "value 5 x 1.50\n");
}

TEST(Tick, ClocksDoNotGoBack) {
  uint64_t n1 = kav::QueryPerformanceCounter();
  uint32_t t1 = kav::GetTickCount();
  uint64_t n2 = kav::QueryPerformanceCounter();
  uint32_t t2 = kav::GetTickCount();
  EXPECT_LE(n1, n2);
  EXPECT_LT(static_cast<uint32_t>(t2 - t1), 0x80000000u);  // wrap-safe difference, never negative
}
