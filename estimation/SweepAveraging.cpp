/*
 * Cuts an input signal into alternating rising and falling runs and averages the curves they trace
 * over the transfer grid. findSweeps supplies the runs, whose indices must be used with the same
 * samples later. From there two routes lead to the averaged curve: sampleSweepOnGrid for each run
 * followed by combineSweeps, or averageSweepsOnGrid in one go. Both find the grid points of each
 * segment with forEachNewlyCoveredRange and merge the two directions with combineBranches. A sweep
 * that fails isUsable adds nothing on either route.
 */
#include "estimation/SweepAveraging.h"

#include "estimation/DoubleDouble.h"
#include "estimation/TransferGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace
{
constexpr double kStepThreshold = 1e-4;
// Segments narrower than this in x hold their starting y, because dividing by so small a dx would
// blow up the slope.
constexpr double kFlatSegment = 1e-12;
constexpr double kEndpointTolerance = 1e-10;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A NaN step fails both comparisons and so counts as having no direction.
int stepDirection(double from, double to)
{
    const double step = to - from;
    if (step > kStepThreshold)
        return 1;
    if (step < -kStepThreshold)
        return -1;
    return 0;
}

// Scans every sample because the extremes need not be at the ends: in 0, 0.5, 0.49995 the last
// step is too small to end the rise, so the highest value is 0.5 and not the last sample.
Sweep makeSweep(const ScaledSamples& x, std::size_t first, std::size_t last, int direction)
{
    double lowest = x[first];
    double highest = lowest;
    for (std::size_t i = first + 1; i <= last; ++i)
    {
        const double value = x[i];
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    return { first, last, direction > 0, lowest, highest };
}

// Smallest grid index whose input satisfies `isPast` (a monotone predicate), or the table size.
// The estimate from the grid formula is corrected against the exact grid inputs.
template <typename Predicate> std::size_t firstGridIndexWhere(double value, Predicate isPast)
{
    // NaN compares false with every grid input and cannot be cast to an index, so it is reported
    // as lying past the whole grid.
    if (std::isnan(value))
        return kTransferTableSize;
    constexpr auto last = static_cast<double>(kTransferTableSize - 1);
    // Values above the grid clamp to last + 1, which is the table size and stands for no grid
    // point.
    const double estimate = std::clamp(std::ceil((value + 1.0) * 0.5 * last), 0.0, last + 1.0);
    auto index = static_cast<std::size_t>(estimate);
    // At most one of the loops moves the index. The first undoes an estimate that rounding pushed
    // too high. The second raises one that is too low, which also happens for the strict
    // predicate: a value equal to grid input 7 is estimated as 7, but the first input above it is
    // 8.
    while (index > 0 && isPast(transferGridInput(index - 1)))
        --index;
    while (index < kTransferTableSize && !isPast(transferGridInput(index)))
        ++index;
    return index;
}

// Together with firstGridIndexAbove this turns a closed interval [low, high] into the half-open
// index range [begin, end), with grid points on either bound included.
std::size_t firstGridIndexAtLeast(double value)
{
    return firstGridIndexWhere(value, [value](double g) { return g >= value; });
}

std::size_t firstGridIndexAbove(double value)
{
    return firstGridIndexWhere(value, [value](double g) { return g > value; });
}

// Guarantees at least one segment and that k + 1 is a valid index in both arrays for every segment
// of the sweep.
bool isUsable(const Sweep& sweep, const ScaledSamples& x, const ScaledSamples& y)
{
    return sweep.first < sweep.last && sweep.last < x.size() && sweep.last < y.size();
}

// Within a sweep the earlier segments together cover exactly [running minimum, running maximum]
// of x, so the first segment containing a grid point is the one that first extends that
// interval past it. Calls visit(segmentStart, beginIndex, endIndex) for the grid range each
// segment newly covers, in sample order; every covered grid point is visited once.
template <typename Visitor> void forEachNewlyCoveredRange(const Sweep& sweep, const ScaledSamples& x, Visitor visit)
{
    const auto first = static_cast<std::size_t>(sweep.first);
    double low = std::min(x[first], x[first + 1]);
    double high = std::max(x[first], x[first + 1]);
    // Grid bounds of the covered interval, kept so that each extension needs only one lookup.
    std::size_t lowBegin = firstGridIndexAtLeast(low);
    std::size_t highEnd = firstGridIndexAbove(high);
    // The range is empty when the first segment falls between two grid points, so visitors must
    // accept begin == end.
    visit(first, lowBegin, highEnd);

    for (auto k = first + 1; k < sweep.last; ++k)
    {
        const double next = x[k + 1];
        // A segment starts inside [low, high], so it can leave the interval on one side only.
        // Going up it gains the grid points above high and up to next; a point exactly at high
        // already belongs to an earlier segment.
        if (next > high)
        {
            const std::size_t end = firstGridIndexAbove(next);
            visit(k, highEnd, end);
            high = next;
            highEnd = end;
        }
        else if (next < low)
        {
            // Going down, the gained points run from next up to, but not including, the old low
            // bound.
            const std::size_t begin = firstGridIndexAtLeast(next);
            visit(k, begin, lowBegin);
            low = next;
            lowBegin = begin;
        }
    }
}

double interpolateSegment(const ScaledSamples& x, const ScaledSamples& y, std::size_t k, double at)
{
    const double dx = x[k + 1] - x[k];
    if (std::abs(dx) >= kFlatSegment)
        return y[k] + (at - x[k]) / dx * (y[k + 1] - y[k]);
    return y[k];
}

// Each direction is averaged on its own first, so that the number of sweeps does not tilt the
// result. Rises of 0.2, 0.4 and 0.6 with one fall of 0.8 give (0.4 + 0.8) / 2 = 0.6, where a plain
// mean would give 0.5.
double combineBranches(double riseSum, double riseCount, double fallSum, double fallCount)
{
    if (riseCount == 0.0 && fallCount == 0.0)
        return kNaN;
    if (riseCount == 0.0)
        return fallSum / fallCount;
    if (fallCount == 0.0)
        return riseSum / riseCount;
    return (fallSum / fallCount + riseSum / riseCount) * 0.5;
}

// One grid point's difference-array steps for one branch: each segment adds constant + slope * x
// over a grid range.
struct PieceSteps
{
    DoubleDouble constant;
    DoubleDouble slope;
    // Pieces that open at this grid point minus pieces that ended just before it.
    long long count = 0;
};

// Both branches side by side, so the accumulation touches one array and the final walk one pass.
struct BranchSteps
{
    PieceSteps rising;
    PieceSteps falling;
};

// Adds the piece at begin and takes it away again at end, so a running sum holds it in between:
// begin 3 and end 6 make it count at 3, 4 and 5. The cost is the same however long the range is.
// end may equal the table size, so steps needs one entry more than the grid.
void addLinearPiece(std::vector<BranchSteps>& steps, bool rising, std::size_t begin, std::size_t end,
                    const DoubleDouble& constant, double slope)
{
    PieceSteps& opening = rising ? steps[begin].rising : steps[begin].falling;
    PieceSteps& closing = rising ? steps[end].rising : steps[end].falling;
    opening.count += 1;
    closing.count -= 1;
    opening.constant += constant;
    closing.constant -= constant;
    opening.slope += slope;
    closing.slope -= slope;
}

// Running sum of one branch's steps up to the current grid point.
struct RunningBranch
{
    long long count = 0;
    DoubleDouble constant;
    DoubleDouble slope;

    void advance(const PieceSteps& steps)
    {
        count += steps.count;
        constant += steps.constant;
        slope += steps.slope;
    }

    // constant + slope * g with the large leading terms cancelled exactly before rounding.
    double sumAt(double g) const
    {
        // For a steep segment constant and slope * g are large and nearly opposite. The rounding
        // errors of the product and of the leading sum are kept in their lo parts and join the
        // other small terms before the final addition, so they survive the cancellation.
        const DoubleDouble product = DoubleDouble::exactProduct(slope.hi, g);
        const DoubleDouble leading = DoubleDouble::exactSum(constant.hi, product.hi);
        return leading.hi + (leading.lo + (constant.lo + (product.lo + slope.lo * g)));
    }
};
} // namespace

std::vector<Sweep> findSweeps(const std::vector<double>& x)
{
    return findSweeps(ScaledSamples(x));
}

std::vector<Sweep> findSweeps(const ScaledSamples& x)
{
    std::vector<Sweep> sweeps;
    if (x.size() < 2)
        return sweeps;

    // 0 means that no step has had a direction yet. start stays at 0 meanwhile, which gives
    // leading flat samples to the first run.
    int direction = 0;
    std::size_t start = 0;
    double current = x[0];
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
    {
        const double next = x[i + 1];
        const int step = stepDirection(current, next);
        // Moves on after every step, flat ones too, so only neighbouring samples are compared: a
        // drift made of 5e-5 steps never sets or changes the direction.
        current = next;
        if (step == 0 || step == direction)
            continue;
        if (direction != 0)
        {
            // The run ends at the last sample before the reversal, and the next one starts there.
            // For 0, 0.5, 0.5, 0.2 the sweeps are samples 0 to 2 and 2 to 3, so the plateau goes
            // to the rise.
            sweeps.push_back(makeSweep(x, start, i, direction));
            start = i;
        }
        direction = step;
    }
    // The last run reaches the final sample; a signal with no directed step at all yields no
    // sweeps.
    if (direction != 0)
        sweeps.push_back(makeSweep(x, start, x.size() - 1, direction));
    return sweeps;
}

std::vector<double> sampleSweepOnGrid(const Sweep& sweep, const std::vector<double>& rawX,
                                      const std::vector<double>& rawY)
{
    const ScaledSamples x(rawX);
    const ScaledSamples y(rawY);
    std::vector<double> curve(kTransferTableSize, kNaN);
    if (!isUsable(sweep, x, y))
        return curve;

    forEachNewlyCoveredRange(sweep, x,
                             [&](std::size_t k, std::size_t begin, std::size_t end)
                             {
                                 for (std::size_t i = begin; i < end; ++i)
                                     curve[i] = interpolateSegment(x, y, k, transferGridInput(i));
                             });

    const auto first = static_cast<std::size_t>(sweep.first);
    const auto last = static_cast<std::size_t>(sweep.last);
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        const double g = transferGridInput(i);
        // Written as a negation so that a NaN bound also clears the point. The sweep's own bounds
        // decide here, even where its samples reach further.
        if (!(sweep.minX <= g && g <= sweep.maxX))
            curve[i] = kNaN;
        else if (std::isnan(curve[i]))
        {
            // Only reachable when minX/maxX reach beyond the samples themselves.
            if (std::abs(g - x[first]) < kEndpointTolerance)
                curve[i] = y[first];
            else if (std::abs(g - x[last]) < kEndpointTolerance)
                curve[i] = y[last];
        }
    }
    return curve;
}

