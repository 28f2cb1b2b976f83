/*
 * Computes transfer tables from paired x and y samples by direct scanning, as slow results for the
 * tests to compare with. One path interpolates y along the sweeps of x and combines them; the
 * other fits a weighted line around each grid point, then repeats the fit with less weight where
 * the previous curve is steep. Either raw table may hold NaN, which completion fills before
 * smoothing, so those steps must keep their order. Input without sweeps, or whose sweeps give no
 * finite entry, takes the fitted path.
 */
#include "ReferenceEstimation.h"

#include "estimation/BinAveraging.h"
#include "estimation/TableCompletion.h"
#include "estimation/TableSmoothing.h"
#include "estimation/TransferGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace reference
{
namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kGridStep = 2.0 / 16383.0;

struct Sums
{
    long long k = 0;
    double s0 = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
};

// Evaluates the weighted least-squares line at g. Points (0, 1) and (1, 3) with weight 1 give s0 =
// 2, sx = 1, sxx = 1, sy = 4 and sxy = 3, so d = 1, the slope is 2 and the intercept 1. When it
// returns false, value is left unset.
bool localValue(const Sums& s, double g, double& value)
{
    if (s.k < 2)
        return false;
    const double d = s.sxx * s.s0 - s.sx * s.sx;
    // d / (s0 * s0) is the weighted variance of x, which makes the second test independent of the
    // scale of the weights. Points that nearly share one x define no slope and fall through to the
    // weighted mean.
    if (std::abs(d) >= 1e-12 && d >= 1e-12 * s.s0 * s.s0)
    {
        value = ((s.sxy * s.s0 - s.sy * s.sx) / d) * g + (s.sy * s.sxx - s.sxy * s.sx) / d;
        return true;
    }
    if (s.s0 > 1e-10)
    {
        value = s.sy / s.s0;
        return true;
    }
    return false;
}

std::vector<XYPoint> sortedFinite(const std::vector<XYPoint>& points)
{
    std::vector<XYPoint> sorted;
    for (const XYPoint& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            sorted.push_back(p);
    std::stable_sort(sorted.begin(), sorted.end(), [](const XYPoint& a, const XYPoint& b) { return a.x < b.x; });
    return sorted;
}

// slopeCurve empty: tricube weights only.
Sums windowSums(const std::vector<XYPoint>& sorted, double g, double h, const std::vector<double>& slopeCurve)
{
    Sums s;
    auto it = std::lower_bound(sorted.begin(), sorted.end(), g - h, [](const XYPoint& p, double v) { return p.x < v; });
    for (; it != sorted.end() && it->x <= g + h; ++it)
    {
        // u is the distance as a fraction of h: a point halfway out gets (1 - 0.125)^3, about
        // 0.67, and one on the rim is skipped.
        const double u = std::abs(it->x - g) / h;
        if (u >= 1.0)
            continue;
        const double t = 1.0 - u * u * u;
        double w = t * t * t;
        if (!slopeCurve.empty())
        {
            // The slope is taken at the sample's own x, not at g, by a central difference over two
            // grid steps or a one-sided one at either end. slopeCurve must hold 16384 entries.
            const double q = std::clamp(std::floor((it->x + 1.0) / kGridStep), 0.0, 16383.0);
            const auto c = static_cast<std::size_t>(q);
            double slope;
            if (c == 0)
                slope = (slopeCurve[1] - slopeCurve[0]) / kGridStep;
            else if (c == 16383)
                slope = (slopeCurve[16383] - slopeCurve[16382]) / kGridStep;
            else
                slope = (slopeCurve[c + 1] - slopeCurve[c - 1]) / (4.0 / 16383.0);
            // For a line of this slope the squared perpendicular distance is the squared vertical
            // one divided by 1 + slope * slope, so the division moves the vertical fit towards an
            // orthogonal one. The clamp limits the reduction to a factor of 101.
            slope = std::clamp(slope, -10.0, 10.0);
            w = w / (1.0 + slope * slope);
        }
        if (!(w > 1e-10))
            continue;
        ++s.k;
        s.s0 += w;
        s.sx += w * it->x;
        s.sxx += w * it->x * it->x;
        s.sy += w * it->y;
        s.sxy += w * it->x * it->y;
    }
    return s;
}

std::vector<double> orthogonalTable(const std::vector<double>& nx, const std::vector<double>& ny)
{
    std::vector<XYPoint> points;
    for (std::size_t i = 0; i < nx.size(); ++i)
        points.push_back({ nx[i], ny[i] });
    const GridFit fit = reference::fitOrthogonal(points);
    // A single sample leaves the whole fit NaN, since localValue needs two points; the bin
    // averages then supply the table.
    const bool any = std::any_of(fit.values.begin(), fit.values.end(), [](double v) { return std::isfinite(v); });
    return completeTable(any ? fit.values : averageBins(nx, ny));
}
} // namespace

std::vector<double> sampleSweepOnGrid(const Sweep& sweep, const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> curve(kTransferTableSize, kNaN);
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        const double xi = 2.0 * static_cast<double>(i) / 16383.0 - 1.0;
        if (!(sweep.minX <= xi && xi <= sweep.maxX))
            continue;
        bool found = false;
        // Segments are tried in time order, so the earliest wins where x steps back inside a
        // sweep. sweep.last must be a valid sample index, because x[k + 1] reaches it.
        for (std::size_t k = sweep.first; k < sweep.last && !found; ++k)
        {
            const bool contains = (x[k] <= xi && xi <= x[k + 1]) || (x[k + 1] <= xi && xi <= x[k]);
            if (!contains)
                continue;
            const double dx = x[k + 1] - x[k];
            curve[i] = std::abs(dx) >= 1e-12 ? y[k] + (xi - x[k]) / dx * (y[k + 1] - y[k]) : y[k];
            found = true;
        }
        if (!found)
        {
            if (std::abs(xi - x[sweep.first]) < 1e-10)
                curve[i] = y[sweep.first];
            else if (std::abs(xi - x[sweep.last]) < 1e-10)
                curve[i] = y[sweep.last];
        }
    }
    return curve;
}

