#pragma once

#include "estimation/OrthogonalFit.h"

#include <cstddef>
#include <optional>
#include <vector>

// The finite points of a cloud, sorted ascending by x, as separate coordinate arrays so that
// window scans stream through memory.
struct SortedCloud
{
    std::vector<double> x;
    std::vector<double> y;

    static SortedCloud fromPoints(const std::vector<XYPoint>& points);
    bool empty() const noexcept { return x.empty(); }
};

// Weighted sums of the points that contribute to one grid point's local line.
struct WindowSums
{
    long long count = 0;
    double s0 = 0.0;
    double sx = 0.0;
    double sxx = 0.0;
    double sy = 0.0;
    double sxy = 0.0;
};

// Sums over the points with |x - centre| < halfWidth whose weight tricube(|x - centre| /
// halfWidth) / pointDivisor exceeds 1e-10, added in ascending x. pointDivisors may be empty,
// meaning 1 for every point; scratch is working space reused between calls.
//
// The sums of a window whose x values barely vary are ill-conditioned (D = Sxx * S0 - Sx^2
// cancels), so the weights are formed and added in exactly the plain order: any reordering
// would move such a window's line by far more than rounding.
WindowSums accumulateWindow(const SortedCloud& cloud, const std::vector<double>& pointDivisors, double centre,
                            double halfWidth, std::vector<double>& scratch);

// The weighted least-squares line at `centre`, or the weighted mean when the window's x values
// barely vary; nothing with fewer than two contributing points.
std::optional<double> localValue(const WindowSums& sums, double centre);
