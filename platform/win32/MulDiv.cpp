/*
 * Divides magnitudes and puts the sign back afterwards, so both signs round alike.
 */
#include "platform/win32/MulDiv.h"

#include <cstdint>
#include <limits>

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    // Both factors fit in 32 bits, so the product fits in 63.
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    std::int64_t divisor = denominator;
    bool negative = (product < 0) != (divisor < 0);
    std::uint64_t magnitude =
        product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
    std::uint64_t by =
        divisor < 0 ? static_cast<std::uint64_t>(-divisor) : static_cast<std::uint64_t>(divisor);
    // Adding half the divisor rounds the truncating division: 7 × 1 / 2 gives (7 + 1) / 2 = 4, and
    // -7 gives -4.
    std::uint64_t quotient = (magnitude + by / 2) / by;
    std::int64_t result =
        negative ? -static_cast<std::int64_t>(quotient) : static_cast<std::int64_t>(quotient);
    // -1 can also be a true result, as for 1 × -1 / 1.
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) {
        return -1;
    }
    return static_cast<int>(result);
}
