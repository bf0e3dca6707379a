// Tests of the demo values: the formulas at known random draws, and that results stay within their bounds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>

#include "kav/Random.h"
#include "kav/SubModuleLink.h"

namespace {

// A seed whose first draw is `wanted`, so a test can check the formulas at the ends of the range.
std::optional<uint32_t> SeedDrawing(int wanted) {
  // Each candidate reseeds the generator and looks at one draw only. The search leaves the
  // generator just past that draw, so callers must seed again with the result.
  for (uint32_t seed = 0; seed < 10'000'000u; ++seed) {
    kav::SRand15(seed);
    if (kav::Rand15() == wanted) return seed;
  }
  // Without a match the caller gets no seed at all and can stop, rather than test the formulas at
  // the wrong draw.
  return std::nullopt;
}

// The next draw of the generator without consuming it.
int PeekAfterSeed(uint32_t seed) {
  // Looking at the draw advances the generator, so the caller has to seed with the same value
  // again before Randomize can meet it.
  kav::SRand15(seed);
  return kav::Rand15();
}

TEST(Randomize, EqualBoundsGiveTheBound) {
  SubModuleLink link;
  // Compared exactly, even for doubles: a span of zero must return the bound without rounding.
  EXPECT_EQ(link.Randomize(5.0, 5.0), 5.0);
  EXPECT_EQ(link.Randomize(-3, -3), -3);
  EXPECT_EQ(link.Randomize(7ul, 7ul), 7ul);
}

TEST(Randomize, FormulasAtAKnownDraw) {
  SubModuleLink link;
  const uint32_t seed = 12345;
  const int r = PeekAfterSeed(seed);

  kav::SRand15(seed);
  // The span equals the divisor 32767, so the result is the draw itself.
  EXPECT_EQ(link.Randomize(0.0, 32767.0), static_cast<double>(r));
  kav::SRand15(seed);
  // Reversed bounds must give the same as 0 to 10. The integer division cuts: a draw of 16383
  // gives 163830 / 32767 = 4, and 16384 gives 5.
  EXPECT_EQ(link.Randomize(10, 0), r * 10 / 32767);
  kav::SRand15(seed);
  EXPECT_EQ(link.Randomize(0, 10), r * 10 / 32767);
  kav::SRand15(seed);
  EXPECT_EQ(link.Randomize(-100, 100), -100 + r * 200 / 32767);
  kav::SRand15(seed);
  EXPECT_EQ(link.Randomize(100ul, 1100ul), 100ul + static_cast<unsigned long>(r) * 1000ul / 32767ul);
  kav::SRand15(seed);
  // The lower bound is -80 although it comes second; the tolerance allows for rounding when the
  // terms are grouped differently.
  EXPECT_DOUBLE_EQ(link.Randomize(-70.0, -80.0), -80.0 + r * 10.0 / 32767.0);
}

TEST(Randomize, DrawZeroGivesLowerAndDrawMaxGivesUpperBound) {
  SubModuleLink link;
  const auto zero = SeedDrawing(0);
  const auto top = SeedDrawing(kav::kRand15Max);
  // Both seeds are dereferenced below, so the test must end here if either is missing.
  ASSERT_TRUE(zero && top);
  struct Case {
    uint32_t seed;
    bool upper;
  } cases[] = {{*zero, false}, {*top, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upper ? "upper" : "lower");
    kav::SRand15(c.seed);
    EXPECT_EQ(link.Randomize(-80.0, -70.0), c.upper ? -70.0 : -80.0);
    kav::SRand15(c.seed);
    EXPECT_EQ(link.Randomize(10, 0), c.upper ? 10 : 0);
    kav::SRand15(c.seed);
    // This span is 4294967295, which does not fit a 32-bit int.
    EXPECT_EQ(link.Randomize(INT_MAX, INT_MIN), c.upper ? INT_MAX : INT_MIN);
    kav::SRand15(c.seed);
    // Multiplying this span by the draw would wrap in unsigned long.
    EXPECT_EQ(link.Randomize(0ul, ULONG_MAX), c.upper ? ULONG_MAX : 0ul);
    kav::SRand15(c.seed);
    // Neither bound has an exact binary form, so this catches rounding that moves the result off
    // the bound.
    EXPECT_EQ(link.Randomize(0.1, 0.3), c.upper ? 0.3 : 0.1);
  }
}

TEST(Randomize, ResultsStayWithinTheirBounds) {
  SubModuleLink link;
  // A fixed seed makes a failure repeatable.
  kav::SRand15(1);
  const double doubles[][2] = {{-70.0, -80.0}, {0.1, 0.3}, {-1e9, 1e9}, {1e-9, 2e-9}, {5.0, 5.0}};
  const int ints[][2] = {{10, 0}, {-500'000, 500'000}, {0, 1'000'000}, {INT_MIN, INT_MAX}, {-1, 1}};
  const unsigned long ulongs[][2] = {{10ul, 0ul}, {0ul, 1'000'000ul}, {0ul, ULONG_MAX}, {4000000000ul, 4294967295ul}};
  for (int round = 0; round < 3000; ++round) {
    for (const auto& b : doubles) {
      const double v = link.Randomize(b[0], b[1]);
      // Some pairs are given in reverse, such as -70 and -80, so the bounds are sorted before the
      // check.
      ASSERT_GE(v, std::min(b[0], b[1]));
      ASSERT_LE(v, std::max(b[0], b[1]));
    }
    for (const auto& b : ints) {
      const int v = link.Randomize(b[0], b[1]);
      ASSERT_GE(v, std::min(b[0], b[1]));
      ASSERT_LE(v, std::max(b[0], b[1]));
    }
    for (const auto& b : ulongs) {
      const unsigned long v = link.Randomize(b[0], b[1]);
      ASSERT_GE(v, std::min(b[0], b[1]));
      ASSERT_LE(v, std::max(b[0], b[1]));
    }
  }
}

TEST(Randomize, SeedsOnceWhenNotSeeded) {
  SubModuleLink link;
  // Cleared by hand, so the test does not depend on what the constructor leaves in the flag.
  link.RandomSeeded = false;
  link.Randomize(0, 10);
  EXPECT_TRUE(link.RandomSeeded);
}

}  // namespace
