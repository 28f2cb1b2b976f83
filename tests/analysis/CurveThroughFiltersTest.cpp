// SPDX-License-Identifier: GPL-3.0-or-later
// The curve measured between the filters around it, or from the capture as it is when there
// are none to take out.
#include "analysis/CurveThroughFilters.h"
#include "GeneratedChains.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Plays known signals through a known curve and filters, then checks the curve estimated from what
// went in and came out. play() drops the settling lead from both sides, so sample n of x still
// belongs to sample n of y. One test expects a blocker after the curve to be found and undone, the
// other expects the plain estimate when nothing can be taken out. Both take
// estimateTransferFunction() on the same capture as the yardstick.
constexpr double rate = 48000.0;
constexpr double amplitude = 0.9;
constexpr size_t length = 65536;
constexpr size_t lead = 48000; // the filters settle first

// Subtracting tanh(0.6) puts the curve through zero but leaves its sides unequal: 0.9 gives about
// 0.45, -0.9 about -1.37. A sine therefore comes out with a mean, which the blocker removes.
double asymmetricClip(double x)
{
    return std::tanh(2.0 * x + 0.6) - std::tanh(0.6);
}

struct Capture
{
    std::vector<double> x, y;
};

Capture play(const std::vector<double>& input, const chains::Chain& chain)
{
    const auto output = chains::play(input, chains::staticCurve(asymmetricClip), chain, rate, input.size());
    return { { input.begin() + lead, input.end() }, { output.begin() + lead, output.end() } };
}

// The interface's DC blocker after the curve: it turns the low harmonics and removes the mean.
const chains::Chain dcBlocked { {}, { { 1, 20.0 } }, false, 0.0 };
} // namespace

TEST(CurveThroughFilters, ADcBlockerAfterTheCurveIsTakenOutAndTheCurvePlacedAtZero)
{
    const auto capture = play(chains::tone(220.0, amplitude, rate, lead + length), dcBlocked);
    const auto curve = analysis::estimateCurveThroughFilters(capture.x, capture.y, 50, EstimationMethod::Mean,
                                                             analysis::DelayBasis::given);
    ASSERT_TRUE(curve.estimate.valid);
    EXPECT_TRUE(curve.compensated);
    EXPECT_TRUE(curve.placedAtZero);
    // The fitted value is in radians per sample; 20 Hz is about 0.00262 at this rate.
    EXPECT_NEAR(curve.filters.after.b * rate / (2.0 * M_PI), 20.0, 1.0);

    const auto plain = estimateTransferFunction(capture.x, capture.y, 50, EstimationMethod::Mean);
    // shapeError() fits gain and offset away, so only a wrong bend counts.
    const double throughFilters =
        chains::shapeError(analysis::placedAtZero(curve.estimate.smoothedTable), asymmetricClip, amplitude, 0.98);
    const double asItIs = chains::shapeError(plain.smoothedTable, asymmetricClip, amplitude, 0.98);
    EXPECT_LT(throughFilters, 1e-2);
    EXPECT_GT(asItIs, 5.0 * throughFilters) << "the blocker bends the curve measured as it is";
}

TEST(CurveThroughFilters, WithoutFiltersToTakeOutTheEstimateIsThePlainOne)
{
    struct Case
    {
        const char* name;
        std::vector<double> input;
        chains::Chain chain;
    };
    // The phase is quadratic in n, so the frequency is 50 + 0.008 n Hz: 434 Hz after the lead,
    // about 958 Hz at the end. That leaves no steady tone to find the blocker on.
    std::vector<double> glide(lead + length);
    for (size_t n = 0; n < glide.size(); ++n)
        glide[n] = amplitude * std::sin(2.0 * M_PI * (50.0 + 0.004 * static_cast<double>(n)) * n / rate);
    const Case cases[] = {
        { "tone without filters", chains::tone(220.0, amplitude, rate, lead + length), { {}, {}, false, 0.0 } },
        { "glide through a DC blocker", glide, dcBlocked },
    };
    for (const auto& c : cases)
    {
        const auto capture = play(c.input, c.chain);
        const auto curve = analysis::estimateCurveThroughFilters(capture.x, capture.y, 50, EstimationMethod::Mean,
                                                                 analysis::DelayBasis::given);
        EXPECT_FALSE(curve.compensated) << c.name;
        EXPECT_FALSE(curve.placedAtZero) << c.name;
        const auto plain = estimateTransferFunction(capture.x, capture.y, 50, EstimationMethod::Mean);
        // Exact equality, not nearness: the fallback has to give the very same table.
        EXPECT_EQ(curve.estimate.smoothedTable, plain.smoothedTable) << c.name;
        EXPECT_EQ(curve.estimate.valid, plain.valid) << c.name;
    }
}
