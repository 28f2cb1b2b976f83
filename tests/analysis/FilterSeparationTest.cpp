// SPDX-License-Identifier: GPL-3.0-or-later
// The filtering around a curve, found on a steady tone and taken out: generated chains of
// coupling high-passes and the converters' low-pass around known curves.
#include "analysis/FilterSeparation.h"
#include "GeneratedChains.h"
#include "analysis/CaptureAnalysis.h"
#include "estimation/TransferEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Checks that the high-passes around a curve can be found from a steady tone and undone, so that
// the curve itself can be measured. measure() plays the tone through a generated chain, drops the
// settling lead, separates the filters and compensates the pairs. The parameterised test compares
// the results with the chain that was built. The remaining tests cover inputs where nothing should
// be taken out: an ideal device, an echo, and signals without a usable tone.
constexpr double rate = 48000.0;
constexpr double toneHz = 110.0;
constexpr double amplitude = 0.89;
constexpr size_t length = 65536;
// Long enough before the measured part for the filters to settle.
constexpr size_t lead = 48000;

// Turns radians per sample into hertz: at this rate 0.0144 is about 110 Hz.
double corner(double omega)
{
    return omega * rate / (2.0 * M_PI);
}

struct Measured
{
    analysis::FilterSeparation filters;
    std::vector<double> x, y; // as played and returned, aligned
    analysis::CompensatedPairs compensated;
};

// Compensation is called whatever the separation found; when there is nothing to take out, the
// pairs come back unchanged.
Measured measure(const chains::Device& device, const chains::Chain& chain)
{
    const auto input = chains::tone(toneHz, amplitude, rate, lead + length);
    const auto output = chains::play(input, device, chain, rate, input.size());
    Measured m;
    m.x.assign(input.begin() + lead, input.end());
    m.y.assign(output.begin() + lead, output.end());
    m.filters = analysis::separateFilters(m.x, m.y, analysis::DelayBasis::estimated);
    m.compensated = analysis::compensateFilters(m.x, m.y, m.filters);
    return m;
}

// The filters before the curve weaken the tone, so the table's ends stand for a smaller input than
// was played. A first-order high-pass at 15 Hz passes about 0.991 of 110 Hz, so the curve sees a
// peak of about 0.882, not 0.89.
double curveShapeError(const Measured& m, const chains::Curve& curve, double gainBefore)
{
    const auto estimate = estimateTransferFunction(m.compensated.x, m.compensated.y, 50, EstimationMethod::Mean);
    EXPECT_TRUE(estimate.valid);
    return chains::shapeError(estimate.smoothedTable, curve, amplitude * gainBefore, 0.98);
}

struct ChainCase
{
    const char* name;
    chains::Curve curve;
    chains::Chain chain;
    // Well above its corner f, a first-order high-pass advances the phase in proportion to f and a
    // second-order one to sqrt(2) f. The advances add up, so 3 Hz and 8 Hz give 11, and one second
    // order at 2 Hz gives about 2.83.
    double cornerSumAfterHz; // of the high-passes after the curve
    double tolerance;        // of the curve's shape
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

const ChainCase chainCases[] = {
    { "softClipBehindAnInterface", chains::softClip, { {}, { { 2, 2.0 } } }, 2.0 * std::sqrt(2.0), 1e-2 },
    { "softClipInCouplingCapacitors", chains::softClip, { { { 1, 15.0 } }, { { 1, 3.0 }, { 1, 8.0 } } }, 11.0, 1e-2 },
    { "tubeLikeInStrongFilters",
      chains::tubeLike,
      { { { 2, 40.0 } }, { { 1, 40.0 }, { 2, 1.0 } } },
      40.0 + std::sqrt(2.0),
      1e-2 },
    { "hardKneeInSecondOrders", chains::hardClip, { { { 2, 40.0 } }, { { 2, 40.0 } } }, 40.0 * std::sqrt(2.0), 2e-2 },
};

class FilterSeparation : public testing::TestWithParam<ChainCase>
{
};

TEST_P(FilterSeparation, FindsTheHighPassesAndMeasuresTheCurveBetweenThem)
{
    const auto& c = GetParam();
    const auto m = measure(chains::staticCurve(c.curve), c.chain);
    // The checks below mean nothing without an estimate, so the test stops here if there is none.
    ASSERT_TRUE(m.filters.estimated);
    EXPECT_TRUE(m.filters.explained) << m.filters.phaseMisfit;
    EXPECT_TRUE(m.filters.compensate);
    EXPECT_NEAR(m.filters.tone.omega, 2.0 * M_PI * toneHz / rate, 1e-9);
    EXPECT_NEAR(corner(m.filters.after.b), c.cornerSumAfterHz, 0.05 * c.cornerSumAfterHz);
    EXPECT_FALSE(m.filters.returnHoldsDc);

    // Between the filters the curve traces one line, rising and falling alike.
    const auto before = analysis::largestBranchGap(normaliseToPeak(m.x), normaliseToPeak(m.y));
    // Both sides are brought to a peak of one first, so the two gaps can be compared although
    // compensation may change the level.
    const auto after = analysis::largestBranchGap(normaliseToPeak(m.compensated.x), normaliseToPeak(m.compensated.y));
    EXPECT_GT(before.gap, 0.02); // called not static without the separation
    EXPECT_LT(after.gap, 0.005);
    EXPECT_LT(curveShapeError(m, c.curve, chains::gainBefore(c.chain, toneHz)), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Chains, FilterSeparation, testing::ValuesIn(chainCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilterSeparationLimits, AnIdealDeviceIsLeftAsItIs)
{
    const auto m = measure(chains::staticCurve(chains::softClip), { {}, {}, false });
    ASSERT_TRUE(m.filters.estimated);
    EXPECT_TRUE(m.filters.explained);
    EXPECT_FALSE(m.filters.compensate);
    EXPECT_EQ(m.compensated.x, m.x);
    EXPECT_EQ(m.compensated.y, m.y);
}

// Memory that no filter explains: the harmonics of an echo turn every which way.
TEST(FilterSeparationLimits, AnEchoIsNotExplained)
{
    // At 110 Hz the echo comes 8.25 periods late, so harmonic k is turned by k quarter turns. On
    // its own it would shift the first harmonic by about -17 degrees and the third by +17, a
    // change of sign that high-passes do not produce.
    const auto m = measure(chains::echo(), { { { 1, 15.0 } }, { { 1, 8.0 } } });
    ASSERT_TRUE(m.filters.estimated);
    EXPECT_FALSE(m.filters.explained) << m.filters.phaseMisfit;
    EXPECT_FALSE(m.filters.compensate);
}

TEST(FilterSeparationLimits, NothingIsEstimatedWithoutASteadyTone)
{
    // A fixed seed keeps the noise, and so the outcome, the same on every run.
    std::mt19937_64 random(3);
    std::normal_distribution<double> gauss(0.0, 0.3);
    std::vector<double> x(length);
    for (double& v : x)
        v = gauss(random);
    auto y = x;
    for (double& v : y)
        v = chains::softClip(v);
    EXPECT_FALSE(analysis::separateFilters(x, y, analysis::DelayBasis::estimated).estimated);
    EXPECT_FALSE(analysis::separateFilters({}, {}, analysis::DelayBasis::estimated).estimated);
    std::vector<double> withNaN = chains::tone(toneHz, amplitude, rate, length);
    // The rest is a clean steady tone, so this one sample is what has to stop the estimate.
    withNaN[100] = std::nan("");
    EXPECT_FALSE(analysis::separateFilters(withNaN, withNaN, analysis::DelayBasis::estimated).estimated);
}
} // namespace
