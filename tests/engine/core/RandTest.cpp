/*
 * Checks a generator that multiplies its state by 48271 modulo 2147483647, and the ranged draws
 * built on it. Known starting states repeat the same sequence in each run, so the statistical
 * checks do not fail by chance. Where a call must not use up a draw, a copied twin is compared
 * with it afterwards.
 */
#include "engine/core/QZRand.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(Rand, RawDrawsFromStateOne) {
    CQZRand rand;
    EXPECT_EQ(rand.Draw(), 48271u);
    // 48271 * 48271 is 2330089441, and taking away 2147483647 leaves 182605794.
    EXPECT_EQ(rand.Draw(), 182605794u);
    EXPECT_EQ(rand.Draw(), 1291394886u);
}

TEST(Rand, SeedsThatReduceToZeroGiveStateOne) {
    // A state of 0 would stay 0 under multiplication, so Seed puts 1 in its place. 2147483647 is
    // the modulus itself and also reduces to 0.
    for (unsigned int seed : {0u, 2147483647u}) {
        CQZRand rand;
        // Moves the state off 1, so the check below proves that Seed set it.
        rand.Draw();
        rand.Seed(seed);
        EXPECT_EQ(rand.Draw(), 48271u) << seed;
    }
    CQZRand rand;
    rand.Seed(2147483648u); // reduces to 1
    EXPECT_EQ(rand.Draw(), 48271u);
}

TEST(Rand, EqualBoundsDrawNothing) {
    CQZRand rand;
    CQZRand twin = rand;
    EXPECT_EQ(rand.GetInt(5, 5), 5);
    EXPECT_EQ(rand.GetFloat(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(rand.GetDouble(-1.0, -1.0), -1.0);
    EXPECT_EQ(rand.Draw(), twin.Draw());
}

TEST(Rand, GetIntCoversBothValuesAboutEvenly) {
    CQZRand rand;
    rand.Seed(12345);
    int ones = 0;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        int v = rand.GetInt(0, 1);
        ASSERT_TRUE(v == 0 || v == 1);
        ones += v;
    }
    // Allows 400 either side of 10000, more than five standard deviations of about 71.
    EXPECT_NEAR(ones, draws / 2, draws / 50);
}

TEST(Rand, GetIntOverTheWholeIntRange) {
    CQZRand rand;
    rand.Seed(99);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 200; ++i) {
        // The range holds 2^32 values: its width does not fit an int, and one raw draw cannot
        // cover it.
        int v = rand.GetInt(INT_MIN, INT_MAX);
        negative = negative || v < 0;
        positive = positive || v > 0;
    }
    EXPECT_TRUE(negative);
    EXPECT_TRUE(positive);
}

TEST(Rand, ReversedBoundsAreSwapped) {
    CQZRand rand;
    for (int i = 0; i < 1000; ++i) {
        int v = rand.GetInt(3, 1);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        float f = rand.GetFloat(1.0f, 0.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        double d = rand.GetDouble(10.0, -10.0);
        ASSERT_GE(d, -10.0);
        ASSERT_LT(d, 10.0);
    }
}

TEST(Rand, TheLargestDrawStillLandsBelowMax) {
    CQZRand probe;
    // 247665088 * 48271 is one less than a multiple of 2147483647, so the next draw is the largest
    // possible.
    probe.Seed(247665088);
    ASSERT_EQ(probe.Draw(), 2147483646u);

    // (2147483646 - 1) / 2147483646 rounds to 1.0f when narrowed: that draw is thrown away.
    CQZRand rand;
    rand.Seed(247665088);
    EXPECT_LT(rand.GetFloat(0.0f, 1.0f), 1.0f);
    // Seeded again because GetFloat has already used up the largest draw.
    rand.Seed(247665088);
    double d = rand.GetDouble(0.0, 1.0);
    EXPECT_LT(d, 1.0);
    EXPECT_GT(d, 0.9999999);
}

TEST(Rand, GetFloatStaysInItsRange) {
    CQZRand rand;
    rand.Seed(7);
    double sum = 0;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        float f = rand.GetFloat(0.0f, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        sum += f;
    }
    EXPECT_NEAR(sum / draws, 0.5, 0.02);
    // One float step wide: only min lies below max.
    const float next = std::nextafter(1.0f, 2.0f);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(rand.GetFloat(1.0f, next), 1.0f);
    }
}

TEST(Rand, BoundsThatAreNotFiniteReturnMin) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CQZRand rand;
    CQZRand twin = rand;
    EXPECT_TRUE(std::isnan(rand.GetFloat(nan, 1.0f)));
    EXPECT_EQ(rand.GetFloat(0.0f, nan), 0.0f);
    EXPECT_EQ(rand.GetFloat(0.0f, inf), 0.0f);
    EXPECT_EQ(rand.GetFloat(-inf, 0.0f), -inf);
    // The first argument comes back even when it is the larger one; such bounds are not swapped.
    EXPECT_EQ(rand.GetFloat(inf, 0.0f), inf);
    EXPECT_EQ(rand.GetDouble(1.0, std::numeric_limits<double>::infinity()), 1.0);
    // The width overflows a double.
    EXPECT_EQ(rand.GetDouble(-DBL_MAX, DBL_MAX), -DBL_MAX);
    EXPECT_EQ(rand.GetDouble(DBL_MAX, -DBL_MAX), DBL_MAX);
    EXPECT_EQ(rand.Draw(), twin.Draw());
}

} // namespace
