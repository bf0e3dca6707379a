// Tests of the 15-bit random generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "kav/Random.h"

TEST(Random, ClassicSequence) {
  kav::SRand15(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(kav::Rand15(), value);
  // Seeding again with the same value restarts the sequence from its first number.
  kav::SRand15(1);
  EXPECT_EQ(kav::Rand15(), 41);
}

TEST(Random, StaysInRange) {
  kav::SRand15(12345);
  for (int i = 0; i < 200000; ++i) {
    int v = kav::Rand15();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kav::kRand15Max);
  }
}

// Two threads drawing at once take distinct steps of the one sequence: none lost, none twice.
TEST(Random, ThreadsShareOneSequence) {
  constexpr int kPerThread = 20000;
  kav::SRand15(7);
  std::vector<int> single;
  // The reference: the same 40000 steps drawn by one thread from the same seed.
  for (int i = 0; i < 2 * kPerThread; ++i) single.push_back(kav::Rand15());

  kav::SRand15(7);
  std::vector<int> a, b;
  std::thread ta([&] { for (int i = 0; i < kPerThread; ++i) a.push_back(kav::Rand15()); });
  std::thread tb([&] { for (int i = 0; i < kPerThread; ++i) b.push_back(kav::Rand15()); });
  ta.join();
  tb.join();
  // Which thread gets which number depends on scheduling, so only the sorted collections can be
  // compared. Sorting keeps repeated numbers, so a step lost or handed out twice would show as a
  // difference.
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  std::sort(single.begin(), single.end());
  EXPECT_EQ(a, single);
}
