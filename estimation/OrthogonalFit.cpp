/*
 * Estimates a curve on an even grid over [-1, 1] by fitting a weighted line around each grid
 * point. The cloud is sorted once and shared read-only by all the fits. fitOrthogonal takes a
 * plain local fit as its first curve, then repeats a cycle: slopes of the current curve give one
 * weight divisor per point, the divisors give a new curve, and the new curve replaces the current
 * one. Grid loops go through runOverGrid, whose halves write separate elements and so need no
 * lock.
 */
#include "estimation/OrthogonalFit.h"

#include "estimation/LocalLinearWindow.h"
#include "estimation/TransferGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

namespace
{
constexpr double kOrthogonalBandwidth = 0.05;
// Caps the weight divisor at 1 + 10^2 = 101, so a near-vertical stretch of the curve cannot
// silence its points altogether.
constexpr double kSlopeLimit = 10.0;
constexpr double kConvergenceTolerance = 1e-4;
constexpr int kReweightingPasses = 5;
constexpr double kGridStep = 2.0 / static_cast<double>(kTransferTableSize - 1);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Large captures split the grid in two halves computed on two threads. Every grid point is
// computed the same way whichever thread runs it, so the result does not depend on the split.
constexpr std::size_t kPointsWorthASecondThread = 8192;

// Calls work on half-open index ranges that together cover the grid once. The two calls may run at
// the same time, so work must write only to elements of its own range.
template <typename RangeWork> void runOverGrid(std::size_t gridSize, std::size_t pointCount, RangeWork work)
{
    if (pointCount < kPointsWorthASecondThread || gridSize < 2)
    {
        work(std::size_t { 0 }, gridSize);
        return;
    }
    const std::size_t middle = gridSize / 2;
    std::thread upperHalf;
    try
    {
        upperHalf = std::thread([&work, middle, gridSize] { work(middle, gridSize); });
    }
    catch (const std::system_error&)
    {
        // No thread could be started, so the upper half runs here; upperHalf stays unjoinable and
        // the join below is skipped.
        work(middle, gridSize);
    }
    work(std::size_t { 0 }, middle);
    // The join must come before returning, because the thread uses work and the caller's captured
    // data by reference.
    if (upperHalf.joinable())
        upperHalf.join();
}

std::int32_t clampedCount(long long count)
{
    return static_cast<std::int32_t>(std::min<long long>(count, std::numeric_limits<std::int32_t>::max()));
}

// The slope of the current curve in the grid cell holding x, as the reweighting sees it.
double curveSlopeAt(const std::vector<double>& curve, double x)
{
    constexpr auto lastCell = static_cast<double>(kTransferTableSize - 1);
    // The clamp comes before the cast because converting a negative double to size_t is undefined.
    // Points left of -1 use the first cell and points right of 1 the last.
    const auto cell = static_cast<std::size_t>(std::clamp(std::floor((x + 1.0) / kGridStep), 0.0, lastCell));
    // The two end cells have a neighbour on one side only, so they take a one-sided difference
    // over a single step.
    if (cell == 0)
        return (curve[1] - curve[0]) / kGridStep;
    if (cell == kTransferTableSize - 1)
        return (curve[cell] - curve[cell - 1]) / kGridStep;
    return (curve[cell + 1] - curve[cell - 1]) / (2.0 * kGridStep);
}

// A point's weight divisor 1 + s^2 depends only on the point and the previous curve, so it is
// computed once per point per pass rather than once per window visit.
std::vector<double> orthogonalWeightDivisors(const SortedCloud& cloud, const std::vector<double>& curve)
{
    std::vector<double> divisors(cloud.x.size());
    for (std::size_t j = 0; j < divisors.size(); ++j)
    {
        const double slope = std::clamp(curveSlopeAt(curve, cloud.x[j]), -kSlopeLimit, kSlopeLimit);
        // For a line of slope s, the squared perpendicular distance is the squared vertical one
        // over 1 + s^2. A slope of 3 divides the weight by 10.
        divisors[j] = 1.0 + slope * slope;
    }
    return divisors;
}

GridFit fitSortedLocalLinear(const SortedCloud& cloud, std::size_t gridSize, double bandwidth)
{
    GridFit fit { std::vector<double>(gridSize, kNaN), std::vector<std::int32_t>(gridSize, 0) };
    // Below two grid points gridSpan would be zero or wrap around, so the result keeps its NaN
    // values and zero counts.
    if (cloud.empty() || gridSize < 2)
        return fit;

    const double halfWidth = std::clamp(bandwidth, 0.02, 0.5);
    const double gridSpan = static_cast<double>(gridSize - 1);
    runOverGrid(gridSize, cloud.x.size(),
                [&](std::size_t begin, std::size_t end)
                {
                    // One buffer per range, so the two threads never share working space.
                    std::vector<double> scratch;
                    for (std::size_t i = begin; i < end; ++i)
                    {
                        const double centre = 2.0 * static_cast<double>(i) / gridSpan - 1.0;
                        const WindowSums sums = accumulateWindow(cloud, {}, centre, halfWidth, scratch);
                        // The count is stored even when the window yields no value, so a NaN entry
                        // can have a count of 1.
                        fit.counts[i] = clampedCount(sums.count);
                        if (const auto value = localValue(sums, centre))
                            fit.values[i] = *value;
                    }
                });
    return fit;
}
} // namespace

