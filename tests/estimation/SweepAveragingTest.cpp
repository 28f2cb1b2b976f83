/*
 * Checks how a signal is split into rising and falling sweeps, how one sweep is sampled on the
 * transfer grid and how the sampled curves are averaged. The split feeds the sampling tests, whose
 * curves are compared both with hand-derived values and with the plain reference version. The
 * averaging test uses hand-made sweeps and short curves instead.
 */
#include "estimation/SweepAveraging.h"
#include "estimation/TransferGrid.h"

#include "ReferenceEstimation.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Found by argument-dependent lookup from the standard algorithms, so it lives beside Sweep.
bool operator==(const Sweep& a, const Sweep& b)
{
    return a.first == b.first && a.last == b.last && a.rising == b.rising && a.minX == b.minX && a.maxX == b.maxX;
}

std::ostream& operator<<(std::ostream& out, const Sweep& s)
{
    return out << "{" << s.first << ", " << s.last << ", " << (s.rising ? "rising" : "falling") << ", " << s.minX
               << ", " << s.maxX << "}";
}

TEST(FindSweeps, SplitsTheSignalIntoMonotoneRuns)
{
    struct Case
    {
        const char* name;
        std::vector<double> x;
        std::vector<Sweep> sweeps;
    };
    // Sweep bounds are inclusive sample indices, and neighbouring sweeps share their turning
    // sample: up and down turns at index 2, which ends one sweep and starts the next. A plateau at
    // a turn belongs to the sweep before it, so the last case splits at index 3, not 1. The step
    // back from 0.2 to 0.19995 is 5e-5, below the 1e-4 needed to turn.
    const Case cases[] = {
        { "empty", {}, {} },
        { "one sample", { 0.3 }, {} },
        { "constant", { 0.3, 0.3, 0.3 }, {} },
        { "steps of at most 1e-4", { 0.0, 1e-4, 1.5e-4, 0.8e-4 }, {} },
        { "up and down", { 0.0, 0.1, 0.2, 0.1, 0.0 }, { { 0, 2, true, 0.0, 0.2 }, { 2, 4, false, 0.0, 0.2 } } },
        { "leading and trailing flats join the run",
          { 0.5, 0.5, 0.50005, 0.6, 0.7, 0.7 },
          { { 0, 5, true, 0.5, 0.7 } } },
        { "a small step back does not turn", { 0.0, 0.2, 0.19995, 0.4 }, { { 0, 3, true, 0.0, 0.4 } } },
        { "zig-zag",
          { 0.0, 0.5, 0.0, 0.5, 0.0 },
          { { 0, 1, true, 0.0, 0.5 },
            { 1, 2, false, 0.0, 0.5 },
            { 2, 3, true, 0.0, 0.5 },
            { 3, 4, false, 0.0, 0.5 } } },
        { "flat turning plateau",
          { 0.0, 0.5, 0.5, 0.5, 0.2 },
          { { 0, 3, true, 0.0, 0.5 }, { 3, 4, false, 0.2, 0.5 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(findSweeps(c.x), c.sweeps) << c.name;
}

TEST(SampleSweepOnGrid, TheFirstContainingSegmentInTimeDecides)
{
    // Within this rising sweep x steps back by 5e-5, so the grid points in [0.49995, 0.5] are
    // covered twice; the earlier segment (towards y = 1) must win over the later one (y = 5).
    const std::vector<double> x = { -1.0, 0.5, 0.49995, 1.0 };
    const std::vector<double> y = { 0.0, 1.0, 5.0, 1.0 };
    const std::vector<Sweep> sweeps = findSweeps(x);
    ASSERT_EQ(sweeps.size(), 1u);
    const std::vector<double> curve = sampleSweepOnGrid(sweeps[0], x, y);
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        const double g = transferGridInput(i);
        // Grid point 12287 lies at about 0.49997, inside the overlap, so the choice of segment is
        // really exercised: the first gives almost 1 there, while the other two give values well
        // above it. Beyond 0.5 the expected line runs from (0.49995, 5) to (1, 1).
        const double expected = g <= 0.5 ? (g + 1.0) / 1.5 : 5.0 - 4.0 * (g - 0.49995) / 0.50005;
        ASSERT_NEAR(curve[i], expected, 1e-12) << g;
    }
    // Zero difference demands bit-identical values, and largestDifference returns infinity if the
    // NaN positions disagree.
    EXPECT_EQ(testsignals::largestDifference(curve, reference::sampleSweepOnGrid(sweeps[0], x, y)), 0.0);
}

TEST(SampleSweepOnGrid, LeavesGridPointsOutsideTheSweepNaN)
{
    // The rising sweep covers [-0.5, 0.25] and the falling one [0, 0.25], so the two curves have
    // different NaN regions.
    const std::vector<double> x = { -0.5, 0.25, 0.0 };
    const std::vector<double> y = { -1.0, 0.5, 0.0 };
    const std::vector<Sweep> sweeps = findSweeps(x);
    ASSERT_EQ(sweeps.size(), 2u);
    for (const Sweep& sweep : sweeps)
    {
        const std::vector<double> curve = sampleSweepOnGrid(sweep, x, y);
        for (std::size_t i = 0; i < kTransferTableSize; ++i)
        {
            const double g = transferGridInput(i);
            EXPECT_EQ(std::isnan(curve[i]), g < sweep.minX || g > sweep.maxX) << g;
        }
        EXPECT_EQ(testsignals::largestDifference(curve, reference::sampleSweepOnGrid(sweep, x, y)), 0.0);
    }
    // A record that does not fit the samples gives no value rather than reading past them.
    EXPECT_TRUE(std::isnan(sampleSweepOnGrid({ 1, 7, true, -1.0, 1.0 }, x, y)[8191]));
}

TEST(CombineSweeps, WeighsTheRisingAndFallingBranchesEqually)
{
    const std::vector<Sweep> sweeps = { { 0, 1, true }, { 1, 2, false }, { 2, 3, true }, { 3, 4, true } };
    const std::vector<std::vector<double>> curves = {
        { 1.0, 1.0, kNaN, kNaN }, { 3.0, kNaN, 4.0, kNaN }, { 1.0, 2.0, kNaN, kNaN }, { 1.0, kNaN, kNaN, kNaN }
    };
    // Averaging all four curves together would give 1.5 for entry 0; taking the mean of each
    // direction first gives (1 + 3) / 2 = 2. NaN entries are left out of their branch. Entry 4
    // lies past the end of these four-entry curves and must still read as NaN.
    const std::vector<double> combined = combineSweeps(sweeps, curves);
    EXPECT_DOUBLE_EQ(combined[0], 2.0); // rising mean 1, falling mean 3
    EXPECT_DOUBLE_EQ(combined[1], 1.5); // rising only
    EXPECT_DOUBLE_EQ(combined[2], 4.0); // falling only
    EXPECT_TRUE(std::isnan(combined[3]));
    EXPECT_TRUE(std::isnan(combined[4]));
}
