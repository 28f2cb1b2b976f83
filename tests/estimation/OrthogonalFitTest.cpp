/*
 * Checks the orthogonal fit and the local linear fit it starts from on point sets whose correct
 * curve is known in advance. Each fit returns one value per grid point, with NaN marking a grid
 * point that has no usable value, and the orthogonal fit's counts tell how many points supported
 * it. Two tests go on through the complete Odr estimate, to show that gaps are bridged and that
 * repeated input levels do not upset the curve.
 */
#include "estimation/OrthogonalFit.h"
#include "estimation/TransferEstimator.h"
#include "estimation/TransferGrid.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The points carry no noise, so a deviation from the curve comes from the fit itself.
std::vector<XYPoint> pointsOn(const std::vector<double>& x, const testsignals::Curve& curve)
{
    std::vector<XYPoint> points;
    for (const double value : x)
        points.push_back({ value, curve(value) });
    return points;
}

std::size_t countNaN(const std::vector<double>& values)
{
    std::size_t nans = 0;
    for (const double value : values)
        nans += std::isnan(value) ? 1 : 0;
    return nans;
}
} // namespace

// Points on one exact line give that line under any positive weighting, so the reweighting must
// change nothing. This includes the ends of the grid, where a window has points on one side only.
TEST(FitOrthogonal, ReproducesAStraightLine)
{
    const auto line = [](double x) { return 0.6 * x - 0.1; };
    const std::vector<XYPoint> points = pointsOn(testsignals::uniform(5000, -1.0, 1.0, 3), line);
    const GridFit initial = fitLocalLinear(points, kTransferTableSize, 0.05);
    const GridFit fit = fitOrthogonal(points);
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        // A line needs at least two points.
        ASSERT_GE(fit.counts[i], 2);
        ASSERT_NEAR(initial.values[i], line(transferGridInput(i)), 1e-10) << i;
        ASSERT_NEAR(fit.values[i], initial.values[i], 1e-10) << i;
    }
}

TEST(FitOrthogonal, PointsSharingOneXGiveTheirMeanNearThatX)
{
    for (const double x : { 1.0, -1.0 })
    {
        const std::vector<XYPoint> points = { { x, 0.2 }, { x, 0.5 }, { x, -0.1 }, { x, 0.6 } };
        const GridFit fit = fitOrthogonal(points);
        for (std::size_t i = 0; i < kTransferTableSize; ++i)
        {
            // The four points share one x, so a window holds either none of them or all of them.
            if (fit.counts[i] == 0)
                ASSERT_TRUE(std::isnan(fit.values[i])) << i;
            else
                ASSERT_NEAR(fit.values[i], 0.3, 1e-12) << i;
        }
        // Together the two bounds mean that between 301 and 499 grid points have a value. The
        // points sit at an end of the grid, so only the inward half of the window counts.
        EXPECT_GT(countNaN(fit.values), kTransferTableSize - 500);
        EXPECT_LT(countNaN(fit.values), kTransferTableSize - 300);
    }
}

TEST(FitOrthogonal, HasNoValueWithoutTwoPointsInAnyWindow)
{
    // No points, one point, and two points 1.6 apart, too far for one window to hold both. The
    // table must keep its full size even when it is all NaN.
    for (const std::vector<XYPoint>& points : { std::vector<XYPoint> {}, std::vector<XYPoint> { { 0.3, 0.7 } },
                                                std::vector<XYPoint> { { -0.8, 0.1 }, { 0.8, 0.2 } } })
    {
        const GridFit fit = fitOrthogonal(points);
        ASSERT_EQ(fit.values.size(), kTransferTableSize);
        EXPECT_EQ(countNaN(fit.values), kTransferTableSize);
    }
}

TEST(FitOrthogonal, GridPointsFarFromTheDataHaveNoValue)
{
    const GridFit fit = fitOrthogonal(pointsOn(testsignals::uniform(2000, -0.2, 0.2, 4), [](double x) { return x; }));
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        const double g = transferGridInput(i);
        // Data ends at 0.2 and the window reaches 0.05, so nothing supports a grid point beyond
        // 0.25. Between 0.2 and 0.25 the outcome depends on where the random points fell, so it is
        // not checked.
        if (std::abs(g) > 0.25)
        {
            ASSERT_TRUE(std::isnan(fit.values[i])) << g;
            ASSERT_EQ(fit.counts[i], 0) << g;
        }
        else if (std::abs(g) < 0.2)
            ASSERT_NEAR(fit.values[i], g, 1e-9) << g;
    }
}

