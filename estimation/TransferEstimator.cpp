#include "estimation/TransferEstimator.h"

#include "estimation/BinAveraging.h"
#include "estimation/OrthogonalFit.h"
#include "estimation/SweepAveraging.h"
#include "estimation/TableCompletion.h"
#include "estimation/TableSmoothing.h"

#include <algorithm>
#include <cmath>

namespace
{
bool holdsFiniteValue(const std::vector<double>& table)
{
    return std::any_of(table.begin(), table.end(), [](double value) { return std::isfinite(value); });
}

struct SamplePairs
{
    std::vector<double> x;
    std::vector<double> y;
};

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

std::vector<double> sweepAverageTable(const std::vector<double>& nx, const std::vector<double>& ny)
{
    const std::vector<Sweep> sweeps = findSweeps(nx);
    if (sweeps.empty())
        return orthogonalTable(nx, ny);

    const std::vector<double> combined = averageSweepsOnGrid(sweeps, nx, ny);
    if (!holdsFiniteValue(combined))
        return orthogonalTable(nx, ny);
    return completeTable(combined);
}
} // namespace

std::vector<double> normaliseToPeak(const std::vector<double>& v)
{
    double peak = 0.0;
    for (const double value : v)
        if (std::abs(value) > peak)
            peak = std::abs(value);
    if (peak == 0.0)
        return {};

    std::vector<double> normalised(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        normalised[i] = v[i] / peak;
    return normalised;
}

TransferEstimate estimateTransferFunction(const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                          EstimationMethod method)
{
    if (x.size() != y.size())
        return {};

    const bool allFinite = std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); }) &&
                           std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); });
    const SamplePairs pairs = allFinite ? SamplePairs {} : finitePairs(x, y);
    const std::vector<double> nx = normaliseToPeak(allFinite ? x : pairs.x);
    const std::vector<double> ny = normaliseToPeak(allFinite ? y : pairs.y);
    if (nx.empty() || ny.empty() || nx.size() != ny.size())
        return {};

    TransferEstimate estimate;
    estimate.table = method == EstimationMethod::Odr ? orthogonalTable(nx, ny) : sweepAverageTable(nx, ny);
    estimate.smoothedTable = smoothTransferTable(estimate.table, smoothing);
    estimate.valid = true;
    return estimate;
}
