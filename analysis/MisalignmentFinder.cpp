// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MisalignmentFinder.h"

#include "analysis/CaptureAnalysis.h"
#include "analysis/FilterSeparation.h"
#include "analysis/LatencyDetection.h"
#include "analysis/ToneAnalysis.h"
#include "estimation/CatmullRom.h"
#include "estimation/TransferEstimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis
{
namespace
{
struct Pairs
{
    std::vector<double> x;
    std::vector<double> y;
};

// The pairs (X delayed by `delay`, Y) wherever the interpolation reaches, and the same Y
// against X as given: both sets cover the same samples of Y, so their gaps compare.
struct Comparison
{
    Pairs given;
    Pairs delayed;
};

Comparison compare(const std::vector<double>& x, const std::vector<double>& y, double delay)
{
    Comparison c;
    const auto n = static_cast<long>(std::min(x.size(), y.size()));
    const double whole = std::floor(delay);
    const double f = delay - whole;
    const long shift = static_cast<long>(whole);
    // x(i - delay) = catmullRom(x[b - 1], x[b], x[b + 1], x[b + 2], 1 - f) with b = i - shift - 1.
    const long first = std::max(0L, shift + 2);
    const long last = std::min(n, n + shift - 1);
    for (long i = first; i < last; ++i)
    {
        const auto b = static_cast<size_t>(i - shift - 1);
        const double value = f > 0.0 ? catmullRom(x[b - 1], x[b], x[b + 1], x[b + 2], 1.0 - f) : x[b + 1];
        c.delayed.x.push_back(value);
        c.given.x.push_back(x[static_cast<size_t>(i)]);
        c.given.y.push_back(y[static_cast<size_t>(i)]);
    }
    c.delayed.y = c.given.y;
    return c;
}

struct Normalised
{
    std::vector<double> x;
    std::vector<double> y;
    bool silent() const { return x.empty() || y.empty(); }
};

Normalised normalised(const Pairs& pairs)
{
    return { normaliseToPeak(pairs.x), normaliseToPeak(pairs.y) };
}

// How far the pairs spread around one curve, in dB of Y's RMS: with the pairs in the order of X,
// the RMS difference between neighbouring Y values over RMS(Y) times sqrt 2. Pairs on a curve
// lie so densely that neighbours nearly agree; a loop or a cloud puts other Y values side by side.
double spreadAroundACurveDb(const Normalised& pairs)
{
    const size_t n = std::min(pairs.x.size(), pairs.y.size());
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&pairs](size_t a, size_t b) { return pairs.x[a] < pairs.x[b]; });
    double difference = 0.0;
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        energy += pairs.y[i] * pairs.y[i];
        if (i > 0)
        {
            const double d = pairs.y[order[i]] - pairs.y[order[i - 1]];
            difference += d * d;
        }
    }
    if (!(energy > 0.0))
        return 0.0;
    return 10.0 * std::log10(std::max(difference / (2.0 * energy), 1e-20));
}

// The period of a periodic X, from its tone: the correlation's equally strong peaks lie a
// period apart only to the nearest whole sample.
double periodOf(const DelayEstimate& estimate, const std::vector<double>& x)
{
    if (estimate.alternatives.empty())
        return 0.0;
    const auto tone = findSteadyTone(x);
    return tone.found ? 2.0 * M_PI / tone.omega : 0.0;
}
} // namespace

Misalignment findMisalignment(const std::vector<double>& x, const std::vector<double>& y, int maxLag)
{
    Misalignment result;
    const auto window = static_cast<int>(
        std::min<size_t>(std::min(x.size(), y.size()), static_cast<size_t>(std::numeric_limits<int>::max())));
    const auto estimate = estimateDelay(x, y, maxLag, window);
    if (!estimate.found)
        return result;

    const auto pairs = compare(x, y, estimate.delay);
    const auto given = normalised(pairs.given);
    const auto delayed = normalised(pairs.delayed);
    if (given.silent() || delayed.silent())
        return result;
    const auto before = largestBranchGap(given.x, given.y);
    const auto after = largestBranchGap(delayed.x, delayed.y);
    if (!before.measured || !after.measured)
        return result;

    result.found = true;
    result.delay = estimate.delay;
    result.period = periodOf(estimate, x);
    result.gapBefore = before.gap;
    result.gapAfter = after.gap;
    if (before.gap >= visibleBranchGap && after.gap * loopClosingRatio <= before.gap)
    {
        result.spreadAfterDb = spreadAroundACurveDb(delayed);
        // On a steady tone the harmonics' phases tell a delay from a device with memory even
        // where its loop is thin.
        const auto filters = separateFilters(pairs.delayed.x, pairs.delayed.y, DelayBasis::estimated);
        result.closesLoop = result.spreadAfterDb <= curveSpreadLimitDb && (!filters.estimated || filters.explained);
    }
    return result;
}
} // namespace analysis