TEST(FitOrthogonal, AGridPointWithASingleSupportingPointIsAGap)
{
    // A dense cloud on y = x up to 0.5 and one stray point at 0.95: grid points near 0.95 see only
    // that point. They must become gaps, not 0.0, so completion carries the curve across them.
    std::vector<XYPoint> points = pointsOn(testsignals::uniform(4000, -1.0, 0.5, 8), [](double x) { return x; });
    points.push_back({ 0.95, 0.95 });
    const GridFit fit = fitOrthogonal(points);
    std::size_t singles = 0;
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
        if (fit.counts[i] == 1)
        {
            ++singles;
            EXPECT_TRUE(std::isnan(fit.values[i])) << i;
        }
    // Without this the test would pass even if no grid point had a single supporting point.
    EXPECT_GT(singles, 100u);

    std::vector<double> x, y;
    for (const XYPoint& point : points)
    {
        x.push_back(point.x);
        y.push_back(point.y);
    }
    const TransferEstimate estimate = estimateTransferFunction(x, y, 1, EstimationMethod::Odr);
    ASSERT_TRUE(estimate.valid);
    // A gap filled with 0.0, say at grid input 0.9, would fail here, while a curve carried on from
    // the cloud to the stray point stays above 0.45.
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
        if (transferGridInput(i) > 0.45)
            ASSERT_GT(estimate.table[i], 0.45) << i;
}

TEST(FitOrthogonal, ClampsTheSlopeUsedInTheReweighting)
{
    // With both slopes beyond +-10 every point is weighted by tricube / 101, which leaves the
    // local lines exactly as in the initial fit. Slopes of 1 and 3 must move the curve.
    const std::vector<double> x = testsignals::uniform(20000, -1.0, 1.0, 6);
    struct Case
    {
        double lowSlope, highSlope;
        bool reweightingMoves;
    };
    // A slope of 20 or 40 is clamped to 10, giving 1 / (1 + 100) on both sides of zero. Slopes of
    // 1 and 3 give about 1/2 and 1/10, so the weights differ across the kink.
    for (const Case& c : { Case { 20.0, 40.0, false }, Case { 1.0, 3.0, true } })
    {
        // The kink at zero is what makes the weights matter: a window lying wholly on one side
        // sees a single straight line, which reweighting cannot move.
        const std::vector<XYPoint> points =
            pointsOn(x, [&c](double v) { return v < 0.0 ? c.lowSlope * v : c.highSlope * v; });
        const GridFit initial = fitLocalLinear(points, kTransferTableSize, 0.05);
        const double moved = testsignals::largestDifference(fitOrthogonal(points).values, initial.values);
        if (c.reweightingMoves)
            EXPECT_GT(moved, 1e-4);
        else
            EXPECT_LT(moved, 1e-9);
    }
}

TEST(FitOrthogonal, DiscreteInputLevelsDoNotProduceRunawayLines)
{
    // A 1 kHz sine at 48 kHz takes only 48 distinct values; windows that hold a single one of
    // them must give its mean rather than a line fitted to rounding noise.
    const std::vector<double> x = testsignals::sine(1000.0, 48000.0, 131072);
    const std::vector<double> y = testsignals::apply(x, [](double v) { return std::tanh(2.0 * v); });
    const TransferEstimate estimate = estimateTransferFunction(x, y, 50, EstimationMethod::Odr);
    ASSERT_TRUE(estimate.valid);
    for (const double value : estimate.table)
        ASSERT_LE(std::abs(value), 1.01);
}

TEST(FitLocalLinear, ClampsTheBandwidth)
{
    const std::vector<XYPoint> points =
        pointsOn(testsignals::uniform(3000, -1.0, 1.0, 9), [](double v) { return std::sin(3.0 * v); });
    // Bandwidths below 0.02 or above 0.5 must act exactly like those limits. NaN never equals
    // itself, so these comparisons also require every grid point to have a value.
    EXPECT_EQ(fitLocalLinear(points, 101, 0.001).values, fitLocalLinear(points, 101, 0.02).values);
    EXPECT_EQ(fitLocalLinear(points, 101, 7.0).values, fitLocalLinear(points, 101, 0.5).values);
    // Shows that the bandwidth does affect the result between the limits; otherwise the equalities
    // above would prove nothing.
    EXPECT_GT(testsignals::largestDifference(fitLocalLinear(points, 101, 0.02).values,
                                             fitLocalLinear(points, 101, 0.5).values),
              1e-3);
    // A grid of one entry yields a single NaN, however many points there are.
    EXPECT_EQ(countNaN(fitLocalLinear(points, 1, 0.05).values), 1u);
}