GridFit fitLocalLinear(const std::vector<XYPoint>& points, std::size_t gridSize, double bandwidth)
{
    // std::clamp passes NaN through; as 0.0 it is raised to the smallest half-width, 0.02.
    if (std::isnan(bandwidth))
        bandwidth = 0.0;
    return fitSortedLocalLinear(SortedCloud::fromPoints(points), gridSize, bandwidth);
}

GridFit fitOrthogonal(const std::vector<XYPoint>& points)
{
    const SortedCloud cloud = SortedCloud::fromPoints(points);
    GridFit initial = fitSortedLocalLinear(cloud, kTransferTableSize, kOrthogonalBandwidth);
    const bool anyValue =
        std::any_of(initial.values.begin(), initial.values.end(), [](double value) { return std::isfinite(value); });
    if (!anyValue)
        return initial;

    // Grid points without a value start the passes at 0.0 (it only feeds the slopes) and end as
    // NaN, so that table completion bridges them like any other gap.
    std::vector<char> fitted(kTransferTableSize);
    std::vector<double> current(kTransferTableSize);
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        fitted[i] = std::isfinite(initial.values[i]) ? 1 : 0;
        current[i] = fitted[i] ? initial.values[i] : 0.0;
    }

    std::vector<double> next(kTransferTableSize);
    for (int pass = 0; pass < kReweightingPasses; ++pass)
    {
        const std::vector<double> divisors = orthogonalWeightDivisors(cloud, current);
        // Starting from a copy lets a grid point whose window gives no line keep its previous
        // value and count as unchanged.
        next = current;
        // One slot per half, so the threads do not write to the same variable; the slots are
        // merged after the join.
        double largestChange[2] = { 0.0, 0.0 };
        runOverGrid(kTransferTableSize, cloud.x.size(),
                    [&](std::size_t begin, std::size_t end)
                    {
                        double change = 0.0;
                        std::vector<double> scratch;
                        for (std::size_t i = begin; i < end; ++i)
                        {
                            const double centre = static_cast<double>(i) * kGridStep - 1.0;
                            if (const auto value = localValue(
                                    accumulateWindow(cloud, divisors, centre, kOrthogonalBandwidth, scratch), centre))
                            {
                                next[i] = *value;
                                // The flags are chars because vector<bool> packs neighbours into
                                // shared words, which two threads could not write without a data
                                // race.
                                fitted[i] = 1;
                            }
                            change = std::max(change, std::abs(next[i] - current[i]));
                        }
                        largestChange[begin == 0 ? 0 : 1] = change;
                    });
        // Swapping before the test makes current the newest curve, including when the loop stops
        // here.
        current.swap(next);
        if (std::max(largestChange[0], largestChange[1]) < kConvergenceTolerance)
            break;
    }

    GridFit result { std::move(current), std::move(initial.counts) };
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
        if (!fitted[i])
            result.values[i] = kNaN;
    return result;
}
