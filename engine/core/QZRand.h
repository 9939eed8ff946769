#pragma once
// The program's random numbers: boost's minimal-standard generator (state × 48271 mod 2^31 - 1)
// with uniform integer and real ranges. Main thread only.

#include <boost/random/linear_congruential.hpp>

#include <cstdint>

class CQZRand {
public:
    // State 1 until seeded.
    CQZRand() = default;

    // state := seed mod 2147483647; 0 becomes 1.
    void Seed(unsigned int seed);
    // Uniform over the closed range. Equal bounds return min without drawing; reversed bounds
    // are swapped.
    int GetInt(int min, int max);
    // Uniform over [min, max) after narrowing, as GetDouble otherwise.
    float GetFloat(float min, float max);
    // Uniform over [min, max). Equal bounds return min without drawing; reversed bounds are
    // swapped; a bound or a width that is not finite returns min, as does a range that gave
    // nothing below max in 65 draws.
    double GetDouble(double min, double max);

    // One raw draw: the next state, in 1 ... 2147483646.
    std::uint32_t Draw() { return m_engine(); }

private:
    template <class Real>
    Real Uniform(double min, double max);

    boost::random::minstd_rand m_engine;
};
