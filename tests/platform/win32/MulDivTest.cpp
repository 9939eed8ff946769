/*
 * Checks that MulDiv multiplies at 64-bit width, rounds halves away from zero when it divides, and
 * returns -1 for a zero divisor or for a quotient that does not fit an int.
 */
#include "platform/win32/MulDiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct MulDivCase {
    int number;
    int numerator;
    int denominator;
    int expected;
};

TEST(MulDiv, RoundsHalfAwayFromZeroThroughA64BitProduct) {
    // In the INT_MAX row the product is close to 2^62, far beyond an int, though the quotient fits
    // again.
    const MulDivCase cases[] = {
        {1000, 176400, 1000, 176400},
        {352800, 1000, 176400, 2000},
        {3, 176400, 1000, 529}, // 529.2
        {1, 3, 2, 2},           // 1.5 up
        {-1, 3, 2, -2},         // -1.5 away from zero
        {5, 1, -2, -3},         // -2.5 away from zero
        {-5, -1, 2, 3},
        {7, 1, 3, 2}, // 2.33
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
        {0, 123, 7, 0},
    };
    for (const MulDivCase& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(MulDiv, ZeroDivisorAndOverflowGiveMinusOne) {
    EXPECT_EQ(MulDiv(10, 10, 0), -1);
    EXPECT_EQ(MulDiv(INT_MAX, 2, 1), -1);
    // Negating INT_MIN gives 2147483648, one more than INT_MAX.
    EXPECT_EQ(MulDiv(INT_MIN, -1, 1), -1);
    EXPECT_EQ(MulDiv(INT_MIN, 2, 1), -1);
}

} // namespace