std::vector<double> combineSweeps(const std::vector<Sweep>& sweeps, const std::vector<std::vector<double>>& curves)
{
    std::vector<double> combined(kTransferTableSize, kNaN);
    // Sweeps and curves are paired by index; a surplus on either side is ignored.
    const std::size_t usable = std::min(sweeps.size(), curves.size());
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        double riseSum = 0.0, riseCount = 0.0, fallSum = 0.0, fallCount = 0.0;
        for (std::size_t s = 0; s < usable; ++s)
        {
            if (i >= curves[s].size() || std::isnan(curves[s][i]))
                continue;
            if (sweeps[s].rising)
            {
                riseSum += curves[s][i];
                riseCount += 1.0;
            }
            else
            {
                fallSum += curves[s][i];
                fallCount += 1.0;
            }
        }
        combined[i] = combineBranches(riseSum, riseCount, fallSum, fallCount);
    }
    return combined;
}

std::vector<double> averageSweepsOnGrid(const std::vector<Sweep>& sweeps, const std::vector<double>& x,
                                        const std::vector<double>& y)
{
    return averageSweepsOnGrid(sweeps, ScaledSamples(x), ScaledSamples(y));
}

// The running sums replace a stored curve per sweep. minX and maxX are not consulted, so the
// result matches the other route only if those bounds are the extremes of the samples, as
// findSweeps sets them.
std::vector<double> averageSweepsOnGrid(const std::vector<Sweep>& sweeps, const ScaledSamples& x,
                                        const ScaledSamples& y)
{
    // The extra entry takes the closing steps of pieces that reach the last grid point; the final
    // walk never reads it.
    std::vector<BranchSteps> steps(kTransferTableSize + 1);
    for (const Sweep& sweep : sweeps)
    {
        if (!isUsable(sweep, x, y))
            continue;
        forEachNewlyCoveredRange(sweep, x,
                                 [&](std::size_t k, std::size_t begin, std::size_t end)
                                 {
                                     if (begin >= end)
                                         return;
                                     // y[k] + (g - x[k]) * slope, rewritten as (y[k] - slope * x[k]) + slope * g with
                                     // the constant kept exactly enough that the cancellation at g costs nothing. A
                                     // flat segment holds y[k].
                                     const double xStart = x[k];
                                     const double yStart = y[k];
                                     const double dx = x[k + 1] - xStart;
                                     DoubleDouble constant { yStart, 0.0 };
                                     double slope = 0.0;
                                     if (std::abs(dx) >= kFlatSegment)
                                     {
                                         slope = (y[k + 1] - yStart) / dx;
                                         // A segment from (0.2, 1) to (0.4, 2) has slope 5 and
                                         // constant 1 - 5 * 0.2 = 0, which gives 1.5 at g = 0.3.
                                         constant -= DoubleDouble::exactProduct(slope, xStart);
                                     }
                                     addLinearPiece(steps, sweep.rising, begin, end, constant, slope);
                                 });
    }

    std::vector<double> combined(kTransferTableSize);
    RunningBranch rising;
    RunningBranch falling;
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        rising.advance(steps[i].rising);
        falling.advance(steps[i].falling);
        const double g = transferGridInput(i);
        // The integer count decides whether a branch exists here, because the sums may keep a tiny
        // residue after all their pieces have closed.
        const double riseSum = rising.count > 0 ? rising.sumAt(g) : 0.0;
        const double fallSum = falling.count > 0 ? falling.sumAt(g) : 0.0;
        combined[i] =
            combineBranches(riseSum, static_cast<double>(rising.count), fallSum, static_cast<double>(falling.count));
    }
    return combined;
}
