#include "dsp/CorrectlyRounded.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The correctly rounded float of sin, tan, exp2 and pow, checked against long double (64 or
// 113 significant bits where the platform has them) at every argument the tables pass and along
// a sweep of their ranges. Where the oracle itself lies too close to half-way between two
// floats to decide, the test says so instead of trusting it.
namespace vell
{
namespace
{

struct Oracle
{
    float rounded = 0.0f;
    bool decisive = false;
};

Oracle roundedFromLongDouble (long double exact)
{
    const float nearest = (float) exact;
    const float other = exact > (long double) nearest ? std::nextafter (nearest, FLT_MAX) : std::nextafter (nearest, -FLT_MAX);
    const long double halfway = ((long double) nearest + (long double) other) / 2.0L;
    // A few ulps of the oracle's own precision: its libm is not exact either.
    const long double margin = 8.0L * std::fabs (exact) * LDBL_EPSILON;
    return { nearest, std::fabs (exact - halfway) > margin };
}

struct Case
{
    std::string what;
    float x;
    float y; // second argument of pow, unused otherwise
};

void expectCorrectlyRounded (const char* name, const std::vector<Case>& cases,
                             const std::function<float (float, float)>& rounded,
                             const std::function<long double (long double, long double)>& exact)
{
    int mismatches = 0;
    for (const auto& c : cases)
    {
        const auto oracle = roundedFromLongDouble (exact ((long double) c.x, (long double) c.y));
        ASSERT_TRUE (oracle.decisive || LDBL_MANT_DIG <= DBL_MANT_DIG)
            << name << " at " << c.what << ": too close to half-way for a long double oracle";
        const float value = rounded (c.x, c.y);
        if (value != oracle.rounded && ++mismatches <= 10)
            ADD_FAILURE() << name << " at " << c.what << " (x = " << c.x << ", y = " << c.y << "): "
                          << value << " instead of " << oracle.rounded;
    }
    EXPECT_EQ (mismatches, 0) << name;
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

float floatOf (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// About `count` floats spread evenly over the bit patterns from lowest to highest.
std::vector<Case> sweep (float lowest, float highest, int count, float y = 0.0f)
{
    std::vector<Case> cases;
    const auto first = bitsOf (lowest), last = bitsOf (highest);
    const auto stride = std::max<std::uint32_t> (1, (last - first) / (std::uint32_t) count);
    for (auto bits = first; bits <= last; bits += stride)
        cases.push_back ({ "sweep", floatOf (bits), y });
    return cases;
}

// The rates a host may run at, including the odd ones the processor accepts.
constexpr double rates[] = { 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000,
                             64000, 88200, 96000, 176400, 192000, 352800, 384000 };

// The arguments below are the ones the engine's and the Lift voices' tables pass, written out
// again here with the same float operations.
std::vector<Case> sineCases()
{
    auto cases = sweep (1.0e-4f, 6.2831855f, 100000);
    for (int i = 0; i < 512; ++i) // Ascend's oscillator table
        cases.push_back ({ "Ascend entry " + std::to_string (i), (float) i * 6.2831855f * (1.0f / 512.0f), 0.0f });
    for (int k = 0; k <= 256; ++k) // Spiral's band window
        cases.push_back ({ "Spiral entry " + std::to_string (k), 3.1415927f * (float) k / 256.0f, 0.0f });
    return cases;
}

std::vector<Case> exp2Cases()
{
    auto cases = sweep (1.0e-4f, 5.0f, 100000);
    for (int k = 0; k <= 256; ++k) // Spiral's band frequencies
        cases.push_back ({ "Spiral entry " + std::to_string (k), (float) k * (1.0f / 256.0f) * 5.0f, 0.0f });
    return cases;
}

std::vector<Case> powCases()
{
    auto cases = sweep (1.0e-4f, 1.0f, 100000, 25.6f);
    for (auto& c : cases)
        std::swap (c.x, c.y);
    for (int i = 0; i < 65; ++i) // the Focus frequencies
        cases.push_back ({ "Focus entry " + std::to_string (i), 25.6f, (float) i / 64.0f });
    return cases;
}

std::vector<Case> tanCases()
{
    auto cases = sweep (1.0e-5f, 0.63f, 100000);
    for (const double rate : rates)
    {
        const float maxFilterHz = (float) (0.2 * rate);
        const float radiansPerHz = 6.2831855f / (float) rate;
        for (int i = 0; i < 65; ++i) // the Focus prewarp
        {
            const float hz = 125.0f * correctlyRoundedPow (25.6f, (float) i / 64.0f);
            cases.push_back ({ "Focus entry " + std::to_string (i) + " at " + std::to_string ((int) rate) + " Hz",
                               std::min (maxFilterHz, hz) * radiansPerHz / 2.0f, 0.0f });
        }
    }
    return cases;
}

TEST (CorrectlyRounded, SineIsTheNearestFloat)
{
    expectCorrectlyRounded ("sin", sineCases(), [] (float x, float) { return correctlyRoundedSin (x); },
                            [] (long double x, long double) { return std::sin (x); });
}

TEST (CorrectlyRounded, TangentIsTheNearestFloat)
{
    expectCorrectlyRounded ("tan", tanCases(), [] (float x, float) { return correctlyRoundedTan (x); },
                            [] (long double x, long double) { return std::tan (x); });
}

TEST (CorrectlyRounded, Exp2IsTheNearestFloat)
{
    expectCorrectlyRounded ("exp2", exp2Cases(), [] (float x, float) { return correctlyRoundedExp2 (x); },
                            [] (long double x, long double) { return std::exp2 (x); });
}

TEST (CorrectlyRounded, PowerIsTheNearestFloat)
{
    expectCorrectlyRounded ("pow", powCases(), [] (float x, float y) { return correctlyRoundedPow (x, y); },
                            [] (long double x, long double y) { return std::pow (x, y); });
}

} // namespace
} // namespace vell
