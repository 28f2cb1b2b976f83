/*
 * Turns paired samples into a completed transfer table and its smoothed form. Pairs with a
 * non-finite sample are dropped, each channel is scaled by its own peak, and the chosen method
 * builds the table: a direct orthogonal fit, or sweep averaging, which falls back to that fit when
 * it finds no sweeps or no finite averages. The fit in turn falls back to bin averaging. Each of
 * these routes ends in completeTable before smoothing runs.
 */
#include "estimation/TransferEstimator.h"

#include "estimation/BinAveraging.h"
#include "estimation/OrthogonalFit.h"
#include "estimation/ScaledSamples.h"
#include "estimation/SweepAveraging.h"
#include "estimation/TableCompletion.h"
#include "estimation/TableSmoothing.h"

#include <algorithm>
#include <cmath>

namespace
{
// One finite entry is enough; an empty table gives false, so it takes the fallback route as well.
bool holdsFiniteValue(const std::vector<double>& table)
{
    return std::any_of(table.begin(), table.end(), [](double value) { return std::isfinite(value); });
}

struct SamplePairs
{
    std::vector<double> x;
    std::vector<double> y;
};

// Drops both samples when either is not finite, so that equal indices still belong together. y
// must be at least as long as x, which the caller has checked.
SamplePairs finitePairs(const std::vector<double>& x, const std::vector<double>& y)
{
    SamplePairs pairs;
    pairs.x.reserve(x.size());
    pairs.y.reserve(y.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        if (std::isfinite(x[i]) && std::isfinite(y[i]))
        {
            pairs.x.push_back(x[i]);
            pairs.y.push_back(y[i]);
        }
    }
    return pairs;
}

std::vector<double> orthogonalTable(const std::vector<double>& nx, const std::vector<double>& ny)
{
    std::vector<XYPoint> points(nx.size());
    for (std::size_t i = 0; i < nx.size(); ++i)
        points[i] = { nx[i], ny[i] };

    GridFit fit = fitOrthogonal(points);
    if (!holdsFiniteValue(fit.values))
        return completeTable(averageBins(nx, ny));
    return completeTable(fit.values);
}

// Works on the samples scaled on access, so the long normalised channels are only built when the
// sweeps give nothing and the orthogonal fit needs them.
std::vector<double> sweepAverageTable(const ScaledSamples& nx, const ScaledSamples& ny)
{
    const std::vector<Sweep> sweeps = findSweeps(nx);
    if (sweeps.empty())
        return orthogonalTable(nx.toVector(), ny.toVector());

    const std::vector<double> combined = averageSweepsOnGrid(sweeps, nx, ny);
    if (!holdsFiniteValue(combined))
        return orthogonalTable(nx.toVector(), ny.toVector());
    return completeTable(combined);
}
} // namespace

std::vector<double> normaliseToPeak(const std::vector<double>& v)
{
    const double peak = peakMagnitude(v);
    if (peak == 0.0)
        return {};
    return ScaledSamples(v, peak).toVector();
}

TransferEstimate estimateTransferFunction(const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                          EstimationMethod method)
{
    if (x.size() != y.size())
        return {};

    const bool allFinite = std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); }) &&
                           std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); });
    // Finite input is used in place without a copy. Otherwise the references below point into
    // pairs, which therefore has to live until the function returns.
    const SamplePairs pairs = allFinite ? SamplePairs {} : finitePairs(x, y);
    const std::vector<double>& finiteX = allFinite ? x : pairs.x;
    const std::vector<double>& finiteY = allFinite ? y : pairs.y;
    const double peakX = peakMagnitude(finiteX);
    const double peakY = peakMagnitude(finiteY);
    // A channel without a peak has nothing to be divided by, so the default result goes back with
    // valid still false.
    if (peakX == 0.0 || peakY == 0.0)
        return {};
    const ScaledSamples nx(finiteX, peakX);
    const ScaledSamples ny(finiteY, peakY);

    TransferEstimate estimate;
    estimate.table =
        method == EstimationMethod::Odr ? orthogonalTable(nx.toVector(), ny.toVector()) : sweepAverageTable(nx, ny);
    estimate.smoothedTable = smoothTransferTable(estimate.table, smoothing, &estimate.smoothedPeak);
    estimate.valid = true;
    return estimate;
}
