/*
 * Draws integers and reals from one shared engine, so each draw moves the state that the next one
 * starts from, whatever its type. GetFloat and GetDouble settle equal bounds themselves and hand
 * the rest to Uniform, which scales a raw draw and draws again when rounding lands on the upper
 * bound.
 */
#include "engine/core/QZRand.h"

#include <boost/random/uniform_int_distribution.hpp>

#include <cmath>
#include <utility>

namespace {

// A range narrowed to float can round up to max every time; the redraws are bounded.
constexpr int kRedraws = 64;

} // namespace

void CQZRand::Seed(unsigned int seed) {
    m_engine.seed(static_cast<std::uint32_t>(seed));
}

int CQZRand::GetInt(int min, int max) {
    if (min == max) {
        return min;
    }
    if (min > max) {
        std::swap(min, max);
    }
    boost::random::uniform_int_distribution<int> distribution(min, max);
    return distribution(m_engine);
}

template <class Real>
Real CQZRand::Uniform(double min, double max) {
    // Taken before the swap: reversed bounds with an infinite width return the first argument, not
    // the smaller one.
    const Real given = static_cast<Real>(min);
    if (!std::isfinite(min) || !std::isfinite(max)) {
        return given;
    }
    if (min > max) {
        std::swap(min, max);
    }
    // Finite bounds can still overflow here: -1e308 to 1e308 has an infinite width.
    const double width = max - min;
    if (!std::isfinite(width)) {
        return given;
    }
    // boost's uniform real distribution: (x - engine min) / (engine range + 1) * width + min.
    const double divisor =
        static_cast<double>(boost::random::minstd_rand::max() - boost::random::minstd_rand::min()) +
        1.0;
    for (int draw = 0; draw <= kRedraws; ++draw) {
        double unit = static_cast<double>(m_engine() - boost::random::minstd_rand::min()) / divisor;
        Real result = static_cast<Real>(unit * width + min);
        if (result < static_cast<Real>(max)) {
            return result;
        }
    }
    // After a swap this is the smaller bound, unlike given.
    return static_cast<Real>(min);
}

float CQZRand::GetFloat(float min, float max) {
    if (min == max) {
        return min;
    }
    return Uniform<float>(min, max);
}

double CQZRand::GetDouble(double min, double max) {
    if (min == max) {
        return min;
    }
    return Uniform<double>(min, max);
}
