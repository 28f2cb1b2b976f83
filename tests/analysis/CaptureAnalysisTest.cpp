// SPDX-License-Identifier: GPL-3.0-or-later
// Figures about a capture, on fixtures small enough to check by hand.
#include "analysis/CaptureAnalysis.h"
#include "analysis/MeasurementPipeline.h"
#include "analysis/FilterSeparation.h"
#include "estimation/TransferEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Checks the figures computed from a capture: the input range it covers, the gap between its
// rising and falling branches, and how well a curve reproduces its output. The first tests call
// each function on a handful of samples with results worked out by hand. The last one runs the
// whole path on generated noise, from prepareCapture through fitCurve to compareMethods.
const std::vector<double> identity { -1.0, 1.0 }; // the curve y = x

TEST(CaptureAnalysis, CoveredRangeIsTheLowestAndHighestInput)
{
    const auto range = analysis::coveredInputRange({ 0.25, -0.5, 1.0, 0.0 });
    EXPECT_EQ(range.lowest, -0.5);
    EXPECT_EQ(range.highest, 1.0);
    // An empty capture gives a range of 0 to 0 rather than leftover search limits such as
    // infinities.
    const auto none = analysis::coveredInputRange({});
    EXPECT_EQ(none.lowest, 0.0);
    EXPECT_EQ(none.highest, 0.0);
}

TEST(CaptureAnalysis, BranchGapIsTheLargestDistanceBetweenRisingAndFallingBranches)
{
    const std::vector<double> upAndDown { -1.0, -0.5, 0.0, 0.5, 1.0, 0.5, 0.0, -0.5, -1.0 };
    std::vector<double> square(upAndDown.size());
    std::vector<double> loop(upAndDown.size());
    for (size_t i = 0; i < upAndDown.size(); ++i)
    {
        // Both branches give the same square at the same input, so a curve that is not monotonic
        // must still show no gap.
        square[i] = upAndDown[i] * upAndDown[i];
        // The falling half runs 0.1 above the rising one, meeting it at the turn.
        loop[i] = upAndDown[i] + (i > 4 ? 0.1 * (1.0 - upAndDown[i]) : 0.0);
    }
    const std::vector<double> rising { -1.0, -0.5, 0.0, 0.5, 1.0 };

    const auto still = analysis::largestBranchGap(upAndDown, square);
    ASSERT_TRUE(still.measured);
    EXPECT_LT(still.gap, 1e-12);

    const auto open = analysis::largestBranchGap(upAndDown, loop);
    ASSERT_TRUE(open.measured);
    EXPECT_NEAR(open.gap, 0.2, 1e-3); // widest at x = -1
    EXPECT_NEAR(open.atInput, -1.0, 1e-3);

    // Input that only rises has no falling branch to compare with, so the result is marked as not
    // measured instead of reporting a gap of 0.
    EXPECT_FALSE(analysis::largestBranchGap(rising, rising).measured);
    EXPECT_FALSE(analysis::largestBranchGap(upAndDown, rising).measured); // lengths differ
    EXPECT_FALSE(analysis::largestBranchGap({}, {}).measured);
}

TEST(CaptureAnalysis, ReproductionErrorIsTheRelativeRmsOfTheMisfit)
{
    const std::vector<double> x { -1.0, -0.5, 0.0, 0.25, 0.75 };
    const auto times = [&x](double gain)
    {
        auto y = x;
        for (double& v : y)
            v *= gain;
        return y;
    };
    // Misfit is the RMS error over the RMS of the output. With y = 2x the curve misses by x, so
    // the ratio is 0.5, about -6 dB; inverted, it misses by 2x, so 2, about +6 dB. An exact fit
    // reads -200 dB instead of minus infinity. For silent output the two functions differ: the
    // misfit is 1, the decibel figure NaN.
    const struct
    {
        const char* name;
        std::vector<double> table, y;
        double misfit, errorDb;
    } cases[] = {
        { "exact", identity, x, 0.0, -200.0 },
        { "half the output", identity, times(2.0), 0.5, 20.0 * std::log10(0.5) },
        { "inverted", identity, times(-1.0), 2.0, 20.0 * std::log10(2.0) },
        { "silent output", identity, times(0.0), 1.0, std::nan("") },
        { "no curve", {}, x, std::nan(""), std::nan("") },
    };
    for (const auto& c : cases)
    {
        const double misfit = analysis::relativeMisfit(c.table, x, c.y);
        const double errorDb = analysis::reproductionErrorDb(c.table, x, c.y);
        // NaN is not near anything, itself included, so expected NaNs need a check of their own.
        if (std::isnan(c.misfit))
            EXPECT_TRUE(std::isnan(misfit)) << c.name;
        else
            EXPECT_NEAR(misfit, c.misfit, 1e-12) << c.name;
        if (std::isnan(c.errorDb))
            EXPECT_TRUE(std::isnan(errorDb)) << c.name;
        else
            EXPECT_NEAR(errorDb, c.errorDb, 1e-9) << c.name;
    }
    const auto residual = analysis::curveResidual(identity, x, times(2.0));
    // The squares of x sum to 1.875 and those of 2x to 7.5; the root of their ratio is the 0.5 of
    // the second case above.
    EXPECT_DOUBLE_EQ(residual.error, 1.0 + 0.25 + 0.0 + 0.0625 + 0.5625);
    EXPECT_DOUBLE_EQ(residual.signal, 4.0 * residual.error);
}

// The other method's error, as the verdict compares it: ODR follows noise through a tanh
// closely; the Mean method's chords between distant samples miss the curve.
TEST(CaptureAnalysis, EachMethodsErrorIsMeasuredOnTheSameCapture)
{
    std::vector<double> x(16384);
    std::vector<double> y(x.size());
    std::uint64_t state = 7;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The product wraps modulo 2^64, which is well defined for unsigned integers, and the
        // fixed start makes each run use the same noise. The top 53 bits scaled by 2^53 lie in [0,
        // 1), so x lies in [-0.9, 0.9).
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        x[i] = 1.8 * (static_cast<double>(state >> 11) / 9007199254740992.0) - 0.9;
        y[i] = std::tanh(2.0 * x[i]);
    }
    analysis::PreparationSettings settings;
    settings.length = static_cast<int>(x.size());
    const auto capture = analysis::prepareCapture(x, y, settings);
    ASSERT_TRUE(capture);
    const auto mean = analysis::fitCurve(*capture, EstimationMethod::Mean, 50);
    ASSERT_TRUE(mean);
    const auto compared = analysis::compareMethods(*capture, *mean, true);
    // The Mean fit went in, yet the ODR fit must come back as the chosen one, with the other
    // method's error beside it.
    EXPECT_EQ(compared.fit.method, EstimationMethod::Odr);
    EXPECT_LT(compared.reproductionErrorDb, -40.0);
    ASSERT_TRUE(compared.otherErrorDb);
    // A 10 dB margin means an error at least about 3.2 times smaller.
    EXPECT_LT(compared.reproductionErrorDb, *compared.otherErrorDb - 10.0);
}
} // namespace
