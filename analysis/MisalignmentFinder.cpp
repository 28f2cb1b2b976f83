// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MisalignmentFinder.h"

#include "analysis/CaptureAnalysis.h"
#include "analysis/DelaySearch.h"
#include "analysis/FilterSeparation.h"
#include "estimation/CatmullRom.h"
#include "estimation/TransferEstimator.h"

#include <algorithm>
#include <cmath>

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

// Y at the pairs from `first` to `last` - 1, against X there and X delayed by `delay`.
Comparison compare(const std::vector<double>& x, const std::vector<double>& y, size_t first, size_t last, double delay)
{
    Comparison c;
    const double whole = std::floor(delay);
    const double f = delay - whole;
    const auto shift = static_cast<std::ptrdiff_t>(whole);
    for (size_t i = first; i < last; ++i)
    {
        // x(i - delay) = catmullRom(x[b - 1], x[b], x[b + 1], x[b + 2], 1 - f) with b = i - shift - 1.
        const auto b = static_cast<size_t>(static_cast<std::ptrdiff_t>(i) - shift - 1);
        c.delayed.x.push_back(f > 0.0 ? catmullRom(x[b - 1], x[b], x[b + 1], x[b + 2], 1.0 - f) : x[b + 1]);
        c.given.x.push_back(x[i]);
        c.given.y.push_back(y[i]);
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

} // namespace

Misalignment findMisalignment(const std::vector<double>& x, const std::vector<double>& y, size_t maxLag)
{
    Misalignment result;
    const size_t n = std::min(x.size(), y.size());
    // X's middle is searched for in Y and compared with it; the margins hold X delayed by
    // any lag within reach, and Catmull-Rom's neighbours beyond it.
    const size_t margin = maxLag + 2;
    if (n < 2 * margin + minimumPairs)
        return result;
    const size_t first = margin;
    const size_t last = n - margin;
    const std::vector<double> middle(x.begin() + static_cast<std::ptrdiff_t>(first),
                                     x.begin() + static_cast<std::ptrdiff_t>(last));
    const auto search = searchDelay(middle, y, first, maxLag);
    if (!search.found)
        return result;

    const auto pairs = compare(x, y, first, last, search.delay);
    const auto given = normalised(pairs.given);
    const auto delayed = normalised(pairs.delayed);
    if (given.silent() || delayed.silent())
        return result;
    const auto before = largestBranchGap(given.x, given.y);
    const auto after = largestBranchGap(delayed.x, delayed.y);
    if (!before.measured || !after.measured)
        return result;

    result.found = true;
    result.delay = search.delay;
    result.period = search.periodic ? search.period : 0.0;
    result.gapBefore = before.gap;
    result.gapAfter = after.gap;
    result.spreadBeforeDb = spreadAroundACurveDb(given);
    result.spreadAfterDb = spreadAroundACurveDb(delayed);
    // A loop whose branches come together onto one curve, or a cloud (material too bright for
    // branches: each Y beside an X it has nothing to do with) that gathers around one.
    const bool loopCloses = before.gap >= visibleBranchGap && after.gap * loopClosingRatio <= before.gap &&
                            result.spreadAfterDb <= curveSpreadLimitDb;
    const bool cloudGathers =
        result.spreadBeforeDb >= cloudSpreadDb && result.spreadBeforeDb - result.spreadAfterDb >= cloudGatheringDb;
    if (loopCloses || cloudGathers)
    {
        // On a steady tone the harmonics' phases tell a delay from a device with memory even
        // where its loop is thin.
        const auto filters = separateFilters(pairs.delayed.x, pairs.delayed.y, DelayBasis::estimated);
        result.closesLoop = !filters.estimated || filters.explained;
    }
    return result;
}
} // namespace analysis