std::vector<double> sweepAverage(const std::vector<double>& nx, const std::vector<double>& ny)
{
    const std::vector<Sweep> sweeps = findSweeps(nx);
    std::vector<std::vector<double>> curves;
    for (const Sweep& sweep : sweeps)
        curves.push_back(reference::sampleSweepOnGrid(sweep, nx, ny));
    return combineSweeps(sweeps, curves);
}

GridFit fitLocalLinear(const std::vector<XYPoint>& points, std::size_t gridSize, double bandwidth)
{
    GridFit fit { std::vector<double>(gridSize, kNaN), std::vector<std::int32_t>(gridSize, 0) };
    const std::vector<XYPoint> sorted = sortedFinite(points);
    if (sorted.empty() || gridSize < 2)
        return fit;
    const double h = std::clamp(bandwidth, 0.02, 0.5);
    for (std::size_t i = 0; i < gridSize; ++i)
    {
        const double g = 2.0 * static_cast<double>(i) / static_cast<double>(gridSize - 1) - 1.0;
        const Sums s = windowSums(sorted, g, h, {});
        fit.counts[i] = static_cast<std::int32_t>(s.k);
        double value;
        if (localValue(s, g, value))
            fit.values[i] = value;
    }
    return fit;
}

GridFit fitOrthogonal(const std::vector<XYPoint>& points)
{
    GridFit init = reference::fitLocalLinear(points, 16384, 0.05);
    if (!std::any_of(init.values.begin(), init.values.end(), [](double v) { return std::isfinite(v); }))
        return init;

    const std::vector<XYPoint> sorted = sortedFinite(points);
    std::vector<double> cur(16384);
    std::vector<bool> fitted(16384);
    for (std::size_t i = 0; i < 16384; ++i)
    {
        fitted[i] = std::isfinite(init.values[i]);
        // Unfitted entries stand as 0 so that slope lookups stay finite; fitted remembers them so
        // that they can return to NaN at the end.
        cur[i] = fitted[i] ? init.values[i] : 0.0;
    }
    for (int pass = 0; pass < 5; ++pass)
    {
        // A whole pass reads its weights from cur, so the result does not depend on the order of
        // i. A point whose window yields nothing keeps its former value.
        std::vector<double> next = cur;
        for (std::size_t i = 0; i < 16384; ++i)
        {
            const double g = static_cast<double>(i) * kGridStep - 1.0;
            double value;
            if (localValue(windowSums(sorted, g, 0.05, cur), g, value))
            {
                next[i] = value;
                fitted[i] = true;
            }
        }
        double change = 0.0;
        for (std::size_t i = 0; i < 16384; ++i)
            change = std::max(change, std::abs(next[i] - cur[i]));
        cur = next;
        if (change < 1e-4)
            break;
    }
    // The counts are those of the first, tricube-only fit, not of the reweighted passes.
    GridFit result { cur, init.counts };
    for (std::size_t i = 0; i < 16384; ++i)
        if (!fitted[i])
            result.values[i] = kNaN;
    return result;
}

TransferEstimate estimateTransferFunction(const std::vector<double>& x, const std::vector<double>& y, int smoothing,
                                          EstimationMethod method)
{
    if (x.size() != y.size())
        return {};
    // Pairs are filtered before normalisation, so that an infinite sample cannot become the peak.
    std::vector<double> fx, fy;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i]))
        {
            fx.push_back(x[i]);
            fy.push_back(y[i]);
        }
    const std::vector<double> nx = normaliseToPeak(fx);
    const std::vector<double> ny = normaliseToPeak(fy);
    if (nx.empty() || ny.empty())
        return {};

    TransferEstimate estimate;
    if (method == EstimationMethod::Odr || findSweeps(nx).empty())
        estimate.table = orthogonalTable(nx, ny);
    else
    {
        const std::vector<double> combined = sweepAverage(nx, ny);
        // Grid points are about 1.22e-4 apart, so a very short sweep can lie between two of them
        // and contribute no value.
        const bool any = std::any_of(combined.begin(), combined.end(), [](double v) { return std::isfinite(v); });
        estimate.table = any ? completeTable(combined) : orthogonalTable(nx, ny);
    }
    estimate.smoothedTable = smoothTransferTable(estimate.table, smoothing);
    estimate.valid = true;
    return estimate;
}
} // namespace reference
